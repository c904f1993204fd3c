#include "engine/server/nxsrAbstractServer.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "engine/base/nxllConvertException.h"
#include "engine/base/nxllUtils.h"
#include "engine/base/nxllWideString.h"
#include "engine/server/nxsrBaseServerEngine.h"
#include "rtl/CodePage.h"
#include "rtl/DateTime.h"
#include "engine/base/nxsdFieldDescriptors.h"

namespace korvi {

// ---- Name checks --------------------------------------------------------------------------------

TnxErrorCode nxCheckTableName(const std::string& aName, bool aEmptyIsMissing, bool aAllowReserved) {
  std::size_t colon = aName.find(':');
  if (colon != std::string::npos && colon + 1 < aName.size())
    return EnxBaseException::nxSetMessage(DBIERR_INVALIDTABLENAME,
                                          nxOriginalMessageMarker() + " Child name separators \":\" are not allowed.");
  std::string name = colon == std::string::npos ? aName : aName.substr(0, colon);
  if (name.size() > 2 && name.front() == '<' && name.back() == '>') name = name.substr(1, name.size() - 2);
  TnxErrorCode r = nxCheckIdentifier(name, DBIERR_INVALIDTABLENAME, false, aAllowReserved);
  if (r != 0 && aEmptyIsMissing && aName.empty()) return DBIERR_NOSUCHTABLE;
  return r;
}

TnxErrorCode nxCheckChildNames(const std::string& aPath) {
  std::size_t colon = aPath.find(':');
  std::string head = colon == std::string::npos ? aPath : aPath.substr(0, colon);
  if (head != "." && head != "..") {
    TnxErrorCode r = nxCheckIdentifier(head, DBIERR_INVALIDTABLENAME, false, true);
    if (r != 0) return r;
  }
  if (colon != std::string::npos) return nxCheckChildNames(aPath.substr(colon + 1));
  return 0;
}

TnxErrorCode nxCheckTablePath(const std::string& aPath, bool aEmptyIsMissing, bool aAllowReserved) {
  std::size_t colon = aPath.find(':');
  std::string table = colon == std::string::npos ? aPath : aPath.substr(0, colon);
  TnxErrorCode r = nxCheckTableName(table, false, aAllowReserved);
  if (r == 0 && colon != std::string::npos) r = nxCheckChildNames(aPath.substr(colon + 1));
  if (r != 0 && aEmptyIsMissing && aPath.empty()) return DBIERR_NOSUCHTABLE;
  return r;
}

TnxErrorCode nxCheckAliasName(const std::string& aAlias, bool aEmptyIsUnknown) {
  TnxErrorCode r = nxCheckIdentifier(aAlias, DBIERR_INVALIDALIASNAME, false, true);
  if (r != 0 && aEmptyIsUnknown && aAlias.empty()) return DBIERR_UNKNOWNDB;
  return r;
}

bool nxIsHashPrefixedName(const std::string& aName) { return aName.size() >= 2 && aName[0] == '#' && aName[1] != '#'; }

bool nxIsDoubleHashPrefixedName(const std::string& aName) {
  return aName.size() >= 3 && aName[0] == '#' && aName[1] == '#' && aName[2] != '#';
}

bool nxIsBracketOrTripleHashName(const std::string& aName) {
  if (aName.size() >= 3 && aName.front() == '<' && aName.back() == '>') return true;
  return aName.size() >= 4 && aName.compare(0, 3, "###") == 0 && aName[3] != '#';
}

// ---- Session ------------------------------------------------------------------------------------

TnxAbstractSession::TnxAbstractSession(TnxBaseServerEngine* aServerEngine, std::uint32_t aTimeout,
                                       const std::string& aUserName, const std::string& aPassword,
                                       const std::string& aConnectedFrom)
    : TnxAbstractTimeoutObject(nullptr, aTimeout, nullptr),
      asServerEngine(aServerEngine),
      asConnectedSince(Now()),
      asUserName(aUserName),
      asPassword(aPassword),
      asConnectedFrom(aConnectedFrom) {
  if (asServerEngine && asServerEngine->bseSessionStatsEnabled()) asStats = asCreateStats();
  asLock = Ref<TnxSimpleLock>(new TnxSimpleLock([this] { asFailedCleanup(); }, asStats));
  asLock->slExceptionHookInfo.ehiUserName = aUserName;
  asLock->slExceptionHookInfo.ehiConnectedFrom = aConnectedFrom;
  asLock->slExceptionHookInfo.ehiSessionID = HandleID();
  atoLock = asLock;
  if (asServerEngine) asServerEngine->bseAddSession(this);
}

TnxAbstractSession::~TnxAbstractSession() {
  if (InxSessionNotifications* n = asSessionNotifications.exchange(nullptr)) {
    if (auto* sn = dynamic_cast<TnxSessionNotifications*>(n)) sn->Disconnected();
    n->_Release();
  }
  try {
    asRemoveFromServerEngine();
  } catch (...) {
  }
  // The lock may outlive the session in other objects' hands: it must not call back.
  atoLock = nullptr;
  asLock = nullptr;
}

TnxSessionStats* TnxAbstractSession::asCreateStats() { return TnxSessionStats::Create(asUserName, asConnectedFrom); }

void TnxAbstractSession::AfterConstruction() {
  TnxAbstractTimeoutObject::AfterConstruction();
  if (asServerEngine) asServerEngine->bseSessionCount.fetch_add(1);
  asLockedIncDone = true;
}

void TnxAbstractSession::BeforeDestruction() {
  if (asLockedIncDone && asServerEngine) asServerEngine->bseSessionCount.fetch_sub(1);
  asLockedIncDone = false;
  TnxAbstractTimeoutObject::BeforeDestruction();
}

void TnxAbstractSession::PrepareDestroy() {
  TnxAbstractTimeoutObject::PrepareDestroy();
  asFailed(true, true);
}

std::uint32_t TnxAbstractSession::FetchMinVersion() {
  std::uint32_t c = FetchClientVersion(), s = FetchServerVersion();
  return c < s ? c : s;
}

void TnxAbstractSession::Failed(bool aPermanent) {
  if (Destroying()) return;
  asFailed(aPermanent, false);
}

void TnxAbstractSession::asFailed(bool aPermanent, bool aWait) {
  if (asLock) asLock->Failed(aPermanent, aWait);
}

void TnxAbstractSession::asRemoveFromServerEngine() {
  if (asServerEngine && asServerEngine->bseRemoveSession(this)) asServerEngine->bseLastSessionClosed();
}

void TnxAbstractSession::asFailedCleanup() {
  // Background tasks are cancelled first and given up to two seconds to stop.
  for (int pass = 0; pass < 20; ++pass) {
    {
      TnxPadlockGuard g(asTaskInfosPadlock);
      if (!asTaskInfosHead) break;
    }
    if (pass > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    bool allDone = true;
    {
      TnxPadlockGuard g(asTaskInfosPadlock);
      for (TnxAbstractTaskInfo* t = asTaskInfosHead; t; t = t->atiSessionNext) {
        try {
          t->PrepareDestroy();
          bool completed = true;
          TnxTaskStatus status;
          if (t->GetStatus(completed, status) == 0 && !completed) allDone = false;
        } catch (...) {
        }
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (allDone) break;
  }
  {
    TnxPadlockGuard g(asDatabasesPadlock);
    for (TnxAbstractDatabase* d = asDatabasesHead; d; d = d->adSessionNext) {
      try {
        d->PrepareDestroy();
      } catch (...) {
      }
    }
  }
  {
    TnxPadlockGuard g(asTransContextsPadlock);
    for (TnxAbstractTransContext* c = asTransContextsHead; c; c = c->atcSessionNext) {
      try {
        c->PrepareDestroy();
      } catch (...) {
      }
    }
  }
  auto freeAll = [](TnxPadlock& aLock, auto aTail) {
    while (true) {
      TnxAbstractServerObject* obj;
      {
        TnxPadlockGuard g(aLock);
        obj = aTail();
      }
      if (!obj) break;
      try {
        Free(obj);
      } catch (...) {
      }
    }
  };
  freeAll(asTaskInfosPadlock, [this] { return static_cast<TnxAbstractServerObject*>(asTaskInfosTail); });
  freeAll(asDatabasesPadlock, [this] { return static_cast<TnxAbstractServerObject*>(asDatabasesTail); });
  freeAll(asTransContextsPadlock, [this] { return static_cast<TnxAbstractServerObject*>(asTransContextsTail); });
  asCleanedUp.store(true, std::memory_order_release);
  if (asLock) asLock->SetFailedCleanupDone();
}

TnxErrorCode TnxAbstractSession::LookupByID(TnxSessionID aSessionID, TnxAbstractSession*& aSession) {
  return TnxAbstractServerObject::LookupByID<TnxAbstractSession>(0, aSessionID, aSession);
}

TnxErrorCode TnxAbstractSession::OptionSet(const std::string& aName, const std::string& aValue) {
  TnxErrorCode r = TnxAbstractTimeoutObject::OptionSet(aName, aValue);
  std::string client;
  esoOptionGet("_CurrentClientInfo", client);
  if (asLock) asLock->slExceptionHookInfo.ehiClient = client;
  return r;
}

void TnxAbstractSession::GetUserInfo(TStringList& aStrings) {
  std::string since = DateTimeToStr(asConnectedSince);
  aStrings.Add(nxExceptionDataTag("Session.ID", std::to_string(HandleID())) + "Connected since: " + since +
               nxExceptionDataTag("Session.ConnectedSince", since));
  if (!asUserName.empty())
    aStrings.Add("Username: " + asUserName + " [" + (asAuthenticated ? "authenticated" : "not authenticated") + "]" +
                 nxExceptionDataTag("Session.UserName", asUserName) +
                 nxExceptionDataTag("Session.Authenticated", asAuthenticated ? "1" : "0"));
  else
    aStrings.Add("anonymous User" + nxExceptionDataTag("Session.UserName", ""));
  if (!asConnectedFrom.empty())
    aStrings.Add("Connected from: " + asConnectedFrom + nxExceptionDataTag("Session.ConnectedFrom", asConnectedFrom));
}

Ref<InxSessionNotifications> TnxAbstractSession::SessionNotifications() {
  InxSessionNotifications* cur = asSessionNotifications.load();
  if (!cur) {
    auto* made = new TnxSessionNotifications();
    made->_AddRef();
    InxSessionNotifications* expected = nullptr;
    if (asSessionNotifications.compare_exchange_strong(expected, made)) {
      cur = made;
    } else {
      // Another thread won the race: its list is the session's.
      made->_Release();
      cur = expected;
    }
  }
  return Ref<InxSessionNotifications>(cur);
}

// ---- Transaction context ------------------------------------------------------------------------

TnxAbstractTransContext::TnxAbstractTransContext(TnxAbstractSession* aSession, std::uint32_t aTimeout)
    : TnxBaseTransContext(aSession, aTimeout, aSession->SessionLockRef()) {
  TnxPadlockGuard g(aSession->asTransContextsPadlock);
  nxListAppend<TnxAbstractTransContext, &TnxAbstractTransContext::atcSessionPrev,
               &TnxAbstractTransContext::atcSessionNext>(aSession->asTransContextsHead,
                                                         aSession->asTransContextsTail, this);
}

TnxAbstractTransContext::~TnxAbstractTransContext() {
  if (TnxAbstractSession* s = Session()) {
    TnxPadlockGuard g(s->asTransContextsPadlock);
    nxListRemove<TnxAbstractTransContext, &TnxAbstractTransContext::atcSessionPrev,
                 &TnxAbstractTransContext::atcSessionNext>(s->asTransContextsHead, s->asTransContextsTail, this);
  }
  atcReleaseDatabases();
}

void TnxAbstractTransContext::AfterConstruction() {
  TnxBaseTransContext::AfterConstruction();
  if (TnxBaseServerEngine* e = asoGetServerEngine()) e->bseTransContextCount.fetch_add(1);
  atcLockedIncDone = true;
}

void TnxAbstractTransContext::BeforeDestruction() {
  if (atcLockedIncDone)
    if (TnxBaseServerEngine* e = asoGetServerEngine()) e->bseTransContextCount.fetch_sub(1);
  atcLockedIncDone = false;
  TnxBaseTransContext::BeforeDestruction();
  // The running transaction is rolled back while the whole context still exists.
  atcForceRollback();
}

void TnxAbstractTransContext::PrepareDestroy() {
  TnxBaseTransContext::PrepareDestroy();
  Failed();
}

void TnxAbstractTransContext::Failed() {
  atcFailed.store(true);
  atcForceRollback();
}

void TnxAbstractTransContext::atcReleaseDatabases() {
  TnxPadlockGuard g(atcDatabasesPadlock);
  while (TnxAbstractDatabase* d = atcDatabasesHead) {
    d->adDetachFromTransContext();
    TnxAbstractTransContext* own = nullptr;
    TnxAbstractSession* s = d->Session();
    TnxErrorCode r = s ? s->TransContextCreate(own, d->Timeout()) : DBIERR_INVALIDHNDL;
    if (r != 0 || !own) continue;  // the database works without a context until it is closed
    d->adAttachToTransContext(own, true);
  }
}

TnxHResult TnxAbstractTransContext::CreateInstanceFor(const std::string& aName, const TGUID& aClassID,
                                                      IInterface* aOuter, const TGUID& aInterfaceID,
                                                      Ref<IInterface>& aInterface) {
  std::string head, rest;
  SplitNamePath(aName, head, rest);
  if (nxSameText(head, "<TransContext>")) return CreateInstanceFor(rest, aClassID, aOuter, aInterfaceID, aInterface);
  return TnxBaseTransContext::CreateInstanceFor(aName, aClassID, aOuter, aInterfaceID, aInterface);
}

// ---- Database -----------------------------------------------------------------------------------

namespace {
TnxAbstractTransContext* ContextFor(TnxAbstractSession* aSession, TnxAbstractTransContext* aTransContext,
                                    std::uint32_t aTimeout, bool& aOwned) {
  aOwned = false;
  if (aTransContext) return aTransContext;
  TnxAbstractTransContext* own = nullptr;
  TnxErrorCode r = aSession->TransContextCreate(own, aTimeout);
  if (r != 0) throw EnxServerEngineException(r);
  aOwned = true;
  return own;
}
}  // namespace

TnxAbstractDatabase::TnxAbstractDatabase(TnxAbstractSession* aSession, TnxAbstractTransContext* aTransContext,
                                         std::uint32_t aTimeout)
    : TnxBaseTransContext(aSession, aTimeout, aSession->SessionLockRef()) {
  bool owned = false;
  TnxAbstractTransContext* tc = ContextFor(aSession, aTransContext, aTimeout, owned);
  {
    TnxPadlockGuard g(aSession->asDatabasesPadlock);
    nxListAppend<TnxAbstractDatabase, &TnxAbstractDatabase::adSessionPrev, &TnxAbstractDatabase::adSessionNext>(
        aSession->asDatabasesHead, aSession->asDatabasesTail, this);
  }
  adAttachToTransContext(tc, owned);
}

TnxAbstractDatabase::~TnxAbstractDatabase() {
  TnxAbstractTransContext* owned = adOwnedTransContext;
  adDetachFromTransContext();
  if (TnxAbstractSession* s = Session()) {
    TnxPadlockGuard g(s->asDatabasesPadlock);
    nxListRemove<TnxAbstractDatabase, &TnxAbstractDatabase::adSessionPrev, &TnxAbstractDatabase::adSessionNext>(
        s->asDatabasesHead, s->asDatabasesTail, this);
  }
  adFreeChildren();
  if (owned) {
    try {
      Free(owned);
    } catch (...) {
    }
  }
}

void TnxAbstractDatabase::adAttachToTransContext(TnxAbstractTransContext* aContext, bool aOwned) {
  adTransContext = aContext;
  adOwnedTransContext = aOwned ? aContext : nullptr;
  if (!aContext) return;
  TnxPadlockGuard g(aContext->atcDatabasesPadlock);
  nxListAppend<TnxAbstractDatabase, &TnxAbstractDatabase::adTransContextPrev,
               &TnxAbstractDatabase::adTransContextNext>(aContext->atcDatabasesHead, aContext->atcDatabasesTail, this);
}

void TnxAbstractDatabase::adDetachFromTransContext() {
  TnxAbstractTransContext* c = adTransContext;
  if (!c) return;
  {
    TnxPadlockGuard g(c->atcDatabasesPadlock);
    nxListRemove<TnxAbstractDatabase, &TnxAbstractDatabase::adTransContextPrev,
                 &TnxAbstractDatabase::adTransContextNext>(c->atcDatabasesHead, c->atcDatabasesTail, this);
  }
  adTransContext = nullptr;
}

void TnxAbstractDatabase::adFreeChildren() {
  while (true) {
    TnxAbstractStatement* st;
    {
      TnxPadlockGuard g(adStatementsPadlock);
      st = adStatementsHead;
    }
    if (!st) break;
    Free(st);
  }
  while (true) {
    TnxAbstractCursor* c;
    {
      TnxPadlockGuard g(adCursorsPadlock);
      c = adCursorsHead;
    }
    if (!c) break;
    Free(c);
  }
}

void TnxAbstractDatabase::AfterConstruction() {
  TnxBaseTransContext::AfterConstruction();
  if (TnxBaseServerEngine* e = asoGetServerEngine()) e->bseDatabaseCount.fetch_add(1);
  adLockedIncDone = true;
}

void TnxAbstractDatabase::BeforeDestruction() {
  if (adLockedIncDone)
    if (TnxBaseServerEngine* e = asoGetServerEngine()) e->bseDatabaseCount.fetch_sub(1);
  adLockedIncDone = false;
  TnxBaseTransContext::BeforeDestruction();
}

void TnxAbstractDatabase::PrepareDestroy() {
  TnxBaseTransContext::PrepareDestroy();
  if (adOwnedTransContext) adOwnedTransContext->PrepareDestroy();
  {
    TnxPadlockGuard g(adCursorsPadlock);
    for (TnxAbstractCursor* c = adCursorsHead; c; c = c->acDatabaseNext) c->PrepareDestroy();
  }
  TnxPadlockGuard g(adStatementsPadlock);
  for (TnxAbstractStatement* s = adStatementsHead; s; s = s->asDatabaseNext) s->PrepareDestroy();
}

TnxHResult TnxAbstractDatabase::CreateInstanceFor(const std::string& aName, const TGUID& aClassID, IInterface* aOuter,
                                                  const TGUID& aInterfaceID, Ref<IInterface>& aInterface) {
  std::string head, rest;
  SplitNamePath(aName, head, rest);
  if (nxSameText(head, "<Database>")) return CreateInstanceFor(rest, aClassID, aOuter, aInterfaceID, aInterface);
  if (nxSameText(head, "<TransContext>")) {
    if (!adTransContext) return nxE_NOINTERFACE;
    return adTransContext->CreateInstanceFor(rest, aClassID, aOuter, aInterfaceID, aInterface);
  }
  return TnxBaseTransContext::CreateInstanceFor(aName, aClassID, aOuter, aInterfaceID, aInterface);
}

void TnxAbstractDatabase::PutTimeout(std::uint32_t aValue) {
  TnxBaseTransContext::PutTimeout(aValue);
  if (adOwnedTransContext) adOwnedTransContext->SetTimeout(aValue);
}

bool TnxAbstractDatabase::ExplicitAllowSystem() {
  std::string v;
  return esoOptionGet("ALLOWSYSTEMTABLEACCESS", v) == 0 && v == "1";
}

TnxErrorCode TnxAbstractDatabase::TransactionStart(bool aFailSafe, bool aSnapShot) {
  return adTransContext ? adTransContext->TransactionStart(aFailSafe, aSnapShot) : DBIERR_NOACTIVETRAN;
}
TnxErrorCode TnxAbstractDatabase::TransactionStartWith(bool aFailSafe, bool aSnapShot,
                                                       const std::vector<TnxAbstractCursor*>& aCursors) {
  return adTransContext ? adTransContext->TransactionStartWith(aFailSafe, aSnapShot, aCursors) : DBIERR_NOACTIVETRAN;
}
TnxErrorCode TnxAbstractDatabase::TransactionCommit() {
  return adTransContext ? adTransContext->TransactionCommit() : DBIERR_NOACTIVETRAN;
}
TnxErrorCode TnxAbstractDatabase::TransactionRollback() {
  return adTransContext ? adTransContext->TransactionRollback() : DBIERR_NOACTIVETRAN;
}
TnxErrorCode TnxAbstractDatabase::TransactionCorrupted() {
  return adTransContext ? adTransContext->TransactionCorrupted() : DBIERR_NOACTIVETRAN;
}
TnxErrorCode TnxAbstractDatabase::TransactionGetLevel(std::int32_t& aTransLevel) {
  aTransLevel = 0;
  return adTransContext ? adTransContext->TransactionGetLevel(aTransLevel) : DBIERR_NOACTIVETRAN;
}

TnxErrorCode TnxAbstractDatabase::RegisterCursorSource(const Ref<InxDatabaseCursorSource>& aSource,
                                                       Ref<InxDatabaseCursorSourceControl>& aControl) {
  aControl = nullptr;
  return EnxBaseException::nxSetMessage(DBIERR_NOTSUPPORTED, "%s does not support RegisterCursorSource",
                                        TVarRecs{ClassName()});
}

// ---- Cursor -------------------------------------------------------------------------------------

TnxAbstractCursor::TnxAbstractCursor(TnxAbstractDatabase* aDatabase, std::uint32_t aTimeout)
    : TnxAbstractTimeoutObject(aDatabase, aTimeout, aDatabase->SessionLockRef()), acDatabase(aDatabase) {
  TnxPadlockGuard g(aDatabase->adCursorsPadlock);
  nxListAppend<TnxAbstractCursor, &TnxAbstractCursor::acDatabasePrev, &TnxAbstractCursor::acDatabaseNext>(
      aDatabase->adCursorsHead, aDatabase->adCursorsTail, this);
}

TnxAbstractCursor::~TnxAbstractCursor() {
  TnxAbstractDatabase* db = acDatabase;
  if (db) {
    TnxPadlockGuard g(db->adCursorsPadlock);
    nxListRemove<TnxAbstractCursor, &TnxAbstractCursor::acDatabasePrev, &TnxAbstractCursor::acDatabaseNext>(
        db->adCursorsHead, db->adCursorsTail, this);
    acAutoFreeDatabase = !db->adCursorsHead && !db->Destroying() && db->CursorAutoFree();
  }
  if (acAutoFreeDatabase && db && !db->Destroying()) {
    try {
      Free(db);
    } catch (...) {
    }
  }
}

void TnxAbstractCursor::AfterConstruction() {
  TnxAbstractTimeoutObject::AfterConstruction();
  if (TnxBaseServerEngine* e = asoGetServerEngine()) e->bseCursorCount.fetch_add(1);
  acLockedIncDone = true;
}

void TnxAbstractCursor::BeforeDestruction() {
  if (acLockedIncDone)
    if (TnxBaseServerEngine* e = asoGetServerEngine()) e->bseCursorCount.fetch_sub(1);
  acLockedIncDone = false;
  TnxAbstractTimeoutObject::BeforeDestruction();
}

TnxHResult TnxAbstractCursor::CreateInstanceFor(const std::string& aName, const TGUID& aClassID, IInterface* aOuter,
                                                const TGUID& aInterfaceID, Ref<IInterface>& aInterface) {
  std::string head, rest;
  SplitNamePath(aName, head, rest);
  if (nxSameText(head, "<Cursor>")) return CreateInstanceFor(rest, aClassID, aOuter, aInterfaceID, aInterface);
  if (nxSameText(head, "<Database>")) return acDatabase->CreateInstanceFor(rest, aClassID, aOuter, aInterfaceID, aInterface);
  return TnxAbstractTimeoutObject::CreateInstanceFor(aName, aClassID, aOuter, aInterfaceID, aInterface);
}

void TnxAbstractCursor::WriteDebugInfo(InxExceptionDataContainer& aContainer) {
  TnxAbstractTimeoutObject::WriteDebugInfo(aContainer);
  aContainer.AddObject("Database", static_cast<TnxObject*>(acDatabase), false);
}

void TnxAbstractCursor::RequestNestedTransactions() {
  throw EnxServerEngineException(DBIERR_NOTSUPPORTED, std::string("RequestNestedTransactions is not supported by %s"),
                                 TVarRecs{ClassName()});
}

std::uint8_t* TnxAbstractCursor::RecordBufferAlloc() {
  std::size_t len = static_cast<std::size_t>(FieldsDescriptor()->RecordLength()) + 4;
  auto* p = new std::uint8_t[len];
  std::memset(p, 0, len);
  RecordBufferClear(p);
  return p;
}

void TnxAbstractCursor::RecordBufferFree(std::uint8_t* aBuffer) { delete[] aBuffer; }

void TnxAbstractCursor::RecordBufferClear(std::uint8_t* aBuffer) {
  if (aBuffer) FieldsDescriptor()->InitRecord(aBuffer);
}

bool TnxAbstractCursor::GetFieldForFilter(std::int32_t aField, const std::string& aName, const std::uint8_t* aData,
                                          std::uint16_t& aType, std::uint16_t& aSize, bool& aIsNull,
                                          const std::uint8_t*& aValue, std::uint16_t& aCodePage) {
  return FieldsDescriptor()->GetFieldForFilter(aField, aName, aData, aType, aSize, aIsNull, aValue, aCodePage);
}

std::int32_t TnxAbstractCursor::GetFieldFromName(const std::string& aName) {
  return FieldsDescriptor()->GetFieldFromName(aName);
}

std::int32_t TnxAbstractCursor::GetFieldCount() { return FieldsDescriptor()->GetFieldCount(); }

InxFieldDescriptor* TnxAbstractCursor::GetFieldDescriptor(std::int32_t aField) {
  return FieldsDescriptor()->GetFieldDescriptor(aField);
}

namespace {
std::int64_t BlobNumberOf(TnxFieldsDescriptor* aFields, std::int32_t aField, const std::uint8_t* aData, bool& aIsNull) {
  std::int64_t nr = 0;
  aFields->GetRecordField(aField, aData, aIsNull, &nr);
  return nr;
}
}  // namespace

TVariant TnxAbstractCursor::acGetFieldByIndexAsVariant(const std::uint8_t* aData, std::int32_t aField) {
  TnxFieldsDescriptor* fields = FieldsDescriptor();
  TnxFieldDescriptor* fd = fields->FieldDescriptor(aField);
  if (!nxIsBlobFieldType(fd->FieldType())) return fields->fsdGetFieldByIndexAsVariant(aData, aField);
  bool isNull = true;
  std::int64_t nr = BlobNumberOf(fields, aField, aData, isNull);
  if (isNull) return TVariant::Null();
  std::uint32_t len = 0;
  nxRaiseIfError(BlobGetLength(aField, nr, len, false));
  if (len == 0) return TVariant::Null();
  TnxMemoryStream ms;
  nxRaiseIfError(BlobRead(aField, nr, 0, len, ms, false));
  std::string bytes(reinterpret_cast<const char*>(ms.Memory()), static_cast<std::size_t>(ms.Size()));
  switch (fd->FieldType()) {
    case nxtBlobWideMemo:
      return TVariant(Utf16LEToUtf8(bytes.substr(0, (bytes.size() / 2) * 2)));
    case nxtBlobMemo: {
      WideString w;
      nxStringToWideString(bytes, fd->GetUsedStorageCodePage(), w);
      return TVariant(Utf16ToUtf8(w));
    }
    default:
      return TVariant(TBytes(bytes.begin(), bytes.end()));
  }
}

void TnxAbstractCursor::acSetFieldByIndexAsVariant(std::uint8_t* aData, std::int32_t aField, const TVariant& aValue) {
  TnxFieldsDescriptor* fields = FieldsDescriptor();
  TnxFieldDescriptor* fd = fields->FieldDescriptor(aField);
  if (!nxIsBlobFieldType(fd->FieldType())) {
    fields->fsdSetFieldByIndexAsVariant(aData, aField, aValue);
    return;
  }
  bool isNull = true;
  std::int64_t nr = BlobNumberOf(fields, aField, aData, isNull);
  std::string bytes;
  if (!aValue.IsNull() && !aValue.IsEmpty()) {
    switch (fd->FieldType()) {
      case nxtBlobWideMemo:
        bytes = Utf8ToUtf16LE(aValue.AsString());
        break;
      case nxtBlobMemo: {
        AnsiString a;
        nxWideStringToString(aValue.AsString(), fd->GetUsedStorageCodePage(), a);
        bytes = a;
        break;
      }
      default: {
        TBytes b = aValue.AsBytes();
        bytes.assign(b.begin(), b.end());
        break;
      }
    }
  }
  if (!bytes.empty()) {
    if (isNull) {
      std::int64_t created = 0;
      nxRaiseIfError(BlobCreate(aField, created));
      nr = created;
      fields->SetRecordField(aField, aData, &nr);
    }
    nxRaiseIfError(BlobWrite(aField, nr, 0, static_cast<std::uint32_t>(bytes.size()), bytes.data()));
    nxRaiseIfError(BlobTruncate(aField, nr, static_cast<std::uint32_t>(bytes.size())));
  } else if (!isNull) {
    nxRaiseIfError(BlobDelete(aField, nr));
    std::int64_t zero = 0;
    fields->SetRecordField(aField, aData, &zero);
    fields->SetRecordFieldNull(aField, aData, true);
  }
}

TnxErrorCode TnxAbstractCursor::TableChangeCount(std::uint64_t& aCount) {
  aCount = 0;
  return DBIERR_NOTSUPPORTED;
}

TnxErrorCode TnxAbstractCursor::BlobCreateWith(std::int32_t aFieldNo, std::uint32_t aLen, const void* aBlob,
                                               std::int64_t& aBlobNr) {
  return nxBlobCreateThenWrite(
      aLen, aBlobNr, [&](std::int64_t& aNr) { return BlobCreate(aFieldNo, aNr); },
      [&](std::int64_t aNr) { return BlobWrite(aFieldNo, aNr, 0, aLen, aBlob); },
      [&](std::int64_t aNr) { BlobDelete(aFieldNo, aNr); });
}

TnxErrorCode TnxAbstractCursor::BlobReadWhole(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aLen,
                                              TStream& aStream) {
  TnxErrorCode r = 0;
  for (std::uint32_t at = 0; r == 0 && at < aLen;) {
    const std::int64_t before = aStream.Size();
    r = BlobRead(aFieldNo, aBlobNr, at, aLen - at, aStream, false);
    if (r == 8711) r = 0;  // read up to the end
    const std::int64_t got = aStream.Size() - before;
    if (r == 0 && got <= 0) break;
    at += static_cast<std::uint32_t>(got);
  }
  return r;
}

TnxErrorCode TnxAbstractCursor::FilterAddExpression(const TnxCANExpr& aExpression, TnxFilterID& aFilterID) {
  TnxSimpleExpressionFilterDescriptor desc(aExpression, 0);
  return FilterAddCustom(&desc, aFilterID);
}

TnxErrorCode TnxAbstractCursor::FilterAddCallback(void* aCookie, TnxFilterCallback aCallback, TnxFilterID& aFilterID) {
  TnxCallbackFilterDescriptor desc(aCookie, std::move(aCallback));
  return FilterAddCustom(&desc, aFilterID);
}

TnxErrorCode TnxAbstractCursor::KeyFilterAddExpression(const TnxCANExpr& aExpression, TnxKeyFilterID& aFilterID) {
  TnxSimpleExpressionFilterDescriptor desc(aExpression, 0);
  return KeyFilterAddCustom(&desc, aFilterID);
}

TnxErrorCode TnxAbstractCursor::KeyFilterAddCallback(void* aCookie, TnxFilterCallback aCallback,
                                                     TnxKeyFilterID& aFilterID) {
  TnxCallbackFilterDescriptor desc(aCookie, std::move(aCallback));
  return KeyFilterAddCustom(&desc, aFilterID);
}

// ---- Statement ----------------------------------------------------------------------------------

TnxAbstractStatement::TnxAbstractStatement(TnxAbstractDatabase* aDatabase, std::uint32_t aTimeout)
    : TnxAbstractTimeoutObject(aDatabase, aTimeout, aDatabase->SessionLockRef()), asDatabase(aDatabase) {
  TnxPadlockGuard g(aDatabase->adStatementsPadlock);
  nxListAppend<TnxAbstractStatement, &TnxAbstractStatement::asDatabasePrev, &TnxAbstractStatement::asDatabaseNext>(
      aDatabase->adStatementsHead, aDatabase->adStatementsTail, this);
}

TnxAbstractStatement::~TnxAbstractStatement() {
  if (asDatabase) {
    TnxPadlockGuard g(asDatabase->adStatementsPadlock);
    nxListRemove<TnxAbstractStatement, &TnxAbstractStatement::asDatabasePrev, &TnxAbstractStatement::asDatabaseNext>(
        asDatabase->adStatementsHead, asDatabase->adStatementsTail, this);
  }
}

void TnxAbstractStatement::AfterConstruction() {
  TnxAbstractTimeoutObject::AfterConstruction();
  if (TnxBaseServerEngine* e = asoGetServerEngine()) e->bseStatementCount.fetch_add(1);
  asLockedIncDone = true;
}

void TnxAbstractStatement::BeforeDestruction() {
  if (asLockedIncDone)
    if (TnxBaseServerEngine* e = asoGetServerEngine()) e->bseStatementCount.fetch_sub(1);
  asLockedIncDone = false;
  TnxAbstractTimeoutObject::BeforeDestruction();
}

TnxHResult TnxAbstractStatement::CreateInstanceFor(const std::string& aName, const TGUID& aClassID,
                                                   IInterface* aOuter, const TGUID& aInterfaceID,
                                                   Ref<IInterface>& aInterface) {
  std::string head, rest;
  SplitNamePath(aName, head, rest);
  if (nxSameText(head, "<Statement>")) return CreateInstanceFor(rest, aClassID, aOuter, aInterfaceID, aInterface);
  if (nxSameText(head, "<Database>")) return asDatabase->CreateInstanceFor(rest, aClassID, aOuter, aInterfaceID, aInterface);
  return TnxAbstractTimeoutObject::CreateInstanceFor(aName, aClassID, aOuter, aInterfaceID, aInterface);
}

void TnxAbstractStatement::WriteDebugInfo(InxExceptionDataContainer& aContainer) {
  TnxAbstractTimeoutObject::WriteDebugInfo(aContainer);
  aContainer.AddObject("Database", static_cast<TnxObject*>(asDatabase), false);
}

// ---- Close requests ------------------------------------------------------------------------------

TnxRequestCloseHandlerEvent::TnxRequestCloseHandlerEvent(TnxRequestCloseEvent aEvent) : rcheEvent(std::move(aEvent)) {
  if (!rcheEvent) rcheDisconnected.store(true);
}

void TnxRequestCloseHandlerEvent::RequestClose(TnxAbstractCursor* aSender) {
  std::lock_guard<std::mutex> g(rcheLock);
  if (rcheDisconnected.load() || !rcheEvent) return;
  rcheEvent(aSender);
}

void TnxRequestCloseHandlerEvent::Disconnect() {
  std::lock_guard<std::mutex> g(rcheLock);
  rcheDisconnected.store(true);
  rcheEvent = nullptr;
}

Ref<InxRequestCloseHandlerEvent> nxCreateRequestCloseHandler(TnxRequestCloseEvent aEvent) {
  return Ref<InxRequestCloseHandlerEvent>(new TnxRequestCloseHandlerEvent(std::move(aEvent)));
}

TnxSqlAbstractCursor::~TnxSqlAbstractCursor() {
  if (TnxPadlock* lock = sbcOnRequestCloseLock.load()) {
    {
      TnxPadlockGuard g(*lock);
      sbcOnRequestClose = nullptr;
    }
    delete sbcOnRequestCloseLock.exchange(nullptr);
  }
}

TnxErrorCode TnxSqlAbstractCursor::sbcBlobReadWithLength(std::int32_t aFieldNo, std::int64_t aBlobNr,
                                                         TStream& aStream, std::uint32_t& aLength) {
  aLength = 0;
  TnxErrorCode r = sbcBlobGetLength(aFieldNo, aBlobNr, aLength, false);
  if (r == 0 && aLength != 0) r = sbcBlobRead(aFieldNo, aBlobNr, 0, aLength, aStream, false);
  return r;
}

TnxErrorCode TnxSqlAbstractCursor::sacRecordDeleteRun(const std::int64_t* aRefNrs, std::size_t aCount,
                                                      std::int32_t& aDeleted) {
  for (std::size_t i = 0; i < aCount; ++i) {
    const TnxErrorCode r = sacRecordDeleteAt(aRefNrs[i]);
    if (r == DBIERR_KEYORRECDELETED) continue;
    if (r != 0) return r;
    ++aDeleted;
  }
  return 0;
}

Ref<InxRequestCloseHandler> TnxSqlAbstractCursor::sbcGetOnRequestClose() {
  TnxPadlock* lock = sbcOnRequestCloseLock.load();
  if (!lock || Destroying()) return nullptr;
  TnxPadlockGuard g(*lock);
  return sbcOnRequestClose;
}

void TnxSqlAbstractCursor::sbcSetOnRequestClose(const Ref<InxRequestCloseHandler>& aHandler) {
  if (Destroying()) return;
  TnxPadlock::CreateAndLock(sbcOnRequestCloseLock, false);
  sbcOnRequestClose = aHandler;
  sbcOnRequestCloseLock.load()->Unlock();
}

}  // namespace korvi
