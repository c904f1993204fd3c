#include "engine/storage/nxseSegmentedBlobEngine.h"

#include <algorithm>
#include <array>
#include <exception>
#include <cstring>

#include "engine/base/nxllMemoryStream.h"
#include "engine/base/nxsdStorageDescriptors.h"
#include "engine/storage/nxsrBufferManager.h"
#include "rtl/CodePage.h"

namespace korvi {

namespace {

std::unique_ptr<TnxBaseBlobEngine> CreateSegmented(TnxBaseBlobDescriptor* aDescriptor, TnxBlockAccess* aBlobFile,
                                                   std::uint32_t aTableVersion, TnxBaseTransaction* aTrans) {
  return std::make_unique<TnxSegmentedBlobEngine>(aDescriptor, aBlobFile, aTableVersion, aTrans);
}

std::size_t FirstEndAbove(const std::vector<TnxSegmentedBlobEngine::TEntry>& aEntries, std::uint32_t aPos) {
  auto it = std::upper_bound(aEntries.begin(), aEntries.end(), aPos,
                             [](std::uint32_t p, const TnxSegmentedBlobEngine::TEntry& e) { return p < e.End; });
  return static_cast<std::size_t>(it - aEntries.begin());
}

}  // namespace

// ---- Header handler ---------------------------------------------------------------------------------

TnxBlockNumber TnxSegmentedBlobHeapHeaderHandler::GetManagementRoot(TnxBaseFileHeaderAccess* aHeaderAccess) {
  return nxGetCardinal(aHeaderAccess->Header() + bhhhHeaderSection);
}

void TnxSegmentedBlobHeapHeaderHandler::SetManagementRoot(TnxBaseFileHeaderAccess* aHeaderAccess,
                                                          TnxBlockNumber aBlockNumber) {
  nxPutCardinal(aHeaderAccess->Header() + bhhhHeaderSection, aBlockNumber);
}

// ---- Engine ------------------------------------------------------------------------------------------

TnxSegmentedBlobEngine::TnxSegmentedBlobEngine(TnxBaseBlobDescriptor* aDescriptor, TnxBlockAccess* aBlobFile,
                                               std::uint32_t aTableVersion, TnxBaseTransaction* aTrans)
    : TnxBaseBlobEngine(aDescriptor, aBlobFile, aTableVersion) {
  auto* hbd = dynamic_cast<TnxHeapBlobDescriptor*>(aDescriptor);
  if (!hbd) throw EnxSegmentedBlobEngineException(DBIERR_INVALIDDESC, std::string("TnxHeapBlobDescriptor is required"));
  if (!hbd->HeapDescriptor())
    throw EnxSegmentedBlobEngineException(DBIERR_INVALIDDESC, std::string("A HeapDescriptor is required"));
  {
    std::unique_ptr<TnxBaseFileHeaderAccess> ha = bbeBlobFile->HeaderAccess(aTrans, aTrans != nullptr);
    if (aTrans) {
      beHeaderSection = ha->RegisterHeaderSection(hbd->HeaderSection(), 4, true, true);
      std::memset(ha->Header() + beHeaderSection, 0, 4);
    } else {
      beHeaderSection = ha->RegisterHeaderSection(hbd->HeaderSection(), 4, false, false);
    }
  }
  beHeapEngine = TnxBaseHeapEngine::CreateEngine(hbd->HeapDescriptor(), bbeBlobFile,
                                                 std::make_unique<TnxSegmentedBlobHeapHeaderHandler>(beHeaderSection));
  if (!beHeapEngine)
    throw EnxSegmentedBlobEngineException(DBIERR_INVALIDDESC, std::string("A HeapDescriptor is required"));
  beCachedHeap = dynamic_cast<TnxCachedHeapEngine*>(beHeapEngine.get());
}

TnxSegmentedBlobEngine::~TnxSegmentedBlobEngine() = default;

const TnxBlobEngineFactory& TnxSegmentedBlobEngine::Factory() {
  static const TnxBlobEngineFactory f{&CreateSegmented, &TnxSegmentedBlobEngine::CheckValidDescriptor};
  return f;
}

void TnxSegmentedBlobEngine::CheckValidDescriptor(TnxBaseBlobDescriptor* aDescriptor) {
  auto* hbd = dynamic_cast<TnxHeapBlobDescriptor*>(aDescriptor);
  if (!hbd)
    throw EnxSegmentedBlobEngineException(DBIERR_INVALIDDESC,
                                          std::string("Blob descriptor must be a TnxHeapBlobDescriptor is required"));
  if (!hbd->HeapDescriptor())
    throw EnxSegmentedBlobEngineException(DBIERR_INVALIDDESC, std::string("A HeapDescriptor is required"));
  TnxBaseHeapEngine::CheckValidBaseFromDescriptor(hbd->HeapDescriptor());
}

void TnxSegmentedBlobEngine::Rollback(TnxBaseTransaction* aTrans) { beHeapEngine->Rollback(aTrans); }

// ---- Segments ------------------------------------------------------------------------------------------

void TnxSegmentedBlobEngine::RaiseDamaged(std::int64_t aRef) const {
  throw EnxSegmentedBlobEngineException(DBIERR_BLOBERROR,
                                        std::string("General BLOB error. [damaged BLOB segment %d in %s]"),
                                        TVarRecs{static_cast<long long>(aRef), bbeBlobFile->fiName()});
}

void TnxSegmentedBlobEngine::RaiseReadOnly() const { throw EnxSegmentedBlobEngineException(DBIERR_READONLYFLD); }

std::uint16_t TnxSegmentedBlobEngine::MaxSegment() const { return beHeapEngine->BlockHeapEngine()->MaxSegmentSize(); }

std::vector<std::uint8_t> TnxSegmentedBlobEngine::ReadSegment(TnxBaseTransaction* aTrans, std::int64_t aRef,
                                                              bool aMarkDirty) {
  TnxBlockHold h;
  std::uint16_t size = 0;
  std::uint8_t* p = beHeapEngine->GetSegment(aTrans, aRef, aMarkDirty, size, h.Block, h.Method);
  if (size == 0) RaiseDamaged(aRef);
  return std::vector<std::uint8_t>(p, p + size);
}

std::vector<std::uint8_t> TnxSegmentedBlobEngine::Segment(TnxBaseTransaction* aTrans, std::int64_t aRef) {
  return ReadSegment(aTrans, aRef, false);
}

void TnxSegmentedBlobEngine::PutSegment(TnxBaseTransaction* aTrans, std::int64_t aRef, std::uint32_t aOffset,
                                        const void* aData, std::uint32_t aLen) {
  TnxBlockHold h;
  std::uint16_t size = 0;
  std::uint8_t* p = beHeapEngine->GetSegment(aTrans, aRef, true, size, h.Block, h.Method);
  if (std::uint64_t(aOffset) + aLen > size) RaiseDamaged(aRef);
  if (aLen) std::memcpy(p + aOffset, aData, aLen);
}

bool TnxSegmentedBlobEngine::ResizeInPlace(TnxBaseTransaction* aTrans, std::int64_t aRef, std::uint32_t aNewSize) {
  if (aNewSize == 0 || aNewSize > MaxSegment()) return false;
  TnxBlockHold h;
  std::uint16_t size = 0;
  beHeapEngine->GetSegment(aTrans, aRef, true, size, h.Block, h.Method);
  if (size == aNewSize) return true;
  return beHeapEngine->BlockHeapEngine()->ReAllocSegment(h.Block, static_cast<std::uint16_t>(aNewSize),
                                                         nxHeapRefSegment(aRef)) != nullptr;
}

std::uint32_t TnxSegmentedBlobEngine::RootLength(const std::uint8_t* aRoot, std::size_t aSize,
                                                 std::int64_t aBlobNr) const {
  const std::size_t size = aSize;
  switch (aRoot[0]) {
    case nxbskEmpty:
      return 0;
    case nxbskShort:
      if (size < nxbsRootSize || aRoot[12] > 11) RaiseDamaged(aBlobNr);
      return aRoot[12];
    case nxbskData:
      if (size < 2) RaiseDamaged(aBlobNr);
      return static_cast<std::uint32_t>(size - 1);
    case nxbskIndex:
      if (size < nxbsRootSize || (size - 1) % 12 != 0) RaiseDamaged(aBlobNr);
      return nxGetCardinal(aRoot + size - 4);
    case nxbskFile:
    case nxbskLink:
    case nxbskFileWide:
    case nxbskLinkWide:
      return static_cast<std::uint32_t>(size - 1);
    default:
      RaiseDamaged(aBlobNr);
  }
}

std::vector<TnxSegmentedBlobEngine::TEntry> TnxSegmentedBlobEngine::Entries(const std::vector<std::uint8_t>& aSegment,
                                                                            std::int64_t aRef) const {
  return Entries(aSegment.data(), aSegment.size(), aRef);
}

std::vector<TnxSegmentedBlobEngine::TEntry> TnxSegmentedBlobEngine::Entries(const std::uint8_t* aSegment,
                                                                            std::size_t aSize,
                                                                            std::int64_t aRef) const {
  if (aSize < nxbsRootSize || (aSize - 1) % 12 != 0 || aSegment[0] != nxbskIndex) RaiseDamaged(aRef);
  std::vector<TEntry> e((aSize - 1) / 12);
  for (std::size_t i = 0; i < e.size(); ++i) {
    const std::uint8_t* p = aSegment + 1 + 12 * i;
    e[i].Ref = nxMakeHeapRef(nxGetCardinal(p + 4), nxGetCardinal(p));
    e[i].End = nxGetCardinal(p + 8);
  }
  return e;
}

std::vector<std::uint8_t> TnxSegmentedBlobEngine::EntryBytes(const std::vector<TEntry>& aEntries,
                                                             std::size_t aFrom) const {
  std::vector<std::uint8_t> b(12 * (aEntries.size() - aFrom));
  for (std::size_t i = aFrom; i < aEntries.size(); ++i) {
    std::uint8_t* p = b.data() + 12 * (i - aFrom);
    nxPutCardinal(p, nxHeapRefSegment(aEntries[i].Ref));
    nxPutCardinal(p + 4, nxHeapRefBlock(aEntries[i].Ref));
    nxPutCardinal(p + 8, aEntries[i].End);
  }
  return b;
}

std::vector<TnxSegmentedBlobEngine::TEntry> TnxSegmentedBlobEngine::CheckedEntries(const std::uint8_t* aSegment,
                                                                                   std::size_t aSize,
                                                                                   std::int64_t aRef,
                                                                                   std::uint32_t aStart,
                                                                                   std::uint32_t aEnd) const {
  // Entries and CheckEntries in one pass over the segment's bytes.
  if (aSize < nxbsRootSize || (aSize - 1) % 12 != 0 || aSegment[0] != nxbskIndex) RaiseDamaged(aRef);
  std::vector<TEntry> e((aSize - 1) / 12);
  std::uint32_t prev = aStart;
  const std::uint8_t* p = aSegment + 1;
  for (TEntry& x : e) {
    const TnxBlockNumber block = nxGetCardinal(p + 4);
    const std::uint32_t segment = nxGetCardinal(p);
    const std::uint32_t end = nxGetCardinal(p + 8);
    if (end <= prev || block == 0 || segment == 0) RaiseDamaged(aRef);
    x.Ref = nxMakeHeapRef(block, segment);
    x.End = end;
    prev = end;
    p += 12;
  }
  if (prev != aEnd) RaiseDamaged(aRef);
  return e;
}

void TnxSegmentedBlobEngine::CheckEntries(const std::vector<TEntry>& aEntries, std::uint32_t aStart, std::uint32_t aEnd,
                                          std::int64_t aRef) const {
  // Every child holds at least one byte, the children tile the parent's range exactly.
  std::uint32_t prev = aStart;
  for (const TEntry& e : aEntries) {
    if (e.End <= prev || nxHeapRefBlock(e.Ref) == 0 || nxHeapRefSegment(e.Ref) == 0) RaiseDamaged(aRef);
    prev = e.End;
  }
  if (aEntries.empty() || prev != aEnd) RaiseDamaged(aRef);
}

std::vector<TnxSegmentedBlobEngine::TEntry> TnxSegmentedBlobEngine::NewDataSegments(
    TnxBaseTransaction* aTrans, const std::vector<const void*>& aPointers, const std::vector<std::uint32_t>& aSizes,
    std::uint32_t aStart) {
  std::vector<TEntry> out;
  const std::uint8_t kind = nxbskData;
  std::size_t piece = 0;
  std::uint32_t pieceOff = 0;
  std::uint32_t end = aStart;
  for (;;) {
    while (piece < aSizes.size() && pieceOff >= aSizes[piece]) {
      ++piece;
      pieceOff = 0;
    }
    if (piece >= aSizes.size()) break;
    nxCheckThreadTimeout();
    std::vector<const void*> ptrs{&kind};
    std::vector<std::uint32_t> sizes{1};
    for (std::size_t i = piece; i < aSizes.size(); ++i) {
      std::uint32_t skip = i == piece ? pieceOff : 0;
      ptrs.push_back(static_cast<const std::uint8_t*>(aPointers[i]) + skip);
      sizes.push_back(aSizes[i] - skip);
    }
    std::uint16_t size = 0;
    std::int64_t ref = beHeapEngine->AllocSegmentEx(aTrans, ptrs, sizes, 2, size, 0, 1, false);
    if (ref == 0 || size < 2)
      throw EnxSegmentedBlobEngineException(DBIERR_BLOBERROR, std::string("No room for a BLOB segment [%s]"),
                                            TVarRecs{bbeBlobFile->fiName()});
    std::uint32_t taken = size - 1u;
    end += taken;
    out.push_back({ref, end});
    // Step over the bytes the segment took.
    while (taken > 0) {
      std::uint32_t n = std::min(taken, aSizes[piece] - pieceOff);
      pieceOff += n;
      taken -= n;
      if (pieceOff >= aSizes[piece] && taken > 0) {
        ++piece;
        pieceOff = 0;
      }
    }
  }
  return out;
}

std::vector<TnxSegmentedBlobEngine::TEntry> TnxSegmentedBlobEngine::Pack(TnxBaseTransaction* aTrans,
                                                                         const std::vector<TEntry>& aEntries) {
  std::vector<TEntry> out;
  const std::uint8_t kind = nxbskIndex;
  std::size_t i = 0;
  while (i < aEntries.size()) {
    std::vector<std::uint8_t> bytes = EntryBytes(aEntries, i);
    std::uint16_t size = 0;
    std::int64_t ref = beHeapEngine->AllocSegmentEx(
        aTrans, {&kind, bytes.data()}, {1u, static_cast<std::uint32_t>(bytes.size())}, nxbsRootSize, size, 1, 12, true);
    std::size_t k = size >= nxbsRootSize ? (size - 1u) / 12u : 0;
    if (ref == 0 || k == 0)
      throw EnxSegmentedBlobEngineException(DBIERR_BLOBERROR, std::string("No room for a BLOB index segment [%s]"),
                                            TVarRecs{bbeBlobFile->fiName()});
    k = std::min(k, aEntries.size() - i);
    out.push_back({ref, aEntries[i + k - 1].End});
    i += k;
  }
  return out;
}

void TnxSegmentedBlobEngine::StoreRoot(TnxBaseTransaction* aTrans, std::int64_t aBlobNr, std::vector<TEntry> aEntries) {
  // Each level of packing divides the entries by the hundreds an index segment holds; a root of
  // one entry (13 bytes) always fits where the root is.
  for (int level = 0; level <= nxbsMaxDepth; ++level) {
    if (ResizeInPlace(aTrans, aBlobNr, 1 + 12 * std::uint32_t(aEntries.size()))) {
      std::vector<std::uint8_t> bytes = EntryBytes(aEntries);
      const std::uint8_t kind = nxbskIndex;
      PutSegment(aTrans, aBlobNr, 0, &kind, 1);
      PutSegment(aTrans, aBlobNr, 1, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
      return;
    }
    if (aEntries.size() == 1) break;
    aEntries = Pack(aTrans, aEntries);
  }
  RaiseDamaged(aBlobNr);
}

// ---- Creation ----------------------------------------------------------------------------------------

void TnxSegmentedBlobEngine::AddBlob(TnxBaseTransaction* aTrans, std::int64_t& aBlobNr) {
  const std::uint8_t root[nxbsRootSize] = {};
  aBlobNr = beHeapEngine->AllocSegment(aTrans, {root}, {nxbsRootSize});
  if (aBlobNr == 0) throw EnxSegmentedBlobEngineException(DBIERR_BLOBERROR, std::string("No room for a BLOB"));
}

void TnxSegmentedBlobEngine::AddBlobWith(TnxBaseTransaction* aTrans, std::int64_t& aBlobNr, std::uint32_t aLen,
                                         const void* aBlob) {
  // A BLOB that one segment holds gets its root in the form a Write would give it (a short root
  // up to 11 bytes, a data root above), allocated once: an empty root grown by the Write went
  // through the heap's management twice for every BLOB a batch inserts.
  const std::uint8_t* data = static_cast<const std::uint8_t*>(aBlob);
  aBlobNr = 0;
  if (aLen > 0 && aLen <= 11) {
    std::uint8_t root[nxbsRootSize] = {};
    root[0] = nxbskShort;
    std::memcpy(root + 1, data, aLen);
    root[12] = static_cast<std::uint8_t>(aLen);
    aBlobNr = beHeapEngine->AllocSegment(aTrans, {root}, {nxbsRootSize});
  } else if (aLen > 11 && aLen < MaxSegment()) {
    const std::uint8_t kind = nxbskData;
    aBlobNr = beHeapEngine->AllocSegment(aTrans, {&kind, data}, {1, static_cast<std::uint16_t>(aLen)});
  }
  if (aBlobNr != 0) return;
  AddBlob(aTrans, aBlobNr);
  Write(aTrans, aBlobNr, 0, aLen, aBlob);
}

std::vector<std::uint8_t> TnxSegmentedBlobEngine::StoredName(const std::string& aName, bool aWide) const {
  std::vector<std::uint8_t> out;
  if (aWide) {
    std::u16string w = Utf8ToUtf16(aName);
    for (char16_t c : w) {
      out.push_back(static_cast<std::uint8_t>(c));
      out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return out;
  }
  // A name that the 8-bit code page cannot hold would name another file or table once stored.
  if (!IsCp1250Representable(aName))
    throw EnxSegmentedBlobEngineException(
        DBIERR_INVALIDPARAM, std::string("The name cannot be stored in the table's code page [%s]"), TVarRecs{aName});
  std::string s = Utf8ToCp1250(aName);
  out.assign(s.begin(), s.end());
  return out;
}

void TnxSegmentedBlobEngine::AddFileBlob(TnxBaseTransaction* aTrans, const std::string& aFileName,
                                         std::int64_t& aBlobNr) {
  CheckNewFileBlobName(aFileName, [](TnxErrorCode aCode, const std::string& aMsg) {
    throw EnxSegmentedBlobEngineException(aCode, aMsg);
  });
  std::vector<std::uint8_t> seg{Wide() ? nxbskFileWide : nxbskFile};
  std::vector<std::uint8_t> name = StoredName(aFileName, Wide());
  seg.insert(seg.end(), name.begin(), name.end());
  if (Wide()) {
    std::size_t chars = name.size() / 2;
    if (chars < 6) seg.resize(seg.size() + 2 * (12 - chars / 2), 0);
  } else if (name.size() < 12) {
    seg.resize(1 + 12, 0);
  }
  if (seg.size() > MaxSegment())
    throw EnxSegmentedBlobEngineException(DBIERR_INVALIDPARAM, std::string("The file name is too long [%s]"),
                                          TVarRecs{aFileName});
  aBlobNr = beHeapEngine->AllocSegment(aTrans, {seg.data()}, {static_cast<std::uint16_t>(seg.size())});
  if (aBlobNr == 0) throw EnxSegmentedBlobEngineException(DBIERR_BLOBERROR, std::string("No room for a BLOB"));
}

void TnxSegmentedBlobEngine::AddBlobLink(TnxBaseTransaction* aTrans, const std::string& aTableName,
                                         std::int64_t aTableBlobNr, std::int64_t& aBlobNr) {
  std::vector<std::uint8_t> seg(9);
  seg[0] = Wide() ? nxbskLinkWide : nxbskLink;
  nxPutInt64(seg.data() + 1, aTableBlobNr);
  std::vector<std::uint8_t> name = StoredName(aTableName, Wide());
  seg.insert(seg.end(), name.begin(), name.end());
  // Never smaller than a new root, so that truncating the link to 0 keeps it where it is.
  if (seg.size() < nxbsRootSize) seg.resize(nxbsRootSize, 0);
  if (seg.size() > MaxSegment())
    throw EnxSegmentedBlobEngineException(DBIERR_INVALIDPARAM, std::string("The table name is too long [%s]"),
                                          TVarRecs{aTableName});
  aBlobNr = beHeapEngine->AllocSegment(aTrans, {seg.data()}, {static_cast<std::uint16_t>(seg.size())});
  if (aBlobNr == 0) throw EnxSegmentedBlobEngineException(DBIERR_BLOBERROR, std::string("No room for a BLOB"));
}

std::string TnxSegmentedBlobEngine::NameOf(const std::vector<std::uint8_t>& aRoot, std::size_t aFrom,
                                           bool aWide) const {
  if (aFrom > aRoot.size()) return std::string();
  if (!aWide) {
    std::size_t end = aFrom;
    while (end < aRoot.size() && aRoot[end] != 0) ++end;
    return Cp1250ToUtf8(std::string_view(reinterpret_cast<const char*>(aRoot.data() + aFrom), end - aFrom));
  }
  std::u16string w;
  for (std::size_t i = aFrom; i + 1 < aRoot.size(); i += 2) {
    char16_t c = static_cast<char16_t>(aRoot[i] | (aRoot[i + 1] << 8));
    if (c == 0) break;
    w.push_back(c);
  }
  return Utf16ToUtf8(w);
}

// ---- Reading -------------------------------------------------------------------------------------------

TnxErrorCode TnxSegmentedBlobEngine::GetBlobLength(TnxBaseTransaction* aTrans, std::int64_t aBlobNr,
                                                   const TnxBlobLinkGetLength& aLengthMethod, std::uint32_t& aLength) {
  aLength = 0;
  std::vector<std::uint8_t> root = ReadSegment(aTrans, aBlobNr, false);
  switch (root[0]) {
    case nxbskFile:
    case nxbskFileWide:
      return FileBlobLength(NameOf(root, 1, root[0] == nxbskFileWide), aLength);
    case nxbskLink:
    case nxbskLinkWide: {
      if (root.size() < 9) RaiseDamaged(aBlobNr);
      if (!aLengthMethod)
        return EnxBaseException::nxSetMessage(DBIERR_NOTSUPPORTED, std::string("BLOB links cannot be resolved here"));
      return aLengthMethod(NameOf(root, 9, root[0] == nxbskLinkWide), nxGetInt64(root.data() + 1), aLength);
    }
    case nxbskEmpty:
    case nxbskShort:
    case nxbskData:
    case nxbskIndex:
      aLength = RootLength(root, aBlobNr);
      return 0;
    default:
      return EnxBaseException::nxSetMessage(DBIERR_BLOBERROR, nxErrorCodeToText(DBIERR_BLOBERROR));
  }
}

void TnxSegmentedBlobEngine::PeekLevel(TnxBaseTransaction* aTrans, const std::vector<TEntry>& aEntries,
                                       std::uint32_t aStart, std::uint32_t aPos, std::uint32_t aLen,
                                       TnxStreamCopy& aCopy, int aDepth) {
  if (aDepth > nxbsMaxDepth) RaiseDamaged(aEntries.empty() ? 0 : aEntries[0].Ref);
  // Data segments are copied straight from the cached blocks under one hold of the cache's lock
  // per run, with no hold on any block. An index segment ends its run: its entries are taken
  // (and checked against its range) from the cached block while the run holds it, and its
  // subtree is read after the lock is let go, so that other sessions' fetches wait at most for
  // a run's 128 KiB.
  TnxCachedHeapEngine& heap = *beCachedHeap;
  TnxBlockAccess& file = *heap.DataFile();
  // A heap laid out by "nx1xDefault" is peeked at inline, layout and slot checked in one pass.
  const bool direct = heap.HasRunPeek();
  const TEntry* const entries = aEntries.data();
  const std::size_t count = aEntries.size();
  std::size_t i = FirstEndAbove(aEntries, aPos);
  // The start of entry i's range, carried from entry to entry.
  std::uint32_t cs = i == 0 ? aStart : i < count ? entries[i - 1].End : 0;
  while (aLen > 0 && i < count) {
    nxCheckThreadTimeout();
    std::vector<TEntry> child;
    bool index = false;
    {
      TnxBufferManagerRun g(file.BufferManager());
      // The segments of a BLOB written at once mostly lie in consecutive blocks: the run is
      // looked up at once, as long as a look-up goes.
      TnxBlockRun blocks(file, aTrans);
      const std::size_t runEnd = std::min(count, i + TnxBlockRun::nxMax);
      for (; aLen > 0 && i < runEnd; ++i) {
        const TEntry& e = entries[i];
        const std::uint32_t ahead = static_cast<std::uint32_t>(runEnd - i);
        std::uint16_t size = 0;
        const std::uint8_t* s = direct ? heap.PeekRunSegment(e.Ref, size, blocks, ahead)
                                        : heap.PeekSegment(aTrans, e.Ref, size, &blocks, ahead);
        if (size == 0) RaiseDamaged(e.Ref);
        const std::uint32_t ce = e.End;
        if (s[0] != nxbskData) {
          if (s[0] != nxbskIndex) RaiseDamaged(e.Ref);
          child = CheckedEntries(s, size, e.Ref, cs, ce);
          index = true;
          break;
        }
        if (std::uint32_t(size) - 1 != ce - cs) RaiseDamaged(e.Ref);
        const std::uint32_t n = std::min(aLen, ce - aPos);
        aCopy.Put(s + 1 + (aPos - cs), n);
        aPos += n;
        aLen -= n;
        cs = ce;
      }
    }
    if (index) {
      const std::uint32_t ce = entries[i].End;
      const std::uint32_t n = std::min(aLen, ce - aPos);
      PeekLevel(aTrans, child, cs, aPos, n, aCopy, aDepth + 1);
      aPos += n;
      aLen -= n;
      cs = ce;
      ++i;
    }
  }
}

void TnxSegmentedBlobEngine::ReadLevel(TnxBaseTransaction* aTrans, const std::vector<TEntry>& aEntries,
                                       std::uint32_t aStart, std::uint32_t aPos, std::uint32_t aLen, TStream& aStream,
                                       int aDepth) {
  if (aDepth > nxbsMaxDepth) RaiseDamaged(aEntries.empty() ? 0 : aEntries[0].Ref);
  // The segments are fetched in runs of up to 16 under one hold of the cache's lock (one lock
  // round trip a run instead of one a segment), then written out with the lock let go, each
  // held until its bytes are out. A fetch that fails ends the run: the segments before it are
  // written first, as one by one, and then the error passes on.
  constexpr std::size_t nxRun = 16;
  struct TFetched {
    TnxBlockHold Hold;
    const std::uint8_t* Bytes = nullptr;
    std::uint16_t Size = 0;
  };
  if (beCachedHeap) {
    if (TStream* target = nxLockedCopyTarget(aStream, aLen)) {
      // One copy for the whole tree: made per run of 32 segments, it cost three type look-ups
      // and a move of the stream's size and position each time.
      TnxStreamCopy copy(*target);
      PeekLevel(aTrans, aEntries, aStart, aPos, aLen, copy, aDepth);
      return;
    }
  }
  std::array<TFetched, nxRun> run;
  for (std::size_t i = FirstEndAbove(aEntries, aPos); aLen > 0 && i < aEntries.size();) {
    // The deadline every 16 segments: the clock costs more than a segment's bookkeeping.
    nxCheckThreadTimeout();
    std::size_t count = 0;
    std::exception_ptr failure;
    // The last run's blocks go together: a hold's release is a locked instruction that waits for
    // the copy's stores before it, once for the run instead of once a segment.
    for (TFetched& f : run) f.Hold.Release();
    {
      TnxBufferManagerRun g(beHeapEngine->DataFile()->BufferManager());
      std::uint32_t pos = aPos, left = aLen;
      for (std::size_t k = i; left > 0 && k < aEntries.size() && count < nxRun; ++k) {
        TFetched& f = run[count];
        try {
          f.Bytes = beHeapEngine->GetSegment(aTrans, aEntries[k].Ref, false, f.Size, f.Hold.Block, f.Hold.Method);
        } catch (...) {
          failure = std::current_exception();
          break;
        }
        ++count;
        const std::uint32_t n = std::min(left, aEntries[k].End - pos);
        pos += n;
        left -= n;
      }
    }
    for (std::size_t j = 0; j < count; ++j, ++i) {
      TFetched& f = run[j];
      const std::uint32_t cs = i == 0 ? aStart : aEntries[i - 1].End, ce = aEntries[i].End;
      // Data segments go to the stream straight from the cached block; only an index segment is
      // copied out, as its entries are read while deeper blocks are fetched.
      if (f.Size == 0) RaiseDamaged(aEntries[i].Ref);
      const std::uint32_t n = std::min(aLen, ce - aPos);
      if (f.Bytes[0] == nxbskData) {
        if (std::uint32_t(f.Size) - 1 != ce - cs) RaiseDamaged(aEntries[i].Ref);
        aStream.WriteBuffer(f.Bytes + 1 + (aPos - cs), n);
      } else if (f.Bytes[0] == nxbskIndex) {
        std::vector<std::uint8_t> seg(f.Bytes, f.Bytes + f.Size);
        f.Hold.Release();
        std::vector<TEntry> child = Entries(seg, aEntries[i].Ref);
        CheckEntries(child, cs, ce, aEntries[i].Ref);
        ReadLevel(aTrans, child, cs, aPos, n, aStream, aDepth + 1);
      } else {
        RaiseDamaged(aEntries[i].Ref);
      }
      aPos += n;
      aLen -= n;
    }
    if (failure) std::rethrow_exception(failure);
  }
}

TnxErrorCode TnxSegmentedBlobEngine::Read(TnxBaseTransaction* aTrans, std::int64_t aBlobNr, std::uint32_t aOffset,
                                          std::uint32_t aLen, const TnxBlobLinkRead& aReadMethod, TStream& aStream) {
  std::vector<std::uint8_t> root = ReadSegment(aTrans, aBlobNr, false);
  switch (root[0]) {
    case nxbskEmpty:
      return 0;
    case nxbskFile:
    case nxbskFileWide:
      return ReadFileBlob(NameOf(root, 1, root[0] == nxbskFileWide), aOffset, aLen, aStream);
    case nxbskLink:
    case nxbskLinkWide:
      if (root.size() < 9) RaiseDamaged(aBlobNr);
      if (!aReadMethod)
        return EnxBaseException::nxSetMessage(DBIERR_NOTSUPPORTED, std::string("BLOB links cannot be resolved here"));
      return aReadMethod(NameOf(root, 9, root[0] == nxbskLinkWide), nxGetInt64(root.data() + 1), aOffset, aLen,
                         aStream);
    case nxbskShort:
    case nxbskData: {
      std::uint32_t len = RootLength(root, aBlobNr);
      if (aOffset <= len) aStream.WriteBuffer(root.data() + 1 + aOffset, std::min(len - aOffset, aLen));
      return 0;
    }
    case nxbskIndex: {
      std::uint32_t len = RootLength(root, aBlobNr);
      std::vector<TEntry> entries = CheckedEntries(root.data(), root.size(), aBlobNr, 0, len);
      if (aOffset < len) ReadLevel(aTrans, entries, 0, aOffset, std::min(len - aOffset, aLen), aStream, 1);
      return 0;
    }
    default:
      return EnxBaseException::nxSetMessage(DBIERR_BLOBERROR, nxErrorCodeToText(DBIERR_BLOBERROR));
  }
}

TnxErrorCode TnxSegmentedBlobEngine::ReadWithLength(TnxBaseTransaction* aTrans, std::int64_t aBlobNr,
                                                    const TnxBlobLinkGetLength& aLengthMethod,
                                                    const TnxBlobLinkRead& aReadMethod, TStream& aStream,
                                                    std::uint32_t& aLength) {
  aLength = 0;
  std::vector<TEntry> entries;
  {
    // The root is read where the cache holds it: a short BLOB's bytes go out from there with the
    // length beside them, and an index root gives its length and its entries at once. Asked as
    // the length and then the bytes, the root was fetched from the cache and copied out twice.
    TnxBlockHold h;
    std::uint16_t size = 0;
    const std::uint8_t* root = beHeapEngine->GetSegment(aTrans, aBlobNr, false, size, h.Block, h.Method);
    if (size == 0) RaiseDamaged(aBlobNr);
    switch (root[0]) {
      case nxbskEmpty:
        return 0;
      case nxbskShort:
      case nxbskData:
        aLength = RootLength(root, size, aBlobNr);
        aStream.WriteBuffer(root + 1, aLength);
        return 0;
      case nxbskIndex:
        aLength = RootLength(root, size, aBlobNr);
        entries = CheckedEntries(root, size, aBlobNr, 0, aLength);
        break;
      default:
        // File BLOBs and links answer their length elsewhere, and an unknown kind is refused
        // as GetBlobLength refuses it: the two steps.
        h.Release();
        return TnxBaseBlobEngine::ReadWithLength(aTrans, aBlobNr, aLengthMethod, aReadMethod, aStream, aLength);
    }
  }
  if (aLength != 0) ReadLevel(aTrans, entries, 0, 0, aLength, aStream, 1);
  return 0;
}

bool TnxSegmentedBlobEngine::IsFileBlob(TnxBaseTransaction* aTrans, std::int64_t aBlobNr, std::string& aFileName) {
  aFileName.clear();
  std::vector<std::uint8_t> root = ReadSegment(aTrans, aBlobNr, false);
  if (root[0] != nxbskFile && root[0] != nxbskFileWide) return false;
  aFileName = NameOf(root, 1, root[0] == nxbskFileWide);
  return true;
}

bool TnxSegmentedBlobEngine::IsBlobLink(TnxBaseTransaction* aTrans, std::int64_t aBlobNr, std::string& aSrcTableName,
                                        std::int64_t& aSrcTableBlobNr) {
  aSrcTableName.clear();
  aSrcTableBlobNr = 0;
  std::vector<std::uint8_t> root = ReadSegment(aTrans, aBlobNr, false);
  if ((root[0] != nxbskLink && root[0] != nxbskLinkWide) || root.size() < 9) return false;
  aSrcTableName = NameOf(root, 9, root[0] == nxbskLinkWide);
  aSrcTableBlobNr = nxGetInt64(root.data() + 1);
  return true;
}

// ---- Writing ---------------------------------------------------------------------------------------------

std::vector<TnxSegmentedBlobEngine::TEntry> TnxSegmentedBlobEngine::WriteLevel(
    TnxBaseTransaction* aTrans, std::vector<TEntry> aEntries, std::uint32_t aStart, std::uint32_t aPos,
    const std::uint8_t* aData, std::uint32_t aLen, bool aLastPath, int aDepth) {
  if (aDepth > nxbsMaxDepth) RaiseDamaged(aEntries[0].Ref);
  const std::size_t n = aEntries.size();
  std::size_t i = FirstEndAbove(aEntries, aPos);
  if (i == n) i = n - 1;  // appending at the end: the last child grows
  std::vector<TEntry> out(aEntries.begin(), aEntries.begin() + static_cast<std::ptrdiff_t>(i));
  for (; i < n; ++i) {
    if (aLen == 0) {
      out.insert(out.end(), aEntries.begin() + static_cast<std::ptrdiff_t>(i), aEntries.end());
      break;
    }
    nxCheckThreadTimeout();
    const TEntry child = aEntries[i];
    const std::uint32_t cs = i == 0 ? aStart : aEntries[i - 1].End, ce = child.End;
    const bool last = aLastPath && i == n - 1;
    std::vector<std::uint8_t> seg = ReadSegment(aTrans, child.Ref, false);
    if (seg[0] == nxbskData) {
      if (seg.size() - 1 != ce - cs) RaiseDamaged(child.Ref);
      const std::uint32_t p = aPos - cs;
      if (last && std::uint64_t(aPos) + aLen > ce) {
        // The last data segment of the BLOB grows (in place or moved to a block with room), and
        // what it cannot take goes into new data segments after it.
        TnxBlockHold h;
        std::uint16_t size = 0;
        beHeapEngine->GetSegment(aTrans, child.Ref, true, size, h.Block, h.Method);
        std::uint16_t newSize = 0;
        std::int64_t ref = beHeapEngine->ReAllocSegmentEx(aTrans, h.Block, nxHeapRefSegment(child.Ref),
                                                          {nullptr, aData}, {1u + p, aLen}, size, newSize, 0, 1, false);
        h.Release();
        if (ref == 0 || newSize < 1u + p)
          throw EnxSegmentedBlobEngineException(DBIERR_BLOBERROR, std::string("No room for a BLOB segment [%s]"),
                                                TVarRecs{bbeBlobFile->fiName()});
        const std::uint32_t taken = newSize - 1u - p;
        out.push_back({ref, cs + newSize - 1u});
        aData += taken;
        aPos += taken;
        aLen -= taken;
        if (aLen > 0) {
          std::vector<TEntry> more = NewDataSegments(aTrans, {aData}, {aLen}, aPos);
          out.insert(out.end(), more.begin(), more.end());
          aPos += aLen;
          aLen = 0;
        }
      } else {
        const std::uint32_t k = std::min(aLen, ce - aPos);
        PutSegment(aTrans, child.Ref, 1 + p, aData, k);
        out.push_back(child);
        aData += k;
        aPos += k;
        aLen -= k;
      }
    } else if (seg[0] == nxbskIndex) {
      std::vector<TEntry> entries = Entries(seg, child.Ref);
      CheckEntries(entries, cs, ce, child.Ref);
      const std::uint32_t k = last ? aLen : std::min(aLen, ce - aPos);
      std::vector<TEntry> changed = WriteLevel(aTrans, entries, cs, aPos, aData, k, last, aDepth + 1);
      aData += k;
      aPos += k;
      aLen -= k;
      if (changed == entries) {
        out.push_back(child);
      } else if (changed.size() == entries.size()) {
        std::vector<std::uint8_t> bytes = EntryBytes(changed);
        PutSegment(aTrans, child.Ref, 1, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        out.push_back({child.Ref, changed.back().End});
      } else {
        // The index segment takes as many whole entries as fit; the rest go into new index
        // segments of the same level.
        std::vector<std::uint8_t> bytes = EntryBytes(changed);
        const std::uint8_t kind = nxbskIndex;
        TnxBlockHold h;
        std::uint16_t size = 0;
        beHeapEngine->GetSegment(aTrans, child.Ref, true, size, h.Block, h.Method);
        std::uint16_t newSize = 0;
        std::int64_t ref =
            beHeapEngine->ReAllocSegmentEx(aTrans, h.Block, nxHeapRefSegment(child.Ref), {&kind, bytes.data()},
                                           {1u, static_cast<std::uint32_t>(bytes.size())}, size, newSize, 1, 12, true);
        h.Release();
        const std::size_t kept =
            newSize >= nxbsRootSize ? std::min<std::size_t>((newSize - 1u) / 12u, changed.size()) : 0;
        if (ref == 0 || kept == 0)
          throw EnxSegmentedBlobEngineException(DBIERR_BLOBERROR, std::string("No room for a BLOB index segment [%s]"),
                                                TVarRecs{bbeBlobFile->fiName()});
        out.push_back({ref, changed[kept - 1].End});
        if (kept < changed.size()) {
          std::vector<TEntry> rest(changed.begin() + static_cast<std::ptrdiff_t>(kept), changed.end());
          std::vector<TEntry> packed = Pack(aTrans, rest);
          out.insert(out.end(), packed.begin(), packed.end());
        }
      }
    } else {
      RaiseDamaged(child.Ref);
    }
  }
  return out;
}

void TnxSegmentedBlobEngine::Write(TnxBaseTransaction* aTrans, std::int64_t aBlobNr, std::uint32_t aOffset,
                                   std::uint32_t aLen, const void* aBlob) {
  std::vector<std::uint8_t> root = ReadSegment(aTrans, aBlobNr, true);
  const std::uint8_t kind = root[0];
  if (kind > nxbskLinkWide) RaiseDamaged(aBlobNr);
  if (kind == nxbskFile || kind == nxbskLink || kind == nxbskFileWide || kind == nxbskLinkWide) RaiseReadOnly();
  const std::uint32_t e = RootLength(root, aBlobNr);
  if (aOffset > e)
    throw EnxSegmentedBlobEngineException(
        DBIERR_BLOBINVALIDOFFSET,
        std::string("Offset value is greater than the length of the BLOB [%s, (%d), offset %d, length %d]"),
        TVarRecs{bbeBlobFile->fiName(), static_cast<long long>(aBlobNr), aOffset, e});
  if (aLen == 0) return;
  // Offsets and lengths are 32-bit: a BLOB ends at 4294967295 bytes.
  if (std::uint64_t(aOffset) + aLen > 0xFFFFFFFFull) throw EnxSegmentedBlobEngineException(DBIERR_NX_BLOBTOOBIG);
  const std::uint8_t* data = static_cast<const std::uint8_t*>(aBlob);
  const std::uint32_t h = std::max(aOffset + aLen, e);
  if (kind == nxbskIndex) {
    std::vector<TEntry> entries = Entries(root, aBlobNr);
    CheckEntries(entries, 0, e, aBlobNr);
    std::vector<TEntry> changed = WriteLevel(aTrans, entries, 0, aOffset, data, aLen, true, 1);
    if (!(changed == entries)) StoreRoot(aTrans, aBlobNr, changed);
    return;
  }
  // The old bytes of a root that holds its data itself.
  std::vector<std::uint8_t> old(root.begin() + 1, root.begin() + 1 + e);
  if (h <= 11) {
    std::vector<std::uint8_t> seg(nxbsRootSize, 0);
    seg[0] = nxbskShort;
    std::copy(old.begin(), old.end(), seg.begin() + 1);
    std::memcpy(seg.data() + 1 + aOffset, data, aLen);
    seg[12] = static_cast<std::uint8_t>(h);
    if (!ResizeInPlace(aTrans, aBlobNr, nxbsRootSize)) RaiseDamaged(aBlobNr);
    PutSegment(aTrans, aBlobNr, 0, seg.data(), nxbsRootSize);
    return;
  }
  if (h == e) {
    PutSegment(aTrans, aBlobNr, 1 + aOffset, data, aLen);
    return;
  }
  if (ResizeInPlace(aTrans, aBlobNr, h + 1)) {
    std::vector<std::uint8_t> seg(h + 1u, 0);
    seg[0] = nxbskData;
    std::copy(old.begin(), old.end(), seg.begin() + 1);
    std::memcpy(seg.data() + 1 + aOffset, data, aLen);
    PutSegment(aTrans, aBlobNr, 0, seg.data(), h + 1u);
    return;
  }
  // The root's block cannot hold the BLOB: the root becomes the index of a tree of data
  // segments holding the old bytes before the offset and the new ones.
  std::vector<TEntry> entries = NewDataSegments(aTrans, {old.data(), data}, {aOffset, aLen}, 0);
  StoreRoot(aTrans, aBlobNr, entries);
}

// ---- Truncating and deleting --------------------------------------------------------------------------------

void TnxSegmentedBlobEngine::FreeTree(TnxBaseTransaction* aTrans, std::int64_t aRef, std::uint32_t aStart,
                                      std::uint32_t aEnd, int aDepth) {
  if (aDepth > nxbsMaxDepth) RaiseDamaged(aRef);
  nxCheckThreadTimeout();
  std::vector<std::uint8_t> seg = ReadSegment(aTrans, aRef, false);
  if (seg[0] == nxbskData) {
    if (seg.size() - 1 != aEnd - aStart) RaiseDamaged(aRef);
  } else if (seg[0] == nxbskIndex) {
    std::vector<TEntry> entries = Entries(seg, aRef);
    CheckEntries(entries, aStart, aEnd, aRef);
    for (std::size_t i = 0; i < entries.size(); ++i)
      FreeTree(aTrans, entries[i].Ref, i == 0 ? aStart : entries[i - 1].End, entries[i].End, aDepth + 1);
  } else {
    RaiseDamaged(aRef);
  }
  beHeapEngine->FreeSegment(aTrans, aRef);
}

std::vector<TnxSegmentedBlobEngine::TEntry> TnxSegmentedBlobEngine::TruncateLevel(TnxBaseTransaction* aTrans,
                                                                                  std::vector<TEntry> aEntries,
                                                                                  std::uint32_t aStart,
                                                                                  std::uint32_t aLen, int aDepth) {
  if (aDepth > nxbsMaxDepth) RaiseDamaged(aEntries[0].Ref);
  while (!aEntries.empty()) {
    const std::size_t i = aEntries.size() - 1;
    const TEntry child = aEntries[i];
    const std::uint32_t cs = i == 0 ? aStart : aEntries[i - 1].End;
    if (child.End <= aLen) break;
    if (cs >= aLen) {
      FreeTree(aTrans, child.Ref, cs, child.End, aDepth + 1);
      aEntries.pop_back();
      continue;
    }
    // The child in which the BLOB now ends keeps its first bytes.
    std::vector<std::uint8_t> seg = ReadSegment(aTrans, child.Ref, false);
    if (seg[0] == nxbskData) {
      if (seg.size() - 1 != child.End - cs || !ResizeInPlace(aTrans, child.Ref, 1 + aLen - cs)) RaiseDamaged(child.Ref);
    } else if (seg[0] == nxbskIndex) {
      std::vector<TEntry> entries = Entries(seg, child.Ref);
      CheckEntries(entries, cs, child.End, child.Ref);
      std::vector<TEntry> kept = TruncateLevel(aTrans, entries, cs, aLen, aDepth + 1);
      if (kept.empty() || !ResizeInPlace(aTrans, child.Ref, 1 + 12 * std::uint32_t(kept.size())))
        RaiseDamaged(child.Ref);
      std::vector<std::uint8_t> bytes = EntryBytes(kept);
      PutSegment(aTrans, child.Ref, 1, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    } else {
      RaiseDamaged(child.Ref);
    }
    aEntries[i].End = aLen;
    break;
  }
  return aEntries;
}

void TnxSegmentedBlobEngine::Truncate(TnxBaseTransaction* aTrans, std::int64_t aBlobNr, std::uint32_t aLen) {
  std::vector<std::uint8_t> root = ReadSegment(aTrans, aBlobNr, true);
  const std::uint8_t kind = root[0];
  if (kind > nxbskLinkWide) RaiseDamaged(aBlobNr);
  const bool reference = kind == nxbskFile || kind == nxbskLink || kind == nxbskFileWide || kind == nxbskLinkWide;
  if (reference && aLen != 0) RaiseReadOnly();
  const std::uint32_t length = RootLength(root, aBlobNr);
  if (aLen > length)
    throw EnxSegmentedBlobEngineException(
        DBIERR_INVALIDBLOBLEN,
        std::string("Truncate length is greater than length of BLOB [%s, (%d), offset %d, length %d]"),
        TVarRecs{bbeBlobFile->fiName(), static_cast<long long>(aBlobNr), aLen, length});
  if (aLen == length) return;
  std::vector<std::uint8_t> small(nxbsRootSize, 0);
  if (kind != nxbskIndex) {
    if (aLen > 11) {
      if (!ResizeInPlace(aTrans, aBlobNr, aLen + 1)) RaiseDamaged(aBlobNr);
      return;
    }
    small[0] = aLen == 0 ? nxbskEmpty : nxbskShort;
    std::copy(root.begin() + 1, root.begin() + 1 + aLen, small.begin() + 1);
    small[12] = static_cast<std::uint8_t>(aLen);
    if (!ResizeInPlace(aTrans, aBlobNr, nxbsRootSize)) RaiseDamaged(aBlobNr);
    PutSegment(aTrans, aBlobNr, 0, small.data(), nxbsRootSize);
    return;
  }
  std::vector<TEntry> entries = Entries(root, aBlobNr);
  CheckEntries(entries, 0, length, aBlobNr);
  std::vector<TEntry> kept = TruncateLevel(aTrans, entries, 0, aLen, 1);
  if (kept.empty()) {
    if (!ResizeInPlace(aTrans, aBlobNr, nxbsRootSize)) RaiseDamaged(aBlobNr);
    PutSegment(aTrans, aBlobNr, 0, small.data(), nxbsRootSize);
    return;
  }
  if (kept.size() == 1 && aLen + 1u <= MaxSegment()) {
    // One child left that a segment can hold: its bytes move back into the root.
    const std::uint32_t size = aLen <= 11 ? nxbsRootSize : aLen + 1;
    TnxMemoryStream ms;
    ReadLevel(aTrans, kept, 0, 0, aLen, ms, 1);
    if (ms.Size() != aLen) RaiseDamaged(aBlobNr);
    if (ResizeInPlace(aTrans, aBlobNr, size)) {
      std::vector<std::uint8_t> seg(size, 0);
      seg[0] = aLen <= 11 ? nxbskShort : nxbskData;
      std::memcpy(seg.data() + 1, ms.Memory(), aLen);
      if (aLen <= 11) seg[12] = static_cast<std::uint8_t>(aLen);
      PutSegment(aTrans, aBlobNr, 0, seg.data(), size);
      FreeTree(aTrans, kept[0].Ref, 0, aLen, 2);
      return;
    }
  }
  // A single index child moves up while the root's block has room for its entries.
  for (int depth = 0; kept.size() == 1 && depth < nxbsMaxDepth; ++depth) {
    std::vector<std::uint8_t> seg = ReadSegment(aTrans, kept[0].Ref, false);
    if (seg[0] != nxbskIndex) break;
    std::vector<TEntry> child = Entries(seg, kept[0].Ref);
    CheckEntries(child, 0, aLen, kept[0].Ref);
    if (!ResizeInPlace(aTrans, aBlobNr, 1 + 12 * std::uint32_t(child.size()))) break;
    std::vector<std::uint8_t> bytes = EntryBytes(child);
    PutSegment(aTrans, aBlobNr, 1, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    beHeapEngine->FreeSegment(aTrans, kept[0].Ref);
    kept = child;
  }
  StoreRoot(aTrans, aBlobNr, kept);
}

void TnxSegmentedBlobEngine::DeleteBlob(TnxBaseTransaction* aTrans, std::int64_t aBlobNr) {
  std::vector<std::uint8_t> root = ReadSegment(aTrans, aBlobNr, true);
  // A root of an unknown kind is damaged: nothing of it is given back.
  if (root[0] > nxbskLinkWide) RaiseDamaged(aBlobNr);
  if (root[0] == nxbskIndex) Truncate(aTrans, aBlobNr, 0);
  beHeapEngine->FreeSegment(aTrans, aBlobNr);
}

bool TnxSegmentedBlobEngine::FreeBlob(TnxBaseTransaction* aTrans, std::int64_t aBlobNr) {
  if (!aTrans) return false;
  std::vector<std::uint8_t> root = ReadSegment(aTrans, aBlobNr, true);
  if (root[0] != nxbskEmpty) return false;
  beHeapEngine->FreeSegment(aTrans, aBlobNr);
  return true;
}

}  // namespace korvi
