// The gradient meter: value rules, steps of the gradient and the picture.

#include <gtest/gtest.h>

#include "ui/crGradientMeter.h"
#include "ui/tests/crTestUtils.h"

using namespace korvi;
using namespace korvi::test;

namespace {

TEST(crGradientMeter, ValueRules) {
  THost host;
  auto* m = new TGradientMeter(host);
  m->show();
  QApplication::processEvents();
  EXPECT_EQ(m->size(), QSize(120, 20));
  EXPECT_EQ(m->Percent(), 50);
  m->SetMaxValue(1000);
  m->SetValue(50);
  const int paints = m->PaintCount();
  m->SetValue(49);  // still 5 %
  EXPECT_EQ(m->Percent(), 5);
  EXPECT_EQ(m->PaintCount(), paints);
  m->SetValue(60);
  EXPECT_EQ(m->PaintCount(), paints + 1);
  m->SetPercent(101);
  m->SetPercent(-1);
  EXPECT_EQ(m->Value(), 60);
  m->SetPercent(25);
  EXPECT_EQ(m->Value(), 250);
  m->SetValue(5000);
  EXPECT_EQ(m->Value(), 1000);
  m->AddProgress(-400);
  EXPECT_EQ(m->Value(), 600);
  m->SetMinValue(1000);  // not below the maximum: ignored
  EXPECT_EQ(m->MinValue(), 0);
  m->SetMaxValue(400);
  EXPECT_EQ(m->Value(), 400);
  m->SetMinValue(450);  // ignored
  m->SetMinValue(100);
  EXPECT_EQ(m->Value(), 400);
  m->SetMaxValue(100);  // equal to the minimum: ignored
  EXPECT_EQ(m->MaxValue(), 400);
}

TEST(crGradientMeter, StepColoursRoundHalvesToEven) {
  TGradientMeter m;
  m.Colors().Set(0, RGBToColor(0, 0, 0));
  m.Colors().Set(1, RGBToColor(5, 255, 1));
  auto steps = m.StepColors(2);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0], QColor(0, 0, 0));
  EXPECT_EQ(steps[1], QColor(2, 128, 0));  // 2.5 -> 2, 127.5 -> 128, 0.5 -> 0
  m.Colors().Set(0, RGBToColor(250, 0, 0));
  m.Colors().Set(1, RGBToColor(0, 0, 0));
  EXPECT_EQ(m.StepColors(4)[1].red(), 188);  // 250 - 62.5 -> 250 - 62
}

TEST(crGradientMeter, NewMeterPicture) {
  TGradientMeter m;
  m.resize(120, 20);
  m.SetOptionText(otNone);
  QImage img = m.Render();
  EXPECT_EQ(img.pixelColor(0, 0), Rgb(128, 128, 128));     // lowered bevel: grey top-left
  EXPECT_EQ(img.pixelColor(119, 19), QColor(Qt::white));  // white bottom-right
  EXPECT_EQ(img.pixelColor(1, 1), Rgb(239, 233, 224));    // the border offset shows the back
  EXPECT_EQ(img.pixelColor(20, 2), Rgb(54, 95, 169));     // the gradient starts at Color1
  EXPECT_EQ(img.pixelColor(100, 10), Rgb(239, 233, 224)); // the right half is empty
  m.SetValue(100);
  EXPECT_NE(m.Render().pixelColor(117, 10), Rgb(239, 233, 224));
  m.SetValue(0);
  EXPECT_EQ(m.Render().pixelColor(3, 10), Rgb(239, 233, 224));
  // Text in inverted colours.
  m.SetValue(50);
  m.SetOptionText(otPercent);
  QImage t = m.Render();
  int inverted = 0;
  for (int x = 40; x < 80; ++x)
    for (int y = 2; y < 18; ++y)
      if (t.pixelColor(x, y) == Rgb(255 - 239, 255 - 233, 255 - 224)) ++inverted;
  EXPECT_GT(inverted, 5);
  // Low-colour displays: plain colours.
  m.SetOptionText(otNone);
  m.SetHighColor(false);
  EXPECT_EQ(m.Render().pixelColor(20, 10), Rgb(0, 0, 128));
  EXPECT_EQ(m.Render().pixelColor(100, 10), Of(clBtnFace));
}

TEST(crGradientMeter, OneStepBarsKeepTheBackground) {
  TGradientMeter m;
  m.SetOptionText(otNone);
  m.BevelStyle().SetBevelOuter(btNone);
  m.SetBorderOffset(0);
  m.resize(50, 1);
  m.SetValue(100);
  EXPECT_EQ(m.Render().pixelColor(10, 0), Rgb(239, 233, 224));
  m.resize(50, 10);
  QImage img = m.Render();
  EXPECT_EQ(img.pixelColor(10, 0), Rgb(54, 95, 169));
  EXPECT_NE(img.pixelColor(10, 9), img.pixelColor(10, 0));
}

}  // namespace
