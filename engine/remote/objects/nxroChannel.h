#pragma once
// The layer that carries one call of a remote object across a session: the call context that
// travels first in every request, the channel (an entrance on the calling side, an exit on the
// serving side, one pair per remote object reference), the request and reply writers and readers
// that give a call its stream form and carry interface references, the process-wide handler of the
// two remoting messages (4608 creates a remote instance, 4609 carries a request on a channel), and
// the remoting client whose CreateInstance creates an object of a server.
//
// Channels are named by IDs of four words: a handle of the process's exit table (index and
// generation), the sink's ID, the tick count at creation and their XOR. An ID that is malformed,
// names no live exit or a different one is refused; nothing from the wire is ever taken for an
// address.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "engine/base/nxllMemoryStream.h"
#include "engine/remote/objects/nxroInvoke.h"
#include "engine/remote/objects/nxroRegistries.h"
#include "rtl/Stream.h"

namespace korvi {

class TnxRemoteSession;
class TnxBaseCommandHandler;
class InxChannelExit;

constexpr std::uint32_t nxmsgRemotingCreateInstance = 4608;
constexpr std::uint32_t nxmsgRemotingChannelRequest = 4609;
// Class proxy IDs a client offers at most.
constexpr std::int32_t nxMaxClassProxyIDs = 128;

// The session a client sends its remoting requests on. Disconnected once the session is gone.
class InxSessionRequests : public virtual IInterface {
public:
  static constexpr TGUID IID = nxGuid("{46D1D328-F233-4A87-A3E1-A174196EB260}");
  // The reply's body (its engine error code is the result; 0 for a reply).
  virtual TnxErrorCode ProcessRequestDirect(std::uint32_t aMsgID, const void* aData, std::size_t aLen,
                                            std::vector<std::uint8_t>& aReply) = 0;
  virtual bool Connected() = 0;
  // What serves the peer's calls of this side's objects passed in requests (their channels close
  // with its session 0): null when the session has no way back from its peer.
  virtual TnxBaseCommandHandler* CallbackHandler() { return nullptr; }
  // True when the peer is served in this process on the caller's own thread (the in-process
  // transport): calls may then travel as TnxDirectCall instead of their stream form.
  virtual bool DirectCalls() { return false; }
};

// A call on an object served in this very process over the in-process transport. The request is
// sent on the session as every request is (the same message, through the same transport and
// command handler), but its body is empty: the identification of the target and the caller's
// argument pointers are handed to the serving side on the caller's thread instead of being
// written and read again. The serving side checks the same things as for a call in stream form,
// copies what the method may change, calls it and copies back what comes out only when it
// succeeded. Only the positional form, and only methods whose values are plain (no interfaces or
// variants, whose stream forms do more than carry the value), travel this way.
struct TnxDirectCall {
  TGUID ServerID;
  TGUID ChannelID;
  TnxObjectIdentity Target;  // the class stub the call is for
  std::int32_t ClassStubVersion = 1;
  TGUID InterfaceID;
  TGUID StubID;
  std::int32_t Version = 0;
  const TnxIntfMethEntry* Method = nullptr;
  void** Params = nullptr;                // the caller's argument pointers, the result's last
  const TnxRoutingPath* Path = nullptr;  // the caller's call context
  TnxHResult Result = nxE_UNEXPECTED;
  bool Served = false;
};
// Whether a described method's values may travel in a direct call.
bool nxDirectCallable(const TnxIntfMethEntry& aMethod);

// The session link of a remote session of ours (the remote server engine's).
class TnxSessionRequestsLink : public InxSessionRequests {
public:
  explicit TnxSessionRequestsLink(TnxRemoteSession* aSession) : slSession(aSession) {}
  TnxErrorCode ProcessRequestDirect(std::uint32_t aMsgID, const void* aData, std::size_t aLen,
                                    std::vector<std::uint8_t>& aReply) override;
  bool Connected() override;
  // The transport's callback connection, opened on first need.
  TnxBaseCommandHandler* CallbackHandler() override;
  // The session is going: every channel on it answers RPC_E_DISCONNECTED from now on.
  void Disconnect();
  bool DirectCalls() override;

private:
  class TUse;
  std::atomic<TnxRemoteSession*> slSession;
  std::atomic<int> slUsers{0};   // uses holding the session now
  std::atomic<int> slDirect{0};  // 0 not known yet, 1 in-process, -1 not
};

// ---- Call context ---------------------------------------------------------------------------------------

class InxCallContext : public InxRoutingPath {
public:
  static constexpr TGUID IID = nxGuid("{4BD403B6-C79E-47A3-BAAF-7DF5577E773C}");
  virtual TnxHResult WriteContext(TnxWriter& aWriter) = 0;
  virtual TnxHResult IsOnPath(InxRoutingPath* aPath) = 0;
  virtual void EnterCall() = 0;
  virtual void LeaveCall() = 0;
  virtual std::uint64_t GetThreadID() = 0;
  virtual bool IsInCall() = 0;
};

// The thread's current context, or a new root context that becomes current.
Ref<InxCallContext> GetCallContext();
// Reads the context header of a request into a serving context, current until it is released
// with ReleaseCallContext (or, when someone else keeps it, until it goes).
TnxHResult ReadCallContext(TnxReader& aReader, Ref<InxCallContext>& aContext);
void ReleaseCallContext(Ref<InxCallContext>& aContext);

// ---- Requests and replies -------------------------------------------------------------------------------

namespace nxro_detail {
// A thread keeps the memory of one request writer and one reply reader for its next call (both
// carry a stream buffer of several kilobytes, which the allocator would otherwise hand out and
// take back on every call).
void* TakeCallMemory(int aKind, std::size_t aSize);
void GiveCallMemory(int aKind, void* aMemory, std::size_t aSize);
template <int Kind>
struct TCallMemory {
  static void* operator new(std::size_t aSize) { return TakeCallMemory(Kind, aSize); }
  static void operator delete(void* aMemory, std::size_t aSize) { GiveCallMemory(Kind, aMemory, aSize); }
};
struct TStreamHolder {
  TStreamHolder() = default;
  // A reply's bytes become the stream's own, without a copy.
  explicit TStreamHolder(std::vector<std::uint8_t> aBytes) : Stream(std::move(aBytes)) {}
  TBytesStream Stream;
};
// A request is read where it lies: its bytes outlive the reader and are never written.
struct TRequestBytesHolder {
  explicit TRequestBytesHolder(const std::vector<std::uint8_t>& aBytes)
      : Stream(const_cast<std::uint8_t*>(aBytes.data()), static_cast<std::int32_t>(aBytes.size())) {}
  TnxStaticMemoryStream Stream;
};
}  // namespace nxro_detail

class TnxInterfacedReplyReader;

// A request on a session: the call context's header is written at once; SendRequest sends it once.
class TnxInterfacedRequestWriter : public nxro_detail::TCallMemory<0>,
                                   private nxro_detail::TStreamHolder,
                                   public TnxWriter,
                                   public InxInterfaceWriter {
public:
  // aServerID: the server the request goes to (references back to its own objects are passed on
  // as they are); null when not known yet.
  TnxInterfacedRequestWriter(const TGUID* aServerID, Ref<InxSessionRequests> aSession);
  ~TnxInterfacedRequestWriter() override;
  // The reply's first Integer (the call's HRESULT), the reply's reader in aReply. A lost session
  // gives RPC_E_DISCONNECTED; another engine error raises the engine's exception.
  TnxHResult SendRequest(std::uint32_t aMsgID, std::unique_ptr<TnxInterfacedReplyReader>& aReply);
  TnxHResult WriteInterface(const TGUID& aIID, const Ref<IInterface>& aInterface) override;

private:
  Ref<InxCallContext> irwContext;
  TGUID irwServerID;
  bool irwHasServerID;
  Ref<InxSessionRequests> irwSession;
};

class TnxInterfacedReplyReader : public nxro_detail::TCallMemory<1>,
                                 private nxro_detail::TStreamHolder,
                                 public TnxReader,
                                 public InxInterfaceReader {
public:
  TnxInterfacedReplyReader(const TGUID* aServerID, Ref<InxSessionRequests> aSession, std::vector<std::uint8_t> aData);
  TnxHResult ReadInterface(const TGUID& aIID, Ref<IInterface>& aInterface) override;
  void SetServerID(const TGUID& aServerID) {
    irrServerID = aServerID;
    irrHasServerID = true;
  }

private:
  TGUID irrServerID;
  bool irrHasServerID;
  Ref<InxSessionRequests> irrSession;
};

// The serving side's reader of a request (its call context read first) and its reply writer (the
// HRESULT placeholder first, patched when the reply is sent).
class TnxInterfacedRequestReader : private nxro_detail::TRequestBytesHolder, public TnxReader, public InxInterfaceReader {
public:
  // aData must outlive the reader.
  explicit TnxInterfacedRequestReader(const std::vector<std::uint8_t>& aData);
  ~TnxInterfacedRequestReader() override;
  TnxHResult ReadContext();
  TnxHResult ReadInterface(const TGUID& aIID, Ref<IInterface>& aInterface) override;
  void SetServerID(const TGUID& aServerID) { irrServerID = aServerID; }

private:
  Ref<InxCallContext> irrContext;
  TGUID irrServerID;
};

class TnxInterfacedReplyWriter : private nxro_detail::TStreamHolder, public TnxWriter, public InxInterfaceWriter {
public:
  // aHandler and aSession name the serving session (its end closes the channels exported in it).
  TnxInterfacedReplyWriter(std::uint32_t aMsgID, TnxBaseCommandHandler* aHandler, std::uint32_t aSession);
  TnxHResult WriteInterface(const TGUID& aIID, const Ref<IInterface>& aInterface) override;
  // The reply's bytes with aResult in the placeholder.
  std::vector<std::uint8_t> Finish(TnxHResult aResult);
  // Finish, and the reply of the request being served on this thread.
  void SendReply(TnxHResult aResult);

private:
  std::uint32_t irwMsgID;
  TnxBaseCommandHandler* irwHandler;
  std::uint32_t irwSession;
};

// ---- Channels ----------------------------------------------------------------------------------------------

class InxChannel : public virtual IInterface {
public:
  static constexpr TGUID IID = nxGuid("{A3E3ECE0-292F-4906-906E-4A3B2EC5CD96}");
  virtual TGUID GetChannelID() = 0;
  virtual TGUID GetServerID() = 0;
  virtual bool IsConnected() = 0;
};

class InxChannelExit : public InxChannel {
public:
  static constexpr TGUID IID = nxGuid("{FFDE0E7E-7A05-47A6-84C2-B2D576C34733}");
  virtual TnxHResult Close() = 0;
};

class InxChannelEntrance : public InxChannel {
public:
  static constexpr TGUID IID = nxGuid("{AF602A06-2FAC-4610-AFAC-590D68A5F5CF}");
  // A request writer with the server ID, the channel ID and the call operation already written.
  virtual TnxHResult CreateRequest(std::unique_ptr<TnxInterfacedRequestWriter>& aWriter) = 0;
  virtual TnxHResult ExecuteRequest(TnxInterfacedRequestWriter& aRequest,
                                    std::unique_ptr<TnxInterfacedReplyReader>& aReply) = 0;
  // Sends aCall when the channel leads to this process over a session that allows it (false:
  // not taken, the caller writes the stream form); aResult is the call's HRESULT.
  virtual bool ExecuteDirect(TnxDirectCall& aCall, TnxHResult& aResult) {
    (void)aCall;
    (void)aResult;
    return false;
  }
};

class InxChannelSink;

TnxHResult CreateChannelEntrance(const Ref<InxSessionRequests>& aSession, const TGUID& aServerID,
                                 const TGUID& aChannelID, Ref<InxChannelEntrance>& aEntrance);
// A new exit for a sink, closed with its session (aHandler, aSession) or by a release request.
TnxHResult CreateChannelExit(TnxBaseCommandHandler* aHandler, std::uint32_t aSession,
                             const Ref<InxChannelSink>& aSink, Ref<InxChannelExit>& aExit);
// Finds a live exit by its ID: RPC_E_INVALID_HEADER for a malformed ID, RPC_E_DISCONNECTED for one
// that names no live exit.
TnxHResult FindChannelExit(const TGUID& aChannelID, Ref<InxChannelExit>& aExit);
// Channel exits alive in the process (the tests watch that they are freed).
std::size_t nxChannelExitCount();

// Interface references in their stream form.
TnxHResult ExportInterface(TnxBaseCommandHandler* aHandler, std::uint32_t aSession, const TGUID* aPeerServerID,
                           TnxWriter& aWriter, const Ref<IInterface>& aInterface, const TGUID& aIID);
TnxHResult ImportInterface(const Ref<InxSessionRequests>& aSession, const TGUID* aServerID, TnxReader& aReader,
                           Ref<IInterface>& aInterface, const TGUID& aIID);

// Installs the remoting's message handler and session-end hook into the listening transports (the
// start-up registrations of the framework's factories included). Idempotent.
void nxInstallRemoting();
// Serves one remoting message outside a transport (fuzz targets, tests): the reply's bytes, or
// false when the message is not the remoting's.
bool nxServeRemotingMessage(TnxBaseCommandHandler* aHandler, std::uint32_t aSession, std::uint32_t aMsgID,
                            const std::vector<std::uint8_t>& aBody, TnxErrorCode& aError,
                            std::vector<std::uint8_t>& aReply);

class TnxClassActivatorIsolator;

// The client side: creates objects of a server on a session. It goes before its session does (its
// end disconnects what was made through it: those objects answer RPC_E_DISCONNECTED from then on).
// Creation of an object by a server object of the request catalogue (CreateInstanceFor of the
// session, a database, cursor, statement, task or transaction context): the request is the call
// context, the object's ID (aObjectID; none for the session), the class proxy IDs this process
// offers, the name path, the class, the interface and this process's server ID; the reply is the
// same as for a creation by class (4608), and the object comes back as its class proxy.
TnxHResult nxCreateRemoteInstanceFor(const Ref<InxSessionRequests>& aSession, std::uint32_t aMsgID,
                                     const std::uint32_t* aObjectID, const std::string& aName,
                                     const TGUID& aClassID, const TGUID& aInterfaceID, Ref<IInterface>& aInterface);
// The serving side of such a request: aMake gets the object's ID (0 without one) and makes the
// instance; the reply's bytes are returned (the result first). The object is exported on
// aHandler's session aSession, whose end closes its channel. A malformed request raises.
using TnxInstanceMaker = std::function<TnxHResult(std::uint32_t aObjectID, const std::string& aName,
                                                  const TGUID& aClassID, const TGUID& aInterfaceID,
                                                  Ref<IInterface>& aObject)>;
std::vector<std::uint8_t> nxServeCreateInstanceFor(TnxBaseCommandHandler* aHandler, std::uint32_t aSession,
                                                   bool aWithID, const std::vector<std::uint8_t>& aBody,
                                                   const TnxInstanceMaker& aMake);

class TnxRemotingClient : public InxClassActivator {
public:
  explicit TnxRemotingClient(TnxRemoteSession* aSession);
  // A session link of the caller's (tests and benches that send through another path).
  explicit TnxRemotingClient(Ref<InxSessionRequests> aSession);
  ~TnxRemotingClient() override;
  TnxHResult CreateInstance(const TGUID& aClassID, const Ref<IInterface>& aOuter, const TGUID& aInterfaceID,
                            Ref<IInterface>& aInterface) override;
  template <class I>
  TnxHResult Create(const TGUID& aClassID, Ref<I>& aOut) {
    aOut = nullptr;
    Ref<IInterface> o;
    TnxHResult r = CreateInstance(aClassID, nullptr, I::IID, o);
    if (r < 0) return r;
    aOut = Ref<I>(dynamic_cast<I*>(o.get()));
    return aOut ? nxS_OK : nxE_NOINTERFACE;
  }
  // The session is about to go: the objects made through it answer RPC_E_DISCONNECTED.
  void Disconnect();
  const Ref<InxSessionRequests>& Session() const { return rcSession; }
  // The client as a class activator others may keep: it never keeps the client alive, and once
  // the client is gone its calls answer RPC_E_DISCONNECTED.
  Ref<InxClassActivator> ClassActivator();

private:
  Ref<InxSessionRequests> rcSession;
  Ref<TnxSessionRequestsLink> rcLink;
  std::mutex rcLock;
  Ref<TnxClassActivatorIsolator> rcIsolator;
};

// Stands between a class activator and those who keep it: forwards while its host is there.
class TnxClassActivatorIsolator : public InxClassActivator, public InxUnknown {
public:
  explicit TnxClassActivatorIsolator(InxClassActivator* aHost) : caiHost(aHost) {}
  TnxHResult CreateInstance(const TGUID& aClassID, const Ref<IInterface>& aOuter, const TGUID& aInterfaceID,
                            Ref<IInterface>& aInterface) override;
  TnxHResult QueryInterface(const TGUID& aIID, Ref<IInterface>& aObj) override;
  // The host is going: every call from now on answers RPC_E_DISCONNECTED.
  void ClearHost();

private:
  std::shared_mutex caiLock;  // calls hold it for reading, the host's end for writing
  InxClassActivator* caiHost;
};

}  // namespace korvi
