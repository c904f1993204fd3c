// Images, their transaction copies and the transactions: making blocks dirty per nesting level,
// committing and rolling back levels, and the outermost commit that journals, writes and forces
// the table files in a crash-safe order.

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <set>
#include <utility>

#include "engine/storage/nxsrBufferManager.h"
#include "engine/storage/nxseJournalEngine.h"
#include "engine/storage/nxsrStoredReadAhead.h"

namespace korvi {

namespace {
[[noreturn]] void RaiseFileFailed(TnxBaseFile* aFile) {
  throw EnxBaseFileException(DBIERR_WRITEERR,
                             std::string("INTERNAL: File %s could not be written completely and must be recovered "
                                         "before it takes further changes"),
                             TVarRecs{aFile->FileName()});
}
}  // namespace

// ---- Read-only images ---------------------------------------------------------------------------------

TnxReadOnlyBlock::TnxReadOnlyBlock(TnxBufferManager* aBufferManager, TnxBaseFile* aFile, TnxBlockNumber aBlockNum,
                                   bool aNew)
    : TnxBlockObject(aBufferManager, aFile->fiBlockSize), robFile(aFile), robBlockNum(aBlockNum), robNew(aNew) {
  boMayWait = !aNew && !aFile->IsTemporary();
}

TnxReadOnlyBlock::~TnxReadOnlyBlock() {
  if (boBufferManager) boBufferManager->CopiesChanged();
}

std::uint32_t TnxReadOnlyBlock::BlockSize() const { return nxBlockSizeAllBytes(boBlockSize); }

void TnxReadOnlyBlock::ReleaseHold() { robRefCount.fetch_sub(1); }

void TnxReadOnlyBlock::Validate(PnxBlock aBlock) {
  if (robFile && robFile->fiHeaderAccessFactory) robFile->fiHeaderAccessFactory->ValidateBlock(aBlock, robBlockNum);
}

TnxLSN TnxReadOnlyBlock::LSN() { return nxGetInt64(CommittedBytes() + nxbhLSN); }

void TnxReadOnlyBlock::WaitForLoad() {
  while (robLoading) {
    Ref<InxManualEvent> ev = robLoading;
    ++robWaiting;
    std::int32_t depth = boBufferManager->UnlockAll();
    ev->WaitFor();
    boBufferManager->RelockAll(depth);
    --robWaiting;
  }
}

void TnxReadOnlyBlock::CacheBlockNeeded() {
  WaitForLoad();
  if (boCacheBlock || robNew) return;
  NewCacheBlock(false);
  Ref<InxManualEvent> ev = nxAcquireManualEvent();
  robLoading = ev;
  std::int32_t depth = boBufferManager->UnlockAll();
  try {
    robFile->ReadBlock(this);
  } catch (...) {
    boBufferManager->RelockAll(depth);
    // Waiting threads wake and find the block unread: the next request reads it afresh.
    FreeCacheBlock();
    robLoading = nullptr;
    ev->SignalEvent();
    throw;
  }
  boBufferManager->RelockAll(depth);
  robLoading = nullptr;
  ev->SignalEvent();
}

PnxBlock TnxReadOnlyBlock::CommittedBytes() {
  WaitForLoad();
  if (!boCacheBlock) {
    if (robNew) return const_cast<PnxBlock>(nxSharedEmptyBlock());
    CacheBlockNeeded();
    if (!boCacheBlock) return const_cast<PnxBlock>(nxSharedEmptyBlock());
  }
  PnxBlock p = boCacheBlock->Block();
  boBufferManager->UpdateBlockList(this, true);
  return p;
}

bool TnxReadOnlyBlock::ReadCommittedAsStored(void* aOut, std::uint32_t aBytes, TnxStoredReadAhead* aAhead) {
  TnxBaseFile* f = robFile;
  // Only the image whose bytes went to the file and were not taken back since; a block 0 is
  // coded with the table's checksum, which the file's copy may not carry yet.
  if (!f || robBlockNum == 0 || robNew || robUnwritten || robPastEnd || f->fiFailed ||
      (f->fiAttributes & (nxfaTemporary | nxfaMemTable)) != 0 || aBytes != f->BlockSizeBytes() || !f->FileIsOpen())
    return false;
  // Bytes still in the cache of a file that is not coded are copied faster than read.
  if (boCacheBlock && !f->EncryptionEngine()) return false;
  std::int32_t depth = boBufferManager->UnlockAll();
  try {
    if (aAhead) aAhead->Read(f, robBlockNum, aBytes, aOut);
    else f->ReadFileExactAt(std::int64_t(robBlockNum) << f->BlockShift(), aBytes, aOut);
  } catch (...) {
    boBufferManager->RelockAll(depth);
    throw;
  }
  boBufferManager->RelockAll(depth);
  return true;
}

PnxBlock TnxReadOnlyBlock::Block(TnxBaseTransaction* aTrans, bool aMarkDirty, TnxReleaseMethod& aReleaseMethod) {
  PnxBlock result = Bytes(aTrans, aMarkDirty);
  robRefCount.fetch_add(1);
  aReleaseMethod = TnxReleaseMethod();
  aReleaseMethod.FBlock = this;
  return result;
}

PnxBlock TnxReadOnlyBlock::Bytes(TnxBaseTransaction* aTrans, bool aMarkDirty) {
  PnxBlock result = nullptr;
  if (aTrans && aTrans == robTrans && robBlockListTail) {
    result = robBlockListTail->mbGetBlock(aMarkDirty);
  } else {
    if (aTrans && aTrans->IsSnapshot()) {
      std::uint32_t id = aTrans->btSnapshotID;
      if (id < robSnapShotLinks.size() && robSnapShotLinks[id]) {
        result = robSnapShotLinks[id]->bsslBlockSnapShot->Bytes();
      } else {
        std::vector<std::uint8_t>& flags = robFile->fiSnapShotFlags;
        if (flags.size() <= id / 8) flags.resize(id / 8 + 1, 0);
        if ((flags[id / 8] & (1u << (id % 8))) == 0) boBufferManager->CreateFileSnapShotLink(robFile, aTrans);
      }
    }
    if (!result) result = CommittedBytes();
  }
  return result;
}

TnxEvictResult TnxReadOnlyBlock::CheckedEvict(bool aForce) {
  if (robRefCount.load() > 0 || robWaiting > 0 || robLoading) return erNone;
  if (robUnwritten) return erNone;
  if (!robFile->IsTemporary() || robNew) {
    if (!boCacheBlock) return erNone;
    // The bytes are on disk, or still reachable through copies and older images.
    FreeCacheBlock();
    if (!robBlockListTail && !robTrans && !robSnapShotBlockHead && !robSnapShotLinkHead)
      boBufferManager->DestroyImage(this);
    return erThis;
  }
  return EvictCacheBlock(aForce) ? erThis : erNone;
}

bool TnxReadOnlyBlock::CanLendBytes(PnxBlock aCallerHeld) const {
  // The conditions under which CheckedEvict frees the bytes of an image of a file on disk, but
  // for a hold of the caller's on these very bytes: the caller is the one about to change them
  // (it reads on through the copy, which then has that memory), and no other hold can come
  // while the cache's lock is held. A file whose copies another thread may commit keeps the
  // stricter rule.
  const std::int32_t own =
      aCallerHeld && boCacheBlock && aCallerHeld == boCacheBlock->MappedBytes() &&
              (robFile->fiAttributes & nxfaTransWriteThrough) == 0
          ? 1
          : 0;
  return boCacheBlock && !robNew && !robUnwritten && !robLoading && robWaiting == 0 && robRefCount.load() == own &&
         (robFile->fiAttributes & (nxfaTemporary | nxfaMemTable)) == 0;
}

void TnxReadOnlyBlock::MakeDirty(TnxBaseTransaction* aTrans, PnxBlock aCallerHeld) {
  if (!aTrans) throw EnxBaseFileException(DBIERR_INVALIDPARAM, std::string("A block can only change in a transaction"));
  TnxBaseTransactionLevel* level = aTrans->TransLevel();
  if (robBlockListTail) {
    if (robTrans != aTrans)
      throw EnxBaseFileException(DBIERR_WRITEERR,
                                 std::string("INTERNAL: Block %d of file %s is being changed by another transaction"),
                                 TVarRecs{robBlockNum, robFile->FileName()});
    if (robBlockListTail->mbTransLevel->tlLevel < level->tlLevel) new TnxModifiedBlock(this, level);
    return;
  }
  if (robFile->fiFailed) RaiseFileFailed(robFile);
  if (robFile->fiTrans && robFile->fiTrans != aTrans)
    throw EnxBaseFileException(DBIERR_WRITEERR,
                               std::string("INTERNAL: File %s is being changed by another transaction"),
                               TVarRecs{robFile->FileName()});
  if (robFile->fiTrans != aTrans) {
    aTrans->BeforeFileJoins(robFile);
    // Copies of a transaction that went (rolled back, or its flush did not take them) serve no other.
    robFile->fiPrecoded.Clear(false);
  }
  auto* copy = new TnxModifiedBlock(this, level, aCallerHeld);
  if (robFile->fiTrans != aTrans) {
    robFile->fiTrans = aTrans;
    robFile->fiTransLevel = level;
    robFile->fiTransUsedBlocks = robFile->fiUsedBlocks;
    aTrans->AddFileToList(robFile);
  }
  robTrans = aTrans;
  aTrans->AddBlockToList(this);
  PnxBlock bytes = copy->mbGetBlock(true);
  nxPutInt64(bytes + nxbhLSN, aTrans->btLSN);
  OfferQuietBlock(aTrans);
}

namespace {
// A block the transaction made dirty this many blocks ago is taken to be done with: a scan that
// changes its rows in order is long past a data block by then. One that changes again only
// costs the coding thread a coding the flush does again.
constexpr std::uint32_t kQuietDistance = 32;
}  // namespace

void TnxReadOnlyBlock::OfferQuietBlock(TnxBaseTransaction* aTrans) {
  // A small transaction's commit codes its few blocks in one go (side by side) faster than a
  // thread hands them over.
  if (aTrans->btBlockCount <= 2 * kQuietDistance) return;
  TnxReadOnlyBlock* c = aTrans->btTransBlockListTail;
  for (std::uint32_t i = 0; i < kQuietDistance && c; ++i) c = c->robTransPrev;
  if (!c || c->robBlockNum == 0 || !c->robBlockListTail || c->robBlockListTail->mbDiscarded) return;
  TnxBaseFile* f = c->robFile;
  if ((f->fiAttributes & (nxfaTemporary | nxfaMemTable)) != 0 || f->fiFailed) return;
  TnxCacheBlock* bytes = c->robBlockListTail->CacheBlock();
  if (!bytes || !TnxPrecodedBlocks::Codes(f->EncryptionEngine())) return;
  f->fiPrecoded.Offer(f->EncryptionEngine(), c->robBlockNum, bytes->Block(), f->BlockSizeBytes());
}

bool TnxReadOnlyBlock::Commit(bool aForce, bool aIsWTCommit) {
  TnxModifiedBlock* mb = robBlockListTail;
  if (!mb || !robTrans) return false;
  TnxBaseTransaction* trans = robTrans;
  if (!aForce && mb->mbTransLevel != trans->TransLevel()) return false;
  if (TnxModifiedBlock* lower = mb->mbPrev) {
    if (lower->mbTransLevel == mb->mbTransLevel->tlPrev) {
      // The level below takes the newer bytes over.
      lower->TakeCacheBlockFrom(mb);
      lower->mbDiscarded = mb->mbDiscarded;
      robBlockListTail = lower;
      delete mb;
    } else {
      mb->DecreaseTransLevel();
    }
    return false;
  }
  if (mb->mbTransLevel->tlLevel > 0) {
    mb->DecreaseTransLevel();
    return false;
  }
  // The outermost level: the copy becomes the committed image.
  if (!robNew) boBufferManager->KeepOlderImages(this);
  bool discarded = mb->mbDiscarded;
  if (aIsWTCommit && robRefCount.load() > 0) {
    // Readers hold the image: copy the bytes and keep the copy in the transaction.
    if (!boCacheBlock) NewCacheBlock(discarded);
    if (discarded)
      std::memset(boCacheBlock->Block(), 0, boCacheBlock->SizeBytes());
    else
      std::memcpy(boCacheBlock->Block(), mb->mbGetBlock(false), boCacheBlock->SizeBytes());
  } else {
    TakeCacheBlockFrom(mb);
    robBlockListTail = nullptr;
    delete mb;
    trans->RemoveBlockFromList(this);
    robTrans = nullptr;
  }
  if (discarded && boCacheBlock) {
    // Given-up content is written as zeros.
    std::memset(boCacheBlock->Block(), 0, boCacheBlock->SizeBytes());
  }
  if (boCacheBlock) Validate(boCacheBlock->Block());
  else robNew = true;
  if (!robFile->IsTemporary()) robFile->WriteBlock(this);
  if (!discarded) robNew = false;
  if (robBlockNum == 0 && robFile->fiHeaderAccessFactory && boCacheBlock)
    robFile->fiUsedBlocks = robFile->fiHeaderAccessFactory->GetUsedBlocks(boCacheBlock->Block());
  return true;
}

namespace {
// Equal but for the block's LSN, which every change sets, whatever it changed.
bool SameButLSN(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t aBytes) {
  constexpr std::uint32_t after = nxbhLSN + sizeof(TnxLSN);
  return std::memcmp(a, b, nxbhLSN) == 0 && std::memcmp(a + after, b + after, aBytes - after) == 0;
}
}  // namespace

bool TnxReadOnlyBlock::DropIfUnchanged() {
  TnxModifiedBlock* mb = robBlockListTail;
  // One copy at the outermost level of a file on disk; block 0 carries the file's header and its
  // commit's LSN, and a new block has no committed bytes to compare with.
  if (!mb || mb->mbPrev || mb->mbDiscarded || !robTrans || robNew || robBlockNum == 0 || robLoading ||
      (robFile->fiAttributes & (nxfaTemporary | nxfaMemTable | nxfaTransWriteThrough)) != 0 || robFile->IsTemporary())
    return false;
  if (mb->mbTransLevel != robTrans->TransLevel() || !mb->boCacheBlock) return false;
  const PnxBlock now = mb->boCacheBlock->MappedBytes();
  if (!now) return false;  // pushed out to temporary storage: not brought back only to compare
  const std::uint8_t* was = boCacheBlock ? boCacheBlock->MappedBytes() : mb->KeptCommitted();
  if (!was || !SameButLSN(was, now, mb->boCacheBlock->SizeBytes())) return false;
  if (!boCacheBlock) {
    // The copy holds the image's memory: the image takes it back with its own LSN, so the
    // cache keeps what the file holds and needs no read.
    std::memcpy(now + nxbhLSN, mb->KeptCommitted() + nxbhLSN, sizeof(TnxLSN));
    TakeCacheBlockFrom(mb);
  }
  TnxBaseTransaction* trans = robTrans;
  robBlockListTail = nullptr;
  delete mb;
  trans->RemoveBlockFromList(this);
  robTrans = nullptr;
  return true;
}

void TnxBufferManager::DropUnchangedCopies(TnxBaseTransaction* aTrans) {
  bool dropped = false;
  for (TnxReadOnlyBlock* b = aTrans->btTransBlockListHead; b;) {
    TnxReadOnlyBlock* next = b->robTransNext;
    dropped = b->DropIfUnchanged() || dropped;
    b = next;
  }
  if (!dropped || !aTrans->btTransFileListHead || !aTrans->btTransFileListHead->fiTransNext) return;
  // A file left with no block of the transaction changed nothing: it leaves the commit, which
  // neither stamps its block 0 with the commit's LSN nor journals, writes or syncs it. Only while
  // another file of the commit keeps a block, so that the commit's LSN still reaches a table
  // file (the folder's next number is found from them).
  std::vector<TnxBaseFile*> kept;
  for (TnxReadOnlyBlock* b = aTrans->btTransBlockListHead; b; b = b->robTransNext)
    if (std::find(kept.begin(), kept.end(), b->robFile) == kept.end()) kept.push_back(b->robFile);
  if (kept.empty()) return;
  for (TnxBaseFile* f = aTrans->btTransFileListHead; f;) {
    TnxBaseFile* next = f->fiTransNext;
    if (!f->IsTemporary() && std::find(kept.begin(), kept.end(), f) == kept.end()) aTrans->RemoveFileFromList(f);
    f = next;
  }
}

void TnxReadOnlyBlock::Rollback() {
  if (robTrans) RollbackTransLevel(robTrans->TransLevel());
}

void TnxReadOnlyBlock::RollbackTransLevel(TnxBaseTransactionLevel* aLevel) {
  TnxModifiedBlock* mb = robBlockListTail;
  if (!mb || mb->mbTransLevel != aLevel) return;
  TnxBaseTransaction* trans = robTrans;
  TnxBaseFile* file = robFile;
  TnxBufferManager* bm = boBufferManager;
  robBlockListTail = mb->mbPrev;
  delete mb;
  if (!robBlockListTail) {
    if (robNew) {
      bool zero = robBlockNum == 0;
      bm->DestroyImage(this);
      if (zero && trans && file->fiTrans == trans) file->fiTransUsedBlocks = file->fiUsedBlocks;
      return;
    }
    if (trans) trans->RemoveBlockFromList(this);
    robTrans = nullptr;
  }
  if (robBlockNum == 0 && trans && !trans->IsSnapshot() && file->fiTrans == trans && file->fiHeaderAccessFactory) {
    PnxBlock b = robBlockListTail ? robBlockListTail->mbGetBlock(false) : CommittedBytes();
    file->fiTransUsedBlocks = file->fiHeaderAccessFactory->GetUsedBlocks(b);
  }
}

void TnxReadOnlyBlock::RollbackUnwritten() {
  robUnwritten = false;
  if (TnxBlockSnapShot* s = robSnapShotBlockTail) {
    // The bytes the file still holds are those of the newest older image.
    FreeCacheBlock();
    boBufferManager->CopiesChanged();
    boCacheBlock = std::make_unique<TnxCacheBlock>(*s->boCacheBlock, this);
    boBufferManager->UpdateBlockList(this, true);
    return;
  }
  if (robTrans || robBlockListTail || robRefCount.load() > 0 || robSnapShotLinkHead) {
    // Still in use: forget the bytes, the next read fetches what the file holds.
    FreeCacheBlock();
    robNew = false;
    return;
  }
  boBufferManager->DestroyImage(this);
}

// ---- Transaction copies -------------------------------------------------------------------------------

TnxModifiedBlock::TnxModifiedBlock(TnxReadOnlyBlock* aImage, TnxBaseTransactionLevel* aLevel, PnxBlock aCallerHeld)
    : TnxBlockObject(aImage->boBufferManager, aImage->boBlockSize), mbReadOnlyBlock(aImage) {
  // A new copy is counted as no change: it is the first of its image, or the first at a level
  // above its image's others, so no transaction has noted it at its level yet.
  TnxModifiedBlock* prev = aImage->robBlockListTail;
  if (prev) {
    mbDiscarded = prev->mbDiscarded;
    if (!mbDiscarded && prev->boCacheBlock) boCacheBlock = std::make_unique<TnxCacheBlock>(*prev->boCacheBlock, this);
  } else {
    mbDiscarded = aImage->robNew;
    if (!mbDiscarded) {
      TnxBaseFile* f = aImage->robFile;
      bool takeOver = (f->fiAttributes & (nxfaTemporary | nxfaMemTable | nxfaTransWriteThrough)) == nxfaTransWriteThrough;
      aImage->CommittedBytes();
      // An image nobody holds, whose bytes the file has, is one the cache could drop at once:
      // the copy takes its memory instead of a copy of it. Readers then fetch the committed bytes
      // from the file, as after an eviction, and the commit gives the image the copy's memory. A
      // transaction changing blocks by the thousand so needs no fresh memory (whose pages the
      // kernel zeroes first) and no copy of each block.
      // The caller's own hold on the bytes it is about to change does not count: a deletion holds
      // the record's block and the key's leaf from its read to its change.
      const bool lend = aImage->CanLendBytes(aCallerHeld);
      if (!takeOver && lend) takeOver = true;
      if (takeOver && aImage->boCacheBlock && (lend || aImage->robRefCount.load() == 0)) {
        TakeCacheBlockFrom(aImage);
        // A caller that hands its hold in changes the block at once (a record's slot freed, a key
        // taken from its leaf): such a block is seldom put back as it was, and bytes kept for
        // the comparison would be fresh memory (the first large deletion of a process made a
        // large page present for them). Block 0 is never compared (DropIfUnchanged): it carries
        // the file's header and the commit's LSN, so its committed bytes would be copied only to
        // be freed.
        if ((f->fiAttributes & (nxfaTemporary | nxfaMemTable | nxfaTransWriteThrough)) == 0 && !aCallerHeld &&
            aImage->robBlockNum != 0 && (!aLevel || aLevel->BlockCount() < nxKeptCommittedMaxBlocksPerLevel))
          KeepCommittedBytes();
      } else if (aImage->boCacheBlock) {
        boCacheBlock = std::make_unique<TnxCacheBlock>(*aImage->boCacheBlock, this);
      } else {
        boCacheBlock = std::make_unique<TnxCacheBlock>(nullptr, boBlockSize, this, true);
      }
    }
  }
  if (boCacheBlock && !boCacheBlock->cbTempStore) {
    TnxBaseFile* f = aImage->robFile;
    boCacheBlock->cbTempStore = f->fiTempStore ? f->fiTempStore : boBufferManager->bmTempStore.get();
  }
  mbPrev = prev;
  aImage->robBlockListTail = this;
  LinkToLevel(aLevel);
  if (boCacheBlock) boBufferManager->UpdateBlockList(this, true);
}

TnxModifiedBlock::~TnxModifiedBlock() {
  boBufferManager->CopiesChanged();
  UnlinkFromLevel();
  if (mbKeptCommitted) {
    const std::uint32_t n = nxBlockSizeAllBytes(boBlockSize);
    nxFreeBlockMemory(mbKeptCommitted, n);
    boBufferManager->bmKeptCommittedBytes.fetch_sub(n, std::memory_order_relaxed);
  }
}

void TnxModifiedBlock::KeepCommittedBytes() {
  // Called before the change's LSN goes into the copy: the bytes are still the committed ones.
  // A copy of 8 KiB costs a small part of what coding and journaling the block costs when a
  // transaction puts back what it found (a BLOB written again with the same bytes, a column set
  // to the value it has).
  const PnxBlock bytes = boCacheBlock ? boCacheBlock->MappedBytes() : nullptr;
  if (!bytes) return;
  const std::uint32_t n = boCacheBlock->SizeBytes();
  std::atomic<std::uint64_t>& kept = boBufferManager->bmKeptCommittedBytes;
  if (kept.load(std::memory_order_relaxed) + n > nxKeptCommittedMaxBytes || boBufferManager->MemoryIsShort()) return;
  try {
    mbKeptCommitted = nxAllocBlockMemory(n, false);
  } catch (...) {
    return;  // without the kept bytes the copy is written as a changed block
  }
  std::memcpy(mbKeptCommitted, bytes, n);
  kept.fetch_add(n, std::memory_order_relaxed);
}

void TnxModifiedBlock::LinkToLevel(TnxBaseTransactionLevel* aLevel) {
  mbTransLevel = aLevel;
  mbTransLevelNext = nullptr;
  mbTransLevelPrev = aLevel->tlModifiedBlocksTail;
  if (aLevel->tlModifiedBlocksTail) aLevel->tlModifiedBlocksTail->mbTransLevelNext = this;
  else aLevel->tlModifiedBlocksHead = this;
  aLevel->tlModifiedBlocksTail = this;
  aLevel->tlBlockCount++;
}

void TnxModifiedBlock::UnlinkFromLevel() {
  TnxBaseTransactionLevel* l = mbTransLevel;
  if (!l) return;
  if (mbTransLevelPrev) mbTransLevelPrev->mbTransLevelNext = mbTransLevelNext;
  else l->tlModifiedBlocksHead = mbTransLevelNext;
  if (mbTransLevelNext) mbTransLevelNext->mbTransLevelPrev = mbTransLevelPrev;
  else l->tlModifiedBlocksTail = mbTransLevelPrev;
  mbTransLevelPrev = nullptr;
  mbTransLevelNext = nullptr;
  l->tlBlockCount--;
  mbTransLevel = nullptr;
}

void TnxModifiedBlock::DecreaseTransLevel() {
  boBufferManager->CopiesChanged();
  TnxBaseTransactionLevel* below = mbTransLevel->tlPrev;
  UnlinkFromLevel();
  LinkToLevel(below);
}

PnxBlock TnxModifiedBlock::mbGetBlock(bool aMarkDirty) {
  if (mbDiscarded) {
    if (!aMarkDirty) return const_cast<PnxBlock>(nxSharedEmptyBlock());
    NewCacheBlock(true);
    mbDiscarded = false;
    return boCacheBlock->Block();
  }
  PnxBlock p = boCacheBlock->Block();
  boBufferManager->UpdateBlockList(this, true);
  return p;
}

void TnxModifiedBlock::Discard() {
  boBufferManager->CopiesChanged();
  mbDiscarded = true;
  if (mbReadOnlyBlock->robFile->IsTemporary()) FreeCacheBlock();
}

TnxEvictResult TnxModifiedBlock::CheckedEvict(bool aForce) {
  if (mbReadOnlyBlock->robRefCount.load() > 0) return erNone;
  TnxBaseFile* f = mbReadOnlyBlock->robFile;
  if ((f->fiAttributes & nxfaTransWriteThrough) && mbReadOnlyBlock->robBlockListTail == this && mbTransLevel) {
    TnxBaseTransaction* trans = mbTransLevel->tlTransaction;
    // A transaction writing its journal is committing already.
    if (trans->btJournaling) return erNone;
    if (trans->Nested()) {
      trans->btWriteThroughCommit = true;
    } else {
      boBufferManager->CommitTransaction(trans, nullptr, true);
      return erMany;
    }
  }
  return EvictCacheBlock(aForce) ? erThis : erNone;
}

// ---- Levels ---------------------------------------------------------------------------------------------

TnxBaseTransactionLevel::TnxBaseTransactionLevel(TnxBaseTransaction* aTransaction)
    : tlPrev(aTransaction->btTransLevelsTail),
      tlLevel(aTransaction->btTransLevelsTail ? aTransaction->btTransLevelsTail->tlLevel + 1 : 0),
      tlTransaction(aTransaction) {
  aTransaction->btTransLevelsTail = this;
}

TnxBaseTransactionLevel::~TnxBaseTransactionLevel() {
  if (tlTransaction->btTransLevelsTail == this) tlTransaction->btTransLevelsTail = tlPrev;
}

void TnxBaseTransactionLevel::MarkCorrupted() {
  bool first = (tlState & tlsCorrupted) == 0;
  for (TnxBaseTransactionLevel* l = tlTransaction->btTransLevelsTail; l; l = l->tlPrev) {
    l->tlState |= tlsCorrupted;
    if (l == this) break;
  }
  if (first) {
    TnxBufferManagerLock g(tlTransaction->btBufferManager);
    tlTransaction->btBufferManager->bmTransCorruptedCount++;
  }
}

void TnxBaseTransactionLevel::MarkDeadlock() {
  bool first = (tlState & tlsDeadlocked) == 0;
  for (TnxBaseTransactionLevel* l = tlTransaction->btTransLevelsTail; l; l = l->tlPrev) {
    l->tlState |= tlsDeadlocked;
    if (l == this) break;
  }
  if (first) {
    TnxBufferManagerLock g(tlTransaction->btBufferManager);
    tlTransaction->btBufferManager->bmTransDeadlockCount++;
  }
}

bool TnxBaseTransactionLevel::StopNested() {
  if (tlNestingCount > 0) {
    --tlNestingCount;
    return false;
  }
  return true;
}

// ---- Transactions ---------------------------------------------------------------------------------------

TnxBaseTransaction::TnxBaseTransaction(TnxBufferManager* aBufferManager, TnxObject* aOwningSession, bool aIsSnapshot,
                                       bool aFailSafe, bool aOwnFirstLevel)
    : btBufferManager(aBufferManager), btOwningSession(aOwningSession) {
  if (aIsSnapshot) {
    TnxBufferManagerLock g(btBufferManager);
    btBufferManager->RegisterSnapshot(this);
    btState |= tsSnapshot;
  }
  if (aOwnFirstLevel) btLevels.push_back(std::make_unique<TnxBaseTransactionLevel>(this));
  btLSN = btBufferManager->NextLSN();
}

TnxBaseTransaction::~TnxBaseTransaction() {
  DropKeptHeaderBlocks();
  try {
    // Changes never committed or rolled back go with the transaction.
    while (btTransBlockListHead && btTransLevelsTail) {
      btBufferManager->RollbackTransactionLevel(btTransLevelsTail);
      if (btTransLevelsTail->tlLevel == 0) break;
      btLevels.pop_back();
    }
  } catch (...) {
  }
  {
    TnxBufferManagerLock g(btBufferManager);
    while (btTransFileListHead) RemoveFileFromList(btTransFileListHead);
    if (IsSnapshot()) {
      btBufferManager->FreeSnapshotLinks(this);
      btBufferManager->UnregisterSnapshot(this);
    }
  }
  btJournal.reset();
  while (!btLevels.empty()) btLevels.pop_back();
}

bool TnxKeptBlock::Keep(const TnxBaseTransaction* aTrans, const void* aFile, TnxBlockNumber aBlock, PnxBlock aPtr,
                        TnxReleaseMethod& aRelease, std::uint64_t aStamp, bool aNestedToo) {
  Drop();
  const TnxBaseTransactionLevel* level = aTrans ? aTrans->TransLevel() : nullptr;
  if (!aPtr || !level || (level->Prev() && !aNestedToo) || level->NestingCount() != 0) return false;
  kbTrans = aTrans;
  kbFile = aFile;
  kbNumber = aBlock;
  kbBlock = aPtr;
  kbRelease = aRelease;
  aRelease = TnxReleaseMethod();
  kbLevel = level;
  kbStamp = aStamp;
  kbNestedToo = aNestedToo;
  return true;
}

void TnxKeptBlock::Drop() {
  // Emptied before the release, so that nothing finds a hold that has been given back.
  PnxBlock b = kbBlock;
  TnxReleaseMethod m = kbRelease;
  kbBlock = nullptr;
  kbRelease = TnxReleaseMethod();
  kbTrans = nullptr;
  kbFile = nullptr;
  kbLevel = nullptr;
  if (b && m) m(b);
}

PnxBlock TnxBaseTransaction::KeptHeaderBlock(TKeptHeaderKind aKind, const void* aOwner, const void* aFile,
                                             TnxBlockNumber aBlock) const {
  const TKeptHeader& k = btKeptHeaders[aKind];
  if (k.Owner != aOwner) return nullptr;
  return k.Block.Get(this, aFile, aBlock, btBufferManager->bmCopyEpoch.load(std::memory_order_relaxed));
}

bool TnxBaseTransaction::KeepHeaderBlock(TKeptHeaderKind aKind, const void* aOwner, const void* aFile,
                                         TnxBlockNumber aBlock, PnxBlock aPtr, TnxReleaseMethod& aRelease) {
  TKeptHeader& k = btKeptHeaders[aKind];
  k.Block.Drop();
  k.Owner = nullptr;
  // A snapshot changes nothing; a block fetched without a hold is not the cache's to keep.
  if (!aRelease || IsSnapshot()) return false;
  if (!k.Block.Keep(this, aFile, aBlock, aPtr, aRelease, btBufferManager->bmCopyEpoch.load(std::memory_order_relaxed)))
    return false;
  k.Owner = aOwner;
  return true;
}

void TnxBaseTransaction::DropKeptHeaderBlocks() {
  for (TKeptHeader& k : btKeptHeaders) {
    k.Block.Drop();
    k.Owner = nullptr;
  }
}

std::unique_ptr<TnxBaseTransactionLevel> TnxBaseTransaction::CreateLevel() {
  return std::make_unique<TnxBaseTransactionLevel>(this);
}

void TnxBaseTransaction::StartNested(bool aForce) {
  if (!aForce && btTransLevelsTail && (btTransLevelsTail->tlState & tlsNoMoreNested)) {
    btTransLevelsTail->tlNestingCount++;
    return;
  }
  btLevels.push_back(CreateLevel());
}

void TnxBaseTransaction::FreeLevel() {
  if (btLevels.empty()) return;
  TnxBaseTransactionLevel* l = btLevels.back().get();
  if (l->tlModifiedBlocksHead) btBufferManager->RollbackTransactionLevel(l);
  btLevels.pop_back();
}

bool TnxBaseTransaction::Nested() const { return btTransLevelsTail && btTransLevelsTail->Level() > 0; }

bool TnxBaseTransaction::IsLocked() const {
  return btTransLevelsTail && btTransLevelsTail->tlLockCount > 0 && btTransLevelsTail->tlNestingCount == 0;
}

void TnxBaseTransaction::Lock() { btTransLevelsTail->tlLockCount++; }
void TnxBaseTransaction::Unlock() { btTransLevelsTail->tlLockCount--; }

TnxErrorCode TnxBaseTransaction::CheckState() const {
  if (btFailed) return DBIERR_NX_TRANSCORRUPTED;
  if (btTransLevelsTail && (btTransLevelsTail->tlState & tlsDeadlocked)) return DBIERR_DEADLOCK;
  if (btTransLevelsTail && (btTransLevelsTail->tlState & tlsCorrupted)) return DBIERR_NX_TRANSCORRUPTED;
  return 0;
}

void TnxBaseTransaction::MarkCorrupted() { btTransLevelsTail->MarkCorrupted(); }
void TnxBaseTransaction::MarkDeadlock() { btTransLevelsTail->MarkDeadlock(); }
void TnxBaseTransaction::MarkNoMoreNested() { btTransLevelsTail->MarkNoMoreNested(); }

void TnxBaseTransaction::SetJournal(std::unique_ptr<TnxBaseJournalEngine> aJournal) {
  btJournal = std::move(aJournal);
  if (btJournal) btState |= tsFailsafe;
}

void TnxBaseTransaction::AddBlockToList(TnxReadOnlyBlock* b) {
  b->robTransNext = nullptr;
  b->robTransPrev = btTransBlockListTail;
  if (btTransBlockListTail) btTransBlockListTail->robTransNext = b;
  else btTransBlockListHead = b;
  btTransBlockListTail = b;
  ++btBlockCount;
}

void TnxBaseTransaction::RemoveBlockFromList(TnxReadOnlyBlock* b) {
  if (b->robTransPrev) b->robTransPrev->robTransNext = b->robTransNext;
  else if (btTransBlockListHead == b) btTransBlockListHead = b->robTransNext;
  else return;
  if (b->robTransNext) b->robTransNext->robTransPrev = b->robTransPrev;
  else btTransBlockListTail = b->robTransPrev;
  b->robTransNext = nullptr;
  b->robTransPrev = nullptr;
  --btBlockCount;
}

void TnxBaseTransaction::AddFileToList(TnxBaseFile* f) {
  f->fiTransNext = nullptr;
  f->fiTransPrev = btTransFileListTail;
  if (btTransFileListTail) btTransFileListTail->fiTransNext = f;
  else btTransFileListHead = f;
  btTransFileListTail = f;
}

void TnxBaseTransaction::RemoveFileFromList(TnxBaseFile* f) {
  if (f->fiTrans != this) return;
  if (f->fiTransPrev) f->fiTransPrev->fiTransNext = f->fiTransNext;
  else btTransFileListHead = f->fiTransNext;
  if (f->fiTransNext) f->fiTransNext->fiTransPrev = f->fiTransPrev;
  else btTransFileListTail = f->fiTransPrev;
  f->fiTransNext = nullptr;
  f->fiTransPrev = nullptr;
  f->fiTrans = nullptr;
  f->fiTransLevel = nullptr;
  f->fiTransUsedBlocks = f->fiUsedBlocks;
}

// ---- Commit and rollback ----------------------------------------------------------------------------

namespace {
// Journal records gathered under the lock are written without it once they reach this size.
constexpr std::size_t nxJournalWriteChunk = 1u << 20;
}  // namespace

void TnxBufferManager::ValidateCommit(TnxBaseTransaction* aTrans) {
  // A file whose flush failed holds an unfinished commit that only its journal repairs: a commit
  // written over it would be taken back by that journal's recovery.
  for (TnxBaseFile* f = aTrans->btTransFileListHead; f; f = f->fiTransNext)
    if (f->fiFailed) RaiseFileFailed(f);
  // A copy that would not pass the check before it is written stops the commit before anything
  // is journaled or written.
  for (TnxReadOnlyBlock* b = aTrans->btTransBlockListHead; b; b = b->robTransNext)
    if (b->robBlockListTail && !b->robBlockListTail->mbDiscarded && b->robBlockListTail->boCacheBlock)
      b->Validate(b->robBlockListTail->mbGetBlock(false));
}

void TnxBufferManager::WaitForCommitsInFlight(TnxBaseTransaction* aTrans) {
  // An earlier commit of one of the files may still be writing them with its journal on disk.
  // Recovery applies complete journals newest name first, and a name is given when the
  // transaction starts, not when it commits: two complete journals of one file side by side
  // could be applied in the wrong order. So this journal is begun only once they have gone. No
  // new commit of the files can start meanwhile: the transaction holds them.
  WaitWhileAnyFile(aTrans, [](const TnxBaseFile* f) { return f->fiCommitsInFlight > 0; });
}

void TnxBufferManager::WaitWhileAnyFile(TnxBaseTransaction* aTrans,
                                        const std::function<bool(const TnxBaseFile*)>& aBusy) {
  while (true) {
    bool busy = false;
    for (TnxBaseFile* f = aTrans->btTransFileListHead; f && !busy; f = f->fiTransNext)
      busy = aBusy(f);
    if (!busy) return;
    std::uint64_t seen;
    {
      std::lock_guard<std::mutex> l(bmFlushMutex);
      seen = bmFlushGeneration;
    }
    // The count falls under the cache lock, before the generation moves: a change after the look
    // above moves it after `seen` was read.
    Unlock();
    {
      std::unique_lock<std::mutex> l(bmFlushMutex);
      bmFlushEnded.wait(l, [&] { return bmFlushGeneration != seen; });
    }
    Lock();
  }
}

void TnxBufferManager::EndCommitsInFlight(const std::vector<TnxBaseFile*>& aFiles) {
  {
    TnxBufferManagerLock g(this);
    for (TnxBaseFile* f : aFiles)
      if (f->fiCommitsInFlight > 0) --f->fiCommitsInFlight;
  }
  {
    std::lock_guard<std::mutex> l(bmFlushMutex);
    ++bmFlushGeneration;
  }
  bmFlushEnded.notify_all();
}

void TnxBufferManager::WriteJournal(TnxBaseTransaction* aTrans, bool aLetLockGo) {
  // The images are taken under the lock; the journal file is made, written and synced without
  // it, so that other sessions' reads and changes do not wait for this commit's disk. The
  // transaction's blocks stay as they are meanwhile: only this thread changes or commits them,
  // and the cache does not commit them through (btJournaling).
  TnxBaseJournalEngine* j = aTrans->btJournal.get();
  auto outside = [&](auto&& aWork) {
    if (!aLetLockGo) {
      aWork();
      return;
    }
    Unlock();
    try {
      aWork();
    } catch (...) {
      Lock();
      throw;
    }
    Lock();
  };
  struct TJournaling {
    TnxBaseTransaction* T;
    ~TJournaling() { T->btJournaling = false; }
  } journaling{aTrans};
  aTrans->btJournaling = true;
  // A caller that holds the lock cannot wait: only the cache's own write-through commit does so.
  if (aLetLockGo) WaitForCommitsInFlight(aTrans);
  outside([&] { j->PrepareJournal(); });
  for (TnxReadOnlyBlock* b = aTrans->btTransBlockListHead; b; b = b->robTransNext) {
    if (b->robFile->IsTemporary()) continue;
    j->AddBlock(aTrans, b);
    if (j->PendingBytes() >= nxJournalWriteChunk) outside([&] { j->WritePending(); });
  }
  // Complete and synced before any block of the transaction is written.
  outside([&] { j->FinalizeJournal(); });
  j->bjeWritten = true;
}

void TnxBufferManager::JournalTransaction(TnxBaseTransaction* aTrans) try {
  if (!aTrans) return;
  TnxBufferManagerLock g(this);
  TnxBaseJournalEngine* j = aTrans->btJournal.get();
  if (!j || j->Written() || !aTrans->TransLevel() || aTrans->TransLevel()->tlLevel != 0) return;
  ValidateCommit(aTrans);
  // Nothing changes the transaction's blocks from here to its commit.
  DropUnchangedCopies(aTrans);
  WriteJournal(aTrans, bmLockDepth == 1);
} catch (const std::bad_alloc&) {
  throw EnxServerException(DBIERR_NOMEMORY);
}

void TnxBufferManager::CommitTransaction(TnxBaseTransaction* aTrans, TnxFlushList* aFlushList, bool aIsWTCommit) try {
  if (!aTrans) return;
  // Whether the flush of the commit's files takes the cache's excess away once they are written
  // (TnxFlushList::Flush): a pass here, with the commit's blocks not written yet, did the same
  // work once more on every plain commit.
  bool flushRemovesExcess = false;
  // The copies become the committed images: the transaction keeps none of them from here on. A
  // commit through (the cache's, of a transaction that goes on) leaves a held copy in the
  // transaction, and the kept block with it.
  if (!aIsWTCommit) aTrans->DropKeptHeaderBlocks();
  {
    TnxBufferManagerLock g(this);
    TnxBaseTransactionLevel* level = aTrans->TransLevel();
    if (level->tlLevel == 0) {
      TnxBaseJournalEngine* j = aTrans->btJournal.get();
      // A journal written ahead (JournalTransaction) was written after the same check.
      if (!j || !j->Written()) {
        ValidateCommit(aTrans);
        // A journal written ahead holds the blocks as they are: they are written as they are.
        if (!aIsWTCommit) DropUnchangedCopies(aTrans);
      }
      if (!aTrans->IsSnapshot()) bmTransCommitCount++;
      // The lock is let go only by a commit that holds it once: a caller that holds it (the
      // cache committing a transaction through) keeps it as it is.
      if (j && !j->Written()) WriteJournal(aTrans, bmLockDepth == 1 && !aIsWTCommit);
      // A commit without a journal writes the files' whole queues: a group commit's blocks
      // queued there must be the group's own to write, after its journal.
      if (!j && bmLockDepth == 1 && !aIsWTCommit) WaitForGroupCommits(aTrans);
      bool manyFiles = aTrans->btTransFileListHead && aTrans->btTransFileListHead->fiTransNext;
      if (bmActiveSnapShotCount > 0 && manyFiles) ExtendSnapshotsAcrossFiles(aTrans);
      std::unique_ptr<TnxFlushList> own;
      TnxFlushList* list = aFlushList;
      if (!list) {
        own = std::make_unique<TnxFlushList>();
        list = own.get();
      }
      for (TnxReadOnlyBlock* b = aTrans->btTransBlockListHead; b;) {
        TnxReadOnlyBlock* next = b->robTransNext;
        bool newTemp = b->robNew && b->robFile->IsTemporary();
        if (b->Commit(true, aIsWTCommit) && newTemp && b->robRefCount.load() == 0) b->CheckedEvict(false);
        b = next;
      }
      list->flJournal = std::move(aTrans->btJournal);
      list->Prepare(aTrans, aIsWTCommit);
      flushRemovesExcess = !list->flList.empty();
      if (own) list->Flush(false);
    } else if (!aIsWTCommit) {
      bmTransNestedCommitCount++;
      while (TnxModifiedBlock* m = level->tlModifiedBlocksHead) {
        TnxReadOnlyBlock* b = m->mbReadOnlyBlock;
        if (!b->Commit(true, false) && level->tlModifiedBlocksHead == m) {
          // The copy could not move (it is not the newest of its image): move it below.
          m->DecreaseTransLevel();
        }
      }
      for (TnxBaseFile* f = aTrans->btTransFileListHead; f; f = f->fiTransNext)
        if (f->fiTransLevel == level) f->fiTransLevel = level->tlPrev;
    }
  }
  // Short of memory the forced pass goes now, whatever the flush does after.
  if (!flushRemovesExcess || MemoryIsShort() || AddressSpaceIsShort()) bmRemoveExcessBlocks(true, true);
} catch (const std::bad_alloc&) {
  throw EnxServerException(DBIERR_NOMEMORY);
}

void TnxBufferManager::RollbackTransaction(TnxBaseTransaction* aTrans) try {
  if (!aTrans) return;
  aTrans->DropKeptHeaderBlocks();
  ++aTrans->btRolledBackLevels;
  {
    TnxBufferManagerLock g(this);
    TnxBaseTransactionLevel* level = aTrans->TransLevel();
    if (level->tlLevel > 0) {
      bmTransNestedRollbackCount++;
      while (TnxModifiedBlock* m = level->tlModifiedBlocksHead) m->mbReadOnlyBlock->RollbackTransLevel(level);
      for (TnxBaseFile* f = aTrans->btTransFileListHead; f;) {
        TnxBaseFile* next = f->fiTransNext;
        if (f->fiTransLevel == level) aTrans->RemoveFileFromList(f);
        f = next;
      }
    } else {
      if (!aTrans->IsSnapshot()) bmTransRollbackCount++;
      aTrans->btJournal.reset();
      RollbackTransactionLevel(level);
      return;
    }
  }
  if (MemoryIsShort()) bmRemoveExcessBlocks(true, true);
} catch (const std::bad_alloc&) {
  throw EnxServerException(DBIERR_NOMEMORY);
}

void TnxBufferManager::RollbackTransactionLevel(TnxBaseTransactionLevel* aLevel) {
  TnxBaseTransaction* trans = aLevel->tlTransaction;
  // The copies of the level go, and with a new block's its image: the kept hold goes first.
  trans->DropKeptHeaderBlocks();
  {
    TnxBufferManagerLock g(this);
    while (TnxModifiedBlock* m = aLevel->tlModifiedBlocksHead) m->mbReadOnlyBlock->RollbackTransLevel(aLevel);
    for (TnxBaseFile* f = trans->btTransFileListHead; f;) {
      TnxBaseFile* next = f->fiTransNext;
      if (aLevel->tlLevel == 0 || f->fiTransLevel == aLevel) trans->RemoveFileFromList(f);
      f = next;
    }
  }
  if (aLevel->tlLevel == 0) bmRemoveExcessBlocks(true, true);
}

// ---- Group commit ---------------------------------------------------------------------------------------

// One group: the journal gathers the before image of each block a member commits, once per block
// (the image as the first member found it, which is what the disk holds once the group before
// it has ended), and the files its members wrote.
struct TnxCommitGroup {
  std::unique_ptr<TnxBaseJournalEngine> Journal;
  std::set<std::pair<const TnxBaseFile*, TnxBlockNumber>> Journaled;
  std::vector<TnxBaseFile*> Files;  // each counted in flight once for the group
  std::exception_ptr Error;         // set under the gate while members join, then by the leader
  // The flush failed only after the journal was complete on disk and recovery completes the
  // group from it: the members committed (their files take no changes until the recovery).
  bool Durable = false;
  bool Done = false;  // under the queue's state lock
  // The group's own members wait here, under the queue's state lock, and are counted while they
  // do: the end of its flush wakes them all.
  std::condition_variable Wake;
  int Waiting = 0;
};

// The groups of one journal folder. Members join the open group under the gate; the leader
// takes the open group and codes its blocks under the gate too, so that no member's blocks are
// half in it. From then on the next group gathers while the leader writes and syncs.
struct TnxCommitGroupQueue {
  std::mutex Gate;
  std::shared_ptr<TnxCommitGroup> Open;  // under Gate
  std::mutex State;
  bool Leading = false;  // under State: a flush of this folder's groups runs
};

namespace {
// A larger transaction commits the ordinary way: a group's records and its blocks' copies for
// the write are held in memory.
constexpr std::uint32_t nxGroupCommitMaxBlocks = 1024;
// Waiting members of the next group woken at the end of a flush, for one of them to lead.
constexpr int nxGroupLeadWakes = 2;

std::string GroupQueueKey(const std::string& aJournalName) {
  std::string::size_type slash = aJournalName.find_last_of('/');
  return slash == std::string::npos ? std::string() : aJournalName.substr(0, slash);
}
}  // namespace

void TnxBufferManager::WaitForUngroupedCommits(TnxBaseTransaction* aTrans) {
  // As WaitForCommitsInFlight, but a group's flush does not count: members of the next group
  // commit into the cache while it writes, and its leader writes only what it gathered.
  WaitWhileAnyFile(aTrans, [](const TnxBaseFile* f) { return f->fiCommitsInFlight > f->fiGroupCommits; });
}

void TnxBufferManager::WaitForGroupCommits(TnxBaseTransaction* aTrans) {
  WaitWhileAnyFile(aTrans, [](const TnxBaseFile* f) { return f->fiGroupCommits > 0; });
}

bool TnxBufferManager::ReadyForGroupCommit(TnxBaseTransaction* aTrans) {
  if (!aTrans || InRun()) return false;
  TnxBufferManagerLock g(this);
  if (bmLockDepth != 1) return false;
  TnxBaseTransactionLevel* level = aTrans->TransLevel();
  TnxBaseJournalEngine* j = aTrans->btJournal.get();
  if (!level || level->tlLevel != 0 || aTrans->IsSnapshot() || !j || j->Written() || !j->CanGatherAhead() ||
      GroupQueueKey(j->FileName()).empty())
    return false;
  if (aTrans->btBlockCount > nxGroupCommitMaxBlocks) return false;
  bool tables = false;
  for (TnxBaseFile* f = aTrans->btTransFileListHead; f; f = f->fiTransNext) {
    // A write-through file's blocks may be written before the commit: it keeps its own way.
    if (f->fiAttributes & nxfaTransWriteThrough) return false;
    if (!f->IsTemporary()) tables = true;
  }
  if (!tables) return false;
  // The transaction holds its files: no other commit of them can begin until it has joined.
  WaitForUngroupedCommits(aTrans);
  return true;
}

void TnxBufferManager::JoinGroupCommit(TnxBaseTransaction* aTrans, TnxGroupCommitTicket& aTicket) try {
  aTrans->DropKeptHeaderBlocks();
  aTicket = TnxGroupCommitTicket();
  std::shared_ptr<TnxCommitGroupQueue> queue;
  {
    std::lock_guard<std::mutex> l(bmGroupQueuesLock);
    std::shared_ptr<TnxCommitGroupQueue>& q = bmGroupQueues[GroupQueueKey(aTrans->btJournal->FileName())];
    if (!q) q = std::make_shared<TnxCommitGroupQueue>();
    queue = q;
  }
  {
    std::lock_guard<std::mutex> gate(queue->Gate);
    TnxBufferManagerLock g(this);
    ValidateCommit(aTrans);
    DropUnchangedCopies(aTrans);
    std::shared_ptr<TnxCommitGroup> group = queue->Open;
    const bool made = !group;
    if (made) group = std::make_shared<TnxCommitGroup>();
    TnxBaseJournalEngine* j = made ? aTrans->btJournal.get() : group->Journal.get();
    // The before images, taken while the copies are not yet committed. A failure here leaves the
    // transaction as it was; records it added to an open group's journal restore blocks to what
    // the disk holds before the group, which is harmless. A journal of the gathered images takes
    // them at the flush instead.
    for (TnxReadOnlyBlock* b = aTrans->btTransBlockListHead; b && !j->TakesGatheredImages(); b = b->robTransNext) {
      if (b->robFile->IsTemporary()) continue;
      std::pair<const TnxBaseFile*, TnxBlockNumber> key(b->robFile, b->robBlockNum);
      if (group->Journaled.count(key)) continue;
      j->AddBlock(aTrans, b);
      group->Journaled.insert(key);
    }
    if (made) {
      j->bjeGatheredAhead = true;
      group->Journal = std::move(aTrans->btJournal);
      queue->Open = group;
    } else {
      aTrans->btJournal.reset();
    }
    aTicket.FGroup = group;
    aTicket.FQueue = queue;
    bmGroupMembers.fetch_add(1);
    // From here the transaction's blocks are the group's: a failure is the group's.
    try {
      if (!aTrans->IsSnapshot()) bmTransCommitCount++;
      bool manyFiles = aTrans->btTransFileListHead && aTrans->btTransFileListHead->fiTransNext;
      if (bmActiveSnapShotCount > 0 && manyFiles) ExtendSnapshotsAcrossFiles(aTrans);
      for (TnxReadOnlyBlock* b = aTrans->btTransBlockListHead; b;) {
        TnxReadOnlyBlock* next = b->robTransNext;
        bool newTemp = b->robNew && b->robFile->IsTemporary();
        if (b->Commit(true, false) && newTemp && b->robRefCount.load() == 0) b->CheckedEvict(false);
        b = next;
      }
      for (TnxBaseFile* f = aTrans->btTransFileListHead; f; f = f->fiTransNext) {
        if (f->IsTemporary()) continue;
        // Block 0 carries the LSN of the last transaction that committed into the file.
        if (TnxReadOnlyBlock* z = f->fiBlockZero) {
          if (z->LSN() < aTrans->btLSN) {
            z->MakeDirty(aTrans);
            z->Commit(false, false);
          }
        } else {
          TnxReleaseMethod rel;
          PnxBlock b = GetBlock(f, aTrans, 0, true, rel);
          rel(b);
          if (f->fiBlockZero) f->fiBlockZero->Commit(false, false);
        }
        f->PrepareFlushFile();
        if (std::find(group->Files.begin(), group->Files.end(), f) == group->Files.end()) {
          group->Files.push_back(f);
          ++f->fiCommitsInFlight;
          ++f->fiGroupCommits;
        }
      }
    } catch (...) {
      if (!group->Error) group->Error = std::current_exception();
      for (TnxBaseFile* f = aTrans->btTransFileListHead; f; f = f->fiTransNext) f->fiFailed = true;
    }
    while (TnxBaseFile* f = aTrans->btTransFileListHead) aTrans->RemoveFileFromList(f);
  }
  bmRemoveExcessBlocks(true, true);
} catch (const std::bad_alloc&) {
  throw EnxServerException(DBIERR_NOMEMORY);
}

void TnxBufferManager::AwaitGroupCommit(TnxGroupCommitTicket& aTicket) {
  if (!aTicket.Joined()) return;
  std::shared_ptr<TnxCommitGroup> group = std::move(aTicket.FGroup);
  std::shared_ptr<TnxCommitGroupQueue> queue = std::move(aTicket.FQueue);
  aTicket = TnxGroupCommitTicket();
  const auto start = std::chrono::steady_clock::now();
  struct TWaited {
    std::atomic<std::uint64_t>& Sum;
    std::chrono::steady_clock::time_point Start;
    ~TWaited() {
      Sum.fetch_add(std::uint64_t(
          std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - Start).count()));
    }
  } waited{bmGroupWaitNs, start};
  std::unique_lock<std::mutex> s(queue->State);
  while (!group->Done) {
    if (queue->Leading) {
      // Members wait on their own group: the end of its flush wakes them. A member woken to find
      // a flush still running and its group not done went back to sleep for nothing (counted).
      ++group->Waiting;
      bmGroupWaiting.fetch_add(1);
      group->Wake.wait(s);
      bmGroupWaiting.fetch_sub(1);
      --group->Waiting;
      if (!group->Done && queue->Leading) bmGroupIdleWakes.fetch_add(1);
      continue;
    }
    // No flush runs, so the member's group is still the open one: the member leads. It flushes
    // its own group only (FlushCommitGroup wakes that group's members, who return). The members
    // of the group that gathered behind it wait for a thread to lead it: a few of them are woken
    // and the first to run leads, the others sleep again. One alone would make the next flush
    // wait for that one thread to be scheduled, which on a busy machine takes longer than a flush;
    // all of them, as many idle wakes as members.
    queue->Leading = true;
    s.unlock();
    FlushCommitGroup(*queue);
    s.lock();
    queue->Leading = false;
    std::shared_ptr<TnxCommitGroup> next;
    {
      // The open group as it stands while no member can begin to wait (the state lock is held):
      // a member that waits later finds no flush running and leads.
      std::lock_guard<std::mutex> gate(queue->Gate);
      next = queue->Open;
    }
    const int wake = next ? std::min(next->Waiting, nxGroupLeadWakes) : 0;
    if (wake > 0) {
      // Woken outside the lock, so that they do not wake only to wait for it.
      bmGroupHandOffs.fetch_add(1);
      s.unlock();
      for (int i = 0; i < wake; ++i) next->Wake.notify_one();
      s.lock();
    }
  }
  s.unlock();
  if (group->Error && !group->Durable) std::rethrow_exception(group->Error);
}

void TnxBufferManager::FlushCommitGroup(TnxCommitGroupQueue& aQueue) {
  std::shared_ptr<TnxCommitGroup> group;
  std::vector<TnxGatheredWrites> writes;
  {
    std::lock_guard<std::mutex> gate(aQueue.Gate);
    group = std::move(aQueue.Open);
    aQueue.Open.reset();
    if (!group) return;
    if (!group->Error) {
      try {
        TnxBufferManagerLock g(this);
        for (TnxBaseFile* f : group->Files)
          if (f->fiFailed) RaiseFileFailed(f);
        writes.resize(group->Files.size());
        // The files' blocks are coded together: a commit changes a block or two in each of its
        // files, and blocks of several files go through the cipher side by side.
        TnxBlockCoding coding;
        for (std::size_t i = 0; i < group->Files.size(); ++i) group->Files[i]->GatherQueued(writes[i], &coding);
        coding.Code();
      } catch (...) {
        group->Error = std::current_exception();
      }
    }
  }
  // The next group gathers in the cache from here on; this one writes what it took.
  TnxBaseJournalEngine* j = group->Journal.get();
  bool journaled = false;
  if (!group->Error) {
    try {
      // The journal is complete and on disk before any block of the group is written, and the
      // tables are on disk before it goes, as for one commit. A journal of the gathered images
      // stays complete on disk when it goes: its end waits for the next change of the files.
      j->PrepareJournal();
      // Blocks made past the files' committed ends go into the table files ahead of the journal
      // and are synced there, instead of into the journal as well: until the journal that counts
      // them in their headers is complete, nothing recovery brings back refers to them.
      bool ahead = false;
      if (j->TakesGatheredImages()) {
        std::size_t pastEnd = 0;
        for (const TnxGatheredWrites& w : writes) pastEnd += w.PastEndBytes;
        const std::int64_t least = nxNewBlocksAheadMinBytes();
        ahead = least >= 0 && pastEnd > 0 && std::int64_t(pastEnd) >= least;
        if (ahead) {
          for (std::size_t i = 0; i < group->Files.size(); ++i)
            if (writes[i].PastEndBytes > 0) group->Files[i]->WriteGathered(writes[i], TnxBaseFile::gpPastEnd);
          for (std::size_t i = 0; i < group->Files.size(); ++i)
            if (writes[i].PastEndBytes > 0) group->Files[i]->SyncData();
        }
        for (std::size_t i = 0; i < group->Files.size(); ++i) j->AddGathered(group->Files[i], writes[i], ahead);
      }
      j->FinalizeJournal();
      j->bjeWritten = true;
      journaled = true;
      for (std::size_t i = 0; i < group->Files.size(); ++i)
        group->Files[i]->WriteGathered(writes[i], ahead ? TnxBaseFile::gpInside : TnxBaseFile::gpAll);
      // An appended journal holds the group's images until its end, which syncs the table files
      // first: the group's one sync was its journal's.
      if (!j->LeavesTablesUnsynced())
        for (TnxBaseFile* f : group->Files) f->SyncData();
      {
        // An image a member of the next group committed again stays unwritten: its queue has it.
        TnxBufferManagerLock g(this);
        for (std::size_t i = 0; i < group->Files.size(); ++i) {
          const std::vector<TnxReadOnlyBlock*>& q = group->Files[i]->fiWriteQueue;
          std::set<const TnxReadOnlyBlock*> again(q.begin(), q.end());
          for (TnxReadOnlyBlock* b : writes[i].Images)
            if (!again.count(b)) b->SetUnwritten(false);
        }
      }
      j->bjeOwner = this;
      j->DeleteJournal();
    } catch (...) {
      group->Error = std::current_exception();
    }
  }
  {
    TnxBufferManagerLock g(this);
    if (group->Error) {
      // The members' blocks are committed in the cache but not all on disk: the files take no
      // further changes until the folder is recovered, and a complete journal stays for that
      // (with the earlier groups' images it holds, whose files take no changes either).
      for (TnxBaseFile* f : group->Files) f->fiFailed = true;
      if (journaled && j) {
        j->bjeKeepFile = true;
        for (TnxBaseFile* f : j->EarlierGroupsFiles()) f->fiFailed = true;
        // The group is on disk in its journal: what its members are told is that they committed,
        // as recovery will complete them (and other sessions read their blocks meanwhile). A
        // client told otherwise would write its rows again.
        group->Durable = j->CompletesAtRecovery();
      }
    }
    for (TnxBaseFile* f : group->Files) {
      if (f->fiCommitsInFlight > 0) --f->fiCommitsInFlight;
      if (f->fiGroupCommits > 0) --f->fiGroupCommits;
    }
  }
  try {
    group->Journal.reset();
  } catch (...) {
  }
  {
    std::lock_guard<std::mutex> l(bmFlushMutex);
    ++bmFlushGeneration;
  }
  bmFlushEnded.notify_all();
  bmGroupFlushes.fetch_add(1);
  {
    std::lock_guard<std::mutex> l(aQueue.State);
    group->Done = true;
  }
  group->Wake.notify_all();
  if (!group->Error) {
    {
      TnxBufferManagerLock g(this);
      for (auto& t : bmLastCheckFailed) t = 0;
    }
    bmRemoveExcessBlocks(false, false);
  }
}

// ---- Flush list -----------------------------------------------------------------------------------------

TnxFlushList::TnxFlushList() { flList.reserve(32); }

TnxFlushList::~TnxFlushList() { EndInFlight(); }

void TnxFlushList::EndInFlight() {
  if (!flInFlight) return;
  flInFlight = false;
  flBufMgr->EndCommitsInFlight(flList);
}

void TnxFlushList::Prepare(TnxBaseTransaction* aTrans, bool aIsWTCommit) {
  TnxBufferManager* bm = aTrans->btBufferManager;
  TnxBufferManagerLock g(bm);
  try {
    for (TnxBaseFile* f = aTrans->btTransFileListHead; f; f = f->fiTransNext) {
      if (f->IsTemporary()) continue;
      // Block 0 carries the LSN of the last transaction that committed into the file.
      TnxReadOnlyBlock* z = f->fiBlockZero;
      if (z) {
        if (z->LSN() < aTrans->btLSN) {
          z->MakeDirty(aTrans);
          z->Commit(false, false);
        }
      } else {
        TnxReleaseMethod rel;
        PnxBlock b = bm->GetBlock(f, aTrans, 0, true, rel);
        rel(b);
        if (f->fiBlockZero) f->fiBlockZero->Commit(false, false);
      }
      f->PrepareFlushFile();
      flList.push_back(f);
    }
    for (TnxBaseFile* f : flList) ++f->fiCommitsInFlight;
    flBufMgr = bm;
    flInFlight = !flList.empty();
  } catch (...) {
    for (TnxBaseFile* f = aTrans->btTransFileListHead; f; f = f->fiTransNext) {
      try {
        f->RollbackUnwritten();
      } catch (...) {
      }
    }
    flList.clear();
    throw;
  }
  if (!aIsWTCommit)
    while (TnxBaseFile* f = aTrans->btTransFileListHead) aTrans->RemoveFileFromList(f);
}

void TnxFlushList::Flush(bool aForceFailSafe) {
  bool failSafe = aForceFailSafe || flJournal != nullptr;
  try {
    // A group's journal still complete on disk ends before these files change (a journal of this
    // commit ended it already when it became complete).
    if (gnxPendingJournalEnds.load(std::memory_order_acquire) > 0)
      for (TnxBaseFile* f : flList)
        if (!f->IsTemporary()) {
          const std::string name = f->FileName();
          nxEndPendingJournals(&name);
        }
    for (TnxBaseFile* f : flList) f->FlushFile(failSafe);
    if (flJournal) {
      flJournal->bjeOwner = flBufMgr;
      flJournal->DeleteJournal();
    }
  } catch (...) {
    // The journal stays on disk for recovery, and the files take no further changes until then.
    if (flBufMgr) {
      TnxBufferManagerLock g(flBufMgr);
      for (TnxBaseFile* f : flList) f->fiFailed = true;
    } else {
      for (TnxBaseFile* f : flList) f->fiFailed = true;
    }
    // A journal complete on disk that recovery completes the commit from: the commit is durable
    // and answered so (a journal of before images takes it back: then it failed).
    const bool durable = flJournal && flJournal->Written() && flJournal->CompletesAtRecovery();
    if (flJournal) flJournal->bjeKeepFile = true;
    flJournal.reset();
    EndInFlight();
    if (durable) return;
    throw;
  }
  flJournal.reset();
  EndInFlight();
  // Written images may leave memory now: a pass that found nothing while they waited for the
  // flush says nothing about the cache any more.
  if (!flList.empty() && flList.front()->fiBufMgr) {
    TnxBufferManager* bm = flList.front()->fiBufMgr;
    {
      TnxBufferManagerLock g(bm);
      for (auto& t : bm->bmLastCheckFailed) t = 0;
    }
    bm->bmRemoveExcessBlocks(false, false);
  }
}

}  // namespace korvi
