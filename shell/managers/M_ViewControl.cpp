#include "shell/managers/M_ViewControl.h"

#include <cmath>

#include "base/R_Geom.h"
#include "mapview/T_MapProjection.h"
#include "mapview/T_MapWindow.h"

namespace korvi {

void TViewControlMgr::LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  const TViewControlCfg d;
  FCfg.ZoomScaleRange = Cfg.ReadMapScaleRange(Section, "ZoomScaleRange", d.ZoomScaleRange);
  // A step of 1 or less would never zoom (or zoom the wrong way): the page's range holds.
  const double k = Cfg.ReadFloat(Section, "ZoomKoef", d.ZoomKoef);
  FCfg.ZoomKoef = std::isfinite(k) && k >= 1.01 && k <= 9.99 ? k : d.ZoomKoef;
  FCfg.IntelligentUnzoom = Cfg.ReadBoolean(Section, "IntelligentUnzoom", d.IntelligentUnzoom);
  FCfg.ZoomDestination = Cfg.ReadBoolean(Section, "ZoomDestination", d.ZoomDestination);
  FCfg.ViewScaleRange = Cfg.ReadMapScaleRange(Section, "ViewScaleRange", d.ViewScaleRange);
  const int steps = Cfg.ReadInteger(Section, "MemorySteps", d.MemorySteps);
  FCfg.MemorySteps = steps >= 0 && steps <= 1000 ? steps : d.MemorySteps;
  FCfg.MemoryPictures = Cfg.ReadBoolean(Section, "MemoryPictures", d.MemoryPictures);
}

void TViewControlMgr::SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  Cfg.WriteMapScaleRange(Section, "ZoomScaleRange", FCfg.ZoomScaleRange);
  Cfg.WriteFloat(Section, "ZoomKoef", FCfg.ZoomKoef);
  Cfg.WriteBoolean(Section, "IntelligentUnzoom", FCfg.IntelligentUnzoom);
  Cfg.WriteBoolean(Section, "ZoomDestination", FCfg.ZoomDestination);
  Cfg.WriteMapScaleRange(Section, "ViewScaleRange", FCfg.ViewScaleRange);
  Cfg.WriteInteger(Section, "MemorySteps", FCfg.MemorySteps);
  Cfg.WriteBoolean(Section, "MemoryPictures", FCfg.MemoryPictures);
}

void TViewControlMgr::RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                            const std::string& Description) {
  Cfg->RegisterFrame(Section, Description, "Ovládání výřezu", TOnActivateCfgUniFrame([](ICfgUniFrame* F) {
                       const TViewControlCfg d;
                       F->ScaleRange(0, 0, "ZoomScaleRange", "Maximální rozsah měřítka", "", d.ZoomScaleRange);
                       F->Float(1, 0, "ZoomKoef", "Koeficient zvětšení lupy", "", 1.01, 9.99, 0.1, 2, 80, "x",
                                d.ZoomKoef);
                       F->Check(2, 0, "IntelligentUnzoom", "Inteligentní zmenšení", "", d.IntelligentUnzoom);
                       F->Check(3, 0, "ZoomDestination", "Vynucení zadání cílového okna pro zoom", "",
                                d.ZoomDestination);
                       F->ScaleRange(4, 0, "ViewScaleRange", "Rozsah měřítka pro přesun výřezu", "", d.ViewScaleRange);
                       F->Numeric(5, 0, "MemorySteps", "Počet zapamatovaných výřezů", "", 0, 1000, 5, 60, "",
                                  d.MemorySteps);
                       F->Check(6, 0, "MemoryPictures", "Zapamatovávat náhledy", "", d.MemoryPictures);
                     }));
}

void TViewControlMgr::ViewActive() {
  Ref<IMapOMD> omd = ViewOMD();
  auto status = QueryInterface<IViewModeStatus>(omd);
  if (!omd || !status) return;
  const TOperatingModeType mode = omd->ActiveMode();
  if (mode == omNone || !(omd->RunningModes() & ModeBit(mode))) return;
  IMapWindows* windows = ViewMapWindows();
  IMapWindow* w = windows ? windows->Active() : nullptr;
  if (!w) return;
  Ref<IMapProjection> pr = w->GetProjection();
  if (!pr) return;
  TMapRectF r = status->ActiveRect(pr->Rotation());
  const auto small = [](double v) { return std::fabs(v) < 0.0001; };
  if (small(r.P1.Y) && small(r.P1.X) && small(r.P2.Y) && small(r.P2.X)) return;
  r = MapRectScale(r, 1.05);
  TMapScaleRange range = FCfg.ViewScaleRange;
  if (range.Min <= 1) range.Min = 1;
  pr->SetProjection(ViewMonitorResolution(), r, range);
  w->RedrawMap();
  w->Memory("vybrané objekty", 31, wzClear);
}

}  // namespace korvi
