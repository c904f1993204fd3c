// The logged-in user's rights as the program checks them: the user's own set, the sets of the
// user's groups over the defaults of the system groups, and rights no manager registered.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "appserver/accounts/T_Accounts.h"
#include "appserver/accounts/R_Password.h"
#include "appserver/client/M_Asc.h"
#include "appserver/server/S_AppServer.h"
#include "rtl/SysUtils.h"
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

// "Automaticky přidělit nově vzniklé právo" as stored: a right missing from the user's own set
// follows it ("Ano" grants it), a right the set names keeps its value.
TEST(ShellRights, ARightMissingFromTheUsersSetFollowsTheStoredAutomaticGranting) {
  TMemoryAccountStore store;
  CreateFirstAccounts(store, 1, "KORVI", "spravce", 46000);
  TUserAccount u;
  u.LoginName = "petr";
  u.UserID = MakeAccountID(1, "KORVI", "petr");
  store.InsertUser(u);
  store.WriteRights(u.UserID, "Tisk\\Mapa=False\n");
  auto registrations = [](const TShellRightAdder& Add) {
    Add("Tisk\\Mapa", "Tisk\\Mapa", sgUsers);
    Add("Tisk\\Export", "Tisk\\Export", sgUsers);
  };
  for (const char* stored : {"", "Ne", "Ano"}) {
    if (*stored) store.PutKeyValue(AnsiUpperCase("KORVI\\AutoGainRights"), stored);
    auto rights = MakeRef<TShellRightsMgr>(1, "KORVI", registrations);
    ASSERT_TRUE(rights->Update(u.UserID, store)) << stored;
    EXPECT_FALSE(rights->HasRight("Tisk\\Mapa")) << stored;
    EXPECT_EQ(rights->HasRight("Tisk\\Export"), std::string(stored) == "Ano") << stored;
  }
}

// With a server elsewhere the program reads the user's sets from the server (request 4228) and
// judges them as it judges a store in reach: the same answers as above, and nothing held for a
// user the server did not log in.
TEST(ShellRights, TheSetsOfAServerElsewhereGiveTheSameAnswers) {
  char tmpl[] = "/tmp/korvi-shellrights-XXXXXX";
  const std::string folder = mkdtemp(tmpl);
  auto makeStore = [] {
    auto store = std::make_unique<TMemoryAccountStore>();
    CreateFirstAccounts(*store, 1, "KORVI", "spravce", 46000);
    const std::uint32_t users = MakeAccountID(1, "KORVI", SystemGroupNames[sgUsers]);
    auto add = [&](const char* Name, std::vector<std::uint32_t> Groups, const char* Set) {
      const std::uint32_t id = MakeAccountID(1, "KORVI", Name);
      TUserAccount u;
      if (!store->FindUser(id, u)) {
        u.LoginName = Name;
        u.UserID = id;
        store->InsertUser(u);
      }
      u.SystemLogin = false;
      u.HPassword = MovedPasswordMarker();
      store->UpdateUser(u);
      if (Set) store->WriteRights(id, Set);
      if (!Groups.empty()) store->SetGroupsOf(id, Groups);
      TUserSecret sec;
      sec.UserID = id;
      sec.Hash = ScryptHash("Heslo-1", TScryptParams{1024, 8, 1});
      store->PutSecret(sec);
    };
    add("spravce", {}, nullptr);
    add("petr", {}, "Tisk\\Mapa=True\n");
    add("eva", {users}, "Tisk\\Export=False\n");
    return store;
  };
  TAppServerSettings settings;
  settings.AppName = "KORVI";
  InstallAppServerLibrary(folder, settings, [&] { return std::unique_ptr<IAccountStore>(makeStore()); });
  auto registrations = [](const TShellRightAdder& Add) {
    Add("Tisk\\Mapa", "Tisk\\Mapa", sgUsers);
    Add("Tisk\\Export", "Tisk\\Export", sgUsers);
    Add("Sprava\\Zaloha", "Správa\\Záloha", sgAdministrators);
  };
  struct {
    const char* Name;
    bool Map, Export, Backup, Unregistered;
  } cases[] = {{"spravce", true, true, true, true}, {"petr", true, false, false, false}, {"eva", true, true, false, false}};
  for (const auto& c : cases) {
    TAsc asc;
    std::string error;
    ASSERT_TRUE(asc.Connect(apMap, "applic", "local", "<dll>", 0, "KORVI", "", error)) << error;
    const std::uint32_t id = MakeAccountID(1, "KORVI", c.Name);
    auto rights = MakeRef<TShellRightsMgr>(1, "KORVI", registrations);
    // Not logged in: the server hands out nothing, and nothing is held.
    EXPECT_FALSE(rights->Update(id, asc)) << c.Name;
    EXPECT_FALSE(rights->HasRight("Tisk\\Mapa")) << c.Name;
    std::uint32_t user = 0;
    std::uint8_t type = 0;
    bool change = false;
    ASSERT_TRUE(asc.Login(c.Name, "Heslo-1", "", user, type, error, change)) << error;
    EXPECT_TRUE(rights->Update(id, asc)) << c.Name;
    EXPECT_EQ(rights->HasRight("Tisk\\Mapa"), c.Map) << c.Name;
    EXPECT_EQ(rights->HasRight("Tisk\\Export"), c.Export) << c.Name;
    EXPECT_EQ(rights->HasRight("Sprava\\Zaloha"), c.Backup) << c.Name;
    EXPECT_EQ(rights->HasRight("Neregistrovane\\Pravo"), c.Unregistered) << c.Name;
    asc.Disconnect();
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

}  // namespace
}  // namespace korvi
