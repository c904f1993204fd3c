// A hit-test click of the definition editor on a definition of 500 elements seen in a map window
// of 1920 x 1080 pixels, against QPainterPath::intersects on the same objects. A click asks which
// elements meet a small square around the pointer (the dispatcher's normal sensitivity), the
// top-most first. Ours draws each element in the mask look onto a bitmap that covers the square
// and looks for a drawn pixel there; the peer builds each element's path in window pixels, strokes
// it one pixel wide and asks whether it intersects the square. Before timing, both must find the
// same elements.
#include <benchmark/benchmark.h>

#include <QPainterPath>
#include <QPainterPathStroker>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/QtBenchMain.h"
#include "mapview/I_MapViewMgrs.h"
#include "mapview/T_MapProjection.h"
#include "objects/I_ObjServices.h"
#include "objects/T_ObjLine.h"
#include "objects/defeditor/ObjDefDlg.h"
#include "objects/nonvisual/R_NVClasses.h"

namespace korvi {
namespace {

constexpr int W = 1920;
constexpr int H = 1080;
constexpr int Elements = 500;

class TRegistry : public TMapViewMgrsSlots, public TObjServicesSlots {
public:
  Ref<IMapGUI> GUI() override { return TMapViewMgrsSlots::GUI(); }
  Ref<ICfgMgr> Cfg() override { return TMapViewMgrsSlots::Cfg(); }
  Ref<IDbToolsMgr> DbTools() override { return TMapViewMgrsSlots::DbTools(); }
  Ref<IProcessControlMgr> ProcessControl() override { return TMapViewMgrsSlots::ProcessControl(); }
};

class TObjPaint : public virtual IPaintMgr, public virtual TInterfacedObject {
public:
  THighLightedCfg DisplaySelected() override { return {}; }
  THighLightedCfg DisplayIdent() override { return {}; }
  THighLightedCfg DisplayLocalization() override { return {}; }
};

// Drawing asks for a graphic-object cache; the definition's elements need nothing of it.
class TCache : public virtual IGRFCache, public virtual TInterfacedObject {
public:
  Ref<IInterface> CreateDefinition(TLayerType, const TJivFullName&, TGrfKind) override { return nullptr; }
  Ref<IInterface> CreateNumberedDefinition(TLayerType, const TJivFullName&, std::int32_t, TGrfKind) override {
    return nullptr;
  }
};

struct TFixture {
  Ref<TRegistry> Registry;
  TObjDefDlg* Dlg = nullptr;
  Ref<TMapProjection> Pr;
  std::vector<TLines> Lines;
  TMapCoordF Click;

  TFixture() {
    RegisterNVObjectClasses();
    Registry = MakeRef<TRegistry>();
    Registry->SetPaint(Ref<IPaintMgr>(MakeRef<TObjPaint>()));
    Registry->SetGRFCache(Ref<IGRFCache>(MakeRef<TCache>()));
    SetMapInterface(Ref<IMapInterface>(Registry));
    Ref<INVPointDef> def = MakeRef<tObjPointDef>();
    def->SetIdt(TGrfIdt::Make(134, 0, 0, 1));
    def->SetLeft(1), def->SetRight(1), def->SetTop(1), def->SetBottom(1);
    // Polylines of four vertices spread over the 2 m frame (a fixed sequence).
    std::uint32_t seed = 12345;
    auto next = [&] {
      seed = seed * 1103515245u + 12345u;
      return static_cast<double>((seed >> 8) & 0xFFFF) / 65535.0 * 2 - 1;
    };
    for (int i = 0; i < Elements; ++i) {
      TDynCoordFArray e;
      double y = next(), x = next();
      for (int v = 0; v < 4; ++v) {
        e.push_back(TMapCoordF{DefinitionOrigin.Y + y, DefinitionOrigin.X + x});
        y += next() * 0.2;
        x += next() * 0.2;
      }
      auto l = MakeRef<TObjLine>();
      l->SetElements({e});
      l->SetLayerType(ltGrf);
      def->ObjectAdd(l);
      Lines.push_back({e});
    }
    Dlg = new TObjDefDlg(134);
    Dlg->SetObj(def);
    Pr = MakeRef<TMapProjection>(W, H);
    Pr->SetProjection(96, TMapRectF{{DefinitionOrigin.Y - 1.05, DefinitionOrigin.X - 1.05},
                                    {DefinitionOrigin.Y + 1.05, DefinitionOrigin.X + 1.05}, 0},
                      TMapScaleRange{});
    Click = Pr->TransformW2R(QPoint(W / 2 + 37, H / 2 - 21));
  }
  ~TFixture() {
    delete Dlg;
    SetMapInterface(nullptr);
  }
  // The square of a click: the normal sensitivity's pixels around the pointer.
  QRectF ClickSquare() const {
    const double d = SensitivityPixels(2);
    const QPointF c = Pr->TransformR2WF(Click);
    return QRectF(c.x() - d, c.y() - d, 2 * d, 2 * d);
  }
  std::vector<int> Peer() const {
    std::vector<int> hits;
    const QRectF square = ClickSquare();
    QPainterPathStroker stroker;
    stroker.setWidth(1);
    for (int i = Elements - 1; i >= 0; --i) {
      QPainterPath path;
      for (const auto& e : Lines[static_cast<std::size_t>(i)]) {
        path.moveTo(Pr->TransformR2WF(e.front()));
        for (std::size_t v = 1; v < e.size(); ++v) path.lineTo(Pr->TransformR2WF(e[v]));
      }
      if (stroker.createStroke(path).intersects(square)) hits.push_back(i);
    }
    return hits;
  }
};

TFixture*& FixtureSlot() {
  static TFixture* f = nullptr;
  return f;
}

TFixture& Fixture() {
  if (!FixtureSlot()) FixtureSlot() = new TFixture();
  return *FixtureSlot();
}

void BM_DefHitTest(benchmark::State& State) {
  TFixture& f = Fixture();
  const std::vector<int> ours = f.Dlg->FindObjectsAt(f.Pr, f.Click, f.Click);
  if (ours != f.Peer()) {
    std::string text = "the two sides find different elements: ours";
    for (int i : ours) text += " " + std::to_string(i);
    text += ", peer";
    for (int i : f.Peer()) text += " " + std::to_string(i);
    State.SkipWithError(text.c_str());
    return;
  }
  for (auto _ : State) benchmark::DoNotOptimize(f.Dlg->FindObjectsAt(f.Pr, f.Click, f.Click));
  State.counters["hits"] = static_cast<double>(ours.size());
}

void BM_DefHitTest_Qt(benchmark::State& State) {
  TFixture& f = Fixture();
  for (auto _ : State) benchmark::DoNotOptimize(f.Peer());
  State.counters["hits"] = static_cast<double>(f.Peer().size());
}

// aim: 2
BENCHMARK(BM_DefHitTest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DefHitTest_Qt)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvi

int main(int argc, char** argv) {
  return korvi::RunQtBenchmarks(argc, argv, [] {
    delete korvi::FixtureSlot();
    korvi::FixtureSlot() = nullptr;
  });
}
