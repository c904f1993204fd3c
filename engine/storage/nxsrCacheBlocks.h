#pragma once
// The objects the block cache keeps, and the memory behind them: the bytes of one image in memory
// or in temporary storage (TnxCacheBlock), the cached objects on the replacement lists (a file's
// committed image, a transaction's copy at one level, an older image kept for snapshots, scratch
// memory), the links that tie older images and files to the snapshot transactions that see them,
// the counted block memory of the process, and the constants of the replacement lists.
//
// Every field here is the buffer manager's (nxsrBufferManager.h) and is read and changed only
// under its lock; outside callers reach blocks through TnxBlockAccess and the manager's operations.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/nxllSync.h"
#include "engine/base/nxllTypes.h"
#include "engine/storage/nxsrBlocks.h"
#include "engine/storage/nxsrTemporaryStorageBase.h"

namespace korvi {

class TnxStoredReadAhead;

class TnxBufferManager;
class TnxBaseFile;
class TnxCacheBlock;
class TnxBlockObject;
class TnxReadOnlyBlock;
class TnxModifiedBlock;
class TnxBlockSnapShot;
class TnxBlockSnapShotLink;
class TnxBaseTransaction;
class TnxBaseTransactionLevel;
class TnxFlushList;
class TnxBlockAccess;
// The storage tests' narrow view of the cache's internals (defined by the tests only).
struct TnxBufferManagerTestAccess;

// ---- Memory of the cache -------------------------------------------------------------------------
// Plain process memory: block memory is counted, and a configured limit (a machine without more
// memory) makes an allocation fail with the engine's error 9473 instead of ending the process.

// aPresent false: memory of 1 MiB and more (its own mapping) comes without its pages made
// present, for a user that fills it from its start and makes its pages present ahead of its
// writes (nxMakeBlockMemoryPresent); smaller sizes ignore it.
PnxBlock nxAllocBlockMemory(std::uint32_t aBytes, bool aZero, bool aPresent = true);
// Makes the pages of the range present for writing in one call; their bytes stay as they are.
void nxMakeBlockMemoryPresent(void* aStart, std::size_t aBytes);
void nxFreeBlockMemory(PnxBlock aBlock, std::uint32_t aBytes);
// Bytes of block memory in use by every cache of the process.
std::int64_t nxBlockMemoryInUse();
// 0 = no limit.
void nxSetBlockMemoryLimit(std::int64_t aBytes);
// Freed block memory is kept for reuse while the caches' sizes leave room for it beside the
// memory in use (a table made anew fills what the one deleted before it freed); beyond that, and
// all of it when the machine runs short, it goes back to the system. The sum of every cache's
// size is kept here: a cache adds its own size and takes it away again (a change is a delta).
void nxAddBlockMemoryKeep(std::int64_t aBytes);
// Bytes of freed block memory of one block size kept with their pages.
std::int64_t nxBlockMemoryKept(std::uint32_t aBlockBytes);
// Gives back the freed block memory kept beyond the least every size keeps, and the freed
// mappings of 1 MiB and more kept for reuse (memory is short).
void nxTrimBlockMemory();
// The read-only block of zeros handed out for a block that has no bytes yet.
const std::uint8_t* nxSharedEmptyBlock();

// Objects of the cache are made through this, so that running out of memory is the engine's
// error 9473 and not the end of the process.
struct TnxCacheAllocated {
  static void* operator new(std::size_t aSize);
  static void operator delete(void* p) noexcept;
};

// Memory pressure: what must stay free to the process, and how often the figures are read.
constexpr std::uint64_t nxMemoryReserve = 32ull << 20;
constexpr std::uint64_t nxAddressSpaceReserve = 256ull << 20;
constexpr std::uint64_t nxMemoryCheckInterval = 100;  // ms
// At most this many bytes of committed images kept beside the transaction copies that took
// their memory (TnxModifiedBlock::KeptCommitted), over all transactions of a cache: beyond it a
// copy is committed as changed, as it always was.
constexpr std::uint64_t nxKeptCommittedMaxBytes = 64ull << 20;
// Committed images are kept only for the first this many copies of a transaction level: a
// transaction that puts a record back as it was changes a few blocks, and one that changes
// blocks by the thousand would pay fresh memory and a copy for every block it takes over,
// which taking the image's memory is there to spare.
constexpr std::uint32_t nxKeptCommittedMaxBlocksPerLevel = 64;

// ---- Replacement ------------------------------------------------------------------------------------

enum TnxCacheBlockState : std::uint8_t { cbsStored = 0, cbsAllocated = 1, cbsMapped = 2 };
enum TnxEvictResult : std::uint8_t { erNone, erThis, erMany };
enum TnxWasBulkLoaded : std::uint8_t { wblNo, wblYes, wblYesTrigger };

// The replacement lists: per tier a recent and a frequent list, each with its live images and a
// tracked history of images that left the tier. In the mapped tier the recent list is the
// probation of blocks read while the cache was full: they wait there in the order they came,
// and leave first, unless used again after a while; everything else is in the frequent list,
// least recently used first, blocks read while there was room and not used again since at its
// cold end. A scan through a file larger than the cache then cycles through the probation, and
// the blocks used before it stay.
constexpr int nxTierCount = 3;
enum TnxBlockListKind : std::uint8_t { blkRecent = 0, blkFrequent = 1 };
// The probation's share of the mapped tier: an eighth of a small cache up to nxProbationFloor
// pages (1 MiB), a thirty-second of a large one (nxProbationPages). Every page the probation
// holds is a page a table larger than the cache, read again and again, cannot keep: at 50 MiB
// an eighth left that read 3 941 blocks to read and decipher a pass, a thirty-second 3 341.
// And how many blocks must have come in after a block in probation before a use of it counts
// as a use again (at most; a quarter of the probation's blocks of its size in a small cache): a
// scan reads each block many times in a row.
constexpr std::uint32_t nxProbationShare = 32;
constexpr std::uint32_t nxProbationSmallShare = 8;
constexpr std::uint32_t nxProbationFloor = 256;
constexpr std::uint32_t nxProbationAge = 64;
// The probation's pages in a mapped tier of aPages pages.
constexpr std::uint32_t nxProbationPages(std::uint32_t aPages) {
  const std::uint32_t small = aPages / nxProbationSmallShare;
  const std::uint32_t floor = small < nxProbationFloor ? small : nxProbationFloor;
  const std::uint32_t share = aPages / nxProbationShare;
  return share > floor ? share : floor;
}
enum TnxBlockListPart : std::uint8_t { blpTracked = 0, blpLive = 1 };

// ---- Cache blocks -------------------------------------------------------------------------------------

// The bytes of one image: in memory (mapped) or pushed out to temporary storage (stored).
class TnxCacheBlock : public TnxCacheAllocated {
public:
  // New memory of the size (zeroed when asked), its pages made present unless aPresent is false
  // (nxAllocBlockMemory).
  TnxCacheBlock(TnxBaseTempStorage* aTempStore, TnxBlockSizeAll aSize, TnxBlockObject* aOwner, bool aZero,
                bool aPresent = true);
  // A copy of another cache block's bytes, from wherever they are.
  TnxCacheBlock(TnxCacheBlock& aSource, TnxBlockObject* aOwner);
  ~TnxCacheBlock();
  TnxCacheBlock(const TnxCacheBlock&) = delete;
  TnxCacheBlock& operator=(const TnxCacheBlock&) = delete;

  TnxCacheBlockState State() const { return cbState; }
  void SetState(TnxCacheBlockState aState);
  // The bytes; brings them back from temporary storage when stored.
  PnxBlock Block();
  TnxBlockSizeAll Size() const { return cbSize; }
  std::uint32_t SizeBytes() const { return nxBlockSizeAllBytes(cbSize); }
  // Whether the storage can take the bytes now.
  bool CanStore() const;

  // The bytes as they lie in memory, without bringing stored bytes back (nil while stored).
  PnxBlock MappedBytes() const { return cbBlock; }

private:
  friend class TnxBlockObject;
  friend class TnxModifiedBlock;
  friend class TnxBufferManager;
  friend struct TnxBufferManagerTestAccess;
  TnxBaseTempStorage* cbTempStore;
  TnxBlockSizeAll cbSize;
  TnxBlockObject* cbOwner;
  TnxCacheBlockState cbState = cbsMapped;
  TnxBlockTmpNum cbTempNum = nxNoTempNum;
  PnxBlock cbBlock = nullptr;
};

// ---- Cached objects -----------------------------------------------------------------------------------

class TnxBlockObject : public TnxObject, public TnxCacheAllocated {
  KORVI_NX_CLASS(TnxBlockObject, TnxObject)
public:
  TnxBlockObject(TnxBufferManager* aBufferManager, TnxBlockSizeAll aSize);
  ~TnxBlockObject() override;
  TnxBlockObject(const TnxBlockObject&) = delete;
  TnxBlockObject& operator=(const TnxBlockObject&) = delete;

  // Checks the bytes before they leave memory; nothing in the base.
  virtual void Validate(PnxBlock aBlock) {}
  virtual TnxEvictResult CheckedEvict(bool aForce) = 0;
  virtual void CacheBlockNeeded() {}
  TnxCacheBlock* CacheBlock() const { return boCacheBlock.get(); }
  // Gives the object new memory (mapped; aPresent as for TnxCacheBlock) and does the list
  // bookkeeping.
  void NewCacheBlock(bool aZero, bool aPresent = true);
  // Frees the memory and takes the object out of the live lists.
  void FreeCacheBlock();
  // The cache block's own eviction: to temporary storage when it has room.
  bool EvictCacheBlock(bool aForce);
  // Takes over another object's memory (a copy that commits, an image that keeps its older
  // bytes): no eviction is counted, the pages move from one object to the other.
  void TakeCacheBlockFrom(TnxBlockObject* aOther);


protected:
  // The images, copies and snapshots of the cache and the cache's replacement lists keep these.
  TnxBufferManager* boBufferManager;
  std::unique_ptr<TnxCacheBlock> boCacheBlock;
  TnxBlockObject* boBlockNext[nxTierCount] = {};
  TnxBlockObject* boBlockPrev[nxTierCount] = {};
  std::uint8_t boBlockTracked = 0;  // bit per tier
  bool boBlockTrackedFreq[nxTierCount] = {};
  TnxCacheBlockState boBlockState = cbsStored;
  bool boBlockFreqUse = false;
  bool boInLiveList = false;
  TnxWasBulkLoaded boWasBulkLoaded = wblNo;
  // A block read from its file may wait in the probation (clean images of stored files only:
  // new blocks, copies, older images and scratch blocks keep the plain order of use).
  bool boMayWait = false;
  // Read from its file and not used again since (in the probation, or at the cold end of the
  // frequent list); the cache's count of arrivals when it came in.
  bool boWaiting = false;
  std::uint32_t boWaitingSince = 0;
  // The cache's count of arrivals at the block's last use (mapped tier).
  std::uint32_t boLastUse = 0;
  TnxBlockSizeAll boBlockSize;
  std::uint32_t boBlockCacheHit[nxTierCount] = {};
  std::uint32_t boBlockCacheEvict[nxTierCount] = {};

private:
  friend class TnxBufferManager;
  friend class TnxCacheBlock;
  friend struct TnxBufferManagerTestAccess;
};

// The committed image of one block of one file.
class TnxReadOnlyBlock : public TnxBlockObject {
  KORVI_NX_CLASS(TnxReadOnlyBlock, TnxBlockObject)
public:
  TnxReadOnlyBlock(TnxBufferManager* aBufferManager, TnxBaseFile* aFile, TnxBlockNumber aBlockNum, bool aNew);
  ~TnxReadOnlyBlock() override;

  void Validate(PnxBlock aBlock) override;
  TnxEvictResult CheckedEvict(bool aForce) override;
  void CacheBlockNeeded() override;

  // Hands out bytes for aTrans (its newest copy, a snapshot's older image, or the committed bytes);
  // adds a hold and sets the release method. Under the cache lock.
  PnxBlock Block(TnxBaseTransaction* aTrans, bool aMarkDirty, TnxReleaseMethod& aReleaseMethod);
  // The same bytes without a hold: valid only while the caller keeps the cache lock and fetches
  // nothing else (a read run's peek).
  PnxBlock Bytes(TnxBaseTransaction* aTrans, bool aMarkDirty);
  // The committed bytes, loaded when needed (no hold).
  PnxBlock CommittedBytes();
  // The committed bytes as the file holds them (coded, for a coded file), read into aOut
  // (aBytes, the block's whole size) when the file is known to hold them and that is the
  // cheaper way: a coded file, or bytes the cache no longer has. False, and aOut untouched,
  // otherwise (the bytes only in the cache, a new block, a memory table). Under the cache lock,
  // which it lets go while it reads. With aAhead the read goes through that reader (its run
  // read ahead, see TnxStoredReadAhead).
  bool ReadCommittedAsStored(void* aOut, std::uint32_t aBytes, TnxStoredReadAhead* aAhead = nullptr);
  // aCallerHeld: the bytes of this image a hold of the caller's gives (nil if none); that one
  // hold does not keep the first copy from taking the image's memory (CanLendBytes).
  void MakeDirty(TnxBaseTransaction* aTrans, PnxBlock aCallerHeld = nullptr);
  // A block aTrans made dirty many blocks ago is offered to be coded ahead of the commit
  // (TnxPrecodedBlocks): called as aTrans makes a block dirty for the first time.
  static void OfferQuietBlock(TnxBaseTransaction* aTrans);
  bool Commit(bool aForce, bool aIsWTCommit);
  void Rollback();
  void RollbackTransLevel(TnxBaseTransactionLevel* aLevel);
  void RollbackUnwritten();
  // At a commit, before anything is journaled or written: when the transaction's only copy ends
  // with the committed bytes (the LSN of the change aside), the copy goes and the image stays as
  // it is, so the commit neither journals, codes nor writes a block that did not change. True
  // when the copy went.
  bool DropIfUnchanged();
  // Waits (letting the cache lock go) while another thread loads the bytes.
  void WaitForLoad();

  TnxBlockNumber BlockNumber() const { return robBlockNum; }
  std::uint32_t BlockSize() const;
  bool Dirty() const { return robBlockListTail != nullptr; }
  TnxBaseFile* FileObject() const { return robFile; }
  TnxLSN LSN();
  bool New() const { return robNew; }
  bool Referenced() const { return robRefCount.load() > 0; }
  // True when the image's bytes may go to the first transaction copy instead of being copied;
  // aCallerHeld as for MakeDirty (the caller's own hold on these bytes is not counted).
  bool CanLendBytes(PnxBlock aCallerHeld = nullptr) const;

  // The cookie the encryption engine keeps with the block's coded bytes.
  std::vector<std::uint8_t>& EncryptionCookie() { return robEncryptionCookie; }
  // Queued for writing and not yet on disk (the file's write queue sets and clears it under the
  // cache lock).
  bool Unwritten() const { return robUnwritten; }
  void SetUnwritten(bool aValue) { robUnwritten = aValue; }
  // Made past the file's committed end and not yet written anywhere: no committed state of the
  // file, and no journal, holds this block, so until the header that counts it is committed its
  // bytes on disk matter to nobody (a group's flush may write it ahead of its journal). Cleared
  // the first time its bytes are taken for the disk, by whatever way (under the cache lock).
  bool PastCommittedEnd() const { return robPastEnd; }
  void ClearPastCommittedEnd() { robPastEnd = false; }
  // Holds the image while a flush copies its bytes out (no release method; Unpin ends it).
  void Pin() { robRefCount.fetch_add(1); }
  void Unpin() { robRefCount.fetch_sub(1); }

private:
  friend class TnxBufferManager;
  friend class TnxBaseFile;
  friend class TnxBlockObject;
  friend class TnxModifiedBlock;
  friend class TnxBlockSnapShot;
  friend class TnxBlockSnapShotLink;
  friend class TnxBaseTransaction;
  friend class TnxFlushList;
  friend class TnxBlockAccess;
  friend struct TnxBufferManagerTestAccess;
  TnxBaseFile* robFile;
  TnxReadOnlyBlock* robFileNext = nullptr;
  TnxReadOnlyBlock* robFilePrev = nullptr;
  TnxBlockNumber robBlockNum;
  std::atomic<std::int32_t> robRefCount{0};
  bool robNew;
  bool robUnwritten = false;
  bool robPastEnd = false;
  bool robInIndex = false;
  Ref<InxManualEvent> robLoading;
  std::int32_t robWaiting = 0;
  TnxReadOnlyBlock* robInUseNext = nullptr;
  TnxReadOnlyBlock* robInUsePrev = nullptr;
  TnxBaseTransaction* robTrans = nullptr;
  TnxReadOnlyBlock* robTransNext = nullptr;
  TnxReadOnlyBlock* robTransPrev = nullptr;
  TnxModifiedBlock* robBlockListTail = nullptr;
  std::vector<TnxBlockSnapShotLink*> robSnapShotLinks;
  TnxBlockSnapShotLink* robSnapShotLinkHead = nullptr;
  TnxBlockSnapShotLink* robSnapShotLinkTail = nullptr;
  std::uint32_t robSnapShotCounter = 0;
  TnxBlockSnapShot* robSnapShotBlockHead = nullptr;
  TnxBlockSnapShot* robSnapShotBlockTail = nullptr;
  std::vector<std::uint8_t> robEncryptionCookie;

private:
  friend class TnxReleaseMethod;
  void ReleaseHold();
};

// A transaction's private copy of a block at one nesting level.
class TnxModifiedBlock : public TnxBlockObject {
  KORVI_NX_CLASS(TnxModifiedBlock, TnxBlockObject)
public:
  // aCallerHeld as for TnxReadOnlyBlock::MakeDirty.
  TnxModifiedBlock(TnxReadOnlyBlock* aImage, TnxBaseTransactionLevel* aLevel, PnxBlock aCallerHeld = nullptr);
  ~TnxModifiedBlock() override;
  TnxEvictResult CheckedEvict(bool aForce) override;

  // The copy's bytes; a discarded copy answers the empty block, or fresh zeros when it is to be
  // changed.
  PnxBlock mbGetBlock(bool aMarkDirty);
  void Discard();
  void DecreaseTransLevel();
  void UnlinkFromLevel();
  void LinkToLevel(TnxBaseTransactionLevel* aLevel);
  // The committed bytes as they were when this first copy took the image's memory, kept (within
  // nxKeptCommittedMaxBytes, and not while memory is short) so that the commit can still tell
  // whether the block changed; null when the image kept its own bytes or none were kept.
  const std::uint8_t* KeptCommitted() const { return mbKeptCommitted; }


private:
  friend class TnxBufferManager;
  friend class TnxBlockObject;
  friend class TnxReadOnlyBlock;
  friend class TnxBaseTransaction;
  friend class TnxBaseTransactionLevel;
  friend struct TnxBufferManagerTestAccess;
  TnxReadOnlyBlock* mbReadOnlyBlock;
  TnxBaseTransactionLevel* mbTransLevel = nullptr;
  TnxModifiedBlock* mbTransLevelPrev = nullptr;
  TnxModifiedBlock* mbTransLevelNext = nullptr;
  TnxModifiedBlock* mbPrev = nullptr;
  bool mbDiscarded = false;
  PnxBlock mbKeptCommitted = nullptr;
  void KeepCommittedBytes();
};

// An older image of a block kept for snapshot transactions.
class TnxBlockSnapShot : public TnxBlockObject {
  KORVI_NX_CLASS(TnxBlockSnapShot, TnxBlockObject)
public:
  explicit TnxBlockSnapShot(TnxReadOnlyBlock* aImage);
  ~TnxBlockSnapShot() override;
  void Validate(PnxBlock aBlock) override;
  TnxEvictResult CheckedEvict(bool aForce) override;
  PnxBlock Bytes();


private:
  friend class TnxBufferManager;
  friend class TnxReadOnlyBlock;
  friend class TnxBlockSnapShotLink;
  friend class TnxBaseTransaction;
  friend struct TnxBufferManagerTestAccess;
  TnxReadOnlyBlock* bssReadOnlyBlock;
  TnxBlockSnapShot* bssBlockNext = nullptr;
  TnxBlockSnapShot* bssBlockPrev = nullptr;
  std::int32_t bssLinkRefCount = 0;
};

// Working memory managed by the cache like any image.
class TnxScratchBlock : public TnxBlockObject {
  KORVI_NX_CLASS(TnxScratchBlock, TnxBlockObject)
public:
  TnxScratchBlock(TnxBufferManager* aBufferManager, TnxBlockSizeAll aSize);
  TnxEvictResult CheckedEvict(bool aForce) override;

private:
  friend class TnxBufferManager;
  std::uint64_t sbID;
  std::int32_t sbRefCount = 0;
};

struct TnxScratchBlockHandle {
  TnxScratchBlock* sbhScratchBlock = nullptr;
  std::uint64_t sbhID = 0;
};

// One older image seen by one snapshot transaction.
class TnxBlockSnapShotLink : public TnxObject, public TnxCacheAllocated {
public:
  TnxBlockSnapShotLink(TnxBlockSnapShot* aSnapShot, TnxBaseTransaction* aTrans);
  ~TnxBlockSnapShotLink() override;

private:
  friend class TnxBufferManager;
  friend class TnxReadOnlyBlock;
  friend class TnxBlockSnapShot;
  friend class TnxBaseTransaction;
  TnxBlockSnapShot* bsslBlockSnapShot;
  TnxReadOnlyBlock* bsslBlock;
  TnxBaseTransaction* bsslTrans;
  TnxBlockSnapShotLink* bsslBlockNext = nullptr;
  TnxBlockSnapShotLink* bsslBlockPrev = nullptr;
  TnxBlockSnapShotLink* bsslTransNext = nullptr;
  TnxBlockSnapShotLink* bsslTransPrev = nullptr;
};

// A snapshot transaction has looked at a file: what the file held then is what it sees.
class TnxFileSnapShotLink : public TnxObject, public TnxCacheAllocated {
public:
  TnxFileSnapShotLink(TnxBaseFile* aFile, TnxBaseTransaction* aTrans);
  ~TnxFileSnapShotLink() override;

private:
  friend class TnxBufferManager;
  friend class TnxBaseFile;
  friend class TnxReadOnlyBlock;
  friend class TnxBaseTransaction;
  friend class TnxBlockAccess;
  friend struct TnxBufferManagerTestAccess;
  TnxBaseFile* fsslFile;
  TnxBaseTransaction* fsslTrans;
  std::uint32_t fsslFileCounter = 0;
  std::uint32_t fsslUsedBlocks = 0;
  TnxFileSnapShotLink* fsslFileNext = nullptr;
  TnxFileSnapShotLink* fsslFilePrev = nullptr;
  TnxFileSnapShotLink* fsslTransNext = nullptr;
  TnxFileSnapShotLink* fsslTransPrev = nullptr;
};

}  // namespace korvi
