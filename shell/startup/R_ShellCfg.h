#pragma once
// What the shell gives the configuration manager: the logged-in user (the system administration
// as far as the shell keeps it), the managers that keep settings with their sections, the GUI
// manager's desktop (toolbars, shortcuts, map windows), and the "Config" table of the user's
// settings on the in-process engine in the local data folder.

#include <cstdint>
#include <functional>
#include <string>

#include "base/I_SysAdmin.h"
#include "config/I_CfgServices.h"
#include "dbaccess/I_JIV.h"
#include "shell/paint/M_StatusBar.h"

namespace korvi {

class TMapInterface;

// The active user from the log-in to the log-out.
class TShellSysAdmin : public virtual ISysAdminMgr, public virtual ICfgSysAdmin, public virtual TInterfacedObject {
public:
  void Activate(std::uint32_t UserID, const std::string& LoginName);
  void Deactivate();
  std::uint32_t ActiveUser() override { return FUserID; }
  const std::string& ActiveUserName() const { return FLoginName; }
  // The active user's name, else what the account names give (empty when unknown).
  std::string GetUserName(std::uint32_t User) override {
    if (User == FUserID) return FLoginName;
    return UserNames ? UserNames(User) : std::string();
  }
  // The rights of the logged-in user; without a rights manager (a server whose accounts this
  // program cannot read) every right is held, as before rights were kept.
  bool HasRight(const std::string& KeyPath) override { return FRights ? FRights->HasRight(KeyPath) : true; }
  Ref<IRightsMgr> Rights() override { return FRights; }
  void SetRights(Ref<IRightsMgr> Value) { FRights = std::move(Value); }
  std::function<std::string(std::uint32_t User)> UserNames;

private:
  std::uint32_t FUserID = 0;
  std::string FLoginName;
  Ref<IRightsMgr> FRights;
};

// The managers of the central registry as the configuration manager's participants.
class TShellCfgRegistry : public virtual ICfgRegistry, public virtual TInterfacedObject {
public:
  // The registry is read at every call (managers come and go with log-in and log-out); it is not
  // held, so that the registry can own the configuration manager that holds this object.
  explicit TShellCfgRegistry(TMapInterface* Registry) : FRegistry(Registry) {}
  Ref<ICfgParticipant> Participant(TCfgParticipantKind Kind) override;
  Ref<ICfgSysAdmin> SysAdmin() override;
  Ref<ICfgAsc> Asc() override { return nullptr; }
  Ref<ICfgGui> Gui() override;
  Ref<ICfgCodeBooks> CodeBooks() override { return nullptr; }
  void RefreshCfg() override;
  // The main window's status bar, which is not in the registry: its settings stand in the main
  // window's section joined with "StatusBar".
  std::function<Ref<IStatusBar>()> StatusBar;
  // The camera toolbar's photo settings and their page, which belong to a module above the shell:
  // the log-in that registers the toolbar sets it (empty where the toolbar is not on).
  std::function<Ref<ICfgParticipant>()> DocToolbar;

private:
  TMapInterface* FRegistry;
};

// The folder of the settings database inside the embedded server's data folder.
std::string ShellCfgDatabaseFolder(const std::string& DataFolder);
// The session of the local settings database (the users' "Config" rows and, on the embedded
// default, the templates) and its database's name.
extern const char* const ShellSettingsSession;
extern const char* const ShellSettingsDatabase;
// Adds that session to the database manager and makes its database in the data folder when they
// are not there yet; false when either fails.
bool EnsureShellSettingsSession(IjivManager& Jiv, const std::string& DataFolder);
// The file of the "Config" table in that folder.
std::string ShellCfgTableFileName(const std::string& DataFolder);
// Renames a damaged file to "<name>.poskozeno-<yyyy-mm-dd-hhnnss>" (with "-2", "-3" ... when
// that name is taken) and returns the new name; raises when it cannot.
std::string SetAsideDamagedFile(const std::string& FileName);
// Why the opener below could not open the table the last time; empty after an opening that worked.
std::string ShellCfgOpenError();
// The opener of the "Config" table in that folder, on a session of the registry's database
// manager made at the first use; rows are stamped with the application's owner and name and the
// active user. A table that is there but cannot be opened is offered to be set aside (see
// SetAsideDamagedFile), and a new one is made in its place.
TCfgFileOpener ShellCfgFileOpener(TMapInterface* Registry, const std::string& DataFolder);

}  // namespace korvi
