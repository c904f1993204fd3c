#include "layers/external/zudu/S_LayerDsp.h"

#include "documents/browsers/Br_DocumentLink.h"

#include <algorithm>
#include <cmath>

#include "base/R_Log.h"
#include "layers/external/zudu/A_LayerDsp.h"
#include "layers/external/zudu/Fr_DspIdent.h"
#include "modes/Tw_Ident.h"
#include "config/Tw_LayerDisplay.h"
#include "rtl/Format.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapCanvasWindow.h"
#include "objects/T_ObjGroup.h"
#include "objects/T_ObjLine.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

TTWIdent* DspIdentWindow() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  return gui ? dynamic_cast<TTWIdent*>(gui->FindToolWindow(TTWIdent::StaticClassName)) : nullptr;
}

bool DspInScaleRange(const TMapScaleRange& R, double Scale) { return R.Min <= Scale && (R.Max == 0 || Scale <= R.Max); }

bool RectsMeet(const TMapRectF& A, const TMapRectF& B) {
  const double ay1 = std::min(A.P1.Y, A.P2.Y), ay2 = std::max(A.P1.Y, A.P2.Y);
  const double ax1 = std::min(A.P1.X, A.P2.X), ax2 = std::max(A.P1.X, A.P2.X);
  const double by1 = std::min(B.P1.Y, B.P2.Y), by2 = std::max(B.P1.Y, B.P2.Y);
  const double bx1 = std::min(B.P1.X, B.P2.X), bx2 = std::max(B.P1.X, B.P2.X);
  return ay1 <= by2 && by1 <= ay2 && ax1 <= bx2 && bx1 <= ax2;
}

TMapRectF Metres(const TMapRectI& R) {
  return TMapRectF{{R.P1.Y / 1000.0, R.P1.X / 1000.0}, {R.P2.Y / 1000.0, R.P2.X / 1000.0}, 0};
}

// The bounds of a rectangle turned by its angle about its first corner.
TMapRectF Bounds(const TMapRectF& R) {
  if (R.Angle == 0) return R;
  const double c = std::cos(R.Angle), s = std::sin(R.Angle);
  const double dy = R.P2.Y - R.P1.Y, dx = R.P2.X - R.P1.X;
  const TMapCoordF pts[4] = {R.P1, {R.P1.Y + dy * c, R.P1.X + dy * s}, {R.P1.Y - dx * s, R.P1.X + dx * c},
                             {R.P1.Y + dy * c - dx * s, R.P1.X + dy * s + dx * c}};
  TMapRectF out{pts[0], pts[0], 0};
  for (const TMapCoordF& p : pts) {
    out.P1.Y = std::min(out.P1.Y, p.Y);
    out.P1.X = std::min(out.P1.X, p.X);
    out.P2.Y = std::max(out.P2.Y, p.Y);
    out.P2.X = std::max(out.P2.X, p.X);
  }
  return out;
}

// A transaction of the ZUDU database that rolls back unless committed.
class TDspTransaction {
public:
  explicit TDspTransaction(const std::string& Database) {
    if (Ref<IjivManager> jiv = TablesJIV())
      if (Ref<IjivSession> s = jiv->SessionOpen(jiv->DefaultSession())) FDb = s->DatabaseOpen(Database);
    FOpen = FDb && !FDb->TransactionInProgress() && FDb->TransactionStart(false);
  }
  ~TDspTransaction() {
    if (!FOpen) return;
    try {
      FDb->TransactionRollback();
    } catch (...) {
    }
  }
  bool Started() const { return FOpen; }
  bool Commit() {
    if (!FOpen) return false;
    FOpen = false;
    return FDb->TransactionCommit();
  }
  std::string LastError() { return FDb ? FDb->LastErrorStr() : std::string(); }

private:
  Ref<IjivDatabase> FDb;
  bool FOpen = false;
};

}  // namespace

TLayerDsp::TLayerDsp() : TLayerComm(ltDsp) {}

TLayerDsp::~TLayerDsp() {
  if (FDspCfg) FDspCfg->Detach();
}

Ref<TLayerDsp> TLayerDsp::CreateWithCfg() {
  Ref<TLayerDsp> layer = MakeRef<TLayerDsp>();
  layer->FDspCfg = MakeRef<TLayerDspCfg>(layer.get());
  layer->SetLayerCfg(layer->FDspCfg);
  return layer;
}

bool TLayerDsp::AnyDocument(std::int32_t Action) {
  const Ref<IDocumentLinkFile> docs = FDatFile ? FDatFile->DocFile() : nullptr;
  return Action != 0 && docs && docs->AnyDoc(ZuduActionIdt(Action));
}

int TLayerDsp::DocumentCount(std::int32_t Action) {
  const Ref<IDocumentLinkFile> docs = FDatFile ? FDatFile->DocFile() : nullptr;
  return Action != 0 && docs ? docs->CountDocs(ZuduActionIdt(Action)) : 0;
}

void TLayerDsp::DocumentsBrowse(std::int32_t Action, bool Editable) {
  TBrwDocumentLink::Execute(ZuduActionIdt(Action), DatabaseName(), ZuduDocTable, "", Editable, ltDsp, 4095,
                            1u << dstLocal);
}

std::string TLayerDsp::DatabaseName() {
  if (!FDatabaseName.empty()) return FDatabaseName;
  if (Ref<IAsc> asc = TablesASC()) return asc->GetDbProxy(altGrf);
  return {};
}

void TLayerDsp::Activate() {
  const std::string db = DatabaseName();
  if (Ref<IjivManager> jiv = TablesJIV()) {
    const Ref<IjivSession> session = jiv->SessionOpen(jiv->DefaultSession());
    FFile = TPileFile::Attach(session, db, ZuduPileTable, "", true);
  }
  FDatFile = TZuduDatFile::Attach(db, ZuduDatTable, true);
  FCodeFile = TCodeFile::Attach(ftDspCodeFile, db, ZuduCodeTable, true);
  // Other clients announce new and deleted actions; the handler stays as long as the client.
  if (Ref<IAsc> asc = TablesASC()) {
    TLayerDsp* self = this;
    asc->SetReceiveMessage(mtUpdateZudu, [self] { self->ReloadInfo(); });
  }
  BuildInfo();
  if (TTWIdent* w = DspIdentWindow()) RegisterDspIdentFrame(*w, true);
}

void TLayerDsp::LoadLayerConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TLayerComm::LoadLayerConfiguration(Cfg, Section);
  RegisterDspActions(*this);
}

void TLayerDsp::Deactivate() {
  if (TTWIdent* w = DspIdentWindow()) RegisterDspIdentFrame(*w, false);
  if (Ref<IAsc> asc = TablesASC()) asc->SetReceiveMessage(mtUpdateZudu, nullptr);
  if (FFile) FFile->Close();
  if (FDatFile) FDatFile->Close();
  if (FCodeFile) FCodeFile->Close();
  FFile = nullptr;
  FDatFile = nullptr;
  FCodeFile = nullptr;
}

void TLayerDsp::BuildInfo() {
  FRect = TMapRectF{};
  FKinds.clear();
  FLevels.clear();
  FActions.clear();
  // The global info is read when the table opens, so the table is opened here even when it is
  // known to exist: another client's new action (its extent, levels and kinds) shows only so.
  if (FFile && FFile->FetchDataSource()) {
    const TPileFileGlobalInfo info = FFile->GlobalInfo();
    FRect = info.Rect;
    FKinds = info.Kinds;
    FLevels = info.Levels;
  }
  if (FDatFile) FActions = FDatFile->Actions();
}

namespace {
void RedrawDspMaps(const Ref<IViewGUI>& GUI) {
  if (IMapWindows* windows = GUI ? GUI->MapWindows() : nullptr)
    for (int i = 0; i < windows->Count(); ++i)
      if (IMapWindow* w = windows->Window(i)) w->RedrawMap();
}
}  // namespace

void TLayerDsp::ReloadInfo() {
  if (FFile) FFile->Close();
  BuildInfo();
  if (FDspCfg) FDspCfg->Update();
  if (Ref<IViewGUI> gui = ViewGUIMgr()) {
    if (auto* w = dynamic_cast<TTwLayerDisplay*>(gui->FindToolWindow(TTwLayerDisplay::StaticClassName))) w->Redefine();
    // A new or deleted action (here or at another client) shows in the map at once.
    RedrawDspMaps(gui);
  }
}

void TLayerDsp::PaletteChanged() {
  // The table reads its palette when it opens.
  if (FFile) FFile->Close();
  RedrawDspMaps(ViewGUIMgr());
}

// An attached table learns whether it exists when it is made; one created since then is there
// when it opens.
void TLayerDsp::ActionsChanged() {
  ReloadInfo();
  if (Ref<IAsc> asc = TablesASC()) asc->PostMessage(mtUpdateZudu);
}

bool TLayerDsp::ExistsObjFile() { return FFile && (FFile->GetTableExists() || FFile->FetchDataSource()); }
bool TLayerDsp::ExistsDatFile() { return FDatFile && (FDatFile->GetTableExists() || FDatFile->FetchDataSource()); }
std::int32_t TLayerDsp::LastActionNumber() { return FDatFile ? FDatFile->LastFreeNumber() : 0; }
bool TLayerDsp::ActionExists(std::int32_t Action) { return FDatFile && FDatFile->RecordExists(Action); }
bool TLayerDsp::EcExists(const std::string& Ec) { return FDatFile && FDatFile->EcExists(Ec); }

bool TLayerDsp::ActionDatRead(std::int32_t Action, TZuduDatRec& Rec) {
  Rec = TZuduDatRec{};
  if (!FDatFile || !FDatFile->RecordRead(Action, Rec)) return false;
  ZuduActionInsert(FActions, Rec.Id);
  return true;
}

bool TLayerDsp::ActionDatRead(const std::string& Ec, TZuduDatRec& Rec) {
  Rec = TZuduDatRec{};
  if (!FDatFile || !FDatFile->RecordRead(Ec, Rec)) return false;
  ZuduActionInsert(FActions, Rec.Id);
  return true;
}

bool TLayerDsp::ActionDatWrite(const TZuduDatRec& Rec) { return FDatFile && FDatFile->RecordWrite(Rec); }
bool TLayerDsp::ActionDatDelete(std::int32_t Action) { return FDatFile && FDatFile->RecordDelete(Action); }

std::string TLayerDsp::KindLocationName(std::int32_t Number, const std::string& Default) {
  return FCodeFile ? FCodeFile->Name(ZuduKindLocationCode, Number, Default) : Default;
}

TPalette TLayerDsp::DrawPalette(const std::string&) {
  if (ExistsObjFile()) return FFile->GetPalette();
  TPalette p;
  DefaultPalette(p);
  return p;
}

void TLayerDsp::ApplyLevelStyle(IMapCanvas* Canvas, const TPalette& Palette, std::uint16_t Level, TPileAttr& Style) {
  Style = FDspCfg ? FDspCfg->GetLevelStyle(Level) : DefaultZuduLevelStyle();
  IMCBrush* brush = Canvas->GetBrush();
  const Ref<IHighLightedCfg> mono = FDspCfg ? FDspCfg->MonoStyle() : nullptr;
  if (mono && mono->Use()) {
    brush->AssignSolid(mono->FillingColor());
    Canvas->GetPen()->Assign(mono->OutlineDashStyle(), mono->OutlineWidth(), mono->OutlineColor(), lcNone,
                             lcwStandard, lchStandard, lcsCenter, lcNone, lcwStandard, lchStandard, lcsCenter, dcFlat);
    Canvas->GetFont()->SetFillingColor(mono->OutlineColor());
    return;
  }
  if (Style.FillingUse)
    brush->Assign(Style.FillingStyle, Style.FillingSize, Style.FillingSize, TMapSize{}, TMapSize{}, Style.FillingAngle,
                  PaletteColorAlpha(Canvas, Palette, Style.FillingFgColor, Style.FillingFgOpacity),
                  PaletteColorAlpha(Canvas, Palette, Style.FillingBgColor, Style.FillingBgOpacity));
  else
    brush->AssignSolid(0xFFFFFFFFu);
  Canvas->GetPen()->Assign(Style.LineStyle, Style.LineWidth,
                           PaletteColorAlpha(Canvas, Palette, Style.LineColor, Style.LineOpacity), lcNone, lcwStandard,
                           lchStandard, lcsCenter, lcNone, lcwStandard, lchStandard, lcsCenter, dcFlat);
  Canvas->GetFont()->SetFillingColor(PaletteColorAlpha(Canvas, Palette, Style.TextColor, Style.TextOpacity));
}

void TLayerDsp::ReportReadError(TTarget Target, TReadResult R) {
  if (R == lrError && Target == twPaint && FFile)
    LayerDrawingReportAdd(std::string(ZuduPileTable) + ": " + FFile->FetchLastErrorStr());
}

TReadResult TLayerDsp::Draw(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas) {
  if (!Canvas || !FDspCfg || !FDspCfg->GetDraw(WinID) || !ExistsObjFile()) return lrOK;
  Ref<IMapProjection> pr = Canvas->Projection();
  if (!pr || !DspInScaleRange(FDspCfg->ScaleRange(), pr->Scale())) return lrOK;
  TReadResult result = lrOK;
  try {
    const TPalette palette = FFile->GetPalette();
    const std::vector<std::uint16_t> levels = FDspCfg->GetLevelDrawSequence(WinID);
    const TPileKindArray kinds = FDspCfg->GetKindDrawSequence(WinID);
    const TMapRectF view = pr->BoundingRect();
    if (!RectsMeet(view, FRect)) return lrOK;
    Ref<IMapCanvasWindow> window = QueryInterface<IMapCanvasWindow>(Canvas);
    IMapCanvas* canvas = Canvas.get();
    const Ref<IHighLightedCfg> mono = FDspCfg->MonoStyle();
    const bool monoUse = mono && mono->Use();
    const TPileVerticesCfg& v = FDspCfg->Vertices();
    const bool vertices = window && WinID >= 0 && WinID < 4 && v.Draw[static_cast<std::size_t>(WinID)] &&
                          DspInScaleRange(v.ScaleRange, pr->Scale());
    if (vertices)
      window->VerticesBegin(static_cast<TPointType>(v.Symbol), static_cast<TPointSize>(v.Size),
                            PaletteColorAlpha(canvas, palette, v.Color, v.Opacity));
    struct TVerticesEnd {
      IMapCanvasWindow* W;
      ~TVerticesEnd() {
        if (W) W->VerticesEnd();
      }
    } verticesEnd{vertices ? window.get() : nullptr};
    TPileAttr style;
    // Consecutive elements mostly belong to one action: its switch is looked up once.
    std::int32_t lastAction = 0;
    bool lastDraw = false, looked = false;
    result = FFile->ReadRect(
        pmNone, "", levels, kinds, pr->MapSize(1, muPixel), view,
        [&](std::uint16_t Level, std::uint8_t, bool& Accept) {
          ApplyLevelStyle(canvas, palette, Level, style);
          Accept = true;
        },
        [&](const Ref<IPileElement>& Element) {
          const std::int32_t action = Element->Number();
          if (!looked || action != lastAction) {
            lastAction = action;
            lastDraw = FDspCfg->GetActionDraw(action);
            looked = true;
          }
          if (!lastDraw) return;
          if (window) window->ObjectBegin(ltDsp, "", Element->Idt(), Element->Origin());
          if (ZuduKindType(Element->Kind()) == zetText || Element->Kind() == pkPoint) {
            Element->DrawDisplay(canvas, palette);
            // A text's own colour yields to the single style.
            if (monoUse) canvas->GetFont()->SetFillingColor(mono->OutlineColor());
          }
          Element->DrawDescription(canvas);
          if (window) window->ObjectEnd();
        },
        nullptr, true);
    ReportReadError(Target, result);
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "TLayerDsp: Error in Draw (%s)", std::string(e.what()));
  }
  return result;
}

TReadResult TLayerDsp::Ident(int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF& Rect,
                             const Ref<IMapObjects>& Objects) {
  if (!Canvas || !Objects || !FDspCfg || !FDspCfg->GetIdent(WinID) || !ExistsObjFile()) return lrOK;
  // The layers activate before the identification window exists: the page is registered by the
  // first identification, before the window lists what was found.
  if (TTWIdent* w = DspIdentWindow(); w && !w->GetLayerFrame(ltDsp)) RegisterDspIdentFrame(*w, true);
  Ref<IMapProjection> pr = Canvas->Projection();
  if (!pr || !DspInScaleRange(FDspCfg->ScaleRange(), pr->Scale())) return lrOK;
  TReadResult result = lrOK;
  try {
    const TPalette palette = FFile->GetPalette();
    const TMapRectF bounds = Bounds(Rect);
    if (!RectsMeet(bounds, FRect)) return lrOK;
    IMapCanvas* canvas = Canvas.get();
    TPileAttr style;
    const TJivFullName table = FFile->FetchFullName();
    result = FFile->ReadRect(
        pmNone, "", FDspCfg->GetLevelIdentSequence(WinID), FDspCfg->GetKindIdentSequence(WinID),
        pr->MapSize(1, muPixel), bounds,
        [&](std::uint16_t Level, std::uint8_t, bool& Accept) {
          ApplyLevelStyle(canvas, palette, Level, style);
          Accept = true;
        },
        [&](const Ref<IPileElement>& Element) {
          if (!FDspCfg->GetActionDraw(Element->Number())) return;
          if (ZuduKindType(Element->Kind()) == zetText) Element->DrawDisplay(canvas, palette);
          if (!Element->TestDescription(canvas, Rect)) return;
          Ref<IMapObject> obj = Element->AsGrfObject();
          if (!obj) return;
          obj->SetLayerType(ltDsp);
          obj->SetTable(table);
          if (Ref<IGrfObject> grf = QueryInterface<IGrfObject>(obj)) {
            grf->SetAppData(ZuduActionIdKey, std::to_string(Element->Number()));
            grf->SetAppData("KindName", ZuduKindName(Element->Kind()));
          }
          Objects->Add(obj);
        },
        nullptr, true);
    ReportReadError(twPaint, result);
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "TLayerDsp: Error in Ident (%s)", std::string(e.what()));
  }
  return result;
}

std::string TLayerDsp::ObjectName(const std::string&, const TGrfIdt& Idt) {
  std::string name;
  if (Idt.Level != 0 && FDspCfg) name = FDspCfg->LevelName(Idt.Level, "???", true, true, "\\");
  TZuduDatRec rec;
  const std::string action = ActionDatRead(Idt.Number, rec) ? "Akce " + rec.Ec + "-" + rec.Nazev
                                                            : "Akce " + std::to_string(Idt.Number) + "-???";
  if (!name.empty()) name += ", ";
  return name + action;
}

bool TLayerDsp::IsIdent(int WinID, const TSnapInfo& Info) {
  if (!FDspCfg || !FDspCfg->GetIdent(WinID)) return false;
  return FDspCfg->GetLevelIdent(Info.Idt.Level, WinID) &&
         FDspCfg->GetTypeIdent(ZuduKindType(static_cast<std::uint8_t>(Info.Idt.Kind)), WinID) &&
         FDspCfg->GetActionDraw(Info.Idt.Number);
}

Ref<IGrfObject> TLayerDsp::FindAction(std::int32_t Action, int MaxObjs) {
  TZuduDatRec rec;
  if (!ActionDatRead(Action, rec) || !FFile) return nullptr;
  Ref<tObjGroup> group = MakeRef<tObjGroup>();
  group->SetLayerType(ltDsp);
  group->SetTable(TJivFullName::Make(DatabaseName(), ZuduPileTable, ""));
  const TMapRectF extent = Metres(rec.Rect);
  if (rec.Count == 0) {
    std::int32_t count = 0;
    FFile->Read(pmNone, "", 0, extent, nullptr,
                [&](const Ref<IPileElement>& E) {
                  if (E->Number() == Action) ++count;
                },
                nullptr);
    rec.Count = count;
    ActionDatWrite(rec);
  }
  if (MaxObjs != 0 && rec.Count > MaxObjs) {
    Ref<TObjLine> line = MakeRef<TObjLine>();
    line->SetLayerType(ltDsp);
    line->ElementAdd(TDynCoordFArray{extent.P1, {extent.P1.Y, extent.P2.X}, extent.P2, {extent.P2.Y, extent.P1.X},
                                     extent.P1});
    group->ObjectAdd(line);
    return group;
  }
  FFile->Read(pmNone, "", 0, extent, nullptr,
              [&](const Ref<IPileElement>& E) {
                if (E->Number() != Action) return;
                if (Ref<IGrfObjectCore> obj = QueryInterface<IGrfObjectCore>(E->AsGrfObject())) group->ObjectAdd(obj);
              },
              nullptr);
  return group;
}

bool TLayerDsp::DeleteAction(std::int32_t Action) {
  TZuduDatRec rec;
  if (!FDatFile || !ActionDatRead(Action, rec)) {
    MessageError("Záznam akce nenalezen");
    return false;
  }
  // Record, drawing and documents go together or not at all: a half-deleted action would leave
  // elements without a record, or a record without its drawing.
  TDspTransaction tr(DatabaseName());
  auto undo = [&] {
    // The tables' caches may hold what the rollback took back.
    if (FFile) FFile->Close();
    FDatFile->Close();
  };
  if (!FDatFile->RecordDelete(Action)) {
    MessageError("Chyba při mazání záznamu akce");
    undo();
    return false;
  }
  if (FFile) {
    TMapRectF extent = ZuduRectEmpty(rec.Rect) ? FFile->GlobalInfo().Rect : Metres(rec.Rect);
    const TReadResult r = FFile->Delete(pmProgress, "Mazání objektů akce " + rec.Ec, extent,
                                        [&](const Ref<IPileElement>& E, bool& Delete) { Delete = E->Number() == Action; });
    if (r == lrAbort) {
      MessageWarning("Mazání objektů akcí bylo přerušeno");
      undo();
      return false;
    }
    if (r != lrOK) {
      MessageError("Chyba při mazání objektů akcí: " + FFile->FetchLastErrorStr());
      undo();
      return false;
    }
  }
  if (Ref<IDocumentLinkFile> docs = FDatFile->DocFile()) {
    if (docs->AnyDoc(ZuduActionIdt(Action)) && !docs->DeleteDocLinks(ZuduActionIdt(Action))) {
      MessageError("Chyba při mazání dokumentace akcí: " + FDatFile->FetchLastErrorStr());
      undo();
      return false;
    }
  }
  if (tr.Started() && !tr.Commit()) {
    MessageError("Chyba při mazání záznamu akce: " + tr.LastError());
    undo();
    return false;
  }
  ZuduActionRemove(FActions, Action);
  return true;
}

int TLayerDsp::DeleteElementsNonexistentAction() {
  if (!FFile || !FDatFile) return -1;
  const TZuduActionList actions = FDatFile->Actions();
  const TMapRectF all = FFile->GlobalInfo().Rect;
  auto orphan = [&](const Ref<IPileElement>& E) {
    return !std::binary_search(actions.begin(), actions.end(), E->Number());
  };
  // The table keeps every element once per reduced level: the elements are counted and logged
  // from the full-detail level, then deleted from all.
  int deleted = 0;
  FFile->Read(pmNone, "", 0, all, nullptr,
              [&](const Ref<IPileElement>& E) {
                if (!orphan(E)) return;
                ++deleted;
                ProgressMessage(Format("Smazán element %s (%s), vrstva %d, ZuduActionId %d",
                                       std::string(ZuduKindName(E->Kind())),
                                       std::string(ZuduTypeName(ZuduKindType(E->Kind()))),
                                       static_cast<int>(E->Level()), E->Number()));
              },
              nullptr);
  if (deleted == 0) return 0;
  const TReadResult r = FFile->Delete(pmProgress, "Mazání objektů neexistujících akcí", all,
                                      [&](const Ref<IPileElement>& E, bool& Delete) { Delete = orphan(E); });
  return r == lrOK ? deleted : -1;
}

void RegisterDspLayer() {
  RegisterLayerClass(ltDsp, [] { return Ref<IViewLayer>(TLayerDsp::CreateWithCfg()); });
}

}  // namespace korvi
