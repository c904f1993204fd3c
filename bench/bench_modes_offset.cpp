// The offset-line mode's rebuild of a line of 10 000 vertices (a wave of 5 m segments turning a
// little at each vertex, offset by 2 m to its left), as each drag or typed distance rebuilds it,
// against GEOS's offset curve of the same line with mitred joins:
//   BM_OffsetRebuild        ours: BuildEquidistant of the source's polyline to the left, one copy
//                           (the new object's line and the line a drag moves), its points read
//   BM_OffsetRebuild_Geos   GEOS: GEOSOffsetCurve of the same line with mitre joins (the same join
//                           rule: the offsets of two segments meet where they cross; the mitre
//                           limit is never reached on this line), its points read out
// The well-known axes: the map's Y as GEOS's x and X as its y, so that the mode's left is GEOS's
// positive offset. Both lines are built before the timing.
// Aim: within 2x of GEOS.
//
// Measured (release, tools/bench-ratios, five interleaved process runs a side pinned to cores 6
// and 7, load 7-9 on the shared machine, medians): ours 2.8-3.6 ms against GEOS's 14.7-15.2 ms
// (0.19-0.23x); both lines have 9 500 points.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "modes/edit/O_EquidistantLine.h"

#ifdef KORVI_BENCH_GEOS
#include <geos_c.h>
#endif

using namespace korvi;

namespace {

constexpr int OffsetVertices = 10000;
constexpr double OffsetDistance = 2;

const TDynCoordFArray& OffsetSource() {
  static const TDynCoordFArray line = [] {
    TDynCoordFArray l;
    l.reserve(OffsetVertices);
    for (int k = 0; k < OffsetVertices; ++k)
      l.push_back(TMapCoordF{737000 + 5.0 * k, 1042000 + 10 * std::sin(2 * 3.141592653589793 * k / 40)});
    return l;
  }();
  return line;
}

void BM_OffsetRebuild(benchmark::State& state) {
  const TLines source{OffsetSource()};
  std::size_t points = 0;
  for (auto _ : state) {
    const TEquidistantBuild b = BuildEquidistant(source, epLeft, OffsetDistance, 0, 1);
    points = 0;
    for (const TDynCoordFArray& l : b.Elements) points += l.size();
    benchmark::DoNotOptimize(points);
  }
  state.counters["points"] = static_cast<double>(points);
  if (points < OffsetVertices / 2) state.SkipWithError("no offset line");
}
// aim: 2.0
BENCHMARK(BM_OffsetRebuild)->Unit(benchmark::kMillisecond);

#ifdef KORVI_BENCH_GEOS
GEOSContextHandle_t OffsetGeos() {
  static GEOSContextHandle_t h = GEOS_init_r();
  return h;
}

void BM_OffsetRebuild_Geos(benchmark::State& state) {
  GEOSContextHandle_t h = OffsetGeos();
  const TDynCoordFArray& src = OffsetSource();
  GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(src.size()), 2);
  for (std::size_t k = 0; k < src.size(); ++k) GEOSCoordSeq_setXY_r(h, seq, static_cast<unsigned>(k), src[k].Y, src[k].X);
  GEOSGeometry* line = GEOSGeom_createLineString_r(h, seq);
  std::size_t points = 0;
  std::vector<double> xy;
  for (auto _ : state) {
    GEOSGeometry* off = GEOSOffsetCurve_r(h, line, OffsetDistance, 8, GEOSBUF_JOIN_MITRE, 10.0);
    points = 0;
    if (off) {
      const int parts = GEOSGetNumGeometries_r(h, off);
      for (int i = 0; i < parts; ++i) {
        const GEOSGeometry* part = GEOSGetGeometryN_r(h, off, i);
        const GEOSCoordSequence* s = GEOSGeom_getCoordSeq_r(h, part);
        unsigned n = 0;
        if (!s || !GEOSCoordSeq_getSize_r(h, s, &n)) continue;
        xy.resize(2 * static_cast<std::size_t>(n));
        GEOSCoordSeq_copyToBuffer_r(h, s, xy.data(), 0, 0);
        points += n;
      }
      GEOSGeom_destroy_r(h, off);
    }
    benchmark::DoNotOptimize(xy.data());
  }
  GEOSGeom_destroy_r(h, line);
  state.counters["points"] = static_cast<double>(points);
  if (points < OffsetVertices / 2) state.SkipWithError("GEOS gave no offset line");
}
BENCHMARK(BM_OffsetRebuild_Geos)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
