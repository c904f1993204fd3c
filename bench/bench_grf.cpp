// Graphic files against their yardsticks on the same data:
// - the rectangle reader over 1 000 000 objects of nine kinds on three levels, a 1920 x 1080 view
//   at 1:500, 1:5 000 and 1:50 000 (96 dpi), against SQLite with an R*Tree index over the same
//   extents (both hand out every row with its data);
// - the system information's calculation against SQLite's GROUP BY of the same rows;
// - 100 000 lines written into the tiled store at the six levels of web tiles 13 to 18 (ours
//   alone: no peer does the same work, see BM_PileWrite).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dbaccess/JIV_Vizer4.h"
#include "bench/BenchCacheKit.h"
#include "bench/EngineBenchKit.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "engine/storage/nxseHeaderAccess.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/S_PileFile.h"
#include "ui/R_Msg.h"
#include "bench/QtBenchMain.h"

using namespace korvi;
namespace fs = std::filesystem;

namespace {

constexpr int kObjects = 1000000;
constexpr int kLines = 100000;
constexpr int kBatch = 1000;
constexpr double kY0 = 700000, kX0 = 1000000, kSpan = 20000;
const double kScales[] = {500, 5000, 50000};

std::string GrfBenchFolder(const char* Tag) {
  std::string base = fs::temp_directory_path().string() + "/korvi_bench_grf_" + Tag + "_XXXXXX";
  std::vector<char> buf(base.begin(), base.end());
  buf.push_back('\0');
  const char* dir = mkdtemp(buf.data());
  return dir ? std::string(dir) : std::string();
}

// One object row: kind, level, identity and extent in thousandths.
struct TRow {
  std::uint8_t Kind;
  std::uint16_t Level;
  std::int32_t Number;
  std::uint32_t Y1, X1, Y2, X2;
};

// Hands the rows of both sides to Visit, one at a time, always the same for the same seed.
template <typename TVisit>
void ForEachRow(TVisit&& Visit) {
  std::mt19937 rng(20261216);
  std::uniform_real_distribution<double> pos(0, kSpan), size(0.5, 40);
  for (int i = 0; i < kObjects; ++i) {
    const std::uint8_t kind = static_cast<std::uint8_t>(1 + i % 9);
    const double y = kY0 + pos(rng), x = kX0 + pos(rng);
    // Points and texts have no extent of their own; a few lines are tall.
    const double h = kind == 1 || kind == 4 ? 0 : (i % 997 == 0 ? 1500 : size(rng));
    const double w = kind == 1 || kind == 4 ? 0 : size(rng);
    Visit(TRow{kind, static_cast<std::uint16_t>(5 * (i % 3)), i + 1, static_cast<std::uint32_t>(std::llround(y * 1000)),
               static_cast<std::uint32_t>(std::llround(x * 1000)),
               static_cast<std::uint32_t>(std::llround((y + h) * 1000)),
               static_cast<std::uint32_t>(std::llround((x + w) * 1000))});
  }
}

const std::vector<std::uint8_t>& Payload() {
  static const std::vector<std::uint8_t> p(24, 7);
  return p;
}

// --- the fixtures' cache ---
//
// Building the million rows of either side takes minutes, so each side's files are built once
// and kept in a folder of the cache (KORVI_BENCH_CACHE, else "bench-cache" beside the program);
// a measured process opens them as they are. Each folder is named by the hash of its key, and the
// key file beside it is written only when the files are complete and closed: a folder without its
// key (a build that stopped), or a key of other rows or another layout, is built anew.
// Opened files start cold (our engine's cache empty, SQLite's pages in the file system's cache
// only), where a fixture built in the process was warm: each case of both sides does its work
// once before it is timed, so that the timed runs measure the same steady state as before.

using benchcache::Fnv1a;
using benchcache::ReadText;
using benchcache::CacheRoot;
using benchcache::TCachedFolder;

// The rows as a hash of their fields (not of the struct's bytes, which hold padding), so that
// any change of the generator makes other fixtures.
std::string RowsKey() {
  std::uint64_t h = 0xcbf29ce484222325ull;
  ForEachRow([&](const TRow& R) {
    const std::uint32_t f[] = {R.Kind, R.Level, static_cast<std::uint32_t>(R.Number), R.Y1, R.X1, R.Y2, R.X2};
    h = Fnv1a(h, f, sizeof f);
  });
  h = Fnv1a(h, Payload().data(), Payload().size());
  char text[80];
  std::snprintf(text, sizeof text, "rows=%d;hash=%016llx;batch=%d", kObjects, static_cast<unsigned long long>(h), kBatch);
  return text;
}

// The key of our side: the rows and the layout of the file and of the engine's table files.
std::string EngineKey() {
  return RowsKey() + ";grf-table=" + std::to_string(GrfFileVersion.Major) + "." + std::to_string(GrfFileVersion.Minor) +
         ";grf-objects=" + std::to_string(GrfObjectVersion.Major) + "." + std::to_string(GrfObjectVersion.Minor) +
         ";engine-table-file=" + std::to_string(nxNewTableFileVersion);
}

struct TGrfEngine {
  TCachedFolder Cache{"grf-engine", EngineKey(), "bench_grf"};  // first made, last gone: held while the file is open
  std::string Folder = Cache.Folder();
  Ref<TjivManager> Mgr;
  Ref<TTableMgrsSlots> Registry;
  Ref<IGrfFile> File;
  // Opens the cached file, built first when it is missing, of another key, or does not open
  // whole (a file that opens without its million objects in the summary is no fixture).
  TGrfEngine() {
    SetSilentMode(true);
    if (!Cache.Ready() || !Open(false)) {
      Close();
      Cache.Rebuild([&](const std::string&) {
        if (!Open(true)) std::abort();
        Fill();
        Close();
      });
      if (!Open(false)) std::abort();
    }
  }
  ~TGrfEngine() { Close(); }

  bool Open(bool Create) {
    Mgr = MakeRef<TjivManager>();
    Registry = MakeRef<TTableMgrsSlots>();
    benchkit::OpenBenchEngine(*Mgr, Folder, 1024);
    Registry->SetJIV(Mgr);
    Registry->SetASC(MakeRef<benchkit::TBenchAsc>());
    SetMapInterface(Registry);
    TJivError e;
    File = TGrfFile::Open("DATA", "Zelen", "", Create, e);
    if (!File) return false;
    if (Create) return true;
    Ref<IGrfSystemInfo> info = File->SystemInfo();
    return info && info->GlobalCount() == kObjects;
  }
  void Close() {
    if (File) File->Close();
    File = nullptr;
    SetMapInterface(nullptr);
    Registry = nullptr;
    Mgr = nullptr;
  }
  void Fill() {
    Ref<IjivTable> t = QueryInterface<IjivTable>(File->FetchDataSource());
    std::vector<TGrfFileRecBuf> recs(kBatch);
    int n = 0;
    ForEachRow([&](const TRow& r) {
      TGrfFileRecBuf& b = recs[static_cast<std::size_t>(n++)];
      b.SetIdt(TGrfIdt::Make(r.Kind, r.Level, 0, r.Number));
      b.RectY1 = r.Y1;
      b.RectX1 = r.X1;
      b.RectY2 = r.Y2;
      b.RectX2 = r.X2;
      b.RectBand = GrfRectBand(r.Y1);
      b.Version = 0x0104;
      b.Data.SetStream(BytesToIStream(Payload().data(), Payload().size()));
      if (n == kBatch) {
        if (!t->RecordsAdd(recs.data(), kBatch)) std::abort();
        n = 0;
      }
    });
    if (n > 0 && !t->RecordsAdd(recs.data(), n)) std::abort();
    for (auto& b : recs) b.Data.Clear();
    File->CalcSystemInfo();
  }
};

const char* const kSqliteSchema[] = {
    "CREATE TABLE g (id INTEGER PRIMARY KEY, kind INT, level INT, specif INT, number INT, y1 INT, x1 INT, y2 INT, "
    "x2 INT, version INT, data BLOB)",
    "CREATE VIRTUAL TABLE r USING rtree(id, y1, y2, x1, x2)"};

// The key of SQLite's side: the rows, the schema and the library that wrote the file.
std::string SqliteKey() {
  std::string key = RowsKey() + ";sqlite=" + sqlite3_libversion();
  for (const char* s : kSqliteSchema) key += std::string(";") + s;
  return key;
}

struct TGrfSqlite {
  TCachedFolder Cache{"grf-sqlite", SqliteKey(), "bench_grf"};  // held while the file is open, as ours
  std::string Folder = Cache.Folder();
  sqlite3* Db = nullptr;
  TGrfSqlite() {
    if (!Cache.Ready() || !Open(SQLITE_OPEN_READWRITE)) {
      Close();
      Cache.Rebuild([&](const std::string&) {
        if (!Open(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) std::abort();
        Fill();
        Close();
      });
      if (!Open(SQLITE_OPEN_READWRITE)) std::abort();
    }
  }
  ~TGrfSqlite() { Close(); }
  // A file that opens answers for its million rows, else it is built anew.
  bool Open(int Flags) {
    if (sqlite3_open_v2((Folder + "/g.db").c_str(), &Db, Flags, nullptr) != SQLITE_OK) return false;
    // The page cache as large as our engine's (MaxRAM=1024), as a user of SQLite sets it for a
    // file of this size; its default 2 MB would make the reader go to the file system's cache.
    if (sqlite3_exec(Db, "PRAGMA cache_size=-1048576", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    if (Flags & SQLITE_OPEN_CREATE) return true;
    sqlite3_stmt* st = nullptr;
    bool whole = sqlite3_prepare_v2(Db, "SELECT MAX(id) FROM g", -1, &st, nullptr) == SQLITE_OK &&
                 sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int64(st, 0) == kObjects;
    sqlite3_finalize(st);
    return whole;
  }
  void Close() {
    if (Db) sqlite3_close(Db);
    Db = nullptr;
  }
  void Fill() {
    Exec("PRAGMA journal_mode=OFF");
    Exec("PRAGMA synchronous=OFF");
    for (const char* s : kSqliteSchema) Exec(s);
    Exec("BEGIN");
    sqlite3_stmt* g = nullptr;
    sqlite3_stmt* r = nullptr;
    sqlite3_prepare_v2(Db, "INSERT INTO g VALUES (?,?,?,0,?,?,?,?,?,260,?)", -1, &g, nullptr);
    sqlite3_prepare_v2(Db, "INSERT INTO r VALUES (?,?,?,?,?)", -1, &r, nullptr);
    std::int64_t id = 0;
    ForEachRow([&](const TRow& row) {
      ++id;
      sqlite3_bind_int64(g, 1, id);
      sqlite3_bind_int(g, 2, row.Kind);
      sqlite3_bind_int(g, 3, row.Level);
      sqlite3_bind_int(g, 4, row.Number);
      sqlite3_bind_int64(g, 5, row.Y1);
      sqlite3_bind_int64(g, 6, row.X1);
      sqlite3_bind_int64(g, 7, row.Y2);
      sqlite3_bind_int64(g, 8, row.X2);
      sqlite3_bind_blob(g, 9, Payload().data(), static_cast<int>(Payload().size()), SQLITE_STATIC);
      if (sqlite3_step(g) != SQLITE_DONE) std::abort();
      sqlite3_reset(g);
      sqlite3_bind_int64(r, 1, id);
      sqlite3_bind_double(r, 2, row.Y1 / 1000.0);
      sqlite3_bind_double(r, 3, row.Y2 / 1000.0);
      sqlite3_bind_double(r, 4, row.X1 / 1000.0);
      sqlite3_bind_double(r, 5, row.X2 / 1000.0);
      if (sqlite3_step(r) != SQLITE_DONE) std::abort();
      sqlite3_reset(r);
    });
    sqlite3_finalize(g);
    sqlite3_finalize(r);
    Exec("COMMIT");
  }
  void Exec(const char* Sql) {
    if (sqlite3_exec(Db, Sql, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
  }
};

std::unique_ptr<TGrfEngine>& EngineSlot() {
  static std::unique_ptr<TGrfEngine> e;
  return e;
}
TGrfEngine& Engine() {
  if (!EngineSlot()) EngineSlot() = std::make_unique<TGrfEngine>();
  return *EngineSlot();
}
std::unique_ptr<TGrfSqlite>& SqliteSlot() {
  static std::unique_ptr<TGrfSqlite> s;
  return s;
}
TGrfSqlite& Sqlite() {
  if (!SqliteSlot()) SqliteSlot() = std::make_unique<TGrfSqlite>();
  return *SqliteSlot();
}

// The view of 1920 x 1080 pixels of 96 dpi at a scale, centred in the data.
TMapRectF View(double Scale) {
  const double pixel = Scale * 0.0254 / 96;
  const double cy = kY0 + kSpan / 2, cx = kX0 + kSpan / 2;
  return TMapRectF{TMapCoordF{cy - 540 * pixel, cx - 960 * pixel}, TMapCoordF{cy + 540 * pixel, cx + 960 * pixel}, 0};
}

// Both sides hand out the same rows of the view (every kind on the three levels, no spread), each
// consumed whole: its identity, its four extents and its data's bytes. Ours reads through the
// summary and the table's index `BandX` (Kind, Level, band of RectY1, RectX1) with the file's
// lists of tall and wide objects; SQLite through its R*Tree over the same extents joined to the
// rows, in the same order of level, kind, band and RectX1. Neither side writes.
void BM_ReadRecordsRect(benchmark::State& State) {
  TGrfEngine& e = Engine();
  const TMapRectF v = View(kScales[State.range(0)]);
  const TGrfKinds kinds{1, 2, 3, 4, 5, 6, 7, 8, 9};
  const std::vector<std::uint16_t> levels{0, 5, 10};
  std::int64_t rows = 0;
  const auto read = [&] {
    std::int64_t n = 0, bytes = 0;
    e.File->ReadRecordsRect(pmNone, "", kinds, levels, roLevel, v, "", TMapSpread{}, rdForward, [&](void* p) {
      const TGrfFileRecBuf& r = *static_cast<const TGrfFileRecBuf*>(p);
      ++n;
      bytes += r.Kind + r.Level + r.Specif + r.Number + std::int64_t{r.RectY1} + r.RectX1 + r.RectY2 + r.RectX2;
      if (Ref<IStream> s = r.Data.Stream()) bytes += GetStreamSize(s);
    });
    benchmark::DoNotOptimize(bytes);
    rows = n;
  };
  read();  // the untimed first read (see the fixtures' cache)
  for (auto _ : State) read();
  State.counters["rows"] = static_cast<double>(rows);
}
// aim: 1.5
BENCHMARK(BM_ReadRecordsRect)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ReadRecordsRect_Sqlite(benchmark::State& State) {
  TGrfSqlite& s = Sqlite();
  const TMapRectF v = View(kScales[State.range(0)]);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(s.Db,
                     "SELECT g.kind, g.level, g.specif, g.number, g.y1, g.x1, g.y2, g.x2, g.data FROM r JOIN g ON "
                     "g.id = r.id WHERE r.y2 >= ? AND r.y1 <= ? AND r.x2 >= ? AND r.x1 <= ? AND g.kind BETWEEN 1 AND 9 "
                     "AND g.level IN (0, 5, 10) AND g.y2 >= ? AND g.y1 <= ? AND g.x2 >= ? AND g.x1 <= ? "
                     "ORDER BY g.level, g.kind, g.y1 / 65536, g.x1",
                     -1, &st, nullptr);
  std::int64_t rows = 0;
  const auto read = [&] {
    sqlite3_bind_double(st, 1, v.P1.Y);
    sqlite3_bind_double(st, 2, v.P2.Y);
    sqlite3_bind_double(st, 3, v.P1.X);
    sqlite3_bind_double(st, 4, v.P2.X);
    sqlite3_bind_int64(st, 5, std::llround(v.P1.Y * 1000));
    sqlite3_bind_int64(st, 6, std::llround(v.P2.Y * 1000));
    sqlite3_bind_int64(st, 7, std::llround(v.P1.X * 1000));
    sqlite3_bind_int64(st, 8, std::llround(v.P2.X * 1000));
    std::int64_t n = 0, bytes = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      ++n;
      for (int c = 0; c < 8; ++c) bytes += sqlite3_column_int64(st, c);
      if (sqlite3_column_blob(st, 8)) bytes += sqlite3_column_bytes(st, 8);
    }
    sqlite3_reset(st);
    benchmark::DoNotOptimize(bytes);
    rows = n;
  };
  read();  // the untimed first read, as ours
  for (auto _ : State) read();
  sqlite3_finalize(st);
  State.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ReadRecordsRect_Sqlite)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Both sides group the same drawable rows with a position by kind and level (count, extent,
// tallest, widest, versions) and read every group. Ours also stores the summary and lists each
// pair's tall and wide objects for the rectangle reader, which SQLite's side does not do: ours
// does more, never less.
void BM_CalcSystemInfo(benchmark::State& State) {
  TGrfEngine& e = Engine();
  const auto calc = [&] {
    e.File->CalcSystemInfo();
    benchmark::DoNotOptimize(e.File->SystemInfo()->GlobalCount());
  };
  calc();  // the untimed first calculation (see the fixtures' cache)
  for (auto _ : State) calc();
}
// aim: 2.0
BENCHMARK(BM_CalcSystemInfo)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CalcSystemInfo_Sqlite(benchmark::State& State) {
  TGrfSqlite& s = Sqlite();
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(s.Db,
                     "SELECT kind, level, MAX(y2-y1), MIN(y1), MIN(x1), MAX(y2), MAX(x2), MIN(version), MAX(version), "
                     "COUNT(level), MAX(x2-x1) FROM g WHERE kind < 128 AND x1 > 0 AND x2 > 0 AND y1 > 0 AND y2 > 0 GROUP BY kind, level",
                     -1, &st, nullptr);
  const auto calc = [&] {
    std::int64_t n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) n += sqlite3_column_int64(st, 9);
    sqlite3_reset(st);
    benchmark::DoNotOptimize(n);
  };
  calc();  // the untimed first grouping, as ours
  for (auto _ : State) calc();
  sqlite3_finalize(st);
}
BENCHMARK(BM_CalcSystemInfo_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

// --- the tiled store against vector tiles ---

// Web tiles of the zooms 18 down to 13 in metres, each with 256 pixels.
TPileReducedLevels WebLevels() {
  TPileReducedLevels l;
  for (int z = 18; z >= 13; --z) {
    const double tile = 40075016.686 / std::pow(2.0, z);
    l.push_back(TPileReducedLevel{static_cast<std::uint32_t>(std::llround(tile)), 0, z == 18 ? 0.0 : tile / 256});
  }
  return l;
}

// Lines of 3 to 8 points within the area, fixed by their seed, in the order of a bulk import:
// by cells of 1 km, row after row (both sides get them in this order).
std::vector<TDynCoordFArray> BenchLines() {
  std::vector<TDynCoordFArray> out;
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> pos(0, kSpan), step(-60, 60);
  for (int i = 0; i < kLines; ++i) {
    TDynCoordFArray l{TMapCoordF{kY0 + pos(rng), kX0 + pos(rng)}};
    for (int k = 0; k < 2 + i % 6; ++k) l.push_back(TMapCoordF{l.back().Y + step(rng), l.back().X + step(rng)});
    out.push_back(l);
  }
  const auto cell = [](const TDynCoordFArray& L) {
    return std::make_pair(static_cast<int>((L[0].Y - kY0) / 1000), static_cast<int>((L[0].X - kX0) / 1000));
  };
  std::stable_sort(out.begin(), out.end(),
                   [&](const TDynCoordFArray& A, const TDynCoordFArray& B) { return cell(A) < cell(B); });
  return out;
}

// An engine of its own for the tiled stores.
struct TPileEngine {
  std::string Folder = GrfBenchFolder("pile");
  Ref<TjivManager> Mgr = MakeRef<TjivManager>();
  TPileEngine() {
    RegisterJivVizer4();
    TjivSessionConfig cfg;
    cfg.Name = "pile";
    cfg.DBType = stVizer4;
    cfg.ConnType = ctLocalServer;
    cfg.Params = "MaxRAM=1024";
    Mgr->SessionAdd(cfg);
    Mgr->SessionOpen("pile")->DatabaseCreate("DATA", {TVariant(Folder)});
  }
  ~TPileEngine() {
    Mgr = nullptr;
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }
};

// The tiled store alone: the same 100 000 lines, in the order of a bulk import, written as line
// elements (made from the coordinates before the timed loop) into a new tiled store of six levels
// (web zooms 18 to 13) and flushed, each tile a row of an engine table. It has no peer: ogr2ogr
// writing the lines as Mapbox vector tiles was one, but its time held a process's start and the
// reading of a CSV of WKT, ours neither, and its tiles are clipped, simplified, encoded and
// compressed files where ours are the elements' stored form in rows. Neither side can be made to
// do the other's work without a program or library this build does not have (GDAL's library for
// an in-process translation from the same lines in memory), so the pair was removed.
void BM_PileWrite(benchmark::State& State) {
  const std::vector<TDynCoordFArray> lines = BenchLines();
  std::vector<Ref<IPileElement>> elements;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Ref<IPileLine> l = QueryInterface<IPileLine>(CreatePileElement(pkLine));
    l->SetDescription(lines[i]);
    l->SetIdt(TGrfIdt::Make(2, 1, 0, static_cast<std::int32_t>(i + 1)));
    elements.push_back(l);
  }
  SetSilentMode(true);
  TPileEngine e;
  int run = 0;
  for (auto _ : State) {
    TJivError err;
    Ref<IPileFile> p = TPileFile::Open(e.Mgr->SessionOpen("pile"), "DATA", "Bench_Pile" + std::to_string(run++), "", true, err);
    if (!p || !p->Clear(WebLevels())) std::abort();
    for (const auto& el : elements) p->Write(el);
    if (!p->Flush()) std::abort();
    State.counters["elements"] = static_cast<double>(p->GlobalInfo().Count);
    p->Close();
  }
}
BENCHMARK(BM_PileWrite)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return korvi::RunQtBenchmarks(argc, argv, [] {
    EngineSlot().reset();
    SqliteSlot().reset();
  });
}
