// Names and rules written into a query take effect: a FROM item's column list renames its columns
// (views included, also after the database opens again), a join under an alias answers only to
// it, a grouping or ordering item's collation decides how its texts group and sort, and an
// interval's count may come from a parameter.

#include <gtest/gtest.h>

#include "engine/base/nxllMemoryStream.h"
#include "engine/sqleval/tests/QueryTestKit.h"
#include "engine/sqlbuilder/nxsqlCompile.h"
#include "engine/sqlbuilder/tests/StatementTestKit.h"
#include "engine/sqlrun/nxsqlEngine.h"
#include "engine/sqlrun/nxsqlPSMStream.h"

using namespace korvi;
using namespace korvi::test;

namespace {

using TRows = std::vector<std::string>;

class CompiledNames : public QueryFixture {
protected:
  void SetUp() override {
    QueryFixture::SetUp();
    nxSqlInstallBuilder();
    MakeTable("Trees", {{"Id", nxtInt32}, {"Kind", nxtInt32}, {"Name", nxtNullString, 20}}, {{0}}, true);
    Fill("Trees", {{1, 10, "buk"}, {2, 20, "dub"}, {3, 10, "Buk"}, {4, TVariant::Null(), "lípa"}, {5, 20, "lipa"},
                   {6, 30, "chata"}, {7, 30, "hrad"}, {8, 40, "cibule"}});
    MakeTable("Kinds", {{"Kind", nxtInt32}, {"Title", nxtNullString, 20}}, {{0}});
    Fill("Kinds", {{10, "listnatý"}, {20, "jehličnatý"}, {40, "keř"}});
  }
  TnxSqlTableProxy* Result(const std::string& aText, const std::vector<TVariant>& aParams = {}) {
    FBlock = nxSqlCompile(aText);
    auto* q = dynamic_cast<TnxSqlTableExp*>(FBlock->StatementList().front());
    if (!q) throw EnxInternalSQLException("not a query");
    FBlock->BindDatabase(Proxy, nullptr);
    if (FLogPlans) FBlock->SetLogging(true);
    for (std::size_t i = 0; i < aParams.size(); ++i) {
      const TVariant& v = aParams[i];
      const TnxFieldType t = v.IsOrdinal() ? nxtInt32 : v.IsFloat() ? nxtDouble : nxtNullString;
      FBlock->SetParameter(static_cast<std::int32_t>(i), v, nullptr, t);
    }
    ++Context->ContextID;
    return q->GetResultTable(Context.get(), true);
  }
  TRows Run(const std::string& aText, const std::vector<TVariant>& aParams = {}) {
    return TableRows(Result(aText, aParams));
  }
  // The plan the last query logged (FLogPlans set before it ran), one line after another.
  std::string Plan() {
    std::string s;
    for (const std::string& l : FBlock->LogList()->Lines()) s += l + "\n";
    return s;
  }
  bool FLogPlans = false;
  // The rows, or the error as the only row (a table of cases goes on past a failing one).
  TRows RunCase(const std::string& aText, const std::vector<TVariant>& aParams = {}) {
    try {
      return Run(aText, aParams);
    } catch (const std::exception& e) {
      return {std::string("error: ") + e.what()};
    }
  }
  // The result's column names.
  TRows Columns(const std::string& aText) {
    TnxSqlTableProxy* t = Result(aText);
    TRows names;
    for (std::int32_t i = 0; i < t->FieldCount(); ++i) names.push_back(t->FieldNC(i)->Name());
    return names;
  }
  // The error text of a query that must fail ("" when it ran).
  std::string Error(const std::string& aText, const std::vector<TVariant>& aParams = {}) {
    try {
      Run(aText, aParams);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
  std::unique_ptr<TnxSqlBlock> FBlock;
};

// The stored form of a node read back.
std::unique_ptr<TnxSqlNode> StoredAndRead(TnxSqlNode* aNode) {
  TnxMemoryStream out;
  TnxSqlPSMWriter w(out);
  w.WriteNode(aNode);
  out.SetPosition(0);
  TnxSqlPSMReader r(out);
  return std::unique_ptr<TnxSqlNode>(r.ReadNode(nullptr));
}

TEST_F(CompiledNames, ColumnListRenamesTheColumnsOfAFromItem) {
  struct TCase {
    const char* Text;
    TRows Rows;
  } cases[] = {
      {"SELECT x, y FROM (SELECT Id, Name FROM Trees WHERE Id < 3) AS d (x, y) ORDER BY x", {"1|buk", "2|dub"}},
      {"SELECT d.y FROM (SELECT Id, Name FROM Trees) d (x, y) WHERE d.x = 2", {"dub"}},
      // A named table and a join take a list too; the join's columns are those "*" gives.
      {"SELECT p FROM Kinds AS k (p, q) WHERE q = 'keř'", {"40"}},
      {"SELECT a, e FROM (Trees t JOIN Kinds k ON t.Kind = k.Kind) AS j (a, b, c, d, e) WHERE a = 2", {"2|jehličnatý"}},
      {"SELECT b, c FROM (Trees JOIN Kinds USING (Kind)) (a, b, c, d) WHERE a = 2", {"20|dub"}},
      // A column of another item with an old name stays apart from the renamed ones.
      {"SELECT k.Kind, x FROM (SELECT Kind FROM Trees WHERE Id = 1) d (x), Kinds k WHERE k.Kind = x", {"10|10"}},
  };
  for (const TCase& c : cases) EXPECT_EQ(RunCase(c.Text), c.Rows) << c.Text;
  EXPECT_EQ(Columns("SELECT * FROM (SELECT Id, Name FROM Trees) AS d (x, y)"), (TRows{"x", "y"}));
  EXPECT_EQ(Columns("SELECT * FROM (Trees t JOIN Kinds k ON t.Kind = k.Kind) AS j (a, b, c, d, e)"),
            (TRows{"a", "b", "c", "d", "e"}));

  // The old names are gone, a count other than the columns' and a name given twice are refused.
  EXPECT_NE(Error("SELECT d.Id FROM (SELECT Id, Name FROM Trees) d (x, y)"), "");
  EXPECT_NE(Error("SELECT Name FROM Kinds AS k (p, q), Trees AS t (a, b, c)"), "");
  EXPECT_NE(Error("SELECT * FROM (SELECT Id, Name FROM Trees) d (x)").find("names 1 columns, but it has 2"),
            std::string::npos);
  EXPECT_NE(Error("SELECT * FROM Kinds k (a, b, c)").find("names 3 columns, but it has 2"), std::string::npos);
  EXPECT_NE(Error("SELECT * FROM Kinds k (a, A)").find("twice"), std::string::npos);
}

TEST_F(CompiledNames, JoinUnderAnAliasAnswersOnlyToIt) {
  struct TCase {
    const char* Text;
    TRows Rows;
  } cases[] = {
      {"SELECT j.Id, j.Title FROM (Trees t JOIN Kinds k ON t.Kind = k.Kind) AS j WHERE j.Id < 3 ORDER BY j.Id",
       {"1|listnatý", "2|jehličnatý"}},
      {"SELECT Id, Title FROM (Trees t JOIN Kinds k ON t.Kind = k.Kind) j WHERE Id = 8", {"8|keř"}},
      // A USING join merges its column, which the alias then reaches once.
      {"SELECT j.Kind, COUNT(*) FROM (Trees JOIN Kinds USING (Kind)) AS j GROUP BY j.Kind ORDER BY 1",
       {"10|2", "20|2", "40|1"}},
      // Joined again under its alias, and with the alias inside the parentheses.
      {"SELECT x.Name, j.Title FROM Trees x JOIN (Trees t JOIN Kinds k ON t.Kind = k.Kind) AS j ON j.Id = x.Id "
       "WHERE x.Id = 5",
       {"lipa|jehličnatý"}},
      {"SELECT x.Name, j.Title FROM Trees x JOIN (Trees t JOIN Kinds k ON t.Kind = k.Kind j) ON j.Id = x.Id "
       "WHERE x.Id = 3",
       {"Buk|listnatý"}},
      // "*" of the alias gives both columns of a name, each from its side.
      {"SELECT j.* FROM (Kinds a JOIN Kinds b ON a.Kind = b.Kind AND b.Kind = 40) AS j", {"40|keř|40|keř"}},
      {"SELECT * FROM (Kinds a LEFT JOIN Trees b ON a.Kind = b.Kind AND b.Id = 1) AS j WHERE Id IS NOT NULL",
       {"10|listnatý|1|10|buk"}},
  };
  for (const TCase& c : cases) EXPECT_EQ(RunCase(c.Text), c.Rows) << c.Text;

  // The sides' names stay inside; a name both sides have is ambiguous under the alias.
  EXPECT_NE(Error("SELECT t.Id FROM (Trees t JOIN Kinds k ON t.Kind = k.Kind) AS j"), "");
  EXPECT_NE(Error("SELECT j.Kind FROM (Trees t JOIN Kinds k ON t.Kind = k.Kind) AS j").find("Ambiguous"),
            std::string::npos);
  EXPECT_NE(Error("SELECT j.Nic FROM (Trees t JOIN Kinds k ON t.Kind = k.Kind) AS j"), "");
  EXPECT_NE(Error("SELECT 1 FROM (Trees t JOIN Kinds k ON t.Kind = k.Kind) AS j, Kinds j").find("Ambiguous"),
            std::string::npos);
  // One alias only: inside the parentheses or after them.
  EXPECT_THROW(nxSqlCompile("SELECT 1 FROM Trees x JOIN (Trees t JOIN Kinds k ON t.Kind = k.Kind j) AS m ON m.Id = x.Id"),
               EnxBaseException);
}

TEST_F(CompiledNames, ItemCollationDecidesGroupingAndOrder) {
  // The column's own Czech rule puts "ch" after "h"; English puts it among the c's.
  EXPECT_EQ(Run("SELECT Name FROM Trees WHERE Kind >= 30 ORDER BY Name"), (TRows{"cibule", "hrad", "chata"}));
  EXPECT_EQ(Run("SELECT Name FROM Trees WHERE Kind >= 30 ORDER BY Name LOCALE 1033"), (TRows{"chata", "cibule", "hrad"}));
  EXPECT_EQ(Run("SELECT Name FROM Trees WHERE Kind >= 30 ORDER BY Name COLLATE 'English (United States)' DESC"),
            (TRows{"hrad", "cibule", "chata"}));
  EXPECT_EQ(Run("SELECT Name AS n FROM Trees WHERE Kind >= 30 UNION SELECT Title FROM Kinds WHERE Kind = 40 "
                "ORDER BY 1 LOCALE 1033"),
            (TRows{"chata", "cibule", "hrad", "keř"}));

  // Grouping: by case and accents as the column compares, without them as the item says.
  EXPECT_EQ(Run("SELECT COUNT(*) FROM Trees WHERE Id <= 5 GROUP BY Name ORDER BY 1"), (TRows{"1", "1", "1", "1", "1"}));
  EXPECT_EQ(Run("SELECT COUNT(*) FROM Trees WHERE Id <= 5 GROUP BY Name IGNORE CASE ORDER BY 1"),
            (TRows{"1", "1", "1", "2"}));
  EXPECT_EQ(Run("SELECT COUNT(*) FROM Trees WHERE Id <= 5 GROUP BY Name LOCALE 1029 IGNORE NONSPACE IGNORE CASE "
                "ORDER BY 1"),
            (TRows{"1", "2", "2"}));
  EXPECT_EQ(Run("SELECT MIN(Id) FROM Trees WHERE Kind >= 30 GROUP BY Trees.Name COLLATE 'Czech' ORDER BY 1"),
            (TRows{"6", "7", "8"}));

  EXPECT_NE(Error("SELECT Name FROM Trees ORDER BY Name COLLATE 'Klingon'").find("Invalid collation name"),
            std::string::npos);
  EXPECT_NE(Error("SELECT COUNT(*) FROM Trees GROUP BY Name LOCALE 7").find("Invalid locale"), std::string::npos);
}

TEST_F(CompiledNames, IndexCollationDecidesItsKeysNotTheQueries) {
  TnxSqlEngine engine;
  TnxSqlStatement* stmt = NewSqlStatement(engine, Db);
  ASSERT_NE(stmt, nullptr);
  ASSERT_EQ(StatementExec(stmt, "CREATE TABLE Obce (Id INT, Name NULLSTRING(20) LOCALE 1029, "
                                "Bez NULLSTRING(20) COLLATE 'Czech' IGNORE NONSPACE)"),
            "");
  ASSERT_EQ(StatementExec(stmt, "INSERT INTO Obce VALUES (1, 'chata', 'lípa'), (2, 'cibule', 'dub'), (3, 'hrad', 'buk')"),
            "");
  // A unique key without accents: the column tells "hrad" from "hrád", its key does not.
  ASSERT_EQ(StatementExec(stmt, "CREATE UNIQUE INDEX BezCarek ON Obce (Name COLLATE 'Czech' IGNORE NONSPACE)"), "");
  EXPECT_NE(StatementExec(stmt, "INSERT INTO Obce VALUES (4, 'hrád', 'jilm')"), "");
  EXPECT_EQ(StatementExec(stmt, "INSERT INTO Obce VALUES (4, 'hrady', 'jilm')"), "");
  // Keys finer or otherwise ordered than their column: a query compares by the column, so a key
  // with accents must not decide that "lipa" finds nothing, nor an English key the order.
  ASSERT_EQ(StatementExec(stmt, "CREATE INDEX SCarkami ON Obce (Bez LOCALE 1029)"), "");
  ASSERT_EQ(StatementExec(stmt, "CREATE INDEX Anglicky ON Obce (Name LOCALE 1033 IGNORE CASE)"), "");
  EXPECT_EQ(Run("SELECT Id FROM Obce WHERE Bez = 'lipa'"), (TRows{"1"}));
  EXPECT_EQ(Run("SELECT a.Id FROM Obce a JOIN Obce b ON a.Bez = b.Bez WHERE b.Bez = 'lipa'"), (TRows{"1"}));
  EXPECT_EQ(Run("SELECT Name FROM Obce ORDER BY Name"), (TRows{"cibule", "hrad", "hrady", "chata"}));
  EXPECT_EQ(Run("SELECT Name FROM Obce WHERE Name > 'd' ORDER BY Id"), (TRows{"chata", "hrad", "hrady"}));
  // A LIKE prefix still reads a range of such a key: its bounds are the key's own, and the LIKE
  // decides every row.
  FLogPlans = true;
  EXPECT_EQ(Run("SELECT Name FROM Obce WHERE Name LIKE 'ch%'"), (TRows{"chata"}));
  EXPECT_NE(Plan().find("Using index Anglicky for a range"), std::string::npos) << Plan();
  FLogPlans = false;

  // Refused, and nothing made: a collation of a number, an unknown name or locale.
  EXPECT_NE(StatementExec(stmt, "CREATE INDEX PodleId ON Obce (Id COLLATE 'Czech')").find("text columns only"),
            std::string::npos);
  EXPECT_NE(StatementExec(stmt, "CREATE INDEX Klingon ON Obce (Name COLLATE 'Klingon')").find("Unknown collation"),
            std::string::npos);
  EXPECT_NE(StatementExec(stmt, "CREATE INDEX Sedm ON Obce (Name LOCALE 7)").find("Invalid locale"), std::string::npos);
  TnxAbstractServerObject::Free(stmt);

  // The keys keep their collations when the database opens again.
  ReopenDatabase();
  auto t = Open("Obce");
  for (const char* name : {"PodleId", "Klingon", "Sedm"}) EXPECT_FALSE(t->IndexExists(name)) << name;
  t.reset();
  stmt = NewSqlStatement(engine, Db);
  ASSERT_NE(stmt, nullptr);
  EXPECT_NE(StatementExec(stmt, "INSERT INTO Obce VALUES (5, 'cibulé', 'lipa')"), "");
  EXPECT_EQ(StatementExec(stmt, "INSERT INTO Obce VALUES (5, 'cibulka', 'lipa')"), "");
  TnxAbstractServerObject::Free(stmt);
  EXPECT_EQ(Run("SELECT Id FROM Obce WHERE Bez = 'lipa' ORDER BY Id"), (TRows{"1", "5"}));
}

TEST_F(CompiledNames, IntervalTakesItsCountFromAParameter) {
  struct TCase {
    const char* Text;
    std::vector<TVariant> Params;
    TRows Rows;
  } cases[] = {
      {"SELECT CAST(DATE '2024-01-31' + INTERVAL ? DAY AS VARCHAR(20)) FROM Kinds WHERE Kind = 10", {TVariant(3)},
       {"DATE'2024-02-03'"}},
      {"SELECT CAST(DATE '2024-01-31' + INTERVAL ? MONTH AS VARCHAR(20)) FROM Kinds WHERE Kind = 10", {TVariant(1)},
       {"DATE'2024-02-29'"}},
      // A negative count goes back; so does a minus before it, and both cancel.
      {"SELECT CAST(DATE '2024-03-01' + INTERVAL ? DAY AS VARCHAR(20)) FROM Kinds WHERE Kind = 10", {TVariant(-1)},
       {"DATE'2024-02-29'"}},
      {"SELECT CAST(DATE '2024-03-01' - INTERVAL - ? DAY AS VARCHAR(20)) FROM Kinds WHERE Kind = 10", {TVariant(-1)},
       {"DATE'2024-02-29'"}},
      // A text is read as the literal's text would be.
      {"SELECT CAST(DATE '2024-01-01' + INTERVAL ? YEAR TO MONTH AS VARCHAR(20)) FROM Kinds WHERE Kind = 10",
       {TVariant(std::string("1-2"))}, {"DATE'2025-03-01'"}},
      {"SELECT DATE '2024-01-01' + INTERVAL ? DAY IS NULL FROM Kinds WHERE Kind = 10", {TVariant::Null()}, {"1"}},
      // Read at every row.
      {"SELECT CAST(DATE '2024-01-01' + INTERVAL :n DAY AS VARCHAR(20)) FROM Kinds ORDER BY Kind", {TVariant(2)},
       {"DATE'2024-01-03'", "DATE'2024-01-03'", "DATE'2024-01-03'"}},
  };
  for (const TCase& c : cases) EXPECT_EQ(RunCase(c.Text, c.Params), c.Rows) << c.Text;
  EXPECT_NE(Error("SELECT DATE '2024-01-01' + INTERVAL ? DAY FROM Kinds", {TVariant(2.5)}).find("interval parameter"),
            std::string::npos);
  EXPECT_NE(Error("SELECT DATE '2024-01-01' + INTERVAL ? DAY FROM Kinds", {TVariant(std::string("x"))})
                .find("Invalid character in interval literal"),
            std::string::npos);
}

TEST_F(CompiledNames, NewClausesKeepTheirStoredForm) {
  for (const char* text : {
           "SELECT * FROM (SELECT Id, Name FROM Trees) AS d (x, y)",
           "SELECT j.Id FROM (Trees t JOIN Kinds k ON t.Kind = k.Kind) AS j (a, b, c, d, e)",
           "SELECT Name, COUNT(*) FROM Trees GROUP BY Name COLLATE 'Czech' IGNORE NONSPACE IGNORE CASE, Kind "
           "ORDER BY Name LOCALE 1033 IGNORE SYMBOLS IGNORE CASE DESC",
       }) {
    std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(text);
    TnxSqlRootNode* q = b->StatementList().front();
    std::unique_ptr<TnxSqlNode> back = StoredAndRead(q);
    ASSERT_TRUE(back) << text;
    EXPECT_TRUE(back->Equals(q)) << text;
    EXPECT_EQ(back->ToString(), q->ToString()) << text;
    // Without the clause the tree is another.
    std::string plain = text;
    plain = plain.substr(0, plain.find(" (x, y)"));
    if (plain != text) {
      EXPECT_FALSE(nxSqlCompile(plain)->StatementList().front()->Equals(q));
    }
  }
  // An ORDER BY item and a grouping list written before they had collations read back without.
  TnxMemoryStream old;
  TnxSqlPSMWriter w(old);
  w.WriteByte(255);
  w.WriteInt(1);
  w.WritePString("TnxSqlOrderItem");
  w.WriteNodeOpt(nullptr);
  w.WriteBool(true);
  w.WriteInt(2);
  w.WriteBool(false);
  w.WriteInt(static_cast<std::int32_t>(nbTop));
  old.SetPosition(0);
  TnxSqlPSMReader r(old);
  std::unique_ptr<TnxSqlNode> item(r.ReadNode(nullptr));
  auto* oi = dynamic_cast<TnxSqlOrderItem*>(item.get());
  ASSERT_NE(oi, nullptr);
  EXPECT_EQ(oi->FIndex, 2);
  EXPECT_TRUE(oi->FDescending);
  EXPECT_FALSE(oi->FCollation.Given);
}

TEST_F(CompiledNames, ColumnCollationDecidesComparisonsKeysAndStays) {
  TnxSqlEngine engine;
  TnxSqlStatement* stmt = NewSqlStatement(engine, Db);
  ASSERT_NE(stmt, nullptr);
  ASSERT_EQ(StatementExec(stmt, "CREATE TABLE Slova (Id INT PRIMARY KEY, Cz NULLSTRING(20) LOCALE 1029, En NULLSTRING(20) LOCALE 1033, "
                                "Bez NULLSTRING(20) COLLATE 'Czech' IGNORE NONSPACE UNIQUE)"),
            "");
  ASSERT_EQ(StatementExec(stmt, "INSERT INTO Slova VALUES (1, 'chata', 'chata', 'lipa'), (2, 'cibule', 'cibule', 'hrad'),"
                                " (3, 'hrad', 'hrad', 'dub')"),
            "");
  // Each column's own rule: Czech puts "ch" after "h", English among the c's (the table has none).
  EXPECT_EQ(Run("SELECT Cz FROM Slova ORDER BY Cz"), (TRows{"cibule", "hrad", "chata"}));
  EXPECT_EQ(Run("SELECT En FROM Slova ORDER BY En"), (TRows{"chata", "cibule", "hrad"}));
  // Without accents: a comparison finds the word either way, and the unique key over the column
  // refuses the same word with accents.
  EXPECT_EQ(Run("SELECT Id FROM Slova WHERE Bez = 'lípa'"), (TRows{"1"}));
  EXPECT_NE(StatementExec(stmt, "INSERT INTO Slova VALUES (4, 'x', 'x', 'lípa')"), "");
  EXPECT_EQ(StatementExec(stmt, "INSERT INTO Slova VALUES (4, 'x', 'x', 'lípy')"), "");

  // A new type or a new column may bring a collation; an unknown name is refused and makes nothing.
  FBlock.reset();
  ASSERT_EQ(StatementExec(stmt, "ALTER TABLE Slova ALTER COLUMN Cz CAST AS NULLSTRING(20) LOCALE 1033 RESTRICT"), "");
  EXPECT_EQ(Run("SELECT Cz FROM Slova WHERE Id < 4 ORDER BY Cz"), (TRows{"chata", "cibule", "hrad"}));
  FBlock.reset();
  ASSERT_EQ(StatementExec(stmt, "ALTER TABLE Slova ADD COLUMN Dalsi NULLSTRING(10) LOCALE 1033"), "");
  EXPECT_NE(StatementExec(stmt, "CREATE TABLE Cisla (a NULLSTRING(5) COLLATE 'Klingon')").find("Invalid collation name"),
            std::string::npos);
  EXPECT_NE(StatementExec(stmt, "SELECT * FROM Cisla"), "");
  TnxAbstractServerObject::Free(stmt);

  // The fields keep their locales when the database opens again.
  ReopenDatabase();
  auto t = Open("Slova");
  for (const char* name : {"En", "Cz", "Dalsi"}) {
    TnxLocaleDescriptor* l = t->FieldByName(name)->GetLocaleDesc();
    ASSERT_NE(l, nullptr) << name;
    EXPECT_EQ(l->Locale(), 1033u) << name;
  }
  EXPECT_EQ(t->FieldByName("Bez")->GetLocaleDesc()->Flags() & 0x2, 0x2u);
  t.reset();
  EXPECT_EQ(Run("SELECT En FROM Slova WHERE Id < 4 ORDER BY En DESC"), (TRows{"hrad", "cibule", "chata"}));
}

TEST_F(CompiledNames, ViewColumnListRenamesItsColumnsAlsoAfterReopening) {
  TnxSqlEngine engine;
  TnxSqlStatement* stmt = NewSqlStatement(engine, Db);
  ASSERT_NE(stmt, nullptr);
  TnxSqlDatabaseProxy* views = nxSqlDatabaseProxyFor(Db, 1029, dmPersistant);
  auto run = [&](const std::string& aText) {
    std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(aText);
    auto* q = dynamic_cast<TnxSqlTableExp*>(b->StatementList().front());
    b->BindDatabase(views, nullptr);
    TnxSqlContext ctx(views, 45000.5, nullptr);
    ++ctx.ContextID;
    TnxSqlTableProxy* t = q->GetResultTable(&ctx, true);
    TRows rows;
    for (std::int32_t i = 0; i < t->FieldCount(); ++i) rows.push_back(t->FieldNC(i)->Name());
    for (const std::string& r : TableRows(t)) rows.push_back(r);
    return rows;
  };
  ASSERT_EQ(StatementExec(stmt, "CREATE VIEW Listnate (Cislo, Jmeno) AS SELECT Id, Name FROM Trees WHERE Kind = 10"), "");
  const TRows expected{"Cislo", "Jmeno", "1|buk", "3|Buk"};
  EXPECT_EQ(run("SELECT * FROM Listnate ORDER BY Cislo"), expected);
  EXPECT_EQ(run("SELECT v.Jmeno FROM Listnate v WHERE v.Cislo = 3"), (TRows{"Jmeno", "Buk"}));
  EXPECT_NE(StatementExec(stmt, "SELECT Id FROM Listnate"), "");
  EXPECT_NE(StatementExec(stmt, "CREATE VIEW Spatne (a) AS SELECT Id, Name FROM Trees")
                .find("Mismatch between the number of column in the view definition and in the source table expression"),
            std::string::npos);
  EXPECT_NE(StatementExec(stmt, "SELECT * FROM Spatne"), "");

  // The view's stored query keeps the names when the database opens again.
  nxSqlReleaseDatabaseProxy(views);
  TnxAbstractServerObject::Free(stmt);
  ReopenDatabase();
  views = nxSqlDatabaseProxyFor(Db, 1029, dmPersistant);
  EXPECT_EQ(run("SELECT * FROM Listnate ORDER BY Cislo"), expected);
  nxSqlReleaseDatabaseProxy(views);
}

}  // namespace
