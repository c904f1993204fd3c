#include "modes/edit/O_GrfSelect.h"

#include <QCursor>
#include <QDockWidget>

#include <algorithm>
#include <cmath>

#include "base/R_Conv.h"
#include "base/R_Geom.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/S_GRFFileCfg.h"
#include "layers/grf/S_LayerGRFCfg.h"
#include "layers/grf/appinterface/I_GrfAppLayer.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "modes/R_MapCursors.h"
#include "modes/Tw_Ident.h"
#include "modes/edit/Tb_ObjectTools.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"
#include "shell/managers/M_Ident.h"
#include "ui/R_MapMsg.h"

namespace korvi {

namespace {

const char* const SelModeHint = "kliknutím nebo tažením vybrat objekty";
// Select all and invert take the drawable objects only: kinds of 128 and above are the file's
// non-visual objects (levels, palettes, definitions).
const char* const SelDrawableFilter = "Kind < 128";

// The vector layer as the selection mode reaches it: its application side, its state (with the
// selection), its configuration with the attached files, and its application interface. Each
// is none when the layer does not offer it.
struct TSelLayer {
  Ref<ILayerGRF> Grf;
  Ref<ILayerGrfApp> Layer;
  Ref<ILayerGrfState> State;
  Ref<ILayerGrfCfgEx> Cfg;
  Ref<IGrfAppInterfaceEx> App;
};

TSelLayer SelLayer() {
  TSelLayer r;
  r.Grf = ObjLayerGrf();
  if (!r.Grf) return r;
  r.Layer = QueryInterface<ILayerGrfApp>(r.Grf);
  r.State = QueryInterface<ILayerGrfState>(r.Grf);
  r.Cfg = QueryInterface<ILayerGrfCfgEx>(r.Grf->Cfg());
  r.App = QueryInterface<IGrfAppInterfaceEx>(r.Grf->App());
  return r;
}

Ref<ISelectFile> SelSelectFile(const TSelLayer& L) { return L.State ? L.State->SelectFile() : nullptr; }

bool SelIsWorkFile(const TSelLayer& L) { return L.Layer && L.Layer->IsWorkFile(); }

TJivFullName SelActiveTable(const TSelLayer& L) {
  return TJivFullName::Make(L.Layer->ActiveDatabaseName(), L.Layer->ActiveTableName(), L.Layer->ActivePassword());
}

// The object of a table of the layer, read from the attached file's read cache.
Ref<IGrfObject> SelReadObject(const TSelLayer& L, const std::string& Table, const TGrfIdt& Idt) {
  if (!L.Cfg) return nullptr;
  Ref<IGrfFile> file = L.Cfg->GetFileReadCache(L.Cfg->GetFileIndex(Table));
  return file ? file->ObjectReadGrf(Idt) : nullptr;
}

// The vector layer as the map view's layer manager offers it (whether a window identifies an
// object of it).
Ref<IViewLayer> SelViewLayer() {
  auto mgrs = ViewMgrs();
  auto layers = mgrs ? mgrs->ViewLayers() : nullptr;
  return layers ? layers->GetLayer(ltGrf) : nullptr;
}

// The identities and tables of the objects of the vector layer that identification finds in R,
// with what a click's order asks of them.
struct TSelFound {
  TGrfIdt Idt;
  std::string Table;
  TGrfKind Kind = 0;
  double Area = 0;
};
std::vector<TSelFound> SelIdentGrf(IMapWindow* MapWin, const TMapRectF& R) {
  std::vector<TSelFound> r;
  auto mgrs = ViewMgrs();
  auto ident = QueryInterface<TIdentMgr>(mgrs ? mgrs->Ident() : nullptr);
  if (!ident) return r;
  Ref<IMapObjects> found = ident->Ident(MapWin->FetchWinID(), MapWin->GetProjection(), R, 1u << ltGrf);
  const int n = found ? found->Count() : 0;
  for (int i = 0; i < n; ++i)
    if (Ref<IMapObject> o = found->GetObject(i)) {
      TSelFound f{o->Idt(), o->Table().TableName, o->Kind(), 0};
      if (SelectClickRank(f.Kind) == 2)
        if (auto g = QueryInterface<IGrfObject>(o)) f.Area = std::fabs(g->AreaSize());
      r.push_back(std::move(f));
    }
  return r;
}

TGrfIdts SelIdtsOf(const std::vector<TSelFound>& Found) {
  TGrfIdts r;
  r.reserve(Found.size());
  for (const TSelFound& f : Found) r.push_back(f.Idt);
  return r;
}

void SelRefreshControls() {
  if (Ref<IViewGUI> gui = ViewGUIMgr()) gui->RefreshControls();
}

void SelRedrawWindows() {
  IMapWindows* windows = ViewMapWindows();
  if (!windows) return;
  for (int i = 0; i < windows->Count(); ++i)
    if (IMapWindow* w = windows->Window(i)) w->RedrawSelect();
}

// The archive writes the step's rows back behind the layer's drawing: every window draws its map
// anew, not only the selection over it.
void SelRedrawMaps() {
  IMapWindows* windows = ViewMapWindows();
  if (!windows) return;
  for (int i = 0; i < windows->Count(); ++i)
    if (IMapWindow* w = windows->Window(i)) w->RedrawMap();
}

TTWIdent* SelectIdentWindow() {
  auto gui = ViewGUIMgr();
  return gui ? dynamic_cast<TTWIdent*>(gui->FindToolWindow(TTWIdent::StaticClassName)) : nullptr;
}

}  // namespace

// --- the order of a click ----------------------------------------------------------------------

int SelectClickRank(TGrfKind Kind) {
  switch (Kind) {
    case okPoint:
    case okText:
      return 0;
    case okArea:
    case okEllipse:
    case okPicture:
    case okGroup:
      return 2;
    default:
      return 1;
  }
}

std::vector<std::size_t> SelectClickOrder(const std::vector<std::pair<TGrfKind, double>>& Found) {
  std::vector<std::size_t> order(Found.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Stable: objects of one rank (and areas of one size) keep identification's order, the
  // topmost first.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const int ra = SelectClickRank(Found[a].first), rb = SelectClickRank(Found[b].first);
    if (ra != rb) return ra < rb;
    return ra == 2 && Found[a].second < Found[b].second;
  });
  return order;
}

// --- TGrfSelectPicker ----------------------------------------------------------------------------

TGrfSelectPicker::TGrfSelectPicker()
    : Now([] { return korvi::Now(); }),
      Confirm([](const std::string& Key, const std::string& Text) { return MapMsgConfirm(Key, Text, false); }) {}

double TGrfSelectPicker::Tolerance(IMapWindow* MapWin) {
  auto omd = ViewOMD();
  Ref<IMapProjection> pr = MapWin ? MapWin->GetProjection() : nullptr;
  return SensitivityPixels(omd ? omd->Sensitivity() : 2) * (pr ? pr->OnePixelSize() : 0);
}

TGrfIdts TGrfSelectPicker::IdentInActiveFile(IMapWindow* MapWin, const TMapRectF& R) {
  const TSelLayer L = SelLayer();
  if (!L.Layer) return {};
  // Identification hands the layer's files topmost first; the active file's objects keep that
  // order when the others are left out.
  std::vector<TSelFound> all = SelIdentGrf(MapWin, R);
  const std::string active = L.Layer->ActiveTableName();
  std::vector<TSelFound> own;
  for (const TSelFound& f : all)
    if (SameText(f.Table, active)) own.push_back(f);
  if (!own.empty() || all.empty()) return SelIdtsOf(own);
  if (!L.Cfg || !L.Cfg->AutoActiveFileChange()) return {};
  std::string offered;
  for (const TSelFound& f : all) {
    if (SameText(f.Table, offered)) continue;
    offered = f.Table;
    if (!Confirm(AutoActiveFileChangeKey, "Nalezeny objekty ze souboru " + f.Table + ".<br>Změnit aktivní soubor?"))
      continue;
    L.Cfg->SetActiveFileIndex(L.Cfg->GetFileIndex(f.Table));
    std::vector<TSelFound> kept;
    for (const TSelFound& g : all)
      if (SameText(g.Table, f.Table)) kept.push_back(g);
    return SelIdtsOf(kept);
  }
  return {};
}

TGrfIdts TGrfSelectPicker::ClickFirst(IMapWindow* MapWin, const TMapCoordF& P, double Tol) {
  FSelectCache.clear();
  const TSelLayer L = SelLayer();
  if (!L.Layer) return {};
  Ref<IViewLayer> view = SelViewLayer();
  if (!view) return {};
  std::vector<TSelFound> all = SelIdentGrf(MapWin, MapRectInflate(TMapRectF{P, P, 0}, Tol, Tol));
  // What the window or the application does not identify is passed by.
  std::vector<TSelFound> kept;
  for (TSelFound& f : all) {
    if (!view->IsIdent(MapWin->FetchWinID(), TSnapInfo{ltGrf, f.Table, f.Idt, P})) continue;
    Ref<IGrfObject> obj = SelReadObject(L, f.Table, f.Idt);
    if (!obj || (L.App && !L.App->GetDrawIdentObject(obj, MapWin->FetchWinID(), stIdent))) continue;
    kept.push_back(std::move(f));
  }
  if (kept.empty()) return {};
  std::vector<std::pair<TGrfKind, double>> ranks;
  ranks.reserve(kept.size());
  for (const TSelFound& f : kept) ranks.emplace_back(f.Kind, f.Area);
  std::vector<TSelFound> ordered;
  ordered.reserve(kept.size());
  for (std::size_t i : SelectClickOrder(ranks)) ordered.push_back(kept[i]);
  // The active file's objects; when it has none there, the file of the first one found, if the
  // user makes it active.
  std::string table = L.Layer->ActiveTableName();
  if (std::none_of(ordered.begin(), ordered.end(), [&](const TSelFound& f) { return SameText(f.Table, table); })) {
    table = ordered.front().Table;
    if (!L.Cfg || !L.Cfg->AutoActiveFileChange()) return {};
    if (!Confirm(AutoActiveFileChangeKey, "Nalezen objekt ze souboru " + table + ".<br>Změnit aktivní soubor?"))
      return {};
    L.Cfg->SetActiveFileIndex(L.Cfg->GetFileIndex(table));
  }
  for (const TSelFound& f : ordered)
    if (SameText(f.Table, table)) FSelectCache.push_back(f.Idt);
  return {FSelectCache.front()};
}

TGrfIdts TGrfSelectPicker::SelectObj(IMapWindow* MapWin, const TMapRectF& M) {
  if (!MapWin) return {};
  double d = CoordDistance(M.P1, M.P2);
  if (d < 0.0001) d = 0;
  const double tol = Tolerance(MapWin);
  if (d >= tol) {
    // The rectangle turned upright about its centre, its corners ordered, and turned back.
    TMapRectF r = MapRectRotateAtCentre(M, 0);
    r = TMapRectF{TMapCoordF{std::min(r.P1.Y, r.P2.Y), std::min(r.P1.X, r.P2.X)},
                  TMapCoordF{std::max(r.P1.Y, r.P2.Y), std::max(r.P1.X, r.P2.X)}, 0};
    r = MapRectRotateAtCentre(r, M.Angle);
    FSelectIndex = 0;
    return IdentInActiveFile(MapWin, r);
  }
  const TMapCoordF p = M.P1;
  const TDateTime now = Now();
  if (CoordDistance(p, FSelectPos) >= tol || now - FSelectTime > SelectCycleTime) FSelectIndex = 0;
  if (FSelectIndex == 0) {
    FSelectPos = p;
    FSelectIndex = 1;
    FSelectTime = now;
    return ClickFirst(MapWin, p, tol);
  }
  // The repeated click goes on through what the first one found there, in its order.
  if (FSelectCache.empty()) return {};
  const TGrfIdt idt = FSelectCache[static_cast<std::size_t>(FSelectIndex) % FSelectCache.size()];
  ++FSelectIndex;
  return {idt};
}

// --- TOMGrfSelect --------------------------------------------------------------------------------

TOMGrfSelect::TOMGrfSelect(TOperatingModeType ModeType, TDBAction Action) : TOperatingMode(ModeType, Action) {}

TOMGrfSelect::~TOMGrfSelect() = default;

void TOMGrfSelect::DoOnCreate() {
  TOperatingMode::DoOnCreate();
  FHint = SelModeHint;
}

void TOMGrfSelect::SignalActivate(bool) {
  // Also when a mode above ended: it may have changed the selection the window lists.
  SetMapCursor(MapCursor("CUR_SELECT"), false);
  ReadList();
  if (TTWIdent* w = SelectIdentWindow()) w->UpdateIdent();
}

void TOMGrfSelect::SignalDeactivate(bool Finished) {
  if (!Finished) return;
  // The window lists nothing of a mode that is gone.
  if (FList) FList->Clear();
  if (TTWIdent* w = SelectIdentWindow()) w->UpdateIdent();
}

void TOMGrfSelect::ToggleRubberBand(IMapWindow* MapWin) {
  if (!MapWin) return;
  double d = CoordDistance(M1, M2);
  if (d < 0.0001) d = 0;
  if (d < TGrfSelectPicker::Tolerance(MapWin)) return;
  if (Ref<IXORCanvas> xor_ = MapWin->GetXorCanvas()) xor_->DrawRectangle(M1, M2);
}

void TOMGrfSelect::PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool) {
  M1 = M2 = RP;
  FDown = true;
  ToggleRubberBand(MapWin);
}

void TOMGrfSelect::PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) {
  FInfoShift = Shift;
  if (FDown) {
    ToggleRubberBand(MapWin);
    M2 = RP;
    ToggleRubberBand(MapWin);
  }
  if (!MapWin) return;
  FInfo = MapWin->QuickInfo(RP, {ltGrf});
  if (FInfo.Layer == ltGrf) {
    const bool same = FInfoObj && FInfoObj->Idt() == FInfo.Idt && SameText(FInfoObj->Table().TableName, FInfo.TableName);
    if (!same) {
      const TSelLayer L = SelLayer();
      FInfoObj = SelReadObject(L, FInfo.TableName, FInfo.Idt);
      if (!FInfoObj || (L.App && !L.App->GetDrawIdentObject(FInfoObj, MapWin->FetchWinID(), stIdent))) {
        FInfoObj = nullptr;
        FInfo = TSnapInfo{};
      }
    }
  }
  SetMapCursor(FInfo.Layer == ltGrf ? MapCursor("CUR_SELECT") : QCursor(Qt::ArrowCursor), false);
  UpdateHint(MapWin);
}

void TOMGrfSelect::PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF&, bool Shift) {
  if (M1.IsNull() || M2.IsNull()) {
    FDown = false;
    return;
  }
  // The band goes before the windows draw the new selection.
  ToggleRubberBand(MapWin);
  Ref<IProcessControlMgr> pc = ProcessControl();
  if (pc) pc->Start("Výběr");
  const TSelLayer L = SelLayer();
  if (MapWin && L.Layer && L.Layer->IsActiveFile()) {
    if (pc) pc->StartLayer("Hledání objektů");
    Ref<IMapProjection> pr = MapWin->GetProjection();
    const TMapRectF rect{M1, M2, pr ? -pr->Rotation() : 0.0f};
    const TGrfIdts idts = FPicker.SelectObj(MapWin, rect);
    if (pc) pc->StartLayer("Zápis objektů");
    // Asked after the pick: the pick may have made another file active, and the layer binds its
    // selection to the active file as it hands it out.
    Ref<ISelectFile> sel = SelSelectFile(L);
    if (sel && Shift) {
      for (const TGrfIdt& idt : idts) {
        sel->Invert(idt);
        if (pc) {
          pc->Increment(1);
          if (pc->Abort()) break;
        }
      }
    } else if (sel && idts.empty()) {
      if (sel->Count() > 0) sel->Clear();
    } else if (sel) {
      sel->Make(idts);
      if (pc) pc->Increment(static_cast<int>(idts.size()));
    }
  }
  if (pc) pc->Stop();
  M1.Null();
  M2.Null();
  FDown = false;
  SelectionChanged();
  UpdateHint(MapWin);
}

void TOMGrfSelect::WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>&) { UpdateHint(MapWin); }

std::string TOMGrfSelect::SelectedHint(int Count, const std::string& Name) {
  if (Count == 1) return "Vybráno: " + Name;
  if (Count >= 2 && Count <= 4) return "Vybrány " + std::to_string(Count) + " objekty";
  return "Vybráno " + FormatNumber(Count, 0, false) + " objektů";
}

void TOMGrfSelect::UpdateHint(IMapWindow* MapWin) {
  const TSelLayer L = SelLayer();
  if (!L.Layer || !L.Layer->IsActiveFile()) {
    FHint = "Není aktivní soubor";
    return;
  }
  const int n = L.Layer->WorkCount();
  if (n > 0) {
    const std::string name =
        n == 1 && L.State ? L.State->ObjectName(L.Layer->WorkTableName(), L.Layer->WorkFirstIdt()) : std::string();
    FHint = SelectedHint(n, name);
    return;
  }
  Ref<IViewLayer> view = SelViewLayer();
  if (MapWin && FInfo.Layer == ltGrf && FInfoObj && view && view->IsIdent(MapWin->FetchWinID(), FInfo)) {
    FHint = std::string(FInfoShift ? "Přidat: " : "Vybrat: ") + L.Grf->ObjectName(FInfoObj);
    return;
  }
  FHint = std::string("Kliknutím nebo tažením ") + (FInfoShift ? "přidat" : "vybrat") + " objekty";
}

void TOMGrfSelect::Popup(IMapWindow* MapWin, const TMapCoordF& RP) {
  if (!MapWin) return;
  auto gui = ViewGUIMgr();
  auto* tools = gui ? dynamic_cast<TTbObjectTool*>(gui->FindToolBar(TTbObjectTool::StaticClassName)) : nullptr;
  Ref<IMapProjection> pr = MapWin->GetProjection();
  if (!tools || !pr) return;
  const QPoint screen = MapWin->ClientToScreen(pr->TransformR2W(RP));
  tools->ActionsMenuPopup(screen.x(), screen.y());
}

TMapRectF TOMGrfSelect::ActiveRect(float Angle) {
  Ref<ISelectFile> sel = SelSelectFile(SelLayer());
  if (sel) return sel->Rect(Angle);
  TMapRectF r;
  r.Angle = Angle;
  return r;
}

bool TOMGrfSelect::IsActiveRect() {
  const TSelLayer L = SelLayer();
  return SelIsWorkFile(L) && L.Layer->WorkCount() > 0;
}

namespace {
bool SelAppAccepts(TDBAction Action) {
  const TSelLayer L = SelLayer();
  std::string reason;
  return L.App && L.App->AcceptAction(Action, reason);
}
}  // namespace

bool TOMGrfSelect::CanCopySelect() { return SelAppAccepts(dbaCopy); }
bool TOMGrfSelect::CanCutSelect() { return SelAppAccepts(dbaCut); }
bool TOMGrfSelect::CanDeleteSelect() { return SelAppAccepts(dbaDelete); }
bool TOMGrfSelect::CanPasteSelect() { return SelAppAccepts(dbaAppPaste); }

void TOMGrfSelect::CopySelect(const Ref<IMapObjects>&) {
  if (const TSelLayer L = SelLayer(); L.Layer) L.Layer->Copy();
  SelRefreshControls();
}

void TOMGrfSelect::CutSelect(const Ref<IMapObjects>&) {
  if (const TSelLayer L = SelLayer(); L.Layer) L.Layer->Cut();
  SelRefreshControls();
}

void TOMGrfSelect::DeleteSelect() {
  if (const TSelLayer L = SelLayer(); L.Layer) L.Layer->Delete();
  SelRefreshControls();
}

void TOMGrfSelect::PasteSelect(const Ref<IMapObjects>&) {
  if (const TSelLayer L = SelLayer(); L.Layer) L.Layer->AppPaste();
  SelRefreshControls();
}

bool TOMGrfSelect::CanSelectAll() { return SelIsWorkFile(SelLayer()); }
bool TOMGrfSelect::CanInvertSelect() { return SelIsWorkFile(SelLayer()); }
bool TOMGrfSelect::CanUnselectAll() { return IsActiveRect(); }

void TOMGrfSelect::SelectAll() {
  const TSelLayer L = SelLayer();
  Ref<IGrfFile> file;
  Ref<ISelectFile> sel = SelSelectFile(L);
  if (!L.Layer || !sel || !L.Layer->ActiveFile(true, file)) return;
  sel->SetFilter(SelActiveTable(L), SelDrawableFilter);
  SelectionChanged();
}

void TOMGrfSelect::InvertSelect() {
  const TSelLayer L = SelLayer();
  Ref<ISelectFile> sel = SelSelectFile(L);
  if (!L.Layer || !sel || !L.Layer->IsActiveFile()) return;
  sel->InvertAll(SelActiveTable(L), SelDrawableFilter);
  SelectionChanged();
}

void TOMGrfSelect::UnselectAll() {
  const TSelLayer L = SelLayer();
  Ref<ISelectFile> sel = SelSelectFile(L);
  if (!L.Layer || !sel || !L.Layer->IsActiveFile()) return;
  sel->Clear();
  SelectionChanged();
}

// Undo and redo are the change archive's: the selection itself is no archived change, so they
// take back the last stored change of objects, as in every other mode that leaves objects alone.
bool TOMGrfSelect::CanUndo() {
  Ref<IArchiveMgr> a = TablesArchive();
  return a && a->CanUndo();
}

bool TOMGrfSelect::CanRedo() {
  Ref<IArchiveMgr> a = TablesArchive();
  return a && a->CanRedo();
}

std::string TOMGrfSelect::UndoCaption() {
  Ref<IArchiveMgr> a = TablesArchive();
  return a ? a->UndoCaption() : std::string();
}

std::string TOMGrfSelect::RedoCaption() {
  Ref<IArchiveMgr> a = TablesArchive();
  return a ? a->RedoCaption() : std::string();
}

void TOMGrfSelect::Undo() {
  if (Ref<IArchiveMgr> a = TablesArchive()) a->Undo();
  SelRedrawMaps();
  SelRefreshControls();
  SelectionChanged();
}

void TOMGrfSelect::Redo() {
  if (Ref<IArchiveMgr> a = TablesArchive()) a->Redo();
  SelRedrawMaps();
  SelRefreshControls();
  SelectionChanged();
}

void TOMGrfSelect::SelectionChanged() {
  SelRedrawWindows();
  SelRefreshControls();
  ReadList();
  if (TTWIdent* w = SelectIdentWindow()) w->UpdateIdent();
}

void TOMGrfSelect::ReadList() {
  FActiveIndex = -1;
  if (!FList) FList = MakeRef<TMapObjects>();
  FList->Clear();
  // Only a window that shows the list needs it read: a large selection is walked key by key.
  TTWIdent* window = SelectIdentWindow();
  if (!window || !window->ToolWin() || !window->ToolWin()->isVisible()) return;
  const TSelLayer L = SelLayer();
  Ref<ISelectFile> sel = SelSelectFile(L);
  if (!sel) return;
  // The keys are cheap to walk; only the listed objects are read.
  TGrfIdts idts;
  sel->ReadIdts(pmNone, "", "", [&](const TGrfIdt& Idt, double) {
    if (static_cast<int>(idts.size()) < SelectListMax) idts.push_back(Idt);
  });
  const std::string table = sel->FetchGrfTableName();
  for (const TGrfIdt& idt : idts)
    if (Ref<IGrfObject> obj = SelReadObject(L, table, idt)) {
      // The list holds objects of the vector layer, whatever reader made them.
      obj->SetLayerType(ltGrf);
      FList->Add(obj);
    }
}

Ref<IGrfObject> TOMGrfSelect::GetObj(int Index) {
  if (!FList || Index < 0 || Index >= FList->Count()) return nullptr;
  return QueryInterface<IGrfObject>(FList->GetObject(Index));
}

void RegisterSelectMode(IMapOMD& Omd) { Omd.RegisterMode(omGrfSelect, ModeClass<TOMGrfSelect>("TOMGrfSelect")); }

}  // namespace korvi
