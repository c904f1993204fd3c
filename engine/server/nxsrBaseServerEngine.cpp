#include "engine/server/nxsrBaseServerEngine.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>

#include "engine/base/nxllConvertException.h"
#include "engine/base/nxllUtils.h"

namespace korvi {

// ---- Session statistics ---------------------------------------------------------------------------

namespace {
struct TStatsRegistry {
  std::mutex Lock;
  TnxSessionStats* Head = nullptr;
  std::int32_t NextNumber = 0;
  // The statistics outlive their sessions: the process keeps them until it ends.
  std::vector<std::unique_ptr<TnxSessionStats>> Owned;
};
TStatsRegistry& StatsRegistry() {
  static TStatsRegistry r;
  return r;
}
thread_local TnxSessionStats* tlCurrentStats = nullptr;

std::int64_t MonotonicNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
// The CPU time of the calling thread, standing for its cycle count.
std::int64_t ThreadCpuNanos() {
  timespec ts{};
  if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) return 0;
  return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
}  // namespace

TnxSessionStats::TnxSessionStats(const std::string& aUserName, const std::string& aConnectedFrom)
    : assStarted(Now()), assUserName(aUserName), assConnectedFrom(aConnectedFrom) {}

TnxSessionStats::~TnxSessionStats() = default;

TnxSessionStats* TnxSessionStats::Create(const std::string& aUserName, const std::string& aConnectedFrom) {
  std::unique_ptr<TnxSessionStats> s(new TnxSessionStats(aUserName, aConnectedFrom));
  TStatsRegistry& r = StatsRegistry();
  std::lock_guard<std::mutex> g(r.Lock);
  s->assSessionNumber = r.NextNumber++;
  s->assNext = r.Head;
  r.Head = s.get();
  r.Owned.push_back(std::move(s));
  return r.Head;
}

TnxSessionStats* TnxSessionStats::Head() {
  TStatsRegistry& r = StatsRegistry();
  std::lock_guard<std::mutex> g(r.Lock);
  return r.Head;
}

TnxSessionStats* TnxSessionStats::Current() { return tlCurrentStats; }

void TnxSessionStats::Count(TnxSessionStatsCounter aCounter, std::int64_t aCount) {
  TnxSessionStats* s = tlCurrentStats;
  if (!s) return;
  TnxPadlockGuard g(s->assLock);
  s->assCounters[aCounter] += aCount;
}

void TnxSessionStats::assEnter() {
  if (assClosed != 0) return;
  TnxPadlockGuard g(assLock);
  assCurrentThread = nxGetCurrentThreadId();
  assEnterThreadCycle = ThreadCpuNanos();
  assEnterTime = MonotonicNanos();
  assCounters[sscCalls] += 1;
  tlCurrentStats = this;
}

void TnxSessionStats::LeaveLocked() {
  if (assCurrentThread == 0) return;
  assCounters[sscTime] += MonotonicNanos() - assEnterTime;
  assCounters[sscCycles] += ThreadCpuNanos() - assEnterThreadCycle;
  assEnterTime = 0;
  assEnterThreadCycle = 0;
  assCurrentThread = 0;
}

void TnxSessionStats::assLeave() {
  if (tlCurrentStats == this) tlCurrentStats = nullptr;
  if (assClosed != 0) return;
  TnxPadlockGuard g(assLock);
  LeaveLocked();
}

void TnxSessionStats::assClose() {
  if (tlCurrentStats == this) tlCurrentStats = nullptr;
  if (assClosed != 0) return;
  TnxPadlockGuard g(assLock);
  LeaveLocked();
  assClosed = Now();
}

TnxSessionStatsCounters TnxSessionStats::Update() {
  TnxPadlockGuard g(assLock);
  if (assCurrentThread != 0) {
    // A call is open: what it used so far counts, and its measurement starts again.
    std::int64_t now = MonotonicNanos(), cpu = ThreadCpuNanos();
    assCounters[sscTime] += now - assEnterTime;
    assEnterTime = now;
    if (assCurrentThread == nxGetCurrentThreadId()) {
      assCounters[sscCycles] += cpu - assEnterThreadCycle;
      assEnterThreadCycle = cpu;
    }
  }
  assExtClosed = assClosed;
  TnxSessionStatsCounters copy = assCounters;
  copy[sscTime] = assCounters[sscTime] / 1000000;
  return copy;
}

// ---- Extenders ----------------------------------------------------------------------------------------

TnxBaseEngineExtender::TnxBaseEngineExtender(TnxBaseEngineMonitor* aMonitor,
                                             TnxExtendableServerObject* aExtendableObject, TnxEngineActions aActions)
    : beeMonitor(aMonitor), beeExtendableObject(aExtendableObject), beeActions(aActions) {
  if (beeActions.Empty())
    for (int a = 0; a < nxEngineActionCount; ++a) beeActions.Include(static_cast<TnxEngineAction>(a));
  if (beeMonitor) beeMonitor->bemAddExtender(this);
  if (beeExtendableObject) beeExtendableObject->esoAttachExtender(this);
}

TnxBaseEngineExtender::~TnxBaseEngineExtender() {
  if (beeExtendableObject) beeExtendableObject->esoDetachExtender(this);
  if (beeMonitor) beeMonitor->bemRemoveExtender(this);
}

void TnxBaseEngineExtender::WriteDebugInfo(InxExceptionDataContainer& aContainer) {
  TnxLifetimeTrackedPersistent::WriteDebugInfo(aContainer);
  aContainer.AddObject("Monitor", static_cast<TnxObject*>(beeMonitor), false);
  aContainer.AddObject("ExtendableObject", static_cast<TnxObject*>(beeExtendableObject), false);
}

// ---- The abstract engine ------------------------------------------------------------------------------

TnxBaseServerEngine::TnxBaseServerEngine(TnxComponent* aOwner) : TnxStateComponent(aOwner) {}

TnxBaseServerEngine::~TnxBaseServerEngine() = default;

TnxErrorCode TnxBaseServerEngine::SessionOpen(TnxAbstractSession*& aSession, const std::string& aUserName,
                                              const std::string& aPassword, const std::string& aConnectedFrom,
                                              std::uint32_t aTimeout) {
  return SessionOpenEx(aSession, aUserName, aPassword, aConnectedFrom, aTimeout, nxServerVersion);
}

TnxErrorCode TnxBaseServerEngine::bseConvertException(const std::exception& aException,
                                                      TnxAbstractServerObject* aObject) {
  std::uint32_t version = aObject ? aObject->MinVersion() : nxServerVersion;
  return nxConvertException(aException, EventLogEnabled() ? EventLog() : nullptr, nullptr, version);
}

void TnxBaseServerEngine::bseExtendableObjectCreated(TnxExtendableServerObject* aObject) {
  bseMonitorsPortal.BeginRead();
  try {
    for (TnxBaseEngineMonitor* m : bseMonitors)
      if (m->State() == nxsStarted) m->ExtendableObjectCreated(aObject);
  } catch (...) {
    bseMonitorsPortal.EndRead();
    throw;
  }
  bseMonitorsPortal.EndRead();
}

void TnxBaseServerEngine::bseExtendableObjectDestroyed(TnxExtendableServerObject* aObject) {
  bseMonitorsPortal.BeginRead();
  try {
    for (TnxBaseEngineMonitor* m : bseMonitors)
      if (m->State() == nxsStarted) m->ExtendableObjectDestroyed(aObject);
  } catch (...) {
    bseMonitorsPortal.EndRead();
    throw;
  }
  bseMonitorsPortal.EndRead();
}

TnxHResult TnxBaseServerEngine::bseCreateInstanceFor(TnxAbstractSession* aSession, const std::string& aName,
                                                     const TGUID& aClassID, IInterface* aOuter,
                                                     const TGUID& aInterfaceID, Ref<IInterface>& aInterface) {
  aInterface = nullptr;
  if (nxSameText(aName, "<ServerEngine>")) return nxcCreateInstance(aSession, aClassID, aOuter, aInterface);
  std::unique_ptr<TnxIterationList> deps = IterateDependents();
  for (int i = 0; deps && i < deps->Count(); ++i) {
    TnxComponent* c = deps->Items(i);
    if (c == this) continue;
    if (!aName.empty() && !nxSameText(c->Name(), aName)) continue;
    TnxHResult r = c->nxcCreateInstance(aSession, aClassID, aOuter, aInterface);
    if (r == nxS_OK || r == nxS_FALSE) return r;
  }
  return nxE_NOINTERFACE;
}

void TnxBaseServerEngine::GetStatsCaptions(std::vector<std::string>& aList) {
  TnxStateComponent::GetStatsCaptions(aList);
  for (const char* c : {"Sessions", "Databases", "Transaction Contexts", "Cursors", "Statements"}) aList.push_back(c);
}

void TnxBaseServerEngine::GetStatsValues(std::vector<std::string>& aList) {
  TnxStateComponent::GetStatsValues(aList);
  for (std::int32_t v : {SessionCount(), DatabaseCount(), TransContextCount(), CursorCount(), StatementCount()})
    aList.push_back(nxFormatCount(v));
}

void TnxBaseServerEngine::WriteComponentInfo(InxExceptionDataContainer& aContainer, bool aFlag) {
  TnxStateComponent::WriteComponentInfo(aContainer, aFlag);
  if (!aFlag) return;
  TnxPadlockGuard g(bseSessionsPadlock);
  int i = 0;
  for (TnxAbstractSession* s = bseSessionsHead; s; s = s->asServerEngineNext, ++i)
    aContainer.AddObject("Sessions.[" + std::to_string(i) + "]", static_cast<TnxObject*>(s), aFlag);
}

void TnxBaseServerEngine::nxcAddDependent(TnxComponent* aComponent) {
  TnxStateComponent::nxcAddDependent(aComponent);
  if (auto* m = dynamic_cast<TnxBaseEngineMonitor*>(aComponent)) {
    bseMonitorsPortal.BeginWrite();
    if (std::find(bseMonitors.begin(), bseMonitors.end(), m) == bseMonitors.end()) bseMonitors.push_back(m);
    bseMonitorsPortal.EndWrite();
  }
}

void TnxBaseServerEngine::nxcRemoveDependent(TnxComponent* aComponent) {
  if (auto* m = dynamic_cast<TnxBaseEngineMonitor*>(aComponent)) {
    bseMonitorsPortal.BeginWrite();
    bseMonitors.erase(std::remove(bseMonitors.begin(), bseMonitors.end(), m), bseMonitors.end());
    bseMonitorsPortal.EndWrite();
  }
  TnxStateComponent::nxcRemoveDependent(aComponent);
}

void TnxBaseServerEngine::scStop() {
  TnxStateComponent::scStop();
  while (true) {
    TnxAbstractSession* s;
    {
      TnxPadlockGuard g(bseSessionsPadlock);
      s = bseSessionsTail;
    }
    if (!s) break;
    try {
      TnxAbstractServerObject::Free(s);
    } catch (...) {
    }
  }
}

void TnxBaseServerEngine::bseAddSession(TnxAbstractSession* aSession) {
  TnxPadlockGuard g(bseSessionsPadlock);
  nxListAppend<TnxAbstractSession, &TnxAbstractSession::asServerEnginePrev, &TnxAbstractSession::asServerEngineNext>(
      bseSessionsHead, bseSessionsTail, aSession);
}

bool TnxBaseServerEngine::bseRemoveSession(TnxAbstractSession* aSession) {
  TnxPadlockGuard g(bseSessionsPadlock);
  nxListRemove<TnxAbstractSession, &TnxAbstractSession::asServerEnginePrev, &TnxAbstractSession::asServerEngineNext>(
      bseSessionsHead, bseSessionsTail, aSession);
  return bseSessionsHead == nullptr;
}

// ---- Monitors ---------------------------------------------------------------------------------------------

TnxBaseEngineMonitor::TnxBaseEngineMonitor(TnxComponent* aOwner) : TnxStateComponent(aOwner) {}

TnxBaseEngineMonitor::~TnxBaseEngineMonitor() {
  try {
    SetActive(false);
  } catch (...) {
  }
  // Extenders that are left go now (each unlinks itself from its object too).
  while (bemExtendersHead) {
    TnxBaseEngineExtender* e = bemExtendersHead;
    delete e;
    if (bemExtendersHead == e) bemRemoveExtender(e);
  }
  if (bemServerEngine) nxcUnlinkMutually(bemServerEngine);
}

void TnxBaseEngineMonitor::PutServerEngine(TnxBaseServerEngine* aValue) {
  if (aValue == bemServerEngine) return;
  scCheckInactive();
  if (bemServerEngine) nxcUnlinkMutually(bemServerEngine);
  bemServerEngine = aValue;
  if (bemServerEngine) nxcLinkMutually(bemServerEngine);
}

void TnxBaseEngineMonitor::nxcNotify(TnxComponent* aSender, TnxNotifyOp aOp, void* aData) {
  TnxStateComponent::nxcNotify(aSender, aOp, aData);
  if (aOp == nxnDestroying && aSender == bemServerEngine) bemServerEngine = nullptr;
}

bool TnxBaseEngineMonitor::scDependsOn(TnxComponent* aComponent) {
  return (bemServerEngine && aComponent == bemServerEngine) || TnxStateComponent::scDependsOn(aComponent);
}

void TnxBaseEngineMonitor::scFollowState(TnxStateComponent* aComponent, bool aBefore, TnxState aNewState,
                                         TnxState aOldState) {
  TnxStateComponent::scFollowState(aComponent, aBefore, aNewState, aOldState);
  if (aComponent != bemServerEngine) return;
  if (!aBefore && aOldState == nxsStopped && aNewState == nxsStarted) bemServerEngineStarted();
  if (aBefore && aOldState == nxsStarted && aNewState == nxsStopped) bemServerEngineStopping();
}

void TnxBaseEngineMonitor::scStop() {
  TnxStateComponent::scStop();
  while (true) {
    TnxBaseEngineExtender* e;
    {
      TnxPadlockGuard g(bemExtendersLock);
      e = bemExtendersHead;
    }
    if (!e) break;
    delete e;
  }
}

void TnxBaseEngineMonitor::bemAddExtender(TnxBaseEngineExtender* aExtender) {
  TnxPadlockGuard g(bemExtendersLock);
  nxListAppend<TnxBaseEngineExtender, &TnxBaseEngineExtender::beeMonitorPrev, &TnxBaseEngineExtender::beeMonitorNext>(
      bemExtendersHead, bemExtendersTail, aExtender);
}

void TnxBaseEngineMonitor::bemRemoveExtender(TnxBaseEngineExtender* aExtender) {
  TnxPadlockGuard g(bemExtendersLock);
  nxListRemove<TnxBaseEngineExtender, &TnxBaseEngineExtender::beeMonitorPrev, &TnxBaseEngineExtender::beeMonitorNext>(
      bemExtendersHead, bemExtendersTail, aExtender);
}

std::int32_t TnxBaseEngineMonitor::ExtenderCount() {
  TnxPadlockGuard g(bemExtendersLock);
  std::int32_t n = 0;
  for (TnxBaseEngineExtender* e = bemExtendersHead; e; e = e->beeMonitorNext) ++n;
  return n;
}

}  // namespace korvi
