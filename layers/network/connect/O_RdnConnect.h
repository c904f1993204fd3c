#pragma once
// TOmRdnConnect: the connection of one object of the vector layer to a road lap or a junction of
// the road network (omRdnConnect). A pointer move shows in the hint what a click would pick; a
// click picks the road lap or junction under the pointer and draws the connecting segment; a
// double click or the toolbar's accept confirms; a click with Shift rejects and ends. Confirmed,
// the mode writes "RoadNumber", "RoadClass", "Junction1" and "Junction2" into its own copy of the
// object and hands the copy to the call-back when it ends.

#include <cstdint>
#include <string>

#include "base/T_Coord.h"
#include "base/T_SharedRecords.h"
#include "layers/grf/layer/S_LayerGRFNetwork.h"
#include "layers/network/road/T_LayerRdn.h"
#include "modes/T_OperatingMode.h"

namespace korvi {

// What the road connection asks of the road network. The road layer of the layer manager answers
// through it (RdnConnectNetwork); a layer may offer it itself.
class IRdnConnectNetwork : public virtual IInterface {
public:
  virtual bool NearRoadLap(const TMapCoordF& At, double Dist, TRoadLapInfo& Info) = 0;
  virtual bool NearJunction(const TMapCoordF& At, double Dist, TRoadLapInfo& Info) = 0;
  // The object of an identity found by a search.
  virtual Ref<IGrfObject> NetObject(const TGrfIdt& Idt) = 0;
  virtual Ref<IGrfObject> RoadlapObj(const TRoadLap& Lap) = 0;
  virtual Ref<IGrfObject> JunctionObj(std::int32_t Number) = 0;
  virtual std::string RoadlapName(const TRoadLap& Lap, bool WithRoads) = 0;
  virtual std::string JunctionName(std::int32_t Number, bool WithRoads) = 0;
  // The choice from the network's lists; false (nothing chosen) while the network offers none.
  virtual bool CanSelect() { return false; }
  virtual bool SelectRoadLap(TRoadLap&) { return false; }
  virtual bool SelectJunction(std::int32_t&) { return false; }
};

// The road layer of the layer manager as the connection sees it; none without one.
Ref<IRdnConnectNetwork> RdnConnectNetwork();

// The connection a road lap (kind 2) or junction object carries: "RoadNumber", "RoadClass" of a
// lap or "MainRoadClass" of a junction, "Junction1", "Junction2"; a number that is missing or not
// a number counts 0. A junction that carries no "Junction2" is the junction of its
// "JunctionNumber", as the network's own junction objects are written.
TRoadLapInfo RdnConnectInfoOf(IGrfObject& NetObj);

class TOmRdnConnect : public TOperatingMode, public virtual IOMRdnConnect {
public:
  using TOperatingMode::TOperatingMode;

  // --- IOMRdnConnect and IOMConnect ---
  void SetGrfObject(const Ref<IGrfObject>& Obj) override;
  void SetAllowEmpty(bool Value) override { FAllowEmpty = Value; }
  void PutCallBack(TModeCallBack CallBack) override { FCallBack = std::move(CallBack); }
  void SetRoadLap(const TRoadLap& Lap) override;

  Ref<IGrfObject> GrfObject() const { return FObj; }
  TModeCallBack CallBack() const { return FCallBack; }
  bool AllowEmpty() const { return FAllowEmpty; }
  bool Creation() const { return FCreation; }
  void SetCreation(bool Value) { FCreation = Value; }
  bool AllowJunction() const { return FAllowJunction; }
  void SetAllowJunction(bool Value) { FAllowJunction = Value; }
  TRoadLapInfo RoadLapInfo();
  TRoadLap RoadLap() { return RoadLapInfo().RoadLap; }
  bool CanAcceptRoadLap();
  void AcceptRoadLap();
  void RejectRoadLap();

  Ref<IGrfObject> ConObj() const { return FConObj; }
  const TAbscissa& Abscissa() const { return FAbs; }
  const TRoadLapInfo& Move() const { return FMove; }
  bool Ok() const { return FOk; }

  // --- TOperatingMode ---
  void PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceClick(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceDblClick(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) override;
  bool CanFinish() override;
  void SignalDeactivate(bool Finished) override;
  TMapRectF ActiveRect(float Angle) override;
  bool IsActiveRect() override { return FObj || FConObj; }

private:
  void Connect(const Ref<IGrfObject>& Obj);

  Ref<IGrfObject> FObj;
  TRoadLap FOldLap;
  Ref<IGrfObject> FConObj;
  TRoadLapInfo FMove;
  TAbscissa FAbs;
  TModeCallBack FCallBack;
  bool FOk = false;
  bool FCreation = false;
  bool FAllowJunction = false;
  bool FAllowEmpty = false;
};

void RegisterRdnConnectMode(IMapOMD& Omd);

}  // namespace korvi
