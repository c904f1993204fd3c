// Speed of the application server: a request round trip of the client (the server's time, 4114)
// over each channel (in-process, the Unix socket, TLS on loopback) against a bare echo handler on
// the same channel and transport, and HasRight over 2 000 registered rights.

#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "appserver/accounts/R_Password.h"
#include "appserver/client/M_Asc.h"
#include "appserver/rights/T_Rights.h"
#include "appserver/server/S_AppServer.h"
#include "engine/remote/nxrmServerHandler.h"
#include "engine/remote/transport/nxtrLocalSocket.h"
#include "engine/remote/transport/nxtrTlsTcp.h"
#include "engine/server/nxsrServerEngine.h"

using namespace korvi;

namespace {

constexpr const char* kBenchEngineUser = "$bpu21$";
constexpr const char* kBenchEnginePassword = "bench-motor";
constexpr const char* kBenchUserPassword = "bench-heslo";

// The server asks for a log-in before it answers: a user with a password, for every channel.
void BenchAddUser(IAccountStore& aStore) {
  TUserAccount u;
  u.LoginName = "bench";
  u.UserID = MakeAccountID(1, "KORVI", "bench");
  u.HPassword = MovedPasswordMarker();
  aStore.InsertUser(u);
  TUserSecret s;
  s.UserID = u.UserID;
  s.Hash = ScryptHash(kBenchUserPassword, TScryptParams{1024, 8, 1});
  aStore.PutSecret(s);
}

std::string BenchFolder() {
  std::string t = (std::filesystem::temp_directory_path() / "korvi-bench-app-XXXXXX").string();
  if (!mkdtemp(t.data())) std::abort();
  return t;
}

void BenchQtCore() {
  static int argc = 1;
  static char name[] = "bench_appserver";
  static char* argv[] = {name, nullptr};
  // Made once and never freed: Qt's own globals are gone by the time statics are destroyed.
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// Answers every request with its own body: the channel's own cost.
class TBenchEcho : public TnxBaseCommandHandler {
public:
  TnxErrorCode bchAddSession(const TnxLoginInfo&, std::uint32_t& aID, std::uint32_t& aVersion) override {
    aID = 1;
    aVersion = nxServerVersion;
    return 0;
  }
  TnxErrorCode bchRemoveSession(std::uint32_t) override { return 0; }
  void bchProcessMessage(const TnxDataMessage& m) override {
    nxTransportReply(m.dmMsg, 0, m.dmData.data(), m.dmData.size());
  }
};

// The in-process medium: a socket pair per connection, the server's end served at once.
class TBenchPairServer : public TnxPooledServerTransport {
public:
  ~TBenchPairServer() override { Stop(); }
  int Connect() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) std::abort();
    ServeConnection(nxLocalChannel(fds[1], "in-process"));
    return fds[0];
  }
};

class TBenchPairClient : public TnxPooledClientTransport {
public:
  explicit TBenchPairClient(TBenchPairServer* aServer) : FServer(aServer) {}
  ~TBenchPairClient() override { Stop(); }
  std::unique_ptr<TnxChannel> Connect(std::uint32_t) override { return nxLocalChannel(FServer->Connect(), "pair"); }

private:
  TBenchPairServer* FServer;
};

enum TBenchChannel { bcInProcess = 0, bcLocal = 1, bcTls = 2 };

// One channel with two servers on it: the bare echo and korvi-server's handler with the
// application server; a raw client of the echo and an application-server client.
struct TBenchWorld {
  explicit TBenchWorld(TBenchChannel aChannel) {
    BenchQtCore();
    Engine.SetActive(true);
    EngineHandler = std::make_unique<TnxEngineCommandHandler>(&Engine, Folder);
    EngineHandler->SetUsers({TnxServerUser{kBenchEngineUser, nxHashPassword(kBenchEnginePassword, 1000), ""}});
    CreateFirstAccounts(Store, 1, "KORVI", OsUserOfUid(::geteuid()), 46000);
    BenchAddUser(Store);
    TAppServerSettings s;
    App = std::make_unique<TAppServer>(s, Store);
    Asc = std::make_unique<TAsc>();
    Asc->RemoteSettings.EnginePassword = kBenchEnginePassword;
    std::string error;
    bool ok = false;
    if (aChannel == bcInProcess) {
      InstallAppServerLibrary(Folder, s, [] {
        auto store = std::make_unique<TMemoryAccountStore>();
        CreateFirstAccounts(*store, 1, "KORVI", OsUserOfUid(::geteuid()), 46000);
        BenchAddUser(*store);
        return store;
      });
      ok = Asc->Connect(apMap, "applic", "", "<dll>", 0, "KORVI", "", error);
      EchoServer = std::make_unique<TBenchPairServer>();
      EchoServer->CommandHandler = &Echo;
      EchoServer->WatchdogInterval = 0;
      EchoServer->Start();
      EchoClient = std::make_unique<TBenchPairClient>(static_cast<TBenchPairServer*>(EchoServer.get()));
    } else if (aChannel == bcLocal) {
      Handler = std::make_unique<TAppCommandHandler>(EngineHandler.get(), App.get(), ckLocalSocket);
      auto server = std::make_unique<TnxLocalServerTransport>();
      server->SocketPath = Folder + "/s/app.sock";
      server->CommandHandler = Handler.get();
      server->Open();
      AppServer = std::move(server);
      ok = Asc->Connect(apMap, "applic", "", "unix:" + Folder + "/s/app.sock", 0, "KORVI", "", error);
      auto echo = std::make_unique<TnxLocalServerTransport>();
      echo->SocketPath = Folder + "/e/echo.sock";
      echo->CommandHandler = &Echo;
      echo->Open();
      EchoServer = std::move(echo);
      EchoClient = std::make_unique<TnxLocalClientTransport>(Folder + "/e/echo.sock");
    } else {
      nxTlsEnsureCertificate(Folder + "/s.crt", Folder + "/s.key", "bench");
      std::string fingerprint = nxTlsCertificateFingerprint(Folder + "/s.crt");
      Handler = std::make_unique<TAppCommandHandler>(EngineHandler.get(), App.get(), ckTls);
      auto server = std::make_unique<TnxTlsTcpServerTransport>();
      server->CertFile = Folder + "/s.crt";
      server->KeyFile = Folder + "/s.key";
      server->Port = 0;
      server->CommandHandler = Handler.get();
      server->Open();
      std::uint16_t port = server->BoundPort();
      AppServer = std::move(server);
      Asc->RemoteSettings.Fingerprint = fingerprint;
      ok = Asc->Connect(apMap, "applic", "", "127.0.0.1", port, "KORVI", "", error);
      auto echo = std::make_unique<TnxTlsTcpServerTransport>();
      echo->CertFile = Folder + "/s.crt";
      echo->KeyFile = Folder + "/s.key";
      echo->Port = 0;
      echo->CommandHandler = &Echo;
      echo->Open();
      port = echo->BoundPort();
      EchoServer = std::move(echo);
      EchoClient = std::make_unique<TnxTlsTcpClientTransport>("127.0.0.1", port, TnxTlsClientTrust{"", fingerprint});
    }
    std::uint32_t user = 0;
    std::uint8_t type = 0;
    bool change = false;
    if (ok) ok = Asc->Login("bench", kBenchUserPassword, "", user, type, error, change);
    if (!ok) {
      std::fprintf(stderr, "bench_appserver: %s\n", error.c_str());
      std::abort();
    }
    Asc->MsgTimer().stop();
    EchoClient->HeartbeatInterval = 0;
    EchoClient->Start();
    std::uint32_t version = 0;
    if (EchoClient->EstablishConnection("bench", "bench", 10000, nxServerVersion, version, EchoSession) != 0)
      std::abort();
  }
  ~TBenchWorld() {
    Asc.reset();
    EchoClient->Stop();
    EchoClient.reset();
    EchoServer.reset();  // the listening transports close in their destructors
    AppServer.reset();
    Engine.SetActive(false);
    std::filesystem::remove_all(Folder);
  }
  std::string Folder = BenchFolder();
  TnxServerEngine Engine;
  std::unique_ptr<TnxEngineCommandHandler> EngineHandler;
  TMemoryAccountStore Store;
  std::unique_ptr<TAppServer> App;
  std::unique_ptr<TAppCommandHandler> Handler;
  std::unique_ptr<TnxPooledServerTransport> AppServer;
  std::unique_ptr<TAsc> Asc;
  TBenchEcho Echo;
  std::unique_ptr<TnxPooledServerTransport> EchoServer;
  std::unique_ptr<TnxPooledClientTransport> EchoClient;
  std::uint32_t EchoSession = 0;
};

void BM_AppServerTime(benchmark::State& state) {
  TBenchWorld w(static_cast<TBenchChannel>(state.range(0)));
  for (auto _ : state) {
    TDateTime t = w.Asc->ServerTime();
    if (t == 0) state.SkipWithError("the request failed");
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_AppServerTime)->ArgName("channel")->Arg(bcInProcess)->Arg(bcLocal)->Arg(bcTls)->UseRealTime();

void BM_BareEcho(benchmark::State& state) {
  TBenchWorld w(static_cast<TBenchChannel>(state.range(0)));
  // The size of the server's time reply.
  std::vector<std::uint8_t> body(23, 'x');
  for (auto _ : state) {
    bool ok = false;
    w.EchoClient->Request(w.EchoSession, 0, ascreq::ServerTime, 10000, body.data(), body.size(),
                          [&](std::uint32_t, TnxErrorCode e, const std::uint8_t*, std::size_t n) { ok = e == 0 && n == 23; });
    if (!ok) state.SkipWithError("the echo failed");
  }
}
BENCHMARK(BM_BareEcho)->ArgName("channel")->Arg(bcInProcess)->Arg(bcLocal)->Arg(bcTls)->UseRealTime();

// ---- Rights -------------------------------------------------------------------------------------

struct TBenchRightsSource : IRightsSource {
  bool ReadSet(std::uint32_t aID, TRightsObject& aSet) override {
    aSet.SetText(aID == 1 ? User : Group);
    return true;
  }
  bool ReadGroups(std::uint32_t, std::vector<std::uint32_t>& aGroups) override {
    aGroups = {2, 3};
    return true;
  }
  std::string User, Group;
};

std::string BenchRightKey(int i) {
  return "Modul" + std::to_string(i % 40) + "\\Akce" + std::to_string(i / 40) + "\\Pravo" + std::to_string(i);
}

struct TBenchRights {
  TBenchRights() {
    Mgr.OnRegister = [](IRightsRegistry& r) {
      for (int i = 0; i < 2000; ++i)
        r.RegisterRight(BenchRightKey(i), "Modul\\Akce\\Právo", static_cast<TSystemGroup>(i % 3));
    };
    Mgr.DoRegisterRights();
    for (int i = 0; i < 2000; ++i) {
      Src.User += BenchRightKey(i) + (i % 7 == 0 ? "=True\r\n" : "=False\r\n");
      Src.Group += BenchRightKey(i) + (i % 5 == 0 ? "=True\r\n" : "=False\r\n");
    }
    Mgr.Update(1, Src, 46000);
  }
  TRightsMgr Mgr{1, "KORVI"};
  TBenchRightsSource Src;
};

void BM_HasRight(benchmark::State& state) {
  TBenchRights r;
  std::vector<std::string> keys;
  for (int i = 0; i < 2000; ++i) keys.push_back(BenchRightKey((i * 7919) % 2000));
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(r.Mgr.HasRight(keys[k]));
    if (++k == keys.size()) k = 0;
  }
}
BENCHMARK(BM_HasRight);

void BM_HasRightCached(benchmark::State& state) {
  TBenchRights r;
  TRightCache cache;
  std::string key = BenchRightKey(1234);
  for (auto _ : state) benchmark::DoNotOptimize(r.Mgr.HasRight(key, cache));
}
BENCHMARK(BM_HasRightCached);

void BM_RightsUpdate(benchmark::State& state) {
  TBenchRights r;
  for (auto _ : state) r.Mgr.Update(1, r.Src, 46000);
}
BENCHMARK(BM_RightsUpdate)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
