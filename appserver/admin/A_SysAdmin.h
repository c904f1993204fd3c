#pragma once
// The system administration's commands in the system menu: the administration dialog (for
// administrators), the change of the active user's own password (not for accounts that log in by
// the operating system) and the users log (with its right). What they run and where they go in
// the menu comes from the program through the hooks.

#include <functional>
#include <map>
#include <string>

#include "ui/T_xForm.h"

namespace korvi {

// The right of the users log: key path and caption path.
extern const char* const SysAdminUsersLogRight;         // "SystemMnu\UsersLog"
extern const char* const SysAdminUsersLogRightCaption;  // "Systém\Deník uživatelů"

class TSysAdminActions;

struct TSysAdminHooks {
  // The active user's record as it is now: an administrator, logs in by the operating system.
  std::function<bool()> Administrator;
  std::function<bool()> SystemLogin;
  std::function<bool(const std::string& KeyPath)> HasRight;
  // Drawing or identification runs (commands wait); the global state flag when not set.
  std::function<bool()> Busy;
  std::function<void()> ShowSysAdmin;
  // After the dialog: the rights applied again and the controls refreshed.
  std::function<void()> AfterSysAdmin;
  std::function<void()> ChangePassword;
  std::function<void()> UsersLog;
  // Puts the commands into the system menu (positions 1.0, 3.0 and 1.1).
  std::function<void(TSysAdminActions& Module)> PlaceInMenu;
};

class TSysAdminActions : public TMapActionModule {
public:
  static constexpr const char* StaticClassName = "TSysAdminActions";
  explicit TSysAdminActions(QObject* Owner);

  void Activate() override;
  void UpdateActions() override;
  void RefreshRights(const Ref<IRightsMgr>& Rights) override;
  QAction* Action(const std::string& Name) const;
  // Opens the dialog when the active user is (still) an administrator.
  void ShowSysAdminExecute();

  TSysAdminHooks Hooks;

private:
  std::map<std::string, QAction*> FByName;
};

}  // namespace korvi
