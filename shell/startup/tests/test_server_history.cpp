// The record history's question to the main synchronisation server, as the program's tables ask
// it through the registered application-server client: the server's answer reaches the dialog
// whole (here its refusal: this server serves no synchronisation project), and a client without
// such a server says so instead of answering with no lines.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "appserver/accounts/R_Password.h"
#include "appserver/accounts/T_Accounts.h"
#include "appserver/client/M_Asc.h"
#include "appserver/server/S_AppServer.h"
#include "dbaccess/tables/S_ArchiveFile.h"
#include "shell/startup/MapInterface.h"

namespace korvi {
namespace {

TEST(ServerHistory, TheServersAnswerReachesTheTablesAndAClientWithoutOneSaysSo) {
  // The interface's own answer: no synchronisation server behind it.
  class TNoSync : public virtual IAsc, public virtual TInterfacedObject {
  public:
    std::uint32_t AppOwner() override { return 1; }
    std::string AppName() override { return "KORVI"; }
    std::string CfgDbName() override { return {}; }
    TDateTime ServerTime() override { return 0; }
    std::string GetDbProxy(TAscLayerType) override { return {}; }
    std::string GetAppModuleProxy(int) override { return {}; }
    bool GetEnabledModule(int) override { return true; }
    TMapRectF WorkingRect() override { return {}; }
    void SetReceiveMessage(int, std::function<void()>) override {}
  };
  const std::vector<TGrfIdt> idts{TGrfIdt::Make(1, 30, 0, 7)};
  std::vector<TArchiveDbHistoryRec> lines(1);
  std::string error;
  EXPECT_FALSE(MakeRef<TNoSync>()->SyncDbHistory(idts, "KORVI_STR", lines, error));
  EXPECT_EQ(error, "Archiv hlavního synchronizačního serveru není k dispozici.");

  // The program's client, logged in to a server in the process.
  char tmpl[] = "/tmp/korvi-serverhistory-XXXXXX";
  const std::string folder = mkdtemp(tmpl);
  TAppServerSettings settings;
  settings.AppName = "KORVI";
  InstallAppServerLibrary(folder, settings, [] {
    auto store = std::make_unique<TMemoryAccountStore>();
    CreateFirstAccounts(*store, 1, "KORVI", "spravce", 46000);
    const std::uint32_t id = MakeAccountID(1, "KORVI", "spravce");
    TUserAccount u;
    EXPECT_TRUE(store->FindUser(id, u));
    u.SystemLogin = false;
    u.HPassword = MovedPasswordMarker();
    store->UpdateUser(u);
    TUserSecret sec;
    sec.UserID = id;
    sec.Hash = ScryptHash("Heslo-1", TScryptParams{1024, 8, 1});
    store->PutSecret(sec);
    return std::unique_ptr<IAccountStore>(std::move(store));
  });
  auto client = MakeRef<TAscRef>();
  ASSERT_TRUE(client->Asc().Connect(apMap, "applic", "local", "<dll>", 0, "KORVI", "", error)) << error;
  std::uint32_t user = 0;
  std::uint8_t type = 0;
  bool change = false;
  ASSERT_TRUE(client->Asc().Login("spravce", "Heslo-1", "", user, type, error, change)) << error;
  auto reg = MakeRef<TMapInterface>();
  SetMapInterface(reg);
  reg->Set(msASC, client);
  Ref<IAsc> asc = TablesASC();
  ASSERT_TRUE(asc);
  error.clear();
  lines.assign(2, TArchiveDbHistoryRec{});
  EXPECT_FALSE(asc->SyncDbHistory(idts, "KORVI_STR", lines, error));
  EXPECT_EQ(error, "Projekt synchronizace nenalezen");
  SetMapInterface(nullptr);
  client->Asc().Disconnect();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

}  // namespace
}  // namespace korvi
