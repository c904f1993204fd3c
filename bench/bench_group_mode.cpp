// The group editing mode on a group of 1 000 members in a 1920 × 1080 map window at 1:1 000.
//
//   BM_GroupRelease/1000   one click's release: the members drawn one by one, topmost first, on a
//                          transparent bitmap of the window's size until the pixels under the
//                          pointer answer (the click lands on the lowest member, so all of them
//                          are drawn; a first click checks that it hits); ours alone, aim under
//                          100 ms
//   BM_GroupClip/N         the area operation of a clip: the intersection of N areas of 40
//                          vertices each with one clip area of 64 vertices
//   BM_GroupClip_Geos/N    GEOS: the same polygons built and intersected with GEOSIntersection
//                          (both sides build the rings they are handed and return the outlines of
//                          the result; neither measures its area)

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "base/R_AreaQuery.h"
#include "bench/QtBenchMain.h"
#include "mapview/I_MapViewMgrs.h"
#include "mapview/T_MapWindow.h"
#include "objects/I_ObjServices.h"
#include "modes/edit/O_EditGroup.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjGroup.h"
#include "objects/T_ObjLine.h"
#include "ui/I_MapInterface.h"

#ifdef KORVI_BENCH_GEOS
#include <geos_c.h>
#endif

using namespace korvi;

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;
constexpr TMapCoordF Centre{737500, 1042500};

TDynCoordFArray Polygon(const TMapCoordF& C, double R, int N, double Phase) {
  TDynCoordFArray ring;
  for (int i = 0; i <= N; ++i) {
    const double a = Phase + 2 * 3.14159265358979323846 * (i % N) / N;
    const double r = R * (1 + 0.15 * std::sin(5 * a));
    ring.push_back(TMapCoordF{C.Y + r * std::cos(a), C.X + r * std::sin(a)});
  }
  return ring;
}

// The object model draws only where the registry offers a paint manager and a graphic-object
// cache (else every member returns at once and the release measures nothing): the two smallest
// ones. No palette: the members draw in the canvas's error colour, which the hit test sets opaque.
class TBenchPaint : public virtual IPaintMgr, public virtual TInterfacedObject {
public:
  THighLightedCfg DisplaySelected() override { return {}; }
  THighLightedCfg DisplayIdent() override { return {}; }
  THighLightedCfg DisplayLocalization() override { return {}; }
};

class TBenchGrfCache : public virtual IGRFCache, public virtual TInterfacedObject {
public:
  Ref<IInterface> CreateDefinition(TLayerType, const TJivFullName&, TGrfKind) override { return nullptr; }
  Ref<IInterface> CreateNumberedDefinition(TLayerType, const TJivFullName&, std::int32_t, TGrfKind) override {
    return nullptr;
  }
};

class TBenchRegistry : public TMapViewMgrsSlots, public virtual IMapObjServices {
public:
  Ref<ILayerMgr> Layers() override { return nullptr; }
  Ref<IPaintMgr> Paint() override { return FPaint; }
  Ref<IGRFCache> GRFCache() override { return FCache; }
  Ref<ISysAdminMgr> SysAdmin() override { return nullptr; }
  Ref<IProcessControlMgr> ProcessControl() override { return TMapViewMgrsSlots::ProcessControl(); }

private:
  Ref<IPaintMgr> FPaint = MakeRef<TBenchPaint>();
  Ref<IGRFCache> FCache = MakeRef<TBenchGrfCache>();
};

// The registry with one map window and the group mode editing 1 000 short lines spread over it;
// member 0's middle is the window's centre.
struct TScene {
  TScene() : Reg(MakeRef<TBenchRegistry>()) {
    SetMapInterface(Reg);
    Window = std::make_unique<TMapWindow>(0);
    Window->resize(Width, Height);
    Window->GetProjection()->SetClientWidth(Width);
    Window->GetProjection()->SetClientHeight(Height);
    Window->GetProjection()->SetProjection(96, Centre, 1000, 0);
    Mode = QueryInterface<TOmEditGroup>(ModeClass<TOmEditGroup>("TOmEditGroup").Create(omEditGroup, ModeNoAction));
    Ref<tObjGroup> g(new tObjGroup());
    for (int i = 0; i < 1000; ++i) {
      const TMapCoordF at = i == 0 ? Centre : TMapCoordF{Centre.Y - 200 + (i * 37) % 400, Centre.X - 120 + (i * 53) % 240};
      Ref<TObjLine> l(new TObjLine());
      l->SetElements(TLines{TDynCoordFArray{TMapCoordF{at.Y - 3, at.X - 0.5}, TMapCoordF{at.Y + 3, at.X + 0.5}}});
      g->ObjectAdd(Ref<IGrfObject>(l));
    }
    Mode->SetGrfObject(Ref<IGrfObject>(g));
    Mode->SignalActivate(false);
  }
  ~TScene() {
    Mode = nullptr;
    Window.reset();
    SetMapInterface(nullptr);
  }
  Ref<TBenchRegistry> Reg;
  std::unique_ptr<TMapWindow> Window;
  Ref<TOmEditGroup> Mode;
};

void BM_GroupRelease(benchmark::State& state) {
  TScene s;
  // The click must find member 0 below all the others, or the release measures a miss.
  s.Mode->PointingDeviceDown(s.Window.get(), Centre, true);
  s.Mode->PointingDeviceUp(s.Window.get(), Centre, true);
  if (s.Mode->WorkCount() != 1) {
    state.SkipWithError("the click at the centre found no member");
    return;
  }
  for (auto _ : state) {
    // Shift clicks never cycle: every release is a fresh hit test.
    s.Mode->PointingDeviceDown(s.Window.get(), Centre, true);
    s.Mode->PointingDeviceUp(s.Window.get(), Centre, true);
  }
  if (s.Mode->ObjectCount() != 1000) state.SkipWithError("members lost");
  state.counters["selected"] = static_cast<double>(s.Mode->WorkCount());
}
// aim: 100 ms
BENCHMARK(BM_GroupRelease)->Arg(1000)->Unit(benchmark::kMillisecond);

std::vector<TDynCoordFArray> Members(int N) {
  std::vector<TDynCoordFArray> out;
  for (int i = 0; i < N; ++i)
    out.push_back(Polygon(TMapCoordF{Centre.Y + (i % 20) * 3.0 - 30, Centre.X + (i / 20) * 3.0 - 30}, 2.5, 40, i * 0.1));
  return out;
}

void BM_GroupClip(benchmark::State& state) {
  const std::vector<TDynCoordFArray> members = Members(static_cast<int>(state.range(0)));
  const TLines clip{Polygon(Centre, 25, 64, 0.3)};
  std::size_t kept = 0;
  for (auto _ : state) {
    kept = 0;
    for (const TDynCoordFArray& m : members) kept += AreasCrossing(TLines{m}, clip, iaoIntersection).size();
    benchmark::DoNotOptimize(kept);
  }
  state.counters["pieces"] = static_cast<double>(kept);
}
// aim: 1.5
BENCHMARK(BM_GroupClip)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

#ifdef KORVI_BENCH_GEOS
GEOSContextHandle_t Geos() {
  static GEOSContextHandle_t h = GEOS_init_r();
  return h;
}

GEOSGeometry* GeosPolygon(const TDynCoordFArray& R) {
  const unsigned n = static_cast<unsigned>(R.size());
  GEOSCoordSequence* seq = GEOSCoordSeq_create_r(Geos(), n, 2);
  for (unsigned k = 0; k < n; ++k) GEOSCoordSeq_setXY_r(Geos(), seq, k, R[k].Y, R[k].X);
  return GEOSGeom_createPolygon_r(Geos(), GEOSGeom_createLinearRing_r(Geos(), seq), nullptr, 0);
}

void BM_GroupClip_Geos(benchmark::State& state) {
  const std::vector<TDynCoordFArray> members = Members(static_cast<int>(state.range(0)));
  const TDynCoordFArray clipRing = Polygon(Centre, 25, 64, 0.3);
  std::size_t kept = 0;
  for (auto _ : state) {
    kept = 0;
    GEOSGeometry* clip = GeosPolygon(clipRing);
    for (const TDynCoordFArray& m : members) {
      GEOSGeometry* a = GeosPolygon(m);
      GEOSGeometry* r = GEOSIntersection_r(Geos(), a, clip);
      if (r) {
        kept += GEOSisEmpty_r(Geos(), r) ? 0 : static_cast<std::size_t>(GEOSGetNumGeometries_r(Geos(), r));
        GEOSGeom_destroy_r(Geos(), r);
      }
      GEOSGeom_destroy_r(Geos(), a);
    }
    GEOSGeom_destroy_r(Geos(), clip);
    benchmark::DoNotOptimize(kept);
  }
  state.counters["pieces"] = static_cast<double>(kept);
}
BENCHMARK(BM_GroupClip_Geos)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) { return korvi::RunQtBenchmarks(argc, argv); }
