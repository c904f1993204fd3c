// A compiled query runs again as often as it is asked: with other parameters, bound anew, and after
// the table it reads has changed, each time giving the rows a fresh compile of its text gives, and
// keeping the text it was written with.

#include <gtest/gtest.h>

#include "engine/sqlbuilder/nxsqlCompile.h"
#include "engine/sqlbuilder/tests/StatementTestKit.h"
#include "engine/sqleval/tests/QueryTestKit.h"
#include "engine/sqlrun/nxsqlEngine.h"

using namespace korvi;
using namespace korvi::test;

namespace {

using TRows = std::vector<std::string>;

class CompiledRebinding : public QueryFixture {
protected:
  void SetUp() override {
    QueryFixture::SetUp();
    nxSqlInstallBuilder();
    MakeTable("Trees", {{"Id", nxtInt32}, {"Kind", nxtInt32}, {"Name", nxtNullString, 20}}, {{0}}, true);
    Fill("Trees", {{1, 10, "buk"}, {2, 20, "dub"}, {3, 10, "Buk"}, {4, TVariant::Null(), "lípa"},
                   {5, 20, TVariant::Null()}, {6, 30, "dub"}});
    MakeTable("Kinds", {{"Kind", nxtInt32}, {"Title", nxtNullString, 20}}, {{0}});
    Fill("Kinds", {{10, "listnatý"}, {20, "jehličnatý"}, {40, "keř"}});
  }
  // Runs the compiled query once more with one parameter (none when it is null).
  static TRows Again(TnxSqlBlock& aBlock, TnxSqlTableExp& aQuery, TnxSqlContext& aContext, const TVariant& aParam) {
    if (!aParam.IsNull()) aBlock.SetParameter(0, aParam, nullptr, nxtInt32);
    ++aContext.ContextID;
    return TableRows(aQuery.GetResultTable(&aContext, true));
  }
  // The rows of a fresh compile of the text, and its text when it has run.
  TRows Fresh(const std::string& aText, const TVariant& aParam, std::string* aRunText = nullptr) {
    std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(aText);
    b->BindDatabase(Proxy, nullptr);
    auto* q = dynamic_cast<TnxSqlTableExp*>(b->StatementList().front());
    TRows rows = Again(*b, *q, *Context, aParam);
    if (aRunText) *aRunText = q->ToString();
    return rows;
  }
  // The column names of a result.
  static std::string Columns(TnxSqlTableProxy* aTable) {
    std::string s;
    for (std::int32_t i = 0; i < aTable->FieldCount(); ++i) s += (i ? "," : "") + aTable->FieldNC(i)->Name();
    return s;
  }
};

TEST_F(CompiledRebinding, ARunAgainGivesTheRowsOfAFreshCompileAndKeepsTheText) {
  // Select lists with and without a star, with expressions, aggregates, a grouping, DISTINCT, a
  // sub-query, and an ORDER BY naming a column of the list by its alias or its place.
  const char* texts[] = {
      "SELECT Id, Name FROM Trees WHERE Kind = ?",
      "SELECT Name, Id FROM Trees WHERE Kind >= ? ORDER BY Name, Id",
      "SELECT Id * 2 + 1 AS D, UPPER(Name) FROM Trees WHERE Kind = ? ORDER BY D DESC",
      "SELECT COUNT(*), MAX(Id), MIN(Name) FROM Trees WHERE Kind = ?",
      "SELECT Kind, COUNT(*) FROM Trees WHERE Kind >= ? GROUP BY Kind ORDER BY 1",
      "SELECT DISTINCT Name FROM Trees WHERE Kind <= ? ORDER BY 1",
      "SELECT Id, (SELECT Title FROM Kinds k WHERE k.Kind = t.Kind) FROM Trees t WHERE t.Kind = ? ORDER BY Id",
      "SELECT TOP 2 Id, COALESCE(Name, 'x') FROM Trees WHERE Kind <> ? ORDER BY Id DESC",
      "SELECT Id, CASE WHEN Name = 'dub' THEN 1 WHEN Kind > 15 THEN 2.5 ELSE Kind END FROM Trees WHERE Kind <> ?",
      "SELECT * FROM Trees WHERE Kind = ?",
      "SELECT t.*, Id FROM Trees t WHERE Kind = ?",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(text);
    auto* q = dynamic_cast<TnxSqlTableExp*>(b->StatementList().front());
    ASSERT_NE(q, nullptr);
    b->BindDatabase(Proxy, nullptr);
    // The text shows a parameter by its value once it has one: compared with a fresh compile's.
    std::string fresh;
    for (int kind : {10, 20, 10, 30}) {
      EXPECT_EQ(Again(*b, *q, *Context, kind), Fresh(text, kind, &fresh)) << kind;
      EXPECT_EQ(q->ToString(), fresh);
    }
    // Bound anew on the same database.
    b->BindDatabase(Proxy, nullptr);
    EXPECT_EQ(Again(*b, *q, *Context, 20), Fresh(text, 20, &fresh));
    EXPECT_EQ(q->ToString(), fresh);
  }
}

TEST_F(CompiledRebinding, ANamedListKeepsItsColumnsWhenTheTableChangesAndAStarFollowsIt) {
  std::unique_ptr<TnxSqlBlock> named = nxSqlCompile("SELECT Name, Id FROM Trees WHERE Kind = 10 ORDER BY Id");
  std::unique_ptr<TnxSqlBlock> star = nxSqlCompile("SELECT * FROM Trees WHERE Kind = 10 ORDER BY Id");
  auto* qn = dynamic_cast<TnxSqlTableExp*>(named->StatementList().front());
  auto* qs = dynamic_cast<TnxSqlTableExp*>(star->StatementList().front());
  ASSERT_TRUE(qn && qs);
  // Each run lets go of the table at its end, as a table changes only when no cursor holds it.
  auto run = [this](TnxSqlBlock& b, TnxSqlTableExp& q) {
    std::string s;
    try {
      b.BindDatabase(Proxy, nullptr);
      ++Context->ContextID;
      TnxSqlTableProxy* t = q.GetResultTable(Context.get(), true);
      s = Columns(t) + ": ";
      for (const std::string& r : TableRows(t)) s += r + ";";
    } catch (const Exception&) {
      s = "error";
    }
    q.Unbind();
    return s;
  };
  EXPECT_EQ(run(*named, *qn), "Name,Id: buk|1;Buk|3;");
  EXPECT_EQ(run(*star, *qs), "Id,Kind,Name: 1|10|buk;3|10|Buk;");

  TnxSqlEngine engine;
  TnxSqlStatement* stmt = NewSqlStatement(engine, Db);
  ASSERT_NE(stmt, nullptr);
  ASSERT_EQ(StatementExec(stmt, "ALTER TABLE Trees ADD COLUMN Height INTEGER"), "");
  ASSERT_EQ(StatementExec(stmt, "UPDATE Trees SET Height = Id * 10"), "");
  EXPECT_EQ(run(*named, *qn), "Name,Id: buk|1;Buk|3;");
  EXPECT_EQ(run(*star, *qs), "Id,Kind,Name,Height: 1|10|buk|10;3|10|Buk|30;");

  // A named column that is gone is an error when the query is bound again; the star reads what is left.
  ASSERT_EQ(StatementExec(stmt, "ALTER TABLE Trees DROP COLUMN Name"), "");
  EXPECT_EQ(run(*named, *qn), "error");
  EXPECT_EQ(run(*star, *qs), "Id,Kind,Height: 1|10|10;3|10|30;");
  // Once it is there again, the same compiled query reads it.
  ASSERT_EQ(StatementExec(stmt, "ALTER TABLE Trees ADD COLUMN Name VARCHAR(20)"), "");
  ASSERT_EQ(StatementExec(stmt, "UPDATE Trees SET Name = 'n' || CAST(Id AS VARCHAR(5))"), "");
  EXPECT_EQ(run(*named, *qn), "Name,Id: n1|1;n3|3;");
  TnxAbstractServerObject::Free(stmt);
}

}  // namespace
