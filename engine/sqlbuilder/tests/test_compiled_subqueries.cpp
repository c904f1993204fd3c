// Sub-queries written as text: EXISTS, IN, ANY/SOME/ALL, UNIQUE, MATCH and queries as values, plain
// and correlated (also through joins and two levels deep), give the rows of three-valued logic and
// survive their text and stored forms; the begins-with comparisons, parenthesised joins and
// BYTEARRAY casts read as written.

#include "engine/sqleval/nxsqlTableExpSubquery.h"
#include "engine/sqleval/tests/QueryTestKit.h"
#include "engine/sqlbuilder/nxsqlCompile.h"

using namespace korvi;
using namespace korvi::test;

namespace {

class CompiledSubqueries : public QueryFixture {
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
  // The rows of the script's only statement, a query (run in aContext, else the fixture's).
  std::vector<std::string> Run(const std::string& aText, TnxSqlContext* aContext = nullptr) {
    if (!aContext) aContext = Context.get();
    std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(aText);
    EXPECT_EQ(b->StatementList().size(), 1u) << aText;
    auto* q = dynamic_cast<TnxSqlTableExp*>(b->StatementList().front());
    EXPECT_NE(q, nullptr) << aText;
    if (!q) return {};
    b->BindDatabase(Proxy, nullptr);
    ++aContext->ContextID;
    return TableRows(q->GetResultTable(aContext, true));
  }
  // A context whose ordered queries make their rows as values ($SQL$NO_STRAIGHT_SORT): their
  // select lists are evaluated value by value, never copied as bytes.
  std::unique_ptr<TnxSqlContext> ValueContext() {
    auto c = std::make_unique<TnxSqlContext>(Proxy, 45000.5, nullptr);
    c->DefineLocals({{"$SQL$NO_STRAIGHT_SORT", &SwitchDef}});
    c->SetValue("$SQL$NO_STRAIGHT_SORT", TVariant(1), nullptr);
    return c;
  }
  TnxSqlParmDefInternal SwitchDef;
  using TRows = std::vector<std::string>;
};

TEST_F(CompiledSubqueries, PredicatesOverQueriesFollowThreeValuedLogic) {
  // Trees (Id, Kind, Name): 1 10 buk, 2 20 dub, 3 10 Buk, 4 ∅ lípa, 5 20 ∅, 6 30 dub.
  // Kinds (Kind): 10, 20, 40.
  struct TCase {
    const char* Where;
    TRows Ids;
  } cases[] = {
      {"EXISTS (SELECT * FROM Kinds k WHERE k.Kind = Trees.Kind)", {"1", "2", "3", "5"}},
      {"NOT EXISTS (SELECT * FROM Kinds k WHERE k.Kind = Trees.Kind)", {"4", "6"}},
      {"EXISTS (SELECT * FROM Kinds WHERE Kind > 100)", {}},
      // TOP's start skips rows for EXISTS too (three kinds; after DISTINCT one value).
      {"EXISTS (SELECT TOP 1, 3 Kind FROM Kinds ORDER BY Title)", {"1", "2", "3", "4", "5", "6"}},
      {"EXISTS (SELECT TOP 1, 4 Kind FROM Kinds)", {}},
      {"EXISTS (SELECT DISTINCT TOP 1, 2 Kind / 100 FROM Kinds)", {}},
      {"Kind IN (SELECT Kind FROM Kinds)", {"1", "2", "3", "5"}},
      // 30 is in no kind; the Null kind is unknown.
      {"Kind NOT IN (SELECT Kind FROM Kinds)", {"6"}},
      // Every kind is among the query's rows (a Null row matches nothing, a Null kind is unknown).
      {"Kind NOT IN (SELECT Kind FROM Trees)", {}},
      // Against no rows NOT IN holds; a Null value stays unknown.
      {"Kind NOT IN (SELECT Kind FROM Kinds WHERE Kind > 100)", {"1", "2", "3", "5", "6"}},
      // Trailing blanks do not count, whether the values are scanned or hashed.
      {"Name IN (SELECT 'dub  ' FROM Kinds)", {"2", "6"}},
      {"Name || ' ' IN (SELECT Name FROM Trees WHERE Id = 1)", {"1"}},
      {"Kind > ALL (SELECT Kind FROM Kinds WHERE Kind < 30)", {"6"}},
      {"Kind >= ANY (SELECT Kind FROM Kinds WHERE Kind > 15)", {"2", "5", "6"}},
      {"Kind = SOME (SELECT Kind FROM Kinds)", {"1", "2", "3", "5"}},
      {"Kind <> ALL (SELECT Kind FROM Kinds)", {"6"}},
      {"Kind < ALL (SELECT Kind FROM Kinds WHERE Kind > 100)", {"1", "2", "3", "4", "5", "6"}},
      {"NOT Kind = ALL (SELECT Kind FROM Trees WHERE Kind = 10)", {"2", "5", "6"}},
      {"Kind = (SELECT MAX(Kind) FROM Kinds WHERE Kind < 30)", {"2", "5"}},
      {"Id = (SELECT MIN(t2.Id) FROM Trees t2 WHERE t2.Kind = Trees.Kind)", {"1", "2", "6"}},
      {"(SELECT COUNT(*) FROM Trees t2 WHERE t2.Kind = Trees.Kind) > 1", {"1", "2", "3", "5"}},
      {"UNIQUE (SELECT Kind FROM Kinds)", {"1", "2", "3", "4", "5", "6"}},
      {"NOT UNIQUE (SELECT Kind FROM Trees)", {"1", "2", "3", "4", "5", "6"}},
      // Kinds written once (30) or not at all (the Null kind finds no row).
      {"UNIQUE (SELECT t2.Kind FROM Trees t2 WHERE t2.Kind = Trees.Kind)", {"4", "6"}},
      {"Kind MATCH (SELECT Kind FROM Kinds)", {"1", "2", "3", "4", "5"}},
      {"Kind MATCH UNIQUE FULL (SELECT t2.Kind FROM Trees t2)", {"4", "6"}},
      // Two levels: the inner query reads the outermost row.
      {"EXISTS (SELECT * FROM Kinds k WHERE k.Kind = Trees.Kind AND EXISTS (SELECT * FROM Trees t2 WHERE "
       "t2.Kind = k.Kind AND t2.Id <> Trees.Id))",
       {"1", "2", "3", "5"}},
      {"Kind IN (SELECT Kind FROM Kinds WHERE Title IN (SELECT Title FROM Kinds WHERE Kind < 30))", {"1", "2", "3", "5"}},
      // Over rows with a Null (kinds ∅, 20, 30): IN and NOT IN pass over it, a quantified comparison
      // that no other row decides is unknown.
      {"Kind IN (SELECT Kind FROM Trees WHERE Id > 3)", {"2", "5", "6"}},
      {"Kind NOT IN (SELECT Kind FROM Trees WHERE Id > 3)", {"1", "3"}},
      {"Kind > ANY (SELECT Kind FROM Trees WHERE Id > 3)", {"6"}},
      {"NOT Kind > ANY (SELECT Kind FROM Trees WHERE Id > 3)", {}},
      {"NOT Kind < ALL (SELECT Kind FROM Trees WHERE Id > 3)", {"2", "5", "6"}},
      {"Kind >= ALL (SELECT Kind FROM Trees WHERE Id = 4)", {}},
      {"Kind > (SELECT MIN(Kind) FROM Kinds) + 5", {"2", "5", "6"}},
      {"Kind > (SELECT MIN(Kind) FROM Kinds WHERE Kind > 100)", {}},
      {"NOT Kind > (SELECT MIN(Kind) FROM Kinds WHERE Kind > 100)", {}},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Run(std::string("SELECT Id FROM Trees WHERE ") + c.Where + " ORDER BY Id"), c.Ids) << c.Where;
  }
}

TEST_F(CompiledSubqueries, QueriesAsValuesAndInsideJoins) {
  struct TCase {
    const char* Text;
    TRows Rows;
  } cases[] = {
      {"SELECT Id, (SELECT Title FROM Kinds k WHERE k.Kind = t.Kind) FROM Trees t ORDER BY Id",
       {"1|listnatý", "2|jehličnatý", "3|listnatý", "4|∅", "5|jehličnatý", "6|∅"}},
      {"SELECT (SELECT COUNT(*) FROM Trees) + 1, - (SELECT MIN(Kind) FROM Kinds) FROM Kinds WHERE Kind = 10", {"7|-10"}},
      {"SELECT COUNT(*), (SELECT MAX(Kind) FROM Kinds) FROM Trees", {"6|40"}},
      // The condition of an ON and a WHERE that reads both sides of the outer join.
      {"SELECT t.Id, k.Title FROM Trees t JOIN Kinds k ON k.Kind = t.Kind AND t.Id IN (SELECT Id FROM Trees WHERE "
       "Name = 'dub') ORDER BY t.Id",
       {"2|jehličnatý"}},
      {"SELECT t.Id FROM Trees t JOIN Kinds k ON k.Kind = t.Kind WHERE EXISTS (SELECT * FROM Trees t2 WHERE "
       "t2.Kind = k.Kind AND t2.Id > t.Id) ORDER BY t.Id",
       {"1", "2"}},
      {"SELECT k.Kind FROM Kinds k WHERE k.Kind > ALL (SELECT t.Kind FROM Trees t WHERE t.Name = 'dub' AND t.Kind < k.Kind) "
       "ORDER BY 1",
       {"10", "20", "40"}},
      // A sub-query of WHERE reads each row before grouping, whatever columns it names.
      {"SELECT Kind, COUNT(*) FROM Trees t WHERE EXISTS (SELECT * FROM Kinds k WHERE k.Kind = t.Kind AND t.Id > 1) "
       "GROUP BY Kind ORDER BY 1",
       {"10|1", "20|2"}},
      // In the select list of a grouped query it reads each group's grouping columns.
      {"SELECT Kind, (SELECT Title FROM Kinds k WHERE k.Kind = t.Kind), COUNT(*) FROM Trees t GROUP BY Kind ORDER BY 1",
       {"∅|∅|1", "10|listnatý|2", "20|jehličnatý|2", "30|∅|1"}},
      {"SELECT Kind FROM Trees t GROUP BY Kind HAVING EXISTS (SELECT * FROM Kinds k WHERE k.Kind = t.Kind) ORDER BY 1",
       {"10", "20"}},
      // A parenthesised join without an alias is the join of its tables.
      {"SELECT t.Id, k.Title FROM (Trees t JOIN Kinds k ON k.Kind = t.Kind) WHERE t.Id < 3 ORDER BY t.Id",
       {"1|listnatý", "2|jehličnatý"}},
      {"SELECT t.Id FROM Kinds k2 JOIN (Trees t JOIN Kinds k ON k.Kind = t.Kind) ON k2.Kind = t.Kind WHERE k2.Kind = 10 "
       "ORDER BY 1",
       {"1", "3"}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Run(c.Text), c.Rows) << c.Text;
}

// A correlated query tied to the outer row by an equality on an indexed integer column reads only
// that key's records for each outer row; every answer, with Nulls on either side, is the one the
// same query gives over the same rows without an index.
TEST_F(CompiledSubqueries, CorrelatedQueriesThroughAnIndexAnswerAsTheScan) {
  // Stands (Kind, Label): 10 a, 10 b, 20 c, ∅ d, 40 ∅; once with an index on Kind, once without.
  const std::vector<std::vector<TVariant>> stands = {
      {10, "a"}, {10, "b"}, {20, "c"}, {TVariant::Null(), "d"}, {40, TVariant::Null()}};
  MakeTable("Stands", {{"Kind", nxtInt32}, {"Label", nxtNullString, 8}}, {{0}});
  MakeTable("StandsNoIdx", {{"Kind", nxtInt32}, {"Label", nxtNullString, 8}});
  Fill("Stands", stands);
  Fill("StandsNoIdx", stands);
  auto tables = [](std::string aText, const std::string& aTable) {
    for (std::size_t p; (p = aText.find("{S}")) != std::string::npos;) aText.replace(p, 3, aTable);
    return aText;
  };
  // Trees (Id, Kind, Name): 1 10 buk, 2 20 dub, 3 10 Buk, 4 ∅ lípa, 5 20 ∅, 6 30 dub.
  struct TCase {
    const char* Text;
    TRows Rows;
  } cases[] = {
      {"SELECT Id FROM Trees t WHERE EXISTS (SELECT * FROM {S} s WHERE s.Kind = t.Kind) ORDER BY Id", {"1", "2", "3", "5"}},
      {"SELECT Id FROM Trees t WHERE NOT EXISTS (SELECT * FROM {S} s WHERE s.Kind = t.Kind) ORDER BY Id", {"4", "6"}},
      {"SELECT Id FROM Trees t WHERE EXISTS (SELECT * FROM {S} s WHERE t.Kind = s.Kind AND s.Label = 'a') ORDER BY Id",
       {"1", "3"}},
      {"SELECT Id FROM Trees t WHERE EXISTS (SELECT * FROM {S} s WHERE s.Kind = t.Kind AND s.Label IS NULL) ORDER BY Id",
       {}},
      // Read from the left: 'c' = Null is unknown and the OR goes on to its true operand; for kind 10
      // both operands are false.
      {"SELECT Id FROM Trees t WHERE EXISTS (SELECT * FROM {S} s WHERE s.Kind = t.Kind AND (s.Label = t.Name OR "
       "s.Kind > 15)) ORDER BY Id",
       {"2", "5"}},
      {"SELECT Id FROM Trees t WHERE EXISTS (SELECT * FROM {S} s WHERE s.Kind = t.Kind + 10) ORDER BY Id", {"1", "3", "6"}},
      // A key the column cannot hold finds nothing.
      {"SELECT Id FROM Trees t WHERE EXISTS (SELECT * FROM {S} s WHERE s.Kind = t.Id * 3000000000) ORDER BY Id", {}},
      {"SELECT Id, (SELECT s.Label FROM {S} s WHERE s.Kind = t.Kind AND s.Label <> 'a') FROM Trees t ORDER BY Id",
       {"1|b", "2|c", "3|b", "4|∅", "5|c", "6|∅"}},
      {"SELECT Id, (SELECT s.Kind FROM {S} s WHERE s.Kind = t.Kind + 20) FROM Trees t ORDER BY Id",
       {"1|∅", "2|40", "3|∅", "4|∅", "5|40", "6|∅"}},
      {"SELECT Id FROM Trees t WHERE (SELECT s.Label FROM {S} s WHERE s.Kind = t.Kind AND s.Label > 'a') > 'b' ORDER BY Id",
       {"2", "5"}},
      // Pairs of trees: enough outer rows for the records of the key to be held in memory for the
      // rest of the run; u's Null name leaves the comparison unknown.
      {"SELECT COUNT(*) FROM Trees t, Trees u WHERE EXISTS (SELECT * FROM {S} s WHERE s.Kind = t.Kind AND "
       "s.Label <> u.Name)",
       {"20"}},
      {"SELECT COUNT(*) FROM Trees t, Trees u WHERE NOT EXISTS (SELECT * FROM {S} s WHERE s.Kind = t.Kind AND "
       "s.Label <> u.Name)",
       {"16"}},
      {"SELECT COUNT(*) FROM Trees t, Trees u WHERE (SELECT s.Label FROM {S} s WHERE s.Kind = t.Kind + 10 AND "
       "s.Label <> u.Name) IS NOT NULL",
       {"10"}},
      // In a grouped query's select list the query reads each group's grouping column.
      {"SELECT Kind, (SELECT s.Label FROM {S} s WHERE s.Kind = t.Kind AND s.Label <> 'b'), COUNT(*) FROM Trees t "
       "GROUP BY Kind ORDER BY 1",
       {"∅|∅|1", "10|a|2", "20|c|2", "30|∅|1"}},
  };
  for (const TCase& c : cases)
    for (const char* table : {"Stands", "StandsNoIdx"}) {
      const std::string text = tables(c.Text, table);
      EXPECT_EQ(Run(text), c.Rows) << text;
    }
  for (const char* table : {"Stands", "StandsNoIdx"})
    EXPECT_EQ(ErrorOf([&] { Run(tables("SELECT Id, (SELECT s.Label FROM {S} s WHERE s.Kind = t.Kind) FROM Trees t", table)); }),
              tables("Scalar sub-query expected:\"SELECT s.Label FROM {S} s WHERE s.Kind = t.Kind\". First two row values "
                     "in sub-query result were: (a),(b)",
                     table))
        << table;
  for (const char* table : {"Stands", "StandsNoIdx"})
    EXPECT_EQ(ErrorOf([&] {
                Run(tables("SELECT COUNT(*) FROM Trees t, Trees u WHERE (SELECT s.Label FROM {S} s WHERE s.Kind = t.Kind "
                           "AND s.Label <> u.Name) IS NULL",
                           table));
              }),
              tables("Scalar sub-query expected:\"SELECT s.Label FROM {S} s WHERE s.Kind = t.Kind AND s.Label <> u.Name\". "
                     "First two row values in sub-query result were: (a),(b)",
                     table))
        << table;
  // Through the index, or the records held for the statement, the query's own run is never made: no
  // row builder was set up for it. A text equality still runs the query for each outer row.
  struct TPath {
    const char* Where;
    bool OwnRun;
  } paths[] = {{"s.Kind = t.Kind", false}, {"s.Label = t.Name", true}};
  for (const TPath& p : paths)
    for (const char* table : {"Stands", "StandsNoIdx"}) {
      const std::string text = tables(std::string("SELECT Id FROM Trees t WHERE EXISTS (SELECT * FROM {S} s WHERE ") +
                                          p.Where + ")",
                                      table);
      std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(text);
      auto* q = dynamic_cast<TnxSqlTableExp*>(b->StatementList().front());
      ASSERT_NE(q, nullptr);
      b->BindDatabase(Proxy, nullptr);
      ++Context->ContextID;
      TableRows(q->GetResultTable(Context.get(), true));
      TnxSqlCPExists* exists = nullptr;
      q->Traverse([&](TnxSqlNode* n, void*) { if (!exists) exists = dynamic_cast<TnxSqlCPExists*>(n); }, nullptr, true);
      ASSERT_NE(exists, nullptr);
      EXPECT_EQ(exists->Query()->RowBuilder() != nullptr, p.OwnRun) << text;
    }
}

TEST_F(CompiledSubqueries, OuterIntegerColumnsOfEveryWidthFindTheKeysTheirValuesFind) {
  // The outer key read from its record's bytes must find what its value finds: each width and
  // signedness of outer column against inner key columns of several widths, with nulls, negative
  // numbers and numbers an inner column cannot hold. "+ 0" makes the key an expression, which is
  // taken as a value; a null-completed row of an outer join and a grouped query read their own way.
  // The found row's column, copied as bytes into the result where the rows are made straight, must
  // be the value the rows made as values hold; again inside a transaction that changed the rows.
  const std::vector<std::pair<const char*, TnxFieldType>> outerTypes = {
      {"A", nxtInt8}, {"B", nxtByte}, {"C", nxtInt16}, {"D", nxtWord16}, {"E", nxtInt32}, {"F", nxtInt64}, {"G", nxtWord32}};
  std::vector<TColumnDef> outerCols = {{"Id", nxtInt32}};
  for (const auto& c : outerTypes) outerCols.push_back({c.first, c.second});
  MakeTable("Outer", outerCols);
  // Per row the same number in every column that holds it, else Null.
  const std::vector<std::int64_t> numbers = {0, 7, -1, 200, -300, 40000, 70000, -70000, 5000000000LL, 1, 127, 255,
                                             4000000000LL};
  auto fits = [](TnxFieldType t, std::int64_t v) {
    switch (t) {
      case nxtInt8: return v >= -128 && v <= 127;
      case nxtByte: return v >= 0 && v <= 255;
      case nxtInt16: return v >= -32768 && v <= 32767;
      case nxtWord16: return v >= 0 && v <= 65535;
      case nxtInt32: return v >= INT32_MIN && v <= INT32_MAX;
      case nxtWord32: return v >= 0 && v <= UINT32_MAX;
      default: return true;
    }
  };
  std::vector<std::vector<TVariant>> outer;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    std::vector<TVariant> row = {static_cast<int>(i + 1)};
    for (const auto& c : outerTypes)
      row.push_back(i % 5 == 4 || !fits(c.second, numbers[i]) ? TVariant::Null() : TVariant(static_cast<long long>(numbers[i])));
    outer.push_back(row);
  }
  outer.push_back({14, TVariant::Null(), TVariant::Null(), TVariant::Null(), TVariant::Null(), TVariant::Null(),
                   TVariant::Null(), TVariant::Null()});
  Fill("Outer", outer);
  // Inner keys, unique per table, a label each; one row with a Null key. Each table twice: its
  // index once allowing duplicates, once unique (a look-up that knows a key has one record at
  // most ends with it).
  const std::vector<std::pair<const char*, TnxFieldType>> innerTypes = {
      {"InnerI16", nxtInt16}, {"InnerW16", nxtWord16}, {"InnerI32", nxtInt32}, {"InnerW32", nxtWord32},
      {"InnerI64", nxtInt64}, {"UniqueI16", nxtInt16}, {"UniqueW16", nxtWord16}, {"UniqueI32", nxtInt32},
      {"UniqueW32", nxtWord32}, {"UniqueI64", nxtInt64}};
  for (const auto& t : innerTypes) {
    MakeTable(t.first, {{"K", t.second}, {"Label", nxtNullString, 12}}, {{0}}, std::string(t.first).starts_with("Unique"));
    std::vector<std::vector<TVariant>> rows = {{TVariant::Null(), "null"}};
    for (std::int64_t v : {0LL, 7LL, -1LL, 200LL, -300LL, 40000LL, 70000LL, -70000LL, 5000000000LL, 127LL, 255LL,
                           4000000000LL})
      if (fits(t.second, v)) rows.push_back({TVariant(static_cast<long long>(v)), "k" + std::to_string(v)});
    Fill(t.first, rows);
  }
  std::unique_ptr<TnxSqlContext> slow = ValueContext();
  auto compareAll = [&](std::size_t& found) {
  for (const auto& in : innerTypes)
    for (const auto& col : outerTypes) {
      const std::string s = in.first, c = col.first;
      const std::string shapes[] = {
          "SELECT o.Id, (SELECT s.Label FROM " + s + " s WHERE s.K = o." + c + "{X}) FROM Outer o ORDER BY o.Id",
          "SELECT (SELECT s.K FROM " + s + " s WHERE s.K = o." + c + "{X}), o.Id, (SELECT s.Label FROM " + s +
              " s WHERE o." + c + "{X} = s.K AND s.Label > 'k1') FROM Outer o ORDER BY o.Id DESC",
          "SELECT o.Id FROM Outer o WHERE EXISTS (SELECT * FROM " + s + " s WHERE o." + c + "{X} = s.K) ORDER BY o.Id",
          "SELECT o.Id FROM Outer o WHERE NOT EXISTS (SELECT * FROM " + s + " s WHERE s.K = o." + c +
              "{X} AND s.Label <> 'k7') ORDER BY o.Id",
          // Enough outer rows for the inner records to be held in memory for the rest of the run.
          "SELECT o.Id, p.Id, (SELECT s.Label FROM " + s + " s WHERE s.K = o." + c + "{X}) FROM Outer o, Outer p "
          "WHERE p.Id < 8 ORDER BY o.Id, p.Id",
          "SELECT o.Id, (SELECT s.Label FROM " + s + " s WHERE s.K = p." + c + "{X}) FROM Outer o LEFT JOIN Outer p "
          "ON p.Id = o.Id AND o.Id > 6 ORDER BY o.Id",
          "SELECT o." + c + ", (SELECT s.Label FROM " + s + " s WHERE s.K = o." + c + "{X}), COUNT(*) FROM Outer o "
          "GROUP BY o." + c + " ORDER BY 1",
      };
      for (const std::string& shape : shapes) {
        auto text = [&](const char* aKey) {
          std::string t = shape;
          for (std::size_t p; (p = t.find("{X}")) != std::string::npos;) t.replace(p, 3, aKey);
          return t;
        };
        const TRows bare = Run(text("")), value = Run(text(" + 0")), asValues = Run(text(""), slow.get());
        EXPECT_EQ(bare, value) << text("");
        EXPECT_EQ(bare, asValues) << text("");
        for (const std::string& r : bare) found += r.find("|k") != std::string::npos;
      }
    }
  };
  std::size_t found = 0;
  compareAll(found);
  // The keys were found, not only missed alike.
  EXPECT_GT(found, 100u);
  // Uncommitted: a row gone, a label changed, a key added twice (the second a row too many for a
  // value).
  Start();
  for (const auto& in : innerTypes) {
    auto t = Open(in.first);
    for (bool ok = t->First(); ok; ok = t->Next()) {
      const TVariant k = t->FieldC(0)->GetValue();
      if (k.IsNull()) continue;
      if (k.AsInt64() == 7) {
        ASSERT_EQ(t->Delete(), 0u) << LastMessage();
        break;
      }
    }
    for (bool ok = t->First(); ok; ok = t->Next()) {
      const TVariant k = t->FieldC(0)->GetValue();
      if (!k.IsNull() && k.AsInt64() == 0) {
        const std::int64_t id = t->GetCurrentRecordID();
        ASSERT_EQ(t->GetRecordForChange(id), 0u) << LastMessage();
        t->FieldC(1)->SetValue(TVariant("nula"), false, false);
        ASSERT_EQ(t->UpdateAt(id), 0u) << LastMessage();
        break;
      }
    }
  }
  std::size_t foundThen = 0;
  compareAll(foundThen);
  EXPECT_GT(foundThen, 50u);
  ASSERT_EQ(Db->TransactionRollback(), 0u) << LastMessage();
}

TEST_F(CompiledSubqueries, BeginsWithComparesTheTextsStart) {
  struct TCase {
    const char* Where;
    TRows Ids;
  } cases[] = {
      {"Name % 'b'", {"1"}},
      {"Name % 'bu'", {"1"}},
      {"Name % 'buky'", {}},
      {"Name % 'lí'", {"4"}},
      {"Name % ''", {"1", "2", "3", "4", "6"}},
      {"Name %% 'd'", {"1", "3", "4"}},
      {"NOT Name % 'd'", {"1", "3", "4"}},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Run(std::string("SELECT Id FROM Trees WHERE ") + c.Where + " ORDER BY Id"), c.Ids) << c.Where;
}

TEST_F(CompiledSubqueries, WrongShapesAreRefusedWhenRun) {
  EXPECT_EQ(ErrorOf([&] { Run("SELECT (SELECT Id FROM Trees) FROM Kinds"); }),
            "Scalar sub-query expected:\"SELECT Id FROM Trees\". First two row values in sub-query result were: (1),(2)");
  EXPECT_EQ(ErrorOf([&] { Run("SELECT Id FROM Trees WHERE Kind > (SELECT Kind FROM Kinds) + 1"); }),
            "Scalar sub-query expected:\"SELECT Kind FROM Kinds\". First two row values in sub-query result were: (10),(20)");
  EXPECT_EQ(ErrorOf([&] { Run("SELECT Id FROM Trees WHERE Kind IN (SELECT Kind, Title FROM Kinds)"); }),
            "Error in IN clause: Single-column query expected");
  EXPECT_EQ(ErrorOf([&] { Run("SELECT (SELECT * FROM Kinds WHERE Kind = 10) FROM Trees"); }),
            "Single-value query expected:\"SELECT * FROM Kinds WHERE Kind = 10\"");
  EXPECT_NE(ErrorOf([&] { Run("SELECT Id FROM Trees WHERE Name = ANY (SELECT Kind FROM Kinds)"); }), "");
}

TEST_F(CompiledSubqueries, TextAndStoredFormsGiveTheSameTree) {
  const char* texts[] = {
      "SELECT Id FROM Trees WHERE EXISTS (SELECT * FROM Kinds k WHERE k.Kind = Trees.Kind)",
      "SELECT Id FROM Trees WHERE NOT Kind NOT IN (SELECT Kind FROM Kinds) OR Kind IN (1, 2)",
      "SELECT Id FROM Trees WHERE Kind >= ALL (SELECT Kind FROM Kinds) AND Kind < ANY (SELECT Kind FROM Kinds) "
      "AND Kind <> SOME (SELECT Kind FROM Kinds)",
      "SELECT Id FROM Trees WHERE UNIQUE (SELECT Kind FROM Kinds) AND Kind MATCH UNIQUE PARTIAL (SELECT Kind FROM Kinds) "
      "AND Kind MATCH (SELECT Kind FROM Kinds) AND Kind MATCH SIMPLE (SELECT Kind FROM Kinds)",
      "SELECT - (SELECT MAX(Kind) FROM Kinds) * 2, (SELECT Title FROM Kinds k WHERE k.Kind = t.Kind) x FROM Trees t",
      "SELECT Id FROM Trees WHERE Name % 'b' AND Name %% 'c'",
      "SELECT CAST(Name AS BYTEARRAY(4)) FROM Trees",
      "SELECT t.Id FROM Kinds k2 JOIN (Trees t JOIN Kinds k ON k.Kind = t.Kind) ON k2.Kind = t.Kind",
  };
  for (const char* text : texts) {
    std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(text);
    const std::string printed = b->ToString();
    std::unique_ptr<TnxSqlBlock> again = nxSqlCompile(printed);
    EXPECT_TRUE(b->Equals(again.get())) << text << "\n" << printed;
    EXPECT_EQ(again->ToString(), printed) << text;
    TnxSqlRootNode* st = b->StatementList().front();
    std::unique_ptr<TnxSqlNode> stored = RoundTrip(st, b.get());
    ASSERT_NE(stored, nullptr) << text;
    EXPECT_TRUE(st->Equals(stored.get())) << text;
    EXPECT_EQ(stored->ToString(), st->ToString()) << text;
  }
  // The printed forms read as the statements were written.
  EXPECT_NE(nxSqlCompile("SELECT CAST(Name AS BYTEARRAY(4)) FROM Trees")->ToString().find("BYTEARRAY(4)"), std::string::npos);
  std::unique_ptr<TnxSqlBlock> a = nxSqlCompile("SELECT Id FROM Trees WHERE Kind = ANY (SELECT Kind FROM Kinds)");
  std::unique_ptr<TnxSqlBlock> s = nxSqlCompile("SELECT Id FROM Trees WHERE Kind = SOME (SELECT Kind FROM Kinds)");
  std::unique_ptr<TnxSqlBlock> l = nxSqlCompile("SELECT Id FROM Trees WHERE Kind = ALL (SELECT Kind FROM Kinds)");
  EXPECT_FALSE(a->Equals(s.get()));
  EXPECT_FALSE(a->Equals(l.get()));
}

}  // namespace
