// The dialect's own rules, through SQL text on small tables: a statement's own time-out, the
// logic of OR, AND and NOT IN, the rows the dialect gives, the refusals when a statement is built
// and the texts of its errors.

#include <algorithm>

#include "engine/sqleval/tests/QueryTestKit.h"
#include "engine/sqlbuilder/nxsqlCompile.h"
#include "engine/sqlbuilder/tests/StatementTestKit.h"
#include "engine/sqlrun/nxsqlStatementMemory.h"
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

// ---- Queries on small tables, each with the dialect's answer ----------------------------------

class DialectRules : public QueryFixture {
protected:
  void SetUp() override {
    QueryFixture::SetUp();
    nxSqlInstallBuilder();
    MakeTable("L", {{"Id", nxtInt32}, {"A", nxtInt32}, {"B", nxtInt32}, {"S", nxtNullString, 20}}, {{0}}, true);
    Fill("L", {{1, TVariant::Null(), 1, "Vinohradská"}, {2, TVariant::Null(), 9, "lípa"}, {3, 1, 1, "dub"},
               {4, -1, 1, TVariant::Null()}});
    MakeTable("V", {{"V", nxtInt32}});
    Fill("V", {{1}, {TVariant::Null()}});
    TnxAbstractStatement* st = nullptr;
    ASSERT_EQ(Sql.ServerStatementAlloc(Db, st, 0), 0u) << LastMessage();
    Stmt = static_cast<TnxSqlStatement*>(st);
  }
  void TearDown() override {
    TnxAbstractServerObject::Free(Stmt);
    QueryFixture::TearDown();
  }
  using TRows = std::vector<std::string>;
  // The rows, or for an expected error whether the error text holds the expected one.
  void ExpectRows(const std::string& aText, const TRows& aWant) {
    TRows got = Rows(aText);
    if (aWant.size() == 1 && aWant[0].rfind("error: ", 0) == 0 && got.size() == 1 &&
        got[0].find(aWant[0].substr(7)) != std::string::npos)
      return;
    EXPECT_EQ(got, aWant) << aText;
  }
  // The rows of a query run through the SQL statement, or "error: " and its text.
  TRows Rows(const std::string& aText) {
    TnxMemoryStream s;
    if (Stmt->Prepare(stQuery, Utf8ToUtf16(aText), &s) != 0) return {"error: " + StatementReplyText(s)};
    TnxAbstractCursor* c = nullptr;
    TnxMemoryStream reply;
    TnxErrorCode r = Stmt->Exec(c, omReadOnly, &reply);
    if (r != 0) {
      if (c) TnxAbstractServerObject::Free(c);
      return {"error: " + StatementReplyText(reply)};
    }
    if (!c) return {};
    auto* rows = dynamic_cast<TnxSqlAbstractCursor*>(c);
    if (!rows) {
      TnxAbstractServerObject::Free(c);
      return {"no cursor"};
    }
    TnxSqlTableProxy t(nullptr, Proxy, rows, "", "", somReadOnly, false);
    return TableRows(&t);
  }
  TnxSqlEngine Sql;
  TnxSqlStatement* Stmt = nullptr;
};

struct TRuleCase {
  const char* Text;
  std::vector<std::string> Rows;
};

// A term is its first factor that is not true; an expression is true when a term is true, else
// the value of its last term. NOT over a Null predicate stays unknown.
TEST_F(DialectRules, OrAndAndFollowTheDialectsLogic) {
  const TRuleCase cases[] = {
      {"SELECT Id FROM L WHERE NOT (A > 0 OR B > 5) ORDER BY Id", {"1", "4"}},
      {"SELECT Id FROM L WHERE NOT (B > 5 OR A > 0) ORDER BY Id", {"4"}},
      {"SELECT Id FROM L WHERE NOT (A > 0 AND B > 5) ORDER BY Id", {"3", "4"}},
      {"SELECT Id FROM L WHERE NOT (B > 5 AND A > 0) ORDER BY Id", {"1", "3", "4"}},
      {"SELECT Id, (A > 0 OR B > 5), (B > 5 OR A > 0), (A > 0 AND B > 5), (B > 5 AND A > 0) FROM L ORDER BY Id",
       {"1|0|∅|∅|0", "2|1|1|∅|∅", "3|1|1|0|0", "4|0|0|0|0"}},
      {"SELECT Id FROM L WHERE NOT A > 0 ORDER BY Id", {"4"}},
      // The statement's rewrites leave a negated condition as written: distributing its AND over
      // the OR would put B's false terms last and turn tree 1's unknown into false.
      {"SELECT Id FROM L WHERE NOT (A > 0 AND (B > 5 OR B < 0)) ORDER BY Id", {"3", "4"}},
  };
  for (const TRuleCase& c : cases) ExpectRows(c.Text, c.Rows);
}

// NOT IN over a sub-query finds the values that no row holds, Null rows or not; a Null value
// stays unknown.
TEST_F(DialectRules, InOverASubqueryPassesOverNullRows) {
  const TRuleCase cases[] = {
      {"SELECT Id FROM L WHERE Id NOT IN (SELECT V FROM V) ORDER BY Id", {"2", "3", "4"}},
      {"SELECT Id FROM L WHERE Id IN (SELECT V FROM V) ORDER BY Id", {"1"}},
      {"SELECT Id FROM L WHERE A NOT IN (SELECT V FROM V) ORDER BY Id", {"4"}},
      {"SELECT Id FROM L WHERE A IN (SELECT V FROM V) ORDER BY Id", {"3"}},
      {"SELECT Id, Id NOT IN (SELECT V FROM V), A NOT IN (SELECT V FROM V) FROM L ORDER BY Id",
       {"1|0|∅", "2|1|∅", "3|1|0", "4|1|1"}},
      {"SELECT Id FROM L WHERE Id NOT IN (1, NULL) ORDER BY Id", {"2", "3", "4"}},
  };
  for (const TRuleCase& c : cases) ExpectRows(c.Text, c.Rows);
}

// The rows and values the dialect gives: row numbers, null filters of ORDER BY, EXCEPT, the case
// of LIKE over UPPER, CHAR padding, AVG over no rows, CASE types and a session's own table.
TEST_F(DialectRules, RowsAsTheDialectGivesThem) {
  const TRuleCase cases[] = {
      {"SELECT SYSTEM_ROW#, Id FROM L WHERE Id > 1 ORDER BY Id DESC", {"1|4", "2|3", "3|2"}},
      {"SELECT Id, SYSTEM_ROW# FROM L WHERE Id < 3 ORDER BY Id", {"1|∅", "2|∅"}},
      {"SELECT Id FROM L ORDER BY A NO NULLS", {"4", "3"}},
      {"SELECT Id FROM L ORDER BY A NULLS ONLY, Id", {"1", "2"}},
      {"SELECT B FROM L EXCEPT SELECT 9 FROM V ORDER BY 1", {"1", "1", "1"}},
      {"SELECT B FROM L EXCEPT ALL SELECT V FROM V ORDER BY 1", {"1", "1", "9"}},
      {"SELECT Id FROM L WHERE UPPER(S) LIKE '%Á'", {"1"}},
      {"SELECT CAST('ab' AS CHAR(5)) || '|', CHAR_LENGTH(CAST('ab' AS CHAR(5))), CAST('ab' AS VARCHAR(5)) || '|', "
       "CAST('ab' AS CHAR VARYING(5)) || '|' FROM L WHERE Id = 1",
       {"ab   ||5|ab||ab|"}},
      {"SELECT AVG(A), AVG(CAST(A AS DOUBLE PRECISION)), SUM(A), COUNT(A) FROM L WHERE Id > 10", {"0|∅|∅|0"}},
      {"SELECT CASE WHEN A > 0 THEN 1 ELSE 'x' END FROM L",
       {"error: Error: Type mismatch between cases in CASE statement"}},
  };
  for (const TRuleCase& c : cases) ExpectRows(c.Text, c.Rows);
}

// Row numbers come with rows that are written straight into a table or read without a sort as
// well: the straight paths left SYSTEM_ROW# Null, and a query's rows copied into a table keyed
// by their number broke its key.
TEST_F(DialectRules, RowNumbersOfPlainScansAndOfInsertedRows) {
  ExpectRows("SELECT SYSTEM_ROW#, Id FROM L", {"1|1", "2|2", "3|3", "4|4"});
  EXPECT_EQ(Rows("CREATE TABLE N (R INTEGER, I INTEGER)"), TRows{});
  EXPECT_EQ(Rows("INSERT INTO N SELECT SYSTEM_ROW#, Id FROM L WHERE Id > 1"), TRows{});
  ExpectRows("SELECT R, I FROM N ORDER BY R", {"1|2", "2|3", "3|4"});
}

// CHAR(n) pads in its text form too, so that a statement read back from its text pads alike.
TEST_F(DialectRules, AFixedLengthCastKeepsItsLengthInItsText) {
  std::unique_ptr<TnxSqlBlock> b = nxSqlCompile("SELECT CAST(S AS CHAR(5)), CAST(S AS VARCHAR(5)) FROM L");
  const std::string text = b->StatementList().front()->ToString();
  EXPECT_NE(text.find("AS CHAR(5)"), std::string::npos) << text;
  EXPECT_NE(text.find("AS NULLSTRING(5)"), std::string::npos) << text;
  std::unique_ptr<TnxSqlBlock> again = nxSqlCompile(text);
  EXPECT_TRUE(again->StatementList().front()->Equals(b->StatementList().front())) << text;
}

TEST_F(DialectRules, ALocalTemporaryTableServesItsSession) {
  EXPECT_EQ(Rows("CREATE LOCAL TEMPORARY TABLE #t (X INT)"), TRows{});
  EXPECT_EQ(Rows("INSERT INTO #t VALUES (1), (2)"), TRows{});
  EXPECT_EQ(Rows("SELECT X FROM #t ORDER BY X"), (TRows{"1", "2"}));
}

// An aggregate may stand inside an expression of the select list or of HAVING: the columns it
// reads are the group's rows', so they need not be grouped.
// A routine whose SQL-data access indicator does not say that it reads is refused when its body
// holds a SELECT; READS SQL DATA takes it.
TEST_F(DialectRules, ARoutineThatReadsSaysSo) {
  ExpectRows("CREATE FUNCTION c1() RETURNS INT CONTAINS SQL BEGIN RETURN (SELECT COUNT(*) FROM L); END",
             {"error: Only routines with READS or MODIFIES SQL DATA in their SQL-data access indicator may invoke SELECT"});
  ExpectRows("CREATE FUNCTION c3() RETURNS INT READS SQL DATA BEGIN RETURN (SELECT COUNT(*) FROM L); END", {});
  ExpectRows("SELECT c3() FROM L WHERE Id = 1", {"4"});
}

// A script's statements see the temporary tables its statements before them made; a table that
// is still missing when its statement runs is refused there.
TEST_F(DialectRules, AScriptReadsTheTemporaryTablesItMakes) {
  ExpectRows("CREATE LOCAL TEMPORARY TABLE #s (X INT); INSERT INTO #s VALUES (3), (4); SELECT X FROM #s ORDER BY X",
             {"3", "4"});
  ExpectRows("CREATE TABLE ##d (X INT); INSERT INTO ##d VALUES (5); SELECT X * 2 FROM ##d", {"10"});
  ExpectRows("SELECT COUNT(*) FROM L; SELECT X FROM #nikde", {"error: Unable to open table: \"#nikde\""});
  ExpectRows("SELECT X FROM #nikde", {"error: Unable to open table: \"#nikde\""});
}

TEST_F(DialectRules, AggregatesInsideExpressionsReadTheGroupsRows) {
  const TRuleCase cases[] = {
      {"SELECT SUM(B) / COUNT(B), SUM(B) * 2, COALESCE(MAX(A), 0), COALESCE(MAX(A), 0) + MIN(B) FROM L", {"3|24|1|2"}},
      {"SELECT SUM(B) * 2, COALESCE(MAX(A), 0) FROM L WHERE Id > 10", {"∅|0"}},
      {"SELECT CASE WHEN SUM(B) > 10 THEN 'víc' ELSE 'míň' END, -MIN(Id) FROM L", {"víc|-1"}},
      {"SELECT B, SUM(Id) * 10, COALESCE(MAX(A), -9), COUNT(*) + B FROM L GROUP BY B ORDER BY B",
       {"1|80|1|4", "9|20|-9|10"}},
      {"SELECT B FROM L GROUP BY B HAVING SUM(Id) * 2 > 10", {"1"}},
      // In a sub-query, with the outer query's column beside the aggregate.
      {"SELECT Id, (SELECT SUM(V) * 2 + L.Id FROM V) FROM L WHERE Id < 3 ORDER BY Id", {"1|3", "2|4"}},
  };
  for (const TRuleCase& c : cases) ExpectRows(c.Text, c.Rows);
}

// EXCEPT compares whole rows, which a large object cannot take part in; UNION keeps them.
TEST_F(DialectRules, ExceptRefusesLargeObjectColumns) {
  EXPECT_EQ(Rows("CREATE TABLE M (A INTEGER, M CLOB)"), TRows{});
  EXPECT_EQ(Rows("INSERT INTO M VALUES (1, 'poznámka')"), TRows{});
  ExpectRows("SELECT M FROM M EXCEPT SELECT M FROM M",
             {"error: All columns participating in an EXCEPT statement must be sortable (M)"});
  ExpectRows("SELECT A, M FROM M EXCEPT ALL SELECT A, M FROM M WHERE A > 1",
             {"error: All columns participating in an EXCEPT statement must be sortable (M)"});
  ExpectRows("SELECT A, M FROM M UNION ALL SELECT A, M FROM M", {"1|poznámka", "1|poznámka"});
  ExpectRows("SELECT A FROM M EXCEPT SELECT A FROM M WHERE A > 1", {"1"});
}

// What the dialect refuses when a statement is built, and the texts of its errors.
TEST_F(DialectRules, RefusalsAndTheirTexts) {
  const TRuleCase cases[] = {
      {"SELECT Id FROM L WHERE A = NULL", {"error: Comparing against literal NULL is not allowed ( at line 1, pos "}},
      {"SELECT Id FROM L WHERE A <> NULL", {"error: ). Use an IS NULL test instead"}},
      {"SELECT SUM(MAX(A)) FROM L", {"error: Aggregate functions may not be nested"}},
      {"SELECT SUM(S) FROM L", {"error: The SUM aggregate function requires a numeric expression as its argument."}},
      {"SELECT AVG(S) FROM L", {"error: The AVG aggregate function requires a numeric expression as its argument."}},
      {"SELECT SUM(CAST(A AS BOOLEAN)) FROM L", {"error: The SUM aggregate function requires a numeric expression as its argument."}},
      // A result column that is an ungrouped column alone is refused by the select list's check;
      // one inside an expression by the grouping's.
      {"SELECT S, COUNT(*) FROM L",
       {"error: Error in statement: Column references must either be in aggregate functions or grouped on: \"S\""}},
      {"SELECT B, COUNT(*) FROM L GROUP BY A",
       {"error: Error in statement: Column references must either be in aggregate functions or grouped on: \"B\""}},
      {"SELECT SUM(A) + A FROM L",
       {"error: The column reference \"A\" must either appear in the grouping list or in an aggregate expression"}},
      {"SELECT B, SUM(Id) * A FROM L GROUP BY B",
       {"error: The column reference \"A\" must either appear in the grouping list or in an aggregate expression"}},
      {"SELECT Id, COUNT(*) FROM L GROUP BY Id, Id", {"error: Duplicate Group by item: Id"}},
      {"SELECT Id FROM L UNION SELECT Id, A FROM L", {"error: Column number mismatch in UNION/EXCEPT/INTERCEPT statement:\""}},
      {"SELECT Id FROM L EXCEPT SELECT Id, A FROM L", {"error: Column number mismatch in UNION/EXCEPT/INTERCEPT statement:\""}},
      {"SELECT (SELECT V FROM V) FROM L WHERE Id = 1",
       {"error: First two row values in sub-query result were: (1),(<null>)"}},
      {"SELECT (SELECT V FROM V) FROM L WHERE Id = 1", {"error: Scalar sub-query expected:\""}},
      {"SELECT Id FROM L WHERE Id IN (SELECT V, V FROM V)", {"error: Error in IN clause: Single-column query expected"}},
      // Only CROSS JOIN goes without a condition; NATURAL takes none.
      {"SELECT L.Id FROM L JOIN V", {"error: Error in statement: ON or USING clause expected"}},
      {"SELECT L.Id FROM L LEFT JOIN V", {"error: Error in statement: ON or USING clause expected"}},
      {"SELECT L.Id FROM L FULL OUTER JOIN V", {"error: Error in statement: ON or USING clause expected"}},
      {"SELECT a.Id FROM L a NATURAL JOIN L b ON a.Id = b.Id", {"error: Error in statement: ON clause on natural joins not allowed"}},
      {"SELECT a.Id FROM L a NATURAL JOIN L b USING (Id)", {"error: Error in statement: USING clause on natural joins not allowed"}},
      {"SELECT COUNT(*) FROM L CROSS JOIN V", {"8"}},
      // Every column is common: a row with a Null in any of them finds no partner.
      {"SELECT COUNT(*) FROM L a NATURAL JOIN L b", {"1"}},
      // The refusals are of text only: NULL on the left and COUNT over an aggregate stand.
      {"SELECT COUNT(*), SUM(A), AVG(B) FROM L", {"4|0|3"}},
  };
  for (const TRuleCase& c : cases) ExpectRows(c.Text, c.Rows);
}

// The refusals of table and index definitions and their texts; each statement after its refusal
// shows that nothing was changed by it.
TEST_F(DialectRules, DefinitionRefusalsAndTheirTexts) {
  const TRuleCase cases[] = {
      {"DROP TABLE Nikde", {"error: Can't DROP table. No such table:\"Nikde\""}},
      {"DROP TABLE IF EXISTS Nikde", {}},
      {"CREATE TABLE Q BLOCKSIZE 12 (a INT)", {"error: Invalid block size specified for CREATE TABLE"}},
      {"CREATE TABLE Q BLOCKSIZE 4096 (a INT)", {"error: Invalid block size specified for CREATE TABLE"}},
      {"SELECT COUNT(*) FROM Q", {"error: Unable to open table: \"Q\""}},
      {"CREATE TABLE Q BLOCKSIZE 16 (a INT)", {}},
      // A session's own table takes no index once it holds rows.
      {"CREATE LOCAL TEMPORARY TABLE #t (X INT)", {}},
      {"INSERT INTO #t VALUES (1)", {}},
      {"CREATE INDEX it ON #t (X)", {"error: You cannot add an index to a non-empty # table. Use a ## or ### table instead"}},
      {"CREATE TABLE ##g (X INT)", {}},
      {"INSERT INTO ##g VALUES (1)", {}},
      {"CREATE INDEX ig ON ##g (X)", {}},
      // The key a foreign key refers to, and the foreign key's own index, stay while the key does.
      {"CREATE TABLE M (k INT PRIMARY KEY, u INT)", {}},
      {"CREATE UNIQUE INDEX iu ON M (u)", {}},
      {"CREATE TABLE D (k INT REFERENCES M (k), u INT, CONSTRAINT fu FOREIGN KEY (u) REFERENCES M (u))", {}},
      {"DROP INDEX M.\"$SQL$PRIMARYKEY$INDEX#0\"",
       {"error: Index \"M\".\"$SQL$PRIMARYKEY$INDEX#0\" cannot be dropped. It is being referenced from table \"D\""}},
      {"DROP INDEX M.iu", {"error: Index \"M\".\"iu\" cannot be dropped. It is being referenced from table \"D\""}},
      {"DROP INDEX D.\"$SQL$FOREIGNKEY$DETAIL$INDEX#0$M\"",
       {"error: Can't drop implicit SQL constraint index with DROP INDEX. Use ALTER TABLE ... DROP CONSTRAINT instead"}},
      {"ALTER TABLE M ADD CONSTRAINT cu UNIQUE (u)", {}},
      {"ALTER TABLE M DROP CONSTRAINT \"$SQL$PRIMARYKEY$INDEX#0\"",
       {"error: Index \"M\".\"$SQL$PRIMARYKEY$INDEX#0\" cannot be dropped. It is being referenced from table \"D\""}},
      {"ALTER TABLE M DROP CONSTRAINT cu", {}},
      {"INSERT INTO M VALUES (1, 10)", {}},
      {"INSERT INTO D VALUES (2, 10)", {"error: "}},
      {"INSERT INTO D VALUES (1, 11)", {"error: "}},
      {"INSERT INTO D VALUES (1, 10)", {}},
      // Without the foreign key on u its index goes.
      {"ALTER TABLE D DROP CONSTRAINT fu", {}},
      {"DROP INDEX M.iu", {}},
      {"SELECT COUNT(*) FROM D", {"1"}},
      // A view's column list names as many columns as its query gives.
      {"CREATE VIEW w (a, b) AS SELECT k FROM M",
       {"error: Mismatch between the number of column in the view definition and in the source table expression"}},
      {"CREATE VIEW w (a, b) AS SELECT k, u FROM M", {}},
      {"SELECT b FROM w", {"10"}},
  };
  for (const TRuleCase& c : cases) ExpectRows(c.Text, c.Rows);
}

// ---- A statement's memory ----------------------------------------------------------------------

// 4 000 rows of about 600 bytes: their cross product's records are far past a few MiB, a hash of
// the table's keyed rows about 2.5 MiB, the statements that read them otherwise are small.
class StatementMemory : public DialectRules {
protected:
  void SetUp() override {
    DialectRules::SetUp();
    MakeTable("M", {{"Id", nxtInt32}, {"K", nxtInt32}, {"S", nxtNullString, 600}});
    std::vector<std::vector<TVariant>> rows;
    for (int i = 0; i < 4000; ++i) rows.push_back({i, i % 50, "řádek " + std::to_string(i)});
    Fill("M", rows);
  }
  void TearDown() override {
    nxSqlSetStatementMemoryBudget(Budget);
    DialectRules::TearDown();
  }
  // The code of a statement run through the SQL statement, and its reply's error text.
  std::pair<TnxErrorCode, std::string> Exec(const std::string& aText) {
    TnxMemoryStream s;
    if (Stmt->Prepare(stQuery, Utf8ToUtf16(aText), &s) != 0) return {~0u, StatementReplyText(s)};
    TnxAbstractCursor* c = nullptr;
    TnxMemoryStream reply;
    const TnxErrorCode r = Stmt->Exec(c, omReadOnly, &reply);
    if (c) TnxAbstractServerObject::Free(c);
    return {r, r != 0 ? StatementReplyText(reply) : ""};
  }
  const std::int64_t Budget = nxSqlStatementMemoryBudget();
};

TEST_F(StatementMemory, AStatementPastItsMemoryFailsAndTheNextOnesRun) {
  // Sorted, its records wait in memory until the last is made.
  const std::string cross = "SELECT a.Id, b.S FROM M a, M b WHERE a.Id < 20 ORDER BY b.S, a.Id";
  nxSqlSetStatementMemoryBudget(std::int64_t(8) << 20);
  const auto [code, text] = Exec(cross);
  EXPECT_EQ(code, static_cast<TnxErrorCode>(DBIERR_NOMEMORY)) << text;
  EXPECT_NE(text.find("Příkaz by přesáhl paměť, kterou smí zabrat (záznamy výsledku"), std::string::npos) << text;
  EXPECT_NE(text.find("smí 8192 KiB)."), std::string::npos) << text;
  // The memory it held went back with it: the statements after it run under the same budget.
  for (int i = 0; i < 2; ++i) {
    ExpectRows("SELECT COUNT(*), MAX(S) FROM M WHERE K = 7", {"80|řádek 957"});
    ExpectRows("SELECT COUNT(*) FROM M a, M b WHERE a.K = b.K AND a.Id < 10", {"800"});
  }
  // Under a budget that holds it, the same statement gives its rows.
  nxSqlSetStatementMemoryBudget(std::int64_t(1) << 30);
  EXPECT_EQ(Exec(cross), std::make_pair(TnxErrorCode(0), std::string()));
}

// The keys a DISTINCT keeps and the records of a result kept without their padding count against
// the statement's memory as the result's other records do: past it the statement fails with the
// text of what it was building, under a budget that holds it the same statement runs.
TEST_F(StatementMemory, DistinctKeysAndCompactRecordsAreCharged) {
  const struct {
    const char* Text;
    std::int64_t Budget;
    const char* What;
  } cases[] = {
      // 200 000 distinct pairs: megabytes of keys beside two blocks of their short records.
      {"SELECT DISTINCT a.Id, b.Id FROM M a, M b WHERE a.Id < 50", std::int64_t(6) << 20, "(klíče různých řádků:"},
      // The long texts without their padding fill part of one block, which is past half a MiB.
      {"SELECT a.S, b.Id FROM M a, M b WHERE a.Id < 3", std::int64_t(512) << 10, "(záznamy výsledku:"},
  };
  for (const auto& c : cases) {
    nxSqlSetStatementMemoryBudget(c.Budget);
    const auto [code, text] = Exec(c.Text);
    EXPECT_EQ(code, static_cast<TnxErrorCode>(DBIERR_NOMEMORY)) << c.Text << ": " << text;
    EXPECT_NE(text.find(c.What), std::string::npos) << c.Text << ": " << text;
    nxSqlSetStatementMemoryBudget(std::int64_t(256) << 20);
    EXPECT_EQ(Exec(c.Text), std::make_pair(TnxErrorCode(0), std::string())) << c.Text;
  }
  ExpectRows("SELECT COUNT(*) FROM (SELECT DISTINCT a.K, b.K FROM M a, M b WHERE a.Id < 50) x", {"2500"});
}

// DISTINCT over values that have no byte key keeps its rows as values: they count against the
// statement's memory as the byte keys do.
TEST_F(StatementMemory, DistinctRowsOfValuesAreCharged) {
  TnxSqlParmDefInternal switchDef;
  TnxSqlContext values(Proxy, 45000.5, nullptr);
  values.DefineLocals({{"$SQL$NO_BYTE_KEYS", &switchDef}});
  values.SetValue("$SQL$NO_BYTE_KEYS", TVariant(1), nullptr);
  // 80 000 distinct rows of an integer and a short text: megabytes as values.
  const std::string text = "SELECT DISTINCT a.Id, b.S FROM M a, M b WHERE a.Id < 20";
  auto run = [&](std::int64_t aBudget) -> std::pair<std::size_t, std::string> {
    nxSqlSetStatementMemoryBudget(aBudget);
    TnxSqlStatementMemoryScope scope;
    std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(text);
    auto* q = dynamic_cast<TnxSqlTableExp*>(b->StatementList().front());
    b->BindDatabase(Proxy, nullptr);
    ++values.ContextID;
    try {
      return {TableRows(q->GetResultTable(&values, true)).size(), ""};
    } catch (const EnxBaseException& e) {
      return {0, std::to_string(e.ErrorCode()) + " " + e.ErrorString()};
    }
  };
  const auto tight = run(std::int64_t(4) << 20);
  EXPECT_EQ(tight.first, 0u);
  EXPECT_EQ(tight.second.rfind("9473 ", 0), 0u) << tight.second;
  EXPECT_NE(tight.second.find("(klíče různých řádků:"), std::string::npos) << tight.second;
  EXPECT_EQ(run(std::int64_t(256) << 20), std::make_pair(std::size_t(80000), std::string()));
}

// A hash join whose keyed rows would pass the statement's memory reads its level by scans and
// gives the same rows; with room the same query keys them.
TEST_F(StatementMemory, AHashJoinPastItDeclinesToScans) {
  const std::string text = "SELECT a.Id, b.Id FROM M a, M b WHERE a.K = b.K AND a.Id < 3";
  auto run = [&](std::int64_t aBudget) {
    nxSqlSetStatementMemoryBudget(aBudget);
    TnxSqlStatementMemoryScope scope;
    std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(text);
    auto* q = dynamic_cast<TnxSqlTableExp*>(b->StatementList().front());
    b->BindDatabase(Proxy, nullptr);
    ++Context->ContextID;
    std::vector<std::string> rows = TableRows(q->GetResultTable(Context.get(), true));
    std::sort(rows.begin(), rows.end());
    std::string plan;
    for (const std::string& l : nxSqlQueryPlan(q)) plan += l + "\n";
    return std::make_pair(rows, plan);
  };
  const auto roomy = run(std::int64_t(1) << 30);
  const auto tight = run(std::int64_t(2) << 20);
  EXPECT_EQ(roomy.first.size(), 240u);
  EXPECT_EQ(tight.first, roomy.first);
  EXPECT_NE(roomy.second.find("hash"), std::string::npos) << roomy.second;
  EXPECT_EQ(tight.second.find("hash"), std::string::npos) << tight.second;
}

}  // namespace
// A session's own table takes an index while it holds no records: the index serves and keeps
// its keys from then on (a unique one refuses a repeated key, a primary one a null too), and the
// table refuses another index once rows are in, until they are gone again.
TEST_F(DialectRules, AnEmptySessionTableTakesAnIndex) {
  const char* const full = "error: You cannot add an index to a non-empty # table. Use a ## or ### table instead";
  const TRuleCase cases[] = {
      {"CREATE LOCAL TEMPORARY TABLE #e (X INT, Y INT)", {}},
      {"CREATE INDEX ie ON #e (X)", {}},
      {"CREATE INDEX ie ON #e (Y)", {"error: Index already exists."}},
      {"CREATE INDEX iz ON #e (Z)", {"error: Column Z referenced in CREATE INDEX not found in table #e"}},
      {"INSERT INTO #e VALUES (2, 1), (1, 2), (1, 3), (NULL, 4)", {}},
      {"SELECT Y FROM #e WHERE X = 1 ORDER BY Y", {"2", "3"}},
      {"SELECT Y FROM #e WHERE X >= 2", {"1"}},
      {"UPDATE #e SET X = 5 WHERE Y = 2", {}},
      {"SELECT Y FROM #e WHERE X = 1", {"3"}},
      {"SELECT Y FROM #e WHERE X = 5", {"2"}},
      {"CREATE INDEX iy ON #e (Y)", {full}},
      {"DELETE FROM #e", {}},
      {"CREATE INDEX iy ON #e (Y)", {}},
      {"INSERT INTO #e VALUES (7, 8)", {}},
      {"SELECT X FROM #e WHERE Y = 8", {"7"}},
      {"CREATE LOCAL TEMPORARY TABLE #u (X INT, Y INT)", {}},
      {"CREATE UNIQUE INDEX iu ON #u (X)", {}},
      {"INSERT INTO #u VALUES (2, 1), (2, 2)", {"error: "}},
      {"INSERT INTO #u VALUES (2, 1), (NULL, 2), (NULL, 3), (3, 4)", {}},
      {"INSERT INTO #u VALUES (3, 5)", {"error: "}},
      {"SELECT Y FROM #u WHERE X = 3", {"4"}},
      {"SELECT COUNT(*) FROM #u", {"4"}},
      {"CREATE LOCAL TEMPORARY TABLE #p (X INT, Y VARCHAR(5))", {}},
      {"CREATE PRIMARY INDEX ip ON #p (Y)", {}},
      {"INSERT INTO #p VALUES (1, NULL)", {"error: "}},
      {"INSERT INTO #p VALUES (1, 'b'), (2, 'a')", {}},
      {"INSERT INTO #p VALUES (3, 'a')", {"error: "}},
      {"SELECT X FROM #p WHERE Y = 'a'", {"2"}},
      {"SELECT X, Y FROM #p ORDER BY Y", {"2|a", "1|b"}},
      {"CREATE INDEX ix ON #p (X)", {full}},
  };
  for (const TRuleCase& c : cases) ExpectRows(c.Text, c.Rows);
}
