#include "engine/storage/nxseBTreeBulkBuilder.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <typeinfo>

#include "engine/base/nxsdDictionaryTypes.h"
#include "engine/base/nxsdKeyEngine.h"
#include "engine/storage/nxsrBufferManager.h"

namespace korvi {

namespace {

constexpr std::uint32_t kScratchBytes = 4194304;
// Runs merged at once in the last pass; more runs are first merged two at a time.
constexpr std::size_t kMergeFanIn = 8;

// The kinds of first key field an order prefix is made for.
enum TBulkPrefixKind : std::int32_t { bpkNone = 0, bpkUnsigned = 1, bpkSigned = 2, bpkNullText = 3, bpkShortText = 4 };

// The text comparison's case folding (ASCII letters only), as the key field engine folds.
inline std::uint8_t BulkFoldAscii(std::uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 32) : c; }

}  // namespace

namespace {

bool BulkByRefNr(const TnxBulkSortItem& x, const TnxBulkSortItem& y) { return x.RefNr < y.RefNr; }

// A stable least-significant-digit radix sort of aItems by Prefix.High, 11 bits a pass; aSpare
// holds as many items. Answers the array that holds the result.
TnxBulkSortItem* BulkRadixByPrefix(TnxBulkSortItem* aItems, TnxBulkSortItem* aSpare, std::size_t n) {
  constexpr int kBits = 11;
  constexpr std::size_t kBuckets = std::size_t(1) << kBits;
  std::vector<std::size_t> count(kBuckets);
  for (int shift = 0; shift < 64; shift += kBits) {
    std::fill(count.begin(), count.end(), 0);
    for (std::size_t i = 0; i < n; ++i) ++count[(aItems[i].Prefix.High >> shift) & (kBuckets - 1)];
    if (count[(aItems[0].Prefix.High >> shift) & (kBuckets - 1)] == n) continue;
    std::size_t at = 0;
    for (std::size_t& c : count) {
      const std::size_t here = c;
      c = at;
      at += here;
    }
    for (std::size_t i = 0; i < n; ++i) aSpare[count[(aItems[i].Prefix.High >> shift) & (kBuckets - 1)]++] = aItems[i];
    std::swap(aItems, aSpare);
  }
  return aItems;
}

}  // namespace

// ---- Key containers -------------------------------------------------------------------------------------

TnxKeyContainer::TnxKeyContainer(TnxStaticKeyBstarTreeIndexBulkBuilder* aBulkIndexer) : kcBulkIndexer(aBulkIndexer) {
  // Its pages are made present as it fills (MakeRoom): a pack or an index of 100 000 keys
  // fills little more than a third of it, and making all of it present took 1.2-1.6 ms here.
  kcScratchHandle = kcBulkIndexer->BufferManager()->CreateScratchBlock(nxbs4M, false);
  Lock();
}

TnxKeyContainer::~TnxKeyContainer() {
  try {
    Unlock();
    if (kcScratchHandle.sbhScratchBlock) kcBulkIndexer->BufferManager()->FreeScratchBlock(kcScratchHandle);
  } catch (...) {
  }
}

void TnxKeyContainer::Lock() {
  if (!kcScratchPointer) kcScratchPointer = kcBulkIndexer->BufferManager()->LockScratchBlock(kcScratchHandle);
  kcCurrentPointer = kcScratchPointer + std::size_t(kcKeyCount) * kcBulkIndexer->EntrySize();
  // The memory may be other memory than before the unlock (back from temporary storage): its
  // pages ahead are not known to be present.
  kcRoom = kcKeyCount;
}

void TnxKeyContainer::MakeRoom() {
  // Steps that double with the part filled, from 256 KiB: few calls, little made present unused.
  const std::size_t size = std::size_t(kcBulkIndexer->EntrySize());
  const std::size_t filled = std::size_t(kcKeyCount) * size;
  const std::size_t step = std::max<std::size_t>(std::size_t(256) << 10, filled);
  const std::size_t end = std::min<std::size_t>(kScratchBytes, filled + step);
  nxMakeBlockMemoryPresent(kcScratchPointer + filled, end - filled);
  kcRoom = std::min<std::int32_t>(kcBulkIndexer->KeysPerContainer(), std::int32_t(end / size));
}

void TnxKeyContainer::Unlock() {
  if (kcScratchPointer) kcBulkIndexer->BufferManager()->UnlockScratchBlock(kcScratchHandle, kcScratchPointer);
  kcScratchPointer = nullptr;
  kcCurrentPointer = nullptr;
  kcRoom = 0;
}

bool TnxKeyContainer::Full() const { return kcKeyCount >= kcBulkIndexer->KeysPerContainer(); }

std::uint8_t* TnxKeyContainer::kcGetKey(std::int32_t aIndex) const {
  return kcScratchPointer + std::size_t(aIndex) * kcBulkIndexer->EntrySize();
}

std::int64_t TnxKeyContainer::kcGetRefNr(std::int32_t aIndex) const {
  return nxGetInt64(kcGetKey(aIndex) + kcBulkIndexer->EntrySize() - 8);
}

TnxErrorCode TnxKeyContainer::InsertKey(std::int64_t aRefNr, const std::uint8_t* aRecord) {
  const std::int32_t size = kcBulkIndexer->EntrySize();
  TnxBaseKeyEngine* k = kcBulkIndexer->IndexEngine()->KeyEngine();
  std::uint8_t* e = kcCurrentPointer;
  TnxErrorCode c = k->BuildKey(aRecord, e, false, aRefNr);
  if (c != 0) return c;
  std::memset(e + k->KeyLength(), 0, size - 8 - k->KeyLength());
  nxPutInt64(e + size - 8, aRefNr);
  kcCurrentPointer += size;
  ++kcKeyCount;
  return 0;
}

void TnxKeyContainer::InsertMergedKey(const std::uint8_t* aEntry) {
  const std::int32_t size = kcBulkIndexer->EntrySize();
  std::memcpy(kcCurrentPointer, aEntry, size);
  kcCurrentPointer += size;
  ++kcKeyCount;
}

void TnxKeyContainer::Sort() {
  // The order prefixes first, so that most comparisons are integer comparisons over a small
  // array instead of two key engine calls over the 4 MiB block.
  const std::size_t size = kcBulkIndexer->EntrySize();
  TnxStaticKeyBstarTreeIndexBulkBuilder& b = *kcBulkIndexer;
  TnxBaseKeyEngine* k = b.IndexEngine()->KeyEngine();
  const bool exact = b.PrefixExact();
  const std::size_t n = static_cast<std::size_t>(kcKeyCount);
  bool equalPrefixes = false;
  if (!b.IndexEngine()->KeysAreRefs() && InTreeOrder(equalPrefixes)) {
    // Already in the tree's order (a pack or rebuild of a table whose records follow this key):
    // left as it is, with the same check of equal neighbours as after a sort (where there are any).
    if (!equalPrefixes) return;
    TnxBulkOrderPrefix prev = b.OrderPrefix(kcGetKey(0));
    for (std::size_t i = 1; i < n; ++i) {
      const TnxBulkOrderPrefix p = b.OrderPrefix(kcGetKey(std::int32_t(i)));
      if (prev.High == p.High && prev.Low == p.Low)
        b.CompareEntries(kcGetKey(std::int32_t(i - 1)), kcGetKey(std::int32_t(i)));
      prev = p;
    }
    return;
  }
  if (b.IndexEngine()->KeysAreRefs()) {
    // A table's records come in their numbers' order: numbers that strictly rise are the
    // index's order and hold no equal pair, so the entries stay as they are without the sort's
    // scratch (the items and a copy of the keys, mapped and made present for every build).
    std::size_t i = 1;
    while (i < n && kcGetRefNr(std::int32_t(i - 1)) < kcGetRefNr(std::int32_t(i))) ++i;
    if (i >= n) return;
  }
  b.SortScratch(n);
  TnxBulkSortItem* items = b.bsibbSortItems;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* e = kcScratchPointer + i * size;
    items[i] = {b.OrderPrefix(e), nxGetInt64(e + size - 8), std::uint32_t(i)};
  }
  if (b.IndexEngine()->KeysAreRefs()) {
    // The key is the reference number (its engine orders the numbers as signed ones): the
    // numbers alone order the entries, and two entries are equal only with equal numbers. A
    // table's records come in their numbers' order, so that a pack's or rebuild's container is
    // mostly in order already and then stays as it is.
    const bool inOrder = std::is_sorted(items, items + n, BulkByRefNr);
    if (!inOrder) std::sort(items, items + n, BulkByRefNr);
    for (std::size_t i = 1; i < n; ++i)
      if (items[i - 1].RefNr == items[i].RefNr)
        b.CompareEntries(kcGetKey(std::int32_t(items[i - 1].Index)), kcGetKey(std::int32_t(items[i].Index)));
    if (inOrder) return;
  } else if (exact && n >= 4096) {
    // Equal prefixes are equal keys: a stable radix sort by the prefix (passes whose digit is
    // the same in every entry left out), then each run of equal keys in reference order.
    items = BulkRadixByPrefix(items, b.bsibbSortSpare, n);
    for (std::size_t i = 0; i < n;) {
      std::size_t j = i + 1;
      while (j < n && items[j].Prefix.High == items[i].Prefix.High) ++j;
      if (j - i > 1 && !std::is_sorted(items + i, items + j, BulkByRefNr))
        std::sort(items + i, items + j, BulkByRefNr);
      i = j;
    }
  } else {
    std::sort(items, items + n, [&](const TnxBulkSortItem& x, const TnxBulkSortItem& y) {
      if (x.Prefix.High != y.Prefix.High) return x.Prefix.High < y.Prefix.High;
      if (x.Prefix.Low != y.Prefix.Low) return x.Prefix.Low < y.Prefix.Low;
      if (!exact) {
        int c = k->CompareKey(kcGetKey(std::int32_t(x.Index)), kcGetKey(std::int32_t(y.Index)), 0, 0);
        if (c != 0) return c < 0;
      }
      return x.RefNr < y.RefNr;
    });
  }
  // Neighbours in order show every pair of equal keys the index does not allow; neighbours
  // whose prefixes differ cannot be equal.
  if (!b.IndexEngine()->KeysAreRefs()) {
    for (std::size_t i = 1; i < n; ++i)
      if (items[i - 1].Prefix.High == items[i].Prefix.High && items[i - 1].Prefix.Low == items[i].Prefix.Low)
        b.CompareEntries(kcGetKey(std::int32_t(items[i - 1].Index)), kcGetKey(std::int32_t(items[i].Index)));
  }
  // The entries in their order into the copy, and back: two sequential passes over the block.
  std::uint8_t* copy = b.bsibbSortCopy;
  for (std::size_t i = 0; i < n; ++i) std::memcpy(copy + i * size, kcGetKey(std::int32_t(items[i].Index)), size);
  std::memcpy(kcScratchPointer, copy, n * size);
}

// Whether each entry follows the one before in the order the sort would give them: by their
// order prefixes, the key engine where those are equal (and do not decide alone), then by
// reference number. Equal keys of one record, or any doubt, answer false and leave the entries
// to the sort, which finds what is wrong with them. Stops at the first entry out of order, so
// that entries in no order cost little more than their sort. aEqualPrefixes tells whether two
// neighbours have equal order prefixes, the only ones the check of equal keys looks at.
bool TnxKeyContainer::InTreeOrder(bool& aEqualPrefixes) const {
  TnxStaticKeyBstarTreeIndexBulkBuilder& b = *kcBulkIndexer;
  TnxBaseKeyEngine* k = b.IndexEngine()->KeyEngine();
  const bool exact = b.PrefixExact();
  const std::size_t n = static_cast<std::size_t>(kcKeyCount);
  const std::uint8_t* prevEntry = kcGetKey(0);
  TnxBulkOrderPrefix prev = b.OrderPrefix(prevEntry);
  std::int64_t prevRef = kcGetRefNr(0);
  for (std::size_t i = 1; i < n; ++i) {
    const std::uint8_t* e = kcGetKey(std::int32_t(i));
    const TnxBulkOrderPrefix p = b.OrderPrefix(e);
    const std::int64_t ref = kcGetRefNr(std::int32_t(i));
    if (p.High != prev.High || p.Low != prev.Low) {
      if (p.High < prev.High || (p.High == prev.High && p.Low < prev.Low)) return false;
    } else {
      aEqualPrefixes = true;
      const int c = exact ? 0 : k->CompareKey(prevEntry, e, 0, 0);
      if (c > 0 || (c == 0 && ref <= prevRef)) return false;
    }
    prevEntry = e;
    prev = p;
    prevRef = ref;
  }
  return true;
}

void TnxKeyContainer::Complete() {
  if (kcKeyCount == 0) return;
  Lock();
  const std::size_t size = kcBulkIndexer->EntrySize();
  if (KeysNeedSorting() && kcKeyCount >= 2) Sort();
  kcFirstKey.assign(kcGetKey(0), kcGetKey(0) + size);
  kcLastKey.assign(kcGetKey(kcKeyCount - 1), kcGetKey(kcKeyCount - 1) + size);
  Unlock();
}

// ---- The bulk builder ------------------------------------------------------------------------------------

TnxStaticKeyBstarTreeIndexBulkBuilder::TnxStaticKeyBstarTreeIndexBulkBuilder(
    TnxBaseTransaction* aTrans, TnxStaticKeyBstarTreeIndexEngine* aIndexEngine)
    : TnxBaseIndexBulkBuilder(aTrans, aIndexEngine),
      bsibbBufferManager(aTrans->TransBufferManager()),
      bsibbIndexEngine(aIndexEngine),
      bsibbTrans(aTrans) {
  bsibbKeyLength = static_cast<std::int32_t>((aIndexEngine->KeyEngine()->KeyLength() + 8u + 15u) & ~15u);
  // Only the plain engine of reference numbers is known to order them as signed numbers.
  bsibbKeysAreRefs = aIndexEngine->KeysAreRefs() && typeid(*aIndexEngine->KeyEngine()) == typeid(TnxRefKeyEngine);
  bsibbKeysPerContainer = static_cast<std::int32_t>(kScratchBytes / std::uint32_t(bsibbKeyLength));
  // The order prefix is made only where its order is certainly the key engine's: the plain
  // composite engines, whose first key field is an integer or a text compared byte by byte.
  TnxBaseKeyEngine* ke = aIndexEngine->KeyEngine();
  auto* ck = dynamic_cast<TnxCompKeyEngine*>(ke);
  if (ck && (typeid(*ck) == typeid(TnxCompKeyEngine) || typeid(*ck) == typeid(TnxNoNullCompKeyEngine)) &&
      ck->KeyFieldCount() > 0) {
    const TnxCompositeKeyFieldEngine* f = ck->KeyFieldEngine(0);
    std::int32_t kind = bpkNone, bytes = 0;
    if (typeid(*f) == typeid(TnxCompositeKeyFieldEngine)) {
      switch (f->FieldType()) {
        case nxtByte: kind = bpkUnsigned; bytes = 1; break;
        case nxtWord16: kind = bpkUnsigned; bytes = 2; break;
        case nxtWord32: case nxtAutoInc: case nxtRecRev: kind = bpkUnsigned; bytes = 4; break;
        case nxtInt8: kind = bpkSigned; bytes = 1; break;
        case nxtInt16: kind = bpkSigned; bytes = 2; break;
        case nxtInt32: case nxtDate: case nxtTime: kind = bpkSigned; bytes = 4; break;
        case nxtInt64: case nxtCurrency: case nxtBCD: kind = bpkSigned; bytes = 8; break;
        case nxtNullString: kind = f->UseByteOrder() ? bpkNullText : bpkNone; break;
        case nxtShortString: kind = f->UseByteOrder() ? bpkShortText : bpkNone; break;
        default: break;
      }
    }
    if (kind != bpkNone) {
      bsibbPrefixKind = kind;
      bsibbPrefixBytes = bytes;
      bsibbPrefixOffset = ck->GetKeyFieldOffset(0);
      bsibbPrefixKeyLength = f->KeyLength();
      bsibbPrefixMarksNulls = typeid(*ck) == typeid(TnxCompKeyEngine);
      bsibbPrefixNullsLast = f->InvertNull;
      bsibbPrefixAscend = f->Ascend();
      bsibbPrefixFold = f->IgnoreCase();
      bsibbPrefixExact = ck->KeyFieldCount() == 1 && (kind == bpkUnsigned || kind == bpkSigned) && bytes <= 4;
    }
  }
}

TnxBulkOrderPrefix TnxStaticKeyBstarTreeIndexBulkBuilder::OrderPrefix(const std::uint8_t* aEntry) const {
  // Nulls below or above every value; values in [2^62, 2^63), their order turned for a
  // descending field. High holds 62 bits of the value: integers up to 32 bits whole, wider ones
  // their high bits, texts their first seven bytes; Low a text's next eight bytes.
  constexpr std::uint64_t kValues = std::uint64_t(1) << 62;
  TnxBulkOrderPrefix r{0, 0};
  if (bsibbPrefixKind == bpkNone) return r;
  if (bsibbPrefixMarksNulls && (aEntry[0] & 1)) {
    if (bsibbPrefixNullsLast) r.High = ~std::uint64_t(0);
    return r;
  }
  const std::uint8_t* p = aEntry + bsibbPrefixOffset;
  std::uint64_t v = 0, low = 0;
  switch (bsibbPrefixKind) {
    case bpkUnsigned:
    case bpkSigned: {
      // The stored value, little-endian, one load of its width (1, 2, 4 or 8 bytes).
      const std::int32_t n = bsibbPrefixBytes;
      switch (n) {
        case 1: v = p[0]; break;
        case 2: v = nxGetWord(p); break;
        case 4: v = nxGetCardinal(p); break;
        default: v = static_cast<std::uint64_t>(nxGetInt64(p)); break;
      }
      // Signed values move by half their range, so that their order is the unsigned one.
      if (bsibbPrefixKind == bpkSigned) v ^= std::uint64_t(1) << (8 * n - 1);
      v = n == 8 ? v >> 2 : v << (62 - 8 * n);
      break;
    }
    case bpkNullText:
    case bpkShortText: {
      std::int32_t len;
      const std::int32_t max = std::max(0, bsibbPrefixKeyLength - 1);
      if (bsibbPrefixKind == bpkShortText) {
        len = std::min<std::int32_t>(p[0], max);
        ++p;
      } else {
        len = 0;
        while (len < max && len < 15 && p[len]) ++len;
      }
      // The bytes past the text count as zeros: a shorter text sorts first, as by the engine.
      auto byteAt = [&](std::int32_t i) -> std::uint64_t {
        if (i >= len) return 0;
        return bsibbPrefixFold ? BulkFoldAscii(p[i]) : p[i];
      };
      for (std::int32_t i = 0; i < 7; ++i) v = (v << 8) | byteAt(i);
      v <<= 6;
      for (std::int32_t i = 7; i < 15; ++i) low = (low << 8) | byteAt(i);
      break;
    }
    default: return r;
  }
  if (!bsibbPrefixAscend) {
    v = (kValues - 1) - v;
    low = ~low;
  }
  r.High = kValues + v;
  r.Low = low;
  return r;
}

TnxStaticKeyBstarTreeIndexBulkBuilder::~TnxStaticKeyBstarTreeIndexBulkBuilder() {
  FreeAll();
  FreeSortScratch();
}

void TnxStaticKeyBstarTreeIndexBulkBuilder::SortScratch(std::size_t aEntries) {
  if (bsibbSortCapacity >= aEntries) return;
  FreeSortScratch();
  const std::size_t items = (2 * aEntries * sizeof(TnxBulkSortItem) + 4095) & ~std::size_t(4095);
  const std::size_t bytes = items + aEntries * std::size_t(bsibbKeyLength);
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (p == MAP_FAILED) throw EnxServerException(DBIERR_NOMEMORY);
  bsibbSortItems = static_cast<TnxBulkSortItem*>(p);
  bsibbSortSpare = bsibbSortItems + aEntries;
  bsibbSortCopy = static_cast<std::uint8_t*>(p) + items;
  bsibbSortCapacity = aEntries;
  bsibbSortBytes = bytes;
}

void TnxStaticKeyBstarTreeIndexBulkBuilder::FreeSortScratch() {
  if (bsibbSortItems) ::munmap(bsibbSortItems, bsibbSortBytes);
  bsibbSortItems = nullptr;
  bsibbSortSpare = nullptr;
  bsibbSortCopy = nullptr;
  bsibbSortCapacity = 0;
  bsibbSortBytes = 0;
}

TnxKeyContainer* TnxStaticKeyBstarTreeIndexBulkBuilder::NewContainer(bool aPreSorted) {
  std::unique_ptr<TnxKeyContainer> c =
      aPreSorted ? std::make_unique<TnxPreSortedKeyContainer>(this) : std::make_unique<TnxKeyContainer>(this);
  TnxKeyContainer* p = c.release();
  if (!aPreSorted) {
    p->kcNext = bsibbCurrentContainer;
    bsibbCurrentContainer = p;
    ++bsibbContainerCount;
  }
  return p;
}

void TnxStaticKeyBstarTreeIndexBulkBuilder::Release(TnxKeyContainer* aContainer) { delete aContainer; }

void TnxStaticKeyBstarTreeIndexBulkBuilder::FreeAll() {
  std::vector<TnxKeyContainer*> all;
  for (TnxKeyContainer* c = bsibbCurrentContainer; c; c = c->kcNext) all.push_back(c);
  bsibbCurrentContainer = nullptr;
  for (TRun& r : bsibbRuns)
    for (TnxKeyContainer* c : r)
      if (std::find(all.begin(), all.end(), c) == all.end()) all.push_back(c);
  bsibbRuns.clear();
  for (TnxKeyContainer* c : all) delete c;
  bsibbTreeBuilder.reset();
}

int TnxStaticKeyBstarTreeIndexBulkBuilder::CompareEntries(const std::uint8_t* aEntry1, const std::uint8_t* aEntry2) {
  if (aEntry1 == aEntry2) return 0;
  TnxBaseKeyEngine* k = bsibbIndexEngine->KeyEngine();
  int c = k->CompareKey(aEntry1, aEntry2, 0, 0);
  if (c != 0) return c;
  std::int64_t r1 = nxGetInt64(aEntry1 + bsibbKeyLength - 8), r2 = nxGetInt64(aEntry2 + bsibbKeyLength - 8);
  bool allowed = bsibbIndexEngine->Dups() && (!bsibbIndexEngine->DupsNullOnly() || k->KeyContainsNulls(aEntry1));
  // The later record of the two is the one a key-by-key insert would have refused.
  if (!allowed || r1 == r2)
    throw EnxBaseBulkBuilder(bsibbIndexEngine->GetKeyError(bibbKeyErrorType, aEntry1, std::max(r1, r2)));
  return r1 < r2 ? -1 : 1;
}

TnxErrorCode TnxStaticKeyBstarTreeIndexBulkBuilder::InsertKey(std::int64_t aRefNr, const std::uint8_t* aRecord,
                                                              TnxBaseTransaction* aTrans) {
  try {
    if (!bsibbCurrentContainer) NewContainer(false);
    if (!bsibbCurrentContainer->HasRoom()) {
      if (bsibbCurrentContainer->Full()) {
        bsibbCurrentContainer->Complete();
        NewContainer(false);
      }
      bsibbCurrentContainer->MakeRoom();
    }
    TnxErrorCode c = bsibbCurrentContainer->InsertKey(aRefNr, aRecord);
    if (c == 1) return 0;
    if (c == 0) ++bsibbTotalKeyCount;
    return c;
  } catch (...) {
    FreeAll();
    throw;
  }
}

void TnxStaticKeyBstarTreeIndexBulkBuilder::Emit(const std::uint8_t* aEntry, TnxKeyContainer*& aOutput, TRun& aOut) {
  // The stream must rise strictly; equal neighbours are the duplicates that runs brought together.
  // Compared as CompareEntriesFast does, the last entry's prefix kept from when it went out (one
  // prefix made an entry instead of two).
  const TnxBulkOrderPrefix p = OrderPrefix(aEntry);
  if (bsibbHaveLastEmitted) {
    const TnxBulkOrderPrefix& l = bsibbLastEmittedPrefix;
    // An index of reference numbers orders its entries by the numbers (as signed ones), which
    // every entry carries at its end: a rising number is the rising order, and anything else
    // goes to the key engine for its verdict and its error.
    const int order =
        l.High != p.High ? (l.High < p.High ? -1 : 1)
        : l.Low != p.Low ? (l.Low < p.Low ? -1 : 1)
        : bsibbKeysAreRefs && nxGetInt64(bsibbLastEmitted.data() + bsibbKeyLength - 8) < nxGetInt64(aEntry + bsibbKeyLength - 8)
            ? -1
            : CompareEntries(bsibbLastEmitted.data(), aEntry);
    if (order >= 0)
      throw EnxStaticKeyBstarTreeIndexEngineException(
          DBIERR_NX_NOTINDEXBLOCK,
          std::string("Bulk build of index \"") + bsibbIndexEngine->IndexName() + "\" lost the order of its keys");
  }
  if (bsibbLastEmitted.size() != std::size_t(bsibbKeyLength)) bsibbLastEmitted.resize(std::size_t(bsibbKeyLength));
  std::memcpy(bsibbLastEmitted.data(), aEntry, std::size_t(bsibbKeyLength));
  bsibbLastEmittedPrefix = p;
  bsibbHaveLastEmitted = true;
  if (bsibbTreeBuilder) {
    bsibbTreeBuilder->InsertKey(aEntry);
    return;
  }
  if (!aOutput || !aOutput->HasRoom()) {
    if (!aOutput || aOutput->Full()) {
      if (aOutput) aOutput->Complete();
      aOutput = NewContainer(true);
      aOut.push_back(aOutput);
    }
    aOutput->MakeRoom();
  }
  aOutput->InsertMergedKey(aEntry);
}

TnxStaticKeyBstarTreeIndexBulkBuilder::TRun TnxStaticKeyBstarTreeIndexBulkBuilder::Merge(TRun& aRun1, TRun& aRun2) {
  ++bsibbMergeCount;
  TRun out;
  TnxKeyContainer* output = nullptr;
  bsibbHaveLastEmitted = false;
  // A reading position in a run; containers are freed as they are used up.
  struct TCursor {
    TRun* Run;
    std::size_t Container = 0;
    std::int32_t Pos = 0;
    bool Done() const { return Container >= Run->size(); }
    TnxKeyContainer* Current() const { return (*Run)[Container]; }
  };
  auto start = [&](TCursor& c) {
    while (!c.Done() && c.Current()->KeyCount() == 0) ++c.Container;
    if (!c.Done()) c.Current()->Lock();
  };
  auto advance = [&](TCursor& c) {
    if (++c.Pos < c.Current()->KeyCount()) return;
    TnxKeyContainer* used = c.Current();
    (*c.Run)[c.Container] = nullptr;
    Release(used);
    ++c.Container;
    c.Pos = 0;
    start(c);
  };
  TCursor a{&aRun1}, b{&aRun2};
  try {
    start(a);
    start(b);
    std::uint32_t steps = 0;
    while (!a.Done() && !b.Done()) {
      if ((++steps & 4095) == 0) nxCheckThreadTimeout();
      const std::uint8_t* ea = a.Current()->kcGetKey(a.Pos);
      const std::uint8_t* eb = b.Current()->kcGetKey(b.Pos);
      if (CompareEntriesFast(ea, eb) > 0) {
        Emit(eb, output, out);
        advance(b);
      } else {
        Emit(ea, output, out);
        advance(a);
      }
    }
    for (TCursor* c : {&a, &b})
      while (!c->Done()) {
        Emit(c->Current()->kcGetKey(c->Pos), output, out);
        advance(*c);
      }
  } catch (...) {
    // The output made so far belongs to no run yet.
    for (TnxKeyContainer* c : out) Release(c);
    throw;
  }
  aRun1.clear();
  aRun2.clear();
  if (output) output->Complete();
  return out;
}

void TnxStaticKeyBstarTreeIndexBulkBuilder::MergeIntoTree(std::vector<TRun>& aRuns) {
  ++bsibbMergeCount;
  // A reading position in a run with its entry's order prefix; containers are freed as they are
  // used up (their places in the run become nil).
  struct TCursor {
    TRun* Run;
    std::size_t Container;
    std::int32_t Pos;
    const std::uint8_t* Entry;
    TnxBulkOrderPrefix Prefix;
  };
  auto load = [&](TCursor& c) {
    while (c.Container < c.Run->size() && (*c.Run)[c.Container]->KeyCount() == 0) {
      Release((*c.Run)[c.Container]);
      (*c.Run)[c.Container] = nullptr;
      ++c.Container;
    }
    if (c.Container >= c.Run->size()) {
      c.Entry = nullptr;
      return;
    }
    TnxKeyContainer* k = (*c.Run)[c.Container];
    k->Lock();
    c.Entry = k->kcGetKey(c.Pos);
    c.Prefix = OrderPrefix(c.Entry);
  };
  auto advance = [&](TCursor& c) {
    TnxKeyContainer* k = (*c.Run)[c.Container];
    if (++c.Pos < k->KeyCount()) {
      c.Entry = k->kcGetKey(c.Pos);
      c.Prefix = OrderPrefix(c.Entry);
      return;
    }
    Release(k);
    (*c.Run)[c.Container] = nullptr;
    ++c.Container;
    c.Pos = 0;
    load(c);
  };
  auto before = [&](const TCursor& x, const TCursor& y) {
    if (x.Prefix.High != y.Prefix.High) return x.Prefix.High < y.Prefix.High;
    if (x.Prefix.Low != y.Prefix.Low) return x.Prefix.Low < y.Prefix.Low;
    return CompareEntries(x.Entry, y.Entry) < 0;
  };
  bsibbLastEmitted.resize(std::size_t(bsibbKeyLength));
  std::vector<TCursor> cursors;
  for (TRun& r : aRuns) {
    cursors.push_back(TCursor{&r, 0, 0, nullptr, {0, 0}});
    load(cursors.back());
  }
  // The output must rise strictly: the last entry is kept (its container may go) with its prefix.
  TnxBulkOrderPrefix lastPrefix{0, 0};
  bool haveLast = false;
  std::uint32_t steps = 0;
  while (true) {
    TCursor* best = nullptr;
    for (TCursor& c : cursors)
      if (c.Entry && (!best || before(c, *best))) best = &c;
    if (!best) break;
    if (haveLast) {
      int order = lastPrefix.High != best->Prefix.High ? (lastPrefix.High < best->Prefix.High ? -1 : 1)
                  : lastPrefix.Low != best->Prefix.Low ? (lastPrefix.Low < best->Prefix.Low ? -1 : 1)
                                                       : CompareEntries(bsibbLastEmitted.data(), best->Entry);
      if (order >= 0)
        throw EnxStaticKeyBstarTreeIndexEngineException(
            DBIERR_NX_NOTINDEXBLOCK,
            std::string("Bulk build of index \"") + bsibbIndexEngine->IndexName() + "\" lost the order of its keys");
    }
    std::memcpy(bsibbLastEmitted.data(), best->Entry, std::size_t(bsibbKeyLength));
    lastPrefix = best->Prefix;
    haveLast = true;
    bsibbTreeBuilder->InsertKey(best->Entry);
    advance(*best);
    if ((++steps & 4095) == 0) nxCheckThreadTimeout();
  }
}

TnxErrorCode TnxStaticKeyBstarTreeIndexBulkBuilder::Finalize(TnxBaseTransaction* aTrans) {
  if (!bsibbCurrentContainer) return 0;
  try {
    bsibbCurrentContainer->Complete();
    // Every container with entries, by first entry; the list itself gives up ownership.
    std::vector<TnxKeyContainer*> all;
    for (TnxKeyContainer* c = bsibbCurrentContainer; c; c = c->kcNext) all.push_back(c);
    bsibbCurrentContainer = nullptr;
    TnxBaseKeyEngine* k = bsibbIndexEngine->KeyEngine();
    auto less = [&](const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
      int c = k->CompareKey(a.data(), b.data(), 0, 0);
      return c != 0 ? c < 0 : nxGetInt64(a.data() + bsibbKeyLength - 8) < nxGetInt64(b.data() + bsibbKeyLength - 8);
    };
    std::vector<TnxKeyContainer*> full;
    for (TnxKeyContainer* c : all) {
      if (c->KeyCount() == 0)
        Release(c);
      else
        full.push_back(c);
    }
    std::stable_sort(full.begin(), full.end(),
                     [&](TnxKeyContainer* a, TnxKeyContainer* b) { return less(a->FirstKey(), b->FirstKey()); });
    // Runs of containers whose ranges do not overlap need no merging.
    bsibbRuns.clear();
    while (!full.empty()) {
      TRun run{full.front()};
      std::vector<TnxKeyContainer*> rest;
      for (std::size_t i = 1; i < full.size(); ++i) {
        if (less(run.back()->LastKey(), full[i]->FirstKey()))
          run.push_back(full[i]);
        else
          rest.push_back(full[i]);
      }
      bsibbRuns.push_back(std::move(run));
      full.swap(rest);
    }
    bsibbRunCount = static_cast<std::int32_t>(bsibbRuns.size());
    auto byLength = [&](const TRun& a, const TRun& b) {
      if (a.size() != b.size()) return a.size() > b.size();
      return less(a.front()->FirstKey(), b.front()->FirstKey());
    };
    std::stable_sort(bsibbRuns.begin(), bsibbRuns.end(), byLength);
    // The two shortest runs merge until few enough are left for one last pass.
    while (bsibbRuns.size() > kMergeFanIn) {
      TRun r2 = std::move(bsibbRuns.back());
      bsibbRuns.pop_back();
      TRun r1 = std::move(bsibbRuns.back());
      bsibbRuns.pop_back();
      // The merged run stays reachable for cleaning up while it is made.
      bsibbRuns.push_back(std::move(r1));
      bsibbRuns.push_back(std::move(r2));
      TRun merged = Merge(bsibbRuns[bsibbRuns.size() - 2], bsibbRuns.back());
      bsibbRuns.pop_back();
      bsibbRuns.pop_back();
      auto at = std::upper_bound(bsibbRuns.begin(), bsibbRuns.end(), merged, byLength);
      bsibbRuns.insert(at, std::move(merged));
    }
    bsibbTreeBuilder = std::make_unique<TnxTreeBuilder>(this, aTrans);
    bsibbHaveLastEmitted = false;
    if (bsibbRuns.size() == 1) {
      TnxKeyContainer* none = nullptr;
      TRun unused;
      for (TnxKeyContainer*& c : bsibbRuns[0]) {
        c->Lock();
        for (std::int32_t i = 0; i < c->KeyCount(); ++i) Emit(c->kcGetKey(i), none, unused);
        Release(c);
        c = nullptr;
      }
      bsibbRuns.clear();
    } else if (bsibbRuns.size() >= 2) {
      MergeIntoTree(bsibbRuns);
      bsibbRuns.clear();
    }
    bsibbTreeBuilder->Finalize();
    bsibbTreeBuilder.reset();
    return 0;
  } catch (...) {
    // Containers already released are nil in their runs.
    for (TRun& r : bsibbRuns) r.erase(std::remove(r.begin(), r.end(), nullptr), r.end());
    FreeAll();
    throw;
  }
}

// ---- The tree builder -------------------------------------------------------------------------------------

TnxTreeBuilder::TnxTreeBuilder(TnxStaticKeyBstarTreeIndexBulkBuilder* aBulkIndexer, TnxBaseTransaction* aTrans)
    : tbBulkIndexer(aBulkIndexer), tbIndexEngine(aBulkIndexer->IndexEngine()) {
  tbIndexHeaderAccess = tbIndexEngine->CreateHeaderAccess(aTrans, true, true);
  const std::uint32_t mi = tbIndexEngine->MaxInternalNodeKeyCount(), ml = tbIndexEngine->MaxLeafNodeKeyCount();
  std::uint32_t k = static_cast<std::uint32_t>(0.8 * mi);
  if (k > mi - 1) k = mi - 1;
  if (k <= mi / 2) k = mi / 2 + 1;
  tbInternalNodeKeyCount = static_cast<std::uint16_t>(k);
  std::uint32_t l = static_cast<std::uint32_t>(0.8 * ml);
  if (l > ml - 1) l = ml - 1;
  if (l < ml / 2) l = ml / 2 + 1;
  tbLeafNodeKeyCount = static_cast<std::uint16_t>(l);
  tbLeafNodeFirstKey = static_cast<std::uint16_t>((ml - l) / 2);
  std::uint32_t total = aBulkIndexer->TotalKeyCount();
  tbTotalLeafNodes = (total + l - 1) / l;
  tbTotalLeafKeysPerPage = tbTotalLeafNodes ? double(total) / tbTotalLeafNodes : 0;
  if (tbTotalLeafNodes > 1) {
    std::uint32_t a = tbTotalLeafNodes;
    for (;;) {
      std::uint32_t b = (a + k) / (k + 1);
      auto lv = std::make_unique<TLevel>();
      lv->PlannedNodes = b;
      lv->PlannedSeparators = a - b;
      lv->PlannedAverage = double(a - b) / b;
      tbCurrentInternal.push_back(std::move(lv));
      if (b < 2) break;
      a = b;
    }
  }
}

TnxTreeBuilder::~TnxTreeBuilder() = default;

void TnxTreeBuilder::NewLevelNode(std::size_t aLevel, TnxBlockNumber aFirstChild) {
  TLevel& lv = *tbCurrentInternal[aLevel];
  lv.Node.Release();
  lv.Node.Block = tbIndexEngine->NewNode(*tbIndexHeaderAccess, nxnkInternal, lv.Node.Method);
  lv.NodeNumber = nxGetCardinal(lv.Node.Block + nxbhThisBlock);
  nxPutCardinal(lv.Node.Block + tbIndexEngine->TreePointerOffset(0), aFirstChild);
  ++lv.Nodes;
}

void TnxTreeBuilder::AddSeparator(std::size_t aLevel, TnxBlockNumber aLeft, TnxBlockNumber aRight,
                                  const std::uint8_t* aSeparator) {
  if (aLevel >= tbCurrentInternal.size()) {
    // More levels than planned: the level takes separators up to its target.
    auto lv = std::make_unique<TLevel>();
    lv->PlannedAverage = tbInternalNodeKeyCount;
    tbCurrentInternal.push_back(std::move(lv));
  }
  TLevel& lv = *tbCurrentInternal[aLevel];
  const std::uint32_t nk = tbIndexEngine->NodeKeyLength();
  if (!lv.Node.Block) {
    NewLevelNode(aLevel, aLeft);
  } else {
    std::uint32_t count = nxGetWord(lv.Node.Block + nxinSlotCount);
    if (count >= tbInternalNodeKeyCount || lv.PlannedAverage < lv.CurrentAverage) {
      // Close the node: a new one starts with the right node, the separator goes up.
      TnxBlockNumber closed = lv.NodeNumber;
      lv.LastClosed = closed;
      std::vector<std::uint8_t> sep(aSeparator, aSeparator + nk);
      NewLevelNode(aLevel, aRight);
      lv.CurrentAverage = double(lv.Separators) / lv.Nodes;
      AddSeparator(aLevel + 1, closed, lv.NodeNumber, sep.data());
      return;
    }
  }
  std::uint32_t count = nxGetWord(lv.Node.Block + nxinSlotCount);
  std::memcpy(lv.Node.Block + tbIndexEngine->InternalKeyOffset(count), aSeparator, nk);
  nxPutCardinal(lv.Node.Block + tbIndexEngine->TreePointerOffset(count + 1), aRight);
  nxPutWord(lv.Node.Block + nxinSlotCount, static_cast<std::uint16_t>(count + 1));
  ++lv.Separators;
  lv.CurrentAverage = double(lv.Separators) / lv.Nodes;
}

void TnxTreeBuilder::InsertKey(const std::uint8_t* aEntry) {
  TnxStaticKeyBstarTreeIndexEngine& e = *tbIndexEngine;
  std::uint32_t count = tbCurrentLeaf.Block ? nxGetWord(tbCurrentLeaf.Block + nxinSlotCount) : 0;
  bool newLeaf =
      !tbCurrentLeaf.Block || count >= tbLeafNodeKeyCount || !(tbTotalLeafKeysPerPage > tbCurrentLeafKeysPerPage);
  if (newLeaf) {
    TnxBlockNumber prev = tbCurrentLeafNumber;
    std::vector<std::uint8_t> sep;
    TnxBlockHold leaf;
    leaf.Block = e.NewNode(*tbIndexHeaderAccess, nxnkLeaf, leaf.Method);
    TnxBlockNumber n = nxGetCardinal(leaf.Block + nxbhThisBlock);
    nxPutWord(leaf.Block + nxinFirstSlot, tbLeafNodeFirstKey);
    if (tbCurrentLeaf.Block) {
      std::uint32_t last = nxGetWord(tbCurrentLeaf.Block + nxinFirstSlot) + count - 1;
      const std::uint8_t* p = tbCurrentLeaf.Block + e.LeafKeyOffset(last);
      sep.assign(p, p + e.NodeKeyLength());
      nxPutCardinal(tbCurrentLeaf.Block + nxinNextLeaf, n);
      nxPutCardinal(leaf.Block + nxinPrevLeaf, prev);
    }
    tbCurrentLeaf.Release();
    tbCurrentLeaf.Block = leaf.Block;
    tbCurrentLeaf.Method = leaf.Method;
    leaf.Block = nullptr;
    leaf.Method = TnxReleaseMethod();
    tbCurrentLeafNumber = n;
    ++tbCurrentLeafNodes;
    count = 0;
    if (!sep.empty()) AddSeparator(0, prev, n, sep.data());
  }
  std::uint32_t slot = tbLeafNodeFirstKey + count;
  std::uint8_t* p = tbCurrentLeaf.Block + e.LeafKeyOffset(slot);
  std::uint32_t kl = e.KeyEngine()->KeyLength();
  std::memcpy(p, aEntry, kl);
  if (e.DescKeyLength() > kl) std::memset(p + kl, 0, e.DescKeyLength() - kl);
  if (!e.KeysAreRefs()) nxPutInt64(p + e.DescKeyLength(), nxGetInt64(aEntry + tbBulkIndexer->EntrySize() - 8));
  nxPutWord(tbCurrentLeaf.Block + nxinSlotCount, static_cast<std::uint16_t>(count + 1));
  ++tbCurrentLeafKeys;
  // The header's key count is raised once at the end for every key added (see Finalize): a
  // read and a write of the header entry for each key were a thirtieth of a pack.
  ++tbKeysAdded;
  tbCurrentLeafKeysPerPage = double(tbCurrentLeafKeys) / tbCurrentLeafNodes;
}

void TnxTreeBuilder::Finalize() {
  if (tbKeysAdded != 0) {
    tbIndexHeaderAccess->SetIndexKeyCount(tbIndexHeaderAccess->IndexKeyCount() + tbKeysAdded);
    tbKeysAdded = 0;
  }
  if (tbCurrentLeafNumber == nxNoBlock) return;
  TnxBlockNumber root = tbCurrentLeafNumber;
  for (std::size_t i = tbCurrentInternal.size(); i-- > 0;)
    if (tbCurrentInternal[i]->Node.Block) {
      root = tbCurrentInternal[i]->NodeNumber;
      break;
    }
  tbIndexHeaderAccess->SetIndexRoot(root);
  tbCurrentLeaf.Release();
  for (auto& lv : tbCurrentInternal) lv->Node.Release();
}

}  // namespace korvi
