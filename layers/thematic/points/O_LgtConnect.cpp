#include "layers/thematic/points/O_LgtConnect.h"

#include "layers/grf/layer/R_ConnectMode.h"
#include "base/R_Geom.h"
#include "config/M_Sound.h"
#include "layers/grf/I_NetworkLayers.h"
#include "layers/thematic/points/S_LayerLgt.h"
#include "mapview/T_MapCanvas.h"
#include "mapview/T_MapWindow.h"
#include "modes/R_MapCursors.h"
#include "objects/I_ObjServices.h"
#include "ui/R_MapMsg.h"

namespace korvi {

namespace {

void LgtBeep(TBeepType Type) {
  Ref<IMapViewMgrs> mgrs = ViewMgrs();
  if (Ref<ISoundMgr> sound = mgrs ? mgrs->Sound() : nullptr) sound->Beep(Type);
}

double LgtPickDistance(IMapWindow* MapWin) {
  Ref<IMapOMD> omd = ViewOMD();
  Ref<IMapProjection> pr = MapWin ? MapWin->GetProjection() : nullptr;
  return SensitivityPixels(omd ? omd->Sensitivity() : 2) * (pr ? pr->OnePixelSize() : 0.0);
}

bool StreetAutoConnect() {
  Ref<ILayerMgr> layers = ObjLayerMgr();
  Ref<ILayerStn> street = layers ? QueryInterface<ILayerStn>(layers->GetLayer(ltStn)) : nullptr;
  return street && street->AutoConnect();
}

}  // namespace

TLayerLgt* LgtLayerOfMap() {
  Ref<ILayerMgr> layers = ObjLayerMgr();
  return layers ? dynamic_cast<TLayerLgt*>(layers->GetLayer(ltLgt).get()) : nullptr;
}

void TOMLgtConnect::SetGrfObject(const Ref<IGrfObject>& Obj) { FObj = Obj ? Obj->DuplicateGrf() : nullptr; }

std::string TOMLgtConnect::InventoryNumber() const { return FConObj ? FConObj->GetLabelText(0) : std::string(); }

void TOMLgtConnect::Connect(const Ref<IGrfObject>& Device) {
  FConObj = Device;
  if (FConObj) {
    FAbs.P1 = FObj ? FObj->Origin() : TMapCoordF{};
    FAbs.P2 = FConObj->Origin();
  } else {
    FAbs = TAbscissa{};
  }
}

void TOMLgtConnect::SetInventoryNumber(const std::string& Value) {
  FOldId = Value;
  TLayerLgt* layer = LgtLayerOfMap();
  Connect(layer ? layer->GetPoint(Value) : nullptr);
  RedrawModes();
}

void TOMLgtConnect::PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool) {
  TLayerLgt* layer = LgtLayerOfMap();
  FMove = layer ? layer->Locate(RP, 0, LgtPickDistance(MapWin)) : std::string();
  if (!FMove.empty()) {
    SetMapCursor(MapCursor("CUR_CROSSSELECT"), true);
    FHint = "Připojit k světelnému zařízení " + FMove;
  } else {
    SetMapCursor(MapCursor("CUR_CROSS"), false);
    FHint = "Připojit k světelnému zařízení";
  }
}

void TOMLgtConnect::PointingDeviceClick(IMapWindow*, const TMapCoordF&, bool Shift) {
  Ref<IMapOMD> omd = ViewOMD();
  if (Shift) {
    if (omd) omd->ModeDeactivate(omLgtConnect);
    return;
  }
  if (!FMove.empty()) {
    TLayerLgt* layer = LgtLayerOfMap();
    Connect(layer ? layer->GetPoint(FMove) : nullptr);
    LgtBeep(btInsertPoint);
    // An automatic connection accepts the device but leaves the mode to the user.
    if (FConObj && StreetAutoConnect()) Accept();
  } else {
    LgtBeep(btDeletePoint);
    if (FAllowEmpty) Connect(nullptr);
  }
  RedrawModes();
}

void TOMLgtConnect::PointingDeviceDblClick(IMapWindow*, const TMapCoordF&, bool Shift) {
  if (!Shift) Accept();
}

bool TOMLgtConnect::CanAccept() {
  Ref<IMapOMD> omd = ViewOMD();
  return omd && omd->ActiveMode() == omLgtConnect && (FAllowEmpty || FConObj);
}

void TOMLgtConnect::Accept() {
  FOk = true;
  if (FObj) FObj->SetAppData("InventoryNumber", InventoryNumber());
}

void TOMLgtConnect::Clear() {
  Connect(nullptr);
  RedrawModes();
}

bool TOMLgtConnect::CanFinish() {
  if (FOk || InventoryNumber() == FOldId) return true;
  return MapMsgConfirm("Tvorba/editace\\Přerušení přesměrování světelného zařízení",
                       "Přerušit přesměrování světelného zařízení?", false);
}

void TOMLgtConnect::SignalDeactivate(bool Finished) {
  if (Finished && FCallBack) FCallBack(FAction, FOk, FObj);
}

TMapRectF TOMLgtConnect::ActiveRect(float Angle) { return ConnectActiveRect(FObj, FConObj, Angle); }

void TOMLgtConnect::WindowPaint(IMapWindow*, const Ref<IMapCanvas>& MC) {
  if (!FObj || !MC) return;
  if (FConObj) PaintConnection(MC, FAbs, *FConObj);
  FObj->Draw(MC.get(), dmLocated);
}

void RegisterLgtConnectMode(IMapOMD& Omd) { Omd.RegisterMode(omLgtConnect, ModeClass<TOMLgtConnect>("TOMLgtConnect")); }

}  // namespace korvi
