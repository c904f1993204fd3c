#include "shell/managers/M_Ident.h"

#include <QApplication>
#include <QImage>

#include "mapview/T_MapCanvasGdi.h"
#include "mapview/T_MapProjection.h"
#include "rtl/Exceptions.h"
#include "ui/R_Msg.h"

namespace korvi {

void TIdentMgr::LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  FCfg.QuickInfoRange = Cfg.ReadMapScaleRange(Section, "QuickInfoRange", TIdentCfg{}.QuickInfoRange);
}

void TIdentMgr::SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  Cfg.WriteMapScaleRange(Section, "QuickInfoRange", FCfg.QuickInfoRange);
}

void TIdentMgr::RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                      const std::string& Description) {
  Cfg->RegisterFrame(Section, Description, "Identifikace", TOnActivateCfgUniFrame([](ICfgUniFrame* F) {
                       F->ScaleRange(0, 0, "QuickInfoRange", "Rychlá informace",
                                     "Zobrazí rychlou informaci o kresbě pod kurzorem ve stavovém řádku",
                                     TIdentCfg{}.QuickInfoRange);
                     }));
}

namespace {

// The hourglass for the length of one identification, and the cursor before it afterwards.
struct TIdentWaitCursor {
  TIdentWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TIdentWaitCursor() { QApplication::restoreOverrideCursor(); }
  TIdentWaitCursor(const TIdentWaitCursor&) = delete;
  TIdentWaitCursor& operator=(const TIdentWaitCursor&) = delete;
};

}  // namespace

Ref<IMapObjects> TIdentMgr::Ident(int WinID, const Ref<IMapProjection>& Pr, const TMapRectF& Rect,
                                  std::uint32_t Layers) {
  TIdentWaitCursor cursor;
  Ref<IProcessControlMgr> pc = ProcessControl();
  const bool ownRun = pc && !pc->Running();
  if (ownRun) pc->Start("Identifikace - okno č. " + std::to_string(WinID + 1));
  // The run ends however the walk ends.
  struct TRunEnd {
    IProcessControlMgr* Pc;
    ~TRunEnd() {
      if (Pc) Pc->Stop();
    }
  } runEnd{ownRun ? pc.get() : nullptr};

  Ref<IMapViewMgrs> mgrs = ViewMgrs();
  if (mgrs)
    if (auto report = QueryInterface<IViewDrawingReport>(mgrs->ViewPaint())) report->DrawingReportClear();
  Ref<IMapObjects> result = MakeRef<TMapObjects>();
  try {
    const int w = Pr ? std::max(1, Pr->ClientWidth()) : 1, h = Pr ? std::max(1, Pr->ClientHeight()) : 1;
    QImage bmp(w, h, QImage::Format_ARGB32_Premultiplied);
    bmp.fill(0);
    auto canvas = MakeRef<TMapCanvasGdi>(bmp);
    if (Pr) canvas->Projection()->SetProjection(Pr);
    canvas->SetErrorColor(0xFFFFFFFFu);
    canvas->SetQuality(rqStandard);
    Ref<IViewLayerMgr> layers = mgrs ? mgrs->ViewLayers() : nullptr;
    const std::vector<TLayerType> order = layers ? layers->GetDrawOrder(WinID) : std::vector<TLayerType>{};
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      const TLayerType kind = *it;
      if (kind >= 32 || !(Layers & (std::uint32_t{1} << kind))) continue;
      if (pc) pc->StartLayer(LayerTypeName(kind, true));
      if (auto ident = QueryInterface<ILayerIdent>(layers->GetLayer(kind)))
        if (ident->Ident(WinID, canvas, Rect, result) == lrAbort) break;
      if (pc && pc->Abort()) break;
    }
  } catch (const EAbort&) {
    // the user's abort: the objects found so far
  } catch (const std::exception& e) {
    MessageError("<B>Neočekávaná chyba v modulu %s!</B><BR>Zpráva : %s", {std::string("TIdentMgr"), std::string(e.what())});
  }
  return result;
}

}  // namespace korvi
