#include "engine/base/nxllSync.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace korvi {

std::uint64_t nxTickCount64() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::uint32_t nxGetTickCount() { return static_cast<std::uint32_t>(nxTickCount64()); }

std::uint32_t nxGetCurrentThreadId() {
  thread_local std::uint32_t id = static_cast<std::uint32_t>(::syscall(SYS_gettid));
  return id;
}

// ---- TnxOSEvent ---------------------------------------------------------------------------------

void TnxOSEvent::Set() {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FSignaled = true;
  }
  if (FManual)
    FCond.notify_all();
  else
    FCond.notify_one();
}

void TnxOSEvent::Reset() {
  std::lock_guard<std::mutex> lock(FLock);
  FSignaled = false;
}

bool TnxOSEvent::IsSet() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FSignaled;
}

TnxWaitResult TnxOSEvent::Wait(std::uint32_t aTimeOut) {
  std::unique_lock<std::mutex> lock(FLock);
  if (aTimeOut == nxInfinite) {
    FCond.wait(lock, [this] { return FSignaled; });
  } else if (!FCond.wait_for(lock, std::chrono::milliseconds(aTimeOut), [this] { return FSignaled; })) {
    return TnxWaitResult::nxwrTimeout;
  }
  if (!FManual) FSignaled = false;
  return TnxWaitResult::nxwrSignaled;
}

bool TnxSemaphore::Release() {
  {
    std::lock_guard<std::mutex> lock(FLock);
    if (FCount >= FMax) return false;
    ++FCount;
  }
  FCond.notify_one();
  return true;
}

TnxWaitResult TnxSemaphore::Wait(std::uint32_t aTimeOut) {
  std::unique_lock<std::mutex> lock(FLock);
  auto ready = [this] { return FCount > 0; };
  if (aTimeOut == nxInfinite)
    FCond.wait(lock, ready);
  else if (!FCond.wait_for(lock, std::chrono::milliseconds(aTimeOut), ready))
    return TnxWaitResult::nxwrTimeout;
  --FCount;
  return TnxWaitResult::nxwrSignaled;
}

// ---- TnxThreadStates ----------------------------------------------------------------------------

int TnxThreadStates::Bucket(std::uint32_t aThreadID) {
  return static_cast<int>(((aThreadID & 0xFF) ^ ((aThreadID >> 8) & 0xFF) ^ ((aThreadID >> 16) & 0xFF) ^
                           ((aThreadID >> 24) & 0xFF)) & 15);
}

TnxThreadStates::~TnxThreadStates() {
  for (auto& head : FBuckets) {
    TnxThreadState* s = head.load();
    while (s) {
      TnxThreadState* next = s->tsNext.load();
      delete s;
      s = next;
    }
  }
}

TnxThreadState* TnxThreadStates::Find(std::uint32_t aThreadID) const {
  for (TnxThreadState* s = FBuckets[Bucket(aThreadID)].load(); s; s = s->tsNext.load())
    if (s->tsID.load() == aThreadID) return s;
  return nullptr;
}

void TnxThreadStates::Acquire(std::uint32_t aThreadID, TnxThreadState*& aThreadState) {
  auto& head = FBuckets[Bucket(aThreadID)];
  if (TnxThreadState* s = Find(aThreadID)) {
    aThreadState = s;
    return;
  }
  for (TnxThreadState* s = head.load(); s; s = s->tsNext.load()) {
    std::int32_t expected = 0;
    if (s->tsInUse.compare_exchange_strong(expected, -1)) {
      s->tsCount = 0;
      s->tsID.store(aThreadID);
      aThreadState = s;
      return;
    }
  }
  auto* n = new TnxThreadState;
  n->tsInUse.store(-1);
  TnxThreadState* old = head.load();
  do {
    n->tsNext.store(old);
  } while (!head.compare_exchange_weak(old, n));
  n->tsID.store(aThreadID);
  aThreadState = n;
}

void TnxThreadStates::Release(TnxThreadState* aThreadState) {
  aThreadState->tsCount = 0;
  aThreadState->tsID.store(0);
  aThreadState->tsInUse.store(0);
}

// ---- Portal -------------------------------------------------------------------------------------

TnxInternalReadWritePortal::TnxInternalReadWritePortal() = default;

TnxInternalReadWritePortal::~TnxInternalReadWritePortal() {
  // Waits until every reader and writer has left.
  BeginWrite();
}

void TnxInternalReadWritePortal::BeginRead() {
  std::uint32_t tid = nxGetCurrentThreadId();
  TnxThreadState* ts;
  rwpThreadStates.Acquire(tid, ts);
  ++ts->tsCount;
  if (rwpWriterID.load() == tid || ts->tsCount >= 2) return;
  rwpReadEvent.Wait(nxInfinite);
  for (;;) {
    if (rwpPortal.fetch_sub(1) - 1 > 0) return;
    if (rwpPortal.fetch_add(1) + 1 == 65535) rwpWriteEvent.Set();
    std::this_thread::yield();
    rwpReadEvent.Wait(nxInfinite);
  }
}

void TnxInternalReadWritePortal::EndRead() {
  std::uint32_t tid = nxGetCurrentThreadId();
  TnxThreadState* ts = rwpThreadStates.Find(tid);
  if (!ts || ts->tsCount <= 0) return;  // not reading: nothing to leave
  if (--ts->tsCount > 0) return;
  rwpThreadStates.Release(ts);
  if (rwpWriterID.load() == tid) return;
  std::int32_t r = rwpPortal.fetch_add(1) + 1;
  if (r == 65535 || (r <= 0 && r % 65535 == 0)) rwpWriteEvent.Set();
}

bool TnxInternalReadWritePortal::BeginWrite() {
  std::uint32_t tid = nxGetCurrentThreadId();
  if (rwpWriterID.load() == tid) {
    ++rwpWriterCount;
    return true;
  }
  rwpReadEvent.Reset();
  std::uint32_t generation = rwpGeneration.load();
  TnxThreadState* ts;
  rwpThreadStates.Acquire(tid, ts);
  bool reading = ts->tsCount > 0;
  if (reading) rwpPortal.fetch_add(1);
  for (;;) {
    if (rwpPortal.fetch_add(-65535) == 65535) break;
    std::int32_t beforeUndo = rwpPortal.fetch_add(65535);
    if (beforeUndo != 0) rwpWriteEvent.Wait(nxInfinite);
  }
  rwpReadEvent.Reset();
  if (reading) rwpPortal.fetch_sub(1);
  rwpWriterID.store(tid);
  std::uint32_t now = rwpGeneration.fetch_add(1) + 1;
  ++rwpWriterCount;
  return now - generation == 1;
}

void TnxInternalReadWritePortal::EndWrite() {
  std::uint32_t tid = nxGetCurrentThreadId();
  if (rwpWriterID.load() != tid || rwpWriterCount == 0) return;
  if (--rwpWriterCount > 0) return;
  rwpWriterID.store(0);
  rwpPortal.fetch_add(65535);
  rwpWriteEvent.Set();
  rwpReadEvent.Set();
  TnxThreadState* ts = rwpThreadStates.Find(tid);
  if (ts && ts->tsCount <= 0) rwpThreadStates.Release(ts);
}

void TnxInternalReadWritePortal::CreateAndRead(std::atomic<TnxInternalReadWritePortal*>& aPortal) {
  TnxInternalReadWritePortal* p = aPortal.load();
  if (!p) {
    auto* n = new TnxInternalReadWritePortal;
    n->BeginRead();
    TnxInternalReadWritePortal* expected = nullptr;
    if (aPortal.compare_exchange_strong(expected, n)) return;
    n->EndRead();
    delete n;
    p = expected;
  }
  p->BeginRead();
}

void TnxInternalReadWritePortal::CreateAndWrite(std::atomic<TnxInternalReadWritePortal*>& aPortal) {
  TnxInternalReadWritePortal* p = aPortal.load();
  if (!p) {
    auto* n = new TnxInternalReadWritePortal;
    n->BeginWrite();
    TnxInternalReadWritePortal* expected = nullptr;
    if (aPortal.compare_exchange_strong(expected, n)) return;
    n->EndWrite();
    delete n;
    p = expected;
  }
  p->BeginWrite();
}

// ---- Padlock ------------------------------------------------------------------------------------

void TnxPadlock::LockSlow() {
  std::uint32_t c = 0;
  if (FFastLock) {
    for (int i = 0; i < 4000; ++i) {
      if (plState.load(std::memory_order_relaxed) == 0) {
        c = 0;
        if (plState.compare_exchange_weak(c, 1, std::memory_order_acquire)) return;
      }
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
  }
  // Marked as waited for before sleeping, so that the holder's Unlock wakes a sleeper; whoever
  // takes it this way keeps the mark, since another thread may still be asleep.
  c = plState.exchange(2, std::memory_order_acquire);
  while (c != 0) {
    plState.wait(2, std::memory_order_relaxed);
    c = plState.exchange(2, std::memory_order_acquire);
  }
}

void TnxPadlock::CreateAndLock(std::atomic<TnxPadlock*>& aPadlock, bool aFastLock) {
  TnxPadlock* p = aPadlock.load();
  if (!p) {
    auto* n = new TnxPadlock(aFastLock);
    TnxPadlock* expected = nullptr;
    if (aPadlock.compare_exchange_strong(expected, n))
      p = n;
    else {
      delete n;
      p = expected;
    }
  }
  p->Lock();
}

// ---- Lock-free stack ----------------------------------------------------------------------------

TnxThreadSafeStack::~TnxThreadSafeStack() {
  std::uint32_t n = FPageCount.load();
  for (std::uint32_t i = 0; i < n; ++i) delete[] FPages[i].load();
}

TnxThreadSafeStack::Node* TnxThreadSafeStack::NodeAt(std::uint32_t aIndex) const {
  std::uint32_t i = aIndex - 1;
  return &FPages[i / NodesPerPage].load(std::memory_order_acquire)[i % NodesPerPage];
}

void TnxThreadSafeStack::PushNode(std::atomic<std::uint64_t>& aHead, std::uint32_t aIndex) {
  Node* n = NodeAt(aIndex);
  std::uint64_t old = aHead.load();
  std::uint64_t next;
  do {
    n->Next.store(static_cast<std::uint32_t>(old));
    next = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(old >> 32) + 1) << 32) | aIndex;
  } while (!aHead.compare_exchange_weak(old, next));
}

std::uint32_t TnxThreadSafeStack::PopNode(std::atomic<std::uint64_t>& aHead) {
  std::uint64_t old = aHead.load();
  for (;;) {
    std::uint32_t index = static_cast<std::uint32_t>(old);
    if (index == 0) return 0;
    std::uint32_t follower = NodeAt(index)->Next.load();
    std::uint64_t next = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(old >> 32) + 1) << 32) | follower;
    if (aHead.compare_exchange_weak(old, next)) return index;
  }
}

void TnxThreadSafeStack::AddPage() {
  std::lock_guard<std::mutex> lock(FPageLock);
  if (static_cast<std::uint32_t>(tssFreeHead.load()) != 0) return;  // another thread added one
  std::uint32_t page = FPageCount.load();
  if (page >= MaxPages) throw EOutOfMemory("TnxThreadSafeStack: too many entries");
  FPages[page].store(new Node[NodesPerPage], std::memory_order_release);
  FPageCount.store(page + 1);
  for (std::uint32_t i = 0; i < NodesPerPage; ++i) PushNode(tssFreeHead, page * NodesPerPage + i + 1);
}

void TnxThreadSafeStack::Push(void* p) {
  std::uint32_t index = PopNode(tssFreeHead);
  while (index == 0) {
    AddPage();
    index = PopNode(tssFreeHead);
  }
  NodeAt(index)->Data = p;
  PushNode(tssStackHead, index);
  tssCount.fetch_add(1);
}

void* TnxThreadSafeStack::Pop() {
  std::uint32_t index = PopNode(tssStackHead);
  if (index == 0) return nullptr;
  void* data = NodeAt(index)->Data;
  PushNode(tssFreeHead, index);
  tssCount.fetch_sub(1);
  return data;
}

// ---- Event pool and events ----------------------------------------------------------------------

TnxEventPool::TnxEventPool(int aInitialCount, int aRetainCount) : epRetainCount(aRetainCount) {
  for (int i = 0; i < aInitialCount; ++i) epList.Push(new TnxOSEvent(false));
}

TnxEventPool::~TnxEventPool() { FlushTo(0); }

TnxOSEvent* TnxEventPool::Get() {
  if (auto* e = static_cast<TnxOSEvent*>(epList.Pop())) return e;
  return new TnxOSEvent(false);
}

void TnxEventPool::Put(TnxOSEvent* aHandle) {
  if (aHandle) epList.Push(aHandle);
}

void TnxEventPool::Flush() { FlushTo(epRetainCount); }

void TnxEventPool::FlushTo(std::int32_t aKeep) {
  while (epList.Count() > aKeep) {
    auto* e = static_cast<TnxOSEvent*>(epList.Pop());
    if (!e) break;
    delete e;
  }
}

TnxEventPool& nxEventPool() {
  static TnxEventPool pool(250, 2500);
  return pool;
}

TnxEvent::TnxEvent() : nxeEvent(nxEventPool().Get()) { nxeEvent->Reset(); }

TnxEvent::~TnxEvent() { nxEventPool().Put(nxeEvent); }

TnxWaitResult TnxEvent::WaitForQuietly(std::uint32_t aTimeOut) {
  return nxeEvent->Wait(aTimeOut == 0 ? nxInfinite : aTimeOut);
}

void TnxEvent::WaitFor(std::uint32_t aTimeOut) {
  switch (WaitForQuietly(aTimeOut)) {
    case TnxWaitResult::nxwrSignaled:
      return;
    case TnxWaitResult::nxwrTimeout:
      throw EnxSyncException(DBIERR_NX_TIMEOUT);
    default:
      throw nxCreateOSError<EnxSyncException>(DBIERR_OSUNKNOWN, "calling WaitForSingleObject");
  }
}

void TnxEvent::SignalEvent() { nxeEvent->Set(); }

namespace {

// Never destroyed: an event object may be given back to the cache while the process ends, and
// the events it holds stay reachable to the end.
TnxThreadSafeStack& ManualEventCache() {
  static TnxThreadSafeStack* cache = new TnxThreadSafeStack;
  return *cache;
}

class TnxManualEvent : public InxManualEvent {
public:
  explicit TnxManualEvent(TnxOSEvent* aEvent) : meEvent(aEvent) {}
  ~TnxManualEvent() override {
    // Back to the cache while it has room; otherwise the event goes.
    if (ManualEventCache().Count() < nxManualEventCacheDepth)
      ManualEventCache().Push(meEvent);
    else
      delete meEvent;
  }
  void SignalEvent() override { meEvent->Set(); }
  void WaitFor() override {
    Ref<InxManualEvent> keep(this);  // the object stays for the whole wait
    meEvent->Wait(nxInfinite);
  }
  TnxOSEvent* EventHandle() override { return meEvent; }

private:
  TnxOSEvent* meEvent;
};

}  // namespace

Ref<InxManualEvent> nxAcquireManualEvent() {
  auto* e = static_cast<TnxOSEvent*>(ManualEventCache().Pop());
  if (e)
    e->Reset();
  else
    e = new TnxOSEvent(true);
  return Ref<InxManualEvent>(new TnxManualEvent(e));
}

int nxManualEventCacheCount() { return ManualEventCache().Count(); }

// ---- Per-thread transport callback --------------------------------------------------------------

namespace {
thread_local TnxThreadCallback tlCallback = nullptr;
thread_local void* tlTransport = nullptr;
}  // namespace

void nxSetThreadTransportContext(TnxThreadCallback aCode, void* aTransport) {
  tlCallback = aCode;
  tlTransport = aTransport;
}

void nxClearThreadTransportContext() {
  tlCallback = nullptr;
  tlTransport = nullptr;
}

std::int32_t nxCallThreadCallback() {
  if (tlCallback && tlTransport) return tlCallback(tlTransport);
  return 0;
}

}  // namespace korvi
