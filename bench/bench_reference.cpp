// The reference layer against its peers on the same shapes:
//
//   BM_RefRedraw100k        the reference layer with one reference file attached draws a
//                           1920 x 1080 view at 1:5 000 holding 100 000 objects of a town
//                           district (lines, areas, trees, labels on three levels: the scene of
//                           the vector layer's redraw benchmark) into the painting canvas over a
//                           bitmap (clear + Draw)
//   BM_RefRedraw100k_Qt     bare QPainter drawing the same shapes, held in memory in map
//                           coordinates, into a picture of the same size in the layer's order
//
//   BM_RefShpImport100k     the shapefile import into a new reference file: 100 000 polygons of
//                           12 vertices with a dBase row each (a Latin-2 name and a number), every
//                           shape written as an object of the chosen level and every row copied
//                           into the table beside the file
//   BM_RefShpImport100k_Ogr `ogr2ogr -f GPKG` converting the same shapefile to a new GeoPackage
//                           (its geometries, its attribute rows and its spatial index), its
//                           start included
//
// KORVI_BENCH_DUMP=<folder> writes both redraw pictures after the runs, to see what each side drew.
//
// Measured 2.1.2027 (release, cores 3,4, load 3-4): the redraw 350 ms against 199 ms, 1.76 (1.83
// before the rectangle filter's one comparison for a pair wholly in view; cores 7,8: 1.88 earlier);
// the import 2.74 s against 987 ms, 2.77 (3.12 before the run asked its templates for their
// attributes once and counted its numbers on; 5.49 before its transactions of 10 000 objects and
// the access layer's seek that answers a missing key without throwing). docs/benchmarks.md has
// more.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchCacheKit.h"
#include "bench/EngineBenchKit.h"
#include "bench/GrfSceneKit.h"
#include "bench/LayerBenchKit.h"
#include "bench/QtBenchMain.h"
#include "dbaccess/JIV_DBF.h"
#include "layers/external/reference/S_LayerRef.h"
#include "layers/external/reference/T_ImportShpToRefController.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapCanvasGdi.h"
#include "objects/R_ObjFactory.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "ui/R_Msg.h"

using namespace korvi;
using namespace korvi::grfscene;
namespace fs = std::filesystem;

namespace {

// The embedded engine in a folder of its own with the registry the reference layer and the import
// read: the database, the server's time, one user holding every right, the graphic-object cache.
struct TRefEngine {
  std::string Folder;
  Ref<TjivManager> Mgr = MakeRef<TjivManager>();
  Ref<TBenchRegistry> Registry = MakeRef<TBenchRegistry>();
  explicit TRefEngine(const char* Tag) : Folder(BenchFolder("reference", Tag)) {
    SetSilentMode(true);
    RegisterNVObjectClasses();
    InstallGrfObjectFactory();
    RegisterJivDBF();
    benchkit::OpenBenchEngine(*Mgr, Folder, 1024);
    Registry->SetJIV(Mgr);
    Registry->SetASC(MakeRef<benchkit::TBenchAsc>(kNow));
    Registry->SetSysAdmin(MakeRef<layerbench::TBenchSysAdmin>());
    SetMapInterface(Registry);
    Registry->Cache->Activate();
  }
  ~TRefEngine() {
    SetMapInterface(Registry);
    Registry->Cache->Deactivate();
    SetMapInterface(nullptr);
    Registry = nullptr;
    Mgr = nullptr;
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }
};

// The scene in the reference file "Podklad", attached to the reference layer.
struct TRefSide : TRefEngine {
  Ref<TLayerRef> Layer;
  TRefSide() : TRefEngine("redraw") {
    FillSceneFile("Podklad");
    Layer = TLayerRef::CreateWithCfg();
    Layer->Activate();
    Layer->Cfg()->FileAdd(true, "Podklad", "");
  }
  ~TRefSide() {
    SetMapInterface(Registry);
    if (Layer) Layer->Deactivate();
    Layer = nullptr;
  }
};

std::unique_ptr<TRefSide>& RefSlot() {
  static std::unique_ptr<TRefSide> s;
  return s;
}

// Both sides draw the same 100 000 objects of the view in the same order (level by level; within
// a level areas, lines, texts, points: the file's default kind order) into a 1920 x 1080 bitmap
// cleared to white, without antialiasing: lines with their pen, areas filled and outlined, texts in
// Arial of the same pixel height, trees as a small mark. Ours reads each record through the
// reference file's rectangle reader (the expiry by the server's time, the file's levels and
// kinds), loads the object and draws it through the canvas with its display attributes and the
// file's palette; the twin takes the shapes from memory, turns their map coordinates into pixels
// and paints them with QPainter directly.
void BM_RefRedraw100k(benchmark::State& State) {
  if (!RefSlot()) RefSlot() = std::make_unique<TRefSide>();
  TRefSide& side = *RefSlot();
  QImage img(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  Ref<TMapCanvasGdi> canvas = MakeRef<TMapCanvasGdi>(img);
  canvas->Projection()->SetProjection(kDpi, kCentre, kScale, 0);
  SetMapInterface(side.Registry);
  for (auto _ : State) {
    canvas->Clear(0xFFFFFFFFu);
    if (side.Layer->Draw(twPaint, 0, canvas) != lrOK) {
      State.SkipWithError("the reference layer's drawing failed");
      break;
    }
  }
  canvas = nullptr;
  State.counters["ink"] = Ink(img);
  Dump(img, "reference");
}
// aim: 1.5
BENCHMARK(BM_RefRedraw100k)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1)->MinTime(3);

// The same shapes painted by bare QPainter in the layer's order of kinds (GrfSceneKit.h).
void BM_RefRedraw100k_Qt(benchmark::State& State) { PaintSceneQt(State, "reference_qt"); }
BENCHMARK(BM_RefRedraw100k_Qt)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1)->MinTime(3);

// --- the shapefile import ------------------------------------------------------------------------

constexpr int kImportShapes = 100000;
// Raised when the fixture's content changes, so that a kept one is made anew.
constexpr const char* kImportFixtureVersion = "ref-import-1";

bool HaveGdal() {
  static const bool have = std::system("command -v ogr2ogr > /dev/null 2>&1") == 0;
  return have;
}

bool Run(const std::string& Command) { return std::system((Command + " > /dev/null 2>&1").c_str()) == 0; }

// The shapefile of the import, made once by ogr2ogr from a CSV of well-known texts and kept in the
// benchmark cache: polygons of 12 vertices on a 400 x 250 lattice of 4 m in the grid's east-north
// axes, each with its name ("Trávník 17") and a number, attributes in ISO-8859-2.
std::string ImportFixture(std::string& Error) {
  static std::string error;
  static const std::string shp = [] {
    const std::string folder = benchcache::CacheRoot() + "/reference-import";
    const std::string path = folder + "/travniky.shp";
    const std::string keyFile = folder + "/key";
    const std::string key = std::string(kImportFixtureVersion) + ";shapes=" + std::to_string(kImportShapes);
    {
      std::ifstream in(keyFile);
      std::string have;
      std::getline(in, have);
      if (have == key) return path;
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    {
      std::ofstream csv(folder + "/travniky.csv");
      csv << "wkt,nazev,cislo\n";
      csv.precision(10);
      for (int i = 0; i < kImportShapes; ++i) {
        const double e = -743000.0 - (i % 400) * 4.0, n = -1043000.0 - (i / 400) * 4.0;
        csv << "\"POLYGON((";
        for (int v = 0; v <= 12; ++v) {
          const double a = 2 * 3.14159265358979323846 * (v % 12) / 12;
          csv << (v ? "," : "") << e + 1.5 * std::cos(a) << " " << n + 1.5 * std::sin(a);
        }
        csv << "))\",Trávník " << i << "," << i << "\n";
      }
    }
    if (!Run("ogr2ogr -f \"ESRI Shapefile\" -lco ENCODING=ISO-8859-2 -nlt POLYGON -oo GEOM_POSSIBLE_NAMES=wkt "
             "-oo KEEP_GEOM_COLUMNS=NO " + path + " " + folder + "/travniky.csv")) {
      error = "ogr2ogr cannot write the import's shapefile";
      return std::string();
    }
    std::ofstream(keyFile) << key << "\n";
    return path;
  }();
  Error = error;
  return shp;
}

// The processor time of the ended child processes so far, in seconds: the peer's program shows as
// the counter "peer_cpu_s" per run.
double ChildCpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_CHILDREN, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Ours: the wizard's run as the program makes it for a new reference file (every shape on level
// 1 as the default templates display it, the dBase rows copied beside the file, no definitions
// copied), into a fresh database each run. The change archive, which the program's run records
// its writes in, is left out on both sides: the peer keeps none.
// The peer: ogr2ogr writing the same shapes and rows into a new GeoPackage, which builds the
// spatial index a reference file's rectangle reads need. Both read the same ".shp", ".shx" and
// ".dbf" and end with their files closed.
void BM_RefShpImport100k(benchmark::State& State) {
  if (!HaveGdal()) {
    State.SkipWithError("GDAL's ogr2ogr is not installed");
    return;
  }
  std::string error;
  const std::string shp = ImportFixture(error);
  if (!error.empty()) {
    State.SkipWithError(error.c_str());
    return;
  }
  int count = 0;
  for (auto _ : State) {
    State.PauseTiming();
    auto engine = std::make_unique<TRefEngine>("import");
    auto c = MakeRef<TImportShpToRefController>();
    c->SetSourceFileName(shp);
    c->SetDestTableName("Travniky");
    c->SetCopyObjDef(false);
    c->SetImportDb(true);
    State.ResumeTiming();
    c->Import();
    State.PauseTiming();
    count = c->DestCount();
    c = nullptr;
    engine.reset();
    State.ResumeTiming();
    if (count != kImportShapes) {
      State.SkipWithError("the import did not write every shape");
      break;
    }
  }
  State.counters["objects"] = count;
}
// aim: 3.0
BENCHMARK(BM_RefShpImport100k)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_RefShpImport100k_Ogr(benchmark::State& State) {
  if (!HaveGdal()) {
    State.SkipWithError("GDAL's ogr2ogr is not installed");
    return;
  }
  std::string error;
  const std::string shp = ImportFixture(error);
  if (!error.empty()) {
    State.SkipWithError(error.c_str());
    return;
  }
  const std::string folder = BenchFolder("reference", "ogr");
  const std::string out = folder + "/travniky.gpkg";
  const double cpu0 = ChildCpuSeconds();
  for (auto _ : State) {
    State.PauseTiming();
    std::error_code ec;
    fs::remove(out, ec);
    State.ResumeTiming();
    if (!Run("ogr2ogr -f GPKG " + out + " " + shp)) {
      State.SkipWithError("ogr2ogr failed");
      break;
    }
  }
  State.counters["peer_cpu_s"] = (ChildCpuSeconds() - cpu0) / static_cast<double>(std::max<std::int64_t>(1, State.iterations()));
  std::error_code ec;
  fs::remove_all(folder, ec);
}
BENCHMARK(BM_RefShpImport100k_Ogr)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return RunQtBenchmarks(argc, argv, [] {
    RefSlot().reset();
  });
}
