#pragma once
// A thread-safe queue with a blocking, time-limited dequeue; the keep-alive service that holds a
// counted reference to an object for 30 seconds after its registration; and the session notifier
// isolator, which lets an owner withdraw from a session's disconnect notification at any time.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "engine/base/nxllRegisterable.h"
#include "engine/base/nxllSync.h"
#include "engine/base/nxllThread.h"
#include "rtl/Interfaces.h"

namespace korvi {

class TnxThreadSafeQueueItem : public TnxObject {
public:
  TnxThreadSafeQueueItem* tqiListEntry = nullptr;  // the next item
};

// A first-in first-out list of items; frees the items it still holds.
class TnxQueueItemList : public TnxObject {
public:
  ~TnxQueueItemList() override;
  void Add(TnxThreadSafeQueueItem* aItem);
  // Takes over every item of the other list and frees that list.
  void Add(std::unique_ptr<TnxQueueItemList> aList);
  TnxThreadSafeQueueItem* TakeFirst();
  bool Empty() const { return qilHead == nullptr; }

private:
  TnxThreadSafeQueueItem* qilHead = nullptr;
  TnxThreadSafeQueueItem* qilTail = nullptr;
};

class TnxThreadSafeQueue : public TnxObject {
public:
  TnxThreadSafeQueue() = default;
  ~TnxThreadSafeQueue() override;
  void Enqueue(TnxThreadSafeQueueItem* aItem);
  void Enqueue(std::unique_ptr<TnxQueueItemList> aList);
  // The next item (the caller owns it), or nullptr after a time-out (ms) or termination.
  std::unique_ptr<TnxThreadSafeQueueItem> Dequeue(std::uint32_t aTimeout);
  virtual void Terminate();
  bool Terminated() const { return tsqTerminated.load(); }
  // Waits on the die signal at most aTimeout ms; true when it came.
  bool WaitForDie(std::uint32_t aTimeout);

private:
  std::atomic<bool> tsqTerminated{false};
  TnxThreadSafeStack tsqHead;  // the consumers' lock-free list
  TnxPadlock tsqListPadlock{true};
  TnxQueueItemList tsqList;    // the producers' list
  std::mutex FSignalLock;
  std::condition_variable FSignal;
  bool FItemsAvailable = false;
};

class TnxKeepAliveQueue;

class TnxKeepAliveItem : public TnxThreadSafeQueueItem {
public:
  TnxKeepAliveItem(TnxKeepAliveQueue& aQueue, Ref<IInterface> aInterface);
  // The deadline counted from a given moment of the 64-bit clock (for tests).
  TnxKeepAliveItem(TnxKeepAliveQueue& aQueue, Ref<IInterface> aInterface, std::uint64_t aSince);
  // Waits (on the queue's die signal) until the deadline when at least 100 ms remain.
  void WaitFor();
  std::uint64_t Until() const { return kaiKeepAliveUntil; }

private:
  TnxKeepAliveQueue& kaiQueue;
  Ref<IInterface> kaiKeepAlive;
  std::uint64_t kaiKeepAliveSince;
  std::uint64_t kaiKeepAliveUntil;
};

class TnxKeepAliveThread : public TnxThread {
  KORVI_NX_CLASS(TnxKeepAliveThread, TnxThread)
public:
  explicit TnxKeepAliveThread(TnxKeepAliveQueue& aQueue) : TnxThread(true), katQueue(aQueue) {}
  ~TnxKeepAliveThread() override { TerminateAndWait(); }

protected:
  void nxtExecute() override;

private:
  TnxKeepAliveQueue& katQueue;
};

class TnxKeepAliveQueue : public TnxThreadSafeQueue {
public:
  explicit TnxKeepAliveQueue(std::uint32_t aKeepAliveTime);
  ~TnxKeepAliveQueue() override;
  void Terminate() override;
  std::uint32_t KeepAliveTime() const { return kaqKeepAliveTime; }

private:
  std::uint32_t kaqKeepAliveTime;
  std::unique_ptr<TnxKeepAliveThread> kaqThread;
};

constexpr std::uint32_t nxKeepAliveTime = 30000;
// Keeps aInterface alive for the keep-alive time from now.
void nxRegisterKeepAlive(const Ref<IInterface>& aInterface);
// Ends the service (releasing every object at once); a later registration starts it again.
void nxFinalizeKeepAlive();

// ---- Session notifier isolator ------------------------------------------------------------------

class InxSessionNotifierIsolator : public virtual IInterface {
public:
  virtual void Detach() = 0;
};

class TnxSessionNotifierIsolator : public virtual InxSessionNotifier, public virtual InxSessionNotifierIsolator {
public:
  // Registers the isolator with the session's list. aOwner is not counted.
  static Ref<TnxSessionNotifierIsolator> Create(InxSessionNotifier* aOwner,
                                                const Ref<InxSessionNotifications>& aSessionNotifications);
  void SessionDisconnected() override;
  void Detach() override;

private:
  TnxSessionNotifierIsolator(InxSessionNotifier* aOwner, const Ref<InxSessionNotifications>& aList)
      : sniOwner(aOwner), sniSessionNotifications(aList) {}
  InxSessionNotifier* sniOwner;
  Ref<InxSessionNotifications> sniSessionNotifications;
  TnxNotifierID sniNotifierID;
  TnxPadlock sniPadlock{true};
};

}  // namespace korvi
