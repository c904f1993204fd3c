#pragma once
// What the decorations of the map windows (grid, own position, north rose and scale bar, drawing
// report) need of the shell around them: the paint manager's colours and the map windows list.
// The paint manager implements it; until it exists, the tests hand their own.

#include "mapview/T_MapCanvas.h"
#include "rtl/Interfaces.h"

namespace korvi {

class IMapWindow;

class IPaintHost : public virtual IInterface {
public:
  // The map background colour of the paint manager.
  virtual TARGB BackgroundColor() = 0;
  // Repaints the overlay of every open map window (the decorations' settings changed).
  virtual void RepaintOverlays() = 0;
  // Whether map window WinID (0 to 3) is open.
  virtual bool MapWindowExists(int WinID) = 0;
  // The active map window, or none.
  virtual IMapWindow* ActiveMapWindow() = 0;
};

}  // namespace korvi
