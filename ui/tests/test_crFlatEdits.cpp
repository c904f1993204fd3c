// The flat edit, the plus edits, the toolbar-style numeric edit and combo box.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QStyle>

#include "ui/crFlatEdits.h"
#include "ui/tests/crTestUtils.h"

using namespace korvi;
using namespace korvi::test;

namespace {

TEST(crFlatExtEdit, DisablingKeepsEachEditsOwnColour) {
  THost host;
  auto* a = new TFlatExtEdit(host);
  auto* b = new TFlatExtEdit(host);
  a->SetColor(clYellow);
  b->SetColor(clAqua);
  b->setReadOnly(true);
  for (auto* e : {a, b}) e->setEnabled(false);
  EXPECT_EQ(a->Color(), ColorToRGB(clBtnFace));
  EXPECT_TRUE(a->isReadOnly());
  for (auto* e : {a, b}) e->setEnabled(true);
  EXPECT_EQ(a->Color(), clYellow);
  EXPECT_EQ(b->Color(), clAqua);
  EXPECT_FALSE(a->isReadOnly());
  EXPECT_TRUE(b->isReadOnly());
}

TEST(crFlatExtEdit, FlatBorderLightsUpUnderTheMouse) {
  THost host;
  auto* e = new TFlatExtEdit(host);
  e->SetFlat(true);
  e->show();
  e->clearFocus();
  Hover(e, false);  // the platform's pointer may rest over the new window
  EXPECT_EQ(e->height(), 19);
  EXPECT_EQ(Pixel(e, 0, 0).rgb(), Of(clBtnFace).rgb());
  Hover(e, true);
  EXPECT_TRUE(e->Lit());
  EXPECT_EQ(Pixel(e, 0, 0).rgb(), Of(clBtnShadow).rgb());
  EXPECT_EQ(Pixel(e, 1, 1).rgb(), Of(clBtnFace).rgb());
}

TEST(crPlusEdit, NumericAlphabeticAndAllFilters) {
  THost host;
  auto* e = new TPlusEdit(host);
  e->show();
  THost::Focus(e);
  e->SetKeyboardFilter(TPlusKeyboardFilter::kfNumeric);
  int beeps = crBeepCount();
  Type(e, "-12,5x");
  EXPECT_EQ(e->Text(), "-12,5");
  EXPECT_EQ(crBeepCount(), beeps + 1);
  e->SetText("");
  e->SetKeyboardFilter(TPlusKeyboardFilter::kfAlphabetic);
  Type(e, "ab1č");
  EXPECT_EQ(e->Text(), "ab");
  e->SetKeyboardFilter(TPlusKeyboardFilter::kfAll);
  Type(e, "c ");
  EXPECT_EQ(e->Text(), "ab");
  EXPECT_TRUE(e->KeyAllowed(13));
  EXPECT_TRUE(e->KeyAllowed(27));
  Key(e, Qt::Key_Backspace);  // control characters are typed characters too
  EXPECT_EQ(e->Text(), "ab");
}

TEST(crPlusEdit, FocusColoursAndMouseEvents) {
  THost host;
  auto* e = new TPlusEdit(host);
  auto* other = new TPlusEdit(host);
  other->move(0, 40);
  e->show();
  other->show();
  e->SetChangeColorOnFocus(true);
  THost::Focus(e);
  EXPECT_EQ(e->palette().color(QPalette::Base), Of(clHighlight));
  THost::Focus(other);
  EXPECT_EQ(e->palette().color(QPalette::Base), Of(clWindow));
  std::vector<std::string> mouse;
  e->OnMouseEnter = [&](QObject*) { mouse.push_back("enter"); };
  e->OnMouseExit = [&](QObject*) { mouse.push_back("exit"); };
  Hover(e, true);
  Hover(e, false);
  EXPECT_EQ(mouse, (std::vector<std::string>{"enter", "exit"}));
  e->SetAlignment(taRightJustify);
  EXPECT_TRUE(e->alignment() & Qt::AlignRight);
  e->SetEditorEnabled(false);
  EXPECT_EQ(e->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, e), 0);
  EXPECT_EQ(e->cursor().shape(), Qt::ArrowCursor);
}

TEST(crNumEdit97, LimitsAndStrictReading) {
  THost host;
  auto* e = new TNumEdit97(host);
  auto* other = new TPlusEdit(host);
  other->move(0, 40);
  e->show();
  other->show();
  EXPECT_EQ(e->Text(), "0");
  e->SetValue(-1e6);  // equal limits (0, 0): nothing is limited
  EXPECT_DOUBLE_EQ(e->Value(), -1e6);
  e->SetMinValue(1);
  e->SetMaxValue(5);
  THost::Focus(e);
  e->selectAll();
  Type(e, "7");
  THost::Focus(other);
  EXPECT_EQ(e->Text(), "5");
  e->SetText("1.5");  // the full stop is kept, the strict Czech reading fails
  EXPECT_DOUBLE_EQ(e->Value(), 1);
  e->SetText("2,5 m");
  EXPECT_DOUBLE_EQ(e->Value(), 2.5);
  EXPECT_EQ(e->Text(), "2,5");
  EXPECT_EQ(e->AsInteger(), 2);
  e->SetDecimal(2);
  e->SetDisplayFormat(TFloatFormat::ffFixed);
  EXPECT_EQ(e->Text(), "2,50");
}

TEST(crComboBox97, ReadOnlyKeepsTheSelection) {
  THost host;
  auto* c = new TComboBox97(host);
  c->addItems({"jedna", "dva", "tři"});
  c->setCurrentIndex(0);
  c->show();
  EXPECT_EQ(c->height(), 19);
  EXPECT_EQ(c->BorderStyle97(), stSoftEdge);
  EXPECT_EQ(c->MouseBehaviour(), mbEasyStyle);
  c->SetReadOnly(true);
  QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(c->hasFocus());
  Key(c, Qt::Key_Down);
  Type(c, "t");
  EXPECT_EQ(c->currentIndex(), 0);
  EXPECT_FALSE(c->view()->isVisible());
  EXPECT_EQ(c->ButtonState(), bs97Flat);
  c->SetReadOnly(false);
  EXPECT_EQ(c->ButtonState(), bs97Raised);  // focused
  Key(c, Qt::Key_Down);
  EXPECT_EQ(c->currentIndex(), 1);
  c->SetBorderStyle97(stMouseInteractive_2);
  EXPECT_EQ(c->EffectiveStyle(), stFlat);
}

}  // namespace
