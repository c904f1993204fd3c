#include "layers/external/sharing/S_LayerSgf.h"

#include <algorithm>

#include "base/R_Geom.h"
#include "base/R_Log.h"
#include "config/Tw_LayerDisplay.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/external/sharing/Dlg_Sharing.h"
#include "layers/external/sharing/Fr_SgfIdent.h"
#include "layers/external/sharing/S_SfgInfo.h"
#include "modes/Tw_Ident.h"
#include "layers/external/sharing/S_SgfTableEdit.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapCanvasWindow.h"
#include "objects/R_ObjFactory.h"
#include "objects/T_MapObject.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"
#include "shell/layers/MapLayerMgr.h"
#include "ui/I_MapInterface.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

// A file's spread of each kind in metres at the projection's scale, the larger of its metres and
// its points: how far beyond the view an object may still show.
TMapSpread SgfFileSpread(IGrfFileCfg& File, IMapProjection* Projection) {
  const TSpreadCfg s = File.Spread();
  std::array<double, 3> m{};
  MapSizesMax({{{s.Point.Meters, s.Point.Points}, {s.Text.Meters, s.Text.Points}, {s.LineStyle.Meters, s.LineStyle.Points}}},
              Projection, m);
  return TMapSpread{m[0], m[1], m[2]};
}

Ref<IGrfFile> OpenSharedFile(const TJivFullName& Table, TJivError& Error) {
  if (SgfFileOpenHook()) return SgfFileOpenHook()(Table, Error);
  return TGrfFile::PublicOpen(ltSgf, Table.DatabaseName, Table.TableName, Table.Password, Error);
}

TTWIdent* SgfIdentWindow() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  return gui ? dynamic_cast<TTWIdent*>(gui->FindToolWindow(TTWIdent::StaticClassName)) : nullptr;
}

TReadResult Worse(TReadResult A, TReadResult B) {
  const auto rank = [](TReadResult R) { return R == lrAbort ? 2 : R == lrError ? 1 : 0; };
  return rank(B) > rank(A) ? B : A;
}

}  // namespace

std::function<Ref<IGrfFile>(const TJivFullName&, TJivError&)>& SgfFileOpenHook() {
  static std::function<Ref<IGrfFile>(const TJivFullName&, TJivError&)> hook;
  return hook;
}

std::function<void()>& SgfLayerDisplayChangedHook() {
  static std::function<void()> hook;
  return hook;
}

Ref<IGrfObject> TSgfExecutive::GetObj(std::uint8_t Kind) {
  if (Kind < 1 || Kind > 9) return nullptr;
  if (!FObj[Kind]) FObj[Kind] = QueryInterface<IGrfObject>(CreateMapObjectByKind(Kind));
  return FObj[Kind];
}

TLayerSgf::TLayerSgf() : TLayerComm(ltSgf) {}

Ref<TLayerSgf> TLayerSgf::CreateWithCfg() {
  Ref<TLayerSgf> layer = MakeRef<TLayerSgf>();
  layer->FSgfCfg = MakeRef<TLayerSgfCfg>();
  layer->FSgfCfg->SetSharingList(layer.get());
  layer->SetLayerCfg(layer->FSgfCfg);
  return layer;
}

std::string TLayerSgf::InfoName(int Index) {
  return Index >= 0 && Index < InfoCount() ? FSharing[static_cast<std::size_t>(Index)].Name : std::string();
}

Ref<TMapCfgStorage> TLayerSgf::InfoCfg(int Index) {
  return Index >= 0 && Index < InfoCount() ? FSharing[static_cast<std::size_t>(Index)].Cfg : nullptr;
}

int TLayerSgf::InfoIndex(const std::string& Name) {
  const std::string up = AnsiUpperCase(Name);
  for (int i = 0; i < InfoCount(); ++i)
    if (AnsiUpperCase(FSharing[static_cast<std::size_t>(i)].Name) == up) return i;
  return -1;
}

void TLayerSgf::LoadInfoTable(bool ShowMessage) {
  FSharing.clear();
  Ref<IAsc> asc = TablesASC();
  const std::string db = asc ? asc->CfgDbName() : std::string();
  TJivError e;
  Ref<TSfgInfoFile> table = TSfgInfoFile::Open(db, true, e);
  TSgfInfoArray rows;
  if (!table || !table->ReadAll(rows)) {
    const std::string why = table ? table->FetchLastErrorStr() : JivErrorText(e);
    WriteLog(mtErr, "Tabulku sdílených souborů nelze otevřít: " + why);
    if (ShowMessage) MessageJivOpenError("tabulku sdílených souborů", db, "SfgInfo", why);
    if (table) table->Close();
    return;
  }
  table->Close();
  for (const TSgfInfo& row : rows) {
    if (!row.Use) continue;
    Ref<TMapCfgStorage> cfg = MakeRef<TMapCfgStorage>();
    try {
      if (!row.Cfg.empty()) cfg->LoadFromBytes(row.Cfg);
    } catch (const std::exception& ex) {
      WriteLog(mtErr, "Definice sdílení " + row.SharingName + " je poškozena: " + ex.what());
      cfg->Clear();
    }
    FSharing.push_back({row.SharingName, cfg});
  }
}

void TLayerSgf::OnUpdateInfo() {
  // The settings are keyed by the sharings' names: kept aside over the new list, they come back
  // for the sharings that are still there.
  Ref<TMapCfgStorage> keep = MakeRef<TMapCfgStorage>();
  if (FSgfCfg) FSgfCfg->SaveConfiguration(*keep, "Sgf");
  LoadInfoTable(false);
  if (FSgfCfg) FSgfCfg->LoadConfiguration(*keep, "Sgf");
  if (SgfLayerDisplayChangedHook()) {
    SgfLayerDisplayChangedHook()();
  } else if (Ref<IViewGUI> gui = ViewGUIMgr()) {
    if (auto* w = dynamic_cast<TTwLayerDisplay*>(gui->FindToolWindow(TTwLayerDisplay::StaticClassName))) w->Redefine();
  }
}

void TLayerSgf::Activate() {
  LoadInfoTable(true);
  if (Ref<IAsc> asc = TablesASC()) {
    Ref<TLayerSgf> self(this);
    asc->SetReceiveMessage(SgfInfoMessageKind, [self]() { self->OnUpdateInfo(); });
  }
  // This client's own write of the table reloads the layer at once, without waiting for the
  // server's message.
  Ref<TLayerSgf> self(this);
  SgfTableWrittenHook() = [self]() { self->OnUpdateInfo(); };
  // The identification page finds an object's definition by its sharing's name.
  SgfSharingCfgHook() = [self](const std::string& Name) { return self->InfoCfg(self->InfoIndex(Name)); };
  if (TTWIdent* w = SgfIdentWindow()) RegisterSgfIdentFrame(*w, true);
}

void TLayerSgf::LoadLayerConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TLayerComm::LoadLayerConfiguration(Cfg, Section);
  RegisterSgfActions(*this);
}

void TLayerSgf::Deactivate() {
  if (Ref<IAsc> asc = TablesASC()) asc->SetReceiveMessage(SgfInfoMessageKind, nullptr);
  SgfTableWrittenHook() = nullptr;
  SgfSharingCfgHook() = nullptr;
  if (TTWIdent* w = SgfIdentWindow()) RegisterSgfIdentFrame(*w, false);
  FSharing.clear();
}

TReadResult TLayerSgf::Draw(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas) {
  return Pass(Target, WinID, Canvas, nullptr, nullptr);
}

TReadResult TLayerSgf::Ident(int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF& Rect,
                             const Ref<IMapObjects>& Objects) {
  // The layers activate before the identification window exists: the page is registered by the
  // first identification, before the window lists what was found.
  if (TTWIdent* w = SgfIdentWindow(); w && !w->GetLayerFrame(ltSgf)) RegisterSgfIdentFrame(*w, true);
  return Pass(twIdent, WinID, Canvas, &Rect, Objects);
}

// Drawing and identification walk the same sharings and files with the same loader.
// Identification takes the identify switches, the sharings from the topmost drawn down, the
// bounding rectangle of Rect, the backward reading, expired objects too and no vertex marks.
TReadResult TLayerSgf::Pass(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF* Rect,
                            const Ref<IMapObjects>& Objects) {
  const bool ident = Target == twIdent;
  TLayerSgfCfg* cfg = FSgfCfg.get();
  if (!cfg || !Canvas || !(ident ? cfg->GetIdent(WinID) : cfg->GetDraw(WinID))) return lrOK;
  if (ident && !Objects) return lrOK;
  Ref<IMapProjection> pr = Canvas->Projection();
  if (!pr) return lrOK;
  const double scale = pr->Scale();
  if (!SgfInScaleRange(cfg->ScaleRange(), scale)) return lrOK;
  TIntegerDynArray order = cfg->GetSharingOrder(WinID);
  if (ident) std::reverse(order.begin(), order.end());
  const TGrfSequenceType seq = ident ? stIdent : stDraw;
  TSgfExecutive ex;
  ex.SetTargetId(MakeTargetID(Target, static_cast<std::uint8_t>(WinID)));
  ex.SetMapCanvas(Canvas);
  if (ident) {
    ex.SetRect(*Rect);
    ex.SetObjects(Objects);
  }
  ex.SetOnLoadData([this](TCommExecutive& E, TTargetID Id, Ref<IGrfObject>& Obj, void* Data) {
    LoadData(static_cast<TSgfExecutive&>(E), Id, Obj, Data);
  });
  Ref<IMapCanvasWindow> window = ident ? nullptr : QueryInterface<IMapCanvasWindow>(Canvas);
  const TMapRectF query = ident ? MapRectBounds(*Rect) : pr->BoundingRect();
  TReadResult result = lrOK;
  std::string expiryOfPass;
  for (const std::int32_t p : order) {
    if (!(ident ? cfg->GetSharingIdent(p, WinID) : cfg->GetSharingDraw(p, WinID))) continue;
    const std::string sharing = InfoName(p);
    ex.SetSharingName(sharing);
    for (int i = 0;; ++i) {
      Ref<IGrfFileCfg> fc = cfg->GetSharingFileCfg(p, i);
      if (!fc) break;
      ex.SetCfg(fc);
      if (!(ident ? fc->GetIdent(WinID) : fc->GetDraw(WinID)) || !SgfInScaleRange(fc->ScaleRange(), scale)) continue;
      ex.SetDrawCfg(cfg->GetDrawCfg(sharing, fc->Table()));
      const TWordDynArray levels = fc->GetLevelSequence(seq, WinID);
      const TGrfKinds kinds = fc->GetKindSequence(seq, WinID);
      std::string filter;
      if (!ident && !fc->AcceptExpiried()) {
        if (expiryOfPass.empty()) {
          // The server's time, not the client's clock, decides what has expired; asked once a
          // pass, as it is a request to the server.
          Ref<IAsc> asc = TablesASC();
          const TDateTime now = asc ? asc->ServerTime() : Now();
          expiryOfPass = "ExpireTime > " + SqlTimestampLiteral(now > 0 ? now : Now());
        }
        filter = expiryOfPass;
      }
      TJivError e;
      Ref<IGrfFile> file = OpenSharedFile(fc->Table(), e);
      if (!file) {
        // Drawing goes on without the file; the drawing report says which one and why.
        LayerDrawingReportAdd(sharing + "\\" + fc->TableName() + ": " + JivErrorText(e));
        result = Worse(result, lrError);
        continue;
      }
      const TGrfVerticesCfgRec vertices = fc->Vertices();
      if (window && fc->GetVerticesDraw(WinID) && SgfInScaleRange(vertices.ScaleRange, scale)) {
        TPalette palette;
        if (ex.DrawCfg().Palette) palette = ex.DrawCfg().Palette->Colors();
        window->VerticesBegin(vertices.Symbol, vertices.Size,
                              PaletteColorAlpha(Canvas.get(), palette, vertices.Color, vertices.Opacity));
      }
      const TReadResult r =
          file->ReadRecordsRect(pmNone, "", kinds, std::vector<std::uint16_t>(levels.begin(), levels.end()),
                                fc->ReadingOrder(), query, filter, SgfFileSpread(*fc, pr.get()),
                                ident ? rdBackward : rdForward, ex.Proc());
      if (window) window->VerticesEnd();
      // The user stopped the drawing: nothing more of this layer.
      if (r == lrAbort) return lrAbort;
      if (r == lrError) {
        LayerDrawingReportAdd(sharing + "\\" + fc->TableName() + ": " + file->FetchLastErrorStr());
        result = Worse(result, lrError);
        // The rest of this sharing's files are not read; the next sharing is.
        break;
      }
    }
  }
  return result;
}

void TLayerSgf::LoadData(TSgfExecutive& Executive, TTargetID TargetId, Ref<IGrfObject>& Obj, void* Data) {
  Obj = nullptr;
  const auto& rec = *static_cast<const TGrfFileRecBuf*>(Data);
  Ref<IGrfFileCfg> fc = Executive.Cfg();
  Obj = Executive.GetObj(rec.Kind);
  if (!Obj) return;
  std::string why;
  if (!Obj->LoadFromData(GrfBufToRec(rec), why)) {
    // The reused object still holds the previous record: it must not be drawn in its place.
    LayerDrawingReportAdd((fc ? fc->TableName() : std::string()) + ": " + GrfIdtText(rec.Idt()) + " " + why);
    Obj = nullptr;
    return;
  }
  Obj->SetLayerType(ltSgf);
  Obj->SetSharingName(Executive.SharingName());
  if (fc) Obj->SetTable(fc->Table());
  const int win = TargetId.WinID;
  Ref<IMapCanvas> canvas = Executive.MapCanvas();
  Ref<IMapProjection> pr = canvas ? canvas->Projection() : nullptr;
  Obj->SetLabelDraw(fc && fc->GetLabelDraw(win) && fc->GetLevelCfg(Obj->Level(), win, lcLabelDraw) &&
                    (!pr || SgfInScaleRange(fc->LabelScaleRange(), pr->Scale())));
}

bool TLayerSgf::IsIdent(int WinID, const TSnapInfo& Info) {
  if (!FSgfCfg || !FSgfCfg->GetIdent(WinID)) return false;
  std::string sharing, table;
  SplitSgfSnapTable(Info.TableName, sharing, table);
  int file = -1, index = -1;
  if (!FSgfCfg->FindFile(sharing, table, file, index)) return false;
  Ref<IGrfFileCfg> fc = FSgfCfg->GetSharingFileCfg(index, file);
  return fc && fc->GetIdent(WinID) && fc->GetKindIdent(Info.Idt.Kind, WinID) &&
         fc->GetLevelCfg(Info.Idt.Level, WinID, lcIdent);
}

void RegisterSgfLayer() {
  RegisterLayerClass(ltSgf, [] { return Ref<IViewLayer>(TLayerSgf::CreateWithCfg()); });
}

}  // namespace korvi
