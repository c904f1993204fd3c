#include "modes/edit/O_EditGroup.h"

#include "modes/edit/Dlg_ObjAttributes.h"

#include <QImage>
#include <algorithm>
#include <cmath>

#include "base/R_AreaQuery.h"
#include "base/R_Geom.h"
#include "base/T_CfgStorage.h"
#include "config/M_Sound.h"
#include "layers/grf/S_LayerGRFCfg.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/appinterface/I_GrfAppLayer.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapCanvasGroup.h"
#include "mapview/T_MapWindow.h"
#include "modes/R_MapCursors.h"
#include "objects/I_ObjServices.h"
#include "objects/R_ObjFactory.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjDimension.h"
#include "objects/T_ObjEllipse.h"
#include "objects/T_ObjGroup.h"
#include "objects/T_ObjLine.h"
#include "ui/I_MapInterface.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

const char* const CreationAttribsSection = "GrfCreationAttribs\\Map";
const char* const InterruptQuestion = "Chcete skutečně přerušit průběh?";

double GroupDistance(const TMapCoordF& A, const TMapCoordF& B) {
  const double d = std::hypot(A.Y - B.Y, A.X - B.X);
  return d < 0.0001 ? 0 : d;
}

void GroupBeep(TBeepType Type) {
  Ref<IMapViewMgrs> mgrs = ViewMgrs();
  if (Ref<ISoundMgr> sound = mgrs ? mgrs->Sound() : nullptr) sound->Beep(Type);
}

std::string KindName(int Kind) {
  static const char* const names[10] = {"???", "Bod", "Linie", "Plocha", "Text", "Elipsa", "Kóta", "Obrázek", "Skupina", "Oblouk"};
  return Kind >= 0 && Kind <= 9 ? names[Kind] : names[0];
}

IMapWindow* GroupActiveWindow() {
  IMapWindows* windows = ViewMapWindows();
  return windows ? windows->Active() : nullptr;
}

// The view angle of a projection: the map turned back upright.
float ViewAngle(const Ref<IMapProjection>& Pr) { return Pr ? -Pr->Rotation() : 0.0f; }

bool IsEditMode(TOperatingModeType Mode) {
  return (Mode >= omEditPoint && Mode <= omEditGroup) || Mode == omSelectArea;
}

}  // namespace

TOmEditGroup::TOmEditGroup(TOperatingModeType ModeType, TDBAction Action) : TOMEdit(ModeType, Action) {
  Ask = [](const std::string& Text) { return MessageQuestion(Text); };
}

TOmEditGroup::~TOmEditGroup() = default;

void TOmEditGroup::DoOnCreate() {
  FObj = Ref<IGrfObject>(new tObjGroup());
  TOMEdit::DoOnCreate();
}

Ref<IGrfGroup> TOmEditGroup::Group() { return QueryInterface<IGrfGroup>(FObj); }

int TOmEditGroup::ObjectCount() {
  Ref<IGrfGroup> g = Group();
  return g ? g->ObjectCount() : 0;
}

TGrfDrawCfg TOmEditGroup::GroupDrawCfg() {
  TGrfDrawCfg cfg;
  Ref<ILayerMgr> layers = ObjLayerMgr();
  Ref<ILayerComm> layer = layers && FObj ? QueryInterface<ILayerComm>(layers->GetLayer(FObj->LayerType())) : nullptr;
  if (layer) {
    layer->GetDrawCfg(FObj->SharingName(), FObj->Table(), cfg);
  } else {
    cfg = FCfg;
  }
  return cfg;
}

TMapRectF TOmEditGroup::FrameOf(const std::vector<Ref<IGrfObject>>& Objects, const Ref<IMapProjection>& Pr,
                                const TGrfDrawCfg& Cfg) {
  const float angle = ViewAngle(Pr);
  TMapRectF r{TMapCoordF{}, TMapCoordF{}, angle};
  bool first = true;
  for (const Ref<IGrfObject>& o : Objects) {
    if (!o) continue;
    const TMapRectF c = Pr ? o->ContourRect(Pr, Cfg, angle) : o->Rect(angle);
    r = first ? c : MapRectUnion(r, c);
    first = false;
  }
  return r;
}

std::vector<Ref<IGrfObject>> TOmEditGroup::SelectedMembers() {
  std::vector<Ref<IGrfObject>> out;
  Ref<IGrfGroup> g = Group();
  if (!g) return out;
  for (int i : FSelect)
    if (Ref<IGrfObject> m = g->Member(i)) out.push_back(m);
  return out;
}

void TOmEditGroup::SortSelection() { std::sort(FSelect.begin(), FSelect.end()); }

void TOmEditGroup::UpdateHint() {
  Ref<IGrfGroup> g = Group();
  if (FSelect.empty() || !g) {
    FHint.clear();
  } else if (FSelect.size() == 1) {
    Ref<IGrfObject> m = g->Member(FSelect[0]);
    FHint = "Výběr ve skupině: " + KindName(m ? m->Kind() : 0) + " č. " + std::to_string(FSelect[0] + 1);
  } else {
    FHint = "Výběr ve skupině: " + std::to_string(FSelect.size()) + "/" + std::to_string(g->ObjectCount()) + " objektů";
  }
  if (Ref<IViewGUI> gui = ViewGUIMgr()) gui->StatusMessage(FHint);
}

void TOmEditGroup::MemberDelete(int Index) {
  Ref<IGrfGroup> g = Group();
  if (!g) return;
  g->ObjectDelete(Index);
  FSelect.erase(std::remove(FSelect.begin(), FSelect.end(), Index), FSelect.end());
  for (int& s : FSelect)
    if (s > Index) --s;
}

void TOmEditGroup::MemberInsert(int Index, const Ref<IGrfObject>& Obj) {
  Ref<IGrfGroup> g = Group();
  if (!g) return;
  g->ObjectInsert(Obj, Index);
  for (int& s : FSelect)
    if (s >= Index) ++s;
  FSelect.push_back(Index);
}

// --- selection by the pointer -----------------------------------------------------------------

void TOmEditGroup::PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) {
  Ref<IGrfAppInterfaceEx> app = AppInterface();
  if (app && !app->AcceptPointingDevice(0, FObj, MapWin ? MapWin->FetchWinID() : -1, RP, Shift ? ssShift : 0)) return;
  if (FMovingMode != TEGMovingMode::mmNone) return;
  FMovingMode = TEGMovingMode::mmIdent;
  M1 = M2 = RP;
}

void TOmEditGroup::PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool) {
  if (FMovingMode != TEGMovingMode::mmIdent) return;
  Ref<IXORCanvas> xorCanvas = MapWin ? MapWin->GetXorCanvas() : nullptr;
  if (xorCanvas && GroupDistance(M1, M2) > 0) xorCanvas->DrawRectangle(M1, M2);
  M2 = RP;
  if (xorCanvas && GroupDistance(M1, M2) > 0) xorCanvas->DrawRectangle(M1, M2);
}

void TOmEditGroup::PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) {
  Ref<IGrfAppInterfaceEx> app = AppInterface();
  if (app && !app->AcceptPointingDevice(1, FObj, MapWin ? MapWin->FetchWinID() : -1, RP, Shift ? ssShift : 0)) return;
  if (FMovingMode != TEGMovingMode::mmIdent) return;
  FMovingMode = TEGMovingMode::mmNone;
  Ref<IGrfGroup> g = Group();
  Ref<IMapProjection> pr = MapWin ? MapWin->GetProjection() : nullptr;
  if (!g || !pr) return;
  const double T = PickTolerance(MapWin);
  const TGrfDrawCfg cfg = GroupDrawCfg();
  if (!Shift) FSelect.clear();
  const double D = GroupDistance(M1, M2);
  // Each member is judged by its own pixels on a transparent bitmap of the window's size: the
  // canvas answers whether anything was drawn in the rectangle and clears itself after a hit.
  QImage bmp(std::max(1, pr->ClientWidth()), std::max(1, pr->ClientHeight()), QImage::Format_ARGB32);
  bmp.fill(0);
  auto test = MakeRef<TMapCanvasGdi>(bmp);
  test->Projection()->SetProjection(pr);
  test->SetErrorColor(0xFFFFFFFFu);
  auto hit = [&](int Index, const TMapRectF& R) {
    Ref<IGrfObject> m = g->Member(Index);
    if (!m) return false;
    m->Draw(test.get(), cfg, dmMask);
    if (!test->TestIdent(R)) return false;
    test->Clear(0);
    return true;
  };
  auto toggle = [&](int Index) {
    auto it = std::find(FSelect.begin(), FSelect.end(), Index);
    if (it == FSelect.end())
      FSelect.push_back(Index);
    else
      FSelect.erase(it);
  };
  if (!(D >= T)) {
    const TMapRectF R = MapRectInflate(TMapRectF{M1, M1, 0}, T, T);
    if (!Shift && GroupDistance(M1, FIdent.LastPos) < T) {
      ++FIdent.Index;
    } else {
      FIdent.LastPos = M1;
      FIdent.Select.clear();
      FIdent.Index = 0;
      for (int n = g->ObjectCount() - 1; n >= 0; --n)
        if (hit(n, R)) FIdent.Select.push_back(n);
    }
    if (!FIdent.Select.empty())
      toggle(FIdent.Select[static_cast<std::size_t>(FIdent.Index) % FIdent.Select.size()]);
  } else {
    const TMapRectF R{TMapCoordF{std::min(M1.Y, M2.Y), std::min(M1.X, M2.X)},
                      TMapCoordF{std::max(M1.Y, M2.Y), std::max(M1.X, M2.X)}, 0};
    for (int n = g->ObjectCount() - 1; n >= 0; --n)
      if (hit(n, R)) toggle(n);
  }
  UpdateHint();
  RedrawModes();
}

// --- painting ------------------------------------------------------------------------------------

void TOmEditGroup::WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) {
  if (!MC) return;
  if (Ref<IGrfAppInterfaceEx> app = AppInterface()) app->OMEditDraw(this, MapWin, MC);
  Ref<IGrfGroup> g = Group();
  if (!g) return;
  const TGrfDrawCfg cfg = GroupDrawCfg();
  IMCPen* pen = MC->GetPen();
  pen->SetDashStyle(dsSolid);
  pen->SetWidth(TMapSize{1, muPixel});
  pen->SetColor(0x80808080u);
  Ref<ILayerGrfCfgEx> layerCfg = LayerCfg();
  const TDrawEditedObject how = layerCfg ? layerCfg->DrawEditedObject() : deoBasic;
  const auto selected = [&](int Index) { return std::find(FSelect.begin(), FSelect.end(), Index) != FSelect.end(); };
  for (int n = 0; n < g->ObjectCount(); ++n) {
    if (FEditation && selected(n)) continue;  // another mode shows it while it works on it
    Ref<IGrfObject> m = g->Member(n);
    if (!m) continue;
    switch (how) {
      case deoBasic: {
        Ref<IGrfObject> d = m->DuplicateGrf();
        d->SetOwnAttribs(g->OwnAttribs());
        d->Draw(MC.get(), cfg, dmNormal);
        break;
      }
      case deoContour: {
        Ref<IGrfObject> d = m->DuplicateGrf();
        TOwnAttribs own;
        own.UseOutlineWidth = own.UseOutlineColor = own.UseOutlineOpacity = own.UseFillingColor =
            own.UseFillingOpacity = true;
        own.OutlineWidth = TMapSize{1, muPixel};
        own.OutlineColor = 0;
        own.OutlineOpacity = 64;
        own.FillingColor = 0;
        own.FillingOpacity = 0;
        own.TextAdaptation = static_cast<TTextAdaptation>(0);
        d->SetOwnAttribs(own);
        d->Draw(MC.get(), cfg, dmNormal);
        break;
      }
      case deoHide: MC->DrawLines(m->BasicContour()); break;
    }
  }
  if (FActive || FClipping)
    for (int i : FSelect)
      if (Ref<IGrfObject> m = g->Member(i)) m->Draw(MC.get(), cfg, dmSelect);
  FObj->DrawCrossOut(MC.get(), cfg, dmNormal);
  FRect = FrameOf(g->Members(), MC->Projection(), cfg);
  pen->SetDashStyle(dsDash);
  pen->SetWidth(TMapSize{0.6, muPoint});
  pen->SetColor(GripColor(0xFF2F4F4Fu));
  if (g->ObjectCount() > 0) MC->DrawPolygon(MapRectToPolygon(FRect));
}

// --- activation ----------------------------------------------------------------------------------

void TOmEditGroup::SignalActivate(bool Started) {
  TOMEdit::SignalActivate(Started);
  SetMapCursor(MapCursor("CUR_SELECT"), false);
  // New members are offered as points until the user picks another kind.
  if (Started)
    if (Ref<ILayerGrfCfgEx> cfg = LayerCfg()) cfg->SetActiveKind(1);
}

void TOmEditGroup::SignalDeactivate(bool Finished) {
  TOMEdit::SignalDeactivate(Finished);
  if (Finished)
    if (Ref<ILayerGrfCfgEx> cfg = LayerCfg()) cfg->SetActiveKind(8);
}

TMapRectF TOmEditGroup::ActiveRect(float Angle) { return MapRectRotateAtCentre(FRect, Angle); }

bool TOmEditGroup::IsActiveRect() {
  const TMapCoordF o = FObj ? FObj->Origin() : TMapCoordF{};
  return std::fabs(o.Y) >= 0.0001 || std::fabs(o.X) >= 0.0001;
}

TMapCoordF TOmEditGroup::ActiveCoord() { return FObj ? FObj->Origin() : TMapCoordF{}; }

bool TOmEditGroup::CanAccept() { return TOMEdit::CanAccept() && ObjectCount() > 0; }

// --- selection commands --------------------------------------------------------------------------

void TOmEditGroup::SelectAll() {
  FSelect.clear();
  for (int i = 0; i < ObjectCount(); ++i) FSelect.push_back(i);
  UpdateHint();
  RedrawModes();
}

void TOmEditGroup::UnselectAll() {
  FSelect.clear();
  UpdateHint();
  RedrawModes();
}

void TOmEditGroup::InvertSelect() {
  std::vector<int> inverted;
  for (int i = 0; i < ObjectCount(); ++i)
    if (std::find(FSelect.begin(), FSelect.end(), i) == FSelect.end()) inverted.push_back(i);
  FSelect = inverted;
  UpdateHint();
  RedrawModes();
}

void TOmEditGroup::Undo() {
  // The selection is no part of the undo memory.
  FSelect.clear();
  TOMEdit::Undo();
}

void TOmEditGroup::Redo() {
  FSelect.clear();
  TOMEdit::Redo();
}

// --- members in other modes ----------------------------------------------------------------------

TOperatingModeType TOmEditGroup::EditModeOfKind(int Kind) {
  switch (Kind) {
    case 1: return omEditPoint;
    case 2: return omEditLine;
    case 3: return omEditArea;
    case 4: return omEditText;
    case 5: return omEditEllipse;
    case 6: return omEditDimension;
    case 7: return omEditPicture;
    case 8: return omEditGroup;
    case 9: return omEditArc;
    default: return omNone;
  }
}

bool TOmEditGroup::StartKindMode(int Kind, TDBAction Action) {
  const TOperatingModeType mode = EditModeOfKind(Kind);
  Ref<IMapOMD> omd = ViewOMD();
  if (mode == omNone || !omd) {
    MessageError("Tvorba / editace druhu " + KindName(Kind) + " není implementována!");
    return false;
  }
  return omd->ModeActivate(mode, Action);
}

void TOmEditGroup::SaveCreationAttributes(const Ref<IGrfObject>& Obj) {
  Ref<ICfgStorage> dyn = QueryInterface<ICfgStorage>(MapCfgDyn());
  if (!dyn || !Obj) return;
  Obj->SaveAttributes(dyn, std::string(CreationAttribsSection) + "\\" + KindName(Obj->Kind()));
  dyn->WriteInteger(CreationAttribsSection, "LastKind", Obj->Kind());
}

void TOmEditGroup::Creatiton() {
  FSelect.clear();
  Ref<ILayerGrfCfgEx> cfg = LayerCfg();
  const int kind = cfg ? cfg->ActiveKind() : 0;
  if (!StartKindMode(kind, dbaCreate)) return;
  Ref<IGrfObject> obj = QueryInterface<IGrfObject>(CreateMapObjectByKind(static_cast<TGrfKind>(kind)));
  if (!obj) return;
  obj->SetLayerType(ltGrf);
  if (Ref<ILayerGrfApp> layer = QueryInterface<ILayerGrfApp>(ObjLayerGrf())) obj->SetTable(layer->WorkTable());
  obj->SetLevel(FObj->Level());
  if (Ref<ICfgStorage> dyn = QueryInterface<ICfgStorage>(MapCfgDyn())) {
    TGrfAttrFamilies all;
    all.set();
    obj->LoadAttributes(dyn, std::string(CreationAttribsSection) + "\\" + KindName(kind), all);
  }
  FEditation = true;
  Ref<IMapOMD> omd = ViewOMD();
  if (omd && IsEditMode(omd->ActiveMode()))
    if (Ref<IOMEdit> edit = QueryInterface<IOMEdit>(omd->RunningActiveMode())) {
      edit->SetAllowEditAttributes(true);
      edit->SetAllowMoreElements(true);
      Ref<TOmEditGroup> self(this);
      edit->PutCallBack([self](TDBAction A, bool Ok, const Ref<IGrfObject>& O) { self->CreationDone(A, Ok, O); });
      edit->SetGrfObject(obj);
    }
}

void TOmEditGroup::CreationDone(TDBAction, bool Ok, const Ref<IGrfObject>& Obj) {
  FEditation = false;
  Ref<IGrfGroup> g = Group();
  if (!Ok || !Obj || !g) return;
  SaveCreationAttributes(Obj);
  g->ObjectAdd(Obj->DuplicateGrf());
  Memory("tvorba objektu " + KindName(Obj->Kind()) + " č. " + std::to_string(g->ObjectCount()));
  RedrawModes();
}

void TOmEditGroup::Editation() {
  Ref<IGrfGroup> g = Group();
  if (!g || FSelect.empty()) return;
  Ref<IGrfObject> m = g->Member(FSelect[0]);
  if (!m || !StartKindMode(m->Kind(), dbaGrfEdit)) return;
  FEditation = true;
  Ref<IMapOMD> omd = ViewOMD();
  if (omd && IsEditMode(omd->ActiveMode()))
    if (Ref<IOMEdit> edit = QueryInterface<IOMEdit>(omd->RunningActiveMode())) {
      edit->SetAllowEditAttributes(true);
      edit->SetAllowMoreElements(true);
      edit->SetGrfObject(m);
      if (Ref<IGrfObject> d = edit->FetchGrfObject()) {
        d->SetLayerType(FObj->LayerType());
        d->SetTable(FObj->Table());
      }
      edit->StartMemory();
      Ref<TOmEditGroup> self(this);
      edit->PutCallBack([self](TDBAction A, bool Ok, const Ref<IGrfObject>& O) { self->EditationDone(A, Ok, O); });
    }
}

void TOmEditGroup::EditationDone(TDBAction, bool Ok, const Ref<IGrfObject>& Obj) {
  FEditation = false;
  Ref<IGrfGroup> g = Group();
  if (!Ok || !Obj || !g || FSelect.empty()) return;
  SaveCreationAttributes(Obj);
  const int index = FSelect[0];
  g->SetMember(index, Obj->DuplicateGrf());
  // The caption names the member edited.
  Memory("editace objektu " + KindName(Obj->Kind()) + " č. " + std::to_string(index + 1));
  RedrawModes();
}

Ref<IOMGrfTran> TOmEditGroup::StartTransformation(TDBAction Action) {
  Ref<IMapOMD> omd = ViewOMD();
  if (!omd || !omd->ModeActivate(omGrfTran, Action)) return nullptr;
  return QueryInterface<IOMGrfTran>(omd->RunningActiveMode());
}

void TOmEditGroup::Transformation() {
  if (FSelect.empty()) return;
  Ref<IOMGrfTran> tran = StartTransformation(dbaTran);
  if (!tran) return;
  const TGrfDrawCfg cfg = GroupDrawCfg();
  auto list = MakeRef<TMapObjects>();
  const std::vector<Ref<IGrfObject>> members = SelectedMembers();
  for (const Ref<IGrfObject>& m : members) list->Add(Ref<IMapObject>(m));
  IMapWindow* win = GroupActiveWindow();
  const TMapRectF rect = FrameOf(members, win ? win->GetProjection() : nullptr, cfg);
  FEditation = true;
  tran->Assign(list, cfg, rect);
  Ref<TOmEditGroup> self(this);
  tran->PutCallBack([self](TDBAction A, bool Ok, const TTransformation& T) { self->TransformationDone(A, Ok, T); });
}

void TOmEditGroup::TransformationDone(TDBAction, bool Ok, const TTransformation& Tran) {
  FEditation = false;
  if (!Ok) return;
  for (const Ref<IGrfObject>& m : SelectedMembers()) m->Transformation(Tran);
  Memory("transformace");
  RedrawModes();
}

void TOmEditGroup::Duplicate() {
  if (FSelect.empty()) return;
  Ref<IOMGrfTran> tran = StartTransformation(dbaDuplicate);
  if (!tran) return;
  tran->SetTranMode(tmDuplicate);
  const TGrfDrawCfg cfg = GroupDrawCfg();
  auto list = MakeRef<TMapObjects>();
  const std::vector<Ref<IGrfObject>> members = SelectedMembers();
  for (const Ref<IGrfObject>& m : members) list->Add(Ref<IMapObject>(m));
  IMapWindow* win = GroupActiveWindow();
  tran->Assign(list, cfg, FrameOf(members, win ? win->GetProjection() : nullptr, cfg));
  Ref<TOmEditGroup> self(this);
  tran->PutCallBack([self](TDBAction A, bool Ok, const TTransformation& T) { self->DuplicateDone(A, Ok, T); });
}

void TOmEditGroup::DuplicateDone(TDBAction, bool Ok, const TTransformation& Tran) {
  Ref<IGrfGroup> g = Group();
  if (!Ok || !g) return;
  for (int& s : FSelect) {
    Ref<IGrfObject> m = g->Member(s);
    if (!m) continue;
    Ref<IGrfObject> copy = m->DuplicateGrf();
    copy->Transformation(Tran);
    g->ObjectAdd(copy);
    s = g->ObjectCount() - 1;
  }
  Memory("duplikace");
  UpdateHint();
  RedrawModes();
}

// --- clipboard and deletion ----------------------------------------------------------------------

void TOmEditGroup::CopySelect(const Ref<IMapObjects>& ClipBoard) {
  if (ClipBoard)
    for (const Ref<IGrfObject>& m : SelectedMembers()) ClipBoard->Add(Ref<IMapObject>(m->DuplicateGrf()));
  GroupBeep(btDeletePoint);
}

void TOmEditGroup::CutSelect(const Ref<IMapObjects>& ClipBoard) {
  CopySelect(ClipBoard);
  DeleteSelect();
}

void TOmEditGroup::DeleteSelect() {
  Ref<IGrfGroup> g = Group();
  if (!g) return;
  SortSelection();
  for (auto it = FSelect.rbegin(); it != FSelect.rend(); ++it) g->ObjectDelete(*it);
  FSelect.clear();
  Memory("vymazat objekty");
  GroupBeep(btDeletePoint);
  UpdateHint();
  RedrawModes();
}

void TOmEditGroup::Clear() {
  Ref<IGrfGroup> g = Group();
  if (!g) return;
  g->SetObjectCount(0);
  FSelect.clear();
  Memory("vymazat všechny objekty");
  GroupBeep(btDeletePoint);
  UpdateHint();
  RedrawModes();
}

void TOmEditGroup::PasteSelect(const Ref<IMapObjects>& ClipBoard) {
  if (!ClipBoard || ClipBoard->Count() == 0) return;
  Ref<IOMGrfTran> tran = StartTransformation(dbaTran);
  if (!tran) return;
  const TGrfDrawCfg cfg = GroupDrawCfg();
  std::vector<Ref<IGrfObject>> objects;
  for (int i = 0; i < ClipBoard->Count(); ++i)
    if (Ref<IGrfObject> o = QueryInterface<IGrfObject>(ClipBoard->GetObject(i))) objects.push_back(o);
  IMapWindow* win = GroupActiveWindow();
  FEditation = true;
  tran->SetTranMode(tmDuplicate);
  tran->Assign(ClipBoard, cfg, FrameOf(objects, win ? win->GetProjection() : nullptr, cfg));
  FClipBoard = ClipBoard;
  Ref<TOmEditGroup> self(this);
  tran->PutCallBack([self](TDBAction A, bool Ok, const TTransformation& T) { self->PasteDone(A, Ok, T); });
}

void TOmEditGroup::PasteDone(TDBAction, bool Ok, const TTransformation& Tran) {
  FEditation = false;
  Ref<IMapObjects> clip = std::move(FClipBoard);
  FClipBoard = nullptr;
  Ref<IGrfGroup> g = Group();
  if (!Ok || !clip || !g) return;
  FSelect.clear();
  for (int i = 0; i < clip->Count(); ++i) {
    Ref<IGrfObject> o = QueryInterface<IGrfObject>(clip->GetObject(i));
    if (!o) continue;
    Ref<IGrfObject> copy = o->DuplicateGrf();
    copy->SetLayerType(ltGrf);
    copy->SetGid(0);
    copy->AppDataClear();
    copy->AddIdtHistory(copy->Idt());
    copy->SetLabels(TGrfLabels{});
    copy->Transformation(Tran);
    g->ObjectAdd(copy);
    FSelect.push_back(g->ObjectCount() - 1);
  }
  Memory("vložit");
  RedrawModes();
}

// --- drawing order -------------------------------------------------------------------------------

void TOmEditGroup::BringToFront() {
  Ref<IGrfGroup> g = Group();
  if (!g || FSelect.empty()) return;
  SortSelection();
  const int n = static_cast<int>(FSelect.size());
  for (int i = n - 1; i >= 0; --i) {
    const int to = g->ObjectCount() - n + i;
    g->ObjectBringTo(FSelect[static_cast<std::size_t>(i)], to);
    FSelect[static_cast<std::size_t>(i)] = to;
  }
  Memory("přesunout nahoru");
  UpdateHint();
  RedrawModes();
}

void TOmEditGroup::BringToUp() {
  Ref<IGrfGroup> g = Group();
  if (!g || !CanBringToUp()) return;
  const int a = FSelect[0];
  g->ObjectSwap(a, a + 1);
  FSelect[0] = a + 1;
  Memory("přesunout o jeden nahoru");
  UpdateHint();
  RedrawModes();
}

void TOmEditGroup::BringToDown() {
  Ref<IGrfGroup> g = Group();
  if (!g || !CanBringToDown()) return;
  const int a = FSelect[0];
  g->ObjectSwap(a, a - 1);
  FSelect[0] = a - 1;
  Memory("přesunout o jeden dolu");
  UpdateHint();
  RedrawModes();
}

void TOmEditGroup::BringToBottom() {
  Ref<IGrfGroup> g = Group();
  if (!g || FSelect.empty()) return;
  SortSelection();
  for (std::size_t i = 0; i < FSelect.size(); ++i) {
    g->ObjectBringTo(FSelect[i], static_cast<int>(i));
    FSelect[i] = static_cast<int>(i);
  }
  Memory("přesunout dolu");
  UpdateHint();
  RedrawModes();
}

bool TOmEditGroup::CanBringToTop() {
  if (FSelect.empty()) return false;
  return *std::min_element(FSelect.begin(), FSelect.end()) < ObjectCount() - static_cast<int>(FSelect.size());
}

bool TOmEditGroup::CanBringToUp() { return FSelect.size() == 1 && FSelect[0] < ObjectCount() - 1; }

bool TOmEditGroup::CanBringToDown() { return FSelect.size() == 1 && FSelect[0] > 0; }

bool TOmEditGroup::CanBringToBottom() {
  if (FSelect.empty()) return false;
  return *std::max_element(FSelect.begin(), FSelect.end()) > static_cast<int>(FSelect.size()) - 1;
}

// --- clipping and conversion ---------------------------------------------------------------------

void TOmEditGroup::Clip() {
  Ref<IMapOMD> omd = ViewOMD();
  if (!omd) return;
  FClipping = true;
  if (!omd->ModeActivate(omEditArea, dbaNone)) {
    FClipping = false;
    return;
  }
  if (Ref<IOMEdit> area = QueryInterface<IOMEdit>(omd->RunningActiveMode())) {
    area->SetAllowEditAttributes(false);
    area->SetAllowMoreElements(false);
    Ref<TOmEditGroup> self(this);
    area->PutCallBack([self](TDBAction A, bool Ok, const Ref<IGrfObject>& O) { self->ClipDone(A, Ok, O); });
  }
}

void TOmEditGroup::ClipDone(TDBAction, bool Ok, const Ref<IGrfObject>& Obj) {
  FClipping = false;
  Ref<IGrfGroup> g = Group();
  if (!Ok || !Obj || !g) return;
  bool convertible = false;
  for (const Ref<IGrfObject>& m : SelectedMembers()) {
    const int k = m->Kind();
    convertible = convertible || k == 1 || k == 5 || k == 6 || k == 9;
  }
  if (convertible && Ask && Ask("Zkonvertovat body, oblouky, elipsy, kóty na jednodušší objekty?")) {
    FSkipConvertMemory = true;
    ConvertSelected(false);
    FSkipConvertMemory = false;
  }
  const TLines C = Obj->BasicContour();
  SortSelection();
  ProgressStart(pmProgress, static_cast<int>(FSelect.size()), "Ořez", InterruptQuestion);
  try {
    const std::vector<int> work = FSelect;
    for (auto it = work.rbegin(); it != work.rend(); ++it) {
      const int i = *it;
      Ref<IGrfObject> m = g->Member(i);
      const int kind = m ? m->Kind() : 0;
      Ref<IObjArea> area = kind == 3 ? QueryInterface<IObjArea>(m) : nullptr;
      if (kind == 5) {
        // An ellipse is clipped as the area it outlines; one that cannot become an area stays.
        Ref<IGrfEllipse> e = QueryInterface<IGrfEllipse>(m);
        Ref<IObjArea> asArea = e ? e->AsArea() : nullptr;
        Ref<IGrfObject> asObj = QueryInterface<IGrfObject>(asArea);
        if (asObj) {
          g->SetMember(i, asObj);
          m = asObj;
          area = asArea;
        } else {
          MessageWarning("Elipsu č. " + std::to_string(i + 1) + " nelze převést na plochu: zůstává neoříznutá.");
        }
      }
      if (kind == 2) {
        Ref<IObjLine> line = QueryInterface<IObjLine>(m);
        const TLines parts = line ? LinesAreaCrossing(m->BasicContour(), C, iloIntersection) : TLines{};
        if (parts.empty())
          MemberDelete(i);
        else
          line->SetElements(parts);
      } else if (area) {
        const TLines parts = AreasCrossing(m->BasicContour(), C, iaoIntersection);
        if (parts.empty())
          MemberDelete(i);
        else
          area->SetElements(parts);
      } else if (kind == 6) {
        Ref<IObjDimension> dim = QueryInterface<IObjDimension>(m);
        if (!dim || !PointInLines(dim->PointA(), C) || !PointInLines(dim->PointB(), C)) MemberDelete(i);
      } else if (kind == 1 || kind == 4 || kind == 7 || kind == 9) {
        if (!PointInLines(m->Origin(), C)) MemberDelete(i);
      }
      ProgressIncrement(1);
      if (ProgressInterrupted()) break;
    }
  } catch (...) {
    ProgressDone();
    throw;
  }
  ProgressDone();
  Memory("oříznout");
  UpdateHint();
  RedrawModes();
}

void TOmEditGroup::Convert() { ConvertSelected(!FSkipConvertMemory); }

void TOmEditGroup::ConvertSelected(bool Memorize) {
  IMapWindow* win = GroupActiveWindow();
  Ref<IGrfGroup> g = Group();
  if (!win || !g) return;
  const TGrfDrawCfg cfg = GroupDrawCfg();
  SortSelection();
  TPalette palette;
  std::string table = FObj->Table().TableName;
  if (Ref<ILayerGrfApp> layer = QueryInterface<ILayerGrfApp>(ObjLayerGrf())) {
    table = layer->WorkTable().TableName;
    Ref<IGrfFile> file;
    if (layer->WorkFile(false, file) && file) palette = file->GetPalette();
  }
  ProgressStart(pmProgress, static_cast<int>(FSelect.size()), "Konverze", InterruptQuestion);
  try {
    auto canvas = MakeRef<TMapCanvasGroup>(table, palette, FObj->Level(), false, false);
    canvas->Projection()->SetProjection(win->GetProjection());
    const std::vector<int> work = FSelect;
    for (auto it = work.rbegin(); it != work.rend(); ++it) {
      const int i = *it;
      canvas->Clear();
      if (Ref<IGrfObject> m = g->Member(i)) m->Draw(canvas.get(), cfg, dmNormal);
      MemberDelete(i);
      const TGrfObjects made = canvas->Objects();
      for (auto o = made.rbegin(); o != made.rend(); ++o)
        if (Ref<IGrfObject> obj = QueryInterface<IGrfObject>(*o)) MemberInsert(i, obj);
      ProgressIncrement(1);
      if (ProgressInterrupted()) break;
    }
  } catch (...) {
    ProgressDone();
    throw;
  }
  ProgressDone();
  if (Memorize) Memory("zkonvertovat");
  UpdateHint();
  RedrawModes();
}

// --- nesting -------------------------------------------------------------------------------------

void TOmEditGroup::Attributes() {
  const std::vector<Ref<IGrfObject>> members = SelectedMembers();
  if (members.empty()) return;
  TJivFullName table;
  if (Ref<ILayerGrfApp> layer = QueryInterface<ILayerGrfApp>(ObjLayerGrf())) table = layer->WorkTable();
  // The dialog writes into the members themselves, so the step holds the group as changed.
  const bool written =
      AttributesDialog ? AttributesDialog(table, members) : TObjAttributesDlg::Execute(table, members);
  if (written) Memory("nastavení atributů");
  RedrawModes();
}

void TOmEditGroup::DoGroup() {
  Ref<IGrfGroup> g = Group();
  if (!g || FSelect.empty()) return;
  SortSelection();
  Ref<tObjGroup> nested(new tObjGroup());
  nested->SetLayerType(FObj->LayerType());
  nested->SetTable(FObj->Table());
  for (int i : FSelect)
    if (Ref<IGrfObject> m = g->Member(i)) nested->ObjectAdd(m);
  const int at = FSelect.front();
  for (auto it = FSelect.rbegin(); it != FSelect.rend(); ++it) g->ObjectDelete(*it);
  g->ObjectInsert(Ref<IGrfObject>(nested), at);
  FSelect = {at};
  Memory("sloučit do skupiny");
  RedrawModes();
}

bool TOmEditGroup::CanUngroup() {
  for (const Ref<IGrfObject>& m : SelectedMembers())
    if (m->Kind() == 8) return true;
  return false;
}

void TOmEditGroup::Ungroup() {
  Ref<IGrfGroup> g = Group();
  if (!g) return;
  SortSelection();
  std::vector<int> chosen;
  for (auto it = FSelect.rbegin(); it != FSelect.rend(); ++it) {
    const int i = *it;
    Ref<IGrfGroup> nested = QueryInterface<IGrfGroup>(g->Member(i));
    if (!nested || g->Member(i)->Kind() != 8) continue;
    const std::vector<Ref<IGrfObject>> members = nested->Members();
    g->ObjectDelete(i);
    // The members that came out of groups above this one moved down with the deletion.
    for (int& c : chosen)
      if (c > i) --c;
    for (auto m = members.rbegin(); m != members.rend(); ++m) {
      g->ObjectInsert(*m, i);
      for (int& c : chosen) ++c;
      chosen.push_back(i);
    }
  }
  FSelect = chosen;
  Memory("rozdělit skupiny");
  RedrawModes();
}

void RegisterGroupMode(IMapOMD& Omd) { Omd.RegisterMode(omEditGroup, ModeClass<TOmEditGroup>("TOmEditGroup")); }

}  // namespace korvi
