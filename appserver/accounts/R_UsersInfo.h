#pragma once
// The users-info file (".uif"): the named entries (users, groups, servers, firms, operators) that
// synchronisation and several records refer to by number, as one XML document.

#include <cstdint>
#include <string>
#include <vector>

#include "appserver/accounts/T_Accounts.h"
#include "rtl/DateTime.h"

namespace korvi {

enum TUserInfoKind : std::uint8_t { uikUser = 0, uikGroup = 1, uikServer = 2, uikOwner = 3, uikOperator = 4 };
// "Uživatel", "Skupina", "Server", "Firma", "Operátor"; empty past them.
std::string UserInfoKindName(std::int64_t aKind);

struct TUsersInfoRec {
  std::int64_t Kind = 0;
  std::int64_t ID = 0;
  std::string Name;
  std::string Description;
  std::int64_t Server = 0;
  std::int64_t Owner = 0;
  std::string AppName;
  TDateTime CreateTime = 0, UpdateTime = 0, DeleteTime = 0;
};

// The records of the users and groups of a store, stamped with the server, owner and application.
std::vector<TUsersInfoRec> UsersInfoOf(IAccountStore& aStore, std::int64_t aServer, std::uint32_t aAppOwner,
                                       const std::string& aAppName, TDateTime aNow);
// The document's text: root "user-info-file" (version "2.0"), one "info" per record.
std::string UsersInfoToXml(const std::vector<TUsersInfoRec>& aRecords);
// False (with aError "Neznámý typ souboru!") for a text whose root is not "user-info-file".
bool UsersInfoFromXml(const std::string& aText, std::vector<TUsersInfoRec>& aRecords, std::string& aError);

}  // namespace korvi
