// Map geometry against GEOS and PROJ on the same input: area and intersection of polygons of 100
// to 100 000 vertices, simplification of a line of 10 000 points, and 1 000 000 point conversions
// WGS84 → S-JTSK and back. Each pair is BM_<Case> (ours) and BM_<Case>_Geos or _Proj (the peer)
// with the same arguments; the offset line has no twin: GEOS's offset curve removes the loops it
// makes and ours keeps them, so the two do not do the same work.
//
// Three kinds of polygon: "smooth" (a slightly wavy circle, few edges on any scan line), "spiky"
// (a star whose every vertex has a random radius between half and all of the radius: a
// horizontal line meets a good part of all edges, the case where storing every edge on every scan
// line it crosses grows with the square of the vertex count) and "crescent" (a smooth, slightly
// wavy C whose points' mean lies in its mouth: no star about it; a short one is two chains about
// that mean, one turning each way, and a long one, whose points near the tips turn back and forth
// about it, is decided by its monotone runs; the area benchmarks only).

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "base/R_AreaQuery.h"
#include "base/R_Jtsk.h"
#include "base/R_Polyline.h"
#include "base/T_Coord.h"

#ifdef KORVI_BENCH_GEOS
#include <geos_c.h>
#endif
#ifdef KORVI_BENCH_PROJ
#include <proj.h>
#endif

using namespace korvi;

namespace {

constexpr double CentreY = 740000, CentreX = 1040000, Radius = 1000;

enum TShape { shSmooth, shSpiky, shCrescent };

// The C: an outer arc of the radius and an inner one of 0.6 of it, both from -150 to 150 degrees,
// joined by half circles; the points evenly along it from the outer arc's start, each moved off
// the outline by up to a fifth of their spacing.
TMapCoordF CrescentPoint(double s, double wobble) {
  const double a0 = 5 * M_PI / 6, r1 = Radius, r2 = 0.6 * Radius, w = (r1 - r2) / 2, rm = (r1 + r2) / 2;
  const double outer = 2 * a0 * r1, cap = M_PI * w, inner = 2 * a0 * r2;
  auto on = [](double r, double a) { return TMapCoordF{CentreY + r * std::sin(a), CentreX + r * std::cos(a)}; };
  if (s < outer) return on(r1 + wobble, -a0 + s / r1);
  s -= outer;
  if (s < cap) {
    // About the cap's centre, from the outer arc's end round to the inner one's.
    const double t = s / w, cy = CentreY + rm * std::sin(a0), cx = CentreX + rm * std::cos(a0);
    const double ry = std::sin(a0), rx = std::cos(a0), ww = w + wobble;
    return {cy + ww * (ry * std::cos(t) + rx * std::sin(t)), cx + ww * (rx * std::cos(t) - ry * std::sin(t))};
  }
  s -= cap;
  if (s < inner) return on(r2 - wobble, a0 - s / r2);
  s -= inner;
  const double t = s / w, cy = CentreY + rm * std::sin(-a0), cx = CentreX + rm * std::cos(-a0);
  const double ry = -std::sin(a0), rx = std::cos(a0), ww = w + wobble;
  return {cy + ww * (-ry * std::cos(t) - rx * std::sin(t)), cx + ww * (-rx * std::cos(t) + ry * std::sin(t))};
}

TDynCoordFArray Polygon(int n, long shape, unsigned seed, double dy = 0, double dx = 0) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> spike(0.5, 1.0), wobble(-1, 1);
  TDynCoordFArray r;
  r.reserve(n);
  if (shape == shCrescent) {
    const double a0 = 5 * M_PI / 6;
    const double length = 2 * a0 * 1.6 * Radius + M_PI * 0.4 * Radius;
    const double spacing = length / n;
    for (int i = 0; i < n; ++i) {
      const TMapCoordF p = CrescentPoint(i * spacing, 0.2 * spacing * wobble(rng));
      r.push_back({p.Y + dy, p.X + dx});
    }
    return r;
  }
  const double spacing = 2 * M_PI * Radius / n;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n;
    const double rr = shape == shSpiky ? Radius * spike(rng)
                                       : Radius * (1 + 0.02 * std::sin(7 * a)) + 0.2 * spacing * wobble(rng);
    r.push_back({CentreY + dy + rr * std::sin(a), CentreX + dx + rr * std::cos(a)});
  }
  return r;
}

TDynCoordFArray NoisyLine(int n) {
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0, 0.3);
  TDynCoordFArray r;
  for (int i = 0; i < n; ++i)
    r.push_back({CentreY + 20 * std::sin(i / 150.0) + noise(rng), CentreX + i * 0.5});
  return r;
}

// Our input is in our form before the loop, as GEOS's geometries are in theirs.
void BM_Area(benchmark::State& st) {
  const TLines a{Polygon(static_cast<int>(st.range(0)), st.range(1), 1)};
  for (auto _ : st) benchmark::DoNotOptimize(LinesAreaSize(a));
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_SignedArea(benchmark::State& st) {
  const auto a = Polygon(static_cast<int>(st.range(0)), st.range(1), 1);
  for (auto _ : st) benchmark::DoNotOptimize(ContourSignedArea(a));
}

void BM_Intersection(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  const TLines a{Polygon(n, st.range(1), 1)};
  const TLines b{Polygon(n, st.range(1), 2, 300, 200)};
  for (auto _ : st) benchmark::DoNotOptimize(AreasCrossing(a, b, iaoIntersection));
}

void BM_Simplify(benchmark::State& st) {
  const auto l = NoisyLine(10000);
  for (auto _ : st) benchmark::DoNotOptimize(ReducePolyline(l, static_cast<double>(st.range(0)) / 10));
}

void BM_Offset(benchmark::State& st) {
  const auto l = NoisyLine(10000);
  for (auto _ : st) benchmark::DoNotOptimize(ParallelLine(l, 5, ParallelMaxAngle));
}

std::vector<std::pair<double, double>> LatLonGrid(int n) {
  std::vector<std::pair<double, double>> v;
  v.reserve(n);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> lat(48.6, 51.0), lon(12.1, 18.8);
  for (int i = 0; i < n; ++i) v.push_back({lat(rng), lon(rng)});
  return v;
}

void BM_WGS84ToJTSK(benchmark::State& st) {
  const auto pts = LatLonGrid(static_cast<int>(st.range(0)));
  for (auto _ : st)
    for (const auto& [la, lo] : pts) {
      TMapCoordF p;
      benchmark::DoNotOptimize(WGS84ToJTSK(la, lo, p));
      benchmark::DoNotOptimize(p);
    }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_JTSKToWGS84(benchmark::State& st) {
  const auto ll = LatLonGrid(static_cast<int>(st.range(0)));
  std::vector<TMapCoordF> pts;
  for (const auto& [la, lo] : ll) {
    TMapCoordF p;
    WGS84ToJTSK(la, lo, p);
    pts.push_back(p);
  }
  for (auto _ : st)
    for (const auto& p : pts) {
      double la, lo;
      benchmark::DoNotOptimize(JTSKToWGS84(p, la, lo));
      benchmark::DoNotOptimize(la);
    }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

const std::vector<std::vector<long>> PolygonArgs = {{100, 1000, 10000, 100000}, {shSmooth, shSpiky, shCrescent}};
// Two spiky polygons of 100 000 vertices cross each other some fifty million times: an output
// no overlay finishes in reasonable time, ours or GEOS's.
void IntersectionArgs(benchmark::internal::Benchmark* b) {
  for (long n : {100, 1000, 10000, 100000}) b->Args({n, shSmooth});
  for (long n : {100, 1000, 10000}) b->Args({n, shSpiky});
}

}  // namespace


#ifdef KORVI_BENCH_GEOS
namespace {

// One GEOS context for the whole run.
GEOSContextHandle_t Geos() {
  static GEOSContextHandle_t h = GEOS_init_r();
  return h;
}

GEOSCoordSequence* Seq(const TDynCoordFArray& c, bool close) {
  std::vector<double> xy;
  xy.reserve(2 * c.size() + 2);
  for (const auto& p : c) {
    xy.push_back(p.X);
    xy.push_back(p.Y);
  }
  if (close) {
    xy.push_back(c.front().X);
    xy.push_back(c.front().Y);
  }
  return GEOSCoordSeq_copyFromBuffer_r(Geos(), xy.data(), xy.size() / 2, 0, 0);
}

GEOSGeometry* GeosPolygon(const TDynCoordFArray& c) {
  GEOSGeometry* ring = GEOSGeom_createLinearRing_r(Geos(), Seq(c, true));
  return GEOSGeom_createPolygon_r(Geos(), ring, nullptr, 0);
}

GEOSGeometry* GeosLine(const TDynCoordFArray& c) {
  return GEOSGeom_createLineString_r(Geos(), Seq(c, false));
}

// The geometries are built before the timed loop, as ours are: each pair times the operation
// alone on input both sides hold in their own form.
struct TGeosGeom {
  GEOSGeometry* G;
  explicit TGeosGeom(GEOSGeometry* g) : G(g) {}
  ~TGeosGeom() { GEOSGeom_destroy_r(Geos(), G); }
  TGeosGeom(const TGeosGeom&) = delete;
  TGeosGeom& operator=(const TGeosGeom&) = delete;
};

void BM_Area_Geos(benchmark::State& st) {
  const TGeosGeom g(GeosPolygon(Polygon(static_cast<int>(st.range(0)), st.range(1), 1)));
  for (auto _ : st) {
    double area = 0;
    GEOSArea_r(Geos(), g.G, &area);
    benchmark::DoNotOptimize(area);
  }
}

void BM_Intersection_Geos(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  const TGeosGeom ga(GeosPolygon(Polygon(n, st.range(1), 1)));
  const TGeosGeom gb(GeosPolygon(Polygon(n, st.range(1), 2, 300, 200)));
  for (auto _ : st) {
    GEOSGeometry* r = GEOSIntersection_r(Geos(), ga.G, gb.G);
    benchmark::DoNotOptimize(r);
    GEOSGeom_destroy_r(Geos(), r);
  }
}

void BM_Simplify_Geos(benchmark::State& st) {
  const TGeosGeom g(GeosLine(NoisyLine(10000)));
  for (auto _ : st) {
    GEOSGeometry* r = GEOSSimplify_r(Geos(), g.G, static_cast<double>(st.range(0)) / 10);
    benchmark::DoNotOptimize(r);
    GEOSGeom_destroy_r(Geos(), r);
  }
}

}  // namespace

#endif

#ifdef KORVI_BENCH_PROJ
namespace {

// The Krovak definition the grid conversion is checked against; longitude, latitude order.
PJ* Krovak() {
  static PJ* p = [] {
    PJ_CONTEXT* ctx = proj_context_create();
    PJ* raw = proj_create_crs_to_crs(
        ctx, "+proj=longlat +datum=WGS84 +type=crs",
        "+proj=krovak +ellps=bessel +towgs84=570.69,85.69,462.84,4.99821,1.58676,5.2611,3.543 "
        "+units=m +type=crs",
        nullptr);
    PJ* norm = proj_normalize_for_visualization(ctx, raw);
    proj_destroy(raw);
    return norm;
  }();
  return p;
}

void BM_WGS84ToJTSK_Proj(benchmark::State& st) {
  const auto ll = LatLonGrid(static_cast<int>(st.range(0)));
  std::vector<double> x(ll.size()), y(ll.size());
  for (auto _ : st) {
    for (std::size_t i = 0; i < ll.size(); ++i) {
      x[i] = ll[i].second;
      y[i] = ll[i].first;
    }
    proj_trans_generic(Krovak(), PJ_FWD, x.data(), sizeof(double), x.size(), y.data(),
                       sizeof(double), y.size(), nullptr, 0, 0, nullptr, 0, 0);
    benchmark::DoNotOptimize(x.data());
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_JTSKToWGS84_Proj(benchmark::State& st) {
  const auto ll = LatLonGrid(static_cast<int>(st.range(0)));
  std::vector<double> x0(ll.size()), y0(ll.size());
  for (std::size_t i = 0; i < ll.size(); ++i) {
    x0[i] = ll[i].second;
    y0[i] = ll[i].first;
  }
  proj_trans_generic(Krovak(), PJ_FWD, x0.data(), sizeof(double), x0.size(), y0.data(),
                     sizeof(double), y0.size(), nullptr, 0, 0, nullptr, 0, 0);
  std::vector<double> x(ll.size()), y(ll.size());
  for (auto _ : st) {
    x = x0;
    y = y0;
    proj_trans_generic(Krovak(), PJ_INV, x.data(), sizeof(double), x.size(), y.data(),
                       sizeof(double), y.size(), nullptr, 0, 0, nullptr, 0, 0);
    benchmark::DoNotOptimize(x.data());
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

}  // namespace

#endif

// Each of ours next to its counterpart, so that both meet the same load of the machine.
// The shoelace sum alone, no peer: what the area costs without the rounding and the check.
BENCHMARK(BM_SignedArea)->ArgsProduct(PolygonArgs)->Unit(benchmark::kMicrosecond);
// The area of a polygon as a caller asks for it, on input both sides hold in their own form.
// Ours: LinesAreaSize, the even-odd area of the ring rounded to millimetres, which makes sure no
// edges cross (and sweeps them when they do). GEOS: GEOSArea, the shoelace sum, which takes the
// ring as simple without looking. The rings here are simple, so both answer the same area.
// aim: 1.5
BENCHMARK(BM_Area)->ArgsProduct(PolygonArgs)->Unit(benchmark::kMicrosecond);
#ifdef KORVI_BENCH_GEOS
BENCHMARK(BM_Area_Geos)->ArgsProduct(PolygonArgs)->Unit(benchmark::kMicrosecond);
#endif
// Both make the outline of the intersection of two polygons (ours AreasCrossing, GEOS
// GEOSIntersection) and free it.
// aim: 1.5
BENCHMARK(BM_Intersection)->Apply(IntersectionArgs)->Unit(benchmark::kMicrosecond);
#ifdef KORVI_BENCH_GEOS
BENCHMARK(BM_Intersection_Geos)->Apply(IntersectionArgs)->Unit(benchmark::kMicrosecond);
#endif
// Both thin a line of 10 000 points to a tolerance, as a caller asks for a simpler line: ours
// drops the point nearest the line of its neighbours first (ReducePolyline), GEOS splits the
// line at the farthest point (Douglas and Peucker, GEOSSimplify); both return the new line.
// aim: 1.5
BENCHMARK(BM_Simplify)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);
#ifdef KORVI_BENCH_GEOS
BENCHMARK(BM_Simplify_Geos)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);
#endif
// The line at a distance, ours only (see the top of the file).
BENCHMARK(BM_Offset)->Unit(benchmark::kMicrosecond);
// Both convert the same 1 000 000 points (ours one by one, PROJ in one call over arrays).
// aim: 2.0
BENCHMARK(BM_WGS84ToJTSK)->Arg(1000000)->Unit(benchmark::kMillisecond);
#ifdef KORVI_BENCH_PROJ
BENCHMARK(BM_WGS84ToJTSK_Proj)->Arg(1000000)->Unit(benchmark::kMillisecond);
#endif
// aim: 2.0
BENCHMARK(BM_JTSKToWGS84)->Arg(1000000)->Unit(benchmark::kMillisecond);
#ifdef KORVI_BENCH_PROJ
BENCHMARK(BM_JTSKToWGS84_Proj)->Arg(1000000)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK_MAIN();
