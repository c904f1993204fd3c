// The shapefile export of a greenery application file stored on the embedded engine, by levels:
// 100 000 objects (60 000 solitary trees on level 30, 25 000 groups of shrubs as areas on level
// 60, 15 000 alleys as lines on level 140, each with its attribute record) into one shapefile
// with its attribute table per kind and level; objects per second. Against `ogr2ogr` writing the
// same shapefiles from a GeoPackage that holds the same rows.
//
// The application file is made once by this program and kept in the folder of the benchmark
// cache (KORVI_BENCH_CACHE, else "bench-cache" beside the program), one folder per side named by
// the hash of its key, the key file beside it written when the folder is complete. A folder's
// lock file is held while the folder is in use: the engine's file is opened by one process at a
// time, so a second process waits for the first. Opened files start cold, so each side does its
// export once, untimed, before its timed runs. After the timed runs each side's files are
// counted: every level's ".shx" must hold all the level's shapes and its ".dbf" as many rows.
//
// KORVI_BENCH_SHP_EXPORT_OBJECTS sets another count of objects (split in the same proportions)
// for a quick look; the fixtures of that count are kept beside those of the full one.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/BenchCacheKit.h"
#include "bench/EngineBenchKit.h"
#include "bench/QtBenchMain.h"
#include "dbaccess/JIV_DBF.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "engine/storage/nxseHeaderAccess.h"
#include "exchange/shapefile/T_ExportShpController.h"
#include "greenery/Korvi_ExportDefs.h"
#include "greenery/Korvi_GrfAppInterface.h"
#include "greenery/Korvi_S_DbFile.h"
#include "greenery/Korvi_T_Db.h"
#include "greenery/Korvi_T_GrfAppInterface.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/appinterface/tests/AppTestKit.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "ui/R_Msg.h"

using namespace korvi;
namespace fs = std::filesystem;

namespace {

constexpr int kDefaultObjects = 100000;
// Raised when the generated file's content changes, so that kept folders are made anew.
constexpr const char* kFixtureVersion = "shp-export-1";
constexpr const char* kTable = "PARK";
constexpr std::uint16_t kTreeLevel = 30, kShrubLevel = 60, kAlleyLevel = 140;

int ObjectCount() {
  static const int n = [] {
    const char* env = std::getenv("KORVI_BENCH_SHP_EXPORT_OBJECTS");
    const int v = env && *env ? std::atoi(env) : kDefaultObjects;
    return v >= 10 ? v : kDefaultObjects;
  }();
  return n;
}

// The objects per kind: six tenths trees, a quarter areas, the rest lines.
struct TSplit {
  int Trees, Areas, Lines;
};
TSplit Split(int Objects) {
  const int trees = Objects * 6 / 10, areas = Objects / 4;
  return {trees, areas, Objects - trees - areas};
}

// --- the objects and their records ---

// Lattices of some 2 x 1 km in the grid near a town's centre (positive Y and X, as the
// application's files hold them).
constexpr double kY0 = 743000, kX0 = 1043000;

TDynCoordFArray Ring(double Y, double X, double R, int N) {
  TDynCoordFArray c;
  for (int i = 0; i < N; ++i) {
    const double a = 2 * std::numbers::pi * i / N;
    c.push_back({Y + R * std::cos(a), X + R * std::sin(a)});
  }
  return c;
}

// Tree I: a point on a 500 x 120 lattice of 4 m.
Ref<IMapObject> TreeObject(int I) {
  auto p = MakeRef<TObjPoint>();
  p->SetIdt(TGrfIdt::Make(1, kTreeLevel, 0, I + 1));
  p->SetOrigin({kY0 + (I % 500) * 4.0 + 0.001 * (I % 7), kX0 + (I / 500) * 4.0});
  return Ref<IMapObject>(p);
}

// Shrub group I: a ring of 10 vertices of radius 2.5 m on a 250 x 100 lattice of 8 m, every
// fifth with a hole of 5 vertices.
Ref<IMapObject> ShrubObject(int I) {
  auto a = MakeRef<tObjArea>();
  a->SetIdt(TGrfIdt::Make(3, kShrubLevel, 0, I + 1));
  const double y = kY0 + (I % 250) * 8.0, x = kX0 + 600 + (I / 250) * 8.0;
  const bool hole = I % 5 == 0;
  a->SetElementCount(hole ? 2 : 1);
  for (const TMapCoordF& c : Ring(y, x, 2.5, 10)) a->CoordAdd(0, c);
  if (hole)
    for (const TMapCoordF& c : Ring(y, x, 1.0, 5)) a->CoordAdd(1, c);
  return Ref<IMapObject>(a);
}

// Alley I: a gentle zigzag of 6 vertices, 15 m long, on a 100 x 150 lattice of 20 x 4 m.
Ref<IMapObject> AlleyObject(int I) {
  auto l = MakeRef<TObjLine>();
  l->SetIdt(TGrfIdt::Make(2, kAlleyLevel, 0, I + 1));
  l->SetElementCount(1);
  const double y = kY0 + (I % 100) * 20.0, x = kX0 + 1500 + (I / 100) * 4.0;
  for (int v = 0; v < 6; ++v) l->CoordAdd(0, {y + v * 3.0, x + (v % 2) * 1.5});
  return Ref<IMapObject>(l);
}

// Sets a text field of a level's record.
void SetRecText(std::vector<std::uint8_t>& Rec, std::uint16_t Level, const std::string& Field, const std::string& Text) {
  const int offset = KorviRecordOffset(KorviDatabase(Level)->Rec, Field);
  if (offset < 0) throw std::runtime_error("no field " + Field + " on level " + std::to_string(Level));
  JivSlotSetText(Rec.data() + offset, Text);
}

// The record of object Number of the level, as the register fills it: the state and the class of
// the placement block, the level's kind, a few measures and an inventory number in Czech.
void FillRecord(std::vector<std::uint8_t>& Rec, std::uint16_t Level, std::uint8_t Kind, int Number) {
  std::fill(Rec.begin(), Rec.end(), 0);
  SetDbRecIdt(Rec.data(), TGrfIdt::Make(Kind, Level, 0, Number));
  KorviSetRecInt32(Rec.data(), Level, "Stav", 1 + Number % 4);
  KorviSetRecInt32(Rec.data(), Level, "Trida", Number % 5);
  KorviSetRecInt32(Rec.data(), Level, "Typ", 1 + Number % 2);
  if (Level == kTreeLevel) {
    KorviSetRecInt32(Rec.data(), Level, "Fyzio", 1 + Number % 3);
    KorviSetRecDouble(Rec.data(), Level, "Vyska", 4.0 + Number % 200 * 0.125);
    KorviSetRecDouble(Rec.data(), Level, "ObvodKmene", 40.0 + Number % 300);
    SetRecText(Rec, Level, KorviShpSourceField(Level, "InvCislo"), "Lípa " + std::to_string(Number % 100000));
  } else if (Level == kShrubLevel) {
    KorviSetRecDouble(Rec.data(), Level, "Vyska", 0.5 + Number % 20 * 0.125);
    KorviSetRecDouble(Rec.data(), Level, "Vymera", 18.0 + Number % 7);
    SetRecText(Rec, Level, KorviShpSourceField(Level, "InvCislo"), "Keř " + std::to_string(Number % 100000));
  } else {
    KorviSetRecDouble(Rec.data(), Level, "Delka", 30.0 + Number % 11);
    KorviSetRecDouble(Rec.data(), Level, "Vyska", 6.0 + Number % 9);
  }
}

// --- the cache of the fixtures ---

using benchcache::Fnv1a;
using benchcache::ReadText;
using benchcache::CacheRoot;
using benchcache::TCachedFolder;

// The key of the application file: the objects, the records' layouts, the graphic table's and
// the objects' versions and the engine's table-file version.
std::string EngineKey() {
  const TSplit s = Split(ObjectCount());
  std::string k = std::string(kFixtureVersion) + ";trees=" + std::to_string(s.Trees) + ";areas=" + std::to_string(s.Areas) +
                  ";lines=" + std::to_string(s.Lines);
  for (std::uint16_t level : {kTreeLevel, kShrubLevel, kAlleyLevel})
    k += ";rec" + std::to_string(level) + "=" + std::to_string(KorviDatabase(level)->Rec.RecordSize) + "/" +
         std::to_string(KorviDatabase(level)->Rec.FieldDef.size());
  return k + ";grf-table=" + std::to_string(GrfFileVersion.Major) + "." + std::to_string(GrfFileVersion.Minor) +
         ";grf-objects=" + std::to_string(GrfObjectVersion.Major) + "." + std::to_string(GrfObjectVersion.Minor) +
         ";engine-table-file=" + std::to_string(nxNewTableFileVersion);
}

// --- the written files ---

// The shapes of one export's files: the records of each ".shx" (8 bytes each after the 100 of
// its header) and the rows of each ".dbf" (its header's count), by the file's name.
struct TWritten {
  std::vector<std::pair<std::string, std::int64_t>> Shapes, Rows;
  std::int64_t TotalShapes() const {
    std::int64_t n = 0;
    for (const auto& s : Shapes) n += s.second;
    return n;
  }
};

TWritten Written(const std::string& Folder) {
  TWritten w;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(Folder, ec)) {
    const std::string ext = e.path().extension().string();
    if (ext == ".shx") {
      w.Shapes.emplace_back(e.path().stem().string(), (static_cast<std::int64_t>(e.file_size()) - 100) / 8);
    } else if (ext == ".dbf") {
      const std::string head = ReadText(e.path().string()).substr(0, 8);
      std::int64_t rows = -1;
      if (head.size() == 8)
        rows = static_cast<std::uint8_t>(head[4]) | static_cast<std::uint8_t>(head[5]) << 8 |
               static_cast<std::uint8_t>(head[6]) << 16 | static_cast<std::int64_t>(static_cast<std::uint8_t>(head[7])) << 24;
      w.Rows.emplace_back(e.path().stem().string(), rows);
    }
  }
  std::sort(w.Shapes.begin(), w.Shapes.end());
  std::sort(w.Rows.begin(), w.Rows.end());
  return w;
}

// Empty when the folder holds the three files of the levels with every shape and row, else what
// is wrong. The names are the levels' files below Stem.
std::string CheckWritten(const std::string& Folder, const std::string& Stem) {
  const TSplit s = Split(ObjectCount());
  const std::vector<std::pair<std::string, std::int64_t>> expected{
      {Stem + "_point_" + std::to_string(kTreeLevel), s.Trees},
      {Stem + "_polygon_" + std::to_string(kShrubLevel), s.Areas},
      {Stem + "_polyline_" + std::to_string(kAlleyLevel), s.Lines}};
  auto sorted = expected;
  std::sort(sorted.begin(), sorted.end());
  const TWritten w = Written(Folder);
  std::string said;
  const auto show = [](const std::vector<std::pair<std::string, std::int64_t>>& L) {
    std::string t;
    for (const auto& [name, n] : L) t += " " + name + "=" + std::to_string(n);
    return t;
  };
  if (w.Shapes != sorted) said += "shapes:" + show(w.Shapes) + ";";
  if (w.Rows != sorted) said += " rows:" + show(w.Rows) + ";";
  return said.empty() ? said : said + " expected" + show(sorted);
}

// --- our side ---

// The greenery application over the kept application file "PARK" of the engine: the graphic
// file, the three levels' attribute tables and the dBase session of the export.
struct TExportSide {
  TCachedFolder Cache{"shp-export-engine", EngineKey(), "bench_shp_export"};  // first made, last gone
  Ref<TjivManager> Mgr;
  Ref<TTableMgrsSlots> Registry;
  Ref<apptest::TEnvDouble> Env;
  Ref<TKorviGrfAppInterface> App;
  Ref<IGrfFile> File;

  TExportSide() {
    SetSilentMode(true);
    RegisterNVObjectClasses();
    if (!Cache.Ready() || !Open(false)) {
      Close();
      Cache.Rebuild([&](const std::string&) {
        if (!Open(true)) throw std::runtime_error("the application file cannot be made");
        Fill();
        Close();
      });
      if (!Open(false)) throw std::runtime_error("the application file just made does not open whole");
    }
  }
  ~TExportSide() { Close(); }

  bool Open(bool Create) {
    Mgr = MakeRef<TjivManager>();
    Registry = MakeRef<TTableMgrsSlots>();
    benchkit::OpenBenchEngine(*Mgr, Cache.Folder(), 512);
    RegisterJivDBF();
    Registry->SetJIV(Mgr);
    Registry->SetASC(MakeRef<benchkit::TBenchAsc>());
    SetMapInterface(Registry);
    Env = MakeRef<apptest::TEnvDouble>();
    Env->Layer->WorkDb = "DATA";
    App = MakeRef<TKorviGrfAppInterface>(Env);
    App->RegisterLevelSections(KorviSections());
    App->RegisterLevels(KorviLevels());
    App->RegisterDatabases();
    App->CDbFile = &TKorviGrfDbFile::Open;
    TJivError e;
    File = TGrfFile::Open("DATA", kTable, "", Create, e);
    if (!File) return false;
    Env->Layer->File = File;
    if (Create) return true;
    // A file that opens without all its objects in the summary, or a table without all its
    // records, is no fixture.
    const TSplit s = Split(ObjectCount());
    Ref<IGrfSystemInfo> info = File->SystemInfo();
    if (!info || info->GlobalCount() != ObjectCount()) return false;
    for (const auto& [level, n] : {std::pair<std::uint16_t, int>{kTreeLevel, s.Trees}, {kShrubLevel, s.Areas}, {kAlleyLevel, s.Lines}}) {
      Ref<IDbFile> db = App->PrimaryDatabase(kTable, "", level, false, false);
      if (!db || static_cast<std::int64_t>(db->RecordCount()) != n) return false;
    }
    return true;
  }
  void Close() {
    App = nullptr;
    if (Env) Env->Layer->File = nullptr;
    Env = nullptr;
    if (File) File->Close();
    File = nullptr;
    SetMapInterface(nullptr);
    Registry = nullptr;
    Mgr = nullptr;
  }
  void Fill() {
    const TSplit s = Split(ObjectCount());
    const struct {
      std::uint16_t Level;
      std::uint8_t Kind;
      int Count;
      Ref<IMapObject> (*Make)(int);
    } parts[] = {{kTreeLevel, 1, s.Trees, &TreeObject}, {kShrubLevel, 3, s.Areas, &ShrubObject}, {kAlleyLevel, 2, s.Lines, &AlleyObject}};
    for (const auto& p : parts) {
      Ref<IDbFile> db = App->PrimaryDatabase(kTable, "", p.Level, true, false);
      if (!db) throw std::runtime_error("the table of level " + std::to_string(p.Level) + " cannot be made");
      std::vector<std::uint8_t> rec(static_cast<std::size_t>(KorviDatabase(p.Level)->Rec.RecordSize), 0);
      for (int i = 0; i < p.Count; ++i) {
        if (!File->ObjectInsert(p.Make(i), false)) throw std::runtime_error("an object cannot be inserted");
        FillRecord(rec, p.Level, p.Kind, i + 1);
        const bool written = db->Write(rec.data());
        db->RecordNull(rec.data());
        if (!written) throw std::runtime_error("a record cannot be written");
      }
    }
    File->CalcSystemInfo();
  }

  // One export of the whole file by levels into Folder (its files below "zelen"); empty when it
  // ended as a user sees a good export (its message, no warning), else what it said.
  std::string Export(const std::string& Folder) {
    auto c = MakeRef<TExportShpController>("DATA", kTable, "");
    c->SetLayer(TExchangeLayer{});
    c->SetAppInterface(App);
    c->SetExportByLevels(true);
    c->SetDestFileName(Folder + "/zelen.shp");
    c->PerformProcessing();
    if (c->ResultText() != ExportDoneText) return c->ResultText();
    if (!c->Warnings().empty()) return c->Warnings().front();
    return {};
  }
};

std::unique_ptr<TExportSide>& SideSlot() {
  static std::unique_ptr<TExportSide> side;
  return side;
}

// The side, made at the first use; the reason in Error when it cannot be.
TExportSide* Side(std::string& Error) {
  static std::string failed;
  if (!SideSlot() && failed.empty()) {
    try {
      SideSlot() = std::make_unique<TExportSide>();
    } catch (const std::exception& e) {
      failed = e.what();
    }
  }
  Error = failed;
  return SideSlot().get();
}

std::string OutFolder(const std::string& Tag) {
  const std::string d = CacheRoot() + "/shp-export-out-" + Tag + "-" + std::to_string(::getpid());
  std::error_code ec;
  fs::remove_all(d, ec);
  fs::create_directories(d);
  return d;
}

void ClearFolder(const std::string& Folder) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(Folder, ec)) fs::remove_all(e.path(), ec);
}

// --- the peer's side ---

bool HaveGdal() {
  static const bool have = std::system("command -v ogr2ogr > /dev/null 2>&1") == 0;
  return have;
}

// Runs a command of the peer with its output thrown away; false when it fails.
bool RunPeer(const std::string& Command) { return std::system((Command + " > /dev/null 2>&1").c_str()) == 0; }

// The processor time of the ended child processes so far, in seconds: the peer's program shows
// as the counter "peer_cpu_s" (per run), Google Benchmark's processor time being the bench's own.
double ChildCpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_CHILDREN, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The GeoPackage of the same rows: our export's three shapefiles copied by ogr2ogr, one layer
// each ("zelen_point_30" and so on) with the same columns, values and coordinate system. Made
// once from the application file and kept under a key of its own; a process that finds it kept
// does not open the application file.
struct TPeerSide {
  TCachedFolder Cache{"shp-export-gpkg", EngineKey() + ";gpkg-1", "bench_shp_export"};
  std::string Gpkg = Cache.Folder() + "/zelen.gpkg";

  // Made from our side's export, which Ours opens when asked (the reason in Error when it cannot).
  explicit TPeerSide(const std::function<TExportSide*(std::string& Error)>& Ours) {
    if (Cache.Ready() && fs::exists(Gpkg)) return;
    Cache.Rebuild([&](const std::string& Folder) {
      std::string error;
      TExportSide* side = Ours(error);
      if (!side) throw std::runtime_error("the application file: " + error);
      const std::string src = Folder + "/shp";
      fs::create_directories(src);
      const std::string said = side->Export(src);
      if (!said.empty()) throw std::runtime_error("our export for the GeoPackage: " + said);
      if (const std::string wrong = CheckWritten(src, "zelen"); !wrong.empty())
        throw std::runtime_error("our export for the GeoPackage: " + wrong);
      if (!RunPeer("ogr2ogr -f GPKG " + Gpkg + " " + src)) throw std::runtime_error("ogr2ogr cannot make the GeoPackage");
      fs::remove_all(src);
    });
  }
};

std::unique_ptr<TPeerSide>& PeerSlot() {
  static std::unique_ptr<TPeerSide> peer;
  return peer;
}

TPeerSide* Peer(std::string& Error) {
  static std::string failed;
  if (!PeerSlot() && failed.empty()) {
    try {
      PeerSlot() = std::make_unique<TPeerSide>(&Side);
    } catch (const std::exception& e) {
      failed = e.what();
    }
  }
  Error = failed;
  return PeerSlot().get();
}

// The shapefile export of the whole application file by levels. Ours: the export controller as
// the wizard runs it: the source file opened, every object read from the engine's graphic file
// under the progress, checked (kind against shape, vertex counts, an area's rings against
// crossing by the sweep), made into its shape (rings clockwise, holes counter-clockwise, file
// coordinates east-north) and appended with its ".shx" entry, its row written to the level's
// dBase table (the identifier fields, then the greenery's columns from the object's attribute
// record, read from the level's table on the engine by its identifier), the ".prj" of each file,
// the files closed with their headers. The peer: `ogr2ogr` from the GeoPackage of the same rows to
// shapefiles in the same code page as ours (its start, every feature read with its geometry and
// columns, written as a shape with its row, the ".prj" and ".cpg" of each file, the close).
// Both write the same three sets of files with the same shapes, rows, columns and texts; the
// peer's numeric columns are its defaults for columns of no stored width (18 digits for integers,
// 24.15 for reals, against ours 11 and 20.8), which a user of it gets: its tables are some two
// fifths larger.
//
// Ours does more than the peer because the export must: it looks up each object's record by its
// identifier in the level's own table (the peer's rows hold their columns), and it checks every
// area for crossing rings (the peer writes what it reads). The aim allows half as much again for
// these.
void BM_ShpExportApp(benchmark::State& State) {
  std::string error;
  TExportSide* side = Side(error);
  if (!side) {
    State.SkipWithError(("the application file: " + error).c_str());
    return;
  }
  const std::string out = OutFolder("ours");
  // Opened files start cold: one export untimed, then the timed ones.
  if (const std::string said = side->Export(out); !said.empty()) {
    State.SkipWithError(("the export: " + said).c_str());
    return;
  }
  for (auto _ : State) {
    State.PauseTiming();
    ClearFolder(out);
    State.ResumeTiming();
    if (const std::string said = side->Export(out); !said.empty()) {
      State.SkipWithError(("the export: " + said).c_str());
      break;
    }
  }
  if (!State.error_occurred())
    if (const std::string wrong = CheckWritten(out, "zelen"); !wrong.empty()) State.SkipWithError(("written: " + wrong).c_str());
  State.counters["objects"] = benchmark::Counter(static_cast<double>(State.iterations()) * State.range(0), benchmark::Counter::kIsRate);
  fs::remove_all(out);
}
// aim: 1.5
BENCHMARK(BM_ShpExportApp)->ArgName("objects")->Arg(ObjectCount())->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The code page of the peer's tables: the one ours writes (its ".dbf" header's language byte 31,
// MS-DOS Latin 2), so that both recode the Czech texts into the same bytes.
const char* PeerEncoding() { return "CP852"; }

void BM_ShpExportApp_Ogr(benchmark::State& State) {
  if (!HaveGdal()) {
    State.SkipWithError("GDAL's ogr2ogr is not installed");
    return;
  }
  std::string error;
  TPeerSide* peer = Peer(error);
  if (!peer) {
    State.SkipWithError(("the GeoPackage: " + error).c_str());
    return;
  }
  const std::string out = OutFolder("peer");
  const std::string command =
      "ogr2ogr -f 'ESRI Shapefile' -lco ENCODING=" + std::string(PeerEncoding()) + " " + out + " " + peer->Gpkg;
  if (!RunPeer(command)) {
    State.SkipWithError("ogr2ogr failed");
    return;
  }
  const double cpu0 = ChildCpuSeconds();
  for (auto _ : State) {
    State.PauseTiming();
    ClearFolder(out);
    State.ResumeTiming();
    if (!RunPeer(command)) {
      State.SkipWithError("ogr2ogr failed");
      break;
    }
  }
  if (!State.error_occurred())
    if (const std::string wrong = CheckWritten(out, "zelen"); !wrong.empty()) State.SkipWithError(("written: " + wrong).c_str());
  State.counters["peer_cpu_s"] = (ChildCpuSeconds() - cpu0) / std::max<double>(State.iterations(), 1);
  State.counters["objects"] = benchmark::Counter(static_cast<double>(State.iterations()) * State.range(0), benchmark::Counter::kIsRate);
  fs::remove_all(out);
}
BENCHMARK(BM_ShpExportApp_Ogr)->ArgName("objects")->Arg(ObjectCount())->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return korvi::RunQtBenchmarks(argc, argv, [] {
    PeerSlot().reset();
    SideSlot().reset();
  });
}
