// The family look (state colours, rings, height rule) and the family edit's key filter.

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPainter>

#include "ui/crEdit.h"
#include "ui/tests/crTestUtils.h"

using namespace korvi;
using namespace korvi::test;

namespace {

// System colours resolve through the running application's palette.
TColor Window() { return ColorToRGB(clWindow); }
TColor BtnFace() { return ColorToRGB(clBtnFace); }

struct TStateCase {
  TcrControlState State;
  TColor Back, Outer, Middle;
};

TEST(crColors, StateRulesTakeTheFirstMatchingRule) {
  const TColor kWindow = Window(), kBtnFace = BtnFace();
  const TColor frame = RGBToColor(160, 150, 131);
  const TStateCase cases[] = {
      // focused, mouse, enabled, readOnly, required, designing
      {{false, false, true, false, false, false}, kWindow, frame, kWindow},
      {{true, false, true, false, false, false}, kWindow, frame, RGBToColor(224, 224, 224)},
      {{false, true, true, false, false, false}, kWindow, frame, RGBToColor(224, 224, 224)},
      // required wins over focus, but not over read-only; it leaves the rings alone
      {{true, false, true, false, true, false}, RGBToColor(255, 255, 231), frame, RGBToColor(224, 224, 224)},
      {{false, false, true, true, true, false}, RGBToColor(248, 248, 248), frame, RGBToColor(240, 240, 240)},
      {{true, true, true, true, false, false}, RGBToColor(248, 248, 248), frame, RGBToColor(240, 240, 240)},
      {{false, false, false, false, false, false}, RGBToColor(228, 225, 220), frame, kBtnFace},
      {{true, true, false, false, true, false}, RGBToColor(228, 225, 220), frame, kBtnFace},
      // a form designer shows neither focus nor hover
      {{true, true, true, false, false, true}, kWindow, frame, kWindow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.State.Focused << c.State.MouseOver << c.State.Enabled
                                    << c.State.ReadOnly << c.State.Required << c.State.Designing);
    EXPECT_EQ(crControlColor(c.State), c.Back);
    EXPECT_EQ(crFrameColor(c.State), c.Outer);
    EXPECT_EQ(crMiddleFrameColor(c.State), c.Middle);
  }
}

TEST(crColors, FramePainterDrawsThreeRingsOnTheOuterPixels) {
  QImage img(20, 12, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::black);
  QPainter p(&img);
  TcrControlState s;
  s.Focused = true;
  crPaintControlFrame(p, img.rect(), nullptr, s);
  p.end();
  EXPECT_EQ(img.pixelColor(0, 0), Rgb(160, 150, 131));
  EXPECT_EQ(img.pixelColor(19, 11), Rgb(160, 150, 131));
  EXPECT_EQ(img.pixelColor(1, 5), Rgb(224, 224, 224));
  EXPECT_EQ(img.pixelColor(2, 2), Of(Window()));
  EXPECT_EQ(img.pixelColor(3, 3), QColor(Qt::black));  // the inside is left to the control
  // A clip region limits the rings.
  img.fill(Qt::black);
  QPainter q(&img);
  QRegion clip(0, 0, 5, 12);
  crPaintControlFrame(q, img.rect(), &clip, s);
  q.end();
  EXPECT_EQ(img.pixelColor(0, 0), Rgb(160, 150, 131));
  EXPECT_EQ(img.pixelColor(10, 0), QColor(Qt::black));
}

class crEditTest : public ::testing::Test {
protected:
  THost host;
  TcrEdit* edit = new TcrEdit(host);
  void SetUp() override {
    edit->move(10, 10);
    edit->show();
    THost::Focus(edit);
  }
};

TEST_F(crEditTest, NewEditHasTheFamilyDefaults) {
  EXPECT_EQ(edit->width(), 121);
  EXPECT_EQ(edit->height(), QFontMetrics(edit->font()).height() + 6);
  EXPECT_EQ(edit->font().family(), "Verdana");
  EXPECT_EQ(edit->KeyboardFilter(), kfNone);
  EXPECT_EQ(edit->Alignment(), taLeftJustify);
  // The height follows every font change.
  QFont f = edit->font();
  f.setPointSize(20);
  edit->setFont(f);
  EXPECT_EQ(edit->height(), QFontMetrics(f).height() + 6);
}

TEST_F(crEditTest, StateColoursReachTheScreen) {
  ASSERT_TRUE(edit->hasFocus());
  edit->SetIndicateAsRequired(true);
  EXPECT_EQ(edit->Color(), RGBToColor(255, 255, 231));
  EXPECT_EQ(Pixel(edit, 10, edit->height() / 2), Rgb(255, 255, 231));
  EXPECT_EQ(Pixel(edit, 0, 0), Rgb(160, 150, 131));
  EXPECT_EQ(Pixel(edit, 1, 1), Rgb(224, 224, 224));  // focused middle ring
  edit->SetReadOnly(true);
  EXPECT_EQ(edit->Color(), RGBToColor(248, 248, 248));
  EXPECT_EQ(Pixel(edit, 10, edit->height() / 2), Rgb(248, 248, 248));
  edit->SetReadOnly(false);
  edit->SetIndicateAsRequired(false);
  edit->setEnabled(false);
  EXPECT_EQ(edit->Color(), RGBToColor(228, 225, 220));
  EXPECT_EQ(Pixel(edit, 10, edit->height() / 2), Rgb(228, 225, 220));
  EXPECT_EQ(Pixel(edit, 1, 1), Of(BtnFace()));
}

TEST_F(crEditTest, FloatFilterTakesOneDecimalCommaOnly) {
  edit->SetKeyboardFilter(kfNumFloat);
  int beeps = crBeepCount();
  Type(edit, "12,5");
  EXPECT_EQ(edit->Text(), "12,5");
  EXPECT_EQ(crBeepCount(), beeps);
  Type(edit, ",");
  Type(edit, ".");
  Type(edit, "a");
  EXPECT_EQ(edit->Text(), "12,5");
  EXPECT_EQ(crBeepCount(), beeps + 3);
  Type(edit, "7");
  EXPECT_EQ(edit->Text(), "12,57");
}

TEST_F(crEditTest, IntegerFilterRefusesTheMinusSign) {
  edit->SetKeyboardFilter(kfNumInteger);
  int beeps = crBeepCount();
  Type(edit, "-12");
  EXPECT_EQ(edit->Text(), "12");
  EXPECT_EQ(crBeepCount(), beeps + 1);
}

TEST_F(crEditTest, LetterFilterRefusesAccentedLettersButKeepsBackspace) {
  edit->SetKeyboardFilter(kfAtoZ);
  Type(edit, "abč1Z");
  EXPECT_EQ(edit->Text(), "abZ");
  Key(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->Text(), "ab");
}

TEST_F(crEditTest, ReadOnlyEditPassesKeysWithoutBeep) {
  edit->SetKeyboardFilter(kfNumInteger);
  edit->SetReadOnly(true);
  int beeps = crBeepCount();
  Type(edit, "x");
  EXPECT_EQ(crBeepCount(), beeps);
  EXPECT_EQ(edit->Text(), "");
}

TEST_F(crEditTest, CustomFilterAsksItsHandler) {
  edit->SetKeyboardFilter(kfCustom);
  Type(edit, "x!");
  EXPECT_EQ(edit->Text(), "x!");  // no handler: everything
  std::u16string seen;
  edit->OnKeyboardFilter = [&](QObject*, char16_t key, bool& accept) {
    seen += key;
    EXPECT_TRUE(accept);  // true beforehand
    accept = key != u'q';
  };
  Type(edit, "aq");
  EXPECT_EQ(edit->Text(), "x!a");
  EXPECT_EQ(seen, u"aq");
}

TEST_F(crEditTest, OnKeyPressCanChangeOrDropTheKey) {
  edit->OnKeyPress = [](QObject*, char16_t& key) {
    if (key == u'a') key = u'b';
    if (key == u'z') key = 0;
  };
  Type(edit, "azc");
  EXPECT_EQ(edit->Text(), "bc");
}

TEST(crEditHover, HoverOfAnInactiveApplicationKeepsTheColour) {
  // No active window: entering is not noted.
  auto* w = new QWidget;
  TcrEdit* edit = new TcrEdit(w);
  ASSERT_EQ(QApplication::activeWindow(), nullptr);
  Hover(edit, true);
  EXPECT_FALSE(edit->MouseInControl());
  delete w;
  // Active: the middle ring shows the hover.
  THost host;
  TcrEdit* e2 = new TcrEdit(host);
  e2->show();
  Hover(e2, true);
  EXPECT_TRUE(e2->MouseInControl());
  EXPECT_EQ(Pixel(e2, 1, 1), Rgb(224, 224, 224));
  Hover(e2, false);
  EXPECT_FALSE(e2->MouseInControl());
  EXPECT_EQ(Pixel(e2, 1, 1), Of(Window()));
}

}  // namespace
