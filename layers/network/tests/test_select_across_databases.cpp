// The network's selections where the program has them apart: the register and the users' ticks in
// the network's database, the graphic file with its application database and the found objects
// in another. The ticks are made by the selections' own statements in the network's database,
// into stored tables and into the in-memory working tables the users get; the objects are then
// found by the statement that joins the application database with the ticked table named with
// its database, into the in-memory found set. The same on SQLite (the network's database attached
// under its name): both find the same objects, the ones meant. Each database holds a table of the
// other's names with other rows, so a name read from the wrong database shows.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "layers/grf/S_GRFFile.h"
#include "layers/network/Dlg_StnSelect.h"
#include "layers/network/R_StnSelectSql.h"
#include "layers/network/S_CrossingFile.h"
#include "layers/network/S_StreetFile.h"
#include "layers/network/S_StreetLapFile.h"
#include "layers/network/tests/StnSqliteKit.h"
#include "layers/network/tests/StnTestKit.h"
#include "objects/nonvisual/T_ObjLevels.h"

namespace korvi::stntest::acrossdb {
namespace {

using TNumbers = std::set<std::int32_t>;

const char* const NetDb = "NET";

// The network: three streets, five crossings, five laps.
struct TLapRow {
  std::int32_t Street, C1, C2;
};
const TLapRow LapRows[] = {{1, 10, 11}, {1, 11, 12}, {2, 10, 12}, {2, 12, 13}, {3, 13, 14}};
struct TCroRow {
  std::int32_t Number, Main, Second;
};
const TCroRow CroRows[] = {{10, 1, 2}, {11, 1, 0}, {12, 2, 1}, {13, 3, 2}, {14, 3, 0}};
const std::pair<std::int32_t, const char*> StrRows[] = {{1, "Hlavní"}, {2, "Polní"}, {3, "Lesní"}};

// Trees of the application database: number, street, first and second crossing column.
struct TTreeRow {
  std::int32_t Number, Street, C1, C2;
};
const TTreeRow TreeRows[] = {
    {1, 1, 10, 11},  // on lap 10 - 11
    {2, 1, 11, 10},  // stored the other way round
    {3, 2, 0, 12},   // at crossing 12
    {4, 2, 12, 13},  // on lap 12 - 13
    {5, 3, 13, 14},  // on lap 13 - 14
    {6, 0, 0, 0},    // on no street
    {7, 2, 10, 12},  // on lap 10 - 12
};
// A table of the application database's name in the network's database: if the join read it,
// tree 99 would be found.
const TTreeRow DecoyTree = {99, 1, 10, 11};

// The users' tick tables: stored ones and the in-memory working tables.
struct TTickNames {
  const char* What;
  std::string Str, Lap, Cro;
  bool InMemory;
};
const TTickNames TickNames[] = {
    {"stored ticks", "StreetNet_Str_Sel1", "StreetNet_Lap_Sel1", "StreetNet_Cro_Sel1", false},
    {"in-memory ticks", "<Street1>", "<StreetLap1>", "<Crossing1>", true},
};

std::string Str(std::int32_t V) { return std::to_string(V); }

class SelectAcrossDatabases : public StnFixture, public ::testing::WithParamInterface<vizertest::TVizerRoute> {
protected:
  SelectAcrossDatabases() {
    Route = GetParam();
    InMemoryFolder = true;
  }
  void SetUp() override {
    StnFixture::SetUp();
    if (HasFatalFailure()) return;
    std::filesystem::create_directories(Folder + "/net");
    ASSERT_TRUE(Session->DatabaseCreate(NetDb, {TVariant(Folder + "/net")}) || Session->DatabaseExists(NetDb))
        << Session->LastErrorStr();
    OpenNetwork();
    if (HasFatalFailure()) return;
    OpenGraphic();
    if (HasFatalFailure()) return;
    OpenSqlite();
  }
  void TearDown() override {
    for (sqlite3** db : {&Lite, &LiteNet})
      if (*db) sqlite3_close(*db);
    Current = nullptr;
    for (Ref<IjivFile>& f : Files)
      if (f) f->Close();
    Files.clear();
    for (Ref<IjivTable>& t : Tables) t = nullptr;
    Tables.clear();
    if (Grf) Grf->Close();
    Grf = nullptr;
    StnFixture::TearDown();
  }

  template <class F>
  Ref<F> Keep(const Ref<F>& File, const std::string& Name, const TJivError& E) {
    EXPECT_TRUE(File) << Name << ": " << JivErrorText(E);
    if (File) Files.push_back(Ref<IjivFile>(File));
    return File;
  }

  // The register and both kinds of tick tables in the network's database; in the graphic file's
  // database tick tables of the same names with other ticks.
  void OpenNetwork() {
    TJivError e;
    const TjivTableOpenOptions create{ooCanCreate}, memory{ooInMemory, ooCanCreate};
    const Ref<IStreetLapFile> laps =
        Keep(TStreetLapFile::Open("eng", NetDb, StreetLapTableName, 77, "Zeleň", create, e), StreetLapTableName, e);
    const Ref<ICrossingFile> crossings =
        Keep(TCrossingFile::Open("eng", NetDb, CrossingTableName, 77, "Zeleň", create, e), CrossingTableName, e);
    const Ref<IStreetFile> streets =
        Keep(TStreetFile::Open("eng", NetDb, StreetTableName, 77, "Zeleň", create, e), StreetTableName, e);
    ASSERT_TRUE(laps && crossings && streets);
    for (const char* db : {NetDb, "DATA"})
      for (const TTickNames& t : TickNames) {
        const TjivTableOpenOptions o = t.InMemory ? memory : create;
        ASSERT_TRUE(Keep(TStreetLapFile::Open("eng", db, t.Lap, 77, "Zeleň", o, e), t.Lap, e));
        ASSERT_TRUE(Keep(TCrossingFile::Open("eng", db, t.Cro, 77, "Zeleň", o, e), t.Cro, e));
        ASSERT_TRUE(Keep(TStreetFile::Open("eng", db, t.Str, 77, "Zeleň", o, e), t.Str, e));
      }
    for (const TLapRow& l : LapRows) {
      TStreetLapRec r;
      r.Idt = TGrfIdt::Make(2, 10, 0, l.C1 * 100 + l.C2);
      r.StreetNumber = l.Street;
      r.StreetLap = {l.C1, l.C2};
      ASSERT_TRUE(laps->AddStreetlap(r, false));
    }
    for (const TCroRow& c : CroRows) {
      TCrossingRec r;
      r.Idt = TGrfIdt::Make(1, 11, 0, c.Number);
      r.CrossingNumber = c.Number;
      r.Name = "K" + Str(c.Number);
      r.MainStreetNumber = c.Main;
      r.SecondStreetNumber = c.Second;
      ASSERT_TRUE(crossings->AddCrossing(r, false));
    }
    for (const auto& [number, name] : StrRows) {
      TStreetRec r;
      r.StreetNumber = number;
      r.Name = name;
      ASSERT_TRUE(streets->AddStreet(r, false));
    }
  }

  void OpenGraphic() {
    TJivError e;
    Grf = TGrfFile::Open("DATA", "Zelen", "", true, e);
    ASSERT_TRUE(Grf) << e.ToString();
    const auto f = [](const char* Name, TjivFieldType Type) { return TjivField::Make(Name, "", Type, 0, fmData, Name); };
    const TjivFields obj = {f("Kind", jivByte),   f("Level", jivWord16), f("Specif", jivInt32), f("Number", jivInt32),
                            f("Ulice", jivInt32), f("Kriz1", jivInt32),  f("Kriz2", jivInt32)};
    for (const char* db : {"DATA", NetDb}) {
      Tables.push_back(Mgr->TableOpen("eng", db, "Zelen_Strom", "", obj, {}, EmptyJivTableInfo,
                                      TjivTableOpenOptions{ooCanCreate}, nullptr, nullptr));
      ASSERT_TRUE(Tables.back()) << db << ": " << Mgr->LastErrorStr();
    }
    for (const TTreeRow& t : TreeRows) ASSERT_TRUE(Engine("DATA", TreeInsert(t))) << EngineError;
    ASSERT_TRUE(Engine(NetDb, TreeInsert(DecoyTree))) << EngineError;

    Levels = MakeRef<TObjLevels>();
    Levels->AddLevel(20, "Stromy");
    TWizardField street, c1, c2;
    street.Name = "Ulice";
    street.DataType = wtStreet;
    c1.Name = "Kriz1";
    c1.DataType = wtCrossing1;
    c2.Name = "Kriz2";
    c2.DataType = wtCrossing2;
    Dbs = {{20, "_Strom", {}, 0, {}, {}, {street, c1, c2}, ""}};
    Site.SessionName = "eng";
    Site.Active = TJivFullName::Make("DATA", "Zelen", "");
    Site.Current = [this] { return Current; };
    Site.ActiveLevels = [this]() -> Ref<INVLevels> { return Levels; };
    Site.Databases = [this] { return Dbs; };
  }

  // SQLite: the graphic file's database is the main one of the first connection, the network's
  // an in-memory database that connection attaches under the network's name and that a second
  // connection holds as its main one, where the selections' statements run as on the engine.
  void OpenSqlite() {
    const char* uri = "file:korvi_stn_net?mode=memory&cache=shared";
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI;
    ASSERT_EQ(sqlite3_open_v2(uri, &LiteNet, flags, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_open(":memory:", &Lite), SQLITE_OK);
    std::string net = SqliteTable(StreetLapTableName, StreetLapFields, StreetLapIndices) +
                      SqliteTable(CrossingTableName, CrossingFields, CrossingIndices) +
                      SqliteTable(StreetTableName, StreetFields, StreetIndices);
    std::string data;
    for (const TTickNames& t : TickNames) {
      const std::string ticks = SqliteTable(t.Lap, StreetLapFields, StreetLapIndices) +
                                SqliteTable(t.Cro, CrossingFields, CrossingIndices) +
                                SqliteTable(t.Str, StreetFields, StreetIndices);
      net += ticks;
      data += ticks;
    }
    for (const TLapRow& l : LapRows)
      net += "INSERT INTO \"" + std::string(StreetLapTableName) +
             "\" (Kind, Level, Specif, Number, StreetNumber, Crossing1, Crossing2) VALUES (2, 10, 0, " +
             Str(l.C1 * 100 + l.C2) + ", " + Str(l.Street) + ", " + Str(l.C1) + ", " + Str(l.C2) + ");";
    for (const TCroRow& c : CroRows)
      net += "INSERT INTO \"" + std::string(CrossingTableName) +
             "\" (Kind, Level, Specif, Number, CrossingNumber, Name, MainStreetNumber, SecondStreetNumber) VALUES "
             "(1, 11, 0, " + Str(c.Number) + ", " + Str(c.Number) + ", 'K" + Str(c.Number) + "', " + Str(c.Main) +
             ", " + Str(c.Second) + ");";
    for (const auto& [number, name] : StrRows)
      net += "INSERT INTO \"" + std::string(StreetTableName) + "\" (StreetNumber, Name) VALUES (" + Str(number) +
             ", '" + name + "');";
    const std::string trees =
        "CREATE TABLE \"Zelen_Strom\" (Kind INTEGER, Level INTEGER, Specif INTEGER, Number INTEGER, Ulice INTEGER, "
        "Kriz1 INTEGER, Kriz2 INTEGER);";
    net += trees + TreeInsert(DecoyTree) + ";";
    data += trees;
    for (const TTreeRow& t : TreeRows) data += TreeInsert(t) + ";";
    // The found set of the engine's selection: in memory, beside the graphic file.
    data += "CREATE TEMP TABLE \"<Sel1>\" (Kind INTEGER, Level INTEGER, Specif INTEGER, Number INTEGER, "
            "UNIQUE (Kind, Level, Specif, Number));";
    data += std::string("ATTACH DATABASE '") + uri + "' AS \"" + NetDb + "\";";
    ASSERT_TRUE(Sqlite(LiteNet, {net})) << SqliteError;
    ASSERT_TRUE(Sqlite(Lite, {data})) << SqliteError;
    for (const std::string& d : DecoyTicks()) {
      ASSERT_TRUE(Engine("DATA", d)) << EngineError;
      ASSERT_TRUE(Sqlite(Lite, {"INSERT INTO main." + d.substr(12)})) << SqliteError;
    }
  }

  static std::string TreeInsert(const TTreeRow& T) {
    return "INSERT INTO \"Zelen_Strom\" (Kind, Level, Specif, Number, Ulice, Kriz1, Kriz2) VALUES (4, 20, 0, " +
           Str(T.Number) + ", " + Str(T.Street) + ", " + Str(T.C1) + ", " + Str(T.C2) + ")";
  }

  bool Engine(const std::string& Database, const std::string& Sql) {
    const Ref<IjivQuery> q = Mgr->ExecQuery("eng", Database, "", Sql, 60000);
    if (q && Mgr->LastError().Number == EmptyJivError.Number) return true;
    EngineError = Database + ": " + Sql + ": " + Mgr->LastErrorStr();
    return false;
  }
  bool Sqlite(sqlite3* Db, const std::vector<std::string>& Sql) { return stntest::SqliteRun(Db, Sql, SqliteError); }
  // The tick tables of the graphic file's database hold other ticks: street 3, lap 13 - 14 and
  // crossing 0 (which would find the tree on no street).
  std::vector<std::string> DecoyTicks() const {
    std::vector<std::string> sql;
    for (const TTickNames& t : TickNames) {
      sql.push_back("INSERT INTO \"" + t.Str + "\" (StreetNumber, Name) VALUES (3, 'Lesní')");
      sql.push_back("INSERT INTO \"" + t.Lap +
                    "\" (Kind, Level, Specif, Number, StreetNumber, Crossing1, Crossing2) VALUES (2, 10, 0, 1314, 3, "
                    "13, 14)");
      sql.push_back("INSERT INTO \"" + t.Cro +
                    "\" (Kind, Level, Specif, Number, CrossingNumber, Name, MainStreetNumber, SecondStreetNumber) "
                    "VALUES (1, 11, 0, 0, 0, 'K0', 0, 0)");
    }
    return sql;
  }
  // The statements in the network's database on both, its tick tables emptied first.
  bool Tick(const TTickNames& T, const std::vector<std::string>& Sql) {
    std::vector<std::string> all = {StnDeleteSelectedSql(T.Str, ""), StnDeleteSelectedSql(T.Lap, ""),
                                    StnDeleteSelectedSql(T.Cro, "")};
    all.insert(all.end(), Sql.begin(), Sql.end());
    for (const std::string& s : all)
      if (!Engine(NetDb, s) || !Sqlite(LiteNet, {s})) return false;
    return true;
  }

  TNumbers EngineFound(TStnObjectSelect Kind, const std::string& Ticked) {
    Ref<ISelectFile> found;
    std::string error;
    if (!StnSelectObjects(Site, Kind, NetDb, Ticked, TSetOperation::New, found, error)) {
      ADD_FAILURE() << error;
      return {-1};
    }
    TNumbers r;
    int count = 0;
    found->ReadIdts(pmNone, "", "", [&](const TGrfIdt& I, double) {
      r.insert(I.Number);
      ++count;
      EXPECT_EQ(I.Kind, 4);
      EXPECT_EQ(I.Level, 20);
    });
    EXPECT_EQ(count, int(r.size())) << "each object once";
    EXPECT_EQ(found->Count(), count);
    return r;
  }
  TNumbers SqliteFound(TStnObjectSelect Kind, const std::string& Ticked) {
    std::string c1, c2;
    EXPECT_TRUE(StnObjectColumns(Dbs[0].WizardDef, Kind, c1, c2));
    const std::string sql = StnObjectSelectSql(Kind, "<Sel1>", "Zelen_Strom", NetDb, Ticked, c1, c2);
    if (!Sqlite(Lite, {"DELETE FROM temp.\"<Sel1>\"", sql})) {
      ADD_FAILURE() << SqliteError;
      return {-1};
    }
    TNumbers r;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(Lite, "SELECT Number FROM temp.\"<Sel1>\"", -1, &st, nullptr) == SQLITE_OK)
      while (sqlite3_step(st) == SQLITE_ROW) r.insert(sqlite3_column_int(st, 0));
    sqlite3_finalize(st);
    return r;
  }

  std::vector<Ref<IjivFile>> Files;
  std::vector<Ref<IjivTable>> Tables;
  Ref<IGrfFile> Grf;
  Ref<TObjLevels> Levels;
  TGrfAppDatabaseRecs Dbs;
  TSelectSite Site;
  Ref<ISelectFile> Current;
  sqlite3 *Lite = nullptr, *LiteNet = nullptr;
  std::string EngineError, SqliteError;
};

TEST_P(SelectAcrossDatabases, TheTicksOfTheNetworksDatabaseFindTheObjectsOfTheGraphicFile) {
  using K = TStnObjectSelect;
  const std::string L = StreetLapTableName, C = CrossingTableName, S = StreetTableName;
  const struct {
    const char* What;
    K Kind;
    std::function<std::vector<std::string>(const TTickNames&)> Ticks;
    TNumbers Found;
  } cases[] = {
      {"street 1 ticked", K::Street, [&](const TTickNames& T) { return std::vector{StreetCheckOnSql(T.Str, S, 1)}; },
       {1, 2}},
      {"the streets of the ticked laps", K::Street,
       [&](const TTickNames& T) {
         return std::vector{LapCheckOnSql(T.Lap, L, 12, 13), LapCheckOnSql(T.Lap, L, 13, 14),
                            StreetsByLapsSql(T.Str, S, T.Lap)};
       },
       {3, 4, 5, 7}},
      {"the main streets of the ticked crossings", K::Street,
       [&](const TTickNames& T) {
         return std::vector{CrossingCheckOnSql(T.Cro, C, 12), StreetsByCrossingsSql(T.Str, S, T.Cro)};
       },
       {3, 4, 7}},
      {"nothing ticked", K::Street, [](const TTickNames&) { return std::vector<std::string>{}; }, {}},
      {"the laps of street 2, each in its stored orientation", K::Lap,
       [&](const TTickNames& T) { return std::vector{LapsOfStreetSql(T.Lap, L, 2)}; }, {4, 7}},
      {"the laps of the ticked streets", K::Lap,
       [&](const TTickNames& T) {
         return std::vector{StreetCheckOnSql(T.Str, S, 1), LapsByStreetsSql(T.Lap, L, T.Str)};
       },
       {1}},
      {"the laps of the ticked crossings, a lap of two of them once", K::Lap,
       [&](const TTickNames& T) {
         return std::vector{CrossingCheckOnSql(T.Cro, C, 10), CrossingCheckOnSql(T.Cro, C, 12),
                            LapsByCrossingsSql(T.Lap, L, T.Cro)};
       },
       {1, 4, 7}},
      {"the crossings of street 2", K::Crossing,
       [&](const TTickNames& T) { return std::vector{CrossingsOfStreetSql(T.Cro, C, 2)}; }, {3}},
      {"the crossings of the ticked streets", K::Crossing,
       [&](const TTickNames& T) {
         return std::vector{StreetCheckOnSql(T.Str, S, 3), CrossingsByStreetsSql(T.Cro, C, T.Str)};
       },
       {}},
      {"the crossings of the ticked laps by their main street", K::Crossing,
       [&](const TTickNames& T) {
         return std::vector{LapCheckOnSql(T.Lap, L, 10, 12), CrossingsByLapsSql(T.Cro, C, T.Lap)};
       },
       {3}},
      {"both crossings of one lap", K::Crossing,
       [&](const TTickNames& T) { return std::vector{CrossingsOfLapSql(T.Cro, C, 11, 12)}; }, {3}},
  };
  for (const TTickNames& names : TickNames)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(names.What) + ": " + c.What);
      ASSERT_TRUE(Tick(names, c.Ticks(names))) << EngineError << SqliteError;
      const std::string ticked = c.Kind == K::Street ? names.Str : c.Kind == K::Lap ? names.Lap : names.Cro;
      const TNumbers engine = EngineFound(c.Kind, ticked), sqlite = SqliteFound(c.Kind, ticked);
      EXPECT_EQ(engine, sqlite);
      EXPECT_EQ(engine, c.Found);
    }
}

// The multiple choice's start: the chosen streets copied into an in-memory working table of the
// network's database, named by that database as the choice names it; on SQLite into a temporary
// table of the network's connection.
TEST_P(SelectAcrossDatabases, TheChosenStreetsFillAnInMemoryWorkingTableOfTheNetworksDatabase) {
  const Ref<IjivDatabase> net = Session->DatabaseOpen(NetDb);
  ASSERT_TRUE(net);
  const std::string name = net->GetUniqueTableName(std::string("<") + StreetTableName, ">");
  ASSERT_TRUE(name.front() == '<' && name.back() == '>') << name;
  TJivError e;
  const Ref<IStreetFile> temp = TStreetFile::Open("eng", NetDb, name, 77, "Zeleň",
                                                  TjivTableOpenOptions{ooInMemory, ooCanCreate, ooTemporary}, e);
  ASSERT_TRUE(temp) << JivErrorText(e);
  ASSERT_TRUE(Sqlite(LiteNet, {"CREATE TEMP TABLE \"" + name + "\" (StreetNumber INTEGER, Name TEXT, RiseDate REAL, "
                               "Comment TEXT, CreationTime REAL, CreationUser INTEGER, UpdateTime REAL, UpdateUser "
                               "INTEGER, UNIQUE (StreetNumber));"}))
      << SqliteError;
  const struct {
    std::vector<std::int32_t> Numbers;
    TNumbers Copied;
  } cases[] = {
      {{1, 3}, {1, 3}},
      {{2}, {2}},
      {{9, 3}, {3}},  // a number not there copies nothing
      {{-1, 0}, {}},
      {{2, 2}, {2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Str(c.Numbers.front()));
    const std::string sql = StnSelectStreetsSql(name, StreetTableName, c.Numbers);
    ASSERT_TRUE(Engine(NetDb, StnDeleteSelectedSql(name, "")) && Engine(NetDb, sql)) << EngineError;
    ASSERT_TRUE(Sqlite(LiteNet, {StnDeleteSelectedSql(name, ""), sql})) << SqliteError;
    TNumbers engine, sqlite;
    for (const auto& [number, street] : StrRows) {
      TStreetRec r;
      if (!temp->ReadStreet(number, r)) continue;
      engine.insert(number);
      EXPECT_EQ(r.Name, street) << "the whole record is copied";
    }
    EXPECT_EQ(temp->FetchDataSource()->GetRecordCount(), int(engine.size()));
    sqlite3_stmt* st = nullptr;
    const std::string read = "SELECT StreetNumber FROM temp.\"" + name + "\"";
    if (sqlite3_prepare_v2(LiteNet, read.c_str(), -1, &st, nullptr) == SQLITE_OK)
      while (sqlite3_step(st) == SQLITE_ROW) sqlite.insert(sqlite3_column_int(st, 0));
    sqlite3_finalize(st);
    EXPECT_EQ(engine, sqlite);
    EXPECT_EQ(engine, c.Copied);
  }
  EXPECT_TRUE(StnSelectStreetsSql(name, StreetTableName, {}).empty()) << "no statement for nothing chosen";
  temp->Close();
}

INSTANTIATE_TEST_SUITE_P(Routes, SelectAcrossDatabases,
                         ::testing::Values(vizertest::kVizerRoutes[0], vizertest::kVizerRoutes[1]),
                         vizertest::VizerRouteName);

}  // namespace
}  // namespace korvi::stntest::acrossdb
