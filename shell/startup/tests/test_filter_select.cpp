// The filter wizard's choice of users: the accounts in Czech order with the condition's users
// checked, the checked ones written back as the condition's value, offscreen with real clicks.

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include "dbaccess/tables/R_FilterConditions.h"
#include "shell/startup/R_ShellFilterSelect.h"

namespace korvi {
namespace {

// Runs Body on the users dialog once it is shown.
void OnUsersDialog(std::function<void(QWidget&, QListWidget&)> Body) {
  QTimer::singleShot(0, [Body] {
    QWidget* dlg = QApplication::activeModalWidget();
    ASSERT_TRUE(dlg);
    ASSERT_EQ(dlg->objectName(), "FilterUsersDlg");
    auto* list = dlg->findChild<QListWidget*>("UsersList");
    ASSERT_TRUE(list);
    Body(*dlg, *list);
  });
}

// Turns an item's check box over as a user does from the keyboard: to the row, then the space bar.
void ClickCheck(QListWidget& List, int Row) {
  List.setFocus();
  List.setCurrentRow(Row);
  QTest::keyClick(&List, Qt::Key_Space);
}

TEST(FilterSelectUsers, CheckedUsersBecomeTheValueInListOrder) {
  const std::vector<TFilterUser> users = {{7, "Zdeněk"}, {3, "Čestmír"}, {5, "adam"}, {9, "Cyril"}};
  TFilterCondition c;
  c.Value = "5, x";  // what is no number is ignored
  OnUsersDialog([](QWidget& Dlg, QListWidget& List) {
    std::vector<std::string> texts;
    for (int i = 0; i < List.count(); ++i) texts.push_back(List.item(i)->text().toStdString());
    EXPECT_EQ(texts, (std::vector<std::string>{"adam", "Cyril", "Čestmír", "Zdeněk"}));
    EXPECT_EQ(List.item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(List.item(2)->checkState(), Qt::Unchecked);
    ClickCheck(List, 2);
    EXPECT_EQ(List.item(2)->checkState(), Qt::Checked);
    QTest::mouseClick(Dlg.findChild<QPushButton*>("OkBtn"), Qt::LeftButton);
  });
  ASSERT_TRUE(SelectFilterUsers(nullptr, users, c));
  EXPECT_EQ(c.Value, "5,3");

  // Cancelled, or nothing checked: the value stays.
  OnUsersDialog([](QWidget& Dlg, QListWidget&) { QTest::mouseClick(Dlg.findChild<QPushButton*>("CancelBtn"), Qt::LeftButton); });
  EXPECT_FALSE(SelectFilterUsers(nullptr, users, c));
  EXPECT_EQ(c.Value, "5,3");
  OnUsersDialog([](QWidget& Dlg, QListWidget& List) {
    ClickCheck(List, 0);
    ClickCheck(List, 2);
    QTest::mouseClick(Dlg.findChild<QPushButton*>("OkBtn"), Qt::LeftButton);
  });
  EXPECT_FALSE(SelectFilterUsers(nullptr, users, c));
  EXPECT_EQ(c.Value, "5,3");
}

}  // namespace
}  // namespace korvi
