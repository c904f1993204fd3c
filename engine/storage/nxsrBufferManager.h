#pragma once
// The block cache of an engine instance and everything that hangs on it: table files as the cache
// sees them, committed block images with their transaction copies and older snapshot images, the
// bounded and tiered memory behind them, transactions with nested levels and the commit that
// writes journal, table files and headers in a crash-safe order, and the bases of the file header
// formats and of the journal engines.
//
// Every structure of the cache is guarded by the buffer manager's one padlock, which is let go
// only while a block is read from disk and while a flush writes. The fields below are shared by
// the cache, the file classes, the header formats and the journal, which all work under that
// lock; outside callers use the operations.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/base/nxllComponent.h"
#include "engine/base/nxllException.h"
#include "engine/base/nxllList.h"
#include "engine/base/nxllSync.h"
#include "engine/base/nxllUtils.h"
#include "engine/base/nxsdDataDictionary.h"
#include "engine/mappers/nxsrEncryptionEngine.h"
#include "engine/storage/nxsrTemporaryStorageBase.h"
#include "engine/storage/nxsrTypes.h"
#include "rtl/StringList.h"

namespace korvi {

// File-level errors of the cache and the header formats, journal errors.
KORVI_NX_EXCEPTION(EnxBaseFileException, EnxServerOSException)
KORVI_NX_EXCEPTION(EnxBaseJournalEngineException, EnxServerException)
KORVI_NX_EXCEPTION(EnxFileHeaderAccessException, EnxServerException)

class TnxBufferManager;
class TnxBaseFile;
class TnxCacheBlock;
class TnxBlockObject;
class TnxReadOnlyBlock;
class TnxModifiedBlock;
class TnxBlockSnapShot;
class TnxScratchBlock;
class TnxBlockSnapShotLink;
class TnxFileSnapShotLink;
class TnxBaseTransaction;
class TnxBaseTransactionLevel;
class TnxFlushList;
class TnxBaseJournalEngine;
struct TnxCommitGroup;
struct TnxCommitGroupQueue;
class TnxBaseFileHeaderAccessFactory;
class TnxBaseFileHeaderAccess;
class TnxBlockAccess;
// The storage tests' narrow view of the cache's internals (defined by the tests only).
struct TnxBufferManagerTestAccess;

// ---- Blocks ---------------------------------------------------------------------------------------

using TnxBlockNumber = std::uint32_t;
using TnxLSN = std::int64_t;
using PnxBlock = std::uint8_t*;
constexpr TnxBlockNumber nxNoBlock = 0xFFFFFFFFu;
constexpr std::uint32_t nxMaxBlockSize = 65536;
// Memory pressure: what must stay free to the process, and how often the figures are read.
constexpr std::uint64_t nxMemoryReserve = 32ull << 20;
constexpr std::uint64_t nxAddressSpaceReserve = 256ull << 20;
constexpr std::uint64_t nxMemoryCheckInterval = 100;  // ms

// The common block header: signature, the block's own number, the LSN of its last change.
constexpr std::uint32_t nxbhSignature = 0;
constexpr std::uint32_t nxbhThisBlock = 4;
constexpr std::uint32_t nxbhLSN = 8;
constexpr std::uint32_t nxBlockCommonHeaderSize = 16;

// Little-endian fields of stored blocks.
inline std::uint16_t nxGetWord(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t nxGetCardinal(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
inline std::int64_t nxGetInt64(const std::uint8_t* p) {
  return static_cast<std::int64_t>(std::uint64_t(nxGetCardinal(p)) | (std::uint64_t(nxGetCardinal(p + 4)) << 32));
}
inline void nxPutWord(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void nxPutCardinal(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}
inline void nxPutInt64(std::uint8_t* p, std::int64_t v) {
  nxPutCardinal(p, static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
  nxPutCardinal(p + 4, static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) >> 32));
}
inline bool nxHasSignature(const std::uint8_t* aBlock, const char* aSignature) {
  return aBlock[0] == std::uint8_t(aSignature[0]) && aBlock[1] == std::uint8_t(aSignature[1]) &&
         aBlock[2] == std::uint8_t(aSignature[2]) && aBlock[3] == std::uint8_t(aSignature[3]);
}
inline void nxSetSignature(std::uint8_t* aBlock, const char* aSignature) {
  for (int i = 0; i < 4; ++i) aBlock[i] = static_cast<std::uint8_t>(aSignature[i]);
}
// The four signature bytes as text (for messages).
std::string nxSignatureText(const std::uint8_t* aBlock);

// Bytes and shift of a table file's block size code.
std::uint32_t nxBlockSizeShift(TnxBlockSizeAll aSize);
// Pages of 4 KiB per image of the size code.
std::uint32_t nxBlockSizePages(TnxBlockSizeAll aSize);

// ---- Memory of the cache -------------------------------------------------------------------------
// Plain process memory: block memory is counted, and a configured limit (a machine without more
// memory) makes an allocation fail with the engine's error 9473 instead of ending the process.

PnxBlock nxAllocBlockMemory(std::uint32_t aBytes, bool aZero);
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
// Gives back the freed block memory kept beyond the least every size keeps (memory is short).
void nxTrimBlockMemory();
// The read-only block of zeros handed out for a block that has no bytes yet.
const std::uint8_t* nxSharedEmptyBlock();

// Objects of the cache are made through this, so that running out of memory is the engine's
// error 9473 and not the end of the process.
struct TnxCacheAllocated {
  static void* operator new(std::size_t aSize);
  static void operator delete(void* p) noexcept;
};

// ---- Release methods ------------------------------------------------------------------------------

// Every operation that hands out block bytes hands out one of these too: calling it sets the
// caller's pointer to nil and gives back the hold on the image. The method forgets its image once
// called, so a second call of the same method does nothing.
class TnxReleaseMethod {
public:
  TnxReleaseMethod() = default;
  void operator()(PnxBlock& aBlock);
  explicit operator bool() const { return FBlock != nullptr; }

private:
  friend class TnxReadOnlyBlock;
  friend class TnxBufferManager;
  TnxReadOnlyBlock* FBlock = nullptr;
};

// Holds block bytes with their release method and releases them when it goes.
class TnxBlockHold {
public:
  TnxBlockHold() = default;
  ~TnxBlockHold() { Release(); }
  TnxBlockHold(const TnxBlockHold&) = delete;
  TnxBlockHold& operator=(const TnxBlockHold&) = delete;
  void Release() {
    if (Method) Method(Block);
    Block = nullptr;
  }
  PnxBlock Block = nullptr;
  TnxReleaseMethod Method;
};

// Collects holds and releases them all at once.
class TnxReleaseList {
public:
  ~TnxReleaseList() { Release(); }
  void Add(PnxBlock aBlock, const TnxReleaseMethod& aMethod) { rlItems.push_back({aBlock, aMethod}); }
  void Release();
  std::size_t Count() const { return rlItems.size(); }

private:
  struct TItem {
    PnxBlock Block;
    TnxReleaseMethod Method;
  };
  std::vector<TItem> rlItems;
};

// ---- Enumerations -----------------------------------------------------------------------------------

// The last value means "no mode given" (printed "omNone"); its own name keeps it apart from the
// map operating modes' omNone in programs that include both.
enum TnxOpenMode : std::uint8_t { omReadOnly, omWriteOnly, omReadWrite, omNotOpen };
enum TnxShareMode : std::uint8_t { smExclusive, smShared, smShareRead };

// File attributes as bit flags.
using TnxFileAttributes = std::uint8_t;
constexpr TnxFileAttributes nxfaTemporary = 1;          // no file: blocks live only in the cache
constexpr TnxFileAttributes nxfaMemTable = 2;           // a memory table
constexpr TnxFileAttributes nxfaTransWriteThrough = 4;  // changed blocks may be written while the transaction runs

enum TnxCacheBlockState : std::uint8_t { cbsStored = 0, cbsAllocated = 1, cbsMapped = 2 };
enum TnxEvictResult : std::uint8_t { erNone, erThis, erMany };
enum TnxWasBulkLoaded : std::uint8_t { wblNo, wblYes, wblYesTrigger };
enum TnxBlockIteratorResult : std::uint8_t { birContinue, birStop };

// Transaction level states and transaction states as bit flags.
using TnxTransactionLevelStates = std::uint8_t;
constexpr TnxTransactionLevelStates tlsCorrupted = 1;
constexpr TnxTransactionLevelStates tlsDeadlocked = 2;
constexpr TnxTransactionLevelStates tlsNoMoreNested = 4;
using TnxTransactionStates = std::uint8_t;
constexpr TnxTransactionStates tsFailsafe = 1;
constexpr TnxTransactionStates tsSnapshot = 2;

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
  // New memory of the size, mapped at once (zeroed when asked).
  TnxCacheBlock(TnxBaseTempStorage* aTempStore, TnxBlockSizeAll aSize, TnxBlockObject* aOwner, bool aZero);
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
  // Gives the object new memory (mapped) and does the list bookkeeping.
  void NewCacheBlock(bool aZero);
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
  void MakeDirty(TnxBaseTransaction* aTrans);
  bool Commit(bool aForce, bool aIsWTCommit);
  void Rollback();
  void RollbackTransLevel(TnxBaseTransactionLevel* aLevel);
  void RollbackUnwritten();
  // Waits (letting the cache lock go) while another thread loads the bytes.
  void WaitForLoad();

  TnxBlockNumber BlockNumber() const { return robBlockNum; }
  std::uint32_t BlockSize() const;
  bool Dirty() const { return robBlockListTail != nullptr; }
  TnxBaseFile* FileObject() const { return robFile; }
  TnxLSN LSN();
  bool New() const { return robNew; }
  bool Referenced() const { return robRefCount.load() > 0; }
  // True when the image's bytes may go to the first transaction copy instead of being copied.
  bool CanLendBytes() const;

  // The cookie the encryption engine keeps with the block's coded bytes.
  std::vector<std::uint8_t>& EncryptionCookie() { return robEncryptionCookie; }
  // Queued for writing and not yet on disk (the file's write queue sets and clears it under the
  // cache lock).
  bool Unwritten() const { return robUnwritten; }
  void SetUnwritten(bool aValue) { robUnwritten = aValue; }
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
  TnxModifiedBlock(TnxReadOnlyBlock* aImage, TnxBaseTransactionLevel* aLevel);
  ~TnxModifiedBlock() override;
  TnxEvictResult CheckedEvict(bool aForce) override;

  // The copy's bytes; a discarded copy answers the empty block, or fresh zeros when it is to be
  // changed.
  PnxBlock mbGetBlock(bool aMarkDirty);
  void Discard();
  void DecreaseTransLevel();
  void UnlinkFromLevel();
  void LinkToLevel(TnxBaseTransactionLevel* aLevel);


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

// ---- Files --------------------------------------------------------------------------------------------

// One level of the four-level block index of a file.
struct TnxBlockContainer {
  TnxBlockContainer* bcNext = nullptr;
  TnxBlockContainer* bcPrev = nullptr;
  void* bcBlocks[256] = {};
  std::uint16_t bcCount = 0;
};

using TnxBlockIterator = std::function<TnxBlockIteratorResult(TnxBlockNumber aNumber, PnxBlock aBlock)>;
using TnxBlockCookieIterator = std::function<TnxBlockIteratorResult(
    TnxBlockNumber aNumber, PnxBlock aBlock, const std::vector<std::uint8_t>& aCookie)>;

// The queued images of a file, coded as the file holds them, taken for a write after the cache
// has moved on (TnxBaseFile::GatherQueued).
struct TnxGatheredWrites {
  struct TRun {
    TnxBlockNumber Start = 0;
    std::uint32_t Count = 0;
    std::size_t Offset = 0;  // of its first block in Bytes
  };
  std::vector<std::uint8_t> Bytes;
  std::vector<TRun> Runs;       // in the queue's write order
  std::vector<TnxReadOnlyBlock*> Images;  // the images written, marked written once on disk
};

// Every file of the engine, table files as well as journals. The file layer itself (opening,
// positional I/O, the write queue and its flush) is given by the file classes of the platform;
// this class keeps what the cache, the header formats and transactions know of a file.
class TnxBaseFile : public TnxObject {
  KORVI_NX_CLASS(TnxBaseFile, TnxObject)
public:
  using TnxFileFactory = std::unique_ptr<TnxBaseFile> (*)();

  TnxBaseFile();
  ~TnxBaseFile() override;
  TnxBaseFile(const TnxBaseFile&) = delete;
  TnxBaseFile& operator=(const TnxBaseFile&) = delete;

  // The classes Alloc makes: table files and plain files. Set at start-up unless set before.
  static TnxFileFactory TableFileClass();
  static TnxFileFactory PlainFileClass();
  static void SetTableFileClass(TnxFileFactory aFactory);
  static void SetPlainFileClass(TnxFileFactory aFactory);
  // A new file object for the name (folder expanded, with a trailing separator in fiPath) and
  // its attributes. A temporary file has no folder on disk: its path stays empty.
  static std::unique_ptr<TnxBaseFile> Alloc(bool aForTable, const std::string& aName, TnxBufferManager* aBufMgr,
                                            TnxFileAttributes aAttributes = 0);

  // "(memory)" for a temporary file, else the folder and the name.
  std::string FileName() const;
  virtual std::string ExpandRelativeFileName(const std::string& aFileName);
  virtual void CloseFile() = 0;
  virtual bool FileIsOpen() = 0;
  virtual void PrepareFlushFile() = 0;
  virtual void FlushFile(bool aFailSafe) = 0;
  virtual void OpenFile(TnxOpenMode aOpenMode, TnxShareMode aShareMode, bool aWriteThru, bool aCreateFile) = 0;
  // Makes a file that must not exist yet and opens it as OpenFile does. A file (or link) of that
  // name is refused with 9221 and left exactly as it is.
  virtual void CreateNewFile(TnxOpenMode aOpenMode, TnxShareMode aShareMode, bool aWriteThru) = 0;
  virtual std::int64_t PositionFileEOF() = 0;
  virtual std::int64_t FileSize() = 0;
  virtual std::uint32_t ReadFile(std::uint32_t aToRead, void* aBuffer) = 0;
  virtual void ReadFileExact(std::uint32_t aToRead, void* aBuffer) = 0;
  virtual std::uint32_t ReadFileAt(std::int64_t aOffset, std::uint32_t aToRead, void* aBuffer) = 0;
  virtual void ReadFileExactAt(std::int64_t aOffset, std::uint32_t aToRead, void* aBuffer) = 0;
  virtual void WriteFileExact(std::uint32_t aToWrite, const void* aBuffer) = 0;
  virtual void WriteFileExactAt(std::int64_t aOffset, std::uint32_t aToWrite, const void* aBuffer) = 0;
  virtual std::int64_t CalcMaxFileSize() = 0;
  virtual void ReadDecryptFileExactAt(std::int64_t aOffset, std::uint32_t aToRead, void* aBuffer,
                                      std::vector<std::uint8_t>& aCookie) = 0;
  virtual void WriteEncryptFileExactAt(std::int64_t aOffset, std::uint32_t aToWrite, void* aBuffer,
                                       std::vector<std::uint8_t>& aCookie) = 0;
  virtual void ReadBlock(TnxReadOnlyBlock* aBlock) = 0;
  virtual void WriteBlock(TnxReadOnlyBlock* aBlock) = 0;
  virtual void RollbackUnwritten() = 0;
  // A group commit's flush in two steps, so that the next group's commits may go into the cache
  // while this one's blocks go to disk: GatherQueued takes the write queue and codes its images
  // as the file holds them (the caller holds the cache lock), WriteGathered writes those bytes
  // (without the lock), and SyncData forces the file's data to disk without writing anything
  // queued since.
  virtual void GatherQueued(TnxGatheredWrites& aOut) = 0;
  virtual void WriteGathered(const TnxGatheredWrites& aWrites) = 0;
  virtual void SyncData() = 0;
  // Forces the file's folder entries to disk (after the file was made or deleted); raises when
  // the folder cannot be forced.
  virtual void SyncFolder() {}

  std::uint32_t BlockSizeBytes() const { return nxBlockSizeAllBytes(fiBlockSize); }
  std::uint32_t BlockShift() const { return nxBlockSizeShift(fiBlockSize); }
  bool IsTemporary() const { return (fiAttributes & nxfaTemporary) != 0; }
  std::int64_t PhysicalBlockCount();
  // Blocks the file holds in the cache (a temporary file's size).
  std::uint32_t CachedBlockCount() const;

  // Reads every physical block (decrypted / raw / with its cookie), bypassing the cache; a block
  // that cannot be read is passed as nil.
  TnxBlockIteratorResult IterateBlocks(const TnxBlockIterator& aIterator);
  TnxBlockIteratorResult IterateBlocksRaw(const TnxBlockIterator& aIterator);
  TnxBlockIteratorResult IterateBlockCookies(const TnxBlockCookieIterator& aIterator);

  // Creates block 0 of a new file in aTrans with the header of aSignature: 0 or an error code.
  TnxErrorCode AddHeader(TnxBaseTransaction* aTrans, const TnxUnicodeStrings& aPasswords,
                         const std::string& aSignature);
  // Reads and recognises the header of an existing file: 0 or an error code.
  TnxErrorCode ReadHeader(const TnxUnicodeStrings& aPasswords, bool& aIsReadOnly);
  void fiUpdateTableChecksum(PnxBlock aHeader);

  // ---- Block index (under the cache lock) ----
  TnxReadOnlyBlock* FindBlock(TnxBlockNumber aBlockNumber) const;
  // The index's last level that holds block n and the 255 others of its group of 256 (nil when
  // none of them is cached).
  const TnxBlockContainer* BlockLevel(TnxBlockNumber n) const;
  void InsertBlock(TnxReadOnlyBlock* aBlock);
  void RemoveBlock(TnxReadOnlyBlock* aBlock);
  void FreeBlockIndex();

  // ---- What the header formats, the engines and the server read and set ----
  // The name without its folder (empty for a temporary file).
  const std::string& Name() const { return fiName; }
  // The folder, with a trailing separator.
  const std::string& Path() const { return fiPath; }
  TnxOpenMode OpenMode() const { return fiOpenMode; }
  bool WriteThru() const { return fiWriteThru; }
  // The name was a symbolic link when the file was opened.
  bool IsLink() const { return fiIsLink; }
  TnxFileAttributes Attributes() const { return fiAttributes; }
  void SetAttributes(TnxFileAttributes aValue) { fiAttributes = aValue; }
  // Adds the flags; the others stay as they are.
  void IncludeAttributes(TnxFileAttributes aFlags) { fiAttributes |= aFlags; }
  // The block size code (BlockSizeBytes is its byte count).
  TnxBlockSizeAll BlockSize() const { return fiBlockSize; }
  void SetBlockSize(TnxBlockSizeAll aValue) { fiBlockSize = aValue; }
  // Bytes of a block the engines may use: the block less the reserve of format and encryption.
  std::uint32_t UsableBlockBytes() const { return fiBlockSizeBytes; }
  void SetUsableBlockBytes(std::uint32_t aValue) { fiBlockSizeBytes = aValue; }
  // The file format's version number times 10000.
  std::uint32_t Version() const { return fiVersion; }
  void SetVersion(std::uint32_t aValue) { fiVersion = aValue; }
  // The encryption engine of an open encrypted file (nil when the file is not encrypted).
  TnxBaseEncryptionEngine* EncryptionEngine() const { return fiEncryptionEngine.get(); }
  // The table checksum the encryption engine keeps and updates as blocks are coded.
  std::vector<std::uint8_t>& Checksum() { return fiChecksum; }
  // Bytes of the table checksum in the header (0: the file keeps none).
  std::uint32_t CheckSumSize() const { return fiCheckSumSize; }
  // Blocks a new file starts with, and the step it grows by.
  std::int32_t InitialSize() const { return fiInitialSize; }
  void SetInitialSize(std::int32_t aValue) { fiInitialSize = aValue; }
  std::int32_t GrowSize() const { return fiGrowSize; }
  void SetGrowSize(std::int32_t aValue) { fiGrowSize = aValue; }
  // The most blocks the file may hold (0: no limit known).
  std::uint32_t MaxBlocks() const { return fiMaxBlocks; }
  void SetMaxBlocks(std::uint32_t aValue) { fiMaxBlocks = aValue; }
  // The cache the file's blocks live in (set when the file object is made).
  TnxBufferManager* BufferManager() const { return fiBufMgr; }
  // Where a temporary file's blocks are pushed out to (set before AddFile).
  void SetTempStore(TnxBaseTempStorage* aValue) { fiTempStore = aValue; }
  // The four signature characters of the header format.
  const std::string& HeaderSignature() const { return fiHeaderSignature; }
  void SetHeaderSignature(const std::string& aValue) { fiHeaderSignature = aValue; }
  // The header format of the open file (nil before the header is read or made).
  TnxBaseFileHeaderAccessFactory* HeaderAccessFactory() const { return fiHeaderAccessFactory.get(); }
  // The names of the encryption and stream engines the header carries.
  const std::string& EncryptionEngineName() const { return fiEncryptionEngineName; }
  void SetEncryptionEngineName(const std::string& aValue) { fiEncryptionEngineName = aValue; }
  const std::string& StreamEngineName() const { return fiStreamEngineName; }
  void SetStreamEngineName(const std::string& aValue) { fiStreamEngineName = aValue; }
  // A file of the server (its blocks carry the server's reserve).
  bool ForServer() const { return fiForServer; }
  void SetForServer(bool aValue) { fiForServer = aValue; }
  // Blocks of the file as committed, and as the transaction that changes it sees them (under the
  // cache lock).
  std::uint32_t UsedBlocks() const { return fiUsedBlocks; }
  void SetUsedBlocks(std::uint32_t aValue) { fiUsedBlocks = aValue; }
  std::uint32_t TransUsedBlocks() const { return fiTransUsedBlocks; }
  void SetTransUsedBlocks(std::uint32_t aValue) { fiTransUsedBlocks = aValue; }
  // The highest engine tag a block of the file may carry.
  std::int32_t MaxID() const { return fiMaxID; }
  void SetMaxID(std::int32_t aValue) { fiMaxID = aValue; }
  // The cached image of block 0 (nil while there is none).
  TnxReadOnlyBlock* BlockZero() const { return fiBlockZero; }
  // The transaction that changes the file (nil when none; under the cache lock).
  TnxBaseTransaction* Transaction() const { return fiTrans; }
  // Counts the older images kept for snapshots of the file (nil: not counted).
  void SetSnapshotBlockCount(std::atomic<std::int32_t>* aCounter) { fiSnapshotBlockCount = aCounter; }
  // A flush of the file failed: it takes no further changes (under the cache lock).
  bool Failed() const { return fiFailed; }

protected:
  // The platform's file classes open, read, code and write the file with these.
  std::string fiName;
  std::string fiPath;
  TnxOpenMode fiOpenMode = omNotOpen;
  TnxShareMode fiShareMode = smExclusive;
  bool fiWriteThru = false;
  bool fiIsLink = false;
  std::unique_ptr<TnxBaseEncryptionEngine> fiEncryptionEngine;
  std::vector<std::uint8_t> fiChecksum;
  std::uint32_t fiCheckSumSize = 0;
  std::int32_t fiInitialSize = 1;
  std::int32_t fiGrowSize = 1;
  TnxBufferManager* fiBufMgr = nullptr;
  std::unique_ptr<TnxBaseFileHeaderAccessFactory> fiHeaderAccessFactory;
  std::uint32_t fiUsedBlocks = 0;
  std::uint32_t fiTransUsedBlocks = 0;
  TnxReadOnlyBlock* fiBlockZero = nullptr;
  // Queued images in write order (the platform classes fill and empty it).
  std::vector<TnxReadOnlyBlock*> fiWriteQueue;

private:
  friend class TnxBufferManager;
  friend class TnxBlockObject;
  friend class TnxReadOnlyBlock;
  friend class TnxModifiedBlock;
  friend class TnxBlockSnapShot;
  friend class TnxFileSnapShotLink;
  friend class TnxBaseTransaction;
  friend class TnxFlushList;
  friend class TnxBaseFileHeaderAccessFactory;
  friend class TnxBlockAccess;
  friend class TnxBlockRun;
  friend struct TnxBufferManagerTestAccess;
  TnxFileAttributes fiAttributes = 0;
  std::uint32_t fiMaxBlocks = 0;  // 0: no limit known
  TnxBlockSizeAll fiBlockSize = nxbs4k;
  std::uint32_t fiVersion = 30000;  // version number of the file times 10000
  TnxBaseTempStorage* fiTempStore = nullptr;
  std::string fiHeaderSignature;
  std::string fiEncryptionEngineName;
  std::string fiStreamEngineName;
  bool fiForServer = false;
  std::uint32_t fiBlockSizeBytes = 0;
  std::int32_t fiMaxID = 2147483647;
  TnxReadOnlyBlock* fiBlockListHead = nullptr;
  TnxReadOnlyBlock* fiBlockListTail = nullptr;
  TnxBlockContainer* fiBlocks[256] = {};
  TnxBlockContainer* fiBlockContainerList = nullptr;
  TnxBaseTransaction* fiTrans = nullptr;
  TnxBaseTransactionLevel* fiTransLevel = nullptr;
  TnxBaseFile* fiTransNext = nullptr;
  TnxBaseFile* fiTransPrev = nullptr;
  std::vector<std::uint8_t> fiSnapShotFlags;
  std::vector<TnxFileSnapShotLink*> fiSnapShotLinks;
  TnxFileSnapShotLink* fiSnapShotLinkHead = nullptr;
  TnxFileSnapShotLink* fiSnapShotLinkTail = nullptr;
  std::uint32_t fiSnapShotCounter = 0;
  std::atomic<std::int32_t>* fiSnapshotBlockCount = nullptr;
  // A flush of the file failed: its blocks on disk are those of an unfinished commit, and the
  // journal that repairs them stays for recovery. The file takes no further changes (under the
  // cache lock).
  bool fiFailed = false;
  // Commits whose blocks of the file are committed but whose flush has not ended (under the cache
  // lock): a journal of the file is made only when none is left, so that no two complete journals
  // of one file stand side by side on disk.
  std::uint32_t fiCommitsInFlight = 0;
  // Of those, the groups of a group commit that hold the file (counted in fiCommitsInFlight as
  // well): a member of a group waits only for the others, which write the file by themselves.
  std::uint32_t fiGroupCommits = 0;
};

// ---- Header formats: bases ------------------------------------------------------------------------

// A header format class as it registers: its signature and what it offers without an instance.
struct TnxFileHeaderAccessFactoryClass {
  const char* Name;
  std::unique_ptr<TnxBaseFileHeaderAccessFactory> (*Create)(const std::string& aSignature, TnxBaseFile* aFile,
                                                            PnxBlock aHeader);
  // Refuses a dictionary the format cannot serve.
  void (*CheckValid)(TnxDataDictionary* aDataDictionary, bool aForBuild);
  // The reserved tail of every block (0 for "NX!1", 4 for "NX!2").
  std::uint32_t AdditionalReservedSpace;
};

// One per open file: the header format of the file.
class TnxBaseFileHeaderAccessFactory : public TnxObject {
  KORVI_NX_CLASS(TnxBaseFileHeaderAccessFactory, TnxObject)
public:
  explicit TnxBaseFileHeaderAccessFactory(TnxBaseFile* aFile) : bfhafFile(aFile) {}

  // The registry, keyed by the four signature characters; a duplicate is refused.
  static void Register(const std::string& aSignature, const TnxFileHeaderAccessFactoryClass& aClass);
  static void UnRegister(const TnxFileHeaderAccessFactoryClass& aClass);
  // The format of aSignature (a new file) or of the header's first four bytes (an existing one).
  static std::unique_ptr<TnxBaseFileHeaderAccessFactory> CreateFactory(const std::string& aSignature,
                                                                       PnxBlock aHeader, TnxBaseFile* aFile);
  static void CheckValid(TnxDataDictionary* aDataDictionary, bool aForBuild);
  static std::uint32_t GetAdditionalReservedSpace(const std::string& aSignature);

  virtual void SetupChecksum(PnxBlock aHeader, bool aNew);
  virtual std::unique_ptr<TnxBaseFileHeaderAccess> CreateFileHeaderAccess(TnxBaseTransaction* aTrans,
                                                                            bool aMarkDirty,
                                                                            TnxBlockAccess* aBlockAccess) = 0;
  // The block fetched for an engine carries its own number and (format 2) the engine's tag.
  virtual void VerifyID(PnxBlock aBlock, TnxBlockNumber aBlockNum, std::int32_t aID) = 0;
  // VerifyID's checks without a call, for the formats that say they are theirs: false when the
  // block fails them or the format keeps checks of its own (then VerifyID decides, and raises).
  bool VerifiesQuickly(const std::uint8_t* aBlock, TnxBlockNumber aBlockNum, std::int32_t aID) const {
    if (!bfhafQuickChecks) return false;
    const TnxBlockNumber stored = nxGetCardinal(aBlock + nxbhThisBlock);
    if (stored != aBlockNum && !(stored == 0 && aID == 0)) return false;
    return aID == 0 || !bfhafOwnerTags ||
           static_cast<std::int32_t>(nxGetCardinal(aBlock + bfhafFile->UsableBlockBytes())) == aID;
  }
  // Checks a block before it is written and when an image is committed.
  virtual void ValidateBlock(PnxBlock aBlock, TnxBlockNumber aBlockNum) = 0;
  virtual std::int32_t GetID(PnxBlock aBlock) = 0;
  virtual std::uint32_t GetUsedBlocks(PnxBlock aHeader) = 0;
  // The encryption engine's area of the header and the table checksum in it (nil when none).
  virtual PnxBlock GetEncryptionEngineHeader(PnxBlock aHeader) = 0;
  virtual PnxBlock GetTableChecksum(PnxBlock aHeader) = 0;

protected:
  TnxBaseFile* bfhafFile;
  // Set by a format whose VerifyID checks the number and (with owner tags, right after the
  // usable bytes) the owner's tag, and nothing else.
  bool bfhafQuickChecks = false;
  bool bfhafOwnerTags = false;
};

// A short-lived access of one engine to its header block.
class TnxBaseFileHeaderAccess : public TnxObject {
  KORVI_NX_CLASS(TnxBaseFileHeaderAccess, TnxObject)
public:
  TnxBaseFileHeaderAccess(TnxBaseTransaction* aTrans, bool aMarkDirty, TnxBlockAccess* aBlockAccess);
  ~TnxBaseFileHeaderAccess() override;

  virtual std::uint32_t GetUsedBlocks() = 0;
  virtual std::uint32_t FetchAvailableBlocks() = 0;
  virtual void LoadHeader(TnxBaseTransaction* aTrans) = 0;
  // A new block tagged with aID: zero but for its common header and tag; its number at offset 4.
  virtual PnxBlock GetNewBlock(TnxBaseTransaction* aTrans, std::int32_t aID, TnxReleaseMethod& aReleaseMethod) = 0;
  virtual void DeleteBlock(TnxBaseTransaction* aTrans, PnxBlock aBlock) = 0;
  // The offset of a named section of the engine's header block.
  virtual std::uint16_t RegisterHeaderSection(const std::string& aName, std::uint8_t aSize, bool aCreate,
                                              bool aOverwrite) = 0;
  virtual void ChangePassword(const std::string& aNewPassword);

  std::uint32_t UsedBlocks() { return GetUsedBlocks(); }
  std::uint32_t AvailableBlocks() { return FetchAvailableBlocks(); }
  TnxLSN CurrentLSN() { return nxGetInt64(Header() + nxbhLSN); }
  bool IsDirty() const { return bfhaIsDirty; }
  // Makes the header changeable in the transaction (fetching it again).
  void MarkDirty(TnxBaseTransaction* aTrans);
  TnxBlockAccess* BlockAccess() const { return bfhaBlockAccess; }
  PnxBlock Header() const { return bfhaHeader; }
  TnxBaseFile* HeaderFile() const { return bfhaHeaderFile; }
  // Releases the header bytes.
  void ReleaseHeader();
  // The access of the main engine's header that an access of a sub-engine's header works through.
  void SetMainHeader(std::unique_ptr<TnxBaseFileHeaderAccess> aMain) { bfhaMainHeader = std::move(aMain); }

protected:
  TnxBaseFile* bfhaHeaderFile;
  bool bfhaIsDirty;
  TnxReleaseMethod bfhaRelease;
  TnxBlockAccess* bfhaBlockAccess;
  std::unique_ptr<TnxBaseFileHeaderAccess> bfhaMainHeader;
  PnxBlock bfhaHeader = nullptr;
  TnxBlockNumber bfhaHeaderBlock = 0;
};

// ---- Block access of a sub-engine ------------------------------------------------------------------

// A sub-engine's handle on one file: the only way it gets, adds, changes and discards blocks.
class TnxBlockAccess : public TnxObject {
  KORVI_NX_CLASS(TnxBlockAccess, TnxObject)
public:
  TnxBlockAccess(TnxBaseFile* aFile, TnxBlockAccess* aMain, const std::string& aBaseName, std::int32_t aID);

  // The buffer manager's GetBlock, then the format's check of number and tag; a block that fails
  // the check is released before the error passes on.
  PnxBlock GetBlock(TnxBaseTransaction* aTrans, TnxBlockNumber aBlockNumber, std::int32_t aID, bool aMarkDirty,
                    TnxReleaseMethod& aReleaseMethod);
  // ValidBlock and then GetBlock under one hold of the cache lock (the usual way an engine
  // reads its blocks, one lock round trip less): nil, with nothing held, for a number the
  // transaction does not see.
  PnxBlock GetValidBlock(TnxBaseTransaction* aTrans, TnxBlockNumber aBlockNumber, std::int32_t aID, bool aMarkDirty,
                         TnxReleaseMethod& aReleaseMethod);
  // Inside a read run (TnxBufferManagerRun) only: the block's bytes for reading with the format's
  // check, without a hold. They stay valid until the run fetches another block or ends, so the
  // caller reads what it needs of them first.
  PnxBlock PeekBlock(TnxBaseTransaction* aTrans, TnxBlockNumber aBlockNumber, std::int32_t aID);
  void DirtyBlock(TnxBlockNumber aBlockNumber, TnxBaseTransaction* aTrans, PnxBlock& aModifiableBlock);
  std::unique_ptr<TnxBaseFileHeaderAccess> HeaderAccess(TnxBaseTransaction* aTrans, bool aMarkDirty);
  bool ValidBlock(TnxBlockNumber aBlockNumber, TnxBaseTransaction* aTrans);
  bool ValidBlock(TnxBlockNumber aBlockNumber, TnxBaseFileHeaderAccess* aHeaderAccess);
  // The number of blocks aTrans sees in the file (the bound of every chain walk).
  std::uint32_t UsedBlocksFor(TnxBaseTransaction* aTrans);
  void ChangePassword(TnxBaseTransaction* aTrans, const std::string& aNewPassword);
  TnxLSN baGetCurrentLSN(TnxBaseTransaction* aTrans);

  TnxBaseFile* File() const { return baFile; }
  // The cache the file's blocks live in (a run of fetches holds its lock once: TnxBufferManagerLock).
  TnxBufferManager* BufferManager() const;
  const std::string& fiName() const;
  std::uint32_t fiBlockSizeBytes() const;
  TnxBlockNumber HeaderBlock() const { return baHeaderBlock; }
  void SetHeaderBlock(TnxBlockNumber aValue) { baHeaderBlock = aValue; }
  std::int32_t ID() const { return baID; }
  TnxBlockAccess* Main() const { return baMain; }
  const std::string& BaseName() const { return baBaseName; }

private:
  friend class TnxBaseFileHeaderAccess;
  TnxBaseFile* baFile;
  TnxBlockNumber baHeaderBlock = 0;
  std::int32_t baID;
  TnxBlockAccess* baMain;
  std::string baBaseName;
};

using TnxBlockAccessList = std::vector<TnxBlockAccess*>;

// ---- Transactions ---------------------------------------------------------------------------------

class TnxBaseTransactionMgr : public TnxObject {
  KORVI_NX_CLASS(TnxBaseTransactionMgr, TnxObject)
public:
  explicit TnxBaseTransactionMgr(TnxBufferManager* aBufferManager) : btmBufferManager(aBufferManager) {}

protected:
  TnxBufferManager* btmBufferManager;

private:
  TnxPadlock btmPadlock{true};
  TnxBaseTransaction* btmSnapShotListHead = nullptr;
  TnxBaseTransaction* btmSnapShotListTail = nullptr;
};

class TnxBaseTransactionLevel : public TnxObject {
  KORVI_NX_CLASS(TnxBaseTransactionLevel, TnxObject)
public:
  explicit TnxBaseTransactionLevel(TnxBaseTransaction* aTransaction);
  ~TnxBaseTransactionLevel() override;

  std::int32_t Level() const { return tlLevel + tlNestingCount; }
  std::uint32_t BlockCount() const { return tlBlockCount; }
  std::uint32_t LockCount() const { return tlLockCount; }
  TnxTransactionLevelStates State() const { return tlState; }
  void MarkCorrupted();
  void MarkDeadlock();
  void MarkNoMoreNested() { tlState |= tlsNoMoreNested; }
  // False while absorbed nested starts remain (one is counted down); true when the level ends.
  bool StopNested();

  // The level below (nil for the outermost).
  TnxBaseTransactionLevel* Prev() const { return tlPrev; }
  TnxBaseTransaction* Transaction() const { return tlTransaction; }
  // The level's own number (0: the outermost), without the nested starts it absorbed.
  std::int32_t BaseLevel() const { return tlLevel; }
  // Nested starts the level absorbed and has not stopped yet.
  std::uint32_t NestingCount() const { return tlNestingCount; }

private:
  friend class TnxBufferManager;
  friend class TnxBaseTransaction;
  friend class TnxReadOnlyBlock;
  friend class TnxModifiedBlock;
  TnxBaseTransactionLevel* tlPrev;
  std::int32_t tlLevel;
  TnxBaseTransaction* tlTransaction;
  TnxModifiedBlock* tlModifiedBlocksHead = nullptr;
  TnxModifiedBlock* tlModifiedBlocksTail = nullptr;
  std::uint32_t tlBlockCount = 0;
  std::uint32_t tlLockCount = 0;
  TnxTransactionLevelStates tlState = 0;
  std::uint32_t tlNestingCount = 0;
};

class TnxBaseTransaction : public TnxObject {
  KORVI_NX_CLASS(TnxBaseTransaction, TnxObject)
public:
  TnxBaseTransaction(TnxBufferManager* aBufferManager, TnxObject* aOwningSession, bool aIsSnapshot, bool aFailSafe);
  ~TnxBaseTransaction() override;

  // The level class: the server answers its own.
  virtual std::unique_ptr<TnxBaseTransactionLevel> CreateLevel();
  // No commit may take place any more.
  virtual void Failed() { btFailed = true; }
  virtual void StartNested(bool aForce);
  virtual void Commit() = 0;
  virtual void Rollback() = 0;

  // Frees the current level (the one below becomes current).
  void FreeLevel();
  bool Nested() const;
  bool IsLocked() const;
  void Lock();
  void Unlock();
  TnxErrorCode CheckState() const;
  void MarkCorrupted();
  void MarkDeadlock();
  void MarkNoMoreNested();
  // Hands the transaction its journal (a fail-safe transaction).
  void SetJournal(std::unique_ptr<TnxBaseJournalEngine> aJournal);
  // Runs under the cache lock before the transaction changes the first block of a file it has not
  // changed yet, before anything is changed: the server's fail-safe transaction takes its journal
  // from the file's folder here. It may raise to refuse the change.
  virtual void BeforeFileJoins(TnxBaseFile* aFile) {}

  TnxBufferManager* TransBufferManager() const { return btBufferManager; }
  TnxObject* OwningSession() const { return btOwningSession; }
  TnxTransactionStates State() const { return btState; }
  bool IsSnapshot() const { return (btState & tsSnapshot) != 0; }
  TnxLSN LSN() const { return btLSN; }
  TnxBaseJournalEngine* Journal() const { return btJournal.get(); }
  TnxBaseTransactionLevel* TransLevel() const { return btTransLevelsTail; }
  std::uint32_t BlockCount() const { return btBlockCount; }

  // The snapshot's identifier: its bit in the snapshot flags of the files it has looked at.
  std::uint32_t SnapshotID() const { return btSnapshotID; }

protected:
  // The server's transaction commits, journals and rolls back with these.
  TnxBufferManager* btBufferManager;
  TnxLSN btLSN = 0;
  std::unique_ptr<TnxBaseJournalEngine> btJournal;
  bool btWriteThroughCommit = false;

private:
  friend class TnxBufferManager;
  friend class TnxBaseFile;
  friend class TnxReadOnlyBlock;
  friend class TnxModifiedBlock;
  friend class TnxBlockSnapShot;
  friend class TnxBlockSnapShotLink;
  friend class TnxFileSnapShotLink;
  friend class TnxBaseTransactionLevel;
  friend class TnxFlushList;
  friend class TnxBlockAccess;
  friend struct TnxBufferManagerTestAccess;
  TnxObject* btOwningSession;
  bool btFailed = false;
  TnxTransactionStates btState = 0;
  std::uint32_t btSnapshotID = 0;
  TnxBlockSnapShotLink* btBlockSnapShotLinksHead = nullptr;
  TnxBlockSnapShotLink* btBlockSnapShotLinksTail = nullptr;
  TnxFileSnapShotLink* btFileSnapShotLinksHead = nullptr;
  TnxFileSnapShotLink* btFileSnapShotLinksTail = nullptr;
  TnxBaseTransactionLevel* btTransLevelsTail = nullptr;
  TnxReadOnlyBlock* btTransBlockListHead = nullptr;
  TnxReadOnlyBlock* btTransBlockListTail = nullptr;
  TnxBaseFile* btTransFileListHead = nullptr;
  TnxBaseFile* btTransFileListTail = nullptr;
  std::uint32_t btBlockCount = 0;
  // The transaction's own copies it fetched, by file and number, with their bytes: a fetch of
  // one of them again (the nodes of a descent, the leaf it changes, the headers, the block a
  // record engine fills) skips the file's block index and the image's way to its copy. An entry
  // counts only while the cache's count of copy changes (TnxBufferManager::CopiesChanged) is the
  // one it was made at and the transaction is at the level it was made at: any copy dropped,
  // moved to another level, discarded, evicted or given other memory, any image destroyed,
  // makes every entry of every transaction stale at once. One entry a slot (a later copy of the
  // same slot takes it); the slots grow with the transaction's blocks, up to nxOwnCopiesMax.
  // Made on the first fetch of an own copy; used and changed under the cache lock only.
  struct TOwnCopy {
    const TnxBaseFile* File = nullptr;
    TnxReadOnlyBlock* Image = nullptr;
    PnxBlock Bytes = nullptr;
    const TnxBaseTransactionLevel* Level = nullptr;
    std::uint64_t Epoch = 0;
    // The cache's count of list moves when the copy was last counted as used (see
    // TnxBufferManager::bmListMoves).
    std::uint32_t Moves = 0;
    TnxBlockNumber Number = 0;
  };
  static constexpr std::uint32_t nxOwnCopiesMin = 256;
  static constexpr std::uint32_t nxOwnCopiesMax = 1u << 16;
  std::unique_ptr<TOwnCopy[]> btOwnCopies;
  std::uint32_t btOwnCopiesMask = 0;
  // Set while the commit writes its journal with the buffer manager's lock let go: the cache
  // leaves the transaction's blocks alone (no write-through commit) until it is back.
  bool btJournaling = false;

  // Block list and file list bookkeeping (under the cache lock).
  void AddBlockToList(TnxReadOnlyBlock* aBlock);
  void RemoveBlockFromList(TnxReadOnlyBlock* aBlock);
  void AddFileToList(TnxBaseFile* aFile);
  void RemoveFileFromList(TnxBaseFile* aFile);

protected:
  std::vector<std::unique_ptr<TnxBaseTransactionLevel>> btLevels;
};

// The files of an outermost commit to be written, and the journal that guards them.
class TnxFlushList : public TnxObject {
  KORVI_NX_CLASS(TnxFlushList, TnxObject)
public:
  TnxFlushList();
  ~TnxFlushList() override;
  // Queues the files and counts the commit in flight for each of them until Flush ends or the
  // list goes.
  void Prepare(TnxBaseTransaction* aTrans, bool aIsWTCommit);
  // Writes every file (forced to disk when asked or when a journal guards them), then frees the
  // journal, which deletes its file.
  void Flush(bool aForceFailSafe);
  std::int32_t Count() const { return static_cast<std::int32_t>(flList.size()); }
  TnxBaseJournalEngine* Journal() const { return flJournal.get(); }

private:
  friend class TnxBufferManager;
  std::vector<TnxBaseFile*> flList;
  std::unique_ptr<TnxBaseJournalEngine> flJournal;
  // The commit is no longer in flight for the listed files (once; nothing when not counted).
  void EndInFlight();
  TnxBufferManager* flBufMgr = nullptr;
  bool flInFlight = false;
};

// ---- Journal engine base ------------------------------------------------------------------------

class TnxBaseJournalEngine : public TnxPersistent {
  KORVI_NX_CLASS(TnxBaseJournalEngine, TnxPersistent)
public:
  explicit TnxBaseJournalEngine(const std::string& aFileName) : bjeFileName(aFileName) {}
  // The buffer manager calls PrepareJournal and FinalizeJournal without its lock, AddBlock with
  // it. A journal that gathers its records in memory in AddBlock writes them in WritePending
  // (called without the lock when PendingBytes has grown) and at the latest in FinalizeJournal.
  virtual void PrepareJournal() {}
  virtual void AddBlock(TnxBaseTransaction* aTrans, TnxReadOnlyBlock* aBlock) {}
  virtual std::size_t PendingBytes() const { return 0; }
  virtual void WritePending() {}
  virtual void FinalizeJournal() = 0;
  // Once every table file of the commit is on disk: the journal goes, and its going is on disk
  // before the commit counts as done (a journal that came back after a power cut would take the
  // commit back). Raises when that cannot be made sure.
  virtual void DeleteJournal() {}
  const std::string& FileName() const { return bjeFileName; }
  // Complete and on disk: the commit that made it writes no journal again.
  bool Written() const { return bjeWritten; }
  // The file stays on disk when the object goes (recovery needs it).
  void SetKeepFile(bool aValue) { bjeKeepFile = aValue; }
  // The journal can hold the records of several transactions of a group commit, each block's
  // record taken once, when the first of them commits it, and gathered before PrepareJournal:
  // true for a journal of before images only (the first image of a block is the one to restore).
  virtual bool CanGatherAhead() const { return false; }

protected:
  friend class TnxBufferManager;
  friend class TnxFlushList;
  std::string bjeFileName;
  bool bjeWritten = false;
  // Set when the journal must outlive the engine object (a flush failed): the file stays on disk
  // for recovery.
  bool bjeKeepFile = false;
  // The buffer manager whose commit ends the journal: an idle journal goes when it ends.
  const TnxBufferManager* bjeOwner = nullptr;
  // Records were gathered before PrepareJournal (a group commit's): it keeps them.
  bool bjeGatheredAhead = false;
};

// A member's place in a group commit (TnxBufferManager::JoinGroupCommit).
class TnxGroupCommitTicket {
public:
  // The transaction's blocks went into the cache as part of a group: AwaitGroupCommit must follow.
  bool Joined() const { return FGroup != nullptr; }

private:
  friend class TnxBufferManager;
  std::shared_ptr<TnxCommitGroup> FGroup;
  std::shared_ptr<TnxCommitGroupQueue> FQueue;
};

// A journal engine class as the server's setting names it.
struct TnxJournalEngineClass {
  const char* Name;
  std::unique_ptr<TnxBaseJournalEngine> (*Create)(const std::string& aFileName);
  // Recovery of a database folder (aAlias names the database in messages).
  void (*Check)(const std::string& aAlias, const std::string& aPath);
};

void nxRegisterJournalEngineClass(const TnxJournalEngineClass& aClass);
void nxUnregisterJournalEngineClass(const TnxJournalEngineClass& aClass);
const TnxJournalEngineClass* nxFindJournalEngineClass(const std::string& aName);
// The engine-wide journal class (the rollback journal unless set).
const TnxJournalEngineClass* nxJournalEngineClass();
void nxSetJournalEngineClass(const TnxJournalEngineClass* aClass);

// ---- The buffer manager -------------------------------------------------------------------------

class TnxBufferManager : public TnxObject {
  KORVI_NX_CLASS(TnxBufferManager, TnxObject)
public:
  explicit TnxBufferManager(const std::string& aTempDir);
  ~TnxBufferManager() override;
  TnxBufferManager(const TnxBufferManager&) = delete;
  TnxBufferManager& operator=(const TnxBufferManager&) = delete;

  void Lock() {
    bmPadlock.Lock();
    ++bmLockDepth;
  }
  void Unlock() {
    --bmLockDepth;
    bmPadlock.Unlock();
  }
  // Lets the lock go completely (a disk read, a wait for one) and takes it back as deep as before.
  std::int32_t UnlockAll();
  void RelockAll(std::int32_t aDepth);
  // Whether this thread is inside a read run of this cache (TnxBufferManagerRun): it holds the
  // lock, so the fetches of the run take it no further, and the cache is trimmed at the run's end.
  bool InRun() const { return tlRunOf == this; }
  // The trim a fetch does after it, for a run's end: the run's blocks are still held.
  void TrimAfterRun();
  // The machine's memory as the quotas see it (tests give a machine of their own).
  virtual void GetMemoryStatus(TnxMemoryStatus& aStatus);

  TnxErrorCode AddFile(TnxBaseFile* aFile, TnxBaseTransaction* aTrans, const TnxUnicodeStrings& aPasswords,
                       bool aMarkHeaderDirty, TnxReleaseMethod& aReleaseMethod, PnxBlock& aBlock, bool& aIsReadOnly);
  void RemoveFile(TnxBaseFile* aFile);
  PnxBlock GetBlock(TnxBaseFile* aFile, TnxBaseTransaction* aTrans, TnxBlockNumber aBlockNumber, bool aMarkDirty,
                    TnxReleaseMethod& aReleaseMethod);
  // A read run's fetch without a hold (TnxBlockAccess::PeekBlock); raises outside a run.
  PnxBlock PeekBlock(TnxBaseFile* aFile, TnxBaseTransaction* aTrans, TnxBlockNumber aBlockNumber);
  // Inside a read run only: the images of aFile's blocks aFirst, aFirst + 1, ... (at most aCount)
  // whose bytes for aTrans are the committed ones, already mapped in memory, with those bytes. It
  // stops at the first block that needs PeekBlock's way (not cached or not mapped, being read, a
  // copy of aTrans's own, a snapshot's reader). Nothing is counted as used: TouchRun does that.
  std::uint32_t FindRun(TnxBaseFile* aFile, TnxBaseTransaction* aTrans, TnxBlockNumber aFirst, std::uint32_t aCount,
                        TnxReadOnlyBlock** aImages, PnxBlock* aBytes);
  // The use of images FindRun gave, in their order: counted and moved in the cache's lists as the
  // same fetches one by one count and move them.
  void TouchRun(TnxReadOnlyBlock* const* aImages, std::uint32_t aCount);
  // A block of the file's end, for change in aTrans. With aZeroed: set true when the block's image
  // was made here, so that the transaction's copy handed out is fresh zeroed memory but for the
  // LSN its making wrote (an image found instead may hold bytes of an earlier use).
  PnxBlock AddBlock(TnxBaseFile* aFile, TnxBaseTransaction* aTrans, TnxBlockNumber aBlockNumber,
                    TnxReleaseMethod& aReleaseMethod, bool* aZeroed = nullptr);
  void DirtyBlock(TnxBaseFile* aFile, TnxBlockNumber aBlockNumber, TnxBaseTransaction* aTrans,
                  PnxBlock& aModifiableBlock);
  void DiscardBlock(TnxBaseFile* aFile, TnxBlockNumber aBlockNumber, TnxBaseTransaction* aTrans);

  // The outermost commit: the blocks are checked, the journal (when the transaction has one) is
  // made complete and synced, then the copies become the committed images and are written, and
  // the files are flushed (now, or by the caller's flush list) before the journal goes. The lock
  // is let go while the journal is made, written and synced, unless the caller holds it; the
  // journal is begun only once earlier commits of the same files have ended their flush.
  void CommitTransaction(TnxBaseTransaction* aTrans, TnxFlushList* aFlushList, bool aIsWTCommit);
  // The first part of the outermost commit ahead of it: the blocks are checked and the journal
  // is written and synced, so that the caller can keep readers away only from the rest of the
  // commit. Nothing happens for a nested level or a transaction without a journal. The caller
  // changes nothing of the transaction until CommitTransaction or the rollback.
  void JournalTransaction(TnxBaseTransaction* aTrans);
  // Earlier commits of the files have ended their flush (TnxFlushList): waiting journals go on.
  void EndCommitsInFlight(const std::vector<TnxBaseFile*>& aFiles);

  // Group commit: fail-safe commits of different sessions into one folder that reach their
  // journal at nearly the same time share its syncs. A member's blocks are checked, their
  // before images go into the group's journal (each block's once, as the first member found it)
  // and the copies become the committed images, under the lock; the member then waits in
  // AwaitGroupCommit until a flush that covers its records has ended: the first member to wait
  // while no flush runs leads, gathers the group's blocks, writes and syncs the one journal,
  // writes and syncs the table files and ends the journal, while the next group gathers in the
  // cache. Each commit returns only once its blocks are on disk, as a lone commit does; a lone
  // commit waits for nothing more than before.
  // ReadyForGroupCommit: whether the transaction may join (the outermost level of a fail-safe
  // transaction with a journal of before images, of a bounded size, on no write-through file);
  // it waits, with the lock let go, for commits of its files that are not group members to end
  // their flush. False: the transaction commits the ordinary way.
  bool ReadyForGroupCommit(TnxBaseTransaction* aTrans);
  // Joins the transaction to its folder's open group. Raises before anything is committed (the
  // transaction is left as it was, for the caller to roll back); once it joined, a failure is the
  // group's and AwaitGroupCommit raises it.
  void JoinGroupCommit(TnxBaseTransaction* aTrans, TnxGroupCommitTicket& aTicket);
  // Returns once the member's group is on disk; raises as a flush does when it failed (its files
  // then take no further changes until the folder is recovered).
  void AwaitGroupCommit(TnxGroupCommitTicket& aTicket);
  // Transactions that joined a group, and groups flushed (counters for tests and statistics).
  std::uint64_t GroupCommitMembers() const { return bmGroupMembers.load(); }
  std::uint64_t GroupCommitFlushes() const { return bmGroupFlushes.load(); }
  void RollbackTransaction(TnxBaseTransaction* aTrans);
  void RollbackTransactionLevel(TnxBaseTransactionLevel* aTransLevel);

  TnxScratchBlockHandle CreateScratchBlock(TnxBlockSizeAll aSize);
  PnxBlock LockScratchBlock(const TnxScratchBlockHandle& aHandle);
  void UnlockScratchBlock(const TnxScratchBlockHandle& aHandle, PnxBlock& aPointer);
  void FreeScratchBlock(TnxScratchBlockHandle& aHandle);

  TnxLSN CurrentLSN();
  TnxLSN NextLSN();
  void SetNextLSN(TnxLSN aValue);

  // Whether blocks read from their files wait before they count as used (the default), or every
  // block enters at the warm end of one list of least recent use (benchmarks and tests compare).
  void SetScanResistant(bool aValue);
  std::int32_t MaxRAM() const { return bmMaxRAM; }
  void SetMaxRAM(std::int32_t aValue);
  std::int32_t TempStoreSize();
  void SetTempStoreSize(std::int32_t aValue);
  std::int64_t AvailableRAM();
  TnxBaseTempStorage* TempStore() const { return bmTempStore.get(); }

  void GetStatsCaptions(TStringList& aList);
  void GetStatsValues(TStringList& aList);
  void GetStatsValuesStatic(TStringList& aList);

  // ---- Replacement and eviction (under the lock) ----
  void bmRemoveExcessBlocks(bool aForceMapped, bool aForceAllocated);
  void bmRemoveExcessUsedBlocks(TnxCacheBlockState aTier, bool aForce);
  void bmRemoveExcessTrackedBlocks();
  void UpdateBlockList(TnxBlockObject* aObject, bool aCountIt);
  // Arrivals after which a use of a block of the size in the probation promotes it: a quarter
  // of the blocks of that size the probation holds, at most nxProbationAge. Counted in pages, a
  // small probation could hold fewer large blocks than the age, and none would ever be promoted.
  std::uint32_t ProbationAge(TnxBlockSizeAll aSize) const;
  // Takes the object out of every list (before it is freed).
  void RemoveFromLists(TnxBlockObject* aObject);
  // Memory pressure from the system's figures (GetMemoryStatus): memory is short when less than
  // nxMemoryReserve bytes are left to the process, the address space when less than
  // nxAddressSpaceReserve. The figures are read again at most every nxMemoryCheckInterval ms.
  bool MemoryIsShort() {
    CheckMemoryPressure();
    return bmMemoryShort.load(std::memory_order_relaxed);
  }
  bool AddressSpaceIsShort() {
    CheckMemoryPressure();
    return bmAddressSpaceShort.load(std::memory_order_relaxed);
  }
  // Where the default GetMemoryStatus reads the figures; they are read anew at the next question.
  void SetMemorySources(const TnxMemorySources& aSources);
  // The figures are read anew at the next question.
  void InvalidateMemoryState() { bmMemoryCheckedAt.store(0); }

  // ---- Images (under the lock) ----
  // Counts a change of a copy's identity, level or memory (see TnxBaseTransaction::TOwnCopy):
  // every own copy a transaction noted before is looked up the long way again.
  void CopiesChanged() { bmCopyEpoch.fetch_add(1, std::memory_order_relaxed); }
  TnxReadOnlyBlock* FindImage(TnxBaseFile* aFile, TnxBlockNumber aBlockNumber);
  TnxReadOnlyBlock* CreateImage(TnxBaseFile* aFile, TnxBlockNumber aBlockNumber, bool aNew);
  // Takes an image out of its file, its transaction and the in-use list and frees it.
  void DestroyImage(TnxReadOnlyBlock* aImage);
  void AddToInUse(TnxReadOnlyBlock* aImage);
  void RemoveFromInUse(TnxReadOnlyBlock* aImage);
  void GiveTempStore(TnxBaseFile* aFile);

  // ---- Snapshots (under the lock) ----
  void RegisterSnapshot(TnxBaseTransaction* aTrans);
  void UnregisterSnapshot(TnxBaseTransaction* aTrans);
  void FreeSnapshotLinks(TnxBaseTransaction* aTrans);
  void CreateFileSnapShotLink(TnxBaseFile* aFile, TnxBaseTransaction* aTrans);
  void KeepOlderImages(TnxReadOnlyBlock* aImage);
  void ExtendSnapshotsAcrossFiles(TnxBaseTransaction* aTrans);
  std::uint32_t ActiveSnapShotCount() const { return bmActiveSnapShotCount; }
  const std::vector<std::uint8_t>& SnapShotFlags() const { return bmSnapShotFlags; }

  // ---- Counters ----
  void CountBlockRead(std::uint64_t aCount = 1) { bmBlocksRead.fetch_add(aCount, std::memory_order_relaxed); }
  void CountBlockWritten() { bmBlocksWritten.fetch_add(1, std::memory_order_relaxed); }
  std::uint64_t BlocksRead() const { return bmBlocksRead.load(); }
  std::uint64_t BlocksWritten() const { return bmBlocksWritten.load(); }
  std::uint32_t LivePages(TnxCacheBlockState aTier) const;
  std::uint32_t MaxPages(TnxCacheBlockState aTier, TnxBlockListKind aKind) const { return bmMaxPages[aTier][aKind]; }
  std::uint32_t InUseCount() const { return bmInUseCount; }


private:
  friend class TnxCacheBlock;
  friend class TnxBlockObject;
  friend class TnxReadOnlyBlock;
  friend class TnxModifiedBlock;
  friend class TnxBlockSnapShot;
  friend class TnxScratchBlock;
  friend class TnxBaseFile;
  friend class TnxBaseTransaction;
  friend class TnxBaseTransactionLevel;
  friend class TnxFlushList;
  friend class TnxBlockAccess;
  friend struct TnxBufferManagerTestAccess;
  TnxPadlock bmPadlock{true};
  std::int32_t bmLockDepth = 0;  // depth of the holder's locks
  // The cache whose read run this thread is in; while a disk read lets the lock go, the run
  // waits in tlRunSuspended, so that nothing in between skips the lock.
  static inline thread_local const TnxBufferManager* tlRunOf = nullptr;
  static inline thread_local const TnxBufferManager* tlRunSuspended = nullptr;
  friend class TnxBufferManagerRun;
  std::string bmTempDir;
  std::unique_ptr<TnxBaseTempStorage> bmTempStore;
  // Storages replaced by a new size: files and stored images may still use them, so they live
  // as long as the cache.
  std::vector<std::unique_ptr<TnxBaseTempStorage>> bmRetiredTempStores;
  TnxReadOnlyBlock* bmInUseListHead = nullptr;
  TnxReadOnlyBlock* bmInUseListTail = nullptr;
  std::uint32_t bmInUseCount = 0;
  TnxLSN bmCurrentLSN = 0;
  std::atomic<std::uint64_t> bmBlocksRead{0};
  std::atomic<std::uint64_t> bmBlocksWritten{0};
  std::int32_t bmMaxRAM = 0;
  bool bmUseAllocated = false;
  std::uint32_t bmMaxPages[nxTierCount][2] = {};
  TnxBlockObject* bmBlockListHead[nxTierCount][2][2] = {};
  TnxBlockObject* bmBlockListTail[nxTierCount][2][2] = {};
  std::uint32_t bmBlockListCount[nxTierCount][2][2] = {};
  std::uint64_t bmLastCheckFailed[nxTierCount] = {};
  std::uint64_t bmChunkEmergency = 0;
  std::uint64_t bmPhysicalEmergency = 0;
  bool bmCacheIsCold = true;
  TnxCacheBlockState bmCacheIsColdCheckState = cbsMapped;
  std::uint64_t bmBlockCacheHit[nxTierCount][2][2] = {};
  std::uint64_t bmBlockCacheEvict[nxTierCount][2][2] = {};
  std::uint64_t bmBulkBlockLoad = 0;
  // Blocks come into the mapped tier (the probation's clock).
  std::uint32_t bmMappedArrivals = 0;
  bool bmScanResistant = true;
  // The block whose use was counted last: a waiting block fetched again in a row (it stays
  // where it came in, not last in its list) counts once, as a block last in its list does.
  const TnxBlockObject* bmLastCounted = nullptr;
  // Memory pressure as last read (asked with and without the lock).
  std::atomic<std::uint32_t> bmPressureChecks{0};
  std::atomic<std::uint64_t> bmMemoryCheckedAt{0};  // tick of the last reading, 0: read at the next question
  std::atomic<bool> bmMemoryShort{false};
  std::atomic<bool> bmAddressSpaceShort{false};
  std::atomic<bool> bmMemoryReading{false};
  std::mutex bmMemoryCheckLock;  // guards bmMemorySources
  TnxMemorySources bmMemorySources;
  std::uint64_t bmTransCommitCount = 0;
  std::uint64_t bmTransNestedCommitCount = 0;
  std::uint64_t bmTransRollbackCount = 0;
  std::uint64_t bmTransNestedRollbackCount = 0;
  std::uint64_t bmTransDeadlockCount = 0;
  std::uint64_t bmTransCorruptedCount = 0;
  std::vector<std::uint8_t> bmSnapShotFlags;
  std::vector<TnxBaseTransaction*> bmSnapShotTrans;
  std::uint32_t bmActiveSnapShotCount = 0;
  // Changes of copies so far (CopiesChanged); starts at 1, so that an empty entry never counts.
  std::atomic<std::uint64_t> bmCopyEpoch{1};
  // Calls of UpdateBlockList so far (wraps; only differences count).
  std::uint32_t bmListMoves = 0;

private:
  // aTrans's own copy of block aBlockNumber of aFile as noted at the current level and copy
  // count, or nil.
  TnxBaseTransaction::TOwnCopy* FindOwnCopy(const TnxBaseFile* aFile, const TnxBaseTransaction* aTrans,
                                            TnxBlockNumber aBlockNumber);
  // Notes the bytes just handed out for image b when they are aTrans's copy at its current level.
  void NoteOwnCopy(TnxBaseTransaction* aTrans, TnxReadOnlyBlock* b, PnxBlock aBytes);
  static std::uint32_t OwnCopySlot(const TnxBaseTransaction* aTrans, const TnxBaseFile* aFile,
                                   TnxBlockNumber aBlockNumber) {
    return (aBlockNumber ^ static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(aFile) >> 6)) &
           aTrans->btOwnCopiesMask;
  }
  // A hit of a noted copy counts as a use (UpdateBlockList) only once the lists have moved
  // by half the mapped tier's blocks since the copy was last counted: a copy used again and
  // again so stays in the warm half of its list without a list move (and the reads of its
  // neighbours) at every fetch.
  void CountOwnCopyUse(TnxBaseTransaction::TOwnCopy& aCopy);
  // The copies pass the format's check and no file of the transaction has failed a flush.
  void ValidateCommit(TnxBaseTransaction* aTrans);
  // Waits, with the lock (held once) let go, until no file of the transaction has a commit in
  // flight.
  void WaitForCommitsInFlight(TnxBaseTransaction* aTrans);
  // Waits, with the lock (held once) let go, while aBusy holds for a file of the transaction;
  // looks again each time a commit ends its flush.
  void WaitWhileAnyFile(TnxBaseTransaction* aTrans, const std::function<bool(const TnxBaseFile*)>& aBusy);
  // Makes, writes and syncs the journal, with the lock (held once by the caller) let go around
  // the disk work when aLetLockGo.
  void WriteJournal(TnxBaseTransaction* aTrans, bool aLetLockGo);
  void ListRemove(TnxBlockObject* aObject, int aTier, int aKind, int aPart);
  void ListAppend(TnxBlockObject* aObject, int aTier, int aKind, int aPart);
  void ListPrepend(TnxBlockObject* aObject, int aTier, int aKind, int aPart);
  std::uint32_t TierLivePages(int aTier) const;
  bool TierHasExcess(int aTier);
  // Whether bmRemoveExcessBlocks without force would find anything to do (checked under the
  // lock before each fetch's clean-up, which then costs no further lock round trips).
  bool HasExcess();
  TnxEvictResult EvictFromList(int aTier, int aKind, bool aForce, std::uint64_t aStart, bool& aStop);
  // Evicts, while the mapped tier has excess, the blocks at the cold end of its frequent list
  // not used for more arrivals than twice the cache holds: what a full cache kept from before
  // goes ahead of the probation, so that a set of blocks used again and again, but at longer
  // intervals than the probation keeps a block, still gets in.
  TnxEvictResult EvictStale(bool aForce);
  void CheckMemoryPressure();
  // Signalled when commits end their flush (guards bmFlushGeneration only).
  std::mutex bmFlushMutex;
  std::condition_variable bmFlushEnded;
  std::uint64_t bmFlushGeneration = 0;
  // Waits, with the lock (held once) let go, until no file of the transaction has a commit in
  // flight that is not a group's.
  void WaitForUngroupedCommits(TnxBaseTransaction* aTrans);
  // Waits likewise until no group commit holds a file of the transaction.
  void WaitForGroupCommits(TnxBaseTransaction* aTrans);
  // Flushes the queue's open group (the caller leads).
  void FlushCommitGroup(TnxCommitGroupQueue& aQueue);
  // The group commit queues, one per journal folder and type.
  std::mutex bmGroupQueuesLock;
  std::map<std::string, std::shared_ptr<TnxCommitGroupQueue>> bmGroupQueues;
  std::atomic<std::uint64_t> bmGroupMembers{0};
  std::atomic<std::uint64_t> bmGroupFlushes{0};
};

// Holds the buffer manager's lock for a scope.
class TnxBufferManagerLock {
public:
  // Inside a read run of the same cache the thread holds the lock already: no round trip.
  explicit TnxBufferManagerLock(TnxBufferManager* aBufMgr) : FBufMgr(aBufMgr->InRun() ? nullptr : aBufMgr) {
    if (FBufMgr) FBufMgr->Lock();
  }
  ~TnxBufferManagerLock() {
    if (FBufMgr) FBufMgr->Unlock();
  }
  TnxBufferManagerLock(const TnxBufferManagerLock&) = delete;
  TnxBufferManagerLock& operator=(const TnxBufferManagerLock&) = delete;

private:
  TnxBufferManager* FBufMgr;
};

// A read run: one hold of the cache's lock over a series of block fetches for reading (the
// blocks of a BLOB). The fetches inside take the lock no further and leave the trim of the cache
// to the run's end, when the fetched blocks are still held; a disk read inside lets the lock go
// as a fetch alone does. Fetches for a change do not belong in a run.
class TnxBufferManagerRun {
public:
  explicit TnxBufferManagerRun(TnxBufferManager* aBufMgr)
      : FBufMgr(aBufMgr->InRun() ? nullptr : aBufMgr), FOuter(TnxBufferManager::tlRunOf) {
    if (!FBufMgr) return;
    FBufMgr->Lock();
    TnxBufferManager::tlRunOf = FBufMgr;
  }
  ~TnxBufferManagerRun() {
    if (!FBufMgr) return;
    try {
      FBufMgr->TrimAfterRun();
    } catch (...) {
      // The trim is the cache's housekeeping: the next fetch outside a run does it again.
    }
    TnxBufferManager::tlRunOf = FOuter;
    FBufMgr->Unlock();
  }
  TnxBufferManagerRun(const TnxBufferManagerRun&) = delete;
  TnxBufferManagerRun& operator=(const TnxBufferManagerRun&) = delete;

private:
  TnxBufferManager* FBufMgr;
  const TnxBufferManager* FOuter;
};

// Blocks of one file read by consecutive numbers inside a read run (TnxBufferManagerRun), as a
// BLOB's blocks mostly lie: one look-up of the cache's index for up to nxMax blocks instead of a
// fetch each. The blocks taken count as used when the next look-up starts or the object goes, in
// their order, which leaves the cache as the same fetches one by one would. Bytes handed out stay
// valid as PeekBlock's do: until the next block is asked for. The object must go before the run.
class TnxBlockRun {
public:
  static constexpr std::uint32_t nxMax = 32;
  TnxBlockRun(TnxBlockAccess& aAccess, TnxBaseTransaction* aTrans) : FAccess(aAccess), FTrans(aTrans) {}
  ~TnxBlockRun() { Flush(); }
  TnxBlockRun(const TnxBlockRun&) = delete;
  TnxBlockRun& operator=(const TnxBlockRun&) = delete;
  // Block aBlock's bytes checked as TnxBlockAccess::PeekBlock checks them. When aBlock is not
  // the next one of the current look-up, a new look-up starts at it for up to aAhead blocks (the
  // caller's guess of how many it will read in order); a block the look-up cannot give goes
  // PeekBlock's way.
  PnxBlock Peek(TnxBlockNumber aBlock, std::int32_t aID, std::uint32_t aAhead) {
    const std::uint32_t k = aBlock - FFirst;
    if (k < FCount) {
      // The block just taken again: a fetch one by one would find it last in its list already
      // and count nothing.
      if (k + 1 == FTaken) return FBytes[k];
      if (k == FTaken) {
        // Counted before the check, as a fetch counts the block before its check fails.
        ++FTaken;
        Verify(FBytes[k], aBlock, aID);
        return FBytes[k];
      }
    }
    return LookUp(aBlock, aID, aAhead);
  }
  // TnxBlockAccess::ValidBlock for the run's transaction, its block count taken once: the file
  // neither grows nor shrinks while the run holds the cache's lock.
  bool Valid(TnxBlockNumber aBlock) {
    if (!FUsedKnown) {
      FUsed = FAccess.UsedBlocksFor(FTrans);
      FUsedKnown = true;
    }
    return aBlock != 0 && aBlock < FUsed;
  }

private:
  void Flush();
  // A new look-up from aBlock on (or PeekBlock's way).
  PnxBlock LookUp(TnxBlockNumber aBlock, std::int32_t aID, std::uint32_t aAhead);
  void Verify(PnxBlock aBytes, TnxBlockNumber aBlock, std::int32_t aID) {
    if (!FFactory->VerifiesQuickly(aBytes, aBlock, aID)) FFactory->VerifyID(aBytes, aBlock, aID);
  }
  TnxBlockAccess& FAccess;
  TnxBaseFileHeaderAccessFactory* FFactory = nullptr;
  TnxBaseTransaction* FTrans;
  std::uint32_t FUsed = 0;
  bool FUsedKnown = false;
  TnxBlockNumber FFirst = 0;
  std::uint32_t FCount = 0;
  std::uint32_t FTaken = 0;
  TnxReadOnlyBlock* FImages[nxMax];
  PnxBlock FBytes[nxMax];
};

}  // namespace korvi
