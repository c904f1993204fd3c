#include "engine/remote/objects/nxroProxies.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <set>

#include "engine/base/nxllSync.h"

namespace korvi {

namespace {

std::atomic<std::size_t> gStubCount{0};
std::atomic<std::size_t> gProxyCount{0};
std::atomic<std::uint32_t> gStubHandles{0};
// Calls go in the positional form (the method by its position, no names written or compared)
// unless the named form is asked for.
std::atomic<std::int32_t> gInvokableProxyMax{nxInvokableDefaultCallVersion};
std::atomic<std::int32_t> gInvokableStubVersion{3};

bool SameTextNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Candidate stub IDs of a query: at most this many, and at least one.
constexpr std::int32_t kMaxCandidates = 128;

bool ReadCandidates(TnxReader& aReader, std::int32_t aCount, std::vector<TGUID>& aOut) {
  if (aCount < 1 || aCount > kMaxCandidates) return false;
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(aCount) * 16);
  aReader.ReadBinary(raw.data(), aCount * 16);
  aOut.resize(static_cast<std::size_t>(aCount));
  for (std::int32_t i = 0; i < aCount; ++i) aOut[std::size_t(i)] = nxGuidFromBytes(&raw[std::size_t(i) * 16]);
  return true;
}

void WriteCandidates(TnxWriter& aWriter, const TGUID* aIDs, std::int32_t aCount) {
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(aCount) * 16);
  for (std::int32_t i = 0; i < aCount; ++i) nxGuidToBytes(aIDs[i], &raw[std::size_t(i) * 16]);
  aWriter.WriteInteger(aCount);
  aWriter.WriteBinary(raw.data(), aCount * 16);
}

// ---- Class stubs ------------------------------------------------------------------------------------------

class TClassStubFactory;

class TClassStub : public InxClassStub {
public:
  TClassStub(TClassStubFactory* aFactory, const TGUID& aClassID, Ref<IInterface> aObject);
  ~TClassStub() override;

  // InxRoutingPath, InxChannelSink, InxClassStub.
  void GetRoutingPath(TnxRoutingPath& aPath) override { aPath = csPath; }
  void AddChannel(InxChannelExit* aChannel) override;
  void RemoveChannel(InxChannelExit* aChannel) override;
  TnxHResult HandleRequest(InxChannelExit* aChannel, TnxReader& aReader, TnxWriter& aWriter) override;
  TnxHResult HandleDirect(TnxDirectCall& aCall) override;
  std::uint32_t SinkID() override { return csHandle; }
  void DetachAllChannels() override;
  TnxHResult DisconnectObject() override;
  TnxHResult WriteStubVersion(TnxWriter& aWriter) override {
    aWriter.WriteInteger(StubVersion());
    return nxS_OK;
  }
  TnxHResult QueryObject(const TGUID& aIID, Ref<IInterface>& aObj) override {
    aObj = nullptr;
    Ref<IInterface> o = Object();
    if (!o) return nxCO_E_OBJNOTCONNECTED;
    return nxQueryInterface(o.get(), aIID, aObj);
  }
  void ReleaseIfUnused() override;

  std::int32_t StubVersion() const { return 1; }
  TGUID InstanceID() const {
    return nxGuidFromWords(csHandle, csIntfId, csTickCount, csHandle ^ csIntfId ^ csTickCount);
  }
  Ref<IInterface> Object() {
    std::lock_guard<std::mutex> g(csObjectLock);
    return csInterface;
  }
  bool Unused() {
    std::shared_lock<std::shared_mutex> g(csPortal);
    return csChannels.empty() && csPending == 0;
  }

  TClassStubFactory* csFactory;
  Ref<IInterface> csFactoryRef;
  TGUID csClassID;
  std::mutex csObjectLock;
  Ref<IInterface> csInterface;
  IInterface* csIntfPtr;
  std::uint32_t csIntfId;
  std::uint32_t csHandle;
  std::uint32_t csTickCount;
  std::atomic<bool> csDisconnected{false};
  std::atomic<std::int32_t> csInCallCount{0};
  // Counts a call in the stub for its whole length; the last call out of a disconnected stub lets
  // its object go.
  struct TInCall {
    TClassStub* s;
    explicit TInCall(TClassStub* S) : s(S) { s->csInCallCount++; }
    ~TInCall() {
      if (--s->csInCallCount == 0 && s->csDisconnected.load()) s->ReleaseObject();
    }
    TInCall(const TInCall&) = delete;
    TInCall& operator=(const TInCall&) = delete;
  };
  std::shared_mutex csPortal;
  std::map<InxChannelExit*, Ref<InxChannelExit>> csChannels;
  std::int32_t csPending = 0;  // exports between GetClassStub and their channel (under csPortal)
  // By interface ID and interface stub ID (their 32 bytes): looked up on every call.
  using TStubKey = std::array<std::uint8_t, 32>;
  static TStubKey KeyOf(const TGUID& aIID, const TGUID& aStubID) {
    TStubKey k;
    nxGuidToBytes(aIID, k.data());
    nxGuidToBytes(aStubID, k.data() + 16);
    return k;
  }
  std::map<TStubKey, Ref<InxInterfaceStub>> csStubs;
  TnxRoutingPath csPath;

private:
  TnxHResult HandleQueryInterface(TnxReader& aReader, TnxWriter& aWriter);
  TnxHResult HandleCall(InxChannelExit* aChannel, TnxReader& aReader, TnxWriter& aWriter);
  TnxHResult HandleMultiQueryInterface(TnxReader& aReader, TnxWriter& aWriter);
  // Steps 2 to 4 of a query: the chosen ID and the interface stub.
  TnxHResult StubFor(const TGUID& aIID, const std::vector<TGUID>& aCandidates, TGUID& aChosen,
                     Ref<InxInterfaceStub>& aStub);
  void ReleaseObject();
};

class TClassStubFactory : public InxClassStubFactory {
public:
  TnxHResult AcceptsClass(const TGUID&) override { return nxS_OK; }
  TnxHResult GetClassStub(const TGUID& aClassID, const Ref<IInterface>& aObject, Ref<InxClassStub>& aClassStub) override {
    aClassStub = nullptr;
    if (!aObject) return nxE_INVALIDARG;
    Ref<IInterface> identity;
    TnxHResult r = nxQueryInterface(aObject.get(), IID_IInterface, identity);
    if (r < 0) return r;
    std::lock_guard<std::mutex> g(shfPadlock);
    auto it = shfMapping.find(identity.get());
    Ref<TClassStub> stub;
    if (it != shfMapping.end()) {
      stub = it->second;
    } else {
      // Made under the padlock: an object never gets two stubs.
      stub = Ref<TClassStub>(new TClassStub(this, aClassID, identity));
      shfMapping[identity.get()] = stub;
      shfByHandle[stub->csHandle] = stub.get();
    }
    {
      std::unique_lock<std::shared_mutex> pg(stub->csPortal);
      stub->csPending++;
    }
    aClassStub = Ref<InxClassStub>(stub.get());
    return nxS_OK;
  }
  TnxHResult ResolveInstance(const TGUID& aInstanceID, Ref<InxClassStub>& aClassStub) override {
    aClassStub = nullptr;
    std::uint32_t w[4];
    nxGuidWords(aInstanceID, w);
    if (w[3] != (w[0] ^ w[1] ^ w[2])) return nxRPC_E_INVALID_OBJREF;
    std::lock_guard<std::mutex> g(shfPadlock);
    auto it = shfByHandle.find(w[0]);
    if (it == shfByHandle.end() || it->second->csIntfId != w[1] || it->second->csTickCount != w[2])
      return nxRPC_E_INVALID_OBJREF;
    aClassStub = Ref<InxClassStub>(it->second);
    return nxS_OK;
  }
  TnxHResult FindClassStub(const Ref<IInterface>& aObject, Ref<InxClassStub>& aClassStub) override {
    aClassStub = nullptr;
    if (!aObject) return nxE_INVALIDARG;
    Ref<IInterface> identity;
    TnxHResult r = nxQueryInterface(aObject.get(), IID_IInterface, identity);
    if (r < 0) return r;
    std::lock_guard<std::mutex> g(shfPadlock);
    auto it = shfMapping.find(identity.get());
    if (it == shfMapping.end()) return nxCO_E_OBJNOTREG;
    aClassStub = Ref<InxClassStub>(it->second.get());
    return nxS_OK;
  }
  // A stub that no channel leads to and no export waits for leaves the factory (and is freed with
  // its last reference).
  void DropIfUnused(TClassStub* aStub) {
    Ref<TClassStub> last;
    {
      std::lock_guard<std::mutex> g(shfPadlock);
      if (!aStub->Unused()) return;
      auto it = shfMapping.find(aStub->csIntfPtr);
      if (it == shfMapping.end() || it->second.get() != aStub) return;
      last = std::move(it->second);
      shfMapping.erase(it);
      shfByHandle.erase(aStub->csHandle);
      aStub->csTickCount = 0;  // its instance ID no longer resolves
    }
    // The reference goes after the padlock: the stub's end frees its served object.
    last = nullptr;
  }

  std::mutex shfPadlock;
  std::map<IInterface*, Ref<TClassStub>> shfMapping;
  std::map<std::uint32_t, TClassStub*> shfByHandle;
};

TClassStub::TClassStub(TClassStubFactory* aFactory, const TGUID& aClassID, Ref<IInterface> aObject)
    : csFactory(aFactory), csFactoryRef(aFactory), csClassID(aClassID), csInterface(std::move(aObject)) {
  csIntfPtr = csInterface.get();
  auto p = reinterpret_cast<std::uintptr_t>(csIntfPtr);
  csIntfId = static_cast<std::uint32_t>(p ^ (p >> 32));
  csHandle = ++gStubHandles;
  csTickCount = nxGetTickCount() | 1;  // never 0: 0 marks a stub that is going
  Ref<InxRoutingPath> rp;
  if (nxQuery<InxRoutingPath>(csIntfPtr, rp) >= 0) rp->GetRoutingPath(csPath);
  csPath.push_back(TnxObjectIdentity{LocalServerID(), InstanceID()});
  gStubCount++;
}

TClassStub::~TClassStub() { gStubCount--; }

void TClassStub::AddChannel(InxChannelExit* aChannel) {
  std::unique_lock<std::shared_mutex> g(csPortal);
  csChannels[aChannel] = Ref<InxChannelExit>(aChannel);
  if (csPending > 0) csPending--;
}

void TClassStub::RemoveChannel(InxChannelExit* aChannel) {
  Ref<InxChannelExit> gone;
  {
    std::unique_lock<std::shared_mutex> g(csPortal);
    auto it = csChannels.find(aChannel);
    if (it == csChannels.end()) return;
    gone = std::move(it->second);
    csChannels.erase(it);
  }
  Ref<InxClassStub> keep(this);
  csFactory->DropIfUnused(this);
}

void TClassStub::ReleaseIfUnused() {
  {
    std::unique_lock<std::shared_mutex> g(csPortal);
    if (csPending > 0) csPending--;
  }
  Ref<InxClassStub> keep(this);
  csFactory->DropIfUnused(this);
}

void TClassStub::DetachAllChannels() {
  while (true) {
    Ref<InxChannelExit> last;
    {
      std::shared_lock<std::shared_mutex> g(csPortal);
      if (csChannels.empty()) return;
      last = std::prev(csChannels.end())->second;
    }
    last->Close();  // removes itself through RemoveChannel
  }
}

void TClassStub::ReleaseObject() {
  Ref<IInterface> obj;
  {
    std::lock_guard<std::mutex> g(csObjectLock);
    obj = std::move(csInterface);
    csInterface = nullptr;
  }
  if (!obj) return;
  Ref<InxClassStub> keep(this);
  DetachAllChannels();
  std::map<TStubKey, Ref<InxInterfaceStub>> stubs;
  {
    std::unique_lock<std::shared_mutex> g(csPortal);
    stubs.swap(csStubs);
  }
  stubs.clear();
  obj = nullptr;
}

TnxHResult TClassStub::DisconnectObject() {
  Ref<InxClassStub> keep(this);
  csInCallCount++;
  csDisconnected = true;
  if (--csInCallCount == 0) ReleaseObject();
  return nxS_OK;
}

TnxHResult TClassStub::HandleRequest(InxChannelExit* aChannel, TnxReader& aReader, TnxWriter& aWriter) {
  Ref<InxClassStub> keep(this);
  TInCall inCall(this);
  if (csDisconnected.load()) return nxCO_E_OBJNOTCONNECTED;
  if (aReader.ReadInteger() > StubVersion()) return nxRPC_E_INVALID_DATAPACKET;
  TnxObjectIdentity target;
  ReadObjectIdentity(aReader, target);
  if (!(target == csPath.back())) return nxRPC_E_INVALID_DATAPACKET;
  switch (aReader.ReadInteger()) {
    case 0: return HandleQueryInterface(aReader, aWriter);
    case 1: return HandleCall(aChannel, aReader, aWriter);
    case 2: return HandleMultiQueryInterface(aReader, aWriter);
    default: return nxRPC_E_INVALID_DATAPACKET;
  }
}

TnxHResult TClassStub::HandleDirect(TnxDirectCall& aCall) {
  // The caller holds the stub for the call.
  TInCall inCall(this);
  if (csDisconnected.load()) return nxCO_E_OBJNOTCONNECTED;
  if (aCall.ClassStubVersion > StubVersion()) return nxRPC_E_INVALID_DATAPACKET;
  if (!(aCall.Target == csPath.back())) return nxRPC_E_INVALID_DATAPACKET;
  // Interface stubs leave the map only when the object is released, which waits for the calls
  // in progress (this one counted): the stub outlives the call without a reference of its own.
  // A thread remembers the stub of its last direct call: a class stub is known by its address and
  // handle together (a handle is not given again while its stub lives), and stays connected while
  // the call is counted, so the remembered interface stub is still in its map.
  struct TLastStub {
    const TClassStub* Owner = nullptr;
    std::uint32_t Handle = 0;
    TGUID InterfaceID, StubID;
    InxInterfaceStub* Stub = nullptr;
  };
  thread_local TLastStub last;
  InxInterfaceStub* stub = nullptr;
  if (last.Owner == this && last.Handle == csHandle && last.InterfaceID == aCall.InterfaceID &&
      last.StubID == aCall.StubID) {
    stub = last.Stub;
  } else {
    {
      std::shared_lock<std::shared_mutex> g(csPortal);
      auto it = csStubs.find(KeyOf(aCall.InterfaceID, aCall.StubID));
      if (it != csStubs.end()) stub = it->second.get();
    }
    if (!stub) return nxRPC_E_INVALID_DATAPACKET;
    last = TLastStub{this, csHandle, aCall.InterfaceID, aCall.StubID, stub};
  }
  return stub->InvokeDirect(aCall);
}

TnxHResult TClassStub::StubFor(const TGUID& aIID, const std::vector<TGUID>& aCandidates, TGUID& aChosen,
                               Ref<InxInterfaceStub>& aStub) {
  Ref<InxInterfaceStubFactoryRegistry> reg = GetInterfaceStubFactoryRegistry();
  TnxHResult r = reg->SelectInterfaceStubID(csClassID, aIID, aCandidates.data(),
                                            static_cast<std::int32_t>(aCandidates.size()), aChosen);
  if (r != nxS_OK) return r < 0 ? r : nxE_NOINTERFACE;
  Ref<IInterface> intf;
  r = QueryObject(aIID, intf);
  if (r < 0) return r;
  TStubKey key = KeyOf(aIID, aChosen);
  std::unique_lock<std::shared_mutex> g(csPortal);
  auto it = csStubs.find(key);
  if (it != csStubs.end()) {
    aStub = it->second;
    return nxS_OK;
  }
  r = reg->CreateInterfaceStub(aChosen, csClassID, aIID, intf, aStub);
  if (r < 0) return r;
  csStubs[key] = aStub;
  return nxS_OK;
}

TnxHResult TClassStub::HandleQueryInterface(TnxReader& aReader, TnxWriter& aWriter) {
  TGUID iid = aReader.ReadGuid();
  std::int32_t n = aReader.ReadInteger();
  if (n < 1) return nxE_NOINTERFACE;
  std::vector<TGUID> candidates;
  if (!ReadCandidates(aReader, n, candidates)) return nxRPC_E_INVALID_DATAPACKET;
  TGUID chosen;
  Ref<InxInterfaceStub> stub;
  TnxHResult r = StubFor(iid, candidates, chosen, stub);
  if (r < 0) return r;
  aWriter.WriteGuid(chosen);
  return stub->WriteStubVersion(aWriter);
}

TnxHResult TClassStub::HandleCall(InxChannelExit* aChannel, TnxReader& aReader, TnxWriter& aWriter) {
  TGUID iid = aReader.ReadGuid();
  TGUID stubID = aReader.ReadGuid();
  Ref<InxInterfaceStub> stub;
  {
    std::shared_lock<std::shared_mutex> g(csPortal);
    auto it = csStubs.find(KeyOf(iid, stubID));
    if (it != csStubs.end()) stub = it->second;
  }
  if (!stub) return nxRPC_E_INVALID_DATAPACKET;
  return stub->InvokeCall(aChannel, this, aWriter, aReader);
}

TnxHResult TClassStub::HandleMultiQueryInterface(TnxReader& aReader, TnxWriter& aWriter) {
  aReader.ReadListBegin();
  bool someOK = false, someFailed = false;
  std::int32_t entries = 0;
  while (!aReader.EndOfList()) {
    if (++entries > kMaxCandidates) return nxRPC_E_INVALID_DATAPACKET;
    TGUID iid = aReader.ReadGuid();
    std::int32_t n = aReader.ReadInteger();
    TnxHResult r = nxS_OK;
    std::vector<TGUID> candidates;
    TGUID chosen;
    Ref<InxInterfaceStub> stub;
    if (n < 1) r = nxE_NOINTERFACE;
    else if (!ReadCandidates(aReader, n, candidates)) return nxRPC_E_INVALID_DATAPACKET;
    else r = StubFor(iid, candidates, chosen, stub);
    aWriter.WriteInteger(r);
    if (r < 0) {
      someFailed = true;
      continue;
    }
    someOK = true;
    aWriter.WriteGuid(chosen);
    TnxHResult v = stub->WriteStubVersion(aWriter);
    if (v < 0) return v;
  }
  aReader.ReadListEnd();
  if (!someOK) return nxE_NOINTERFACE;
  return someFailed ? nxS_FALSE : nxS_OK;
}

// ---- Class proxies ------------------------------------------------------------------------------------------

class TClassProxyFactory;
class TClassProxy;
// What each face a client holds keeps: the class proxy, counted as in use (shared proxies are found
// again only while they are in use).
Ref<IInterface> NewProxyUse(TClassProxyFactory* aFactory, TClassProxy* aProxy);

class TClassProxy : public InxClassProxy, public InxClass, public IMultiQI, public InxUnknown {
public:
  TClassProxy(TClassProxyFactory* aFactory, const TGUID& aClassStubID, const Ref<InxChannelEntrance>& aChannel,
              const TGUID& aClassID, const TnxRoutingPath& aPath, std::int32_t aStubVersion, Ref<IInterface> aOuter,
              std::string aRegString)
      : cpFactory(aFactory), cpClassStubID(aClassStubID), cpClassStubVersion(aStubVersion), cpChannel(aChannel),
        cpClassID(aClassID), cpPath(aPath), cpOuter(std::move(aOuter)), cpRegString(std::move(aRegString)) {
    gProxyCount++;
  }
  ~TClassProxy() override {
    // The interface proxies go first, then the channel (whose end releases the server's exit).
    cpProxies.clear();
    cpChannel = nullptr;
    gProxyCount--;
  }

  void GetRoutingPath(TnxRoutingPath& aPath) override { aPath = cpPath; }
  TGUID GetClassID() override { return cpClassID; }
  TGUID ClassStubID() override { return cpClassStubID; }
  TnxHResult NotifyReuse(const Ref<InxChannelEntrance>&, const TnxRoutingPath&) override { return nxS_OK; }

  void WriteHeader(TnxWriter& aWriter, std::int32_t aKind) {
    aWriter.WriteInteger(std::min<std::int32_t>(1, cpClassStubVersion));
    WriteObjectIdentity(aWriter, cpPath.back());
    aWriter.WriteInteger(aKind);
  }
  TnxHResult CreateRequest(std::unique_ptr<TnxInterfacedRequestWriter>& aWriter) override {
    TnxHResult r = cpChannel->CreateRequest(aWriter);
    if (r < 0) return r;
    WriteHeader(*aWriter, 1);
    return nxS_OK;
  }
  TnxHResult ExecuteRequest(TnxInterfacedRequestWriter& aWriter,
                            std::unique_ptr<TnxInterfacedReplyReader>& aReader) override {
    return cpChannel->ExecuteRequest(aWriter, aReader);
  }
  bool ExecuteDirect(TnxDirectCall& aCall, TnxHResult& aResult) override {
    aCall.ClassStubVersion = std::min<std::int32_t>(1, cpClassStubVersion);
    aCall.Target = cpPath.back();
    return cpChannel->ExecuteDirect(aCall, aResult);
  }

  TnxHResult QueryInterface(const TGUID& aIID, Ref<IInterface>& aObj) override {
    aObj = nullptr;
    if (OwnInterface(aIID)) {
      aObj = Ref<IInterface>(static_cast<InxClassProxy*>(this));
      return nxS_OK;
    }
    std::string key = nxGuidText(aIID);
    // Held across the round trip: an interface is fetched from the server once.
    std::lock_guard<std::mutex> g(cpPortal);
    auto it = cpProxies.find(key);
    if (it != cpProxies.end()) return it->second->ClientFace(NewProxyUse(cpFactory, this), aObj);
    TGUID ids[kMaxCandidates];
    std::int32_t n = 0;
    TnxHResult r = GetInterfaceProxyFactoryRegistry()->GetInterfaceProxyIDs(cpClassID, aIID, ids, kMaxCandidates, n);
    if (r != nxS_OK) return r < 0 ? r : nxE_NOINTERFACE;
    std::unique_ptr<TnxInterfacedRequestWriter> w;
    r = cpChannel->CreateRequest(w);
    if (r < 0) return r;
    WriteHeader(*w, 0);
    w->WriteGuid(aIID);
    WriteCandidates(*w, ids, n);
    std::unique_ptr<TnxInterfacedReplyReader> reply;
    r = cpChannel->ExecuteRequest(*w, reply);
    if (r != nxS_OK) return r < 0 ? r : nxE_NOINTERFACE;
    Ref<InxInterfaceProxy> proxy;
    try {
      TGUID chosen = reply->ReadGuid();
      r = GetInterfaceProxyFactoryRegistry()->CreateInterfaceProxy(chosen, cpClassID, aIID, this, *reply, proxy);
    } catch (const EReadError&) {
      r = nxRPC_E_INVALID_DATAPACKET;
    }
    if (r < 0) return r;
    r = proxy->ClientFace(NewProxyUse(cpFactory, this), aObj);
    if (r < 0) return r;
    cpProxies[key] = proxy;
    return nxS_OK;
  }

  static bool OwnInterface(const TGUID& aIID) {
    return aIID == IID_IInterface || aIID == InxClass::IID || aIID == InxClassProxy::IID ||
           aIID == InxRoutingPath::IID || aIID == IMultiQI::IID;
  }

  TnxHResult QueryMultipleInterfaces(std::uint32_t aCount, TnxMultiQI* aEntries) override {
    bool someOK = false, someFailed = false;
    std::vector<std::uint32_t> pending;
    auto settle = [&](TnxMultiQI& e, TnxHResult r) {
      e.Result = r;
      (r < 0 ? someFailed : someOK) = true;
    };
    for (std::uint32_t i = 0; i < aCount; ++i) {
      TnxMultiQI& e = aEntries[i];
      if (e.Itf) continue;
      if (!e.IID) settle(e, nxE_INVALIDARG);
      else if (OwnInterface(*e.IID)) settle(e, QueryInterface(*e.IID, e.Itf));
      else pending.push_back(i);
    }
    std::lock_guard<std::mutex> g(cpPortal);
    std::vector<std::uint32_t> remote;
    std::unique_ptr<TnxInterfacedRequestWriter> w;
    for (std::uint32_t i : pending) {
      TnxMultiQI& e = aEntries[i];
      auto it = cpProxies.find(nxGuidText(*e.IID));
      if (it != cpProxies.end()) {
        settle(e, it->second->ClientFace(NewProxyUse(cpFactory, this), e.Itf));
        continue;
      }
      TGUID ids[kMaxCandidates];
      std::int32_t n = 0;
      TnxHResult r = GetInterfaceProxyFactoryRegistry()->GetInterfaceProxyIDs(cpClassID, *e.IID, ids, kMaxCandidates, n);
      if (r != nxS_OK) {
        settle(e, r < 0 ? r : nxE_NOINTERFACE);
        continue;
      }
      if (!w) {
        r = cpChannel->CreateRequest(w);
        if (r < 0) {
          settle(e, r);
          continue;
        }
        WriteHeader(*w, 2);
        w->WriteListBegin();
      }
      w->WriteGuid(*e.IID);
      WriteCandidates(*w, ids, n);
      remote.push_back(i);
    }
    if (w) {
      w->WriteListEnd();
      std::unique_ptr<TnxInterfacedReplyReader> reply;
      TnxHResult r = cpChannel->ExecuteRequest(*w, reply);
      std::size_t k = 0;
      try {
        for (; r >= 0 && k < remote.size(); ++k) {
          TnxMultiQI& e = aEntries[remote[k]];
          TnxHResult er = reply->ReadInteger();
          if (er < 0) {
            settle(e, er);
            continue;
          }
          TGUID chosen = reply->ReadGuid();
          Ref<InxInterfaceProxy> proxy;
          TnxHResult cr =
              GetInterfaceProxyFactoryRegistry()->CreateInterfaceProxy(chosen, cpClassID, *e.IID, this, *reply, proxy);
          if (cr < 0) {
            r = cr;  // this and every later entry
            break;
          }
          TnxHResult fr = proxy->ClientFace(NewProxyUse(cpFactory, this), e.Itf);
          settle(e, fr);
          if (fr >= 0) cpProxies[nxGuidText(*e.IID)] = proxy;
        }
      } catch (const EReadError&) {
        r = nxRPC_E_INVALID_DATAPACKET;
      }
      for (; r < 0 && k < remote.size(); ++k) settle(aEntries[remote[k]], r);
    }
    if (!someOK) return nxE_NOINTERFACE;
    return someFailed ? nxS_FALSE : nxS_OK;
  }

  TClassProxyFactory* cpFactory;
  std::int32_t cpUsers = 0;  // faces in use (under the factory's padlock)

private:
  TGUID cpClassStubID;
  std::int32_t cpClassStubVersion;
  Ref<InxChannelEntrance> cpChannel;
  TGUID cpClassID;
  TnxRoutingPath cpPath;
  Ref<IInterface> cpOuter;

public:
  const std::string cpRegString;  // its key in the factory's mapping; empty: never shared

private:
  std::mutex cpPortal;
  std::map<std::string, Ref<InxInterfaceProxy>> cpProxies;
};

class TClassProxyFactory : public InxClassProxyFactory {
public:
  TnxHResult AcceptsClass(const TGUID&) override { return nxS_OK; }
  TnxHResult GetClassProxy(const Ref<IInterface>& aOuter, const Ref<InxChannelEntrance>& aChannel,
                           const TGUID& aClassID, const TnxRoutingPath& aPath, TnxReader& aReader,
                           Ref<InxClassProxy>& aClassProxy) override {
    aClassProxy = nullptr;
    if (!aChannel || aPath.empty()) return nxE_INVALIDARG;
    std::int32_t version;
    try {
      version = aReader.ReadInteger();
    } catch (const EReadError&) {
      return nxRPC_E_INVALID_DATAPACKET;
    }
    // Every path that leads to the same object starts at the same stub: one proxy for them all.
    std::string key;
    if (!aOuter) {
      key = nxGuidText(aPath[0].oiInstanceID) + nxGuidText(aPath[0].oiServerID);
      std::lock_guard<std::mutex> g(cpfPadlock);
      auto it = cpfMapping.find(key);
      if (it != cpfMapping.end()) {
        // In use, so alive: the faces that use it hold it and leave only under the padlock.
        aClassProxy = Ref<InxClassProxy>(it->second);
        return aClassProxy->NotifyReuse(aChannel, aPath);
      }
    }
    aClassProxy = Ref<InxClassProxy>(
        new TClassProxy(this, nxClassPairID, aChannel, aClassID, aPath, version, aOuter, std::move(key)));
    return nxS_OK;
  }
  void AddUse(TClassProxy* aProxy) {
    std::lock_guard<std::mutex> g(cpfPadlock);
    if (aProxy->cpUsers++ == 0 && !aProxy->cpRegString.empty()) cpfMapping.emplace(aProxy->cpRegString, aProxy);
  }
  void DropUse(TClassProxy* aProxy) {
    std::lock_guard<std::mutex> g(cpfPadlock);
    if (--aProxy->cpUsers > 0 || aProxy->cpRegString.empty()) return;
    auto it = cpfMapping.find(aProxy->cpRegString);
    if (it != cpfMapping.end() && it->second == aProxy) cpfMapping.erase(it);
  }

private:
  std::mutex cpfPadlock;
  std::map<std::string, TClassProxy*> cpfMapping;
};

class TProxyUse : public virtual IInterface {
public:
  TProxyUse(TClassProxyFactory* aFactory, TClassProxy* aProxy) : puFactory(aFactory), puProxy(aProxy) {
    puFactory->AddUse(aProxy);
  }
  ~TProxyUse() override { puFactory->DropUse(puProxy.get()); }

private:
  TClassProxyFactory* puFactory;  // lives as long as the process's registry
  Ref<TClassProxy> puProxy;
};

Ref<IInterface> NewProxyUse(TClassProxyFactory* aFactory, TClassProxy* aProxy) {
  return Ref<IInterface>(new TProxyUse(aFactory, aProxy));
}

}  // namespace

// ---- Interface proxies and stubs ----------------------------------------------------------------------------

TnxInterfaceProxy::TnxInterfaceProxy(const TGUID& aClassID, const TGUID& aInterfaceID, const TGUID& aStubID,
                                     InxClassProxy* aClassProxy, TnxReader& aReader, TnxHResult& aResult)
    : pxClassID(aClassID), pxInterfaceID(aInterfaceID), pxStubID(aStubID), pxClassProxy(aClassProxy) {
  aResult = nxS_OK;
  try {
    pxStubVersion = aReader.ReadInteger();
  } catch (const EReadError&) {
    aResult = nxRPC_E_INVALID_DATAPACKET;
  }
}

TnxHResult TnxInterfaceProxy::BeginCall(std::uint8_t aCallKind, std::int32_t& aVersion,
                                        std::unique_ptr<TnxInterfacedRequestWriter>& aWriter) {
  TnxHResult r = pxClassProxy->CreateRequest(aWriter);
  if (r < 0) return r;
  aWriter->WriteGuid(pxInterfaceID);
  aWriter->WriteGuid(pxStubID);
  aVersion = std::min(MaxCallVersion(), pxStubVersion);
  aWriter->WriteInteger(aVersion);
  aWriter->WriteInteger(std::int32_t(aCallKind));
  return nxS_OK;
}

TnxHResult TnxInterfaceProxy::ExecuteCall(TnxInterfacedRequestWriter& aWriter,
                                          std::unique_ptr<TnxInterfacedReplyReader>& aReader) {
  return pxClassProxy->ExecuteRequest(aWriter, aReader);
}

TnxInterfaceStub::TnxInterfaceStub(const TGUID& aClassID, const TGUID& aInterfaceID, Ref<IInterface> aInterface)
    : stClassID(aClassID), stInterfaceID(aInterfaceID), stInterface(std::move(aInterface)) {}

TnxHResult TnxInterfaceStub::InvokeCall(InxChannelExit* aChannel, InxClassStub* aClassStub, TnxWriter& aWriter,
                                        TnxReader& aReader) {
  std::int32_t version = aReader.ReadInteger();
  if (version < MinCallVersion()) return nxRPC_E_VERSION_MISMATCH;
  if (aReader.ReadInteger() != 0) return nxRPC_E_INVALIDMETHOD;
  std::int32_t method = aReader.ReadInteger();
  return DispatchCall(aChannel, aClassStub, aWriter, aReader, method, version);
}

TnxHResult TnxInterfaceStub::WriteStubVersion(TnxWriter& aWriter) {
  aWriter.WriteInteger(StubVersion());
  return nxS_OK;
}

TnxHResult TnxInterfaceStub::DispatchCall(InxChannelExit*, InxClassStub*, TnxWriter&, TnxReader&, std::int32_t,
                                          std::int32_t) {
  return nxE_NOTIMPL;
}

namespace {

// Every face a client holds of an interface proxy answers the remote object's other interfaces
// through its class proxy, which it keeps alive.
TnxHResult AskClassProxy(InxClassProxy* aClassProxy, const TGUID& aIID, Ref<IInterface>& aObj) {
  return nxQueryInterface(aClassProxy, aIID, aObj);
}

// ---- The class activator pair -----------------------------------------------------------------------------

class TActivatorProxy;

class TActivatorFace : public InxClassActivator, public InxUnknown {
public:
  TActivatorFace(Ref<IInterface> aKeep, TActivatorProxy* aProxy, InxClassProxy* aClassProxy)
      : afKeep(std::move(aKeep)), afProxy(aProxy), afClassProxy(aClassProxy) {}
  TnxHResult CreateInstance(const TGUID& aClassID, const Ref<IInterface>& aOuter, const TGUID& aInterfaceID,
                            Ref<IInterface>& aInterface) override;
  TnxHResult QueryInterface(const TGUID& aIID, Ref<IInterface>& aObj) override {
    if (aIID == InxClassActivator::IID) {
      aObj = Ref<IInterface>(static_cast<InxClassActivator*>(this));
      return nxS_OK;
    }
    return AskClassProxy(afClassProxy, aIID, aObj);
  }

private:
  Ref<IInterface> afKeep;
  TActivatorProxy* afProxy;
  InxClassProxy* afClassProxy;
};

class TActivatorProxy : public TnxInterfaceProxy {
public:
  using TnxInterfaceProxy::TnxInterfaceProxy;
  TnxHResult ClientFace(const Ref<IInterface>& aKeepAlive, Ref<IInterface>& aFace) override {
    aFace = Ref<IInterface>(static_cast<InxClassActivator*>(new TActivatorFace(aKeepAlive, this, pxClassProxy)));
    return nxS_OK;
  }
  TnxHResult Create(const TGUID& aClassID, const Ref<IInterface>& aOuter, const TGUID& aInterfaceID,
                    Ref<IInterface>& aInterface) {
    aInterface = nullptr;
    std::int32_t version;
    std::unique_ptr<TnxInterfacedRequestWriter> w;
    TnxHResult r = BeginCall(0, version, w);
    if (r != 0) return r;
    w->WriteInteger(std::int32_t(4));
    w->WriteGuid(aClassID);
    w->WriteBoolean(aOuter != nullptr);
    if (aOuter) {
      r = w->WriteInterface(IID_IInterface, aOuter);
      if (r < 0) return r;
    }
    w->WriteGuid(aInterfaceID);
    std::unique_ptr<TnxInterfacedReplyReader> reply;
    r = ExecuteCall(*w, reply);
    if (r < 0) return r;
    try {
      return reply->ReadInterface(aInterfaceID, aInterface);
    } catch (const EReadError&) {
      return nxRPC_E_INVALID_DATAPACKET;
    }
  }
};

TnxHResult TActivatorFace::CreateInstance(const TGUID& aClassID, const Ref<IInterface>& aOuter,
                                          const TGUID& aInterfaceID, Ref<IInterface>& aInterface) {
  return afProxy->Create(aClassID, aOuter, aInterfaceID, aInterface);
}

class TActivatorStub : public TnxInterfaceStub {
public:
  using TnxInterfaceStub::TnxInterfaceStub;
  TnxHResult DispatchCall(InxChannelExit*, InxClassStub*, TnxWriter& aWriter, TnxReader& aReader,
                          std::int32_t aMethodIndex, std::int32_t) override {
    if (aMethodIndex != 4) return nxRPC_E_INVALIDMETHOD;
    TGUID classID = aReader.ReadGuid();
    Ref<IInterface> outer;
    if (aReader.ReadBoolean()) {
      auto* ir = dynamic_cast<InxInterfaceReader*>(&aReader);
      if (!ir) return nxRPC_E_INVALID_PARAMETER;
      TnxHResult r = ir->ReadInterface(IID_IInterface, outer);
      if (r < 0) return r;
    }
    TGUID iid = aReader.ReadGuid();
    auto* activator = dynamic_cast<InxClassActivator*>(stInterface.get());
    if (!activator) return nxE_NOINTERFACE;
    Ref<IInterface> obj;
    TnxHResult r = activator->CreateInstance(classID, outer, iid, obj);
    if (r < 0) return r;
    auto* iw = dynamic_cast<InxInterfaceWriter*>(&aWriter);
    if (!iw) return nxRPC_E_INVALID_PARAMETER;
    return iw->WriteInterface(iid, obj);
  }
};

// ---- The invokable pair -------------------------------------------------------------------------------------

class TInvokableProxy : public TnxInterfaceProxy, public InxInvokeDispatcher, public InxUnknown {
public:
  using TnxInterfaceProxy::TnxInterfaceProxy;
  std::int32_t MaxCallVersion() override { return gInvokableProxyMax.load(); }
  std::int32_t MinStubVersion() override { return 1; }
  TnxHResult ClientFace(const Ref<IInterface>& aKeepAlive, Ref<IInterface>& aFace) override {
    aFace = nullptr;
    Ref<InxInvokeStub> stub;
    TnxHResult r = GetInvokeRegistry()->CreateStub(pxInterfaceID, Ref<InxInvokeDispatcher>(this), stub);
    if (r < 0) return r;
    stub->SetKeepAlive(aKeepAlive);
    aFace = stub->Interface();
    return nxS_OK;
  }
  TnxHResult QueryInterface(const TGUID& aIID, Ref<IInterface>& aObj) override {
    return AskClassProxy(pxClassProxy, aIID, aObj);
  }
  void Dispatch(const TnxIntfMethEntry& aMethod, void** aParams) override;
};

bool IsSent(const TnxIntfParamEntry& p) { return (p.ipeFlags & pfOut) == 0 && p.ipeOrgPos != -1; }
bool IsReturned(const TnxIntfParamEntry& p) { return (p.ipeFlags & (pfVar | pfOut)) != 0; }
bool ResultInRegisters(const TnxIntfMethEntry& m) { return m.imeResultIn >= riEAX && m.imeResult.ipeOps; }

void TInvokableProxy::Dispatch(const TnxIntfMethEntry& aMethod, void** aParams) {
  if (aMethod.imeCC == ccSafeCall) nxClearErrorInfo();
  TnxHResult r;
  std::int32_t direct = std::min(MaxCallVersion(), pxStubVersion);
  if (direct <= nxInvokableDefaultCallVersion && nxDirectCallable(aMethod)) {
    TnxDirectCall call;
    call.InterfaceID = pxInterfaceID;
    call.StubID = pxStubID;
    call.Version = direct;
    call.Method = &aMethod;
    call.Params = aParams;
    // The serving side has put the values and the error information in place already.
    if (pxClassProxy->ExecuteDirect(call, r)) {
      if (r >= 0) return;
      if (aMethod.imeResultIn == riEAXHRESULT && aParams[aMethod.imeParamCount]) {
        *static_cast<std::int32_t*>(aParams[aMethod.imeParamCount]) = r;
        return;
      }
      nxCheckHResult(r);
      return;
    }
  }
  try {
    std::int32_t version;
    std::unique_ptr<TnxInterfacedRequestWriter> w;
    r = BeginCall(0, version, w);
    bool named = version > 2;
    if (r >= 0) {
      w->WriteInteger(static_cast<std::int32_t>(aMethod.imePos));
      if (named) w->WriteIdent(aMethod.imeName);
      w->WriteInteger(static_cast<std::int32_t>(aMethod.imeParamCount));
      if (!named) w->WriteInteger(static_cast<std::int32_t>(aMethod.imeSizeOnStack));
      for (const TnxIntfParamEntry& p : aMethod.imeParams) {
        if (!IsSent(p)) continue;
        if (named) w->WriteIdent(p.ipeName);
        r = p.ipeOps->Write(*w, aParams[p.ipePos], p.ipeIID);
        if (r < 0) break;
      }
    }
    std::unique_ptr<TnxInterfacedReplyReader> reply;
    if (r >= 0) r = ExecuteCall(*w, reply);
    if (r >= 0) {
      for (const TnxIntfParamEntry& p : aMethod.imeParams) {
        if (!IsReturned(p)) continue;
        if (named) reply->ReadIdent();
        r = p.ipeOps->Read(*reply, aParams[p.ipePos], p.ipeIID);
        if (r < 0) break;
      }
      if (r >= 0 && ResultInRegisters(aMethod)) {
        if (named) reply->ReadIdent();
        r = aMethod.imeResult.ipeOps->Read(*reply, aParams[aMethod.imeParamCount], aMethod.imeResult.ipeIID);
      }
      if (r >= 0 && aMethod.imeCC == ccSafeCall) {
        TnxErrorInfo info;
        if (ReadErrorInfo(*reply, info)) nxSetErrorInfo(&info);
      }
    } else if (reply && reply->Available() > 0 && aMethod.imeCC == ccSafeCall) {
      // A method that raised on the server: what it said comes with the failure.
      TnxErrorInfo info;
      if (ReadErrorInfo(*reply, info)) nxSetErrorInfo(&info);
    }
  } catch (const EReadError&) {
    r = nxRPC_E_INVALID_DATAPACKET;
  }
  if (r >= 0) return;
  if (aMethod.imeResultIn == riEAXHRESULT && aParams[aMethod.imeParamCount]) {
    *static_cast<std::int32_t*>(aParams[aMethod.imeParamCount]) = r;
    return;
  }
  nxCheckHResult(r);
}

class TInvokableStub : public TnxInterfaceStub {
public:
  TInvokableStub(const TGUID& aClassID, const TGUID& aInterfaceID, Ref<IInterface> aInterface, TnxHResult& aResult)
      : TnxInterfaceStub(aClassID, aInterfaceID, std::move(aInterface)) {
    aResult = GetInvokeRegistry()->CreateProxy(aInterfaceID, stInterface, isInvokeProxy);
  }
  std::int32_t StubVersion() override { return gInvokableStubVersion.load(); }
  std::int32_t MinCallVersion() override { return 1; }
  TnxHResult DispatchCall(InxChannelExit*, InxClassStub*, TnxWriter& aWriter, TnxReader& aReader,
                          std::int32_t aMethodIndex, std::int32_t aVersion) override {
    const TnxIntfMethEntry* m = nullptr;
    Ref<InxCallFrame> frame;
    void** params = nullptr;
    if (aMethodIndex < 0) return nxRPC_E_INVALIDMETHOD;
    TnxHResult r = isInvokeProxy->AllocCallFrame(static_cast<std::uint32_t>(aMethodIndex), m, frame, params);
    if (r < 0) return r;
    bool named = aVersion > 2;
    // The positional form names the method by its position only: nothing to compare.
    if (named && !SameTextNoCase(aReader.ReadIdent(), m->imeName)) return nxRPC_E_INVALID_DATAPACKET;
    std::int32_t count = aReader.ReadInteger();
    std::int32_t stack = named ? static_cast<std::int32_t>(m->imeSizeOnStack) : aReader.ReadInteger();
    if (count != static_cast<std::int32_t>(m->imeParamCount) || stack != static_cast<std::int32_t>(m->imeSizeOnStack))
      return nxRPC_E_INVALID_DATAPACKET;
    for (const TnxIntfParamEntry& p : m->imeParams) {
      if (!IsSent(p)) continue;
      if (named && !SameTextNoCase(aReader.ReadIdent(), p.ipeName)) return nxRPC_E_INVALID_PARAMETER;
      r = p.ipeOps->Read(aReader, params[p.ipePos], p.ipeIID);
      if (r < 0) return r;
    }
    if (m->imeCC == ccSafeCall) nxClearErrorInfo();
    TnxErrorInfo info;
    TnxHResult failed = nxS_OK;
    try {
      isInvokeProxy->CallMethod(m, params);
    } catch (const EnxRemotingError& e) {
      failed = e.Result();
      info.Description = e.what();
    } catch (const std::exception& e) {
      failed = nxDISP_E_EXCEPTION;
      info.Description = e.what();
    }
    if (failed < 0) {
      // The method raised: the failure is the call's result and its description travels with it.
      info.Source = m->imeOwner ? m->imeOwner->imdName + "." + m->imeName : m->imeName;
      WriteErrorInfo(aWriter, &info);
      return failed;
    }
    for (const TnxIntfParamEntry& p : m->imeParams) {
      if (!IsReturned(p)) continue;
      if (named) aWriter.WriteIdent(p.ipeName);
      r = p.ipeOps->Write(aWriter, params[p.ipePos], p.ipeIID);
      if (r < 0) return r;
    }
    if (ResultInRegisters(*m)) {
      if (named) aWriter.WriteIdent(m->imeResult.ipeName);
      r = m->imeResult.ipeOps->Write(aWriter, params[m->imeParamCount], m->imeResult.ipeIID);
      if (r < 0) return r;
    }
    if (m->imeCC == ccSafeCall) {
      TnxErrorInfo left;
      bool has = nxGetErrorInfo(left);
      WriteErrorInfo(aWriter, has ? &left : nullptr);
    }
    return nxS_OK;
  }

  TnxHResult InvokeDirect(TnxDirectCall& aCall) override;

private:
  Ref<InxInvokeProxy> isInvokeProxy;
};

// The values a directly served call may change or return: built in place on the serving stack
// (on the heap only for a method with very many or very large values).
class TDirectCallValues {
public:
  explicit TDirectCallValues(const TnxIntfMethEntry& aMethod) {
    std::size_t bytes = aMethod.imeBufferSize + 16;
    std::uint8_t* base = dvLocal;
    if (bytes > sizeof dvLocal) {
      dvHeap.resize(bytes);
      base = dvHeap.data();
    }
    base += (16 - reinterpret_cast<std::uintptr_t>(base) % 16) % 16;
    dvBase = base;
    std::size_t slots = aMethod.imeParamCount + 1;
    dvParams = dvLocalParams;
    if (slots > kLocalSlots) {
      dvHeapParams.assign(slots, nullptr);
      dvParams = dvHeapParams.data();
      dvHeapOwned.assign(slots, nullptr);
      dvOwned = dvHeapOwned.data();
    } else {
      std::fill(dvLocalParams, dvLocalParams + slots, nullptr);
    }
  }
  ~TDirectCallValues() {
    for (std::uint32_t i = dvOwnedCount; i-- > 0;) {
      const TnxIntfParamEntry& p = *dvOwned[i];
      p.ipeOps->Destroy(dvBase + p.ipeBufferOffset);
    }
  }
  TDirectCallValues(const TDirectCallValues&) = delete;
  TDirectCallValues& operator=(const TDirectCallValues&) = delete;
  // A value of the frame's own, made empty.
  void* Own(const TnxIntfParamEntry& aParam) {
    void* place = dvBase + aParam.ipeBufferOffset;
    aParam.ipeOps->Construct(place);
    dvOwned[dvOwnedCount++] = &aParam;
    return place;
  }
  void** Params() { return dvParams; }
  static constexpr std::size_t kLocalSlots = 16;

private:
  alignas(16) std::uint8_t dvLocal[512];
  std::vector<std::uint8_t> dvHeap;
  std::uint8_t* dvBase;
  void* dvLocalParams[kLocalSlots];
  std::vector<void*> dvHeapParams;
  void** dvParams;
  // The values constructed here, destroyed in reverse order.
  const TnxIntfParamEntry* dvLocalOwned[kLocalSlots];
  const TnxIntfParamEntry** dvOwned = dvLocalOwned;
  std::vector<const TnxIntfParamEntry*> dvHeapOwned;
  std::uint32_t dvOwnedCount = 0;
};

TnxHResult TInvokableStub::InvokeDirect(TnxDirectCall& aCall) {
  if (aCall.Version < MinCallVersion()) return nxRPC_E_VERSION_MISMATCH;
  if (aCall.Version > nxInvokableDefaultCallVersion) return nxRPC_E_INVALID_DATAPACKET;
  const TnxIntfMetaData* meta = isInvokeProxy->GetMetaData();
  const TnxIntfMethEntry& asked = *aCall.Method;
  if (asked.imePos < meta->imdNumAnc || asked.imePos >= meta->imdMethods.size()) return nxRPC_E_INVALIDMETHOD;
  const TnxIntfMethEntry& m = meta->imdMethods[asked.imePos];
  if (&m != &asked) {
    // Another description of the interface: it must take the very same values.
    if (m.imeParamCount != asked.imeParamCount || m.imeResult.ipeOps != asked.imeResult.ipeOps)
      return nxRPC_E_INVALID_DATAPACKET;
    for (std::uint32_t i = 0; i < m.imeParamCount; ++i)
      if (m.imeParams[i].ipeOps != asked.imeParams[i].ipeOps || m.imeParams[i].ipeFlags != asked.imeParams[i].ipeFlags)
        return nxRPC_E_INVALID_PARAMETER;
  }
  if (!nxDirectCallable(m)) return nxRPC_E_INVALID_PARAMETER;
  TDirectCallValues values(m);
  void** params = values.Params();
  for (const TnxIntfParamEntry& p : m.imeParams) {
    void* theirs = aCall.Params[p.ipePos];
    if ((p.ipeFlags & (pfVar | pfOut)) == 0) {
      // A value the method cannot change is read where the caller keeps it.
      params[p.ipePos] = theirs;
      continue;
    }
    params[p.ipePos] = values.Own(p);
    if (IsSent(p)) p.ipeOps->Copy(params[p.ipePos], theirs);
  }
  if (m.imeResult.ipeOps) params[m.imeParamCount] = values.Own(m.imeResult);
  if (m.imeCC == ccSafeCall) nxClearErrorInfo();
  TnxHResult failed = nxS_OK;
  std::string description;
  try {
    isInvokeProxy->CallMethod(&m, params);
  } catch (const EnxRemotingError& e) {
    failed = e.Result();
    description = e.what();
  } catch (const std::exception& e) {
    failed = nxDISP_E_EXCEPTION;
    description = e.what();
  }
  if (failed < 0) {
    // What the caller reads from the reply of a failed call in stream form, put in place.
    TnxErrorInfo info;
    info.Description = std::move(description);
    info.Source = m.imeOwner ? m.imeOwner->imdName + "." + m.imeName : m.imeName;
    if (asked.imeCC == ccSafeCall) nxSetErrorInfo(&info);
    return failed;
  }
  for (const TnxIntfParamEntry& p : m.imeParams)
    if (IsReturned(p)) p.ipeOps->Copy(aCall.Params[p.ipePos], params[p.ipePos]);
  if (ResultInRegisters(m) && aCall.Params[m.imeParamCount])
    m.imeResult.ipeOps->Copy(aCall.Params[m.imeParamCount], params[m.imeParamCount]);
  // What the method left in the thread's error information stays there, as the caller would
  // have read it from the reply.
  return nxS_OK;
}

// ---- Factories of the pairs ----------------------------------------------------------------------------------

class TActivatorProxyFactory : public InxInterfaceProxyFactory {
public:
  TnxHResult AcceptsInterface(const TGUID&, const TGUID&) override { return nxS_OK; }
  TnxHResult CreateInterfaceProxy(const TGUID& aClassID, const TGUID& aInterfaceID, const TGUID& aStubID,
                                  InxClassProxy* aClassProxy, TnxReader& aReader,
                                  Ref<InxInterfaceProxy>& aProxy) override {
    TnxHResult r;
    Ref<TActivatorProxy> p(new TActivatorProxy(aClassID, aInterfaceID, aStubID, aClassProxy, aReader, r));
    if (r >= 0 && p->StubVersion() < p->MinStubVersion()) r = nxRPC_E_VERSION_MISMATCH;
    aProxy = r >= 0 ? Ref<InxInterfaceProxy>(p.get()) : nullptr;
    return r;
  }
};

class TActivatorStubFactory : public InxInterfaceStubFactory {
public:
  TnxHResult AcceptsInterface(const TGUID&, const TGUID&) override { return nxS_OK; }
  TnxHResult CreateInterfaceStub(const TGUID& aClassID, const TGUID& aInterfaceID, const Ref<IInterface>& aObject,
                                 Ref<InxInterfaceStub>& aStub) override {
    aStub = Ref<InxInterfaceStub>(new TActivatorStub(aClassID, aInterfaceID, aObject));
    return nxS_OK;
  }
};

class TInvokableProxyFactory : public InxInterfaceProxyFactory {
public:
  TnxHResult AcceptsInterface(const TGUID&, const TGUID& aInterfaceID) override {
    return GetInvokeRegistry()->HasRTTI(aInterfaceID);
  }
  TnxHResult CreateInterfaceProxy(const TGUID& aClassID, const TGUID& aInterfaceID, const TGUID& aStubID,
                                  InxClassProxy* aClassProxy, TnxReader& aReader,
                                  Ref<InxInterfaceProxy>& aProxy) override {
    aProxy = nullptr;
    TnxHResult r = AcceptsInterface(aClassID, aInterfaceID);
    if (r != nxS_OK) return r;
    Ref<TInvokableProxy> p(new TInvokableProxy(aClassID, aInterfaceID, aStubID, aClassProxy, aReader, r));
    if (r >= 0 && p->StubVersion() < p->MinStubVersion()) r = nxRPC_E_VERSION_MISMATCH;
    if (r >= 0) aProxy = Ref<InxInterfaceProxy>(static_cast<TnxInterfaceProxy*>(p.get()));
    return r;
  }
};

class TInvokableStubFactory : public InxInterfaceStubFactory {
public:
  TnxHResult AcceptsInterface(const TGUID&, const TGUID& aInterfaceID) override {
    return GetInvokeRegistry()->HasRTTI(aInterfaceID);
  }
  TnxHResult CreateInterfaceStub(const TGUID& aClassID, const TGUID& aInterfaceID, const Ref<IInterface>& aObject,
                                 Ref<InxInterfaceStub>& aStub) override {
    aStub = nullptr;
    TnxHResult r = AcceptsInterface(aClassID, aInterfaceID);
    if (r != nxS_OK) return r;
    Ref<TInvokableStub> s(new TInvokableStub(aClassID, aInterfaceID, aObject, r));
    if (r >= 0) aStub = Ref<InxInterfaceStub>(s.get());
    return r;
  }
};

}  // namespace

void nxRegisterFrameworkFactories() {
  static std::once_flag once;
  std::call_once(once, [] {
    nxRegisterInterface<InxClassActivator>();
    nxRegisterInterface<InxClass>();
    nxRegisterInterface<InxRoutingPath>();
    // The controls live as long as the process: the registrations never end.
    static std::vector<Ref<IInterface>>* controls = new std::vector<Ref<IInterface>>();
    Ref<InxClassProxyFactoryControl> cp;
    if (GetClassProxyFactoryRegistry()->RegisterClassProxyFactory(
            nxClassPairID, Ref<InxClassProxyFactory>(new TClassProxyFactory()), cp) == nxS_OK) {
      cp->RegisterGeneric(0);
      controls->push_back(Ref<IInterface>(cp.get()));
    }
    Ref<InxClassStubFactoryControl> cs;
    if (GetClassStubFactoryRegistry()->RegisterClassStubFactory(
            nxClassPairID, Ref<InxClassStubFactory>(new TClassStubFactory()), cs) == nxS_OK) {
      cs->RegisterGeneric(0);
      controls->push_back(Ref<IInterface>(cs.get()));
    }
    Ref<InxInterfaceProxyFactoryControl> ap;
    if (GetInterfaceProxyFactoryRegistry()->RegisterInterfaceProxyFactory(
            nxClassActivatorPairID, Ref<InxInterfaceProxyFactory>(new TActivatorProxyFactory()), ap) == nxS_OK) {
      ap->RegisterForInterface(0, InxClassActivator::IID);
      controls->push_back(Ref<IInterface>(ap.get()));
    }
    Ref<InxInterfaceStubFactoryControl> as;
    if (GetInterfaceStubFactoryRegistry()->RegisterInterfaceStubFactory(
            nxClassActivatorPairID, Ref<InxInterfaceStubFactory>(new TActivatorStubFactory()), as) == nxS_OK) {
      as->RegisterForInterface(0, InxClassActivator::IID);
      controls->push_back(Ref<IInterface>(as.get()));
    }
    Ref<InxInterfaceProxyFactoryControl> ip;
    if (GetInterfaceProxyFactoryRegistry()->RegisterInterfaceProxyFactory(
            nxInvokablePairID, Ref<InxInterfaceProxyFactory>(new TInvokableProxyFactory()), ip) == nxS_OK) {
      ip->RegisterGeneric(0);
      controls->push_back(Ref<IInterface>(ip.get()));
    }
    Ref<InxInterfaceStubFactoryControl> is;
    if (GetInterfaceStubFactoryRegistry()->RegisterInterfaceStubFactory(
            nxInvokablePairID, Ref<InxInterfaceStubFactory>(new TInvokableStubFactory()), is) == nxS_OK) {
      is->RegisterGeneric(0);
      controls->push_back(Ref<IInterface>(is.get()));
    }
  });
}

std::size_t nxClassStubCount() { return gStubCount.load(); }
std::size_t nxClassProxyCount() { return gProxyCount.load(); }
void nxSetInvokableProxyMaxVersion(std::int32_t aVersion) { gInvokableProxyMax = aVersion; }
void nxSetInvokableStubVersion(std::int32_t aVersion) { gInvokableStubVersion = aVersion; }

}  // namespace korvi
