// The time edit and its clock popup.

#include <gtest/gtest.h>

#include <QToolButton>

#include "rtl/DateTime.h"
#include "ui/crTimeEdit.h"
#include "ui/tests/crTestUtils.h"

using namespace korvi;
using namespace korvi::test;

namespace {

class crTimeEditTest : public ::testing::Test {
protected:
  THost host;
  TcrTimeEdit* edit = new TcrTimeEdit(host);
  TcrEdit* other = new TcrEdit(host);
  int changes = 0;
  void SetUp() override {
    edit->resize(100, edit->height());
    edit->show();
    other->move(0, 40);
    other->show();
    edit->OnChange = [this](QObject*) { ++changes; };
    THost::Focus(edit);
  }
  void TearDown() override { edit->OnChange = nullptr; }
  TcrPopupClock* Open(TDateTime t) {
    edit->SetTime(t);
    QTest::mouseClick(edit->Button(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(edit->PopupVisible());
    return edit->Clock();
  }
  void ClickCell(TcrClockGrid* g, int col, int row, bool dbl = false) {
    QPoint at = g->CellRect(col, row).center();
    if (dbl)
      QTest::mouseDClick(g, Qt::LeftButton, {}, at);
    else
      QTest::mouseClick(g, Qt::LeftButton, {}, at);
  }
};

TEST_F(crTimeEditTest, NewEditShowsMidnight) {
  EXPECT_EQ(edit->Text(), "00:00:00");
  EXPECT_EQ(edit->Time(), 0);
  EXPECT_EQ(edit->EditMask(), "!99:99:99;1; ");
  EXPECT_EQ(edit->height(), QFontMetrics(edit->font()).height() + 6);
  edit->SetTime(EncodeTime(9, 5, 7, 0));
  EXPECT_EQ(edit->Text(), "09:05:07");
}

TEST_F(crTimeEditTest, AnImpossibleTimeKeepsThePreviousValue) {
  edit->SetTime(EncodeTime(8, 30, 0, 0));
  edit->setCursorPosition(0);
  Type(edit, "250000");
  THost::Focus(other);
  EXPECT_EQ(edit->Text(), "25:00:00");
  EXPECT_DOUBLE_EQ(edit->Time(), EncodeTime(8, 30, 0, 0));
  EXPECT_FALSE(edit->ValidTime());
}

TEST_F(crTimeEditTest, BlanksAreTrimmedFromEachPart) {
  edit->setText("7 :5 : 3");
  ASSERT_EQ(edit->EditText(), "7 :5 : 3");
  THost::Focus(other);
  EXPECT_DOUBLE_EQ(edit->Time(), EncodeTime(7, 5, 3, 0));
  EXPECT_EQ(edit->EditText(), "7 :5 : 3");  // not reformatted
}

TEST_F(crTimeEditTest, PopupChoosesTheGridByTheMinute) {
  TcrPopupClock* c = Open(EncodeTime(10, 35, 20, 0));
  EXPECT_EQ(c->MinuteGrid()->GridFormat(), gfUp5Minutes);
  EXPECT_EQ(c->MinuteGrid()->CellText(c->MinuteGrid()->Col(), c->MinuteGrid()->Row()), ":35");
  EXPECT_EQ(c->HourGrid()->CellText(c->HourGrid()->Col(), c->HourGrid()->Row()), "10");
  EXPECT_EQ(c->height(), 99);
  edit->PopupCloseUp(false);
  c = Open(EncodeTime(10, 37, 0, 0));
  EXPECT_EQ(c->MinuteGrid()->GridFormat(), gfUp1Minutes);
  EXPECT_EQ(c->MinuteGrid()->ColCount(), 5);
  EXPECT_EQ(c->MinuteGrid()->RowCount(), 12);
  EXPECT_EQ(c->MinuteGrid()->CellText(c->MinuteGrid()->Col(), c->MinuteGrid()->Row()), ":37");
  EXPECT_EQ(c->height(), 243);
  edit->PopupCloseUp(false);
}

TEST_F(crTimeEditTest, PickingHourAndMinuteAcceptsWithoutSeconds) {
  TcrPopupClock* c = Open(EncodeTime(9, 10, 42, 0));
  EXPECT_EQ(c->size(), QSize(279, 99));
  ClickCell(c->HourGrid(), 2, 1);  // 14
  EXPECT_EQ(c->HourGrid()->Hour(), 14);
  EXPECT_TRUE(edit->PopupVisible());
  changes = 0;
  ClickCell(c->MinuteGrid(), 3, 1);  // :45; releasing the button accepts
  EXPECT_FALSE(edit->PopupVisible());
  EXPECT_DOUBLE_EQ(edit->Time(), EncodeTime(14, 45, 0, 0));
  EXPECT_EQ(edit->Text(), "14:45:00");
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(edit->isModified());
}

TEST_F(crTimeEditTest, DoubleClickOnAnHourAccepts) {
  TcrPopupClock* c = Open(EncodeTime(9, 10, 0, 0));
  ClickCell(c->HourGrid(), 11, 0, true);
  EXPECT_FALSE(edit->PopupVisible());
  EXPECT_DOUBLE_EQ(edit->Time(), EncodeTime(11, 10, 0, 0));
}

TEST_F(crTimeEditTest, ClosingWithoutChoiceChangesNothing) {
  TcrPopupClock* c = Open(EncodeTime(9, 10, 0, 0));
  ClickCell(c->HourGrid(), 5, 0);
  changes = 0;
  Key(c, Qt::Key_Escape);
  EXPECT_FALSE(edit->PopupVisible());
  EXPECT_DOUBLE_EQ(edit->Time(), EncodeTime(9, 10, 0, 0));
  EXPECT_EQ(changes, 0);
}

TEST_F(crTimeEditTest, SwitchButtonChangesTheGridAndTheHeight) {
  TcrPopupClock* c = Open(EncodeTime(9, 28, 0, 0));
  ASSERT_EQ(c->MinuteGrid()->GridFormat(), gfUp1Minutes);
  c->MoreLessBtn()->click();
  EXPECT_EQ(c->MinuteGrid()->GridFormat(), gfUp5Minutes);
  EXPECT_EQ(c->height(), 99);
  EXPECT_EQ(c->MinuteGrid()->Col(), 0);  // :00 in the first row
  EXPECT_EQ(c->MinuteGrid()->Row(), 0);
  c->MoreLessBtn()->click();
  EXPECT_EQ(c->height(), 243);
  c->MinuteGrid()->SetMinute(53);
  c->MoreLessBtn()->click();
  EXPECT_EQ(c->MinuteGrid()->CellText(c->MinuteGrid()->Col(), c->MinuteGrid()->Row()), ":50");
  edit->PopupCloseUp(false);
}

TEST(crClockGrids, HourAndMinuteCells) {
  TcrHourGrid h;
  struct {
    int Hour, Col, Row;
  } hours[] = {{0, 0, 0}, {1, 1, 0}, {11, 11, 0}, {12, 0, 1}, {13, 1, 1}, {23, 11, 1}};
  for (const auto& c : hours) {
    h.SetHour(static_cast<std::uint16_t>(c.Hour));
    EXPECT_EQ(h.Col(), c.Col) << c.Hour;
    EXPECT_EQ(h.Row(), c.Row) << c.Hour;
  }
  TcrMinuteGrid m;
  struct {
    int Minute;
    const char* Cell;
  } minutes[] = {{0, ":00"}, {2, ":00"}, {3, ":05"}, {27, ":25"}, {28, ":00"}, {29, ":30"},
                 {32, ":30"}, {48, ":50"}, {53, ":50"}, {54, ":55"}, {57, ":55"}, {58, ":00"}};
  for (const auto& c : minutes) {
    m.SetMinute(static_cast<std::uint16_t>(c.Minute));
    EXPECT_EQ(m.CellText(m.Col(), m.Row()), c.Cell) << c.Minute;
  }
  m.SetGridFormat(gfUp1Minutes);
  m.SetMinute(37);
  EXPECT_EQ(m.Row(), 7);
  EXPECT_EQ(m.Col(), 2);
  EXPECT_EQ(m.CellText(4, 11), ":59");
}

TEST_F(crTimeEditTest, RequiredAndReadOnlyColours) {
  edit->SetRequired(true);
  EXPECT_EQ(edit->Color(), RGBToColor(255, 255, 231));
  edit->SetReadOnly(true);
  EXPECT_EQ(edit->Color(), RGBToColor(248, 248, 248));
  QTest::mouseClick(edit->Button(), Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_FALSE(edit->PopupVisible());
}

TEST_F(crTimeEditTest, AltDownOpensTheClock) {
  Key(edit, Qt::Key_Down, Qt::AltModifier);
  EXPECT_TRUE(edit->PopupVisible());
  edit->PopupCloseUp(false);
}

}  // namespace
