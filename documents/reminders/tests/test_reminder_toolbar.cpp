// The reminder toolbar: the label's text and colour for each rule and count, the label after a
// fired timer, the rules' clicks and their stored choice, and entering a new reminder for the
// selected objects or without them, with the failure of its write reported and nothing bound.

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <map>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "documents/reminders/D_Reminder.h"
#include "documents/reminders/F_UsersInfoChoice.h"
#include "documents/reminders/S_Reminders.h"
#include "documents/reminders/Tb_Reminder.h"
#include "layers/grf/I_GrfLayerState.h"
#include "rtl/DateTime.h"
#include "ui/I_MapCfg.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace remindertbtest {

TEST(ReminderLabel, TextAndColourFollowTheRuleAndTheCounts) {
  struct TCase {
    int Choice, Today, Unread;
    const char* Text;
    TReminderLabel::TColor Color;
  };
  const TCase cases[] = {
      {1, 0, 0, "Dnes nejsou připomínky", TReminderLabel::lcWindowText},
      {2, 0, 0, "Nejsou připomínky", TReminderLabel::lcWindowText},
      {0, 0, 0, "Nejsou připomínky", TReminderLabel::lcWindowText},
      {1, 3, 0, "Dnes připomínek: 3", TReminderLabel::lcRed},
      {2, 0, 2, "Nepřečteno připomínek (od): 2", TReminderLabel::lcRed},
      {4, 0, 5, "Nepřečteno připomínek (před): 5", TReminderLabel::lcRed},
      {3, 1, 2, "Připomínky .. dnes: 1 .. nepřečteno (od): 2", TReminderLabel::lcRed},
      {5, 1, 0, "Připomínky .. dnes: 1 .. nepřečteno (před): 0", TReminderLabel::lcRed},
      {0, 0, 4, "Připomínky .. dnes: 0 .. nepřečteno (před): 4", TReminderLabel::lcRed},
      {1, -1, 0, "Chyba dotazu na připomínky", TReminderLabel::lcPurple},
      {3, 0, -1, "Chyba dotazu na připomínky", TReminderLabel::lcPurple},
  };
  for (const TCase& c : cases) {
    const TReminderLabel l = ReminderLabelText(c.Choice, c.Today, c.Unread);
    EXPECT_EQ(l.Text, c.Text) << c.Choice << "/" << c.Today << "/" << c.Unread;
    EXPECT_EQ(l.Color, c.Color) << c.Text;
  }
}

class ReminderToolBar : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    ReminderSessionName = "eng";
    Kept = ReminderToolBarHooks();
    TReminderToolBarHooks& h = ReminderToolBarHooks();
    h.Count = [this](TReminderCount C) {
      Asked.push_back(C);
      return Counts[C];
    };
    h.IsActiveFile = [] { return true; };
    h.SelectCount = [this] { return static_cast<int>(Selected.size()); };
    h.SelectedObjects = [this] { return Selected; };
    h.WorkTable = [] { return TJivFullName::Make("DATA", "Park", ""); };
    h.NewReminder = [this](TReminderRec& R) {
      if (!Confirmed) return false;
      R.Date = Date() + 3;
      R.Content = "Ořez větví nad chodníkem";
      return true;
    };
    h.Confirm = [](const std::string&, const std::string&) { return false; };
    h.Warning = [this](const std::string& T) { Messages.push_back("W:" + T); };
    h.Error = [this](const std::string& T) { Messages.push_back("E:" + T); };
  }
  void TearDown() override {
    ReminderToolBarHooks() = Kept;
    ReminderSessionName = "applic";
    TablesFixture::TearDown();
  }
  std::vector<int> Checked(TTbReminder& Bar) {
    std::vector<int> out;
    for (int v = 1; v <= 5; ++v)
      if (Bar.ViewChoiceAction(v)->isChecked()) out.push_back(v);
    return out;
  }

  TReminderToolBarHooks Kept;
  std::map<TReminderCount, int> Counts;
  std::vector<TReminderCount> Asked;
  std::vector<TGrfIdt> Selected;
  std::vector<std::string> Messages;
  bool Confirmed = true;
};

TEST_F(ReminderToolBar, TheLabelFollowsAFiredTimer) {
  TTbReminder bar(nullptr);
  bar.Init();
  EXPECT_EQ(bar.RefreshTimer()->interval(), 300000);
  EXPECT_TRUE(bar.RefreshTimer()->isActive());
  EXPECT_TRUE(bar.InfoLabel()->text().isEmpty());
  Counts[rcToday] = 2;
  // The five minutes made short: what the timer does when it fires.
  bar.RefreshTimer()->start(1);
  QTRY_COMPARE_WITH_TIMEOUT(bar.InfoLabel()->text(), QString::fromUtf8("Dnes připomínek: 2"), 10000);
  EXPECT_NE(bar.InfoLabel()->styleSheet().indexOf("red"), -1);
  bar.RefreshTimer()->start(300000);
  Counts[rcToday] = -1;
  bar.tmrRefreshTimer();
  EXPECT_EQ(bar.InfoLabel()->text(), QString::fromUtf8("Chyba dotazu na připomínky"));
  EXPECT_NE(bar.InfoLabel()->styleSheet().indexOf("purple"), -1);
}

TEST_F(ReminderToolBar, OneRuleStaysCheckedAndIsStored) {
  TTbReminder bar(nullptr);
  bar.Init();
  Ref<TMemCfgStorage> cfg = MakeRef<TMemCfgStorage>();
  bar.LoadConfiguration(cfg, "TB");
  EXPECT_EQ(Checked(bar), (std::vector<int>{1})) << "no stored choice: only today";
  struct TCase {
    int Click;
    std::vector<int> After;
  };
  const TCase clicks[] = {{4, {4}}, {4, {1}}, {1, {2}}, {2, {1}}, {3, {3}}, {5, {5}}, {1, {1}}};
  for (const TCase& c : clicks) {
    bar.btnViewToDayREMClick(c.Click);
    EXPECT_EQ(Checked(bar), c.After) << "click " << c.Click;
  }
  // The menu's own click goes the same way.
  bar.ViewChoiceAction(2)->trigger();
  EXPECT_EQ(Checked(bar), (std::vector<int>{2}));
  bar.SaveConfiguration(cfg, "TB");
  EXPECT_EQ(cfg->ReadInteger("TB", "ViewREM", 0), 2);

  // A stored value outside the rules checks none: the label counts as the fifth rule, and saving
  // writes nothing.
  cfg->WriteInteger("TB", "ViewREM", 7);
  bar.LoadConfiguration(cfg, "TB");
  EXPECT_TRUE(Checked(bar).empty());
  Asked.clear();
  Counts[rcToday] = 1;
  bar.tmrRefreshTimer();
  EXPECT_EQ(Asked, (std::vector<TReminderCount>{rcToday, rcUnreadBeforeToday}));
  EXPECT_EQ(bar.InfoLabel()->text(), QString::fromUtf8("Připomínky .. dnes: 1 .. nepřečteno (před): 0"));
  bar.SaveConfiguration(cfg, "TB");
  EXPECT_EQ(cfg->ReadInteger("TB", "ViewREM", 0), 7);
}

TEST_F(ReminderToolBar, ANewReminderIsBoundToTheSelectedObjectsAndAddressedToTheUser) {
  TTbReminder bar(nullptr);
  bar.Init();
  Selected = {TGrfIdt::Make(2, 126, 0, 5), TGrfIdt::Make(2, 126, 0, 6)};
  bar.UpdateControls();
  EXPECT_TRUE(bar.AddReminderAction()->isEnabled());
  EXPECT_TRUE(bar.AddUniversalReminderAction()->isEnabled());
  const std::uint32_t id = bar.AddReminder(true);
  ASSERT_EQ(id, 1u) << ::testing::PrintToString(Messages);
  EXPECT_TRUE(Messages.empty()) << ::testing::PrintToString(Messages);
  EXPECT_EQ(Archive->Steps, (std::vector<std::string>{"zadání připomínky"}));
  EXPECT_EQ(Archive->Depth, 0);
  TJivError err;
  Ref<TReminderFile> reminders = TReminderFile::Open("DATA", ReminderTableName, "", err);
  ASSERT_TRUE(reminders);
  TReminderRec rec;
  ASSERT_TRUE(reminders->RecordRead(1, rec));
  EXPECT_EQ(rec.Content, "Ořez větví nad chodníkem");
  Ref<TLinkReminderFile> links = TLinkReminderFile::Open("DATA", "Park_LREM", "", err);
  Ref<TUserReminderFile> users = TUserReminderFile::Open("DATA", UserReminderTableName, "", err);
  ASSERT_TRUE(links && users);
  EXPECT_TRUE(links->ExistId(Selected[0], 1));
  EXPECT_TRUE(links->ExistId(Selected[1], 1));
  EXPECT_TRUE(users->ExistId(SysAdmin->User, 1));
  EXPECT_EQ(users->RecordCount(), 1u);

  // A general reminder binds nothing.
  EXPECT_EQ(bar.AddReminder(false), 2u);
  EXPECT_EQ(links->RecordCount(), 2u);
  EXPECT_TRUE(users->ExistId(SysAdmin->User, 2));

  // An existing reminder bound to objects that have it already: no second link, no second row.
  ReminderToolBarHooks().SelectReminder = [&](TReminderRec& R) { return reminders->RecordRead(1, R); };
  EXPECT_EQ(bar.AddReminder(true, true), 1u);
  EXPECT_EQ(links->RecordCount(), 2u);
  EXPECT_EQ(users->RecordCount(), 2u);
  Selected.push_back(TGrfIdt::Make(2, 126, 0, 8));
  EXPECT_EQ(bar.AddReminder(true, true), 1u);
  EXPECT_EQ(links->RecordCount(), 3u) << "the newly selected object only";
  EXPECT_EQ(reminders->RecordCount(), 2u) << "nothing new written";

  // The user cancels: nothing is written.
  Confirmed = false;
  EXPECT_EQ(bar.AddReminder(true), 0u);
  EXPECT_EQ(reminders->RecordCount(), 2u);
  reminders->Close();
  links->Close();
  users->Close();
}

TEST_F(ReminderToolBar, AFailedNewReminderIsReportedAndBindsNothing) {
  TTbReminder bar(nullptr);
  bar.Init();
  Selected = {TGrfIdt::Make(2, 126, 0, 5)};
  // The highest number there is: no new reminder can have a number after it.
  {
    TJivError err;
    Ref<TReminderFile> reminders = TReminderFile::Open("DATA", ReminderTableName, "", err);
    ASSERT_TRUE(reminders);
    TReminderRec last;
    last.Id = 4294967295u;
    last.Date = Date();
    last.Content = "Poslední";
    ASSERT_TRUE(reminders->RecordWrite(last));
    reminders->Close();
  }
  EXPECT_EQ(bar.AddReminder(true), 0u);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].rfind("E:<B>Záznam se nepodařilo zapsat!</B>", 0), 0u) << Messages[0];
  TJivError err;
  Ref<TLinkReminderFile> links = TLinkReminderFile::Open("DATA", "Park_LREM", "", err);
  Ref<TUserReminderFile> users = TUserReminderFile::Open("DATA", UserReminderTableName, "", err);
  ASSERT_TRUE(links && users);
  EXPECT_EQ(links->RecordCount(), 0u);
  EXPECT_EQ(users->RecordCount(), 0u);
  EXPECT_EQ(Archive->Depth, 0) << "the step is closed";
  links->Close();
  users->Close();
}

// Users with and without the reminder rights.
TEST_F(ReminderToolBar, TheCommandsFollowTheRightsAndTheSelection) {
  struct TCase {
    const char* What;
    bool Entering;
    int Selected;
    bool Add, Universal;
    const char* Refusal;  // of entering for objects
  };
  const TCase cases[] = {
      {"entering, objects", true, 2, true, true, ""},
      {"entering, no objects", true, 0, false, true, "W:Nejsou vybrány objekty!"},
      {"no right, objects", false, 1, false, false, "W:Nemáte právo zadávání připomínek!"},
      {"no right, no objects", false, 0, false, false, "W:Nejsou vybrány objekty!"},
  };
  TTbReminder bar(nullptr);
  bar.Init();
  SysAdmin->RightsMgr->AllowAll = false;
  for (const TCase& c : cases) {
    SysAdmin->RightsMgr->Granted.clear();
    if (c.Entering) SysAdmin->RightsMgr->Granted[RightRemEntering] = true;
    Selected.assign(static_cast<std::size_t>(c.Selected), TGrfIdt::Make(2, 126, 0, 9));
    bar.UpdateControls();
    EXPECT_EQ(bar.AddReminderAction()->isEnabled(), c.Add) << c.What;
    EXPECT_EQ(bar.AddUniversalReminderAction()->isEnabled(), c.Universal) << c.What;
    Messages.clear();
    Confirmed = false;  // past the checks the dialog is cancelled
    EXPECT_EQ(bar.AddReminder(true), 0u) << c.What;
    EXPECT_EQ(Messages, std::string(c.Refusal).empty() ? std::vector<std::string>{}
                                                      : std::vector<std::string>{c.Refusal})
        << c.What;
  }
}

// The administration of all reminders: shown and run only for a user with both rights.
TEST_F(ReminderToolBar, TheAdministrationNeedsTheViewAndTheOtherUsersRights) {
  struct TCase {
    const char* What;
    std::vector<const char*> Rights;
    bool Visible;
    std::vector<std::string> Expected;
  };
  const TCase cases[] = {
      {"both", {RightRemView, RightRemOtherUsers}, true, {"manage"}},
      {"view only", {RightRemView}, false, {"W:Nemáte právo spravovat připomínky všech uživatelů"}},
      {"other users only", {RightRemOtherUsers}, false, {"W:Nemáte právo prohlížet historii připomínek"}},
  };
  TTbReminder bar(nullptr);
  bar.Init();
  ReminderToolBarHooks().Manage = [this] { Messages.push_back("manage"); };
  SysAdmin->RightsMgr->AllowAll = false;
  for (const TCase& c : cases) {
    SysAdmin->RightsMgr->Granted.clear();
    for (const char* r : c.Rights) SysAdmin->RightsMgr->Granted[r] = true;
    bar.RefreshRights();
    bar.UpdateControls();
    EXPECT_EQ(bar.ManageReminderHistoryAction()->isVisible(), c.Visible) << c.What;
    EXPECT_EQ(bar.ManageReminderHistoryAction()->isEnabled(), c.Visible) << c.What;
    Messages.clear();
    bar.A_ManageReminderHistoryExecute();
    EXPECT_EQ(Messages, c.Expected) << c.What;
  }
}

// The reminder offered to other users: the copies go to exactly the users chosen, each once,
// never a second row for the active user, and only with the right, the question answered yes and
// the choice confirmed.
TEST_F(ReminderToolBar, FurtherAddresseesGetExactlyTheChosenUsersCopies) {
  const std::uint32_t me = SysAdmin->User;
  struct TCase {
    const char* What;
    bool Right, Yes, Confirmed;
    std::vector<std::uint32_t> Chosen;
    bool Asked, Offered;
    std::vector<std::uint32_t> Addressees;  // beside the active user
  };
  const TCase cases[] = {
      {"two chosen", true, true, true, {7, 9}, true, true, {7, 9}},
      {"the active user and a repeat among them", true, true, true, {7, me, 7}, true, true, {7}},
      {"question declined", true, false, true, {7}, true, false, {}},
      {"choice cancelled", true, true, false, {7}, true, true, {}},
      {"without the right", false, true, true, {7}, false, false, {}},
  };
  TTbReminder bar(nullptr);
  bar.Init();
  Selected = {TGrfIdt::Make(2, 126, 0, 5)};
  SysAdmin->RightsMgr->AllowAll = false;
  TJivError err;
  for (const TCase& c : cases) {
    SysAdmin->RightsMgr->Granted.clear();
    SysAdmin->RightsMgr->Granted[RightRemEntering] = true;
    if (c.Right) SysAdmin->RightsMgr->Granted[RightRemOtherUsers] = true;
    std::vector<std::string> questions;
    ReminderToolBarHooks().Confirm = [&](const std::string& Key, const std::string& Text) {
      questions.push_back(Key + "|" + Text);
      return c.Yes && Key == "Zadávání připomínky\\Současné přidání více uživatelům";
    };
    int offered = 0;
    ReminderToolBarHooks().SelectUsers = [&](std::vector<std::uint32_t>& Users, std::uint32_t Active) {
      ++offered;
      EXPECT_EQ(Active, me) << c.What;
      Users = c.Chosen;
      return c.Confirmed;
    };
    const std::uint32_t id = bar.AddReminder(c.What[0] != 'w');
    ASSERT_NE(id, 0u) << c.What << ::testing::PrintToString(Messages);
    EXPECT_EQ(offered, c.Offered ? 1 : 0) << c.What;
    const std::string question =
        "Zadávání připomínky\\Současné přidání více uživatelům|Požadujete přidat připomínku dalším uživatelům?";
    EXPECT_EQ(std::count(questions.begin(), questions.end(), question), c.Asked ? 1 : 0) << c.What;
    Ref<TUserReminderFile> users = TUserReminderFile::Open("DATA", UserReminderTableName, "", err);
    ASSERT_TRUE(users);
    std::vector<std::uint32_t> expected = c.Addressees;
    expected.push_back(me);
    std::sort(expected.begin(), expected.end());
    std::vector<std::uint32_t> got;
    for (std::uint32_t u : {me, 7u, 9u, 11u})
      if (users->ExistId(u, id)) got.push_back(u);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected) << c.What;
    users->Close();
  }
  // All rows of the table: one per addressee and reminder, nothing else written.
  Ref<TUserReminderFile> users = TUserReminderFile::Open("DATA", UserReminderTableName, "", err);
  ASSERT_TRUE(users);
  EXPECT_EQ(users->RecordCount(), 5u + 2u + 1u);
  users->Close();
}

// The choice of users: sorted by name, the disabled user shown but not choosable (a check put on
// it counts for nothing), the chosen ones in the list's order; nothing chosen is no choice.
TEST_F(ReminderToolBar, TheUsersChoiceNeverGivesTheDisabledUser) {
  const std::vector<TUsersInfoItem> users = {{3, "novak"}, {1, "admin"}, {5, "cerna (Jana Černá)"}};
  std::vector<std::uint32_t> ids;
  std::vector<std::string> shown;
  const bool ok = TbrwUsersInfo::MultiSelectUser(users, ids, {1}, nullptr, [&](QWidget& D) {
    auto* list = D.findChild<QListWidget*>("UsersList");
    if (!list) return false;
    for (int i = 0; i < list->count(); ++i) {
      QListWidgetItem* item = list->item(i);
      shown.push_back(item->text().toStdString() + ((item->flags() & Qt::ItemIsUserCheckable) ? "" : " -"));
      item->setCheckState(Qt::Checked);
    }
    return true;
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(shown, (std::vector<std::string>{"admin -", "cerna (Jana Černá)", "novak"}));
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{5, 3}));

  // Confirmed with nothing checked, or cancelled: no choice, IDs untouched.
  for (const bool confirm : {true, false}) {
    std::vector<std::uint32_t> kept = {42};
    EXPECT_FALSE(TbrwUsersInfo::MultiSelectUser(users, kept, {1}, nullptr, [&](QWidget&) { return confirm; }));
    EXPECT_EQ(kept, std::vector<std::uint32_t>{42});
  }
}

// One user chosen: the list in name order with the given user focused; a double click takes
// the row, a cancel keeps the number.
TEST_F(ReminderToolBar, OneUserIsChosenFromTheListWithTheCurrentOneFocused) {
  const std::vector<TUsersInfoItem> users = {{3, "novak"}, {1, "admin"}, {5, "cerna (Jana Černá)"}};
  std::uint32_t id = 3;
  std::string focused;
  ASSERT_TRUE(TbrwUsersInfo::SelectUser(users, id, nullptr, [&](QWidget& D) {
    auto* list = D.findChild<QListWidget*>("UsersList");
    EXPECT_TRUE(list && list->count() == 3 && list->item(0)->text() == "admin");
    if (!list || list->count() != 3) return false;
    focused = list->currentItem() ? list->currentItem()->text().toStdString() : std::string();
    D.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&D));
    const QRect r = list->visualItemRect(list->item(1));
    // A double click as the user's hand gives it: a click, then the second press.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(static_cast<QDialog&>(D).result(), QDialog::Accepted);
    return static_cast<QDialog&>(D).result() == QDialog::Accepted;
  }));
  EXPECT_EQ(focused, "novak");
  EXPECT_EQ(id, 5u);
  EXPECT_FALSE(TbrwUsersInfo::SelectUser(users, id, nullptr, [](QWidget&) { return false; }));
  EXPECT_EQ(id, 5u);
}

}  // namespace remindertbtest
}  // namespace korvi
