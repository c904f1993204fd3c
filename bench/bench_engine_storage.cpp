// The engine storage against SQLite on comparable work:
// - small committed transactions: one 100-byte change in a table of 100 blocks (rows), committed
//   durably (our fail-safe commit as the server's transactions make it: a group of one whose
//   after images are appended to the folder's journal and synced there, one fdatasync a commit,
//   the table file synced when that journal ends; SQLite as its users run durable commits, WAL
//   with synchronous=FULL, which syncs its log each commit and its file at a checkpoint, in its
//   exclusive locking mode: it holds its file as our storage holds its table files, with no file
//   lock taken per commit); its rollback journal at synchronous=FULL is the second reading
//   (BM_CommitJournal_Sqlite, no twin);
// - cached random reads of a record by its reference: one random record of 10 000 (an Int32 and
//   100 bytes of text) read through the record engine from a warm cache, against a prepared
//   SELECT of one row by its rowid (SQLite's reference) on a warm page cache;
// - cached random reads of one block through the cache alone: no peer (SQLite has no call that
//   hands out a page).
// - a cyclic sequential read through the cache alone of a file 1.2 times the cache's size, each
//   block fetched four times in a row (as a scan reads the rows of a block), and point look-ups
//   of a working set that fits after such a read: the blocks read from the file per pass and per
//   look-up round, with blocks waiting before they count as used (resistant:1, the default) and
//   with one list of least recent use (resistant:0). No peer.
// - 1 MiB BLOBs read from the cache and replaced and committed, both engines, ours and SQLite's
//   in turns in one process.
// For reads both hold their database file exclusively.
// Pairs are BM_<Case> (ours) and BM_<Case>_Sqlite; tools/bench-ratios gives the ratios.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/storage/tests/BlobKit.h"
#include "engine/storage/tests/IndexKit.h"
#include "engine/storage/tests/StorageTestKit.h"

#ifdef KORVI_BENCH_SQLITE
#include <sqlite3.h>

#include "bench/SqlitePeerMode.h"
#endif

using namespace korvi;
using namespace korvi::test;

namespace {

constexpr int nxCommitBlocks = 100;
constexpr int nxReadBlocks = 10000;
constexpr int nxReadRecords = 10000;
constexpr int nxValueBytes = 100;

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

void BM_Commit(benchmark::State& state) {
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
// Both: one changed row per durable transaction, on disk when the commit returns (our journal,
// SQLite's log, synced each commit; the table files synced when the log ends or is checkpointed).
// aim: 1.0
BENCHMARK(BM_Commit)->Unit(benchmark::kMicrosecond)->MinTime(3.0)->UseRealTime();

void BM_StorageCachedBlockRead(benchmark::State& state) {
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
BENCHMARK(BM_StorageCachedBlockRead)->MinTime(2.0);

// A file of aBlocks blocks in a cache of aMaxRAM MiB, opened again so that every block is read
// from the file (not the images its writing left behind).
std::unique_ptr<TStorageFixture> ScanFixture(int aBlocks, int aMaxRAM, bool aResistant) {
  auto f = std::make_unique<TStorageFixture>(aBlocks, aMaxRAM);
  f->Table->Close();
  if (f->Table->Open() != 0) throw std::runtime_error("the file does not open again");
  f->Db->BufMgr.SetScanResistant(aResistant);
  return f;
}

std::uint64_t ScanPass(TStorageFixture& f, TnxBlockNumber aFirst, TnxBlockNumber aLast) {
  std::uint64_t sum = 0;
  for (TnxBlockNumber n = aFirst; n <= aLast; ++n)
    for (int row = 0; row < 4; ++row) {
      TnxReleaseMethod r;
      PnxBlock b = f.Table->Main->GetBlock(nullptr, n, 0, false, r);
      sum += b[16 + row];
      r(b);
    }
  return sum;
}

constexpr int nxScanMaxRAM = 16;                           // MiB: 4 096 blocks of 4 KiB
constexpr int nxScanBlocks = nxScanMaxRAM * 256 * 12 / 10;  // 1.2 times the cache

void BM_StorageCyclicScan(benchmark::State& state) {
  auto f = ScanFixture(nxScanBlocks, nxScanMaxRAM, state.range(0) != 0);
  std::uint64_t sum = ScanPass(*f, 1, nxScanBlocks);
  sum += ScanPass(*f, 1, nxScanBlocks);
  const std::uint64_t before = f->Db->BufMgr.BlocksRead();
  for (auto _ : state) sum += ScanPass(*f, 1, nxScanBlocks);
  benchmark::DoNotOptimize(sum);
  const double reads = static_cast<double>(f->Db->BufMgr.BlocksRead() - before) / static_cast<double>(state.iterations());
  state.counters["reads/pass"] = reads;
  state.counters["hit_rate"] = 1.0 - reads / nxScanBlocks;
}
BENCHMARK(BM_StorageCyclicScan)->ArgName("resistant")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A working set of 2 048 blocks (half the cache) looked up at random, then a pass through the
// other blocks of the file (1.2 times the cache), then the working set again: the blocks read
// from the file by the look-ups after the pass.
void BM_StorageLookupsAfterScan(benchmark::State& state) {
  constexpr TnxBlockNumber nxWorkingSet = 2048;
  constexpr int nxLookups = 20000;
  auto f = ScanFixture(nxWorkingSet + nxScanBlocks, nxScanMaxRAM, state.range(0) != 0);
  std::mt19937 rng(7);
  std::uniform_int_distribution<TnxBlockNumber> pick(1, nxWorkingSet);
  std::uint64_t sum = 0;
  auto lookups = [&] {
    for (int i = 0; i < nxLookups; ++i) {
      TnxReleaseMethod r;
      PnxBlock b = f->Table->Main->GetBlock(nullptr, pick(rng), 0, false, r);
      sum += b[16];
      r(b);
    }
  };
  for (int i = 0; i < 3; ++i) lookups();
  std::uint64_t lookupReads = 0, scanReads = 0;
  for (auto _ : state) {
    const std::uint64_t a = f->Db->BufMgr.BlocksRead();
    sum += ScanPass(*f, nxWorkingSet + 1, nxWorkingSet + nxScanBlocks);
    const std::uint64_t b = f->Db->BufMgr.BlocksRead();
    lookups();
    lookupReads += f->Db->BufMgr.BlocksRead() - b;
    scanReads += b - a;
  }
  benchmark::DoNotOptimize(sum);
  const auto n = static_cast<double>(state.iterations());
  state.counters["lookup_reads"] = static_cast<double>(lookupReads) / n;
  state.counters["lookup_hit_rate"] = 1.0 - static_cast<double>(lookupReads) / n / nxLookups;
  state.counters["scan_reads"] = static_cast<double>(scanReads) / n;
}
BENCHMARK(BM_StorageLookupsAfterScan)->ArgName("resistant")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Id (Int32) and Value (100 bytes of text); no index beyond the reference.
void ValueLayout(TnxDataDictionary& aDict) {
  aDict.FieldsDescriptor()->AddField("Id", "", nxtInt32, 0, 0, true);
  aDict.FieldsDescriptor()->AddField("Value", "", nxtNullString, nxValueBytes - 1, 0, false);
}

void BM_CachedRecordRead(benchmark::State& state) {
  nxSetThreadTimeout(0, true);
  TTempFolder dir;
  TTestDatabase db(dir.Path);
  db.BufMgr.SetMaxRAM(128);
  TIndexTable table(db, "values.nx1", 20, ValueLayout);
  table.Create();
  TnxFieldsDescriptor& f = *table.Dict.FieldsDescriptor();
  std::vector<std::uint8_t> rec(table.RecLen);
  std::vector<std::int64_t> refs;
  {
    auto t = db.Begin(false);
    char value[nxValueBytes] = {};
    std::memset(value, 'x', nxValueBytes - 1);
    for (std::int32_t i = 1; i <= nxReadRecords; ++i) {
      f.InitRecord(rec.data());
      f.SetRecordField(0, rec.data(), &i);
      f.SetRecordField(1, rec.data(), value);
      std::int64_t ref = 0;
      table.Records->AddRecord(t.get(), ref, rec.data());
      refs.push_back(ref);
    }
    t->Commit();
  }
  // Warm the cache.
  for (std::int64_t ref : refs) table.Records->ReadRecord(nullptr, ref, rec.data());
  std::mt19937 rng(42);
  std::uniform_int_distribution<std::size_t> pick(0, refs.size() - 1);
  std::uint64_t sum = 0;
  for (auto _ : state) {
    table.Records->ReadRecord(nullptr, refs[pick(rng)], rec.data());
    sum += rec[4];
  }
  benchmark::DoNotOptimize(sum);
  state.counters["reads/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Both outside transactions, holding their file: one record by its reference from a warm cache.
// aim: 1.0
BENCHMARK(BM_CachedRecordRead)->MinTime(2.0);

#ifdef KORVI_BENCH_SQLITE

// Every set-up call of SQLite is checked: a benchmark of a statement that failed measures nothing.
void LiteCheck(sqlite3* aDb, int aResult, const char* aWhat) {
  if (aResult != SQLITE_OK && aResult != SQLITE_DONE && aResult != SQLITE_ROW)
    throw std::runtime_error(std::string(aWhat) + ": " + (aDb ? sqlite3_errmsg(aDb) : sqlite3_errstr(aResult)));
}

struct TSqliteFixture {
  TTempFolder Dir;
  sqlite3* Db = nullptr;
  TSqliteFixture(int aRows, int aRowBytes, bool aExclusive, sqlitepeer::TMode aMode) {
    std::string path = Dir.File("bench.db");
    int r = sqlite3_open(path.c_str(), &Db);
    if (r != SQLITE_OK) throw std::runtime_error(std::string("sqlite3_open: ") + sqlite3_errstr(r));
    // Exclusive: SQLite holds its file as our table files are held and takes no file locks per
    // statement (in its rollback-journal mode it keeps the journal and zeroes its header at the
    // end of a commit; in WAL it keeps the log's index in its own memory).
    if (aExclusive) Exec("PRAGMA locking_mode=EXCLUSIVE");
    sqlitepeer::SetMode(Db, aMode);
    Exec("PRAGMA cache_size=-131072");
    Exec("CREATE TABLE t(id INTEGER PRIMARY KEY, v BLOB)");
    Exec("BEGIN");
    sqlite3_stmt* s = Prepare("INSERT INTO t VALUES(?, ?)");
    std::string v(aRowBytes, 'x');
    for (int i = 1; i <= aRows; ++i) {
      sqlite3_bind_int(s, 1, i);
      sqlite3_bind_blob(s, 2, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
      LiteCheck(Db, sqlite3_step(s), "insert");
      sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    Exec("COMMIT");
  }
  ~TSqliteFixture() { sqlite3_close(Db); }
  void Exec(const char* aSql) { LiteCheck(Db, sqlite3_exec(Db, aSql, nullptr, nullptr, nullptr), aSql); }
  sqlite3_stmt* Prepare(const char* aSql) {
    sqlite3_stmt* s = nullptr;
    LiteCheck(Db, sqlite3_prepare_v2(Db, aSql, -1, &s, nullptr), aSql);
    return s;
  }
};

void SqliteCommits(benchmark::State& state, sqlitepeer::TMode aMode) {
  TSqliteFixture f(nxCommitBlocks, 100, true, aMode);
  sqlite3_stmt* s = f.Prepare("UPDATE t SET v=? WHERE id=?");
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
void BM_Commit_Sqlite(benchmark::State& state) { SqliteCommits(state, sqlitepeer::TMode::Durable); }
void BM_CommitJournal_Sqlite(benchmark::State& state) { SqliteCommits(state, sqlitepeer::TMode::DurableJournal); }
BENCHMARK(BM_Commit_Sqlite)->Unit(benchmark::kMicrosecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_CommitJournal_Sqlite)->Unit(benchmark::kMicrosecond)->MinTime(3.0)->UseRealTime();

// The same rows, one read by its rowid (SQLite's default rollback journal: a read in WAL would
// also look in the log's index, which a user reading a table that does not change does not need).
void BM_CachedRecordRead_Sqlite(benchmark::State& state) {
  TSqliteFixture f(0, 0, true, sqlitepeer::TMode::DurableJournal);
  {
    f.Exec("BEGIN");
    sqlite3_stmt* ins = f.Prepare("INSERT INTO t VALUES(?, ?)");
    std::string v(nxValueBytes - 1, 'x');
    for (int i = 1; i <= nxReadRecords; ++i) {
      sqlite3_bind_int(ins, 1, i);
      sqlite3_bind_text(ins, 2, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
      LiteCheck(f.Db, sqlite3_step(ins), "insert");
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    f.Exec("COMMIT");
  }
  sqlite3_stmt* s = f.Prepare("SELECT id, v FROM t WHERE id=?");
  for (int i = 1; i <= nxReadRecords; ++i) {
    sqlite3_bind_int(s, 1, i);
    LiteCheck(f.Db, sqlite3_step(s), "warm");
    sqlite3_reset(s);
  }
  std::mt19937 rng(42);
  std::uniform_int_distribution<int> pick(1, nxReadRecords);
  std::uint64_t sum = 0;
  for (auto _ : state) {
    sqlite3_bind_int(s, 1, pick(rng));
    if (sqlite3_step(s) == SQLITE_ROW) {
      sum += static_cast<std::uint64_t>(sqlite3_column_int(s, 0));
      sum += static_cast<const std::uint8_t*>(sqlite3_column_text(s, 1))[0];
    }
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
  benchmark::DoNotOptimize(sum);
  state.counters["reads/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CachedRecordRead_Sqlite)->MinTime(2.0);

// ---- 1 MiB BLOBs, ours and SQLite's alternating in one process -------------------------------
// The separate BLOB benchmarks of bench_engine_records meet the machine's load at different
// times; here each iteration reads (or replaces and commits) the BLOB once on each side, so both
// meet the same load. Reads: processor time of the thread, the whole BLOB into a destination
// reused from one read to the next (our memory stream keeps its memory, SQLite's vector), SQLite
// opening its BLOB handle in each read. Writes: wall clock, as a durable commit waits for the
// disk. "ratio" is ours over SQLite's summed over all iterations.

constexpr std::uint32_t nxBlobBytes = 1u << 20;

double ThreadCpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

double WallNs() {
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct TLiteBlobFile {
  TTempFolder Dir;
  sqlite3* Db = nullptr;
  TLiteBlobFile() {
    if (sqlite3_open(Dir.File("blobs.db").c_str(), &Db) != SQLITE_OK) throw std::runtime_error("sqlite3_open");
    // Durable as our fail-safe commits, the way SQLite's users run it (WAL, synchronous=FULL).
    Exec("PRAGMA locking_mode=EXCLUSIVE");
    sqlitepeer::SetMode(Db, sqlitepeer::TMode::Durable);
    for (const char* s : {"PRAGMA cache_size=-262144", "CREATE TABLE b(id INTEGER PRIMARY KEY, v BLOB)"}) Exec(s);
  }
  ~TLiteBlobFile() { sqlite3_close(Db); }
  void Exec(const char* aSql) {
    if (sqlite3_exec(Db, aSql, nullptr, nullptr, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string(aSql) + ": " + sqlite3_errmsg(Db));
  }
  sqlite3_stmt* Prepare(const char* aSql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(Db, aSql, -1, &s, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string(aSql) + ": " + sqlite3_errmsg(Db));
    return s;
  }
};

void BM_BlobReadPair(benchmark::State& state, const char* aEngine) {
  const std::vector<std::uint8_t> data = Bytes(nxBlobBytes, 2);
  TBlobTable b(aEngine);
  b.Db->BufMgr.SetMaxRAM(256);
  std::int64_t nr = 0;
  {
    auto t = b.Db->Begin(false);
    nr = b.Add(t.get());
    b.Engine->Write(t.get(), nr, 0, nxBlobBytes, data.data());
    t->Commit();
  }
  TLiteBlobFile l;
  {
    sqlite3_stmt* ins = l.Prepare("INSERT INTO b(id, v) VALUES(1, ?)");
    sqlite3_bind_blob(ins, 1, data.data(), static_cast<int>(data.size()), SQLITE_STATIC);
    const int r = sqlite3_step(ins);
    sqlite3_finalize(ins);
    if (r != SQLITE_DONE) throw std::runtime_error("sqlite insert");
  }
  TnxMemoryStream ours;
  std::vector<std::uint8_t> theirs(nxBlobBytes);
  auto t = b.Db->Begin(false);
  l.Exec("BEGIN");
  // Both sides must read what was written, or the pair compares nothing.
  {
    ours.SetSize(0);
    ours.Seek(0, soBeginning);
    sqlite3_blob* h = nullptr;
    if (b.Engine->Read(t.get(), nr, 0, nxBlobBytes, nullptr, ours) != 0 || ours.Size() != nxBlobBytes ||
        std::memcmp(ours.Memory(), data.data(), nxBlobBytes) != 0 ||
        sqlite3_blob_open(l.Db, "main", "b", "v", 1, 0, &h) != SQLITE_OK ||
        sqlite3_blob_read(h, theirs.data(), static_cast<int>(nxBlobBytes), 0) != SQLITE_OK || theirs != data) {
      sqlite3_blob_close(h);
      state.SkipWithError("the BLOBs do not read back");
      return;
    }
    sqlite3_blob_close(h);
  }
  double oursNs = 0, liteNs = 0;
  bool first = true;
  for (auto _ : state) {
    // The side that goes first alternates: the second meets a cache the first has warmed.
    for (int side = 0; side < 2; ++side) {
      const double a = ThreadCpuNs();
      if ((side == 0) == first) {
        ours.SetSize(0);
        ours.Seek(0, soBeginning);
        if (b.Engine->Read(t.get(), nr, 0, nxBlobBytes, nullptr, ours) != 0 || ours.Size() != nxBlobBytes)
          state.SkipWithError("read");
        oursNs += ThreadCpuNs() - a;
      } else {
        sqlite3_blob* h = nullptr;
        if (sqlite3_blob_open(l.Db, "main", "b", "v", 1, 0, &h) != SQLITE_OK ||
            sqlite3_blob_read(h, theirs.data(), static_cast<int>(nxBlobBytes), 0) != SQLITE_OK)
          state.SkipWithError("sqlite read");
        sqlite3_blob_close(h);
        benchmark::DoNotOptimize(theirs.data());
        liteNs += ThreadCpuNs() - a;
      }
    }
    first = !first;
  }
  l.Exec("COMMIT");
  t->Commit();
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_us"] = oursNs / n / 1e3;
  state.counters["sqlite_us"] = liteNs / n / 1e3;
  state.counters["ratio"] = oursNs / liteNs;
}
BENCHMARK_CAPTURE(BM_BlobReadPair, segmented, "nx1xDefault")->Unit(benchmark::kMicrosecond)->MinTime(3.0);
BENCHMARK_CAPTURE(BM_BlobReadPair, simple, "nx1xSimple")->Unit(benchmark::kMicrosecond)->MinTime(3.0);

void BM_BlobWritePair(benchmark::State& state, const char* aEngine) {
  const std::vector<std::uint8_t> data = Bytes(nxBlobBytes, 1);
  TBlobTable b(aEngine);
  b.Db->BufMgr.SetMaxRAM(256);
  TLiteBlobFile l;
  sqlite3_stmt* del = l.Prepare("DELETE FROM b WHERE id=?");
  sqlite3_stmt* ins = l.Prepare("INSERT INTO b(v) VALUES(?)");
  std::int64_t prev = 0;
  sqlite3_int64 litePrev = 0;
  double oursNs = 0, liteNs = 0;
  bool first = true;
  for (auto _ : state) {
    for (int side = 0; side < 2; ++side) {
      const double a = WallNs();
      if ((side == 0) == first) {
        auto t = b.Db->Begin(true);
        if (prev) b.Engine->DeleteBlob(t.get(), prev);
        prev = b.Add(t.get());
        b.Engine->Write(t.get(), prev, 0, nxBlobBytes, data.data());
        t->Commit();
        oursNs += WallNs() - a;
      } else {
        l.Exec("BEGIN");
        if (litePrev) {
          sqlite3_bind_int64(del, 1, litePrev);
          if (sqlite3_step(del) != SQLITE_DONE) state.SkipWithError("sqlite delete");
          sqlite3_reset(del);
        }
        sqlite3_bind_blob(ins, 1, data.data(), static_cast<int>(data.size()), SQLITE_STATIC);
        if (sqlite3_step(ins) != SQLITE_DONE) state.SkipWithError("sqlite insert");
        sqlite3_reset(ins);
        litePrev = sqlite3_last_insert_rowid(l.Db);
        l.Exec("COMMIT");
        liteNs += WallNs() - a;
      }
    }
    first = !first;
  }
  sqlite3_finalize(del);
  sqlite3_finalize(ins);
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = oursNs / n / 1e6;
  state.counters["sqlite_ms"] = liteNs / n / 1e6;
  state.counters["ratio"] = oursNs / liteNs;
}
BENCHMARK_CAPTURE(BM_BlobWritePair, segmented, "nx1xDefault")->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK_CAPTURE(BM_BlobWritePair, simple, "nx1xSimple")->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

#endif

}  // namespace

BENCHMARK_MAIN();
