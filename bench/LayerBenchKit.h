#pragma once
// The vector layer's benchmarks share the program's surroundings they need: every right granted,
// one user, and one map window open with a GUI manager that does nothing, so that the layer's
// commands run as they do in the program.

#include <cstdint>
#include <string>

#include "mapview/I_MapViewMgrs.h"
#include "rtl/Interfaces.h"
#include "base/I_SysAdmin.h"

namespace korvi::layerbench {

class TBenchRights : public virtual IRightsMgr, public virtual TInterfacedObject {
public:
  bool HasRight(const std::string&) override { return true; }
};

class TBenchSysAdmin : public virtual ISysAdminMgr, public virtual TInterfacedObject {
public:
  std::uint32_t ActiveUser() override { return 1; }
  std::string GetUserName(std::uint32_t) override { return "Novák"; }
  Ref<IRightsMgr> Rights() override { return FRights; }

private:
  Ref<TBenchRights> FRights = MakeRef<TBenchRights>();
};

// One map window open: the commands see a map as in the program.
class TBenchWindows : public IMapWindows {
public:
  int Count() override { return 1; }
  IMapWindow* Window(int) override { return nullptr; }
  void SetWindow(int, IMapWindow*) override {}
  IMapWindow* Active() override { return nullptr; }
  void SetActive(int) override {}
  IMapWindow* NewWindow(bool) override { return nullptr; }
  void RedrawModes() override {}
};

class TBenchGui : public virtual IViewGUI, public virtual TInterfacedObject {
public:
  IMapWindows* MapWindows() override { return &FWindows; }
  QMainWindow* MainWindow() override { return nullptr; }
  TMapGUIToolBar* FindToolBar(const char*) override { return nullptr; }
  TMapToolWindow* FindToolWindow(const char*) override { return nullptr; }
  void RefreshControls() override {}
  void UpdateControls() override {}
  void CreateMenuVisibilityItems(QMenu*) override {}
  Ref<IXmlDocument> GetToolVisibility() override { return nullptr; }
  void SetToolVisibility(const Ref<IXmlDocument>&) override {}
  int EditedDefinition() override { return 0; }
  void StatusMessage(const std::string&) override {}
  bool ToolHintActive() override { return false; }
  QMenu* MainMenu(const std::string&) override { return nullptr; }

private:
  TBenchWindows FWindows;
};

}  // namespace korvi::layerbench
