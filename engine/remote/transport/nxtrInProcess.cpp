#include "engine/remote/transport/nxtrInProcess.h"

#include "engine/base/nxllConvertException.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <set>

namespace korvi {

// ---- Listening side ---------------------------------------------------------------------------------

struct TnxInProcessServerTransport::Core {
  // Requests hold it for reading while they run; Stop takes it for writing, so the command
  // handler is never used after the transport stopped.
  std::shared_mutex Lock;
  TnxBaseCommandHandler* Handler = nullptr;
  bool Running = false;
  std::mutex ConnLock;
  std::set<InxInProcConnection*> Conns;
  std::map<InxInProcConnection*, Ref<InxInProcConnection>> ConnRefs;
  std::atomic<std::uint64_t> Total{0};
  std::atomic<std::size_t> Attached{0};
  TnxTransportStats* Stats = nullptr;
};

namespace {

thread_local const TnxDataMessage* tInProcessMessage = nullptr;

// A request as the in-process connections hand it to a command handler.
TnxDataMessage InProcMessage(std::uint32_t aMsgID, std::uint32_t aSession, const void* aData, std::size_t aLen) {
  TnxDataMessage dm;
  dm.dmMsg = aMsgID;
  dm.dmSessionID = aSession;
  if (aLen) dm.dmData.assign(static_cast<const std::uint8_t*>(aData), static_cast<const std::uint8_t*>(aData) + aLen);
  return dm;
}

// The sink of a request's reply: message, result, error text and data into the caller's places.
TnxReplySink InProcReplySink(std::uint32_t& aMsgID, TnxErrorCode& aResult, std::vector<std::uint8_t>& aDataOut,
                             bool& aHasData, std::string& aErrorText) {
  return [&aMsgID, &aResult, &aDataOut, &aHasData, &aErrorText](std::uint32_t aMsg, TnxErrorCode aErr,
                                                               const void* aData, std::size_t aLen,
                                                               const std::string* aText) {
    aMsgID = aMsg;
    aResult = aErr;
    if (aText) aErrorText = *aText;
    if (aLen) {
      aDataOut.assign(static_cast<const std::uint8_t*>(aData), static_cast<const std::uint8_t*>(aData) + aLen);
      aHasData = true;
    }
  };
}

// The handle under which a server's session callback addresses the session its client opened
// (each link stands for exactly one such session); any other handle is refused as foreign.
constexpr std::uint32_t kInProcLoginHandle = 1;

// The sessions a server opened on an in-process client, by handle (index and generation): one
// table per client transport, ended with it.
struct TInProcServedSession {
  std::uint32_t EngineSessionID = 0;
  std::uint32_t Version = 0;
};
struct TInProcServedSessions {
  TnxHandleSlots<TInProcServedSession> Slots;
};

// What a server reaches of its in-process client besides the session that client opened: the
// client's command handler, for sessions the server opens there.
class InxInProcClientSessions : public virtual IInterface {
public:
  virtual TnxErrorCode OpenSession(TnxLoginInfo& aLogin, std::uint32_t& aVersion, std::uint32_t& aHandle) = 0;
  virtual TnxErrorCode SessionRequest(std::uint32_t aHandle, std::uint32_t& aMsgID, const void* aData,
                                      std::size_t aLen, std::vector<std::uint8_t>& aDataOut, bool& aHasData,
                                      std::string& aErrorText) = 0;
  virtual void SessionPost(std::uint32_t aHandle, std::uint32_t aMsgID, const void* aData, std::size_t aLen) = 0;
  virtual void CloseSession(std::uint32_t aHandle) = 0;
};

// The in-process client of one session, as the server's engine code reaches it: requests and
// posts to the client's command handler through the client's side of the connection, and
// sessions the server opens on the client (served by the same handler).
class TInProcClientLink : public TnxRemoteClient {
public:
  explicit TInProcClientLink(Ref<InxInProcConnection> aClient) : clClient(std::move(aClient)) {}
  Ref<InxInProcConnection> Client() {
    std::lock_guard<std::mutex> g(clLock);
    return clClient;
  }
  void Cut() {
    Ref<InxInProcConnection> c;
    std::lock_guard<std::mutex> g(clLock);
    c = std::move(clClient);
    clClient = nullptr;
  }
  bool SupportsCallbacks() override { return static_cast<bool>(Client()); }
  TnxErrorCode EstablishConnection(const std::string& aUserName, const std::string& aPassword,
                                   std::uint32_t aTimeout, std::uint32_t aClientVersion,
                                   std::uint32_t& aServerVersion, std::uint32_t& aSessionID) override {
    aServerVersion = 0;
    aSessionID = 0;
    Ref<InxInProcClientSessions> c = Sessions();
    if (!c) return DBIERR_NX_LOSTCONNECTION;
    TnxLoginInfo login;
    login.UserName = aUserName;
    login.Password = aPassword;
    login.Timeout = aTimeout;
    login.ClientVersion = aClientVersion;
    TnxErrorCode r;
    try {
      r = c->OpenSession(login, aServerVersion, aSessionID);
    } catch (const std::exception& e) {
      r = nxConvertException(e);
    }
    std::fill(login.Password.begin(), login.Password.end(), '\0');
    return r;
  }
  void Request(bool aLoginSession, std::uint32_t aSessionID, int, std::uint32_t aMsgID, std::uint32_t aTimeout,
               const void* aData, std::size_t aLen, const TnxReplyCallback& aReply) override {
    std::uint32_t msg = aMsgID;
    std::vector<std::uint8_t> out;
    bool hasData = false;
    std::string text;
    TnxErrorCode r = DBIERR_NX_LOSTCONNECTION;
    try {
      if (aLoginSession) {
        Ref<InxInProcConnection> c = Client();
        if (c && aSessionID != kInProcLoginHandle) r = DBIERR_NX_TRANSPORTHANDLE;
        else if (c) r = c->Request(msg, aTimeout, aData, aLen, out, hasData, text);
      } else if (Ref<InxInProcClientSessions> c = Sessions()) {
        r = c->SessionRequest(aSessionID, msg, aData, aLen, out, hasData, text);
      }
    } catch (const std::exception& e) {
      r = nxConvertException(e);
    }
    if (r != 0 && !text.empty()) EnxBaseException::SetLastConvertedException(r, text);
    if (aReply) aReply(msg, r, hasData ? out.data() : nullptr, hasData ? out.size() : 0);
  }
  void Post(bool aLoginSession, std::uint32_t aSessionID, int, std::uint32_t aMsgID, const void* aData,
            std::size_t aLen) override {
    try {
      if (aLoginSession) {
        Ref<InxInProcConnection> c = Client();
        if (c && aSessionID == kInProcLoginHandle) c->Post(aMsgID, 0, aData, aLen);
      } else if (Ref<InxInProcClientSessions> c = Sessions()) {
        c->SessionPost(aSessionID, aMsgID, aData, aLen);
      }
    } catch (...) {
    }
  }
  void TerminateConnection(std::uint32_t aSessionID) override {
    if (Ref<InxInProcClientSessions> c = Sessions()) {
      try {
        c->CloseSession(aSessionID);
      } catch (...) {
      }
    }
  }

private:
  Ref<InxInProcClientSessions> Sessions() {
    Ref<InxInProcConnection> c = Client();
    return Ref<InxInProcClientSessions>(dynamic_cast<InxInProcClientSessions*>(c.get()));
  }
  std::mutex clLock;
  Ref<InxInProcConnection> clClient;
};

class TInProcServerConn : public InxInProcConnection {
public:
  TInProcServerConn(std::shared_ptr<TnxInProcessServerTransport::Core> aCore, std::uint32_t aSessionID,
                    std::uint32_t aVersion, Ref<InxInProcConnection> aClient)
      : scCore(std::move(aCore)),
        scSessionID(aSessionID),
        scVersion(aVersion),
        scClient(std::make_shared<TInProcClientLink>(std::move(aClient))),
        scSource(this) {}

  // The session's callback, made on first need and cut when the session ends.
  Ref<InxSessionCallback> SessionCallback() {
    std::lock_guard<std::mutex> g(scCallbackLock);
    if (!scCallback && !scTerminated.load())
      scCallback = Ref<TnxRemoteSessionCallback>(new TnxRemoteSessionCallback(scClient, kInProcLoginHandle, scSessionID));
    return Ref<InxSessionCallback>(scCallback.get());
  }

  TnxErrorCode Request(std::uint32_t& aMsgID, std::uint32_t, const void* aDataIn, std::size_t aLenIn,
                       std::vector<std::uint8_t>& aDataOut, bool& aHasData, std::string& aErrorText) override {
    aDataOut.clear();
    aHasData = false;
    aErrorText.clear();
    std::shared_lock<std::shared_mutex> g(scCore->Lock);
    if (!scCore->Running || scTerminated.load() || !scCore->Handler) return DBIERR_NX_LOSTCONNECTION;
    TnxDataMessage dm = InProcMessage(aMsgID, scSessionID, aDataIn, aLenIn);
    TnxErrorCode result = DBIERR_NX_MSGUNKNOWN;
    TnxReplySink sink = InProcReplySink(aMsgID, result, aDataOut, aHasData, aErrorText);
    if (scCore->Stats) {
      scCore->Stats->MessagesReceived++;
      scCore->Stats->ActualBytesReceived += static_cast<std::int64_t>(aLenIn);
    }
    {
      struct TServing {
        const TnxDataMessage* Saved = tInProcessMessage;
        ~TServing() { tInProcessMessage = Saved; }
      } serving;
      tInProcessMessage = &dm;
      nxServeMessage(scCore->Handler, dm, scVersion, &sink, &scSource);
    }
    if (scCore->Stats) {
      scCore->Stats->MessagesSent++;
      scCore->Stats->ActualBytesSent += static_cast<std::int64_t>(aDataOut.size());
    }
    return result;
  }

  void Post(std::uint32_t aMsgID, std::uint32_t, const void* aData, std::size_t aLen) override {
    std::shared_lock<std::shared_mutex> g(scCore->Lock);
    if (!scCore->Running || scTerminated.load() || !scCore->Handler) return;
    TnxDataMessage dm = InProcMessage(aMsgID, scSessionID, aData, aLen);
    try {
      nxServeMessage(scCore->Handler, dm, scVersion, nullptr, &scSource);
    } catch (...) {
    }
  }

  // A client ending its session: under the transport's lock for reading, so that the handler is
  // there while the session is removed.
  void Terminate() override {
    std::shared_lock<std::shared_mutex> g(scCore->Lock);
    DoTerminate();
  }

  // The transport's Stop calls it with the lock held for writing.
  void DoTerminate() {
    if (scTerminated.exchange(true)) return;
    Ref<InxInProcConnection> keep(this);
    Ref<TnxRemoteSessionCallback> callback;
    {
      std::lock_guard<std::mutex> g(scCallbackLock);
      callback = std::move(scCallback);
      scCallback = nullptr;
    }
    if (callback) callback->Disconnect();
    scClient->Cut();
    {
      std::lock_guard<std::mutex> g(scCore->ConnLock);
      scCore->Conns.erase(this);
      scCore->ConnRefs.erase(this);
    }
    TnxBaseCommandHandler* h = scCore->Handler;
    if (h) {
      try {
        h->bchRemoveSession(scSessionID);
      } catch (...) {
      }
      nxNotifySessionEnded(h, scSessionID);
    }
  }

private:
  struct TSource final : TnxCallbackSource {
    explicit TSource(TInProcServerConn* aOwner) : Owner(aOwner) {}
    Ref<InxSessionCallback> SessionCallback() override { return Owner->SessionCallback(); }
    std::shared_ptr<TnxRemoteClient> RemoteClient() override { return Owner->scClient; }
    TInProcServerConn* Owner;
  };
  std::shared_ptr<TnxInProcessServerTransport::Core> scCore;
  std::uint32_t scSessionID;
  std::uint32_t scVersion;
  std::atomic<bool> scTerminated{false};
  std::shared_ptr<TInProcClientLink> scClient;
  TSource scSource;
  std::mutex scCallbackLock;
  Ref<TnxRemoteSessionCallback> scCallback;
};

// What a client's logins reach: one per attached client transport.
class TInProcServerTransportObj : public InxInProcTransport {
public:
  explicit TInProcServerTransportObj(std::shared_ptr<TnxInProcessServerTransport::Core> aCore)
      : stCore(std::move(aCore)) {
    stCore->Attached++;
  }
  ~TInProcServerTransportObj() override { stCore->Attached--; }

  TnxErrorCode EstablishConnection(const std::string& aUserName, const std::string& aPassword,
                                   std::uint32_t aTimeout, const Ref<InxInProcConnection>& aCallback,
                                   std::uint32_t aClientVersion, std::uint32_t& aServerVersion,
                                   Ref<InxInProcConnection>& aConnection) override {
    aConnection = nullptr;
    aServerVersion = 0;
    std::shared_lock<std::shared_mutex> g(stCore->Lock);
    if (!stCore->Running || !stCore->Handler || stTerminated.load()) return DBIERR_NX_LOSTCONNECTION;
    TnxLoginInfo login;
    login.UserName = aUserName;
    login.Password = aPassword;
    login.Timeout = aTimeout;
    login.ClientVersion = aClientVersion;
    std::uint32_t session = 0;
    TnxErrorCode r;
    try {
      r = stCore->Handler->bchAddSession(login, session, aServerVersion);
    } catch (...) {
      r = nxConvertCurrentException(nullptr, nullptr, aClientVersion);
    }
    if (r != 0) return r;
    Ref<TInProcServerConn> c(
        new TInProcServerConn(stCore, session, std::min(aClientVersion, aServerVersion), aCallback));
    {
      std::lock_guard<std::mutex> gc(stCore->ConnLock);
      stCore->Conns.insert(c.get());
      stCore->ConnRefs[c.get()] = Ref<InxInProcConnection>(c.get());
    }
    stCore->Total++;
    aConnection = Ref<InxInProcConnection>(c.get());
    return 0;
  }

  void Terminate() override { stTerminated = true; }

private:
  std::shared_ptr<TnxInProcessServerTransport::Core> stCore;
  std::atomic<bool> stTerminated{false};
};

}  // namespace

TnxInProcessServerTransport::TnxInProcessServerTransport() : ipsCore(std::make_shared<Core>()) {
  ipsCore->Stats = &Stats;
}

TnxInProcessServerTransport::~TnxInProcessServerTransport() {
  Stop();
  std::unique_lock<std::shared_mutex> g(ipsCore->Lock);
  ipsCore->Stats = nullptr;
}

void TnxInProcessServerTransport::Start() {
  std::unique_lock<std::shared_mutex> g(ipsCore->Lock);
  ipsCore->Handler = CommandHandler;
  ipsCore->Running = true;
}

void TnxInProcessServerTransport::Stop() {
  std::unique_lock<std::shared_mutex> g(ipsCore->Lock);
  if (!ipsCore->Running) return;
  while (true) {
    Ref<InxInProcConnection> c;
    {
      std::lock_guard<std::mutex> gc(ipsCore->ConnLock);
      if (ipsCore->ConnRefs.empty()) break;
      c = ipsCore->ConnRefs.begin()->second;
    }
    static_cast<TInProcServerConn*>(c.get())->DoTerminate();
  }
  ipsCore->Running = false;
  ipsCore->Handler = nullptr;
}

bool TnxInProcessServerTransport::Started() const {
  std::shared_lock<std::shared_mutex> g(ipsCore->Lock);
  return ipsCore->Running;
}

Ref<InxInProcTransport> TnxInProcessServerTransport::AttachRemoteTransport(const Ref<InxInProcTransport>&) {
  if (!Started()) throw EnxTransportException(DBIERR_NX_LOSTCONNECTION,
                                              std::string("This component must be started when performing this operation."));
  return Ref<InxInProcTransport>(new TInProcServerTransportObj(ipsCore));
}

std::size_t TnxInProcessServerTransport::SessionCount() const {
  std::lock_guard<std::mutex> g(ipsCore->ConnLock);
  return ipsCore->Conns.size();
}

std::uint64_t TnxInProcessServerTransport::TotalConnections() const { return ipsCore->Total.load(); }
std::size_t TnxInProcessServerTransport::AttachedTransports() const { return ipsCore->Attached.load(); }

// ---- Client side ------------------------------------------------------------------------------------

namespace {
// The client's own transport object: the listening side may end the link through it.
class TInProcClientTransportObj : public InxInProcTransport {
public:
  TnxErrorCode EstablishConnection(const std::string&, const std::string&, std::uint32_t,
                                   const Ref<InxInProcConnection>&, std::uint32_t, std::uint32_t& aServerVersion,
                                   Ref<InxInProcConnection>& aConnection) override {
    aServerVersion = 0;
    aConnection = nullptr;
    return DBIERR_NX_LOSTCONNECTION;
  }
  void Terminate() override {}
};

struct TInProcClientConn {
  Ref<InxInProcConnection> Remote;
};

// The client's side of one session: what its server's requests and posts to that session reach,
// and the sessions the server opens on the client. They are served with the client transport's
// command handler on the server's (that is, the caller's) thread.
class TInProcClientCallbackConn : public InxInProcConnection, public InxInProcClientSessions {
public:
  TInProcClientCallbackConn(std::shared_ptr<TnxTransportToken> aToken, std::shared_ptr<TInProcServedSessions> aServed)
      : ccToken(std::move(aToken)), ccServed(std::move(aServed)) {}
  std::atomic<std::uint32_t> Session{0};

  TnxBaseCommandHandler* Handler() {
    std::shared_lock<std::shared_mutex> g(ccToken->Lock);
    return ccToken->Transport && !ccTerminated.load() ? ccToken->Transport->CommandHandler : nullptr;
  }
  TnxErrorCode Request(std::uint32_t& aMsgID, std::uint32_t, const void* aDataIn, std::size_t aLenIn,
                       std::vector<std::uint8_t>& aDataOut, bool& aHasData, std::string& aErrorText) override {
    aDataOut.clear();
    aHasData = false;
    aErrorText.clear();
    std::uint32_t session = Session.load();
    if (session == 0 || ccTerminated.load()) return DBIERR_NX_LOSTCONNECTION;
    TnxDataMessage dm = InProcMessage(aMsgID, session, aDataIn, aLenIn);
    TnxErrorCode result = DBIERR_NX_MSGUNKNOWN;
    TnxReplySink sink = InProcReplySink(aMsgID, result, aDataOut, aHasData, aErrorText);
    TSource source(ccToken, session);
    nxServeMessage(Handler(), dm, nxMessageVersion, &sink, &source);
    return result;
  }
  void Post(std::uint32_t aMsgID, std::uint32_t, const void* aData, std::size_t aLen) override {
    std::uint32_t session = Session.load();
    if (session == 0 || ccTerminated.load()) return;
    TnxDataMessage dm = InProcMessage(aMsgID, session, aData, aLen);
    TSource source(ccToken, session);
    try {
      nxServeMessage(Handler(), dm, nxMessageVersion, nullptr, &source);
    } catch (...) {
    }
  }
  void Terminate() override { ccTerminated = true; }

  // Sessions the server opens here: logged in with the client's handler as a server logs in its
  // clients; named to the server by a handle of the client transport's table.
  TnxErrorCode OpenSession(TnxLoginInfo& aLogin, std::uint32_t& aVersion, std::uint32_t& aHandle) override {
    aVersion = 0;
    aHandle = 0;
    if (Session.load() == 0 || ccTerminated.load()) return DBIERR_NX_LOSTCONNECTION;
    TnxBaseCommandHandler* h = Handler();
    if (!h) return DBIERR_NX_CAPABILITY;
    std::uint32_t engineID = 0, version = 0;
    TnxErrorCode r;
    try {
      r = h->bchAddSession(aLogin, engineID, version);
    } catch (...) {
      r = nxConvertCurrentException(nullptr, nullptr, aLogin.ClientVersion);
    }
    if (r != 0) return r;
    auto served = std::make_shared<TInProcServedSession>();
    served->EngineSessionID = engineID;
    served->Version = std::min(version, aLogin.ClientVersion);
    std::uint32_t handle = ccServed->Slots.Add(served);
    if (handle == 0) {
      try {
        h->bchRemoveSession(engineID);
      } catch (...) {
      }
      return DBIERR_NX_LOSTCONNECTION;
    }
    aVersion = version;
    aHandle = handle;
    return 0;
  }
  TnxErrorCode SessionRequest(std::uint32_t aHandle, std::uint32_t& aMsgID, const void* aData, std::size_t aLen,
                              std::vector<std::uint8_t>& aDataOut, bool& aHasData, std::string& aErrorText) override {
    aDataOut.clear();
    aHasData = false;
    aErrorText.clear();
    if (Session.load() == 0 || ccTerminated.load()) return DBIERR_NX_LOSTCONNECTION;
    std::shared_ptr<TInProcServedSession> served = ccServed->Slots.Find(aHandle);
    if (!served) return DBIERR_NX_TRANSPORTHANDLE;
    TnxBaseCommandHandler* h = Handler();
    if (!h) return DBIERR_NX_LOSTCONNECTION;
    TnxDataMessage dm = InProcMessage(aMsgID, served->EngineSessionID, aData, aLen);
    TnxErrorCode result = DBIERR_NX_MSGUNKNOWN;
    TnxReplySink sink = InProcReplySink(aMsgID, result, aDataOut, aHasData, aErrorText);
    // A session the server opened here has no way back of its own.
    nxServeMessage(h, dm, served->Version, &sink, nullptr);
    return result;
  }
  void SessionPost(std::uint32_t aHandle, std::uint32_t aMsgID, const void* aData, std::size_t aLen) override {
    if (Session.load() == 0 || ccTerminated.load()) return;
    std::shared_ptr<TInProcServedSession> served = ccServed->Slots.Find(aHandle);
    TnxBaseCommandHandler* h = served ? Handler() : nullptr;
    if (!h) return;
    TnxDataMessage dm = InProcMessage(aMsgID, served->EngineSessionID, aData, aLen);
    try {
      nxServeMessage(h, dm, served->Version, nullptr, nullptr);
    } catch (...) {
    }
  }
  void CloseSession(std::uint32_t aHandle) override {
    std::shared_ptr<TInProcServedSession> served = ccServed->Slots.Remove(aHandle);
    if (!served) return;
    EndServedSession(Handler(), *served);
  }
  static void EndServedSession(TnxBaseCommandHandler* aHandler, const TInProcServedSession& aServed) {
    if (!aHandler) return;
    try {
      aHandler->bchRemoveSession(aServed.EngineSessionID);
    } catch (...) {
    }
    nxNotifySessionEnded(aHandler, aServed.EngineSessionID);
  }

private:
  // What the client's handler calls back with: the same session, towards the server.
  struct TSource final : TnxCallbackSource {
    TSource(const std::shared_ptr<TnxTransportToken>& aToken, std::uint32_t aSession) : Token(aToken), Session(aSession) {}
    Ref<InxSessionCallback> SessionCallback() override {
      return Ref<InxSessionCallback>(new TnxLocalSessionCallback(Token, Session));
    }
    const std::shared_ptr<TnxTransportToken>& Token;
    std::uint32_t Session;
  };
  std::shared_ptr<TnxTransportToken> ccToken;
  std::shared_ptr<TInProcServedSessions> ccServed;
  std::atomic<bool> ccTerminated{false};
};
}  // namespace

struct TnxInProcessClientTransport::Core {
  std::mutex Lock;
  bool Started = false;
  Ref<InxInProcTransport> Local;
  Ref<InxInProcTransport> Remote;
  TnxHandleSlots<TInProcClientConn> Conns;
  std::set<std::uint32_t> Handles;
  std::shared_ptr<TnxTransportToken> Token = std::make_shared<TnxTransportToken>();
  std::shared_ptr<TInProcServedSessions> Served = std::make_shared<TInProcServedSessions>();
};

TnxInProcessClientTransport::TnxInProcessClientTransport() : ipcCore(std::make_shared<Core>()) {}

TnxInProcessClientTransport::~TnxInProcessClientTransport() {
  try {
    Stop();
  } catch (...) {
  }
}

void TnxInProcessClientTransport::Start() {
  std::lock_guard<std::mutex> g(ipcCore->Lock);
  if (ipcCore->Started) return;
  if (!OnAttachTo) throw EnxTransportException(DBIERR_NX_CANNOTCONNECT, std::string("OnAttachTo must be assigned"));
  Ref<InxInProcTransport> local(new TInProcClientTransportObj());
  ipcCore->Remote = OnAttachTo(local);
  ipcCore->Local = local;
  ipcCore->Started = true;
  std::unique_lock<std::shared_mutex> gt(ipcCore->Token->Lock);
  ipcCore->Token->Transport = this;
}

void TnxInProcessClientTransport::Stop() {
  std::set<std::uint32_t> handles;
  {
    std::lock_guard<std::mutex> g(ipcCore->Lock);
    handles.swap(ipcCore->Handles);
  }
  for (std::uint32_t h : handles) TerminateConnection(h);
  // The sessions its server opened here end with the transport, as they end with a pooled
  // client's callback connection.
  for (auto& served : ipcCore->Served->Slots.RemoveAll())
    TInProcClientCallbackConn::EndServedSession(CommandHandler, *served);
  {
    std::unique_lock<std::shared_mutex> gt(ipcCore->Token->Lock);
    ipcCore->Token->Transport = nullptr;
  }
  Ref<InxInProcTransport> remote;
  {
    std::lock_guard<std::mutex> g(ipcCore->Lock);
    remote = std::move(ipcCore->Remote);
    ipcCore->Remote = nullptr;
    ipcCore->Local = nullptr;
    ipcCore->Started = false;
  }
  if (remote) remote->Terminate();
}

bool TnxInProcessClientTransport::Started() const {
  std::lock_guard<std::mutex> g(ipcCore->Lock);
  return ipcCore->Started;
}

TnxErrorCode TnxInProcessClientTransport::EstablishConnection(const std::string& aUserName,
                                                              const std::string& aPassword, std::uint32_t aTimeout,
                                                              std::uint32_t aClientVersion,
                                                              std::uint32_t& aServerVersion,
                                                              std::uint32_t& aSessionID) {
  aSessionID = 0;
  aServerVersion = 0;
  Ref<InxInProcTransport> remote;
  {
    std::lock_guard<std::mutex> g(ipcCore->Lock);
    if (!ipcCore->Started) return DBIERR_NX_LOSTCONNECTION;
    remote = ipcCore->Remote;
  }
  if (!remote) return DBIERR_NX_LOSTCONNECTION;
  Ref<InxInProcConnection> conn;
  Ref<TInProcClientCallbackConn> back(new TInProcClientCallbackConn(ipcCore->Token, ipcCore->Served));
  TnxErrorCode r;
  try {
    r = remote->EstablishConnection(aUserName, aPassword, aTimeout, Ref<InxInProcConnection>(back.get()),
                                    aClientVersion, aServerVersion, conn);
  } catch (...) {
    return DBIERR_NX_LOSTCONNECTION;
  }
  if (r != 0) {
    if (conn) conn->Terminate();
    return r;
  }
  if (!conn) return DBIERR_NX_LOSTCONNECTION;
  auto c = std::make_shared<TInProcClientConn>();
  c->Remote = conn;
  aSessionID = ipcCore->Conns.Add(c);
  if (aSessionID == 0) {
    conn->Terminate();
    return DBIERR_NX_LOSTCONNECTION;
  }
  back->Session = aSessionID;
  std::lock_guard<std::mutex> g(ipcCore->Lock);
  ipcCore->Handles.insert(aSessionID);
  return 0;
}

void TnxInProcessClientTransport::Request(std::uint32_t aSessionID, int, std::uint32_t aMsgID, std::uint32_t aTimeout,
                                          const void* aData, std::size_t aLen, const TnxReplyCallback& aCallback) {
  std::shared_ptr<TInProcClientConn> c = ipcCore->Conns.Find(aSessionID);
  std::uint32_t msg = aMsgID;
  std::vector<std::uint8_t> out;
  bool hasData = false;
  TnxErrorCode r = DBIERR_NX_LOSTCONNECTION;
  if (c && c->Remote) {
    // The server runs on this very thread: what it leaves in the thread's last converted error
    // is put back, and only the reply's own text reaches the caller, as over a socket.
    TnxErrorCode savedCode = 0;
    std::string savedText, text;
    EnxBaseException::GetLastConvertedException(savedCode, savedText);
    try {
      r = c->Remote->Request(msg, aTimeout, aData, aLen, out, hasData, text);
    } catch (const std::exception& e) {
      r = nxConvertException(e);
    }
    EnxBaseException::SetLastConvertedException(savedCode, savedText);
    if (r != 0 && !text.empty()) EnxBaseException::SetLastConvertedException(r, text);
    Stats.MessagesSent++;
    Stats.ActualBytesSent += static_cast<std::int64_t>(aLen);
    Stats.MessagesReceived++;
    Stats.ActualBytesReceived += static_cast<std::int64_t>(out.size());
  }
  if (aCallback) aCallback(msg, r, hasData ? out.data() : nullptr, hasData ? out.size() : 0);
}

void TnxInProcessClientTransport::Post(std::uint32_t aSessionID, int, std::uint32_t aMsgID, const void* aData,
                                       std::size_t aLen) {
  std::shared_ptr<TInProcClientConn> c = ipcCore->Conns.Find(aSessionID);
  if (!c || !c->Remote) return;
  try {
    c->Remote->Post(aMsgID, Timeout, aData, aLen);
  } catch (...) {
  }
}

void TnxInProcessClientTransport::TerminateConnection(std::uint32_t aSessionID) {
  std::shared_ptr<TInProcClientConn> c = ipcCore->Conns.Remove(aSessionID);
  {
    std::lock_guard<std::mutex> g(ipcCore->Lock);
    ipcCore->Handles.erase(aSessionID);
  }
  if (c && c->Remote) {
    try {
      c->Remote->Terminate();
    } catch (...) {
    }
  }
}

bool TnxInProcessClientTransport::IsConnected() {
  std::lock_guard<std::mutex> g(ipcCore->Lock);
  return ipcCore->Started && ipcCore->Remote;
}

std::size_t TnxInProcessClientTransport::SessionCount() { return ipcCore->Conns.Count(); }

void TnxInProcessClientTransport::GetServerNames(TStringList& aList) const {
  aList.Clear();
  if (OnAttachTo) aList.Add("Internal");
}

bool nxServingInProcessMessage(const TnxDataMessage& aMessage) { return tInProcessMessage == &aMessage; }

void TnxRegisteredCOMTransport::Start() {
  throw EnxTransportException(DBIERR_NX_CAPABILITY, std::string("Transport registrovaných serverů není podporován."));
}

}  // namespace korvi
