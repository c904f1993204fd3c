// The cadastre: the parcels hit by 2 000 selected area objects over 50 000 parcels, measured as
// the hit-parcel search measures each pair (the covered share first, then the intersection's
// area on the millimetre grid), against GEOS's intersection and area on the same pairs. The
// pairs are those whose bounding boxes meet, found once before the runs for both sides.
//
// The parcels tile a 250 x 200 grid of 10 m cells whose inner vertices are moved a little, so
// that neighbours share their boundaries as a cadastral map does; the objects are stars of 5 to
// 12 vertices and 4 to 25 m across, like lawns and beds of a town's greenery.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "base/R_AreaQuery.h"
#include "layers/cadastre/parcels/R_ParHitAreas.h"
#include "objects/T_ObjArea.h"

#ifdef KORVI_BENCH_GEOS
#include <geos_c.h>
#endif

using namespace korvi;

namespace {

constexpr double Y0 = 1046000, X0 = 742000;
constexpr int Rows = 250, Cols = 200;
constexpr double Cell = 10;

double Grid(double V) { return std::round(V * 1000) / 1000; }

struct TBox {
  double MinY, MinX, MaxY, MaxX;
  bool Meets(const TBox& B) const { return !(MinY > B.MaxY || B.MinY > MaxY || MinX > B.MaxX || B.MinX > MaxX); }
};

TBox BoxOf(const TDynCoordFArray& C) {
  TBox b{C.front().Y, C.front().X, C.front().Y, C.front().X};
  for (const TMapCoordF& p : C) {
    b.MinY = std::min(b.MinY, p.Y);
    b.MaxY = std::max(b.MaxY, p.Y);
    b.MinX = std::min(b.MinX, p.X);
    b.MaxX = std::max(b.MaxX, p.X);
  }
  return b;
}

struct THitLayout {
  std::vector<TDynCoordFArray> Parcels, Objects;
  std::vector<Ref<IGrfObject>> ParcelObjs, ObjectObjs;
  std::vector<std::pair<int, int>> Pairs;  // object, parcel
};

const THitLayout& Layout() {
  static const THitLayout l = [] {
    THitLayout h;
    std::mt19937 rng(122);
    std::uniform_real_distribution<double> jitter(-1.5, 1.5);
    std::vector<TMapCoordF> v((Rows + 1) * (Cols + 1));
    for (int r = 0; r <= Rows; ++r)
      for (int c = 0; c <= Cols; ++c) {
        const bool edge = r == 0 || c == 0 || r == Rows || c == Cols;
        v[r * (Cols + 1) + c] = TMapCoordF{Grid(Y0 + r * Cell + (edge ? 0 : jitter(rng))),
                                           Grid(X0 + c * Cell + (edge ? 0 : jitter(rng)))};
      }
    for (int r = 0; r < Rows; ++r)
      for (int c = 0; c < Cols; ++c) {
        const auto at = [&](int R, int C) { return v[R * (Cols + 1) + C]; };
        TDynCoordFArray p{at(r, c), at(r + 1, c), at(r + 1, c + 1), at(r, c + 1)};
        auto a = MakeRef<tObjArea>();
        a->SetElements(TLines{p});
        a->SetIdt(TGrfIdt::Make(3, 3, 0, static_cast<std::int32_t>(h.Parcels.size() + 1)));
        h.Parcels.push_back(std::move(p));
        h.ParcelObjs.push_back(a);
      }
    std::uniform_real_distribution<double> unit(0, 1), radius(2, 12.5);
    std::uniform_real_distribution<double> yy(Y0 + 15, Y0 + Rows * Cell - 15), xx(X0 + 15, X0 + Cols * Cell - 15);
    for (int i = 0; i < 2000; ++i) {
      const double cy = yy(rng), cx = xx(rng), rad = radius(rng);
      const int n = 5 + static_cast<int>(rng() % 8);
      TDynCoordFArray s;
      for (int k = 0; k < n; ++k) {
        const double ang = (k + 0.8 * unit(rng)) * 2 * M_PI / n;
        const double d = rad * (1 - 0.5 * unit(rng));
        s.push_back(TMapCoordF{Grid(cy + d * std::sin(ang)), Grid(cx + d * std::cos(ang))});
      }
      auto a = MakeRef<tObjArea>();
      a->SetElements(TLines{s});
      a->SetIdt(TGrfIdt::Make(3, 80, 0, i + 1));
      h.Objects.push_back(std::move(s));
      h.ObjectObjs.push_back(a);
    }
    // Candidates through the cells: a parcel's vertices stay within 1.5 m of its cell.
    for (int i = 0; i < static_cast<int>(h.Objects.size()); ++i) {
      const TBox b = BoxOf(h.Objects[i]);
      const int r0 = std::max(0, static_cast<int>((b.MinY - Y0 - 2) / Cell));
      const int r1 = std::min(Rows - 1, static_cast<int>((b.MaxY - Y0 + 2) / Cell));
      const int c0 = std::max(0, static_cast<int>((b.MinX - X0 - 2) / Cell));
      const int c1 = std::min(Cols - 1, static_cast<int>((b.MaxX - X0 + 2) / Cell));
      for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
          if (BoxOf(h.Parcels[r * Cols + c]).Meets(b)) h.Pairs.emplace_back(i, r * Cols + c);
    }
    return h;
  }();
  return l;
}

void BM_HitParcels(benchmark::State& st) {
  const THitLayout& l = Layout();
  for (auto _ : st) {
    double area = 0;
    int hit = 0;
    for (const auto& [o, p] : l.Pairs) {
      std::int32_t street = 0;
      const double a = LotHitArea(l.ObjectObjs[o], l.ParcelObjs[p], street);
      if (a > 0) {
        area += a;
        ++hit;
      }
    }
    benchmark::DoNotOptimize(area);
    benchmark::DoNotOptimize(hit);
  }
  st.counters["pairs"] = static_cast<double>(l.Pairs.size());
  st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(l.Pairs.size()));
}

}  // namespace

// aim: 1.0
BENCHMARK(BM_HitParcels)->Unit(benchmark::kMillisecond);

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

void BM_HitParcels_Geos(benchmark::State& st) {
  const THitLayout& l = Layout();
  std::vector<GEOSGeometry*> parcels, objects;
  for (const auto& p : l.Parcels) parcels.push_back(GeosPolygon(p));
  for (const auto& o : l.Objects) objects.push_back(GeosPolygon(o));
  for (auto _ : st) {
    double area = 0;
    int hit = 0;
    for (const auto& [o, p] : l.Pairs) {
      GEOSGeometry* g = GEOSIntersection_r(Geos(), objects[o], parcels[p]);
      double a = 0;
      if (g) GEOSArea_r(Geos(), g, &a);
      GEOSGeom_destroy_r(Geos(), g);
      if (a > 0) {
        area += a;
        ++hit;
      }
    }
    benchmark::DoNotOptimize(area);
    benchmark::DoNotOptimize(hit);
  }
  for (GEOSGeometry* g : parcels) GEOSGeom_destroy_r(Geos(), g);
  for (GEOSGeometry* g : objects) GEOSGeom_destroy_r(Geos(), g);
  st.counters["pairs"] = static_cast<double>(l.Pairs.size());
  st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(l.Pairs.size()));
}

}  // namespace

BENCHMARK(BM_HitParcels_Geos)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK_MAIN();
