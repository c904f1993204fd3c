#include "appserver/server/S_AppServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

#include "appserver/accounts/T_JivAccounts.h"
#include "base/R_Log.h"
#include "engine/remote/nxrmServerHandler.h"
#include "engine/remote/transport/nxtrLocalSocket.h"
#include "engine/server/nxsrServerEngine.h"
#include "rtl/SysUtils.h"

// The in-process server: the engine and the application server in the client's own process,
// reached through the client's server-library entries. A unit of its own, apart from the request
// handling: it opens the account store over the engine's tables, which the request handling (and
// what links only that, such as its fuzz program) does not need.

namespace korvi {

namespace {

class TAppInProcServerTransport : public TnxPooledServerTransport {
public:
  ~TAppInProcServerTransport() override { Stop(); }
  // A connected pair: the server's end is served here, the client's end is answered.
  int Connect() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) return -1;
    ServeConnection(nxLocalChannel(fds[1], "in-process"));
    return fds[0];
  }
};

struct TAppInProcServer {
  std::unique_ptr<IAccountStore> Store;
  TnxServerEngine Engine;
  std::unique_ptr<TnxEngineCommandHandler> EngineHandler;
  std::unique_ptr<TAppServer> App;
  std::unique_ptr<TAppCommandHandler> Handler;
  TAppInProcServerTransport Transport;
  std::uint32_t Connector = 0;
  std::string EngineUser = "$fes52$";
  std::string EnginePassword;
};

std::mutex gAppInProcLock;
std::unique_ptr<TAppInProcServer> gAppInProc;
std::string gAppInProcFolder;
TAppServerSettings gAppInProcSettings;
std::function<std::unique_ptr<IAccountStore>()> gAppInProcStore;

std::uint16_t AppLibVersion() { return AppClientVersion; }

bool AppLibInit() {
  std::lock_guard<std::mutex> g(gAppInProcLock);
  if (gAppInProc) return true;
  try {
    auto s = std::make_unique<TAppInProcServer>();
    // Without a store of the caller's: the engine's tables beside the data folder, outside it.
    s->Store = gAppInProcStore ? gAppInProcStore() : TJivAccountStore::OpenFolder(gAppInProcFolder + ".korvi-app");
    CreateFirstAccounts(*s->Store, gAppInProcSettings.AppOwner, gAppInProcSettings.AppName, OsUserOfUid(::geteuid()),
                        Now());
    s->Engine.SetActive(true);
    s->EngineHandler = std::make_unique<TnxEngineCommandHandler>(&s->Engine, gAppInProcFolder);
    // The engine account of this process only, with a password made now: nothing fixed to guess.
    s->EnginePassword = AppServerRandomHex(24);
    s->EngineHandler->SetUsers({TnxServerUser{s->EngineUser, nxHashPassword(s->EnginePassword, 1000), ""}});
    TAppServerSettings settings = gAppInProcSettings;
    settings.DataFolder = gAppInProcFolder;
    s->App = std::make_unique<TAppServer>(settings, *s->Store);
    s->Handler = std::make_unique<TAppCommandHandler>(s->EngineHandler.get(), s->App.get(), ckInProcess);
    s->Transport.CommandHandler = s->Handler.get();
    s->Transport.WatchdogInterval = 0;
    s->Transport.Start();
    TAppInProcServerTransport* t = &s->Transport;
    s->Connector = AscRegisterInProcConnector([t] { return t->Connect(); });
    gAppInProc = std::move(s);
    return true;
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("Vestavěný server nelze spustit: ") + e.what());
    return false;
  }
}

bool AppLibTransportHandler(char* aText, int aSize) {
  std::lock_guard<std::mutex> g(gAppInProcLock);
  if (!gAppInProc || aSize < 12) return false;
  std::snprintf(aText, static_cast<std::size_t>(aSize), "%u", gAppInProc->Connector);
  return true;
}

bool AppLibEngineAccount(char* aUser, int aUserSize, char* aPassword, int aPasswordSize) {
  std::lock_guard<std::mutex> g(gAppInProcLock);
  if (!gAppInProc || aUserSize < 16 || aPasswordSize < 64) return false;
  std::snprintf(aUser, static_cast<std::size_t>(aUserSize), "%s", gAppInProc->EngineUser.c_str());
  std::snprintf(aPassword, static_cast<std::size_t>(aPasswordSize), "%s", gAppInProc->EnginePassword.c_str());
  return true;
}

void AppLibDone() {
  std::unique_ptr<TAppInProcServer> s;
  {
    std::lock_guard<std::mutex> g(gAppInProcLock);
    s = std::move(gAppInProc);
  }
  if (!s) return;
  AscUnregisterInProcConnector(s->Connector);
  s->Transport.Stop();
  s->Handler.reset();
  s->App.reset();
  s->EngineHandler.reset();
  s->Engine.SetActive(false);
}

const TAscServerLibrary kAppServerLibrary = [] {
  TAscServerLibrary l;
  l.Version = AppLibVersion;
  l.Init = AppLibInit;
  l.GetTransportHandler = AppLibTransportHandler;
  l.GetEngineAccount = AppLibEngineAccount;
  l.Done = AppLibDone;
  return l;
}();

}  // namespace

void InstallAppServerLibrary(const std::string& aDataFolder, TAppServerSettings aSettings,
                             std::function<std::unique_ptr<IAccountStore>()> aMakeStore) {
  {
    std::lock_guard<std::mutex> g(gAppInProcLock);
    gAppInProcFolder = aDataFolder;
    gAppInProcSettings = std::move(aSettings);
    gAppInProcStore = std::move(aMakeStore);
  }
  AscRegisterServerLibrary(&kAppServerLibrary);
}

TAppServer* InProcessAppServer() {
  std::lock_guard<std::mutex> g(gAppInProcLock);
  return gAppInProc ? gAppInProc->App.get() : nullptr;
}

}  // namespace korvi
