#include "engine/server/nxsrServerObjects.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "engine/base/nxllConvertException.h"
#include "engine/base/nxllUtils.h"
#include "engine/server/nxsrAbstractServer.h"
#include "engine/server/nxsrBaseServerEngine.h"
#include "engine/server/nxsrObjectDisconnect.h"

namespace korvi {

bool nxSameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// ---- Exception hooking ---------------------------------------------------------------------------

std::atomic<bool> nxExceptionHooking{true};

namespace {
thread_local const TnxExceptionHookInfo* tlExceptionHookInfo = nullptr;
}

void nxNoteThreadLock(const TnxExceptionHookInfo* aInfo) {
  tlExceptionHookInfo = nxExceptionHooking.load(std::memory_order_relaxed) ? aInfo : nullptr;
}

const TnxExceptionHookInfo* nxCurrentExceptionHookInfo() { return tlExceptionHookInfo; }

// ---- Instances of server objects and their disconnection --------------------------------------------

namespace {
std::atomic<TnxObjectDisconnectHook> gObjectDisconnectHook{nullptr};

struct TServerObjectInstances {
  std::mutex Lock;
  std::unordered_multimap<TnxAbstractServerObject*, Ref<TnxServerObjectInstance>> ByObject;
  // Read without the lock by every object's destruction: most objects never hand out an instance.
  std::atomic<std::size_t> Count{0};
};
TServerObjectInstances& ServerObjectInstances() {
  static auto* t = new TServerObjectInstances();  // objects may still go while statics do
  return *t;
}
}  // namespace

void nxSetObjectDisconnectHook(TnxObjectDisconnectHook aHook) { gObjectDisconnectHook.store(aHook); }
TnxObjectDisconnectHook nxObjectDisconnectHook() { return gObjectDisconnectHook.load(); }

TnxHResult nxDisconnectObject(IInterface* aObject) {
  TnxObjectDisconnectHook hook = gObjectDisconnectHook.load();
  if (!hook) return nxE_NOTIMPL;
  return hook(aObject);
}

Ref<IInterface> nxServerObjectInstance(TnxAbstractServerObject* aObject, const TGUID& aInterfaceID) {
  TServerObjectInstances& t = ServerObjectInstances();
  std::lock_guard<std::mutex> g(t.Lock);
  auto [from, to] = t.ByObject.equal_range(aObject);
  for (auto it = from; it != to; ++it)
    if (it->second->InterfaceID == aInterfaceID) return Ref<IInterface>(it->second.get());
  Ref<TnxServerObjectInstance> made(new TnxServerObjectInstance(aObject, aInterfaceID));
  t.ByObject.emplace(aObject, made);
  t.Count.fetch_add(1);
  return Ref<IInterface>(made.get());
}

void nxDisconnectServerObject(TnxAbstractServerObject* aObject) {
  TServerObjectInstances& t = ServerObjectInstances();
  if (t.Count.load() == 0) return;
  std::vector<Ref<TnxServerObjectInstance>> gone;
  {
    std::lock_guard<std::mutex> g(t.Lock);
    auto [from, to] = t.ByObject.equal_range(aObject);
    for (auto it = from; it != to; ++it) gone.push_back(std::move(it->second));
    t.ByObject.erase(from, to);
    t.Count.fetch_sub(gone.size());
  }
  // Outside the lock: the routine closes channels and may free stubs that release instances.
  for (const Ref<TnxServerObjectInstance>& i : gone) {
    try {
      nxDisconnectObject(i.get());
    } catch (...) {
    }
    i->Object = nullptr;
  }
}

std::size_t nxServerObjectInstanceCount() { return ServerObjectInstances().Count.load(); }

// ---- TnxAbstractServerObject ----------------------------------------------------------------------

TnxAbstractServerObject::TnxAbstractServerObject(TnxAbstractSession* aSession, TnxExtendableServerObject* aParent)
    : TnxStorageServerObject(aParent), asoSession(aSession) {}

TnxAbstractServerObject::~TnxAbstractServerObject() {
  // Also for an object deleted without BeforeDestruction: no instance outlives it naming it.
  nxDisconnectServerObject(this);
  // The session goes with the memory, so that a lookup of a stale identity fails the session test.
  asoSession = nullptr;
}

void TnxAbstractServerObject::BeforeDestruction() {
  // The remote objects made of this object are let go while it is still whole.
  nxDisconnectServerObject(this);
  asoBeforeDestructionDone = true;
  asoDestroying.store(true);
  if (asoDestroyFlag) asoDestroyFlag->store(1);
}

void TnxAbstractServerObject::Free(TnxAbstractServerObject* aObject) {
  if (!aObject || aObject->Destroying()) return;
  try {
    aObject->BeforeDestruction();
  } catch (...) {
    delete aObject;
    throw;
  }
  delete aObject;
}

TnxErrorCode TnxAbstractServerObject::Close() {
  if (Destroying()) return DBIERR_REENTERED;
  TnxBaseServerEngine* engine = asoGetServerEngine();
  try {
    Free(this);
    return 0;
  } catch (const std::exception& e) {
    return engine ? engine->bseConvertException(e, nullptr) : nxConvertException(e);
  }
}

std::uint32_t TnxAbstractServerObject::FetchMinVersion() {
  if (asoSession) return asoSession->MinVersion();
  return nxCurrentClientVersion();
}

TnxHResult TnxAbstractServerObject::asoCreateInstance(const TGUID& aClassID, IInterface* aOuter,
                                                      const TGUID& aInterfaceID, Ref<IInterface>& aInterface) {
  aInterface = nullptr;
  if (!(aClassID == nxSelfClassID)) return nxE_NOINTERFACE;
  aInterface = nxServerObjectInstance(this, aInterfaceID);
  return nxS_OK;
}

TnxErrorCode TnxAbstractServerObject::asoConvertException(const std::exception& E) {
  if (TnxBaseServerEngine* engine = asoGetServerEngine()) return engine->bseConvertException(E, this);
  return nxConvertException(E);
}

void TnxAbstractServerObject::SplitNamePath(const std::string& aName, std::string& aHead, std::string& aRest) {
  std::size_t p = aName.find('.');
  if (p == std::string::npos) {
    aHead = aName;
    aRest.clear();
  } else {
    aHead = aName.substr(0, p);
    aRest = aName.substr(p + 1);
  }
  if (aRest.empty()) aRest = "<Self>";
}

TnxHResult TnxAbstractServerObject::CreateInstanceFor(const std::string& aName, const TGUID& aClassID,
                                                      IInterface* aOuter, const TGUID& aInterfaceID,
                                                      Ref<IInterface>& aInterface) {
  return asoResolveNamePath(aName, aClassID, aOuter, aInterfaceID, aInterface);
}

TnxHResult TnxAbstractServerObject::asoResolveNamePath(const std::string& aName, const TGUID& aClassID,
                                                       IInterface* aOuter, const TGUID& aInterfaceID,
                                                       Ref<IInterface>& aInterface) {
  aInterface = nullptr;
  std::string head, rest;
  SplitNamePath(aName, head, rest);
  if (nxSameText(head, "<Self>")) {
    if (nxSameText(rest, "<Self>")) return asoCreateInstance(aClassID, aOuter, aInterfaceID, aInterface);
    return CreateInstanceFor(rest, aClassID, aOuter, aInterfaceID, aInterface);
  }
  if (nxSameText(head, "<Session>")) {
    TnxAbstractServerObject* session = dynamic_cast<TnxAbstractSession*>(this) ? this : asoSession;
    if (!session) return nxE_NOINTERFACE;
    return session->CreateInstanceFor(rest, aClassID, aOuter, aInterfaceID, aInterface);
  }
  TnxBaseServerEngine* engine = asoGetServerEngine();
  if (!engine) return nxE_NOINTERFACE;
  TnxAbstractSession* session = dynamic_cast<TnxAbstractSession*>(this);
  if (!session) session = asoSession;
  return engine->bseCreateInstanceFor(session, aName, aClassID, aOuter, aInterfaceID, aInterface);
}

void TnxAbstractServerObject::WriteDebugInfo(InxExceptionDataContainer& aContainer) {
  TnxStorageServerObject::WriteDebugInfo(aContainer);
  aContainer.AddBoolean("Destroying", Destroying());
}

TnxAbstractServerObject* TnxAbstractServerObject::LookupObject(TnxSessionID aSessionID, TnxBaseID aBaseID) {
  if (aBaseID == 0) return nullptr;
  TnxObject* obj = nxObjectHandles().Lookup(aBaseID);
  auto* so = nxServerObjectAs<TnxAbstractServerObject>(obj);
  if (!so || so->Destroying()) return nullptr;
  TnxSessionID owner = so->asoSession ? so->asoSession->HandleID() : 0;
  return owner == aSessionID ? so : nullptr;
}

// ---- TnxExtendableServerObject --------------------------------------------------------------------

namespace {
TnxAbstractSession* SessionOf(TnxExtendableServerObject* aParent) {
  if (!aParent) return nullptr;
  if (auto* s = dynamic_cast<TnxAbstractSession*>(aParent)) return s;
  return aParent->Session();
}

std::uint64_t ActionBits(const TnxEngineActions& aActions) {
  std::uint64_t bits = 0;
  for (int a = 0; a < nxEngineActionCount; ++a)
    if (aActions.Contains(static_cast<TnxEngineAction>(a))) bits |= std::uint64_t(1) << a;
  return bits;
}
}  // namespace

TnxExtendableServerObject::TnxExtendableServerObject(TnxExtendableServerObject* aParent)
    : TnxAbstractServerObject(SessionOf(aParent), aParent) {}

TnxExtendableServerObject::~TnxExtendableServerObject() {
  // Every extender unlinks itself when it goes.
  while (esoExtendersHead) {
    TnxBaseEngineExtender* e = esoExtendersHead;
    delete e;
    if (esoExtendersHead == e) esoDetachExtender(e);
  }
  delete esoExtendersLock.exchange(nullptr);
}

void TnxExtendableServerObject::AfterConstruction() {
  TnxAbstractServerObject::AfterConstruction();
  TnxBaseServerEngine* engine = asoGetServerEngine();
  // The monitors hear of the whole object, so that they can tell what it is.
  if (engine && esoIsMonitored()) engine->bseExtendableObjectCreated(this);
  TnxErrorCode r = 0;
  if (TnxExtendableServerObject* p = ParentObject()) r = p->NotifyExtenders(eaChildCreate, false, {static_cast<const void*>(this)});
  if (r == 0) r = NotifyExtenders(eaCreate, false);
  if (r != 0) {
    if (engine) engine->bseRaise(r);
    throw EnxServerEngineException(r);
  }
}

void TnxExtendableServerObject::BeforeDestruction() {
  TnxBaseServerEngine* engine = asoGetServerEngine();
  TnxAbstractServerObject::BeforeDestruction();
  NotifyExtenders(eaDestroy, true);
  if (TnxExtendableServerObject* p = ParentObject())
    p->NotifyExtenders(eaChildDestroy, true, {static_cast<const void*>(this)});
  PrepareDestroy();
  // The engine is told when the object is gone; the subclass that knows it is gone by then.
  if (engine && esoIsMonitored()) engine->bseExtendableObjectDestroyed(this);
}

void TnxExtendableServerObject::PrepareDestroy() {
  TnxAbstractServerObject::PrepareDestroy();
  TnxPadlock* lock = esoExtendersLock.load();
  if (!lock) return;
  TnxPadlockGuard g(*lock);
  for (TnxBaseEngineExtender* e = esoExtendersHead; e; e = e->beeExtendableObjectNext) {
    try {
      e->PrepareDestroy();
    } catch (const std::exception& ex) {
      asoConvertException(ex);
    }
  }
}

TnxBaseServerEngine* TnxExtendableServerObject::asoGetServerEngine() {
  TnxExtendableServerObject* p = ParentObject();
  return p ? p->asoGetServerEngine() : nullptr;
}

bool TnxExtendableServerObject::IgnoreSecurity() const {
  if (esoIgnoreSecurity >= 1) return true;
  TnxExtendableServerObject* p = ParentObject();
  return p && p->IgnoreSecurity();
}

TnxBaseEngineExtender* TnxExtendableServerObject::GetExtenderOfType(const TnxClass& aClass) {
  TnxPadlock* lock = esoExtendersLock.load();
  if (!lock) return nullptr;
  TnxPadlockGuard g(*lock);
  for (TnxBaseEngineExtender* e = esoExtendersHead; e; e = e->beeExtendableObjectNext)
    for (const TnxClass* c = &e->ClassType(); c; c = c->Parent)
      if (c == &aClass) return e;
  return nullptr;
}

TnxErrorCode TnxExtendableServerObject::NotifyExtenders(TnxEngineAction aAction, bool aBefore,
                                                        const TVarRecs& aArgs) {
  if (((esoExtendersActions.load(std::memory_order_acquire) >> aAction) & 1u) == 0) return 0;
  TnxPadlock* lock = esoExtendersLock.load();
  if (!lock || !esoExtendersHead) return 0;
  TnxErrorCode result = 0;
  try {
    TnxPadlockGuard g(*lock);
    for (TnxBaseEngineExtender* e = esoExtendersHead; e; e = e->beeExtendableObjectNext) {
      if (!e->Actions().Contains(aAction)) continue;
      try {
        result = e->Notify(aAction, aBefore, aArgs);
      } catch (const std::exception& ex) {
        result = asoConvertException(ex);
      }
      if (result != 0) break;
    }
  } catch (const std::exception& ex) {
    result = asoConvertException(ex);
  }
  return result;
}

void TnxExtendableServerObject::esoAttachExtender(TnxBaseEngineExtender* aExtender) {
  TnxPadlock::CreateAndLock(esoExtendersLock, false);
  TnxPadlock* lock = esoExtendersLock.load();
  nxListAppend<TnxBaseEngineExtender, &TnxBaseEngineExtender::beeExtendableObjectPrev,
               &TnxBaseEngineExtender::beeExtendableObjectNext>(esoExtendersHead, esoExtendersTail, aExtender);
  esoExtendersActions.fetch_or(ActionBits(aExtender->Actions()), std::memory_order_release);
  lock->Unlock();
}

void TnxExtendableServerObject::esoDetachExtender(TnxBaseEngineExtender* aExtender) {
  TnxPadlock* lock = esoExtendersLock.load();
  if (!lock) return;
  TnxPadlockGuard g(*lock);
  nxListRemove<TnxBaseEngineExtender, &TnxBaseEngineExtender::beeExtendableObjectPrev,
               &TnxBaseEngineExtender::beeExtendableObjectNext>(esoExtendersHead, esoExtendersTail, aExtender);
}

// ---- Options ------------------------------------------------------------------------------------

TnxErrorCode TnxExtendableServerObject::esoOptionSet(const std::string& aName, const std::string& aValue) {
  if (!esoOptions) esoOptions = std::make_unique<TStringList>();
  int i = esoOptions->IndexOfName(aName);
  if (aValue.empty()) {
    if (i >= 0) esoOptions->Delete(i);
  } else if (i >= 0) {
    esoOptions->SetStrings(i, aName + "=" + aValue);
  } else {
    esoOptions->Add(aName + "=" + aValue);
  }
  if (esoOptions->Count() == 0) esoOptions.reset();
  esoOptionChanged(aName, aValue);
  return 0;
}

TnxErrorCode TnxExtendableServerObject::esoOptionClear(const std::string& aName) {
  if (!esoOptions) return DBIERR_OBJNOTFOUND;
  int i = esoOptions->IndexOfName(aName);
  if (i < 0) return DBIERR_OBJNOTFOUND;
  esoOptions->Delete(i);
  if (esoOptions->Count() == 0) esoOptions.reset();
  esoOptionChanged(aName, std::string());
  return 0;
}

TnxErrorCode TnxExtendableServerObject::esoOptionGet(const std::string& aName, std::string& aValue) {
  aValue.clear();
  if (!esoOptions) return DBIERR_OBJNOTFOUND;
  int i = esoOptions->IndexOfName(aName);
  if (i < 0) return DBIERR_OBJNOTFOUND;
  aValue = esoOptions->ValueFromIndex(i);
  return 0;
}

TnxErrorCode TnxExtendableServerObject::esoOptionGetParent(const std::string& aName, std::string& aValue) {
  aValue.clear();
  TnxExtendableServerObject* p = esoGetOptionParent();
  if (!p) return DBIERR_OBJNOTFOUND;
  return p->esoOptionGetEffective(aName, aValue);
}

TnxErrorCode TnxExtendableServerObject::esoOptionGetEffective(const std::string& aName, std::string& aValue) {
  TnxErrorCode r = esoOptionGet(aName, aValue);
  if (r == DBIERR_OBJNOTFOUND) r = esoOptionGetParent(aName, aValue);
  return r;
}

TnxErrorCode TnxExtendableServerObject::esoOptionList(TStringList& aList) {
  aList.Clear();
  if (esoOptions) aList.AddStrings(*esoOptions);
  return 0;
}

TnxErrorCode TnxExtendableServerObject::esoOptionListParent(TStringList& aList) {
  aList.Clear();
  TnxExtendableServerObject* p = esoGetOptionParent();
  return p ? p->esoOptionList(aList) : 0;
}

TnxErrorCode TnxExtendableServerObject::esoOptionListEffective(TStringList& aList) {
  TnxErrorCode r = esoOptionList(aList);
  if (r != 0) return r;
  TStringList parent;
  r = esoOptionListParent(parent);
  if (r != 0) return r;
  return esoOptionListMerge(aList, parent);
}

TnxErrorCode TnxExtendableServerObject::esoOptionListMerge(TStringList& aTarget, const TStringList& aSecond) {
  for (int i = 0; i < aSecond.Count(); ++i) {
    std::string name = aSecond.Names(i);
    if (aTarget.IndexOfName(name) < 0) aTarget.Add(aSecond.Strings(i));
  }
  return 0;
}

TnxHResult TnxExtendableServerObject::esoCreateExtenderInstance(const TGUID& aClassID, IInterface* aOuter,
                                                                const TGUID& aInterfaceID,
                                                                Ref<IInterface>& aInterface) {
  aInterface = nullptr;
  TnxPadlock* lock = esoExtendersLock.load();
  if (!lock) return nxE_NOINTERFACE;
  TnxPadlockGuard g(*lock);
  for (TnxBaseEngineExtender* e = esoExtendersHead; e; e = e->beeExtendableObjectNext)
    if (e->beeCreateInstance(aClassID, aOuter, aInterfaceID, aInterface) == nxS_OK) return nxS_OK;
  return nxE_NOINTERFACE;
}

TnxHResult TnxExtendableServerObject::CreateInstanceFor(const std::string& aName, const TGUID& aClassID,
                                                        IInterface* aOuter, const TGUID& aInterfaceID,
                                                        Ref<IInterface>& aInterface) {
  if (nxSameText(aName, "<Extenders>")) return esoCreateExtenderInstance(aClassID, aOuter, aInterfaceID, aInterface);
  return TnxAbstractServerObject::CreateInstanceFor(aName, aClassID, aOuter, aInterfaceID, aInterface);
}

void TnxExtendableServerObject::WriteDebugInfo(InxExceptionDataContainer& aContainer) {
  TnxAbstractServerObject::WriteDebugInfo(aContainer);
  if (esoOptions) aContainer.AddObject("Options", esoOptions.get(), false);
}

// ---- Locked options -----------------------------------------------------------------------------

TnxErrorCode TnxLockedOptionsExtendableServerObject::esoOptionClear(const std::string& aName) {
  TnxPadlockGuard g(loesoOptionsLock);
  return TnxExtendableServerObject::esoOptionClear(aName);
}

TnxErrorCode TnxLockedOptionsExtendableServerObject::esoOptionSet(const std::string& aName, const std::string& aValue) {
  TnxPadlockGuard g(loesoOptionsLock);
  return TnxExtendableServerObject::esoOptionSet(aName, aValue);
}

TnxErrorCode TnxLockedOptionsExtendableServerObject::esoOptionGet(const std::string& aName, std::string& aValue) {
  TnxPadlockGuard g(loesoOptionsLock);
  return TnxExtendableServerObject::esoOptionGet(aName, aValue);
}

TnxErrorCode TnxLockedOptionsExtendableServerObject::esoOptionList(TStringList& aList) {
  TnxPadlockGuard g(loesoOptionsLock);
  return TnxExtendableServerObject::esoOptionList(aList);
}

void TnxLockedOptionsExtendableServerObject::WriteDebugInfo(InxExceptionDataContainer& aContainer) {
  TnxPadlockGuard g(loesoOptionsLock);
  TnxExtendableServerObject::WriteDebugInfo(aContainer);
}

// ---- The session lock ------------------------------------------------------------------------------

TnxSimpleLock::TnxSimpleLock(std::function<void()> aFailedCleanup, TnxSessionStats* aStats)
    : slStats(aStats), slFailedCleanup(std::move(aFailedCleanup)) {}

TnxSimpleLock::~TnxSimpleLock() {
  if (slStats) slStats->assClose();
  // Releases anyone who waits for the cleanup.
  slFailedCleanupDone.Set();
}

void TnxSimpleLock::AcquireSpin() {
  std::int32_t expected = 0;
  while (!slFailedSpinlock.compare_exchange_weak(expected, 1, std::memory_order_acquire)) {
    expected = 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void TnxSimpleLock::ReleaseSpin() {
  std::int32_t expected = 1;
  if (!slFailedSpinlock.compare_exchange_strong(expected, 0, std::memory_order_release))
    throw EnxServerEngineException(DBIERR_REENTERED);
}

void TnxSimpleLock::LeaveAfterFailedEntry() {
  AcquireSpin();
  if (slFailedFlag) slFailedFlag->store(slFailedOrg);
  slFailedFlag = nullptr;
  slLockCount.store(0);
  // A kill that came while this thread was entering saw a call inside and left its cleanup to
  // that call's exit, which is this one: it runs here, before anyone else can enter.
  if (slFailedPermanent.load() && !slFailedCleanedup) {
    slFailedCleanedup = true;
    try {
      if (slFailedCleanup) slFailedCleanup();
    } catch (...) {
    }
  }
  slFailedSpinlock.store(0, std::memory_order_release);
  std::uint32_t me = slLockingThread.exchange(0);
  std::uint32_t task = me;
  slTaskThread.compare_exchange_strong(task, 0);
  nxNoteThreadLock(nullptr);
}

void TnxSimpleLock::RaiseWithHookInfo(TnxErrorCode aCode) {
  const TnxExceptionHookInfo* prev = nxCurrentExceptionHookInfo();
  nxNoteThreadLock(&slExceptionHookInfo);
  EnxServerEngineException e(aCode);
  nxNoteThreadLock(prev);
  throw e;
}

void TnxSimpleLock::CheckNotFailed() {
  if (slFailedPermanent.load())
    throw EnxServerEngineException(DBIERR_INVALIDHNDL, std::string("This session has been marked as permanently failed"));
  // A cancel is looked at before it is taken back: a locked exchange on every call costs more than
  // the read of a record, and a cancel that comes after the look is found by the next one.
  if (slFailed.load() && slFailed.exchange(false))
    throw EnxServerEngineException(DBIERR_NX_TIMEOUT, std::string("Processing cancelled"));
}

void TnxSimpleLock::WaitForTask(std::uint32_t aMe, std::uint32_t aHolder) {
  while (true) {
    // A session serves one thread at a time: a second client thread is refused at once, never
    // made to wait. Only the session's own task is waited for.
    if (aHolder == 0 || slTaskThread.load() != aHolder) RaiseWithHookInfo(DBIERR_REENTERED);
    std::uint32_t remaining = nxThreadTimeoutRemaining();
    if (remaining != 0 && remaining <= 1) RaiseWithHookInfo(DBIERR_LOCKTIMEOUT);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (slFailedPermanent.load())
      throw EnxServerEngineException(DBIERR_INVALIDHNDL, std::string("This session has been marked as permanently failed"));
    aHolder = 0;
    if (slLockingThread.compare_exchange_strong(aHolder, aMe)) return;
  }
}

void TnxSimpleLock::Lock() {
  CheckNotFailed();
  std::uint32_t me = nxGetCurrentThreadId();
  std::uint32_t expected = 0;
  if (!slLockingThread.compare_exchange_strong(expected, me) && expected != me) WaitForTask(me, expected);
  // Only the thread that holds the id changes the depth: a plain increment, no locked one.
  const std::int32_t depth = slLockCount.load(std::memory_order_relaxed) + 1;
  slLockCount.store(depth, std::memory_order_relaxed);
  if (depth > 1) {
    nxNoteThreadLock(&slExceptionHookInfo);
    return;
  }
  EnterTaken();
}

void TnxSimpleLock::LockForTask(const std::atomic<bool>& aGiveUp, const std::function<void()>& aAfterFirstTry) {
  std::uint32_t me = nxGetCurrentThreadId();
  bool marked = false;
  bool tried = false;
  auto afterTry = [&] {
    if (!tried && aAfterFirstTry) aAfterFirstTry();
    tried = true;
  };
  try {
    CheckNotFailed();
    while (true) {
      // The mark comes first: a thread refused by the id must find it (two tasks take turns).
      if (!marked) {
        std::uint32_t none = 0;
        marked = slTaskThread.compare_exchange_strong(none, me);
      }
      if (marked) {
        std::uint32_t expected = 0;
        if (slLockingThread.compare_exchange_strong(expected, me)) break;
      }
      afterTry();
      if (aGiveUp.load()) throw EnxServerEngineException(DBIERR_UPDATEABORT);
      if (slFailedPermanent.load())
        throw EnxServerEngineException(DBIERR_INVALIDHNDL, std::string("This session has been marked as permanently failed"));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  } catch (...) {
    if (marked) slTaskThread.store(0);
    afterTry();
    throw;
  }
  slLockCount.store(slLockCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  try {
    EnterTaken();
  } catch (...) {
    afterTry();
    throw;
  }
  afterTry();
}

void TnxSimpleLock::EnterTaken() {
  // A mark left by work outside any session's call is not this call's.
  nxTakeCallFinal();
  AcquireSpin();
  // Through the storage's hook: without an installed one the thread has no cancel flag.
  slFailedFlag = nxThreadCancelFlagHook();
  if (slFailedFlag) {
    // Under the spin word, as every write of the flag by another thread (Failed): a plain store.
    slFailedOrg = slFailedFlag->load(std::memory_order_relaxed);
    slFailedFlag->store(slFailed.load(), std::memory_order_release);
  }
  slFailedSpinlock.store(0, std::memory_order_release);
  // The session may have failed while this thread was entering: it leaves again before it raises.
  if (slFailedPermanent.load()) {
    LeaveAfterFailedEntry();
    throw EnxServerEngineException(DBIERR_INVALIDHNDL, std::string("This session has been marked as permanently failed"));
  }
  if (slFailed.load() && slFailed.exchange(false)) {
    LeaveAfterFailedEntry();
    throw EnxServerEngineException(DBIERR_NX_TIMEOUT, std::string("Processing cancelled"));
  }
  if (slStats) slStats->assEnter();
  nxNoteThreadLock(&slExceptionHookInfo);
}

void TnxSimpleLock::Unlock(TnxErrorCode& aResult) {
  std::uint32_t me = nxGetCurrentThreadId();
  if (slLockingThread.load() != me) {
    nxNoteThreadLock(&slExceptionHookInfo);
    throw EnxServerEngineException(DBIERR_REENTERED);
  }
  const std::int32_t depth = slLockCount.load(std::memory_order_relaxed) - 1;
  slLockCount.store(depth, std::memory_order_relaxed);
  if (depth > 0) return;
  if (slStats) slStats->assLeave();
  AcquireSpin();
  if (slFailedFlag) slFailedFlag->store(slFailedOrg, std::memory_order_release);
  slFailedFlag = nullptr;
  bool runCleanup = false;
  // A call that did its work for good answers so, however late a cancel came (a commit answered
  // "cancelled" must not be on disk).
  const bool final = nxTakeCallFinal();
  if (slFailedPermanent.load() && !slFailedCleanedup) {
    slFailedCleanedup = true;
    runCleanup = true;
  } else if (slFailed.load() && slFailed.exchange(false)) {
    if (aResult == 0 && !final)
      aResult = EnxBaseException::nxSetMessage(DBIERR_NX_TIMEOUT,
                                               "Processing cancelled. Operation may have partially or fully succeeded");
  }
  if (runCleanup) {
    // The cleanup frees the session's objects while this thread still owns the session, so that
    // no other thread can enter meanwhile.
    try {
      if (slFailedCleanup) slFailedCleanup();
    } catch (...) {
    }
  }
  // This thread holds the spin word and the id, and no other thread writes either while it
  // does (the others only try to swap them from 0): each is given back by a plain store, checked
  // first as the exchanges did. A locked exchange each was a third of a short call's frame.
  bool spinOk = slFailedSpinlock.load(std::memory_order_relaxed) == 1;
  slFailedSpinlock.store(0, std::memory_order_release);
  bool threadOk = slLockingThread.load(std::memory_order_relaxed) == me;
  if (threadOk) slLockingThread.store(0, std::memory_order_release);
  // A task's mark goes only after the id: a thread refused meanwhile still finds it and waits.
  // Only a task's own thread finds its mark here.
  if (slTaskThread.load(std::memory_order_relaxed) == me) slTaskThread.store(0, std::memory_order_release);
  nxNoteThreadLock(nullptr);
  if (!spinOk || !threadOk) throw EnxServerEngineException(DBIERR_REENTERED);
}

void TnxSimpleLock::Failed(bool aPermanent, bool aWait) {
  if (aPermanent) slFailedPermanent.store(true);
  AcquireSpin();
  bool runNow = false;
  if (!slFailed.load() || (aPermanent && !slFailedCleanedup)) {
    slFailed.store(true);
    if (slFailedFlag) slFailedFlag->store(true);
    if (aPermanent && !slFailedCleanedup && slLockCount.load() == 0) {
      slFailedCleanedup = true;
      runNow = true;
    }
  }
  if (runNow) {
    // No call is inside: the cleanup runs here, holding the spin word so that no call can enter.
    try {
      if (slFailedCleanup) slFailedCleanup();
    } catch (...) {
    }
  }
  ReleaseSpin();
  if (aPermanent && aWait) slFailedCleanupDone.Wait(60000);
}

void TnxSimpleLock::SetFailedCleanupDone() { slFailedCleanupDone.Set(); }

// ---- TnxAbstractTimeoutObject -------------------------------------------------------------------------

TnxAbstractTimeoutObject::TnxAbstractTimeoutObject(TnxExtendableServerObject* aParent, std::uint32_t aTimeout,
                                                   Ref<TnxSimpleLock> aLock)
    : TnxExtendableServerObject(aParent), atoTimeout(aTimeout), atoLock(std::move(aLock)) {}

TnxErrorCode TnxAbstractTimeoutObject::atoLocked(const std::function<TnxErrorCode()>& aWork) {
  TnxErrorCode result = 0;
  try {
    TnxSessionLockScope lock(atoLock.get());
    try {
      result = aWork();
    } catch (const std::exception& e) {
      result = asoConvertException(e);
    }
    return lock.Leave(result);
  } catch (const std::exception& e) {
    return asoConvertException(e);
  }
}

TnxErrorCode TnxAbstractTimeoutObject::OptionClear(const std::string& aName) {
  return atoLocked([&] { return TnxExtendableServerObject::OptionClear(aName); });
}
TnxErrorCode TnxAbstractTimeoutObject::OptionSet(const std::string& aName, const std::string& aValue) {
  return atoLocked([&] { return TnxExtendableServerObject::OptionSet(aName, aValue); });
}
TnxErrorCode TnxAbstractTimeoutObject::OptionGet(const std::string& aName, std::string& aValue) {
  return atoLocked([&] { return TnxExtendableServerObject::OptionGet(aName, aValue); });
}
TnxErrorCode TnxAbstractTimeoutObject::OptionGetEffective(const std::string& aName, std::string& aValue) {
  return atoLocked([&] { return TnxExtendableServerObject::OptionGetEffective(aName, aValue); });
}
TnxErrorCode TnxAbstractTimeoutObject::OptionList(TStringList& aList) {
  return atoLocked([&] { return TnxExtendableServerObject::OptionList(aList); });
}
TnxErrorCode TnxAbstractTimeoutObject::OptionListEffective(TStringList& aList) {
  return atoLocked([&] { return TnxExtendableServerObject::OptionListEffective(aList); });
}

TnxErrorCode TnxAbstractTimeoutObject::Close() {
  if (Destroying()) return DBIERR_REENTERED;
  Ref<TnxSimpleLock> lock = atoLock;
  // A dead session's objects are closed without locking.
  if (lock && lock->IsFailedPermanent()) lock = nullptr;
  TnxBaseServerEngine* engine = asoGetServerEngine();
  TnxErrorCode result = 0;
  try {
    if (lock) lock->Lock();
  } catch (const std::exception& e) {
    return engine ? engine->bseConvertException(e, nullptr) : nxConvertException(e);
  }
  try {
    if (lock && dynamic_cast<TnxAbstractSession*>(this)) {
      // The session dies first: its cleanup frees its children when the lock is left.
      lock->Failed(true, false);
      TnxErrorCode dummy = 0;
      lock->Unlock(dummy);
      lock = nullptr;
    }
    Free(this);
  } catch (const std::exception& e) {
    result = engine ? engine->bseConvertException(e, nullptr) : nxConvertException(e);
  }
  if (lock) {
    try {
      lock->Unlock(result);
    } catch (const std::exception& e) {
      if (result == 0) result = engine ? engine->bseConvertException(e, nullptr) : nxConvertException(e);
    }
  }
  return result;
}

void TnxAbstractTimeoutObject::WriteDebugInfo(InxExceptionDataContainer& aContainer) {
  TnxExtendableServerObject::WriteDebugInfo(aContainer);
  aContainer.AddInteger("Timeout", atoTimeout);
}

// ---- TnxAbstractTaskInfo --------------------------------------------------------------------------

TnxAbstractTaskInfo::TnxAbstractTaskInfo(TnxAbstractSession* aSession) : TnxExtendableServerObject(aSession) {
  TnxPadlockGuard g(aSession->asTaskInfosPadlock);
  nxListAppend<TnxAbstractTaskInfo, &TnxAbstractTaskInfo::atiSessionPrev, &TnxAbstractTaskInfo::atiSessionNext>(
      aSession->asTaskInfosHead, aSession->asTaskInfosTail, this);
}

TnxAbstractTaskInfo::~TnxAbstractTaskInfo() {
  if (TnxAbstractSession* s = Session()) {
    TnxPadlockGuard g(s->asTaskInfosPadlock);
    nxListRemove<TnxAbstractTaskInfo, &TnxAbstractTaskInfo::atiSessionPrev, &TnxAbstractTaskInfo::atiSessionNext>(
        s->asTaskInfosHead, s->asTaskInfosTail, this);
  }
}

void TnxAbstractTaskInfo::PrepareDestroy() {
  Cancel();
  TnxExtendableServerObject::PrepareDestroy();
}

TnxHResult TnxAbstractTaskInfo::CreateInstanceFor(const std::string& aName, const TGUID& aClassID, IInterface* aOuter,
                                                  const TGUID& aInterfaceID, Ref<IInterface>& aInterface) {
  std::string head, rest;
  SplitNamePath(aName, head, rest);
  if (nxSameText(head, "<TaskInfo>")) return CreateInstanceFor(rest, aClassID, aOuter, aInterfaceID, aInterface);
  return TnxExtendableServerObject::CreateInstanceFor(aName, aClassID, aOuter, aInterfaceID, aInterface);
}

void TnxAbstractTaskInfo::WriteDebugInfo(InxExceptionDataContainer& aContainer) {
  TnxExtendableServerObject::WriteDebugInfo(aContainer);
  aContainer.AddObject("Session", static_cast<TnxObject*>(Session()), false);
}

}  // namespace korvi
