// Records, indices and BLOBs of the engine storage against SQLite, in the same run:
// - bulk insert: 1 000 000 records (Id, Grp, Name) with a unique index on Id and an index with
//   duplicates on Grp, in one committed transaction, Ids in random order;
// - point look-ups: one random Id through its index, the record read;
// - range scans: every record of one group (about 100) through the group index, each record read;
// - BLOBs: one 1 MiB value written and committed, and one read back.
// Both keep their data in a file of 4 KiB pages with an ample cache; SQLite holds its file
// exclusively (as our table files are opened) and uses its rollback journal, as ours does.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <random>
#include <string>

#include "engine/base/nxllMemoryStream.h"
#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/storage/tests/BlobKit.h"
#include "engine/storage/tests/IndexKit.h"

#ifdef KORVI_BENCH_SQLITE
#include <sqlite3.h>
#endif

using namespace korvi;
using namespace korvi::test;

namespace {

constexpr std::int32_t kRecords = 1000000;
constexpr std::int32_t kGroups = 10000;

std::vector<std::int32_t> ShuffledIds() {
  std::vector<std::int32_t> ids(kRecords);
  std::iota(ids.begin(), ids.end(), 0);
  std::shuffle(ids.begin(), ids.end(), std::mt19937(7));
  return ids;
}
std::int32_t GroupOf(std::int32_t aId) { return static_cast<std::int32_t>((aId * 2654435761u) % kGroups); }
std::string NameOf(std::int32_t aId) { return "strom " + std::to_string(aId); }

// Id (unique), Grp (duplicates), Name.
void BenchLayout(TnxDataDictionary& aDict) {
  TnxFieldsDescriptor& f = *aDict.FieldsDescriptor();
  f.AddField("Id", "", nxtInt32, 0, 0, true);
  f.AddField("Grp", "", nxtInt32, 0, 0, false);
  f.AddField("Code", "", nxtInt32, 0, 0, false);
  f.AddField("Name", "", nxtNullString, 20, 0, false);
  TnxMainIndicesDescriptor& ix = *aDict.IndicesDescriptor();
  auto key = [](TnxIndexDescriptor* aIndex) { return dynamic_cast<TnxCompKeyDescriptor*>(aIndex->KeyDescriptor()); };
  key(ix.AddIndex("ById", 0, idNone, ""))->Add("Id");
  key(ix.AddIndex("ByGrp", 0, idAll, ""))->Add("Grp");
}

// Our table, filled once and shared by the benchmarks that read it.
struct TOurs {
  TTempFolder Dir;
  std::unique_ptr<TTestDatabase> Db;
  std::unique_ptr<TIndexTable> Table;
  double FillSeconds = 0;

  TOurs() {
    nxSetThreadTimeout(0, true);
    Db = std::make_unique<TTestDatabase>(Dir.Path);
    Db->BufMgr.SetMaxRAM(1024);
    TTableOptions o;
    o.GrowSize = 256;
    Table = std::make_unique<TIndexTable>(*Db, "bench.nx1", 20, BenchLayout, o);
    Table->Create();
  }
  void Fill() {
    std::vector<std::int32_t> ids = ShuffledIds();
    auto start = std::chrono::steady_clock::now();
    auto t = Db->Begin(true);
    for (std::int32_t id : ids) {
      std::int64_t ref = 0;
      if (Table->Insert(t.get(), TRow{id, GroupOf(id), {}, NameOf(id)}, ref) != 0) throw std::runtime_error("insert");
    }
    t->Commit();
    FillSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  static TOurs& Shared() {
    static TOurs* s = [] {
      auto* o = new TOurs();
      o->Fill();
      return o;
    }();
    return *s;
  }
  std::vector<std::uint8_t> Key(std::int32_t aIndex, const TRow& aRow) {
    TnxBaseKeyEngine* k = Table->Indices->Index(aIndex)->KeyEngine();
    std::vector<std::uint8_t> rec = Table->Record(aRow), out(k->KeyLength());
    k->BuildKey(rec.data(), out.data(), true, 0);
    return out;
  }
};

void BM_OursInsert1M(benchmark::State& state) {
  for (auto _ : state) {
    TOurs o;
    o.Fill();
    state.SetIterationTime(o.FillSeconds);
  }
  state.counters["records/s"] = benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_OursInsert1M)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_OursPointLookup(benchmark::State& state) {
  TOurs& o = TOurs::Shared();
  auto t = o.Db->Begin(false);
  TnxBaseIndexEngine* ix = o.Table->Indices->Index(1);
  auto p = ix->CreateIndexPath();
  std::vector<std::uint8_t> rec(o.Table->RecLen);
  std::mt19937 rng(3);
  std::vector<std::vector<std::uint8_t>> keys;
  for (int i = 0; i < 4096; ++i) keys.push_back(o.Key(1, TRow{static_cast<std::int32_t>(rng() % kRecords), {}, {}, ""}));
  std::size_t k = 0;
  for (auto _ : state) {
    const std::vector<std::uint8_t>& key = keys[k++ & 4095];
    if (!ix->FindKey(t.get(), key.data(), 0, 0, 0, p.get(), skaEqualFirst, nullptr)) state.SkipWithError("missing");
    o.Table->Records->ReadRecord(t.get(), p->RefNr, rec.data());
    benchmark::DoNotOptimize(rec.data());
  }
  t->Commit();
  state.counters["lookups/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OursPointLookup)->MinTime(2.0);

void BM_OursRangeScan(benchmark::State& state) {
  TOurs& o = TOurs::Shared();
  auto t = o.Db->Begin(false);
  TnxBaseIndexEngine* ix = o.Table->Indices->Index(2);
  std::vector<std::uint8_t> rec(o.Table->RecLen);
  std::mt19937 rng(5);
  std::uint64_t rows = 0;
  for (auto _ : state) {
    std::vector<std::uint8_t> k = o.Key(2, TRow{0, static_cast<std::int32_t>(rng() % kGroups), {}, ""});
    TnxRangeInfo s{k.data(), 0, 0, false, true}, e{k.data(), 0, 0, false, true};
    auto p = ix->CreateIndexPath();
    ix->Iterate(
        t.get(), p.get(), nullptr, nullptr, s, e, nullptr,
        [&](void*, std::int64_t, std::uint8_t* aRecord) {
          benchmark::DoNotOptimize(aRecord[0]);
          ++rows;
          return rirContinue;
        },
        nullptr, rec.data());
  }
  t->Commit();
  state.counters["rows/scan"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
  state.counters["scans/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OursRangeScan)->MinTime(2.0);

constexpr std::uint32_t kBlobBytes = 1u << 20;

// One 1 MiB BLOB replaced per committed (fail-safe) transaction: the old one deleted, a new one
// added and written.
void BM_OursBlobWrite(benchmark::State& state, const char* aEngine) {
  TBlobTable b(aEngine);
  b.Db->BufMgr.SetMaxRAM(256);
  std::vector<std::uint8_t> data = Bytes(kBlobBytes, 1);
  std::int64_t prev = 0;
  for (auto _ : state) {
    auto t = b.Db->Begin(true);
    if (prev) b.Engine->DeleteBlob(t.get(), prev);
    prev = b.Add(t.get());
    b.Engine->Write(t.get(), prev, 0, kBlobBytes, data.data());
    t->Commit();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBlobBytes);
}
BENCHMARK_CAPTURE(BM_OursBlobWrite, segmented, "nx1xDefault")->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK_CAPTURE(BM_OursBlobWrite, simple, "nx1xSimple")->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The whole 1 MiB BLOB read into memory, through the cache.
void BM_OursBlobRead(benchmark::State& state, const char* aEngine) {
  TBlobTable b(aEngine);
  b.Db->BufMgr.SetMaxRAM(256);
  std::vector<std::uint8_t> data = Bytes(kBlobBytes, 2);
  std::int64_t nr = 0;
  {
    auto t = b.Db->Begin(false);
    nr = b.Add(t.get());
    b.Engine->Write(t.get(), nr, 0, kBlobBytes, data.data());
    t->Commit();
  }
  TnxMemoryStream out;
  auto t = b.Db->Begin(false);
  for (auto _ : state) {
    out.SetSize(0);
    out.Seek(0, soBeginning);
    if (b.Engine->Read(t.get(), nr, 0, kBlobBytes, nullptr, out) != 0 || out.Size() != kBlobBytes)
      state.SkipWithError("read");
  }
  t->Commit();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBlobBytes);
}
BENCHMARK_CAPTURE(BM_OursBlobRead, segmented, "nx1xDefault")->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_OursBlobRead, simple, "nx1xSimple")->Unit(benchmark::kMicrosecond)->MinTime(2.0);

#ifdef KORVI_BENCH_SQLITE

struct TLite {
  TTempFolder Dir;
  sqlite3* Db = nullptr;
  double FillSeconds = 0;
  TLite() {
    sqlite3_open(Dir.File("bench.db").c_str(), &Db);
    Exec("PRAGMA locking_mode=EXCLUSIVE");
    Exec("PRAGMA journal_mode=DELETE");
    Exec("PRAGMA synchronous=FULL");
    Exec("PRAGMA cache_size=-1048576");
    Exec("CREATE TABLE t(id INTEGER NOT NULL, grp INTEGER, code INTEGER, name TEXT)");
    Exec("CREATE UNIQUE INDEX t_id ON t(id)");
    Exec("CREATE INDEX t_grp ON t(grp)");
  }
  ~TLite() { sqlite3_close(Db); }
  void Exec(const char* aSql) { sqlite3_exec(Db, aSql, nullptr, nullptr, nullptr); }
  void Fill() {
    std::vector<std::int32_t> ids = ShuffledIds();
    auto start = std::chrono::steady_clock::now();
    Exec("BEGIN");
    sqlite3_stmt* s;
    sqlite3_prepare_v2(Db, "INSERT INTO t VALUES(?,?,NULL,?)", -1, &s, nullptr);
    for (std::int32_t id : ids) {
      std::string name = NameOf(id);
      sqlite3_bind_int(s, 1, id);
      sqlite3_bind_int(s, 2, GroupOf(id));
      sqlite3_bind_text(s, 3, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
      if (sqlite3_step(s) != SQLITE_DONE) throw std::runtime_error("sqlite insert");
      sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    Exec("COMMIT");
    FillSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  static TLite& Shared() {
    static TLite* s = [] {
      auto* l = new TLite();
      l->Fill();
      return l;
    }();
    return *s;
  }
};

void BM_SqliteInsert1M(benchmark::State& state) {
  for (auto _ : state) {
    TLite l;
    l.Fill();
    state.SetIterationTime(l.FillSeconds);
  }
  state.counters["records/s"] = benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SqliteInsert1M)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_SqlitePointLookup(benchmark::State& state) {
  TLite& l = TLite::Shared();
  sqlite3_stmt* s;
  sqlite3_prepare_v2(l.Db, "SELECT id, grp, code, name FROM t WHERE id=?", -1, &s, nullptr);
  std::mt19937 rng(3);
  std::vector<std::int32_t> ids;
  for (int i = 0; i < 4096; ++i) ids.push_back(static_cast<std::int32_t>(rng() % kRecords));
  std::size_t k = 0;
  l.Exec("BEGIN");
  for (auto _ : state) {
    sqlite3_bind_int(s, 1, ids[k++ & 4095]);
    if (sqlite3_step(s) != SQLITE_ROW) state.SkipWithError("missing");
    benchmark::DoNotOptimize(sqlite3_column_text(s, 3));
    sqlite3_reset(s);
  }
  l.Exec("COMMIT");
  sqlite3_finalize(s);
  state.counters["lookups/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SqlitePointLookup)->MinTime(2.0);

void BM_SqliteRangeScan(benchmark::State& state) {
  TLite& l = TLite::Shared();
  sqlite3_stmt* s;
  sqlite3_prepare_v2(l.Db, "SELECT id, grp, code, name FROM t WHERE grp=?", -1, &s, nullptr);
  std::mt19937 rng(5);
  std::uint64_t rows = 0;
  l.Exec("BEGIN");
  for (auto _ : state) {
    sqlite3_bind_int(s, 1, static_cast<int>(rng() % kGroups));
    while (sqlite3_step(s) == SQLITE_ROW) {
      benchmark::DoNotOptimize(sqlite3_column_text(s, 3));
      ++rows;
    }
    sqlite3_reset(s);
  }
  l.Exec("COMMIT");
  sqlite3_finalize(s);
  state.counters["rows/scan"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
  state.counters["scans/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SqliteRangeScan)->MinTime(2.0);

struct TLiteBlobs {
  TTempFolder Dir;
  sqlite3* Db = nullptr;
  TLiteBlobs() {
    sqlite3_open(Dir.File("blobs.db").c_str(), &Db);
    Exec("PRAGMA locking_mode=EXCLUSIVE");
    Exec("PRAGMA journal_mode=DELETE");
    Exec("PRAGMA synchronous=FULL");
    Exec("PRAGMA cache_size=-262144");
    Exec("CREATE TABLE b(id INTEGER PRIMARY KEY, v BLOB)");
  }
  ~TLiteBlobs() { sqlite3_close(Db); }
  void Exec(const char* aSql) { sqlite3_exec(Db, aSql, nullptr, nullptr, nullptr); }
};

void BM_SqliteBlobWrite(benchmark::State& state) {
  TLiteBlobs l;
  std::vector<std::uint8_t> data = Bytes(kBlobBytes, 1);
  sqlite3_stmt *del, *ins;
  sqlite3_prepare_v2(l.Db, "DELETE FROM b WHERE id=?", -1, &del, nullptr);
  sqlite3_prepare_v2(l.Db, "INSERT INTO b(v) VALUES(?)", -1, &ins, nullptr);
  sqlite3_int64 prev = 0;
  for (auto _ : state) {
    l.Exec("BEGIN");
    if (prev) {
      sqlite3_bind_int64(del, 1, prev);
      sqlite3_step(del);
      sqlite3_reset(del);
    }
    sqlite3_bind_blob(ins, 1, data.data(), static_cast<int>(data.size()), SQLITE_STATIC);
    if (sqlite3_step(ins) != SQLITE_DONE) state.SkipWithError("insert");
    sqlite3_reset(ins);
    prev = sqlite3_last_insert_rowid(l.Db);
    l.Exec("COMMIT");
  }
  sqlite3_finalize(del);
  sqlite3_finalize(ins);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBlobBytes);
}
BENCHMARK(BM_SqliteBlobWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_SqliteBlobRead(benchmark::State& state) {
  TLiteBlobs l;
  std::vector<std::uint8_t> data = Bytes(kBlobBytes, 2), out(kBlobBytes);
  sqlite3_stmt* ins;
  sqlite3_prepare_v2(l.Db, "INSERT INTO b(id, v) VALUES(1, ?)", -1, &ins, nullptr);
  sqlite3_bind_blob(ins, 1, data.data(), static_cast<int>(data.size()), SQLITE_STATIC);
  sqlite3_step(ins);
  sqlite3_finalize(ins);
  l.Exec("BEGIN");
  for (auto _ : state) {
    sqlite3_blob* h = nullptr;
    if (sqlite3_blob_open(l.Db, "main", "b", "v", 1, 0, &h) != SQLITE_OK ||
        sqlite3_blob_read(h, out.data(), static_cast<int>(kBlobBytes), 0) != SQLITE_OK)
      state.SkipWithError("read");
    sqlite3_blob_close(h);
    benchmark::DoNotOptimize(out.data());
  }
  l.Exec("COMMIT");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBlobBytes);
}
BENCHMARK(BM_SqliteBlobRead)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

#endif  // KORVI_BENCH_SQLITE

}  // namespace

BENCHMARK_MAIN();
