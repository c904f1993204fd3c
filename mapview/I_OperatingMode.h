#pragma once
// One running operating mode as its dispatcher, the map windows and the commands reach it. A mode
// gives meaning to what the user does with the pointing device in a map window (zooming,
// measuring, identifying, editing). Modes are never created by the code that wants them: a mode
// class is registered under its kind with the dispatcher (IMapOMD), which creates an instance at
// each activation, keeps it on its stack, forwards to the top one the pointer events and the
// edit commands, lets every running one paint, and drops it at its deactivation.
//
// The base class with the defaults every mode inherits is modes/T_OperatingMode.h.

#include <cstdint>
#include <functional>
#include <string>

#include "base/T_Coord.h"
#include "mapview/I_MapServices.h"
#include "rtl/Interfaces.h"

namespace korvi {

class IMapWindow;
class IMapCanvas;
class IMapCfgStorage;
class IMapObjects;

// The operating-mode kinds. Their numbers are fixed: every component activates and registers
// modes by them, and a set of them fits one 64-bit word.
enum TOperatingModeType : std::uint8_t {
  omNone, omGrfSelect, omZoom, omMoveView, omRotateView, omScaleView, omSkewView,
  omMeasureDistance, omIdent, omEditPoint, omEditLine, omEditArea, omEditText, omEditArc,
  omEditEllipse, omEditDimension, omEditPicture, omEditGroup, omEquidistantLine, omFollowContour,
  omIntersection, omInterpolation, omDropper, omGeodetic, omPrint, omCutOut, omGrfTran, omGrfAlign,
  omStnConnect, omAdrConnect, omRdnConnect, omLgtConnect, omGrfLabel, omVideo, omTestIntersection,
  omCreateByStn, omStreetView, omPanorama, omConnect, omJumper, omContent, omMonitoring, omUdiLap,
  omCollision, omTrailingCurve, omTrailingSpline, omViewTriangle, omViewExit, omViewCurve,
  omSelectArea, omDbUpdate, omCreateParcel, OmSetLocation
};
inline constexpr int OperatingModeCount = OmSetLocation + 1;
using TOperatingModeTypes = std::uint64_t;
constexpr TOperatingModeTypes ModeBit(TOperatingModeType M) { return TOperatingModeTypes{1} << M; }
// The Czech display name of a kind ("Lupa", "Editace čáry", ...); "" beyond the table.
const char* OperatingModeName(TOperatingModeType Mode);

// The action of the vector layer's application interface that started a mode (0, dbaNone, for a
// plain tool). Declared only: the actions belong to the vector layer's application interface.
enum TDBAction : std::uint8_t;
inline constexpr TDBAction ModeNoAction = static_cast<TDBAction>(0);

// How a point given to a mode was obtained.
enum TSnapType : std::uint8_t {
  stUnknown, stClick, stGrid, stPrecissionInput, stGpsNmea, stGpsInput, stGeodetic, stLocation
};
using TSnapTypes = std::uint8_t;
constexpr TSnapTypes SnapBit(TSnapType T) { return static_cast<TSnapTypes>(1u << T); }
// "neznámý", "kliknutím", ... in the order of the values.
const char* SnapTypeCaption(TSnapType Type);

using TSnapInfoArray = std::vector<TSnapInfo>;

// The size at which editing modes show the size of their object.
enum TShowSize : std::uint8_t { ssNone, ssSmall, ssMedium, ssLarge };

class IOperatingMode : public virtual IInterface {
public:
  virtual bool GetInheritedActions() = 0;
  virtual void SetInheritedActions(bool Value) = 0;
  // The kind and the action the mode was created with.
  virtual TOperatingModeType GetModeType() = 0;
  virtual TDBAction GetAction() = 0;
  // The mode's shift state, ORed by the dispatcher with the keyboard's Shift for left-button events.
  virtual bool GetShift() = 0;
  virtual void SetShift(bool Value) = 0;

  // Right after creation and when finished, with the section "OperatingModes\<class name>".
  virtual void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) = 0;
  virtual void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) = 0;
  // The configuration changed.
  virtual void RefreshCfg() = 0;
  // False keeps the mode running when its removal is asked.
  virtual bool CanFinish() = 0;
  // The mode became the top: Started when it was just created, false when the mode above ended.
  virtual void SignalActivate(bool Started) = 0;
  // The mode stops being the top: Finished when it is removed, false when another is pushed.
  virtual void SignalDeactivate(bool Finished) = 0;
  // The rectangle of the mode's work area in the axes of the angle, and whether it means anything.
  virtual TMapRectF ActiveRect(float Angle) = 0;
  virtual bool IsActiveRect() = 0;
  // The mode's working point (the free end of a rubber band); the null point when none.
  virtual TMapCoordF ActiveCoord() = 0;
  // The snap types the mode accepts; with stClick right-button presses snap.
  virtual TSnapTypes CanSnap() = 0;

  virtual bool CanDeleteSelect() = 0;
  virtual bool CanCutSelect() = 0;
  virtual bool CanCopySelect() = 0;
  virtual bool CanPasteSelect() = 0;
  virtual bool CanUndo() = 0;
  virtual bool CanRedo() = 0;
  virtual bool CanSelectAll() = 0;
  virtual bool CanUnselectAll() = 0;
  virtual bool CanInvertSelect() = 0;
  // Whether the mode shows its own context menu on the right button.
  virtual bool CanPopup() = 0;
  virtual bool CanAccept() = 0;
  virtual bool CanClear() = 0;
  virtual void DeleteSelect() = 0;
  // Cut and copy add the affected objects to the list; paste receives what the clipboard held.
  virtual void CutSelect(const Ref<IMapObjects>& ClipBoard) = 0;
  virtual void CopySelect(const Ref<IMapObjects>& ClipBoard) = 0;
  virtual void PasteSelect(const Ref<IMapObjects>& ClipBoard) = 0;
  virtual void Undo() = 0;
  virtual void Redo() = 0;
  virtual std::string UndoCaption() = 0;
  virtual std::string RedoCaption() = 0;
  virtual void SelectAll() = 0;
  virtual void UnselectAll() = 0;
  virtual void InvertSelect() = 0;
  virtual void Accept() = 0;
  virtual void Clear() = 0;

  // Pointer events in map coordinates; Shift is the dispatcher's combined shift state.
  virtual void PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) = 0;
  virtual void PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) = 0;
  virtual void PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) = 0;
  virtual void PointingDeviceClick(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) = 0;
  virtual void PointingDeviceDblClick(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) = 0;
  virtual void PointingDeviceEnter(IMapWindow* MapWin) = 0;
  virtual void PointingDeviceLeave(IMapWindow* MapWin) = 0;
  // A snapped point for the mode: where, how it was found and on what (empty for the grid).
  virtual void SnapTo(IMapWindow* MapWin, const TMapCoordF& RP, TSnapType SnapType,
                      const TSnapInfo& SnapInfo) = 0;
  // Shows the mode's context menu at the point.
  virtual void Popup(IMapWindow* MapWin, const TMapCoordF& RP) = 0;
  // Paints the mode's construction over the map of the window; every running mode, bottom first.
  virtual void WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) = 0;
  // The hint text for the map window.
  virtual std::string Hint() = 0;
  // Outlines of what the mode constructs or edits, offered to snapping.
  virtual TLines SnapOutline() = 0;
};

// A registered mode class: its name (the configuration section "OperatingModes\<ClassName>") and
// the one constructor through which the dispatcher creates every instance.
struct TOperatingModeClass {
  std::string ClassName;
  std::function<Ref<IOperatingMode>(TOperatingModeType Mode, TDBAction Action)> Create;
  explicit operator bool() const { return static_cast<bool>(Create); }
};

}  // namespace korvi
