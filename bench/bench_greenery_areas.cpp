// The areas of one lawn by slope class among 1 000 candidate slope areas, against GEOS on the same
// polygons. The lawn is a wavy ring of 64 vertices about 20 m across; the candidates are star
// polygons of 5 to 12 vertices and 2 to 8 m radius scattered over 120 m × 120 m around it, every
// one of class 1 or 2, on the millimetre grid as stored coordinates are.
//
// Both sides of the pair do the same: for every candidate whose extent meets the lawn's extent
// (the extents are computed before the timed loop on both sides), the area of its intersection
// with the lawn, added to its class's sum. Ours is the slope step of the greenery register (the
// area queries on the millimetre grid); GEOS's is GEOSIntersection and GEOSArea.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "base/R_AreaQuery.h"
#include "greenery/Korvi_VymeryRun.h"

#ifdef KORVI_BENCH_GEOS
#include <geos_c.h>

#include "bench/BenchStar.h"
#endif

using namespace korvi;

namespace {

constexpr double CentreY = 1045000, CentreX = 740000;

using bench::Grid;
using bench::Star;

struct TLayout {
  TLines Lawn;
  double LawnArea = 0;
  TMapRectF LawnRect;
  std::vector<TSlopeArea> Slopes;
};

const TLayout& Layout(int Count) {
  static std::vector<std::pair<int, TLayout>> made;
  for (const auto& [n, l] : made)
    if (n == Count) return l;
  std::mt19937 rng(7);
  TLayout l;
  l.Lawn = TLines{Star(rng, CentreY, CentreX, 20, 64, 0.25)};
  l.LawnArea = LinesAreaSize(l.Lawn);
  l.LawnRect = OutlineRect(l.Lawn);
  std::uniform_real_distribution<double> at(-60, 60), radius(2, 8);
  std::uniform_int_distribution<int> vertices(5, 12), sklon(1, 2);
  for (int i = 0; i < Count; ++i) {
    TSlopeArea s;
    s.Outline = TLines{Star(rng, CentreY + at(rng), CentreX + at(rng), radius(rng), vertices(rng), 0.6)};
    s.Rect = OutlineRect(s.Outline);
    s.Sklon = sklon(rng);
    l.Slopes.push_back(std::move(s));
  }
  made.emplace_back(Count, std::move(l));
  return made.back().second;
}

void BM_LawnSlopeAreas(benchmark::State& st) {
  const TLayout& l = Layout(static_cast<int>(st.range(0)));
  for (auto _ : st) {
    TWCE_CountUnitsMeasure split{};
    AddSlopeSplit(l.Lawn, l.LawnArea, l.LawnRect, l.Slopes, split);
    benchmark::DoNotOptimize(split);
  }
}

}  // namespace

// aim: 2.0
BENCHMARK(BM_LawnSlopeAreas)->Arg(1000)->Unit(benchmark::kMillisecond);

#ifdef KORVI_BENCH_GEOS
namespace {

GEOSContextHandle_t Geos() {
  static GEOSContextHandle_t h = GEOS_init_r();
  return h;
}

GEOSGeometry* GeosPolygon(const TDynCoordFArray& c) {
  std::vector<double> xy;
  for (const auto& p : c) {
    xy.push_back(p.X);
    xy.push_back(p.Y);
  }
  xy.push_back(c.front().X);
  xy.push_back(c.front().Y);
  GEOSCoordSequence* seq = GEOSCoordSeq_copyFromBuffer_r(Geos(), xy.data(), xy.size() / 2, 0, 0);
  return GEOSGeom_createPolygon_r(Geos(), GEOSGeom_createLinearRing_r(Geos(), seq), nullptr, 0);
}

struct TGeosLayout {
  GEOSGeometry* Lawn = nullptr;
  double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
  struct TCandidate {
    GEOSGeometry* G;
    double MinX, MinY, MaxX, MaxY;
    int Sklon;
  };
  std::vector<TCandidate> Slopes;

  explicit TGeosLayout(const TLayout& L) {
    Lawn = GeosPolygon(L.Lawn[0]);
    GEOSGeom_getXMin_r(Geos(), Lawn, &MinX);
    GEOSGeom_getYMin_r(Geos(), Lawn, &MinY);
    GEOSGeom_getXMax_r(Geos(), Lawn, &MaxX);
    GEOSGeom_getYMax_r(Geos(), Lawn, &MaxY);
    for (const TSlopeArea& s : L.Slopes) {
      TCandidate c{GeosPolygon(s.Outline[0]), 0, 0, 0, 0, s.Sklon};
      GEOSGeom_getXMin_r(Geos(), c.G, &c.MinX);
      GEOSGeom_getYMin_r(Geos(), c.G, &c.MinY);
      GEOSGeom_getXMax_r(Geos(), c.G, &c.MaxX);
      GEOSGeom_getYMax_r(Geos(), c.G, &c.MaxY);
      Slopes.push_back(c);
    }
  }
  ~TGeosLayout() {
    GEOSGeom_destroy_r(Geos(), Lawn);
    for (const TCandidate& c : Slopes) GEOSGeom_destroy_r(Geos(), c.G);
  }
  TGeosLayout(const TGeosLayout&) = delete;
  TGeosLayout& operator=(const TGeosLayout&) = delete;
};

void BM_LawnSlopeAreas_Geos(benchmark::State& st) {
  const TGeosLayout l(Layout(static_cast<int>(st.range(0))));
  for (auto _ : st) {
    double split[3] = {0, 0, 0};
    for (const TGeosLayout::TCandidate& c : l.Slopes) {
      if (c.MinX > l.MaxX || l.MinX > c.MaxX || c.MinY > l.MaxY || l.MinY > c.MaxY) continue;
      GEOSGeometry* i = GEOSIntersection_r(Geos(), c.G, l.Lawn);
      double a = 0;
      if (i) GEOSArea_r(Geos(), i, &a);
      GEOSGeom_destroy_r(Geos(), i);
      if (a > 0) split[c.Sklon] += a;
    }
    benchmark::DoNotOptimize(split);
  }
}

}  // namespace

BENCHMARK(BM_LawnSlopeAreas_Geos)->Arg(1000)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK_MAIN();
