#pragma once
// Transactions as the block cache sees them: the transaction with its nested levels and its
// snapshot state, the flush list of an outermost commit, the base of the journal engines with
// their registry, and the ticket of a member of a group commit. The commit, the rollback and
// the group commit themselves are operations of the buffer manager (nxsrBufferManager.h), and
// the lists and counters a transaction keeps of its blocks and files change only under its lock.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxllComponent.h"
#include "engine/base/nxllSync.h"
#include "engine/base/nxllTypes.h"
#include "engine/storage/nxsrBlocks.h"
#include "engine/storage/nxsrTypes.h"

namespace korvi {

class TnxBufferManager;
class TnxBaseFile;
struct TnxGatheredWrites;
class TnxReadOnlyBlock;
class TnxModifiedBlock;
class TnxBlockSnapShot;
class TnxBlockSnapShotLink;
class TnxFileSnapShotLink;
class TnxBaseTransaction;
class TnxFlushList;
class TnxBlockAccess;
class TnxBaseJournalEngine;
struct TnxCommitGroup;
struct TnxCommitGroupQueue;
// The storage tests' narrow view of the cache's internals (defined by the tests only).
struct TnxBufferManagerTestAccess;

// Journal errors.
KORVI_NX_EXCEPTION(EnxBaseJournalEngineException, EnxServerException)


// Transaction level states and transaction states as bit flags.
using TnxTransactionLevelStates = std::uint8_t;
constexpr TnxTransactionLevelStates tlsCorrupted = 1;
constexpr TnxTransactionLevelStates tlsDeadlocked = 2;
constexpr TnxTransactionLevelStates tlsNoMoreNested = 4;
using TnxTransactionStates = std::uint8_t;
constexpr TnxTransactionStates tsFailsafe = 1;
constexpr TnxTransactionStates tsSnapshot = 2;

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

// One block kept for change with its hold, from one change of a transaction to its next ones,
// so that they need no fetch: the transaction's copy of block Number of a file, trusted only while
// the transaction stands at the outermost level it was kept at with no nested start absorbed (a
// nested level has its own copy of a block, and one ended leaves the copy it made behind, so
// nothing is kept at a nested level). What else may make the copy kept differ from the one a
// fetch would hand out is the keeper's rule, given as a stamp taken when the block is kept and
// compared when it is asked for: the transaction's LSN for a block kept within one run of changes
// (TnxKeptBlockForChange), the cache's count of copy changes for the headers a transaction keeps
// across its client's calls (TnxBaseTransaction::KeepHeaderBlock).
class TnxKeptBlock {
public:
  TnxKeptBlock() = default;
  ~TnxKeptBlock() { Drop(); }
  TnxKeptBlock(const TnxKeptBlock&) = delete;
  TnxKeptBlock& operator=(const TnxKeptBlock&) = delete;
  // Block aBlock of aFile as aTrans's copy, or null when another is kept or the one kept may no
  // longer be that copy (another level, or another stamp than aStamp).
  inline PnxBlock Get(const TnxBaseTransaction* aTrans, const void* aFile, TnxBlockNumber aBlock,
                      std::uint64_t aStamp) const;
  // Whether block aBlock of aFile is the one kept (whatever the transaction's state).
  bool Holds(const void* aFile, TnxBlockNumber aBlock) const { return kbBlock && kbFile == aFile && kbNumber == aBlock; }
  // Whether the block kept is held through the image aImage.
  bool HeldThrough(const TnxReadOnlyBlock* aImage) const { return kbBlock && kbRelease.Image() == aImage; }
  // Takes over the hold of a block the caller has just made aTrans's copy (aRelease is emptied), in
  // place of the one kept before, which goes in any case. False where nothing may be kept (no
  // transaction, a nested start absorbed, or a nested level unless aNestedToo): the caller keeps
  // its hold. A block kept at a nested level (aNestedToo) is handed out at that level alone, and
  // the stamp must then change with every change of a copy's level or memory (the cache's count
  // of copy changes): the level's end, or a level above it handed down, moves the copy.
  bool Keep(const TnxBaseTransaction* aTrans, const void* aFile, TnxBlockNumber aBlock, PnxBlock aPtr,
            TnxReleaseMethod& aRelease, std::uint64_t aStamp, bool aNestedToo = false);
  // Lets the kept block go.
  void Drop();
  // The kept block whatever the transaction's state since, or null: for a change made to it
  // under the kept hold that must reach it before it is let go.
  PnxBlock HeldBlock() const { return kbBlock; }

private:
  const TnxBaseTransaction* kbTrans = nullptr;
  const void* kbFile = nullptr;
  TnxBlockNumber kbNumber = 0;
  PnxBlock kbBlock = nullptr;
  TnxReleaseMethod kbRelease;
  const TnxBaseTransactionLevel* kbLevel = nullptr;
  std::uint64_t kbStamp = 0;
  bool kbNestedToo = false;
};

class TnxBaseTransaction : public TnxObject {
  KORVI_NX_CLASS(TnxBaseTransaction, TnxObject)
public:
  // aOwnFirstLevel: the first level is a base level; a subclass with its own level class passes
  // false and makes its first level itself (one made here only to be replaced cost every
  // transaction an allocation).
  TnxBaseTransaction(TnxBufferManager* aBufferManager, TnxObject* aOwningSession, bool aIsSnapshot, bool aFailSafe,
                     bool aOwnFirstLevel = true);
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
  // The levels of this transaction rolled back so far: what was remembered of a level's blocks
  // before one went back may no longer hold.
  std::uint64_t RolledBackLevels() const { return btRolledBackLevels; }
  std::uint32_t BlockCount() const { return btBlockCount; }

  // The snapshot's identifier: its bit in the snapshot flags of the files it has looked at.
  std::uint32_t SnapshotID() const { return btSnapshotID; }

  // Header blocks this transaction fetched for change, kept with their holds from one change to
  // the next, across the calls of its client: a cursor deleting or inserting row by row
  // otherwise fetched them for change for every row (the header block of a table's indices for
  // the key counts, aOwner the indices engine; a file's header for a record engine's counts,
  // aOwner the block access). aFile is the cached file (TnxBaseFile) the block belongs to: a file
  // that goes lets its kept blocks go first (TnxBufferManager::RemoveFile), so no later file at
  // the same address finds them. One of each kind. A block is handed out only while it is certainly
  // the transaction's copy as a fetch would hand it to this transaction now: at the outermost
  // level it was kept at, with no nested start absorbed, and no copy of any transaction
  // changed, moved, dropped or given other memory since (the cache's count of copy changes as
  // kept, see TnxBufferManager::CopiesChanged). Else null, and the caller fetches it.
  enum TKeptHeaderKind : std::uint8_t { khIndices = 0, khFile = 1, khKinds = 2 };
  PnxBlock KeptHeaderBlock(TKeptHeaderKind aKind, const void* aOwner, const void* aFile, TnxBlockNumber aBlock) const;
  // Takes over the hold of a block just fetched for change (aRelease is emptied) in place of the
  // one of its kind kept before; false at a nested level or with a nested start absorbed, where
  // nothing is kept and the caller keeps its hold.
  bool KeepHeaderBlock(TKeptHeaderKind aKind, const void* aOwner, const void* aFile, TnxBlockNumber aBlock,
                       PnxBlock aPtr, TnxReleaseMethod& aRelease);
  // Lets the kept blocks go. Before every commit and rollback of a level and before the
  // transaction goes, and where the cache destroys an image (a file that goes).
  void DropKeptHeaderBlocks();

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
  std::uint64_t btRolledBackLevels = 0;
  // The transaction's own copies it fetched, by file and number, with their bytes: a fetch of
  // one of them again (the nodes of a descent, the leaf it changes, the headers, the block a
  // record engine fills) skips the file's block index and the image's way to its copy. An entry
  // counts only while the cache's count of copy changes (TnxBufferManager::CopiesChanged) is the
  // one it was made at and the transaction is at the level it was made at: any copy dropped,
  // moved to another level, discarded, evicted or given other memory, any image destroyed,
  // makes every entry of every transaction stale at once. One entry a slot (a later copy of the
  // same slot takes it); the slots grow with the transaction's blocks, up to nxOwnCopiesMax.
  // Made on the first fetch of an own copy; changed under the cache lock only, and read under it
  // but for DirtyBlock's check of a block its caller holds (see TnxBufferManager::DirtyBlock).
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
    // The image's size in pages (at least 1), kept here so that a use counted reads nothing of
    // the image but its hold count: the image's fields lie apart in memory and each one read
    // was a wait on a line of its own.
    std::uint32_t Pages = 1;
  };
  // A small transaction (one row changed) has a handful of blocks: its first table is cheap to
  // make and clear, and a larger transaction grows it as its blocks grow.
  static constexpr std::uint32_t nxOwnCopiesMin = 16;
  static constexpr std::uint32_t nxOwnCopiesMax = 1u << 16;
  std::unique_ptr<TOwnCopy[]> btOwnCopies;
  std::uint32_t btOwnCopiesMask = 0;
  // Set while the commit writes its journal with the buffer manager's lock let go: the cache
  // leaves the transaction's blocks alone (no write-through commit) until it is back.
  bool btJournaling = false;

  // A kept header with the engine or block access it was kept for; the stamp is the cache's count
  // of copy changes.
  struct TKeptHeader {
    const void* Owner = nullptr;
    TnxKeptBlock Block;
  };
  TKeptHeader btKeptHeaders[khKinds];

  // Block list and file list bookkeeping (under the cache lock).
  void AddBlockToList(TnxReadOnlyBlock* aBlock);
  void RemoveBlockFromList(TnxReadOnlyBlock* aBlock);
  void AddFileToList(TnxBaseFile* aFile);
  void RemoveFileFromList(TnxBaseFile* aFile);

protected:
  std::vector<std::unique_ptr<TnxBaseTransactionLevel>> btLevels;
};

inline PnxBlock TnxKeptBlock::Get(const TnxBaseTransaction* aTrans, const void* aFile, TnxBlockNumber aBlock,
                                  std::uint64_t aStamp) const {
  if (!kbBlock || kbFile != aFile || kbNumber != aBlock || kbTrans != aTrans || !aTrans) return nullptr;
  const TnxBaseTransactionLevel* level = aTrans->TransLevel();
  if (level != kbLevel || (level->Prev() && !kbNestedToo) || level->NestingCount() != 0 || kbStamp != aStamp)
    return nullptr;
  return kbBlock;
}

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
  // The journal takes a group's blocks as the table files will hold them, once the group's leader
  // has gathered them (AddGathered, before FinalizeJournal): recovery then completes the group
  // instead of taking it back, and the journal's end need not reach the disk before the members
  // return (DeleteJournal leaves it to whatever next changes the table files).
  virtual bool TakesGatheredImages() const { return false; }
  // Once complete on disk, recovery completes the commit from the journal's after images (rather
  // than taking it back from before images): a failure to write the tables after that leaves the
  // commit durable, and its members are told it committed.
  virtual bool CompletesAtRecovery() const { return false; }
  // aPastEndSynced: the runs of blocks made past the file's committed end were written into the
  // table file and synced ahead of the journal; they take no image (a group cut short before its
  // journal is complete leaves them past the end its header counts, where they matter to nobody).
  virtual void AddGathered(TnxBaseFile* aTable, const TnxGatheredWrites& aWrites, bool aPastEndSynced) {}
  // The group's images went into the journal behind those of earlier groups, which stays
  // complete on disk: the table files need no sync of their own before the members return (the
  // journal's end syncs them first). Known once FinalizeJournal has run.
  virtual bool LeavesTablesUnsynced() const { return false; }
  // Table files an earlier group's images in this journal name (a failed flush marks them
  // failed too: the journal that stays for recovery holds their images).
  virtual std::vector<TnxBaseFile*> EarlierGroupsFiles() const { return {}; }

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

}  // namespace korvi
