// Sub-queries compiled from text against SQLite on the same data: IN over a plain query, a
// quantified comparison with a small query, a plain query as a value, and correlated EXISTS and
// correlated values on an indexed and on an unindexed inner table. Big(Id, K, V) has
// KORVI_BENCH_SUBQ_BIG rows (100 000 by default), Small(K, Title) KORVI_BENCH_SUBQ_SMALL (10 000),
// once with an index on K and once without. Each side reads every row of its result.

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

// The same text runs on both sides (SQLite has no ANY: that query is written with MIN there).
struct TSubqQuery {
  const char* Name;
  const char* Ours;
  const char* Lite;
};
const TSubqQuery kSubqQueries[] = {
    // The same scan with a constant in place of the query: what the sub-query itself costs.
    {"ScanBaseline", "SELECT Id FROM Big WHERE V > 500", "SELECT Id FROM Big WHERE V > 500"},
    {"InPlain", "SELECT Id FROM Big WHERE K IN (SELECT K FROM SmallNoIdx WHERE Title < 't5')",
     "SELECT Id FROM Big WHERE K IN (SELECT K FROM SmallNoIdx WHERE Title < 't5')"},
    {"NotInPlain", "SELECT Id FROM Big WHERE K NOT IN (SELECT K FROM SmallNoIdx)",
     "SELECT Id FROM Big WHERE K NOT IN (SELECT K FROM SmallNoIdx)"},
    {"AnySmall", "SELECT Id FROM Big WHERE V > ANY (SELECT K FROM SmallNoIdx WHERE K < 100 AND K > 50)",
     "SELECT Id FROM Big WHERE V > (SELECT MIN(K) FROM SmallNoIdx WHERE K < 100 AND K > 50)"},
    {"ValuePlain", "SELECT Id FROM Big WHERE V > (SELECT MAX(K) FROM SmallNoIdx) - 9500",
     "SELECT Id FROM Big WHERE V > (SELECT MAX(K) FROM SmallNoIdx) - 9500"},
    {"ExistsCorrelatedIndexed",
     "SELECT Id FROM Big b WHERE EXISTS (SELECT * FROM SmallIdx s WHERE s.K = b.K AND s.Title = 't1')",
     "SELECT Id FROM Big b WHERE EXISTS (SELECT * FROM SmallIdx s WHERE s.K = b.K AND s.Title = 't1')"},
    {"ValueCorrelatedIndexed", "SELECT Id, (SELECT Title FROM SmallIdx s WHERE s.K = b.K) FROM Big b WHERE b.Id < 20000",
     "SELECT Id, (SELECT Title FROM SmallIdx s WHERE s.K = b.K) FROM Big b WHERE b.Id < 20000"},
    {"ExistsCorrelatedUnindexed",
     "SELECT Id FROM Big b WHERE b.Id < 2000 AND EXISTS (SELECT * FROM SmallNoIdx s WHERE s.K = b.K)",
     "SELECT Id FROM Big b WHERE b.Id < 2000 AND EXISTS (SELECT * FROM SmallNoIdx s WHERE s.K = b.K)"},
};

void BM_Subquery(benchmark::State& state, const TSubqQuery& aQuery) {
  TSubqData& d = SubqData();
  std::int64_t n = 0;
  for (auto _ : state) n = d.Rows(aQuery.Ours);
  state.counters["rows"] = static_cast<double>(n);
}
#ifdef KORVI_BENCH_SQLITE
void BM_SqliteSubquery(benchmark::State& state, const TSubqQuery& aQuery) {
  TSubqData& d = SubqData();
  std::int64_t n = 0;
  for (auto _ : state) n = d.LiteRows(aQuery.Lite);
  state.counters["rows"] = static_cast<double>(n);
}
#endif

int RegisterSubqueryBenchmarks() {
  for (const TSubqQuery& q : kSubqQueries) {
    benchmark::RegisterBenchmark((std::string("Subquery/") + q.Name).c_str(), BM_Subquery, q)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
#ifdef KORVI_BENCH_SQLITE
    benchmark::RegisterBenchmark((std::string("SqliteSubquery/") + q.Name).c_str(), BM_SqliteSubquery, q)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
#endif
  }
  return 0;
}
[[maybe_unused]] const int kSubqRegistered = RegisterSubqueryBenchmarks();

}  // namespace

BENCHMARK_MAIN();
