#include "engine/remote/transport/nxtrTransport.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/base/nxllConvertException.h"
#include "engine/mappers/nxllCipher.h"

namespace korvi {

std::uint64_t nxNowMs() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

namespace {
std::uint32_t RandomNonZero32() {
  std::uint32_t v = 0;
  while (v == 0) nxGetRandomBytes(&v, sizeof v);
  return v;
}
}  // namespace

// 64 bytes of Windows-1252 text shared by clients and servers that talk to each other.
const std::string& nxDefaultLoginKey() {
  static const std::string key =
      "Korvi/remote-login/2026: zelen" "\xE9" " m" "\xED" "sta, stromy, ke" "\xF8" "e a tr" "\xE1" "vn" "\xED" "ky!!";
  return key;
}

namespace {

// Reads and drops aLen bytes: what a refused message still brings, so that the stream stays in step.
bool SkipBytes(TnxChannel& aChannel, std::size_t aLen, std::uint32_t aTimeoutMs) {
  std::uint8_t sink[16384];
  while (aLen > 0) {
    std::size_t n = std::min(aLen, sizeof sink);
    if (!aChannel.ReadExact(sink, n, aTimeoutMs)) return false;
    aLen -= n;
  }
  return true;
}

// Reads aLen bytes into aBuffer, which grows with the bytes that came (never by the announced
// size at once, which costs the sender nothing): pieces from 64 KiB, doubling up to 1 MiB (or
// as large as the room the buffer has), each due within aTimeoutMs. 0; 11276 for a lost connection or a piece late; 9473 when aLease would
// not hold the next growth (the rest is then read and dropped, aBuffer given back).
TnxErrorCode ReadGrowing(TnxChannel& aChannel, std::vector<std::uint8_t>& aBuffer, std::size_t aLen,
                         std::uint32_t aTimeoutMs, TnxMessageMemoryLease* aLease) {
  constexpr std::size_t kFirst = 64 * 1024, kMost = 1 << 20;
  aBuffer.clear();
  std::size_t have = 0;
  while (have < aLen) {
    // What the buffer already has room for (kept from an earlier message) is read in large pieces.
    std::size_t room = aBuffer.capacity() - have;
    std::size_t step = std::min(aLen - have, std::max(std::min(room, kMost), std::clamp(have, kFirst, kMost)));
    std::size_t need = have + step;
    if (need > aBuffer.capacity()) {
      std::size_t capacity = std::min(aLen, std::max(need, aBuffer.capacity() * 2));
      if (aLease && !aLease->Hold(capacity)) {
        aBuffer = std::vector<std::uint8_t>();
        aLease->Hold(0);
        return SkipBytes(aChannel, aLen - have, aTimeoutMs) ? DBIERR_NOMEMORY : DBIERR_NX_LOSTCONNECTION;
      }
      aBuffer.reserve(capacity);
    }
    aBuffer.resize(need);
    if (!aChannel.ReadExact(aBuffer.data() + have, step, aTimeoutMs)) return DBIERR_NX_LOSTCONNECTION;
    have = need;
  }
  return 0;
}

}  // namespace

TnxErrorCode nxReadMessage(TnxChannel& aChannel, const TnxFrameLimits& aLimits, bool aLoggedIn,
                           std::uint32_t aTimeoutMs, TnxReceivedMessage& aMessage, TnxMessageMemoryLease* aLease,
                           std::uint32_t aFollowMs) {
  std::uint8_t raw[nxHeaderSize];
  // The caller's body buffer is used again: its pages are already there.
  std::vector<std::uint8_t> rest = std::move(aMessage.Body);
  aMessage = TnxReceivedMessage();
  // What the connection holds once the message is read is its body: the raw bytes go with this call.
  struct TKeep {
    TnxMessageMemoryLease* Lease;
    std::vector<std::uint8_t>& Body;
    ~TKeep() {
      if (Lease) Lease->Hold(Body.capacity());
    }
  } keep{aLease, aMessage.Body};
  std::uint32_t follow = aFollowMs ? aFollowMs : aTimeoutMs;
  if (follow == aTimeoutMs) {
    if (!aChannel.ReadExact(raw, nxHeaderSize, aTimeoutMs)) return DBIERR_NX_LOSTCONNECTION;
  } else if (!aChannel.ReadExact(raw, 1, aTimeoutMs) || !aChannel.ReadExact(raw + 1, nxHeaderSize - 1, follow)) {
    return DBIERR_NX_LOSTCONNECTION;
  }
  TnxBaseHeader h = nxReadHeader(raw);
  aMessage.Header = h;
  TnxErrorCode r = nxCheckHeader(h, aLimits, aLoggedIn);
  if (r != 0) return r;
  r = ReadGrowing(aChannel, rest, h.bhLength - nxHeaderSize, follow, aLease);
  if (r != 0) return r;
  if (!(h.bhFlags & mhfErrorMessage && h.bhVersion >= 1) && !(h.bhUncompressedSize != 0 && h.bhCompressType != 0)) {
    // The usual case, a plain body: it is the message's body as it was read.
    aMessage.Body = std::move(rest);
    return 0;
  }
  r = nxParseMessage(h, rest.data(), rest.size(), aLimits, aLoggedIn, aMessage, aLease, rest.capacity());
  aMessage.Header = h;
  if (r == DBIERR_NOMEMORY) {
    aMessage.Body = std::vector<std::uint8_t>();
    return r;  // the message was read whole: the stream is in step
  }
  // A malformed block or body leaves the stream in step: the caller may answer and go on.
  return r == 0 ? 0 : DBIERR_NX_INCOMPATIBLESTREAM;
}

TnxAcceptor::TnxAcceptor() { acSpare = ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

TnxAcceptor::~TnxAcceptor() {
  if (acSpare >= 0) ::close(acSpare);
}

int TnxAcceptor::Accept(int aListenFd, sockaddr* aAddress, socklen_t* aAddressLen, bool& aPause,
                        TnxTransportStats* aStats) {
  aPause = false;
  if (acSpare < 0) acSpare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (aStats) aStats->AcceptAttempts++;
  int fd = ::accept4(aListenFd, aAddress, aAddressLen, SOCK_CLOEXEC);
  if (fd >= 0) return fd;
  int e = errno;
  // Anything else concerned that one connection (gone meanwhile, refused by a filter, a signal).
  if (e != EMFILE && e != ENFILE && e != ENOBUFS && e != ENOMEM) return -1;
  aPause = true;
  if (acSpare >= 0) {
    ::close(acSpare);
    acSpare = -1;
    if (aStats) aStats->AcceptAttempts++;
    int dropped = ::accept4(aListenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (dropped >= 0) ::close(dropped);
    acSpare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  }
  return -1;
}

bool nxWriteMessage(TnxChannel& aChannel, const std::vector<std::uint8_t>& aMessage) {
  return aChannel.WriteAll(aMessage.data(), aMessage.size());
}

bool TnxChannel::WriteAll2(const void* aHead, std::size_t aHeadLen, const void* aBody, std::size_t aBodyLen) {
  std::vector<std::uint8_t> joined(aHeadLen + aBodyLen);
  std::memcpy(joined.data(), aHead, aHeadLen);
  if (aBodyLen) std::memcpy(joined.data() + aHeadLen, aBody, aBodyLen);
  return WriteAll(joined.data(), joined.size());
}

bool nxWriteMessageFrom(TnxChannel& aChannel, std::vector<std::uint8_t>& aScratch, const TnxBaseHeader& aHeader,
                        const void* aBody, std::size_t aBodyLen, std::uint8_t aCompressType,
                        std::uint32_t aCompressLimit, const std::string* aErrorText, std::uint8_t aPeerVersion,
                        std::int64_t& aWritten) {
  // Below a few records joining costs less than a second piece.
  constexpr std::size_t kApart = 64 * 1024;
  if (aBodyLen >= kApart && nxBuildMessageHeadInto(aScratch, aHeader, aBody, aBodyLen, aCompressType, aCompressLimit,
                                                   aErrorText, aPeerVersion)) {
    if (!aChannel.WriteAll2(aScratch.data(), aScratch.size(), aBody, aBodyLen)) return false;
    aWritten += static_cast<std::int64_t>(aScratch.size() + aBodyLen);
    return true;
  }
  nxBuildMessageInto(aScratch, aHeader, aBody, aBodyLen, aCompressType, aCompressLimit, aErrorText, aPeerVersion);
  if (!nxWriteMessage(aChannel, aScratch)) return false;
  aWritten += static_cast<std::int64_t>(aScratch.size());
  return true;
}

bool nxEncodeLoginBlock(TnxBlowFishRC4& aCipher, const TnxLoginInfo& aInfo, std::uint8_t* b) {
  if (aInfo.UserName.size() > 255 || aInfo.Password.size() > 255) return false;
  std::memset(b, 0, nxLoginBlockSize);
  b[0] = static_cast<std::uint8_t>(aInfo.UserName.size());
  std::memcpy(b + 1, aInfo.UserName.data(), aInfo.UserName.size());
  b[256] = static_cast<std::uint8_t>(aInfo.Password.size());
  std::memcpy(b + 257, aInfo.Password.data(), aInfo.Password.size());
  nxPutLe32(b + 512, aInfo.Timeout);
  nxPutLe32(b + 516, aInfo.ClientVersion);
  std::uint32_t l = 0, r = 0;
  aCipher.RandomIV(l, r);
  nxPutLe32(b + 520, l);
  nxPutLe32(b + 524, r);
  aCipher.Encode(b, 520);
  aCipher.Final(b + 528);
  return true;
}

namespace {

// The login block of a client's login; the copy of the password is wiped once it is encoded.
bool EncodeLogin(TnxBlowFishRC4& aCipher, const std::string& aUserName, const std::string& aPassword,
                 std::uint32_t aTimeout, std::uint32_t aClientVersion, std::uint8_t* aBlock) {
  TnxLoginInfo info;
  info.UserName = aUserName;
  info.Password = aPassword;
  info.Timeout = aTimeout;
  info.ClientVersion = aClientVersion;
  const bool encoded = nxEncodeLoginBlock(aCipher, info, aBlock);
  std::fill(info.Password.begin(), info.Password.end(), '\0');
  return encoded;
}

}  // namespace

TnxErrorCode nxDecodeLoginBlock(TnxBlowFishRC4& aCipher, const std::uint8_t* aBlock, TnxLoginInfo& aInfo) {
  std::uint8_t b[nxLoginBlockSize];
  std::memcpy(b, aBlock, sizeof b);
  aCipher.ResetIV(nxGetLe32(b + 520), nxGetLe32(b + 524));
  aCipher.Decode(b, 520);
  std::uint8_t mac[8];
  aCipher.Final(mac);
  bool ok = std::memcmp(mac, b + 528, 8) == 0;
  if (ok) {
    aInfo.UserName.assign(reinterpret_cast<const char*>(b + 1), b[0]);
    aInfo.Password.assign(reinterpret_cast<const char*>(b + 257), b[256]);
    aInfo.Timeout = nxGetLe32(b + 512);
    aInfo.ClientVersion = nxGetLe32(b + 516);
  }
  std::memset(b, 0, sizeof b);
  return ok ? 0 : DBIERR_NX_BADLOGIN;
}

// ---- Client ---------------------------------------------------------------------------------------

TnxPooledClientTransport::TnxPooledClientTransport() = default;

TnxPooledClientTransport::~TnxPooledClientTransport() { Stop(); }

void TnxPooledClientTransport::Start() {
  if (ctStarted.load()) return;
  ctFailed = false;
  ctCipher = std::make_unique<TnxBlowFishRC4>(LoginKey);
  ctStarted = true;
  try {
    GiveBack(Acquire());
  } catch (...) {
    ctStarted = false;
    throw;
  }
  {
    std::unique_lock<std::shared_mutex> g(ctToken->Lock);
    ctToken->Transport = this;
  }
  if (HeartbeatInterval != 0) {
    ctHeartbeatStop = false;
    ctHeartbeat = std::thread([this] { HeartbeatLoop(); });
  }
}

void TnxPooledClientTransport::Stop() {
  {
    std::unique_lock<std::shared_mutex> g(ctToken->Lock);
    ctToken->Transport = nullptr;
  }
  StopCallbacks();
  {
    std::lock_guard<std::mutex> g(ctHeartbeatLock);
    ctHeartbeatStop = true;
  }
  ctHeartbeatWake.notify_all();
  if (ctHeartbeat.joinable()) ctHeartbeat.join();
  std::vector<std::unique_ptr<Conn>> idle;
  {
    std::lock_guard<std::mutex> g(ctPoolLock);
    idle.swap(ctIdle);
  }
  idle.clear();
  ctTransportID = 0;
  ctTransportMarker = 0;
  {
    std::lock_guard<std::mutex> g(ctKeyLock);
    std::fill(ctAttachKey.begin(), ctAttachKey.end(), 0);
    ctHasAttachKey = false;
  }
  ctFailed = false;
  ctStarted = false;
}

TnxPooledClientTransport::Conn::~Conn() {
  Channel.reset();
  if (Owner) Owner->ConnGone();
}

void TnxPooledClientTransport::ConnGone() {
  {
    std::lock_guard<std::mutex> g(ctPoolLock);
    if (ctLive > 0) --ctLive;
  }
  ctPoolChanged.notify_one();
}

std::size_t TnxPooledClientTransport::OpenConnections() {
  std::lock_guard<std::mutex> g(ctPoolLock);
  return ctLive;
}

std::unique_ptr<TnxPooledClientTransport::Conn> TnxPooledClientTransport::Acquire() {
  std::uint64_t deadline = nxNowMs() + Timeout;
  {
    // A free connection of the pool, or a place for a new one; at the bound the request waits
    // for one of its own (the server would refuse more).
    std::unique_lock<std::mutex> g(ctPoolLock);
    while (true) {
      if (!ctIdle.empty()) {
        auto c = std::move(ctIdle.back());
        ctIdle.pop_back();
        return c;
      }
      if (ctFailed.load() || !ctStarted.load()) throw EnxTransportException(DBIERR_NX_LOSTCONNECTION);
      if (ctLive < std::max<std::uint32_t>(MaxConnections, 1)) break;
      const std::uint64_t now = nxNowMs();
      if (now >= deadline) throw EnxTransportException(DBIERR_NX_LOSTCONNECTION);
      ctPoolChanged.wait_for(g, std::chrono::milliseconds(deadline - now));
    }
    ++ctLive;
  }
  auto c = std::make_unique<Conn>();
  c->Owner = this;
  // 0; 1 when the connection broke before the answer; 2 when the server refused.
  auto handshake = [&](std::uint8_t aType, std::uint32_t aTransportID, const std::uint8_t* aBody, std::size_t aLen,
                       TnxReceivedMessage& m) {
    TnxBaseHeader h;
    h.bhTransportID = aTransportID;
    h.bhMsgType = aType;
    if (aType == nxmtOpenTransport) h.bhOptions = nxmoAskAttachKey;
    if (!nxWriteMessage(*c->Channel, nxBuildMessage(h, aBody, aLen)) ||
        nxReadMessage(*c->Channel, Limits, false, Timeout, m) != 0)
      return 1;
    return m.Header.bhMsgType != nxmtTransportReply || m.Header.bhErrorCode != 0 ? 2 : 0;
  };
  // The reason a failed connection gave of its own (a server's certificate not trusted), which
  // the caller must see rather than the bare code.
  std::string reason;
  for (int attempt = 0;; ++attempt) {
    bool attach = TransportID() != 0;
    bool lost = false;
    try {
      c->Channel = Connect(Timeout);
    } catch (const EnxBaseException& e) {
      lost = true;
      if (!e.ErrorString().empty()) reason = e.ErrorString();
    } catch (...) {
      lost = true;
    }
    if (!lost && !attach) {
      std::lock_guard<std::mutex> g(ctHandshakeLock);
      if (TransportID() == 0) {
        TnxReceivedMessage m;
        std::uint8_t beat[4];
        nxPutLe32(beat, HeartbeatInterval);
        // An older server answers the marker alone; ours the marker and the attach key.
        if (handshake(nxmtOpenTransport, 0, beat, 4, m) != 0 ||
            (m.Body.size() != 4 && m.Body.size() != 4 + nxAttachKeySize)) {
          ctFailed = true;
          throw EnxTransportException(DBIERR_NX_CANNOTCONNECT);
        }
        {
          std::lock_guard<std::mutex> g(ctKeyLock);
          ctHasAttachKey = m.Body.size() == 4 + nxAttachKeySize;
          if (ctHasAttachKey) std::memcpy(ctAttachKey.data(), m.Body.data() + 4, nxAttachKeySize);
        }
        ctTransportMarker = nxGetLe32(m.Body.data());
        ctTransportID = m.Header.bhTransportID;
        return c;
      }
      attach = true;  // another thread opened the transport meanwhile
    }
    if (!lost) {
      TnxReceivedMessage m;
      std::uint8_t proof[4 + nxAttachKeySize];
      nxPutLe32(proof, TransportMarker());
      bool withKey;
      {
        std::lock_guard<std::mutex> g(ctKeyLock);
        withKey = ctHasAttachKey;
        if (withKey) std::memcpy(proof + 4, ctAttachKey.data(), nxAttachKeySize);
      }
      int r = handshake(nxmtAttachConnection, TransportID(), proof, withKey ? sizeof proof : 4, m);
      if (r == 0) return c;
      if (r == 2) {
        ctFailed = true;
        throw EnxTransportException(DBIERR_NX_LOSTCONNECTION);
      }
    }
    // A server whose places for connections that have not logged in yet are taken turns a new
    // one away for a moment: a client whose transport is there already (many threads opening
    // connections at once) tries again, more slowly each time, while its time-out lasts.
    if (nxNowMs() >= deadline || (attempt > 0 && !attach)) {
      ctFailed = true;
      const TnxErrorCode code = TransportID() == 0 ? DBIERR_NX_CANNOTCONNECT : DBIERR_NX_LOSTCONNECTION;
      if (lost && !reason.empty()) throw EnxTransportException(code, reason);
      throw EnxTransportException(code);
    }
    c->Channel.reset();
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(std::min(5 << std::min(attempt, 6), 200)));
  }
}

void TnxPooledClientTransport::GiveBack(std::unique_ptr<Conn> aConn) {
  if (!aConn) return;
  {
    std::lock_guard<std::mutex> g(ctPoolLock);
    if (ctStarted.load()) ctIdle.push_back(std::move(aConn));
  }
  // A connection not kept goes outside the lock (its end takes the lock).
  aConn.reset();
  ctPoolChanged.notify_one();
}

TnxErrorCode TnxPooledClientTransport::EstablishConnection(const std::string& aUserName, const std::string& aPassword,
                                                           std::uint32_t aTimeout, std::uint32_t aClientVersion,
                                                           std::uint32_t& aServerVersion, std::uint32_t& aSessionID) {
  aServerVersion = aClientVersion;
  aSessionID = 0;
  if (ctFailed.load()) return DBIERR_NX_LOSTCONNECTION;
  std::unique_ptr<Conn> c;
  try {
    c = Acquire();
  } catch (const EnxBaseException& e) {
    // Converted, so that the caller can read the transport's reason (a certificate not trusted).
    return nxConvertException(e);
  }
  std::uint8_t block[nxLoginBlockSize];
  {
    std::lock_guard<std::mutex> g(ctCipherLock);
    if (!EncodeLogin(*ctCipher, aUserName, aPassword, aTimeout, aClientVersion, block)) {
      GiveBack(std::move(c));
      return DBIERR_NX_PARAM;
    }
  }
  TnxBaseHeader h;
  h.bhTransportID = TransportID();
  h.bhMsgType = nxmtOpenSession;
  h.bhMsgID = 1;
  TnxReceivedMessage m;
  bool ok = nxWriteMessage(*c->Channel, nxBuildMessage(h, block, sizeof block)) &&
            nxReadMessage(*c->Channel, Limits, false, Timeout + aTimeout, m) == 0;
  std::memset(block, 0, sizeof block);
  if (!ok) return DBIERR_NX_LOSTCONNECTION;
  if (m.Header.bhMsgType != nxmtSessionReply || m.Header.bhMsgID != 1) return DBIERR_NX_LOSTCONNECTION;
  if (m.HasErrorText) EnxBaseException::SetLastConvertedException(m.Header.bhErrorCode, m.ErrorText);
  GiveBack(std::move(c));
  if (m.Header.bhErrorCode != 0) return m.Header.bhErrorCode;
  if (m.Body.size() != 8) return DBIERR_NX_LOSTCONNECTION;
  aSessionID = nxGetLe32(m.Body.data());
  aServerVersion = nxGetLe32(m.Body.data() + 4);
  std::lock_guard<std::mutex> g(ctSessionsLock);
  ctLoginSessions.insert(aSessionID);
  return 0;
}

void TnxPooledClientTransport::Request(std::uint32_t aSessionID, int aPriority, std::uint32_t aMsgID,
                                       std::uint32_t aTimeout, const void* aData, std::size_t aLen,
                                       const TnxReplyCallback& aCallback) {
  if (ctFailed.load() || !ctStarted.load()) {
    aCallback(aMsgID, DBIERR_NX_LOSTCONNECTION, nullptr, 0);
    return;
  }
  std::unique_ptr<Conn> c;
  try {
    c = Acquire();
  } catch (...) {
    aCallback(aMsgID, DBIERR_NX_LOSTCONNECTION, nullptr, 0);
    return;
  }
  TnxBaseHeader h;
  h.bhTransportID = TransportID();
  h.bhSessionID = aSessionID;
  h.bhThreadPriority = ClampPriority(aPriority);
  h.bhMsgID = aMsgID;
  h.bhMsgType = nxmtRequest;
  std::vector<std::uint8_t>& msg = c->Out;
  TnxReceivedMessage& m = c->In;
  std::uint32_t wait = (aTimeout ? aTimeout : Timeout) + ReplyGrace;
  std::int64_t written = 0;
  if (!nxWriteMessageFrom(*c->Channel, msg, h, aData, aLen, CompressType, CompressLimit, nullptr, nxMessageVersion,
                          written) ||
      nxReadMessage(*c->Channel, Limits, true, wait, m) != 0) {
    aCallback(aMsgID, DBIERR_NX_LOSTCONNECTION, nullptr, 0);
    return;  // the connection is dropped: its stream is no longer in step
  }
  Stats.MessagesSent++;
  Stats.ActualBytesSent += written;
  Stats.MessagesReceived++;
  Stats.ActualBytesReceived += m.Header.bhLength;
  if (m.Header.bhMsgType != nxmtReply) {
    aCallback(aMsgID, DBIERR_NX_LOSTCONNECTION, nullptr, 0);
    return;
  }
  if (m.HasErrorText) EnxBaseException::SetLastConvertedException(m.Header.bhErrorCode, m.ErrorText);
  // The reply is handed over before the connection goes back to the pool (its buffers hold it).
  aCallback(m.Header.bhMsgID, m.Header.bhErrorCode, m.Body.empty() ? nullptr : m.Body.data(), m.Body.size());
  if (m.Body.capacity() > (4u << 20)) m.Body = std::vector<std::uint8_t>();
  if (msg.capacity() > (4u << 20)) msg = std::vector<std::uint8_t>();
  GiveBack(std::move(c));
}

void TnxPooledClientTransport::Post(std::uint32_t aSessionID, int aPriority, std::uint32_t aMsgID, const void* aData,
                                    std::size_t aLen) {
  if (ctFailed.load() || !ctStarted.load()) return;
  std::unique_ptr<Conn> c = Acquire();
  TnxBaseHeader h;
  h.bhTransportID = TransportID();
  h.bhSessionID = aSessionID;
  h.bhThreadPriority = ClampPriority(aPriority);
  h.bhMsgID = aMsgID;
  h.bhMsgType = nxmtPost;
  if (nxWriteMessage(*c->Channel, nxBuildMessage(h, aData, aLen, CompressType, CompressLimit))) GiveBack(std::move(c));
}

void TnxPooledClientTransport::TerminateConnection(std::uint32_t aSessionID) {
  {
    std::lock_guard<std::mutex> g(ctSessionsLock);
    ctLoginSessions.erase(aSessionID);
  }
  if (ctFailed.load() || !ctStarted.load()) return;
  try {
    std::unique_ptr<Conn> c = Acquire();
    TnxBaseHeader h;
    h.bhTransportID = TransportID();
    h.bhSessionID = aSessionID;
    h.bhMsgType = nxmtCloseSession;
    if (nxWriteMessage(*c->Channel, nxBuildMessage(h, nullptr, 0))) GiveBack(std::move(c));
  } catch (...) {
  }
}

bool TnxPooledClientTransport::IsConnected() {
  if (ctFailed.load() || !ctStarted.load()) return false;
  return TransportID() != 0;
}

namespace {
thread_local bool tServingCallback = false;

// What a client serves its server's requests with: no logins, and nothing but what the
// remoting's hook takes (every other request is refused).
class TClientCallbackHandler : public TnxBaseCommandHandler {
public:
  TnxErrorCode bchAddSession(const TnxLoginInfo&, std::uint32_t& aSessionID, std::uint32_t& aVersion) override {
    aSessionID = 0;
    aVersion = 0;
    return DBIERR_NX_CAPABILITY;
  }
  TnxErrorCode bchRemoveSession(std::uint32_t) override { return 0; }
  void bchProcessMessage(const TnxDataMessage& aMessage) override {
    nxTransportReply(aMessage.dmMsg, DBIERR_NX_CAPABILITY, nullptr, 0);
  }
};
}  // namespace

struct TnxPooledClientTransport::ServedSession {
  std::uint32_t EngineSessionID = 0;
};

namespace {
// A message the server sent to a session of its client: the callback is made when asked for.
class TClientCallbackSource : public TnxCallbackSource {
public:
  TClientCallbackSource(const std::shared_ptr<TnxTransportToken>& aToken, std::uint32_t aSessionID)
      : ccsToken(aToken), ccsSession(aSessionID) {}
  Ref<InxSessionCallback> SessionCallback() override {
    if (ccsSession == 0) return nullptr;
    return Ref<InxSessionCallback>(new TnxLocalSessionCallback(ccsToken, ccsSession));
  }

private:
  const std::shared_ptr<TnxTransportToken>& ccsToken;
  std::uint32_t ccsSession;
};
}  // namespace

// A pooled connection registered with the server as a callback connection (message 30,
// answered with 31).
TnxErrorCode TnxPooledClientTransport::OpenCallbackConnection(std::unique_ptr<Conn>& aConn) {
  std::unique_ptr<Conn> c;
  try {
    c = Acquire();
  } catch (const EnxBaseException& e) {
    return e.ErrorCode();
  }
  TnxBaseHeader h;
  h.bhTransportID = TransportID();
  h.bhMsgType = nxmtRegisterCallback;
  TnxReceivedMessage m;
  if (!nxWriteMessage(*c->Channel, nxBuildMessage(h, nullptr, 0)) ||
      nxReadMessage(*c->Channel, Limits, true, Timeout, m) != 0 || m.Header.bhMsgType != nxmtCallbackReply)
    return DBIERR_NX_LOSTCONNECTION;  // the connection is dropped
  if (m.Header.bhErrorCode != 0) {
    GiveBack(std::move(c));
    return m.Header.bhErrorCode;
  }
  aConn = std::move(c);
  return 0;
}

TnxErrorCode TnxPooledClientTransport::EnableCallbacks(const std::function<bool(std::uint32_t)>& aAccepts) {
  std::lock_guard<std::mutex> g(ctCallbackLock);
  if (aAccepts) ctAccepts = aAccepts;
  if (!ctCallbackConns.empty()) return 0;
  if (ctFailed.load() || !ctStarted.load()) return DBIERR_NX_LOSTCONNECTION;
  std::uint32_t wanted = std::clamp<std::uint32_t>(CallbackThreadCount, 1, nxMaxCallbackConnections);
  for (std::uint32_t i = 0; i < wanted; ++i) {
    std::unique_ptr<Conn> c;
    TnxErrorCode r = OpenCallbackConnection(c);
    if (r == 0) {
      ctCallbackConns.push_back(std::move(c));
      continue;
    }
    // The first one decides; fewer than asked for still serve (a server with a lower limit).
    if (i == 0) return r;
    break;
  }
  if (!ctCallbackHandler) ctCallbackHandler = std::make_unique<TClientCallbackHandler>();
  ctCallbacksEnded = false;
  ctCallbacksLive = ctCallbackConns.size();
  for (auto& c : ctCallbackConns) {
    TnxChannel* channel = c->Channel.get();
    ctCallbackThreads.emplace_back([this, channel] { CallbackLoop(channel); });
  }
  return 0;
}

TnxBaseCommandHandler* TnxPooledClientTransport::CallbackHandler() {
  std::lock_guard<std::mutex> g(ctCallbackLock);
  return ctCallbackConns.empty() ? nullptr : ctCallbackHandler.get();
}

void TnxPooledClientTransport::StopCallbacks() {
  std::vector<std::unique_ptr<Conn>> conns;
  std::vector<std::thread> loops;
  {
    std::lock_guard<std::mutex> g(ctCallbackLock);
    conns.swap(ctCallbackConns);
    loops.swap(ctCallbackThreads);
  }
  for (auto& c : conns) c->Channel->ForceDisconnect();
  for (auto& t : loops)
    if (t.joinable()) t.join();
}

void TnxPooledClientTransport::CallbackLoop(TnxChannel* aChannel) {
  tServingCallback = true;  // the thread serves nothing else
  TnxReceivedMessage m;
  std::vector<std::uint8_t> out;
  while (nxReadMessage(*aChannel, Limits, true, 0, m) == 0) {
    switch (m.Header.bhMsgType) {
      case nxmtRequest:
      case nxmtPost:
        ServeCallbackMessage(*aChannel, m, out);
        break;
      case nxmtOpenSession:
        ServeCallbackLogin(*aChannel, m);
        break;
      case nxmtCloseSession:
        if (m.Header.bhTransportID == 0xFFFFFFFF) {
          if (std::shared_ptr<ServedSession> s = ctServed.Remove(m.Header.bhSessionID)) {
            if (CommandHandler) {
              try {
                CommandHandler->bchRemoveSession(s->EngineSessionID);
              } catch (...) {
              }
            }
            nxNotifySessionEnded(CommandHandler, s->EngineSessionID);
          }
        }
        break;
      default:
        break;  // the server sends nothing else here
    }
    if (out.capacity() > (4u << 20)) out = std::vector<std::uint8_t>();
  }
  // The last callback connection is gone: the objects the server could call are let go, and so
  // are the sessions the server opened here. While another one is open the server still reaches
  // them over it.
  if (ctCallbacksLive.fetch_sub(1) != 1) return;
  nxNotifySessionEnded(ctCallbackHandler.get(), 0);
  EndServedSessions();
  ctCallbacksEnded = true;
}

void TnxPooledClientTransport::EndServedSessions() {
  for (auto& s : ctServed.RemoveAll()) {
    if (CommandHandler) {
      try {
        CommandHandler->bchRemoveSession(s->EngineSessionID);
      } catch (...) {
      }
    }
    nxNotifySessionEnded(CommandHandler, s->EngineSessionID);
  }
}

void TnxPooledClientTransport::ServeCallbackMessage(TnxChannel& aChannel, TnxReceivedMessage& m,
                                                    std::vector<std::uint8_t>& aOut) {
  const bool post = m.Header.bhMsgType == nxmtPost;
  TnxBaseHeader h = m.Header;
  h.bhMsgType = nxmtReply;
  h.bhErrorCode = 0;
  TnxBaseCommandHandler* handler = nullptr;
  TnxErrorCode refused = 0;
  std::uint32_t session = 0;
  std::uint32_t callbackSession = 0;
  if (m.Header.bhTransportID == 0 && m.Header.bhSessionID == 0) {
    // The remoting's calls of this client's objects.
    std::function<bool(std::uint32_t)> accepts;
    {
      std::lock_guard<std::mutex> g(ctCallbackLock);
      accepts = ctAccepts;
    }
    if (!accepts || !accepts(m.Header.bhMsgID)) refused = DBIERR_NX_CAPABILITY;
    handler = ctCallbackHandler.get();
  } else if (m.Header.bhTransportID == 0) {
    // A session this client opened on the server: its handle is the session ID here.
    std::lock_guard<std::mutex> g(ctSessionsLock);
    if (!ctLoginSessions.count(m.Header.bhSessionID)) refused = DBIERR_NX_TRANSPORTHANDLE;
    session = callbackSession = m.Header.bhSessionID;
    handler = CommandHandler;
  } else if (m.Header.bhTransportID == 0xFFFFFFFF) {
    std::shared_ptr<ServedSession> s = ctServed.Find(m.Header.bhSessionID);
    if (!s) refused = DBIERR_NX_TRANSPORTHANDLE;
    else session = s->EngineSessionID;
    handler = CommandHandler;
  } else {
    refused = DBIERR_NX_TRANSPORTHANDLE;
  }
  std::vector<std::uint8_t> body;
  std::string text;
  bool hasText = false;
  if (refused != 0) {
    h.bhErrorCode = static_cast<std::uint16_t>(refused);
  } else {
    TnxDataMessage dm;
    dm.dmMsg = m.Header.bhMsgID;
    dm.dmSessionID = session;
    dm.dmErrorCode = m.Header.bhErrorCode;
    dm.dmData = std::move(m.Body);
    TnxReplySink sink = [&](std::uint32_t aMsg, TnxErrorCode aErr, const void* aData, std::size_t aLen,
                            const std::string* aText) {
      h.bhMsgID = aMsg;
      h.bhErrorCode = static_cast<std::uint16_t>(aErr);
      if (aLen) body.assign(static_cast<const std::uint8_t*>(aData), static_cast<const std::uint8_t*>(aData) + aLen);
      if (aText) {
        text = *aText;
        hasText = true;
      }
    };
    TClientCallbackSource source(ctToken, callbackSession);
    try {
      nxServeMessage(handler, dm, m.Header.bhVersion, post ? nullptr : &sink, &source);
    } catch (...) {
    }
    m.Body = std::move(dm.dmData);
  }
  if (post) return;  // a post is never answered
  nxBuildMessageInto(aOut, h, body.data(), body.size(), 0, CompressLimit, hasText ? &text : nullptr,
                     m.Header.bhVersion);
  nxWriteMessage(aChannel, aOut);
}

void TnxPooledClientTransport::ServeCallbackLogin(TnxChannel& aChannel, TnxReceivedMessage& m) {
  TnxBaseHeader h = m.Header;
  h.bhMsgType = nxmtSessionReply;
  h.bhErrorCode = 0;
  std::uint8_t body[8];
  std::size_t bodyLen = 0;
  TnxErrorCode r = 0;
  if (m.Header.bhTransportID != 0xFFFFFFFF || m.Body.size() != nxLoginBlockSize || m.Header.bhMsgID != 1) {
    r = DBIERR_NX_PARAM;
  } else {
    TnxLoginInfo login;
    {
      std::lock_guard<std::mutex> g(ctCipherLock);
      r = ctCipher ? nxDecodeLoginBlock(*ctCipher, m.Body.data(), login) : DBIERR_NX_LOSTCONNECTION;
    }
    std::uint32_t engineID = 0, version = 0;
    if (r == 0) {
      login.ConnectedFrom = aChannel.RemoteAddress();
      try {
        r = CommandHandler ? CommandHandler->bchAddSession(login, engineID, version) : DBIERR_NX_CAPABILITY;
      } catch (...) {
        r = nxConvertCurrentException();
      }
    }
    std::fill(login.Password.begin(), login.Password.end(), '\0');
    if (r == 0) {
      auto s = std::make_shared<ServedSession>();
      s->EngineSessionID = engineID;
      std::uint32_t handle = ctServed.Add(s);
      if (handle == 0) {
        try {
          CommandHandler->bchRemoveSession(engineID);
        } catch (...) {
        }
        r = DBIERR_NX_LOSTCONNECTION;
      } else {
        h.bhSessionID = handle;
        nxPutLe32(body, handle);
        nxPutLe32(body + 4, version);
        bodyLen = 8;
      }
    }
  }
  std::fill(m.Body.begin(), m.Body.end(), std::uint8_t(0));
  h.bhErrorCode = static_cast<std::uint16_t>(r);
  nxWriteMessage(aChannel, nxBuildMessage(h, body, bodyLen));
}

void TnxPooledClientTransport::HeartbeatLoop() {
  int failures = 0;
  while (true) {
    {
      std::unique_lock<std::mutex> g(ctHeartbeatLock);
      if (ctHeartbeatWake.wait_for(g, std::chrono::milliseconds(HeartbeatInterval), [this] { return ctHeartbeatStop; }))
        return;
    }
    if (ctFailed.load()) continue;
    try {
      std::unique_ptr<Conn> c = Acquire();
      TnxBaseHeader h;
      h.bhTransportID = TransportID();
      h.bhMsgType = nxmtHeartbeat;
      if (nxWriteMessage(*c->Channel, nxBuildMessage(h, nullptr, 0))) GiveBack(std::move(c));
    } catch (...) {
      if (++failures > 10) return;
    }
  }
}

// ---- Server ---------------------------------------------------------------------------------------

struct TnxPooledServerTransport::ConnState {
  std::unique_ptr<TnxChannel> Channel;
  std::shared_ptr<RemoteTransport> Transport;
  std::string Address;                // the peer for the bound per address (empty: none)
  std::uint64_t Since = 0;            // when it came (nxNowMs)
  std::atomic<bool> LoggedIn{false};  // its client's transport has a session
  bool Closing = false;               // under stConnLock: closed by the server, its thread ending
  std::mutex WriteLock;
  std::vector<std::uint8_t> Out;  // the reply being written (under WriteLock), its memory kept
  // A callback connection: its thread reads nothing and waits until it is closed.
  std::mutex CbLock;
  std::condition_variable CbWake;
  bool CbClosed = false;
  std::atomic<bool> AsCallback{false};  // its thread waits as the server's callback channel
};

// What a server sends its client over the client's callback connections: each carries one message
// (and its answer) at a time, so as many go at once as the client opened.
struct TnxPooledServerTransport::CallbackLink : TnxCallbackLink {
  CallbackLink(std::weak_ptr<RemoteTransport> aTransport, const TnxFrameLimits& aLimits, std::uint32_t aTimeout,
               std::shared_ptr<TnxMessageMemory> aMemory)
      : clTransport(std::move(aTransport)), clLimits(aLimits), clTimeout(aTimeout), clMemory(std::move(aMemory)) {}

  // Writes one message on a free callback connection and, when aReplyType is not 0, reads the
  // client's answer of that type within aWait ms. 0; 11276 when the client is gone or did not
  // answer in time (that callback connection is then given up for good, the others go on);
  // 15461 when other messages held every callback connection past the time-out.
  TnxErrorCode Exchange(TnxBaseHeader h, const void* aData, std::size_t aLen, std::uint8_t aReplyType,
                        std::uint32_t aWait, TnxReceivedMessage& m) {
    std::shared_ptr<RemoteTransport> t = clTransport.lock();
    if (!t || t->Failed.load()) return DBIERR_NX_LOSTCONNECTION;
    std::shared_ptr<ConnState> c;
    {
      std::unique_lock<std::mutex> g(t->Lock);
      auto settled = [&] { return t->Failed.load() || t->Callbacks.empty() || !t->IdleCallbacks.empty(); };
      if (!t->CallbackFree.wait_for(g, std::chrono::milliseconds(clTimeout), settled)) return DBIERR_NX_TIMEOUT;
      if (t->Failed.load() || t->IdleCallbacks.empty()) return DBIERR_NX_LOSTCONNECTION;
      // The one freed last: a single sender keeps to one connection, so its posts arrive in order.
      c = std::move(t->IdleCallbacks.back());
      t->IdleCallbacks.pop_back();
    }
    h.bhVersion = t->MsgVersion;
    bool ok;
    {
      std::lock_guard<std::mutex> g(c->WriteLock);
      ok = nxWriteMessage(*c->Channel, nxBuildMessage(h, aData, aLen));
    }
    // A client that does not answer within the time-out is taken for gone: nothing waits longer.
    if (ok && aReplyType != 0) {
      TnxMessageMemoryLease lease(clMemory);
      ok = nxReadMessage(*c->Channel, clLimits, true, aWait, m, &lease) == 0 && m.Header.bhMsgType == aReplyType;
    }
    if (!ok) {
      {
        std::lock_guard<std::mutex> g(t->Lock);
        std::erase(t->Callbacks, c);
      }
      t->CallbackFree.notify_all();  // waiters see when it was the last one
      CloseCallback(*c);
      return DBIERR_NX_LOSTCONNECTION;
    }
    {
      // Free again unless it went meanwhile (its client detached, the transport failed).
      std::lock_guard<std::mutex> g(t->Lock);
      if (std::find(t->Callbacks.begin(), t->Callbacks.end(), c) != t->Callbacks.end())
        t->IdleCallbacks.push_back(c);
    }
    t->CallbackFree.notify_one();
    if (aReplyType != 0 && m.HasErrorText) EnxBaseException::SetLastConvertedException(m.Header.bhErrorCode, m.ErrorText);
    return 0;
  }

  // The remoting's calls of the client's objects (session 0).
  TnxErrorCode Request(std::uint32_t aMsgID, const void* aData, std::size_t aLen,
                       std::vector<std::uint8_t>& aReply) override {
    aReply.clear();
    TnxBaseHeader h;
    h.bhTransportID = 0;
    h.bhSessionID = 0;
    h.bhMsgID = aMsgID;
    h.bhMsgType = nxmtRequest;
    TnxReceivedMessage m;
    TnxErrorCode r = Exchange(h, aData, aLen, nxmtReply, clTimeout, m);
    if (r != 0) return r;
    if (m.Header.bhMsgID != aMsgID) return DBIERR_NX_MSGUNKNOWN;
    aReply = std::move(m.Body);
    return m.Header.bhErrorCode;
  }
  bool Connected() override {
    std::shared_ptr<RemoteTransport> t = clTransport.lock();
    if (!t || t->Failed.load()) return false;
    std::lock_guard<std::mutex> g(t->Lock);
    return !t->Callbacks.empty();
  }

  std::weak_ptr<RemoteTransport> clTransport;
  TnxFrameLimits clLimits;
  std::uint32_t clTimeout;
  std::shared_ptr<TnxMessageMemory> clMemory;
};

// A client as the server's engine code reaches it.
struct TnxPooledServerTransport::RemoteClientImpl : TnxRemoteClient {
  RemoteClientImpl(std::weak_ptr<RemoteTransport> aTransport, const std::string& aLoginKey, std::uint32_t aTimeout)
      : rcTransport(std::move(aTransport)), rcLoginKey(aLoginKey), rcTimeout(aTimeout) {}

  std::shared_ptr<CallbackLink> Link() {
    std::shared_ptr<RemoteTransport> t = rcTransport.lock();
    if (!t || t->Failed.load()) return nullptr;
    std::lock_guard<std::mutex> g(t->Lock);
    if (t->Callbacks.empty()) return nullptr;
    return std::static_pointer_cast<CallbackLink>(t->Link);
  }
  std::uint32_t Wait(std::uint32_t aTimeout) const { return (aTimeout ? aTimeout : rcTimeout) + 2000; }

  bool SupportsCallbacks() override { return Link() != nullptr; }

  TnxErrorCode EstablishConnection(const std::string& aUserName, const std::string& aPassword, std::uint32_t aTimeout,
                                   std::uint32_t aClientVersion, std::uint32_t& aServerVersion,
                                   std::uint32_t& aSessionID) override {
    aServerVersion = 0;
    aSessionID = 0;
    std::shared_ptr<CallbackLink> link = Link();
    if (!link) {
      EnxBaseException::SetLastConvertedException(DBIERR_NX_CAPABILITY,
                                                  std::string("Callbacks are not supported by this connection"));
      return DBIERR_NX_CAPABILITY;
    }
    std::uint8_t block[nxLoginBlockSize];
    {
      std::lock_guard<std::mutex> g(rcCipherLock);
      if (!rcCipher) rcCipher = std::make_unique<TnxBlowFishRC4>(rcLoginKey);
      if (!EncodeLogin(*rcCipher, aUserName, aPassword, aTimeout, aClientVersion, block)) return DBIERR_NX_PARAM;
    }
    TnxBaseHeader h;
    h.bhTransportID = 0xFFFFFFFF;
    h.bhMsgType = nxmtOpenSession;
    h.bhMsgID = 1;
    TnxReceivedMessage m;
    TnxErrorCode r = link->Exchange(h, block, sizeof block, nxmtSessionReply, Wait(aTimeout), m);
    std::memset(block, 0, sizeof block);
    if (r != 0) return r;
    if (m.Header.bhMsgID != 1) return DBIERR_NX_LOSTCONNECTION;
    if (m.Header.bhErrorCode != 0) return m.Header.bhErrorCode;
    if (m.Body.size() != 8) return DBIERR_NX_LOSTCONNECTION;
    aSessionID = nxGetLe32(m.Body.data());
    aServerVersion = nxGetLe32(m.Body.data() + 4);
    return 0;
  }

  static TnxBaseHeader Header(bool aLoginSession, std::uint32_t aSessionID, int aPriority, std::uint32_t aMsgID,
                              std::uint8_t aType) {
    TnxBaseHeader h;
    h.bhTransportID = aLoginSession ? 0 : 0xFFFFFFFF;
    h.bhSessionID = aSessionID;
    h.bhThreadPriority = TnxBaseTransport::ClampPriority(aPriority);
    h.bhMsgID = aMsgID;
    h.bhMsgType = aType;
    return h;
  }

  void Request(bool aLoginSession, std::uint32_t aSessionID, int aPriority, std::uint32_t aMsgID,
               std::uint32_t aTimeout, const void* aData, std::size_t aLen, const TnxReplyCallback& aReply) override {
    // Session 0 of a login is the remoting's way to the client's objects, never a session.
    if (aSessionID == 0 || (!aLoginSession && aSessionID == 0xFFFFFFFF)) {
      if (aReply) aReply(aMsgID, DBIERR_NX_TRANSPORTHANDLE, nullptr, 0);
      return;
    }
    std::shared_ptr<CallbackLink> link = Link();
    if (!link) {
      if (aReply) aReply(aMsgID, DBIERR_NX_LOSTCONNECTION, nullptr, 0);
      return;
    }
    TnxReceivedMessage m;
    TnxErrorCode r = link->Exchange(Header(aLoginSession, aSessionID, aPriority, aMsgID, nxmtRequest), aData, aLen,
                                    nxmtReply, Wait(aTimeout), m);
    if (!aReply) return;
    if (r != 0) aReply(aMsgID, r, nullptr, 0);
    else aReply(m.Header.bhMsgID, m.Header.bhErrorCode, m.Body.empty() ? nullptr : m.Body.data(), m.Body.size());
  }

  void Post(bool aLoginSession, std::uint32_t aSessionID, int aPriority, std::uint32_t aMsgID, const void* aData,
            std::size_t aLen) override {
    if (aSessionID == 0) return;
    std::shared_ptr<CallbackLink> link = Link();
    if (!link) return;
    TnxReceivedMessage m;
    link->Exchange(Header(aLoginSession, aSessionID, aPriority, aMsgID, nxmtPost), aData, aLen, 0, 0, m);
  }

  void TerminateConnection(std::uint32_t aSessionID) override {
    std::shared_ptr<CallbackLink> link = Link();
    if (!link) return;
    TnxReceivedMessage m;
    link->Exchange(Header(false, aSessionID, 0, 0, nxmtCloseSession), nullptr, 0, 0, 0, m);
  }

  std::weak_ptr<RemoteTransport> rcTransport;
  std::string rcLoginKey;
  std::uint32_t rcTimeout;
  std::mutex rcCipherLock;
  std::unique_ptr<TnxBlowFishRC4> rcCipher;
};

Ref<InxSessionCallback> TnxPooledServerTransport::RemoteSession::SessionCallback(
    const std::shared_ptr<TnxRemoteClient>& aClient) {
  std::lock_guard<std::mutex> g(CallbackLock);
  if (!Callback && !CallbackCut && !Failed.load() && aClient)
    Callback = Ref<TnxRemoteSessionCallback>(new TnxRemoteSessionCallback(aClient, Handle, EngineSessionID));
  return Ref<InxSessionCallback>(Callback.get());
}

void TnxPooledServerTransport::RemoteSession::CutCallback() {
  Ref<TnxRemoteSessionCallback> cb;
  {
    std::lock_guard<std::mutex> g(CallbackLock);
    CallbackCut = true;
    cb = std::move(Callback);
    Callback = nullptr;
  }
  if (cb) cb->Disconnect();
}

void TnxPooledServerTransport::CloseCallback(ConnState& aConn) {
  {
    std::lock_guard<std::mutex> g(aConn.CbLock);
    aConn.CbClosed = true;
  }
  aConn.CbWake.notify_all();
  aConn.Channel->ForceDisconnect();
}

bool TnxPooledServerTransport::RegisterCallback(const std::shared_ptr<ConnState>& aConn, TnxReceivedMessage& m) {
  std::shared_ptr<RemoteTransport> t = aConn->Transport;
  TnxErrorCode r = 0;
  // Only a client that logged in gets requests from its server, over a bounded number of
  // connections (each holds a server thread).
  if (!t || t->Handle != m.Header.bhTransportID || !t->LoggedIn.load()) r = DBIERR_NX_TRANSPORTHANDLE;
  else {
    std::lock_guard<std::mutex> g(t->Lock);
    if (t->Failed.load()) r = DBIERR_NX_TRANSPORTHANDLE;
    else if (t->Callbacks.size() >= nxMaxCallbackConnections) r = DBIERR_NX_CAPABILITY;
    else {
      t->Callbacks.push_back(aConn);
      if (!t->Link) t->Link = std::make_shared<CallbackLink>(t, Limits, Timeout + 2000, MessageMemory);
    }
  }
  Answer(*aConn, m.Header, nxmtCallbackReply, r);
  if (r != 0) return false;
  // Free for the server's messages only now: the client reads the answer above first.
  {
    std::lock_guard<std::mutex> g(t->Lock);
    if (std::find(t->Callbacks.begin(), t->Callbacks.end(), aConn) != t->Callbacks.end())
      t->IdleCallbacks.push_back(aConn);
  }
  t->CallbackFree.notify_one();
  return true;
}

namespace {
struct TRequestContext {
  TnxPooledServerTransport* Transport = nullptr;
  void* Conn = nullptr;
  TnxBaseHeader Header;
  std::uint8_t PeerVersion = 0;
  bool Answered = false;
  std::function<void(const TnxBaseHeader&, const void*, std::size_t, const std::string*)> Send;
};
thread_local TRequestContext* tRequest = nullptr;
thread_local TnxBaseCommandHandler* tServingHandler = nullptr;
thread_local std::shared_ptr<TnxCallbackLink> tCallbackLink;
thread_local std::uint32_t tServingSession = 0;
thread_local TnxCallbackSource* tCallbackSource = nullptr;

// Set once or twice in a process's life and read for every message: a published snapshot, the
// replaced ones kept (they are tiny) so that a reader never sees a freed one.
std::mutex& RemotingHooksLock() {
  static std::mutex m;
  return m;
}
std::atomic<const TnxRemotingHooks*>& RemotingHooksNow() {
  static std::atomic<const TnxRemotingHooks*> h{nullptr};
  return h;
}
const TnxRemotingHooks* CurrentRemotingHooks() { return RemotingHooksNow().load(std::memory_order_acquire); }

// Hands one message to the remoting's hook or the command handler, with the serving session
// known to the thread (the remoting asks for it when it exports objects): the handler admits it
// first.
void HandToHandler(TnxBaseCommandHandler* aHandler, const TnxDataMessage& aMessage) {
  TnxBaseCommandHandler* savedHandler = tServingHandler;
  std::uint32_t savedSession = tServingSession;
  tServingHandler = aHandler;
  tServingSession = aMessage.dmSessionID;
  struct Restore {
    TnxBaseCommandHandler* h;
    std::uint32_t s;
    ~Restore() {
      tServingHandler = h;
      tServingSession = s;
    }
  } restore{savedHandler, savedSession};
  if (aHandler)
    if (TnxErrorCode refused = aHandler->bchAdmit(aMessage)) {
      nxTransportReply(aMessage.dmMsg, refused, nullptr, 0);
      return;
    }
  const TnxRemotingHooks* hooks = CurrentRemotingHooks();
  if (hooks && hooks->MessageHook && hooks->MessageHook(aHandler, aMessage)) return;
  if (aHandler) aHandler->bchProcessMessage(aMessage);
}
}  // namespace

void nxSetRemotingHooks(TnxRemotingHooks aHooks) {
  std::lock_guard<std::mutex> g(RemotingHooksLock());
  static std::vector<std::unique_ptr<TnxRemotingHooks>>* kept = new std::vector<std::unique_ptr<TnxRemotingHooks>>();
  kept->push_back(std::make_unique<TnxRemotingHooks>(std::move(aHooks)));
  RemotingHooksNow().store(kept->back().get(), std::memory_order_release);
}

void nxNotifySessionEnded(TnxBaseCommandHandler* aHandler, std::uint32_t aSessionID) {
  const TnxRemotingHooks* hooks = CurrentRemotingHooks();
  if (hooks && hooks->SessionEnded) {
    try {
      hooks->SessionEnded(aHandler, aSessionID);
    } catch (...) {
    }
  }
}

TnxCallbackScope::TnxCallbackScope(TnxCallbackSource* aSource) : csSaved(tCallbackSource) {
  tCallbackSource = aSource;
}
TnxCallbackScope::~TnxCallbackScope() { tCallbackSource = csSaved; }

Ref<InxSessionCallback> nxGetSessionCallback() {
  return tCallbackSource ? tCallbackSource->SessionCallback() : nullptr;
}
std::shared_ptr<TnxRemoteClient> nxCurrentRemoteClient() {
  return tCallbackSource ? tCallbackSource->RemoteClient() : nullptr;
}

TnxBaseCommandHandler* nxCurrentServingHandler() { return tServingHandler; }
std::shared_ptr<TnxCallbackLink> nxCurrentCallbackLink() { return tCallbackLink; }
bool nxServingCallback() { return tServingCallback; }
std::uint32_t nxCurrentServingSession() { return tServingSession; }

void nxServeMessage(TnxBaseCommandHandler* aHandler, TnxDataMessage& aMessage, std::uint32_t aPeerVersion,
                    const TnxReplySink* aSink, TnxCallbackSource* aSource) {
  TnxCallbackScope scope(aSource);
  TRequestContext ctx;
  ctx.Header.bhMsgType = aSink ? nxmtRequest : nxmtPost;
  ctx.Header.bhMsgID = aMessage.dmMsg;
  ctx.Send = [aSink](const TnxBaseHeader& aHeader, const void* aData, std::size_t aLen, const std::string* aText) {
    (*aSink)(aHeader.bhMsgID, aHeader.bhErrorCode, aData, aLen, aText);
  };
  TRequestContext* saved = tRequest;
  tRequest = &ctx;
  try {
    HandToHandler(aHandler, aMessage);
  } catch (...) {
    TnxErrorCode code = nxConvertCurrentException(nullptr, nullptr, aPeerVersion);
    if (!ctx.Answered && aSink) {
      try {
        nxTransportReply(aMessage.dmMsg, code, nullptr, 0);
      } catch (...) {
      }
    }
  }
  if (!ctx.Answered && aSink) {
    try {
      nxTransportReply(aMessage.dmMsg, DBIERR_NX_MSGUNKNOWN, nullptr, 0);
    } catch (...) {
    }
  }
  tRequest = saved;
}

void nxTransportReply(std::uint32_t aMsgID, TnxErrorCode aErrorCode, const void* aData, std::size_t aLen) {
  TRequestContext* ctx = tRequest;
  if (!ctx || ctx->Header.bhMsgType != nxmtRequest) return;
  if (ctx->Answered) throw EnxTransportException(DBIERR_NX_TRANSPORTHANDLE);
  ctx->Answered = true;
  TnxBaseHeader h = ctx->Header;
  h.bhMsgType = nxmtReply;
  h.bhMsgID = aMsgID;
  h.bhErrorCode = static_cast<std::uint16_t>(aErrorCode);
  std::string text;
  const std::string* textPtr = nullptr;
  if (aErrorCode != 0) {
    TnxErrorCode last = 0;
    EnxBaseException::GetLastConvertedException(last, text);
    if (last == aErrorCode && !text.empty()) textPtr = &text;
    EnxBaseException::SetLastConvertedException(0, std::string());
  }
  ctx->Send(h, aData, aLen, textPtr);
}

TnxPooledServerTransport::TnxPooledServerTransport() = default;

TnxPooledServerTransport::~TnxPooledServerTransport() { Stop(); }

void TnxPooledServerTransport::Start() {
  if (stStarted.load()) return;
  stCipher = std::make_unique<TnxBlowFishRC4>(LoginKey);
  stStarted = true;
  if (WatchdogInterval != 0) {
    stWatchdogStop = false;
    stWatchdog = std::thread([this] { WatchdogLoop(); });
  }
  if (LoginTimeout != 0) {
    {
      std::lock_guard<std::mutex> g(stConnLock);
      stLoginKeeperStop = false;
    }
    stLoginKeeper = std::thread([this] { LoginDeadlineLoop(); });
  }
}

void TnxPooledServerTransport::Stop() {
  if (!stStarted.exchange(false)) return;
  {
    std::lock_guard<std::mutex> g(stWatchdogLock);
    stWatchdogStop = true;
  }
  stWatchdogWake.notify_all();
  if (stWatchdog.joinable()) stWatchdog.join();
  {
    std::lock_guard<std::mutex> g(stConnLock);
    stLoginKeeperStop = true;
  }
  stLoginKeeperWake.notify_all();
  if (stLoginKeeper.joinable()) stLoginKeeper.join();
  for (auto& t : stTransports.All()) FailTransport(t);
  std::unique_lock<std::mutex> g(stConnLock);
  stWaiting.clear();
  for (auto& [p, c] : stConns) CloseCallback(*c);
  stConnGone.wait_for(g, std::chrono::seconds(20), [this] { return stConns.empty() && stConnThreads == 0; });
}

std::size_t TnxPooledServerTransport::ConnectionCount() {
  std::lock_guard<std::mutex> g(stConnLock);
  return stConns.size();
}

std::size_t TnxPooledServerTransport::CallbackConnectionCount() {
  std::lock_guard<std::mutex> g(stConnLock);
  std::size_t n = 0;
  for (auto& [p, c] : stConns)
    if (c->AsCallback.load()) ++n;
  return n;
}

std::size_t TnxPooledServerTransport::ConnectionThreadCount() {
  std::lock_guard<std::mutex> g(stConnLock);
  return stConnThreads;
}

std::size_t TnxPooledServerTransport::PendingConnectionCount() {
  std::lock_guard<std::mutex> g(stConnLock);
  std::size_t n = 0;
  for (auto& [p, c] : stConns)
    if (!c->Closing && !c->LoggedIn.load()) ++n;
  return n;
}

std::uint32_t TnxPooledServerTransport::PendingBound() const {
  if (MaxPendingConnections != 0) return MaxPendingConnections;
  if (LoginTimeout != 0) return std::max<std::uint32_t>(1, MaxConnections / 4);
  return 0;
}

bool TnxPooledServerTransport::Admit(const ConnState& aConn) {
  const std::uint32_t pendingBound = PendingBound();
  std::size_t live = 0, pending = 0;
  // Per address: the connections not logged in and the oldest of them.
  struct TAddressPending {
    std::size_t Count = 0;
    ConnState* Oldest = nullptr;
  };
  std::map<std::string, TAddressPending> byAddress;
  for (auto& [p, c] : stConns) {
    if (c->Closing) continue;
    ++live;
    if (c->LoggedIn.load()) continue;
    ++pending;
    TAddressPending& a = byAddress[c->Address];
    ++a.Count;
    if (!a.Oldest || c->Since < a.Oldest->Since) a.Oldest = c.get();
  }
  // Threads of closed connections are on their way out; they still count against a flood.
  if (stConns.size() >= std::size_t(MaxConnections) + pendingBound) return false;
  ConnState* victim = nullptr;
  bool over = live >= MaxConnections || (pendingBound != 0 && pending >= pendingBound);
  auto mine = byAddress.find(aConn.Address);
  if (!aConn.Address.empty() && MaxPendingPerAddress != 0 && mine != byAddress.end() &&
      mine->second.Count >= MaxPendingPerAddress) {
    // An address that has its share gets no more: a flood from there costs no thread at all.
    return false;
  } else if (over && pendingBound != 0) {
    const TAddressPending* most = nullptr;
    for (auto& [address, a] : byAddress)
      if (!most || a.Count > most->Count || (a.Count == most->Count && a.Oldest->Since < most->Oldest->Since))
        most = &a;
    if (most) victim = most->Oldest;
  } else if (over) {
    return false;
  }
  if (!victim) return !over;
  victim->Closing = true;
  victim->Channel->ForceDisconnect();
  return true;
}

bool TnxPooledServerTransport::MayWait(const ConnState& aConn) const {
  if (LoginTimeout == 0 || stWaiting.size() >= MaxWaitingConnections) return false;
  if (aConn.Address.empty()) return true;
  const std::size_t perAddress =
      MaxWaitingPerAddress != 0 ? MaxWaitingPerAddress : std::max<std::size_t>(1, MaxWaitingConnections / 4);
  std::size_t mine = 0;
  for (const auto& w : stWaiting)
    if (w->Address == aConn.Address) ++mine;
  return mine < perAddress;
}

bool TnxPooledServerTransport::Launch(const std::shared_ptr<ConnState>& aConn) {
  stConns[aConn.get()] = aConn;
  ++stConnThreads;
  try {
    std::thread([this, c = aConn]() mutable { ConnectionLoop(std::move(c)); }).detach();
    return true;
  } catch (...) {
    // No thread to be had: the connection is turned away like one over the limit.
    stConns.erase(aConn.get());
    --stConnThreads;
    stConnGone.notify_all();
    return false;
  }
}

void TnxPooledServerTransport::AdmitWaiting() {
  if (!stStarted.load()) return;
  for (auto it = stWaiting.begin(); it != stWaiting.end();) {
    if (!Admit(**it)) {
      ++it;
      continue;
    }
    std::shared_ptr<ConnState> c = std::move(*it);
    it = stWaiting.erase(it);
    // Its log-in deadline runs from now: the wait was the server's.
    c->Since = nxNowMs();
    Launch(c);
  }
}

std::size_t TnxPooledServerTransport::WaitingConnectionCount() {
  std::lock_guard<std::mutex> g(stConnLock);
  return stWaiting.size();
}

void TnxPooledServerTransport::ServeConnection(std::unique_ptr<TnxChannel> aChannel, const std::string& aAddress) {
  auto conn = std::make_shared<ConnState>();
  conn->Channel = std::move(aChannel);
  conn->Channel->WriteTimeoutMs = WriteTimeout;
  conn->Address = aAddress;
  conn->Since = nxNowMs();
  std::lock_guard<std::mutex> g(stConnLock);
  if (!stStarted.load()) return;  // closed by its destructor
  if (!Admit(*conn)) {
    if (MayWait(*conn)) {
      stWaiting.push_back(std::move(conn));
      stLoginKeeperWake.notify_all();
    }
    return;
  }
  Launch(conn);
}

void TnxPooledServerTransport::LoginDeadlineLoop() {
  std::unique_lock<std::mutex> g(stConnLock);
  while (!stLoginKeeperStop) {
    std::uint64_t now = nxNowMs();
    // A connection that comes later is due later than any now waited for.
    std::uint64_t next = now + LoginTimeout;
    for (auto& [p, c] : stConns) {
      if (c->Closing || c->LoggedIn.load()) continue;
      std::uint64_t due = c->Since + LoginTimeout;
      if (due <= now) {
        c->Closing = true;
        c->Channel->ForceDisconnect();
      } else {
        next = std::min(next, due);
      }
    }
    // A connection that waited for a place twice the log-in deadline goes unserved: the silent
    // peers ahead of it are closed by their own deadline first.
    for (auto it = stWaiting.begin(); it != stWaiting.end();) {
      std::uint64_t due = (*it)->Since + 2 * std::uint64_t(LoginTimeout);
      if (due <= now) {
        it = stWaiting.erase(it);
      } else {
        next = std::min(next, due);
        ++it;
      }
    }
    stLoginKeeperWake.wait_for(g, std::chrono::milliseconds(next - now));
  }
}

void TnxPooledServerTransport::MarkLoggedIn(const std::shared_ptr<RemoteTransport>& aTransport) {
  // Every connection of the client counts from now on, also those that wait idle in its pool.
  std::set<TnxChannel*> channels;
  {
    std::lock_guard<std::mutex> g(aTransport->Lock);
    channels = aTransport->Connections;
  }
  std::lock_guard<std::mutex> g(stConnLock);
  for (auto& [p, c] : stConns)
    if (channels.count(c->Channel.get())) c->LoggedIn = true;
  // Places for connections not logged in came free.
  AdmitWaiting();
}

void TnxPooledServerTransport::RefuseForMemory(ConnState& aConn, const TnxBaseHeader& aHeader) {
  static const std::string text =
      "Server má paměť pro přijímané zprávy plnou a požadavek odmítl; zkuste to prosím později.";
  std::uint8_t type = 0;
  switch (aHeader.bhMsgType) {
    case nxmtRequest: type = nxmtReply; break;
    case nxmtOpenTransport:
    case nxmtAttachConnection: type = nxmtTransportReply; break;
    case nxmtOpenSession: type = nxmtSessionReply; break;
    case nxmtRegisterCallback: type = nxmtCallbackReply; break;
    case nxmtPost:
    case nxmtHeartbeat:
    case nxmtCloseSession: return;  // nobody waits for an answer
    default: type = nxmtFailure;
  }
  Answer(aConn, aHeader, type, DBIERR_NOMEMORY, nullptr, 0, 0xFFFFFFFF, 0xFFFFFFFF, &text);
}

void TnxPooledServerTransport::ConnectionLoop(std::shared_ptr<ConnState> aConn) {
  try {
    TnxReceivedMessage m;
    TnxMessageMemoryLease lease(MessageMemory);
    while (stStarted.load()) {
      bool loggedIn = aConn->Transport && aConn->Transport->LoggedIn.load();
      if (loggedIn) aConn->LoggedIn = true;
      // Buffers of a very large message are not kept for the connection's life, nor more than
      // the connection's own allowance while the memory shared by all is half taken.
      if (m.Body.capacity() > (4u << 20) ||
          (m.Body.capacity() > nxMessageMemoryAllowance && MessageMemory &&
           MessageMemory->Used() > MessageMemory->Limit() / 2))
        m.Body = std::vector<std::uint8_t>();
      lease.Hold(m.Body.capacity());
      TnxErrorCode r = nxReadMessage(*aConn->Channel, Limits, loggedIn, 0, m, &lease, MessageTimeout);
      if (r == DBIERR_NX_VERSION) {
        Answer(*aConn, m.Header, nxmtFailure, DBIERR_NX_VERSION);
        break;  // the rest of that message was not read
      }
      if (r == DBIERR_NX_INCOMPATIBLESTREAM) {
        Answer(*aConn, m.Header, nxmtFailure, DBIERR_NX_LOSTCONNECTION);
        continue;
      }
      if (r == DBIERR_NOMEMORY) {
        // Read to its end and dropped: the client hears why, the connection goes on.
        if (aConn->Transport) aConn->Transport->LastMessage = nxNowMs();
        RefuseForMemory(*aConn, m.Header);
        continue;
      }
      if (r != 0) break;
      if (aConn->Transport) aConn->Transport->LastMessage = nxNowMs();
      if (m.Header.bhMsgType == nxmtRegisterCallback) {
        if (!RegisterCallback(aConn, m)) continue;
        // The server writes its requests on this connection from now on; its thread waits.
        lease.Hold(0);
        m = TnxReceivedMessage();
        aConn->AsCallback = true;
        std::unique_lock<std::mutex> g(aConn->CbLock);
        aConn->CbWake.wait(g, [&] { return aConn->CbClosed; });
        break;
      }
      Dispatch(*aConn, m);
    }
  } catch (...) {
  }
  Detach(*aConn);
  {
    std::lock_guard<std::mutex> g(stConnLock);
    stConns.erase(aConn.get());
    AdmitWaiting();
  }
  // The connection (its TLS session among others) goes before Stop hears that the thread is
  // done: the transport may be destroyed right after, and with it what the connection still uses.
  aConn.reset();
  std::lock_guard<std::mutex> g(stConnLock);
  --stConnThreads;
  stConnGone.notify_all();
}

void TnxPooledServerTransport::Answer(ConnState& aConn, const TnxBaseHeader& aRequest, std::uint8_t aType,
                                      TnxErrorCode aError, const void* aBody, std::size_t aLen,
                                      std::uint32_t aTransportID, std::uint32_t aSessionID, const std::string* aText) {
  TnxBaseHeader h;
  h.bhTransportID = aTransportID == 0xFFFFFFFF ? aRequest.bhTransportID : aTransportID;
  h.bhSessionID = aSessionID == 0xFFFFFFFF ? aRequest.bhSessionID : aSessionID;
  h.bhVersion = aConn.Transport ? aConn.Transport->MsgVersion : 0;
  h.bhThreadPriority = aRequest.bhThreadPriority;
  h.bhMsgID = aRequest.bhMsgID;
  h.bhErrorCode = static_cast<std::uint16_t>(aError);
  h.bhMsgType = aType;
  std::uint8_t peerVersion = aConn.Transport ? aConn.Transport->MsgVersion : std::min(aRequest.bhVersion, nxMessageVersion);
  std::lock_guard<std::mutex> g(aConn.WriteLock);
  // A client that takes nothing (its write time-out ran out) is let go: its thread reads no more.
  if (!nxWriteMessage(*aConn.Channel, nxBuildMessage(h, aBody, aLen, 0, 512, aText, peerVersion)))
    aConn.Channel->ForceDisconnect();
}

void TnxPooledServerTransport::Dispatch(ConnState& aConn, TnxReceivedMessage& m) {
  switch (m.Header.bhMsgType) {
    case nxmtRequest:
    case nxmtPost:
      HandleRequest(aConn, m);
      break;
    case nxmtOpenTransport:
      HandleOpenTransport(aConn, m);
      break;
    case nxmtAttachConnection:
      HandleAttach(aConn, m);
      break;
    case nxmtOpenSession:
      HandleOpenSession(aConn, m);
      break;
    case nxmtCloseSession:
      HandleCloseSession(aConn, m);
      break;
    case nxmtHeartbeat:
      break;  // the last-message time was noted on receipt
    case nxmtRegisterCallback:
      // Taken by the connection loop, which keeps the connection for the server's requests.
      Answer(aConn, m.Header, nxmtCallbackReply, DBIERR_NX_CAPABILITY);
      break;
    default:
      Answer(aConn, m.Header, nxmtFailure, DBIERR_NX_CAPABILITY);
  }
}

void TnxPooledServerTransport::HandleOpenTransport(ConnState& aConn, TnxReceivedMessage& m) {
  Stats.MessagesReceived++;
  if (aConn.Transport) {
    Answer(aConn, m.Header, nxmtTransportReply, DBIERR_NX_TRANSPORTHANDLE, nullptr, 0, aConn.Transport->Handle);
    return;
  }
  auto t = std::make_shared<RemoteTransport>();
  t->Marker = RandomNonZero32();
  t->HasAttachKey = (m.Header.bhOptions & nxmoAskAttachKey) != 0;
  if (t->HasAttachKey) nxGetRandomBytes(t->AttachKey.data(), t->AttachKey.size());
  t->Peer = PeerOf(aConn);
  t->MsgVersion = m.Header.bhVersion;
  {
    std::uint32_t asked = m.Body.size() == 4 ? nxGetLe32(m.Body.data()) : 0;
    std::uint32_t most = std::max(MinHeartbeatInterval, MaxHeartbeatInterval);
    t->HeartbeatInterval = asked == 0 ? most : std::clamp(asked, MinHeartbeatInterval, most);
  }
  t->LastMessage = nxNowMs();
  t->Connections.insert(aConn.Channel.get());
  t->Client = std::make_shared<RemoteClientImpl>(t, LoginKey, Timeout);
  t->Handle = stTransports.Add(t);
  if (t->Handle == 0) {
    Answer(aConn, m.Header, nxmtTransportReply, DBIERR_NX_LOSTCONNECTION, nullptr, 0, 0);
    return;
  }
  aConn.Transport = t;
  std::uint8_t body[4 + nxAttachKeySize];
  nxPutLe32(body, t->Marker);
  if (t->HasAttachKey) std::memcpy(body + 4, t->AttachKey.data(), nxAttachKeySize);
  Answer(aConn, m.Header, nxmtTransportReply, 0, body, t->HasAttachKey ? sizeof body : 4, t->Handle);
}

std::string TnxPooledServerTransport::PeerOf(ConnState& aConn) {
  if (!aConn.Address.empty()) return aConn.Address;
  std::string from = aConn.Channel->RemoteAddress();
  // "ip:port" of a medium that gave no address of its own: the port is the connection's.
  std::size_t at = from.rfind(':');
  if (at != std::string::npos && from.find('.') < at &&
      std::all_of(from.begin() + static_cast<std::ptrdiff_t>(at) + 1, from.end(), [](char c) { return c >= '0' && c <= '9'; }))
    from.resize(at);
  return from;
}

std::uint64_t TnxPooledServerTransport::AttachWait(const std::string& aPeer) {
  std::lock_guard<std::mutex> g(stAttachLock);
  auto it = stAttachFailures.find(aPeer);
  if (it == stAttachFailures.end()) return 0;
  const std::uint64_t now = nxNowMs();
  TAttachFailures& e = it->second;
  if (AttachForgetMs != 0 && now > e.Last) {
    std::uint64_t steps = (now - e.Last) / AttachForgetMs;
    e.Count = steps >= e.Count ? 0 : e.Count - static_cast<std::uint32_t>(steps);
    e.Last += steps * AttachForgetMs;
  }
  if (e.Until > now) return e.Until - now;
  if (e.Count == 0) stAttachFailures.erase(it);
  return 0;
}

void TnxPooledServerTransport::AttachFailed(const std::string& aPeer) {
  std::lock_guard<std::mutex> g(stAttachLock);
  const std::uint64_t now = nxNowMs();
  // Bounded memory: a flood of addresses forgets the quietest first.
  if (stAttachFailures.size() >= 4096 && !stAttachFailures.count(aPeer)) {
    auto oldest = stAttachFailures.begin();
    for (auto it = stAttachFailures.begin(); it != stAttachFailures.end(); ++it)
      if (it->second.Last < oldest->second.Last) oldest = it;
    stAttachFailures.erase(oldest);
  }
  TAttachFailures& e = stAttachFailures[aPeer];
  ++e.Count;
  e.Last = now;
  if (e.Count > FreeFailedAttaches) {
    std::uint32_t shift = std::min<std::uint32_t>(e.Count - FreeFailedAttaches - 1, 31);
    e.Until = std::max(e.Until, now + std::min<std::uint64_t>(std::uint64_t(AttachDelayMs) << shift, AttachMaxDelayMs));
  }
}

void TnxPooledServerTransport::HandleAttach(ConnState& aConn, TnxReceivedMessage& m) {
  if (aConn.Transport) {
    Answer(aConn, m.Header, nxmtTransportReply, DBIERR_NX_TRANSPORTHANDLE, nullptr, 0, aConn.Transport->Handle);
    return;
  }
  // An address that keeps attaching wrongly is not even looked at for a while, so the key cannot
  // be guessed faster than that; the connection goes, each try costs a new one.
  const std::string peer = PeerOf(aConn);
  if (AttachWait(peer) != 0) {
    Answer(aConn, m.Header, nxmtTransportReply, DBIERR_NX_TRANSPORTHANDLE, nullptr, 0, m.Header.bhTransportID);
    aConn.Channel->ForceDisconnect();
    return;
  }
  std::shared_ptr<RemoteTransport> t = stTransports.Find(m.Header.bhTransportID);
  // The marker and key are required, from the peer that opened the transport: a handle alone,
  // or a key taken elsewhere, must not let another peer into a client's transport. A stale
  // handle is no guess (a client that outlived its transport asks with one); a wrong key for a
  // live transport is.
  TnxErrorCode r = 0;
  if (!t || t->Failed.load()) r = DBIERR_NX_TRANSPORTHANDLE;
  else {
    std::uint8_t want[4 + nxAttachKeySize];
    nxPutLe32(want, t->Marker);
    std::memcpy(want + 4, t->AttachKey.data(), nxAttachKeySize);
    const std::size_t len = t->HasAttachKey ? sizeof want : 4;
    bool same = m.Body.size() == len && CRYPTO_memcmp(m.Body.data(), want, len) == 0;
    same = same & (peer == t->Peer);
    if (!same) {
      AttachFailed(peer);
      r = DBIERR_NX_TRANSPORTHANDLE;
    }
  }
  if (r != 0) {
    Answer(aConn, m.Header, nxmtTransportReply, r, nullptr, 0, m.Header.bhTransportID);
    aConn.Channel->ForceDisconnect();
    return;
  }
  bool full = false;
  {
    std::lock_guard<std::mutex> g(t->Lock);
    if (t->Failed.load()) r = DBIERR_NX_TRANSPORTHANDLE;
    else if (MaxConnectionsPerTransport != 0 && t->Connections.size() >= MaxConnectionsPerTransport) {
      // One log-in holds no more places than this: the client uses the connections it has.
      r = DBIERR_NX_CAPABILITY;
      full = true;
    } else {
      t->Connections.insert(aConn.Channel.get());
      t->LastMessage = nxNowMs();
      aConn.Transport = t;
    }
  }
  if (full) {
    static const std::string text = "Klient má otevřeno tolik spojení, kolik server jednomu přihlášení dovolí.";
    Answer(aConn, m.Header, nxmtTransportReply, r, nullptr, 0, m.Header.bhTransportID, 0xFFFFFFFF, &text);
    aConn.Channel->ForceDisconnect();
    return;
  }
  Answer(aConn, m.Header, nxmtTransportReply, r, nullptr, 0, m.Header.bhTransportID);
}

void TnxPooledServerTransport::HandleOpenSession(ConnState& aConn, TnxReceivedMessage& m) {
  std::shared_ptr<RemoteTransport> t = aConn.Transport;
  if (!t || t->Handle != m.Header.bhTransportID || m.Body.size() != nxLoginBlockSize || m.Header.bhMsgID != 1) {
    Answer(aConn, m.Header, nxmtSessionReply, DBIERR_NX_PARAM);
    return;
  }
  TnxLoginInfo login;
  TnxErrorCode r;
  {
    std::lock_guard<std::mutex> g(stCipherLock);
    r = nxDecodeLoginBlock(*stCipher, m.Body.data(), login);
  }
  std::uint32_t engineID = 0, serverVersion = 0;
  if (r == 0) {
    login.ConnectedFrom = aConn.Channel->RemoteAddress();
    login.Marker = t->Marker;
    try {
      r = CommandHandler ? CommandHandler->bchAddSession(login, engineID, serverVersion) : DBIERR_NX_CAPABILITY;
    } catch (...) {
      r = nxConvertCurrentException();
    }
  }
  std::fill(login.Password.begin(), login.Password.end(), '\0');
  if (r != 0) {
    Answer(aConn, m.Header, nxmtSessionReply, r);
    if (r == DBIERR_NX_BADLOGIN && ++t->FailedLogins >= MaxFailedLogins) FailTransport(t);
    return;
  }
  auto s = std::make_shared<RemoteSession>();
  s->EngineSessionID = engineID;
  s->ClientVersion = login.ClientVersion;
  s->ServerVersion = serverVersion;
  s->TransportHandle = t->Handle;
  s->Handle = stSessions.Add(s);
  bool failed;
  {
    std::lock_guard<std::mutex> g(t->Lock);
    failed = t->Failed.load() || s->Handle == 0;
    if (!failed) {
      t->Sessions.insert(s->Handle);
      t->LoggedIn = true;
    }
  }
  if (!failed) MarkLoggedIn(t);
  if (failed) {
    if (s->Handle) stSessions.Remove(s->Handle);
    if (CommandHandler) CommandHandler->bchRemoveSession(engineID);
    Answer(aConn, m.Header, nxmtSessionReply, DBIERR_NX_LOSTCONNECTION);
    return;
  }
  std::uint8_t body[8];
  nxPutLe32(body, s->Handle);
  nxPutLe32(body + 4, serverVersion);
  Answer(aConn, m.Header, nxmtSessionReply, 0, body, 8, 0xFFFFFFFF, s->Handle);
}

void TnxPooledServerTransport::HandleCloseSession(ConnState& aConn, TnxReceivedMessage& m) {
  std::shared_ptr<RemoteTransport> t = aConn.Transport;
  if (!t) return;
  std::shared_ptr<RemoteSession> s = stSessions.Find(m.Header.bhSessionID);
  if (s && s->TransportHandle == t->Handle) FreeSession(s->Handle);
}

void TnxPooledServerTransport::FreeSession(std::uint32_t aHandle) {
  std::shared_ptr<RemoteSession> s = stSessions.Remove(aHandle);
  if (!s) return;
  s->CutCallback();
  if (std::shared_ptr<RemoteTransport> t = stTransports.Find(s->TransportHandle)) {
    std::lock_guard<std::mutex> g(t->Lock);
    t->Sessions.erase(aHandle);
  }
  if (CommandHandler) {
    try {
      CommandHandler->bchRemoveSession(s->EngineSessionID);
    } catch (...) {
    }
  }
  nxNotifySessionEnded(CommandHandler, s->EngineSessionID);
}

void TnxPooledServerTransport::HandleRequest(ConnState& aConn, TnxReceivedMessage& m) {
  std::shared_ptr<RemoteTransport> t = aConn.Transport;
  TnxErrorCode r = 0;
  std::shared_ptr<RemoteSession> s;
  if (!t || t->Handle != m.Header.bhTransportID) r = DBIERR_NX_TRANSPORTHANDLE;
  else {
    s = stSessions.Find(m.Header.bhSessionID);
    if (!s || s->Failed.load()) r = DBIERR_NX_TRANSPORTHANDLE;
    else if (s->TransportHandle != t->Handle) r = DBIERR_NX_PARAM;
  }
  if (r != 0) {
    Answer(aConn, m.Header, nxmtReply, r);
    return;
  }
  Stats.MessagesReceived++;
  Stats.ActualBytesReceived += m.Header.bhLength;
  TnxDataMessage dm;
  dm.dmMsg = m.Header.bhMsgID;
  dm.dmSessionID = s->EngineSessionID;
  dm.dmErrorCode = m.Header.bhErrorCode;
  dm.dmData = std::move(m.Body);
  TRequestContext ctx;
  ctx.Transport = this;
  ctx.Header = m.Header;
  ctx.PeerVersion = t->MsgVersion;
  ctx.Send = [this, &aConn, &ctx](const TnxBaseHeader& aHeader, const void* aData, std::size_t aLen,
                                   const std::string* aText) {
    std::lock_guard<std::mutex> g(aConn.WriteLock);
    std::int64_t written = 0;
    if (nxWriteMessageFrom(*aConn.Channel, aConn.Out, aHeader, aData, aLen, ctx.Header.bhCompressType, CompressLimit,
                           aText, ctx.PeerVersion, written)) {
      Stats.MessagesSent++;
      Stats.ActualBytesSent += written;
    } else {
      aConn.Channel->ForceDisconnect();  // it stopped reading, or is gone: its thread ends
    }
    if (aConn.Out.capacity() > (4u << 20)) aConn.Out = std::vector<std::uint8_t>();
  };
  TRequestContext* saved = tRequest;
  tRequest = &ctx;
  struct LinkScope {
    std::shared_ptr<TnxCallbackLink> Saved;
    ~LinkScope() { tCallbackLink = std::move(Saved); }
  } linkScope{tCallbackLink};
  {
    std::lock_guard<std::mutex> g(t->Lock);
    tCallbackLink = t->Link;
  }
  // The session's callback and the client, made only when engine code asks for them.
  struct TSource final : TnxCallbackSource {
    RemoteSession* Session;
    RemoteTransport* Transport;
    TSource(RemoteSession* aSession, RemoteTransport* aTransport) : Session(aSession), Transport(aTransport) {}
    Ref<InxSessionCallback> SessionCallback() override { return Session->SessionCallback(Transport->Client); }
    std::shared_ptr<TnxRemoteClient> RemoteClient() override { return Transport->Client; }
  } source(s.get(), t.get());
  TnxCallbackScope scope(&source);
  try {
    HandToHandler(CommandHandler, dm);
  } catch (...) {
    TnxErrorCode code = nxConvertCurrentException(nullptr, nullptr, std::min(s->ClientVersion, s->ServerVersion));
    if (!ctx.Answered) {
      try {
        nxTransportReply(dm.dmMsg, code, nullptr, 0);
      } catch (...) {
      }
    }
  }
  if (!ctx.Answered && ctx.Header.bhMsgType == nxmtRequest) nxTransportReply(dm.dmMsg, DBIERR_NX_MSGUNKNOWN, nullptr, 0);
  tRequest = saved;
  m.Body = std::move(dm.dmData);  // the receive buffer serves the next message
}

namespace {
// The connections a client sends on: its callback connections (which nobody reads while they
// wait for the server's requests, so their loss is not seen) do not keep it alive.
template <class T>
bool NoRequestConnections(const T& t) {
  std::size_t n = t.Connections.size();
  for (const auto& c : t.Callbacks)
    if (t.Connections.count(c->Channel.get())) --n;
  return n == 0;
}
}  // namespace

void TnxPooledServerTransport::Detach(ConnState& aConn) {
  std::shared_ptr<RemoteTransport> t = std::move(aConn.Transport);
  if (!t) return;
  bool freeNow = false;
  std::vector<std::shared_ptr<ConnState>> callbacks;
  {
    std::lock_guard<std::mutex> g(t->Lock);
    t->Connections.erase(aConn.Channel.get());
    auto isThis = [&](const std::shared_ptr<ConnState>& c) { return c.get() == &aConn; };
    std::erase_if(t->Callbacks, isThis);
    std::erase_if(t->IdleCallbacks, isThis);
    if (NoRequestConnections(*t)) {
      t->LastMessage = nxNowMs();
      freeNow = t->Sessions.empty() && !t->Failed.exchange(true);
      if (freeNow) {
        callbacks.swap(t->Callbacks);
        t->IdleCallbacks.clear();
      }
    }
  }
  t->CallbackFree.notify_all();
  for (auto& c : callbacks) CloseCallback(*c);
  if (freeNow) stTransports.Remove(t->Handle);
}

void TnxPooledServerTransport::FailTransport(const std::shared_ptr<RemoteTransport>& t) {
  if (t->Failed.exchange(true)) return;
  std::set<std::uint32_t> sessions;
  {
    std::lock_guard<std::mutex> g(t->Lock);
    sessions = t->Sessions;
  }
  for (std::uint32_t h : sessions) {
    if (std::shared_ptr<RemoteSession> s = stSessions.Find(h)) {
      if (!s->Failed.exchange(true) && CommandHandler) {
        try {
          CommandHandler->bchSessionFailed(s->EngineSessionID);
        } catch (...) {
        }
      }
    }
    FreeSession(h);
  }
  std::vector<std::shared_ptr<ConnState>> callbacks;
  {
    std::lock_guard<std::mutex> g(t->Lock);
    for (TnxChannel* c : t->Connections) c->ForceDisconnect();
    callbacks.swap(t->Callbacks);
    t->IdleCallbacks.clear();
  }
  t->CallbackFree.notify_all();
  for (auto& c : callbacks) CloseCallback(*c);
  stTransports.Remove(t->Handle);
}

void TnxPooledServerTransport::CheckRemoteTransports() {
  std::uint64_t now = nxNowMs();
  std::vector<std::shared_ptr<RemoteTransport>> lost;
  for (auto& t : stTransports.All()) {
    if (t->Failed.load()) continue;
    std::lock_guard<std::mutex> g(t->Lock);
    std::uint64_t last = t->LastMessage.load();
    if (NoRequestConnections(*t)) {
      if (last + LostConnectionTimeout < now) lost.push_back(t);
    } else if (t->HeartbeatInterval > 0 && last + 2ull * t->HeartbeatInterval < now) {
      lost.push_back(t);
    }
  }
  for (auto& t : lost) FailTransport(t);
}

void TnxPooledServerTransport::WatchdogLoop() {
  while (true) {
    {
      std::unique_lock<std::mutex> g(stWatchdogLock);
      if (stWatchdogWake.wait_for(g, std::chrono::milliseconds(WatchdogInterval), [this] { return stWatchdogStop; }))
        return;
    }
    try {
      CheckRemoteTransports();
    } catch (...) {
    }
  }
}

}  // namespace korvi
