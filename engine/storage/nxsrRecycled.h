#pragma once
// Memory for objects that one thread makes and frees again and again, one operation after another
// (the header accesses of every index and record operation): each thread keeps the last few blocks
// freed of the size and hands them out again, instead of asking the allocator each time.

#include <cstddef>
#include <new>

namespace korvi {

template <std::size_t Size, std::size_t Keep = 8>
class TnxRecycled {
public:
  // A block of aSize bytes: a kept one where aSize is the size kept (a derived class of another
  // size goes to the allocator).
  static void* Take(std::size_t aSize) {
    if (aSize == Size && !tlGone) {
      TList& l = List();
      if (l.Count > 0) return l.Items[--l.Count];
    }
    return ::operator new(aSize);
  }
  // A block that Take gave, of the same aSize; freed on any thread (kept by that one).
  static void Give(void* aBlock, std::size_t aSize) noexcept {
    if (aSize == Size && !tlGone) {
      TList& l = List();
      if (l.Count < Keep) {
        l.Items[l.Count++] = aBlock;
        return;
      }
    }
    ::operator delete(aBlock);
  }
  // The blocks this thread keeps (for tests).
  static std::size_t KeptCount() { return tlGone ? 0 : List().Count; }

private:
  struct TList {
    void* Items[Keep];
    std::size_t Count = 0;
    ~TList() {
      while (Count > 0) ::operator delete(Items[--Count]);
      // An object freed later in the thread's end (by another thread-local's destructor) goes
      // to the allocator.
      tlGone = true;
    }
  };
  static TList& List() {
    thread_local TList l;
    return l;
  }
  static inline thread_local bool tlGone = false;
};

}  // namespace korvi
