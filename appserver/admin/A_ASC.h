#pragma once
// The commands of the application server in the system menu: the active sessions of the
// application and the server's plug-ins, each shown to holders of its right.

#include <functional>
#include <map>
#include <string>

#include "ui/T_xForm.h"

namespace korvi {

class TASCActions;

struct TASCHooks {
  std::function<bool(const std::string& KeyPath)> HasRight;
  // Drawing or identification runs (commands wait); the global state flag when not set.
  std::function<bool()> Busy;
  std::function<void()> ConnectedClients;
  std::function<void()> PluginInfo;
  // Puts the commands into the system menu (positions 2.0 and 2.5).
  std::function<void(TASCActions& Module)> PlaceInMenu;
};

class TASCActions : public TMapActionModule {
public:
  static constexpr const char* StaticClassName = "TASCActions";
  explicit TASCActions(QObject* Owner);

  void Activate() override;
  void UpdateActions() override;
  void RefreshRights(const Ref<IRightsMgr>& Rights) override;
  QAction* Action(const std::string& Name) const;

  TASCHooks Hooks;

private:
  std::map<std::string, QAction*> FByName;
};

}  // namespace korvi
