#include "engine/storage/nxsrBlockPrecoder.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/mappers/nxsrEncryptionEngine.h"

namespace korvi {

namespace {

// Bytes of the copies not let go yet, each a block and its coded form.
std::atomic<std::size_t> gPrecodedBytes{0};
std::atomic<std::uint64_t> gTaken{0};

}  // namespace

struct TnxPrecodedBlocks::TRecord {
  enum : int { sQueued, sCoding, sDone, sFailed };
  TnxPrecodedBlocks* Owner = nullptr;
  TnxBaseEncryptionEngine* Engine = nullptr;
  std::uint32_t Number = 0, Size = 0;
  std::unique_ptr<std::uint8_t[]> Bytes;  // the block's copy, its coded form after it
  std::atomic<int> State{sQueued};
  std::uint8_t* Plain() const { return Bytes.get(); }
  std::uint8_t* Coded() const { return Bytes.get() + Size; }
  ~TRecord() { gPrecodedBytes.fetch_sub(2 * std::size_t(Size), std::memory_order_relaxed); }
};

namespace {

// Names of their own: a unity batch holds other files' records.
using TPrecodedRecord = TnxPrecodedBlocks::TRecord;
using TPrecodedRecordRef = std::shared_ptr<TPrecodedRecord>;

// The thread of the process that codes the offered copies, a few side by side, oldest first.
class TPrecoder {
public:
  static TPrecoder& Get() {
    // Never destroyed: the thread may still wait for work while the process ends.
    static auto* p = new TPrecoder;
    return *p;
  }

  // Whether the thread runs in this process and the process may use more than one core; asked
  // for every block offered, so known after the first time until the process forks (a child
  // has none of its parent's threads, and the locks as a thread of the parent's left them).
  bool Ready() {
    const int state = FReady.load(std::memory_order_acquire);
    if (state != rUnknown) return state == rYes;
    std::lock_guard<std::mutex> g(FLock);
    if (FReady.load(std::memory_order_relaxed) != rUnknown) return FReady.load(std::memory_order_relaxed) == rYes;
    cpu_set_t set;
    CPU_ZERO(&set);
    bool can = ::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 1;
    if (can) {
      try {
        std::thread(&TPrecoder::Loop, this).detach();
      } catch (const std::system_error&) {
        can = false;
      }
    }
    FReady.store(can ? rYes : rNo, std::memory_order_release);
    return can;
  }

  void Post(TPrecodedRecordRef aRecord) {
    std::lock_guard<std::mutex> g(FLock);
    FQueue.push_back(std::move(aRecord));
    // A wake-up only for a sleeping thread: one working through the queue finds the copy itself.
    if (FSleeping) FWork.notify_one();
  }

  // aOwner's copies not taken up yet leave the queue; with aWait also until the thread is
  // through with a group of aOwner's it is coding.
  void Drop(const TnxPrecodedBlocks* aOwner, bool aWait) {
    std::unique_lock<std::mutex> g(FLock);
    std::erase_if(FQueue, [aOwner](const TPrecodedRecordRef& r) { return r->Owner == aOwner; });
    if (aWait) FIdle.wait(g, [&] { return FBusy != aOwner; });
  }

private:
  static constexpr std::size_t kGroup = 4;  // side by side; fewer than a run the coding helper shares

  void Loop() {
    std::vector<TPrecodedRecordRef> group;
    for (;;) {
      group.clear();
      {
        std::unique_lock<std::mutex> g(FLock);
        FBusy = nullptr;
        FIdle.notify_all();
        while (FQueue.empty()) {
          FSleeping = true;
          FWork.wait(g);
          FSleeping = false;
        }
        // One file's copies at a time, so that a file that goes waits for its own group only.
        const TnxPrecodedBlocks* owner = FQueue.front()->Owner;
        TnxBaseEncryptionEngine* engine = FQueue.front()->Engine;
        const std::uint32_t size = FQueue.front()->Size;
        while (!FQueue.empty() && group.size() < kGroup && FQueue.front()->Owner == owner &&
               FQueue.front()->Engine == engine && FQueue.front()->Size == size) {
          group.push_back(std::move(FQueue.front()));
          FQueue.pop_front();
        }
        FBusy = owner;
      }
      const void* in[kGroup];
      void* out[kGroup];
      std::uint32_t numbers[kGroup];
      std::vector<std::uint8_t> cookies[kGroup];
      std::vector<std::uint8_t>* cookieRefs[kGroup];
      std::vector<std::uint8_t> checksum;
      for (std::size_t k = 0; k < group.size(); ++k) {
        group[k]->State.store(TPrecodedRecord::sCoding, std::memory_order_relaxed);
        in[k] = group[k]->Plain();
        out[k] = group[k]->Coded();
        numbers[k] = group[k]->Number;
        cookieRefs[k] = &cookies[k];
      }
      int state = TPrecodedRecord::sDone;
      try {
        group[0]->Engine->CodeBlocksEx(static_cast<std::uint32_t>(group.size()), in, out, group[0]->Size, numbers,
                                       cookieRefs, checksum);
      } catch (...) {
        state = TPrecodedRecord::sFailed;  // the flush codes these blocks itself
      }
      for (const TPrecodedRecordRef& r : group) r->State.store(state, std::memory_order_release);
    }
  }

  TPrecoder() { ::pthread_atfork(nullptr, nullptr, &AfterFork); }

  // In the child: the parent's copies (and their memory) are left as they are, the state made anew.
  static void AfterFork() {
    TPrecoder& p = Get();
    new (&p.FLock) std::mutex;
    new (&p.FWork) std::condition_variable;
    new (&p.FIdle) std::condition_variable;
    new (&p.FQueue) std::deque<TPrecodedRecordRef>;
    p.FBusy = nullptr;
    p.FSleeping = false;
    p.FReady.store(rUnknown, std::memory_order_relaxed);
  }

  enum : int { rUnknown, rYes, rNo };
  std::mutex FLock;
  std::condition_variable FWork, FIdle;
  std::deque<TPrecodedRecordRef> FQueue;
  const TnxPrecodedBlocks* FBusy = nullptr;
  bool FSleeping = false;
  std::atomic<int> FReady{rUnknown};
};

}  // namespace

TnxPrecodedBlocks::~TnxPrecodedBlocks() { Clear(true); }

bool TnxPrecodedBlocks::Codes(TnxBaseEncryptionEngine* aEngine) {
  return aEngine && dynamic_cast<TnxBlowfishRC4EncryptionEngine*>(aEngine) != nullptr && TPrecoder::Get().Ready();
}

void TnxPrecodedBlocks::Offer(TnxBaseEncryptionEngine* aEngine, std::uint32_t aNumber, const std::uint8_t* aBytes,
                              std::uint32_t aSize) {
  const std::size_t bytes = 2 * std::size_t(aSize);
  std::lock_guard<std::mutex> g(FLock);
  // Short of memory nothing is offered: the flush codes the block as it always did.
  try {
    if (FRecords.count(aNumber)) return;
    // Counted before the memory is taken, given back when refused or when the record goes.
    if (gPrecodedBytes.fetch_add(bytes, std::memory_order_relaxed) + bytes > kMaxBytes) {
      gPrecodedBytes.fetch_sub(bytes, std::memory_order_relaxed);
      return;
    }
    TPrecodedRecordRef r;
    try {
      r = std::make_shared<TRecord>();
    } catch (...) {
      gPrecodedBytes.fetch_sub(bytes, std::memory_order_relaxed);
      throw;
    }
    r->Size = aSize;  // from here on the record gives the count back
    r->Owner = this;
    r->Engine = aEngine;
    r->Number = aNumber;
    r->Bytes.reset(new std::uint8_t[bytes]);
    std::memcpy(r->Plain(), aBytes, aSize);
    FRecords.emplace(aNumber, r);
    FOffered = true;
    TPrecoder::Get().Post(std::move(r));  // a failed post leaves a copy that is never coded
  } catch (const std::bad_alloc&) {
  }
}

bool TnxPrecodedBlocks::Take(TnxBaseEncryptionEngine* aEngine, std::uint32_t aNumber, const std::uint8_t* aBytes,
                             std::uint32_t aSize, std::uint8_t* aOut) {
  std::lock_guard<std::mutex> g(FLock);
  if (FRecords.empty()) return false;
  auto it = FRecords.find(aNumber);
  if (it == FRecords.end()) return false;
  const TPrecodedRecordRef r = std::move(it->second);
  FRecords.erase(it);
  // The copy serves once: a block written again is coded again.
  if (r->State.load(std::memory_order_acquire) != TPrecodedRecord::sDone || r->Engine != aEngine || r->Size != aSize ||
      std::memcmp(r->Plain(), aBytes, aSize) != 0)
    return false;
  std::memcpy(aOut, r->Coded(), aSize);
  gTaken.fetch_add(1, std::memory_order_relaxed);
  return true;
}

void TnxPrecodedBlocks::CancelQueued() {
  {
    std::lock_guard<std::mutex> g(FLock);
    if (!FOffered) return;
  }
  TPrecoder::Get().Drop(this, false);
}

void TnxPrecodedBlocks::Clear(bool aWait) {
  {
    std::lock_guard<std::mutex> g(FLock);
    if (!FOffered) return;
    FRecords.clear();
    // Copies taken or let go may still be in the queue or being coded: the queue is emptied of
    // them all the same, and the file's engine is free only once its group is through.
    if (aWait) FOffered = false;
  }
  TPrecoder::Get().Drop(this, aWait);
}

bool TnxPrecodedBlocks::Coded(std::uint32_t aNumber) const {
  std::lock_guard<std::mutex> g(FLock);
  auto it = FRecords.find(aNumber);
  return it != FRecords.end() && it->second && it->second->State.load(std::memory_order_acquire) == TPrecodedRecord::sDone;
}

std::uint64_t TnxPrecodedBlocks::TakenTotal() { return gTaken.load(std::memory_order_relaxed); }

std::size_t TnxPrecodedBlocks::Count() const {
  std::lock_guard<std::mutex> g(FLock);
  return FRecords.size();
}

}  // namespace korvi
