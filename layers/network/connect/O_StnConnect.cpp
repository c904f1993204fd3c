#include "layers/network/connect/O_StnConnect.h"

#include <algorithm>

#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "config/M_Sound.h"
#include "layers/grf/layer/R_ConnectMode.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "layers/network/T_StreetNet.h"
#include "mapview/T_MapCanvas.h"
#include "mapview/T_MapWindow.h"
#include "modes/R_MapCursors.h"
#include "objects/I_ObjServices.h"
#include "rtl/SysUtils.h"
#include "selection/S_SelectFile.h"
#include "ui/R_MapMsg.h"

namespace korvi {

namespace {

Ref<ILayerComm> StreetLayer() {
  Ref<ILayerMgr> layers = ObjLayerMgr();
  return layers ? layers->GetLayer(ltStn) : nullptr;
}

void Beep(TBeepType Type) {
  Ref<IMapViewMgrs> mgrs = ViewMgrs();
  if (Ref<ISoundMgr> sound = mgrs ? mgrs->Sound() : nullptr) sound->Beep(Type);
}

TMapCoordF NullPoint() { return TMapCoordF{}; }

}  // namespace

TStreetLapInfo StnConnectInfoOf(IGrfObject& NetObj) {
  TStreetLapInfo info;
  if (NetObj.Kind() == 1) {
    info.StreetNumber = StrToIntDef(NetObj.GetAppData("MainStreetNumber"), 0);
    info.StreetLap = MakeStreetLap(0, StrToInt(NetObj.GetAppData("CrossingNumber")));
  } else {
    info.StreetNumber = StrToInt(NetObj.GetAppData("StreetNumber"));
    info.StreetLap = MakeStreetLap(StrToInt(NetObj.GetAppData("Crossing1")), StrToInt(NetObj.GetAppData("Crossing2")));
  }
  info.GID = NetObj.Gid();
  return info;
}

double StnConnectTolerance(IMapWindow* MapWin) {
  Ref<IMapOMD> omd = ViewOMD();
  Ref<IMapProjection> pr = MapWin ? MapWin->GetProjection() : nullptr;
  return SensitivityPixels(omd ? omd->Sensitivity() : 2) * (pr ? pr->OnePixelSize() : 0.0);
}

void TOmStnConnect::SetGrfObject(const Ref<IGrfObject>& Obj) { FObj = Obj ? Obj->DuplicateGrf() : nullptr; }

Ref<IGrfObject> TOmStnConnect::NetworkObject(const TStreetLap& Lap) {
  Ref<ILayerStn> street = QueryInterface<ILayerStn>(StreetLayer());
  if (!street || Lap.IsNull()) return nullptr;
  return Lap.Crossing1 != 0 ? street->StreetLapObj(Lap) : street->CrossingObj(Lap.Crossing2);
}

void TOmStnConnect::Connect(const Ref<IGrfObject>& Obj) {
  FConObj = Obj;
  if (!FConObj) return;
  FAbs.P1 = FObj ? FObj->Origin() : NullPoint();
  FAbs.P2 = NearestPointOnLines(FConObj->BasicContour(), FAbs.P1);
}

void TOmStnConnect::SetStreetLap(const TStreetLap& Lap) {
  FoldLap = Lap;
  Connect(NetworkObject(Lap));
  RedrawModes();
}

TStreetLapInfo TOmStnConnect::LapInfo() { return FConObj ? StnConnectInfoOf(*FConObj) : TStreetLapInfo{}; }

void TOmStnConnect::PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool) {
  Ref<ILayerComm> layer = StreetLayer();
  Ref<ILayerStn> street = QueryInterface<ILayerStn>(layer);
  Ref<ILayerStnTexts> texts = QueryInterface<ILayerStnTexts>(layer);
  const double tolerance = StnConnectTolerance(MapWin);
  FMove = TStnLocation{};
  if (street && FAllowCrossings && street->NearCrossing(RP, tolerance, FMove)) {
    SetMapCursor(MapCursor("CUR_CROSSSELECT"), true);
    FHint = "Vybrat uliční křižovatku " + (texts ? texts->CrossingName(FMove.Lap.Crossing2, cncBoth) : std::string());
    return;
  }
  FMove = TStnLocation{};
  if (street && street->NearStreetLap(RP, tolerance, FMove)) {
    SetMapCursor(MapCursor("CUR_CROSSSELECT"), true);
    FHint = "Vybrat uliční úsek " + (texts ? texts->StreetLapName(FMove.Lap, true) : std::string());
    return;
  }
  FMove = TStnLocation{};
  SetMapCursor(MapCursor("CUR_CROSS"), false);
  FHint = std::string("Vybrat uliční úsek ") + (FAllowCrossings ? "nebo křižovatku" : "");
}

void TOmStnConnect::PointingDeviceClick(IMapWindow*, const TMapCoordF&, bool Shift) {
  Ref<IMapOMD> omd = ViewOMD();
  if (Shift) {
    if (omd) omd->ModeDeactivate(omStnConnect);
    return;
  }
  if (FMove.Lap.NotNull()) {
    Connect(NetworkObject(FMove.Lap));
    Beep(btInsertPoint);
    Ref<ILayerStn> street = QueryInterface<ILayerStn>(StreetLayer());
    if (FConObj && street && street->AutoConnect()) {
      Accept();
      if (omd) omd->ModeDeactivate(omStnConnect);
      return;
    }
  } else {
    Beep(btDeletePoint);
    if (FAllowEmpty) {
      FConObj = nullptr;
      FAbs = TAbscissa{};
    }
  }
  RedrawModes();
}

void TOmStnConnect::PointingDeviceDblClick(IMapWindow*, const TMapCoordF&, bool Shift) {
  if (Shift) return;
  Accept();
  if (Ref<IMapOMD> omd = ViewOMD()) omd->ModeDeactivate(omStnConnect);
}

bool TOmStnConnect::CanAccept() {
  Ref<IMapOMD> omd = ViewOMD();
  return omd && omd->ActiveMode() == omStnConnect && (FAllowEmpty || FConObj);
}

void TOmStnConnect::Accept() {
  // Read first: a chosen element whose data cannot be read is not accepted as no connection.
  TStnLocation location;
  if (FConObj) {
    const TStreetLapInfo info = StnConnectInfoOf(*FConObj);
    location = TStnLocation{info.StreetNumber, info.StreetLap, info.GID};
  }
  FOk = true;
  if (FObj) SetStnLocation(*FObj, location);
}

void TOmStnConnect::Clear() {
  FConObj = nullptr;
  RedrawModes();
}

bool TOmStnConnect::CanFinish() {
  if (FOk) return true;
  // A connection whose data cannot be read counts as none.
  TStreetLap current;
  try {
    current = StreetLap();
  } catch (const EConvertError&) {
  }
  if (current == FoldLap) return true;
  return MapMsgConfirm("Tvorba/editace\\Přerušení připojování k úseku liniové sítě",
                       "Přerušit připojování k úseku liniové sítě?", false);
}

void TOmStnConnect::SignalDeactivate(bool Finished) {
  if (Finished && FCallBack) FCallBack(FAction, FOk, FObj);
}

TMapRectF TOmStnConnect::ActiveRect(float Angle) { return ConnectActiveRect(FObj, FConObj, Angle); }

void TOmStnConnect::WindowPaint(IMapWindow*, const Ref<IMapCanvas>& MC) {
  if (!FObj || !MC) return;
  if (FConObj) PaintConnection(MC, FAbs, *FConObj);
  if (FAllowModeObjects && !PaintModeObjects(MC)) FObj->Draw(MC.get(), dmLocated);
}

void RegisterStnConnectMode(IMapOMD& Omd) { Omd.RegisterMode(omStnConnect, ModeClass<TOmStnConnect>("TOmStnConnect")); }

}  // namespace korvi
