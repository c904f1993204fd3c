#pragma once
// TOMLgtConnect: the connection of an object of the vector layer to the lighting device that
// serves it (omLgtConnect). A pointer move shows in the hint the device a click would pick; a click
// picks it and draws a grey segment from the object to it, a click beside every device drops the
// connection (when no device is allowed); a double click or the accept command confirms, writing
// the device's inventory number (empty for none) into the object's application data
// "InventoryNumber"; a click with Shift ends the mode. The mode works on its own copy of the
// object and hands the copy to the call-back when it ends.

#include <string>

#include "base/T_SharedRecords.h"
#include "layers/grf/layer/S_LayerGRFNetwork.h"
#include "modes/T_OperatingMode.h"

namespace korvi {

class TLayerLgt;

class TOMLgtConnect : public TOperatingMode, public virtual IOMLgtConnect {
public:
  using TOperatingMode::TOperatingMode;

  // --- IOMLgtConnect and IOMConnect ---
  void SetGrfObject(const Ref<IGrfObject>& Obj) override;
  void SetAllowEmpty(bool Value) override { FAllowEmpty = Value; }
  void PutCallBack(TModeCallBack CallBack) override { FCallBack = std::move(CallBack); }
  void SetInventoryNumber(const std::string& Value) override;

  Ref<IGrfObject> GrfObject() const { return FObj; }
  // The connected device's inventory number, empty without one.
  std::string InventoryNumber() const;
  void SetCreation(bool Value) { FCreation = Value; }
  bool Creation() const { return FCreation; }
  bool AllowEmpty() const { return FAllowEmpty; }
  Ref<IGrfObject> ConObj() const { return FConObj; }
  const std::string& Move() const { return FMove; }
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
  void Clear() override;
  bool CanFinish() override;
  void SignalDeactivate(bool Finished) override;
  TMapRectF ActiveRect(float Angle) override;
  bool IsActiveRect() override { return FObj || FConObj; }

private:
  void Connect(const Ref<IGrfObject>& Device);

  Ref<IGrfObject> FObj;
  std::string FMove;
  std::string FOldId;
  Ref<IGrfObject> FConObj;
  TAbscissa FAbs;
  TModeCallBack FCallBack;
  bool FOk = false;
  bool FCreation = false;
  bool FAllowEmpty = false;
};

// The lighting layer of the map, or none.
TLayerLgt* LgtLayerOfMap();

void RegisterLgtConnectMode(IMapOMD& Omd);

}  // namespace korvi
