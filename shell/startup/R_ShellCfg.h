#pragma once
// What the shell gives the configuration manager: the logged-in user (the system administration
// as far as the shell keeps it), the managers that keep settings with their sections, the GUI
// manager's desktop (toolbars, shortcuts, map windows), and the "Config" table of the user's
// settings on the in-process engine in the local data folder.

#include <cstdint>
#include <string>

#include "base/I_SysAdmin.h"
#include "config/I_CfgServices.h"

namespace korvi {

class TMapInterface;

// The active user from the log-in to the log-out.
class TShellSysAdmin : public virtual ISysAdminMgr, public virtual ICfgSysAdmin, public virtual TInterfacedObject {
public:
  void Activate(std::uint32_t UserID, const std::string& LoginName);
  void Deactivate();
  std::uint32_t ActiveUser() override { return FUserID; }
  const std::string& ActiveUserName() const { return FLoginName; }
  std::string GetUserName(std::uint32_t User) override { return User == FUserID ? FLoginName : std::string(); }
  // No rights are kept yet: every right is held (the commands behave as before rights existed).
  bool HasRight(const std::string&) override { return true; }

private:
  std::uint32_t FUserID = 0;
  std::string FLoginName;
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

private:
  TMapInterface* FRegistry;
};

// The folder of the settings database inside the embedded server's data folder.
std::string ShellCfgDatabaseFolder(const std::string& DataFolder);
// The opener of the "Config" table in that folder, on a session of the registry's database
// manager made at the first use; rows are stamped with the application's owner and name and the
// active user.
TCfgFileOpener ShellCfgFileOpener(TMapInterface* Registry, const std::string& DataFolder);

}  // namespace korvi
