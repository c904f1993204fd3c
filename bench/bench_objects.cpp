// The stored forms of map objects against GEOS's WKB on the same geometry: writing and reading the
// rows of 1 000 000 mixed graphic objects (polylines, areas and dimensions, with labels,
// application data and global identifiers as the graphic files hold them), and reading 5 000 000
// pile element records the way a pile table is read (one reused element per kind).
//
// Aim: SaveToData and LoadFromData at least as fast as the WKB writer and reader. Every round
// saves into the same 1 000 000 rows, as the WKB side writes into the same output vectors: a
// row's stream that the row alone holds keeps its memory, as those vectors keep theirs.
// Measured (release, two pinned cores shared with other helpers' benchmarks, load average 26-28,
// CPU time, the old and new build interleaved, three runs each; the WKB side itself moved
// between 1.4 and 2.7 s from run to run, so the ratio within one run is the safer reading):
// SaveToData 1 178 ms against the WKB writer 1 446 ms (median of the runs' ratios 0.81x; the
// previous build in the same rounds 2 651 ms, 1.26x); LoadFromData 262 ms against the WKB
// reader 398 ms (0.65x; the previous build 477 ms, 1.10x). Met. Earlier (load about 40):
// SaveToData 2.8x, LoadFromData 1.6x.
// Pile reads of 5 000 000 elements 232 ms (not measured again). What SaveToData spends now (profile):
// about half on the streams of the first round's new rows (fresh memory), a quarter on the
// dynamic part, an eighth on the rectangles.
//
// The measures of areas (AreaSize, InArea, Overlap) of two areas of 10 000 vertices in 20 nested
// rings each (even-odd: every second ring a hole), against GEOS's area and intersection of the
// same rings as multipolygons. Aim: at least as fast as GEOS. Measured (release, two cores, CPU
// time, medians of three, a heavily loaded machine): InArea 12.2 ms and Overlap 11.7 ms against
// GEOS's intersection and area 13.6 ms (0.90x and 0.86x; before the rounding by cells and the
// measuring without outlines 23.6 and 22.3 ms against 7.1 ms, 3.3x). AreaSize 1.15 ms against
// GEOS's area 0.044 ms: GEOS sums the rings of a polygon it trusts to be valid, ours first makes
// sure that no two edges cross or come within a pixel (rings apart are then summed directly on
// the grid; before, a sweep: 1.5 ms against 0.038 ms).
// Each pair is BM_<Case> (ours) and BM_<Case>_Geos with what GEOS does for the same question:
// the area against GEOSArea (the area a caller asks for; GEOS trusts the rings, ours makes sure
// no edges cross), InArea against GEOS's intersection and the two areas, SaveToData and
// LoadFromData against the WKB writer and reader. Overlap is InArea reached through the object's
// interface and has no twin. tools/bench-ratios gives the ratios.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "base/R_Polyline.h"
#include "base/T_Xml.h"
#include "objects/R_DisplayParts.h"
#include "objects/R_GrfAttr.h"
#include "objects/R_ObjFactory.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjDimension.h"
#include "objects/T_PileElement.h"

#ifdef KORVI_BENCH_GEOS
#include <geos_c.h>
#endif

using namespace korvi;

namespace {

// A polyline or area kind with its display and description parts, as the kinds store them.
class TBenchShape : public TGrfObject {
public:
  explicit TBenchShape(TGrfKind K = 2) : FKindCode(K) { Clear(); }
  void Clear() override {
    TGrfObject::Clear();
    FIdt.Kind = FKindCode;
  }
  std::string ClassName() override { return FKindCode == 2 ? "TObjLine" : "TObjArea"; }
  void ClearDescription() override { E.clear(); }
  void ClearDisplay() override { Color = 0; }
  TGrfAttrKinds AttrKinds() override { return AttrKindsOfKind(FKindCode); }
  TMapRectF Rect(float Angle) override { return ElementsRect(E, Angle); }
  void DrawBody(IMapCanvas*, const TGrfDrawCfg&, TDrawMode) override {}
  void DrawSample(IMapCanvas*) override {}
  TLines BasicContour() override { return E; }
  double InArea(const TLines&) override { return 0; }
  double Overlap(const Ref<IGrfObject>&) override { return 0; }
  TPileElements AsPileElements() override { return {}; }
  void LoadDisplay(TGrfReader& R) override {
    ReadPartVersion(R);
    Color = R.U16();
    Width = R.MapSize();
  }
  void SaveDisplay(TGrfWriter& W) override {
    W.U8(1);
    W.U16(Color);
    W.MapSize(Width);
  }
  void LoadDescription(TGrfReader& R) override {
    ReadPartVersion(R);
    E = ReadElements(R, false, "linie", "body");
  }
  void SaveDescription(TGrfWriter& W) override {
    W.U8(1);
    WriteElements(W, E);
  }
  TLines E;
  std::uint16_t Color = 0;
  TMapSize Width{0.5, muPoint};

protected:
  Ref<IMapObject> NewInstance() override { return Ref<IMapObject>(new TBenchShape(FKindCode)); }
  bool ExistDisplay() override { return Color != 0; }
  bool ExistDescription() override { return !E.empty(); }

private:
  TGrfKind FKindCode;
};

struct TData {
  std::vector<Ref<IGrfObject>> Objects;
  std::vector<TLines> Geometry;  // what GEOS gets: the same points (a dimension's contour)
  std::vector<bool> IsArea;
};

const TData& Data() {
  static const TData data = [] {
    RegisterMapObjectClass(2, [] { return Ref<IMapObject>(new TBenchShape(2)); });
    RegisterMapObjectClass(3, [] { return Ref<IMapObject>(new TBenchShape(3)); });
    TData d;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> pos(0, 20000), step(-20, 20);
    std::uniform_int_distribution<int> points(2, 24);
    const int count = 1000000;
    d.Objects.reserve(count);
    for (int i = 0; i < count; ++i) {
      const TMapCoordF start{700000 + pos(rng), 1000000 + pos(rng)};
      const int kind = i % 5;  // 3 lines, 1 area, 1 dimension
      if (kind == 4) {
        Ref<TObjDimension> dim(new TObjDimension());
        dim->SetPointA(start);
        dim->SetPointB(TMapCoordF{start.Y + 10 + step(rng), start.X + step(rng)});
        dim->SetLeaderDistance(2.5f);
        dim->SetNumber(i);
        d.Geometry.push_back(dim->BasicContour());
        d.IsArea.push_back(false);
        d.Objects.push_back(Ref<IGrfObject>(dim));
        continue;
      }
      Ref<TBenchShape> s(new TBenchShape(kind == 3 ? 3 : 2));
      TDynCoordFArray l{start};
      const int n = kind == 3 ? std::max(4, points(rng)) : points(rng);
      for (int k = 1; k < n; ++k) l.push_back(TMapCoordF{l.back().Y + step(rng), l.back().X + step(rng)});
      s->E = TLines{l};
      s->Color = static_cast<std::uint16_t>(i % 120);
      s->SetNumber(i);
      if (i % 3 == 0) s->SetLabelText(0, "Strom č. " + std::to_string(i));
      if (i % 7 == 0) s->SetAppData("Druh", "Tilia cordata");
      d.Geometry.push_back(s->E);
      d.IsArea.push_back(kind == 3);
      d.Objects.push_back(Ref<IGrfObject>(s));
    }
    return d;
  }();
  return data;
}

std::vector<TGrfFileRec>& Rows() {
  static std::vector<TGrfFileRec> rows;
  return rows;
}

void BM_SaveToData(benchmark::State& state) {
  const TData& d = Data();
  std::vector<TGrfFileRec>& rows = Rows();
  rows.assign(d.Objects.size(), TGrfFileRec{});
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (std::size_t i = 0; i < d.Objects.size(); ++i) {
      d.Objects[i]->SaveToData(rows[i]);
      bytes += static_cast<std::size_t>(rows[i].Data->GetSize());
    }
  }
  state.counters["objects"] = static_cast<double>(d.Objects.size());
  state.counters["MB"] = bytes / 1e6;
}

void BM_LoadFromData(benchmark::State& state) {
  const TData& d = Data();
  std::vector<TGrfFileRec>& rows = Rows();
  if (rows.size() != d.Objects.size()) {
    rows.assign(d.Objects.size(), TGrfFileRec{});
    for (std::size_t i = 0; i < d.Objects.size(); ++i) d.Objects[i]->SaveToData(rows[i]);
  }
  std::string log;
  for (auto _ : state) {
    for (const auto& rec : rows) {
      Ref<IMapObject> o = CreateMapObjectByKind(rec.Idt.Kind);
      if (!o->LoadFromData(rec, log)) state.SkipWithError("a row did not read");
      benchmark::DoNotOptimize(o.get());
    }
  }
  state.counters["objects"] = static_cast<double>(rows.size());
}

#ifdef KORVI_BENCH_GEOS
GEOSContextHandle_t Geos() {
  static GEOSContextHandle_t h = GEOS_init_r();
  return h;
}

GEOSGeometry* ToGeos(const TLines& L, bool Area) {
  const TDynCoordFArray& c = L[0];
  std::vector<double> xy;
  xy.reserve(c.size() * 2 + 2);
  for (const auto& p : c) {
    xy.push_back(p.X);
    xy.push_back(p.Y);
  }
  if (Area) {
    xy.push_back(c[0].X);
    xy.push_back(c[0].Y);
  }
  GEOSCoordSequence* s = GEOSCoordSeq_copyFromBuffer_r(Geos(), xy.data(), xy.size() / 2, 0, 0);
  if (!Area) return GEOSGeom_createLineString_r(Geos(), s);
  return GEOSGeom_createPolygon_r(Geos(), GEOSGeom_createLinearRing_r(Geos(), s), nullptr, 0);
}

struct TGeosData {
  std::vector<GEOSGeometry*> Geometry;
  std::vector<std::vector<unsigned char>> Wkb;
};

TGeosData& GeosData() {
  static TGeosData g = [] {
    TGeosData r;
    const TData& d = Data();
    r.Geometry.reserve(d.Geometry.size());
    for (std::size_t i = 0; i < d.Geometry.size(); ++i) r.Geometry.push_back(ToGeos(d.Geometry[i], d.IsArea[i]));
    r.Wkb.resize(d.Geometry.size());
    return r;
  }();
  return g;
}

void BM_SaveToData_Geos(benchmark::State& state) {
  TGeosData& g = GeosData();
  GEOSWKBWriter* w = GEOSWKBWriter_create_r(Geos());
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (std::size_t i = 0; i < g.Geometry.size(); ++i) {
      std::size_t n = 0;
      unsigned char* b = GEOSWKBWriter_write_r(Geos(), w, g.Geometry[i], &n);
      g.Wkb[i].assign(b, b + n);
      GEOSFree_r(Geos(), b);
      bytes += n;
    }
  }
  GEOSWKBWriter_destroy_r(Geos(), w);
  state.counters["objects"] = static_cast<double>(g.Geometry.size());
  state.counters["MB"] = bytes / 1e6;
}

void BM_LoadFromData_Geos(benchmark::State& state) {
  TGeosData& g = GeosData();
  if (g.Wkb[0].empty()) {
    GEOSWKBWriter* w = GEOSWKBWriter_create_r(Geos());
    for (std::size_t i = 0; i < g.Geometry.size(); ++i) {
      std::size_t n = 0;
      unsigned char* b = GEOSWKBWriter_write_r(Geos(), w, g.Geometry[i], &n);
      g.Wkb[i].assign(b, b + n);
      GEOSFree_r(Geos(), b);
    }
    GEOSWKBWriter_destroy_r(Geos(), w);
  }
  GEOSWKBReader* r = GEOSWKBReader_create_r(Geos());
  for (auto _ : state) {
    for (const auto& wkb : g.Wkb) {
      GEOSGeometry* geom = GEOSWKBReader_read_r(Geos(), r, wkb.data(), wkb.size());
      benchmark::DoNotOptimize(geom);
      GEOSGeom_destroy_r(Geos(), geom);
    }
  }
  GEOSWKBReader_destroy_r(Geos(), r);
  state.counters["objects"] = static_cast<double>(g.Wkb.size());
}
#endif

// 5 000 000 element records of a pile table: mostly short lines, some areas, texts and points.
struct TPileData {
  std::vector<std::uint8_t> Bytes;
  std::vector<std::uint8_t> Kinds;
};

const TPileData& PileData() {
  static const TPileData p = [] {
    TPileData d;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> pos(0, 20000), step(-5, 5);
    TGrfWriter w(d.Bytes);
    const int count = 5000000;
    d.Kinds.reserve(count);
    for (int i = 0; i < count; ++i) {
      const TMapCoordF s{700000 + pos(rng), 1000000 + pos(rng)};
      Ref<IPileElement> e;
      switch (i % 10) {
        case 0: {
          Ref<IPileArea> a = QueryInterface<IPileArea>(CreatePileElement(pkArea));
          a->SetDescription(TLines{TDynCoordFArray{s, {s.Y + 3, s.X}, {s.Y + 3, s.X + 3}, {s.Y, s.X + 3}}});
          e = Ref<IPileElement>(a);
          break;
        }
        case 1: {
          Ref<IPileText> t = QueryInterface<IPileText>(CreatePileElement(pkText));
          t->SetOrigin(s);
          t->SetText("1234/5");
          e = Ref<IPileElement>(t);
          break;
        }
        case 2: {
          Ref<IPilePoint> p = QueryInterface<IPilePoint>(CreatePileElement(pkPoint));
          p->SetOrigin(s);
          p->SetDefNumber(3);
          e = Ref<IPileElement>(p);
          break;
        }
        default: {
          Ref<IPileLine> l = QueryInterface<IPileLine>(CreatePileElement(pkLine));
          l->SetDescription(TDynCoordFArray{s, {s.Y + step(rng), s.X + step(rng)}, {s.Y + step(rng), s.X + step(rng)}});
          e = Ref<IPileElement>(l);
          break;
        }
      }
      e->SetNumber(i);
      e->WriteToData(w);
      d.Kinds.push_back(e->Kind());
    }
    return d;
  }();
  return p;
}

void BM_PileRead(benchmark::State& state) {
  const TPileData& d = PileData();
  // One reused element per kind, as the pile file reads its groups.
  Ref<IPileElement> elements[9];
  for (std::uint8_t k : {1, 2, 5, 8}) elements[k] = CreatePileElement(k);
  for (auto _ : state) {
    TGrfReader r(d.Bytes.data(), d.Bytes.size());
    for (std::uint8_t k : d.Kinds) {
      IPileElement* e = elements[k].get();
      e->Clear();
      e->SetLevel(1);
      e->ReadFromData(r, 2);
    }
    if (!r.AtEnd()) state.SkipWithError("the records were not read whole");
  }
  state.counters["elements"] = static_cast<double>(d.Kinds.size());
  state.counters["MB"] = d.Bytes.size() / 1e6;
}

}  // namespace

// 20 nested rings of 500 vertices around Centre, each a little wavy, 4 m apart.
TLines NestedRings(const TMapCoordF& Centre) {
  TLines r;
  for (int k = 0; k < 20; ++k) {
    TDynCoordFArray ring;
    const double radius = 100 - 4.0 * k;
    for (int i = 0; i < 500; ++i) {
      const double t = 2 * 3.14159265358979 * i / 500;
      const double rr = radius + 0.8 * std::sin(7 * t + k);
      ring.push_back(TMapCoordF{Centre.Y + rr * std::sin(t), Centre.X + rr * std::cos(t)});
    }
    r.push_back(ring);
  }
  return r;
}

struct TAreaPair {
  Ref<tObjArea> A, B;
};

const TAreaPair& Areas() {
  static const TAreaPair p = [] {
    TAreaPair r;
    r.A = Ref<tObjArea>(new tObjArea());
    r.B = Ref<tObjArea>(new tObjArea());
    r.A->SetElements(NestedRings(TMapCoordF{700000, 1100000}));
    r.B->SetElements(NestedRings(TMapCoordF{700037.3, 1100021.9}));
    return r;
  }();
  return p;
}

void BM_AreaSize(benchmark::State& state) {
  const TAreaPair& p = Areas();
  for (auto _ : state) benchmark::DoNotOptimize(p.A->AreaSize());
  state.counters["vertices"] = p.A->TotalCoordCount();
}

void BM_InArea(benchmark::State& state) {
  const TAreaPair& p = Areas();
  const TLines b = p.B->Elements();
  for (auto _ : state) benchmark::DoNotOptimize(p.A->InArea(b));
}

void BM_Overlap(benchmark::State& state) {
  const TAreaPair& p = Areas();
  const Ref<IGrfObject> b(p.B);
  for (auto _ : state) benchmark::DoNotOptimize(p.A->Overlap(b));
}

// The XML description of a line of N vertices read back (ReadXmlElements): each vertex's child
// is taken in one pass over the element's children, so the time grows with N (Complexity reports
// the fit); a look-up of each vertex by its number passed over all the vertices before it.
// Measured (dev build, -Og, three cores shared with other builds, CPU time): 5.7 ms for 1 024
// vertices, 22 ms for 4 096, 92 ms for 16 384, 375 ms for 65 535; the fit is linear (RMS 1 %).
void BM_XmlElementsRead(benchmark::State& state) {
  TDynCoordFArray line(static_cast<std::size_t>(state.range(0)));
  for (std::size_t i = 0; i < line.size(); ++i) line[i] = TMapCoordF{1000.0 + static_cast<double>(i) * 0.001, 2000};
  Ref<IXmlNode> desc(new TXmlNode("description"));
  WriteXmlElements(desc, TLines{line});
  for (auto _ : state) benchmark::DoNotOptimize(ReadXmlElements(desc));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_XmlElementsRead)->RangeMultiplier(4)->Range(1024, 65535)->Complexity()->Unit(benchmark::kMillisecond);

#ifdef KORVI_BENCH_GEOS
// The rings as GEOS takes the even-odd area: polygons of a ring and the hole inside it.
GEOSGeometry* NestedToGeos(const TLines& Rings) {
  auto ring = [](const TDynCoordFArray& R) {
    std::vector<double> xy;
    for (std::size_t i = 0; i <= R.size(); ++i) {
      xy.push_back(R[i % R.size()].X);
      xy.push_back(R[i % R.size()].Y);
    }
    return GEOSGeom_createLinearRing_r(Geos(), GEOSCoordSeq_copyFromBuffer_r(Geos(), xy.data(), xy.size() / 2, 0, 0));
  };
  std::vector<GEOSGeometry*> polys;
  for (std::size_t k = 0; k + 1 < Rings.size(); k += 2) {
    GEOSGeometry* hole = ring(Rings[k + 1]);
    polys.push_back(GEOSGeom_createPolygon_r(Geos(), ring(Rings[k]), &hole, 1));
  }
  return GEOSGeom_createCollection_r(Geos(), GEOS_MULTIPOLYGON, polys.data(), static_cast<unsigned>(polys.size()));
}

void BM_AreaSize_Geos(benchmark::State& state) {
  GEOSGeometry* a = NestedToGeos(Areas().A->Elements());
  double area = 0;
  for (auto _ : state) {
    GEOSArea_r(Geos(), a, &area);
    benchmark::DoNotOptimize(area);
  }
  state.counters["area"] = area;
  state.counters["ours"] = Areas().A->AreaSize();
  GEOSGeom_destroy_r(Geos(), a);
}

// InArea and Overlap in GEOS's terms: the area of the intersection over the own area.
void BM_InArea_Geos(benchmark::State& state) {
  GEOSGeometry* a = NestedToGeos(Areas().A->Elements());
  GEOSGeometry* b = NestedToGeos(Areas().B->Elements());
  double share = 0;
  for (auto _ : state) {
    GEOSGeometry* i = GEOSIntersection_r(Geos(), a, b);
    double ai = 0, aa = 0;
    GEOSArea_r(Geos(), i, &ai);
    GEOSArea_r(Geos(), a, &aa);
    share = ai / aa;
    GEOSGeom_destroy_r(Geos(), i);
  }
  state.counters["share"] = share;
  state.counters["ours"] = Areas().A->InArea(Areas().B->Elements());
  GEOSGeom_destroy_r(Geos(), a);
  GEOSGeom_destroy_r(Geos(), b);
}
#endif

// The area of the nested rings: ours AreaSize (the object's rings copied and closed, proved simple
// and apart from one another, each ring's nesting found, the even-odd area summed), GEOS GEOSArea
// of the same rings as polygons with holes, the nesting given by the fixture as a GEOS user's
// stored polygons hold it, and not checked. Both return the same area (the counters).
// aim: 1.5
BENCHMARK(BM_AreaSize)->Unit(benchmark::kMillisecond);
#ifdef KORVI_BENCH_GEOS
BENCHMARK(BM_AreaSize_Geos)->Unit(benchmark::kMillisecond);
#endif
// The share of one area inside the other: ours InArea (the crossing's area measured without its
// outline, over the own area), GEOS the intersection made, its area and the own area.
// aim: 1.0
BENCHMARK(BM_InArea)->Unit(benchmark::kMillisecond);
#ifdef KORVI_BENCH_GEOS
BENCHMARK(BM_InArea_Geos)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_Overlap)->Unit(benchmark::kMillisecond);
// 1 000 000 objects written to their stored rows, against the same geometry written as WKB into
// vectors that keep their memory from round to round, as the rows do.
// aim: 1.0
BENCHMARK(BM_SaveToData)->Unit(benchmark::kMillisecond)->Iterations(3);
#ifdef KORVI_BENCH_GEOS
BENCHMARK(BM_SaveToData_Geos)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif
// The same rows read back into objects, against the WKB read back into GEOS geometries.
// aim: 1.0
BENCHMARK(BM_LoadFromData)->Unit(benchmark::kMillisecond)->Iterations(3);
#ifdef KORVI_BENCH_GEOS
BENCHMARK(BM_LoadFromData_Geos)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif
BENCHMARK(BM_PileRead)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
