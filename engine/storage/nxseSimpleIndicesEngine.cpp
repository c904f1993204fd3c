#include "engine/storage/nxseSimpleIndicesEngine.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/storage/nxseBTreeIndexEngine.h"
#include "engine/storage/nxsrRecycled.h"
#include "rtl/Format.h"

namespace korvi {

namespace {

[[noreturn]] void RaiseHeaderCorrupt(const std::string& aDetail) {
  throw EnxSimpleIndicesEngineException(DBIERR_HEADERCORRUPT, std::string(nxOrgMarker) + " " + aDetail);
}

}  // namespace

TnxIndicesEngineFactory TnxSimpleIndicesEngine::Factory() {
  TnxIndicesEngineFactory f;
  f.Create = [](TnxBaseIndicesDescriptor* aDescriptor, bool aAllowExisting, TnxBaseTransaction* aTrans,
                TnxBaseRecordEngine* aRecordEngine,
                const TnxBlockAccessList& aFiles) -> std::unique_ptr<TnxBaseIndicesEngine> {
    return std::make_unique<TnxSimpleIndicesEngine>(aDescriptor, aAllowExisting, aTrans, aRecordEngine, aFiles);
  };
  f.CheckValidDescriptor = &TnxBaseIndicesEngine::CheckValidDescriptor;
  return f;
}

TnxSimpleIndicesEngine::TnxSimpleIndicesEngine(TnxBaseIndicesDescriptor* aDescriptor, bool aAllowExisting,
                                               TnxBaseTransaction* aTrans, TnxBaseRecordEngine* aRecordEngine,
                                               const TnxBlockAccessList& aFiles)
    : TnxBaseIndicesEngine(aDescriptor, aTrans, aRecordEngine, aFiles) {
  ForgetHeaderBlocks();
  ineHeaderSection.assign(static_cast<std::size_t>(IndexCount()), 0);
  const std::string& name = aDescriptor->HeaderSection();
  if (aTrans) {
    std::vector<TnxBlockAccess*> done;
    for (TnxBlockAccess* f : biseFiles) {
      if (std::find(done.begin(), done.end(), f) != done.end()) continue;
      done.push_back(f);
      std::unique_ptr<TnxBaseFileHeaderAccess> h = f->HeaderAccess(aTrans, true);
      // An existing section that may be taken over keeps its header block: overwriting it would
      // lose the block and every index in it.
      bool exists = false;
      std::uint16_t ofs = 0;
      if (aAllowExisting) {
        try {
          ofs = h->RegisterHeaderSection(name, 4, false, false);
          exists = true;
        } catch (const EnxFileHeaderAccessException& e) {
          if (e.ErrorCode() != DBIERR_NOSUCHFILE) throw;
        }
      }
      if (!exists) {
        ofs = h->RegisterHeaderSection(name, 4, true, aAllowExisting);
        nxPutCardinal(h->Header() + ofs, nxNoBlock);
      }
    }
    for (std::int32_t i = 0; i < IndexCount(); ++i) IndexAdded(aTrans, i);
  } else {
    for (std::int32_t i = 0; i < IndexCount(); ++i) {
      TnxBaseIndexEngine* e = biseGetIndex(i);
      std::unique_ptr<TnxBaseFileHeaderAccess> h = e->IndexFile()->HeaderAccess(nullptr, false);
      std::uint16_t ofs = h->RegisterHeaderSection(name, 4, false, false);
      ineHeaderSection[static_cast<std::size_t>(i)] = ofs;
      TnxBlockNumber blk = nxGetCardinal(h->Header() + ofs);
      if (blk == nxNoBlock) RaiseHeaderCorrupt(Format("The file holds no indices header [index %d]", i));
      TnxBlockHold hb;
      hb.Block = ReadHeaderBlock(nullptr, e->IndexFile(), blk, false, hb.Method);
      std::uint32_t n = static_cast<std::uint32_t>(e->IndexNumber());
      if (n >= nxMaxIndexNumbers || nxGetWord(hb.Block + nxihKeyLen + 2 * n) != e->KeyEngine()->KeyLength())
        RaiseHeaderCorrupt(Format("The key length of index %d differs from the dictionary", i));
    }
  }
}

std::uint16_t TnxSimpleIndicesEngine::LookupSection(TnxBaseFileHeaderAccess& aHeader) {
  return aHeader.RegisterHeaderSection(biseDescriptor->HeaderSection(), 4, false, false);
}

PnxBlock TnxSimpleIndicesEngine::ReadHeaderBlock(TnxBaseTransaction* aTrans, TnxBlockAccess* aFile,
                                                 TnxBlockNumber aBlock, bool aMarkDirty, TnxReleaseMethod& aRelease) {
  auto raise = [&]() {
    throw EnxSimpleIndicesEngineException(
        DBIERR_NX_NOTINDEXBLOCK, std::string("Block just read from file is not a valid index block [%s, block %d]"),
        TVarRecs{aFile->fiName(), aBlock});
  };
  PnxBlock b = nullptr;
  try {
    b = aFile->GetValidBlock(aTrans, aBlock, ID(), aMarkDirty, aRelease);
  } catch (const EnxFileHeaderAccessException&) {
    raise();
  }
  if (!b)
    throw EnxSimpleIndicesEngineException(
        DBIERR_NX_BADBLOCKNUMBER,
        std::string("Block number is either < 0, or >= number of blocks in file [%s, block %d]"),
        TVarRecs{aFile->fiName(), aBlock});
  if (!nxHasSignature(b, "NXIH") || nxGetCardinal(b + nxbhThisBlock) != aBlock || b[nxinNodeKind] != nxnkHeader) {
    aRelease(b);
    raise();
  }
  return b;
}

void TnxSimpleIndicesEngine::IndexAdded(TnxBaseTransaction* aTrans, std::int32_t aIndex) {
  if (aIndex < 0 || aIndex >= static_cast<std::int32_t>(nxMaxIndexNumbers))
    throw EnxSimpleIndicesEngineException(DBIERR_NX_INDEXOUTOFRANGE,
                                          std::string("Index number passed to routine is out of range [%d]"),
                                          TVarRecs{aIndex});
  ForgetHeaderBlocks();
  if (static_cast<std::size_t>(aIndex) >= ineHeaderSection.size()) ineHeaderSection.resize(std::size_t(aIndex) + 1, 0);
  TnxBaseIndexEngine* e = biseGetIndex(aIndex);
  TnxBlockAccess* f = e->IndexFile();
  std::unique_ptr<TnxBaseFileHeaderAccess> h = f->HeaderAccess(aTrans, true);
  std::uint16_t ofs = LookupSection(*h);
  ineHeaderSection[static_cast<std::size_t>(aIndex)] = ofs;
  TnxBlockNumber blk = nxGetCardinal(h->Header() + ofs);
  if (blk == nxNoBlock) {
    TnxBlockHold nb;
    nb.Block = h->GetNewBlock(aTrans, ID(), nb.Method);
    blk = nxGetCardinal(nb.Block + nxbhThisBlock);
    nxSetSignature(nb.Block, "NXIH");
    std::memset(nb.Block + nxinChangeCounter, 0, nxinEntries - nxinChangeCounter);
    nb.Block[nxinNodeKind] = nxnkHeader;
    std::memset(nb.Block + nxihKeyLen, 0, nxihSize);
    for (std::uint32_t i = 0; i < nxMaxIndexNumbers; ++i) nxPutCardinal(nb.Block + nxihRoot + 4 * i, nxNoBlock);
    nxPutCardinal(h->Header() + ofs, blk);
  }
  TnxBlockHold hb;
  hb.Block = ReadHeaderBlock(aTrans, f, blk, true, hb.Method);
  std::uint32_t n = static_cast<std::uint32_t>(aIndex);
  nxPutWord(hb.Block + nxihKeyLen + 2 * n, e->KeyEngine()->KeyLength());
  nxPutCardinal(hb.Block + nxihRoot + 4 * n, nxNoBlock);
  nxPutCardinal(hb.Block + nxihKeyCount + 4 * n, 0);
  nxPutCardinal(hb.Block + nxihPageCount + 4 * n, 0);
}

void TnxSimpleIndicesEngine::IndexRemoved(TnxBaseTransaction* aTrans, std::int32_t aIndex) {
  ForgetHeaderBlocks();
  std::uint32_t n = static_cast<std::uint32_t>(aIndex);
  std::vector<TnxBlockAccess*> done;
  for (TnxBlockAccess* f : biseFiles) {
    if (std::find(done.begin(), done.end(), f) != done.end()) continue;
    done.push_back(f);
    std::unique_ptr<TnxBaseFileHeaderAccess> h = f->HeaderAccess(aTrans, true);
    std::uint16_t ofs;
    try {
      ofs = LookupSection(*h);
    } catch (const EnxFileHeaderAccessException& e) {
      if (e.ErrorCode() == DBIERR_NOSUCHFILE) continue;
      throw;
    }
    TnxBlockNumber blk = nxGetCardinal(h->Header() + ofs);
    if (blk == nxNoBlock) continue;
    TnxBlockHold hb;
    hb.Block = ReadHeaderBlock(aTrans, f, blk, true, hb.Method);
    const std::uint32_t last = nxMaxIndexNumbers - 1;
    if (n < last) {
      std::memmove(hb.Block + nxihKeyLen + 2 * n, hb.Block + nxihKeyLen + 2 * (n + 1), 2 * (last - n));
      for (std::uint32_t a : {nxihKeyCount, nxihRoot, nxihPageCount})
        std::memmove(hb.Block + a + 4 * n, hb.Block + a + 4 * (n + 1), 4 * (last - n));
    }
    nxPutWord(hb.Block + nxihKeyLen + 2 * last, 0);
    nxPutCardinal(hb.Block + nxihKeyCount + 4 * last, 0);
    nxPutCardinal(hb.Block + nxihRoot + 4 * last, nxNoBlock);
    nxPutCardinal(hb.Block + nxihPageCount + 4 * last, 0);
  }
  if (n < ineHeaderSection.size()) ineHeaderSection.erase(ineHeaderSection.begin() + aIndex);
}

std::unique_ptr<TnxBaseIndexHeaderAccess> TnxSimpleIndicesEngine::CreateHeaderAccess(
    TnxBaseTransaction* aTrans, bool aFileMarkDirty, bool aIndexMarkDirty, std::int32_t aFieldCount,
    std::int32_t aPartialLen, TnxBaseIndexEngine* aIndex) {
  return std::make_unique<TnxSimpleIndicesHeaderAccess>(aTrans, aFileMarkDirty, aIndexMarkDirty, aFieldCount,
                                                        aPartialLen, aIndex, this);
}

// ---- Header access ------------------------------------------------------------------------------------------

TnxSimpleIndicesHeaderAccess::TnxSimpleIndicesHeaderAccess(TnxBaseTransaction* aTrans, bool aFileMarkDirty,
                                                           bool aIndexMarkDirty, std::int32_t aFieldCount,
                                                           std::int32_t aPartialLen, TnxBaseIndexEngine* aIndex,
                                                           TnxSimpleIndicesEngine* aEngine)
    : TnxBaseIndexHeaderAccess(aTrans, aFileMarkDirty, aIndexMarkDirty, aFieldCount, aPartialLen, aIndex),
      haEngine(aEngine),
      haHeaderSection(aEngine->HeaderSection(aIndex->IndexNumber())) {}

TnxSimpleIndicesHeaderAccess::~TnxSimpleIndicesHeaderAccess() {
  if (haInxBlock && haInxRelease) haInxRelease(haInxBlock);
}

void* TnxSimpleIndicesHeaderAccess::operator new(std::size_t aSize) {
  return TnxRecycled<sizeof(TnxSimpleIndicesHeaderAccess)>::Take(aSize);
}

void TnxSimpleIndicesHeaderAccess::operator delete(void* aBlock, std::size_t aSize) noexcept {
  TnxRecycled<sizeof(TnxSimpleIndicesHeaderAccess)>::Give(aBlock, aSize);
}

PnxBlock TnxSimpleIndicesHeaderAccess::InxBlock() {
  if (!haInxBlock) {
    const std::uint32_t n = static_cast<std::uint32_t>(bhaIndex->IndexNumber());
    TnxBlockAccess* f = bhaIndex->IndexFile();
    const TnxBlockNumber known = haEngine->KnownHeaderBlock(n);
    auto fromFileHeader = [&] {
      const TnxBlockNumber blk = nxGetCardinal(FileHeader()->Header() + haHeaderSection);
      if (blk == nxNoBlock) RaiseHeaderCorrupt("The file holds no indices header");
      return blk;
    };
    TnxBlockNumber blk = known != nxNoBlock ? known : fromFileHeader();
    if (bhaShared)
      if (PnxBlock kept = bhaShared->Kept(f, blk)) {
        // Noted here too: the later indices of a record always find the block kept by the first,
        // and without the note each of their accesses fetched the file header again.
        if (known != blk) haEngine->NoteHeaderBlock(n, blk);
        return haInxBlock = kept;
      }
    // The transaction's copy it kept from an earlier change (of this call or an earlier one):
    // what a fetch, for change or not, would hand this transaction now. A number only known
    // from before is checked by the fetch below, so only the block kept under it is taken.
    if (bhaTrans)
      if (PnxBlock kept = bhaTrans->KeptHeaderBlock(TnxBaseTransaction::khIndices, haEngine, f->File(), blk)) {
        if (known != blk) haEngine->NoteHeaderBlock(n, blk);
        return haInxBlock = kept;
      }
    TnxBlockHold h;
    try {
      h.Block = haEngine->ReadHeaderBlock(bhaTrans, f, blk, bhaIndexMarkDirty, h.Method);
    } catch (const EnxSimpleIndicesEngineException&) {
      // A number known from before that no longer names the header block (a header made in a
      // level since rolled back) is looked up again; anything else is the file's fault.
      if (known == nxNoBlock) throw;
      haEngine->NoteHeaderBlock(n, nxNoBlock);
      blk = fromFileHeader();
      h.Block = haEngine->ReadHeaderBlock(bhaTrans, f, blk, bhaIndexMarkDirty, h.Method);
    }
    if (known != blk) haEngine->NoteHeaderBlock(n, blk);
    // Fetched for change: the transaction keeps it for its next changes (at its outermost
    // level only), and this access and the record's scope borrow it.
    if (bhaIndexMarkDirty && bhaTrans &&
        bhaTrans->KeepHeaderBlock(TnxBaseTransaction::khIndices, haEngine, f->File(), blk, h.Block, h.Method))
      return haInxBlock = std::exchange(h.Block, nullptr);
    if (bhaShared) {
      // Borrowed from the record's scope: the scope holds it and lets it go.
      bhaShared->Keep(f, blk, h.Block, h.Method);
      h.Method = TnxReleaseMethod();
      return haInxBlock = h.Block;
    }
    haInxBlock = h.Block;
    haInxRelease = h.Method;
    h.Method = TnxReleaseMethod();
    h.Block = nullptr;
  }
  return haInxBlock;
}

std::uint8_t* TnxSimpleIndicesHeaderAccess::Entry(std::uint32_t aArray, std::uint32_t aWidth, bool aForChange) {
  if (aForChange && !bhaIndexMarkDirty)
    throw EnxSimpleIndicesEngineException(DBIERR_NOTSUPPORTED,
                                          std::string("The index header was not fetched for change"));
  std::uint32_t n = static_cast<std::uint32_t>(bhaIndex->IndexNumber());
  if (n >= nxMaxIndexNumbers) RaiseHeaderCorrupt(Format("Index number %d has no header entry", n));
  return InxBlock() + aArray + aWidth * n;
}

std::uint32_t TnxSimpleIndicesHeaderAccess::FetchIndexRoot() { return nxGetCardinal(Entry(nxihRoot, 4, false)); }
void TnxSimpleIndicesHeaderAccess::PutIndexRoot(std::uint32_t aValue) {
  nxPutCardinal(Entry(nxihRoot, 4, true), aValue);
}
std::uint32_t TnxSimpleIndicesHeaderAccess::FetchIndexPageCount() {
  return nxGetCardinal(Entry(nxihPageCount, 4, false));
}
void TnxSimpleIndicesHeaderAccess::PutIndexPageCount(std::uint32_t aValue) {
  nxPutCardinal(Entry(nxihPageCount, 4, true), aValue);
}
std::uint32_t TnxSimpleIndicesHeaderAccess::FetchIndexKeyCount() {
  return nxGetCardinal(Entry(nxihKeyCount, 4, false));
}
void TnxSimpleIndicesHeaderAccess::PutIndexKeyCount(std::uint32_t aValue) {
  nxPutCardinal(Entry(nxihKeyCount, 4, true), aValue);
}
TnxLSN TnxSimpleIndicesHeaderAccess::FetchIndexLSN() { return nxGetInt64(InxBlock() + nxbhLSN); }

}  // namespace korvi
