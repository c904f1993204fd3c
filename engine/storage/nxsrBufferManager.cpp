// The block cache: memory of the images, the replacement lists with their quotas, eviction, and
// the operations through which blocks are fetched, added, changed and discarded.

#include "engine/storage/nxsrBufferManager.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/base/nxllUtils.h"
#include "rtl/CastByClass.h"
#include "engine/storage/nxseHeaderAccess.h"
#include "engine/storage/nxseJournalEngine.h"

namespace korvi {

// ---- Memory -----------------------------------------------------------------------------------------

namespace {
std::atomic<std::int64_t> gBlockMemoryInUse{0};
std::atomic<std::int64_t> gBlockMemoryLimit{0};
// The sum of the caches' sizes: freed block memory is kept while it and the memory in use fit.
std::atomic<std::int64_t> gBlockMemoryKeep{0};
}  // namespace

namespace {

// Block memory of the power-of-two sizes (4 to 64 KiB) is cut from chunks of 4 MiB whose pages are
// made present a 2 MiB region at a time, as the blocks handed out reach it, and a freed block is
// kept for the next block of its size. A new table grows by thousands of blocks in one
// transaction: one mapping per chunk costs far less than a page fault and an aligned heap
// allocation per block. The chunks lie on 2 MiB boundaries and are asked to be backed by large
// pages, each region made present in one call: where page faults trap to the host
// (virtual machines), the first write of each 4 KiB page of a fresh mapping cost more than what
// a growing table does with the block (128 MiB: 1.0 to 1.9 s page by page, about 25 ms as large
// pages made present at once), and the cache's scattered blocks take fewer address translations.
//
// Free blocks beyond kKeepHot bytes of a size go back to the system so that the process does not
// keep what a big transaction once needed, and they go back a whole 2 MiB region at a time: a
// region whose blocks are all free is given back in one call and made present again in one call
// (a large page again) when a block of it is needed. Giving back part of a region split its large
// page, and every reused block then faulted 4 KiB at a time, page by page, which was a quarter of
// a big DELETE. Only when the free blocks stay scattered over regions still in use, more than
// kScatteredSlack bytes beyond kKeepHot, do single blocks go back, in sorted runs with one call per
// run (a closing table frees thousands of blocks at once, and a call per block, each flushing
// every core's address cache, cost more than the copy of its records); such a block is handed out
// last, its run made present in one call.
//
// Where the caches' sizes leave room beside the block memory in use, freed blocks are kept for
// reuse up to that room rather than kKeepHot alone: a table deleted and made anew (a reload of a
// table's contents) otherwise gave back every block it freed beyond kKeepHot and made as much
// present again while it filled, zeroed by the system page by page (on this virtual machine about
// 2 ms a MB against 0.05 ms for memory used again). The process never keeps more block memory
// than its caches may hold, and the room is given back too when the machine runs short of memory.
class TnxBlockMemoryPool {
public:
  static constexpr std::uint32_t kChunkBytes = 4u << 20;
  static constexpr std::size_t kRegionBytes = 2u << 20;
  static constexpr std::size_t kFirstStep = 64u << 10;
  static constexpr std::size_t kKeepHot = 16u << 20;
  static constexpr std::size_t kReleaseBatch = 4u << 20;
  static constexpr std::size_t kScatteredSlack = 48u << 20;

  // Free bytes a size keeps: kKeepHot, or the room the caches' sizes leave beside the memory in use
  // and the free blocks of the other sizes. Called with the lock held.
  std::size_t Keep(int aClass) const {
    std::int64_t room =
        gBlockMemoryKeep.load(std::memory_order_relaxed) - gBlockMemoryInUse.load(std::memory_order_relaxed);
    for (int k = 0; k < 5; ++k)
      if (k != aClass) room -= static_cast<std::int64_t>(FClasses[k].Hot.size()) * (4096 << k);
    return room > static_cast<std::int64_t>(kKeepHot) ? static_cast<std::size_t>(room) : kKeepHot;
  }

  static int ClassOf(std::uint32_t aBytes) {
    for (int c = 0; c < 5; ++c)
      if (aBytes == (4096u << c)) return c;
    return -1;
  }

  // Hot blocks first, then the rest of the newest chunk, then given-back regions and blocks made
  // present again; a new chunk only when nothing is free. aZero: the block is memory the system
  // has just handed out (a fresh mapping's or pages given back and made present again), which it
  // cleared; a hot block holds what its last holder wrote.
  PnxBlock Alloc(int aClass, bool& aZero) {
    const std::uint32_t bytes = 4096u << aClass;
    std::lock_guard<std::mutex> g(FLock);
    TClass& c = FClasses[aClass];
    aZero = false;
    if (!c.Hot.empty()) {
      PnxBlock p = c.Hot.back();
      c.Hot.pop_back();
      Counted(c, p, -1);
      const std::size_t hot = c.Hot.size() * bytes;
      c.ReleaseAt = std::min(c.ReleaseAt, hot - std::min(hot, Keep(aClass)) + kReleaseBatch);
      return p;
    }
    // Fresh pages are cleared by the system first (about 2 ms a MB here): a free block of a larger
    // size, its pages present, serves as blocks of this one before any memory not yet present.
    if (c.Next == c.End || c.Next == c.Present)
      if (PnxBlock p = FromLarger(aClass)) return p;
    aZero = true;
    if (c.Next == c.End) {
      if (!c.Cold.empty()) return FromColdRegion(c, bytes);
      if (!c.Scattered.empty()) return FromScattered(c, bytes);
      const bool first = !c.Mapped;
      PnxBlock m = MapChunk(first);
      if (!m) return nullptr;
      c.Mapped = true;
      c.Next = m;
      c.End = c.Next + kChunkBytes;
      c.Present = first ? m : m + kRegionBytes;
      c.Step = first ? kFirstStep : 0;
      try {
        for (std::size_t r = 0; r < kChunkBytes; r += kRegionBytes) c.FreeIn[RegionOf(m + r)] = 0;
      } catch (...) {
        // An untracked region is only never given back whole.
      }
    }
    PnxBlock p = c.Next;
    if (p == c.Present) {
      // Present memory ends on a multiple of kFirstStep, which every block size divides: the
      // next block starts where it ends.
      std::size_t n = kRegionBytes;
      if (c.Step) {
        const std::size_t left = kRegionBytes - reinterpret_cast<std::uintptr_t>(p) % kRegionBytes;
        n = std::min<std::size_t>(c.Step, left);
        c.Step = n == left ? 0 : c.Step * 2;
      }
      Populate(p, n);
      c.Present += n;
    }
    c.Next += bytes;
    return p;
  }

  void Free(int aClass, PnxBlock aBlock) {
    const std::uint32_t bytes = 4096u << aClass;
    std::lock_guard<std::mutex> g(FLock);
    TClass& c = FClasses[aClass];
    try {
      c.Hot.push_back(aBlock);
    } catch (...) {
      return;  // without room in the list the block is lost to reuse, not to correctness
    }
    Counted(c, aBlock, +1);
    if (c.Hot.size() * bytes < kKeepHot + c.ReleaseAt) return;
    const std::size_t keep = Keep(aClass);
    if (c.Hot.size() * bytes >= keep + c.ReleaseAt) Release(c, bytes, keep);
  }

  // Every size down to kKeepHot.
  void Trim() {
    std::lock_guard<std::mutex> g(FLock);
    for (int k = 0; k < 5; ++k)
      if (FClasses[k].Hot.size() * (4096u << k) > kKeepHot) Release(FClasses[k], 4096u << k, kKeepHot);
  }

  std::int64_t KeptBytes(int aClass) {
    std::lock_guard<std::mutex> g(FLock);
    return static_cast<std::int64_t>(FClasses[aClass].Hot.size()) * (4096 << aClass);
  }

private:
  struct TClass {
    std::vector<PnxBlock> Hot;        // free blocks with their pages
    std::vector<PnxBlock> Cold;       // regions given back whole, every block of them free
    std::vector<PnxBlock> Scattered;  // free blocks given back alone, sorted runs
    std::unordered_map<std::uintptr_t, std::uint32_t> FreeIn;  // region -> its blocks in Hot and Scattered
    PnxBlock Next = nullptr;          // the rest of the newest chunk
    PnxBlock End = nullptr;
    PnxBlock Present = nullptr;       // the newest chunk's pages are present up to here
    std::size_t Step = 0;             // the next step of the first region of the first chunk, 0: none
    bool Mapped = false;              // a chunk of this size was mapped before
    std::size_t ReleaseAt = kReleaseBatch;  // Hot bytes beyond the kept size that start a release
  };

  static std::uintptr_t RegionOf(PnxBlock aBlock) { return reinterpret_cast<std::uintptr_t>(aBlock) / kRegionBytes; }

  static void Counted(TClass& c, PnxBlock aBlock, int aDelta) {
    auto it = c.FreeIn.find(RegionOf(aBlock));
    if (it != c.FreeIn.end()) it->second += aDelta;
  }

  static void Populate(PnxBlock aStart, std::size_t aBytes) {
    if (::madvise(aStart, aBytes, MADV_POPULATE_WRITE) != 0) {
      // A kernel without it: the pages are written once here, as the mapping's populate did.
      for (std::size_t i = 0; i < aBytes; i += 4096) static_cast<volatile std::uint8_t*>(aStart)[i] = 0;
    }
  }

  // A chunk on a large-page boundary; null when the system has no memory. Its regions are made
  // present one at a time, as large pages, when the first block of each is handed out; but the
  // first region of the first chunk of a size gets no large-page advice and is made present in
  // steps of 64 KiB doubling: a small statement of a fresh process uses a few blocks of each
  // size it touches, and paid for zeroing a whole chunk of each (a 2 MiB page costs about 1 ms
  // on this virtual machine, where the host backs the guest's memory at its first touch too).
  // A size that needs a second chunk is a large user: it gets large pages from there on.
  static PnxBlock MapChunk(bool aFirst) {
    void* m = ::mmap(nullptr, kChunkBytes + kRegionBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return nullptr;
    const auto base = reinterpret_cast<std::uintptr_t>(m);
    const std::uintptr_t start = (base + kRegionBytes - 1) & ~(std::uintptr_t(kRegionBytes) - 1);
    if (start > base) ::munmap(m, start - base);
    const std::uintptr_t end = start + kChunkBytes, mapEnd = base + kChunkBytes + kRegionBytes;
    if (mapEnd > end) ::munmap(reinterpret_cast<void*>(end), mapEnd - end);
    auto* p = reinterpret_cast<PnxBlock>(start);
    // Advice only: small pages where it is not taken.
    if (aFirst) {
      ::madvise(p + kRegionBytes, kChunkBytes - kRegionBytes, MADV_HUGEPAGE);
    } else {
      ::madvise(p, kChunkBytes, MADV_HUGEPAGE);
      Populate(p, kRegionBytes);
    }
    return p;
  }

  // A hot block of the nearest larger size that has one, cut into blocks of aClass: the first is
  // handed out and the others become hot. The larger size counts the block as handed out for
  // good (its region is never whole again there, as a block lost to reuse); the pieces are this
  // size's blocks from then on. Null when no larger size has a hot block. Called with the lock held.
  PnxBlock FromLarger(int aClass) {
    const std::uint32_t bytes = 4096u << aClass;
    TClass& c = FClasses[aClass];
    for (int k = aClass + 1; k < 5; ++k) {
      TClass& l = FClasses[k];
      if (l.Hot.empty()) continue;
      const std::size_t pieces = std::size_t(1) << (k - aClass);
      try {
        c.Hot.reserve(c.Hot.size() + pieces - 1);
      } catch (...) {
        return nullptr;
      }
      PnxBlock b = l.Hot.back();
      l.Hot.pop_back();
      Counted(l, b, -1);
      const std::size_t hot = l.Hot.size() * (4096u << k);
      l.ReleaseAt = std::min(l.ReleaseAt, hot - std::min(hot, Keep(k)) + kReleaseBatch);
      for (std::size_t i = pieces - 1; i >= 1; --i) c.Hot.push_back(b + i * bytes);
      return b;
    }
    return nullptr;
  }

  // A region given back whole is made present again in one call; its other blocks become hot.
  static PnxBlock FromColdRegion(TClass& c, std::uint32_t aBytes) {
    const std::size_t n = kRegionBytes / aBytes;
    try {
      c.Hot.reserve(c.Hot.size() + n);
    } catch (...) {
      return FromScattered(c, aBytes);
    }
    PnxBlock r = c.Cold.back();
    c.Cold.pop_back();
    Populate(r, kRegionBytes);
    for (std::size_t i = n - 1; i >= 1; --i) c.Hot.push_back(r + i * aBytes);
    auto it = c.FreeIn.find(RegionOf(r));
    if (it != c.FreeIn.end()) it->second = static_cast<std::uint32_t>(n - 1);
    return r;
  }

  // The last resort: a block given back alone, with the rest of its run made present in one call.
  static PnxBlock FromScattered(TClass& c, std::uint32_t aBytes) {
    if (c.Scattered.empty()) return nullptr;
    std::size_t i = c.Scattered.size() - 1, room = kKeepHot / aBytes;
    // Runs were appended in ascending order: the back of the list ends one.
    while (i > 0 && c.Scattered[i - 1] + aBytes == c.Scattered[i] && c.Scattered.size() - i < room) --i;
    const std::size_t run = c.Scattered.size() - i;
    try {
      c.Hot.reserve(c.Hot.size() + run);
    } catch (...) {
      i = c.Scattered.size() - 1;
    }
    PnxBlock first = c.Scattered[i];
    Populate(first, (c.Scattered.size() - i) * aBytes);
    PnxBlock p = c.Scattered.back();
    c.Scattered.pop_back();
    Counted(c, p, -1);
    while (c.Scattered.size() > i) {
      c.Hot.push_back(c.Scattered.back());
      c.Scattered.pop_back();
    }
    return p;
  }

  // Gives back the regions whose blocks are all free, then, only when the free blocks stay
  // scattered over regions in use beyond the slack, single blocks down to aKeep bytes. Called
  // with the lock held.
  static void Release(TClass& c, std::uint32_t aBytes, std::size_t aKeep) {
    const std::size_t perRegion = kRegionBytes / aBytes;
    std::size_t hot = c.Hot.size() * aBytes;
    try {
      std::vector<std::uintptr_t> whole;
      for (const auto& [region, free] : c.FreeIn)
        if (free == perRegion) whole.push_back(region);
      std::sort(whole.begin(), whole.end());
      // Regions go in address order until what stays is the kept size.
      std::size_t give = 0;
      // (A region with blocks given back singly holds less than its size: the count stops at zero.)
      while (give < whole.size() && give * kRegionBytes < hot && hot - give * kRegionBytes > aKeep) ++give;
      whole.resize(give);
      if (!whole.empty()) {
        c.Cold.reserve(c.Cold.size() + whole.size());
        auto inWhole = [&](PnxBlock b) { return std::binary_search(whole.begin(), whole.end(), RegionOf(b)); };
        std::erase_if(c.Hot, inWhole);
        std::erase_if(c.Scattered, inWhole);
        for (std::uintptr_t region : whole) {
          auto* r = reinterpret_cast<PnxBlock>(region * kRegionBytes);
          ::madvise(r, kRegionBytes, MADV_DONTNEED);
          c.FreeIn[region] = 0;
          c.Cold.push_back(r);
        }
      }
      hot = c.Hot.size() * aBytes;
      if (hot > aKeep + kScatteredSlack) {
        // The oldest freed blocks go back, so the ones just freed are reused warm.
        const std::size_t n = (hot - aKeep) / aBytes;
        c.Scattered.reserve(c.Scattered.size() + n);
        const auto from = c.Scattered.size();
        c.Scattered.insert(c.Scattered.end(), c.Hot.begin(), c.Hot.begin() + static_cast<std::ptrdiff_t>(n));
        c.Hot.erase(c.Hot.begin(), c.Hot.begin() + static_cast<std::ptrdiff_t>(n));
        std::sort(c.Scattered.begin() + static_cast<std::ptrdiff_t>(from), c.Scattered.end());
        for (std::size_t i = from; i < c.Scattered.size();) {
          std::size_t j = i + 1;
          while (j < c.Scattered.size() && c.Scattered[j] == c.Scattered[j - 1] + aBytes) ++j;
          ::madvise(c.Scattered[i], (j - i) * aBytes, MADV_DONTNEED);
          i = j;
        }
      }
    } catch (...) {
      // Without room for the lists the pages stay; the next release tries again.
    }
    // The next pass waits for another batch of freed blocks: a pass over regions still in use
    // gives nothing back, and one per freed block would cost the whole list each time.
    c.ReleaseAt = c.Hot.size() * aBytes - std::min(c.Hot.size() * aBytes, aKeep) + kReleaseBatch;
  }

  std::mutex FLock;
  TClass FClasses[5];
};

// Block memory of this size and more (the 4 MiB scratch blocks) is a mapping of its own.
constexpr std::uint32_t kBlockMemoryMapBytes = 1u << 20;

// Such mappings freed last, kept with their pages for the next one of the same size, up to
// kSpareMapBytes (all of them go back with nxTrimBlockMemory): the bulk builder's containers of
// one build after another (each pack, each index) were mapped and made present page by page,
// 1.2 ms for 4 MiB here, and unmapped again at the build's end.
constexpr std::size_t kSpareMapBytes = 8u << 20;

class TnxSpareMaps {
public:
  // A kept mapping of exactly aBytes, or null.
  void* Take(std::uint32_t aBytes) {
    std::lock_guard<std::mutex> g(FLock);
    for (std::size_t i = FMaps.size(); i-- > 0;)
      if (FMaps[i].second == aBytes) {
        void* p = FMaps[i].first;
        FMaps.erase(FMaps.begin() + static_cast<std::ptrdiff_t>(i));
        FBytes -= aBytes;
        return p;
      }
    return nullptr;
  }
  // Whether the mapping is kept; else the caller gives it back.
  bool Keep(void* aMap, std::uint32_t aBytes) {
    std::lock_guard<std::mutex> g(FLock);
    if (FBytes + aBytes > kSpareMapBytes) return false;
    try {
      FMaps.emplace_back(aMap, aBytes);
    } catch (...) {
      return false;
    }
    FBytes += aBytes;
    return true;
  }
  void Trim() {
    std::lock_guard<std::mutex> g(FLock);
    for (const auto& [map, bytes] : FMaps) ::munmap(map, bytes);
    FMaps.clear();
    FBytes = 0;
  }

private:
  std::mutex FLock;
  std::vector<std::pair<void*, std::uint32_t>> FMaps;
  std::size_t FBytes = 0;
};

TnxSpareMaps& SpareMaps() {
  // Never destroyed, as the pool.
  static TnxSpareMaps* spares = new TnxSpareMaps();
  return *spares;
}

TnxBlockMemoryPool& BlockMemoryPool() {
  // Never destroyed: images may be freed by other static objects at the end of the process.
  static TnxBlockMemoryPool* pool = new TnxBlockMemoryPool();
  return *pool;
}

}  // namespace

void nxMakeBlockMemoryPresent(void* aStart, std::size_t aBytes) {
  if (aBytes == 0) return;
  const auto from = reinterpret_cast<std::uintptr_t>(aStart) & ~std::uintptr_t(4095);
  const auto to = (reinterpret_cast<std::uintptr_t>(aStart) + aBytes + 4095) & ~std::uintptr_t(4095);
  if (::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) != 0) {
    // A kernel without it: each page is written once with the byte it holds.
    for (std::uintptr_t a = from; a < to; a += 4096) {
      volatile std::uint8_t* b = reinterpret_cast<volatile std::uint8_t*>(a);
      *b = *b;
    }
  }
}

PnxBlock nxAllocBlockMemory(std::uint32_t aBytes, bool aZero, bool aPresent) {
  std::int64_t limit = gBlockMemoryLimit.load(std::memory_order_relaxed);
  std::int64_t now = gBlockMemoryInUse.fetch_add(aBytes) + aBytes;
  if (limit > 0 && now > limit) {
    gBlockMemoryInUse.fetch_sub(aBytes);
    throw EnxServerException(DBIERR_NOMEMORY);
  }
  void* p = nullptr;
  // Memory the system has just cleared is not cleared again: a growing cache's every new block
  // came from fresh pages, and the clearing wrote each block a second time.
  bool zeroed = false;
  const int c = TnxBlockMemoryPool::ClassOf(aBytes);
  if (c >= 0) {
    p = BlockMemoryPool().Alloc(c, zeroed);
  } else if (aBytes >= kBlockMemoryMapBytes) {
    // Blocks of megabytes are mapped with their pages present: filled page by page, each page's
    // first touch cost a fault of its own. A user that makes them present ahead of its writes
    // (the bulk builder's containers, which seldom fill) takes only the mapping.
    p = SpareMaps().Take(aBytes);
    if (p) {
      // Kept from such a user, it may be present only in part.
      if (aPresent) nxMakeBlockMemoryPresent(p, aBytes);
    } else {
      p = ::mmap(nullptr, aBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | (aPresent ? MAP_POPULATE : 0),
                 -1, 0);
      if (p == MAP_FAILED) p = nullptr;
      zeroed = p != nullptr;
    }
  } else if (posix_memalign(&p, 4096, aBytes) != 0) {
    p = nullptr;
  }
  if (!p) {
    gBlockMemoryInUse.fetch_sub(aBytes);
    throw EnxServerException(DBIERR_NOMEMORY);
  }
  if (aZero && !zeroed) std::memset(p, 0, aBytes);
  return static_cast<PnxBlock>(p);
}

void nxFreeBlockMemory(PnxBlock aBlock, std::uint32_t aBytes) {
  if (!aBlock) return;
  const int c = TnxBlockMemoryPool::ClassOf(aBytes);
  if (c >= 0)
    BlockMemoryPool().Free(c, aBlock);
  else if (aBytes >= kBlockMemoryMapBytes) {
    if (!SpareMaps().Keep(aBlock, aBytes)) ::munmap(aBlock, aBytes);
  }
  else
    std::free(aBlock);
  gBlockMemoryInUse.fetch_sub(aBytes);
}

std::int64_t nxBlockMemoryInUse() { return gBlockMemoryInUse.load(); }
void nxSetBlockMemoryLimit(std::int64_t aBytes) { gBlockMemoryLimit = aBytes; }
void nxAddBlockMemoryKeep(std::int64_t aBytes) { gBlockMemoryKeep.fetch_add(aBytes); }
std::int64_t nxBlockMemoryKept(std::uint32_t aBlockBytes) {
  const int c = TnxBlockMemoryPool::ClassOf(aBlockBytes);
  return c >= 0 ? BlockMemoryPool().KeptBytes(c) : 0;
}
void nxTrimBlockMemory() {
  BlockMemoryPool().Trim();
  SpareMaps().Trim();
}

const std::uint8_t* nxSharedEmptyBlock() {
  // Read-only pages of zeros: a caller that writes into a block it may only read stops at once.
  static const std::uint8_t* block = [] {
    void* p = ::mmap(nullptr, nxMaxBlockSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
      static const std::uint8_t zeros[nxMaxBlockSize] = {};
      return zeros;
    }
    return static_cast<const std::uint8_t*>(p);
  }();
  return block;
}

// Never inlined: g++ 12 at -O3 takes an inlined free() for one that does not match the class's
// operator new and stops the release build.
[[gnu::noinline]] void* TnxCacheAllocated::operator new(std::size_t aSize) {
  void* p = std::malloc(aSize);
  if (!p) throw EnxServerException(DBIERR_NOMEMORY);
  return p;
}

[[gnu::noinline]] void TnxCacheAllocated::operator delete(void* p) noexcept { std::free(p); }

std::string nxSignatureText(const std::uint8_t* aBlock) {
  std::string s;
  for (int i = 0; i < 4; ++i) {
    char c = static_cast<char>(aBlock[i]);
    s += (c >= 32 && c < 127) ? c : '?';
  }
  return s;
}

std::uint32_t nxBlockSizeShift(TnxBlockSizeAll aSize) {
  switch (aSize) {
    case nxbs4k: return 12;
    case nxbs8k: return 13;
    case nxbs16k: return 14;
    case nxbs32k: return 15;
    case nxbs64k: return 16;
    case nxbs4M: return 22;
  }
  return 12;
}

std::uint32_t nxBlockSizePages(TnxBlockSizeAll aSize) { return nxBlockSizeAllBytes(aSize) / 4096; }

// ---- Release methods ----------------------------------------------------------------------------------

void TnxReleaseMethod::operator()(PnxBlock& aBlock) {
  aBlock = nullptr;
  if (TnxReadOnlyBlock* b = FBlock) {
    FBlock = nullptr;
    b->ReleaseHold();
  }
}

void TnxReleaseList::Release() {
  for (TItem& i : rlItems) i.Method(i.Block);
  rlItems.clear();
}

// ---- Cache blocks ----------------------------------------------------------------------------------------

TnxCacheBlock::TnxCacheBlock(TnxBaseTempStorage* aTempStore, TnxBlockSizeAll aSize, TnxBlockObject* aOwner,
                             bool aZero, bool aPresent)
    : cbTempStore(aTempStore), cbSize(aSize), cbOwner(aOwner) {
  cbBlock = nxAllocBlockMemory(SizeBytes(), aZero, aPresent);
}

TnxCacheBlock::TnxCacheBlock(TnxCacheBlock& aSource, TnxBlockObject* aOwner)
    : cbTempStore(aSource.cbTempStore), cbSize(aSource.cbSize), cbOwner(aOwner) {
  cbBlock = nxAllocBlockMemory(SizeBytes(), false);
  try {
    if (aSource.cbState == cbsStored)
      aSource.cbTempStore->PeekBlock(aSource.cbTempNum, cbSize, cbBlock);
    else
      std::memcpy(cbBlock, aSource.cbBlock, SizeBytes());
  } catch (...) {
    nxFreeBlockMemory(cbBlock, SizeBytes());
    throw;
  }
}

TnxCacheBlock::~TnxCacheBlock() {
  nxFreeBlockMemory(cbBlock, SizeBytes());
  if (cbTempNum != nxNoTempNum && cbTempStore) {
    try {
      cbTempStore->ReleaseBlock(cbTempNum, cbSize);
    } catch (...) {
      // A slot that cannot be given back only costs temporary space.
    }
  }
}

bool TnxCacheBlock::CanStore() const {
  return cbState == cbsMapped && cbTempStore && cbTempStore->HasSpaceFor(cbSize);
}

void TnxCacheBlock::SetState(TnxCacheBlockState aState) {
  if (aState == cbState) return;
  if (cbOwner && cbOwner->boBufferManager) cbOwner->boBufferManager->CopiesChanged();
  if (aState == cbsStored) {
    if (cbOwner) cbOwner->Validate(cbBlock);
    cbTempNum = cbTempStore->WriteBlock(cbBlock, cbSize);
    nxFreeBlockMemory(cbBlock, SizeBytes());
    cbBlock = nullptr;
    cbState = cbsStored;
  } else {
    // Allocated memory does not exist here: both other states are memory in the address space.
    if (cbState == cbsStored) {
      PnxBlock b = nxAllocBlockMemory(SizeBytes(), false);
      try {
        cbTempStore->ReadBlock(cbTempNum, cbSize, b);
      } catch (...) {
        nxFreeBlockMemory(b, SizeBytes());
        throw;
      }
      cbBlock = b;
      cbTempNum = nxNoTempNum;
    }
    cbState = cbsMapped;
  }
}

PnxBlock TnxCacheBlock::Block() {
  if (cbState != cbsMapped) SetState(cbsMapped);
  return cbBlock;
}

// ---- Block objects ---------------------------------------------------------------------------------------

TnxBlockObject::TnxBlockObject(TnxBufferManager* aBufferManager, TnxBlockSizeAll aSize)
    : boBufferManager(aBufferManager), boBlockSize(aSize) {}

TnxBlockObject::~TnxBlockObject() {
  if (boBufferManager) boBufferManager->RemoveFromLists(this);
}

void TnxBlockObject::NewCacheBlock(bool aZero, bool aPresent) {
  TnxBaseTempStorage* store = boBufferManager->bmTempStore.get();
  if (auto* rob = dynamic_cast<TnxReadOnlyBlock*>(this)) {
    if (rob->robFile->fiTempStore) store = rob->robFile->fiTempStore;
  } else if (auto* mb = dynamic_cast<TnxModifiedBlock*>(this)) {
    if (mb->mbReadOnlyBlock->robFile->fiTempStore) store = mb->mbReadOnlyBlock->robFile->fiTempStore;
  }
  // No change of copies to count: a copy noted by a transaction has memory already, and keeps it.
  if (boCacheBlock) {
    std::memset(boCacheBlock->Block(), 0, boCacheBlock->SizeBytes());
  } else {
    boCacheBlock = std::make_unique<TnxCacheBlock>(store, boBlockSize, this, aZero, aPresent);
  }
  boBufferManager->UpdateBlockList(this, true);
}

void TnxBlockObject::FreeCacheBlock() {
  if (!boCacheBlock) return;
  boBufferManager->CopiesChanged();
  boCacheBlock.reset();
  boBufferManager->UpdateBlockList(this, true);
}

void TnxBlockObject::TakeCacheBlockFrom(TnxBlockObject* aOther) {
  // Memory taken from an image (a first copy, an older image for snapshots) was no copy's.
  // Cast by the block's class: every block a nested level changes passes here on its commit.
  if (!CastByClass<TnxReadOnlyBlock>(aOther)) boBufferManager->CopiesChanged();
  std::unique_ptr<TnxCacheBlock> cb = std::move(aOther->boCacheBlock);
  boBufferManager->RemoveFromLists(aOther);
  boBufferManager->RemoveFromLists(this);
  boCacheBlock = std::move(cb);
  if (boCacheBlock) {
    boCacheBlock->cbOwner = this;
    boBufferManager->UpdateBlockList(this, false);
  }
}

bool TnxBlockObject::EvictCacheBlock(bool aForce) {
  if (!boCacheBlock || !boCacheBlock->CanStore()) return false;
  boBufferManager->CopiesChanged();
  boCacheBlock->SetState(cbsStored);
  boBufferManager->UpdateBlockList(this, true);
  return true;
}

// ---- Scratch blocks -------------------------------------------------------------------------------------

TnxScratchBlock::TnxScratchBlock(TnxBufferManager* aBufferManager, TnxBlockSizeAll aSize)
    : TnxBlockObject(aBufferManager, aSize), sbID(nxTickCount64()) {}

TnxEvictResult TnxScratchBlock::CheckedEvict(bool aForce) {
  if (sbRefCount > 0) return erNone;
  return EvictCacheBlock(aForce) ? erThis : erNone;
}

// ---- Buffer manager: construction, lock, LSNs ---------------------------------------------------------

TnxBufferManager::TnxBufferManager(const std::string& aTempDir) : bmTempDir(aTempDir) {
  bmTempStore = std::make_unique<TnxNullTempStorage>();
  SetMaxRAM(10);
}

namespace {
// Each cache's size as it counts in the block memory kept for reuse (nxAddBlockMemoryKeep).
std::mutex gCacheSizesLock;
std::unordered_map<const TnxBufferManager*, std::int64_t>* gCacheSizes = nullptr;

void CountCacheSize(const TnxBufferManager* aCache, std::int64_t aBytes) {
  std::lock_guard<std::mutex> g(gCacheSizesLock);
  if (!gCacheSizes) gCacheSizes = new std::unordered_map<const TnxBufferManager*, std::int64_t>();
  auto it = gCacheSizes->find(aCache);
  const std::int64_t before = it == gCacheSizes->end() ? 0 : it->second;
  if (aBytes > 0) (*gCacheSizes)[aCache] = aBytes;
  else if (it != gCacheSizes->end()) gCacheSizes->erase(it);
  nxAddBlockMemoryKeep(aBytes - before);
}
}  // namespace

TnxBufferManager::~TnxBufferManager() {
  // Wait for a thread that is still inside.
  Lock();
  Unlock();
  CountCacheSize(this, 0);
  // Journals kept open for the next commit go with the engine.
  nxReleaseIdleJournals(this);
  // Scratch blocks left behind go first: they hold slots of the storages.
  for (int t = 0; t < nxTierCount; ++t)
    for (int k = 0; k < 2; ++k)
      for (int p = 0; p < 2; ++p)
        for (TnxBlockObject* o = bmBlockListHead[t][k][p]; o;) {
          TnxBlockObject* next = o->boBlockNext[t];
          if (auto* sb = dynamic_cast<TnxScratchBlock*>(o)) {
            delete sb;
            next = bmBlockListHead[t][k][p];
          }
          o = next;
        }
  // Whatever is still cached goes with the cache (files remove their blocks when they go, so every
  // image left here still has its file).
  while (bmInUseListHead) DestroyImage(bmInUseListHead);
}

std::int32_t TnxBufferManager::UnlockAll() {
  std::int32_t d = bmLockDepth;
  if (tlRunOf == this) {
    tlRunSuspended = this;
    tlRunOf = nullptr;
  }
  for (std::int32_t i = 0; i < d; ++i) Unlock();
  return d;
}

void TnxBufferManager::RelockAll(std::int32_t aDepth) {
  for (std::int32_t i = 0; i < aDepth; ++i) Lock();
  if (tlRunSuspended == this) {
    tlRunOf = this;
    tlRunSuspended = nullptr;
  }
}

TnxLSN TnxBufferManager::CurrentLSN() {
  TnxBufferManagerLock g(this);
  return bmCurrentLSN;
}

TnxLSN TnxBufferManager::NextLSN() {
  TnxBufferManagerLock g(this);
  return ++bmCurrentLSN;
}

void TnxBufferManager::SetNextLSN(TnxLSN aValue) {
  TnxBufferManagerLock g(this);
  if (aValue > bmCurrentLSN) bmCurrentLSN = aValue;
}

// ---- Quotas and temporary storage --------------------------------------------------------------------

void TnxBufferManager::GetMemoryStatus(TnxMemoryStatus& aStatus) {
  TnxMemorySources sources;
  {
    std::lock_guard<std::mutex> g(bmMemoryCheckLock);
    sources = bmMemorySources;
  }
  nxGetMemoryStatus(aStatus, sources);
}

void TnxBufferManager::SetMemorySources(const TnxMemorySources& aSources) {
  {
    std::lock_guard<std::mutex> g(bmMemoryCheckLock);
    bmMemorySources = aSources;
  }
  InvalidateMemoryState();
}

namespace {

// Room this far above a reserve holds all a cache may take (its quota is at most 1 536 MiB) and a
// margin: the engine's own growth cannot make memory short before the next reading, so that
// comes after kAmpleCheckInterval ms instead of nxMemoryCheckInterval. Reading the figures (the
// system's files, the control groups' on the way up) costs hundreds of block fetches, and a
// redraw or a query longer than the short interval met it nearly every time.
constexpr std::uint64_t kAmpleRoom = (1536ull + 256ull) << 20;
constexpr std::uint64_t kAmpleCheckInterval = 1000;  // ms

}  // namespace

void TnxBufferManager::CheckMemoryPressureNow() {
  // The tick the last reading counts from: one that found ample room counts from later.
  std::uint64_t at = bmMemoryCheckedAt.load(std::memory_order_relaxed);
  std::uint64_t now = nxTickCount64();
  if (at != 0 && (now < at || now - at < nxMemoryCheckInterval)) return;
  // One thread reads the figures; the others go on with the last answer.
  bool idle = false;
  if (!bmMemoryReading.compare_exchange_strong(idle, true)) return;
  struct TDone {
    std::atomic<bool>& Flag;
    ~TDone() { Flag.store(false); }
  } done{bmMemoryReading};
  TnxMemoryStatus st;
  GetMemoryStatus(st);
  const bool shortNow = st.ullTotalPhys != 0 && st.ullAvailPhys < nxMemoryReserve;
  bmMemoryShort.store(shortNow, std::memory_order_relaxed);
  // Free block memory kept for reuse goes back first: it holds nothing anybody reads.
  if (shortNow) nxTrimBlockMemory();
  bmAddressSpaceShort.store(st.ullTotalVirtual != 0 && st.ullAvailVirtual < nxAddressSpaceReserve,
                            std::memory_order_relaxed);
  const bool ample = st.ullTotalPhys != 0 && st.ullAvailPhys >= nxMemoryReserve + kAmpleRoom &&
                     st.ullTotalVirtual != 0 && st.ullAvailVirtual >= nxAddressSpaceReserve + kAmpleRoom;
  bmMemoryCheckedAt.store((now == 0 ? 1 : now) + (ample ? kAmpleCheckInterval - nxMemoryCheckInterval : 0),
                          std::memory_order_relaxed);
}

void TnxBufferManager::SetMaxRAM(std::int32_t aValue) {
  TnxBufferManagerLock g(this);
  bmMaxRAM = aValue;
  // Without a large-memory service the cache lives in the address space alone.
  if (bmMaxRAM > 1536) bmMaxRAM = 1536;
  if (bmMaxRAM < 0) bmMaxRAM = 0;
  TnxMemoryStatus st;
  GetMemoryStatus(st);
  std::int64_t physMB = static_cast<std::int64_t>(st.ullTotalPhys / 1048576);
  std::int64_t virtMB = static_cast<std::int64_t>(st.ullTotalVirtual / 1048576);
  if (physMB > 0 && bmMaxRAM > physMB * 8 / 10) bmMaxRAM = static_cast<std::int32_t>(physMB * 8 / 10);
  std::int64_t a = virtMB - 1024;
  if (a > 1536) a = 1536;
  if (a < 16) a = 16;
  std::int64_t m = bmMaxRAM < a ? bmMaxRAM : a;
  const auto pages = static_cast<std::uint32_t>(m * 256);
  try {
    CountCacheSize(this, m << 20);
  } catch (const std::bad_alloc&) {
    // Not counted: freed blocks of this cache are given back beyond the least kept, as before.
  }
  bmMaxPages[cbsMapped][blkRecent] = nxProbationPages(pages);
  bmMaxPages[cbsMapped][blkFrequent] = pages - nxProbationPages(pages);
  for (int k = 0; k < 2; ++k) {
    bmMaxPages[cbsAllocated][k] = 0;
    bmMaxPages[cbsStored][k] = 0;
  }
  bmUseAllocated = false;
  bmCacheIsColdCheckState = cbsMapped;
}

void TnxBufferManager::SetScanResistant(bool aValue) {
  TnxBufferManagerLock g(this);
  bmScanResistant = aValue;
}

std::int32_t TnxBufferManager::TempStoreSize() {
  TnxBufferManagerLock g(this);
  return static_cast<std::int32_t>(bmTempStore->Size() / 1048576);
}

void TnxBufferManager::SetTempStoreSize(std::int32_t aValue) {
  TnxBufferManagerLock g(this);
  const TnxTempStorageClass* cls = nxRegisteredTempStorageClass();
  std::unique_ptr<TnxBaseTempStorage> store;
  std::exception_ptr failure;
  if (aValue > 0 && cls) {
    try {
      store = cls->Create(bmTempDir);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (!store) store = std::make_unique<TnxNullTempStorage>();
  if (bmTempStore) bmRetiredTempStores.push_back(std::move(bmTempStore));
  bmTempStore = std::move(store);
  if (failure) std::rethrow_exception(failure);
}

std::int64_t TnxBufferManager::AvailableRAM() {
  TnxBufferManagerLock g(this);
  TnxMemoryStatus st;
  GetMemoryStatus(st);
  if (st.ullTotalPhys == 0) return 0;
  std::int64_t mappedFree = (std::int64_t(bmMaxPages[cbsMapped][0]) + bmMaxPages[cbsMapped][1] -
                             TierLivePages(cbsMapped)) * 4096;
  std::int64_t x = static_cast<std::int64_t>(st.ullAvailVirtual) - mappedFree - 268435456;
  std::int64_t y = static_cast<std::int64_t>(st.ullAvailPhys) - mappedFree - 33554432;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  return x < y ? x : y;
}

// ---- Replacement lists --------------------------------------------------------------------------------

void TnxBufferManager::ListRemove(TnxBlockObject* o, int t, int k, int part) {
  TnxBlockObject*& head = bmBlockListHead[t][k][part];
  TnxBlockObject*& tail = bmBlockListTail[t][k][part];
  if (o->boBlockPrev[t]) o->boBlockPrev[t]->boBlockNext[t] = o->boBlockNext[t];
  else head = o->boBlockNext[t];
  if (o->boBlockNext[t]) o->boBlockNext[t]->boBlockPrev[t] = o->boBlockPrev[t];
  else tail = o->boBlockPrev[t];
  o->boBlockNext[t] = nullptr;
  o->boBlockPrev[t] = nullptr;
  bmBlockListCount[t][k][part] -= nxBlockSizePages(o->boBlockSize);
}

void TnxBufferManager::ListAppend(TnxBlockObject* o, int t, int k, int part) {
  TnxBlockObject*& head = bmBlockListHead[t][k][part];
  TnxBlockObject*& tail = bmBlockListTail[t][k][part];
  o->boBlockNext[t] = nullptr;
  o->boBlockPrev[t] = tail;
  if (tail) tail->boBlockNext[t] = o;
  else head = o;
  tail = o;
  bmBlockListCount[t][k][part] += nxBlockSizePages(o->boBlockSize);
}

void TnxBufferManager::ListPrepend(TnxBlockObject* o, int t, int k, int part) {
  TnxBlockObject*& head = bmBlockListHead[t][k][part];
  TnxBlockObject*& tail = bmBlockListTail[t][k][part];
  o->boBlockPrev[t] = nullptr;
  o->boBlockNext[t] = head;
  if (head) head->boBlockPrev[t] = o;
  else tail = o;
  head = o;
  bmBlockListCount[t][k][part] += nxBlockSizePages(o->boBlockSize);
}

std::uint32_t TnxBufferManager::TierLivePages(int aTier) const {
  return bmBlockListCount[aTier][blkRecent][blpLive] + bmBlockListCount[aTier][blkFrequent][blpLive];
}

std::uint32_t TnxBufferManager::LivePages(TnxCacheBlockState aTier) const { return TierLivePages(aTier); }

void TnxBufferManager::RemoveFromLists(TnxBlockObject* o) {
  if (bmLastCounted == o) bmLastCounted = nullptr;
  if (o->boInLiveList) {
    ListRemove(o, o->boBlockState, o->boBlockFreqUse ? blkFrequent : blkRecent, blpLive);
    o->boInLiveList = false;
  }
  for (int t = 0; t < nxTierCount; ++t)
    if (o->boBlockTracked & (1u << t)) {
      ListRemove(o, t, o->boBlockTrackedFreq[t] ? blkFrequent : blkRecent, blpTracked);
      o->boBlockTracked &= static_cast<std::uint8_t>(~(1u << t));
    }
  o->boBlockState = cbsStored;
}

void TnxBufferManager::UpdateBlockList(TnxBlockObject* o, bool aCountIt) {
  ++bmListMoves;
  int t = o->boCacheBlock ? o->boCacheBlock->State() : cbsStored;
  int oldT = o->boBlockState;
  bool oldFreq = o->boBlockFreqUse;
  const bool arrives = t == cbsMapped && oldT != cbsMapped;
  if (o == bmLastCounted && aCountIt && !arrives && t == cbsMapped && o->boWaiting) return;
  bool freq = true;
  // A block read from its file waits until it is used again some arrivals later (the rows of a
  // block read one after another are one use). Read while the cache is full it waits in the
  // probation, in the order of arrival; read while there is room it waits at the cold end of
  // the frequent list, where it is the first to go once the cache is full: a scan through a
  // file larger than the cache then keeps its first part, and leaves what was used before it.
  bool cold = false;
  bool stays = false;
  if (arrives) {
    o->boWaiting = aCountIt && o->boMayWait && bmScanResistant;
    if (o->boWaiting) {
      freq = TierLivePages(cbsMapped) + nxBlockSizePages(o->boBlockSize) <=
             bmMaxPages[cbsMapped][blkRecent] + bmMaxPages[cbsMapped][blkFrequent];
      cold = freq;
      // Blocks not used for long go before the probation, and the probation grows into the room
      // they leave. That room belongs to the main list: while the probation holds more than its
      // share, a block read goes there as used, and the probation's oldest block makes room for
      // it. Otherwise the probation never shrank back, as nothing read in turns at longer
      // intervals than it keeps a block is promoted: a table twice the cache scanned again and
      // again kept a sixth of the main list's blocks less, stale blocks of its filling once gone.
      if (!freq && bmBlockListCount[cbsMapped][blkRecent][blpLive] > bmMaxPages[cbsMapped][blkRecent]) {
        o->boWaiting = false;
        freq = true;
      }
    }
  } else if (t == cbsMapped) {
    freq = oldFreq;
    if (o->boWaiting && aCountIt && bmMappedArrivals - o->boWaitingSince > ProbationAge(o->boBlockSize)) {
      o->boWaiting = false;
      freq = true;
    }
    stays = o->boWaiting && o->boInLiveList;
  } else {
    o->boWaiting = false;
  }
  if (t == oldT && freq == oldFreq) {
    if (t == cbsStored) return;  // no live list in the stored tier
    if (o->boInLiveList && bmBlockListTail[t][freq ? 1 : 0][blpLive] == o) return;
  }
  if (o->boInLiveList && !stays) {
    ListRemove(o, oldT, oldFreq ? blkFrequent : blkRecent, blpLive);
    o->boInLiveList = false;
  }
  if (o->boBlockTracked & (1u << t)) {
    ListRemove(o, t, o->boBlockTrackedFreq[t] ? blkFrequent : blkRecent, blpTracked);
    o->boBlockTracked &= static_cast<std::uint8_t>(~(1u << t));
  }
  bool bulk = o->boWasBulkLoaded != wblNo;
  if (aCountIt) {
    if (t == cbsMapped) {
      o->boLastUse = bmMappedArrivals + (arrives ? 1 : 0);
      bmLastCounted = o;
      if (o->boBlockCacheHit[oldT] != 0xFFFFFFFFu) o->boBlockCacheHit[oldT]++;
      if (o->boWasBulkLoaded != wblYesTrigger) bmBlockCacheHit[oldT][oldFreq ? 1 : 0][bulk ? 1 : 0]++;
    } else if (t < oldT) {
      if (o->boBlockCacheEvict[oldT] != 0xFFFFFFFFu) o->boBlockCacheEvict[oldT]++;
      bmBlockCacheEvict[oldT][oldFreq ? 1 : 0][bulk ? 1 : 0]++;
    }
    o->boWasBulkLoaded = wblNo;
  }
  if (stays) return;  // a use that does not count yet leaves it where it came in
  if (arrives) o->boWaitingSince = ++bmMappedArrivals;
  if (t < oldT && o->boBlockCacheHit[oldT] > 0 && !(o->boBlockTracked & (1u << oldT))) {
    bool f = o->boBlockCacheHit[oldT] == 0xFFFFFFFFu;
    o->boBlockTrackedFreq[oldT] = f;
    ListAppend(o, oldT, f ? blkFrequent : blkRecent, blpTracked);
    o->boBlockTracked |= static_cast<std::uint8_t>(1u << oldT);
  }
  o->boBlockState = static_cast<TnxCacheBlockState>(t);
  o->boBlockFreqUse = freq;
  // A block put at the warm end without a use counted (a copy's bytes taken over at a commit)
  // is as recent as a use: the cold end's clock must not take it for one unused for long.
  if (t == cbsMapped && !aCountIt) o->boLastUse = bmMappedArrivals;
  if (t != cbsStored) {
    if (cold) ListPrepend(o, t, blkFrequent, blpLive);
    else ListAppend(o, t, freq ? blkFrequent : blkRecent, blpLive);
    o->boInLiveList = true;
  }
}

std::uint32_t TnxBufferManager::ProbationAge(TnxBlockSizeAll aSize) const {
  return std::clamp<std::uint32_t>(bmMaxPages[cbsMapped][blkRecent] / nxBlockSizePages(aSize) / 4, 1, nxProbationAge);
}

bool TnxBufferManager::TierHasExcess(int aTier) {
  // One look at the system's figures answers both questions of pressure: this runs after nearly
  // every block fetch, and each look costs a thread-local count and a clock comparison.
  CheckMemoryPressure();
  if (bmMemoryShort.load(std::memory_order_relaxed)) return true;
  if (aTier == cbsMapped && bmAddressSpaceShort.load(std::memory_order_relaxed)) return true;
  return TierLivePages(aTier) > bmMaxPages[aTier][0] + bmMaxPages[aTier][1];
}

bool TnxBufferManager::HasExcess() {
  if (TierHasExcess(cbsMapped) || (bmUseAllocated && TierHasExcess(cbsAllocated))) return true;
  for (int t : {int(cbsMapped), int(cbsAllocated)})
    for (int k = 0; k < 2; ++k)
      if (bmBlockListHead[t][k][blpTracked] && bmBlockListCount[t][k][blpTracked] > bmMaxPages[t][1 - k]) return true;
  return false;
}

void TnxBufferManager::bmRemoveExcessBlocks(bool aForceMapped, bool aForceAllocated) {
  TnxBufferManagerLock g(this);
  // The clock is read only for an emergency: this runs after nearly every block fetch.
  if (aForceMapped && AddressSpaceIsShort()) bmChunkEmergency = nxTickCount64();
  if (aForceAllocated && MemoryIsShort()) bmPhysicalEmergency = nxTickCount64();
  if (aForceAllocated && MemoryIsShort() && bmUseAllocated) {
    bmRemoveExcessUsedBlocks(cbsAllocated, true);
    if (MemoryIsShort()) aForceMapped = true;
    else aForceAllocated = false;
  }
  bmRemoveExcessUsedBlocks(cbsMapped, aForceMapped);
  if (bmUseAllocated) bmRemoveExcessUsedBlocks(cbsAllocated, aForceAllocated);
  bmRemoveExcessTrackedBlocks();
}

void TnxBufferManager::bmRemoveExcessTrackedBlocks() {
  for (int t : {int(cbsMapped), int(cbsAllocated)})
    for (int k = 0; k < 2; ++k) {
      while (bmBlockListHead[t][k][blpTracked] && bmBlockListCount[t][k][blpTracked] > bmMaxPages[t][1 - k]) {
        TnxBlockObject* o = bmBlockListHead[t][k][blpTracked];
        ListRemove(o, t, k, blpTracked);
        o->boBlockTracked &= static_cast<std::uint8_t>(~(1u << t));
        o->boBlockCacheHit[t] = 0;
      }
    }
}

TnxEvictResult TnxBufferManager::EvictFromList(int aTier, int aKind, bool aForce, std::uint64_t aStart, bool& aStop) {
  TnxEvictResult last = erNone;
  TnxBlockObject* o = bmBlockListHead[aTier][aKind][blpLive];
  while (o && (bmBlockListCount[aTier][aKind][blpLive] > bmMaxPages[aTier][aKind] ||
               (aTier == cbsMapped && AddressSpaceIsShort()) || MemoryIsShort())) {
    TnxBlockObject* next = o->boBlockNext[aTier];
    TnxEvictResult r = o->CheckedEvict(aForce);
    if (r == erThis) {
      last = erThis;
      bmLastCheckFailed[aTier] = 0;
      if (!aForce && nxTickCount64() - aStart > 150) {
        aStop = true;
        return last;
      }
      if (!TierHasExcess(aTier)) {
        aStop = true;
        return last;
      }
    } else if (r == erMany) {
      bmLastCheckFailed[aTier] = 0;
      if (!aForce) aStop = true;
      return erMany;
    }
    o = next;
  }
  return last;
}

TnxEvictResult TnxBufferManager::EvictStale(bool aForce) {
  // Arrivals count blocks, the quota pages: twice the cache is twice as many blocks of the
  // block's own size as the cache holds (with 8 KiB blocks the page count waited four times the
  // cache, and the probation stayed grown for twice as long).
  const std::uint32_t pages = bmMaxPages[cbsMapped][blkRecent] + bmMaxPages[cbsMapped][blkFrequent];
  auto stale = [&](const TnxBlockObject* b) {
    return bmMappedArrivals - b->boLastUse > 2 * (pages / nxBlockSizePages(b->boBlockSize));
  };
  TnxEvictResult last = erNone;
  TnxBlockObject* o = bmBlockListHead[cbsMapped][blkFrequent][blpLive];
  while (o && stale(o) && TierHasExcess(cbsMapped)) {
    TnxBlockObject* next = o->boBlockNext[cbsMapped];
    TnxEvictResult r = o->CheckedEvict(aForce);
    if (r != erNone) bmLastCheckFailed[cbsMapped] = 0;
    if (r == erMany) return erMany;  // the list changed beyond the next block
    if (r == erThis) last = erThis;
    o = next;
  }
  return last;
}

void TnxBufferManager::bmRemoveExcessUsedBlocks(TnxCacheBlockState aTier, bool aForce) {
  TnxBufferManagerLock g(this);
  // Nothing to do without excess (the usual case): decided before the clock is read.
  if (!TierHasExcess(aTier)) return;
  std::uint64_t now = nxTickCount64();
  if (!aForce && bmLastCheckFailed[aTier] != 0 && now - bmLastCheckFailed[aTier] < 1000) return;
  if (aTier == bmCacheIsColdCheckState) bmCacheIsCold = false;
  std::uint64_t start = now == 0 ? 1 : now;
  bool freed;
  do {
    freed = false;
    bmLastCheckFailed[aTier] = start;
    bool stop = false;
    if (aTier == cbsMapped && bmScanResistant) {
      TnxEvictResult r = EvictStale(aForce);
      if (r == erMany) return;
      if (r != erNone) freed = true;
      if (!TierHasExcess(aTier)) return;
    }
    for (int k = 0; k < 2 && !stop; ++k) {
      TnxEvictResult r = EvictFromList(aTier, k, aForce, start, stop);
      if (r != erNone) freed = true;
    }
    if (stop) return;
  } while (freed && TierHasExcess(aTier));
}

// ---- Images -------------------------------------------------------------------------------------------

void TnxBufferManager::AddToInUse(TnxReadOnlyBlock* b) {
  b->robInUseNext = nullptr;
  b->robInUsePrev = bmInUseListTail;
  if (bmInUseListTail) bmInUseListTail->robInUseNext = b;
  else bmInUseListHead = b;
  bmInUseListTail = b;
  ++bmInUseCount;
}

void TnxBufferManager::RemoveFromInUse(TnxReadOnlyBlock* b) {
  if (b->robInUsePrev) b->robInUsePrev->robInUseNext = b->robInUseNext;
  else if (bmInUseListHead == b) bmInUseListHead = b->robInUseNext;
  else return;  // not in the list
  if (b->robInUseNext) b->robInUseNext->robInUsePrev = b->robInUsePrev;
  else bmInUseListTail = b->robInUsePrev;
  b->robInUseNext = nullptr;
  b->robInUsePrev = nullptr;
  --bmInUseCount;
}

void TnxBufferManager::GiveTempStore(TnxBaseFile* aFile) {
  if (!aFile->fiTempStore) aFile->fiTempStore = bmTempStore.get();
}

TnxBaseTransaction::TOwnCopy* TnxBufferManager::FindOwnCopy(const TnxBaseFile* aFile, const TnxBaseTransaction* aTrans,
                                                            TnxBlockNumber aBlockNumber) {
  if (!aTrans || !aTrans->btOwnCopies) return nullptr;
  TnxBaseTransaction::TOwnCopy* c = &aTrans->btOwnCopies[OwnCopySlot(aTrans, aFile, aBlockNumber)];
  if (c->Epoch != bmCopyEpoch.load(std::memory_order_relaxed) || c->Number != aBlockNumber || c->File != aFile ||
      c->Level != aTrans->btTransLevelsTail)
    return nullptr;
  return c;
}

void TnxBufferManager::CountOwnCopyUse(TnxBaseTransaction::TOwnCopy& aCopy) {
  // Counted again once the lists have moved by half the mapped tier's blocks since: d < L / 2p
  // asked as (d + 1) * 2p <= L, the same for whole numbers, without a division each fetch.
  const std::uint64_t moved = static_cast<std::uint32_t>(bmListMoves - aCopy.Moves);
  if ((moved + 1) * (2 * static_cast<std::uint64_t>(aCopy.Pages)) <= TierLivePages(cbsMapped)) return;
  UpdateBlockList(aCopy.Image->robBlockListTail, true);
  aCopy.Moves = bmListMoves;
}

void TnxBufferManager::NoteOwnCopy(TnxBaseTransaction* aTrans, TnxReadOnlyBlock* b, PnxBlock aBytes) {
  if (!aTrans || b->robTrans != aTrans) return;
  const TnxModifiedBlock* mb = b->robBlockListTail;
  if (!mb || mb->mbDiscarded || mb->mbTransLevel != aTrans->btTransLevelsTail || !mb->boCacheBlock ||
      mb->boCacheBlock->State() != cbsMapped || mb->boCacheBlock->MappedBytes() != aBytes)
    return;
  using TOwnCopy = TnxBaseTransaction::TOwnCopy;
  // Twice the slots of the transaction's blocks (within the bounds): a block more than that
  // many fetches later mostly finds its slot still its own.
  std::uint32_t want = TnxBaseTransaction::nxOwnCopiesMin;
  while (want < TnxBaseTransaction::nxOwnCopiesMax && want < 2 * aTrans->btBlockCount) want *= 2;
  if (!aTrans->btOwnCopies || want > aTrans->btOwnCopiesMask + 1) {
    // The fetch has its hold already: without room for the table the copy is just not noted.
    std::unique_ptr<TOwnCopy[]> slots(new (std::nothrow) TOwnCopy[want]);
    if (!slots) return;
    const std::uint32_t oldCount = aTrans->btOwnCopies ? aTrans->btOwnCopiesMask + 1 : 0;
    std::unique_ptr<TOwnCopy[]> old = std::move(aTrans->btOwnCopies);
    aTrans->btOwnCopies = std::move(slots);
    aTrans->btOwnCopiesMask = want - 1;
    const std::uint64_t epoch = bmCopyEpoch.load(std::memory_order_relaxed);
    for (std::uint32_t i = 0; i < oldCount; ++i)
      if (old[i].Epoch == epoch) aTrans->btOwnCopies[OwnCopySlot(aTrans, old[i].File, old[i].Number)] = old[i];
  }
  TOwnCopy& c = aTrans->btOwnCopies[OwnCopySlot(aTrans, b->robFile, b->robBlockNum)];
  c.Moves = bmListMoves;
  c.File = b->robFile;
  c.Number = b->robBlockNum;
  c.Image = b;
  c.Bytes = aBytes;
  c.Level = mb->mbTransLevel;
  c.Epoch = bmCopyEpoch.load(std::memory_order_relaxed);
  c.Pages = std::max<std::uint32_t>(1, nxBlockSizePages(b->boBlockSize));
}

TnxReadOnlyBlock* TnxBufferManager::FindImage(TnxBaseFile* aFile, TnxBlockNumber aBlockNumber) {
  if (aBlockNumber == 0) return aFile->fiBlockZero;
  return aFile->FindBlock(aBlockNumber);
}

TnxReadOnlyBlock* TnxBufferManager::CreateImage(TnxBaseFile* aFile, TnxBlockNumber aBlockNumber, bool aNew) {
  auto* b = new TnxReadOnlyBlock(this, aFile, aBlockNumber, aNew);
  try {
    if (aBlockNumber == 0) aFile->fiBlockZero = b;
    else aFile->InsertBlock(b);
  } catch (...) {
    delete b;
    throw;
  }
  AddToInUse(b);
  // The file's own list, newest last.
  b->robFilePrev = aFile->fiBlockListTail;
  if (aFile->fiBlockListTail) aFile->fiBlockListTail->robFileNext = b;
  else aFile->fiBlockListHead = b;
  aFile->fiBlockListTail = b;
  return b;
}

void TnxBufferManager::DestroyImage(TnxReadOnlyBlock* b) {
  TnxBaseFile* f = b->robFile;
  if (b->robTrans) b->robTrans->RemoveBlockFromList(b);
  b->robTrans = nullptr;
  while (TnxModifiedBlock* m = b->robBlockListTail) {
    b->robBlockListTail = m->mbPrev;
    delete m;
  }
  while (TnxBlockSnapShotLink* l = b->robSnapShotLinkHead) delete l;
  while (TnxBlockSnapShot* s = b->robSnapShotBlockHead) delete s;
  RemoveFromInUse(b);
  if (f) {
    if (b->robFilePrev) b->robFilePrev->robFileNext = b->robFileNext;
    else if (f->fiBlockListHead == b) f->fiBlockListHead = b->robFileNext;
    if (b->robFileNext) b->robFileNext->robFilePrev = b->robFilePrev;
    else if (f->fiBlockListTail == b) f->fiBlockListTail = b->robFilePrev;
    if (b->robBlockNum == 0) {
      if (f->fiBlockZero == b) f->fiBlockZero = nullptr;
    } else {
      f->RemoveBlock(b);
    }
    if (b->robUnwritten) {
      auto& q = f->fiWriteQueue;
      for (auto& e : q)
        if (e == b) e = nullptr;
    }
  }
  delete b;
}

// ---- Fetching, adding, changing and discarding blocks ----------------------------------------------

PnxBlock TnxBufferManager::GetBlock(TnxBaseFile* aFile, TnxBaseTransaction* aTrans, TnxBlockNumber aBlockNumber,
                                    bool aMarkDirty, TnxReleaseMethod& aReleaseMethod) {
  TnxBufferManagerLock g(this);
  return GetBlockHeld(aFile, aTrans, aBlockNumber, aMarkDirty, aReleaseMethod);
}

PnxBlock TnxBufferManager::GetBlockHeld(TnxBaseFile* aFile, TnxBaseTransaction* aTrans, TnxBlockNumber aBlockNumber,
                                        bool aMarkDirty, TnxReleaseMethod& aReleaseMethod) try {
  PnxBlock result;
  // Whether this fetch may have added to the cache (an image made, a copy made or read in).
  bool grew = true;
  {
    if (aMarkDirty && MemoryIsShort()) bmRemoveExcessBlocks(true, true);
    if (TnxBaseTransaction::TOwnCopy* c = FindOwnCopy(aFile, aTrans, aBlockNumber)) {
      grew = false;
      // The transaction's own copy at its level, not discarded and in memory: what MakeDirty
      // and Block would find and hand out, counted as used as they count it.
      TnxReadOnlyBlock* b = c->Image;
      result = c->Bytes;
      CountOwnCopyUse(*c);
      b->robRefCount.fetch_add(1);
      aReleaseMethod = TnxReleaseMethod();
      aReleaseMethod.FBlock = b;
    } else {
      TnxReadOnlyBlock* b = FindImage(aFile, aBlockNumber);
      if (!b) {
        if (HasExcess()) bmRemoveExcessBlocks(false, false);
        b = CreateImage(aFile, aBlockNumber, aFile->IsTemporary());
      }
      if (aMarkDirty) b->MakeDirty(aTrans);
      result = b->Block(aTrans, aMarkDirty, aReleaseMethod);
      NoteOwnCopy(aTrans, b, result);
    }
    // The caller's checks read the block's first line and its tail (the owner's tag) at once:
    // both are asked for now, so that the two fetches from memory overlap with each other
    // and with the bookkeeping below.
    __builtin_prefetch(result);
    __builtin_prefetch(result + aFile->fiBlockSizeBytes);
    // Still under the same lock: one lock round trip less per fetch. The image is held, so
    // it cannot be the one evicted. A run trims once at its end. The transaction's own copy
    // handed out again adds nothing to the cache, so only memory pressure can call for a trim
    // then: the cache's counts were answered by the fetch that last added (a transaction
    // changing rows spends most of its fetches on its own copies). A fetch for change asked
    // about the pressure before it began.
    if (!InRun()) {
      if (grew) TrimAfterRun();
      else if (!aMarkDirty && MemoryIsShort()) bmRemoveExcessBlocks(true, true);
    }
  }
  return result;
} catch (const std::bad_alloc&) {
  throw EnxServerException(DBIERR_NOMEMORY);
}

PnxBlock TnxBufferManager::PeekBlock(TnxBaseFile* aFile, TnxBaseTransaction* aTrans, TnxBlockNumber aBlockNumber) try {
  if (!InRun())
    throw EnxBaseFileException(DBIERR_INVALIDPARAM, std::string("INTERNAL: a block is peeked at outside a read run"));
  TnxReadOnlyBlock* b = FindImage(aFile, aBlockNumber);
  if (!b) {
    if (HasExcess()) bmRemoveExcessBlocks(false, false);
    b = CreateImage(aFile, aBlockNumber, aFile->IsTemporary());
  }
  PnxBlock result = b->Bytes(aTrans, false);
  __builtin_prefetch(result);
  __builtin_prefetch(result + aFile->fiBlockSizeBytes);
  return result;
} catch (const std::bad_alloc&) {
  throw EnxServerException(DBIERR_NOMEMORY);
}

std::uint32_t TnxBufferManager::FindRun(TnxBaseFile* aFile, TnxBaseTransaction* aTrans, TnxBlockNumber aFirst,
                                        std::uint32_t aCount, TnxReadOnlyBlock** aImages, PnxBlock* aBytes) {
  if (!InRun())
    throw EnxBaseFileException(DBIERR_INVALIDPARAM, std::string("INTERNAL: blocks are peeked at outside a read run"));
  // A snapshot's reader may need the images it froze: every block goes PeekBlock's way.
  if (aFirst == 0 || (aTrans && aTrans->IsSnapshot())) return 0;
  std::uint32_t n = 0;
  // The index's last level holds 256 numbers: it is looked up once for them, not once a block.
  const TnxBlockContainer* level = nullptr;
  for (TnxBlockNumber nr = aFirst; n < aCount; ++nr, ++n) {
    if (nr == 0) break;  // wrapped round
    if (!level || (nr & 255) == 0) {
      level = aFile->BlockLevel(nr);
      if (!level) break;
    }
    auto* b = static_cast<TnxReadOnlyBlock*>(level->bcBlocks[nr & 255]);
    if (!b || b->robLoading || !b->boCacheBlock || b->boCacheBlock->State() != cbsMapped) break;
    if (aTrans && aTrans == b->robTrans && b->robBlockListTail) break;
    aImages[n] = b;
    aBytes[n] = b->boCacheBlock->Block();
    // The caller's checks read each block's first line and its tail (the owner's tag): asked for
    // now, the fetches from memory overlap with each other and with the copies of earlier blocks.
    __builtin_prefetch(aBytes[n]);
    __builtin_prefetch(aBytes[n] + aFile->fiBlockSizeBytes - 1);
  }
  return n;
}

void TnxBufferManager::PrefetchForPeek(const TnxBaseFile* aFile, TnxBlockNumber aBlockNumber, int aStage,
                                       std::uint32_t aOffset) const {
  // Only the run's holder reads the index and the images: the lock keeps them as they are.
  if (!InRun() || aBlockNumber == 0) return;
  const TnxBlockContainer* level = aFile->BlockLevel(aBlockNumber);
  if (!level) return;
  const auto* b = static_cast<const TnxReadOnlyBlock*>(level->bcBlocks[aBlockNumber & 255]);
  if (!b) return;
  if (aStage <= 0) {
    __builtin_prefetch(b);
    return;
  }
  const TnxCacheBlock* cb = b->robLoading ? nullptr : b->boCacheBlock.get();
  if (!cb) return;
  if (aStage == 1) {
    __builtin_prefetch(cb);
    return;
  }
  const std::uint8_t* bytes = cb->State() == cbsMapped ? cb->MappedBytes() : nullptr;
  if (!bytes) return;
  const std::uint32_t size = aFile->fiBlockSizeBytes;
  __builtin_prefetch(bytes);
  __builtin_prefetch(bytes + size - 1);
  if (aOffset < size) __builtin_prefetch(bytes + aOffset);
}

void TnxBufferManager::TouchRun(TnxReadOnlyBlock* const* aImages, std::uint32_t aCount) {
  // The usual case: images read again in the order they were last read, each a hit in the mapped
  // tier that neither changes its list nor leaves a tracked list. Fetched one by one, each is
  // counted and moved to its list's end, none found there already (the one before it is); in the
  // end they stand at the list's end in their order. As they are neighbours in that order, the
  // whole stretch moves at once.
  // Blocks still waiting take UpdateBlockList's way: a use may promote them or leave them.
  auto plainHit = [](const TnxBlockObject* o) {
    return o->boInLiveList && o->boBlockState == cbsMapped && o->boCacheBlock &&
           o->boCacheBlock->State() == cbsMapped && !(o->boBlockTracked & (1u << cbsMapped)) &&
           o->boBlockFreqUse && !o->boWaiting;
  };
  bool together = aCount > 1;
  for (std::uint32_t i = 0; together && i < aCount; ++i)
    together = plainHit(aImages[i]) && aImages[i]->boBlockFreqUse == aImages[0]->boBlockFreqUse &&
               (i + 1 == aCount || aImages[i]->boBlockNext[cbsMapped] == aImages[i + 1]);
  if (!together) {
    for (std::uint32_t i = 0; i < aCount; ++i) UpdateBlockList(aImages[i], true);
    return;
  }
  const int k = aImages[0]->boBlockFreqUse ? blkFrequent : blkRecent;
  for (std::uint32_t i = 0; i < aCount; ++i) {
    TnxBlockObject* o = aImages[i];
    const bool bulk = o->boWasBulkLoaded != wblNo;
    o->boLastUse = bmMappedArrivals;
    if (o->boBlockCacheHit[cbsMapped] != 0xFFFFFFFFu) o->boBlockCacheHit[cbsMapped]++;
    if (o->boWasBulkLoaded != wblYesTrigger) bmBlockCacheHit[cbsMapped][k][bulk ? 1 : 0]++;
    o->boWasBulkLoaded = wblNo;
  }
  TnxBlockObject* first = aImages[0];
  TnxBlockObject* last = aImages[aCount - 1];
  bmLastCounted = last;
  TnxBlockObject*& head = bmBlockListHead[cbsMapped][k][blpLive];
  TnxBlockObject*& tail = bmBlockListTail[cbsMapped][k][blpLive];
  if (tail == last) return;
  // Out of its place (the pages of the list stay the same) and on at the end.
  TnxBlockObject* before = first->boBlockPrev[cbsMapped];
  TnxBlockObject* after = last->boBlockNext[cbsMapped];
  if (before) before->boBlockNext[cbsMapped] = after;
  else head = after;
  after->boBlockPrev[cbsMapped] = before;
  first->boBlockPrev[cbsMapped] = tail;
  tail->boBlockNext[cbsMapped] = first;
  last->boBlockNext[cbsMapped] = nullptr;
  tail = last;
}

void TnxBufferManager::TrimAfterRun() {
  if (MemoryIsShort() || HasExcess()) bmRemoveExcessBlocks(MemoryIsShort(), MemoryIsShort());
}

PnxBlock TnxBufferManager::AddBlock(TnxBaseFile* aFile, TnxBaseTransaction* aTrans, TnxBlockNumber aBlockNumber,
                                    TnxReleaseMethod& aReleaseMethod, bool* aZeroed) try {
  TnxBufferManagerLock g(this);
  if (MemoryIsShort()) bmRemoveExcessBlocks(true, true);
  if (aZeroed) *aZeroed = false;
  TnxReadOnlyBlock* b = FindImage(aFile, aBlockNumber);
  if (!b) {
    b = CreateImage(aFile, aBlockNumber, true);
    // A new image has no bytes: the transaction's copy MakeDirty makes of it is zeroed memory.
    if (aZeroed && aTrans) *aZeroed = true;
    // Beyond the committed header's count of blocks (not a free block used again, which an
    // earlier journal may still hold an image of): until its header is committed, nothing that
    // recovery could bring back refers to it.
    b->robPastEnd = aTrans && aBlockNumber != 0 && aFile->fiHeaderAccessFactory && !aFile->IsTemporary() &&
                    aFile->fiUsedBlocks > 0 && aBlockNumber >= aFile->fiUsedBlocks;
  }
  if (aTrans) {
    GiveTempStore(aFile);
    b->MakeDirty(aTrans);
  }
  return b->Block(aTrans, true, aReleaseMethod);
} catch (const std::bad_alloc&) {
  throw EnxServerException(DBIERR_NOMEMORY);
}

void TnxBufferManager::DirtyBlock(TnxBaseFile* aFile, TnxBlockNumber aBlockNumber, TnxBaseTransaction* aTrans,
                                  PnxBlock& aModifiableBlock, PnxBlock aHeld) try {
  // A block read and then changed (a leaf, a data block) is mostly the transaction's own copy
  // already, which the read's fetch handed out: then the lock's round trip finds nothing new.
  // Without the lock this is sound only while the caller's hold keeps the image: no other thread
  // evicts a held image's copies or gives them other memory, and what else moves or drops a copy
  // (the transaction's levels, its discards, commit and rollback) runs on the transaction's own
  // thread, before this, and counts in the epoch. A file whose copies another thread may commit
  // while the transaction runs (written through) goes the locked way, as does short memory. The
  // use of the copy is not counted again: the fetch that gave the hold counted it.
  if (aHeld && aTrans && aTrans->btOwnCopies && !(aFile->fiAttributes & nxfaTransWriteThrough)) {
    const TnxBaseTransaction::TOwnCopy& c = aTrans->btOwnCopies[OwnCopySlot(aTrans, aFile, aBlockNumber)];
    if (c.Bytes == aHeld && c.Number == aBlockNumber && c.File == aFile && c.Level == aTrans->btTransLevelsTail &&
        c.Epoch == bmCopyEpoch.load(std::memory_order_relaxed) && !MemoryIsShort()) {
      aModifiableBlock = aHeld;
      return;
    }
  }
  TnxBufferManagerLock g(this);
  if (MemoryIsShort()) bmRemoveExcessBlocks(true, true);
  if (TnxBaseTransaction::TOwnCopy* c = FindOwnCopy(aFile, aTrans, aBlockNumber)) {
    CountOwnCopyUse(*c);
    aModifiableBlock = c->Bytes;
    return;
  }
  TnxReadOnlyBlock* b = FindImage(aFile, aBlockNumber);
  if (!b) return;
  b->MakeDirty(aTrans, aHeld);
  TnxReleaseMethod rel;
  aModifiableBlock = b->Block(aTrans, true, rel);
  NoteOwnCopy(aTrans, b, aModifiableBlock);
  PnxBlock dummy = aModifiableBlock;
  rel(dummy);  // the caller's earlier hold keeps the image
} catch (const std::bad_alloc&) {
  throw EnxServerException(DBIERR_NOMEMORY);
}

void TnxBufferManager::DiscardBlock(TnxBaseFile* aFile, TnxBlockNumber aBlockNumber, TnxBaseTransaction* aTrans) try {
  TnxBufferManagerLock g(this);
  TnxReadOnlyBlock* b = FindImage(aFile, aBlockNumber);
  if (!b) return;
  b->MakeDirty(aTrans);
  if (b->robBlockListTail) b->robBlockListTail->Discard();
} catch (const std::bad_alloc&) {
  throw EnxServerException(DBIERR_NOMEMORY);
}

bool TnxBufferManager::DropReadImage(TnxBaseFile* aFile, TnxBlockNumber aBlockNumber) {
  TnxBufferManagerLock g(this);
  // A read run's images may still be counted at its end (TouchRun), so none goes inside one.
  if (aBlockNumber == 0 || InRun() || aFile->fiFailed || (aFile->fiAttributes & (nxfaTemporary | nxfaMemTable)) != 0)
    return false;
  TnxReadOnlyBlock* b = FindImage(aFile, aBlockNumber);
  // Only committed bytes that are on disk: no copy of a transaction, no snapshot's older bytes,
  // nothing queued or made past the committed end. The rest is eviction's own check.
  if (!b || !b->boCacheBlock || b->robNew || b->robPastEnd || b->robTrans || b->robBlockListTail ||
      b->robSnapShotBlockHead || b->robSnapShotLinkHead)
    return false;
  return b->CheckedEvict(false) == erThis;
}

TnxErrorCode TnxBufferManager::AddFile(TnxBaseFile* aFile, TnxBaseTransaction* aTrans,
                                       const TnxUnicodeStrings& aPasswords, bool aMarkHeaderDirty,
                                       TnxReleaseMethod& aReleaseMethod, PnxBlock& aBlock, bool& aIsReadOnly) try {
  TnxBufferManagerLock g(this);
  aIsReadOnly = false;
  aBlock = nullptr;
  aFile->fiBufMgr = this;
  GiveTempStore(aFile);
  TnxErrorCode code = 0;
  TnxReadOnlyBlock* b = aFile->fiBlockZero;
  if (b && aFile->fiEncryptionEngine) {
    code = aFile->fiEncryptionEngine->AuthenticatePassword(aPasswords);
    if (code == DBIERR_TABLEREADONLY) {
      aIsReadOnly = true;
      code = 0;
    }
  } else if (!b && aFile->IsTemporary()) {
    b = CreateImage(aFile, 0, true);
  } else if (!b) {
    code = aFile->ReadHeader(aPasswords, aIsReadOnly);
    if (code == 0) {
      b = CreateImage(aFile, 0, false);
      try {
        b->CacheBlockNeeded();
      } catch (...) {
        DestroyImage(b);
        throw;
      }
    }
  }
  if (code != 0) return code;
  if (aMarkHeaderDirty) b->MakeDirty(aTrans);
  aBlock = b->Block(aMarkHeaderDirty ? aTrans : nullptr, aMarkHeaderDirty, aReleaseMethod);
  if (!b->New()) {
    TnxLSN lsn = nxGetInt64(b->CommittedBytes() + nxbhLSN);
    if (lsn > bmCurrentLSN) bmCurrentLSN = lsn;
  }
  return 0;
} catch (const std::bad_alloc&) {
  throw EnxServerException(DBIERR_NOMEMORY);
}

void TnxBufferManager::RemoveFile(TnxBaseFile* aFile) {
  TnxBufferManagerLock g(this);
  // A transaction that keeps a block of the file (a kept header block) lets it go before the
  // image does.
  auto letGo = [](TnxReadOnlyBlock* b) {
    if (TnxBaseTransaction* t = b->robTrans)
      for (TnxBaseTransaction::TKeptHeader& k : t->btKeptHeaders)
        if (k.Block.HeldThrough(b)) {
          k.Block.Drop();
          k.Owner = nullptr;
        }
  };
  for (TnxReadOnlyBlock* b = aFile->fiBlockListHead; b; b = b->robFileNext) letGo(b);
  if (aFile->fiBlockZero) letGo(aFile->fiBlockZero);
  while (TnxReadOnlyBlock* b = aFile->fiBlockListHead) DestroyImage(b);
  if (aFile->fiBlockZero) DestroyImage(aFile->fiBlockZero);
  aFile->fiWriteQueue.clear();
  if (aFile->fiTrans) aFile->fiTrans->RemoveFileFromList(aFile);
  aFile->FreeBlockIndex();
}

// ---- Scratch blocks --------------------------------------------------------------------------------------

TnxScratchBlockHandle TnxBufferManager::CreateScratchBlock(TnxBlockSizeAll aSize, bool aPresent) try {
  TnxBufferManagerLock g(this);
  bmRemoveExcessBlocks(MemoryIsShort(), MemoryIsShort());
  auto* s = new TnxScratchBlock(this, aSize);
  try {
    s->NewCacheBlock(false, aPresent);
  } catch (...) {
    delete s;
    throw;
  }
  return TnxScratchBlockHandle{s, s->sbID};
} catch (const std::bad_alloc&) {
  throw EnxServerException(DBIERR_NOMEMORY);
}

PnxBlock TnxBufferManager::LockScratchBlock(const TnxScratchBlockHandle& aHandle) {
  TnxBufferManagerLock g(this);
  if (MemoryIsShort()) bmRemoveExcessBlocks(true, true);
  TnxScratchBlock* s = aHandle.sbhScratchBlock;
  PnxBlock p = s->boCacheBlock->Block();
  UpdateBlockList(s, true);
  s->sbRefCount++;
  return p;
}

void TnxBufferManager::UnlockScratchBlock(const TnxScratchBlockHandle& aHandle, PnxBlock& aPointer) {
  TnxBufferManagerLock g(this);
  aHandle.sbhScratchBlock->sbRefCount--;
  aPointer = nullptr;
  if (MemoryIsShort()) bmRemoveExcessBlocks(true, true);
}

void TnxBufferManager::FreeScratchBlock(TnxScratchBlockHandle& aHandle) {
  TnxBufferManagerLock g(this);
  delete aHandle.sbhScratchBlock;
  aHandle.sbhScratchBlock = nullptr;
  if (MemoryIsShort()) bmRemoveExcessBlocks(true, true);
}

// ---- Statistics -----------------------------------------------------------------------------------------

namespace {
std::string Pages(std::uint64_t aPages) { return nxFormatCount(static_cast<std::int64_t>(aPages * 4)) + " kbyte"; }
std::string Count(std::uint64_t aValue) { return nxFormatCount(static_cast<std::int64_t>(aValue)); }
}  // namespace

void TnxBufferManager::GetStatsCaptions(TStringList& aList) {
  aList.Add("AWE Edition");
  aList.Add("Block Cache Available");
  aList.Add("Block Cache Used");
  aList.Add("Block Cache Miss");
  // Without the large-memory tier the tier word is a single blank.
  aList.Add("Block Cache Hit ");
  aList.Add("Block Cache Eviction ");
  aList.Add("Transactions Commited");
  aList.Add("Transactions Commited Nested");
  aList.Add("Transactions Rolledback");
  aList.Add("Transactions Rolledback Nested");
  aList.Add("Transactions Deadlocked");
  aList.Add("Transactions Corrupted");
  aList.Add("Blocks Read");
  aList.Add("Blocks Written");
  TnxBufferManagerLock g(this);
  if (bmTempStore) {
    // The captions of the storage's class: the chunked storage adds its own rows.
    if (dynamic_cast<TnxNullTempStorage*>(bmTempStore.get()))
      nxNullTempStorageClass().GetStatsCaptions(aList);
    else if (const TnxTempStorageClass* c = nxRegisteredTempStorageClass())
      c->GetStatsCaptions(aList);
    else
      TnxBaseTempStorage::GetStatsCaptions(aList);
  }
}

void TnxBufferManager::GetStatsValues(TStringList& aList) {
  TnxBufferManagerLock g(this);
  aList.Add("No");
  aList.Add(Pages(std::uint64_t(bmMaxPages[cbsMapped][0]) + bmMaxPages[cbsMapped][1]));
  std::string used = Pages(TierLivePages(cbsMapped));
  if (bmChunkEmergency != 0 && nxTickCount64() - bmChunkEmergency < 5000) used += " <address space limit reached>";
  aList.Add(used);
  aList.Add(Count(bmBlockCacheHit[cbsStored][0][0]));
  std::uint64_t hit = 0, evict = 0;
  for (int k = 0; k < 2; ++k)
    for (int b = 0; b < 2; ++b) {
      hit += bmBlockCacheHit[cbsMapped][k][b];
      evict += bmBlockCacheEvict[cbsMapped][k][b];
    }
  aList.Add(Count(hit));
  aList.Add(Count(evict));
  aList.Add(Count(bmTransCommitCount));
  aList.Add(Count(bmTransNestedCommitCount));
  aList.Add(Count(bmTransRollbackCount));
  aList.Add(Count(bmTransNestedRollbackCount));
  aList.Add(Count(bmTransDeadlockCount));
  aList.Add(Count(bmTransCorruptedCount));
  aList.Add(Count(bmBlocksRead.load()));
  aList.Add(Count(bmBlocksWritten.load()));
  if (bmTempStore) bmTempStore->GetStatsValues(aList);
  else if (const TnxTempStorageClass* c = nxRegisteredTempStorageClass()) c->GetStatsValuesStatic(aList);
}

void TnxBufferManager::GetStatsValuesStatic(TStringList& aList) {
  aList.Add("No");
  aList.Add("0 kbyte");
  aList.Add("0 kbyte");
  for (int i = 0; i < 11; ++i) aList.Add("0");
  TnxBufferManagerLock g(this);
  if (dynamic_cast<TnxNullTempStorage*>(bmTempStore.get()))
    nxNullTempStorageClass().GetStatsValuesStatic(aList);
  else if (const TnxTempStorageClass* c = nxRegisteredTempStorageClass())
    c->GetStatsValuesStatic(aList);
}

}  // namespace korvi
