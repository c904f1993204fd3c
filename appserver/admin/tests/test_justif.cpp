// The justifications list, the user and group picker and the justification dialog, driven
// offscreen with real mouse clicks on the list's rows (Ctrl for several, a double click to
// confirm): captions, order, member rows that never count, and what reaches the caller.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <functional>

#include "appserver/accounts/R_Password.h"
#include "appserver/admin/F_Justif.h"
#include "ui/R_Msg.h"

using namespace korvi;

namespace {

// A row of the top level by its text.
QTreeWidgetItem* JustifRow(QTreeWidget* aTree, const char* aText) {
  const auto found = aTree->findItems(QString::fromUtf8(aText), Qt::MatchExactly);
  return found.size() == 1 ? found[0] : nullptr;
}

void JustifClickItem(QTreeWidget* aTree, QTreeWidgetItem* item, Qt::KeyboardModifiers aMods = Qt::NoModifier,
                     bool aDouble = false) {
  ASSERT_NE(item, nullptr);
  if (item->parent()) item->parent()->setExpanded(true);
  const QPoint at = aTree->visualItemRect(item).center();
  QTest::mouseClick(aTree->viewport(), Qt::LeftButton, aMods, at);
  if (aDouble) {
    // The second click of a double click, as the window system delivers it.
    const QPointF p(at);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, p, aTree->viewport()->mapToGlobal(p), Qt::LeftButton,
                    Qt::LeftButton, aMods);
    QMouseEvent release(QEvent::MouseButtonRelease, p, aTree->viewport()->mapToGlobal(p), Qt::LeftButton,
                        Qt::NoButton, aMods);
    QApplication::sendEvent(aTree->viewport(), &dbl);
    QApplication::sendEvent(aTree->viewport(), &release);
  }
}

void JustifClickRow(QTreeWidget* aTree, const char* aText, Qt::KeyboardModifiers aMods = Qt::NoModifier,
                    bool aDouble = false) {
  JustifClickItem(aTree, JustifRow(aTree, aText), aMods, aDouble);
}

std::vector<std::string> JustifRows(QTreeWidget* aTree) {
  std::vector<std::string> r;
  for (int i = 0; i < aTree->topLevelItemCount(); ++i) r.push_back(aTree->topLevelItem(i)->text(0).toStdString());
  return r;
}

void WhenJustifDialogShows(std::function<void(QWidget*)> aWork) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, aWork] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    aWork(w);
  });
  timer->start();
}

class Justif : public ::testing::Test {
protected:
  void SetUp() override {
    CreateFirstAccounts(Store, 1, "KORVI", "spravce", 46000);
    for (const auto& [login, name] : {std::pair{"jana", "Jana Nováková"}, std::pair{"petr", "Petr Čech"},
                                      std::pair{"adam", "adam Zelený"}}) {
      TUserAccount u;
      u.LoginName = login;
      u.FullName = name;
      u.UserID = MakeAccountID(1, "KORVI", login);
      Store.InsertUser(u);
    }
    Jana = MakeAccountID(1, "KORVI", "jana");
    Petr = MakeAccountID(1, "KORVI", "petr");
    Adam = MakeAccountID(1, "KORVI", "adam");
    Gardeners = MakeAccountID(1, "KORVI", "Zahradníci");
    Store.InsertGroup({Gardeners, "Zahradníci", ""});
    Store.AddMembership(Jana, Gardeners);
    Store.AddMembership(Petr, Gardeners);
  }
  TMemoryAccountStore Store;
  std::uint32_t Jana = 0, Petr = 0, Adam = 0, Gardeners = 0;
  TSilentModeScope Silent;
};

TEST_F(Justif, PickerCaptionsFollowWhatIsGiven) {
  struct TCase {
    bool Users, Groups;
    const char* Caption;
  } cases[] = {{true, true, "Výběr uživatelů a skupin"},
               {true, false, "Výběr uživatelů"},
               {false, true, "Výběr skupin uživatelů"}};
  for (const TCase& c : cases) {
    TfrmUserGroupSelect f(nullptr, &Store, c.Users ? std::vector<std::uint32_t>{Jana} : std::vector<std::uint32_t>{},
                          c.Groups ? std::vector<std::uint32_t>{Gardeners} : std::vector<std::uint32_t>{});
    EXPECT_EQ(f.windowTitle().toStdString(), c.Caption);
  }
}

TEST_F(Justif, PickerCountsOnlyTopRowsAndReplacesTheListsOnOK) {
  std::vector<std::uint32_t> users{Jana, Petr, Adam}, groups{Gardeners};
  WhenJustifDialogShows([&](QWidget* w) {
    auto* f = dynamic_cast<TfrmUserGroupSelect*>(w);
    ASSERT_NE(f, nullptr);
    QTreeWidget* tree = f->JustifFrame->vstJustif;
    // Users before groups, each by name ignoring case and in the Czech order ("Č" after "a").
    EXPECT_EQ(JustifRows(tree), (std::vector<std::string>{"adam Zelený", "Jana Nováková", "Petr Čech", "Zahradníci"}));
    EXPECT_FALSE(f->btnOK->isEnabled());
    JustifClickRow(tree, "Zahradníci");
    EXPECT_TRUE(f->btnOK->isEnabled());
    // A member under the group (a child row) does not count, and takes the selection to its level.
    QTreeWidgetItem* group = JustifRow(tree, "Zahradníci");
    ASSERT_EQ(group->childCount(), 2);
    JustifClickItem(tree, group->child(0));
    EXPECT_FALSE(f->btnOK->isEnabled());
    JustifClickRow(tree, "Petr Čech");
    JustifClickRow(tree, "Zahradníci", Qt::ControlModifier);
    EXPECT_EQ(f->JustifFrame->SelectedCount(), 2);
    QTest::mouseClick(f->btnOK, Qt::LeftButton);
  });
  ASSERT_TRUE(TfrmUserGroupSelect::Execute(&Store, users, groups));
  EXPECT_EQ(users, std::vector<std::uint32_t>{Petr});
  EXPECT_EQ(groups, std::vector<std::uint32_t>{Gardeners});

  WhenJustifDialogShows([](QWidget* w) {
    auto* f = dynamic_cast<TfrmUserGroupSelect*>(w);
    ASSERT_NE(f, nullptr);
    JustifClickRow(f->JustifFrame->vstJustif, "Petr Čech");
    QTest::mouseClick(f->btnCancel, Qt::LeftButton);
  });
  EXPECT_FALSE(TfrmUserGroupSelect::Execute(&Store, users, groups));
  EXPECT_EQ(users, std::vector<std::uint32_t>{Petr});
  EXPECT_EQ(groups, std::vector<std::uint32_t>{Gardeners});
}

TEST_F(Justif, JustificationDialogGreysPartialHoldersAndADoubleClickConfirms) {
  const TJustificationArray offered{{Gardeners, rkGroup, rvFull}, {Jana, rkUser, rvPart}, {Adam, rkUser, rvFull}};
  TJustificationArray picked;
  WhenJustifDialogShows([&](QWidget* w) {
    auto* f = dynamic_cast<TfrmJustif*>(w);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QString::fromUtf8("Vybrat oprávněné uživatele/skupiny"));
    QTreeWidget* tree = f->JustifFrame->vstJustif;
    EXPECT_EQ(JustifRows(tree), (std::vector<std::string>{"adam Zelený", "Jana Nováková", "Zahradníci"}));
    const QColor full = JustifRow(tree, "adam Zelený")->foreground(0).color();
    EXPECT_NE(JustifRow(tree, "Jana Nováková")->foreground(0).color(), full);
    EXPECT_EQ(JustifRow(tree, "Zahradníci")->foreground(0).color(), full);
    EXPECT_FALSE(f->btnOK->isEnabled());
        JustifClickRow(tree, "Zahradníci", Qt::NoModifier, true);
  });
  ASSERT_TRUE(TfrmJustif::Execute(&Store, offered, picked));
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(picked[0].ID, Gardeners);
  EXPECT_EQ(picked[0].Kind, rkGroup);
  EXPECT_EQ(picked[0].Validity, rvFull);
}

TEST(Justifications, MakeAndSplitKeepTheOrderByKind) {
  const TJustificationArray j = MakeJustifications({5, 3}, {9}, rvPart);
  ASSERT_EQ(j.size(), 3u);
  EXPECT_EQ(j[2].Kind, rkGroup);
  EXPECT_EQ(j[0].Validity, rvPart);
  std::vector<std::uint32_t> users{1}, groups{2};
  SplitJustifications({{7, rkGroup, rvFull}, {4, rkUser, rvNone}, {6, rkUser, rvFull}}, users, groups);
  EXPECT_EQ(users, (std::vector<std::uint32_t>{4, 6}));
  EXPECT_EQ(groups, std::vector<std::uint32_t>{7});
}

}  // namespace
