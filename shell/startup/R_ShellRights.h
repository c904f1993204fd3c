#pragma once
// The rights of the logged-in user as the program checks them: every right the managers register
// (key path, caption path, default system group), the user's own set and the sets of the user's
// groups read from the account store of the server the program carries in-process, or the same
// sets as a server elsewhere hands them to its logged-in user. A right no manager registered is
// held by administrators only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/I_SysAdmin.h"

namespace korvi {

class IAccountStore;
class IRightsSource;
class TAsc;
class TRightsMgr;

// One registration: key path, caption path, the least system group that holds it by default.
using TShellRightAdder = std::function<void(const std::string& Key, const std::string& Caption, TSystemGroup Group)>;
// Calls the adder once per right of every registered manager.
using TShellRightRegistrations = std::function<void(const TShellRightAdder& Add)>;

class TShellRightsMgr : public virtual IRightsMgr, public virtual TInterfacedObject {
public:
  TShellRightsMgr(std::uint32_t AppOwner, std::string AppName, TShellRightRegistrations Registrations);
  ~TShellRightsMgr() override;
  TShellRightsMgr(const TShellRightsMgr&) = delete;
  TShellRightsMgr& operator=(const TShellRightsMgr&) = delete;

  // Collects the registrations and reads the user's effective set from Store; false (logged) when
  // the user or the sets cannot be read, and then no right is held.
  bool Update(std::uint32_t UserID, IAccountStore& Store);
  // The same from the sets a server elsewhere keeps, asked over the client's connection.
  bool Update(std::uint32_t UserID, TAsc& Asc);
  bool HasRight(const std::string& KeyPath) override;
  bool Administrator() const { return FAdministrator; }
  // The registry of every right behind the answers (none before the first Update).
  TRightsMgr* Registry() const { return FMgr.get(); }

private:
  // Forgets the rights held so far and starts a new registry of the registered rights.
  void Reset();
  bool Fill(std::uint32_t UserID, IRightsSource& Source, bool Administrator, bool AutoGainRights);

  std::uint32_t FAppOwner;
  std::string FAppName;
  TShellRightRegistrations FRegistrations;
  std::unique_ptr<TRightsMgr> FMgr;
  bool FReady = false;
  bool FAdministrator = false;
};

}  // namespace korvi
