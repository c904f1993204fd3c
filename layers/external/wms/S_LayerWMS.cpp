#include "layers/external/wms/S_LayerWMS.h"

#include <exception>

#include "base/R_Conv.h"
#include "base/R_Geom.h"
#include "base/R_Log.h"
#include "layers/external/wms/Dlg_WmsConfig.h"
#include "layers/external/wms/Fr_WmsIdent.h"
#include "layers/external/wms/R_WmsHttp.h"
#include "layers/external/wms/R_WmsProtocol.h"
#include "mapview/I_Picture.h"
#include "mapview/T_MapCanvasWindow.h"
#include "modes/Tw_Ident.h"
#include "objects/T_ObjLine.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

TTWIdent* WmsIdentWindow() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  return gui ? dynamic_cast<TTWIdent*>(gui->FindToolWindow(TTWIdent::StaticClassName)) : nullptr;
}

bool WmsInScaleRange(const TMapScaleRange& R, double Scale) {
  return R.Min <= Scale && (R.Max == 0 || Scale <= R.Max);
}

// Counts one service in the process control; true when the user asked to stop.
bool WmsStepAborted() {
  Ref<IMapObjServices> services = ObjServices();
  Ref<IProcessControlMgr> pc = services ? services->ProcessControl() : nullptr;
  if (!pc) return false;
  pc->Increment(1);
  return pc->Abort();
}

}  // namespace

std::string WmsReportLine(const std::string& Caption, const std::string& Code, const std::string& Description) {
  return "WMS: " + Caption + "!<BR>Chybový kód: " + Code + "<BR>Popis chyby: " + Description;
}

TLayerWMS::TLayerWMS() : TLayerComm(ltWms) {}

Ref<TLayerWMS> TLayerWMS::CreateWithCfg() {
  Ref<TLayerWMS> layer = MakeRef<TLayerWMS>();
  layer->FWmsCfg = MakeRef<TLayerWmsCfg>();
  layer->SetLayerCfg(layer->FWmsCfg);
  return layer;
}

void TLayerWMS::Activate() {
  if (TTWIdent* w = WmsIdentWindow()) RegisterWmsIdentFrame(*w, true);
}

void TLayerWMS::Deactivate() {
  if (TTWIdent* w = WmsIdentWindow()) RegisterWmsIdentFrame(*w, false);
}

void TLayerWMS::LoadLayerConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TLayerComm::LoadLayerConfiguration(Cfg, Section);
  RegisterWmsActions(*this);
}

TReadResult TLayerWMS::DrawService(TTarget Target, int WinID, IMapCanvas& Canvas, IWmsServiceCfg& Service) {
  Ref<IMapProjection> pr = Canvas.Projection();
  TWmsHttpRequest request;
  WmsHttpSetup(request, *FWmsCfg);
  request.UserName = Service.UserName();
  if (!request.UserName.empty()) request.Password = Service.Password();
  const TTargetID target = MakeTargetID(Target, static_cast<std::uint8_t>(WinID));
  const int cols = WmsTileCols(*pr, Service), rows = WmsTileRows(*pr, Service);
  Ref<IMapCanvasWindow> window = QueryInterface<IMapCanvasWindow>(Ref<IMapCanvas>(&Canvas));
  const std::string caption = Service.Caption();
  const auto fail = [&](const std::string& Code, const std::string& Description) {
    WriteLog(mtErr, "TLayerWMS.Draw: " + Description);
    LayerDrawingReportAdd(WmsReportLine(caption, Code, Description));
    return lrError;
  };
  try {
    for (int c = 0; c < cols; ++c)
      for (int r = 0; r < rows; ++r) {
        const TWmsTile tile{c, r};
        request.Url = WmsGetMapUrl(target, Canvas, tile, Service);
        const TWmsHttpResult answer = WmsHttpGet(request);
        if (!answer.Ok()) {
          std::string code, description;
          WmsHttpFailureTexts(answer, code, description);
          return fail(code, description);
        }
        Ref<TGdiPicture> picture = MakeRef<TGdiPicture>();
        if (picture->LoadFromData(answer.Body)) {
          const TMapRectF rect = WmsTileRect(Canvas, tile, Service);
          if (window) window->ObjectBegin(ltWms, Service.Name(), TGrfIdt{}, TMapCoordF{});
          // The image's top left, top right and bottom left corners (the grid's Y grows westwards).
          Canvas.DrawImage(picture, TMapCoordF{rect.P2.Y, rect.P1.X}, TMapCoordF{rect.P1.Y, rect.P1.X},
                           TMapCoordF{rect.P2.Y, rect.P2.X},
                           Service.MonochromeUse() ? Service.MonochromeColor() : 0xFFFFFFFFu,
                           static_cast<float>(Service.Brightness() / 100.0),
                           static_cast<float>(Service.Contrast() / 100.0), Service.Gamma(), Service.Opacity());
          if (window) window->ObjectEnd();
          ++FDrawnTiles;
          continue;
        }
        TWmsXmlDocument doc;
        std::string error;
        // An answer that is neither a picture nor XML ends the service's tiles.
        if (!WmsParseXml(WmsStripDoctype(answer.Body), doc, error)) return fail("Neočekávaná chyba", error);
        TExceptionReportRec report;
        if (WmsReadExceptionReport(doc, report))
          LayerDrawingReportAdd(WmsReportLine(caption, report.Code, report.Description));
        else
          LayerDrawingReportAdd(WmsReportLine(caption, "Neočekávaná chyba", "Wms server generoval neznámou chybu."));
      }
  } catch (const std::exception& e) {
    return fail("Neočekávaná chyba", e.what());
  }
  return lrOK;
}

TReadResult TLayerWMS::Draw(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas) {
  FDrawnTiles = 0;
  if (!Canvas || !FWmsCfg || !FWmsCfg->GetDraw(WinID)) return lrOK;
  Ref<IMapProjection> pr = Canvas->Projection();
  if (!pr || pr->ClientWidth() <= 0 || pr->ClientHeight() <= 0) return lrOK;
  if (!WmsInScaleRange(FWmsCfg->ScaleRange(), pr->Scale())) return lrOK;
  TReadResult result = lrOK;
  for (int i : FWmsCfg->GetServiceOrder(WinID)) {
    Ref<IWmsServiceCfg> s = FWmsCfg->GetServices(i);
    if (!s || !s->Use() || !s->GetDraw(WinID) || !s->Levels() || !s->Levels()->HasAnyDraw(WinID, s->DrawNodeLevel()))
      continue;
    if (DrawService(Target, WinID, *Canvas, *s) == lrError) result = lrError;
    if (WmsStepAborted()) return lrAbort;
  }
  return result;
}

TReadResult TLayerWMS::Ident(int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF& Rect,
                             const Ref<IMapObjects>& Objects) {
  if (!FWmsCfg || !Canvas || !Objects || !FWmsCfg->GetIdent(WinID)) return lrOK;
  // The layers activate before the identification window exists: the page is registered by the
  // first identification, before the window lists what was found.
  if (TTWIdent* w = WmsIdentWindow(); w && !w->GetLayerFrame(ltWms)) RegisterWmsIdentFrame(*w, true);
  Ref<IMapProjection> pr = Canvas->Projection();
  if (!pr || !WmsInScaleRange(FWmsCfg->ScaleRange(), pr->Scale())) return lrOK;
  if (!FWmsCfg->HasAnyIdentifiableLevels()) return lrOK;
  const double pixel = pr->OnePixelSize();
  const TMapRectF bounds = MapRectBounds(Rect);
  const TMapCoordF c{(bounds.P1.Y + bounds.P2.Y) / 2, (bounds.P1.X + bounds.P2.X) / 2};
  for (int i : FWmsCfg->GetServiceOrder(WinID)) {
    Ref<IWmsServiceCfg> s = FWmsCfg->GetServices(i);
    if (!s || !s->Use() || !s->GetIdent(WinID) || !s->Levels() || !s->Levels()->HasAnyIdentifiable() ||
        !s->Levels()->HasAnyIdent(WinID))
      continue;
    TWmsHttpRequest request;
    WmsHttpSetup(request, *FWmsCfg);
    request.UserName = s->UserName();
    if (!request.UserName.empty()) request.Password = s->Password();
    try {
      request.Url = WmsGetFeatureInfoUrl(MakeTargetID(twIdent, static_cast<std::uint8_t>(WinID)), *Canvas, Rect.P1, *s);
      const TWmsHttpResult answer = WmsHttpGet(request);
      if (!answer.Ok()) {
        std::string code, description;
        WmsHttpFailureTexts(answer, code, description);
        WriteLog(mtErr, "TLayerWMS.Ident: " + description);
        return lrError;
      }
      Ref<TObjLine> cross = MakeRef<TObjLine>();
      cross->SetLayerType(ltWms);
      cross->SetElements(TLines{TDynCoordFArray{TMapCoordF{c.Y - 7 * pixel, c.X}, TMapCoordF{c.Y + 7 * pixel, c.X}},
                                TDynCoordFArray{TMapCoordF{c.Y, c.X - 7 * pixel}, TMapCoordF{c.Y, c.X + 7 * pixel}}});
      // The service's name stands as the object's table: the identification window names the
      // object by it.
      cross->SetTable(TJivFullName::Make("", s->Name(), ""));
      cross->SetAppData("Service_Caption", s->Caption());
      cross->SetAppData("Service_InfoFormat", TextMimeType(s->InfoFormat()));
      cross->SetAppData("Response", EncodeBinToText(answer.Body.data(), static_cast<int>(answer.Body.size())));
      Objects->Add(Ref<IMapObject>(cross));
    } catch (const std::exception& e) {
      WriteLog(mtErr, std::string("TLayerWMS.Ident: ") + e.what());
      return lrError;
    }
    if (WmsStepAborted()) return lrAbort;
  }
  return lrOK;
}

bool TLayerWMS::IsIdent(int WinID, const TSnapInfo&) {
  return FWmsCfg && FWmsCfg->GetIdent(WinID) && FWmsCfg->HasAnyIdentifiableLevels();
}

std::string TLayerWMS::ObjectName(const Ref<IGrfObject>& Obj) {
  return Obj ? Obj->GetAppData("Service_Caption") : std::string();
}

std::string TLayerWMS::ObjectName(const std::string& TableName, const TGrfIdt&) {
  // The layer's objects are answers of a moment, named by the service that gave them.
  Ref<IWmsServiceCfg> s = FWmsCfg ? FWmsCfg->GetServices(FWmsCfg->GetServiceIndex(TableName)) : nullptr;
  return s ? s->Caption() : TableName;
}

void RegisterWmsLayer() {
  RegisterLayerClass(ltWms, [] { return Ref<IViewLayer>(TLayerWMS::CreateWithCfg()); });
}

}  // namespace korvi
