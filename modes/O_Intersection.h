#pragma once
// The first step of the snap manager's two-step constructions. A snap with the intersection or
// interpolation algorithm starts one of these modes over the working mode and hands it the first
// segment or point; the mode shows it and waits; the second snap (or a plain click) ends it and
// the result reaches the working mode beneath as a clicked snap.

#include "modes/T_OperatingMode.h"

namespace korvi {

class IOMIntersection : public virtual IInterface {
public:
  virtual void SetAbcissa(const TAbscissa& Value) = 0;
  virtual TAbscissa GetAbcissa() = 0;
};

class IOMInterpolation : public virtual IInterface {
public:
  virtual void SetPoint(const TMapCoordF& Value) = 0;
  virtual TMapCoordF GetPoint() = 0;
};

// The intersection of two lines: shows the first line long and waits for the second snap.
class TOMIntersection : public TOperatingMode, public virtual IOMIntersection {
public:
  using TOperatingMode::TOperatingMode;
  void SetAbcissa(const TAbscissa& Value) override;
  TAbscissa GetAbcissa() override { return FAbscissa; }
  TSnapTypes CanSnap() override { return SnapBit(stClick); }
  void PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  // A plain click abandons the construction.
  void PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) override;

private:
  TAbscissa FAbscissa;
};

// The midpoint of two points: marks the midpoint of the first point and the pointer with a
// cross and waits for the second snap; a plain click takes the pointer as the second point.
class TOMInterpolation : public TOperatingMode, public virtual IOMInterpolation {
public:
  using TOperatingMode::TOperatingMode;
  void SetPoint(const TMapCoordF& Value) override;
  TMapCoordF GetPoint() override { return FPoint; }
  TMapCoordF ActiveCoord() override { return FPoint; }
  TSnapTypes CanSnap() override { return SnapBit(stClick); }
  void PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  // The last pointer position.
  TMapCoordF LastPointer() const { return FM; }

private:
  // The cross at the midpoint of FPoint and FM on the window's XOR canvas (drawn twice it is gone).
  void XorCross(IMapWindow* MapWin);

  TMapCoordF FPoint;
  TMapCoordF FM;
};

// Registers the construction modes the log-in starts with: intersection and interpolation.
void RegisterConstructionModes(IMapOMD& Omd);

}  // namespace korvi
