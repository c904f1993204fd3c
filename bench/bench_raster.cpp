// A raster image's paint of a map window of 1920 x 1080 pixels against GDAL's rendering of the
// same view: ours draws the view from the tile pyramid in the engine's table as the raster layer
// draws it in the program; the peer is `gdal_translate -projwin ... -outsize 1920 1080` on the
// GeoTIFF the pyramid was cut from, with its overviews (`gdaladdo`).
//
// The image: 4096 x 4096 pixels of 0.5 m (2 km square) of a photo-like picture (slow waves with
// fine noise, which neither side's compression removes). The pyramid has levels of 0.5, 1, 2 and
// 4 m, each in tiles of 256 pixels stored as PNG (Deflate); the GeoTIFF is tiled by 256 pixels,
// Deflate-compressed, with overviews of 2, 4 and 8 made by averaging, as the pyramid's levels are.
// Two views of the image's middle: at 0.5 m a pixel (ours draws the finest level, GDAL reads the
// full resolution) and at 1 m a pixel (ours the level of 1 m, GDAL its first overview), so that
// both sides read one level of the same resolution.
//
// The peer is a program, so its side is one process run timed whole: its start, opening the
// file, reading and decoding the tiles the window needs, bilinear resampling into a picture in
// memory (the MEM format: nothing is written out), and its end. Ours: a new pass of the layer on
// a fresh map window picture (the map and the identification picture, as a map window draws),
// the table opened by the pass and closed at its end, each tile read from the table and its
// picture decoded (a new layer each run: neither the tiles' read cache nor the decoded pictures
// are kept from the run before), drawn stretched with bilinear sampling.
//
// The fixtures are made once by this program and kept in the folder of the benchmark cache
// (KORVI_BENCH_CACHE, else "bench-cache" beside the program), with a key file written when they
// are complete: cutting the pyramid with GDAL's tools takes a minute. A lock file beside the
// folder is held from the look at the key to the program's end.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "bench/BenchCacheKit.h"
#include "bench/QtBenchMain.h"
#include "dbaccess/JIV.h"
#include "dbaccess/JIV_Vizer4.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/thematic/raster/S_LayerRAS.h"
#include "layers/thematic/raster/S_RasFile.h"
#include "layers/thematic/raster/tests/RasPyramidKit.h"
#include "mapview/T_MapCanvasWindow.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

namespace fs = std::filesystem;

constexpr int kSide = 4096;          // pixels of the source
constexpr double kPixel = 0.5;       // metres a source pixel
constexpr double kY0 = 740352, kX0 = 1040384;  // the source's corner, on the tiles of every level
constexpr int kWidth = 1920, kHeight = 1080;
constexpr const char* kTable = "Orto";
// Raised when the fixtures' content changes, so that kept ones are made anew.
constexpr const char* kFixtureVersion = "ras-fixtures-1";

const TRasLevels& Levels() {
  static const TRasLevels l{{0, 0.5, 128}, {1, 1.0, 256}, {2, 2.0, 512}, {3, 4.0, 1024}};
  return l;
}

// The view's centre: the middle of the image.
TMapCoordF Centre() { return TMapCoordF{kY0 + kSide * kPixel / 2, kX0 + kSide * kPixel / 2}; }

using benchcache::CacheRoot;

QImage SourcePixels() {
  QImage img(kSide, kSide, QImage::Format_RGB32);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> noise(-6, 6);
  for (int y = 0; y < kSide; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < kSide; ++x) {
      const auto c = [&](double v) { return std::clamp(static_cast<int>(v) + noise(rng), 0, 255); };
      row[x] = qRgb(c(120 + 80 * std::sin(x / 97.0) * std::cos(y / 211.0)), c(130 + 70 * std::cos(y / 131.0)),
                    c(110 + 60 * std::sin((x + 2 * y) / 173.0)));
    }
  }
  QPainter p(&img);
  for (int i = 0; i < 40; ++i) p.fillRect(QRect((i * 397) % kSide, (i * 911) % kSide, 60 + i * 3, 40 + i * 2), QColor(30 + i, 40, 35));
  return img;
}

// The engine embedded in the process with the database over the kept folder.
struct TRasEngine {
  Ref<TjivManager> Mgr = MakeRef<TjivManager>();
  Ref<TTableMgrsSlots> Registry = MakeRef<TTableMgrsSlots>();
  bool Ok = false;
  explicit TRasEngine(const std::string& Folder) {
    RegisterJivVizer4();
    TjivSessionConfig cfg;
    cfg.Name = "eng";
    cfg.DBType = stVizer4;
    cfg.ConnType = ctLocalServer;
    cfg.Params = "MaxRAM=1024";
    if (!Mgr->SessionAdd(cfg)) return;
    Mgr->SetDefaultSession("eng");
    Ref<IjivSession> s = Mgr->SessionOpen("eng");
    if (!s || !s->DatabaseCreate("DATA", {TVariant(Folder)})) return;
    Registry->SetJIV(Mgr);
    SetMapInterface(Registry);
    Ok = true;
  }
  ~TRasEngine() {
    SetMapInterface(nullptr);
    Registry = nullptr;
    Mgr = nullptr;
  }
};

struct TFixtures {
  std::string Folder, Tif, Data, Error;
  std::unique_ptr<TRasEngine> Engine;
};

// Made on first use and closed by main, while the Qt application still exists.
std::unique_ptr<TFixtures>& FixtureSlot() {
  static std::unique_ptr<TFixtures> f;
  return f;
}

bool MakeFixtures(TFixtures& F) {
  std::error_code ec;
  fs::remove_all(F.Folder, ec);
  fs::create_directories(F.Data, ec);
  const std::string work = F.Folder + "/work";
  fs::create_directories(work, ec);
  const std::string png = work + "/source.png";
  if (!SourcePixels().save(QString::fromStdString(png))) return false;
  char ullr[160];
  std::snprintf(ullr, sizeof ullr, "-a_ullr %.3f %.3f %.3f %.3f", -(kY0 + kSide * kPixel), -kX0, -kY0,
                -(kX0 + kSide * kPixel));
  if (!rastest::RunQuiet("gdal_translate -q -of GTiff -a_srs EPSG:5514 " + std::string(ullr) +
                         " -co TILED=YES -co BLOCKXSIZE=256 -co BLOCKYSIZE=256 -co COMPRESS=DEFLATE " +
                         rastest::Quoted(png) + " " + rastest::Quoted(F.Tif)) ||
      !rastest::RunQuiet("gdaladdo -q -r average --config COMPRESS_OVERVIEW DEFLATE " + rastest::Quoted(F.Tif) + " 2 4 8"))
    return false;
  fs::remove(png, ec);
  rastest::TPyramid pyramid;
  if (!rastest::CutPyramid(F.Tif, work, Levels(), pyramid)) return false;
  fs::remove_all(work, ec);
  F.Engine = std::make_unique<TRasEngine>(F.Data);
  if (!F.Engine->Ok) return false;
  TJivError e;
  Ref<IRasFile> file = TRasFile::Open(TJivFullName::Make("DATA", kTable, ""), e, true);
  return file && rastest::LoadPyramid(file, pyramid);
}

const TFixtures& Fixtures() {
  if (FixtureSlot()) return *FixtureSlot();
  FixtureSlot() = std::make_unique<TFixtures>();
  TFixtures& f = *FixtureSlot();
  SetSilentMode(true);
  f.Folder = CacheRoot() + "/raster";
  f.Tif = f.Folder + "/source.tif";
  f.Data = f.Folder + "/data";
  // The engine's files are opened by one process at a time: a second program waits here.
  std::error_code ec;
  fs::create_directories(CacheRoot(), ec);
  const int lock = ::open((f.Folder + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
  if (lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
    std::fprintf(stderr, "bench_raster: waiting for the other program using %s\n", f.Folder.c_str());
    ::flock(lock, LOCK_EX);
  }
  const std::string keyFile = f.Folder + "/key";
  const std::string key = std::string(kFixtureVersion) + ";side=" + std::to_string(kSide) +
                          ";levels=" + std::to_string(Levels().size()) + ";table=" + std::to_string(TRasFile::TableInfo().Version.Major) +
                          "." + std::to_string(TRasFile::TableInfo().Version.Minor);
  std::string have;
  {
    std::ifstream in(keyFile);
    std::getline(in, have);
  }
  if (!rastest::GdalToolsPresent() || !rastest::HaveTool("gdaladdo")) {
    f.Error = "GDAL's tools are not installed";
    return f;
  }
  if (have == key) {
    f.Engine = std::make_unique<TRasEngine>(f.Data);
    if (!f.Engine->Ok) f.Error = "the kept database does not open";
    return f;
  }
  if (!MakeFixtures(f)) {
    f.Error = "the fixtures cannot be made";
    return f;
  }
  std::ofstream(keyFile) << key << "\n";
  return f;
}

double MetresPerPixel(const benchmark::State& State) { return State.range(0) / 100.0; }

// One pass of the raster layer over a new map window picture of 1920 x 1080: the drawn picture's
// middle pixel, which the image covers.
QRgb PaintOnce(double Q) {
  Ref<TLayerRAS> layer = TLayerRAS::CreateWithCfg();
  layer->Cfg()->SetDatabaseName("DATA");
  layer->Cfg()->FileAdd(true, kTable, "");
  layer->Cfg()->SetDraw(0, true);
  QImage map(kWidth, kHeight, QImage::Format_ARGB32);
  map.fill(0xFFFFFFFF);
  QImage ident(kWidth, kHeight, QImage::Format_ARGB32);
  ident.fill(0xFF000000);
  {
    Ref<TMapCanvasWindow> canvas =
        MakeRef<TMapCanvasWindow>(TTargetID{twPaint, 0}, map, ident, [](const TSnapInfo&) { return 1; });
    canvas->Projection()->SetProjection(96, Centre(), Q / 0.0254 * 96, 0);
    if (layer->Draw(twPaint, 0, canvas) != lrOK) return 0;
    canvas->Flush();
  }
  return map.pixel(kWidth / 2, kHeight / 2);
}

void BM_RasPaint1080(benchmark::State& State) {
  const TFixtures& fx = Fixtures();
  if (!fx.Error.empty()) {
    State.SkipWithError(fx.Error.c_str());
    return;
  }
  const double q = MetresPerPixel(State);
  // Once untimed: the engine's files read into the system's cache, as the peer's file is.
  PaintOnce(q);
  for (auto _ : State) {
    const QRgb middle = PaintOnce(q);
    if (middle == 0 || middle == 0xFFFFFFFFu) {
      State.SkipWithError("the view was not drawn");
      break;
    }
    benchmark::DoNotOptimize(middle);
  }
  State.SetItemsProcessed(State.iterations() * kWidth * kHeight);
}
// aim: 1.5
BENCHMARK(BM_RasPaint1080)->ArgNames({"cm_per_px"})->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

// The processor time of the ended child processes so far, in seconds: the peer's program shows
// as the counter "peer_cpu_s" (per run).
double ChildCpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_CHILDREN, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_RasPaint1080_Gdal(benchmark::State& State) {
  const TFixtures& fx = Fixtures();
  if (!fx.Error.empty()) {
    State.SkipWithError(fx.Error.c_str());
    return;
  }
  const double q = MetresPerPixel(State);
  const TMapCoordF c = Centre();
  char win[256];
  std::snprintf(win, sizeof win, "-projwin %.4f %.4f %.4f %.4f -outsize %d %d", -(c.Y + kWidth / 2.0 * q),
                -(c.X - kHeight / 2.0 * q), -(c.Y - kWidth / 2.0 * q), -(c.X + kHeight / 2.0 * q), kWidth, kHeight);
  const std::string command = "gdal_translate -q -of MEM -r bilinear " + std::string(win) + " " + rastest::Quoted(fx.Tif) +
                              " /dev/null";
  rastest::RunQuiet(command);  // as ours: once untimed
  const double cpu0 = ChildCpuSeconds();
  for (auto _ : State)
    if (!rastest::RunQuiet(command)) {
      State.SkipWithError("gdal_translate failed");
      break;
    }
  State.counters["peer_cpu_s"] = (ChildCpuSeconds() - cpu0) / std::max<double>(State.iterations(), 1);
  State.SetItemsProcessed(State.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_RasPaint1080_Gdal)->ArgNames({"cm_per_px"})->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace korvi

int main(int argc, char** argv) {
  return korvi::RunQtBenchmarks(argc, argv, [] { korvi::FixtureSlot().reset(); });
}
