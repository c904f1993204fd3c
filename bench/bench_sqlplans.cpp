// The planner's shapes of the application's queries compiled from text against SQLite on the same
// rows and indices: a text comparison of the street, an equality beside a narrower key range, an
// OR of equalities (of integers and of texts), an equality implied across a join, an outer join's
// ON filter on the inner table, IN over a sub-query, DISTINCT TOP in the index's order and HAVING
// on a grouping column, three tables driven by the one whose own filter keeps the fewest rows.
// Each side compiles (prepares) its text and reads every row of its result outside any
// transaction; both must give the same number of rows. Our plan of each shape is printed once to
// stderr.
//
// trees(id, kind, level, district_id, street, tree_id, taxon_id): KORVI_BENCH_PLAN_TREES rows
// (100 000), kind 1 to 10, level 0 to 9, 50 districts, eleven streets (texts without a locale, as
// the application's statements make them); ops(op_id, op_code, tree_id): three per tree;
// districts(district_id, name, active): 50, one of them active; taxa(taxon_id, name): 300;
// links(link_id, site): one per tree, the store of a document link as the document links keep
// it (four in five the own store '', three in twenty "Archiv", one in twenty "Jiny"), without an
// index on the store. Indices: trees on (kind, level), tree_id, street, district_id and taxon_id;
// ops on tree_id and op_id; districts on district_id; taxa on taxon_id.
//
// BM_PlanFileBytes (no pair) gives the bytes of both sides' files and counts our blocks by kind;
// KORVI_BENCH_PLAN_LAYOUT and KORVI_BENCH_PLAN_INDICES_FIRST (at the data's set-up) make the
// tables as the access layer does and fill them with their indices in place, for that figure.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "bench/SqlTextBenchKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

class TPlanData : public sqlbench::TSqlTextBench {
public:
  // aPeerFirst: SQLite's tables are made before ours, so that our set-up is the last work of the
  // process before its first query, as SQLite's is otherwise.
  explicit TPlanData(bool aPeerFirst) {
    Trees = sqlbench::EnvInt("KORVI_BENCH_PLAN_TREES", 100000);
    const char* streets[] = {"na Bělidle", "Na Příkopě", "nad Lesem", "na Slupi", "Karlova", "náměstí Míru",
                             "naproti", "Bělehradská", "Chodská", "Hybernská", "Cejl"};
    auto tree = [&](int i) {
      return std::vector<TVariant>{i, i % 10 + 1, i / 10 % 10, i % 50, streets[i % 11], i, i % 300};
    };
    auto op = [&](int i) { return std::vector<TVariant>{i, i % 240 + 1, i % Trees + 1}; };
    auto district = [](int i) { return std::vector<TVariant>{i, "obvod " + std::to_string(i), i == 7}; };
    auto taxon = [](int i) { return std::vector<TVariant>{i, "taxon " + std::to_string(i)}; };
    auto link = [](int i) {
      return std::vector<TVariant>{i, i % 20 < 16 ? "" : i % 20 < 19 ? "Archiv" : "Jiny"};
    };
    const std::vector<std::string> tables = {
        "CREATE TABLE trees (id INTEGER, kind INTEGER, level INTEGER, district_id INTEGER, street VARCHAR(30),"
        " tree_id INTEGER, taxon_id INTEGER)",
        "CREATE TABLE ops (op_id INTEGER, op_code INTEGER, tree_id INTEGER)",
        "CREATE TABLE districts (district_id INTEGER, name VARCHAR(20), active BOOLEAN)",
        "CREATE TABLE taxa (taxon_id INTEGER, name VARCHAR(20))",
        "CREATE TABLE links (link_id INTEGER, site VARCHAR(12))"};
    const std::vector<std::string> indices = {
        "CREATE INDEX ix_trees_key ON trees (kind, level)", "CREATE INDEX ix_trees_tree ON trees (tree_id)",
        "CREATE INDEX ix_trees_street ON trees (street)", "CREATE INDEX ix_trees_district ON trees (district_id)",
        "CREATE INDEX ix_trees_taxon ON trees (taxon_id)", "CREATE INDEX ix_ops_tree ON ops (tree_id)",
        "CREATE INDEX ix_ops_id ON ops (op_id)", "CREATE INDEX ix_districts ON districts (district_id)",
        "CREATE INDEX ix_taxa ON taxa (taxon_id)"};
    // KORVI_BENCH_PLAN_LAYOUT=app makes the tables as the application's access layer makes its
    // own (blocks of 8 KiB, enciphered by the system's engine, the street's key in the Czech
    // collation); "app-variable" the same with variable-length records. Only the file size
    // figure is meant for these: the pairs' aims are set for the default layout.
    Layout = std::getenv("KORVI_BENCH_PLAN_LAYOUT") ? std::getenv("KORVI_BENCH_PLAN_LAYOUT") : "";
    std::vector<std::string> made = tables, keys = indices;
    if (Layout == "app" || Layout == "app-variable") {
      const std::string options = std::string(" BLOCKSIZE 8") +
                                  (Layout == "app-variable" ? " STORAGE ENGINE 'Variable'" : "") +
                                  " ENCRYPTION ENGINE 'Qeld' ENCRYPT WITH '" + kPassword + "' (";
      for (std::string& t : made) t.replace(t.find(" ("), 2, options);
      // The session opens the enciphered tables with their key, as the access layer's does.
      Session->PasswordAdd(kPassword);
      for (std::string& k : keys)
        if (k.find("(street)") != std::string::npos) k.replace(k.find("(street)"), 8, "(street COLLATE 'Czech')");
    }
    auto ours = [&] {
      for (const std::string& t : made) Run(t);
      // KORVI_BENCH_PLAN_INDICES_FIRST=1 makes the indices before the rows, as the application's
      // tables have them when their rows come (each key inserted with its record).
      const bool indicesFirst = sqlbench::EnvInt("KORVI_BENCH_PLAN_INDICES_FIRST", 0) != 0;
      if (indicesFirst)
        for (const std::string& t : keys) Run(t);
      Fill("trees", Trees, [&](int i) { return tree(i + 1); });
      Fill("ops", 3 * Trees, [&](int i) { return op(i + 1); });
      Fill("districts", 50, district);
      Fill("taxa", 300, taxon);
      Fill("links", Trees, link);
      if (!indicesFirst)
        for (const std::string& t : keys) Run(t);
    };
    auto peer = [&] {
#ifdef KORVI_BENCH_SQLITE
      // LIKE tells case apart, as ours does, so that its index serves a prefix.
      Lite->Exec("PRAGMA case_sensitive_like = ON");
      for (const std::string& t : tables) Lite->Exec(t);
      auto bind = [](sqlite3_stmt* st, const std::vector<TVariant>& aRow) {
        for (std::size_t c = 0; c < aRow.size(); ++c) {
          const int k = static_cast<int>(c) + 1;
          if (aRow[c].IsString()) sqlite3_bind_text(st, k, aRow[c].AsString().c_str(), -1, SQLITE_TRANSIENT);
          else sqlite3_bind_int64(st, k, aRow[c].AsInt64());
        }
    };
    LiteFill("trees", Trees, 7, [&](sqlite3_stmt* st, int i) { bind(st, tree(i + 1)); });
    LiteFill("ops", 3 * Trees, 3, [&](sqlite3_stmt* st, int i) { bind(st, op(i + 1)); });
    LiteFill("districts", 50, 3, [&](sqlite3_stmt* st, int i) { bind(st, district(i)); });
    LiteFill("taxa", 300, 2, [&](sqlite3_stmt* st, int i) { bind(st, taxon(i)); });
    LiteFill("links", Trees, 2, [&](sqlite3_stmt* st, int i) { bind(st, link(i)); });
    for (const std::string& t : indices) Lite->Exec(t);
    Lite->Exec("ANALYZE");
#endif
    };
    if (aPeerFirst) peer();
    ours();
    if (!aPeerFirst) peer();
  }

  // Compiles and runs the text, reads every row of its result; the plan is printed the first time.
  std::int64_t Query(const std::string& aCase, const std::string& aText) {
    std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(aText);
    auto* q = dynamic_cast<TnxSqlTableExp*>(b->StatementList().front());
    if (!q) throw std::runtime_error("no query: " + aText);
    b->BindDatabase(Proxy, nullptr);
    ++Context->ContextID;
    const std::int64_t n = ReadAll(q->GetResultTable(Context.get(), true));
    static std::mutex lock;
    static std::set<std::string> printed;
    std::lock_guard<std::mutex> guard(lock);
    if (printed.insert(aCase).second) {
      std::cerr << aCase << " plan:";
      for (const std::string& l : nxSqlQueryPlan(q)) std::cerr << "\n    " << l;
      std::cerr << "\n";
    }
    return n;
  }

  // The query compiled and bound once, for runs of the same statement (Prepared).
  struct TPrepared {
    std::unique_ptr<TnxSqlBlock> Block;
    TnxSqlTableExp* Query = nullptr;
  };
  TPrepared Prepare(const std::string& aText) {
    TPrepared p;
    p.Block = nxSqlCompile(aText);
    p.Query = dynamic_cast<TnxSqlTableExp*>(p.Block->StatementList().front());
    if (!p.Query) throw std::runtime_error("no query: " + aText);
    p.Block->BindDatabase(Proxy, nullptr);
    return p;
  }
  // Runs the prepared query again (a new context, as a new execution of a statement has) and
  // reads every row of its result.
  std::int64_t RunPrepared(TPrepared& aPrepared) {
    ++Context->ContextID;
    return ReadAll(aPrepared.Query->GetResultTable(Context.get(), true));
  }

  int Trees = 0;
  std::string Layout;
  static constexpr const char* kPassword = "bench";
};

// The first call makes the data; aPeerFirst as the constructor's.
TPlanData& PlanData(bool aPeerFirst = false) {
  static TPlanData d(aPeerFirst);
  return d;
}

// The shapes: the same text on both sides, but for TOP (SQLite: LIMIT).
const char* const kStreetBelow = "SELECT id FROM trees WHERE street < 'B'";
const char* const kStreetBetween = "SELECT id FROM trees WHERE street >= 'na' AND street < 'nad'";
const char* const kNarrowerRange = "SELECT id FROM trees WHERE kind = 3 AND tree_id < 1500";
const char* const kOrOfEqualities = "SELECT id FROM trees WHERE (kind = 3 OR kind = 2) AND level < 5";
const char* const kImpliedEquality =
    "SELECT t.id, d.name FROM trees t, districts d WHERE t.district_id = d.district_id AND d.district_id = 5";
const char* const kOuterJoinOnFilter =
    "SELECT t.id, o.op_id FROM trees t LEFT JOIN ops o ON o.tree_id = t.tree_id AND o.op_id <= 60";
const char* const kOuterJoinOuterFilter =
    "SELECT t.id, o.op_id FROM trees t LEFT JOIN ops o ON o.tree_id = t.tree_id AND t.kind = 130 AND t.level = 1";
const char* const kInSubquery = "SELECT id FROM trees WHERE taxon_id IN (SELECT taxon_id FROM taxa WHERE name = 'taxon 5')";
const char* const kDistinctTop = "SELECT DISTINCT TOP 3 kind FROM trees ORDER BY kind";
const char* const kDistinctTopLite = "SELECT DISTINCT kind FROM trees ORDER BY kind LIMIT 3";
const char* const kHavingOnGroup = "SELECT kind, level, COUNT(*) FROM trees GROUP BY kind, level HAVING kind = 2";
const char* const kStreetPrefix = "SELECT id FROM trees WHERE street LIKE 'Na %'";
const char* const kNegation = "SELECT id FROM trees WHERE NOT kind = 1 AND level = 7";
const char* const kThreeTables =
    "SELECT t.id, o.op_id FROM trees t, ops o, districts d WHERE o.tree_id = t.tree_id AND t.district_id = d.district_id"
    " AND d.active";
// Three tables where the largest has the narrowest filter of its own: two trees by their key.
const char* const kThreeTablesByKey =
    "SELECT t.id, o.op_id, d.name FROM ops o, trees t, districts d WHERE o.tree_id = t.tree_id AND t.district_id ="
    " d.district_id AND d.name LIKE 'obvod%' AND t.tree_id IN (77, 4078)";
const char* const kInTwoLevelsUp =
    "SELECT t.id FROM trees t WHERE t.id <= 100 AND t.tree_id IN (SELECT o.tree_id FROM ops o WHERE o.op_id < 3000 AND"
    " o.op_code IN (SELECT o2.op_code FROM ops o2 WHERE o2.tree_id = t.tree_id))";
// Small statements: a comparison with ALL of no rows on the row of one taxon (SQLite has no ALL:
// the same test spelt with NOT EXISTS), and one taxon's name by its key.
const char* const kAllOfNone = "SELECT CASE WHEN 5 > ALL (SELECT taxon_id FROM taxa WHERE taxon_id < 0) THEN 1 ELSE 0 END FROM taxa WHERE taxon_id = 77";
const char* const kAllOfNoneLite =
    "SELECT CASE WHEN NOT EXISTS (SELECT 1 FROM taxa WHERE taxon_id < 0 AND NOT (5 > taxon_id)) THEN 1 ELSE 0 END FROM taxa"
    " WHERE taxon_id = 77";
const char* const kOneTaxon = "SELECT name FROM taxa WHERE taxon_id = 77";
// A text column's OR of equalities and IN list: through the street's index at each value, and on
// the records' bytes where no index serves (the stores of the document links).
const char* const kStreetOr = "SELECT id FROM trees WHERE street = 'Karlova' OR street = 'Cejl'";
const char* const kStreetIn = "SELECT id FROM trees WHERE street IN ('Karlova', 'Cejl', 'naproti')";
const char* const kSiteOr = "SELECT link_id FROM links WHERE (site = '') OR (site = 'Archiv')";
const char* const kSiteIn = "SELECT link_id FROM links WHERE site IN ('Archiv', 'Jiny')";

// Our side: compiles the text and reads every row of the result, no transaction.
void OursPlan(benchmark::State& state, const std::string& aCase, const std::string& aText, const std::string& aLite) {
  TPlanData& d = PlanData();
  std::int64_t n = 0;
  for (auto _ : state) n = d.Query(aCase, aText);
#ifdef KORVI_BENCH_SQLITE
  sqlbench::SameWork(state, n, d.LiteRows(aLite));
#else
  (void)aLite;
  state.counters["rows"] = static_cast<double>(n);
#endif
}
void OursPlan(benchmark::State& state, const std::string& aCase, const std::string& aText) {
  OursPlan(state, aCase, aText, aText);
}
#ifdef KORVI_BENCH_SQLITE
// SQLite's side: prepares the same text and steps through every row, no transaction.
void LitePlan(benchmark::State& state, const std::string& aText) {
  TPlanData& d = PlanData();
  std::int64_t n = 0;
  for (auto _ : state) n = d.LiteRows(aText);
  state.counters["rows"] = static_cast<double>(n);
}
#endif

// Both: streets below 'B', a range of the street index (no row).
void BM_PlanStreetBelow(benchmark::State& state) { OursPlan(state, "StreetBelow", kStreetBelow); }
// aim: 2.0
BENCHMARK(BM_PlanStreetBelow)->Unit(benchmark::kMillisecond);
// Both: the streets from 'na' below 'nad' (four of the eleven by their bytes).
void BM_PlanStreetBetween(benchmark::State& state) { OursPlan(state, "StreetBetween", kStreetBetween); }
// aim: 2.0
BENCHMARK(BM_PlanStreetBetween)->Unit(benchmark::kMillisecond);
// Both: kind's equality holds 10 000 entries, tree_id's range 1 499: the range is read.
void BM_PlanNarrowerRange(benchmark::State& state) { OursPlan(state, "NarrowerRange", kNarrowerRange); }
// aim: 2.0
BENCHMARK(BM_PlanNarrowerRange)->Unit(benchmark::kMillisecond);
// Both: two kinds read at each value of the list.
void BM_PlanOrOfEqualities(benchmark::State& state) { OursPlan(state, "OrOfEqualities", kOrOfEqualities); }
// aim: 2.0
BENCHMARK(BM_PlanOrOfEqualities)->Unit(benchmark::kMillisecond);
// Both: district 5's trees through their index, by the equality the join implies.
void BM_PlanImpliedEquality(benchmark::State& state) { OursPlan(state, "ImpliedEquality", kImpliedEquality); }
// aim: 2.0
BENCHMARK(BM_PlanImpliedEquality)->Unit(benchmark::kMillisecond);
// Both: every tree with its operations among the first 60.
void BM_PlanOuterJoinOnFilter(benchmark::State& state) { OursPlan(state, "OuterJoinOnFilter", kOuterJoinOnFilter); }
// aim: 2.0
BENCHMARK(BM_PlanOuterJoinOnFilter)->Unit(benchmark::kMillisecond);
// Both: every tree, its operations only where its kind and level match (none does).
void BM_PlanOuterJoinOuterFilter(benchmark::State& state) { OursPlan(state, "OuterJoinOuterFilter", kOuterJoinOuterFilter); }
// aim: 2.0
BENCHMARK(BM_PlanOuterJoinOuterFilter)->Unit(benchmark::kMillisecond);
// Both: the trees of one taxon found by its name in a sub-query.
void BM_PlanInSubquery(benchmark::State& state) { OursPlan(state, "InSubquery", kInSubquery); }
// aim: 2.0
BENCHMARK(BM_PlanInSubquery)->Unit(benchmark::kMillisecond);
// Both: the first three kinds.
void BM_PlanDistinctTop(benchmark::State& state) { OursPlan(state, "DistinctTop", kDistinctTop, kDistinctTopLite); }
// aim: 2.0
BENCHMARK(BM_PlanDistinctTop)->Unit(benchmark::kMillisecond);
// Both: the groups of kind 2.
void BM_PlanHavingOnGroup(benchmark::State& state) { OursPlan(state, "HavingOnGroup", kHavingOnGroup); }
// aim: 2.0
BENCHMARK(BM_PlanHavingOnGroup)->Unit(benchmark::kMillisecond);

// Both: the streets that begin with "Na " (case-sensitive), a range of the street index.
void BM_PlanStreetPrefix(benchmark::State& state) { OursPlan(state, "StreetPrefix", kStreetPrefix); }
// aim: 2.0
BENCHMARK(BM_PlanStreetPrefix)->Unit(benchmark::kMillisecond);
// Both: the trees of level 7 of every kind but 1.
void BM_PlanNegation(benchmark::State& state) { OursPlan(state, "Negation", kNegation); }
// aim: 2.0
BENCHMARK(BM_PlanNegation)->Unit(benchmark::kMillisecond);
// Both: the operations of the trees of the one active district.
void BM_PlanThreeTables(benchmark::State& state) { OursPlan(state, "ThreeTables", kThreeTables); }
// aim: 2.0
BENCHMARK(BM_PlanThreeTables)->Unit(benchmark::kMillisecond);
// Both: the two trees drive, their districts and operations looked up through their indices
// (the districts' filter keeps them all: driven by them, every tree of every district is read).
void BM_PlanThreeTablesByKey(benchmark::State& state) { OursPlan(state, "ThreeTablesByKey", kThreeTablesByKey); }
// aim: 2.0
BENCHMARK(BM_PlanThreeTablesByKey)->Unit(benchmark::kMillisecond);
// Both: the first 100 trees whose tree_id an operation among the first 3 000 has with a code that
// an operation of the same tree has.
void BM_PlanInTwoLevelsUp(benchmark::State& state) { OursPlan(state, "InTwoLevelsUp", kInTwoLevelsUp); }
// aim: 2.0
BENCHMARK(BM_PlanInTwoLevelsUp)->Unit(benchmark::kMillisecond);

// Both: the trees of two streets, and of three, through the street's index.
void BM_PlanStreetOr(benchmark::State& state) { OursPlan(state, "StreetOr", kStreetOr); }
// aim: 2.0
BENCHMARK(BM_PlanStreetOr)->Unit(benchmark::kMillisecond);
void BM_PlanStreetIn(benchmark::State& state) { OursPlan(state, "StreetIn", kStreetIn); }
// aim: 2.0
BENCHMARK(BM_PlanStreetIn)->Unit(benchmark::kMillisecond);
// Both: the links of two stores, every link read (no index on the store).
void BM_PlanSiteOr(benchmark::State& state) { OursPlan(state, "SiteOr", kSiteOr); }
// aim: 2.0
BENCHMARK(BM_PlanSiteOr)->Unit(benchmark::kMillisecond);
void BM_PlanSiteIn(benchmark::State& state) { OursPlan(state, "SiteIn", kSiteIn); }
// aim: 2.0
BENCHMARK(BM_PlanSiteIn)->Unit(benchmark::kMillisecond);

// Both: the statement prepared once outside the loop; each iteration runs it and reads its row.
void BM_PlanPreparedAllOfNone(benchmark::State& state) {
  TPlanData& d = PlanData();
  TPlanData::TPrepared p = d.Prepare(kAllOfNone);
  std::int64_t n = 0;
  for (auto _ : state) n = d.RunPrepared(p);
  sqlbench::SameWork(state, n, 1);
}
// aim: 2.0
BENCHMARK(BM_PlanPreparedAllOfNone)->Unit(benchmark::kMicrosecond);
void BM_PlanPreparedLookup(benchmark::State& state) {
  TPlanData& d = PlanData();
  TPlanData::TPrepared p = d.Prepare(kOneTaxon);
  std::int64_t n = 0;
  for (auto _ : state) n = d.RunPrepared(p);
  sqlbench::SameWork(state, n, 1);
}
// aim: 2.0
BENCHMARK(BM_PlanPreparedLookup)->Unit(benchmark::kMicrosecond);

// Both: the first query of the process, compiled (prepared) and read once; meaningful only as the
// first case a process runs. Each side's own set-up is the last work before it (ours makes the
// peer's tables first), so that neither side meets caches the other one's set-up filled. The minor page faults it takes are counted beside its time (both
// sides read the count alike, inside the timing), which tells code and memory met for the first
// time apart from the cold caches of a long path.
bool gOursQueried = false, gLiteQueried = false;
long MinorFaults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}
void BM_PlanFirstQuery(benchmark::State& state) {
  TPlanData& d = PlanData(true);
  if (gOursQueried) {
    state.SkipWithError("not the first query of this process: run this case alone");
    return;
  }
  std::int64_t n = 0;
  long faults = 0;
  for (auto _ : state) {
    gOursQueried = true;
    faults = MinorFaults();
    n = d.Rows(kOneTaxon);
    faults = MinorFaults() - faults;
  }
  state.counters["faults"] = static_cast<double>(faults);
  sqlbench::SameWork(state, n, 1);
}
// aim: 3.0
BENCHMARK(BM_PlanFirstQuery)->Unit(benchmark::kMillisecond)->Iterations(1);

#ifdef KORVI_BENCH_SQLITE
// SQLite's prepared statement: stepped to its end and reset.
void LitePrepared(benchmark::State& state, const char* aText) {
  TPlanData& d = PlanData();
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(d.Lite->Db, aText, -1, &st, nullptr) != SQLITE_OK) {
    state.SkipWithError(sqlite3_errmsg(d.Lite->Db));
    return;
  }
  std::int64_t n = 0, sum = 0;
  for (auto _ : state) {
    n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      ++n;
      for (int i = 0; i < sqlite3_column_count(st); ++i) sum += sqlite3_column_bytes(st, i);
    }
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  benchmark::DoNotOptimize(sum);
  state.counters["rows"] = static_cast<double>(n);
}
void BM_PlanPreparedAllOfNone_Sqlite(benchmark::State& state) { LitePrepared(state, kAllOfNoneLite); }
BENCHMARK(BM_PlanPreparedAllOfNone_Sqlite)->Unit(benchmark::kMicrosecond);
void BM_PlanPreparedLookup_Sqlite(benchmark::State& state) { LitePrepared(state, kOneTaxon); }
BENCHMARK(BM_PlanPreparedLookup_Sqlite)->Unit(benchmark::kMicrosecond);
void BM_PlanFirstQuery_Sqlite(benchmark::State& state) {
  TPlanData& d = PlanData();
  if (gLiteQueried) {
    state.SkipWithError("not the first query of this process: run this case alone");
    return;
  }
  std::int64_t n = 0;
  long faults = 0;
  for (auto _ : state) {
    gLiteQueried = true;
    faults = MinorFaults();
    n = d.LiteRows(kOneTaxon);
    faults = MinorFaults() - faults;
  }
  state.counters["faults"] = static_cast<double>(faults);
  state.counters["rows"] = static_cast<double>(n);
}
BENCHMARK(BM_PlanFirstQuery_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(1);
void BM_PlanStreetPrefix_Sqlite(benchmark::State& state) { LitePlan(state, kStreetPrefix); }
BENCHMARK(BM_PlanStreetPrefix_Sqlite)->Unit(benchmark::kMillisecond);
void BM_PlanNegation_Sqlite(benchmark::State& state) { LitePlan(state, kNegation); }
BENCHMARK(BM_PlanNegation_Sqlite)->Unit(benchmark::kMillisecond);
void BM_PlanThreeTables_Sqlite(benchmark::State& state) { LitePlan(state, kThreeTables); }
BENCHMARK(BM_PlanThreeTables_Sqlite)->Unit(benchmark::kMillisecond);
void BM_PlanThreeTablesByKey_Sqlite(benchmark::State& state) { LitePlan(state, kThreeTablesByKey); }
BENCHMARK(BM_PlanThreeTablesByKey_Sqlite)->Unit(benchmark::kMillisecond);
void BM_PlanInTwoLevelsUp_Sqlite(benchmark::State& state) { LitePlan(state, kInTwoLevelsUp); }
BENCHMARK(BM_PlanInTwoLevelsUp_Sqlite)->Unit(benchmark::kMillisecond);
void BM_PlanStreetBelow_Sqlite(benchmark::State& state) { LitePlan(state, kStreetBelow); }
BENCHMARK(BM_PlanStreetBelow_Sqlite)->Unit(benchmark::kMillisecond);
void BM_PlanStreetBetween_Sqlite(benchmark::State& state) { LitePlan(state, kStreetBetween); }
BENCHMARK(BM_PlanStreetBetween_Sqlite)->Unit(benchmark::kMillisecond);
void BM_PlanNarrowerRange_Sqlite(benchmark::State& state) { LitePlan(state, kNarrowerRange); }
BENCHMARK(BM_PlanNarrowerRange_Sqlite)->Unit(benchmark::kMillisecond);
void BM_PlanOrOfEqualities_Sqlite(benchmark::State& state) { LitePlan(state, kOrOfEqualities); }
BENCHMARK(BM_PlanOrOfEqualities_Sqlite)->Unit(benchmark::kMillisecond);
void BM_PlanImpliedEquality_Sqlite(benchmark::State& state) { LitePlan(state, kImpliedEquality); }
BENCHMARK(BM_PlanImpliedEquality_Sqlite)->Unit(benchmark::kMillisecond);
void BM_PlanOuterJoinOnFilter_Sqlite(benchmark::State& state) { LitePlan(state, kOuterJoinOnFilter); }
BENCHMARK(BM_PlanOuterJoinOnFilter_Sqlite)->Unit(benchmark::kMillisecond);
void BM_PlanOuterJoinOuterFilter_Sqlite(benchmark::State& state) { LitePlan(state, kOuterJoinOuterFilter); }
BENCHMARK(BM_PlanOuterJoinOuterFilter_Sqlite)->Unit(benchmark::kMillisecond);
void BM_PlanInSubquery_Sqlite(benchmark::State& state) { LitePlan(state, kInSubquery); }
BENCHMARK(BM_PlanInSubquery_Sqlite)->Unit(benchmark::kMillisecond);
void BM_PlanDistinctTop_Sqlite(benchmark::State& state) { LitePlan(state, kDistinctTopLite); }
BENCHMARK(BM_PlanDistinctTop_Sqlite)->Unit(benchmark::kMillisecond);
void BM_PlanHavingOnGroup_Sqlite(benchmark::State& state) { LitePlan(state, kHavingOnGroup); }
BENCHMARK(BM_PlanHavingOnGroup_Sqlite)->Unit(benchmark::kMillisecond);
void BM_PlanStreetOr_Sqlite(benchmark::State& state) { LitePlan(state, kStreetOr); }
BENCHMARK(BM_PlanStreetOr_Sqlite)->Unit(benchmark::kMillisecond);
void BM_PlanStreetIn_Sqlite(benchmark::State& state) { LitePlan(state, kStreetIn); }
BENCHMARK(BM_PlanStreetIn_Sqlite)->Unit(benchmark::kMillisecond);
void BM_PlanSiteOr_Sqlite(benchmark::State& state) { LitePlan(state, kSiteOr); }
BENCHMARK(BM_PlanSiteOr_Sqlite)->Unit(benchmark::kMillisecond);
void BM_PlanSiteIn_Sqlite(benchmark::State& state) { LitePlan(state, kSiteIn); }
BENCHMARK(BM_PlanSiteIn_Sqlite)->Unit(benchmark::kMillisecond);
#endif

// The bytes both sides keep the same rows and indices in: our table files (each file's blocks
// counted by kind on stderr, once) and SQLite's database as VACUUM leaves it (a copy made by
// VACUUM INTO, so that the database the pairs read stays as it was). No pair: the counters are
// the figures ("ours_MB", "sqlite_MB", "ratio").
void BM_PlanFileBytes(benchmark::State& state) {
  TPlanData& d = PlanData();
  std::int64_t ours = 0;
  static std::once_flag printed;
  for (auto _ : state) {
    ours = 0;
    std::string text;
    // The engine holds its files open and locked: each is counted in a copy of what it wrote.
    TTempFolder copies;
    for (const auto& e : std::filesystem::directory_iterator(d.Dir.Path)) {
      if (!e.is_regular_file() || e.path().extension() != ".nx1") continue;
      const std::string copy = copies.File(e.path().filename().string());
      std::filesystem::copy_file(e.path(), copy);
      const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(copy));
      ours += bytes;
      // The routines' dictionary tables have a key of their own: their bytes count, unseen.
      if (e.path().filename().string().rfind("$SQL$", 0) == 0) {
        text += e.path().filename().string() + ": " + std::to_string(bytes) + " bytes in the file\n";
        continue;
      }
      text += e.path().filename().string() + ": " + CensusTableFile(copy, {TPlanData::kPassword}).Text();
    }
    std::call_once(printed, [&] { std::cerr << text; });
  }
  state.counters["ours_MB"] = double(ours) / 1e6;
#ifdef KORVI_BENCH_SQLITE
  const std::string copy = d.Dir.Path + "/vacuumed.db";
  std::filesystem::remove(copy);
  d.Lite->Exec("VACUUM INTO '" + copy + "'");
  const double lite = double(std::filesystem::file_size(copy));
  std::filesystem::remove(copy);
  state.counters["sqlite_MB"] = lite / 1e6;
  state.counters["ratio"] = double(ours) / lite;
#endif
}
BENCHMARK(BM_PlanFileBytes)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
