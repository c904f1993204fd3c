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
#include "engine/sqlbuilder/nxsqlCompile.h"
#include "engine/sqlrun/nxsqlEngine.h"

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
    Server.MinHeartbeatInterval = 100;
    Server.CommandHandler = Handler.get();
    Server.Open();
  }
  void TearDown() override { Server.Close(); }
  // Waits until aDone holds, aMs at most; the default only bounds a hang on a loaded machine.
  bool WaitFor(const std::function<bool()>& aDone, int aMs = 30000) {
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

// The same server with the SQL engine joined, for statements that run long.
class InProcessSqlServer : public InProcessServer {
protected:
  void SetUp() override {
    nxSqlInstallBuilder();
    E.Engine->SetActive(false);
    E.Engine->SetSqlEngine(&Sql);
    E.Engine->SetActive(true);
    InProcessServer::SetUp();
  }
  void TearDown() override {
    InProcessServer::TearDown();
    Handler.reset();  // its sessions belong to the engine
    E.Engine->SetActive(false);
    E.Engine->SetSqlEngine(nullptr);
  }
  // A client of its own (its connections can be cut), logged in, with the data folder open.
  // Its heartbeat of a second lets the server find it gone within two seconds of its vanishing,
  // while a loaded machine (a sanitizer build beside other tests) that stalls the heartbeat
  // thread for a few hundred milliseconds does not fail a client that is still there.
  struct TClient {
    std::unique_ptr<TCuttableTransport> Transport;
    std::unique_ptr<TnxRemoteServerEngine> Engine = std::make_unique<TnxRemoteServerEngine>();
    TnxAbstractSession* Session = nullptr;
    TnxAbstractDatabase* Db = nullptr;
    ~TClient() {
      if (Session) TnxAbstractServerObject::Free(Session);
      Engine->SetActive(false);
      Transport->Stop();
    }
  };
  std::unique_ptr<TClient> Connect() {
    auto c = std::make_unique<TClient>();
    c->Transport = std::make_unique<TCuttableTransport>("127.0.0.1", Server.BoundPort(),
                                                        TnxTlsClientTrust{"", nxTlsCertificateFingerprint(Server.CertFile)});
    c->Transport->HeartbeatInterval = 1000;
    c->Engine->SetTransport(c->Transport.get());
    EXPECT_EQ(c->Engine->SessionOpen(c->Session, kUser, kPassword, "", 60000), 0u);
    if (c->Session) {
      EXPECT_EQ(c->Session->DatabaseOpen(c->Db, "Path", "db", nullptr, omReadWrite, smShared, 60000), 0u);
    }
    return c;
  }
  // Runs SQL text on the client's database (a time-out of aTimeout ms on the server); aPrepared
  // is called between the preparation and the execution.
  static TnxErrorCode Sql_(TClient& aClient, const std::u16string& aText, std::uint32_t aTimeout = 10000,
                           const std::function<void()>& aPrepared = nullptr) {
    return RunSql(aClient.Db, aText, aTimeout, aPrepared);
  }
  // A table of 2 048 rows, over which a join of four copies runs for hours unless it is cancelled.
  void MakeRows(TClient& aClient) {
    ASSERT_EQ(Sql_(aClient, u"CREATE TABLE Rady (Id INTEGER, Nazev VARCHAR(20))"), 0u) << LastMessage();
    ASSERT_EQ(Sql_(aClient, u"INSERT INTO Rady VALUES (1, 'lipa'), (2, 'buk'), (3, 'dub'), (4, 'jasan')"), 0u);
    for (int i = 0; i < 9; ++i)
      ASSERT_EQ(Sql_(aClient, u"INSERT INTO Rady SELECT Id + (SELECT MAX(Id) FROM Rady), Nazev FROM Rady"), 0u);
  }
  // Starts the long statement on its own thread and returns once the server runs it.
  // The client vanishes as a killed process does: its connections end, its heartbeats stop. A
  // connection whose request the server is still serving is not read meanwhile, so only the
  // missing heartbeats tell the server.
  static void Vanish(TClient& aClient) {
    aClient.Transport->CutAll();
    aClient.Transport->Stop();
  }
  std::thread StartLongStatement(TClient& aClient) {
    auto prepared = std::make_shared<std::atomic<bool>>(false);
    std::thread t([&aClient, prepared] {
      Sql_(aClient, u"SELECT COUNT(*) FROM Rady a, Rady b, Rady c, Rady d WHERE a.Id + b.Id + c.Id + d.Id < 0", 60000,
           [prepared] { *prepared = true; });
    });
    EXPECT_TRUE(WaitFor([&] { return prepared->load() && Handler->RunningRequests() == 1; }));
    return t;
  }
  TnxSqlEngine Sql;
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

// Clients are told the server's paths relative to its data folder (the form they may name a
// database by), never where the server keeps its files.
TEST_F(InProcessServer, PathsAreAnsweredRelativeToTheDataFolder) {
  ASSERT_EQ(Handler->AddAlias("Data", "db"), 0u);
  std::string fp = nxTlsCertificateFingerprint(Server.CertFile);
  TRemoteClient client(Server.BoundPort(), fp);
  ASSERT_EQ(client.Login(), 0u);
  std::string path;
  ASSERT_EQ(client.Session->AliasGetPath("Data", path), 0u);
  EXPECT_EQ(path.rfind("db", 0), 0u) << path;
  EXPECT_EQ(path.find(Folder.Path), std::string::npos) << path;
  std::vector<TnxAliasDescriptor> aliases;
  ASSERT_EQ(client.Session->AliasGetList(aliases), 0u);
  bool seen = false;
  for (const TnxAliasDescriptor& a : aliases) {
    EXPECT_EQ(a.adPath.find(Folder.Path), std::string::npos) << a.adAlias << " " << a.adPath;
    seen |= a.adAlias == "Data";
  }
  EXPECT_TRUE(seen);
  TnxAbstractDatabase* db = nullptr;
  ASSERT_EQ(client.Session->DatabaseOpen(db, "Path", Folder.File("db"), nullptr, omReadOnly, smShared, 10000), 0u);
  ASSERT_EQ(db->GetPath(path), 0u);
  EXPECT_EQ(path.rfind("db", 0), 0u) << path;
  TnxAbstractServerObject::Free(db);
  // The path answered names the same database again.
  ASSERT_EQ(client.Session->DatabaseOpen(db, "Path", path, nullptr, omReadOnly, smShared, 10000), 0u);
  TnxAbstractServerObject::Free(db);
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

// A client that announces a tiny keep-alive is not failed within moments, one that announces a
// huge one (or none) is not kept for ever: the server holds the interval within its own bounds.
TEST_F(InProcessServer, AKeepAliveOutsideTheServersBoundsIsHeldToThem) {
  Server.Close();
  Server.MinHeartbeatInterval = 1000;
  Server.MaxHeartbeatInterval = 1500;
  Server.Open();
  std::string fp = nxTlsCertificateFingerprint(Server.CertFile);
  TnxTlsTcpClientTransport t("127.0.0.1", Server.BoundPort(), TnxTlsClientTrust{"", fp});
  struct Case {
    const char* Name;
    std::uint32_t Asked;
  } cases[] = {{"tiny", 1}, {"huge", 0xFFFFFFFFu}, {"none", 0}};
  for (const Case& c : cases) {
    // A transport opened on a connection that then stays silent (and open).
    auto ch = t.Connect(3000);
    TnxBaseHeader open;
    open.bhMsgType = nxmtOpenTransport;
    std::uint8_t body[4];
    nxPutLe32(body, c.Asked);
    // Taken before the server can have noted the message: the floor counts from no earlier.
    auto opened = std::chrono::steady_clock::now();
    ASSERT_TRUE(nxWriteMessage(*ch, nxBuildMessage(open, body, 4))) << c.Name;
    TnxReceivedMessage m;
    ASSERT_EQ(nxReadMessage(*ch, TnxFrameLimits{}, false, 5000, m), 0u) << c.Name;
    ASSERT_EQ(Server.RemoteTransportCount(), 1u) << c.Name;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Still there, if the test looked before the floor could have passed (a loaded machine may
    // oversleep): the time is read after the count.
    const std::size_t stillThere = Server.RemoteTransportCount();
    const auto looked = std::chrono::steady_clock::now();
    if (looked - opened < std::chrono::milliseconds(1900)) {
      EXPECT_EQ(stillThere, 1u) << c.Name << ": failed before twice the floor";
    }
    EXPECT_TRUE(WaitFor([&] { return Server.RemoteTransportCount() == 0; }, 10000)) << c.Name << ": never failed";
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - opened).count();
    EXPECT_GE(took, 1990) << c.Name;  // the server counts whole milliseconds
  }
}

// The watchdog fails vanished clients one after another: a client whose long statement still
// runs does not hold it up for the next one. Its statement is cancelled, and its session freed
// when the statement has stopped.
TEST_F(InProcessSqlServer, ALongStatementOfAVanishedClientDoesNotStallTheWatchdog) {
  auto a = Connect();
  ASSERT_NE(a->Db, nullptr);
  MakeRows(*a);
  std::thread longOne = StartLongStatement(*a);
  Vanish(*a);
  // The watchdog finds the first client gone (no heartbeat for two seconds) while its statement runs.
  ASSERT_TRUE(WaitFor([&] { return Handler->SessionCount() == 0; }, 20000));
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  auto b = Connect();
  ASSERT_EQ(Handler->SessionCount(), 1u);
  Vanish(*b);
  auto t0 = std::chrono::steady_clock::now();
  // Generous bounds for a loaded machine; without the mend both took the statement's minute.
  EXPECT_TRUE(WaitFor([&] { return Handler->SessionCount() == 0 && Server.RemoteTransportCount() == 0; }, 20000))
      << "the second client's session stayed";
  EXPECT_TRUE(WaitFor([&] { return Handler->RunningRequests() == 0; }, 20000)) << "the statement was not cancelled";
  std::printf("second client freed within %lld ms\n", static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                            std::chrono::steady_clock::now() - t0).count()));
  longOne.join();
}

// Stopping the server with a long statement running ends within a bound: the statement is
// cancelled, an open transaction rolled back, and every committed row is kept.
TEST_F(InProcessSqlServer, StoppingWithALongStatementRunningEndsSoonAndKeepsCommits) {
  auto a = Connect();
  ASSERT_NE(a->Db, nullptr);
  MakeRows(*a);
  auto b = Connect();
  ASSERT_NE(b->Db, nullptr);
  ASSERT_EQ(b->Db->TransactionStart(false, false), 0u);
  ASSERT_EQ(Sql_(*b, u"INSERT INTO Rady VALUES (100000, 'nepotvrzeno')"), 0u);
  std::thread longOne = StartLongStatement(*a);
  auto t0 = std::chrono::steady_clock::now();
  Server.Close();
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_LT(took, 15000) << "the stop waited for the statement";  // without the mend: its minute
  EXPECT_TRUE(WaitFor([&] { return Handler->RunningRequests() == 0 && Handler->SessionCount() == 0; }));
  std::printf("the stop took %lld ms\n", static_cast<long long>(took));
  longOne.join();
  a.reset();
  b.reset();
  Handler.reset();
  // What the engine keeps, after a restart of it.
  E.Engine->SetActive(false);
  E.Engine->SetActive(true);
  TnxServerSession* s = E.Session();
  TnxAbstractDatabase* db = E.Database(s, Folder.File("db"));
  TnxAbstractCursor* c = nullptr;
  ASSERT_EQ(db->CursorOpen(c, "Rady", "", omReadOnly, smShared, 10000, false), 0u);
  std::uint32_t count = 0;
  EXPECT_EQ(c->GetRecordCount(count, false), 0u);
  EXPECT_EQ(count, 2048u) << "committed rows kept, the open transaction's row gone";
  TnxAbstractServerObject::Close(s);
}
