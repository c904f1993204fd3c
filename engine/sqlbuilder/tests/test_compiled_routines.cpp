// Stored procedures and functions, cursors and LOGMESSAGE written as text and run through the
// server statement: routines keep their definitions in the database, take IN, OUT and INOUT
// parameters, nest up to the limit, and come back the same after the database is opened again.

#include <algorithm>
#include <cstring>
#include <functional>

#include "engine/sqleval/tests/QueryTestKit.h"
#include "engine/sqlbuilder/nxsqlCompile.h"
#include "engine/sqlbuilder/tests/StatementTestKit.h"
#include "engine/sqlstmt/nxsqlPSMRoutines.h"
#include "engine/sqlrun/nxsqlEngine.h"
#include "rtl/CodePage.h"

using namespace korvi;
using namespace korvi::test;

namespace {

class CompiledRoutines : public QueryFixture {
protected:
  void SetUp() override {
    QueryFixture::SetUp();
    nxSqlInstallBuilder();
    MakeTable("Trees", {{"Id", nxtInt32}, {"Kind", nxtInt32}, {"Name", nxtNullString, 20}}, {{0}}, true);
    Fill("Trees", {{1, 10, "buk"}, {2, 20, "dub"}, {3, 10, "lípa"}});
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
  // Runs a script; "" when it ran, else the error text.
  static std::string ExecOn(TnxSqlStatement* aStmt, const std::string& aText) { return StatementExec(aStmt, aText); }
  std::string Exec(const std::string& aText) { return ExecOn(Stmt, aText); }
  std::vector<std::string> TreeRows() {
    auto t = Open("Trees");
    return TableRows(t.get());
  }
  // The rows added to the three of the fixture.
  std::vector<std::string> AddedRows() {
    std::vector<std::string> rows = TreeRows();
    return std::vector<std::string>(rows.begin() + std::min<std::size_t>(3, rows.size()), rows.end());
  }
  // The routines most cases call.
  void DefineRoutines() {
    for (const char* s : {
             "CREATE PROCEDURE addTree(IN i INT, IN n VARCHAR(20)) BEGIN INSERT INTO Trees VALUES (i, 5, n); END",
             "CREATE PROCEDURE twice(IN a INT, OUT b INT, INOUT c INT) BEGIN SET b = a * 2; SET c = c + 1; SET a = 0; END",
             "CREATE FUNCTION plus(a INT, b INT) RETURNS INT RETURN a + b",
             "CREATE FUNCTION fact(n INT) RETURNS INT BEGIN IF n <= 1 THEN RETURN 1; END IF; RETURN n * fact(n - 1); END",
             "CREATE FUNCTION kinds(k INT) RETURNS INT READS SQL DATA BEGIN RETURN (SELECT COUNT(*) FROM Trees WHERE Kind = k); END",
             "CREATE FUNCTION nn(a INT) RETURNS INT RETURNS NULL ON NULL INPUT RETURN 5",
             "CREATE FUNCTION seven() RETURNS INT RETURN 7",
             "CREATE PROCEDURE total(OUT s INT) BEGIN DECLARE c CURSOR FOR SELECT Kind FROM Trees; DECLARE k INT; SET s = 0; "
             "OPEN c; FETCH NEXT FROM c INTO k; WHILE @@FETCH_STATUS = 0 DO SET s = s + k; FETCH NEXT FROM c INTO k; "
             "END WHILE; CLOSE c; END",
         })
      ASSERT_EQ(Exec(s), "") << s;
  }
  TnxSqlEngine Engine;
  TnxSqlStatement* Stmt = nullptr;
};

TEST_F(CompiledRoutines, ProceduresAndFunctionsRunWithTheirArguments) {
  DefineRoutines();
  struct TCase {
    const char* Script;
    std::vector<std::string> Added;
  } cases[] = {
      {"CALL addTree(7, 'javor')", {"7|5|javor"}},
      // IN keeps the caller's value, OUT and INOUT bring the procedure's back.
      {"BEGIN DECLARE x INT DEFAULT 5; DECLARE y INT; DECLARE z INT DEFAULT 10; CALL twice(x, y, z); "
       "INSERT INTO Trees VALUES (x, y, 'p'); INSERT INTO Trees VALUES (z, 0, 'q'); END",
       {"5|10|p", "11|0|q"}},
      {"INSERT INTO Trees VALUES (plus(8, 1), plus(1, 1), 'f')", {"9|2|f"}},
      {"INSERT INTO Trees VALUES (fact(5), kinds(10), 'g')", {"120|2|g"}},
      {"INSERT INTO Trees SELECT Id + 10, fact(Id), Name FROM Trees WHERE Id > 1", {"12|2|dub", "13|6|lípa"}},
      {"INSERT INTO Trees VALUES (seven(), nn(NULL), 'z'), (seven() + 1, nn(1), 'y')", {"7|∅|z", "8|5|y"}},
      // A procedure reads a cursor in a loop, and again on its next call.
      {"BEGIN DECLARE s INT; CALL total(s); INSERT INTO Trees VALUES (s, 1, 'c'); CALL total(s); "
       "INSERT INTO Trees VALUES (s, 2, 'c'); END",
       {"40|1|c", "41|2|c"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Script);
    ASSERT_EQ(Exec("DELETE FROM Trees WHERE Id > 3"), "");
    EXPECT_EQ(Exec(c.Script), "");
    EXPECT_EQ(AddedRows(), c.Added);
  }
}

TEST_F(CompiledRoutines, WrongDefinitionsAndCallsAreRefusedAndChangeNothing) {
  DefineRoutines();
  ASSERT_EQ(Exec("CREATE PROCEDURE oneByte(IN b BYTE) BEGIN INSERT INTO Trees VALUES (b, 0, 'b'); END"), "");
  ASSERT_EQ(Exec("CREATE PROCEDURE callsAdd() BEGIN CALL addTree(90, 'c'); END"), "");
  struct TCase {
    const char* Script;
    const char* Error;
  } cases[] = {
      {"CALL nothing(1)", "A stored procedure with the name nothing does not exist"},
      {"CALL addTree(1)", "Argument count mismatch between declaration (stored procedure: 2) and use (call statement:1)"},
      {"CALL oneByte(300)", "Type mismatch between formal and actual argument"},
      {"CALL oneByte('x')", "Type mismatch between formal and actual argument"},
      {"CALL plus(1, 2)", "Only proper stored procedures (not functions) may be invoked using the CALL construct"},
      {"plus(1, 2)", "cannot be called as a statement"},
      {"INSERT INTO Trees VALUES (plus(1), 0, 'x')", "Argument count mismatch"},
      {"CREATE PROCEDURE addTree(IN i INT) BEGIN DELETE FROM Trees; END", "A procedure with the name addTree already exists"},
      {"CREATE FUNCTION addTree(i INT) RETURNS INT RETURN 1", "A procedure with the name addTree already exists"},
      {"CREATE OR ALTER PROCEDURE plus(IN i INT) BEGIN DELETE FROM Trees; END", "A function with the name plus already exists"},
      {"CREATE PROCEDURE dup(IN a INT, IN A INT) BEGIN SET a = 1; END", "Duplicate name in parameter list:\"A\""},
      {"CREATE FUNCTION c1(a INT) RETURNS INT CONTAINS SQL BEGIN RETURN (SELECT COUNT(*) FROM Trees); END",
       "Only routines with READS or MODIFIES SQL DATA"},
      {"CREATE PROCEDURE r1() READS SQL DATA BEGIN DELETE FROM Trees; END", "Only routines with MODIFIES SQL DATA"},
      {"CREATE PROCEDURE n1() RETURNS NULL ON NULL INPUT BEGIN DELETE FROM Trees; END",
       "Procedures may not specify a Null-call clause"},
      {"CREATE FUNCTION nr(a INT) RETURNS INT BEGIN SET a = 1; END", "Function \"nr\" must return a value"},
      {"CREATE PROCEDURE ext(IN a INT) LANGUAGE CLR EXTERNAL NAME a.b.c", "not supported"},
      {"DROP FUNCTION nothing", "No function found with the name \"nothing\""},
      {"DROP PROCEDURE plus", "No procedure found with the name \"plus\""},
      {"DROP ROUTINE nothing", "No routine found with the name \"nothing\""},
      {"DROP PROCEDURE addTree", "It is referred to from the stored procedure \"callsAdd\""},
      {"DROP FUNCTION nothing IF EXISTS; DROP PROCEDURE addTree", "referred to from the stored procedure"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Script);
    EXPECT_NE(Exec(c.Script).find(c.Error), std::string::npos) << Exec(c.Script);
    EXPECT_EQ(TreeRows().size(), 3u);
  }
  // The refused definitions left the stored ones as they were.
  EXPECT_EQ(Exec("CALL addTree(8, 'x'); INSERT INTO Trees VALUES (plus(20, 1), 0, 'p')"), "");
  EXPECT_EQ(AddedRows(), (std::vector<std::string>{"8|5|x", "21|0|p"}));
}

TEST_F(CompiledRoutines, DropAndReplaceTakeEffectOnTheNextCall) {
  DefineRoutines();
  EXPECT_EQ(Exec("DROP FUNCTION IF EXISTS nothing; DROP ROUTINE IF EXISTS nothing"), "");
  // NORESTRICT drops a procedure another one calls; the caller then fails by its name.
  ASSERT_EQ(Exec("CREATE PROCEDURE callsAdd() BEGIN CALL addTree(90, 'c'); END"), "");
  EXPECT_EQ(Exec("DROP PROCEDURE addTree NORESTRICT"), "");
  EXPECT_NE(Exec("CALL callsAdd()").find("addTree does not exist"), std::string::npos);
  // CREATE OR ALTER replaces a function; a statement prepared before sees the new one.
  ASSERT_EQ(Exec("INSERT INTO Trees VALUES (plus(20, 1), 0, 'p')"), "");
  EXPECT_EQ(Exec("CREATE OR ALTER FUNCTION plus(a INT, b INT) RETURNS INT RETURN a - b"), "");
  EXPECT_EQ(Exec("INSERT INTO Trees VALUES (plus(20, 1), 0, 'm')"), "");
  EXPECT_EQ(AddedRows(), (std::vector<std::string>{"19|0|m", "21|0|p"}));
  // DROP ROUTINE finds a procedure as well as a function.
  EXPECT_EQ(Exec("DROP ROUTINE callsAdd; DROP ROUTINE plus"), "");
  EXPECT_NE(Exec("CALL callsAdd()").find("does not exist"), std::string::npos);
  EXPECT_NE(Exec("INSERT INTO Trees VALUES (plus(1, 1), 0, 'x')"), "");
}

TEST_F(CompiledRoutines, NestedCallsStopAtTheLimitWithTheRoutinesName) {
  ASSERT_EQ(Exec("CREATE PROCEDURE down(IN n INT) BEGIN IF n > 0 THEN CALL down(n - 1); END IF; "
                 "IF n = 0 THEN INSERT INTO Trees VALUES (99, 0, 'dno'); END IF; END"),
            "");
  ASSERT_EQ(Exec("CREATE FUNCTION depth(n INT) RETURNS INT BEGIN IF n = 0 THEN RETURN 0; END IF; "
                 "RETURN 1 + depth(n - 1); END"),
            "");
  EXPECT_EQ(nxSqlRoutineNestingLimit(), 64);
  struct TCase {
    std::int32_t Limit;
    const char* Script;
    bool Passes;
  } cases[] = {
      {64, "CALL down(63)", true},
      {64, "CALL down(64)", false},
      {64, "INSERT INTO Trees VALUES (depth(63), 0, 'd')", true},
      {64, "INSERT INTO Trees VALUES (depth(64), 0, 'd')", false},
      {5, "CALL down(4)", true},
      {5, "CALL down(5)", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Script);
    nxSqlSetRoutineNestingLimit(c.Limit);
    ASSERT_EQ(Exec("DELETE FROM Trees WHERE Id > 3"), "");
    const std::string r = Exec(c.Script);
    if (c.Passes) {
      EXPECT_EQ(r, "");
      EXPECT_EQ(AddedRows().size(), 1u);
    } else {
      EXPECT_NE(r.find(Format("cannot be called: routine calls are nested deeper than %d levels", c.Limit)),
                std::string::npos)
          << r;
      EXPECT_TRUE(r.find("\"down\"") != std::string::npos || r.find("\"depth\"") != std::string::npos) << r;
      EXPECT_TRUE(AddedRows().empty());
    }
  }
  nxSqlSetRoutineNestingLimit(64);
  EXPECT_THROW(nxSqlSetRoutineNestingLimit(0), EnxSqlException);
}

// A definition nested as deep as its stored form can be read back is stored and runs: the
// function called, the trigger fired. One level deeper it is refused when it is created (stored,
// every call of it would fail, and such a trigger every INSERT into its table), with words that
// say why, and the table of the refused trigger takes its rows as before.
TEST_F(CompiledRoutines, DefinitionsNestedDeeperThanTheirStoredFormReadsAreRefusedWhenCreated) {
  MakeTable("Changes", {{"Id", nxtInt32}, {"Value", nxtInt32}});
  // a + n, nested n parentheses deep.
  auto nested = [](const char* aValue, int n) {
    std::string e = std::string(static_cast<std::size_t>(n), '(') + aValue;
    for (int i = 0; i < n; ++i) e += " + 1)";
    return e;
  };
  const char* refusal = "uložit lze nejvýše 350 úrovní vnoření, hlubší by nešel znovu načíst";
  // The deepest of each kind of definition that is stored: the next one is refused by the stored
  // form's bound (not by the recogniser's, which takes deeper texts).
  auto deepest = [&](const std::function<std::string(int)>& aDefinition) {
    for (int n = 1; n < 200; ++n) {
      const std::string r = Exec(aDefinition(n));
      if (r.empty()) continue;
      EXPECT_NE(r.find(refusal), std::string::npos) << n << ": " << r;
      return n - 1;
    }
    ADD_FAILURE() << "no definition was refused";
    return 0;
  };
  const int f = deepest([&](int n) { return Format("CREATE FUNCTION f%d(a INT) RETURNS INT RETURN %s", n, nested("a", n)); });
  ASSERT_GT(f, 10);
  EXPECT_EQ(Exec(Format("INSERT INTO Trees VALUES (%d, f%d(0), 'hluboká')", 100, f)), "");
  EXPECT_EQ(AddedRows(), std::vector<std::string>{Format("100|%d|hluboká", f)});
  EXPECT_NE(Exec(Format("INSERT INTO Trees VALUES (101, f%d(0), 'x')", f + 1)), "") << "the refused one is not stored";
  EXPECT_EQ(AddedRows().size(), 1u);

  const int t = deepest([&](int n) {
    return Format("CREATE TRIGGER tr%d AFTER INSERT ON Trees BEGIN INSERT INTO Changes VALUES (NEW.Id, %s); END", n,
                  nested("NEW.Kind", n));
  });
  ASSERT_GT(t, 10);
  // Every trigger up to the deepest fires; the refused one is not there to fail the INSERT.
  EXPECT_EQ(Exec("INSERT INTO Trees VALUES (200, 0, 'javor')"), "");
  auto c = Open("Changes");
  std::vector<std::string> rows = TableRows(c.get());
  EXPECT_EQ(rows.size(), static_cast<std::size_t>(t));
  EXPECT_NE(std::find(rows.begin(), rows.end(), Format("200|%d", t)), rows.end());
}

TEST_F(CompiledRoutines, RoutinesSurviveOpeningTheDatabaseAgain) {
  DefineRoutines();
  const std::string calls =
      "BEGIN DECLARE x INT DEFAULT 5; DECLARE y INT; DECLARE z INT DEFAULT 10; DECLARE s INT; CALL twice(x, y, z); "
      "CALL total(s); INSERT INTO Trees VALUES (100 + fact(4) + plus(x, z), y, 'a'); INSERT INTO Trees VALUES (s, nn(NULL), "
      "'b'); END";
  ASSERT_EQ(Exec(calls), "");
  const std::vector<std::string> first = AddedRows();
  ASSERT_EQ(first, (std::vector<std::string>{"40|∅|b", "140|10|a"}));
  ASSERT_EQ(Exec("DELETE FROM Trees WHERE Id > 3"), "");
  TnxAbstractServerObject::Free(Stmt);
  Stmt = nullptr;
  // Another session opens the folder afresh: the routines come from their stored form.
  TnxServerSession* session = E.Session(600000, "jiny");
  TnxServerDatabase* db = E.Database(session, Folder.Path, nullptr, omReadWrite, smShared, 600000);
  TnxSqlStatement* other = NewStatement(db);
  EXPECT_EQ(ExecOn(other, calls), "");
  EXPECT_EQ(AddedRows(), first);
  TnxAbstractServerObject::Free(other);
  TnxAbstractServerObject::Close(session);
  Stmt = NewStatement(Db);
}

TEST_F(CompiledRoutines, CursorsFetchEveryPosition) {
  struct TCase {
    const char* Fetches;
    std::vector<std::string> Added;
  } cases[] = {
      {"FETCH FROM c INTO i, n", {"101|0|buk"}},
      {"FETCH NEXT FROM c INTO i, n; FETCH NEXT FROM c INTO i, n", {"102|0|dub"}},
      {"FETCH PRIOR FROM c INTO i, n", {"99|1|∅"}},
      {"FETCH FIRST FROM c INTO i, n", {"101|0|buk"}},
      {"FETCH LAST FROM c INTO i, n", {"103|0|lípa"}},
      {"FETCH LAST FROM c INTO i, n; FETCH PRIOR FROM c INTO i, n", {"102|0|dub"}},
      {"FETCH ABSOLUTE 2 FROM c INTO i, n", {"102|0|dub"}},
      {"FETCH ABSOLUTE -1 FROM c INTO i, n", {"103|0|lípa"}},
      {"FETCH ABSOLUTE -3 FROM c INTO i, n", {"101|0|buk"}},
      {"FETCH ABSOLUTE 0 FROM c INTO i, n", {"99|1|∅"}},
      {"FETCH ABSOLUTE 4 FROM c INTO i, n", {"99|1|∅"}},
      {"FETCH RELATIVE 2 FROM c INTO i, n", {"102|0|dub"}},
      {"FETCH FIRST FROM c INTO i, n; FETCH RELATIVE 2 FROM c INTO i, n", {"103|0|lípa"}},
      {"FETCH LAST FROM c INTO i, n; FETCH RELATIVE -2 FROM c INTO i, n", {"101|0|buk"}},
      {"FETCH FIRST FROM c INTO i, n; SET i = 0; FETCH RELATIVE 0 FROM c INTO i, n", {"101|0|buk"}},
      {"FETCH RELATIVE 0 FROM c INTO i, n", {"99|1|∅"}},
      {"FETCH CURRENT FROM c INTO i, n", {"99|1|∅"}},
      {"FETCH NEXT FROM c INTO i, n; FETCH CURRENT FROM c INTO i, n", {"101|0|buk"}},
      // Off the end: no row, the targets keep the last one.
      {"FETCH LAST FROM c INTO i, n; FETCH NEXT FROM c INTO i, n", {"103|1|lípa"}},
      // A cursor opened again starts from its first row.
      {"FETCH LAST FROM c INTO i, n; CLOSE c; OPEN c; FETCH NEXT FROM c INTO i, n", {"101|0|buk"}},
      {"CLOSE c; INSERT INTO Trees VALUES (150, @@FETCH_STATUS, 'z'); OPEN c", {"99|0|∅", "150|-1|z"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Fetches);
    ASSERT_EQ(Exec("DELETE FROM Trees WHERE Id > 3"), "");
    const std::string script = std::string("BEGIN DECLARE c CURSOR FOR SELECT Id, Name FROM Trees ORDER BY Id; ") +
                               "DECLARE i INT DEFAULT -1; DECLARE n VARCHAR(20); OPEN c; " + c.Fetches +
                               "; IF i >= -1 THEN INSERT INTO Trees VALUES (100 + i, @@FETCH_STATUS, n); END IF; CLOSE c; END";
    EXPECT_EQ(Exec(script), "");
    EXPECT_EQ(AddedRows(), c.Added);
  }
}

TEST_F(CompiledRoutines, CursorMisuseIsRefused) {
  const std::string declare = "BEGIN DECLARE c CURSOR FOR SELECT Id, Name FROM Trees; DECLARE i INT; DECLARE n VARCHAR(20); ";
  struct TCase {
    const char* Body;
    const char* Error;
  } cases[] = {
      {"FETCH NEXT FROM c INTO i, n", "Cursor is not open"},
      {"OPEN c; CLOSE c; FETCH NEXT FROM c INTO i, n", "Cursor is not open"},
      {"CLOSE c", "Cursor is already closed"},
      {"OPEN c; OPEN c", "Cursor is already open"},
      {"FETCH NEXT FROM d INTO i", "Cursor d is not defined"},
      {"OPEN i", "Cursor variable expected in line 1: i"},
      {"OPEN c; FETCH NEXT FROM c INTO i, n, n", "Too many fields specified in FETCH (more than source cursor has)"},
      {"OPEN c; FETCH ABSOLUTE 'x' FROM c INTO i", "Integer expression as argument to FETCH ABSOLUTE"},
      {"OPEN c; FETCH RELATIVE 1.5 FROM c INTO i", "Integer expression as argument to FETCH RELATIVE"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Body);
    const std::string r = Exec(declare + c.Body + "; END");
    EXPECT_NE(r.find(c.Error), std::string::npos) << r;
  }
}

TEST_F(CompiledRoutines, LogMessageWritesToTheCallingScriptsLog) {
  ASSERT_EQ(Exec("CREATE PROCEDURE tell(IN a INT) BEGIN LOGMESSAGE('v proceduře', a * 2); END"), "");
  struct TCase {
    const char* Script;
    const char* Line;  // nullptr: nothing is logged
  } cases[] = {
      {"#L+ LOGMESSAGE('a', NULL, 3)", "a, <null>, 3"},
      {"#L- LOGMESSAGE('a', NULL, 3)", nullptr},
      {"LOGMESSAGE('a', NULL)", nullptr},
      {"#L+ CALL tell(21)", "v proceduře, 42"},
      {"CALL tell(21)", nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Script);
    // The log lines travel at the end of the reply.
    TnxMemoryStream s;
    ASSERT_EQ(Stmt->Prepare(stQuery, Utf8ToUtf16(c.Script), &s), 0u) << StatementReplyText(s);
    TnxAbstractCursor* cursor = nullptr;
    TnxMemoryStream reply;
    ASSERT_EQ(Stmt->Exec(cursor, omReadOnly, &reply), 0u) << StatementReplyText(reply);
    const std::string text = Cp1250ToUtf8(std::string(reinterpret_cast<const char*>(reply.Memory()),
                                                      static_cast<std::size_t>(reply.Size())));
    if (c.Line) {
      EXPECT_NE(text.find(c.Line), std::string::npos);
    } else {
      EXPECT_EQ(text.find("<null>"), std::string::npos);
      EXPECT_EQ(text.find("v proceduře"), std::string::npos);
    }
  }
}

TEST_F(CompiledRoutines, TriggersFireForEachRowWithItsOldAndNewValues) {
  MakeTable("Changes", {{"Id", nxtInt32}, {"What", nxtNullString, 10}, {"Before", nxtInt32}, {"After", nxtInt32}});
  for (const char* t : {
           "CREATE TRIGGER trIns AFTER INSERT ON Trees BEGIN INSERT INTO Changes VALUES (NEW.Id, 'ins', NULL, NEW.Kind); END",
           "CREATE TRIGGER trUpd AFTER UPDATE OF Kind ON Trees REFERENCING OLD AS o "
           "BEGIN INSERT INTO Changes VALUES (NEW.Id, 'upd', o.Kind, NEW.Kind); END",
           "CREATE TRIGGER trDel BEFORE DELETE ON Trees WHEN (OLD.Kind = 10) "
           "BEGIN INSERT INTO Changes VALUES (OLD.Id, 'del', OLD.Kind, NULL); END",
           "CREATE TRIGGER trName BEFORE INSERT ON Trees WHEN (NEW.Name IS NULL) BEGIN SET NEW.Name = 'bez jména'; END",
       })
    ASSERT_EQ(Exec(t), "") << t;
  // The rows the triggers wrote, in the order of their text (rows are changed in any order).
  auto changes = [this] {
    auto t = Open("Changes");
    std::vector<std::string> rows = TableRows(t.get());
    std::sort(rows.begin(), rows.end());
    return rows;
  };
  struct TCase {
    const char* Script;
    std::vector<std::string> Trees;  // the rows after the fixture's three
    std::vector<std::string> Changes;
  } cases[] = {
      {"INSERT INTO Trees VALUES (4, 30, NULL), (5, 40, 'jasan')", {"4|30|bez jména", "5|40|jasan"},
       {"4|ins|∅|30", "5|ins|∅|40"}},
      {"UPDATE Trees SET Kind = Kind + 1 WHERE Id <= 2", {}, {"1|upd|10|11", "2|upd|20|21"}},
      // UPDATE OF Kind: a change of another column does not fire.
      {"UPDATE Trees SET Name = 'x' WHERE Id = 1", {}, {}},
      {"UPDATE Trees SET Kind = 10 WHERE Id = 1", {}, {}},
      {"DELETE FROM Trees", {}, {"1|del|10|∅", "3|del|10|∅"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Script);
    ASSERT_EQ(Exec("DELETE FROM Trees WHERE Id > 3; DELETE FROM Changes"), "");
    ASSERT_EQ(Exec("DELETE FROM Changes"), "");
    EXPECT_EQ(Exec(c.Script), "");
    EXPECT_EQ(AddedRows(), c.Trees);
    EXPECT_EQ(changes(), c.Changes);
    ASSERT_EQ(Exec("DELETE FROM Trees; DELETE FROM Changes; INSERT INTO Trees VALUES (1, 10, 'buk'), (2, 20, 'dub'), "
                   "(3, 10, 'lípa')"),
              "");
  }
  // A trigger that fails takes its whole statement back: no row of it stays, nor what the
  // triggers of the rows before it wrote.
  ASSERT_EQ(Exec("DELETE FROM Changes"), "");
  ASSERT_EQ(Exec("CREATE TRIGGER trStop BEFORE INSERT ON Trees WHEN (NEW.Id = 13) BEGIN SIGNAL 'zakázáno'; END"), "");
  EXPECT_NE(Exec("INSERT INTO Trees VALUES (12, 0, 'a'), (13, 0, 'b')").find("zakázáno"), std::string::npos);
  EXPECT_TRUE(AddedRows().empty());
  EXPECT_TRUE(changes().empty());
  ASSERT_EQ(Exec("CREATE TRIGGER trOld AFTER UPDATE ON Trees BEGIN IF OLD.Kind = 99 THEN SIGNAL 'stará'; END IF; END"), "");
  EXPECT_NE(Exec("UPDATE Trees SET Kind = 99 WHERE Id = 2; UPDATE Trees SET Kind = 1").find("stará"), std::string::npos);
  EXPECT_EQ(TreeRows(), (std::vector<std::string>{"1|10|buk", "2|99|dub", "3|10|lípa"}));
  // The first statement's trigger row stays; the second statement left nothing.
  EXPECT_EQ(changes(), (std::vector<std::string>{"2|upd|20|99"}));
  ASSERT_EQ(Exec("DELETE FROM Changes"), "");
  // Definitions that cannot stand, and removal.
  struct TError {
    const char* Script;
    const char* Error;
  } errors[] = {
      {"CREATE TRIGGER trIns AFTER INSERT ON Trees BEGIN DELETE FROM Changes; END", "Trigger already exists: trIns"},
      {"CREATE TRIGGER trTemp AFTER INSERT ON #docasna BEGIN DELETE FROM Changes; END",
       "Triggers on temporary tables are not supported"},
      {"CREATE TRIGGER trNone AFTER INSERT ON Nothing BEGIN DELETE FROM Changes; END", "Nothing"},
      {"CREATE TRIGGER trBad AFTER INSERT ON Changes BEGIN INSERT INTO Trees VALUES (OLD.Id, 0, 'x'); END", ""},
      {"INSERT INTO Changes VALUES (1, 'x', 1, 1)", "Invalid use of OLD. pseudo-table prefix."},
      {"DROP TRIGGER nothing", "Unknown trigger:nothing"},
  };
  for (const TError& e : errors) {
    SCOPED_TRACE(e.Script);
    const std::string r = Exec(e.Script);
    if (*e.Error) EXPECT_NE(r.find(e.Error), std::string::npos) << r;
    else EXPECT_EQ(r, "");
  }
  EXPECT_TRUE(changes().empty());
  EXPECT_EQ(Exec("DROP TRIGGER IF EXISTS nothing; DROP TRIGGER trBad; DROP TRIGGER trIns; DROP TRIGGER trStop"), "");
  EXPECT_EQ(Exec("INSERT INTO Trees VALUES (13, 0, 'b')"), "");
  EXPECT_TRUE(changes().empty());
}

TEST_F(CompiledRoutines, SystemTablesListRoutinesTheirArgumentsAndTriggers) {
  DefineRoutines();
  ASSERT_EQ(Exec("CREATE TRIGGER trKind AFTER UPDATE OF Kind, Name ON Trees REFERENCING NEW AS n WHEN (n.Kind > 5) "
                 "BEGIN SET n.Kind = n.Kind; END"),
            "");
  MakeTable("Info", {{"Line", nxtNullString, 200}});
  struct TCase {
    const char* Query;
    std::vector<std::string> Rows;  // sorted
  } cases[] = {
      {"SELECT PROCEDURE_NAME || ' ' || PROCEDURE_ARGUMENT_NAME || ' ' || PROCEDURE_ARGUMENT_KIND || ' ' || "
       "CAST(PROCEDURE_ARGUMENT_INDEX AS VARCHAR(5)) FROM \"#PROCEDURE_ARGUMENTS\" WHERE PROCEDURE_NAME <> 'addTree'",
       {"total s OUT 0", "twice a IN 0", "twice b OUT 1", "twice c INOUT 2"}},
      {"SELECT FUNCTION_NAME || ' ' || COALESCE(FUNCTION_ARGUMENT_NAME, '-') || ' ' || FUNCTION_ARGUMENT_KIND "
       "FROM \"#FUNCTION_ARGUMENTS\" WHERE FUNCTION_NAME IN ('plus', 'seven')",
       {"plus - RESULT", "plus a IN", "plus b IN", "seven - RESULT"}},
      {"SELECT TRIGGER_NAME || ' ' || TRIGGER_TARGET || ' ' || TRIGGER_TIMING || ' ' || TRIGGER_EVENTS || '/' || "
       "TRIGGER_CONDITION || '/' || TRIGGER_FOR_UPDATE_OF_COLUMN_LIST || '/' || TRIGGER_NEW_REF || '/' || "
       "TRIGGER_FOR_EACH FROM \"#TRIGGERS\"",
       {"trKind Trees AFTER UPDATE /n.Kind > 5/Kind, Name/n/ROW"}},
      {"SELECT ASSEMBLY_NAME || ' ' || ASSEMBLY_TYPE FROM \"#ASSEMBLIES\"",
       {"InternalStorage Internal", "StoredProcs STORED PROCEDURES"}},
      {"SELECT ASSEMBLY_FUNCTION_NAME FROM \"#ASSEMBLYFUNCTIONS\" WHERE ASSEMBLY_FUNCTION_NAME = 'ROUND'", {"ROUND"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Query);
    ASSERT_EQ(Exec("DELETE FROM Info"), "");
    EXPECT_EQ(Exec(std::string("INSERT INTO Info ") + c.Query), "");
    auto t = Open("Info");
    std::vector<std::string> rows = TableRows(t.get());
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, c.Rows);
  }
  // The argument type is the SQL name of the declared type, the units its size.
  ASSERT_EQ(Exec("DELETE FROM Info; INSERT INTO Info SELECT PROCEDURE_ARGUMENT_TYPE || ' ' || "
                 "CAST(PROCEDURE_ARGUMENT_UNITS AS VARCHAR(5)) FROM \"#PROCEDURE_ARGUMENTS\" "
                 "WHERE PROCEDURE_NAME = 'addTree'"),
            "");
  auto t = Open("Info");
  std::vector<std::string> rows = TableRows(t.get());
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<std::string>{"CHARACTER VARYING 20", "INTEGER 0"}));
}

TEST_F(CompiledRoutines, ADroppedTableTakesItsTriggersWithIt) {
  MakeTable("Changes", {{"Id", nxtInt32}, {"What", nxtNullString, 10}});
  MakeTable("Hedges", {{"Id", nxtInt32}});
  ASSERT_EQ(Exec("CREATE TRIGGER trHedge AFTER INSERT ON Hedges BEGIN INSERT INTO Changes VALUES (NEW.Id, 'h'); END"), "");
  ASSERT_EQ(Exec("CREATE TRIGGER trTree AFTER INSERT ON Trees BEGIN INSERT INTO Changes VALUES (NEW.Id, 't'); END"), "");
  ASSERT_EQ(Exec("INSERT INTO Hedges VALUES (1)"), "");
  ASSERT_EQ(Exec("DROP TABLE Hedges"), "");
  // The same name again is a new table: the old trigger does not come back with it.
  MakeTable("Hedges", {{"Id", nxtInt32}});
  ASSERT_EQ(Exec("INSERT INTO Hedges VALUES (2); INSERT INTO Trees VALUES (4, 0, 'x')"), "");
  auto t = Open("Changes");
  std::vector<std::string> rows = TableRows(t.get());
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<std::string>{"1|h", "4|t"}));
  EXPECT_NE(Exec("DROP TRIGGER trHedge").find("Unknown trigger:trHedge"), std::string::npos);
}

// UPDATE writes each row over the state it read for the change, under the write lock it took
// then. A stored function in SET runs between that read and the write: it may move other rows'
// keys, which stay moved, and cannot change the row being updated (its lock holds), so the
// statement fails and leaves the table as it was. Without a function the row as read is the row
// written over; the keys' index follows every change either way.
TEST_F(CompiledRoutines, AnUpdateWhoseFunctionChangesRowsKeepsTheKeyIndexInStep) {
  ASSERT_EQ(Exec("CREATE FUNCTION moveTree(i INT) RETURNS INT MODIFIES SQL DATA BEGIN "
                 "UPDATE Trees SET Id = i + 100 WHERE Id = i; RETURN 1; END"),
            "");
  struct TCase {
    const char* Update;
    bool Fails;
    std::vector<std::string> Rows;  // sorted
  } cases[] = {
      {"UPDATE Trees SET Kind = Kind + moveTree(3) WHERE Id = 2", false, {"103|10|lípa", "1|10|buk", "2|21|dub"}},
      {"UPDATE Trees SET Kind = Kind + moveTree(Id) WHERE Id = 2", true, {"103|10|lípa", "1|10|buk", "2|21|dub"}},
      {"UPDATE Trees SET Id = Id + 10, Kind = Kind + 1", false, {"113|11|lípa", "11|11|buk", "12|22|dub"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Update);
    const std::string err = Exec(c.Update);
    EXPECT_EQ(err.empty(), !c.Fails);
    // The refusal inside the function reaches the caller with its reason, not only the code.
    if (c.Fails) {
      EXPECT_NE(err.find("record lock conflict"), std::string::npos) << err;
    }
    std::vector<std::string> rows = TreeRows();
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, c.Rows);
  }
  // The unique key's index holds exactly the rows' keys: each is taken, the keys left are free.
  for (const char* taken : {"11", "12", "113"})
    EXPECT_NE(Exec(std::string("INSERT INTO Trees VALUES (") + taken + ", 0, 'x')"), "") << taken;
  EXPECT_EQ(Exec("INSERT INTO Trees VALUES (1, 0, 'x'); INSERT INTO Trees VALUES (103, 0, 'y')"), "");
  EXPECT_EQ(TreeRows().size(), 5u);
}

// A value read by key from a table that a stored function of the same SET writes: each row reads
// the value as the calls of the rows before it left it, also where its key was read before.
TEST_F(CompiledRoutines, KeyedValuesSeeWhatAFunctionOfEarlierRowsWrote) {
  MakeTable("Plots", {{"Id", nxtInt32}, {"Tree", nxtInt32}, {"Kind", nxtInt32}}, {{0}}, true);
  Fill("Plots", {{1, 1, 0}, {2, 2, 0}, {3, 1, 0}, {4, 1, 0}, {5, 2, 0}});
  ASSERT_EQ(Exec("CREATE FUNCTION bump(i INT) RETURNS INT MODIFIES SQL DATA BEGIN "
                 "UPDATE Trees SET Kind = Kind + 1 WHERE Id = i; RETURN 0; END"),
            "");
  ASSERT_EQ(Exec("UPDATE Plots SET Kind = (SELECT t.Kind FROM Trees AS t WHERE t.Id = Plots.Tree) + bump(Plots.Tree)"),
            "");
  auto t = Open("Plots");
  std::vector<std::string> rows = TableRows(t.get());
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<std::string>{"1|1|10", "2|2|20", "3|1|11", "4|1|12", "5|2|21"}));
  rows = TreeRows();
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<std::string>{"1|13|buk", "2|22|dub", "3|10|lípa"}));
}

TEST_F(CompiledRoutines, StatementsWithoutRoutinesLeaveTheDatabaseWithoutRoutineTables) {
  // Unknown names are looked for as stored functions, rows are changed with their triggers in
  // mind: neither makes the routine tables of a database that never stored a routine.
  EXPECT_NE(Exec("SELECT Nothing FROM Trees"), "");
  EXPECT_NE(Exec("INSERT INTO Trees VALUES (nothing(1), 0, 'x')"), "");
  EXPECT_EQ(Exec("INSERT INTO Trees VALUES (4, 0, 'x'); UPDATE Trees SET Kind = 1; DELETE FROM Trees WHERE Id = 4"), "");
  for (const char* t : {"$SQL$FUNCTIONS", "$SQL$PROCEDURES", "$SQL$TRIGGERS", "$SQL$VIEWS"})
    EXPECT_FALSE(Proxy->TableExists(t, "")) << t;
  EXPECT_EQ(Exec("CREATE FUNCTION one() RETURNS INT RETURN 1"), "");
  EXPECT_TRUE(Proxy->TableExists("$SQL$FUNCTIONS", ""));
}

}  // namespace

namespace {

// A text built without any DECLARE is run without a walk of its tree for locals; a text with one
// anywhere (the script's own block, a nested block, a routine's body) is walked as before and
// finds the same locals, and a copy of a block does not know how it was built.
TEST(CompiledLocals, OnlyATextThatDeclaresIsWalkedForItsLocals) {
  nxSqlInstallBuilder();
  const struct {
    const char* Text;
    bool None;
  } cases[] = {
      {"INSERT INTO Trees VALUES (1, 2, 'a'); INSERT INTO Trees VALUES (2, 3, 'b')", true},
      {"SELECT Id FROM Trees WHERE Kind = 10", true},
      {"DECLARE x INT; SET x = 1", false},
      {"INSERT INTO Trees VALUES (1, 2, 'a'); DECLARE a INT; DECLARE b INT DEFAULT 2; SET a = b", false},
      {"BEGIN DECLARE x INT DEFAULT 5; SET x = x + 1; END", false},
      {"CREATE PROCEDURE p(OUT s INT) BEGIN DECLARE k INT; SET s = 1; END", false},
  };
  auto names = [](const TnxSqlScriptLocals& aList) {
    std::vector<std::string> r;
    for (const auto& l : aList) r.push_back(l.first);
    return r;
  };
  for (const auto& c : cases) {
    std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(std::string_view(c.Text));
    EXPECT_EQ(b->NoLocalDeclarations, c.None) << c.Text;
    const std::vector<std::string> found = names(nxSqlScriptLocals(b.get()));
    b->NoLocalDeclarations = false;
    EXPECT_EQ(found, names(nxSqlScriptLocals(b.get()))) << c.Text;
    if (!c.None && std::string(c.Text).rfind("CREATE", 0) != 0) {
      EXPECT_FALSE(found.empty()) << c.Text;
    }
    std::unique_ptr<TnxSqlNode> copy(b->Clone(nullptr));
    EXPECT_FALSE(static_cast<TnxSqlBlock*>(copy.get())->NoLocalDeclarations) << c.Text;
  }
}

}  // namespace
