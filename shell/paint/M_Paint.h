#pragma once
// The paint manager: the one place through which the map of a map window and the overview map
// are drawn, the owner of the drawing settings every layer shares (background, error and
// conflict colours, render quality, pixel and point zoom, monitor resolution, the highlighted
// objects' looks) and of the decorations over the map (grid, own position, north rose and scale
// bar, drawing report). One per process, in the registry's slot "Paint".

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/T_CfgReg.h"
#include "config/T_MapCfgStorage.h"
#include "mapview/I_MapViewMgrs.h"
#include "objects/I_ObjServices.h"
#include "shell/paint/I_PaintHost.h"
#include "shell/paint/M_DrawingReport.h"
#include "shell/paint/M_Grid.h"
#include "shell/paint/M_LayerConfig.h"
#include "shell/paint/M_Location.h"
#include "shell/paint/M_Navigation.h"

namespace korvi {

using TPaintLayerSet = std::uint32_t;  // bit n: layer kind n
constexpr TPaintLayerSet PaintLayerBit(TLayerType T) { return TPaintLayerSet{1} << T; }
// The kinds that can be drawn in the overview map.
TPaintLayerSet PreviewCapableLayers();
// The kinds shown in the overview map when nothing is stored.
TPaintLayerSet PreviewDefaultLayers();
// The order in which the overview map walks the kinds (the layer manager's default draw order).
const std::vector<TLayerType>& PreviewWalkOrder();
// The drawing report's time line of a drawing of window WinID (0 to 3): the whole in milliseconds,
// then each layer drawn with its own, in the order drawn.
std::string DrawingTimeLine(int WinID, double TotalMs, const std::vector<std::pair<TLayerType, double>>& Layers,
                            bool Aborted);

struct TPaintCfgRec {
  TARGB BackgroundColor = 0xFFE8E8E8u;
  TARGB ErrorColor = 0xFFFF0000u;
  TARGB ConflictColor = 0xFFA9A9A9u;
  TRenderQuality RenderQuality = rqBest;
  bool ResolveConflict = true;
  double MonitorResolution = 96.0;
  double PixelZoom = 1.0;
  double PointZoom = 1.0;
};

class TPaintMgr : public virtual IViewPaintMgr,
                  public virtual IPaintMgr,
                  public virtual IViewDrawingReport,
                  public virtual TInterfacedObject {
public:
  // Source: the own-position source (none leaves the own position inert).
  explicit TPaintMgr(std::unique_ptr<ILocationSource> Source = nullptr);
  ~TPaintMgr() override;
  TPaintMgr(const TPaintMgr&) = delete;
  TPaintMgr& operator=(const TPaintMgr&) = delete;

  const TPaintCfgRec& Cfg() const { return FCfg; }
  TARGB BackgroundColor() override { return FCfg.BackgroundColor; }
  TARGB ErrorColor() override { return FCfg.ErrorColor; }
  TARGB ConflictColor() override { return FCfg.ConflictColor; }
  bool ResolveConflict() override { return FCfg.ResolveConflict; }
  TRenderQuality RenderQuality() override { return FCfg.RenderQuality; }
  double PixelZoom() override { return FCfg.PixelZoom; }
  double PointZoom() override { return FCfg.PointZoom; }
  double MonitorResolution() override { return FCfg.MonitorResolution; }
  std::uint32_t PreviewLayers() override { return FPreviewLayers; }
  void SetBackgroundColor(TARGB Value) { FCfg.BackgroundColor = Value; }
  void SetErrorColor(TARGB Value) { FCfg.ErrorColor = Value; }
  void SetConflictColor(TARGB Value) { FCfg.ConflictColor = Value; }
  void SetResolveConflict(bool Value) { FCfg.ResolveConflict = Value; }
  void SetRenderQuality(TRenderQuality Value) { FCfg.RenderQuality = Value; }

  // The highlight settings as objects (the object model's contract below gives their records).
  Ref<IHighLightedCfg> DisplaySelectedCfg() { return FDisplaySelected; }
  Ref<IHighLightedCfg> DisplayIdentCfg() { return FDisplayIdent; }
  Ref<IHighLightedCfg> DisplayLocalizationCfg() { return FDisplayLocalization; }
  THighLightedCfg DisplaySelected() override { return FDisplaySelected->Display(); }
  THighLightedCfg DisplayIdent() override { return FDisplayIdent->Display(); }
  THighLightedCfg DisplayLocalization() override { return FDisplayLocalization->Display(); }

  const Ref<TGridMgr>& Grid() const { return FGrid; }
  const Ref<TLocationMgr>& Location() const { return FLocation; }
  const Ref<TNavigationMgr>& Navigation() const { return FNavigation; }
  const Ref<TDrawingReportMgr>& DrawingReport() const { return FDrawingReport; }
  void DrawingReportClear() override { FDrawingReport->Clear(); }
  void DrawingReportAdd(const std::string& Message) override { FDrawingReport->Add(Message); }

  // The layers of the window's draw order, first to last, each at its own render quality; a
  // layer that raises is logged and reported and the next one drawn; an abort (the layer's or
  // the process control's) stops. With the drawing report's time on, the drawing's time and each
  // layer's go to the report's first line and to the log.
  void DrawMap(int WinID, const Ref<IMapCanvas>& Canvas) override;
  // The overview map: always at the best quality, the chosen kinds in the default draw order.
  void DrawPreview(const Ref<IMapCanvas>& Canvas, std::uint32_t Layers) override;
  void DrawOverlays(int WinID, const Ref<IMapCanvas>& Canvas) override;

  // Section "Paint"; the overview's kinds are read only for the active preview-capable kinds.
  void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section);
  void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section);
  void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section, const std::string& Description);

private:
  class THostLink;
  // DrawMap's walk; false when it was stopped. Times, when given, gets each drawn layer's time.
  bool DrawLayers(int WinID, const Ref<IMapCanvas>& Canvas, IViewLayerMgr& Layers,
                  std::vector<std::pair<TLayerType, double>>* Times);
  // The active preview-capable kinds of the layer manager (none without one).
  TPaintLayerSet ActivePreviewLayers() const;

  TPaintCfgRec FCfg;
  Ref<THostLink> FHostLink;
  Ref<THighLightedSetting> FDisplaySelected, FDisplayIdent, FDisplayLocalization;
  Ref<TGridMgr> FGrid;
  Ref<TLocationMgr> FLocation;
  Ref<TNavigationMgr> FNavigation;
  Ref<TDrawingReportMgr> FDrawingReport;
  TPaintLayerSet FPreviewLayers = 0;
};

}  // namespace korvi
