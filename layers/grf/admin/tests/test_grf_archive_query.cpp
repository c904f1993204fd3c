// The change archive's query of the actions that touched objects of a file, on the engine and on
// SQLite over the same rows: the file's own table and its attached tables ("name_..."), never a
// file whose name merely begins the same way, and names that carry the pattern's characters or
// an apostrophe stay literals.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <set>

#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/grf/admin/R_GrfArchiveQuery.h"

namespace korvi {
namespace {

struct TArchiveRow {
  const char* Table;
  int Kind, Specif, Level, Number, GroupId;
};
const TArchiveRow ArchiveRows[] = {
    {"Park", 1, 0, 1, 1, 10},      {"Park_DB", 1, 0, 1, 1, 11},    {"Park_DB", 1, 0, 1, 2, 12},
    {"Parkoviste", 1, 0, 1, 1, 13}, {"ParkX_DB", 1, 0, 1, 1, 14},  {"Park", 1, 0, 1, 3, 15},
    {"Park", 2, 0, 1, 1, 16},      {"Pa%k", 1, 0, 1, 1, 17},       {"Pa%k_x", 1, 0, 1, 1, 18},
    {"Pa'k", 1, 0, 1, 1, 19},      {"Pa'k_x", 1, 0, 1, 1, 20},     {"Park", 1, 0, 1, 1, 10},
    {"Par", 1, 0, 1, 1, 21},       {"Park_", 1, 0, 1, 2, 22},
};

class GrfArchiveActions : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    ASSERT_EQ(sqlite3_open(":memory:", &FDb), SQLITE_OK);
    const std::string create =
        "CREATE TABLE Archive_Db (TableName VARCHAR(60), Kind INTEGER, Specif INTEGER, Level INTEGER, "
        "Number INTEGER, GroupId INTEGER)";
    ASSERT_TRUE(Mgr->ExecQuery("eng", "DATA", "", create, 10000) || Mgr->LastError().Number == jivNone)
        << Mgr->LastErrorStr();
    Sqlite(create);
    for (const TArchiveRow& r : ArchiveRows) {
      std::string name;
      for (const char* c = r.Table; *c; ++c) name += *c == '\'' ? std::string("''") : std::string(1, *c);
      const std::string insert = "INSERT INTO Archive_Db VALUES ('" + name + "', " + std::to_string(r.Kind) + ", " +
                                 std::to_string(r.Specif) + ", " + std::to_string(r.Level) + ", " +
                                 std::to_string(r.Number) + ", " + std::to_string(r.GroupId) + ")";
      Mgr->ExecQuery("eng", "DATA", "", insert, 10000);
      ASSERT_EQ(Mgr->LastError().Number, jivNone) << insert << ": " << Mgr->LastErrorStr();
      Sqlite(insert);
    }
  }
  void TearDown() override {
    sqlite3_close(FDb);
    TablesFixture::TearDown();
  }
  void Sqlite(const std::string& Sql) {
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(FDb, Sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "") << Sql;
  }
  std::vector<std::int32_t> SqliteIds(const std::string& Sql) {
    std::vector<std::int32_t> r;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(FDb, Sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(FDb) << Sql;
    while (st && sqlite3_step(st) == SQLITE_ROW) r.push_back(sqlite3_column_int(st, 0));
    sqlite3_finalize(st);
    std::sort(r.begin(), r.end());
    return r;
  }
  sqlite3* FDb = nullptr;
};

TEST_F(GrfArchiveActions, TheFileAndItsAttachedTablesGiveSqlitesRows) {
  const TGrfIdt one = TGrfIdt::Make(1, 1, 0, 1), two = TGrfIdt::Make(1, 1, 0, 2);
  struct TCase {
    const char* Table;
    std::vector<TGrfIdt> Idts;
    std::vector<std::int32_t> Expected;
  };
  for (const TCase& c : {TCase{"Park", {one}, {10, 11}}, TCase{"Park", {one, two, one}, {10, 11, 12, 22}},
                         TCase{"Pa%k", {one}, {17, 18}}, TCase{"Pa'k", {one}, {19, 20}},
                         TCase{"Par", {one}, {21}}, TCase{"Lesy", {one}, {}}}) {
    SCOPED_TRACE(c.Table);
    std::vector<std::int32_t> ids;
    ASSERT_TRUE(GrfArchiveGroupIds("DATA", c.Table, c.Idts, ids)) << Mgr->LastErrorStr();
    EXPECT_EQ(ids, c.Expected);
    EXPECT_EQ(ids, SqliteIds(GrfArchiveQuery(c.Table, c.Idts)));
  }
}

TEST_F(GrfArchiveActions, AnIdentityGivenTwiceStandsOnceInTheFilter) {
  const TGrfIdt a = TGrfIdt::Make(1, 1, 0, 1), b = TGrfIdt::Make(2, 3, 4, 5);
  EXPECT_EQ(GrfArchiveIdtFilter({a, b, a}),
            "((Kind=1)and(Specif=0)and(Level=1)and(Number=1))or((Kind=2)and(Specif=4)and(Level=3)and(Number=5))");
  EXPECT_EQ(GrfArchiveTableCondition("O'B_%"),
            "((TableName = 'O''B_%')or(TableName like 'O''B\\_\\%\\_%' escape '\\'))");
}

TEST_F(GrfArchiveActions, AFailingQueryIsReportedAsSuch) {
  std::vector<std::int32_t> ids{1};
  EXPECT_FALSE(GrfArchiveGroupIds("NIKDE", "Park", {TGrfIdt::Make(1, 1, 0, 1)}, ids));
  EXPECT_TRUE(ids.empty());
}

}  // namespace
}  // namespace korvi

#include "layers/grf/layer/tests/WorkObjectsKit.h"

namespace korvi {
namespace {

// The archive command over the work objects of the layer on the engine: the identities an object
// had before count, refusals are warnings, and the browser gets the actions found.
class GrfArchiveCommand : public workobjectstest::TWorkObjectsFixture {
protected:
  void SetUp() override {
    TWorkObjectsFixture::SetUp();
    Mgr->ExecQuery("eng", "DATA", "",
                   "CREATE TABLE Archive_Db (TableName VARCHAR(60), Kind INTEGER, Specif INTEGER, Level INTEGER, "
                   "Number INTEGER, GroupId INTEGER)",
                   10000);
    for (const char* row : {"('Park', 1, 0, 1, 1, 10)", "('Park', 1, 0, 1, 7, 17)", "('Park_DB', 1, 0, 1, 2, 12)",
                            "('Parkoviste', 1, 0, 1, 2, 13)", "('Park', 1, 0, 1, 1, 10)"}) {
      Mgr->ExecQuery("eng", "DATA", "", std::string("INSERT INTO Archive_Db VALUES ") + row, 10000);
      ASSERT_EQ(Mgr->LastError().Number, jivNone) << Mgr->LastErrorStr();
    }
    // Object 2 was object 7 before.
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
    Ref<IGrfObject> o = f->ObjectReadGrf(workobjectstest::Idt(2));
    ASSERT_TRUE(o);
    o->AddIdtHistory(workobjectstest::Idt(7));
    ASSERT_TRUE(f->ObjectReplace(o, true));
    f->Close();
    Run.WorkObjects = [this](const TGrfReadProc& Proc) {
      Layer->Work().WorkObjects(pmProgress, "Zjišťuji čísla akcí", Proc, false);
    };
    Run.ActiveWindow = [this] { return Reg->Gui->Windows.Active() != nullptr; };
    Run.Browser = [this](const std::string& Db, const std::string& Table, const std::string& Filter,
                         const std::string& Caption) { Opened.push_back(Db + "|" + Table + "|" + Filter + "|" + Caption); };
    Run.Message = [this](TAniDialogType K, const std::string& T) {
      Boxes.push_back(std::string(K == dtERR ? "E: " : K == dtINF ? "I: " : "W: ") + T);
    };
    Run.ProgressWarning = [this](const std::string& T) { Warnings.push_back(T); };
  }
  TGrfArchiveRun Run;
  std::vector<std::string> Opened, Boxes, Warnings;
};

TEST_F(GrfArchiveCommand, TheBrowserGetsTheActionsOfTheObjectsAndOfTheirEarlierIdentities) {
  Select({1, 2});
  GrfArchiveExecute(*Layer, Run);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
  EXPECT_EQ(Opened, std::vector<std::string>{"DATA|Archive|GroupId in (10,12,17)|pro vybrané objekty (2)"});

  Opened.clear();
  Select({1});
  GrfArchiveExecute(*Layer, Run);
  EXPECT_EQ(Opened, std::vector<std::string>{"DATA|Archive|GroupId in (10)|pro objekt " + Layer->ObjectName(Stored(1))});
}

TEST_F(GrfArchiveCommand, WaysOut) {
  struct TCase {
    const char* What;
    std::function<void()> Arrange;
    std::vector<std::string> Boxes, Warnings;
  };
  const std::vector<TCase> cases{
      {"the application refuses the action", [this] { App->RefuseAction = true; },
       {"W: akce " + std::to_string(dbaArchive) + " nyní nelze"}, {}},
      {"no active map window", [this] { Reg->Gui->Windows.Open = false; }, {}, {}},
      {"no action of the object", [this] { Select({3}); },
       {"I: V archivu nenalezena žádná akce pro vybrané objekty (1)"}, {}},
      {"every object refused", [this] { App->NotAccepted = {1, 2}; },
       {"I: V archivu nenalezena žádná akce pro vybrané objekty (2)"},
       {"objekt 1 nelze vybrat", "objekt 2 nelze vybrat"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    App->RefuseAction = false;
    App->NotAccepted.clear();
    Reg->Gui->Windows.Open = true;
    Select({1, 2});
    Boxes.clear();
    Warnings.clear();
    Opened.clear();
    c.Arrange();
    GrfArchiveExecute(*Layer, Run);
    EXPECT_EQ(Boxes, c.Boxes);
    EXPECT_EQ(Warnings, c.Warnings);
    EXPECT_TRUE(Opened.empty());
  }
}

}  // namespace
}  // namespace korvi
