#pragma once
// The registry the layers' tests run on: the tables' registry of the test engine, with the
// object model's managers (paint, graphic-object cache, process control) and the map view's paint
// manager that drawing and the drawing report reach. What a test does not set is none.

#include "dbaccess/tables/I_TableMgrs.h"
#include "mapview/I_MapViewMgrs.h"
#include "objects/I_ObjServices.h"

namespace korvi::layertest {

class TLayerTestRegistry : public TTableMgrsSlots, public virtual IMapObjServices, public virtual IMapViewMgrs {
public:
  Ref<ILayerMgr> Layers() override { return nullptr; }
  Ref<IPaintMgr> Paint() override { return ObjPaint; }
  Ref<IGRFCache> GRFCache() override { return Cache; }
  Ref<ISysAdminMgr> SysAdmin() override { return TTableMgrsSlots::SysAdmin(); }
  Ref<IProcessControlMgr> ProcessControl() override { return Process; }
  Ref<IViewAsc> ViewAsc() override { return nullptr; }
  Ref<IViewPaintMgr> ViewPaint() override { return ViewPaintMgr; }
  Ref<IViewLayerMgr> ViewLayers() override { return nullptr; }
  Ref<IViewGUI> ViewGUI() override { return nullptr; }
  Ref<IViewCfgMgr> ViewCfg() override { return nullptr; }
  Ref<IViewControlMgr> ViewControl() override { return nullptr; }
  Ref<ILocalizationMgr> Localization() override { return nullptr; }
  Ref<ILocationMgr> Location() override { return nullptr; }
  Ref<ISoundMgr> Sound() override { return nullptr; }
  Ref<IMapOMD> OMD() override { return nullptr; }
  Ref<IIdentMgr> Ident() override { return nullptr; }
  Ref<ISnapMgr> Snap() override { return nullptr; }
  Ref<IViewTemplates> Templates() override { return nullptr; }
  Ref<IViewDocuments> Documents() override { return nullptr; }

  Ref<IPaintMgr> ObjPaint;
  Ref<IGRFCache> Cache;
  Ref<IProcessControlMgr> Process;
  Ref<IViewPaintMgr> ViewPaintMgr;
};

}  // namespace korvi::layertest
