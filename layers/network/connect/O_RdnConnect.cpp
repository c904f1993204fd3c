#include "layers/network/connect/O_RdnConnect.h"

#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "config/M_Sound.h"
#include "layers/grf/layer/R_ConnectMode.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "layers/network/R_RoadLap.h"
#include "layers/network/road/S_LayerRdn.h"
#include "mapview/T_MapCanvas.h"
#include "mapview/T_MapWindow.h"
#include "modes/R_MapCursors.h"
#include "objects/I_ObjServices.h"
#include "rtl/SysUtils.h"
#include "selection/S_SelectFile.h"
#include "ui/R_MapMsg.h"

namespace korvi {

namespace {

// The road-lap search always looks this many pixels around the pointer, whatever the
// dispatcher's sensitivity.
constexpr int RoadLapPickPixels = 5;

// The road network layer itself behind the connection's questions.
class TRdnLayerNetwork : public virtual IRdnConnectNetwork, public virtual TInterfacedObject {
public:
  explicit TRdnLayerNetwork(Ref<TLayerRdn> Layer) : FLayer(std::move(Layer)) {}
  bool NearRoadLap(const TMapCoordF& At, double Dist, TRoadLapInfo& Info) override {
    return FLayer->NearRoadLap(At, Dist, Info);
  }
  bool NearJunction(const TMapCoordF& At, double Dist, TRoadLapInfo& Info) override {
    return FLayer->NearJunction(At, Dist, Info);
  }
  Ref<IGrfObject> NetObject(const TGrfIdt& Idt) override { return FLayer->ObjectOf(Idt); }
  Ref<IGrfObject> RoadlapObj(const TRoadLap& Lap) override { return FLayer->RoadlapObj(Lap); }
  Ref<IGrfObject> JunctionObj(std::int32_t Number) override { return FLayer->JunctionObj(Number); }
  std::string RoadlapName(const TRoadLap& Lap, bool WithRoads) override { return FLayer->RoadlapName(Lap, WithRoads); }
  std::string JunctionName(std::int32_t Number, bool WithRoads) override {
    return FLayer->JunctionName(Number, WithRoads);
  }

private:
  Ref<TLayerRdn> FLayer;
};

void RdnBeep(TBeepType Type) {
  Ref<IMapViewMgrs> mgrs = ViewMgrs();
  if (Ref<ISoundMgr> sound = mgrs ? mgrs->Sound() : nullptr) sound->Beep(Type);
}

double RdnPixelSize(IMapWindow* MapWin) {
  Ref<IMapProjection> pr = MapWin ? MapWin->GetProjection() : nullptr;
  return pr ? pr->OnePixelSize() : 0.0;
}

bool SameRoadLap(const TRoadLap& A, const TRoadLap& B) { return A.Junction1 == B.Junction1 && A.Junction2 == B.Junction2; }

const char* const RdnConnectItems[] = {"RoadNumber", "RoadClass", "Junction1", "Junction2"};

}  // namespace

Ref<IRdnConnectNetwork> RdnConnectNetwork() {
  Ref<ILayerMgr> layers = ObjLayerMgr();
  Ref<ILayerComm> layer = layers ? layers->GetLayer(ltRdn) : nullptr;
  if (!layer) return nullptr;
  if (Ref<IRdnConnectNetwork> own = QueryInterface<IRdnConnectNetwork>(layer)) return own;
  Ref<TLayerRdn> road(dynamic_cast<TLayerRdn*>(layer.get()));
  return road ? Ref<IRdnConnectNetwork>(MakeRef<TRdnLayerNetwork>(road)) : nullptr;
}

TRoadLapInfo RdnConnectInfoOf(IGrfObject& NetObj) {
  TRoadLapInfo info;
  const bool lap = NetObj.Kind() == 2;
  info.RoadNumber = NetObj.GetAppData("RoadNumber");
  info.RoadClass = static_cast<TRoadClass>(StrToIntDef(NetObj.GetAppData(lap ? "RoadClass" : "MainRoadClass"), 0));
  info.RoadLap.Junction1 = StrToIntDef(NetObj.GetAppData("Junction1"), 0);
  info.RoadLap.Junction2 = StrToIntDef(NetObj.GetAppData("Junction2"), 0);
  if (!lap && info.RoadLap.Junction2 == 0) RoadLapSet(0, StrToIntDef(NetObj.GetAppData("JunctionNumber"), 0), info.RoadLap);
  return info;
}

void TOmRdnConnect::SetGrfObject(const Ref<IGrfObject>& Obj) { FObj = Obj ? Obj->DuplicateGrf() : nullptr; }

void TOmRdnConnect::Connect(const Ref<IGrfObject>& Obj) {
  FConObj = Obj;
  if (!FConObj) return;
  FAbs.P1 = FObj ? FObj->Origin() : TMapCoordF{};
  FAbs.P2 = NearestPointOnLines(FConObj->BasicContour(), FAbs.P1);
}

void TOmRdnConnect::SetRoadLap(const TRoadLap& Lap) {
  FOldLap = Lap;
  Ref<IRdnConnectNetwork> net = RdnConnectNetwork();
  Ref<IGrfObject> obj;
  if (net && !RoadLapIsEmpty(Lap)) obj = Lap.Junction1 != 0 ? net->RoadlapObj(Lap) : net->JunctionObj(Lap.Junction2);
  Connect(obj);
  RedrawModes();
}

TRoadLapInfo TOmRdnConnect::RoadLapInfo() { return FConObj ? RdnConnectInfoOf(*FConObj) : TRoadLapInfo{}; }

void TOmRdnConnect::PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool) {
  Ref<IRdnConnectNetwork> net = RdnConnectNetwork();
  Ref<IMapOMD> omd = ViewOMD();
  const double pixel = RdnPixelSize(MapWin);
  FMove = TRoadLapInfo{};
  if (net && FAllowJunction && net->NearJunction(RP, SensitivityPixels(omd ? omd->Sensitivity() : 2) * pixel, FMove)) {
    SetMapCursor(MapCursor("CUR_CROSSSELECT"), true);
    FHint = "Vybrat silniční kžižovatku " + net->JunctionName(FMove.RoadLap.Junction2, true);
    return;
  }
  FMove = TRoadLapInfo{};
  if (net && net->NearRoadLap(RP, RoadLapPickPixels * pixel, FMove)) {
    SetMapCursor(MapCursor("CUR_CROSSSELECT"), true);
    FHint = "Vybrat silniční úsek " + net->RoadlapName(FMove.RoadLap, true);
    return;
  }
  FMove = TRoadLapInfo{};
  SetMapCursor(MapCursor("CUR_CROSS"), false);
  FHint = std::string("Vybrat silniční úsek ") + (FAllowJunction ? "nebo křižovatku" : "");
}

void TOmRdnConnect::PointingDeviceClick(IMapWindow*, const TMapCoordF&, bool Shift) {
  if (Shift) {
    RejectRoadLap();
    return;
  }
  Ref<IRdnConnectNetwork> net = RdnConnectNetwork();
  if (FMove.Idt.Kind != 0 && net) {
    Connect(net->NetObject(FMove.Idt));
    RdnBeep(btInsertPoint);
  } else {
    RdnBeep(btDeletePoint);
    if (FAllowEmpty) {
      FConObj = nullptr;
      FAbs = TAbscissa{};
    }
  }
  RedrawModes();
}

void TOmRdnConnect::PointingDeviceDblClick(IMapWindow*, const TMapCoordF&, bool Shift) {
  if (!Shift) AcceptRoadLap();
}

bool TOmRdnConnect::CanAcceptRoadLap() {
  Ref<IMapOMD> omd = ViewOMD();
  return omd && omd->ActiveMode() == omRdnConnect && (FAllowEmpty || FConObj);
}

void TOmRdnConnect::AcceptRoadLap() {
  FOk = true;
  if (FObj)
    for (const char* item : RdnConnectItems) FObj->SetAppData(item, FConObj ? FConObj->GetAppData(item) : std::string());
  if (FObj && FConObj && FConObj->Kind() != 2) {
    // A junction object names itself by its number: the connection is the junction alone.
    const TRoadLapInfo info = RdnConnectInfoOf(*FConObj);
    FObj->SetAppData("Junction1", std::to_string(info.RoadLap.Junction1));
    FObj->SetAppData("Junction2", std::to_string(info.RoadLap.Junction2));
    if (FObj->GetAppData("RoadClass").empty()) FObj->SetAppData("RoadClass", FConObj->GetAppData("MainRoadClass"));
  }
  if (Ref<IMapOMD> omd = ViewOMD()) omd->ModeDeactivate(omRdnConnect);
}

void TOmRdnConnect::RejectRoadLap() {
  FOk = false;
  if (Ref<IMapOMD> omd = ViewOMD()) omd->ModeDeactivate(omRdnConnect);
}

bool TOmRdnConnect::CanFinish() {
  if (FOk || SameRoadLap(RoadLap(), FOldLap)) return true;
  return MapMsgConfirm("Tvorba/editace\\Přerušení připojování k úseku uliční sítě",
                       "Přerušit připojování k úseku uliční sítě?", false);
}

void TOmRdnConnect::SignalDeactivate(bool Finished) {
  if (Finished && FCallBack) FCallBack(FAction, FOk, FObj);
}

TMapRectF TOmRdnConnect::ActiveRect(float Angle) { return ConnectActiveRect(FObj, FConObj, Angle); }

void TOmRdnConnect::WindowPaint(IMapWindow*, const Ref<IMapCanvas>& MC) {
  if (!FObj || !MC) return;
  if (FConObj) PaintConnection(MC, FAbs, *FConObj);
  if (FCreation) {
    FObj->Draw(MC.get(), dmLocated);
    return;
  }
  PaintModeObjects(MC);
}

void RegisterRdnConnectMode(IMapOMD& Omd) { Omd.RegisterMode(omRdnConnect, ModeClass<TOmRdnConnect>("TOmRdnConnect")); }

}  // namespace korvi
