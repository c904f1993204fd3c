#include "shell/startup/R_ShellRights.h"

#include "appserver/accounts/T_Accounts.h"
#include "appserver/rights/T_Rights.h"
#include "base/R_Log.h"
#include "rtl/DateTime.h"

namespace korvi {

TShellRightsMgr::TShellRightsMgr(std::uint32_t AppOwner, std::string AppName, TShellRightRegistrations Registrations)
    : FAppOwner(AppOwner), FAppName(std::move(AppName)), FRegistrations(std::move(Registrations)) {}

TShellRightsMgr::~TShellRightsMgr() = default;

bool TShellRightsMgr::Update(std::uint32_t UserID, IAccountStore& Store) {
  FReady = false;
  FAdministrator = false;
  FMgr = std::make_unique<TRightsMgr>(FAppOwner, FAppName);
  FMgr->OnRegister = [this](IRightsRegistry& Reg) {
    if (FRegistrations)
      FRegistrations([&Reg](const std::string& Key, const std::string& Caption, TSystemGroup Group) {
        Reg.RegisterRight(Key, Caption, Group);
      });
  };
  try {
    TUserAccount user;
    if (!Store.FindUser(UserID, user)) {
      WriteLog(mtErr, "Práva uživatele " + std::to_string(UserID) + " nelze načíst: uživatel neexistuje.");
      return false;
    }
    FMgr->DoRegisterRights();
    TStoreRightsSource source(Store);
    FMgr->Update(UserID, source, Now());
    FAdministrator = user.Administrator;
    FReady = true;
  } catch (const std::exception& e) {
    WriteLog(mtErr, "Práva uživatele " + std::to_string(UserID) + " nelze načíst: " + e.what());
  }
  return FReady;
}

bool TShellRightsMgr::HasRight(const std::string& KeyPath) {
  if (!FReady) return false;
  // A right that no manager registered has no set value: asking the set would report a fault.
  if (!FMgr->RegRights().ExistAction(KeyPath)) return FAdministrator;
  return FMgr->HasRight(KeyPath);
}

}  // namespace korvi
