#pragma once
// Blocks of the nodes a script holds by the hundred thousand (the values and rows of its merged
// INSERTs), kept per thread after they are freed and handed out again for the next ones: a script
// of many inserts frees all of its rows at once when its statement goes, and the next script makes
// as many again. The allocator spends more on such runs of small blocks than the builder spends on
// the nodes themselves.
//
// A thread keeps at most nxSqlNodeCacheBytes of each kind; freed beyond that, a block goes back to
// the allocator. What a thread keeps is given back when the thread ends. Under the address
// sanitizer nothing is kept, so that every block is checked as it is freed and used.

#include <cstddef>
#include <cstdint>
#include <new>
#include <typeinfo>
#include <utility>

namespace korvi {

constexpr std::size_t nxSqlNodeCacheBytes = 8u << 20;

#if defined(__SANITIZE_ADDRESS__)
#define KORVI_NX_SQL_NODE_CACHE 0
#else
#define KORVI_NX_SQL_NODE_CACHE 1
#endif

// The blocks of one node class T, which uses them through KORVI_NX_SQL_CACHED_NODE.
template <class T>
class TnxSqlNodeCache {
public:
  static void* Take(std::size_t aSize) {
#if KORVI_NX_SQL_NODE_CACHE
    TFreeList& l = tlList;
    if (aSize == sizeof(T) && l.Head) {
      TFree* f = l.Head;
      l.Head = f->Next;
      --l.Count;
      return f;
    }
#endif
    return ::operator new(aSize);
  }

  static void Give(void* aBlock, std::size_t aSize) noexcept {
#if KORVI_NX_SQL_NODE_CACHE
    TFreeList& l = tlList;
    if (aSize == sizeof(T) && !l.Closed && l.Count < MaxCount) {
      // The first block a thread keeps registers the hand-back at the thread's end.
      if (!l.Registered) {
        l.Registered = true;
        (void)tlReaper.Touch();
      }
      auto* f = static_cast<TFree*>(aBlock);
      f->Next = l.Head;
      l.Head = f;
      ++l.Count;
      return;
    }
#endif
    ::operator delete(aBlock);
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
  static constexpr std::size_t MaxCount = nxSqlNodeCacheBytes / sizeof(T);

  struct TFree {
    TFree* Next;
  };
  // Plain data, so that it stays usable while the thread's other objects are destroyed: a node
  // freed after the hand-back goes straight to the allocator (Closed).
  struct TFreeList {
    TFree* Head = nullptr;
    std::size_t Count = 0;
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
        ::operator delete(f);
      }
      l.Count = 0;
    }
  };
  static inline thread_local TFreeList tlList;
  static inline thread_local TReaper tlReaper;
};

// A node of class T in a block of T's cache, for a class that does not take its blocks from the
// cache itself (the literals of VALUES rows). The block is one ::operator new would give for a T,
// so a plain delete of the node stays right; nxSqlFreeCachedNode gives it back to the cache.
template <class T, class... TArgs>
T* nxSqlNewCachedNode(TArgs&&... aArgs) {
  void* b = TnxSqlNodeCache<T>::Take(sizeof(T));
  try {
    return new (b) T(std::forward<TArgs>(aArgs)...);
  } catch (...) {
    TnxSqlNodeCache<T>::Give(b, sizeof(T));
    throw;
  }
}

// Frees a node whose class is exactly T into T's cache; false (and nothing done) for any other
// class, a derived one included, whose block has another size.
template <class T, class TNode>
bool nxSqlFreeCachedNode(TNode* aNode) noexcept {
  if (!aNode || typeid(*aNode) != typeid(T)) return false;
  aNode->~TNode();
  TnxSqlNodeCache<T>::Give(aNode, sizeof(T));
  return true;
}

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
