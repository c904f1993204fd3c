// Snapshot transactions: small identifiers in the buffer manager's registry, the links that tell
// which files and which older images a snapshot sees, and the commit steps that keep the bytes a
// snapshot still needs.

#include "engine/storage/nxsrBufferManager.h"

namespace korvi {

namespace {
bool BitSet(const std::vector<std::uint8_t>& aFlags, std::uint32_t aBit) {
  return aBit / 8 < aFlags.size() && (aFlags[aBit / 8] & (1u << (aBit % 8))) != 0;
}
void SetBit(std::vector<std::uint8_t>& aFlags, std::uint32_t aBit) {
  if (aFlags.size() <= aBit / 8) aFlags.resize(aBit / 8 + 1, 0);
  aFlags[aBit / 8] |= static_cast<std::uint8_t>(1u << (aBit % 8));
}
void ClearBit(std::vector<std::uint8_t>& aFlags, std::uint32_t aBit) {
  if (aBit / 8 < aFlags.size()) aFlags[aBit / 8] &= static_cast<std::uint8_t>(~(1u << (aBit % 8)));
}
void DropTrailingZeros(std::vector<std::uint8_t>& aFlags) {
  while (!aFlags.empty() && aFlags.back() == 0) aFlags.pop_back();
}
}  // namespace

// ---- Older images ---------------------------------------------------------------------------------------

TnxBlockSnapShot::TnxBlockSnapShot(TnxReadOnlyBlock* aImage)
    : TnxBlockObject(aImage->boBufferManager, aImage->boBlockSize), bssReadOnlyBlock(aImage) {
  // Oldest first in the image's list.
  bssBlockPrev = aImage->robSnapShotBlockTail;
  if (aImage->robSnapShotBlockTail) aImage->robSnapShotBlockTail->bssBlockNext = this;
  else aImage->robSnapShotBlockHead = this;
  aImage->robSnapShotBlockTail = this;
  if (aImage->robFile && aImage->robFile->fiSnapshotBlockCount) aImage->robFile->fiSnapshotBlockCount->fetch_add(1);
}

TnxBlockSnapShot::~TnxBlockSnapShot() {
  TnxReadOnlyBlock* img = bssReadOnlyBlock;
  if (bssBlockPrev) bssBlockPrev->bssBlockNext = bssBlockNext;
  else img->robSnapShotBlockHead = bssBlockNext;
  if (bssBlockNext) bssBlockNext->bssBlockPrev = bssBlockPrev;
  else img->robSnapShotBlockTail = bssBlockPrev;
  if (img->robFile && img->robFile->fiSnapshotBlockCount) img->robFile->fiSnapshotBlockCount->fetch_sub(1);
}

void TnxBlockSnapShot::Validate(PnxBlock aBlock) { bssReadOnlyBlock->Validate(aBlock); }

TnxEvictResult TnxBlockSnapShot::CheckedEvict(bool aForce) {
  if (bssReadOnlyBlock->robRefCount.load() > 0) return erNone;
  return EvictCacheBlock(aForce) ? erThis : erNone;
}

PnxBlock TnxBlockSnapShot::Bytes() {
  PnxBlock p = boCacheBlock->Block();
  boBufferManager->UpdateBlockList(this, true);
  return p;
}

// ---- Links ----------------------------------------------------------------------------------------------

TnxBlockSnapShotLink::TnxBlockSnapShotLink(TnxBlockSnapShot* aSnapShot, TnxBaseTransaction* aTrans)
    : bsslBlockSnapShot(aSnapShot), bsslBlock(aSnapShot->bssReadOnlyBlock), bsslTrans(aTrans) {
  TnxReadOnlyBlock* img = bsslBlock;
  std::uint32_t id = aTrans->btSnapshotID;
  if (img->robSnapShotLinks.size() <= id) img->robSnapShotLinks.resize(id + 1, nullptr);
  img->robSnapShotLinks[id] = this;
  bsslBlockPrev = img->robSnapShotLinkTail;
  if (img->robSnapShotLinkTail) img->robSnapShotLinkTail->bsslBlockNext = this;
  else img->robSnapShotLinkHead = this;
  img->robSnapShotLinkTail = this;
  bsslTransPrev = aTrans->btBlockSnapShotLinksTail;
  if (aTrans->btBlockSnapShotLinksTail) aTrans->btBlockSnapShotLinksTail->bsslTransNext = this;
  else aTrans->btBlockSnapShotLinksHead = this;
  aTrans->btBlockSnapShotLinksTail = this;
  aSnapShot->bssLinkRefCount++;
}

TnxBlockSnapShotLink::~TnxBlockSnapShotLink() {
  TnxReadOnlyBlock* img = bsslBlock;
  if (bsslBlockPrev) bsslBlockPrev->bsslBlockNext = bsslBlockNext;
  else img->robSnapShotLinkHead = bsslBlockNext;
  if (bsslBlockNext) bsslBlockNext->bsslBlockPrev = bsslBlockPrev;
  else img->robSnapShotLinkTail = bsslBlockPrev;
  TnxBaseTransaction* t = bsslTrans;
  if (bsslTransPrev) bsslTransPrev->bsslTransNext = bsslTransNext;
  else t->btBlockSnapShotLinksHead = bsslTransNext;
  if (bsslTransNext) bsslTransNext->bsslTransPrev = bsslTransPrev;
  else t->btBlockSnapShotLinksTail = bsslTransPrev;
  std::uint32_t id = t->btSnapshotID;
  if (id < img->robSnapShotLinks.size() && img->robSnapShotLinks[id] == this) img->robSnapShotLinks[id] = nullptr;
  if (--bsslBlockSnapShot->bssLinkRefCount <= 0) delete bsslBlockSnapShot;
}

TnxFileSnapShotLink::TnxFileSnapShotLink(TnxBaseFile* aFile, TnxBaseTransaction* aTrans)
    : fsslFile(aFile), fsslTrans(aTrans) {
  aFile->fiSnapShotCounter++;
  fsslFileCounter = aFile->fiSnapShotCounter;
  fsslFilePrev = aFile->fiSnapShotLinkTail;
  if (aFile->fiSnapShotLinkTail) aFile->fiSnapShotLinkTail->fsslFileNext = this;
  else aFile->fiSnapShotLinkHead = this;
  aFile->fiSnapShotLinkTail = this;
  fsslTransPrev = aTrans->btFileSnapShotLinksTail;
  if (aTrans->btFileSnapShotLinksTail) aTrans->btFileSnapShotLinksTail->fsslTransNext = this;
  else aTrans->btFileSnapShotLinksHead = this;
  aTrans->btFileSnapShotLinksTail = this;
  std::uint32_t id = aTrans->btSnapshotID;
  SetBit(aFile->fiSnapShotFlags, id);
  if (aFile->fiSnapShotLinks.size() <= id) aFile->fiSnapShotLinks.resize(id + 1, nullptr);
  aFile->fiSnapShotLinks[id] = this;
  fsslUsedBlocks = aFile->fiUsedBlocks;
}

TnxFileSnapShotLink::~TnxFileSnapShotLink() {
  TnxBaseFile* f = fsslFile;
  f->fiSnapShotCounter++;
  std::uint32_t id = fsslTrans->btSnapshotID;
  ClearBit(f->fiSnapShotFlags, id);
  if (id < f->fiSnapShotLinks.size() && f->fiSnapShotLinks[id] == this) f->fiSnapShotLinks[id] = nullptr;
  if (fsslFilePrev) fsslFilePrev->fsslFileNext = fsslFileNext;
  else f->fiSnapShotLinkHead = fsslFileNext;
  if (fsslFileNext) fsslFileNext->fsslFilePrev = fsslFilePrev;
  else f->fiSnapShotLinkTail = fsslFilePrev;
  TnxBaseTransaction* t = fsslTrans;
  if (fsslTransPrev) fsslTransPrev->fsslTransNext = fsslTransNext;
  else t->btFileSnapShotLinksHead = fsslTransNext;
  if (fsslTransNext) fsslTransNext->fsslTransPrev = fsslTransPrev;
  else t->btFileSnapShotLinksTail = fsslTransPrev;
}

// ---- Registry ------------------------------------------------------------------------------------------

void TnxBufferManager::RegisterSnapshot(TnxBaseTransaction* aTrans) {
  TnxBufferManagerLock g(this);
  bmActiveSnapShotCount++;
  std::uint32_t id;
  if (bmSnapShotFlags.size() * 8 < bmActiveSnapShotCount) {
    id = static_cast<std::uint32_t>(bmSnapShotFlags.size() * 8);
    bmSnapShotFlags.push_back(0);
  } else {
    id = 0;
    while (BitSet(bmSnapShotFlags, id)) ++id;
  }
  SetBit(bmSnapShotFlags, id);
  if (bmSnapShotTrans.size() <= id) bmSnapShotTrans.resize(id + 1, nullptr);
  bmSnapShotTrans[id] = aTrans;
  aTrans->btSnapshotID = id;
}

void TnxBufferManager::UnregisterSnapshot(TnxBaseTransaction* aTrans) {
  TnxBufferManagerLock g(this);
  std::uint32_t id = aTrans->btSnapshotID;
  if (id < bmSnapShotTrans.size() && bmSnapShotTrans[id] == aTrans) bmSnapShotTrans[id] = nullptr;
  ClearBit(bmSnapShotFlags, id);
  bmActiveSnapShotCount--;
  DropTrailingZeros(bmSnapShotFlags);
  while (!bmSnapShotTrans.empty() && !bmSnapShotTrans.back()) bmSnapShotTrans.pop_back();
}

void TnxBufferManager::FreeSnapshotLinks(TnxBaseTransaction* aTrans) {
  TnxBufferManagerLock g(this);
  while (TnxBlockSnapShotLink* l = aTrans->btBlockSnapShotLinksHead) delete l;
  while (TnxFileSnapShotLink* l = aTrans->btFileSnapShotLinksHead) delete l;
}

void TnxBufferManager::CreateFileSnapShotLink(TnxBaseFile* aFile, TnxBaseTransaction* aTrans) {
  new TnxFileSnapShotLink(aFile, aTrans);
}

void TnxBufferManager::KeepOlderImages(TnxReadOnlyBlock* aImage) {
  TnxBaseFile* f = aImage->robFile;
  if (aImage->robSnapShotCounter >= f->fiSnapShotCounter) return;
  bool plainTemporary = (f->fiAttributes & nxfaTemporary) && !(f->fiAttributes & nxfaMemTable);
  if (!plainTemporary) {
    TnxBlockSnapShot* older = nullptr;
    for (TnxFileSnapShotLink* l = f->fiSnapShotLinkTail; l && aImage->robSnapShotCounter < l->fsslFileCounter;
         l = l->fsslFilePrev) {
      std::uint32_t id = l->fsslTrans->btSnapshotID;
      // A snapshot that already keeps an older image of this block keeps seeing that one.
      if (id < aImage->robSnapShotLinks.size() && aImage->robSnapShotLinks[id]) continue;
      if (!older) {
        aImage->CommittedBytes();
        older = new TnxBlockSnapShot(aImage);
        if (aImage->boCacheBlock)
          older->TakeCacheBlockFrom(aImage);
        else
          older->NewCacheBlock(true);
      }
      new TnxBlockSnapShotLink(older, l->fsslTrans);
    }
  }
  aImage->robSnapShotCounter = f->fiSnapShotCounter;
}

void TnxBufferManager::ExtendSnapshotsAcrossFiles(TnxBaseTransaction* aTrans) {
  std::vector<std::uint8_t> unionFlags;
  for (TnxBaseFile* f = aTrans->btTransFileListHead; f; f = f->fiTransNext) {
    if (unionFlags.size() < f->fiSnapShotFlags.size()) unionFlags.resize(f->fiSnapShotFlags.size(), 0);
    for (std::size_t i = 0; i < f->fiSnapShotFlags.size(); ++i) unionFlags[i] |= f->fiSnapShotFlags[i];
  }
  DropTrailingZeros(unionFlags);
  for (TnxBaseFile* f = aTrans->btTransFileListHead; f; f = f->fiTransNext)
    for (std::uint32_t bit = 0; bit < unionFlags.size() * 8; ++bit)
      if (BitSet(unionFlags, bit) && !BitSet(f->fiSnapShotFlags, bit) && bit < bmSnapShotTrans.size() &&
          bmSnapShotTrans[bit])
        CreateFileSnapShotLink(f, bmSnapShotTrans[bit]);
}

}  // namespace korvi
