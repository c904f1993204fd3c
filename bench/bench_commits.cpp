// Many clients committing at once: 1, 10 and 50 clients, each on a connection of its own, each
// running fail-safe transactions of three inserted rows in a loop, against PostgreSQL doing the
// same (started here on a temporary folder and a free loopback port, when it is installed).
//
// Both sides do the same durable work per transaction, five round trips over TLS on loopback:
// begin, three inserts of one row (an integer key under a unique index, the client, its
// transaction's number and a 100-character text), commit. A commit returns once its rows are on
// disk: ours is fail-safe (its group's images synced in the folder's journal, which holds them
// until its end has synced the table files; commits of different sessions share the sync of a
// group commit), PostgreSQL runs with fsync and synchronous_commit on (its WAL flushed at commit,
// also shared between backends). Both folders lie on the same file system.
//
// Equal durable work, checked with `strace -f -c` (fdatasync per commit): one client, ours 1
// (the group's journal; the table file is synced when the journal ends, every 4 MiB of it),
// PostgreSQL 1 (its WAL); with many clients both share their syncs between the sessions that
// commit meanwhile. Neither side returns a commit before the syncs that cover it have ended.
// Where the sides differ, ours does the more: its journal is made in the timed round (the first
// group creates it, and a growing journal writes 1 MiB of zeros ahead of its segments, so that
// most syncs stay inside the file), where PostgreSQL's WAL segment was made and zero-filled by
// initdb before it; and ours syncs its table file at every end of its journal (about every 190
// one-client commits), where PostgreSQL's first checkpoint comes minutes after the round.
//
// One benchmark iteration is a round in which every client runs its share of KORVI_BENCH_COMMITS
// transactions (1 000 by default, at least 20 per client); the time is the round's wall clock. The
// counters give commits per second and the median and 90th percentile of a transaction's latency
// (begin to the commit's return) in milliseconds; ours also, from the server's own counters, the
// commits that shared a group flush (one flush syncs the journal once)
// and what a transaction waited for on average: its table's lock and its group's flush.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/remote/client/nxrcRemoteServer.h"
#include "engine/remote/nxrmServerHandler.h"
#include "engine/remote/transport/nxtrTlsTcp.h"
#include "engine/server/nxsrServerEngine.h"
#include "engine/storage/nxsrBufferManager.h"

#ifdef KORVI_BENCH_PQ
#include <libpq-fe.h>
#endif

using namespace korvi;

namespace {

constexpr int nxPayload = 100;

std::string TempFolder(const char* aPrefix) {
  std::string t = (std::filesystem::temp_directory_path() / (std::string(aPrefix) + "-XXXXXX")).string();
  if (!mkdtemp(t.data())) std::abort();
  return t;
}

int PerClient(int aClients) {
  const char* e = std::getenv("KORVI_BENCH_COMMITS");
  int total = e ? std::atoi(e) : 1000;
  return std::max(20, total / aClients);
}

std::string Payload(std::int64_t aId) {
  std::string s(nxPayload - 1, 'a');
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>('a' + (aId + std::int64_t(i)) % 26);
  return s;
}

// One round: every client runs aPerClient transactions on its own thread; answers the wall time
// and each transaction's latency.
struct TRound {
  double Seconds = 0;
  std::vector<double> Latencies;  // ms
  std::string Error;
};

template <class TTransaction>
TRound RunRound(int aClients, int aPerClient, TTransaction&& aTransaction) {
  TRound r;
  std::vector<std::vector<double>> lat(static_cast<std::size_t>(aClients));
  std::vector<std::string> errors(static_cast<std::size_t>(aClients));
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int c = 0; c < aClients; ++c)
    threads.emplace_back([&, c] {
      nxSetThreadTimeout(0, true);
      ++ready;
      while (!go.load()) std::this_thread::yield();
      try {
        for (int k = 0; k < aPerClient; ++k) {
          auto t0 = std::chrono::steady_clock::now();
          aTransaction(c, k);
          lat[c].push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
      } catch (const std::exception& e) {
        errors[c] = e.what();
      }
    });
  while (ready.load() < aClients) std::this_thread::yield();
  auto start = std::chrono::steady_clock::now();
  go = true;
  for (std::thread& t : threads) t.join();
  r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (auto& l : lat) r.Latencies.insert(r.Latencies.end(), l.begin(), l.end());
  for (auto& e : errors)
    if (!e.empty()) r.Error = e;
  return r;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::size_t i = static_cast<std::size_t>(p * double(v.size() - 1));
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(i), v.end());
  return v[i];
}

void Report(benchmark::State& state, const std::vector<double>& aLatencies, double aSeconds, std::int64_t aCommits) {
  state.counters["commits/s"] = aSeconds > 0 ? double(aCommits) / aSeconds : 0;
  state.counters["median_ms"] = Percentile(aLatencies, 0.5);
  state.counters["p90_ms"] = Percentile(aLatencies, 0.9);
}

// ---- Ours: the engine's server over TLS -----------------------------------------------------------------

struct TOurServer {
  std::string Folder = TempFolder("korvi-bench-commits");
  TnxServerEngine Engine;
  std::unique_ptr<TnxEngineCommandHandler> Handler;
  TnxTlsTcpServerTransport Server;
  std::atomic<std::int64_t> NextId{1};

  struct TClient {
    std::unique_ptr<TnxTlsTcpClientTransport> Transport;
    std::unique_ptr<TnxRemoteServerEngine> Remote;
    TnxAbstractSession* Session = nullptr;
    TnxAbstractDatabase* Db = nullptr;
    TnxAbstractCursor* Cursor = nullptr;
    std::vector<std::uint8_t> Row;
  };
  std::vector<std::unique_ptr<TClient>> Clients;

  TOurServer() {
    nxSetThreadTimeout(0, true);
    Engine.SetActive(true);
    TnxAbstractSession* local = nullptr;
    if (Engine.SessionOpen(local, "", "", "", 60000) != 0) std::abort();
    std::filesystem::create_directories(Folder + "/db");
    TnxAbstractDatabase* db = nullptr;
    if (local->DatabaseOpen(db, "Path", Folder + "/db", nullptr, omReadWrite, smShared, 60000) != 0) std::abort();
    TnxDataDictionary d;
    TnxFieldsDescriptor& f = *d.FieldsDescriptor();
    f.AddField("Id", "", nxtInt32, 0, 0, true);
    f.AddField("Client", "", nxtInt32, 0, 0, false);
    f.AddField("Seq", "", nxtInt32, 0, 0, false);
    f.AddField("Data", "", nxtNullString, nxPayload, 0, false);
    dynamic_cast<TnxCompKeyDescriptor*>(d.IndicesDescriptor()->AddIndex("ById", 0, idNone, "")->KeyDescriptor())->Add("Id");
    if (db->TableBuild(false, "Commits", "", &d, tsPersistent, false) != 0) std::abort();
    TnxAbstractServerObject::Free(local);

    Handler = std::make_unique<TnxEngineCommandHandler>(&Engine, Folder);
    Handler->SetUsers({TnxServerUser{"bench", nxHashPassword("bench", 1000), ""}});
    nxTlsEnsureCertificate(Folder + "/s.crt", Folder + "/s.key", "bench");
    Server.CertFile = Folder + "/s.crt";
    Server.KeyFile = Folder + "/s.key";
    Server.Port = 0;
    Server.CommandHandler = Handler.get();
    Server.Open();
  }
  ~TOurServer() {
    for (auto& c : Clients) {
      TnxAbstractServerObject::Free(c->Session);
      c->Remote->SetActive(false);
      c->Transport->Stop();
    }
    Clients.clear();
    Server.Close();
    Engine.SetActive(false);
    std::filesystem::remove_all(Folder);
  }

  // Clients are connected once and kept for the later rounds.
  void Connect(int aClients) {
    while (int(Clients.size()) < aClients) {
      auto c = std::make_unique<TClient>();
      c->Transport = std::make_unique<TnxTlsTcpClientTransport>(
          "127.0.0.1", Server.BoundPort(), TnxTlsClientTrust{"", nxTlsCertificateFingerprint(Server.CertFile)});
      c->Transport->HeartbeatInterval = 0;
      c->Remote = std::make_unique<TnxRemoteServerEngine>();
      c->Remote->SetTransport(c->Transport.get());
      if (c->Remote->SessionOpen(c->Session, "bench", "bench", "", 60000) != 0 ||
          c->Session->DatabaseOpen(c->Db, "Path", "db", nullptr, omReadWrite, smShared, 60000) != 0 ||
          c->Db->CursorOpen(c->Cursor, "Commits", "", omReadWrite, smShared, 60000, false) != 0)
        throw std::runtime_error("a client does not connect");
      c->Row.resize(static_cast<std::size_t>(c->Cursor->FieldsDescriptor()->RecordLength()) + 4);
      Clients.push_back(std::move(c));
    }
  }

  void Transaction(int aClient, int aSeq) {
    TClient& c = *Clients[static_cast<std::size_t>(aClient)];
    TnxFieldsDescriptor* f = c.Cursor->FieldsDescriptor();
    if (c.Db->TransactionStart(true, false) != 0) throw std::runtime_error("no transaction");
    for (int i = 0; i < 3; ++i) {
      std::int64_t id = NextId.fetch_add(1);
      f->InitRecord(c.Row.data());
      f->fsdSetFieldByIndexAsVariant(c.Row.data(), 0, TVariant(static_cast<std::int32_t>(id)));
      f->fsdSetFieldByIndexAsVariant(c.Row.data(), 1, TVariant(aClient));
      f->fsdSetFieldByIndexAsVariant(c.Row.data(), 2, TVariant(aSeq));
      f->fsdSetFieldByIndexAsVariant(c.Row.data(), 3, TVariant(Payload(id)));
      if (c.Cursor->RecordInsert(nxltNoLock, c.Row.data()) != 0) {
        c.Db->TransactionRollback();
        throw std::runtime_error("an insert failed");
      }
    }
    if (c.Db->TransactionCommit() != 0) throw std::runtime_error("the commit failed");
  }
};

// The servers live from their first benchmark to the end of main: an engine that ends at exit
// would meet the engine's own statics (the idle journals) already gone.
std::unique_ptr<TOurServer> gOurServer;
TOurServer& OurServer() {
  if (!gOurServer) gOurServer = std::make_unique<TOurServer>();
  return *gOurServer;
}

void BM_Commits(benchmark::State& state) {
  const int clients = static_cast<int>(state.range(0));
  TOurServer& s = OurServer();
  try {
    s.Connect(clients);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  const int per = PerClient(clients);
  std::vector<double> lat;
  double seconds = 0;
  std::int64_t commits = 0;
  const TnxBufferManager* cache = s.Engine.BufferManager();
  const std::uint64_t members = cache->GroupCommitMembers(), flushes = cache->GroupCommitFlushes();
  const std::uint64_t groupNs = cache->GroupCommitWaitNs(), lockNs = s.Engine.TableLockWaitNs();
  const std::uint64_t idle = cache->GroupCommitIdleWakes();
  for (auto _ : state) {
    TRound r = RunRound(clients, per, [&](int c, int k) { s.Transaction(c, k); });
    if (!r.Error.empty()) {
      state.SkipWithError(r.Error.c_str());
      return;
    }
    state.SetIterationTime(r.Seconds);
    seconds += r.Seconds;
    commits += std::int64_t(clients) * per;
    lat.insert(lat.end(), r.Latencies.begin(), r.Latencies.end());
  }
  Report(state, lat, seconds, commits);
  // Every fail-safe commit of the round goes through a group: members over flushes is how many
  // commits shared one pair of syncs.
  const std::uint64_t groups = cache->GroupCommitFlushes() - flushes;
  state.counters["commits/flush"] = groups ? double(cache->GroupCommitMembers() - members) / double(groups) : 0;
  // Where a transaction's latency went, on average: waiting for the table's lock (its first
  // insert waits while another transaction holds it) and for its group's flush.
  if (commits > 0) {
    state.counters["lock_wait_ms"] = double(s.Engine.TableLockWaitNs() - lockNs) / 1e6 / double(commits);
    state.counters["flush_wait_ms"] = double(cache->GroupCommitWaitNs() - groupNs) / 1e6 / double(commits);
    // Members woken while a flush still ran and their group was not done: they slept again.
    state.counters["idle_wakes/commit"] = double(cache->GroupCommitIdleWakes() - idle) / double(commits);
  }
}

// ---- PostgreSQL --------------------------------------------------------------------------------------

#ifdef KORVI_BENCH_PQ
struct TPostgres {
  std::string Folder = TempFolder("korvi-bench-commits-pg");
  int Port = 0;
  bool Started = false;
  std::vector<PGconn*> Conns;
  std::atomic<std::int64_t> NextId{1};

  static std::string Run(const std::string& aCommand) {
    // The server refuses to run as root: it runs as the postgres user then.
    std::string cmd = ::geteuid() == 0 ? "runuser -u postgres -- " + aCommand : aCommand;
    return cmd + " >/dev/null 2>&1";
  }
  static std::string Bin(const std::string& aTool) {
    for (const char* dir : {"/usr/local/bin/", "/usr/lib/postgresql/15/bin/"})
      if (::access((std::string(dir) + aTool).c_str(), X_OK) == 0) return std::string(dir) + aTool;
    return aTool;
  }
  TPostgres() {
    // TLS as on our side, with a certificate of the same kind.
    nxTlsEnsureCertificate(Folder + "/s.crt", Folder + "/s.key", "bench");
    if (::geteuid() == 0 && std::system(("chown -R postgres " + Folder).c_str()) != 0) return;
    ::chmod((Folder + "/s.key").c_str(), 0600);
    sockaddr_in a{};
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    Port = ntohs(a.sin_port);
    ::close(s);
    if (std::system(Run(Bin("initdb") + " -A trust -U bench -D " + Folder + "/db").c_str()) != 0) return;
    std::string options = "-k " + Folder + " -h 127.0.0.1 -p " + std::to_string(Port) +
                          " -c fsync=on -c synchronous_commit=on -c full_page_writes=on -c max_connections=120"
                          " -c ssl=on -c ssl_cert_file=" + Folder + "/s.crt -c ssl_key_file=" + Folder + "/s.key";
    if (std::system(Run(Bin("pg_ctl") + " -w -D " + Folder + "/db -o \"" + options + "\" start").c_str()) != 0) return;
    Started = true;
    PGconn* c = Connection();
    if (!c) return;
    PGresult* r = PQexec(c, "CREATE TABLE commits (id int PRIMARY KEY, client int, seq int, data varchar(100))");
    bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    PQfinish(c);
    if (!ok) Started = false;
  }
  ~TPostgres() {
    for (PGconn* c : Conns) PQfinish(c);
    if (Started) std::system(Run(Bin("pg_ctl") + " -w -D " + Folder + "/db stop -m fast").c_str());
    std::filesystem::remove_all(Folder);
  }
  PGconn* Connection() {
    std::string conninfo =
        "host=127.0.0.1 port=" + std::to_string(Port) + " user=bench dbname=postgres sslmode=require";
    PGconn* c = PQconnectdb(conninfo.c_str());
    if (PQstatus(c) != CONNECTION_OK) {
      PQfinish(c);
      return nullptr;
    }
    return c;
  }
  void Connect(int aClients) {
    while (int(Conns.size()) < aClients) {
      PGconn* c = Connection();
      if (!c) throw std::runtime_error("a client does not connect to PostgreSQL");
      PGresult* r = PQprepare(c, "ins", "INSERT INTO commits VALUES ($1::int, $2::int, $3::int, $4)", 4, nullptr);
      bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
      PQclear(r);
      if (!ok) {
        PQfinish(c);
        throw std::runtime_error("the insert does not prepare");
      }
      Conns.push_back(c);
    }
  }
  static void Exec(PGconn* c, const char* aSql) {
    PGresult* r = PQexec(c, aSql);
    bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    if (!ok) throw std::runtime_error(std::string(aSql) + " failed: " + PQerrorMessage(c));
  }
  void Transaction(int aClient, int aSeq) {
    PGconn* c = Conns[static_cast<std::size_t>(aClient)];
    Exec(c, "BEGIN");
    for (int i = 0; i < 3; ++i) {
      std::int64_t id = NextId.fetch_add(1);
      std::string v[4] = {std::to_string(id), std::to_string(aClient), std::to_string(aSeq), Payload(id)};
      const char* p[4] = {v[0].c_str(), v[1].c_str(), v[2].c_str(), v[3].c_str()};
      PGresult* r = PQexecPrepared(c, "ins", 4, p, nullptr, nullptr, 0);
      bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
      PQclear(r);
      if (!ok) {
        Exec(c, "ROLLBACK");
        throw std::runtime_error(std::string("an insert failed: ") + PQerrorMessage(c));
      }
    }
    Exec(c, "COMMIT");
  }
};

std::unique_ptr<TPostgres> gPostgres;
TPostgres& Postgres() {
  if (!gPostgres) gPostgres = std::make_unique<TPostgres>();
  return *gPostgres;
}

void BM_Commits_Pg(benchmark::State& state) {
  const int clients = static_cast<int>(state.range(0));
  TPostgres& pg = Postgres();
  if (!pg.Started) {
    state.SkipWithError("PostgreSQL did not start");
    return;
  }
  try {
    pg.Connect(clients);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  const int per = PerClient(clients);
  std::vector<double> lat;
  double seconds = 0;
  std::int64_t commits = 0;
  for (auto _ : state) {
    TRound r = RunRound(clients, per, [&](int c, int k) { pg.Transaction(c, k); });
    if (!r.Error.empty()) {
      state.SkipWithError(r.Error.c_str());
      return;
    }
    state.SetIterationTime(r.Seconds);
    seconds += r.Seconds;
    commits += std::int64_t(clients) * per;
    lat.insert(lat.end(), r.Latencies.begin(), r.Latencies.end());
  }
  Report(state, lat, seconds, commits);
}
#endif

}  // namespace

// Both sides: five round trips over TLS per transaction, three rows inserted under a unique key,
// the commit on disk when it returns (ours fail-safe, PostgreSQL with fsync and synchronous_commit).
// The round's wall time for the same number of transactions; commits/s and median_ms beside it.
// aim: 1.0
BENCHMARK(BM_Commits)->ArgName("clients")->Arg(1)->Arg(10)->Arg(50)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
#ifdef KORVI_BENCH_PQ
BENCHMARK(BM_Commits_Pg)->ArgName("clients")->Arg(1)->Arg(10)->Arg(50)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gOurServer.reset();
#ifdef KORVI_BENCH_PQ
  gPostgres.reset();
#endif
  return 0;
}
