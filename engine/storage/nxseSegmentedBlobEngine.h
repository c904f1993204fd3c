#pragma once
// The BLOB engine "nx1xDefault": every BLOB is a tree of segments of a heap. The BLOB number is
// the heap reference of the root segment, which never moves while the BLOB exists (every change
// rewrites it in place). The first byte of a segment is its kind:
//   0 empty (13 bytes), 3 short data (up to 11 bytes, their count at offset 12), 4 data (all
//   bytes after the kind), 5 index (entries of 12 bytes: segment number, block number and end
//   offset within the BLOB of a child), 1 / 6 file BLOB (8-bit / 16-bit name), 2 / 7 BLOB link
//   (source BLOB number, then the table name, 8-bit / 16-bit).
// Kinds 1 and 2 are written for tables below version 30000, kinds 6 and 7 from 30000 on.
// The children of an index segment are data (4) or index (5) segments; entries are ordered by
// end offset and a child covers the bytes from the previous entry's end (the parent's start for
// the first) to its own.
//
// The heap's directory root lives in the engine's 4-byte header section. Every tree is checked
// as it is read (kinds, sizes, end offsets inside their parent's range, depth), so a damaged tree
// is refused with 11896 and never walked for ever.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/nxseHeapEngine.h"
#include "engine/storage/nxsrBlobEngineBase.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxSegmentedBlobEngineException, EnxBaseBlobEngineException)

// Segment kinds.
constexpr std::uint8_t nxbskEmpty = 0;
constexpr std::uint8_t nxbskFile = 1;
constexpr std::uint8_t nxbskLink = 2;
constexpr std::uint8_t nxbskShort = 3;
constexpr std::uint8_t nxbskData = 4;
constexpr std::uint8_t nxbskIndex = 5;
constexpr std::uint8_t nxbskFileWide = 6;
constexpr std::uint8_t nxbskLinkWide = 7;
// Size of a new root and of a short data segment.
constexpr std::uint16_t nxbsRootSize = 13;
// The deepest tree the engine accepts when reading (a deeper one is damaged).
constexpr int nxbsMaxDepth = 16;

// Keeps the heap's directory root at offset 0 of the engine's header section; the heap data
// blocks have the plain 16-byte header and no list of their own.
class TnxSegmentedBlobHeapHeaderHandler : public TnxHeapHeaderHandler {
  KORVI_NX_CLASS(TnxSegmentedBlobHeapHeaderHandler, TnxHeapHeaderHandler)
 public:
  explicit TnxSegmentedBlobHeapHeaderHandler(std::uint16_t aHeaderSection) : bhhhHeaderSection(aHeaderSection) {}
  TnxBlockNumber GetManagementRoot(TnxBaseFileHeaderAccess* aHeaderAccess) override;
  void SetManagementRoot(TnxBaseFileHeaderAccess* aHeaderAccess, TnxBlockNumber aBlockNumber) override;
  std::uint16_t HeaderSection() const { return bhhhHeaderSection; }

 private:
  std::uint16_t bhhhHeaderSection;
};

class TnxSegmentedBlobEngine : public TnxBaseBlobEngine {
  KORVI_NX_CLASS(TnxSegmentedBlobEngine, TnxBaseBlobEngine)
 public:
  // The descriptor must be a TnxHeapBlobDescriptor with a heap descriptor (10004). With aTrans the
  // header section is registered anew and zeroed; without, it is found.
  TnxSegmentedBlobEngine(TnxBaseBlobDescriptor* aDescriptor, TnxBlockAccess* aBlobFile, std::uint32_t aTableVersion,
                         TnxBaseTransaction* aTrans);
  ~TnxSegmentedBlobEngine() override;
  static const TnxBlobEngineFactory& Factory();
  static void CheckValidDescriptor(TnxBaseBlobDescriptor* aDescriptor);

  void AddBlob(TnxBaseTransaction* aTrans, std::int64_t& aBlobNr) override;
  void AddBlobWith(TnxBaseTransaction* aTrans, std::int64_t& aBlobNr, std::uint32_t aLen, const void* aBlob) override;
  void AddBlobLink(TnxBaseTransaction* aTrans, const std::string& aTableName, std::int64_t aTableBlobNr,
                   std::int64_t& aBlobNr) override;
  void AddFileBlob(TnxBaseTransaction* aTrans, const std::string& aFileName, std::int64_t& aBlobNr) override;
  void DeleteBlob(TnxBaseTransaction* aTrans, std::int64_t aBlobNr) override;
  bool FreeBlob(TnxBaseTransaction* aTrans, std::int64_t aBlobNr) override;
  TnxErrorCode GetBlobLength(TnxBaseTransaction* aTrans, std::int64_t aBlobNr,
                             const TnxBlobLinkGetLength& aLengthMethod, std::uint32_t& aLength) override;
  bool IsFileBlob(TnxBaseTransaction* aTrans, std::int64_t aBlobNr, std::string& aFileName) override;
  bool IsBlobLink(TnxBaseTransaction* aTrans, std::int64_t aBlobNr, std::string& aSrcTableName,
                  std::int64_t& aSrcTableBlobNr) override;
  TnxErrorCode Read(TnxBaseTransaction* aTrans, std::int64_t aBlobNr, std::uint32_t aOffset, std::uint32_t aLen,
                    const TnxBlobLinkRead& aReadMethod, TStream& aStream) override;
  TnxErrorCode ReadWithLength(TnxBaseTransaction* aTrans, std::int64_t aBlobNr,
                              const TnxBlobLinkGetLength& aLengthMethod, const TnxBlobLinkRead& aReadMethod,
                              TStream& aStream, std::uint32_t& aLength) override;
  void Truncate(TnxBaseTransaction* aTrans, std::int64_t aBlobNr, std::uint32_t aLen) override;
  void Write(TnxBaseTransaction* aTrans, std::int64_t aBlobNr, std::uint32_t aOffset, std::uint32_t aLen,
             const void* aBlob) override;
  void Rollback(TnxBaseTransaction* aTrans) override;

  std::uint16_t HeaderSection() const { return beHeaderSection; }
  TnxBaseHeapEngine* HeapEngine() const { return beHeapEngine.get(); }
  // The bytes of a segment (for checks and tests).
  std::vector<std::uint8_t> Segment(TnxBaseTransaction* aTrans, std::int64_t aRef);

  // An entry of an index segment: the child's heap reference and its end offset in the BLOB.
  struct TEntry {
    std::int64_t Ref;
    std::uint32_t End;
    bool operator==(const TEntry& o) const { return Ref == o.Ref && End == o.End; }
  };

 private:
  std::uint16_t MaxSegment() const;
  std::vector<std::uint8_t> ReadSegment(TnxBaseTransaction* aTrans, std::int64_t aRef, bool aMarkDirty);
  void PutSegment(TnxBaseTransaction* aTrans, std::int64_t aRef, std::uint32_t aOffset, const void* aData,
                  std::uint32_t aLen);
  // Resizes a segment where it is (never moving it); false when its block has no room.
  bool ResizeInPlace(TnxBaseTransaction* aTrans, std::int64_t aRef, std::uint32_t aNewSize);
  // The root's kind and the BLOB's length, the root checked.
  std::uint32_t RootLength(const std::vector<std::uint8_t>& aRoot, std::int64_t aBlobNr) const {
    return RootLength(aRoot.data(), aRoot.size(), aBlobNr);
  }
  std::uint32_t RootLength(const std::uint8_t* aRoot, std::size_t aSize, std::int64_t aBlobNr) const;
  std::vector<TEntry> Entries(const std::vector<std::uint8_t>& aSegment, std::int64_t aRef) const;
  std::vector<TEntry> Entries(const std::uint8_t* aSegment, std::size_t aSize, std::int64_t aRef) const;
  std::vector<std::uint8_t> EntryBytes(const std::vector<TEntry>& aEntries, std::size_t aFrom = 0) const;
  // Entries checked as CheckEntries checks them, taken and checked in one pass.
  std::vector<TEntry> CheckedEntries(const std::uint8_t* aSegment, std::size_t aSize, std::int64_t aRef,
                                     std::uint32_t aStart, std::uint32_t aEnd) const;
  // Checks the entries of an index segment against its range [aStart, aEnd).
  void CheckEntries(const std::vector<TEntry>& aEntries, std::uint32_t aStart, std::uint32_t aEnd,
                    std::int64_t aRef) const;
  // New data segments holding aPieces one after the other; entries with running end offsets
  // from aStart.
  std::vector<TEntry> NewDataSegments(TnxBaseTransaction* aTrans, const std::vector<const void*>& aPointers,
                                      const std::vector<std::uint32_t>& aSizes, std::uint32_t aStart);
  // Packs entries into one level of new index segments.
  std::vector<TEntry> Pack(TnxBaseTransaction* aTrans, const std::vector<TEntry>& aEntries);
  // Rewrites the root as an index of the entries, packing levels until it fits in place.
  void StoreRoot(TnxBaseTransaction* aTrans, std::int64_t aBlobNr, std::vector<TEntry> aEntries);
  // Writes into the children of one index level; returns the level's new entries.
  std::vector<TEntry> WriteLevel(TnxBaseTransaction* aTrans, std::vector<TEntry> aEntries, std::uint32_t aStart,
                                 std::uint32_t aPos, const std::uint8_t* aData, std::uint32_t aLen, bool aLastPath,
                                 int aDepth);
  void ReadLevel(TnxBaseTransaction* aTrans, const std::vector<TEntry>& aEntries, std::uint32_t aStart,
                 std::uint32_t aPos, std::uint32_t aLen, TStream& aStream, int aDepth);
  // ReadLevel into a memory stream: the data segments' bytes copied straight from the cached
  // blocks in read runs, every level of the tree through the same copy.
  void PeekLevel(TnxBaseTransaction* aTrans, const std::vector<TEntry>& aEntries, std::uint32_t aStart,
                 std::uint32_t aPos, std::uint32_t aLen, TnxStreamCopy& aCopy, int aDepth);
  // Cuts a level at aLen; returns the entries that remain.
  std::vector<TEntry> TruncateLevel(TnxBaseTransaction* aTrans, std::vector<TEntry> aEntries, std::uint32_t aStart,
                                    std::uint32_t aLen, int aDepth);
  void FreeTree(TnxBaseTransaction* aTrans, std::int64_t aRef, std::uint32_t aStart, std::uint32_t aEnd, int aDepth);
  std::string NameOf(const std::vector<std::uint8_t>& aRoot, std::size_t aFrom, bool aWide) const;
  std::vector<std::uint8_t> StoredName(const std::string& aName, bool aWide) const;
  bool Wide() const { return TableVersion() >= 30000; }
  [[noreturn]] void RaiseDamaged(std::int64_t aRef) const;
  [[noreturn]] void RaiseReadOnly() const;

  std::uint16_t beHeaderSection = 0;
  std::unique_ptr<TnxBaseHeapEngine> beHeapEngine;
  // The heap with the peek path (nil for a heap without one): its peek is final, so a call
  // through its own type is a plain call, not one through the table of virtual functions.
  TnxCachedHeapEngine* beCachedHeap = nullptr;
};

}  // namespace korvi
