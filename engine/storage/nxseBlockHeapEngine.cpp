#include "engine/storage/nxseBlockHeapEngine.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "engine/base/nxsdStorageDescriptors.h"

namespace korvi {

namespace {

TnxEngineRegistry<TnxBlockHeapEngineFactory>& BlockHeapRegistryRaw() {
  static TnxEngineRegistry<TnxBlockHeapEngineFactory> r;
  return r;
}

std::once_flag gBlockHeapOnce;

[[noreturn]] void RaiseUnknownBlockHeap(const std::string& aName) {
  throw EnxBaseBlockHeapEngineException(DBIERR_NX_SUBENGINENOTSUPPORTED,
                                        "Unknown BlockHeap engine: \"" + aName + "\"");
}

// Unit start-up: the kind joins the kind list and the engine its registry.
struct TBlockHeapStartup {
  TBlockHeapStartup() { nxRegisterBlockHeapEngines(); }
} gBlockHeapStartup;

}  // namespace

void nxRegisterBlockHeapEngines() {
  std::call_once(gBlockHeapOnce, [] {
    nxRegisterStandardSubEngines();
    nxAddSubEngineClass(TnxBaseBlockHeapEngine::Kind());
    try {
      TnxBaseBlockHeapEngine::RegisterEngine(TnxNonfragmentingBlockHeapEngine::StaticClass(),
                                             TnxNonfragmentingBlockHeapEngine::Factory(), "nx1xDefault");
    } catch (const std::exception&) {
      // Another unit serves the name already.
    }
  });
}

// ---- Base ----------------------------------------------------------------------------------------------

TnxBaseBlockHeapEngine::TnxBaseBlockHeapEngine(TnxBaseBlockHeapDescriptor* aDescriptor, std::uint32_t aTableVersion,
                                               std::uint16_t aHeaderSize, std::uint32_t aBlockSize)
    : TnxBaseSubEngine(aDescriptor, aTableVersion), bbheBlockSize(aBlockSize), bbheHeaderSize(aHeaderSize) {}

const TnxSubEngineKind& TnxBaseBlockHeapEngine::Kind() {
  // Block heaps are checked through the record and BLOB engines that own them.
  static const TnxSubEngineKind k{"TnxBaseBlockHeapEngine", "BlockHeap", nullptr};
  return k;
}

TnxEngineRegistry<TnxBlockHeapEngineFactory>& TnxBaseBlockHeapEngine::Registry() {
  nxRegisterBlockHeapEngines();
  return BlockHeapRegistryRaw();
}

void TnxBaseBlockHeapEngine::RegisterEngine(const TnxClass& aClass, const TnxBlockHeapEngineFactory& aFactory,
                                            const std::string& aName) {
  BlockHeapRegistryRaw().Register(aClass, aFactory, aName);
}

void TnxBaseBlockHeapEngine::UnregisterEngine(const TnxClass& aClass) { BlockHeapRegistryRaw().Unregister(aClass); }

bool TnxBaseBlockHeapEngine::FindSubEngineClass(const std::string& aName, const TnxClass*& aClass,
                                                TnxBlockHeapEngineFactory& aFactory) {
  return Registry().Find(aName, aClass, aFactory);
}

std::unique_ptr<TnxBaseBlockHeapEngine> TnxBaseBlockHeapEngine::CreateEngine(TnxBaseBlockHeapDescriptor* aDescriptor,
                                                                             std::uint32_t aBlockSize,
                                                                             std::uint16_t aHeaderSize,
                                                                             std::uint32_t aTableVersion) {
  if (!aDescriptor) return nullptr;
  const TnxClass* cls = nullptr;
  TnxBlockHeapEngineFactory f{};
  if (!FindSubEngineClass(aDescriptor->BlockHeapEngine(), cls, f) || !f.Create)
    RaiseUnknownBlockHeap(aDescriptor->BlockHeapEngine());
  return f.Create(aDescriptor, aTableVersion, aHeaderSize, aBlockSize);
}

void TnxBaseBlockHeapEngine::CheckValidBaseFromDescriptor(TnxBaseBlockHeapDescriptor* aDescriptor) {
  if (!aDescriptor) return;
  const TnxClass* cls = nullptr;
  TnxBlockHeapEngineFactory f{};
  if (!FindSubEngineClass(aDescriptor->BlockHeapEngine(), cls, f)) RaiseUnknownBlockHeap(aDescriptor->BlockHeapEngine());
  if (f.CheckValidDescriptor) f.CheckValidDescriptor(aDescriptor);
}

void TnxBaseBlockHeapEngine::DoChanged(PnxBlock aBlock, std::uint16_t aSegmentCount, std::uint16_t aFreeSpaceSize,
                                       std::uint16_t aRecoverableSpace) {
  if (bbheOnChanged) bbheOnChanged(aBlock, aSegmentCount, aFreeSpaceSize, aRecoverableSpace);
}

// ---- Non-fragmenting block heap -------------------------------------------------------------------------

TnxNonfragmentingBlockHeapEngine::TnxNonfragmentingBlockHeapEngine(TnxBaseBlockHeapDescriptor* aDescriptor,
                                                                   std::uint32_t aTableVersion,
                                                                   std::uint16_t aHeaderSize, std::uint32_t aBlockSize)
    : TnxBaseBlockHeapEngine(aDescriptor, aTableVersion, aHeaderSize, aBlockSize),
      bheHeaderSize(static_cast<std::uint16_t>(((aHeaderSize + 7) / 4) * 4)) {
  if (aBlockSize < std::uint32_t(bheHeaderSize) + 16 || aBlockSize > nxMaxBlockSize)
    throw EnxNonfragmentingBlockHeapEngineException(DBIERR_INVALIDPARAM,
                                                    std::string("A block of %d bytes cannot hold a heap"),
                                                    TVarRecs{aBlockSize});
  bbheMaxSegmentSize = static_cast<std::uint16_t>(bbheBlockSize - bheHeaderSize - 12);
}

TnxBlockHeapEngineFactory TnxNonfragmentingBlockHeapEngine::Factory() {
  TnxBlockHeapEngineFactory f{};
  f.Create = [](TnxBaseBlockHeapDescriptor* aDescriptor, std::uint32_t aTableVersion, std::uint16_t aHeaderSize,
                std::uint32_t aBlockSize) -> std::unique_ptr<TnxBaseBlockHeapEngine> {
    return std::make_unique<TnxNonfragmentingBlockHeapEngine>(aDescriptor, aTableVersion, aHeaderSize, aBlockSize);
  };
  f.CheckValidDescriptor = nullptr;
  return f;
}

void TnxNonfragmentingBlockHeapEngine::RaiseDamaged(const std::uint8_t* aBlock) const {
  throw EnxNonfragmentingBlockHeapEngineException(DBIERR_NX_NOTHEAPBLOCK,
                                                  std::string("The layout of heap block %d is damaged"),
                                                  TVarRecs{nxGetCardinal(aBlock + nxbhThisBlock)});
}

bool TnxNonfragmentingBlockHeapEngine::CheckBlockLayout(const std::uint8_t* aBlock) const {
  const std::uint32_t n = Count(aBlock);
  if (8 + 2 * n + bheHeaderSize > bbheBlockSize) return false;
  const std::uint32_t ptrPos = PointerPos(n);
  if (nxGetWord(aBlock + bheHeaderSize - 4) > n) return false;
  if (nxGetWord(aBlock + bbheBlockSize - 4) > n) return false;
  if (Recoverable(aBlock) > ptrPos - bheHeaderSize) return false;
  std::uint32_t area = nxGetWord(aBlock + ptrPos);
  if (area != 0) {
    if (area < bheHeaderSize || area % 4 != 0 || area + 4 > ptrPos) return false;
    if (area + 4 + nxGetWord(aBlock + area) != ptrPos) return false;
  }
  return true;
}

std::uint16_t TnxNonfragmentingBlockHeapEngine::GetSegmentCount(const std::uint8_t* aBlock) const {
  return nxGetWord(aBlock + bheHeaderSize - 4);
}

std::uint16_t TnxNonfragmentingBlockHeapEngine::AreaSize(const std::uint8_t* aBlock) const {
  std::uint32_t area = nxGetWord(aBlock + PointerPos(Count(aBlock)));
  return area == 0 ? 0 : nxGetWord(aBlock + area);
}

std::uint32_t TnxNonfragmentingBlockHeapEngine::SoundLiveOffset(const std::uint8_t* aBlock, std::uint32_t aSegment,
                                                               const char* aDeletedText) const {
  const std::uint32_t n = Count(aBlock);
  if (aSegment < 1 || aSegment > n)
    throw EnxNonfragmentingBlockHeapEngineException(DBIERR_NX_INVALIDSEGMENT, std::string("invalid segment number (%d)"),
                                                    TVarRecs{aSegment});
  std::uint16_t slot = nxGetWord(aBlock + SlotPos(aSegment));
  if ((slot & 3) == 1)
    throw EnxNonfragmentingBlockHeapEngineException(DBIERR_NX_SEGMENTDELETED, std::string(aDeletedText),
                                                    TVarRecs{aSegment});
  if (slot & 2)
    throw EnxNonfragmentingBlockHeapEngineException(DBIERR_NX_INVALIDSEGMENT, std::string("invalid segment number (%d)"),
                                                    TVarRecs{aSegment});
  // Every segment lies between H and the free area (or the directory when there is none).
  const std::uint32_t ptrPos = PointerPos(n);
  std::uint32_t area = nxGetWord(aBlock + ptrPos);
  std::uint32_t limit = area != 0 ? area : ptrPos;
  if (slot < bheHeaderSize || std::uint32_t(slot) + 2 > limit ||
      std::uint32_t(slot) + 2 + nxGetWord(aBlock + slot) > limit)
    RaiseDamaged(aBlock);
  return slot;
}

void TnxNonfragmentingBlockHeapEngine::RaiseBadSegment(const std::uint8_t* aBlock, std::uint32_t aSegment) const {
  SoundLiveOffset(aBlock, aSegment, "segment deleted (%d)");
  // Every segment the check refused is refused again above; should it not be, the block is
  // still not read.
  RaiseDamaged(aBlock);
}

std::uint32_t TnxNonfragmentingBlockHeapEngine::Extent(const std::uint8_t* aBlock, std::uint32_t aOffset,
                                                      std::uint32_t aLength) const {
  std::uint32_t f = Footprint(aLength);
  std::uint32_t ptrPos = PointerPos(Count(aBlock));
  return aOffset + f > ptrPos ? ptrPos - aOffset : f;
}

void TnxNonfragmentingBlockHeapEngine::Changed(PnxBlock aBlock) {
  std::uint16_t r = Recoverable(aBlock);
  DoChanged(aBlock, GetSegmentCount(aBlock), static_cast<std::uint16_t>(r - std::min<std::uint16_t>(8, r)),
            AreaSize(aBlock));
}

void TnxNonfragmentingBlockHeapEngine::InitBlock(PnxBlock aBlock) {
  const std::uint32_t b = bbheBlockSize;
  nxPutWord(aBlock + b - 2, 0);
  nxPutWord(aBlock + b - 4, 0);
  nxPutWord(aBlock + b - 6, 0);
  nxPutWord(aBlock + b - 8, bheHeaderSize);
  nxPutWord(aBlock + bheHeaderSize, static_cast<std::uint16_t>(b - bheHeaderSize - 12));
  nxPutWord(aBlock + bheHeaderSize - 4, 0);
  nxPutWord(aBlock + bheHeaderSize - 2, 0);
}

std::uint16_t TnxNonfragmentingBlockHeapEngine::GetFreespace(PnxBlock aBlock) {
  CheckLayout(aBlock);
  std::uint16_t r = Recoverable(aBlock);
  std::uint32_t v = std::uint32_t(AreaSize(aBlock)) + r - std::min<std::uint16_t>(8, r);
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(v, 0xFFFF));
}

bool TnxNonfragmentingBlockHeapEngine::CompactBlock(PnxBlock aBlock, std::uint32_t aResizeSlot,
                                                    std::uint16_t aNewLength) {
  CheckLayout(aBlock);
  const std::uint32_t b = bbheBlockSize;
  std::uint32_t n = Count(aBlock);
  const std::uint32_t oldPtr = PointerPos(n);
  const std::uint32_t oldArea = nxGetWord(aBlock + oldPtr);
  const std::uint32_t limit = oldArea != 0 ? oldArea : oldPtr;
  // Trailing deleted and reusable slots go first.
  while (n > 0 && (nxGetWord(aBlock + SlotPos(n)) & 3) != 0) --n;
  if (n == 0) {
    if (aResizeSlot != 0 || GetSegmentCount(aBlock) != 0) RaiseDamaged(aBlock);
    InitBlock(aBlock);
    return true;
  }
  const std::uint32_t ptrPos = PointerPos(n);
  // Every byte of the rebuilt block is written below (header, segments, their padding, the free
  // area and the directory), so the temporary block is not zeroed first: that was a second pass
  // over the whole block on every compaction.
  bheTempBlock.resize(b);
  std::uint8_t* t = bheTempBlock.data();
  std::memcpy(t, aBlock, bheHeaderSize);
  nxPutWord(t + b - 2, static_cast<std::uint16_t>(n));
  nxPutWord(t + b - 6, 0);
  std::uint32_t p = bheHeaderSize;
  std::uint32_t live = 0;
  for (std::uint32_t i = 1; i <= n; ++i) {
    std::uint16_t slot = nxGetWord(aBlock + SlotPos(i));
    if ((slot & 3) != 0) {
      nxPutWord(t + SlotPos(i), 2);  // chained below
      continue;
    }
    ++live;
    std::uint32_t len = nxGetWord(aBlock + slot);
    if (slot < bheHeaderSize || slot + 2 + len > limit) RaiseDamaged(aBlock);
    std::uint32_t newLen = i == aResizeSlot ? aNewLength : len;
    // The segment's bytes must end before the directory of the rebuilt block.
    if (p + 2 + newLen > ptrPos) return false;
    nxPutWord(t + p, static_cast<std::uint16_t>(newLen));
    const std::uint32_t kept = std::min(len, newLen);
    std::memcpy(t + p + 2, aBlock + slot + 2, kept);
    // A grown segment's new bytes and the padding read as zeros, as in a new block; the padding
    // never reaches into the directory, whose words are all written below.
    const std::uint32_t end = std::min<std::uint32_t>(p + Footprint(newLen), ptrPos);
    std::memset(t + p + 2 + kept, 0, end - (p + 2 + kept));
    nxPutWord(t + SlotPos(i), static_cast<std::uint16_t>(p));
    p += Footprint(newLen);
  }
  if (p < ptrPos) std::memset(t + p, 0, ptrPos - p);
  if (live != GetSegmentCount(aBlock) || (aResizeSlot != 0 && (aResizeSlot > n ||
                                                               (nxGetWord(aBlock + SlotPos(aResizeSlot)) & 3) != 0)))
    RaiseDamaged(aBlock);
  if (p + 6 < ptrPos) {
    nxPutWord(t + ptrPos, static_cast<std::uint16_t>(p));
    nxPutWord(t + p, static_cast<std::uint16_t>(ptrPos - p - 4));
  } else {
    nxPutWord(t + ptrPos, 0);
  }
  std::uint32_t head = 0;
  for (std::uint32_t i = n; i >= 1; --i)
    if ((nxGetWord(t + SlotPos(i)) & 3) != 0) {
      nxPutWord(t + SlotPos(i), static_cast<std::uint16_t>((head << 2) | 2));
      head = i;
    }
  nxPutWord(t + b - 4, static_cast<std::uint16_t>(head));
  // Only the usable bytes belong to the heap: the block's tail (owner tag, cipher area) stays.
  std::memcpy(aBlock, t, b);
  return true;
}

std::uint8_t* TnxNonfragmentingBlockHeapEngine::AllocSegment(PnxBlock aBlock, std::uint16_t aSegmentSize,
                                                             std::uint32_t& aSegment) {
  aSegment = 0;
  CheckLayout(aBlock);
  const std::uint32_t l = aSegmentSize;
  const std::uint32_t f = Footprint(l);
  std::uint32_t area = nxGetWord(aBlock + PointerPos(Count(aBlock)));
  std::uint32_t r = Recoverable(aBlock);
  bool compact = false;
  if (area == 0) {
    if (r < f) return nullptr;
    compact = true;
  } else if (nxGetWord(aBlock + area) < l) {
    if (std::uint32_t(nxGetWord(aBlock + area)) + r < l) return nullptr;
    compact = true;
  }
  if (compact) {
    if (!CompactBlock(aBlock)) return nullptr;
    area = nxGetWord(aBlock + PointerPos(Count(aBlock)));
    if (area == 0 || nxGetWord(aBlock + area) < l) return nullptr;
  }
  const std::uint32_t n = Count(aBlock);
  const std::uint32_t s = nxGetWord(aBlock + area);
  const std::uint32_t x = area;
  const bool hasRest = f < s;
  const std::uint32_t restOfs = x + f;
  const std::uint32_t restSize = hasRest ? s - f : 0;
  // A reusable slot must be one; otherwise the directory grows by one slot.
  std::uint32_t k = nxGetWord(aBlock + bbheBlockSize - 4);
  if (k != 0) {
    std::uint16_t v = nxGetWord(aBlock + SlotPos(k));
    if ((v & 3) != 2 || (v >> 2) > n) RaiseDamaged(aBlock);
  }
  nxPutWord(aBlock + x, static_cast<std::uint16_t>(l));
  if (k != 0) {
    nxPutWord(aBlock + bbheBlockSize - 4, static_cast<std::uint16_t>(nxGetWord(aBlock + SlotPos(k)) >> 2));
    nxPutWord(aBlock + SlotPos(k), static_cast<std::uint16_t>(x));
    if (hasRest && restSize > 0) {
      nxPutWord(aBlock + restOfs, static_cast<std::uint16_t>(restSize));
      nxPutWord(aBlock + PointerPos(n), static_cast<std::uint16_t>(restOfs));
    } else {
      nxPutWord(aBlock + PointerPos(n), 0);
    }
  } else {
    k = n + 1;
    nxPutWord(aBlock + bbheBlockSize - 2, static_cast<std::uint16_t>(k));
    // The word that held the free area pointer is slot k now (it holds x already).
    nxPutWord(aBlock + SlotPos(k), static_cast<std::uint16_t>(x));
    if (!hasRest || restSize < 3) {
      nxPutWord(aBlock + PointerPos(k), 0);
    } else {
      nxPutWord(aBlock + restOfs, static_cast<std::uint16_t>(restSize - 2));
      nxPutWord(aBlock + PointerPos(k), static_cast<std::uint16_t>(restOfs));
    }
  }
  nxPutWord(aBlock + bheHeaderSize - 4, static_cast<std::uint16_t>(GetSegmentCount(aBlock) + 1));
  Changed(aBlock);
  aSegment = k;
  return aBlock + x + 2;
}

void TnxNonfragmentingBlockHeapEngine::FreeSegment(PnxBlock aBlock, std::uint32_t aSegment) {
  std::uint32_t s = LiveOffset(aBlock, aSegment, "segment already deleted (%d)");
  std::uint32_t len = nxGetWord(aBlock + s);
  std::uint32_t f = Footprint(len);
  std::uint32_t grow = s + f > PointerPos(Count(aBlock)) ? f - 4 : f;
  std::uint32_t r = std::min<std::uint32_t>(Recoverable(aBlock) + grow, 0xFFFF);
  nxPutWord(aBlock + bbheBlockSize - 6, static_cast<std::uint16_t>(r));
  nxPutWord(aBlock + SlotPos(aSegment), static_cast<std::uint16_t>(s | 1));
  std::uint16_t live = GetSegmentCount(aBlock);
  if (live == 0) RaiseDamaged(aBlock);
  nxPutWord(aBlock + bheHeaderSize - 4, static_cast<std::uint16_t>(live - 1));
  Changed(aBlock);
}

std::uint8_t* TnxNonfragmentingBlockHeapEngine::GetSegment(PnxBlock aBlock, std::uint32_t aSegment,
                                                           std::uint16_t& aSegmentSize) {
  std::uint32_t s = LiveOffset(aBlock, aSegment, "segment deleted (%d)");
  aSegmentSize = nxGetWord(aBlock + s);
  return aBlock + s + 2;
}

const std::uint8_t* TnxNonfragmentingBlockHeapEngine::FindSegment(const std::uint8_t* aBlock, std::uint32_t aSegment,
                                                                  std::uint16_t& aSegmentSize) {
  // Called once per segment of a BLOB read: the layout check is this class's own, called
  // directly (and inlined) rather than through the table of virtual functions.
  if (!TnxNonfragmentingBlockHeapEngine::CheckBlockLayout(aBlock)) return nullptr;
  const std::uint32_t s = SoundLiveOffset(aBlock, aSegment, "segment deleted (%d)");
  aSegmentSize = nxGetWord(aBlock + s);
  return aBlock + s + 2;
}

std::uint8_t* TnxNonfragmentingBlockHeapEngine::GetNextSegment(PnxBlock aBlock, std::uint32_t& aSegment,
                                                               std::uint16_t& aSegmentSize) {
  CheckLayout(aBlock);
  const std::uint32_t n = Count(aBlock);
  for (std::uint32_t i = aSegment + 1; i <= n && i > aSegment; ++i) {
    if ((nxGetWord(aBlock + SlotPos(i)) & 3) != 0) continue;
    aSegment = i;
    return GetSegment(aBlock, i, aSegmentSize);
  }
  aSegmentSize = 0;
  return nullptr;
}

std::uint8_t* TnxNonfragmentingBlockHeapEngine::GetPrevSegment(PnxBlock aBlock, std::uint32_t& aSegment,
                                                               std::uint16_t& aSegmentSize) {
  CheckLayout(aBlock);
  const std::uint32_t n = Count(aBlock);
  std::uint32_t i = aSegment > n ? n : aSegment - 1;
  if (aSegment == 0) i = 0;
  for (; i >= 1; --i) {
    if ((nxGetWord(aBlock + SlotPos(i)) & 3) != 0) continue;
    aSegment = i;
    return GetSegment(aBlock, i, aSegmentSize);
  }
  aSegmentSize = 0;
  return nullptr;
}

std::uint8_t* TnxNonfragmentingBlockHeapEngine::ReAllocSegment(PnxBlock aBlock, std::uint16_t aNewSegmentSize,
                                                               std::uint32_t aSegment) {
  std::uint32_t s = LiveOffset(aBlock, aSegment, "segment deleted (%d)");
  const std::uint32_t len = nxGetWord(aBlock + s);
  const std::uint32_t newLen = aNewSegmentSize;
  const std::uint32_t e = Extent(aBlock, s, len);
  const std::uint32_t f2 = Footprint(newLen);
  const std::uint32_t ptrPos = PointerPos(Count(aBlock));
  std::uint8_t* result = nullptr;
  if (newLen < len) {
    std::uint32_t down = e & ~3u;
    if (f2 < down) {
      std::uint32_t r = std::min<std::uint32_t>(Recoverable(aBlock) + (down - f2), 0xFFFF);
      nxPutWord(aBlock + bbheBlockSize - 6, static_cast<std::uint16_t>(r));
    }
    nxPutWord(aBlock + s, static_cast<std::uint16_t>(newLen));
    result = aBlock + s + 2;
  } else if (newLen == len) {
    result = aBlock + s + 2;
  } else if (f2 == e || (s + e == ptrPos && s + 2 + newLen <= ptrPos)) {
    nxPutWord(aBlock + s, static_cast<std::uint16_t>(newLen));
    result = aBlock + s + 2;
  } else {
    std::uint32_t area = nxGetWord(aBlock + ptrPos);
    std::uint32_t r = Recoverable(aBlock);
    std::uint32_t sz = area != 0 ? nxGetWord(aBlock + area) : 0;
    if (area != 0 ? r + sz + e + 2 < f2 : e + r < f2) return nullptr;
    if (area != 0 && area == s + e && sz + e + 2 >= f2) {
      // Grow into the free area that follows.
      if (f2 - e < sz) {
        std::uint32_t rest = area + (f2 - e);
        nxPutWord(aBlock + rest, static_cast<std::uint16_t>(sz + e - f2));
        nxPutWord(aBlock + ptrPos, static_cast<std::uint16_t>(rest));
      } else {
        nxPutWord(aBlock + ptrPos, 0);
      }
      nxPutWord(aBlock + s, static_cast<std::uint16_t>(newLen));
      result = aBlock + s + 2;
    } else if (area == 0 || sz < f2) {
      if (!CompactBlock(aBlock, aSegment, static_cast<std::uint16_t>(newLen))) return nullptr;
      result = aBlock + nxGetWord(aBlock + SlotPos(aSegment)) + 2;
    } else {
      // Move to the front of the free area.
      r = std::min<std::uint32_t>(r + e, 0xFFFF);
      nxPutWord(aBlock + bbheBlockSize - 6, static_cast<std::uint16_t>(r));
      std::memmove(aBlock + area, aBlock + s, std::min(e, f2));
      nxPutWord(aBlock + area, static_cast<std::uint16_t>(newLen));
      nxPutWord(aBlock + SlotPos(aSegment), static_cast<std::uint16_t>(area));
      std::uint32_t rest = area + f2;
      nxPutWord(aBlock + rest, static_cast<std::uint16_t>(sz - f2));
      nxPutWord(aBlock + ptrPos, static_cast<std::uint16_t>(rest));
      result = aBlock + area + 2;
    }
  }
  Changed(aBlock);
  return result;
}

}  // namespace korvi
