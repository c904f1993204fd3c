#include "engine/storage/nxseBTreeIndexEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <typeinfo>
#include <utility>

#include "engine/base/nxsdFileDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/storage/nxseBTreeBulkBuilder.h"
#include "engine/storage/nxseStaticRecordEngine.h"
#include "engine/storage/nxsrBufferManager.h"
#include "rtl/Format.h"

namespace korvi {

namespace {

std::uint16_t ToWord(std::uint32_t v) { return static_cast<std::uint16_t>(std::min<std::uint32_t>(v, 0xFFFF)); }

std::uint32_t RandomHigh16() {
  thread_local std::minstd_rand r(std::random_device{}());
  return static_cast<std::uint32_t>(r() % 65535u);
}

bool IsGreaterAction(TnxSearchKeyAction a) {
  return a == skaGreaterEqual || a == skaGreater || a == skaAnyGreaterEqual || a == skaAnyGreater;
}
bool IsSmallerAction(TnxSearchKeyAction a) {
  return a == skaSmallerEqual || a == skaSmaller || a == skaAnySmallerEqual || a == skaAnySmaller;
}

// A leaf read during a walk, with the bookkeeping of the leaf's window.
struct TLeaf {
  TnxBlockHold Hold;
  TnxBlockNumber Number = nxNoBlock;
  std::uint32_t First() const { return nxGetWord(Hold.Block + nxinFirstSlot); }
  std::uint32_t Count() const { return nxGetWord(Hold.Block + nxinSlotCount); }
  std::uint32_t End() const { return First() + Count(); }
  TnxBlockNumber Next() const { return nxGetCardinal(Hold.Block + nxinNextLeaf); }
  TnxBlockNumber Prev() const { return nxGetCardinal(Hold.Block + nxinPrevLeaf); }
};

// The tree's own path. Paths of this engine are of one class: the exact type is compared first
// (a pointer comparison), which spares a full cast on every step of a cursor.
TnxStaticKeyBstarTreeIndexPath* AsTreePath(TnxBaseIndexPath* aPath) {
  if (!aPath) return nullptr;
  if (typeid(*aPath) == typeid(TnxStaticKeyBstarTreeIndexPath)) return static_cast<TnxStaticKeyBstarTreeIndexPath*>(aPath);
  return dynamic_cast<TnxStaticKeyBstarTreeIndexPath*>(aPath);
}

}  // namespace

// The first shape count of a new engine (see ieShape).
std::uint64_t NextShapeEpoch() {
  static std::atomic<std::uint64_t> epochs{0};
  return (epochs.fetch_add(1, std::memory_order_relaxed) + 1) << 32;
}

TnxBTreeGeometry nxBTreeGeometry(std::uint32_t aUsableBytes, std::uint32_t aKeyLen, bool aDups, bool aKeysAreRefs) {
  TnxBTreeGeometry g;
  std::uint32_t k = aKeyLen > 32 ? (aKeyLen + 3) & ~3u : aKeyLen;
  g.DescKeyLength = ToWord(k);
  g.AddKeyRefsToKeys = aDups && !aKeysAreRefs;
  g.NodeKeyLength = ToWord(k + (g.AddKeyRefsToKeys ? 8 : 0));
  g.SizeOfLeafNodeKeyPair = ToWord(k + (aKeysAreRefs ? 0 : 8));
  g.SizeOfInternalNodeKeyPair = ToWord(std::uint32_t(g.NodeKeyLength) + 4);
  g.MaxInternalNodeKeyCount = aUsableBytes > 44 ? ToWord((aUsableBytes - 44) / g.SizeOfInternalNodeKeyPair) : 0;
  g.MaxLeafNodeKeyCount = aUsableBytes > 40 ? ToWord((aUsableBytes - 40) / g.SizeOfLeafNodeKeyPair) : 0;
  return g;
}

// ---- Construction --------------------------------------------------------------------------------------

TnxIndexEngineFactory TnxStaticKeyBstarTreeIndexEngine::Factory() {
  TnxIndexEngineFactory f;
  f.Create = [](TnxBaseIndicesEngine* aIndices, TnxIndexDescriptor* aDesc,
                std::unique_ptr<TnxBaseKeyEngine> aKey) -> std::unique_ptr<TnxBaseIndexEngine> {
    return std::make_unique<TnxStaticKeyBstarTreeIndexEngine>(aIndices, aDesc, std::move(aKey));
  };
  f.CheckValidDescriptor = &TnxStaticKeyBstarTreeIndexEngine::CheckValidDescriptor;
  return f;
}

TnxStaticKeyBstarTreeIndexEngine::TnxStaticKeyBstarTreeIndexEngine(TnxBaseIndicesEngine* aIndicesEngine,
                                                                   TnxIndexDescriptor* aIndexDescriptor,
                                                                   std::unique_ptr<TnxBaseKeyEngine> aKeyEngine)
    : TnxBaseIndexEngine(aIndicesEngine, aIndexDescriptor, std::move(aKeyEngine)),
      ieRecordEngine(aIndicesEngine->RecordEngine()),
      ieShape(NextShapeEpoch()) {
  std::uint32_t keyLen = aIndexDescriptor->KeyDescriptor()->KeyLen();
  TnxBTreeGeometry g = nxBTreeGeometry(bieIndexFile->fiBlockSizeBytes(), keyLen, bieDups, bieKeysAreRefs);
  if (g.MaxLeafNodeKeyCount < 3 || g.MaxInternalNodeKeyCount < 3 || keyLen < bieKeyEngine->KeyLength())
    throw EnxStaticKeyBstarTreeIndexEngineException(DBIERR_NX_MAXKEYSIZE,
                                                    std::string("Maximum key size has been exceeded. Index: #%d %s"),
                                                    TVarRecs{bieIndexNumber, bieIndexName});
  ieNodeKeyLength = g.NodeKeyLength;
  ieMaxInternalNodeKeyCount = g.MaxInternalNodeKeyCount;
  ieMaxLeafNodeKeyCount = g.MaxLeafNodeKeyCount;
  ieAddKeyRefsToKeys = g.AddKeyRefsToKeys;
  ieSizeOfLeafNodeKeyPair = g.SizeOfLeafNodeKeyPair;
  ieDescKeyLength = g.DescKeyLength;
  ieSizeOfInternalNodeKeyPair = g.SizeOfInternalNodeKeyPair;
  for (std::uint32_t i = 0; i <= ieMaxInternalNodeKeyCount; ++i) {
    ieInternalNodeKeyOffset.push_back(44 + i * ieSizeOfInternalNodeKeyPair);
    ieInternalNodeKeyRefOffset.push_back(44 + i * ieSizeOfInternalNodeKeyPair + (bieKeysAreRefs ? 0 : ieDescKeyLength));
  }
  for (std::uint32_t i = 0; i <= std::uint32_t(ieMaxInternalNodeKeyCount) + 1; ++i)
    ieTreePointerOffset.push_back(40 + i * ieSizeOfInternalNodeKeyPair);
  for (std::uint32_t i = 0; i <= ieMaxLeafNodeKeyCount; ++i) {
    ieLeafNodeKeyOffset.push_back(40 + i * ieSizeOfLeafNodeKeyPair);
    ieLeafNodeKeyRefOffset.push_back(40 + i * ieSizeOfLeafNodeKeyPair + (bieKeysAreRefs ? 0 : ieDescKeyLength));
  }
  ieTempInsertKey.assign(ieNodeKeyLength, 0);
  ieRemovedKey.assign(bieKeyEngine->KeyLength(), 0);
  // The plain composite engines compare an integer first field by its value (little-endian in
  // the key), nulls by their marks; a transforming field engine or any other key engine goes
  // the key engine's way only.
  auto* ck = dynamic_cast<TnxCompKeyEngine*>(bieKeyEngine.get());
  if (ck && !bieKeysAreRefs &&
      (typeid(*ck) == typeid(TnxCompKeyEngine) || typeid(*ck) == typeid(TnxNoNullCompKeyEngine)) &&
      ck->KeyFieldCount() > 0) {
    const TnxCompositeKeyFieldEngine* f = ck->KeyFieldEngine(0);
    std::uint8_t bytes = 0;
    bool isSigned = false;
    if (typeid(*f) == typeid(TnxCompositeKeyFieldEngine)) {
      switch (f->FieldType()) {
        case nxtByte: bytes = 1; break;
        case nxtWord16: bytes = 2; break;
        case nxtWord32: case nxtAutoInc: case nxtRecRev: bytes = 4; break;
        case nxtInt8: bytes = 1; isSigned = true; break;
        case nxtInt16: bytes = 2; isSigned = true; break;
        case nxtInt32: case nxtDate: case nxtTime: bytes = 4; isSigned = true; break;
        case nxtInt64: bytes = 8; isSigned = true; break;
        default: break;
      }
    }
    const std::int32_t offset = ck->GetKeyFieldOffset(0);
    if (bytes != 0 && offset >= 0 && std::uint32_t(offset) + bytes <= bieKeyEngine->KeyLength()) {
      ieIntOrderBytes = bytes;
      ieIntOrderOffset = static_cast<std::uint16_t>(offset);
      ieIntOrderSigned = isSigned;
      ieIntOrderMarksNulls = typeid(*ck) == typeid(TnxCompKeyEngine);
      ieIntOrderAscend = f->Ascend();
      ieKeyFieldCount = ck->KeyFieldCount();
      // The same for every leading field of that kind, as far as they go.
      for (std::int32_t i = 0; i < ieKeyFieldCount; ++i) {
        const TnxCompositeKeyFieldEngine* g = ck->KeyFieldEngine(i);
        TIntOrderPart part;
        if (typeid(*g) != typeid(TnxCompositeKeyFieldEngine)) break;
        switch (g->FieldType()) {
          case nxtByte: part.Bytes = 1; break;
          case nxtWord16: part.Bytes = 2; break;
          case nxtWord32: case nxtAutoInc: case nxtRecRev: part.Bytes = 4; break;
          case nxtInt8: part.Bytes = 1; part.Signed = true; break;
          case nxtInt16: part.Bytes = 2; part.Signed = true; break;
          case nxtInt32: case nxtDate: case nxtTime: part.Bytes = 4; part.Signed = true; break;
          case nxtInt64: part.Bytes = 8; part.Signed = true; break;
          default: break;
        }
        const std::int32_t at = ck->GetKeyFieldOffset(i);
        if (part.Bytes == 0 || at < 0 || std::uint32_t(at) + part.Bytes > bieKeyEngine->KeyLength()) break;
        part.Offset = static_cast<std::uint16_t>(at);
        part.Ascend = g->Ascend();
        ieIntOrderParts.push_back(part);
      }
    }
  }
  // The record-number index: its key is the reference number itself, a signed little-endian
  // Int64 in ascending order without null marks, as its engine compares it. Deleting or updating
  // many rows searches it once per row.
  if (bieKeysAreRefs && typeid(*bieKeyEngine) == typeid(TnxRefKeyEngine) && bieKeyEngine->KeyLength() >= 8) {
    ieIntOrderBytes = 8;
    ieIntOrderOffset = 0;
    ieIntOrderSigned = true;
    ieIntOrderMarksNulls = false;
    ieIntOrderAscend = true;
    ieIntOrderWholeKey = true;
  }
}

TnxStaticKeyBstarTreeIndexEngine::~TnxStaticKeyBstarTreeIndexEngine() = default;

void TnxStaticKeyBstarTreeIndexEngine::CheckValidDescriptor(TnxIndexDescriptor* aIndexDescriptor) {
  TnxBaseIndexEngine::CheckValidDescriptor(aIndexDescriptor);
  TnxBaseKeyDescriptor* kd = aIndexDescriptor->KeyDescriptor();
  bool refKey = dynamic_cast<TnxRefKeyDescriptor*>(kd) != nullptr;
  bool nulls = kd->CanContainNulls();
  bool dups = aIndexDescriptor->Dups() == idAll || (aIndexDescriptor->Dups() == idNull && nulls);
  bool needRefs = dups && !refKey;
  std::uint32_t k = kd->KeyLen();
  if (k > 32) k = (k + 3) & ~3u;
  std::uint32_t need = std::max(4 * k + 60 + (needRefs ? 32 : 0), refKey ? 3 * k + 40 : 3 * (k + 8) + 40);
  TnxFileDescriptor* fd = aIndexDescriptor->IndexFile();
  if (!fd) return;
  for (TnxBlockSize s : {nxbs4k, nxbs8k, nxbs16k, nxbs32k, nxbs64k}) {
    if (s < fd->BlockSize()) continue;
    if (s != fd->BlockSize()) fd->SetBlockSize(s);
    if (fd->UsableBlockSize() >= need) return;
  }
  throw EnxStaticKeyBstarTreeIndexEngineException(DBIERR_NX_MAXKEYSIZE,
                                                  std::string("Maximum key size has been exceeded. Index: #%d %s"),
                                                  TVarRecs{aIndexDescriptor->Number(), aIndexDescriptor->Name()});
}

std::unique_ptr<TnxBaseIndexPath> TnxStaticKeyBstarTreeIndexEngine::CreateIndexPath() {
  return std::make_unique<TnxStaticKeyBstarTreeIndexPath>(this);
}

std::unique_ptr<TnxBaseBulkBuilder> TnxStaticKeyBstarTreeIndexEngine::CreateBulkBuilder(TnxBaseTransaction* aTrans) {
  return std::make_unique<TnxStaticKeyBstarTreeIndexBulkBuilder>(aTrans, this);
}

// ---- Nodes ---------------------------------------------------------------------------------------------------

void TnxStaticKeyBstarTreeIndexEngine::RaiseNotIndexBlock(TnxBlockNumber aBlock, const std::string& aWhy) const {
  std::string msg = "Block just read from file is not a valid index block [%s, block %d]";
  if (!aWhy.empty()) msg += " (" + aWhy + ")";
  throw EnxStaticKeyBstarTreeIndexEngineException(DBIERR_NX_NOTINDEXBLOCK, msg,
                                                  TVarRecs{bieIndexFile->fiName(), aBlock});
}

PnxBlock TnxStaticKeyBstarTreeIndexEngine::ReadNode(TnxBaseIndexHeaderAccess& aHeader, TnxBlockNumber aBlock,
                                                    bool aMarkDirty, TnxReleaseMethod& aRelease) {
  TnxBaseTransaction* t = aHeader.Transaction();
  SettleRunBeforeRead(t);
  PnxBlock b = nullptr;
  try {
    // The number check and the fetch under one hold of the cache's lock.
    b = bieIndexFile->GetValidBlock(t, aBlock, aHeader.ID(), aMarkDirty, aRelease);
  } catch (const EnxFileHeaderAccessException&) {
    // A block of another owner is not one of our nodes.
    RaiseNotIndexBlock(aBlock);
  }
  if (!b)
    throw EnxStaticKeyBstarTreeIndexEngineException(
        DBIERR_NX_BADBLOCKNUMBER,
        std::string("Block number is either < 0, or >= number of blocks in file [%s, block %d]"),
        TVarRecs{bieIndexFile->fiName(), aBlock});
  std::uint8_t kind = b[nxinNodeKind];
  std::uint32_t first = nxGetWord(b + nxinFirstSlot), count = nxGetWord(b + nxinSlotCount);
  // The index number byte is not checked: removing an earlier index renumbers the later ones
  // without rewriting their nodes.
  bool ok = nxHasSignature(b, "NXIH") && nxGetCardinal(b + nxbhThisBlock) == aBlock &&
            ((kind == nxnkLeaf && first + count <= ieMaxLeafNodeKeyCount) ||
             (kind == nxnkInternal && first == 0 && count <= ieMaxInternalNodeKeyCount));
  if (!ok) {
    aRelease(b);
    RaiseNotIndexBlock(aBlock);
  }
  if (aMarkDirty) {
    nxPutInt64(b + nxinChangeCounter, nxGetInt64(b + nxinChangeCounter) + 1);
    if (kind == nxnkInternal) ShapeChanged();
  }
  return b;
}

PnxBlock TnxStaticKeyBstarTreeIndexEngine::NewNode(TnxBaseIndexHeaderAccess& aHeader, std::uint8_t aKind,
                                                   TnxReleaseMethod& aRelease) {
  TnxBaseTransaction* t = aHeader.Transaction();
  ShapeChanged();
  PnxBlock b = aHeader.FileHeader()->GetNewBlock(t, aHeader.ID(), aRelease);
  nxSetSignature(b, "NXIH");
  std::uint32_t high = (static_cast<std::uint32_t>(t ? t->LSN() : 0) & 0xFFFFu) | (RandomHigh16() << 16);
  nxPutInt64(b + nxinChangeCounter, static_cast<std::int64_t>(std::uint64_t(high) << 32));
  nxPutCardinal(b + nxinPrevLeaf, nxNoBlock);
  nxPutCardinal(b + nxinNextLeaf, nxNoBlock);
  nxPutWord(b + nxinFirstSlot, 0);
  nxPutWord(b + nxinSlotCount, 0);
  b[nxinNodeKind] = aKind;
  b[nxinIndexNumber] = static_cast<std::uint8_t>(bieIndexNumber);
  b[38] = 0;
  b[39] = 0;
  aHeader.SetIndexPageCount(aHeader.IndexPageCount() + 1);
  return b;
}

TnxStaticKeyBstarTreeIndexEngine::TLeadLeaf* TnxStaticKeyBstarTreeIndexEngine::LeadLeafFor(const std::uint8_t* aKey) {
  if (ieLeadLength < 0) {
    ieLeadLength = 0;
    auto* comp = dynamic_cast<TnxCompKeyEngine*>(bieKeyEngine.get());
    if (comp && !bieKeysAreRefs && !bieDupsNullOnly && (comp->KeyFieldCount() > 1 || bieDups)) {
      ieLeadOffset = comp->GetKeyFieldOffset(0);
      ieLeadLength = std::max(0, comp->KeyFieldEngine(0)->KeyLength());
      if (ieLeadOffset < 0) ieLeadLength = 0;
    }
  }
  if (ieLeadLength == 0) return nullptr;
  if (!ieLeadLeaves) ieLeadLeaves = std::make_unique<TLeadLeaf[]>(LeadLeafSlots);
  // Any slot would do (the leaf is checked before it is taken); the value's bytes pick it.
  // Eight bytes a step: a name field of some fifty bytes is hashed for every key of a fill.
  std::uint64_t h = 0xCBF29CE484222325ull;
  const std::uint8_t* p = aKey + ieLeadOffset;
  const std::size_t n = static_cast<std::size_t>(ieLeadLength);
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    h = (h ^ w) * 0x100000001B3ull;
    h ^= h >> 29;
  }
  for (; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  h ^= h >> 32;
  // Two places for a value: two values of one place would take it from each other at every key
  // (each key a descent). The one that holds the value (its entry's first field) is taken, else
  // one that holds none, else the one used longer ago.
  TLeadLeaf* const a = &ieLeadLeaves[static_cast<std::size_t>(h % LeadLeafSlots)];
  TLeadLeaf* const b = &ieLeadLeaves[static_cast<std::size_t>((h >> 32) % LeadLeafSlots)];
  const auto holds = [&](const TLeadLeaf* aLead) {
    return aLead->Path && aLead->Path->IsOnKey() && aLead->Path->KeyValid &&
           std::memcmp(aLead->Path->Key + ieLeadOffset, p, n) == 0;
  };
  const auto empty = [](const TLeadLeaf* aLead) { return !aLead->Path || !aLead->Path->IsOnKey(); };
  TLeadLeaf* pick = holds(a)   ? a
                    : holds(b) ? b
                    : empty(a) ? a
                    : empty(b) ? b
                               : (a->Used <= b->Used ? a : b);
  pick->Used = ++ieLeadTick;
  return pick;
}

int TnxStaticKeyBstarTreeIndexEngine::CompareWithPath(const TSearch& aSearch, const TnxBaseIndexPath& aPath) {
  int c = bieKeyEngine->CompareKey(aSearch.Key, aPath.Key, 0, 0);
  if (c == 0 && aSearch.Exact) c = aSearch.RefNr < aPath.RefNr ? -1 : (aSearch.RefNr > aPath.RefNr ? 1 : 0);
  return c;
}

bool TnxStaticKeyBstarTreeIndexEngine::HintStands(const THint& aHint, const TnxBaseTransaction* aTrans) const {
  return aHint.Path && aHint.Shape == ieShape.load(std::memory_order_relaxed) && aHint.Trans == aTrans &&
         aHint.Rollbacks == (aTrans ? aTrans->RolledBackLevels() : 0) && aHint.Path->IsOnKey() && aHint.Path->KeyValid;
}

void TnxStaticKeyBstarTreeIndexEngine::StampHint(THint& aHint, const TnxBaseTransaction* aTrans) {
  aHint.Shape = ieShape.load(std::memory_order_relaxed);
  aHint.Trans = aTrans;
  aHint.Rollbacks = aTrans ? aTrans->RolledBackLevels() : 0;
  aHint.Used = ++ieHintTick;
}

bool TnxStaticKeyBstarTreeIndexEngine::SearchOnHintLeaf(TnxBaseIndexHeaderAccess& aHeader, const TSearch& aSearch,
                                                        TnxBlockNumber& aLeaf, TnxBlockHold& aHold,
                                                        std::uint32_t& aSlot, bool& aEqual) {
  if (!ieInsertHints.load(std::memory_order_relaxed)) return false;
  std::unique_lock<std::mutex> g(ieHintLock, std::try_to_lock);
  if (!g.owns_lock()) return false;
  TnxBaseTransaction* t = aHeader.Transaction();
  THint* nearest[2] = {nullptr, nullptr};
  PickInsertHint(t, aSearch, nearest);
  TnxBlockNumber tried = nxNoBlock;
  for (THint* h : nearest) {
    if (!h) continue;
    auto* hp = static_cast<TnxStaticKeyBstarTreeIndexPath*>(h->Path.get());
    if (hp->bpipPage == tried) continue;
    tried = hp->bpipPage;
    // The leaf as InsertOnLiveLeaf takes it: unchanged since the hint, or at the outermost level
    // the same node changed since.
    TnxBlockHold hold;
    if (!HoldPathLeaf(t, aHeader.ID(), hp, hold)) continue;
    const std::uint64_t counter = static_cast<std::uint64_t>(nxGetInt64(hold.Block + nxinChangeCounter));
    const bool changedToo = t && !t->Nested();
    if (nxGetInt64(hold.Block + nxbhLSN) != hp->bpipLSN ||
        (changedToo ? (counter >> 32) != (static_cast<std::uint64_t>(hp->bpipIdentCounter) >> 32)
                    : counter != static_cast<std::uint64_t>(hp->bpipIdentCounter)))
      continue;
    const std::uint32_t first = nxGetWord(hold.Block + nxinFirstSlot), count = nxGetWord(hold.Block + nxinSlotCount);
    if (count == 0 || (HintsMissing() && KeyLeavesLeaf(aSearch, hold.Block))) continue;
    bool equal = false;
    const std::uint32_t slot = SearchLeafNear(
        aSearch, hold.Block, static_cast<std::uint32_t>(std::max(hp->bpipItem, 0)) + (h == nearest[1] ? 0 : 1), equal);
    // An entry of the leaf before the first one not below the key (or none before on the tree's
    // first leaf) and that one on the leaf (or none after on its last): where a descent ends.
    if ((slot <= first && nxGetCardinal(hold.Block + nxinPrevLeaf) != nxNoBlock) ||
        (slot >= first + count && nxGetCardinal(hold.Block + nxinNextLeaf) != nxNoBlock))
      continue;
    aHold.Release();
    std::swap(aHold.Block, hold.Block);
    std::swap(aHold.Method, hold.Method);
    aLeaf = hp->bpipPage;
    aSlot = slot;
    aEqual = equal;
    return true;
  }
  return false;
}

TnxStaticKeyBstarTreeIndexEngine::THint* TnxStaticKeyBstarTreeIndexEngine::PickInsertHint(
    const TnxBaseTransaction* aTrans, const TSearch& aSearch, THint* aNear[2]) {
  THint*& below = aNear[0];
  THint*& above = aNear[1];
  THint* spare = nullptr;
  THint* oldest = nullptr;
  for (THint& h : ieHints) {
    if (!HintStands(h, aTrans)) {
      if (!h.Path) h.Path = CreateIndexPath();
      if (!spare) spare = &h;
      continue;
    }
    if (!oldest || h.Used < oldest->Used) oldest = &h;
    const int c = CompareWithPath(aSearch, *h.Path);
    // Of the entries below the key the greatest, of those above the least: the ones a key of
    // their range follows or precedes (an entry of another range lies beyond them).
    if (c > 0) {
      if (!below || CompareWithPath(MakeSearch(h.Path->Key, h.Path->RefNr, 0, 0, false), *below->Path) > 0) below = &h;
    } else if (c < 0) {
      if (!above || CompareWithPath(MakeSearch(h.Path->Key, h.Path->RefNr, 0, 0, false), *above->Path) < 0) above = &h;
    }
  }
  // The general way leaves its entry in a slot that stands on nothing, else in the one used
  // longer ago: a range whose hint could not take the key keeps its place for its next one.
  return spare ? spare : oldest;
}

void TnxStaticKeyBstarTreeIndexEngine::NoteFreedNode(TnxBlockNumber aNode) {
  std::lock_guard<std::mutex> g(ieFreedLock);
  const std::uint64_t n = ieFreedNodes.load(std::memory_order_relaxed);
  ieFreedRing[n % FreedRingSize] = aNode;
  ieFreedNodes.store(n + 1, std::memory_order_relaxed);
}

bool TnxStaticKeyBstarTreeIndexEngine::LeadLeafStands(TnxBlockNumber aLeaf, std::uint64_t aFreed) {
  if (aFreed == ieFreedNodes.load(std::memory_order_relaxed)) return true;
  std::lock_guard<std::mutex> g(ieFreedLock);
  const std::uint64_t now = ieFreedNodes.load(std::memory_order_relaxed);
  // A slot left on no entry (~0) or before more frees than the ring holds is not taken.
  if (aFreed > now || now - aFreed > FreedRingSize) return false;
  for (std::uint64_t n = aFreed; n < now; ++n)
    if (ieFreedRing[n % FreedRingSize] == aLeaf) return false;
  return true;
}

void TnxStaticKeyBstarTreeIndexEngine::FreeNode(TnxBaseIndexHeaderAccess& aHeader, PnxBlock aNode) {
  NoteFreedNode(nxGetCardinal(aNode + nxbhThisBlock));
  ShapeChanged();
  aHeader.FileHeader()->DeleteBlock(aHeader.Transaction(), aNode);
  std::uint32_t pc = aHeader.IndexPageCount();
  aHeader.SetIndexPageCount(pc > 0 ? pc - 1 : 0);
}

std::int64_t TnxStaticKeyBstarTreeIndexEngine::LeafRefNr(const std::uint8_t* aNode, std::uint32_t aSlot) const {
  if (bieKeysAreRefs) {
    std::int64_t r;
    std::memcpy(&r, aNode + ieLeafNodeKeyOffset[aSlot], 8);
    return r;
  }
  return nxGetInt64(aNode + ieLeafNodeKeyRefOffset[aSlot]);
}

void TnxStaticKeyBstarTreeIndexEngine::WriteLeafEntry(PnxBlock aNode, std::uint32_t aSlot, const std::uint8_t* aKey,
                                                      std::int64_t aRefNr) {
  std::uint8_t* p = aNode + ieLeafNodeKeyOffset[aSlot];
  std::uint32_t kl = bieKeyEngine->KeyLength();
  std::memcpy(p, aKey, kl);
  if (ieDescKeyLength > kl) std::memset(p + kl, 0, ieDescKeyLength - kl);
  if (!bieKeysAreRefs) nxPutInt64(aNode + ieLeafNodeKeyRefOffset[aSlot], aRefNr);
}

void TnxStaticKeyBstarTreeIndexEngine::MoveLeafSlots(PnxBlock aFrom, std::uint32_t aFromSlot, PnxBlock aTo,
                                                     std::uint32_t aToSlot, std::uint32_t aCount) {
  if (aCount == 0) return;
  std::memmove(aTo + ieLeafNodeKeyOffset[aToSlot], aFrom + ieLeafNodeKeyOffset[aFromSlot],
               std::size_t(aCount) * ieSizeOfLeafNodeKeyPair);
}

// ---- Searching -----------------------------------------------------------------------------------------------

TnxStaticKeyBstarTreeIndexEngine::TSearch TnxStaticKeyBstarTreeIndexEngine::MakeSearch(const std::uint8_t* aKey,
                                                                                       std::int64_t aRefNr,
                                                                                       std::int32_t aFieldCount,
                                                                                       std::int32_t aPartialLen,
                                                                                       bool aUpper) const {
  TSearch s;
  s.Key = aKey;
  s.RefNr = aRefNr;
  s.FieldCount = aFieldCount;
  s.PartialLen = aPartialLen;
  s.Exact = ieAddKeyRefsToKeys && aRefNr != 0 && aFieldCount == 0 && aPartialLen == 0;
  s.Upper = aUpper;
  return s;
}

int TnxStaticKeyBstarTreeIndexEngine::CompareLeaf(const TSearch& aSearch, const std::uint8_t* aNode,
                                                  std::uint32_t aSlot) {
  int c =
      bieKeyEngine->CompareKey(aSearch.Key, aNode + ieLeafNodeKeyOffset[aSlot], aSearch.FieldCount, aSearch.PartialLen);
  if (c == 0 && aSearch.Exact) {
    std::int64_t r = LeafRefNr(aNode, aSlot);
    c = aSearch.RefNr < r ? -1 : (aSearch.RefNr > r ? 1 : 0);
  }
  return c;
}

int TnxStaticKeyBstarTreeIndexEngine::CompareLeafByInts(const TSearch& aSearch, const TIntKey* aInts,
                                                        const std::uint8_t* aNode, std::uint32_t aSlot) {
  if (aInts) {
    const int c = CompareIntParts(*aInts, aNode + ieLeafNodeKeyOffset[aSlot]);
    if (c == 0) {
      if (!aSearch.Exact) return 0;
      const std::int64_t r = LeafRefNr(aNode, aSlot);
      return aSearch.RefNr < r ? -1 : (aSearch.RefNr > r ? 1 : 0);
    }
    if (c != 2) return c;
  }
  return CompareLeaf(aSearch, aNode, aSlot);
}

int TnxStaticKeyBstarTreeIndexEngine::CompareSeparator(const TSearch& aSearch, const std::uint8_t* aNode,
                                                       std::uint32_t aSlot) {
  return CompareBound(aSearch, aNode + ieInternalNodeKeyOffset[aSlot]);
}

int TnxStaticKeyBstarTreeIndexEngine::CompareBound(const TSearch& aSearch, const std::uint8_t* e) {
  int c = bieKeyEngine->CompareKey(aSearch.Key, e, aSearch.FieldCount, aSearch.PartialLen);
  if (c == 0 && aSearch.Exact) {
    std::int64_t r = nxGetInt64(e + ieDescKeyLength);
    c = aSearch.RefNr < r ? -1 : (aSearch.RefNr > r ? 1 : 0);
  }
  return c;
}

int TnxStaticKeyBstarTreeIndexEngine::CompareBoundByValue(const TSearch& aSearch, const std::uint8_t* aSeparator) {
  if (ieIntOrderBytes != 0 && aSearch.PartialLen == 0 && !IntOrderNull(aSearch.Key) && !IntOrderNull(aSeparator)) {
    const std::uint64_t value = IntOrderValue(aSearch.Key), v = IntOrderValue(aSeparator);
    if (v != value) return (value < v) == ieIntOrderAscend ? -1 : 1;
  }
  return CompareBound(aSearch, aSeparator);
}

bool TnxStaticKeyBstarTreeIndexEngine::ReadIntKey(const TSearch& aSearch, TIntKey& aKey) const {
  const std::size_t compared = aSearch.FieldCount > 0 && aSearch.FieldCount < ieKeyFieldCount
                                   ? static_cast<std::size_t>(aSearch.FieldCount)
                                   : static_cast<std::size_t>(ieKeyFieldCount);
  const std::size_t n = std::min({compared, ieIntOrderParts.size(), std::size_t(8)});
  if (n == 0) return false;
  aKey.Count = n;
  aKey.Whole = n == compared;
  aKey.NullMarks = ieIntOrderMarksNulls ? static_cast<std::uint8_t>((1u << n) - 1) : 0;
  // A null in the searched key: the key engine knows where nulls sort.
  if ((aSearch.Key[0] & aKey.NullMarks) != 0) return false;
  for (std::size_t i = 0; i < n; ++i) aKey.Values[i] = IntPartValue(ieIntOrderParts[i], aSearch.Key);
  return true;
}

std::uint32_t TnxStaticKeyBstarTreeIndexEngine::SearchNode(const TSearch& aSearch, const std::uint8_t* aNode,
                                                           bool& aEqual) {
  bool leaf = aNode[nxinNodeKind] == nxnkLeaf;
  std::uint32_t lo = leaf ? nxGetWord(aNode + nxinFirstSlot) : 0;
  std::uint32_t hi = lo + nxGetWord(aNode + nxinSlotCount);
  const std::uint32_t end = hi;
  // A partly compared key goes the key engine's way; otherwise, with an integer first field,
  // two different values decide at once (whatever fields follow).
  const bool byValue = ieIntOrderBytes != 0 && aSearch.PartialLen == 0 && !IntOrderNull(aSearch.Key);
  const std::uint64_t value = byValue ? IntOrderValue(aSearch.Key) : 0;
  // A key of several integer fields: each of them by its value.
  TIntKey intKey;
  const bool parts = SearchesIntParts(aSearch) && ReadIntKey(aSearch, intKey);
  const TnxDynWord32Array& offsets = leaf ? ieLeafNodeKeyOffset : ieInternalNodeKeyOffset;
  while (lo < hi) {
    std::uint32_t mid = (lo + hi) / 2;
    // Both entries the next step may look at are asked for from memory now: in a node not yet
    // in the processor's caches each step would otherwise wait for its own miss.
    if (hi - lo > 8) {
      __builtin_prefetch(aNode + offsets[(lo + mid) / 2]);
      __builtin_prefetch(aNode + offsets[(mid + 1 + hi) / 2]);
    }
    int c = 0;
    const std::uint8_t* e = aNode + offsets[mid];
    if (parts) {
      c = CompareIntParts(intKey, e);
      if (c == 0 && aSearch.Exact) {
        // Keys equal in every field: a search for one entry tells them apart by their reference
        // numbers alone (a separator's follows its key).
        const std::int64_t r = leaf ? LeafRefNr(aNode, mid) : nxGetInt64(e + ieDescKeyLength);
        c = aSearch.RefNr < r ? -1 : (aSearch.RefNr > r ? 1 : 0);
      } else if (c == 2) {
        c = leaf ? CompareLeaf(aSearch, aNode, mid) : CompareSeparator(aSearch, aNode, mid);
      }
    } else {
      if (byValue && !IntOrderNull(e)) {
        const std::uint64_t v = IntOrderValue(e);
        if (v != value) c = (value < v) == ieIntOrderAscend ? -1 : 1;
      }
      if (c == 0) c = leaf ? CompareLeaf(aSearch, aNode, mid) : CompareSeparator(aSearch, aNode, mid);
    }
    if (aSearch.Upper ? c < 0 : c <= 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  aEqual = leaf && !aSearch.Upper && lo < end && CompareLeafByInts(aSearch, parts ? &intKey : nullptr, aNode, lo) == 0;
  return lo;
}

std::uint32_t TnxStaticKeyBstarTreeIndexEngine::SearchLeafUpperFrom(const TSearch& aSearch, const std::uint8_t* aLeaf,
                                                                    std::uint32_t aFrom) {
  const std::uint32_t first = nxGetWord(aLeaf + nxinFirstSlot);
  const std::uint32_t end = first + nxGetWord(aLeaf + nxinSlotCount);
  // The entry against the key as SearchNode compares them: greater when the key sorts before it.
  const bool byValue = ieIntOrderBytes != 0 && aSearch.PartialLen == 0 && !IntOrderNull(aSearch.Key);
  const std::uint64_t value = byValue ? IntOrderValue(aSearch.Key) : 0;
  TIntKey intKey;
  const bool parts = SearchesIntParts(aSearch) && ReadIntKey(aSearch, intKey);
  auto greater = [&](std::uint32_t aSlot) {
    const std::uint8_t* e = aLeaf + ieLeafNodeKeyOffset[aSlot];
    int c = 0;
    if (parts) {
      c = CompareIntParts(intKey, e);
      if (c == 2 || (c == 0 && aSearch.Exact)) c = CompareLeaf(aSearch, aLeaf, aSlot);
    } else {
      if (byValue && !IntOrderNull(e)) {
        const std::uint64_t v = IntOrderValue(e);
        if (v != value) c = (value < v) == ieIntOrderAscend ? -1 : 1;
      }
      if (c == 0) c = CompareLeaf(aSearch, aLeaf, aSlot);
    }
    return c < 0;
  };
  // [lo, hi] holds the answer: every entry before lo is not greater, the one at hi (if any) is.
  std::uint32_t lo = std::clamp(aFrom, first, end), hi = lo;
  for (std::uint32_t step = 1; hi < end && !greater(hi); step *= 2) {
    lo = hi + 1;
    hi = std::min(end, hi + step);
  }
  while (lo < hi) {
    const std::uint32_t mid = (lo + hi) / 2;
    if (greater(mid))
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

std::uint32_t TnxStaticKeyBstarTreeIndexEngine::SearchLeafEnds(const TSearch& aSearch, const std::uint8_t* aLeaf,
                                                               bool& aEqual) {
  const std::uint32_t first = nxGetWord(aLeaf + nxinFirstSlot);
  const std::uint32_t end = first + nxGetWord(aLeaf + nxinSlotCount);
  if (end > first && !aSearch.Upper && aSearch.PartialLen == 0) {
    const bool byValue = ieIntOrderBytes != 0 && !IntOrderNull(aSearch.Key);
    const std::uint64_t value = byValue ? IntOrderValue(aSearch.Key) : 0;
    auto compare = [&](std::uint32_t aSlot) {
      const std::uint8_t* e = aLeaf + ieLeafNodeKeyOffset[aSlot];
      if (byValue && !IntOrderNull(e)) {
        const std::uint64_t v = IntOrderValue(e);
        if (v != value) return (value < v) == ieIntOrderAscend ? -1 : 1;
      }
      return CompareLeaf(aSearch, aLeaf, aSlot);
    };
    if (compare(end - 1) > 0) {
      aEqual = false;
      return end;
    }
    const int c = compare(first);
    if (c <= 0) {
      aEqual = c == 0;
      return first;
    }
  }
  return SearchNode(aSearch, aLeaf, aEqual);
}

auto TnxStaticKeyBstarTreeIndexEngine::LeafEntryOrder(const TSearch& aSearch, const std::uint8_t* aLeaf) {
  const bool byValue = ieIntOrderBytes != 0 && aSearch.PartialLen == 0 && !IntOrderNull(aSearch.Key);
  const std::uint64_t value = byValue ? IntOrderValue(aSearch.Key) : 0;
  // Where the value is the whole key (the record-number index), or the search compares one field
  // and that field is the integer (a seek on a one-field key), equal values are equal entries,
  // as ReadIntKey takes them.
  const bool oneField = aSearch.FieldCount == 1 || ieKeyFieldCount == 1;
  const bool whole = byValue && !aSearch.Exact && (ieIntOrderWholeKey || (oneField && !ieIntOrderParts.empty()));
  return [this, &aSearch, aLeaf, byValue, value, whole](std::uint32_t aSlot) {
    const std::uint8_t* e = aLeaf + ieLeafNodeKeyOffset[aSlot];
    if (byValue && !IntOrderNull(e)) {
      const std::uint64_t v = IntOrderValue(e);
      if (v != value) return (value < v) == ieIntOrderAscend ? -1 : 1;
      if (whole) return 0;
    }
    return CompareLeaf(aSearch, aLeaf, aSlot);
  };
}

bool TnxStaticKeyBstarTreeIndexEngine::KeyLeavesLeaf(const TSearch& aSearch, const std::uint8_t* aLeaf) {
  const std::uint32_t first = nxGetWord(aLeaf + nxinFirstSlot);
  const std::uint32_t count = nxGetWord(aLeaf + nxinSlotCount);
  if (aSearch.Upper || count == 0) return false;
  const bool before = nxGetCardinal(aLeaf + nxinPrevLeaf) != nxNoBlock;
  const bool after = nxGetCardinal(aLeaf + nxinNextLeaf) != nxNoBlock;
  if (!before && !after) return false;
  const auto compareEntry = LeafEntryOrder(aSearch, aLeaf);
  // The answer is the first entry not below the key: at the first entry when that one is not
  // below it, past the last when the last one is below it.
  return (before && compareEntry(first) <= 0) || (after && compareEntry(first + count - 1) > 0);
}

std::uint32_t TnxStaticKeyBstarTreeIndexEngine::SearchLeafNear(const TSearch& aSearch, const std::uint8_t* aLeaf,
                                                               std::uint32_t aNear, bool& aEqual) {
  if (aSearch.Upper) return SearchNode(aSearch, aLeaf, aEqual);
  const std::uint32_t first = nxGetWord(aLeaf + nxinFirstSlot);
  const std::uint32_t end = first + nxGetWord(aLeaf + nxinSlotCount);
  if (ieIntOrderWholeKey && !aSearch.Exact && aSearch.PartialLen == 0 && std::endian::native == std::endian::little) {
    // The record-number index (signed 64-bit numbers at the entry's start, ascending, no null
    // marks): a run deleting rows in their order finds the next number a few entries on from the
    // last removal, where plain comparisons of the numbers look first, before anything else is
    // set up for the search.
    std::int64_t key;
    std::memcpy(&key, aSearch.Key + ieIntOrderOffset, 8);
    auto number = [&](std::uint32_t aSlot) {
      std::int64_t v;
      std::memcpy(&v, aLeaf + ieLeafNodeKeyOffset[aSlot], 8);
      return v;
    };
    const std::uint32_t near = std::clamp(aNear, first, end);
    if (near == first || number(near - 1) < key) {
      for (std::uint32_t i = near, stop = std::min(end, near + 8); i < stop; ++i) {
        const std::int64_t v = number(i);
        if (v >= key) {
          aEqual = v == key;
          return i;
        }
      }
      if (near + 8 >= end) {
        aEqual = false;
        return end;
      }
    }
  }
  // The key against the entry of the slot, as SearchNode compares them.
  const auto compareEntry = LeafEntryOrder(aSearch, aLeaf);
  // The last comparison that found the key not above its entry is the one of the answer's slot
  // (every bound below moves up only on a greater key): the end need not compare that entry again.
  std::uint32_t notAboveSlot = end;
  int notAbove = 1;
  auto compare = [&](std::uint32_t aSlot) {
    const int c = compareEntry(aSlot);
    if (c <= 0) {
      notAboveSlot = aSlot;
      notAbove = c;
    }
    return c;
  };
  std::uint32_t near = std::clamp(aNear, first, end);
  // [lo, hi] holds the answer: every entry before lo is smaller than the key, the one at hi (if
  // any) is not.
  std::uint32_t lo, hi;
  if (near < end && compare(near) > 0) {
    lo = hi = near + 1;
    for (std::uint32_t step = 1; hi < end && compare(hi) > 0; step *= 2) {
      lo = hi + 1;
      hi = std::min(end, hi + step);
      if (hi < lo) hi = lo;
    }
  } else {
    lo = hi = near;
    for (std::uint32_t step = 1; lo > first && compare(lo - 1) <= 0; step *= 2) {
      hi = lo - 1;
      lo = hi - first > step ? hi - step : first;
    }
  }
  while (lo < hi) {
    const std::uint32_t mid = (lo + hi) / 2;
    if (compare(mid) <= 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  aEqual = lo < end && (lo == notAboveSlot ? notAbove : compareEntry(lo)) == 0;
  return lo;
}

TnxBlockNumber TnxStaticKeyBstarTreeIndexEngine::Descend(TnxBaseIndexHeaderAccess& aHeader, const TSearch& aSearch,
                                                         std::vector<TLevel>* aLevels, std::uint32_t& aSlot,
                                                         bool& aEqual, TnxBlockHold* aLeaf, TKeptWay* aBounds) {
  // The header first: for a change it is fetched for change, which belongs in no read run.
  TnxBlockNumber n = aHeader.IndexRoot();
  // The nodes on the way down are only read: one hold of the cache's lock for all of them (and
  // one trim at the end, the leaf still held) instead of one of each per level.
  TnxBufferManagerRun run(bieIndexFile->BufferManager());
  for (std::uint32_t depth = 0; depth < nxMaxTreeLevels; ++depth) {
    TnxBlockHold h;
    h.Block = ReadNode(aHeader, n, false, h.Method);
    bool eq = false;
    std::uint32_t slot = SearchNode(aSearch, h.Block, eq);
    if (h.Block[nxinNodeKind] == nxnkLeaf) {
      aSlot = slot;
      aEqual = eq;
      if (aLeaf) {
        aLeaf->Release();
        std::swap(aLeaf->Block, h.Block);
        std::swap(aLeaf->Method, h.Method);
      }
      return n;
    }
    if (aLevels) aLevels->push_back({n, slot});
    if (aBounds) {
      // Deeper separators bound the leaf more tightly.
      const std::uint8_t* sep = h.Block + ieInternalNodeKeyOffset[0];
      if (slot > 0) {
        aBounds->HasLow = true;
        aBounds->Low.assign(sep + std::size_t(slot - 1) * ieSizeOfInternalNodeKeyPair,
                            sep + std::size_t(slot - 1) * ieSizeOfInternalNodeKeyPair + ieNodeKeyLength);
      }
      if (slot < nxGetWord(h.Block + nxinSlotCount)) {
        aBounds->HasHigh = true;
        aBounds->High.assign(sep + std::size_t(slot) * ieSizeOfInternalNodeKeyPair,
                             sep + std::size_t(slot) * ieSizeOfInternalNodeKeyPair + ieNodeKeyLength);
      }
    }
    n = nxGetCardinal(h.Block + ieTreePointerOffset[slot]);
  }
  RaiseNotIndexBlock(n, "the tree is deeper than it can be");
}

TnxBlockNumber TnxStaticKeyBstarTreeIndexEngine::EdgeLeaf(TnxBaseIndexHeaderAccess& aHeader, bool aRight) {
  TnxBlockNumber n = aHeader.IndexRoot();
  for (std::uint32_t depth = 0; depth < nxMaxTreeLevels; ++depth) {
    TnxBlockHold h;
    h.Block = ReadNode(aHeader, n, false, h.Method);
    if (h.Block[nxinNodeKind] == nxnkLeaf) return n;
    n = nxGetCardinal(h.Block + ieTreePointerOffset[aRight ? nxGetWord(h.Block + nxinSlotCount) : 0]);
  }
  RaiseNotIndexBlock(n, "the tree is deeper than it can be");
}

void TnxStaticKeyBstarTreeIndexEngine::SetPathOn(TnxBaseIndexPath* aPath, TnxBlockNumber aLeaf,
                                                 const std::uint8_t* aNode, std::uint32_t aSlot,
                                                 TnxIndexPathPosition aPosition) {
  if (!aPath) return;
  bieKeyEngine->CopyKey(aNode + ieLeafNodeKeyOffset[aSlot], aPath->Key);
  aPath->KeyValid = true;
  aPath->RefNr = LeafRefNr(aNode, aSlot);
  aPath->Position = aPosition;
  aPath->Deleted = false;
  if (auto* p = AsTreePath(aPath)) {
    p->bpipPage = aLeaf;
    p->bpipItem = static_cast<std::int32_t>(aSlot);
    p->bpipIdentCounter = nxGetInt64(aNode + nxinChangeCounter);
    p->bpipLSN = nxGetInt64(aNode + nxbhLSN);
  }
}

bool TnxStaticKeyBstarTreeIndexEngine::PassesKeyFilter(TnxBaseFilterEngine* aKeyFilter, const std::uint8_t* aKey,
                                                       bool& aStopHere) {
  aStopHere = false;
  if (!aKeyFilter || !aKeyFilter->Active()) return true;
  if (aKeyFilter->MatchesBuffer(aKey)) return true;
  if (aKeyFilter->kfCheckTimeOut && aKeyFilter->kfCheckTimeOut()) aStopHere = true;
  return false;
}

bool TnxStaticKeyBstarTreeIndexEngine::Step(TnxBaseIndexHeaderAccess& aHeader, TnxBaseIndexPath* aPath,
                                            TnxBaseFilterEngine* aKeyFilter, bool aForward, TnxBlockHold* aHeldLeaf) {
  auto* bp = AsTreePath(aPath);
  TnxBaseTransaction* t = aHeader.Transaction();
  TLeaf leaf;
  std::uint32_t slot = 0;
  bool take = false;
  auto leaveAtEnd = [&]() {
    if (aForward)
      aPath->SetToEof();
    else
      aPath->SetToBof();
    return false;
  };
  if ((aForward && aPath->Position == ippBof) || (!aForward && aPath->Position == ippEof) || !bp || bp->bpipPage == 0) {
    if (aHeader.IndexRoot() == nxNoBlock) return leaveAtEnd();
    if (!((aForward && aPath->Position == ippBof) || (!aForward && aPath->Position == ippEof))) return leaveAtEnd();
    leaf.Number = EdgeLeaf(aHeader, !aForward);
    leaf.Hold.Block = ReadNode(aHeader, leaf.Number, false, leaf.Hold.Method);
    if (leaf.Count() == 0) RaiseNotIndexBlock(leaf.Number, "an empty leaf");
    slot = aForward ? leaf.First() : leaf.End() - 1;
    take = true;
  } else {
    leaf.Number = bp->bpipPage;
    if (aHeldLeaf && aHeldLeaf->Block) {
      // Checked as a leaf of this index by the caller.
      std::swap(leaf.Hold.Block, aHeldLeaf->Block);
      std::swap(leaf.Hold.Method, aHeldLeaf->Method);
    } else {
      leaf.Hold.Block = ReadNode(aHeader, leaf.Number, false, leaf.Hold.Method);
    }
    if (leaf.Hold.Block[nxinNodeKind] != nxnkLeaf) RaiseNotIndexBlock(leaf.Number, "not a leaf");
    slot = static_cast<std::uint32_t>(std::max(bp->bpipItem, 0));
    bool inside = slot >= leaf.First() && slot < leaf.End();
    take = inside && aPath->Position == (aForward ? ippOnCrackBefore : ippOnCrackAfter);
  }
  // The bound of a walk along the chain, asked for only when the walk leaves the first leaf.
  std::uint32_t limit = 0;
  std::uint32_t steps = 0;
  for (;;) {
    if (!take) {
      bool moveLeaf;
      if (aForward) {
        slot = std::max(slot + 1, leaf.First());
        moveLeaf = slot >= leaf.End();
      } else {
        moveLeaf = slot <= leaf.First();
        if (!moveLeaf) slot = std::min(slot - 1, leaf.End() - 1);
      }
      if (moveLeaf) {
        TnxBlockNumber from = leaf.Number;
        TnxBlockNumber to = aForward ? leaf.Next() : leaf.Prev();
        if (to == nxNoBlock) return leaveAtEnd();
        if (steps == 0) limit = bieIndexFile->UsedBlocksFor(t);
        if (++steps > limit) RaiseNotIndexBlock(to, "the leaf chain does not end");
        nxCheckThreadTimeout();
        // The entry at the edge of the leaf we leave: the next leaf must go on beyond it.
        std::uint32_t edge = aForward ? leaf.End() - 1 : leaf.First();
        std::vector<std::uint8_t> edgeKey(leaf.Hold.Block + ieLeafNodeKeyOffset[edge],
                                          leaf.Hold.Block + ieLeafNodeKeyOffset[edge] + ieDescKeyLength);
        TSearch s = MakeSearch(edgeKey.data(), LeafRefNr(leaf.Hold.Block, edge), 0, 0, false);
        s.Exact = ieAddKeyRefsToKeys;
        leaf.Hold.Release();
        leaf.Number = to;
        leaf.Hold.Block = ReadNode(aHeader, to, false, leaf.Hold.Method);
        // The chain must be sound both ways, hold no empty leaf and keep the tree's order, so that
        // a chain bent into a circle is refused even by a cursor that moves one entry at a time.
        if (leaf.Hold.Block[nxinNodeKind] != nxnkLeaf || (aForward ? leaf.Prev() : leaf.Next()) != from ||
            leaf.Count() == 0)
          RaiseNotIndexBlock(to, "the leaf chain is broken");
        slot = aForward ? leaf.First() : leaf.End() - 1;
        int c = CompareLeaf(s, leaf.Hold.Block, slot);
        if (aForward ? c >= 0 : c <= 0) RaiseNotIndexBlock(to, "the leaf chain is out of order");
      }
    }
    take = false;
    SetPathOn(aPath, leaf.Number, leaf.Hold.Block, slot, ippOnKey);
    bool stop = false;
    if (PassesKeyFilter(aKeyFilter, leaf.Hold.Block + ieLeafNodeKeyOffset[slot], stop) || stop) return true;
  }
}

bool TnxStaticKeyBstarTreeIndexEngine::NextKey(TnxBaseTransaction* aTrans, TnxBaseIndexPath* aPath,
                                               TnxBaseFilterEngine* aKeyFilter) {
  if (aPath->Position == ippEof) return false;
  try {
    std::unique_ptr<TnxBaseIndexHeaderAccess> ha = CreateHeaderAccess(aTrans, false, false);
    if (aPath->Position == ippUnknown) {
      aPath->SetToBof();
    } else if (aPath->Position != ippBof) {
      // A path on a leaf unchanged since it was set needs no revalidation: the step goes on from
      // that one fetch, and the index header is not read at all.
      TnxBlockHold leaf;
      if (HoldUnchangedPathLeaf(*ha, aPath, leaf)) return Step(*ha, aPath, aKeyFilter, true, &leaf);
      Revalidate(*ha, aPath);
    }
    return Step(*ha, aPath, aKeyFilter, true);
  } catch (...) {
    aPath->SetToEof();
    throw;
  }
}

std::int32_t TnxStaticKeyBstarTreeIndexEngine::NextKeysOnLeaf(TnxBaseTransaction* aTrans, TnxBaseIndexPath* aPath,
                                                             TnxBaseIndexPath* const* aOut, std::int32_t aMax) {
  if (aMax <= 0 || aPath->Position != ippOnKey || aPath->Deleted) return 0;
  auto* bp = AsTreePath(aPath);
  if (!bp) return 0;
  std::unique_ptr<TnxBaseIndexHeaderAccess> ha = CreateHeaderAccess(aTrans, false, false);
  TnxBlockHold leaf;
  if (!HoldUnchangedPathLeaf(*ha, aPath, leaf)) return 0;
  // As Step goes on from a key of a held leaf: the next slot, never before the leaf's first.
  const std::uint32_t end = std::uint32_t(nxGetWord(leaf.Block + nxinFirstSlot)) + nxGetWord(leaf.Block + nxinSlotCount);
  std::uint32_t slot = std::max(static_cast<std::uint32_t>(std::max(bp->bpipItem, 0)) + 1,
                                std::uint32_t(nxGetWord(leaf.Block + nxinFirstSlot)));
  std::int32_t n = 0;
  for (; n < aMax && slot < end; ++n, ++slot) SetPathOn(aOut[n], bp->bpipPage, leaf.Block, slot, ippOnKey);
  return n;
}

bool TnxStaticKeyBstarTreeIndexEngine::PrevKey(TnxBaseTransaction* aTrans, TnxBaseIndexPath* aPath,
                                               TnxBaseFilterEngine* aKeyFilter) {
  if (aPath->Position == ippBof) return false;
  try {
    std::unique_ptr<TnxBaseIndexHeaderAccess> ha = CreateHeaderAccess(aTrans, false, false);
    if (aPath->Position == ippUnknown) {
      aPath->SetToEof();
    } else if (aPath->Position != ippEof) {
      TnxBlockHold leaf;
      if (HoldUnchangedPathLeaf(*ha, aPath, leaf)) return Step(*ha, aPath, aKeyFilter, false, &leaf);
      Revalidate(*ha, aPath);
    }
    return Step(*ha, aPath, aKeyFilter, false);
  } catch (...) {
    aPath->SetToBof();
    throw;
  }
}

bool TnxStaticKeyBstarTreeIndexEngine::Search(TnxBaseIndexHeaderAccess& aHeader, const std::uint8_t* aKey,
                                              std::int64_t aRefNr, TnxBaseIndexPath* aPath, TnxSearchKeyAction aAction,
                                              TnxBaseFilterEngine* aKeyFilter, TnxBaseIndexPath* const* aOut,
                                              std::int32_t aMax, std::int32_t* aFollowing, TnxBlockHold* aPathLeaf,
                                              TnxBlockNumber aPathLeafNumber, std::int32_t aNearSlot) {
  if (aFollowing) *aFollowing = 0;
  const bool upper = aAction == skaGreater || aAction == skaAnyGreater || aAction == skaEqualLast ||
                     aAction == skaSmallerEqual || aAction == skaAnySmallerEqual;
  TSearch s = MakeSearch(aKey, aRefNr, aHeader.FieldCount(), aHeader.PartialLen(), upper);
  TLeaf leaf;
  std::uint32_t slot = 0;
  bool equal = false;
  // A path left by a removal names the leaf the entry left, as it is since (the removal set its
  // counters): a cursor deleting keys it seeks one after another in their order finds the next
  // one there; a path whose range ended keeps the leaf it ended on, where a join's next look-up
  // in key order mostly lands. A key that falls strictly between the leaf's first and last
  // entries lies on no other leaf (the separators above bound the leaf's entries), so the leaf
  // answers the search as the descent from the root would, without the root and the levels
  // below it.
  if (aPathLeaf && aPathLeaf->Block) {
    const PnxBlock b = aPathLeaf->Block;
    const std::uint32_t first = nxGetWord(b + nxinFirstSlot), count = nxGetWord(b + nxinSlotCount);
    if (count >= 2 && CompareLeaf(s, b, first) > 0 && CompareLeaf(s, b, first + count - 1) < 0) {
      slot = SearchLeafNear(s, b, static_cast<std::uint32_t>(std::max(aNearSlot, 0)), equal);
      leaf.Number = aPathLeafNumber;
      std::swap(leaf.Hold.Block, aPathLeaf->Block);
      std::swap(leaf.Hold.Method, aPathLeaf->Method);
      ieNearSearchCount.fetch_add(1, std::memory_order_relaxed);
    } else {
      aPathLeaf->Release();
    }
  }
  aPath->Clear();
  if (!leaf.Hold.Block) leaf.Number = Descend(aHeader, s, nullptr, slot, equal, &leaf.Hold);
  // The first entry not smaller (greater) than the key may lie at the start of the next leaf.
  if (slot >= leaf.End() && leaf.Next() != nxNoBlock) {
    TnxBlockNumber next = leaf.Next();
    leaf.Hold.Release();
    leaf.Number = next;
    leaf.Hold.Block = ReadNode(aHeader, next, false, leaf.Hold.Method);
    if (leaf.Hold.Block[nxinNodeKind] != nxnkLeaf || leaf.Count() == 0)
      RaiseNotIndexBlock(next, "the leaf chain is broken");
    slot = leaf.First();
    equal = !upper && CompareLeaf(s, leaf.Hold.Block, slot) == 0;
  }
  const bool atEnd = slot >= leaf.End();
  auto crack = [&]() {
    // Not found: the crack before the next entry, or after the last one.
    if (!atEnd)
      SetPathOn(aPath, leaf.Number, leaf.Hold.Block, slot, ippOnCrackBefore);
    else if (leaf.Count() > 0)
      SetPathOn(aPath, leaf.Number, leaf.Hold.Block, leaf.End() - 1, ippOnCrackAfter);
    else
      aPath->SetToEof();
  };
  auto stepOnFilter = [&](bool aForward) {
    bool stop = false;
    if (!PassesKeyFilter(aKeyFilter, aPath->Key, stop) && !stop) Step(aHeader, aPath, aKeyFilter, aForward);
  };
  // The entry before the search slot (the previous leaf's last when the slot is the first).
  auto onEntryBefore = [&]() -> bool {
    if (slot > leaf.First() && leaf.Count() > 0) {
      SetPathOn(aPath, leaf.Number, leaf.Hold.Block, std::min(slot, leaf.End()) - 1, ippOnKey);
      return true;
    }
    SetPathOn(aPath, leaf.Number, leaf.Hold.Block, leaf.First(), ippOnKey);
    aPath->Position = ippOnCrackBefore;
    if (!Step(aHeader, aPath, nullptr, false)) return false;
    return true;
  };
  switch (aAction) {
    case skaEqualFirst:
    case skaAnyEqual:
      if (!equal) {
        crack();
        return false;
      }
      SetPathOn(aPath, leaf.Number, leaf.Hold.Block, slot, ippOnKey);
      if (aAction == skaEqualFirst) stepOnFilter(true);
      return true;
    case skaGreaterEqual:
    case skaAnyGreaterEqual:
    case skaGreater:
    case skaAnyGreater:
      if (atEnd) {
        aPath->SetToEof();
        return true;
      }
      SetPathOn(aPath, leaf.Number, leaf.Hold.Block, slot, ippOnKey);
      stepOnFilter(true);
      if (aOut && aFollowing && aPath->IsOnKey()) {
        // The entries after the one found, from the leaf still held (a key filter may have moved
        // the path on: then from where it stands, as NextKeysOnLeaf goes on from a path).
        auto* bp = AsTreePath(aPath);
        if (bp && bp->bpipPage == leaf.Number) {
          std::uint32_t next = static_cast<std::uint32_t>(std::max(bp->bpipItem, 0)) + 1;
          std::int32_t n = 0;
          for (; n < aMax && next < leaf.End(); ++n, ++next) SetPathOn(aOut[n], leaf.Number, leaf.Hold.Block, next, ippOnKey);
          *aFollowing = n;
        }
      }
      return true;
    case skaSmallerEqual:
    case skaAnySmallerEqual:
    case skaSmaller:
    case skaAnySmaller:
      if (!onEntryBefore()) return true;  // at the beginning
      stepOnFilter(false);
      return true;
    case skaEqualLast: {
      TnxBaseIndexPath* p = aPath;
      if (!onEntryBefore()) {
        crack();
        return false;
      }
      TSearch eq = MakeSearch(aKey, aRefNr, aHeader.FieldCount(), aHeader.PartialLen(), false);
      int c = bieKeyEngine->CompareKey(eq.Key, p->Key, eq.FieldCount, eq.PartialLen);
      if (c == 0 && eq.Exact) c = eq.RefNr < p->RefNr ? -1 : (eq.RefNr > p->RefNr ? 1 : 0);
      if (c != 0) {
        p->Position = ippOnCrackAfter;
        return false;
      }
      stepOnFilter(false);
      return true;
    }
  }
  return false;
}

bool TnxStaticKeyBstarTreeIndexEngine::FindKey(TnxBaseTransaction* aTrans, const std::uint8_t* aKey,
                                               std::int32_t aFieldCount, std::int32_t aPartialLen, std::int64_t aRefNr,
                                               TnxBaseIndexPath* aPath, TnxSearchKeyAction aAction,
                                               TnxBaseFilterEngine* aKeyFilter) {
  return FindKeyIn(aTrans, aKey, aFieldCount, aPartialLen, aRefNr, aPath, aAction, aKeyFilter, nullptr, 0, nullptr);
}

bool TnxStaticKeyBstarTreeIndexEngine::FindKeyAndFollowing(TnxBaseTransaction* aTrans, const std::uint8_t* aKey,
                                                           std::int32_t aFieldCount, std::int32_t aPartialLen,
                                                           TnxBaseIndexPath* aPath, TnxSearchKeyAction aAction,
                                                           TnxBaseIndexPath* const* aOut, std::int32_t aMax,
                                                           std::int32_t& aFollowing) {
  aFollowing = 0;
  return FindKeyIn(aTrans, aKey, aFieldCount, aPartialLen, 0, aPath, aAction, nullptr, aOut, aMax, &aFollowing);
}

bool TnxStaticKeyBstarTreeIndexEngine::FindKeyIn(TnxBaseTransaction* aTrans, const std::uint8_t* aKey,
                                                 std::int32_t aFieldCount, std::int32_t aPartialLen,
                                                 std::int64_t aRefNr, TnxBaseIndexPath* aPath,
                                                 TnxSearchKeyAction aAction, TnxBaseFilterEngine* aKeyFilter,
                                                 TnxBaseIndexPath* const* aOut, std::int32_t aMax,
                                                 std::int32_t* aFollowing) {
  // A look-up reads the header blocks and one node a level: under one hold of the cache's lock.
  // A key filter is the caller's code and runs with the lock let go: then only the header and the
  // descent take their runs.
  std::optional<TnxBufferManagerRun> run;
  if (!aKeyFilter || !aKeyFilter->Active()) run.emplace(bieIndexFile->BufferManager());
  // A path left by a removal, or the leaf a path last stood on, unchanged since (see Search): the
  // leaf has entries, so the index header's root need not be read.
  TnxBlockHold pathLeaf;
  TnxBlockNumber nearLeaf = nxNoBlock;
  std::int32_t nearSlot = 0;
  bool near = false;
  if (ieNearSearches.load(std::memory_order_relaxed)) {
    if (aPath->Deleted) {
      near = HoldUnchangedPathLeaf(aTrans, bieIndicesEngine->ID(), aPath, pathLeaf);
      if (near) {
        const auto* bp = static_cast<const TnxStaticKeyBstarTreeIndexPath*>(aPath);
        nearLeaf = bp->bpipPage;
        nearSlot = bp->bpipItem;
      }
    } else {
      near = HoldKeptLeaf(aTrans, bieIndicesEngine->ID(), aPath, pathLeaf, nearLeaf, nearSlot);
    }
  }
  std::unique_ptr<TnxBaseIndexHeaderAccess> ha = CreateHeaderAccess(aTrans, false, false, aFieldCount, aPartialLen);
  std::uint32_t root = nxNoBlock;
  if (!near) {
    TnxBufferManagerRun header(bieIndexFile->BufferManager());
    root = ha->IndexRoot();
  }
  if (!near && root == nxNoBlock) {
    if (IsGreaterAction(aAction)) {
      aPath->SetToEof();
      return true;
    }
    if (IsSmallerAction(aAction)) {
      aPath->SetToBof();
      return true;
    }
    aPath->Clear();
    return false;
  }
  try {
    return Search(*ha, aKey, aRefNr, aPath, aAction, aKeyFilter, aOut, aMax, aFollowing, near ? &pathLeaf : nullptr,
                  nearLeaf, nearSlot);
  } catch (...) {
    if (aAction == skaGreaterEqual || aAction == skaGreater || aAction == skaEqualLast ||
        aAction == skaAnyGreaterEqual || aAction == skaAnyGreater)
      aPath->SetToEof();
    else
      aPath->SetToBof();
    throw;
  }
}

bool TnxStaticKeyBstarTreeIndexEngine::HoldPathLeaf(TnxBaseTransaction* aTrans, std::int32_t aID,
                                                    TnxBaseIndexPath* aPath, TnxBlockHold& aLeaf) {
  auto* bp = AsTreePath(aPath);
  if (!bp || bp->bpipPage == 0) return false;
  return HoldLeafNumbered(aTrans, aID, bp->bpipPage, aLeaf);
}

bool TnxStaticKeyBstarTreeIndexEngine::HoldLeafNumbered(TnxBaseTransaction* aTrans, std::int32_t aID,
                                                        TnxBlockNumber aPage, TnxBlockHold& aLeaf) {
  TnxBaseTransaction* t = aTrans;
  SettleRunBeforeRead(t);
  try {
    // The number check and the fetch under one hold of the cache's lock.
    aLeaf.Block = bieIndexFile->GetValidBlock(t, aPage, aID, false, aLeaf.Method);
  } catch (const EnxFileHeaderAccessException&) {
    aLeaf.Block = nullptr;
  }
  if (!aLeaf.Block) return false;
  const PnxBlock b = aLeaf.Block;
  if (nxHasSignature(b, "NXIH") && b[nxinNodeKind] == nxnkLeaf &&
      b[nxinIndexNumber] == static_cast<std::uint8_t>(bieIndexNumber) && nxGetCardinal(b + nxbhThisBlock) == aPage &&
      std::uint32_t(nxGetWord(b + nxinFirstSlot)) + nxGetWord(b + nxinSlotCount) <= ieMaxLeafNodeKeyCount)
    return true;
  aLeaf.Release();
  return false;
}

bool TnxStaticKeyBstarTreeIndexEngine::HoldKeptLeaf(TnxBaseTransaction* aTrans, std::int32_t aID,
                                                    TnxBaseIndexPath* aPath, TnxBlockHold& aLeaf,
                                                    TnxBlockNumber& aNumber, std::int32_t& aSlot) {
  auto* bp = AsTreePath(aPath);
  if (!bp) return false;
  // The leaf the path stands on, else the one it stood on last (kept by Clear).
  const bool onLeaf = bp->bpipPage != 0;
  const TnxBlockNumber page = onLeaf ? bp->bpipPage : bp->bpipKeptPage;
  if (page == 0) return false;
  if (!HoldLeafNumbered(aTrans, aID, page, aLeaf)) return false;
  // The change counter (its high half new for every node made, its low half counting the
  // node's changes) and the LSN of the last transaction that changed it, both as when the path
  // stood there: a leaf changed, split, emptied or freed and made anew since is let go.
  if (nxGetInt64(aLeaf.Block + nxinChangeCounter) == (onLeaf ? bp->bpipIdentCounter : bp->bpipKeptCounter) &&
      nxGetInt64(aLeaf.Block + nxbhLSN) == (onLeaf ? bp->bpipLSN : bp->bpipKeptLSN)) {
    aNumber = page;
    aSlot = onLeaf ? bp->bpipItem : bp->bpipKeptItem;
    return true;
  }
  aLeaf.Release();
  return false;
}

bool TnxStaticKeyBstarTreeIndexEngine::HoldUnchangedPathLeaf(TnxBaseTransaction* aTrans, std::int32_t aID,
                                                             TnxBaseIndexPath* aPath, TnxBlockHold& aLeaf) {
  if (!(aPath->IsOnKey() || aPath->IsOnCrack()) || !aPath->KeyValid) return false;
  if (!HoldPathLeaf(aTrans, aID, aPath, aLeaf)) return false;
  auto* bp = static_cast<TnxStaticKeyBstarTreeIndexPath*>(aPath);
  if (nxGetInt64(aLeaf.Block + nxinChangeCounter) == bp->bpipIdentCounter &&
      nxGetInt64(aLeaf.Block + nxbhLSN) == bp->bpipLSN)
    return true;
  aLeaf.Release();
  return false;
}

void TnxStaticKeyBstarTreeIndexEngine::ValidateIndexPath(TnxBaseTransaction* aTrans, TnxBaseIndexPath* aPath) {
  // A path on a leaf unchanged since it was set stands as it is (Revalidate's first answer)
  // without a header access, made and freed for every change of a cursor's current record.
  {
    TnxBlockHold h;
    if (HoldUnchangedPathLeaf(aTrans, bieIndicesEngine->ID(), aPath, h)) return;
  }
  std::unique_ptr<TnxBaseIndexHeaderAccess> ha = CreateHeaderAccess(aTrans, false, false);
  Revalidate(*ha, aPath);
}

void TnxStaticKeyBstarTreeIndexEngine::ValidateIndexPathLending(TnxBaseTransaction* aTrans, TnxBaseIndexPath* aPath,
                                                                TnxBlockHold& aNode) {
  auto* bp = AsTreePath(aPath);
  if (bp && HoldUnchangedPathLeaf(aTrans, bieIndicesEngine->ID(), aPath, aNode)) {
    bp->bpipLentLeaf = &aNode;
    return;
  }
  ValidateIndexPath(aTrans, aPath);
}

void TnxStaticKeyBstarTreeIndexEngine::EndNodeLoan(TnxBaseIndexPath* aPath) {
  if (auto* bp = AsTreePath(aPath)) bp->bpipLentLeaf = nullptr;
}

void TnxStaticKeyBstarTreeIndexEngine::Revalidate(TnxBaseIndexHeaderAccess& aHeader, TnxBaseIndexPath* aPath) {
  if (!(aPath->IsOnKey() || aPath->IsOnCrack())) return;
  TnxBaseTransaction* t = aHeader.Transaction();
  if (!aPath->KeyValid) {
    if (!ieRecordEngine) {
      aPath->Clear();
      return;
    }
    ieRecordBuffer.resize(ieRecordEngine->RecordLength());
    ieRecordEngine->ReadRecord(t, aPath->RefNr, ieRecordBuffer.data());
    if (TnxErrorCode c = bieKeyEngine->BuildKey(ieRecordBuffer.data(), aPath->Key, true, aPath->RefNr))
      throw EnxStaticKeyBstarTreeIndexEngineException(c);
    aPath->KeyValid = true;
  }
  // A path on a leaf unchanged since it was set (change counter and LSN) stands as it is, as for
  // NextKey: the index header is not read at all. A cursor's change of its current record
  // revalidates its path first, and the header's fetch was a fifth of that.
  auto* bp = AsTreePath(aPath);
  TnxBlockHold h;
  if (HoldUnchangedPathLeaf(aHeader, aPath, h)) return;
  if (aHeader.IndexRoot() == nxNoBlock) {
    aPath->SetToBof();
    return;
  }
  TSearch s = MakeSearch(aPath->Key, aPath->RefNr, 0, 0, false);
  const TnxIndexPathPosition before = aPath->Position;
  // The leaf the path points into, when it is still a leaf of this index.
  if (HoldPathLeaf(aHeader, aPath, h)) {
    {
      std::int64_t counter = nxGetInt64(h.Block + nxinChangeCounter);
      TnxLSN lsn = nxGetInt64(h.Block + nxbhLSN);
      if (counter == bp->bpipIdentCounter && lsn == bp->bpipLSN) return;
      std::uint64_t now = static_cast<std::uint64_t>(counter), then = static_cast<std::uint64_t>(bp->bpipIdentCounter);
      if ((now >> 32) == (then >> 32) && now > then) {
        // The same node, changed since: the entry, if it is still there, is found in it.
        bool eq = false;
        std::uint32_t slot = SearchNode(s, h.Block, eq);
        std::uint32_t first = nxGetWord(h.Block + nxinFirstSlot), end = first + nxGetWord(h.Block + nxinSlotCount);
        if (eq) {
          bool deleted = aPath->Deleted;
          SetPathOn(aPath, bp->bpipPage, h.Block, slot, before);
          aPath->Deleted = deleted;
          return;
        }
        if (slot > first && slot < end) {
          std::vector<std::uint8_t> key(aPath->Key, aPath->Key + bieKeyEngine->KeyLength());
          std::int64_t ref = aPath->RefNr;
          SetPathOn(aPath, bp->bpipPage, h.Block, slot, ippOnCrackBefore);
          bieKeyEngine->CopyKey(key.data(), aPath->Key);
          aPath->RefNr = ref;
          aPath->Deleted = true;
          return;
        }
      }
    }
  }
  // Search from the root.
  h.Release();
  std::uint32_t slot = 0;
  bool equal = false;
  TnxBlockNumber leafNo = Descend(aHeader, s, nullptr, slot, equal, &h);
  if (equal) {
    bool deleted = aPath->Deleted;
    SetPathOn(aPath, leafNo, h.Block, slot, before);
    aPath->Deleted = deleted;
    return;
  }
  // Gone: the crack where it was, keeping its key and reference number.
  if (bp) {
    bp->bpipPage = leafNo;
    bp->bpipItem = static_cast<std::int32_t>(slot);
    bp->bpipIdentCounter = nxGetInt64(h.Block + nxinChangeCounter);
    bp->bpipLSN = nxGetInt64(h.Block + nxbhLSN);
  }
  aPath->Position = ippOnCrackBefore;
  aPath->Deleted = true;
}

void TnxStaticKeyBstarTreeIndexEngine::GetKeyCount(TnxBaseTransaction* aTrans, std::uint32_t& aCount) {
  std::unique_ptr<TnxBaseIndexHeaderAccess> ha = CreateHeaderAccess(aTrans, false, false);
  aCount = ha->IndexKeyCount();
}

// ---- Inserting -----------------------------------------------------------------------------------------------

void TnxStaticKeyBstarTreeIndexEngine::InsertIntoWindow(PnxBlock aNode, std::uint32_t& aSlot, const std::uint8_t* aKey,
                                                        std::int64_t aRefNr) {
  std::uint32_t f = nxGetWord(aNode + nxinFirstSlot), c = nxGetWord(aNode + nxinSlotCount), m = ieMaxLeafNodeKeyCount;
  std::uint32_t p = aSlot;
  if (p <= f + c / 2) {
    if (f > 0) {
      MoveLeafSlots(aNode, f, aNode, f - 1, p - f);
      --p;
      --f;
    } else {
      // Recentre: the entries from p up first, so that nothing is overwritten. A key before every
      // entry (a descending run) moves them to the end instead: the room it leaves is where the
      // run's next keys go.
      std::uint32_t g = (m - c - 1) / 2;
      if (p == f && c > 0) g = m - c - 1;
      MoveLeafSlots(aNode, p, aNode, p + g + 1, c - p);
      MoveLeafSlots(aNode, 0, aNode, g, p);
      p += g;
      f = g;
    }
  } else if (c + f >= m) {
    // A key after every entry (an ascending run) moves them to the start: all the room left is
    // where the run's next keys go, so the leaf fills with one move instead of one per halving.
    std::uint32_t g = p == f + c ? 0 : (m - c - 1) / 2;
    MoveLeafSlots(aNode, f, aNode, g, p - f);
    if (f - g != 1) MoveLeafSlots(aNode, p, aNode, g + p - f + 1, m - p);
    p = p + g - f;
    f = g;
  } else if (p < f + c) {
    MoveLeafSlots(aNode, p, aNode, p + 1, f + c - p);
  }
  WriteLeafEntry(aNode, p, aKey, aRefNr);
  nxPutWord(aNode + nxinFirstSlot, static_cast<std::uint16_t>(f));
  nxPutWord(aNode + nxinSlotCount, static_cast<std::uint16_t>(c + 1));
  aSlot = p;
}

bool TnxStaticKeyBstarTreeIndexEngine::NullOnlyViolation(TnxBaseIndexHeaderAccess& aHeader, const std::uint8_t* aNode,
                                                         std::uint32_t aSlot, const std::uint8_t* aKey) {
  if (bieKeyEngine->KeyContainsNulls(aKey)) return false;
  std::uint32_t f = nxGetWord(aNode + nxinFirstSlot), end = f + nxGetWord(aNode + nxinSlotCount);
  auto same = [&](const std::uint8_t* aNodeBytes, std::uint32_t aAt) {
    return bieKeyEngine->CompareKey(aKey, aNodeBytes + ieLeafNodeKeyOffset[aAt], 0, 0) == 0;
  };
  if (aSlot < end && same(aNode, aSlot)) return true;
  if (aSlot > f && same(aNode, aSlot - 1)) return true;
  // Equal keys are neighbours in the tree: at a window's edge the neighbouring leaf decides.
  TnxBlockNumber other = nxNoBlock;
  bool fromPrev = false;
  if (aSlot <= f) {
    other = nxGetCardinal(aNode + nxinPrevLeaf);
    fromPrev = true;
  } else if (aSlot >= end) {
    other = nxGetCardinal(aNode + nxinNextLeaf);
  }
  if (other == nxNoBlock) return false;
  TnxBlockHold h;
  h.Block = ReadNode(aHeader, other, false, h.Method);
  if (h.Block[nxinNodeKind] != nxnkLeaf || nxGetWord(h.Block + nxinSlotCount) == 0)
    RaiseNotIndexBlock(other, "the leaf chain is broken");
  std::uint32_t of = nxGetWord(h.Block + nxinFirstSlot), oc = nxGetWord(h.Block + nxinSlotCount);
  return same(h.Block, fromPrev ? of + oc - 1 : of);
}

// The run's header access comes with its way: it borrows the run's header blocks and keeps no
// values of its own, so one serves every change of the run (made, looked up and let go per key, it
// cost a sixth of an insertion and a fifth of a removal).
std::unique_ptr<TnxBaseIndexHeaderAccess> TnxStaticKeyBstarTreeIndexEngine::TakeRunWay(
    TnxBaseTransaction* aTrans, TnxSharedIndexHeaders* aRun, std::unique_ptr<TKeptWay>& aWay) {
  aWay.reset();
  if (aRun) aWay.reset(static_cast<TKeptWay*>(aRun->TakeIndexState(this).release()));
  if (aWay && aWay->Header && aWay->Header->Shared() == aRun) return std::move(aWay->Header);
  return CreateHeaderAccess(aTrans, true, true);
}

bool TnxStaticKeyBstarTreeIndexEngine::InsertKey(TnxBaseTransaction* aTrans, const std::uint8_t* aKey,
                                                 TnxBaseIndexPath* aPath, std::int64_t aRefNr) {
  if (aPath && aPath->IndexEngine() != this) aPath = nullptr;
  // In a run of changes a key between the separators that bound the leaf of the last insertion
  // goes to that leaf, as a descent would take it, while the tree's shape has not changed since.
  TnxSharedIndexHeaders* run = TnxSharedIndexHeaders::For(bieIndicesEngine, aTrans);
  std::unique_ptr<TKeptWay> way;
  std::unique_ptr<TnxBaseIndexHeaderAccess> ha = TakeRunWay(aTrans, run, way);
  if (way && !way->Pending.empty()) SettleWay(*way);
  const bool inRun = way || (run && run->KeepsIndexStates());
  // Outside a run that keeps ways, a cursor's next record whose key follows the one its path
  // stands on (the next of an ascending fill) goes beside it on that leaf, unchanged since.
  if (aPath && !inRun && InsertAtUnchangedPath(*ha, aKey, aPath, aRefNr)) return true;
  // A caller without a path (an index other than the cursor's) has the engine's hints instead:
  // record numbers and other keys of a fill in either order then go beside the last one as a
  // cursor's do, and keys that take turns between a few ranges each beside the last one of its
  // range (the hints nearest the key). A hint stands only while the tree's shape does, so that
  // its leaf is still one of the tree's (a freed block reused keeps no stale standing), and no
  // level of its transaction was rolled back since; the general way below leaves a hint on the
  // new entry. A cursor's path whose entry the key does not follow has them too: the key may lie
  // beside one, and the entry added becomes one (a cursor that looks elsewhere between its
  // inserts, as for a count, leaves its path off its last entry).
  std::unique_lock<std::mutex> hint;
  THint* hintSlot = nullptr;
  THint* hintNear[2] = {nullptr, nullptr};
  TnxBaseIndexPath* const callerPath = inRun ? nullptr : aPath;
  if (!inRun && ieInsertHints.load(std::memory_order_relaxed) && HintsWorthAsking()) {
    hint = std::unique_lock<std::mutex>(ieHintLock, std::try_to_lock);
    if (hint.owns_lock()) {
      hintSlot = PickInsertHint(aTrans, MakeSearch(aKey, aRefNr, 0, 0, false), hintNear);
      if (!aPath) aPath = hintSlot->Path.get();
    }
  }
  // Where the hint is taken, it is left on the entry added or nowhere, whatever way the key goes.
  // A caller without a path in the scope of one record's keys (whose kept ways end with the
  // record) has the entry added last for the key's first field value instead (see TLeadLeaf):
  // the insertion leaves that path on the new entry, or nothing where it fails. A run over many
  // records keeps its own ways.
  std::unique_lock<std::mutex> leadLock;
  TLeadLeaf* lead = nullptr;
  if (!aPath && !way && run && run->OneRecord()) {
    leadLock = std::unique_lock<std::mutex>(ieLeadLock, std::try_to_lock);
    if (leadLock.owns_lock()) lead = LeadLeafFor(aKey);
    if (lead) {
      if (!lead->Path) lead->Path = CreateIndexPath();
      aPath = lead->Path.get();
    }
  }
  // With the caller's path (Caller), the slot takes the path's place on the new entry; a slot
  // that took no entry is left as it was.
  struct THintEnd {
    TnxStaticKeyBstarTreeIndexEngine* Engine;
    TnxBaseTransaction* Trans;
    TnxBaseIndexPath* Path;
    THint* Slot;
    TLeadLeaf* Lead;
    TnxBaseIndexPath* Caller;
    bool Done = false;
    ~THintEnd() {
      if (Lead) {
        if (Done && Path->IsOnKey()) {
          Lead->Freed = Engine->ieFreedNodes.load(std::memory_order_relaxed);
        } else {
          Path->Clear();
          Lead->Freed = ~std::uint64_t(0);
        }
      }
      if (!Slot) return;
      if (Caller) {
        if (!Done || !Caller->IsOnKey()) return;
        if (Slot->Path.get() != Caller) Slot->Path->AssignPosition(*Caller);
      }
      if (Done) {
        Engine->StampHint(*Slot, Trans);
      } else {
        Path->Clear();
        Slot->Shape = 0;
      }
    }
  } hintEnd{this, aTrans, aPath, hintSlot, lead, hintSlot ? callerPath : nullptr};
  // A key without a path goes on the leaf of the hint just below it or just above it where it
  // falls strictly inside that leaf (InsertOnLiveLeaf): a leaf unchanged since the hint was left
  // at any level, or one changed since (the keys of other ranges on it) at the outermost level,
  // being the node the hint was left on. The hint taken moves to the new entry; else the general
  // way leaves its entry in the slot PickInsertHint gave.
  if (hintSlot) {
    const bool changedToo = aTrans && !aTrans->Nested();
    TnxBlockNumber tried = nxNoBlock;
    for (THint* h : hintNear) {
      if (!h) continue;
      auto* hp = static_cast<TnxStaticKeyBstarTreeIndexPath*>(h->Path.get());
      if (hp->bpipPage == tried) continue;
      tried = hp->bpipPage;
      if (InsertOnLiveLeaf(*ha, aKey, hp, aRefNr, changedToo, h == hintNear[1])) {
        hintEnd.Slot = h;
        if (callerPath) callerPath->AssignPosition(*hp);
        else hintEnd.Path = hp;
        hintEnd.Done = true;
        ieHintInsertCount.fetch_add(1, std::memory_order_relaxed);
        if (ieHintMisses.load(std::memory_order_relaxed) != 0) ieHintMisses.store(0, std::memory_order_relaxed);
        return true;
      }
    }
    const std::uint32_t missed = ieHintMisses.load(std::memory_order_relaxed);
    if (missed < nxHintMissesToRest) ieHintMisses.store(missed + 1, std::memory_order_relaxed);
  }
  // Else after the entry added last with the same first field value, where it still stands.
  if (lead && lead->Path->IsOnKey() &&
      LeadLeafStands(static_cast<TnxStaticKeyBstarTreeIndexPath*>(lead->Path.get())->bpipPage, lead->Freed)) {
    bool done = InsertAtUnchangedPath(*ha, aKey, aPath, aRefNr);
    if (!done && aTrans && !aTrans->Nested() && InsertOnLiveLeaf(*ha, aKey, aPath, aRefNr)) {
      done = true;
      ieLiveLeafInsertCount.fetch_add(1, std::memory_order_relaxed);
    }
    if (done) {
      hintEnd.Done = true;
      ieLeadLeafInsertCount.fetch_add(1, std::memory_order_relaxed);
      return true;
    }
  }
  if (ha->IndexRoot() == nxNoBlock) {
    // A new root changes the shape: the way taken above is of no use any more.
    way.reset();
    TnxBlockHold h;
    h.Block = NewNode(*ha, nxnkLeaf, h.Method);
    TnxBlockNumber n = nxGetCardinal(h.Block + nxbhThisBlock);
    std::uint32_t slot = ieMaxLeafNodeKeyCount / 2;
    WriteLeafEntry(h.Block, slot, aKey, aRefNr);
    nxPutWord(h.Block + nxinFirstSlot, static_cast<std::uint16_t>(slot));
    nxPutWord(h.Block + nxinSlotCount, 1);
    ha->SetIndexRoot(n);
    ha->SetIndexKeyCount(1);
    SetPathOn(aPath, n, h.Block, slot, ippOnKey);
    hintEnd.Done = true;
    return true;
  }
  // The path of internal nodes is kept from one insert to the next, as the split's scratch key
  // is: two allocations a key and index less.
  std::vector<TLevel>& levels = ieInsertLevels;
  levels.clear();
  // The internal nodes above the leaf: the kept way's own where the run's way is taken (not
  // copied for every key), else those of the descent.
  const std::vector<TLevel>* above = &levels;
  TSearch s = MakeSearch(aKey, aRefNr, 0, 0, false);
  std::uint32_t slot = 0;
  bool equal = false;
  TnxBlockNumber leafNo = nxNoBlock;
  TnxBlockHold leaf;
  const std::uint64_t shape = ieShape.load(std::memory_order_relaxed);
  if (way && way->Shape != shape) way->Copy.Drop();
  bool onWay = false;
  // The leaf as the transaction's copy that the run keeps (see TKeptWay::Copy), changed in place.
  PnxBlock copy = nullptr;
  if (way && way->Bounded && way->Shape == shape && (!way->HasLow || CompareBoundByValue(s, way->Low.data()) > 0) &&
      (!way->HasHigh || CompareBoundByValue(s, way->High.data()) <= 0)) {
    copy = way->Copy.Get(aTrans, bieIndexFile, way->Leaf);
    PnxBlock lb = copy;
    if (!lb) lb = leaf.Block = ReadNode(*ha, way->Leaf, false, leaf.Method);
    if (lb[nxinNodeKind] == nxnkLeaf) {
      slot = SearchLeafEnds(s, lb, equal);
      leafNo = way->Leaf;
      above = &way->Levels;
      onWay = true;
    } else {
      leaf.Release();
      copy = nullptr;
    }
  }
  if (!onWay) {
    if (run && run->KeepsIndexStates()) {
      if (!way) way = std::make_unique<TKeptWay>(this);
      way->HasLow = way->HasHigh = false;
    }
    leafNo = Descend(*ha, s, &levels, slot, equal, &leaf, way.get());
    if (way) {
      way->Leaf = leafNo;
      way->Levels = levels;
      way->Bounded = true;
    }
  }
  // Kept for the next change of the run where this one leaves the shape as it was, with the
  // leaf's copy only when it is the copy of the leaf the way leads to.
  auto keepWay = [&] {
    if (!way) return;
    if (!way->Copy.Holds(bieIndexFile, way->Leaf)) way->Copy.Drop();
    way->Shape = ieShape.load(std::memory_order_relaxed);
    if (ha->Shared() == run) way->Header = std::move(ha);
    run->PutIndexState(this, std::move(way));
  };
  if (equal) {
    keepWay();
    return false;
  }
  if (bieDupsNullOnly && NullOnlyViolation(*ha, copy ? copy : leaf.Block, slot, aKey)) {
    keepWay();
    return false;
  }
  if (copy) {
    leaf.Block = copy;  // held by the run, not by leaf
    nxPutInt64(copy + nxinChangeCounter, nxGetInt64(copy + nxinChangeCounter) + 1);
  } else {
    // The leaf the descent holds becomes the transaction's copy: the number and owner were
    // checked by that fetch, so the change only needs the copy (one fetch of the leaf less).
    PnxBlock changed = nullptr;
    bieIndexFile->DirtyBlock(leafNo, ha->Transaction(), changed);
    if (changed) {
      leaf.Block = changed;
      nxPutInt64(changed + nxinChangeCounter, nxGetInt64(changed + nxinChangeCounter) + 1);
    } else {
      leaf.Release();
      leaf.Block = ReadNode(*ha, leafNo, true, leaf.Method);
    }
  }
  std::uint32_t count = nxGetWord(leaf.Block + nxinSlotCount);
  const std::uint32_t m = ieMaxLeafNodeKeyCount;
  if (count < m) {
    InsertIntoWindow(leaf.Block, slot, aKey, aRefNr);
    SetPathOn(aPath, leafNo, leaf.Block, slot, ippOnKey);
    ha->SetIndexKeyCount(ha->IndexKeyCount() + 1);
    // The leaf is the transaction's copy now: the run keeps it for the next insertion.
    if (way && !copy) way->Copy.Keep(aTrans, bieIndexFile, leafNo, leaf);
    keepWay();
    hintEnd.Done = true;
    return true;
  } else {
    // A full leaf (first slot 0): split it.
    TnxBlockNumber after = nxGetCardinal(leaf.Block + nxinNextLeaf);
    // A key beyond the last of the rightmost leaf (the next of an ascending run, a growing
    // reference number) starts a new leaf of its own at the window's start and leaves this one
    // full: split in halves, such a run would leave every leaf half empty behind it, twice the
    // nodes to make, copy and write. A full leaf is a leaf like any other.
    const bool append = after == nxNoBlock && slot == m;
    if (levels.empty() && above != &levels) levels = *above;
    // Keys that come in runs inside the tree (the next record of each group of equal keys, each
    // after its group's last entry) would leave a half-empty leaf behind every split, one that
    // no later key of the run reaches: a neighbour with room takes a share instead, the left one
    // first (behind a run's insertion point the leaves take no more keys, and a leaf that gives
    // them its first entries fills them).
    if (!append && !levels.empty() &&
        (ShareWithNeighbour(*ha, levels.back(), leafNo, leaf.Block, slot, aKey, aRefNr, aPath, true) ||
         ShareWithNeighbour(*ha, levels.back(), leafNo, leaf.Block, slot, aKey, aRefNr, aPath, false))) {
      leaf.Release();
      ha->SetIndexKeyCount(ha->IndexKeyCount() + 1);
      hintEnd.Done = true;
      return true;
    }
    std::uint32_t sp = m / 2;
    if (slot > sp && (m % 2) == 1) ++sp;
    if (append) sp = m;
    TnxBlockHold nl;
    nl.Block = NewNode(*ha, nxnkLeaf, nl.Method);
    TnxBlockNumber newNo = nxGetCardinal(nl.Block + nxbhThisBlock);
    std::uint32_t newFirst = append ? 0 : sp / 2;
    MoveLeafSlots(leaf.Block, sp, nl.Block, newFirst, m - sp);
    nxPutWord(nl.Block + nxinFirstSlot, static_cast<std::uint16_t>(newFirst));
    nxPutWord(nl.Block + nxinSlotCount, static_cast<std::uint16_t>(m - sp));
    nxPutWord(leaf.Block + nxinFirstSlot, 0);
    nxPutWord(leaf.Block + nxinSlotCount, static_cast<std::uint16_t>(sp));
    nxPutCardinal(nl.Block + nxinNextLeaf, after);
    nxPutCardinal(nl.Block + nxinPrevLeaf, leafNo);
    nxPutCardinal(leaf.Block + nxinNextLeaf, newNo);
    if (after != nxNoBlock) {
      TnxBlockHold ah;
      ah.Block = ReadNode(*ha, after, true, ah.Method);
      if (ah.Block[nxinNodeKind] != nxnkLeaf) RaiseNotIndexBlock(after, "the leaf chain is broken");
      nxPutCardinal(ah.Block + nxinPrevLeaf, newNo);
    }
    bool toNew = slot > sp || (slot == sp && (m - sp) <= sp);
    if (append) {
      WriteLeafEntry(nl.Block, 0, aKey, aRefNr);
      nxPutWord(nl.Block + nxinSlotCount, 1);
      SetPathOn(aPath, newNo, nl.Block, 0, ippOnKey);
    } else if (toNew) {
      std::uint32_t at = slot - sp + newFirst;
      InsertIntoWindow(nl.Block, at, aKey, aRefNr);
      SetPathOn(aPath, newNo, nl.Block, at, ippOnKey);
    } else {
      InsertIntoWindow(leaf.Block, slot, aKey, aRefNr);
      SetPathOn(aPath, leafNo, leaf.Block, slot, ippOnKey);
    }
    std::uint32_t last = nxGetWord(leaf.Block + nxinFirstSlot) + nxGetWord(leaf.Block + nxinSlotCount) - 1;
    std::memcpy(ieTempInsertKey.data(), leaf.Block + ieLeafNodeKeyOffset[last], ieNodeKeyLength);
    ieTempInsertBlock = leafNo;
    // A path set on the new entry keeps the counters of the leaf as they are now.
    leaf.Release();
    nl.Release();
    InsertSeparator(*ha, levels, leafNo, newNo, ieTempInsertKey, append);
  }
  ha->SetIndexKeyCount(ha->IndexKeyCount() + 1);
  hintEnd.Done = true;
  return true;
}

bool TnxStaticKeyBstarTreeIndexEngine::ChangeKeyInPlace(TnxBaseTransaction* aTrans, const std::uint8_t* aOldKey,
                                                        const std::uint8_t* aNewKey, TnxBaseIndexPath* aPath,
                                                        std::int64_t aRefNr, bool* aOldRemoved) {
  if (aOldRemoved) *aOldRemoved = false;
  // Only entries ordered by key and number: an equal key of a unique index must be refused by
  // InsertKey, and the idNull rule looks at the neighbours of the new key.
  if (!bieDups || bieDupsNullOnly || bieKeysAreRefs) return false;
  const TSearch so = MakeSearch(aOldKey, aRefNr, 0, 0, false);
  const TSearch sn = MakeSearch(aNewKey, aRefNr, 0, 0, false);
  if (!so.Exact || !sn.Exact) return false;
  if (aPath && aPath->IndexEngine() != this) aPath = nullptr;
  // The header is only read: the root, the key count and the node count stay. A run's way stays
  // valid too (no node is made, freed or changed above the leaves); the removals it left pending
  // are settled by the first read of a node.
  std::unique_ptr<TnxBaseIndexHeaderAccess> ha = CreateHeaderAccess(aTrans, false, false);
  if (ha->IndexRoot() == nxNoBlock) return false;
  std::uint32_t slot = 0;
  bool equal = false;
  TnxBlockHold h;
  TnxBlockNumber leafNo = nxNoBlock;
  // The old entry looked for on the leaf of the last change first: found there (an entry being
  // unique by its key and number), it is the entry a descent would reach, the leaf being one of
  // the tree's while its shape and the leaf itself are as they were when the hint was left.
  std::unique_lock<std::mutex> hint(ieOldKeyHintLock, std::try_to_lock);
  if (hint.owns_lock() && !ieOldKeyHintPath) ieOldKeyHintPath = CreateIndexPath();
  TnxBaseIndexPath* hintPath = hint.owns_lock() ? ieOldKeyHintPath.get() : nullptr;
  const std::uint64_t shape = ieShape.load(std::memory_order_relaxed);
  if (hintPath && ieOldKeyHintShape == shape && HoldUnchangedPathLeaf(*ha, hintPath, h)) {
    auto* bp = static_cast<TnxStaticKeyBstarTreeIndexPath*>(hintPath);
    const std::uint32_t first = nxGetWord(h.Block + nxinFirstSlot), count = nxGetWord(h.Block + nxinSlotCount);
    bool found = false;
    if (count > 0 && bp->bpipItem >= 0) {
      const std::uint32_t near = std::clamp(static_cast<std::uint32_t>(bp->bpipItem), first, first + count - 1);
      slot = SearchLeafNear(so, h.Block, near, found);
      found = found && slot >= first && slot < first + count && LeafRefNr(h.Block, slot) == aRefNr &&
              bieKeyEngine->CompareKey(aOldKey, h.Block + ieLeafNodeKeyOffset[slot], 0, 0) == 0;
    }
    if (found) {
      leafNo = bp->bpipPage;
      equal = true;
      ieOldKeyByHintCount.fetch_add(1, std::memory_order_relaxed);
    } else {
      h.Release();
    }
  }
  if (leafNo == nxNoBlock) leafNo = Descend(*ha, so, nullptr, slot, equal, &h);
  // A missing entry is DeleteKey's to report.
  if (!equal) return false;
  const std::uint32_t first = nxGetWord(h.Block + nxinFirstSlot), count = nxGetWord(h.Block + nxinSlotCount);
  const std::uint32_t end = first + count;
  if (slot < first || slot + 1 >= end) return false;
  // The first entry not below the new key, the old entry still among them: looked for from the
  // old entry's slot, since an extent moved a little passes few neighbours; a longer way is
  // searched.
  const int side = CompareLeaf(sn, h.Block, slot);
  if (side == 0) return false;
  std::uint32_t at = slot;
  constexpr std::uint32_t nearSteps = 8;
  bool found = false;
  // A key that leaves the leaf altogether (a name changed, not an extent moved) is told by the
  // far end at once, without the steps among the neighbours.
  if (side > 0 && CompareLeaf(sn, h.Block, end - 1) > 0) {
    at = end;
    found = true;
  } else if (side < 0 && CompareLeaf(sn, h.Block, first) <= 0) {
    at = first;
    found = true;
  } else if (side > 0) {
    for (std::uint32_t j = slot + 1; j < end && j <= slot + nearSteps; ++j)
      if (CompareLeaf(sn, h.Block, j) <= 0) {
        at = j;
        found = true;
        break;
      }
    if (!found && slot + nearSteps + 1 >= end) {
      at = end;
      found = true;
    }
  } else {
    for (std::uint32_t j = slot; j > first && j + nearSteps >= slot; --j)
      if (CompareLeaf(sn, h.Block, j - 1) > 0) {
        at = j;
        found = true;
        break;
      }
    if (!found && slot <= first + nearSteps + 1) {
      at = first;
      found = true;
    }
  }
  if (!found) {
    bool same = false;
    at = SearchLeafEnds(sn, h.Block, same);
  }
  if (at < end && CompareLeaf(sn, h.Block, at) == 0) return false;
  std::uint32_t to;
  if (at > slot) {
    // After the old entry: some entry of the leaf must still follow the new one.
    if (at >= end) return aOldRemoved && RemoveFoundEntry(aTrans, std::move(ha), leafNo, h, slot, aPath, aRefNr, *aOldRemoved, hintPath, shape);
    to = at - 1;
  } else {
    // Before it: some other entry of the leaf must still come before the new one.
    if (at <= first) return aOldRemoved && RemoveFoundEntry(aTrans, std::move(ha), leafNo, h, slot, aPath, aRefNr, *aOldRemoved, hintPath, shape);
    to = at;
  }
  TnxBlockHold c;
  LeafForChange(*ha, leafNo, h, c, first, count);
  if (to > slot)
    MoveLeafSlots(c.Block, slot + 1, c.Block, slot, to - slot);
  else if (to < slot)
    MoveLeafSlots(c.Block, to, c.Block, to + 1, slot - to);
  WriteLeafEntry(c.Block, to, aNewKey, aRefNr);
  SetPathOn(aPath, leafNo, c.Block, to, ippOnKey);
  if (hintPath) {
    SetPathOn(hintPath, leafNo, c.Block, to, ippOnKey);
    ieOldKeyHintShape = shape;
  }
  ieInPlaceKeyChangeCount.fetch_add(1, std::memory_order_relaxed);
  return true;
}

void TnxStaticKeyBstarTreeIndexEngine::RemoveOnLeafAlone(TnxBaseIndexHeaderAccess& aHeader, TnxBlockNumber aLeaf,
                                                         TnxBlockHold& aHeld, std::uint32_t aFirst,
                                                         std::uint32_t aCount, std::uint32_t aSlot,
                                                         TnxBaseIndexPath* aPath, std::int64_t aRefNr,
                                                         TnxBaseIndexPath* aAlso) {
  std::uint8_t* removed = ieRemovedKey.data();
  bieKeyEngine->CopyKey(aHeld.Block + ieLeafNodeKeyOffset[aSlot], removed);
  TnxBlockHold c;
  LeafForChange(aHeader, aLeaf, aHeld, c, aFirst, aCount);
  const std::uint32_t next = RemoveFromWindow(c.Block, aSlot);
  const std::uint32_t kc = aHeader.IndexKeyCount();
  aHeader.SetIndexKeyCount(kc > 0 ? kc - 1 : 0);
  // The crack lies before the entry that followed (the leaf keeps it), so that the next step and
  // the next search start there without revalidating the path from the root.
  for (TnxBaseIndexPath* p : {aPath, aAlso}) {
    if (!p) continue;
    p->Clear();
    bieKeyEngine->CopyKey(removed, p->Key);
    p->KeyValid = true;
    p->RefNr = aRefNr;
    p->Position = ippOnCrackBefore;
    p->Deleted = true;
    if (auto* bp = AsTreePath(p)) {
      bp->bpipPage = aLeaf;
      bp->bpipItem = static_cast<std::int32_t>(next);
      bp->bpipIdentCounter = nxGetInt64(c.Block + nxinChangeCounter);
      bp->bpipLSN = nxGetInt64(c.Block + nxbhLSN);
    }
  }
}

bool TnxStaticKeyBstarTreeIndexEngine::RemoveFoundEntry(TnxBaseTransaction* aTrans,
                                                        std::unique_ptr<TnxBaseIndexHeaderAccess> aReadHeader,
                                                        TnxBlockNumber aLeaf, TnxBlockHold& aHeld, std::uint32_t aSlot,
                                                        TnxBaseIndexPath* aPath, std::int64_t aRefNr, bool& aRemoved,
                                                        TnxBaseIndexPath* aHint, std::uint64_t aShape) {
  // The new key lies beyond the old entry's leaf: where the old entry's removal touches that leaf
  // alone, it is made on the leaf the search already holds, so that the change costs one descent
  // (the new key's insertion) instead of three. As RemoveAtUnchangedPath: not the leaf's last
  // entry (checked by the caller: a separator above copies it), and the leaf keeps at least half.
  // No separator, node or shape changes, so a run's kept way stays as true as after the in-place
  // move; whatever removals it left pending were settled by the search's first read of a node.
  const std::uint32_t first = nxGetWord(aHeld.Block + nxinFirstSlot), count = nxGetWord(aHeld.Block + nxinSlotCount);
  if (count - 1 < (ieMaxLeafNodeKeyCount + 1u) / 2u) return false;
  // The key count changes: the header is taken for writing, as DeleteKey takes it.
  aReadHeader.reset();
  std::unique_ptr<TnxBaseIndexHeaderAccess> ha = CreateHeaderAccess(aTrans, true, true);
  RemoveOnLeafAlone(*ha, aLeaf, aHeld, first, count, aSlot, aPath, aRefNr, aHint);
  if (aHint) ieOldKeyHintShape = aShape;
  aRemoved = true;
  ieOldEntryRemovedOnLeafCount.fetch_add(1, std::memory_order_relaxed);
  return false;
}

void TnxStaticKeyBstarTreeIndexEngine::LeafForChange(TnxBaseIndexHeaderAccess& aHeader, TnxBlockNumber aLeaf,
                                                     TnxBlockHold& aRead, TnxBlockHold& aChange, std::uint32_t aFirst,
                                                     std::uint32_t aCount) {
  // The leaf the read holds becomes the transaction's copy, as after a descent in InsertKey: its
  // number and owner were checked by that fetch (and a copy made already is only handed out).
  PnxBlock changed = nullptr;
  bieIndexFile->DirtyBlock(aLeaf, aHeader.Transaction(), changed, aRead.Block);
  if (changed) {
    std::swap(aChange.Block, aRead.Block);
    std::swap(aChange.Method, aRead.Method);
    aChange.Block = changed;
    nxPutInt64(changed + nxinChangeCounter, nxGetInt64(changed + nxinChangeCounter) + 1);
  } else {
    aRead.Release();
    aChange.Block = ReadNode(aHeader, aLeaf, true, aChange.Method);
  }
  if (aChange.Block[nxinNodeKind] != nxnkLeaf || nxGetWord(aChange.Block + nxinFirstSlot) != aFirst ||
      nxGetWord(aChange.Block + nxinSlotCount) != aCount)
    RaiseNotIndexBlock(aLeaf, "the leaf changed while it was fetched for change");
}

bool TnxStaticKeyBstarTreeIndexEngine::InsertAtUnchangedPath(TnxBaseIndexHeaderAccess& aHeader,
                                                             const std::uint8_t* aKey, TnxBaseIndexPath* aPath,
                                                             std::int64_t aRefNr) {
  if (!aPath->IsOnKey() || aPath->Deleted || bieDupsNullOnly) return false;
  TnxBlockHold h;
  if (!HoldUnchangedPathLeaf(aHeader, aPath, h)) return false;
  auto* bp = static_cast<TnxStaticKeyBstarTreeIndexPath*>(aPath);
  const TnxBlockNumber leafNo = bp->bpipPage;
  const std::uint32_t first = nxGetWord(h.Block + nxinFirstSlot), count = nxGetWord(h.Block + nxinSlotCount);
  if (bp->bpipItem < 0 || count >= ieMaxLeafNodeKeyCount) return false;
  const std::uint32_t slot = static_cast<std::uint32_t>(bp->bpipItem);
  if (slot < first || slot >= first + count) return false;
  // The new entry lies strictly between the path's entry and the next one of the leaf, or beyond
  // the last entry of the tree's last leaf: where a descent would put it. An equal entry (a key
  // the index refuses) goes the general way, which says so.
  const TSearch s = MakeSearch(aKey, aRefNr, 0, 0, false);
  if (CompareLeaf(s, h.Block, slot) <= 0) return false;
  if (slot + 1 < first + count ? CompareLeaf(s, h.Block, slot + 1) >= 0
                               : nxGetCardinal(h.Block + nxinNextLeaf) != nxNoBlock)
    return false;
  TnxBlockHold c;
  LeafForChange(aHeader, leafNo, h, c, first, count);
  std::uint32_t at = slot + 1;
  InsertIntoWindow(c.Block, at, aKey, aRefNr);
  SetPathOn(aPath, leafNo, c.Block, at, ippOnKey);
  aHeader.SetIndexKeyCount(aHeader.IndexKeyCount() + 1);
  return true;
}

bool TnxStaticKeyBstarTreeIndexEngine::InsertOnLiveLeaf(TnxBaseIndexHeaderAccess& aHeader, const std::uint8_t* aKey,
                                                        TnxBaseIndexPath* aPath, std::int64_t aRefNr,
                                                        bool aChangedToo, bool aBefore) {
  if (!aPath->IsOnKey() || bieDupsNullOnly) return false;
  auto* bp = AsTreePath(aPath);
  TnxBlockHold h;
  if (!bp || !HoldPathLeaf(aHeader.Transaction(), aHeader.ID(), aPath, h)) return false;
  const std::uint64_t counter = static_cast<std::uint64_t>(nxGetInt64(h.Block + nxinChangeCounter));
  if (nxGetInt64(h.Block + nxbhLSN) != bp->bpipLSN ||
      (aChangedToo ? (counter >> 32) != (static_cast<std::uint64_t>(bp->bpipIdentCounter) >> 32)
                   : counter != static_cast<std::uint64_t>(bp->bpipIdentCounter)))
    return false;
  const TnxBlockNumber leafNo = bp->bpipPage;
  const std::uint32_t first = nxGetWord(h.Block + nxinFirstSlot), count = nxGetWord(h.Block + nxinSlotCount);
  if (count == 0 || count >= ieMaxLeafNodeKeyCount) return false;
  const TSearch s = MakeSearch(aKey, aRefNr, 0, 0, false);
  if (HintsMissing() && KeyLeavesLeaf(s, h.Block)) return false;
  bool equal = false;
  std::uint32_t slot =
      SearchLeafNear(s, h.Block, static_cast<std::uint32_t>(std::max(bp->bpipItem, 0)) + (aBefore ? 0 : 1), equal);
  // An entry of the leaf before it (or none before on the tree's first leaf) and one after (or
  // none after on the tree's last leaf): the leaf a descent would reach. An equal entry (a key
  // the index refuses) goes the general way.
  if (equal || (slot <= first && nxGetCardinal(h.Block + nxinPrevLeaf) != nxNoBlock) ||
      (slot >= first + count && nxGetCardinal(h.Block + nxinNextLeaf) != nxNoBlock))
    return false;
  TnxBlockHold c;
  LeafForChange(aHeader, leafNo, h, c, first, count);
  InsertIntoWindow(c.Block, slot, aKey, aRefNr);
  SetPathOn(aPath, leafNo, c.Block, slot, ippOnKey);
  aHeader.SetIndexKeyCount(aHeader.IndexKeyCount() + 1);
  return true;
}

std::size_t TnxStaticKeyBstarTreeIndexEngine::AppendKeys(TnxBaseTransaction* aTrans, const std::uint8_t* aKeys,
                                                         std::size_t aStride, const std::int64_t* aRefNrs,
                                                         std::size_t aCount, bool aAscending) {
  const std::uint32_t m = ieMaxLeafNodeKeyCount;
  std::size_t i = 0;
  while (i < aCount) {
    // The first key of a stretch goes as any key goes and leaves the run's way on its leaf, with
    // the leaf as the transaction's copy (a descent, a split or a new root leave none: the next
    // key then takes the whole way once).
    if (!InsertKey(aTrans, aKeys + i * aStride, nullptr, aRefNrs[i])) return i;
    ++i;
    TnxSharedIndexHeaders* run = aTrans && i < aCount ? TnxSharedIndexHeaders::For(bieIndicesEngine, aTrans) : nullptr;
    if (!run || bieDupsNullOnly) continue;
    std::unique_ptr<TKeptWay> way(static_cast<TKeptWay*>(run->TakeIndexState(this).release()));
    if (!way) continue;
    if (!way->Pending.empty()) SettleWay(*way);
    PnxBlock leaf = nullptr;
    // No separator to the right: the rightmost leaf, whose window's end is past every key.
    if (way->Bounded && !way->HasHigh && way->Shape == ieShape.load(std::memory_order_relaxed) && way->Header &&
        way->Header->Shared() == run)
      leaf = way->Copy.Get(aTrans, bieIndexFile, way->Leaf);
    if (leaf && leaf[nxinNodeKind] == nxnkLeaf && nxGetCardinal(leaf + nxinNextLeaf) == nxNoBlock) {
      const std::uint32_t f = nxGetWord(leaf + nxinFirstSlot);
      const std::uint32_t from = nxGetWord(leaf + nxinSlotCount);
      std::uint32_t c = from;
      // Each key is searched for as InsertKey searches it (one comparison with the last entry):
      // only a key that would go after every entry, equal to none, is written there. Of keys
      // that ascend strictly, one written there leaves the next ones beyond every entry too.
      while (i < aCount && c > 0 && f + c < m) {
        if (!aAscending || c == from) {
          bool equal = false;
          const TSearch s = MakeSearch(aKeys + i * aStride, aRefNrs[i], 0, 0, false);
          if (SearchLeafEnds(s, leaf, equal) != f + c || equal) break;
        }
        WriteLeafEntry(leaf, f + c, aKeys + i * aStride, aRefNrs[i]);
        nxPutWord(leaf + nxinSlotCount, static_cast<std::uint16_t>(++c));
        ++i;
      }
      if (c > from) {
        // Paths on the leaf see it changed, as after as many single insertions.
        nxPutInt64(leaf + nxinChangeCounter, nxGetInt64(leaf + nxinChangeCounter) + (c - from));
        way->Header->SetIndexKeyCount(way->Header->IndexKeyCount() + (c - from));
      }
    }
    run->PutIndexState(this, std::move(way));
  }
  return i;
}

bool TnxStaticKeyBstarTreeIndexEngine::ShareWithNeighbour(TnxBaseIndexHeaderAccess& aHeader, const TLevel& aParent,
                                                          TnxBlockNumber aLeafNo, PnxBlock aLeaf, std::uint32_t aSlot,
                                                          const std::uint8_t* aKey, std::int64_t aRefNr,
                                                          TnxBaseIndexPath* aPath, bool aLeft) {
  const std::uint32_t m = ieMaxLeafNodeKeyCount, pair = ieSizeOfLeafNodeKeyPair;
  const TnxBlockNumber other = nxGetCardinal(aLeaf + (aLeft ? nxinPrevLeaf : nxinNextLeaf));
  if (other == nxNoBlock || nxGetWord(aLeaf + nxinFirstSlot) != 0 || nxGetWord(aLeaf + nxinSlotCount) != m || aSlot > m)
    return false;
  // The separator between the two lies in the parent the descent came through only where the
  // neighbour is a child of it too.
  TnxBlockHold ph;
  ph.Block = ReadNode(aHeader, aParent.Block, false, ph.Method);
  if (ph.Block[nxinNodeKind] != nxnkInternal) RaiseNotIndexBlock(aParent.Block, "not an internal node");
  const std::uint32_t pc = nxGetWord(ph.Block + nxinSlotCount);
  if (aParent.Slot > pc || nxGetCardinal(ph.Block + ieTreePointerOffset[aParent.Slot]) != aLeafNo) return false;
  if (aLeft ? aParent.Slot == 0 || nxGetCardinal(ph.Block + ieTreePointerOffset[aParent.Slot - 1]) != other
            : aParent.Slot >= pc || nxGetCardinal(ph.Block + ieTreePointerOffset[aParent.Slot + 1]) != other)
    return false;
  TnxBlockHold oh;
  oh.Block = ReadNode(aHeader, other, false, oh.Method);
  if (oh.Block[nxinNodeKind] != nxnkLeaf || nxGetCardinal(oh.Block + (aLeft ? nxinNextLeaf : nxinPrevLeaf)) != aLeafNo)
    RaiseNotIndexBlock(other, "the leaf chain is broken");
  const std::uint32_t oc = nxGetWord(oh.Block + nxinSlotCount), of = nxGetWord(oh.Block + nxinFirstSlot);
  // A share of at least a sixteenth of a leaf: a neighbour nearly full would take an entry or two
  // per insertion, three blocks rewritten for each.
  if (oc + m / 8 > m) return false;
  // The two share the entries evenly: neither holds fewer than before, nor fewer than half.
  const std::uint32_t give = (m + 1 - oc) / 2, keep = m + 1 - give;
  // The leaf's entries with the new one at its place, as one leaf of m + 1 slots would hold them.
  // Both areas are the engine's, kept from one share to the next as the insertion's levels are:
  // every byte read from them is written first, and made anew each time they were zeroed, a
  // leaf's size twice, which cost a share more than its copies.
  std::vector<std::uint8_t>& all = ieShareLeaf;
  all.resize(ieLeafNodeKeyOffset[m] + pair);
  std::uint8_t* const entries = all.data() + ieLeafNodeKeyOffset[0];
  std::memcpy(entries, aLeaf + ieLeafNodeKeyOffset[0], std::size_t(aSlot) * pair);
  WriteLeafEntry(all.data(), aSlot, aKey, aRefNr);
  std::memcpy(all.data() + ieLeafNodeKeyOffset[aSlot + 1], aLeaf + ieLeafNodeKeyOffset[aSlot],
              std::size_t(m - aSlot) * pair);
  // The neighbour's new entries: its own, then the share of the leaf's first ones (left), or the
  // share of its last ones, then its own (right).
  std::vector<std::uint8_t>& joined = ieShareJoined;
  joined.resize(std::size_t(give + oc) * pair);
  const std::uint8_t* own = oh.Block + ieLeafNodeKeyOffset[of];
  if (aLeft) {
    std::memcpy(joined.data(), own, std::size_t(oc) * pair);
    std::memcpy(joined.data() + std::size_t(oc) * pair, entries, std::size_t(give) * pair);
  } else {
    std::memcpy(joined.data(), entries + std::size_t(keep) * pair, std::size_t(give) * pair);
    std::memcpy(joined.data() + std::size_t(give) * pair, own, std::size_t(oc) * pair);
  }
  oh.Release();
  oh.Block = ReadNode(aHeader, other, true, oh.Method);
  ph.Release();
  ph.Block = ReadNode(aHeader, aParent.Block, true, ph.Method);
  RewriteLeaf(oh.Block, joined.data(), 0, give + oc);
  RewriteLeaf(aLeaf, entries, aLeft ? give : 0, keep);
  // The separator is the last entry of the left one of the two.
  PnxBlock left = aLeft ? oh.Block : aLeaf;
  const std::uint32_t last = nxGetWord(left + nxinFirstSlot) + nxGetWord(left + nxinSlotCount) - 1;
  std::memcpy(ph.Block + ieInternalNodeKeyOffset[aLeft ? aParent.Slot - 1 : aParent.Slot],
              left + ieLeafNodeKeyOffset[last], ieNodeKeyLength);
  // Where the new entry went.
  const bool inOther = aLeft ? aSlot < give : aSlot >= keep;
  if (inOther)
    SetPathOn(aPath, other, oh.Block, nxGetWord(oh.Block + nxinFirstSlot) + (aLeft ? oc + aSlot : aSlot - keep),
              ippOnKey);
  else
    SetPathOn(aPath, aLeafNo, aLeaf, nxGetWord(aLeaf + nxinFirstSlot) + (aLeft ? aSlot - give : aSlot), ippOnKey);
  return true;
}

void TnxStaticKeyBstarTreeIndexEngine::InsertSeparator(TnxBaseIndexHeaderAccess& aHeader, std::vector<TLevel>& aLevels,
                                                       TnxBlockNumber aLeft, TnxBlockNumber aRight,
                                                       std::vector<std::uint8_t> aSeparator, bool aAppend) {
  const std::uint32_t pair = ieSizeOfInternalNodeKeyPair, mi = ieMaxInternalNodeKeyCount;
  while (!aLevels.empty()) {
    TLevel lv = aLevels.back();
    aLevels.pop_back();
    TnxBlockHold h;
    h.Block = ReadNode(aHeader, lv.Block, true, h.Method);
    if (h.Block[nxinNodeKind] != nxnkInternal) RaiseNotIndexBlock(lv.Block, "not an internal node");
    std::uint32_t c = nxGetWord(h.Block + nxinSlotCount);
    if (lv.Slot > c) RaiseNotIndexBlock(lv.Block);
    if (c < mi) {
      std::memmove(h.Block + ieInternalNodeKeyOffset[lv.Slot] + pair, h.Block + ieInternalNodeKeyOffset[lv.Slot],
                   std::size_t(c - lv.Slot) * pair);
      std::memcpy(h.Block + ieInternalNodeKeyOffset[lv.Slot], aSeparator.data(), ieNodeKeyLength);
      nxPutCardinal(h.Block + ieTreePointerOffset[lv.Slot + 1], aRight);
      nxPutWord(h.Block + nxinSlotCount, static_cast<std::uint16_t>(c + 1));
      return;
    }
    // Full: the node's entries and the new one in a scratch area, then split at the middle.
    std::vector<std::uint8_t> area(4 + std::size_t(c + 1) * pair);
    std::memcpy(area.data(), h.Block + 40, 4 + std::size_t(lv.Slot) * pair);
    std::uint8_t* ins = area.data() + 4 + std::size_t(lv.Slot) * pair;
    std::memcpy(ins, aSeparator.data(), ieNodeKeyLength);
    nxPutCardinal(ins + ieNodeKeyLength, aRight);
    std::memcpy(ins + pair, h.Block + ieInternalNodeKeyOffset[lv.Slot], std::size_t(c - lv.Slot) * pair);
    std::uint32_t half = mi / 2;
    // Under a run appended at the right edge the node keeps all but its last child, the new node
    // takes that one and the new child: the next separators of the run go to the new node.
    if (aAppend && lv.Slot == c && c >= 2) half = c - 1;
    TnxBlockHold nh;
    nh.Block = NewNode(aHeader, nxnkInternal, nh.Method);
    TnxBlockNumber newNo = nxGetCardinal(nh.Block + nxbhThisBlock);
    std::memcpy(h.Block + 40, area.data(), 4 + std::size_t(half) * pair);
    nxPutWord(h.Block + nxinSlotCount, static_cast<std::uint16_t>(half));
    const std::uint8_t* mid = area.data() + 4 + std::size_t(half) * pair;
    aSeparator.assign(mid, mid + ieNodeKeyLength);
    std::uint32_t rest = c - half;  // (c + 1) - half - 1
    std::memcpy(nh.Block + 40, mid + ieNodeKeyLength, 4 + std::size_t(rest) * pair);
    nxPutWord(nh.Block + nxinSlotCount, static_cast<std::uint16_t>(rest));
    aLeft = lv.Block;
    aRight = newNo;
  }
  // The root itself was split: a new root above the two halves.
  TnxBlockHold rh;
  rh.Block = NewNode(aHeader, nxnkInternal, rh.Method);
  nxPutCardinal(rh.Block + ieTreePointerOffset[0], aLeft);
  std::memcpy(rh.Block + ieInternalNodeKeyOffset[0], aSeparator.data(), ieNodeKeyLength);
  nxPutCardinal(rh.Block + ieTreePointerOffset[1], aRight);
  nxPutWord(rh.Block + nxinSlotCount, 1);
  aHeader.SetIndexRoot(nxGetCardinal(rh.Block + nxbhThisBlock));
}

// ---- Deleting -----------------------------------------------------------------------------------------------

bool TnxStaticKeyBstarTreeIndexEngine::DeleteKey(TnxBaseTransaction* aTrans, const std::uint8_t* aKey,
                                                 TnxBaseIndexPath* aPath, std::int64_t aRefNr) {
  if (aPath && aPath->IndexEngine() != this) aPath = nullptr;
  // In a run of changes the way to the leaf of the last removal is tried first. It is taken only
  // while no node was made, freed or changed above the leaves since, so that the same internal
  // nodes still lead to that leaf; and only for a key found there, which (an entry being unique
  // by its key, or by its key and reference number) is the entry a descent would reach.
  TnxSharedIndexHeaders* run = TnxSharedIndexHeaders::For(bieIndicesEngine, aTrans);
  // Only a run that keeps ways between its changes makes one (not the scope of one record's keys).
  const bool keepsWay = run && run->KeepsIndexStates();
  std::unique_ptr<TKeptWay> way;
  std::unique_ptr<TnxBaseIndexHeaderAccess> ha = TakeRunWay(aTrans, run, way);
  // Outside such a run, a cursor deleting the entry its path stands on finds it on the leaf the
  // path names when that leaf has not changed since: without a descent from the root.
  if (aPath && !way && !keepsWay && RemoveAtUnchangedPath(*ha, aKey, aPath, aRefNr)) return true;
  const std::uint64_t shape = ieShape.load(std::memory_order_relaxed);
  // A caller without a path (an index other than the cursor's) looks on the leaf of the engine's
  // hint first: a removal in key order (record numbers of deleted rows) then takes no descent.
  std::unique_lock<std::mutex> hint;
  if (!aPath && !way && !keepsWay) hint = std::unique_lock<std::mutex>(ieHintLock, std::try_to_lock);
  // Where the hint is held, it is left on the leaf the entry left (set by the removal) or on
  // nothing, also when the removal fails or throws on the way.
  struct THintEnd {
    TnxStaticKeyBstarTreeIndexEngine* Engine;
    bool Used;
    bool Set = false;
    ~THintEnd() {
      if (Used && !Set) Engine->DropHint();
    }
  } hintEnd{this, hint.owns_lock() && ieHints[0].Path != nullptr};
  if (hintEnd.Used && HintStands(ieHints[0], aTrans) && RemoveNearHint(*ha, aKey, aRefNr)) {
    hintEnd.Set = true;
    return true;
  }
  // A way unchanged in shape whose leaf the run keeps as the transaction's copy leads to a leaf
  // of a tree that has entries: the root need not be looked up for each removal of a run.
  if (!(way && way->Shape == shape && way->Copy.Get(aTrans, bieIndexFile, way->Leaf)) &&
      ha->IndexRoot() == nxNoBlock)
    return false;
  TSearch s = MakeSearch(aKey, aRefNr, 0, 0, false);
  std::uint32_t slot = 0;
  bool equal = false;
  std::uint8_t* removed = ieRemovedKey.data();
  std::int64_t removedRef = 0;
  TnxBlockNumber leafNo = nxNoBlock;
  const bool unique = !bieDups || bieKeysAreRefs || s.Exact;
  // Whatever removals the way left pending in its leaf are settled before the leaf is let go or
  // the way is not followed.
  if (way && (way->Shape != shape || !unique)) SettleWay(*way);
  if (way && way->Shape != shape) way->Copy.Drop();
  // The crack where the entry was (its key and number copied only for a path); the next move finds
  // its place again.
  auto leavePath = [&] {
    if (!aPath) return;
    if (ha->IndexRoot() == nxNoBlock) {
      aPath->SetToBof();
      return;
    }
    aPath->Clear();
    bieKeyEngine->CopyKey(removed, aPath->Key);
    aPath->KeyValid = true;
    aPath->RefNr = removedRef;
    aPath->Position = ippOnCrackBefore;
    aPath->Deleted = true;
  };
  // The leaf stays held for the removal, which changes it; or the run keeps it as the
  // transaction's copy already (copy), which the removal changes in place.
  TnxBlockHold h;
  PnxBlock copy = nullptr;
  // The pending removals of the way before the slot found.
  std::uint32_t before = 0;
  if (way && unique && way->Shape == shape) {
    copy = way->Copy.Get(aTrans, bieIndexFile, way->Leaf);
    if (!copy) SettleWay(*way);
    PnxBlock leaf = copy;
    if (!leaf) leaf = h.Block = ReadNode(*ha, way->Leaf, false, h.Method);
    if (leaf[nxinNodeKind] == nxnkLeaf) {
      slot = SearchLeafNear(s, leaf, way->Slot, equal);
      // An entry pending already (gone, as far as anyone else sees) or a key not on this leaf:
      // the window closes over the pending ones; the entry is looked for again (a key not on the
      // leaf from the root, below).
      // (A run in key order comes after every pending one, without a search among them.)
      std::vector<std::uint16_t>& pend = way->Pending;
      before = pend.empty() || slot > pend.back()
                   ? static_cast<std::uint32_t>(pend.size())
                   : static_cast<std::uint32_t>(std::lower_bound(pend.begin(), pend.end(), slot) - pend.begin());
      if (!way->Pending.empty() && (!equal || (before < way->Pending.size() && way->Pending[before] == slot))) {
        SettleWay(*way);
        before = 0;
        if (equal) slot = SearchLeafNear(s, leaf, way->Slot, equal);
      }
      if (equal) {
        leafNo = way->Leaf;
        if (aPath) {
          bieKeyEngine->CopyKey(leaf + ieLeafNodeKeyOffset[slot], removed);
          removedRef = LeafRefNr(leaf, slot);
        }
      }
    }
    if (!equal) copy = nullptr;
    // The leaf is the run's copy and the entry leaves it neither short of half nor without the
    // last entry its separator copies (nor empty, for a leaf that is the root): nothing but the
    // leaf and the key count changes, so the way and its levels stay as they are, uncopied. The
    // entry is marked pending among those pending already: a run of removals in key order (or
    // against it) moves each entry it keeps once, when the window closes over all of them,
    // instead of a side of the window at every removal (half a leaf of entries each time, at
    // worst). The leaf's last entry is never pending but in a root leaf, which no separator copies.
    if (copy) {
      auto keepsHalf = [&] {
        const std::uint32_t f = nxGetWord(copy + nxinFirstSlot), c = nxGetWord(copy + nxinSlotCount);
        const std::uint32_t live = c - static_cast<std::uint32_t>(way->Pending.size());
        return way->Levels.empty() ? live > 1 : slot + 1 < f + c && live - 1 >= (ieMaxLeafNodeKeyCount + 1u) / 2;
      };
      bool keeps = keepsHalf();
      if (!keeps && !way->Pending.empty()) {
        // Removed in place the entry would leave the leaf too short or change its last entry: the
        // window closes first, so that the general way below sees the leaf as it stands. The
        // entry moves down by the pending ones before it where the window closes from above, or
        // up by those after it where it closes from below (its first slot then moves up by all).
        const std::uint32_t f = nxGetWord(copy + nxinFirstSlot);
        SettleWay(*way);
        slot = slot - before + (nxGetWord(copy + nxinFirstSlot) - f);
        before = 0;
        keeps = keepsHalf();
      }
      if (keeps) {
        nxPutInt64(copy + nxinChangeCounter, nxGetInt64(copy + nxinChangeCounter) + 1);
        if (way->Pending.empty()) iePendingWays.fetch_add(1, std::memory_order_relaxed);
        // The next removal of a run in key order looks after this one, of one against it before.
        if (before == way->Pending.size()) {
          way->Slot = slot + 1;
          way->Pending.push_back(static_cast<std::uint16_t>(slot));
        } else {
          way->Slot = slot;
          way->Pending.insert(way->Pending.begin() + before, static_cast<std::uint16_t>(slot));
        }
        const std::uint32_t kc = ha->IndexKeyCount();
        ha->SetIndexKeyCount(kc > 0 ? kc - 1 : 0);
        leavePath();
        way->Bounded = false;
        way->Header = std::move(ha);
        run->PutIndexState(this, std::move(way));
        return true;
      }
    }
  }
  // Nothing is pending here any more (settled above wherever the way was not followed to the
  // end), so the slot found stands for the leaf as it is.
  std::vector<TLevel>& levels = ieDeleteLevels;
  if (equal) {
    levels = way->Levels;
  } else {
    levels.clear();
    leafNo = Descend(*ha, s, &levels, slot, equal, &h);
    if (!equal) return false;
    if (aPath) {
      bieKeyEngine->CopyKey(h.Block + ieLeafNodeKeyOffset[slot], removed);
      removedRef = LeafRefNr(h.Block, slot);
    }
  }
  if (keepsWay) {
    if (!way) way = std::make_unique<TKeptWay>(this);
    way->Levels = levels;
  }
  TnxBlockNumber mergedInto = nxNoBlock;
  TnxBlockHold changed;
  std::uint32_t next = 0;
  const bool hinting = !way && hint.owns_lock();
  const TRemoval how = RemoveFromLeaf(*ha, levels, leafNo, slot, &mergedInto, &h, copy,
                                      (way || hinting) ? &changed : nullptr, &next);
  std::uint32_t kc = ha->IndexKeyCount();
  ha->SetIndexKeyCount(kc > 0 ? kc - 1 : 0);
  leavePath();
  // A leaf that kept the rest of its entries (no merge, no node freed) is where the next removal
  // in key order looks first.
  if (hinting && how == TRemoval::Kept && changed.Block) {
    if (!ieHints[0].Path) ieHints[0].Path = CreateIndexPath();
    SetHint(aTrans, leafNo, changed.Block, next);
    hintEnd.Set = true;
  }
  if (way && how != TRemoval::Changed) {
    // A removal may change the separators above the leaf, and a merge its range.
    way->Bounded = false;
    way->Leaf = how == TRemoval::MergedLeft ? mergedInto : leafNo;
    if (how == TRemoval::MergedLeft) --way->Levels.back().Slot;
    // The leaf just changed is the transaction's copy now: the run keeps it for the next removal.
    if (changed.Block) way->Copy.Keep(aTrans, bieIndexFile, leafNo, changed);
    if (!way->Copy.Holds(bieIndexFile, way->Leaf)) way->Copy.Drop();
    way->Slot = how == TRemoval::Kept ? next : 0;
    way->Shape = ieShape.load(std::memory_order_relaxed);
    if (ha->Shared() == run) way->Header = std::move(ha);
    run->PutIndexState(this, std::move(way));
  }
  return true;
}

std::size_t TnxStaticKeyBstarTreeIndexEngine::RemoveKeys(TnxBaseTransaction* aTrans, const std::uint8_t* aKeys,
                                                         std::size_t aStride, const std::int64_t* aRefNrs,
                                                         std::size_t aCount) {
  const std::uint32_t half = (ieMaxLeafNodeKeyCount + 1u) / 2u;
  std::size_t i = 0;
  while (i < aCount) {
    // The first key of a stretch goes the general way, which leaves the run's way on its leaf
    // with the leaf as the transaction's copy where the removal changed nothing else.
    if (!DeleteKey(aTrans, aKeys + i * aStride, nullptr, aRefNrs[i])) return i;
    ++i;
    TnxSharedIndexHeaders* run = aTrans && i < aCount ? TnxSharedIndexHeaders::For(bieIndicesEngine, aTrans) : nullptr;
    if (!run || !run->KeepsIndexStates()) continue;
    std::unique_ptr<TKeptWay> way(static_cast<TKeptWay*>(run->TakeIndexState(this).release()));
    if (!way) continue;
    PnxBlock copy = nullptr;
    if (way->Shape == ieShape.load(std::memory_order_relaxed) && way->Header && way->Header->Shared() == run)
      copy = way->Copy.Get(aTrans, bieIndexFile, way->Leaf);
    std::uint32_t removed = 0;
    if (copy && copy[nxinNodeKind] == nxnkLeaf) {
      std::vector<std::uint16_t>& pend = way->Pending;
      // Each key is looked for as DeleteKey looks for it on the way's leaf, and removed only where
      // DeleteKey would mark it pending there without settling anything first: found, not pending
      // already, not the leaf's last entry, and the leaf keeping at least half its room (a root
      // leaf: one entry). Anything else stops the stretch, and DeleteKey takes that key.
      while (i < aCount) {
        const TSearch s = MakeSearch(aKeys + i * aStride, aRefNrs[i], 0, 0, false);
        if (bieDups && !bieKeysAreRefs && !s.Exact) break;
        bool equal = false;
        const std::uint32_t slot = SearchLeafNear(s, copy, way->Slot, equal);
        if (!equal) break;
        const std::uint32_t before =
            pend.empty() || slot > pend.back()
                ? static_cast<std::uint32_t>(pend.size())
                : static_cast<std::uint32_t>(std::lower_bound(pend.begin(), pend.end(), slot) - pend.begin());
        if (before < pend.size() && pend[before] == slot) break;
        const std::uint32_t f = nxGetWord(copy + nxinFirstSlot), c = nxGetWord(copy + nxinSlotCount);
        const std::uint32_t live = c - static_cast<std::uint32_t>(pend.size());
        if (way->Levels.empty() ? live <= 1 : slot + 1 >= f + c || live - 1 < half) break;
        nxPutInt64(copy + nxinChangeCounter, nxGetInt64(copy + nxinChangeCounter) + 1);
        if (pend.empty()) iePendingWays.fetch_add(1, std::memory_order_relaxed);
        if (before == pend.size()) {
          way->Slot = slot + 1;
          pend.push_back(static_cast<std::uint16_t>(slot));
        } else {
          way->Slot = slot;
          pend.insert(pend.begin() + before, static_cast<std::uint16_t>(slot));
        }
        ++removed;
        ++i;
      }
    }
    if (removed > 0) {
      const std::uint32_t kc = way->Header->IndexKeyCount();
      way->Header->SetIndexKeyCount(kc > removed ? kc - removed : 0);
      way->Bounded = false;
    }
    run->PutIndexState(this, std::move(way));
  }
  return i;
}

bool TnxStaticKeyBstarTreeIndexEngine::RemoveNearHint(TnxBaseIndexHeaderAccess& aHeader, const std::uint8_t* aKey,
                                                      std::int64_t aRefNr) {
  TnxBaseIndexPath* p = ieHints[0].Path.get();
  const TSearch s = MakeSearch(aKey, aRefNr, 0, 0, false);
  // An entry found by its key alone is the one a descent would reach only where keys are unique.
  if (bieDups && !bieKeysAreRefs && !s.Exact) return false;
  TnxBlockHold h;
  if (!HoldUnchangedPathLeaf(aHeader, p, h)) return false;
  auto* bp = static_cast<TnxStaticKeyBstarTreeIndexPath*>(p);
  const TnxBlockNumber leafNo = bp->bpipPage;
  const std::uint32_t first = nxGetWord(h.Block + nxinFirstSlot), count = nxGetWord(h.Block + nxinSlotCount);
  if (count == 0 || bp->bpipItem < 0) return false;
  const std::uint32_t near = std::clamp(static_cast<std::uint32_t>(bp->bpipItem), first, first + count - 1);
  bool equal = false;
  const std::uint32_t slot = SearchLeafNear(s, h.Block, near, equal);
  // As RemoveAtUnchangedPath: not the leaf's last entry (a separator above copies it), and the
  // leaf keeps at least half; the rest goes the general way, which knows the nodes above.
  if (!equal || slot < first || slot + 1 >= first + count || count - 1 < (ieMaxLeafNodeKeyCount + 1u) / 2u)
    return false;
  if (bieKeyEngine->CompareKey(aKey, h.Block + ieLeafNodeKeyOffset[slot], 0, 0) != 0 ||
      LeafRefNr(h.Block, slot) != aRefNr)
    return false;
  TnxBlockHold c;
  LeafForChange(aHeader, leafNo, h, c, first, count);
  const std::uint32_t next = RemoveFromWindow(c.Block, slot);
  const std::uint32_t kc = aHeader.IndexKeyCount();
  aHeader.SetIndexKeyCount(kc > 0 ? kc - 1 : 0);
  SetHint(aHeader.Transaction(), leafNo, c.Block, next);
  return true;
}

void TnxStaticKeyBstarTreeIndexEngine::SetHint(const TnxBaseTransaction* aTrans, TnxBlockNumber aLeaf,
                                               const std::uint8_t* aNode, std::uint32_t aSlot) {
  const std::uint32_t first = nxGetWord(aNode + nxinFirstSlot), count = nxGetWord(aNode + nxinSlotCount);
  if (count == 0) {
    DropHint();
    return;
  }
  SetPathOn(ieHints[0].Path.get(), aLeaf, aNode, std::clamp(aSlot, first, first + count - 1), ippOnKey);
  StampHint(ieHints[0], aTrans);
}

void TnxStaticKeyBstarTreeIndexEngine::DropHint() {
  if (ieHints[0].Path) ieHints[0].Path->Clear();
  ieHints[0].Shape = 0;
}

bool TnxStaticKeyBstarTreeIndexEngine::RemoveAtUnchangedPath(TnxBaseIndexHeaderAccess& aHeader,
                                                             const std::uint8_t* aKey, TnxBaseIndexPath* aPath,
                                                             std::int64_t aRefNr) {
  if (!aPath->IsOnKey() || aPath->Deleted || aPath->RefNr != aRefNr) return false;
  auto* bp = static_cast<TnxStaticKeyBstarTreeIndexPath*>(aPath);
  TnxBlockHold h;
  // The leaf the validation of this change found unchanged and still holds: taken over, as the
  // same fetch would hand out the same bytes (nothing touched the index in between). It is
  // checked as a fetch of it would be, all the same.
  if (TnxBlockHold* lent = std::exchange(bp->bpipLentLeaf, nullptr); lent && lent->Block) {
    std::swap(h.Block, lent->Block);
    std::swap(h.Method, lent->Method);
    if (nxGetCardinal(h.Block + nxbhThisBlock) != bp->bpipPage ||
        nxGetInt64(h.Block + nxinChangeCounter) != bp->bpipIdentCounter || nxGetInt64(h.Block + nxbhLSN) != bp->bpipLSN)
      h.Release();
  }
  if (!h.Block && !HoldUnchangedPathLeaf(aHeader, aPath, h)) return false;
  const TnxBlockNumber leafNo = bp->bpipPage;
  const std::uint32_t first = nxGetWord(h.Block + nxinFirstSlot), count = nxGetWord(h.Block + nxinSlotCount);
  if (bp->bpipItem < 0) return false;
  const std::uint32_t slot = static_cast<std::uint32_t>(bp->bpipItem);
  // Only what touches the leaf alone: not its last entry (a separator above copies it), and the
  // leaf keeps at least half; the rest goes the general way, which knows the nodes above.
  if (slot < first || slot + 1 >= first + count || count - 1 < (ieMaxLeafNodeKeyCount + 1u) / 2u) return false;
  // The entry is the path's own: its key and number, as a descent would find it.
  if (bieKeyEngine->CompareKey(aKey, h.Block + ieLeafNodeKeyOffset[slot], 0, 0) != 0 ||
      LeafRefNr(h.Block, slot) != aRefNr)
    return false;
  RemoveOnLeafAlone(aHeader, leafNo, h, first, count, slot, aPath, aRefNr);
  return true;
}

// A run's scope ends within its transaction, as for every block it keeps: the leaf is still the
// copy the pending removals were marked in.
TnxStaticKeyBstarTreeIndexEngine::TKeptWay::~TKeptWay() {
  if (!Pending.empty()) Owner->SettleWay(*this);
}

void TnxStaticKeyBstarTreeIndexEngine::SettleWay(TKeptWay& aWay) noexcept {
  if (aWay.Pending.empty()) return;
  const std::vector<std::uint16_t>& pend = aWay.Pending;
  const std::uint32_t p = static_cast<std::uint32_t>(pend.size());
  // Held by the way since the entries were marked; it is the copy they were marked in even where
  // the transaction has begun a nested level since: the nested level reaches the leaf only
  // through this engine, whose reads settle first.
  if (PnxBlock b = aWay.Copy.HeldBlock()) {
    const std::uint32_t f = nxGetWord(b + nxinFirstSlot), c = nxGetWord(b + nxinSlotCount);
    // The side with fewer entries to move: those after the first pending entry down, or those
    // before the last one up.
    const std::uint32_t down = f + c - pend.front() - p, up = pend.back() - f - (p - 1);
    std::uint32_t first = f;
    if (down <= up) {
      std::uint32_t to = pend[0];
      for (std::uint32_t i = 0; i < p; ++i) {
        const std::uint32_t from = pend[i] + 1u, end = i + 1 < p ? pend[i + 1] : f + c;
        MoveLeafSlots(b, from, b, to, end - from);
        to += end - from;
      }
      aWay.Slot = pend.back() + 1u - p;
    } else {
      std::uint32_t to = pend.back() + 1u;
      for (std::uint32_t i = p; i-- > 0;) {
        const std::uint32_t from = i > 0 ? pend[i - 1] + 1u : f, n = pend[i] - from;
        to -= n;
        MoveLeafSlots(b, from, b, to, n);
      }
      first = to;
      aWay.Slot = pend.back() + 1u;
    }
    nxPutWord(b + nxinFirstSlot, static_cast<std::uint16_t>(c == p ? 0 : first));
    nxPutWord(b + nxinSlotCount, static_cast<std::uint16_t>(c - p));
  }
  aWay.Pending.clear();
  iePendingWays.fetch_sub(1, std::memory_order_relaxed);
}

void TnxStaticKeyBstarTreeIndexEngine::SettleRun(TnxBaseTransaction* aTrans) {
  // A scope that meets another level lets its states go here, each settling on its way out.
  TnxSharedIndexHeaders* run = TnxSharedIndexHeaders::For(bieIndicesEngine, aTrans);
  if (!run) return;
  std::unique_ptr<TnxSharedIndexHeaders::TIndexState> state = run->TakeIndexState(this);
  if (!state) return;
  SettleWay(*static_cast<TKeptWay*>(state.get()));
  run->PutIndexState(this, std::move(state));
}

void TnxStaticKeyBstarTreeIndexEngine::RewriteLeaf(PnxBlock aNode, const std::uint8_t* aEntries,
                                                   std::uint32_t aFrom, std::uint32_t aCount) {
  std::uint32_t f = (ieMaxLeafNodeKeyCount - aCount) / 2;
  if (aCount)
    std::memcpy(aNode + ieLeafNodeKeyOffset[f], aEntries + std::size_t(aFrom) * ieSizeOfLeafNodeKeyPair,
                std::size_t(aCount) * ieSizeOfLeafNodeKeyPair);
  nxPutWord(aNode + nxinFirstSlot, static_cast<std::uint16_t>(f));
  nxPutWord(aNode + nxinSlotCount, static_cast<std::uint16_t>(aCount));
}

std::uint32_t TnxStaticKeyBstarTreeIndexEngine::RemoveFromWindow(PnxBlock aLeaf, std::uint32_t aSlot) {
  std::uint32_t f = nxGetWord(aLeaf + nxinFirstSlot), c = nxGetWord(aLeaf + nxinSlotCount);
  std::uint32_t next = aSlot;
  if (aSlot + 1 < f + c) {
    // The shorter side moves: the entries before the slot one up, or those after it one down.
    if (aSlot < f + c / 2) {
      MoveLeafSlots(aLeaf, f, aLeaf, f + 1, aSlot - f);
      ++f;
      next = aSlot + 1;
    } else {
      MoveLeafSlots(aLeaf, aSlot + 1, aLeaf, aSlot, f + c - aSlot - 1);
    }
  }
  --c;
  nxPutWord(aLeaf + nxinFirstSlot, static_cast<std::uint16_t>(c == 0 ? 0 : f));
  nxPutWord(aLeaf + nxinSlotCount, static_cast<std::uint16_t>(c));
  return next;
}

TnxStaticKeyBstarTreeIndexEngine::TRemoval TnxStaticKeyBstarTreeIndexEngine::RemoveFromLeaf(
    TnxBaseIndexHeaderAccess& aHeader, std::vector<TLevel>& aLevels, TnxBlockNumber aLeaf, std::uint32_t aSlot,
    TnxBlockNumber* aMergedInto, TnxBlockHold* aHeld, PnxBlock aCopy, TnxBlockHold* aKeep, std::uint32_t* aNext) {
  const std::uint32_t m = ieMaxLeafNodeKeyCount, minLeaf = (m + 1) / 2;
  TnxBlockHold h;
  PnxBlock changed = nullptr;
  if (aCopy) {
    // The run's copy: already the transaction's, held by the run.
    changed = aCopy;
  } else if (aHeld) {
    // The search's hold on the leaf goes before the leaf is fetched for the change, so that a
    // leaf nobody else holds lends its memory to the transaction's copy instead of being copied.
    aHeld->Release();
  }
  if (changed) {
    h.Block = changed;
    nxPutInt64(changed + nxinChangeCounter, nxGetInt64(changed + nxinChangeCounter) + 1);
  } else {
    h.Release();
    h.Block = ReadNode(aHeader, aLeaf, true, h.Method);
  }
  // The leaf stays: its copy and hold go to the caller that asked for them.
  auto kept = [&] {
    if (aKeep && !aCopy) {
      std::swap(aKeep->Block, h.Block);
      std::swap(aKeep->Method, h.Method);
    }
    return TRemoval::Kept;
  };
  const bool wasLast =
      aSlot + 1 == std::uint32_t{nxGetWord(h.Block + nxinFirstSlot)} + nxGetWord(h.Block + nxinSlotCount);
  const std::uint32_t next = RemoveFromWindow(h.Block, aSlot);
  if (aNext) *aNext = next;
  const std::uint32_t f = nxGetWord(h.Block + nxinFirstSlot), c = nxGetWord(h.Block + nxinSlotCount);
  if (aLevels.empty()) {
    if (c == 0) {
      FreeNode(aHeader, h.Block);
      aHeader.SetIndexRoot(nxNoBlock);
      return TRemoval::Changed;
    }
    return kept();
  }
  // The separator that copied the removed last entry takes the new last one.
  if (wasLast && c > 0) {
    for (std::size_t l = aLevels.size(); l-- > 0;) {
      TnxBlockHold ph;
      ph.Block = ReadNode(aHeader, aLevels[l].Block, false, ph.Method);
      if (aLevels[l].Slot < nxGetWord(ph.Block + nxinSlotCount)) {
        ph.Release();
        ph.Block = ReadNode(aHeader, aLevels[l].Block, true, ph.Method);
        std::memcpy(ph.Block + ieInternalNodeKeyOffset[aLevels[l].Slot], h.Block + ieLeafNodeKeyOffset[f + c - 1],
                    ieNodeKeyLength);
        break;
      }
    }
  }
  if (c >= minLeaf) return kept();
  // Underflow: take entries from a sibling or merge with it.
  TLevel parent = aLevels.back();
  aLevels.pop_back();
  TnxBlockHold ph;
  ph.Block = ReadNode(aHeader, parent.Block, true, ph.Method);
  std::uint32_t pc = nxGetWord(ph.Block + nxinSlotCount);
  if (ph.Block[nxinNodeKind] != nxnkInternal || pc == 0 || parent.Slot > pc) RaiseNotIndexBlock(parent.Block);
  const bool nodeIsLeft = parent.Slot == 0;
  const std::uint32_t sep = nodeIsLeft ? 0 : parent.Slot - 1;
  TnxBlockNumber leftNo = nxGetCardinal(ph.Block + ieTreePointerOffset[sep]);
  TnxBlockNumber rightNo = nxGetCardinal(ph.Block + ieTreePointerOffset[sep + 1]);
  TnxBlockNumber sibNo = nodeIsLeft ? rightNo : leftNo;
  TnxBlockHold sh;
  sh.Block = ReadNode(aHeader, sibNo, true, sh.Method);
  if (sh.Block[nxinNodeKind] != nxnkLeaf) RaiseNotIndexBlock(sibNo, "not a leaf");
  PnxBlock left = nodeIsLeft ? h.Block : sh.Block;
  PnxBlock right = nodeIsLeft ? sh.Block : h.Block;
  std::uint32_t lf = nxGetWord(left + nxinFirstSlot), lc = nxGetWord(left + nxinSlotCount);
  std::uint32_t rf = nxGetWord(right + nxinFirstSlot), rc = nxGetWord(right + nxinSlotCount);
  std::uint32_t sibCount = nodeIsLeft ? rc : lc;
  // The two leaves' entries side by side, in a buffer of the thread's that is only ever grown:
  // both copies fill it whole, and a fresh zeroed vector per share or merge cost a block's memset
  // on nearly every removal of a run that empties an index (a leaf kept at half refills from its
  // sibling each time).
  static thread_local std::vector<std::uint8_t> entries;
  const std::size_t allBytes = std::size_t(lc + rc) * ieSizeOfLeafNodeKeyPair;
  if (entries.size() < allBytes) entries.resize(allBytes);
  std::uint8_t* const all = entries.data();
  if (lc) std::memcpy(all, left + ieLeafNodeKeyOffset[lf], std::size_t(lc) * ieSizeOfLeafNodeKeyPair);
  if (rc)
    std::memcpy(all + std::size_t(lc) * ieSizeOfLeafNodeKeyPair, right + ieLeafNodeKeyOffset[rf],
                std::size_t(rc) * ieSizeOfLeafNodeKeyPair);
  std::uint32_t total = lc + rc;
  // Entries are shared out only where both leaves keep at least half; a leaf on the right edge
  // (see the append split of InsertKey) may hold fewer than half before this removal, and then the
  // two fit into one.
  if (sibCount > minLeaf && total >= 2 * minLeaf) {
    std::uint32_t nodeGets = total / 2;
    std::uint32_t newLeft = nodeIsLeft ? nodeGets : total - nodeGets;
    RewriteLeaf(left, all, 0, newLeft);
    RewriteLeaf(right, all, newLeft, total - newLeft);
    std::uint32_t ll = nxGetWord(left + nxinFirstSlot) + newLeft - 1;
    std::memcpy(ph.Block + ieInternalNodeKeyOffset[sep], left + ieLeafNodeKeyOffset[ll], ieNodeKeyLength);
    return kept();
  }
  // Merge the right leaf into the left one.
  RewriteLeaf(left, all, 0, total);
  TnxBlockNumber after = nxGetCardinal(right + nxinNextLeaf);
  nxPutCardinal(left + nxinNextLeaf, after);
  if (after != nxNoBlock) {
    TnxBlockHold ah;
    ah.Block = ReadNode(aHeader, after, true, ah.Method);
    if (ah.Block[nxinNodeKind] != nxnkLeaf) RaiseNotIndexBlock(after, "the leaf chain is broken");
    nxPutCardinal(ah.Block + nxinPrevLeaf, leftNo);
  }
  FreeNode(aHeader, right);
  if (nodeIsLeft)
    sh.Release();
  else
    h.Release();
  ph.Release();
  if (aMergedInto) *aMergedInto = leftNo;
  if (!RemoveFromInternal(aHeader, aLevels, parent.Block, sep)) return TRemoval::Changed;
  return nodeIsLeft ? kept() : TRemoval::MergedLeft;
}

bool TnxStaticKeyBstarTreeIndexEngine::RemoveFromInternal(TnxBaseIndexHeaderAccess& aHeader,
                                                          std::vector<TLevel>& aLevels, TnxBlockNumber aNode,
                                                          std::uint32_t aSeparator) {
  const std::uint32_t pair = ieSizeOfInternalNodeKeyPair, mi = ieMaxInternalNodeKeyCount, minInt = (mi + 1) / 2;
  TnxBlockHold h;
  h.Block = ReadNode(aHeader, aNode, true, h.Method);
  std::uint32_t c = nxGetWord(h.Block + nxinSlotCount);
  if (h.Block[nxinNodeKind] != nxnkInternal || aSeparator >= c) RaiseNotIndexBlock(aNode);
  // Separator aSeparator and child pointer aSeparator + 1 go.
  std::memmove(h.Block + ieInternalNodeKeyOffset[aSeparator], h.Block + ieInternalNodeKeyOffset[aSeparator + 1],
               std::size_t(c - aSeparator - 1) * pair);
  --c;
  nxPutWord(h.Block + nxinSlotCount, static_cast<std::uint16_t>(c));
  if (aLevels.empty()) {
    if (c == 0) {
      // The root's only child becomes the root.
      TnxBlockNumber child = nxGetCardinal(h.Block + ieTreePointerOffset[0]);
      FreeNode(aHeader, h.Block);
      h.Release();
      aHeader.SetIndexRoot(child);
      TnxBlockHold ch;
      ch.Block = ReadNode(aHeader, child, true, ch.Method);
      if (ch.Block[nxinNodeKind] == nxnkLeaf) {
        nxPutCardinal(ch.Block + nxinPrevLeaf, nxNoBlock);
        nxPutCardinal(ch.Block + nxinNextLeaf, nxNoBlock);
      }
      return false;
    }
    return true;
  }
  if (c >= minInt) return true;
  TLevel parent = aLevels.back();
  aLevels.pop_back();
  TnxBlockHold ph;
  ph.Block = ReadNode(aHeader, parent.Block, true, ph.Method);
  std::uint32_t pc = nxGetWord(ph.Block + nxinSlotCount);
  if (ph.Block[nxinNodeKind] != nxnkInternal || pc == 0 || parent.Slot > pc) RaiseNotIndexBlock(parent.Block);
  const bool nodeIsLeft = parent.Slot == 0;
  const std::uint32_t sep = nodeIsLeft ? 0 : parent.Slot - 1;
  TnxBlockNumber sibNo = nxGetCardinal(ph.Block + ieTreePointerOffset[nodeIsLeft ? 1 : sep]);
  TnxBlockHold sh;
  sh.Block = ReadNode(aHeader, sibNo, true, sh.Method);
  if (sh.Block[nxinNodeKind] != nxnkInternal) RaiseNotIndexBlock(sibNo, "not an internal node");
  PnxBlock left = nodeIsLeft ? h.Block : sh.Block;
  PnxBlock right = nodeIsLeft ? sh.Block : h.Block;
  std::uint32_t lc = nxGetWord(left + nxinSlotCount), rc = nxGetWord(right + nxinSlotCount);
  std::uint32_t sibCount = nodeIsLeft ? rc : lc;
  std::uint8_t* parentSep = ph.Block + ieInternalNodeKeyOffset[sep];
  if (sibCount > minInt) {
    if (nodeIsLeft) {
      // The parent's separator comes down to the end of the node with the sibling's first child;
      // the sibling's first separator goes up.
      std::memcpy(left + ieInternalNodeKeyOffset[lc], parentSep, ieNodeKeyLength);
      nxPutCardinal(left + ieTreePointerOffset[lc + 1], nxGetCardinal(right + ieTreePointerOffset[0]));
      std::memcpy(parentSep, right + ieInternalNodeKeyOffset[0], ieNodeKeyLength);
      std::memmove(right + 40, right + 40 + pair, std::size_t(rc - 1) * pair + 4);
      nxPutWord(left + nxinSlotCount, static_cast<std::uint16_t>(lc + 1));
      nxPutWord(right + nxinSlotCount, static_cast<std::uint16_t>(rc - 1));
    } else {
      std::memmove(right + 40 + pair, right + 40, std::size_t(rc) * pair + 4);
      nxPutCardinal(right + ieTreePointerOffset[0], nxGetCardinal(left + ieTreePointerOffset[lc]));
      std::memcpy(right + ieInternalNodeKeyOffset[0], parentSep, ieNodeKeyLength);
      std::memcpy(parentSep, left + ieInternalNodeKeyOffset[lc - 1], ieNodeKeyLength);
      nxPutWord(left + nxinSlotCount, static_cast<std::uint16_t>(lc - 1));
      nxPutWord(right + nxinSlotCount, static_cast<std::uint16_t>(rc + 1));
    }
    return false;
  }
  if (lc + rc + 1 > mi) return false;
  // Merge: the parent's separator and the right node's entries are appended to the left node.
  std::memcpy(left + ieInternalNodeKeyOffset[lc], parentSep, ieNodeKeyLength);
  std::memcpy(left + ieTreePointerOffset[lc + 1], right + 40, std::size_t(rc) * pair + 4);
  nxPutWord(left + nxinSlotCount, static_cast<std::uint16_t>(lc + rc + 1));
  FreeNode(aHeader, right);
  h.Release();
  sh.Release();
  ph.Release();
  RemoveFromInternal(aHeader, aLevels, parent.Block, sep);
  return false;
}

void TnxStaticKeyBstarTreeIndexEngine::DeleteAllKeys(TnxBaseTransaction* aTrans) {
  std::unique_ptr<TnxBaseIndexHeaderAccess> ha = CreateHeaderAccess(aTrans, true, true);
  TnxBlockNumber root = ha->IndexRoot();
  {
    std::lock_guard<std::mutex> g(ieFreedLock);
    ieFreedNodes.fetch_add(FreedRingSize + 1, std::memory_order_relaxed);
  }
  ShapeChanged();
  ha->SetIndexRoot(nxNoBlock);
  ha->SetIndexPageCount(0);
  ha->SetIndexKeyCount(0);
  if (root == nxNoBlock) return;
  // Depth first, bounded by the depth of a tree and the file's block count.
  struct TItem {
    TnxBlockNumber Block;
    std::uint32_t Depth;
  };
  std::vector<TItem> stack{{root, 0}};
  const std::uint32_t limit = bieIndexFile->UsedBlocksFor(aTrans);
  std::uint32_t freed = 0;
  while (!stack.empty()) {
    TItem it = stack.back();
    stack.pop_back();
    if (it.Depth >= nxMaxTreeLevels || ++freed > limit) RaiseNotIndexBlock(it.Block, "the tree does not end");
    nxCheckThreadTimeout();
    TnxBlockHold h;
    h.Block = ReadNode(*ha, it.Block, true, h.Method);
    if (h.Block[nxinNodeKind] == nxnkInternal)
      for (std::uint32_t i = 0; i <= nxGetWord(h.Block + nxinSlotCount); ++i)
        stack.push_back({nxGetCardinal(h.Block + ieTreePointerOffset[i]), it.Depth + 1});
    ha->FileHeader()->DeleteBlock(aTrans, h.Block);
  }
}

// ---- Walks -------------------------------------------------------------------------------------------------------

void TnxStaticKeyBstarTreeIndexEngine::CheckRecordEngine(const char* aWhat) const {
  if (!ieRecordEngine)
    throw EnxStaticKeyBstarTreeIndexEngineException(DBIERR_NOTSUPPORTED, std::string("%s requires a RecordEngine"),
                                                    TVarRecs{std::string(aWhat)});
}

bool TnxStaticKeyBstarTreeIndexEngine::PassesRecordFilter(TnxBaseTransaction* aTrans, TnxBaseFilterEngine* aFilter,
                                                          std::int64_t aRefNr) {
  if (!aFilter || !aFilter->Active()) return true;
  ieRecordBuffer.resize(ieRecordEngine->RecordLength());
  ieRecordEngine->ReadRecord(aTrans, aRefNr, ieRecordBuffer.data());
  return aFilter->MatchesBuffer(ieRecordBuffer.data());
}

// Whether a key lies inside a range end (the far end in the walking direction).
bool TnxStaticKeyBstarTreeIndexEngine::InRangeEnd(const std::uint8_t* aKey, const TnxRangeInfo& aEnd, bool aBackward) {
  if (!aEnd.riValid) return true;
  int c = bieKeyEngine->CompareKey(aKey, aEnd.riKey, aEnd.riFieldCount, aEnd.riPartitial);
  if (aBackward) c = -c;
  return aEnd.riExclusive ? c < 0 : c <= 0;
}

bool TnxStaticKeyBstarTreeIndexEngine::RangeFirst(TnxBaseIndexHeaderAccess& aHeader, TnxBaseIndexPath* aPath,
                                                  const TnxRangeInfo& aRangeStart, const TnxRangeInfo& aRangeEnd,
                                                  bool aBackward) {
  const TnxRangeInfo& from = aBackward ? aRangeEnd : aRangeStart;
  const TnxRangeInfo& to = aBackward ? aRangeStart : aRangeEnd;
  if (aHeader.IndexRoot() == nxNoBlock) return false;
  if (from.riValid) {
    aHeader.SetCompareDate(from.riFieldCount, from.riPartitial);
    TnxSearchKeyAction a = aBackward ? (from.riExclusive ? skaSmaller : skaSmallerEqual)
                                     : (from.riExclusive ? skaGreater : skaGreaterEqual);
    Search(aHeader, from.riKey, 0, aPath, a, nullptr);
    aHeader.SetCompareDate(0, 0);
  } else {
    if (aBackward)
      aPath->SetToEof();
    else
      aPath->SetToBof();
    Step(aHeader, aPath, nullptr, !aBackward);
  }
  if (!aPath->IsOnKey()) return false;
  return InRangeEnd(aPath->Key, to, aBackward);
}

namespace {

// The transaction locked for a walk over the tree and unlocked on every way out (none: nothing).
class TTransactionHold {
public:
  explicit TTransactionHold(TnxBaseTransaction* Trans) : FTrans(Trans) {
    if (FTrans) FTrans->Lock();
  }
  ~TTransactionHold() {
    if (FTrans) FTrans->Unlock();
  }
  TTransactionHold(const TTransactionHold&) = delete;
  TTransactionHold& operator=(const TTransactionHold&) = delete;

private:
  TnxBaseTransaction* FTrans;
};

}  // namespace

void TnxStaticKeyBstarTreeIndexEngine::DoIterate(TnxBaseTransaction* aTrans, TnxBaseIndexPath* aPath,
                                                 TnxBaseFilterEngine* aKeyFilter, TnxBaseFilterEngine* aFilter,
                                                 const TnxRangeInfo& aRangeStart, const TnxRangeInfo& aRangeEnd,
                                                 void* aCookie, const TnxRecordIterator& aRecordIterator,
                                                 const TnxKeyIterator& aKeyIterator, std::uint8_t* aRecordBuffer,
                                                 bool aBackward) {
  CheckRecordEngine(aBackward ? "IterateBackward" : "Iterate");
  if (aKeyFilter) aKeyFilter->kfCheckTimeOut = nullptr;
  const TTransactionHold hold(aTrans);
  std::unique_ptr<TnxBaseIndexHeaderAccess> ha = CreateHeaderAccess(aTrans, false, false);
  const TnxRangeInfo& to = aBackward ? aRangeStart : aRangeEnd;
  TnxBufferManager* cache = bieIndexFile->BufferManager();
  bool first = false;
  {
    // The header blocks and the descent to the first entry: one hold of the cache's lock.
    TnxBufferManagerRun run(cache);
    first = RangeFirst(*ha, aPath, aRangeStart, aRangeEnd, aBackward);
  }
  if (!first) {
    aPath->SetToEof();
    return;
  }
  std::vector<std::uint8_t> own;
  std::uint8_t* rec = aRecordBuffer;
  if (!rec && aRecordIterator) {
    own.resize(ieRecordEngine->RecordLength());
    rec = own.data();
  }
  // Where none of the caller's code runs between a step and the read of the record it reaches (no
  // key iterator, no active key filter) and the records are static ones in the same cache, which
  // read one block and nothing else, the step and the read take one hold of the cache's lock.
  const bool readAhead = aRecordIterator && !aKeyIterator && typeid(*ieRecordEngine) == typeid(TnxStaticRecordEngine) &&
                         ieRecordEngine->DataFile()->BufferManager() == cache;
  bool haveRecord = false;  // rec holds the record of the path's entry, read with the step
  for (;;) {
    bool stop = false;
    bool passes = !aKeyFilter || !aKeyFilter->Active() || aKeyFilter->MatchesBuffer(aPath->Key);
    if (passes) {
      TnxKeyIteratorResult kr = kirContinue;
      if (aKeyIterator) kr = aKeyIterator(aCookie, aPath->RefNr, aPath->Key);
      if (kr == kirStop) return;  // the path stays on the entry the walk stopped at
      if (kr == kirContinue && aRecordIterator) {
        if (!haveRecord) ieRecordEngine->ReadRecord(aTrans, aPath->RefNr, rec);
        if ((!aFilter || !aFilter->Active() || aFilter->MatchesBuffer(rec)) &&
            aRecordIterator(aCookie, aPath->RefNr, rec) == rirStop)
          stop = true;
      }
    }
    if (stop) return;
    haveRecord = false;
    const bool withRecord = readAhead && (!aKeyFilter || !aKeyFilter->Active());
    std::optional<TnxBufferManagerRun> run;
    if (withRecord) run.emplace(cache);
    if (!Step(*ha, aPath, nullptr, !aBackward)) break;
    if (!InRangeEnd(aPath->Key, to, aBackward)) break;
    if (withRecord) {
      ieRecordEngine->ReadRecord(aTrans, aPath->RefNr, rec);
      haveRecord = true;
    }
  }
  aPath->SetToEof();
}

void TnxStaticKeyBstarTreeIndexEngine::Iterate(TnxBaseTransaction* aTrans, TnxBaseIndexPath* aPath,
                                               TnxBaseFilterEngine* aKeyFilter, TnxBaseFilterEngine* aFilter,
                                               const TnxRangeInfo& aRangeStart, const TnxRangeInfo& aRangeEnd,
                                               void* aCookie, const TnxRecordIterator& aRecordIterator,
                                               const TnxKeyIterator& aKeyIterator, std::uint8_t* aRecordBuffer) {
  DoIterate(aTrans, aPath, aKeyFilter, aFilter, aRangeStart, aRangeEnd, aCookie, aRecordIterator, aKeyIterator,
            aRecordBuffer, false);
}

void TnxStaticKeyBstarTreeIndexEngine::IterateBackward(TnxBaseTransaction* aTrans, TnxBaseIndexPath* aPath,
                                                       TnxBaseFilterEngine* aKeyFilter, TnxBaseFilterEngine* aFilter,
                                                       const TnxRangeInfo& aRangeStart, const TnxRangeInfo& aRangeEnd,
                                                       void* aCookie, const TnxRecordIterator& aRecordIterator,
                                                       const TnxKeyIterator& aKeyIterator,
                                                       std::uint8_t* aRecordBuffer) {
  DoIterate(aTrans, aPath, aKeyFilter, aFilter, aRangeStart, aRangeEnd, aCookie, aRecordIterator, aKeyIterator,
            aRecordBuffer, true);
}

bool TnxStaticKeyBstarTreeIndexEngine::CountRange(TnxBaseTransaction* aTrans, const TnxRangeInfo& aRangeStart,
                                                  const TnxRangeInfo& aRangeEnd, std::int64_t& aCount) {
  const TTransactionHold hold(aTrans);
  std::unique_ptr<TnxBaseIndexHeaderAccess> ha = CreateHeaderAccess(aTrans, false, false);
  CountRangeIn(*ha, aRangeStart, aRangeEnd, aCount);
  return true;
}

void TnxStaticKeyBstarTreeIndexEngine::CountRangeIn(TnxBaseIndexHeaderAccess& aHeader, const TnxRangeInfo& aRangeStart,
                                                    const TnxRangeInfo& aRangeEnd, std::int64_t& aCount) {
  aCount = 0;
  TLeaf leaf;
  std::uint32_t slot = 0;
  // An equality (both ends the same key, compared alike, both included), as a join looks up each
  // outer row's key: the descent's own comparison says whether the first entry equals the key, and
  // the end of the equal entries is a search for the first greater one, both on the search's
  // comparison of integer fields by their values instead of the key engine's field by field.
  const bool equality = aRangeStart.riValid && aRangeEnd.riValid && !aRangeStart.riExclusive &&
                        !aRangeEnd.riExclusive && aRangeStart.riFieldCount == aRangeEnd.riFieldCount &&
                        aRangeStart.riPartitial == aRangeEnd.riPartitial &&
                        (aRangeStart.riKey == aRangeEnd.riKey ||
                         std::memcmp(aRangeStart.riKey, aRangeEnd.riKey, bieKeyEngine->KeyLength()) == 0);
  {
    // The header blocks and the descent to the range's first entry: one hold of the cache's lock.
    TnxBufferManagerRun run(bieIndexFile->BufferManager());
    if (aHeader.IndexRoot() == nxNoBlock) return;
    if (aRangeStart.riValid) {
      // As RangeFirst's search: the first entry not below the start (above it when it is excluded).
      aHeader.SetCompareDate(aRangeStart.riFieldCount, aRangeStart.riPartitial);
      const TSearch s = MakeSearch(aRangeStart.riKey, 0, aHeader.FieldCount(), aHeader.PartialLen(), aRangeStart.riExclusive);
      aHeader.SetCompareDate(0, 0);
      bool equal = false;
      // A range next to the keys added last (the next order of an object counted before its row
      // goes in) starts on the leaf of a hint, where it lies strictly inside that leaf.
      if (SearchOnHintLeaf(aHeader, s, leaf.Number, leaf.Hold, slot, equal))
        ieHintSearchCount.fetch_add(1, std::memory_order_relaxed);
      else
        leaf.Number = Descend(aHeader, s, nullptr, slot, equal, &leaf.Hold);
      if (equality) {
        // The first entry not below the key lies on this leaf and differs from it: none is equal.
        if (slot < leaf.End() && !equal) return;
        TSearch upper = s;
        upper.Upper = true;
        if (slot < leaf.End()) {
          // The entry at the slot equals the key: the first greater one lies after it, mostly
          // a few slots on.
          const std::uint32_t beyond = SearchLeafUpperFrom(upper, leaf.Hold.Block, slot + 1);
          if (beyond < leaf.End()) {
            aCount = std::int64_t(beyond) - std::int64_t(slot);
            return;
          }
        }
        // The equal entries go on past this leaf (or start on the next one): counted as any range.
      }
    } else {
      leaf.Number = EdgeLeaf(aHeader, false);
      leaf.Hold.Block = ReadNode(aHeader, leaf.Number, false, leaf.Hold.Method);
      if (leaf.Count() == 0) RaiseNotIndexBlock(leaf.Number, "an empty leaf");
      slot = leaf.First();
    }
  }
  std::int64_t n = 0;
  std::uint32_t limit = 0, steps = 0;
  for (;;) {
    const PnxBlock b = leaf.Hold.Block;
    const std::uint32_t end = leaf.End();
    slot = std::max(slot, leaf.First());
    auto inside = [&](std::uint32_t aSlot) { return InRangeEnd(b + ieLeafNodeKeyOffset[aSlot], aRangeEnd, false); };
    if (slot < end) {
      if (!inside(slot)) break;
      if (!inside(end - 1)) {
        // The entries ascend: the first one beyond the end lies in (slot, end - 1].
        std::uint32_t lo = slot + 1, hi = end - 1;
        while (lo < hi) {
          const std::uint32_t mid = (lo + hi) / 2;
          if (inside(mid))
            lo = mid + 1;
          else
            hi = mid;
        }
        n += lo - slot;
        break;
      }
      n += end - slot;
    }
    // On along the chain, checked as a step checks it.
    const TnxBlockNumber from = leaf.Number, to = leaf.Next();
    if (to == nxNoBlock) break;
    if (steps == 0) limit = bieIndexFile->UsedBlocksFor(aHeader.Transaction());
    if (++steps > limit) RaiseNotIndexBlock(to, "the leaf chain does not end");
    nxCheckThreadTimeout();
    std::vector<std::uint8_t> edgeKey;
    std::int64_t edgeRef = 0;
    if (leaf.Count() > 0) {
      const std::uint32_t edge = end - 1;
      edgeKey.assign(b + ieLeafNodeKeyOffset[edge], b + ieLeafNodeKeyOffset[edge] + ieDescKeyLength);
      edgeRef = LeafRefNr(b, edge);
    }
    leaf.Hold.Release();
    leaf.Number = to;
    leaf.Hold.Block = ReadNode(aHeader, to, false, leaf.Hold.Method);
    if (leaf.Hold.Block[nxinNodeKind] != nxnkLeaf || leaf.Prev() != from || leaf.Count() == 0)
      RaiseNotIndexBlock(to, "the leaf chain is broken");
    slot = leaf.First();
    if (!edgeKey.empty()) {
      TSearch s = MakeSearch(edgeKey.data(), edgeRef, 0, 0, false);
      s.Exact = ieAddKeyRefsToKeys;
      if (CompareLeaf(s, leaf.Hold.Block, slot) >= 0) RaiseNotIndexBlock(to, "the leaf chain is out of order");
    }
  }
  aCount = n;
}

bool TnxStaticKeyBstarTreeIndexEngine::CountKeys(TnxBaseTransaction* aTrans, const std::uint8_t* aKeys,
                                                 std::size_t aStride, std::size_t aCount, std::int32_t aFieldCount,
                                                 std::int64_t* aCounts) {
  if (aCount == 0) return true;
  if (!aKeys || !aCounts || aFieldCount < 0) return false;
  const TTransactionHold hold(aTrans);
  std::unique_ptr<TnxBaseIndexHeaderAccess> ha = CreateHeaderAccess(aTrans, false, false);
  // Keys whose equal entries may go on past the leaf they start on (or start on the next one): each
  // counted afterwards as any equality range, with a walk along the chain that holds the cache's
  // lock per leaf only.
  std::vector<std::size_t> walked;
  {
    TLeaf leaf;  // the leaf of the last look-up, held while the next keys may lie in it
    // A run of keys holds the cache's lock; other threads wait at most for one run of them.
    constexpr std::size_t kKeysPerRun = 256;
    for (std::size_t from = 0; from < aCount; from += kKeysPerRun) {
      if (from > 0) nxCheckThreadTimeout();
      TnxBufferManagerRun run(bieIndexFile->BufferManager());
      if (ha->IndexRoot() == nxNoBlock) {
        std::fill(aCounts, aCounts + aCount, 0);
        return true;
      }
      for (std::size_t i = from, stop = std::min(aCount, from + kKeysPerRun); i < stop; ++i) {
        aCounts[i] = 0;
        ha->SetCompareDate(aFieldCount, 0);
        const TSearch s = MakeSearch(aKeys + i * aStride, 0, ha->FieldCount(), ha->PartialLen(), false);
        ha->SetCompareDate(0, 0);
        std::uint32_t slot = 0;
        bool equal = false, found = false;
        if (leaf.Hold.Block) {
          // Inside the held leaf after its first entry, the first entry not below the key is the
          // index's: every entry before it, on this leaf and the ones before, is smaller.
          slot = SearchNode(s, leaf.Hold.Block, equal);
          found = slot > leaf.First() && slot < leaf.End();
        }
        if (!found) {
          leaf.Number = Descend(*ha, s, nullptr, slot, equal, &leaf.Hold);
          if (slot >= leaf.End()) {
            walked.push_back(i);
            continue;
          }
        }
        if (!equal) continue;
        TSearch upper = s;
        upper.Upper = true;
        const std::uint32_t beyond = SearchLeafUpperFrom(upper, leaf.Hold.Block, slot + 1);
        if (beyond < leaf.End())
          aCounts[i] = std::int64_t(beyond) - std::int64_t(slot);
        else
          walked.push_back(i);
      }
    }
  }
  for (std::size_t i : walked) {
    TnxRangeInfo range;
    range.riKey = aKeys + i * aStride;
    range.riFieldCount = aFieldCount;
    range.riValid = true;
    CountRangeIn(*ha, range, range, aCounts[i]);
  }
  return true;
}

TnxErrorCode TnxStaticKeyBstarTreeIndexEngine::RecNoGet(TnxBaseTransaction* aTrans, TnxBaseIndexPath* aPath,
                                                        bool aBackward, std::uint32_t& aRecNo,
                                                        TnxBaseFilterEngine* aKeyFilter, TnxBaseFilterEngine* aFilter,
                                                        const TnxRangeInfo& aRangeStart,
                                                        const TnxRangeInfo& aRangeEnd) {
  aRecNo = 0;
  if (aFilter && aFilter->Active() && !ieRecordEngine)
    throw EnxStaticKeyBstarTreeIndexEngineException(DBIERR_NOTSUPPORTED,
                                                    std::string("%s requires a RecordEngine if a filter is active"),
                                                    TVarRecs{std::string("RecNoGet")});
  std::unique_ptr<TnxBaseIndexHeaderAccess> ha = CreateHeaderAccess(aTrans, false, false);
  Revalidate(*ha, aPath);
  if (aPath->CheckCurrentState() != 0 || !aPath->KeyValid) return DBIERR_NOCURRREC;
  // Before the range's start, or beyond its end.
  if (!InRangeEnd(aPath->Key, aRangeEnd, false)) return DBIERR_EOF;
  if (aRangeStart.riValid) {
    int c = bieKeyEngine->CompareKey(aPath->Key, aRangeStart.riKey, aRangeStart.riFieldCount, aRangeStart.riPartitial);
    if (aRangeStart.riExclusive ? c <= 0 : c < 0) return DBIERR_BOF;
  }
  auto* target = AsTreePath(aPath);
  std::unique_ptr<TnxBaseIndexPath> walk = CreateIndexPath();
  if (!RangeFirst(*ha, walk.get(), aRangeStart, aRangeEnd, aBackward)) return DBIERR_NOCURRREC;
  auto* w = static_cast<TnxStaticKeyBstarTreeIndexPath*>(walk.get());
  std::uint32_t n = 0;
  for (;;) {
    bool passes = (!aKeyFilter || !aKeyFilter->Active() || aKeyFilter->MatchesBuffer(walk->Key)) &&
                  PassesRecordFilter(aTrans, aFilter, walk->RefNr);
    if (passes) ++n;
    if (target && w->bpipPage == target->bpipPage && w->bpipItem == target->bpipItem) break;
    if (!target && walk->RefNr == aPath->RefNr && bieKeyEngine->CompareKey(walk->Key, aPath->Key) == 0) break;
    if (!Step(*ha, walk.get(), nullptr, !aBackward)) return DBIERR_NOCURRREC;
  }
  aRecNo = n;
  return 0;
}

TnxErrorCode TnxStaticKeyBstarTreeIndexEngine::RecNoSet(TnxBaseTransaction* aTrans, std::uint32_t aRecNo,
                                                        bool aBackward, TnxBaseFilterEngine* aKeyFilter,
                                                        TnxBaseFilterEngine* aFilter, const TnxRangeInfo& aRangeStart,
                                                        const TnxRangeInfo& aRangeEnd, TnxBaseIndexPath* aPath) {
  if (aRecNo == 0) {
    aPath->SetToBof();
    return DBIERR_BOF;
  }
  if (aFilter && aFilter->Active() && !ieRecordEngine)
    throw EnxStaticKeyBstarTreeIndexEngineException(DBIERR_NOTSUPPORTED,
                                                    std::string("%s requires a RecordEngine if a filter is active"),
                                                    TVarRecs{std::string("RecNoSet")});
  try {
    std::unique_ptr<TnxBaseIndexHeaderAccess> ha = CreateHeaderAccess(aTrans, false, false);
    if (!RangeFirst(*ha, aPath, aRangeStart, aRangeEnd, aBackward)) {
      aPath->SetToEof();
      return DBIERR_EOF;
    }
    const TnxRangeInfo& to = aBackward ? aRangeStart : aRangeEnd;
    std::uint32_t n = 0;
    for (;;) {
      bool passes = (!aKeyFilter || !aKeyFilter->Active() || aKeyFilter->MatchesBuffer(aPath->Key)) &&
                    PassesRecordFilter(aTrans, aFilter, aPath->RefNr);
      if (passes && ++n == aRecNo) return aPath->CheckCurrentState();
      if (!Step(*ha, aPath, nullptr, !aBackward) || !InRangeEnd(aPath->Key, to, aBackward)) {
        aPath->SetToEof();
        return DBIERR_EOF;
      }
    }
  } catch (...) {
    aPath->SetToBof();
    throw;
  }
}

void TnxStaticKeyBstarTreeIndexEngine::EstimateRecordCount(TnxBaseTransaction* aTrans, const TnxRangeInfo& aRangeStart,
                                                           const TnxRangeInfo& aRangeEnd, std::uint32_t& aCount,
                                                           bool aBackward) {
  if (aBackward) {
    EstimateRecordCount(aTrans, aRangeEnd, aRangeStart, aCount, false);
    return;
  }
  aCount = 0;
  std::unique_ptr<TnxBaseIndexHeaderAccess> ha = CreateHeaderAccess(aTrans, false, false);
  std::unique_ptr<TnxBaseIndexPath> p1 = CreateIndexPath(), p2 = CreateIndexPath();
  if (!RangeFirst(*ha, p1.get(), aRangeStart, aRangeEnd, false)) return;
  if (!RangeFirst(*ha, p2.get(), aRangeStart, aRangeEnd, true)) return;
  auto* a = static_cast<TnxStaticKeyBstarTreeIndexPath*>(p1.get());
  auto* b = static_cast<TnxStaticKeyBstarTreeIndexPath*>(p2.get());
  if (a->bpipPage == b->bpipPage) {
    aCount = b->bpipItem >= a->bpipItem ? std::uint32_t(b->bpipItem - a->bpipItem + 1) : 0;
    return;
  }
  int c = bieKeyEngine->CompareKey(a->Key, b->Key);
  if (c > 0 || (c == 0 && a->RefNr > b->RefNr)) return;
  // Estimated from one descent per end: how many entries lie between the two ends at each level,
  // weighted by the entries a subtree of that level holds on average.
  struct TStep {
    TnxBlockNumber Block;
    std::uint32_t First, Count, Slot;
  };
  auto descend = [&](TnxBaseIndexPath* aPath) {
    std::vector<TStep> steps;
    TSearch s = MakeSearch(aPath->Key, aPath->RefNr, 0, 0, false);
    TnxBlockNumber n = ha->IndexRoot();
    for (std::uint32_t depth = 0;; ++depth) {
      if (depth >= nxMaxTreeLevels) RaiseNotIndexBlock(n, "the tree is deeper than it can be");
      TnxBlockHold h;
      h.Block = ReadNode(*ha, n, false, h.Method);
      bool eq = false;
      std::uint32_t slot = SearchNode(s, h.Block, eq);
      bool leaf = h.Block[nxinNodeKind] == nxnkLeaf;
      steps.push_back({n, leaf ? nxGetWord(h.Block + nxinFirstSlot) : 0u, nxGetWord(h.Block + nxinSlotCount), slot});
      if (leaf) return steps;
      n = nxGetCardinal(h.Block + ieTreePointerOffset[slot]);
    }
  };
  std::vector<TStep> s1 = descend(p1.get()), s2 = descend(p2.get());
  if (s1.size() != s2.size()) RaiseNotIndexBlock(ha->IndexRoot(), "leaves at different depths");
  const double n = ha->IndexKeyCount(), pages = ha->IndexPageCount();
  const double ml = ieMaxLeafNodeKeyCount, mi = ieMaxInternalNodeKeyCount;
  const std::size_t d = s1.size() - 1;
  const double rootChildren = double(s1[0].Count) + 1;
  double fill;
  if (d == 0) {
    fill = n / ml;
  } else if (d == 1) {
    fill = n / ((pages - 1) * ml);
  } else if (d == 2) {
    fill = n / (ml * (pages - rootChildren - 1));
  } else {
    double cf = 0.5, f = 0, l = 0;
    for (int round = 0; round < 1000; ++round) {
      double e = rootChildren + 1;
      f = rootChildren + 1;
      for (std::size_t k = 0; k < d - 2; ++k) {
        f = cf * (mi + 1) * f;
        e += f;
      }
      l = std::pow(std::max(pages - e, 1.0) / rootChildren, 1.0 / double(d - 1)) / (mi + 1);
      if (std::fabs(cf - l) < 0.0001) break;
      cf = l;
    }
    fill = n / (l * f * ml * (mi + 1));
  }
  if (!(fill > 0) || !std::isfinite(fill)) fill = 1;
  double inside = 2, outside = 0, w = 1;
  for (std::size_t lv = d + 1; lv-- > 0;) {
    const TStep& x = s1[lv];
    const TStep& y = s2[lv];
    const double e = lv == d ? 0 : 1;
    if (x.Block == y.Block)
      inside += w * (double(y.Slot) - double(x.Slot));
    else
      inside += w * (double(x.First) + x.Count - x.Slot) + w * (double(y.Slot) - y.First + e);
    outside += w * (double(x.Slot) - x.First + e) + w * (double(y.First) + y.Count - y.Slot);
    w = lv == d ? fill * ml : w * fill * mi;
  }
  double est = inside + outside > 0 ? std::trunc(inside * n / (inside + outside)) : 0;
  aCount = static_cast<std::uint32_t>(std::clamp(est, 0.0, n));
}

}  // namespace korvi
