// CREATE INDEX from text through the server statement against SQLite doing the same: an index on
// an integer column and one on a text column of a table of KORVI_BENCH_ROWS rows (1 000 000 by
// default). Each iteration times compiling and running the text; the index is dropped again
// outside the timing.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include "bench/SqlBenchKit.h"
#include "engine/sqlbuilder/nxsqlCompile.h"
#include "engine/sqlrun/nxsqlEngine.h"
#include "rtl/CodePage.h"

using namespace korvi;
using namespace korvi::test;

namespace {

class TDdlData : public sqlbench::TSqlBenchEngine {
public:
  TDdlData() {
    Rows = sqlbench::EnvInt("KORVI_BENCH_ROWS", 1000000);
    nxSqlInstallBuilder();
    TnxAbstractStatement* st = nullptr;
    if (SqlEngine.ServerStatementAlloc(Db, st, 600000) != 0) throw std::runtime_error("no statement");
    Stmt = static_cast<TnxSqlStatement*>(st);
    // Trees(Id, K, Name): K at random in 0..999 999, Name a text of the number (fixed seed).
    std::mt19937 r(7);
    std::vector<int> keys(static_cast<std::size_t>(Rows));
    for (int& k : keys) k = static_cast<int>(r() % 1000000);
    Run("CREATE TABLE Trees (Id INT, K INT, Name NULLSTRING(12))");
    std::unique_ptr<TnxSqlTableProxy> t(Proxy->TableByName(nullptr, "", "Trees", "", somWriteShared, true, ""));
    Db->TransactionStart(false, false);
    t->BeginBatchPostMode();
    for (int i = 0; i < Rows; ++i) {
      t->Insert();
      t->FieldNC(0)->SetValue(TVariant(i), false, false);
      t->FieldNC(1)->SetValue(TVariant(keys[static_cast<std::size_t>(i)]), false, false);
      t->FieldNC(2)->SetValue(TVariant("strom " + std::to_string(keys[static_cast<std::size_t>(i)])), false, false);
      t->Post(false);
    }
    t->EndBatchPostMode(false);
    Db->TransactionCommit();
#ifdef KORVI_BENCH_SQLITE
    Lite = std::make_unique<sqlbench::TSqlBenchLite>(Dir.Path + "/lite.db", sqlitepeer::TMode::Durable);
    Lite->Exec("CREATE TABLE Trees (Id INTEGER, K INTEGER, Name TEXT); BEGIN");
    for (int i = 0; i < Rows; ++i) {
      const std::string k = std::to_string(keys[static_cast<std::size_t>(i)]);
      Lite->Exec("INSERT INTO Trees VALUES (" + std::to_string(i) + ", " + k + ", 'strom " + k + "')");
    }
    Lite->Exec("COMMIT");
#endif
  }

  // Runs a text on the server statement; a failure stops the benchmark.
  void Run(const std::string& aText) {
    TnxMemoryStream s;
    if (Stmt->Prepare(stQuery, Utf8ToUtf16(aText), &s) != 0) throw std::runtime_error("the text does not prepare");
    TnxAbstractCursor* c = nullptr;
    if (Stmt->Exec(c, omNotOpen, &s) != 0) throw std::runtime_error("the text does not run: " + aText);
    if (c) TnxAbstractServerObject::Free(c);
  }

#ifdef KORVI_BENCH_SQLITE
  std::unique_ptr<sqlbench::TSqlBenchLite> Lite;
#endif
  int Rows;
  TnxSqlEngine SqlEngine;
  TnxSqlStatement* Stmt = nullptr;
};

TDdlData& DdlData() {
  static TDdlData d;
  return d;
}

void BM_CreateIndexInt(benchmark::State& state) {
  TDdlData& d = DdlData();
  for (auto _ : state) {
    d.Run("CREATE INDEX ixK ON Trees (K)");
    state.PauseTiming();
    d.Run("DROP INDEX Trees.ixK");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * d.Rows);
}

void BM_CreateIndexText(benchmark::State& state) {
  TDdlData& d = DdlData();
  for (auto _ : state) {
    d.Run("CREATE INDEX ixName ON Trees (Name)");
    state.PauseTiming();
    d.Run("DROP INDEX Trees.ixName");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * d.Rows);
}

// Both compile and run CREATE INDEX from its text and commit it durably: ours writes the index's
// blocks through the folder's journal and syncs them (three or four syncs a build), SQLite in WAL
// with synchronous=FULL (see bench/SqlBenchKit.h); the index is dropped outside the timing.
// aim: 1.0
BENCHMARK(BM_CreateIndexInt)->Unit(benchmark::kMillisecond)->Iterations(2);
// aim: 1.0
BENCHMARK(BM_CreateIndexText)->Unit(benchmark::kMillisecond)->Iterations(2);

#ifdef KORVI_BENCH_SQLITE
void BM_CreateIndexInt_Sqlite(benchmark::State& state) {
  TDdlData& d = DdlData();
  for (auto _ : state) {
    d.Lite->Exec("CREATE INDEX ixK ON Trees (K)");
    state.PauseTiming();
    d.Lite->Exec("DROP INDEX ixK");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * d.Rows);
}

void BM_CreateIndexText_Sqlite(benchmark::State& state) {
  TDdlData& d = DdlData();
  for (auto _ : state) {
    d.Lite->Exec("CREATE INDEX ixName ON Trees (Name)");
    state.PauseTiming();
    d.Lite->Exec("DROP INDEX ixName");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * d.Rows);
}

BENCHMARK(BM_CreateIndexInt_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CreateIndexText_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(2);
#endif

}  // namespace

BENCHMARK_MAIN();
