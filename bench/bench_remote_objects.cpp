// Speed of calls on remote objects against a bare round trip of the same size on the same
// transport (TLS on loopback TCP, and the in-process transport): a call with no arguments against
// an empty request, a call with a 1 KB argument against a 1 KB request. The aim is a call within
// 1.5 times its bare round trip. The paired case runs both in turns, in short runs of each, and
// gives the ratio of their times (CPU time in process, time on the wall over TCP): the machine's load then weighs on both alike, which
// separate cases measured minutes apart cannot promise. A last case creates, calls and releases an object a thousand
// times and reports how much the serving process's memory grew (it should not).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/remote/client/nxrcRemoteServer.h"
#include "engine/remote/tests/ObjectsKit.h"
#include "engine/remote/transport/nxtrInProcess.h"
#include "engine/remote/transport/nxtrTlsTcp.h"

using namespace korvi;
using namespace korvi::test;

namespace {

constexpr std::uint32_t kEchoMsg = 999;

// Echoes every plain request; the remoting's messages are served by the remoting before it.
class TBenchHandler : public TnxBaseCommandHandler {
public:
  TnxErrorCode bchAddSession(const TnxLoginInfo&, std::uint32_t& aID, std::uint32_t& aVersion) override {
    aID = ++Next;
    aVersion = nxEngineVersion;
    return 0;
  }
  TnxErrorCode bchRemoveSession(std::uint32_t) override { return 0; }
  void bchProcessMessage(const TnxDataMessage& m) override {
    nxTransportReply(m.dmMsg, 0, m.dmData.data(), m.dmData.size());
  }
  std::atomic<std::uint32_t> Next{0};
};

std::string BenchFolder() {
  std::string t = (std::filesystem::temp_directory_path() / "korvi-bench-objects-XXXXXX").string();
  if (!mkdtemp(t.data())) std::abort();
  return t;
}

struct TObjectsWorld {
  TBenchHandler Handler;
  std::string Folder = BenchFolder();
  // TCP.
  TnxTlsTcpServerTransport TcpServer;
  std::unique_ptr<TnxTlsTcpClientTransport> TcpClient;
  // In-process.
  TnxInProcessServerTransport InServer;
  std::unique_ptr<TnxInProcessClientTransport> InClient;

  struct Side {
    std::unique_ptr<TnxRemoteServerEngine> Engine;
    TnxAbstractSession* Session = nullptr;
    std::unique_ptr<TnxRemotingClient> Remoting;
    Ref<ITreeRegister> Register;
  } Tcp, In;

  void Open(Side& s, TnxClientTransport* t) {
    s.Engine = std::make_unique<TnxRemoteServerEngine>();
    s.Engine->SetTransport(t);
    if (s.Engine->SessionOpen(s.Session, "bench", "bench", "", 10000) != 0) std::abort();
    s.Remoting = std::make_unique<TnxRemotingClient>(static_cast<TnxRemoteSession*>(s.Session));
    if (s.Remoting->Create<ITreeRegister>(CLSID_TreeRegister, s.Register) != 0) std::abort();
  }

  TObjectsWorld() {
    RegisterTreeRegisterClass();
    nxInstallRemoting();
    nxTlsEnsureCertificate(Folder + "/s.crt", Folder + "/s.key", "bench");
    TcpServer.CertFile = Folder + "/s.crt";
    TcpServer.KeyFile = Folder + "/s.key";
    TcpServer.Port = 0;
    TcpServer.CommandHandler = &Handler;
    TcpServer.Open();
    TcpClient = std::make_unique<TnxTlsTcpClientTransport>(
        "127.0.0.1", TcpServer.BoundPort(), TnxTlsClientTrust{"", nxTlsCertificateFingerprint(TcpServer.CertFile)});
    TcpClient->HeartbeatInterval = 0;
    Open(Tcp, TcpClient.get());
    InServer.CommandHandler = &Handler;
    InServer.Start();
    InClient = std::make_unique<TnxInProcessClientTransport>();
    InClient->OnAttachTo = [this](const Ref<InxInProcTransport>& aClient) { return InServer.AttachRemoteTransport(aClient); };
    Open(In, InClient.get());
    // The certificate is loaded and pinned: the folder goes now, whatever happens at exit.
    std::filesystem::remove_all(Folder);
  }
  ~TObjectsWorld() {
    for (Side* s : {&Tcp, &In}) {
      s->Register = nullptr;
      s->Remoting->Disconnect();
      TnxAbstractServerObject::Free(s->Session);
      s->Engine->SetActive(false);
    }
    TcpClient->Stop();
    TcpServer.Close();
    InClient->Stop();
    InServer.Stop();
  }
  Side& Of(std::int64_t aTransport) { return aTransport == 0 ? Tcp : In; }
};

TObjectsWorld& World() {
  static TObjectsWorld w;
  return w;
}

// range(0): 0 TCP, 1 in-process; range(1): bytes of the argument.
void BM_BareRoundTrip(benchmark::State& state) {
  TObjectsWorld::Side& s = World().Of(state.range(0));
  auto* session = static_cast<TnxRemoteSession*>(s.Session);
  std::vector<std::uint8_t> body(static_cast<std::size_t>(state.range(1)), 0x5A), reply;
  for (auto _ : state) {
    if (session->ProcessRequest(nullptr, kEchoMsg, 10000, body.data(), body.size(), &reply) != 0 ||
        reply.size() != body.size())
      state.SkipWithError("echo failed");
  }
}

void BM_RemoteCall(benchmark::State& state) {
  TObjectsWorld::Side& s = World().Of(state.range(0));
  std::vector<std::uint8_t> body(static_cast<std::size_t>(state.range(1)), 0x5A);
  for (auto _ : state) {
    std::int32_t len = -1;
    std::int32_t r = body.empty() ? s.Register->Ping() : s.Register->Send(body, len);
    if (r != 0) state.SkipWithError("call failed");
  }
}

// The in-process transport serves a request on the caller's thread, so that thread's CPU time is
// the whole cost; over TCP the server's thread does half the work, and only the clock on the
// wall sees it.
std::int64_t NowNs(bool aInProcess) {
  timespec t{};
  clock_gettime(aInProcess ? CLOCK_THREAD_CPUTIME_ID : CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Bare round trips and calls of the same size in alternating runs of 2000: "ratio" is the calls'
// time over the bare ones', summed over all runs; "median_ratio" the median of the runs' own.
void BM_CallOverBare(benchmark::State& state) {
  TObjectsWorld::Side& s = World().Of(state.range(0));
  auto* session = static_cast<TnxRemoteSession*>(s.Session);
  std::vector<std::uint8_t> body(static_cast<std::size_t>(state.range(1)), 0x5A), reply;
  const bool inProcess = state.range(0) != 0;
  constexpr int kRun = 2000;
  std::int64_t bareNs = 0, callNs = 0;
  std::vector<double> ratios;
  for (auto _ : state) {
    std::int64_t t0 = NowNs(inProcess);
    for (int i = 0; i < kRun; ++i)
      if (session->ProcessRequest(nullptr, kEchoMsg, 10000, body.data(), body.size(), &reply) != 0 ||
          reply.size() != body.size())
        state.SkipWithError("echo failed");
    std::int64_t t1 = NowNs(inProcess);
    for (int i = 0; i < kRun; ++i) {
      std::int32_t len = -1;
      if ((body.empty() ? s.Register->Ping() : s.Register->Send(body, len)) != 0) state.SkipWithError("call failed");
    }
    std::int64_t t2 = NowNs(inProcess);
    bareNs += t1 - t0;
    callNs += t2 - t1;
    if (t1 > t0) ratios.push_back(static_cast<double>(t2 - t1) / static_cast<double>(t1 - t0));
  }
  if (bareNs > 0) state.counters["ratio"] = static_cast<double>(callNs) / static_cast<double>(bareNs);
  if (!ratios.empty()) {
    std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
    state.counters["median_ratio"] = ratios[ratios.size() / 2];
  }
  state.counters["bare_ns"] = static_cast<double>(bareNs) / (static_cast<double>(state.iterations()) * kRun);
  state.counters["call_ns"] = static_cast<double>(callNs) / (static_cast<double>(state.iterations()) * kRun);
}

std::int64_t ResidentKB() {
  std::ifstream f("/proc/self/statm");
  std::int64_t size = 0, resident = 0;
  f >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// A thousand create-call-release cycles after a thousand to warm up: the growth of the process
// (here client and server are one process) and what is left alive.
void BM_CreateCallRelease(benchmark::State& state) {
  TObjectsWorld::Side& s = World().Of(state.range(0));
  auto cycle = [&] {
    Ref<ITreeRegister> r;
    if (s.Remoting->Create<ITreeRegister>(CLSID_TreeRegister, r) != 0) std::abort();
    std::int32_t id;
    r->AddTree("Lípa", 10, 50, id);
    Ref<ITree> t;
    r->OpenTree(id, t);
  };
  for (int i = 0; i < 1000; ++i) cycle();
  std::int64_t before = ResidentKB();
  for (auto _ : state)
    for (int i = 0; i < 1000; ++i) cycle();
  std::int64_t objects, stubs, exits;
  s.Register->Counts(objects, stubs, exits);
  state.counters["rss_growth_kb"] = static_cast<double>(ResidentKB() - before);
  state.counters["objects_left"] = static_cast<double>(objects);
  state.counters["stubs_left"] = static_cast<double>(stubs);
  state.counters["exits_left"] = static_cast<double>(exits);
}

}  // namespace

BENCHMARK(BM_BareRoundTrip)->ArgsProduct({{0, 1}, {0, 1024}})->ArgNames({"inproc", "bytes"});
BENCHMARK(BM_RemoteCall)->ArgsProduct({{0, 1}, {0, 1024}})->ArgNames({"inproc", "bytes"});
BENCHMARK(BM_CallOverBare)->ArgsProduct({{0, 1}, {0, 1024}})->ArgNames({"inproc", "bytes"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateCallRelease)->Arg(0)->Arg(1)->ArgName("inproc")->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
