#pragma once
// The indices engine "nx1xDefault": per table file that holds indices one indices header block
// with the key length, key count, root and page count of every index number (0 to 255), and the
// header access through which the index engines read and write those values.
//
// Header block (little-endian): the node header of the B*-tree ("NXIH", own number, LSN, change
// counter, node kind 0 at 36), then from 40 the key lengths (256 Words), from 552 the key counts,
// from 1576 the roots ($FFFFFFFF for an empty index) and from 2600 the page counts (256 Cardinals
// each). The file header's section named by the indices descriptor holds the block's number.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/storage/nxsrIndexEngineBase.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxSimpleIndicesEngineException, EnxBaseIndicesEngineException)

constexpr std::uint32_t nxihKeyLen = 40;
constexpr std::uint32_t nxihKeyCount = 552;
constexpr std::uint32_t nxihRoot = 1576;
constexpr std::uint32_t nxihPageCount = 2600;
constexpr std::uint32_t nxihSize = 3584;
constexpr std::uint32_t nxMaxIndexNumbers = 256;

class TnxSimpleIndicesEngine : public TnxBaseIndicesEngine {
  KORVI_NX_CLASS(TnxSimpleIndicesEngine, TnxBaseIndicesEngine)
 public:
  // With aTrans (the table is being created) the header sections and header blocks are made;
  // without, they are looked up and checked against the dictionary (8961 when they do not match).
  TnxSimpleIndicesEngine(TnxBaseIndicesDescriptor* aDescriptor, bool aAllowExisting, TnxBaseTransaction* aTrans,
                         TnxBaseRecordEngine* aRecordEngine, const TnxBlockAccessList& aFiles);

  static TnxIndicesEngineFactory Factory();

  void IndexAdded(TnxBaseTransaction* aTrans, std::int32_t aIndex) override;
  void IndexRemoved(TnxBaseTransaction* aTrans, std::int32_t aIndex) override;
  std::unique_ptr<TnxBaseIndexHeaderAccess> CreateHeaderAccess(TnxBaseTransaction* aTrans, bool aFileMarkDirty,
                                                               bool aIndexMarkDirty, std::int32_t aFieldCount,
                                                               std::int32_t aPartialLen,
                                                               TnxBaseIndexEngine* aIndex) override;

  // The offset of the header section in the file of index aIndex.
  std::uint16_t HeaderSection(std::int32_t aIndex) const {
    return ineHeaderSection.at(static_cast<std::size_t>(aIndex));
  }
  // Reads the indices header block of a file, checked (15409 / 15424).
  PnxBlock ReadHeaderBlock(TnxBaseTransaction* aTrans, TnxBlockAccess* aFile, TnxBlockNumber aBlock, bool aMarkDirty,
                           TnxReleaseMethod& aRelease);
  // The number of the header block of index aIndex's file as a header access last read it from the
  // file's header, $FFFFFFFF when not known (yet, or since an index was added or removed).
  TnxBlockNumber KnownHeaderBlock(std::uint32_t aIndex) const {
    return aIndex < nxMaxIndexNumbers ? ineHeaderBlock[aIndex].load(std::memory_order_relaxed) : nxNoBlock;
  }
  void NoteHeaderBlock(std::uint32_t aIndex, TnxBlockNumber aBlock) {
    if (aIndex < nxMaxIndexNumbers) ineHeaderBlock[aIndex].store(aBlock, std::memory_order_relaxed);
  }

 private:
  // The header block's number in a file's header, $FFFFFFFF when the file has none.
  std::uint16_t LookupSection(TnxBaseFileHeaderAccess& aHeader);

  void ForgetHeaderBlocks() {
    for (auto& b : ineHeaderBlock) b.store(nxNoBlock, std::memory_order_relaxed);
  }

  std::vector<std::uint16_t> ineHeaderSection;
  // The file header names the header block once, when the first index of the file is made, and
  // never again: a header access takes the number from here instead of fetching and checking the
  // file's header block for it (that fetch was as dear as the header block's own). The block
  // read is checked as ever (signature, own number, kind).
  std::array<std::atomic<TnxBlockNumber>, nxMaxIndexNumbers> ineHeaderBlock;
};

class TnxSimpleIndicesHeaderAccess : public TnxBaseIndexHeaderAccess {
  KORVI_NX_CLASS(TnxSimpleIndicesHeaderAccess, TnxBaseIndexHeaderAccess)
 public:
  TnxSimpleIndicesHeaderAccess(TnxBaseTransaction* aTrans, bool aFileMarkDirty, bool aIndexMarkDirty,
                               std::int32_t aFieldCount, std::int32_t aPartialLen, TnxBaseIndexEngine* aIndex,
                               TnxSimpleIndicesEngine* aEngine);
  ~TnxSimpleIndicesHeaderAccess() override;
  // Made and freed for every index operation: the thread's last freed ones are used again.
  static void* operator new(std::size_t aSize);
  static void operator delete(void* aBlock, std::size_t aSize) noexcept;

  std::uint32_t FetchIndexRoot() override;
  void PutIndexRoot(std::uint32_t aValue) override;
  std::uint32_t FetchIndexPageCount() override;
  void PutIndexPageCount(std::uint32_t aValue) override;
  std::uint32_t FetchIndexKeyCount() override;
  void PutIndexKeyCount(std::uint32_t aValue) override;
  TnxLSN FetchIndexLSN() override;

  PnxBlock InxBlock();
  // The 3584 bytes from offset 40.
  std::uint8_t* InxHeader() { return InxBlock() + nxihKeyLen; }

 private:
  std::uint8_t* Entry(std::uint32_t aArray, std::uint32_t aWidth, bool aForChange);

  TnxSimpleIndicesEngine* haEngine;
  std::uint16_t haHeaderSection;
  PnxBlock haInxBlock = nullptr;
  TnxReleaseMethod haInxRelease;
};

}  // namespace korvi
