#pragma once
// The bulk builder of the B*-tree: fills an empty index from many records at once. Keys are
// collected in 4 MiB scratch blocks of the buffer manager (which may move them out of memory;
// their pages made present as the entries reach them), each block is sorted as it fills, blocks
// whose ranges do not overlap are strung into runs without merging, runs are merged two at a
// time (shortest first, the last merge feeding the tree directly), and the tree is built
// bottom-up: nodes written once, filled to about 80 per cent,
// keys spread evenly over the leaves, leaves centred in their slot area. Equal keys that the index
// does not allow fail the build with a key violation ("BulkCreate").
//
// An entry is the key at its start and the record's reference number in its last 8 bytes; its
// size is the key length plus 8, rounded up to a multiple of 16.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/storage/nxseBTreeIndexEngine.h"
#include "engine/storage/nxsrCacheBlocks.h"

namespace korvi {

class TnxStaticKeyBstarTreeIndexBulkBuilder;

// No member initialisers: the sort's array of a container's entries is allocated unfilled.
struct TnxBulkOrderPrefix {
  std::uint64_t High;
  std::uint64_t Low;
};

// One entry of a container's sort: its order prefix, reference number and place.
struct TnxBulkSortItem {
  TnxBulkOrderPrefix Prefix;
  std::int64_t RefNr;
  std::uint32_t Index;
};

class TnxKeyContainer : public TnxObject {
  KORVI_NX_CLASS(TnxKeyContainer, TnxObject)
 public:
  explicit TnxKeyContainer(TnxStaticKeyBstarTreeIndexBulkBuilder* aBulkIndexer);
  ~TnxKeyContainer() override;
  TnxKeyContainer(const TnxKeyContainer&) = delete;
  TnxKeyContainer& operator=(const TnxKeyContainer&) = delete;

  virtual bool KeysNeedSorting() { return true; }
  // Builds the record's key into the next entry: 0, or the key engine's code (1: no key, nothing
  // stored). Both inserts only where HasRoom.
  TnxErrorCode InsertKey(std::int64_t aRefNr, const std::uint8_t* aRecord);
  void InsertMergedKey(const std::uint8_t* aEntry);
  // Whether the next entry's memory is known to be present; else MakeRoom (unless Full) first.
  bool HasRoom() const { return kcKeyCount < kcRoom; }
  // Makes the next pages of the block present (the part filled again as much, at least 256 KiB).
  void MakeRoom();
  std::uint8_t* kcGetKey(std::int32_t aIndex) const;
  std::int64_t kcGetRefNr(std::int32_t aIndex) const;
  void Lock();
  void Unlock();
  // Sorts (when it needs it) and keeps copies of the first and the last entry.
  void Complete();
  bool Full() const;
  std::int32_t KeyCount() const { return kcKeyCount; }
  const std::vector<std::uint8_t>& FirstKey() const { return kcFirstKey; }
  const std::vector<std::uint8_t>& LastKey() const { return kcLastKey; }

  TnxKeyContainer* kcNext = nullptr;  // owned through the builder's lists

 protected:
  TnxStaticKeyBstarTreeIndexBulkBuilder* kcBulkIndexer;
  TnxScratchBlockHandle kcScratchHandle;
  std::uint8_t* kcScratchPointer = nullptr;
  std::uint8_t* kcCurrentPointer = nullptr;
  std::int32_t kcRoom = 0;  // the entries that fit in the pages made present (while locked)
  std::int32_t kcKeyCount = 0;
  std::vector<std::uint8_t> kcFirstKey;
  std::vector<std::uint8_t> kcLastKey;

 private:
  void Sort();
  bool InTreeOrder(bool& aEqualPrefixes) const;
};

// Its entries arrive in order (the output of a merge).
class TnxPreSortedKeyContainer : public TnxKeyContainer {
  KORVI_NX_CLASS(TnxPreSortedKeyContainer, TnxKeyContainer)
 public:
  using TnxKeyContainer::TnxKeyContainer;
  bool KeysNeedSorting() override { return false; }
};

class TnxTreeBuilder;

class TnxStaticKeyBstarTreeIndexBulkBuilder : public TnxBaseIndexBulkBuilder {
  KORVI_NX_CLASS(TnxStaticKeyBstarTreeIndexBulkBuilder, TnxBaseIndexBulkBuilder)
 public:
  TnxStaticKeyBstarTreeIndexBulkBuilder(TnxBaseTransaction* aTrans, TnxStaticKeyBstarTreeIndexEngine* aIndexEngine);
  ~TnxStaticKeyBstarTreeIndexBulkBuilder() override;
  TnxStaticKeyBstarTreeIndexBulkBuilder(const TnxStaticKeyBstarTreeIndexBulkBuilder&) = delete;
  TnxStaticKeyBstarTreeIndexBulkBuilder& operator=(const TnxStaticKeyBstarTreeIndexBulkBuilder&) = delete;

  TnxErrorCode InsertKey(std::int64_t aRefNr, const std::uint8_t* aRecord, TnxBaseTransaction* aTrans) override;
  TnxErrorCode Finalize(TnxBaseTransaction* aTrans) override;

  // The tree order of two entries; equal keys the index does not allow raise the key violation.
  int CompareEntries(const std::uint8_t* aEntry1, const std::uint8_t* aEntry2);
  // The same order, decided by the entries' order prefixes where they differ.
  int CompareEntriesFast(const std::uint8_t* aEntry1, const std::uint8_t* aEntry2) {
    if (bsibbPrefixKind != 0) {
      TnxBulkOrderPrefix p1 = OrderPrefix(aEntry1), p2 = OrderPrefix(aEntry2);
      if (p1.High != p2.High) return p1.High < p2.High ? -1 : 1;
      if (p1.Low != p2.Low) return p1.Low < p2.Low ? -1 : 1;
    }
    return CompareEntries(aEntry1, aEntry2);
  }
  // Two numbers that keep the order of the first key field: entries whose prefixes differ
  // compare as their prefixes do (High first); equal prefixes say nothing (unless PrefixExact).
  // Zeros for every entry when the key has no such form (locale texts, floating point,
  // transforming key field engines).
  TnxBulkOrderPrefix OrderPrefix(const std::uint8_t* aEntry) const;
  // Whether equal prefixes mean equal keys (one key field of at most 32 bits).
  bool PrefixExact() const { return bsibbPrefixExact; }

  TnxBufferManager* BufferManager() const { return bsibbBufferManager; }
  TnxStaticKeyBstarTreeIndexEngine* IndexEngine() const { return bsibbIndexEngine; }
  // The size of one entry and the entries a container holds.
  std::int32_t EntrySize() const { return bsibbKeyLength; }
  std::int32_t KeysPerContainer() const { return bsibbKeysPerContainer; }
  std::uint32_t TotalKeyCount() const { return bsibbTotalKeyCount; }
  // What the last Finalize did: containers, runs formed from them, merges made.
  std::int32_t ContainerCount() const { return bsibbContainerCount; }
  std::int32_t RunCount() const { return bsibbRunCount; }
  std::int32_t MergeCount() const { return bsibbMergeCount; }

 private:
  using TRun = std::vector<TnxKeyContainer*>;
  TnxKeyContainer* NewContainer(bool aPreSorted);
  // Frees every container still held (the list and the runs).
  void FreeAll();
  // Merges two runs into a new run, or into the tree builder when there is one.
  TRun Merge(TRun& aRun1, TRun& aRun2);
  // Merges every run at once straight into the tree builder (the runs are few: at most
  // kMergeFanIn, each holding one locked container at a time).
  void MergeIntoTree(std::vector<TRun>& aRuns);
  void Emit(const std::uint8_t* aEntry, TnxKeyContainer*& aOutput, TRun& aOut);
  void Release(TnxKeyContainer* aContainer);

  TnxBufferManager* bsibbBufferManager;
  TnxStaticKeyBstarTreeIndexEngine* bsibbIndexEngine;
  TnxBaseTransaction* bsibbTrans;
  TnxKeyContainer* bsibbCurrentContainer = nullptr;
  std::int32_t bsibbContainerCount = 0;
  std::int32_t bsibbKeyLength = 0;
  std::int32_t bsibbKeysPerContainer = 0;
  std::uint32_t bsibbTotalKeyCount = 0;
  std::unique_ptr<TnxTreeBuilder> bsibbTreeBuilder;
  std::vector<TRun> bsibbRuns;
  std::vector<std::uint8_t> bsibbLastEmitted;
  bool bsibbHaveLastEmitted = false;
  TnxBulkOrderPrefix bsibbLastEmittedPrefix{0, 0};  // the order prefix of bsibbLastEmitted, as Emit kept it
  std::int32_t bsibbRunCount = 0;
  std::int32_t bsibbMergeCount = 0;
  // The order prefix's plan: the first key field's kind (0 none), where it lies in the key,
  // its length, and how nulls and the direction turn.
  std::int32_t bsibbPrefixKind = 0;
  std::int32_t bsibbPrefixOffset = 0;
  std::int32_t bsibbPrefixBytes = 0;
  std::int32_t bsibbPrefixKeyLength = 0;
  bool bsibbPrefixMarksNulls = false;
  bool bsibbPrefixNullsLast = false;
  bool bsibbPrefixAscend = true;
  bool bsibbPrefixFold = false;
  bool bsibbPrefixExact = false;
  bool bsibbKeysAreRefs = false;  // the index's keys are the reference numbers

 public:
  // The sort's scratch, kept from one container to the next: the array of a container's
  // entries and the copy they are put in order into, one mapping with its pages present.
  TnxBulkSortItem* bsibbSortItems = nullptr;
  TnxBulkSortItem* bsibbSortSpare = nullptr;  // as many again, for the radix passes
  std::uint8_t* bsibbSortCopy = nullptr;
  std::size_t bsibbSortCapacity = 0;
  std::size_t bsibbSortBytes = 0;
  void SortScratch(std::size_t aEntries);
  void FreeSortScratch();
};

// Builds the tree bottom-up from entries that arrive in ascending order.
class TnxTreeBuilder : public TnxObject {
  KORVI_NX_CLASS(TnxTreeBuilder, TnxObject)
 public:
  TnxTreeBuilder(TnxStaticKeyBstarTreeIndexBulkBuilder* aBulkIndexer, TnxBaseTransaction* aTrans);
  ~TnxTreeBuilder() override;
  void InsertKey(const std::uint8_t* aEntry);
  void Finalize();

  std::uint16_t LeafNodeKeyCount() const { return tbLeafNodeKeyCount; }
  std::uint16_t InternalNodeKeyCount() const { return tbInternalNodeKeyCount; }
  std::uint32_t TotalLeafNodes() const { return tbTotalLeafNodes; }

 private:
  struct TLevel {
    TnxBlockHold Node;
    TnxBlockNumber NodeNumber = nxNoBlock;
    TnxBlockNumber LastClosed = nxNoBlock;
    std::uint32_t PlannedNodes = 0;
    std::uint32_t PlannedSeparators = 0;
    double PlannedAverage = 0;
    std::uint32_t Nodes = 0;
    std::uint32_t Separators = 0;
    double CurrentAverage = 0;
  };
  void AddSeparator(std::size_t aLevel, TnxBlockNumber aLeft, TnxBlockNumber aRight, const std::uint8_t* aSeparator);
  void NewLevelNode(std::size_t aLevel, TnxBlockNumber aFirstChild);

  TnxStaticKeyBstarTreeIndexBulkBuilder* tbBulkIndexer;
  TnxStaticKeyBstarTreeIndexEngine* tbIndexEngine;
  std::unique_ptr<TnxBaseIndexHeaderAccess> tbIndexHeaderAccess;
  std::uint16_t tbInternalNodeKeyCount = 0;
  std::uint16_t tbLeafNodeKeyCount = 0;
  std::uint16_t tbInternalNodeFirstKey = 0;
  std::uint16_t tbLeafNodeFirstKey = 0;
  TnxBlockHold tbCurrentLeaf;
  TnxBlockNumber tbCurrentLeafNumber = nxNoBlock;
  std::uint32_t tbTotalLeafNodes = 0;
  double tbTotalLeafKeysPerPage = 0;
  std::uint32_t tbCurrentLeafNodes = 0;
  std::uint32_t tbCurrentLeafKeys = 0;
  double tbCurrentLeafKeysPerPage = 0;
  std::vector<std::unique_ptr<TLevel>> tbCurrentInternal;
  std::uint32_t tbKeysAdded = 0;
};

}  // namespace korvi
