// The engine storage against SQLite on comparable work:
// - small committed transactions: one 100-byte change in a table of 100 blocks (rows), committed
//   durably (our fail-safe commit with its rollback journal; SQLite in its rollback-journal mode
//   with synchronous=FULL);
// - cached random reads: one random block (row) of a 40 MiB table that fits the cache, read through
//   the cache (SQLite: a prepared look-up by primary key on a warm page cache).
// For reads both hold their database file exclusively; for commits both make and delete a
// rollback journal per commit.
// The counters give transactions and reads per second; the ratios are ours over SQLite's.

#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "engine/storage/tests/StorageTestKit.h"

#ifdef KORVI_BENCH_SQLITE
#include <sqlite3.h>
#endif

using namespace korvi;
using namespace korvi::test;

namespace {

constexpr int nxCommitBlocks = 100;
constexpr int nxReadBlocks = 10000;

struct TStorageFixture {
  TTempFolder Dir;
  std::unique_ptr<TTestDatabase> Db;
  std::unique_ptr<TTestTable> Table;
  TStorageFixture(int aBlocks, int aMaxRAM) {
    Db = std::make_unique<TTestDatabase>(Dir.Path);
    Db->BufMgr.SetMaxRAM(aMaxRAM);
    Table = std::make_unique<TTestTable>(*Db, "bench.nx1");
    Table->Create();
    auto t = Db->Begin(false);
    auto ha = Table->Main->HeaderAccess(t.get(), true);
    for (int i = 0; i < aBlocks; ++i) {
      TnxBlockHold h;
      h.Block = ha->GetNewBlock(t.get(), 0, h.Method);
      std::memset(h.Block + 16, i & 0xFF, 100);
    }
    ha.reset();
    t->Commit();
  }
};

void BM_StorageCommit(benchmark::State& state) {
  TStorageFixture f(nxCommitBlocks, 64);
  std::uint32_t k = 0;
  for (auto _ : state) {
    auto t = f.Db->Begin(true);
    TnxBlockHold h;
    h.Block = f.Table->Main->GetBlock(t.get(), 1 + (k++ % nxCommitBlocks), 0, true, h.Method);
    std::memset(h.Block + 16, static_cast<int>(k), 100);
    h.Release();
    t->Commit();
  }
  state.counters["commits/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StorageCommit)->Unit(benchmark::kMicrosecond)->MinTime(3.0)->UseRealTime();

void BM_StorageCachedRead(benchmark::State& state) {
  TStorageFixture f(nxReadBlocks, 128);
  std::mt19937 rng(42);
  std::uniform_int_distribution<TnxBlockNumber> pick(1, nxReadBlocks);
  // Warm the cache.
  for (TnxBlockNumber n = 1; n <= nxReadBlocks; ++n) {
    TnxBlockHold h;
    h.Block = f.Table->Main->GetBlock(nullptr, n, 0, false, h.Method);
  }
  std::uint64_t sum = 0;
  for (auto _ : state) {
    TnxReleaseMethod r;
    PnxBlock b = f.Table->Main->GetBlock(nullptr, pick(rng), 0, false, r);
    sum += b[16];
    r(b);
  }
  benchmark::DoNotOptimize(sum);
  state.counters["reads/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StorageCachedRead)->MinTime(2.0);

#ifdef KORVI_BENCH_SQLITE

struct TSqliteFixture {
  TTempFolder Dir;
  sqlite3* Db = nullptr;
  TSqliteFixture(int aRows, int aRowBytes, bool aExclusive) {
    std::string path = Dir.File("bench.db");
    sqlite3_open(path.c_str(), &Db);
    // Reads: our table files are opened exclusively, and SQLite holds its file the same way so
    // that it does not take and check its file locks before every statement. Commits: SQLite in
    // its usual mode makes and deletes its rollback journal for every commit, as ours does.
    if (aExclusive) Exec("PRAGMA locking_mode=EXCLUSIVE");
    Exec("PRAGMA journal_mode=DELETE");
    Exec("PRAGMA synchronous=FULL");
    Exec("PRAGMA cache_size=-131072");
    Exec("CREATE TABLE t(id INTEGER PRIMARY KEY, v BLOB)");
    Exec("BEGIN");
    sqlite3_stmt* s;
    sqlite3_prepare_v2(Db, "INSERT INTO t VALUES(?, ?)", -1, &s, nullptr);
    std::string v(aRowBytes, 'x');
    for (int i = 1; i <= aRows; ++i) {
      sqlite3_bind_int(s, 1, i);
      sqlite3_bind_blob(s, 2, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
      sqlite3_step(s);
      sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    Exec("COMMIT");
  }
  ~TSqliteFixture() { sqlite3_close(Db); }
  void Exec(const char* aSql) { sqlite3_exec(Db, aSql, nullptr, nullptr, nullptr); }
};

void BM_SqliteCommit(benchmark::State& state) {
  TSqliteFixture f(nxCommitBlocks, 100, false);
  sqlite3_stmt* s;
  sqlite3_prepare_v2(f.Db, "UPDATE t SET v=? WHERE id=?", -1, &s, nullptr);
  std::string v(100, 'y');
  std::uint32_t k = 0;
  for (auto _ : state) {
    v[0] = static_cast<char>(k);
    sqlite3_bind_blob(s, 1, v.data(), 100, SQLITE_STATIC);
    sqlite3_bind_int(s, 2, 1 + static_cast<int>(k++ % nxCommitBlocks));
    if (sqlite3_step(s) != SQLITE_DONE) state.SkipWithError("update failed");
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
  state.counters["commits/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SqliteCommit)->Unit(benchmark::kMicrosecond)->MinTime(3.0)->UseRealTime();

void BM_SqliteCachedRead(benchmark::State& state) {
  // Rows of a page's worth of bytes: one row per page, as our blocks.
  TSqliteFixture f(nxReadBlocks, 3000, true);
  sqlite3_stmt* s;
  sqlite3_prepare_v2(f.Db, "SELECT v FROM t WHERE id=?", -1, &s, nullptr);
  std::mt19937 rng(42);
  std::uniform_int_distribution<int> pick(1, nxReadBlocks);
  for (int i = 1; i <= nxReadBlocks; ++i) {
    sqlite3_bind_int(s, 1, i);
    sqlite3_step(s);
    sqlite3_reset(s);
  }
  std::uint64_t sum = 0;
  for (auto _ : state) {
    sqlite3_bind_int(s, 1, pick(rng));
    if (sqlite3_step(s) == SQLITE_ROW) sum += static_cast<const std::uint8_t*>(sqlite3_column_blob(s, 0))[0];
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
  benchmark::DoNotOptimize(sum);
  state.counters["reads/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SqliteCachedRead)->MinTime(2.0);

#endif

}  // namespace

BENCHMARK_MAIN();
