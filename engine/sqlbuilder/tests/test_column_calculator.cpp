// Calculated columns: an expression text computes its value over raw records of a table, and a
// text that would be anything but one expression is refused before anything runs.

#include "engine/sqleval/nxsqlTableExpColumnCalc.h"
#include "engine/sqleval/tests/QueryTestKit.h"
#include "engine/sqlbuilder/nxsqlCompile.h"
#include "engine/sqlbuilder/tests/StatementTestKit.h"
#include "engine/sqlrun/nxsqlEngine.h"

using namespace korvi;
using namespace korvi::test;

namespace {

class ColumnCalculator : public QueryFixture {
protected:
  void SetUp() override {
    QueryFixture::SetUp();
    nxSqlInstallBuilder();
    MakeTable("Trees", {{"Id", nxtInt32}, {"Kind", nxtInt32}, {"Name", nxtNullString, 20}, {"Height", nxtDouble}}, {{0}},
              true);
    Fill("Trees", {{1, 10, "buk", 2.5}, {2, TVariant::Null(), "dub", 12.0}, {3, 30, TVariant::Null(), TVariant::Null()}});
  }
  // The calculator's value for every record of Trees, in key order, as text.
  std::vector<std::string> Values(const std::string& aText) {
    auto t = Open("Trees");
    TnxSqlColumnCalculator calc(t->FieldsDescriptor(), Proxy, aText);
    std::vector<std::string> out;
    for (bool ok = t->First(); ok; ok = t->Next()) out.push_back(CellText(calc.GetValue(t->RecordBuffer())));
    return out;
  }
};

TEST_F(ColumnCalculator, ComputesEveryRecordsValueFromItsOwnColumns) {
  struct TCase {
    const char* Text;
    std::vector<std::string> Values;
  } cases[] = {
      {"Id * 10 + 1", {"11", "21", "31"}},
      {"Kind + Id", {"11", "∅", "33"}},
      {"Name || '!'", {"buk!", "dub!", "∅"}},
      {"COALESCE(Name, 'bez jména')", {"buk", "dub", "bez jména"}},
      {"CASE WHEN Height > 10 THEN 'vysoký' ELSE 'nízký' END", {"nízký", "vysoký", "nízký"}},
      {"Height > 2 AND Kind IS NOT NULL", {"1", "0", "∅"}},
      {"UPPER(Name)", {"BUK", "DUB", "∅"}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Values(c.Text), c.Values) << c.Text;
}

TEST_F(ColumnCalculator, RefusesAnythingButOneExpression) {
  auto t = Open("Trees");
  const char* refused[] = {
      // another statement after the expression
      "Id; DELETE FROM Trees",
      "Id; SELECT * FROM Trees",
      // clauses the expression's statement must not grow
      "Id > 1 ORDER BY Id",
      "Id > 1 GROUP BY Id",
      "Id > 1 GROUP BY Id HAVING COUNT(*) > 0",
      // a second query joined to the first
      "Id > 1 UNION SELECT * FROM Trees",
      "Id > 1 EXCEPT SELECT * FROM Trees",
      // nothing, or not an expression
      "",
      ";",
      "Id,",
      // names that are no column of the records
      "Nonexistent + 1",
  };
  for (const char* text : refused) {
    EXPECT_THROW(TnxSqlColumnCalculator(t->FieldsDescriptor(), Proxy, text), EnxBaseException) << text;
  }
  // The table is untouched by everything refused.
  std::int32_t n = 0;
  for (bool ok = t->First(); ok; ok = t->Next()) ++n;
  EXPECT_EQ(n, 3);
}

TEST_F(ColumnCalculator, ShapeCheckNamesWhatTheTextAdded) {
  struct TCase {
    const char* Text;
    const char* Says;
  } cases[] = {
      {"SELECT * FROM x WHERE a = 1; SELECT * FROM x WHERE b = 2;", "more than one statement"},
      {"SELECT * FROM x WHERE a = 1 ORDER BY a;", "adds a clause"},
      {"SELECT DISTINCT * FROM x WHERE a = 1;", "adds a clause"},
      {"SELECT TOP 1 * FROM x WHERE a = 1;", "adds a clause"},
      {"SELECT a FROM x WHERE a = 1;", "select list"},
      {"SELECT * FROM y WHERE a = 1;", "source table"},
      {"SELECT * FROM x, y WHERE a = 1;", "source table"},
      {"SELECT * FROM x;", "empty"},
  };
  for (const TCase& c : cases) {
    std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(c.Text);
    try {
      nxSqlSingleWhereOf(b.get());
      ADD_FAILURE() << c.Text << " was taken";
    } catch (const EnxBaseException& e) {
      EXPECT_NE(e.ErrorString().find(c.Says), std::string::npos) << c.Text << ": " << e.ErrorString();
    }
  }
  std::unique_ptr<TnxSqlBlock> ok = nxSqlCompile("SELECT * FROM x WHERE a = 1;");
  ASSERT_NE(nxSqlSingleWhereOf(ok.get()), nullptr);
  EXPECT_EQ(nxSqlSingleWhereOf(ok.get())->ToString().find("a = 1"), 1u);
}

}  // namespace

namespace {

class LiveResult : public ColumnCalculator {
protected:
  // Runs the text as a statement asking for a live result; the cursor handed out, as a proxy.
  std::unique_ptr<TnxSqlTableProxy> Execute(const std::string& aText, bool& aLive) {
    Compiled = nxSqlCompile(aText);
    Compiled->BindDatabase(Proxy, nullptr);
    Compiled->SetLogging(true);
    auto* q = dynamic_cast<TnxSqlTableExp*>(Compiled->StatementList().front());
    TnxAbstractCursor* cursor = nullptr;
    std::int32_t read = 0, affected = 0;
    aLive = true;
    ++Context->ContextID;
    EXPECT_EQ(q->Execute(Context.get(), aLive, cursor, read, affected), 0u) << aText;
    auto* c = dynamic_cast<TnxSqlAbstractCursor*>(cursor);
    EXPECT_NE(c, nullptr) << aText;
    return std::unique_ptr<TnxSqlTableProxy>(new TnxSqlTableProxy(nullptr, Proxy, c, "", "", somWriteShared, false));
  }
  std::vector<std::string> Read(TnxSqlTableProxy* t) {
    std::vector<std::string> rows;
    for (bool ok = t->First(); ok; ok = t->Next()) {
      std::string r;
      for (std::int32_t i = 0; i < t->FieldCount(); ++i) r += (i ? "|" : "") + CellText(t->FieldC(i)->GetValue());
      rows.push_back(r);
    }
    return rows;
  }
  bool Logged(const std::string& aLine) {
    for (const std::string& l : Compiled->LogList()->Lines())
      if (l.find(aLine) != std::string::npos) return true;
    return false;
  }
  std::unique_ptr<TnxSqlBlock> Compiled;
};

TEST_F(LiveResult, RowsEditedThroughItReadBackTheSameThroughANewQuery) {
  bool live = false;
  std::unique_ptr<TnxSqlTableProxy> t = Execute("SELECT * FROM Trees WHERE Kind = 10 OR Name = 'dub'", live);
  ASSERT_TRUE(live);
  EXPECT_TRUE(Logged("Result is live"));
  // The filter read back from WHERE's text shows the rows the query selects, nothing else.
  EXPECT_EQ(Read(t.get()), (std::vector<std::string>{"1|10|buk|2.5", "2|∅|dub|12"}));
  Start();
  ASSERT_TRUE(t->First());
  t->FieldC(2)->SetValue(TVariant("jedle"), false, false);
  t->FieldC(3)->SetValue(TVariant(3.25), false, false);
  ASSERT_EQ(t->Update(), 0u) << LastMessage();
  ASSERT_TRUE(t->Next());
  t->FieldC(1)->SetValue(TVariant(30), false, false);
  ASSERT_EQ(t->Update(), 0u) << LastMessage();
  Commit();
  // A new query sees exactly the edits, and the other row is untouched.
  Compiled = nxSqlCompile("SELECT Id, Kind, Name, Height FROM Trees ORDER BY Id");
  Compiled->BindDatabase(Proxy, nullptr);
  auto* q = dynamic_cast<TnxSqlTableExp*>(Compiled->StatementList().front());
  ++Context->ContextID;
  EXPECT_EQ(TableRows(q->GetResultTable(Context.get(), true)),
            (std::vector<std::string>{"1|10|jedle|3.25", "2|30|dub|12", "3|30|∅|∅"}));
}

TEST_F(LiveResult, QueriesTheBaseCursorCannotServeGiveTheirRowsNotLive) {
  struct TCase {
    const char* Text;
    const char* Why;
    std::vector<std::string> Rows;
  } cases[] = {
      {"SELECT Id, (SELECT COUNT(*) FROM Trees) FROM Trees WHERE Id < 3", "Query has sub query", {"1|3", "2|3"}},
      {"SELECT Id, Name, Id FROM Trees WHERE Id = 1", "Column name \"Id\" is requested twice", {"1|buk|1"}},
      {"SELECT *, Id * 2 FROM Trees WHERE Id = 1", "A Column requested (*) is not all simple source columns",
       {"1|10|buk|2.5|2"}},
      {"SELECT TOP 1 * FROM Trees", "Request is limited", {"1|10|buk|2.5"}},
      {"SELECT DISTINCT * FROM Trees WHERE Id = 3", "Request is for distinct values", {"3|30|∅|∅"}},
      {"SELECT * FROM Trees ORDER BY Id DESC", "Query is ordered in a way that does not match an existing index",
       {"3|30|∅|∅", "2|∅|dub|12", "1|10|buk|2.5"}},
      {"SELECT Name FROM Trees WHERE Id < 3 ORDER BY Kind", "Query is ordered in a way that does not match an existing index",
       {"dub", "buk"}},
      {"SELECT Id FROM Trees ORDER BY 1", "Query is ordered in a way that does not match an existing index",
       {"1", "2", "3"}},
      // The item names the result's column Id, which is Kind.
      {"SELECT Kind AS Id, Name FROM Trees ORDER BY Id", "Query is ordered in a way that does not match an existing index",
       {"∅|dub", "10|buk", "30|∅"}},
      {"SELECT Kind, COUNT(*) FROM Trees WHERE Kind = 10 GROUP BY Kind", "Query is grouped", {"10|1"}},
      {"SELECT * FROM Trees a, Trees b WHERE a.Id = 1 AND b.Id = 1", "multi-table query",
       {"1|10|buk|2.5|1|10|buk|2.5"}},
      {"SELECT * FROM Trees WHERE Id IN (SELECT Id FROM Trees WHERE Kind = 30)", "Query has sub query", {"3|30|∅|∅"}},
  };
  for (const TCase& c : cases) {
    bool live = true;
    std::unique_ptr<TnxSqlTableProxy> t = Execute(c.Text, live);
    EXPECT_FALSE(live) << c.Text;
    EXPECT_TRUE(Logged(std::string(c.Why) + ", live request cannot be satisfied")) << c.Text;
    EXPECT_EQ(Read(t.get()), c.Rows) << c.Text;
  }
}

TEST_F(LiveResult, AColumnListIsServedLiveAndEditsReadBackTheSame) {
  bool live = false;
  std::unique_ptr<TnxSqlTableProxy> t =
      Execute("SELECT Name, Id * 10 AS Desetkrat, Height, Kind FROM Trees WHERE Kind = 10 OR Name = 'dub'", live);
  ASSERT_TRUE(live);
  EXPECT_TRUE(Logged("Result is live"));
  // The listed columns in their order, the computed one from the record; the key column the list
  // leaves out follows, hidden from clients, so that rows stay identified.
  ASSERT_EQ(t->FieldCount(), 5);
  EXPECT_EQ(t->FieldNC(1)->Name(), "Desetkrat");
  EXPECT_TRUE(t->FieldNC(4)->Descriptor()->NoClientAccess());
  EXPECT_EQ(Read(t.get()), (std::vector<std::string>{"buk|10|2.5|10|1", "dub|20|12|∅|2"}));
  Start();
  ASSERT_TRUE(t->First());
  t->FieldC(0)->SetValue(TVariant("jedle"), false, false);
  t->FieldC(1)->SetValue(TVariant(999), false, false);  // computed: never reaches the table
  t->FieldC(2)->SetValue(TVariant(3.25), false, false);
  ASSERT_EQ(t->Update(), 0u) << LastMessage();
  ASSERT_TRUE(t->Next());
  t->FieldC(0)->SetValue(TVariant("dubec"), false, false);
  t->FieldC(3)->SetValue(TVariant(20), false, false);
  ASSERT_EQ(t->Update(), 0u) << LastMessage();
  Commit();
  // The live rows show the edits, the computed column computed again; the row that left the
  // filter is gone from them.
  EXPECT_EQ(Read(t.get()), (std::vector<std::string>{"jedle|10|3.25|10|1"}));
  // A new query sees exactly the edits, and the other row is untouched.
  Compiled = nxSqlCompile("SELECT Id, Kind, Name, Height FROM Trees ORDER BY Id");
  Compiled->BindDatabase(Proxy, nullptr);
  auto* q = dynamic_cast<TnxSqlTableExp*>(Compiled->StatementList().front());
  ++Context->ContextID;
  EXPECT_EQ(TableRows(q->GetResultTable(Context.get(), true)),
            (std::vector<std::string>{"1|10|jedle|3.25", "2|20|dubec|12", "3|30|∅|∅"}));
}

TEST_F(LiveResult, RowsDeletedAndAddedThroughAColumnListReachTheTable) {
  bool live = false;
  std::unique_ptr<TnxSqlTableProxy> t = Execute("SELECT Id, Name FROM Trees WHERE Id > 1", live);
  ASSERT_TRUE(live);
  EXPECT_EQ(Read(t.get()), (std::vector<std::string>{"2|dub", "3|∅"}));
  Start();
  ASSERT_TRUE(t->First());
  ASSERT_EQ(t->Delete(), 0u) << LastMessage();
  t->Insert();
  t->FieldC(0)->SetValue(TVariant(7), false, false);
  t->FieldC(1)->SetValue(TVariant("javor"), false, false);
  ASSERT_EQ(t->Post(false), 0u) << LastMessage();
  Commit();
  // Columns the list leaves out get their defaults (none here: Null).
  Compiled = nxSqlCompile("SELECT Id, Kind, Name, Height FROM Trees ORDER BY Id");
  Compiled->BindDatabase(Proxy, nullptr);
  auto* q = dynamic_cast<TnxSqlTableExp*>(Compiled->StatementList().front());
  ++Context->ContextID;
  EXPECT_EQ(TableRows(q->GetResultTable(Context.get(), true)),
            (std::vector<std::string>{"1|10|buk|2.5", "3|30|∅|∅", "7|∅|javor|∅"}));
}

TEST_F(LiveResult, TheServerStatementHandsOutTheMappedCursorForWriting) {
  TnxSqlEngine engine;
  TnxSqlStatement* st = NewSqlStatement(engine, Db);
  TnxMemoryStream prepared;
  ASSERT_EQ(st->Prepare(stQuery, u"SELECT Kind, UPPER(Name) AS Velke FROM Trees WHERE Id >= 2", &prepared), 0u);
  TnxAbstractCursor* c = nullptr;
  TnxMemoryStream reply;
  ASSERT_EQ(st->Exec(c, omReadWrite, &reply), 0u) << StatementReplyText(reply);
  auto* cursor = dynamic_cast<TnxSqlAbstractCursor*>(c);
  ASSERT_NE(cursor, nullptr);
  // The cursor outlives the statement, its compiled tree and its database proxy.
  TnxAbstractServerObject::Free(st);
  {
    TnxSqlTableProxy t(nullptr, Proxy, cursor, "", "", somWriteShared, false);  // closes the cursor
    EXPECT_EQ(Read(&t), (std::vector<std::string>{"∅|DUB|2", "30|∅|3"}));
    Start();
    ASSERT_TRUE(t.Last());
    t.FieldC(0)->SetValue(TVariant(40), false, false);
    ASSERT_EQ(t.Update(), 0u) << LastMessage();
    Commit();
  }
  EXPECT_EQ(TableRows(Open("Trees").get()), (std::vector<std::string>{"1|10|buk|2.5", "2|∅|dub|12", "3|40|∅|∅"}));
}

TEST_F(LiveResult, AnOrderedQueryIsServedLiveByAnIndexOfItsOrder) {
  MakeTable("Plants", {{"Id", nxtInt32}, {"Height", nxtInt32}, {"Name", nxtNullString, 20}}, {{0}, {1}}, true);
  Fill("Plants", {{1, 30, "buk"}, {2, 10, "dub"}, {3, 20, "lípa"}, {4, 5, "tis"}});
  bool live = false;
  std::unique_ptr<TnxSqlTableProxy> t = Execute("SELECT Name, Height FROM Plants WHERE Height > 5 ORDER BY Height", live);
  ASSERT_TRUE(live);
  EXPECT_TRUE(Logged("Found matching index:"));
  EXPECT_EQ(Read(t.get()), (std::vector<std::string>{"dub|10", "lípa|20", "buk|30"}));
  // An edit that moves a row moves it in the live rows as well.
  Start();
  ASSERT_TRUE(t->First());
  t->FieldC(1)->SetValue(TVariant(25), false, false);
  ASSERT_EQ(t->Update(), 0u) << LastMessage();
  Commit();
  EXPECT_EQ(Read(t.get()), (std::vector<std::string>{"lípa|20", "dub|25", "buk|30"}));
  std::unique_ptr<TnxSqlTableProxy> all = Execute("SELECT * FROM Plants ORDER BY Height", live);
  ASSERT_TRUE(live);
  EXPECT_EQ(Read(all.get()), (std::vector<std::string>{"4|5|tis", "3|20|lípa", "2|25|dub", "1|30|buk"}));
}

}  // namespace
