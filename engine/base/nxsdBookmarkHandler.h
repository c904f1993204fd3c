#pragma once
// Bookmarks: self-checking byte images of a cursor's position in one index (or in record order)
// that clients hand back later. The handler of an index checks, compares and shows them.
//
// Layout (little-endian): check value (the ELF hash of the bytes from offset 4 to the end of the
// key), index number, position, key valid, deleted, a zero byte, record reference number, key
// length, then the key.

#include <cstdint>

#include "engine/base/nxsdKeyEngine.h"

namespace korvi {

enum TnxIndexPathPosition : std::uint8_t { ippUnknown, ippBof, ippOnCrackBefore, ippOnCrackAfter, ippOnKey, ippEof };

constexpr TnxErrorCode DBIERR_INVALIDBOOKMARK = 10021;
constexpr std::uint32_t nxBookmarkHeaderSize = 24;

struct TnxBookmarkValues {
  std::int32_t IndexID = -1;
  TnxIndexPathPosition Position = ippUnknown;
  bool KeyValid = false;
  bool Deleted = false;
  std::int64_t RefNr = 0;
};

class TnxBookmarkHandler : public TnxObject {
public:
  TnxBookmarkHandler(std::int32_t aIndexID, TnxBaseKeyEngine* aKeyEngine) : bmhIndexID(aIndexID), bmhKeyEngine(aKeyEngine) {}

  std::int32_t IndexID() const { return bmhIndexID; }
  void SetIndexID(std::int32_t aValue) { bmhIndexID = aValue; }
  std::uint32_t BookmarkSize() const { return nxBookmarkHeaderSize + (bmhKeyEngine ? bmhKeyEngine->KeyLength() : 0u); }

  // Writes a bookmark of BookmarkSize() bytes; aKey may be nil when the key is not valid.
  void WriteBookmark(std::uint8_t* aBookmark, const TnxBookmarkValues& aValues, const std::uint8_t* aKey) const;
  // 0 or 10021.
  TnxErrorCode CheckBookmark(const std::uint8_t* aBookmark, std::uint32_t aSize) const;
  TnxErrorCode CompareBookmarks(const std::uint8_t* aBookmark1, const std::uint8_t* aBookmark2, int& aCompResult,
                                std::uint32_t aSize) const;
  // The key's values (or the reference number in record order; Null at the ends).
  TnxErrorCode BookmarkAsVariant(const std::uint8_t* aBookmark, std::uint32_t aSize, std::vector<TVariant>& aValues) const;

private:
  std::int32_t bmhIndexID;
  TnxBaseKeyEngine* bmhKeyEngine;
};

}  // namespace korvi
