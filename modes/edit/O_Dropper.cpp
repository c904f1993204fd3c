#include "modes/edit/O_Dropper.h"

#include <QCursor>

#include "layers/grf/appinterface/I_GrfAppLayer.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "mapview/T_MapWindow.h"
#include "modes/M_OMD.h"
#include "modes/R_MapCursors.h"
#include "objects/I_ObjServices.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

const char* const DropperGeneralHint = "Vybrat objekt pro naplnění (shift/pravé tl. přenesení) atributů";

// The map view's side of a layer of the kind (identification and names); none without it.
Ref<IViewLayer> DropperViewLayer(TLayerType Type) {
  Ref<IMapObjServices> services = ObjServices();
  Ref<ILayerMgr> layers = services ? services->Layers() : nullptr;
  return layers ? QueryInterface<IViewLayer>(layers->GetLayer(Type)) : nullptr;
}

void RedrawSelections() {
  IMapWindows* windows = ViewMapWindows();
  for (int i = 0; windows && i < 4; ++i)
    if (IMapWindow* w = windows->Window(i)) w->RedrawSelect();
}

}  // namespace

TOmDropper::TOmDropper(TOperatingModeType ModeType, TDBAction Action) : TOperatingMode(ModeType, Action) {}

TOmDropper::~TOmDropper() = default;

void TOmDropper::DoOnCreate() {
  TOperatingMode::DoOnCreate();
  // The selection, clipboard and undo commands stay with the mode beneath.
  SetInheritedActions(true);
}

void TOmDropper::SignalActivate(bool Started) {
  TOperatingMode::SignalActivate(Started);
  if (Started) RedrawSelections();
}

void TOmDropper::SignalDeactivate(bool Finished) {
  if (Finished) RedrawSelections();
  TOperatingMode::SignalDeactivate(Finished);
}

bool TOmDropper::SameObject(const TSnapInfo& A, const TSnapInfo& B) {
  return A.Layer == B.Layer && SameText(A.TableName, B.TableName) && A.Idt.Kind == B.Idt.Kind &&
         A.Idt.Level == B.Idt.Level && A.Idt.Specif == B.Idt.Specif && A.Idt.Number == B.Idt.Number;
}

void TOmDropper::Cursor(const char* Name) {
  FCursor = Name;
  SetMapCursor(MapCursor(Name), true);
}

TDropperMovingMode TOmDropper::MovingModeAt(IMapWindow* MapWin, const TMapCoordF& RP, std::string& Hint,
                                            TSnapInfo& Info, bool Shift) {
  Hint.clear();
  Info = TSnapInfo{};
  const int win = MapWin ? MapWin->FetchWinID() : 0;
  if (MapWin && Shift) {
    Info = MapWin->QuickInfo(RP, {ltGrf});
    Ref<IViewLayer> grf = DropperViewLayer(ltGrf);
    if (Info.Layer == ltGrf && grf && grf->IsIdent(win, Info)) {
      Ref<ILayerGRF> layer = ObjLayerGrf();
      Ref<IGrfAppInterfaceEx> app = layer ? QueryInterface<IGrfAppInterfaceEx>(layer->App()) : nullptr;
      const TGrfAppLevelRec rec = app ? app->GetLevel(Info.Idt.Level) : TGrfAppLevelRec{};
      if (rec.PermitActions.test(dbaDropper)) {
        Ref<ILayerGrfState> state = QueryInterface<ILayerGrfState>(layer);
        Hint = "Přenést atributy do " + (state ? state->ObjectName(Info.TableName, Info.Idt) : grf->ObjectName(Info));
        return TDropperMovingMode::mmFill;
      }
      Ref<ILayerGrfApp> appLayer = QueryInterface<ILayerGrfApp>(layer);
      Ref<INVLevels> levels = appLayer ? appLayer->WorkLevelObj() : nullptr;
      Hint = "Nelze přenést atributy do vrstvy " +
             (levels ? levels->GetLevelLongName(Info.Idt.Level, "???", " ", true)
                     : std::to_string(Info.Idt.Level) + " ???");
      return TDropperMovingMode::mmNone;
    }
  } else if (MapWin) {
    Info = MapWin->QuickInfo(RP, {ltSgf, ltRef, ltGrf});
    Ref<IViewLayer> holder = Info.Layer != ltNone ? DropperViewLayer(Info.Layer) : nullptr;
    if (holder && holder->IsIdent(win, Info)) {
      Hint = "Naplnit atributy z " + holder->ObjectName(Info);
      return TDropperMovingMode::mmDrop;
    }
  }
  Hint = DropperGeneralHint;
  return TDropperMovingMode::mmNone;
}

void TOmDropper::PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) {
  if (FMovingMode != TDropperMovingMode::mmNone) return;
  TSnapInfo info;
  const TDropperMovingMode m = MovingModeAt(MapWin, RP, FHint, info, Shift);
  switch (m) {
    case TDropperMovingMode::mmDrop:
      FMovingMode = m;
      FInfo = info;
      Cursor("CUR_DROPPERDROP");
      RedrawModes();
      break;
    case TDropperMovingMode::mmFill:
      FMovingMode = m;
      FInfo = info;
      Cursor("CUR_FILLERFILL");
      RedrawModes();
      break;
    case TDropperMovingMode::mmNone: Cursor(Shift ? "CUR_FILLER" : "CUR_DROPPER"); break;
  }
}

void TOmDropper::PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) {
  switch (FMovingMode) {
    case TDropperMovingMode::mmNone: {
      TSnapInfo info;
      const TDropperMovingMode m = MovingModeAt(MapWin, RP, FHint, info, Shift);
      Cursor(m == TDropperMovingMode::mmDrop   ? "CUR_DROPPERSELECT"
             : m == TDropperMovingMode::mmFill ? "CUR_FILLERSELECT"
             : Shift                           ? "CUR_FILLER"
                                               : "CUR_DROPPER");
      FOldShift = Shift;
      break;
    }
    case TDropperMovingMode::mmDrop: {
      const TSnapInfo found = MapWin ? MapWin->QuickInfo(RP, {ltSgf, ltRef, ltGrf}) : TSnapInfo{};
      Cursor(SameObject(found, FInfo) ? "CUR_DROPPERDROP" : "CUR_DROPPER");
      break;
    }
    case TDropperMovingMode::mmFill: {
      const TSnapInfo found = MapWin ? MapWin->QuickInfo(RP, {ltGrf}) : TSnapInfo{};
      Cursor(SameObject(found, FInfo) ? "CUR_FILLERFILL" : "CUR_FILLER");
      break;
    }
  }
}

void TOmDropper::PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) {
  Ref<ILayerGrfDropper> layer = QueryInterface<ILayerGrfDropper>(ObjLayerGrf());
  const TDropperMovingMode m = FMovingMode;
  FMovingMode = TDropperMovingMode::mmNone;
  if (m == TDropperMovingMode::mmDrop) {
    const TSnapInfo found = MapWin ? MapWin->QuickInfo(RP, {ltSgf, ltRef, ltGrf}) : TSnapInfo{};
    if (layer && SameObject(found, FInfo)) layer->DropperDrop(found);
  } else if (m == TDropperMovingMode::mmFill) {
    const TSnapInfo found = MapWin ? MapWin->QuickInfo(RP, {ltGrf}) : TSnapInfo{};
    if (layer && SameObject(found, FInfo)) layer->DropperFill(found);
  }
  // The cursor and hint are renewed as by a move with the Shift of the last idle move.
  PointingDeviceMove(MapWin, RP, FOldShift);
  (void)Shift;
}

}  // namespace korvi
