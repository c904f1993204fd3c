// The inline edit button, the spin edit and the combo edit.

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>

#include "ui/crSpinEdit.h"
#include "ui/tests/crTestUtils.h"

using namespace korvi;
using namespace korvi::test;

namespace {

TEST(crInlineEditButton, PressedFaceAndClicksFollowAllowClick) {
  THost host;
  auto* b = new TcrInlineEditButton(host);
  b->show();
  EXPECT_EQ(b->size(), QSize(25, 25));
  int clicks = 0;
  b->OnClick = [&](QObject*) { ++clicks; };
  QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(Pixel(b, 3, 3), Rgb(228, 225, 212));  // pressed face
  QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(Pixel(b, 3, 3), Rgb(217, 214, 197));
  EXPECT_EQ(Pixel(b, 0, 0), Rgb(160, 150, 131));
  EXPECT_EQ(clicks, 1);
  b->SetAllowClick(false);
  QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(Pixel(b, 3, 3), Rgb(217, 214, 197));  // no pressed face
  QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(clicks, 1);
  // Arrow: black outline around a frame-coloured inside (the down arrow's tip).
  b->SetArrowDirection(adDown);
  EXPECT_EQ(Pixel(b, 12, 13), QColor(Qt::black));
  b->setEnabled(false);
  EXPECT_EQ(Pixel(b, 12, 13), Rgb(128, 128, 128));
}

class crSpinEditTest : public ::testing::Test {
protected:
  THost host;
  TcrSpinEdit* spin = new TcrSpinEdit(host);
  void SetUp() override {
    spin->resize(80, spin->height());
    spin->show();
    THost::Focus(spin);
  }
};

TEST_F(crSpinEditTest, ButtonsSitInsideTheEdit) {
  const int h = spin->height() / 2;
  EXPECT_EQ(spin->ButtonU()->geometry(), QRect(80 - 2 * h, 0, 2 * h, h));
  EXPECT_EQ(spin->ButtonD()->geometry(), QRect(80 - 2 * h, spin->height() - h, 2 * h, h));
  EXPECT_EQ(spin->ButtonU()->ArrowDirection(), adUp);
  EXPECT_EQ(spin->ButtonD()->ArrowDirection(), adDown);
  EXPECT_DOUBLE_EQ(spin->Increment(), 1.0);
  EXPECT_FALSE(spin->AllowUserInput());
}

TEST_F(crSpinEditTest, ButtonsAndArrowKeysStepWithinTheLimits) {
  spin->SetMaxValue(TVariant(10));
  spin->SetValue(TVariant(9));
  QTest::mouseClick(spin->ButtonU(), Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_EQ(spin->Text(), "10");
  QTest::mouseClick(spin->ButtonU(), Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_EQ(spin->Text(), "10");
  Key(spin, Qt::Key_Down);
  Key(spin, Qt::Key_Down);
  EXPECT_EQ(spin->Text(), "8");
  QTest::mouseClick(spin->ButtonD(), Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_EQ(spin->Text(), "7");
  Key(spin, Qt::Key_Up);
  EXPECT_EQ(spin->Text(), "8");
}

TEST_F(crSpinEditTest, FloatStepsByTheIncrementAndNullStaysNull) {
  spin->SetDecimal(1);
  spin->SetDisplayFormat(TFloatFormat::ffFixed);
  spin->SetIncrement(0.5);
  spin->SetValue(TVariant(1.0));
  Key(spin, Qt::Key_Up);
  EXPECT_EQ(spin->Text(), "1,5");
  spin->SetText("x");  // a foreign character: Null
  Key(spin, Qt::Key_Up);
  EXPECT_EQ(spin->Text(), "x");
}

TEST_F(crSpinEditTest, IntegerIncrementIsRoundedFirst) {
  spin->SetNumberType(ntInteger);
  spin->SetValue(TVariant(5));
  spin->SetIncrement(0.4);
  Key(spin, Qt::Key_Up);
  EXPECT_EQ(spin->Text(), "5");
  spin->SetIncrement(0.6);
  Key(spin, Qt::Key_Up);
  EXPECT_EQ(spin->Text(), "6");
  spin->SetIncrement(2.5);  // half to even: 2
  Key(spin, Qt::Key_Up);
  EXPECT_EQ(spin->Text(), "8");
}

TEST_F(crSpinEditTest, ReadOnlySpinIgnoresButtonsAndArrows) {
  spin->SetValue(TVariant(3));
  spin->SetReadOnly(true);
  EXPECT_FALSE(spin->ButtonU()->AllowClick());
  QTest::mousePress(spin->ButtonU(), Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_EQ(spin->ButtonU()->FaceColor(), RGBToColor(217, 214, 197));
  QTest::mouseRelease(spin->ButtonU(), Qt::LeftButton, {}, QPoint(2, 2));
  Key(spin, Qt::Key_Up);
  EXPECT_EQ(spin->Text(), "3");
  spin->SetReadOnly(false);
  EXPECT_TRUE(spin->ButtonU()->AllowClick());
}

TEST_F(crSpinEditTest, TypingNeedsAllowUserInput) {
  spin->SetValue(TVariant(3));
  spin->setCursorPosition(1);
  int beeps = crBeepCount();
  Type(spin, "45");
  Key(spin, Qt::Key_Backspace);
  Key(spin, Qt::Key_Delete);
  EXPECT_EQ(spin->Text(), "3");
  EXPECT_EQ(crBeepCount(), beeps);  // silently
  spin->SetAllowUserInput(true);
  Type(spin, "4x");
  EXPECT_EQ(spin->Text(), "34");
  EXPECT_EQ(crBeepCount(), beeps + 1);  // the numeric check applies
}

TEST_F(crSpinEditTest, EnabledReachesTheButtons) {
  spin->setEnabled(false);
  EXPECT_FALSE(spin->ButtonU()->isEnabled());
  EXPECT_FALSE(spin->ButtonD()->isEnabled());
  spin->setEnabled(true);
  EXPECT_TRUE(spin->ButtonD()->isEnabled());
}

TEST(crComboEdit, ButtonAsksTheOwnerUnlessReadOnly) {
  THost host;
  auto* ce = new TcrComboEdit(host);
  ce->resize(100, ce->height());
  ce->show();
  THost::Focus(ce);
  EXPECT_EQ(ce->Button()->geometry(), QRect(100 - ce->height(), 0, ce->height(), ce->height()));
  int asked = 0;
  ce->OnButtonClick = [&](QObject*) {
    ++asked;
    ce->SetText("vybráno");
  };
  QTest::mouseClick(ce->Button(), Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(ce->Text(), "vybráno");
  ce->SetReadOnly(true);
  QTest::mouseClick(ce->Button(), Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_EQ(asked, 1);
  ce->SetReadOnly(false);
  ce->SetEnabledButton(false);
  QTest::mouseClick(ce->Button(), Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(ce->EnabledButton());
}

TEST(crComboEdit, TypingAndContextMenuNeedAllowUserInput) {
  THost host;
  auto* ce = new TcrComboEdit(host);
  ce->show();
  THost::Focus(ce);
  ce->SetText("abc");
  ce->setCursorPosition(3);
  Type(ce, "d");
  Key(ce, Qt::Key_Backspace);
  Key(ce, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(ce->Text(), "abc");
  // No context menu without AllowUserInput. A look for the menu follows each right click; its
  // result counts once it has looked, however late a loaded machine lets its timer fire.
  bool menuShown = false, looked = false;
  const auto lookForTheMenu = [&] {
    looked = false;
    QTimer::singleShot(50, [&] {
      if (QWidget* popup = QApplication::activePopupWidget()) {
        menuShown = true;
        popup->close();
      }
      looked = true;
    });
  };
  lookForTheMenu();
  QContextMenuEvent cm(QContextMenuEvent::Mouse, QPoint(5, 5), ce->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(ce, &cm);
  ASSERT_TRUE(QTest::qWaitFor([&] { return looked; }, 30000));
  EXPECT_FALSE(menuShown);
  ce->SetAllowUserInput(true);
  lookForTheMenu();
  QApplication::sendEvent(ce, &cm);
  ASSERT_TRUE(QTest::qWaitFor([&] { return looked; }, 30000));
  EXPECT_TRUE(menuShown);
  Type(ce, "d");
  EXPECT_EQ(ce->Text(), "abcd");
}

}  // namespace
