// The area summaries and the parcel summaries against their peers.
//
// Summaries: 100 000 attribute records of eight greenery levels (trees, tree groups, shrubs,
// lawns, paths, walls, tree rows, benches) in their packed table form, summed per area, level,
// breakdown code and class with the administrators and maintainers summed, as the summary dialog's
// page "Sumáře" does; against SQLite's GROUP BY over an in-memory table holding the same records
// (area, administrator, maintainer, level, code, class, three amounts). Both sides start from
// records that are loaded before the timed loop; ours merges every line into the summary table.
//
// Parcel summaries: 1 000 square parcels of 10 m on a grid and 10 000 objects over them (star
// polygons of 2 to 6 m and points), every object whose extent meets a parcel's extent cut to the
// parcel (areas intersected, points kept when inside) and measured; against GEOS's intersection
// and area of the same shapes. The extents are computed before the timed loop on both sides.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "base/R_AreaQuery.h"
#include "greenery/Korvi_AreaCards.h"
#include "greenery/Korvi_Summary.h"
#include "greenery/Korvi_T_Db.h"
#include "greenery/Korvi_T_GrfAppInterface.h"
#include "greenery/Korvi_VymeryRun.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjPoint.h"

#ifdef KORVI_BENCH_SQLITE
#include <sqlite3.h>
#endif
#ifdef KORVI_BENCH_GEOS
#include <geos_c.h>
#endif

using namespace korvi;

namespace {

constexpr std::uint16_t BenchLevels[] = {30, 40, 50, 80, 111, 115, 142, 122};

struct TBenchRec {
  std::uint16_t Level;
  std::vector<std::uint8_t> Rec;
  std::int32_t Oblast, Spravce, Udrzovatel, Typ, Trida;
  double S[3];
};

const std::vector<TBenchRec>& Records() {
  static const std::vector<TBenchRec> r = [] {
    std::vector<TBenchRec> v;
    std::mt19937 rng(68);
    v.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
      TBenchRec b;
      b.Level = BenchLevels[rng() % std::size(BenchLevels)];
      b.Rec.assign(static_cast<std::size_t>(KorviDatabase(b.Level)->Rec.RecordSize), 0);
      b.Oblast = 1 + static_cast<std::int32_t>(rng() % 50);
      b.Spravce = 1 + static_cast<std::int32_t>(rng() % 4);
      b.Udrzovatel = 1 + static_cast<std::int32_t>(rng() % 6);
      b.Typ = 1 + static_cast<std::int32_t>(rng() % 5);
      b.Trida = 1 + static_cast<std::int32_t>(rng() % 4);
      for (double& s : b.S) s = static_cast<double>(rng() % 100000) / 100.0;
      void* p = b.Rec.data();
      KorviSetRecInt32(p, b.Level, "Oblast", b.Oblast);
      KorviSetRecInt32(p, b.Level, "Spravce", b.Spravce);
      KorviSetRecInt32(p, b.Level, "Udrzovatel", b.Udrzovatel);
      KorviSetRecInt32(p, b.Level, "Trida", b.Trida);
      KorviSetRecInt32(p, b.Level, "Typ", b.Typ);
      if (LevelIn(SlopeLevels(), b.Level)) {
        for (int k = 0; k < 3; ++k) KorviSetRecDouble(p, b.Level, "Svaz" + std::to_string(k + 1), b.S[k]);
      } else if (IsLengthLevel(b.Level)) {
        KorviSetRecDouble(p, b.Level, "Delka", b.S[0]);
      } else if (b.Level == 142) {
        KorviSetRecDouble(p, b.Level, "VymeraGr", b.S[0]);
      } else if (IsSummaryAreaLevel(b.Level)) {
        KorviSetRecDouble(p, b.Level, "Vymera", b.S[0]);
      }
      v.push_back(std::move(b));
    }
    return v;
  }();
  return r;
}

void BM_Summary(benchmark::State& st) {
  const std::vector<TBenchRec>& recs = Records();
  for (auto _ : st) {
    TSummaryRun run(nullptr);
    run.Texts.CodeText = [](const std::string&, std::int32_t) { return std::string(); };
    run.SOblast = false;
    run.SSpravce = run.SUdrzovatel = true;
    run.STrida = false;
    run.FOblast = run.FTrida = -2;
    run.FSpravce = run.FUdrzovatel = -1;
    for (const TBenchRec& r : recs) run.SummaryLine(r.Level, r.Rec.data());
    benchmark::DoNotOptimize(run.FSum.Count());
  }
  st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(recs.size()));
}

}  // namespace

// aim: 2.0
BENCHMARK(BM_Summary)->Unit(benchmark::kMillisecond);

#ifdef KORVI_BENCH_SQLITE
namespace {

void BM_Summary_Sqlite(benchmark::State& st) {
  const std::vector<TBenchRec>& recs = Records();
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_exec(db,
               "CREATE TABLE r(obl INT, spr INT, udr INT, lvl INT, typ INT, tri INT, s1 REAL, s2 REAL, s3 REAL);"
               "BEGIN;",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO r VALUES(?,?,?,?,?,?,?,?,?)", -1, &ins, nullptr);
  for (const TBenchRec& r : recs) {
    const bool slope = LevelIn(SlopeLevels(), r.Level);
    const bool count = IsCountLevel(r.Level);
    sqlite3_bind_int(ins, 1, r.Oblast);
    sqlite3_bind_int(ins, 2, r.Spravce);
    sqlite3_bind_int(ins, 3, r.Udrzovatel);
    sqlite3_bind_int(ins, 4, r.Level);
    sqlite3_bind_int(ins, 5, r.Typ);
    sqlite3_bind_int(ins, 6, r.Trida);
    sqlite3_bind_double(ins, 7, count ? 1 : r.S[0]);
    sqlite3_bind_double(ins, 8, slope ? r.S[1] : 0);
    sqlite3_bind_double(ins, 9, slope ? r.S[2] : 0);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT obl, lvl, typ, tri, SUM(s1), SUM(s2), SUM(s3) FROM r GROUP BY obl, lvl, typ, tri "
                     "ORDER BY obl, lvl, typ, tri",
                     -1, &q, nullptr);
  for (auto _ : st) {
    int rows = 0;
    double total = 0;
    while (sqlite3_step(q) == SQLITE_ROW) {
      ++rows;
      total += sqlite3_column_double(q, 4) + sqlite3_column_double(q, 5) + sqlite3_column_double(q, 6);
    }
    sqlite3_reset(q);
    benchmark::DoNotOptimize(rows);
    benchmark::DoNotOptimize(total);
  }
  sqlite3_finalize(q);
  sqlite3_close(db);
  st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(recs.size()));
}

}  // namespace

BENCHMARK(BM_Summary_Sqlite)->Unit(benchmark::kMillisecond);
#endif

namespace {

constexpr double Y0 = 1045000, X0 = 740000;

double Grid(double V) { return std::round(V * 1000) / 1000; }

TDynCoordFArray Star(std::mt19937& Rng, double Cy, double Cx, double Radius, int N) {
  std::uniform_real_distribution<double> unit(0, 1);
  TDynCoordFArray r;
  for (int i = 0; i < N; ++i) {
    const double a = (i + 0.8 * unit(Rng)) * 2 * M_PI / N;
    const double d = Radius * (1 - 0.5 * unit(Rng));
    r.push_back(TMapCoordF{Grid(Cy + d * std::sin(a)), Grid(Cx + d * std::cos(a))});
  }
  return r;
}

struct TParcelLayout {
  struct TShape {
    TLines Outline;  // empty for a point
    TMapCoordF At;
    TMapRectF Rect;
    Ref<IGrfObject> Obj;
  };
  std::vector<TShape> Parcels;
  std::vector<TShape> Objects;
};

const TParcelLayout& Parcels() {
  static const TParcelLayout l = [] {
    TParcelLayout p;
    for (int i = 0; i < 1000; ++i) {
      const double y = Y0 + (i / 32) * 10.0, x = X0 + (i % 32) * 10.0;
      TParcelLayout::TShape s;
      s.Outline = TLines{{{y, x}, {y + 10, x}, {y + 10, x + 10}, {y, x + 10}}};
      s.Rect = OutlineRect(s.Outline);
      p.Parcels.push_back(s);
    }
    std::mt19937 rng(126);
    std::uniform_real_distribution<double> yy(Y0, Y0 + 320), xx(X0, X0 + 320), radius(2, 6);
    for (int i = 0; i < 10000; ++i) {
      TParcelLayout::TShape s;
      if (i % 4 == 0) {
        auto pt = MakeRef<TObjPoint>();
        s.At = TMapCoordF{Grid(yy(rng)), Grid(xx(rng))};
        pt->SetOrigin(s.At);
        pt->SetIdt(TGrfIdt::Make(1, 30, 0, i + 1));
        s.Rect = TMapRectF{s.At, s.At, 0};
        s.Obj = pt;
      } else {
        s.Outline = TLines{Star(rng, yy(rng), xx(rng), radius(rng), 5 + static_cast<int>(rng() % 8))};
        s.Rect = OutlineRect(s.Outline);
        auto a = MakeRef<tObjArea>();
        a->SetElements(s.Outline);
        a->SetIdt(TGrfIdt::Make(3, 80, 0, i + 1));
        s.Obj = a;
      }
      p.Objects.push_back(std::move(s));
    }
    return p;
  }();
  return l;
}

bool Meet(const TMapRectF& A, const TMapRectF& B) {
  return !(A.P1.Y > B.P2.Y || B.P1.Y > A.P2.Y || A.P1.X > B.P2.X || B.P1.X > A.P2.X);
}

void BM_ParcelSummaries(benchmark::State& st) {
  const TParcelLayout& l = Parcels();
  for (auto _ : st) {
    double area = 0;
    int pieces = 0;
    for (const TParcelLayout::TShape& p : l.Parcels)
      for (const TParcelLayout::TShape& o : l.Objects) {
        if (!Meet(p.Rect, o.Rect)) continue;
        Ref<IGrfObject> cut = CutToOutline(o.Obj, p.Outline);
        if (!cut) continue;
        if (cut->Kind() == 1)
          ++pieces;
        else
          area += LinesAreaSize(OutlineOf(cut));
      }
    benchmark::DoNotOptimize(area);
    benchmark::DoNotOptimize(pieces);
  }
}

}  // namespace

// aim: 2.0
BENCHMARK(BM_ParcelSummaries)->Unit(benchmark::kMillisecond);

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

void BM_ParcelSummaries_Geos(benchmark::State& st) {
  const TParcelLayout& l = Parcels();
  std::vector<GEOSGeometry*> parcels, objects;
  for (const auto& p : l.Parcels) parcels.push_back(GeosPolygon(p.Outline[0]));
  for (const auto& o : l.Objects)
    objects.push_back(o.Outline.empty() ? GEOSGeom_createPointFromXY_r(Geos(), o.At.X, o.At.Y)
                                        : GeosPolygon(o.Outline[0]));
  for (auto _ : st) {
    double area = 0;
    int pieces = 0;
    for (std::size_t i = 0; i < parcels.size(); ++i)
      for (std::size_t j = 0; j < objects.size(); ++j) {
        if (!Meet(l.Parcels[i].Rect, l.Objects[j].Rect)) continue;
        if (l.Objects[j].Outline.empty()) {
          pieces += GEOSIntersects_r(Geos(), parcels[i], objects[j]) == 1;
          continue;
        }
        GEOSGeometry* g = GEOSIntersection_r(Geos(), objects[j], parcels[i]);
        double a = 0;
        if (g) GEOSArea_r(Geos(), g, &a);
        GEOSGeom_destroy_r(Geos(), g);
        area += a;
      }
    benchmark::DoNotOptimize(area);
    benchmark::DoNotOptimize(pieces);
  }
  for (GEOSGeometry* g : parcels) GEOSGeom_destroy_r(Geos(), g);
  for (GEOSGeometry* g : objects) GEOSGeom_destroy_r(Geos(), g);
}

}  // namespace

BENCHMARK(BM_ParcelSummaries_Geos)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK_MAIN();
