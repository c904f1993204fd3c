#pragma once
// The identification mode: a click in a map window asks every layer, from the top of the window's
// draw order down, for its objects around the clicked place, and the identification window lists
// them. While the pointer moves the window's hint names the object under it. The object the user
// focuses in the window is the mode's active object: highlighted in the map, marked as the vector
// layer's identified object ("ident" work entry), copied to the clipboard on request. A text
// search of the find toolbar fills the same list.

#include <functional>
#include <string>

#include "modes/T_OperatingMode.h"
#include "objects/T_GrfObject.h"
#include "objects/T_MapObject.h"

namespace korvi {

// A list of objects that a running mode shows in the identification window (the identified
// objects, or the selected ones while the selection mode runs).
class IOMObjectList : public virtual IOperatingMode {
public:
  // The object at Index of the list as a graphic object; none outside the list.
  virtual Ref<IGrfObject> GetObj(int Index) = 0;
  virtual int ObjCount() = 0;
  // Any value outside 0 .. count - 1 means no active object.
  virtual int ActiveObjIndex() = 0;
  virtual void PutActiveObjIndex(int Value) = 0;
  // How the list was last filled ("Souřadnice [...]", "Text ...").
  virtual std::string FetchLastActionName() = 0;
};

class IOMIdent : public virtual IOMObjectList {
public:
  // Drops the active object from the list (an object command changed it).
  virtual void DeleteActiveObject() = 0;
  // Fills the list with the objects whose texts hold Text, in the active map window.
  virtual void FindText(const std::string& Text) = 0;
};

// What the identification reaches beyond the map view's contracts: the vector layer's work
// entries, which modes/ does not include, and the localisation manager's text search and showing
// of an object. The shell (or the vector layer when it activates) fills them; a missing one is
// passed over as when there is no vector layer or localisation.
struct TIdentHooks {
  // The vector layer exists.
  std::function<bool()> GrfExists;
  // Its current work table and password.
  std::function<std::string()> WorkTableName;
  std::function<std::string()> WorkPassword;
  std::function<void(const std::string& WorkName, const std::string& TableName, const TGrfIdt& Idt,
                     const std::string& Password)>
      WorkActivate;
  std::function<void(const std::string& WorkName)> WorkDeactivate;
  // The objects matching a text in a window; none when nothing matches.
  std::function<Ref<IMapObjects>(int WinID, const std::string& Text)> FindText;
  // Shows an object in the map.
  std::function<void(const Ref<IGrfObject>& Obj)> Localize;
};
TIdentHooks& IdentHooks();

// The kinds that cannot stay beneath the identification: its command and the find toolbar end
// them before the identification starts.
constexpr TOperatingModeTypes IdentEndsModes =
    ModeBit(omGrfSelect) | ModeBit(omZoom) | ModeBit(omMoveView) | ModeBit(omRotateView) |
    ModeBit(omScaleView) | ModeBit(omSkewView) | ModeBit(omGeodetic) | ModeBit(omVideo) |
    ModeBit(omStreetView) | ModeBit(omPanorama);
// During these constructions the identification may only end, not start, and the find toolbar
// waits unless the identification runs.
constexpr TOperatingModeTypes IdentBlockingModes =
    ModeBit(omIntersection) | ModeBit(omInterpolation) | ModeBit(omMonitoring);

// The name of the vector layer's work entry that marks the identified object.
inline constexpr const char* IdentWorkName = "ident";

class TOMIdent : public TOperatingMode, public virtual IOMIdent {
public:
  TOMIdent(TOperatingModeType ModeType, TDBAction Action);
  ~TOMIdent() override;

  Ref<IGrfObject> GetObj(int Index) override;
  int ObjCount() override { return FList ? FList->Count() : 0; }
  int ActiveObjIndex() override { return FActiveIndex; }
  void PutActiveObjIndex(int Value) override;
  std::string FetchLastActionName() override { return FLastActionName; }
  void DeleteActiveObject() override;
  void FindText(const std::string& Text) override;

  void PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceClick(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  // A typed (or GPS-given) point identifies as a click there.
  void SnapTo(IMapWindow* MapWin, const TMapCoordF& RP, TSnapType SnapType, const TSnapInfo& SnapInfo) override;
  void WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) override;
  void SignalActivate(bool Started) override;
  void SignalDeactivate(bool Finished) override;
  TMapRectF ActiveRect(float Angle) override;
  bool IsActiveRect() override;
  TMapCoordF ActiveCoord() override { return M1; }
  TSnapTypes CanSnap() override { return SnapBit(stPrecissionInput) | SnapBit(stGpsInput); }
  bool CanCopySelect() override;
  void CopySelect(const Ref<IMapObjects>& ClipBoard) override;

  // The half side of the search square: the dispatcher's snap radius in the window's metres.
  static double Tolerance(IMapWindow* MapWin);
  // The hint over an object: its kind's name, the table (for the file layers) and its name.
  static std::string ObjectHint(const TSnapInfo& Info, const std::string& ObjectName);

protected:
  void DoOnCreate() override;

private:
  Ref<IGrfObject> ActiveObject();
  // Replaces the list, beeps and lets the window show it.
  void TakeList(const Ref<IMapObjects>& List, const std::string& ActionName);

  TMapCoordF M1, M2;
  Ref<IMapObjects> FList;
  int FActiveIndex = 0;
  std::string FLastActionName;
  // The vector layer's work entry "ident" was opened by this mode (and is closed with it).
  bool FWorkOpened = false;
};

// Registers the modes of identification with the dispatcher (at log-in).
void RegisterIdentModes(IMapOMD& Omd);

}  // namespace korvi
