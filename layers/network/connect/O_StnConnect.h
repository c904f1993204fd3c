#pragma once
// TOmStnConnect: the connection of one object of the vector layer to a street lap or a crossing of
// the street network (omStnConnect). A pointer move shows in the hint what a click would pick; a
// click picks the lap or crossing under the pointer and draws the connecting segment from the
// object to it; a double click, Enter or the accept command confirms; a click with Shift or Esc
// ends without the choice. The mode works on its own copy of the object; confirmed, it writes the
// chosen connection into the copy's application data ("StreetNumber", "Crossing1", "Crossing2",
// "GID") and hands the copy to the call-back when it ends.

#include <cstdint>
#include <string>

#include "base/T_SharedRecords.h"
#include "layers/grf/I_NetworkLayers.h"
#include "layers/grf/layer/S_LayerGRFNetwork.h"
#include "modes/T_OperatingMode.h"
#include "objects/R_StreetLap.h"

namespace korvi {

// The connection of a lap or crossing object of the street network as its application data
// carries it: a crossing (kind 1) from "MainStreetNumber" and "CrossingNumber", a lap from
// "StreetNumber", "Crossing1" and "Crossing2"; GID from the object. A lap's or crossing's number
// that is not a whole number throws EConvertError; a crossing's main street that is none counts 0.
TStreetLapInfo StnConnectInfoOf(IGrfObject& NetObj);

class TOmStnConnect : public TOperatingMode, public virtual IOMStnConnect {
public:
  using TOperatingMode::TOperatingMode;

  // --- IOMStnConnect and IOMConnect ---
  void SetGrfObject(const Ref<IGrfObject>& Obj) override;
  void SetAllowEmpty(bool Value) override { FAllowEmpty = Value; }
  void PutCallBack(TModeCallBack CallBack) override { FCallBack = std::move(CallBack); }
  void SetStreetLap(const TStreetLap& Lap) override;
  void SetAllowCrossings(bool Value) override { FAllowCrossings = Value; }
  void SetAllowModeObjects(bool Value) override { FAllowModeObjects = Value; }

  Ref<IGrfObject> GrfObject() const { return FObj; }
  TModeCallBack CallBack() const { return FCallBack; }
  bool AllowEmpty() const { return FAllowEmpty; }
  bool AllowCrossings() const { return FAllowCrossings; }
  bool AllowModeObjects() const { return FAllowModeObjects; }
  // The chosen connection (all zero without one); throws EConvertError as StnConnectInfoOf.
  TStreetLapInfo LapInfo();
  TStreetLap StreetLap() { return LapInfo().StreetLap; }
  // The network object chosen now, or none.
  Ref<IGrfObject> ConObj() const { return FConObj; }
  const TAbscissa& Abscissa() const { return FAbs; }
  const TStnLocation& Move() const { return FMove; }
  bool Ok() const { return FOk; }

  // --- TOperatingMode ---
  void PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceClick(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceDblClick(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) override;
  bool CanAccept() override;
  void Accept() override;
  bool CanClear() override { return static_cast<bool>(FConObj); }
  void Clear() override;
  bool CanFinish() override;
  void SignalDeactivate(bool Finished) override;
  TMapRectF ActiveRect(float Angle) override;
  bool IsActiveRect() override { return FObj || FConObj; }

private:
  // The network object of a lap or crossing, or none.
  Ref<IGrfObject> NetworkObject(const TStreetLap& Lap);
  // FConObj := Obj and the segment from the object to its nearest point.
  void Connect(const Ref<IGrfObject>& Obj);

  Ref<IGrfObject> FObj;
  TStreetLap FoldLap;
  Ref<IGrfObject> FConObj;
  TStnLocation FMove;
  // The connecting segment: the object's origin and the nearest point of the chosen element.
  TAbscissa FAbs;
  TModeCallBack FCallBack;
  bool FOk = false;
  bool FAllowModeObjects = false;
  bool FAllowCrossings = false;
  bool FAllowEmpty = false;
};

// The pick tolerance of the dispatcher's sensitivity in metres of the window (pixels times one
// pixel's size).
double StnConnectTolerance(IMapWindow* MapWin);

void RegisterStnConnectMode(IMapOMD& Omd);

}  // namespace korvi
