// The embedded engine server against SQLite, and reads beside commits:
// - commits: one 100-byte change to a row of a 100-row table per transaction, through a session,
//   its database and transaction context, an exclusive table lock and the table's record engine.
//   Fail-safe (the commit's images appended to the folder's journal and synced: one sync; the
//   table file is written and synced when the journal ends, every 4 MiB of it, before the next
//   epoch of the journal begins) against SQLite as its users run durable commits: WAL with
//   synchronous=FULL (the commit appended to the log and synced once). Plain commits too: the
//   engine takes every transaction that changes a table file through the folder's journal, a
//   plain one included (a table torn by a cut-off write would refuse every later change), so our
//   plain commit is as durable as the fail-safe one, one sync of the journal, and its peer is
//   SQLite's durable mode as well; SQLite's journal in memory with synchronous=OFF, which may lose
//   the last commits and tear its file on a power cut, stays beside as a reading without a twin
//   (BM_ServerCommitUnsynced_Sqlite, about 2.4 us a commit). SQLite in its
//   exclusive locking mode: it holds its file as our server holds its table files, with no file
//   lock taken per commit. BM_ServerCommitJournal_Sqlite is the second reading of the durable
//   side: SQLite's rollback journal with synchronous=FULL (about four syncs a commit), no twin.
// - reads of a cached table (10 000 rows of 100 bytes) by one session, each one as a cursor reads
//   outside transactions (the table's content lock around the record engine's read), while another
//   session on its own thread commits fail-safe in a loop: to another table of the folder, or to
//   the table read. Latency per read: median, 99th and 99.9th percentile and the largest, in
//   microseconds, and the number of reads that took over a millisecond (a read that waited for a
//   disk sync), against the same reads with no commits running.
// The counters give commits per second and read latencies; the commit pair is BM_ServerCommit and
// BM_ServerCommit_Sqlite with the same argument (tools/bench-ratios).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/server/nxsrServerEngine.h"
#include "engine/storage/tests/StorageTestKit.h"

#ifdef KORVI_BENCH_SQLITE
#include <sqlite3.h>

#include "bench/SqlitePeerMode.h"
#endif

using namespace korvi;
using namespace korvi::test;

namespace {

constexpr int nxCommitRows = 100;
constexpr int nxReadRows = 10000;
constexpr int nxRowBytes = 100;

class TServer {
public:
  explicit TServer(std::int32_t aMaxRAM) {
    nxSetThreadTimeout(0, true);
    Engine = std::make_unique<TnxServerEngine>();
    Engine->SetTempStoreSize(0);
    Engine->SetMaxRAM(aMaxRAM);
    Engine->SetActive(true);
  }
  ~TServer() { Engine->SetActive(false); }

  // A session with its database on the folder.
  struct TClient {
    TnxAbstractSession* Session = nullptr;
    TnxServerDatabase* Db = nullptr;
    TnxServerBaseTable* Table(const std::string& aName) const {
      TnxServerBaseTable* t = nullptr;
      bool ro = false;
      if (Db->sdGetTable(t, aName, "", false, ro, false) != 0) throw std::runtime_error("no table " + aName);
      return t;
    }
    void Close() {
      TnxAbstractServerObject::Close(Session);
      Session = nullptr;
    }
  };

  TClient Client() {
    TClient c;
    nxSetThreadTimeout(0, true);
    if (Engine->SessionOpen(c.Session, "", "", "", 10000) != 0) throw std::runtime_error("no session");
    TnxAbstractDatabase* d = nullptr;
    if (c.Session->DatabaseOpen(d, "Path", Dir.Path, nullptr, omReadWrite, smShared, 10000) != 0)
      throw std::runtime_error("the folder does not open");
    c.Db = static_cast<TnxServerDatabase*>(d);
    return c;
  }

  // A table of Id and a 100-character Data field with aRows rows; answers their references.
  std::vector<std::int64_t> Build(const std::string& aName, int aRows) {
    TClient c = Client();
    TnxDataDictionary d;
    d.FieldsDescriptor()->AddField("Id", "", nxtInt32, 0, 0, true);
    d.FieldsDescriptor()->AddField("Data", "", nxtNullString, nxRowBytes, 0, false);
    if (c.Db->TableBuild(false, aName, "", &d, tsPersistent, false) != 0) throw std::runtime_error("no build");
    TnxServerBaseTable* t = c.Table(aName);
    std::vector<std::int64_t> refs;
    c.Db->TransactionStart(false, false);
    TnxServerTransaction* trans = c.Db->ServerTransContext()->Transaction();
    trans->stLockTable(t->Root(), true, false, nullptr, DBIERR_FILELOCKED);
    for (int i = 0; i < aRows; ++i) {
      std::vector<std::uint8_t> r = Row(t, i, 'a' + i % 26);
      std::int64_t ref = 0;
      t->RecordEngine()->AddRecord(trans, ref, r.data());
      refs.push_back(ref);
    }
    if (c.Db->TransactionCommit() != 0) throw std::runtime_error("the rows do not commit");
    c.Close();
    return refs;
  }

  static std::vector<std::uint8_t> Row(TnxServerBaseTable* aTable, int aId, char aFill) {
    TnxFieldsDescriptor* f = aTable->FieldsDescriptor();
    std::vector<std::uint8_t> r(static_cast<std::size_t>(f->RecordLength()));
    f->InitRecord(r.data());
    f->fsdSetFieldByIndexAsVariant(r.data(), 0, TVariant(aId));
    f->fsdSetFieldByIndexAsVariant(r.data(), 1, TVariant(std::string(nxRowBytes - 1, aFill)));
    return r;
  }

  // One transaction that changes row aK of the table.
  static void Change(const TClient& aClient, TnxServerBaseTable* aTable, const std::vector<std::int64_t>& aRefs,
                     std::uint32_t aK, bool aFailSafe) {
    if (aClient.Db->TransactionStart(aFailSafe, false) != 0) throw std::runtime_error("no transaction");
    TnxServerTransaction* trans = aClient.Db->ServerTransContext()->Transaction();
    if (trans->stLockTable(aTable->Root(), true, false, nullptr, DBIERR_FILELOCKED) != 0)
      throw std::runtime_error("no table lock");
    std::size_t i = aK % aRefs.size();
    std::vector<std::uint8_t> r = Row(aTable, static_cast<int>(i), static_cast<char>('a' + aK % 26));
    aTable->RecordEngine()->UpdateRecord(trans, aRefs[i], r.data(), nullptr);
    if (aClient.Db->TransactionCommit() != 0) throw std::runtime_error("the commit failed");
  }

  TTempFolder Dir;
  std::unique_ptr<TnxServerEngine> Engine;
};

// Arg 1: fail-safe, 0: plain.
void BM_ServerCommit(benchmark::State& state) {
  bool failSafe = state.range(0) != 0;
  TServer s(64);
  std::vector<std::int64_t> refs = s.Build("Commits", nxCommitRows);
  TServer::TClient c = s.Client();
  TnxServerBaseTable* t = c.Table("Commits");
  std::uint32_t k = 0;
  for (auto _ : state) TServer::Change(c, t, refs, k++, failSafe);
  state.counters["commits/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  c.Close();
}
// Both: one changed row per transaction, durable with either argument (ours through the synced
// journal, see above; SQLite in WAL with synchronous=FULL).
// aim: 1.0
BENCHMARK(BM_ServerCommit)->ArgName("failsafe")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->MinTime(3.0)->UseRealTime();

// Arg 0: no commits; 1: another session commits fail-safe to another table of the folder; 2: to
// the table read.
void BM_ServerCachedReadBesideCommits(benchmark::State& state) {
  int mode = static_cast<int>(state.range(0));
  TServer s(128);
  std::vector<std::int64_t> readRefs = s.Build("Reads", nxReadRows);
  std::vector<std::int64_t> writeRefs = mode == 2 ? readRefs : s.Build("Writes", nxCommitRows);
  TServer::TClient reader = s.Client();
  TnxServerBaseTable* t = reader.Table("Reads");
  TnxServerRootTable* root = t->Root();
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(t->FieldsDescriptor()->RecordLength()));
  // Warm the cache.
  for (std::int64_t ref : readRefs) t->RecordEngine()->ReadRecord(nullptr, ref, buf.data());
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> commits{0};
  std::thread writer;
  if (mode != 0) {
    writer = std::thread([&] {
      TServer::TClient w = s.Client();
      TnxServerBaseTable* wt = w.Table(mode == 2 ? "Reads" : "Writes");
      for (std::uint32_t k = 0; !stop.load(); ++k) {
        TServer::Change(w, wt, writeRefs, k, true);
        commits.fetch_add(1);
      }
      w.Close();
    });
    // The writer is under way before the reads are timed.
    while (commits.load() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::mt19937 rng(42);
  std::uniform_int_distribution<std::size_t> pick(0, readRefs.size() - 1);
  std::vector<double> latencies;
  latencies.reserve(1 << 22);
  std::uint64_t sum = 0;
  auto started = std::chrono::steady_clock::now();
  std::uint64_t commitsBefore = commits.load();
  for (auto _ : state) {
    std::int64_t ref = readRefs[pick(rng)];
    auto t0 = std::chrono::steady_clock::now();
    root->srtBeginRead();
    t->RecordEngine()->ReadRecord(nullptr, ref, buf.data());
    root->srtEndRead();
    auto t1 = std::chrono::steady_clock::now();
    sum += buf[4];
    if (latencies.size() < latencies.capacity()) latencies.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::uint64_t commitsDuring = commits.load() - commitsBefore;
  stop = true;
  if (writer.joinable()) writer.join();
  benchmark::DoNotOptimize(sum);
  std::sort(latencies.begin(), latencies.end());
  auto at = [&](double q) { return latencies.empty() ? 0.0 : latencies[static_cast<std::size_t>(q * (latencies.size() - 1))]; };
  state.counters["median_us"] = at(0.5);
  state.counters["p99_us"] = at(0.99);
  state.counters["p999_us"] = at(0.999);
  state.counters["max_us"] = latencies.empty() ? 0.0 : latencies.back();
  state.counters["over_1ms"] = static_cast<double>(
      latencies.end() - std::upper_bound(latencies.begin(), latencies.end(), 1000.0));
  state.counters["commits/s"] = seconds > 0 ? static_cast<double>(commitsDuring) / seconds : 0.0;
  reader.Close();
}
BENCHMARK(BM_ServerCachedReadBesideCommits)->ArgName("commits")->Arg(0)->Arg(1)->Arg(2)->MinTime(3.0)->UseRealTime();

#ifdef KORVI_BENCH_SQLITE

// Every set-up call of SQLite is checked: a benchmark of a statement that failed measures nothing.
void LiteCheck(sqlite3* aDb, int aResult, const char* aWhat) {
  if (aResult != SQLITE_OK && aResult != SQLITE_DONE && aResult != SQLITE_ROW)
    throw std::runtime_error(std::string(aWhat) + ": " + (aDb ? sqlite3_errmsg(aDb) : sqlite3_errstr(aResult)));
}

// Arg "failsafe": durable (1) or unsynced (0), in SQLite's exclusive locking mode.
void SqliteCommits(benchmark::State& state, sqlitepeer::TMode aMode) {
  TTempFolder dir;
  sqlite3* db = nullptr;
  int r = sqlite3_open(dir.File("bench.db").c_str(), &db);
  if (r != SQLITE_OK) throw std::runtime_error(std::string("sqlite3_open: ") + sqlite3_errstr(r));
  auto exec = [&](const char* aSql) { LiteCheck(db, sqlite3_exec(db, aSql, nullptr, nullptr, nullptr), aSql); };
  auto prepare = [&](const char* aSql) {
    sqlite3_stmt* s = nullptr;
    LiteCheck(db, sqlite3_prepare_v2(db, aSql, -1, &s, nullptr), aSql);
    return s;
  };
  exec("PRAGMA locking_mode=EXCLUSIVE");
  sqlitepeer::SetMode(db, aMode);
  exec("CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT)");
  exec("BEGIN");
  sqlite3_stmt* ins = prepare("INSERT INTO t VALUES(?, ?)");
  std::string v(nxRowBytes - 1, 'a');
  for (int i = 0; i < nxCommitRows; ++i) {
    sqlite3_bind_int(ins, 1, i);
    sqlite3_bind_text(ins, 2, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
    LiteCheck(db, sqlite3_step(ins), "insert");
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  exec("COMMIT");
  sqlite3_stmt* upd = prepare("UPDATE t SET v=? WHERE id=?");
  std::uint32_t k = 0;
  for (auto _ : state) {
    std::string value(nxRowBytes - 1, static_cast<char>('a' + k % 26));
    sqlite3_bind_text(upd, 1, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(upd, 2, static_cast<int>(k % nxCommitRows));
    if (sqlite3_step(upd) != SQLITE_DONE) state.SkipWithError("the update failed");
    sqlite3_reset(upd);
    ++k;
  }
  sqlite3_finalize(upd);
  sqlite3_close(db);
  state.counters["commits/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Ours is durable with either argument, so its peer is too.
void BM_ServerCommit_Sqlite(benchmark::State& state) { SqliteCommits(state, sqlitepeer::TMode::Durable); }
void BM_ServerCommitUnsynced_Sqlite(benchmark::State& state) { SqliteCommits(state, sqlitepeer::TMode::Unsynced); }
void BM_ServerCommitJournal_Sqlite(benchmark::State& state) { SqliteCommits(state, sqlitepeer::TMode::DurableJournal); }

BENCHMARK(BM_ServerCommitJournal_Sqlite)->Unit(benchmark::kMicrosecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_ServerCommitUnsynced_Sqlite)->Unit(benchmark::kMicrosecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_ServerCommit_Sqlite)
    ->ArgName("failsafe")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(3.0)
    ->UseRealTime();

#endif

}  // namespace

BENCHMARK_MAIN();
