#include "modes/O_Ident.h"

#include "modes/R_MapCursors.h"

#include <QCursor>
#include <QPainter>
#include <QPixmap>

#include "base/R_CoordText.h"
#include "base/R_Geom.h"
#include "mapview/T_MapWindow.h"
#include "modes/Tw_Ident.h"
#include "rtl/SysUtils.h"
#include "shell/managers/M_Ident.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

const char* const IdentHint = "identifikovat objekty v bodě";

// Every layer kind, as bits 1 << kind.
constexpr std::uint32_t AllIdentLayers = (std::uint32_t{1} << IdentLayerKinds) - 1;

bool GrfExists() { return IdentHooks().GrfExists && IdentHooks().GrfExists(); }

void SetIdentWork(const std::string& Table, const TGrfIdt& Idt, const std::string& Password) {
  if (IdentHooks().WorkActivate) IdentHooks().WorkActivate(IdentWorkName, Table, Idt, Password);
}

TTWIdent* IdentWindow() {
  auto gui = ViewGUIMgr();
  return gui ? dynamic_cast<TTWIdent*>(gui->FindToolWindow(TTWIdent::StaticClassName)) : nullptr;
}

void UpdateIdentWindow() {
  if (TTWIdent* w = IdentWindow()) w->UpdateIdent();
}

// The cross with the identification mark.
QCursor IdentCursor() { return MapCursor("CUR_CROSSIDENT"); }

void Beep(TBeepType Type) {
  auto mgrs = ViewMgrs();
  if (auto sound = mgrs ? mgrs->Sound() : nullptr) sound->Beep(Type);
}

}  // namespace

TIdentHooks& IdentHooks() {
  static TIdentHooks hooks;
  return hooks;
}

TOMIdent::TOMIdent(TOperatingModeType ModeType, TDBAction Action) : TOperatingMode(ModeType, Action) {}

TOMIdent::~TOMIdent() {
  // Only the entry this mode opened is closed: the layer may have come (its hooks wired) after
  // the mode started, and a close of an entry it never had is an error of the layer's stack.
  if (FWorkOpened && GrfExists() && IdentHooks().WorkDeactivate) IdentHooks().WorkDeactivate(IdentWorkName);
}

void TOMIdent::DoOnCreate() {
  FList = MakeRef<TMapObjects>();
  if (GrfExists() && IdentHooks().WorkActivate) {
    const TIdentHooks& h = IdentHooks();
    SetIdentWork(h.WorkTableName ? h.WorkTableName() : std::string(), TGrfIdt{},
                 h.WorkPassword ? h.WorkPassword() : std::string());
    FWorkOpened = true;
  }
  FHint = IdentHint;
}

Ref<IGrfObject> TOMIdent::GetObj(int Index) {
  if (!FList || Index < 0 || Index >= FList->Count()) return nullptr;
  return QueryInterface<IGrfObject>(FList->GetObject(Index));
}

Ref<IGrfObject> TOMIdent::ActiveObject() { return GetObj(FActiveIndex); }

void TOMIdent::PutActiveObjIndex(int Value) {
  FActiveIndex = Value;
  if (FWorkOpened && GrfExists()) {
    Ref<IGrfObject> obj = ActiveObject();
    if (obj && obj->LayerType() == ltGrf) {
      const TJivFullName table = obj->Table();
      SetIdentWork(table.TableName, obj->Idt(), table.Password);
    } else {
      SetIdentWork("", TGrfIdt{}, "");
    }
  }
  RedrawModes();
}

void TOMIdent::DeleteActiveObject() {
  if (FList && FActiveIndex >= 0 && FActiveIndex < FList->Count()) {
    FList->Delete(FActiveIndex);
    if (FActiveIndex >= FList->Count()) --FActiveIndex;
  }
  RedrawModes();
  UpdateIdentWindow();
}

void TOMIdent::TakeList(const Ref<IMapObjects>& List, const std::string& ActionName) {
  FList = List ? List : Ref<IMapObjects>(MakeRef<TMapObjects>());
  Beep(btOK);
  FLastActionName = ActionName;
  UpdateIdentWindow();
}

double TOMIdent::Tolerance(IMapWindow* MapWin) {
  auto omd = ViewOMD();
  Ref<IMapProjection> pr = MapWin ? MapWin->GetProjection() : nullptr;
  return SensitivityPixels(omd ? omd->Sensitivity() : 2) * (pr ? pr->OnePixelSize() : 0);
}

void TOMIdent::PointingDeviceClick(IMapWindow* MapWin, const TMapCoordF& RP, bool) {
  if (!MapWin) return;
  M1 = M2 = RP;
  const double t = Tolerance(MapWin);
  const TMapRectF rect = MapRectInflate(TMapRectF{RP, RP, 0}, t, t);
  auto mgrs = ViewMgrs();
  Ref<IMapObjects> found;
  if (auto ident = QueryInterface<TIdentMgr>(mgrs ? mgrs->Ident() : nullptr))
    found = ident->Ident(MapWin->FetchWinID(), MapWin->GetProjection(), rect, AllIdentLayers);
  TakeList(found, "Souřadnice " + CoordToText(RP, cfJTSKmm, "[%s, %s]"));
}

void TOMIdent::SnapTo(IMapWindow* MapWin, const TMapCoordF& RP, TSnapType, const TSnapInfo&) {
  PointingDeviceClick(MapWin, RP, false);
}

void TOMIdent::FindText(const std::string& Text) {
  IMapWindows* windows = ViewMapWindows();
  IMapWindow* active = windows ? windows->Active() : nullptr;
  if (!active) return;
  Ref<IMapObjects> found = IdentHooks().FindText ? IdentHooks().FindText(active->FetchWinID(), Text) : nullptr;
  TakeList(found, "Text " + Text);
}

std::string TOMIdent::ObjectHint(const TSnapInfo& Info, const std::string& ObjectName) {
  const TLayerType lt = Info.Layer;
  std::string prefix;
  if (lt == ltDig || lt == ltGrf || lt == ltSgf || lt == ltRef || lt == ltSap)
    prefix = StringReplaceAll(Info.TableName, "\\", ": ") + " ";
  return std::string(IdentObjectKindName(lt)) + " " + prefix + ObjectName;
}

void TOMIdent::PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool) {
  if (!MapWin) return;
  auto mgrs = ViewMgrs();
  auto layers = mgrs ? mgrs->ViewLayers() : nullptr;
  const int win = MapWin->FetchWinID();
  const TSnapInfo info = MapWin->QuickInfo(RP, layers ? layers->GetDrawOrder(win) : std::vector<TLayerType>{});
  if (info.Layer == ltNone) {
    SetMapCursor(QCursor(Qt::CrossCursor), false);
    FHint = IdentHint;
    return;
  }
  auto layer = layers ? layers->GetLayer(info.Layer) : nullptr;
  SetMapCursor(layer && layer->IsIdent(win, info) ? IdentCursor() : QCursor(Qt::CrossCursor), false);
  FHint = ObjectHint(info, layer ? layer->ObjectName(info) : std::string());
}

void TOMIdent::WindowPaint(IMapWindow*, const Ref<IMapCanvas>& MC) {
  if (Ref<IGrfObject> obj = ActiveObject()) obj->Draw(MC.get(), dmIdent);
}

void TOMIdent::SignalActivate(bool) { SetMapCursor(IdentCursor(), false); }

void TOMIdent::SignalDeactivate(bool Finished) {
  if (!Finished) return;
  if (FList) FList->Clear();
  UpdateIdentWindow();
}

bool TOMIdent::IsActiveRect() { return ActiveObject() != nullptr; }

TMapRectF TOMIdent::ActiveRect(float Angle) {
  if (Ref<IGrfObject> obj = ActiveObject()) return obj->Rect(Angle);
  TMapRectF r;
  r.Angle = Angle;
  return r;
}

bool TOMIdent::CanCopySelect() { return ActiveObject() != nullptr; }

void TOMIdent::CopySelect(const Ref<IMapObjects>& ClipBoard) {
  Ref<IGrfObject> active = ActiveObject();
  if (!ClipBoard || !active) return;
  std::string error;
  if (!ClipBoard->PasteFromClipBoard(error)) {
    MessageError(error);
    return;
  }
  if (ClipBoard->Count() > 0 &&
      !MapMsgConfirm("Identifikace\\Připojit k vybraným objektům",
                     "Přidat k stávajícím objektům ve schránce (" + std::to_string(ClipBoard->Count()) + ")?", false))
    ClipBoard->Clear();
  ClipBoard->Add(active);
}

void RegisterIdentModes(IMapOMD& Omd) { Omd.RegisterMode(omIdent, ModeClass<TOMIdent>("TOMIdent")); }

}  // namespace korvi
