// The statement that copies chosen roads into a working road table, run on the engine (into a
// temporary road table) and on SQLite (the road table in an attached database): both select the
// same roads, the ones listed, also for numbers with quotes and for numbers that are not there.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>

#include "layers/network/road/R_RdnSelectSql.h"
#include "layers/network/road/S_RoadNetFiles.h"
#include "layers/network/road/tests/RdnTestKit.h"

namespace korvi::stntest {
namespace {

const char* const Roads[] = {"D1", "I/3", "II/35", "II/350", "III/1", "O'R", "x\"y", "Ž 1"};

class RdnSelectSql : public RdnFixture {
protected:
  void SetUp() override {
    RdnFixture::SetUp();
    TJivError e;
    RoadFile = TRoadFile::Open("eng", "DATA", RoadTableName, 77, "Zeleň", TjivTableOpenOptions{ooCanCreate}, e);
    ASSERT_TRUE(RoadFile) << JivErrorText(e);
    for (const char* n : Roads) {
      TRoadRec r;
      r.RoadNumber = n;
      r.RoadClass = rcMotorWay2;
      ASSERT_TRUE(RoadFile->AddRoad(r, false)) << n;
    }
    ASSERT_EQ(sqlite3_open(":memory:", &Db), SQLITE_OK);
    // The road table lies in an attached database; the working table in the main one. The
    // statement names both without a database, as the engine's does.
    std::string schema = "ATTACH DATABASE ':memory:' AS net;";
    const auto table = [] {
      return "(RoadNumber TEXT, RoadClass INTEGER, Comment TEXT, CreationTime REAL, CreationUser INTEGER, "
             "UpdateTime REAL, UpdateUser INTEGER, UNIQUE (RoadNumber));";
    };
    schema += std::string("CREATE TABLE net.\"") + RoadTableName + "\" " + table();
    for (const char* n : Roads) {
      std::string quoted;
      for (const char* c = n; *c; ++c) quoted += *c == '\'' ? std::string("''") : std::string(1, *c);
      schema += std::string("INSERT INTO net.\"") + RoadTableName + "\" (RoadNumber, RoadClass) VALUES ('" + quoted +
                "', 4);";
    }
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(Db, schema.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  }
  void TearDown() override {
    if (Db) sqlite3_close(Db);
    if (RoadFile) RoadFile->Close();
    RoadFile = nullptr;
    RdnFixture::TearDown();
  }

  std::set<std::string> OnEngine(const std::vector<std::string>& Numbers) {
    TJivError e;
    const Ref<IRoadFile> temp = TRoadFile::OpenTemp("DATA", "_RDNSEL", e);
    EXPECT_TRUE(temp) << JivErrorText(e);
    if (!temp) return {};
    const std::string sql = RdnSelectRoadsSql(temp->FetchTableName(), RoadTableName, Numbers);
    if (!sql.empty()) {
      const Ref<IjivQuery> q = Mgr->ExecQuery("eng", "DATA", "", sql, 60000);
      EXPECT_TRUE(q && Mgr->LastError().Number == EmptyJivError.Number) << sql << ": " << Mgr->LastErrorStr();
    }
    std::set<std::string> selected;
    for (const char* n : Roads) {
      TRoadRec r;
      if (temp->ReadRoad(n, r)) {
        selected.insert(r.RoadNumber);
        EXPECT_EQ(r.RoadClass, rcMotorWay2) << "the whole record is copied";
      }
    }
    EXPECT_EQ(temp->FetchDataSource()->GetRecordCount(), int(selected.size()));
    temp->Close();
    return selected;
  }
  std::set<std::string> OnSqlite(const std::vector<std::string>& Numbers) {
    const std::string temp = "<_RDNSEL0001>";
    std::string sql = "DROP TABLE IF EXISTS main.\"" + temp +
                      "\"; CREATE TABLE main.\"" + temp +
                      "\" (RoadNumber TEXT, RoadClass INTEGER, Comment TEXT, CreationTime REAL, "
                      "CreationUser INTEGER, UpdateTime REAL, UpdateUser INTEGER, UNIQUE (RoadNumber));";
    sql += RdnSelectRoadsSql(temp, RoadTableName, Numbers);
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(Db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << sql << ": " << (err ? err : "");
    sqlite3_free(err);
    std::set<std::string> selected;
    sqlite3_stmt* st = nullptr;
    const std::string read = "SELECT RoadNumber, RoadClass FROM main.\"" + temp + "\"";
    if (sqlite3_prepare_v2(Db, read.c_str(), -1, &st, nullptr) == SQLITE_OK) {
      while (sqlite3_step(st) == SQLITE_ROW) {
        selected.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        EXPECT_EQ(sqlite3_column_int(st, 1), 4);
      }
    }
    sqlite3_finalize(st);
    return selected;
  }

  Ref<IRoadFile> RoadFile;
  sqlite3* Db = nullptr;
};

TEST_F(RdnSelectSql, TheEngineAndSqliteSelectTheListedRoads) {
  using TSet = std::set<std::string>;
  const struct {
    std::vector<std::string> Numbers;
    TSet Selected;
  } cases[] = {
      {{"II/35"}, {"II/35"}},                                   // not the road whose number it starts
      {{"II/35", "D1", "III/1"}, {"D1", "II/35", "III/1"}},
      {{"O'R", "x\"y"}, {"O'R", "x\"y"}},                       // quotes stay inside the literals
      {{"Ž 1"}, {"Ž 1"}},
      {{"R52", "I/3"}, {"I/3"}},                                // a number not there adds nothing
      {{"' OR '1'='1"}, {}},                                    // a hostile text is only a number
      {{"D1", "D1"}, {"D1"}},
  };
  for (const auto& c : cases) {
    const TSet engine = OnEngine(c.Numbers), sqlite = OnSqlite(c.Numbers);
    EXPECT_EQ(engine, c.Selected) << c.Numbers.front();
    EXPECT_EQ(sqlite, c.Selected) << c.Numbers.front();
  }
  EXPECT_TRUE(RdnSelectRoadsSql("<t>", RoadTableName, {}).empty()) << "no statement for an empty list";
  EXPECT_TRUE(OnEngine({}).empty());
}

}  // namespace
}  // namespace korvi::stntest
