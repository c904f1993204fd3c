#pragma once
// The map kernel's commands over the operating-mode dispatcher: what the enabling pass asks
// ("CanUndo", "CanCutSelect", ...) and what the commands run ("Undo", "CutSelect", ...) go to the
// registry's dispatcher (IMapOMD), which hands them to its top mode. The dispatcher itself lives
// with the modes; the shell reaches it only through its contract.

#include <functional>
#include <string>

#include "mapview/I_MapViewMgrs.h"
#include "shell/gui/A_MapKernel.h"

namespace korvi {

// Every mode kind: the set that ends all running modes.
inline constexpr TOperatingModeTypes AllOperatingModes = ~TOperatingModeTypes{0};

class TKernelModesOMD : public IKernelModes {
public:
  // The dispatcher as it is at each call (the registry's by default): a log-out replaces it.
  explicit TKernelModesOMD(std::function<Ref<IMapOMD>()> Omd = ViewOMD) : FOmd(std::move(Omd)) {}
  // One dispatcher for the adapter's life: the kernel of a session asks that session's, without
  // a look-up in the registry for each of the questions of every enabling pass.
  explicit TKernelModesOMD(Ref<IMapOMD> Omd) : FBound(std::move(Omd)) {}

  int ActiveMode() override;
  bool ActiveModeShift() override;
  void SetActiveModeShift(bool Value) override;
  bool Can(const std::string& Query) override;
  std::string UndoCaption() override;
  std::string RedoCaption() override;
  void Run(const std::string& Command) override;
  void Accept() override;
  void Clear() override;
  bool ModeDeactivate(int Mode) override;
  bool EndRunningModes() override;

private:
  Ref<IMapOMD> Omd() { return FBound ? FBound : FOmd ? FOmd() : nullptr; }
  Ref<IMapOMD> FBound;
  std::function<Ref<IMapOMD>()> FOmd;
};

}  // namespace korvi
