#pragma once
// The BLOB engine "nx1xSimple": every BLOB is a chain of whole blocks of its own; no heap, no
// blocks shared between BLOBs, no header section. It suits BLOBs that are large compared with a
// block. The BLOB number is the number of the first block (the high 32 bits are 0).
//
// BLOB block "NXBH" (B the usable bytes per block):
//   0 signature, 4 own number, 8 LSN, 16 kind (0 BLOB, 1 file BLOB, 2 BLOB link; first block),
//   17 next block (4294967295 in the last), 21 length (first block: the BLOB's bytes; the name's
//   length + 1 for a file BLOB; + 12 for a link), 25 bytes held in this block (Word), 27 data.
//   File BLOB: 27 name length (Word), 29 the name (8-bit code page).
//   BLOB link: 27 name length (Cardinal), 31 the table name, then the source BLOB number.
// Every block but the last of a chain is full; the last holds the rest (the first block of an
// empty BLOB holds 0).
//
// Every block of a chain is checked when read (number, signature, owner, counts) and every walk
// is bounded by the file's block count, so a damaged chain is refused with 11896 and never loops.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/nxsrBlobEngineBase.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxSimpleBlobEngineException, EnxBaseBlobEngineException)

constexpr std::uint32_t nxsbKind = 16;
constexpr std::uint32_t nxsbNext = 17;
constexpr std::uint32_t nxsbLength = 21;
constexpr std::uint32_t nxsbHeld = 25;
constexpr std::uint32_t nxsbData = 27;
constexpr std::uint8_t nxsbkBlob = 0;
constexpr std::uint8_t nxsbkFile = 1;
constexpr std::uint8_t nxsbkLink = 2;
// The largest length a BLOB of this engine may reach.
constexpr std::uint32_t nxsbMaxLength = 2147483647u;

class TnxSimpleBlobEngine : public TnxBaseBlobEngine {
  KORVI_NX_CLASS(TnxSimpleBlobEngine, TnxBaseBlobEngine)
 public:
  TnxSimpleBlobEngine(TnxBaseBlobDescriptor* aDescriptor, TnxBlockAccess* aBlobFile, std::uint32_t aTableVersion);
  static const TnxBlobEngineFactory& Factory();

  void AddBlob(TnxBaseTransaction* aTrans, std::int64_t& aBlobNr) override;
  void AddBlobLink(TnxBaseTransaction* aTrans, const std::string& aTableName, std::int64_t aTableBlobNr,
                   std::int64_t& aBlobNr) override;
  void AddFileBlob(TnxBaseTransaction* aTrans, const std::string& aFileName, std::int64_t& aBlobNr) override;
  void DeleteBlob(TnxBaseTransaction* aTrans, std::int64_t aBlobNr) override;
  bool FreeBlob(TnxBaseTransaction* aTrans, std::int64_t aBlobNr) override;
  TnxErrorCode GetBlobLength(TnxBaseTransaction* aTrans, std::int64_t aBlobNr,
                             const TnxBlobLinkGetLength& aLengthMethod, std::uint32_t& aLength) override;
  bool IsFileBlob(TnxBaseTransaction* aTrans, std::int64_t aBlobNr, std::string& aFileName) override;
  bool IsBlobLink(TnxBaseTransaction* aTrans, std::int64_t aBlobNr, std::string& aSrcTableName,
                  std::int64_t& aSrcTableBlobNr) override;
  TnxErrorCode Read(TnxBaseTransaction* aTrans, std::int64_t aBlobNr, std::uint32_t aOffset, std::uint32_t aLen,
                    const TnxBlobLinkRead& aReadMethod, TStream& aStream) override;
  void Truncate(TnxBaseTransaction* aTrans, std::int64_t aBlobNr, std::uint32_t aLen) override;
  void Write(TnxBaseTransaction* aTrans, std::int64_t aBlobNr, std::uint32_t aOffset, std::uint32_t aLen,
             const void* aBlob) override;

  // Data bytes per block: the usable bytes less the 27-byte block header.
  std::uint32_t Capacity() const { return sbeCapacity; }
  // The blocks of a BLOB's chain in order, each checked (for checks and tests).
  std::vector<TnxBlockNumber> Chain(TnxBaseTransaction* aTrans, std::int64_t aBlobNr);

 private:
  TnxBlockNumber FirstBlock(std::int64_t aBlobNr) const;
  // A block of this engine, checked; the hold receives it. aUsedBlocks, when not 0, is the
  // number of blocks the transaction sees, as the caller looked it up for a walk that does not
  // grow or shrink the file (saves two lookups under the cache lock per block).
  void ReadBlobBlock(TnxBaseTransaction* aTrans, TnxBlockNumber aBlock, bool aMarkDirty, TnxBlockHold& aHold,
                     std::uint32_t aUsedBlocks = 0);
  // Inside a read run: a later block of a chain, checked as ReadBlobBlock does, without a hold
  // (valid until the run's next fetch), taken through aRun, which looks up to aAhead blocks from
  // aBlock up at once. aUsedBlocks is the file's block count for aTrans.
  PnxBlock PeekBlobBlock(TnxBaseTransaction* aTrans, TnxBlockNumber aBlock, std::uint32_t aUsedBlocks,
                         TnxBlockRun& aRun, std::uint32_t aAhead);
  // A new block tagged with the engine's identifier, initialised as an empty BLOB block.
  void NewBlobBlock(TnxBaseTransaction* aTrans, TnxBaseFileHeaderAccess& aHeader, TnxBlockHold& aHold);
  // Gives blocks back to the file; each is read (and checked) for modification first.
  void DeleteBlocks(TnxBaseTransaction* aTrans, const std::vector<TnxBlockNumber>& aBlocks);
  // The chain from aStart (which is already checked in aHold), each block checked; at most as
  // many steps as the file has blocks.
  std::vector<TnxBlockNumber> ChainFrom(TnxBaseTransaction* aTrans, TnxBlockNumber aStart, PnxBlock aStartBlock);
  std::string FileName(PnxBlock aFirst, TnxBlockNumber aBlock) const;
  void LinkTarget(PnxBlock aFirst, TnxBlockNumber aBlock, std::string& aTableName, std::int64_t& aBlobNr) const;
  // Walks the chain from its first block (held by the caller) to the block whose range reaches
  // aPos: every block before it is full. aBefore is the number of bytes in the blocks before it;
  // aSteps counts the blocks walked (at most aLimit, the file's block count).
  void FindBlockReaching(TnxBaseTransaction* aTrans, TnxBlockNumber aFirstNr, PnxBlock aFirst, std::uint32_t aPos,
                         std::uint32_t aLimit, std::uint32_t& aSteps, TnxBlockNumber& aBlockNr,
                         std::uint32_t& aBefore);
  [[noreturn]] void RaiseNotBlobBlock(TnxBlockNumber aBlock) const;
  [[noreturn]] void RaiseReadOnly(std::uint8_t aKind, std::int64_t aBlobNr) const;

  std::uint32_t sbeCapacity;
};

}  // namespace korvi
