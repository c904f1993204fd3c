// Queries of the SQL evaluation against SQLite on the same data: a join of the big table
// (KORVI_BENCH_BIG rows, 1 000 000 by default) with the small one (KORVI_BENCH_SMALL, 100 000) on an
// indexed and on an unindexed key, GROUP BY with SUM and COUNT into 1 000 groups, ORDER BY with
// TOP 10, DISTINCT, and UNION, EXCEPT and INTERSECT of two halves of the small table. Each side
// reads every row of its result. Both sides keep their tables on disk, in files of one temporary
// folder, with page caches of the same size (bench/SqlBenchKit.h).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include "bench/SqlBenchKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

// Big(Id, K, V) with K in 0..Small-1 and V in 0..999; Small(K, Title) twice, with and without an
// index on K; the same tables in SQLite.
class TData : public sqlbench::TSqlBenchQueryData {
public:
  TData()
      : TSqlBenchQueryData(sqlbench::EnvInt("KORVI_BENCH_BIG", 1000000), sqlbench::EnvInt("KORVI_BENCH_SMALL", 100000),
                           sqlbench::EnvInt("KORVI_BENCH_SMALL", 100000)) {
    nxSqlRegisterTableExpNodes();
    Block = std::make_unique<TnxSqlBlock>(nullptr);
    Block->BindDatabase(Proxy, nullptr);
    Context = std::make_unique<TnxSqlContext>(Proxy, 45000.5, nullptr);
    // SQLite's planner would build an index of its own for the unindexed join: it may.
  }

#ifdef KORVI_BENCH_SQLITE
  std::int64_t LiteRows(const std::string& s) { return Lite->Rows(s); }
#endif

  // Runs the query tree; reads every row of its result.
  std::int64_t Rows(TnxSqlTableExp* aQuery) {
    ++Context->ContextID;
    return ReadAll(aQuery->GetResultTable(Context.get(), true));
  }

  std::unique_ptr<TnxSqlBlock> Block;
  std::unique_ptr<TnxSqlContext> Context;
};

TData& Data() {
  static TData d;
  return d;
}

// ---- Trees ---------------------------------------------------------------------------------------------

TnxSqlSimpleExpression* Col(const std::string& aName, const std::string& aTable = "") {
  auto* r = new TnxSqlFieldRef(nullptr);
  r->SetFieldNameStr(aName);
  if (!aTable.empty()) r->SetTableNameStr(aTable);
  auto* f = new TnxSqlFacColumn(nullptr);
  f->SetOperand(r);
  return nxSqlExprOfFactor(nullptr, f);
}
TnxSqlSimpleExpression* IntLit(long long v) {
  auto* l = new TnxSqlIntegerLiteral(nullptr);
  l->FValue = v;
  return nxSqlExprOfLiteral(nullptr, l);
}
TnxSqlSimpleExpression* Agg(TnxSQLAggFunction aFn, TnxSqlSimpleExpression* aArg) {
  auto* a = new TnxSqlAggregate(nullptr);
  a->FAgFunction = aFn;
  if (aArg) a->SetSimpleExpression(aArg);
  auto* f = new TnxSqlFacAgg(nullptr);
  f->SetOperand(a);
  return nxSqlExprOfFactor(nullptr, f);
}
TnxSqlTableRef* Ref(const std::string& aName, const std::string& aAlias) {
  auto* r = new TnxSqlTableRef(nullptr);
  r->FTableNameStr = aName;
  r->FAliasStr = aAlias;
  return r;
}
TnxSqlSELECT* Select(const std::vector<TnxSqlSimpleExpression*>& aItems, const std::vector<TnxSqlTableRef*>& aFrom,
                     TnxSqlCondExp* aWhere = nullptr) {
  auto* s = new TnxSqlSELECT(nullptr);
  auto* list = new TnxSqlSelectionList(nullptr);
  for (TnxSqlSimpleExpression* e : aItems) {
    auto* sel = new TnxSqlSelection(list);
    sel->SetSimpleExpression(e);
    list->Add(sel);
  }
  s->SetSelectionList(list);
  auto* from = new TnxSqlTableRefList(nullptr);
  for (TnxSqlTableRef* r : aFrom) from->Add(r);
  s->SetTableRefList(from);
  if (aWhere) s->SetCondExpWhere(aWhere);
  return s;
}
TnxSqlCondExp* Cmp(TnxSqlSimpleExpression* a, TnxSqlRelOp op, TnxSqlSimpleExpression* b) {
  return nxSqlCondOfPredicate(nullptr, nxSqlComparison(nullptr, a, op, b));
}
std::unique_ptr<TnxSqlTableExp> Statement(TnxSqlNode* aOperand) {
  auto te = std::make_unique<TnxSqlTableExp>(Data().Block.get());
  te->SetOperand(aOperand);
  return te;
}

void Report(benchmark::State& state, std::int64_t aRows) { state.counters["rows"] = static_cast<double>(aRows); }

// ---- Joins ---------------------------------------------------------------------------------------------

void Join(benchmark::State& state, const char* aSmall) {
  TData& d = Data();
  std::int64_t n = 0;
  for (auto _ : state) {
    auto q = Statement(Select({Col("Id", "b"), Col("Title", "s")}, {Ref("Big", "b"), Ref(aSmall, "s")},
                              Cmp(Col("K", "b"), roEQ, Col("K", "s"))));
    n = d.Rows(q.get());
  }
  Report(state, n);
}
void BM_JoinIndexed(benchmark::State& state) { Join(state, "SmallIdx"); }
void BM_JoinUnindexed(benchmark::State& state) { Join(state, "SmallNoIdx"); }

void BM_GroupBySumCount(benchmark::State& state) {
  TData& d = Data();
  std::int64_t n = 0;
  for (auto _ : state) {
    auto* s = Select({Col("V"), Agg(agSum, Col("K")), Agg(agCount, nullptr)}, {Ref("Big", "")});
    auto* g = new TnxSqlGroupColumnList(nullptr);
    g->Add(Col("V"));
    s->SetGroupColumnList(g);
    n = d.Rows(Statement(s).get());
  }
  Report(state, n);
}

void BM_OrderByTop10(benchmark::State& state) {
  TData& d = Data();
  std::int64_t n = 0;
  for (auto _ : state) {
    auto* s = Select({Col("Id"), Col("V")}, {Ref("Big", "")});
    auto* o = new TnxSqlOrderList(nullptr);
    auto* item = new TnxSqlOrderItem(nullptr);
    auto* c = new TnxSqlOrderColumn(nullptr);
    c->FFieldName = "V";
    item->SetColumn(c);
    o->Add(item);
    s->SetOrderList(o);
    s->FFixedLimitInt = 10;
    n = d.Rows(Statement(s).get());
  }
  Report(state, n);
}

void BM_Distinct(benchmark::State& state) {
  TData& d = Data();
  std::int64_t n = 0;
  for (auto _ : state) {
    auto* s = Select({Col("K")}, {Ref("Big", "")});
    s->FDistinct = true;
    n = d.Rows(Statement(s).get());
  }
  Report(state, n);
}

// The set operations' pairs: each side runs its statement once before the timed runs. The first
// statement of a process pays once for what the process keeps afterwards (the first touch of the
// memory its hash tables and records live in, libraries' first use), which is not the operation
// and swung a single timed run of ours between 20 and 95 ms; SQLite's side is warmed the same way.
// Then three timed runs on both sides, each a new statement reading every row of its answer.
void SetOp(benchmark::State& state, TnxSqlSetOperator aOp) {
  TData& d = Data();
  auto run = [&] {
    // Two overlapping thirds of the small table.
    auto q = Statement(Select({Col("K"), Col("Title")}, {Ref("SmallNoIdx", "")},
                              Cmp(Col("K"), roL, IntLit(d.Small * 2 / 3))));
    q->AddTerm(aOp, false,
               Select({Col("K"), Col("Title")}, {Ref("SmallNoIdx", "")}, Cmp(Col("K"), roGE, IntLit(d.Small / 3))));
    return d.Rows(q.get());
  };
  std::int64_t n = run();
  for (auto _ : state) n = run();
  Report(state, n);
}
void BM_Union(benchmark::State& state) { SetOp(state, soUnion); }
void BM_Except(benchmark::State& state) { SetOp(state, soExcept); }
void BM_Intersect(benchmark::State& state) { SetOp(state, soIntersect); }

// Every pair: ours runs the query's tree (built in the loop, not parsed), SQLite prepares the
// same query from its text and runs it; both read every row of the answer, outside transactions.
// The join of Big with the small table on K, with an index on the small table's K and without.
// aim: 1.0
BENCHMARK(BM_JoinIndexed)->Unit(benchmark::kMillisecond)->Iterations(1);
// aim: 1.0
BENCHMARK(BM_JoinUnindexed)->Unit(benchmark::kMillisecond)->Iterations(1);
// SUM and COUNT over Big in 1 000 groups.
// aim: 1.0
BENCHMARK(BM_GroupBySumCount)->Unit(benchmark::kMillisecond)->Iterations(1);
// The 10 rows of Big with the least V, no index on V.
// aim: 1.0
BENCHMARK(BM_OrderByTop10)->Unit(benchmark::kMillisecond)->Iterations(1);
// The distinct K of Big.
// aim: 1.0
BENCHMARK(BM_Distinct)->Unit(benchmark::kMillisecond)->Iterations(1);
// UNION, EXCEPT and INTERSECT of two overlapping thirds of the small table, each side warmed by one
// untimed run and timed over three (see SetOp).
// aim: 1.0
BENCHMARK(BM_Union)->Unit(benchmark::kMillisecond)->Iterations(3);
// aim: 1.0
BENCHMARK(BM_Except)->Unit(benchmark::kMillisecond)->Iterations(3);
// aim: 1.0
BENCHMARK(BM_Intersect)->Unit(benchmark::kMillisecond)->Iterations(3);

#ifdef KORVI_BENCH_SQLITE
void Lite(benchmark::State& state, const std::string& aSql) {
  TData& d = Data();
  std::int64_t n = 0;
  for (auto _ : state) n = d.LiteRows(aSql);
  Report(state, n);
}
void BM_JoinIndexed_Sqlite(benchmark::State& state) {
  Lite(state, "SELECT b.Id, s.Title FROM Big b, SmallIdx s WHERE b.K = s.K");
}
void BM_JoinUnindexed_Sqlite(benchmark::State& state) {
  Lite(state, "SELECT b.Id, s.Title FROM Big b, SmallNoIdx s WHERE b.K = s.K");
}
void BM_GroupBySumCount_Sqlite(benchmark::State& state) { Lite(state, "SELECT V, SUM(K), COUNT(*) FROM Big GROUP BY V"); }
void BM_OrderByTop10_Sqlite(benchmark::State& state) { Lite(state, "SELECT Id, V FROM Big ORDER BY V LIMIT 10"); }
void BM_Distinct_Sqlite(benchmark::State& state) { Lite(state, "SELECT DISTINCT K FROM Big"); }
void SetOpLite(benchmark::State& state, const char* aOp) {
  TData& d = Data();
  const std::string sql = "SELECT K, Title FROM SmallNoIdx WHERE K < " + std::to_string(d.Small * 2 / 3) + " " + aOp +
                          " SELECT K, Title FROM SmallNoIdx WHERE K >= " + std::to_string(d.Small / 3);
  // Warmed once as ours is (see SetOp).
  d.LiteRows(sql);
  Lite(state, sql);
}
void BM_Union_Sqlite(benchmark::State& state) { SetOpLite(state, "UNION"); }
void BM_Except_Sqlite(benchmark::State& state) { SetOpLite(state, "EXCEPT"); }
void BM_Intersect_Sqlite(benchmark::State& state) { SetOpLite(state, "INTERSECT"); }

BENCHMARK(BM_JoinIndexed_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_JoinUnindexed_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GroupBySumCount_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OrderByTop10_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Distinct_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Union_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Except_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Intersect_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

}  // namespace

BENCHMARK_MAIN();
