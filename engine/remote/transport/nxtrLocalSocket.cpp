#include "engine/remote/transport/nxtrLocalSocket.h"

#include "engine/server/nxsrServerObjects.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>

namespace korvi {

namespace {

constexpr const char* kQuery = "Korvi/local/Client";
constexpr const char* kAnswer = "Korvi/local/Server:";

class TLocalChannel : public TnxChannel {
public:
  TLocalChannel(int aFd, std::string aRemote) : fd(aFd), remote(std::move(aRemote)) {}
  ~TLocalChannel() override { ::close(fd); }
  bool ReadExact(void* aBuffer, std::size_t aLen, std::uint32_t aTimeoutMs) override {
    auto* out = static_cast<std::uint8_t*>(aBuffer);
    std::uint64_t deadline = aTimeoutMs ? nxNowMs() + aTimeoutMs : 0;
    while (in.size() - inPos < aLen) {
      if (broken.load()) return false;
      int wait = -1;
      if (deadline) {
        std::uint64_t now = nxNowMs();
        if (now >= deadline) return Fail();
        wait = static_cast<int>(deadline - now);
      }
      pollfd pf{fd, POLLIN, 0};
      int pr = ::poll(&pf, 1, wait);
      if (pr == 0) return Fail();
      if (pr < 0) {
        if (errno == EINTR) continue;
        return Fail();
      }
      std::uint8_t packet[65536];
      ssize_t n = ::recv(fd, packet, sizeof packet, MSG_TRUNC);
      if (n <= 0 || static_cast<std::size_t>(n) > sizeof packet) return Fail();  // gone, or a packet too big
      if (inPos > 0) {
        in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(inPos));
        inPos = 0;
      }
      in.insert(in.end(), packet, packet + n);
    }
    std::memcpy(out, in.data() + inPos, aLen);
    inPos += aLen;
    return true;
  }
  bool WriteAll(const void* aBuffer, std::size_t aLen) override {
    const auto* p = static_cast<const std::uint8_t*>(aBuffer);
    std::uint8_t first[nxLocalPartSize];
    std::size_t done = 0;
    while (done < aLen) {
      if (broken.load()) return false;
      std::size_t part = std::min(aLen - done, nxLocalPartSize);
      const std::uint8_t* src = p + done;
      if (done == 0 && aLen >= nxHeaderSize) {
        // The header says in how many packets the message comes.
        std::memcpy(first, p, part);
        std::uint32_t parts = static_cast<std::uint32_t>((aLen + nxLocalPartSize - 1) / nxLocalPartSize);
        for (int i = 0; i < 4; ++i) first[20 + i] = static_cast<std::uint8_t>(parts >> (8 * i));
        src = first;
      }
      if (!SendPacket(src, part)) return Fail();
      done += part;
    }
    return true;
  }
  void ForceDisconnect() override {
    broken = true;
    ::shutdown(fd, SHUT_RDWR);
  }
  std::string RemoteAddress() override { return remote; }

private:
  // One packet: with a write time-out, a peer that takes nothing for that long fails it (the
  // wait looks every tenth of a second whether the connection was broken meanwhile).
  bool SendPacket(const std::uint8_t* aData, std::size_t aLen) {
    if (WriteTimeoutMs == 0) return ::send(fd, aData, aLen, MSG_NOSIGNAL) == static_cast<ssize_t>(aLen);
    std::uint64_t deadline = nxNowMs() + WriteTimeoutMs;
    while (true) {
      if (broken.load()) return false;
      ssize_t n = ::send(fd, aData, aLen, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n == static_cast<ssize_t>(aLen)) return true;
      if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return false;
      std::uint64_t now = nxNowMs();
      if (now >= deadline) return false;
      pollfd pf{fd, POLLOUT, 0};
      ::poll(&pf, 1, static_cast<int>(std::min<std::uint64_t>(deadline - now, 100)));
    }
  }
  bool Fail() {
    broken = true;
    return false;
  }
  int fd;
  std::string remote;
  std::vector<std::uint8_t> in;
  std::size_t inPos = 0;
  std::atomic<bool> broken{false};
};

sockaddr_un AddressOf(const std::string& aPath) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  if (aPath.size() >= sizeof a.sun_path)
    throw EnxTransportException(DBIERR_NX_PARAM, std::string("Cesta k soketu je příliš dlouhá"));
  std::memcpy(a.sun_path, aPath.c_str(), aPath.size() + 1);
  return a;
}

}  // namespace

std::unique_ptr<TnxChannel> TnxLocalClientTransport::Connect(std::uint32_t) {
  int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) throw EnxTransportException(DBIERR_NX_CANNOTCONNECT);
  sockaddr_un a = AddressOf(lcPath);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    throw EnxTransportException(DBIERR_NX_CANNOTCONNECT);
  }
  // The server must be of our own user too: a socket someone else put there is not ours.
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::geteuid()) {
    ::close(fd);
    throw EnxTransportException(DBIERR_NX_CANNOTCONNECT);
  }
  return std::make_unique<TLocalChannel>(fd, "uid:" + std::to_string(cred.uid));
}

void TnxLocalServerTransport::Open() {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(SocketPath).parent_path();
  std::error_code ec;
  if (!dir.empty() && !fs::exists(dir)) {
    fs::create_directories(dir, ec);
    ::chmod(dir.c_str(), 0700);
  }
  struct stat st{};
  // The folder must be ours and closed to others, or anyone could put a socket in our place.
  if (!dir.empty() && (::stat(dir.c_str(), &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 022) != 0))
    throw EnxTransportException(DBIERR_NX_CAPABILITY, std::string("Složka soketu není soukromá: ") + dir.string());
  ::unlink(SocketPath.c_str());
  lsFd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  sockaddr_un a = AddressOf(SocketPath);
  mode_t old = ::umask(0177);
  int br = ::bind(lsFd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::umask(old);
  if (br != 0 || ::chmod(SocketPath.c_str(), 0600) != 0 || ::listen(lsFd, 128) != 0) {
    int e = errno;
    Close();
    throw EnxTransportException(DBIERR_NX_CANNOTCONNECT, std::string("Soket nelze otevřít: ") + std::strerror(e));
  }
  Start();
  lsStop = false;
  lsAccept = std::thread([this] { AcceptLoop(); });
  if (AnswerDiscovery) {
    lsUdp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(lsUdp, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    setsockopt(lsUdp, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    sockaddr_in u{};
    u.sin_family = AF_INET;
    u.sin_port = htons(DiscoveryPort);
    u.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(lsUdp, reinterpret_cast<sockaddr*>(&u), sizeof u) != 0) {
      Close();
      throw EnxTransportException(DBIERR_NX_CANNOTCONNECT, std::string("Port hledání serverů nelze otevřít"));
    }
    socklen_t len = sizeof u;
    getsockname(lsUdp, reinterpret_cast<sockaddr*>(&u), &len);
    lsDiscoveryBound = ntohs(u.sin_port);
    lsDiscovery = std::thread([this] { DiscoveryLoop(); });
  }
}

void TnxLocalServerTransport::Close() {
  lsStop = true;
  if (lsAccept.joinable()) lsAccept.join();
  if (lsDiscovery.joinable()) lsDiscovery.join();
  Stop();
  if (lsFd >= 0) {
    ::close(lsFd);
    ::unlink(SocketPath.c_str());
  }
  if (lsUdp >= 0) ::close(lsUdp);
  lsFd = lsUdp = -1;
}

TnxLocalServerTransport::TnxLocalServerTransport() {
  // Only this user's processes come here, but any of them: whoever does not log in soon, or
  // stalls, is let go.
  LoginTimeout = 5000;
  MessageTimeout = 30000;
  WriteTimeout = 30000;
}

void TnxLocalServerTransport::AcceptLoop() {
  TnxAcceptor acceptor;
  while (!lsStop.load()) {
    pollfd pf{lsFd, POLLIN, 0};
    if (::poll(&pf, 1, 100) <= 0) continue;
    bool pause = false;
    int fd = acceptor.Accept(lsFd, nullptr, nullptr, pause, &Stats);
    if (fd < 0) {
      // Out of descriptors or memory: the waiting connection was turned away; look again later.
      if (pause) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::geteuid()) {
      ::close(fd);  // another user: the file's mode should have kept them out already
      continue;
    }
    ServeConnection(std::make_unique<TLocalChannel>(fd, "uid:" + std::to_string(cred.uid)));
  }
}

void TnxLocalServerTransport::DiscoveryLoop() {
  std::string answer = std::string(kAnswer) + ServerName;
  answer.push_back('\0');
  answer += SocketPath;
  answer.push_back('\0');
  answer += std::to_string(nxServerVersion);
  answer.push_back('\0');
  while (!lsStop.load()) {
    pollfd pf{lsUdp, POLLIN, 0};
    if (::poll(&pf, 1, 100) <= 0) continue;
    char buf[422] = {0};
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n = ::recvfrom(lsUdp, buf, 420, 0, reinterpret_cast<sockaddr*>(&from), &len);
    // Only questions from this machine's loopback get an answer.
    if (n <= 0 || from.sin_addr.s_addr != htonl(INADDR_LOOPBACK)) continue;
    if (std::strcmp(buf, kQuery) != 0) continue;
    for (int i = 0; i < 2; ++i)
      ::sendto(lsUdp, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
  }
}

bool nxParseLocalServerAnswer(const std::uint8_t* aData, std::size_t aLen, TnxLocalServerInfo& aInfo) {
  // Read as zero-terminated texts in a zero-filled buffer of 422 bytes, at most 420 of them given.
  char buf[422] = {0};
  std::memcpy(buf, aData, std::min<std::size_t>(aLen, 420));
  std::size_t n = std::min<std::size_t>(aLen, 420);
  std::size_t prefix = std::strlen(kAnswer);
  if (std::strncmp(buf, kAnswer, prefix) != 0) return false;
  std::size_t p1 = std::strlen(buf) + 1;
  if (p1 >= n) return false;
  std::size_t p2 = p1 + std::strlen(buf + p1) + 1;
  if (p2 >= n) return false;
  aInfo.Name = std::string(buf + prefix);
  aInfo.SocketPath = std::string(buf + p1);
  aInfo.Version = static_cast<std::uint32_t>(std::strtoul(buf + p2, nullptr, 10));
  return !aInfo.Name.empty() && !aInfo.SocketPath.empty();
}

std::unique_ptr<TnxChannel> nxLocalChannel(int aFd, const std::string& aRemote) {
  return std::make_unique<TLocalChannel>(aFd, aRemote);
}

std::vector<TnxLocalServerInfo> nxFindLocalServers(std::uint16_t aPort, std::uint32_t aTimeoutMs) {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(aPort);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::map<std::string, TnxLocalServerInfo> found;
  std::uint64_t deadline = nxNowMs() + aTimeoutMs, nextSend = 0;
  while (true) {
    std::uint64_t now = nxNowMs();
    if (now >= deadline) break;
    if (now >= nextSend) {
      ::sendto(fd, kQuery, std::strlen(kQuery) + 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
      nextSend = now + std::max<std::uint32_t>(aTimeoutMs / 4, 1);
    }
    pollfd pf{fd, POLLIN, 0};
    if (::poll(&pf, 1, static_cast<int>(std::min(deadline, nextSend) - now)) <= 0) continue;
    std::uint8_t buf[420];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n = ::recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n <= 0 || from.sin_addr.s_addr != htonl(INADDR_LOOPBACK)) continue;
    TnxLocalServerInfo info;
    if (!nxParseLocalServerAnswer(buf, static_cast<std::size_t>(n), info)) continue;
    found[info.Name] = info;
  }
  ::close(fd);
  std::vector<TnxLocalServerInfo> r;
  for (auto& [name, info] : found) r.push_back(info);
  return r;
}

}  // namespace korvi
