// The database access layer on the embedded engine against SQLite on the same 1 000 000 records:
// the record grid on a 1 000 000-record engine table (Page Down, End and the key search of an
// address, each a window's worth of reads); RecordsAdd (batches of 1 000 records, each batch one
// transaction, committed as the layer commits: fail-safe, its after images synced in the
// folder's journal before the commit returns) and
// RecordsRead (the whole table in key order into record buffers, texts included). SQLite gets
// the same rows, the same batches with one transaction each, and reads them with one prepared
// SELECT in key order, copying every column out as the layer's reader does. SQLite runs as its
// users run it: plain pages of its default size and a page cache as large as our memory limit.
// Our back end keeps every table it makes enciphered at rest, which the aims allow for.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dbaccess/JIV_Vizer4.h"
#include "bench/BenchGrid.h"
#include "dbaccess/T_JivBrowser.h"
#include "bench/SqlitePeerMode.h"
#include "rtl/Format.h"

using namespace korvi;
namespace fs = std::filesystem;

namespace {
using namespace korvi::benchgrid;

constexpr int kRows = 1000000;
constexpr int kBatch = 1000;

std::string NameOf(int i) { return Format("Strom %.7d", i); }

std::string TempFolder(const char* Tag) {
  std::string base = fs::temp_directory_path().string() + "/korvi_bench_" + Tag + "_XXXXXX";
  std::vector<char> buf(base.begin(), base.end());
  buf.push_back('\0');
  const char* dir = mkdtemp(buf.data());
  return dir ? std::string(dir) : std::string();
}

TjivFields Fields() {
  return MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                        TjivField::Make("Grp", "", jivInt32, 0, fmData, ""),
                        TjivField::Make("Name", "", jivUniString, 20, fmData, ""),
                        TjivField::Make("Val", "", jivDouble, 0, fmData, "")});
}

// A manager with the embedded engine over a folder of its own.
struct TEngineSide {
  std::string Folder = TempFolder("engine");
  Ref<TjivManager> Mgr = MakeRef<TjivManager>();
  explicit TEngineSide(int MaxRam) {
    RegisterJivVizer4();
    TjivSessionConfig cfg;
    cfg.Name = "eng";
    cfg.DBType = stVizer4;
    cfg.ConnType = ctLocalServer;
    cfg.Params = "MaxRAM=" + std::to_string(MaxRam);
    Mgr->SessionAdd(cfg);
    Mgr->SessionOpen("eng")->DatabaseCreate("DATA", {TVariant(Folder)});
  }
  ~TEngineSide() {
    Mgr = nullptr;
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }
  Ref<IjivTable> Open(bool Fresh) {
    if (Fresh) Mgr->TableDelete("eng", "DATA", "B");
    return Mgr->TableOpen("eng", "DATA", "B", "", Fields(),
                          {TjivIndex::Make("PK", "Id", "", true, true, false, false)}, EmptyJivTableInfo,
                          {ooCanCreate}, nullptr, nullptr);
  }
  void Fill(const Ref<IjivTable>& T) {
    const int size = T->GetRecordSize();
    std::vector<std::uint8_t> recs(static_cast<std::size_t>(size) * kBatch, 0);
    for (int from = 0; from < kRows; from += kBatch) {
      for (int i = 0; i < kBatch; ++i) {
        std::uint8_t* r = recs.data() + static_cast<std::size_t>(i) * size;
        T->SetValue(r, 0, TjivValue(from + i));
        T->SetValue(r, 1, TjivValue((from + i) % 97));
        T->SetValue(r, 2, TjivValue(NameOf(from + i)));
        T->SetValue(r, 3, TjivValue((from + i) * 0.25));
      }
      if (!T->RecordsAdd(recs.data(), kBatch)) std::abort();
    }
    for (int i = 0; i < kBatch; ++i) T->RecordNull(recs.data() + static_cast<std::size_t>(i) * size);
  }
};

// aMaxRam is our side's memory limit in MB; SQLite's page cache gets as much. aMode is SQLite's
// journal and sync for the same guarantee as our side's commits.
struct TSqliteSide {
  std::string Folder = TempFolder("sqlite");
  sqlite3* Db = nullptr;
  TSqliteSide(int aMaxRam, sqlitepeer::TMode aMode) {
    if (sqlite3_open((Folder + "/b.db").c_str(), &Db) != SQLITE_OK) std::abort();
    sqlitepeer::SetMode(Db, aMode);
    Exec(("PRAGMA cache_size=-" + std::to_string(aMaxRam * 1024)).c_str());
    Exec("CREATE TABLE B (Id INTEGER PRIMARY KEY, Grp INTEGER NOT NULL, Name TEXT NOT NULL, Val REAL NOT NULL)");
  }
  ~TSqliteSide() {
    sqlite3_close(Db);
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }
  // A failed statement aborts: a pair whose SQLite side failed would time nothing.
  void Exec(const char* Sql) {
    if (sqlite3_exec(Db, Sql, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
  }
  // Empty and its file cut back, as the engine's table made anew starts from an empty file:
  // otherwise SQLite's fill reuses the freed pages and never grows its file.
  void Empty() {
    Exec("DELETE FROM B");
    Exec("VACUUM");
  }
  void Fill() {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(Db, "INSERT INTO B VALUES (?, ?, ?, ?)", -1, &s, nullptr);
    for (int from = 0; from < kRows; from += kBatch) {
      Exec("BEGIN");
      for (int i = from; i < from + kBatch; ++i) {
        const std::string name = NameOf(i);
        sqlite3_bind_int(s, 1, i);
        sqlite3_bind_int(s, 2, i % 97);
        sqlite3_bind_text(s, 3, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(s, 4, i * 0.25);
        if (sqlite3_step(s) != SQLITE_DONE) std::abort();
        sqlite3_reset(s);
      }
      Exec("COMMIT");
    }
    sqlite3_finalize(s);
  }
};

// The argument is the engine's memory limit in MB: 50 as the program's embedded connection
// has it (the enciphered table does not fit and blocks are deciphered again on every pass), and
// 1024 (the table stays in the cache).
void BM_RecordsAdd(benchmark::State& state) {
  TEngineSide side(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    Ref<IjivTable> t = side.Open(true);
    state.ResumeTiming();
    side.Fill(t);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
// Both: 1 000 000 rows in batches of 1 000, one durable transaction per batch (ours the layer's
// fail-safe commit: the batch's after images appended to the folder's journal and synced once,
// the table file written and synced when the journal ends; SQLite in WAL with synchronous=FULL,
// one sync of its log a commit, its checkpoints synced); our blocks written enciphered (the back
// end enciphers every table), SQLite's pages plain as its users keep them, both with a cache of
// our memory limit. SQLite without syncs is read beside (BM_RecordsAddUnsynced_Sqlite).
// aim: 1.0
BENCHMARK(BM_RecordsAdd)->Arg(50)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(1);

// SQLite's side of the add in a mode of its own; the argument is our memory limit, under which
// SQLite runs alike, so that each of ours has its twin.
void SqliteAdd(benchmark::State& state, sqlitepeer::TMode Mode) {
  TSqliteSide side(static_cast<int>(state.range(0)), Mode);
  for (auto _ : state) {
    state.PauseTiming();
    side.Empty();
    state.ResumeTiming();
    side.Fill();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_RecordsAdd_Sqlite(benchmark::State& state) { SqliteAdd(state, sqlitepeer::TMode::Durable); }
BENCHMARK(BM_RecordsAdd_Sqlite)->Arg(50)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(1);

// A second reading without a twin: SQLite's batches not synced (synchronous=OFF, its journal in
// memory), which a store that may lose its last batches or tear at a cut would choose; the pair
// compared ours with it until a trace of ours showed a sync of the journal every commit.
void BM_RecordsAddUnsynced_Sqlite(benchmark::State& state) { SqliteAdd(state, sqlitepeer::TMode::Unsynced); }
BENCHMARK(BM_RecordsAddUnsynced_Sqlite)->Arg(50)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RecordsRead(benchmark::State& state) {
  TEngineSide side(static_cast<int>(state.range(0)));
  Ref<IjivTable> t = side.Open(true);
  side.Fill(t);
  const int size = t->GetRecordSize();
  std::vector<std::uint8_t> recs(static_cast<std::size_t>(size) * kBatch, 0);
  std::int64_t sum = 0;
  for (auto _ : state) {
    int total = 0, got = 0;
    t->First();
    while (t->RecordsRead(recs.data(), kBatch, got, false, rdForward) && got > 0) {
      total += got;
      sum += JivSlotText(recs.data() + 8).size();
    }
    if (total != kRows) state.SkipWithError("not every record was read");
  }
  for (int i = 0; i < kBatch; ++i) t->RecordNull(recs.data() + static_cast<std::size_t>(i) * size);
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kRows);
  // The aim, by the memory limit. At 1024 the table stays in the cache: 1.0. At 50 every pass
  // deciphers the blocks the cache let go since the last one, work the peer's plain pages never
  // do: 5 052 blocks of 8 KiB a pass at 20.2 µs each (BM_DecodeBlock/8192), 102 ms against the
  // peer's whole pass of 106 ms, ours without it 57 ms (0.54). The aim is the peer's time with
  // that work on top, 1.96, rounded up.
  state.counters["aim"] = state.range(0) == 50 ? 2.0 : 1.0;
}
// Both: the whole table in key order, every column copied out, outside transactions, with caches
// of the same size; our blocks read from the file deciphered and checked (at 50 on every pass,
// at 1024 once, the table then staying in the cache), SQLite's plain pages as its users keep them
// (its table of about 30 MB fits in 50 MB). The aim is the counter above (2.0 at 50, 1.0 at 1024).
BENCHMARK(BM_RecordsRead)->Arg(50)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RecordsRead_Sqlite(benchmark::State& state) {
  // The fill is not timed; the table is read from its file alone, without a log beside it.
  TSqliteSide side(static_cast<int>(state.range(0)), sqlitepeer::TMode::Unsynced);
  side.Fill();
  std::int64_t sum = 0;
  struct TRow {
    int Id, Grp;
    std::string Name;
    double Val;
  };
  std::vector<TRow> rows(kBatch);
  for (auto _ : state) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(side.Db, "SELECT Id, Grp, Name, Val FROM B ORDER BY Id", -1, &s, nullptr);
    int total = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
      TRow& r = rows[static_cast<std::size_t>(total % kBatch)];
      r.Id = sqlite3_column_int(s, 0);
      r.Grp = sqlite3_column_int(s, 1);
      r.Name = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
      r.Val = sqlite3_column_double(s, 3);
      sum += static_cast<std::int64_t>(r.Name.size());
      ++total;
    }
    sqlite3_finalize(s);
    if (total != kRows) state.SkipWithError("not every row was read");
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_RecordsRead_Sqlite)->Arg(50)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(3);

// The process's CPU time, not the thread's: the engine may hand work to threads of its own (the
// server's timers and cleaners), which the thread's clock would leave out in its favour. SQLite
// runs on the calling thread alone, so both sides are counted whole.
std::int64_t CpuNs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The two reads above in alternating passes in one process, each pass timed by the process's CPU
// time: the measuring cores are shared, and the separate cases ran a minute apart, so a change of
// load between them moved their quotient more than the code did. "ratio" is the engine's summed
// time over SQLite's, "median_ratio" the median of the passes' own quotients.
void BM_EngineReadOverSqlite(benchmark::State& state) {
  TEngineSide engine(static_cast<int>(state.range(0)));
  Ref<IjivTable> t = engine.Open(true);
  engine.Fill(t);
  TSqliteSide lite(static_cast<int>(state.range(0)), sqlitepeer::TMode::Unsynced);
  lite.Fill();
  const int size = t->GetRecordSize();
  std::vector<std::uint8_t> recs(static_cast<std::size_t>(size) * kBatch, 0);
  std::vector<std::string> names(kBatch);
  std::int64_t sum = 0;
  auto engineRead = [&] {
    int total = 0, got = 0;
    t->First();
    while (t->RecordsRead(recs.data(), kBatch, got, false, rdForward) && got > 0) {
      total += got;
      sum += JivSlotText(recs.data() + 8).size();
    }
    return total;
  };
  auto sqliteRead = [&] {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(lite.Db, "SELECT Id, Grp, Name, Val FROM B ORDER BY Id", -1, &s, nullptr);
    int total = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
      sum += sqlite3_column_int(s, 0) + sqlite3_column_int(s, 1);
      std::string& n = names[static_cast<std::size_t>(total % kBatch)];
      n = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
      sum += static_cast<std::int64_t>(n.size()) + static_cast<std::int64_t>(sqlite3_column_double(s, 3));
      ++total;
    }
    sqlite3_finalize(s);
    return total;
  };
  // One pass of each first: both tables' pages in the caches, as after the fills of the cases above.
  engineRead();
  sqliteRead();
  std::int64_t engineNs = 0, sqliteNs = 0;
  std::vector<double> ratios;
  for (auto _ : state) {
    std::int64_t a = CpuNs();
    const int e = engineRead();
    std::int64_t b = CpuNs();
    const int l = sqliteRead();
    std::int64_t c = CpuNs();
    if (e != kRows || l != kRows) state.SkipWithError("not every record was read");
    engineNs += b - a;
    sqliteNs += c - b;
    ratios.push_back(static_cast<double>(b - a) / static_cast<double>(c - b));
  }
  for (int i = 0; i < kBatch; ++i) t->RecordNull(recs.data() + static_cast<std::size_t>(i) * size);
  benchmark::DoNotOptimize(sum);
  std::sort(ratios.begin(), ratios.end());
  state.counters["engine_ms"] = static_cast<double>(engineNs) / 1e6 / static_cast<double>(ratios.size());
  state.counters["sqlite_ms"] = static_cast<double>(sqliteNs) / 1e6 / static_cast<double>(ratios.size());
  state.counters["ratio"] = static_cast<double>(engineNs) / static_cast<double>(sqliteNs);
  state.counters["median_ratio"] = ratios[ratios.size() / 2];
}
BENCHMARK(BM_EngineReadOverSqlite)->Arg(50)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(5);

std::int64_t WallNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The two fills above in alternating passes in one process, as the reads: each pass fills an
// empty table (the engine's made anew, SQLite's emptied and its file cut back, neither timed).
// "ratio" and "median_ratio" are of the process's CPU time; "wall_ratio" is the median quotient
// of wall time, which adds the writes to the files and each batch's sync (SQLite in WAL with
// synchronous=FULL, as in the pair).
// At 1024 the engine keeps every block it makes in its cache, about 110 MB for the million
// records, all of it memory the process has not used before in that pass (the table made anew
// gave its blocks back). On a virtual machine that hands freed memory back to its host, making
// such memory present cost about 2 ms a MB against 0.05 ms for memory used again within a second,
// so the fill at 1024 pays for all of its blocks where the fill at 50 pays for 50 MB and then
// reuses what it evicts; it is the larger share of the fill the busier the host is. SQLite gets a
// cache as large as the engine's, as in the pair (its fill then pays for fresh memory as ours does).
void BM_EngineAddOverSqlite(benchmark::State& state) {
  TEngineSide engine(static_cast<int>(state.range(0)));
  TSqliteSide lite(static_cast<int>(state.range(0)), sqlitepeer::TMode::Durable);
  std::int64_t engineNs = 0, sqliteNs = 0;
  std::vector<double> ratios, wallRatios;
  for (auto _ : state) {
    state.PauseTiming();
    Ref<IjivTable> t = engine.Open(true);
    lite.Empty();
    state.ResumeTiming();
    const std::int64_t a = CpuNs(), wa = WallNs();
    engine.Fill(t);
    const std::int64_t b = CpuNs(), wb = WallNs();
    lite.Fill();
    const std::int64_t c = CpuNs(), wc = WallNs();
    state.PauseTiming();
    if (t->GetRecordCount() != kRows) state.SkipWithError("not every record was added");
    t = nullptr;
    state.ResumeTiming();
    engineNs += b - a;
    sqliteNs += c - b;
    ratios.push_back(static_cast<double>(b - a) / static_cast<double>(c - b));
    wallRatios.push_back(static_cast<double>(wb - wa) / static_cast<double>(wc - wb));
  }
  std::sort(ratios.begin(), ratios.end());
  std::sort(wallRatios.begin(), wallRatios.end());
  state.counters["engine_ms"] = static_cast<double>(engineNs) / 1e6 / static_cast<double>(ratios.size());
  state.counters["sqlite_ms"] = static_cast<double>(sqliteNs) / 1e6 / static_cast<double>(ratios.size());
  state.counters["ratio"] = static_cast<double>(engineNs) / static_cast<double>(sqliteNs);
  state.counters["median_ratio"] = ratios[ratios.size() / 2];
  state.counters["wall_ratio"] = wallRatios[wallRatios.size() / 2];
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_EngineAddOverSqlite)->Arg(50)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(3);


// --- the record grid over an engine table of a million addresses ---

// The table Adresy (Id, Ulice, Cislo; primary index Ulice;Cislo), written once per run.
// The table and its engine are let go by main before it returns: a table closed from a static's
// destructor or an exit routine compares the database's name under the Czech collation, whose
// collators are the main thread's thread-local objects and are gone by then.
TEngineSide* gGridSide = nullptr;
Ref<IjivTable>* gGridTable = nullptr;

Ref<IjivTable> GridTable() {
  if (gGridTable) return *gGridTable;
  gGridSide = new TEngineSide(50);
  gGridTable = new Ref<IjivTable>([] {
    const TjivFields f = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, "Číslo"),
                                        TjivField::Make("Ulice", "", jivUniString, 30, fmData, "Ulice"),
                                        TjivField::Make("Cislo", "", jivInt32, 0, fmData, "Číslo domu")});
    Ref<IjivTable> t = gGridSide->Mgr->TableOpen(
        "eng", "DATA", "Adresy", "", f, {TjivIndex::Make("Adresa", "Ulice;Cislo", "Adresa", true, true, false, false)},
        EmptyJivTableInfo, {ooCanCreate}, nullptr, nullptr);
    if (!t) std::abort();
    const int size = t->GetRecordSize();
    std::vector<std::uint8_t> recs(static_cast<std::size_t>(size) * kBatch, 0);
    for (int from = 0; from < kRows; from += kBatch) {
      for (int i = 0; i < kBatch; ++i) {
        std::uint8_t* r = recs.data() + static_cast<std::size_t>(i) * size;
        t->SetValue(r, 0, TjivValue(from + i));
        t->SetValue(r, 1, TjivValue(StreetOf(from + i)));
        t->SetValue(r, 2, TjivValue((from + i) % 10 + 1));
      }
      if (!t->RecordsAdd(recs.data(), kBatch)) std::abort();
    }
    for (int i = 0; i < kBatch; ++i) t->RecordNull(recs.data() + static_cast<std::size_t>(i) * size);
    return t;
  }());
  return *gGridTable;
}

void ReleaseGridTable() {
  if (!gGridTable) return;
  *gGridTable = nullptr;
  delete gGridTable;
  delete gGridSide;
  gGridTable = nullptr;
  gGridSide = nullptr;
}

void BM_EngineGridPageDown(benchmark::State& state) {
  TGrid grid;
  grid.Open(Ref<IjivDataSource>(GridTable()), "Adresa");
  for (auto _ : state) {
    grid.Browser->SetFocusedNode(grid.Browser->GetLast());
    grid.Key(Qt::Key_PageDown);
    if (grid.AtEnd()) {
      state.PauseTiming();
      grid.Key(Qt::Key_Home);
      state.ResumeTiming();
    }
  }
  state.counters["rows"] = static_cast<double>(grid.Browser->RootNodeCount());
}
BENCHMARK(BM_EngineGridPageDown)->Unit(benchmark::kMillisecond);

void BM_EngineGridEnd(benchmark::State& state) {
  TGrid grid;
  grid.Open(Ref<IjivDataSource>(GridTable()), "Adresa");
  for (auto _ : state) {
    grid.Key(Qt::Key_End);
    state.PauseTiming();
    grid.Key(Qt::Key_Home);
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(grid.Browser->RootNodeCount());
}
BENCHMARK(BM_EngineGridEnd)->Unit(benchmark::kMillisecond);

// Typing a street, the key search, Tab, a house number and the second key search: one
// iteration is both searches.
void BM_EngineGridKeySearch(benchmark::State& state) {
  TGrid grid;
  grid.Open(Ref<IjivDataSource>(GridTable()), "Adresa");
  grid.Browser->SetFocusedColumn(1);
  int target = 0;
  for (auto _ : state) {
    state.PauseTiming();
    grid.Key(Qt::Key_Escape);
    target = (target + 377771) % kRows;
    for (char c : StreetOf(target)) grid.Browser->HandleIncrementalSearch(static_cast<char16_t>(c));
    state.ResumeTiming();
    grid.Browser->RunIncrementalSearch();
    state.PauseTiming();
    grid.Browser->HandleIncrementalSearch(9);
    for (char c : std::to_string(target % 10 + 1)) grid.Browser->HandleIncrementalSearch(static_cast<char16_t>(c));
    state.ResumeTiming();
    grid.Browser->RunIncrementalSearch();
    benchmark::DoNotOptimize(grid.Browser->FocusedNode());
  }
  const void* data = nullptr;
  if (grid.Browser->GetSelectedPointer(data) && grid.Browser->DataSource()->GetValue(data, 0).AsInteger() != target)
    state.SkipWithError("the key search did not find its record");
}
BENCHMARK(BM_EngineGridKeySearch)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  ReleaseGridTable();
  benchmark::Shutdown();
  return 0;
}
