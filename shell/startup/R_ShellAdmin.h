#pragma once
// The pages of the system administration dialog in the program: users, groups, rights and the
// users-info table, over the
// accounts of the server the program carries in-process, with the rights registry of the
// logged-in user's rights manager.

#include <cstdint>
#include <functional>
#include <vector>
#include <string>

#include "rtl/DateTime.h"

namespace korvi {

class IAccountStore;
class TAsc;
class TShellRightsMgr;

struct TShellAdminLinks {
  // The accounts, or none (a server elsewhere: only the users-info page works, through Asc).
  std::function<IAccountStore*()> Store;
  // The connection to the application server; its requests serve the users-info page when the
  // accounts are not in this process.
  std::function<TAsc*()> Asc;
  std::function<TShellRightsMgr*()> Rights;
  std::function<std::uint32_t()> ActiveUser;
  // The application server's identifier and time (the users-info records and the journal).
  std::function<std::int64_t()> ServerId;
  std::function<TDateTime()> ServerTime;
  std::uint32_t AppOwner = 1;
  std::string AppName = "KORVI";
  // The configuration editor for a list of users.
  std::function<void(const std::vector<std::uint32_t>& Users)> EditUsersCfg;
};

// Registers the pages once per program run (the dialog's page makers); a page whose accounts are
// not at hand is left out when the dialog opens.
void RegisterShellAdminFrames(TShellAdminLinks Links);

}  // namespace korvi
