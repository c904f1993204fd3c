#pragma once
// Blocks of the nodes a script holds by the hundred thousand (the values, rows and literals of its
// merged INSERTs), cut from slabs and kept per thread after they are freed, to be handed out again
// for the next ones: a script of many inserts makes all of its rows one after another and frees
// them all at once when its statement goes. One call of the allocator per node cost more than the
// builder spends on the nodes themselves (most of a long script's compile time went to the
// allocator's search of its free lists for blocks of these sizes).
//
// A class takes part through KORVI_NX_SQL_CACHED_NODE: every object of exactly that class (every
// `new` and every `delete` of it, wherever made) takes and leaves its block here. A block comes
// from the thread's free list, else from the thread's current slab (64 KiB, aligned to its size,
// so that a block finds its slab by its address); a slab counts the blocks that are not given
// back and goes back to the allocator when the last one is. One slab of the process lies in the
// program's own zeroed memory (its first one, and again whenever that one is free): a slab from
// the allocator is a fresh mapping of 128 KiB for the alignment (a system call and the page
// faults of its headers), which a process's first small statement would pay for one literal.
// A thread keeps at most nxSqlNodeCacheBytes of freed blocks of each class; a block freed beyond
// that goes back to its slab. What a thread keeps is given back when the thread ends; a block
// may be freed on another thread than the one that made it. All threads together keep at most nxSqlNodeCacheTotalBytes:
// a thread takes room for its kept blocks from that total a quota of nxSqlNodeQuotaBytes at a
// time (and gives its quotas back when it ends), so that a server's many threads each holding
// 8 MiB a class after one large script do not keep gigabytes; a block freed past the total
// goes back to its slab. A class derived with another size uses the allocator as usual.
// Under the address sanitizer nothing is cut nor kept, so that every block is checked as it is
// freed and used.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

namespace korvi {

constexpr std::size_t nxSqlNodeCacheBytes = 8u << 20;
constexpr std::size_t nxSqlNodeSlabBytes = 64u << 10;
constexpr std::size_t nxSqlNodeCacheTotalBytes = 64u << 20;
constexpr std::size_t nxSqlNodeQuotaBytes = 1u << 20;

// The room all threads' kept blocks of every class take together, in quotas.
struct TnxSqlNodeKeptTotal {
  static std::atomic<std::size_t>& Bytes() noexcept {
    static std::atomic<std::size_t> b{0};
    return b;
  }
  // One more quota, or false when the total is reached.
  static bool TakeQuota() noexcept {
    std::atomic<std::size_t>& b = Bytes();
    std::size_t now = b.load(std::memory_order_relaxed);
    do {
      if (now + nxSqlNodeQuotaBytes > nxSqlNodeCacheTotalBytes) return false;
    } while (!b.compare_exchange_weak(now, now + nxSqlNodeQuotaBytes, std::memory_order_relaxed));
    return true;
  }
  static void GiveQuotas(std::size_t aBytes) noexcept { Bytes().fetch_sub(aBytes, std::memory_order_relaxed); }
};

#if defined(__SANITIZE_ADDRESS__)
#define KORVI_NX_SQL_NODE_CACHE 0
#else
#define KORVI_NX_SQL_NODE_CACHE 1
#endif

// The head of a slab: how many of its blocks are out (in use or in a thread's free list), and one
// more while a thread still cuts from it.
struct TnxSqlNodeSlab {
  std::atomic<std::size_t> Held{1};
  // The resident slab's claim, set while a thread cuts from it or a block of it is out; none for a
  // slab from the allocator.
  std::atomic<bool>* Claim = nullptr;

  static constexpr std::size_t HeadBytes =
      (sizeof(std::atomic<std::size_t>) + sizeof(std::atomic<bool>*) + alignof(std::max_align_t) - 1) /
      alignof(std::max_align_t) * alignof(std::max_align_t);

  // A new slab, held by the thread that cuts from it: the resident one when it is free.
  static TnxSqlNodeSlab* Make() {
    std::atomic<bool>& claim = ResidentClaim();
    TnxSqlNodeSlab* s;
    if (!claim.load(std::memory_order_relaxed) && !claim.exchange(true, std::memory_order_acquire)) {
      s = new (ResidentArea()) TnxSqlNodeSlab;
      s->Claim = &claim;
    } else {
      void* m = std::aligned_alloc(nxSqlNodeSlabBytes, nxSqlNodeSlabBytes);
      if (!m) throw std::bad_alloc();
      s = new (m) TnxSqlNodeSlab;
    }
    Count().fetch_add(1, std::memory_order_relaxed);
    return s;
  }
  // The slabs of the process not yet given back (for tests).
  static std::atomic<std::int64_t>& Count() noexcept {
    static std::atomic<std::int64_t> c{0};
    return c;
  }
  // Whether the resident slab is taken now (for tests).
  static bool ResidentTaken() noexcept { return ResidentClaim().load(std::memory_order_acquire); }
  // Whether this slab is the resident one.
  bool Resident() const noexcept { return Claim != nullptr; }
  static TnxSqlNodeSlab* Of(void* aBlock) noexcept {
    return reinterpret_cast<TnxSqlNodeSlab*>(reinterpret_cast<std::uintptr_t>(aBlock) &
                                             ~static_cast<std::uintptr_t>(nxSqlNodeSlabBytes - 1));
  }
  // One block or the cutter's hold given back; the last one frees the slab (the resident one is
  // only released for the next slab made).
  void Release() noexcept {
    if (Held.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      std::atomic<bool>* claim = Claim;
      this->~TnxSqlNodeSlab();
      if (claim)
        claim->store(false, std::memory_order_release);
      else
        std::free(this);
      Count().fetch_sub(1, std::memory_order_relaxed);
    }
  }

private:
  static std::atomic<bool>& ResidentClaim() noexcept {
    static std::atomic<bool> c{false};
    return c;
  }
  // The 64 KiB window aligned to its size inside twice that of zeroed static memory: only the
  // pages cut from it are ever touched, and no alignment beyond the allocator's is asked of the
  // program's loader.
  static void* ResidentArea() noexcept {
    alignas(std::max_align_t) static std::byte area[2 * nxSqlNodeSlabBytes];
    const auto a = reinterpret_cast<std::uintptr_t>(area);
    return area + (((a + nxSqlNodeSlabBytes - 1) & ~static_cast<std::uintptr_t>(nxSqlNodeSlabBytes - 1)) - a);
  }
};
static_assert(sizeof(TnxSqlNodeSlab) <= TnxSqlNodeSlab::HeadBytes, "the head fits before the first block");

// The blocks of one node class T, which uses them through KORVI_NX_SQL_CACHED_NODE.
template <class T>
class TnxSqlNodeCache {
public:
  static void* Take(std::size_t aSize) {
#if KORVI_NX_SQL_NODE_CACHE
    if (aSize != sizeof(T)) return ::operator new(aSize);
    TFreeList& l = tlList;
    if (l.Head) {
      TFree* f = l.Head;
      l.Head = f->Next;
      --l.Count;
      return f;
    }
    return Cut(l);
#else
    return ::operator new(aSize);
#endif
  }

  static void Give(void* aBlock, std::size_t aSize) noexcept {
#if KORVI_NX_SQL_NODE_CACHE
    if (aSize != sizeof(T)) {
      ::operator delete(aBlock);
      return;
    }
    TFreeList& l = tlList;
    if (!l.Closed && l.Count < MaxCount && HasRoom(l)) {
      Register(l);
      auto* f = static_cast<TFree*>(aBlock);
      f->Next = l.Head;
      l.Head = f;
      ++l.Count;
      return;
    }
    TnxSqlNodeSlab::Of(aBlock)->Release();
#else
    ::operator delete(aBlock);
#endif
  }

  // The blocks this thread keeps now (for tests).
  static std::size_t Kept() noexcept {
#if KORVI_NX_SQL_NODE_CACHE
    return tlList.Count;
#else
    return 0;
#endif
  }

private:
  static_assert(sizeof(T) >= sizeof(void*), "a kept block holds the link to the next one");
  static_assert(alignof(T) <= alignof(std::max_align_t), "a slab's blocks have the allocator's alignment");
  static constexpr std::size_t MaxCount = nxSqlNodeCacheBytes / sizeof(T);
  // Blocks keep the alignment ::operator new gives.
  static constexpr std::size_t Stride =
      (sizeof(T) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
  static_assert(TnxSqlNodeSlab::HeadBytes + Stride <= nxSqlNodeSlabBytes, "a slab holds at least one block");

  struct TFree {
    TFree* Next;
  };
  // Plain data, so that it stays usable while the thread's other objects are destroyed: after the
  // hand-back (Closed) a freed block goes straight back to its slab, and a new one is cut from a
  // slab of its own.
  struct TFreeList {
    TFree* Head = nullptr;
    std::size_t Count = 0;
    TnxSqlNodeSlab* Slab = nullptr;  // the slab blocks are cut from, held while it is
    std::size_t Cut = 0;              // bytes of Slab cut so far
    std::size_t Quota = 0;            // room taken from the total for kept blocks
    bool Registered = false;
    bool Closed = false;
  };
  struct TReaper {
    int Touch() const noexcept { return 0; }
    ~TReaper() {
      TFreeList& l = tlList;
      l.Closed = true;
      while (l.Head) {
        TFree* f = l.Head;
        l.Head = f->Next;
        TnxSqlNodeSlab::Of(f)->Release();
      }
      l.Count = 0;
      TnxSqlNodeKeptTotal::GiveQuotas(l.Quota);
      l.Quota = 0;
      if (l.Slab) l.Slab->Release();
      l.Slab = nullptr;
    }
  };

  // The first block or slab a thread keeps registers the hand-back at the thread's end.
  static void Register(TFreeList& l) noexcept {
    if (!l.Registered) {
      l.Registered = true;
      (void)tlReaper.Touch();
    }
  }

  static void* Cut(TFreeList& l) {
    if (l.Closed) {
      // Past the thread's hand-back: a slab for this block alone.
      TnxSqlNodeSlab* s = TnxSqlNodeSlab::Make();
      return reinterpret_cast<std::byte*>(s) + TnxSqlNodeSlab::HeadBytes;
    }
    if (!l.Slab || l.Cut + Stride > nxSqlNodeSlabBytes) {
      Register(l);
      TnxSqlNodeSlab* s = TnxSqlNodeSlab::Make();
      if (l.Slab) l.Slab->Release();
      l.Slab = s;
      l.Cut = TnxSqlNodeSlab::HeadBytes;
    }
    void* b = reinterpret_cast<std::byte*>(l.Slab) + l.Cut;
    l.Cut += Stride;
    // Only this thread cuts from the slab and it holds it, so the count cannot reach zero here.
    l.Slab->Held.fetch_add(1, std::memory_order_relaxed);
    return b;
  }

  // Room in the thread's quotas for one more kept block, a new quota taken where needed.
  static bool HasRoom(TFreeList& l) noexcept {
    if ((l.Count + 1) * Stride <= l.Quota) return true;
    if (!TnxSqlNodeKeptTotal::TakeQuota()) return false;
    l.Quota += nxSqlNodeQuotaBytes;
    return true;
  }

  static inline thread_local TFreeList tlList;
  static inline thread_local TReaper tlReaper;
};

// An allocator for the short lists of a row's values: the room for four items that a row takes
// at once comes from a cache of such blocks, every other size from the allocator as usual.
template <class T>
struct TnxSqlRowListAllocator {
  using value_type = T;
  static constexpr std::size_t CachedCount = 4;
  struct TBlock {
    T Items[CachedCount];
  };
  TnxSqlRowListAllocator() = default;
  template <class U>
  TnxSqlRowListAllocator(const TnxSqlRowListAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n == CachedCount) return static_cast<T*>(TnxSqlNodeCache<TBlock>::Take(sizeof(TBlock)));
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n == CachedCount)
      TnxSqlNodeCache<TBlock>::Give(p, sizeof(TBlock));
    else
      ::operator delete(p);
  }
  template <class U>
  bool operator==(const TnxSqlRowListAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace korvi

// Inside a node class: its objects take their blocks from the class's cache and give them back.
// A class derived from it has another size and uses the allocator as usual.
#define KORVI_NX_SQL_CACHED_NODE(Cls)                                                                 \
  static void* operator new(std::size_t aSize) { return ::korvi::TnxSqlNodeCache<Cls>::Take(aSize); } \
  static void operator delete(void* aBlock, std::size_t aSize) noexcept {                            \
    ::korvi::TnxSqlNodeCache<Cls>::Give(aBlock, aSize);                                               \
  }
