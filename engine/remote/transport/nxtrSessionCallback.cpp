#include "engine/remote/transport/nxtrSessionCallback.h"

#include <map>
#include <mutex>

#include "engine/remote/transport/nxtrTransport.h"

namespace korvi {

TnxErrorCode InxSessionCallback::ProcessRequest(int aPriority, std::uint32_t aMsgID, std::uint32_t aTimeout,
                                                const void* aData, std::size_t aLen,
                                                std::vector<std::uint8_t>* aReply) {
  TnxErrorCode result = DBIERR_NX_NOTAPPLICABLE;
  if (aReply) aReply->clear();
  Request(aPriority, aMsgID, aTimeout, aData, aLen,
          [&](std::uint32_t aMsg, TnxErrorCode aErr, const std::uint8_t* aBody, std::size_t aBodyLen) {
            if (aMsg != aMsgID) {
              result = DBIERR_NX_MSGUNKNOWN;
              return;
            }
            result = aErr;
            if (aReply && aBody && aBodyLen) aReply->assign(aBody, aBody + aBodyLen);
          });
  return result;
}

void TnxLocalSessionCallback::Request(int aPriority, std::uint32_t aMsgID, std::uint32_t aTimeout, const void* aData,
                                      std::size_t aLen, const TnxReplyCallback& aReply) {
  std::shared_lock<std::shared_mutex> g(lscToken->Lock);
  TnxClientTransport* t = lscToken->Transport;
  if (!t) {
    if (aReply) aReply(aMsgID, DBIERR_NX_LOSTCONNECTION, nullptr, 0);
    return;
  }
  t->Request(lscSession, aPriority, aMsgID, aTimeout, aData, aLen,
             aReply ? aReply : TnxReplyCallback([](std::uint32_t, TnxErrorCode, const std::uint8_t*, std::size_t) {}));
}

void TnxLocalSessionCallback::Post(int aPriority, std::uint32_t aMsgID, const void* aData, std::size_t aLen,
                                   std::uint32_t) {
  std::shared_lock<std::shared_mutex> g(lscToken->Lock);
  TnxClientTransport* t = lscToken->Transport;
  if (!t) return;
  try {
    t->Post(lscSession, aPriority, aMsgID, aData, aLen);
  } catch (...) {
  }
}

struct TnxRemoteSessionCallback::TState {
  std::mutex Lock;
  std::shared_ptr<TnxRemoteClient> Client;
  std::uint32_t SessionHandle = 0;
  std::uint32_t EngineSessionID = 0;
  std::map<std::string, Ref<IInterface>> Data;
  Ref<TnxSessionNotifications> Notifications;

  std::shared_ptr<TnxRemoteClient> Target(std::uint32_t& aHandle) {
    std::lock_guard<std::mutex> g(Lock);
    aHandle = SessionHandle;
    return Client;
  }
};

TnxRemoteSessionCallback::TnxRemoteSessionCallback(std::shared_ptr<TnxRemoteClient> aClient,
                                                   std::uint32_t aSessionHandle, std::uint32_t aEngineSessionID)
    : rscState(std::make_unique<TState>()) {
  rscState->Client = std::move(aClient);
  rscState->SessionHandle = aSessionHandle;
  rscState->EngineSessionID = aEngineSessionID;
}

TnxRemoteSessionCallback::~TnxRemoteSessionCallback() {
  Ref<TnxSessionNotifications> n = std::move(rscState->Notifications);
  if (n) n->Disconnected();
}

void TnxRemoteSessionCallback::Request(int aPriority, std::uint32_t aMsgID, std::uint32_t aTimeout,
                                       const void* aData, std::size_t aLen, const TnxReplyCallback& aReply) {
  std::uint32_t handle = 0;
  std::shared_ptr<TnxRemoteClient> client = rscState->Target(handle);
  if (!client) {
    if (aReply) aReply(aMsgID, DBIERR_NX_LOSTCONNECTION, nullptr, 0);
    return;
  }
  client->Request(true, handle, aPriority, aMsgID, aTimeout, aData, aLen, aReply);
}

void TnxRemoteSessionCallback::Post(int aPriority, std::uint32_t aMsgID, const void* aData, std::size_t aLen,
                                    std::uint32_t) {
  std::uint32_t handle = 0;
  std::shared_ptr<TnxRemoteClient> client = rscState->Target(handle);
  if (!client) return;
  try {
    client->Post(true, handle, aPriority, aMsgID, aData, aLen);
  } catch (...) {
  }
}

void TnxRemoteSessionCallback::Disconnect() {
  Ref<TnxSessionNotifications> n;
  {
    std::lock_guard<std::mutex> g(rscState->Lock);
    if (!rscState->Client) return;
    rscState->Client.reset();
    rscState->SessionHandle = 0;
    rscState->EngineSessionID = 0;
    n = rscState->Notifications;
  }
  // Told outside the lock: a notifier may use the callback (and find it cut).
  if (n) n->Disconnected();
}

std::uint32_t TnxRemoteSessionCallback::GetSessionID() {
  std::lock_guard<std::mutex> g(rscState->Lock);
  return rscState->EngineSessionID;
}

Ref<IInterface> TnxRemoteSessionCallback::AddData(const std::string& aName, const Ref<IInterface>& aValue) {
  std::lock_guard<std::mutex> g(rscState->Lock);
  auto it = rscState->Data.find(aName);
  if (it != rscState->Data.end()) return it->second;
  if (aValue) rscState->Data.emplace(aName, aValue);
  return nullptr;
}

Ref<IInterface> TnxRemoteSessionCallback::ExtractData(const std::string& aName) {
  Ref<IInterface> r;
  std::lock_guard<std::mutex> g(rscState->Lock);
  auto it = rscState->Data.find(aName);
  if (it == rscState->Data.end()) return nullptr;
  r = std::move(it->second);
  rscState->Data.erase(it);
  return r;
}

Ref<IInterface> TnxRemoteSessionCallback::GetData(const std::string& aName) {
  std::lock_guard<std::mutex> g(rscState->Lock);
  auto it = rscState->Data.find(aName);
  return it == rscState->Data.end() ? nullptr : it->second;
}

TnxNotifierID TnxRemoteSessionCallback::NotifierAdd(const Ref<InxSessionNotifier>& aNotifier) {
  Ref<TnxSessionNotifications> n;
  {
    std::lock_guard<std::mutex> g(rscState->Lock);
    if (!rscState->Notifications) rscState->Notifications = Ref<TnxSessionNotifications>(new TnxSessionNotifications());
    n = rscState->Notifications;
  }
  return n->NotifierAdd(aNotifier);
}

void TnxRemoteSessionCallback::NotifierRemove(const TnxNotifierID& aID) {
  Ref<TnxSessionNotifications> n;
  {
    std::lock_guard<std::mutex> g(rscState->Lock);
    n = rscState->Notifications;
  }
  if (n) n->NotifierRemove(aID);
}

}  // namespace korvi
