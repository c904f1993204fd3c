#pragma once
// The view modes: they change only the view of a map window, never the data, and run over any
// other mode (an editing mode keeps its undo, redo, clipboard and selection commands through
// InheritedActions, which each of them sets whenever it becomes the top mode).
//
// - TOMZoom ("Lupa"): a left click zooms in around the point by the view control's factor, a
//   dragged rectangle is shown whole (in this window or, with "Ruční určení okna", in the window
//   the user clicks next), the right button (or Shift) zooms out or goes back in the history.
// - TOMMoveView ("Posun výřezu"): dragging shifts the view, held to the window's axes through the
//   press point when the dispatcher trims.
// - TOMScaleView, TOMRotateView: dragging about the view centre changes the scale or the
//   rotation; with trimming they stick to the start, to round scales and to quarter turns.
// - TOMSkewView (modes/O_ViewSkew.h): the map picture tilted into space as a preview.
//
// Every drag previews by stretching the window's cached picture and ends with one projection, one
// redraw and one entry in the window's view history.

#include <QCursor>

#include <string>

#include "mapview/T_MapWindow.h"
#include "modes/T_OperatingMode.h"

namespace korvi {

// What a view mode needs of its surroundings at the moment of use: the tolerance of the pointer
// in map units (the dispatcher's snap radius times the window's pixel size), the status line.
double ViewModeTolerance(IMapWindow* MapWin);
void ViewModeStatus(const std::string& Text);
// A map cursor by its resource name ("CUR_ZOOM", "CUR_CROSS", ...; "CUR_HANDPOINT" is the hand).
QCursor ViewModeCursor(const std::string& Name);

enum TZMovingMode : std::uint8_t { mmNone, mmZoomIn, mmDestination, mmZoomOut };

class TOMZoom : public TOperatingMode {
public:
  using TOperatingMode::TOperatingMode;
  void SignalActivate(bool Started) override;
  void PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;

  TZMovingMode MovingMode() const { return FMovingMode; }
  TMapCoordF Corner1() const { return P1; }
  TMapCoordF Corner2() const { return P2; }

private:
  // The rectangle P1–P2 on the window's rubber-band overlay; drawing it twice takes it away.
  void DrawZoomRect(IMapWindow* MapWin);
  void ApplyZoomRect(IMapWindow* MapWin);

  TMapCoordF P1;
  TMapCoordF P2;
  float R = 0;
  TZMovingMode FMovingMode = mmNone;
  // The window that shows the rectangle while the target window is awaited.
  Ref<IMapWindow> FRectWin;
};

class TOMMoveView : public TOperatingMode {
public:
  using TOperatingMode::TOperatingMode;
  void SignalActivate(bool Started) override;
  void PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;

  TMapCoordF Shift() const { return FMove; }

private:
  void PaintWindow(IMapWindow* MapWin);

  TMapCoordF FDown;
  TMapCoordF FMove;
};

class TOMScaleView : public TOperatingMode {
public:
  using TOperatingMode::TOperatingMode;
  void SignalActivate(bool Started) override;
  void PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;

  double TargetScale() const { return FScale; }

private:
  void PaintWindow(IMapWindow* MapWin);

  bool FDown = false;
  TMapCoordF FP1;
  TMapCoordF FP2;
  double FScale = 0;
};

class TOMRotateView : public TOperatingMode {
public:
  using TOperatingMode::TOperatingMode;
  void SignalActivate(bool Started) override;
  void PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  // Marks the centre the view turns about.
  void WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) override;

  float TargetAngle() const { return FAngle; }

private:
  void PaintWindow(IMapWindow* MapWin);

  bool FDown = false;
  TMapCoordF FP1;
  TMapCoordF FP2;
  float FAngle = 0;
};

// Registers the view modes and the measuring mode with the dispatcher, in the order of the
// log-in: zoom, pan, scale, rotation, skew, measuring.
void RegisterViewModes(IMapOMD& Omd);

}  // namespace korvi
