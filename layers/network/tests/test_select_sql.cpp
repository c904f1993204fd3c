// The statements that edit the selections of streets, laps and crossings, run over one small
// network on the engine and on SQLite: both give the same selection, the one the command means,
// and a record already selected is never added again.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>
#include <sstream>

#include "layers/network/R_StnSelectSql.h"
#include "layers/network/S_CrossingFile.h"
#include "layers/network/S_StreetFile.h"
#include "layers/network/S_StreetLapFile.h"
#include "layers/network/tests/StnSqliteKit.h"
#include "layers/network/tests/StnTestKit.h"

namespace korvi::stntest {
namespace {

const char* const SelLap = "Sel_Lap";
const char* const SelCro = "Sel_Cro";
const char* const SelStr = "Sel_Str";

// The network: three streets, five crossings, five laps, in two districts and two cadastres.
struct TLapRow {
  std::int32_t Street, C1, C2, District, Cadaster;
};
const TLapRow LapRows[] = {{1, 10, 11, 1, 5}, {1, 11, 12, 1, 6}, {2, 10, 12, 2, 5}, {2, 12, 13, 2, 6}, {3, 13, 14, 3, 6}};
struct TCroRow {
  std::int32_t Number, Main, Second, District, Cadaster;
};
const TCroRow CroRows[] = {{10, 1, 2, 1, 5}, {11, 1, 0, 1, 6}, {12, 2, 1, 2, 5}, {13, 3, 2, 2, 6}, {14, 3, 0, 3, 6}};
const std::pair<std::int32_t, const char*> StrRows[] = {{1, "Hlavní"}, {2, "Polní"}, {3, "Lesní"}};

std::string LapKey(std::int32_t C1, std::int32_t C2) { return std::to_string(C1) + "-" + std::to_string(C2); }

enum TTarget { tgLap, tgCro, tgStr };

// Selections as key texts ("10-11" for a lap, the number for a street or crossing).
struct TSelections {
  std::set<std::string> Laps, Crossings, Streets;
  bool operator==(const TSelections&) const = default;
};
std::ostream& operator<<(std::ostream& Out, const TSelections& S) {
  auto list = [&](const char* Name, const std::set<std::string>& Keys) {
    Out << Name << "{";
    for (const std::string& k : Keys) Out << k << " ";
    Out << "} ";
  };
  list("laps", S.Laps);
  list("crossings", S.Crossings);
  list("streets", S.Streets);
  return Out;
}

// The statements that fill a selection with the keys given, by the check boxes' statements.
std::vector<std::string> Fill(const TSelections& S) {
  std::vector<std::string> sql;
  for (const std::string& k : S.Laps) {
    const std::size_t dash = k.find('-');
    sql.push_back(LapCheckOnSql(SelLap, StreetLapTableName, std::stoi(k.substr(0, dash)), std::stoi(k.substr(dash + 1))));
  }
  for (const std::string& k : S.Crossings) sql.push_back(CrossingCheckOnSql(SelCro, CrossingTableName, std::stoi(k)));
  for (const std::string& k : S.Streets) sql.push_back(StreetCheckOnSql(SelStr, StreetTableName, std::stoi(k)));
  return sql;
}

class SelectSql : public StnFixture {
protected:
  void SetUp() override {
    StnFixture::SetUp();
    TJivError e;
    const TjivTableOpenOptions create{ooCanCreate};
    Laps = TStreetLapFile::Open("eng", "DATA", StreetLapTableName, 77, "Zeleň", create, e);
    LapSel = TStreetLapFile::Open("eng", "DATA", SelLap, 77, "Zeleň", create, e);
    Crossings = TCrossingFile::Open("eng", "DATA", CrossingTableName, 77, "Zeleň", create, e);
    CroSel = TCrossingFile::Open("eng", "DATA", SelCro, 77, "Zeleň", create, e);
    Streets = TStreetFile::Open("eng", "DATA", StreetTableName, 77, "Zeleň", create, e);
    StrSel = TStreetFile::Open("eng", "DATA", SelStr, 77, "Zeleň", create, e);
    ASSERT_TRUE(Laps && LapSel && Crossings && CroSel && Streets && StrSel) << JivErrorText(e);
    for (const TLapRow& l : LapRows) {
      TStreetLapRec r;
      r.Idt = TGrfIdt::Make(2, 10, 0, l.C1 * 100 + l.C2);
      r.StreetNumber = l.Street;
      r.StreetLap = {l.C1, l.C2};
      r.District = l.District;
      r.Cadaster = l.Cadaster;
      ASSERT_TRUE(Laps->AddStreetlap(r, false));
    }
    for (const TCroRow& c : CroRows) {
      TCrossingRec r;
      r.Idt = TGrfIdt::Make(1, 11, 0, c.Number);
      r.CrossingNumber = c.Number;
      r.Name = "K" + std::to_string(c.Number);
      r.MainStreetNumber = c.Main;
      r.SecondStreetNumber = c.Second;
      r.District = c.District;
      r.Cadaster = c.Cadaster;
      ASSERT_TRUE(Crossings->AddCrossing(r, false));
    }
    for (const auto& [number, name] : StrRows) {
      TStreetRec r;
      r.StreetNumber = number;
      r.Name = name;
      ASSERT_TRUE(Streets->AddStreet(r, false));
    }

    ASSERT_EQ(sqlite3_open(":memory:", &Db), SQLITE_OK);
    std::string schema;
    for (const char* t : {StreetLapTableName, SelLap})
      schema += SqliteTable(t, StreetLapFields, StreetLapIndices);
    for (const char* t : {CrossingTableName, SelCro}) schema += SqliteTable(t, CrossingFields, CrossingIndices);
    for (const char* t : {StreetTableName, SelStr}) schema += SqliteTable(t, StreetFields, StreetIndices);
    for (const TLapRow& l : LapRows) {
      std::ostringstream s;
      s << "INSERT INTO \"" << StreetLapTableName << "\" (Kind, Level, Specif, Number, StreetNumber, Crossing1, "
        << "Crossing2, District, Cadaster) VALUES (2, 10, 0, " << l.C1 * 100 + l.C2 << ", " << l.Street << ", "
        << l.C1 << ", " << l.C2 << ", " << l.District << ", " << l.Cadaster << ");";
      schema += s.str();
    }
    for (const TCroRow& c : CroRows) {
      std::ostringstream s;
      s << "INSERT INTO \"" << CrossingTableName << "\" (Kind, Level, Specif, Number, CrossingNumber, Name, "
        << "MainStreetNumber, SecondStreetNumber, District, Cadaster) VALUES (1, 11, 0, " << c.Number << ", "
        << c.Number << ", 'K" << c.Number << "', " << c.Main << ", " << c.Second << ", " << c.District << ", "
        << c.Cadaster << ");";
      schema += s.str();
    }
    for (const auto& [number, name] : StrRows)
      schema += "INSERT INTO \"" + std::string(StreetTableName) + "\" (StreetNumber, Name) VALUES (" +
                std::to_string(number) + ", '" + name + "');";
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(Db, schema.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  }
  void TearDown() override {
    if (Db) sqlite3_close(Db);
    for (Ref<IjivFile> f : {Ref<IjivFile>(Laps), Ref<IjivFile>(LapSel), Ref<IjivFile>(Crossings),
                            Ref<IjivFile>(CroSel), Ref<IjivFile>(Streets), Ref<IjivFile>(StrSel)})
      if (f) f->Close();
    Laps = LapSel = nullptr;
    Crossings = CroSel = nullptr;
    Streets = StrSel = nullptr;
    StnFixture::TearDown();
  }

  // Runs the statements in order; false at the first that fails (the rest are not run).
  bool OnEngine(const std::vector<std::string>& Sql) {
    for (const std::string& s : Sql) {
      const Ref<IjivQuery> q = Mgr->ExecQuery("eng", "DATA", "", s, 60000);
      if (!q || Mgr->LastError().Number != EmptyJivError.Number) {
        EngineError = s + ": " + Mgr->LastErrorStr();
        return false;
      }
    }
    return true;
  }
  bool OnSqlite(const std::vector<std::string>& Sql) { return stntest::SqliteRun(Db, Sql, SqliteError); }
  void Clear() {
    const std::vector<std::string> sql = {StnDeleteSelectedSql(SelLap, ""), StnDeleteSelectedSql(SelCro, ""),
                                          StnDeleteSelectedSql(SelStr, "")};
    ASSERT_TRUE(OnEngine(sql)) << EngineError;
    ASSERT_TRUE(OnSqlite(sql)) << SqliteError;
  }

  TSelections EngineSelections() {
    TSelections s;
    for (const TLapRow& l : LapRows) {
      TStreetLapRec r;
      if (LapSel->ReadStreetlap({l.C1, l.C2}, r)) s.Laps.insert(LapKey(l.C1, l.C2));
    }
    for (const TCroRow& c : CroRows) {
      TCrossingRec r;
      if (CroSel->ReadCrossing(c.Number, r)) s.Crossings.insert(std::to_string(c.Number));
    }
    for (const auto& [number, name] : StrRows) {
      TStreetRec r;
      if (StrSel->ReadStreet(number, r)) s.Streets.insert(std::to_string(number));
    }
    // Each record is there once: the counts are those of the distinct keys.
    EXPECT_EQ(LapSel->FetchDataSource()->GetRecordCount(), int(s.Laps.size()));
    EXPECT_EQ(CroSel->FetchDataSource()->GetRecordCount(), int(s.Crossings.size()));
    EXPECT_EQ(StrSel->FetchDataSource()->GetRecordCount(), int(s.Streets.size()));
    return s;
  }
  std::set<std::string> SqliteKeys(const std::string& Sql) {
    std::set<std::string> keys;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(Db, Sql.c_str(), -1, &st, nullptr), SQLITE_OK) << Sql;
    while (st && sqlite3_step(st) == SQLITE_ROW)
      keys.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return keys;
  }
  TSelections SqliteSelections() {
    TSelections s;
    s.Laps = SqliteKeys(std::string("SELECT Crossing1 || '-' || Crossing2 FROM \"") + SelLap + "\"");
    s.Crossings = SqliteKeys(std::string("SELECT CrossingNumber FROM \"") + SelCro + "\"");
    s.Streets = SqliteKeys(std::string("SELECT StreetNumber FROM \"") + SelStr + "\"");
    return s;
  }

  Ref<IStreetLapFile> Laps, LapSel;
  Ref<ICrossingFile> Crossings, CroSel;
  Ref<IStreetFile> Streets, StrSel;
  sqlite3* Db = nullptr;
  std::string EngineError, SqliteError;
};

TEST_F(SelectSql, BulkStatementsSelectTheSameOnTheEngineAndOnSqlite) {
  const std::string L = StreetLapTableName, C = CrossingTableName, S = StreetTableName;
  const struct {
    const char* Name;
    TSelections Before;
    std::vector<std::string> Sql;
    TSelections After;
  } cases[] = {
      {"check boxes on and off",
       {},
       {LapCheckOnSql(SelLap, L, 11, 12), LapCheckOnSql(SelLap, L, 12, 13), LapCheckOffSql(SelLap, 11, 12),
        CrossingCheckOnSql(SelCro, C, 14), StreetCheckOnSql(SelStr, S, 2), StreetCheckOnSql(SelStr, S, 3),
        StreetCheckOffSql(SelStr, 3), CrossingCheckOffSql(SelCro, 99)},
       {{"12-13"}, {"14"}, {"2"}}},
      {"laps of a district keep the selected one once",
       {{"10-11"}, {}, {}},
       {LapsByAreaSql(SelLap, L, true, 1)},
       {{"10-11", "11-12"}, {}, {}}},
      {"laps of a cadastral area", {{}, {}, {}}, {LapsByAreaSql(SelLap, L, false, 6)}, {{"11-12", "12-13", "13-14"}, {}, {}}},
      {"laps of the checked streets", {{"10-12"}, {}, {"2", "3"}}, {LapsByStreetsSql(SelLap, L, SelStr)},
       {{"10-12", "12-13", "13-14"}, {}, {"2", "3"}}},
      {"laps of one street", {{}, {}, {}}, {LapsOfStreetSql(SelLap, L, 1)}, {{"10-11", "11-12"}, {}, {}}},
      // Lap 10-12 touches both checked crossings: it comes once.
      {"laps of the checked crossings", {{}, {"10", "12"}, {}}, {LapsByCrossingsSql(SelLap, L, SelCro)},
       {{"10-11", "10-12", "11-12", "12-13"}, {"10", "12"}, {}}},
      {"laps of one crossing", {{"12-13"}, {}, {}}, {LapsOfCrossingSql(SelLap, L, 12)},
       {{"11-12", "10-12", "12-13"}, {}, {}}},
      {"select all with a filter keeps the selected outside it",
       {{"13-14", "10-11"}, {}, {}},
       {StnDeleteSelectedSql(SelLap, "District=1"), StnInsertAllSql(SelLap, L, "District=1")},
       {{"10-11", "11-12", "13-14"}, {}, {}}},
      {"deselect with a filter", {{"10-11", "12-13", "13-14"}, {}, {}}, {StnDeleteSelectedSql(SelLap, "Cadaster=6")},
       {{"10-11"}, {}, {}}},
      {"select all without a filter", {{"10-11"}, {}, {}}, {StnDeleteSelectedSql(SelLap, ""), StnInsertAllSql(SelLap, L, "")},
       {{"10-11", "11-12", "10-12", "12-13", "13-14"}, {}, {}}},
      // Street 1 has two laps: it comes once.
      {"streets of the checked laps", {{"10-11", "11-12", "13-14"}, {}, {}}, {StreetsByLapsSql(SelStr, S, SelLap)},
       {{"10-11", "11-12", "13-14"}, {}, {"1", "3"}}},
      // Crossing 13 has street 2 as its second street only.
      {"main streets of the checked crossings", {{}, {"13", "14"}, {"1"}}, {StreetsByCrossingsSql(SelStr, S, SelCro)},
       {{}, {"13", "14"}, {"1", "3"}}},
      {"one street by number keeps it once", {{}, {}, {"2"}}, {StreetOfNumberSql(SelStr, S, 2), StreetOfNumberSql(SelStr, S, 3)},
       {{}, {}, {"2", "3"}}},
      {"crossings of a district", {{}, {"11"}, {}}, {CrossingsByAreaSql(SelCro, C, true, 1)}, {{}, {"10", "11"}, {}}},
      {"crossings of a cadastral area", {{}, {}, {}}, {CrossingsByAreaSql(SelCro, C, false, 5)}, {{}, {"10", "12"}, {}}},
      // Crossings 10 and 12 have both checked streets: each comes once.
      {"crossings of the checked streets by main or second street",
       {{}, {}, {"1", "2"}},
       {CrossingsByStreetsSql(SelCro, C, SelStr)},
       {{}, {"10", "11", "12", "13"}, {"1", "2"}}},
      {"crossings of one street", {{}, {"13"}, {}}, {CrossingsOfStreetSql(SelCro, C, 2)}, {{}, {"10", "12", "13"}, {}}},
      // Lap 10-12 is of street 2: only crossing 12 has it as its main street.
      {"crossings of the checked laps by their main street",
       {{"10-12", "13-14"}, {}, {}},
       {CrossingsByLapsSql(SelCro, C, SelLap)},
       {{"10-12", "13-14"}, {"12", "13", "14"}, {}}},
      {"both crossings of one lap whatever their main street", {{}, {}, {}}, {CrossingsOfLapSql(SelCro, C, 10, 12)},
       {{}, {"10", "12"}, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Clear();
    ASSERT_TRUE(OnEngine(Fill(c.Before))) << EngineError;
    ASSERT_TRUE(OnSqlite(Fill(c.Before))) << SqliteError;
    EXPECT_TRUE(OnEngine(c.Sql)) << EngineError;
    EXPECT_TRUE(OnSqlite(c.Sql)) << SqliteError;
    const TSelections engine = EngineSelections(), sqlite = SqliteSelections();
    EXPECT_EQ(engine, sqlite);
    EXPECT_EQ(engine, c.After);
  }
}

TEST(SelectSqlTexts, GroupingListsTheStoredFieldsOnly) {
  const std::string list = StnStoredFieldList(StreetFields, "street");
  EXPECT_EQ(list.rfind("street.StreetNumber, street.Name, ", 0), 0u) << list;
  for (const char* computed : {"LapLengthInv", "Select", "Documents"})
    EXPECT_EQ(list.find(computed), std::string::npos) << computed;
  // The checks and the area additions name only numbers besides the quoted table names.
  EXPECT_EQ(LapCheckOnSql("S", "L", 3, -4), "INSERT INTO \"S\" SELECT * FROM \"L\" WHERE (Crossing1=3)and(Crossing2=-4);");
  EXPECT_EQ(StnDeleteSelectedSql("S", ""), "DELETE FROM \"S\"");
  EXPECT_EQ(StnInsertAllSql("S", "L", "A=1"), "INSERT INTO \"S\" SELECT * FROM \"L\" WHERE A=1");
}

}  // namespace
}  // namespace korvi::stntest
