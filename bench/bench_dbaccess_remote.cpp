// The database access layer on a server: RecordsAdd (batches of 1 000 records, one transaction
// each) and RecordsRead (the whole table in key order, batches of 1 000) of 1 000 000 records,
// through the in-process server (no socket) and over TLS on the loopback to the same server
// start-up that korvi-server runs (here inside the bench, so the figure is the layer, the wire
// and the server, without another program). bench_dbaccess_engine gives the embedded engine and
// SQLite on the same records.

#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dbaccess/JIV_LocalServer.h"
#include "dbaccess/JIV_Vizer4.h"
#include "engine/remote/host/nxrhServerHost.h"
#include "engine/remote/transport/nxtrTlsTcp.h"
#include "rtl/Format.h"

using namespace korvi;
namespace fs = std::filesystem;

namespace {

constexpr int kRemoteRows = 1000000;
constexpr int kRemoteBatch = 1000;
const char* const kBenchUser = "bench";
const char* const kBenchPassword = "Bench-heslo 1";

std::string RemoteNameOf(int i) { return Format("Strom %.7d", i); }

std::string RemoteTempFolder() {
  std::string base = fs::temp_directory_path().string() + "/korvi_bench_remote_XXXXXX";
  std::vector<char> buf(base.begin(), base.end());
  buf.push_back('\0');
  const char* dir = mkdtemp(buf.data());
  return dir ? std::string(dir) : std::string();
}

TjivFields RemoteFields() {
  return MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                        TjivField::Make("Grp", "", jivInt32, 0, fmData, ""),
                        TjivField::Make("Name", "", jivUniString, 20, fmData, ""),
                        TjivField::Make("Val", "", jivDouble, 0, fmData, "")});
}

// A server on a folder of its own and a manager with one session to it: 0 in-process, 1 TLS.
struct TRemoteSide {
  std::string Root = RemoteTempFolder();
  TjivLocalServer Local;
  std::unique_ptr<TnxServerHost> Host;
  std::unique_ptr<TnxTlsTcpServerTransport> Tls;
  Ref<TjivManager> Mgr = MakeRef<TjivManager>();

  explicit TRemoteSide(int Route) {
    RegisterJivVizer4();
    const std::string data = Root + "/data";
    fs::create_directories(data + "/db");
    ::chmod(data.c_str(), 0700);
    TjivSessionConfig cfg;
    cfg.Name = "srv";
    cfg.DBType = stVizer4;
    if (Route == 0) {
      Local.Start(data);
      cfg.ConnType = ctLocalCOM;
      cfg.Host = Local.Host();
    } else {
      Host = std::make_unique<TnxServerHost>(data);
      Host->Handler().SetUsers({TnxServerUser{kBenchUser, nxHashPassword(kBenchPassword, 2000), ""}});
      Host->Handler().AddAlias("DATA", "db");
      nxTlsEnsureCertificate(Root + "/s.crt", Root + "/s.key", "korvi-bench");
      Tls = std::make_unique<TnxTlsTcpServerTransport>();
      Tls->CommandHandler = &Host->Handler();
      Tls->Port = 0;
      Tls->CertFile = Root + "/s.crt";
      Tls->KeyFile = Root + "/s.key";
      Tls->CompressType = nxCompressZlib;
      Tls->Open();
      cfg.ConnType = ctTCP;
      cfg.Host = "127.0.0.1";
      cfg.Port = Tls->BoundPort();
      cfg.User = kBenchUser;
      cfg.Password = kBenchPassword;
      cfg.Params = "Fingerprint=" + nxTlsCertificateFingerprint(Root + "/s.crt");
    }
    Mgr->SessionAdd(cfg);
    Ref<IjivSession> s = Mgr->SessionOpen("srv");
    if (!s) std::abort();
    if (Route == 0) s->DatabaseCreate("DATA", {TVariant(std::string("db"))});
  }
  ~TRemoteSide() {
    Mgr = nullptr;
    if (Tls) Tls->Close();
    Tls.reset();
    Host.reset();
    Local.Stop();
    std::error_code ec;
    fs::remove_all(Root, ec);
  }
  Ref<IjivTable> Open(bool Fresh) {
    if (Fresh) Mgr->TableDelete("srv", "DATA", "B");
    return Mgr->TableOpen("srv", "DATA", "B", "", RemoteFields(),
                          {TjivIndex::Make("PK", "Id", "", true, true, false, false)}, EmptyJivTableInfo,
                          {ooCanCreate}, nullptr, nullptr);
  }
  void Fill(const Ref<IjivTable>& T) {
    const int size = T->GetRecordSize();
    std::vector<std::uint8_t> recs(static_cast<std::size_t>(size) * kRemoteBatch, 0);
    for (int from = 0; from < kRemoteRows; from += kRemoteBatch) {
      for (int i = 0; i < kRemoteBatch; ++i) {
        std::uint8_t* r = recs.data() + static_cast<std::size_t>(i) * size;
        T->SetValue(r, 0, TjivValue(from + i));
        T->SetValue(r, 1, TjivValue((from + i) % 97));
        T->SetValue(r, 2, TjivValue(RemoteNameOf(from + i)));
        T->SetValue(r, 3, TjivValue((from + i) * 0.25));
      }
      if (!T->RecordsAdd(recs.data(), kRemoteBatch)) std::abort();
    }
    for (int i = 0; i < kRemoteBatch; ++i) T->RecordNull(recs.data() + static_cast<std::size_t>(i) * size);
  }
};

// The argument is the route: 0 the in-process server, 1 TLS on the loopback.
void BM_RemoteRecordsAdd(benchmark::State& state) {
  TRemoteSide side(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    Ref<IjivTable> t = side.Open(true);
    if (!t) std::abort();
    state.ResumeTiming();
    side.Fill(t);
  }
  state.SetItemsProcessed(state.iterations() * kRemoteRows);
}
BENCHMARK(BM_RemoteRecordsAdd)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RemoteRecordsRead(benchmark::State& state) {
  TRemoteSide side(static_cast<int>(state.range(0)));
  Ref<IjivTable> t = side.Open(true);
  if (!t) std::abort();
  side.Fill(t);
  const int size = t->GetRecordSize();
  std::vector<std::uint8_t> recs(static_cast<std::size_t>(size) * kRemoteBatch, 0);
  std::int64_t sum = 0;
  for (auto _ : state) {
    int total = 0, got = 0;
    t->First();
    while (t->RecordsRead(recs.data(), kRemoteBatch, got, false, rdForward) && got > 0) {
      total += got;
      sum += t->GetTrueValue(recs.data(), 0).AsInteger();
    }
    if (total != kRemoteRows) state.SkipWithError("not every record was read");
  }
  for (int i = 0; i < kRemoteBatch; ++i) t->RecordNull(recs.data() + static_cast<std::size_t>(i) * size);
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kRemoteRows);
}
BENCHMARK(BM_RemoteRecordsRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
