// Compiled text runs as it reads: operator precedence, negation, predicates, literals, functions,
// joins, grouping, ordering, TOP, set operations and parameters give the rows the text asks for,
// on the server's own table cursor.

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>

#include "engine/sqleval/tests/QueryTestKit.h"
#include "engine/sqlbuilder/nxsqlCompile.h"
#include "engine/sqlbuilder/tests/StatementTestKit.h"
#include "engine/sqlrun/nxsqlEngine.h"
#include "rtl/Format.h"

using namespace korvi;
using namespace korvi::test;

namespace {

class CompiledQueries : public QueryFixture {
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
  // The rows of the script's only statement, a query.
  std::vector<std::string> Run(const std::string& aText, const std::vector<TVariant>& aParams = {}) {
    std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(aText);
    EXPECT_EQ(b->StatementList().size(), 1u) << aText;
    auto* q = dynamic_cast<TnxSqlTableExp*>(b->StatementList().front());
    EXPECT_NE(q, nullptr) << aText;
    if (!q) return {};
    b->BindDatabase(Proxy, nullptr);
    for (std::size_t i = 0; i < aParams.size(); ++i)
      b->SetParameter(static_cast<std::int32_t>(i), aParams[i], nullptr, aParams[i].IsOrdinal() ? nxtInt32 : nxtNullString);
    ++Context->ContextID;
    return TableRows(q->GetResultTable(Context.get(), true));
  }
  using TRows = std::vector<std::string>;
};

TEST_F(CompiledQueries, ExpressionsKeepPrecedenceSignAndAssociativity) {
  struct TCase {
    const char* Text;
    TRows Rows;
  } cases[] = {
      {"SELECT 2 + 3 * 4, (2 + 3) * 4, 20 - 6 - 4, 20 - (6 - 4), 100 / 10 / 5, - 2 * 3 + 1, -(2 + 3) FROM Kinds WHERE Kind = 10",
       {"14|20|10|18|2|-5|-5"}},
      {"SELECT 'a' || 'b' || Title, Kind * 2 + 1 FROM Kinds WHERE Kind = 20", {"abjehličnatý|41"}},
      {"SELECT CASE Kind WHEN 10 THEN 'deset' WHEN 20 THEN 'dvacet' ELSE NULL END FROM Kinds ORDER BY Kind",
       {"deset", "dvacet", "∅"}},
      {"SELECT CASE WHEN Kind > 15 THEN 1 ELSE 0 END, COALESCE(NULLIF(Kind, 10), 0), NULLIF(Kind, 10) FROM Kinds ORDER BY 1, 2",
       {"0|0|∅", "1|20|20", "1|40|40"}},
      {"SELECT SUBSTRING(Title FROM 2 FOR 3), POSITION('e' IN Title), CHAR_LENGTH(Title), TRIM(LEADING 'k' FROM Title), "
       "CAST(Kind AS VARCHAR(5)) || '!' FROM Kinds WHERE Kind = 40",
       {"eř|2|3|eř|40!"}},
      {"SELECT EXTRACT(YEAR FROM DATE '2024-03-01'), EXTRACT(MONTH FROM DATE '2024-03-01' + INTERVAL '1' MONTH) FROM Kinds "
       "WHERE Kind = 10",
       {"2024|4"}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Run(c.Text), c.Rows) << c.Text;
}

TEST_F(CompiledQueries, ConditionsInThreeValuedLogic) {
  struct TCase {
    const char* Where;
    TRows Ids;
  } cases[] = {
      {"Kind = 10 OR Kind = 20 AND Name = 'dub'", {"1", "2", "3"}},
      {"(Kind = 10 OR Kind = 20) AND Name = 'dub'", {"2"}},
      {"NOT Kind = 10", {"2", "5", "6"}},
      // Tree 4 has no kind: the OR is the value of its last term, false, and NOT makes it true.
      {"NOT (Kind = 10 OR Name = 'dub')", {"4"}},
      {"NOT (Kind = 10 OR Kind = 30)", {"2", "5"}},
      {"Kind BETWEEN 15 AND 30", {"2", "5", "6"}},
      {"Kind NOT BETWEEN 15 AND 30", {"1", "3"}},
      {"Kind IN (10, 30)", {"1", "3", "6"}},
      {"Kind NOT IN (10, 30)", {"2", "5"}},
      {"Name LIKE 'b%'", {"1"}},
      {"Name LIKE 'b%' IGNORE CASE", {"1", "3"}},
      {"Name NOT LIKE '%u%'", {"4"}},
      {"Name LIKE 'x_%' ESCAPE 'x'", {}},
      {"Name SIMILAR TO 'd.b'", {"2", "6"}},
      {"Name IS NULL", {"5"}},
      {"Kind IS NOT NULL AND Name IS NOT NULL", {"1", "2", "3", "6"}},
      {"(Kind > 15) IS UNKNOWN", {"4"}},
      {"Kind <> 10", {"2", "5", "6"}},
      {"Kind >= 20 AND Kind <= 20", {"2", "5"}},
      {"UPPER(Name) = 'BUK'", {"1", "3"}},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Run(std::string("SELECT Id FROM Trees WHERE ") + c.Where + " ORDER BY Id"), c.Ids) << c.Where;
}

TEST_F(CompiledQueries, JoinsGroupingOrderingAndTop) {
  struct TCase {
    const char* Text;
    TRows Rows;
  } cases[] = {
      {"SELECT t.Id, k.Title FROM Trees t JOIN Kinds k ON k.Kind = t.Kind ORDER BY 1",
       {"1|listnatý", "2|jehličnatý", "3|listnatý", "5|jehličnatý"}},
      {"SELECT t.Id, k.Title FROM Trees t LEFT OUTER JOIN Kinds k ON k.Kind = t.Kind WHERE t.Id > 3 ORDER BY t.Id",
       {"4|∅", "5|jehličnatý", "6|∅"}},
      {"SELECT Id, Title FROM Trees t JOIN Kinds k USING (Kind) ORDER BY Id DESC", {"5|jehličnatý", "3|listnatý",
                                                                                    "2|jehličnatý", "1|listnatý"}},
      {"SELECT t.Id, k.Kind FROM Trees t, Kinds k WHERE t.Kind = k.Kind AND k.Kind = 20 ORDER BY 1", {"2|20", "5|20"}},
      {"SELECT Kind, COUNT(*), COUNT(Name), MIN(Id), MAX(Name) FROM Trees GROUP BY Kind HAVING COUNT(*) > 1 ORDER BY Kind",
       {"10|2|2|1|Buk", "20|2|1|2|dub"}},
      {"SELECT COUNT(DISTINCT Name) FROM Trees", {"4"}},
      {"SELECT DISTINCT Name FROM Trees ORDER BY 1 NULLS LAST", {"buk", "Buk", "dub", "lípa", "∅"}},
      {"SELECT TOP 2, 3 Id FROM Trees ORDER BY Id DESC", {"4", "3"}},
      {"SELECT TOP 50 PERCENT Id FROM Trees ORDER BY Id", {"1", "2", "3"}},
      {"SELECT x.Id FROM (SELECT Id, Kind FROM Trees WHERE Kind = 10) x ORDER BY x.Id", {"1", "3"}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Run(c.Text), c.Rows) << c.Text;
}

TEST_F(CompiledQueries, SetOperationsOrderTheCombinedRows) {
  struct TCase {
    const char* Text;
    TRows Rows;
  } cases[] = {
      // The ORDER BY after the last query orders the whole union.
      {"SELECT Kind FROM Kinds UNION SELECT Kind FROM Trees WHERE Kind IS NOT NULL ORDER BY 1 DESC",
       {"40", "30", "20", "10"}},
      {"SELECT Kind FROM Trees WHERE Kind IS NOT NULL EXCEPT SELECT Kind FROM Kinds ORDER BY 1", {"30"}},
      // INTERSECT binds first: 40 stays from the union's left side.
      {"SELECT Kind FROM Kinds UNION SELECT Kind FROM Trees INTERSECT SELECT Kind FROM Trees WHERE Kind = 30 ORDER BY 1",
       {"10", "20", "30", "40"}},
      {"SELECT Kind FROM Trees WHERE Kind = 10 UNION ALL SELECT Kind FROM Kinds WHERE Kind = 10 ORDER BY 1", {"10", "10", "10"}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Run(c.Text), c.Rows) << c.Text;
}

TEST_F(CompiledQueries, ParametersAreNumberedInTextOrder) {
  std::unique_ptr<TnxSqlBlock> b = nxSqlCompile("SELECT TOP ? Id FROM Trees WHERE Kind = ? AND Name <> ? ORDER BY Id");
  EXPECT_EQ(b->ParmCount, 3);
  EXPECT_EQ(Run("SELECT TOP ? Id FROM Trees WHERE Kind = ? AND Name <> ? ORDER BY Id",
                {TVariant(1), TVariant(10), TVariant(std::string("buk"))}),
            (TRows{"3"}));
}

// Comparisons and BETWEEN of an indexed integer column read an index range; the rows are those of
// the same table without the index, also where a bound is null, not an integer, beyond the
// column's range, on the left of the operator or under NOT.
TEST_F(CompiledQueries, IndexRangesGiveTheRowsOfAScan) {
  std::vector<std::vector<TVariant>> rows;
  for (int i = 0; i < 40; ++i)
    rows.push_back({i, i % 9 == 4 ? TVariant::Null() : TVariant((i * 37) % 50 - 25)});
  MakeTable("Ranged", {{"Id", nxtInt32}, {"V", nxtInt32}}, {{1}});
  MakeTable("Plain", {{"Id", nxtInt32}, {"V", nxtInt32}});
  Fill("Ranged", rows);
  Fill("Plain", rows);
  struct TCase {
    const char* Where;
    std::vector<TVariant> Params;
    std::size_t Count;  // rows expected (npos: only the same as the scan)
  } cases[] = {
      {"V < -10", {}, 11},
      {"V <= -10 AND V > -20", {}, 7},
      {"V >= 20", {}, 3},
      {"-10 > V", {}, 11},
      {"V BETWEEN -3 AND 3", {}, 5},
      {"V BETWEEN 3 AND -3", {}, 0},
      {"NOT (V < 0)", {}, 17},
      {"V NOT BETWEEN -20 AND 20", {}, 5},
      {"V < 5000000000", {}, 36},
      {"V > -5000000000 AND V < 2.5", {}, 21},
      {"V >= ? AND V < ?", {TVariant(-5), TVariant(5)}, 8},
      {"V >= CAST(NULL AS INTEGER) AND V < ?", {TVariant(5)}, 0},
      {"V > Id - 30", {}, std::string::npos},
  };
  for (const TCase& c : cases) {
    TRows ranged = Run(std::string("SELECT Id, V FROM Ranged WHERE ") + c.Where, c.Params);
    TRows plain = Run(std::string("SELECT Id, V FROM Plain WHERE ") + c.Where, c.Params);
    std::sort(ranged.begin(), ranged.end());
    std::sort(plain.begin(), plain.end());
    EXPECT_EQ(ranged, plain) << c.Where;
    if (c.Count != std::string::npos) {
      EXPECT_EQ(plain.size(), c.Count) << c.Where;
    }
  }
}

// TOP n over an index stops after its n rows and reads ahead only as far as they go; equalities
// through an index read the rows of one key. Both give the rows of the same table without an
// index (sorted or filtered the slow way): across leaves, at the sizes where the read-ahead
// changes its fill, with ties, nulls, descending order, a start, fewer rows than asked for and
// keys that are not there.
TEST_F(CompiledQueries, TopAndEqualitiesThroughAnIndexGiveTheRowsOfTheSlowWay) {
  std::vector<std::vector<TVariant>> rows;
  for (int i = 0; i < 700; ++i)
    rows.push_back({i, i % 11 == 3 ? TVariant::Null() : TVariant((i * 37) % 97 - 40), (i * 13) % 700});
  MakeTable("Indexed", {{"Id", nxtInt32}, {"V", nxtInt32}, {"U", nxtInt32}}, {{2}, {1}}, true);
  MakeTable("Plain", {{"Id", nxtInt32}, {"V", nxtInt32}, {"U", nxtInt32}});
  Fill("Indexed", rows);
  Fill("Plain", rows);
  // The rows of a query and the plan its row builder chose.
  auto run = [&](const std::string& aText, std::string& aPlan) {
    std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(aText);
    auto* q = dynamic_cast<TnxSqlTableExp*>(b->StatementList().front());
    EXPECT_NE(q, nullptr) << aText;
    if (!q) return TRows();
    b->BindDatabase(Proxy, nullptr);
    ++Context->ContextID;
    TRows r = TableRows(q->GetResultTable(Context.get(), true));
    aPlan.clear();
    for (const std::string& p : nxSqlQueryPlan(q)) aPlan += p;
    return r;
  };
  std::string plan, plainPlan;
  for (int n : {1, 2, 7, 8, 9, 10, 11, 16, 17, 127, 128, 129, 300, 699, 700, 701, 5000}) {
    for (const char* shape : {"TOP %d V FROM %s ORDER BY V", "TOP %d V FROM %s ORDER BY V DESC",
                              "TOP %d, 5 V FROM %s ORDER BY V", "TOP %d U, Id, V FROM %s ORDER BY U",
                              "TOP %d U, V FROM %s ORDER BY U DESC", "TOP %d, 650 U, Id FROM %s ORDER BY U",
                              "TOP %d V, Id FROM %s ORDER BY V", "TOP %d U, V FROM %s WHERE Id > 100 ORDER BY U",
                              "TOP %d V FROM %s WHERE Id > 100 ORDER BY V DESC", "TOP %d V FROM %s ORDER BY V DESC NULLS LAST",
                              "TOP %d U, Id FROM %s WHERE V = 5 ORDER BY U", "TOP %d Id, U FROM %s WHERE U < 0 ORDER BY U"}) {
      const std::string indexed = "SELECT " + Format(shape, n, std::string("Indexed"));
      const std::string plain = "SELECT " + Format(shape, n, std::string("Plain"));
      TRows got = run(indexed, plan);
      TRows want = run(plain, plainPlan);
      EXPECT_EQ(got, want) << indexed;
      // Descending keys come through the index too (its nulls, which sort first, read forwards
      // before the rest is read backwards); rows that an index range on a condition finds come in
      // no order and are sorted.
      const std::string s = shape;
      if (s.find(" = ") == std::string::npos && s.find(" < ") == std::string::npos) {
        EXPECT_NE(plan.find("scan through index"), std::string::npos) << indexed << ": " << plan;
      }
      EXPECT_EQ(plainPlan.find("through index"), std::string::npos) << plain << ": " << plainPlan;
    }
  }
  // Equalities on the non-unique V (a run of equal keys, possibly across a leaf) and the unique U;
  // absent keys and a key outside the column's range give nothing.
  for (const char* key : {"-40", "0", "1", "56", "57", "-41", "1000", "3000000000"}) {
    for (const char* column : {"V", "U"}) {
      const std::string where = std::string(" WHERE ") + column + " = " + key;
      TRows got = run("SELECT Id, V, U FROM Indexed" + where, plan);
      TRows want = run("SELECT Id, V, U FROM Plain" + where, plainPlan);
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
      EXPECT_EQ(got, want) << column << " = " << key;
      if (std::string(key) != "3000000000") {
        EXPECT_NE(plan.find("index"), std::string::npos) << column << " = " << key << ": " << plan;
      }
    }
  }
  TRows some = run("SELECT Id FROM Indexed WHERE V = 0", plan);
  EXPECT_GT(some.size(), 5u);
  EXPECT_EQ(run("SELECT Id FROM Indexed WHERE U = 13", plan), TRows{"1"});
}

TEST_F(CompiledQueries, NamedParametersTakeOneValueAtEveryPlaceOfTheirName) {
  const char* text =
      "SELECT TOP :n Id FROM Trees WHERE (Kind = :kind OR Id = :KIND) AND Id IN (SELECT Id FROM Trees WHERE Name <> :name) "
      "ORDER BY Id";
  std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(text);
  EXPECT_EQ(b->ParmCount, 4);
  // Names compare without case; places are counted in text order like "?".
  EXPECT_EQ(nxSqlNamedParameterPlaces(b.get(), "kind"), (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(nxSqlNamedParameterPlaces(b.get(), "n"), (std::vector<std::int32_t>{0}));
  EXPECT_EQ(nxSqlNamedParameterPlaces(b.get(), "Name"), (std::vector<std::int32_t>{3}));
  EXPECT_TRUE(nxSqlNamedParameterPlaces(b.get(), "chybi").empty());
  // Unbound, the text names them, and reads back to the same tree.
  auto* q = dynamic_cast<TnxSqlTableExp*>(b->StatementList().front());
  ASSERT_NE(q, nullptr);
  std::string printed = q->ToString();
  EXPECT_NE(printed.find(":kind"), std::string::npos) << printed;
  std::unique_ptr<TnxSqlBlock> again = nxSqlCompile(printed);
  EXPECT_TRUE(again->StatementList().front()->Equals(q)) << printed;
  // 10 for both places of "kind", and the rows follow.
  b->BindDatabase(Proxy, nullptr);
  auto set = [&](const std::string& aName, const TVariant& v, TnxFieldType t) {
    for (std::int32_t i : nxSqlNamedParameterPlaces(b.get(), aName)) b->SetParameter(i, v, nullptr, t);
  };
  set("n", TVariant(5), nxtInt32);
  set("kind", TVariant(3), nxtInt32);
  set("name", TVariant(std::string("dub")), nxtNullString);
  ++Context->ContextID;
  EXPECT_EQ(TableRows(q->GetResultTable(Context.get(), true)), (TRows{"3"}));
  set("kind", TVariant(10), nxtInt32);
  ++Context->ContextID;
  EXPECT_EQ(TableRows(q->GetResultTable(Context.get(), true)), (TRows{"1", "3"}));
}

TEST_F(CompiledQueries, ScriptDirectivesAndSwitchesReachTheBlock) {
  std::unique_ptr<TnxSqlBlock> b =
      nxSqlCompile("#L+ #V+ #T 45 #OPT::Dotazy::Rezim = 'presny' #F Rychle - #I- #S- #B+ SELECT Id FROM Trees; SELECT 1 FROM Kinds");
  EXPECT_TRUE(b->GetLogging());
  EXPECT_TRUE(b->GetVerboseLogging());
  EXPECT_EQ(b->TimeoutValue, 45);
  EXPECT_FALSE(b->FeatureEnabled("Rychle", true));
  EXPECT_TRUE(b->FeatureEnabled("Jine", true));
  ASSERT_EQ(b->StatementList().size(), 2u);
  TnxSqlRootNode* first = b->StatementList()[0];
  EXPECT_FALSE(first->UseIndexes());
  EXPECT_FALSE(first->AllowSimplification());
  EXPECT_TRUE(first->CopyBlobs());
  TnxSqlRootNode* second = b->StatementList()[1];
  EXPECT_TRUE(second->UseIndexes());
  EXPECT_TRUE(second->AllowSimplification());
}

}  // namespace

namespace {

TEST_F(CompiledQueries, TopOutsideItsRangeIsRefusedWhenRun) {
  EXPECT_EQ(ErrorOf([&] { Run("SELECT TOP 2, 0 Id FROM Trees"); }), "The optional start value on TOP must be 1 or greater");
  EXPECT_EQ(ErrorOf([&] { Run("SELECT TOP -1 Id FROM Trees"); }), "TOP must specify a value >= 0");
}


TEST_F(CompiledQueries, ScansFilteredOnIntegerColumnsGiveTheRowsOfTheirComparisons) {
  // A scan whose WHERE compares integer columns with constants, and whose rows are the plain
  // columns, is decided on the records' bytes as the cursor reads them in runs: every width and
  // signedness, nulls, constants at and beyond the columns' ranges, the constant on either side,
  // several runs of records, a record too long for runs, TOP stopping inside a run, and a second
  // table joined to the rows that pass. The rows are those of each comparison worked out here.
  struct TCol {
    const char* Name;
    TnxFieldType Type;
  };
  const TCol cols[] = {{"B", nxtByte}, {"S8", nxtInt8}, {"W", nxtWord16}, {"I16", nxtInt16}, {"I32", nxtInt32}, {"I64", nxtInt64}};
  constexpr int kRows = 2600;
  auto value = [](int c, int i) -> std::optional<std::int64_t> {
    if ((i + c) % 13 == 0) return std::nullopt;
    switch (c) {
      case 0: return i % 256;
      case 1: return i % 256 - 128;
      case 2: return (i * 37) % 65536;
      case 3: return (i * 13) % 65536 - 32768;
      case 4: return static_cast<std::int64_t>(i) * 1651 % 2147483648LL - 1073741824;
      default: return static_cast<std::int64_t>(i) * 3000000007LL - 4000000000000LL;
    }
  };
  for (const char* table : {"Narrow", "Wide"}) {
    std::vector<TColumnDef> defs{{"Id", nxtInt32}};
    for (const TCol& c : cols) defs.push_back({c.Name, c.Type});
    // Records longer than a run takes are handed over one by one.
    defs.push_back({"Note", nxtNullString, std::string(table) == "Wide" ? 400 : 8});
    MakeTable(table, defs);
    std::vector<std::vector<TVariant>> rows;
    for (int i = 1; i <= kRows; ++i) {
      std::vector<TVariant> r{i};
      for (int c = 0; c < 6; ++c) r.push_back(value(c, i) ? TVariant(*value(c, i)) : TVariant::Null());
      r.push_back(TVariant("n" + std::to_string(i % 7)));
      rows.push_back(r);
    }
    Fill(table, rows);
  }
  const char* ops[] = {"=", "<>", "<", "<=", ">", ">="};
  auto holds = [](int op, std::int64_t v, std::int64_t k) {
    switch (op) {
      case 0: return v == k;
      case 1: return v != k;
      case 2: return v < k;
      case 3: return v <= k;
      case 4: return v > k;
      default: return v >= k;
    }
  };
  const std::int64_t constants[][3] = {{0, 200, 300},          {-128, -1, 127},        {0, 40000, 70000},
                                       {-32768, 5, 40000},      {-1073741824, 7, 3000000000LL},
                                       {-4000000000000LL, 1, 9223372036854775807LL}};
  for (const char* table : {"Narrow", "Wide"})
    for (int c = 0; c < 6; ++c)
      for (int op = 0; op < 6; ++op)
        for (std::int64_t k : constants[c]) {
          const std::string col = cols[c].Name, num = std::to_string(k);
          // The constant on the right, and on the left with the comparison turned round.
          const int flipped[] = {0, 1, 4, 5, 2, 3};
          for (bool left : {false, true}) {
            const std::string cond = left ? num + " " + ops[flipped[op]] + " " + col : col + " " + ops[op] + " " + num;
            const std::string text = "SELECT Id, " + col + " FROM " + table + " WHERE " + cond + " AND Id > 3";
            SCOPED_TRACE(text);
            TRows want;
            for (int i = 4; i <= kRows; ++i)
              if (const auto v = value(c, i); v && holds(op, *v, k)) want.push_back(std::to_string(i) + "|" + std::to_string(*v));
            TRows got = Run(text);
            std::sort(want.begin(), want.end());
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, want);
          }
        }
  // TOP without an order stops at its rows, each of which passes.
  for (const char* table : {"Narrow", "Wide"}) {
    const TRows top = Run(std::string("SELECT TOP 7 Id, I16 FROM ") + table + " WHERE I16 < -30000");
    ASSERT_EQ(top.size(), 7u) << table;
    for (const std::string& r : top) EXPECT_LT(std::stoll(r.substr(r.find('|') + 1)), -30000) << r;
  }
  // The rows that pass look up their partners in the second table.
  TRows want;
  for (int i = 1; i <= kRows; ++i)
    if (const auto v = value(3, i); v && *v < -20000)
      if (const auto w = value(0, i); w && *w >= 100) want.push_back(std::to_string(i) + "|" + std::to_string(*w));
  TRows got = Run("SELECT n.Id, w.B FROM Narrow n, Wide w WHERE n.I16 < -20000 AND w.Id = n.Id AND w.B >= 100");
  std::sort(want.begin(), want.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want);
}

TEST_F(CompiledQueries, ScansFilteredOnIntegerArithmeticGiveTheRowsOfTheirComparisons) {
  // A WHERE that compares + - * of integer columns and literals with a constant is decided on the
  // records' bytes where no value of the columns' types can overflow 64 bits; where one could (a
  // product of two 64-bit columns) the expression's own path decides, overflow included. Nulls in
  // any column, negated columns, the constant on either side, a scan and a joined level, and the
  // rows an UPDATE and a DELETE choose; each against the rows worked out here.
  constexpr int kRows = 3000;
  struct TRow {
    std::int32_t Id;
    std::optional<std::int64_t> B, S, I, L;
  };
  std::vector<TRow> data;
  for (int i = 1; i <= kRows; ++i) {
    TRow r{i, {}, {}, {}, {}};
    if (i % 11) r.B = i % 256;
    if (i % 13) r.S = (i * 7) % 65536 - 32768;
    if (i % 17) r.I = static_cast<std::int64_t>(i) * 715827 % 4294967296LL - 2147483648LL;
    if (i % 19) r.L = static_cast<std::int64_t>(i) * 3074457345618258LL - 4611686018427387904LL;
    data.push_back(r);
  }
  MakeTable("Sums", {{"Id", nxtInt32}, {"B", nxtByte}, {"S", nxtInt16}, {"I", nxtInt32}, {"L", nxtInt64}});
  auto fill = [&] {
    std::vector<std::vector<TVariant>> rows;
    auto v = [](const std::optional<std::int64_t>& x) { return x ? TVariant(*x) : TVariant::Null(); };
    for (const TRow& r : data) rows.push_back({r.Id, v(r.B), v(r.S), v(r.I), v(r.L)});
    Fill("Sums", rows);
  };
  fill();
  using TValue = std::function<std::optional<__int128>(const TRow&)>;
  struct TCase {
    std::string Cond;
    TValue Left;
    const char* Op;
    __int128 Right;
  };
  auto all = [](std::initializer_list<std::optional<std::int64_t>> v) {
    for (const auto& x : v)
      if (!x) return false;
    return true;
  };
  const std::vector<TCase> cases = {
      {"B * 3 + S * 2 - I > 0", [&](const TRow& r) -> std::optional<__int128> {
         if (!all({r.B, r.S, r.I})) return std::nullopt;
         return __int128(*r.B) * 3 + __int128(*r.S) * 2 - *r.I;
       }, ">", 0},
      {"-I - S * B <= 100", [&](const TRow& r) -> std::optional<__int128> {
         if (!all({r.I, r.S, r.B})) return std::nullopt;
         return -__int128(*r.I) - __int128(*r.S) * *r.B;
       }, "<=", 100},
      {"I * I - L < 7", [&](const TRow& r) -> std::optional<__int128> {
         if (!all({r.I, r.L})) return std::nullopt;
         return __int128(*r.I) * *r.I - *r.L;
       }, "<", 7},
      {"12345 <> B - 2 * S + 40000", [&](const TRow& r) -> std::optional<__int128> {
         if (!all({r.B, r.S})) return std::nullopt;
         return __int128(*r.B) - 2 * __int128(*r.S) + 40000;
       }, "<>", 12345},
      {"B + 1 = 101", [&](const TRow& r) -> std::optional<__int128> {
         if (!r.B) return std::nullopt;
         return __int128(*r.B) + 1;
       }, "=", 101},
      {"-5 >= S - B", [&](const TRow& r) -> std::optional<__int128> {
         if (!all({r.S, r.B})) return std::nullopt;
         return __int128(*r.S) - *r.B;
       }, "<=", -5},
  };
  auto holds = [](const char* op, __int128 v, __int128 k) {
    const std::string o = op;
    return o == "=" ? v == k : o == "<>" ? v != k : o == "<" ? v < k : o == "<=" ? v <= k : o == ">" ? v > k : v >= k;
  };
  auto sorted = [](TRows r) {
    std::sort(r.begin(), r.end());
    return r;
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Cond);
    TRows want;
    for (const TRow& r : data)
      if (const auto v = c.Left(r); v && holds(c.Op, *v, c.Right)) want.push_back(std::to_string(r.Id));
    EXPECT_EQ(sorted(Run("SELECT Id FROM Sums WHERE " + c.Cond)), sorted(want));
    // As a joined level: the partners of an outer row decided by the same arithmetic.
    std::string inner;
    for (std::size_t k = 0; k < c.Cond.size(); ++k) {
      const char ch = c.Cond[k];
      const bool word = std::string("BSIL").find(ch) != std::string::npos && (k == 0 || !std::isalnum(static_cast<unsigned char>(c.Cond[k - 1]))) &&
                        (k + 1 == c.Cond.size() || !std::isalnum(static_cast<unsigned char>(c.Cond[k + 1])));
      if (word) inner += "o.";
      inner += ch;
    }
    EXPECT_EQ(sorted(Run("SELECT o.Id FROM Sums i, Sums o WHERE i.Id = 5 AND " + inner + " AND o.Id = o.Id + i.Id - 5")),
              sorted(want));
  }
  // A product of two 64-bit columns can overflow: the rows it chooses still come (the general path
  // decides, and takes the out-of-range products as the engine's arithmetic does).
  const TRows wide = Run("SELECT Id FROM Sums WHERE L * L > 0");
  EXPECT_FALSE(wide.empty());
  // UPDATE and DELETE choose their records by the same test.
  TRows want;
  for (const TRow& r : data)
    if (r.B && r.S && *r.B * 3 + *r.S > 1000) want.push_back(std::to_string(r.Id));
  TnxSqlEngine engine;
  TnxAbstractStatement* st = nullptr;
  ASSERT_EQ(engine.ServerStatementAlloc(Db, st, 10000), 0u) << LastMessage();
  auto* stmt = static_cast<TnxSqlStatement*>(st);
  EXPECT_EQ(StatementExec(stmt, "UPDATE Sums SET Id = -Id WHERE B * 3 + S > 1000"), "");
  TRows changed;
  for (const std::string& id : Run("SELECT Id FROM Sums WHERE Id < 0")) changed.push_back(id.substr(1));
  EXPECT_EQ(sorted(changed), sorted(want));
  EXPECT_EQ(StatementExec(stmt, "DELETE FROM Sums WHERE 1000 < B * 3 + S"), "");
  TnxAbstractServerObject::Free(stmt);
  EXPECT_TRUE(Run("SELECT Id FROM Sums WHERE Id < 0").empty());
  EXPECT_EQ(Run("SELECT COUNT(*) FROM Sums"), TRows{std::to_string(kRows - want.size())});
}

}  // namespace
