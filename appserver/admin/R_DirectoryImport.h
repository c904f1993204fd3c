#pragma once
// Import of accounts from the organisation's directory: each chosen account becomes a user of
// the application who logs in by the operating-system account, with an empty rights set. An
// account whose name (or whose identifier, a 28-bit hash of it) is taken is skipped and reported.

#include <string>
#include <vector>

#include "appserver/admin/F_User.h"
#include "appserver/admin/R_Ldap.h"

namespace korvi {

struct TDirectoryImportResult {
  std::vector<std::string> Imported;
  // "<name>: <reason>" per account that was not imported.
  std::vector<std::string> Skipped;
};

TDirectoryImportResult ImportDirectoryUsers(TLdapDirectory& aDirectory, const std::vector<std::string>& aLogNames,
                                            const TAdminContext& aContext);

}  // namespace korvi
