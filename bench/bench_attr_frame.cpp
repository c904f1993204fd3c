// The graphic attributes frame over a large selection: 10 000 objects of three kinds (lines, areas
// and texts, with colours, widths and descriptions that differ between objects) loaded into the
// frame in one batch, one value of each kind changed and one marked as the user would, and every
// object written back. Ours alone: no peer has the frame. The aim is under a second for the whole.

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/QtBenchMain.h"
#include "objects/R_GrfAttr.h"
#include "objects/R_ObjFactory.h"
#include "objects/attributes/T_GrfAttributesFrame.h"

using namespace korvi;

namespace {

// The program around the frame: a palette of sixteen colours, no links, definitions or styles.
class TBenchServices : public virtual IGrfAttrServices, public virtual TInterfacedObject {
public:
  TBenchServices() {
    FPalette = Ref<TObjPalette>(new TObjPalette());
    FPalette->LoadDefault16();
  }
  Ref<INVPalette> Palette(const TGrfAttrFile&) override { return Ref<INVPalette>(FPalette.get()); }
  Ref<INVLinkTable> LinkTable(const TGrfAttrFile&) override { return nullptr; }
  std::vector<TGrfAttrDefItem> Definitions(const TGrfAttrFile&, TGrfKind) override { return {}; }
  bool DefinitionName(const TGrfAttrFile&, TGrfKind, std::int32_t, std::string&) override { return false; }
  void StyleList(TGrfKind, TStringList&) override {}
  bool StyleFind(const std::string&, TGrfKind, TStyleRec&) override { return false; }
  bool LevelGated(std::uint16_t) override { return false; }
  TMapAngleFormat AngleFormat() override { return afDeg; }
  int GUIKind() override { return 0; }

private:
  Ref<TObjPalette> FPalette;
};

std::vector<Ref<IGrfObject>> Selection(int Count) {
  std::vector<Ref<IGrfObject>> objects;
  objects.reserve(static_cast<std::size_t>(Count));
  const TGrfKind kinds[3] = {2, 3, 4};
  for (int i = 0; i < Count; ++i) {
    Ref<IGrfObject> o = QueryInterface<IGrfObject>(CreateMapObjectByKind(kinds[i % 3]));
    o->SetLevel(static_cast<std::uint16_t>(i % 40));
    o->SetAttributeByKind(akLineColor, TVariant(i % 16));
    o->SetAttributeByKind(akLineWidth, TVariant(std::to_string(1 + i % 5) + " px"));
    if (kinds[i % 3] == 4) o->SetAttributeByKind(akTextDescription, TVariant("Strom " + std::to_string(i)));
    else o->SetAttributeByKind(akLabelText, TVariant("Úsek " + std::to_string(i % 7)));
    objects.push_back(o);
  }
  return objects;
}

void BM_AttrFrameLoadSave(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Ref<IGrfAttrServices> services(new TBenchServices());
  std::vector<Ref<IGrfObject>> objects = Selection(count);
  int written = 0;
  for (auto _ : state) {
    TGrfAttributesFrame frame(nullptr, services);
    frame.SetDatabaseName("bench");
    frame.SetTableName("Objects");
    frame.SetMultiEditing(true);
    frame.BeginUpdate();
    frame.SetEditKinds(static_cast<TDroKinds>(KindBit(2) | KindBit(3) | KindBit(4)));
    for (const Ref<IGrfObject>& o : objects) frame.LoadAttrFromObject(o);
    frame.EndUpdate();
    // The user sets one opacity of each kind and marks the texts' differing colour.
    for (TGrfKind k : {2, 3, 4}) {
      PVirtualNode n = frame.FindAttrNode(k, akLineOpacity);
      frame.NodeData(n)->Value = TVariant(128);
      frame.MarkNodeChanged(n);
      frame.trvAttributesEdited(n, 1);
    }
    frame.ToggleMark(frame.FindAttrNode(4, akLineColor));
    written = 0;
    for (const Ref<IGrfObject>& o : objects) {
      bool changed = false;
      frame.SaveAttrToObject(o, changed);
      written += changed;
    }
    benchmark::DoNotOptimize(written);
  }
  if (written != count) state.SkipWithError("not every object was written back");
  state.counters["objects"] = count;
}
BENCHMARK(BM_AttrFrameLoadSave)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return korvi::RunQtBenchmarks(argc, argv); }
