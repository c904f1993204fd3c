#include "shell/managers/M_Localization.h"

#include "base/R_CoordText.h"
#include "base/R_Geom.h"
#include "base/R_Jtsk.h"
#include "base/R_Polyline.h"
#include "mapview/T_MapProjection.h"
#include "mapview/T_MapWindow.h"
#include "objects/T_ObjLine.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"
#include "ui/R_Cursor.h"
#include "ui/R_Msg.h"

namespace korvi {

const TLocalizationKind LocalizationKinds[LocalizationKindCount] = {
    {"XXX", "Neznámý prvek", false, "", "", false},
    {"DIG", "Mapový podklad", false, "", "", false},
    {"PAR", "Parcelní", false, "", "", true},
    {"ADR", "Adresa", true, "F5", "8", true},
    {"STN", "Uliční", false, "", "", true},
    {"RDN", "Silniční", false, "", "", true},
    {"GRF", "Aplikační objekt", false, "", "", true},
    {"SGF", "Sdílený objekt", true, "", "2", false},
    {"REF", "Referenční objekt", true, "", "1", false},
    {"RAS", "Rastrový snímek", false, "", "", false},
    {"DST", "Městská část", true, "F9", "13", true},
    {"CAD", "Katastr", true, "F8", "12", true},
    {"MSH", "Mapový list", true, "F7", "11", true},
    {"WTR", "Vodní plocha", true, "", "14.2", true},
    {"GRN", "Plocha zeleně", true, "", "14.4", true},
    {"CNT", "Zpracovávané území", false, "", "", false},
    {"LGT", "Světelné zařízení", true, "F6", "9", true},
    {"SEC", "Oblast vlivu", true, "F4", "7", true},
    {"VID", "Úsek s videopasportem", false, "", "", false},
    {"REG", "Kraj", true, "", "14", true},
    {"TWS", "Okres", true, "", "15", true},
    {"VLG", "Obec", true, "", "16", true},
    {"WMS", "WMS", false, "", "", false},
    {"DSP", "Akce ZUDU", false, "", "", false},
    {"SAP", "Sdílený objekt", false, "", "", false},
};

namespace {

class TLocatedView : public virtual IViewObject, public virtual TInterfacedObject {
public:
  explicit TLocatedView(Ref<IGrfObject> Obj) : FObj(std::move(Obj)) {}
  TGrfIdt Idt() override { return FObj->Idt(); }
  TMapCoordF Origin() override { return FObj->Origin(); }
  TMapRectF Rect(float Angle) override { return FObj->Rect(Angle); }
  TLines Contour(const Ref<IMapProjection>& Projection) override {
    TGrfDrawCfg cfg;
    FObj->GetDrawCfg(cfg);
    return FObj->Contour(Projection, cfg);
  }
  void Draw(const Ref<IMapCanvas>& Canvas, TViewDrawMode Mode) override {
    FObj->Draw(Canvas.get(), Mode == vdmIdent ? dmLocated : Mode == vdmErase ? dmErase : dmNormal);
  }

private:
  Ref<IGrfObject> FObj;
};

// The screen cursor of a database wait while it lives; the one before it afterwards.
struct TLocalizationWaitCursor {
  TCursor Before = ScreenCursor();
  TLocalizationWaitCursor() { SetScreenCursorValue(crSQLWait); }
  ~TLocalizationWaitCursor() { SetScreenCursorValue(Before); }
};

}  // namespace

Ref<IViewObject> LocatedView(const Ref<IGrfObject>& Obj) {
  return Obj ? Ref<IViewObject>(MakeRef<TLocatedView>(Obj)) : nullptr;
}

void LocalizeProjection(IMapProjection* Projection, const TMapRectF& Rect, const TMapScaleRange& Range,
                        double ClientDpi) {
  if (Rect.P1.Y == Rect.P2.Y && Rect.P1.X == Rect.P2.X) {
    const double scale = Range.Min > 0 ? Range.Min : ScaleRangeLimit(Range, Projection->Scale());
    Projection->SetProjection(ClientDpi, Rect.P1, scale, Projection->Rotation());
    return;
  }
  Projection->SetProjection(ClientDpi, MapRectScale(Rect, 1.05), Range);
}

TMapRectF TLocalizationMgr::FoundRect(const Ref<IGrfObject>& Obj, const Ref<IMapProjection>& Projection) {
  // The object's own geometry, not its drawing: a point's symbol keeps its size on the screen at
  // every scale, so fitting the view to it would bring the map as close as the symbol is small
  // (a tree at 1 : 6); a point is centred at the find's own scale instead.
  const TMapRectF r = Obj->Rect(Projection->Rotation());
  if (r.P1.Y != 0 || r.P1.X != 0 || r.P2.Y != 0 || r.P2.X != 0) return r;
  // An object that names no extent of its own: its outline as drawn.
  TGrfDrawCfg cfg;
  Obj->GetDrawCfg(cfg);
  return LinesRect(Obj->Contour(Projection, cfg), Projection->Rotation());
}

TLocalizationMgr::TLocalizationMgr(Ref<ILocalizationHost> Host)
    : FHost(std::move(Host)), FObj(MakeRef<TMapObjects>()) {
  for (int k = 0; k < LocalizationKindCount; ++k)
    if (LocalizationKinds[k].TextSearch && (!FHost || FHost->LayerEnabled(k))) FCfg.FindLayers |= 1u << k;
}

void TLocalizationMgr::Localize(const Ref<IGrfObject>& GrfObj) {
  if (!GrfObj) {
    Localize(std::string(), GrfObj);
    return;
  }
  const int kind = GrfObj->LayerType();
  const std::string words = kind >= 0 && kind < LocalizationKindCount ? LocalizationKinds[kind].ObjectName : "";
  Localize(words + " " + GrfObj->ObjectName(), GrfObj);
}

void TLocalizationMgr::Localize(const std::string& Caption, const Ref<IGrfObject>& GrfObj) {
  FLastObj = GrfObj;
  if (!GrfObj) return;
  switch (FCfg.Memory) {
    case lmNone: FObj->Clear(); break;
    case lmLast:
      FObj->Clear();
      FObj->Add(GrfObj);
      break;
    case lmLastLayer:
      for (int i = FObj->Count() - 1; i >= 0; --i)
        if (FObj->GetObject(i)->LayerType() != GrfObj->LayerType()) FObj->Delete(i);
      FObj->Add(GrfObj);
      break;
    case lmAll: FObj->Add(GrfObj); break;
  }
  IMapWindow* w = FHost ? FHost->ActiveOrNewMapWindow() : nullptr;
  if (!w) return;
  Ref<IMapProjection> proj = w->GetProjection();
  LocalizeProjection(proj.get(), FoundRect(GrfObj, proj), FCfg.ScaleRange, FHost->MonitorResolution());
  w->RedrawMap();
  w->Memory("vyhledat " + Caption, 150, wzClear);
  // Kept objects are drawn with the selection; one that is not kept is drawn here.
  FHost->ShowFound(w, GrfObj, FCfg.Memory == lmNone);
}

void TLocalizationMgr::ShowLocalized() {
  // Nothing to show: the view stays (the command is disabled then).
  if (!FHost || FObj->Count() == 0) return;
  IMapWindow* w = FHost->ActiveOrNewMapWindow();
  if (!w) return;
  Ref<IMapProjection> proj = w->GetProjection();
  TMapRectF r{};
  bool any = false;
  for (int i = 0; i < FObj->Count(); ++i) {
    Ref<IGrfObject> g = QueryInterface<IGrfObject>(FObj->GetObject(i));
    if (!g) continue;
    const TMapRectF o = g->Rect(proj->Rotation());
    r = any ? MapRectUnion(r, o) : o;
    any = true;
  }
  if (!any) return;
  LocalizeProjection(proj.get(), r, FCfg.ScaleRange, FHost->MonitorResolution());
  w->RedrawMap();
  w->Memory("vyhledané objekty", 150, wzClear);
}

Ref<IGrfObject> TLocalizationMgr::MakeCross(const TMapCoordF& P, const std::string& Label) {
  Ref<TObjLine> l(new TObjLine());
  l->SetLayerType(ltGrf);
  l->SetLabelText(0, Label);
  l->SetLabelMove(0, TMapCoordF{0, 2});
  l->SetElements(TLines{TDynCoordFArray{TMapCoordF{P.Y, P.X - 5}, TMapCoordF{P.Y, P.X + 5}},
                        TDynCoordFArray{TMapCoordF{P.Y - 5, P.X}, TMapCoordF{P.Y + 5, P.X}}});
  return l;
}

void TLocalizationMgr::LocateJtsk() {
  if (!FHost) return;
  IMapCfgStore* dyn = FHost->Dyn();
  const TMapRectF work = FHost->WorkingRect();
  double y = dyn ? dyn->ReadFloat("Forms\\LocCoord", "Y", 0) : 0;
  double x = dyn ? dyn->ReadFloat("Forms\\LocCoord", "X", 0) : 0;
  if (!PointInRect(TMapCoordF{y, x}, work)) {
    const TMapCoordF c = MapRectCentre(work);
    y = c.Y;
    x = c.X;
  }
  if (!FHost->AskJtsk(y, x)) return;
  const TMapCoordF p{y, x};
  if (!PointInRect(p, work)) {
    FHost->Warning("Souřadnice jsou mimo pracovní výřez");
    return;
  }
  const std::string label = "Y: " + FloatToStr(y) + " m\rX: " + FloatToStr(x) + " m";
  Localize("souřadnici " + CoordToText(p, cfJTSKmm, "[%s, %s]"), MakeCross(p, label));
  if (dyn) {
    dyn->WriteFloat("Forms\\LocCoord", "Y", y);
    dyn->WriteFloat("Forms\\LocCoord", "X", x);
  }
}

void TLocalizationMgr::LocateWgs84() {
  if (!FHost) return;
  IMapCfgStore* dyn = FHost->Dyn();
  std::string lat = dyn ? dyn->ReadString("Forms\\LocCoord", "Latitude", "") : "";
  std::string lon = dyn ? dyn->ReadString("Forms\\LocCoord", "Longitude", "") : "";
  for (;;) {
    if (!FHost->AskWgs84(lat, lon)) return;
    if (dyn) {
      dyn->WriteString("Forms\\LocCoord", "Latitude", lat);
      dyn->WriteString("Forms\\LocCoord", "Longitude", lon);
    }
    const double la = StrToDegrees(lat);
    if (la == 0) {
      FHost->Warning("Chyba v zadání severní výšky");
      continue;
    }
    const double lo = StrToDegrees(lon);
    if (lo == 0) {
      FHost->Warning("Chyba v zadání východní délky");
      continue;
    }
    TMapCoordF p{};
    if (!(la >= 40 && la <= 60 && lo >= 5 && lo <= 25) || !WGS84ToJTSK(la, lo, p)) p = TMapCoordF{};
    if (!PointInRect(p, FHost->WorkingRect())) {
      FHost->Warning("Souřadnice jsou mimo pracovní výřez");
      continue;
    }
    Localize("souřadnici " + CoordToText(p, cfWGSsec, "[%s, %s]"), MakeCross(p, lat + " s.š.\r" + lon + " v.d."));
    return;
  }
}

void TLocalizationMgr::Draw(IMapCanvas* MC, IProcessControlMgr* Process) {
  for (int i = 0; i < FObj->Count(); ++i) {
    Ref<IGrfObject> g = QueryInterface<IGrfObject>(FObj->GetObject(i));
    if (g) g->Draw(MC, dmLocated);
    if (Process) {
      Process->Increment(1);
      if (Process->Abort()) return;
    }
  }
}

void TLocalizationMgr::Draw(int, const Ref<IMapCanvas>& Canvas) {
  Ref<IProcessControlMgr> process = ProcessControl();
  Draw(Canvas.get(), process.get());
}

Ref<IMapObjects> TLocalizationMgr::FindText(int WinID, const std::string& Text) {
  TLocalizationWaitCursor cursor;
  Ref<IProcessControlMgr> pc = ProcessControl();
  // A search inside a running process (a drawing) reports into that run and leaves it running.
  const bool ownRun = pc && !pc->Running();
  if (ownRun) pc->Start("Vyhledat text");
  // The run ends however the search ends.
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
  bool failed = false;
  try {
    Ref<IViewLayerMgr> layers = mgrs ? mgrs->ViewLayers() : nullptr;
    const std::vector<TLayerType> order = layers ? layers->GetDrawOrder(WinID) : std::vector<TLayerType>{};
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      const TLayerType kind = *it;
      if (kind >= LocalizationKindCount || !(FCfg.FindLayers & (1u << kind))) continue;
      if (FHost && !FHost->LayerEnabled(kind)) continue;
      if (pc) pc->StartLayer(LayerTypeName(kind, true));
      auto layer = QueryInterface<ILayerFindText>(layers->GetLayer(kind));
      if (!layer) continue;
      const TReadResult r = layer->FindText(Text, result);
      if (r == lrAbort) break;
      // A layer that cannot search (its table is missing) said why in the drawing report.
      failed = failed || r == lrError;
    }
  } catch (const EAbort&) {
    // the user's abort: the objects found so far
  } catch (const Exception& e) {
    MessageError("FindText: %s", {std::string(e.what())});
  }
  // The report is drawn over the map with the modes: shown now, not at the window's next redraw.
  if (failed)
    if (IMapWindows* windows = ViewMapWindows())
      if (IMapWindow* w = windows->Window(WinID)) w->RedrawModes();
  return result;
}

void TLocalizationMgr::LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  const std::uint8_t m = Cfg.ReadByte(Section, "Memory", lmNone);
  FCfg.Memory = m <= lmAll ? static_cast<TLocalizationMemory>(m) : lmNone;
  FCfg.ScaleRange = Cfg.ReadMapScaleRange(Section, "ScaleRange", TMapScaleRange{200, 0});
  FCfg.FindLayers = 0;
  FCfg.FindTextMax = Cfg.ReadInteger(Section, "FindTextMax", 20);
  for (int k = 0; k < LocalizationKindCount; ++k)
    if (LocalizationKinds[k].TextSearch && (!FHost || FHost->LayerEnabled(k)) &&
        Cfg.ReadBoolean(Section, std::string("FindLayer") + LocalizationKinds[k].Sign, true))
      FCfg.FindLayers |= 1u << k;
}

void TLocalizationMgr::SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  Cfg.WriteByte(Section, "Memory", FCfg.Memory);
  Cfg.WriteMapScaleRange(Section, "ScaleRange", FCfg.ScaleRange);
  std::string signs;
  for (int k = 0; k < LocalizationKindCount; ++k)
    if (FCfg.FindLayers & (1u << k)) signs += (signs.empty() ? "" : ",") + std::string(LocalizationKinds[k].Sign);
  Cfg.WriteString(Section, "FindLayers", signs);
  Cfg.WriteInteger(Section, "FindTextMax", FCfg.FindTextMax);
  for (int k = 0; k < LocalizationKindCount; ++k)
    if (LocalizationKinds[k].TextSearch && (!FHost || FHost->LayerEnabled(k)))
      Cfg.WriteBoolean(Section, std::string("FindLayer") + LocalizationKinds[k].Sign, (FCfg.FindLayers & (1u << k)) != 0);
}

}  // namespace korvi
