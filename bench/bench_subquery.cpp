// Sub-queries compiled from text against SQLite on the same data: IN over a plain query, a
// quantified comparison with a small query, a plain query as a value, and correlated EXISTS and
// correlated values on an indexed and on an unindexed inner table. Big(Id, K, V) has
// KORVI_BENCH_SUBQ_BIG rows (100 000 by default), Small(K, Title) KORVI_BENCH_SUBQ_SMALL (10 000),
// once with an index on K and once without. Each side reads every row of its result. Every pair
// is BM_Subquery<Case> and its twin BM_Subquery<Case>_Sqlite.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/SqlBenchKit.h"
#include "engine/sqlbuilder/nxsqlCompile.h"

using namespace korvi;
using namespace korvi::test;

namespace {

class TSubqData : public sqlbench::TSqlBenchQueryData {
public:
  TSubqData()
      : TSqlBenchQueryData(sqlbench::EnvInt("KORVI_BENCH_SUBQ_BIG", 100000), sqlbench::EnvInt("KORVI_BENCH_SUBQ_SMALL", 10000),
                           2 * sqlbench::EnvInt("KORVI_BENCH_SUBQ_SMALL", 10000)) {
    nxSqlInstallBuilder();
    nxSqlRegisterTableExpNodes();
    Context = std::make_unique<TnxSqlContext>(Proxy, 45000.5, nullptr);
    // Both sides read every table once before the timing, so that no case pays for pages the
    // others find in the cache.
    for (const char* t : {"Big", "SmallIdx", "SmallNoIdx"}) {
      const std::string all = std::string("SELECT * FROM ") + t;
      Rows(all);
#ifdef KORVI_BENCH_SQLITE
      LiteRows(all);
#endif
    }
  }

  // Compiles and runs the text; reads every row of its result.
  std::int64_t Rows(const std::string& aText) {
    std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(aText);
    auto* q = dynamic_cast<TnxSqlTableExp*>(b->StatementList().front());
    b->BindDatabase(Proxy, nullptr);
    ++Context->ContextID;
    return ReadAll(q->GetResultTable(Context.get(), true));
  }

#ifdef KORVI_BENCH_SQLITE
  std::int64_t LiteRows(const std::string& s) { return Lite->Rows(s); }
#endif

  std::unique_ptr<TnxSqlContext> Context;
};

TSubqData& SubqData() {
  static TSubqData d;
  return d;
}

// Each side compiles (SQLite: prepares) the text and reads every column of every row of its
// result, outside any transaction of its own and without writing anything: the same statement
// boundaries and no durable work on either side.
void RunOurs(benchmark::State& state, const char* aText) {
  TSubqData& d = SubqData();
  std::int64_t n = 0;
  for (auto _ : state) n = d.Rows(aText);
  state.counters["rows"] = static_cast<double>(n);
}
#ifdef KORVI_BENCH_SQLITE
void RunLite(benchmark::State& state, const char* aText) {
  TSubqData& d = SubqData();
  std::int64_t n = 0;
  for (auto _ : state) n = d.LiteRows(aText);
  state.counters["rows"] = static_cast<double>(n);
}
#define KORVI_SUBQ_LITE(aName, aText) \
  void aName(benchmark::State& state) { RunLite(state, aText); } \
  BENCHMARK(aName)->Unit(benchmark::kMillisecond)->Iterations(1);
#else
#define KORVI_SUBQ_LITE(aName, aText)
#endif

// The scan of Big with a constant where the others have a query: what the query itself adds.
// Both sides read Big whole and filter it by V.
void BM_SubqueryScanBaseline(benchmark::State& state) { RunOurs(state, "SELECT Id FROM Big WHERE V > 500"); }
// aim: 1.0
BENCHMARK(BM_SubqueryScanBaseline)->Unit(benchmark::kMillisecond)->Iterations(1);
KORVI_SUBQ_LITE(BM_SubqueryScanBaseline_Sqlite, "SELECT Id FROM Big WHERE V > 500")

// IN over a plain query: both sides read the query's rows once and test every row of Big against them.
void BM_SubqueryInPlain(benchmark::State& state) {
  RunOurs(state, "SELECT Id FROM Big WHERE K IN (SELECT K FROM SmallNoIdx WHERE Title < 't5')");
}
// aim: 1.0
BENCHMARK(BM_SubqueryInPlain)->Unit(benchmark::kMillisecond)->Iterations(1);
KORVI_SUBQ_LITE(BM_SubqueryInPlain_Sqlite, "SELECT Id FROM Big WHERE K IN (SELECT K FROM SmallNoIdx WHERE Title < 't5')")

// NOT IN over a plain query (no Null among its values, so both dialects give the same rows).
void BM_SubqueryNotInPlain(benchmark::State& state) {
  RunOurs(state, "SELECT Id FROM Big WHERE K NOT IN (SELECT K FROM SmallNoIdx)");
}
// aim: 1.0
BENCHMARK(BM_SubqueryNotInPlain)->Unit(benchmark::kMillisecond)->Iterations(1);
KORVI_SUBQ_LITE(BM_SubqueryNotInPlain_Sqlite, "SELECT Id FROM Big WHERE K NOT IN (SELECT K FROM SmallNoIdx)")

// A quantified comparison with a small query. SQLite has no ANY: it compares with the query's
// least value, which is what "> ANY" means over these rows (none of them Null).
void BM_SubqueryAnySmall(benchmark::State& state) {
  RunOurs(state, "SELECT Id FROM Big WHERE V > ANY (SELECT K FROM SmallNoIdx WHERE K < 100 AND K > 50)");
}
// aim: 1.0
BENCHMARK(BM_SubqueryAnySmall)->Unit(benchmark::kMillisecond)->Iterations(1);
KORVI_SUBQ_LITE(BM_SubqueryAnySmall_Sqlite,
                "SELECT Id FROM Big WHERE V > (SELECT MIN(K) FROM SmallNoIdx WHERE K < 100 AND K > 50)")

// A plain query as a value inside the filter of every row of Big.
void BM_SubqueryValuePlain(benchmark::State& state) {
  RunOurs(state, "SELECT Id FROM Big WHERE V > (SELECT MAX(K) FROM SmallNoIdx) - 9500");
}
// aim: 1.0
BENCHMARK(BM_SubqueryValuePlain)->Unit(benchmark::kMillisecond)->Iterations(1);
KORVI_SUBQ_LITE(BM_SubqueryValuePlain_Sqlite, "SELECT Id FROM Big WHERE V > (SELECT MAX(K) FROM SmallNoIdx) - 9500")

// Correlated EXISTS over the indexed table: for every row of Big whether a row of its K has the title.
void BM_SubqueryExistsCorrelatedIndexed(benchmark::State& state) {
  RunOurs(state, "SELECT Id FROM Big b WHERE EXISTS (SELECT * FROM SmallIdx s WHERE s.K = b.K AND s.Title = 't1')");
}
// aim: 1.0
BENCHMARK(BM_SubqueryExistsCorrelatedIndexed)->Unit(benchmark::kMillisecond)->Iterations(1);
KORVI_SUBQ_LITE(BM_SubqueryExistsCorrelatedIndexed_Sqlite,
                "SELECT Id FROM Big b WHERE EXISTS (SELECT * FROM SmallIdx s WHERE s.K = b.K AND s.Title = 't1')")

// A correlated query as a value of the select list, over the indexed table, for 20 000 rows of Big.
void BM_SubqueryValueCorrelatedIndexed(benchmark::State& state) {
  RunOurs(state, "SELECT Id, (SELECT Title FROM SmallIdx s WHERE s.K = b.K) FROM Big b WHERE b.Id < 20000");
}
// aim: 1.0
BENCHMARK(BM_SubqueryValueCorrelatedIndexed)->Unit(benchmark::kMillisecond)->Iterations(1);
KORVI_SUBQ_LITE(BM_SubqueryValueCorrelatedIndexed_Sqlite,
                "SELECT Id, (SELECT Title FROM SmallIdx s WHERE s.K = b.K) FROM Big b WHERE b.Id < 20000")

// Correlated EXISTS over the table without an index, for the 2 000 first rows of Big: both sides
// read the inner table for each of them.
void BM_SubqueryExistsCorrelatedUnindexed(benchmark::State& state) {
  RunOurs(state, "SELECT Id FROM Big b WHERE b.Id < 2000 AND EXISTS (SELECT * FROM SmallNoIdx s WHERE s.K = b.K)");
}
// aim: 1.0
BENCHMARK(BM_SubqueryExistsCorrelatedUnindexed)->Unit(benchmark::kMillisecond)->Iterations(1);
KORVI_SUBQ_LITE(BM_SubqueryExistsCorrelatedUnindexed_Sqlite,
                "SELECT Id FROM Big b WHERE b.Id < 2000 AND EXISTS (SELECT * FROM SmallNoIdx s WHERE s.K = b.K)")

}  // namespace

BENCHMARK_MAIN();
