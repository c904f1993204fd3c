#include "engine/remote/transport/nxtrTlsTcp.h"

#include "engine/mappers/nxllCipher.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace korvi {

namespace {

std::string SslError(const std::string& aWhat) {
  unsigned long e = ERR_get_error();
  char buf[256] = {0};
  if (e) ERR_error_string_n(e, buf, sizeof buf);
  ERR_clear_error();
  return aWhat + (e ? std::string(": ") + buf : std::string());
}

std::string HexOf(const unsigned char* p, unsigned n) {
  static const char* digits = "0123456789abcdef";
  std::string r;
  for (unsigned i = 0; i < n; ++i) {
    r += digits[p[i] >> 4];
    r += digits[p[i] & 15];
  }
  return r;
}

// A fingerprint as people write it down: letters of either case, bytes perhaps parted by ':' or
// blanks. Anything else is kept, so that a wrong value stays wrong.
std::string PlainFingerprint(const std::string& aText) {
  std::string r;
  for (char c : aText) {
    if (c == ':' || c == ' ' || c == '\t') continue;
    r += (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return r;
}

std::string FingerprintOf(X509* aCert) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned n = 0;
  if (!X509_digest(aCert, EVP_sha256(), md, &n)) return std::string();
  return HexOf(md, n);
}

// Writing to a socket whose peer is gone raises SIGPIPE, which would end the whole process. A
// thread that does TLS work keeps the signal blocked from its first use on (the mask is set once,
// not around every call: two system calls per read and write cost a tenth of a small round trip);
// after a failed write a signal this caused is taken away unseen.
class TNoSigPipe {
public:
  TNoSigPipe() {
    thread_local bool blocked = false;
    if (blocked) return;
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    blocked = true;
  }
  // Takes away a SIGPIPE that a failed write left pending on this thread.
  static void Forget() {
    sigset_t pipe, pending;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE) != 1) return;
    timespec zero{0, 0};
    while (sigtimedwait(&pipe, nullptr, &zero) > 0) {
    }
  }
};

// One TLS connection over a connected socket. After the handshake the socket does not block: a
// read takes what the records read ahead already hold and waits (with its time-out) only when
// the library needs more from the socket.
class TTlsChannel : public TnxChannel {
public:
  TTlsChannel(int aFd, SSL* aSsl, std::string aRemote) : fd(aFd), ssl(aSsl), remote(std::move(aRemote)) {
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    // The records of one message leave in few system calls: a buffer of many records stands
    // between the library and the socket and is emptied when the message is written (a system
    // call per 16 KB record was most of a large message's cost besides the cipher).
    BIO* sock = SSL_get_wbio(ssl);
    BIO* buffer = BIO_new(BIO_f_buffer());
    if (buffer && sock && BIO_set_write_buffer_size(buffer, kWriteBuffer) == 1 && BIO_up_ref(sock) == 1) {
      BIO_push(buffer, sock);
      SSL_set0_wbio(ssl, buffer);  // the socket's BIO stays shared with the read side
      buffered = true;
    } else if (buffer) {
      BIO_free(buffer);
    }
  }
  ~TTlsChannel() override {
    if (ssl) {
      if (!broken.load()) {
        TNoSigPipe guard;
        SSL_shutdown(ssl);
        if (buffered) BIO_flush(SSL_get_wbio(ssl));  // the closing alert, as far as it goes now
        TNoSigPipe::Forget();
      }
      SSL_free(ssl);
    }
    if (fd >= 0) ::close(fd);
  }
  bool ReadExact(void* aBuffer, std::size_t aLen, std::uint32_t aTimeoutMs) override {
    auto* p = static_cast<std::uint8_t*>(aBuffer);
    std::size_t got = 0;
    TNoSigPipe guard;  // a read may answer the peer (alerts, key updates)
    std::uint64_t deadline = aTimeoutMs ? nxNowMs() + aTimeoutMs : 0;
    // A message is read when the peer is still working on it: a reply right after its request
    // was written, the next request right after a reply. With nothing read ahead, the socket is
    // waited for first; a read tried at once only found it empty, a third system call per
    // message on each side.
    if (aLen > 0 && !broken.load() && !SSL_has_pending(ssl) && !Wait(POLLIN, deadline)) return Fail();
    while (got < aLen) {
      if (broken.load()) return false;
      int n = SSL_read(ssl, p + got, static_cast<int>(std::min<std::size_t>(aLen - got, 1 << 30)));
      if (n > 0) {
        got += static_cast<std::size_t>(n);
        continue;
      }
      int e = SSL_get_error(ssl, n);
      if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) return Fail();
      if (!Wait(e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline)) return Fail();
    }
    return true;
  }
  bool WriteAll(const void* aBuffer, std::size_t aLen) override { return WriteAll2(aBuffer, aLen, nullptr, 0); }
  // Both pieces go through the record buffer and leave with one flush.
  bool WriteAll2(const void* aHead, std::size_t aHeadLen, const void* aBody, std::size_t aBodyLen) override {
    TNoSigPipe guard;
    if (!Put(aHead, aHeadLen) || !Put(aBody, aBodyLen)) return false;
    while (buffered) {
      BIO* out = SSL_get_wbio(ssl);
      if (BIO_flush(out) > 0) break;
      if (!BIO_should_retry(out) || !Wait(POLLOUT, WriteDeadline())) return Fail();
    }
    return true;
  }
  void ForceDisconnect() override {
    broken = true;
    ::shutdown(fd, SHUT_RDWR);
  }
  std::string RemoteAddress() override { return remote; }

private:
  bool Put(const void* aBuffer, std::size_t aLen) {
    const auto* p = static_cast<const std::uint8_t*>(aBuffer);
    std::size_t done = 0;
    while (done < aLen) {
      if (broken.load()) return false;
      int n = SSL_write(ssl, p + done, static_cast<int>(std::min<std::size_t>(aLen - done, 1 << 30)));
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      int e = SSL_get_error(ssl, n);
      if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) return Fail();
      // A peer that takes nothing for the write time-out (none: as long as it takes) is let go;
      // a broken connection wakes the wait.
      if (!Wait(e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, WriteDeadline())) return Fail();
    }
    return true;
  }
  std::uint64_t WriteDeadline() const { return WriteTimeoutMs ? nxNowMs() + WriteTimeoutMs : 0; }
  // Until the socket is ready for aEvents; false when the deadline (0: none) passed or it failed.
  bool Wait(short aEvents, std::uint64_t aDeadline) {
    while (true) {
      int wait = -1;
      if (aDeadline) {
        std::uint64_t now = nxNowMs();
        if (now >= aDeadline) return false;
        wait = static_cast<int>(aDeadline - now);
      }
      pollfd pf{fd, aEvents, 0};
      int pr = ::poll(&pf, 1, wait);
      if (pr > 0) return true;
      if (pr == 0) return false;
      if (errno != EINTR) return false;
    }
  }
  bool Fail() {
    broken = true;
    ERR_clear_error();
    TNoSigPipe::Forget();
    return false;
  }
  static constexpr long kWriteBuffer = 256 * 1024;
  int fd;
  SSL* ssl;
  std::string remote;
  std::atomic<bool> broken{false};
  bool buffered = false;
};

std::string AddressText(const sockaddr_in& a) {
  char buf[INET_ADDRSTRLEN] = {0};
  inet_ntop(AF_INET, &a.sin_addr, buf, sizeof buf);
  return std::string(buf) + ":" + std::to_string(ntohs(a.sin_port));
}

void SetNoDelay(int fd) {
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// What both ends set on their contexts. AES-128-GCM first: as safe for our use and a third cheaper
// per byte than AES-256-GCM, which matters for large messages. Records are read ahead into a
// buffer of several records, so a large message takes one system call per few records instead
// of two per record (header, then body).
void TuneTlsContext(SSL_CTX* aCtx) {
  SSL_CTX_set_ciphersuites(aCtx, "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256");
  SSL_CTX_set_read_ahead(aCtx, 1);
  SSL_CTX_set_default_read_buffer_len(aCtx, 8 * (SSL3_RT_MAX_PLAIN_LENGTH + SSL3_RT_MAX_ENCRYPTED_OVERHEAD));
  // A request's reply is written right after the request was read: nothing is gained by sending
  // session tickets nobody uses on every new connection.
  SSL_CTX_set_num_tickets(aCtx, 0);
}

}  // namespace

void nxTlsEnsureCertificate(const std::string& aCertFile, const std::string& aKeyFile, const std::string& aCommonName) {
  struct stat st{};
  if (::stat(aCertFile.c_str(), &st) == 0 && ::stat(aKeyFile.c_str(), &st) == 0) return;
  // A key that is there without its certificate is never written over: it may be another's.
  if (::lstat(aKeyFile.c_str(), &st) == 0)
    throw EnxTransportException(DBIERR_NX_CAPABILITY,
                                "Klíč serveru " + aKeyFile + " existuje bez certifikátu " + aCertFile +
                                    "; nový klíč se nevytvoří, dokud starý neodstraníte.");
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (!key) throw EnxTransportException(DBIERR_NX_CAPABILITY, SslError("Klíč serveru nelze vytvořit"));
  X509* cert = X509_new();
  bool ok = cert != nullptr;
  if (ok) {
    X509_set_version(cert, 2);
    unsigned char serial[16];
    nxGetRandomBytes(serial, sizeof serial);
    serial[0] &= 0x7F;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
    BN_free(bn);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 60L * 60 * 24 * 3650);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(aCommonName.c_str()),
                               -1, -1, 0);
    X509_set_issuer_name(cert, name);
    ok = X509_sign(cert, key, EVP_sha256()) > 0;
  }
  if (ok) {
    // The key is created private from the start (never a moment when others may read it), as a
    // new file (O_EXCL: never through a link or over a file someone put in its place).
    int kfd = ::open(aKeyFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    FILE* kf = kfd >= 0 ? ::fdopen(kfd, "w") : nullptr;
    ok = kf && ::fchmod(kfd, 0600) == 0 && PEM_write_PrivateKey(kf, key, nullptr, nullptr, 0, nullptr, nullptr);
    if (kf) ok = std::fclose(kf) == 0 && ok;
    else if (kfd >= 0) ::close(kfd);
    if (ok) {
      int cfd = ::open(aCertFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
      FILE* cf = cfd >= 0 ? ::fdopen(cfd, "w") : nullptr;
      ok = cf && PEM_write_X509(cf, cert);
      if (cf) ok = std::fclose(cf) == 0 && ok;
      else if (cfd >= 0) ::close(cfd);
    }
    // A key half written, or without its certificate, is no key: the next start makes a whole pair.
    if (!ok && kfd >= 0) ::unlink(aKeyFile.c_str());
  }
  X509_free(cert);
  EVP_PKEY_free(key);
  if (!ok) throw EnxTransportException(DBIERR_NX_CAPABILITY, SslError("Certifikát serveru nelze vytvořit"));
}

const char* const nxTlsCertificateRefusedText = "Certifikát serveru neodpovídá otisku ani certifikačním autoritám, kterým klient důvěřuje";

std::string nxTlsCertificateFingerprint(const std::string& aCertFile) {
  FILE* f = std::fopen(aCertFile.c_str(), "r");
  if (!f) throw EnxTransportException(DBIERR_NX_CAPABILITY, std::string("Certifikát nelze číst"));
  X509* cert = PEM_read_X509(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  if (!cert) throw EnxTransportException(DBIERR_NX_CAPABILITY, SslError("Certifikát nelze číst"));
  std::string r = FingerprintOf(cert);
  X509_free(cert);
  return r;
}

// ---- Client ---------------------------------------------------------------------------------------

TnxTlsTcpClientTransport::TnxTlsTcpClientTransport(std::string aHost, std::uint16_t aPort, TnxTlsClientTrust aTrust)
    : tcHost(std::move(aHost)), tcPort(aPort), tcTrust(std::move(aTrust)) {
  tcTrust.PinnedFingerprint = PlainFingerprint(tcTrust.PinnedFingerprint);
  tcCtx = SSL_CTX_new(TLS_client_method());
  if (!tcCtx) throw EnxTransportException(DBIERR_NX_CAPABILITY, SslError("TLS"));
  SSL_CTX_set_min_proto_version(tcCtx, TLS1_3_VERSION);
  TuneTlsContext(tcCtx);
  if (!tcTrust.CAFile.empty()) {
    if (SSL_CTX_load_verify_locations(tcCtx, tcTrust.CAFile.c_str(), nullptr) != 1) {
      SSL_CTX_free(tcCtx);
      throw EnxTransportException(DBIERR_NX_CAPABILITY, SslError("Soubor certifikačních autorit nelze načíst"));
    }
    SSL_CTX_set_verify(tcCtx, SSL_VERIFY_PEER, nullptr);
  } else if (tcTrust.PinnedFingerprint.empty()) {
    SSL_CTX_free(tcCtx);
    throw EnxTransportException(DBIERR_NX_CAPABILITY,
                                std::string("Server nelze ověřit: chybí soubor certifikačních autorit i otisk certifikátu"));
  }
}

TnxTlsTcpClientTransport::~TnxTlsTcpClientTransport() {
  Stop();
  SSL_CTX_free(tcCtx);
}

std::unique_ptr<TnxChannel> TnxTlsTcpClientTransport::Connect(std::uint32_t aTimeoutMs) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (getaddrinfo(tcHost.c_str(), std::to_string(tcPort).c_str(), &hints, &res) != 0 || !res)
    throw EnxTransportException(DBIERR_NX_CANNOTCONNECT);
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  std::memcpy(&addr, res->ai_addr, sizeof addr);
  freeaddrinfo(res);
  if (fd < 0) throw EnxTransportException(DBIERR_NX_CANNOTCONNECT);
  if (!SourceAddress.empty()) {
    sockaddr_in src{};
    src.sin_family = AF_INET;
    if (inet_pton(AF_INET, SourceAddress.c_str(), &src.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src) != 0) {
      ::close(fd);
      throw EnxTransportException(DBIERR_NX_CANNOTCONNECT);
    }
  }
  // A bounded connect: non-blocking, then a poll for the time-out.
  int flags = fcntl(fd, F_GETFL, 0);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int cr = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  if (cr != 0 && errno == EINPROGRESS) {
    pollfd pf{fd, POLLOUT, 0};
    int err = 0;
    socklen_t len = sizeof err;
    if (::poll(&pf, 1, static_cast<int>(aTimeoutMs ? aTimeoutMs : 3000)) == 1 &&
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0)
      cr = 0;
  }
  if (cr != 0) {
    ::close(fd);
    throw EnxTransportException(DBIERR_NX_CANNOTCONNECT);
  }
  fcntl(fd, F_SETFL, flags);
  SetNoDelay(fd);
  timeval tv{static_cast<time_t>((aTimeoutMs ? aTimeoutMs : 3000) / 1000),
             static_cast<suseconds_t>(((aTimeoutMs ? aTimeoutMs : 3000) % 1000) * 1000)};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  SSL* ssl = SSL_new(tcCtx);
  SSL_set_fd(ssl, fd);
  SSL_set_tlsext_host_name(ssl, tcHost.c_str());
  if (!tcTrust.CAFile.empty()) SSL_set1_host(ssl, tcHost.c_str());
  bool ok;
  {
    TNoSigPipe guard;
    ok = SSL_connect(ssl) == 1;
  }
  // A server that answers but proves itself by a certificate the client does not trust is told
  // apart from one that cannot be reached: the user must mend the trust, not the address.
  bool refused = !ok && !tcTrust.CAFile.empty() && SSL_get_verify_result(ssl) != X509_V_OK;
  if (ok && tcTrust.CAFile.empty()) {
    X509* peer = SSL_get1_peer_certificate(ssl);
    ok = peer && FingerprintOf(peer) == tcTrust.PinnedFingerprint;
    refused = !ok;
    X509_free(peer);
  }
  if (!ok) {
    SSL_free(ssl);
    ::close(fd);
    ERR_clear_error();
    TNoSigPipe::Forget();
    if (refused) throw EnxTransportException(DBIERR_NX_CANNOTCONNECT, std::string(nxTlsCertificateRefusedText));
    throw EnxTransportException(DBIERR_NX_CANNOTCONNECT);
  }
  timeval none{0, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none);
  return std::make_unique<TTlsChannel>(fd, ssl, AddressText(addr));
}

// ---- Server ---------------------------------------------------------------------------------------

TnxTlsTcpServerTransport::TnxTlsTcpServerTransport() {
  // Peers come from the network: whoever does not log in soon, or stalls, is let go.
  LoginTimeout = 5000;
  MessageTimeout = 30000;
  WriteTimeout = 30000;
  MaxPendingPerAddress = 16;
}

TnxTlsTcpServerTransport::~TnxTlsTcpServerTransport() { Close(); }

void TnxTlsTcpServerTransport::Open() {
  tsCtx = SSL_CTX_new(TLS_server_method());
  if (!tsCtx) throw EnxTransportException(DBIERR_NX_CAPABILITY, SslError("TLS"));
  SSL_CTX_set_min_proto_version(tsCtx, TLS1_3_VERSION);
  TuneTlsContext(tsCtx);
  if (SSL_CTX_use_certificate_chain_file(tsCtx, CertFile.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(tsCtx, KeyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_check_private_key(tsCtx) != 1) {
    std::string msg = SslError("Certifikát nebo klíč serveru nelze načíst");
    SSL_CTX_free(tsCtx);
    tsCtx = nullptr;
    throw EnxTransportException(DBIERR_NX_CAPABILITY, msg);
  }
  tsListenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(tsListenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(Port);
  if (ListenAddress == "*") addr.sin_addr.s_addr = htonl(INADDR_ANY);
  else if (inet_pton(AF_INET, ListenAddress.c_str(), &addr.sin_addr) != 1) {
    Close();
    throw EnxTransportException(DBIERR_NX_PARAM, std::string("Neplatná adresa pro naslouchání"));
  }
  if (::bind(tsListenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(tsListenFd, 128) != 0) {
    int e = errno;
    Close();
    throw EnxTransportException(DBIERR_NX_CANNOTCONNECT, std::string("Port nelze otevřít: ") + std::strerror(e));
  }
  socklen_t len = sizeof addr;
  getsockname(tsListenFd, reinterpret_cast<sockaddr*>(&addr), &len);
  tsBoundPort = ntohs(addr.sin_port);
  Start();
  tsStop = false;
  tsAcceptThread = std::thread([this] { AcceptLoop(); });
}

void TnxTlsTcpServerTransport::Close() {
  tsStop = true;
  if (tsAcceptThread.joinable()) tsAcceptThread.join();
  Stop();
  if (tsListenFd >= 0) ::close(tsListenFd);
  tsListenFd = -1;
  if (tsCtx) SSL_CTX_free(tsCtx);
  tsCtx = nullptr;
}

namespace {

// A connection whose TLS handshake is made on its own thread, at its first read, within a
// deadline counted from its coming: a peer that sends nothing, or its handshake slowly, cannot
// hold the thread past it.
struct TTlsHandshake : TnxChannel {
  int fd;
  SSL_CTX* ctx;
  std::uint64_t deadline;
  std::string remote;
  std::unique_ptr<TnxChannel> inner;
  std::atomic<bool> broken{false};
  bool started = false;
  TTlsHandshake(int f, SSL_CTX* c, std::uint64_t d, std::string r) : fd(f), ctx(c), deadline(d), remote(std::move(r)) {}
  ~TTlsHandshake() override {
    if (!inner && fd >= 0) ::close(fd);
  }
  bool Begin() {
    started = true;
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return false;
    SSL* ssl = SSL_new(ctx);
    if (!ssl) return false;
    SSL_set_fd(ssl, fd);
    bool accepted = false;
    {
      TNoSigPipe guard;
      while (!broken.load()) {
        int r = SSL_accept(ssl);
        if (r == 1) {
          accepted = true;
          break;
        }
        int e = SSL_get_error(ssl, r);
        if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) break;
        std::uint64_t now = nxNowMs();
        if (now >= deadline) break;
        pollfd pf{fd, static_cast<short>(e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
        int pr = ::poll(&pf, 1, static_cast<int>(std::min<std::uint64_t>(deadline - now, 1000)));
        if (pr < 0 && errno != EINTR) break;
      }
    }
    if (!accepted || broken.load()) {
      TNoSigPipe::Forget();
      SSL_free(ssl);
      ERR_clear_error();
      return false;
    }
    inner = std::make_unique<TTlsChannel>(fd, ssl, remote);
    inner->WriteTimeoutMs = WriteTimeoutMs;
    if (broken.load()) inner->ForceDisconnect();
    return true;
  }
  bool ReadExact(void* b, std::size_t n, std::uint32_t t) override {
    if (!started && !Begin()) return false;
    return inner && inner->ReadExact(b, n, t);
  }
  bool WriteAll(const void* b, std::size_t n) override { return inner && inner->WriteAll(b, n); }
  bool WriteAll2(const void* aHead, std::size_t aHeadLen, const void* aBody, std::size_t aBodyLen) override {
    return inner && inner->WriteAll2(aHead, aHeadLen, aBody, aBodyLen);
  }
  void ForceDisconnect() override {
    broken = true;
    ::shutdown(fd, SHUT_RDWR);
  }
  std::string RemoteAddress() override { return remote; }
};

}  // namespace

void TnxTlsTcpServerTransport::AcceptLoop() {
  TnxAcceptor acceptor;
  while (!tsStop.load()) {
    pollfd pf{tsListenFd, POLLIN, 0};
    if (::poll(&pf, 1, 100) <= 0) continue;
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    bool pause = false;
    int fd = acceptor.Accept(tsListenFd, reinterpret_cast<sockaddr*>(&peer), &len, pause, &Stats);
    if (fd < 0) {
      // Out of descriptors or memory: the waiting connection was turned away; look again later.
      if (pause) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    SetNoDelay(fd);
    char ip[INET_ADDRSTRLEN] = {0};
    inet_ntop(AF_INET, &peer.sin_addr, ip, sizeof ip);
    // The handshake runs on the connection's own thread, so a slow peer holds up nobody.
    ServeConnection(std::make_unique<TTlsHandshake>(fd, tsCtx, nxNowMs() + HandshakeTimeout, AddressText(peer)), ip);
  }
}

}  // namespace korvi
