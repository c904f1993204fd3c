#include "engine/base/nxsdBookmarkHandler.h"

#include <cstring>

#include "engine/base/nxllUtils.h"

namespace korvi {

namespace {

template <class T>
T Get(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}

template <class T>
void Put(std::uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof(T));
}

}  // namespace

void TnxBookmarkHandler::WriteBookmark(std::uint8_t* aBookmark, const TnxBookmarkValues& aValues,
                                       const std::uint8_t* aKey) const {
  std::uint32_t keyLen = bmhKeyEngine ? bmhKeyEngine->KeyLength() : 0;
  std::memset(aBookmark, 0, nxBookmarkHeaderSize);
  Put<std::int32_t>(aBookmark + 4, aValues.IndexID);
  aBookmark[8] = aValues.Position;
  aBookmark[9] = aValues.KeyValid ? 1 : 0;
  aBookmark[10] = aValues.Deleted ? 1 : 0;
  Put<std::int64_t>(aBookmark + 12, aValues.RefNr);
  Put<std::uint32_t>(aBookmark + 20, keyLen);
  if (keyLen) {
    if (aValues.KeyValid && aKey)
      bmhKeyEngine->CopyKey(aKey, aBookmark + nxBookmarkHeaderSize);
    else
      bmhKeyEngine->ClearKey(aBookmark + nxBookmarkHeaderSize);
  }
  Put<std::uint32_t>(aBookmark, nxElfHash(aBookmark + 4, 20 + keyLen));
}

TnxErrorCode TnxBookmarkHandler::CheckBookmark(const std::uint8_t* aBookmark, std::uint32_t aSize) const {
  if (!aBookmark) return DBIERR_INVALIDBOOKMARK;
  std::uint32_t keyLen = bmhKeyEngine ? bmhKeyEngine->KeyLength() : 0;
  // Nothing is read beyond the size the caller gives, whatever the bookmark says.
  if (aSize < nxBookmarkHeaderSize + keyLen) return DBIERR_INVALIDBOOKMARK;
  if (Get<std::int32_t>(aBookmark + 4) != (bmhKeyEngine ? bmhIndexID : -1)) return DBIERR_INVALIDBOOKMARK;
  if (Get<std::uint32_t>(aBookmark + 20) != keyLen) return DBIERR_INVALIDBOOKMARK;
  if (aBookmark[8] > ippEof) return DBIERR_INVALIDBOOKMARK;
  if (nxElfHash(aBookmark + 4, 20 + keyLen) != Get<std::uint32_t>(aBookmark)) return DBIERR_INVALIDBOOKMARK;
  return 0;
}

TnxErrorCode TnxBookmarkHandler::CompareBookmarks(const std::uint8_t* aBookmark1, const std::uint8_t* aBookmark2,
                                                  int& aCompResult, std::uint32_t aSize) const {
  if (TnxErrorCode r = CheckBookmark(aBookmark1, aSize)) return r;
  if (TnxErrorCode r = CheckBookmark(aBookmark2, aSize)) return r;
  auto p1 = static_cast<TnxIndexPathPosition>(aBookmark1[8]), p2 = static_cast<TnxIndexPathPosition>(aBookmark2[8]);
  if (p1 == ippUnknown) return DBIERR_INVALIDBOOKMARK;
  if (p1 == ippBof) {
    aCompResult = p2 == ippBof ? 0 : -1;
    return 0;
  }
  if (p1 == ippEof) {
    aCompResult = p2 == ippEof ? 0 : 1;
    return 0;
  }
  if (p2 == ippUnknown) return DBIERR_INVALIDBOOKMARK;
  if (p2 == ippBof) {
    aCompResult = 1;
    return 0;
  }
  if (p2 == ippEof) {
    aCompResult = -1;
    return 0;
  }
  int r = 0;
  if (bmhKeyEngine) {
    if (!aBookmark1[9] || !aBookmark2[9]) return DBIERR_INVALIDBOOKMARK;
    r = bmhKeyEngine->CompareKey(aBookmark1 + nxBookmarkHeaderSize, aBookmark2 + nxBookmarkHeaderSize, 0, 0);
  }
  if (r == 0) {
    std::int64_t a = Get<std::int64_t>(aBookmark1 + 12), b = Get<std::int64_t>(aBookmark2 + 12);
    r = a < b ? -1 : (b < a ? 1 : 0);
  }
  if (r == 0) {
    switch (p1) {
      case ippOnCrackBefore: r = p2 == ippOnCrackBefore ? 0 : -1; break;
      case ippOnCrackAfter: r = p2 == ippOnCrackAfter ? 0 : 1; break;
      case ippOnKey: r = p2 == ippOnCrackBefore ? 1 : (p2 == ippOnCrackAfter ? -1 : 0); break;
      default: break;
    }
  }
  aCompResult = r;
  return 0;
}

TnxErrorCode TnxBookmarkHandler::BookmarkAsVariant(const std::uint8_t* aBookmark, std::uint32_t aSize,
                                                   std::vector<TVariant>& aValues) const {
  aValues.clear();
  if (TnxErrorCode r = CheckBookmark(aBookmark, aSize)) return r;
  auto p = static_cast<TnxIndexPathPosition>(aBookmark[8]);
  if (p == ippBof || p == ippEof) {
    aValues.push_back(TVariant::Null());
    return 0;
  }
  if (p == ippUnknown) return DBIERR_INVALIDBOOKMARK;
  if (!bmhKeyEngine) {
    aValues.push_back(TVariant(static_cast<long long>(Get<std::int64_t>(aBookmark + 12))));
    return 0;
  }
  if (!aBookmark[9]) return DBIERR_INVALIDBOOKMARK;
  aValues = bmhKeyEngine->KeyAsVariants(aBookmark + nxBookmarkHeaderSize);
  return 0;
}

}  // namespace korvi
