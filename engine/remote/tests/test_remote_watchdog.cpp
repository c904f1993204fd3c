// A server in this process, its watchdog and its limits: a client that vanishes without closing its
// session, or falls silent although it promised heartbeats, loses its sessions (and what they left
// open is rolled back by the engine); a client that closes properly leaves nothing behind.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "engine/remote/tests/RemoteKit.h"
#include "engine/server/tests/ServerKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

// Remembers its channels so that the test can cut them as a dying process would.
class TCuttableTransport : public TnxTlsTcpClientTransport {
public:
  using TnxTlsTcpClientTransport::TnxTlsTcpClientTransport;
  // The transport's threads connect through this class and its channels reach back into it:
  // they stop before its members go (also when a test leaves early).
  ~TCuttableTransport() override { Stop(); }
  std::unique_ptr<TnxChannel> Connect(std::uint32_t aTimeoutMs) override {
    auto inner = TnxTlsTcpClientTransport::Connect(aTimeoutMs);
    std::lock_guard<std::mutex> g(Lock);
    Channels.push_back(inner.get());
    struct TForward : TnxChannel {
      std::unique_ptr<TnxChannel> In;
      TCuttableTransport* Owner;
      ~TForward() override {
        std::lock_guard<std::mutex> g(Owner->Lock);
        std::erase(Owner->Channels, In.get());
      }
      bool ReadExact(void* b, std::size_t n, std::uint32_t t) override { return In->ReadExact(b, n, t); }
      bool WriteAll(const void* b, std::size_t n) override { return In->WriteAll(b, n); }
      void ForceDisconnect() override { In->ForceDisconnect(); }
      std::string RemoteAddress() override { return In->RemoteAddress(); }
    };
    auto f = std::make_unique<TForward>();
    f->In = std::move(inner);
    f->Owner = this;
    return f;
  }
  void CutAll() {
    std::lock_guard<std::mutex> g(Lock);
    for (TnxChannel* c : Channels) c->ForceDisconnect();
  }
  std::mutex Lock;
  std::vector<TnxChannel*> Channels;
};

class InProcessServer : public ::testing::Test {
protected:
  void SetUp() override {
    Handler = std::make_unique<TnxEngineCommandHandler>(E.Engine.get(), Folder.Path);
    // A database is a folder inside the data folder, never the data folder itself.
    std::filesystem::create_directories(Folder.File("db"));
    Handler->SetUsers({TnxServerUser{kUser, nxHashPassword(kPassword, 2000), ""}});
    nxTlsEnsureCertificate(Folder.File("s.crt"), Folder.File("s.key"), "test");
    Server.CertFile = Folder.File("s.crt");
    Server.KeyFile = Folder.File("s.key");
    Server.Port = 0;
    Server.WatchdogInterval = 100;
    Server.LostConnectionTimeout = 300;
    Server.CommandHandler = Handler.get();
    Server.Open();
  }
  void TearDown() override { Server.Close(); }
  bool WaitFor(const std::function<bool()>& aDone, int aMs = 5000) {
    for (int i = 0; i < aMs / 20; ++i) {
      if (aDone()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return aDone();
  }
  TEngine E;
  TTempFolder Folder;
  std::unique_ptr<TnxEngineCommandHandler> Handler;
  TnxTlsTcpServerTransport Server;
};

}  // namespace

TEST_F(InProcessServer, WatchdogFreesTheSessionsOfVanishedClients) {
  std::string fp = nxTlsCertificateFingerprint(Server.CertFile);
  struct Case {
    const char* Name;
    std::uint32_t Heartbeat;
    bool Cut;  // cut the connections, or only stop the heartbeats
  } cases[] = {{"connections cut, no heartbeat", 0, true}, {"heartbeats stop on open connections", 100, false}};
  for (const Case& c : cases) {
    auto t = std::make_unique<TCuttableTransport>("127.0.0.1", Server.BoundPort(), TnxTlsClientTrust{"", fp});
    t->HeartbeatInterval = c.Heartbeat;
    TnxRemoteServerEngine engine;
    engine.SetTransport(t.get());
    TnxAbstractSession* s = nullptr;
    ASSERT_EQ(engine.SessionOpen(s, kUser, kPassword, "", 10000), 0u) << c.Name;
    ASSERT_EQ(Handler->SessionCount(), 1u) << c.Name;
    // A transaction left open by the vanished client must not hold its locks for ever.
    TnxAbstractDatabase* db = nullptr;
    ASSERT_EQ(s->DatabaseOpen(db, "Path", "db", nullptr, omReadWrite, smShared, 10000), 0u);
    ASSERT_EQ(db->TransactionStart(true, false), 0u);
    if (c.Cut) {
      t->CutAll();
    } else {
      // Silence: the heartbeat thread ends and nothing more is sent, the connections stay open.
      t->Stop();
    }
    EXPECT_TRUE(WaitFor([&] { return Handler->SessionCount() == 0; })) << c.Name;
    EXPECT_TRUE(WaitFor([&] { return Server.RemoteTransportCount() == 0; })) << c.Name;
    // The client's objects go without hanging; their requests find no server session.
    TnxAbstractServerObject::Free(s);
    engine.SetActive(false);
  }
}

TEST_F(InProcessServer, AProperCloseLeavesNothingBehind) {
  std::string fp = nxTlsCertificateFingerprint(Server.CertFile);
  TnxTlsTcpClientTransport t("127.0.0.1", Server.BoundPort(), TnxTlsClientTrust{"", fp});
  TnxRemoteServerEngine engine;
  engine.SetTransport(&t);
  for (int round = 0; round < 3; ++round) {
    TnxAbstractSession* s = nullptr;
    ASSERT_EQ(engine.SessionOpen(s, kUser, kPassword, "", 10000), 0u);
    TnxAbstractDatabase* db = nullptr;
    ASSERT_EQ(s->DatabaseOpen(db, "Path", "db", nullptr, omReadWrite, smShared, 10000), 0u);
    TnxAbstractServerObject::Free(s);
    EXPECT_TRUE(WaitFor([&] { return Handler->SessionCount() == 0; })) << round;
  }
  engine.SetActive(false);
  t.Stop();
  EXPECT_TRUE(WaitFor([&] { return Server.ConnectionCount() == 0 && Server.RemoteTransportCount() == 0; }));
}

TEST_F(InProcessServer, PathsOutsideTheDataFolderAreRefused) {
  std::string fp = nxTlsCertificateFingerprint(Server.CertFile);
  TRemoteClient client(Server.BoundPort(), fp);
  ASSERT_EQ(client.Login(), 0u);
  std::filesystem::create_directories(Folder.Path + "/uvnitr");
  struct Case {
    std::string Path;
    TnxErrorCode Want;
  } cases[] = {{"uvnitr", 0}, {Folder.Path + "/uvnitr", 0}, {"..", DBIERR_UNKNOWNDB}, {"/etc", DBIERR_UNKNOWNDB},
               {"uvnitr/../../", DBIERR_UNKNOWNDB}};
  for (const Case& c : cases) {
    TnxAbstractDatabase* db = nullptr;
    EXPECT_EQ(client.Session->DatabaseOpen(db, "Path", c.Path, nullptr, omReadOnly, smShared, 10000), c.Want) << c.Path;
    if (db) TnxAbstractServerObject::Free(db);
  }
  // Aliases name the server's folders: a client may not set them.
  EXPECT_EQ(client.Session->AliasAdd("Venku", "/tmp", false), DBIERR_NX_CAPABILITY);
}

TEST_F(InProcessServer, HashedPasswordsNeedTheTransportsOwnMarker) {
  Handler->SetUsers({TnxServerUser{"app", nxHashPassword("tajné", 2000), "tajné"},
                     TnxServerUser{"plain", nxHashPassword("tajné", 2000), ""}});
  std::string fp = nxTlsCertificateFingerprint(Server.CertFile);
  TnxTlsTcpClientTransport t("127.0.0.1", Server.BoundPort(), TnxTlsClientTrust{"", fp});
  t.Start();
  std::uint32_t marker = t.TransportMarker();
  ASSERT_NE(marker, 0u);
  TnxRemoteServerEngine engine;
  engine.SetTransport(&t);
  struct Case {
    std::string User, Password;
    TnxErrorCode Want;
  } cases[] = {
      {"app", nxMD5Hex(std::to_string(marker) + "tajné"), 0},
      {"app", nxMD5Hex(std::to_string(marker + 1) + "tajné"), DBIERR_INVALIDUSRPASS},
      {"app", "tajné", 0},
      // Without a secret in the settings the hashed form is not accepted.
      {"plain", nxMD5Hex(std::to_string(marker) + "tajné"), DBIERR_INVALIDUSRPASS},
  };
  for (const Case& c : cases) {
    TnxAbstractSession* s = nullptr;
    EXPECT_EQ(engine.SessionOpen(s, c.User, c.Password, "", 10000), c.Want) << c.User << " " << c.Password;
    if (s) TnxAbstractServerObject::Free(s);
  }
  // Markers are random, not counted: two transports get unrelated ones.
  TnxTlsTcpClientTransport other("127.0.0.1", Server.BoundPort(), TnxTlsClientTrust{"", fp});
  other.Start();
  EXPECT_NE(other.TransportMarker(), marker);
  EXPECT_NE(other.TransportMarker(), marker + 1);
  engine.SetActive(false);
}

TEST_F(InProcessServer, ConnectionsOverTheLimitAreTurnedAway) {
  Server.Close();
  Server.MaxConnections = 2;
  Server.Open();
  std::string fp = nxTlsCertificateFingerprint(Server.CertFile);
  // Both places held by clients that logged in (one connection each).
  auto a = std::make_unique<TRemoteClient>(Server.BoundPort(), fp);
  TRemoteClient b(Server.BoundPort(), fp);
  ASSERT_EQ(a->Login(), 0u);
  ASSERT_EQ(b.Login(), 0u);
  EXPECT_TRUE(WaitFor([&] { return Server.ConnectionCount() == 2; }));
  TnxTlsTcpClientTransport t("127.0.0.1", Server.BoundPort(), TnxTlsClientTrust{"", fp});
  EXPECT_THROW(t.Connect(3000), EnxTransportException);
  // A place that frees up is taken again.
  a.reset();
  EXPECT_TRUE(WaitFor([&] { return Server.ConnectionCount() == 1; }));
  EXPECT_NO_THROW(t.Connect(3000));
}

TEST_F(InProcessServer, GuessingPasswordsEndsTheClientsTransport) {
  std::string fp = nxTlsCertificateFingerprint(Server.CertFile);
  TnxTlsTcpClientTransport t("127.0.0.1", Server.BoundPort(), TnxTlsClientTrust{"", fp});
  t.HeartbeatInterval = 0;
  t.Start();
  std::uint32_t version = 0, session = 0;
  for (std::uint32_t i = 1; i < Server.MaxFailedLogins; ++i)
    EXPECT_EQ(t.EstablishConnection(kUser, "hádám " + std::to_string(i), 10000, 45015, version, session),
              DBIERR_INVALIDUSRPASS) << i;
  EXPECT_EQ(t.EstablishConnection(kUser, "hádám naposledy", 10000, 45015, version, session), DBIERR_INVALIDUSRPASS);
  // The transport is gone on the server: even the right password needs a new handshake now.
  EXPECT_TRUE(WaitFor([&] { return Server.RemoteTransportCount() == 0; }));
  EXPECT_NE(t.EstablishConnection(kUser, kPassword, 10000, 45015, version, session), 0u);
  t.Stop();
  t.Start();
  EXPECT_EQ(t.EstablishConnection(kUser, kPassword, 10000, 45015, version, session), 0u);
  t.TerminateConnection(session);
}
