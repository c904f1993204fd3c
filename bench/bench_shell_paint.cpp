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

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>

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
  static QGuiApplication* app = QCoreApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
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

}  // namespace

BENCHMARK(BM_GridDraw)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_BareDrawPoints)->Unit(benchmark::kMillisecond)->MinTime(1);

BENCHMARK_MAIN();
