// The editor's selection and dropper modes, the clipboard values of definition objects and the
// editor's installation as the definitions table's editor.

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/R_Geom.h"
#include "layers/grf/appinterface/T_GrfAppTypes.h"
#include "objects/R_GrfAttr.h"
#include "modes/M_OMD.h"
#include "modes/edit/O_GrfTran.h"
#include "modes/edit/Tb_ObjectTools.h"
#include "objects/T_MapObject.h"
#include "objects/defeditor/ObjDefDlg.h"
#include "objects/defeditor/R_DefEditorTools.h"
#include "objects/dialogs/Dlg_Defs.h"
#include "objects/dialogs/Tb_LineDef.h"
#include "objects/dialogs/Tw_DefList.h"
#include "ui/R_Msg.h"

namespace korvi {

// --- selection mode ----------------------------------------------------------------------------------

namespace {

bool NullPoint(const TMapCoordF& P) { return std::fabs(P.Y) < 0.0001 && std::fabs(P.X) < 0.0001; }

void Toggle(std::vector<int>& Set, int Index) {
  auto it = std::find(Set.begin(), Set.end(), Index);
  if (it == Set.end()) Set.push_back(Index);
  else Set.erase(it);
}

void AfterSelectionChange(TObjDefDlg* Dlg) {
  if (IMapWindows* w = ViewMapWindows()) w->RedrawModes();
  Dlg->UpdateToolWindows();
  if (Ref<IViewGUI> gui = ViewGUIMgr()) gui->RefreshControls();
}

}  // namespace

void TOMMyGrfSelect::PointingDeviceDown(IMapWindow*, const TMapCoordF& P, bool) {
  M1 = M2 = P;
  FDown = true;
}

void TOMMyGrfSelect::PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& P, bool Shift) {
  FShift = Shift;
  if (!FDown) return;
  M2 = P;
  // The rubber band is painted with the picture (WindowPaint).
  if (MapWin) MapWin->RedrawModes();
}

void TOMMyGrfSelect::WindowPaint(IMapWindow*, const Ref<IMapCanvas>& MC) {
  if (!FDown || !MC || NullPoint(M1) || NullPoint(M2)) return;
  const double px = MC->Projection()->OnePixelSize();
  if (std::fabs(M1.Y - M2.Y) < 3 * px && std::fabs(M1.X - M2.X) < 3 * px) return;
  MC->GetPen()->SetDashStyle(dsDot);
  MC->GetPen()->SetColor(0xFF000000u);
  MC->DrawPolygon(TDynCoordFArray{M1, {M2.Y, M1.X}, M2, {M1.Y, M2.X}});
  MC->GetPen()->SetDashStyle(dsSolid);
}

void TOMMyGrfSelect::PointingDeviceUp(IMapWindow*, const TMapCoordF&, bool Shift) {
  TObjDefDlg* dlg = ObjDefDlg();
  if (!dlg || NullPoint(M1) || NullPoint(M2)) return;
  std::vector<int> sel = Shift ? dlg->Selection() : std::vector<int>{};
  IMapWindows* windows = ViewMapWindows();
  IMapWindow* win = windows ? windows->Active() : nullptr;
  Ref<IMapProjection> pr = win ? win->GetProjection() : nullptr;
  if (pr) {
    const std::vector<int> hits = dlg->FindObjectsAt(pr, M1, M2);
    double d = CoordDistance(M1, M2);
    if (d < 0.0001) d = 0;
    if (d >= 3 * pr->OnePixelSize()) {
      for (int i : hits) Toggle(sel, i);
    } else {
      // Repeated clicks at one spot walk down through the objects stacked there.
      if (CoordDistance(M1, FMemoryCoord) >= 3 * pr->OnePixelSize()) {
        FMemoryCoord = M1;
        FMemoryIndex = 0;
      } else {
        ++FMemoryIndex;
        if (FMemoryIndex >= static_cast<int>(hits.size())) FMemoryIndex = 0;
      }
      if (FMemoryIndex < static_cast<int>(hits.size())) Toggle(sel, hits[static_cast<std::size_t>(FMemoryIndex)]);
    }
  }
  dlg->SetSelection(sel);
  M1 = M2 = TMapCoordF{};
  FDown = false;
  AfterSelectionChange(dlg);
}

TMapRectF TOMMyGrfSelect::ActiveRect(float Angle) {
  TMapRectF r{{0, 0}, {0, 0}, Angle};
  TObjDefDlg* dlg = ObjDefDlg();
  if (!dlg || !dlg->Obj()) return r;
  const Ref<IObjDef>& def = dlg->Obj();
  if (dlg->Selection().empty()) {
    for (int i = 0; i < def->FetchObjectCount(); ++i)
      if (Ref<IGrfObject> o = def->GetObjects(i)) r = MapRectUnion(r, o->Rect(Angle));
  } else {
    for (int i : dlg->Selection())
      if (Ref<IGrfObject> o = def->GetObjects(i)) r = MapRectUnion(r, o->Rect(Angle));
  }
  return r;
}

bool TOMMyGrfSelect::IsActiveRect() {
  TObjDefDlg* dlg = ObjDefDlg();
  return dlg && dlg->Obj() && dlg->Obj()->FetchObjectCount() > 0;
}

bool TOMMyGrfSelect::CanDeleteSelect() {
  TObjDefDlg* dlg = ObjDefDlg();
  return dlg && !dlg->Selection().empty();
}

bool TOMMyGrfSelect::CanPasteSelect() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  return data && data->hasFormat(QString::fromStdString(TMapObjects::ClipFormat()));
}

bool TOMMyGrfSelect::CanUndo() {
  TObjDefDlg* dlg = ObjDefDlg();
  return dlg && dlg->CanUndo();
}
bool TOMMyGrfSelect::CanRedo() {
  TObjDefDlg* dlg = ObjDefDlg();
  return dlg && dlg->CanRedo();
}
void TOMMyGrfSelect::Undo() {
  if (TObjDefDlg* dlg = ObjDefDlg()) dlg->Undo();
}
void TOMMyGrfSelect::Redo() {
  if (TObjDefDlg* dlg = ObjDefDlg()) dlg->Redo();
}
std::string TOMMyGrfSelect::UndoCaption() {
  TObjDefDlg* dlg = ObjDefDlg();
  return dlg ? dlg->UndoCaption() : std::string();
}
std::string TOMMyGrfSelect::RedoCaption() {
  TObjDefDlg* dlg = ObjDefDlg();
  return dlg ? dlg->RedoCaption() : std::string();
}

void TOMMyGrfSelect::RemoveSelected(const std::string& Caption) {
  TObjDefDlg* dlg = ObjDefDlg();
  if (!dlg || !dlg->Obj()) return;
  std::vector<int> sel = dlg->Selection();
  std::sort(sel.begin(), sel.end());
  sel.erase(std::unique(sel.begin(), sel.end()), sel.end());
  // From the highest index down, so that the lower ones keep their places.
  for (auto it = sel.rbegin(); it != sel.rend(); ++it) dlg->Obj()->ObjectDelete(*it);
  dlg->SetSelection({});
  dlg->Memory(Caption);
  AfterSelectionChange(dlg);
}

void TOMMyGrfSelect::DeleteSelect() { RemoveSelected("vymazat"); }

void TOMMyGrfSelect::CutSelect(const Ref<IMapObjects>& ClipBoard) {
  CopySelect(ClipBoard);
  RemoveSelected("vyjmout");
}

void TOMMyGrfSelect::CopySelect(const Ref<IMapObjects>& ClipBoard) {
  TObjDefDlg* dlg = ObjDefDlg();
  if (!dlg || !dlg->Obj() || !ClipBoard) return;
  std::vector<int> sel = dlg->Selection();
  std::sort(sel.begin(), sel.end());
  dlg->SetSelection(sel);
  Ref<INVLineDef> line = dlg->LineObj();
  Ref<INVHatchDef> hatch = dlg->HatchObj();
  for (int i : sel) {
    Ref<IGrfObject> o = dlg->Obj()->GetObjects(i);
    if (!o) continue;
    Ref<IGrfObject> copy = QueryInterface<IGrfObject>(o->Duplicate());
    TDefClipValues v;
    if (line) {
      v.Periode = line->GetObjectPeriode(i);
      v.Shift = line->GetObjectShift(i);
      v.Instant = line->GetObjectInstant(i);
    }
    if (hatch) {
      v.YInfinity = hatch->GetObjectYInfinity(i);
      v.XInfinity = hatch->GetObjectXInfinity(i);
    }
    WriteClipValues(copy, dlg->DefKind(), v);
    ClipBoard->Add(copy);
  }
  if (Ref<IViewGUI> gui = ViewGUIMgr()) gui->RefreshControls();
}

void TOMMyGrfSelect::PasteSelect(const Ref<IMapObjects>& ClipBoard) {
  TObjDefDlg* dlg = ObjDefDlg();
  Ref<IMapOMD> omd = ViewOMD();
  if (!dlg || !omd || !ClipBoard) return;
  const TOperatingModeTypes ending =
      ModeBit(omGrfSelect) | ModeBit(omZoom) | ModeBit(omMoveView) | ModeBit(omRotateView) | ModeBit(omScaleView) |
      ModeBit(omSkewView) | ModeBit(omMeasureDistance) | ModeBit(omIdent) | ModeBit(omEquidistantLine) |
      ModeBit(omFollowContour) | ModeBit(omGeodetic) | ModeBit(omGrfTran) | ModeBit(omGrfAlign) | ModeBit(omVideo) |
      ModeBit(omStreetView) | ModeBit(omPanorama) | ModeBit(OmSetLocation);
  // Keeps this mode alive while the dispatcher lets it go.
  Ref<IOperatingMode> self(this);
  if (!omd->ModesDeactivate(ending) && (ModeBit(omd->ActiveMode()) & ending)) return;
  IMapWindows* windows = ViewMapWindows();
  IMapWindow* win = windows ? windows->Active() : nullptr;
  Ref<IMapProjection> pr = win ? win->GetProjection() : nullptr;
  const float angle = pr ? -pr->Rotation() : 0;
  auto list = MakeRef<TMapObjects>();
  TMapRectF rect{{0, 0}, {0, 0}, angle};
  const int guiKind = dlg->DefKind() - 133;
  for (int i = 0; i < ClipBoard->Count(); ++i) {
    Ref<IGrfObject> o = QueryInterface<IGrfObject>(ClipBoard->GetObject(i));
    if (!o || !PasteKindAccepted(guiKind, o->Kind())) continue;
    list->Add(o);
    rect = MapRectUnion(rect, o->Rect(angle));
  }
  if (list->Count() == 0) {
    MessageWarning("Schránka neobsahuje objekty vhodné k vložení do definice");
    omd->ModeActivate(omGrfSelect);
    return;
  }
  omd->ModeActivate(omGrfTran, dbaGrfPaste);
  Ref<IOMGrfTran> tran = QueryInterface<IOMGrfTran>(omd->GetRunningMode(omGrfTran));
  if (!tran) return;
  tran->SetTranMode(tmDuplicate);
  tran->PutCallBack([list](TDBAction, bool Ok, const TTransformation& T) {
    TObjDefDlg* d = ObjDefDlg();
    if (!Ok || !d || !d->Obj()) return;
    PasteObjects(*d, list, T);
  });
  tran->Assign(list, dlg->DrawCfg(), rect);
}

void PasteObjects(TObjDefDlg& Dlg, const Ref<IMapObjects>& List, const TTransformation& T) {
  std::vector<int> sel;
  Ref<INVLineDef> line = Dlg.LineObj();
  Ref<INVHatchDef> hatch = Dlg.HatchObj();
  for (int i = 0; i < List->Count(); ++i) {
    Ref<IGrfObject> o = QueryInterface<IGrfObject>(List->GetObject(i));
    if (!o) continue;
    o->SetLayerType(ltGrf);
    o->SetTable(Dlg.FullName());
    o->SetDefinition(gdObject);
    o->Transformation(T);
    Dlg.Obj()->ObjectAdd(o);
    const int at = Dlg.Obj()->FetchObjectCount() - 1;
    sel.push_back(at);
    const TDefClipValues v = ReadClipValues(o);
    if (line) {
      line->SetObjectPlacement(at, Dlg.LinePlacement());
      line->SetObjectPeriode(at, v.Periode);
      line->SetObjectShift(at, v.Shift);
      line->SetObjectInstant(at, v.Instant);
    }
    if (hatch) {
      hatch->SetObjectYInfinity(at, v.YInfinity);
      hatch->SetObjectXInfinity(at, v.XInfinity);
    }
    o->AppDataClear();
  }
  Dlg.SetSelection(sel);
  Dlg.Memory("vložit");
  AfterSelectionChange(&Dlg);
}

void TOMMyGrfSelect::SelectAll() {
  TObjDefDlg* dlg = ObjDefDlg();
  if (!dlg || !dlg->Obj()) return;
  std::vector<int> all;
  for (int i = 0; i < dlg->Obj()->FetchObjectCount(); ++i) all.push_back(i);
  dlg->SetSelection(all);
  AfterSelectionChange(dlg);
}

void TOMMyGrfSelect::UnselectAll() {
  TObjDefDlg* dlg = ObjDefDlg();
  if (!dlg) return;
  dlg->SetSelection({});
  AfterSelectionChange(dlg);
}

void TOMMyGrfSelect::InvertSelect() {
  TObjDefDlg* dlg = ObjDefDlg();
  if (!dlg || !dlg->Obj()) return;
  std::vector<int> sel = dlg->Selection();
  for (int i = 0; i < dlg->Obj()->FetchObjectCount(); ++i) Toggle(sel, i);
  dlg->SetSelection(sel);
  AfterSelectionChange(dlg);
}

// --- dropper -------------------------------------------------------------------------------------------------

void TOmMyDropper::DoOnCreate() {
  TOperatingMode::DoOnCreate();
  // The clipboard, selection and undo commands stay the selection mode's beneath.
  SetInheritedActions(true);
  FHint = "Přenos atributů: klik převezme atributy objektu, Shift+klik je předá";
}

int TOmMyDropper::HitTest(IMapWindow* MapWin, const TMapCoordF& P, bool Shift, TSnapInfo& Info) {
  Info = MapWin ? MapWin->QuickInfo(P, {ltGrf}) : TSnapInfo{};
  if (Info.Layer == ltNone) return 0;
  return Shift ? 2 : 1;
}

bool TOmMyDropper::SameTarget(const TSnapInfo& A, const TSnapInfo& B) {
  auto lower = [](std::string S) {
    std::transform(S.begin(), S.end(), S.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return S;
  };
  return A.Layer == B.Layer && lower(A.TableName) == lower(B.TableName) && SameGrfIdt(A.Idt, B.Idt);
}

void TOmMyDropper::Cursor(const char* Name) {
  FCursor = Name;
  SetMapCursor(DropperCursor(Name), true);
}

void TOmMyDropper::SignalActivate(bool Started) {
  TOperatingMode::SignalActivate(Started);
  Cursor(FOldShift ? "CUR_FILLER" : "CUR_DROPPER");
}

void TOmMyDropper::SignalDeactivate(bool Finished) {
  // The mode beneath has no cursor of its own: the panel's ordinary one comes back.
  FMovingMode = ddmNone;
  FCursor.clear();
  SetMapCursor(QCursor(Qt::ArrowCursor), true);
  TOperatingMode::SignalDeactivate(Finished);
}

void TOmMyDropper::PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& P, bool Shift) {
  if (FMovingMode != ddmNone) return;
  TSnapInfo info;
  const int code = HitTest(MapWin, P, Shift, info);
  if (code == 0) return;
  FMovingMode = code == 1 ? ddmDrop : ddmFill;
  FInfo = info;
  Cursor(code == 1 ? "CUR_DROPPERDROP" : "CUR_FILLERFILL");
  RedrawModes();
}

void TOmMyDropper::PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& P, bool Shift) {
  switch (FMovingMode) {
    case ddmNone: {
      TSnapInfo info;
      const int code = HitTest(MapWin, P, Shift, info);
      Cursor(code == 1 ? "CUR_DROPPERSELECT" : code == 2 ? "CUR_FILLERSELECT" : Shift ? "CUR_FILLER" : "CUR_DROPPER");
      FOldShift = Shift;
      break;
    }
    case ddmDrop: {
      const TSnapInfo now = MapWin ? MapWin->QuickInfo(P, {ltSgf, ltRef, ltGrf}) : TSnapInfo{};
      Cursor(now.Layer != ltNone && SameTarget(now, FInfo) ? "CUR_DROPPERDROP" : "CUR_DROPPER");
      break;
    }
    case ddmFill: {
      const TSnapInfo now = MapWin ? MapWin->QuickInfo(P, {ltGrf}) : TSnapInfo{};
      Cursor(now.Layer != ltNone && SameTarget(now, FInfo) ? "CUR_FILLERFILL" : "CUR_FILLER");
      break;
    }
  }
}

void TOmMyDropper::PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF& P, bool) {
  TObjDefDlg* dlg = ObjDefDlg();
  if (FMovingMode != ddmNone && MapWin && dlg) {
    const TSnapInfo now = MapWin->QuickInfo(P, {ltGrf});
    if (now.Layer != ltNone && SameTarget(now, FInfo)) {
      if (FMovingMode == ddmDrop) dlg->TakeAttributes(now.Idt.Number);
      else dlg->ApplyAttributes(now.Idt.Number);
    }
  }
  FMovingMode = ddmNone;
  PointingDeviceMove(MapWin, P, FOldShift);
}

// --- installation --------------------------------------------------------------------------------------

void InstallDefinitionEditor() {
  TDefsDlg::EditorHook() = [](const std::string& DatabaseName, const std::string& TableName,
                              const std::string& Password, std::uint8_t Kind, std::int32_t Number,
                              const std::string& NewName) {
    return TObjDefDlg::Execute(DatabaseName, TableName, Password, Kind, Number, NewName);
  };
  // The framework's object toolbar hands its actions to the open editor.
  ObjectToolHooks().DefinitionAcceptAction = [](TDBAction Action, std::string& Reason) {
    TObjDefDlg* dlg = ObjDefDlg();
    return dlg && dlg->AcceptAction(Action, Reason);
  };
  ObjectToolHooks().DefinitionExecuteAction = [](TDBAction Action) {
    if (TObjDefDlg* dlg = ObjDefDlg()) dlg->ExecuteAction(Action);
  };
}

}  // namespace korvi
