#pragma once
// The record engine "nx1xDefault" / "Static": records of the table's fixed length in slots of data
// blocks. Every data block holds R slots behind a 32-byte block header and an in-use bitmap; the
// data blocks form a doubly linked list in creation order (the storage order of records) and the
// blocks with a free slot a singly linked chain, so freed slots are reused before the file grows.
//
// Header section (20 bytes): 0 record count, 4 first data block, 8 last data block, 12 free slots
// in all data blocks, 16 first block of the free-slot chain.
// Data block "NXDH": 16 next, 20 previous, 24 next of the free-slot chain, 28 first free slot
// (Word), 30 live records (Word), 32 the in-use bitmap; slot n at first offset + (n - 1) x slot
// length. A free slot's first bytes hold the next free slot of the block (0 ends the chain).
//
// Every block, slot and chain read from the file is checked before use; walks over the block list
// are bounded by the file's block count, so a damaged file is refused with the engine's error.

#include <cstdint>
#include <string>

#include "engine/storage/nxsrRecordEngineBase.h"

namespace korvi {

class TnxSharedIndexHeaders;

KORVI_NX_EXCEPTION(EnxStaticRecordEngineException, EnxBaseRecordEngineException)

// Offsets of the header section and of a data block.
constexpr std::uint32_t nxsrhRecordCount = 0;
constexpr std::uint32_t nxsrhFirstBlock = 4;
constexpr std::uint32_t nxsrhLastBlock = 8;
constexpr std::uint32_t nxsrhFreeSlots = 12;
constexpr std::uint32_t nxsrhFreeChain = 16;
constexpr std::uint32_t nxsrhSectionSize = 20;
constexpr std::uint32_t nxdbNext = 16;
constexpr std::uint32_t nxdbPrev = 20;
constexpr std::uint32_t nxdbFreeNext = 24;
constexpr std::uint32_t nxdbFirstFree = 28;
constexpr std::uint32_t nxdbLiveCount = 30;
constexpr std::uint32_t nxdbBitmap = 32;

// The slot geometry of a record length on B usable bytes per block.
struct TnxStaticRecordGeometry {
  std::uint16_t RecsPerBlock = 0;
  std::uint16_t InUseArraySize = 0;
  std::uint16_t SlotLength = 0;
  std::uint16_t FirstRecordOffset = 0;
};
// RecsPerBlock 0 when the record does not fit. A slot is at least 2 bytes long, so that the
// free-slot chain of a block can always name every slot of it.
TnxStaticRecordGeometry nxStaticRecordGeometry(std::uint32_t aUsableBytes, std::uint16_t aRecordLength);

class TnxStaticRecordEngine : public TnxBaseRecordEngine {
  KORVI_NX_CLASS(TnxStaticRecordEngine, TnxBaseRecordEngine)
public:
  // With aTrans the header section is registered anew and zeroed; without, it is found.
  TnxStaticRecordEngine(TnxBlockAccess* aDataFile, std::uint16_t aRecordLength, std::uint32_t aTableVersion,
                        TnxBaseTransaction* aTrans, const std::string& aHeaderSection = "Records",
                        bool aFileIsV1 = false);

  // From a record descriptor: its identifier tags the blocks, its header section holds the
  // engine's state; a table of header format 1 keeps format 1's rules.
  TnxStaticRecordEngine(TnxBaseRecordDescriptor* aDescriptor, TnxBlockAccess* aDataFile, std::uint16_t aRecordLength,
                        std::uint32_t aTableVersion, TnxBaseTransaction* aTrans);
  // The registry's entry ("nx1xDefault" and "Static").
  static TnxRecordEngineFactory Factory();
  // The table's record must fit a data block (L + 33 usable bytes): 15495 otherwise; the record
  // file's block size is raised when a larger one is needed.
  static void CheckValidDescriptor(TnxBaseTableDescriptor* aTable);

  // The smallest block size whose usable bytes hold a data block of the record length
  // (L + 33 bytes); raises 15495 when none does.
  static TnxBlockSize RequiredBlockSize(std::uint16_t aRecordLength, std::uint32_t aReservedTail);

  void AddRecord(TnxBaseTransaction* aTrans, std::int64_t& aRefNr, const std::uint8_t* aRecData) override;
  void AddRecords(TnxBaseTransaction* aTrans, const std::uint8_t* aRecords, std::size_t aStride, std::size_t aCount,
                  std::int64_t* aRefNrs) override;
  void DeleteRecord(TnxBaseTransaction* aTrans, std::int64_t aRefNr) override;
  // One header access for the run and one fetch per block: records deleted in ascending order
  // mostly share their block with the one before.
  TnxErrorCode DeleteRecordRun(TnxBaseTransaction* aTrans, const std::int64_t* aRefNrs, std::size_t aCount,
                               const TnxDeleteRunCheck& aCheck) override;
  void ReadNextRecord(TnxBaseTransaction* aTrans, std::int64_t aFromRefNr, std::int64_t& aRefNr,
                      std::uint8_t* aRecData) override;
  void ReadPrevRecord(TnxBaseTransaction* aTrans, std::int64_t aFromRefNr, std::int64_t& aRefNr,
                      std::uint8_t* aRecData) override;
  void ReadRecord(TnxBaseTransaction* aTrans, std::int64_t aRefNr, std::uint8_t* aRecData) override;
  void ReadRecordHolding(TnxBaseTransaction* aTrans, std::int64_t aRefNr, std::uint8_t* aRecData,
                         TnxBlockHold& aBlock) override;
  void DeleteRecordHeld(TnxBaseTransaction* aTrans, std::int64_t aRefNr, TnxBlockHold& aBlock) override;
  void ReadRecords(TnxBaseTransaction* aTrans, const std::int64_t* aRefNrs, std::int32_t aCount, std::uint8_t* aOut,
                   std::size_t aStride) override;
  std::int32_t ReadNextRecords(TnxBaseTransaction* aTrans, std::int64_t aFromRefNr, std::int64_t* aRefNrs,
                               std::uint8_t* aOut, std::size_t aStride, std::int32_t aMost) override;
  void UpdateRecord(TnxBaseTransaction* aTrans, std::int64_t aRefNr, const std::uint8_t* aNewRecord,
                    std::uint8_t* aOldRecord) override;
  void GetRecordCount(TnxBaseTransaction* aTrans, std::uint32_t& aCount) override;
  void Iterate(TnxBaseTransaction* aTrans, std::int64_t& aRefNr, std::uint8_t** aData,
               const TnxRecordIterator& aIterator, void* aCookie, TnxBaseFilterEngine* aFilter) override;
  void IterateBackward(TnxBaseTransaction* aTrans, std::int64_t& aRefNr, std::uint8_t** aData,
                       const TnxRecordIterator& aIterator, void* aCookie, TnxBaseFilterEngine* aFilter) override;
  TnxErrorCode RecNoGet(TnxBaseTransaction* aTrans, std::int64_t aRefNr, TnxBaseFilterEngine* aFilter,
                        std::uint32_t& aRecNo, bool aFlipOrder) override;
  TnxErrorCode RecNoSet(TnxBaseTransaction* aTrans, std::uint32_t aRecNo, std::int64_t& aRefNr,
                        TnxBaseFilterEngine* aFilter, bool aFlipOrder) override;
  std::int32_t GetRecoverID() override { return reFileIsV1 ? 0 : ID(); }
  TnxRecordIteratorResult RecoverIterate(PnxBlock aBlock, TnxBlockNumber aBlockNumber, std::uint8_t** aData,
                                         const TnxRecordIterator& aIterator, void* aCookie) override;
  TnxRecordIteratorResult ReadRecordForIterate(TnxBaseTransaction* aTrans, std::int64_t aRefNr, std::uint8_t** aData,
                                               const TnxRecordIterator& aIterator, void* aCookie,
                                               TnxBaseFilterEngine* aFilter) override;
  void ReplaceAllRecords(TnxBaseTransaction* aTrans, const TnxGetRecordCallback& aCallback) override;
  // Every data block kept in its place with all its slots free, chained as new blocks are: one
  // pass over the block list instead of a slot freed a record at a time.
  bool ClearRecords(TnxBaseTransaction* aTrans, std::uint32_t& aCount) override;

  std::uint16_t HeaderSection() const { return reHeaderSection; }
  std::uint16_t RecsPerBlock() const { return reRecsPerBlock; }
  std::uint16_t InUseArraySize() const { return reInUseArraySize; }
  std::uint16_t SlotLength() const { return reRecordLength; }
  std::uint16_t FirstRecordOffset() const { return reFirstRecordOffset; }

private:
  // Where a forward walk after aFromRefNr (0: from the start) begins: its block and first slot.
  void WalkStart(TnxBaseTransaction* aTrans, std::int64_t aFromRefNr, TnxBlockNumber& aStart, std::uint32_t& aFromSlot);
  // A data block of this engine (15409 / 15413 otherwise), checked for sound counts.
  PnxBlock ReadDataBlock(TnxBaseTransaction* aTrans, TnxBlockNumber aBlock, bool aMarkDirty,
                         TnxReleaseMethod& aRelease);
  // A data block for change: in a run of changes the block the run's last change used stays held
  // (see TnxSharedIndexHeaders::KeptDataBlock), so records side by side cost one fetch; else one
  // fetched for aOwn. The block number must have been checked.
  PnxBlock DataBlockForChange(TnxBaseTransaction* aTrans, TnxBlockNumber aBlock, TnxBlockHold& aOwn);
  // The same where the caller has looked the run up (TnxSharedIndexHeaders::ForRecords; null: none).
  PnxBlock DataBlockForChange(TnxBaseTransaction* aTrans, TnxBlockNumber aBlock, TnxBlockHold& aOwn,
                              TnxSharedIndexHeaders* aRun);
  // The run's kept data block when it is aBlock, else null.
  PnxBlock KeptDataBlock(TnxBaseTransaction* aTrans, TnxBlockNumber aBlock) const;
  // Checks the reference's block and slot (15409 / 15412).
  void CheckRefNr(TnxBaseTransaction* aTrans, std::int64_t aRefNr);
  void CheckHeaderInvariant(const std::uint8_t* aSection) const;
  void CreateDataBlock(TnxBaseTransaction* aTrans, TnxBaseFileHeaderAccess& aHeader, TnxBlockNumber& aBlockNumber,
                       PnxBlock& aBlock, TnxReleaseMethod& aRelease);
  // Puts a record into the first free slot of block aBlockNumber (the head of the free chain):
  // the slot leaves the block's free list, the block leaves the chain when it is full, and the
  // header section's counts follow. The record's reference.
  std::int64_t PlaceRecord(std::uint8_t* aSection, PnxBlock aBlock, TnxBlockNumber aBlockNumber,
                           const std::uint8_t* aRecData);
  // Frees slot aSlot (in use) of block aBlockNumber: the slot heads the block's free list, the
  // block joins the free-slot chain when it had no free slot, and the header section's counts
  // follow.
  void FreeSlot(std::uint8_t* aSection, PnxBlock aBlock, TnxBlockNumber aBlockNumber, std::uint32_t aSlot);
  // Frees the record's slot in its block (the transaction's copy) under the file header taken for
  // change (the run's when aRun holds one); a slot not in use is refused as a deleted record.
  void FreeSlotOfRecord(TnxSharedIndexHeaders* aRun, TnxBaseTransaction* aTrans, PnxBlock aBlock,
                        TnxBlockNumber aBlockNumber, std::uint32_t aSlot, std::int64_t aRefNr);
  std::uint8_t* Slot(PnxBlock aBlock, std::uint32_t aSlot) const {
    return aBlock + reFirstRecordOffset + (aSlot - 1) * std::uint32_t(reRecordLength);
  }
  static bool InUse(const std::uint8_t* aBlock, std::uint32_t aSlot) {
    return (aBlock[nxdbBitmap + (aSlot - 1) / 8] >> ((aSlot - 1) % 8)) & 1;
  }
  // The in-use bits of slots aBase + 1 to aBase + 64 (aBase a multiple of 64 below the slot
  // count), slot aBase + 1 in the lowest bit; bits past the bitmap's end read as 0.
  std::uint64_t InUseWord(const std::uint8_t* aBlock, std::uint32_t aBase) const {
    const std::uint8_t* p = aBlock + nxdbBitmap + aBase / 8;
    const std::uint32_t bytes = reInUseArraySize - aBase / 8;
    if (bytes >= 8) return std::uint64_t(nxGetCardinal(p)) | (std::uint64_t(nxGetCardinal(p + 4)) << 32);
    std::uint64_t w = 0;
    for (std::uint32_t i = 0; i < bytes; ++i) w |= std::uint64_t(p[i]) << (8 * i);
    return w;
  }
  static void SetInUse(std::uint8_t* aBlock, std::uint32_t aSlot, bool aValue);
  std::uint32_t GetSlotLink(const std::uint8_t* aSlot) const;
  void PutSlotLink(std::uint8_t* aSlot, std::uint32_t aNext) const;
  // Every slot of a data block free and chained 1..R, as a new block starts and an emptied one ends.
  void FreeAllSlots(PnxBlock aBlock) const;
  [[noreturn]] void RaiseCorrupt(TnxBlockNumber aBlock) const;
  [[noreturn]] void RaiseDeleted(std::int64_t aRefNr) const;
  // Walks the data blocks from the first (or the last): aVisit(number, block) returns false to stop.
  // The walk is bounded by the file's block count: a longer list is a damaged file.
  void WalkBlocks(TnxBaseTransaction* aTrans, bool aBackward, TnxBlockNumber aStart, bool aMarkDirty,
                  const std::function<bool(TnxBlockNumber, PnxBlock)>& aVisit);
  TnxBlockNumber HeaderField(TnxBaseTransaction* aTrans, std::uint32_t aOffset);

  std::uint16_t reHeaderSection = 0;
  bool reDeleteBlocks = false;
  std::uint16_t reRecsPerBlock = 0;
  std::uint16_t reInUseArraySize = 0;
  std::uint16_t reRecordLength = 0;
  std::uint16_t reFirstRecordOffset = 0;
  bool reFileIsV1 = false;
};

}  // namespace korvi
