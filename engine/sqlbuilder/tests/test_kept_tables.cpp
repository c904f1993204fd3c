// Tables that statements read stay open for their database's next statements (the engine closing
// inactive tables, as the application runs it): what a later statement reads is what the table
// holds, whatever another session wrote, dropped, made again or restructured meanwhile; a kept
// table gives way to whoever wants it alone, and goes with its database.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/sqlbuilder/nxsqlCompile.h"
#include "engine/sqlbuilder/tests/StatementTestKit.h"
#include "engine/sqleval/tests/QueryTestKit.h"
#include "engine/sqlrun/nxsqlEngine.h"
#include "engine/sqlrun/nxsqlKeptTables.h"

using namespace korvi;
using namespace korvi::test;

namespace {

class KeptTables : public ::testing::Test {
protected:
  // One side: a session with its database on the folder, its statement and its proxy.
  struct TSide {
    TnxServerSession* Session = nullptr;
    TnxServerDatabase* Db = nullptr;
    TnxSqlStatement* Stmt = nullptr;
    TnxSqlDatabaseProxy* Proxy = nullptr;
    std::unique_ptr<TnxSqlContext> Context;
  };

  void SetUp() override {
    // The server's own table cursor, as the application has it.
    TTestTableCursor::Uninstall();
    nxSqlInstallBuilder();
    nxSqlRegisterTableExpNodes();
    for (TSide* s : {&A, &B}) Open(*s);
  }
  void TearDown() override {
    for (TSide* s : {&A, &B}) Close(*s);
  }
  void Open(TSide& s) {
    s.Session = E.Session(10000, "zahradnik");
    s.Db = E.Database(s.Session, Folder.Path);
    s.Stmt = NewSqlStatement(Sql, s.Db);
    s.Proxy = nxSqlDatabaseProxyFor(s.Db, 1029, dmDisabled);
    s.Context = std::make_unique<TnxSqlContext>(s.Proxy, 45000.5, nullptr);
  }
  void Close(TSide& s) {
    if (!s.Session) return;
    s.Context.reset();
    TnxAbstractServerObject::Free(s.Stmt);
    nxSqlReleaseDatabaseProxy(s.Proxy);
    TnxAbstractServerObject::Close(s.Session);
    s = TSide{};
  }
  // The rows of a query of one side, sorted.
  std::vector<std::string> Rows(TSide& s, const std::string& aText) {
    std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(aText);
    auto* q = dynamic_cast<TnxSqlTableExp*>(b->StatementList().front());
    EXPECT_NE(q, nullptr) << aText;
    if (!q) return {};
    b->BindDatabase(s.Proxy, nullptr);
    ++s.Context->ContextID;
    std::vector<std::string> r = TableRows(q->GetResultTable(s.Context.get(), true));
    std::sort(r.begin(), r.end());
    return r;
  }

  // The cursors of the side's database open on table t.
  static int Cursors(TSide& s) {
    TnxPadlockGuard g(s.Db->adCursorsPadlock);
    int n = 0;
    for (TnxAbstractCursor* c = s.Db->adCursorsHead; c; c = c->acDatabaseNext)
      if (auto* sc = dynamic_cast<TnxSqlAbstractCursor*>(c); sc && !sc->IsResultSet && nxSqlSameText(sc->RootName(), "t"))
        ++n;
    return n;
  }

  TTempFolder Folder;
  TEngine E{nxOption(seoCloseInactiveTables)};
  TnxSqlEngine Sql;
  TSide A, B;
};

TEST_F(KeptTables, ALaterStatementReadsWhatAnotherSessionChanged) {
  ASSERT_EQ(StatementExec(A.Stmt, "CREATE TABLE t (id INTEGER, name VARCHAR(20));"
                                  "INSERT INTO t VALUES (1, 'lípa'), (2, 'dub'), (3, 'buk')"),
            "");
  EXPECT_EQ(Rows(A, "SELECT id, name FROM t WHERE id > 1"), (std::vector<std::string>{"2|dub", "3|buk"}));
  // The statement is gone; its table stays open for the database.
  EXPECT_EQ(nxSqlKeptTableCount(A.Db), 1u);
  ASSERT_EQ(StatementExec(B.Stmt, "INSERT INTO t VALUES (4, 'jilm'); UPDATE t SET name = 'javor' WHERE id = 2;"
                                  "DELETE FROM t WHERE id = 3"),
            "");
  EXPECT_EQ(Rows(A, "SELECT id, name FROM t WHERE id > 1"), (std::vector<std::string>{"2|javor", "4|jilm"}));
  EXPECT_EQ(nxSqlKeptTableCount(A.Db), 1u);
}

// Whoever wants the table alone gets it: another session drops it and makes it again with other
// rows, or adds a column to it; the side that kept it reads the new table.
TEST_F(KeptTables, AKeptTableGivesWayToADropAndARestructure) {
  ASSERT_EQ(StatementExec(A.Stmt, "CREATE TABLE t (id INTEGER); INSERT INTO t VALUES (1), (2)"), "");
  EXPECT_EQ(Rows(A, "SELECT id FROM t"), (std::vector<std::string>{"1", "2"}));
  ASSERT_EQ(nxSqlKeptTableCount(A.Db), 1u);
  ASSERT_EQ(StatementExec(B.Stmt, "DROP TABLE t"), "");
  EXPECT_EQ(nxSqlKeptTableCount(A.Db), 0u);
  ASSERT_EQ(StatementExec(B.Stmt, "CREATE TABLE t (id INTEGER, kind INTEGER); INSERT INTO t VALUES (7, 70)"), "");
  EXPECT_EQ(Rows(A, "SELECT id, kind FROM t"), (std::vector<std::string>{"7|70"}));
  ASSERT_EQ(nxSqlKeptTableCount(A.Db), 1u);
  ASSERT_EQ(StatementExec(B.Stmt, "ALTER TABLE t ADD note VARCHAR(10)"), "");
  ASSERT_EQ(StatementExec(B.Stmt, "UPDATE t SET note = 'nová'"), "");
  EXPECT_EQ(Rows(A, "SELECT id, kind, note FROM t"), (std::vector<std::string>{"7|70|nová"}));
  // The side's own exclusive change.
  ASSERT_EQ(StatementExec(A.Stmt, "ALTER TABLE t DROP COLUMN kind"), "");
  EXPECT_EQ(Rows(A, "SELECT * FROM t"), (std::vector<std::string>{"7|nová"}));
}

// A statement that only reads leaves its own cursor to keep the table, wherever it stood (an
// index range read ahead and left after three rows, a table read twice by one join); the table
// is then held by that one cursor, which answers nothing of its past: later statements of both
// sides read and change the table as ever, and a restructure still gets it alone.
TEST_F(KeptTables, AReadingStatementLeavesItsOwnCursorToKeepTheTable) {
  std::string fill = "CREATE TABLE t (id INTEGER, name VARCHAR(20)); INSERT INTO t VALUES (1, 'r1')";
  for (int i = 2; i <= 50; ++i) fill += ", (" + std::to_string(i) + ", 'r" + std::to_string(i) + "')";
  // The index is made last: it wants the table alone, so that nothing keeps it before the reads.
  ASSERT_EQ(StatementExec(A.Stmt, fill + "; CREATE INDEX ix_t ON t (id)"), "");
  ASSERT_EQ(nxSqlKeptTableCount(A.Db), 0u);
  ASSERT_EQ(Cursors(A), 0);
  const std::string top = "SELECT TOP 3 id FROM t WHERE id >= 10 ORDER BY id";
  EXPECT_EQ(Rows(A, top), (std::vector<std::string>{"10", "11", "12"}));
  EXPECT_EQ(nxSqlKeptTableCount(A.Db), 1u);
  EXPECT_EQ(Cursors(A), 1);
  EXPECT_EQ(Rows(A, "SELECT a.id, b.name FROM t a, t b WHERE a.id = b.id AND a.id < 3"),
            (std::vector<std::string>{"1|r1", "2|r2"}));
  EXPECT_EQ(nxSqlKeptTableCount(A.Db), 1u);
  EXPECT_EQ(Cursors(A), 1);
  ASSERT_EQ(StatementExec(B.Stmt, "DELETE FROM t WHERE id BETWEEN 10 AND 11; UPDATE t SET name = 'nový' WHERE id = 12"),
            "");
  EXPECT_EQ(Rows(A, "SELECT TOP 3 id, name FROM t WHERE id >= 10 ORDER BY id"),
            (std::vector<std::string>{"12|nový", "13|r13", "14|r14"}));
  // A writer of the side in a transaction, with the kept cursor beside it.
  ASSERT_EQ(StatementExec(A.Stmt, "START TRANSACTION; UPDATE t SET name = 'starý' WHERE id = 13; COMMIT"), "");
  EXPECT_EQ(Rows(A, "SELECT name FROM t WHERE id = 13"), (std::vector<std::string>{"starý"}));
  ASSERT_EQ(StatementExec(B.Stmt, "ALTER TABLE t ADD note VARCHAR(5)"), "");
  EXPECT_EQ(nxSqlKeptTableCount(A.Db), 0u);
  EXPECT_EQ(Cursors(A), 0);
  EXPECT_EQ(Rows(A, "SELECT COUNT(*) FROM t WHERE note IS NULL"), (std::vector<std::string>{"48"}));
  EXPECT_EQ(Cursors(A), 1);
}

TEST_F(KeptTables, KeptTablesGoWithTheirDatabaseAndTheOldestPastTheLimit) {
  const std::size_t tables = nxSqlMostKeptTables + 3;
  for (std::size_t i = 0; i < tables; ++i) {
    const std::string t = "t" + std::to_string(i);
    ASSERT_EQ(StatementExec(A.Stmt, "CREATE TABLE " + t + " (id INTEGER); INSERT INTO " + t + " VALUES (" +
                                        std::to_string(i) + ")"),
              "");
    EXPECT_EQ(Rows(A, "SELECT id FROM " + t), (std::vector<std::string>{std::to_string(i)}));
  }
  EXPECT_EQ(nxSqlKeptTableCount(A.Db), nxSqlMostKeptTables);
  EXPECT_EQ(nxSqlKeptTableCount(B.Db), 0u);
  TnxServerDatabase* gone = A.Db;
  Close(A);
  EXPECT_EQ(nxSqlKeptTableCount(gone), 0u);
  for (std::size_t i = 0; i < tables; ++i) EXPECT_EQ(StatementExec(B.Stmt, "DROP TABLE t" + std::to_string(i)), "");
}

}  // namespace
