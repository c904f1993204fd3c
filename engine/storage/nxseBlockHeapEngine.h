#pragma once
// Block heap engines lay out variable-sized segments inside one block that the caller (a heap
// engine) holds for modification: they initialise an empty block, allocate, resize, free and find
// segments by their number within the block, walk them in order, compact the block when freed
// room is scattered and report after every change how many segments the block holds and how much
// room is left. They know nothing of transactions or files.
//
// "nx1xDefault" (TnxNonfragmentingBlockHeapEngine) keeps the free room of a block in one area and
// compacts the block instead of keeping a list of holes. Layout, B being the usable bytes per
// block and H = ((heap header size + 7) div 4) x 4, every number a little-endian Word:
//   H - 4            live segment count
//   H ...            segments (a Word length L, then L bytes; at offsets that are multiples of 4,
//                    taking (L + 2) rounded up to 4 bytes) and the free area (a Word size S,
//                    then S bytes and 2 bytes kept for one more directory slot)
//   B - 8 - 2N       free area pointer (0 when there is none)
//   B - 6 - 2i       directory slot i (1..N): the offset (live), offset or 1 (deleted, room not
//                    yet reclaimed), or (next reusable slot x 4) or 2 (a reusable slot)
//   B - 6            recoverable bytes of deleted segments
//   B - 4            first reusable directory slot (0 when none)
//   B - 2            N
// Segment numbers of live segments never change, so heap references stay valid.
//
// Every offset and number read from a block is checked before it is used: a damaged block raises
// 15416 instead of reading or writing outside the block.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/nxsrSubEngines.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxBaseBlockHeapEngineException, EnxBaseSubEngineException)
KORVI_NX_EXCEPTION(EnxNonfragmentingBlockHeapEngineException, EnxBaseBlockHeapEngineException)

constexpr TnxErrorCode DBIERR_NX_INVALIDSEGMENT = 15492;  // "invalid segment number (%d)"
constexpr TnxErrorCode DBIERR_NX_SEGMENTDELETED = 15493;  // "segment (already) deleted (%d)"
constexpr TnxErrorCode DBIERR_NX_NOTHEAPBLOCK = 15416;    // not a valid heap block
constexpr TnxErrorCode DBIERR_NX_DESCRIPTORREQUIRED = 10004;

// (aBlock, aSegmentCount, aFreeSpaceSize, aRecoverableSpace): after every change of a block.
using TnxBlockHeapChangedEvent =
    std::function<void(PnxBlock aBlock, std::uint16_t aSegmentCount, std::uint16_t aFreeSpaceSize,
                       std::uint16_t aRecoverableSpace)>;

class TnxBaseBlockHeapEngine;

struct TnxBlockHeapEngineFactory {
  std::unique_ptr<TnxBaseBlockHeapEngine> (*Create)(TnxBaseBlockHeapDescriptor* aDescriptor,
                                                    std::uint32_t aTableVersion, std::uint16_t aHeaderSize,
                                                    std::uint32_t aBlockSize);
  void (*CheckValidDescriptor)(TnxBaseBlockHeapDescriptor* aDescriptor);
};

class TnxBaseBlockHeapEngine : public TnxBaseSubEngine {
  KORVI_NX_CLASS(TnxBaseBlockHeapEngine, TnxBaseSubEngine)
public:
  // aBlockSize: the usable bytes per block of the file; aHeaderSize: the heap block header.
  TnxBaseBlockHeapEngine(TnxBaseBlockHeapDescriptor* aDescriptor, std::uint32_t aTableVersion,
                         std::uint16_t aHeaderSize, std::uint32_t aBlockSize);

  static const TnxSubEngineKind& Kind();
  static TnxEngineRegistry<TnxBlockHeapEngineFactory>& Registry();
  static void RegisterEngine(const TnxClass& aClass, const TnxBlockHeapEngineFactory& aFactory,
                             const std::string& aName);
  static void UnregisterEngine(const TnxClass& aClass);
  static bool FindSubEngineClass(const std::string& aName, const TnxClass*& aClass,
                                 TnxBlockHeapEngineFactory& aFactory);
  // nullptr without a descriptor; an unknown engine name raises 15503.
  static std::unique_ptr<TnxBaseBlockHeapEngine> CreateEngine(TnxBaseBlockHeapDescriptor* aDescriptor,
                                                              std::uint32_t aBlockSize, std::uint16_t aHeaderSize,
                                                              std::uint32_t aTableVersion);
  static void CheckValidBaseFromDescriptor(TnxBaseBlockHeapDescriptor* aDescriptor);

  // Calls OnChanged when it is assigned.
  virtual void DoChanged(PnxBlock aBlock, std::uint16_t aSegmentCount, std::uint16_t aFreeSpaceSize,
                         std::uint16_t aRecoverableSpace);
  virtual void InitBlock(PnxBlock aBlock) = 0;
  // The new segment's bytes (aSegment its number), or nil when the block cannot hold it.
  virtual std::uint8_t* AllocSegment(PnxBlock aBlock, std::uint16_t aSegmentSize, std::uint32_t& aSegment) = 0;
  // The segment's bytes at its new size, or nil (the segment unchanged) when the block cannot hold it.
  virtual std::uint8_t* ReAllocSegment(PnxBlock aBlock, std::uint16_t aNewSegmentSize, std::uint32_t aSegment) = 0;
  virtual void FreeSegment(PnxBlock aBlock, std::uint32_t aSegment) = 0;
  virtual std::uint8_t* GetSegment(PnxBlock aBlock, std::uint32_t aSegment, std::uint16_t& aSegmentSize) = 0;
  // The next live segment after aSegment (start with 0), nil at the end.
  virtual std::uint8_t* GetNextSegment(PnxBlock aBlock, std::uint32_t& aSegment, std::uint16_t& aSegmentSize) = 0;
  // The previous live segment before aSegment (start above every number), nil at the start.
  virtual std::uint8_t* GetPrevSegment(PnxBlock aBlock, std::uint32_t& aSegment, std::uint16_t& aSegmentSize) = 0;
  // The largest segment that fits into the block, after a compaction when needed.
  virtual std::uint16_t GetFreespace(PnxBlock aBlock) = 0;
  // Whether the block's own layout is sound (counts, pointers, directory size); O(1).
  virtual bool CheckBlockLayout(const std::uint8_t* aBlock) const = 0;
  // Live segments of the block.
  virtual std::uint16_t GetSegmentCount(const std::uint8_t* aBlock) const = 0;
  // The segment's bytes for reading, nullptr when the block's layout is not sound; a bad segment
  // raises as GetSegment raises. One call where a read would make two, the layout checked once.
  virtual const std::uint8_t* FindSegment(const std::uint8_t* aBlock, std::uint32_t aSegment,
                                          std::uint16_t& aSegmentSize) {
    if (!CheckBlockLayout(aBlock)) return nullptr;
    return GetSegment(const_cast<PnxBlock>(aBlock), aSegment, aSegmentSize);
  }

  std::uint32_t BlockSize() const { return bbheBlockSize; }
  std::uint16_t HeaderSize() const { return bbheHeaderSize; }
  std::uint16_t MaxSegmentSize() const { return bbheMaxSegmentSize; }
  const TnxBlockHeapChangedEvent& OnChanged() const { return bbheOnChanged; }
  void SetOnChanged(TnxBlockHeapChangedEvent aEvent) { bbheOnChanged = std::move(aEvent); }

protected:
  std::uint32_t bbheBlockSize;
  std::uint16_t bbheHeaderSize;
  std::uint16_t bbheMaxSegmentSize = 0;
  TnxBlockHeapChangedEvent bbheOnChanged;
};

class TnxNonfragmentingBlockHeapEngine : public TnxBaseBlockHeapEngine {
  KORVI_NX_CLASS(TnxNonfragmentingBlockHeapEngine, TnxBaseBlockHeapEngine)
public:
  TnxNonfragmentingBlockHeapEngine(TnxBaseBlockHeapDescriptor* aDescriptor, std::uint32_t aTableVersion,
                                   std::uint16_t aHeaderSize, std::uint32_t aBlockSize);
  static TnxBlockHeapEngineFactory Factory();

  void InitBlock(PnxBlock aBlock) override;
  std::uint8_t* AllocSegment(PnxBlock aBlock, std::uint16_t aSegmentSize, std::uint32_t& aSegment) override;
  std::uint8_t* ReAllocSegment(PnxBlock aBlock, std::uint16_t aNewSegmentSize, std::uint32_t aSegment) override;
  void FreeSegment(PnxBlock aBlock, std::uint32_t aSegment) override;
  std::uint8_t* GetSegment(PnxBlock aBlock, std::uint32_t aSegment, std::uint16_t& aSegmentSize) override;
  std::uint8_t* GetNextSegment(PnxBlock aBlock, std::uint32_t& aSegment, std::uint16_t& aSegmentSize) override;
  std::uint8_t* GetPrevSegment(PnxBlock aBlock, std::uint32_t& aSegment, std::uint16_t& aSegmentSize) override;
  std::uint16_t GetFreespace(PnxBlock aBlock) override;
  bool CheckBlockLayout(const std::uint8_t* aBlock) const override;
  std::uint16_t GetSegmentCount(const std::uint8_t* aBlock) const override;
  const std::uint8_t* FindSegment(const std::uint8_t* aBlock, std::uint32_t aSegment,
                                  std::uint16_t& aSegmentSize) override;

  // FindSegment for a read that goes through many blocks (a BLOB's): the block's layout and the
  // segment's slot are checked in one pass over the block's tail, each word read once, inline in
  // the reader's loop. The same checks, answers and errors as FindSegment.
  const std::uint8_t* PeekLiveSegment(const std::uint8_t* aBlock, std::uint32_t aSegment,
                                      std::uint16_t& aSegmentSize) const {
    const std::uint32_t b = bbheBlockSize, h = bheHeaderSize;
    const std::uint32_t n = Count(aBlock);
    if (8 + 2 * n + h > b) return nullptr;
    const std::uint32_t ptrPos = PointerPos(n);
    if (nxGetWord(aBlock + h - 4) > n || nxGetWord(aBlock + b - 4) > n || Recoverable(aBlock) > ptrPos - h)
      return nullptr;
    const std::uint32_t area = nxGetWord(aBlock + ptrPos);
    std::uint32_t limit = ptrPos;
    if (area != 0) {
      if (area < h || area % 4 != 0 || area + 4 > ptrPos || area + 4 + nxGetWord(aBlock + area) != ptrPos)
        return nullptr;
      limit = area;
    }
    // Segment numbers start at 1: 0 wraps round and fails with the numbers above the count.
    if (aSegment - 1 >= n) RaiseBadSegment(aBlock, aSegment);
    const std::uint32_t slot = nxGetWord(aBlock + SlotPos(aSegment));
    if ((slot & 3) != 0 || slot < h || slot + 2 > limit) RaiseBadSegment(aBlock, aSegment);
    const std::uint32_t length = nxGetWord(aBlock + slot);
    if (slot + 2 + length > limit) RaiseBadSegment(aBlock, aSegment);
    aSegmentSize = static_cast<std::uint16_t>(length);
    return aBlock + slot + 2;
  }

  // H: where segments begin.
  std::uint16_t SegmentsStart() const { return bheHeaderSize; }
  // Rebuilds the block with every live segment packed from H (aResizeSlot, when not 0, getting
  // the length aNewLength); false, the block untouched, when the packed segments would not fit.
  bool CompactBlock(PnxBlock aBlock, std::uint32_t aResizeSlot = 0, std::uint16_t aNewLength = 0);

private:
  static std::uint16_t Footprint(std::uint32_t aLength) { return static_cast<std::uint16_t>((aLength + 2 + 3) & ~3u); }
  std::uint32_t SlotPos(std::uint32_t i) const { return bbheBlockSize - 6 - 2 * i; }
  std::uint32_t PointerPos(std::uint32_t aCount) const { return bbheBlockSize - 8 - 2 * aCount; }
  std::uint16_t Count(const std::uint8_t* aBlock) const { return nxGetWord(aBlock + bbheBlockSize - 2); }
  std::uint16_t Recoverable(const std::uint8_t* aBlock) const { return nxGetWord(aBlock + bbheBlockSize - 6); }
  // The size of the free area (0 when there is none).
  std::uint16_t AreaSize(const std::uint8_t* aBlock) const;
  // The checked offset of live segment aSegment (15492 / 15493 with the texts given).
  std::uint32_t LiveOffset(const std::uint8_t* aBlock, std::uint32_t aSegment, const char* aDeletedText) const {
    CheckLayout(aBlock);
    return SoundLiveOffset(aBlock, aSegment, aDeletedText);
  }
  // The same in a block whose layout has been checked.
  std::uint32_t SoundLiveOffset(const std::uint8_t* aBlock, std::uint32_t aSegment, const char* aDeletedText) const;
  // The bytes a segment at aOffset of aLength may claim: its footprint, or up to the free area
  // pointer word when its rounding would reach past it.
  std::uint32_t Extent(const std::uint8_t* aBlock, std::uint32_t aOffset, std::uint32_t aLength) const;
  void Changed(PnxBlock aBlock);
  [[noreturn]] void RaiseDamaged(const std::uint8_t* aBlock) const;
  // PeekLiveSegment's errors, out of its loop: the error SoundLiveOffset raises for the segment
  // of a block whose layout is sound.
  [[noreturn]] void RaiseBadSegment(const std::uint8_t* aBlock, std::uint32_t aSegment) const;
  void CheckLayout(const std::uint8_t* aBlock) const {
    if (!CheckBlockLayout(aBlock)) RaiseDamaged(aBlock);
  }

  std::uint16_t bheHeaderSize;
  std::vector<std::uint8_t> bheTempBlock;
};

// Registers the block heap kind and "nx1xDefault" (done on first use of the registry).
void nxRegisterBlockHeapEngines();

}  // namespace korvi
