// Speed of the remoting: round trips over TLS on loopback (empty to 1 MB) against a bare socket
// echo and a bare TLS echo (the same length-and-bytes echo through OpenSSL, nothing else), and rows through the remote cursor against the embedded engine and against PostgreSQL
// (started here on a temporary folder and a loopback port, when it is installed).
// KORVI_BENCH_ROWS sets the number of rows (1 000 000 by default).

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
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

#ifdef KORVI_BENCH_PQ
#include <libpq-fe.h>
#endif

using namespace korvi;

namespace {

std::string TempFolder(const char* aPrefix) {
  std::string t = (std::filesystem::temp_directory_path() / (std::string(aPrefix) + "-XXXXXX")).string();
  if (!mkdtemp(t.data())) std::abort();
  return t;
}

int Rows() {
  const char* e = std::getenv("KORVI_BENCH_ROWS");
  return e ? std::atoi(e) : 1000000;
}

// ---- Round trips ------------------------------------------------------------------------------------

// Answers every request with its own body.
class TEchoHandler : public TnxBaseCommandHandler {
public:
  TnxErrorCode bchAddSession(const TnxLoginInfo&, std::uint32_t& aID, std::uint32_t& aVersion) override {
    aID = 1;
    aVersion = 45015;
    return 0;
  }
  TnxErrorCode bchRemoveSession(std::uint32_t) override { return 0; }
  void bchProcessMessage(const TnxDataMessage& m) override {
    nxTransportReply(m.dmMsg, 0, m.dmData.data(), m.dmData.size());
  }
};

struct TEchoWorld {
  std::string Folder = TempFolder("korvi-bench-echo");
  TEchoHandler Handler;
  TnxTlsTcpServerTransport Server;
  std::unique_ptr<TnxTlsTcpClientTransport> Client;
  std::uint32_t Session = 0;
  // The bare echo: length and bytes back, on a plain socket.
  int BareListen = -1, BareClient = -1;
  std::uint16_t BarePort = 0;
  std::thread BareThread;
  // The bare TLS echo: the same on a TLS connection with the transport's certificate, and tuned
  // as the transport tunes its own (cipher order, records read ahead, records of one message
  // written in one go), so that the comparison shows the remoting's cost and not OpenSSL's defaults.
  SSL_CTX* TlsServerCtx = nullptr;
  SSL_CTX* TlsClientCtx = nullptr;
  int TlsListen = -1, TlsFd = -1;
  SSL* TlsClient = nullptr;
  std::thread TlsThread;

  TEchoWorld() {
    nxTlsEnsureCertificate(Folder + "/s.crt", Folder + "/s.key", "bench");
    Server.CertFile = Folder + "/s.crt";
    Server.KeyFile = Folder + "/s.key";
    Server.Port = 0;
    Server.CommandHandler = &Handler;
    Server.Limits.MaxMessageSize = 8u << 20;
    Server.Open();
    Client = std::make_unique<TnxTlsTcpClientTransport>(
        "127.0.0.1", Server.BoundPort(), TnxTlsClientTrust{"", nxTlsCertificateFingerprint(Server.CertFile)});
    Client->HeartbeatInterval = 0;
    Client->Limits.MaxMessageSize = 8u << 20;
    Client->Start();
    std::uint32_t version = 0;
    if (Client->EstablishConnection("bench", "bench", 10000, 45015, version, Session) != 0) std::abort();
    TlsServerCtx = SSL_CTX_new(TLS_server_method());
    if (TlsServerCtx) Tune(TlsServerCtx);
    if (!TlsServerCtx || SSL_CTX_use_certificate_file(TlsServerCtx, Server.CertFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(TlsServerCtx, Server.KeyFile.c_str(), SSL_FILETYPE_PEM) != 1)
      std::abort();
    // The certificate is loaded and pinned: the folder goes now, whatever happens at exit.
    std::filesystem::remove_all(Folder);

    BareListen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(BareListen, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(BareListen, 1);
    socklen_t len = sizeof a;
    getsockname(BareListen, reinterpret_cast<sockaddr*>(&a), &len);
    BarePort = ntohs(a.sin_port);
    BareThread = std::thread([this] {
      int fd = ::accept(BareListen, nullptr, nullptr);
      int one = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      std::vector<std::uint8_t> buf;
      while (true) {
        std::uint32_t n;
        if (!ReadAll(fd, &n, 4)) break;
        buf.resize(n);
        if (!ReadAll(fd, buf.data(), n) || !WriteAllTo(fd, &n, 4) || !WriteAllTo(fd, buf.data(), n)) break;
      }
      ::close(fd);
    });
    BareClient = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(BareClient, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    a.sin_port = htons(BarePort);
    if (::connect(BareClient, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::abort();

    std::uint16_t tlsPort = 0;
    TlsListen = Listen(tlsPort);
    TlsThread = std::thread([this] {
      int fd = ::accept(TlsListen, nullptr, nullptr);
      int one = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      SSL* ssl = SSL_new(TlsServerCtx);
      SSL_set_fd(ssl, fd);
      BufferWrites(ssl);
      if (SSL_accept(ssl) == 1) {
        // Length and bytes go back in one write, as one message of the transport does.
        std::vector<std::uint8_t> buf;
        while (true) {
          std::uint32_t n;
          if (!TlsReadAll(ssl, &n, 4)) break;
          buf.resize(4 + std::size_t(n));
          std::memcpy(buf.data(), &n, 4);
          if (!TlsReadAll(ssl, buf.data() + 4, n) || !TlsWriteAll(ssl, buf.data(), buf.size())) break;
        }
      }
      SSL_free(ssl);
      ::close(fd);
    });
    // Loopback to our own just-made certificate: the client needs no verification to measure.
    TlsClientCtx = SSL_CTX_new(TLS_client_method());
    if (TlsClientCtx) Tune(TlsClientCtx);
    TlsFd = ::socket(AF_INET, SOCK_STREAM, 0);
    setsockopt(TlsFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    a.sin_port = htons(tlsPort);
    if (!TlsClientCtx || ::connect(TlsFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::abort();
    TlsClient = SSL_new(TlsClientCtx);
    SSL_set_fd(TlsClient, TlsFd);
    BufferWrites(TlsClient);
    if (SSL_connect(TlsClient) != 1) std::abort();
  }
  static void Tune(SSL_CTX* aCtx) {
    SSL_CTX_set_min_proto_version(aCtx, TLS1_3_VERSION);
    SSL_CTX_set_ciphersuites(aCtx, "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256");
    SSL_CTX_set_read_ahead(aCtx, 1);
    SSL_CTX_set_default_read_buffer_len(aCtx, 8 * (SSL3_RT_MAX_PLAIN_LENGTH + SSL3_RT_MAX_ENCRYPTED_OVERHEAD));
    SSL_CTX_set_num_tickets(aCtx, 0);
  }
  // A buffer of many records before the socket, emptied after each message (TlsWriteAll).
  static void BufferWrites(SSL* aSsl) {
    BIO* sock = SSL_get_wbio(aSsl);
    BIO* buffer = BIO_new(BIO_f_buffer());
    if (!buffer || !sock || BIO_set_write_buffer_size(buffer, 256 * 1024) != 1 || BIO_up_ref(sock) != 1) std::abort();
    BIO_push(buffer, sock);
    SSL_set0_wbio(aSsl, buffer);
  }
  static int Listen(std::uint16_t& aPort) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 1) != 0) std::abort();
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    aPort = ntohs(a.sin_port);
    return fd;
  }
  static bool TlsReadAll(SSL* s, void* p, std::size_t n) {
    auto* b = static_cast<std::uint8_t*>(p);
    while (n) {
      int r = SSL_read(s, b, static_cast<int>(std::min<std::size_t>(n, 1 << 30)));
      if (r <= 0) return false;
      b += r;
      n -= static_cast<std::size_t>(r);
    }
    return true;
  }
  static bool TlsWriteAll(SSL* s, const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    while (n) {
      int r = SSL_write(s, b, static_cast<int>(std::min<std::size_t>(n, 1 << 30)));
      if (r <= 0) return false;
      b += r;
      n -= static_cast<std::size_t>(r);
    }
    return BIO_flush(SSL_get_wbio(s)) > 0;
  }
  ~TEchoWorld() {
    SSL_shutdown(TlsClient);
    SSL_free(TlsClient);
    ::close(TlsFd);
    TlsThread.join();
    ::close(TlsListen);
    SSL_CTX_free(TlsClientCtx);
    SSL_CTX_free(TlsServerCtx);
    ::close(BareClient);
    BareThread.join();
    ::close(BareListen);
    Client->Stop();
    Server.Close();
  }
  static bool ReadAll(int fd, void* p, std::size_t n) {
    auto* b = static_cast<std::uint8_t*>(p);
    while (n) {
      ssize_t r = ::read(fd, b, n);
      if (r <= 0) return false;
      b += r;
      n -= static_cast<std::size_t>(r);
    }
    return true;
  }
  static bool WriteAllTo(int fd, const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    while (n) {
      ssize_t r = ::write(fd, b, n);
      if (r <= 0) return false;
      b += r;
      n -= static_cast<std::size_t>(r);
    }
    return true;
  }
};

TEchoWorld& Echo() {
  static TEchoWorld w;
  return w;
}

void BM_RemoteRoundTrip(benchmark::State& state) {
  TEchoWorld& w = Echo();
  std::vector<std::uint8_t> body(static_cast<std::size_t>(state.range(0)), 0x5A);
  for (auto _ : state) {
    std::size_t got = 0;
    TnxErrorCode code = 1;
    w.Client->Request(w.Session, 0, 999, 10000, body.data(), body.size(),
                      [&](std::uint32_t, TnxErrorCode e, const std::uint8_t*, std::size_t n) {
                        code = e;
                        got = n;
                      });
    if (code != 0 || got != body.size()) state.SkipWithError("echo failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0) * 2);
}

void BM_BareSocketEcho(benchmark::State& state) {
  TEchoWorld& w = Echo();
  std::vector<std::uint8_t> body(static_cast<std::size_t>(state.range(0)), 0x5A), back(body.size());
  std::uint32_t n = static_cast<std::uint32_t>(body.size());
  for (auto _ : state) {
    std::uint32_t m = 0;
    if (!TEchoWorld::WriteAllTo(w.BareClient, &n, 4) || !TEchoWorld::WriteAllTo(w.BareClient, body.data(), n) ||
        !TEchoWorld::ReadAll(w.BareClient, &m, 4) || !TEchoWorld::ReadAll(w.BareClient, back.data(), m))
      state.SkipWithError("bare echo failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0) * 2);
}

void BM_BareTlsEcho(benchmark::State& state) {
  TEchoWorld& w = Echo();
  std::uint32_t n = static_cast<std::uint32_t>(state.range(0));
  std::vector<std::uint8_t> sent(4 + std::size_t(n), 0x5A), back(n);
  std::memcpy(sent.data(), &n, 4);
  for (auto _ : state) {
    std::uint32_t m = 0;
    if (!TEchoWorld::TlsWriteAll(w.TlsClient, sent.data(), sent.size()) ||
        !TEchoWorld::TlsReadAll(w.TlsClient, &m, 4) || m != n || !TEchoWorld::TlsReadAll(w.TlsClient, back.data(), m))
      state.SkipWithError("bare TLS echo failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0) * 2);
}

BENCHMARK(BM_RemoteRoundTrip)->Arg(0)->Arg(1024)->Arg(65536)->Arg(1 << 20)->UseRealTime();
BENCHMARK(BM_BareSocketEcho)->Arg(0)->Arg(1024)->Arg(65536)->Arg(1 << 20)->UseRealTime();
BENCHMARK(BM_BareTlsEcho)->Arg(0)->Arg(1024)->Arg(65536)->Arg(1 << 20)->UseRealTime();

// ---- Rows ---------------------------------------------------------------------------------------------

struct TRowsWorld {
  std::string Folder = TempFolder("korvi-bench-rows");
  TnxServerEngine Engine;
  std::unique_ptr<TnxEngineCommandHandler> Handler;
  TnxTlsTcpServerTransport Server;
  std::unique_ptr<TnxTlsTcpClientTransport> Client;
  TnxRemoteServerEngine Remote;
  TnxAbstractSession* LocalSession = nullptr;
  TnxAbstractSession* RemoteSession = nullptr;
  int Count = Rows();

  TRowsWorld() {
    nxSetThreadTimeout(0, true);
    Engine.SetActive(true);
    if (Engine.SessionOpen(LocalSession, "", "", "", 60000) != 0) std::abort();
    TnxAbstractDatabase* db = nullptr;
    // Clients open folders inside the data folder, never the data folder itself.
    std::filesystem::create_directories(Folder + "/db");
    if (LocalSession->DatabaseOpen(db, "Path", Folder + "/db", nullptr, omReadWrite, smShared, 60000) != 0) std::abort();
    TnxDataDictionary d;
    TnxFieldsDescriptor& f = *d.FieldsDescriptor();
    f.AddField("Id", "", nxtInt32, 0, 0, true);
    f.AddField("Grp", "", nxtInt32, 0, 0, false);
    f.AddField("Code", "", nxtInt32, 0, 0, false);
    f.AddField("Name", "", nxtNullString, 24, 0, false);
    dynamic_cast<TnxCompKeyDescriptor*>(d.IndicesDescriptor()->AddIndex("ById", 0, idNone, "")->KeyDescriptor())->Add("Id");
    if (db->TableBuild(false, "Rows", "", &d, tsPersistent, false) != 0) std::abort();
    TnxAbstractCursor* c = nullptr;
    if (db->CursorOpen(c, "Rows", "", omReadWrite, smShared, 60000, false) != 0) std::abort();
    std::vector<std::uint8_t> r(static_cast<std::size_t>(c->FieldsDescriptor()->RecordLength()) + 4);
    for (int i = 1; i <= Count; ++i) {
      if (i % 10000 == 1) db->TransactionStart(false, false);
      c->FieldsDescriptor()->InitRecord(r.data());
      c->FieldsDescriptor()->fsdSetFieldByIndexAsVariant(r.data(), 0, TVariant(i));
      c->FieldsDescriptor()->fsdSetFieldByIndexAsVariant(r.data(), 1, TVariant(i % 17));
      c->FieldsDescriptor()->fsdSetFieldByIndexAsVariant(r.data(), 2, TVariant(i * 3));
      c->FieldsDescriptor()->fsdSetFieldByIndexAsVariant(r.data(), 3, TVariant("Strom " + std::to_string(i)));
      if (c->RecordInsert(nxltNoLock, r.data()) != 0) std::abort();
      if (i % 10000 == 0 || i == Count) db->TransactionCommit();
    }
    TnxAbstractServerObject::Free(db);

    Handler = std::make_unique<TnxEngineCommandHandler>(&Engine, Folder);
    Handler->SetUsers({TnxServerUser{"bench", nxHashPassword("bench", 1000), ""}});
    nxTlsEnsureCertificate(Folder + "/s.crt", Folder + "/s.key", "bench");
    Server.CertFile = Folder + "/s.crt";
    Server.KeyFile = Folder + "/s.key";
    Server.Port = 0;
    Server.CommandHandler = Handler.get();
    Server.Open();
    Client = std::make_unique<TnxTlsTcpClientTransport>(
        "127.0.0.1", Server.BoundPort(), TnxTlsClientTrust{"", nxTlsCertificateFingerprint(Server.CertFile)});
    Client->HeartbeatInterval = 0;
    Remote.SetTransport(Client.get());
    if (Remote.SessionOpen(RemoteSession, "bench", "bench", "", 60000) != 0) std::abort();
  }
  ~TRowsWorld() {
    TnxAbstractServerObject::Free(RemoteSession);
    Remote.SetActive(false);
    Client->Stop();
    Server.Close();
    TnxAbstractServerObject::Free(LocalSession);
    Engine.SetActive(false);
    std::filesystem::remove_all(Folder);
  }
  // Every row in batches of up to 1 MB; the rows counted from the batches' headers.
  static long ReadBatches(TnxAbstractSession* s, const std::string& aPath) {
    TnxAbstractDatabase* db = nullptr;
    TnxAbstractCursor* c = nullptr;
    if (s->DatabaseOpen(db, "Path", aPath, nullptr, omReadOnly, smShared, 60000) != 0 ||
        db->CursorOpen(c, "Rows", "", omReadOnly, smShared, 60000, false) != 0)
      return -1;
    c->SetToBegin();
    long rows = 0;
    TnxMemoryStream batch;
    while (true) {
      if (c->RecordGetBatch(1 << 20, 0, batch, 0, true) != 0 || batch.Size() < 8) break;
      std::int32_t status, count;
      std::memcpy(&status, batch.Memory(), 4);
      std::memcpy(&count, batch.Memory() + 4, 4);
      rows += count;
      if (count == 0 || status != 0) break;
    }
    TnxAbstractServerObject::Free(db);
    return rows;
  }
  static long ReadRows(TnxAbstractSession* s, const std::string& aPath, long aMax) {
    TnxAbstractDatabase* db = nullptr;
    TnxAbstractCursor* c = nullptr;
    if (s->DatabaseOpen(db, "Path", aPath, nullptr, omReadOnly, smShared, 60000) != 0 ||
        db->CursorOpen(c, "Rows", "", omReadOnly, smShared, 60000, false) != 0)
      return -1;
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(c->FieldsDescriptor()->RecordLength()) + 4);
    c->SetToBegin();
    long rows = 0;
    while (rows < aMax && c->RecordGetNext(nxltNoLock, buf.data()) == 0) ++rows;
    TnxAbstractServerObject::Free(db);
    return rows;
  }
};

TRowsWorld& RowsWorld() {
  static TRowsWorld w;
  return w;
}

void BM_RowsEmbeddedBatches(benchmark::State& state) {
  TRowsWorld& w = RowsWorld();
  for (auto _ : state)
    if (TRowsWorld::ReadBatches(w.LocalSession, w.Folder + "/db") != w.Count) state.SkipWithError("rows missing");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * w.Count);
}
void BM_RowsRemoteBatches(benchmark::State& state) {
  TRowsWorld& w = RowsWorld();
  for (auto _ : state)
    if (TRowsWorld::ReadBatches(w.RemoteSession, "db") != w.Count) state.SkipWithError("rows missing");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * w.Count);
}
// One request per row: the remote cursor reads nothing ahead.
void BM_RowsEmbeddedOneByOne(benchmark::State& state) {
  TRowsWorld& w = RowsWorld();
  for (auto _ : state)
    if (TRowsWorld::ReadRows(w.LocalSession, w.Folder + "/db", state.range(0)) != state.range(0)) state.SkipWithError("rows");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
void BM_RowsRemoteOneByOne(benchmark::State& state) {
  TRowsWorld& w = RowsWorld();
  for (auto _ : state)
    if (TRowsWorld::ReadRows(w.RemoteSession, "db", state.range(0)) != state.range(0)) state.SkipWithError("rows");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_RowsEmbeddedBatches)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RowsRemoteBatches)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RowsEmbeddedOneByOne)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RowsRemoteOneByOne)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

#ifdef KORVI_BENCH_PQ
// PostgreSQL on a temporary folder and a free loopback port, with the same rows.
struct TPostgres {
  std::string Folder = TempFolder("korvi-bench-pg");
  int Port = 0;
  PGconn* Conn = nullptr;
  std::string Run(const std::string& aCommand) {
    // The server refuses to run as root: it runs as the postgres user then.
    std::string cmd = ::geteuid() == 0 ? "runuser -u postgres -- " + aCommand : aCommand;
    return cmd + " >/dev/null 2>&1";
  }
  TPostgres() {
    if (::geteuid() == 0) {
      std::string chown = "chown postgres " + Folder;
      if (std::system(chown.c_str()) != 0) return;
    }
    sockaddr_in a{};
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    Port = ntohs(a.sin_port);
    ::close(s);
    if (std::system(Run("initdb -A trust -U bench -D " + Folder + "/db").c_str()) != 0) return;
    if (std::system(Run("pg_ctl -w -D " + Folder + "/db -o \"-k " + Folder + " -h 127.0.0.1 -p " +
                        std::to_string(Port) + "\" start").c_str()) != 0)
      return;
    std::string conninfo = "host=127.0.0.1 port=" + std::to_string(Port) + " user=bench dbname=postgres";
    Conn = PQconnectdb(conninfo.c_str());
    if (PQstatus(Conn) != CONNECTION_OK) {
      PQfinish(Conn);
      Conn = nullptr;
      return;
    }
    std::string fill = "CREATE TABLE rows (id int PRIMARY KEY, grp int, code int, name varchar(24));"
                       "INSERT INTO rows SELECT i, i % 17, i * 3, 'Strom ' || i FROM generate_series(1, " +
                       std::to_string(Rows()) + ") i;";
    PQclear(PQexec(Conn, fill.c_str()));
  }
  ~TPostgres() {
    if (Conn) PQfinish(Conn);
    std::system(Run("pg_ctl -w -D " + Folder + "/db stop -m fast").c_str());
    std::filesystem::remove_all(Folder);
  }
};

void BM_RowsPostgreSQL(benchmark::State& state) {
  static TPostgres pg;
  if (!pg.Conn) {
    state.SkipWithError("PostgreSQL did not start");
    return;
  }
  for (auto _ : state) {
    PGresult* r = PQexec(pg.Conn, "SELECT id, grp, code, name FROM rows ORDER BY id");
    if (PQresultStatus(r) != PGRES_TUPLES_OK || PQntuples(r) != Rows()) state.SkipWithError("rows missing");
    PQclear(r);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * Rows());
}
BENCHMARK(BM_RowsPostgreSQL)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
#endif

}  // namespace

BENCHMARK_MAIN();
