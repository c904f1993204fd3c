// The checked combo box: the selection text, its limit and the drop-down check list.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>

#include "ui/R_Msg.h"
#include "ui/crCheckedCombo.h"
#include "ui/tests/UiTestUtils.h"
#include "ui/tests/crTestUtils.h"

using namespace korvi;
using namespace korvi::test;

namespace {

class crCheckedComboTest : public ::testing::Test {
protected:
  THost host;
  TCheckedComboBox* cb = new TCheckedComboBox(host);
  int changes = 0;
  void SetUp() override {
    cb->resize(200, cb->height());
    cb->show();
    cb->OnChange = [this](QObject*) { ++changes; };
  }
  void TearDown() override { cb->OnChange = nullptr; }
  void SetItems(std::initializer_list<std::string> items) {
    TStringList l;
    for (const auto& s : items) l.Add(s);
    cb->SetItems(l);
  }
  // The user's click on an item's check box.
  void Tick(int i) {
    QListWidgetItem* item = cb->ListBox()->item(i);
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  }
};

TEST_F(crCheckedComboTest, SelectionTextFollowsTheChecks) {
  SetItems({"A", "B", "C"});
  Tick(0);
  Tick(1);
  Tick(0);
  EXPECT_EQ(cb->SelectionText(), "B");
  EXPECT_EQ(cb->Edit()->text(), "B");
  EXPECT_EQ(cb->CheckedCount(), 1);
  EXPECT_EQ(changes, 3);
  cb->SetQuoteStyle(qsSingle);
  EXPECT_EQ(cb->GetText(), "'B'");
  Tick(2);
  EXPECT_EQ(cb->GetText(), "'B','C'");
  cb->SetQuoteStyle(qsDouble);
  EXPECT_EQ(cb->GetText(), "\"B\",\"C\"");
  cb->SetUnCheckedAll();
  EXPECT_EQ(cb->GetText(), "");
}

TEST_F(crCheckedComboTest, RemovingAnElementLeavesOthersAlone) {
  SetItems({"AB", "B"});
  cb->SetChecked(0, true);
  cb->SetChecked(1, true);
  cb->SetChecked(1, false);
  EXPECT_EQ(cb->SelectionText(), "AB");
  EXPECT_FALSE(cb->IsChecked(1));
  EXPECT_FALSE(cb->IsChecked(7));
  cb->SetChecked(9, true);  // beyond the items: nothing
  EXPECT_EQ(cb->CheckedCount(), 1);
}

TEST_F(crCheckedComboTest, TheLimitRefusesAndUnticks) {
  TSilentModeScope silent;
  TTestLog log("checkedcombo");
  const std::string a(200, 'a'), b(55, 'b'), c(54, 'c');
  SetItems({a, b, c});
  Tick(0);
  changes = 0;
  Tick(1);  // 200 + 1 + 55 = 256 characters: refused
  EXPECT_EQ(cb->SelectionText(), a);
  EXPECT_FALSE(cb->IsChecked(1));  // no check without its text
  EXPECT_EQ(cb->CheckedCount(), 1);
  EXPECT_NE(log.Text().find("There is no room for Selected"), std::string::npos);
  Tick(2);  // 255 characters: fits
  EXPECT_EQ(cb->SelectionText().size(), 255u);
  cb->SetCheckedAll();  // without the limit
  EXPECT_EQ(cb->SelectionText(), a + "," + b + "," + c);
  EXPECT_EQ(cb->CheckedCount(), 3);
}

TEST_F(crCheckedComboTest, DropDownLinesAndItemsReset) {
  cb->SetDropDownLines(12);
  EXPECT_EQ(cb->DropDownLines(), 6);
  cb->SetDropDownLines(9);
  EXPECT_EQ(cb->DropDownLines(), 9);
  TStringList l;
  for (int i = 0; i < 30; ++i) l.Add("p" + std::to_string(i));
  cb->SetItems(l);
  cb->SetChecked(3, true);
  cb->SetColumns(4);
  QTest::mouseClick(cb->Button(), Qt::LeftButton);
  ASSERT_TRUE(cb->PopupWindow()->isVisible());
  EXPECT_EQ(cb->DropDownLines(), 8);  // 30 div 4 + 1
  EXPECT_EQ(cb->PopupWindow()->width(), cb->width());
  Key(cb->ListBox(), Qt::Key_Escape);
  EXPECT_FALSE(cb->PopupWindow()->isVisible());
  // New items: no checks.
  cb->SetItems(l);
  EXPECT_EQ(cb->CheckedCount(), 0);
  EXPECT_EQ(cb->Edit()->text(), "");
  cb->Clear();
  EXPECT_EQ(cb->Items().Count(), 0);
  EXPECT_EQ(cb->ListBox()->count(), 0);
}

TEST_F(crCheckedComboTest, ClickOnTheButtonWhileOpenCloses) {
  SetItems({"A", "B"});
  int clicks = 0;
  cb->OnClick = [&](QObject*) { ++clicks; };
  QTest::mouseClick(cb->Button(), Qt::LeftButton);
  ASSERT_TRUE(cb->PopupWindow()->isVisible());
  EXPECT_EQ(clicks, 1);
  QTest::mouseClick(cb->Button(), Qt::LeftButton, {}, cb->Button()->rect().center());
  QApplication::processEvents();
  EXPECT_FALSE(cb->PopupWindow()->isVisible());
  EXPECT_EQ(clicks, 1);
  // The next click opens it again.
  QTest::mouseClick(cb->Button(), Qt::LeftButton, {}, cb->Button()->rect().center());
  EXPECT_TRUE(cb->PopupWindow()->isVisible());
  cb->PopupWindow()->hide();
}

TEST_F(crCheckedComboTest, FocusColoursAndEvents) {
  std::vector<std::string> ev;
  cb->OnEnter = [&](QObject*) { ev.push_back("enter"); };
  cb->OnExit = [&](QObject*) { ev.push_back("exit"); };
  auto* other = new QLineEdit(host);
  other->move(0, 60);
  other->show();
  cb->SetNotFocusColor(clYellow);
  THost::Focus(cb->Edit());
  EXPECT_EQ(cb->Edit()->palette().color(QPalette::Base), QColor(Qt::white));
  THost::Focus(other);
  EXPECT_EQ(cb->Edit()->palette().color(QPalette::Base), Of(clYellow));
  EXPECT_EQ(ev, (std::vector<std::string>{"enter", "exit"}));
  cb->setEnabled(false);
  EXPECT_FALSE(cb->Button()->isEnabled());
}

}  // namespace
