#pragma once
// The operating-mode dispatcher: the registry of the mode classes by their numbers, the chain of
// running modes with the active one on top, and the routing of the kernel's editing, selection
// and mode commands and of the map windows' pointing-device events to the running modes. It is
// created and registered at each log-in and dropped at log-out. The modes themselves come with
// their own subsystem; until a class is registered, no mode runs and every question is answered
// "no".

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "mapview/I_MapViewMgrs.h"
#include "shell/gui/A_MapKernel.h"
#include "shell/gui/MapGUI.h"

namespace korvi {

// The basic mode's number: it is active whenever no other one is, and cannot be cancelled.
inline constexpr int omdBasicMode = 1;

// One running operating mode as the dispatcher reaches it.
class IKernelOperatingMode : public virtual IInterface {
public:
  // False when the mode refuses to end now (unfinished work the user keeps).
  virtual bool CanDeactivate() { return true; }
  virtual void Deactivate() {}
  // "CanUndo", "CanRedo", "CanCutSelect", "CanCopySelect", "CanPasteSelect", "CanDeleteSelect",
  // "CanSelectAll", "CanUnselectAll", "CanInvertSelect", "CanAccept", "CanClear".
  virtual bool Can(const std::string& Query) { return false; }
  // "Undo", "Redo", "CutSelect", "CopySelect", "PasteSelect", "DeleteSelect", "SelectAll",
  // "UnselectAll", "InvertSelect".
  virtual void Run(const std::string& Command) {}
  virtual void Accept() {}
  virtual void Clear() {}
  virtual std::string UndoCaption() { return {}; }
  virtual std::string RedoCaption() { return {}; }
  virtual void WindowPaint(IMapWindow* Window, const Ref<IMapCanvas>& Canvas) {}
  virtual std::string Hint() { return {}; }
};

using TOperatingModeFactory = std::function<Ref<IKernelOperatingMode>()>;

class TMapOMD : public virtual IMapOMD,
                public virtual IViewModeStatus,
                public virtual IMapRefreshCfg,
                public virtual TInterfacedObject {
public:
  TMapOMD() = default;
  ~TMapOMD() override;

  // A mode class by its number; a later registration of the same number replaces it.
  void RegisterMode(int Number, TOperatingModeFactory Factory);
  bool ModeRegistered(int Number) const { return FClasses.count(Number) > 0; }
  // Starts the mode of that number on top of the chain after ending the active one (unless the
  // active one is the basic mode, which stays beneath); false when the number has no class or
  // the active mode refuses to end.
  bool ModeActivateNumber(int Number);
  // Ends the active mode when it is of that number and lets it end; true when that mode no
  // longer runs afterwards.
  bool ModeDeactivateNumber(int Number);
  // The chain of running modes, bottom first (numbers).
  std::vector<int> RunningNumbers() const;
  Ref<IKernelOperatingMode> RunningKernelMode() const;
  // The GUI manager's tools that depend on a mode are shown and hidden through these.
  std::function<void(int Mode)> OnShowDependedTools;
  std::function<void(int Mode)> OnHideDependedTools;

  // The number of the active mode: 0 none, 1 the basic mode.
  int ActiveNumber() const;
  bool ActiveModeShift() const { return FShift; }
  void SetActiveModeShift(bool Value) { FShift = Value; }
  // The running active mode's answer; false without one.
  bool Can(const std::string& Query);
  std::string UndoCaption();
  std::string RedoCaption();
  // Forwarded to the running active mode.
  void Run(const std::string& Command);
  // The running mode accepts its work, then the active mode ends.
  void Accept();
  // The running active mode discards its unfinished work.
  void Clear();
  // What the kernel's commands ask and run, over this dispatcher.
  IKernelModes* KernelModes() { return &FKernel; }

  // IMapOMD: the pointing device goes to the running modes (none of the map window family's
  // kinds has a class yet, so none of them runs).
  void PointingDeviceEnter(IMapWindow*) override {}
  void PointingDeviceLeave(IMapWindow*) override {}
  void PointingDeviceDown(IMapWindow*, const TMapCoordF&, TMouseButton, TShiftState) override {}
  void PointingDeviceDblClick(IMapWindow*, const TMapCoordF&, TMouseButton, TShiftState) override {}
  void PointingDeviceMove(IMapWindow*, const TMapCoordF&, TShiftState) override {}
  void PointingDeviceUp(IMapWindow*, const TMapCoordF&, TMouseButton, TShiftState) override {}
  void PointingDeviceClick(IMapWindow*, const TMapCoordF&, TMouseButton, TShiftState) override {}
  std::string Hint() override;
  int Sensitivity() override { return 2; }
  bool Trim() override { return false; }
  TOperatingModeType ActiveMode() override { return omNone; }
  TOperatingModeTypes RunningModes() override { return 0; }
  TWindowHintCfg WindowHint() override { return {}; }
  bool ModeActivate(TOperatingModeType, TDBAction) override { return false; }
  bool ModeDeactivate(TOperatingModeType) override { return true; }
  bool ModesDeactivate(TOperatingModeTypes) override { return true; }
  void WindowPaint(IMapWindow* Window, const Ref<IMapCanvas>& Canvas) override;
  bool GetGestureUse(TMapGesture) override { return true; }
  void SkewWheel(bool) override {}
  bool CanViewActive() override { return false; }
  // IViewModeStatus
  std::string RunningModesStr() override;
  TMapCoordF ActiveCoord() override { return {}; }
  TMapRectF ActiveRect(float) override { return {}; }
  // IMapRefreshCfg
  void RefreshCfg() override {}

private:
  class TKernel : public IKernelModes {
  public:
    explicit TKernel(TMapOMD* Owner) : FOwner(Owner) {}
    int ActiveMode() override { return FOwner->ActiveNumber(); }
    bool ActiveModeShift() override { return FOwner->ActiveModeShift(); }
    void SetActiveModeShift(bool Value) override { FOwner->SetActiveModeShift(Value); }
    bool Can(const std::string& Query) override { return FOwner->Can(Query); }
    std::string UndoCaption() override { return FOwner->UndoCaption(); }
    std::string RedoCaption() override { return FOwner->RedoCaption(); }
    void Run(const std::string& Command) override { FOwner->Run(Command); }
    void Accept() override { FOwner->Accept(); }
    void Clear() override { FOwner->Clear(); }
    bool ModeDeactivate(int Mode) override { return FOwner->ModeDeactivateNumber(Mode); }

  private:
    TMapOMD* FOwner;
  };

  struct TRunning {
    int Number;
    Ref<IKernelOperatingMode> Mode;
  };
  std::map<int, TOperatingModeFactory> FClasses;
  std::vector<TRunning> FRunning;
  bool FShift = false;
  TKernel FKernel{this};
};

}  // namespace korvi
