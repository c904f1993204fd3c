// The server's table cursor against SQLite on the same data: 1 000 000 rows (Id, Grp, Code and a
// 20-character name, about 40 bytes) in a table with a unique index on Id, on disk in both.
// - a read of every row, a scan with a 1% filter, 100 000 key seeks, a 10% range;
// - 100 000 inserts in one transaction and 1 000 single ones, an index build over the 1 000 000
//   rows and deleting half the rows: the engine journals and syncs each of these commits whether
//   fail-safe was asked for or not (a transaction that changes a table on disk goes through the
//   folder's journal), so SQLite runs as its users run durable commits, WAL with synchronous=FULL
//   (for the single inserts its rollback journal at FULL and its unsynced mode stay beside as
//   readings without a twin, BM_Insert1000SingleJournal_Sqlite, BM_Insert1000SingleUnsynced_Sqlite);
//   a pack, which syncs the files it rebuilt, against VACUUM in WAL at synchronous=FULL;
// - the reads sync nothing on either side: SQLite's shared table keeps its journal in memory at
//   synchronous=OFF (bench/SqlitePeerMode.h);
// - RecordGetBatch in MB/s; the cost of the cursor's call frame with and without the session
//   statistics (seoKeepSessionStats).
// Each pair is BM_<Case> (ours) and BM_<Case>_Sqlite; tools/bench-ratios gives the ratios.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>
#include <chrono>
#include <string>
#include <vector>

#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/server/nxsrServerTableCursor.h"
#include "engine/server/nxsrServerTasks.h"
#include "engine/storage/tests/StorageTestKit.h"

#ifdef KORVI_BENCH_SQLITE
#include <sqlite3.h>

#include "bench/SqlitePeerMode.h"
#endif

using namespace korvi;
using namespace korvi::test;

namespace {

constexpr int kRows = 1000000;

std::string NameOf(int i) {
  char b[24];
  // In 64 bits: i x 7919 overflows an int above 271 000 rows, and the optimiser may then make
  // the building loops endless.
  std::snprintf(b, sizeof b, "strom-%08lld", static_cast<long long>(i) * 7919 % 100000000);
  return b;
}

std::unique_ptr<TnxDataDictionary> Dictionary() {
  auto d = std::make_unique<TnxDataDictionary>();
  TnxFieldsDescriptor& f = *d->FieldsDescriptor();
  f.AddField("Id", "", nxtInt32, 0, 0, true);
  f.AddField("Grp", "", nxtInt32, 0, 0, false);
  f.AddField("Code", "", nxtInt32, 0, 0, false);
  f.AddField("Name", "", nxtNullString, 20, 0, false);
  auto* ix = d->IndicesDescriptor()->AddIndex("ById", 0, idNone, "");
  dynamic_cast<TnxCompKeyDescriptor*>(ix->KeyDescriptor())->Add("Id");
  return d;
}

class TOurs {
public:
  explicit TOurs(TnxServerEngineOptions aOptions = 0) {
    nxSetThreadTimeout(0, true);
    Engine = std::make_unique<TnxServerEngine>();
    Engine->SetTempStoreSize(0);
    Engine->SetMaxRAM(1024);
    Engine->SetOptions(aOptions);
    Engine->SetActive(true);
    Engine->SessionOpen(Session, "", "", "", 600000);
    TnxAbstractDatabase* d = nullptr;
    if (Session->DatabaseOpen(d, "Path", Folder.Path, nullptr, omReadWrite, smShared, 600000) != 0)
      throw std::runtime_error("no database");
    Db = static_cast<TnxServerDatabase*>(d);
  }
  ~TOurs() {
    CloseCursor();
    TnxAbstractServerObject::Close(Session);
    Engine->SetActive(false);
  }
  void Build(const std::string& aName, int aRows) {
    auto d = Dictionary();
    if (Db->TableBuild(true, aName, "", d.get(), tsPersistent, false) != 0) throw std::runtime_error("no table");
    TnxAbstractCursor* c = Open(aName);
    TnxFieldsDescriptor* f = c->FieldsDescriptor();
    std::vector<std::uint8_t> rec(f->RecordLength() + 4);
    // In slices: a transaction keeps the images of every block it changes.
    for (int from = 0; from < aRows; from += 50000) {
      Db->TransactionStart(false, false);
      for (int i = from; i < std::min(aRows, from + 50000); ++i) {
        Fill(f, rec.data(), i);
        if (c->RecordInsert(nxltNoLock, rec.data()) != 0) throw std::runtime_error("insert");
      }
      if (Db->TransactionCommit() != 0) throw std::runtime_error("commit");
    }
    TnxAbstractServerObject::Free(c);
  }
  static void Fill(TnxFieldsDescriptor* f, std::uint8_t* rec, int i) {
    f->InitRecord(rec);
    std::int32_t id = i, grp = i % 1000, code = i * 3;
    f->SetRecordField(0, rec, &id);
    f->SetRecordField(1, rec, &grp);
    f->SetRecordField(2, rec, &code);
    f->fsdSetFieldByIndexAsVariant(rec, 3, TVariant(NameOf(i)));
  }
  TnxAbstractCursor* Open(const std::string& aName) {
    TnxAbstractCursor* c = nullptr;
    if (Db->CursorOpen(c, aName, "", omReadWrite, smShared, 600000, false) != 0) throw std::runtime_error("no cursor");
    return c;
  }
  TnxAbstractCursor* Main() {
    if (!Cursor) {
      Cursor = Open("T");
      Cursor->SwitchToIndex("ById", 0, false);
    }
    return Cursor;
  }
  void CloseCursor() {
    if (Cursor) TnxAbstractServerObject::Free(Cursor);
    Cursor = nullptr;
  }
  // Held until main ends: a function-local static would go after the engine's own statics at
  // exit, and its cursor's last key would wait on a lock that no longer works.
  static std::unique_ptr<TOurs>& Held() {
    static std::unique_ptr<TOurs> s;
    return s;
  }
  static TOurs& Shared() {
    if (!Held()) {
      Held() = std::make_unique<TOurs>();
      Held()->Build("T", kRows);
    }
    return *Held();
  }
  TTempFolder Folder;
  std::unique_ptr<TnxServerEngine> Engine;
  TnxAbstractSession* Session = nullptr;
  TnxServerDatabase* Db = nullptr;
  TnxAbstractCursor* Cursor = nullptr;
};

TnxTaskStatus Wait(TnxAbstractTaskInfo* aTask) {
  bool done = false;
  TnxTaskStatus st;
  while (!done) {
    aTask->GetStatus(done, st);
    if (!done) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  TnxAbstractServerObject::Free(aTask);
  return st;
}

// ---- Ours ----------------------------------------------------------------------------------------------------

void BM_ReadAll(benchmark::State& state) {
  TOurs& o = TOurs::Shared();
  TnxAbstractCursor* c = o.Main();
  std::vector<std::uint8_t> buf(c->FieldsDescriptor()->RecordLength() + 4);
  for (auto _ : state) {
    c->SetToBegin();
    int n = 0;
    while (c->RecordGetNext(nxltNoLock, buf.data()) == 0) ++n;
    if (n != kRows) state.SkipWithError("count");
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_Filter1pct(benchmark::State& state) {
  TOurs& o = TOurs::Shared();
  TnxAbstractCursor* c = o.Main();
  TnxFieldsDescriptor* f = c->FieldsDescriptor();
  std::vector<std::uint8_t> buf(f->RecordLength() + 4);
  TnxFilterID id = 0;
  c->FilterAddCallback(nullptr,
                       [f](void*, const std::uint8_t* r) {
                         std::int32_t v = 0;
                         bool isNull = false;
                         f->GetRecordField(0, r, isNull, &v);
                         return v % 100 == 0;
                       },
                       id);
  c->FilterActivate(id);
  c->FilterSetTimeout(600000);
  for (auto _ : state) {
    c->SetToBegin();
    int n = 0;
    while (c->RecordGetNext(nxltNoLock, buf.data()) == 0) ++n;
    if (n != kRows / 100) state.SkipWithError("count");
  }
  c->FilterRemove(id);
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_Seek100k(benchmark::State& state) {
  TOurs& o = TOurs::Shared();
  TnxAbstractCursor* c = o.Main();
  TnxFieldsDescriptor* f = c->FieldsDescriptor();
  std::vector<std::uint8_t> key(f->RecordLength() + 4), buf(key.size());
  std::mt19937 rng(5);
  for (auto _ : state) {
    o.Db->TransactionStart(false, false);
    for (int i = 0; i < 100000; ++i) {
      std::int32_t id = static_cast<std::int32_t>(rng() % kRows);
      f->SetRecordField(0, key.data(), &id);
      if (c->RecordGetForKey(1, 0, false, key.data(), buf.data(), true, true) != 0) state.SkipWithError("seek");
    }
    o.Db->TransactionCommit();
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}

void BM_Range10pct(benchmark::State& state) {
  TOurs& o = TOurs::Shared();
  TnxAbstractCursor* c = o.Main();
  TnxFieldsDescriptor* f = c->FieldsDescriptor();
  std::vector<std::uint8_t> k1(f->RecordLength() + 4), k2(k1.size()), buf(k1.size());
  std::int32_t a = 400000, b = 499999;
  f->InitRecord(k1.data());
  f->InitRecord(k2.data());
  f->SetRecordField(0, k1.data(), &a);
  f->SetRecordField(0, k2.data(), &b);
  for (auto _ : state) {
    c->RangeSet(1, 0, false, k1.data(), true, 1, 0, false, k2.data(), true);
    c->SetToBegin();
    int n = 0;
    while (c->RecordGetNext(nxltNoLock, buf.data()) == 0) ++n;
    if (n != kRows / 10) state.SkipWithError("count");
    c->RangeReset();
  }
  state.SetItemsProcessed(state.iterations() * kRows / 10);
}

void BM_RecordGetBatch(benchmark::State& state) {
  TOurs& o = TOurs::Shared();
  TnxAbstractCursor* c = o.Main();
  std::int64_t bytes = 0;
  for (auto _ : state) {
    c->SetToBegin();
    while (true) {
      TnxMemoryStream s;
      if (c->RecordGetBatch(1 << 20, 0, s, 0, true) != 0) break;
      std::int32_t n = 0;
      std::memcpy(&n, s.Memory() + 4, 4);
      bytes += s.Size();
      if (n == 0) break;
    }
  }
  state.SetBytesProcessed(bytes);
}

void BM_Insert100kOneTransaction(benchmark::State& state) {
  TOurs o;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string name = "I" + std::to_string(round++);
    auto d = Dictionary();
    o.Db->TableBuild(false, name, "", d.get(), tsPersistent, false);
    TnxAbstractCursor* c = o.Open(name);
    TnxFieldsDescriptor* f = c->FieldsDescriptor();
    std::vector<std::uint8_t> rec(f->RecordLength() + 4);
    state.ResumeTiming();
    o.Db->TransactionStart(false, false);
    for (int i = 0; i < 100000; ++i) {
      TOurs::Fill(f, rec.data(), i);
      c->RecordInsert(nxltNoLock, rec.data());
    }
    if (o.Db->TransactionCommit() != 0) state.SkipWithError("commit");
    state.PauseTiming();
    TnxAbstractServerObject::Free(c);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}

void Insert1000Single(benchmark::State& state, TnxServerEngineOptions aOptions) {
  TOurs o(aOptions);
  auto d = Dictionary();
  o.Db->TableBuild(false, "S", "", d.get(), tsPersistent, false);
  TnxAbstractCursor* c = o.Open("S");
  TnxFieldsDescriptor* f = c->FieldsDescriptor();
  std::vector<std::uint8_t> rec(f->RecordLength() + 4);
  int i = 0;
  for (auto _ : state) {
    for (int k = 0; k < 1000; ++k) {
      TOurs::Fill(f, rec.data(), i++);
      if (c->RecordInsert(nxltNoLock, rec.data()) != 0) state.SkipWithError("insert");
    }
  }
  TnxAbstractServerObject::Free(c);
  state.SetItemsProcessed(state.iterations() * 1000);
}
// Autocommitted inserts as a caller makes them, and with fail-safe forced on the engine. Both go
// through the folder's journal and are on disk when the insert returns: the engine journals every
// write of a table on disk (a cut while the table files were written left a table torn), so even
// a caller that asks for no fail-safe commit gets a durable one.
void BM_Insert1000Single(benchmark::State& state) { Insert1000Single(state, 0); }
void BM_Insert1000SingleFailSafe(benchmark::State& state) { Insert1000Single(state, nxOption(seoForceFailSafe)); }

void BM_IndexBuild1M(benchmark::State& state) {
  TOurs& o = TOurs::Shared();
  o.CloseCursor();
  for (auto _ : state) {
    TnxDataDictionary d;
    o.Db->TableGetDictionary("T", "", &d);
    TnxIndexDescriptor* ix = d.IndicesDescriptor()->AddIndex("ByGrp", 0, idAll, "");
    dynamic_cast<TnxCompKeyDescriptor*>(ix->KeyDescriptor())->Add("Grp");
    if (o.Db->TableAddIndex("T", "", ix, false) != 0) state.SkipWithError("add index");
    state.PauseTiming();
    o.Db->TableDropIndex("T", "", "ByGrp", 0);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// Index rebuild, the two strategies on the same table. One level: every key in one transaction
// level, so that a cancel, an error or a crash takes it back whole (the rebuild task as the engine
// runs it). Slices: the same work committed every kRebuildSlice keys, the way that bounds the
// level's size but leaves a half-built index behind a cancel (it would have to be marked unusable
// until a rebuild completes; that mark, one header write, is not counted here).
constexpr int kRebuildSlice = 50000;

TOurs& RebuildTable(int aRows) {
  TOurs& o = TOurs::Shared();
  o.CloseCursor();
  if (aRows == kRows) return o;
  static bool built = false;
  if (!built) {
    o.Build("T100k", aRows);
    built = true;
  }
  return o;
}

// Rebuilds the table's first index, committing every aSlice keys.
void RebuildSliced(TOurs& aOurs, const std::string& aTable, int aSlice) {
  TnxAbstractCursor* c = aOurs.Open(aTable);
  auto* tc = dynamic_cast<TnxServerTableCursor*>(c);
  TnxServerTransContext* ctx = tc->TransContext();
  TnxBaseIndexEngine* index = tc->Table()->IndicesEngine()->Index(0);
  TnxBaseKeyEngine* ke = index->KeyEngine();
  std::uint8_t* key = ke->AllocKey();
  std::vector<std::uint8_t> rec(tc->RecordBuffer().size());
  auto begin = [&] {
    if (ctx->stcTransactionStart(false, false, false, false, false) != 0 || tc->sbcBeginContentLock(true, false) != 0)
      throw std::runtime_error("no level");
  };
  auto end = [&] {
    tc->sbcEndContentLock();
    if (ctx->stcTransactionCommit() != 0) throw std::runtime_error("commit");
  };
  begin();
  index->DeleteAllKeys(ctx->Transaction());
  std::int64_t ref = 0;
  int inSlice = 0;
  while (true) {
    std::int64_t next = 0;
    tc->Table()->RecordEngine()->ReadNextRecord(ctx->Transaction(), ref, next, rec.data());
    if (next == 0) break;
    ref = next;
    if (ke->BuildKey(rec.data(), key, false, ref) == 0) index->InsertKey(ctx->Transaction(), key, nullptr, ref);
    if (++inSlice == aSlice) {
      end();
      begin();
      inSlice = 0;
    }
  }
  end();
  ke->FreeKey(key);
  TnxAbstractServerObject::Free(c);
}

void BM_IndexRebuildOneLevel(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  TOurs& o = RebuildTable(rows);
  const std::string table = rows == kRows ? "T" : "T100k";
  for (auto _ : state) {
    TnxAbstractTaskInfo* task = nullptr;
    if (o.Db->TableRebuildIndex(table, "", "ById", 0, task) != 0) state.SkipWithError("rebuild refused");
    else if (Wait(task).tsErrorCode != 0) state.SkipWithError("rebuild failed");
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

// The two strategies in the same loop on the calling thread (no task, no progress reports), so
// that only the levels differ: the second argument 0 is one level, 1 the slices.
void BM_IndexRebuildLoop(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  TOurs& o = RebuildTable(rows);
  const std::string table = rows == kRows ? "T" : "T100k";
  const int slice = state.range(1) ? kRebuildSlice : rows + 1;
  for (auto _ : state) RebuildSliced(o, table, slice);
  state.SetItemsProcessed(state.iterations() * rows);
}

// Deleting every second row of a 200 000-row table in one transaction, then packing it.
void BM_DeleteHalf(benchmark::State& state) {
  TOurs o;
  for (auto _ : state) {
    state.PauseTiming();
    o.Build("H", 200000);
    TnxAbstractCursor* c = o.Open("H");
    c->SwitchToIndex("ById", 0, false);
    TnxFieldsDescriptor* f = c->FieldsDescriptor();
    std::vector<std::uint8_t> key(f->RecordLength() + 4);
    f->InitRecord(key.data());
    state.ResumeTiming();
    o.Db->TransactionStart(false, false);
    for (std::int32_t i = 0; i < 200000; i += 2) {
      f->SetRecordField(0, key.data(), &i);
      if (c->SetToKey(skaEqualFirst, 1, 0, false, key.data()) != 0 || c->RecordGetNext(nxltNoLock, nullptr) != 0 ||
          c->RecordDelete(nullptr) != 0)
        state.SkipWithError("delete");
    }
    o.Db->TransactionCommit();
    state.PauseTiming();
    TnxAbstractServerObject::Free(c);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}

void BM_Pack(benchmark::State& state) {
  TOurs o;
  for (auto _ : state) {
    state.PauseTiming();
    o.Build("P", 200000);
    {
      TnxAbstractCursor* c = o.Open("P");
      TnxFieldsDescriptor* f = c->FieldsDescriptor();
      c->SwitchToIndex("ById", 0, false);
      std::vector<std::uint8_t> key(f->RecordLength() + 4);
      f->InitRecord(key.data());
      o.Db->TransactionStart(false, false);
      for (std::int32_t i = 0; i < 200000; i += 2) {
        f->SetRecordField(0, key.data(), &i);
        c->SetToKey(skaEqualFirst, 1, 0, false, key.data());
        c->RecordGetNext(nxltNoLock, nullptr);
        c->RecordDelete(nullptr);
      }
      o.Db->TransactionCommit();
      TnxAbstractServerObject::Free(c);
    }
    state.ResumeTiming();
    TnxAbstractTaskInfo* task = nullptr;
    if (o.Db->TablePack("P", "", task) != 0) state.SkipWithError("pack");
    else if (Wait(task).tsErrorCode != 0) state.SkipWithError("pack task");
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}

// The call frame: deadline, session lock, extenders, a primitive that does next to nothing.
void FrameCall(benchmark::State& state, bool aStats) {
  TOurs o(aStats ? nxOption(seoKeepSessionStats) : 0);
  o.Build("F", 10);
  TnxAbstractCursor* c = o.Open("F");
  std::int32_t id = 0;
  for (auto _ : state) benchmark::DoNotOptimize(c->GetIndexID(id));
  TnxAbstractServerObject::Free(c);
  state.SetItemsProcessed(state.iterations());
}
void BM_FrameCall(benchmark::State& state) { FrameCall(state, false); }
void BM_FrameCallWithSessionStats(benchmark::State& state) { FrameCall(state, true); }

// Every row in key order, outside transactions (ours through the cursor on the Id index,
// SQLite one SELECT ... ORDER BY id), each row's values read.
// aim: 1.0
BENCHMARK(BM_ReadAll)->Unit(benchmark::kMillisecond)->Iterations(5);
// The same read keeping every hundredth Id (ours a filter on the cursor, SQLite a WHERE).
// aim: 1.0
BENCHMARK(BM_Filter1pct)->Unit(benchmark::kMillisecond)->Iterations(5);
// 100 000 rows by a random Id inside one read transaction on both sides (outside, SQLite would
// take and drop its file lock per statement, which ours does not do per seek).
// aim: 1.0
BENCHMARK(BM_Seek100k)->Unit(benchmark::kMillisecond)->Iterations(3);
// A range of 100 000 Ids through the index, outside transactions, each row read.
// aim: 1.0
BENCHMARK(BM_Range10pct)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_RecordGetBatch)->Unit(benchmark::kMillisecond)->Iterations(5);
// 100 000 rows in one transaction into an indexed table. The transaction is not asked fail-safe,
// but ours journals and syncs it all the same (the table's new blocks written and the folder's
// journal synced at the commit: three or four syncs), so SQLite commits durably, in WAL with
// synchronous=FULL.
// aim: 1.0
BENCHMARK(BM_Insert100kOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(3);
// 1 000 rows each in a transaction of its own, as a caller asking for no fail-safe commit makes
// them. Ours is durable all the same (each insert's journal synced before it returns, see
// Insert1000Single), so SQLite runs in its durable mode for the same guarantee, WAL with
// synchronous=FULL; the same rows with its journal in memory and synchronous=OFF stay beside as a
// reading without a twin (BM_Insert1000SingleUnsynced_Sqlite): what a store that may lose the last
// commits on a power cut does.
// aim: 1.0
BENCHMARK(BM_Insert1000Single)->Unit(benchmark::kMillisecond)->Iterations(1);
// The same with every commit durable: ours fail-safe (journal and files synced), SQLite in WAL
// with synchronous=FULL.
// aim: 1.0
BENCHMARK(BM_Insert1000SingleFailSafe)->Unit(benchmark::kMillisecond)->Iterations(1);
// An index on Grp built over the 1 000 000 rows and committed: ours writes the index's blocks and
// syncs them with the journal (four or five syncs a build), SQLite in WAL with synchronous=FULL
// (its shared table switched to that mode for this pair).
// aim: 1.0
BENCHMARK(BM_IndexBuild1M)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_IndexRebuildOneLevel)->Arg(100000)->Arg(kRows)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_IndexRebuildLoop)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({kRows, 0})
    ->Args({kRows, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
// 100 000 rows deleted one by one through the Id index in one transaction (ours a seek, a read
// and a delete on the cursor, SQLite a prepared DELETE ... WHERE id=?), durable on both sides: ours
// not asked fail-safe but journaled and synced (the before images into the journal, five syncs),
// SQLite in WAL with synchronous=FULL.
// aim: 1.0
BENCHMARK(BM_DeleteHalf)->Unit(benchmark::kMillisecond)->Iterations(2);
// The table of 200 000 rows with every second row deleted made compact again and synced: our pack
// (a task that copies the live rows into a new table, builds its index, syncs it and swaps it in),
// SQLite's VACUUM in WAL at synchronous=FULL (which rebuilds the whole file into its log). Both end
// durable but do not sync alike: SQLite at its commit (and its checkpoints), ours five
// (the folder after the copy's marker, the new table once filled, the swap's marker and the
// folder, the folder after the renames). Our copy runs on the task's thread, which the processor
// column (this thread's) does not count: the wall times compare the whole work.
// aim: 1.0
BENCHMARK(BM_Pack)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_FrameCall);
BENCHMARK(BM_FrameCallWithSessionStats);

#ifdef KORVI_BENCH_SQLITE

class TLite {
public:
  // Durable for the pairs whose commits ours journals and syncs, unsynced for the reads of the
  // shared table (bench/SqlitePeerMode.h).
  explicit TLite(sqlitepeer::TMode aMode = sqlitepeer::TMode::Unsynced) {
    std::string path = Folder.Path + "/t.db";
    sqlite3_open(path.c_str(), &Db);
    sqlitepeer::SetMode(Db, aMode);
    Exec("PRAGMA cache_size=-1048576");
  }
  ~TLite() { sqlite3_close(Db); }
  void Exec(const std::string& aSql) {
    char* err = nullptr;
    if (sqlite3_exec(Db, aSql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string m = err ? err : "?";
      sqlite3_free(err);
      throw std::runtime_error(aSql + ": " + m);
    }
  }
  sqlite3_stmt* Prepare(const std::string& aSql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(Db, aSql.c_str(), -1, &s, nullptr) != SQLITE_OK) throw std::runtime_error(aSql);
    return s;
  }
  void Build(const std::string& aName, int aRows) {
    Exec("DROP TABLE IF EXISTS " + aName);
    Exec("CREATE TABLE " + aName + "(id INTEGER NOT NULL, grp INTEGER, code INTEGER, name TEXT)");
    Exec("CREATE UNIQUE INDEX " + aName + "_id ON " + aName + "(id)");
    Exec("BEGIN");
    sqlite3_stmt* s = Prepare("INSERT INTO " + aName + " VALUES(?,?,?,?)");
    for (int i = 0; i < aRows; ++i) Insert(s, i);
    sqlite3_finalize(s);
    Exec("COMMIT");
  }
  static void Insert(sqlite3_stmt* s, int i) {
    std::string n = NameOf(i);
    sqlite3_bind_int(s, 1, i);
    sqlite3_bind_int(s, 2, i % 1000);
    sqlite3_bind_int(s, 3, i * 3);
    sqlite3_bind_text(s, 4, n.c_str(), static_cast<int>(n.size()), SQLITE_TRANSIENT);
    sqlite3_step(s);
    sqlite3_reset(s);
  }
  static std::unique_ptr<TLite>& Held() {
    static std::unique_ptr<TLite> s;
    return s;
  }
  static TLite& Shared() {
    if (!Held()) {
      Held() = std::make_unique<TLite>();
      Held()->Build("t", kRows);
    }
    return *Held();
  }
  TTempFolder Folder;
  sqlite3* Db = nullptr;
};

int StepAll(sqlite3_stmt* s) {
  int n = 0;
  while (sqlite3_step(s) == SQLITE_ROW) {
    benchmark::DoNotOptimize(sqlite3_column_int(s, 0));
    benchmark::DoNotOptimize(sqlite3_column_text(s, 3));
    ++n;
  }
  sqlite3_reset(s);
  return n;
}

void BM_ReadAll_Sqlite(benchmark::State& state) {
  TLite& l = TLite::Shared();
  sqlite3_stmt* s = l.Prepare("SELECT id,grp,code,name FROM t ORDER BY id");
  for (auto _ : state)
    if (StepAll(s) != kRows) state.SkipWithError("count");
  sqlite3_finalize(s);
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_Filter1pct_Sqlite(benchmark::State& state) {
  TLite& l = TLite::Shared();
  sqlite3_stmt* s = l.Prepare("SELECT id,grp,code,name FROM t WHERE id % 100 = 0 ORDER BY id");
  for (auto _ : state)
    if (StepAll(s) != kRows / 100) state.SkipWithError("count");
  sqlite3_finalize(s);
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_Seek100k_Sqlite(benchmark::State& state) {
  TLite& l = TLite::Shared();
  sqlite3_stmt* s = l.Prepare("SELECT id,grp,code,name FROM t WHERE id=?");
  std::mt19937 rng(5);
  for (auto _ : state) {
    l.Exec("BEGIN");
    for (int i = 0; i < 100000; ++i) {
      sqlite3_bind_int(s, 1, static_cast<int>(rng() % kRows));
      if (StepAll(s) != 1) state.SkipWithError("seek");
    }
    l.Exec("COMMIT");
  }
  sqlite3_finalize(s);
  state.SetItemsProcessed(state.iterations() * 100000);
}

void BM_Range10pct_Sqlite(benchmark::State& state) {
  TLite& l = TLite::Shared();
  sqlite3_stmt* s = l.Prepare("SELECT id,grp,code,name FROM t WHERE id BETWEEN 400000 AND 499999 ORDER BY id");
  for (auto _ : state)
    if (StepAll(s) != kRows / 10) state.SkipWithError("count");
  sqlite3_finalize(s);
  state.SetItemsProcessed(state.iterations() * kRows / 10);
}

void BM_Insert100kOneTransaction_Sqlite(benchmark::State& state) {
  TLite l(sqlitepeer::TMode::Durable);
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string name = "i" + std::to_string(round++);
    l.Exec("CREATE TABLE " + name + "(id INTEGER NOT NULL, grp INTEGER, code INTEGER, name TEXT)");
    l.Exec("CREATE UNIQUE INDEX " + name + "_id ON " + name + "(id)");
    sqlite3_stmt* s = l.Prepare("INSERT INTO " + name + " VALUES(?,?,?,?)");
    state.ResumeTiming();
    l.Exec("BEGIN");
    for (int i = 0; i < 100000; ++i) TLite::Insert(s, i);
    l.Exec("COMMIT");
    state.PauseTiming();
    sqlite3_finalize(s);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}

void SqliteInsert1000Single(benchmark::State& state, sqlitepeer::TMode aMode) {
  TLite l(aMode);
  l.Exec("CREATE TABLE s(id INTEGER NOT NULL, grp INTEGER, code INTEGER, name TEXT)");
  l.Exec("CREATE UNIQUE INDEX s_id ON s(id)");
  sqlite3_stmt* s = l.Prepare("INSERT INTO s VALUES(?,?,?,?)");
  int i = 0;
  for (auto _ : state)
    for (int k = 0; k < 1000; ++k) TLite::Insert(s, i++);
  sqlite3_finalize(s);
  state.SetItemsProcessed(state.iterations() * 1000);
}
void BM_Insert1000SingleFailSafe_Sqlite(benchmark::State& state) {
  SqliteInsert1000Single(state, sqlitepeer::TMode::Durable);
}
void BM_Insert1000SingleJournal_Sqlite(benchmark::State& state) {
  SqliteInsert1000Single(state, sqlitepeer::TMode::DurableJournal);
}
void BM_Insert1000Single_Sqlite(benchmark::State& state) { SqliteInsert1000Single(state, sqlitepeer::TMode::Durable); }
void BM_Insert1000SingleUnsynced_Sqlite(benchmark::State& state) {
  SqliteInsert1000Single(state, sqlitepeer::TMode::Unsynced);
}

void BM_IndexBuild1M_Sqlite(benchmark::State& state) {
  TLite& l = TLite::Shared();
  sqlitepeer::TModeScope durable(l.Db, sqlitepeer::TMode::Durable);
  for (auto _ : state) {
    l.Exec("CREATE INDEX t_grp ON t(grp)");
    state.PauseTiming();
    l.Exec("DROP INDEX t_grp");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_DeleteHalf_Sqlite(benchmark::State& state) {
  TLite l(sqlitepeer::TMode::Durable);
  for (auto _ : state) {
    state.PauseTiming();
    l.Build("h", 200000);
    sqlite3_stmt* s = l.Prepare("DELETE FROM h WHERE id=?");
    state.ResumeTiming();
    l.Exec("BEGIN");
    for (int i = 0; i < 200000; i += 2) {
      sqlite3_bind_int(s, 1, i);
      sqlite3_step(s);
      sqlite3_reset(s);
    }
    l.Exec("COMMIT");
    state.PauseTiming();
    sqlite3_finalize(s);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}

void BM_Pack_Sqlite(benchmark::State& state) {
  TLite l(sqlitepeer::TMode::Durable);
  for (auto _ : state) {
    state.PauseTiming();
    l.Build("p", 200000);
    l.Exec("DELETE FROM p WHERE id % 2 = 0");
    state.ResumeTiming();
    l.Exec("VACUUM");
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}

BENCHMARK(BM_ReadAll_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Filter1pct_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Seek100k_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Range10pct_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Insert100kOneTransaction_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Insert1000SingleFailSafe_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Insert1000SingleJournal_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Insert1000Single_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Insert1000SingleUnsynced_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_IndexBuild1M_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DeleteHalf_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Pack_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(2);

#endif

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
