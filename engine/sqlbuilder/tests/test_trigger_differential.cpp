// Triggers against SQLite: the same table with the same row triggers (AFTER INSERT, AFTER UPDATE OF
// a column, BEFORE DELETE with a condition, AFTER DELETE changing another table, and a BEFORE
// INSERT that fails on one value) runs random INSERT, UPDATE and DELETE statements in both engines;
// after every statement the table, the log the triggers write, the rows affected and the failures
// agree. Fixed seeds: a difference is reproduced by its seed and step.

#include <algorithm>
#include <cstring>
#include <random>

#include "engine/sqleval/tests/QueryTestKit.h"
#include "engine/sqlbuilder/nxsqlCompile.h"
#include "engine/sqlbuilder/tests/StatementTestKit.h"
#include "engine/sqlrun/nxsqlEngine.h"
#include "rtl/CodePage.h"

#ifdef KORVI_TEST_SQLITE
#include <sqlite3.h>
#endif

using namespace korvi;
using namespace korvi::test;

namespace {

#ifdef KORVI_TEST_SQLITE

class TriggerDifferential : public QueryFixture {
protected:
  void SetUp() override {
    QueryFixture::SetUp();
    nxSqlInstallBuilder();
    MakeTable("T", {{"Id", nxtInt32}, {"K", nxtInt32}, {"V", nxtInt32}}, {{0}}, true);
    MakeTable("L", {{"Id", nxtInt32}, {"K", nxtInt32}, {"V", nxtInt32}});
    TnxAbstractStatement* st = nullptr;
    ASSERT_EQ(Engine.ServerStatementAlloc(Db, st, 10000), 0u) << LastMessage();
    Stmt = static_cast<TnxSqlStatement*>(st);
    ASSERT_EQ(sqlite3_open(":memory:", &Lite), SQLITE_OK);
    ASSERT_FALSE(LiteRun("CREATE TABLE T (Id INTEGER NOT NULL UNIQUE, K INTEGER, V INTEGER)").Failed);
    ASSERT_FALSE(LiteRun("CREATE TABLE L (Id INTEGER, K INTEGER, V INTEGER)").Failed);
    // Per trigger: our text, SQLite's. UPDATE OF fires here only when the value changed; SQLite
    // fires when the column is set, so its trigger says so in its WHEN.
    const std::pair<const char*, const char*> triggers[] = {
        {"CREATE TRIGGER tIns AFTER INSERT ON T BEGIN INSERT INTO L VALUES (NEW.Id, 1, NEW.K); END",
         "CREATE TRIGGER tIns AFTER INSERT ON T BEGIN INSERT INTO L VALUES (NEW.Id, 1, NEW.K); END"},
        {"CREATE TRIGGER tUpd AFTER UPDATE OF K ON T BEGIN INSERT INTO L VALUES (NEW.Id, 2, OLD.K); END",
         "CREATE TRIGGER tUpd AFTER UPDATE OF K ON T WHEN OLD.K IS NOT NEW.K BEGIN INSERT INTO L VALUES (NEW.Id, 2, OLD.K); "
         "END"},
        {"CREATE TRIGGER tDel BEFORE DELETE ON T WHEN (OLD.V > 10) BEGIN INSERT INTO L VALUES (OLD.Id, 3, OLD.V); END",
         "CREATE TRIGGER tDel BEFORE DELETE ON T WHEN OLD.V > 10 BEGIN INSERT INTO L VALUES (OLD.Id, 3, OLD.V); END"},
        {"CREATE TRIGGER tGone AFTER DELETE ON T BEGIN DELETE FROM L WHERE Id = OLD.Id AND K = 2; END",
         "CREATE TRIGGER tGone AFTER DELETE ON T BEGIN DELETE FROM L WHERE Id = OLD.Id AND K = 2; END"},
        {"CREATE TRIGGER tStop BEFORE INSERT ON T WHEN (NEW.K = 19) BEGIN SIGNAL 'K 19'; END",
         "CREATE TRIGGER tStop BEFORE INSERT ON T WHEN NEW.K = 19 BEGIN SELECT RAISE(ABORT, 'K 19'); END"},
    };
    for (const auto& [ours, lite] : triggers) {
      ASSERT_FALSE(Ours(ours).Failed) << ours;
      ASSERT_FALSE(LiteRun(lite).Failed) << lite;
    }
  }
  void TearDown() override {
    sqlite3_close(Lite);
    TnxAbstractServerObject::Free(Stmt);
    QueryFixture::TearDown();
  }
  using TOutcome = TStatementOutcome;
  TOutcome Ours(const std::string& aText) { return StatementOutcome(Stmt, aText); }
  TOutcome LiteRun(const std::string& aText) { return LiteOutcome(Lite, aText); }
  std::vector<std::string> OurRows(const std::string& aTable) {
    auto t = Open(aTable);
    std::vector<std::string> rows = TableRows(t.get());
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  std::vector<std::string> LiteRows(const std::string& aTable) { return LiteIdKVRows(Lite, aTable); }
  TnxSqlEngine Engine;
  TnxSqlStatement* Stmt = nullptr;
  sqlite3* Lite = nullptr;
};

// A random change of T: keys collide, values are small and sometimes null, and K sometimes hits
// the value the failing trigger refuses.
std::string RandomTriggerChange(std::mt19937& r) {
  auto n = [&](int aMax) { return static_cast<int>(r() % static_cast<unsigned>(aMax)); };
  auto value = [&]() { return n(6) == 0 ? std::string("NULL") : std::to_string(n(20)); };
  auto cond = [&]() {
    const char* ops[] = {"=", "<", ">", "<>"};
    const char* cols[] = {"Id", "K", "V"};
    return std::string(cols[n(3)]) + " " + ops[n(4)] + " " + std::to_string(n(20));
  };
  switch (n(6)) {
    case 0:
    case 1:
    case 2: {
      std::string s = "INSERT INTO T VALUES ";
      for (int i = 0, rows = 1 + n(3); i < rows; ++i)
        s += (i ? ", (" : "(") + std::to_string(n(25)) + ", " + value() + ", " + value() + ")";
      return s;
    }
    case 3:
    case 4: {
      const char* sets[] = {"K = K + 1", "V = V + 3", "K = 3", "K = K, V = NULL"};
      return std::string("UPDATE T SET ") + sets[n(4)] + (n(4) ? " WHERE " + cond() : std::string());
    }
    default:
      return "DELETE FROM T" + (n(3) ? " WHERE " + cond() : std::string());
  }
}

TEST_F(TriggerDifferential, TablesAndTriggerLogsAgreeAfterEveryStatement) {
  int compared = 0, failures = 0;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::mt19937 r(seed);
    ASSERT_FALSE(Ours("DELETE FROM T; DELETE FROM L").Failed);
    ASSERT_FALSE(LiteRun("DELETE FROM T; DELETE FROM L").Failed);
    for (int step = 0; step < 50; ++step) {
      const std::string text = RandomTriggerChange(r);
      SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step) + ": " + text);
      TOutcome ours = Ours(text), lite = LiteRun(text);
      EXPECT_EQ(ours.Failed, lite.Failed);
      if (!ours.Failed && !lite.Failed) {
        EXPECT_EQ(ours.Affected, lite.Affected);
      }
      failures += ours.Failed;
      ++compared;
      EXPECT_EQ(OurRows("T"), LiteRows("T"));
      EXPECT_EQ(OurRows("L"), LiteRows("L"));
      if (HasFailure()) return;
    }
  }
  std::printf("statements compared: %d (failed in both: %d)\n", compared, failures);
}

// A value read by key from a table that a trigger of the changed table writes: each row reads the
// value as the triggers of the rows before it left it, whether or not its key was read before.
TEST_F(TriggerDifferential, KeyedValuesSeeWhatTheTriggersOfEarlierRowsWrote) {
  MakeTable("C", {{"Id", nxtInt32}, {"K", nxtInt32}, {"V", nxtInt32}}, {{0}}, true);
  ASSERT_FALSE(LiteRun("CREATE TABLE C (Id INTEGER NOT NULL UNIQUE, K INTEGER, V INTEGER)").Failed);
  for (const char* text : {"INSERT INTO C VALUES (1, 0, 10), (2, 0, 20), (3, 0, 30)",
                           "CREATE TRIGGER tCount AFTER UPDATE OF V ON T BEGIN UPDATE C SET V = V + 1 WHERE Id = NEW.K; END",
                           "INSERT INTO T VALUES (1, 1, 0), (2, 2, 0), (3, 1, 0), (4, 1, 0), (5, 3, 0), (6, 2, 0), (7, 1, 0)"}) {
    ASSERT_FALSE(Ours(text).Failed) << text;
    ASSERT_FALSE(LiteRun(text).Failed) << text;
  }
  const std::string text = "UPDATE T SET V = (SELECT C.V FROM C WHERE C.Id = T.K)";
  ASSERT_FALSE(Ours(text).Failed);
  ASSERT_FALSE(LiteRun(text).Failed);
  EXPECT_EQ(OurRows("T"), LiteRows("T"));
  EXPECT_EQ(OurRows("C"), LiteRows("C"));
}

#else

TEST(TriggerDifferential, NeedsSQLite) { GTEST_SKIP() << "SQLite's development files are not installed"; }

#endif

}  // namespace
