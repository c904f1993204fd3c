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

#include "engine/server/nxsrServerEngine.h"
#include "engine/sqleval/nxsqlTableExp.h"
#include "engine/sqlparse/builder/nxsqlCompile.h"
#include "engine/storage/tests/StorageTestKit.h"

#ifdef KORVI_BENCH_SQLITE
#include <sqlite3.h>
#endif

using namespace korvi;
using namespace korvi::test;

namespace {

int SubqEnvInt(const char* aName, int aDefault) {
  const char* v = std::getenv(aName);
  return v && *v ? std::atoi(v) : aDefault;
}

class TSubqData {
public:
  TSubqData() {
    Big = SubqEnvInt("KORVI_BENCH_SUBQ_BIG", 100000);
    Small = SubqEnvInt("KORVI_BENCH_SUBQ_SMALL", 10000);
    nxSetThreadTimeout(0, true);
    nxSqlInstallBuilder();
    Engine = std::make_unique<TnxServerEngine>();
    Engine->SetTempStoreSize(0);
    Engine->SetMaxRAM(1024);
    Engine->SetActive(true);
    if (Engine->SessionOpen(Session, "", "", "", 600000) != 0) throw std::runtime_error("no session");
    TnxAbstractDatabase* d = nullptr;
    if (Session->DatabaseOpen(d, "Path", Dir.Path, nullptr, omReadWrite, smShared, 600000) != 0)
      throw std::runtime_error("the folder does not open");
    Db = d;
    Proxy = nxSqlDatabaseProxyFor(Db, 1029, dmDisabled);
    nxSqlRegisterTableExpNodes();
    Context = std::make_unique<TnxSqlContext>(Proxy, 45000.5, nullptr);

    std::mt19937 r(7);
    std::vector<std::array<int, 3>> big;
    for (int i = 0; i < Big; ++i) big.push_back({i, static_cast<int>(r() % (2 * Small)), static_cast<int>(r() % 1000)});
    Make("Big", {{"Id", nxtInt32}, {"K", nxtInt32}, {"V", nxtInt32}}, {}, Big,
         [&](int i) { return std::vector<TVariant>{big[i][0], big[i][1], big[i][2]}; });
    for (const char* name : {"SmallIdx", "SmallNoIdx"})
      Make(name, {{"K", nxtInt32}, {"Title", nxtNullString}}, std::string(name) == "SmallIdx" ? std::vector<int>{0} : std::vector<int>{},
           Small, [&](int i) { return std::vector<TVariant>{i, "t" + std::to_string(i % 977)}; });
#ifdef KORVI_BENCH_SQLITE
    sqlite3_open(":memory:", &Lite);
    Exec("CREATE TABLE Big (Id INTEGER, K INTEGER, V INTEGER); CREATE TABLE SmallIdx (K INTEGER, Title TEXT);"
         "CREATE TABLE SmallNoIdx (K INTEGER, Title TEXT);");
    Exec("BEGIN");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(Lite, "INSERT INTO Big VALUES (?, ?, ?)", -1, &st, nullptr);
    for (const auto& row : big) {
      for (int c = 0; c < 3; ++c) sqlite3_bind_int(st, c + 1, row[static_cast<std::size_t>(c)]);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    for (const char* name : {"SmallIdx", "SmallNoIdx"}) {
      sqlite3_prepare_v2(Lite, (std::string("INSERT INTO ") + name + " VALUES (?, ?)").c_str(), -1, &st, nullptr);
      for (int i = 0; i < Small; ++i) {
        sqlite3_bind_int(st, 1, i);
        std::string t = "t" + std::to_string(i % 977);
        sqlite3_bind_text(st, 2, t.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
      }
      sqlite3_finalize(st);
    }
    Exec("COMMIT");
    Exec("CREATE INDEX SmallIdxK ON SmallIdx (K)");
#endif
  }

  void Make(const std::string& aName, const std::vector<std::pair<std::string, TnxFieldType>>& aColumns,
            const std::vector<int>& aIndex, int aRows, const std::function<std::vector<TVariant>(int)>& aRow) {
    TnxSqlFieldDefList defs;
    for (const auto& c : aColumns)
      defs.AddField(c.first, "", c.second, c.second == nxtNullString ? 12 : 0, 0, 1, 1, false, dtNull, TVariant(), false,
                    nullptr, nullptr);
    std::vector<std::int32_t> keys;
    if (!aIndex.empty()) {
      keys = {1, 0, -1};
      for (int f : aIndex) keys.insert(keys.end(), {f, 0});
      keys.push_back(-1);
    }
    keys.push_back(-1);
    Proxy->CreateTable(nullptr, aName, defs, keys, 0, 0, 0, "", "", "", "", {}, 0, 0, "", {}, {}, tsPersistent, false,
                       false, false, false, false);
    std::unique_ptr<TnxSqlTableProxy> t(Proxy->TableByName(nullptr, "", aName, "", somWriteShared, true, ""));
    Db->TransactionStart(false, false);
    t->BeginBatchPostMode();
    for (int i = 0; i < aRows; ++i) {
      t->Insert();
      std::vector<TVariant> v = aRow(i);
      for (std::size_t f = 0; f < v.size(); ++f) t->FieldNC(static_cast<std::int32_t>(f))->SetValue(v[f], false, false);
      t->Post(false);
    }
    t->EndBatchPostMode(false);
    Db->TransactionCommit();
  }

  // Compiles and runs the text; reads every row of its result.
  std::int64_t Rows(const std::string& aText) {
    std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(aText);
    auto* q = dynamic_cast<TnxSqlTableExp*>(b->StatementList().front());
    b->BindDatabase(Proxy, nullptr);
    ++Context->ContextID;
    TnxSqlTableProxy* t = q->GetResultTable(Context.get(), true);
    std::int64_t n = 0;
    for (bool ok = t->First(); ok; ok = t->Next()) {
      ++n;
      for (std::int32_t i = 0; i < t->FieldCount(); ++i) benchmark::DoNotOptimize(t->FieldNC(i)->GetValue());
    }
    return n;
  }

#ifdef KORVI_BENCH_SQLITE
  void Exec(const std::string& s) {
    char* err = nullptr;
    if (sqlite3_exec(Lite, s.c_str(), nullptr, nullptr, &err) != SQLITE_OK) throw std::runtime_error(err ? err : s);
  }
  std::int64_t LiteRows(const std::string& s) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(Lite, s.c_str(), -1, &st, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(Lite));
    std::int64_t n = 0, sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      ++n;
      for (int i = 0; i < sqlite3_column_count(st); ++i) sum += sqlite3_column_bytes(st, i);
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum);
    return n;
  }
  sqlite3* Lite = nullptr;
#endif

  int Big, Small;
  TTempFolder Dir;
  std::unique_ptr<TnxServerEngine> Engine;
  TnxAbstractSession* Session = nullptr;
  TnxAbstractDatabase* Db = nullptr;
  TnxSqlDatabaseProxy* Proxy = nullptr;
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
