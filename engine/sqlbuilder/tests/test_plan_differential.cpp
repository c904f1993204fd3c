// The planner's shapes of the application's queries against SQLite on the same random rows (fixed
// seeds): text comparisons of a street, an equality beside a comparison on another indexed
// column, ORs of equalities, equalities implied across a join, and an OR inside an outer join's
// condition. Each text runs on the application's tables with their indices, on the same tables
// without, and with the hash join switched off: every plan must give SQLite's rows. The plans
// that read through an index must read fewer records than the scans they replace.

#include <algorithm>
#include <cstdlib>
#include <random>

#include "engine/sqleval/tests/QueryTestKit.h"
#include "engine/sqleval/tests/SqliteKit.h"
#include "engine/sqlbuilder/nxsqlCompile.h"
#include "engine/sqlbuilder/tests/StatementTestKit.h"
#include "engine/sqlrun/nxsqlEngine.h"

using namespace korvi;
using namespace korvi::test;

namespace {

class PlanDifferential : public QueryFixture {
protected:
  static constexpr int kTrees = 3000, kOps = 6000, kDistricts = 40;

  void SetUp() override {
    QueryFixture::SetUp();
    nxSqlInstallBuilder();
    Stmt = NewSqlStatement(Engine, Db);
    NoHash = std::make_unique<TnxSqlContext>(Proxy, 45000.5, nullptr);
    NoHash->DefineLocals({});
    NoHash->SetValue("$SQL$NO_HASH_JOIN", TVariant(1), nullptr);
    // The plans chosen before the levels' estimates and counts: three or more sources ordered by
    // the tables' record counts, the first index that binds most equalities taken uncounted.
    ByCounts = std::make_unique<TnxSqlContext>(Proxy, 45000.5, nullptr);
    ByCounts->DefineLocals({{"$SQL$NO_ESTIMATED_ORDER", &ByCountsDef}, {"$SQL$NO_COUNTED_KEYS", &UncountedDef}});
    ByCounts->SetValue("$SQL$NO_ESTIMATED_ORDER", TVariant(1), nullptr);
    ByCounts->SetValue("$SQL$NO_COUNTED_KEYS", TVariant(1), nullptr);
  }
  void TearDown() override {
    ByCounts.reset();
    NoHash.reset();
    TnxAbstractServerObject::Free(Stmt);
    QueryFixture::TearDown();
  }

  // The application's tables as its statements make them (texts without a locale), once with the
  // indices it makes (suffix _ix) and once without; the same rows on SQLite.
  void MakeData(unsigned aSeed) {
    std::mt19937 rng(aSeed);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    auto maybe = [&](int aValue) { return pick(25) == 0 ? TVariant::Null() : TVariant(aValue); };
    static const char* const streets[] = {"na Bělidle", "Na Příkopě", "nad Lesem", "na Slupi", "Karlova", "náměstí Míru",
                                          "naproti", "Bělehradská", "Chodská", "Cejl", "B", "Na", "Žitná", "", "C!x",
                                          "Čapkova", "Šafaříkova", "Ústecká"};
    std::vector<std::vector<TVariant>> trees, districts, ops;
    for (int i = 1; i <= kTrees; ++i)
      trees.push_back({i, maybe(pick(6)), maybe(pick(10)), maybe(pick(kDistricts)),
                       pick(30) == 0 ? TVariant::Null() : TVariant(streets[pick(18)]), maybe(i % 1000 + pick(3))});
    for (int i = 0; i < kDistricts; ++i) districts.push_back({maybe(i), "obvod " + std::to_string(i)});
    for (int i = 1; i <= kOps; ++i) ops.push_back({i, maybe(pick(40)), maybe(pick(1000))});
    for (const std::string sfx : {"", "_ix"}) {
      ASSERT_EQ(StatementExec(Stmt, "CREATE TABLE trees" + sfx +
                                        " (id INTEGER, kind INTEGER, level INTEGER, district_id INTEGER, street VARCHAR(30),"
                                        " tree_id INTEGER);"
                                        "CREATE TABLE districts" + sfx + " (district_id INTEGER, name VARCHAR(20));"
                                        "CREATE TABLE ops" + sfx + " (op_id INTEGER, op_code INTEGER, tree_id INTEGER)"),
                "");
      Fill("trees" + sfx, trees);
      Fill("districts" + sfx, districts);
      Fill("ops" + sfx, ops);
    }
    ASSERT_EQ(StatementExec(Stmt, "CREATE INDEX ix_trees_key ON trees_ix (kind, level);"
                                  "CREATE INDEX ix_trees_tree ON trees_ix (tree_id);"
                                  "CREATE INDEX ix_trees_street ON trees_ix (street);"
                                  "CREATE INDEX ix_trees_district ON trees_ix (district_id);"
                                  "CREATE INDEX ix_districts ON districts_ix (district_id);"
                                  "CREATE INDEX ix_ops_tree ON ops_ix (tree_id);"
                                  "CREATE INDEX ix_ops_code ON ops_ix (op_code);"
                                  "CREATE INDEX ix_ops_id ON ops_ix (op_id)"),
              "");
    auto lit = [](const TVariant& v) {
      if (v.IsNull()) return std::string("NULL");
      if (v.IsOrdinal()) return std::to_string(v.AsInt64());
      return "'" + v.AsString() + "'";
    };
    Lite.Exec("CREATE TABLE trees (id INTEGER, kind INTEGER, level INTEGER, district_id INTEGER, street TEXT, tree_id INTEGER)");
    Lite.Exec("CREATE TABLE districts (district_id INTEGER, name TEXT)");
    Lite.Exec("CREATE TABLE ops (op_id INTEGER, op_code INTEGER, tree_id INTEGER)");
    auto insert = [&](const std::string& aTable, const std::vector<std::vector<TVariant>>& aRows) {
      Lite.Exec("BEGIN");
      for (const auto& r : aRows) {
        std::string values;
        for (const TVariant& v : r) values += (values.empty() ? "" : ",") + lit(v);
        Lite.Exec("INSERT INTO " + aTable + " VALUES (" + values + ")");
      }
      Lite.Exec("COMMIT");
    };
    insert("trees", trees);
    insert("districts", districts);
    insert("ops", ops);
  }

  // names(id, kind, txt, sht, cz): 1 500 rows of short words that differ by case or accent alone,
  // empty, with a trailing blank or Null, as a narrow text, a short string and a Czech column;
  // names_ix has an index on each of them and on kind, names_up is a copy to change. The same rows
  // on SQLite (cz by the Czech collation).
  void MakeNames(unsigned aSeed) {
    static const char* const words[] = {"a", "A", "b", "B", "ch", "Ch", "h", "", "a ", "á", "Archiv", "archiv", "Jiny", "ab"};
    std::mt19937 rng(aSeed);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    std::vector<std::vector<TVariant>> rows;
    std::string liteRows;
    for (int i = 1; i <= 1500; ++i) {
      auto word = [&]() { return pick(12) == 0 ? TVariant::Null() : TVariant(std::string(words[pick(14)])); };
      std::vector<TVariant> r{i, pick(4), word(), word(), word()};
      std::string values;
      for (const TVariant& v : r)
        values += (values.empty() ? "" : ",") +
                  (v.IsNull() ? std::string("NULL") : v.IsString() ? "'" + v.AsString() + "'" : std::to_string(v.AsInt64()));
      liteRows += "INSERT INTO names VALUES (" + values + ");";
      rows.push_back(std::move(r));
    }
    for (const std::string sfx : {"", "_ix", "_up"}) {
      ASSERT_EQ(StatementExec(Stmt, "CREATE TABLE names" + sfx +
                                        " (id INTEGER, kind INTEGER, txt VARCHAR(12), sht SHORTSTRING(12),"
                                        " cz NULLSTRING(12) LOCALE 1029)"),
                "");
      Fill("names" + sfx, rows);
    }
    ASSERT_EQ(StatementExec(Stmt, "CREATE INDEX ix_names_txt ON names_ix (txt); CREATE INDEX ix_names_sht ON names_ix (sht);"
                                  "CREATE INDEX ix_names_cz ON names_ix (cz); CREATE INDEX ix_names_kind ON names_ix (kind)"),
              "");
    Lite.Exec("CREATE TABLE names (id INTEGER, kind INTEGER, txt TEXT, sht TEXT, cz TEXT COLLATE CZ)");
    Lite.Exec("BEGIN;" + liteRows + "COMMIT;");
  }

  // The text with "{T}", "{D}" and "{O}" naming the tables of a variant ("" or "_ix").
  static std::string Tables(std::string aText, const std::string& aSuffix) {
    for (const auto& [key, name] : {std::pair<std::string, std::string>{"{T}", "trees"}, {"{D}", "districts"}, {"{O}", "ops"}})
      for (std::size_t p; (p = aText.find(key)) != std::string::npos;) aText.replace(p, key.size(), name + aSuffix);
    return aText;
  }

  struct TRun {
    std::vector<std::string> Rows;
    std::int64_t Read = 0;
    std::string Plan;
  };
  TRun RunOurs(const std::string& aText, TnxSqlContext* aContext) {
    TRun r;
    std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(aText);
    auto* q = dynamic_cast<TnxSqlTableExp*>(b->StatementList().front());
    b->BindDatabase(Proxy, nullptr);
    ++aContext->ContextID;
    const std::int64_t before = aContext->RecordsRead;
    r.Rows = TableRows(q->GetResultTable(aContext, true));
    r.Read = aContext->RecordsRead - before;
    std::sort(r.Rows.begin(), r.Rows.end());
    for (const std::string& l : nxSqlQueryPlan(q)) r.Plan += l + "\n";
    return r;
  }

  // The rows of a text in the order our result gives them.
  TRun RunUnsorted(const std::string& aText) {
    TRun r;
    std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(aText);
    auto* q = dynamic_cast<TnxSqlTableExp*>(b->StatementList().front());
    b->BindDatabase(Proxy, nullptr);
    ++Context->ContextID;
    r.Rows = TableRows(q->GetResultTable(Context.get(), true));
    return r;
  }

  // The shapes, with random constants, in our text and in SQLite's.
  std::pair<std::string, std::string> Shape(std::mt19937& aRng) {
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(aRng); };
    if (pick(10) == 0) {
      // DISTINCT with ORDER BY and TOP (SQLite: LIMIT and OFFSET).
      const int top = 1 + pick(4), start = 1 + pick(3);
      // The order decides every row, so that TOP's rows are the same on both sides.
      const bool two = pick(2);
      const std::string cols = two ? "kind, level" : "kind";
      std::string where = two ? " WHERE kind IS NOT NULL AND level IS NOT NULL"
                              : pick(2) ? " WHERE kind IS NOT NULL" : " WHERE kind IS NOT NULL AND level = " + std::to_string(pick(10));
      const std::string dir = pick(2) ? " DESC" : "";
      // Ascending without WHERE, Nulls included: both sides put them first; the distinct keys are
      // then read from the index one entry each.
      if (dir.empty() && pick(2)) where.clear();
      const std::string order = " ORDER BY kind" + dir + (two ? ", level" + dir : "");
      return {"SELECT DISTINCT TOP " + std::to_string(top) + ", " + std::to_string(start) + " " + cols + " FROM {T}" + where + order,
              "SELECT DISTINCT " + cols + " FROM {T}" + where + order + " LIMIT " + std::to_string(top) + " OFFSET " +
                  std::to_string(start - 1)};
    }
    const std::string text = SameShape(aRng);
    return {text, text};
  }
  std::string SameShape(std::mt19937& aRng) {
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(aRng); };
    auto num = [&](int n) { return std::to_string(pick(n)); };
    // Bounds beyond ASCII, with a trailing blank and empty ones too, which the index cannot take as
    // they stand.
    static const char* const bounds[] = {"B", "C", "Na", "na S", "nad", "Ch", "K", "Na ", "na", "", "C!", "Z", "a b",
                                         "Č", "ná", "Ža", "Bě"};
    static const char* const ops[] = {"<", "<=", ">", ">="};
    const std::string bound = std::string("'") + bounds[pick(17)] + "'";
    switch (pick(28)) {
      case 0: return "SELECT id FROM {T} WHERE street " + std::string(ops[pick(4)]) + " " + bound;
      case 1: return "SELECT id, street FROM {T} WHERE street > " + bound + " AND street <= '" + bounds[pick(17)] + "'";
      case 2: return "SELECT id FROM {T} WHERE street BETWEEN " + bound + " AND 'na Z' AND kind = " + num(6);
      case 3: return "SELECT id FROM {T} WHERE kind = " + num(6) + " AND tree_id " + ops[pick(4)] + " " + num(1000);
      case 4: return "SELECT id FROM {T} WHERE district_id = " + num(kDistricts) + " AND tree_id BETWEEN " + num(500) +
                     " AND " + num(1000);
      case 5: return "SELECT id FROM {T} WHERE (kind = " + num(6) + " OR kind = " + num(6) + ") AND level < " + num(10);
      case 6: return "SELECT id, level FROM {T} WHERE kind = " + num(6) + " OR kind = " + num(6) + " OR (kind = " + num(6) + ")";
      case 7: return "SELECT id FROM {T} WHERE (kind = " + num(6) + " OR level = " + num(10) + ") AND id < 2000";
      case 8: return "SELECT t.id, d.name FROM {T} t, {D} d WHERE t.district_id = d.district_id AND d.district_id = " +
                     num(kDistricts);
      case 9: return "SELECT t.id, o.op_id FROM {T} t JOIN {O} o ON o.tree_id = t.tree_id WHERE t.tree_id = " + num(1000) +
                     " AND o.op_code < " + num(40);
      case 10: return "SELECT t.id, o.op_id FROM {T} t LEFT JOIN {O} o ON o.tree_id = t.tree_id AND (o.op_code = " +
                      num(40) + " OR o.op_code = " + num(40) + ") WHERE t.id < 300";
      case 11: return "SELECT id FROM {T} WHERE NOT kind = " + num(6) + " AND level = " + num(10);
      case 12: return "SELECT t.id, o.op_id FROM {T} t LEFT JOIN {O} o ON o.tree_id = t.tree_id AND o.op_id <= " +
                      num(kOps) + " WHERE t.id < 400";
      case 13: return "SELECT t.id, o.op_id FROM {T} t LEFT JOIN {O} o ON o.tree_id = t.tree_id AND t.kind = " + num(6) +
                      " AND t.level = " + num(10) + " WHERE t.id < 300";
      // The dialect's NOT IN passes over Null rows and leaves a Null value unknown: neither is
      // in SQLite's way here.
      case 14: return "SELECT id FROM {T} WHERE tree_id IS NOT NULL AND tree_id " + std::string(pick(4) ? "IN" : "NOT IN") +
                      " (SELECT o.tree_id FROM {O} o WHERE o.tree_id IS NOT NULL AND o.op_code " + ops[pick(4)] + " " +
                      num(40) + ")";
      case 15: return "SELECT id FROM {T} t WHERE t.id < 400 AND t.level = " + num(10) +
                      " AND t.tree_id IN (SELECT o.tree_id FROM {O} o WHERE o.op_code = t.kind)";
      // HAVING on grouping columns, beside aggregates and on a text.
      case 16: return "SELECT kind, level, COUNT(*), MIN(id) FROM {T} GROUP BY kind, level HAVING kind = " + num(6);
      case 17: return "SELECT kind, COUNT(*) FROM {T} GROUP BY kind HAVING kind >= " + num(6) + " AND COUNT(*) > " + num(600);
      case 18: return "SELECT street, MAX(id) FROM {T} GROUP BY street HAVING street = 'Cejl' AND MAX(id) > " + num(3000);
      // Three sources, the last filtered by itself: it drives.
      case 19: return "SELECT t.id, o.op_id FROM {T} t, {O} o, {D} d WHERE o.tree_id = t.tree_id AND t.district_id = "
                      "d.district_id AND d.name = 'obvod " + num(kDistricts) + "'";
      case 20: return "SELECT COUNT(*) FROM {O} o, {T} t, {D} d WHERE o.tree_id = t.tree_id AND t.district_id = "
                      "d.district_id AND d.district_id < " + num(kDistricts) + " AND o.op_code = " + num(40);
      // Three sources, a filter on the largest narrower than the smallest's: the estimate of the
      // filtered rows drives, not the record counts.
      case 21: {
        const std::string lo = num(1000);
        return "SELECT t.id, o.op_id, d.name FROM {O} o, {T} t, {D} d WHERE o.tree_id = t.tree_id AND t.district_id = "
               "d.district_id AND d.name " + std::string(pick(2) ? "<> 'x'" : "LIKE 'obvod%'") + " AND t.tree_id " +
               (pick(2) ? "BETWEEN " + lo + " AND " + lo + " + " + num(15) : std::string(ops[pick(2)]) + " " + num(30)) +
               (pick(2) ? " AND o.op_code > " + num(40) : std::string());
      }
      // Equalities on columns of different indices: the one whose key range counts fewest entries.
      case 27: return "SELECT id FROM {T} WHERE kind = " + num(6) + " AND " +
                      (pick(2) ? "tree_id = " + num(1000) : "level = " + num(10) + " AND district_id = " + num(kDistricts)) +
                      (pick(2) ? " AND street <> 'Cejl'" : "");
      // Two sources tied to the one that drives: the second level's trial may choose a merge join.
      case 26: return "SELECT t.id, o.op_id, d.name FROM {T} t, {O} o, {D} d WHERE o.tree_id = t.tree_id AND "
                      "t.district_id = d.district_id AND t.level = " + num(10) + (pick(2) ? " AND o.op_id < " + num(kOps) : "");
      // Sub-queries correlated with the query two levels up, alone and beside the query between.
      case 22: return "SELECT t.id FROM {T} t WHERE t.id < 20 AND t.tree_id IN (SELECT o.tree_id FROM {O} o WHERE "
                      "o.op_id < 100 AND o.op_code IN (SELECT o2.op_code FROM {O} o2 WHERE o2.tree_id = t.tree_id AND o2.op_id < " + num(kOps) + "))";
      case 23: return "SELECT t.id, (SELECT COUNT(*) FROM {O} o WHERE o.op_id < 100 AND o.op_code IN (SELECT o2.op_code FROM {O} o2 WHERE "
                      "o2.tree_id = t.tree_id)) FROM {T} t WHERE t.id < " + num(20);
      case 24: return "SELECT t.id FROM {T} t WHERE t.id < 30 AND EXISTS (SELECT o.op_id FROM {O} o WHERE o.tree_id = "
                      "t.tree_id AND o.op_code IN (SELECT o2.op_code FROM {O} o2 WHERE o2.op_id = o.op_id + t.kind))";
      case 25: return "SELECT t.id, d.name FROM {T} t JOIN {D} d ON d.district_id = t.district_id WHERE t.id < 20 AND "
                      "t.level IN (SELECT o.op_code FROM {O} o WHERE o.op_id < 100 AND o.op_id IN (SELECT o2.op_id FROM {O} o2 WHERE "
                      "o2.tree_id = d.district_id))";
      default: return "SELECT COUNT(*), COUNT(o.op_id) FROM {T} t JOIN {O} o ON o.tree_id = t.tree_id AND o.op_id BETWEEN " +
                      num(kOps) + " AND " + num(kOps);
    }
  }

  TnxSqlEngine Engine;
  TnxSqlStatement* Stmt = nullptr;
  std::unique_ptr<TnxSqlContext> NoHash;
  TnxSqlParmDefInternal ByCountsDef, UncountedDef;
  std::unique_ptr<TnxSqlContext> ByCounts;
  TSqlite Lite;
};

TEST_F(PlanDifferential, EveryPlanOfTheApplicationsShapesGivesSQLitesRows) {
  int compared = 0, mismatches = 0, withRows = 0;
  std::string report;
  for (unsigned seed : {5u, 17u}) {
    if (seed != 5u) {
      // A fresh database for each seed: the tables keep their names.
      for (const std::string sfx : {"", "_ix"})
        ASSERT_EQ(StatementExec(Stmt, "DROP TABLE trees" + sfx + "; DROP TABLE districts" + sfx + "; DROP TABLE ops" + sfx), "");
      Lite.Exec("DROP TABLE trees; DROP TABLE districts; DROP TABLE ops");
    }
    MakeData(seed);
    std::mt19937 rng(seed * 7919u);
    for (int i = 0; i < 120; ++i) {
      const auto [shape, liteShape] = Shape(rng);
      std::vector<std::string> want = Lite.Rows(Tables(liteShape, ""));
      std::sort(want.begin(), want.end());
      withRows += want.empty() ? 0 : 1;
      struct TPlan {
        const char* Suffix;
        TnxSqlContext* Ctx;
      } plans[] = {{"_ix", Context.get()}, {"", Context.get()}, {"_ix", NoHash.get()}, {"_ix", ByCounts.get()}};
      for (const TPlan& plan : plans) {
        const std::string text = Tables(shape, plan.Suffix);
        TRun got;
        std::string error;
        try {
          got = RunOurs(text, plan.Ctx);
        } catch (const std::exception& e) {
          error = e.what();
        }
        ++compared;
        if (error.empty() && got.Rows == want) continue;
        if (++mismatches <= 5) {
          report += text + "\n" + got.Plan + "  want:";
          for (std::size_t k = 0; k < want.size() && k < 20; ++k) report += " " + want[k];
          report += "\n  got:";
          for (std::size_t k = 0; k < got.Rows.size() && k < 20; ++k) report += " " + got.Rows[k];
          report += error.empty() ? "\n" : "\n  error: " + error + "\n";
        }
      }
    }
  }
  std::printf("plan differential: %d runs compared (%d texts giving rows), %d mismatches\n", compared, withRows, mismatches);
  EXPECT_GT(withRows, compared / 6);
  EXPECT_EQ(mismatches, 0) << report;
}

// A text column against a literal, every operator, on both sides of it: the column's stored bytes
// decide against an ASCII literal (streets above ASCII, empty, Null, prefixes of each other), the
// general comparison against any other; either way SQLite's code-point order.
TEST_F(PlanDifferential, TextComparisonsWithLiteralsFollowCodePoints) {
  MakeData(11);
  int withRows = 0;
  for (const char* op : {"=", "<>", "<", "<=", ">", ">="})
    for (const char* bound : {"", "B", "Na", "Na ", "na", "nad", "naproti", "na Bělidle", "Č", "~", "C!x"})
      for (const char* sfx : {"", "_ix"}) {
        for (bool columnFirst : {true, false}) {
          const std::string lit = std::string("'") + bound + "'";
          const std::string cond = columnFirst ? "street " + std::string(op) + " " + lit : lit + " " + op + " street";
          const std::string text = "SELECT id FROM trees" + std::string(sfx) + " WHERE " + cond;
          SCOPED_TRACE(text);
          std::vector<std::string> want = Lite.Rows("SELECT id FROM trees WHERE " + cond);
          std::sort(want.begin(), want.end());
          withRows += want.empty() ? 0 : 1;
          EXPECT_EQ(RunOurs(text, Context.get()).Rows, want);
        }
      }
  EXPECT_GT(withRows, 150);
}

// A text column's ORs of equalities and IN lists of literals, where one column without a locale is
// decided on its records' bytes: a narrow text, a short string and a Czech column (compared by its
// collation, the general way), letters that differ by case or accent alone, empty texts, a trailing
// blank, a literal longer than the column and Nulls; alone, beside another filter, inside an inner
// join's ON, counted, negated (the general way) and as the rows an UPDATE changes. Every answer is
// SQLite's on the same rows, with and without the columns' indices.
TEST_F(PlanDifferential, TextEqualitiesOfOneColumnGiveSQLitesRows) {
  MakeNames(23u);
  std::mt19937 rng(29u);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  // The literals: the rows' words, a text no row holds and one longer than the columns.
  static const char* const literals[] = {"a", "A", "b", "ch", "Ch", "h", "", "a ", "á", "Archiv", "Jiny", "c",
                                         "abcdefghijklmnopq"};
  auto texts = [&](const std::string& aColumn, const std::string& aGlue, bool aParenthesised) {
    std::string s;
    for (int n = 1 + pick(4), k = 0; k < n; ++k) {
      const std::string eq = aColumn + " = '" + literals[pick(13)] + "'";
      s += (k ? aGlue : "") + (aParenthesised ? "(" + eq + ")" : eq);
    }
    return s;
  };
  auto list = [&]() {
    std::string s;
    for (int n = 1 + pick(4), k = 0; k < n; ++k) s += std::string(k ? ", " : "") + "'" + literals[pick(13)] + "'";
    return s;
  };
  int withRows = 0;
  for (int i = 0; i < 150; ++i) {
    const bool joined = pick(5) == 0, counted = !joined && pick(5) == 0;
    // In the join the filter is the inner table's.
    const std::string col = std::vector<std::string>{"txt", "sht", "cz"}[static_cast<std::size_t>(pick(3))];
    const std::string c = joined ? "b." + col : col, kind = joined ? "b.kind" : "kind";
    std::string where;
    switch (pick(9)) {
      case 0: where = texts(c, " OR ", false); break;
      case 1: where = texts(c, " OR ", true); break;
      case 2: where = "(" + texts(c, " OR ", pick(2)) + ") AND " + kind + " < " + std::to_string(pick(4)); break;
      case 3: where = c + " IN (" + list() + ")"; break;
      case 4: where = c + " IN (" + list() + ") AND " + kind + " = " + std::to_string(pick(4)); break;
      case 5: where = "(" + c + " IN (" + list() + ") OR " + texts(c, " OR ", true) + ")"; break;
      case 6: where = "NOT (" + texts(c, " OR ", false) + ")"; break;
      case 7: where = texts(c, " OR ", false) + " OR " + kind + " = " + std::to_string(pick(4)); break;
      default: where = (joined ? "b.id" : "id") + std::string(" < 700 AND (") + texts(c, " OR ", pick(2)) + ")"; break;
    }
    const std::string text =
        joined ? "SELECT a.id, b.id FROM {N} a JOIN {N} b ON b.kind = a.kind AND (" + where +
                     ") WHERE a.id < 15 AND b.id < 300"
        : counted ? "SELECT COUNT(*) FROM {N} WHERE " + where
                  : "SELECT id, " + col + " FROM {N} WHERE " + where;
    auto named = [](std::string aText, const std::string& aName) {
      for (std::size_t p; (p = aText.find("{N}")) != std::string::npos;) aText.replace(p, 3, aName);
      return aText;
    };
    std::vector<std::string> want = Lite.Rows(named(text, "names"));
    std::sort(want.begin(), want.end());
    withRows += want.empty() || want == std::vector<std::string>{"0"} ? 0 : 1;
    for (const std::string sfx : {"", "_ix"}) {
      const std::string ours = named(text, "names" + sfx);
      SCOPED_TRACE(ours);
      TRun got;
      ASSERT_NO_THROW(got = RunOurs(ours, Context.get()));
      EXPECT_EQ(got.Rows, want) << got.Plan;
    }
    // The rows an UPDATE collects by the same condition (its own pass over the record numbers).
    if (!joined && !counted && pick(3) == 0) {
      ASSERT_EQ(StatementExec(Stmt, "UPDATE names_up SET kind = kind + 10 WHERE " + where), "");
      std::vector<std::string> changed = RunOurs("SELECT id, " + col + " FROM names_up WHERE kind >= 10", Context.get()).Rows;
      EXPECT_EQ(changed, want) << where;
      ASSERT_EQ(StatementExec(Stmt, "UPDATE names_up SET kind = kind - 10 WHERE kind >= 10"), "");
    }
  }
  EXPECT_GT(withRows, 100);
}

// A GROUP BY whose result columns are its grouping columns (and literals) gives DISTINCT's rows:
// the same rows in the same order as the grouped path (the same text with a HAVING of an
// aggregate, which keeps every group), and SQLite's. Shapes that are no such grouping (a grouping
// column not shown, an aggregate, a collation of the grouping) keep their own answers.
TEST_F(PlanDifferential, AGroupingOfTheResultColumnsGivesTheGroupedRows) {
  MakeData(37u);
  MakeNames(41u);
  struct TCase {
    const char* Text;
    const char* Tail = "";  // ORDER BY or TOP's place: after the HAVING the grouped text adds
    bool Ordered = false;   // the rows in SQLite's order, not sorted
    bool WithLite = true;
  } cases[] = {
      {"SELECT kind, level FROM {T} GROUP BY kind, level"},
      {"SELECT level, kind FROM {T} WHERE street < 'na' GROUP BY kind, level"},
      {"SELECT street FROM {T} GROUP BY street"},
      {"SELECT street, kind FROM {T} WHERE level < 5 GROUP BY street, kind"},
      {"SELECT kind, kind, level FROM {T} GROUP BY level, kind"},
      {"SELECT 0, district_id FROM {T} GROUP BY district_id"},
      {"SELECT DISTINCT kind FROM {T} GROUP BY kind"},
      {"SELECT kind, level FROM {T} WHERE kind IS NOT NULL AND level IS NOT NULL GROUP BY kind, level",
       " ORDER BY level DESC, kind", true},
      {"SELECT TOP 7 kind, level FROM {T} GROUP BY kind, level", "", true, false},
      {"SELECT t.kind, d.name FROM {T} t JOIN {D} d ON d.district_id = t.district_id GROUP BY t.kind, d.name"},
      {"SELECT txt, cz FROM names GROUP BY cz, txt"},
      {"SELECT sht FROM names WHERE kind = 2 GROUP BY sht"},
      // More groups of integers than the grouping takes before it runs as DISTINCT.
      {"SELECT kind, id FROM names GROUP BY id, kind"},
      {"SELECT tree_id, kind FROM {T} WHERE tree_id IS NOT NULL AND kind IS NOT NULL GROUP BY kind, tree_id",
       " ORDER BY tree_id DESC, kind", true},
      // No such grouping: a grouping column not shown repeats its rows; a collation of the
      // grouping folds case.
      {"SELECT kind FROM {T} GROUP BY kind, level"},
      {"SELECT txt FROM names GROUP BY txt COLLATE 'Czech' IGNORE CASE", "", false, false},
  };
  for (const TCase& c : cases) {
    for (const char* sfx : {"", "_ix"}) {
      const std::string text = Tables(c.Text, sfx) + c.Tail;
      SCOPED_TRACE(text);
      const std::string grouped = Tables(c.Text, sfx) + " HAVING COUNT(*) > 0" + c.Tail;
      TRun got, want;
      ASSERT_NO_THROW(got = RunUnsorted(text));
      ASSERT_NO_THROW(want = RunUnsorted(grouped));
      EXPECT_EQ(got.Rows, want.Rows);
      EXPECT_FALSE(got.Rows.empty());
      if (!c.WithLite) continue;
      std::vector<std::string> lite = Lite.Rows(Tables(c.Text, "") + c.Tail);
      if (!c.Ordered) {
        std::sort(lite.begin(), lite.end());
        std::sort(got.Rows.begin(), got.Rows.end());
      }
      EXPECT_EQ(got.Rows, lite);
    }
  }
}

// Each shape reads through the index its plan names, fewer records than the scan of the same
// tables without indices, and gives the scan's rows.
TEST_F(PlanDifferential, TheShapesReadThroughTheirIndices) {
  MakeData(29u);
  struct TCase {
    const char* Text;
    const char* PlanLine;
    const char* LiteText = nullptr;  // SQLite's where it differs
  } cases[] = {
      {"SELECT id FROM {T} WHERE street < 'C'", "trees_ix: index range ix_trees_street on (street)"},
      {"SELECT id FROM {T} WHERE street >= 'na' AND street < 'nad'", "trees_ix: index range ix_trees_street on (street)"},
      {"SELECT id FROM {T} WHERE street BETWEEN 'Ch' AND 'K'", "trees_ix: index range ix_trees_street on (street)"},
      // The key range of 100 values of tree_id holds fewer entries than kind's equality.
      {"SELECT id FROM {T} WHERE kind = 3 AND tree_id < 100", "trees_ix: index range ix_trees_tree on (tree_id)"},
      // And back: the interval of most values of tree_id holds more entries than kind's equality,
      // whose key range is then read as it was planned.
      {"SELECT id FROM {T} WHERE kind = 3 AND tree_id BETWEEN 0 AND 900", "trees_ix: index ix_trees_key on (kind)"},
      // Of the equalities' indices, the one whose range counts fewer entries: one district's trees
      // are fewer than one kind's, one kind's of one level fewer than one district's.
      {"SELECT id FROM {T} WHERE kind = 3 AND district_id = 7", "trees_ix: index ix_trees_district on (district_id)"},
      {"SELECT id FROM {T} WHERE district_id = 7 AND kind = 3 AND level < 3", "trees_ix: index ix_trees_district on (district_id)"},
      {"SELECT id FROM {T} WHERE district_id < 20 AND kind = 3 AND level = 1", "trees_ix: index ix_trees_key on (kind, level)"},
      {"SELECT id FROM {T} WHERE (kind = 3 OR kind = 1) AND level < 5",
       "trees_ix: index ix_trees_key at each value of a list on (kind)"},
      {"SELECT id FROM {T} WHERE kind = 3 OR kind = 1", "trees_ix: index ix_trees_key at each value of a list on (kind)"},
      {"SELECT t.id, d.name FROM {T} t, {D} d WHERE t.district_id = d.district_id AND d.district_id = 7",
       "trees_ix t: index ix_trees_district on (district_id)"},
      {"SELECT t.id, o.op_id FROM {T} t, {O} o WHERE o.tree_id = t.tree_id AND t.tree_id = 77",
       "ops_ix o: index ix_ops_tree on (tree_id)"},
      // The outer join's ON: the hash holds the rows of the interval alone; the outer rows that its
      // filter of their own refuses read no partner.
      {"SELECT t.id, o.op_id FROM {T} t LEFT JOIN {O} o ON o.tree_id = t.tree_id AND o.op_id <= 60",
       "ops_ix o: hash on (tree_id) of index range ix_ops_id on (op_id)"},
      {"SELECT COUNT(*), COUNT(o.op_id) FROM {T} t LEFT JOIN {O} o ON o.tree_id = t.tree_id AND t.kind = 3 AND t.level = 1",
       "ops_ix o: index ix_ops_tree on (tree_id)"},
      // The rows of the groups HAVING keeps, read through the grouping column's index.
      {"SELECT kind, level, COUNT(*) FROM {T} GROUP BY kind, level HAVING kind = 3 AND COUNT(*) > 1",
       "trees_ix: index ix_trees_key on (kind)"},
      // DISTINCT TOP stops after its distinct rows of the index's order; without WHERE it reads
      // one entry of the index per distinct key.
      {"SELECT DISTINCT TOP 3 kind FROM {T} WHERE kind IS NOT NULL ORDER BY kind", "trees_ix: scan through index ix_trees_key",
       "SELECT DISTINCT kind FROM {T} WHERE kind IS NOT NULL ORDER BY kind LIMIT 3"},
      {"SELECT DISTINCT TOP 4, 2 kind, level FROM {T} ORDER BY kind, level",
       "trees_ix: distinct keys of index ix_trees_key, one entry each",
       "SELECT DISTINCT kind, level FROM {T} ORDER BY kind, level LIMIT 4 OFFSET 1"},
      // The district filtered by its name drives; its trees follow through their index, and their
      // operations through theirs: the trees of one district are far fewer than the operations a
      // hash would key.
      {"SELECT t.id, o.op_id FROM {T} t, {O} o, {D} d WHERE o.tree_id = t.tree_id AND t.district_id = d.district_id"
       " AND d.name = 'obvod 7'",
       "districts_ix d: scan; trees_ix t: index ix_trees_district on (district_id); ops_ix o: index ix_ops_tree on (tree_id)"},
      // The outer rows are those of the counted range, not the table's: their trees are looked up.
      {"SELECT o.op_id, t.id FROM {O} o, {T} t WHERE t.tree_id = o.tree_id AND o.op_id < 300",
       "trees_ix t: index ix_trees_tree on (tree_id)"},
      // The sub-query's values are looked up in the outer table's index.
      {"SELECT id FROM {T} WHERE tree_id IN (SELECT o.tree_id FROM {O} o WHERE o.op_id < 20)",
       "trees_ix: index ix_trees_tree at each value of a sub-query on (tree_id)"},
  };
  // Bounds the index cannot take as they stand (beyond ASCII, where the code page's order is not
  // the characters'; a lower bound with a trailing blank) leave the range open on their side.
  for (const char* text : {"SELECT id FROM {T} WHERE street > 'Č'", "SELECT id FROM {T} WHERE street < 'Č'",
                           "SELECT id FROM {T} WHERE street >= 'Ša' AND street < 'Žz'", "SELECT id FROM {T} WHERE street >= 'Na '",
                           "SELECT id FROM {T} WHERE street BETWEEN 'B' AND 'Ú'"}) {
    SCOPED_TRACE(text);
    std::vector<std::string> want = Lite.Rows(Tables(text, ""));
    std::sort(want.begin(), want.end());
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(RunOurs(Tables(text, "_ix"), Context.get()).Rows, want);
  }
  // An integer interval open below starts past the Nulls, and one with both bounds decided by the
  // range tests nothing more: every entry it reads is a row (tree_id has Nulls).
  for (const char* text : {"SELECT id FROM {T} WHERE tree_id < 5", "SELECT id FROM {T} WHERE tree_id <= 5",
                           "SELECT id FROM {T} WHERE tree_id >= 990 AND tree_id < 995", "SELECT id FROM {T} WHERE 5 > tree_id"}) {
    SCOPED_TRACE(text);
    std::vector<std::string> want = Lite.Rows(Tables(text, ""));
    std::sort(want.begin(), want.end());
    EXPECT_FALSE(want.empty());
    const TRun got = RunOurs(Tables(text, "_ix"), Context.get());
    EXPECT_EQ(got.Rows, want);
    EXPECT_EQ(got.Read, static_cast<std::int64_t>(want.size())) << got.Plan;
  }
  // Of three sources, the one whose own filter keeps the fewest rows by the estimate drives, not
  // the smallest table: the trees of one key or of a list of keys look up their districts and
  // operations, where the districts filtered by their names would read the trees of every
  // district. The order by record counts gives the same rows, reading far more.
  for (const char* filter : {"t.tree_id = 2", "t.tree_id IN (1, 2)"}) {
    const std::string text = std::string("SELECT t.id, o.op_id, d.name FROM {O} o, {T} t, {D} d WHERE o.tree_id = "
                                         "t.tree_id AND t.district_id = d.district_id AND d.name LIKE 'obvod%' AND ") +
                             filter;
    SCOPED_TRACE(text);
    std::vector<std::string> want = Lite.Rows(Tables(text, ""));
    std::sort(want.begin(), want.end());
    EXPECT_FALSE(want.empty());
    const TRun estimated = RunOurs(Tables(text, "_ix"), Context.get());
    const TRun counted = RunOurs(Tables(text, "_ix"), ByCounts.get());
    EXPECT_EQ(estimated.Rows, want);
    EXPECT_EQ(counted.Rows, want);
    EXPECT_EQ(estimated.Plan.rfind("trees_ix t: index ix_trees_tree ", 0), 0u) << estimated.Plan;
    EXPECT_EQ(counted.Plan.rfind("districts_ix d:", 0), 0u) << counted.Plan;
    EXPECT_LT(estimated.Read * 10, counted.Read) << estimated.Plan << counted.Plan;
  }
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    const TRun indexed = RunOurs(Tables(c.Text, "_ix"), Context.get());
    const TRun bare = RunOurs(Tables(c.Text, ""), Context.get());
    std::vector<std::string> want = Lite.Rows(Tables(c.LiteText ? c.LiteText : c.Text, ""));
    std::sort(want.begin(), want.end());
    EXPECT_EQ(indexed.Rows, want);
    EXPECT_EQ(bare.Rows, want);
    EXPECT_FALSE(want.empty());
    EXPECT_NE(indexed.Plan.find(c.PlanLine), std::string::npos) << indexed.Plan;
    EXPECT_LT(indexed.Read, bare.Read) << indexed.Plan << bare.Plan;
  }
}

// The comparisons that set an interval's constant bounds and that its range answers exactly are
// not tested again: every pair of bounds, either way round, over texts that end with blanks, are
// empty, Null, beyond ASCII or equal to a bound, and over integers with Nulls, gives SQLite's rows
// through the index, with every comparison tested again (the plan before) and without the index.
TEST_F(PlanDifferential, AnIntervalsExactBoundsGiveTheComparisonsRows) {
  static const char* const texts[] = {"", " ", "a", "a ", "a  ", "a b", "a!", "ab", "ab ", "b", "b ", "ba", "á", "Č", "na",
                                      "na ", "nac", "nad", "nad ", "nad x", "nae", "~", "z"};
  std::vector<std::vector<TVariant>> rows;
  std::string lite;
  for (int i = 0; i < 200; ++i) {
    const bool nullText = i % 17 == 5, nullInt = i % 13 == 3;
    const std::string t = texts[(i * 7) % 23];
    rows.push_back({i, nullText ? TVariant::Null() : TVariant(t), nullInt ? TVariant::Null() : TVariant(i % 16 - 3)});
    lite += "INSERT INTO bounds VALUES (" + std::to_string(i) + ", " + (nullText ? std::string("NULL") : "'" + t + "'") + ", " +
            (nullInt ? std::string("NULL") : std::to_string(i % 16 - 3)) + ");";
  }
  for (const std::string sfx : {"", "_ix"}) {
    ASSERT_EQ(StatementExec(Stmt, "CREATE TABLE bounds" + sfx + " (id INTEGER, txt VARCHAR(12), v INTEGER)"), "");
    Fill("bounds" + sfx, rows);
  }
  ASSERT_EQ(StatementExec(Stmt, "CREATE INDEX ix_bounds_txt ON bounds_ix (txt); CREATE INDEX ix_bounds_v ON bounds_ix (v)"), "");
  Lite.Exec("CREATE TABLE bounds (id INTEGER, txt TEXT, v INTEGER)");
  Lite.Exec("BEGIN;" + lite + "COMMIT;");
  TnxSqlParmDefInternal switchDef;
  TnxSqlContext inclusive(Proxy, 45000.5, nullptr);
  inclusive.DefineLocals({{"$SQL$NO_EXACT_RANGES", &switchDef}});
  inclusive.SetValue("$SQL$NO_EXACT_RANGES", TVariant(1), nullptr);
  std::vector<std::string> conditions;
  static const char* const textBounds[] = {"''", "'a'", "'a '", "'ab'", "'b'", "'na'", "'nad'", "'nad x'", "'a b'", "'~'"};
  static const char* const intBounds[] = {"-4", "-3", "0", "5", "12", "13"};
  for (const char* lo : textBounds)
    for (const char* hi : textBounds) {
      for (const char* lop : {">=", ">"})
        for (const char* hop : {"<", "<="}) conditions.push_back(std::string("txt ") + lop + " " + lo + " AND txt " + hop + " " + hi);
      conditions.push_back(std::string(lo) + " <= txt AND " + hi + " > txt");
    }
  for (const char* b : textBounds)
    for (const char* op : {"<", "<=", ">", ">="}) conditions.push_back(std::string("txt ") + op + " " + b);
  for (const char* lo : intBounds)
    for (const char* hi : intBounds) {
      for (const char* lop : {">=", ">"})
        for (const char* hop : {"<", "<="}) conditions.push_back(std::string("v ") + lop + " " + lo + " AND v " + hop + " " + hi);
      conditions.push_back(std::string(hi) + " > v AND v > " + lo + " AND id > 20");
    }
  for (const char* b : intBounds)
    for (const char* op : {"<", "<=", ">", ">="}) conditions.push_back(std::string("v ") + op + " " + b);
  conditions.push_back("txt >= 'a' AND txt < 'b' AND txt <> 'ab'");
  conditions.push_back("txt >= 'a' AND txt < 'nad' AND txt >= 'b'");
  conditions.push_back("NOT txt < 'b' AND txt < 'na'");
  conditions.push_back("txt BETWEEN 'a' AND 'b' AND txt < 'ab'");
  int withRows = 0;
  for (const std::string& c : conditions) {
    SCOPED_TRACE(c);
    std::vector<std::string> want = Lite.Rows("SELECT id FROM bounds WHERE " + c);
    std::sort(want.begin(), want.end());
    withRows += want.empty() ? 0 : 1;
    const TRun exact = RunOurs("SELECT id FROM bounds_ix WHERE " + c, Context.get());
    EXPECT_EQ(exact.Rows, want) << exact.Plan;
    EXPECT_EQ(RunOurs("SELECT id FROM bounds_ix WHERE " + c, &inclusive).Rows, want);
    EXPECT_EQ(RunOurs("SELECT id FROM bounds WHERE " + c, Context.get()).Rows, want);
    // The rows an UPDATE collects by the same condition.
    ASSERT_EQ(StatementExec(Stmt, "UPDATE bounds_ix SET id = id + 1000 WHERE " + c), "");
    std::vector<std::string> changed = RunOurs("SELECT id - 1000 FROM bounds_ix WHERE id >= 1000", Context.get()).Rows;
    std::sort(changed.begin(), changed.end());
    EXPECT_EQ(changed, want);
    ASSERT_EQ(StatementExec(Stmt, "UPDATE bounds_ix SET id = id - 1000 WHERE id >= 1000"), "");
  }
  EXPECT_GT(withRows, static_cast<int>(conditions.size()) / 3);
}

// A sub-query that reads only the columns of the query two levels up runs once per row of that
// query: the rows it gave are kept while the outer columns it read keep their values, so the query
// between reads its rows without running it again for each. The same text with the kept rows
// switched off gives the same rows; a sub-query that reads the query between as well still runs
// for each of its rows.
TEST_F(PlanDifferential, ASubQueryOfTheQueryTwoLevelsUpRunsOncePerItsRow) {
  MakeData(41u);
  TnxSqlParmDefInternal switchDef;
  auto Switched = std::make_unique<TnxSqlContext>(Proxy, 45000.5, nullptr);
  Switched->DefineLocals({{"$SQL$NO_OUTER_KEY", &switchDef}});
  Switched->SetValue("$SQL$NO_OUTER_KEY", TVariant(1), nullptr);
  for (const char* text :
       {"SELECT t.id FROM {T} t WHERE t.id < 30 AND t.tree_id IN (SELECT o.tree_id FROM {O} o WHERE o.op_id < 200 AND "
        "o.op_code IN (SELECT o2.op_code FROM {O} o2 WHERE o2.tree_id = t.tree_id))",
        "SELECT t.id, (SELECT COUNT(*) FROM {O} o WHERE o.op_id < 200 AND o.op_code IN (SELECT o2.op_code FROM {O} o2 "
        "WHERE o2.tree_id = t.tree_id)) FROM {T} t WHERE t.id < 30",
        "SELECT t.id FROM {T} t WHERE t.id < 30 AND EXISTS (SELECT o.op_id FROM {O} o WHERE o.op_id < 200 AND o.tree_id > "
        "(SELECT MAX(o2.tree_id) FROM {O} o2 WHERE o2.op_code = t.level AND o2.op_id < 300) + t.kind * 1000)"}) {
    SCOPED_TRACE(text);
    std::vector<std::string> want = Lite.Rows(Tables(text, ""));
    std::sort(want.begin(), want.end());
    EXPECT_FALSE(want.empty());
    const TRun kept = RunOurs(Tables(text, "_ix"), Context.get());
    const TRun each = RunOurs(Tables(text, "_ix"), Switched.get());
    EXPECT_EQ(kept.Rows, want);
    EXPECT_EQ(each.Rows, want);
    EXPECT_EQ(RunOurs(Tables(text, ""), Context.get()).Rows, want);
    // The query between reads some 200 operations per tree; the inner query run again for each of
    // them reads several times more than once per tree.
    EXPECT_LT(kept.Read * 3, each.Read) << kept.Read << " " << each.Read;
  }
  // Correlated with the query between too: it runs per row there; an aggregated query of the outer
  // row's column (whose name binds while its groups are made) runs again for each new value.
  for (const char* text :
       {"SELECT t.id FROM {T} t WHERE t.id < 30 AND EXISTS (SELECT o.op_id FROM {O} o WHERE o.tree_id = t.tree_id AND "
        "o.op_code IN (SELECT o2.op_code FROM {O} o2 WHERE o2.op_id = o.op_id + t.kind))",
        "SELECT t.id, (SELECT MAX(o2.tree_id) FROM {O} o2 WHERE o2.op_code = t.level AND o2.op_id < 3000) FROM {T} t "
        "WHERE t.id < 30"}) {
    SCOPED_TRACE(text);
    std::vector<std::string> want = Lite.Rows(Tables(text, ""));
    std::sort(want.begin(), want.end());
    EXPECT_EQ(RunOurs(Tables(text, "_ix"), Context.get()).Rows, want);
    EXPECT_EQ(RunOurs(Tables(text, "_ix"), Switched.get()).Rows, want);
  }
}


// Laps between two crossings and the crossings, as the street register keeps them: laps(id, c1,
// c2, k, street) with Null crossings, laps whose two crossings are one (a row that meets both
// terms of an OR) and crossing numbers that no crossing has; crossings(id, num, main, second) with
// numbers held twice and Null. laps_ix has an index on (c1, c2), crossings_ix one on num. The same
// rows on SQLite.
class OrKeyJoins : public PlanDifferential {
protected:
  void MakeLaps(unsigned aSeed, int aLaps, int aCrossings) {
    std::mt19937 rng(aSeed);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    static const char* const streets[] = {"Lesní", "Hlavní", "Polní", "Krátká", "K lesu"};
    std::vector<std::vector<TVariant>> laps, crossings;
    for (int i = 1; i <= aLaps; ++i) {
      const int c1 = pick(aCrossings + 20);
      const int c2 = pick(15) == 0 ? c1 : c1 + 1 + pick(3);
      laps.push_back({i, pick(20) == 0 ? TVariant::Null() : TVariant(c1), pick(20) == 0 ? TVariant::Null() : TVariant(c2),
                      pick(10) == 0 ? TVariant::Null() : TVariant(pick(10)),
                      pick(12) == 0 ? TVariant::Null() : TVariant(streets[pick(5)])});
    }
    for (int i = 1; i <= aCrossings; ++i) {
      const TVariant num = pick(30) == 0 ? TVariant::Null() : TVariant(i % 17 == 0 ? i - 1 : i);
      crossings.push_back({i, num, TVariant(streets[pick(5)]), pick(6) == 0 ? TVariant::Null() : TVariant(streets[pick(5)])});
    }
    for (const std::string sfx : {"", "_ix"}) {
      ASSERT_EQ(StatementExec(Stmt, "CREATE TABLE laps" + sfx + " (id INTEGER, c1 INTEGER, c2 INTEGER, k INTEGER, street VARCHAR(12));"
                                    "CREATE TABLE crossings" + sfx + " (id INTEGER, num INTEGER, main VARCHAR(12), other VARCHAR(12))"),
                "");
      Fill("laps" + sfx, laps);
      Fill("crossings" + sfx, crossings);
    }
    ASSERT_EQ(StatementExec(Stmt, "CREATE INDEX ix_laps_key ON laps_ix (c1, c2); CREATE INDEX ix_crossings_num ON crossings_ix (num)"), "");
    Lite.Exec("CREATE TABLE laps (id INTEGER, c1 INTEGER, c2 INTEGER, k INTEGER, street TEXT)");
    Lite.Exec("CREATE TABLE crossings (id INTEGER, num INTEGER, main TEXT, other TEXT)");
    Lite.Exec("CREATE INDEX lite_c1 ON laps (c1); CREATE INDEX lite_c2 ON laps (c2); CREATE INDEX lite_num ON crossings (num)");
    auto lit = [](const TVariant& v) {
      if (v.IsNull()) return std::string("NULL");
      if (v.IsOrdinal()) return std::to_string(v.AsInt64());
      return "'" + v.AsString() + "'";
    };
    for (const auto& [name, rows] : {std::pair<std::string, const std::vector<std::vector<TVariant>>*>{"laps", &laps},
                                     {"crossings", &crossings}}) {
      Lite.Exec("BEGIN");
      for (const auto& r : *rows) {
        std::string values;
        for (const TVariant& v : r) values += (values.empty() ? "" : ",") + lit(v);
        Lite.Exec("INSERT INTO " + name + " VALUES (" + values + ")");
      }
      Lite.Exec("COMMIT");
    }
  }
  static std::string Named(std::string aText, const std::string& aSuffix) {
    for (const auto& [key, name] : {std::pair<std::string, std::string>{"{L}", "laps"}, {"{C}", "crossings"}})
      for (std::size_t p; (p = aText.find(key)) != std::string::npos;) aText.replace(p, key.size(), name + aSuffix);
    return aText;
  }
};

// A join whose condition is an OR of equalities between the two sides finds each outer row's
// partners through a hash per term instead of testing every pair: the same rows as SQLite (a pair
// that meets two terms once, an outer join's unmatched rows once, Null keys matching nothing), with
// and without the indices and with the hash join switched off, reading far fewer records than the
// pairs. A term without an equality to the other side leaves the join to test every pair.
TEST_F(OrKeyJoins, AnOrOfKeyEqualitiesFindsThePartnersByKey) {
  constexpr int kLaps = 900, kCrossings = 360;
  MakeLaps(41u, kLaps, kCrossings);
  // Keyed: the plan reads the inner side by a key per term (a hash per term, or the index of a
  // column every term binds at each term's value).
  struct TCase {
    const char* Text;
    bool Keyed;
  } cases[] = {
      {"SELECT c.id, l.id FROM {C} c JOIN {L} l ON c.num = l.c1 OR c.num = l.c2", true},
      {"SELECT c.id, l.id FROM {C} c JOIN {L} l ON (c.num = l.c1) OR (c.num = l.c2)", true},
      {"SELECT c.id, l.id FROM {C} c JOIN {L} l ON (l.c1 = c.num OR l.c2 = c.num) AND l.k > 5", true},
      {"SELECT c.id, l.id FROM {C} c LEFT JOIN {L} l ON (c.num = l.c1) OR (c.num = l.c2)", true},
      {"SELECT l.id, c.id FROM {L} l LEFT JOIN {C} c ON c.num = l.c1 OR c.num = l.c2", true},
      {"SELECT c.id, l.id FROM {C} c RIGHT JOIN {L} l ON c.num = l.c1 OR c.num = l.c2", true},
      {"SELECT c.id, l.id FROM {C} c LEFT JOIN {L} l ON (c.num = l.c1 OR c.num = l.c2) AND l.k = 3", true},
      {"SELECT c.id FROM {C} c LEFT JOIN {L} l ON c.num = l.c1 OR c.num = l.c2 WHERE l.id IS NULL", true},
      // The register's form: the crossings of the laps, grouped.
      {"SELECT c.id, c.main FROM {C} c LEFT JOIN {L} l ON (c.num=l.c1)or(c.num=l.c2) WHERE (not(l.c1 is null))"
       "and(c.main=l.street) GROUP BY c.id, c.main",
       true},
      {"SELECT COUNT(*), COUNT(l.id) FROM {C} c LEFT JOIN {L} l ON c.num = l.c1 OR c.num = l.c2", true},
      {"SELECT c.id, l.id FROM {C} c JOIN {L} l ON c.num = l.c1 OR c.num = l.c2 OR c.num = l.k", true},
      {"SELECT c.id, l.id FROM {C} c JOIN {L} l ON (c.num = l.c1 AND l.k < 4) OR c.num + 1 = l.c2", true},
      {"SELECT c.id, l.id FROM {C} c JOIN {L} l ON c.num = l.c1 OR (c.num = l.c2 OR c.num - 1 = l.c2)", true},
      {"SELECT c.id, l.id FROM {C} c JOIN {L} l ON c.num = l.c1 OR l.k = 3 WHERE c.id < 40", true},
      {"SELECT c.id, l.id FROM {C} c JOIN {L} l ON c.main = l.street OR c.other = l.street WHERE c.id < 30", true},
      {"SELECT c.id, l.id FROM {C} c, {L} l WHERE c.num = l.c1 OR c.num = l.c2", true},
      {"SELECT c.id, l.id FROM {C} c, {L} l WHERE (c.num = l.c1 OR c.num = l.c2) AND c.id < 300 AND l.k <> 2", true},
      {"SELECT c.id, l.id FROM {C} c JOIN {L} l ON c.num = l.c1 OR l.k > c.id WHERE c.id < 10", false},
      {"SELECT c.id, l.id FROM {C} c JOIN {L} l ON c.num = l.c1 OR NOT (c.num <> l.c2) WHERE c.id < 10", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    std::vector<std::string> want = Lite.Rows(Named(c.Text, ""));
    std::sort(want.begin(), want.end());
    EXPECT_FALSE(want.empty());
    const TRun indexed = RunOurs(Named(c.Text, "_ix"), Context.get());
    const TRun bare = RunOurs(Named(c.Text, ""), Context.get());
    const TRun indexedNoHash = RunOurs(Named(c.Text, "_ix"), NoHash.get());
    const TRun pairs = RunOurs(Named(c.Text, ""), NoHash.get());
    EXPECT_EQ(indexed.Rows, want) << indexed.Plan;
    EXPECT_EQ(bare.Rows, want) << bare.Plan;
    EXPECT_EQ(indexedNoHash.Rows, want) << indexedNoHash.Plan;
    EXPECT_EQ(pairs.Rows, want) << pairs.Plan;
    auto keyed = [](const TRun& r) {
      return (r.Plan.find("hash on (") != std::string::npos && r.Plan.find(") or (") != std::string::npos) ||
             r.Plan.find("at each value of a list on (num)") != std::string::npos;
    };
    EXPECT_EQ(keyed(indexed), c.Keyed) << indexed.Plan;
    EXPECT_EQ(keyed(bare), c.Keyed) << bare.Plan;
    if (!c.Keyed) continue;
    // Each side read once or twice, and each candidate pair once: about the rows, not the pairs.
    const auto bound = static_cast<std::int64_t>(4 * (kLaps + kCrossings) + 3 * want.size());
    EXPECT_LT(indexed.Read, bound) << indexed.Plan;
    EXPECT_LT(bare.Read, bound) << bare.Plan;
    EXPECT_LT(bare.Read, pairs.Read) << pairs.Plan;
  }
  // A full join (which SQLite's build here may lack) keeps either side's rows without partner
  // once: the same rows by the hash per term as by testing every pair.
  for (const char* text : {"SELECT c.id, l.id FROM {C} c FULL JOIN {L} l ON c.num = l.c1 OR c.num = l.c2",
                           "SELECT c.id, l.id FROM {C} c FULL JOIN {L} l ON (c.num = l.c1 OR c.num = l.c2) AND l.k < 5"}) {
    SCOPED_TRACE(text);
    const TRun keyed = RunOurs(Named(text, ""), Context.get());
    const TRun pairs = RunOurs(Named(text, ""), NoHash.get());
    EXPECT_EQ(keyed.Rows, pairs.Rows);
    EXPECT_GT(keyed.Rows.size(), static_cast<std::size_t>(kLaps));
    EXPECT_NE(keyed.Plan.find("hash on (c1) or (c2)"), std::string::npos) << keyed.Plan;
  }
}

// The crossings of many laps, as the register asks them (a lap's crossings numbered along its
// street, every crossing shared by two laps): each crossing's partners are looked up, so the
// records read grow with the rows, not with their pairs. KORVI_TEST_OR_JOIN_LAPS sets another
// count of laps.
TEST_F(OrKeyJoins, TheCrossingsOfManyLapsReadEachRowAFewTimes) {
  const char* v = std::getenv("KORVI_TEST_OR_JOIN_LAPS");
  const int laps = v && std::atoi(v) > 0 ? std::atoi(v) : 5000;
  std::vector<std::vector<TVariant>> lapRows, crossingRows;
  for (int i = 0; i < laps; ++i) {
    const int street = i / 20, at = i % 20;
    lapRows.push_back({i + 1, street * 21 + at, street * 21 + at + 1, at % 10, TVariant("Lesní")});
  }
  const int crossings = (laps / 20 + 1) * 21;
  for (int i = 0; i < crossings; ++i) crossingRows.push_back({i + 1, i, TVariant("Lesní"), TVariant::Null()});
  ASSERT_EQ(StatementExec(Stmt, "CREATE TABLE laps (id INTEGER, c1 INTEGER, c2 INTEGER, k INTEGER, street VARCHAR(12));"
                                "CREATE TABLE crossings (id INTEGER, num INTEGER, main VARCHAR(12), other VARCHAR(12));"
                                "CREATE UNIQUE INDEX ix_laps_key ON laps (c1, c2)"),
            "");
  Fill("laps", lapRows);
  Fill("crossings", crossingRows);
  const std::string text =
      "SELECT c.num, COUNT(*) FROM crossings c LEFT JOIN laps l ON (c.num=l.c1)or(c.num=l.c2) WHERE (not(l.c1 is null))"
      "and(c.main=l.street) GROUP BY c.num";
  const TRun got = RunOurs(text, Context.get());
  // Every lap's two crossings: a crossing inside a street has two laps, its ends one.
  ASSERT_EQ(got.Rows.size(), static_cast<std::size_t>(laps / 20 * 21 + (laps % 20 ? laps % 20 + 1 : 0)));
  std::int64_t pairs = 0;
  for (const std::string& r : got.Rows) pairs += std::atoll(r.substr(r.find('|') + 1).c_str());
  EXPECT_EQ(pairs, 2 * static_cast<std::int64_t>(laps));
  EXPECT_LT(got.Read, 6 * static_cast<std::int64_t>(laps + crossings)) << got.Plan;
}

}  // namespace
