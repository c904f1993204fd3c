// Functions that return tables, written as text and run through the server statement: their rows
// are read in FROM as TABLE(f(...)) AS name (joined, filtered, grouped and ordered like a table's),
// as a query of their own and as a statement; they are stored, listed, replaced and dropped like
// the other routines, read again only when their arguments change, and nest up to the limit.

#include <algorithm>

#include "engine/sqleval/tests/QueryTestKit.h"
#include "engine/sqlbuilder/nxsqlCompile.h"
#include "engine/sqlbuilder/tests/StatementTestKit.h"
#include "engine/sqlstmt/nxsqlPSMRoutines.h"
#include "engine/sqlrun/nxsqlEngine.h"
#include "engine/sqlrun/nxsqlFunctions.h"
#include "rtl/CodePage.h"

using namespace korvi;
using namespace korvi::test;

namespace {

using TRows = std::vector<std::string>;

class CompiledTableFunctions : public QueryFixture {
protected:
  void SetUp() override {
    QueryFixture::SetUp();
    nxSqlInstallBuilder();
    MakeTable("Trees", {{"Id", nxtInt32}, {"Kind", nxtInt32}, {"Name", nxtNullString, 20}}, {{0}}, true);
    Fill("Trees", {{1, 10, "buk"}, {2, 20, "dub"}, {3, 10, "lípa"}, {4, 30, "smrk"}});
    MakeTable("Kinds", {{"Kind", nxtInt32}, {"Title", nxtNullString, 20}}, {{0}});
    Fill("Kinds", {{10, "listnatý"}, {20, "jehličnatý"}, {40, "keř"}});
    MakeTable("Calls", {{"K", nxtInt32}});
    Stmt = NewSqlStatement(Engine, Db);
  }
  void TearDown() override {
    TnxAbstractServerObject::Free(Stmt);
    QueryFixture::TearDown();
  }
  std::string Exec(const std::string& aText) { return StatementExec(Stmt, aText); }
  // The rows of a statement's result cursor, in their order; a failure is the error text alone.
  static TRows QueryOn(TnxSqlStatement* aStmt, TnxSqlDatabaseProxy* aProxy, const std::string& aText) {
    TnxMemoryStream s;
    if (aStmt->Prepare(stQuery, Utf8ToUtf16(aText), &s) != 0) return {"prepare: " + StatementReplyText(s)};
    TnxAbstractCursor* c = nullptr;
    TnxMemoryStream reply;
    if (aStmt->Exec(c, omReadOnly, &reply) != 0) {
      if (c) TnxAbstractServerObject::Free(c);
      return {"error: " + StatementReplyText(reply)};
    }
    auto* rows = dynamic_cast<TnxSqlAbstractCursor*>(c);
    if (!rows) {
      if (c) TnxAbstractServerObject::Free(c);
      return {"no cursor"};
    }
    TnxSqlTableProxy t(nullptr, aProxy, rows, "", "", somReadOnly, false);
    return TableRows(&t);
  }
  TRows Query(const std::string& aText) { return QueryOn(Stmt, Proxy, aText); }
  TRows Rows(const std::string& aTable) {
    auto t = Open(aTable);
    TRows r = TableRows(t.get());
    std::sort(r.begin(), r.end());
    return r;
  }
  void DefineFunctions() {
    for (const char* s : {
             // A query body, a parenthesised query body and a block with two RETURNs.
             "CREATE FUNCTION ofKind(k INT) RETURNS TABLE READS SQL DATA RETURN SELECT Id, Name FROM Trees WHERE Kind = k",
             "CREATE FUNCTION above(n INT) RETURNS TABLE READS SQL DATA RETURN (SELECT Id, Kind FROM Trees WHERE Id > n)",
             "CREATE FUNCTION named(k INT, p VARCHAR(5)) RETURNS TABLE READS SQL DATA BEGIN DECLARE c INT; "
             "SET c = (SELECT COUNT(*) FROM Trees WHERE Kind = k); "
             "IF c = 0 THEN RETURN SELECT 0 AS Id, 'nic' AS Name FROM Kinds WHERE Kind = 10; END IF; "
             "RETURN (SELECT Id, p || Name AS Name FROM Trees WHERE Kind = k); END",
             "CREATE FUNCTION plus(a INT, b INT) RETURNS INT RETURN a + b",
         })
      ASSERT_EQ(Exec(s), "") << s;
  }
  TnxSqlEngine Engine;
  TnxSqlStatement* Stmt = nullptr;
};

TEST_F(CompiledTableFunctions, RowsAreReadLikeATable) {
  DefineFunctions();
  struct TCase {
    const char* Text;
    TRows Rows;
  } cases[] = {
      {"SELECT * FROM TABLE(ofKind(10)) AS t ORDER BY Id", {"1|buk", "3|lípa"}},
      {"SELECT t.Name FROM TABLE(ofKind(5 * 2)) t WHERE t.Id > 1", {"lípa"}},
      {"SELECT Name FROM TABLE(ofKind(10)) AS t ORDER BY Id DESC", {"lípa", "buk"}},
      {"SELECT Kind, COUNT(*) FROM TABLE(above(1)) AS a GROUP BY Kind ORDER BY Kind", {"10|1", "20|1", "30|1"}},
      {"SELECT k.Title, t.Name FROM TABLE(ofKind(20)) t JOIN Kinds k ON k.Kind = 20", {"jehličnatý|dub"}},
      {"SELECT t.Name, a.Kind FROM TABLE(ofKind(10)) t, TABLE(above(1)) AS a WHERE a.Id = t.Id", {"lípa|10"}},
      {"SELECT k.Title, a.Id FROM Kinds k LEFT JOIN TABLE(above(2)) a ON a.Kind = k.Kind ORDER BY k.Kind",
       {"listnatý|3", "jehličnatý|∅", "keř|∅"}},
      {"SELECT Id, Name FROM TABLE(named(10, 'x-')) AS n ORDER BY Id", {"1|x-buk", "3|x-lípa"}},
      {"SELECT * FROM TABLE(named(99, 'x-')) AS n", {"0|nic"}},
      // Written as a query and as a statement.
      {"TABLE(ofKind(20)) UNION SELECT Id, Name FROM Trees WHERE Id = 4", {"2|dub", "4|smrk"}},
      {"ofKind(10)", {"1|buk", "3|lípa"}},
      // Arguments from an enclosing query: the rows are those of each outer row's values.
      {"SELECT k.Title FROM Kinds k WHERE EXISTS (SELECT * FROM TABLE(ofKind(k.Kind)) AS t) ORDER BY k.Kind",
       {"listnatý", "jehličnatý"}},
      {"SELECT k.Kind, (SELECT COUNT(*) FROM TABLE(ofKind(k.Kind)) AS t) FROM Kinds k ORDER BY k.Kind",
       {"10|2", "20|1", "40|0"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(Query(c.Text), c.Rows);
  }
}

TEST(CompiledTableFunctionItems, ABlockSaysItHasNoneOnlyWhenItsTextBuiltNone) {
  nxSqlInstallBuilder();
  // Whether the building pass made a table function a FROM item anywhere in the text: only a
  // block that made none may skip the search when its queries are prepared.
  const std::pair<const char*, bool> cases[] = {
      {"SELECT Id FROM Trees WHERE Kind = 10", true},
      {"SELECT Id FROM Trees t WHERE EXISTS (SELECT * FROM Kinds k WHERE k.Kind = t.Kind)", true},
      {"SELECT ofKind(10) FROM Trees", true},
      {"SELECT * FROM TABLE(ofKind(10)) AS t", false},
      {"SELECT Id FROM Trees WHERE Id IN (SELECT a.Id FROM Trees a WHERE a.Id IN (SELECT Id FROM TABLE(f(1)) x))", false},
      {"SELECT Kind, (SELECT COUNT(*) FROM TABLE(db.f(Kind)) AS t) FROM Kinds", false},
      {"SELECT Id FROM Trees; SELECT * FROM TABLE(f()) AS t; SELECT Kind FROM Kinds", false},
      {"TABLE(ofKind(20)) UNION SELECT Id, Name FROM Trees", false},
  };
  for (int round = 0; round < 3; ++round)
    for (const auto& [text, none] : cases) {
      std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(text);
      EXPECT_EQ(b->NoTableFunctionItems, none) << text;
      // A copy does not know how it was built: it is searched.
      std::unique_ptr<TnxSqlNode> copy(b->Clone(nullptr));
      EXPECT_FALSE(static_cast<TnxSqlBlock*>(copy.get())->NoTableFunctionItems) << text;
    }
}

TEST_F(CompiledTableFunctions, AQueryReadingAFunctionAnywhereRunsItOnlyWhenItRuns) {
  // A function that writes down each call. The queries that read it (in FROM, in a query of the
  // WHERE, in a query of the select list, one level deeper) are prepared first: their preparation
  // must not call it (it may change data, and the statement may never run), only their run.
  ASSERT_EQ(Exec("CREATE FUNCTION logged(k INT) RETURNS TABLE MODIFIES SQL DATA BEGIN INSERT INTO Calls VALUES (k); "
                 "RETURN SELECT Id, Kind FROM Trees WHERE Kind = k; END"),
            "");
  const std::vector<std::pair<std::string, TRows>> cases = {
      {"SELECT Id FROM TABLE(logged(10)) AS t ORDER BY Id", {"1", "3"}},
      {"SELECT k.Title FROM Kinds k WHERE EXISTS (SELECT * FROM TABLE(logged(20)) AS t WHERE t.Kind = k.Kind)",
       {"jehličnatý"}},
      {"SELECT k.Kind, (SELECT COUNT(*) FROM TABLE(logged(10)) AS t) FROM Kinds k WHERE k.Kind = 40", {"40|2"}},
      {"SELECT Id FROM Trees WHERE Id IN (SELECT a.Id FROM Kinds k JOIN Trees a ON a.Kind = k.Kind WHERE a.Id IN "
       "(SELECT Id FROM TABLE(logged(30)) x)) ORDER BY Id",
       {}},
      {"SELECT Id FROM Trees WHERE Id IN (SELECT a.Id FROM Trees a WHERE a.Id IN (SELECT Id FROM TABLE(logged(20)) x))",
       {"2"}},
  };
  std::vector<TnxSqlStatement*> prepared;
  for (const auto& c : cases) {
    TnxSqlStatement* st = NewSqlStatement(Engine, Db);
    prepared.push_back(st);
    TnxMemoryStream s;
    EXPECT_EQ(st->Prepare(stQuery, Utf8ToUtf16(c.first), &s), 0) << c.first << ": " << StatementReplyText(s);
    EXPECT_EQ(Rows("Calls"), TRows{}) << c.first;
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    ASSERT_EQ(Exec("DELETE FROM Calls"), "");
    TnxAbstractCursor* c = nullptr;
    TnxMemoryStream reply;
    ASSERT_EQ(prepared[i]->Exec(c, omReadOnly, &reply), 0) << cases[i].first << ": " << StatementReplyText(reply);
    auto* rows = dynamic_cast<TnxSqlAbstractCursor*>(c);
    ASSERT_NE(rows, nullptr) << cases[i].first;
    TnxSqlTableProxy t(nullptr, Proxy, rows, "", "", somReadOnly, false);
    EXPECT_EQ(TableRows(&t), cases[i].second) << cases[i].first;
    EXPECT_NE(Rows("Calls"), TRows{}) << cases[i].first;
  }
  for (TnxSqlStatement* st : prepared) TnxAbstractServerObject::Free(st);
}

TEST_F(CompiledTableFunctions, ArgumentsComeFromParametersAndVariables) {
  DefineFunctions();
  ASSERT_EQ(Exec("CREATE PROCEDURE copyKind(IN k INT) BEGIN INSERT INTO Calls SELECT Id FROM TABLE(ofKind(k)) AS t; END"), "");
  EXPECT_EQ(Exec("CALL copyKind(10); BEGIN DECLARE v INT DEFAULT 20; INSERT INTO Calls SELECT Id + 100 FROM "
                 "TABLE(ofKind(v)) AS t; END"),
            "");
  EXPECT_EQ(Rows("Calls"), (TRows{"1", "102", "3"}));
  // The procedure holds the function it reads.
  EXPECT_NE(Exec("DROP FUNCTION ofKind").find("It is referred to from the stored procedure \"copyKind\""),
            std::string::npos);
  // A parameter stands for an argument like any value; a new value reads the rows again.
  std::unique_ptr<TnxSqlBlock> b = nxSqlCompile("SELECT Id FROM TABLE(above(?)) AS a ORDER BY Id");
  auto* q = dynamic_cast<TnxSqlTableExp*>(b->StatementList().front());
  ASSERT_NE(q, nullptr);
  // A database proxy that reads the routine dictionary, as a session's does.
  TnxSqlDatabaseProxy* routines = nxSqlDatabaseProxyFor(Db, 1029, dmPersistant);
  b->BindDatabase(routines, nullptr);
  for (const auto& [n, rows] : {std::pair<std::int32_t, TRows>{2, {"3", "4"}}, {3, {"4"}}}) {
    b->SetParameter(0, TVariant(n), nullptr, nxtInt32);
    ++Context->ContextID;
    EXPECT_EQ(TableRows(q->GetResultTable(Context.get(), true)), rows) << n;
  }
  b.reset();
  nxSqlReleaseDatabaseProxy(routines);
}

TEST_F(CompiledTableFunctions, WrongDefinitionsAndUsesAreRefused) {
  DefineFunctions();
  ASSERT_EQ(Exec("CREATE FUNCTION maybe(k INT) RETURNS TABLE READS SQL DATA BEGIN IF k > 0 THEN "
                 "RETURN SELECT Id FROM Trees; END IF; RETURN SELECT Name FROM Trees; END"),
            "");
  ASSERT_EQ(Exec("CREATE FUNCTION halfway(k INT) RETURNS TABLE READS SQL DATA BEGIN IF k > 0 THEN "
                 "RETURN SELECT Id FROM Trees; END IF; END"),
            "");
  struct TCase {
    const char* Script;
    const char* Error;
  } cases[] = {
      {"CREATE FUNCTION bad() RETURNS TABLE RETURN 5", "Type mismatch between RETURNS and RETURN statement"},
      {"CREATE FUNCTION bad() RETURNS INT READS SQL DATA RETURN SELECT Id FROM Trees",
       "Type mismatch between RETURNS and RETURN statement"},
      {"CREATE FUNCTION bad() RETURNS TABLE READS SQL DATA BEGIN IF 1 = 1 THEN RETURN SELECT Id FROM Trees; END IF; "
       "RETURN 1; END",
       "Type mismatch between RETURNS and RETURN statement"},
      {"CREATE FUNCTION bad() RETURNS TABLE READS SQL DATA BEGIN SELECT Id FROM Trees; RETURN SELECT Id FROM Trees; END",
       "Stand-alone table expressions cannot appear in functions"},
      {"CREATE FUNCTION bad() RETURNS TABLE CONTAINS SQL RETURN SELECT Id FROM Trees",
       "Only routines with READS or MODIFIES SQL DATA"},
      {"CREATE FUNCTION bad() RETURNS TABLE READS SQL DATA BEGIN DELETE FROM Trees; RETURN SELECT Id FROM Trees; END",
       "Only routines with MODIFIES SQL DATA"},
      {"CREATE FUNCTION ofKind() RETURNS TABLE READS SQL DATA RETURN SELECT Id FROM Trees",
       "A function with the name ofKind already exists"},
      {"SELECT * FROM TABLE(nothing(1)) AS t", "Function \"nothing\" not found"},
      {"SELECT * FROM TABLE(plus(1, 2)) AS t", "The function plus does not return a table"},
      {"SELECT * FROM TABLE(UPPER('a')) AS t", "The function UPPER does not return a table"},
      {"SELECT * FROM TABLE(ofKind(1, 2)) AS t", "Argument count mismatch"},
      {"SELECT ofKind(10) FROM Kinds", "The function ofKind returns a table: it is read in FROM as TABLE(ofKind(...))"},
      // The arguments are read before the rows of their query: another item of its FROM is no source.
      {"SELECT * FROM Kinds k, TABLE(ofKind(k.Kind)) AS t", "Unable to resolve the identifier \"k\".\"Kind\""},
      {"SELECT * FROM TABLE(halfway(0)) AS h", "The function \"halfway\" ended without returning a table"},
      {"SELECT k.Kind FROM Kinds k WHERE EXISTS (SELECT * FROM TABLE(maybe(k.Kind - 20)) AS m)",
       "The function maybe gave a table of other columns than before"},
      {"DELETE FROM TABLE(ofKind(10)) AS t", "UPDATE and DELETE cannot change the rows of the table function ofKind"},
      {"UPDATE TABLE(ofKind(10)) t SET Name = 'x'", "UPDATE and DELETE cannot change the rows of the table function ofKind"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Script);
    const std::string r = Exec(c.Script);
    EXPECT_NE(r.find(c.Error), std::string::npos) << r;
    EXPECT_EQ(Rows("Trees").size(), 4u);
  }
  // The refused definitions changed nothing: the first ofKind still gives its rows.
  EXPECT_EQ(Query("SELECT Id FROM TABLE(ofKind(20)) AS t"), TRows{"2"});
  EXPECT_EQ(Query("SELECT COUNT(*) FROM \"#FUNCTIONS\" WHERE FUNCTION_NAME = 'bad'"), TRows{"0"});
}

TEST_F(CompiledTableFunctions, TheFunctionRunsOnceWhileItsArgumentsStayTheSame) {
  ASSERT_EQ(Exec("CREATE FUNCTION logged(k INT) RETURNS TABLE MODIFIES SQL DATA BEGIN INSERT INTO Calls VALUES (k); "
                 "RETURN SELECT Id FROM Trees WHERE Kind = k; END"),
            "");
  struct TCase {
    const char* Text;
    TRows Rows;
    TRows Calls;  // sorted
  } cases[] = {
      {"SELECT Id FROM TABLE(logged(10)) AS t ORDER BY Id", {"1", "3"}, {"10"}},
      // Read once for the whole join, not once per row of the other table.
      {"SELECT k.Kind, t.Id FROM Kinds k, TABLE(logged(20)) AS t ORDER BY k.Kind", {"10|2", "20|2", "40|2"}, {"20"}},
      // Once for each outer row whose value differs from the one before.
      {"SELECT k.Kind, (SELECT COUNT(*) FROM TABLE(logged(10)) AS t) FROM Kinds k ORDER BY k.Kind",
       {"10|2", "20|2", "40|2"},
       {"10"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    ASSERT_EQ(Exec("DELETE FROM Calls"), "");
    EXPECT_EQ(Query(c.Text), c.Rows);
    EXPECT_EQ(Rows("Calls"), c.Calls);
  }
}

TEST_F(CompiledTableFunctions, NestedCallsStopAtTheLimit) {
  ASSERT_EQ(Exec("CREATE FUNCTION deep(n INT) RETURNS TABLE READS SQL DATA BEGIN IF n <= 0 THEN "
                 "RETURN SELECT Id, Name FROM Trees WHERE Id = 1; END IF; "
                 "RETURN SELECT Id + 1 AS Id, Name FROM TABLE(deep(n - 1)) AS d; END"),
            "");
  struct TCase {
    std::int32_t Limit;
    const char* Text;
    const char* Row;  // "" when refused
  } cases[] = {
      {64, "SELECT * FROM TABLE(deep(3)) AS d", "4|buk"},
      {64, "SELECT * FROM TABLE(deep(63)) AS d", "64|buk"},
      {64, "SELECT * FROM TABLE(deep(64)) AS d", ""},
      {5, "SELECT * FROM TABLE(deep(4)) AS d", "5|buk"},
      {5, "SELECT * FROM TABLE(deep(5)) AS d", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    nxSqlSetRoutineNestingLimit(c.Limit);
    const TRows r = Query(c.Text);
    if (*c.Row) {
      EXPECT_EQ(r, TRows{c.Row});
    } else {
      ASSERT_EQ(r.size(), 1u);
      EXPECT_NE(r[0].find(Format("The routine \"deep\" cannot be called: routine calls are nested deeper than %d levels",
                                 c.Limit)),
                std::string::npos)
          << r[0];
    }
  }
  nxSqlSetRoutineNestingLimit(64);
}

TEST_F(CompiledTableFunctions, FunctionsAreStoredListedReplacedAndDropped) {
  DefineFunctions();
  ASSERT_EQ(Exec("CREATE VIEW tens AS SELECT Name FROM TABLE(ofKind(10)) AS t"), "");
  EXPECT_EQ(Query("SELECT FUNCTION_NAME || ' ' || COALESCE(FUNCTION_ARGUMENT_NAME, '-') || ' ' || FUNCTION_ARGUMENT_TYPE "
                  "FROM \"#FUNCTION_ARGUMENTS\" WHERE FUNCTION_NAME = 'named' ORDER BY FUNCTION_ARGUMENT_NAME"),
            (TRows{"named - <TABLE>", "named k INTEGER", "named p CHARACTER VARYING"}));
  // Another session opens the folder afresh: the function and the view come from their stored forms.
  const TRows before = Query("SELECT * FROM tens ORDER BY Name");
  ASSERT_EQ(before, (TRows{"buk", "lípa"}));
  TnxServerSession* session = E.Session(600000, "jiny");
  TnxServerDatabase* db = E.Database(session, Folder.Path, nullptr, omReadWrite, smShared, 600000);
  TnxSqlStatement* other = NewSqlStatement(Engine, db);
  EXPECT_EQ(QueryOn(other, Proxy, "SELECT * FROM tens ORDER BY Name"), before);
  EXPECT_EQ(QueryOn(other, Proxy, "SELECT * FROM TABLE(named(20, 'y')) AS n"), TRows{"2|ydub"});
  TnxAbstractServerObject::Free(other);
  TnxAbstractServerObject::Close(session);
  // CREATE OR ALTER replaces the body; DROP removes the function, and its callers then fail by name.
  EXPECT_EQ(Exec("CREATE OR ALTER FUNCTION ofKind(k INT) RETURNS TABLE READS SQL DATA RETURN "
                 "SELECT Id, Name FROM Trees WHERE Kind <> k"),
            "");
  EXPECT_EQ(Query("SELECT Name FROM tens ORDER BY Name"), (TRows{"dub", "smrk"}));
  EXPECT_EQ(Exec("DROP FUNCTION ofKind"), "");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM \"#FUNCTIONS\" WHERE FUNCTION_NAME = 'ofKind'"), TRows{"0"});
  const TRows gone = Query("SELECT * FROM tens");
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_NE(gone[0].find("Function \"ofKind\" not found"), std::string::npos) << gone[0];
}

TEST_F(CompiledTableFunctions, TheReparseScriptCreatesEveryRoutineAgain) {
  DefineFunctions();
  ASSERT_EQ(Exec("CREATE PROCEDURE addTree(IN i INT) BEGIN INSERT INTO Trees VALUES (i, 0, 'x'); END"), "");
  TRows r = Query(nxSqlReparseAllScript());
  std::sort(r.begin(), r.end());
  ASSERT_EQ(r.size(), 6u) << r[0];
  // TYPE|NAME|SOURCE|SUCCESS|ERROR_MSG: every routine was made again from its source, this one too.
  for (const std::string& row : r) EXPECT_TRUE(row.ends_with("|1|∅")) << row;
  // The routines work as before.
  EXPECT_EQ(Exec("CALL addTree(5)"), "");
  EXPECT_EQ(Query("SELECT Name FROM TABLE(ofKind(0)) AS t"), TRows{"x"});
}

TEST_F(CompiledTableFunctions, StoredFormsOfTheItemReadBackAndOlderOnesStillLoad) {
  std::unique_ptr<TnxSqlBlock> b = nxSqlCompile("SELECT t.Name FROM TABLE(Data.ofKind(2 * 5, 'x')) AS t, Kinds k");
  auto* q = dynamic_cast<TnxSqlTableExp*>(b->StatementList().front());
  ASSERT_NE(q, nullptr);
  auto stored = [](TnxSqlNode* aNode) {
    TnxMemoryStream out;
    TnxSqlPSMWriter w(out);
    w.WriteNode(aNode);
    return std::string(reinterpret_cast<const char*>(out.Memory()), static_cast<std::size_t>(out.Size()));
  };
  auto read = [](const std::string& aBytes) {
    TnxMemoryStream in;
    in.Write(aBytes.data(), static_cast<std::int64_t>(aBytes.size()));
    in.SetPosition(0);
    TnxSqlPSMReader r(in);
    return std::unique_ptr<TnxSqlNode>(r.ReadNode(nullptr));
  };
  const std::string bytes = stored(q);
  std::unique_ptr<TnxSqlNode> back = read(bytes);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->Equals(q));
  EXPECT_EQ(stored(back.get()), bytes);
  EXPECT_EQ(back->ToString(), q->ToString());
  // Another function, another argument or none: another tree.
  for (const char* other : {"SELECT t.Name FROM TABLE(Data.ofKind(2 * 5, 'y')) AS t, Kinds k",
                            "SELECT t.Name FROM TABLE(Data.above(2 * 5, 'x')) AS t, Kinds k",
                            "SELECT t.Name FROM TABLE(Data.ofKind(2 * 5)) AS t, Kinds k"}) {
    std::unique_ptr<TnxSqlBlock> o = nxSqlCompile(other);
    EXPECT_FALSE(o->StatementList().front()->Equals(q)) << other;
  }
  // A FROM item written before items had functions: a named table.
  TnxMemoryStream old;
  TnxSqlPSMWriter w(old);
  w.WriteByte(255);
  w.WriteInt(1);
  w.WritePString("TnxSqlTableRef");
  w.WriteLString("Stromy");
  w.WriteLString("s");
  w.WriteLString("");
  w.WriteBool(false);
  w.WriteBool(false);
  std::unique_ptr<TnxSqlNode> item = read(std::string(reinterpret_cast<const char*>(old.Memory()), static_cast<std::size_t>(old.Size())));
  auto* ref = dynamic_cast<TnxSqlTableRef*>(item.get());
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->FTableNameStr, "Stromy");
  EXPECT_EQ(ref->FAliasStr, "s");
  EXPECT_FALSE(ref->IsFunctionItem());
  std::unique_ptr<TnxSqlNode> again = read(stored(ref));
  EXPECT_TRUE(again->Equals(ref));
}

}  // namespace
