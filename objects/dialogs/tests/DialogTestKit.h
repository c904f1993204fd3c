#pragma once
// The dialogs' tests: one registry for the map view's managers and the object model's services,
// a paint manager with the background, error colour and resolution of the preview, a vector
// layer double whose configuration hands the test's drawing configuration to any table, and the
// numbered definitions of a graphic-object cache double.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <map>
#include <string>
#include <vector>

#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "mapview/I_MapViewMgrs.h"
#include "objects/I_ObjServices.h"
#include "objects/R_ObjFactory.h"
#include "objects/tests/ObjTestKit.h"

namespace korvi::dlgkit {

class TDlgRegistry : public TMapViewMgrsSlots, public TObjServicesSlots {
public:
  Ref<IMapGUI> GUI() override { return TMapViewMgrsSlots::GUI(); }
  Ref<ICfgMgr> Cfg() override { return TMapViewMgrsSlots::Cfg(); }
  Ref<IDbToolsMgr> DbTools() override { return TMapViewMgrsSlots::DbTools(); }
  Ref<IProcessControlMgr> ProcessControl() override { return TMapViewMgrsSlots::ProcessControl(); }
};

class TViewPaintDouble : public virtual IViewPaintMgr, public virtual TInterfacedObject {
public:
  TARGB BackgroundColor() override { return Background; }
  TARGB ErrorColor() override { return 0xFFFF0000u; }
  TARGB ConflictColor() override { return 0xFFFFFFFFu; }
  bool ResolveConflict() override { return false; }
  TRenderQuality RenderQuality() override { return rqStandard; }
  double PixelZoom() override { return 1; }
  double PointZoom() override { return 1; }
  double MonitorResolution() override { return 96; }
  std::uint32_t PreviewLayers() override { return 0; }
  void DrawMap(int, const Ref<IMapCanvas>&) override {}
  void DrawPreview(const Ref<IMapCanvas>&, std::uint32_t) override {}
  void DrawOverlays(int, const Ref<IMapCanvas>&) override {}
  TARGB Background = 0xFFF4F0E0u;
};

class TLayerCfgDouble : public virtual ILayerGrfCfg, public virtual TInterfacedObject {
public:
  std::int32_t ActiveStyleTheme() override { return Draw.StyleTheme; }
  std::int32_t ActiveLabelTheme() override { return Draw.LabelTheme; }
  void GetDrawCfg(const std::string&, const TJivFullName& Table, int, TGrfDrawCfg& Cfg) override {
    Cfg = Draw;
    if (!Table.TableName.empty()) Cfg.Table = Table;
  }
  TGrfDrawCfg Draw;
};

class TLayerDouble : public virtual ILayerGRF, public virtual TInterfacedObject {
public:
  std::string ObjectName(const Ref<IGrfObject>&) override { return "objekt"; }
  void GetDrawCfg(const std::string& Sharing, const TJivFullName& Table, TGrfDrawCfg& Cfg) override {
    LayerCfg->GetDrawCfg(Sharing, Table, 0, Cfg);
  }
  Ref<ILayerGrfCfg> Cfg() override { return LayerCfg; }
  Ref<IGrfAppInterface> App() override { return AppIntf; }
  Ref<TLayerCfgDouble> LayerCfg = MakeRef<TLayerCfgDouble>();
  Ref<IGrfAppInterface> AppIntf;
};

class TLayerMgrDouble : public virtual ILayerMgr, public virtual TInterfacedObject {
public:
  Ref<ILayerComm> GetLayer(TLayerType Kind) override { return Kind == ltGrf ? Ref<ILayerComm>(Layer) : nullptr; }
  Ref<ILayerGRF> Grf() override { return Layer; }
  Ref<TLayerDouble> Layer = MakeRef<TLayerDouble>();
};

// Installs the registry for one test.
class TDlgFixture : public ::testing::Test {
protected:
  void SetUp() override {
    Registry = MakeRef<TDlgRegistry>();
    Paint = MakeRef<TViewPaintDouble>();
    Registry->TMapViewMgrsSlots::FPaint = Paint;
    Registry->SetPaint(Ref<IPaintMgr>(MakeRef<objtestkit::TPaintDouble>()));
    Cache = MakeRef<objtestkit::TCacheDouble>();
    TPalette palette;
    DefaultPalette(palette);
    Cache->Palette = MakeRef<TObjPaletteTable>(palette);
    Registry->SetGRFCache(Ref<IGRFCache>(Cache));
    Layers = MakeRef<TLayerMgrDouble>();
    Registry->SetLayers(Ref<ILayerMgr>(Layers));
    Layers->Layer->LayerCfg->Draw = objtestkit::PaletteDrawCfg();
    Layers->Layer->LayerCfg->Draw.Table = TJivFullName::Make("applic", "trees", "");
    SetMapInterface(Ref<IMapInterface>(Registry));
  }
  void TearDown() override { SetMapInterface(nullptr); }

  TGrfDrawCfg& Draw() { return Layers->Layer->LayerCfg->Draw; }

  Ref<TDlgRegistry> Registry;
  Ref<TViewPaintDouble> Paint;
  Ref<objtestkit::TCacheDouble> Cache;
  Ref<TLayerMgrDouble> Layers;
};

}  // namespace korvi::dlgkit
