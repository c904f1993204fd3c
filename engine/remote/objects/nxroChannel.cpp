#include "engine/remote/objects/nxroChannel.h"

#include <pthread.h>

#include <atomic>
#include <map>
#include <set>
#include <shared_mutex>
#include <thread>

#include "engine/base/nxllSync.h"
#include "engine/remote/client/nxrcRemoteServer.h"
#include "engine/remote/objects/nxroProxies.h"
#include "engine/remote/transport/nxtrInProcess.h"
#include "engine/remote/transport/nxtrTransport.h"
#include "engine/server/nxsrObjectDisconnect.h"

namespace korvi {

// ---- Session link ---------------------------------------------------------------------------------------

// A link is used without a lock: each use counts itself while it holds the session, and
// Disconnect waits until the uses that found the session are over.
class TnxSessionRequestsLink::TUse {
public:
  explicit TUse(TnxSessionRequestsLink& aLink) : uLink(aLink) {
    uLink.slUsers.fetch_add(1, std::memory_order_seq_cst);
    uSession = uLink.slSession.load(std::memory_order_seq_cst);
  }
  ~TUse() { uLink.slUsers.fetch_sub(1, std::memory_order_release); }
  TUse(const TUse&) = delete;
  TUse& operator=(const TUse&) = delete;
  TnxRemoteSession* Session() const { return uSession; }

private:
  TnxSessionRequestsLink& uLink;
  TnxRemoteSession* uSession;
};

TnxErrorCode TnxSessionRequestsLink::ProcessRequestDirect(std::uint32_t aMsgID, const void* aData, std::size_t aLen,
                                                          std::vector<std::uint8_t>& aReply) {
  aReply.clear();
  TUse use(*this);
  TnxRemoteSession* s = use.Session();
  if (!s) return DBIERR_NX_LOSTCONNECTION;
  return s->ProcessRequestDirect(aMsgID, 0, aData, aLen, &aReply);
}

bool TnxSessionRequestsLink::Connected() { return slSession.load(std::memory_order_acquire) != nullptr; }

bool TnxSessionRequestsLink::DirectCalls() {
  int known = slDirect.load(std::memory_order_relaxed);
  if (known != 0) return known > 0;
  TUse use(*this);
  TnxRemoteSession* s = use.Session();
  if (!s) return false;
  // A session's transport is set before it opens and never changes under it.
  bool direct = dynamic_cast<TnxInProcessClientTransport*>(s->RemoteEngine()->Transport()) != nullptr;
  slDirect.store(direct ? 1 : -1, std::memory_order_relaxed);
  return direct;
}

TnxBaseCommandHandler* TnxSessionRequestsLink::CallbackHandler() {
  TUse use(*this);
  TnxRemoteSession* s = use.Session();
  TnxClientTransport* t = s ? s->RemoteEngine()->Transport() : nullptr;
  if (!t) return nullptr;
  // The server may only send calls of channels back, never create objects here.
  if (t->EnableCallbacks([](std::uint32_t aMsgID) { return aMsgID == nxmsgRemotingChannelRequest; }) != 0) return nullptr;
  return t->CallbackHandler();
}

// A server's requests to its client, over the client's callback connection.
class TnxCallbackSessionRequests : public InxSessionRequests {
public:
  explicit TnxCallbackSessionRequests(std::shared_ptr<TnxCallbackLink> aLink) : csLink(std::move(aLink)) {}
  TnxErrorCode ProcessRequestDirect(std::uint32_t aMsgID, const void* aData, std::size_t aLen,
                                    std::vector<std::uint8_t>& aReply) override {
    return csLink->Request(aMsgID, aData, aLen, aReply);
  }
  bool Connected() override { return csLink->Connected(); }

private:
  std::shared_ptr<TnxCallbackLink> csLink;
};

void TnxSessionRequestsLink::Disconnect() {
  // Requests in flight finish first: the session must outlive them.
  slSession.store(nullptr, std::memory_order_seq_cst);
  for (int i = 0; slUsers.load(std::memory_order_acquire) != 0; ++i) {
    if (i < 64) std::this_thread::yield();
    else std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// ---- Call context ---------------------------------------------------------------------------------------

namespace {

class TCallContext;
thread_local TCallContext* tCurrentContext = nullptr;

std::uint64_t CurrentThreadWord() { return static_cast<std::uint64_t>(pthread_self()); }

class TCallContext : public InxCallContext {
public:
  explicit TCallContext(const TnxRoutingPath* aPath) {
    if (aPath) ccPath = *aPath;
    ccTickCount = nxGetTickCount();
    ccThreadID = CurrentThreadWord();
    ccPrevContext = Ref<InxCallContext>(tCurrentContext);
    ccPrev = tCurrentContext;
    tCurrentContext = this;
    auto addr = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(this));
    auto tid = static_cast<std::uint32_t>(ccThreadID);
    ccOwn = TnxObjectIdentity{LocalServerID(), nxGuidFromWords(addr ^ tid ^ ccTickCount, addr, tid, ccTickCount)};
    ccPath.push_back(ccOwn);
  }
  ~TCallContext() override {
    if (tCurrentContext == this) tCurrentContext = ccPrev;
  }
  void GetRoutingPath(TnxRoutingPath& aPath) override { aPath = ccPath; }
  TnxHResult WriteContext(TnxWriter& aWriter) override {
    aWriter.WriteGuid(InxCallContext::IID);
    aWriter.WriteInteger(std::int32_t(1));
    WriteRoutingPath(aWriter, ccPath);
    return nxS_OK;
  }
  TnxHResult IsOnPath(InxRoutingPath* aPath) override {
    if (!aPath) return nxS_FALSE;
    TnxRoutingPath p;
    aPath->GetRoutingPath(p);
    if (p.empty() || ccPath.size() < p.size()) return nxS_FALSE;
    return ccPath[p.size() - 1] == p.back() ? nxS_OK : nxS_FALSE;
  }
  // Only the context's own thread sends calls with it (GetCallContext gives a thread its own
  // contexts only), so the count has one writer: others may read it at any time.
  void EnterCall() override { ccInCall.store(ccInCall.load(std::memory_order_relaxed) + 1, std::memory_order_release); }
  void LeaveCall() override { ccInCall.store(ccInCall.load(std::memory_order_relaxed) - 1, std::memory_order_release); }
  std::uint64_t GetThreadID() override { return ccThreadID; }
  bool IsInCall() override { return ccInCall.load(std::memory_order_acquire) > 0; }

  // A serving context taken again for the next request of its thread: the path read from the
  // request, then its own identity (the same object keeps the same identity), current from here
  // until Leave.
  TnxHResult Reenter(TnxReader& aReader) {
    ReadRoutingPath(aReader, ccPath);
    return ReenterOnPath();
  }
  // The same with the caller's path as it is (a direct call). The previous context is the
  // caller's own, current on this thread for the whole call: it needs no reference from here.
  TnxHResult Reenter(const TnxRoutingPath& aPath) {
    ccPath = aPath;
    ccPath.push_back(ccOwn);
    ccPrev = tCurrentContext;
    tCurrentContext = this;
    ccServing = true;
    return nxS_OK;
  }
  const TnxRoutingPath& Path() const { return ccPath; }

private:
  TnxHResult ReenterOnPath() {
    ccPath.push_back(ccOwn);
    ccPrevContext = Ref<InxCallContext>(tCurrentContext);
    ccPrev = tCurrentContext;
    tCurrentContext = this;
    ccServing = true;
    return nxS_OK;
  }

public:
  // The request it served is done: the previous context is current again.
  void Leave() {
    if (!ccServing) return;
    ccServing = false;
    if (tCurrentContext == this) tCurrentContext = ccPrev;
    ccPrev = nullptr;
    ccPrevContext = nullptr;
  }
  bool Serving() const { return ccServing; }

private:
  std::uint32_t ccTickCount;
  Ref<InxCallContext> ccPrevContext;
  TCallContext* ccPrev;
  std::atomic<std::int32_t> ccInCall{0};
  TnxRoutingPath ccPath;
  std::uint64_t ccThreadID;
  bool ccServing = true;
  TnxObjectIdentity ccOwn;
};

// What a thread keeps for its next calls goes when the thread ends; for the main thread that is
// before the process's statics, which may still hold proxies whose end sends a release request.
// From the first of them gone on, nothing is kept: every call makes what it needs and lets it go.
thread_local bool tKeepNothing = false;
template <class T>
struct TThreadKept {
  T Value;
  ~TThreadKept() { tKeepNothing = true; }
};

// The serving context a thread reuses for its requests (a request served inside another one on
// the same thread, or a context someone kept, gets a new one).
thread_local TThreadKept<Ref<TCallContext>> tServingContext;

TCallContext* SpareServingContext() { return tKeepNothing ? nullptr : tServingContext.Value.get(); }
void KeepServingContext(const Ref<TCallContext>& aContext) {
  if (!tKeepNothing) tServingContext.Value = aContext;
}

// A thread's root context is made once and kept for the thread's life: every call that starts on
// the thread outside a served call goes out with it, so a call costs no new context and path.
thread_local TThreadKept<Ref<InxCallContext>> tRootContext;

}  // namespace

Ref<InxCallContext> GetCallContext() {
  if (tCurrentContext) return Ref<InxCallContext>(tCurrentContext);
  if (tKeepNothing) return Ref<InxCallContext>(new TCallContext(nullptr));
  if (!tRootContext.Value) tRootContext.Value = Ref<InxCallContext>(new TCallContext(nullptr));
  return tRootContext.Value;
}

TnxHResult ReadCallContext(TnxReader& aReader, Ref<InxCallContext>& aContext) {
  aContext = nullptr;
  if (aReader.ReadGuid() != InxCallContext::IID) return nxRPC_E_INVALID_HEADER;
  std::int32_t version = aReader.ReadInteger();
  if (version >= 2) return nxRPC_E_VERSION_MISMATCH;
  TCallContext* spare = SpareServingContext();
  if (spare && !spare->Serving() && spare->RefCount() == 1) {
    spare->Reenter(aReader);
    aContext = Ref<InxCallContext>(spare);
    return nxS_OK;
  }
  TnxRoutingPath path;
  ReadRoutingPath(aReader, path);
  Ref<TCallContext> c(new TCallContext(&path));
  if (!spare) KeepServingContext(c);
  aContext = Ref<InxCallContext>(c.get());
  return nxS_OK;
}

namespace {
// ReadCallContext for a direct call: the caller's path in place of its stream form. The thread's
// spare context is used through its kept reference only (no count taken and given back per
// call); another one is held by aOwn.
TCallContext* EnterDirectCallContext(const TnxRoutingPath& aPath, Ref<TCallContext>& aOwn) {
  TCallContext* spare = SpareServingContext();
  if (spare && !spare->Serving() && spare->RefCount() == 1) {
    spare->Reenter(aPath);
    return spare;
  }
  aOwn = Ref<TCallContext>(new TCallContext(&aPath));
  if (!spare) KeepServingContext(aOwn);
  return aOwn.get();
}

// The served direct call is over: the previous context is current again. A spare context that
// someone took during the call lives on by the ordinary rule and the thread takes a new one.
void LeaveDirectCallContext(TCallContext* aContext) {
  aContext->Leave();
  TCallContext* spare = SpareServingContext();
  if (spare && aContext == spare && spare->RefCount() > 1) tServingContext.Value = nullptr;
}
}  // namespace

namespace {
// The direct call this thread is sending: the serving side takes it on this same thread.
thread_local TnxDirectCall* tDirectCall = nullptr;

// SendRequest for a direct call: the same message on the same session, with an empty body.
TnxHResult SendDirectCall(InxSessionRequests& aSession, TnxDirectCall& aCall) {
  // The current context lives while it is current (its call holds it), the thread's root
  // context while the thread keeps it: only a context made for this call alone is held here.
  Ref<InxCallContext> made;
  TCallContext* context = tCurrentContext;
  if (!context) {
    if (tKeepNothing || !tRootContext.Value) made = GetCallContext();
    context = static_cast<TCallContext*>(made ? made.get() : tRootContext.Value.get());
  }
  aCall.Path = &context->Path();
  aCall.Served = false;
  context->EnterCall();
  struct TSent {
    InxCallContext* Context;
    ~TSent() {
      tDirectCall = nullptr;
      Context->LeaveCall();
    }
  } sent{context};
  tDirectCall = &aCall;
  std::vector<std::uint8_t> reply;
  TnxErrorCode e = aSession.ProcessRequestDirect(nxmsgRemotingChannelRequest, nullptr, 0, reply);
  if (e == DBIERR_NX_LOSTCONNECTION || e == DBIERR_NX_CANNOTCONNECT || e == DBIERR_NX_TRANSPORTHANDLE ||
      e == DBIERR_NX_NOTAPPLICABLE)
    return nxRPC_E_DISCONNECTED;
  if (e != 0) throw EnxTransportException(e);
  return aCall.Served ? aCall.Result : nxRPC_E_INVALID_DATAPACKET;
}
}  // namespace

bool nxDirectCallable(const TnxIntfMethEntry& aMethod) {
  auto plain = [](const TnxValueOps* aOps) {
    return aOps && aOps->Kind != pkInterface && aOps->Kind != pkVariant;
  };
  for (const TnxIntfParamEntry& p : aMethod.imeParams)
    if (!plain(p.ipeOps)) return false;
  return !aMethod.imeResult.ipeOps || plain(aMethod.imeResult.ipeOps);
}

void ReleaseCallContext(Ref<InxCallContext>& aContext) {
  if (!aContext) return;
  // The request is over on this thread whoever keeps its context: the previous one is current
  // again (a context kept elsewhere may end on another thread, which cannot put this thread's
  // current context back).
  auto* c = static_cast<TCallContext*>(aContext.get());
  c->Leave();
  // The thread's spare kept by someone else: it lives on by the ordinary rule and the thread
  // takes a new one.
  TCallContext* spare = SpareServingContext();
  if (spare && c == spare && spare->RefCount() > 2) tServingContext.Value = nullptr;
  aContext = nullptr;
}

// ---- Requests and replies -------------------------------------------------------------------------------

namespace {
struct TSpareCallMemory {
  struct Slot {
    void* Memory = nullptr;
    std::size_t Size = 0;
  } Slots[2];
  ~TSpareCallMemory() {
    tKeepNothing = true;
    for (Slot& s : Slots)
      if (s.Memory) ::operator delete(std::exchange(s.Memory, nullptr));
  }
};
thread_local TSpareCallMemory tSpareCallMemory;
}  // namespace

void* nxro_detail::TakeCallMemory(int aKind, std::size_t aSize) {
  if (tKeepNothing) return ::operator new(aSize);
  TSpareCallMemory::Slot& s = tSpareCallMemory.Slots[aKind];
  if (s.Memory && s.Size == aSize) return std::exchange(s.Memory, nullptr);
  return ::operator new(aSize);
}

void nxro_detail::GiveCallMemory(int aKind, void* aMemory, std::size_t aSize) {
  if (tKeepNothing) {
    ::operator delete(aMemory);
    return;
  }
  TSpareCallMemory::Slot& s = tSpareCallMemory.Slots[aKind];
  if (!s.Memory) {
    s.Memory = aMemory;
    s.Size = aSize;
    return;
  }
  ::operator delete(aMemory);
}

TnxInterfacedRequestWriter::TnxInterfacedRequestWriter(const TGUID* aServerID, Ref<InxSessionRequests> aSession)
    : TnxWriter(Stream), irwServerID(aServerID ? *aServerID : TGUID{}), irwHasServerID(aServerID != nullptr),
      irwSession(std::move(aSession)) {
  irwContext = GetCallContext();
  irwContext->WriteContext(*this);
}

TnxInterfacedRequestWriter::~TnxInterfacedRequestWriter() {
  try {
    FlushBuffer();
  } catch (...) {
  }
}

TnxHResult TnxInterfacedRequestWriter::SendRequest(std::uint32_t aMsgID,
                                                    std::unique_ptr<TnxInterfacedReplyReader>& aReply) {
  aReply.reset();
  if (!irwContext || !irwSession) return nxE_UNEXPECTED;  // a request is sent once
  FlushBuffer();
  std::vector<std::uint8_t> reply;
  irwContext->EnterCall();
  TnxErrorCode e;
  try {
    e = irwSession->ProcessRequestDirect(aMsgID, Stream.Bytes().data(), static_cast<std::size_t>(Stream.Size()), reply);
  } catch (...) {
    irwContext->LeaveCall();
    irwContext = nullptr;
    throw;
  }
  irwContext->LeaveCall();
  irwContext = nullptr;
  if (e == DBIERR_NX_LOSTCONNECTION || e == DBIERR_NX_CANNOTCONNECT || e == DBIERR_NX_TRANSPORTHANDLE ||
      e == DBIERR_NX_NOTAPPLICABLE)
    return nxRPC_E_DISCONNECTED;
  if (e != 0) throw EnxTransportException(e);
  aReply = std::make_unique<TnxInterfacedReplyReader>(irwHasServerID ? &irwServerID : nullptr, irwSession,
                                                      std::move(reply));
  try {
    if (aReply->NextValue() != vaInt32) return nxRPC_E_INVALID_DATAPACKET;
    return aReply->ReadInteger();
  } catch (const EReadError&) {
    return nxRPC_E_INVALID_DATAPACKET;
  }
}

TnxHResult TnxInterfacedRequestWriter::WriteInterface(const TGUID& aIID, const Ref<IInterface>& aInterface) {
  if (!aInterface) {
    WriteValue(vaNil);
    return nxS_OK;
  }
  // A reference that came from the server the request goes to is handed back as it is: the
  // server finds its own object on the path.
  Ref<InxClassProxy> proxy;
  if (irwHasServerID && nxQuery<InxClassProxy>(aInterface.get(), proxy) >= 0) {
    TnxRoutingPath path;
    proxy->GetRoutingPath(path);
    for (const TnxObjectIdentity& i : path) {
      if (i.oiServerID != irwServerID) continue;
      Ref<InxClass> cls;
      WriteGuid(nxQuery<InxClass>(aInterface.get(), cls) >= 0 ? cls->GetClassID() : TGUID{});
      WriteGuid(proxy->ClassStubID());
      WriteRoutingPath(*this, path);
      WriteGuid(TGUID{});  // no channel of ours to release
      WriteInteger(std::int32_t(1));
      return nxS_OK;
    }
  }
  (void)aIID;
  // A server in this very process finds the object on the path and closes the channel itself.
  if (irwHasServerID && irwServerID == LocalServerID()) return ExportInterface(nullptr, 0, nullptr, *this, aInterface, aIID);
  // A server in another process calls the object back over the client's callback connection;
  // its channel closes with that connection when the server has not let it go before.
  if (TnxBaseCommandHandler* back = irwSession ? irwSession->CallbackHandler() : nullptr)
    return ExportInterface(back, 0, nullptr, *this, aInterface, aIID);
  // No way back from the server (a transport without callbacks): refused before it is sent.
  TnxErrorInfo info;
  info.Description = "Server nemůže volat objekty klienta zpět: spojení nepřenáší zpětná volání.";
  nxSetErrorInfo(&info);
  return nxE_NOTIMPL;
}

TnxInterfacedReplyReader::TnxInterfacedReplyReader(const TGUID* aServerID, Ref<InxSessionRequests> aSession,
                                                   std::vector<std::uint8_t> aData)
    : nxro_detail::TStreamHolder(std::move(aData)), TnxReader(Stream), irrServerID(aServerID ? *aServerID : TGUID{}),
      irrHasServerID(aServerID != nullptr), irrSession(std::move(aSession)) {
  Stream.Seek(0, soBeginning);
}

TnxHResult TnxInterfacedReplyReader::ReadInterface(const TGUID& aIID, Ref<IInterface>& aInterface) {
  return ImportInterface(irrSession, irrHasServerID ? &irrServerID : nullptr, *this, aInterface, aIID);
}

TnxInterfacedRequestReader::TnxInterfacedRequestReader(const std::vector<std::uint8_t>& aData)
    : nxro_detail::TRequestBytesHolder(aData), TnxReader(Stream), irrServerID(LocalServerID()) {}

TnxInterfacedRequestReader::~TnxInterfacedRequestReader() { ReleaseCallContext(irrContext); }

TnxHResult TnxInterfacedRequestReader::ReadContext() { return ReadCallContext(*this, irrContext); }

TnxHResult TnxInterfacedRequestReader::ReadInterface(const TGUID& aIID, Ref<IInterface>& aInterface) {
  // The client's own objects are called back over its callback connection; without one only
  // references to this process's objects resolve.
  std::shared_ptr<TnxCallbackLink> link = nxCurrentCallbackLink();
  Ref<InxSessionRequests> back;
  if (link) back = Ref<InxSessionRequests>(new TnxCallbackSessionRequests(std::move(link)));
  return ImportInterface(back, nullptr, *this, aInterface, aIID);
}

TnxInterfacedReplyWriter::TnxInterfacedReplyWriter(std::uint32_t aMsgID, TnxBaseCommandHandler* aHandler,
                                                   std::uint32_t aSession)
    : TnxWriter(Stream), irwMsgID(aMsgID), irwHandler(aHandler), irwSession(aSession) {
  WriteInteger(std::int32_t(0x7FFFFFFF));  // the 32-bit form, overwritten by the call's result
}

TnxHResult TnxInterfacedReplyWriter::WriteInterface(const TGUID& aIID, const Ref<IInterface>& aInterface) {
  return ExportInterface(irwHandler, irwSession, nullptr, *this, aInterface, aIID);
}

std::vector<std::uint8_t> TnxInterfacedReplyWriter::Finish(TnxHResult aResult) {
  FlushBuffer();
  std::vector<std::uint8_t> b = Stream.Bytes();
  auto u = static_cast<std::uint32_t>(aResult);
  for (int i = 0; i < 4; ++i) b[1 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(u >> (8 * i));
  return b;
}

void TnxInterfacedReplyWriter::SendReply(TnxHResult aResult) {
  // Patched in place and sent from the stream's own memory.
  FlushBuffer();
  std::uint8_t* b = Stream.Memory();
  auto u = static_cast<std::uint32_t>(aResult);
  for (int i = 0; i < 4; ++i) b[1 + i] = static_cast<std::uint8_t>(u >> (8 * i));
  nxTransportReply(irwMsgID, 0, b, static_cast<std::size_t>(Stream.Size()));
}

// ---- Channel exits ----------------------------------------------------------------------------------------

namespace {

class TChannelExit;

// The process's exits, by handle (16 bits of slot, 16 of generation), and by serving session.
struct TExitTable {
  std::mutex Lock;
  struct Slot {
    std::uint16_t Generation = 1;
    Ref<TChannelExit> Exit;
  };
  std::vector<Slot> Slots;
  std::vector<std::uint32_t> Free;
  std::map<std::pair<TnxBaseCommandHandler*, std::uint32_t>, std::set<std::uint32_t>> BySession;
};
TExitTable& Exits() {
  static TExitTable* t = new TExitTable();  // exits may be closed while statics go
  return *t;
}
std::atomic<std::size_t> gExitCount{0};

class TChannelExit : public InxChannelExit {
public:
  TChannelExit(TnxBaseCommandHandler* aHandler, std::uint32_t aSession, Ref<InxChannelSink> aSink)
      : chHandler(aHandler), chSession(aSession), chChannelSink(std::move(aSink)), chTickCount(nxGetTickCount()) {
    chSinkID = chChannelSink->SinkID();
    gExitCount++;
  }
  ~TChannelExit() override { gExitCount--; }
  TGUID GetChannelID() override { return chChannelID; }
  TGUID GetServerID() override { return LocalServerID(); }
  bool IsConnected() override {
    std::lock_guard<std::mutex> g(chLock);
    return chChannelSink != nullptr;
  }
  TnxHResult Close() override {
    if (chClosed.exchange(true)) return nxS_OK;
    Ref<InxChannelExit> keep(this);
    {
      TExitTable& t = Exits();
      std::lock_guard<std::mutex> g(t.Lock);
      auto it = t.BySession.find({chHandler, chSession});
      if (it != t.BySession.end()) {
        it->second.erase(chHandle);
        if (it->second.empty()) t.BySession.erase(it);
      }
      std::uint32_t idx = (chHandle & 0xFFFF) - 1;
      if (idx < t.Slots.size() && t.Slots[idx].Exit.get() == this) {
        t.Slots[idx].Exit = nullptr;
        t.Slots[idx].Generation = static_cast<std::uint16_t>(t.Slots[idx].Generation % 0xFFFE + 1);
        t.Free.push_back(idx);
      }
    }
    Ref<InxChannelSink> sink;
    {
      std::lock_guard<std::mutex> g(chLock);
      sink = std::move(chChannelSink);
      chChannelSink = nullptr;
    }
    if (sink) sink->RemoveChannel(this);
    return nxS_OK;
  }
  TnxHResult DispatchRequest(TnxReader& aReader, TnxWriter& aWriter) {
    std::int32_t op = aReader.ReadInteger();
    if (op == 0) return Close();
    if (op != 1) return nxRPC_E_INVALID_DATAPACKET;
    Ref<InxChannelSink> sink;
    {
      std::lock_guard<std::mutex> g(chLock);
      sink = chChannelSink;
    }
    if (!sink) return nxRPC_E_DISCONNECTED;
    return sink->HandleRequest(this, aReader, aWriter);
  }

  TnxBaseCommandHandler* chHandler;
  std::uint32_t chSession;
  std::mutex chLock;
  Ref<InxChannelSink> chChannelSink;
  std::uint32_t chSinkID = 0;
  std::uint32_t chTickCount;
  std::uint32_t chHandle = 0;
  TGUID chChannelID;
  std::atomic<bool> chClosed{false};
};

void CloseSessionExits(TnxBaseCommandHandler* aHandler, std::uint32_t aSession) {
  std::vector<Ref<TChannelExit>> exits;
  {
    TExitTable& t = Exits();
    std::lock_guard<std::mutex> g(t.Lock);
    auto it = t.BySession.find({aHandler, aSession});
    if (it == t.BySession.end()) return;
    for (std::uint32_t h : it->second) {
      std::uint32_t idx = (h & 0xFFFF) - 1;
      if (idx < t.Slots.size() && t.Slots[idx].Exit) exits.push_back(t.Slots[idx].Exit);
    }
  }
  for (auto& e : exits) e->Close();
}

// ---- Channel entrances -------------------------------------------------------------------------------------

class TChannelEntrance : public InxChannelEntrance {
public:
  TChannelEntrance(Ref<InxSessionRequests> aSession, const TGUID& aServerID, const TGUID& aChannelID)
      : chSessionRequests(std::move(aSession)), chServerID(aServerID), chChannelID(aChannelID) {}
  ~TChannelEntrance() override {
    // The exit on the server is released; a session that is gone has closed it already.
    if (!chSessionRequests || chChannelID.IsNull() || !chSessionRequests->Connected()) return;
    try {
      TnxInterfacedRequestWriter w(&chServerID, chSessionRequests);
      w.WriteGuid(chServerID);
      w.WriteGuid(chChannelID);
      w.WriteInteger(std::int32_t(0));
      std::unique_ptr<TnxInterfacedReplyReader> reply;
      w.SendRequest(nxmsgRemotingChannelRequest, reply);
    } catch (...) {
    }
  }
  TGUID GetChannelID() override { return chChannelID; }
  TGUID GetServerID() override { return chServerID; }
  bool IsConnected() override { return chSessionRequests && chSessionRequests->Connected(); }
  TnxHResult CreateRequest(std::unique_ptr<TnxInterfacedRequestWriter>& aWriter) override {
    aWriter.reset();
    if (!IsConnected()) return nxRPC_E_DISCONNECTED;
    aWriter = std::make_unique<TnxInterfacedRequestWriter>(&chServerID, chSessionRequests);
    aWriter->WriteGuid(chServerID);
    aWriter->WriteGuid(chChannelID);
    aWriter->WriteInteger(std::int32_t(1));
    return nxS_OK;
  }
  TnxHResult ExecuteRequest(TnxInterfacedRequestWriter& aRequest,
                            std::unique_ptr<TnxInterfacedReplyReader>& aReply) override {
    if (!IsConnected()) return nxRPC_E_DISCONNECTED;
    return aRequest.SendRequest(nxmsgRemotingChannelRequest, aReply);
  }
  bool ExecuteDirect(TnxDirectCall& aCall, TnxHResult& aResult) override {
    if (!chSessionRequests || chServerID != LocalServerID() || !chSessionRequests->DirectCalls()) return false;
    if (!chSessionRequests->Connected()) {
      aResult = nxRPC_E_DISCONNECTED;
      return true;
    }
    aCall.ServerID = chServerID;
    aCall.ChannelID = chChannelID;
    aResult = SendDirectCall(*chSessionRequests, aCall);
    return true;
  }

private:
  Ref<InxSessionRequests> chSessionRequests;
  TGUID chServerID;
  TGUID chChannelID;
};

}  // namespace

TnxHResult CreateChannelEntrance(const Ref<InxSessionRequests>& aSession, const TGUID& aServerID,
                                 const TGUID& aChannelID, Ref<InxChannelEntrance>& aEntrance) {
  aEntrance = nullptr;
  if (!aSession) return nxE_INVALIDARG;
  aEntrance = Ref<InxChannelEntrance>(new TChannelEntrance(aSession, aServerID, aChannelID));
  return nxS_OK;
}

TnxHResult CreateChannelExit(TnxBaseCommandHandler* aHandler, std::uint32_t aSession,
                             const Ref<InxChannelSink>& aSink, Ref<InxChannelExit>& aExit) {
  aExit = nullptr;
  if (!aSink) return nxE_INVALIDARG;
  Ref<TChannelExit> e(new TChannelExit(aHandler, aSession, aSink));
  {
    TExitTable& t = Exits();
    std::lock_guard<std::mutex> g(t.Lock);
    std::uint32_t idx;
    if (!t.Free.empty()) {
      idx = t.Free.back();
      t.Free.pop_back();
    } else {
      if (t.Slots.size() >= 0xFFFE) return nxE_FAIL;
      idx = static_cast<std::uint32_t>(t.Slots.size());
      t.Slots.emplace_back();
    }
    t.Slots[idx].Exit = e;
    e->chHandle = (std::uint32_t(t.Slots[idx].Generation) << 16) | (idx + 1);
    e->chChannelID = nxGuidFromWords(e->chHandle, e->chSinkID, e->chTickCount,
                                     e->chHandle ^ e->chSinkID ^ e->chTickCount);
    t.BySession[{aHandler, aSession}].insert(e->chHandle);
  }
  aSink->AddChannel(e.get());
  aExit = Ref<InxChannelExit>(e.get());
  return nxS_OK;
}

namespace {
// The live exit a channel identifier names, or nullptr; under the exit table's lock, which the
// caller holds. The identifier's check word is checked first (InvalidHeader when it is wrong).
TChannelExit* LiveChannelExit(TExitTable& aTable, const TGUID& aChannelID, bool& aInvalidHeader) {
  std::uint32_t w[4];
  nxGuidWords(aChannelID, w);
  aInvalidHeader = w[3] != (w[0] ^ w[1] ^ w[2]);
  if (aInvalidHeader) return nullptr;
  std::uint32_t idx = (w[0] & 0xFFFF) - 1;
  if ((w[0] & 0xFFFF) == 0 || idx >= aTable.Slots.size()) return nullptr;
  TExitTable::Slot& s = aTable.Slots[idx];
  TChannelExit* e = s.Exit.get();
  if (!e || s.Generation != (w[0] >> 16) || e->chSinkID != w[1] || e->chTickCount != w[2] || e->chClosed.load())
    return nullptr;
  return e;
}

// The live exit of a channel as a result code; the caller holds the table's lock.
TnxHResult LockedChannelExit(TExitTable& aTable, const TGUID& aChannelID, TChannelExit*& aExit) {
  bool invalid = false;
  aExit = LiveChannelExit(aTable, aChannelID, invalid);
  if (invalid) return nxRPC_E_INVALID_HEADER;
  return aExit ? nxS_OK : nxRPC_E_DISCONNECTED;
}
}  // namespace

TnxHResult FindChannelExit(const TGUID& aChannelID, Ref<InxChannelExit>& aExit) {
  aExit = nullptr;
  TExitTable& t = Exits();
  std::lock_guard<std::mutex> g(t.Lock);
  TChannelExit* e = nullptr;
  const TnxHResult r = LockedChannelExit(t, aChannelID, e);
  if (r == nxS_OK) aExit = Ref<InxChannelExit>(e);
  return r;
}

namespace {
// FindChannelExit and the exit's sink under one lock, for the exit's own session only. A slot
// still holding a live exit means its Close has not got past the table yet, and the sink is
// cleared only after that: read under the table's lock it needs no lock of its own.
TnxHResult FindChannelSink(const TGUID& aChannelID, TnxBaseCommandHandler* aHandler, std::uint32_t aSession,
                           Ref<InxChannelSink>& aSink) {
  TExitTable& t = Exits();
  std::lock_guard<std::mutex> g(t.Lock);
  TChannelExit* e = nullptr;
  if (const TnxHResult r = LockedChannelExit(t, aChannelID, e); r != nxS_OK) return r;
  // A channel is served to the session it was opened for only.
  if (e->chHandler != aHandler || e->chSession != aSession) return nxRPC_E_DISCONNECTED;
  if (!e->chChannelSink) return nxRPC_E_DISCONNECTED;
  aSink = e->chChannelSink;
  return nxS_OK;
}
}  // namespace

std::size_t nxChannelExitCount() { return gExitCount.load(); }

// ---- Interface references ------------------------------------------------------------------------------------

TnxHResult ExportInterface(TnxBaseCommandHandler* aHandler, std::uint32_t aSession, const TGUID*, TnxWriter& aWriter,
                           const Ref<IInterface>& aInterface, const TGUID& aIID) {
  (void)aIID;
  if (!aInterface) {
    aWriter.WriteValue(vaNil);
    return nxS_OK;
  }
  Ref<InxClass> cls;
  TGUID classID = nxQuery<InxClass>(aInterface.get(), cls) >= 0 ? cls->GetClassID() : TGUID{};
  Ref<IInterface> identity;
  TnxHResult r = nxQueryInterface(aInterface.get(), IID_IInterface, identity);
  if (r < 0) return r;
  TGUID stubID;
  std::int32_t count = 0;
  Ref<InxClassStubFactoryRegistry> stubs = GetClassStubFactoryRegistry();
  r = stubs->GetClassStubIDs(classID, &stubID, 1, count);
  if (r < 0) return r;
  Ref<InxClassStub> stub;
  r = stubs->CreateClassStub(stubID, classID, identity, stub);
  if (r < 0) return r;
  Ref<InxChannelExit> exit;
  r = CreateChannelExit(aHandler, aSession, Ref<InxChannelSink>(stub.get()), exit);
  if (r < 0) {
    stub->ReleaseIfUnused();
    return r;
  }
  TnxRoutingPath path;
  stub->GetRoutingPath(path);
  aWriter.WriteGuid(classID);
  aWriter.WriteGuid(stubID);
  WriteRoutingPath(aWriter, path);
  aWriter.WriteGuid(exit->GetChannelID());
  return stub->WriteStubVersion(aWriter);
}

TnxHResult ImportInterface(const Ref<InxSessionRequests>& aSession, const TGUID*, TnxReader& aReader,
                           Ref<IInterface>& aInterface, const TGUID& aIID) {
  aInterface = nullptr;
  if (aReader.NextValue() == vaNil) {
    aReader.ReadValue();
    return nxS_OK;
  }
  TGUID classID = aReader.ReadGuid();
  TGUID stubID = aReader.ReadGuid();
  TnxRoutingPath path;
  ReadRoutingPath(aReader, path);
  TGUID channelID = aReader.ReadGuid();
  if (path.empty()) return nxRPC_E_INVALID_DATAPACKET;
  // The exporter is the last stub of the path: its process serves the channel.
  TGUID serverID = path.back().oiServerID;
  for (const TnxObjectIdentity& i : path) {
    if (i.oiServerID != LocalServerID()) continue;
    Ref<InxClassStub> stub;
    if (GetClassStubFactoryRegistry()->ResolveClassStub(stubID, i.oiInstanceID, stub) < 0) continue;
    Ref<IInterface> obj;
    if (stub->QueryObject(aIID, obj) < 0) continue;
    aReader.ReadInteger();  // the stub version: a local object needs no proxy
    aInterface = obj;
    // The exporter's channel is not needed: closed here when the exporter is this process, else
    // by its release request.
    if (!channelID.IsNull()) {
      Ref<InxChannelExit> exit;
      if (serverID == LocalServerID()) {
        if (FindChannelExit(channelID, exit) >= 0) exit->Close();
      } else if (aSession) {
        Ref<InxChannelEntrance> drop;
        CreateChannelEntrance(aSession, serverID, channelID, drop);
      }
    }
    return nxS_OK;
  }
  if (!aSession) return nxE_NOTIMPL;
  if (channelID.IsNull()) return nxRPC_E_INVALID_DATAPACKET;
  Ref<InxChannelEntrance> entrance;
  TnxHResult r = CreateChannelEntrance(aSession, serverID, channelID, entrance);
  if (r < 0) return r;
  Ref<InxClassProxy> proxy;
  r = GetClassProxyFactoryRegistry()->CreateClassProxy(nullptr, stubID, entrance, classID, path, aReader, proxy);
  if (r < 0) return r;
  return nxQueryInterface(proxy.get(), aIID, aInterface);
}

// ---- Serving the two messages ---------------------------------------------------------------------------------

namespace {

TnxHResult ServeChannelRequest(TnxInterfacedRequestReader& aReader, TnxInterfacedReplyWriter& aWriter,
                               TnxBaseCommandHandler* aHandler, std::uint32_t aSession) {
  TnxHResult r = aReader.ReadContext();
  if (r < 0) return r;
  if (aReader.ReadGuid() != LocalServerID()) return nxRPC_E_INVALID_DATAPACKET;
  Ref<InxChannelExit> exit;
  r = FindChannelExit(aReader.ReadGuid(), exit);
  if (r < 0) return r;
  // A channel is served to the session it was opened for only: a peer that learnt or guessed the
  // ID of another session's channel (another client's, or another server's callback) gets nothing.
  auto* e = static_cast<TChannelExit*>(exit.get());
  if (e->chHandler != aHandler || e->chSession != aSession) return nxRPC_E_DISCONNECTED;
  return e->DispatchRequest(aReader, aWriter);
}

// A creation by class (4608) or by a server object (aTarget: what reads the object's ID and the
// name path between the class proxy IDs and the class, and makes the instance).
using TCreateTarget = std::function<TnxHResult(TnxReader& aReader, const TGUID& aClassID, const TGUID& aIID,
                                               Ref<IInterface>& aObject)>;
TnxHResult ServeCreation(TnxInterfacedRequestReader& aReader, TnxInterfacedReplyWriter& aWriter,
                         TnxBaseCommandHandler* aHandler, std::uint32_t aSession, bool aWithID,
                         const TnxInstanceMaker* aMake) {
  TnxHResult r = aReader.ReadContext();
  if (r < 0) return r;
  std::uint32_t objectID = aWithID ? static_cast<std::uint32_t>(aReader.ReadInt64()) : 0;
  std::int32_t n = aReader.ReadInteger();
  if (n < 0 || n > nxMaxClassProxyIDs) return nxRPC_E_INVALID_DATAPACKET;
  std::vector<TGUID> candidates(static_cast<std::size_t>(n));
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(n) * 16 + 1);
  aReader.ReadBinary(raw.data(), n * 16);  // the block is there also when it is empty
  for (std::int32_t i = 0; i < n; ++i) candidates[static_cast<std::size_t>(i)] = nxGuidFromBytes(&raw[std::size_t(i) * 16]);
  std::string name = aMake ? aReader.ReadString() : std::string();
  TGUID classID = aReader.ReadGuid();
  TGUID iid = aReader.ReadGuid();
  aReader.ReadGuid();  // the client's server ID
  Ref<IInterface> obj;
  // By class, only what the process registered is created: an unknown class is CO_E_OBJNOTREG.
  r = aMake ? (*aMake)(objectID, name, classID, iid, obj) : GetClassFactoryRegistry()->CreateInstance(classID, nullptr, iid, obj);
  if (r < 0) return r;
  if (!obj) return nxE_NOINTERFACE;
  TGUID chosen;
  Ref<InxClassStubFactoryRegistry> stubs = GetClassStubFactoryRegistry();
  r = stubs->SelectClassStubID(classID, n ? candidates.data() : nullptr, n, chosen);
  if (r != nxS_OK) return r < 0 ? r : nxE_NOINTERFACE;
  Ref<IInterface> identity;
  r = nxQueryInterface(obj.get(), IID_IInterface, identity);
  if (r < 0) return r;
  Ref<InxClassStub> stub;
  r = stubs->CreateClassStub(chosen, classID, identity, stub);
  if (r < 0) return r;
  Ref<InxChannelExit> exit;
  r = CreateChannelExit(aHandler, aSession, Ref<InxChannelSink>(stub.get()), exit);
  if (r < 0) {
    stub->ReleaseIfUnused();
    return r;
  }
  TnxRoutingPath path;
  stub->GetRoutingPath(path);
  aWriter.WriteGuid(LocalServerID());
  aWriter.WriteGuid(exit->GetChannelID());
  aWriter.WriteGuid(chosen);
  WriteRoutingPath(aWriter, path);
  return stub->WriteStubVersion(aWriter);
}

TnxHResult ServeCreateInstance(TnxInterfacedRequestReader& aReader, TnxInterfacedReplyWriter& aWriter,
                               TnxBaseCommandHandler* aHandler, std::uint32_t aSession) {
  return ServeCreation(aReader, aWriter, aHandler, aSession, false, nullptr);
}

// A server object's instance is let go by the remote objects made of it when the object goes.
TnxHResult DisconnectObjectHook(IInterface* aObject) {
  if (!aObject) return nxE_INVALIDARG;
  return DisconnectRemoteObject(Ref<IInterface>(aObject));
}

// A direct call: what ServeChannelRequest checks, on the values as they are.
TnxHResult ServeDirectCall(TnxDirectCall& aCall, TnxBaseCommandHandler* aHandler, std::uint32_t aSession) {
  if (!aCall.Path || !aCall.Method || aCall.ServerID != LocalServerID()) return nxRPC_E_INVALID_DATAPACKET;
  Ref<TCallContext> own;
  TCallContext* context = EnterDirectCallContext(*aCall.Path, own);
  struct TRelease {
    TCallContext* Context;
    ~TRelease() { LeaveDirectCallContext(Context); }
  } release{context};
  Ref<InxChannelSink> sink;
  TnxHResult r = FindChannelSink(aCall.ChannelID, aHandler, aSession, sink);
  if (r < 0) return r;
  return sink->HandleDirect(aCall);
}

// The result of one remoting message, with its reply's bytes.
TnxHResult ServeRemoting(TnxBaseCommandHandler* aHandler, std::uint32_t aSession, const TnxDataMessage& aMessage,
                         TnxInterfacedReplyWriter& aWriter) {
  TnxInterfacedRequestReader reader(aMessage.dmData);
  if (aMessage.dmMsg == nxmsgRemotingCreateInstance) return ServeCreateInstance(reader, aWriter, aHandler, aSession);
  return ServeChannelRequest(reader, aWriter, aHandler, aSession);
}

bool RemotingMessageHook(TnxBaseCommandHandler* aHandler, const TnxDataMessage& aMessage) {
  if (aMessage.dmMsg != nxmsgRemotingCreateInstance && aMessage.dmMsg != nxmsgRemotingChannelRequest) return false;
  // A direct call comes only from this thread's own caller through the in-process transport: a
  // message of any other transport is read in its stream form, whatever it carries.
  if (aMessage.dmMsg == nxmsgRemotingChannelRequest && aMessage.dmData.empty() && tDirectCall &&
      nxServingInProcessMessage(aMessage)) {
    TnxDirectCall* call = std::exchange(tDirectCall, nullptr);
    call->Result = ServeDirectCall(*call, aHandler, aMessage.dmSessionID);
    call->Served = true;
    nxTransportReply(aMessage.dmMsg, 0, nullptr, 0);
    return true;
  }
  TnxInterfacedReplyWriter writer(aMessage.dmMsg, aHandler, aMessage.dmSessionID);
  // A malformed stream raises and is answered with its engine error by the transport.
  TnxHResult r = ServeRemoting(aHandler, aMessage.dmSessionID, aMessage, writer);
  writer.SendReply(r);
  return true;
}

}  // namespace

void nxInstallRemoting() {
  static std::once_flag once;
  std::call_once(once, [] {
    nxRegisterFrameworkFactories();
    nxInstallRegistryHooks();
    nxSetObjectDisconnectHook(&DisconnectObjectHook);
    nxSetRemotingHooks(TnxRemotingHooks{&RemotingMessageHook, &CloseSessionExits});
  });
}

bool nxServeRemotingMessage(TnxBaseCommandHandler* aHandler, std::uint32_t aSession, std::uint32_t aMsgID,
                            const std::vector<std::uint8_t>& aBody, TnxErrorCode& aError,
                            std::vector<std::uint8_t>& aReply) {
  aReply.clear();
  aError = 0;
  if (aMsgID != nxmsgRemotingCreateInstance && aMsgID != nxmsgRemotingChannelRequest) return false;
  nxInstallRemoting();
  TnxDataMessage m;
  m.dmMsg = aMsgID;
  m.dmSessionID = aSession;
  m.dmData = aBody;
  TnxReplySink sink = [&](std::uint32_t, TnxErrorCode aErr, const void* aData, std::size_t aLen, const std::string*) {
    aError = aErr;
    if (aLen) aReply.assign(static_cast<const std::uint8_t*>(aData), static_cast<const std::uint8_t*>(aData) + aLen);
  };
  nxServeMessage(aHandler, m, nxEngineVersion, &sink);
  return true;
}

std::vector<std::uint8_t> nxServeCreateInstanceFor(TnxBaseCommandHandler* aHandler, std::uint32_t aSession,
                                                   bool aWithID, const std::vector<std::uint8_t>& aBody,
                                                   const TnxInstanceMaker& aMake) {
  nxInstallRemoting();
  TnxInterfacedRequestReader reader(aBody);
  TnxInterfacedReplyWriter writer(0, aHandler, aSession);
  return writer.Finish(ServeCreation(reader, writer, aHandler, aSession, aWithID, &aMake));
}

// ---- The remoting client ---------------------------------------------------------------------------------------

TnxRemotingClient::TnxRemotingClient(TnxRemoteSession* aSession) {
  nxInstallRemoting();
  rcLink = Ref<TnxSessionRequestsLink>(new TnxSessionRequestsLink(aSession));
  rcSession = Ref<InxSessionRequests>(rcLink.get());
}

TnxRemotingClient::TnxRemotingClient(Ref<InxSessionRequests> aSession) : rcSession(std::move(aSession)) {
  nxInstallRemoting();
}

TnxRemotingClient::~TnxRemotingClient() {
  // The proxies made through it may outlive it, its session may not: they stop here.
  Disconnect();
  std::lock_guard<std::mutex> g(rcLock);
  if (rcIsolator) rcIsolator->ClearHost();
}

Ref<InxClassActivator> TnxRemotingClient::ClassActivator() {
  std::lock_guard<std::mutex> g(rcLock);
  if (!rcIsolator) rcIsolator = Ref<TnxClassActivatorIsolator>(new TnxClassActivatorIsolator(this));
  return Ref<InxClassActivator>(rcIsolator.get());
}

TnxHResult TnxClassActivatorIsolator::CreateInstance(const TGUID& aClassID, const Ref<IInterface>& aOuter,
                                                     const TGUID& aInterfaceID, Ref<IInterface>& aInterface) {
  aInterface = nullptr;
  std::shared_lock<std::shared_mutex> g(caiLock);
  if (!caiHost) return nxRPC_E_DISCONNECTED;
  return caiHost->CreateInstance(aClassID, aOuter, aInterfaceID, aInterface);
}

TnxHResult TnxClassActivatorIsolator::QueryInterface(const TGUID& aIID, Ref<IInterface>& aObj) {
  aObj = nullptr;
  if (aIID == InxClassActivator::IID || aIID == IID_IInterface) {
    aObj = Ref<IInterface>(static_cast<InxClassActivator*>(this));
    return nxS_OK;
  }
  std::shared_lock<std::shared_mutex> g(caiLock);
  // The host is handed out never: it is no counted object of the keeper's.
  return caiHost ? nxE_NOINTERFACE : nxRPC_E_DISCONNECTED;
}

void TnxClassActivatorIsolator::ClearHost() {
  std::unique_lock<std::shared_mutex> g(caiLock);
  caiHost = nullptr;
}

void TnxRemotingClient::Disconnect() {
  if (rcLink) rcLink->Disconnect();
}

namespace {

// The reply of a creation (either form): the server's and the channel's IDs, the class proxy the
// server chose, the routing path and what the class proxy reads.
TnxHResult SendCreation(TnxInterfacedRequestWriter& aRequest, std::uint32_t aMsgID,
                        const Ref<InxSessionRequests>& aSession, const TGUID& aClassID, const Ref<IInterface>& aOuter,
                        const TGUID& aInterfaceID, Ref<IInterface>& aInterface) {
  std::unique_ptr<TnxInterfacedReplyReader> reply;
  TnxHResult r = aRequest.SendRequest(aMsgID, reply);
  if (r < 0) return r;
  try {
    TGUID serverID = reply->ReadGuid();
    TGUID channelID = reply->ReadGuid();
    TGUID chosen = reply->ReadGuid();
    TnxRoutingPath path;
    ReadRoutingPath(*reply, path);
    reply->SetServerID(serverID);
    Ref<InxChannelEntrance> entrance;
    r = CreateChannelEntrance(aSession, serverID, channelID, entrance);
    if (r < 0) return r;
    Ref<InxClassProxy> proxy;
    r = GetClassProxyFactoryRegistry()->CreateClassProxy(aOuter, chosen, entrance, aClassID, path, *reply, proxy);
    if (r < 0) return r;
    return nxQueryInterface(proxy.get(), aInterfaceID, aInterface);
  } catch (const EReadError&) {
    return nxRPC_E_INVALID_DATAPACKET;
  }
}

// The class proxy IDs this process offers for a class, as the request carries them.
TnxHResult WriteClassProxyIDs(TnxWriter& aWriter, const TGUID& aClassID) {
  TGUID ids[nxMaxClassProxyIDs];
  std::int32_t n = 0;
  TnxHResult r = GetClassProxyFactoryRegistry()->GetClassProxyIDs(aClassID, ids, nxMaxClassProxyIDs, n);
  if (r < 0) return r;
  aWriter.WriteInteger(n);
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(n) * 16);
  for (std::int32_t i = 0; i < n; ++i) nxGuidToBytes(ids[i], &raw[std::size_t(i) * 16]);
  aWriter.WriteBinary(raw.data(), n * 16);
  return nxS_OK;
}

}  // namespace

TnxHResult TnxRemotingClient::CreateInstance(const TGUID& aClassID, const Ref<IInterface>& aOuter,
                                             const TGUID& aInterfaceID, Ref<IInterface>& aInterface) {
  aInterface = nullptr;
  if (!rcSession || !rcSession->Connected()) return nxRPC_E_DISCONNECTED;
  if (aOuter && aInterfaceID != IID_IInterface) return nxE_INVALIDARG;
  TnxInterfacedRequestWriter w(nullptr, rcSession);
  TnxHResult r = WriteClassProxyIDs(w, aClassID);
  if (r < 0) return r;
  w.WriteGuid(aClassID);
  w.WriteGuid(aInterfaceID);
  w.WriteGuid(LocalServerID());
  return SendCreation(w, nxmsgRemotingCreateInstance, rcSession, aClassID, aOuter, aInterfaceID, aInterface);
}

TnxHResult nxCreateRemoteInstanceFor(const Ref<InxSessionRequests>& aSession, std::uint32_t aMsgID,
                                     const std::uint32_t* aObjectID, const std::string& aName,
                                     const TGUID& aClassID, const TGUID& aInterfaceID, Ref<IInterface>& aInterface) {
  aInterface = nullptr;
  nxInstallRemoting();
  if (!aSession || !aSession->Connected()) return nxRPC_E_DISCONNECTED;
  TnxInterfacedRequestWriter w(nullptr, aSession);
  if (aObjectID) w.WriteInteger(static_cast<std::int64_t>(*aObjectID));
  TnxHResult r = WriteClassProxyIDs(w, aClassID);
  if (r < 0) return r;
  w.WriteString(aName);
  w.WriteGuid(aClassID);
  w.WriteGuid(aInterfaceID);
  w.WriteGuid(LocalServerID());
  return SendCreation(w, aMsgID, aSession, aClassID, nullptr, aInterfaceID, aInterface);
}

}  // namespace korvi
