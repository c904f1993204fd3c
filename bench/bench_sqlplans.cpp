// The planner's shapes of the application's queries compiled from text against SQLite on the same
// rows and indices: a text comparison of the street, an equality beside a narrower key range, an
// OR of equalities, an equality implied across a join, an outer join's ON filter on the inner
// table, IN over a sub-query, DISTINCT TOP in the index's order and HAVING on a grouping column.
// Each side compiles (prepares) its text and reads every row of its result outside any
// transaction; both must give the same number of rows. Our plan of each shape is printed once to
// stderr.
//
// trees(id, kind, level, district_id, street, tree_id, taxon_id): KORVI_BENCH_PLAN_TREES rows
// (100 000), kind 1 to 10, level 0 to 9, 50 districts, eleven streets (texts without a locale, as
// the application's statements make them); ops(op_id, op_code, tree_id): three per tree;
// districts(district_id, name): 50; taxa(taxon_id, name): 300. Indices: trees on (kind, level),
// tree_id, street, district_id and taxon_id; ops on tree_id and op_id; districts on district_id;
// taxa on taxon_id.

#include <benchmark/benchmark.h>

#include <cstdint>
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
  TPlanData() {
    Trees = sqlbench::EnvInt("KORVI_BENCH_PLAN_TREES", 100000);
    const char* streets[] = {"na Bělidle", "Na Příkopě", "nad Lesem", "na Slupi", "Karlova", "náměstí Míru",
                             "naproti", "Bělehradská", "Chodská", "Hybernská", "Cejl"};
    auto tree = [&](int i) {
      return std::vector<TVariant>{i, i % 10 + 1, i / 10 % 10, i % 50, streets[i % 11], i, i % 300};
    };
    auto op = [&](int i) { return std::vector<TVariant>{i, i % 240 + 1, i % Trees + 1}; };
    auto district = [](int i) { return std::vector<TVariant>{i, "obvod " + std::to_string(i)}; };
    auto taxon = [](int i) { return std::vector<TVariant>{i, "taxon " + std::to_string(i)}; };
    const std::vector<std::string> tables = {
        "CREATE TABLE trees (id INTEGER, kind INTEGER, level INTEGER, district_id INTEGER, street VARCHAR(30),"
        " tree_id INTEGER, taxon_id INTEGER)",
        "CREATE TABLE ops (op_id INTEGER, op_code INTEGER, tree_id INTEGER)",
        "CREATE TABLE districts (district_id INTEGER, name VARCHAR(20))",
        "CREATE TABLE taxa (taxon_id INTEGER, name VARCHAR(20))"};
    const std::vector<std::string> indices = {
        "CREATE INDEX ix_trees_key ON trees (kind, level)", "CREATE INDEX ix_trees_tree ON trees (tree_id)",
        "CREATE INDEX ix_trees_street ON trees (street)", "CREATE INDEX ix_trees_district ON trees (district_id)",
        "CREATE INDEX ix_trees_taxon ON trees (taxon_id)", "CREATE INDEX ix_ops_tree ON ops (tree_id)",
        "CREATE INDEX ix_ops_id ON ops (op_id)", "CREATE INDEX ix_districts ON districts (district_id)",
        "CREATE INDEX ix_taxa ON taxa (taxon_id)"};
    for (const std::string& t : tables) Run(t);
    Fill("trees", Trees, [&](int i) { return tree(i + 1); });
    Fill("ops", 3 * Trees, [&](int i) { return op(i + 1); });
    Fill("districts", 50, district);
    Fill("taxa", 300, taxon);
    for (const std::string& t : indices) Run(t);
#ifdef KORVI_BENCH_SQLITE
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
    LiteFill("districts", 50, 2, [&](sqlite3_stmt* st, int i) { bind(st, district(i)); });
    LiteFill("taxa", 300, 2, [&](sqlite3_stmt* st, int i) { bind(st, taxon(i)); });
    for (const std::string& t : indices) Lite->Exec(t);
    Lite->Exec("ANALYZE");
#endif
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

  int Trees = 0;
};

TPlanData& PlanData() {
  static TPlanData d;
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

#ifdef KORVI_BENCH_SQLITE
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
#endif

}  // namespace

BENCHMARK_MAIN();
