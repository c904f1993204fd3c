#pragma once
// Street view and panorama: two operating modes that put a viewing position and direction on a
// street the user clicks, and ask their tool windows to show the outside imagery of that place.
// While the street view runs, the pointer is a small figure standing on the street network and
// the viewing position carries a mark of the viewing direction; the panorama turns the pointer
// into a hand over streets and draws its own mark turned with the direction. Without a street
// network layer every place is a street and the direction is north.

#include "base/T_Common.h"
#include "modes/T_OperatingMode.h"
#include "modes/T_StreetView.h"

namespace korvi {

// What the street-level modes ask of the street network layer (kind ltStn): the line of the
// street section nearest to a point within a distance, with its traffic direction. The network's
// layer offers it beside its own contracts; a layer that does not counts as no network.
class IStreetViewNetwork : public virtual IInterface {
public:
  virtual bool NearStreetLapLine(const TMapCoordF& At, double Distance, TLines& Elements,
                                 TTrafficDirection& Direction) = 0;
};

// The viewing position and direction of a street-level mode; the tool windows write what the
// imagery reports back.
class IOmStreetView : public virtual IOperatingMode {
public:
  virtual TMapCoordF InfoCoord() = 0;
  virtual void PutInfoCoord(const TMapCoordF& Value) = 0;
  virtual float FetchInfoAngle() = 0;
  virtual void PutInfoAngle(float Value) = 0;
};
class IOmPanorama : public virtual IOperatingMode {
public:
  virtual TMapCoordF InfoCoord() = 0;
  virtual void PutInfoCoord(const TMapCoordF& Value) = 0;
  virtual float FetchInfoAngle() = 0;
  virtual void PutInfoAngle(float Value) = 0;
};

// The kinds a street-level command and the hiding of its window end before it toggles its mode.
constexpr TOperatingModeTypes StreetLevelEndsModes =
    ModeBit(omGrfSelect) | ModeBit(omZoom) | ModeBit(omMoveView) | ModeBit(omRotateView) | ModeBit(omScaleView) |
    ModeBit(omSkewView) | ModeBit(omIdent) | ModeBit(omFollowContour) | ModeBit(omIntersection) |
    ModeBit(omInterpolation) | ModeBit(omGeodetic);

// The street network of the layer manager, or none.
Ref<IStreetViewNetwork> StreetViewNetwork();
// The distance within which a place counts as on a street: 15 pixels of the window.
double StreetViewTolerance(IMapWindow* MapWin);
// The direction a click at RP gives: 0 without a network, Current when no street is near,
// otherwise the direction along the nearest street.
float StreetViewClickAngle(const TMapCoordF& RP, double Tolerance, float Current);
// Shows a viewing position in the active window: inside its view only the marks are repainted,
// outside it the window is centred on it at the same resolution, scale and rotation.
void StreetViewShowCoord(const TMapCoordF& Value);

class TOmStreetView : public TOperatingMode, public virtual IOmStreetView {
public:
  TOmStreetView(TOperatingModeType ModeType, TDBAction Action) : TOperatingMode(ModeType, Action) {}

  TMapCoordF InfoCoord() override { return FInfoCoord; }
  void PutInfoCoord(const TMapCoordF& Value) override;
  float FetchInfoAngle() override { return FInfoAngle; }
  void PutInfoAngle(float Value) override;

  void PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceClick(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceLeave(IMapWindow* MapWin) override;
  void WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) override;

  TMapCoordF MoveCoord() const { return FMoveCoord; }
  TMapCoordF SnapCoord() const { return FSnapCoord; }
  // Whether the last paint drew the pointer figure (else the arrow pointer shows).
  bool FigureDrawn() const { return FFigureDrawn; }

protected:
  void DoOnCreate() override;

private:
  TMapCoordF FMoveCoord;
  TMapCoordF FSnapCoord;
  TMapCoordF FInfoCoord;
  float FInfoAngle = 0;
  bool FFigureDrawn = false;
};

class TOmPanorama : public TOperatingMode, public virtual IOmPanorama {
public:
  TOmPanorama(TOperatingModeType ModeType, TDBAction Action) : TOperatingMode(ModeType, Action) {}

  TMapCoordF InfoCoord() override { return FInfoCoord; }
  void PutInfoCoord(const TMapCoordF& Value) override;
  float FetchInfoAngle() override { return FInfoAngle; }
  void PutInfoAngle(float Value) override;

  void PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceClick(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) override;

  TMapCoordF SnapCoord() const { return FSnapCoord; }
  // How many times the mode asked for a repaint (a position written twice asks once).
  int RepaintCount() const { return FRepaints; }

protected:
  void DoOnCreate() override;

private:
  TMapCoordF FSnapCoord;
  TMapCoordF FInfoCoord;
  float FInfoAngle = 0;
  int FRepaints = 0;
};

// Registers the modes of the enabled modules (street view 27, panorama 36) with the dispatcher.
void RegisterStreetViewModes(IMapOMD& Omd, bool StreetView, bool Panorama);

}  // namespace korvi
