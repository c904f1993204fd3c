#pragma once
// What the tests of identification and precise input share: a dispatcher double that really
// stacks modes of registered classes (creating them through their class references, signalling
// activation and routing clicks to the top one), layers that identify fixed objects, and a test
// frame that records what the identification window shows it.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "base/R_Geom.h"
#include "mapview/tests/ViewTestKit.h"
#include "modes/Fr_Ident.h"
#include "modes/T_OperatingMode.h"
#include "objects/T_ObjLine.h"
#include "shell/managers/M_Ident.h"

namespace korvi::identkit {

using namespace viewkit;

class TStackOmd : public TOmdDouble {
public:
  void RegisterMode(TOperatingModeType Mode, const TOperatingModeClass& Class) override { Classes[Mode] = Class; }
  bool ModeActivate(TOperatingModeType Mode, TDBAction Action) override {
    auto it = Classes.find(Mode);
    if (it == Classes.end()) return false;
    if (!Chain.empty()) Chain.back()->SignalDeactivate(false);
    Chain.push_back(it->second.Create(Mode, Action));
    Chain.back()->SignalActivate(true);
    ++Activations;
    return true;
  }
  bool ModeDeactivate(TOperatingModeType Mode) override {
    if (Chain.empty() || Chain.back()->GetModeType() != Mode || !Chain.back()->CanFinish()) return false;
    Ref<IOperatingMode> top = Chain.back();
    Chain.pop_back();
    top->SignalDeactivate(true);
    top = nullptr;
    if (!Chain.empty()) Chain.back()->SignalActivate(false);
    return true;
  }
  bool ModesDeactivate(TOperatingModeTypes Modes) override {
    if (RefuseDeactivate) return false;
    bool ok = true;
    while (ok && !Chain.empty() && (Modes & ModeBit(Chain.back()->GetModeType())))
      ok = ModeDeactivate(Chain.back()->GetModeType());
    return ok;
  }
  TOperatingModeType ActiveMode() override { return Chain.empty() ? omNone : Chain.back()->GetModeType(); }
  TOperatingModeTypes RunningModes() override {
    TOperatingModeTypes s = 0;
    for (auto& m : Chain) s |= ModeBit(m->GetModeType());
    return s;
  }
  Ref<IOperatingMode> GetRunningMode(TOperatingModeType Mode) override {
    for (auto it = Chain.rbegin(); it != Chain.rend(); ++it)
      if ((*it)->GetModeType() == Mode) return *it;
    return nullptr;
  }
  Ref<IOperatingMode> RunningActiveMode() override { return Chain.empty() ? nullptr : Chain.back(); }
  Ref<IOperatingMode> GetRunningPreviousMode(IOperatingMode* Mode) override {
    for (std::size_t i = Chain.size(); i-- > 1;)
      if (Chain[i].get() == Mode) return Chain[i - 1];
    return nullptr;
  }
  std::string Hint() override { return Chain.empty() ? std::string() : Chain.back()->Hint(); }
  // Left clicks and moves reach the top mode as the dispatcher routes them.
  void PointingDeviceClick(IMapWindow* W, const TMapCoordF& P, TMouseButton B, TShiftState S) override {
    TOmdDouble::PointingDeviceClick(W, P, B, S);
    if (B == mbLeft && !Chain.empty()) Chain.back()->PointingDeviceClick(W, P, (S & ssShift) != 0);
  }
  void PointingDeviceMove(IMapWindow* W, const TMapCoordF& P, TShiftState S) override {
    TOmdDouble::PointingDeviceMove(W, P, S);
    if (!Chain.empty()) Chain.back()->PointingDeviceMove(W, P, (S & ssShift) != 0);
  }
  void WindowPaint(IMapWindow* W, const Ref<IMapCanvas>& C) override {
    TOmdDouble::WindowPaint(W, C);
    for (auto& m : Chain) m->WindowPaint(W, C);
  }

  std::map<TOperatingModeType, TOperatingModeClass> Classes;
  std::vector<Ref<IOperatingMode>> Chain;
};

// A graphic object of a layer: a short line at P with its identity and table.
inline Ref<IGrfObject> IdentObject(TLayerType Layer, const TGrfIdt& Idt, TMapCoordF P,
                                   const std::string& Table = "applic\\trees", const std::string& Password = "") {
  Ref<TObjLine> l(new TObjLine());
  l->SetLayerType(Layer);
  l->SetIdt(Idt);
  l->SetTable(TJivFullName::Make("applic", Table, Password));
  l->SetElements(TLines{TDynCoordFArray{P, TMapCoordF{P.Y + 0.5, P.X}}});
  return l;
}

// A layer that identifies fixed objects: those whose rectangle meets the asked one.
class TIdentLayer : public TLayerDouble, public virtual ILayerIdent {
public:
  TReadResult Ident(int, const Ref<IMapCanvas>&, const TMapRectF& Rect, const Ref<IMapObjects>& Objects) override {
    Asked.push_back(Rect);
    for (auto& o : Found)
      if (RectIntersect(o->Rect(0), Rect)) Objects->Add(o);
    return lrOK;
  }
  std::vector<Ref<IGrfObject>> Found;
  std::vector<TMapRectF> Asked;
};

// A layer's page that records the objects it was asked to show.
class TRecordingFrame : public TIdentFrame {
public:
  using TIdentFrame::TIdentFrame;
  void Activate() override { ++Activations; }
  void Update(const Ref<IMapObject>& Obj) override {
    Shown.push_back(Obj);
    HeadPnl->setText(QString::fromStdString(Obj ? Obj->ObjectName() : std::string()));
  }
  void DoOnIdentShow() override { ++Shows; }
  void DoOnIdentHide() override { ++Hides; }
  std::vector<Ref<IMapObject>> Shown;
  int Activations = 0, Shows = 0, Hides = 0;
};

}  // namespace korvi::identkit
