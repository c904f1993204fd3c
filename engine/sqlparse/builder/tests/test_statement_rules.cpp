// The dialect's own rules, through SQL text on small tables: a statement's own time-out, the
// logic of OR, AND and NOT IN, the rows the dialect gives, the refusals when a statement is built
// and the texts of its errors.

#include <algorithm>

#include "engine/sqleval/tests/QueryTestKit.h"
#include "engine/sqlparse/builder/nxsqlCompile.h"
#include "engine/sqlparse/builder/tests/StatementTestKit.h"
#include "rtl/CodePage.h"

using namespace korvi;
using namespace korvi::test;

namespace {

// ---- A statement's own time-out --------------------------------------------------------------

class StatementTimeout : public QueryFixture {
protected:
  void SetUp() override {
    nxSqlInstallBuilder();
    E.Engine->SetActive(false);
    E.Engine->SetSqlEngine(&Sql);
    E.Engine->SetActive(true);
    QueryFixture::SetUp();
    // 60 rows: the cross product below visits 3 600 pairs, so the row builder looks at the
    // deadline several times.
    MakeTable("N", {{"Id", nxtInt32}});
    std::vector<std::vector<TVariant>> rows;
    for (int i = 0; i < 60; ++i) rows.push_back({i});
    Fill("N", rows);
  }
  void TearDown() override {
    QueryFixture::TearDown();
    E.Engine->SetActive(false);
    E.Engine->SetSqlEngine(nullptr);
  }
  // The code and the reply's text of the cross product counted by a statement with aTimeout,
  // allocated by a database opened with aDatabaseTimeout. A time-out below 10 ms has run out at
  // the first look at the deadline, so the outcome does not depend on the machine's speed.
  std::pair<TnxErrorCode, std::string> CountUnder(std::uint32_t aDatabaseTimeout, std::uint32_t aTimeout) {
    TnxServerDatabase* db = E.Database(Session, Folder.Path, nullptr, omReadWrite, smShared, aDatabaseTimeout);
    TnxAbstractStatement* st = nullptr;
    EXPECT_EQ(db->StatementAlloc(st, aTimeout), 0u) << LastMessage();
    if (!st) return {~0u, ""};
    TnxMemoryStream s;
    EXPECT_EQ(st->Prepare(stQuery, u"SELECT COUNT(*) FROM N a, N b WHERE a.Id <> b.Id", &s), 0u)
        << StatementReplyText(s);
    TnxAbstractCursor* c = nullptr;
    TnxMemoryStream reply;
    TnxErrorCode r = st->Exec(c, omReadOnly, &reply);
    std::string text = r != 0 ? StatementReplyText(reply) : "";
    if (c) TnxAbstractServerObject::Free(c);
    TnxAbstractServerObject::Free(st);
    TnxAbstractServerObject::Close(db);
    return {r, text};
  }
  TnxSqlEngine Sql;
};

TEST_F(StatementTimeout, AStatementRunsUnderItsOwnTimeoutNotTheDatabases) {
  TnxServerEngine* engine = E.Engine.get();
  const std::int32_t executed = engine->seExecutedStatements.load();
  // The database's time-out has long run out; the statement's own one has not.
  EXPECT_EQ(CountUnder(1, 600000).first, 0u);
  EXPECT_EQ(CountUnder(1, 0).first, 0u) << "0 is no limit";
  // The database would wait; the statement's own time-out ends the query.
  auto over = CountUnder(600000, 1);
  EXPECT_EQ(over.first, static_cast<TnxErrorCode>(DBIERR_NX_TIMEOUT)) << over.second;
  // Every execution went through the statement's frame and was counted once.
  EXPECT_EQ(engine->seExecutedStatements.load(), executed + 3);
  EXPECT_EQ(engine->seExecutingStatements.load(), 0);
}

}  // namespace
