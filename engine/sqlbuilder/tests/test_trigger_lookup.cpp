// Data changes ask whether their database has triggers at all: once, and again only after a
// trigger was made or dropped, by this session or by another one on the same folder.

#include "engine/server/nxsrBaseServerEngine.h"
#include "engine/sqleval/tests/QueryTestKit.h"
#include "engine/sqlbuilder/nxsqlCompile.h"
#include "engine/sqlbuilder/tests/StatementTestKit.h"
#include "engine/sqlrun/nxsqlEngine.h"

using namespace korvi;
using namespace korvi::test;

namespace {

// Counts the server's look-ups of the trigger table.
class TTriggerTableLookups : public TnxBaseEngineExtender {
public:
  TTriggerTableLookups(TnxExtendableServerObject* aObject, int& aCount)
      : TnxBaseEngineExtender(nullptr, aObject, {eaTableExists}), Count(aCount) {}
  TnxErrorCode Notify(TnxEngineAction aAction, bool aBefore, const TVarRecs& aArgs) override {
    if (aAction == eaTableExists && aBefore && !aArgs.empty() && aArgs[0].AsString() == "$SQL$TRIGGERS") ++Count;
    return 0;
  }
  int& Count;
};

class TriggerLookup : public QueryFixture {
protected:
  void SetUp() override {
    QueryFixture::SetUp();
    nxSqlInstallBuilder();
    Stmt = NewStatement(Db);
  }
  void TearDown() override {
    TnxAbstractServerObject::Free(Stmt);
    QueryFixture::TearDown();
  }
  TnxSqlStatement* NewStatement(TnxAbstractDatabase* aDb) {
    TnxAbstractStatement* st = nullptr;
    EXPECT_EQ(Engine.ServerStatementAlloc(aDb, st, 10000), 0u) << LastMessage();
    return static_cast<TnxSqlStatement*>(st);
  }
  std::vector<std::string> TableContents(const std::string& aTable) {
    auto t = Open(aTable);
    return TableRows(t.get());
  }
  TnxSqlEngine Engine;
  TnxSqlStatement* Stmt = nullptr;
};

TEST_F(TriggerLookup, ChangesAskOnceAndSeeATriggerOfAnotherSession) {
  ASSERT_EQ(StatementExec(Stmt, "CREATE TABLE Trees (Id INT, Kind INT)"), "");
  ASSERT_EQ(StatementExec(Stmt, "CREATE TABLE Changes (Id INT)"), "");
  int lookups = 0;
  new TTriggerTableLookups(Db, lookups);  // the database owns its extenders
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(StatementExec(Stmt, "INSERT INTO Trees VALUES (" + std::to_string(i) + ", 1)"), "");
    ASSERT_EQ(StatementExec(Stmt, "UPDATE Trees SET Kind = 2 WHERE Id = " + std::to_string(i)), "");
  }
  ASSERT_EQ(StatementExec(Stmt, "DELETE FROM Trees WHERE Id >= 10"), "");
  EXPECT_LE(lookups, 1) << "41 data changes without a trigger table";

  // A second session on the same folder makes a trigger; the first one's next insert fires it.
  auto* other = E.Session(600000, "druhy");
  TnxAbstractDatabase* otherDb = E.Database(other, Folder.Path, nullptr, omReadWrite, smShared, 600000);
  TnxSqlStatement* otherStmt = NewStatement(otherDb);
  ASSERT_EQ(StatementExec(otherStmt,
                          "CREATE TRIGGER trIns AFTER INSERT ON Trees BEGIN INSERT INTO Changes VALUES (NEW.Id); END"),
            "");
  ASSERT_EQ(StatementExec(Stmt, "INSERT INTO Trees VALUES (100, 1)"), "");
  EXPECT_EQ(TableContents("Changes"), std::vector<std::string>{"100"});
  // Dropped there, it fires no more here.
  ASSERT_EQ(StatementExec(otherStmt, "DROP TRIGGER trIns"), "");
  ASSERT_EQ(StatementExec(Stmt, "INSERT INTO Trees VALUES (101, 1)"), "");
  EXPECT_EQ(TableContents("Changes"), std::vector<std::string>{"100"});
  TnxAbstractServerObject::Free(otherStmt);
  TnxAbstractServerObject::Close(otherDb);
  TnxAbstractServerObject::Close(other);
}

}  // namespace
