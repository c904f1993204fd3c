// The screen resolution calibration page: the ruler's scales at a resolution, dragging on the
// ruler, values out of range, and what is saved.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QMouseEvent>
#include <QTest>

#include "config/Fr_CfgResolution.h"
#include "ui/crValueState.h"

using namespace korvi;

namespace {

void SendMouse(QWidget* W, QEvent::Type Type, int X, Qt::MouseButtons Buttons) {
  const QPointF p(X, 20);
  QMouseEvent e(Type, p, W->mapToGlobal(p), Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Buttons,
                Qt::NoModifier);
  QApplication::sendEvent(W, &e);
}

// Dark runs along a row of the ruler.
int DarkRuns(const QImage& Img, int Y) {
  int runs = 0;
  bool in = false;
  for (int x = 0; x < Img.width(); ++x) {
    const bool dark = qGray(Img.pixel(x, Y)) < 128;
    if (dark && !in) ++runs;
    in = dark;
  }
  return runs;
}

TEST(CfgResolution, ScalesAtTheResolution) {
  const std::vector<double> cm = TCfgResolution::CentimetreTicks(96, 416);
  ASSERT_GE(cm.size(), 3u);
  EXPECT_NEAR(cm[2], 37.8, 0.01);  // one centimetre at 96 dpi
  EXPECT_EQ(cm.size(), 22u);       // the last tick left of the right edge: 10.5 cm
  const std::vector<double> pt = TCfgResolution::PointTicks(96, 416);
  EXPECT_NEAR(pt[2], 96, 1e-9);    // 72 points are an inch
  EXPECT_EQ(pt.size(), 9u);

  TCfgResolution page;
  page.SetSection("Paint\\MonitorResolution");
  Ref<IMapCfgStore> cfg = NewMapCfgStorage();
  page.Load(cfg);
  const QImage& ruler = page.Ruler();
  ASSERT_EQ(ruler.size(), QSize(416, 55));
  // The long centimetre ticks (0 to 10 cm) reach 4 pixels below the top line; the borders too.
  EXPECT_EQ(DarkRuns(ruler, 12 + 4), 12);
  EXPECT_LT(qGray(ruler.pixel(5 + 38, 12 + 4)), 128);
  EXPECT_GT(qGray(ruler.pixel(5 + 19, 12 + 4)), 128);  // a short tick ends before
  EXPECT_EQ(ruler.pixelColor(208, 27), QColor(Qt::white));
}

TEST(CfgResolution, DraggingOutOfRangeAndSaving) {
  TCfgResolution page;
  page.SetSection("Paint\\MonitorResolution");
  page.show();
  Ref<IMapCfgStore> cfg = NewMapCfgStorage();
  cfg->WriteFloat("Paint\\MonitorResolution", "Value", 100);
  page.Load(cfg);
  EXPECT_TRUE(page.ResolutionChg()->Equivalent());
  EXPECT_FALSE(page.ResolutionChg()->Changed());
  QWidget* box = page.Paint();
  SendMouse(box, QEvent::MouseButtonPress, 100, Qt::LeftButton);
  SendMouse(box, QEvent::MouseMove, 110, Qt::LeftButton);
  SendMouse(box, QEvent::MouseMove, 125, Qt::LeftButton);
  SendMouse(box, QEvent::MouseButtonRelease, 125, Qt::NoButton);
  SendMouse(box, QEvent::MouseMove, 200, Qt::NoButton);  // no drag any more
  EXPECT_DOUBLE_EQ(page.ResolutionEdi()->value(), 105);
  EXPECT_TRUE(page.ResolutionChg()->Changed());

  const QImage before = page.Ruler();
  page.ResolutionEdi()->setValue(9.8);
  EXPECT_FALSE(page.ResolutionChg()->Enabled());
  EXPECT_EQ(page.Ruler(), before);
  page.ResolutionEdi()->setValue(500.2);
  EXPECT_FALSE(page.ResolutionChg()->Enabled());
  QTest::keyClick(page.ResolutionEdi(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(page.ResolutionEdi(), "120");
  EXPECT_TRUE(page.ResolutionChg()->Enabled());

  Ref<IMapCfgStore> out = NewMapCfgStorage();
  page.Save(out);
  EXPECT_DOUBLE_EQ(out->ReadFloat("Paint\\MonitorResolution", "Value", 0), 120);

  page.Default(NewMapCfgStorage());
  EXPECT_DOUBLE_EQ(page.ResolutionEdi()->value(), 96);
  EXPECT_TRUE(page.ResolutionChg()->Changed());
}

}  // namespace
