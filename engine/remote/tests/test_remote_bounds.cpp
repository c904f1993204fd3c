// What a peer can take of a listening transport: peers that never log in, send half a message or
// stop reading let go of their threads by the deadlines; a flood of them leaves room for a real
// client; received messages hold no more memory than has come and all of them together no more
// than their shared bound; an accept loop out of descriptors pauses instead of spinning; a pinned
// fingerprint is read as people write it.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "cmake/ProgramPaths.h"
#include "engine/mappers/nxllCipher.h"
#include "engine/remote/tests/RemoteKit.h"
#include "engine/storage/tests/StorageTestKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

constexpr std::uint32_t kBoundsEcho = 1;   // answers the request's length
constexpr std::uint32_t kBoundsHeld = 2;   // the same, once the test lets it go
constexpr std::uint32_t kBoundsLarge = 3;  // answers as many bytes as the request's first four say

class TBoundsHandler : public TnxBaseCommandHandler {
public:
  TnxErrorCode bchAddSession(const TnxLoginInfo&, std::uint32_t& aSessionID, std::uint32_t& aVersion) override {
    aSessionID = ++Sessions;
    aVersion = 1;
    return 0;
  }
  TnxErrorCode bchRemoveSession(std::uint32_t) override { return 0; }
  void bchProcessMessage(const TnxDataMessage& aMessage) override {
    std::uint8_t size[4];
    nxPutLe32(size, static_cast<std::uint32_t>(aMessage.dmData.size()));
    if (aMessage.dmMsg == kBoundsHeld) {
      std::unique_lock<std::mutex> g(Lock);
      ++Held;
      Changed.notify_all();
      Changed.wait_for(g, std::chrono::seconds(20), [this] { return Release; });
    }
    if (aMessage.dmMsg == kBoundsLarge && aMessage.dmData.size() >= 4) {
      std::vector<std::uint8_t> big(nxGetLe32(aMessage.dmData.data()), 7);
      nxTransportReply(aMessage.dmMsg, 0, big.data(), big.size());
      return;
    }
    nxTransportReply(aMessage.dmMsg, 0, size, 4);
  }
  std::atomic<std::uint32_t> Sessions{0};
  std::mutex Lock;
  std::condition_variable Changed;
  int Held = 0;
  bool Release = false;
};

bool BoundsWaitFor(const std::function<bool()>& aDone, int aMs = 10000) {
  for (int i = 0; i < aMs / 10; ++i) {
    if (aDone()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return aDone();
}

// A client by hand on a channel of a client transport's medium: its transport opened and a session
// logged in; what comes next is the test's.
bool BoundsLogin(TnxChannel& aChannel, std::uint32_t* aTransportID = nullptr, std::uint32_t* aSessionID = nullptr) {
  TnxBaseHeader open;
  open.bhMsgType = nxmtOpenTransport;
  std::uint8_t beat[4] = {0, 0, 0, 0};
  TnxReceivedMessage m;
  if (!nxWriteMessage(aChannel, nxBuildMessage(open, beat, 4)) ||
      nxReadMessage(aChannel, TnxFrameLimits{}, false, 5000, m) != 0 || m.Header.bhErrorCode != 0)
    return false;
  TnxBlowFishRC4 cipher(nxDefaultLoginKey());
  TnxLoginInfo info;
  info.UserName = "kdokoli";
  info.Password = "cokoli";
  std::uint8_t block[nxLoginBlockSize];
  nxEncodeLoginBlock(cipher, info, block);
  TnxBaseHeader login;
  login.bhMsgType = nxmtOpenSession;
  login.bhMsgID = 1;
  login.bhTransportID = m.Header.bhTransportID;
  if (!nxWriteMessage(aChannel, nxBuildMessage(login, block, sizeof block)) ||
      nxReadMessage(aChannel, TnxFrameLimits{}, false, 5000, m) != 0 || m.Header.bhErrorCode != 0 || m.Body.size() != 8)
    return false;
  if (aTransportID) *aTransportID = login.bhTransportID;
  if (aSessionID) *aSessionID = nxGetLe32(m.Body.data());
  return true;
}

// A request by hand on a channel that BoundsLogin logged in.
std::vector<std::uint8_t> BoundsRequest(std::uint32_t aMsgID, const std::vector<std::uint8_t>& aBody,
                                        std::uint32_t aTransportID, std::uint32_t aSessionID) {
  TnxBaseHeader h;
  h.bhMsgType = nxmtRequest;
  h.bhMsgID = aMsgID;
  h.bhTransportID = aTransportID;
  h.bhSessionID = aSessionID;
  return nxBuildMessage(h, aBody.data(), aBody.size());
}

// One handshake message by hand on a channel: its answer (type 0 when none came or the
// connection ended).
TnxReceivedMessage BoundsHandshake(TnxChannel& aChannel, std::uint8_t aType, std::uint32_t aTransportID,
                                   const std::vector<std::uint8_t>& aBody, std::uint8_t aOptions = 0) {
  TnxBaseHeader h;
  h.bhMsgType = aType;
  h.bhTransportID = aTransportID;
  h.bhOptions = aOptions;
  TnxReceivedMessage m;
  if (!nxWriteMessage(aChannel, nxBuildMessage(h, aBody.data(), aBody.size())) ||
      nxReadMessage(aChannel, TnxFrameLimits{}, false, 5000, m) != 0)
    m.Header.bhMsgType = 0;
  return m;
}

// True when the server ended the channel (a read finds nothing more).
bool BoundsChannelEnded(TnxChannel& aChannel) {
  std::uint8_t byte;
  return !aChannel.ReadExact(&byte, 1, 3000);
}

// A raw TCP connection from aSource (a loopback address) that sends nothing: half open as far as
// the server's handshake goes.
int BoundsRawConnect(std::uint16_t aPort, const char* aSource = "127.0.0.1") {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in src{};
  src.sin_family = AF_INET;
  inet_pton(AF_INET, aSource, &src.sin_addr);
  ::bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(aPort);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// True when the server closed the connection (a read finds its end) within aMs.
bool BoundsClosedByPeer(int aFd, int aMs) {
  std::uint64_t end = nxNowMs() + static_cast<std::uint64_t>(aMs);
  while (nxNowMs() < end) {
    pollfd pf{aFd, POLLIN, 0};
    if (::poll(&pf, 1, 50) > 0) {
      char b[256];
      ssize_t n = ::recv(aFd, b, sizeof b, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return true;
    }
  }
  return false;
}

enum TBoundsMedium { bmTls, bmLocal, bmShared };
const char* BoundsMediumName(TBoundsMedium aMedium) {
  return aMedium == bmTls ? "TLS" : aMedium == bmLocal ? "soket" : "sdílená paměť";
}

// A server of each medium in this process with small deadlines, and client transports to it.
class RemoteBounds : public ::testing::Test {
protected:
  void SetUp() override { nxTlsEnsureCertificate(Folder.File("s.crt"), Folder.File("s.key"), "test"); }
  void TearDown() override {
    {
      std::lock_guard<std::mutex> g(Handler.Lock);
      Handler.Release = true;
    }
    Handler.Changed.notify_all();
    Tls.reset();
    Local.reset();
    Shared.reset();
  }
  TnxPooledServerTransport& Open(TBoundsMedium aMedium, const std::function<void(TnxPooledServerTransport&)>& aSet) {
    TnxPooledServerTransport* s = nullptr;
    if (aMedium == bmTls) {
      Tls = std::make_unique<TnxTlsTcpServerTransport>();
      Tls->CertFile = Folder.File("s.crt");
      Tls->KeyFile = Folder.File("s.key");
      Tls->Port = 0;
      s = Tls.get();
    } else if (aMedium == bmLocal) {
      Local = std::make_unique<TnxLocalServerTransport>();
      Local->SocketPath = Folder.File("sock/s.sock");
      s = Local.get();
    } else {
      Shared = std::make_unique<TnxSharedMemoryServerTransport>();
      Shared->ServerName = "bounds" + std::to_string(::getpid());
      s = Shared.get();
    }
    s->CommandHandler = &Handler;
    s->WatchdogInterval = 0;
    if (aSet) aSet(*s);
    if (Tls) Tls->Open();
    if (Local) Local->Open();
    if (Shared) Shared->Open();
    return *s;
  }
  std::unique_ptr<TnxPooledClientTransport> Client(TBoundsMedium aMedium) {
    std::unique_ptr<TnxPooledClientTransport> c;
    if (aMedium == bmTls)
      c = std::make_unique<TnxTlsTcpClientTransport>(
          "127.0.0.1", Tls->BoundPort(), TnxTlsClientTrust{"", nxTlsCertificateFingerprint(Folder.File("s.crt"))});
    else if (aMedium == bmLocal)
      c = std::make_unique<TnxLocalClientTransport>(Local->SocketPath);
    else
      c = std::make_unique<TnxSharedMemoryClientTransport>(Shared->ServerName);
    c->HeartbeatInterval = 0;
    return c;
  }
  // Logs in with a client transport: 0 or the code the login answered.
  TnxErrorCode Login(TnxPooledClientTransport& aClient, std::uint32_t& aSession) {
    std::uint32_t version = 0;
    try {
      if (!aClient.Started()) aClient.Start();
    } catch (const EnxBaseException& e) {
      return e.ErrorCode();
    }
    return aClient.EstablishConnection("kdokoli", "cokoli", 5000, 1, version, aSession);
  }
  TnxErrorCode Ask(TnxPooledClientTransport& aClient, std::uint32_t aSession, std::uint32_t aMsgID,
                   const std::vector<std::uint8_t>& aBody, std::uint32_t* aAnswer = nullptr) {
    TnxErrorCode got = 0xFFFF;
    aClient.Request(aSession, 0, aMsgID, 20000, aBody.data(), aBody.size(),
                    [&](std::uint32_t, TnxErrorCode aError, const void* aData, std::size_t aLen) {
                      got = aError;
                      if (aAnswer && aError == 0 && aLen == 4) *aAnswer = nxGetLe32(static_cast<const std::uint8_t*>(aData));
                    });
    return got;
  }

  TTempFolder Folder;
  TBoundsHandler Handler;
  std::unique_ptr<TnxTlsTcpServerTransport> Tls;
  std::unique_ptr<TnxLocalServerTransport> Local;
  std::unique_ptr<TnxSharedMemoryServerTransport> Shared;
};

}  // namespace

TEST_F(RemoteBounds, SilentPeersAreClosedAndARealClientGetsIn) {
  TnxPooledServerTransport& server = Open(bmTls, [](TnxPooledServerTransport& s) {
    s.MaxConnections = 8;
    s.LoginTimeout = 1500;
    // Only the log-in deadline lets the silent ones go here.
    static_cast<TnxTlsTcpServerTransport&>(s).HandshakeTimeout = 60000;
  });
  // Connections that never even begin their handshake, and after them every place taken by
  // peers that finished their TLS handshake and say nothing.
  std::vector<int> halfOpen;
  for (int i = 0; i < 20; ++i)
    if (int fd = BoundsRawConnect(Tls->BoundPort()); fd >= 0) halfOpen.push_back(fd);
  auto attacker = Client(bmTls);
  std::vector<std::unique_ptr<TnxChannel>> silent;
  for (std::uint32_t i = 0; i < server.MaxConnections; ++i) {
    try {
      silent.push_back(attacker->Connect(3000));
    } catch (const EnxBaseException&) {
    }
  }
  ASSERT_TRUE(BoundsWaitFor([&] { return server.PendingConnectionCount() > 0; }));
  // A real client logs in at once, not after the silent ones time out.
  auto real = Client(bmTls);
  std::uint32_t session = 0, answer = 0;
  std::uint64_t started = nxNowMs();
  ASSERT_EQ(Login(*real, session), 0u);
  EXPECT_LT(nxNowMs() - started, 3000u);
  EXPECT_EQ(Ask(*real, session, kBoundsEcho, std::vector<std::uint8_t>(100, 1), &answer), 0u);
  EXPECT_EQ(answer, 100u);
  // The silent and the half-open ones are let go by the log-in deadline, their threads with them;
  // the real client's connection stays.
  EXPECT_TRUE(BoundsWaitFor([&] { return server.PendingConnectionCount() == 0; }, 8000));
  EXPECT_TRUE(BoundsWaitFor([&] { return server.ConnectionThreadCount() == 1; }, 8000)) << server.ConnectionThreadCount();
  for (int fd : halfOpen) {
    EXPECT_TRUE(BoundsClosedByPeer(fd, 3000));
    ::close(fd);
  }
  EXPECT_EQ(Ask(*real, session, kBoundsEcho, std::vector<std::uint8_t>(10, 1), &answer), 0u);
  real->TerminateConnection(session);
}

TEST_F(RemoteBounds, OneAddressHoldsOnlyItsShareOfTheWaitingPlaces) {
  TnxPooledServerTransport& server = Open(bmTls, [](TnxPooledServerTransport& s) {
    s.MaxConnections = 16;
    s.MaxPendingConnections = 4;
    s.MaxPendingPerAddress = 2;
    s.MaxWaitingPerAddress = 6;
    s.LoginTimeout = 5000;
    static_cast<TnxTlsTcpServerTransport&>(s).HandshakeTimeout = 60000;
  });
  // Ten half-open connections from one address: two are served (and wait for their log-in), six
  // wait for a place, the others are turned away.
  std::vector<int> flood;
  for (int i = 0; i < 10; ++i)
    if (int fd = BoundsRawConnect(Tls->BoundPort(), "127.0.0.2"); fd >= 0) flood.push_back(fd);
  ASSERT_EQ(flood.size(), 10u);
  std::vector<int> open = flood;
  int turnedAway = 0;
  for (std::uint64_t end = nxNowMs() + 5000; turnedAway < 2 && nxNowMs() < end;) {
    for (std::size_t i = 0; i < open.size(); ++i)
      if (BoundsClosedByPeer(open[i], 10)) {
        ++turnedAway;
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(i--));
      }
  }
  EXPECT_EQ(turnedAway, 2);
  EXPECT_EQ(server.PendingConnectionCount(), 2u);
  EXPECT_EQ(server.WaitingConnectionCount(), 6u);
  // Clients from elsewhere log in meanwhile, one after another, without waiting for the deadline.
  for (int round = 0; round < 3; ++round) {
    auto real = Client(bmTls);
    std::uint32_t session = 0;
    std::uint64_t started = nxNowMs();
    EXPECT_EQ(Login(*real, session), 0u) << round;
    EXPECT_LT(nxNowMs() - started, 3000u) << round;
    if (session) real->TerminateConnection(session);
  }
  for (int fd : flood) ::close(fd);
}

// Clients starting together from one address (a town's desktops behind one) all get in, though
// the address has only two places for connections not logged in yet: the others wait for a
// place instead of being turned away. Peers from that address that never log in hold their
// places only until their own deadline, then the clients waiting behind them are served.
TEST_F(RemoteBounds, ClientsStartingTogetherFromOneAddressAllGetIn) {
  TnxPooledServerTransport& server = Open(bmTls, [](TnxPooledServerTransport& s) {
    s.MaxConnections = 64;
    s.MaxPendingPerAddress = 2;
    // Long enough that the clients behind the silent peers have seconds to get in on a loaded
    // machine once those are closed.
    s.LoginTimeout = 3000;
    static_cast<TnxTlsTcpServerTransport&>(s).HandshakeTimeout = 60000;
  });
  for (const bool silentFirst : {false, true}) {
    SCOPED_TRACE(silentFirst ? "behind two silent peers" : "all at once");
    std::vector<int> silent;
    if (silentFirst) {
      for (int i = 0; i < 2; ++i) silent.push_back(BoundsRawConnect(Tls->BoundPort(), "127.0.0.3"));
      ASSERT_TRUE(BoundsWaitFor([&] { return server.PendingConnectionCount() == 2; }));
    }
    constexpr int kClients = 12;
    std::vector<std::unique_ptr<TnxPooledClientTransport>> clients;
    for (int i = 0; i < kClients; ++i) {
      clients.push_back(Client(bmTls));
      static_cast<TnxTlsTcpClientTransport&>(*clients.back()).SourceAddress = "127.0.0.3";
      clients.back()->Timeout = 20000;
    }
    std::vector<TnxErrorCode> results(kClients, 0xFFFF);
    std::vector<std::uint32_t> sessions(kClients, 0);
    std::vector<std::thread> starts;
    for (int i = 0; i < kClients; ++i) starts.emplace_back([&, i] { results[i] = Login(*clients[i], sessions[i]); });
    for (auto& t : starts) t.join();
    EXPECT_EQ(std::count(results.begin(), results.end(), 0u), kClients);
    for (int i = 0; i < kClients; ++i)
      if (results[i] == 0) clients[i]->TerminateConnection(sessions[i]);
    for (int fd : silent) {
      EXPECT_TRUE(BoundsClosedByPeer(fd, 5000)) << "a silent peer outlived the clients behind it";
      ::close(fd);
    }
    clients.clear();
    ASSERT_TRUE(BoundsWaitFor([&] { return server.ConnectionCount() == 0 && server.WaitingConnectionCount() == 0; }));
  }
}

// One log-in holds no more than its share of the places: attached connections past the bound are
// refused (not as a guess), and a client transport opens no more than that, its requests waiting
// for a connection of its own instead.
TEST_F(RemoteBounds, OneLogInHoldsOnlyItsShareOfThePlaces) {
  TnxPooledServerTransport& server = Open(bmTls, [](TnxPooledServerTransport& s) {
    s.MaxConnectionsPerTransport = 3;
    s.FreeFailedAttaches = 0;  // a refusal counted as a guess would hold the address off at once
  });
  // By hand: the fourth attach of one transport is refused; the transport's own three still serve.
  auto peer = Client(bmTls);
  std::unique_ptr<TnxChannel> first = peer->Connect(3000);
  TnxReceivedMessage opened = BoundsHandshake(*first, nxmtOpenTransport, 0, {0, 0, 0, 0}, nxmoAskAttachKey);
  ASSERT_EQ(opened.Body.size(), 4 + nxAttachKeySize);
  std::vector<std::unique_ptr<TnxChannel>> attached;
  for (int i = 0; i < 2; ++i) {
    attached.push_back(peer->Connect(3000));
    EXPECT_EQ(BoundsHandshake(*attached.back(), nxmtAttachConnection, opened.Header.bhTransportID, opened.Body).Header.bhErrorCode, 0u);
  }
  std::unique_ptr<TnxChannel> over = peer->Connect(3000);
  TnxReceivedMessage refused = BoundsHandshake(*over, nxmtAttachConnection, opened.Header.bhTransportID, opened.Body);
  EXPECT_EQ(refused.Header.bhErrorCode, DBIERR_NX_CAPABILITY);
  EXPECT_TRUE(BoundsChannelEnded(*over));
  attached.pop_back();
  ASSERT_TRUE(BoundsWaitFor([&] { return server.ConnectionCount() == 2; }));
  std::unique_ptr<TnxChannel> again = peer->Connect(3000);
  EXPECT_EQ(BoundsHandshake(*again, nxmtAttachConnection, opened.Header.bhTransportID, opened.Body).Header.bhErrorCode, 0u)
      << "a place of the transport came free; the refusals were no guesses";

  // A pooled client at the same bound: six requests at once, each held at the server a moment,
  // all answered over three connections.
  auto real = Client(bmTls);
  real->MaxConnections = 3;
  real->Timeout = 20000;  // the requests past the bound wait for a connection that long at most
  std::uint32_t session = 0;
  ASSERT_EQ(Login(*real, session), 0u);
  std::vector<std::thread> askers;
  std::atomic<int> answered{0};
  for (int i = 0; i < 6; ++i)
    askers.emplace_back([&] {
      if (Ask(*real, session, kBoundsHeld, {}) == 0) answered++;
    });
  {
    std::unique_lock<std::mutex> g(Handler.Lock);
    ASSERT_TRUE(Handler.Changed.wait_for(g, std::chrono::seconds(60), [&] { return Handler.Held == 3; }));  // bounds a hang
  }
  EXPECT_EQ(real->OpenConnections(), 3u);
  {
    std::lock_guard<std::mutex> g(Handler.Lock);
    Handler.Release = true;
  }
  Handler.Changed.notify_all();
  for (auto& t : askers) t.join();
  EXPECT_EQ(answered.load(), 6);
  EXPECT_LE(real->OpenConnections(), 3u);
  real->TerminateConnection(session);
}

TEST_F(RemoteBounds, AHandshakeHasADeadlineOfItsOwn) {
  TnxPooledServerTransport& server = Open(bmTls, [](TnxPooledServerTransport& s) {
    s.LoginTimeout = 0;
    static_cast<TnxTlsTcpServerTransport&>(s).HandshakeTimeout = 400;
  });
  // A peer that begins a handshake and sends its bytes one by one, each soon after the last.
  int fd = BoundsRawConnect(Tls->BoundPort());
  ASSERT_GE(fd, 0);
  const std::uint8_t hello[] = {0x16, 0x03, 0x01, 0x02, 0x00, 0x01, 0x00, 0x01, 0xFC, 0x03, 0x03};
  std::uint64_t started = nxNowMs();
  bool closed = false;
  for (int i = 0; i < 60 && !closed; ++i) {
    ::send(fd, &hello[std::min<std::size_t>(i, sizeof hello - 1)], 1, MSG_NOSIGNAL);
    closed = BoundsClosedByPeer(fd, 100);
  }
  EXPECT_TRUE(closed);
  EXPECT_LT(nxNowMs() - started, 3000u);
  EXPECT_TRUE(BoundsWaitFor([&] { return server.ConnectionThreadCount() == 0; }, 5000));
  ::close(fd);
}

TEST_F(RemoteBounds, StalledPeersAreLetGoOnEveryMedium) {
  for (TBoundsMedium medium : {bmTls, bmLocal, bmShared}) {
    SCOPED_TRACE(BoundsMediumName(medium));
    TearDown();
    Handler.Release = false;
    TnxPooledServerTransport& server = Open(medium, [](TnxPooledServerTransport& s) {
      s.LoginTimeout = 2000;
      s.MessageTimeout = 1000;
      s.WriteTimeout = 1000;
    });
    auto client = Client(medium);
    // A connection that never logs in.
    {
      std::unique_ptr<TnxChannel> silent = client->Connect(3000);
      ASSERT_TRUE(BoundsWaitFor([&] { return server.ConnectionCount() == 1; }));
      EXPECT_TRUE(BoundsWaitFor([&] { return server.ConnectionThreadCount() == 0; }, 10000)) << "bez přihlášení";
    }
    // Logged in, then half a message: its body must follow.
    {
      std::unique_ptr<TnxChannel> ch = client->Connect(3000);
      ASSERT_TRUE(BoundsLogin(*ch));
      std::vector<std::uint8_t> req = BoundsRequest(kBoundsEcho, std::vector<std::uint8_t>(5000, 1), 0, 0);
      ASSERT_TRUE(ch->WriteAll(req.data(), 100));
      EXPECT_TRUE(BoundsWaitFor([&] { return server.ConnectionThreadCount() == 0; }, 10000)) << "půl zprávy";
    }
    // Logged in, asks for a large reply and reads none of it: the writer is let go.
    {
      std::unique_ptr<TnxChannel> ch = client->Connect(3000);
      std::uint32_t transport = 0, session = 0;
      ASSERT_TRUE(BoundsLogin(*ch, &transport, &session));
      std::vector<std::uint8_t> size(4);
      nxPutLe32(size.data(), 32u << 20);
      std::vector<std::uint8_t> req = BoundsRequest(kBoundsLarge, size, transport, session);
      ASSERT_TRUE(ch->WriteAll(req.data(), req.size()));
      EXPECT_TRUE(BoundsWaitFor([&] { return server.ConnectionThreadCount() == 0; }, 10000)) << "nečte";
    }
    // And a client that behaves is served as before.
    std::uint32_t session = 0, answer = 0;
    ASSERT_EQ(Login(*client, session), 0u);
    EXPECT_EQ(Ask(*client, session, kBoundsEcho, std::vector<std::uint8_t>(300000, 2), &answer), 0u);
    EXPECT_EQ(answer, 300000u);
    client->TerminateConnection(session);
    client->Stop();
  }
}

TEST_F(RemoteBounds, ReceivedMessagesStayWithinTheSharedMemory) {
  constexpr std::uint32_t kInflated = 20u << 20;
  constexpr int kClients = 8;
  TnxPooledServerTransport& server = Open(bmTls, [](TnxPooledServerTransport& s) {
    s.MessageMemory->SetLimit(64u << 20);
  });
  // Small compressed requests that inflate to 20 MiB each, all at once, their handling held: the
  // server takes in as many as its memory holds and refuses the others with a clear reason.
  std::atomic<int> refused{0}, served{0};
  std::vector<std::string> texts(kClients);
  std::vector<std::thread> threads;
  for (int i = 0; i < kClients; ++i) {
    // One after the other, each while the ones before are still held: the first take the memory.
    if (i > 0) {
      std::unique_lock<std::mutex> g(Handler.Lock);
      if (!Handler.Changed.wait_for(g, std::chrono::seconds(30), [&] { return Handler.Held + refused.load() == i; })) {
        ADD_FAILURE() << "request " << i << " neither held nor refused";
        break;
      }
    }
    threads.emplace_back([&, i] {
      auto c = Client(bmTls);
      c->CompressType = nxCompressZlib;
      std::uint32_t session = 0, answer = 0;
      if (Login(*c, session) != 0) return;
      TnxErrorCode r = Ask(*c, session, kBoundsHeld, std::vector<std::uint8_t>(kInflated, 0), &answer);
      if (r == DBIERR_NOMEMORY) {
        TnxErrorCode code = 0;
        EnxBaseException::GetLastConvertedException(code, texts[i]);
        {
          std::lock_guard<std::mutex> g(Handler.Lock);
          ++refused;
        }
        Handler.Changed.notify_all();
      } else if (r == 0 && answer == kInflated) {
        ++served;
      }
      c->TerminateConnection(session);
      c->Stop();
    });
  }
  {
    std::unique_lock<std::mutex> g(Handler.Lock);
    EXPECT_TRUE(Handler.Changed.wait_for(g, std::chrono::seconds(30), [&] { return Handler.Held + refused.load() == kClients; }));
    EXPECT_LE(server.MessageMemory->Used(), server.MessageMemory->Limit());
    Handler.Release = true;
  }
  Handler.Changed.notify_all();
  for (auto& t : threads) t.join();
  // Three of 20 MiB fit in 64 MiB, a fourth does not.
  EXPECT_EQ(served.load(), 3);
  EXPECT_EQ(refused.load(), kClients - 3);
  // Each refusal says why, in Czech.
  EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                          [](const std::string& t) { return t.find("paměť") != std::string::npos; }),
            kClients - 3);
  // The server goes on: a client after them is served, and what they held is given back.
  auto after = Client(bmTls);
  std::uint32_t session = 0, answer = 0;
  ASSERT_EQ(Login(*after, session), 0u);
  EXPECT_EQ(Ask(*after, session, kBoundsEcho, std::vector<std::uint8_t>(5u << 20, 3), &answer), 0u);
  EXPECT_EQ(answer, 5u << 20);
  after->TerminateConnection(session);
  after->Stop();
  EXPECT_TRUE(BoundsWaitFor([&] { return server.MessageMemory->Used() == 0; })) << server.MessageMemory->Used();
}

TEST(RemoteBoundsUnits, AHeaderAloneCostsNoMemory) {
  // A channel that gives a header announcing a large body, a few bytes of it and then nothing, and
  // notes the largest read it was asked for (the buffer the reader made ready for it).
  struct TStingy : TnxChannel {
    std::vector<std::uint8_t> Bytes;
    std::size_t Pos = 0, Largest = 0;
    bool ReadExact(void* b, std::size_t n, std::uint32_t) override {
      Largest = std::max(Largest, n);
      if (n > Bytes.size() - Pos) return false;
      std::memcpy(b, Bytes.data() + Pos, n);
      Pos += n;
      return true;
    }
    bool WriteAll(const void*, std::size_t) override { return true; }
    void ForceDisconnect() override {}
    std::string RemoteAddress() override { return "test"; }
  } ch;
  TnxBaseHeader h;
  h.bhMsgType = nxmtRequest;
  std::vector<std::uint8_t> some(100, 1);
  ch.Bytes = nxBuildMessage(h, some.data(), some.size());
  nxPutLe32(ch.Bytes.data() + 16, 60u << 20);  // the length now says 60 MiB
  TnxReceivedMessage m;
  EXPECT_EQ(nxReadMessage(ch, TnxFrameLimits{}, true, 0, m), DBIERR_NX_LOSTCONNECTION);
  EXPECT_LE(ch.Largest, 64u * 1024);
  EXPECT_LT(m.Body.capacity(), 1u << 20);

  // Decompression: a body that claims to inflate to 60 MiB and gives a kilobyte.
  std::vector<std::uint8_t> small(1000, 0), packed;
  ASSERT_TRUE(nxCompress(nxCompressZlib, small.data(), small.size(), packed));
  std::vector<std::uint8_t> out;
  EXPECT_FALSE(nxDecompress(nxCompressZlib, packed.data(), packed.size(), 60u << 20, out));
  EXPECT_LT(out.capacity(), 1u << 20);
  std::size_t asked = 0;
  EXPECT_EQ(nxDecompressGrowing(nxCompressZlib, packed.data(), packed.size(), 60u << 20, out,
                                [&](std::size_t aCapacity) {
                                  asked = std::max(asked, aCapacity);
                                  return true;
                                }),
            DBIERR_NX_LOSTCONNECTION);
  EXPECT_LE(asked, 64u * 1024);
  // Growth stops at the bound it is given, and a body that inflates past its size is refused.
  std::vector<std::uint8_t> zeros(3u << 20, 0);
  ASSERT_TRUE(nxCompress(nxCompressZlib, zeros.data(), zeros.size(), packed));
  EXPECT_EQ(nxDecompressGrowing(nxCompressZlib, packed.data(), packed.size(), zeros.size(), out,
                                [](std::size_t aCapacity) { return aCapacity <= (1u << 20); }),
            DBIERR_NOMEMORY);
  EXPECT_EQ(out.capacity(), 0u);
  EXPECT_FALSE(nxDecompress(nxCompressZlib, packed.data(), packed.size(), zeros.size() - 1, out));
  ASSERT_TRUE(nxDecompress(nxCompressZlib, packed.data(), packed.size(), zeros.size(), out));
  EXPECT_EQ(out, zeros);

  // The shared memory and one connection's part of it: an allowance of its own, the rest taken
  // from the shared bound and given back.
  auto memory = std::make_shared<TnxMessageMemory>(1u << 20);
  {
    TnxMessageMemoryLease a(memory), b(memory);
    EXPECT_TRUE(a.Hold(nxMessageMemoryAllowance));
    EXPECT_EQ(memory->Used(), 0u);
    EXPECT_TRUE(a.Hold(nxMessageMemoryAllowance + (700u << 10)));
    EXPECT_FALSE(b.Hold(nxMessageMemoryAllowance + (400u << 10)));
    EXPECT_TRUE(b.Hold(nxMessageMemoryAllowance + (300u << 10)));
    EXPECT_EQ(memory->Used(), 1000u << 10);
    EXPECT_TRUE(a.Hold(10));
    EXPECT_EQ(memory->Used(), 300u << 10);
  }
  EXPECT_EQ(memory->Used(), 0u);
}

TEST_F(RemoteBounds, AcceptLoopsPauseWhenDescriptorsRunOut) {
  for (TBoundsMedium medium : {bmTls, bmLocal}) {
    SCOPED_TRACE(BoundsMediumName(medium));
    TearDown();
    TnxPooledServerTransport& server = Open(medium, nullptr);
    // The peer's socket is made first: it connects once this process has no descriptor left.
    int peer = medium == bmTls ? ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)
                               : ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    ASSERT_GE(peer, 0);
    int highest = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
      while (dirent* e = ::readdir(d))
        if (std::isdigit(static_cast<unsigned char>(e->d_name[0]))) highest = std::max(highest, std::atoi(e->d_name));
      ::closedir(d);
    }
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = static_cast<rlim_t>(highest + 64);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> filler;
    int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(null, 0);
    filler.push_back(null);
    for (int fd; (fd = ::dup(null)) >= 0;) filler.push_back(fd);
    std::int64_t before = server.Stats.AcceptAttempts.load();
    int cr;
    if (medium == bmTls) {
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_port = htons(Tls->BoundPort());
      to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      cr = ::connect(peer, reinterpret_cast<sockaddr*>(&to), sizeof to);
    } else {
      sockaddr_un to{};
      to.sun_family = AF_UNIX;
      std::strncpy(to.sun_path, Local->SocketPath.c_str(), sizeof to.sun_path - 1);
      cr = ::connect(peer, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::int64_t attempts = server.Stats.AcceptAttempts.load() - before;
    for (int fd : filler) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    ::close(peer);
    EXPECT_EQ(cr, 0);
    // A few looks, not one after another as fast as the loop goes.
    EXPECT_GE(attempts, 1);
    EXPECT_LE(attempts, 30);
    // With descriptors back, a client is served again.
    auto c = Client(medium);
    std::uint32_t session = 0;
    EXPECT_EQ(Login(*c, session), 0u);
    c->TerminateConnection(session);
    c->Stop();
  }
}

// A further connection attaches to a transport only with its marker and its 128-bit key, and
// only from the peer that opened it: wrong keys, the marker alone, a key of another transport
// and the right key from another address are all refused and cost their connection; an address
// that keeps failing is not looked at for a while, even with a key of its own. Clients of the
// older form (the marker alone) still attach to the transports they open.
TEST_F(RemoteBounds, AnAttachNeedsTheKeyAndThePeerThatOpenedTheTransport) {
  TnxPooledServerTransport& server = Open(bmTls, [](TnxPooledServerTransport& s) {
    s.LoginTimeout = 60000;
    s.FreeFailedAttaches = 5;
    s.AttachDelayMs = 600000;  // the back-off is seen without waiting for its end
    s.AttachMaxDelayMs = 600000;
  });
  auto from = [&](const char* aSource) {
    auto c = Client(bmTls);
    static_cast<TnxTlsTcpClientTransport&>(*c).SourceAddress = aSource;
    return c;
  };
  // The victim's transport, opened by hand so that the test holds what a thief could steal.
  auto victim = from("127.0.0.1");
  std::unique_ptr<TnxChannel> opener = victim->Connect(3000);
  TnxReceivedMessage opened = BoundsHandshake(*opener, nxmtOpenTransport, 0, {0, 0, 0, 0}, nxmoAskAttachKey);
  ASSERT_EQ(opened.Header.bhErrorCode, 0u);
  ASSERT_EQ(opened.Body.size(), 4 + nxAttachKeySize);
  const std::uint32_t handle = opened.Header.bhTransportID;
  const std::vector<std::uint8_t> proof = opened.Body;
  // The key is random, not the marker again nor zeros.
  EXPECT_NE(std::vector<std::uint8_t>(proof.begin() + 4, proof.end()), std::vector<std::uint8_t>(nxAttachKeySize, 0));

  // A thief's own transport, from another address.
  auto thief = from("127.0.0.2");
  std::unique_ptr<TnxChannel> own = thief->Connect(3000);
  TnxReceivedMessage mine = BoundsHandshake(*own, nxmtOpenTransport, 0, {0, 0, 0, 0}, nxmoAskAttachKey);
  ASSERT_EQ(mine.Body.size(), 4 + nxAttachKeySize);

  std::vector<std::uint8_t> flipped = proof;
  flipped.back() ^= 1;
  std::vector<std::uint8_t> markerOnly(proof.begin(), proof.begin() + 4);
  struct Case {
    const char* Name;
    const char* Source;
    std::vector<std::uint8_t> Body;
  } refused[] = {
      {"a key one bit off", "127.0.0.2", flipped},
      {"the marker alone", "127.0.0.2", markerOnly},
      {"the thief's own key", "127.0.0.2", mine.Body},
      {"no key", "127.0.0.2", {}},
      {"the stolen key from another address", "127.0.0.3", proof},
  };
  for (const Case& c : refused) {
    auto peer = from(c.Source);
    std::unique_ptr<TnxChannel> ch = peer->Connect(3000);
    TnxReceivedMessage m = BoundsHandshake(*ch, nxmtAttachConnection, handle, c.Body);
    EXPECT_EQ(m.Header.bhMsgType, nxmtTransportReply) << c.Name;
    EXPECT_EQ(m.Header.bhErrorCode, DBIERR_NX_TRANSPORTHANDLE) << c.Name;
    EXPECT_TRUE(BoundsChannelEnded(*ch)) << c.Name;
  }
  // Four failures from the thief's address are still free; the fifth starts the wait, and then
  // not even the thief's own transport takes a connection from there.
  {
    std::unique_ptr<TnxChannel> ch = thief->Connect(3000);
    EXPECT_EQ(BoundsHandshake(*ch, nxmtAttachConnection, mine.Header.bhTransportID, mine.Body).Header.bhErrorCode, 0u)
        << "still free";
    for (int i = 0; i < 2; ++i) {
      std::unique_ptr<TnxChannel> guess = thief->Connect(3000);
      EXPECT_EQ(BoundsHandshake(*guess, nxmtAttachConnection, handle, flipped).Header.bhErrorCode,
                DBIERR_NX_TRANSPORTHANDLE);
    }
    std::unique_ptr<TnxChannel> late = thief->Connect(3000);
    EXPECT_EQ(BoundsHandshake(*late, nxmtAttachConnection, mine.Header.bhTransportID, mine.Body).Header.bhErrorCode,
              DBIERR_NX_TRANSPORTHANDLE)
        << "the address is held off";
  }
  // The victim's own further connection, with its key, from its own address.
  {
    std::unique_ptr<TnxChannel> ch = victim->Connect(3000);
    TnxReceivedMessage m = BoundsHandshake(*ch, nxmtAttachConnection, handle, proof);
    EXPECT_EQ(m.Header.bhErrorCode, 0u);
  }
  // A client of the older form: no key asked, none given, the marker attaches.
  {
    auto older = from("127.0.0.1");
    std::unique_ptr<TnxChannel> first = older->Connect(3000);
    TnxReceivedMessage m = BoundsHandshake(*first, nxmtOpenTransport, 0, {0, 0, 0, 0});
    ASSERT_EQ(m.Body.size(), 4u);
    std::unique_ptr<TnxChannel> next = older->Connect(3000);
    EXPECT_EQ(BoundsHandshake(*next, nxmtAttachConnection, m.Header.bhTransportID, m.Body).Header.bhErrorCode, 0u);
  }
  // And a pooled client attaches with its key: while one request holds its connection at the
  // server, the next one goes on a connection opened for it.
  auto real = from("127.0.0.1");
  std::uint32_t session = 0, answer = 0;
  ASSERT_EQ(Login(*real, session), 0u);
  TnxErrorCode held = 0xFFFF;
  std::thread holder([&] { held = Ask(*real, session, kBoundsHeld, {}); });
  {
    std::unique_lock<std::mutex> g(Handler.Lock);
    ASSERT_TRUE(Handler.Changed.wait_for(g, std::chrono::seconds(60), [&] { return Handler.Held == 1; }));  // bounds a hang
  }
  EXPECT_EQ(Ask(*real, session, kBoundsEcho, std::vector<std::uint8_t>(7, 1), &answer), 0u);
  EXPECT_EQ(answer, 7u);
  {
    std::lock_guard<std::mutex> g(Handler.Lock);
    Handler.Release = true;
  }
  Handler.Changed.notify_all();
  holder.join();
  EXPECT_EQ(held, 0u);
  real->TerminateConnection(session);
  (void)server;
}

TEST_F(RemoteBounds, APinnedFingerprintIsReadAsPeopleWriteIt) {
  Open(bmTls, nullptr);
  std::string fp = nxTlsCertificateFingerprint(Folder.File("s.crt"));
  std::string upper = fp, colons;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
  for (std::size_t i = 0; i < upper.size(); i += 2) colons += (i ? ":" : "") + upper.substr(i, 2);
  std::string wrong = fp;
  wrong[0] = wrong[0] == '0' ? '1' : '0';
  struct Case {
    std::string Pin;
    bool Trusted;
  } cases[] = {{fp, true}, {upper, true}, {colons, true}, {wrong, false}, {fp.substr(2), false}};
  for (const Case& c : cases) {
    TnxTlsTcpClientTransport t("127.0.0.1", Tls->BoundPort(), TnxTlsClientTrust{"", c.Pin});
    if (c.Trusted) EXPECT_NO_THROW(t.Connect(3000)) << c.Pin;
    else EXPECT_THROW(t.Connect(3000), EnxTransportException) << c.Pin;
  }
}

TEST(RemoteBoundsProgram, TheServerTakesItsBoundsFromItsSettings) {
  const std::string program = KORVI_SERVER_PROGRAM;
  {
    TServerProcess p(program);
    std::ofstream(p.Settings, std::ios::app) << "[server]\nlogin-timeout=400\nmax-pending-per-address=1\n"
                                                "max-total-message-memory=16777216\n";
    ASSERT_TRUE(p.Start());
    // One waiting place for this address: the second connection is turned away at once, the
    // first let go by the log-in deadline, long before its handshake's own.
    int first = BoundsRawConnect(p.Port);
    ASSERT_GE(first, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int second = BoundsRawConnect(p.Port);
    EXPECT_TRUE(BoundsClosedByPeer(second, 2000));
    std::uint64_t started = nxNowMs();
    EXPECT_TRUE(BoundsClosedByPeer(first, 4000));
    EXPECT_LT(nxNowMs() - started, 4000u);
    ::close(first);
    ::close(second);
    TRemoteClient client(p);
    EXPECT_EQ(client.Login(), 0u);
  }
  // Values the settings refuse: the program does not start on them.
  for (const char* bad : {"max-total-message-memory=1000", "login-timeout=-1", "max-pending-per-address=x"}) {
    TServerProcess p(program);
    std::ofstream(p.Settings, std::ios::app) << "[server]\n" << bad << "\n";
    EXPECT_FALSE(p.Start()) << bad;
  }
}
