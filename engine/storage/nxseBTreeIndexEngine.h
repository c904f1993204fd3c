#pragma once
// The index engine "nx1xDefault": every index is one B*-tree of fixed-length keys in index node
// blocks of the table's file. Leaves hold the keys with their record reference numbers and are
// chained both ways; internal nodes hold separator keys (a copy of the largest entry of the
// subtree to their left) and child block numbers. Entries sit in a sliding window inside the node
// so that insertions at either end move few bytes.
//
// Node block (little-endian): 0 "NXIH", 4 own number, 8 LSN, 16 change counter (64-bit), 24 the
// previous leaf, 28 the next leaf ($FFFFFFFF for none), 32 first used slot (Word), 34 used slots
// (Word), 36 node kind (1 internal, 2 leaf; 0 is the indices header block), 37 the index number's
// low byte, 40 entries. Leaf slot i at 40 + i x (key + 8): the key, then the reference number
// (no number when the key is the reference). Internal node: child 0 at 40, then per slot i the
// separator at 44 + i x (separator + 4) and child i + 1 right after it; slots from 0.
//
// Every node read is checked (number in the file, signature, own number, owner, kind, window
// inside the node); descents are bounded at 32 levels and sibling walks by the
// file's block count, so a damaged tree is refused with the engine's error, never walked forever.

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/storage/nxsrIndexEngineBase.h"
#include "engine/storage/nxsrIndexPath.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxStaticKeyBstarTreeIndexEngineException, EnxBaseIndexEngineException)

constexpr std::uint32_t nxinChangeCounter = 16;
constexpr std::uint32_t nxinPrevLeaf = 24;
constexpr std::uint32_t nxinNextLeaf = 28;
constexpr std::uint32_t nxinFirstSlot = 32;
constexpr std::uint32_t nxinSlotCount = 34;
constexpr std::uint32_t nxinNodeKind = 36;
constexpr std::uint32_t nxinIndexNumber = 37;
constexpr std::uint32_t nxinEntries = 40;
constexpr std::uint8_t nxnkHeader = 0;
constexpr std::uint8_t nxnkInternal = 1;
constexpr std::uint8_t nxnkLeaf = 2;
// The deepest tree a descent follows; deeper is a damaged file.
constexpr std::uint32_t nxMaxTreeLevels = 32;

using TnxDynWord32Array = std::vector<std::uint32_t>;

// The layout of the nodes of a key on U usable bytes per block.
struct TnxBTreeGeometry {
  std::uint16_t DescKeyLength = 0;
  std::uint16_t NodeKeyLength = 0;
  std::uint16_t SizeOfLeafNodeKeyPair = 0;
  std::uint16_t SizeOfInternalNodeKeyPair = 0;
  std::uint16_t MaxLeafNodeKeyCount = 0;
  std::uint16_t MaxInternalNodeKeyCount = 0;
  bool AddKeyRefsToKeys = false;
};
TnxBTreeGeometry nxBTreeGeometry(std::uint32_t aUsableBytes, std::uint32_t aKeyLen, bool aDups, bool aKeysAreRefs);

class TnxStaticKeyBstarTreeIndexEngine : public TnxBaseIndexEngine {
  KORVI_NX_CLASS(TnxStaticKeyBstarTreeIndexEngine, TnxBaseIndexEngine)
 public:
  TnxStaticKeyBstarTreeIndexEngine(TnxBaseIndicesEngine* aIndicesEngine, TnxIndexDescriptor* aIndexDescriptor,
                                   std::unique_ptr<TnxBaseKeyEngine> aKeyEngine);
  ~TnxStaticKeyBstarTreeIndexEngine() override;

  static TnxIndexEngineFactory Factory();
  // Whether a search from a path left by a removal, or by a path that stood on a leaf before,
  // looks on that leaf before it descends from the root (on by default); off, every search
  // descends, as the comparison of tests.
  static void SetNearSearches(bool aOn) { ieNearSearches.store(aOn, std::memory_order_relaxed); }
  // Whether an insertion, and a range's count, look at the leaves of the engine's hints (see
  // THint) before they descend from the root (on by default); off, every insertion that does not
  // follow its path's entry and every count descends, as the comparison of tests.
  static void SetInsertHints(bool aOn) { ieInsertHints.store(aOn, std::memory_order_relaxed); }
  // The range counts of the process that found their range's start on a hint's leaf.
  static std::uint64_t HintSearchCount() { return ieHintSearchCount.load(std::memory_order_relaxed); }
  // The searches of the process answered on such a leaf.
  static std::uint64_t NearSearchCount() { return ieNearSearchCount.load(std::memory_order_relaxed); }
  // The base's check, then the key size check: raises the index file's block size as needed,
  // 15494 when even 64 KiB blocks cannot hold four separators and three leaf entries.
  static void CheckValidDescriptor(TnxIndexDescriptor* aIndexDescriptor);

  std::unique_ptr<TnxBaseIndexPath> CreateIndexPath() override;
  void ValidateIndexPath(TnxBaseTransaction* aTrans, TnxBaseIndexPath* aPath) override;
  void ValidateIndexPathLending(TnxBaseTransaction* aTrans, TnxBaseIndexPath* aPath, TnxBlockHold& aNode) override;
  void EndNodeLoan(TnxBaseIndexPath* aPath) override;
  std::unique_ptr<TnxBaseBulkBuilder> CreateBulkBuilder(TnxBaseTransaction* aTrans) override;
  void DeleteAllKeys(TnxBaseTransaction* aTrans) override;
  bool DeleteKey(TnxBaseTransaction* aTrans, const std::uint8_t* aKey, TnxBaseIndexPath* aPath,
                 std::int64_t aRefNr) override;
  bool InsertKey(TnxBaseTransaction* aTrans, const std::uint8_t* aKey, TnxBaseIndexPath* aPath,
                 std::int64_t aRefNr) override;
  // Where the index allows duplicates (its entries unique by key and number) and the new key
  // falls strictly between two other entries of the old entry's leaf, which is not the leaf's
  // last (a separator above copies that): the entries between move by one slot and the new one
  // takes its place. The leaf keeps its count, first and last entries, so no separator, node
  // count or key count changes.
  bool ChangeKeyInPlace(TnxBaseTransaction* aTrans, const std::uint8_t* aOldKey, const std::uint8_t* aNewKey,
                        TnxBaseIndexPath* aPath, std::int64_t aRefNr, bool* aOldRemoved = nullptr) override;
  // The key changes of the process made in place (ChangeKeyInPlace).
  static std::uint64_t InPlaceKeyChangeCount() { return ieInPlaceKeyChangeCount.load(std::memory_order_relaxed); }
  // The keys that InsertKey added for a caller without a path beside one of the engine's hints.
  static std::uint64_t HintInsertCount() { return ieHintInsertCount.load(std::memory_order_relaxed); }
  // The keys that InsertKey added beside the last entry of their first field's value.
  static std::uint64_t LeadLeafInsertCount() { return ieLeadLeafInsertCount.load(std::memory_order_relaxed); }
  // Of those, the keys added on a leaf that had changed since that last entry (InsertOnLiveLeaf).
  static std::uint64_t LiveLeafInsertCount() { return ieLiveLeafInsertCount.load(std::memory_order_relaxed); }
  // The old entries of key changes that ChangeKeyInPlace found on the leaf of its last change.
  static std::uint64_t OldKeyFoundByHintCount() { return ieOldKeyByHintCount.load(std::memory_order_relaxed); }
  // The old entries of key changes that ChangeKeyInPlace removed on the leaf its search found.
  static std::uint64_t OldEntryRemovedOnLeafCount() {
    return ieOldEntryRemovedOnLeafCount.load(std::memory_order_relaxed);
  }
  // The keys of new records, aCount of them aStride bytes apart, with their record numbers, in
  // ascending order (such as keys on the numbers of records just added). In a run of changes a
  // key beyond every entry of the rightmost leaf goes to the room at the end of the leaf's window
  // without InsertKey's lookups, so a run fills a leaf at the cost of a copy per key; any other
  // key, and a full leaf, go through InsertKey. The number of keys taken: fewer than aCount where
  // InsertKey refused the next one. aAscending: the caller vouches that the keys ascend strictly in
  // the index's order (key, then number where duplicates are allowed), so that only the first key
  // appended to a leaf is compared with its last entry.
  std::size_t AppendKeys(TnxBaseTransaction* aTrans, const std::uint8_t* aKeys, std::size_t aStride,
                         const std::int64_t* aRefNrs, std::size_t aCount, bool aAscending = false);
  // The entries of aCount keys, aStride bytes apart, with their record numbers (the keys of
  // records deleted together, in any order): each as DeleteKey without a path would remove it. In
  // a run of changes a key found on the leaf the run's way holds as the transaction's copy, whose
  // removal changes nothing but that leaf and the key count, is marked pending there without
  // DeleteKey's lookups of the way, the header and the copy for each key; any other key goes
  // through DeleteKey. The number of entries removed: fewer than aCount where the next one was not
  // found.
  std::size_t RemoveKeys(TnxBaseTransaction* aTrans, const std::uint8_t* aKeys, std::size_t aStride,
                         const std::int64_t* aRefNrs, std::size_t aCount);
  bool FindKey(TnxBaseTransaction* aTrans, const std::uint8_t* aKey, std::int32_t aFieldCount, std::int32_t aPartialLen,
               std::int64_t aRefNr, TnxBaseIndexPath* aPath, TnxSearchKeyAction aAction,
               TnxBaseFilterEngine* aKeyFilter) override;
  bool NextKey(TnxBaseTransaction* aTrans, TnxBaseIndexPath* aPath, TnxBaseFilterEngine* aKeyFilter) override;
  std::int32_t NextKeysOnLeaf(TnxBaseTransaction* aTrans, TnxBaseIndexPath* aPath, TnxBaseIndexPath* const* aOut,
                              std::int32_t aMax) override;
  bool FindKeyAndFollowing(TnxBaseTransaction* aTrans, const std::uint8_t* aKey, std::int32_t aFieldCount,
                           std::int32_t aPartialLen, TnxBaseIndexPath* aPath, TnxSearchKeyAction aAction,
                           TnxBaseIndexPath* const* aOut, std::int32_t aMax, std::int32_t& aFollowing) override;
  bool PrevKey(TnxBaseTransaction* aTrans, TnxBaseIndexPath* aPath, TnxBaseFilterEngine* aKeyFilter) override;
  void GetKeyCount(TnxBaseTransaction* aTrans, std::uint32_t& aCount) override;
  void Iterate(TnxBaseTransaction* aTrans, TnxBaseIndexPath* aPath, TnxBaseFilterEngine* aKeyFilter,
               TnxBaseFilterEngine* aFilter, const TnxRangeInfo& aRangeStart, const TnxRangeInfo& aRangeEnd,
               void* aCookie, const TnxRecordIterator& aRecordIterator, const TnxKeyIterator& aKeyIterator,
               std::uint8_t* aRecordBuffer) override;
  void IterateBackward(TnxBaseTransaction* aTrans, TnxBaseIndexPath* aPath, TnxBaseFilterEngine* aKeyFilter,
                       TnxBaseFilterEngine* aFilter, const TnxRangeInfo& aRangeStart, const TnxRangeInfo& aRangeEnd,
                       void* aCookie, const TnxRecordIterator& aRecordIterator, const TnxKeyIterator& aKeyIterator,
                       std::uint8_t* aRecordBuffer) override;
  TnxErrorCode RecNoGet(TnxBaseTransaction* aTrans, TnxBaseIndexPath* aPath, bool aBackward, std::uint32_t& aRecNo,
                        TnxBaseFilterEngine* aKeyFilter, TnxBaseFilterEngine* aFilter, const TnxRangeInfo& aRangeStart,
                        const TnxRangeInfo& aRangeEnd) override;
  TnxErrorCode RecNoSet(TnxBaseTransaction* aTrans, std::uint32_t aRecNo, bool aBackward,
                        TnxBaseFilterEngine* aKeyFilter, TnxBaseFilterEngine* aFilter, const TnxRangeInfo& aRangeStart,
                        const TnxRangeInfo& aRangeEnd, TnxBaseIndexPath* aPath) override;
  void EstimateRecordCount(TnxBaseTransaction* aTrans, const TnxRangeInfo& aRangeStart, const TnxRangeInfo& aRangeEnd,
                           std::uint32_t& aCount, bool aBackward) override;
  // One descent to the range's first entry, then each leaf's entries of the range counted at once
  // (the leaf's last entry in the range: all from the first; else a binary search for the end).
  bool CountRange(TnxBaseTransaction* aTrans, const TnxRangeInfo& aRangeStart, const TnxRangeInfo& aRangeEnd,
                  std::int64_t& aCount) override;
  // Under one hold of the cache's lock for a run of keys, the leaf of the last look-up kept: a key
  // whose first equal entry lies inside that leaf (after its first entry) is found there without a
  // descent; one whose equal entries run on past its leaf is counted as CountRange counts.
  bool CountKeys(TnxBaseTransaction* aTrans, const std::uint8_t* aKeys, std::size_t aStride, std::size_t aCount,
                 std::int32_t aFieldCount, std::int64_t* aCounts) override;

  // Layout, fixed at construction.
  TnxBaseRecordEngine* RecordEngine() const { return ieRecordEngine; }
  std::uint16_t NodeKeyLength() const { return ieNodeKeyLength; }
  std::uint16_t MaxInternalNodeKeyCount() const { return ieMaxInternalNodeKeyCount; }
  std::uint16_t MaxLeafNodeKeyCount() const { return ieMaxLeafNodeKeyCount; }
  bool AddKeyRefsToKeys() const { return ieAddKeyRefsToKeys; }
  std::uint16_t SizeOfLeafNodeKeyPair() const { return ieSizeOfLeafNodeKeyPair; }
  std::uint16_t DescKeyLength() const { return ieDescKeyLength; }
  std::uint16_t SizeOfInternalNodeKeyPair() const { return ieSizeOfInternalNodeKeyPair; }
  std::uint32_t LeafKeyOffset(std::uint32_t aSlot) const { return ieLeafNodeKeyOffset[aSlot]; }
  std::uint32_t InternalKeyOffset(std::uint32_t aSlot) const { return ieInternalNodeKeyOffset[aSlot]; }
  std::uint32_t TreePointerOffset(std::uint32_t aSlot) const { return ieTreePointerOffset[aSlot]; }
  // The reference number of a leaf entry.
  std::int64_t LeafRefNr(const std::uint8_t* aNode, std::uint32_t aSlot) const;

  // Reads a node of this index (kind 1 or 2), checked; 15409 or 15424 otherwise. With aMarkDirty
  // its change counter grows.
  PnxBlock ReadNode(TnxBaseIndexHeaderAccess& aHeader, TnxBlockNumber aBlock, bool aMarkDirty,
                    TnxReleaseMethod& aRelease);
  // A new empty node of a kind, counted in the index's page count.
  PnxBlock NewNode(TnxBaseIndexHeaderAccess& aHeader, std::uint8_t aKind, TnxReleaseMethod& aRelease);
  [[noreturn]] void RaiseNotIndexBlock(TnxBlockNumber aBlock, const std::string& aWhy = std::string()) const;

 private:
  struct TSearch {
    const std::uint8_t* Key = nullptr;
    std::int64_t RefNr = 0;
    bool Exact = false;  // whole key, then reference number
    std::int32_t FieldCount = 0;
    std::int32_t PartialLen = 0;
    bool Upper = false;  // first entry greater than the key (else first not smaller)
  };
  struct TLevel {
    TnxBlockNumber Block;
    std::uint32_t Slot;  // the child pointer taken
  };
  // How a removal from a leaf left the way down to it: the same internal nodes and slots lead to
  // it (only separators may have changed); the leaf was merged into its left neighbour, which
  // the slot before leads to; or the internal nodes changed beyond that.
  enum class TRemoval { Kept, MergedLeft, Changed };
  // The way down to the leaf of the last change in a run of changes (TnxSharedIndexHeaders),
  // valid while the tree's shape has not changed since (ieShape): a run deleting keys in their
  // order finds the next key on the same leaf without a descent from the root. Kept by an
  // insertion, it also carries the separators that bound the leaf's keys, so that the next
  // insertion of a key between them (the next of an ascending run) goes to the leaf at once.
  class TKeptWay : public TnxSharedIndexHeaders::TIndexState {
   public:
    std::uint64_t Shape = 0;
    TnxBlockNumber Leaf = 0;
    std::vector<TLevel> Levels;
    bool Bounded = false;
    bool HasLow = false;   // Low, the nearest separator to the left, is below every key of the leaf
    bool HasHigh = false;  // High, the nearest one to the right, is not below any
    std::vector<std::uint8_t> Low, High;
    // The leaf itself as the transaction's copy, once a change of the run made it that copy: the
    // next change of the same leaf neither fetches it nor asks the cache for the copy again. Empty
    // or the copy of Leaf, and let go as soon as the shape is seen to have changed (a node freed
    // since may be made again under the same number).
    TnxKeptBlockForChange Copy;
    // The slot of the entry after the last removal in Leaf: a run deleting keys in their order
    // finds the next one there or beside it. Only where the search starts: any value gives the
    // same slot.
    std::uint32_t Slot = 0;
    // The header access of the run's last change, taken again by the next one (see InsertKey).
    std::unique_ptr<TnxBaseIndexHeaderAccess> Header;
    // Entries of Copy removed but still in its window, by slot, ascending (see DeleteKey): the
    // leaf's window closes over them once (SettleWay) instead of moving its tail at every
    // removal. Any other use of the leaf or of the tree settles them first; so does the end of
    // the way, whose owner is then the engine.
    std::vector<std::uint16_t> Pending;
    TnxStaticKeyBstarTreeIndexEngine* Owner;
    explicit TKeptWay(TnxStaticKeyBstarTreeIndexEngine* aOwner) : Owner(aOwner) {}
    ~TKeptWay() override;
  };

  // For a change in a run: the run's kept way for this index into aWay (empty outside a run or when
  // none was kept), and the header access to change with, the way's own while it still borrows the
  // run's header blocks, else a new one.
  std::unique_ptr<TnxBaseIndexHeaderAccess> TakeRunWay(TnxBaseTransaction* aTrans, TnxSharedIndexHeaders* aRun,
                                                       std::unique_ptr<TKeptWay>& aWay);
  // Closes the window of the way's leaf over its pending removals (none: nothing to do).
  void SettleWay(TKeptWay& aWay) noexcept;
  // Before a node of the tree is read: the removals a run of this thread and transaction left
  // pending in its kept leaf are settled, so that no reader sees them in the window.
  void SettleRunBeforeRead(TnxBaseTransaction* aTrans) {
    if (iePendingWays.load(std::memory_order_relaxed) != 0 && aTrans) SettleRun(aTrans);
  }
  void SettleRun(TnxBaseTransaction* aTrans);
  TSearch MakeSearch(const std::uint8_t* aKey, std::int64_t aRefNr, std::int32_t aFieldCount, std::int32_t aPartialLen,
                     bool aUpper) const;
  int CompareLeaf(const TSearch& aSearch, const std::uint8_t* aNode, std::uint32_t aSlot);
  int CompareSeparator(const TSearch& aSearch, const std::uint8_t* aNode, std::uint32_t aSlot);
  int CompareBound(const TSearch& aSearch, const std::uint8_t* aSeparator);
  // CompareBound that decides by the first field's value first, as SearchNode does.
  int CompareBoundByValue(const TSearch& aSearch, const std::uint8_t* aSeparator);
  // The first slot whose entry is not smaller (greater with Upper); in a leaf from the first used
  // slot to one past the last, in an internal node from 0 to the count.
  std::uint32_t SearchNode(const TSearch& aSearch, const std::uint8_t* aNode, bool& aEqual);
  // SearchNode of a leaf without Upper, starting at aNear and widening the steps away from it:
  // a key beside the one before costs two or three comparisons instead of a whole binary search.
  std::uint32_t SearchLeafNear(const TSearch& aSearch, const std::uint8_t* aLeaf, std::uint32_t aNear, bool& aEqual);
  // The comparison of aSearch's key with the entries of aLeaf that SearchLeafNear and
  // KeyLeavesLeaf make, as SearchNode compares them (the integer order first): a callable of a
  // slot giving -1, 0 or 1. Defined in the source before its callers.
  auto LeafEntryOrder(const TSearch& aSearch, const std::uint8_t* aLeaf);
  // Whether SearchLeafNear's answer on this leaf (without Upper) would fall at its first entry
  // with a leaf before it or past its last entry with a leaf after it, told by a comparison with
  // each end entry (as SearchLeafNear compares): a key that a descent takes to another leaf. A
  // hint's leaf that does not hold the key is left after two comparisons instead of a search
  // widening from the hint to the leaf's end (keys in random order miss nearly every hint).
  bool KeyLeavesLeaf(const TSearch& aSearch, const std::uint8_t* aLeaf);
  // SearchNode of a leaf with Upper, every entry before aFrom known not to be greater than the key:
  // steps that double from aFrom, then a binary search between the last two. The end of a run of
  // equal entries a few slots long costs a few comparisons instead of a search over the leaf.
  std::uint32_t SearchLeafUpperFrom(const TSearch& aSearch, const std::uint8_t* aLeaf, std::uint32_t aFrom);
  // SearchNode of a leaf without Upper that looks at the leaf's last and first entries first: the
  // next key of an ascending (or descending) run costs one comparison, any other two more than
  // the binary search.
  std::uint32_t SearchLeafEnds(const TSearch& aSearch, const std::uint8_t* aLeaf, bool& aEqual);
  // CountRange under the caller's hold of the transaction.
  void CountRangeIn(TnxBaseIndexHeaderAccess& aHeader, const TnxRangeInfo& aRangeStart, const TnxRangeInfo& aRangeEnd,
                    std::int64_t& aCount);
  // Descends from the root to the leaf for the search; with aLevels the internal nodes passed,
  // with aLeaf the leaf stays held there, with aBounds the separators nearest to the leaf's keys.
  TnxBlockNumber Descend(TnxBaseIndexHeaderAccess& aHeader, const TSearch& aSearch, std::vector<TLevel>* aLevels,
                         std::uint32_t& aSlot, bool& aEqual, TnxBlockHold* aLeaf = nullptr,
                         TKeptWay* aBounds = nullptr);
  // The leftmost or rightmost leaf.
  TnxBlockNumber EdgeLeaf(TnxBaseIndexHeaderAccess& aHeader, bool aRight);
  void SetPathOn(TnxBaseIndexPath* aPath, TnxBlockNumber aLeaf, const std::uint8_t* aNode, std::uint32_t aSlot,
                 TnxIndexPathPosition aPosition);
  bool PassesKeyFilter(TnxBaseFilterEngine* aKeyFilter, const std::uint8_t* aKey, bool& aStopHere);
  // One entry on along the leaves; with aHeldLeaf the caller has fetched and checked the path's leaf.
  bool Step(TnxBaseIndexHeaderAccess& aHeader, TnxBaseIndexPath* aPath, TnxBaseFilterEngine* aKeyFilter, bool aForward,
            TnxBlockHold* aHeldLeaf = nullptr);
  // Holds the leaf a path points into when it is still a leaf of this index (number in the file,
  // owner, signature, kind, index number, window); false (nothing held) otherwise.
  bool HoldPathLeaf(TnxBaseIndexHeaderAccess& aHeader, TnxBaseIndexPath* aPath, TnxBlockHold& aLeaf) {
    return HoldPathLeaf(aHeader.Transaction(), aHeader.ID(), aPath, aLeaf);
  }
  // The same for a caller without a header access: aID is the one the indices' header access gives.
  bool HoldPathLeaf(TnxBaseTransaction* aTrans, std::int32_t aID, TnxBaseIndexPath* aPath, TnxBlockHold& aLeaf);
  // The same for the leaf numbered aPage.
  bool HoldLeafNumbered(TnxBaseTransaction* aTrans, std::int32_t aID, TnxBlockNumber aPage, TnxBlockHold& aLeaf);
  // The leaf a path stands on, or else the one it stood on last before it was cleared, held where
  // it is unchanged since (change counter and LSN), with its number and the path's slot there:
  // the place a search in key order looks first. False (nothing held) otherwise.
  bool HoldKeptLeaf(TnxBaseTransaction* aTrans, std::int32_t aID, TnxBaseIndexPath* aPath, TnxBlockHold& aLeaf,
                    TnxBlockNumber& aNumber, std::int32_t& aSlot);
  // As HoldPathLeaf, for a path on a key or crack with a valid key whose leaf has not changed
  // since the path was set (change counter and LSN): such a path needs no revalidation.
  bool HoldUnchangedPathLeaf(TnxBaseIndexHeaderAccess& aHeader, TnxBaseIndexPath* aPath, TnxBlockHold& aLeaf) {
    return HoldUnchangedPathLeaf(aHeader.Transaction(), aHeader.ID(), aPath, aLeaf);
  }
  bool HoldUnchangedPathLeaf(TnxBaseTransaction* aTrans, std::int32_t aID, TnxBaseIndexPath* aPath,
                             TnxBlockHold& aLeaf);
  // The search of FindKey on a non-empty index.
  // With aOut, a search for a greater key hands the entries after the one found on its leaf, up to
  // aMax, as NextKeysOnLeaf would (their number in *aFollowing). aPathLeaf holds the leaf
  // aPathLeafNumber of a path a removal left or of the leaf a path last stood on, unchanged since:
  // it answers the search where the key falls between its first and last entries, looking from
  // aNearSlot (else it is let go and the search descends).
  bool Search(TnxBaseIndexHeaderAccess& aHeader, const std::uint8_t* aKey, std::int64_t aRefNr, TnxBaseIndexPath* aPath,
              TnxSearchKeyAction aAction, TnxBaseFilterEngine* aKeyFilter, TnxBaseIndexPath* const* aOut = nullptr,
              std::int32_t aMax = 0, std::int32_t* aFollowing = nullptr, TnxBlockHold* aPathLeaf = nullptr,
              TnxBlockNumber aPathLeafNumber = nxNoBlock, std::int32_t aNearSlot = 0);
  // FindKey, and FindKeyAndFollowing with aOut.
  bool FindKeyIn(TnxBaseTransaction* aTrans, const std::uint8_t* aKey, std::int32_t aFieldCount,
                 std::int32_t aPartialLen, std::int64_t aRefNr, TnxBaseIndexPath* aPath, TnxSearchKeyAction aAction,
                 TnxBaseFilterEngine* aKeyFilter, TnxBaseIndexPath* const* aOut, std::int32_t aMax,
                 std::int32_t* aFollowing);
  void Revalidate(TnxBaseIndexHeaderAccess& aHeader, TnxBaseIndexPath* aPath);
  // DeleteKey of the entry a path stands on, on the path's leaf unchanged since the path was set,
  // where the removal changes that leaf alone (neither its last entry nor below half); false
  // (nothing changed) where the general way must go.
  // InsertKey of an entry that follows the one a path stands on, on the path's leaf unchanged since
  // the path was set, where the leaf has room and a descent would reach that leaf; false (nothing
  // changed) where the general way must go. The path stands on the new entry after.
  bool InsertAtUnchangedPath(TnxBaseIndexHeaderAccess& aHeader, const std::uint8_t* aKey, TnxBaseIndexPath* aPath,
                             std::int64_t aRefNr);
  // InsertKey of an entry on the leaf a path was left on, known to be one of the tree's leaves
  // still though changed since (see TLeadLeaf), or with aChangedToo false only where unchanged
  // since: the key is searched for on the leaf from the path's slot (after it, or with aBefore
  // before it) and goes there where an entry of the leaf lies on each side of it (or it follows
  // the last entry of the tree's last leaf, or precedes the first of its first) and the leaf has
  // room; false (nothing changed) else. The path stands on the new entry after.
  bool InsertOnLiveLeaf(TnxBaseIndexHeaderAccess& aHeader, const std::uint8_t* aKey, TnxBaseIndexPath* aPath,
                        std::int64_t aRefNr, bool aChangedToo = true, bool aBefore = false);
  // The leaf aRead holds (read, checked, unchanged) as the transaction's copy into aChange, which
  // takes over the read's hold; 15409 where its window is no longer aFirst and aCount.
  void LeafForChange(TnxBaseIndexHeaderAccess& aHeader, TnxBlockNumber aLeaf, TnxBlockHold& aRead,
                     TnxBlockHold& aChange, std::uint32_t aFirst, std::uint32_t aCount);
  // A caller without a path removes a unique entry from the leaf of the engine's hint, unchanged
  // since and still of the tree's shape, where the entry is found there and the leaf changes
  // alone (as RemoveAtUnchangedPath); the hint then stands on the leaf as changed.
  bool RemoveNearHint(TnxBaseIndexHeaderAccess& aHeader, const std::uint8_t* aKey, std::int64_t aRefNr);
  // The removal's hint on an entry of a leaf (the slot taken into the leaf's entries) or on nothing.
  void SetHint(const TnxBaseTransaction* aTrans, TnxBlockNumber aLeaf, const std::uint8_t* aNode, std::uint32_t aSlot);
  void DropHint();
  bool RemoveAtUnchangedPath(TnxBaseIndexHeaderAccess& aHeader, const std::uint8_t* aKey, TnxBaseIndexPath* aPath,
                             std::int64_t aRefNr);
  // Insertion into a leaf's window; the leaf has room.
  void InsertIntoWindow(PnxBlock aNode, std::uint32_t& aSlot, const std::uint8_t* aKey, std::int64_t aRefNr);
  void WriteLeafEntry(PnxBlock aNode, std::uint32_t aSlot, const std::uint8_t* aKey, std::int64_t aRefNr);
  void MoveLeafSlots(PnxBlock aFrom, std::uint32_t aFromSlot, PnxBlock aTo, std::uint32_t aToSlot,
                     std::uint32_t aCount);
  // Refusal by the idNull rule: an equal key without a null field in the neighbourhood.
  bool NullOnlyViolation(TnxBaseIndexHeaderAccess& aHeader, const std::uint8_t* aNode, std::uint32_t aSlot,
                         const std::uint8_t* aKey);
  // With aAppend the split below added a leaf at the tree's right edge (an ascending run): a full
  // node on that edge keeps all but its last child instead of half of them.
  // A full leaf gives its first (aLeft) or last entries, the new one among them where it falls,
  // to that neighbour under the same parent when it has room for a share; false (nothing
  // changed) when it has none or is no such neighbour.
  bool ShareWithNeighbour(TnxBaseIndexHeaderAccess& aHeader, const TLevel& aParent, TnxBlockNumber aLeafNo,
                          PnxBlock aLeaf, std::uint32_t aSlot, const std::uint8_t* aKey, std::int64_t aRefNr,
                          TnxBaseIndexPath* aPath, bool aLeft);
  void InsertSeparator(TnxBaseIndexHeaderAccess& aHeader, std::vector<TLevel>& aLevels, TnxBlockNumber aLeft,
                       TnxBlockNumber aRight, std::vector<std::uint8_t> aSeparator, bool aAppend = false);
  // With aMergedInto the leaf that holds the remaining entries after a MergedLeft; with aHeld
  // the caller's hold of the leaf, which the removal takes over; with aCopy the leaf as the
  // transaction's copy that the caller's run keeps (neither fetched nor held here). With aKeep the
  // hold of the leaf's copy goes there when the leaf stays (Kept) and was not aCopy.
  // With aNext the slot the entry after the removed one stands in when the leaf stays (Kept).
  TRemoval RemoveFromLeaf(TnxBaseIndexHeaderAccess& aHeader, std::vector<TLevel>& aLevels, TnxBlockNumber aLeaf,
                          std::uint32_t aSlot, TnxBlockNumber* aMergedInto = nullptr, TnxBlockHold* aHeld = nullptr,
                          PnxBlock aCopy = nullptr, TnxBlockHold* aKeep = nullptr, std::uint32_t* aNext = nullptr);
  // Takes the entry of aSlot out of a leaf's window (its first slot and count included), moving
  // the shorter side; answers the slot the entry after it stands in now.
  std::uint32_t RemoveFromWindow(PnxBlock aLeaf, std::uint32_t aSlot);
  // Removes the entry of aSlot from the held leaf aLeaf (its window aFirst and aCount, read from
  // it), where that touches the leaf alone; lowers the key count and leaves aPath (if any) on the
  // crack where the entry was, before the entry that followed, as DeleteKey leaves it.
  // aAlso (if any) is left there as well.
  void RemoveOnLeafAlone(TnxBaseIndexHeaderAccess& aHeader, TnxBlockNumber aLeaf, TnxBlockHold& aHeld,
                         std::uint32_t aFirst, std::uint32_t aCount, std::uint32_t aSlot, TnxBaseIndexPath* aPath,
                         std::int64_t aRefNr, TnxBaseIndexPath* aAlso = nullptr);
  // ChangeKeyInPlace's removal of the old entry it found at aSlot of the held leaf aLeaf, where
  // that touches the leaf alone (aRemoved then set); always false, the change not being made.
  bool RemoveFoundEntry(TnxBaseTransaction* aTrans, std::unique_ptr<TnxBaseIndexHeaderAccess> aReadHeader,
                        TnxBlockNumber aLeaf, TnxBlockHold& aHeld, std::uint32_t aSlot, TnxBaseIndexPath* aPath,
                        std::int64_t aRefNr, bool& aRemoved, TnxBaseIndexPath* aHint, std::uint64_t aShape);
  // True when only the node itself changed (no rebalancing above it, no new root).
  bool RemoveFromInternal(TnxBaseIndexHeaderAccess& aHeader, std::vector<TLevel>& aLevels, TnxBlockNumber aNode,
                          std::uint32_t aSeparator);
  // The tree's shape changes: a node is made or freed, or an internal node is changed.
  void ShapeChanged() { ieShape.fetch_add(1, std::memory_order_relaxed); }
  void FreeNode(TnxBaseIndexHeaderAccess& aHeader, PnxBlock aNode);
  void RewriteLeaf(PnxBlock aNode, const std::uint8_t* aEntries, std::uint32_t aFrom, std::uint32_t aCount);
  void CheckRecordEngine(const char* aWhat) const;
  bool InRangeEnd(const std::uint8_t* aKey, const TnxRangeInfo& aEnd, bool aBackward);
  void DoIterate(TnxBaseTransaction* aTrans, TnxBaseIndexPath* aPath, TnxBaseFilterEngine* aKeyFilter,
                 TnxBaseFilterEngine* aFilter, const TnxRangeInfo& aRangeStart, const TnxRangeInfo& aRangeEnd,
                 void* aCookie, const TnxRecordIterator& aRecordIterator, const TnxKeyIterator& aKeyIterator,
                 std::uint8_t* aRecordBuffer, bool aBackward);
  // Positions a path on the first entry of a range (the last with aBackward); false when the range is empty.
  bool RangeFirst(TnxBaseIndexHeaderAccess& aHeader, TnxBaseIndexPath* aPath, const TnxRangeInfo& aRangeStart,
                  const TnxRangeInfo& aRangeEnd, bool aBackward);
  bool PassesRecordFilter(TnxBaseTransaction* aTrans, TnxBaseFilterEngine* aFilter, std::int64_t aRefNr);

  TnxBaseRecordEngine* ieRecordEngine;
  std::uint16_t ieNodeKeyLength = 0;
  std::uint16_t ieMaxInternalNodeKeyCount = 0;
  std::uint16_t ieMaxLeafNodeKeyCount = 0;
  bool ieAddKeyRefsToKeys = false;
  std::uint16_t ieSizeOfLeafNodeKeyPair = 0;
  std::uint16_t ieDescKeyLength = 0;
  std::uint16_t ieSizeOfInternalNodeKeyPair = 0;
  TnxDynWord32Array ieInternalNodeKeyOffset;
  TnxDynWord32Array ieInternalNodeKeyRefOffset;
  TnxDynWord32Array ieTreePointerOffset;
  TnxDynWord32Array ieLeafNodeKeyOffset;
  TnxDynWord32Array ieLeafNodeKeyRefOffset;
  std::vector<std::uint8_t> ieTempInsertKey;
  TnxBlockNumber ieTempInsertBlock = 0;
  std::vector<TLevel> ieInsertLevels;
  std::vector<TLevel> ieDeleteLevels;
  // The scratch areas of ShareWithNeighbour: a full leaf's entries with the new one, and the
  // neighbour's entries after the share.
  std::vector<std::uint8_t> ieShareLeaf;
  std::vector<std::uint8_t> ieShareJoined;
  // The key of the entry a deletion removes (the path is left on its crack).
  std::vector<std::uint8_t> ieRemovedKey;
  // The entries this engine added last for callers without a path of its own (the table's other
  // indices when a cursor adds a record), each with the tree's shape then: a key that falls
  // inside the leaf of one of them goes there without a descent. Several places, as rows that
  // take turns between a few ranges of an index (two levels' objects) each follow (or precede)
  // the last key of their own range: an insertion tries the leaves of the hints nearest its key
  // on either side (PickInsertHint), each taken only as InsertOnLiveLeaf takes a leaf. A hint
  // stands while the tree's shape is the one it was left at (no node made or freed since), for
  // the transaction it was left in with no level of it rolled back since (HintStands): a rolled
  // back level gives back blocks whose entries the hint no longer knows. A removal without a path
  // keeps its own place in the first slot (ieHints[0]). Taken only when the lock is free; a
  // thread that finds it held goes the general way.
  struct THint {
    std::unique_ptr<TnxBaseIndexPath> Path;
    std::uint64_t Shape = 0;
    const TnxBaseTransaction* Trans = nullptr;
    std::uint64_t Rollbacks = 0;
    // When the slot was last set (ieHintTick), to give the one used longer ago.
    std::uint64_t Used = 0;
  };
  static constexpr std::size_t HintSlots = 4;
  std::mutex ieHintLock;
  THint ieHints[HintSlots];
  std::uint64_t ieHintTick = 0;
  // Insertions in a row whose hints took no key (none near it, or none of their leaves holding
  // it): past nxHintMissesToRest of them the hints are asked only at every nxHintRestProbe-th
  // insertion, the others going the general way as when the hints' lock is held elsewhere. Keys
  // in random order miss nearly every hint, and picking the nearest and trying their leaves cost
  // about a third of such an insertion; a key a hint takes again ends the rest. Relaxed: a count that
  // two threads race on only moves the rest by an insertion.
  static constexpr std::uint32_t nxHintMissesToRest = 64;
  static constexpr std::uint32_t nxHintRestProbe = 16;
  std::atomic<std::uint32_t> ieHintMisses{0};
  std::atomic<std::uint32_t> ieHintRestCount{0};
  // A few insertions in a row missed the hints: a hint's leaf is then compared at its ends
  // before it is searched (KeyLeavesLeaf). While the hints take their keys the comparisons only
  // add to a search that ends beside the hint's slot.
  static constexpr std::uint32_t nxHintMissesToCheckEnds = 4;
  bool HintsMissing() const { return ieHintMisses.load(std::memory_order_relaxed) >= nxHintMissesToCheckEnds; }
  // Whether this insertion asks the hints (see ieHintMisses).
  bool HintsWorthAsking() {
    if (ieHintMisses.load(std::memory_order_relaxed) < nxHintMissesToRest) return true;
    const std::uint32_t k = ieHintRestCount.load(std::memory_order_relaxed) + 1;
    ieHintRestCount.store(k, std::memory_order_relaxed);
    return k % nxHintRestProbe == 0;
  }
  // Whether a hint stands for aTrans now (see THint).
  bool HintStands(const THint& aHint, const TnxBaseTransaction* aTrans) const;
  // A hint just left on an entry for aTrans.
  void StampHint(THint& aHint, const TnxBaseTransaction* aTrans);
  // Under ieHintLock: of the hints that stand, the one whose entry lies just below aSearch's key
  // (aNear[0]) and just above it (aNear[1]), each null where none; answers the slot the general
  // way leaves its entry in, one that stands on nothing first, else the one used longer ago.
  // Each slot has its path after the call.
  THint* PickInsertHint(const TnxBaseTransaction* aTrans, const TSearch& aSearch, THint* aNear[2]);
  // A search's first entry not below its key (above it with Upper) found on the leaf of one of
  // the hints nearest the key, taken as InsertOnLiveLeaf takes a leaf, where it lies strictly
  // inside that leaf (or beyond the tree's first or last entry): its leaf held in aHold, the slot
  // and whether it equals the key, as Descend answers them. False (nothing held) else.
  bool SearchOnHintLeaf(TnxBaseIndexHeaderAccess& aHeader, const TSearch& aSearch, TnxBlockNumber& aLeaf,
                        TnxBlockHold& aHold, std::uint32_t& aSlot, bool& aEqual);
  static inline std::atomic<std::uint64_t> ieHintSearchCount{0};
  // The comparison of aSearch with the entry a path stands on, as CompareLeaf compares.
  int CompareWithPath(const TSearch& aSearch, const TnxBaseIndexPath& aPath);
  static inline std::atomic<std::uint64_t> ieHintInsertCount{0};
  static inline std::atomic<bool> ieInsertHints{true};
  // Beside the hint, the entries added last for callers without a path, one for each of some
  // values of the key's first field (by a hash of its bytes): a fill giving rows one of a few
  // names in the order of the rows adds each key after the last one of its name, on a leaf that
  // only this engine's insertions changed since. Such a leaf is taken while it was not freed
  // since (LeadLeafStands; a split elsewhere leaves it one of the tree's leaves, holding its
  // keys), for a key that goes strictly between two of its entries, as InsertAtUnchangedPath
  // takes a path. Held under ieLeadLock (taken when free, as the hint); made on first use.
  // A leaf that changed since (the keys of other values on it, a neighbour's split) is still one
  // of the tree's where the fetch finds a leaf of this index (a freed block is marked so by its
  // signature or owner), written last by the transaction of the slot's LSN as the same node (the
  // change counter's upper half, drawn anew for every node made) and not freed since
  // (LeadLeafStands): InsertOnLiveLeaf then searches it, and takes the key only with an entry of
  // the leaf on each side. Only at the outermost level of a transaction: a rollback gives back
  // the blocks of a consistent state (a whole one with an older LSN).
  struct TLeadLeaf {
    std::unique_ptr<TnxBaseIndexPath> Path;
    std::uint64_t Freed = 0;
    // When the slot was last picked (ieLeadTick), to give the one used longer ago to a new value.
    std::uint64_t Used = 0;
  };
  std::uint64_t ieLeadTick = 0;
  static constexpr std::size_t LeadLeafSlots = 512;
  std::mutex ieLeadLock;
  std::unique_ptr<TLeadLeaf[]> ieLeadLeaves;
  // The first key field's bytes in a key: offset and length, length 0 where they tell nothing
  // apart (a unique key of one field, no composite key), -1 until looked up.
  std::int32_t ieLeadOffset = 0, ieLeadLength = -1;
  // Nodes freed so far, and the numbers of the last FreedRingSize of them (the n-th freed at
  // n % FreedRingSize), written under ieFreedLock. A freed block keeps its entries (the file
  // marks it freed by its signature or owner), and one made a node of this index again is told
  // from the node it was only by its change counter's upper half, of 16 random bits: a slot's
  // leaf is taken only while its number is not among those freed since the slot was left, which
  // is exact where every node freed is counted. Freeing every node (DeleteAllKeys) moves the
  // count past the ring, which no slot left before survives.
  static constexpr std::uint64_t FreedRingSize = 64;
  std::mutex ieFreedLock;
  std::atomic<std::uint64_t> ieFreedNodes{0};
  TnxBlockNumber ieFreedRing[FreedRingSize] = {};
  // The block aNode was freed (see ieFreedNodes).
  void NoteFreedNode(TnxBlockNumber aNode);
  // True when the leaf aLeaf of a slot left at freed count aFreed was not freed since.
  bool LeadLeafStands(TnxBlockNumber aLeaf, std::uint64_t aFreed);
  static inline std::atomic<std::uint64_t> ieLeadLeafInsertCount{0};
  static inline std::atomic<std::uint64_t> ieLiveLeafInsertCount{0};
  // The slot of the key's first field value, or null where keys have no such lead.
  TLeadLeaf* LeadLeafFor(const std::uint8_t* aKey);
  // The leaf where ChangeKeyInPlace found the old entry of its last change, and the tree's shape
  // then (the other hint follows the new entries): a fill that gives rows their first values
  // (empty names, each row's key leaving the head of the index) finds the next old entry on the
  // same leaf, unchanged since, without a descent. Taken as the other hint is.
  std::mutex ieOldKeyHintLock;
  std::unique_ptr<TnxBaseIndexPath> ieOldKeyHintPath;
  std::uint64_t ieOldKeyHintShape = 0;
  static inline std::atomic<std::uint64_t> ieOldKeyByHintCount{0};
  // Counts the changes of the tree's shape (see ShapeChanged); each engine starts at its own
  // multiple of 2^32, so that a kept way never matches an engine made later at the same address.
  std::atomic<std::uint64_t> ieShape;
  // Kept ways (of any thread) with pending removals: while none, a read settles nothing.
  std::atomic<std::uint32_t> iePendingWays{0};
  static inline std::atomic<bool> ieNearSearches{true};
  static inline std::atomic<std::uint64_t> ieNearSearchCount{0};
  static inline std::atomic<std::uint64_t> ieInPlaceKeyChangeCount{0};
  static inline std::atomic<std::uint64_t> ieOldEntryRemovedOnLeafCount{0};
  std::vector<std::uint8_t> ieRecordBuffer;
  // Where the first key field is a plain integer of a plain composite key (so that its order is
  // the order of its value, turned for a descending field), or the key is a reference number:
  // its place and width, whether it is signed, whether the key starts with null marks, and the
  // direction. Searches compare that value first and call the key engine only where the values
  // are equal or one is null.
  std::uint8_t ieIntOrderBytes = 0;  // 0: no such field
  std::uint16_t ieIntOrderOffset = 0;
  bool ieIntOrderSigned = false;
  bool ieIntOrderMarksNulls = false;
  bool ieIntOrderAscend = true;
  // The value is the whole key: the key engine orders two keys of equal values as equal.
  bool ieIntOrderWholeKey = false;
  // The first key field's value as an unsigned number of the same (ascending) order; the caller
  // has seen that the field is not null.
  std::uint64_t IntOrderValue(const std::uint8_t* aKey) const {
    const std::uint8_t* p = aKey + ieIntOrderOffset;
    std::uint64_t v = 0;
    // The common widths in one load each: a search compares this value at every step, and the
    // loop over the bytes took half of a search of the record-number index.
    if constexpr (std::endian::native == std::endian::little) {
      switch (ieIntOrderBytes) {
        case 8: std::memcpy(&v, p, 8); break;
        case 4: {
          std::uint32_t w;
          std::memcpy(&w, p, 4);
          v = w;
          break;
        }
        case 2: {
          std::uint16_t w;
          std::memcpy(&w, p, 2);
          v = w;
          break;
        }
        default:
          for (std::uint32_t i = ieIntOrderBytes; i-- > 0;) v = (v << 8) | p[i];
      }
    } else {
      for (std::uint32_t i = ieIntOrderBytes; i-- > 0;) v = (v << 8) | p[i];
    }
    if (ieIntOrderSigned) v ^= std::uint64_t(1) << (8 * ieIntOrderBytes - 1);
    return v;
  }
  bool IntOrderNull(const std::uint8_t* aKey) const { return ieIntOrderMarksNulls && (aKey[0] & 1); }
  // The leading key fields of a plain composite key that are plain integers (the first of them is
  // the one above), each with its place, width, sign and direction; a key of several such fields
  // (a join's look-up on all of them) is compared by their values, field after field, and goes to
  // the key engine only where a field is null or the key has other fields to compare.
  struct TIntOrderPart {
    std::uint16_t Offset = 0;
    std::uint8_t Bytes = 0;
    bool Signed = false;
    bool Ascend = true;
  };
  std::vector<TIntOrderPart> ieIntOrderParts;
  std::int32_t ieKeyFieldCount = 0;
  static std::uint64_t IntPartValue(const TIntOrderPart& aPart, const std::uint8_t* aKey) {
    const std::uint8_t* p = aKey + aPart.Offset;
    std::uint64_t v = 0;
    if constexpr (std::endian::native == std::endian::little) {
      if (aPart.Bytes == 4) {
        std::uint32_t w;
        std::memcpy(&w, p, 4);
        v = w;
      } else if (aPart.Bytes == 8) {
        std::memcpy(&v, p, 8);
      } else {
        for (std::uint32_t i = aPart.Bytes; i-- > 0;) v = (v << 8) | p[i];
      }
    } else {
      for (std::uint32_t i = aPart.Bytes; i-- > 0;) v = (v << 8) | p[i];
    }
    if (aPart.Signed) v ^= std::uint64_t(1) << (8 * aPart.Bytes - 1);
    return v;
  }
  // The searched key's leading integer fields, read once for a node's binary search: their values,
  // how many of them (at most the eight whose null marks share the key's first byte), the null
  // marks of those fields, and whether they are all the fields the search compares.
  struct TIntKey {
    std::uint64_t Values[8];
    std::size_t Count = 0;
    std::uint8_t NullMarks = 0;
    bool Whole = false;
  };
  // False where the key has a null among those fields or has none of them.
  bool ReadIntKey(const TSearch& aSearch, TIntKey& aKey) const;
  // Whether a search compares the leading integer fields of a key of several of them each by its
  // value (ReadIntKey), as SearchNode does.
  bool SearchesIntParts(const TSearch& aSearch) const {
    return aSearch.PartialLen == 0 && ieIntOrderParts.size() > 1 && !ieIntOrderWholeKey &&
           (aSearch.FieldCount == 0 || aSearch.FieldCount > 1);
  }
  // The key against a leaf's entry as CompareLeaf compares them, the integer fields of aInts (as
  // ReadIntKey read them, or null) by their values first: where they are all the search compares
  // and are equal, the key engine would find the keys equal, so only the reference numbers are
  // left to compare for an exact search.
  int CompareLeafByInts(const TSearch& aSearch, const TIntKey* aInts, const std::uint8_t* aNode, std::uint32_t aSlot);
  // -1 or 1 where a leading integer field decides between the searched key and the entry, 0
  // where those fields are all the search compares and are equal, 2 where the key engine decides.
  int CompareIntParts(const TIntKey& aKey, const std::uint8_t* aEntry) const {
    if ((aEntry[0] & aKey.NullMarks) != 0) return 2;
    for (std::size_t i = 0; i < aKey.Count; ++i) {
      const TIntOrderPart& part = ieIntOrderParts[i];
      const std::uint64_t v = IntPartValue(part, aEntry);
      if (v != aKey.Values[i]) return (aKey.Values[i] < v) == part.Ascend ? -1 : 1;
    }
    return aKey.Whole ? 0 : 2;
  }
};

}  // namespace korvi
