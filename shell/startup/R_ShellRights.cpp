#include "shell/startup/R_ShellRights.h"

#include "appserver/accounts/T_Accounts.h"
#include "appserver/client/M_Asc.h"
#include "appserver/rights/T_Rights.h"
#include "base/R_Log.h"
#include "rtl/DateTime.h"

namespace korvi {

TShellRightsMgr::TShellRightsMgr(std::uint32_t AppOwner, std::string AppName, TShellRightRegistrations Registrations)
    : FAppOwner(AppOwner), FAppName(std::move(AppName)), FRegistrations(std::move(Registrations)) {}

TShellRightsMgr::~TShellRightsMgr() = default;

namespace {

// The sets a server elsewhere handed out, read as the rights manager reads a store.
class TShellServerSets : public IRightsSource {
public:
  TShellServerSets(std::uint32_t aUserID, const TAscRightsSets& aSets) : FUserID(aUserID), FSets(aSets) {}
  bool ReadSet(std::uint32_t aID, TRightsObject& aSet) override {
    if (aID == FUserID) {
      if (FSets.HasOwn) aSet.SetText(FSets.Own);
      return FSets.HasOwn;
    }
    for (const TAscRightsSets::TGroupSet& g : FSets.Groups)
      if (g.ID == aID && g.Stored) {
        aSet.SetText(g.Text);
        return true;
      }
    return false;
  }
  bool ReadGroups(std::uint32_t, std::vector<std::uint32_t>& aGroups) override {
    aGroups.clear();
    for (const TAscRightsSets::TGroupSet& g : FSets.Groups) aGroups.push_back(g.ID);
    return true;
  }

private:
  std::uint32_t FUserID;
  const TAscRightsSets& FSets;
};

}  // namespace

void TShellRightsMgr::Reset() {
  FReady = false;
  FAdministrator = false;
  FMgr = std::make_unique<TRightsMgr>(FAppOwner, FAppName);
  FMgr->OnRegister = [this](IRightsRegistry& Reg) {
    if (FRegistrations)
      FRegistrations([&Reg](const std::string& Key, const std::string& Caption, TSystemGroup Group) {
        Reg.RegisterRight(Key, Caption, Group);
      });
  };
}

bool TShellRightsMgr::Fill(std::uint32_t UserID, IRightsSource& Source, bool Administrator, bool AutoGainRights) {
  FMgr->DoRegisterRights();
  FMgr->AutoGainRights = AutoGainRights;
  FMgr->Update(UserID, Source, Now());
  FAdministrator = Administrator;
  FReady = true;
  return true;
}

bool TShellRightsMgr::Update(std::uint32_t UserID, IAccountStore& Store) {
  Reset();
  try {
    TUserAccount user;
    if (!Store.FindUser(UserID, user)) {
      WriteLog(mtErr, "Práva uživatele " + std::to_string(UserID) + " nelze načíst: uživatel neexistuje.");
      return false;
    }
    TStoreRightsSource source(Store);
    Fill(UserID, source, user.Administrator, StoredAutoGainRights(Store, FAppName));
  } catch (const std::exception& e) {
    WriteLog(mtErr, "Práva uživatele " + std::to_string(UserID) + " nelze načíst: " + e.what());
  }
  return FReady;
}

bool TShellRightsMgr::Update(std::uint32_t UserID, TAsc& Asc) {
  Reset();
  TAscRightsSets sets;
  std::string error;
  if (!Asc.UserRightsSets(sets, error)) {
    // Without the server's answer no right is held.
    WriteLog(mtErr, "Práva uživatele " + std::to_string(UserID) + " nelze načíst ze serveru: " + error);
    return false;
  }
  try {
    TShellServerSets source(UserID, sets);
    Fill(UserID, source, sets.Administrator, sets.AutoGainRights);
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
