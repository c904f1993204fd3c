// The logged-in user's rights as the program checks them: the user's own set, the sets of the
// user's groups over the defaults of the system groups, and rights no manager registered.

#include <gtest/gtest.h>

#include "appserver/accounts/T_Accounts.h"
#include "appserver/accounts/R_Password.h"
#include "shell/startup/R_ShellRights.h"

namespace korvi {
namespace {

TEST(ShellRights, OwnSetGroupDefaultsAndUnregisteredRights) {
  TMemoryAccountStore store;
  CreateFirstAccounts(store, 1, "KORVI", "spravce", 46000);
  const std::uint32_t admin = MakeAccountID(1, "KORVI", "spravce");
  const std::uint32_t users = MakeAccountID(1, "KORVI", SystemGroupNames[sgUsers]);
  auto add = [&](const char* Name, std::vector<std::uint32_t> Groups, const std::string& Set) {
    TUserAccount u;
    u.LoginName = Name;
    u.UserID = MakeAccountID(1, "KORVI", Name);
    store.InsertUser(u);
    store.SetGroupsOf(u.UserID, Groups);
    store.WriteRights(u.UserID, Set);
    return u.UserID;
  };
  const std::uint32_t petr = add("petr", {}, "Tisk\\Mapa=True\n");
  const std::uint32_t eva = add("eva", {users}, "Tisk\\Export=False\n");
  const std::uint32_t orphan = MakeAccountID(1, "KORVI", "nikdo");

  auto registrations = [](const TShellRightAdder& Add) {
    Add("Tisk\\Mapa", "Tisk\\Mapa", sgUsers);
    Add("Tisk\\Export", "Tisk\\Export", sgUsers);
    Add("Sprava\\Zaloha", "Správa\\Záloha", sgAdministrators);
  };
  struct {
    std::uint32_t User;
    bool Updated;
    bool Map, Export, Backup, Unregistered;
  } cases[] = {
      // The administrator: every default through "Správci", and what no manager registered.
      {admin, true, true, true, true, true},
      // No group: only the own set's value.
      {petr, true, true, false, false, false},
      // A member of "Uživatelé": the group's defaults; an own "False" does not take a group's right.
      {eva, true, true, true, false, false},
      // A user the accounts do not know holds nothing.
      {orphan, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    auto rights = MakeRef<TShellRightsMgr>(1, "KORVI", registrations);
    EXPECT_EQ(rights->Update(c.User, store), c.Updated) << c.User;
    EXPECT_EQ(rights->HasRight("Tisk\\Mapa"), c.Map) << c.User;
    EXPECT_EQ(rights->HasRight("Tisk\\Export"), c.Export) << c.User;
    EXPECT_EQ(rights->HasRight("Sprava\\Zaloha"), c.Backup) << c.User;
    EXPECT_EQ(rights->HasRight("Neregistrovane\\Pravo"), c.Unregistered) << c.User;
  }
}

}  // namespace
}  // namespace korvi
