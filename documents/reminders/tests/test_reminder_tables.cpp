// The reminder tables: numbers of new reminders (local, from the server for a synchronised table,
// none when they cannot be had), the addressees' and the objects' rows with their change records,
// the computed columns of a list, and the toolbar's counts, which run on the engine and, in
// SQLite's dialect, over the same rows in SQLite with the same results.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <set>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "documents/S_DocumentLink.h"
#include "documents/reminders/S_Reminders.h"
#include "layers/grf/I_GrfLayerState.h"
#include "rtl/SysUtils.h"

// The tests run on the embedded engine only: no server program.
const char* const korvi::vizertest::kVizerServerProgram = "";

namespace korvi {
namespace remindertest {

class TSyncAsc : public tablestest::TTestAsc, public virtual IAscSyncNumbers {
public:
  bool SyncTableExists(const std::string&, const std::string& TableName, bool& Exists, std::string& ErrorText) override {
    Asked.push_back(TableName);
    Exists = Synchronised;
    ErrorText = ExistsError;
    return ExistsError.empty();
  }
  bool SyncTableAccess(const std::string&, const std::string&, bool, std::string& ErrorText) override {
    ErrorText = AccessError;
    return AccessError.empty();
  }
  bool SyncUniqueNumber(const std::string& DatabaseName, const std::string& Key, std::int32_t Min, int Count,
                        std::int32_t& Number, std::string& ErrorText) override {
    Requests.push_back(DatabaseName + "|" + Key + "|" + std::to_string(Min) + "|" + std::to_string(Count));
    Number = std::max(Min, Issued);
    ErrorText = ServerError;
    return ServerError.empty();
  }
  TSyncKeyMode SyncKeyMode() override { return smOnline; }
  bool Synchronised = false;
  std::string ExistsError, AccessError, ServerError;
  std::int32_t Issued = 500;
  std::vector<std::string> Asked, Requests;
};

class ReminderTables : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    ReminderSessionName = "eng";
    Sync = MakeRef<TSyncAsc>();
    Registry->SetASC(Sync);
  }
  void TearDown() override {
    ReminderSessionName = "applic";
    TablesFixture::TearDown();
  }
  Ref<TReminderFile> Reminders() {
    TJivError err;
    Ref<TReminderFile> f = TReminderFile::Open("DATA", ReminderTableName, "", err);
    EXPECT_TRUE(f) << JivErrorText(err);
    return f;
  }
  Ref<TUserReminderFile> Users() {
    TJivError err;
    Ref<TUserReminderFile> f = TUserReminderFile::Open("DATA", UserReminderTableName, "", err);
    EXPECT_TRUE(f) << JivErrorText(err);
    return f;
  }
  Ref<TLinkReminderFile> Links(const std::string& File) {
    TJivError err;
    Ref<TLinkReminderFile> f = TLinkReminderFile::Open("DATA", File + LinkReminderSuffix, "", err);
    EXPECT_TRUE(f) << JivErrorText(err);
    return f;
  }
  static TReminderRec Rec(std::uint32_t Id, TDateTime Date, const std::string& Content) {
    TReminderRec r;
    r.Id = Id;
    r.Date = Date;
    r.Content = Content;
    return r;
  }
  static std::vector<std::uint32_t> Ids(const Ref<TReminderFile>& F) {
    std::vector<std::uint32_t> out;
    F->ReadRecords(pmNone, "", "", false, rdForward, [&](void* Buf) {
      out.push_back(static_cast<std::uint32_t>(F->FetchDataSource()->GetTrueValue(Buf, "Id").AsInt64()));
    });
    return out;
  }

  Ref<TSyncAsc> Sync;
};

TEST_F(ReminderTables, NewRemindersAreNumberedAfterTheHighestOrByTheServerAndKeepTheirOwnNumber) {
  Ref<TReminderFile> f = Reminders();
  ASSERT_TRUE(f);
  TReminderRec a = Rec(0, 46200, "Prořez lípy"), b = Rec(0, 46201, "Kontrola"), own = Rec(10, 46202, "Vlastní");
  ASSERT_TRUE(f->RecordWrite(a));
  ASSERT_TRUE(f->RecordWrite(b));
  ASSERT_TRUE(f->RecordWrite(own));
  EXPECT_EQ(a.Id, 1u);
  EXPECT_EQ(b.Id, 2u);
  EXPECT_EQ(own.Id, 10u);
  // A written reminder is updated in place under its number.
  b.Content = "Kontrola po bouřce";
  b.Comment = std::string(3000, 'x');
  ASSERT_TRUE(f->RecordWrite(b));
  TReminderRec back;
  ASSERT_TRUE(f->RecordRead(2, back));
  EXPECT_EQ(back, b);
  EXPECT_EQ(Ids(f), (std::vector<std::uint32_t>{1, 2, 10}));
  EXPECT_EQ(Sync->Asked, (std::vector<std::string>{"Reminders", "Reminders"})) << "asked for new numbers only";

  // A synchronised table takes the server's number, never below the next local one.
  Sync->Synchronised = true;
  TReminderRec c = Rec(0, 46203, "Ze serveru");
  ASSERT_TRUE(f->RecordWrite(c));
  EXPECT_EQ(c.Id, 500u);
  Sync->Issued = 3;
  TReminderRec d = Rec(0, 46203, "Ze serveru znovu");
  ASSERT_TRUE(f->RecordWrite(d));
  EXPECT_EQ(d.Id, 501u);
  EXPECT_EQ(Sync->Requests, (std::vector<std::string>{"DATA|Reminders|11|1", "DATA|Reminders|501|1"}));

  // Any failing step of the server's numbering writes nothing.
  struct TCase {
    const char* What;
    std::string TSyncAsc::*Error;
  };
  for (const TCase& c : {TCase{"the question", &TSyncAsc::ExistsError}, TCase{"the access", &TSyncAsc::AccessError},
                         TCase{"the number", &TSyncAsc::ServerError}}) {
    (*Sync).*c.Error = "Server neodpovídá";
    TReminderRec e = Rec(0, 46204, "Nezapsaná");
    EXPECT_FALSE(f->RecordWrite(e)) << c.What;
    EXPECT_EQ(e.Id, 0u) << c.What;
    EXPECT_FALSE(f->NumberError().empty()) << c.What;
    EXPECT_EQ(Ids(f), (std::vector<std::uint32_t>{1, 2, 10, 500, 501})) << c.What;
    (*Sync).*c.Error = "";
  }
  f->Close();
}

// Number 0 belongs to no reminder: where no number can be had the write fails with a reason and
// leaves the table as it was.
TEST_F(ReminderTables, ANewReminderIsRefusedWhenNoNumberCanBeHad) {
  {
    Ref<TReminderFile> f = Reminders();
    ASSERT_TRUE(f);
    TReminderRec last = Rec(4294967295u, 46200, "Poslední číslo");
    ASSERT_TRUE(f->RecordWrite(last));
    TReminderRec next = Rec(0, 46200, "Za posledním");
    EXPECT_FALSE(f->RecordWrite(next));
    EXPECT_FALSE(f->NumberError().empty());
    EXPECT_EQ(Ids(f), (std::vector<std::uint32_t>{4294967295u}));
    f->Close();
  }
  // A table without the numbers' index: its numbers cannot be ranged.
  TjivIndices byDate{TjivIndex::Make("DatA", "Dat", "Datum", true, false, false, false)};
  Ref<IjivTable> t = Open("Bez", ReminderFields, byDate);
  ASSERT_TRUE(t) << Mgr->LastErrorStr();
  t->Close();
  t = nullptr;
  TJivError err;
  Ref<TReminderFile> f = TReminderFile::Open("DATA", "Bez", "", TjivTableOpenOptions{}, err);
  ASSERT_TRUE(f) << JivErrorText(err);
  TReminderRec r = Rec(0, 46200, "Bez čísla");
  EXPECT_FALSE(f->RecordWrite(r));
  EXPECT_EQ(r.Id, 0u);
  EXPECT_FALSE(f->NumberError().empty());
  EXPECT_EQ(f->RecordCount(), 0u);
  f->Close();
}

TEST_F(ReminderTables, AddresseesAndObjectLinksAreKeptAndRecordedRowByRow) {
  Ref<TUserReminderFile> u = Users();
  ASSERT_TRUE(u);
  EXPECT_FALSE(u->RecordsWrite(1, {})) << "nothing to write is no success";
  ASSERT_TRUE(u->RecordsWrite(1, {7, 3, 5}));
  ASSERT_TRUE(u->WriteRec({2, 3, tsr_UnRead}));
  ASSERT_TRUE(u->WriteRec({1, 5, tsr_Read}));  // an update
  TReminderIds ids;
  ASSERT_TRUE(u->RecordsRead(1, ids));
  EXPECT_EQ(ids, (TReminderIds{3, 5, 7}));
  ASSERT_TRUE(u->RecordsReadByStatus(1, tsr_UnRead, ids));
  EXPECT_EQ(std::set<std::uint32_t>(ids.begin(), ids.end()), (std::set<std::uint32_t>{3, 7}));
  ASSERT_TRUE(u->ReadUsersByStatus(3, tsr_UnRead, ids));
  EXPECT_EQ(ids, (TReminderIds{1, 2}));
  ASSERT_TRUE(u->RecordsRead(9, ids));
  EXPECT_TRUE(ids.empty());
  EXPECT_TRUE(u->ExistId(2, 3));
  EXPECT_FALSE(u->ExistId(2, 5));
  // Each written row is recorded: new ones without an old row, the update with its old one.
  ASSERT_EQ(Archive->Entries.size(), 5u);
  EXPECT_FALSE(Archive->Entries[3].HasOld);
  EXPECT_TRUE(Archive->Entries[4].HasOld && Archive->Entries[4].HasNew);
  EXPECT_TRUE(Archive->Entries[4].Idt.IsNull());
  ASSERT_TRUE(u->RecordsDeleteForId(3));
  EXPECT_FALSE(u->ExistId(1, 3));
  EXPECT_FALSE(u->ExistId(2, 3));
  EXPECT_TRUE(u->ExistId(1, 5));
  ASSERT_TRUE(u->RecordsDelete(1));
  ASSERT_TRUE(u->RecordsRead(1, ids));
  EXPECT_TRUE(ids.empty());
  u->Close();

  const TGrfIdt tree = TGrfIdt::Make(2, 126, 0, 11), shrub = TGrfIdt::Make(2, 130, 0, 12),
                copy = TGrfIdt::Make(2, 126, 0, 99);
  Ref<TLinkReminderFile> park = Links("Park"), alej = Links("Alej");
  ASSERT_TRUE(park && alej);
  EXPECT_FALSE(park->RecordsWrite(tree, {}));
  ASSERT_TRUE(park->RecordsWrite(tree, {4, 2}));
  ASSERT_TRUE(park->WriteRec({shrub, 2}));
  ASSERT_TRUE(alej->WriteRec({tree, 2}));
  ASSERT_TRUE(park->RecordsRead(tree, ids));
  EXPECT_EQ(ids, (TReminderIds{2, 4}));
  EXPECT_TRUE(park->ExistAnyObjectForId(4));
  EXPECT_FALSE(park->ExistAnyObjectForId(5));
  EXPECT_TRUE(park->CopyAllRecords(copy, tree)) << "a source without links gives nothing and succeeds";
  ASSERT_TRUE(park->CopyAllRecords(tree, copy));
  ASSERT_TRUE(park->RecordsRead(copy, ids));
  EXPECT_EQ(ids, (TReminderIds{2, 4}));
  EXPECT_EQ(park->MergeRecordsToDA(shrub, {4, 2, 4}), (TReminderIds{2, 4}));
  // The links of a reminder go from this file's table only.
  ASSERT_TRUE(park->RecordsDeleteForId(2));
  EXPECT_FALSE(park->ExistId(tree, 2));
  EXPECT_FALSE(park->ExistId(shrub, 2));
  EXPECT_TRUE(park->ExistId(tree, 4));
  EXPECT_TRUE(alej->ExistId(tree, 2));
  // An object's links go all at once, another object's stay.
  ASSERT_TRUE(park->RecordsDelete(tree));
  EXPECT_TRUE(park->RecordsDelete(tree)) << "nothing left is no failure";
  ASSERT_TRUE(park->RecordsRead(tree, ids));
  EXPECT_TRUE(ids.empty());
  EXPECT_TRUE(park->ExistId(copy, 4));
  ASSERT_TRUE(park->DeleteRec({copy, 4}));
  EXPECT_FALSE(park->DeleteRec({copy, 4}));
  EXPECT_TRUE(park->Clear());
  EXPECT_EQ(park->RecordCount(), 0u);
  EXPECT_EQ(alej->RecordCount(), 1u);
  park->Close();
  alej->Close();
}

TEST_F(ReminderTables, TheListsColumnsNameTheUsersTheStateAndCountTheDocuments) {
  Ref<TReminderFile> f = Reminders();
  Ref<TUserReminderFile> u = Users();
  ASSERT_TRUE(f && u);
  SysAdmin->Names[3] = "Černá";
  TReminderRec a = Rec(1, 46200, "Zálivka");
  a.History.CreationUser = 2;
  a.Status = tsr_Read;
  TReminderRec b = Rec(2, 46201, "Bez adresátů");
  b.Status = 2;
  ASSERT_TRUE(f->_RecordAdd(a));
  ASSERT_TRUE(f->_RecordAdd(b));
  ASSERT_TRUE(u->WriteRec({1, 1, tsr_Read}));
  ASSERT_TRUE(u->WriteRec({3, 1, tsr_Read}));
  ASSERT_TRUE(u->WriteRec({2, 1, tsr_UnRead}));
  // Reminder 1 carries two documents (a link to a missing one counts as well).
  TJivError err;
  Ref<TDocumentLinkFile> docs = TDocumentLinkFile::Open("eng", "DATA", ReminderDocTableName, "", true, err);
  ASSERT_TRUE(docs) << JivErrorText(err);
  ASSERT_TRUE(docs->AddLink(ReminderDocIdt(1), TDocumentLink{"", 5}));
  ASSERT_TRUE(docs->AddLink(ReminderDocIdt(1), TDocumentLink{"", 6}));
  ASSERT_TRUE(docs->AddLink(TGrfIdt::Make(2, 1, 0, 2), TDocumentLink{"", 7})) << "another object's, not reminder 2's";
  docs->Close();

  std::map<std::uint32_t, std::map<std::string, std::string>> shown;
  const Ref<IjivDataSource> src = f->FetchDataSource();
  f->ReadRecords(pmNone, "", "", false, rdForward, [&](void* Buf) {
    const std::uint32_t id = static_cast<std::uint32_t>(src->GetTrueValue(Buf, "Id").AsInt64());
    for (const char* col : {"Read", "UnRead", "Status", "Documents", "CreationUser", "Content"}) {
      const TjivValue v = src->GetValue(Buf, col);
      shown[id][col] = v.IsNull() || v.IsEmpty() ? std::string() : v.AsString();
    }
  });
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1]["Read"], "Novák; Černá");
  EXPECT_EQ(shown[1]["UnRead"], "Dvořák");
  EXPECT_EQ(shown[1]["Status"], "Přečteno");
  EXPECT_EQ(shown[1]["Documents"], "2");
  EXPECT_EQ(shown[1]["CreationUser"], "Dvořák");
  EXPECT_EQ(shown[1]["Content"], "Zálivka");
  EXPECT_EQ(shown[2]["UnRead"], "") << "no addressee: an empty text";
  EXPECT_EQ(shown[2]["Status"], "???");
  EXPECT_EQ(shown[2]["Documents"], "0");
  f->Close();
  u->Close();
}

// --- the counts, on the engine and in SQLite ---

class TLite {
public:
  TLite() { sqlite3_open(":memory:", &FDb); }
  ~TLite() { sqlite3_close(FDb); }
  bool Exec(const std::string& Sql) {
    char* err = nullptr;
    const bool ok = sqlite3_exec(FDb, Sql.c_str(), nullptr, nullptr, &err) == SQLITE_OK;
    if (err) {
      ADD_FAILURE() << Sql << ": " << err;
      sqlite3_free(err);
    }
    return ok;
  }
  int Rows(const std::string& Sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(FDb, Sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << Sql << ": " << sqlite3_errmsg(FDb);
      return -1;
    }
    int n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) ++n;
    sqlite3_finalize(st);
    return n;
  }

private:
  sqlite3* FDb = nullptr;
};

// The peer keeps dates as their ISO text, which compares as the days do.
std::string ToSqlite(const std::string& Sql) { return StringReplaceAll(Sql, "DATE '", "'"); }
std::string Day(TDateTime D) { return SqlDateLiteral(D).substr(5); }

TEST_F(ReminderTables, TheCountsAreThoseOfTheSameStatementsInSqlite) {
  const TDateTime today = 46200;
  // Without the reminder table there is nothing to count; without the addressees' table the
  // statement gives no result.
  SysAdmin->User = 1;
  EXPECT_EQ(ReminderCount(rcToday, today), 0);
  Ref<TReminderFile> f = Reminders();
  ASSERT_TRUE(f);
  EXPECT_EQ(ReminderCount(rcToday, today), -1);
  Ref<TUserReminderFile> u = Users();
  ASSERT_TRUE(u);

  TLite lite;
  ASSERT_TRUE(lite.Exec("CREATE TABLE \"Reminders\" (Id INTEGER PRIMARY KEY, Dat TEXT, Content TEXT)"));
  ASSERT_TRUE(lite.Exec("CREATE TABLE \"Reminders_Usr\" (User INTEGER, Id INTEGER, Status INTEGER)"));
  const std::vector<std::pair<std::uint32_t, TDateTime>> reminders{
      {1, today - 1}, {2, today}, {3, today + 1}, {4, today}, {5, today + 2}, {6, today - 30}};
  for (const auto& [id, day] : reminders) {
    TReminderRec r = Rec(id, day + 0.75, "Připomínka " + std::to_string(id));  // the time of day is dropped
    ASSERT_TRUE(f->RecordWrite(r));
    ASSERT_TRUE(lite.Exec("INSERT INTO \"Reminders\" VALUES (" + std::to_string(id) + ", " + Day(day) + ", 'x')"));
  }
  const std::vector<TUserReminderRec> users{{1, 1, tsr_UnRead}, {1, 2, tsr_UnRead}, {1, 3, tsr_Read},
                                            {1, 4, tsr_Read},   {2, 2, tsr_UnRead}, {2, 5, tsr_UnRead},
                                            {2, 1, tsr_Read},   {2, 6, tsr_UnRead}, {1, 7, tsr_UnRead}};
  for (const TUserReminderRec& r : users) {
    ASSERT_TRUE(u->WriteRec(r));
    ASSERT_TRUE(lite.Exec("INSERT INTO \"Reminders_Usr\" VALUES (" + std::to_string(r.User) + ", " +
                          std::to_string(r.Id) + ", " + std::to_string(r.Status) + ")"));
  }
  struct TCase {
    std::uint32_t User;
    TReminderCount Count;
    int Expected;
  };
  // An unread reminder of today counts both before and since today; user 1's row of the missing
  // reminder 7 joins nothing.
  const TCase cases[] = {
      {1, rcUnreadSinceToday, 1}, {1, rcUnreadBeforeToday, 2}, {1, rcToday, 2},
      {2, rcUnreadSinceToday, 2}, {2, rcUnreadBeforeToday, 2}, {2, rcToday, 1},
      {3, rcUnreadSinceToday, 0}, {3, rcUnreadBeforeToday, 0}, {3, rcToday, 0},
  };
  for (const TCase& c : cases) {
    SysAdmin->User = c.User;
    const std::string sql = ReminderCountStatement(c.Count, c.User, today);
    EXPECT_EQ(ReminderCount(c.Count, today), c.Expected) << sql;
    EXPECT_EQ(lite.Rows(ToSqlite(sql)), c.Expected) << ToSqlite(sql);
  }
  f->Close();
  u->Close();
}

}  // namespace remindertest
}  // namespace korvi
