#include "appserver/admin/R_DirectoryImport.h"

#include "appserver/accounts/R_Password.h"
#include "rtl/SysUtils.h"

namespace korvi {

TDirectoryImportResult ImportDirectoryUsers(TLdapDirectory& aDirectory, const std::vector<std::string>& aLogNames,
                                            const TAdminContext& aContext) {
  TDirectoryImportResult result;
  IAccountStore& store = *aContext.Store;
  for (const std::string& name : aLogNames) {
    TLdapUser d;
    if (!aDirectory.GetUser(name, d)) {
      result.Skipped.push_back(name + ": účet v adresáři nenalezen");
      continue;
    }
    std::uint32_t id = MakeAccountID(aContext.AppOwner, aContext.AppName, d.LogName);
    std::string upper = AnsiUpperCase(d.LogName);
    bool taken = false;
    for (const TUserAccount& u : store.Users()) taken |= AnsiUpperCase(u.LoginName) == upper;
    for (const TGroupAccount& g : store.Groups()) taken |= AnsiUpperCase(g.Name) == upper;
    if (taken) {
      result.Skipped.push_back(d.LogName + ": jméno už patří jinému účtu");
      continue;
    }
    if (store.IdentifierTaken(id)) {
      result.Skipped.push_back(d.LogName + ": identifikátor už patří jinému účtu");
      continue;
    }
    TUserAccount u;
    u.UserID = id;
    u.LoginName = d.LogName;
    u.FullName = d.FullName.empty() ? d.LogName : d.FullName;
    u.HPassword = PasswordDigest(id, "");
    u.SystemLogin = true;
    u.AppPlatforms = 1u << 0;
    try {
      store.InTransaction([&] {
        store.InsertUser(u);
        store.WriteRights(id, "");
        AdminJournal(aContext, "založení uživatele " + u.LoginName + " z adresáře");
      });
      result.Imported.push_back(d.LogName);
    } catch (const std::exception& e) {
      result.Skipped.push_back(d.LogName + ": " + e.what());
    }
  }
  return result;
}

}  // namespace korvi
