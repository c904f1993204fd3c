#pragma once
// Class stubs and class proxies, interface stubs and interface proxies, and the two interface pairs
// of the framework: the class activator pair (creates objects in the server) and the invokable
// pair (calls any described interface by position or by name).
//
// On the server a class stub stands for one served object and owns the interface stubs that run
// calls on its interfaces; it lives while channels lead to it. On the client a class proxy stands
// for the remote object and owns the interface proxies; what the client code holds (the
// interfaces it asked for) keeps the class proxy alive, and the class proxy's end sends the release
// request of its channel.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "engine/remote/objects/nxroChannel.h"

namespace korvi {

class InxClass : public virtual IInterface {
public:
  static constexpr TGUID IID = nxGuid("{E7C42807-0571-43CF-B796-2E02B014B35B}");
  virtual TGUID GetClassID() = 0;
};

class InxChannelSink : public InxRoutingPath {
public:
  static constexpr TGUID IID = nxGuid("{3CD324C8-EEF8-488D-837E-4EA297286359}");
  virtual void AddChannel(InxChannelExit* aChannel) = 0;
  virtual void RemoveChannel(InxChannelExit* aChannel) = 0;
  virtual TnxHResult HandleRequest(InxChannelExit* aChannel, TnxReader& aReader, TnxWriter& aWriter) = 0;
  // A call on this process's own object that came without its stream form. The caller holds
  // the sink for the call; the channel it came by is not named (it may close meanwhile).
  virtual TnxHResult HandleDirect(TnxDirectCall& aCall) {
    (void)aCall;
    return nxRPC_E_INVALID_DATAPACKET;
  }
  virtual std::uint32_t SinkID() = 0;
};

class InxClassStub : public InxChannelSink {
public:
  static constexpr TGUID IID = nxGuid("{C517E61D-C16C-4545-9632-DD7568796E0A}");
  virtual void DetachAllChannels() = 0;
  virtual TnxHResult DisconnectObject() = 0;
  virtual TnxHResult WriteStubVersion(TnxWriter& aWriter) = 0;
  virtual TnxHResult QueryObject(const TGUID& aIID, Ref<IInterface>& aObj) = 0;
  // A stub that no channel leads to (an export that failed half-way) leaves its factory.
  virtual void ReleaseIfUnused() = 0;
};

class InxClassProxy : public InxRoutingPath {
public:
  static constexpr TGUID IID = nxGuid("{DB83A187-6E9A-4336-A7E2-6A4C09CAB674}");
  // A request to the class stub with the header of a call (kind 1).
  virtual TnxHResult CreateRequest(std::unique_ptr<TnxInterfacedRequestWriter>& aWriter) = 0;
  virtual TnxHResult ExecuteRequest(TnxInterfacedRequestWriter& aWriter,
                                    std::unique_ptr<TnxInterfacedReplyReader>& aReader) = 0;
  virtual TnxHResult NotifyReuse(const Ref<InxChannelEntrance>& aChannel, const TnxRoutingPath& aPath) = 0;
  // A call of kind 1 without its stream form (see InxChannelEntrance::ExecuteDirect).
  virtual bool ExecuteDirect(TnxDirectCall& aCall, TnxHResult& aResult) {
    (void)aCall;
    (void)aResult;
    return false;
  }
  // The ID of the class stub (and class proxy) pair this proxy was made by.
  virtual TGUID ClassStubID() = 0;
};

// The batch query of several interfaces: one round trip for all that are not held yet.
struct TnxMultiQI {
  const TGUID* IID = nullptr;
  Ref<IInterface> Itf;
  TnxHResult Result = 0;
};
class IMultiQI : public virtual IInterface {
public:
  static constexpr TGUID IID = nxGuid("{00000020-0000-0000-C000-000000000046}");
  // S_OK when every entry got its interface, S_FALSE when some did, E_NOINTERFACE when none did.
  virtual TnxHResult QueryMultipleInterfaces(std::uint32_t aCount, TnxMultiQI* aEntries) = 0;
};

class InxInterfaceStub : public virtual IInterface {
public:
  static constexpr TGUID IID = nxGuid("{DAD855D1-2A08-41CC-8E8C-043C4573B4F0}");
  virtual TnxHResult InvokeCall(InxChannelExit* aChannel, InxClassStub* aClassStub, TnxWriter& aWriter,
                                TnxReader& aReader) = 0;
  virtual TnxHResult WriteStubVersion(TnxWriter& aWriter) = 0;
  // A call that came without its stream form: only stubs that carry described methods take it.
  virtual TnxHResult InvokeDirect(TnxDirectCall& aCall) {
    (void)aCall;
    return nxRPC_E_INVALIDMETHOD;
  }
};

class InxInterfaceProxy : public virtual IInterface {
public:
  static constexpr TGUID IID = nxGuid("{738581B0-E9DF-4DFD-88DF-46593977E01A}");
  // What the client code gets for the interface: it keeps aKeepAlive (the class proxy) alive.
  virtual TnxHResult ClientFace(const Ref<IInterface>& aKeepAlive, Ref<IInterface>& aFace) = 0;
};

// ---- Interface proxies and stubs ----------------------------------------------------------------------

class TnxInterfaceProxy : public InxInterfaceProxy {
public:
  TnxInterfaceProxy(const TGUID& aClassID, const TGUID& aInterfaceID, const TGUID& aStubID, InxClassProxy* aClassProxy,
                    TnxReader& aReader, TnxHResult& aResult);
  virtual std::int32_t MaxCallVersion() { return 2; }
  virtual std::int32_t MinStubVersion() { return 1; }
  // Starts a call: the class proxy's request with the interface, the stub ID, the call version and
  // the call kind written.
  TnxHResult BeginCall(std::uint8_t aCallKind, std::int32_t& aVersion,
                       std::unique_ptr<TnxInterfacedRequestWriter>& aWriter);
  TnxHResult ExecuteCall(TnxInterfacedRequestWriter& aWriter, std::unique_ptr<TnxInterfacedReplyReader>& aReader);
  std::int32_t StubVersion() const { return pxStubVersion; }

protected:
  TGUID pxClassID;
  TGUID pxInterfaceID;
  TGUID pxStubID;
  InxClassProxy* pxClassProxy;  // the owner: it lives as long as any face the client holds
  std::int32_t pxStubVersion = 0;
};

class TnxInterfaceStub : public InxInterfaceStub {
public:
  TnxInterfaceStub(const TGUID& aClassID, const TGUID& aInterfaceID, Ref<IInterface> aInterface);
  TnxHResult InvokeCall(InxChannelExit* aChannel, InxClassStub* aClassStub, TnxWriter& aWriter,
                        TnxReader& aReader) override;
  TnxHResult WriteStubVersion(TnxWriter& aWriter) override;
  virtual std::int32_t StubVersion() { return 1; }
  virtual std::int32_t MinCallVersion() { return 1; }
  virtual TnxHResult DispatchCall(InxChannelExit* aChannel, InxClassStub* aClassStub, TnxWriter& aWriter,
                                  TnxReader& aReader, std::int32_t aMethodIndex, std::int32_t aVersion);

protected:
  TGUID stClassID;
  TGUID stInterfaceID;
  Ref<IInterface> stInterface;
};

// The IDs of the framework's pairs.
constexpr TGUID nxClassPairID = nxGuid("{4DD40D56-402A-41A4-9D68-207A1B78768E}");
constexpr TGUID nxClassActivatorPairID = nxGuid("{EEFAEBEB-124E-4B84-9F0E-3A1388ED9A2A}");
constexpr TGUID nxInvokablePairID = nxGuid("{03D2E708-2A4C-477D-8EAD-214F46C7178F}");

// Registers the framework's class pair, class activator pair and invokable pair (once per process).
void nxRegisterFrameworkFactories();
// Class stubs and class proxies alive in the process (the tests watch that they are freed).
std::size_t nxClassStubCount();
std::size_t nxClassProxyCount();

// The version that an invokable proxy may use at most: 2, the positional form, unless the named
// form (3: the method's and parameters' names written and compared on every call) is asked for.
constexpr std::int32_t nxInvokableDefaultCallVersion = 2;
void nxSetInvokableProxyMaxVersion(std::int32_t aVersion);
void nxSetInvokableStubVersion(std::int32_t aVersion);

}  // namespace korvi
