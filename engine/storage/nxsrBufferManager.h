#pragma once
// The block cache of an engine instance (TnxBufferManager): it fetches, adds, changes and discards
// the blocks of its files for transactions, keeps the committed images with their transaction
// copies and older snapshot images in bounded and tiered memory, and commits transactions (alone
// or in a group commit) by writing journal, table files and headers in a crash-safe order. With
// it go the guards of its lock: a scope's hold of the lock (TnxBufferManagerLock) and a read run
// (TnxBufferManagerRun).
//
// Every structure of the cache is guarded by the buffer manager's one padlock, which is let go
// only while a block is read from disk and while a flush writes. The fields of the objects it
// keeps (nxsrCacheBlocks.h), of its files (nxsrBaseFile.h) and of transactions
// (nxsrTransactions.h) are shared by the cache, the file classes, the header formats and the
// journal, which all work under that lock; outside callers use the operations.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/base/nxllSync.h"
#include "engine/base/nxllTypes.h"
#include "engine/base/nxllUtils.h"
#include "engine/storage/nxsrBaseFile.h"
#include "engine/storage/nxsrBlockAccess.h"
#include "engine/storage/nxsrBlocks.h"
#include "engine/storage/nxsrCacheBlocks.h"
#include "engine/storage/nxsrTemporaryStorageBase.h"
#include "engine/storage/nxsrTransactions.h"
#include "rtl/StringList.h"

namespace korvi {

struct TnxCommitGroup;
struct TnxCommitGroupQueue;
// The storage tests' narrow view of the cache's internals (defined by the tests only).
struct TnxBufferManagerTestAccess;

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
  // GetBlock for a caller that holds the lock already (TnxBufferManagerLock or a read run): the
  // recursive lock taken again costs a round trip on every fetch.
  PnxBlock GetBlockHeld(TnxBaseFile* aFile, TnxBaseTransaction* aTrans, TnxBlockNumber aBlockNumber, bool aMarkDirty,
                        TnxReleaseMethod& aReleaseMethod);
  // A read run's fetch without a hold (TnxBlockAccess::PeekBlock); raises outside a run.
  PnxBlock PeekBlock(TnxBaseFile* aFile, TnxBaseTransaction* aTrans, TnxBlockNumber aBlockNumber);
  // Inside a read run only: the images of aFile's blocks aFirst, aFirst + 1, ... (at most aCount)
  // whose bytes for aTrans are the committed ones, already mapped in memory, with those bytes. It
  // stops at the first block that needs PeekBlock's way (not cached or not mapped, being read, a
  // copy of aTrans's own, a snapshot's reader). Nothing is counted as used: TouchRun does that.
  std::uint32_t FindRun(TnxBaseFile* aFile, TnxBaseTransaction* aTrans, TnxBlockNumber aFirst, std::uint32_t aCount,
                        TnxReadOnlyBlock** aImages, PnxBlock* aBytes);
  // Inside a read run only, a hint and nothing else: asks the memory for what a peek at aFile's
  // block aBlockNumber will read, one link of the chain per stage, so that a reader of scattered
  // blocks overlaps the waits for several blocks. Stage 0 asks for the block's image, stage 1 for
  // its cache block (the image is in the processor's cache by then), stage 2 for the block's first
  // line, its tail (the owner's tag) and the line at aOffset. A block not cached, not mapped or
  // being read is left to the peek.
  void PrefetchForPeek(const TnxBaseFile* aFile, TnxBlockNumber aBlockNumber, int aStage, std::uint32_t aOffset) const;
  // The use of images FindRun gave, in their order: counted and moved in the cache's lists as the
  // same fetches one by one count and move them.
  void TouchRun(TnxReadOnlyBlock* const* aImages, std::uint32_t aCount);
  // A block of the file's end, for change in aTrans. With aZeroed: set true when the block's image
  // was made here, so that the transaction's copy handed out is fresh zeroed memory but for the
  // LSN its making wrote (an image found instead may hold bytes of an earlier use).
  PnxBlock AddBlock(TnxBaseFile* aFile, TnxBaseTransaction* aTrans, TnxBlockNumber aBlockNumber,
                    TnxReleaseMethod& aReleaseMethod, bool* aZeroed = nullptr);
  // aHeld: the bytes a hold of the caller's gives of this block (nil if none). Where they are the
  // transaction's own copy at its level already, they are the answer, found without the lock.
  void DirtyBlock(TnxBaseFile* aFile, TnxBlockNumber aBlockNumber, TnxBaseTransaction* aTrans,
                  PnxBlock& aModifiableBlock, PnxBlock aHeld = nullptr);
  void DiscardBlock(TnxBaseFile* aFile, TnxBlockNumber aBlockNumber, TnxBaseTransaction* aTrans);
  // Frees the committed image of aFile's block when its bytes are on disk and nobody holds it,
  // changes it or reads it through a snapshot (outside a read run of this thread), as eviction
  // would free it; for a reader that will not come back to the block. Whether it went.
  bool DropReadImage(TnxBaseFile* aFile, TnxBlockNumber aBlockNumber);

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
  // Nanoseconds members spent in AwaitGroupCommit, leading or waiting, summed over all of them.
  std::uint64_t GroupCommitWaitNs() const { return bmGroupWaitNs.load(); }
  // Members waiting in AwaitGroupCommit for a flush now (not leading one), and the times a
  // waiting member was woken while a flush still ran and its group was not done (it slept again).
  std::uint64_t GroupCommitWaiting() const { return bmGroupWaiting.load(); }
  std::uint64_t GroupCommitIdleWakes() const { return bmGroupIdleWakes.load(); }
  // Flush ends that woke waiting members of the next group to take the lead over.
  std::uint64_t GroupCommitHandOffs() const { return bmGroupHandOffs.load(); }
  void RollbackTransaction(TnxBaseTransaction* aTrans);
  void RollbackTransactionLevel(TnxBaseTransactionLevel* aTransLevel);

  // Working memory of the size, locked by its handle's users; aPresent false leaves making its
  // pages present to its user (nxAllocBlockMemory), until it comes back from temporary storage.
  TnxScratchBlockHandle CreateScratchBlock(TnxBlockSizeAll aSize, bool aPresent = true);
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
  // nxAddressSpaceReserve. The figures are read again after nxMemoryCheckInterval ms, 1 s when ample.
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
  // The count CopiesChanged moves: a copy noted at one count is the same copy while it stands.
  std::uint64_t CopyEpoch() const { return bmCopyEpoch.load(std::memory_order_relaxed); }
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
  std::atomic<std::uint64_t> bmMemoryCheckedAt{0};  // tick the last reading counts from, 0: read at the next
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
  // Bytes of committed images kept beside the first copies that took their memory
  // (TnxModifiedBlock::KeptCommitted).
  std::atomic<std::uint64_t> bmKeptCommittedBytes{0};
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
  // TnxReadOnlyBlock::DropIfUnchanged over the transaction's blocks (its outermost level).
  void DropUnchangedCopies(TnxBaseTransaction* aTrans);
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
  // Runs after nearly every block fetch: the clock is looked at once in 64 questions of a thread
  // (a count of the thread's own: a shared one costs a locked add per fetch), inline; the rest,
  // and the system's figures once in nxMemoryCheckInterval, out of line.
  void CheckMemoryPressure() {
    thread_local std::uint32_t tlPressureChecks = 0;
    if (bmMemoryCheckedAt.load(std::memory_order_relaxed) != 0 && (tlPressureChecks++ & 63) != 0) return;
    CheckMemoryPressureNow();
  }
  void CheckMemoryPressureNow();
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
  std::atomic<std::uint64_t> bmGroupWaitNs{0};
  std::atomic<std::uint64_t> bmGroupWaiting{0};
  std::atomic<std::uint64_t> bmGroupIdleWakes{0};
  std::atomic<std::uint64_t> bmGroupHandOffs{0};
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

// A walk that reads once: while one stands, this thread's walks over the data blocks of the
// named files give back each block they leave (TnxBufferManager::DropReadImage). A copy that
// replaces the table it reads (a pack) never comes back to a block it passed, and its new
// blocks then take that memory instead of memory the system has to make present.
class TnxReadOnceScope {
public:
  explicit TnxReadOnceScope(std::vector<const TnxBaseFile*> aFiles)
      : FFiles(std::move(aFiles)), FOuter(tlInnermost) {
    tlInnermost = this;
  }
  ~TnxReadOnceScope() { tlInnermost = FOuter; }
  TnxReadOnceScope(const TnxReadOnceScope&) = delete;
  TnxReadOnceScope& operator=(const TnxReadOnceScope&) = delete;
  // Whether this thread's walks over aFile read once.
  static bool Covers(const TnxBaseFile* aFile) {
    for (const TnxReadOnceScope* s = tlInnermost; s; s = s->FOuter)
      for (const TnxBaseFile* f : s->FFiles)
        if (f == aFile) return true;
    return false;
  }

private:
  std::vector<const TnxBaseFile*> FFiles;
  const TnxReadOnceScope* FOuter;
  static inline thread_local const TnxReadOnceScope* tlInnermost = nullptr;
};

}  // namespace korvi
