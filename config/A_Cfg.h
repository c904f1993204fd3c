#pragma once
// The action module of the user configuration: "Konfigurace ..." in the main menu's settings
// menu, running the configuration manager's dialog for the active user.

#include <QAction>

#include <functional>

#include "config/M_Cfg.h"
#include "ui/T_xForm.h"

namespace korvi {

class TCfgActions : public TMapActionModule {
public:
  explicit TCfgActions(QObject* Owner = nullptr, Ref<IMapCfgMgr> Mgr = nullptr);
  void SetMgr(Ref<IMapCfgMgr> Mgr) { FMgr = std::move(Mgr); }

  // Enabled when visible and no drawing or other process runs.
  void UpdateActions() override;
  // The configuration's rights are registered by the configuration manager.
  void RegisterRights(const Ref<IRightsReg>& Rights) override {}
  // Visible with the right Settings\Cfg\Edit of the active user.
  void RefreshRights(const Ref<IRightsMgr>& Rights) override { RefreshVisibility(); }
  void RefreshVisibility();
  // Puts the command into the main menu's settings menu: through PlaceInMenu when the host keeps
  // its menus as a tree that it builds again, else appended to the settings menu itself.
  void Activate() override;
  std::function<void(TCfgActions&)> PlaceInMenu;
  void aEditCfgExecute();

  QAction* aEditCfg() const { return FEditCfg; }

private:
  Ref<IMapCfgMgr> FMgr;
  QAction* FEditCfg = nullptr;
};

}  // namespace korvi
