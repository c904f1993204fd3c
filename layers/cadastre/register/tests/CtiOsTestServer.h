#pragma once
// A loopback HTTPS server for the person-data service's tests: certificates made with the openssl
// tool at test time (an authority of the test, a server certificate it signs, and certificates
// the client must refuse), one connection at a time, each request kept and answered by the test's
// responder. A silent server accepts connections and never speaks.

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace korvi::ctiostest {

// The certificates of one test run in Folder; Ok false when the openssl tool failed.
struct TCertificates {
  std::string Folder, CaFile, ServerCert, ServerKey, WrongHostCert, RogueCert;
  bool Ok = false;

  ~TCertificates() {
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
  }
  explicit TCertificates(const std::string& Dir) : Folder(Dir) {
    const auto run = [](const std::string& Cmd) { return std::system((Cmd + " >/dev/null 2>&1").c_str()) == 0; };
    const auto write = [](const std::string& File, const std::string& Text) {
      std::FILE* f = std::fopen(File.c_str(), "w");
      if (!f) return false;
      std::fputs(Text.c_str(), f);
      return std::fclose(f) == 0;
    };
    const std::string d = "'" + Dir + "'/";
    CaFile = Dir + "/ca.crt";
    ServerCert = Dir + "/srv.crt";
    ServerKey = Dir + "/srv.key";
    WrongHostCert = Dir + "/jinde.crt";
    RogueCert = Dir + "/rogue.crt";
    const std::string sign = "openssl x509 -req -in " + d + "srv.csr -CA " + d + "ca.crt -CAkey " + d +
                             "ca.key -CAcreateserial -days 2 -extfile ";
    Ok = write(Dir + "/srv.ext", "subjectAltName=DNS:localhost,IP:127.0.0.1\n") &&
         write(Dir + "/jinde.ext", "subjectAltName=DNS:jinde.example\n") &&
         run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=KorviTestCA -keyout " + d + "ca.key -out " +
             d + "ca.crt") &&
         run("openssl req -newkey rsa:2048 -nodes -subj /CN=localhost -keyout " + d + "srv.key -out " + d + "srv.csr") &&
         run(sign + d + "srv.ext -out " + d + "srv.crt") && run(sign + d + "jinde.ext -out " + d + "jinde.crt") &&
         run("openssl req -x509 -key " + d + "srv.key -days 2 -subj /CN=localhost -addext "
             "subjectAltName=DNS:localhost,IP:127.0.0.1 -out " + d + "rogue.crt");
  }
};

// The certificates of the test program, made once; none when the openssl tool is missing.
inline TCertificates* TestCerts() {
  static const std::unique_ptr<TCertificates> certs = []() -> std::unique_ptr<TCertificates> {
    if (std::system("command -v openssl >/dev/null 2>&1") != 0) return nullptr;
    char buf[] = "/tmp/korvi-ctios-XXXXXX";
    const char* dir = mkdtemp(buf);
    return dir ? std::make_unique<TCertificates>(dir) : nullptr;
  }();
  return certs && certs->Ok ? certs.get() : nullptr;
}

struct TAnswer {
  int Status = 200;
  std::string Body;
};

class TTlsServer {
public:
  using TResponder = std::function<TAnswer(const std::string& Body)>;

  // Cert empty: a silent server (listens, never accepts).
  TTlsServer(const std::string& Cert, const std::string& Key, TResponder Responder)
      : FResponder(std::move(Responder)) {
    // A client that refuses the certificate closes mid-handshake; writing then must not end the test.
    std::signal(SIGPIPE, SIG_IGN);
    FListen = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    if (::bind(FListen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(FListen, 8) != 0) return;
    socklen_t len = sizeof a;
    ::getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &len);
    FPort = ntohs(a.sin_port);
    if (Cert.empty()) return;
    FCtx = SSL_CTX_new(TLS_server_method());
    if (SSL_CTX_use_certificate_file(FCtx, Cert.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(FCtx, Key.c_str(), SSL_FILETYPE_PEM) != 1) {
      FPort = 0;
      return;
    }
    FThread = std::thread([this] { Serve(); });
  }
  ~TTlsServer() {
    FStop = true;
    ::shutdown(FListen, SHUT_RDWR);
    ::close(FListen);
    if (FThread.joinable()) FThread.join();
    if (FCtx) SSL_CTX_free(FCtx);
  }

  int Port() const { return FPort; }
  std::string Address() const { return "https://localhost:" + std::to_string(FPort); }
  // The bodies of the requests received, in order; the first request's head.
  std::vector<std::string> Bodies() {
    std::lock_guard<std::mutex> g(FLock);
    return FBodies;
  }
  std::string FirstHead() {
    std::lock_guard<std::mutex> g(FLock);
    return FFirstHead;
  }

private:
  void Serve() {
    while (!FStop) {
      const int c = ::accept(FListen, nullptr, nullptr);
      if (c < 0) return;
      timeval tv{5, 0};
      ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      SSL* ssl = SSL_new(FCtx);
      SSL_set_fd(ssl, c);
      if (SSL_accept(ssl) == 1) {
        Answer(ssl);
        SSL_shutdown(ssl);
      }
      SSL_free(ssl);
      ::close(c);
    }
  }
  void Answer(SSL* Ssl) {
    std::string in;
    char buf[16384];
    std::size_t headEnd = std::string::npos;
    std::size_t length = 0;
    while (true) {
      const int n = SSL_read(Ssl, buf, sizeof buf);
      if (n <= 0) return;
      in.append(buf, static_cast<std::size_t>(n));
      if (headEnd == std::string::npos && (headEnd = in.find("\r\n\r\n")) != std::string::npos) {
        std::string head = in.substr(0, headEnd);
        for (char& ch : head) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        const std::size_t at = head.find("content-length:");
        if (at != std::string::npos) length = std::strtoul(head.c_str() + at + 15, nullptr, 10);
      }
      if (headEnd != std::string::npos && in.size() >= headEnd + 4 + length) break;
    }
    const std::string body = in.substr(headEnd + 4, length);
    {
      std::lock_guard<std::mutex> g(FLock);
      if (FBodies.empty()) FFirstHead = in.substr(0, headEnd);
      FBodies.push_back(body);
    }
    const TAnswer a = FResponder(body);
    const std::string out = "HTTP/1.1 " + std::to_string(a.Status) + (a.Status == 200 ? " OK" : " Error") +
                            "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
                            std::to_string(a.Body.size()) + "\r\nConnection: close\r\n\r\n" + a.Body;
    SSL_write(Ssl, out.data(), static_cast<int>(out.size()));
  }

  TResponder FResponder;
  int FListen = -1;
  int FPort = 0;
  SSL_CTX* FCtx = nullptr;
  std::thread FThread;
  std::atomic<bool> FStop{false};
  std::mutex FLock;
  std::vector<std::string> FBodies;
  std::string FFirstHead;
};

}  // namespace korvi::ctiostest
