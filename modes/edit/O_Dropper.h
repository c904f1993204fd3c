#pragma once
// The attribute dropper mode (kind omDropper): an eyedropper and a paint bucket for graphic
// attributes. A press and release on one object picks its attributes up (the vector layer keeps
// them as the creation attributes of that object's kind); with Shift or the right button, on an
// object of the vector layer whose level permits the dropper, the attributes picked up last are
// poured into that object, which the layer stores. The mode only finds the object under the
// pointer, shows cursors and hints and hands the completed gesture to the layer; a release away
// from the pressed object does nothing.

#include <string>

#include "modes/T_OperatingMode.h"

namespace korvi {

// What the vector layer offers the dropper beside ILayerGRF: the two completed gestures.
class ILayerGrfDropper : public virtual IInterface {
public:
  // The attributes of the object become the creation attributes of its kind.
  virtual void DropperDrop(const TSnapInfo& Info) = 0;
  // The attributes picked up last are loaded into the object, which is stored.
  virtual void DropperFill(const TSnapInfo& Info) = 0;
};

enum class TDropperMovingMode : std::uint8_t { mmNone, mmDrop, mmFill };

class TOmDropper : public TOperatingMode {
public:
  TOmDropper(TOperatingModeType ModeType, TDBAction Action);
  ~TOmDropper() override;

  void SignalActivate(bool Started) override;
  void SignalDeactivate(bool Finished) override;
  void PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;

  // What a press at RP would start, with the hover hint and the object found.
  TDropperMovingMode MovingModeAt(IMapWindow* MapWin, const TMapCoordF& RP, std::string& Hint, TSnapInfo& Info,
                                  bool Shift);
  // The same layer, the same table (letter case aside) and the same identity.
  static bool SameObject(const TSnapInfo& A, const TSnapInfo& B);
  TDropperMovingMode MovingMode() const { return FMovingMode; }
  // The cursor's name the mode set last.
  const std::string& CursorName() const { return FCursor; }

protected:
  void DoOnCreate() override;

private:
  void Cursor(const char* Name);

  TDropperMovingMode FMovingMode = TDropperMovingMode::mmNone;
  bool FOldShift = false;
  TSnapInfo FInfo;
  std::string FCursor;
};

}  // namespace korvi
