#include "layers/thematic/points/O_AdrConnect.h"

#include "base/R_Geom.h"
#include "config/M_Sound.h"
#include "layers/grf/I_NetworkLayers.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "layers/grf/layer/R_ConnectMode.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "layers/thematic/points/S_LayerAdr.h"
#include "mapview/T_MapCanvas.h"
#include "mapview/T_MapWindow.h"
#include "modes/R_MapCursors.h"
#include "objects/I_ObjServices.h"
#include "selection/S_SelectFile.h"
#include "ui/R_Progress.h"
#include "ui/R_MapMsg.h"

namespace korvi {

namespace {

void AdrBeep(TBeepType Type) {
  Ref<IMapViewMgrs> mgrs = ViewMgrs();
  if (Ref<ISoundMgr> sound = mgrs ? mgrs->Sound() : nullptr) sound->Beep(Type);
}

double AdrPickDistance(IMapWindow* MapWin) {
  Ref<IMapOMD> omd = ViewOMD();
  Ref<IMapProjection> pr = MapWin ? MapWin->GetProjection() : nullptr;
  return SensitivityPixels(omd ? omd->Sensitivity() : 2) * (pr ? pr->OnePixelSize() : 0.0);
}

// Connections are automatic when the street network says so (the address layer's own setting
// is kept for its settings page only, as for the lighting devices).
bool AdrStreetAutoConnect() {
  Ref<ILayerMgr> layers = ObjLayerMgr();
  Ref<ILayerStn> street = layers ? QueryInterface<ILayerStn>(layers->GetLayer(ltStn)) : nullptr;
  return street && street->AutoConnect();
}

}  // namespace

TLayerAdr* AdrLayerOfMap() {
  Ref<ILayerMgr> layers = ObjLayerMgr();
  return layers ? dynamic_cast<TLayerAdr*>(layers->GetLayer(ltAdr).get()) : nullptr;
}

void TOMAdrConnect::SetGrfObject(const Ref<IGrfObject>& Obj) { FObj = Obj ? Obj->DuplicateGrf() : nullptr; }

std::int32_t TOMAdrConnect::AddressId() const { return FConObj ? FConObj->Number() : 0; }

void TOMAdrConnect::Connect(const Ref<IGrfObject>& Point) {
  FConObj = Point;
  if (FConObj) {
    FAbs.P1 = FObj ? FObj->Origin() : TMapCoordF{};
    FAbs.P2 = FConObj->Origin();
  } else {
    FAbs = TAbscissa{};
  }
}

void TOMAdrConnect::SetAddressId(std::int32_t Value) {
  FOldId = Value;
  TLayerAdr* layer = AdrLayerOfMap();
  Connect(layer && Value != 0 ? layer->GetPoint(Value) : nullptr);
  RedrawModes();
}

void TOMAdrConnect::PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool) {
  TLayerAdr* layer = AdrLayerOfMap();
  FMove = 0;
  if (layer) layer->Locate(RP, FMove, AdrPickDistance(MapWin));
  Ref<IGrfObject> point = FMove != 0 && layer ? layer->GetPoint(FMove) : nullptr;
  if (FMove != 0) {
    SetMapCursor(MapCursor("CUR_CROSSSELECT"), true);
    FHint = "Připojit k adrese" + (point && layer ? " " + layer->ObjectName(point) : std::string());
  } else {
    SetMapCursor(MapCursor("CUR_CROSS"), false);
    FHint = "Připojit k adrese";
  }
}

void TOMAdrConnect::PointingDeviceClick(IMapWindow*, const TMapCoordF&, bool Shift) {
  Ref<IMapOMD> omd = ViewOMD();
  if (Shift) {
    if (omd) omd->ModeDeactivate(omAdrConnect);
    return;
  }
  if (FMove != 0) {
    TLayerAdr* layer = AdrLayerOfMap();
    Connect(layer ? layer->GetPoint(FMove) : nullptr);
    AdrBeep(btInsertPoint);
    // An automatic connection confirms the first pick and ends the mode.
    if (FConObj && AdrStreetAutoConnect()) {
      Accept();
      if (omd) omd->ModeDeactivate(omAdrConnect);
      return;
    }
  } else {
    AdrBeep(btDeletePoint);
    if (FAllowEmpty) Connect(nullptr);
  }
  RedrawModes();
}

void TOMAdrConnect::PointingDeviceDblClick(IMapWindow*, const TMapCoordF&, bool Shift) {
  if (Shift) return;
  Accept();
  if (Ref<IMapOMD> omd = ViewOMD()) omd->ModeDeactivate(omAdrConnect);
}

bool TOMAdrConnect::CanAccept() {
  Ref<IMapOMD> omd = ViewOMD();
  return omd && omd->ActiveMode() == omAdrConnect && (FAllowEmpty || FConObj);
}

void TOMAdrConnect::Accept() {
  FOk = true;
  if (FObj) FObj->SetAppData("AddressId", std::to_string(AddressId()));
}

bool TOMAdrConnect::CanFinish() {
  if (FOk || AddressId() == FOldId) return true;
  return MapMsgConfirm("Tvorba/editace\\Přerušení přesměrování adresy", "Přerušit přesměrování adresy?", false);
}

void TOMAdrConnect::SignalDeactivate(bool Finished) {
  if (Finished && FCallBack) FCallBack(FAction, FOk, FObj);
}

TMapRectF TOMAdrConnect::ActiveRect(float Angle) { return ConnectActiveRect(FObj, FConObj, Angle); }

void TOMAdrConnect::WindowPaint(IMapWindow*, const Ref<IMapCanvas>& MC) {
  if (!FObj || !MC) return;
  if (FConObj) PaintConnection(MC, FAbs, *FConObj);
  // An object being created is not in the file yet: it alone is shown.
  // Every object in work that the application lets the user connect, without its label; of the
  // others the user is told why.
  Ref<ILayerGRF> grf = ObjLayerGrf();
  Ref<IGrfAppInterfaceEx> app = grf ? QueryInterface<IGrfAppInterfaceEx>(grf->App()) : nullptr;
  const auto refused = [&app](const Ref<IGrfObject>& O) {
    std::string why;
    if (!app || app->FileAccessAction(O->Table().TableName, O->Idt().Level, dbaAdrConnect, why)) return false;
    ProgressWarning(why);
    return true;
  };
  if (FCreation || !PaintModeObjects(MC, refused)) FObj->Draw(MC.get(), dmLocated);
}

void RegisterAdrConnectMode(IMapOMD& Omd) { Omd.RegisterMode(omAdrConnect, ModeClass<TOMAdrConnect>("TOMAdrConnect")); }

}  // namespace korvi
