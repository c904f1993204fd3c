// The groups administration page and the system administration's commands, driven offscreen:
// a group added through the page and the real group dialog (name typed, a member moved by the
// mouse, "OK" clicked), and which commands the active user's record and rights show.

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "appserver/accounts/R_Password.h"
#include "appserver/admin/A_SysAdmin.h"
#include "appserver/admin/F_Group.h"
#include "appserver/admin/F_GroupsAdmin.h"
#include "appserver/admin/F_UsersLog.h"
#include "rtl/DateTime.h"
#include "ui/R_Msg.h"
#include "appserver/admin/tests/AdminTestKit.h"
#include "base/I_SysAdmin.h"

namespace korvi {
namespace {

void GroupsAdminApp() {
  static int argc = 1;
  static char name[] = "appserver_admin_tests";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QApplication(argc, argv);
}

// Typed key by key, Czech letters too (the test library's key table knows only ASCII).
void TypeCzech(QWidget* W, const QString& Text) {
  for (QChar c : Text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(W, &press);
    QApplication::sendEvent(W, &release);
  }
}

TEST(GroupsAdmin, AGroupAddedThroughTheDialogIsListedWithItsMember) {
  GroupsAdminApp();
  TMemoryAccountStore store;
  CreateFirstAccounts(store, 1, "KORVI", "spravce", 46000);
  const std::uint32_t jana = MakeAccountID(1, "KORVI", "jana");
  TUserAccount u;
  u.LoginName = "jana";
  u.FullName = "Jana Nováková";
  u.UserID = jana;
  store.InsertUser(u);
  TAdminContext context;
  context.Store = &store;
  context.ActiveUser = MakeAccountID(1, "KORVI", "spravce");
  context.ServerTime = [] { return 46123.5; };

  TGroupsAdminFrame frame(nullptr, context);
  frame.resize(600, 400);
  frame.show();
  ASSERT_TRUE(frame.Activate());
  EXPECT_EQ(frame.Caption(), "Správa skupin uživatelů");
  EXPECT_EQ(frame.brwGroups->topLevelItemCount(), 3);  // the system groups
  EXPECT_EQ(frame.StatusText(), " Počet skupin: 3");
  EXPECT_FALSE(frame.actEditGroup->isEnabled());

  bool filled = false;
  QTimer dialog;
  dialog.setInterval(20);
  QObject::connect(&dialog, &QTimer::timeout, [&] {
    auto* d = dynamic_cast<TfrmGroup*>(QApplication::activeModalWidget());
    if (!d || filled) return;
    filled = true;
    QTest::mouseClick(d->edtName, Qt::LeftButton);
    TypeCzech(d->edtName, QStringLiteral("Zahradníci"));
    TypeCzech(d->edtDescription, QStringLiteral("Údržba zeleně"));
    QTabBar* tabs = d->Pages->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    QListWidget* users = d->lsbUsers;
    QList<QListWidgetItem*> found = users->findItems(QStringLiteral("Jana Nováková"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    QTest::mouseClick(users->viewport(), Qt::LeftButton, {}, users->visualItemRect(found[0]).center());
    for (QPushButton* b : d->findChildren<QPushButton*>())
      if (b->toolTip() == QStringLiteral("Přidá vybrané uživatele do skupiny")) admintest::Click(b);
    EXPECT_EQ(d->lsbMembers->count(), 1);
    for (QPushButton* b : d->findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("OK")) admintest::Click(b);
  });
  dialog.start();
  admintest::Click(frame.actAddGroup);
  dialog.stop();
  ASSERT_TRUE(filled);

  EXPECT_TRUE(frame.Changed);
  EXPECT_EQ(frame.brwGroups->topLevelItemCount(), 4);
  EXPECT_EQ(frame.StatusText(), " Počet skupin: 4");
  const std::uint32_t id = MakeAccountID(1, "KORVI", "Zahradníci");
  EXPECT_EQ(frame.FocusedGroup(), id);
  EXPECT_TRUE(frame.actEditGroup->isEnabled());
  bool listed = false;
  for (const TGroupAccount& g : store.Groups())
    if (g.GroupID == id) listed = g.Name == "Zahradníci" && g.Description == "Údržba zeleně";
  EXPECT_TRUE(listed);
  EXPECT_EQ(store.GroupsOf(jana), (std::vector<std::uint32_t>{id}));
  // The history columns, hidden until asked for, tell the server's time and the user's name.
  QTreeWidgetItem* row = frame.brwGroups->currentItem();
  ASSERT_TRUE(row);
  const std::vector<std::string> history = {DateTimeToStr(46123.5), "spravce", DateTimeToStr(46123.5), "spravce"};
  for (int c = 2; c < 6; ++c) {
    EXPECT_TRUE(frame.brwGroups->isColumnHidden(c)) << c;
    EXPECT_EQ(row->text(c).toStdString(), history[c - 2]) << c;
  }
  EXPECT_FALSE(frame.brwGroups->isColumnHidden(1));
}

// Removal from the page: the row picked by the mouse, "Odebrat", the question answered "Ne" (all
// stays), then Delete and "Ano": the group goes with its memberships and rights, the journal tells
// it, and the other group keeps its members.
TEST(GroupsAdmin, MembersConfigurationGroupsReportAndThePagesKeys) {
  GroupsAdminApp();
  TMemoryAccountStore store;
  CreateFirstAccounts(store, 1, "KORVI", "spravce", 46000);
  const std::uint32_t gardeners = MakeAccountID(1, "KORVI", "Zahradníci");
  store.InsertGroup({gardeners, "Zahradníci", "Údržba <b>zeleně</b> & stromů"});
  TAdminContext context;
  context.Store = &store;
  context.ActiveUser = MakeAccountID(1, "KORVI", "spravce");
  // Two members of the gardeners, one user outside.
  std::vector<std::uint32_t> members;
  for (const char* name : {"jana", "petr", "karel"}) {
    TUserAccount u;
    u.LoginName = name;
    u.UserID = MakeAccountID(1, "KORVI", name);
    store.InsertUser(u);
    if (std::string(name) != "karel") {
      store.SetGroupsOf(u.UserID, {gardeners});
      members.push_back(u.UserID);
    }
  }
  std::vector<std::vector<std::uint32_t>> configured;
  context.EditUsersCfg = [&](const std::vector<std::uint32_t>& aUsers) { configured.push_back(aUsers); };
  TGroupsAdminFrame frame(nullptr, context);
  frame.resize(600, 400);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  // Nothing focused: no report, no members' configuration.
  EXPECT_FALSE(frame.actReportGroups->isEnabled());
  EXPECT_FALSE(frame.actConfigureGroup->isEnabled());
  QList<QTreeWidgetItem*> rows = frame.brwGroups->findItems(QStringLiteral("Zahradníci"), Qt::MatchExactly);
  ASSERT_EQ(rows.size(), 1);
  QTest::mouseClick(frame.brwGroups->viewport(), Qt::LeftButton, {},
                    frame.brwGroups->visualItemRect(rows[0]).center());
  ASSERT_TRUE(frame.actReportGroups->isEnabled());

  // "Nastavení ...": the configuration editor for exactly the group's members.
  ASSERT_TRUE(frame.actConfigureGroup->isEnabled());
  admintest::Click(frame.actConfigureGroup);
  ASSERT_EQ(configured.size(), 1u);
  std::vector<std::uint32_t> got = configured[0];
  std::sort(got.begin(), got.end());
  std::sort(members.begin(), members.end());
  EXPECT_EQ(got, members);

  // Ctrl+R: every listed group in a numbered row, the users' texts escaped.
  std::vector<std::string> body;
  std::string title;
  frame.OnShowReport = [&](THtmlReport& R) {
    body = R.Body();
    title = R.Title();
  };
  QTest::keyClick(frame.brwGroups, Qt::Key_R, Qt::ControlModifier);
  ASSERT_FALSE(body.empty());
  EXPECT_EQ(title, "Seznam skupin uživatelů");
  EXPECT_EQ(body.front(), "<h1>Seznam skupin uživatelů</h1>");
  int numbered = 0;
  std::string all;
  for (const std::string& line : body) {
    all += line;
    if (line.rfind("<tr><td align=\"right\">", 0) == 0) ++numbered;
  }
  EXPECT_EQ(numbered, frame.brwGroups->topLevelItemCount());
  EXPECT_NE(all.find("<td>Údržba &lt;b&gt;zeleně&lt;/b&gt; &amp; stromů</td>"), std::string::npos) << all;
  EXPECT_EQ(all.find("<b>zeleně"), std::string::npos);

  // Enter edits the focused group: the group dialog comes with its name; Insert opens an empty one.
  const struct {
    Qt::Key Key;
    QString Name;
  } keys[] = {{Qt::Key_Return, QStringLiteral("Zahradníci")}, {Qt::Key_Insert, QString()}};
  for (const auto& k : keys) {
    QString seen = QStringLiteral("-");
    QTimer dialog;
    dialog.setInterval(20);
    QObject::connect(&dialog, &QTimer::timeout, [&] {
      auto* d = dynamic_cast<TfrmGroup*>(QApplication::activeModalWidget());
      if (!d || seen != QStringLiteral("-")) return;
      seen = d->edtName->text();
      QTest::keyClick(d, Qt::Key_Escape);
    });
    dialog.start();
    // The page's window active again after the dialog before (keys reach the active window).
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    frame.brwGroups->setFocus();
    QTest::keyClick(frame.brwGroups, k.Key);
    dialog.stop();
    EXPECT_EQ(seen, k.Name) << k.Key;
  }
  EXPECT_EQ(store.Groups().size(), 4u);
}

TEST(GroupsAdmin, AGroupRemovedFromThePageTakesItsMembershipsAndRights) {
  GroupsAdminApp();
  TMemoryAccountStore store;
  CreateFirstAccounts(store, 1, "KORVI", "spravce", 46000);
  const std::uint32_t jana = MakeAccountID(1, "KORVI", "jana");
  TUserAccount u;
  u.LoginName = "jana";
  u.UserID = jana;
  store.InsertUser(u);
  const std::uint32_t gardeners = MakeAccountID(1, "KORVI", "Zahradníci");
  const std::uint32_t users = MakeAccountID(1, "KORVI", "Uživatelé");
  store.InsertGroup({gardeners, "Zahradníci", "Údržba zeleně"});
  store.SetGroupsOf(jana, {gardeners, users});
  store.WriteRights(gardeners, "SystemMnu\\UsersLog=True\r\n");
  TAdminContext context;
  context.Store = &store;
  context.ActiveUser = MakeAccountID(1, "KORVI", "spravce");

  TGroupsAdminFrame frame(nullptr, context);
  frame.resize(600, 400);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  EXPECT_FALSE(frame.actRemoveGroup->isEnabled());
  QList<QTreeWidgetItem*> rows = frame.brwGroups->findItems(QStringLiteral("Zahradníci"), Qt::MatchExactly);
  ASSERT_EQ(rows.size(), 1);
  QTest::mouseClick(frame.brwGroups->viewport(), Qt::LeftButton, {},
                    frame.brwGroups->visualItemRect(rows[0]).center());
  ASSERT_TRUE(frame.actRemoveGroup->isEnabled());

  auto answer = [](const char* aCaption, std::string& aText) {
    auto* t = new QTimer;
    t->setInterval(20);
    QObject::connect(t, &QTimer::timeout, [t, aCaption, &aText] {
      auto* box = dynamic_cast<TAniDialog*>(QApplication::activeModalWidget());
      if (!box) return;
      aText = box->Text();
      for (QPushButton* b : box->findChildren<QPushButton*>())
        if (b->isVisible() && b->text() == QString::fromUtf8(aCaption)) {
          t->stop();
          t->deleteLater();
          QTimer::singleShot(0, [b] { admintest::Click(b); });
          return;
        }
    });
    t->start();
  };
  std::string asked;
  answer("Ne", asked);
  admintest::Click(frame.actRemoveGroup);
  EXPECT_EQ(asked, "Chcete odebrat vybranou skupinu?");
  EXPECT_EQ(store.Groups().size(), 4u);
  EXPECT_EQ(store.GroupsOf(jana).size(), 2u);

  asked.clear();
  answer("Ano", asked);
  frame.brwGroups->setFocus();
  QTest::keyClick(frame.brwGroups, Qt::Key_Delete);
  EXPECT_EQ(asked, "Chcete odebrat vybranou skupinu?");
  EXPECT_TRUE(frame.Changed);
  EXPECT_EQ(frame.brwGroups->topLevelItemCount(), 3);
  for (const TGroupAccount& g : store.Groups()) EXPECT_NE(g.GroupID, gardeners);
  EXPECT_EQ(store.GroupsOf(jana), std::vector<std::uint32_t>{users});
  std::string text;
  EXPECT_FALSE(store.ReadRights(gardeners, text));
  ASSERT_FALSE(store.ReadLog().empty());
  EXPECT_EQ(store.ReadLog().back().Msg, "odebrání skupiny Zahradníci");
}

TEST(SysAdminActions, CommandsFollowTheActiveUsersRecordAndTheUsersLogRight) {
  GroupsAdminApp();
  struct {
    bool Admin, SystemLogin, LogRight;
    bool ShowAdmin, ShowPassword, ShowLog;
  } cases[] = {
      {true, true, true, true, false, true},
      {false, false, false, false, true, false},
      {true, false, false, true, true, false},
      {false, true, true, false, false, true},
  };
  for (const auto& c : cases) {
    TSysAdminActions m(nullptr);
    int opened = 0;
    bool admin = c.Admin;
    m.Hooks.Administrator = [&] { return admin; };
    m.Hooks.SystemLogin = [&] { return c.SystemLogin; };
    m.Hooks.HasRight = [&](const std::string& Key) { return Key == SysAdminUsersLogRight && c.LogRight; };
    m.Hooks.UsersLog = [] {};
    m.Hooks.ShowSysAdmin = [&] { ++opened; };
    m.Hooks.Busy = [] { return false; };
    m.RefreshRights(nullptr);
    m.UpdateActions();
    EXPECT_EQ(m.Action("actShowSysAdmin")->isVisible(), c.ShowAdmin) << c.Admin << c.SystemLogin << c.LogRight;
    EXPECT_EQ(m.Action("actChangePassword")->isVisible(), c.ShowPassword) << c.Admin << c.SystemLogin;
    EXPECT_EQ(m.Action("actUsersLog")->isVisible(), c.ShowLog) << c.LogRight;
    EXPECT_EQ(m.Action("actShowSysAdmin")->isEnabled(), c.ShowAdmin);
    // The record is read again when the command runs: an administrator no longer gets nothing.
    m.Action("actShowSysAdmin")->trigger();
    admin = false;
    m.Action("actShowSysAdmin")->trigger();
    EXPECT_EQ(opened, c.Admin ? 1 : 0);
  }
  // While drawing runs, nothing is enabled.
  TSysAdminActions m(nullptr);
  m.Hooks.Administrator = [] { return true; };
  m.Hooks.Busy = [] { return true; };
  m.RefreshRights(nullptr);
  m.UpdateActions();
  EXPECT_FALSE(m.Action("actShowSysAdmin")->isEnabled());
}

TEST(UsersLog, LinesNewestFirstWithTheUsersName) {
  GroupsAdminApp();
  TMemoryAccountStore store;
  CreateFirstAccounts(store, 1, "KORVI", "spravce", 46000);
  const std::uint32_t admin = MakeAccountID(1, "KORVI", "spravce");
  TUsersLogRec a;
  a.DateTime = EncodeDateTime(2026, 12, 1, 8, 0, 0, 0);
  a.Msg = "přihlášení";
  a.UserId = admin;
  a.IpAddress = "10.0.0.5";
  a.ComputerName = "kancelar";
  store.AppendLog(a);
  TUsersLogRec b = a;
  b.DateTime = EncodeDateTime(2026, 12, 2, 9, 30, 0, 0);
  b.Msg = "změna hesla";
  b.UserId = 12345;  // an account that is gone: its number
  store.AppendLog(b);
  TfrmUsersLog dlg(nullptr, store);
  ASSERT_EQ(dlg.brwLog->topLevelItemCount(), 2);
  QTreeWidgetItem* first = dlg.brwLog->topLevelItem(0);
  EXPECT_EQ(first->text(0), QStringLiteral("02.12.2026 09:30:00"));
  EXPECT_EQ(first->text(1), QStringLiteral("změna hesla"));
  EXPECT_EQ(first->text(2), QStringLiteral("12345"));
  QTreeWidgetItem* second = dlg.brwLog->topLevelItem(1);
  EXPECT_EQ(second->text(2), QStringLiteral("spravce"));
  EXPECT_EQ(second->text(3), QStringLiteral("10.0.0.5"));
  EXPECT_EQ(second->text(4), QStringLiteral("kancelar"));
  admintest::ExpectNoColumnCut(dlg.brwLog);
}

}  // namespace
}  // namespace korvi
