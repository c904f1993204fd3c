#include "layers/external/reference/S_LayerRef.h"

#include <algorithm>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/external/reference/Dlg_RefFiles.h"
#include "layers/external/reference/Fr_RefIdent.h"
#include "layers/grf/S_GRFFile.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapCanvasWindow.h"
#include "modes/Tw_Ident.h"
#include "objects/T_MapObject.h"
#include "base/R_Geom.h"
#include "objects/R_ObjFactory.h"
#include "rtl/DateTime.h"
#include "shell/layers/MapLayerMgr.h"
#include "ui/I_MapInterface.h"

namespace korvi {

namespace {

bool RefInScaleRange(const TMapScaleRange& R, double Scale) {
  return R.Min <= Scale && (R.Max == 0 || Scale <= R.Max);
}

TTWIdent* RefIdentWindow() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  return gui ? dynamic_cast<TTWIdent*>(gui->FindToolWindow(TTWIdent::StaticClassName)) : nullptr;
}

// A file's spread of each kind in metres at the projection's scale, the larger of its metres and
// its points: how far beyond the view an object may still show.
TMapSpread RefFileSpread(IGrfFileCfg& File, IMapProjection* Projection) {
  const TSpreadCfg s = File.Spread();
  std::array<double, 3> m{};
  MapSizesMax({{{s.Point.Meters, s.Point.Points}, {s.Text.Meters, s.Text.Points}, {s.LineStyle.Meters, s.LineStyle.Points}}},
              Projection, m);
  return TMapSpread{m[0], m[1], m[2]};
}

}  // namespace

Ref<IGrfObject> TRefExecutive::GetObj(std::uint8_t Kind) {
  if (Kind < 1 || Kind > 9) return nullptr;
  if (!FObj[Kind]) FObj[Kind] = QueryInterface<IGrfObject>(CreateMapObjectByKind(Kind));
  return FObj[Kind];
}

TLayerRef::TLayerRef() : TLayerComm(ltRef) {}

Ref<TLayerRef> TLayerRef::CreateWithCfg() {
  Ref<TLayerRef> layer = MakeRef<TLayerRef>();
  layer->FRefCfg = MakeRef<TLayerRefCfg>();
  layer->SetLayerCfg(layer->FRefCfg);
  return layer;
}

void TLayerRef::Activate() {
  if (TTWIdent* w = RefIdentWindow()) RegisterRefIdentFrame(*w, true);
}

void TLayerRef::Deactivate() {
  if (TTWIdent* w = RefIdentWindow()) RegisterRefIdentFrame(*w, false);
  if (FRefCfg) FRefCfg->Deactivate();
}

void TLayerRef::LoadLayerConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TLayerComm::LoadLayerConfiguration(Cfg, Section);
  RegisterRefActions(*this);
}

TReadResult TLayerRef::Draw(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas) {
  return Pass(Target, WinID, Canvas, nullptr, nullptr);
}

TReadResult TLayerRef::Ident(int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF& Rect,
                             const Ref<IMapObjects>& Objects) {
  // The layers activate before the identification window exists: the page is registered by the
  // first identification, before the window lists what was found.
  if (TTWIdent* w = RefIdentWindow(); w && !w->GetLayerFrame(ltRef)) RegisterRefIdentFrame(*w, true);
  return Pass(twIdent, WinID, Canvas, &Rect, Objects);
}

// Drawing and identification walk the same files with the same loader. Identification takes the
// identify switches, the files from the topmost drawn down, the bounding rectangle of Rect, the
// backward reading and no vertex marks. A pass reports the worst result of its files.
TReadResult TLayerRef::Pass(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF* Rect,
                            const Ref<IMapObjects>& Objects) {
  const bool ident = Target == twIdent;
  if (!FRefCfg || !Canvas || !(ident ? FRefCfg->GetIdent(WinID) : FRefCfg->GetDraw(WinID))) return lrOK;
  if (ident && !Objects) return lrOK;
  Ref<IMapProjection> pr = Canvas->Projection();
  if (!pr) return lrOK;
  const double scale = pr->Scale();
  if (!RefInScaleRange(FRefCfg->ScaleRange(), scale)) return lrOK;
  TIntegerDynArray order = FRefCfg->GetWindowFileOrder(WinID);
  if (ident) std::reverse(order.begin(), order.end());
  const TGrfSequenceType seq = ident ? stIdent : stDraw;
  TRefExecutive ex;
  ex.SetTargetId(MakeTargetID(Target, static_cast<std::uint8_t>(WinID)));
  ex.SetMapCanvas(Canvas);
  if (ident) {
    ex.SetRect(*Rect);
    ex.SetObjects(Objects);
  }
  ex.SetOnLoadData([this](TCommExecutive& E, TTargetID Id, Ref<IGrfObject>& Obj, void* Data) {
    LoadData(static_cast<TRefExecutive&>(E), Id, Obj, Data);
  });
  Ref<IMapCanvasWindow> window = ident ? nullptr : QueryInterface<IMapCanvasWindow>(Canvas);
  const TMapRectF query = ident ? MapRectBounds(*Rect) : pr->BoundingRect();
  bool failed = false;
  std::string expiryOfPass;
  for (int index : order) {
    Ref<IGrfFileCfg> fc = FRefCfg->GetFileCfg(index);
    ex.SetCfg(fc);
    if (!fc || !FRefCfg->GetFileUse(index) || !(ident ? fc->GetIdent(WinID) : fc->GetDraw(WinID))) continue;
    if (!RefInScaleRange(fc->ScaleRange(), scale)) continue;
    ex.SetDrawCfg(FRefCfg->GetDrawCfg("", fc->Table()));
    const TWordDynArray levels = fc->GetLevelSequence(seq, WinID);
    const TGrfKinds kinds = fc->GetKindSequence(seq, WinID);
    if (!fc->AcceptExpiried() && expiryOfPass.empty()) {
      // The server's time, not the client's clock, decides what has expired; asked once a pass,
      // as it is a request to the server.
      Ref<IAsc> asc = TablesASC();
      const TDateTime now = asc ? asc->ServerTime() : Now();
      expiryOfPass = "ExpireTime > " + SqlTimestampLiteral(now > 0 ? now : Now());
    }
    const std::string filter = fc->AcceptExpiried() ? std::string() : expiryOfPass;
    Ref<IGrfFile> file = FRefCfg->GetFileReadCache(index);
    if (!file) {
      LayerDrawingReportAdd(fc->TableName() + ": referenční soubor nejde otevřít");
      failed = true;
      continue;
    }
    const TGrfVerticesCfgRec vertices = fc->Vertices();
    if (window && fc->GetVerticesDraw(WinID) && RefInScaleRange(vertices.ScaleRange, scale)) {
      TPalette palette;
      if (ex.DrawCfg().Palette) palette = ex.DrawCfg().Palette->Colors();
      window->VerticesBegin(vertices.Symbol, vertices.Size,
                            PaletteColorAlpha(Canvas.get(), palette, vertices.Color, vertices.Opacity));
    }
    const TReadResult r =
        file->ReadRecordsRect(pmNone, "", kinds, std::vector<std::uint16_t>(levels.begin(), levels.end()),
                              fc->ReadingOrder(), query, filter, RefFileSpread(*fc, pr.get()),
                              ident ? rdBackward : rdForward, ex.Proc());
    if (window) window->VerticesEnd();
    if (r == lrAbort) return lrAbort;
    if (r == lrError) {
      LayerDrawingReportAdd(fc->TableName() + ": " + file->FetchLastErrorStr());
      failed = true;
    }
  }
  return failed ? lrError : lrOK;
}

void TLayerRef::LoadData(TRefExecutive& Executive, TTargetID TargetId, Ref<IGrfObject>& Obj, void* Data) {
  Obj = nullptr;
  const auto& rec = *static_cast<const TGrfFileRecBuf*>(Data);
  Ref<IGrfFileCfg> fc = Executive.Cfg();
  const std::string table = fc ? fc->TableName() : std::string();
  Obj = Executive.GetObj(rec.Kind);
  if (!Obj) return;
  std::string why;
  if (!Obj->LoadFromData(GrfBufToRec(rec), why)) {
    // The reused object still holds the previous record: it must not be drawn in its place.
    LayerDrawingReportAdd(table + ": " + GrfIdtText(rec.Idt()) + " " + why);
    Obj = nullptr;
    return;
  }
  Obj->SetLayerType(ltRef);
  if (fc) Obj->SetTable(fc->Table());
  const int win = TargetId.WinID;
  Ref<IMapCanvas> canvas = Executive.MapCanvas();
  Ref<IMapProjection> pr = canvas ? canvas->Projection() : nullptr;
  Obj->SetLabelDraw(fc && fc->GetLabelDraw(win) && fc->GetLevelCfg(Obj->Level(), win, lcLabelDraw) &&
                    (!pr || RefInScaleRange(fc->LabelScaleRange(), pr->Scale())));
}

bool TLayerRef::IsIdent(int WinID, const TSnapInfo& Info) {
  if (!FRefCfg || !FRefCfg->GetIdent(WinID)) return false;
  const int index = FRefCfg->GetFileIndex(Info.TableName);
  if (index < 0 || !FRefCfg->GetFileUse(index)) return false;
  Ref<IGrfFileCfg> fc = FRefCfg->GetFileCfg(index);
  return fc && fc->GetIdent(WinID) && fc->GetKindIdent(Info.Idt.Kind, WinID) &&
         fc->GetLevelCfg(Info.Idt.Level, WinID, lcIdent);
}

void RegisterRefLayer() {
  RegisterLayerClass(ltRef, [] { return Ref<IViewLayer>(TLayerRef::CreateWithCfg()); });
}

}  // namespace korvi
