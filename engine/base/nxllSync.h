#pragma once
// Locking and signalling tools of the engine: the re-entrant multi-reader/single-writer portal,
// the padlock, waitable events with a pool behind them, a lock-free stack, cached manual-reset
// events, a 64-bit monotonic clock and the per-thread transport callback.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "engine/base/nxllException.h"
#include "rtl/Interfaces.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxSyncException, EnxBaseException)

// Milliseconds of a 64-bit monotonic clock; never wraps.
std::uint64_t nxTickCount64();
// The low 32 bits of the same clock, for stored or compared 32-bit tick counts.
std::uint32_t nxGetTickCount();
// The kernel's id of the calling thread (never 0).
std::uint32_t nxGetCurrentThreadId();

constexpr std::uint32_t nxInfinite = 0xFFFFFFFFu;

enum class TnxWaitResult { nxwrSignaled, nxwrTimeout, nxwrFailed };

// An operating-system-like event: auto-reset (a wait consumes the signal) or manual-reset.
class TnxOSEvent {
public:
  explicit TnxOSEvent(bool aManualReset, bool aInitialState = false)
      : FManual(aManualReset), FSignaled(aInitialState) {}
  void Set();
  void Reset();
  // aTimeOut in milliseconds; nxInfinite waits without limit.
  TnxWaitResult Wait(std::uint32_t aTimeOut);
  bool IsSet() const;

private:
  mutable std::mutex FLock;
  std::condition_variable FCond;
  bool FManual;
  bool FSignaled;
};

// A counting semaphore with a maximum count.
class TnxSemaphore {
public:
  TnxSemaphore(int aInitial, int aMaximum) : FCount(aInitial), FMax(aMaximum) {}
  bool Release();  // false when the count is at its maximum
  TnxWaitResult Wait(std::uint32_t aTimeOut);

private:
  std::mutex FLock;
  std::condition_variable FCond;
  int FCount;
  int FMax;
};

// ---- Portal -------------------------------------------------------------------------------------

struct TnxThreadState {
  std::atomic<TnxThreadState*> tsNext{nullptr};
  std::atomic<std::int32_t> tsInUse{0};
  std::int32_t tsCount = 0;
  std::atomic<std::uint32_t> tsID{0};
};

class TnxThreadStates {
public:
  TnxThreadStates() = default;
  ~TnxThreadStates();
  TnxThreadStates(const TnxThreadStates&) = delete;
  TnxThreadStates& operator=(const TnxThreadStates&) = delete;
  void Acquire(std::uint32_t aThreadID, TnxThreadState*& aThreadState);
  void Release(TnxThreadState* aThreadState);
  // The record of a thread, or nullptr when it has none.
  TnxThreadState* Find(std::uint32_t aThreadID) const;
  static int Bucket(std::uint32_t aThreadID);

private:
  std::atomic<TnxThreadState*> FBuckets[16] = {};
};

class TnxInternalReadWritePortal {
public:
  TnxInternalReadWritePortal();
  ~TnxInternalReadWritePortal();
  TnxInternalReadWritePortal(const TnxInternalReadWritePortal&) = delete;
  TnxInternalReadWritePortal& operator=(const TnxInternalReadWritePortal&) = delete;

  void BeginRead();
  void EndRead();
  bool BeginWrite();
  void EndWrite();

  static void CreateAndRead(std::atomic<TnxInternalReadWritePortal*>& aPortal);
  static void CreateAndWrite(std::atomic<TnxInternalReadWritePortal*>& aPortal);

  std::int32_t PortalValue() const { return rwpPortal.load(); }
  std::uint32_t Generation() const { return rwpGeneration.load(); }

private:
  std::atomic<std::int32_t> rwpPortal{65535};
  TnxThreadStates rwpThreadStates;
  TnxOSEvent rwpReadEvent{true, true};
  TnxOSEvent rwpWriteEvent{false, false};
  std::atomic<std::uint32_t> rwpWriterID{0};
  std::uint32_t rwpWriterCount = 0;
  std::atomic<std::uint32_t> rwpGeneration{0};
};

// ---- Padlock ------------------------------------------------------------------------------------

// A lock the thread that holds it may take again (it is free when each Lock and successful
// TryLock has had its Unlock). The engine takes padlocks some forty times for each record it
// changes, nearly always uncontended: taking and giving back a free padlock is one atomic
// exchange each and no call, a taken one is waited for in the kernel; a fast padlock first
// spins a while, for locks held only for a few steps.
class TnxPadlock {
public:
  explicit TnxPadlock(bool aFastLock = false) : FFastLock(aFastLock) {}
  TnxPadlock(const TnxPadlock&) = delete;
  TnxPadlock& operator=(const TnxPadlock&) = delete;
  // Takes the padlock, waiting while another thread holds it.
  void Lock() {
    if (TryLock()) return;
    LockSlow();
    plOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    plDepth = 1;
  }
  // Gives back one taking; the last one frees the padlock and wakes a waiter.
  void Unlock() {
    if (--plDepth > 0) return;
    plOwner.store(std::thread::id(), std::memory_order_relaxed);
    if (plState.exchange(0, std::memory_order_release) == 2) plState.notify_one();
  }
  // Takes the padlock when it is free or already the caller's; false without waiting otherwise.
  bool TryLock() {
    const std::thread::id self = std::this_thread::get_id();
    if (plOwner.load(std::memory_order_relaxed) == self) {
      ++plDepth;
      return true;
    }
    std::uint32_t free = 0;
    if (!plState.compare_exchange_strong(free, 1, std::memory_order_acquire)) return false;
    plOwner.store(self, std::memory_order_relaxed);
    plDepth = 1;
    return true;
  }
  static void CreateAndLock(std::atomic<TnxPadlock*>& aPadlock, bool aFastLock);

private:
  void LockSlow();
  // 0 free, 1 held, 2 held with a thread that may be waiting.
  std::atomic<std::uint32_t> plState{0};
  // The holder: read by other threads only to learn that they are not it.
  std::atomic<std::thread::id> plOwner{};
  std::uint32_t plDepth = 0;  // the holder's takings
  bool FFastLock;
};

// Holds a padlock for a scope.
class TnxPadlockGuard {
public:
  explicit TnxPadlockGuard(TnxPadlock& aLock) : FLock(aLock) { FLock.Lock(); }
  ~TnxPadlockGuard() { FLock.Unlock(); }
  TnxPadlockGuard(const TnxPadlockGuard&) = delete;
  TnxPadlockGuard& operator=(const TnxPadlockGuard&) = delete;

private:
  TnxPadlock& FLock;
};

// ---- Lock-free stack ----------------------------------------------------------------------------

// A lock-free stack of pointers. Nodes live in pages that are only released with the stack, and
// each list head is a 32-bit node index plus a 32-bit change counter replaced as one 64-bit word,
// so that a head popped and pushed back in between is seen as changed.
class TnxThreadSafeStack {
public:
  TnxThreadSafeStack() = default;
  ~TnxThreadSafeStack();
  TnxThreadSafeStack(const TnxThreadSafeStack&) = delete;
  TnxThreadSafeStack& operator=(const TnxThreadSafeStack&) = delete;

  void Push(void* p);
  void* Pop();
  std::int32_t Count() const { return tssCount.load(); }

private:
  struct Node {
    std::atomic<std::uint32_t> Next{0};
    void* Data = nullptr;
  };
  static constexpr std::uint32_t NodesPerPage = 256;
  static constexpr std::uint32_t MaxPages = 16384;

  Node* NodeAt(std::uint32_t aIndex) const;
  void PushNode(std::atomic<std::uint64_t>& aHead, std::uint32_t aIndex);
  std::uint32_t PopNode(std::atomic<std::uint64_t>& aHead);
  void AddPage();

  std::atomic<std::int32_t> tssCount{0};
  std::atomic<std::uint64_t> tssFreeHead{0};
  std::atomic<std::uint64_t> tssStackHead{0};
  std::atomic<Node*> FPages[MaxPages] = {};
  std::atomic<std::uint32_t> FPageCount{0};
  std::mutex FPageLock;
};

// ---- Events -------------------------------------------------------------------------------------

class TnxEventPool {
public:
  TnxEventPool(int aInitialCount, int aRetainCount);
  ~TnxEventPool();
  TnxEventPool(const TnxEventPool&) = delete;
  TnxEventPool& operator=(const TnxEventPool&) = delete;
  TnxOSEvent* Get();
  void Put(TnxOSEvent* aHandle);
  void Flush();
  std::int32_t Count() const { return epList.Count(); }

private:
  void FlushTo(std::int32_t aKeep);
  TnxThreadSafeStack epList;
  std::int32_t epRetainCount;
};

// The engine-wide pool (250 events made up front, up to 2500 kept).
TnxEventPool& nxEventPool();

// An auto-reset event taken from the pool.
class TnxEvent {
public:
  TnxEvent();
  ~TnxEvent();
  TnxEvent(const TnxEvent&) = delete;
  TnxEvent& operator=(const TnxEvent&) = delete;
  // aTimeOut in milliseconds, 0 without limit. A time-out raises EnxSyncException 15461.
  void WaitFor(std::uint32_t aTimeOut);
  TnxWaitResult WaitForQuietly(std::uint32_t aTimeOut);
  void SignalEvent();
  TnxOSEvent* Handle() const { return nxeEvent; }

private:
  TnxOSEvent* nxeEvent;
};

class InxManualEvent : public virtual IInterface {
public:
  virtual void SignalEvent() = 0;
  virtual void WaitFor() = 0;
  virtual TnxOSEvent* EventHandle() = 0;
};

// A manual-reset event in the reset state, taken from the cache of up to 128 or made new, and
// given back to the cache when its last reference goes.
Ref<InxManualEvent> nxAcquireManualEvent();
constexpr int nxManualEventCacheDepth = 128;
int nxManualEventCacheCount();

// ---- Per-thread transport callback --------------------------------------------------------------

using TnxThreadCallback = std::int32_t (*)(void* aTransport);
void nxSetThreadTransportContext(TnxThreadCallback aCode, void* aTransport);
void nxClearThreadTransportContext();
// Calls the calling thread's callback when one is set; 0 otherwise.
std::int32_t nxCallThreadCallback();

}  // namespace korvi
