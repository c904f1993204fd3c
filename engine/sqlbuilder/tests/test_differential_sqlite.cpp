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

// A query used as a value, tied to the changed row by a key: from another table (whose values a
// run may look up once per key), from the changed table itself (whose rows change under it as the
// statement goes on), with keys repeated, missing and Null, in UPDATE, DELETE and a query, and the
// same statement again after its source changed. Both engines agree after every statement.
TEST_F(DifferentialSqlite, KeyedValueQueriesAgreeWhileTheirTablesChange) {
  std::string fill = "INSERT INTO T VALUES ";
  for (int i = 1; i <= 40; ++i)
    fill += (i > 1 ? ", (" : "(") + std::to_string(i) + ", " + (i % 9 == 0 ? std::string("NULL") : std::to_string(i % 7)) +
            ", " + std::to_string(i) + ")";
  const std::string fillS = "INSERT INTO S VALUES (0, 5, 100), (1, 6, 101), (2, 0, NULL), (3, 1, 103), (5, 2, 105)";
  for (const std::string& text : {fill, fillS}) {
    ASSERT_FALSE(Ours(text).Failed) << text;
    ASSERT_FALSE(LiteRun(text).Failed) << text;
  }
  {
    // One prepared statement run twice, its source changed between the runs.
    TnxAbstractStatement* st = nullptr;
    ASSERT_EQ(Engine.ServerStatementAlloc(Db, st, 10000), 0u) << LastMessage();
    auto* again = static_cast<TnxSqlStatement*>(st);
    const std::string text = "UPDATE T SET V = (SELECT S.V FROM S WHERE S.Id = T.K)";
    TnxMemoryStream prepared;
    EXPECT_EQ(again->Prepare(stQuery, Utf8ToUtf16(text), &prepared), 0u);
    for (int run = 0; run < 2 && !HasFailure(); ++run) {
      TnxAbstractCursor* c = nullptr;
      TnxMemoryStream reply;
      EXPECT_EQ(again->Exec(c, omNotOpen, &reply), 0u);
      if (c) TnxAbstractServerObject::Free(c);
      EXPECT_FALSE(LiteRun(text).Failed);
      EXPECT_EQ(OurRows("T"), LiteRows("T")) << "run " << run;
      const std::string change = "UPDATE S SET V = V + 10";
      EXPECT_FALSE(Ours(change).Failed);
      EXPECT_FALSE(LiteRun(change).Failed);
    }
    TnxAbstractServerObject::Free(again);
    if (HasFailure()) return;
  }
  const char* statements[] = {
      "UPDATE T SET V = (SELECT S.V FROM S WHERE S.Id = T.K)",
      "UPDATE T SET V = (SELECT S.V FROM S WHERE S.Id = T.K) + T.Id WHERE T.Id > 10",
      "UPDATE S SET V = 7 WHERE Id = 1",
      // The same statement after its source changed: the new values.
      "UPDATE T SET V = (SELECT S.V FROM S WHERE S.Id = T.K)",
      "UPDATE T SET V = (SELECT S.K FROM S WHERE S.Id = T.V)",
      // The changed table as its own source: each row reads the rows before it as changed.
      "UPDATE T SET V = COALESCE((SELECT b.V FROM T AS b WHERE b.Id = T.K), 0) + 1",
      "UPDATE T SET K = (SELECT b.K FROM T AS b WHERE b.Id = T.K + 1) WHERE T.K IS NOT NULL",
      "UPDATE S SET V = COALESCE((SELECT b.V FROM S AS b WHERE b.Id = S.K), 50) + S.Id",
      "UPDATE S SET V = (SELECT T.V FROM T WHERE T.Id = S.K) WHERE S.Id < 3",
      "DELETE FROM T WHERE V = (SELECT S.V FROM S WHERE S.Id = T.K)",
      "DELETE FROM T WHERE (SELECT S.V FROM S WHERE S.Id = T.K) IS NULL",
  };
  for (const char* text : statements) {
    SCOPED_TRACE(text);
    TOutcome ours = Ours(text), lite = LiteRun(text);
    ASSERT_FALSE(ours.Failed);
    ASSERT_FALSE(lite.Failed);
    EXPECT_EQ(ours.Affected, lite.Affected);
    EXPECT_EQ(OurRows("T"), LiteRows("T"));
    EXPECT_EQ(OurRows("S"), LiteRows("S"));
    if (HasFailure()) return;
  }
}

#else

TEST(DifferentialSqlite, NeedsSQLite) { GTEST_SKIP() << "SQLite's development files are not installed"; }

#endif

}  // namespace
