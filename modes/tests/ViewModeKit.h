#pragma once
// A dispatcher for the tests of single modes: a real stack of registered mode classes with their
// activation signals and configuration sections, routing of the map windows' pointer events to
// the top mode as the dispatcher does (the right button passes shift, or snaps for a mode that
// takes clicked snaps), painting of every running mode bottom first, the skew wheel and the edit
// commands of the top mode. It records the right-button snaps it was asked for. TModeFixture puts
// it into the map view's test registry (mapview/tests/ViewTestKit.h) with a real view control.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "mapview/tests/ViewTestKit.h"
#include "modes/O_ViewSkew.h"
#include "modes/T_OperatingMode.h"
#include "shell/managers/M_ViewControl.h"

namespace korvi::modekit {

class TModeOMD : public virtual IMapOMD, public virtual TInterfacedObject {
public:
  // --- the stack ---
  void RegisterMode(TOperatingModeType Mode, const TOperatingModeClass& Class) override { Classes[Mode] = Class; }
  bool ModeActivate(TOperatingModeType Mode, TDBAction Action = ModeNoAction) override {
    auto it = Classes.find(Mode);
    if (it == Classes.end()) return false;
    if (!Chain.empty()) Chain.back()->SignalDeactivate(false);
    Ref<IOperatingMode> m = it->second.Create(Mode, Action);
    Chain.push_back(m);
    m->LoadConfiguration(Cfg, "OperatingModes\\" + it->second.ClassName);
    m->SignalActivate(true);
    return true;
  }
  bool ModeDeactivate(TOperatingModeType Mode) override {
    if (Chain.empty() || Chain.back()->GetModeType() != Mode) return false;
    if (!Chain.back()->CanFinish()) return false;
    Ref<IOperatingMode> m = Chain.back();
    Chain.pop_back();
    m->SignalDeactivate(true);
    m->SaveConfiguration(Cfg, "OperatingModes\\" + Classes[Mode].ClassName);
    if (!Chain.empty()) Chain.back()->SignalActivate(false);
    return true;
  }
  bool ModesDeactivate(TOperatingModeTypes Modes) override {
    bool ok = true;
    while (ok && !Chain.empty() && (Modes & ModeBit(Chain.back()->GetModeType())))
      ok = ModeDeactivate(Chain.back()->GetModeType());
    return ok;
  }
  Ref<IOperatingMode> Top() { return Chain.empty() ? nullptr : Chain.back(); }
  TOperatingModeType ActiveMode() override { return Chain.empty() ? omNone : Chain.back()->GetModeType(); }
  TOperatingModeTypes RunningModes() override {
    TOperatingModeTypes s = 0;
    for (auto& m : Chain) s |= ModeBit(m->GetModeType());
    return s;
  }
  Ref<IOperatingMode> GetRunningPreviousMode(IOperatingMode* Mode) override {
    for (size_t i = Chain.size(); i-- > 1;)
      if (Chain[i].get() == Mode) return Chain[i - 1];
    return nullptr;
  }
  Ref<IOperatingMode> GetRunningMode(TOperatingModeType Mode) override {
    for (size_t i = Chain.size(); i-- > 0;)
      if (Chain[i]->GetModeType() == Mode) return Chain[i];
    return nullptr;
  }
  Ref<IOperatingMode> RunningActiveMode() override { return Top(); }

  // --- routing ---
  bool ShiftOf(TShiftState Shift) { return Top()->GetShift() || (Shift & ssShift); }
  // A right-button event reaches the mode with shift, unless the mode snaps on it.
  bool RightGoesOn(bool Press, IMapWindow* W, const TMapCoordF& P) {
    if (Top()->CanPopup()) return false;
    if (Top()->CanSnap() & SnapBit(stClick)) {
      if (Press) SnapClicks.push_back(P);
      return false;
    }
    return true;
  }
  void PointingDeviceMove(IMapWindow* W, const TMapCoordF& P, TShiftState Shift) override {
    if (!Top()) return;
    if (Shift & ssRight) {
      if (RightGoesOn(false, W, P)) Top()->PointingDeviceMove(W, P, true);
      return;
    }
    Top()->PointingDeviceMove(W, P, ShiftOf(Shift));
  }
  void PointingDeviceDown(IMapWindow* W, const TMapCoordF& P, TMouseButton B, TShiftState Shift) override {
    if (!Top()) return;
    if (B == mbRight) {
      if (RightGoesOn(true, W, P)) Top()->PointingDeviceDown(W, P, true);
      return;
    }
    Top()->PointingDeviceDown(W, P, ShiftOf(Shift));
  }
  void PointingDeviceUp(IMapWindow* W, const TMapCoordF& P, TMouseButton B, TShiftState Shift) override {
    if (!Top()) return;
    if (B == mbRight) {
      if (RightGoesOn(false, W, P)) Top()->PointingDeviceUp(W, P, true);
      return;
    }
    Top()->PointingDeviceUp(W, P, ShiftOf(Shift));
  }
  void PointingDeviceClick(IMapWindow* W, const TMapCoordF& P, TMouseButton B, TShiftState Shift) override {
    if (!Top() || B == mbMiddle) return;
    if (B == mbRight) {
      if (Top()->CanPopup())
        Top()->Popup(W, P);
      else if (!(Top()->CanSnap() & SnapBit(stClick)))
        Top()->PointingDeviceClick(W, P, true);
      return;
    }
    Top()->PointingDeviceClick(W, P, ShiftOf(Shift));
  }
  void PointingDeviceDblClick(IMapWindow* W, const TMapCoordF& P, TMouseButton B, TShiftState Shift) override {
    if (!Top() || B == mbMiddle) return;
    if (B == mbRight) {
      if (!Top()->CanPopup() && !(Top()->CanSnap() & SnapBit(stClick))) Top()->PointingDeviceDblClick(W, P, true);
      return;
    }
    Top()->PointingDeviceDblClick(W, P, ShiftOf(Shift));
  }
  void PointingDeviceEnter(IMapWindow* W) override {
    if (Top()) Top()->PointingDeviceEnter(W);
  }
  void PointingDeviceLeave(IMapWindow* W) override {
    if (Top()) Top()->PointingDeviceLeave(W);
  }
  void WindowPaint(IMapWindow* W, const Ref<IMapCanvas>& C) override {
    ++Paints;
    for (auto& m : std::vector<Ref<IOperatingMode>>(Chain)) m->WindowPaint(W, C);
  }
  void SkewWheel(bool Up) override {
    Ref<IOMSkewView> skew;
    if (Top() && Supports(Top(), skew)) Up ? skew->WheelUp() : skew->WheelDown();
  }

  // --- settings and the top mode's commands ---
  std::string Hint() override { return Top() ? Top()->Hint() : std::string(); }
  int Sensitivity() override { return SensitivityValue; }
  bool Trim() override { return TrimOn; }
  TWindowHintCfg WindowHint() override { return {}; }
  bool GetGestureUse(TMapGesture) override { return false; }
  bool CanViewActive() override { return false; }
  bool CanUndo() override { return Top() && Top()->CanUndo(); }
  bool CanRedo() override { return Top() && Top()->CanRedo(); }
  void Undo() override {
    if (Top()) Top()->Undo();
  }
  void Redo() override {
    if (Top()) Top()->Redo();
  }
  std::string UndoCaption() override { return Top() ? Top()->UndoCaption() : std::string(); }
  void Accept() override {
    if (!Top()) return;
    Top()->Accept();
    ModeDeactivate(ActiveMode());
  }
  void Clear() override {
    if (Top()) Top()->Clear();
  }

  std::map<TOperatingModeType, TOperatingModeClass> Classes;
  std::vector<Ref<IOperatingMode>> Chain;
  std::vector<TMapCoordF> SnapClicks;
  Ref<IMapCfgStorage> Cfg = MakeRef<TMemCfgStorage>();
  int SensitivityValue = 2;
  bool TrimOn = true;
  int Paints = 0;
};

// The map view's doubles with this dispatcher and the shell's view control (its intelligent
// unzoom and the manual choice of the target window are settings of that manager).
class TModeFixture : public viewkit::TViewFixture {
protected:
  void SetUp() override {
    viewkit::TViewFixture::SetUp();
    Reg->FOMD = Modes = MakeRef<TModeOMD>();
    Reg->FViewControl = View = MakeRef<TViewControlMgr>();
    View->SetIntelligentUnzoom(false);
  }
  void TearDown() override {
    Modes->Chain.clear();
    viewkit::TViewFixture::TearDown();
  }

  // Real mouse events on a window at client pixels.
  static void Press(QWidget* W, QPoint P, Qt::MouseButton B = Qt::LeftButton, Qt::KeyboardModifiers M = Qt::NoModifier) {
    viewkit::Mouse(W, QEvent::MouseButtonPress, P, B, B, M);
  }
  static void MoveTo(QWidget* W, QPoint P, Qt::MouseButtons Held = Qt::LeftButton, Qt::KeyboardModifiers M = Qt::NoModifier) {
    viewkit::Mouse(W, QEvent::MouseMove, P, Qt::NoButton, Held, M);
  }
  static void Release(QWidget* W, QPoint P, Qt::MouseButton B = Qt::LeftButton, Qt::KeyboardModifiers M = Qt::NoModifier) {
    viewkit::Mouse(W, QEvent::MouseButtonRelease, P, B, Qt::NoButton, M);
  }
  static void Drag(QWidget* W, QPoint From, QPoint To, Qt::MouseButton B = Qt::LeftButton,
                   Qt::KeyboardModifiers M = Qt::NoModifier) {
    Press(W, From, B, M);
    MoveTo(W, QPoint((From.x() + To.x()) / 2, (From.y() + To.y()) / 2), B, M);
    MoveTo(W, To, B, M);
    Release(W, To, B, M);
  }

  Ref<TModeOMD> Modes;
  Ref<TViewControlMgr> View;
};

}  // namespace korvi::modekit
