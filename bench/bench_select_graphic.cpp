// The test of the graphic selection over N objects against one district of 5 000 vertices, and
// GEOS on the same geometry. The district is a wavy ring about 2 km across; the objects are small
// star-shaped areas (6 to 12 vertices, 2 to 10 m) and two-to-five-vertex lines (10 to 60 m),
// half and half, scattered over a square twice the district's extent, on the millimetre grid as
// stored coordinates are.
//
// Both sides do the same per object: skip it when its extent misses the district's (the extents
// are computed before the timed loop on both sides), else its share inside the district (the
// intersection's area over its own area for areas, the intersection's length over its own length
// for lines) and count it when the share reaches one half. Ours is the share the selection asks of
// every candidate (the district, prepared once per pass as the selection prepares it, cut to the
// object's surroundings, then the object's InArea);
// GEOS's is what its users write for it: the district prepared once per pass (inside the timed
// loop, as nothing of ours is built ahead either), an object the prepared district does not
// intersect has share 0, one it contains properly share 1, and only the objects that cross its
// boundary get GEOSIntersection (with the district cut to the object's extent by GEOSClipByRect)
// and GEOSArea or GEOSLength.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "selection/Dlg_SelectGraphic.h"

#ifdef KORVI_BENCH_GEOS
#include <geos_c.h>

#include "bench/BenchStar.h"
#endif

using namespace korvi;

namespace {

constexpr double CentreY = 1045000, CentreX = 740000;
constexpr int DistrictVertices = 5000;

using bench::Grid;
using bench::Star;

struct TLayout {
  TLines District;
  TMapRectF DistrictRect;
  std::vector<Ref<IGrfObject>> Objects;
  std::vector<TMapRectF> Rects;
  std::vector<bool> IsArea;
};

const TLayout& Layout(int Count) {
  static std::vector<std::pair<int, TLayout>> made;
  for (const auto& [n, l] : made)
    if (n == Count) return l;
  std::mt19937 rng(11);
  TLayout l;
  l.District = TLines{Star(rng, CentreY, CentreX, 1000, DistrictVertices, 0.15)};
  l.DistrictRect = LinesRect(l.District, 0);
  std::uniform_real_distribution<double> at(-2000, 2000), radius(2, 10), len(10, 60), dir(0, 2 * M_PI);
  std::uniform_int_distribution<int> vertices(6, 12), points(2, 5);
  for (int i = 0; i < Count; ++i) {
    const double cy = CentreY + at(rng), cx = CentreX + at(rng);
    if (i % 2 == 0) {
      auto a = MakeRef<tObjArea>();
      a->SetElements(TLines{Star(rng, cy, cx, radius(rng), vertices(rng), 0.5)});
      l.Objects.push_back(a);
      l.IsArea.push_back(true);
    } else {
      TDynCoordFArray c{TMapCoordF{Grid(cy), Grid(cx)}};
      const int n = points(rng);
      const double step = len(rng) / (n - 1);
      for (int k = 1; k < n; ++k) {
        const double d = dir(rng);
        c.push_back(TMapCoordF{Grid(c.back().Y + step * std::sin(d)), Grid(c.back().X + step * std::cos(d))});
      }
      auto line = MakeRef<TObjLine>();
      line->SetElements(TLines{c});
      l.Objects.push_back(line);
      l.IsArea.push_back(false);
    }
    l.Rects.push_back(l.Objects.back()->Rect(0));
  }
  made.emplace_back(Count, std::move(l));
  return made.back().second;
}

void BM_GraphicSelectDistrict(benchmark::State& st) {
  const TLayout& l = Layout(static_cast<int>(st.range(0)));
  for (auto _ : st) {
    int accepted = 0;
    const TAreaCutter district(l.District);
    for (std::size_t i = 0; i < l.Objects.size(); ++i) {
      if (!RectIntersect(l.Rects[i], l.DistrictRect)) continue;
      if (GraphicShareAccepted(3, GraphicShare(l.Objects[i], district))) ++accepted;
    }
    benchmark::DoNotOptimize(accepted);
    st.counters["accepted"] = accepted;
  }
}

}  // namespace

// aim: 1.0
BENCHMARK(BM_GraphicSelectDistrict)->Arg(2000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

#ifdef KORVI_BENCH_GEOS
namespace {

GEOSContextHandle_t Geos() {
  static GEOSContextHandle_t h = GEOS_init_r();
  return h;
}

GEOSCoordSequence* Sequence(const TDynCoordFArray& c, bool Close) {
  std::vector<double> xy;
  for (const auto& p : c) {
    xy.push_back(p.X);
    xy.push_back(p.Y);
  }
  if (Close) {
    xy.push_back(c.front().X);
    xy.push_back(c.front().Y);
  }
  return GEOSCoordSeq_copyFromBuffer_r(Geos(), xy.data(), xy.size() / 2, 0, 0);
}

struct TGeosLayout {
  GEOSGeometry* District = nullptr;
  double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
  struct TObj {
    GEOSGeometry* G;
    bool Area;
    double Measure;
    double MinX, MinY, MaxX, MaxY;
  };
  std::vector<TObj> Objects;

  explicit TGeosLayout(const TLayout& L) {
    District = GEOSGeom_createPolygon_r(
        Geos(), GEOSGeom_createLinearRing_r(Geos(), Sequence(L.District[0], true)), nullptr, 0);
    Bounds(District, MinX, MinY, MaxX, MaxY);
    for (std::size_t i = 0; i < L.Objects.size(); ++i) {
      const TDynCoordFArray c = L.Objects[i]->BasicContour()[0];
      TObj o{};
      o.Area = L.IsArea[i];
      o.G = o.Area ? GEOSGeom_createPolygon_r(Geos(), GEOSGeom_createLinearRing_r(Geos(), Sequence(c, true)),
                                              nullptr, 0)
                   : GEOSGeom_createLineString_r(Geos(), Sequence(c, false));
      if (o.Area)
        GEOSArea_r(Geos(), o.G, &o.Measure);
      else
        GEOSLength_r(Geos(), o.G, &o.Measure);
      Bounds(o.G, o.MinX, o.MinY, o.MaxX, o.MaxY);
      Objects.push_back(o);
    }
  }
  static void Bounds(const GEOSGeometry* G, double& MinX, double& MinY, double& MaxX, double& MaxY) {
    GEOSGeom_getXMin_r(Geos(), G, &MinX);
    GEOSGeom_getYMin_r(Geos(), G, &MinY);
    GEOSGeom_getXMax_r(Geos(), G, &MaxX);
    GEOSGeom_getYMax_r(Geos(), G, &MaxY);
  }
  ~TGeosLayout() {
    GEOSGeom_destroy_r(Geos(), District);
    for (const TObj& o : Objects) GEOSGeom_destroy_r(Geos(), o.G);
  }
  TGeosLayout(const TGeosLayout&) = delete;
  TGeosLayout& operator=(const TGeosLayout&) = delete;
};

void BM_GraphicSelectDistrict_Geos(benchmark::State& st) {
  const TGeosLayout l(Layout(static_cast<int>(st.range(0))));
  for (auto _ : st) {
    int accepted = 0;
    const GEOSPreparedGeometry* district = GEOSPrepare_r(Geos(), l.District);
    for (const TGeosLayout::TObj& o : l.Objects) {
      if (o.MinX > l.MaxX || l.MinX > o.MaxX || o.MinY > l.MaxY || l.MinY > o.MaxY) continue;
      if (GEOSPreparedIntersects_r(Geos(), district, o.G) != 1) continue;
      if (GEOSPreparedContainsProperly_r(Geos(), district, o.G) == 1) {
        if (o.Measure > 1e-4) ++accepted;
        continue;
      }
      // The district cut to the object's extent first, as ours cuts it to the object's surroundings.
      GEOSGeometry* near = GEOSClipByRect_r(Geos(), l.District, o.MinX, o.MinY, o.MaxX, o.MaxY);
      GEOSGeometry* i = near ? GEOSIntersection_r(Geos(), o.G, near) : nullptr;
      if (near) GEOSGeom_destroy_r(Geos(), near);
      double m = 0;
      if (i) {
        if (o.Area)
          GEOSArea_r(Geos(), i, &m);
        else
          GEOSLength_r(Geos(), i, &m);
      }
      GEOSGeom_destroy_r(Geos(), i);
      if (o.Measure > 1e-4 && m / o.Measure >= 0.5) ++accepted;
    }
    GEOSPreparedGeom_destroy_r(Geos(), district);
    benchmark::DoNotOptimize(accepted);
    st.counters["accepted"] = accepted;
  }
}

}  // namespace

BENCHMARK(BM_GraphicSelectDistrict_Geos)->Arg(2000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
#endif

BENCHMARK_MAIN();
