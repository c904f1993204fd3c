#include "engine/remote/client/nxrcRemoteServer.h"

#include "engine/remote/nxrmSqlParams.h"

#include <cstring>
#include <optional>

#include "engine/base/nxllConvertException.h"
#include "engine/mappers/nxsdTableMapperDescriptor.h"
#include "engine/remote/nxrmCatalogue.h"
#include "rtl/CodePage.h"

namespace korvi {

namespace {

// Runs a reply reader; a reply that does not have the expected form gives 15498.
// The values of output parameters the server sent back, copied into the caller's list (which
// the statement interface hands over as const, as the embedded statement writes into it too).
TnxErrorCode CopyParamsBack(const std::vector<std::uint8_t>& aReply, std::size_t aAt, const TnxSqlParamList* aParams) {
  TnxSqlParamList back;
  try {
    TnxStaticMemoryStream s(const_cast<std::uint8_t*>(aReply.data()) + aAt, static_cast<std::int32_t>(aReply.size() - aAt));
    TnxReader rd(s);
    nxReadSqlParams(rd, back);
  } catch (...) {
    return DBIERR_NX_INCOMPATIBLESTREAM;
  }
  if (back.size() != aParams->size()) return DBIERR_NX_INCOMPATIBLESTREAM;
  auto& target = const_cast<TnxSqlParamList&>(*aParams);
  for (std::size_t i = 0; i < back.size(); ++i) target[i].piData = std::move(back[i].piData);
  return 0;
}

TnxErrorCode ReadReply(const std::vector<std::uint8_t>& aReply, std::size_t aOffset, const TnxTypedReply& aRead) {
  try {
    TnxStaticMemoryStream s(const_cast<std::uint8_t*>(aReply.data()) + aOffset,
                            static_cast<std::int32_t>(aReply.size() - aOffset));
    TnxReader r(s);
    aRead(r);
    return 0;
  } catch (...) {
    return DBIERR_NX_INCOMPATIBLESTREAM;
  }
}

std::vector<std::uint8_t> Typed(const TnxTypedArgs& aArgs) {
  // The thread's stream is emptied for each request: a memory stream made and freed per request
  // cost more than a small request's framing. A request written while another is being written
  // on the thread, or one that grew past a megabyte, has a stream of its own.
  constexpr std::int64_t kKeptStreamSize = 1 << 20;
  thread_local TnxMemoryStream tlKept;
  thread_local bool tlInUse = false;
  std::optional<TnxMemoryStream> own;
  TnxMemoryStream* ms = &tlKept;
  if (tlInUse) ms = &own.emplace();
  struct TInUse {
    bool& Flag;
    bool Was;
    ~TInUse() { Flag = Was; }
  } inUse{tlInUse, tlInUse};
  tlInUse = true;
  ms->SetSize(0);
  ms->SetPosition(0);
  {
    TnxWriter w(*ms);
    if (aArgs) aArgs(w);
    w.FlushBuffer();
  }
  std::vector<std::uint8_t> out(ms->Memory(), ms->Memory() + ms->Size());
  if (ms == &tlKept && tlKept.Capacity() > kKeptStreamSize) tlKept.Clear();
  return out;
}

TnxErrorCode WriteStream(TStream* aStream, const std::vector<std::uint8_t>& aData, bool aReset) {
  if (!aStream) return 0;
  if (aReset) {
    aStream->Seek(0, soBeginning);
    aStream->SetSize(0);
  }
  if (!aData.empty()) aStream->Write(aData.data(), static_cast<std::int64_t>(aData.size()));
  if (aReset) aStream->Seek(0, soBeginning);
  return 0;
}

}  // namespace

// ---- Engine -----------------------------------------------------------------------------------------

TnxRemoteServerEngine::TnxRemoteServerEngine(TnxComponent* aOwner) : TnxBaseServerEngine(aOwner) {}

TnxRemoteServerEngine::~TnxRemoteServerEngine() {
  try {
    SetActive(false);
  } catch (...) {
  }
}

void TnxRemoteServerEngine::SetTransport(TnxClientTransport* aTransport) {
  if (aTransport == rseTransport) return;
  scCheckInactive();
  rseTransport = aTransport;
}

void TnxRemoteServerEngine::scInitialize() {
  TnxBaseServerEngine::scInitialize();
  if (!rseTransport) throw EnxStateComponentException(std::string("Transport required"));
}

void TnxRemoteServerEngine::scStart() {
  TnxBaseServerEngine::scStart();
  if (!rseTransport->Started()) rseTransport->Start();
}

void TnxRemoteServerEngine::bseRaise(TnxErrorCode aErrorCode) { throw EnxRemoteServerEngineException(aErrorCode); }

std::string TnxRemoteServerEngine::FetchServerName() { return std::string(); }

TnxErrorCode TnxRemoteServerEngine::SessionOpenEx(TnxAbstractSession*& aSession, const std::string& aUserName,
                                                  const std::string& aPassword, const std::string& aConnectedFrom,
                                                  std::uint32_t aTimeout, std::uint32_t aClientVersion) {
  aSession = nullptr;
  try {
    if (!Active()) SetActive(true);
  } catch (const std::exception& e) {
    return nxConvertException(e);
  }
  if (!rseTransport) return DBIERR_NX_CANNOTCONNECT;
  std::uint32_t serverVersion = 0, sessionID = 0;
  TnxErrorCode r =
      rseTransport->EstablishConnection(aUserName, aPassword, aTimeout, aClientVersion, serverVersion, sessionID);
  if (r != 0) return r;
  try {
    aSession = nxCreateServerObject<TnxRemoteSession>(this, aTimeout, aUserName, aPassword, aConnectedFrom,
                                                      serverVersion, sessionID);
  } catch (const std::exception& e) {
    rseTransport->TerminateConnection(sessionID);
    return nxConvertException(e);
  }
  return 0;
}

// ---- Session ------------------------------------------------------------------------------------------

TnxRemoteSession::TnxRemoteSession(TnxRemoteServerEngine* aEngine, std::uint32_t aTimeout,
                                   const std::string& aUserName, const std::string& aPassword,
                                   const std::string& aConnectedFrom, std::uint32_t aServerVersion,
                                   std::uint32_t aSessionID)
    : TnxAbstractSession(aEngine, aTimeout, aUserName, aPassword, aConnectedFrom),
      rsRemoteThreadPriority(aEngine->RemoteThreadPriority),
      rsServerVersion(aServerVersion),
      rsSessionID(aSessionID) {}

TnxRemoteSession::~TnxRemoteSession() {
  try {
    if (TnxClientTransport* t = RemoteEngine()->Transport()) t->TerminateConnection(rsSessionID);
  } catch (...) {
  }
}

void TnxRemoteSession::PrepareDestroy() {
  // The children go first, each sending its own free message while the session can still send.
  auto freeAll = [](TnxPadlock& aLock, auto*& aHead) {
    while (true) {
      TnxAbstractServerObject* o;
      {
        TnxPadlockGuard g(aLock);
        o = aHead;
      }
      if (!o) break;
      TnxAbstractServerObject::Free(o);
    }
  };
  freeAll(asTaskInfosPadlock, asTaskInfosHead);
  freeAll(asDatabasesPadlock, asDatabasesHead);
  freeAll(asTransContextsPadlock, asTransContextsHead);
  TnxAbstractTimeoutObject::PrepareDestroy();
}

void TnxRemoteSession::asFailed(bool aPermanent, bool) {
  if (Destroying()) return;
  std::vector<std::uint8_t> reply;
  ProcessRequest(nullptr, aPermanent ? nxmsg::SessionFailedPermanent : nxmsg::SessionFailed, Timeout(), nullptr, 0,
                 &reply);
}

void TnxRemoteSession::PutTimeout(std::uint32_t aValue) {
  if (aValue == Timeout()) return;
  TnxAbstractSession::PutTimeout(aValue);
  TnxBlockWriter b;
  b.U32(aValue);
  ProcessRequest(nullptr, nxmsg::SessionTimeout, aValue, b.b.data(), b.b.size(), nullptr);
}

TnxErrorCode TnxRemoteSession::ProcessRequest(const void* aSource, std::uint32_t aMsgID, std::uint32_t aTimeout,
                                              const void* aData, std::size_t aLen,
                                              std::vector<std::uint8_t>* aReply) {
  TnxClientTransport* t = RemoteEngine()->Transport();
  if (!t) return DBIERR_NX_CANNOTCONNECT;
  // A request made while serving the server's callback: the thread that waits for the server
  // (to which this callback belongs) may hold the session's lock, so the reply comes straight
  // back here instead of through the session's queue.
  if (nxServingCallback()) return ProcessRequestDirect(aMsgID, aTimeout, aData, aLen, aReply);
  std::lock_guard<std::recursive_mutex> g(rsRequestLock);
  std::unique_ptr<TnxDataMessage> m = TakeQueuedReply(aSource, aMsgID);
  if (!m) {
    t->Request(rsSessionID, rsRemoteThreadPriority, aMsgID, aTimeout ? aTimeout : Timeout(), aData, aLen,
               [&](std::uint32_t aMsg, TnxErrorCode aErr, const std::uint8_t* aBody, std::size_t aBodyLen) {
                 rsMsgQueue.Push(aSource, aMsg, rsSessionID, aErr, aBody, aBodyLen);
               });
    m = rsMsgQueue.Pop();
  }
  if (!m) return DBIERR_NX_NOTAPPLICABLE;
  if (m->dmMsg != aMsgID) return DBIERR_NX_MSGUNKNOWN;
  if (aReply) *aReply = std::move(m->dmData);
  return m->dmErrorCode;
}

// Messages left over for another source or number are dropped; a matching one is the reply.
std::unique_ptr<TnxDataMessage> TnxRemoteSession::TakeQueuedReply(const void* aSource, std::uint32_t aMsgID) {
  std::unique_ptr<TnxDataMessage> m;
  while ((m = rsMsgQueue.Pop()))
    if (m->dmMsg == aMsgID && m->dmSource == aSource) break;
  return m;
}

TnxErrorCode TnxRemoteSession::ProcessRequestInto(const void* aSource, std::uint32_t aMsgID, std::uint32_t aTimeout,
                                                  const void* aData, std::size_t aLen, TnxMemoryStream& aOut) {
  auto into = [&aOut](const std::uint8_t* aBody, std::size_t aBodyLen) {
    if (aBodyLen) aOut.Write(aBody, static_cast<std::int64_t>(aBodyLen));
  };
  TnxClientTransport* t = RemoteEngine()->Transport();
  if (!t) return DBIERR_NX_CANNOTCONNECT;
  if (nxServingCallback()) {
    std::vector<std::uint8_t> reply;
    const TnxErrorCode r = ProcessRequestDirect(aMsgID, aTimeout, aData, aLen, &reply);
    into(reply.data(), reply.size());
    return r;
  }
  std::lock_guard<std::recursive_mutex> g(rsRequestLock);
  std::unique_ptr<TnxDataMessage> m = TakeQueuedReply(aSource, aMsgID);
  if (!m) {
    // The reply's body goes from the transport's buffer straight into the stream; anything else
    // that arrives meanwhile takes the queue's way, as with ProcessRequest.
    bool answered = false;
    TnxErrorCode err = DBIERR_NX_NOTAPPLICABLE;
    t->Request(rsSessionID, rsRemoteThreadPriority, aMsgID, aTimeout ? aTimeout : Timeout(), aData, aLen,
               [&](std::uint32_t aMsg, TnxErrorCode aErr, const std::uint8_t* aBody, std::size_t aBodyLen) {
                 if (!answered && aMsg == aMsgID && rsMsgQueue.Empty()) {
                   answered = true;
                   err = aErr;
                   into(aBody, aBodyLen);
                   return;
                 }
                 rsMsgQueue.Push(aSource, aMsg, rsSessionID, aErr, aBody, aBodyLen);
               });
    if (answered) return err;
    m = rsMsgQueue.Pop();
  }
  if (!m) return DBIERR_NX_NOTAPPLICABLE;
  if (m->dmMsg != aMsgID) return DBIERR_NX_MSGUNKNOWN;
  into(m->dmData.data(), m->dmData.size());
  return m->dmErrorCode;
}

TnxErrorCode TnxRemoteSession::ProcessRequestDirect(std::uint32_t aMsgID, std::uint32_t aTimeout, const void* aData,
                                                    std::size_t aLen, std::vector<std::uint8_t>* aReply) {
  TnxClientTransport* t = RemoteEngine()->Transport();
  if (!t) return DBIERR_NX_CANNOTCONNECT;
  struct TAnswer {
    std::vector<std::uint8_t>* Reply;
    bool Answered = false;
    std::uint32_t Msg = 0;
    TnxErrorCode Err = DBIERR_NX_NOTAPPLICABLE;
  } answer{aReply};
  // The callback captures one pointer, so the std::function keeps it in place: a request that
  // needs no memory of its own (an empty reply, a call of a remote object in this process)
  // allocates nothing for it.
  t->Request(rsSessionID, rsRemoteThreadPriority, aMsgID, aTimeout ? aTimeout : Timeout(), aData, aLen,
             [a = &answer](std::uint32_t aMsg, TnxErrorCode aErr, const std::uint8_t* aBody, std::size_t aBodyLen) {
               a->Answered = true;
               a->Msg = aMsg;
               a->Err = aErr;
               if (a->Reply) {
                 if (aBodyLen) a->Reply->assign(aBody, aBody + aBodyLen);
                 else a->Reply->clear();
               }
             });
  if (!answer.Answered) return DBIERR_NX_NOTAPPLICABLE;
  return answer.Msg == aMsgID ? answer.Err : DBIERR_NX_MSGUNKNOWN;
}

TnxErrorCode TnxRemoteSession::TypedRequest(const void* aSource, std::uint32_t aMsgID, std::uint32_t aTimeout,
                                            const TnxTypedArgs& aArgs, const TnxTypedReply& aReply,
                                            std::vector<std::uint8_t>* aRawReply) {
  std::vector<std::uint8_t> req;
  try {
    req = Typed(aArgs);
  } catch (const std::exception& e) {
    return nxConvertException(e);
  }
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = ProcessRequest(aSource, aMsgID, aTimeout, req.data(), req.size(), &reply);
  if (r == 0 && aReply) r = ReadReply(reply, 0, aReply);
  if (aRawReply) *aRawReply = std::move(reply);
  return r;
}

TnxErrorCode TnxRemoteSession::OptionClear(const std::string& aName) {
  return TypedRequest(nullptr, nxmsg::Option(nxmsg::SessionBlock, nxmsg::OptClear), 0,
                      [&](TnxWriter& w) { w.WriteString(aName); });
}
TnxErrorCode TnxRemoteSession::OptionSet(const std::string& aName, const std::string& aValue) {
  return TypedRequest(nullptr, nxmsg::Option(nxmsg::SessionBlock, nxmsg::OptSet), 0, [&](TnxWriter& w) {
    w.WriteString(aName);
    w.WriteString(aValue);
  });
}
TnxErrorCode TnxRemoteSession::OptionGet(const std::string& aName, std::string& aValue) {
  aValue.clear();
  return TypedRequest(
      nullptr, nxmsg::Option(nxmsg::SessionBlock, nxmsg::OptGet), 0, [&](TnxWriter& w) { w.WriteString(aName); },
      [&](TnxReader& r) { aValue = r.ReadString(); });
}
TnxErrorCode TnxRemoteSession::OptionGetEffective(const std::string& aName, std::string& aValue) {
  aValue.clear();
  return TypedRequest(
      nullptr, nxmsg::Option(nxmsg::SessionBlock, nxmsg::OptGetEffective), 0,
      [&](TnxWriter& w) { w.WriteString(aName); }, [&](TnxReader& r) { aValue = r.ReadString(); });
}
TnxErrorCode TnxRemoteSession::OptionList(TStringList& aList) {
  aList.Clear();
  return TypedRequest(nullptr, nxmsg::Option(nxmsg::SessionBlock, nxmsg::OptList), 0, nullptr,
                      [&](TnxReader& r) { r.ReadStrings(aList); });
}
TnxErrorCode TnxRemoteSession::OptionListEffective(TStringList& aList) {
  aList.Clear();
  return TypedRequest(nullptr, nxmsg::Option(nxmsg::SessionBlock, nxmsg::OptListEffective), 0, nullptr,
                      [&](TnxReader& r) { r.ReadStrings(aList); });
}

TnxErrorCode TnxRemoteSession::AliasAdd(const std::string& aAlias, const std::string& aPath, bool aEnforce) {
  if (TnxErrorCode r = nxCheckAliasName(aAlias, false)) return r;
  return TypedRequest(nullptr, nxmsg::AliasAdd, 0, [&](TnxWriter& w) {
    w.WriteString(aAlias);
    w.WriteString(aPath);
    w.WriteBoolean(aEnforce);
  });
}
TnxErrorCode TnxRemoteSession::AliasDelete(const std::string& aAlias) {
  if (TnxErrorCode r = nxCheckAliasName(aAlias, true)) return r;
  return TypedRequest(nullptr, nxmsg::AliasDelete, 0, [&](TnxWriter& w) { w.WriteString(aAlias); });
}
TnxErrorCode TnxRemoteSession::AliasModify(const std::string& aAlias, const std::string& aNewName,
                                           const std::string& aNewPath, bool aEnforce) {
  if (TnxErrorCode r = nxCheckAliasName(aAlias, true)) return r;
  return TypedRequest(nullptr, nxmsg::AliasModify, 0, [&](TnxWriter& w) {
    w.WriteString(aAlias);
    w.WriteString(aNewName);
    w.WriteString(aNewPath);
    w.WriteBoolean(aEnforce);
  });
}
TnxErrorCode TnxRemoteSession::AliasGetList(std::vector<TnxAliasDescriptor>& aList) {
  aList.clear();
  return TypedRequest(nullptr, nxmsg::AliasGetList, 0, nullptr, [&](TnxReader& r) {
    r.ReadListBegin();
    while (!r.EndOfList()) {
      TnxAliasDescriptor d;
      d.adAlias = r.ReadString();
      d.adPath = r.ReadString();
      if (nxCheckAliasName(d.adAlias, false) == 0) aList.push_back(d);
    }
    r.ReadListEnd();
  });
}
TnxErrorCode TnxRemoteSession::AliasGetPath(const std::string& aAlias, std::string& aPath) {
  aPath.clear();
  if (TnxErrorCode r = nxCheckAliasName(aAlias, true)) return r;
  return TypedRequest(
      nullptr, nxmsg::AliasGetPath, 0, [&](TnxWriter& w) { w.WriteString(aAlias); },
      [&](TnxReader& r) { aPath = r.ReadString(); });
}
TnxErrorCode TnxRemoteSession::PasswordAdd(const std::string& aPassword) {
  return TypedRequest(nullptr, nxmsg::PasswordAdd, 0, [&](TnxWriter& w) { w.WriteWideString(aPassword); });
}
TnxErrorCode TnxRemoteSession::PasswordRemove(const std::string& aPassword) {
  return TypedRequest(nullptr, nxmsg::PasswordRemove, 0, [&](TnxWriter& w) { w.WriteWideString(aPassword); });
}
TnxErrorCode TnxRemoteSession::PasswordRemoveAll() {
  return ProcessRequest(nullptr, nxmsg::PasswordRemoveAll, 0, nullptr, 0, nullptr);
}
TnxErrorCode TnxRemoteSession::CloseInactiveFolders() {
  return ProcessRequest(nullptr, nxmsg::CloseInactiveFolders, 0, nullptr, 0, nullptr);
}
TnxErrorCode TnxRemoteSession::CloseInactiveTables() {
  return ProcessRequest(nullptr, nxmsg::CloseInactiveTables, 0, nullptr, 0, nullptr);
}

TnxErrorCode TnxRemoteSession::DatabaseOpen(TnxAbstractDatabase*& aDatabase, const std::string& aAliasType,
                                            const std::string& aAlias, TnxAbstractTransContext* aTransContext,
                                            TnxOpenMode aOpenMode, TnxShareMode aShareMode, std::uint32_t aTimeout) {
  aDatabase = nullptr;
  if (aAliasType == "Name")
    if (TnxErrorCode r = nxCheckAliasName(aAlias, true)) return r;
  std::uint32_t ctxID = 0;
  if (aTransContext) {
    auto* rc = dynamic_cast<TnxRemoteTransContext*>(aTransContext);
    if (!rc || rc->Session() != this) return DBIERR_NX_SAMESESSION;
    ctxID = rc->RemoteID();
  }
  bool ownCtx = false;
  std::uint32_t newCtx = 0, dbID = 0;
  TnxErrorCode r = TypedRequest(
      nullptr, nxmsg::DatabaseOpen, 0,
      [&](TnxWriter& w) {
        w.WriteString(aAliasType);
        w.WriteString(aAlias);
        w.WriteInteger(static_cast<std::int64_t>(ctxID));
        w.WriteInteger(static_cast<std::int32_t>(aOpenMode));
        w.WriteInteger(static_cast<std::int32_t>(aShareMode));
        w.WriteInteger(static_cast<std::int64_t>(aTimeout));
      },
      [&](TnxReader& rd) {
        ownCtx = rd.ReadBoolean();
        if (ownCtx) newCtx = static_cast<std::uint32_t>(rd.ReadInt64());
        dbID = static_cast<std::uint32_t>(rd.ReadInt64());
      });
  if (r != 0) return r;
  try {
    TnxRemoteTransContext* owned = nullptr;
    if (ownCtx) owned = nxCreateServerObject<TnxRemoteTransContext>(this, aTimeout, false, newCtx);
    aDatabase = nxCreateServerObject<TnxRemoteDatabase>(this, aTimeout, owned, owned ? owned : aTransContext, dbID);
  } catch (const std::exception& e) {
    return nxConvertException(e);
  }
  return 0;
}

TnxErrorCode TnxRemoteSession::TransContextCreate(TnxAbstractTransContext*& aTransContext, std::uint32_t aTimeout) {
  aTransContext = nullptr;
  TnxBlockWriter b;
  b.U32(aTimeout);
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = ProcessRequest(nullptr, nxmsg::TransContextCreate, 0, b.b.data(), b.b.size(), &reply);
  if (r != 0) return r;
  if (reply.size() < 4) return DBIERR_NX_INCOMPATIBLESTREAM;
  aTransContext = nxCreateServerObject<TnxRemoteTransContext>(this, aTimeout, true, nxGetLe32(reply.data()));
  return 0;
}

TnxErrorCode TnxRemoteSession::GetRegisteredClassList(TnxClassListType aClassListType, TStringList& aList) {
  aList.Clear();
  TnxBlockWriter b;
  b.U8(static_cast<std::uint8_t>(aClassListType));
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = ProcessRequest(nullptr, nxmsg::GetRegisteredClassList, 0, b.b.data(), b.b.size(), &reply);
  if (r != 0) return r;
  return ReadReply(reply, 0, [&](TnxReader& rd) {
    rd.ReadListBegin();
    while (!rd.EndOfList()) aList.Add(rd.ReadString());
    rd.ReadListEnd();
  });
}

// ---- Transaction context --------------------------------------------------------------------------------

TnxRemoteTransContext::TnxRemoteTransContext(TnxRemoteSession* aSession, std::uint32_t aTimeout, bool aOwnsID,
                                             std::uint32_t aID)
    : TnxAbstractTransContext(aSession, aTimeout), rtcSession(aSession), rtcOwnsID(aOwnsID), rtcID(aID) {}

TnxRemoteTransContext::~TnxRemoteTransContext() {
  if (!rtcOwnsID) return;
  try {
    TnxBlockWriter b;
    b.U32(rtcID);
    rtcSession->ProcessRequest(this, nxmsg::Free(nxmsg::TransContextBlock), Timeout(), b.b.data(), b.b.size(), nullptr);
  } catch (...) {
  }
}

void TnxRemoteTransContext::PutTimeout(std::uint32_t aValue) {
  if (aValue == Timeout()) return;
  TnxAbstractTransContext::PutTimeout(aValue);
  TnxBlockWriter b;
  b.U32(rtcID).U32(aValue);
  rtcSession->ProcessRequest(this, nxmsg::Timeout(nxmsg::TransContextBlock), aValue, b.b.data(), b.b.size(), nullptr);
}

TnxErrorCode TnxRemoteTransContext::Simple(std::uint32_t aMsgID, std::vector<std::uint8_t>* aReply) {
  TnxBlockWriter b;
  b.U32(rtcID);
  return rtcSession->ProcessRequest(this, aMsgID, Timeout(), b.b.data(), b.b.size(), aReply);
}

TnxErrorCode TnxRemoteTransContext::TransactionStart(bool aFailSafe, bool aSnapShot) {
  TnxBlockWriter b;
  b.U32(rtcID).Bool(aFailSafe).Bool(aSnapShot);
  return rtcSession->ProcessRequest(this, nxmsg::TransStart, Timeout(), b.b.data(), b.b.size(), nullptr);
}

TnxErrorCode TnxRemoteTransContext::TransactionStartWith(bool aFailSafe, bool aSnapShot,
                                                         const std::vector<TnxAbstractCursor*>& aCursors) {
  std::vector<std::uint32_t> ids;
  for (TnxAbstractCursor* c : aCursors) {
    auto* rc = dynamic_cast<TnxRemoteCursor*>(c);
    if (!rc) return DBIERR_INVALIDHNDL;
    ids.push_back(rc->RemoteID());
  }
  return rtcSession->TypedRequest(this, nxmsg::TransStartWith, Timeout(), [&](TnxWriter& w) {
    w.WriteInteger(static_cast<std::int64_t>(rtcID));
    w.WriteBoolean(aFailSafe);
    w.WriteBoolean(aSnapShot);
    w.WriteInteger(static_cast<std::int32_t>(ids.size()));
    for (std::uint32_t id : ids) w.WriteInteger(static_cast<std::int64_t>(id));
  });
}

TnxErrorCode TnxRemoteTransContext::TransactionCommit() { return Simple(nxmsg::TransCommit); }
TnxErrorCode TnxRemoteTransContext::TransactionRollback() { return Simple(nxmsg::TransRollback); }
TnxErrorCode TnxRemoteTransContext::TransactionCorrupted() { return Simple(nxmsg::TransCorrupted); }
TnxErrorCode TnxRemoteTransContext::TransactionGetLevel(std::int32_t& aTransLevel) {
  aTransLevel = 0;
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = Simple(nxmsg::TransGetLevel, &reply);
  if (r == 0) {
    if (reply.size() < 4) return DBIERR_NX_INCOMPATIBLESTREAM;
    aTransLevel = static_cast<std::int32_t>(nxGetLe32(reply.data()));
  }
  return r;
}

// ---- Database ---------------------------------------------------------------------------------------------

TnxRemoteDatabase::TnxRemoteDatabase(TnxRemoteSession* aSession, std::uint32_t aTimeout,
                                     TnxRemoteTransContext* aOwnedContext, TnxAbstractTransContext* aContext,
                                     std::uint32_t aID)
    : TnxAbstractDatabase(aSession, aContext, aTimeout), rdSession(aSession), rdID(aID) {
  rdOwnedContext = aOwnedContext;
}

TnxRemoteDatabase::~TnxRemoteDatabase() {
  adFreeChildren();
  try {
    TnxBlockWriter b;
    b.U32(rdID);
    rdSession->ProcessRequest(this, nxmsg::Free(nxmsg::DatabaseBlock), Timeout(), b.b.data(), b.b.size(), nullptr);
  } catch (...) {
  }
  adDetachFromTransContext();
  if (rdOwnedContext) TnxAbstractServerObject::Free(std::exchange(rdOwnedContext, nullptr));
}

void TnxRemoteDatabase::PutTimeout(std::uint32_t aValue) {
  if (aValue == Timeout()) return;
  TnxAbstractDatabase::PutTimeout(aValue);
  TnxBlockWriter b;
  b.U32(rdID).U32(aValue);
  rdSession->ProcessRequest(this, nxmsg::Timeout(nxmsg::DatabaseBlock), aValue, b.b.data(), b.b.size(), nullptr);
}

TnxErrorCode TnxRemoteDatabase::OptionClear(const std::string& aName) {
  return rdSession->TypedRequest(this, nxmsg::Option(nxmsg::DatabaseBlock, nxmsg::OptClear), Timeout(),
                                 [&](TnxWriter& w) {
                                   w.WriteInteger(static_cast<std::int64_t>(rdID));
                                   w.WriteString(aName);
                                 });
}
TnxErrorCode TnxRemoteDatabase::OptionSet(const std::string& aName, const std::string& aValue) {
  return rdSession->TypedRequest(this, nxmsg::Option(nxmsg::DatabaseBlock, nxmsg::OptSet), Timeout(),
                                 [&](TnxWriter& w) {
                                   w.WriteInteger(static_cast<std::int64_t>(rdID));
                                   w.WriteString(aName);
                                   w.WriteString(aValue);
                                 });
}
TnxErrorCode TnxRemoteDatabase::OptionGet(const std::string& aName, std::string& aValue) {
  aValue.clear();
  return rdSession->TypedRequest(
      this, nxmsg::Option(nxmsg::DatabaseBlock, nxmsg::OptGet), Timeout(),
      [&](TnxWriter& w) {
        w.WriteInteger(static_cast<std::int64_t>(rdID));
        w.WriteString(aName);
      },
      [&](TnxReader& r) { aValue = r.ReadString(); });
}

TnxErrorCode TnxRemoteDatabase::TaskReply(TnxErrorCode aResult, const std::vector<std::uint8_t>& aReply,
                                          TnxAbstractTaskInfo*& aTask) {
  aTask = nullptr;
  if (aResult != 0) return aResult;
  if (aReply.size() < 4) return DBIERR_NX_INCOMPATIBLESTREAM;
  aTask = nxCreateServerObject<TnxRemoteTaskInfo>(rdSession, nxGetLe32(aReply.data()));
  return 0;
}

TnxErrorCode TnxRemoteDatabase::TableBuild(bool aOverWrite, const std::string& aTableName, const std::string& aPassword,
                                           TnxDataDictionary* aDictionary, TnxTableScope aTableScope,
                                           bool aAllowSystem) {
  if (!aDictionary) return DBIERR_INVALIDPARAM;
  if (aTableName.empty()) return DBIERR_INVALIDTABLENAME;
  if (TnxErrorCode r = nxCheckTableName(aTableName, true, aAllowSystem)) return r;
  std::uint32_t version = rdSession->ServerVersion();
  return rdSession->TypedRequest(this, nxmsg::TableBuild, Timeout(), [&](TnxWriter& w) {
    w.WriteInteger(static_cast<std::int64_t>(rdID));
    w.WriteBoolean(aOverWrite);
    w.WriteInteger(static_cast<std::int32_t>(aTableScope));
    w.WriteWideString(aPassword);
    w.WriteString(aTableName);
    aDictionary->WriteToWriter(w, version);
  });
}

namespace {
// The typed form "database ID, table name, password" of the maintenance messages.
TnxTypedArgs NamePassword(std::uint32_t aID, const std::string& aName, const std::string& aPassword) {
  return [=](TnxWriter& w) {
    w.WriteInteger(static_cast<std::int64_t>(aID));
    w.WriteString(aName);
    w.WriteWideString(aPassword);
  };
}
}  // namespace

TnxErrorCode TnxRemoteDatabase::TablePack(const std::string& aTableName, const std::string& aPassword,
                                          TnxAbstractTaskInfo*& aTaskInfo) {
  aTaskInfo = nullptr;
  if (TnxErrorCode r = nxCheckTableName(aTableName, true, false)) return r;
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = rdSession->TypedRequest(this, nxmsg::TablePack, Timeout(), NamePassword(rdID, aTableName, aPassword),
                                           nullptr, &reply);
  return TaskReply(r, reply, aTaskInfo);
}
TnxErrorCode TnxRemoteDatabase::TableBackup(const std::string& aTableName, const std::string& aPassword,
                                            TnxAbstractDatabase* aTargetDatabase, TnxAbstractTaskInfo*& aTaskInfo) {
  aTaskInfo = nullptr;
  if (TnxErrorCode r = nxCheckTableName(aTableName, true, false)) return r;
  auto* target = dynamic_cast<TnxRemoteDatabase*>(aTargetDatabase);
  if (!target) return DBIERR_INVALIDPARAM;
  if (target->Session() != Session()) return DBIERR_NX_SAMESESSION;
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = rdSession->TypedRequest(
      this, nxmsg::TableBackup, Timeout(),
      [&](TnxWriter& w) {
        NamePassword(rdID, aTableName, aPassword)(w);
        w.WriteInteger(static_cast<std::int64_t>(target->RemoteID()));
      },
      nullptr, &reply);
  return TaskReply(r, reply, aTaskInfo);
}
TnxErrorCode TnxRemoteDatabase::TableRebuildIndex(const std::string& aTableName, const std::string& aPassword,
                                                  const std::string& aIndexName, std::int32_t aIndexID,
                                                  TnxAbstractTaskInfo*& aTaskInfo) {
  aTaskInfo = nullptr;
  if (TnxErrorCode r = nxCheckTablePath(aTableName, true, false)) return r;
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = rdSession->TypedRequest(
      this, nxmsg::TableRebuildIndex, Timeout(),
      [&](TnxWriter& w) {
        NamePassword(rdID, aTableName, aPassword)(w);
        w.WriteString(aIndexName);
        w.WriteInteger(aIndexID);
      },
      nullptr, &reply);
  return TaskReply(r, reply, aTaskInfo);
}
TnxErrorCode TnxRemoteDatabase::TableRestructure(const std::string& aTableName, const std::string& aPassword,
                                                 TnxDataDictionary* aDictionary, TnxBaseTableMapperDescriptor* aMapperDesc,
                                                 bool aAllowSystem, TnxAbstractTaskInfo*& aTaskInfo) {
  aTaskInfo = nullptr;
  if (!aDictionary) return DBIERR_INVALIDPARAM;
  if (TnxErrorCode r = nxCheckTablePath(aTableName, true, aAllowSystem)) return r;
  const std::uint32_t version = rdSession->ServerVersion();
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = rdSession->TypedRequest(
      this, nxmsg::TableRestructure, Timeout(),
      [&](TnxWriter& w) {
        NamePassword(rdID, aTableName, aPassword)(w);
        aDictionary->WriteToWriter(w, version);
        // Without a mapper the server maps the fields by their names.
        if (aMapperDesc) aMapperDesc->WriteToWriter(w, version);
        else w.WriteValue(vaNil);
      },
      nullptr, &reply);
  return TaskReply(r, reply, aTaskInfo);
}
TnxErrorCode TnxRemoteDatabase::TableAddIndex(const std::string& aTableName, const std::string& aPassword,
                                              TnxIndexDescriptor* aIndexDesc, bool aNewDefault) {
  if (!aIndexDesc) return DBIERR_INVALIDPARAM;
  if (TnxErrorCode r = nxCheckTablePath(aTableName, true, false)) return r;
  std::uint32_t version = rdSession->ServerVersion();
  return rdSession->TypedRequest(this, nxmsg::TableAddIndex, Timeout(), [&](TnxWriter& w) {
    w.WriteWideString(aPassword);
    w.WriteBoolean(aNewDefault);
    w.WriteInteger(static_cast<std::int64_t>(rdID));
    w.WriteString(aTableName);
    aIndexDesc->SaveStandalone(w, version);
  });
}
TnxErrorCode TnxRemoteDatabase::TableDropIndex(const std::string& aTableName, const std::string& aPassword,
                                               const std::string& aIndexName, std::int32_t aIndexID) {
  if (TnxErrorCode r = nxCheckTablePath(aTableName, true, false)) return r;
  return rdSession->TypedRequest(this, nxmsg::TableDropIndex, Timeout(), [&](TnxWriter& w) {
    NamePassword(rdID, aTableName, aPassword)(w);
    w.WriteString(aIndexName);
    w.WriteInteger(aIndexID);
  });
}
TnxErrorCode TnxRemoteDatabase::TableRename(const std::string& aOldName, const std::string& aNewName,
                                            const std::string& aPassword) {
  if (TnxErrorCode r = nxCheckTableName(aOldName, true, false)) return r;
  if (aNewName.empty()) return DBIERR_INVALIDTABLENAME;
  if (TnxErrorCode r = nxCheckTableName(aNewName, true, false)) return r;
  return rdSession->TypedRequest(this, nxmsg::TableRename, Timeout(), [&](TnxWriter& w) {
    w.WriteInteger(static_cast<std::int64_t>(rdID));
    w.WriteString(aOldName);
    w.WriteString(aNewName);
    w.WriteWideString(aPassword);
  });
}
TnxErrorCode TnxRemoteDatabase::TableRecover(const std::string&, const std::string&, TnxAbstractTaskInfo*& aTaskInfo) {
  aTaskInfo = nullptr;
  return DBIERR_NX_CAPABILITY;
}
TnxErrorCode TnxRemoteDatabase::TableVerifyChecksum(const std::string&, const std::string&, bool, bool,
                                                    TnxAbstractTaskInfo*& aTaskInfo) {
  aTaskInfo = nullptr;
  return DBIERR_NX_CAPABILITY;
}
TnxErrorCode TnxRemoteDatabase::TableDelete(const std::string& aTableName, const std::string& aPassword) {
  if (TnxErrorCode r = nxCheckTableName(aTableName, true, false)) return r;
  return rdSession->TypedRequest(this, nxmsg::TableDelete, Timeout(), NamePassword(rdID, aTableName, aPassword));
}
TnxErrorCode TnxRemoteDatabase::TableEmpty(const std::string& aTableName, const std::string& aPassword) {
  if (TnxErrorCode r = nxCheckTableName(aTableName, true, false)) return r;
  return rdSession->TypedRequest(this, nxmsg::TableEmpty, Timeout(), NamePassword(rdID, aTableName, aPassword));
}
TnxErrorCode TnxRemoteDatabase::TableChangePassword(const std::string& aTableName, const std::string& aOldPassword,
                                                    const std::string& aNewPassword) {
  if (TnxErrorCode r = nxCheckTableName(aTableName, true, false)) return r;
  return rdSession->TypedRequest(this, nxmsg::TableChangePassword, Timeout(), [&](TnxWriter& w) {
    w.WriteInteger(static_cast<std::int64_t>(rdID));
    w.WriteString(aTableName);
    w.WriteWideString(aOldPassword);
    w.WriteWideString(aNewPassword);
  });
}
TnxErrorCode TnxRemoteDatabase::TableExists(const std::string& aTableName, const std::string& aPassword, bool& aExists,
                                            bool aAllowSystem) {
  aExists = false;
  if (aTableName.empty()) return 0;
  if (TnxErrorCode r = nxCheckTablePath(aTableName, true, aAllowSystem)) return r;
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = rdSession->TypedRequest(this, nxmsg::TableExists, Timeout(),
                                           NamePassword(rdID, aTableName, aPassword), nullptr, &reply);
  if (r == 0) {
    if (reply.empty()) return DBIERR_NX_INCOMPATIBLESTREAM;
    aExists = reply[0] != 0;
  }
  return r;
}
TnxErrorCode TnxRemoteDatabase::TableGetDictionary(const std::string& aTableName, const std::string& aPassword,
                                                   TnxDataDictionary* aDictionary) {
  if (!aDictionary) return DBIERR_INVALIDPARAM;
  if (TnxErrorCode r = nxCheckTableName(aTableName, true, true)) return r;
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = rdSession->TypedRequest(this, nxmsg::TableGetDictionary, Timeout(),
                                           NamePassword(rdID, aTableName, aPassword), nullptr, &reply);
  if (r != 0) return r;
  try {
    TnxStaticMemoryStream s(reply.data(), static_cast<std::int32_t>(reply.size()));
    aDictionary->ReadFromStream(s, aTableName);
  } catch (...) {
    return DBIERR_NX_INCOMPATIBLESTREAM;
  }
  return 0;
}
TnxErrorCode TnxRemoteDatabase::TableGetList(TStringList& aList) {
  aList.Clear();
  TnxBlockWriter b;
  b.U32(rdID);
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = rdSession->ProcessRequest(this, nxmsg::TableGetList, Timeout(), b.b.data(), b.b.size(), &reply);
  if (r != 0) return r;
  return ReadReply(reply, 0, [&](TnxReader& rd) {
    rd.ReadListBegin();
    while (!rd.EndOfList()) aList.Add(rd.ReadString());
    rd.ReadListEnd();
  });
}
TnxErrorCode TnxRemoteDatabase::TableAutoIncGet(const std::string& aTableName, const std::string& aPassword,
                                                std::uint32_t& aValue) {
  aValue = 0;
  if (TnxErrorCode r = nxCheckTablePath(aTableName, true, false)) return r;
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = rdSession->TypedRequest(
      this, nxmsg::TableAutoIncGet, Timeout(),
      [&](TnxWriter& w) {
        w.WriteWideString(aPassword);
        w.WriteInteger(static_cast<std::int64_t>(rdID));
        w.WriteString(aTableName);
      },
      nullptr, &reply);
  if (r == 0) {
    if (reply.size() < 4) return DBIERR_NX_INCOMPATIBLESTREAM;
    aValue = nxGetLe32(reply.data());
  }
  return r;
}
TnxErrorCode TnxRemoteDatabase::GetChangedTables(TStringList& aTables) {
  TnxBlockWriter b;
  b.U32(rdID);
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = rdSession->ProcessRequest(this, nxmsg::GetChangedTables, Timeout(), b.b.data(), b.b.size(), &reply);
  if (r != 0) return r;
  return ReadReply(reply, 0, [&](TnxReader& rd) {
    rd.ReadListBegin();
    while (!rd.EndOfList()) aTables.Add(rd.ReadString());
    rd.ReadListEnd();
  });
}

TnxErrorCode TnxRemoteDatabase::MakeResultCursor(const std::uint8_t* aData, std::size_t aLen, std::uint32_t aTimeout,
                                                 TnxAbstractCursor*& aCursor) {
  aCursor = nullptr;
  std::vector<std::uint8_t> section(aData, aData + aLen);
  std::uint32_t cursorID = 0;
  std::int32_t indexID = 0;
  std::int64_t dictAt = 0;
  if (TnxErrorCode rr = ReadReply(section, 0, [&](TnxReader& rd) {
        cursorID = static_cast<std::uint32_t>(rd.ReadInt64());
        indexID = rd.ReadInteger();
        dictAt = rd.Position();
      }))
    return rr;
  if (cursorID == 0 || dictAt < 0 || static_cast<std::size_t>(dictAt) > section.size())
    return DBIERR_NX_INCOMPATIBLESTREAM;
  auto dict = std::make_unique<TnxDataDictionary>();
  try {
    TnxStaticMemoryStream s(section.data() + dictAt, static_cast<std::int32_t>(section.size() - dictAt));
    dict->ReadFromStream(s, std::string());
  } catch (...) {
    return DBIERR_NX_INCOMPATIBLESTREAM;
  }
  aCursor = nxCreateServerObject<TnxRemoteCursor>(this, aTimeout, cursorID, indexID, std::move(dict), std::string());
  return 0;
}

TnxErrorCode TnxRemoteDatabase::ReadResultSection(const std::vector<std::uint8_t>& aReply, std::size_t aAt,
                                                  std::uint32_t aTimeout, TnxAbstractCursor*& aCursor,
                                                  std::size_t& aEnd) {
  aCursor = nullptr;
  aEnd = aAt;
  if (aReply.size() < aAt + 4) return DBIERR_NX_INCOMPATIBLESTREAM;
  const std::uint32_t len = nxGetLe32(aReply.data() + aAt);
  if (len > aReply.size() - aAt - 4) return DBIERR_NX_INCOMPATIBLESTREAM;
  aEnd = aAt + 4 + len;
  if (len == 0) return 0;
  return MakeResultCursor(aReply.data() + aAt + 4, len, aTimeout, aCursor);
}

TnxErrorCode TnxRemoteDatabase::CursorOpen(TnxAbstractCursor*& aCursor, const std::string& aTableName,
                                           const std::string& aPassword, TnxOpenMode aOpenMode,
                                           TnxShareMode aShareMode, std::uint32_t aTimeout, bool aAllowSystem) {
  aCursor = nullptr;
  if (TnxErrorCode r = nxCheckTablePath(aTableName, true, aAllowSystem)) return r;
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = rdSession->TypedRequest(
      this, nxmsg::CursorOpen, Timeout(),
      [&](TnxWriter& w) {
        w.WriteInteger(static_cast<std::int64_t>(rdID));
        w.WriteString(aTableName);
        w.WriteWideString(aPassword);
        w.WriteInteger(static_cast<std::int32_t>(aOpenMode));
        w.WriteInteger(static_cast<std::int32_t>(aShareMode));
        w.WriteInteger(static_cast<std::int64_t>(aTimeout));
      },
      nullptr, &reply);
  if (r != 0) return r;
  std::uint32_t cursorID = 0;
  std::int32_t indexID = 0;
  std::int64_t dictAt = 0;
  if (TnxErrorCode rr = ReadReply(reply, 0, [&](TnxReader& rd) {
        cursorID = static_cast<std::uint32_t>(rd.ReadInt64());
        indexID = rd.ReadInteger();
        dictAt = rd.Position();
      }))
    return rr;
  auto dict = std::make_unique<TnxDataDictionary>();
  try {
    TnxStaticMemoryStream s(reply.data() + dictAt, static_cast<std::int32_t>(reply.size() - dictAt));
    dict->ReadFromStream(s, aTableName);
  } catch (...) {
    return DBIERR_NX_INCOMPATIBLESTREAM;
  }
  aCursor = nxCreateServerObject<TnxRemoteCursor>(this, aTimeout, cursorID, indexID, std::move(dict), aTableName);
  return 0;
}

TnxErrorCode TnxRemoteDatabase::StatementAlloc(TnxAbstractStatement*& aStatement, std::uint32_t aTimeout) {
  aStatement = nullptr;
  TnxBlockWriter b;
  b.U32(rdID).U32(aTimeout);
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = rdSession->ProcessRequest(this, nxmsg::StatementAlloc, Timeout(), b.b.data(), b.b.size(), &reply);
  if (r != 0) return r;
  if (reply.size() < 4) return DBIERR_NX_INCOMPATIBLESTREAM;
  aStatement = nxCreateServerObject<TnxRemoteStatement>(this, aTimeout, nxGetLe32(reply.data()));
  return 0;
}

TnxErrorCode TnxRemoteDatabase::StatementExecDirect(std::uint32_t aTimeout, TnxStatementType aStatementType,
                                                    const std::u16string& aQueryText, TStream* aPrepareStream,
                                                    const TnxSqlParamList* aParams, TStream* aSetParamsStream,
                                                    TnxAbstractCursor*& aCursor, TnxOpenMode aOpenMode,
                                                    TStream* aExecStream, TStream* aGetParamsStream,
                                                    TnxStatementExecDirectPhase& aPhase) {
  aCursor = nullptr;
  aPhase = sedAlloc;
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = rdSession->TypedRequest(
      this, nxmsg::StatementExecDirect, Timeout(),
      [&](TnxWriter& w) {
        w.WriteInteger(static_cast<std::int64_t>(rdID));
        w.WriteInteger(static_cast<std::int64_t>(aTimeout));
        w.WriteInteger(static_cast<std::int32_t>(aStatementType));
        w.WriteWideString(Utf16ToUtf8(aQueryText));
        nxWriteSqlParams(w, aParams);
        w.WriteInteger(static_cast<std::int32_t>(aOpenMode));
      },
      nullptr, &reply);
  // The phase and the sections come back whatever the code.
  if (reply.empty()) return r;
  aPhase = static_cast<TnxStatementExecDirectPhase>(std::min<std::uint8_t>(reply[0], sedFree));
  std::size_t pos = 1;
  TStream* targets[] = {aPrepareStream, aSetParamsStream, aExecStream, aGetParamsStream};
  for (int phase = sedPrepare; phase <= sedGetParams && phase <= aPhase && pos + 4 <= reply.size(); ++phase) {
    std::uint32_t len = nxGetLe32(&reply[pos]);
    pos += 4;
    if (len > reply.size() - pos) return r ? r : DBIERR_NX_INCOMPATIBLESTREAM;
    std::vector<std::uint8_t> section(reply.begin() + static_cast<std::ptrdiff_t>(pos),
                                      reply.begin() + static_cast<std::ptrdiff_t>(pos + len));
    if (phase == sedExec) {
      // The result set comes first, then the exec stream.
      std::size_t end = 0;
      TnxErrorCode rc = ReadResultSection(section, 0, aTimeout, aCursor, end);
      if (rc != 0) return r ? r : rc;
      section.erase(section.begin(), section.begin() + static_cast<std::ptrdiff_t>(end));
    }
    WriteStream(targets[phase - sedPrepare], section, true);
    pos += len;
  }
  // The parameters' values after the execution follow the sections.
  if (r == 0 && aParams && !aParams->empty() && pos < reply.size())
    if (TnxErrorCode rc = CopyParamsBack(reply, pos, aParams)) return rc;
  return r;
}

TnxErrorCode TnxRemoteDatabase::GetFreespace(std::int64_t& aFreeSpace) {
  aFreeSpace = 0;
  TnxBlockWriter b;
  b.U32(rdID);
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = rdSession->ProcessRequest(this, nxmsg::GetFreespace, Timeout(), b.b.data(), b.b.size(), &reply);
  if (r == 0) {
    if (reply.size() < 8) return DBIERR_NX_INCOMPATIBLESTREAM;
    aFreeSpace = TnxBlockReader(reply).I64();
  }
  return r;
}

TnxErrorCode TnxRemoteDatabase::GetPath(std::string& aPath) {
  aPath.clear();
  TnxBlockWriter b;
  b.U32(rdID);
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = rdSession->ProcessRequest(this, nxmsg::GetPath, Timeout(), b.b.data(), b.b.size(), &reply);
  if (r == 0) aPath = Utf16LEToUtf8(std::string_view(reinterpret_cast<const char*>(reply.data()), reply.size() & ~std::size_t(1)));
  return r;
}

// ---- Statement and task ---------------------------------------------------------------------------------

TnxRemoteStatement::TnxRemoteStatement(TnxRemoteDatabase* aDatabase, std::uint32_t aTimeout, std::uint32_t aID)
    : TnxAbstractStatement(aDatabase, aTimeout), rsDatabase(aDatabase), rsID(aID) {}

TnxRemoteStatement::~TnxRemoteStatement() {
  try {
    TnxBlockWriter b;
    b.U32(rsID);
    rsDatabase->RemoteSession()->ProcessRequest(this, nxmsg::Free(nxmsg::StatementBlock), Timeout(), b.b.data(),
                                                b.b.size(), nullptr);
  } catch (...) {
  }
}

TnxErrorCode TnxRemoteStatement::Prepare(TnxStatementType aStatementType, const std::u16string& aQueryText,
                                         TStream* aStream) {
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = rsDatabase->RemoteSession()->TypedRequest(
      this, nxmsg::StmtPrepare, Timeout(),
      [&](TnxWriter& w) {
        w.WriteInteger(static_cast<std::int64_t>(rsID));
        w.WriteInteger(static_cast<std::int32_t>(aStatementType));
        w.WriteWideString(Utf16ToUtf8(aQueryText));
      },
      nullptr, &reply);
  // A refused text comes back with the statement's error stream, as from an embedded statement.
  if (r == 0 || !reply.empty()) WriteStream(aStream, reply, true);
  return r;
}

TnxErrorCode TnxRemoteStatement::Exec(TnxAbstractCursor*& aCursor, TnxOpenMode aOpenMode, TStream* aStream) {
  aCursor = nullptr;
  TnxBlockWriter b;
  b.U32(rsID).U8(static_cast<std::uint8_t>(aOpenMode));
  std::vector<std::uint8_t> reply;
  TnxErrorCode r =
      rsDatabase->RemoteSession()->ProcessRequest(this, nxmsg::StmtExec, Timeout(), b.b.data(), b.b.size(), &reply);
  if (r != 0) return r;
  std::size_t end = 0;
  if (TnxErrorCode rc = rsDatabase->ReadResultSection(reply, 0, Timeout(), aCursor, end)) return rc;
  reply.erase(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(end));
  WriteStream(aStream, reply, true);
  return 0;
}

TnxErrorCode TnxRemoteStatement::SetParams(const TnxSqlParamList* aParams, TStream* aStream) {
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = rsDatabase->RemoteSession()->TypedRequest(
      this, nxmsg::StmtSetParams, Timeout(),
      [&](TnxWriter& w) {
        w.WriteInteger(static_cast<std::int64_t>(rsID));
        nxWriteSqlParams(w, aParams);
      },
      nullptr, &reply);
  if (r == 0) WriteStream(aStream, reply, true);
  return r;
}

TnxErrorCode TnxRemoteStatement::GetParams(const TnxSqlParamList* aParams, TStream* aStream) {
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = rsDatabase->RemoteSession()->TypedRequest(
      this, nxmsg::StmtGetParams, Timeout(),
      [&](TnxWriter& w) {
        w.WriteInteger(static_cast<std::int64_t>(rsID));
        nxWriteSqlParams(w, aParams);
      },
      nullptr, &reply);
  if (r != 0) return r;
  // The parameters' values (a 32-bit length and the list), then the statement's stream.
  if (reply.size() < 4) return DBIERR_NX_INCOMPATIBLESTREAM;
  const std::uint32_t len = nxGetLe32(reply.data());
  if (len > reply.size() - 4) return DBIERR_NX_INCOMPATIBLESTREAM;
  if (aParams && !aParams->empty()) {
    std::vector<std::uint8_t> part(reply.begin() + 4, reply.begin() + 4 + len);
    if (TnxErrorCode rc = CopyParamsBack(part, 0, aParams)) return rc;
  }
  reply.erase(reply.begin(), reply.begin() + 4 + len);
  WriteStream(aStream, reply, true);
  return 0;
}

TnxRemoteTaskInfo::TnxRemoteTaskInfo(TnxRemoteSession* aSession, std::uint32_t aTaskID)
    : TnxAbstractTaskInfo(aSession), rtSession(aSession), rtID(aTaskID) {}

TnxRemoteTaskInfo::~TnxRemoteTaskInfo() {
  try {
    TnxBlockWriter b;
    b.U32(rtID);
    rtSession->ProcessRequest(this, nxmsg::Free(nxmsg::TaskBlock), rtSession->Timeout(), b.b.data(), b.b.size(),
                              nullptr);
  } catch (...) {
  }
}

TnxErrorCode TnxRemoteTaskInfo::GetStatus(bool& aCompleted, TnxTaskStatus& aStatus) {
  aCompleted = false;
  aStatus = TnxTaskStatus();
  return rtSession->TypedRequest(
      this, nxmsg::TaskGetStatus, rtSession->Timeout(),
      [&](TnxWriter& w) { w.WriteInteger(static_cast<std::int64_t>(rtID)); },
      [&](TnxReader& r) {
        aStatus.tsStartTime = static_cast<std::uint32_t>(r.ReadInt64());
        aStatus.tsSnapshotTime = static_cast<std::uint32_t>(r.ReadInt64());
        aStatus.tsTotalRecs = static_cast<std::uint32_t>(r.ReadInt64());
        aStatus.tsRecsRead = static_cast<std::uint32_t>(r.ReadInt64());
        aStatus.tsRecsWritten = static_cast<std::uint32_t>(r.ReadInt64());
        aStatus.tsErrorCode = static_cast<std::uint32_t>(r.ReadInt64());
        aStatus.tsPercentDone = static_cast<std::uint8_t>(r.ReadInt64());
        aStatus.tsFinished = r.ReadBoolean();
        aStatus.tsErrorMessage = r.ReadString();
        aCompleted = aStatus.tsFinished;
      });
}

TnxErrorCode TnxRemoteTaskInfo::Cancel() {
  TnxBlockWriter b;
  b.U32(rtID);
  return rtSession->ProcessRequest(this, nxmsg::TaskCancel, rtSession->Timeout(), b.b.data(), b.b.size(), nullptr);
}

}  // namespace korvi
