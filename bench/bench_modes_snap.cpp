// The snap manager with a full cache: 199 999 outline entries (short polylines of four vertices,
// 600 000 segments over two kilometres square, as a dense map at a small scale offers them).
//
// Pairs against GEOS's STRtree, as its users keep one (built once, queried many times):
//   BM_Snap<Kind>          ours: the window's cache filled with the drawn lines (clear, one object
//                          per entry, each line shared) and one snap of that kind at a pointer,
//                          which builds the cache's grid of extents
//   BM_Snap<Kind>_Geos     GEOS: an STRtree of the same vertices or segments built, and the same
//                          answer found through it (nearest item, then the same arithmetic on it)
//   BM_SnapOnly/<kind>     ours: one snap on a cache filled once, its grid kept (the time a right
//                          click waits)
//   BM_SnapOnly_Geos/<kind> GEOS: the same answer through a tree built once and kept
// Kinds: Point (nearest vertex), Nearest (nearer end of the nearest segment), Center (its
// midpoint), Line (the nearest point on it), Cross (its nearest crossing within the tolerance:
// GEOS queries the tolerance square for the crossing segments), Intersection and Interpolation
// (both steps of the constructions: two nearest segments or vertices and their result). The
// object origin is no search of the cache (the window's identification table answers it).
//
// The go-far follow of a boundary against the same walk over GEOS's STRtree: see BM_FollowGoFar.
//
// Ours alone:
//   BM_SnapOnlyWithModes/<kind> the same with the stored settings (the running modes' outlines
//                          offered: each snap adds them to the cache and takes them out again)
//   BM_Redraw/0, /1        a redraw of the same lines through the map window canvas without and
//                          with the snap manager filling its cache
//
// Aims: the fill with its first snap within 2x of GEOS's build with its first query; one snap on
// the kept cache within 10x of a query of GEOS's kept tree (ours keeps the drawn lines as the
// redraw hands them, a grid over their extents, and asks each object's layer whether it snaps).
//
// Measured (release, pinned to two cores shared with other helpers' builds and benchmarks, load
// average 12-19 on eight cores, tools/bench-ratios with five interleaved process runs a side,
// medians): the pairs 0.02x-0.04x of GEOS (ours 17-68 ms wall, 17-21 ms processor; GEOS 0.46-3.1 s
// wall, mostly building its tree). A snap alone on the full cache 1.1-1.7 ms (vertex, ends,
// midpoint, line) and 2.2-3.2 ms (crossing and the two-step constructions, which search twice).
// The extents kept apart from the entries halved the snap alone (2.5-2.9 -> 1.2-1.4 ms, the
// crossing 5.1 -> 2.6 ms, three interleaved runs of each build), and the cache's own reused
// object records halved the cost of filling it: a redraw of the 199 999 lines without the cache
// 367-379 ms, with it 465 -> 428 ms (processor time, medians of five interleaved runs).
// The grid over the extents (31.12.2026): a snap alone on the full cache went from 1.0-2.2 ms
// (every extent passed) to 0.6-1.8 us (the cells around the pointer), against GEOS's kept tree
// 2.3-6.9 us; the fill with its first snap, which now builds the grid, 17-21 -> 22 ms (one run
// each, cores 8 and 9, load 7). With the stored settings (the modes' outlines offered) a snap took
// 875 us more: the outlines were looked for among all entries twice a snap; now the cache is cut
// back to where it was (BM_SnapOnlyWithModes 875 -> 0.6 us, three repetitions, cores 12 and 13).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "base/R_Geom.h"
#include "config/T_MapCfgStorage.h"
#include "mapview/T_MapCanvasWindow.h"
#include "mapview/T_MapProjection.h"
#include "modes/M_Snap.h"
#include "modes/O_Intersection.h"
#include "ui/R_Msg.h"

#ifdef KORVI_BENCH_GEOS
#include <geos_c.h>
#endif

using namespace korvi;

namespace {

// The fullest cache that still snaps: at exactly 200 000 entries the cache counts as overflowed.
constexpr int Entries = TSnapMgr::MaxOutlines - 1;
constexpr TMapCoordF Centre{1000000, 1100000};

struct TScene {
  std::vector<TSharedCoordsI> Lines;
  // The pointers of the snaps, and of the second steps of the constructions, with the view of
  // the window around each first pointer (the user clicks within the view).
  std::vector<TMapCoordF> Pointers, Seconds, PointsFirst, PointsSecond;
  std::vector<Ref<TMapProjection>> Projections;
  TScene() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> at(-1000, 1000), step(-4, 4);
    Lines.reserve(Entries);
    for (int i = 0; i < Entries; ++i) {
      auto l = std::make_shared<TDynCoordIArray>();
      TMapCoordF p{Centre.Y + at(rng), Centre.X + at(rng)};
      for (int k = 0; k < 4; ++k) {
        l->push_back(CoordFToCoordI(p));
        p = TMapCoordF{p.Y + step(rng), p.X + step(rng)};
      }
      Lines.push_back(l);
    }
    // Beside vertices and on segments, so that every kind finds its answer; the second steps on
    // the next segment of the same line (the crossing of the two is their shared vertex) or
    // beside its next vertex.
    auto on = [](const TMapCoordF& A, const TMapCoordF& B, double U) {
      return TMapCoordF{A.Y + U * (B.Y - A.Y) + 0.05, A.X + U * (B.X - A.X) - 0.04};
    };
    for (int i = 0; i < 64; ++i) {
      const TDynCoordIArray& l = *Lines[(i * 7919) % Entries];
      const TMapCoordF a = CoordIToCoordF(l[1]), b = CoordIToCoordF(l[2]), c = CoordIToCoordF(l[3]);
      Pointers.push_back(on(a, b, i % 2 ? 0.03 : 0.4));
      Seconds.push_back(on(b, c, 0.6));
      PointsFirst.push_back(on(a, b, 0.01));
      PointsSecond.push_back(on(b, c, 0.01));
      // 0.1 m a pixel: the tolerance is half a metre.
      auto pr = MakeRef<TMapProjection>(800, 600);
      pr->SetProjection(96, Pointers.back(), 0.1 / 0.0254 * 96, 0);
      Projections.push_back(pr);
    }
  }
};

const TScene& Scene() {
  static const TScene s;
  return s;
}

// A dispatcher for the two-step constructions: their modes on a stack, nothing else.
class TBenchOmd : public virtual IMapOMD, public virtual TInterfacedObject {
public:
  std::vector<Ref<IOperatingMode>> Chain;
  void PointingDeviceEnter(IMapWindow*) override {}
  void PointingDeviceLeave(IMapWindow*) override {}
  void PointingDeviceDown(IMapWindow*, const TMapCoordF&, TMouseButton, TShiftState) override {}
  void PointingDeviceDblClick(IMapWindow*, const TMapCoordF&, TMouseButton, TShiftState) override {}
  void PointingDeviceMove(IMapWindow*, const TMapCoordF&, TShiftState) override {}
  void PointingDeviceUp(IMapWindow*, const TMapCoordF&, TMouseButton, TShiftState) override {}
  void PointingDeviceClick(IMapWindow*, const TMapCoordF&, TMouseButton, TShiftState) override {}
  std::string Hint() override { return {}; }
  int Sensitivity() override { return 2; }
  bool Trim() override { return true; }
  TOperatingModeType ActiveMode() override { return Chain.empty() ? omNone : Chain.back()->GetModeType(); }
  TOperatingModeTypes RunningModes() override { return 0; }
  TWindowHintCfg WindowHint() override { return {}; }
  bool ModeActivate(TOperatingModeType Mode, TDBAction Action) override {
    if (Mode == omIntersection) Chain.push_back(ModeClass<TOMIntersection>("TOMIntersection").Create(Mode, Action));
    if (Mode == omInterpolation) Chain.push_back(ModeClass<TOMInterpolation>("TOMInterpolation").Create(Mode, Action));
    return true;
  }
  bool ModeDeactivate(TOperatingModeType) override {
    if (!Chain.empty()) Chain.pop_back();
    return true;
  }
  bool ModesDeactivate(TOperatingModeTypes) override { return true; }
  void WindowPaint(IMapWindow*, const Ref<IMapCanvas>&) override {}
  bool GetGestureUse(TMapGesture) override { return true; }
  void SkewWheel(bool) override {}
  bool CanViewActive() override { return false; }
  Ref<IOperatingMode> GetRunningMode(TOperatingModeType Mode) override {
    for (auto it = Chain.rbegin(); it != Chain.rend(); ++it)
      if ((*it)->GetModeType() == Mode) return *it;
    return nullptr;
  }
  Ref<IOperatingMode> RunningActiveMode() override { return Chain.empty() ? nullptr : Chain.back(); }
};

// Layers that identify everything, so that acceptance is asked as in the program.
class TBenchLayer : public virtual IViewLayer, public virtual TInterfacedObject {
public:
  bool IsIdent(int, const TSnapInfo&) override { return true; }
  std::string ObjectName(const TSnapInfo&) override { return {}; }
  std::string ObjectName(const Ref<IViewObject>&) override { return {}; }
  Ref<IViewObject> GetObject(const TGrfIdt&) override { return nullptr; }
  int RenderQuality() override { return 0; }
};
class TBenchLayers : public virtual IViewLayerMgr, public virtual TInterfacedObject {
public:
  Ref<IViewLayer> Layer = MakeRef<TBenchLayer>();
  Ref<IViewLayer> GetLayer(TLayerType) override { return Layer; }
  std::vector<TLayerType> GetDrawOrder(int) override { return {ltGrf}; }
  std::uint32_t ValidActiveLayers() override { return 0; }
  Ref<IViewDisplaySettings> DisplaySettings() override { return nullptr; }
  bool GrfIsActiveFile() override { return false; }
  int GrfSelectionCount() override { return 0; }
  void GrfDrawSelect(int, const Ref<IMapCanvas>&) override {}
  Ref<IViewObject> GrfReadObject(const std::string&, std::string&) override { return nullptr; }
};

// The registry with the dispatcher and the layers, installed once.
void EnsureRegistry() {
  static bool done = false;
  if (done) return;
  done = true;
  SetSilentMode(true);
  auto reg = MakeRef<TMapViewMgrsSlots>();
  reg->FOMD = MakeRef<TBenchOmd>();
  reg->FLayers = MakeRef<TBenchLayers>();
  SetMapInterface(reg);
}

// What a redraw hands the cache: per object its entry and its shared line.
void Fill(TSnapMgr& Snap) {
  const TScene& s = Scene();
  Snap.OutlineClear(0);
  TSnapInfo info{ltGrf, "data.grf", TGrfIdt{}, {}};
  for (int i = 0; i < Entries; ++i) {
    info.Idt.Number = i + 1;
    Snap.ObjectAdd(0, info);
    Snap.OutlineAddShared(0, s.Lines[i], false);
  }
}

Ref<TSnapMgr> NewSnapMgr(TSnapMode Mode) {
  EnsureRegistry();
  auto snap = MakeRef<TSnapMgr>();
  snap->SetSnapMode(Mode);
  snap->SetSnapOnce(Mode);
  return snap;
}

// The pointers of a snap: the first and, for the constructions, the second.
std::pair<TMapCoordF, TMapCoordF> PointersOf(TSnapMode Mode, int Pointer) {
  const TScene& s = Scene();
  const std::size_t i = Pointer % s.Pointers.size();
  if (Mode == smInterpolation) return {s.PointsFirst[i], s.PointsSecond[i]};
  return {s.Pointers[i], s.Seconds[i]};
}

// One snap of the kind; the constructions take their two steps.
TMapCoordF SnapOnce(TSnapMgr& Snap, TSnapMode Mode, int Pointer) {
  const TScene& s = Scene();
  const auto& pr = s.Projections[Pointer % s.Projections.size()];
  const auto [first, second] = PointersOf(Mode, Pointer);
  TSnapInfo info;
  TMapCoordF p;
  Snap.SetSnapOnce(Mode);
  Snap.Snap(0, pr, first, info, p);
  if (Mode == smIntersection || Mode == smInterpolation) Snap.Snap(0, pr, second, info, p);
  return p;
}

void BM_Snap(benchmark::State& state, TSnapMode Mode) {
  auto snap = NewSnapMgr(Mode);
  int i = 0;
  for (auto _ : state) {
    Fill(*snap);
    benchmark::DoNotOptimize(SnapOnce(*snap, Mode, i++));
  }
}

void BM_SnapOnly(benchmark::State& state) {
  const auto mode = static_cast<TSnapMode>(state.range(0));
  auto snap = NewSnapMgr(mode);
  Fill(*snap);
  // The first snap after a redraw builds the grid (timed in BM_Snap); the rest keep it.
  benchmark::DoNotOptimize(SnapOnce(*snap, mode, 0));
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(SnapOnce(*snap, mode, i++));
  state.counters["entries"] = snap->OutlineCount(0);
}

// aim: 2.0
BENCHMARK_CAPTURE(BM_Snap, Point, smPoint)->Unit(benchmark::kMillisecond);
// aim: 2.0
BENCHMARK_CAPTURE(BM_Snap, Nearest, smNearest)->Unit(benchmark::kMillisecond);
// aim: 2.0
BENCHMARK_CAPTURE(BM_Snap, Center, smCenter)->Unit(benchmark::kMillisecond);
// aim: 2.0
BENCHMARK_CAPTURE(BM_Snap, Line, smLine)->Unit(benchmark::kMillisecond);
// aim: 2.0
BENCHMARK_CAPTURE(BM_Snap, Cross, smCross)->Unit(benchmark::kMillisecond);
// aim: 2.0
BENCHMARK_CAPTURE(BM_Snap, Intersection, smIntersection)->Unit(benchmark::kMillisecond);
// aim: 2.0
BENCHMARK_CAPTURE(BM_Snap, Interpolation, smInterpolation)->Unit(benchmark::kMillisecond);
void BM_SnapOnlyWithModes(benchmark::State& state) {
  const auto mode = static_cast<TSnapMode>(state.range(0));
  auto snap = NewSnapMgr(mode);
  snap->LoadConfiguration(MakeRef<TMapCfgStorage>(), "Modes\\Snap");
  if (!snap->GetOperatingModes()) {
    state.SkipWithError("the stored settings offer no modes' outlines");
    return;
  }
  Fill(*snap);
  benchmark::DoNotOptimize(SnapOnce(*snap, mode, 0));
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(SnapOnce(*snap, mode, i++));
  state.counters["entries"] = snap->OutlineCount(0);
}
BENCHMARK(BM_SnapOnlyWithModes)->Arg(smPoint)->Arg(smCross)->Unit(benchmark::kMicrosecond);

// Every kind but the object origin, which asks the window's identification table, not the cache.
// aim: 10.0
BENCHMARK(BM_SnapOnly)->DenseRange(smPoint, smCross)->DenseRange(smIntersection, smInterpolation)->Unit(benchmark::kMicrosecond);

#ifdef KORVI_BENCH_GEOS
GEOSContextHandle_t Geos() {
  static GEOSContextHandle_t h = GEOS_init_r();
  return h;
}

struct TSeg {
  TMapCoordF A, B;
};

double SegDistance(const TMapCoordF& P, const TSeg& S) {
  const double dy = S.B.Y - S.A.Y, dx = S.B.X - S.A.X, len2 = dy * dy + dx * dx;
  double t = len2 == 0 ? 0 : ((P.Y - S.A.Y) * dy + (P.X - S.A.X) * dx) / len2;
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  return std::hypot(P.Y - (S.A.Y + t * dy), P.X - (S.A.X + t * dx));
}

// The tree of the scene's segments (or vertices) with their envelopes, built as a snap needs it.
struct TGeosTree {
  GEOSSTRtree* Tree = nullptr;
  std::vector<TSeg> Items;
  std::vector<GEOSGeometry*> Envelopes;
  explicit TGeosTree(bool Vertices) {
    const TScene& s = Scene();
    Items.reserve(Vertices ? Entries * 4 : Entries * 3);
    for (const auto& l : s.Lines)
      for (std::size_t k = 0; k < l->size(); ++k) {
        const TMapCoordF a = CoordIToCoordF((*l)[k]);
        if (Vertices) {
          Items.push_back({a, a});
        } else if (k + 1 < l->size()) {
          Items.push_back({a, CoordIToCoordF((*l)[k + 1])});
        }
      }
    Tree = GEOSSTRtree_create_r(Geos(), 10);
    Envelopes.reserve(Items.size());
    for (TSeg& it : Items) {
      GEOSGeometry* e = GEOSGeom_createRectangle_r(Geos(), std::min(it.A.Y, it.B.Y), std::min(it.A.X, it.B.X),
                                                   std::max(it.A.Y, it.B.Y), std::max(it.A.X, it.B.X));
      Envelopes.push_back(e);
      GEOSSTRtree_insert_r(Geos(), Tree, e, &it);
    }
  }
  ~TGeosTree() {
    GEOSSTRtree_destroy_r(Geos(), Tree);
    for (GEOSGeometry* e : Envelopes) GEOSGeom_destroy_r(Geos(), e);
  }
  const TSeg* Nearest(const TMapCoordF& P) {
    TSeg probe{P, P};
    GEOSGeometry* g = GEOSGeom_createPointFromXY_r(Geos(), P.Y, P.X);
    const void* r = GEOSSTRtree_nearest_generic_r(
        Geos(), Tree, &probe, g,
        [](const void* a, const void* b, double* d, void*) {
          const TSeg* x = static_cast<const TSeg*>(a);
          const TSeg* y = static_cast<const TSeg*>(b);
          // One of the two is the probe (a point): the distance of the point to the other.
          *d = x->A.Y == x->B.Y && x->A.X == x->B.X ? SegDistance(x->A, *y) : SegDistance(y->A, *x);
          return 1;
        },
        nullptr);
    GEOSGeom_destroy_r(Geos(), g);
    return static_cast<const TSeg*>(r);
  }
};

TMapCoordF GeosSnap(TGeosTree& Tree, TSnapMode Mode, int Pointer) {
  const TMapCoordF mouse = PointersOf(Mode, Pointer).first;
  const double t = 0.5;
  const TSeg* n = Tree.Nearest(mouse);
  if (!n || SegDistance(mouse, *n) >= t) return {};
  switch (Mode) {
    case smPoint:
      return n->A;
    case smNearest:
      return std::hypot(mouse.Y - n->A.Y, mouse.X - n->A.X) < std::hypot(mouse.Y - n->B.Y, mouse.X - n->B.X) ? n->A
                                                                                                            : n->B;
    case smCenter:
      return {(n->A.Y + n->B.Y) / 2, (n->A.X + n->B.X) / 2};
    case smLine: {
      const double dy = n->B.Y - n->A.Y, dx = n->B.X - n->A.X, len2 = dy * dy + dx * dx;
      double u = len2 == 0 ? 0 : ((mouse.Y - n->A.Y) * dy + (mouse.X - n->A.X) * dx) / len2;
      u = u < 0 ? 0 : (u > 1 ? 1 : u);
      // An end within the tolerance wins, the second before the first.
      if (std::hypot(mouse.Y - n->B.Y, mouse.X - n->B.X) < t) return n->B;
      if (std::hypot(mouse.Y - n->A.Y, mouse.X - n->A.X) < t) return n->A;
      return {n->A.Y + u * dy, n->A.X + u * dx};
    }
    case smCross: {
      // The segments whose envelopes meet the tolerance square, crossed with the nearest one.
      struct TQuery {
        const TSeg* S;
        TMapCoordF Mouse;
        double Best;
        TMapCoordF Cross;
      } q{n, mouse, t, {}};
      GEOSGeometry* box = GEOSGeom_createRectangle_r(Geos(), mouse.Y - t, mouse.X - t, mouse.Y + t, mouse.X + t);
      GEOSSTRtree_query_r(
          Geos(), Tree.Tree, box,
          [](void* item, void* data) {
            auto* q = static_cast<TQuery*>(data);
            const TSeg* o = static_cast<const TSeg*>(item);
            if (o == q->S) return;
            const double d1y = q->S->B.Y - q->S->A.Y, d1x = q->S->B.X - q->S->A.X;
            const double d2y = o->B.Y - o->A.Y, d2x = o->B.X - o->A.X;
            const double den = d1y * d2x - d1x * d2y;
            if (den == 0) return;
            const double u = ((o->A.Y - q->S->A.Y) * d2x - (o->A.X - q->S->A.X) * d2y) / den;
            const double v = ((o->A.Y - q->S->A.Y) * d1x - (o->A.X - q->S->A.X) * d1y) / den;
            if (u <= 0 || u >= 1 || v <= 0 || v >= 1) return;
            const TMapCoordF x{q->S->A.Y + u * d1y, q->S->A.X + u * d1x};
            const double d = std::hypot(x.Y - q->Mouse.Y, x.X - q->Mouse.X);
            if (d < q->Best) {
              q->Best = d;
              q->Cross = x;
            }
          },
          &q);
      GEOSGeom_destroy_r(Geos(), box);
      return q.Cross;
    }
    default:
      return {};
  }
}

// The second step of the constructions: the other pointer's nearest segment or vertex, and the
// crossing of the two straight lines or the midpoint of the two vertices.
TMapCoordF GeosTwoSteps(TGeosTree& Tree, TSnapMode Mode, int Pointer) {
  const auto [first, second] = PointersOf(Mode, Pointer);
  const TSeg* a = Tree.Nearest(first);
  const TSeg* b = Tree.Nearest(second);
  if (!a || !b) return {};
  if (Mode == smInterpolation) return {(a->A.Y + b->A.Y) / 2, (a->A.X + b->A.X) / 2};
  const double d1y = a->B.Y - a->A.Y, d1x = a->B.X - a->A.X, d2y = b->B.Y - b->A.Y, d2x = b->B.X - b->A.X;
  const double den = d1y * d2x - d1x * d2y;
  if (den == 0) return {};
  const double u = ((b->A.Y - a->A.Y) * d2x - (b->A.X - a->A.X) * d2y) / den;
  return {a->A.Y + u * d1y, a->A.X + u * d1x};
}

void BM_Snap_Geos(benchmark::State& state, TSnapMode Mode) {
  {
    // Both sides give the same answers (outside the timing): the share of pointers that agree
    // within a millimetre.
    TGeosTree tree(Mode == smPoint || Mode == smInterpolation);
    auto snap = NewSnapMgr(Mode);
    Fill(*snap);
    int same = 0, found = 0;
    for (int k = 0; k < 32; ++k) {
      const TMapCoordF g = Mode == smIntersection || Mode == smInterpolation ? GeosTwoSteps(tree, Mode, k)
                                                                                : GeosSnap(tree, Mode, k);
      const TMapCoordF o = SnapOnce(*snap, Mode, k);
      same += std::hypot(g.Y - o.Y, g.X - o.X) < 0.001;
      found += o.NotNull();
    }
    state.counters["agree"] = same / 32.0;
    state.counters["found"] = found / 32.0;
  }
  int i = 0;
  for (auto _ : state) {
    TGeosTree tree(Mode == smPoint || Mode == smInterpolation);
    benchmark::DoNotOptimize(Mode == smIntersection || Mode == smInterpolation ? GeosTwoSteps(tree, Mode, i)
                                                                               : GeosSnap(tree, Mode, i));
    ++i;
  }
}

// One query of a tree built once and kept, the same answer as BM_SnapOnly's.
void BM_SnapOnly_Geos(benchmark::State& state) {
  const auto mode = static_cast<TSnapMode>(state.range(0));
  TGeosTree tree(mode == smPoint || mode == smInterpolation);
  const bool twoSteps = mode == smIntersection || mode == smInterpolation;
  // GEOS builds the tree at its first query: outside the timing, as our grid's build.
  benchmark::DoNotOptimize(twoSteps ? GeosTwoSteps(tree, mode, 0) : GeosSnap(tree, mode, 0));
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(twoSteps ? GeosTwoSteps(tree, mode, i) : GeosSnap(tree, mode, i));
    ++i;
  }
}

BENCHMARK(BM_SnapOnly_Geos)->DenseRange(smPoint, smCross)->DenseRange(smIntersection, smInterpolation)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Snap_Geos, Point, smPoint)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Snap_Geos, Nearest, smNearest)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Snap_Geos, Center, smCenter)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Snap_Geos, Line, smLine)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Snap_Geos, Cross, smCross)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Snap_Geos, Intersection, smIntersection)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Snap_Geos, Interpolation, smInterpolation)->Unit(benchmark::kMillisecond);
#endif

// --- the go-far follow along a boundary ---------------------------------------------------------
//
// The contour following's go-far walk round a lawn boundary of 5 000 vertices (a closed ring of
// radius 300 m, its vertices 0.38 m apart) in a cache of 199 999 entries (the boundary and 199 998
// of the scene's lines, which lie five kilometres away). Both sides start on the boundary's first
// segment and walk step by step (each step the continuations at the end of the segment walked,
// the first one by its turn taken) until the walk is back at its start, keeping the walked line:
//   BM_FollowGoFar        ours: the snap manager's FollowEdge on the filled cache, as the mode's
//                         go-far loop calls it (its grid built before the timing, as a redraw's
//                         first snap builds it)
//   BM_FollowGoFar_Geos   GEOS: an STRtree of the same segments built once and kept; each step
//                         queries it with the segment's box widened by the tolerance and takes
//                         the same arithmetic on the segments found (ours also asks each entry's
//                         layer whether it snaps, as the program does)
// Aim: within 2x of GEOS.
//
// Measured (release, tools/bench-ratios, five interleaved process runs a side pinned to cores 6
// and 7, load 7-9 on the shared machine, medians): each segment of an outline tried in turn cost
// 10.7 ms against GEOS's 3.0 ms (3.6x); with the runs of a long outline passed by their extents
// and a segment beside the walked one passed before any arithmetic, 4.7 ms against 3.0 ms (1.6x).

constexpr int FollowVertices = 5000;
constexpr double FollowRadius = 300;
const TMapCoordF FollowCentre{Centre.Y + 5000, Centre.X};

TSharedCoordsI FollowRing() {
  static const TSharedCoordsI ring = [] {
    auto l = std::make_shared<TDynCoordIArray>();
    for (int k = 0; k < FollowVertices; ++k) {
      const double a = 2 * 3.141592653589793 * k / FollowVertices;
      l->push_back(CoordFToCoordI(
          TMapCoordF{FollowCentre.Y + FollowRadius * std::sin(a), FollowCentre.X + FollowRadius * std::cos(a)}));
    }
    return TSharedCoordsI(l);
  }();
  return ring;
}

// The first segment of the ring, where both walks start.
TAbscissa FollowStart() {
  const TDynCoordIArray& r = *FollowRing();
  return TAbscissa{CoordIToCoordF(r[0]), CoordIToCoordF(r[1])};
}

void FillFollow(TSnapMgr& Snap) {
  const TScene& s = Scene();
  Snap.OutlineClear(0);
  TSnapInfo info{ltGrf, "data.grf", TGrfIdt{}, {}};
  info.Idt.Number = 1;
  Snap.ObjectAdd(0, info);
  Snap.OutlineAddShared(0, FollowRing(), true);
  for (int i = 1; i < Entries; ++i) {
    info.Idt.Number = i + 1;
    Snap.ObjectAdd(0, info);
    Snap.OutlineAddShared(0, s.Lines[i], false);
  }
}

// The walk of the mode's go-far loop: at most as many steps as the cache holds segments.
template <class TStep>
int FollowWalk(TStep&& Step, int MaxSteps, TDynCoordFArray& Line) {
  TAbscissa a = FollowStart();
  const TMapCoordF start = a.P1;
  Line.clear();
  Line.push_back(a.P1);
  TAbscisses sol;
  int steps = 0;
  for (;;) {
    double len = 0;
    Step(a, len, sol);
    ++steps;
    if (sol.empty()) break;
    a = sol.front();
    Line.push_back(a.P1);
    if (CoordDistance(a.P1, start) < 0.0001 || steps >= MaxSteps) break;
  }
  return steps;
}

void BM_FollowGoFar(benchmark::State& state) {
  auto snap = NewSnapMgr(smLine);
  FillFollow(*snap);
  const int maxSteps = snap->OutlineSegmentCount(0);
  auto step = [&](const TAbscissa& A, double& Len, TAbscisses& Sol) { snap->FollowEdge(0, A, Len, Sol); };
  TDynCoordFArray line;
  // The grid is built by the first search after the fill.
  FollowWalk(step, 1, line);
  int steps = 0;
  for (auto _ : state) {
    steps = FollowWalk(step, maxSteps, line);
    benchmark::DoNotOptimize(line.data());
  }
  state.counters["steps"] = steps;
  state.counters["entries"] = snap->OutlineCount(0);
  if (steps != FollowVertices) state.SkipWithError("the walk did not go once round the boundary");
}
// aim: 2.0
BENCHMARK(BM_FollowGoFar)->Unit(benchmark::kMillisecond);

#ifdef KORVI_BENCH_GEOS
TMapCoordF FollowNearestOnSegment(const TMapCoordF& P, const TMapCoordF& A, const TMapCoordF& B) {
  const double dy = B.Y - A.Y, dx = B.X - A.X;
  const double len2 = dy * dy + dx * dx;
  if (len2 == 0) return A;
  double t = ((P.Y - A.Y) * dy + (P.X - A.X) * dx) / len2;
  t = std::clamp(t, 0.0, 1.0);
  return TMapCoordF{A.Y + t * dy, A.X + t * dx};
}

// The segments of the follow scene in an STRtree, and one step of the walk through it: the same
// candidates, junction and order of turns as the snap manager's FollowEdge.
struct TGeosFollow {
  GEOSSTRtree* Tree = nullptr;
  std::vector<TSeg> Items;
  std::vector<GEOSGeometry*> Envelopes;
  TGeosFollow() {
    const TScene& s = Scene();
    const TDynCoordIArray& ring = *FollowRing();
    Items.reserve(FollowVertices + Entries * 3);
    for (std::size_t k = 0; k < ring.size(); ++k)
      Items.push_back({CoordIToCoordF(ring[k]), CoordIToCoordF(ring[(k + 1) % ring.size()])});
    for (int i = 1; i < Entries; ++i) {
      const TDynCoordIArray& l = *s.Lines[i];
      for (std::size_t k = 0; k + 1 < l.size(); ++k) Items.push_back({CoordIToCoordF(l[k]), CoordIToCoordF(l[k + 1])});
    }
    Tree = GEOSSTRtree_create_r(Geos(), 10);
    Envelopes.reserve(Items.size());
    for (TSeg& it : Items) {
      GEOSGeometry* e = GEOSGeom_createRectangle_r(Geos(), std::min(it.A.Y, it.B.Y), std::min(it.A.X, it.B.X),
                                                   std::max(it.A.Y, it.B.Y), std::max(it.A.X, it.B.X));
      Envelopes.push_back(e);
      GEOSSTRtree_insert_r(Geos(), Tree, e, &it);
    }
  }
  ~TGeosFollow() {
    GEOSSTRtree_destroy_r(Geos(), Tree);
    for (GEOSGeometry* e : Envelopes) GEOSGeom_destroy_r(Geos(), e);
  }
  TGeosFollow(const TGeosFollow&) = delete;
  TGeosFollow& operator=(const TGeosFollow&) = delete;

  void Step(const TAbscissa& A, double& Len, TAbscisses& Lines) {
    constexpr double Tol = 0.002;
    Lines.clear();
    Len = CoordDistance(A.P1, A.P2);
    const double lenA = Len;
    auto add = [&](const TMapCoordF& From, const TMapCoordF& To) {
      if (CoordDistance(From, To) > Tol) Lines.push_back(TAbscissa{From, To});
    };
    GEOSGeometry* box = GEOSGeom_createRectangle_r(Geos(), std::min(A.P1.Y, A.P2.Y) - 2 * Tol,
                                                   std::min(A.P1.X, A.P2.X) - 2 * Tol, std::max(A.P1.Y, A.P2.Y) + 2 * Tol,
                                                   std::max(A.P1.X, A.P2.X) + 2 * Tol);
    struct TFound {
      std::vector<const TSeg*> Segs;
    } found;
    GEOSSTRtree_query_r(
        Geos(), Tree, box, [](void* Item, void* Data) { static_cast<TFound*>(Data)->Segs.push_back(static_cast<const TSeg*>(Item)); },
        &found);
    GEOSGeom_destroy_r(Geos(), box);
    for (const TSeg* s : found.Segs) {
      const TMapCoordF cp = s->A, wp = s->B;
      const double lenCW = CoordDistance(cp, wp);
      if (lenCW == 0) continue;
      const TMapCoordF x = FollowNearestOnSegment(A.P2, cp, wp);
      if (CoordDistance(x, A.P2) < Tol) {
        add(x, cp);
        add(x, wp);
        continue;
      }
      const TMapCoordF y = LinesIntersection(A, TAbscissa{cp, wp});
      if (y.IsNull()) continue;
      const double alongA = StationOnLine(y, A.P1, A.P2);
      const double alongCW = StationOnLine(y, cp, wp);
      if (alongA < Tol || alongA > lenA + Tol || alongCW < -Tol || alongCW > lenCW + Tol) continue;
      add(y, A.P2);
      add(y, cp);
      add(y, wp);
    }
    for (const TAbscissa& l : Lines) Len = std::min(Len, StationOnLine(l.P1, A.P1, A.P2));
    auto removeIf = [&](auto Pred) { Lines.erase(std::remove_if(Lines.begin(), Lines.end(), Pred), Lines.end()); };
    removeIf([&](const TAbscissa& l) { return StationOnLine(l.P1, A.P1, A.P2) > Len + Tol; });
    const TMapCoordF j = CoordAlongSegment(A.P1, A.P2, Len, 0);
    auto turn = [&](const TAbscissa& l) {
      return std::atan2(l.P2.Y - j.Y, l.P2.X - j.X) - std::atan2(A.P1.Y - j.Y, A.P1.X - j.X);
    };
    removeIf([&](const TAbscissa& l) { return NormalizeAngle(turn(l) + 0.0001) < 0.0002; });
    std::stable_sort(Lines.begin(), Lines.end(),
                     [&](const TAbscissa& a, const TAbscissa& b) { return NormalizeAngle(turn(a)) < NormalizeAngle(turn(b)); });
  }
};

void BM_FollowGoFar_Geos(benchmark::State& state) {
  TGeosFollow tree;
  auto step = [&](const TAbscissa& A, double& Len, TAbscisses& Sol) { tree.Step(A, Len, Sol); };
  TDynCoordFArray line;
  // GEOS builds the tree at its first query: outside the timing.
  FollowWalk(step, 1, line);
  const int maxSteps = static_cast<int>(tree.Items.size());
  int steps = 0;
  for (auto _ : state) {
    steps = FollowWalk(step, maxSteps, line);
    benchmark::DoNotOptimize(line.data());
  }
  state.counters["steps"] = steps;
  if (steps != FollowVertices) state.SkipWithError("the walk did not go once round the boundary");
}
BENCHMARK(BM_FollowGoFar_Geos)->Unit(benchmark::kMillisecond);
#endif

// --- a redraw with and without the cache -------------------------------------------------------

void EnsureApp() {
  if (!std::getenv("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char arg0[] = "bench_modes_snap";
  static char* argv[] = {arg0, nullptr};
  if (!QApplication::instance()) new QApplication(argc, argv);
}

void BM_Redraw(benchmark::State& state) {
  EnsureApp();
  EnsureRegistry();
  const bool fill = state.range(0) != 0;
  const TScene& s = Scene();
  QImage map(1920, 1080, QImage::Format_ARGB32_Premultiplied), ident(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  auto snap = MakeRef<TSnapMgr>();
  std::vector<TSnapInfo> table;
  table.reserve(Entries);
  // The lines as a layer holds them, in metres; the window shows the whole scene.
  std::vector<TDynCoordFArray> lines;
  lines.reserve(Entries);
  for (const auto& l : s.Lines) {
    TDynCoordFArray f;
    for (const auto& p : *l) f.push_back(CoordIToCoordF(p));
    lines.push_back(std::move(f));
  }
  for (auto _ : state) {
    map.fill(0xFFFFFFFF);
    ident.fill(0xFF000000);
    table.clear();
    if (fill) snap->OutlineClear(0);
    auto c = MakeRef<TMapCanvasWindow>(TTargetID{twPaint, 0}, map, ident,
                                       [&](const TSnapInfo& i) {
                                         table.push_back(i);
                                         return static_cast<int>(table.size()) - 1;
                                       },
                                       fill ? Ref<ISnapMgr>(snap) : nullptr);
    c->Projection()->SetProjection(96, Centre, 2100.0 / 1920 * 96 / 0.0254, 0);
    c->GetPen()->Assign(dsSolid, TMapSize{1, muPixel}, 0xFF202020u, lcNone, lcwSmall, lchSmall, lcsInner, lcNone,
                        lcwSmall, lchSmall, lcsInner, dcFlat);
    TGrfIdt idt{};
    for (int i = 0; i < Entries; ++i) {
      idt.Number = i + 1;
      c->ObjectBegin(ltGrf, "data.grf", idt, lines[i][0]);
      c->DrawLine(lines[i]);
      c->ObjectEnd();
    }
    c->Flush();
  }
  state.counters["cached"] = snap->OutlineCount(0);
}
BENCHMARK(BM_Redraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
