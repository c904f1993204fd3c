#pragma once
// The view control: the settings of zooming and of moving the view (the scales zooming may reach,
// the zoom step, the view history's length), and moving the active map window's view to the
// objects of the running operating mode.

#include <cstdint>
#include <string>

#include "config/T_CfgReg.h"
#include "config/T_MapCfgStorage.h"
#include "mapview/I_MapViewMgrs.h"

namespace korvi {

struct TViewControlCfg {
  TMapScaleRange ZoomScaleRange{1, 500000};
  double ZoomKoef = 2;
  bool IntelligentUnzoom = true;
  bool ZoomDestination = false;
  TMapScaleRange ViewScaleRange{200, 0};
  std::int32_t MemorySteps = 20;
  bool MemoryPictures = true;
};

class TViewControlMgr : public virtual IViewControlMgr, public virtual TInterfacedObject {
public:
  double ZoomKoef() override { return FCfg.ZoomKoef; }
  TMapScaleRange ZoomScaleRange() override { return FCfg.ZoomScaleRange; }
  bool ZoomDestination() override { return FCfg.ZoomDestination; }
  void SetZoomDestination(bool Value) override { FCfg.ZoomDestination = Value; }
  int MemorySteps() override { return FCfg.MemorySteps; }
  bool MemoryPictures() override { return FCfg.MemoryPictures; }
  bool IntelligentUnzoom() const { return FCfg.IntelligentUnzoom; }
  void SetIntelligentUnzoom(bool Value) { FCfg.IntelligentUnzoom = Value; }
  TMapScaleRange ViewScaleRange() override { return FCfg.ViewScaleRange; }
  const TViewControlCfg& Cfg() const { return FCfg; }

  void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section);
  void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section);
  void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section, const std::string& Description);
  // The active window's view fitted to the running mode's objects (enlarged by 5 %), within
  // ViewScaleRange; the view goes into the window's history.
  void ViewActive() override;

private:
  TViewControlCfg FCfg;
};

}  // namespace korvi
