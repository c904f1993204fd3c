// The reminder list: its five variants (names, captions, conditions, what each allows), the rows
// each shows to users with and without the reminder rights, accepting and deleting from the list
// with the creator's test, and the object actions that open an object's list.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "documents/reminders/A_Reminders.h"
#include "documents/reminders/D_Reminder.h"
#include "documents/reminders/F_ReminderBrw.h"
#include "layers/grf/tests/SelectFileDouble.h"
#include "objects/R_GrfAttr.h"
#include "rtl/DateTime.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace reminderlisttest {

TEST(ReminderListVariants, NamesCaptionsConditionsAndWhatEachAllows) {
  const TDateTime today = 46200;
  const std::string d = SqlDateLiteral(today);
  const TGrfIdt tree = TGrfIdt::Make(2, 126, 0, 5);
  struct TCase {
    TReminderListKind Kind;
    bool Editable;
    int Typ;
    const char* Name;
    std::string Caption, Condition;
    bool E, I, A;
  };
  const TCase cases[] = {
      {rlObject, true, 0, "REMHistory", "Seznam připomínek pro Vás  (Id obj.: " + GrfIdtText(tree) + ")",
       "WHERE (Rem.Id in (3,8)) and (Usr.User=7)", true, true, true},
      {rlObject, false, 0, "REMHistory", "Seznam připomínek pro Vás  (Id obj.: " + GrfIdtText(tree) + ")",
       "WHERE (Rem.Id in (3,8)) and (Usr.User=7)", false, false, true},
      {rlByUser, true, 0, "LREMHistory", "Seznam připomínek pro Vás", "WHERE (Usr.User=7)", true, false, true},
      {rlActual, true, 0, "AREMHistory", "Seznam aktuálních připomínek pro Vás - Nepřečtené od dnešního dne (včetně)",
       "WHERE (Usr.User=7) and (Rem.Dat>=" + d + ") and (Usr.Status=0)", false, false, true},
      {rlActual, false, 1, "AREMHistory", "Seznam aktuálních připomínek pro Vás - Jen dnešní",
       "WHERE (Usr.User=7) and (Rem.Dat=" + d + ")", false, false, true},
      {rlActual, false, 2, "AREMHistory", "Seznam aktuálních připomínek pro Vás - Od dnešního dne (včetně)",
       "WHERE (Usr.User=7) and (Rem.Dat>=" + d + ")", false, false, true},
      {rlActual, false, 3, "AREMHistory", "Seznam aktuálních připomínek pro Vás - Nepřečtené před dnešním dnem",
       "WHERE (Usr.User=7) and (Rem.Dat<" + d + ") and (Usr.Status=0)", false, false, true},
      {rlManage, true, 0, "VREMHistory", "Seznam připomínek", "", true, false, false},
      {rlSelect, true, 0, "SelREMHistory", "Volba připomínky (od dnešního dne)",
       "WHERE (Usr.User=7) and (Rem.Dat>=" + d + ")", false, false, false},
  };
  for (const TCase& c : cases) {
    const TReminderListVariant v = ReminderListVariant(c.Kind, c.Editable, c.Typ, tree, {3, 8}, 7, today);
    EXPECT_EQ(v.ListName, c.Name);
    EXPECT_EQ(v.Caption, c.Caption) << c.Name;
    EXPECT_EQ(v.Condition, c.Condition) << c.Name << " " << c.Typ;
    EXPECT_EQ(v.Editable, c.E) << c.Name;
    EXPECT_EQ(v.Insert, c.I) << c.Name;
    EXPECT_EQ(v.Akcept, c.A) << c.Name;
  }
  EXPECT_EQ(ReminderListStatement("<Reminders1>", "WHERE (Usr.User=7)"),
            "INSERT INTO \"<Reminders1>\" SELECT Rem.Id,Rem.Dat,Rem.Content,Rem.Comment,Rem.CreationTime,"
            "Rem.CreationUser,Rem.UpdateTime,Rem.UpdateUser,Usr.Status FROM \"Reminders\" as Rem LEFT JOIN "
            "\"Reminders_Usr\" as Usr ON (Rem.Id=Usr.Id) WHERE (Usr.User=7)");
}

class ReminderList : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    ReminderSessionName = "eng";
    TJivError err;
    Ref<TReminderFile> f = TReminderFile::Open("DATA", ReminderTableName, "", err);
    Ref<TUserReminderFile> u = TUserReminderFile::Open("DATA", UserReminderTableName, "", err);
    ASSERT_TRUE(f && u) << JivErrorText(err);
    const TDateTime today = Date();
    const std::pair<std::uint32_t, TDateTime> rows[] = {{1, today - 1}, {2, today}, {3, today + 1}};
    for (const auto& [id, day] : rows) {
      TReminderRec r;
      r.Id = id;
      r.Date = day;
      r.Content = "Připomínka " + std::to_string(id);
      r.History.CreationUser = id == 3 ? 2 : 1;
      ASSERT_TRUE(f->RecordWrite(r));
    }
    for (const TUserReminderRec& r : {TUserReminderRec{1, 1, tsr_UnRead}, TUserReminderRec{1, 2, tsr_UnRead},
                                      TUserReminderRec{1, 3, tsr_Read}, TUserReminderRec{2, 2, tsr_UnRead}})
      ASSERT_TRUE(u->WriteRec(r));
    f->Close();
    u->Close();
    SysAdmin->User = 1;
  }
  void TearDown() override {
    ReminderSessionName = "applic";
    TReminderBrw::RefreshToolBar() = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  static std::map<std::uint32_t, int> Rows(const Ref<TReminderFile>& F) {
    std::map<std::uint32_t, int> out;
    const Ref<IjivDataSource> src = F->FetchDataSource();
    F->ReadRecords(pmNone, "", "", false, rdForward, [&](void* Buf) {
      out[static_cast<std::uint32_t>(src->GetTrueValue(Buf, "Id").AsInt64())] =
          static_cast<int>(src->GetTrueValue(Buf, "Status").AsInt64());
    });
    return out;
  }
  void Grant(std::initializer_list<const char*> Rights) {
    SysAdmin->RightsMgr->AllowAll = false;
    SysAdmin->RightsMgr->Granted.clear();
    for (const char* r : Rights) SysAdmin->RightsMgr->Granted[r] = true;
  }
};

// Each variant's rows carry the active user's own state (the administration's the table's own).
TEST_F(ReminderList, EachVariantShowsTheRowsOfItsRule) {
  struct TCase {
    const char* What;
    TReminderListKind Kind;
    int Typ;
    std::map<std::uint32_t, int> Expected;  // id: status shown
  };
  const TCase cases[] = {
      {"all mine", rlByUser, 0, {{1, 0}, {2, 0}, {3, 1}}},
      {"unread since today", rlActual, 0, {{2, 0}}},
      {"only today", rlActual, 1, {{2, 0}}},
      {"since today", rlActual, 2, {{2, 0}, {3, 1}}},
      {"unread before today", rlActual, 3, {{1, 0}}},
      {"the choice", rlSelect, 0, {{2, 0}, {3, 1}}},
      {"administration", rlManage, 0, {{1, 0}, {2, 0}, {3, 0}}},
  };
  for (const TCase& c : cases) {
    TReminderBrw brw;
    ASSERT_TRUE(brw.Prepare(c.Kind, true, c.Typ, {})) << c.What;
    EXPECT_EQ(Rows(brw.ListFile()), c.Expected) << c.What;
  }
  // Another user sees their own.
  SysAdmin->User = 2;
  TReminderBrw other;
  ASSERT_TRUE(other.Prepare(rlByUser, false, 0, {}));
  EXPECT_EQ(Rows(other.ListFile()), (std::map<std::uint32_t, int>{{2, 0}}));
}

// Users with and without the reminder rights: what opens and which commands show and work.
TEST_F(ReminderList, TheCommandsFollowTheRightsOfTheUser) {
  struct TCase {
    const char* What;
    std::vector<const char*> Rights;
    TReminderListKind Kind;
    bool Editable;
    bool Opens, AddShown, DeleteShown, EditEnabled, AkceptShown;
  };
  const std::vector<const char*> none, view{RightRemView}, viewEdit{RightRemView, RightRemEdit},
      all{RightRemView, RightRemEdit, RightRemDelete, RightRemOtherUsers};
  const TCase cases[] = {
      {"no rights", none, rlByUser, true, false, false, false, false, false},
      {"view only", view, rlByUser, false, true, false, false, false, true},
      {"view, editable", view, rlByUser, true, true, false, false, true, true},
      {"with delete", all, rlByUser, true, true, false, true, true, true},
      {"actual list", all, rlActual, true, true, false, true, false, true},
      {"administration, edit right", viewEdit, rlManage, false, true, false, false, true, false},
      {"administration, view only", view, rlManage, true, true, false, false, false, false},
  };
  for (const TCase& c : cases) {
    Grant({});
    for (const char* r : c.Rights) SysAdmin->RightsMgr->Granted[r] = true;
    TReminderBrw brw;
    EXPECT_EQ(brw.Prepare(c.Kind, c.Editable, 0, {}), c.Opens) << c.What;
    if (!c.Opens) continue;
    brw.SetSelectedId(2);
    brw.UpdateActions();
    EXPECT_EQ(brw.RecordAdd()->isVisible(), c.AddShown) << c.What;
    EXPECT_EQ(brw.RecordDelete()->isVisible(), c.DeleteShown) << c.What;
    EXPECT_EQ(brw.RecordEdit()->isEnabled(), c.EditEnabled) << c.What;
    EXPECT_EQ(brw.Akcept()->isVisible(), c.AkceptShown) << c.What;
    EXPECT_TRUE(brw.RecordShow()->isEnabled()) << c.What;
  }
}

TEST_F(ReminderList, AcceptingMarksTheUsersRowReadAndRefreshesTheToolBar) {
  int refreshed = 0;
  TReminderBrw::RefreshToolBar() = [&] { ++refreshed; };
  TReminderBrw brw;
  ASSERT_TRUE(brw.Prepare(rlByUser, false, 0, {}));
  brw.SetSelectedId(1);
  brw.mniAkceptClick();
  EXPECT_EQ(Rows(brw.ListFile())[1], 1);
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(Archive->Steps, (std::vector<std::string>{"akceptování připomínky"}));
  TJivError err;
  Ref<TUserReminderFile> u = TUserReminderFile::Open("DATA", UserReminderTableName, "", err);
  TReminderIds read;
  ASSERT_TRUE(u->RecordsReadByStatus(1, tsr_Read, read));
  EXPECT_EQ(read, (TReminderIds{1, 3}));
  // Read already: nothing happens.
  brw.mniAkceptClick();
  EXPECT_EQ(refreshed, 1);
  // A reminder dated later asks first, and no is no; one dated today is accepted at once.
  ASSERT_TRUE(u->WriteRec({2, 3, tsr_UnRead}));
  SysAdmin->User = 2;
  TReminderBrw later;
  ASSERT_TRUE(later.Prepare(rlByUser, false, 0, {}));
  std::vector<std::string> asked;
  later.Question = [&](const std::string& T) {
    asked.push_back(T);
    return false;
  };
  later.SetSelectedId(3);
  later.mniAkceptClick();
  EXPECT_EQ(asked, (std::vector<std::string>{"Datum připomenutí ještě nenastal!<BR>Přesto pokračovat?"}));
  EXPECT_TRUE(u->RecordsReadByStatus(2, tsr_Read, read) && read.empty());
  later.SetSelectedId(2);
  later.mniAkceptClick();
  EXPECT_EQ(refreshed, 2);
  EXPECT_EQ(asked.size(), 1u);
  u->Close();
}

TEST_F(ReminderList, DeletingTakesTheAddresseesAlongAndRespectsTheCreator) {
  TReminderBrw brw;
  ASSERT_TRUE(brw.Prepare(rlByUser, true, 0, {}));
  std::vector<std::string> asked;
  brw.Question = [&](const std::string& T) {
    asked.push_back(T);
    return true;
  };
  // Reminder 3 was created by user 2: without the right over other users it is refused.
  Grant({RightRemView, RightRemEdit, RightRemDelete});
  brw.SetSelectedId(3);
  brw.mniRecordDeleteClick();
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(Rows(brw.ListFile()).count(3), 1u);
  // Reminder 2, the user's own, received by user 2 as well: both rows go.
  brw.SetSelectedId(2);
  brw.mniRecordDeleteClick();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "Skutečně chcete odstranit připomínku<BR>\"Připomínka 2\"?");
  EXPECT_EQ(Rows(brw.ListFile()).count(2), 0u);
  TJivError err;
  Ref<TUserReminderFile> u = TUserReminderFile::Open("DATA", UserReminderTableName, "", err);
  EXPECT_FALSE(u->ExistId(1, 2));
  EXPECT_FALSE(u->ExistId(2, 2));
  Ref<TReminderFile> f = TReminderFile::Open("DATA", ReminderTableName, "", err);
  EXPECT_FALSE(f->RecordExists(2u));
  // With the right over other users the question comes first, then the one of a later date.
  Grant({RightRemView, RightRemEdit, RightRemDelete, RightRemOtherUsers});
  brw.SetSelectedId(3);
  brw.mniRecordDeleteClick();
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[1], "Připomínka byla vytvořena jiným uživatelem!<BR>Přesto pokračovat?");
  EXPECT_EQ(asked[2], "Skutečně chcete odstranit připomínku<BR>\"Připomínka 3\"?<BR>Datum připomenutí ještě nenastal!");
  EXPECT_FALSE(f->RecordExists(3u));
  u->Close();
  f->Close();
}

TEST_F(ReminderList, TheObjectActionsOpenTheObjectsListOnlyWithTheModuleAndTheRight) {
  std::vector<std::string> opened;
  auto kept = TReminderActions::ObjectList();
  TReminderActions::ObjectList() = [&](const TGrfIdt&, bool Editable) {
    opened.push_back(Editable ? "edit" : "show");
  };
  struct TCase {
    const char* What;
    bool Module;
    std::vector<const char*> Rights;
    TDBAction Action;
    std::vector<std::string> Expected;
  };
  const TCase cases[] = {
      {"show", true, {RightRemView}, dbaShowREM, {"show"}},
      {"edit with the right", true, {RightRemView, RightRemEdit}, dbaEditREM, {"edit"}},
      {"edit without it", true, {RightRemView}, dbaEditREM, {"show"}},
      {"no view right", true, {RightRemEdit}, dbaShowREM, {}},
      {"module off", false, {RightRemView, RightRemEdit}, dbaEditREM, {}},
      {"another action", true, {RightRemView}, dbaDocumentsShow, {}},
  };
  for (const TCase& c : cases) {
    opened.clear();
    Asc->DisabledModules.clear();
    if (!c.Module) Asc->DisabledModules[AppModuleReminders] = true;
    Grant({});
    for (const char* r : c.Rights) SysAdmin->RightsMgr->Granted[r] = true;
    TReminderActions::ActionExecute(c.Action);
    EXPECT_EQ(opened, c.Expected) << c.What;
  }
  TReminderActions::ObjectList() = kept;
}

namespace {
// A selection that keeps what is put in and joined to it.
class TKeptSelection : public TSelectFileDouble {
public:
  int Count() override { return static_cast<int>(Idts.size()); }
  void Insert(const TGrfIdt& Idt, double) override {
    if (std::find(Idts.begin(), Idts.end(), Idt) == Idts.end()) Idts.push_back(Idt);
  }
  void Disjunction(const Ref<ISelectFile>& Other) override {
    for (const TGrfIdt& i : dynamic_cast<TKeptSelection*>(Other.get())->Idts) Insert(i, 1);
  }
  TMapRectF Rect(float Angle) override { return TMapRectF{{1, 2}, {3, 4}, Angle}; }
  std::vector<TGrfIdt> Idts;
};
}  // namespace

// The objects of the focused reminder or of all in the list become the selection: alone when
// nothing was selected (a notification), joined to the selection when the user says so; showing
// them zooms the map and asks whether to close the list. Nothing found warns and changes nothing.
TEST_F(ReminderList, TheObjectsOfRemindersBecomeTheSelectionAndAreShown) {
  TJivError err;
  Ref<TLinkReminderFile> links = TLinkReminderFile::Open("DATA", "Zelen" + std::string(LinkReminderSuffix), "", err);
  ASSERT_TRUE(links) << JivErrorText(err);
  const TGrfIdt a = TGrfIdt::Make(3, 1, 0, 11), b = TGrfIdt::Make(3, 1, 0, 12), c = TGrfIdt::Make(3, 1, 0, 13);
  for (const TLinkReminderRec& r : {TLinkReminderRec{a, 1}, TLinkReminderRec{b, 1}, TLinkReminderRec{c, 2}})
    ASSERT_TRUE(links->WriteRec(r));
  EXPECT_EQ(links->ObjectsForId(1), (std::vector<TGrfIdt>{a, b}));
  Ref<TKeptSelection> current;
  std::vector<std::string> said;
  std::vector<TMapRectF> shown;
  bool answer = true;
  TReminderObjectsHooks& h = ReminderObjectsHooks();
  h.NewSelection = [] { return Ref<ISelectFile>(MakeRef<TKeptSelection>()); };
  h.Current = [&] { return Ref<ISelectFile>(current); };
  h.SetCurrent = [&](const Ref<ISelectFile>& S) { current = Ref<TKeptSelection>(dynamic_cast<TKeptSelection*>(S.get())); };
  h.ShowRect = [&](const TMapRectF& R) { shown.push_back(R); };
  h.Confirm = [&](const std::string& Key, const std::string& Text) {
    said.push_back(Key + ": " + Text);
    return answer;
  };
  h.Warning = [&](const std::string& Key, const std::string& Text) { said.push_back(Key + ": " + Text); };
  h.Notify = h.Warning;
  {
    TReminderBrw brw;
    ASSERT_TRUE(brw.Prepare(rlByUser, false, 0, {}));
    brw.SetLinkReminderFile(links);
    // The focused reminder alone, nothing selected before.
    brw.SetSelectedId(1);
    EXPECT_EQ(brw.mniObjektyFindClick(false, false), 2);
    ASSERT_TRUE(current);
    EXPECT_EQ(current->Idts, (std::vector<TGrfIdt>{a, b}));
    EXPECT_EQ(said, std::vector<std::string>{"Výběr objektů dle připomínky\\Nalezeno objektů: Nalezeno 2 objektů."});
    // A reminder without objects: the warning, the selection stays.
    said.clear();
    brw.SetSelectedId(3);
    EXPECT_EQ(brw.mniObjektyFindClick(false, true), 0);
    EXPECT_EQ(said, std::vector<std::string>{
                        "Výběr objektů dle připomínky\\Nenalezení objektů: Nenalezen žádný vyhovující objekt!"});
    EXPECT_EQ(current->Idts.size(), 2u);
    EXPECT_TRUE(shown.empty());
    // All of the list (the user's reminders 1, 2 and 3), joined to the selection, shown; the list
    // is closed on the answer.
    said.clear();
    EXPECT_EQ(brw.mniObjektyFindClick(true, true), 3);
    EXPECT_EQ(current->Idts.size(), 3u);
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0], "Výběr objektů dle připomínky\\Přidat k existujícímu výběru: Nalezeno 3 objektů.\r"
                       "Přidat k existujícímu výběru ?");
    EXPECT_EQ(said[1], "Výběr objektů dle připomínky\\Uzavření seznamu: Uzavřít seznam ?");
    ASSERT_EQ(shown.size(), 1u);
    const TMapRectF expected{{1, 2}, {3, 4}, 0};
    EXPECT_EQ(shown[0].P1.X, expected.P1.X);
    EXPECT_EQ(shown[0].P2.Y, expected.P2.Y);
    EXPECT_TRUE(brw.Closed());
  }
  // Declined: the new selection replaces the old one and the list stays open.
  answer = false;
  current = MakeRef<TKeptSelection>();
  current->Idts = {TGrfIdt::Make(3, 1, 0, 99)};
  {
    TReminderBrw brw;
    ASSERT_TRUE(brw.Prepare(rlByUser, false, 0, {}));
    brw.SetLinkReminderFile(links);
    brw.SetSelectedId(2);
    EXPECT_EQ(brw.mniObjektyFindClick(false, true), 1);
    EXPECT_EQ(current->Idts, std::vector<TGrfIdt>{c});
    EXPECT_FALSE(brw.Closed());
  }
  h = TReminderObjectsHooks{};
  links->Close();
}

}  // namespace reminderlisttest
}  // namespace korvi
