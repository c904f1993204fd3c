// Sub-queries against SQLite on the same small random tables (fixed seeds): a generator writes
// SELECTs whose WHERE and select list hold EXISTS, IN, ANY/SOME/ALL, UNIQUE and queries as
// values, plain and correlated (also two levels deep, through a join and under GROUP BY), once in
// the engine's text and once in SQLite's (which has no ANY/ALL or UNIQUE: those become the
// equivalent EXISTS forms in three-valued logic). Each query runs on tables with indices, on the
// same tables without, and with the hash join switched off; every plan must give SQLite's rows.

#include <algorithm>
#include <random>

#include "engine/sqleval/tests/QueryTestKit.h"
#include "engine/sqleval/tests/SqliteKit.h"
#include "engine/sqlbuilder/nxsqlCompile.h"

using namespace korvi;
using namespace korvi::test;

namespace {

// A text in both dialects.
struct TSubqText {
  std::string Ours, Lite;
};

TSubqText SubqSame(const std::string& s) { return {s, s}; }

class SubqueryGenerator {
public:
  explicit SubqueryGenerator(unsigned aSeed) : Rng(aSeed) {}

  // "{A}", "{B}" and "{C}" stand for the table names of the variant run.
  TSubqText Query() {
    switch (Pick(5)) {
      case 0: {
        TSubqText w = Where("a");
        return {"SELECT a.Id FROM {A} a WHERE" + w.Ours, "SELECT a.Id FROM {A} a WHERE" + w.Lite};
      }
      case 1: {
        TSubqText v = ScalarValue("a");
        TSubqText w = Pick(2) ? Where("a") : SubqSame(" a.Id > 0");
        return {"SELECT a.Id, " + v.Ours + " FROM {A} a WHERE" + w.Ours, "SELECT a.Id, " + v.Lite + " FROM {A} a WHERE" + w.Lite};
      }
      case 2: {
        // The correlated parts may read either side of the join.
        TSubqText w = Where(Pick(2) ? "a" : "c");
        return {"SELECT a.Id, c.T FROM {A} a JOIN {C} c ON c.K = a.K WHERE" + w.Ours,
                "SELECT a.Id, c.T FROM {A} a JOIN {C} c ON c.K = a.K WHERE" + w.Lite};
      }
      case 3: {
        TSubqText w = Where("a");
        return {"SELECT a.K, COUNT(*) FROM {A} a WHERE" + w.Ours + " GROUP BY a.K",
                "SELECT a.K, COUNT(*) FROM {A} a WHERE" + w.Lite + " GROUP BY a.K"};
      }
      default: {
        TSubqText w = Where("a");
        return {"SELECT a.Id FROM {A} a LEFT JOIN {C} c ON c.K = a.K AND c.T = a.S WHERE" + w.Ours,
                "SELECT a.Id FROM {A} a LEFT JOIN {C} c ON c.K = a.K AND c.T = a.S WHERE" + w.Lite};
      }
    }
  }

private:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(Rng); }
  std::string Num() { return std::to_string(Pick(10)); }
  std::string Op() {
    static const char* const ops[] = {"=", "<>", "<", "<=", ">", ">="};
    return ops[Pick(6)];
  }

  TSubqText Where(const std::string& aOuter) {
    TSubqText p = Predicate(aOuter);
    if (Pick(3) == 0) {
      TSubqText q = Predicate(aOuter);
      const std::string glue = Pick(2) ? " AND" : " OR";
      p = {p.Ours + glue + q.Ours, p.Lite + glue + q.Lite};
    }
    return p;
  }

  // The condition that ties the inner rows of b (table B) to the outer row; "" for none.
  std::string Correlation(const std::string& aOuter, const std::string& aInner) {
    const bool joinSide = aOuter == "c";
    switch (Pick(5)) {
      case 0: return aInner + ".K = " + aOuter + ".K";
      case 1: return joinSide ? aInner + ".S = " + aOuter + ".T" : aInner + ".W > " + aOuter + ".V";
      case 2: return joinSide ? aInner + ".K <> " + aOuter + ".K" : aInner + ".S = " + aOuter + ".S";
      default: return "";
    }
  }
  // The inner WHERE: a correlation and/or a filter of its own; "" for none.
  std::string InnerWhere(const std::string& aOuter, const std::string& aInner) {
    std::string c = Correlation(aOuter, aInner);
    std::string f;
    switch (Pick(4)) {
      case 0: f = aInner + ".W " + Op() + " " + Num(); break;
      case 1: f = aInner + ".W IS NULL"; break;
      default: break;
    }
    if (c.empty()) return f;
    if (f.empty()) return c;
    return c + (Pick(3) ? " AND " : " OR ") + f;
  }
  static std::string WhereClause(const std::string& w) { return w.empty() ? "" : " WHERE " + w; }
  static std::string AndPrefix(const std::string& w) { return w.empty() ? "" : "(" + w + ") AND "; }

  // A value of the outer row to compare with a column of B, and that column.
  void Operands(const std::string& aOuter, std::string& aLeft, std::string& aColumn) {
    const bool joinSide = aOuter == "c";
    switch (Pick(3)) {
      case 0: aLeft = aOuter + ".K"; aColumn = "b.K"; break;
      case 1: aLeft = joinSide ? aOuter + ".K" : aOuter + ".V"; aColumn = "b.W"; break;
      default: aLeft = joinSide ? aOuter + ".T" : aOuter + ".S"; aColumn = "b.S"; break;
    }
  }

  TSubqText Predicate(const std::string& aOuter) {
    const std::string no = Pick(4) == 0 ? " NOT" : "";
    const std::string from = " FROM {B} b";
    const std::string w = InnerWhere(aOuter, "b");
    std::string left, col;
    Operands(aOuter, left, col);
    switch (Pick(8)) {
      case 0: return SubqSame(no + " EXISTS (SELECT *" + from + WhereClause(w) + ")");
      case 1: {
        const std::string in = Pick(2) ? " NOT IN" : " IN";
        // The dialect's IN passes over Null rows and leaves a Null value unknown; SQLite is told
        // so by dropping the Null rows and testing the value first.
        return {no + " " + left + in + " (SELECT " + col + from + WhereClause(w) + ")",
                no + " (CASE WHEN " + left + " IS NULL THEN NULL ELSE " + left + in + " (SELECT " + col + from +
                    " WHERE " + AndPrefix(w) + col + " IS NOT NULL) END)"};
      }
      case 2: {
        const int q = Pick(3);
        const std::string op = Op();
        const std::string word = q == 0 ? " ALL" : q == 1 ? " ANY" : " SOME";
        TSubqText t;
        t.Ours = no + " " + left + " " + op + word + " (SELECT " + col + from + WhereClause(w) + ")";
        // SQLite: the quantified comparison spelled out in EXISTS, Null handling included.
        const std::string any = "EXISTS (SELECT 1" + from + " WHERE " + (w.empty() ? "1" : w) + ")";
        const std::string unknown = "WHEN " + any + " AND (" + left + " IS NULL OR EXISTS (SELECT 1" + from + " WHERE " +
                                    AndPrefix(w) + col + " IS NULL)) THEN NULL ";
        if (q == 0)
          t.Lite = no + " (CASE WHEN EXISTS (SELECT 1" + from + " WHERE " + AndPrefix(w) + "NOT (" + left + " " + op + " " +
                   col + ")) THEN 0 " + unknown + "ELSE 1 END)";
        else
          t.Lite = no + " (CASE WHEN EXISTS (SELECT 1" + from + " WHERE " + AndPrefix(w) + left + " " + op + " " + col +
                   ") THEN 1 " + unknown + "ELSE 0 END)";
        return t;
      }
      case 3: {
        TSubqText v = ScalarValue(aOuter);
        const std::string lhs = aOuter == "c" ? aOuter + ".K" : aOuter + ".V";
        const std::string op = Op();
        return {no + " " + lhs + " " + op + v.Ours, no + " " + lhs + " " + op + v.Lite};
      }
      case 4: {
        TSubqText t;
        t.Ours = no + " UNIQUE (SELECT " + col + from + WhereClause(w) + ")";
        t.Lite = no + " NOT EXISTS (SELECT 1" + from + " WHERE " + AndPrefix(w) + col + " IS NOT NULL GROUP BY " + col +
                 " HAVING COUNT(*) > 1)";
        return t;
      }
      case 5: {
        // Two levels: the innermost query reads the outer row and the middle one.
        const std::string outerValue = aOuter == "c" ? aOuter + ".K" : aOuter + ".V";
        return SubqSame(no + " EXISTS (SELECT *" + from + " WHERE b.K = " + aOuter + ".K AND b.W IN (SELECT d.K FROM {C} d WHERE d.K <> " +
                        outerValue + " OR d.T = b.S))");
      }
      case 6: return SubqSame(no + " " + left + " " + Op() + " " + (col == "b.S" ? "'dub'" : Num()));
      default: return SubqSame(no + " " + left + " IS NULL");
    }
  }

  // A query used as a value: an aggregate, so that it gives one row.
  TSubqText ScalarValue(const std::string& aOuter) {
    const std::string w = InnerWhere(aOuter, "b");
    switch (Pick(3)) {
      case 0: return SubqSame(" (SELECT MAX(b.W) FROM {B} b" + WhereClause(w) + ")");
      case 1: return SubqSame(" (SELECT COUNT(*) FROM {B} b" + WhereClause(w) + ")");
      default: return SubqSame(" (SELECT MIN(b.K) FROM {B} b" + WhereClause(w) + ")");
    }
  }

  std::mt19937 Rng;
};

class SubqueryDifferential : public QueryFixture {
protected:
  void SetUp() override {
    QueryFixture::SetUp();
    nxSqlInstallBuilder();
  }

  void MakeData(unsigned aSeed) {
    std::mt19937 rng(aSeed);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    static const char* const words[] = {"buk", "dub", "Buk", "lípa", "olše", "javor"};
    auto small = [&](int n) { return pick(6) == 0 ? TVariant::Null() : TVariant(pick(n)); };
    auto word = [&]() { return pick(6) == 0 ? TVariant::Null() : TVariant(words[pick(6)]); };
    auto lit = [](const TVariant& v) { return v.IsNull() ? std::string("NULL") : v.IsOrdinal() ? std::to_string(v.AsInt64()) : "'" + v.AsString() + "'"; };
    std::vector<std::vector<TVariant>> a, b, c;
    for (int i = 1, n = 8 + pick(20); i <= n; ++i) a.push_back({i, small(6), small(10), word()});
    for (int i = 1, n = 5 + pick(20); i <= n; ++i) b.push_back({i, small(6), small(10), word()});
    for (int i = 0, n = 3 + pick(6); i < n; ++i) c.push_back({small(6), word()});
    const std::vector<TColumnDef> four = {{"Id", nxtInt32}, {"K", nxtInt32}, {"V", nxtInt32}, {"S", nxtNullString, 12}};
    const std::vector<TColumnDef> fourB = {{"Id", nxtInt32}, {"K", nxtInt32}, {"W", nxtInt32}, {"S", nxtNullString, 12}};
    const std::vector<TColumnDef> two = {{"K", nxtInt32}, {"T", nxtNullString, 12}};
    const std::string sfx = "_" + std::to_string(aSeed);
    // With indices on the compared columns, and the same tables without.
    MakeTable("A" + sfx, four, {{0}, {1}, {3}}, true);
    MakeTable("B" + sfx, fourB, {{0}, {1}, {2}, {3}}, true);
    MakeTable("C" + sfx, two, {{0}, {1}});
    MakeTable("AN" + sfx, four);
    MakeTable("BN" + sfx, fourB);
    MakeTable("CN" + sfx, two);
    for (const std::string& p : {std::string(""), std::string("N")}) {
      Fill("A" + p + sfx, a);
      Fill("B" + p + sfx, b);
      Fill("C" + p + sfx, c);
    }
    Lite.Exec("CREATE TABLE A" + sfx + " (Id INTEGER, K INTEGER, V INTEGER, S TEXT COLLATE CZ)");
    Lite.Exec("CREATE TABLE B" + sfx + " (Id INTEGER, K INTEGER, W INTEGER, S TEXT COLLATE CZ)");
    Lite.Exec("CREATE TABLE C" + sfx + " (K INTEGER, T TEXT COLLATE CZ)");
    for (const auto& r : a) Lite.Exec("INSERT INTO A" + sfx + " VALUES (" + lit(r[0]) + "," + lit(r[1]) + "," + lit(r[2]) + "," + lit(r[3]) + ")");
    for (const auto& r : b) Lite.Exec("INSERT INTO B" + sfx + " VALUES (" + lit(r[0]) + "," + lit(r[1]) + "," + lit(r[2]) + "," + lit(r[3]) + ")");
    for (const auto& r : c) Lite.Exec("INSERT INTO C" + sfx + " VALUES (" + lit(r[0]) + "," + lit(r[1]) + ")");
  }

  static std::string Tables(std::string aText, const std::string& aVariant, unsigned aSeed) {
    const std::string sfx = "_" + std::to_string(aSeed);
    for (const char* t : {"A", "B", "C"}) {
      const std::string key = std::string("{") + t + "}";
      for (std::size_t p; (p = aText.find(key)) != std::string::npos;) aText.replace(p, key.size(), t + aVariant + sfx);
    }
    return aText;
  }

  std::vector<std::string> RunOurs(const std::string& aText, TnxSqlContext* aContext) {
    std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(aText);
    auto* q = dynamic_cast<TnxSqlTableExp*>(b->StatementList().front());
    b->BindDatabase(Proxy, nullptr);
    ++aContext->ContextID;
    std::vector<std::string> rows = TableRows(q->GetResultTable(aContext, true));
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  TSqlite Lite;
};

TEST_F(SubqueryDifferential, SelectsWithSubqueriesAgreeWithSQLite) {
  int compared = 0, mismatches = 0, withRows = 0;
  std::string report;
  // Every plan gives the same rows: with indices, without, and with the hash or the merge join
  // switched off.
  TnxSqlContext noHash(Proxy, 45000.5, nullptr);
  noHash.DefineLocals({});
  noHash.SetValue("$SQL$NO_HASH_JOIN", TVariant(1), nullptr);
  TnxSqlContext noMerge(Proxy, 45000.5, nullptr);
  noMerge.DefineLocals({});
  noMerge.SetValue("$SQL$NO_MERGE_JOIN", TVariant(1), nullptr);
  struct TPlan {
    const char* Variant;
    TnxSqlContext* Ctx;
  } plans[] = {{"", Context.get()}, {"N", Context.get()}, {"", &noHash}, {"", &noMerge}};
  for (unsigned seed : {11u, 23u, 47u}) {
    MakeData(seed);
    SubqueryGenerator gen(seed * 7919u);
    for (int i = 0; i < 300; ++i) {
      TSubqText q = gen.Query();
      std::vector<std::string> want = Lite.Rows(Tables(q.Lite, "", seed));
      std::sort(want.begin(), want.end());
      withRows += want.empty() ? 0 : 1;
      for (const TPlan& plan : plans) {
        const std::string text = Tables(q.Ours, plan.Variant, seed);
        std::vector<std::string> got;
        std::string error;
        try {
          got = RunOurs(text, plan.Ctx);
        } catch (const std::exception& e) {
          error = e.what();
        }
        ++compared;
        if (error.empty() && got == want) continue;
        if (++mismatches <= 5) {
          report += text + "\n  SQLite: " + Tables(q.Lite, "", seed) + "\n  want:";
          for (const std::string& r : want) report += " " + r;
          report += "\n  got:";
          for (const std::string& r : got) report += " " + r;
          report += error.empty() ? "\n" : "\n  error: " + error + "\n";
        }
      }
    }
  }
  std::printf("sub-query differential: %d queries compared (%d texts giving rows), %d mismatches\n", compared, withRows,
              mismatches);
  // A generator that only wrote empty results would compare nothing.
  EXPECT_GT(withRows, compared / 6);
  EXPECT_EQ(mismatches, 0) << report;
}

}  // namespace

namespace {

// The correlated forms that look the inner rows up by the outer row's key, written with each
// comparison in parentheses as the program's own statements write them: the parenthesised
// conjunctions count as their factors, an OR around them does not. (A NOT around a conjunction
// with a Null operand differs from SQLite by the dialect's left-reading AND.)
TEST_F(SubqueryDifferential, ParenthesisedCorrelationsAgreeWithSQLite) {
  const char* const wheres[] = {
      " EXISTS (SELECT * FROM {B} b WHERE (b.K=a.K)and(b.W>3))",
      " EXISTS (SELECT * FROM {B} b WHERE ((b.K=a.K)AND(b.S=a.S)))",
      " EXISTS (SELECT * FROM {B} b WHERE ((b.W<8)AND((b.K=a.K)AND(b.W>1))))",
      " NOT EXISTS (SELECT * FROM {B} b WHERE (b.K=a.K)AND(b.W IS NULL))",
      " (a.Id>2)AND(EXISTS (SELECT * FROM {B} b WHERE (b.Id=a.K)and(b.K=a.V)))or(EXISTS (SELECT * FROM {B} b WHERE (b.W=a.K)and(b.K=a.V)))",
      " EXISTS (SELECT * FROM {B} b WHERE (b.K=a.K)OR(b.W=1))",
      " EXISTS (SELECT * FROM {B} b WHERE ((b.K=a.K)AND(b.W>3))OR(b.W=0))",
  };
  TnxSqlContext noHash(Proxy, 45000.5, nullptr);
  noHash.DefineLocals({});
  noHash.SetValue("$SQL$NO_HASH_JOIN", TVariant(1), nullptr);
  int withRows = 0;
  for (unsigned seed : {11u, 23u, 47u}) {
    MakeData(seed);
    for (const char* w : wheres) {
      const std::string text = std::string("SELECT a.Id FROM {A} a WHERE") + w;
      std::vector<std::string> want = Lite.Rows(Tables(text, "", seed));
      std::sort(want.begin(), want.end());
      withRows += want.empty() ? 0 : 1;
      for (const auto& [variant, context] : {std::pair{"", Context.get()}, std::pair{"N", Context.get()}, std::pair{"", &noHash}})
        EXPECT_EQ(RunOurs(Tables(text, variant, seed), context), want) << Tables(text, variant, seed);
    }
  }
  EXPECT_GT(withRows, 12);
}

}  // namespace
