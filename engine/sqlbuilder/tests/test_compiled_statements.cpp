// Statement texts run through the server statement as a client sends them: data changes,
// transactions, procedural code, definitions and routines change the tables the way the text says,
// and a failing statement leaves them as they were.

#include <algorithm>
#include <cstring>
#include <map>

#include "engine/sqleval/tests/QueryTestKit.h"
#include "engine/base/nxllMemoryStream.h"
#include "engine/sqlbuilder/nxsqlCompile.h"
#include "engine/sqlbuilder/tests/StatementTestKit.h"
#include "engine/sqlstmt/nxsqlDML.h"
#include "engine/sqlrun/nxsqlEngine.h"
#include "engine/sqlrun/nxsqlPSMStream.h"
#include "rtl/CodePage.h"
#include "rtl/Format.h"

using namespace korvi;
using namespace korvi::test;

namespace {

class CompiledScripts : public QueryFixture {
protected:
  void SetUp() override {
    QueryFixture::SetUp();
    nxSqlInstallBuilder();
    MakeTable("Trees", {{"Id", nxtInt32}, {"Kind", nxtInt32}, {"Name", nxtNullString, 20}}, {{0}}, true);
    Fill("Trees", {{1, 10, "buk"}, {2, 20, "dub"}, {3, 10, "lípa"}});
    TnxAbstractStatement* st = nullptr;
    ASSERT_EQ(Engine.ServerStatementAlloc(Db, st, 10000), 0u) << LastMessage();
    Stmt = static_cast<TnxSqlStatement*>(st);
  }
  void TearDown() override {
    TnxAbstractServerObject::Free(Stmt);
    QueryFixture::TearDown();
  }
  // Runs a script; "" when it ran, else the error text.
  std::string Exec(const std::string& aText) { return StatementExec(Stmt, aText); }
  // A table's rows as texts, sorted: two tables compared whatever order their rows are stored in.
  std::vector<std::string> SortedRows(const char* aTable) {
    auto t = Open(aTable);
    std::vector<std::string> r = TableRows(t.get());
    std::sort(r.begin(), r.end());
    return r;
  }
  // Table Src of 1 500 rows (Id, V): V is Id modulo 50, NULL in every 97th row from the fifth.
  void MakeSourceWithNulls() {
    MakeTable("Src", {{"Id", nxtInt32}, {"V", nxtInt32}});
    std::vector<std::vector<TVariant>> rows;
    for (int i = 0; i < 1500; ++i) rows.push_back({i, i % 97 == 5 ? TVariant::Null() : TVariant(i % 50)});
    Fill("Src", rows);
  }
  std::vector<std::string> TreeRows() {
    auto t = Open("Trees");
    return TableRows(t.get());
  }
  TnxSqlEngine Engine;
  TnxSqlStatement* Stmt = nullptr;
};

TEST_F(CompiledScripts, DataChangesRunAsWritten) {
  struct TCase {
    const char* Script;
    std::vector<std::string> Rows;
  } cases[] = {
      {"INSERT INTO Trees VALUES (4, 30, 'jasan')", {"1|10|buk", "2|20|dub", "3|10|lípa", "4|30|jasan"}},
      {"INSERT INTO Trees (Id, Name) VALUES (4, 'jasan'), (5, DEFAULT), (6, NULL)",
       {"1|10|buk", "2|20|dub", "3|10|lípa", "4|∅|jasan", "5|∅|∅", "6|∅|∅"}},
      {"INSERT INTO Trees SELECT Id + 10, Kind, Name FROM Trees WHERE Kind = 10",
       {"1|10|buk", "2|20|dub", "3|10|lípa", "11|10|buk", "13|10|lípa"}},
      // The query's rows are all made before the first goes in; order, TOP over a column that is
      // not copied, DISTINCT, typed NULLs and an empty result.
      {"INSERT INTO Trees SELECT Id + 20, Kind * 2, Name || '!' FROM Trees ORDER BY Id DESC",
       {"1|10|buk", "2|20|dub", "3|10|lípa", "21|20|buk!", "22|40|dub!", "23|20|lípa!"}},
      {"INSERT INTO Trees (Id, Name) SELECT TOP 2 Id + 30, Name FROM Trees ORDER BY Kind DESC, Id",
       {"1|10|buk", "2|20|dub", "3|10|lípa", "31|∅|buk", "32|∅|dub"}},
      {"INSERT INTO Trees (Id, Kind) SELECT DISTINCT Kind + 100, Kind FROM Trees",
       {"1|10|buk", "2|20|dub", "3|10|lípa", "110|10|∅", "120|20|∅"}},
      {"INSERT INTO Trees SELECT Id + 40, CAST(NULL AS INTEGER), Name FROM Trees WHERE Id = 1",
       {"1|10|buk", "2|20|dub", "3|10|lípa", "41|∅|buk"}},
      {"INSERT INTO Trees SELECT * FROM Trees WHERE Id > 100", {"1|10|buk", "2|20|dub", "3|10|lípa"}},
      {"UPDATE Trees SET Kind = Kind + 1, Name = NULL WHERE Id >= 2", {"1|10|buk", "2|21|∅", "3|11|∅"}},
      {"UPDATE Trees t SET t.Name = 'x' || Name", {"1|10|xbuk", "2|20|xdub", "3|10|xlípa"}},
      {"DELETE FROM Trees WHERE Kind = 10", {"2|20|dub"}},
      {"DELETE FROM Trees", {}},
      // One script, statements in order; the second insert joins the first.
      {"INSERT INTO Trees VALUES (7, 1, 'a'); INSERT INTO Trees VALUES (8, 2, 'b'); UPDATE Trees SET Kind = 0 WHERE Id > 6",
       {"1|10|buk", "2|20|dub", "3|10|lípa", "7|0|a", "8|0|b"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Script);
    ASSERT_EQ(Exec("DELETE FROM Trees; INSERT INTO Trees VALUES (1, 10, 'buk'), (2, 20, 'dub'), (3, 10, 'lípa')"), "");
    EXPECT_EQ(Exec(c.Script), "");
    EXPECT_EQ(TreeRows(), c.Rows);
  }
}

// A query that joins other tables gives its rows straight to the target as they are made; one
// that joins the target itself, on either side, makes all its rows before the first goes in, so
// that no row inserted is read again (the anti-join of the target with itself would otherwise
// go on inserting the row after each one it inserted).
TEST_F(CompiledScripts, InsertSelectOverJoinsReadsTheTargetAsItWasBefore) {
  ASSERT_EQ(Exec("CREATE TABLE Src (Id INTEGER, V INTEGER)"), "");
  ASSERT_EQ(Exec("INSERT INTO Src VALUES (1, 5), (2, 6), (4, 8), (5, 9)"), "");
  ASSERT_EQ(Exec("CREATE TABLE Dst (Id INTEGER, Kind INTEGER, V INTEGER)"), "");
  struct TCase {
    const char* Script;
    const char* Table;
    std::vector<std::string> Rows;
  } cases[] = {
      {"INSERT INTO Dst SELECT T.Id, T.Kind, S.V FROM Trees AS T INNER JOIN Src AS S ON S.Id = T.Id",
       "Dst", {"1|10|5", "2|20|6"}},
      {"INSERT INTO Dst SELECT S.Id, T.Kind, S.V FROM Src AS S LEFT JOIN Trees AS T ON T.Id = S.Id WHERE T.Id IS NULL",
       "Dst", {"4|∅|8", "5|∅|9"}},
      {"INSERT INTO Dst SELECT Id, Kind, V FROM Trees INNER JOIN Src USING (Id)", "Dst", {"1|10|5", "2|20|6"}},
      {"INSERT INTO Trees SELECT A.Id + 1, A.Kind, A.Name FROM Trees AS A LEFT JOIN Trees AS B ON B.Id = A.Id + 1 "
       "WHERE B.Id IS NULL",
       "Trees", {"1|10|buk", "2|20|dub", "3|10|lípa", "4|10|lípa"}},
      {"INSERT INTO Trees SELECT S.Id + 2, 0, 'x' FROM Src AS S LEFT JOIN Trees AS B ON B.Id = S.Id + 2 "
       "WHERE B.Id IS NULL",
       "Trees", {"1|10|buk", "2|20|dub", "3|10|lípa", "4|0|x", "6|0|x", "7|0|x"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Script);
    ASSERT_EQ(Exec("DELETE FROM Dst; DELETE FROM Trees; INSERT INTO Trees VALUES (1, 10, 'buk'), (2, 20, 'dub'), "
                   "(3, 10, 'lípa')"),
              "");
    EXPECT_EQ(Exec(c.Script), "");
    std::vector<std::string> expected = c.Rows;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SortedRows(c.Table), expected);
  }
  // The rows made from the target before any goes in: a row its unique index refuses (2 is there)
  // takes back the rows before it, and the table stays as it was.
  const std::vector<std::string> before = SortedRows("Trees");
  EXPECT_NE(Exec("INSERT INTO Trees SELECT A.Id + 1, A.Kind, A.Name FROM Trees AS A INNER JOIN Src AS S ON S.Id = A.Id"),
            "");
  EXPECT_NE(Exec("INSERT INTO Trees SELECT Id + 1, Kind, Name FROM Trees WHERE Id >= 1"), "");
  EXPECT_EQ(SortedRows("Trees"), before);
}

// Integer and logical columns of the same type on both sides go in as they are stored; every
// width, the extremes, NULLs and a column read twice keep their values, and a narrower or other
// target still takes the value path with its range check.
TEST_F(CompiledScripts, InsertSelectKeepsEveryIntegerAndLogicalValue) {
  ASSERT_EQ(Exec("CREATE TABLE Src (A BIGINT, B SMALLINT, C BOOLEAN, D BYTE, E WORD, F DWORD, G SHORTINT, H INTEGER)"),
            "");
  ASSERT_EQ(Exec("CREATE TABLE Dst (A BIGINT, B SMALLINT, C BOOLEAN, D BYTE, E WORD, F DWORD, G SHORTINT, H INTEGER)"),
            "");
  ASSERT_EQ(Exec("INSERT INTO Src VALUES (9223372036854775807, -32768, TRUE, 255, 65535, 4294967295, -128, "
                 "-2147483648), (-9223372036854775807, 32767, FALSE, 0, 0, 0, 127, 2147483647), "
                 "(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), (1, NULL, TRUE, NULL, 7, NULL, NULL, 5)"),
            "");
  ASSERT_EQ(Exec("INSERT INTO Dst SELECT * FROM Src"), "");
  const std::vector<std::string> src = SortedRows("Src");
  ASSERT_EQ(src.size(), 4u);
  EXPECT_EQ(SortedRows("Dst"), src);
  EXPECT_NE(std::find(src.begin(), src.end(), "∅|∅|∅|∅|∅|∅|∅|∅"), src.end());
  // The same column twice, into columns of another type: the values, not the bytes.
  ASSERT_EQ(Exec("CREATE TABLE Wide (A BIGINT, H BIGINT, B INTEGER)"), "");
  ASSERT_EQ(Exec("INSERT INTO Wide SELECT H, H, B FROM Src WHERE H IS NOT NULL"), "");
  EXPECT_EQ(SortedRows("Wide"), (std::vector<std::string>{"-2147483648|-2147483648|-32768",
                                                      "2147483647|2147483647|32767", "5|5|∅"}));
  ASSERT_EQ(Exec("CREATE TABLE Narrow (B SMALLINT)"), "");
  EXPECT_NE(Exec("INSERT INTO Narrow SELECT H FROM Src WHERE H IS NOT NULL"), "") << "2147483647 does not fit";
  EXPECT_TRUE(SortedRows("Narrow").empty());
}

// The query's rows are made straight into records and copied into the target's: a NULL of the
// query stays NULL where the column has a default, a column left out takes its default, texts and
// integers keep their values, and a row a CHECK refuses halfway takes back the rows before it with
// the refusal that row gets alone.
TEST_F(CompiledScripts, InsertSelectOfRecordsKeepsNullsDefaultsAndRefusals) {
  ASSERT_EQ(Exec("CREATE TABLE Src (Id INTEGER, V INTEGER, N NULLSTRING(10))"), "");
  ASSERT_EQ(Exec("INSERT INTO Src VALUES (1, 5, 'buk'), (2, NULL, NULL), (3, -1, 'dub'), (4, 7, 'lípa')"), "");
  ASSERT_EQ(Exec("CREATE TABLE Dst (Id INTEGER, V INTEGER DEFAULT 9, N NULLSTRING(10) DEFAULT 'x', CHECK (V >= 0))"),
            "");
  ASSERT_EQ(Exec("INSERT INTO Dst SELECT * FROM Src WHERE Id <> 3"), "");
  EXPECT_EQ(SortedRows("Dst"), (std::vector<std::string>{"1|5|buk", "2|∅|∅", "4|7|lípa"}));
  ASSERT_EQ(Exec("INSERT INTO Dst (Id) SELECT Id + 10 FROM Src WHERE Id = 1"), "");
  const std::vector<std::string> before = SortedRows("Dst");
  EXPECT_EQ(before, (std::vector<std::string>{"11|9|x", "1|5|buk", "2|∅|∅", "4|7|lípa"}));
  const std::string alone = Exec("INSERT INTO Dst VALUES (3, -1, 'dub')");
  EXPECT_NE(alone, "");
  EXPECT_EQ(Exec("INSERT INTO Dst SELECT * FROM Src"), alone);
  EXPECT_EQ(SortedRows("Dst"), before);
}

// SET of an integer column to an integer expression writes the number's bytes: every width keeps
// the value the expression gives, NULL stays NULL, the values are all computed before any is
// written (a swap), a value past the column's range is refused and leaves the table as it was,
// and a value of another kind still goes in through the value path.
TEST_F(CompiledScripts, UpdateOfIntegerColumnsWritesTheExpressionsValues) {
  ASSERT_EQ(Exec("CREATE TABLE Widths (Id INTEGER, B BYTE, T SHORTINT, W WORD, S SMALLINT, D DWORD, I INTEGER, "
                 "L BIGINT)"),
            "");
  ASSERT_EQ(Exec("INSERT INTO Widths VALUES (1, 0, -128, 0, -32768, 0, -2147483648, -9223372036854775807), "
                 "(2, 254, 126, 65534, 32766, 4294967294, 2147483646, 9223372036854775806), "
                 "(3, NULL, NULL, NULL, NULL, NULL, NULL, NULL), (4, 10, 10, 255, 255, 65535, 65535, 4294967295)"),
            "");
  auto rowsOf = [&]() {
    auto t = Open("Widths");
    std::vector<std::string> r = TableRows(t.get());
    std::sort(r.begin(), r.end());
    return r;
  };
  ASSERT_EQ(Exec("UPDATE Widths SET B = B + 1, T = T + 1, W = W + 1, S = S + 1, D = D + 1, I = I + 1, L = L + 1"), "");
  EXPECT_EQ(rowsOf(), (std::vector<std::string>{
                          "1|1|-127|1|-32767|1|-2147483647|-9223372036854775806",
                          "2|255|127|65535|32767|4294967295|2147483647|9223372036854775807", "3|∅|∅|∅|∅|∅|∅|∅",
                          "4|11|11|256|256|65536|65536|4294967296"}));
  ASSERT_EQ(Exec("UPDATE Widths SET W = B + 10, B = W + 20 WHERE Id = 1"), "");
  EXPECT_EQ(rowsOf().front(), "1|21|-127|11|-32767|1|-2147483647|-9223372036854775806");
  const std::vector<std::string> before = rowsOf();
  for (const char* s : {"UPDATE Widths SET B = B + 1", "UPDATE Widths SET T = T + 1", "UPDATE Widths SET W = W + 1",
                        "UPDATE Widths SET S = S + 1", "UPDATE Widths SET D = D + 1", "UPDATE Widths SET I = I + 1",
                        "UPDATE Widths SET B = Id - 2", "UPDATE Widths SET L = L + 1"}) {
    EXPECT_NE(Exec(s), "") << s;
    EXPECT_EQ(rowsOf(), before) << s;
  }
  ASSERT_EQ(Exec("UPDATE Widths SET I = Id * 2.5, L = NULL WHERE Id = 2"), "");
  EXPECT_EQ(rowsOf()[1], "2|255|127|65535|32767|4294967295|5|∅");
}

// SET of a column to itself, or to another column of the row plus or minus a number, in a row
// after row: NULL stays NULL, a value past the target's range or an overflow is refused with the
// table as it was, and an unsigned 32-bit column keeps the value it reads past 2^31.
TEST_F(CompiledScripts, UpdateOfAColumnByANumberKeepsEveryRule) {
  ASSERT_EQ(Exec("CREATE TABLE Steps (Id INTEGER, S SMALLINT, D DWORD, L BIGINT)"), "");
  ASSERT_EQ(Exec("INSERT INTO Steps VALUES (1, 100, 4294967290, 5), (2, NULL, 2147483647, -9223372036854775807)"), "");
  auto rowsOf = [&]() {
    auto t = Open("Steps");
    std::vector<std::string> r = TableRows(t.get());
    std::sort(r.begin(), r.end());
    return r;
  };
  const struct {
    const char* Text;
    bool Refused;
    std::vector<std::string> Rows;
  } steps[] = {
      {"UPDATE Steps SET S = S - 30", false, {"1|70|4294967290|5", "2|∅|2147483647|-9223372036854775807"}},
      {"UPDATE Steps SET L = S + -5", false, {"1|70|4294967290|65", "2|∅|2147483647|∅"}},
      {"UPDATE Steps SET D = D + 1", false, {"1|70|4294967291|65", "2|∅|2147483648|∅"}},
      {"UPDATE Steps SET L = L + 9223372036854775800", true, {"1|70|4294967291|65", "2|∅|2147483648|∅"}},
      {"UPDATE Steps SET S = L + 40000", true, {"1|70|4294967291|65", "2|∅|2147483648|∅"}},
      {"UPDATE Steps SET S = L", false, {"1|65|4294967291|65", "2|∅|2147483648|∅"}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Text);
    EXPECT_EQ(Exec(step.Text).empty(), !step.Refused);
    EXPECT_EQ(rowsOf(), step.Rows);
  }
}

// Many rows go to the table a batch at a time: every row arrives once, a row refused by a CHECK or
// a key in a later batch takes back every row before it with the refusal that row gets alone, and
// a row the query cannot make fails the statement only after the rows before it were tried (a
// refused one among them is the statement's refusal).
TEST_F(CompiledScripts, InsertSelectInBatchesKeepsEveryRowOrNone) {
  MakeSourceWithNulls();
  ASSERT_EQ(Exec("CREATE TABLE Dst (Id INTEGER, V INTEGER, CHECK (V >= 0))"), "");
  ASSERT_EQ(Exec("INSERT INTO Dst SELECT * FROM Src"), "");
  EXPECT_EQ(SortedRows("Dst"), SortedRows("Src"));
  ASSERT_EQ(Exec("DELETE FROM Dst"), "");

  const std::string refused = Exec("INSERT INTO Dst VALUES (1300, -1)");
  ASSERT_NE(refused, "");
  EXPECT_EQ(Exec("INSERT INTO Dst SELECT Id, CASE WHEN Id = 1300 THEN -1 ELSE V END FROM Src"), refused);
  EXPECT_TRUE(SortedRows("Dst").empty());
  const std::string unmade = Exec("INSERT INTO Dst SELECT Id, CAST('javor' AS INTEGER) FROM Src WHERE Id = 1000");
  ASSERT_NE(unmade, "");
  EXPECT_EQ(Exec("INSERT INTO Dst SELECT Id, CASE WHEN Id = 1000 THEN CAST('javor' AS INTEGER) ELSE V END FROM Src"),
            unmade);
  EXPECT_EQ(Exec("INSERT INTO Dst SELECT Id, CASE WHEN Id = 1000 THEN CAST('javor' AS INTEGER) WHEN Id = 900 THEN -1 "
                 "ELSE V END FROM Src"),
            refused);
  EXPECT_TRUE(SortedRows("Dst").empty());

  ASSERT_EQ(Exec("CREATE UNIQUE INDEX DstId ON Dst (Id)"), "");
  ASSERT_EQ(Exec("INSERT INTO Dst SELECT * FROM Src WHERE Id >= 1400"), "");
  const std::vector<std::string> before = SortedRows("Dst");
  ASSERT_EQ(before.size(), 100u);
  const std::string repeated = Exec("INSERT INTO Dst VALUES (1400, 0)");
  ASSERT_NE(repeated, "");
  EXPECT_EQ(Exec("INSERT INTO Dst SELECT * FROM Src WHERE Id < 1450"), repeated);
  EXPECT_EQ(SortedRows("Dst"), before);
}

// Many rows into a column that must hold a value, and into a table with an automatic number: a
// NULL met in a later batch takes back every row before it with the refusal that row gets alone,
// and every row inserted draws its own number, one after another as the rows come.
TEST_F(CompiledScripts, InsertSelectInBatchesKeepsRequiredAndNumberedColumns) {
  MakeTable("Src", {{"Id", nxtInt32}, {"V", nxtInt32}});
  std::vector<std::vector<TVariant>> rows;
  for (int i = 0; i < 1500; ++i) rows.push_back({i, i == 1200 ? TVariant::Null() : TVariant(i % 50)});
  Fill("Src", rows);
  ASSERT_EQ(Exec("CREATE TABLE Req (Id INTEGER, V INTEGER NOT NULL)"), "");
  const std::string alone = Exec("INSERT INTO Req VALUES (1200, NULL)");
  ASSERT_NE(alone, "");
  EXPECT_EQ(Exec("INSERT INTO Req SELECT * FROM Src"), alone);
  EXPECT_TRUE(SortedRows("Req").empty());
  ASSERT_EQ(Exec("INSERT INTO Req SELECT * FROM Src WHERE Id <> 1200"), "");
  EXPECT_EQ(SortedRows("Req").size(), 1499u);

  ASSERT_EQ(Exec("CREATE TABLE Num (N AUTOINC, Id INTEGER, V INTEGER)"), "");
  ASSERT_EQ(Exec("INSERT INTO Num (Id, V) SELECT * FROM Src WHERE Id < 1000"), "");
  ASSERT_EQ(Exec("INSERT INTO Num (Id, V) SELECT * FROM Src WHERE Id >= 1000"), "");
  auto t = Open("Num");
  std::vector<std::string> numbered = TableRows(t.get());
  ASSERT_EQ(numbered.size(), 1500u);
  // Rows go in in the query's order (Src's), so row k holds number k + 1 and Id k.
  for (std::size_t k = 0; k < numbered.size(); ++k)
    EXPECT_EQ(numbered[k].substr(0, numbered[k].rfind('|')), std::to_string(k + 1) + "|" + std::to_string(k)) << k;
}

// A query that reads its numbered target makes all its rows first and they go in in batches: an
// anti-join of the target with a table over several batches (the union of two selections) draws
// a number for each row given 0 and keeps one given, one after another as the rows come, and the
// last number drawn is the statement's; a key the target's unique index already holds, or one the
// query gives twice, in a later batch takes back the whole statement and the numbers it drew.
TEST_F(CompiledScripts, InsertSelectOfItsOwnTargetGoesInBatchesWithItsNumbers) {
  ASSERT_EQ(Exec("CREATE TABLE Sel (Id AUTOINC, K INTEGER, N INTEGER); CREATE UNIQUE INDEX SelKey ON Sel (K, N); "
                 "CREATE TABLE Other (K INTEGER, N INTEGER); CREATE TABLE Last (L INTEGER)"),
            "");
  MakeTable("Src", {{"K", nxtInt32}, {"N", nxtInt32}});
  std::vector<std::vector<TVariant>> rows;
  for (int i = 0; i < 1400; ++i) rows.push_back({1, i});
  // A row whose key holds a NULL: the unique index takes it however often it comes.
  rows.push_back({TVariant::Null(), 5});
  Fill("Src", rows);
  ASSERT_EQ(Exec("INSERT INTO Sel (K, N) SELECT K, N FROM Src WHERE N < 700 AND K IS NOT NULL"), "");
  ASSERT_EQ(Exec("INSERT INTO Other SELECT K, N FROM Src WHERE N >= 300 OR K IS NULL"), "");
  const char* const unionText =
      "INSERT INTO Sel SELECT 0, A.K, A.N FROM Other AS A LEFT JOIN Sel AS B ON (A.K = B.K) AND (A.N = B.N) "
      "WHERE B.K IS NULL";
  ASSERT_EQ(Exec(unionText), "");
  ASSERT_EQ(Exec("INSERT INTO Last VALUES (LASTAUTOINC())"), "");
  EXPECT_EQ(SortedRows("Last"), (std::vector<std::string>{"1401"}));
  auto t = Open("Sel");
  std::vector<std::string> numbered = TableRows(t.get());
  // 700 rows of the first insert, then Other's rows 700..1399 and its NULL row, in Other's order.
  ASSERT_EQ(numbered.size(), 1401u);
  for (std::size_t k = 0; k < 1400; ++k) EXPECT_EQ(numbered[k], std::to_string(k + 1) + "|1|" + std::to_string(k)) << k;
  EXPECT_EQ(numbered[1400], "1401|∅|5");
  // Again: every key is there but the NULL one, which goes in once more with the next number.
  ASSERT_EQ(Exec(unionText), "");
  EXPECT_EQ(SortedRows("Sel").size(), 1402u);
  t = Open("Sel");
  EXPECT_EQ(TableRows(t.get()).back(), "1402|∅|5");

  // Numbers given by the query are kept; a key the query gives twice, far apart, is refused and
  // nothing of the statement stays, nor any number it drew.
  const std::vector<std::string> before = SortedRows("Sel");
  const std::string twice =
      Exec("INSERT INTO Sel SELECT 0, A.K + 1, CASE WHEN A.N = 1300 THEN 3 ELSE A.N END FROM Sel AS A "
           "WHERE A.K IS NOT NULL");
  EXPECT_NE(twice, "");
  EXPECT_EQ(SortedRows("Sel"), before);
  ASSERT_EQ(Exec("INSERT INTO Sel (K, N) VALUES (7, 7)"), "");
  t = Open("Sel");
  EXPECT_EQ(TableRows(t.get()).back(), "1403|7|7");
  // The same without the repeated key: the given number stays, the others are drawn in order.
  ASSERT_EQ(Exec("INSERT INTO Sel SELECT CASE WHEN A.N = 900 THEN 5000 ELSE 0 END, A.K + 1, A.N FROM Sel AS A "
                 "WHERE A.K = 1"),
            "");
  t = Open("Sel");
  numbered = TableRows(t.get());
  ASSERT_EQ(numbered.size(), 1403u + 1400u);
  EXPECT_EQ(numbered[1403], "1404|2|0");
  EXPECT_EQ(numbered[1403 + 900], "5000|2|900");
  EXPECT_EQ(numbered[1403 + 901], "2304|2|901");
  EXPECT_EQ(numbered.back(), "2802|2|1399");
  ASSERT_EQ(Exec("DELETE FROM Last; INSERT INTO Last VALUES (LASTAUTOINC())"), "");
  EXPECT_EQ(SortedRows("Last"), (std::vector<std::string>{"2802"}));
}

// A whole table copied column for column is read in runs of its stored records: deleted records
// leave no row, columns go to their places in another order or another layout, NULLs stay NULL,
// a key refused in a later batch takes back every row with the refusal that row gets alone, and a
// copy of a table into itself reads the rows it had before.
TEST_F(CompiledScripts, InsertSelectOfAWholeTableCopiesItsStoredRecords) {
  MakeTable("Src", {{"Id", nxtInt32}, {"V", nxtInt32}, {"W", nxtInt16}});
  std::vector<std::vector<TVariant>> rows;
  for (int i = 0; i < 3000; ++i)
    rows.push_back({i, i % 89 == 3 ? TVariant::Null() : TVariant(i % 50), i % 7 == 1 ? TVariant::Null() : TVariant(i % 7)});
  Fill("Src", rows);
  ASSERT_EQ(Exec("DELETE FROM Src WHERE Id = 0 OR Id = 2999 OR (Id >= 40 AND Id < 50) OR (Id >= 1000 AND Id < 1200)"), "");
  const std::vector<std::string> src = SortedRows("Src");
  ASSERT_EQ(src.size(), 2788u);
  ASSERT_EQ(Exec("CREATE TABLE Dst (Id INTEGER, V INTEGER, W SMALLINT)"), "");
  ASSERT_EQ(Exec("INSERT INTO Dst SELECT * FROM Src"), "");
  EXPECT_EQ(SortedRows("Dst"), src);

  // Into columns laid out otherwise: a column list in another order, a wider record with a column
  // left out (NULL), and the source's columns in another order.
  ASSERT_EQ(Exec("CREATE TABLE Other (X INTEGER, W SMALLINT, Id INTEGER, V INTEGER)"), "");
  ASSERT_EQ(Exec("INSERT INTO Other (V, Id, W) SELECT * FROM Src"), "");
  ASSERT_EQ(Exec("INSERT INTO Dst (W, V, Id) SELECT W, Id, V FROM Src"), "");
  std::vector<std::string> other = SortedRows("Other"), expected;
  for (const std::string& r : src) {
    // "Id|V|W" read into V, Id, W.
    const std::size_t a = r.find('|'), b = r.rfind('|');
    expected.push_back("∅|" + r.substr(b + 1) + "|" + r.substr(a + 1, b - a - 1) + "|" + r.substr(0, a));
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(other, expected);
  std::vector<std::string> swapped = SortedRows("Dst");
  EXPECT_EQ(swapped.size(), 2 * src.size());
  EXPECT_NE(std::find(swapped.begin(), swapped.end(), "10|60|4"), swapped.end()) << "Id 60, V 10, W 4";
  EXPECT_NE(std::find(swapped.begin(), swapped.end(), "∅|3|3"), swapped.end()) << "Id 3 has V NULL";

  // A key refused in the second batch: nothing of the statement stays.
  ASSERT_EQ(Exec("DELETE FROM Dst"), "");
  ASSERT_EQ(Exec("CREATE UNIQUE INDEX DstId ON Dst (Id)"), "");
  ASSERT_EQ(Exec("INSERT INTO Dst VALUES (2500, 0, 0)"), "");
  const std::string repeated = Exec("INSERT INTO Dst VALUES (2500, 1, 1)");
  ASSERT_NE(repeated, "");
  EXPECT_EQ(Exec("INSERT INTO Dst SELECT * FROM Src"), repeated);
  EXPECT_EQ(SortedRows("Dst"), (std::vector<std::string>{"2500|0|0"}));

  // The table into itself: its rows twice, not the rows it is given again.
  ASSERT_EQ(Exec("INSERT INTO Src SELECT * FROM Src"), "");
  std::vector<std::string> twice;
  for (const std::string& r : src) twice.insert(twice.end(), {r, r});
  EXPECT_EQ(SortedRows("Src"), twice);
}

// Many rows into a table with defaults go in batches as they would one by one: a column the query
// gives keeps the query's NULL (also where the column must hold a value: the statement is refused
// with the refusal that row gets alone, and nothing of it stays), and a column it leaves out takes
// its default in every row, whether the rows are copied record for record or column by column.
TEST_F(CompiledScripts, InsertSelectInBatchesKeepsDefaults) {
  MakeSourceWithNulls();
  ASSERT_EQ(Exec("CREATE TABLE Dst (Id INTEGER DEFAULT 3, V INTEGER DEFAULT 9)"), "");
  ASSERT_EQ(Exec("INSERT INTO Dst SELECT * FROM Src"), "");
  EXPECT_EQ(SortedRows("Dst"), SortedRows("Src"));
  ASSERT_EQ(Exec("DELETE FROM Dst"), "");
  ASSERT_EQ(Exec("INSERT INTO Dst (V) SELECT Id FROM Src"), "");
  std::vector<std::string> expected;
  for (int i = 0; i < 1500; ++i) expected.push_back("3|" + std::to_string(i));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(SortedRows("Dst"), expected);

  ASSERT_EQ(Exec("CREATE TABLE Req (Id INTEGER, V INTEGER DEFAULT 7 NOT NULL)"), "");
  ASSERT_EQ(Exec("INSERT INTO Req (Id) VALUES (-1)"), "");
  const std::string alone = Exec("INSERT INTO Req VALUES (5, NULL)");
  ASSERT_NE(alone, "");
  EXPECT_EQ(Exec("INSERT INTO Req SELECT * FROM Src"), alone);
  EXPECT_EQ(Exec("INSERT INTO Req (V, Id) SELECT V, Id FROM Src WHERE Id > 1000"), alone) << "Id 1072 has V NULL";
  EXPECT_EQ(SortedRows("Req"), (std::vector<std::string>{"-1|7"}));
}

// An UPDATE of many rows reads, changes and writes each under one lock: a row its CHECK refuses
// or whose SET value cannot be made halfway takes back the rows before it with the error that row
// gets alone, and the keys of an index over a changed column follow every row.
TEST_F(CompiledScripts, UpdateOfManyRowsKeepsEveryRowOrNone) {
  ASSERT_EQ(Exec("CREATE TABLE Chk (Id INTEGER, V INTEGER, W INTEGER, N VARCHAR(10), CHECK (V >= 0))"), "");
  ASSERT_EQ(Exec("CREATE INDEX ChkW ON Chk (W)"), "");
  std::vector<std::vector<TVariant>> rows;
  for (int i = 0; i < 1500; ++i)
    rows.push_back({i, i == 700 ? 0 : 1 + i % 50, i, i == 1000 ? TVariant("javor") : TVariant(std::to_string(i))});
  Fill("Chk", rows);
  auto rowsOf = [&](const char* aIndex) {
    auto t = Open("Chk");
    if (*aIndex) t->SetIndex(aIndex);
    return TableRows(t.get());
  };
  const std::vector<std::string> before = rowsOf("");

  const struct {
    const char* Row;  // the refused row alone
    const char* All;  // every row, refused at that one
  } refusals[] = {
      {"UPDATE Chk SET V = V - 1 WHERE Id = 700", "UPDATE Chk SET V = V - 1"},
      {"UPDATE Chk SET V = CAST(N AS INTEGER) WHERE Id = 1000", "UPDATE Chk SET V = CAST(N AS INTEGER)"},
  };
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.All);
    const std::string alone = Exec(c.Row);
    ASSERT_NE(alone, "");
    EXPECT_EQ(rowsOf(""), before);
    EXPECT_EQ(Exec(c.All), alone);
    EXPECT_EQ(rowsOf(""), before);
  }

  // W turned round: the index lists the rows the other way.
  ASSERT_EQ(Exec("UPDATE Chk SET V = V + 1, W = 2000 - W WHERE Id <> 1000"), "");
  const std::vector<std::string> byW = rowsOf("ChkW");
  ASSERT_EQ(byW.size(), 1500u);
  EXPECT_EQ(byW.front(), "1499|51|501|1499");
  EXPECT_EQ(byW[1], "1498|50|502|1498");
  EXPECT_EQ(byW[499], "1000|1|1000|javor");
  EXPECT_EQ(byW[799], "700|1|1300|700");
  EXPECT_EQ(byW.back(), "0|2|2000|0");
}

TEST_F(CompiledScripts, AFailingChangeLeavesTheTableAsItWas) {
  const std::vector<std::string> before = TreeRows();
  // A repeated key in the second row, a column that does not exist, text into a number.
  for (const char* s : {"INSERT INTO Trees VALUES (5, 1, 'a'), (1, 2, 'b')", "UPDATE Trees SET Height = 1",
                        "UPDATE Trees SET Id = 1 WHERE Id = 3", "UPDATE Trees SET Kind = 'vysoký'",
                        "DELETE FROM Nothing WHERE Id = 1"}) {
    EXPECT_NE(Exec(s), "") << s;
    EXPECT_EQ(TreeRows(), before) << s;
  }
}

// Rows of a query that reads other tables only go in as they are read; a query that reads the
// target (by name, through a sub-query or a view) still sees the table as it was before the
// statement, and a row refused halfway takes back the rows inserted before it.
TEST_F(CompiledScripts, InsertSelectSeesTheTargetAsItWasBeforeTheStatement) {
  MakeTable("Young", {{"Id", nxtInt32}, {"Kind", nxtInt32}, {"Name", nxtNullString, 20}});
  Fill("Young", {{4, 30, "javor"}, {5, 30, "jasan"}, {6, 40, "olše"}});
  ASSERT_EQ(Exec("CREATE VIEW AllTrees AS SELECT * FROM Trees"), "");
  const std::vector<std::string> base = {"1|10|buk", "2|20|dub", "3|10|lípa"};
  auto with = [&](std::vector<std::string> aMore) {
    std::vector<std::string> v = base;
    v.insert(v.end(), aMore.begin(), aMore.end());
    return v;
  };
  struct TCase {
    const char* Script;
    std::int32_t Affected;
    std::vector<std::string> Rows;
  } cases[] = {
      {"INSERT INTO Trees SELECT * FROM Young", 3, with({"4|30|javor", "5|30|jasan", "6|40|olše"})},
      {"INSERT INTO Trees (Name, Id) SELECT UPPER(Name), Id + Kind FROM Young WHERE Kind = 30", 2,
       with({"34|∅|JAVOR", "35|∅|JASAN"})},
      // Each row of kind 30 is new to the table as it was: both go in, not only the first.
      {"INSERT INTO Trees SELECT * FROM Young y WHERE NOT EXISTS (SELECT * FROM Trees t WHERE t.Kind = y.Kind)", 3,
       with({"4|30|javor", "5|30|jasan", "6|40|olše"})},
      {"INSERT INTO Trees SELECT Id + 10, Kind, Name FROM AllTrees", 3, with({"11|10|buk", "12|20|dub", "13|10|lípa"})},
      {"INSERT INTO Trees SELECT y.Id + t.Id * 100, y.Kind, t.Name FROM Young y, Trees t WHERE y.Id = 4", 3,
       with({"104|30|buk", "204|30|dub", "304|30|lípa"})},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Script);
    ASSERT_EQ(Exec("DELETE FROM Trees; INSERT INTO Trees VALUES (1, 10, 'buk'), (2, 20, 'dub'), (3, 10, 'lípa')"), "");
    const TStatementOutcome o = StatementOutcome(Stmt, c.Script);
    EXPECT_FALSE(o.Failed) << LastMessage();
    EXPECT_EQ(o.Affected, c.Affected);
    EXPECT_EQ(TreeRows(), c.Rows);
  }
  // The third row of the query repeats a key: the two before it are taken back.
  ASSERT_EQ(Exec("DELETE FROM Trees; INSERT INTO Trees VALUES (1, 10, 'buk'), (2, 20, 'dub'), (3, 10, 'lípa')"), "");
  ASSERT_EQ(Exec("UPDATE Young SET Id = 1 WHERE Id = 6"), "");
  EXPECT_NE(Exec("INSERT INTO Trees SELECT * FROM Young ORDER BY Id DESC"), "");
  EXPECT_NE(Exec("INSERT INTO Trees SELECT * FROM Young"), "");
  EXPECT_EQ(TreeRows(), base);
}

TEST_F(CompiledScripts, ConsecutiveInsertsIntoOneTableBecomeOneStatement) {
  struct TCase {
    const char* Script;
    std::size_t Statements;
  } cases[] = {
      {"INSERT INTO t VALUES (1); INSERT INTO t VALUES (2); INSERT INTO t VALUES (3)", 1},
      {"INSERT INTO t VALUES (1); INSERT INTO T VALUES (2)", 2},
      {"INSERT INTO t VALUES (1); INSERT INTO d.t VALUES (2)", 2},
      {"INSERT INTO t VALUES (?); INSERT INTO t VALUES (2)", 2},
      {"INSERT INTO t VALUES (1); INSERT INTO t VALUES (?)", 2},
      {"INSERT INTO t VALUES (1); INSERT INTO t VALUES (a + 1)", 2},
      {"INSERT INTO t (a) VALUES (1); INSERT INTO t (b) VALUES (2)", 2},
      {"INSERT INTO t (a) VALUES (1); INSERT INTO t (a) VALUES (2)", 1},
      {"INSERT INTO t (a) VALUES (1); INSERT INTO t VALUES (2)", 2},
      {"INSERT INTO t DEFAULT VALUES; INSERT INTO t VALUES (2)", 2},
      // A statement that builds nothing stands between nothing.
      {"INSERT INTO t VALUES (1); ENABLE TRIGGER ALL; INSERT INTO t VALUES (2); DISABLE PROCEDURE p", 1},
      {"INSERT INTO t VALUES (1); SELECT a FROM t; INSERT INTO t VALUES (2)", 3},
      {"INSERT INTO t VALUES (1); #B+ INSERT INTO t VALUES (2)", 2},
      {"#I- INSERT INTO t VALUES (1); INSERT INTO t VALUES (2); INSERT INTO t VALUES (3)", 2},
      {"INSERT INTO t VALUES (1); INSERT INTO t VALUES ((SELECT MAX(a) FROM t)); INSERT INTO t VALUES (3)", 3},
      // The rows of a statement are made under the insert before it whenever the names match; they
      // stay with a statement of their own where they or the rows before them are not fixed.
      {"INSERT INTO d.t VALUES (1); INSERT INTO d.t VALUES (2); INSERT INTO D.t VALUES (3)", 2},
      {"INSERT INTO d.t VALUES (1); INSERT INTO t VALUES (2)", 2},
      {"INSERT INTO t VALUES (1); INSERT INTO t (a) VALUES (2)", 2},
      {"INSERT INTO t VALUES (1); INSERT INTO t VALUES (a + 1); INSERT INTO t VALUES (3); INSERT INTO t VALUES (4)", 3},
      {"INSERT INTO t VALUES (1); INSERT INTO t VALUES (2), ((SELECT MAX(a) FROM t)); INSERT INTO t VALUES (3)", 3},
      {"INSERT INTO t VALUES (1); INSERT INTO t VALUES (2, ?); INSERT INTO t VALUES (3)", 3},
      {"INSERT INTO t VALUES (1); INSERT INTO t SELECT a FROM t; INSERT INTO t VALUES (3)", 3},
  };
  for (const TCase& c : cases) {
    std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(c.Script);
    EXPECT_EQ(b->StatementList().size(), c.Statements) << c.Script;
    // Every value belongs to the statement that keeps it, merged or not, and so does a query in it.
    for (TnxSqlRootNode* st : b->StatementList()) {
      auto* ins = dynamic_cast<TnxSqlINSERT*>(st);
      if (!ins || !ins->ValueListList()) continue;
      ins->ValueListList()->Traverse(
          [&](TnxSqlNode* aNode, void*) {
            if (aNode->Parent() && aNode->Parent()->Owner() == ins && !dynamic_cast<TnxSqlRootNode*>(aNode->Parent())) {
              EXPECT_EQ(aNode->Owner(), ins) << c.Script;
            }
            if (auto* root = dynamic_cast<TnxSqlRootNode*>(aNode)) {
              EXPECT_EQ(root->Owner(), ins) << c.Script;
              const auto& roots = ins->Roots();
              EXPECT_NE(std::find(roots.begin(), roots.end(), root), roots.end()) << c.Script;
            }
          },
          nullptr, true);
      EXPECT_EQ(ins->ValueListList()->Owner(), ins) << c.Script;
    }
  }
  // Rows that cannot join go back to a statement of their own, whole, and leave the rows before them
  // as they were: one statement of one row, then the two rows, then the last.
  {
    std::unique_ptr<TnxSqlBlock> split = nxSqlCompile(
        "INSERT INTO t VALUES (1); INSERT INTO t VALUES (2), (a + 1); INSERT INTO t VALUES (3); INSERT INTO t VALUES (4)");
    ASSERT_EQ(split->StatementList().size(), 3u);
    std::vector<std::int32_t> counts;
    for (TnxSqlRootNode* st : split->StatementList()) {
      auto* ins = dynamic_cast<TnxSqlINSERT*>(st);
      ASSERT_NE(ins, nullptr);
      counts.push_back(ins->ValueListList()->Count());
    }
    EXPECT_EQ(counts, (std::vector<std::int32_t>{1, 2, 2}));
    auto* first = dynamic_cast<TnxSqlINSERT*>(split->StatementList().front());
    EXPECT_TRUE(first->ValueListList()->IsDeterministic());
    EXPECT_TRUE(first->ValueListList()->FStatementStarts.empty());
    EXPECT_EQ(dynamic_cast<TnxSqlINSERT*>(split->StatementList().back())->ValueListList()->FStatementStarts,
              (std::vector<std::int32_t>{1}));
  }
  // Inside a compound statement every insert keeps its place.
  std::unique_ptr<TnxSqlBlock> c = nxSqlCompile("BEGIN INSERT INTO t VALUES (1); INSERT INTO t VALUES (2); END");
  auto* inner = dynamic_cast<TnxSqlStatementBlock*>(c->StatementList().front());
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->StatementList().size(), 2u);
  std::unique_ptr<TnxSqlBlock> b = nxSqlCompile("INSERT INTO t VALUES (1, 'a'); INSERT INTO t VALUES (2, 'b')");
  EXPECT_EQ(b->ToString(), nxSqlCompile("INSERT INTO t VALUES (1, 'a'), (2, 'b')")->ToString());
  // The merged rows belong to the statement that keeps them, not to the one freed by the merge.
  auto* kept = dynamic_cast<TnxSqlINSERT*>(b->StatementList().front());
  ASSERT_NE(kept, nullptr);
  int nodes = 0;
  kept->ValueListList()->Traverse(
      [&](TnxSqlNode* aNode, void*) {
        ++nodes;
        EXPECT_EQ(aNode->Owner(), kept);
      },
      nullptr, true);
  EXPECT_GT(nodes, 6);
}

// Whole numbers go into integer columns of every width with their values, at the ends of each
// range; one past the end of a column's range is refused and leaves nothing.
TEST_F(CompiledScripts, IntegerLiteralsKeepTheirValuesInEveryIntegerColumn) {
  ASSERT_EQ(Exec("CREATE TABLE Ints (A INTEGER, B BIGINT, C SMALLINT, D INTEGER)"), "");
  ASSERT_EQ(Exec("INSERT INTO Ints VALUES (2147483647, 9223372036854775807, 32767, 0); "
                 "INSERT INTO Ints VALUES (0, 2147483648, 1, 7); INSERT INTO Ints (D, A) VALUES (5, 1)"),
            "");
  auto rows = [&] {
    auto t = Open("Ints");
    std::vector<std::string> r = TableRows(t.get());
    std::sort(r.begin(), r.end());
    return r;
  };
  const std::vector<std::string> expected = {"0|2147483648|1|7", "1|∅|∅|5", "2147483647|9223372036854775807|32767|0"};
  EXPECT_EQ(rows(), expected);
  for (const char* s : {"INSERT INTO Ints VALUES (2147483648, 1, 1, 1)", "INSERT INTO Ints VALUES (1, 1, 1, 4294967296)",
                        "INSERT INTO Ints VALUES (1, 1, 32768, 1)"}) {
    EXPECT_NE(Exec(s), "") << s;
    EXPECT_EQ(rows(), expected) << s;
  }
}

// Merged inserts still run statement by statement for what a client sees: the statements before a
// failing one keep their rows, the failing one and those after it insert none, and the script
// reports the rows of its last statement.
TEST_F(CompiledScripts, MergedInsertsKeepTheirEffectsStatementByStatement) {
  const std::vector<std::string> base = {"1|10|buk", "2|20|dub", "3|10|lípa"};
  auto with = [&](std::vector<std::string> aMore) {
    std::vector<std::string> v = base;
    v.insert(v.end(), aMore.begin(), aMore.end());
    return v;
  };
  struct TCase {
    const char* Script;
    bool Fails;
    std::int32_t Affected;
    std::vector<std::string> Rows;
  } cases[] = {
      {"INSERT INTO Trees VALUES (4, 1, 'a'); INSERT INTO Trees VALUES (5, 2, 'b'), (6, 3, 'c')", false, 2,
       with({"4|1|a", "5|2|b", "6|3|c"})},
      // A repeated key (a failure code), in the third statement, the first, and the second row of a
      // statement of two rows.
      {"INSERT INTO Trees VALUES (4, 1, 'a'); INSERT INTO Trees VALUES (5, 2, 'b'); INSERT INTO Trees VALUES (1, 3, "
       "'c'); INSERT INTO Trees VALUES (6, 4, 'd')",
       true, 0, with({"4|1|a", "5|2|b"})},
      {"INSERT INTO Trees VALUES (2, 1, 'a'); INSERT INTO Trees VALUES (5, 2, 'b')", true, 0, base},
      {"INSERT INTO Trees VALUES (4, 1, 'a'), (5, 2, 'b'); INSERT INTO Trees VALUES (6, 3, 'c'), (4, 4, 'd')", true,
       0, with({"4|1|a", "5|2|b"})},
      // A value the column refuses (an exception) in the second statement.
      {"INSERT INTO Trees VALUES (4, 1, 'a'); INSERT INTO Trees VALUES (5, 'vysoký', 'b')", true, 0,
       with({"4|1|a"})},
      // Too many values in the last statement.
      {"INSERT INTO Trees (Id) VALUES (4); INSERT INTO Trees (Id) VALUES (5); INSERT INTO Trees (Id) VALUES (6, 7)",
       true, 0, with({"4|∅|∅", "5|∅|∅"})},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Script);
    ASSERT_EQ(Exec("DELETE FROM Trees; INSERT INTO Trees VALUES (1, 10, 'buk'), (2, 20, 'dub'), (3, 10, 'lípa')"), "");
    ASSERT_EQ(nxSqlCompile(c.Script)->StatementList().size(), 1u) << "the inserts are merged";
    const TStatementOutcome o = StatementOutcome(Stmt, c.Script);
    EXPECT_EQ(o.Failed, c.Fails) << LastMessage();
    if (!c.Fails) {
      EXPECT_EQ(o.Affected, c.Affected);
    }
    EXPECT_EQ(TreeRows(), c.Rows);
  }
}

// A literal kept alone in a VALUES row still names its place in the text when its value is wrong,
// on whatever line of the script it stands.
TEST(CompiledValues, ALoneLiteralKeepsItsPlaceForItsErrors) {
  nxSqlInstallBuilder();
  std::unique_ptr<TnxSqlBlock> b = nxSqlCompile("INSERT INTO t VALUES (1);\n  INSERT INTO t VALUES (DATE '2021-02-29')");
  ASSERT_EQ(b->StatementList().size(), 1u);
  auto* ins = dynamic_cast<TnxSqlINSERT*>(b->StatementList().front());
  ASSERT_NE(ins, nullptr);
  ASSERT_EQ(ins->ValueListList()->Count(), 2);
  TnxSqlValueItem* item = ins->ValueListList()->GetItem(1)->GetItem(0);
  ASSERT_NE(item->FLiteral, nullptr);
  std::string error;
  try {
    item->FLiteral->GetValue(nullptr);
  } catch (const Exception& e) {
    error = e.what();
  }
  EXPECT_NE(error.find("Error in statement: Syntax error in date literal at line 2, pos 30"), std::string::npos)
      << error;
}

// A lone literal of one token goes straight to its VALUES item; every item is the node its stored
// form reads back as (which keeps a lone literal out of its expression the general way), under
// the item and owned by the statement, and values that are more than one literal keep their
// expression.
TEST(CompiledValues, ALoneLiteralIsTheItemItsStoredFormReadsBackAs) {
  nxSqlInstallBuilder();
  std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(
      "INSERT INTO t VALUES (1, 'a', 2.5, 1234567890123456789012, 'x' 'y', -3, (4), 5 + 1, 6 * 2, 'q' || 'r', "
      "DATE '2020-01-01', N'z', TRUE, NULL, DEFAULT, 7)");
  auto* ins = dynamic_cast<TnxSqlINSERT*>(b->StatementList().front());
  ASSERT_NE(ins, nullptr);
  TnxSqlValueList* row = ins->ValueListList()->GetItem(0);
  ASSERT_EQ(row->Count(), 16);
  const bool lone[] = {true, true, true, true, true, false, false, false, false, false,
                       true, true, true, false, false, true};
  for (std::int32_t i = 0; i < row->Count(); ++i) {
    SCOPED_TRACE(i);
    TnxSqlValueItem* item = row->GetItem(i);
    EXPECT_EQ(item->FLiteral != nullptr, lone[i]);
    if (item->FLiteral) {
      EXPECT_EQ(item->FSimplex, nullptr);
      EXPECT_EQ(item->FLiteral->Parent(), item);
      EXPECT_EQ(item->FLiteral->Owner(), ins);
    }
    TnxMemoryStream stored;
    TnxSqlPSMWriter w(stored);
    w.WriteNode(item);
    stored.SetPosition(0);
    TnxSqlPSMReader r(stored);
    std::unique_ptr<TnxSqlNode> again(r.ReadNode(nullptr));
    EXPECT_TRUE(item->Equals(again.get())) << item->ToString();
  }
}

// The rows' number and text literals (lone or inside expressions) and the rows' lists of values
// take their blocks from the thread's node cache and give them back when the script goes, so the
// next script of rows is made in the same memory; other literals (2.5, 1E3) come from the
// allocator. The same script compiled again in the kept blocks is the same tree.
TEST(CompiledValues, RowLiteralsAndListsComeBackToTheNodeCache) {
  nxSqlInstallBuilder();
  using TInts = TnxSqlNodeCache<TnxSqlIntegerLiteral>;
  using TTexts = TnxSqlNodeCache<TnxSQLStringLiteral>;
  using TLists = TnxSqlNodeCache<TnxSqlRowListAllocator<TnxSqlValueItem*>::TBlock>;
  const char* script =
      "INSERT INTO t VALUES (1, 'a', 2.5, -3); INSERT INTO t VALUES (2, 'b', 1E3, -4);"
      "INSERT INTO t VALUES (5 + 1, 'c' || 'd', 7, 'e', 8, 'f', 9)";
  std::string text;
  {
    std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(script);
    ASSERT_EQ(b->StatementList().size(), 2u);
    text = b->ToString();
  }
  const std::size_t ints = TInts::Kept(), texts = TTexts::Kept(), lists = TLists::Kept();
  {
    std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(script);
    EXPECT_EQ(b->ToString(), text);
    if (KORVI_NX_SQL_NODE_CACHE) {
      // 1, 3, 2, 4, 5, 1, 7, 8, 9 and 'a', 'b', 'c', 'd', 'e', 'f' came out of the cache, as did
      // the lists of the first two rows (a row of seven values outgrows its first four places).
      EXPECT_EQ(ints - TInts::Kept(), 9u);
      EXPECT_EQ(texts - TTexts::Kept(), 6u);
      EXPECT_EQ(lists - TLists::Kept(), 2u);
    }
  }
  EXPECT_EQ(TInts::Kept(), ints);
  EXPECT_EQ(TTexts::Kept(), texts);
  EXPECT_EQ(TLists::Kept(), lists);
  if (!KORVI_NX_SQL_NODE_CACHE) {
    EXPECT_EQ(ints + texts + lists, 0u);
  } else {
    EXPECT_GE(ints, 5u);
  }
}

// A text literal goes into a narrow text column as its bytes when it is ASCII and fits; every
// other text takes the value path. Both must leave the same record bytes (the text, then zeros up
// to the column's end) or the same refusal: each text is inserted once as a lone literal and once
// as an expression ('' || text), which always takes the value path. A 6-character column holds 5
// bytes.
TEST_F(CompiledScripts, TextLiteralsStoreWhatTheirValuesStore) {
  {
    ASSERT_EQ(Exec("CREATE TABLE Texts (Id INTEGER, N NULLSTRING(6))"), "");
    const char* texts[] = {"", "a", "abcde", "abcdef", "ab ", "a b", "it''s", "lípa", "žž", "a\tb", "   ", "12345 "};
    int id = 0;
    for (const char* t : texts) {
      SCOPED_TRACE(t);
      const std::string lone = Exec(Format("INSERT INTO Texts VALUES (%d, '%s')", ++id, std::string(t)));
      const std::string expr = Exec(Format("INSERT INTO Texts VALUES (%d, '' || '%s')", 1000 + id, std::string(t)));
      EXPECT_EQ(lone.empty(), expr.empty()) << lone << " / " << expr;
      if (!lone.empty()) {
        // The same refusal, naming the same column.
        EXPECT_EQ(lone.substr(lone.find("[Field")), expr.substr(expr.find("[Field")));
        continue;
      }
      auto tbl = Open("Texts");
      std::map<std::int32_t, std::string> bytes;
      for (bool ok = tbl->First(); ok; ok = tbl->Next()) {
        TnxSqlFieldProxy* f = tbl->FieldNC(1);
        ASSERT_FALSE(f->IsNull());
        const auto* b = reinterpret_cast<const char*>(f->GetFieldBuffer());
        bytes[tbl->FieldNC(0)->GetValue().AsInteger()] = std::string(b, static_cast<std::size_t>(f->FieldBufferLength()));
      }
      ASSERT_EQ(bytes.count(id), 1u);
      ASSERT_EQ(bytes.count(1000 + id), 1u);
      EXPECT_EQ(bytes[id], bytes[1000 + id]);
    }
  }
}

TEST_F(CompiledScripts, AnExplicitTransactionKeepsOrDropsItsChanges) {
  EXPECT_EQ(Exec("START TRANSACTION; INSERT INTO Trees VALUES (4, 1, 'x'); DELETE FROM Trees WHERE Id = 1; ROLLBACK"), "");
  EXPECT_EQ(TreeRows(), (std::vector<std::string>{"1|10|buk", "2|20|dub", "3|10|lípa"}));
  EXPECT_EQ(Exec("START TRANSACTION; INSERT INTO Trees VALUES (4, 1, 'x'); DELETE FROM Trees WHERE Id = 1; COMMIT WORK"), "");
  EXPECT_EQ(TreeRows(), (std::vector<std::string>{"2|20|dub", "3|10|lípa", "4|1|x"}));
}

TEST_F(CompiledScripts, ProceduralCodeRunsItsLoopsAndBranches) {
  struct TCase {
    const char* Script;
    std::vector<std::string> Added;
  } cases[] = {
      {"BEGIN DECLARE i INT DEFAULT 10; WHILE i < 13 DO INSERT INTO Trees VALUES (i, i * 2, 'w'); SET i = i + 1; END WHILE; END",
       {"10|20|w", "11|22|w", "12|24|w"}},
      {"BEGIN DECLARE i INT DEFAULT 20; REPEAT SET i = i + 1; IF i = 22 THEN ITERATE; END IF; "
       "INSERT INTO Trees VALUES (i, 0, 'r'); UNTIL i >= 24 END REPEAT; END",
       {"21|0|r", "23|0|r", "24|0|r"}},
      {"BEGIN DECLARE i INT DEFAULT 0; WHILE TRUE DO SET i = i + 1; IF i > 2 THEN LEAVE; END IF; END WHILE; "
       "INSERT INTO Trees VALUES (30 + i, 0, 'l'); END",
       {"33|0|l"}},
      {"BEGIN DECLARE k INT; SET k = 2; IF k = 1 THEN INSERT INTO Trees VALUES (40, 1, 'a'); "
       "ELSEIF k = 2 THEN INSERT INTO Trees VALUES (40, 2, 'b'); ELSE INSERT INTO Trees VALUES (40, 3, 'c'); END IF; END",
       {"40|2|b"}},
      {"BEGIN DECLARE s VARCHAR(20) DEFAULT 'x'; SET s = s || 'yz'; INSERT INTO Trees VALUES (50, 0, s); END", {"50|0|xyz"}},
      // A signal caught by its condition runs the handler; the protected block's change before it stays.
      {"TRY INSERT INTO Trees VALUES (60, 0, 'p'); SIGNAL 'stop'; INSERT INTO Trees VALUES (61, 0, 'q'); "
       "CATCH TRUE INSERT INTO Trees VALUES (62, 0, 'h'); END",
       {"60|0|p", "62|0|h"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Script);
    ASSERT_EQ(Exec("DELETE FROM Trees WHERE Id > 3"), "");
    EXPECT_EQ(Exec(c.Script), "");
    std::vector<std::string> rows = TreeRows();
    EXPECT_EQ(std::vector<std::string>(rows.begin() + 3, rows.end()), c.Added);
  }
}

TEST_F(CompiledScripts, APreparedScriptRunsAgainWithItsLocalsFromTheirDefaults) {
  auto kindOfFirst = [this] { return TreeRows().front(); };
  TnxMemoryStream s;
  ASSERT_EQ(Stmt->Prepare(stQuery, u"DECLARE i INT DEFAULT 80; SET i = i + 1; UPDATE Trees SET Kind = i WHERE Id = 1", &s),
            0u)
      << StatementReplyText(s);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    TnxAbstractCursor* c = nullptr;
    TnxMemoryStream reply;
    ASSERT_EQ(Stmt->Exec(c, omNotOpen, &reply), 0u) << StatementReplyText(reply);
    EXPECT_EQ(kindOfFirst(), "1|81|buk");
  }
  // Another text on the same statement has its own locals, and none of the text before.
  EXPECT_EQ(Exec("DECLARE j INT DEFAULT 7; UPDATE Trees SET Kind = j WHERE Id = 1"), "");
  EXPECT_EQ(kindOfFirst(), "1|7|buk");
  EXPECT_NE(Exec("UPDATE Trees SET Kind = i WHERE Id = 1"), "");
  EXPECT_EQ(kindOfFirst(), "1|7|buk");
}

TEST_F(CompiledScripts, ASignalNobodyCatchesEndsTheScriptWithItsText) {
  EXPECT_NE(Exec("INSERT INTO Trees VALUES (9, 0, 'a'); SIGNAL 'Strom ' || 'nenalezen'; INSERT INTO Trees VALUES (10, 0, 'b')")
                .find("Strom nenalezen"),
            std::string::npos);
  EXPECT_EQ(TreeRows().size(), 4u);
  // A catch whose condition does not hold lets the signal pass.
  EXPECT_NE(Exec("TRY SIGNAL 'ven'; CATCH FALSE INSERT INTO Trees VALUES (11, 0, 'c'); END").find("ven"), std::string::npos);
  EXPECT_EQ(TreeRows().size(), 4u);
  EXPECT_EQ(Exec("ASSERT TABLE Trees = TABLE Trees"), "");
}

TEST_F(CompiledScripts, ExecuteImmediateRunsATextMadeAtRunTime) {
  EXPECT_EQ(Exec("EXECUTE IMMEDIATE 'INSERT INTO Trees VALUES (70, 0, ''d'')'"), "");
  // The text comes from a local; the executed text declares and uses locals of its own.
  EXPECT_EQ(Exec("BEGIN DECLARE t VARCHAR(90) DEFAULT 'DELETE FROM Trees WHERE Id = '; SET t = t || '2'; "
                 "EXECUTE IMMEDIATE t; EXECUTE IMMEDIATE 'BEGIN DECLARE k INT DEFAULT 71; "
                 "INSERT INTO Trees VALUES (k, 1, ''e''); END'; END"),
            "");
  EXPECT_EQ(TreeRows(), (std::vector<std::string>{"1|10|buk", "3|10|lípa", "70|0|d", "71|1|e"}));
  // The caller's locals are not visible to the text.
  EXPECT_NE(Exec("BEGIN DECLARE k INT DEFAULT 5; EXECUTE IMMEDIATE 'DELETE FROM Trees WHERE Id = k'; END"), "");
  EXPECT_EQ(TreeRows().size(), 4u);
  EXPECT_NE(Exec("EXECUTE IMMEDIATE 5").find("must be of one of the character types"), std::string::npos);
  EXPECT_NE(Exec("EXECUTE IMMEDIATE '  '").find("Query argument is empty"), std::string::npos);
  EXPECT_NE(Exec("EXECUTE IMMEDIATE 'DELETE Trees'").find("Syntax error at line 1 pos 8"), std::string::npos);
}

TEST_F(CompiledScripts, DropTableLetsBoundStatementsGoAndKeepsATableOpenElsewhere) {
  // Another statement ran an insert and stays prepared, holding the table: the drop asks it to let go.
  TnxAbstractStatement* st = nullptr;
  ASSERT_EQ(Engine.ServerStatementAlloc(Db, st, 10000), 0u) << LastMessage();
  auto* other = static_cast<TnxSqlStatement*>(st);
  TnxMemoryStream s;
  ASSERT_EQ(other->Prepare(stQuery, u"INSERT INTO Trees VALUES (7, 1, 'x')", &s), 0u) << StatementReplyText(s);
  TnxAbstractCursor* c = nullptr;
  ASSERT_EQ(other->Exec(c, omNotOpen, &s), 0u) << StatementReplyText(s);
  {
    // A table a cursor holds is not dropped, and keeps its rows.
    auto held = Open("Trees");
    EXPECT_NE(Exec("DROP TABLE Trees"), "");
  }
  EXPECT_EQ(TreeRows().size(), 4u);
  EXPECT_EQ(Exec("DROP TABLE Trees"), "");
  EXPECT_FALSE(Proxy->TableExists("Trees", ""));
  TnxMemoryStream again;
  EXPECT_NE(other->Exec(c, omNotOpen, &again), 0u);
  EXPECT_NE(StatementReplyText(again).find("Unable to open table"), std::string::npos) << StatementReplyText(again);
  TnxAbstractServerObject::Free(other);
  EXPECT_EQ(Exec("DROP TABLE IF EXISTS Trees"), "");
  EXPECT_NE(Exec("DROP TABLE Trees").find("Can't DROP table. No such table:\"Trees\""), std::string::npos);
  EXPECT_NE(Exec("DROP TABLE Jinde.Trees").find("another database"), std::string::npos);
}

}  // namespace

namespace {

// A long script of single-row INSERTs of every kind of literal (numbers, negative numbers,
// decimals, quotes, Czech texts, national texts, texts in pieces, NULLs), in runs of one form
// (recognised once per form) and interleaved, stores what the same rows stored one by one store;
// a syntax error deep in such a script names its line and column and runs nothing, and a row
// refused in the middle keeps the statements before it and nothing after.
TEST_F(CompiledScripts, ALongScriptOfInsertsStoresEveryLiteralAsWritten) {
  const std::vector<TColumnDef> columns = {
      {"Id", nxtInt32}, {"K", nxtInt64}, {"D", nxtDouble}, {"T", nxtNullString, 30}, {"W", nxtWideString, 30}};
  MakeTable("Lits", columns);
  MakeTable("Expect", columns);
  struct TForm {
    const char* Values;  // after the Id
    std::vector<TVariant> Row;
  };
  const TForm forms[] = {
      {"5, 1.5, 'buk', N'dub'", {TVariant(std::int64_t{5}), TVariant(1.5), TVariant("buk"), TVariant("dub")}},
      {"-7, -0.25, 'it''s', N'it''s'", {TVariant(std::int64_t{-7}), TVariant(-0.25), TVariant("it's"), TVariant("it's")}},
      {"NULL, NULL, NULL, NULL", {TVariant::Null(), TVariant::Null(), TVariant::Null(), TVariant::Null()}},
      {"9007199254740993, 1e3, 'žluťoučký kůň', N'úpěl ďábelské ódy'",
       {TVariant(std::int64_t{9007199254740993}), TVariant(1000.0), TVariant("žluťoučký kůň"),
        TVariant("úpěl ďábelské ódy")}},
      {"0, 0.0, '', N''", {TVariant(std::int64_t{0}), TVariant(0.0), TVariant(""), TVariant("")}},
      {"12, 2.5, 'a' 'b''c', N'č' N'ř'", {TVariant(std::int64_t{12}), TVariant(2.5), TVariant("ab'c"), TVariant("čř")}},
  };
  const int n = static_cast<int>(std::size(forms));
  std::string script;
  std::vector<std::vector<TVariant>> expected;
  int id = 0;
  auto add = [&](int aForm) {
    script += Format("INSERT INTO Lits VALUES (%d, %s);\n", ++id, std::string(forms[aForm].Values));
    std::vector<TVariant> row{TVariant(id)};
    row.insert(row.end(), forms[aForm].Row.begin(), forms[aForm].Row.end());
    expected.push_back(row);
  };
  for (int f = 0; f < n; ++f)
    for (int k = 0; k < 40; ++k) add(f);
  for (int k = 0; k < 40; ++k)
    for (int f = 0; f < n; ++f) add((f + k) % n);
  Fill("Expect", expected);
  ASSERT_EQ(Exec(script), "");
  const std::vector<std::string> got = SortedRows("Lits"), want = SortedRows("Expect");
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]);
  const std::vector<std::string> before = SortedRows("Lits");

  // A syntax error on line 250: the same place as the statement alone on that line gives.
  {
    std::string bad;
    for (int i = 1; i <= 300; ++i)
      bad += i == 250 ? std::string("INSERT INTO Lits VALUES (9999, 1 2, 'x', N'y');\n")
                      : Format("INSERT INTO Lits VALUES (%d, 1, 2, 'x', N'y');\n", 10000 + i);
    const std::string error = Exec(bad);
    EXPECT_NE(error.find("at line 250 pos 34"), std::string::npos) << error;
    EXPECT_EQ(SortedRows("Lits"), before);
  }
  // A text too long for its column in the middle of the script: the statements before it keep
  // their rows, as each statement alone would, and nothing from it on is written.
  {
    std::string refused;
    std::vector<std::string> kept = before;
    for (int i = 1; i <= 300; ++i) {
      refused += Format("INSERT INTO Lits VALUES (%d, 1, 2, '%s', N'y');\n", 20000 + i,
                        std::string(i == 150 ? "a text far longer than thirty characters" : "x"));
      if (i < 150) kept.push_back(Format("%d|1|2|x|y", 20000 + i));
    }
    EXPECT_NE(Exec(refused), "");
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(SortedRows("Lits"), kept);
  }
}

}  // namespace

namespace {

// Every literal of a long script keeps the line and column it was written at: counted on from the
// literal before (texts over line feeds and carriage returns between them, literals on later lines
// of their statement, in runs of one form and not), the same as counted from the text's start.
TEST(CompiledPlaces, EveryLiteralOfALongScriptKeepsItsPlace) {
  nxSqlInstallBuilder();
  std::string script;
  std::vector<std::vector<std::size_t>> literals;
  for (int i = 0; i < 300; ++i) {
    literals.emplace_back();
    script += "INSERT INTO Trees VALUES (";
    literals.back().push_back(script.size());
    script += std::to_string(i) + (i % 3 == 0 ? ",\n  " : ", ");
    literals.back().push_back(script.size());
    script += std::to_string(i % 7) + ", ";
    literals.back().push_back(script.size());
    script += i % 5 == 0 ? "'a\nb\r\nc');\n" : i % 5 == 1 ? "'x');\r\n\n" : "'long text of a tree');\n";
  }
  std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(std::string_view(script));
  ASSERT_EQ(b->StatementList().size(), 1u);
  auto* ins = dynamic_cast<TnxSqlINSERT*>(b->StatementList()[0]);
  ASSERT_NE(ins, nullptr);
  ASSERT_EQ(ins->ValueListList()->Count(), 300);
  for (int i = 0; i < 300; ++i) {
    TnxSqlValueList* row = ins->ValueListList()->GetItem(i);
    ASSERT_EQ(row->Count(), 3);
    for (int k = 0; k < 3; ++k) {
      const std::size_t off = literals[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)];
      int line = 1, pos = 1;
      for (std::size_t c = 0; c < off; ++c) {
        if (script[c] == '\n') {
          ++line;
          pos = 1;
        } else {
          ++pos;
        }
      }
      auto* lit = dynamic_cast<TnxSqlLiteral*>(row->GetItem(k)->ValueNode());
      ASSERT_NE(lit, nullptr) << i << " " << k;
      EXPECT_EQ(lit->FPlace.Line, line) << i << " " << k;
      EXPECT_EQ(lit->FPlace.Pos, pos) << i << " " << k;
    }
  }
}

}  // namespace
