// The layer manager: which layers exist, the draw order of each map window and its storage.
#include <gtest/gtest.h>

#include "objects/T_GrfObject.h"
#include "shell/layers/MapLayerMgr.h"

using namespace korvi;

namespace {

class TTestLayer : public virtual IViewLayer, public virtual TInterfacedObject {
public:
  bool IsIdent(int, const TSnapInfo&) override { return false; }
  std::string ObjectName(const TSnapInfo&) override { return {}; }
  std::string ObjectName(const Ref<IViewObject>&) override { return {}; }
  Ref<IViewObject> GetObject(const TGrfIdt&) override { return nullptr; }
  int RenderQuality() override { return 0; }
};

// Layer classes of the kinds named, for one test.
struct TLayerClasses {
  explicit TLayerClasses(std::vector<TLayerType> Kinds) : FKinds(std::move(Kinds)) {
    for (TLayerType k : FKinds) RegisterLayerClass(k, [] { return Ref<IViewLayer>(MakeRef<TTestLayer>()); });
  }
  ~TLayerClasses() {
    for (TLayerType k : FKinds) UnregisterLayerClass(k);
  }
  std::vector<TLayerType> FKinds;
};

TEST(LayerMgr, OnlyEnabledKindsWithAClassGetALayer) {
  TLayerClasses classes({ltRas, ltGrf, ltMsh, ltCad});
  auto mgr = MakeRef<TLayerMgr>();
  mgr->CreateLayers(LayerBit(ltRas) | LayerBit(ltGrf) | LayerBit(ltMsh) | LayerBit(ltPar));
  EXPECT_EQ(mgr->LayerSet(), LayerBit(ltRas) | LayerBit(ltGrf) | LayerBit(ltMsh));  // PAR has no class, CAD is not enabled
  EXPECT_TRUE(mgr->GetLayer(ltGrf));
  EXPECT_FALSE(mgr->GetLayer(ltCad));
  EXPECT_FALSE(mgr->GetLayer(ltNone));
  EXPECT_EQ(LayerSetToText(mgr->LayerSet()), "GRF,RAS,MSH");
  mgr->FreeLayers();
  EXPECT_EQ(mgr->LayerSet(), 0u);
  EXPECT_FALSE(mgr->GetLayer(ltGrf));
}

TEST(LayerMgr, DrawOrderTakesTheStoredOrderThenTheDefaultEachActiveKindOnce) {
  TLayerClasses classes({ltRas, ltGrf, ltMsh});
  auto mgr = MakeRef<TLayerMgr>();
  mgr->CreateLayers(LayerBit(ltRas) | LayerBit(ltGrf) | LayerBit(ltMsh));
  EXPECT_EQ(mgr->GetDrawOrder(0), (std::vector<TLayerType>{ltRas, ltGrf, ltMsh}));
  mgr->SetDrawOrder(1, {ltGrf, ltRas, ltGrf, ltNone, ltCad});
  EXPECT_EQ(mgr->GetDrawOrder(1), (std::vector<TLayerType>{ltGrf, ltRas, ltMsh}));
  EXPECT_EQ(mgr->GetDrawOrder(0), (std::vector<TLayerType>{ltRas, ltGrf, ltMsh}));
  // A window number outside 0 to 3 has no stored order: the default order.
  EXPECT_EQ(mgr->GetDrawOrder(7), (std::vector<TLayerType>{ltRas, ltGrf, ltMsh}));
}

TEST(LayerMgr, StoredOrdersRoundTripAndSignsInOtherCaseLoadAsNoKind) {
  TLayerClasses classes({ltRas, ltGrf, ltMsh});
  auto cfg = MakeRef<TMemCfgStorage>();
  {
    auto mgr = MakeRef<TLayerMgr>();
    mgr->SetDrawOrder(0, {ltGrf, ltRas});
    mgr->SetDrawOrder(2, {ltMsh, ltNone, ltGrf, ltGrf});
    mgr->SaveConfiguration(cfg);
  }
  EXPECT_EQ(cfg->ReadString("Layers", "DrawOrder2", ""), "MSH,XXX,GRF,GRF");
  auto mgr = MakeRef<TLayerMgr>();
  mgr->LoadConfiguration(cfg);
  EXPECT_EQ(mgr->StoredDrawOrder(0), (TLayerArray{ltGrf, ltRas}));
  EXPECT_TRUE(mgr->StoredDrawOrder(1).empty());
  EXPECT_EQ(mgr->StoredDrawOrder(2), (TLayerArray{ltMsh, ltNone, ltGrf, ltGrf}));

  cfg->WriteString("Layers", "DrawOrder3", "grf,RAS,XYZ,");
  mgr->LoadConfiguration(cfg);
  EXPECT_EQ(mgr->StoredDrawOrder(3), (TLayerArray{ltNone, ltRas, ltNone, ltNone}));
  mgr->CreateLayers(LayerBit(ltRas) | LayerBit(ltGrf));
  EXPECT_EQ(mgr->GetDrawOrder(3), (std::vector<TLayerType>{ltRas, ltGrf}));
  mgr->SaveConfiguration(cfg);
  EXPECT_EQ(cfg->ReadString("Layers", "DrawOrder3", ""), "XXX,RAS,XXX,XXX");
  // Signs given by a person are read without regard to case.
  EXPECT_EQ(SignToType("grf"), ltGrf);
  EXPECT_EQ(SignToType("XXX"), ltNone);
  EXPECT_EQ(TextToLayerSet("GRF, ras;XYZ"), LayerBit(ltGrf) | LayerBit(ltRas));
  EXPECT_EQ(SignToType(""), ltNone);
}

}  // namespace

namespace {

// A layer of both contracts, as the vector layer is: the map view's and the object model's.
class TBothLayer : public virtual IViewLayer, public virtual ILayerGRF, public virtual TInterfacedObject {
public:
  bool IsIdent(int, const TSnapInfo&) override { return false; }
  std::string ObjectName(const TSnapInfo&) override { return {}; }
  std::string ObjectName(const Ref<IViewObject>&) override { return {}; }
  std::string ObjectName(const Ref<IGrfObject>&) override { return "strom"; }
  Ref<IViewObject> GetObject(const TGrfIdt&) override { return nullptr; }
  int RenderQuality() override { return 0; }
  void GetDrawCfg(const std::string&, const TJivFullName&, TGrfDrawCfg&) override {}
  Ref<ILayerGrfCfg> Cfg() override { return nullptr; }
  Ref<IGrfAppInterface> App() override { return nullptr; }
};

TEST(LayerMgr, TheObjectModelReachesTheSameLayersThroughItsOwnContract) {
  RegisterLayerClass(ltGrf, [] { return Ref<IViewLayer>(MakeRef<TBothLayer>()); });
  TLayerClasses viewOnly({ltRas});
  auto mgr = MakeRef<TLayerMgr>();
  mgr->CreateLayers(LayerBit(ltGrf) | LayerBit(ltRas));
  Ref<ILayerMgr> objects = ObjectLayerMgr(mgr);
  ASSERT_TRUE(objects);
  Ref<ILayerComm> grf = objects->GetLayer(ltGrf);
  ASSERT_TRUE(grf);
  // One object answers both: the view's layer is the object model's.
  EXPECT_EQ(QueryInterface<ILayerComm>(mgr->GetLayer(ltGrf)).get(), grf.get());
  EXPECT_EQ(grf->ObjectName(Ref<IGrfObject>()), "strom");
  EXPECT_EQ(objects->Grf().get(), QueryInterface<ILayerGRF>(grf).get());
  // A layer of the view only, or none at all, gives the object model nothing.
  EXPECT_FALSE(objects->GetLayer(ltRas));
  EXPECT_FALSE(objects->GetLayer(ltCad));
  mgr->FreeLayers();
  EXPECT_FALSE(objects->Grf());
  EXPECT_FALSE(ObjectLayerMgr(nullptr));
  UnregisterLayerClass(ltGrf);
}

}  // namespace
