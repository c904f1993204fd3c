#include "engine/storage/nxseHeapEngine.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "engine/base/nxsdStorageDescriptors.h"

namespace korvi {

namespace {

TnxEngineRegistry<TnxHeapEngineFactory>& HeapRegistryRaw() {
  static TnxEngineRegistry<TnxHeapEngineFactory> r;
  return r;
}

std::once_flag gHeapOnce;

[[noreturn]] void RaiseUnknownHeap(const std::string& aName) {
  throw EnxBaseHeapEngineException(DBIERR_NX_SUBENGINENOTSUPPORTED, "Unknown Heap engine: \"" + aName + "\"");
}

// Unit start-up: the kinds join the kind list and the engines their registries.
struct THeapStartup {
  THeapStartup() { nxRegisterHeapEngines(); }
} gHeapStartup;

}  // namespace

void nxRegisterHeapEngines() {
  std::call_once(gHeapOnce, [] {
    nxRegisterBlockHeapEngines();
    nxAddSubEngineClass(TnxBaseHeapEngine::Kind());
    try {
      TnxBaseHeapEngine::RegisterEngine(TnxCachedHeapEngine::StaticClass(), TnxCachedHeapEngine::Factory(),
                                        "nx1xDefault");
    } catch (const std::exception&) {
      // Another unit serves the name already.
    }
  });
}

// ---- Header handler --------------------------------------------------------------------------------------

void TnxHeapHeaderHandler::BlockAdded(TnxBaseTransaction*, TnxBaseFileHeaderAccess*, PnxBlock) {}
void TnxHeapHeaderHandler::BlockRemoved(TnxBaseTransaction*, TnxBaseFileHeaderAccess*, PnxBlock) {}

// ---- Base ------------------------------------------------------------------------------------------------

TnxBaseHeapEngine::TnxBaseHeapEngine(TnxBaseHeapDescriptor* aDescriptor,
                                     std::unique_ptr<TnxHeapHeaderHandler> aHeaderHandler, TnxBlockAccess* aDataFile)
    : TnxBaseSubEngine(aDescriptor, aDataFile && aDataFile->File() ? aDataFile->File()->Version() : 0),
      bheDataFile(aDataFile), bheHeaderHandler(std::move(aHeaderHandler)) {
  if (!bheHeaderHandler)
    throw EnxBaseHeapEngineException(DBIERR_INVALIDPARAM, std::string("A heap needs a header handler"));
  bheHeaderHandler->hhhEngine = this;
  CheckValidDescriptor(aDescriptor);
  bheBlockHeapEngine = TnxBaseBlockHeapEngine::CreateEngine(aDescriptor->BlockHeapDescriptor(),
                                                            bheDataFile->fiBlockSizeBytes(),
                                                            bheHeaderHandler->GetHeaderSize(), TableVersion());
  bheBlockHeapEngine->SetOnChanged([this](PnxBlock aBlock, std::uint16_t aSegmentCount, std::uint16_t aFreeSpaceSize,
                                          std::uint16_t aRecoverableSpace) {
    BlockHeapChanged(aBlock, aSegmentCount, aFreeSpaceSize, aRecoverableSpace);
  });
}

TnxBaseHeapEngine::~TnxBaseHeapEngine() {
  bheBlockHeapEngine.reset();
  bheHeaderHandler.reset();
}

const TnxSubEngineKind& TnxBaseHeapEngine::Kind() {
  // Heaps are checked through the record and BLOB engines that own them.
  static const TnxSubEngineKind k{"TnxBaseHeapEngine", "Heap", nullptr};
  return k;
}

TnxEngineRegistry<TnxHeapEngineFactory>& TnxBaseHeapEngine::Registry() {
  nxRegisterHeapEngines();
  return HeapRegistryRaw();
}

void TnxBaseHeapEngine::RegisterEngine(const TnxClass& aClass, const TnxHeapEngineFactory& aFactory,
                                       const std::string& aName) {
  HeapRegistryRaw().Register(aClass, aFactory, aName);
}

void TnxBaseHeapEngine::UnregisterEngine(const TnxClass& aClass) { HeapRegistryRaw().Unregister(aClass); }

bool TnxBaseHeapEngine::FindSubEngineClass(const std::string& aName, const TnxClass*& aClass,
                                           TnxHeapEngineFactory& aFactory) {
  return Registry().Find(aName, aClass, aFactory);
}

std::unique_ptr<TnxBaseHeapEngine> TnxBaseHeapEngine::CreateEngine(TnxBaseHeapDescriptor* aDescriptor,
                                                                   TnxBlockAccess* aDataFile,
                                                                   std::unique_ptr<TnxHeapHeaderHandler> aHeaderHandler) {
  if (!aDescriptor) return nullptr;
  const TnxClass* cls = nullptr;
  TnxHeapEngineFactory f{};
  if (!FindSubEngineClass(aDescriptor->HeapEngine(), cls, f) || !f.Create) RaiseUnknownHeap(aDescriptor->HeapEngine());
  return f.Create(aDescriptor, std::move(aHeaderHandler), aDataFile);
}

void TnxBaseHeapEngine::CheckValidBaseFromDescriptor(TnxBaseHeapDescriptor* aDescriptor) {
  if (!aDescriptor) return;
  const TnxClass* cls = nullptr;
  TnxHeapEngineFactory f{};
  if (!FindSubEngineClass(aDescriptor->HeapEngine(), cls, f)) RaiseUnknownHeap(aDescriptor->HeapEngine());
  if (f.CheckValidDescriptor) f.CheckValidDescriptor(aDescriptor);
}

void TnxBaseHeapEngine::CheckValidDescriptor(TnxBaseHeapDescriptor* aDescriptor) {
  if (!aDescriptor || !aDescriptor->BlockHeapDescriptor())
    throw EnxBaseHeapEngineException(DBIERR_NX_DESCRIPTORREQUIRED, std::string("A block heap descriptor is required"));
  TnxBaseBlockHeapEngine::CheckValidBaseFromDescriptor(aDescriptor->BlockHeapDescriptor());
}

void TnxBaseHeapEngine::HeapBlockAdded(TnxBaseTransaction* aTrans, TnxBaseFileHeaderAccess* aHeaderAccess,
                                       PnxBlock aBlock) {
  bheHeaderHandler->BlockAdded(aTrans, aHeaderAccess, aBlock);
}

void TnxBaseHeapEngine::HeapBlockRemoved(TnxBaseTransaction* aTrans, TnxBaseFileHeaderAccess* aHeaderAccess,
                                         PnxBlock aBlock) {
  bheHeaderHandler->BlockRemoved(aTrans, aHeaderAccess, aBlock);
}

TnxBlockNumber TnxBaseHeapEngine::GetManagementRoot(TnxBaseFileHeaderAccess* aHeaderAccess) {
  return bheHeaderHandler->GetManagementRoot(aHeaderAccess);
}

void TnxBaseHeapEngine::SetManagementRoot(TnxBaseFileHeaderAccess* aHeaderAccess, TnxBlockNumber aBlockNumber) {
  bheHeaderHandler->SetManagementRoot(aHeaderAccess, aBlockNumber);
}

void TnxBaseHeapEngine::FreeSegment(TnxBaseTransaction* aTrans, std::int64_t aHeapRef) {
  TnxBlockHold h;
  std::uint16_t size = 0;
  GetSegment(aTrans, aHeapRef, true, size, h.Block, h.Method);
  bheBlockHeapEngine->FreeSegment(h.Block, nxHeapRefSegment(aHeapRef));
}

// ---- Cached heap engine ----------------------------------------------------------------------------------

TnxCachedHeapEngine::TnxCachedHeapEngine(TnxBaseHeapDescriptor* aDescriptor,
                                         std::unique_ptr<TnxHeapHeaderHandler> aHeaderHandler,
                                         TnxBlockAccess* aDataFile)
    : TnxBaseHeapEngine(aDescriptor, std::move(aHeaderHandler), aDataFile),
      heMaxEntries(static_cast<std::uint16_t>((aDataFile->fiBlockSizeBytes() - nxhmEntries) / nxhmEntrySize)),
      heRunLayout(dynamic_cast<const TnxNonfragmentingBlockHeapEngine*>(bheBlockHeapEngine.get())) {}

TnxHeapEngineFactory TnxCachedHeapEngine::Factory() {
  TnxHeapEngineFactory f{};
  f.Create = [](TnxBaseHeapDescriptor* aDescriptor, std::unique_ptr<TnxHeapHeaderHandler> aHeaderHandler,
                TnxBlockAccess* aDataFile) -> std::unique_ptr<TnxBaseHeapEngine> {
    return std::make_unique<TnxCachedHeapEngine>(aDescriptor, std::move(aHeaderHandler), aDataFile);
  };
  f.CheckValidDescriptor = &TnxBaseHeapEngine::CheckValidDescriptor;
  return f;
}

// ---- Header scope ----

TnxCachedHeapEngine::THeaderScope::THeaderScope(TnxCachedHeapEngine& aEngine, TnxBaseTransaction* aTrans)
    : FEngine(aEngine), FTrans(aTrans), FOwner(!aEngine.heHeader) {}

TnxCachedHeapEngine::THeaderScope::~THeaderScope() {
  if (FOwner) FEngine.heHeader.reset();
}

TnxBaseFileHeaderAccess* TnxCachedHeapEngine::THeaderScope::Get() {
  if (!FEngine.heHeader) {
    FOwner = true;
    FEngine.heHeader = FEngine.bheDataFile->HeaderAccess(FTrans, true);
  }
  return FEngine.heHeader.get();
}

// ---- Blocks ----

void TnxCachedHeapEngine::RaiseNotHeapBlock(TnxBlockNumber aBlockNumber) const {
  throw EnxCachedHeapEngineException(DBIERR_NX_NOTHEAPBLOCK,
                                     std::string("Block just read from file is not a valid heap block [%s, block %d]"),
                                     TVarRecs{bheDataFile->fiName(), aBlockNumber});
}

void TnxCachedHeapEngine::RaiseBadBlockNumber(TnxBlockNumber aBlockNumber) const {
  throw EnxCachedHeapEngineException(
      DBIERR_NX_BADBLOCKNUMBER, std::string("Block number is either < 0, or >= number of blocks in file [%s, block %d]"),
      TVarRecs{bheDataFile->fiName(), aBlockNumber});
}

PnxBlock TnxCachedHeapEngine::ReadHeapBlock(TnxBaseTransaction* aTrans, TnxBlockNumber aBlockNumber,
                                            const char* aSignature, bool aMarkDirty,
                                            TnxReleaseMethod& aReleaseMethod) {
  PnxBlock b = nullptr;
  try {
    b = bheDataFile->GetValidBlock(aTrans, aBlockNumber, ID(), aMarkDirty, aReleaseMethod);
  } catch (const EnxFileHeaderAccessException&) {
    // A block of another owner is not one of ours.
    RaiseNotHeapBlock(aBlockNumber);
  }
  if (!b)
    throw EnxCachedHeapEngineException(
        DBIERR_NX_BADBLOCKNUMBER, std::string("Block number is either < 0, or >= number of blocks in file [%s, block %d]"),
        TVarRecs{bheDataFile->fiName(), aBlockNumber});
  // Signatures are four letters: a fixed-length comparison, not a string walk, on every fetch.
  auto isSignature = [aSignature](const char* aWhich) { return std::memcmp(aSignature, aWhich, 5) == 0; };
  bool ok = nxHasSignature(b, aSignature) && nxGetCardinal(b + nxbhThisBlock) == aBlockNumber;
  if (ok && isSignature("NXHD")) ok = bheBlockHeapEngine->CheckBlockLayout(b);
  if (ok && isSignature("NXHM")) ok = nxGetWord(b + nxhmCount) <= heMaxEntries;
  if (!ok) {
    aReleaseMethod(b);
    RaiseNotHeapBlock(aBlockNumber);
  }
  return b;
}

PnxBlock TnxCachedHeapEngine::ReadBlockHeap(TnxBaseTransaction* aTrans, TnxBlockNumber aBlockNumber, bool aMarkDirty,
                                            TnxReleaseMethod& aReleaseMethod) {
  PnxBlock b = ReadHeapBlock(aTrans, aBlockNumber, "NXHD", aMarkDirty, aReleaseMethod);
  // A block held for modification may be changed through the block heap: its reports belong
  // to this transaction.
  if (aMarkDirty) heCurrentTrans = aTrans;
  return b;
}

std::uint8_t* TnxCachedHeapEngine::GetSegment(TnxBaseTransaction* aTrans, std::int64_t aHeapRef, bool aMarkDirty,
                                              std::uint16_t& aSegmentSize, PnxBlock& aBlock,
                                              TnxReleaseMethod& aReleaseMethod) {
  aBlock = ReadBlockHeap(aTrans, nxHeapRefBlock(aHeapRef), aMarkDirty, aReleaseMethod);
  if (aMarkDirty) heCurrentTrans = aTrans;
  try {
    return bheBlockHeapEngine->GetSegment(aBlock, nxHeapRefSegment(aHeapRef), aSegmentSize);
  } catch (...) {
    aReleaseMethod(aBlock);
    throw;
  }
}

const std::uint8_t* TnxCachedHeapEngine::PeekSegment(TnxBaseTransaction* aTrans, std::int64_t aHeapRef,
                                                     std::uint16_t& aSegmentSize, TnxBlockRun* aRun,
                                                     std::uint32_t aAhead) {
  const TnxBlockNumber n = nxHeapRefBlock(aHeapRef);
  if (aRun ? !aRun->Valid(n) : !bheDataFile->ValidBlock(n, aTrans))
    throw EnxCachedHeapEngineException(
        DBIERR_NX_BADBLOCKNUMBER, std::string("Block number is either < 0, or >= number of blocks in file [%s, block %d]"),
        TVarRecs{bheDataFile->fiName(), n});
  PnxBlock b = nullptr;
  try {
    b = aRun ? aRun->Peek(n, ID(), aAhead) : bheDataFile->PeekBlock(aTrans, n, ID());
  } catch (const EnxFileHeaderAccessException&) {
    RaiseNotHeapBlock(n);
  }
  if (!nxHasSignature(b, "NXHD") || nxGetCardinal(b + nxbhThisBlock) != n) RaiseNotHeapBlock(n);
  const std::uint8_t* s = bheBlockHeapEngine->FindSegment(b, nxHeapRefSegment(aHeapRef), aSegmentSize);
  if (!s) RaiseNotHeapBlock(n);
  return s;
}

PnxBlock TnxCachedHeapEngine::CreateDataBlock(TnxBaseTransaction* aTrans, TnxReleaseMethod& aReleaseMethod) {
  THeaderScope hs(*this, aTrans);
  TnxBaseFileHeaderAccess* ha = hs.Get();
  PnxBlock b = ha->GetNewBlock(aTrans, ID(), aReleaseMethod);
  try {
    nxSetSignature(b, "NXHD");
    bheBlockHeapEngine->InitBlock(b);
    HeapBlockAdded(aTrans, ha, b);
  } catch (...) {
    try {
      ha->DeleteBlock(aTrans, b);
    } catch (...) {
      // The first error is the one to report.
    }
    aReleaseMethod(b);
    throw;
  }
  return b;
}

void TnxCachedHeapEngine::FreeDataBlock(TnxBaseTransaction* aTrans, PnxBlock aBlock) {
  THeaderScope hs(*this, aTrans);
  TnxBaseFileHeaderAccess* ha = hs.Get();
  HeapBlockRemoved(aTrans, ha, aBlock);
  // A block given back is no heap block any more: stale references to it are refused.
  std::memset(aBlock, 0, 4);
  ha->DeleteBlock(aTrans, aBlock);
}

// ---- Directory ----

void TnxCachedHeapEngine::ForgetDirectory() {
  heManagmentBlocks.clear();
  heByBlockNumber.clear();
  heByFreeSpace.clear();
  heFirstNonFullIndex = 0xFFFF;
  heManagmentBlocksLoaded = false;
}

void TnxCachedHeapEngine::Rollback(TnxBaseTransaction* aTrans) {
  if (aTrans == heCurrentTrans) {
    ForgetDirectory();
    heCurrentTrans = nullptr;
  }
}

void TnxCachedHeapEngine::RecomputeFirstNonFull() {
  heFirstNonFullIndex = 0xFFFF;
  for (std::size_t i = 0; i < heManagmentBlocks.size() && i < 0xFFFF; ++i)
    if (heManagmentBlocks[i].hmpiBlockInfos.size() < heMaxEntries) {
      heFirstNonFullIndex = static_cast<std::uint16_t>(i);
      return;
    }
}

void TnxCachedHeapEngine::LoadDirectory(TnxBaseTransaction* aTrans) {
  ForgetDirectory();
  TnxBlockNumber n;
  if (heHeader) {
    n = GetManagementRoot(heHeader.get());
  } else {
    std::unique_ptr<TnxBaseFileHeaderAccess> ha = bheDataFile->HeaderAccess(aTrans, false);
    n = GetManagementRoot(ha.get());
  }
  try {
    const std::uint32_t limit = bheDataFile->UsedBlocksFor(aTrans);
    std::uint32_t steps = 0;
    while (n != 0) {
      if (++steps > limit) RaiseNotHeapBlock(n);  // the chain runs in a circle
      // The directory of an ordinary heap is a few blocks; it is loaded again after every rollback
      // by the next writer, who may have spent its deadline waiting for the table. Only a long
      // walk looks at the deadline.
      if (steps % 64 == 0) nxCheckThreadTimeout();
      TnxBlockHold h;
      h.Block = ReadHeapBlock(aTrans, n, "NXHM", false, h.Method);
      TnxHeapManagmentBlockInfo info;
      info.hmpiBlockNumber = n;
      std::uint32_t count = nxGetWord(h.Block + nxhmCount);
      const std::uint32_t mi = static_cast<std::uint32_t>(heManagmentBlocks.size());
      for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* e = h.Block + nxhmEntries + nxhmEntrySize * i;
        TnxHeapDataBlockInfo d{nxGetCardinal(e), nxGetWord(e + 4)};
        // A listed block must be a block of the file, listed once.
        if (!bheDataFile->ValidBlock(d.BlockNumber, aTrans) || heByBlockNumber.count(d.BlockNumber))
          RaiseNotHeapBlock(n);
        heByBlockNumber[d.BlockNumber] = TKey{mi, i};
        heByFreeSpace.insert({d.FreeSpace, d.BlockNumber});
        info.hmpiBlockInfos.push_back(d);
      }
      TnxBlockNumber next = nxGetCardinal(h.Block + nxhmNext);
      heManagmentBlocks.push_back(std::move(info));
      n = next;
    }
  } catch (...) {
    ForgetDirectory();
    throw;
  }
  RecomputeFirstNonFull();
  heManagmentBlocksLoaded = true;
}

const std::vector<TnxHeapManagmentBlockInfo>& TnxCachedHeapEngine::ManagmentBlocks(TnxBaseTransaction* aTrans) {
  EnsureDirectory(aTrans);
  return heManagmentBlocks;
}

PnxBlock TnxCachedHeapEngine::ReadManagmentBlock(TnxBaseTransaction* aTrans, std::uint32_t aIndex,
                                                 TnxReleaseMethod& aReleaseMethod, std::uint32_t aEntry) {
  const TnxHeapManagmentBlockInfo& info = heManagmentBlocks.at(aIndex);
  PnxBlock b = ReadHeapBlock(aTrans, info.hmpiBlockNumber, "NXHM", true, aReleaseMethod);
  // The block must still say what the directory in memory says about it: its count and the
  // entry about to change.
  bool same = nxGetWord(b + nxhmCount) == info.hmpiBlockInfos.size();
  if (same && aEntry < info.hmpiBlockInfos.size())
    same = nxGetCardinal(b + nxhmEntries + nxhmEntrySize * aEntry) == info.hmpiBlockInfos[aEntry].BlockNumber;
  if (!same) {
    aReleaseMethod(b);
    TnxBlockNumber n = info.hmpiBlockNumber;
    ForgetDirectory();
    RaiseNotHeapBlock(n);
  }
  return b;
}

void TnxCachedHeapEngine::CreateManagmentBlock(TnxBaseTransaction* aTrans) {
  THeaderScope hs(*this, aTrans);
  TnxBaseFileHeaderAccess* ha = hs.Get();
  TnxBlockHold h;
  h.Block = ha->GetNewBlock(aTrans, ID(), h.Method);
  TnxBlockNumber n = nxGetCardinal(h.Block + nxbhThisBlock);
  try {
    nxSetSignature(h.Block, "NXHM");
    nxPutCardinal(h.Block + nxhmNext, 0);
    nxPutCardinal(h.Block + nxhmCount, 0);
    if (!heManagmentBlocks.empty()) {
      TnxBlockHold last;
      last.Block = ReadHeapBlock(aTrans, heManagmentBlocks.back().hmpiBlockNumber, "NXHM", true, last.Method);
      nxPutCardinal(last.Block + nxhmNext, n);
    } else {
      SetManagementRoot(ha, n);
    }
  } catch (...) {
    try {
      ha->DeleteBlock(aTrans, h.Block);
    } catch (...) {
    }
    throw;
  }
  TnxHeapManagmentBlockInfo info;
  info.hmpiBlockNumber = n;
  heManagmentBlocks.push_back(std::move(info));
  heFirstNonFullIndex = std::min<std::uint16_t>(heFirstNonFullIndex,
                                                static_cast<std::uint16_t>(heManagmentBlocks.size() - 1));
}

void TnxCachedHeapEngine::DropTrailingEmptyManagmentBlocks(TnxBaseTransaction* aTrans) {
  THeaderScope hs(*this, aTrans);
  bool dropped = false;
  while (!heManagmentBlocks.empty() && heManagmentBlocks.back().hmpiBlockInfos.empty()) {
    TnxBlockHold h;
    h.Block = ReadManagmentBlock(aTrans, static_cast<std::uint32_t>(heManagmentBlocks.size() - 1), h.Method);
    std::memset(h.Block, 0, 4);
    hs.Get()->DeleteBlock(aTrans, h.Block);
    heManagmentBlocks.pop_back();
    dropped = true;
  }
  if (!dropped) return;
  if (heManagmentBlocks.empty()) {
    SetManagementRoot(hs.Get(), 0);
  } else {
    TnxBlockHold h;
    h.Block = ReadManagmentBlock(aTrans, static_cast<std::uint32_t>(heManagmentBlocks.size() - 1), h.Method);
    nxPutCardinal(h.Block + nxhmNext, 0);
  }
  if (heFirstNonFullIndex != 0xFFFF && heFirstNonFullIndex >= heManagmentBlocks.size()) RecomputeFirstNonFull();
}

void TnxCachedHeapEngine::BlockHeapChanged(PnxBlock aBlock, std::uint16_t aSegmentCount, std::uint16_t aFreeSpaceSize,
                                           std::uint16_t aRecoverableSpace) {
  TnxBaseTransaction* trans = heCurrentTrans;
  EnsureDirectory(trans);
  THeaderScope hs(*this, trans);
  const TnxBlockNumber blk = nxGetCardinal(aBlock + nxbhThisBlock);
  const std::uint16_t f =
      static_cast<std::uint16_t>(std::min<std::uint32_t>(std::uint32_t(aFreeSpaceSize) + aRecoverableSpace, 0xFFFF));
  auto it = heByBlockNumber.find(blk);
  if (it != heByBlockNumber.end()) {
    const TKey key = it->second;
    TnxHeapManagmentBlockInfo& mb = heManagmentBlocks[key.first];
    TnxHeapDataBlockInfo& entry = mb.hmpiBlockInfos[key.second];
    if (entry.FreeSpace == f && aSegmentCount > 0) return;
    TnxBlockHold h;
    h.Block = ReadManagmentBlock(trans, key.first, h.Method, key.second);
    if (aSegmentCount > 0 && f >= heCutoffSize) {
      heByFreeSpace.erase({entry.FreeSpace, blk});
      entry.FreeSpace = f;
      nxPutWord(h.Block + nxhmEntries + nxhmEntrySize * key.second + 4, f);
      heByFreeSpace.insert({f, blk});
      return;
    }
    heByFreeSpace.erase({entry.FreeSpace, blk});
    heByBlockNumber.erase(it);
    const std::uint32_t lastIndex = static_cast<std::uint32_t>(mb.hmpiBlockInfos.size() - 1);
    if (key.second != lastIndex) {
      TnxHeapDataBlockInfo moved = mb.hmpiBlockInfos[lastIndex];
      mb.hmpiBlockInfos[key.second] = moved;
      std::memcpy(h.Block + nxhmEntries + nxhmEntrySize * key.second, h.Block + nxhmEntries + nxhmEntrySize * lastIndex,
                  nxhmEntrySize);
      heByBlockNumber[moved.BlockNumber] = key;
    }
    std::memset(h.Block + nxhmEntries + nxhmEntrySize * lastIndex, 0, nxhmEntrySize);
    mb.hmpiBlockInfos.pop_back();
    nxPutWord(h.Block + nxhmCount, static_cast<std::uint16_t>(mb.hmpiBlockInfos.size()));
    h.Release();
    if (aSegmentCount == 0) FreeDataBlock(trans, aBlock);
    heFirstNonFullIndex = std::min<std::uint16_t>(heFirstNonFullIndex, static_cast<std::uint16_t>(key.first));
    if (mb.hmpiBlockInfos.empty() && key.first + 1 == heManagmentBlocks.size()) DropTrailingEmptyManagmentBlocks(trans);
    return;
  }
  if (aSegmentCount == 0) {
    FreeDataBlock(trans, aBlock);
    return;
  }
  if (f < heCutoffSize) return;
  if (heFirstNonFullIndex == 0xFFFF) CreateManagmentBlock(trans);
  const std::uint32_t mi = heFirstNonFullIndex;
  TnxHeapManagmentBlockInfo& mb = heManagmentBlocks[mi];
  TnxBlockHold h;
  h.Block = ReadManagmentBlock(trans, mi, h.Method);
  const std::uint32_t ei = static_cast<std::uint32_t>(mb.hmpiBlockInfos.size());
  if (ei >= heMaxEntries) RaiseNotHeapBlock(mb.hmpiBlockNumber);
  nxPutCardinal(h.Block + nxhmEntries + nxhmEntrySize * ei, blk);
  nxPutWord(h.Block + nxhmEntries + nxhmEntrySize * ei + 4, f);
  nxPutWord(h.Block + nxhmCount, static_cast<std::uint16_t>(ei + 1));
  mb.hmpiBlockInfos.push_back({blk, f});
  heByBlockNumber[blk] = TKey{mi, ei};
  heByFreeSpace.insert({f, blk});
  if (mb.hmpiBlockInfos.size() >= heMaxEntries) RecomputeFirstNonFull();
}

// ---- Allocation ----

TnxBlockNumber TnxCachedHeapEngine::BestBlock(std::uint16_t& aFreeSpace) const {
  aFreeSpace = 0;
  if (heByFreeSpace.empty()) return 0;
  auto last = std::prev(heByFreeSpace.end());
  aFreeSpace = last->first;
  return last->second;
}

std::uint16_t TnxCachedHeapEngine::RoundSize(std::uint32_t aTotal, std::uint16_t aHeaderSize,
                                             std::uint16_t aItemSize) const {
  if (aItemSize <= 1 || aTotal <= aHeaderSize) return static_cast<std::uint16_t>(aTotal);
  return static_cast<std::uint16_t>(aHeaderSize + aItemSize * ((aTotal - aHeaderSize) / aItemSize));
}

std::int64_t TnxCachedHeapEngine::AllocSegment(TnxBaseTransaction* aTrans, const std::vector<const void*>& aPointers,
                                               const std::vector<std::uint16_t>& aSizes) {
  std::uint32_t total = 0;
  for (std::uint16_t s : aSizes) total += s;
  if (total == 0 || total > bheBlockHeapEngine->MaxSegmentSize()) return 0;
  heCurrentTrans = aTrans;
  EnsureDirectory(aTrans);
  THeaderScope hs(*this, aTrans);
  TnxBlockHold h;
  std::uint8_t* seg = nullptr;
  std::uint32_t segNo = 0;
  std::uint16_t best = 0;
  if (TnxBlockNumber n = BestBlock(best); n != 0 && best >= total) {
    h.Block = ReadBlockHeap(aTrans, n, true, h.Method);
    seg = bheBlockHeapEngine->AllocSegment(h.Block, static_cast<std::uint16_t>(total), segNo);
    // A block that holds less than its entry promised is not used.
    if (!seg) h.Release();
  }
  if (!seg) {
    h.Block = CreateDataBlock(aTrans, h.Method);
    seg = bheBlockHeapEngine->AllocSegment(h.Block, static_cast<std::uint16_t>(total), segNo);
    if (!seg) RaiseNotHeapBlock(nxGetCardinal(h.Block + nxbhThisBlock));
  }
  std::uint32_t ofs = 0;
  for (std::size_t i = 0; i < aSizes.size(); ++i) {
    const void* p = i < aPointers.size() ? aPointers[i] : nullptr;
    if (p && aSizes[i]) std::memcpy(seg + ofs, p, aSizes[i]);
    ofs += aSizes[i];
  }
  return nxMakeHeapRef(nxGetCardinal(h.Block + nxbhThisBlock), segNo);
}

bool TnxCachedHeapEngine::ChooseTarget(TnxBaseTransaction* aTrans, std::uint32_t aTotal, std::uint16_t aMinSize,
                                       bool aNoSplit, TnxBlockNumber aExclude, TnxBlockHold& aHold,
                                       std::uint32_t& aTake) {
  const std::uint32_t maxSeg = bheBlockHeapEngine->MaxSegmentSize();
  std::uint16_t best = 0;
  TnxBlockNumber n = BestBlock(best);
  if (n != 0 && n != aExclude && aTotal <= maxSeg) {
    if (best >= aTotal) {
      aTake = aTotal;
    } else if (best >= aMinSize && !aNoSplit) {
      aTake = best;
    } else {
      n = 0;
    }
    if (n != 0) {
      aHold.Block = ReadBlockHeap(aTrans, n, true, aHold.Method);
      return true;
    }
  }
  if (aMinSize > maxSeg) return false;
  aTake = std::min(aTotal, maxSeg);
  aHold.Block = CreateDataBlock(aTrans, aHold.Method);
  return true;
}

std::int64_t TnxCachedHeapEngine::AllocSegmentEx(TnxBaseTransaction* aTrans, const std::vector<const void*>& aPointers,
                                                 const std::vector<std::uint32_t>& aSizes, std::uint16_t aMinSize,
                                                 std::uint16_t& aSize, std::uint16_t aHeaderSize,
                                                 std::uint16_t aItemSize, bool aNoSplit) {
  aSize = 0;
  std::uint64_t sum = 0;
  for (std::uint32_t s : aSizes) sum += s;
  std::uint32_t total = static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, 0xFFFFFFFFu));
  if (total < aMinSize) total = aMinSize;
  if (total == 0) return 0;
  heCurrentTrans = aTrans;
  EnsureDirectory(aTrans);
  THeaderScope hs(*this, aTrans);
  TnxBlockHold h;
  std::uint32_t take = 0;
  if (!ChooseTarget(aTrans, total, aMinSize, aNoSplit, 0, h, take)) return 0;
  std::uint16_t size = RoundSize(take, aHeaderSize, aItemSize);
  std::uint32_t segNo = 0;
  std::uint8_t* seg = bheBlockHeapEngine->AllocSegment(h.Block, size, segNo);
  if (!seg) {
    // The listed block held less than its entry promised: a new block takes the segment.
    h.Release();
    if (aMinSize > bheBlockHeapEngine->MaxSegmentSize()) return 0;
    size = RoundSize(std::min<std::uint32_t>(total, bheBlockHeapEngine->MaxSegmentSize()), aHeaderSize, aItemSize);
    h.Block = CreateDataBlock(aTrans, h.Method);
    seg = bheBlockHeapEngine->AllocSegment(h.Block, size, segNo);
    if (!seg) RaiseNotHeapBlock(nxGetCardinal(h.Block + nxbhThisBlock));
  }
  std::uint32_t ofs = 0;
  for (std::size_t i = 0; i < aSizes.size() && ofs < size; ++i) {
    std::uint32_t n = std::min<std::uint32_t>(aSizes[i], size - ofs);
    const void* p = i < aPointers.size() ? aPointers[i] : nullptr;
    if (p && n) std::memcpy(seg + ofs, p, n);
    ofs += n;
  }
  aSize = size;
  return nxMakeHeapRef(nxGetCardinal(h.Block + nxbhThisBlock), segNo);
}

std::int64_t TnxCachedHeapEngine::ReAllocSegmentEx(TnxBaseTransaction* aTrans, PnxBlock aBlock, std::uint32_t aSegment,
                                                   const std::vector<const void*>& aPointers,
                                                   const std::vector<std::uint32_t>& aSizes, std::uint16_t aMinSize,
                                                   std::uint16_t& aSize, std::uint16_t aHeaderSize,
                                                   std::uint16_t aItemSize, bool aNoSplit) {
  aSize = 0;
  std::uint64_t sum = 0;
  for (std::uint32_t s : aSizes) sum += s;
  std::uint32_t total = static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, 0xFFFFFFFFu));
  if (total < aMinSize) total = aMinSize;
  if (total == 0) return 0;
  heCurrentTrans = aTrans;
  EnsureDirectory(aTrans);
  THeaderScope hs(*this, aTrans);
  const TnxBlockNumber oldBlock = nxGetCardinal(aBlock + nxbhThisBlock);
  const std::uint32_t maxSeg = bheBlockHeapEngine->MaxSegmentSize();
  std::uint16_t oldSize = 0;
  bheBlockHeapEngine->GetSegment(aBlock, aSegment, oldSize);  // checks the segment first
  std::uint16_t size = RoundSize(std::min(total, maxSeg), aHeaderSize, aItemSize);
  std::uint8_t* seg = bheBlockHeapEngine->ReAllocSegment(aBlock, size, aSegment);
  if (seg) {
    std::uint32_t ofs = 0;
    for (std::size_t i = 0; i < aSizes.size() && ofs < size; ++i) {
      std::uint32_t n = std::min<std::uint32_t>(aSizes[i], size - ofs);
      const void* p = i < aPointers.size() ? aPointers[i] : nullptr;
      if (p && n) std::memmove(seg + ofs, p, n);
      ofs += n;
    }
    aSize = size;
    return nxMakeHeapRef(oldBlock, aSegment);
  }
  TnxBlockHold h;
  std::uint32_t take = 0;
  if (!ChooseTarget(aTrans, total, aMinSize, aNoSplit, oldBlock, h, take)) return 0;
  size = RoundSize(take, aHeaderSize, aItemSize);
  std::uint32_t segNo = 0;
  seg = bheBlockHeapEngine->AllocSegment(h.Block, size, segNo);
  if (!seg) {
    h.Release();
    if (aMinSize > maxSeg) return 0;
    size = RoundSize(std::min(total, maxSeg), aHeaderSize, aItemSize);
    h.Block = CreateDataBlock(aTrans, h.Method);
    seg = bheBlockHeapEngine->AllocSegment(h.Block, size, segNo);
    if (!seg) RaiseNotHeapBlock(nxGetCardinal(h.Block + nxbhThisBlock));
  }
  const std::uint8_t* old = bheBlockHeapEngine->GetSegment(aBlock, aSegment, oldSize);
  std::uint32_t ofs = 0;
  for (std::size_t i = 0; i < aSizes.size() && ofs < size; ++i) {
    std::uint32_t n = std::min<std::uint32_t>(aSizes[i], size - ofs);
    const void* p = i < aPointers.size() ? aPointers[i] : nullptr;
    if (p) {
      if (n) std::memcpy(seg + ofs, p, n);
    } else if (ofs < oldSize) {
      std::memcpy(seg + ofs, old + ofs, std::min<std::uint32_t>(n, oldSize - ofs));
    }
    ofs += n;
  }
  const TnxBlockNumber newBlock = nxGetCardinal(h.Block + nxbhThisBlock);
  h.Release();
  bheBlockHeapEngine->FreeSegment(aBlock, aSegment);
  aSize = size;
  return nxMakeHeapRef(newBlock, segNo);
}

}  // namespace korvi
