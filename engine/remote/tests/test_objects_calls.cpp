// Objects of a server created and called from a client, over the in-process transport and over TLS
// on TCP to the server program built for the tests: every kind of value both ways, by position and
// by name, errors raised on the server, interfaces handed out and back, and every reference freed
// on both sides when the client lets go, closes its session or is killed.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "cmake/ProgramPaths.h"
#include "engine/remote/tests/ObjectsKit.h"
#include "engine/remote/tests/RemoteKit.h"
#include "engine/server/tests/ServerKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

const std::string kObjTestProgram = KORVI_OBJTEST_SERVER_PROGRAM;
const std::string kProductProgram = KORVI_SERVER_PROGRAM;

// A server and a logged-in client with its remoting client, in-process or over TCP.
class TObjectsSide {
public:
  explicit TObjectsSide(bool aInProcess) {
    RegisterTreeInterfaces();
    if (aInProcess) {
      RegisterTreeRegisterClass();
      Engine = std::make_unique<TEngine>();
      Handler = std::make_unique<TnxEngineCommandHandler>(Engine->Engine.get(), Data.Path);
      Handler->SetUsers({TnxServerUser{kUser, nxHashPassword(kPassword, 2000), ""}});
      Listening = std::make_unique<TnxInProcessServerTransport>();
      Listening->CommandHandler = Handler.get();
      Listening->Start();
      nxInstallRemoting();
      auto t = std::make_unique<TnxInProcessClientTransport>();
      t->OnAttachTo = [this](const Ref<InxInProcTransport>& aClient) { return Listening->AttachRemoteTransport(aClient); };
      Client = std::make_unique<TRemoteClient>(std::move(t));
    } else {
      Server = std::make_unique<TServerProcess>(kObjTestProgram);
      if (!Server->Start()) throw std::runtime_error("korvi-server-objtest did not start");
      Client = std::make_unique<TRemoteClient>(*Server);
    }
    if (Client->Login() != 0) throw std::runtime_error("login refused");
    Remoting = std::make_unique<TnxRemotingClient>(static_cast<TnxRemoteSession*>(Client->Session));
  }
  ~TObjectsSide() {
    Remoting->Disconnect();
    Remoting.reset();
  }
  Ref<ITreeRegister> NewRegister() {
    Ref<ITreeRegister> r;
    TnxHResult hr = Remoting->Create<ITreeRegister>(CLSID_TreeRegister, r);
    if (hr < 0) throw std::runtime_error("create failed: " + nxHResultText(hr));
    return r;
  }

  TTempFolder Data;
  std::unique_ptr<TEngine> Engine;
  std::unique_ptr<TnxEngineCommandHandler> Handler;
  std::unique_ptr<TnxInProcessServerTransport> Listening;
  std::unique_ptr<TServerProcess> Server;
  std::unique_ptr<TRemoteClient> Client;
  std::unique_ptr<TnxRemotingClient> Remoting;
};

TServerCounts CountsOf(ITreeRegister& aRegister) {
  TServerCounts c;
  aRegister.Counts(c.Objects, c.Stubs, c.Exits);
  return c;
}

struct TCallForm {
  const char* Name;
  bool InProcess;
  std::int32_t ProxyMaxVersion;  // 3: by name; 2: by position (the default)
};

class RemoteObjects : public ::testing::TestWithParam<TCallForm> {
protected:
  void SetUp() override { nxSetInvokableProxyMaxVersion(GetParam().ProxyMaxVersion); }
  void TearDown() override { nxSetInvokableProxyMaxVersion(nxInvokableDefaultCallVersion); }
};

}  // namespace

namespace {
// The client's object a register calls back: it notes what it was told and answers 100 + the tree.
class TWatcher : public ITreeWatcher {
public:
  explicit TWatcher(std::atomic<int>& aLive) : wLive(aLive) { wLive++; }
  ~TWatcher() override { wLive--; }
  std::int32_t Planted(std::int32_t aId, const std::string& aSpecies) override {
    std::lock_guard<std::mutex> g(wLock);
    wSeen.push_back(std::to_string(aId) + " " + aSpecies);
    return 100 + aId;
  }
  std::vector<std::string> Seen() {
    std::lock_guard<std::mutex> g(wLock);
    return wSeen;
  }

private:
  std::atomic<int>& wLive;
  std::mutex wLock;
  std::vector<std::string> wSeen;
};
}  // namespace

TEST_P(RemoteObjects, EveryKindOfValueTravelsBothWays) {
  TObjectsSide side(GetParam().InProcess);
  Ref<ITreeRegister> reg = side.NewRegister();
  ASSERT_TRUE(reg);
  EXPECT_EQ(reg->Ping(), 0);

  std::int32_t id = 0;
  ASSERT_EQ(reg->AddTree("Lípa malolistá", 12.25, 80, id), 0);
  EXPECT_EQ(id, 1);
  std::int32_t id2 = 0;
  ASSERT_EQ(reg->AddTree("Dub letní", 20.5, 150, id2), 0);
  EXPECT_EQ(id2, 2);
  // A failure the method returns is its result, not an error.
  std::int32_t unused = 77;
  EXPECT_EQ(static_cast<std::uint32_t>(reg->AddTree("", 1, 1, unused)), 0x80070057u);

  double h = 13.0;
  ASSERT_EQ(reg->Grow(id, h), 0);
  EXPECT_DOUBLE_EQ(h, 12.25) << "the old height comes back";
  EXPECT_DOUBLE_EQ(reg->Height(id), 13.5);
  EXPECT_EQ(reg->Describe(id2), "Dub letní, věk 150 let");
  EXPECT_EQ(reg->Count(), (std::int64_t(1) << 40) + 2);

  // Variants of every kind we keep: each comes back as the previous note.
  const std::vector<TVariant> notes = {TVariant(std::int32_t(-7)), TVariant(3.5), TVariant("Javor – řez"),
                                       TVariant::Null(), TVariant(true), TVariant(std::int64_t(1) << 50),
                                       TVariant::FromCurrency(123456), TVariant::FromDate(45000.25),
                                       TVariant(TBytes{0, 1, 2, 255}), TVariant::FromDecimal("-12.3456789012345678"),
                                       TVariant(std::uint8_t(200)), TVariant(float(0.5f)), TVariant()};
  TVariant prev;
  ASSERT_EQ(reg->Note(notes[0], prev), 0);
  EXPECT_TRUE(prev.IsEmpty());
  for (std::size_t i = 1; i < notes.size(); ++i) {
    ASSERT_EQ(reg->Note(notes[i], prev), 0) << i;
    EXPECT_EQ(prev.VarType(), notes[i - 1].VarType()) << i;
    if (!notes[i - 1].IsNull() && !notes[i - 1].IsEmpty()) {
      EXPECT_TRUE(prev == notes[i - 1]) << i;
    }
  }

  std::int64_t big = std::int64_t(1) << 40;
  TGUID tag = CLSID_TreeRegister;
  ASSERT_EQ(reg->Mix(2.0f, 0xF0000001u, true, big, tag), 0);
  EXPECT_EQ(big, (std::int64_t(1) << 41) + 1 + 0xF0000001ll);
  EXPECT_EQ(tag.D1, CLSID_TreeRegister.D1 ^ 0xF0000001u);

  std::vector<std::uint8_t> kb(1024, 0x5A);
  std::int32_t len = 0;
  ASSERT_EQ(reg->Send(kb, len), 0);
  EXPECT_EQ(len, 1024);
  ASSERT_EQ(reg->Send({}, len), 0);
  EXPECT_EQ(len, 0);
}

TEST_P(RemoteObjects, InterfacesGoOutAndComeBackAsTheServersOwnObjects) {
  TObjectsSide side(GetParam().InProcess);
  Ref<ITreeRegister> reg = side.NewRegister();
  std::int32_t id = 0;
  ASSERT_EQ(reg->AddTree("Buk lesní", 30, 120, id), 0);
  Ref<ITree> tree;
  ASSERT_EQ(reg->OpenTree(id, tree), 0);
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->Species(), "Buk lesní");
  EXPECT_EQ(tree->Id(), id);
  // The same tree handed out twice is one object on this side too, and its second channel is
  // released at once.
  TServerCounts once = CountsOf(*reg);
  std::size_t proxies = nxClassProxyCount();
  Ref<ITree> twice;
  ASSERT_EQ(reg->OpenTree(id, twice), 0);
  Ref<IInterface> a, b;
  ASSERT_EQ(nxQueryInterface(tree.get(), IID_IInterface, a), nxS_OK);
  ASSERT_EQ(nxQueryInterface(twice.get(), IID_IInterface, b), nxS_OK);
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(nxClassProxyCount(), proxies);
  EXPECT_EQ(CountsOf(*reg).Exits, once.Exits);
  std::int32_t back = 0;
  EXPECT_EQ(reg->TreeNumber(tree, back), 0);
  EXPECT_EQ(back, id) << "the server got its own tree, not a stand-in";
  Ref<ITree> none;
  EXPECT_EQ(reg->OpenTree(999, none), 1);
  EXPECT_FALSE(none);
  EXPECT_EQ(reg->TreeNumber(Ref<ITree>(), back), 1);
  // Another interface of the same remote object through any face of it.
  Ref<ITreeRegister> again;
  EXPECT_EQ(nxQuery<ITreeRegister>(reg.get(), again), nxS_OK);
  Ref<InxClass> cls;
  ASSERT_EQ(nxQuery<InxClass>(reg.get(), cls), nxS_OK);
  EXPECT_EQ(cls->GetClassID(), CLSID_TreeRegister);
}

TEST_P(RemoteObjects, AServerObjectCreatesFurtherObjectsThroughItsActivator) {
  TObjectsSide side(GetParam().InProcess);
  Ref<ITreeRegister> reg = side.NewRegister();
  Ref<InxClassActivator> activator;
  ASSERT_EQ(nxQuery<InxClassActivator>(reg.get(), activator), nxS_OK);
  Ref<IInterface> made;
  ASSERT_EQ(activator->CreateInstance(CLSID_TreeRegister, nullptr, ITreeRegister::IID, made), nxS_OK);
  Ref<ITreeRegister> second(dynamic_cast<ITreeRegister*>(made.get()));
  ASSERT_TRUE(second);
  std::int32_t id = 0;
  ASSERT_EQ(second->AddTree("Habr", 8, 20, id), 0);
  EXPECT_EQ(id, 1) << "a register of its own";
  Ref<IInterface> unknown;
  EXPECT_EQ(static_cast<std::uint32_t>(activator->CreateInstance(ITree::IID, nullptr, ITreeRegister::IID, unknown)),
            0x800401FBu);
  EXPECT_FALSE(unknown);
}

TEST_P(RemoteObjects, SeveralInterfacesComeInOneQuery) {
  TObjectsSide side(GetParam().InProcess);
  Ref<ITreeRegister> reg = side.NewRegister();
  Ref<IMultiQI> multi;
  ASSERT_EQ(nxQuery<IMultiQI>(reg.get(), multi), nxS_OK);
  TnxMultiQI entries[4];
  entries[0].IID = &ITreeRegister::IID;  // held already
  entries[1].IID = &InxClassActivator::IID;
  entries[2].IID = &ITree::IID;  // the register is no tree
  entries[3].IID = nullptr;
  EXPECT_EQ(multi->QueryMultipleInterfaces(4, entries), nxS_FALSE);
  EXPECT_EQ(entries[0].Result, nxS_OK);
  EXPECT_TRUE(entries[0].Itf);
  EXPECT_EQ(entries[1].Result, nxS_OK);
  ASSERT_TRUE(entries[1].Itf);
  EXPECT_TRUE(dynamic_cast<InxClassActivator*>(entries[1].Itf.get()));
  EXPECT_LT(entries[2].Result, 0);
  EXPECT_FALSE(entries[2].Itf);
  EXPECT_EQ(entries[3].Result, nxE_INVALIDARG);
  // The one fetched is held now: asked again, it comes without a round trip.
  TnxMultiQI again[1];
  again[0].IID = &InxClassActivator::IID;
  EXPECT_EQ(multi->QueryMultipleInterfaces(1, again), nxS_OK);
}

TEST_P(RemoteObjects, CallsFromSeveralThreadsShareOneObject) {
  TObjectsSide side(GetParam().InProcess);
  Ref<ITreeRegister> reg = side.NewRegister();
  constexpr int kThreads = 4, kCalls = 100;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kCalls; ++i) {
        std::int32_t id = 0;
        Ref<ITree> tree;
        if (reg->AddTree("Vrba", 2, 3, id) != 0 || reg->OpenTree(id, tree) != 0 || tree->Id() != id) ++failures;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(reg->Count(), (std::int64_t(1) << 40) + kThreads * kCalls);
}

TEST_P(RemoteObjects, ServerErrorsReachTheClient) {
  TObjectsSide side(GetParam().InProcess);
  Ref<ITreeRegister> reg = side.NewRegister();
  // A method whose result is an HRESULT gets the failure there, the text in the thread's error
  // information; any other method raises it.
  EXPECT_EQ(static_cast<std::uint32_t>(reg->Fail("Kácení není povoleno.")), 0x80020009u);
  TnxErrorInfo info;
  ASSERT_TRUE(nxGetErrorInfo(info));
  EXPECT_EQ(info.Description, "Kácení není povoleno.");
  EXPECT_EQ(info.Source, "ITreeRegister.Fail");
  try {
    reg->Describe(42);
    FAIL() << "no error";
  } catch (const EnxRemotingError& e) {
    EXPECT_EQ(std::string(e.what()), "Strom č. 42 v registru není.");
    EXPECT_EQ(static_cast<std::uint32_t>(e.Result()), 0x80020009u);
  }
  double h = 1;
  EXPECT_EQ(static_cast<std::uint32_t>(reg->Grow(42, h)), 0x80020009u);
  EXPECT_DOUBLE_EQ(h, 1.0) << "nothing comes back from a failed call";
  // A call that succeeds clears what a failed one left.
  EXPECT_EQ(reg->Ping(), 0);
  EXPECT_FALSE(nxGetErrorInfo(info));
  // The object is still usable after its errors.
  EXPECT_EQ(reg->Ping(), 0);
}

TEST_P(RemoteObjects, ReferencesAreFreedOnBothSides) {
  TObjectsSide side(GetParam().InProcess);
  Ref<ITreeRegister> watcher = side.NewRegister();
  TServerCounts base = CountsOf(*watcher);
  for (int i = 0; i < 50; ++i) {
    Ref<ITreeRegister> reg = side.NewRegister();
    std::int32_t id;
    ASSERT_EQ(reg->AddTree("Jasan", 5, 10, id), 0);
    Ref<ITree> tree;
    ASSERT_EQ(reg->OpenTree(id, tree), 0);
    EXPECT_EQ(tree->Id(), id);
  }
  TServerCounts after = CountsOf(*watcher);
  EXPECT_EQ(after.Objects, base.Objects);
  EXPECT_EQ(after.Stubs, base.Stubs);
  EXPECT_EQ(after.Exits, base.Exits);
  watcher = nullptr;
  EXPECT_EQ(nxClassProxyCount(), 0u);
  if (GetParam().InProcess) {
    EXPECT_EQ(LiveTreeObjects(), 0);
    EXPECT_EQ(nxClassStubCount(), 0u);
    EXPECT_EQ(nxChannelExitCount(), 0u);
  }
}


namespace {
// A watcher that asks the register itself while it is being called back.
class TAskingWatcher : public ITreeWatcher {
public:
  std::int32_t Planted(std::int32_t aId, const std::string&) override {
    Count = Register ? Register->Count() - (std::int64_t(1) << 40) : -1;
    return 100 + aId;
  }
  Ref<ITreeRegister> Register;
  std::int64_t Count = -2;
};
}  // namespace

TEST_P(RemoteObjects, ACalledBackObjectMayCallItsServerAgain) {
  TObjectsSide side(GetParam().InProcess);
  Ref<ITreeRegister> reg = side.NewRegister();
  Ref<TAskingWatcher> watcher(new TAskingWatcher());
  watcher->Register = reg;
  std::int32_t answer = -1, id = 0;
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(reg->Watch(Ref<ITreeWatcher>(watcher.get()), answer), nxS_OK);
  EXPECT_EQ(watcher->Count, 0);
  EXPECT_EQ(reg->AddTree("Dřín", 2, 4, id), 101);
  EXPECT_EQ(watcher->Count, 1) << "the tree is there when the watcher is told";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << "nobody waited for a time-out";
  EXPECT_EQ(reg->Unwatch(), 0);
  watcher->Register = nullptr;
}

TEST_P(RemoteObjects, AClientObjectIsCalledBackDuringACallAndAfter) {
  TObjectsSide side(GetParam().InProcess);
  Ref<ITreeRegister> reg = side.NewRegister();
  std::atomic<int> live{0};
  Ref<TWatcher> watcher(new TWatcher(live));
  std::size_t exitsBefore = nxChannelExitCount();
  std::int32_t answer = -1;
  ASSERT_EQ(reg->Watch(Ref<ITreeWatcher>(watcher.get()), answer), nxS_OK);
  EXPECT_EQ(answer, 100) << "called back during the call";
  std::int32_t id = 0;
  EXPECT_EQ(reg->AddTree("Lípa srdčitá", 9, 40, id), 100 + 1) << "and after it, from a later call";
  EXPECT_EQ(reg->AddTree("Javor mléč", 7, 30, id), 100 + 2);
  EXPECT_EQ(watcher->Seen(), (std::vector<std::string>{"0 kontrola", "1 Lípa srdčitá", "2 Javor mléč"}));
  // Freed on both sides once the server lets go and so does the client.
  EXPECT_EQ(reg->Unwatch(), 0);
  EXPECT_EQ(watcher->RefCount(), 1) << "nothing but the client holds it";
  watcher = nullptr;
  EXPECT_EQ(live.load(), 0);
  EXPECT_EQ(nxChannelExitCount(), exitsBefore);
}

INSTANTIATE_TEST_SUITE_P(Forms, RemoteObjects,
                         ::testing::Values(TCallForm{"InProcessByName", true, 3},
                                           TCallForm{"InProcessByPosition", true, 2},
                                           TCallForm{"TcpByName", false, 3}, TCallForm{"TcpByPosition", false, 2}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST(RemoteObjectsServer, TheProductServerRegistersNoClass) {
  RegisterTreeInterfaces();
  TServerProcess server(kProductProgram);
  ASSERT_TRUE(server.Start());
  TRemoteClient client(server);
  ASSERT_EQ(client.Login(), 0u);
  TnxRemotingClient remoting(static_cast<TnxRemoteSession*>(client.Session));
  Ref<ITreeRegister> reg;
  EXPECT_EQ(static_cast<std::uint32_t>(remoting.Create<ITreeRegister>(CLSID_TreeRegister, reg)), 0x800401FBu);
  EXPECT_FALSE(reg);
  remoting.Disconnect();
}

// In-process, a call by position reaches the object through the session and the transport like
// any request, but without its stream form; by name it is written and read as over a socket. Both
// give the same values, and both stop with the session.
TEST(RemoteObjectsServer, InProcessCallsByPositionTravelWithoutTheirStreamForm) {
  TObjectsSide side(true);
  Ref<ITreeRegister> reg = side.NewRegister();
  struct TForm {
    std::int32_t Version;
    bool Written;
  };
  for (TForm form : {TForm{2, false}, TForm{3, true}}) {
    nxSetInvokableProxyMaxVersion(form.Version);
    std::int64_t messages = side.Listening->Stats.MessagesReceived.load();
    std::int64_t bytes = side.Listening->Stats.ActualBytesReceived.load();
    std::int32_t len = -1;
    EXPECT_EQ(reg->Send(std::vector<std::uint8_t>(1024, 0x5A), len), 0);
    EXPECT_EQ(len, 1024);
    double h = 4.0;
    std::int32_t id = 0;
    ASSERT_EQ(reg->AddTree("Olše lepkavá", 4.5, 12, id), 0);
    EXPECT_EQ(reg->Grow(id, h), 0);
    EXPECT_DOUBLE_EQ(h, 4.5);
    EXPECT_EQ(side.Listening->Stats.MessagesReceived.load() - messages, 3) << form.Version;
    std::int64_t written = side.Listening->Stats.ActualBytesReceived.load() - bytes;
    if (form.Written) EXPECT_GT(written, 1024) << "the named form is written out";
    else EXPECT_EQ(written, 0) << "the positional form travels by reference";
  }
  nxSetInvokableProxyMaxVersion(nxInvokableDefaultCallVersion);
  side.Remoting->Disconnect();
  EXPECT_EQ(reg->Ping(), nxRPC_E_DISCONNECTED);
}

// A proxy may outlive what its thread keeps for its calls (a thread-local or static object made
// before the first call is destroyed after them): letting it go then still releases the server's
// object, and does not touch what is gone.
TEST(RemoteObjectsServer, AProxyLetGoAtItsThreadsEndStillReleasesTheObject) {
  TObjectsSide side(true);
  std::int64_t live = LiveTreeObjects();
  std::size_t exits = nxChannelExitCount();
  std::thread([&] {
    struct THolder {
      Ref<ITreeRegister> Register;
    };
    thread_local THolder holder;  // made before the remoting's own, so destroyed after them
    holder.Register = side.NewRegister();
    EXPECT_EQ(holder.Register->Ping(), 0);
    std::int32_t id = 0;
    EXPECT_EQ(holder.Register->AddTree("Tis červený", 3, 200, id), 0);
  }).join();
  EXPECT_EQ(LiveTreeObjects(), live);
  EXPECT_EQ(nxChannelExitCount(), exits);
}

TEST(RemoteObjectsServer, AnActivatorKeptPastItsClientAnswersDisconnected) {
  TObjectsSide side(true);
  Ref<InxClassActivator> kept = side.Remoting->ClassActivator();
  Ref<IInterface> made;
  ASSERT_EQ(kept->CreateInstance(CLSID_TreeRegister, nullptr, ITreeRegister::IID, made), nxS_OK);
  made = nullptr;
  side.Remoting->Disconnect();
  side.Remoting.reset();
  side.Remoting = std::make_unique<TnxRemotingClient>(static_cast<TnxRemoteSession*>(side.Client->Session));
  EXPECT_EQ(kept->CreateInstance(CLSID_TreeRegister, nullptr, ITreeRegister::IID, made), nxRPC_E_DISCONNECTED);
  EXPECT_FALSE(made);
  Ref<IInterface> self;
  EXPECT_EQ(nxQueryInterface(kept.get(), IID_IInterface, self), nxS_OK);
  EXPECT_EQ(nxQueryInterface(kept.get(), ITreeRegister::IID, self), nxRPC_E_DISCONNECTED);
}

TEST(RemoteObjectsServer, AClosedSessionOrAKilledClientFreesTheServersObjects) {
  RegisterTreeInterfaces();
  TServerProcess server(kObjTestProgram);
  ASSERT_TRUE(server.Start());
  TRemoteClient watcherClient(server);
  ASSERT_EQ(watcherClient.Login(), 0u);
  TnxRemotingClient watcherRemoting(static_cast<TnxRemoteSession*>(watcherClient.Session));
  Ref<ITreeRegister> watcher;
  ASSERT_EQ(watcherRemoting.Create<ITreeRegister>(CLSID_TreeRegister, watcher), 0);
  TServerCounts base = CountsOf(*watcher);
  // The server lets go of a session's objects on its own threads, after the client has gone: the
  // counts are read until they are back where they began, for a minute at the most (a bound of a
  // hang: a loaded machine runs those threads late).
  auto settled = [&] {
    TServerCounts now;
    for (auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60); std::chrono::steady_clock::now() < limit;) {
      now = CountsOf(*watcher);
      if (now.Objects == base.Objects && now.Exits == base.Exits && now.Stubs == base.Stubs) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return now;
  };

  {
    // A client that ends its session while it still holds objects.
    TRemoteClient c(server);
    ASSERT_EQ(c.Login(), 0u);
    TnxRemotingClient r(static_cast<TnxRemoteSession*>(c.Session));
    Ref<ITreeRegister> reg;
    ASSERT_EQ(r.Create<ITreeRegister>(CLSID_TreeRegister, reg), 0);
    std::int32_t id;
    ASSERT_EQ(reg->AddTree("Olše", 3, 4, id), 0);
    Ref<ITree> tree;
    ASSERT_EQ(reg->OpenTree(id, tree), 0);
    EXPECT_GT(CountsOf(*watcher).Objects, base.Objects);
    r.Disconnect();
    TnxAbstractServerObject::Free(c.Session);
    c.Session = nullptr;
    // The proxies still held answer that the session is gone: as the result where the method has
    // one for it, raised where it has not.
    EXPECT_EQ(static_cast<std::uint32_t>(reg->Ping()), 0x80010108u);
    EXPECT_THROW(reg->Describe(id), EnxRemotingError);
  }
  TServerCounts closed = settled();
  EXPECT_EQ(closed.Objects, base.Objects);
  EXPECT_EQ(closed.Stubs, base.Stubs);
  EXPECT_EQ(closed.Exits, base.Exits);

  // A client process killed while it holds objects and the server holds one of its own (a
  // watcher it calls back): the server's watchdog ends its session and lets go of everything,
  // the dead client's object included, without waiting for it.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    TRemoteClient c(server);
    int ok = 0;
    if (c.Login() == 0) {
      TnxRemotingClient r(static_cast<TnxRemoteSession*>(c.Session));
      Ref<ITreeRegister> reg;
      std::int32_t id;
      Ref<ITree> tree;
      std::atomic<int> live{0};
      Ref<TWatcher> w(new TWatcher(live));
      std::int32_t answer = 0;
      if (r.Create<ITreeRegister>(CLSID_TreeRegister, reg) == 0 && reg->AddTree("Topol", 9, 9, id) == 0 &&
          reg->OpenTree(id, tree) == 0 && reg->Watch(Ref<ITreeWatcher>(w.get()), answer) == 0 && answer == 100)
        ok = 1;
      if (write(ready[1], &ok, sizeof ok) != sizeof ok) _exit(2);
      pause();
    }
    _exit(1);
  }
  close(ready[1]);
  int ok = 0;
  ASSERT_EQ(read(ready[0], &ok, sizeof ok), static_cast<ssize_t>(sizeof ok));
  close(ready[0]);
  ASSERT_EQ(ok, 1);
  EXPECT_GT(CountsOf(*watcher).Objects, base.Objects);
  kill(pid, SIGKILL);
  int st = 0;
  waitpid(pid, &st, 0);
  TServerCounts now = settled();
  EXPECT_EQ(now.Objects, base.Objects);
  EXPECT_EQ(now.Stubs, base.Stubs);
  EXPECT_EQ(now.Exits, base.Exits);
  watcher = nullptr;
  watcherRemoting.Disconnect();
}

// A client that can no longer be called back (its callback connection closed, as when it dies):
// the server's call of the client's object fails at once with a clear result instead of waiting,
// the client has let its object go, and the server's object stays usable.
TEST(RemoteObjectsCallbacks, ACallIntoAClientThatIsGoneFailsAtOnce) {
  TObjectsSide side(false);
  Ref<ITreeRegister> reg = side.NewRegister();
  std::atomic<int> live{0};
  Ref<TWatcher> watcher(new TWatcher(live));
  std::int32_t answer = -1;
  ASSERT_EQ(reg->Watch(Ref<ITreeWatcher>(watcher.get()), answer), nxS_OK);
  ASSERT_EQ(answer, 100);
  auto* transport = dynamic_cast<TnxPooledClientTransport*>(side.Client->Transport.get());
  ASSERT_TRUE(transport);
  transport->StopCallbacks();
  EXPECT_EQ(watcher->RefCount(), 1) << "the client let go of what the server could call";
  auto start = std::chrono::steady_clock::now();
  std::int32_t id = 0;
  EXPECT_EQ(static_cast<std::uint32_t>(reg->AddTree("Olše lepkavá", 3, 5, id)), 0x80010108u)
      << "RPC_E_DISCONNECTED from the watcher's call";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(reg->Ping(), 0);
  EXPECT_EQ(watcher->Seen(), std::vector<std::string>{"0 kontrola"});
  EXPECT_EQ(reg->Unwatch(), 0);
}

// The same callbacks over the server's other pooled transports: the Unix-domain socket and
// shared memory.
TEST(RemoteObjectsCallbacks, TheLocalTransportsCarryCallbacksToo) {
  RegisterTreeInterfaces();
  TServerProcess server(kObjTestProgram);
  ASSERT_TRUE(server.Start());
  ASSERT_FALSE(server.LocalSocket.empty());
  ASSERT_FALSE(server.SharedMemory.empty());
  struct Route {
    const char* Name;
    std::function<std::unique_ptr<TnxClientTransport>()> Make;
  };
  const Route routes[] = {
      {"local socket", [&] { return std::make_unique<TnxLocalClientTransport>(server.LocalSocket); }},
      {"shared memory", [&] { return std::make_unique<TnxSharedMemoryClientTransport>(server.SharedMemory); }},
  };
  for (const Route& route : routes) {
    TRemoteClient client(route.Make());
    ASSERT_EQ(client.Login(), 0u) << route.Name;
    TnxRemotingClient remoting(static_cast<TnxRemoteSession*>(client.Session));
    Ref<ITreeRegister> reg;
    ASSERT_EQ(remoting.Create<ITreeRegister>(CLSID_TreeRegister, reg), 0) << route.Name;
    std::atomic<int> live{0};
    Ref<TWatcher> watcher(new TWatcher(live));
    std::int32_t answer = -1, id = 0;
    ASSERT_EQ(reg->Watch(Ref<ITreeWatcher>(watcher.get()), answer), nxS_OK) << route.Name;
    EXPECT_EQ(answer, 100) << route.Name;
    EXPECT_EQ(reg->AddTree("Bříza", 6, 12, id), 101) << route.Name;
    EXPECT_EQ(reg->Unwatch(), 0) << route.Name;
    EXPECT_EQ(watcher->RefCount(), 1) << route.Name;
    reg = nullptr;
    remoting.Disconnect();
  }
}
