// The area editing mode on one area of a single ring of 10 000 or 100 000 vertices (a star-shaped
// ring of about 800 m across, simple: it crosses itself nowhere, so no check may stop early).
//
// Pair against GEOS (both sides start from the edited vertex list, one vertex of which has just
// moved by a millimetre, copy the area's rings out of the object and check the whole ring):
//   BM_AreaSelfCrossings/N        ours: the crossings of the whole rings (AreaCrossings: the
//                                 grid of edges, and the sweep line where two edges meet), what
//                                 the mode computes for rings that are new or crossed before
//   BM_AreaSelfCrossings_Geos/N   GEOS: the polygon of the same vertices built and checked by
//                                 GEOSisValidDetail (which finds the first self-intersection)
// Neither side keeps anything from one call to the next.
//
// Ours alone (what a user waits for while editing; aim under 16 ms at 10 000 vertices):
//   BM_AreaCrossingsAfterMove/N   the mode's crossings after the move, as it edits: the rings
//                                 compared with those the kept crossings are for; as those had
//                                 none, the two edges at the moved vertex tried against every
//                                 other edge (the whole rings go through the grid only where one
//                                 of them meets another). GEOS has no such check to pair it with.
//   BM_AreaModeRepaint/N          the mode layer of a 1920 x 1080 window painted with the area
//                                 unchanged: fill, crossing marks (kept from the last change),
//                                 outline, every vertex and the selection
//   BM_AreaModeHover/N            the hover analysis at a point near no vertex or segment: every
//                                 vertex and every segment is tried, the worst case of a move
//
// Measured (release, tools/bench-ratios --cores 14: five interleaved process runs a side pinned
// to core 14, shared with other builds, load average 22-25 on 15 cores; medians): the pair 0.75x
// of GEOS at 10 000 vertices (0.77 ms against 1.02 ms) and 1.54x at 100 000 (6.4 ms against
// 4.2 ms); instructions of the whole rings' crossings at 100 000 vertices (callgrind) 50 M before
// the grid kept each edge's cells and sorted a cell's edges by keys, 35 M after. The mode after a
// move (BM_AreaCrossingsAfterMove) takes about 0.15 M and 1.35 M instructions (5.2 M and 50 M while
// every change went through the whole grid): 27 us and 0.25 ms at that load. Before the
// crossings went through the grid (the sweep line for every change) the pair took 4.2 ms and
// 42 ms of processor time, 7-13x of GEOS.
// A repaint 11.5-13.4 ms at 10 000 vertices and 31-46 ms at 100 000 (110 ms before one mark per
// pixel); the hover 0.24-0.38 ms and 2.3-3.9 ms.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <cmath>
#include <cstdlib>

#include "base/R_Geom.h"
#include "mapview/T_MapCanvasGdi.h"
#include "modes/edit/O_EditArea.h"
#include "modes/edit/T_AreaRings.h"
#include "objects/T_ObjArea.h"

#ifdef KORVI_BENCH_GEOS
#include <geos_c.h>
#endif

using namespace korvi;

namespace {

const TMapCoordF Centre{737500, 1042500};

void EnsureApp() {
  if (!std::getenv("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char arg0[] = "bench_area_mode";
  static char* argv[] = {arg0, nullptr};
  if (!QApplication::instance()) new QApplication(argc, argv);
}

// A simple star-shaped ring on the millimetre grid.
TDynCoordFArray StarRing(int N) {
  TDynCoordFArray r;
  r.reserve(static_cast<std::size_t>(N));
  for (int i = 0; i < N; ++i) {
    const double a = TwoPi * i / N;
    const double radius = 400 * (1 + 0.2 * std::sin(7 * a) + 0.05 * std::sin(97 * a));
    r.push_back(RoundCoord(TMapCoordF{Centre.Y + radius * std::sin(a), Centre.X + radius * std::cos(a)}));
  }
  return r;
}

// The mode as the dispatcher makes it, editing an area of that ring.
Ref<TOMEditArea> ModeOn(int N) {
  Ref<TOMEditArea> m = QueryInterface<TOMEditArea>(ModeClass<TOMEditArea>("TOMEditArea").Create(omEditArea, ModeNoAction));
  auto area = MakeRef<tObjArea>();
  area->ElementAdd(StarRing(N));
  m->SetGrfObject(Ref<IGrfObject>(area));
  return m;
}

// Moves vertex 0 by a millimetre there and back: the rings change at every call.
void Nudge(const Ref<TOMEditArea>& M, bool& There) {
  Ref<IGrfArea> a = QueryInterface<IGrfArea>(M->FetchGrfObject());
  const TMapCoordF p = a->GetCoord(0, 0);
  a->SetCoord(0, 0, TMapCoordF{p.Y + (There ? -0.001 : 0.001), p.X});
  There = !There;
}

void BM_AreaSelfCrossings(benchmark::State& state) {
  Ref<TOMEditArea> m = ModeOn(static_cast<int>(state.range(0)));
  bool there = false;
  std::size_t found = 0;
  for (auto _ : state) {
    Nudge(m, there);
    const TLines rings = QueryInterface<IGrfArea>(m->FetchGrfObject())->Elements();
    found = AreaCrossings(rings).size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["crossings"] = static_cast<double>(found);
}
// aim: 2.0
BENCHMARK(BM_AreaSelfCrossings)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_AreaCrossingsAfterMove(benchmark::State& state) {
  Ref<TOMEditArea> m = ModeOn(static_cast<int>(state.range(0)));
  bool there = false;
  std::size_t found = m->Crossings().size();
  for (auto _ : state) {
    Nudge(m, there);
    found = m->Crossings().size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["crossings"] = static_cast<double>(found);
}
BENCHMARK(BM_AreaCrossingsAfterMove)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_AreaModeRepaint(benchmark::State& state) {
  EnsureApp();
  Ref<TOMEditArea> m = ModeOn(static_cast<int>(state.range(0)));
  m->SelectAll();
  QImage img(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    img.fill(0);
    auto c = MakeRef<TMapCanvasGdi>(img);
    c->Projection()->SetProjection(96, Centre, 1000.0 / 1920 * 96 / 0.0254, 0);
    m->WindowPaint(nullptr, c);
  }
  state.counters["sweeps"] = m->CrossingsComputed();
}
BENCHMARK(BM_AreaModeRepaint)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_AreaModeHover(benchmark::State& state) {
  Ref<TOMEditArea> m = ModeOn(static_cast<int>(state.range(0)));
  int e = -1, i = -1;
  for (auto _ : state) {
    // Without a window the tolerance is 0: nothing is near and everything is tried.
    benchmark::DoNotOptimize(m->HitTest(nullptr, Centre, e, i));
  }
}
BENCHMARK(BM_AreaModeHover)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

#ifdef KORVI_BENCH_GEOS
GEOSContextHandle_t Geos() {
  static GEOSContextHandle_t h = GEOS_init_r();
  return h;
}

void BM_AreaSelfCrossings_Geos(benchmark::State& state) {
  Ref<TOMEditArea> m = ModeOn(static_cast<int>(state.range(0)));
  bool there = false;
  char valid = 0;
  for (auto _ : state) {
    Nudge(m, there);
    const TLines rings = QueryInterface<IGrfArea>(m->FetchGrfObject())->Elements();
    const TDynCoordFArray& r = rings[0];
    const unsigned n = static_cast<unsigned>(r.size());
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(Geos(), n + 1, 2);
    for (unsigned k = 0; k <= n; ++k) GEOSCoordSeq_setXY_r(Geos(), seq, k, r[k % n].Y, r[k % n].X);
    GEOSGeometry* shell = GEOSGeom_createLinearRing_r(Geos(), seq);
    GEOSGeometry* poly = GEOSGeom_createPolygon_r(Geos(), shell, nullptr, 0);
    char* reason = nullptr;
    GEOSGeometry* location = nullptr;
    valid = GEOSisValidDetail_r(Geos(), poly, 0, &reason, &location);
    if (reason) GEOSFree_r(Geos(), reason);
    if (location) GEOSGeom_destroy_r(Geos(), location);
    GEOSGeom_destroy_r(Geos(), poly);
    benchmark::DoNotOptimize(valid);
  }
  state.counters["valid"] = valid;
}
BENCHMARK(BM_AreaSelfCrossings_Geos)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
