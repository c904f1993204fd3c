// Random scripts of the data changes both engines have (multi-row INSERT, INSERT ... SELECT,
// UPDATE, DELETE, transactions with COMMIT and ROLLBACK) run on our server statement and on SQLite;
// after every statement both agree in the table's rows, the rows affected and whether it failed.
// Fixed seeds: a difference is reproduced by its seed and step.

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

class DifferentialSqlite : public QueryFixture {
protected:
  void SetUp() override {
    QueryFixture::SetUp();
    nxSqlInstallBuilder();
    MakeTable("T", {{"Id", nxtInt32}, {"K", nxtInt32}, {"V", nxtInt32}}, {{0}}, true);
    MakeTable("S", {{"Id", nxtInt32}, {"K", nxtInt32}, {"V", nxtInt32}}, {{0}}, true);
    TnxAbstractStatement* st = nullptr;
    ASSERT_EQ(Engine.ServerStatementAlloc(Db, st, 10000), 0u) << LastMessage();
    Stmt = static_cast<TnxSqlStatement*>(st);
    ASSERT_EQ(sqlite3_open(":memory:", &Lite), SQLITE_OK);
    LiteRun("CREATE TABLE T (Id INTEGER NOT NULL UNIQUE, K INTEGER, V INTEGER)");
    LiteRun("CREATE TABLE S (Id INTEGER NOT NULL UNIQUE, K INTEGER, V INTEGER)");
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

// One random statement of the kinds both engines have; Id stays in a small range so that keys
// collide, values stay small and sometimes null. aSafe: only statements that cannot fail (no key
// is repeated: new Ids come from aNextId).
std::string RandomChange(std::mt19937& r, bool aSafe, int& aNextId) {
  auto n = [&](int aMax) { return static_cast<int>(r() % static_cast<unsigned>(aMax)); };
  auto value = [&]() { return n(6) == 0 ? std::string("NULL") : std::to_string(n(20)); };
  auto table = [&]() { return n(4) == 0 ? std::string("S") : std::string("T"); };
  auto cond = [&]() {
    const char* ops[] = {"=", "<", ">", "<=", ">=", "<>"};
    const char* cols[] = {"Id", "K", "V"};
    std::string c = std::string(cols[n(3)]) + " " + ops[n(6)] + " " + std::to_string(n(20));
    if (n(3) == 0) c += (n(2) ? " AND " : " OR ") + std::string(cols[n(3)]) + " IS NULL";
    return c;
  };
  switch (n(7)) {
    case 0:
    case 1:
    case 2: {
      std::string s = "INSERT INTO " + table() + " VALUES ";
      const int rows = 1 + n(3);
      for (int i = 0; i < rows; ++i)
        s += (i ? ", (" : "(") + std::to_string(aSafe ? aNextId++ : n(30)) + ", " + value() + ", " + value() + ")";
      return s;
    }
    case 3:
      if (aSafe) return "DELETE FROM S WHERE " + cond();
      return "INSERT INTO S SELECT Id + " + std::to_string(n(40)) + ", K, V FROM T WHERE " + cond();
    case 4:
    case 5: {
      const char* sets[] = {"K = K + 1", "V = NULL", "V = K * 2", "K = 3, V = V - 1"};
      return "UPDATE " + table() + " SET " + sets[n(4)] + (n(4) ? " WHERE " + cond() : std::string());
    }
    default:
      return "DELETE FROM " + table() + (n(5) ? " WHERE " + cond() : std::string());
  }
}

TEST_F(DifferentialSqlite, DataChangesAgreeAfterEveryStatement) {
  int compared = 0, transactions = 0;
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::mt19937 r(seed);
    int nextId = 1000;
    ASSERT_FALSE(Ours("DELETE FROM T; DELETE FROM S").Failed);
    ASSERT_FALSE(LiteRun("DELETE FROM T; DELETE FROM S").Failed);
    for (int step = 0; step < 60; ++step) {
      std::string text;
      const bool transaction = r() % 8 == 0;
      if (transaction) {
        // A transaction is one script: its statements, then COMMIT or ROLLBACK.
        const bool commit = r() % 2 == 0;
        std::string body;
        for (int i = 0, k = 2 + static_cast<int>(r() % 3); i < k; ++i) body += RandomChange(r, true, nextId) + "; ";
        text = "START TRANSACTION; " + body + (commit ? "COMMIT" : "ROLLBACK");
        ++transactions;
        SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step) + ": " + text);
        EXPECT_FALSE(Ours(text).Failed);
        EXPECT_FALSE(LiteRun("BEGIN; " + body + (commit ? "COMMIT" : "ROLLBACK")).Failed);
      } else {
        text = RandomChange(r, false, nextId);
        SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step) + ": " + text);
        TOutcome ours = Ours(text), lite = LiteRun(text);
        EXPECT_EQ(ours.Failed, lite.Failed);
        if (!ours.Failed && !lite.Failed) {
          EXPECT_EQ(ours.Affected, lite.Affected);
        }
      }
      ++compared;
      EXPECT_EQ(OurRows("T"), LiteRows("T")) << text;
      EXPECT_EQ(OurRows("S"), LiteRows("S")) << text;
      if (HasFailure()) return;
    }
  }
  std::printf("scripts compared: %d (of them transactions: %d)\n", compared, transactions);
}

#else

TEST(DifferentialSqlite, NeedsSQLite) { GTEST_SKIP() << "SQLite's development files are not installed"; }

#endif

}  // namespace
