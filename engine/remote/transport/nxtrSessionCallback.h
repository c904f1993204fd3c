#pragma once
// Session callbacks: the way back across a session. Engine code that serves a client's request
// asks for the callback of that request's session (nxGetSessionCallback) and sends requests and
// posts to the client through it; the client serves them with the command handler of its
// transport. The same interfaces serve a client the other way round, for the requests its server
// sends it: its callback sends on the same session to the server.
//
// A server may also open sessions on its client (the client's command handler logs them in, as a
// server's does) and address requests and posts to them (TnxRemoteClient).
//
// Everything here stays valid after the session or the client is gone: calls then fail with
// 11276 (requests) or do nothing (posts).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxllRegisterable.h"
#include "engine/remote/transport/nxtrMessage.h"
#include "rtl/Interfaces.h"

namespace korvi {

using TnxReplyCallback = std::function<void(std::uint32_t aMsgID, TnxErrorCode aErrorCode,
                                            const std::uint8_t* aData, std::size_t aLen)>;

class InxSessionInfo : public virtual IInterface {
public:
  // The engine's session ID of the session (0 once the callback was disconnected).
  virtual std::uint32_t GetSessionID() = 0;
};

class InxSessionCallback : public virtual IInterface {
public:
  // The reply (or failure) reaches aReply exactly once before Request returns: 11276 when the
  // peer cannot be reached or the session is gone.
  virtual void Request(int aPriority, std::uint32_t aMsgID, std::uint32_t aTimeout, const void* aData,
                       std::size_t aLen, const TnxReplyCallback& aReply) = 0;
  // No reply; failures are swallowed.
  virtual void Post(int aPriority, std::uint32_t aMsgID, const void* aData, std::size_t aLen,
                    std::uint32_t aTimeout) = 0;
  // Request with the standard reply handling: the reply's error code, its body in aReply (when
  // given); 11276 when the peer cannot be reached, 10756 when no reply came, 15522 for a reply of
  // another number.
  TnxErrorCode ProcessRequest(int aPriority, std::uint32_t aMsgID, std::uint32_t aTimeout, const void* aData,
                              std::size_t aLen, std::vector<std::uint8_t>* aReply);
};

class InxInternalSessionCallback : public InxSessionCallback {
public:
  // Cuts the callback from its session: every later call fails (requests with 11276), and the
  // session's notifiers are told it is disconnected.
  virtual void Disconnect() = 0;
};

// Values engine code keeps with a session for as long as the session lives.
class InxSessionDataStore : public virtual IInterface {
public:
  // The value stored under aName when there is one (kept); otherwise stores aValue (when given)
  // and returns null. Names are compared exactly.
  virtual Ref<IInterface> AddData(const std::string& aName, const Ref<IInterface>& aValue) = 0;
  // Removes and returns the value stored under aName (null when none).
  virtual Ref<IInterface> ExtractData(const std::string& aName) = 0;
  virtual Ref<IInterface> GetData(const std::string& aName) = 0;
};

// The callback of the session whose request or post is being served on this thread: null
// outside one, and for a session that has no way back (a session the server opened on its
// client, on the client's side).
Ref<InxSessionCallback> nxGetSessionCallback();

// The client of the request being served on a listening transport: the server may open
// sessions on it and send to them. Its calls go over the client's callback connection, one at a
// time; a client without one supports none of them.
class TnxRemoteClient {
public:
  virtual ~TnxRemoteClient() = default;
  // Whether the client opened a callback connection (and still has it).
  virtual bool SupportsCallbacks() = 0;
  // Logs in to the client (its transport's command handler): 0 with the client's session ID and
  // version; 12289 without callback support, 11276 when the exchange failed, else the client's
  // refusal.
  virtual TnxErrorCode EstablishConnection(const std::string& aUserName, const std::string& aPassword,
                                           std::uint32_t aTimeout, std::uint32_t aClientVersion,
                                           std::uint32_t& aServerVersion, std::uint32_t& aSessionID) = 0;
  // To a session the client opened on the server (aLoginSession: aSessionID is the session handle
  // the client got at its login) or to one the server opened on the client (aSessionID as
  // EstablishConnection gave it).
  virtual void Request(bool aLoginSession, std::uint32_t aSessionID, int aPriority, std::uint32_t aMsgID,
                       std::uint32_t aTimeout, const void* aData, std::size_t aLen,
                       const TnxReplyCallback& aReply) = 0;
  virtual void Post(bool aLoginSession, std::uint32_t aSessionID, int aPriority, std::uint32_t aMsgID,
                    const void* aData, std::size_t aLen) = 0;
  // Ends a session the server opened on the client; failures are swallowed.
  virtual void TerminateConnection(std::uint32_t aSessionID) = 0;
};
// Null outside a request served by a pooled listening transport.
std::shared_ptr<TnxRemoteClient> nxCurrentRemoteClient();

// The session callback of a server's session: addresses the session's client through the
// client's remote transport, and keeps the session's data store and notifier list.
class TnxRemoteSessionCallback : public InxInternalSessionCallback,
                                 public InxSessionInfo,
                                 public InxSessionDataStore,
                                 public InxSessionNotifications {
public:
  TnxRemoteSessionCallback(std::shared_ptr<TnxRemoteClient> aClient, std::uint32_t aSessionHandle,
                           std::uint32_t aEngineSessionID);
  ~TnxRemoteSessionCallback() override;

  void Request(int aPriority, std::uint32_t aMsgID, std::uint32_t aTimeout, const void* aData, std::size_t aLen,
               const TnxReplyCallback& aReply) override;
  void Post(int aPriority, std::uint32_t aMsgID, const void* aData, std::size_t aLen,
            std::uint32_t aTimeout) override;
  void Disconnect() override;
  std::uint32_t GetSessionID() override;
  Ref<IInterface> AddData(const std::string& aName, const Ref<IInterface>& aValue) override;
  Ref<IInterface> ExtractData(const std::string& aName) override;
  Ref<IInterface> GetData(const std::string& aName) override;
  TnxNotifierID NotifierAdd(const Ref<InxSessionNotifier>& aNotifier) override;
  void NotifierRemove(const TnxNotifierID& aID) override;

private:
  struct TState;
  std::unique_ptr<TState> rscState;
};

}  // namespace korvi
