#include "engine/storage/nxseStaticRecordEngine.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdStorageDescriptors.h"
#include "engine/base/nxsdTableDescriptors.h"
#include "engine/storage/nxsrBufferManager.h"
#include "engine/storage/nxsrIndexEngineBase.h"

namespace korvi {

namespace {
// Copies a record of aLength bytes: short ones as two overlapping words, without a call.
inline void CopyRecordBytes(std::uint8_t* aTo, const std::uint8_t* aFrom, std::size_t aLength) {
  if (aLength >= 8 && aLength <= 16) {
    std::memcpy(aTo, aFrom, 8);
    std::memcpy(aTo + aLength - 8, aFrom + aLength - 8, 8);
  } else if (aLength > 16 && aLength <= 32) {
    std::memcpy(aTo, aFrom, 16);
    std::memcpy(aTo + aLength - 16, aFrom + aLength - 16, 16);
  } else {
    std::memcpy(aTo, aFrom, aLength);
  }
}
}  // namespace

TnxStaticRecordGeometry nxStaticRecordGeometry(std::uint32_t aUsableBytes, std::uint16_t aRecordLength) {
  TnxStaticRecordGeometry g;
  // A slot must be able to hold the number of the next free slot of its block.
  const std::uint32_t l = aRecordLength < 2 ? 2 : aRecordLength;
  if (aUsableBytes < 33 + l) return g;
  std::uint32_t r = (8 * aUsableBytes - 256) / (8 * l + 1);
  if (r == 0) return g;
  if (r > 0xFFFF) r = 0xFFFF;
  std::uint32_t bitmap = (r + 7) / 8;
  std::uint16_t slot = static_cast<std::uint16_t>((aUsableBytes - bitmap - 32) / r);
  // Round the slot down to a coarser length while it still holds the record.
  for (int bit = 0; bit < 16; ++bit) {
    std::uint16_t without = static_cast<std::uint16_t>(slot & ~(1u << bit));
    if (without < l) break;
    slot = without;
  }
  g.RecsPerBlock = static_cast<std::uint16_t>(r);
  g.InUseArraySize = static_cast<std::uint16_t>(bitmap);
  g.SlotLength = slot;
  g.FirstRecordOffset = static_cast<std::uint16_t>(aUsableBytes - std::uint32_t(slot) * r);
  return g;
}

TnxStaticRecordEngine::TnxStaticRecordEngine(TnxBlockAccess* aDataFile, std::uint16_t aRecordLength,
                                             std::uint32_t aTableVersion, TnxBaseTransaction* aTrans,
                                             const std::string& aHeaderSection, bool aFileIsV1)
    : TnxBaseRecordEngine(aDataFile, aRecordLength, aTableVersion), reFileIsV1(aFileIsV1) {
  TnxStaticRecordGeometry g = nxStaticRecordGeometry(breDataFile->fiBlockSizeBytes(), aRecordLength);
  if (g.RecsPerBlock == 0)
    throw EnxStaticRecordEngineException(DBIERR_NX_RECTOOBIG);
  reRecsPerBlock = g.RecsPerBlock;
  reInUseArraySize = g.InUseArraySize;
  reRecordLength = g.SlotLength;
  reFirstRecordOffset = g.FirstRecordOffset;
  std::unique_ptr<TnxBaseFileHeaderAccess> ha = breDataFile->HeaderAccess(aTrans, aTrans != nullptr);
  if (aTrans) {
    reHeaderSection = ha->RegisterHeaderSection(aHeaderSection, nxsrhSectionSize, true, true);
    std::memset(ha->Header() + reHeaderSection, 0, nxsrhSectionSize);
  } else {
    reHeaderSection = ha->RegisterHeaderSection(aHeaderSection, nxsrhSectionSize, false, false);
  }
}

namespace {
bool IsFormat1(TnxBaseRecordDescriptor* aDescriptor, TnxBlockAccess* aDataFile) {
  if (aDataFile && aDataFile->File() && !aDataFile->File()->HeaderSignature().empty())
    return aDataFile->File()->HeaderSignature() == "NX!1";
  TnxDataDictionary* d = aDescriptor ? aDescriptor->Dictionary() : nullptr;
  return d && d->HeaderSignature() == "NX!1";
}
}  // namespace

TnxStaticRecordEngine::TnxStaticRecordEngine(TnxBaseRecordDescriptor* aDescriptor, TnxBlockAccess* aDataFile,
                                             std::uint16_t aRecordLength, std::uint32_t aTableVersion,
                                             TnxBaseTransaction* aTrans)
    : TnxStaticRecordEngine(aDataFile, aRecordLength, aTableVersion, aTrans,
                            aDescriptor ? aDescriptor->HeaderSection() : std::string("Records"),
                            IsFormat1(aDescriptor, aDataFile)) {
  if (aDescriptor) bseID = aDescriptor->ID();
}

TnxRecordEngineFactory TnxStaticRecordEngine::Factory() {
  TnxRecordEngineFactory f{};
  f.Create = [](TnxBaseRecordDescriptor* aDescriptor, TnxBlockAccess* aDataFile, std::uint16_t aRecordLength,
                std::uint32_t aTableVersion, TnxBaseTransaction* aTrans) -> std::unique_ptr<TnxBaseRecordEngine> {
    return std::make_unique<TnxStaticRecordEngine>(aDescriptor, aDataFile, aRecordLength, aTableVersion, aTrans);
  };
  f.CheckValidDescriptor = &TnxStaticRecordEngine::CheckValidDescriptor;
  return f;
}

void TnxStaticRecordEngine::CheckValidDescriptor(TnxBaseTableDescriptor* aTable) {
  if (!aTable) return;
  std::uint32_t l = RecordLengthOf(aTable->RecordDescriptor());
  EnsureBlockSize(aTable, l + 33, [] { throw EnxStaticRecordEngineException(DBIERR_NX_RECTOOBIG); });
}

TnxBlockSize TnxStaticRecordEngine::RequiredBlockSize(std::uint16_t aRecordLength, std::uint32_t aReservedTail) {
  for (TnxBlockSize s : {nxbs4k, nxbs8k, nxbs16k, nxbs32k, nxbs64k})
    if (nxBlockSizeBytes(s) >= aReservedTail + std::uint32_t(aRecordLength) + 33) return s;
  throw EnxStaticRecordEngineException(DBIERR_NX_RECTOOBIG);
}

// ---- Checks ----------------------------------------------------------------------------------------

void TnxStaticRecordEngine::RaiseCorrupt(TnxBlockNumber aBlock) const {
  throw EnxStaticRecordEngineException(DBIERR_NX_NOTDATABLOCK,
                                       std::string("Block just read from file is not a valid data block [%s, block %d]"),
                                       TVarRecs{breDataFile->fiName(), aBlock});
}

void TnxStaticRecordEngine::RaiseDeleted(std::int64_t aRefNr) const {
  throw EnxStaticRecordEngineException(DBIERR_RECDELETED,
                                       std::string("Record has been deleted, cannot read/delete/update it [%s, ref %d]"),
                                       TVarRecs{breDataFile->fiName(), static_cast<long long>(aRefNr)});
}

void TnxStaticRecordEngine::CheckHeaderInvariant(const std::uint8_t* aSection) const {
  if ((nxGetCardinal(aSection + nxsrhFreeSlots) == 0) != (nxGetCardinal(aSection + nxsrhFreeChain) == 0))
    throw EnxStaticRecordEngineException(DBIERR_HEADERCORRUPT);
}

PnxBlock TnxStaticRecordEngine::ReadDataBlock(TnxBaseTransaction* aTrans, TnxBlockNumber aBlock, bool aMarkDirty,
                                              TnxReleaseMethod& aRelease) {
  PnxBlock b = nullptr;
  try {
    b = breDataFile->GetValidBlock(aTrans, aBlock, ID(), aMarkDirty, aRelease);
  } catch (const EnxFileHeaderAccessException&) {
    // A block of another owner is not one of our data blocks.
    RaiseCorrupt(aBlock);
  }
  if (!b)
    throw EnxStaticRecordEngineException(
        DBIERR_NX_BADBLOCKNUMBER, std::string("Block number is either < 0, or >= number of blocks in file [%s, block %d]"),
        TVarRecs{breDataFile->fiName(), aBlock});
  // The counts of a block must fit its geometry before any walk relies on them.
  if (!nxHasSignature(b, "NXDH") || nxGetCardinal(b + nxbhThisBlock) != aBlock ||
      nxGetWord(b + nxdbFirstFree) > reRecsPerBlock || nxGetWord(b + nxdbLiveCount) > reRecsPerBlock) {
    aRelease(b);
    RaiseCorrupt(aBlock);
  }
  return b;
}

PnxBlock TnxStaticRecordEngine::KeptDataBlock(TnxBaseTransaction* aTrans, TnxBlockNumber aBlock) const {
  TnxSharedIndexHeaders* run = TnxSharedIndexHeaders::ForRecords(this, aTrans);
  return run ? run->KeptDataBlock(breDataFile, aBlock) : nullptr;
}

PnxBlock TnxStaticRecordEngine::DataBlockForChange(TnxBaseTransaction* aTrans, TnxBlockNumber aBlock,
                                                   TnxBlockHold& aOwn) {
  return DataBlockForChange(aTrans, aBlock, aOwn, TnxSharedIndexHeaders::ForRecords(this, aTrans));
}

PnxBlock TnxStaticRecordEngine::DataBlockForChange(TnxBaseTransaction* aTrans, TnxBlockNumber aBlock,
                                                   TnxBlockHold& aOwn, TnxSharedIndexHeaders* aRun) {
  TnxSharedIndexHeaders* run = aRun;
  if (!run) {
    aOwn.Block = ReadDataBlock(aTrans, aBlock, true, aOwn.Method);
    return aOwn.Block;
  }
  if (PnxBlock kept = run->KeptDataBlock(breDataFile, aBlock)) return kept;
  // The block kept before goes first: a run holds one data block, not every block it passed.
  run->DropDataBlock();
  TnxReleaseMethod release;
  PnxBlock b = ReadDataBlock(aTrans, aBlock, true, release);
  run->KeepDataBlock(breDataFile, aBlock, b, std::move(release));
  if (run->KeptDataBlock(breDataFile, aBlock) == b) return b;
  // Not kept (a nested level): the run let it go, so it is fetched for this change alone.
  aOwn.Block = ReadDataBlock(aTrans, aBlock, true, aOwn.Method);
  return aOwn.Block;
}

void TnxStaticRecordEngine::CheckRefNr(TnxBaseTransaction* aTrans, std::int64_t aRefNr) {
  TnxBlockNumber blk = nxRefBlock(aRefNr);
  if (!breDataFile->ValidBlock(blk, aTrans))
    throw EnxStaticRecordEngineException(
        DBIERR_NX_BADBLOCKNUMBER, std::string("Block number is either < 0, or >= number of blocks in file [%s, block %d]"),
        TVarRecs{breDataFile->fiName(), blk});
  std::uint32_t slot = nxRefSlot(aRefNr);
  if (slot < 1 || slot > reRecsPerBlock)
    throw EnxStaticRecordEngineException(DBIERR_NX_BADREFNR,
                                         std::string("Number is not a valid Talvoka record reference number [%s, ref %d]"),
                                         TVarRecs{breDataFile->fiName(), static_cast<long long>(aRefNr)});
}

void TnxStaticRecordEngine::SetInUse(std::uint8_t* aBlock, std::uint32_t aSlot, bool aValue) {
  std::uint8_t& byte = aBlock[nxdbBitmap + (aSlot - 1) / 8];
  std::uint8_t mask = static_cast<std::uint8_t>(1u << ((aSlot - 1) % 8));
  if (aValue)
    byte |= mask;
  else
    byte &= static_cast<std::uint8_t>(~mask);
}

std::uint32_t TnxStaticRecordEngine::GetSlotLink(const std::uint8_t* aSlot) const {
  // Readers use the low 16 bits; a slot is at least two bytes long.
  return nxGetWord(aSlot);
}

void TnxStaticRecordEngine::FreeAllSlots(PnxBlock aBlock) const {
  nxPutWord(aBlock + nxdbFirstFree, 1);
  nxPutWord(aBlock + nxdbLiveCount, 0);
  std::memset(aBlock + nxdbBitmap, 0, reInUseArraySize);
  for (std::uint32_t s = 1; s <= reRecsPerBlock; ++s) PutSlotLink(Slot(aBlock, s), s < reRecsPerBlock ? s + 1 : 0);
}

void TnxStaticRecordEngine::PutSlotLink(std::uint8_t* aSlot, std::uint32_t aNext) const {
  if (reRecordLength >= 4)
    nxPutCardinal(aSlot, aNext);
  else
    nxPutWord(aSlot, static_cast<std::uint16_t>(aNext));
}

TnxBlockNumber TnxStaticRecordEngine::HeaderField(TnxBaseTransaction* aTrans, std::uint32_t aOffset) {
  std::unique_ptr<TnxBaseFileHeaderAccess> ha = breDataFile->HeaderAccess(aTrans, false);
  return nxGetCardinal(ha->Header() + reHeaderSection + aOffset);
}

void TnxStaticRecordEngine::WalkBlocks(TnxBaseTransaction* aTrans, bool aBackward, TnxBlockNumber aStart,
                                       bool aMarkDirty, const std::function<bool(TnxBlockNumber, PnxBlock)>& aVisit) {
  TnxBlockNumber n = aStart;
  std::uint32_t limit = breDataFile->UsedBlocksFor(aTrans);
  std::uint32_t steps = 0;
  TnxBlockNumber from = 0;
  // A walk that reads once gives back each block it leaves for the next (a pack's copy of the
  // table it replaces); a walk that changes blocks keeps them, and so does the walk's last block,
  // where a caller may still read the record it was given.
  TnxBaseFile* file = breDataFile->File();
  const bool once = !aMarkDirty && TnxReadOnceScope::Covers(file);
  while (n != 0) {
    if (++steps > limit) RaiseCorrupt(n);  // the list runs in a circle
    nxCheckThreadTimeout();
    TnxBlockHold h;
    h.Block = ReadDataBlock(aTrans, n, aMarkDirty, h.Method);
    // Each block must link back to the one the walk came from, so that a list bent into a
    // circle is refused even by callers that step through it one record at a time.
    if (steps > 1 && nxGetCardinal(h.Block + (aBackward ? nxdbNext : nxdbPrev)) != from) RaiseCorrupt(n);
    from = n;
    TnxBlockNumber next = nxGetCardinal(h.Block + (aBackward ? nxdbPrev : nxdbNext));
    if (!aVisit(n, h.Block)) return;
    if (once && next != 0) {
      h.Release();
      breDataFile->BufferManager()->DropReadImage(file, from);
    }
    n = next;
  }
}

// ---- Changes ------------------------------------------------------------------------------------------

void TnxStaticRecordEngine::CreateDataBlock(TnxBaseTransaction* aTrans, TnxBaseFileHeaderAccess& aHeader,
                                            TnxBlockNumber& aBlockNumber, PnxBlock& aBlock,
                                            TnxReleaseMethod& aRelease) {
  std::uint8_t* sec = aHeader.Header() + reHeaderSection;
  PnxBlock b = aHeader.GetNewBlock(aTrans, ID(), aRelease);
  try {
    TnxBlockNumber n = nxGetCardinal(b + nxbhThisBlock);
    nxSetSignature(b, "NXDH");
    TnxBlockNumber last = nxGetCardinal(sec + nxsrhLastBlock);
    nxPutCardinal(b + nxdbNext, 0);
    nxPutCardinal(b + nxdbPrev, last);
    if (last != 0) {
      TnxBlockHold lh;
      lh.Block = ReadDataBlock(aTrans, last, true, lh.Method);
      nxPutCardinal(lh.Block + nxdbNext, n);
    } else {
      nxPutCardinal(sec + nxsrhFirstBlock, n);
    }
    nxPutCardinal(sec + nxsrhLastBlock, n);
    nxPutCardinal(b + nxdbFreeNext, 0);
    nxPutCardinal(sec + nxsrhFreeChain, n);
    FreeAllSlots(b);
    nxPutCardinal(sec + nxsrhFreeSlots, nxGetCardinal(sec + nxsrhFreeSlots) + reRecsPerBlock);
    aBlockNumber = n;
    aBlock = b;
  } catch (...) {
    aRelease(b);
    throw;
  }
}

namespace {
// The data file's header to change: in a run of changes the run's own, otherwise one made for this
// change and held in aOwn.
TnxBaseFileHeaderAccess* HeaderForChange(TnxSharedIndexHeaders* aRun, TnxBlockAccess* aFile,
                                         TnxBaseTransaction* aTrans, std::unique_ptr<TnxBaseFileHeaderAccess>& aOwn) {
  if (aRun) return aRun->FileHeader(aFile, aTrans);
  aOwn = aFile->HeaderAccess(aTrans, true);
  return aOwn.get();
}
}  // namespace

void TnxStaticRecordEngine::AddRecord(TnxBaseTransaction* aTrans, std::int64_t& aRefNr, const std::uint8_t* aRecData) {
  // The run of changes looked up once for the record: its file header, its kept data block and the
  // keeping of a new one (three look-ups of the same scope a record before).
  TnxSharedIndexHeaders* run = TnxSharedIndexHeaders::ForRecords(this, aTrans);
  std::unique_ptr<TnxBaseFileHeaderAccess> own;
  TnxBaseFileHeaderAccess* ha = HeaderForChange(run, breDataFile, aTrans, own);
  std::uint8_t* sec = ha->Header() + reHeaderSection;
  CheckHeaderInvariant(sec);
  TnxBlockHold h;
  PnxBlock b = nullptr;
  TnxBlockNumber n = nxGetCardinal(sec + nxsrhFreeChain);
  const bool made = n == 0;
  // In a run of changes the head of the free chain is mostly the block the record before went
  // to, which the run keeps.
  if (!made) {
    b = DataBlockForChange(aTrans, n, h, run);
  } else {
    CreateDataBlock(aTrans, *ha, n, h.Block, h.Method);
    b = h.Block;
  }
  aRefNr = PlaceRecord(sec, b, n, aRecData);
  CheckHeaderInvariant(sec);
  // A block just made is the transaction's copy as well: the next records of the run go there.
  if (made && run) {
    PnxBlock kept = h.Block;
    TnxReleaseMethod release = std::move(h.Method);
    h.Block = nullptr;
    h.Method = TnxReleaseMethod();
    run->KeepDataBlock(breDataFile, n, kept, std::move(release));
  }
}

std::int64_t TnxStaticRecordEngine::PlaceRecord(std::uint8_t* aSection, PnxBlock aBlock, TnxBlockNumber aBlockNumber,
                                                const std::uint8_t* aRecData) {
  std::uint8_t* sec = aSection;
  PnxBlock b = aBlock;
  std::uint32_t slot = nxGetWord(b + nxdbFirstFree);
  // A block in the chain must offer a free slot that really is free.
  if (slot == 0 || InUse(b, slot)) RaiseCorrupt(aBlockNumber);
  std::uint32_t next = GetSlotLink(Slot(b, slot));
  if (next > reRecsPerBlock) RaiseCorrupt(aBlockNumber);
  nxPutWord(b + nxdbFirstFree, static_cast<std::uint16_t>(next));
  if (next == 0) {
    nxPutCardinal(sec + nxsrhFreeChain, nxGetCardinal(b + nxdbFreeNext));
    nxPutCardinal(b + nxdbFreeNext, 0);
  }
  std::memcpy(Slot(b, slot), aRecData, breRecordLength);
  SetInUse(b, slot, true);
  nxPutWord(b + nxdbLiveCount, static_cast<std::uint16_t>(nxGetWord(b + nxdbLiveCount) + 1));
  nxPutCardinal(sec + nxsrhRecordCount, nxGetCardinal(sec + nxsrhRecordCount) + 1);
  nxPutCardinal(sec + nxsrhFreeSlots, nxGetCardinal(sec + nxsrhFreeSlots) - 1);
  return nxMakeRef(aBlockNumber, slot);
}

void TnxStaticRecordEngine::AddRecords(TnxBaseTransaction* aTrans, const std::uint8_t* aRecords, std::size_t aStride,
                                       std::size_t aCount, std::int64_t* aRefNrs) {
  if (aCount == 0) return;
  (void)TnxSharedIndexHeaders::ForRecords(this, aTrans);  // as in ReplaceAllRecords
  // One header access and one fetch of each block for the whole run: the places are those that
  // AddRecord would choose record by record (the head of the free chain, its first free slot), and
  // the header's counts are kept right after every record, so that a failure leaves the records
  // before it in a consistent file.
  std::unique_ptr<TnxBaseFileHeaderAccess> ha = breDataFile->HeaderAccess(aTrans, true);
  std::uint8_t* sec = ha->Header() + reHeaderSection;
  CheckHeaderInvariant(sec);
  TnxBlockHold h;
  TnxBlockNumber held = 0;
  for (std::size_t i = 0; i < aCount; ++i) {
    if ((i & 4095) == 4095) nxCheckThreadTimeout();
    TnxBlockNumber n = nxGetCardinal(sec + nxsrhFreeChain);
    if (n == 0 || n != held || !h.Block) {
      // A new block links itself behind the last one, which may be the block held.
      h.Release();
      held = 0;
      if (n != 0)
        h.Block = ReadDataBlock(aTrans, n, true, h.Method);
      else
        CreateDataBlock(aTrans, *ha, n, h.Block, h.Method);
      held = n;
    }
    const std::int64_t ref = PlaceRecord(sec, h.Block, n, aRecords + i * aStride);
    if (aRefNrs) aRefNrs[i] = ref;
  }
  CheckHeaderInvariant(sec);
}

void TnxStaticRecordEngine::DeleteRecord(TnxBaseTransaction* aTrans, std::int64_t aRefNr) {
  TnxBlockNumber n = nxRefBlock(aRefNr);
  std::uint32_t slot = nxRefSlot(aRefNr);
  // The run of changes looked up once for the record (its kept data block, its file header and
  // the keeping of another block), as for an insertion.
  TnxSharedIndexHeaders* run = TnxSharedIndexHeaders::ForRecords(this, aTrans);
  // A block the run holds was checked when it was fetched; so was its number.
  const bool slotFits = slot >= 1 && slot <= reRecsPerBlock;
  PnxBlock b = run && slotFits ? run->KeptDataBlock(breDataFile, n) : nullptr;
  // As ReadRecord: a bad slot is refused as CheckRefNr refuses it, in its order; the block's
  // number is checked by the fetch itself (the same refusal), under the one hold of the cache's
  // lock the fetch takes (a check of its own took the lock once more for every deletion). The
  // block is fetched before the header, so that a refused number leaves the header untouched.
  if (!slotFits) CheckRefNr(aTrans, aRefNr);
  TnxBlockHold h;
  if (!b) b = DataBlockForChange(aTrans, n, h, run);
  FreeSlotOfRecord(run, aTrans, b, n, slot, aRefNr);
}

void TnxStaticRecordEngine::ReadRecordHolding(TnxBaseTransaction* aTrans, std::int64_t aRefNr, std::uint8_t* aRecData,
                                              TnxBlockHold& aBlock) {
  aBlock.Release();
  const std::uint32_t slot = nxRefSlot(aRefNr);
  // A bad slot is refused as ReadRecord refuses it; a run of changes holds its own block.
  if (slot < 1 || slot > reRecsPerBlock || TnxSharedIndexHeaders::ForRecords(this, aTrans)) {
    ReadRecord(aTrans, aRefNr, aRecData);
    return;
  }
  aBlock.Block = ReadDataBlock(aTrans, nxRefBlock(aRefNr), false, aBlock.Method);
  if (!InUse(aBlock.Block, slot)) {
    aBlock.Release();
    RaiseDeleted(aRefNr);
  }
  if (aRecData) std::memcpy(aRecData, Slot(aBlock.Block, slot), breRecordLength);
}

void TnxStaticRecordEngine::DeleteRecordHeld(TnxBaseTransaction* aTrans, std::int64_t aRefNr, TnxBlockHold& aBlock) {
  const TnxBlockNumber n = nxRefBlock(aRefNr);
  const std::uint32_t slot = nxRefSlot(aRefNr);
  // Only the block read for this record, outside a run of changes: else as DeleteRecord.
  if (!aBlock.Block || slot < 1 || slot > reRecsPerBlock || nxGetCardinal(aBlock.Block + nxbhThisBlock) != n ||
      TnxSharedIndexHeaders::ForRecords(this, aTrans)) {
    aBlock.Release();
    DeleteRecord(aTrans, aRefNr);
    return;
  }
  // The held block becomes the transaction's copy, as a fetch for change would make it; its
  // number and owner were checked by the read's fetch, its counts are checked again on the copy.
  // The copy lives while the read's hold does, which goes when this returns.
  PnxBlock b = nullptr;
  breDataFile->DirtyBlock(n, aTrans, b, aBlock.Block);
  if (!b) {
    aBlock.Release();
    DeleteRecord(aTrans, aRefNr);
    return;
  }
  if (!nxHasSignature(b, "NXDH") || nxGetCardinal(b + nxbhThisBlock) != n ||
      nxGetWord(b + nxdbFirstFree) > reRecsPerBlock || nxGetWord(b + nxdbLiveCount) > reRecsPerBlock)
    RaiseCorrupt(n);
  FreeSlotOfRecord(nullptr, aTrans, b, n, slot, aRefNr);
  aBlock.Release();
}

void TnxStaticRecordEngine::FreeSlotOfRecord(TnxSharedIndexHeaders* aRun, TnxBaseTransaction* aTrans, PnxBlock aBlock,
                                             TnxBlockNumber aBlockNumber, std::uint32_t aSlot, std::int64_t aRefNr) {
  std::unique_ptr<TnxBaseFileHeaderAccess> own;
  TnxBaseFileHeaderAccess* ha = HeaderForChange(aRun, breDataFile, aTrans, own);
  std::uint8_t* sec = ha->Header() + reHeaderSection;
  CheckHeaderInvariant(sec);
  if (!InUse(aBlock, aSlot)) RaiseDeleted(aRefNr);
  FreeSlot(sec, aBlock, aBlockNumber, aSlot);
  CheckHeaderInvariant(sec);
}

void TnxStaticRecordEngine::FreeSlot(std::uint8_t* aSection, PnxBlock aBlock, TnxBlockNumber aBlockNumber,
                                     std::uint32_t aSlot) {
  std::uint8_t* sec = aSection;
  PnxBlock b = aBlock;
  std::uint16_t live = nxGetWord(b + nxdbLiveCount);
  if (live == 0) RaiseCorrupt(aBlockNumber);
  if (nxGetWord(b + nxdbFirstFree) == 0) {
    nxPutCardinal(b + nxdbFreeNext, nxGetCardinal(sec + nxsrhFreeChain));
    nxPutCardinal(sec + nxsrhFreeChain, aBlockNumber);
  }
  PutSlotLink(Slot(b, aSlot), nxGetWord(b + nxdbFirstFree));
  nxPutWord(b + nxdbFirstFree, static_cast<std::uint16_t>(aSlot));
  nxPutWord(b + nxdbLiveCount, static_cast<std::uint16_t>(live - 1));
  SetInUse(b, aSlot, false);
  nxPutCardinal(sec + nxsrhFreeSlots, nxGetCardinal(sec + nxsrhFreeSlots) + 1);
  nxPutCardinal(sec + nxsrhRecordCount, nxGetCardinal(sec + nxsrhRecordCount) - 1);
}

TnxErrorCode TnxStaticRecordEngine::DeleteRecordRun(TnxBaseTransaction* aTrans, const std::int64_t* aRefNrs,
                                                    std::size_t aCount, const TnxDeleteRunCheck& aCheck) {
  if (aCount == 0) return 0;
  // The file header is the run of changes' own where there is one: the key changes between the
  // records borrow the same access (and may change the header through it, so its address is
  // taken anew for each record).
  TnxSharedIndexHeaders* run = TnxSharedIndexHeaders::ForRecords(this, aTrans);
  std::unique_ptr<TnxBaseFileHeaderAccess> own;
  TnxBaseFileHeaderAccess* ha = HeaderForChange(run, breDataFile, aTrans, own);
  CheckHeaderInvariant(ha->Header() + reHeaderSection);
  // The block of the record before, held for change under this run's own hold: what the check
  // does between two records (the keys' changes) fetches other blocks only, and a transaction
  // copy, once made, stays the copy while nothing starts or ends a level.
  TnxBlockHold h;
  TnxBlockNumber held = nxNoBlock;
  for (std::size_t i = 0; i < aCount; ++i) {
    const std::int64_t ref = aRefNrs[i];
    const TnxBlockNumber n = nxRefBlock(ref);
    const std::uint32_t slot = nxRefSlot(ref);
    if (n != held || !h.Block || slot < 1 || slot > reRecsPerBlock) {
      CheckRefNr(aTrans, ref);
      if (n != held || !h.Block) {
        h.Release();
        held = nxNoBlock;
        h.Block = ReadDataBlock(aTrans, n, true, h.Method);
        held = n;
      }
    }
    if (!InUse(h.Block, slot)) {
      if (const TnxErrorCode r = aCheck(ref, nullptr); r != 0) return r;
      continue;
    }
    if (const TnxErrorCode r = aCheck(ref, Slot(h.Block, slot)); r != 0) return r;
    std::uint8_t* sec = ha->Header() + reHeaderSection;
    FreeSlot(sec, h.Block, n, slot);
  }
  CheckHeaderInvariant(ha->Header() + reHeaderSection);
  return 0;
}

void TnxStaticRecordEngine::ReadRecord(TnxBaseTransaction* aTrans, std::int64_t aRefNr, std::uint8_t* aRecData) {
  // The block number is checked by the fetch itself (same refusal), under the one hold of the
  // cache's lock the fetch takes; a bad slot is refused as CheckRefNr refuses it, in its order.
  const std::uint32_t slot = nxRefSlot(aRefNr);
  if (slot < 1 || slot > reRecsPerBlock) CheckRefNr(aTrans, aRefNr);
  // In a run of changes the record about to change mostly lies in the block the run holds, which
  // is the transaction's own copy.
  PnxBlock b = KeptDataBlock(aTrans, nxRefBlock(aRefNr));
  TnxBlockHold h;
  if (!b) b = h.Block = ReadDataBlock(aTrans, nxRefBlock(aRefNr), false, h.Method);
  if (!InUse(b, slot)) RaiseDeleted(aRefNr);
  if (aRecData) std::memcpy(aRecData, Slot(b, slot), breRecordLength);
}

void TnxStaticRecordEngine::ReadRecords(TnxBaseTransaction* aTrans, const std::int64_t* aRefNrs, std::int32_t aCount,
                                        std::uint8_t* aOut, std::size_t aStride) {
  // The records of an index's run mostly lie in blocks of their own (a spatial band's rows were
  // written in any order): a fetch with a hold of its own for each cost more than everything else
  // a filtered read does per record. So the blocks are peeked at inside read runs of the cache,
  // one hold of its lock for a stretch of records, each slot copied before the next block is
  // asked for. The checks and errors are ReadDataBlock's. The blocks of the records a few places
  // ahead are asked of the memory meanwhile, a link of their chain (image, cache block, bytes) at
  // a time, so that the waits for them overlap instead of following one another.
  constexpr std::int32_t kStretch = TnxBlockRun::nxMax;
  constexpr std::int32_t kAhead[3] = {6, 4, 2};
  TnxBufferManager* cache = breDataFile->BufferManager();
  const TnxBaseFile* file = breDataFile->File();
  const auto prefetch = [&](std::int32_t aAt, int aStage) {
    if (aAt >= aCount) return;
    const std::int64_t ref = aRefNrs[aAt];
    const std::uint32_t slot = nxRefSlot(ref);
    cache->PrefetchForPeek(file, nxRefBlock(ref), aStage,
                           slot >= 1 ? reFirstRecordOffset + (slot - 1) * std::uint32_t(reRecordLength) : 0);
  };
  for (std::int32_t from = 0; from < aCount; from += kStretch) {
    const std::int32_t to = std::min(aCount, from + kStretch);
    TnxBufferManagerRun g(cache);
    TnxBlockRun blocks(*breDataFile, aTrans);
    if (from == 0)
      for (int stage = 0; stage < 3; ++stage)
        for (std::int32_t k = 0; k < kAhead[stage]; ++k) prefetch(k, stage);
    for (std::int32_t i = from; i < to; ++i) {
      for (int stage = 0; stage < 3; ++stage) prefetch(i + kAhead[stage], stage);
      const std::int64_t ref = aRefNrs[i];
      const std::uint32_t slot = nxRefSlot(ref);
      if (slot < 1 || slot > reRecsPerBlock) CheckRefNr(aTrans, ref);
      const TnxBlockNumber block = nxRefBlock(ref);
      if (!blocks.Valid(block))
        throw EnxStaticRecordEngineException(
            DBIERR_NX_BADBLOCKNUMBER,
            std::string("Block number is either < 0, or >= number of blocks in file [%s, block %d]"),
            TVarRecs{breDataFile->fiName(), block});
      PnxBlock b = nullptr;
      try {
        b = blocks.Peek(block, ID(), 1);
      } catch (const EnxFileHeaderAccessException&) {
        RaiseCorrupt(block);
      }
      if (!nxHasSignature(b, "NXDH") || nxGetCardinal(b + nxbhThisBlock) != block ||
          nxGetWord(b + nxdbFirstFree) > reRecsPerBlock || nxGetWord(b + nxdbLiveCount) > reRecsPerBlock)
        RaiseCorrupt(block);
      if (!InUse(b, slot)) RaiseDeleted(ref);
      std::memcpy(aOut + i * aStride, Slot(b, slot), breRecordLength);
    }
  }
}

void TnxStaticRecordEngine::UpdateRecord(TnxBaseTransaction* aTrans, std::int64_t aRefNr,
                                         const std::uint8_t* aNewRecord, std::uint8_t* aOldRecord) {
  const TnxBlockNumber n = nxRefBlock(aRefNr);
  const std::uint32_t slot = nxRefSlot(aRefNr);
  PnxBlock b = slot >= 1 && slot <= reRecsPerBlock ? KeptDataBlock(aTrans, n) : nullptr;
  TnxBlockHold h;
  if (!b) {
    CheckRefNr(aTrans, aRefNr);
    b = DataBlockForChange(aTrans, n, h);
  }
  if (!InUse(b, slot)) RaiseDeleted(aRefNr);
  if (aOldRecord) std::memcpy(aOldRecord, Slot(b, slot), breRecordLength);
  std::memcpy(Slot(b, slot), aNewRecord, breRecordLength);
}

void TnxStaticRecordEngine::GetRecordCount(TnxBaseTransaction* aTrans, std::uint32_t& aCount) {
  aCount = HeaderField(aTrans, nxsrhRecordCount);
}

// ---- Walks ----------------------------------------------------------------------------------------------

void TnxStaticRecordEngine::WalkStart(TnxBaseTransaction* aTrans, std::int64_t aFromRefNr, TnxBlockNumber& aStart,
                                      std::uint32_t& aFromSlot) {
  if (aFromRefNr == 0) {
    aStart = HeaderField(aTrans, nxsrhFirstBlock);
    aFromSlot = 1;
  } else {
    CheckRefNr(aTrans, aFromRefNr);
    aStart = nxRefBlock(aFromRefNr);
    aFromSlot = nxRefSlot(aFromRefNr) + 1;
  }
}

void TnxStaticRecordEngine::ReadNextRecord(TnxBaseTransaction* aTrans, std::int64_t aFromRefNr, std::int64_t& aRefNr,
                                           std::uint8_t* aRecData) {
  aRefNr = 0;
  TnxBlockNumber start;
  std::uint32_t from;
  WalkStart(aTrans, aFromRefNr, start, from);
  WalkBlocks(aTrans, false, start, false, [&](TnxBlockNumber n, PnxBlock b) {
    if (nxGetWord(b + nxdbLiveCount) != 0)
      for (std::uint32_t s = from; s <= reRecsPerBlock; ++s)
        if (InUse(b, s)) {
          aRefNr = nxMakeRef(n, s);
          if (aRecData) std::memcpy(aRecData, Slot(b, s), breRecordLength);
          return false;
        }
    from = 1;
    return true;
  });
}

std::int32_t TnxStaticRecordEngine::ReadNextRecords(TnxBaseTransaction* aTrans, std::int64_t aFromRefNr,
                                                    std::int64_t* aRefNrs, std::uint8_t* aOut, std::size_t aStride,
                                                    std::int32_t aMost) {
  // One walk for the whole run: each block is fetched once for all its records, where a walk per
  // record fetches its block (and checks the clock) again for every one.
  std::int32_t n = 0;
  if (aMost <= 0) return 0;
  TnxBlockNumber start;
  std::uint32_t from;
  WalkStart(aTrans, aFromRefNr, start, from);
  WalkBlocks(aTrans, false, start, false, [&](TnxBlockNumber b, PnxBlock blk) {
    if (nxGetWord(blk + nxdbLiveCount) != 0) {
      // What the copies need, in locals: the stores into the caller's buffers could otherwise be
      // taken to change them, and every one read again for each record.
      const std::uint32_t per = reRecsPerBlock;
      const std::uint8_t* slots = blk + reFirstRecordOffset;
      const std::size_t slotLength = reRecordLength, length = breRecordLength, stride = aStride;
      const std::int64_t blockRef = nxMakeRef(b, 0);
      const std::int32_t most = aMost;
      std::int32_t k = n;
      std::uint8_t* out = aOut + static_cast<std::size_t>(k) * stride;
      // The in-use bitmap is read 64 slots at a time and the slots in use found by their bits,
      // not tested one by one: a scan of a table with every other record deleted passes half of
      // its slots.
      for (std::uint32_t base = (from - 1) & ~63u; base < per; base += 64) {
        std::uint64_t used = InUseWord(blk, base);
        if (base + 1 < from) used &= ~std::uint64_t(0) << (from - 1 - base);
        if (per - base < 64) used &= (std::uint64_t(1) << (per - base)) - 1;
        for (; used != 0; used &= used - 1) {
          const std::uint32_t s = base + static_cast<std::uint32_t>(std::countr_zero(used));
          aRefNrs[k] = blockRef | (s + 1);
          CopyRecordBytes(out, slots + s * slotLength, length);
          out += stride;
          if (++k == most) {
            n = k;
            return false;
          }
        }
      }
      n = k;
    }
    from = 1;
    return true;
  });
  return n;
}

void TnxStaticRecordEngine::ReadPrevRecord(TnxBaseTransaction* aTrans, std::int64_t aFromRefNr, std::int64_t& aRefNr,
                                           std::uint8_t* aRecData) {
  aRefNr = 0;
  TnxBlockNumber start;
  std::uint32_t from;
  if (aFromRefNr == 0) {
    start = HeaderField(aTrans, nxsrhLastBlock);
    from = reRecsPerBlock;
  } else {
    CheckRefNr(aTrans, aFromRefNr);
    start = nxRefBlock(aFromRefNr);
    from = nxRefSlot(aFromRefNr) - 1;
  }
  WalkBlocks(aTrans, true, start, false, [&](TnxBlockNumber n, PnxBlock b) {
    if (nxGetWord(b + nxdbLiveCount) != 0)
      for (std::uint32_t s = from; s >= 1; --s)
        if (InUse(b, s)) {
          aRefNr = nxMakeRef(n, s);
          if (aRecData) std::memcpy(aRecData, Slot(b, s), breRecordLength);
          return false;
        }
    from = reRecsPerBlock;
    return true;
  });
}

void TnxStaticRecordEngine::Iterate(TnxBaseTransaction* aTrans, std::int64_t& aRefNr, std::uint8_t** aData,
                                    const TnxRecordIterator& aIterator, void* aCookie, TnxBaseFilterEngine* aFilter) {
  aRefNr = 0;
  if (!FilterActive(aFilter)) aFilter = nullptr;
  // Decided once: after the first record *aData holds an address inside a block, which must
  // never be taken for the caller's buffer.
  const bool copyOut = aData && *aData;
  WalkBlocks(aTrans, false, HeaderField(aTrans, nxsrhFirstBlock), false, [&](TnxBlockNumber n, PnxBlock b) {
    std::uint32_t live = nxGetWord(b + nxdbLiveCount), seen = 0;
    for (std::uint32_t s = 1; s <= reRecsPerBlock && seen < live; ++s) {
      if (s % 1000 == 2) nxCheckThreadTimeout();
      if (!InUse(b, s)) continue;
      ++seen;
      std::uint8_t* rec = Slot(b, s);
      if (!Passes(aFilter, rec)) continue;
      if (aData) {
        if (copyOut)
          std::memcpy(*aData, rec, breRecordLength);
        else
          *aData = rec;
      }
      if (aIterator(aCookie, nxMakeRef(n, s), rec) == rirStop) {
        aRefNr = nxMakeRef(n, s);
        return false;
      }
    }
    return true;
  });
}

void TnxStaticRecordEngine::IterateBackward(TnxBaseTransaction* aTrans, std::int64_t& aRefNr, std::uint8_t** aData,
                                            const TnxRecordIterator& aIterator, void* aCookie,
                                            TnxBaseFilterEngine* aFilter) {
  aRefNr = 0;
  if (!FilterActive(aFilter)) aFilter = nullptr;
  // Decided once: after the first record *aData holds an address inside a block, which must
  // never be taken for the caller's buffer.
  const bool copyOut = aData && *aData;
  WalkBlocks(aTrans, true, HeaderField(aTrans, nxsrhLastBlock), false, [&](TnxBlockNumber n, PnxBlock b) {
    std::uint32_t live = nxGetWord(b + nxdbLiveCount), seen = 0;
    for (std::uint32_t s = reRecsPerBlock; s >= 1 && seen < live; --s) {
      if (s % 1000 == 2) nxCheckThreadTimeout();
      if (!InUse(b, s)) continue;
      ++seen;
      std::uint8_t* rec = Slot(b, s);
      if (!Passes(aFilter, rec)) continue;
      if (aData) {
        if (copyOut)
          std::memcpy(*aData, rec, breRecordLength);
        else
          *aData = rec;
      }
      if (aIterator(aCookie, nxMakeRef(n, s), rec) == rirStop) {
        aRefNr = nxMakeRef(n, s);
        return false;
      }
    }
    return true;
  });
}

TnxRecordIteratorResult TnxStaticRecordEngine::ReadRecordForIterate(TnxBaseTransaction* aTrans, std::int64_t aRefNr,
                                                                    std::uint8_t** aData,
                                                                    const TnxRecordIterator& aIterator, void* aCookie,
                                                                    TnxBaseFilterEngine* aFilter) {
  CheckRefNr(aTrans, aRefNr);
  TnxBlockHold h;
  h.Block = ReadDataBlock(aTrans, nxRefBlock(aRefNr), false, h.Method);
  std::uint32_t slot = nxRefSlot(aRefNr);
  if (!InUse(h.Block, slot)) RaiseDeleted(aRefNr);
  std::uint8_t* rec = Slot(h.Block, slot);
  if (!Passes(aFilter, rec)) return rirContinue;
  if (aData) *aData = rec;
  return aIterator(aCookie, aRefNr, rec);
}

TnxErrorCode TnxStaticRecordEngine::RecNoGet(TnxBaseTransaction* aTrans, std::int64_t aRefNr,
                                             TnxBaseFilterEngine* aFilter, std::uint32_t& aRecNo, bool aFlipOrder) {
  aRecNo = 0;
  TnxErrorCode result = DBIERR_EOF;
  const bool filtered = FilterActive(aFilter);
  const TnxBlockNumber target = nxRefBlock(aRefNr);
  const std::uint32_t targetSlot = nxRefSlot(aRefNr);
  WalkBlocks(aTrans, aFlipOrder, HeaderField(aTrans, aFlipOrder ? nxsrhLastBlock : nxsrhFirstBlock), false,
             [&](TnxBlockNumber n, PnxBlock b) {
               std::uint32_t live = nxGetWord(b + nxdbLiveCount);
               if (n == target && live == 0) {
                 result = DBIERR_NOCURRREC;
                 return false;
               }
               if (live == 0) return true;
               if (!filtered && n != target) {
                 aRecNo += live;
                 return true;
               }
               std::uint32_t seen = 0;
               for (std::uint32_t i = 1; i <= reRecsPerBlock && seen < live; ++i) {
                 std::uint32_t s = aFlipOrder ? reRecsPerBlock + 1 - i : i;
                 if (i % 1000 == 2) nxCheckThreadTimeout();
                 if (!InUse(b, s)) {
                   if (n == target && s == targetSlot) break;
                   continue;
                 }
                 ++seen;
                 bool passes = Passes(aFilter, Slot(b, s));
                 if (passes) ++aRecNo;
                 if (n == target && s == targetSlot) {
                   result = passes ? 0 : DBIERR_NOCURRREC;
                   return false;
                 }
               }
               if (n == target) {
                 result = DBIERR_NOCURRREC;
                 return false;
               }
               return true;
             });
  return result;
}

TnxErrorCode TnxStaticRecordEngine::RecNoSet(TnxBaseTransaction* aTrans, std::uint32_t aRecNo, std::int64_t& aRefNr,
                                             TnxBaseFilterEngine* aFilter, bool aFlipOrder) {
  aRefNr = 0;
  TnxErrorCode result = DBIERR_EOF;
  if (aRecNo == 0) return result;
  const bool filtered = FilterActive(aFilter);
  std::uint32_t remaining = aRecNo;
  WalkBlocks(aTrans, aFlipOrder, HeaderField(aTrans, aFlipOrder ? nxsrhLastBlock : nxsrhFirstBlock), false,
             [&](TnxBlockNumber n, PnxBlock b) {
               std::uint32_t live = nxGetWord(b + nxdbLiveCount);
               if (live == 0) return true;
               if (!filtered && live < remaining) {
                 remaining -= live;
                 return true;
               }
               std::uint32_t seen = 0;
               for (std::uint32_t i = 1; i <= reRecsPerBlock && seen < live; ++i) {
                 std::uint32_t s = aFlipOrder ? reRecsPerBlock + 1 - i : i;
                 if (i % 1000 == 2) nxCheckThreadTimeout();
                 if (!InUse(b, s)) continue;
                 ++seen;
                 if (!Passes(aFilter, Slot(b, s))) continue;
                 if (--remaining == 0) {
                   aRefNr = nxMakeRef(n, s);
                   result = 0;
                   return false;
                 }
               }
               return true;
             });
  return result;
}

TnxRecordIteratorResult TnxStaticRecordEngine::RecoverIterate(PnxBlock aBlock, TnxBlockNumber aBlockNumber,
                                                              std::uint8_t** aData, const TnxRecordIterator& aIterator,
                                                              void* aCookie) {
  TnxRecordIteratorResult result = rirContinue;
  const bool copyOut = aData && *aData;
  if (!nxHasSignature(aBlock, "NXDH") || nxGetCardinal(aBlock + nxbhThisBlock) != aBlockNumber) return result;
  std::uint32_t live = nxGetWord(aBlock + nxdbLiveCount);
  if (live > reRecsPerBlock) live = reRecsPerBlock;  // a damaged count must not stop the salvage early
  std::uint32_t seen = 0;
  for (std::uint32_t s = 1; s <= reRecsPerBlock && seen < live; ++s) {
    if (!InUse(aBlock, s)) continue;
    ++seen;
    std::uint8_t* rec = Slot(aBlock, s);
    if (aData) {
      if (copyOut)
        std::memcpy(*aData, rec, breRecordLength);
      else
        *aData = rec;
    }
    result = aIterator(aCookie, 0, rec);
    if (result == rirStop) break;
  }
  return result;
}

void TnxStaticRecordEngine::ReplaceAllRecords(TnxBaseTransaction* aTrans, const TnxGetRecordCallback& aCallback) {
  // Changes that do not go through the run's blocks still let a run see the level they are made at.
  (void)TnxSharedIndexHeaders::ForRecords(this, aTrans);
  WalkBlocks(aTrans, false, HeaderField(aTrans, nxsrhFirstBlock), true, [&](TnxBlockNumber, PnxBlock b) {
    std::uint32_t live = nxGetWord(b + nxdbLiveCount), seen = 0;
    for (std::uint32_t s = 1; s <= reRecsPerBlock && seen < live; ++s) {
      if (s % 1000 == 2) nxCheckThreadTimeout();
      if (!InUse(b, s)) continue;
      ++seen;
      if (std::uint32_t code = aCallback(Slot(b, s))) throw EnxStaticRecordEngineException(code);
    }
    return true;
  });
}

bool TnxStaticRecordEngine::ClearRecords(TnxBaseTransaction* aTrans, std::uint32_t& aCount) {
  aCount = 0;
  TnxSharedIndexHeaders* run = TnxSharedIndexHeaders::ForRecords(this, aTrans);
  if (run) run->DropDataBlock();
  std::unique_ptr<TnxBaseFileHeaderAccess> own;
  TnxBaseFileHeaderAccess* ha = HeaderForChange(run, breDataFile, aTrans, own);
  std::uint8_t* sec = ha->Header() + reHeaderSection;
  CheckHeaderInvariant(sec);
  // Every block goes on the free-slot chain in list order (its successor in the list is its
  // successor in the chain), its slots chained 1..R as CreateDataBlock leaves a new block: the
  // records added next fill the first blocks first.
  std::uint32_t live = 0, blocks = 0;
  const TnxBlockNumber first = nxGetCardinal(sec + nxsrhFirstBlock);
  WalkBlocks(aTrans, false, first, true, [&](TnxBlockNumber, PnxBlock b) {
    ++blocks;
    live += nxGetWord(b + nxdbLiveCount);
    nxPutCardinal(b + nxdbFreeNext, nxGetCardinal(b + nxdbNext));
    FreeAllSlots(b);
    return true;
  });
  // The header's count is the records the blocks hold; a difference is a damaged file.
  if (live != nxGetCardinal(sec + nxsrhRecordCount)) throw EnxStaticRecordEngineException(DBIERR_HEADERCORRUPT);
  nxPutCardinal(sec + nxsrhRecordCount, 0);
  nxPutCardinal(sec + nxsrhFreeSlots, blocks * reRecsPerBlock);
  nxPutCardinal(sec + nxsrhFreeChain, first);
  CheckHeaderInvariant(sec);
  aCount = live;
  return true;
}

}  // namespace korvi
