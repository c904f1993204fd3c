// Map objects chosen by the street network: the statement that puts the objects referring to the
// ticked streets, laps or crossings into a selection, run on the engine and on SQLite (the ticked
// tables there in an attached database, named with it): both find the same objects, the ones
// meant. And the columns the statement joins on, found by their kind in a column setup.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>
#include <sstream>

#include "layers/network/R_StnSelectSql.h"
#include "layers/network/tests/StnTestKit.h"

namespace korvi::stntest {
namespace {

using TObjKeys = std::set<std::int32_t>;  // the objects' numbers

// Objects of the application database: its number, the street and the two crossing columns.
struct TGreenObjRow {
  std::int32_t Number, Street, C1, C2;
};
const TGreenObjRow GreenObjRows[] = {
    {1, 5, 3, 5},  // on lap 3 - 5 of street 5
    {2, 5, 5, 3},  // stored the other way round
    {3, 6, 0, 7},  // at crossing 7
    {4, 6, 7, 0},  // not a crossing: the first column holds it
    {5, 0, 0, 0},  // no street at all
    {6, 6, 3, 7},
};

struct TNetTicks {
  std::vector<std::int32_t> Streets;
  std::vector<std::pair<std::int32_t, std::int32_t>> Laps;
  std::vector<std::int32_t> Crossings;
};

class ObjectSelectSql : public StnFixture {
protected:
  void SetUp() override {
    StnFixture::SetUp();
    const auto i32 = [](const char* Name) { return TjivField::Make(Name, "", jivInt32, 0, fmData, Name); };
    const TjivFields keys = {i32("Kind"), i32("Level"), i32("Specif"), i32("Number")};
    TjivFields obj = keys;
    for (const char* f : {"Ulice", "Kriz1", "Kriz2"}) obj.push_back(i32(f));
    ObjTable = Open("Zelen_Strom", obj);
    SelTable = Open("Sel_Obj", keys);
    StrTable = Open("Tick_Str", {i32("StreetNumber")});
    LapTable = Open("Tick_Lap", {i32("Crossing1"), i32("Crossing2")});
    CroTable = Open("Tick_Cro", {i32("CrossingNumber")});
    for (const Ref<IjivTable>& t : {ObjTable, SelTable, StrTable, LapTable, CroTable}) ASSERT_TRUE(t);

    ASSERT_EQ(sqlite3_open(":memory:", &Db), SQLITE_OK);
    std::string schema =
        "ATTACH DATABASE ':memory:' AS net;"
        "CREATE TABLE \"Zelen_Strom\" (Kind INTEGER, Level INTEGER, Specif INTEGER, Number INTEGER, Ulice INTEGER, "
        "Kriz1 INTEGER, Kriz2 INTEGER);"
        "CREATE TABLE \"Sel_Obj\" (Kind INTEGER, Level INTEGER, Specif INTEGER, Number INTEGER);"
        "CREATE TABLE net.\"Tick_Str\" (StreetNumber INTEGER);"
        "CREATE TABLE net.\"Tick_Lap\" (Crossing1 INTEGER, Crossing2 INTEGER);"
        "CREATE TABLE net.\"Tick_Cro\" (CrossingNumber INTEGER);";
    ASSERT_TRUE(Both(schema, ""));
    for (const TGreenObjRow& r : GreenObjRows) {
      std::ostringstream s;
      s << "INSERT INTO \"Zelen_Strom\" (Kind, Level, Specif, Number, Ulice, Kriz1, Kriz2) VALUES (4, 20, 0, "
        << r.Number << ", " << r.Street << ", " << r.C1 << ", " << r.C2 << ")";
      ASSERT_TRUE(Both(s.str() + ";", s.str()));
    }
  }
  void TearDown() override {
    if (Db) sqlite3_close(Db);
    for (Ref<IjivTable>* t : {&ObjTable, &SelTable, &StrTable, &LapTable, &CroTable}) *t = nullptr;
    StnFixture::TearDown();
  }

  // The statement on SQLite (always) and on the engine (when EngineSql is not empty).
  bool Both(const std::string& SqliteSql, const std::string& EngineSql) {
    char* err = nullptr;
    const int rc = sqlite3_exec(Db, SqliteSql.c_str(), nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << SqliteSql << ": " << (err ? err : "");
    sqlite3_free(err);
    if (rc != SQLITE_OK) return false;
    if (EngineSql.empty()) return true;
    const Ref<IjivQuery> q = Mgr->ExecQuery("eng", "DATA", "", EngineSql, 60000);
    const bool ok = q && Mgr->LastError().Number == EmptyJivError.Number;
    EXPECT_TRUE(ok) << EngineSql << ": " << Mgr->LastErrorStr();
    return ok;
  }
  void Tick(const TNetTicks& T) {
    std::vector<std::string> sql = {"DELETE FROM \"Tick_Str\"", "DELETE FROM \"Tick_Lap\"", "DELETE FROM \"Tick_Cro\"",
                                    "DELETE FROM \"Sel_Obj\""};
    for (std::int32_t s : T.Streets) sql.push_back("INSERT INTO \"Tick_Str\" (StreetNumber) VALUES (" + std::to_string(s) + ")");
    for (const auto& [c1, c2] : T.Laps)
      sql.push_back("INSERT INTO \"Tick_Lap\" (Crossing1, Crossing2) VALUES (" + std::to_string(c1) + ", " +
                    std::to_string(c2) + ")");
    for (std::int32_t c : T.Crossings)
      sql.push_back("INSERT INTO \"Tick_Cro\" (CrossingNumber) VALUES (" + std::to_string(c) + ")");
    for (const std::string& s : sql) {
      // SQLite holds the ticked tables in the attached database: its names need the database.
      std::string lite = s;
      if (lite.find("Tick_") != std::string::npos) lite.replace(lite.find('"'), 0, "net.");
      ASSERT_TRUE(Both(lite + ";", s));
    }
  }
  TObjKeys EngineFound() {
    TObjKeys keys;
    const int n = SelTable->GetRecordCount();
    if (n <= 0) return keys;
    std::vector<std::uint8_t> recs(std::size_t(n) * std::size_t(SelTable->GetRecordSize()), 0);
    SelTable->First();
    int read = 0;
    SelTable->RecordsRead(recs.data(), n, read, false, rdForward);
    EXPECT_EQ(read, n);
    for (int i = 0; i < read; ++i) {
      const void* rec = recs.data() + std::size_t(i) * std::size_t(SelTable->GetRecordSize());
      keys.insert(std::stoi(SelTable->GetValueAsString(rec, "Number")));
      EXPECT_EQ(SelTable->GetValueAsString(rec, "Kind"), "4") << "the whole key is copied";
      EXPECT_EQ(SelTable->GetValueAsString(rec, "Level"), "20");
    }
    EXPECT_EQ(int(keys.size()), read) << "each object comes once";
    return keys;
  }
  TObjKeys SqliteFound() {
    TObjKeys keys;
    sqlite3_stmt* st = nullptr;
    int rows = 0;
    if (sqlite3_prepare_v2(Db, "SELECT Number FROM \"Sel_Obj\"", -1, &st, nullptr) == SQLITE_OK)
      while (sqlite3_step(st) == SQLITE_ROW) {
        keys.insert(sqlite3_column_int(st, 0));
        ++rows;
      }
    sqlite3_finalize(st);
    EXPECT_EQ(int(keys.size()), rows) << "each object comes once";
    return keys;
  }

  Ref<IjivTable> ObjTable, SelTable, StrTable, LapTable, CroTable;
  sqlite3* Db = nullptr;
};

TEST_F(ObjectSelectSql, TheEngineAndSqliteFindTheObjectsOfTheTickedRecords) {
  using K = TStnObjectSelect;
  const struct {
    const char* What;
    K Kind;
    TNetTicks Ticks;
    TObjKeys Found;
  } cases[] = {
      {"street 5", K::Street, {{5}, {}, {}}, {1, 2}},
      {"streets 5 and 6", K::Street, {{5, 6}, {}, {}}, {1, 2, 3, 4, 6}},
      {"street 9, nowhere", K::Street, {{9}, {}, {}}, {}},
      {"lap 3 - 5 only as stored", K::Lap, {{}, {{3, 5}}, {}}, {1}},
      {"lap 5 - 3", K::Lap, {{}, {{5, 3}}, {}}, {2}},
      {"laps 3 - 5 and 3 - 7", K::Lap, {{}, {{3, 5}, {3, 7}}, {}}, {1, 6}},
      {"lap 7 - 0", K::Lap, {{}, {{7, 0}}, {}}, {4}},
      {"crossing 7", K::Crossing, {{}, {}, {7}}, {3}},
      {"crossing 3: laps from it are not it", K::Crossing, {{}, {}, {3}}, {}},
      {"crossing 0 finds the objects with no crossing", K::Crossing, {{}, {}, {0}}, {5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Tick(c.Ticks);
    const char* ticked = c.Kind == K::Street ? "Tick_Str" : c.Kind == K::Lap ? "Tick_Lap" : "Tick_Cro";
    const std::string col1 = c.Kind == K::Street ? "Ulice" : "Kriz1";
    const std::string col2 = c.Kind == K::Street ? "" : "Kriz2";
    ASSERT_TRUE(Both(StnObjectSelectSql(c.Kind, "Sel_Obj", "Zelen_Strom", "net", ticked, col1, col2) + ";",
                     StnObjectSelectSql(c.Kind, "Sel_Obj", "Zelen_Strom", "DATA", ticked, col1, col2)));
    EXPECT_EQ(EngineFound(), c.Found);
    EXPECT_EQ(SqliteFound(), c.Found);
  }
}

TEST(StnObjectColumns, TheLastColumnOfEachKindCounts) {
  const auto col = [](const char* Name, TWizardDataType Type) {
    TWizardField f;
    f.Name = Name;
    f.DataType = Type;
    return f;
  };
  using K = TStnObjectSelect;
  const struct {
    const char* What;
    TWizardFields Wizards;
    K Kind;
    bool Found;
    const char *Col1, *Col2;
  } cases[] = {
      {"one street column", {col("Druh", wtUnchanged), col("Ulice", wtStreet)}, K::Street, true, "Ulice", ""},
      {"two street columns: the last", {col("Ulice", wtStreet), col("CisloUlice", wtStreetNumber)}, K::Street, true,
       "CisloUlice", ""},
      {"no street column", {col("Kriz1", wtCrossing1), col("Kriz2", wtCrossing2)}, K::Street, false, "", ""},
      {"both crossings", {col("Kriz1", wtCrossing1), col("Kriz2", wtCrossing2)}, K::Lap, true, "Kriz1", "Kriz2"},
      {"the last of each",
       {col("A1", wtCrossing1), col("A2", wtCrossing2), col("B1", wtCrossing1), col("B2", wtCrossing2)},
       K::Crossing, true, "B1", "B2"},
      {"a first crossing alone", {col("Kriz1", wtCrossing1), col("Ulice", wtStreet)}, K::Lap, false, "", ""},
      {"a second crossing alone", {col("Kriz2", wtCrossing2)}, K::Crossing, false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    std::string c1 = "x", c2 = "y";
    EXPECT_EQ(StnObjectColumns(c.Wizards, c.Kind, c1, c2), c.Found);
    if (c.Found) {
      EXPECT_EQ(c1, c.Col1);
      EXPECT_EQ(c2, c.Col2);
    }
  }
}

}  // namespace
}  // namespace korvi::stntest
