#pragma once
// The in-process transport: a client and a listening transport in the same process that talk
// through direct objects instead of a medium. The client is given the listening side's transport
// object by its OnAttachTo handler (the program's embedded default: the server lives in the
// process), then opens sessions and sends requests, which the listening side serves on the
// caller's own thread with its command handler, exactly as a listening transport over a socket
// serves them on its connection threads.
//
// Sessions are named by handles of a table (index and generation), so a forged or stale session
// ID is simply not found. A refused login leaves no connection behind.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "engine/remote/transport/nxtrTransport.h"
#include "rtl/Interfaces.h"
#include "rtl/StringList.h"

namespace korvi {

class InxInProcConnection;

// The transport object of either side: the client's is handed to the listening side when it
// attaches, the listening side's is what the client sends its logins to.
class InxInProcTransport : public virtual IInterface {
public:
  // 0 and aConnection set, or an engine error code and no connection.
  virtual TnxErrorCode EstablishConnection(const std::string& aUserName, const std::string& aPassword,
                                           std::uint32_t aTimeout, const Ref<InxInProcConnection>& aCallback,
                                           std::uint32_t aClientVersion, std::uint32_t& aServerVersion,
                                           Ref<InxInProcConnection>& aConnection) = 0;
  virtual void Terminate() = 0;
};

// One session's connection. A request's reply comes back in aDataOut (false aHasData when the
// reply had no body) with the text of an error reply in aErrorText; aMsgID may be changed by the
// reply.
class InxInProcConnection : public virtual IInterface {
public:
  virtual TnxErrorCode Request(std::uint32_t& aMsgID, std::uint32_t aTimeout, const void* aDataIn,
                               std::size_t aLenIn, std::vector<std::uint8_t>& aDataOut, bool& aHasData,
                               std::string& aErrorText) = 0;
  virtual void Post(std::uint32_t aMsgID, std::uint32_t aTimeout, const void* aData, std::size_t aLen) = 0;
  virtual void Terminate() = 0;
};

// The listening side: serves the sessions of in-process clients with its command handler.
class TnxInProcessServerTransport : public TnxBaseTransport {
public:
  TnxInProcessServerTransport();
  ~TnxInProcessServerTransport() override;

  TnxBaseCommandHandler* CommandHandler = nullptr;
  std::string ServerName = "Internal";

  void Start();
  // Ends every session (the command handler removes them) and refuses new ones.
  void Stop();
  bool Started() const;

  // The server side of attaching: the transport object the client's EstablishConnection goes to.
  // Raises when the transport is not started.
  Ref<InxInProcTransport> AttachRemoteTransport(const Ref<InxInProcTransport>& aClient);

  // Sessions open now, and opened in all ("Total Connections").
  std::size_t SessionCount() const;
  std::uint64_t TotalConnections() const;
  std::size_t AttachedTransports() const;

  struct Core;

private:
  std::shared_ptr<Core> ipsCore;
};

// The client side. OnAttachTo is called once per start with the client's own transport object
// and returns the listening side's (AttachRemoteTransport of a started server); a null result
// lets the transport start, but every login then fails with 11276.
class TnxInProcessClientTransport : public TnxClientTransport {
public:
  TnxInProcessClientTransport();
  ~TnxInProcessClientTransport() override;

  std::function<Ref<InxInProcTransport>(const Ref<InxInProcTransport>& aTransport)> OnAttachTo;

  // Raises "OnAttachTo must be assigned" without a handler; an exception of the handler aborts
  // the start.
  void Start() override;
  void Stop() override;
  bool Started() const override;
  TnxErrorCode EstablishConnection(const std::string& aUserName, const std::string& aPassword,
                                   std::uint32_t aTimeout, std::uint32_t aClientVersion,
                                   std::uint32_t& aServerVersion, std::uint32_t& aSessionID) override;
  void Request(std::uint32_t aSessionID, int aPriority, std::uint32_t aMsgID, std::uint32_t aTimeout,
               const void* aData, std::size_t aLen, const TnxReplyCallback& aCallback) override;
  void Post(std::uint32_t aSessionID, int aPriority, std::uint32_t aMsgID, const void* aData,
            std::size_t aLen) override;
  void TerminateConnection(std::uint32_t aSessionID) override;
  bool IsConnected() override;
  // Nothing to open: the server reaches this client through its sessions directly, on the
  // caller's thread, and the remoting's objects by their routing path.
  TnxErrorCode EnableCallbacks(const std::function<bool(std::uint32_t)>&) override { return 0; }
  std::size_t SessionCount();

  // "Internal" with a handler, nothing without one.
  void GetServerNames(TStringList& aList) const;

  struct Core;

private:
  std::shared_ptr<Core> ipcCore;
};

// True while aMessage is the request the in-process transport is serving on this thread (it came
// from a caller on this very thread, never from a medium).
bool nxServingInProcessMessage(const TnxDataMessage& aMessage);

// The transport that would find a server registered by name in the system's table of running
// objects: there is no such table on this platform, so it is not supported and refuses to start.
class TnxRegisteredCOMTransport : public TnxInProcessClientTransport {
public:
  static bool Supported() { return false; }
  // Raises "not supported" (12289).
  void Start() override;
};

}  // namespace korvi
