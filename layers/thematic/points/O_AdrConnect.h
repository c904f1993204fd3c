#pragma once
// TOMAdrConnect: the connection of an object of the vector layer to the address point at which it
// stands (omAdrConnect). A pointer move shows in the hint the address a click would pick; a click
// picks it and draws a grey segment from the object to it, a click beside every point drops the
// connection (when no address is allowed); a double click or the accept command confirms, writing
// the address number ("0" for none) into the object's application data "AddressId"; a click with
// Shift ends the mode. The mode works on its own copy of the object and hands the copy to the
// call-back when it ends.

#include <cstdint>

#include "base/T_SharedRecords.h"
#include "layers/grf/layer/S_LayerGRFNetwork.h"
#include "modes/T_OperatingMode.h"

namespace korvi {

class TLayerAdr;

class TOMAdrConnect : public TOperatingMode, public virtual IOMAdrConnect {
public:
  using TOperatingMode::TOperatingMode;

  // --- IOMAdrConnect and IOMConnect ---
  void SetGrfObject(const Ref<IGrfObject>& Obj) override;
  void SetAllowEmpty(bool Value) override { FAllowEmpty = Value; }
  void PutCallBack(TModeCallBack CallBack) override { FCallBack = std::move(CallBack); }
  // Also the reference against which ending the mode asks whether the change is to be dropped.
  void SetAddressId(std::int32_t Value) override;
  void SetCreation(bool Value) override { FCreation = Value; }

  Ref<IGrfObject> GrfObject() const { return FObj; }
  // The connected point's number, 0 without one.
  std::int32_t AddressId() const;
  bool Creation() const { return FCreation; }
  bool AllowEmpty() const { return FAllowEmpty; }
  Ref<IGrfObject> ConObj() const { return FConObj; }
  std::int32_t Move() const { return FMove; }
  const TAbscissa& Abscissa() const { return FAbs; }
  bool Ok() const { return FOk; }

  // --- TOperatingMode ---
  void PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceClick(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceDblClick(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) override;
  bool CanAccept() override;
  void Accept() override;
  bool CanClear() override { return static_cast<bool>(FConObj); }
  void Clear() override { SetAddressId(0); }
  bool CanFinish() override;
  void SignalDeactivate(bool Finished) override;
  TMapRectF ActiveRect(float Angle) override;
  bool IsActiveRect() override { return FObj || FConObj; }

private:
  void Connect(const Ref<IGrfObject>& Point);

  Ref<IGrfObject> FObj;
  std::int32_t FMove = 0;
  std::int32_t FOldId = 0;
  Ref<IGrfObject> FConObj;
  TAbscissa FAbs;
  TModeCallBack FCallBack;
  bool FOk = false;
  bool FCreation = false;
  bool FAllowEmpty = false;
};

// The address layer of the map, or none.
TLayerAdr* AdrLayerOfMap();

void RegisterAdrConnectMode(IMapOMD& Omd);

}  // namespace korvi
