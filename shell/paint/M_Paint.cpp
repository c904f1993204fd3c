#include "shell/paint/M_Paint.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/R_Conv.h"
#include "base/R_Log.h"
#include "base/T_SharedRecords.h"
#include "mapview/T_MapCanvasWindow.h"
#include "mapview/T_MapWindow.h"
#include "objects/I_ObjServices.h"
#include "rtl/Exceptions.h"
#include "ui/R_Msg.h"

namespace korvi {

TPaintLayerSet PreviewCapableLayers() {
  TPaintLayerSet s = 0;
  for (TLayerType t : {ltDst, ltCad, ltMsh, ltWtr, ltGrn, ltCnt, ltSec, ltReg, ltTws, ltVlg}) s |= PaintLayerBit(t);
  return s;
}

TPaintLayerSet PreviewDefaultLayers() {
  return PaintLayerBit(ltDst) | PaintLayerBit(ltCad) | PaintLayerBit(ltWtr) | PaintLayerBit(ltGrn) |
         PaintLayerBit(ltCnt);
}

const std::vector<TLayerType>& PreviewWalkOrder() {
  static const std::vector<TLayerType> order = {ltNone, ltRas, ltWms, ltWtr, ltGrn, ltDig, ltDsp, ltPar, ltVlg,
                                                ltTws,  ltReg, ltCad, ltDst, ltSec, ltCnt, ltStn, ltRdn, ltVid,
                                                ltLgt,  ltAdr, ltRef, ltSgf, ltSap, ltGrf, ltMsh};
  return order;
}

// The decorations reach the manager through this link, which they hold counted; the manager
// holds them, so a counted reference to the manager itself would keep both alive for ever.
class TPaintMgr::THostLink : public virtual IPaintHost, public virtual TInterfacedObject {
public:
  explicit THostLink(TPaintMgr* Owner) : FOwner(Owner) {}
  void Detach() { FOwner = nullptr; }
  TARGB BackgroundColor() override { return FOwner ? FOwner->FCfg.BackgroundColor : TPaintCfgRec{}.BackgroundColor; }
  void RepaintOverlays() override {
    IMapWindows* windows = ViewMapWindows();
    if (!windows) return;
    for (int id = 0; id < 4; ++id)
      if (IMapWindow* w = windows->Window(id)) w->RedrawModes();
  }
  bool MapWindowExists(int WinID) override {
    IMapWindows* windows = ViewMapWindows();
    return windows && WinID >= 0 && WinID < 4 && windows->Window(WinID) != nullptr;
  }
  IMapWindow* ActiveMapWindow() override {
    IMapWindows* windows = ViewMapWindows();
    return windows ? windows->Active() : nullptr;
  }

private:
  TPaintMgr* FOwner;
};

TPaintMgr::TPaintMgr(std::unique_ptr<ILocationSource> Source)
    : FHostLink(MakeRef<THostLink>(this)),
      FDisplaySelected(MakeRef<THighLightedSetting>(DefaultDisplaySelected())),
      FDisplayIdent(MakeRef<THighLightedSetting>(DefaultDisplayIdent())),
      FDisplayLocalization(MakeRef<THighLightedSetting>(DefaultDisplayLocalization())),
      FGrid(MakeRef<TGridMgr>(FHostLink)),
      FLocation(MakeRef<TLocationMgr>(FHostLink, std::move(Source))),
      FNavigation(MakeRef<TNavigationMgr>(FHostLink)),
      FDrawingReport(MakeRef<TDrawingReportMgr>(FHostLink)) {}

TPaintMgr::~TPaintMgr() { FHostLink->Detach(); }

namespace {

double MillisecondsSince(std::chrono::steady_clock::time_point From) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - From).count();
}

}  // namespace

std::string DrawingTimeLine(int WinID, double TotalMs, const std::vector<std::pair<TLayerType, double>>& Layers,
                            bool Aborted) {
  std::string line = "Kreslení okna " + std::to_string(WinID + 1) + ": " + FormatNumber(TotalMs, 1, true) + " ms";
  if (Aborted) line += ", přerušeno";
  std::string parts;
  for (const auto& [kind, ms] : Layers) {
    if (!parts.empty()) parts += ", ";
    parts += LayerTypeName(kind, true) + " " + FormatNumber(ms, 1, true) + " ms";
  }
  return parts.empty() ? line : line + " (" + parts + ")";
}

void TPaintMgr::DrawMap(int WinID, const Ref<IMapCanvas>& Canvas) {
  if (!Canvas) return;
  Ref<IMapViewMgrs> mgrs = ViewMgrs();
  Ref<IViewLayerMgr> layers = mgrs ? mgrs->ViewLayers() : nullptr;
  if (!layers) return;
  const bool timed = FDrawingReport->TimeOn();
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::pair<TLayerType, double>> times;
  const bool completed = DrawLayers(WinID, Canvas, *layers, timed ? &times : nullptr);
  if (!timed) return;
  const std::string line = DrawingTimeLine(WinID, MillisecondsSince(start), times, !completed);
  FDrawingReport->SetDrawingTime(line);
  WriteLog(mtInf, line);
}

bool TPaintMgr::DrawLayers(int WinID, const Ref<IMapCanvas>& Canvas, IViewLayerMgr& Layers,
                           std::vector<std::pair<TLayerType, double>>* Times) {
  for (TLayerType kind : Layers.GetDrawOrder(WinID)) {
    // The objects of the layer ask the registry's managers once for the whole layer.
    const TObjDrawingScope services;
    Ref<IProcessControlMgr> pc = ProcessControl();
    if (pc) pc->StartLayer(LayerTypeName(kind, true));
    const auto start = std::chrono::steady_clock::now();
    bool drawn = false;
    try {
      Ref<IViewLayer> layer = Layers.GetLayer(kind);
      Ref<IViewLayerDraw> draw = QueryInterface<IViewLayerDraw>(layer);
      if (draw) {
        switch (layer->RenderQuality()) {
          case lrqStandard: Canvas->SetQuality(rqStandard); break;
          case lrqBest: Canvas->SetQuality(rqBest); break;
          default: Canvas->SetQuality(FCfg.RenderQuality); break;
        }
        drawn = true;
        const TReadResult r = draw->Draw(twPaint, WinID, Canvas);
        // A window canvas may still be painting the layer's identification shapes on its
        // thread: the layer is drawn, and timed, when they are in the bitmap too.
        if (IMapCanvasWindow* w = Canvas->AsWindow()) w->Flush();
        if (Times) Times->emplace_back(kind, MillisecondsSince(start));
        if (r == lrAbort) return false;
      }
    } catch (const EAbort&) {
      if (Times && drawn) Times->emplace_back(kind, MillisecondsSince(start));
      return false;
    } catch (const std::exception& e) {
      if (Times && drawn) Times->emplace_back(kind, MillisecondsSince(start));
      const std::string text = "TPaintMgr.DrawMap." + LayerTypeCode(kind) + ": " + e.what();
      WriteLog(mtErr, text);
      FDrawingReport->Add(text);
    }
    pc = ProcessControl();
    if (pc && pc->Abort()) return false;
  }
  return true;
}

void TPaintMgr::DrawPreview(const Ref<IMapCanvas>& Canvas, std::uint32_t Layers) {
  if (!Canvas) return;
  Canvas->SetQuality(rqBest);
  try {
    Ref<IMapViewMgrs> mgrs = ViewMgrs();
    Ref<IViewLayerMgr> layers = mgrs ? mgrs->ViewLayers() : nullptr;
    if (!layers) return;
    for (TLayerType kind : PreviewWalkOrder()) {
      if (kind == ltNone || !(Layers & PaintLayerBit(kind))) continue;
      Ref<IViewLayerDraw> draw = QueryInterface<IViewLayerDraw>(layers->GetLayer(kind));
      if (draw && draw->Preview(Canvas) == lrAbort) return;
    }
  } catch (const std::exception& e) {
    MessageError("<B>Neočekávaná chyba v modulu %s!</B><BR>Zpráva : %s", {std::string("TPaintMgr"), std::string(e.what())});
  }
}

void TPaintMgr::DrawOverlays(int WinID, const Ref<IMapCanvas>& Canvas) {
  if (!Canvas) return;
  FGrid->Draw(WinID, Canvas.get());
  FLocation->Draw(WinID, Canvas.get());
  FNavigation->Draw(WinID, Canvas.get());
  FDrawingReport->SetRightReserve(FNavigation->RoseTopRightReach(WinID, Canvas->Projection().get()));
  FDrawingReport->Draw(WinID, Canvas.get());
}

TPaintLayerSet TPaintMgr::ActivePreviewLayers() const {
  Ref<IMapViewMgrs> mgrs = ViewMgrs();
  Ref<IViewLayerMgr> layers = mgrs ? mgrs->ViewLayers() : nullptr;
  return layers ? layers->ValidActiveLayers() & PreviewCapableLayers() : 0;
}

namespace {

// A zoom or resolution that is no number or outside what the page offers keeps the default:
// a zero zoom would draw every line invisible, a zero resolution divides by zero.
double PaintFactor(IMapCfgStore& Cfg, const std::string& Section, const std::string& Ident, double Default,
                   double Min, double Max) {
  const double v = Cfg.ReadFloat(Section, Ident, Default);
  return std::isfinite(v) && v >= Min && v <= Max ? v : Default;
}

}  // namespace

void TPaintMgr::LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  const TPaintCfgRec d;
  FCfg.BackgroundColor = ReadColorKey(Cfg, Section, "BackgroundColor", d.BackgroundColor);
  FCfg.ErrorColor = ReadColorKey(Cfg, Section, "ErrorColor", d.ErrorColor);
  FCfg.ConflictColor = ReadColorKey(Cfg, Section, "ConflictColor", d.ConflictColor);
  const std::uint8_t q = Cfg.ReadByte(Section, "RenderQuality", d.RenderQuality);
  FCfg.RenderQuality = q <= rqBest ? static_cast<TRenderQuality>(q) : d.RenderQuality;
  FCfg.ResolveConflict = Cfg.ReadBoolean(Section, "ResolveConflict", d.ResolveConflict);
  FCfg.PixelZoom = PaintFactor(Cfg, Section, "PixelZoom", d.PixelZoom, 0.1, 10);
  FCfg.PointZoom = PaintFactor(Cfg, Section, "PointZoom", d.PointZoom, 0.1, 10);
  FCfg.MonitorResolution =
      PaintFactor(Cfg, Section + "\\MonitorResolution", "Value", d.MonitorResolution, 1, 10000);

  FPreviewLayers = 0;
  const TPaintLayerSet active = ActivePreviewLayers();
  const std::string preview = Section + "\\PreviewLayers";
  for (int k = 0; k < 32; ++k) {
    const auto kind = static_cast<TLayerType>(k);
    if (!(active & PaintLayerBit(kind))) continue;
    if (Cfg.ReadBoolean(preview, LayerTypeCode(kind), (PreviewDefaultLayers() & PaintLayerBit(kind)) != 0))
      FPreviewLayers |= PaintLayerBit(kind);
  }

  FDisplaySelected->LoadConfiguration(Cfg, Section + "\\DisplaySelected");
  FDisplayIdent->LoadConfiguration(Cfg, Section + "\\DisplayIdent");
  FDisplayLocalization->LoadConfiguration(Cfg, Section + "\\DisplayLocalization");
  FGrid->LoadConfiguration(Cfg, Section + "\\Grid");
  FLocation->LoadConfiguration(Cfg, Section + "\\Location");
  FDrawingReport->LoadConfiguration(Cfg, Section + "\\DrawingReport");
  FNavigation->LoadConfiguration(Cfg, Section);
}

void TPaintMgr::SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  Cfg.WriteCardinal(Section, "BackgroundColor", FCfg.BackgroundColor);
  Cfg.WriteCardinal(Section, "ErrorColor", FCfg.ErrorColor);
  Cfg.WriteCardinal(Section, "ConflictColor", FCfg.ConflictColor);
  Cfg.WriteByte(Section, "RenderQuality", FCfg.RenderQuality);
  Cfg.WriteBoolean(Section, "ResolveConflict", FCfg.ResolveConflict);
  Cfg.WriteFloat(Section, "PixelZoom", FCfg.PixelZoom);
  Cfg.WriteFloat(Section, "PointZoom", FCfg.PointZoom);
  Cfg.WriteFloat(Section + "\\MonitorResolution", "Value", FCfg.MonitorResolution);

  // Kinds that are not active now keep what was stored for them.
  const TPaintLayerSet active = ActivePreviewLayers();
  const std::string preview = Section + "\\PreviewLayers";
  for (int k = 0; k < 32; ++k) {
    const auto kind = static_cast<TLayerType>(k);
    if (active & PaintLayerBit(kind))
      Cfg.WriteBoolean(preview, LayerTypeCode(kind), (FPreviewLayers & PaintLayerBit(kind)) != 0);
  }

  FDisplaySelected->SaveConfiguration(Cfg, Section + "\\DisplaySelected");
  FDisplayIdent->SaveConfiguration(Cfg, Section + "\\DisplayIdent");
  FDisplayLocalization->SaveConfiguration(Cfg, Section + "\\DisplayLocalization");
  FGrid->SaveConfiguration(Cfg, Section + "\\Grid");
  FLocation->SaveConfiguration(Cfg, Section + "\\Location");
  FDrawingReport->SaveConfiguration(Cfg, Section + "\\DrawingReport");
  FNavigation->SaveConfiguration(Cfg, Section);
}

void TPaintMgr::RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                      const std::string& Description) {
  const TPaintCfgRec d;
  Cfg->RegisterFrame(Section, Description, "Kreslení", TOnActivateCfgUniFrame([d](ICfgUniFrame* F) {
                       F->McColor(0, 0, "BackgroundColor", "Barva pozadí", "Barva pozadí mapového okna",
                                  d.BackgroundColor, false);
                       F->McColor(1, 0, "ErrorColor", "Chybová barva",
                                  "Barva, která se použije, když není k dispozici paleta", d.ErrorColor, false);
                       F->McColor(2, 0, "ConflictColor", "Náhradní barva",
                                  "Barva, která se použije, dojde-li ke shodnosti s barvou pozadí",
                                  d.ConflictColor, false);
                       F->Check(2, 1, "ResolveConflict", "Použít",
                                "Pokud dojde ke shodnosti s barvou pozadí, použít náhradní barvu",
                                d.ResolveConflict);
                       F->Combo(3, 0, "RenderQuality", "Kvalita kreslení", "Kvalita vyhlazování čar a fontů",
                                {"standardní", "vysoká"}, 100, d.RenderQuality);
                       F->Float(4, 0, "PixelZoom", "Pixelové rozměry", "Zvětšení pixelových rozměrů čar a šraf",
                                0.1, 10, 0.1, 1, 60, "x", d.PixelZoom);
                       F->Float(4, 1, "PointZoom", "Bodové rozměry", "Zvětšení bodových rozměrů čar a šraf", 0.1,
                                10, 0.1, 1, 60, "x", d.PointZoom);
                     }));
  Cfg->RegisterFrame(Section + "\\MonitorResolution", Description + "\\Rozlišení monitoru",
                     "Kalibrace rozlišení monitoru", cftResolution, TOnActivateCfgFrame());
  FDisplaySelected->RegisterConfiguration(Cfg, Section + "\\DisplaySelected", Description + "\\Vybrané objekty",
                                          "Atributy zobrazení vybraných objektů");
  FDisplayIdent->RegisterConfiguration(Cfg, Section + "\\DisplayIdent", Description + "\\Identifikované objekty",
                                       "Atributy zobrazení identifikovaných objektů");
  FDisplayLocalization->RegisterConfiguration(Cfg, Section + "\\DisplayLocalization",
                                              Description + "\\Vyhledané objekty",
                                              "Atributy zobrazení vyhledaných objektů");
  FGrid->RegisterConfiguration(Cfg, Section + "\\Grid", Description + "\\Mřížka");
  FLocation->RegisterConfiguration(Cfg, Section + "\\Location", Description + "\\Poloha");
  FDrawingReport->RegisterConfiguration(Cfg, Section + "\\DrawingReport", Description + "\\Zprávy");
  FNavigation->RegisterConfiguration(Cfg, Section, Description);
  // The overview page offers the kinds active now, each switched on by default; without any such
  // layer it would be an empty page, so it is left out.
  const TPaintLayerSet active = ActivePreviewLayers();
  if (active) Cfg->RegisterFrame(Section + "\\PreviewLayers", Description + "\\Přehledová mapa",
                     "Mapové vrstvy v přehledové mapě", TOnActivateCfgUniFrame([active](ICfgUniFrame* F) {
                       int row = 0;
                       for (int k = 0; k < 32; ++k) {
                         const auto kind = static_cast<TLayerType>(k);
                         if (active & PaintLayerBit(kind))
                           F->Check(row++, 0, LayerTypeCode(kind), LayerTypeName(kind, true), "", true);
                       }
                     }));
}

}  // namespace korvi
