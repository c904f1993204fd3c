#include "engine/base/nxllKeepAlive.h"

#include <chrono>

namespace korvi {

// ---- TnxQueueItemList ---------------------------------------------------------------------------

TnxQueueItemList::~TnxQueueItemList() {
  while (TnxThreadSafeQueueItem* i = TakeFirst()) delete i;
}

void TnxQueueItemList::Add(TnxThreadSafeQueueItem* aItem) {
  aItem->tqiListEntry = nullptr;
  if (qilTail)
    qilTail->tqiListEntry = aItem;
  else
    qilHead = aItem;
  qilTail = aItem;
}

void TnxQueueItemList::Add(std::unique_ptr<TnxQueueItemList> aList) {
  while (TnxThreadSafeQueueItem* i = aList->TakeFirst()) Add(i);
}

TnxThreadSafeQueueItem* TnxQueueItemList::TakeFirst() {
  TnxThreadSafeQueueItem* i = qilHead;
  if (!i) return nullptr;
  qilHead = i->tqiListEntry;
  if (!qilHead) qilTail = nullptr;
  i->tqiListEntry = nullptr;
  return i;
}

// ---- TnxThreadSafeQueue -------------------------------------------------------------------------

TnxThreadSafeQueue::~TnxThreadSafeQueue() {
  TnxThreadSafeQueue::Terminate();
  while (void* p = tsqHead.Pop()) delete static_cast<TnxThreadSafeQueueItem*>(p);
}

void TnxThreadSafeQueue::Enqueue(TnxThreadSafeQueueItem* aItem) {
  {
    TnxPadlockGuard guard(tsqListPadlock);
    tsqList.Add(aItem);
  }
  {
    std::lock_guard<std::mutex> lock(FSignalLock);
    FItemsAvailable = true;
  }
  FSignal.notify_all();
}

void TnxThreadSafeQueue::Enqueue(std::unique_ptr<TnxQueueItemList> aList) {
  {
    TnxPadlockGuard guard(tsqListPadlock);
    tsqList.Add(std::move(aList));
  }
  {
    std::lock_guard<std::mutex> lock(FSignalLock);
    FItemsAvailable = true;
  }
  FSignal.notify_all();
}

std::unique_ptr<TnxThreadSafeQueueItem> TnxThreadSafeQueue::Dequeue(std::uint32_t aTimeout) {
  std::uint64_t deadline = aTimeout == nxInfinite ? 0 : nxTickCount64() + aTimeout;
  for (;;) {
    if (tsqTerminated) return nullptr;
    if (void* p = tsqHead.Pop()) return std::unique_ptr<TnxThreadSafeQueueItem>(static_cast<TnxThreadSafeQueueItem*>(p));
    TnxThreadSafeQueueItem* item = nullptr;
    {
      TnxPadlockGuard guard(tsqListPadlock);
      item = tsqList.TakeFirst();
      if (item && !tsqList.Empty()) {
        // The rest moves to the consumers' list; pushed last first so that it pops in arrival order.
        std::vector<TnxThreadSafeQueueItem*> rest;
        while (TnxThreadSafeQueueItem* r = tsqList.TakeFirst()) rest.push_back(r);
        for (auto it = rest.rbegin(); it != rest.rend(); ++it) tsqHead.Push(*it);
      } else if (!item) {
        if (void* p = tsqHead.Pop()) item = static_cast<TnxThreadSafeQueueItem*>(p);
        if (!item) {
          std::lock_guard<std::mutex> lock(FSignalLock);
          FItemsAvailable = false;
        }
      }
    }
    if (item) return std::unique_ptr<TnxThreadSafeQueueItem>(item);
    std::unique_lock<std::mutex> lock(FSignalLock);
    auto ready = [this] { return FItemsAvailable || tsqTerminated.load(); };
    if (aTimeout == nxInfinite) {
      FSignal.wait(lock, ready);
    } else {
      std::uint64_t now = nxTickCount64();
      if (now >= deadline || !FSignal.wait_for(lock, std::chrono::milliseconds(deadline - now), ready)) return nullptr;
    }
    if (tsqTerminated) return nullptr;
  }
}

void TnxThreadSafeQueue::Terminate() {
  {
    std::lock_guard<std::mutex> lock(FSignalLock);
    tsqTerminated = true;
  }
  FSignal.notify_all();
}

bool TnxThreadSafeQueue::WaitForDie(std::uint32_t aTimeout) {
  std::unique_lock<std::mutex> lock(FSignalLock);
  return FSignal.wait_for(lock, std::chrono::milliseconds(aTimeout), [this] { return tsqTerminated.load(); });
}

// ---- Keep-alive ---------------------------------------------------------------------------------

TnxKeepAliveItem::TnxKeepAliveItem(TnxKeepAliveQueue& aQueue, Ref<IInterface> aInterface)
    : TnxKeepAliveItem(aQueue, std::move(aInterface), nxTickCount64()) {}

TnxKeepAliveItem::TnxKeepAliveItem(TnxKeepAliveQueue& aQueue, Ref<IInterface> aInterface, std::uint64_t aSince)
    : kaiQueue(aQueue),
      kaiKeepAlive(std::move(aInterface)),
      kaiKeepAliveSince(aSince),
      kaiKeepAliveUntil(aSince + aQueue.KeepAliveTime()) {}

void TnxKeepAliveItem::WaitFor() {
  // A 64-bit monotonic clock: the deadline cannot wrap.
  std::uint64_t now = nxTickCount64();
  std::uint64_t remaining = now >= kaiKeepAliveUntil ? 0 : kaiKeepAliveUntil - now;
  if (remaining >= 100) kaiQueue.WaitForDie(static_cast<std::uint32_t>(remaining));
}

void TnxKeepAliveThread::nxtExecute() {
  while (!Terminated()) {
    std::unique_ptr<TnxThreadSafeQueueItem> item = katQueue.Dequeue(nxInfinite);
    if (!item) continue;
    static_cast<TnxKeepAliveItem*>(item.get())->WaitFor();
    // Freeing the item drops the reference it held.
  }
}

TnxKeepAliveQueue::TnxKeepAliveQueue(std::uint32_t aKeepAliveTime)
    : kaqKeepAliveTime(aKeepAliveTime), kaqThread(std::make_unique<TnxKeepAliveThread>(*this)) {
  kaqThread->SetName("TnxKeepAlive");
  kaqThread->Start();
}

TnxKeepAliveQueue::~TnxKeepAliveQueue() {
  Terminate();
  kaqThread.reset();
}

void TnxKeepAliveQueue::Terminate() {
  if (kaqThread) kaqThread->Terminate();
  TnxThreadSafeQueue::Terminate();
  if (kaqThread) kaqThread->WaitFor();
}

namespace {
std::mutex& KeepAliveLock() {
  static std::mutex m;
  return m;
}
std::unique_ptr<TnxKeepAliveQueue>& KeepAliveQueue() {
  static std::unique_ptr<TnxKeepAliveQueue> q;
  return q;
}
}  // namespace

void nxRegisterKeepAlive(const Ref<IInterface>& aInterface) {
  if (!aInterface) return;
  std::lock_guard<std::mutex> lock(KeepAliveLock());
  auto& q = KeepAliveQueue();
  if (!q) q = std::make_unique<TnxKeepAliveQueue>(nxKeepAliveTime);
  q->Enqueue(new TnxKeepAliveItem(*q, aInterface));
}

void nxFinalizeKeepAlive() {
  std::unique_ptr<TnxKeepAliveQueue> q;
  {
    std::lock_guard<std::mutex> lock(KeepAliveLock());
    q = std::move(KeepAliveQueue());
  }
  q.reset();  // terminates: every held object is released now
}

// ---- Session notifier isolator ------------------------------------------------------------------

Ref<TnxSessionNotifierIsolator> TnxSessionNotifierIsolator::Create(
    InxSessionNotifier* aOwner, const Ref<InxSessionNotifications>& aSessionNotifications) {
  Ref<TnxSessionNotifierIsolator> self(new TnxSessionNotifierIsolator(aOwner, aSessionNotifications));
  if (aSessionNotifications)
    self->sniNotifierID = aSessionNotifications->NotifierAdd(Ref<InxSessionNotifier>(self.get()));
  return self;
}

void TnxSessionNotifierIsolator::SessionDisconnected() {
  Ref<TnxSessionNotifierIsolator> keep(this);
  Ref<InxSessionNotifications> list;
  {
    // The owner is told under the padlock: an owner detaching in its destructor on another
    // thread waits until the call is over, so it is never called once it is going.
    TnxPadlockGuard guard(sniPadlock);
    InxSessionNotifier* owner = sniOwner;
    sniOwner = nullptr;
    list = std::move(sniSessionNotifications);
    sniSessionNotifications = nullptr;
    if (owner) owner->SessionDisconnected();
  }
}

void TnxSessionNotifierIsolator::Detach() {
  Ref<TnxSessionNotifierIsolator> keep(this);
  Ref<InxSessionNotifications> list;
  {
    TnxPadlockGuard guard(sniPadlock);
    list = std::move(sniSessionNotifications);
    sniSessionNotifications = nullptr;
    sniOwner = nullptr;
  }
  if (list) list->NotifierRemove(sniNotifierID);
}

}  // namespace korvi
