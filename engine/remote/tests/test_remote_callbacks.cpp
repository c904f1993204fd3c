// Session callbacks: a server's handler calls back into the client of the request it serves
// (requests, posts, a session the server opens on its client), over every transport; the client
// serves them with its transport's command handler and may call its server again meanwhile.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/remote/transport/nxtrInProcess.h"
#include "engine/remote/transport/nxtrLocalSocket.h"
#include "engine/remote/transport/nxtrSessionCallback.h"
#include "engine/remote/transport/nxtrSharedMemory.h"
#include "engine/remote/transport/nxtrTlsTcp.h"

using namespace korvi;

namespace {

std::string Text(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }
void ReplyText(std::uint32_t aMsg, TnxErrorCode aCode, const std::string& aText) {
  nxTransportReply(aMsg, aCode, aText.data(), aText.size());
}

// How long a request of either side waits for its answer: ample for a loaded machine, since no
// test here waits for a time-out to pass.
constexpr std::uint32_t kAnswerMs = 30000;

// Messages of the test's own protocol.
enum : std::uint32_t {
  msgEchoBack = 100,       // server: asks the client (200) and answers with the client's reply
  msgPostBack = 101,       // server: posts 201 three times
  msgOpenOnClient = 102,   // server: logs in to its client, asks (300), posts (301) and ends
  msgKeepCallback = 103,   // server: keeps the session's callback for later
  msgNested = 104,         // server: asks the client (202), which asks the server (110) meanwhile
  msgForeign = 105,        // server: addresses sessions the client does not have
  msgOpenAndLeave = 106,   // server: logs in to its client and leaves the session open
  msgTwoAtOnce = 107,      // server: asks the client (203) from two threads at once
  msgInner = 110,
  msgClientEcho = 200,
  msgClientPost = 201,
  msgClientNested = 202,
  msgClientMeet = 203,     // client: waits until a second such request is being served too
  msgClientServed = 300,
  msgClientServedPost = 301,
};

struct TNotifier : InxSessionNotifier {
  std::atomic<int> Told{0};
  void SessionDisconnected() override { ++Told; }
};

class TServerHandler : public TnxBaseCommandHandler {
public:
  TnxErrorCode bchAddSession(const TnxLoginInfo& aLogin, std::uint32_t& aSessionID,
                             std::uint32_t& aServerVersion) override {
    if (aLogin.UserName != "jana" || aLogin.Password != "heslo") return DBIERR_NX_BADLOGIN;
    aSessionID = ++NextSession;
    aServerVersion = 1;
    return 0;
  }
  TnxErrorCode bchRemoveSession(std::uint32_t) override { return 0; }

  void bchProcessMessage(const TnxDataMessage& m) override {
    switch (m.dmMsg) {
      case msgEchoBack: {
        Ref<InxSessionCallback> cb = nxGetSessionCallback();
        if (!cb) return ReplyText(m.dmMsg, DBIERR_NX_CAPABILITY, "");
        std::vector<std::uint8_t> reply;
        TnxErrorCode r = cb->ProcessRequest(0, msgClientEcho, kAnswerMs, m.dmData.data(), m.dmData.size(), &reply);
        return ReplyText(m.dmMsg, r, Text(reply));
      }
      case msgPostBack: {
        Ref<InxSessionCallback> cb = nxGetSessionCallback();
        for (const char* body : {"1", "2", "3"}) cb->Post(0, msgClientPost, body, 1, 0);
        return ReplyText(m.dmMsg, 0, "");
      }
      case msgOpenOnClient: return OpenOnClient(m);
      case msgOpenAndLeave: {
        std::uint32_t version = 0, session = 0;
        TnxErrorCode r = nxCurrentRemoteClient()->EstablishConnection("server", "klic", kAnswerMs, 7, version, session);
        return ReplyText(m.dmMsg, r, "");
      }
      case msgKeepCallback: {
        std::lock_guard<std::mutex> g(Lock);
        Kept = nxGetSessionCallback();
        auto* info = dynamic_cast<InxSessionInfo*>(Kept.get());
        KeptSessionID = info ? info->GetSessionID() : 0;
        if (auto* n = dynamic_cast<InxSessionNotifications*>(Kept.get())) n->NotifierAdd(Ref<InxSessionNotifier>(Notifier.get()));
        return ReplyText(m.dmMsg, 0, "");
      }
      case msgNested: {
        std::vector<std::uint8_t> reply;
        TnxErrorCode r = nxGetSessionCallback()->ProcessRequest(0, msgClientNested, kAnswerMs, nullptr, 0, &reply);
        return ReplyText(m.dmMsg, r, Text(reply));
      }
      case msgTwoAtOnce: {
        Ref<InxSessionCallback> cb = nxGetSessionCallback();
        std::string answers[2];
        auto ask = [&](int i) {
          std::vector<std::uint8_t> reply;
          TnxErrorCode r = cb->ProcessRequest(0, msgClientMeet, kAnswerMs, nullptr, 0, &reply);
          answers[i] = r == 0 ? Text(reply) : std::to_string(r);
        };
        std::thread other(ask, 1);
        ask(0);
        other.join();
        return ReplyText(m.dmMsg, 0, answers[0] + " " + answers[1]);
      }
      case msgInner: return ReplyText(m.dmMsg, 0, "inner " + std::to_string(m.dmSessionID));
      case msgForeign: {
        std::shared_ptr<TnxRemoteClient> client = nxCurrentRemoteClient();
        std::string out;
        for (bool login : {true, false}) {
          TnxErrorCode code = 0;
          client->Request(login, 0x00070007, 0, msgClientEcho, kAnswerMs, "x", 1,
                          [&](std::uint32_t, TnxErrorCode aErr, const std::uint8_t*, std::size_t) { code = aErr; });
          out += std::to_string(code) + " ";
        }
        return ReplyText(m.dmMsg, 0, out);
      }
      default: return;  // never answered: the transport says 15522
    }
  }

  void OpenOnClient(const TnxDataMessage& m) {
    std::shared_ptr<TnxRemoteClient> client = nxCurrentRemoteClient();
    std::string out;
    std::uint32_t version = 0, session = 0;
    TnxErrorCode r = client->EstablishConnection("server", "spatne", kAnswerMs, 7, version, session);
    out += std::to_string(r) + ";";
    r = client->EstablishConnection("server", Text(m.dmData), kAnswerMs, 7, version, session);
    out += std::to_string(r) + ";" + std::to_string(version) + ";";
    if (r == 0) {
      TnxErrorCode code = 0;
      std::string body;
      client->Request(false, session, 0, msgClientServed, kAnswerMs, "q", 1,
                      [&](std::uint32_t, TnxErrorCode aErr, const std::uint8_t* aData, std::size_t aLen) {
                        code = aErr;
                        if (aData) body.assign(reinterpret_cast<const char*>(aData), aLen);
                      });
      out += std::to_string(code) + ";" + body + ";";
      client->Post(false, session, 0, msgClientServedPost, "p", 1);
      client->TerminateConnection(session);
      // Ended: the client no longer knows the session.
      client->Request(false, session, 0, msgClientServed, kAnswerMs, "q", 1,
                      [&](std::uint32_t, TnxErrorCode aErr, const std::uint8_t*, std::size_t) { code = aErr; });
      out += std::to_string(code);
    }
    ReplyText(m.dmMsg, 0, out);
  }

  // What msgKeepCallback kept, taken under the lock its server thread wrote it with: over shared
  // memory the reply's way back is no order the thread sanitizer can see.
  Ref<InxSessionCallback> TakeKept() {
    std::lock_guard<std::mutex> g(Lock);
    return Kept;
  }

  std::atomic<std::uint32_t> NextSession{40};
  std::mutex Lock;
  Ref<InxSessionCallback> Kept;
  std::uint32_t KeptSessionID = 0;
  Ref<TNotifier> Notifier{new TNotifier()};
};

// The client's side: what its server sends to its sessions and the sessions it opens here.
class TClientHandler : public TnxBaseCommandHandler {
public:
  TnxErrorCode bchAddSession(const TnxLoginInfo& aLogin, std::uint32_t& aSessionID, std::uint32_t& aVersion) override {
    if (aLogin.UserName != "server" || aLogin.Password != "klic") return DBIERR_NX_BADLOGIN;
    aSessionID = 77;
    aVersion = 9;
    return 0;
  }
  TnxErrorCode bchRemoveSession(std::uint32_t aSessionID) override {
    Note("removed", aSessionID, "");
    return 0;
  }
  void bchProcessMessage(const TnxDataMessage& m) override {
    std::string body = Text(m.dmData);
    Note(std::to_string(m.dmMsg), m.dmSessionID, body);
    switch (m.dmMsg) {
      case msgClientEcho:
        return ReplyText(m.dmMsg, 0, std::string(body.rbegin(), body.rend()) + "@" + std::to_string(m.dmSessionID));
      case msgClientNested: {
        // Calls its server on the same session while the server waits for this reply.
        std::vector<std::uint8_t> inner;
        TnxErrorCode r = nxGetSessionCallback()->ProcessRequest(0, msgInner, kAnswerMs, nullptr, 0, &inner);
        return ReplyText(m.dmMsg, r, Text(inner));
      }
      case msgClientServed: return ReplyText(m.dmMsg, 0, "served " + std::to_string(m.dmSessionID));
      case msgClientMeet: {
        // Blocks its callback connection until the other request is being served as well.
        std::unique_lock<std::mutex> g(MeetLock);
        ++Meeting;
        MeetWake.notify_all();
        // Less than the request's time-out, so that requests served one after another say "alone".
        bool met = MeetWake.wait_for(g, std::chrono::milliseconds(kAnswerMs / 2), [&] { return Meeting >= 2; });
        return ReplyText(m.dmMsg, 0, met ? "met" : "alone");
      }
      default: return;
    }
  }
  void Note(const std::string& aWhat, std::uint32_t aSession, const std::string& aBody) {
    std::lock_guard<std::mutex> g(Lock);
    Seen.push_back(aWhat + ":" + std::to_string(aSession) + ":" + aBody);
    Wake.notify_all();
  }
  // Waits for aCount notes (a minute at most, a bound of a hang) and returns them.
  std::vector<std::string> WaitFor(std::size_t aCount) {
    std::unique_lock<std::mutex> g(Lock);
    Wake.wait_for(g, std::chrono::seconds(60), [&] { return Seen.size() >= aCount; });
    return Seen;
  }
  std::mutex Lock;
  std::condition_variable Wake;
  std::vector<std::string> Seen;
  std::mutex MeetLock;
  std::condition_variable MeetWake;
  int Meeting = 0;
};

enum class TRoute { Tls, LocalSocket, SharedMemory, InProcess };

struct TSide {
  explicit TSide(TRoute aRoute) : Route(aRoute) {
    char tmpl[] = "/tmp/korvi-callbacks-XXXXXX";
    Folder = mkdtemp(tmpl);
    switch (aRoute) {
      case TRoute::Tls: {
        auto s = std::make_unique<TnxTlsTcpServerTransport>();
        nxTlsEnsureCertificate(Folder + "/s.crt", Folder + "/s.key", "test");
        s->CertFile = Folder + "/s.crt";
        s->KeyFile = Folder + "/s.key";
        s->Port = 0;
        s->CommandHandler = &Server;
        s->Open();
        Client = std::make_unique<TnxTlsTcpClientTransport>(
            "127.0.0.1", s->BoundPort(), TnxTlsClientTrust{"", nxTlsCertificateFingerprint(Folder + "/s.crt")});
        Listening = std::move(s);
        break;
      }
      case TRoute::LocalSocket: {
        auto s = std::make_unique<TnxLocalServerTransport>();
        s->SocketPath = Folder + "/sock/k.sock";
        s->CommandHandler = &Server;
        s->Open();
        Client = std::make_unique<TnxLocalClientTransport>(s->SocketPath);
        Listening = std::move(s);
        break;
      }
      case TRoute::SharedMemory: {
        auto s = std::make_unique<TnxSharedMemoryServerTransport>();
        s->ServerName = "cb" + std::to_string(getpid());
        s->CommandHandler = &Server;
        s->Open();
        Client = std::make_unique<TnxSharedMemoryClientTransport>(s->ServerName);
        Listening = std::move(s);
        break;
      }
      case TRoute::InProcess: {
        InProc = std::make_unique<TnxInProcessServerTransport>();
        InProc->CommandHandler = &Server;
        InProc->Start();
        auto c = std::make_unique<TnxInProcessClientTransport>();
        c->OnAttachTo = [this](const Ref<InxInProcTransport>& aLocal) { return InProc->AttachRemoteTransport(aLocal); };
        Client = std::move(c);
        break;
      }
    }
    Client->CommandHandler = &ClientSide;
    Client->Start();
    std::uint32_t version = 0;
    EXPECT_EQ(Client->EstablishConnection("jana", "heslo", kAnswerMs, 1, version, Session), 0);
  }
  ~TSide() {
    Client->Stop();
    Client.reset();
    if (InProc) InProc->Stop();
    Listening.reset();
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
  }
  // A request of the client on its session: the reply's code and text.
  std::pair<TnxErrorCode, std::string> Ask(std::uint32_t aMsg, const std::string& aBody = "") {
    std::pair<TnxErrorCode, std::string> r{DBIERR_NX_NOTAPPLICABLE, ""};
    Client->Request(Session, 0, aMsg, 2 * kAnswerMs, aBody.data(), aBody.size(),
                    [&](std::uint32_t, TnxErrorCode aErr, const std::uint8_t* aData, std::size_t aLen) {
                      r.first = aErr;
                      if (aData) r.second.assign(reinterpret_cast<const char*>(aData), aLen);
                    });
    return r;
  }

  TRoute Route;
  std::string Folder;
  TServerHandler Server;
  TClientHandler ClientSide;
  std::unique_ptr<TnxPooledServerTransport> Listening;
  std::unique_ptr<TnxInProcessServerTransport> InProc;
  std::unique_ptr<TnxClientTransport> Client;
  std::uint32_t Session = 0;
};

class SessionCallbacks : public ::testing::TestWithParam<TRoute> {};

TEST_P(SessionCallbacks, RequestsAndPostsReachTheClientsSessionInOrder) {
  TSide side(GetParam());
  ASSERT_EQ(side.Client->EnableCallbacks({}), 0);
  std::string at = "@" + std::to_string(side.Session);
  EXPECT_EQ(side.Ask(msgEchoBack, "abc"), std::make_pair(TnxErrorCode(0), "cba" + at));
  EXPECT_EQ(side.Ask(msgPostBack), std::make_pair(TnxErrorCode(0), std::string()));
  std::string s = std::to_string(side.Session);
  std::vector<std::string> seen = side.ClientSide.WaitFor(4);
  EXPECT_EQ(seen, (std::vector<std::string>{"200:" + s + ":abc", "201:" + s + ":1", "201:" + s + ":2",
                                            "201:" + s + ":3"}));
  // The client's handler calls its server on the same session while being called back.
  EXPECT_EQ(side.Ask(msgNested), std::make_pair(TnxErrorCode(0), std::string("inner 41")));
  // Large bodies both ways (written apart from their message's head where the medium allows).
  std::string big(200000, 'a');
  for (std::size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('b' + i % 13);
  EXPECT_EQ(side.Ask(msgEchoBack, big), std::make_pair(TnxErrorCode(0), std::string(big.rbegin(), big.rend()) + at));
  // A message number the client's handler does not answer.
  EXPECT_EQ(side.Ask(msgKeepCallback).first, 0);
  std::vector<std::uint8_t> reply;
  EXPECT_EQ(side.Server.TakeKept()->ProcessRequest(0, 999, kAnswerMs, nullptr, 0, &reply), DBIERR_NX_MSGUNKNOWN);
}

TEST_P(SessionCallbacks, ACallBackThatBlocksDoesNotHoldUpTheOthers) {
  TSide side(GetParam());
  ASSERT_EQ(side.Client->EnableCallbacks({}), 0);
  // Each request waits in the client until the other one is there: both are served at once.
  EXPECT_EQ(side.Ask(msgTwoAtOnce), std::make_pair(TnxErrorCode(0), std::string("met met")));
  // The connections are free again afterwards.
  std::string at = "@" + std::to_string(side.Session);
  EXPECT_EQ(side.Ask(msgEchoBack, "abc"), std::make_pair(TnxErrorCode(0), "cba" + at));
}

TEST_P(SessionCallbacks, AServerOpensASessionOnItsClient) {
  TSide side(GetParam());
  ASSERT_EQ(side.Client->EnableCallbacks({}), 0);
  auto [code, text] = side.Ask(msgOpenOnClient, "klic");
  ASSERT_EQ(code, 0);
  // Wrong password refused; then the session of the client's handler (77) is served, posted to
  // and ended, after which the client refuses its handle.
  EXPECT_EQ(text, "10036;0;9;0;served 77;9990");
  std::vector<std::string> seen = side.ClientSide.WaitFor(3);
  EXPECT_EQ(seen, (std::vector<std::string>{"300:77:q", "301:77:p", "removed:77:"}));
}

TEST_P(SessionCallbacks, SessionsTheServerLeftOpenEndWithTheClient) {
  TSide side(GetParam());
  ASSERT_EQ(side.Client->EnableCallbacks({}), 0);
  ASSERT_EQ(side.Ask(msgOpenAndLeave).first, 0);
  EXPECT_TRUE(side.ClientSide.WaitFor(0).empty());
  side.Client->Stop();
  EXPECT_EQ(side.ClientSide.WaitFor(1), (std::vector<std::string>{"removed:77:"}));
}

TEST_P(SessionCallbacks, OnlyTheClientsOwnSessionsAreServed) {
  TSide side(GetParam());
  ASSERT_EQ(side.Client->EnableCallbacks({}), 0);
  EXPECT_EQ(side.Ask(msgForeign), std::make_pair(TnxErrorCode(0), std::string("9990 9990 ")));
  EXPECT_TRUE(side.ClientSide.WaitFor(0).empty());
}

TEST_P(SessionCallbacks, WithoutACallbackConnectionNothingReachesTheClient) {
  if (GetParam() == TRoute::InProcess) GTEST_SKIP() << "an in-process client is always reachable";
  TSide side(GetParam());
  EXPECT_EQ(side.Ask(msgEchoBack, "abc").first, DBIERR_NX_LOSTCONNECTION);
  EXPECT_EQ(side.Ask(msgPostBack).first, 0);
  EXPECT_EQ(side.Ask(msgOpenOnClient, "klic"), std::make_pair(TnxErrorCode(0), std::string("12289;12289;0;")));
  EXPECT_TRUE(side.ClientSide.WaitFor(0).empty());
}

TEST_P(SessionCallbacks, AKeptCallbackIsCutWhenItsSessionEnds) {
  TSide side(GetParam());
  ASSERT_EQ(side.Client->EnableCallbacks({}), 0);
  ASSERT_EQ(side.Ask(msgKeepCallback).first, 0);
  Ref<InxSessionCallback> kept = side.Server.TakeKept();
  EXPECT_EQ(side.Server.KeptSessionID, 41u);
  std::vector<std::uint8_t> reply;
  EXPECT_EQ(kept->ProcessRequest(0, msgClientEcho, kAnswerMs, "xy", 2, &reply), 0);
  EXPECT_EQ(Text(reply), "yx@" + std::to_string(side.Session));
  side.Client->TerminateConnection(side.Session);
  // The close travels on its own: the server cuts the callback when it has it.
  for (auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       side.Server.Notifier->Told.load() == 0 && std::chrono::steady_clock::now() < limit;)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(side.Server.Notifier->Told.load(), 1);
  EXPECT_EQ(kept->ProcessRequest(0, msgClientEcho, kAnswerMs, "xy", 2, &reply), DBIERR_NX_LOSTCONNECTION);
  EXPECT_EQ(dynamic_cast<InxSessionInfo*>(kept.get())->GetSessionID(), 0u);
  kept->Post(0, msgClientPost, "z", 1, 0);  // nothing, no failure
  EXPECT_EQ(side.ClientSide.WaitFor(1).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Routes, SessionCallbacks,
                         ::testing::Values(TRoute::Tls, TRoute::LocalSocket, TRoute::SharedMemory, TRoute::InProcess),
                         [](const auto& aInfo) {
                           switch (aInfo.param) {
                             case TRoute::Tls: return "Tls";
                             case TRoute::LocalSocket: return "LocalSocket";
                             case TRoute::SharedMemory: return "SharedMemory";
                             default: return "InProcess";
                           }
                         });

TEST(SessionCallbackStore, KeepsTheFirstValueOfANameUntilItIsExtracted) {
  Ref<TnxRemoteSessionCallback> cb(new TnxRemoteSessionCallback(nullptr, 5, 9));
  Ref<IInterface> a(new TNotifier()), b(new TNotifier());
  EXPECT_EQ(cb->AddData("x", a), nullptr);
  EXPECT_EQ(cb->AddData("x", b), a);  // kept, not replaced
  EXPECT_EQ(cb->AddData("y", nullptr), nullptr);
  EXPECT_EQ(cb->GetData("y"), nullptr);  // nothing stored without a value
  EXPECT_EQ(cb->GetData("X"), nullptr);
  EXPECT_EQ(cb->ExtractData("x"), a);
  EXPECT_EQ(cb->GetData("x"), nullptr);
  EXPECT_EQ(cb->AddData("x", b), nullptr);
  // Without a client a request fails at once and a post does nothing.
  EXPECT_EQ(cb->ProcessRequest(0, 1, 100, nullptr, 0, nullptr), DBIERR_NX_LOSTCONNECTION);
  EXPECT_EQ(cb->GetSessionID(), 9u);
}

}  // namespace
