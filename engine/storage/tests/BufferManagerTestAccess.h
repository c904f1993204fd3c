#pragma once
// The storage tests' narrow view of the cache's internals: the few fields the tests of the cache,
// its snapshots and its transactions look at (or arrange) directly. Nothing outside the tests
// uses it; the engines go through the operations of the classes.

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/storage/nxsrBufferManager.h"

namespace korvi {

struct TnxBufferManagerTestAccess {
  // A file object whose name has been lost (open must refuse it).
  static void ClearFileName(TnxBaseFile& aFile) { aFile.fiName.clear(); }
  // The containers of the file's block index (nil when the index is freed).
  static TnxBlockContainer* BlockIndex(const TnxBaseFile& aFile) { return aFile.fiBlockContainerList; }
  // The first of the file's cached images (under the cache lock).
  static TnxReadOnlyBlock* FirstImage(const TnxBaseFile& aFile) { return aFile.fiBlockListHead; }
  // The snapshot identifiers that have looked at the file, a bit each.
  static const std::vector<std::uint8_t>& SnapShotFlags(const TnxBaseFile& aFile) { return aFile.fiSnapShotFlags; }
  static TnxFileSnapShotLink* FirstSnapShotLink(const TnxBaseFile& aFile) { return aFile.fiSnapShotLinkHead; }
  static TnxFileSnapShotLink* NextSnapShotLinkOfFile(const TnxFileSnapShotLink& aLink) { return aLink.fsslFileNext; }

  // Holds on the image's bytes.
  static std::int32_t HoldCount(const TnxReadOnlyBlock& aImage) { return aImage.robRefCount.load(); }
  static TnxReadOnlyBlock* NextImageOfFile(const TnxReadOnlyBlock& aImage) { return aImage.robFileNext; }
  static TnxReadOnlyBlock* FirstImageOfTransaction(const TnxBaseTransaction& aTrans) {
    return aTrans.btTransBlockListHead;
  }
  static TnxReadOnlyBlock* NextImageOfTransaction(const TnxReadOnlyBlock& aImage) { return aImage.robTransNext; }
  // The transaction's copies of an image, newest first.
  static TnxModifiedBlock* NewestCopy(const TnxReadOnlyBlock& aImage) { return aImage.robBlockListTail; }
  static TnxModifiedBlock* OlderCopy(const TnxModifiedBlock& aCopy) { return aCopy.mbPrev; }
  // The older images kept for snapshots, and how many snapshot links see one.
  static TnxBlockSnapShot* FirstOlderImage(const TnxReadOnlyBlock& aImage) { return aImage.robSnapShotBlockHead; }
  static std::int32_t LinkCount(const TnxBlockSnapShot& aOlder) { return aOlder.bssLinkRefCount; }
  // What the cache has counted of transactions.
  static std::uint64_t TransCommitCount(const TnxBufferManager& aBufMgr) { return aBufMgr.bmTransCommitCount; }
  static std::uint64_t TransNestedCommitCount(const TnxBufferManager& aBufMgr) {
    return aBufMgr.bmTransNestedCommitCount;
  }
  static std::uint64_t TransRollbackCount(const TnxBufferManager& aBufMgr) { return aBufMgr.bmTransRollbackCount; }
  static std::uint64_t TransNestedRollbackCount(const TnxBufferManager& aBufMgr) {
    return aBufMgr.bmTransNestedRollbackCount;
  }
  static std::uint64_t TransDeadlockCount(const TnxBufferManager& aBufMgr) { return aBufMgr.bmTransDeadlockCount; }
  static std::uint64_t TransCorruptedCount(const TnxBufferManager& aBufMgr) { return aBufMgr.bmTransCorruptedCount; }
  // The cache's lists of mapped blocks in their order (least recently used first, the list of
  // rarely used blocks before the other): for each image of aFile its number and the hits it
  // has counted.
  static std::vector<std::pair<TnxBlockNumber, std::uint32_t>> MappedUse(const TnxBufferManager& aBufMgr,
                                                                         const TnxBaseFile& aFile) {
    std::vector<std::pair<TnxBlockNumber, std::uint32_t>> r;
    for (int k : {blkRecent, blkFrequent})
      for (TnxBlockObject* o = aBufMgr.bmBlockListHead[cbsMapped][k][blpLive]; o; o = o->boBlockNext[cbsMapped])
        if (auto* b = dynamic_cast<TnxReadOnlyBlock*>(o); b && b->robFile == &aFile)
          r.emplace_back(b->robBlockNum, b->boBlockCacheHit[cbsMapped]);
    return r;
  }
  // Points an image's memory at another temporary storage (a storage given after the fact).
  static void SetTempStore(TnxCacheBlock& aBlock, TnxBaseTempStorage* aStore) { aBlock.cbTempStore = aStore; }
};

}  // namespace korvi
