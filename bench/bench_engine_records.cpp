// Records, indices and BLOBs of the engine storage against SQLite, in the same run:
// - bulk insert: 1 000 000 records (Id, Grp, Name) with a unique index on Id and an index with
//   duplicates on Grp, in one committed transaction, Ids in random order;
// - point look-ups: one random Id through its index, the record read;
// - range scans: every record of one group (about 100) through the group index, each record read;
// - BLOBs: one 1 MiB value written and committed, and one read back.
// Both keep their data in a file of 4 KiB pages with an ample cache; SQLite holds its file
// exclusively (as our table files are opened); its durable commits run as its users run them,
// in WAL with synchronous=FULL (ours append to a rollback journal and sync it: the same durability).
// The same work inside the timed loops: SQLite binds its values and runs its prepared statement,
// we build the record (and the key we look for) from the same values with the field setters and
// run the record and index engines; the name text is made the same way on both sides.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <ctime>

#include "engine/base/nxllMemoryStream.h"
#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/storage/tests/BlobKit.h"
#include "engine/storage/tests/IndexKit.h"

#ifdef KORVI_BENCH_SQLITE
#include <sqlite3.h>

#include "bench/SqlitePeerMode.h"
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
// The thread's processor time: on a shared machine the wall clock mostly measures the wait for a
// core, so the fills report both.
double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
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
  double FillSeconds = 0, CommitSeconds = 0, FillCpuSeconds = 0;

  TOurs() {
    nxSetThreadTimeout(0, true);
    Db = std::make_unique<TTestDatabase>(Dir.Path);
    Db->BufMgr.SetMaxRAM(1024);
    TTableOptions o;
    o.GrowSize = 256;
    Table = std::make_unique<TIndexTable>(*Db, "bench.nx1", 20, BenchLayout, o);
    Table->Create();
  }
  ~TOurs() {
    // The table goes before its database and folder.
    Table.reset();
    Db.reset();
  }
  // The record of the values, as SQLite binds them: field by field, the name as text.
  void Build(std::uint8_t* aRec, std::int32_t aId, std::int32_t aGrp, const std::string& aName) const {
    TnxFieldsDescriptor& f = *Table->Dict.FieldsDescriptor();
    f.InitRecord(aRec);
    f.SetRecordField(0, aRec, &aId);
    f.SetRecordField(1, aRec, &aGrp);
    char name[64] = {};
    std::memcpy(name, aName.data(), std::min<std::size_t>(aName.size(), 20));
    f.SetRecordField(3, aRec, name);
  }
  void Fill() {
    std::vector<std::int32_t> ids = ShuffledIds();
    std::vector<std::uint8_t> rec(Table->RecLen);
    auto start = std::chrono::steady_clock::now();
    const double cpu = ThreadCpuSeconds();
    auto t = Db->Begin(true);
    for (std::int32_t id : ids) {
      Build(rec.data(), id, GroupOf(id), NameOf(id));
      std::int64_t ref = 0;
      Table->Records->AddRecord(t.get(), ref, rec.data());
      if (Table->Indices->InsertKeys(t.get(), rec.data(), ref, nullptr) != 0) throw std::runtime_error("insert");
    }
    auto commit = std::chrono::steady_clock::now();
    t->Commit();
    auto end = std::chrono::steady_clock::now();
    FillCpuSeconds = ThreadCpuSeconds() - cpu;
    FillSeconds = std::chrono::duration<double>(end - start).count();
    CommitSeconds = std::chrono::duration<double>(end - commit).count();
  }
  static std::unique_ptr<TOurs>& Held() {
    static std::unique_ptr<TOurs> s;
    return s;
  }
  static TOurs& Shared() {
    if (!Held()) {
      Held() = std::make_unique<TOurs>();
      Held()->Fill();
    }
    return *Held();
  }
};

void BM_Insert1M(benchmark::State& state) {
  for (auto _ : state) {
    TOurs o;
    o.Fill();
    state.SetIterationTime(o.FillSeconds);
    state.counters["commit_ms"] = o.CommitSeconds * 1000;
    state.counters["cpu_ms"] = o.FillCpuSeconds * 1000;
  }
  state.counters["records/s"] = benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate);
}
// Both put in 1 000 000 records with their two indices in one durable transaction (ours
// fail-safe with its rollback journal, SQLite in WAL with synchronous=FULL).
// aim: 0.9
BENCHMARK(BM_Insert1M)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_PointLookup(benchmark::State& state) {
  TOurs& o = TOurs::Shared();
  auto t = o.Db->Begin(false);
  TnxBaseIndexEngine* ix = o.Table->Indices->Index(1);
  TnxBaseKeyEngine* k = ix->KeyEngine();
  TnxFieldsDescriptor& f = *o.Table->Dict.FieldsDescriptor();
  auto p = ix->CreateIndexPath();
  std::vector<std::uint8_t> rec(o.Table->RecLen), probe(o.Table->RecLen), key(k->KeyLength());
  f.InitRecord(probe.data());
  std::mt19937 rng(3);
  std::vector<std::int32_t> ids;
  for (int i = 0; i < 4096; ++i) ids.push_back(static_cast<std::int32_t>(rng() % kRecords));
  std::size_t n = 0;
  for (auto _ : state) {
    // The key of the Id, as SQLite binds it.
    std::int32_t id = ids[n++ & 4095];
    f.SetRecordField(0, probe.data(), &id);
    k->BuildKey(probe.data(), key.data(), true, 0);
    if (!ix->FindKey(t.get(), key.data(), 0, 0, 0, p.get(), skaEqualFirst, nullptr)) state.SkipWithError("missing");
    o.Table->Records->ReadRecord(t.get(), p->RefNr, rec.data());
    benchmark::DoNotOptimize(rec.data());
  }
  t->Commit();
  state.counters["lookups/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Both inside one read transaction: the key built from the Id, found, the record read.
// aim: 0.8
BENCHMARK(BM_PointLookup)->MinTime(2.0);

void BM_RangeScan(benchmark::State& state) {
  TOurs& o = TOurs::Shared();
  auto t = o.Db->Begin(false);
  TnxBaseIndexEngine* ix = o.Table->Indices->Index(2);
  TnxBaseKeyEngine* k = ix->KeyEngine();
  TnxFieldsDescriptor& f = *o.Table->Dict.FieldsDescriptor();
  std::vector<std::uint8_t> rec(o.Table->RecLen), probe(o.Table->RecLen), key(k->KeyLength());
  f.InitRecord(probe.data());
  std::mt19937 rng(5);
  std::uint64_t rows = 0;
  for (auto _ : state) {
    std::int32_t grp = static_cast<std::int32_t>(rng() % kGroups);
    f.SetRecordField(1, probe.data(), &grp);
    k->BuildKey(probe.data(), key.data(), true, 0);
    TnxRangeInfo s{key.data(), 0, 0, false, true}, e{key.data(), 0, 0, false, true};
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
// Both inside one read transaction: every record of a group through the group's index.
// aim: 1.0
BENCHMARK(BM_RangeScan)->MinTime(2.0);

constexpr std::uint32_t kBlobBytes = 1u << 20;

// One 1 MiB BLOB replaced per committed (fail-safe) transaction: the old one deleted, a new one
// added and written.
void BlobWrite(benchmark::State& state, const char* aEngine) {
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
// The default (segmented) BLOB engine is paired with SQLite; the simple one has no twin.
void BM_BlobWrite(benchmark::State& state) { BlobWrite(state, "nx1xDefault"); }
void BM_BlobWriteSimple(benchmark::State& state) { BlobWrite(state, "nx1xSimple"); }
// aim: 1.0
BENCHMARK(BM_BlobWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_BlobWriteSimple)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The whole 1 MiB BLOB read into memory, through the cache.
void BlobRead(benchmark::State& state, const char* aEngine) {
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
void BM_BlobRead(benchmark::State& state) { BlobRead(state, "nx1xDefault"); }
void BM_BlobReadSimple(benchmark::State& state) { BlobRead(state, "nx1xSimple"); }
// aim: 1.0
BENCHMARK(BM_BlobRead)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_BlobReadSimple)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

#ifdef KORVI_BENCH_SQLITE

// Every set-up call of SQLite is checked: a benchmark of a statement that failed measures nothing.
void LiteCheck(sqlite3* aDb, int aResult, const char* aWhat) {
  if (aResult != SQLITE_OK && aResult != SQLITE_DONE && aResult != SQLITE_ROW)
    throw std::runtime_error(std::string(aWhat) + ": " + (aDb ? sqlite3_errmsg(aDb) : sqlite3_errstr(aResult)));
}
void LiteExec(sqlite3* aDb, const char* aSql) { LiteCheck(aDb, sqlite3_exec(aDb, aSql, nullptr, nullptr, nullptr), aSql); }
sqlite3_stmt* LitePrepare(sqlite3* aDb, const char* aSql) {
  sqlite3_stmt* s = nullptr;
  LiteCheck(aDb, sqlite3_prepare_v2(aDb, aSql, -1, &s, nullptr), aSql);
  return s;
}
sqlite3* LiteOpen(const std::string& aPath) {
  sqlite3* db = nullptr;
  int r = sqlite3_open(aPath.c_str(), &db);
  if (r != SQLITE_OK) {
    std::string m = db ? sqlite3_errmsg(db) : sqlite3_errstr(r);
    sqlite3_close(db);
    throw std::runtime_error("sqlite3_open: " + m);
  }
  return db;
}

struct TLite {
  TTempFolder Dir;
  sqlite3* Db = nullptr;
  double FillSeconds = 0, CommitSeconds = 0, FillCpuSeconds = 0;
  TLite() {
    Db = LiteOpen(Dir.File("bench.db"));
    Exec("PRAGMA locking_mode=EXCLUSIVE");
    sqlitepeer::SetMode(Db, sqlitepeer::TMode::Durable);
    Exec("PRAGMA cache_size=-1048576");
    Exec("CREATE TABLE t(id INTEGER NOT NULL, grp INTEGER, code INTEGER, name TEXT)");
    Exec("CREATE UNIQUE INDEX t_id ON t(id)");
    Exec("CREATE INDEX t_grp ON t(grp)");
  }
  ~TLite() { sqlite3_close(Db); }
  void Exec(const char* aSql) { LiteExec(Db, aSql); }
  void Fill() {
    std::vector<std::int32_t> ids = ShuffledIds();
    auto start = std::chrono::steady_clock::now();
    const double cpu = ThreadCpuSeconds();
    Exec("BEGIN");
    sqlite3_stmt* s = LitePrepare(Db, "INSERT INTO t VALUES(?,?,NULL,?)");
    for (std::int32_t id : ids) {
      std::string name = NameOf(id);
      sqlite3_bind_int(s, 1, id);
      sqlite3_bind_int(s, 2, GroupOf(id));
      sqlite3_bind_text(s, 3, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
      if (sqlite3_step(s) != SQLITE_DONE) throw std::runtime_error("sqlite insert");
      sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    auto commit = std::chrono::steady_clock::now();
    Exec("COMMIT");
    auto end = std::chrono::steady_clock::now();
    FillCpuSeconds = ThreadCpuSeconds() - cpu;
    FillSeconds = std::chrono::duration<double>(end - start).count();
    CommitSeconds = std::chrono::duration<double>(end - commit).count();
  }
  static std::unique_ptr<TLite>& Held() {
    static std::unique_ptr<TLite> s;
    return s;
  }
  static TLite& Shared() {
    if (!Held()) {
      Held() = std::make_unique<TLite>();
      Held()->Fill();
    }
    return *Held();
  }
};

void BM_Insert1M_Sqlite(benchmark::State& state) {
  for (auto _ : state) {
    TLite l;
    l.Fill();
    state.SetIterationTime(l.FillSeconds);
    state.counters["commit_ms"] = l.CommitSeconds * 1000;
    state.counters["cpu_ms"] = l.FillCpuSeconds * 1000;
  }
  state.counters["records/s"] = benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Insert1M_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_PointLookup_Sqlite(benchmark::State& state) {
  TLite& l = TLite::Shared();
  sqlite3_stmt* s = LitePrepare(l.Db, "SELECT id, grp, code, name FROM t WHERE id=?");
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
BENCHMARK(BM_PointLookup_Sqlite)->MinTime(2.0);

void BM_RangeScan_Sqlite(benchmark::State& state) {
  TLite& l = TLite::Shared();
  sqlite3_stmt* s = LitePrepare(l.Db, "SELECT id, grp, code, name FROM t WHERE grp=?");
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
BENCHMARK(BM_RangeScan_Sqlite)->MinTime(2.0);

struct TLiteBlobs {
  TTempFolder Dir;
  sqlite3* Db = nullptr;
  TLiteBlobs() {
    Db = LiteOpen(Dir.File("blobs.db"));
    Exec("PRAGMA locking_mode=EXCLUSIVE");
    sqlitepeer::SetMode(Db, sqlitepeer::TMode::Durable);
    Exec("PRAGMA cache_size=-262144");
    Exec("CREATE TABLE b(id INTEGER PRIMARY KEY, v BLOB)");
  }
  ~TLiteBlobs() { sqlite3_close(Db); }
  void Exec(const char* aSql) { LiteExec(Db, aSql); }
};

void BM_BlobWrite_Sqlite(benchmark::State& state) {
  TLiteBlobs l;
  std::vector<std::uint8_t> data = Bytes(kBlobBytes, 1);
  sqlite3_stmt* del = LitePrepare(l.Db, "DELETE FROM b WHERE id=?");
  sqlite3_stmt* ins = LitePrepare(l.Db, "INSERT INTO b(v) VALUES(?)");
  sqlite3_int64 prev = 0;
  for (auto _ : state) {
    l.Exec("BEGIN");
    if (prev) {
      sqlite3_bind_int64(del, 1, prev);
      if (sqlite3_step(del) != SQLITE_DONE) state.SkipWithError("delete");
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
BENCHMARK(BM_BlobWrite_Sqlite)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_BlobRead_Sqlite(benchmark::State& state) {
  TLiteBlobs l;
  std::vector<std::uint8_t> data = Bytes(kBlobBytes, 2), out(kBlobBytes);
  sqlite3_stmt* ins = LitePrepare(l.Db, "INSERT INTO b(id, v) VALUES(1, ?)");
  sqlite3_bind_blob(ins, 1, data.data(), static_cast<int>(data.size()), SQLITE_STATIC);
  LiteCheck(l.Db, sqlite3_step(ins), "insert");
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
BENCHMARK(BM_BlobRead_Sqlite)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

#endif  // KORVI_BENCH_SQLITE

}  // namespace

// The shared tables go with their folders once every benchmark has run.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  TOurs::Held().reset();
#ifdef KORVI_BENCH_SQLITE
  TLite::Held().reset();
#endif
  return 0;
}
