#pragma once
// The operating-mode dispatcher: the one manager through which every map window and every command
// reaches the operating modes. It keeps the mode classes by kind, creates a mode at each
// activation and stacks it over those that run (a view mode over an editing one), routes the
// map windows' pointer events to the top mode (right-button presses become snaps for a mode that
// takes clicked snaps), snaps to the drawing and to the grid, lets every running mode paint and
// marks the top mode's working point, hands the edit commands to the top mode, and keeps the
// modes' settings (pointer sensitivity, trimming, the map window's quick hint, touch gestures)
// with their three settings pages.
//
// It is created at each log-in, before the log-in's modes are registered, and dropped at log-out
// after the running modes were ended top-down (ModesDeactivate), so that an open edit asks its
// question; dropping it ends nothing more.

#include <bitset>
#include <functional>
#include <string>
#include <vector>

#include "config/I_CfgServices.h"
#include "config/T_CfgReg.h"
#include "mapview/I_MapViewMgrs.h"
#include "mapview/I_OperatingMode.h"
#include "shell/gui/MapGUI.h"
#include "shell/paint/M_Grid.h"

namespace korvi {

enum TSensitivity : std::uint8_t { isMostPrecise, isPrecise, isNormal, isImprecise, isMostImprecisse };
inline constexpr int SensitivityCount = isMostImprecisse + 1;
// "velmi přesná" ... "nejširší".
const char* SensitivityCaption(int Sensitivity);
// The size of the active-point mark of a sensitivity.
TPointSize SensitivityMarkSize(int Sensitivity);
// "tažení", "zvětšování", "natáčení".
const char* GestureCaption(TMapGesture Gesture);

// The action captions of the vector layer's application interface, which modes/ does not reach:
// the layer sets the hook when it activates (an empty hook names every mode by its kind).
using TModeActionCaption = std::function<std::string(TDBAction Action)>;
void SetModeActionCaption(TModeActionCaption Hook);

struct TOMRegistrationItem {
  TOperatingModeType ModeName = omNone;
  TOperatingModeClass ImplementingClass;
};

struct TOMDCfg {
  TSensitivity Sensitivity = isNormal;
  bool Trim = true;
  TWindowHintCfg WindowHint;
  bool GestureUse[3] = {false, false, false};
};

// The actions of the running modes by number (the application interface's TDBActions counts only
// its own actions; a mode may run under any number).
using TOMDActions = std::bitset<256>;

class TMapOMD : public virtual IMapOMD,
                public virtual IViewModeStatus,
                public virtual IMapRefreshCfg,
                public virtual ICfgParticipant,
                public virtual TInterfacedObject {
public:
  // The application modules the settings depend on (the client's numbers).
  static constexpr int ModuleDocuments = 3;
  static constexpr int ModuleGestures = 25;

  TMapOMD();
  ~TMapOMD() override;

  // --- settings ---------------------------------------------------------------------------------
  int Sensitivity() override { return FCfg.Sensitivity; }
  bool Trim() override { return FCfg.Trim; }
  TWindowHintCfg WindowHint() override { return FCfg.WindowHint; }
  void SetWindowHint(const TWindowHintCfg& Value) { FCfg.WindowHint = Value; }
  bool GetGestureUse(TMapGesture Gesture) override;
  const TOMDCfg& Cfg() const { return FCfg; }
  void SetCfg(const TOMDCfg& Value) { FCfg = Value; }
  // The snap radius of the sensitivity in pixels.
  int SnapRadiusPixels() const;
  // The keys "Modes", "Modes\WindowHint" and "Modes\Gestures" (the section argument is not used);
  // keys of a module that is not enabled keep the emptied value.
  void LoadConfiguration(const Ref<IMapCfgStore>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStore>& Cfg, const std::string& Section) override;
  // The pages "Režimy", "Režimy\Rychlá nápověda" and, with the gestures module, "Režimy\Gesta".
  void RegisterConfiguration(const Ref<ICfgReg>& Reg, const std::string& Section,
                             const std::string& Description) override;
  // Every running mode re-reads its settings, bottom first.
  void RefreshCfg() override;

  // --- the stack --------------------------------------------------------------------------------
  // Raises "Error: mode already registered." when the kind already has the very class (by name).
  void RegisterMode(TOperatingModeType Mode, const TOperatingModeClass& Class) override;
  const std::vector<TOMRegistrationItem>& Registrations() const { return FOMDB; }
  bool ModeActivate(TOperatingModeType Mode, TDBAction Action = ModeNoAction) override;
  bool ModeDeactivate(TOperatingModeType Mode) override;
  bool ModesDeactivate(TOperatingModeTypes Modes) override;
  TOperatingModeType ActiveMode() override;
  TOperatingModeTypes RunningModes() override;
  bool GetIsFirst(TOperatingModeType Mode) override;
  bool GetIsRunning(TOperatingModeType Mode) override;
  TOperatingModeType GetNextMode(TOperatingModeType Mode) override;
  TOperatingModeType GetPreviousMode(TOperatingModeType Mode) override;
  Ref<IOperatingMode> GetRunningPreviousMode(IOperatingMode* Mode) override;
  Ref<IOperatingMode> GetRunningMode(TOperatingModeType Mode) override;
  Ref<IOperatingMode> RunningActiveMode() override;
  TDBAction GetActionMode(TOperatingModeType Mode) override;
  TDBAction ActiveAction() override;
  TOMDActions RunningActions();
  bool ActiveModeShift() override;
  void SetActiveModeShift(bool Value) override;
  // The running modes, bottom first.
  const std::vector<Ref<IOperatingMode>>& Chain() const { return FOMChain; }

  // --- pointer events ---------------------------------------------------------------------------
  void PointingDeviceEnter(IMapWindow* Window) override;
  void PointingDeviceLeave(IMapWindow* Window) override;
  void PointingDeviceDown(IMapWindow* Window, const TMapCoordF& P, TMouseButton Button, TShiftState Shift) override;
  void PointingDeviceDblClick(IMapWindow* Window, const TMapCoordF& P, TMouseButton Button,
                              TShiftState Shift) override;
  void PointingDeviceMove(IMapWindow* Window, const TMapCoordF& P, TShiftState Shift) override;
  void PointingDeviceUp(IMapWindow* Window, const TMapCoordF& P, TMouseButton Button, TShiftState Shift) override;
  void PointingDeviceClick(IMapWindow* Window, const TMapCoordF& P, TMouseButton Button, TShiftState Shift) override;
  void WindowPaint(IMapWindow* Window, const Ref<IMapCanvas>& Canvas) override;
  void SkewWheel(bool Up) override;
  bool CanViewActive() override;
  std::string Hint() override;

  // --- the top mode's commands ------------------------------------------------------------------
  bool CanDeleteSelect() override;
  bool CanCutSelect() override;
  bool CanCopySelect() override;
  bool CanPasteSelect() override;
  bool CanUndo() override;
  bool CanRedo() override;
  bool CanSelectAll() override;
  bool CanUnselectAll() override;
  bool CanInvertSelect() override;
  bool CanAccept() override;
  bool CanClear() override;
  void DeleteSelect() override;
  void CutSelect() override;
  void CopySelect() override;
  void PasteSelect() override;
  void Undo() override;
  void Redo() override;
  std::string UndoCaption() override;
  std::string RedoCaption() override;
  void SelectAll() override;
  void UnselectAll() override;
  void InvertSelect() override;
  void Accept() override;
  void Clear() override;
  TLines SnapOutline() override;
  void MakeMouseSnap() override;

  // --- what the status bar and the view control ask ---------------------------------------------
  // Each running mode's action caption (or its kind's name), bottom first, joined by " - ".
  std::string RunningModesStr() override;
  TMapCoordF ActiveCoord() override;
  TMapRectF ActiveRect(float Angle) override;

  // The GUI manager's tools that depend on a mode kind are shown and hidden through these.
  std::function<void(TOperatingModeType Mode)> OnShowDependedTools;
  std::function<void(TOperatingModeType Mode)> OnHideDependedTools;
  // The grid manager; by default the paint manager's of the registry.
  std::function<Ref<IGridMgr>()> GridMgr;

private:
  const TOperatingModeClass* FindModeClass(TOperatingModeType Mode) const;
  // The registered class's name of a running mode (its configuration section's last part).
  std::string SectionOf(TOperatingModeType Mode) const;
  Ref<IOperatingMode> Top() const { return FOMChain.empty() ? nullptr : FOMChain.back(); }
  void SnapClick(IMapWindow* Window, const TMapCoordF& P);
  // The grid's node nearest to P when the window snaps to the grid and the node lies within the
  // snap radius.
  bool GridNode(IMapWindow* Window, const TMapCoordF& P, TMapCoordF& Node);
  // The mark of the point a right-button press at P would snap to (a vertex before the grid's
  // node), shown while the pointer moves over a window of a mode that snaps; none elsewhere.
  void ShowSnapMark(IMapWindow* Window, const TMapCoordF& P);
  void HideSnapMark();
  // The shift a mode is given for a left-button (or any non-right) event.
  static bool CombinedShift(IOperatingMode* Mode, TShiftState Shift);
  // The GUI manager's active map window, else the given one.
  static IMapWindow* ActiveWindowOr(IMapWindow* Window);

  std::vector<Ref<IOperatingMode>> FOMChain;
  std::vector<TOMRegistrationItem> FOMDB;
  bool FMakingSnap = false;
  struct TSnapMark {
    int WinID = -1;
    TMapCoordF P;
    bool Grid = false;
  };
  TSnapMark FSnapMark;
  TOMDCfg FCfg;
};

}  // namespace korvi
