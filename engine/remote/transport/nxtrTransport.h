#pragma once
// The pooled transports. A client keeps a pool of connections to its server: the first one opens
// a remote transport there (message 10, answered with a handle and a random marker), every further
// one attaches to it with the marker (12); a login (20) opens a session; each exchange holds one
// connection for its request and reply. A server runs one thread per connection (their number is
// bounded), keeps its clients' remote transports and sessions in handle tables (32-bit index and
// generation, so a stale or forged handle is simply not found), hands requests to its command
// handler and lets a watchdog fail clients that went silent.
//
// The medium underneath is a TnxChannel: TLS over TCP here, other media beside it.

#include <sys/socket.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/remote/transport/nxtrMessage.h"
#include "engine/remote/transport/nxtrSessionCallback.h"

namespace korvi {

class TnxBlowFishRC4;

// ---- The medium ---------------------------------------------------------------------------------

class TnxChannel {
public:
  virtual ~TnxChannel() = default;
  // Exactly aLen bytes; false when the peer is gone, the channel was disconnected or aTimeoutMs
  // (0: none) ran out. Zero bytes read inside a message count as a lost connection.
  virtual bool ReadExact(void* aBuffer, std::size_t aLen, std::uint32_t aTimeoutMs) = 0;
  virtual bool WriteAll(const void* aBuffer, std::size_t aLen) = 0;
  // A message given as its head and its body, written as one: a medium that buffers its writes
  // takes both without joining them first (the base joins them).
  virtual bool WriteAll2(const void* aHead, std::size_t aHeadLen, const void* aBody, std::size_t aBodyLen);
  // Breaks the connection; safe from any thread, wakes a blocked reader.
  virtual void ForceDisconnect() = 0;
  virtual std::string RemoteAddress() = 0;
  // A write that can put nothing more on its way for this long fails and breaks the connection
  // (a peer that stopped reading); 0: it waits as long as it takes.
  std::uint32_t WriteTimeoutMs = 0;
};

// Reads one message (header, checks, rest, error block, decompression): 0, 12039 for a version
// the reader does not speak (the rest is then not read), or 11276 for a lost connection, a time-out
// or a size over the limits. A malformed error block or body gives 15498 with the message read.
// aTimeoutMs (0: none) bounds the wait for the message; once it has begun, every further piece of
// it must come within aFollowMs (0: aTimeoutMs). The body's buffer grows with the bytes that come;
// with aLease, what it and the decompressed body hold is taken from the lease's shared memory, and
// a message it cannot hold is read to its end and dropped: 9473 (the header is in aMessage).
TnxErrorCode nxReadMessage(TnxChannel& aChannel, const TnxFrameLimits& aLimits, bool aLoggedIn,
                           std::uint32_t aTimeoutMs, TnxReceivedMessage& aMessage,
                           TnxMessageMemoryLease* aLease = nullptr, std::uint32_t aFollowMs = 0);
bool nxWriteMessage(TnxChannel& aChannel, const std::vector<std::uint8_t>& aMessage);
// Builds (as nxBuildMessageInto, in aScratch) and writes one message; a large body that is sent
// as it is goes to the medium from where it lies instead of being copied behind the head. The
// bytes written are added to aWritten.
bool nxWriteMessageFrom(TnxChannel& aChannel, std::vector<std::uint8_t>& aScratch, const TnxBaseHeader& aHeader,
                        const void* aBody, std::size_t aBodyLen, std::uint8_t aCompressType,
                        std::uint32_t aCompressLimit, const std::string* aErrorText, std::uint8_t aPeerVersion,
                        std::int64_t& aWritten);

// ---- Shared parts ---------------------------------------------------------------------------------

// The built-in login cipher key (64 bytes of Windows-1252 text); servers may set another.
const std::string& nxDefaultLoginKey();

// The 536-byte login block: user, password (UTF-8 short strings), time-out, client version,
// initialisation vector, check value.
struct TnxLoginInfo {
  std::string UserName;
  std::string Password;
  std::uint32_t Timeout = 0;
  std::uint32_t ClientVersion = 0;
  std::string ConnectedFrom;
  std::uint32_t Marker = 0;  // the remote transport's marker (for the "HashPassword" form)
};
constexpr std::size_t nxLoginBlockSize = 536;
// False for a name or password longer than 255 bytes.
bool nxEncodeLoginBlock(TnxBlowFishRC4& aCipher, const TnxLoginInfo& aInfo, std::uint8_t* aBlock);
// 0, or 10036 when the check value does not match.
TnxErrorCode nxDecodeLoginBlock(TnxBlowFishRC4& aCipher, const std::uint8_t* aBlock, TnxLoginInfo& aInfo);

struct TnxTransportStats {
  std::atomic<std::int64_t> MessagesSent{0}, MessagesReceived{0}, ActualBytesSent{0}, ActualBytesReceived{0};
  // Calls of accept a listening transport made (successful or not).
  std::atomic<std::int64_t> AcceptAttempts{0};
};

// Accepts the connections of a listening socket without spinning when there is no descriptor or
// memory to take one with (EMFILE, ENFILE, ENOBUFS, ENOMEM): the waiting connection would keep
// the socket readable, so it is taken with a descriptor kept in reserve and closed at once (its
// peer sees it end), and the caller is told to pause before it looks again.
class TnxAcceptor {
public:
  TnxAcceptor();
  ~TnxAcceptor();
  TnxAcceptor(const TnxAcceptor&) = delete;
  TnxAcceptor& operator=(const TnxAcceptor&) = delete;
  // A new descriptor (SOCK_CLOEXEC), or -1: nothing waited, or it could not be taken (then
  // aPause is true). aStats (may be null) counts the attempts.
  int Accept(int aListenFd, sockaddr* aAddress, socklen_t* aAddressLen, bool& aPause,
             TnxTransportStats* aStats = nullptr);

private:
  int acSpare = -1;
};

class TnxBaseTransport {
public:
  virtual ~TnxBaseTransport() = default;
  std::uint32_t Timeout = 3000;
  std::uint8_t CompressType = 0;
  std::uint32_t CompressLimit = 512;
  TnxFrameLimits Limits;
  TnxTransportStats Stats;
  std::string LoginKey = nxDefaultLoginKey();
  static std::int8_t ClampPriority(int aPriority) { return static_cast<std::int8_t>(std::clamp(aPriority, -15, 15)); }
};

class TnxBaseCommandHandler;

// ---- Callbacks --------------------------------------------------------------------------------------

// The way from a server back to a client: requests the server sends over the client's callback
// connection, one at a time. Lost for good once that connection is (then every request answers
// 11276 at once); a client that does not answer within the transport's time-out is lost too.
class TnxCallbackLink {
public:
  virtual ~TnxCallbackLink() = default;
  // The code the client answered (0 for a reply, aReply its body), 11276 when the client is gone,
  // 15461 when another request held the link past the time-out.
  virtual TnxErrorCode Request(std::uint32_t aMsgID, const void* aData, std::size_t aLen,
                               std::vector<std::uint8_t>& aReply) = 0;
  virtual bool Connected() = 0;
};
// The link back to the client of the request being served on this thread: null outside a request
// and for a client that opened no callback connection.
std::shared_ptr<TnxCallbackLink> nxCurrentCallbackLink();
// True on a client's thread while it serves a request of its server (a callback): the thread that
// waits for the server's answer may hold its session's lock meanwhile.
bool nxServingCallback();

// A table of shared objects named by 32-bit handles: 16 bits of slot index (from 1) and 16 bits
// of generation, bumped when a slot is emptied. 0 and 0xFFFFFFFF are never handed out.
template <class T>
class TnxHandleSlots {
public:
  std::uint32_t Add(std::shared_ptr<T> aObject) {
    std::lock_guard<std::mutex> g(hsLock);
    std::uint32_t idx;
    if (!hsFree.empty()) {
      idx = hsFree.back();
      hsFree.pop_back();
    } else {
      if (hsSlots.size() >= 0xFFFE) return 0;
      idx = static_cast<std::uint32_t>(hsSlots.size());
      hsSlots.push_back(Slot{});
    }
    hsSlots[idx].Object = std::move(aObject);
    return (std::uint32_t(hsSlots[idx].Generation) << 16) | (idx + 1);
  }
  std::shared_ptr<T> Find(std::uint32_t aHandle) {
    std::lock_guard<std::mutex> g(hsLock);
    Slot* s = SlotOf(aHandle);
    return s ? s->Object : nullptr;
  }
  std::shared_ptr<T> Remove(std::uint32_t aHandle) {
    std::lock_guard<std::mutex> g(hsLock);
    Slot* s = SlotOf(aHandle);
    if (!s) return nullptr;
    std::shared_ptr<T> r = std::move(s->Object);
    s->Object.reset();
    s->Generation = static_cast<std::uint16_t>(s->Generation % 0xFFFE + 1);
    hsFree.push_back((aHandle & 0xFFFF) - 1);
    return r;
  }
  // Empties every slot (their handles go stale) and returns what they held.
  std::vector<std::shared_ptr<T>> RemoveAll() {
    std::lock_guard<std::mutex> g(hsLock);
    std::vector<std::shared_ptr<T>> r;
    for (std::size_t i = 0; i < hsSlots.size(); ++i) {
      Slot& s = hsSlots[i];
      if (!s.Object) continue;
      r.push_back(std::move(s.Object));
      s.Object.reset();
      s.Generation = static_cast<std::uint16_t>(s.Generation % 0xFFFE + 1);
      hsFree.push_back(static_cast<std::uint32_t>(i));
    }
    return r;
  }
  std::vector<std::shared_ptr<T>> All() {
    std::lock_guard<std::mutex> g(hsLock);
    std::vector<std::shared_ptr<T>> r;
    for (auto& s : hsSlots)
      if (s.Object) r.push_back(s.Object);
    return r;
  }
  std::size_t Count() {
    std::lock_guard<std::mutex> g(hsLock);
    return hsSlots.size() - hsFree.size();
  }

private:
  struct Slot {
    std::uint16_t Generation = 1;
    std::shared_ptr<T> Object;
  };
  Slot* SlotOf(std::uint32_t aHandle) {
    std::uint32_t idx = aHandle & 0xFFFF;
    std::uint16_t gen = static_cast<std::uint16_t>(aHandle >> 16);
    if (idx == 0 || idx > hsSlots.size()) return nullptr;
    Slot& s = hsSlots[idx - 1];
    if (s.Generation != gen || !s.Object) return nullptr;
    return &s;
  }
  std::mutex hsLock;
  std::vector<Slot> hsSlots;
  std::vector<std::uint32_t> hsFree;
};

// ---- Client ---------------------------------------------------------------------------------------

class TnxClientTransport;
// Callback connections one client may hold open on a server (each is a thread on both sides).
constexpr std::uint32_t nxMaxCallbackConnections = 16;
// Connections one client transport (one log-in) may hold on a server, its callback connections
// included: a client opens no more (a request waits for one of its own to be free), a server
// takes no more attached to one transport, so that no log-in holds every place.
constexpr std::uint32_t nxMaxConnectionsPerTransport = 40;
// A client transport as the callbacks it hands out reach it: cut when it stops, so that a
// callback kept longer fails instead of using a transport that is gone.
struct TnxTransportToken {
  std::shared_mutex Lock;
  TnxClientTransport* Transport = nullptr;
};

// What the remote server engine needs of a client transport: the pooled transports over a medium
// and the in-process transport, which hands requests to a server in the same process directly.
class TnxClientTransport : public TnxBaseTransport {
public:
  // Raises 11278 when the server cannot be reached.
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual bool Started() const = 0;
  virtual TnxErrorCode EstablishConnection(const std::string& aUserName, const std::string& aPassword,
                                           std::uint32_t aTimeout, std::uint32_t aClientVersion,
                                           std::uint32_t& aServerVersion, std::uint32_t& aSessionID) = 0;
  // The reply callback is called exactly once, before Request returns.
  virtual void Request(std::uint32_t aSessionID, int aPriority, std::uint32_t aMsgID, std::uint32_t aTimeout,
                       const void* aData, std::size_t aLen, const TnxReplyCallback& aCallback) = 0;
  virtual void Post(std::uint32_t aSessionID, int aPriority, std::uint32_t aMsgID, const void* aData,
                    std::size_t aLen) = 0;
  virtual void TerminateConnection(std::uint32_t aSessionID) = 0;
  virtual bool IsConnected() = 0;
  // What serves the requests and posts the server sends to this client's sessions (the message's
  // session ID is the one EstablishConnection gave), and logs in the sessions the server opens on
  // this client. Without one such requests are answered 15522 and logins refused (12289). Set it
  // before callbacks are enabled; it must outlive the transport's callbacks.
  TnxBaseCommandHandler* CommandHandler = nullptr;
  // Opens the connections over which the server may call this client back (once; later calls
  // answer at once): the remoting's requests (session 0) whose number aAccepts takes are served
  // with CallbackHandler() on a thread of the transport, every other one of them is refused (an
  // empty aAccepts keeps the filter given before); what the server sends to a session goes to
  // CommandHandler. 0, or an engine error (12289 for a transport that has no way back).
  virtual TnxErrorCode EnableCallbacks(const std::function<bool(std::uint32_t aMsgID)>& aAccepts) {
    (void)aAccepts;
    return DBIERR_NX_CAPABILITY;
  }
  // What the callbacks are served with (null until they are enabled): the session of the objects
  // the server may call is this handler's session 0, ended when the callback connection goes.
  virtual TnxBaseCommandHandler* CallbackHandler() { return nullptr; }
};

// The way back from a client's command handler to its server: requests and posts on the session
// the server's message was addressed to (what nxGetSessionCallback gives a client's handler).
class TnxLocalSessionCallback : public InxSessionCallback, public InxSessionInfo {
public:
  TnxLocalSessionCallback(std::shared_ptr<TnxTransportToken> aToken, std::uint32_t aSessionID)
      : lscToken(std::move(aToken)), lscSession(aSessionID) {}
  void Request(int aPriority, std::uint32_t aMsgID, std::uint32_t aTimeout, const void* aData, std::size_t aLen,
               const TnxReplyCallback& aReply) override;
  void Post(int aPriority, std::uint32_t aMsgID, const void* aData, std::size_t aLen, std::uint32_t aTimeout) override;
  std::uint32_t GetSessionID() override { return lscSession; }

private:
  std::shared_ptr<TnxTransportToken> lscToken;
  std::uint32_t lscSession;
};

class TnxPooledClientTransport : public TnxClientTransport {
public:
  TnxPooledClientTransport();
  ~TnxPooledClientTransport() override;

  // A new connection of the medium (raises on failure).
  virtual std::unique_ptr<TnxChannel> Connect(std::uint32_t aTimeoutMs) = 0;

  // Connects and performs the handshake; raises 11278 when the server cannot be reached.
  void Start() override;
  void Stop() override;
  bool Started() const override { return ctStarted.load(); }
  bool Failed() const { return ctFailed.load(); }

  TnxErrorCode EstablishConnection(const std::string& aUserName, const std::string& aPassword,
                                   std::uint32_t aTimeout, std::uint32_t aClientVersion,
                                   std::uint32_t& aServerVersion, std::uint32_t& aSessionID) override;
  // The reply callback is called exactly once, before Request returns.
  void Request(std::uint32_t aSessionID, int aPriority, std::uint32_t aMsgID, std::uint32_t aTimeout,
               const void* aData, std::size_t aLen, const TnxReplyCallback& aCallback) override;
  void Post(std::uint32_t aSessionID, int aPriority, std::uint32_t aMsgID, const void* aData,
            std::size_t aLen) override;
  void TerminateConnection(std::uint32_t aSessionID) override;
  bool IsConnected() override;
  TnxErrorCode EnableCallbacks(const std::function<bool(std::uint32_t aMsgID)>& aAccepts) override;
  TnxBaseCommandHandler* CallbackHandler() override;
  // Closes the callback connections: the server's requests to this client fail from now on and
  // the objects it could call are let go.
  void StopCallbacks();
  // True once every opened callback connection has ended (the server closed it, it broke, or it
  // carried something unreadable) and what the server could reach here was let go.
  bool CallbacksEnded() const { return ctCallbacksEnded.load(); }

  std::uint32_t TransportID() const { return ctTransportID.load(); }
  std::uint32_t TransportMarker() const { return ctTransportMarker.load(); }
  std::uint32_t HeartbeatInterval = 10000;
  // Extra time a reply may take beyond the request's own time-out.
  std::uint32_t ReplyGrace = 2000;
  // Callback connections EnableCallbacks opens (1 to nxMaxCallbackConnections), each served by a
  // thread of its own: a call back that blocks holds one of them, the server sends the next
  // message on another.
  std::uint32_t CallbackThreadCount = 2;
  // Connections this transport opens at most (its callback connections included); a request
  // that finds none free waits for one within the transport's time-out.
  std::uint32_t MaxConnections = nxMaxConnectionsPerTransport;
  // Connections open now (for tests).
  std::size_t OpenConnections();

private:
  struct Conn {
    ~Conn();
    TnxPooledClientTransport* Owner = nullptr;  // told when the connection goes
    std::unique_ptr<TnxChannel> Channel;
    // The request and reply buffers, kept with the connection so that large messages reuse them.
    std::vector<std::uint8_t> Out;
    TnxReceivedMessage In;
  };
  std::unique_ptr<Conn> Acquire();
  void GiveBack(std::unique_ptr<Conn> aConn);
  void HeartbeatLoop();
  struct ServedSession;
  void ServeCallbackMessage(TnxChannel& aChannel, TnxReceivedMessage& aMessage, std::vector<std::uint8_t>& aOut);
  void ServeCallbackLogin(TnxChannel& aChannel, TnxReceivedMessage& aMessage);
  void EndServedSessions();

  void ConnGone();
  std::mutex ctPoolLock;
  std::size_t ctLive = 0;                 // under ctPoolLock: connections open (made, not yet gone)
  std::condition_variable ctPoolChanged;  // with ctPoolLock: a connection was given back or went
  // Declared after what its connections' ends use, so that it goes first.
  std::vector<std::unique_ptr<Conn>> ctIdle;
  std::mutex ctHandshakeLock;
  std::atomic<bool> ctStarted{false};
  std::atomic<bool> ctFailed{false};
  std::atomic<std::uint32_t> ctTransportID{0};
  std::atomic<std::uint32_t> ctTransportMarker{0};
  // The transport's attach key (written before ctTransportID, read after it); none from a server
  // that answers the marker alone.
  // Under ctKeyLock: a stop clears them while a request of another thread may still attach.
  std::array<std::uint8_t, nxAttachKeySize> ctAttachKey{};
  bool ctHasAttachKey = false;
  std::mutex ctKeyLock;
  std::mutex ctCipherLock;
  std::unique_ptr<TnxBlowFishRC4> ctCipher;
  std::thread ctHeartbeat;
  std::mutex ctHeartbeatLock;
  std::condition_variable ctHeartbeatWake;
  bool ctHeartbeatStop = false;
  void CallbackLoop(TnxChannel* aChannel);
  TnxErrorCode OpenCallbackConnection(std::unique_ptr<Conn>& aConn);
  std::mutex ctCallbackLock;
  std::function<bool(std::uint32_t)> ctAccepts;  // under ctCallbackLock
  std::atomic<bool> ctCallbacksEnded{false};
  // Sessions this client opened on the server (the server may address them), and those the
  // server opened on this client.
  std::mutex ctSessionsLock;
  std::set<std::uint32_t> ctLoginSessions;
  TnxHandleSlots<ServedSession> ctServed;
  // What the session callbacks handed to this client's command handler reach the transport by.
  std::shared_ptr<TnxTransportToken> ctToken = std::make_shared<TnxTransportToken>();
  std::vector<std::unique_ptr<Conn>> ctCallbackConns;  // under ctCallbackLock
  std::vector<std::thread> ctCallbackThreads;          // under ctCallbackLock
  std::atomic<std::size_t> ctCallbacksLive{0};         // callback loops still reading
  std::unique_ptr<TnxBaseCommandHandler> ctCallbackHandler;
};

// ---- Server ---------------------------------------------------------------------------------------

// What a listening transport calls for the sessions and messages of its clients.
class TnxBaseCommandHandler {
public:
  virtual ~TnxBaseCommandHandler() = default;
  virtual TnxErrorCode bchAddSession(const TnxLoginInfo& aLogin, std::uint32_t& aSessionID,
                                     std::uint32_t& aServerVersion) = 0;
  virtual TnxErrorCode bchRemoveSession(std::uint32_t aSessionID) = 0;
  virtual void bchSessionFailed(std::uint32_t aSessionID) {}
  // Asked for every message of a session before anything serves it, the remoting's own requests
  // included: a refusal (not 0) is the message's answer. The one place where a handler decides
  // what a session may ask at all (the application server admits the data only to sessions of a
  // logged-in user).
  virtual TnxErrorCode bchAdmit(const TnxDataMessage& aMessage) { return 0; }
  // Answers through nxTransportReply on the calling thread (requests only; posts get nothing).
  virtual void bchProcessMessage(const TnxDataMessage& aMessage) = 0;
};

// The reply to the request being processed on this thread; a second reply raises 9990; nothing
// happens outside a request or for a post.
void nxTransportReply(std::uint32_t aMsgID, TnxErrorCode aErrorCode, const void* aData, std::size_t aLen);

// Where the reply of a request served by nxServeMessage goes; aErrorText (may be null) is the text
// an error reply carries.
using TnxReplySink = std::function<void(std::uint32_t aMsgID, TnxErrorCode aErrorCode, const void* aData,
                                        std::size_t aLen, const std::string* aErrorText)>;
// Serves one message of a session on the calling thread as a listening transport does: the
// remoting's message handler first (when one is installed and takes the message), else the
// command handler; an escaping exception is answered with its converted code, a request nobody
// answered with 15522. aSink is null for a post (every reply is dropped). aOwner names the
// listening side (the command handler) for the session's notifications.
// aSource (may be null) gives the session callback of the message's session to nxGetSessionCallback.
class TnxCallbackSource;
void nxServeMessage(TnxBaseCommandHandler* aHandler, TnxDataMessage& aMessage, std::uint32_t aPeerVersion,
                    const TnxReplySink* aSink, TnxCallbackSource* aSource = nullptr);

// What a transport that serves a message offers for nxGetSessionCallback and
// nxCurrentRemoteClient; asked only when engine code asks, on the serving thread.
class TnxCallbackSource {
public:
  virtual Ref<InxSessionCallback> SessionCallback() = 0;
  virtual std::shared_ptr<TnxRemoteClient> RemoteClient() { return nullptr; }

protected:
  ~TnxCallbackSource() = default;
};
// Makes aSource the thread's source while it lives.
class TnxCallbackScope {
public:
  explicit TnxCallbackScope(TnxCallbackSource* aSource);
  ~TnxCallbackScope();
  TnxCallbackScope(const TnxCallbackScope&) = delete;
  TnxCallbackScope& operator=(const TnxCallbackScope&) = delete;

private:
  TnxCallbackSource* csSaved;
};

// The remoting framework's hooks into every listening transport. MessageHook is offered every
// request first and returns true when it took it (it answers through nxTransportReply);
// SessionEnded is told when a session of a command handler is gone (closed, or failed with its
// client). Both are process-wide; either may be empty.
struct TnxRemotingHooks {
  std::function<bool(TnxBaseCommandHandler* aHandler, const TnxDataMessage& aMessage)> MessageHook;
  std::function<void(TnxBaseCommandHandler* aHandler, std::uint32_t aSessionID)> SessionEnded;
};
void nxSetRemotingHooks(TnxRemotingHooks aHooks);
// Tells the hook that a session of aHandler ended (the transports call it after bchRemoveSession).
void nxNotifySessionEnded(TnxBaseCommandHandler* aHandler, std::uint32_t aSessionID);
// The command handler and session of the request being served on this thread (null and 0 outside).
TnxBaseCommandHandler* nxCurrentServingHandler();
std::uint32_t nxCurrentServingSession();

class TnxPooledServerTransport : public TnxBaseTransport {
public:
  TnxPooledServerTransport();
  ~TnxPooledServerTransport() override;

  TnxBaseCommandHandler* CommandHandler = nullptr;
  std::uint32_t WatchdogInterval = 10000;
  std::uint32_t LostConnectionTimeout = 10000;
  // The keep-alive a client announces is held within these bounds (ms): a client that stays
  // silent on open connections for twice its interval is failed, neither within moments for a
  // tiny interval nor never for a huge one; one that announces none counts as asking the most.
  std::uint32_t MinHeartbeatInterval = 2000;
  std::uint32_t MaxHeartbeatInterval = 300000;
  // Connections (and so server threads) at most; a further client is turned away.
  std::uint32_t MaxConnections = 256;
  // Connections attached to one client transport at most (its callback connections included):
  // a further attach is refused (not counted as a failure), so that one log-in cannot take every
  // place.
  std::uint32_t MaxConnectionsPerTransport = nxMaxConnectionsPerTransport;
  // Refused logins a client may have before its remote transport is failed (guessing costs a
  // new handshake every few tries).
  std::uint32_t MaxFailedLogins = 5;
  // Attaches with a wrong key (or from another peer than the one that opened the transport)
  // close their connection and count against their address: past FreeFailedAttaches every
  // further one doubles the wait before that address's next attach is looked at, from
  // AttachDelayMs up to AttachMaxDelayMs; one failure is forgotten per AttachForgetMs.
  std::uint32_t FreeFailedAttaches = 10;
  std::uint32_t AttachDelayMs = 1000;
  std::uint32_t AttachMaxDelayMs = 30000;
  std::uint32_t AttachForgetMs = 60000;
  // The bounds that keep peers who never log in from holding the server (the media that take
  // peers from elsewhere set them; 0 is no bound, as for a server inside its client's process):
  // a connection must have logged in (its handshake included) this long after it came, or it
  // is closed; a connection is logged in once its client's transport has a session.
  std::uint32_t LoginTimeout = 0;
  // Once a message has begun, each further piece of it must come within this time.
  std::uint32_t MessageTimeout = 0;
  // A reply the client takes nothing of for this long (it stopped reading) closes its connection.
  std::uint32_t WriteTimeout = 0;
  // Connections not logged in yet at most (0: a quarter of MaxConnections, at least one, when
  // LoginTimeout is set, else no bound of their own), and from one address (media whose peers
  // have addresses; 0: no bound). A new connection from an address that has its share is turned
  // away; one over the others takes the place of the oldest connection not logged in of the
  // address with most of them (a flood from elsewhere cannot keep a real client from logging in).
  std::uint32_t MaxPendingConnections = 0;
  std::uint32_t MaxPendingPerAddress = 0;
  // With a log-in deadline, a connection the bounds have no place for is not turned away: it
  // waits, without a thread, for a place (a waiting connection logs in or goes, a silent one is
  // closed by its deadline) up to twice the log-in deadline, so that many clients starting
  // together from one address all get in and a peer that never logs in goes first; once served
  // its own log-in deadline begins. Waiting connections at most, and from one address (0: a quarter
  // of them); past these it is turned away.
  std::uint32_t MaxWaitingConnections = 256;
  std::uint32_t MaxWaitingPerAddress = 0;
  // What the messages being received may hold together (see TnxMessageMemory); a message over it
  // is refused with 9473 and a Czech text. Listening transports of one server may share it.
  std::shared_ptr<TnxMessageMemory> MessageMemory = std::make_shared<TnxMessageMemory>();

  void Start();
  void Stop();
  bool Started() const { return stStarted.load(); }

  // A connection accepted by the medium: served on a thread of its own, or closed when the
  // server is full or stopping. aAddress names the peer for the bound per address (empty: none).
  void ServeConnection(std::unique_ptr<TnxChannel> aChannel, const std::string& aAddress = std::string());
  std::size_t RemoteTransportCount() { return stTransports.Count(); }
  std::size_t RemoteSessionCount() { return stSessions.Count(); }
  std::size_t ConnectionCount();
  // Connections given to the server's messages to their client: nothing reads them, so a peer
  // that went away is found at the watchdog's look or the next message, not at once.
  std::size_t CallbackConnectionCount();
  // Connection threads that have not ended yet.
  std::size_t ConnectionThreadCount();
  // Connections that have not logged in yet.
  std::size_t PendingConnectionCount();
  // Connections that wait for a place (accepted, not served yet).
  std::size_t WaitingConnectionCount();
  // Runs the watchdog's check once (the watchdog thread calls it every WatchdogInterval).
  void CheckRemoteTransports();

  struct RemoteSession;
  struct ConnState;
  struct RemoteTransport {
    std::mutex Lock;
    std::uint32_t Handle = 0;
    std::uint32_t Marker = 0;
    // The 128-bit key further connections attach with (a client that asked for one; an older
    // one attaches with the marker alone) and the peer that opened the transport, the only one
    // that may attach to it.
    std::array<std::uint8_t, nxAttachKeySize> AttachKey{};
    bool HasAttachKey = false;
    std::string Peer;
    std::uint8_t MsgVersion = 0;
    std::uint32_t HeartbeatInterval = 0;
    std::atomic<std::uint64_t> LastMessage{0};
    std::atomic<bool> Failed{false};
    std::atomic<bool> LoggedIn{false};
    std::atomic<std::uint32_t> FailedLogins{0};
    std::set<std::uint32_t> Sessions;
    std::set<TnxChannel*> Connections;
    // The client's callback connections (under Lock): all that are open, and those free for the
    // next message (each carries one message and its answer at a time); the link the server's
    // objects use.
    std::vector<std::shared_ptr<ConnState>> Callbacks;
    std::vector<std::shared_ptr<ConnState>> IdleCallbacks;
    std::condition_variable CallbackFree;  // with Lock: a callback connection became free or went
    std::shared_ptr<TnxCallbackLink> Link;
    // What the server's engine code reaches this client by (set when the transport is opened).
    std::shared_ptr<TnxRemoteClient> Client;
  };
  struct RemoteSession {
    std::uint32_t Handle = 0;
    std::uint32_t EngineSessionID = 0;
    std::uint32_t ClientVersion = 0;
    std::uint32_t ServerVersion = 0;
    std::uint32_t TransportHandle = 0;
    std::atomic<bool> Failed{false};
    // The session's callback, made on first need and cut when the session goes.
    std::mutex CallbackLock;
    Ref<TnxRemoteSessionCallback> Callback;
    bool CallbackCut = false;
    Ref<InxSessionCallback> SessionCallback(const std::shared_ptr<TnxRemoteClient>& aClient);
    void CutCallback();
  };

private:
  struct CallbackLink;
  struct RemoteClientImpl;
  void ConnectionLoop(std::shared_ptr<ConnState> aConn);
  bool RegisterCallback(const std::shared_ptr<ConnState>& aConn, TnxReceivedMessage& aMessage);
  static void CloseCallback(ConnState& aConn);
  void Dispatch(ConnState& aConn, TnxReceivedMessage& aMessage);
  void HandleRequest(ConnState& aConn, TnxReceivedMessage& aMessage);
  void HandleOpenTransport(ConnState& aConn, TnxReceivedMessage& aMessage);
  void HandleAttach(ConnState& aConn, TnxReceivedMessage& aMessage);
  void HandleOpenSession(ConnState& aConn, TnxReceivedMessage& aMessage);
  void HandleCloseSession(ConnState& aConn, TnxReceivedMessage& aMessage);
  void Answer(ConnState& aConn, const TnxBaseHeader& aRequest, std::uint8_t aType, TnxErrorCode aError,
              const void* aBody = nullptr, std::size_t aLen = 0, std::uint32_t aTransportID = 0xFFFFFFFF,
              std::uint32_t aSessionID = 0xFFFFFFFF, const std::string* aText = nullptr);
  void Detach(ConnState& aConn);
  void FailTransport(const std::shared_ptr<RemoteTransport>& aTransport);
  void FreeSession(std::uint32_t aHandle);
  void WatchdogLoop();
  // Under stConnLock: whether aConn may be served, making room by closing a connection that has
  // not logged in where the bounds say so.
  bool Admit(const ConnState& aConn);
  // Under stConnLock: whether a connection Admit refused may wait for a place.
  bool MayWait(const ConnState& aConn) const;
  // Under stConnLock: serves aConn on a thread of its own (false: none could be had).
  bool Launch(const std::shared_ptr<ConnState>& aConn);
  // Under stConnLock: serves the waiting connections that have a place now, oldest first.
  void AdmitWaiting();
  std::uint32_t PendingBound() const;
  // Closes the connections that did not log in within LoginTimeout.
  void LoginDeadlineLoop();
  void MarkLoggedIn(const std::shared_ptr<RemoteTransport>& aTransport);
  void RefuseForMemory(ConnState& aConn, const TnxBaseHeader& aHeader);
  // The peer a connection comes from, as an attach is bound to it: the address without its port
  // (the local media: the account or process).
  static std::string PeerOf(ConnState& aConn);
  // Milliseconds until an attach from aPeer is looked at (0: now); a failed one is noted.
  std::uint64_t AttachWait(const std::string& aPeer);
  void AttachFailed(const std::string& aPeer);
  struct TAttachFailures {
    std::uint32_t Count = 0;
    std::uint64_t Last = 0, Until = 0;
  };
  std::mutex stAttachLock;
  std::map<std::string, TAttachFailures> stAttachFailures;

  TnxHandleSlots<RemoteTransport> stTransports;
  TnxHandleSlots<RemoteSession> stSessions;
  std::atomic<bool> stStarted{false};
  std::mutex stConnLock;
  std::condition_variable stConnGone;
  std::map<ConnState*, std::shared_ptr<ConnState>> stConns;
  std::list<std::shared_ptr<ConnState>> stWaiting;  // under stConnLock, oldest first
  std::size_t stConnThreads = 0;  // under stConnLock: connection threads not ended yet
  std::mutex stCipherLock;
  std::unique_ptr<TnxBlowFishRC4> stCipher;
  std::thread stWatchdog;
  std::mutex stWatchdogLock;
  std::condition_variable stWatchdogWake;
  bool stWatchdogStop = false;
  std::thread stLoginKeeper;
  std::condition_variable stLoginKeeperWake;  // with stConnLock
  bool stLoginKeeperStop = false;              // under stConnLock

  friend void nxTransportReply(std::uint32_t, TnxErrorCode, const void*, std::size_t);
};

std::uint64_t nxNowMs();

}  // namespace korvi
