// The batch setting of operating events over 10 000 selected objects of two levels: for each
// object its event from the level's preset, its next order and one history row of 36 columns, in
// transactions of a thousand rows, against SQLite doing the same on a table of the same columns and
// the same six indices (the next order on the object's last row of the type, the insert), in WAL
// with synchronous=FULL (our commits are on disk when they return). Both in a folder on disk; the
// table is emptied before each iteration, outside the timing; no change archive is registered.
// strace over one run of each side: ten commits of a thousand rows synced on both (12 syncs a
// timed run of ours, 11 of SQLite's, the WAL's checkpoint among them).
//
// The history table is enciphered at rest, as every table of the program, so our commits code
// the blocks they write while SQLite's pages are plain. The twin BM_WCEBatch10kPlain /
// BM_WCEBatch10kPlain_Sqlite runs the same batch over a plain table (benchkit::TPlainTablesScope)
// against the same peer code and holds the aim of 1.0, which it meets since 3 January 2027
// (late: 0.94-0.98 in three runs of tools/bench-ratios on cores 2,3). The cipher costs our side
// 1.17-1.23 (ours enciphered over ours plain: 51.5-53.2 ms against 43.9-44.3 ms, the peer
// 44.5-46.9 ms), so the enciphered pair carries 1.0 times that factor, as the maintenance import
// does: 1.0 x 1.20 (the middle of the three runs) = 1.2 (docs/benchmarks.md).
//
// Where our side spends (callgrind over the plain twin's batches): the timed batches run after
// ClearDb, whose rows reuse record numbers from the top of each freed block down, so that the
// indices of equal keys get their keys downwards; such a batch took 766 M instructions, the first
// one of a process 681 M. Since the indices' several remembered insert places (and the count's
// start on one of their leaves, 3 January 2027) a later batch took 657 M. Since the comment's
// BLOB is made with its contents in one step at the caller's level, with the next order's count
// left to the index without a copy of the cursor's path (3 January 2027, late) it takes 454 M,
// 45 000 a row: the seven keys built and inserted (six indices and the records' own), mostly on
// a hint's leaf, 22 000, the next order's range and its count 6 300, the row's conversion (with
// the range's ends) 3 700, the BLOB 3 300, the record, the commits and the rest. The row and its
// BLOB are written at the caller's transaction level (before 3 January 2027 each row with its
// BLOB had a nested level of its own that copied every block it touched, and the contents' write
// another: 1.03 G instructions a run).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/EngineBenchKit.h"
#include "bench/QtBenchMain.h"
#include "dbaccess/JIV_Vizer4.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "economics/R_WCEBatch.h"
#include "economics/S_WCEHistoryFile.h"
#include "ui/R_Msg.h"

#ifdef KORVI_BENCH_SQLITE
#include <sqlite3.h>

#include "bench/SqlitePeerMode.h"
#endif

using namespace korvi;
namespace fs = std::filesystem;

namespace {

constexpr int kObjects = 10000;

std::string WCEBenchFolder() {
  std::string base = fs::temp_directory_path().string() + "/korvi_bench_wce_XXXXXX";
  std::vector<char> buf(base.begin(), base.end());
  buf.push_back('\0');
  const char* dir = mkdtemp(buf.data());
  return dir ? std::string(dir) : std::string();
}

// Half trees (points of level 30), half lawns (areas of level 80).
std::vector<TWCEBatchObject> WCEBenchObjects() {
  std::vector<TWCEBatchObject> objects(kObjects);
  for (int i = 0; i < kObjects; ++i) {
    TWCEBatchObject& o = objects[static_cast<std::size_t>(i)];
    const bool tree = i % 2 == 0;
    o.Kind = tree ? 1 : 3;
    o.Idt = TGrfIdt{o.Kind, static_cast<std::uint16_t>(tree ? 30 : 80), 0, i + 1};
    o.Measure = tree ? 0 : 120.5 + i % 17;
  }
  return objects;
}

TWCEBatchLayers WCEBenchLayers() {
  TWCEBatchLayers layers(2);
  const std::uint16_t levels[] = {30, 80};
  for (int i = 0; i < 2; ++i) {
    TWCEBatchLayer& l = layers[static_cast<std::size_t>(i)];
    l.Level = levels[i];
    l.Checked = true;
    l.Preset.WCE.FinishDate = 46100;
    l.Preset.WCE.IdPrice = {3, levels[i], 11, false, "", 0};
    l.Preset.WCE.SpecifPrice.Price = {i == 0 ? 350.0 : 4.75, 0, 0};
    l.Preset.WCE.Performer = "Četa Háj";
    l.Preset.WCE.Comment = "Jarní řez";
  }
  return layers;
}

struct TWCEEngine {
  std::string Folder = WCEBenchFolder();
  Ref<TjivManager> Mgr = MakeRef<TjivManager>();
  Ref<TTableMgrsSlots> Registry = MakeRef<TTableMgrsSlots>();
  Ref<IWCEHistoryFile> Db;
  std::vector<TWCEBatchObject> Objects = WCEBenchObjects();

  TWCEEngine() {
    SetSilentMode(true);
    benchkit::OpenBenchEngine(*Mgr, Folder, 256);
    Registry->SetJIV(Mgr);
    SetMapInterface(Registry);
    TJivError e;
    Db = TWCEHistoryFile::Open(WCEHistoryOpenOptions(), "DATA", "Zelen", "", e);
  }
  ~TWCEEngine() {
    if (Db) Db->Close();
    Db = nullptr;
    SetMapInterface(nullptr);
    Registry = nullptr;
    Mgr = nullptr;
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }
};

TWCEEngine* gWCEEngine = nullptr;
TWCEEngine* gWCEPlainEngine = nullptr;

// One engine at a time: each registers its manager as the program's.
void RunWCEBatch(benchmark::State& state, TWCEEngine*& engine, TWCEEngine*& other) {
  if (!engine) {
    delete other;
    other = nullptr;
    engine = new TWCEEngine();
  }
  if (!engine->Db) return state.SkipWithError("the history table did not open");
  TWCEBatchLayers layers = WCEBenchLayers();
  TWCEBatchOptions o;
  o.Levels.EventLevel = [](std::uint16_t) { return true; };
  o.Levels.SlopeLevel = [](std::uint16_t) { return false; };
  o.User = 1;
  o.Now = 46200;
  int count = 0, written = 0;
  for (auto _ : state) {
    state.PauseTiming();
    engine->Db->ClearDb();
    state.ResumeTiming();
    WCEBatchRun(engine->Db.get(), layers, o, engine->Objects, nullptr, nullptr, count, written);
  }
  if (written != kObjects) state.SkipWithError("wrong number of written rows");
  state.counters["rows"] = written;
}

void BM_WCEBatch10k(benchmark::State& state) { RunWCEBatch(state, gWCEEngine, gWCEPlainEngine); }

// The same run over a plain history table (made, emptied and written under the scope): our side
// without the cipher's work.
void BM_WCEBatch10kPlain(benchmark::State& state) {
  const benchkit::TPlainTablesScope plain;
  RunWCEBatch(state, gWCEPlainEngine, gWCEEngine);
}

// aim: 1.2
BENCHMARK(BM_WCEBatch10k)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// aim: 1.0
BENCHMARK(BM_WCEBatch10kPlain)->Unit(benchmark::kMillisecond)->MinTime(2.0);

#ifdef KORVI_BENCH_SQLITE
// The same 36 columns (texts as TEXT, numbers as INTEGER and REAL; the two calculated ones are not
// stored) and the same six indices.
constexpr const char* kWCEColumns =
    "finishdate REAL, type INTEGER, kind INTEGER, level INTEGER, specif INTEGER, number INTEGER, ord INTEGER, "
    "firm INTEGER, plevel INTEGER, operation INTEGER, linkage INTEGER, namecodebook TEXT, value INTEGER, "
    "pricebyslope INTEGER, priceum1 REAL, priceum2 REAL, priceum3 REAL, countum1 REAL, countum2 REAL, "
    "countum3 REAL, unitmeasure INTEGER, totalprice REAL, pohyb TEXT, performer TEXT, sourcefinance INTEGER, "
    "legislativedoc INTEGER, transfereu REAL, transferother REAL, datemaintainable REAL, comment TEXT, "
    "dat_zal REAL, uziv_zal INTEGER, dat_zmena REAL, uziv_zmena INTEGER, "
    "PRIMARY KEY(type, kind, level, specif, number, ord)";

struct TWCESqlite {
  std::string Folder = WCEBenchFolder();
  sqlite3* Db = nullptr;
  TWCESqlite() {
    sqlite3_open((Folder + "/wce.db").c_str(), &Db);
    sqlitepeer::SetMode(Db, sqlitepeer::TMode::Durable);
    sqlite3_exec(Db, (std::string("CREATE TABLE h(") + kWCEColumns + ")").c_str(), nullptr, nullptr, nullptr);
    sqlite3_exec(Db,
                 "CREATE INDEX idate ON h(type, kind, level, specif, number, finishdate DESC);"
                 "CREATE INDEX date ON h(finishdate DESC); CREATE INDEX tdate ON h(type, finishdate DESC);"
                 "CREATE INDEX plop ON h(plevel, operation); CREATE INDEX tplop ON h(type, plevel, operation);",
                 nullptr, nullptr, nullptr);
  }
  ~TWCESqlite() {
    sqlite3_close(Db);
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }
};

TWCESqlite* gWCESqlite = nullptr;

void RunWCEBatchSqlite(benchmark::State& state) {
  if (!gWCESqlite) gWCESqlite = new TWCESqlite();
  sqlite3* db = gWCESqlite->Db;
  sqlite3_stmt *last = nullptr, *insert = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT max(ord) FROM h WHERE type=0 AND kind=?1 AND level=?2 AND specif=?3 AND number=?4", -1,
                     &last, nullptr);
  std::string sql = "INSERT INTO h VALUES(";
  for (int i = 1; i <= 34; ++i) sql += (i > 1 ? ",?" : "?") + std::to_string(i);
  sql += ")";
  sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr);
  const std::vector<TWCEBatchObject> objects = WCEBenchObjects();
  const TWCEBatchLayers layers = WCEBenchLayers();
  int written = 0;
  for (auto _ : state) {
    state.PauseTiming();
    sqlite3_exec(db, "DELETE FROM h", nullptr, nullptr, nullptr);
    state.ResumeTiming();
    written = 0;
    int inTransaction = 0;
    for (const TWCEBatchObject& o : objects) {
      const TWCEBatchLayer& l = layers[o.Idt.Level == 30 ? 0 : 1];
      const double count = o.Kind == 1 ? 1 : o.Measure;
      if (inTransaction == 0) sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
      sqlite3_bind_int(last, 1, o.Idt.Kind);
      sqlite3_bind_int(last, 2, o.Idt.Level);
      sqlite3_bind_int(last, 3, o.Idt.Specif);
      sqlite3_bind_int(last, 4, o.Idt.Number);
      sqlite3_step(last);
      const int order = sqlite3_column_int(last, 0) + 1;
      sqlite3_reset(last);
      for (int i = 1; i <= 34; ++i) sqlite3_bind_null(insert, i);
      sqlite3_bind_double(insert, 1, l.Preset.WCE.FinishDate);
      sqlite3_bind_int(insert, 2, 0);
      sqlite3_bind_int(insert, 3, o.Idt.Kind);
      sqlite3_bind_int(insert, 4, o.Idt.Level);
      sqlite3_bind_int(insert, 5, o.Idt.Specif);
      sqlite3_bind_int(insert, 6, o.Idt.Number);
      sqlite3_bind_int(insert, 7, order);
      sqlite3_bind_int(insert, 8, l.Preset.WCE.IdPrice.Firm);
      sqlite3_bind_int(insert, 9, l.Level);
      sqlite3_bind_int(insert, 10, l.Preset.WCE.IdPrice.Operation);
      sqlite3_bind_double(insert, 15, l.Preset.WCE.SpecifPrice.Price[0]);
      sqlite3_bind_double(insert, 18, count);
      sqlite3_bind_int(insert, 21, o.Kind == 1 ? twceUM_Item : twceUM_SquareMeter);
      sqlite3_bind_double(insert, 22, l.Preset.WCE.SpecifPrice.Price[0] * count);
      sqlite3_bind_text(insert, 24, l.Preset.WCE.Performer.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 30, l.Preset.WCE.Comment.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_double(insert, 31, 46200);
      sqlite3_bind_int(insert, 32, 1);
      sqlite3_bind_double(insert, 33, 46200);
      sqlite3_bind_int(insert, 34, 1);
      if (sqlite3_step(insert) == SQLITE_DONE) ++written;
      sqlite3_reset(insert);
      if (++inTransaction >= 1000) {
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        inTransaction = 0;
      }
    }
    if (inTransaction > 0) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  for (sqlite3_stmt* s : {last, insert}) sqlite3_finalize(s);
  if (written != kObjects) state.SkipWithError("wrong number of written rows");
  state.counters["rows"] = written;
}

void BM_WCEBatch10k_Sqlite(benchmark::State& state) { RunWCEBatchSqlite(state); }
// The plain twin's peer: the same code as the enciphered pair's.
void BM_WCEBatch10kPlain_Sqlite(benchmark::State& state) { RunWCEBatchSqlite(state); }
BENCHMARK(BM_WCEBatch10k_Sqlite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_WCEBatch10kPlain_Sqlite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
#endif

}  // namespace

int main(int argc, char** argv) {
  return RunQtBenchmarks(argc, argv, [] {
    delete gWCEEngine;
    gWCEEngine = nullptr;
    delete gWCEPlainEngine;
    gWCEPlainEngine = nullptr;
#ifdef KORVI_BENCH_SQLITE
    delete gWCESqlite;
    gWCESqlite = nullptr;
#endif
  });
}
