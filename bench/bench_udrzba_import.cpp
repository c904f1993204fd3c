// The special shapefile import of a customer's passport: 10 000 shapes in two shapefiles made by
// ogr2ogr with Windows-1250 attribute tables and Czech field names (8 000 trees of level 30 as
// points, 2 000 lawns of level 80 as squares).
//
// Ours: the import run as its dialog starts it: each file opened, its level chosen by the file's
// name, every shape read with its dBase row, the fields found by their Windows-1250 names and the
// texts recoded, the taxon named in the catalogue resolved, numbers parsed, the object made with
// its style and label and inserted into the work file on the embedded engine, its record written
// to the level's table (created on the first shape). Each run imports into a work file and tables
// of their own, made empty before it, so every run writes the same rows into empty tables.
// The peer: `ogr2ogr -f GPKG` of the same folder: its start, both shapefiles read with their rows
// recoded from the code page, every feature written with its geometry and columns into a
// GeoPackage (its tables and spatial indices created), the close. Both read the same shapes and
// write one row per shape; ours also makes the object's style, label and comment, which the peer
// has no notion of. Both commit in few transactions: ours every 5 000 shapes and at each file's end
// (three commits here), the peer one per layer (its default group of features). Only ours syncs
// them: strace (`strace -f -e trace=fsync,fdatasync`) counts 44 fdatasync calls in a run of ours
// (the work file's, the level tables' and the engine's own files) and none in the peer's process,
// which writes its new GeoPackage without syncing it.
//
// Every table of our side is enciphered at rest by design (the catalogue, the work file, the level
// tables), so each commit codes the blocks it writes; the peer's pages are plain. The twin
// BM_UdrzbaImportPlain / BM_UdrzbaImportPlain_Ogr runs the same import with our tables plain
// (benchkit::TPlainTablesScope) against the same peer code, and holds the aim of 1.0. It meets it
// (0.93-0.98, three runs of tools/bench-ratios on cores 8,9 at load 6-10 on 3 January 2027), so the
// enciphered pair carries 1.0 times the cipher's factor, ours enciphered over ours plain in the same
// runs: 1.08, 1.13, 1.11 (154-162 ms against 139-144 ms), 1.0 x 1.11 = 1.2 rounded up
// (docs/benchmarks.md).
//
// KORVI_BENCH_SPIMPORT_SHAPES sets the number of shapes (10 000 by default), for a quick run in
// the development tree.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/EngineBenchKit.h"
#include "dbaccess/JIV_Vizer4.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "greenery/Korvi_GrfAppInterface.h"
#include "greenery/Korvi_S_DbFile.h"
#include "greenery/Korvi_T_Db.h"
#include "greenery/Korvi_TaxonFile.h"
#include "greenery/maintenance/R_SpImportShp.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/appinterface/tests/AppTestKit.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "ui/R_Msg.h"

using namespace korvi;
namespace fs = std::filesystem;

namespace {

int ShapeCount() {
  const char* e = std::getenv("KORVI_BENCH_SPIMPORT_SHAPES");
  const int n = e ? std::atoi(e) : 0;
  return n > 0 ? n : 10000;
}
int LawnCount() { return ShapeCount() / 5; }
int TreeCount() { return ShapeCount() - LawnCount(); }

// The catalogue's taxa the trees name (with the blanks and case a customer's table has).
const std::vector<std::string>& TaxonNames() {
  static const std::vector<std::string> n{"Tilia cordata", "Acer platanoides", "Quercus robur", "Betula pendula",
                                          "Fraxinus excelsior", "Carpinus betulus", "Aesculus hippocastanum",
                                          "Pinus sylvestris", "Picea abies", "Sorbus aucuparia"};
  return n;
}

bool HaveGdal() {
  static const bool have = std::system("command -v ogr2ogr > /dev/null 2>&1") == 0;
  return have;
}
bool Run(const std::string& Command) { return std::system((Command + " > /dev/null 2>&1").c_str()) == 0; }
std::string Output(const std::string& Command) {
  std::string out;
  if (FILE* p = ::popen(Command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}
// The processor time of the ended child processes so far, in seconds (the peer's program).
double ChildCpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_CHILDREN, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The customer's folder: made once per process from GeoJSON by ogr2ogr, in a folder of its own.
struct TSource {
  std::string Folder = (fs::temp_directory_path() / ("korvi_bench_spimport_" + std::to_string(::getpid()))).string();
  std::string Shp = Folder + "/shp";
  std::vector<std::string> Files{Shp + "/STROMY.shp", Shp + "/TRÁVNÍKY.shp"};

  TSource() {
    fs::create_directories(Shp);
    std::mt19937 random(117);
    std::uniform_real_distribution<double> at(0, 2000), dbh(8, 60), height(3, 25), crown(2, 12), side(3, 20);
    const auto num = [](double V, int Digits) {
      char b[32];
      std::snprintf(b, sizeof b, "%.*f", Digits, V);
      return std::string(b);
    };
    {
      std::ofstream t(Folder + "/stromy.geojson");
      t << R"({"type":"FeatureCollection","features":[)";
      for (int i = 0; i < TreeCount(); ++i) {
        t << (i ? "," : "") << R"({"type":"Feature","properties":{"GID":)" << i + 1 << R"(,"TAXON":")"
          << TaxonNames()[static_cast<std::size_t>(i) % TaxonNames().size()] << R"(","PRŮMĚR":")" << num(dbh(random), 0)
          << R"(","VÝŠKA":")" << num(height(random), 1) << R"(","ŠÍŘKA":")" << num(crown(random), 0)
          << R"(","ČÍSLO V MA":"Strom č.)" << i + 1 << R"(","ZKRATKAVP":"SJ","VĚK":"3"},)"
          << R"("geometry":{"type":"Point","coordinates":[)" << num(-742000 + at(random), 3) << ","
          << num(-1045000 + at(random), 3) << "]}}";
      }
      t << "]}\n";
    }
    {
      std::ofstream l(Folder + "/travniky.geojson");
      l << R"({"type":"FeatureCollection","features":[)";
      for (int i = 0; i < LawnCount(); ++i) {
        const double x = -742000 + at(random), y = -1045000 + at(random), s = side(random);
        const auto c = [&](double X, double Y) { return "[" + num(X, 3) + "," + num(Y, 3) + "]"; };
        l << (i ? "," : "") << R"({"type":"Feature","properties":{"GID":)" << 100000 + i << R"(,"ZKRATKAVP":"tl",)"
          << R"("ČÍSLO V MA":"Trávník č.)" << i + 1 << R"("},"geometry":{"type":"Polygon","coordinates":[[)" << c(x, y)
          << "," << c(x, y + s) << "," << c(x + s, y + s) << "," << c(x + s, y) << "," << c(x, y) << "]]}}";
      }
      l << "]}\n";
    }
    if (!Run("ogr2ogr -f 'ESRI Shapefile' -lco ENCODING=CP1250 '" + Files[0] + "' '" + Folder + "/stromy.geojson'") ||
        !Run("ogr2ogr -f 'ESRI Shapefile' -lco ENCODING=CP1250 '" + Files[1] + "' '" + Folder + "/travniky.geojson'"))
      throw std::runtime_error("ogr2ogr cannot write the customer's shapefiles");
    fs::remove(Folder + "/stromy.geojson");
    fs::remove(Folder + "/travniky.geojson");
  }
  ~TSource() {
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }
};

// The vector layer whose work file's tables are named after the run's own file.
class TRunLayer : public apptest::TLayerDouble {
public:
  std::string Name = "PARK";
  std::string WorkTableName() override { return Name; }
};

struct TOurSide {
  std::string Folder = (fs::temp_directory_path() / ("korvi_bench_spimport_db_" + std::to_string(::getpid()))).string();
  Ref<TjivManager> Mgr = MakeRef<TjivManager>();
  Ref<TTableMgrsSlots> Registry = MakeRef<TTableMgrsSlots>();
  Ref<apptest::TEnvDouble> Env = MakeRef<apptest::TEnvDouble>();
  Ref<TRunLayer> Layer = MakeRef<TRunLayer>();
  Ref<TKorviGrfAppInterface> App;
  Ref<ITaxonFile> Taxa;
  Ref<IGrfFile> File;
  int Runs = 0;

  TOurSide() {
    SetSilentMode(true);
    RegisterNVObjectClasses();
    fs::create_directories(Folder);
    benchkit::OpenBenchRegistry(Registry, Mgr, Folder, 256);
    Env->Layer = Layer;
    Layer->WorkDb = "DATA";
    App = MakeRef<TKorviGrfAppInterface>(Env);
    App->RegisterLevelSections(KorviSections());
    App->RegisterLevels(KorviLevels());
    App->RegisterDatabases();
    App->CDbFile = &TKorviGrfDbFile::Open;
    TJivError e;
    Taxa = TTaxonFile::Open(TjivTableOpenOptions{ooTestVersion, ooTestRecordSize, ooCanCreate, ooCanRestructure}, e);
    if (!Taxa) throw std::runtime_error("the taxa catalogue: " + e.ToString());
    for (std::size_t i = 0; i < TaxonNames().size(); ++i) {
      TTaxonRec t;
      t.Cislo = static_cast<std::int32_t>(100 + i);
      t.NzvLatinsky = TaxonNames()[i];
      if (!Taxa->AddRec(t, false)) throw std::runtime_error("a taxon");
    }
  }
  ~TOurSide() {
    if (File) File->Close();
    File = nullptr;
    if (Taxa) Taxa->Close();
    Taxa = nullptr;
    App = nullptr;
    Layer->File = nullptr;
    SetMapInterface(nullptr);
    Registry = nullptr;
    Mgr = nullptr;
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }
  // A new, empty work file for the next run; its level tables are made by the run.
  void NextFile() {
    if (File) File->Close();
    Layer->Name = "PARK" + std::to_string(++Runs);
    TJivError e;
    File = TGrfFile::Open("DATA", Layer->Name, "", true, e);
    if (!File) throw std::runtime_error("the work file: " + e.ToString());
    Layer->File = File;
  }
  TSpImportSite Site() {
    TSpImportSite s;
    s.WorkFile = [this] { return File; };
    s.LevelDb = [this](std::uint16_t L) {
      Ref<IDbFile> db = App->PrimaryWorkDatabase(L, true, false);
      return Ref<IKorviGrfDbFile>(dynamic_cast<IKorviGrfDbFile*>(db.get()));
    };
    s.ServerTime = [] { return TDateTime(46000.5); };
    s.ActiveUser = [] { return 7; };
    s.Taxa = [this] { return Taxa; };
    return s;
  }
};

void RunUdrzbaImport(benchmark::State& State) {
  if (!HaveGdal()) {
    State.SkipWithError("GDAL's ogr2ogr is not installed (it writes the customer's shapefiles)");
    return;
  }
  TSource src;
  TOurSide side;
  std::int32_t written = 0;
  std::string failure;
  for (auto _ : State) {
    State.PauseTiming();
    side.NextFile();
    State.ResumeTiming();
    TSpImportRun run(side.Site());
    run.ImportFiles(src.Files, static_cast<int>(src.Files.size()), steWin1250, ctJTSK);
    State.PauseTiming();
    written = run.FPocetObjektu;
    for (const std::string& l : run.Log)
      if (l.rfind("E: ", 0) == 0 || l.rfind("W: ", 0) == 0) failure = l;
    State.ResumeTiming();
  }
  if (!failure.empty())
    State.SkipWithError(("the import said: " + failure).c_str());
  else if (written != ShapeCount())
    State.SkipWithError(("written " + std::to_string(written) + " of " + std::to_string(ShapeCount())).c_str());
  State.counters["shapes"] = benchmark::Counter(static_cast<double>(State.iterations()) * ShapeCount(),
                                                benchmark::Counter::kIsRate);
}
void BM_UdrzbaImport(benchmark::State& State) { RunUdrzbaImport(State); }
// aim: 1.2
BENCHMARK(BM_UdrzbaImport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same import with every table of our side plain (the catalogue, the work file, the level
// tables): what the import costs without the cipher.
void BM_UdrzbaImportPlain(benchmark::State& State) {
  const benchkit::TPlainTablesScope plain;
  RunUdrzbaImport(State);
}
// aim: 1.0
BENCHMARK(BM_UdrzbaImportPlain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void RunUdrzbaImportOgr(benchmark::State& State) {
  if (!HaveGdal()) {
    State.SkipWithError("GDAL's ogr2ogr is not installed");
    return;
  }
  TSource src;
  const std::string out = src.Folder + "/passport.gpkg";
  const std::string command = "ogr2ogr -f GPKG '" + out + "' '" + src.Shp + "'";
  const double cpu0 = ChildCpuSeconds();
  for (auto _ : State) {
    State.PauseTiming();
    fs::remove(out);
    State.ResumeTiming();
    if (!Run(command)) {
      State.SkipWithError("ogr2ogr failed");
      return;
    }
  }
  // Every shape is a row of the GeoPackage.
  const std::string info = Output("ogrinfo -ro -so -al '" + out + "' 2>/dev/null");
  long rows = 0;
  for (std::size_t p = info.find("Feature Count: "); p != std::string::npos; p = info.find("Feature Count: ", p + 1))
    rows += std::atol(info.c_str() + p + 15);
  if (rows != ShapeCount())
    State.SkipWithError(("the GeoPackage holds " + std::to_string(rows) + " of " + std::to_string(ShapeCount())).c_str());
  State.counters["peer_cpu_s"] = (ChildCpuSeconds() - cpu0) / std::max<double>(static_cast<double>(State.iterations()), 1);
  State.counters["shapes"] = benchmark::Counter(static_cast<double>(State.iterations()) * ShapeCount(),
                                                benchmark::Counter::kIsRate);
}
void BM_UdrzbaImport_Ogr(benchmark::State& State) { RunUdrzbaImportOgr(State); }
BENCHMARK(BM_UdrzbaImport_Ogr)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// The plain twin's peer: the same code as the enciphered pair's.
void BM_UdrzbaImportPlain_Ogr(benchmark::State& State) { RunUdrzbaImportOgr(State); }
BENCHMARK(BM_UdrzbaImportPlain_Ogr)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
