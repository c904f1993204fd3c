#pragma once
// Heap engines store variable-sized byte strings ("segments") in the blocks of a table file and
// hand out a 64-bit heap reference for each: the segment number inside its block in the low 32
// bits, the heap data block's number in the high 32 bits; 0 is no segment. The heap decides which
// block receives a new segment, keeps a directory of the blocks that still have room, gives back
// blocks that become empty and lets its owner (through a header handler) keep a list of its blocks
// and the directory's root in the owner's header section. The layout inside one block is the
// business of the block heap engine, which the heap creates and drives.
//
// "nx1xDefault" (TnxCachedHeapEngine) keeps the directory in memory once it has been read; a
// rollback of the transaction that last changed the heap makes it read the directory again, so the
// owner passes every rollback on through Rollback.
//
// Heap management block "NXHM": 16 next management block (0 for the last), 20 entry count n (Word),
// 22 + 6i entry i: data block number (Cardinal) and its free space as last reported (Word).
// Heap data block "NXHD": the common header, the owner's header extension, the block heap layout.
// A data block is listed only while it has at least 40 bytes free.
//
// Every heap block read is checked (number within the file, signature, own number, layout) and
// the management chain is walked at most as many steps as the file has blocks: a damaged file is
// refused with 15409 or 15416.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/storage/nxseBlockHeapEngine.h"
#include "engine/storage/nxsrSubEngines.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxBaseHeapEngineException, EnxBaseSubEngineException)
KORVI_NX_EXCEPTION(EnxCachedHeapEngineException, EnxBaseHeapEngineException)

// Offsets of a heap management block.
constexpr std::uint32_t nxhmNext = 16;
constexpr std::uint32_t nxhmCount = 20;
constexpr std::uint32_t nxhmEntries = 22;
constexpr std::uint32_t nxhmEntrySize = 6;

inline TnxBlockNumber nxHeapRefBlock(std::int64_t aHeapRef) {
  return static_cast<TnxBlockNumber>(static_cast<std::uint64_t>(aHeapRef) >> 32);
}
inline std::uint32_t nxHeapRefSegment(std::int64_t aHeapRef) {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(aHeapRef));
}
inline std::int64_t nxMakeHeapRef(TnxBlockNumber aBlock, std::uint32_t aSegment) {
  return static_cast<std::int64_t>((std::uint64_t(aBlock) << 32) | aSegment);
}

class TnxBaseHeapEngine;

// The owner's part of a heap: the size of the heap data blocks' header, the owner's own list of
// its blocks and the place of the directory's root in the owner's header section.
class TnxHeapHeaderHandler : public TnxObject {
  KORVI_NX_CLASS(TnxHeapHeaderHandler, TnxObject)
public:
  TnxHeapHeaderHandler() = default;
  // A new data block (held for modification, its layout initialised) that the owner may link.
  virtual void BlockAdded(TnxBaseTransaction* aTrans, TnxBaseFileHeaderAccess* aHeaderAccess, PnxBlock aBlock);
  // A data block about to be given back to the file: the owner unlinks it.
  virtual void BlockRemoved(TnxBaseTransaction* aTrans, TnxBaseFileHeaderAccess* aHeaderAccess, PnxBlock aBlock);
  // Bytes at the start of every heap data block that belong to the block header.
  virtual std::uint16_t GetHeaderSize() { return nxBlockCommonHeaderSize; }
  virtual TnxBlockNumber GetManagementRoot(TnxBaseFileHeaderAccess* aHeaderAccess) = 0;
  // aHeaderAccess is open for modification.
  virtual void SetManagementRoot(TnxBaseFileHeaderAccess* aHeaderAccess, TnxBlockNumber aBlockNumber) = 0;

  TnxBaseHeapEngine* hhhEngine = nullptr;
};

struct TnxHeapEngineFactory {
  std::unique_ptr<TnxBaseHeapEngine> (*Create)(TnxBaseHeapDescriptor* aDescriptor,
                                               std::unique_ptr<TnxHeapHeaderHandler> aHeaderHandler,
                                               TnxBlockAccess* aDataFile);
  void (*CheckValidDescriptor)(TnxBaseHeapDescriptor* aDescriptor);
};

class TnxBaseHeapEngine : public TnxBaseSubEngine {
  KORVI_NX_CLASS(TnxBaseHeapEngine, TnxBaseSubEngine)
public:
  // Creates the block heap engine from the descriptor's block heap descriptor (10004 without one)
  // with the handler's header size and the file's usable bytes per block.
  TnxBaseHeapEngine(TnxBaseHeapDescriptor* aDescriptor, std::unique_ptr<TnxHeapHeaderHandler> aHeaderHandler,
                    TnxBlockAccess* aDataFile);
  ~TnxBaseHeapEngine() override;

  static const TnxSubEngineKind& Kind();
  static TnxEngineRegistry<TnxHeapEngineFactory>& Registry();
  static void RegisterEngine(const TnxClass& aClass, const TnxHeapEngineFactory& aFactory, const std::string& aName);
  static void UnregisterEngine(const TnxClass& aClass);
  static bool FindSubEngineClass(const std::string& aName, const TnxClass*& aClass, TnxHeapEngineFactory& aFactory);
  // nullptr without a descriptor; an unknown engine name raises 15503.
  static std::unique_ptr<TnxBaseHeapEngine> CreateEngine(TnxBaseHeapDescriptor* aDescriptor, TnxBlockAccess* aDataFile,
                                                         std::unique_ptr<TnxHeapHeaderHandler> aHeaderHandler);
  static void CheckValidBaseFromDescriptor(TnxBaseHeapDescriptor* aDescriptor);
  // A heap descriptor needs a block heap descriptor (10004 "A block heap descriptor is required").
  static void CheckValidDescriptor(TnxBaseHeapDescriptor* aDescriptor);

  // The target of the block heap engine's OnChanged.
  virtual void BlockHeapChanged(PnxBlock aBlock, std::uint16_t aSegmentCount, std::uint16_t aFreeSpaceSize,
                                std::uint16_t aRecoverableSpace) = 0;
  virtual void HeapBlockAdded(TnxBaseTransaction* aTrans, TnxBaseFileHeaderAccess* aHeaderAccess, PnxBlock aBlock);
  virtual void HeapBlockRemoved(TnxBaseTransaction* aTrans, TnxBaseFileHeaderAccess* aHeaderAccess, PnxBlock aBlock);
  virtual TnxBlockNumber GetManagementRoot(TnxBaseFileHeaderAccess* aHeaderAccess);
  virtual void SetManagementRoot(TnxBaseFileHeaderAccess* aHeaderAccess, TnxBlockNumber aBlockNumber);

  // Stores the pieces one after the other as one segment; 0 when the total is 0 or above
  // MaxSegmentSize. A piece with a nil pointer reserves its bytes without writing them. No
  // pointer may point into a block of this heap.
  virtual std::int64_t AllocSegment(TnxBaseTransaction* aTrans, const std::vector<const void*>& aPointers,
                                    const std::vector<std::uint16_t>& aSizes) = 0;
  // Stores as much of the pieces as fits in one segment, at least aMinSize bytes; aSize receives
  // the bytes taken: aHeaderSize + aItemSize x whole items. 0 when not even aMinSize bytes fit.
  // aNoSplit: a block with less room than the whole is not used.
  virtual std::int64_t AllocSegmentEx(TnxBaseTransaction* aTrans, const std::vector<const void*>& aPointers,
                                      const std::vector<std::uint32_t>& aSizes, std::uint16_t aMinSize,
                                      std::uint16_t& aSize, std::uint16_t aHeaderSize, std::uint16_t aItemSize,
                                      bool aNoSplit) = 0;
  // Resizes segment aSegment of aBlock (a data block the caller holds for modification, as
  // GetSegment with aMarkDirty hands it out) to hold the pieces, moving it to another block when
  // it does not fit in place; a piece with a nil pointer keeps the old bytes at its offset. The
  // (possibly new) reference, or 0 (the old segment untouched) when there is no room anywhere.
  // After a move the old block may have been given back: the caller only releases it.
  virtual std::int64_t ReAllocSegmentEx(TnxBaseTransaction* aTrans, PnxBlock aBlock, std::uint32_t aSegment,
                                        const std::vector<const void*>& aPointers,
                                        const std::vector<std::uint32_t>& aSizes, std::uint16_t aMinSize,
                                        std::uint16_t& aSize, std::uint16_t aHeaderSize, std::uint16_t aItemSize,
                                        bool aNoSplit) = 0;
  // The segment's bytes in its data block (for modification when aMarkDirty); the caller releases
  // aBlock with aReleaseMethod.
  virtual std::uint8_t* GetSegment(TnxBaseTransaction* aTrans, std::int64_t aHeapRef, bool aMarkDirty,
                                   std::uint16_t& aSegmentSize, PnxBlock& aBlock,
                                   TnxReleaseMethod& aReleaseMethod) = 0;
  // Inside a read run of the data file's cache (TnxBufferManagerRun): the segment's bytes for
  // reading, checked as GetSegment checks them, without a hold; valid until the run's next fetch.
  // nullptr when the engine has no such path (the caller then uses GetSegment). With aRun (on
  // the data file, in aTrans) the block is taken from it, which looks up to aAhead blocks up at
  // once, and the block number is checked against the run's block count.
  virtual const std::uint8_t* PeekSegment(TnxBaseTransaction* aTrans, std::int64_t aHeapRef,
                                          std::uint16_t& aSegmentSize, TnxBlockRun* aRun = nullptr,
                                          std::uint32_t aAhead = 1) {
    (void)aTrans;
    (void)aHeapRef;
    (void)aRun;
    (void)aAhead;
    aSegmentSize = 0;
    return nullptr;
  }
  // A heap data block by number, checked (15409 / 15416).
  virtual PnxBlock ReadBlockHeap(TnxBaseTransaction* aTrans, TnxBlockNumber aBlockNumber, bool aMarkDirty,
                                 TnxReleaseMethod& aReleaseMethod) = 0;
  // Frees the segment; a data block left without segments is given back to the file.
  virtual void FreeSegment(TnxBaseTransaction* aTrans, std::int64_t aHeapRef);
  virtual void Rollback(TnxBaseTransaction* aTrans) = 0;
  virtual const char* SigDataBlock() const = 0;

  TnxBaseBlockHeapEngine* BlockHeapEngine() const { return bheBlockHeapEngine.get(); }
  TnxBlockAccess* DataFile() const { return bheDataFile; }
  TnxHeapHeaderHandler* HeaderHandler() const { return bheHeaderHandler.get(); }

protected:
  std::unique_ptr<TnxBaseBlockHeapEngine> bheBlockHeapEngine;
  TnxBlockAccess* bheDataFile;
  std::unique_ptr<TnxHeapHeaderHandler> bheHeaderHandler;
};

struct TnxHeapDataBlockInfo {
  TnxBlockNumber BlockNumber = 0;
  std::uint16_t FreeSpace = 0;
};

struct TnxHeapManagmentBlockInfo {
  TnxBlockNumber hmpiBlockNumber = 0;
  std::vector<TnxHeapDataBlockInfo> hmpiBlockInfos;
};

class TnxCachedHeapEngine : public TnxBaseHeapEngine {
  KORVI_NX_CLASS(TnxCachedHeapEngine, TnxBaseHeapEngine)
public:
  TnxCachedHeapEngine(TnxBaseHeapDescriptor* aDescriptor, std::unique_ptr<TnxHeapHeaderHandler> aHeaderHandler,
                      TnxBlockAccess* aDataFile);
  static TnxHeapEngineFactory Factory();

  void BlockHeapChanged(PnxBlock aBlock, std::uint16_t aSegmentCount, std::uint16_t aFreeSpaceSize,
                        std::uint16_t aRecoverableSpace) override;
  std::int64_t AllocSegment(TnxBaseTransaction* aTrans, const std::vector<const void*>& aPointers,
                            const std::vector<std::uint16_t>& aSizes) override;
  std::int64_t AllocSegmentEx(TnxBaseTransaction* aTrans, const std::vector<const void*>& aPointers,
                              const std::vector<std::uint32_t>& aSizes, std::uint16_t aMinSize, std::uint16_t& aSize,
                              std::uint16_t aHeaderSize, std::uint16_t aItemSize, bool aNoSplit) override;
  std::int64_t ReAllocSegmentEx(TnxBaseTransaction* aTrans, PnxBlock aBlock, std::uint32_t aSegment,
                                const std::vector<const void*>& aPointers, const std::vector<std::uint32_t>& aSizes,
                                std::uint16_t aMinSize, std::uint16_t& aSize, std::uint16_t aHeaderSize,
                                std::uint16_t aItemSize, bool aNoSplit) override;
  std::uint8_t* GetSegment(TnxBaseTransaction* aTrans, std::int64_t aHeapRef, bool aMarkDirty,
                           std::uint16_t& aSegmentSize, PnxBlock& aBlock, TnxReleaseMethod& aReleaseMethod) override;
  PnxBlock ReadBlockHeap(TnxBaseTransaction* aTrans, TnxBlockNumber aBlockNumber, bool aMarkDirty,
                         TnxReleaseMethod& aReleaseMethod) override;
  const std::uint8_t* PeekSegment(TnxBaseTransaction* aTrans, std::int64_t aHeapRef, std::uint16_t& aSegmentSize,
                                  TnxBlockRun* aRun = nullptr, std::uint32_t aAhead = 1) final;
  void Rollback(TnxBaseTransaction* aTrans) override;
  const char* SigDataBlock() const override { return "NXHD"; }

  // Whether PeekRunSegment serves this heap (its blocks laid out by "nx1xDefault").
  bool HasRunPeek() const { return heRunLayout != nullptr; }
  // PeekSegment with aRun, inline in a reader's loop over many blocks (a BLOB's), for a heap
  // that HasRunPeek: the same checks and errors (the block number against the run's count, the
  // file's checks of the block, signature, own number, layout and slot), the layout and the
  // slot checked in one pass. Inlined into the reader's loop: as a call it cost a sixth of its
  // own instructions in saved registers and the call's frame, once for every segment.
  [[gnu::always_inline]] const std::uint8_t* PeekRunSegment(std::int64_t aHeapRef, std::uint16_t& aSegmentSize, TnxBlockRun& aRun,
                                     std::uint32_t aAhead) {
    const TnxBlockNumber n = nxHeapRefBlock(aHeapRef);
    if (!aRun.Valid(n)) RaiseBadBlockNumber(n);
    PnxBlock b = nullptr;
    try {
      b = aRun.Peek(n, ID(), aAhead);
    } catch (const EnxFileHeaderAccessException&) {
      RaiseNotHeapBlock(n);
    }
    if (!nxHasSignature(b, "NXHD") || nxGetCardinal(b + nxbhThisBlock) != n) RaiseNotHeapBlock(n);
    const std::uint8_t* s = heRunLayout->PeekLiveSegment(b, nxHeapRefSegment(aHeapRef), aSegmentSize);
    if (!s) RaiseNotHeapBlock(n);
    return s;
  }

  std::uint16_t MaxEntries() const { return heMaxEntries; }
  std::uint16_t CutoffSize() const { return heCutoffSize; }
  bool DirectoryLoaded() const { return heManagmentBlocksLoaded; }
  // The directory as the engine holds it (loaded on demand).
  const std::vector<TnxHeapManagmentBlockInfo>& ManagmentBlocks(TnxBaseTransaction* aTrans);
  std::uint16_t FirstNonFullIndex() const { return heFirstNonFullIndex; }

private:
  using TKey = std::pair<std::uint32_t, std::uint32_t>;  // management block index, entry index

  // The file header, opened for modification once per operation and shared by its steps.
  class THeaderScope {
  public:
    THeaderScope(TnxCachedHeapEngine& aEngine, TnxBaseTransaction* aTrans);
    ~THeaderScope();
    TnxBaseFileHeaderAccess* Get();

  private:
    TnxCachedHeapEngine& FEngine;
    TnxBaseTransaction* FTrans;
    bool FOwner;
  };

  PnxBlock ReadHeapBlock(TnxBaseTransaction* aTrans, TnxBlockNumber aBlockNumber, const char* aSignature,
                         bool aMarkDirty, TnxReleaseMethod& aReleaseMethod);
  [[noreturn]] void RaiseNotHeapBlock(TnxBlockNumber aBlockNumber) const;
  [[noreturn]] void RaiseBadBlockNumber(TnxBlockNumber aBlockNumber) const;
  void LoadDirectory(TnxBaseTransaction* aTrans);
  void EnsureDirectory(TnxBaseTransaction* aTrans) {
    if (!heManagmentBlocksLoaded) LoadDirectory(aTrans);
  }
  void ForgetDirectory();
  void RecomputeFirstNonFull();
  // A management block for modification, checked against the directory in memory (its count
  // and, when given, entry aEntry).
  PnxBlock ReadManagmentBlock(TnxBaseTransaction* aTrans, std::uint32_t aIndex, TnxReleaseMethod& aReleaseMethod,
                              std::uint32_t aEntry = 0xFFFFFFFFu);
  // A new data block (held for modification, "NXHD", layout initialised, linked by the owner).
  PnxBlock CreateDataBlock(TnxBaseTransaction* aTrans, TnxReleaseMethod& aReleaseMethod);
  void CreateManagmentBlock(TnxBaseTransaction* aTrans);
  void DropTrailingEmptyManagmentBlocks(TnxBaseTransaction* aTrans);
  void FreeDataBlock(TnxBaseTransaction* aTrans, PnxBlock aBlock);
  // The listed block with the most free space (ties: the highest number); 0 when none.
  TnxBlockNumber BestBlock(std::uint16_t& aFreeSpace) const;
  // Picks the target of AllocSegmentEx / ReAllocSegmentEx (never aExclude) and the bytes it
  // takes; false when there is none.
  bool ChooseTarget(TnxBaseTransaction* aTrans, std::uint32_t aTotal, std::uint16_t aMinSize, bool aNoSplit,
                    TnxBlockNumber aExclude, TnxBlockHold& aHold, std::uint32_t& aTake);
  std::uint16_t RoundSize(std::uint32_t aTotal, std::uint16_t aHeaderSize, std::uint16_t aItemSize) const;

  std::uint16_t heMaxEntries;
  std::uint16_t heCutoffSize = 40;
  bool heManagmentBlocksLoaded = false;
  std::vector<TnxHeapManagmentBlockInfo> heManagmentBlocks;
  std::uint16_t heFirstNonFullIndex = 0xFFFF;
  std::map<TnxBlockNumber, TKey> heByBlockNumber;
  std::set<std::pair<std::uint16_t, TnxBlockNumber>> heByFreeSpace;
  TnxBaseTransaction* heCurrentTrans = nullptr;
  std::unique_ptr<TnxBaseFileHeaderAccess> heHeader;  // while an operation runs
  // The block heap as its own class when PeekRunSegment can call its checks directly.
  const TnxNonfragmentingBlockHeapEngine* heRunLayout = nullptr;
};

// Registers the heap and block heap kinds and their "nx1xDefault" engines (done on first use).
void nxRegisterHeapEngines();

}  // namespace korvi
