// Statement texts through the server statement against SQLite doing the same in one transaction:
// a script of KORVI_BENCH_INSERTS single-row INSERTs (100 000 by default; the builder merges them
// into one statement), and UPDATE and DELETE of half of a table of KORVI_BENCH_ROWS rows
// (1 000 000 by default). Every side counts compiling and running the text; the tables are filled
// again outside the timing. Each side gets the script in the text form of its own interface,
// made before the timing: UTF-16 for the server statement, UTF-8 for SQLite. The script cases
// count what the time alone does not show, per INSERT: page faults (memory new to the process),
// our side's allocations, and the bytes the compiled script holds until it is freed.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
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

class TExecData : public sqlbench::TSqlBenchEngine {
public:
  TExecData() {
    Inserts = sqlbench::EnvInt("KORVI_BENCH_INSERTS", 100000);
    Rows = sqlbench::EnvInt("KORVI_BENCH_ROWS", 1000000);
    nxSqlInstallBuilder();
    TnxAbstractStatement* st = nullptr;
    if (SqlEngine.ServerStatementAlloc(Db, st, 600000) != 0) throw std::runtime_error("no statement");
    Stmt = static_cast<TnxSqlStatement*>(st);
    // Ins(Id, K, Name) with a unique key on Id; Big(Id, K, V) without indices.
    MakeTable("Ins", true);
    MakeTable("Big", false);
    InsertScript.reserve(static_cast<std::size_t>(Inserts) * 48);
    for (int i = 0; i < Inserts; ++i)
      InsertScript += "INSERT INTO Ins VALUES (" + std::to_string(i) + ", " + std::to_string(i % 1000) + ", 'strom " +
                      std::to_string(i) + "');\n";
    InsertScript16 = Utf8ToUtf16(InsertScript);
#ifdef KORVI_BENCH_SQLITE
    LiteInsertScript = "BEGIN;\n" + InsertScript + "COMMIT;";
    Lite = std::make_unique<sqlbench::TSqlBenchLite>(Dir.Path + "/lite.db", sqlitepeer::TMode::Durable);
    LiteExec("CREATE TABLE Ins (Id INTEGER PRIMARY KEY, K INTEGER, Name TEXT); CREATE TABLE Big (Id INTEGER, K INTEGER, V INTEGER)");
#endif
  }

  void MakeTable(const std::string& aName, bool aKey) {
    TnxSqlFieldDefList defs;
    defs.AddField("Id", "", nxtInt32, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
    defs.AddField("K", "", nxtInt32, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
    if (aKey) defs.AddField("Name", "", nxtNullString, 24, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
    else defs.AddField("V", "", nxtInt32, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
    std::vector<std::int32_t> keys;
    if (aKey) keys = {0, 1, -1, 0, 0, -1};
    keys.push_back(-1);
    Proxy->CreateTable(nullptr, aName, defs, keys, 0, 0, 0, "", "", "", "", {}, 0, 0, "", {}, {}, tsPersistent, false,
                       false, false, false, false);
  }

  // Runs a text on the server statement; a failure stops the benchmark.
  void Run(const std::string& aText) { Run(Utf8ToUtf16(aText)); }
  void Run(const std::u16string& aText) {
    TnxMemoryStream s;
    if (Stmt->Prepare(stQuery, aText, &s) != 0) throw std::runtime_error("the text does not prepare");
    TnxAbstractCursor* c = nullptr;
    if (Stmt->Exec(c, omNotOpen, &s) != 0) throw std::runtime_error("the text does not run");
    if (c) TnxAbstractServerObject::Free(c);
  }

  // Big again with Rows rows: K is 0..999 at random (fixed seed), so K < 500 is about half.
  void FillBig() {
    Run("DELETE FROM Big");
    std::unique_ptr<TnxSqlTableProxy> t(Proxy->TableByName(nullptr, "", "Big", "", somWriteShared, true, ""));
    std::mt19937 r(11);
    Db->TransactionStart(false, false);
    t->BeginBatchPostMode();
    for (int i = 0; i < Rows; ++i) {
      t->Insert();
      t->FieldNC(0)->SetValue(TVariant(i), false, false);
      t->FieldNC(1)->SetValue(TVariant(static_cast<int>(r() % 1000)), false, false);
      t->FieldNC(2)->SetValue(TVariant(i % 7), false, false);
      t->Post(false);
    }
    t->EndBatchPostMode(false);
    Db->TransactionCommit();
  }

#ifdef KORVI_BENCH_SQLITE
  void LiteExec(const std::string& s) { Lite->Exec(s); }
  void LiteFillBig() {
    LiteExec("DELETE FROM Big");
    std::mt19937 r(11);
    Lite->InsertInts("Big", Rows, 3, [&](int i, int c) { return c == 0 ? i : c == 1 ? static_cast<int>(r() % 1000) : i % 7; });
  }
  std::unique_ptr<sqlbench::TSqlBenchLite> Lite;
  std::string LiteInsertScript;
#endif

  int Inserts, Rows;
  std::string InsertScript;
  std::u16string InsertScript16;
  TnxSqlEngine SqlEngine;
  TnxSqlStatement* Stmt = nullptr;
};

// Minor page faults of the process so far: a change of many rows that needs fresh memory shows
// it here (the kernel zeroes every new page), which the time alone does not tell apart.
double MinorFaults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_minflt);
}

// Runs a change of about half of the rows and counts its page faults per row.
template <typename F, typename G>
void RunHalf(benchmark::State& state, int aRows, F aFill, G aRun) {
  double faults = 0;
  for (auto _ : state) {
    state.PauseTiming();
    aFill();
    const double before = MinorFaults();
    state.ResumeTiming();
    aRun();
    state.PauseTiming();
    faults += MinorFaults() - before;
    state.ResumeTiming();
  }
  state.counters["faults/row"] = faults / (static_cast<double>(state.iterations()) * aRows / 2);
}

// Allocations of our side (SQLite allocates with malloc, which this does not count): the bench
// replaces the global operator new to count its calls. The nodes a script holds by the hundred
// thousand are cut from the node cache's slabs (one aligned_alloc per 64 KiB), which this does
// not count either.
std::uint64_t gNewCalls = 0;

// Bytes in use by malloc now; the compiled form of a script is what it adds while alive.
double HeapInUse() { return static_cast<double>(mallinfo2().uordblks); }

// Page faults and allocations of the timed part of an insert script, per INSERT.
struct TScriptCounts {
  double Faults = 0, News = 0;
  double FaultsBefore = 0, NewsBefore = 0;
  void Start() {
    FaultsBefore = MinorFaults();
    NewsBefore = static_cast<double>(gNewCalls);
  }
  void Stop() {
    Faults += MinorFaults() - FaultsBefore;
    News += static_cast<double>(gNewCalls) - NewsBefore;
  }
  void Report(benchmark::State& state, int aInserts) const {
    const double n = static_cast<double>(state.iterations()) * aInserts;
    state.counters["faults/ins"] = Faults / n;
    state.counters["news/ins"] = News / n;
  }
};

TExecData& ExecData() {
  static TExecData d;
  return d;
}

// The script as the server statement takes it, in UTF-16 made before the timing.
void BM_InsertScript(benchmark::State& state) {
  TExecData& d = ExecData();
  TScriptCounts counts;
  for (auto _ : state) {
    state.PauseTiming();
    d.Run("DELETE FROM Ins");
    counts.Start();
    state.ResumeTiming();
    d.Run(d.InsertScript16);
    state.PauseTiming();
    counts.Stop();
    state.ResumeTiming();
  }
  counts.Report(state, d.Inserts);
  state.SetItemsProcessed(state.iterations() * d.Inserts);
}

// The same with the UTF-8 script converted to UTF-16 inside the timing, as a caller holding
// UTF-8 text pays it.
void BM_InsertScriptFromUtf8(benchmark::State& state) {
  TExecData& d = ExecData();
  for (auto _ : state) {
    state.PauseTiming();
    d.Run("DELETE FROM Ins");
    state.ResumeTiming();
    d.Run(d.InsertScript);
  }
  state.SetItemsProcessed(state.iterations() * d.Inserts);
}

// The share of compiling in the insert script: tokens, recognition, building and the merge; and
// the bytes per INSERT the compiled form holds until it is freed.
void BM_CompileInsertScript(benchmark::State& state) {
  TExecData& d = ExecData();
  TScriptCounts counts;
  double held = 0;
  for (auto _ : state) {
    counts.Start();
    const double before = HeapInUse();
    std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(d.InsertScript16);
    state.PauseTiming();
    held += HeapInUse() - before;
    counts.Stop();
    state.ResumeTiming();
    benchmark::DoNotOptimize(b.get());
  }
  counts.Report(state, d.Inserts);
  state.counters["bytes/ins"] = held / (static_cast<double>(state.iterations()) * d.Inserts);
  state.SetItemsProcessed(state.iterations() * d.Inserts);
}

void BM_UpdateHalf(benchmark::State& state) {
  TExecData& d = ExecData();
  RunHalf(state, d.Rows, [&] { d.FillBig(); }, [&] { d.Run("UPDATE Big SET V = V + 1 WHERE K < 500"); });
}

void BM_DeleteHalf(benchmark::State& state) {
  TExecData& d = ExecData();
  RunHalf(state, d.Rows, [&] { d.FillBig(); }, [&] { d.Run("DELETE FROM Big WHERE K < 500"); });
}

// Each pair compiles and runs the same text and commits it once, durably on both sides (see
// bench/SqlBenchKit.h): the INSERT script. Both sides tokenize and parse all KORVI_BENCH_INSERTS
// statements of the text; ours merges them while building into one INSERT of that many rows, run in
// one transaction of its own with one commit; SQLite prepares and steps each statement between the
// script's BEGIN and COMMIT, also one transaction and one commit. Ours goes through the folder's
// journal and syncs it and the table at the commit (three or four fdatasync in the timed part
// under strace), so SQLite runs in WAL with synchronous=FULL.
// aim: 1.0
BENCHMARK(BM_InsertScript)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InsertScriptFromUtf8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CompileInsertScript)->Unit(benchmark::kMillisecond)->Iterations(3);
// UPDATE and DELETE of half of Big, each one statement in one transaction on both sides, durable:
// ours journals the changed blocks' before images and syncs three times, SQLite in WAL with
// synchronous=FULL.
// aim: 1.0
BENCHMARK(BM_UpdateHalf)->Unit(benchmark::kMillisecond)->Iterations(1);
// aim: 1.0
BENCHMARK(BM_DeleteHalf)->Unit(benchmark::kMillisecond)->Iterations(1);

#ifdef KORVI_BENCH_SQLITE
void BM_InsertScript_Sqlite(benchmark::State& state) {
  TExecData& d = ExecData();
  TScriptCounts counts;
  for (auto _ : state) {
    state.PauseTiming();
    d.LiteExec("DELETE FROM Ins");
    counts.Start();
    state.ResumeTiming();
    d.LiteExec(d.LiteInsertScript);
    state.PauseTiming();
    counts.Stop();
    state.ResumeTiming();
  }
  counts.Report(state, d.Inserts);
  state.SetItemsProcessed(state.iterations() * d.Inserts);
}

void BM_UpdateHalf_Sqlite(benchmark::State& state) {
  TExecData& d = ExecData();
  RunHalf(state, d.Rows, [&] { d.LiteFillBig(); },
          [&] { d.LiteExec("BEGIN; UPDATE Big SET V = V + 1 WHERE K < 500; COMMIT;"); });
}

void BM_DeleteHalf_Sqlite(benchmark::State& state) {
  TExecData& d = ExecData();
  RunHalf(state, d.Rows, [&] { d.LiteFillBig(); },
          [&] { d.LiteExec("BEGIN; DELETE FROM Big WHERE K < 500; COMMIT;"); });
}

BENCHMARK(BM_InsertScript_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UpdateHalf_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DeleteHalf_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(1);
#endif

}  // namespace

// Counts our side's allocations; the library's operator delete frees with free() as it is. Not
// inlined, so that the compiler does not pair the malloc inside with the library's delete.
__attribute__((noinline)) void* operator new(std::size_t aSize) {
  ++gNewCalls;
  if (void* p = std::malloc(aSize ? aSize : 1)) return p;
  throw std::bad_alloc();
}

BENCHMARK_MAIN();
