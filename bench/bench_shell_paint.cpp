// The grid at its smallest cell (5 pixels) over a 3840 × 2160 map window against QPainter's
// drawPoints of the same points in the same colour into a picture of the same size.
//
// Aim: within 1.5x of bare drawPoints. Measured (release, two pinned cores shared with other
// helpers' measurements, load average about 28, CPU time, medians of three runs with the old and
// new build interleaved): the grid 8.53 ms, bare drawPoints 7.23 ms (1.14x, wall the same); the
// previous build in the same rounds 15.0 ms against 7.25 ms (2.07x); 332 544 points.
// Met. The canvas sets the nodes and the pixels of their marks straight in the picture's memory
// where that is what the painter would do (32-bit image, opaque colour, no smoothing,
// transformation, clip or opacity), without the raster engine's span per point; the pictures of
// both builds are the same byte for byte (KORVI_BENCH_DUMP). What is left is the node lattice in
// map coordinates and its projection.
//
// The status bar's update with the cursor's coordinates shown in WGS 84 (degrees, minutes and
// seconds), one update per point of 100 000 points, against cs2cs turning the same points from the
// national grid into WGS 84 degrees, minutes and seconds (its process's time per point).
// Aim: at least as fast. Measured (release, the two measuring cores, load average 40 to 48,
// medians of three runs): the update 7.24 us CPU, 8.67 us wall; cs2cs 7.68 us CPU, 8.83 us wall
// (0.94x CPU, 0.98x wall). Met. Before, 29.5 us CPU: the panels' texts were shaped at every
// update (now a panel measures a text again only when its form changes, digits read alike), the
// convergence was computed for a hidden panel and the scale and rotation were written anew.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/R_CoordText.h"
#include "mapview/I_MapViewMgrs.h"
#include "objects/I_ObjServices.h"
#include "shell/paint/M_StatusBar.h"

#include "mapview/T_MapCanvasGdi.h"
#include "mapview/T_MapProjection.h"
#include "shell/paint/M_Grid.h"

using namespace korvi;

namespace {

constexpr int GridW = 3840, GridH = 2160;
// Cells of 2 m at 0.399 m per pixel: just over 5 pixels, the smallest the grid draws.
constexpr double GridMpp = 0.399;

void EnsureGuiApp() {
  static int argc = 1;
  static char name[] = "bench_shell_paint";
  static char* argv[] = {name, nullptr};
  // The status bar is a widget: a widget application, on the offscreen platform unless one is set.
  if (!QCoreApplication::instance() && !std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication* app = QCoreApplication::instance() ? nullptr : new QApplication(argc, argv);
  (void)app;
}

void SetGridView(IMapProjection* P) {
  P->SetProjection(96, TMapCoordF{740000, 1045000}, GridMpp * 96 / 0.0254, 0);
}

Ref<TGridMgr> BenchGrid() {
  Ref<TGridMgr> g = MakeRef<TGridMgr>();
  g->SetWindowDraw(0, true);
  g->SetOrigin(TMapCoordF{740000.3, 1045000.7});
  return g;
}

void BM_GridDraw(benchmark::State& state) {
  EnsureGuiApp();
  QImage img(GridW, GridH, QImage::Format_ARGB32_Premultiplied);
  Ref<TGridMgr> g = BenchGrid();
  Ref<TMapCanvasGdi> mc = MakeRef<TMapCanvasGdi>(img);
  SetGridView(mc->Projection().get());
  for (auto _ : state) {
    img.fill(0xFFFFFFFFu);
    g->Draw(0, mc.get());
    benchmark::ClobberMemory();
  }
  // With KORVI_BENCH_DUMP set to a folder the grid's picture is written there, so that two builds
  // can be compared pixel for pixel.
  if (const char* dir = std::getenv("KORVI_BENCH_DUMP"); dir && *dir)
    img.save(QString("%1/grid.png").arg(QString::fromLocal8Bit(dir)));
  const TGridRange r = g->Range(mc->Projection().get());
  state.counters["points"] = static_cast<double>((r.AMax - r.AMin + 2) * (r.BMax - r.BMin + 2));
}

void BM_BareDrawPoints(benchmark::State& state) {
  EnsureGuiApp();
  QImage img(GridW, GridH, QImage::Format_ARGB32_Premultiplied);
  // The same nodes as the grid draws, turned into pixels once, as a caller holding them would.
  Ref<TGridMgr> g = BenchGrid();
  Ref<TMapProjection> proj = MakeRef<TMapProjection>(GridW, GridH);
  SetGridView(proj.get());
  const TGridRange r = g->Range(proj.get());
  const TTransformation t = g->GridTransformation();
  std::vector<QPointF> pts;
  for (std::int64_t a = r.AMin; a <= r.AMax + 1; ++a)
    for (std::int64_t b = r.BMin; b <= r.BMax + 1; ++b) pts.push_back(proj->TransformR2WF(t.T(double(a), double(b))));
  for (auto _ : state) {
    img.fill(0xFFFFFFFFu);
    QPainter p(&img);
    p.setPen(QPen(QColor::fromRgba(0xFF808080u), 1));
    p.drawPoints(pts.data(), static_cast<int>(pts.size()));
    p.end();
    benchmark::ClobberMemory();
  }
  state.counters["points"] = static_cast<double>(pts.size());
}

// --- status bar: the cursor's coordinates shown in WGS 84 against cs2cs on the same points ------

constexpr int StatusPoints = 100000;

// Points spread over the national grid's part of the country (Y 430 to 900 km, X 930 to 1 230 km,
// to the millimetre), the same every run.
const std::vector<TMapCoordF>& StatusBenchPoints() {
  static const std::vector<TMapCoordF> points = [] {
    std::mt19937_64 rnd(20261215);
    std::uniform_int_distribution<std::int64_t> y(430000000, 900000000), x(930000000, 1230000000);
    std::vector<TMapCoordF> out(StatusPoints);
    for (TMapCoordF& p : out) p = TMapCoordF{static_cast<double>(y(rnd)) / 1000, static_cast<double>(x(rnd)) / 1000};
    return out;
  }();
  return points;
}

// The map window's hint for a point: "%COORD:", Y, ";" and X with a decimal comma.
std::string StatusBenchHint(const TMapCoordF& P) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%%COORD:%.3f;%.3f", P.Y, P.X);
  std::string s = buf;
  for (char& c : s)
    if (c == '.') c = ',';
  return s;
}

class TStatusBenchCfg : public virtual IViewCfgMgr, public virtual ICfgCoordFormat, public virtual TInterfacedObject {
public:
  TMapAngleFormat AngleFormat() override { return afDeg; }
  int ControlSize() override { return 100; }
  void EditCfg(std::uint32_t, const std::string&) override {}
  bool HasRight(const std::string&) override { return true; }
  std::uint32_t ActiveUser() override { return 1; }
  TCoordFormat CoordFormat() override { return cfWGSsec; }
};

// One update of the bar per point, the panels as a user has them by default, coordinates in
// degrees, minutes and seconds of WGS 84: the hint read, the point converted and written, the
// panels measured and laid out.
void BM_StatusBarWgs84Update(benchmark::State& state) {
  EnsureGuiApp();
  auto reg = MakeRef<TMapViewMgrsSlots>();
  reg->FCfgView = MakeRef<TStatusBenchCfg>();
  SetMapInterface(reg);
  const std::vector<TMapCoordF>& points = StatusBenchPoints();
  std::vector<std::string> hints;
  hints.reserve(points.size());
  for (const TMapCoordF& p : points) hints.push_back(StatusBenchHint(p));
  TStatusPanels bar;
  bar.resize(1600, 20);
  Ref<TStatusBarMgr> mgr = MakeRef<TStatusBarMgr>(&bar);
  std::size_t i = 0;
  mgr->OnGetHint = [&] { return hints[i]; };
  for (auto _ : state) {
    mgr->Update();
    if (++i == hints.size()) i = 0;
  }
  if (bar.Panel(1).Text.find("N ") == std::string::npos) state.SkipWithError("no WGS 84 coordinates in the bar");
  state.SetItemsProcessed(state.iterations());
  SetMapInterface(nullptr);
}

// cs2cs over the same points (the national grid's easting and northing are -Y and -X) into
// WGS 84 degrees, minutes and seconds, read from a file and written to nothing: the process's wall
// time per point, and its CPU time per point as a counter.
void BM_Cs2csWgs84(benchmark::State& state) {
  if (std::system("command -v cs2cs > /dev/null 2>&1") != 0) {
    state.SkipWithError("cs2cs (proj-bin) is missing");
    return;
  }
  const auto file = std::filesystem::temp_directory_path() / ("bench_status_points_" + std::to_string(::getpid()));
  {
    std::ofstream f(file);
    char buf[96];
    for (const TMapCoordF& p : StatusBenchPoints()) {
      std::snprintf(buf, sizeof buf, "%.3f %.3f\n", -p.Y, -p.X);
      f << buf;
    }
  }
  const std::string cmd =
      "cs2cs +proj=krovak +ellps=bessel +towgs84=570.69,85.69,462.84,4.99821,1.58676,5.2611,3.543 +units=m "
      "+to +proj=longlat +datum=WGS84 '" + file.string() + "' > /dev/null";
  double cpu = 0;
  for (auto _ : state) {
    rusage before{}, after{};
    ::getrusage(RUSAGE_CHILDREN, &before);
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system(cmd.c_str()) != 0) {
      state.SkipWithError("cs2cs failed");
      break;
    }
    const std::chrono::duration<double> t = std::chrono::steady_clock::now() - t0;
    ::getrusage(RUSAGE_CHILDREN, &after);
    auto seconds = [](const timeval& v) { return static_cast<double>(v.tv_sec) + static_cast<double>(v.tv_usec) / 1e6; };
    cpu += seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_stime);
    state.SetIterationTime(t.count() / StatusPoints);
  }
  std::filesystem::remove(file);
  state.counters["cpu_per_point_ns"] = state.iterations() ? cpu / static_cast<double>(state.iterations()) / StatusPoints * 1e9 : 0;
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_StatusBarWgs84Update)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Cs2csWgs84)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);
BENCHMARK(BM_GridDraw)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_BareDrawPoints)->Unit(benchmark::kMillisecond)->MinTime(1);

BENCHMARK_MAIN();
