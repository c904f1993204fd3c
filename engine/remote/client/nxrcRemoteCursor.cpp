#include <charconv>
#include <cstring>

#include "engine/base/nxllConvertException.h"
#include "engine/remote/client/nxrcRemoteServer.h"
#include "engine/remote/nxrmCatalogue.h"
#include "engine/remote/nxrmKeyChanges.h"
#include "engine/remote/nxrmOwnTransaction.h"

namespace korvi {

namespace {
void WriteMarked(TnxWriter& w, const void* aData, std::size_t aLen) {
  w.WriteListBegin();
  if (aLen) w.Write(aData, static_cast<std::int64_t>(aLen));
  w.WriteListEnd();
}
}  // namespace

TnxRemoteCursor::TnxRemoteCursor(TnxRemoteDatabase* aDatabase, std::uint32_t aTimeout, std::uint32_t aCursorID,
                                 std::int32_t aIndexID, std::unique_ptr<TnxDataDictionary> aDictionary,
                                 const std::string& aTableName)
    : TnxSqlAbstractCursor(aDatabase, aTimeout),
      rcSession(aDatabase->RemoteSession()),
      rcID(aCursorID),
      rcIndexID(aIndexID),
      rcDictionary(std::move(aDictionary)),
      rcTableName(aTableName) {
  rcRecordLength = rcDictionary->FieldsDescriptor()->RecordLength();
}

TnxRemoteCursor::~TnxRemoteCursor() {
  try {
    TnxBlockWriter b;
    b.U32(rcID);
    rcSession->ProcessRequest(this, nxmsg::Free(nxmsg::CursorBlock), Timeout(), b.b.data(), b.b.size(), nullptr);
  } catch (...) {
  }
}

std::uint32_t TnxRemoteCursor::BookmarkSize() {
  try {
    return rcDictionary->tdGetBookmarkSize(rcIndexID);
  } catch (...) {
    return 0;
  }
}
std::uint32_t TnxRemoteCursor::KeyLength() {
  try {
    return rcDictionary->tdGetKeyLen(rcIndexID);
  } catch (...) {
    return 0;
  }
}

TnxErrorCode TnxRemoteCursor::Block(std::uint32_t aMsgID, const TnxBlockWriter& aBlock,
                                    std::vector<std::uint8_t>* aReply) {
  return rcSession->ProcessRequest(this, aMsgID, Timeout(), aBlock.b.data(), aBlock.b.size(), aReply);
}

TnxErrorCode TnxRemoteCursor::Typed(std::uint32_t aMsgID, const TnxTypedArgs& aArgs, const TnxTypedReply& aReply,
                                    std::vector<std::uint8_t>* aRawReply) {
  return rcSession->TypedRequest(
      this, aMsgID, Timeout(),
      [&](TnxWriter& w) {
        w.WriteInteger(static_cast<std::int64_t>(rcID));
        if (aArgs) aArgs(w);
      },
      aReply, aRawReply);
}

void TnxRemoteCursor::PutTimeout(std::uint32_t aValue) {
  if (aValue == Timeout()) return;
  TnxSqlAbstractCursor::PutTimeout(aValue);
  TnxBlockWriter b;
  b.U32(rcID).U32(aValue);
  Block(nxmsg::Timeout(nxmsg::CursorBlock), b);
}

#define KORVI_ID_BLOCK(name) \
  TnxBlockWriter name;       \
  name.U32(rcID)

TnxErrorCode TnxRemoteCursor::SetToBegin() {
  KORVI_ID_BLOCK(b);
  return Block(nxmsg::SetToBegin, b);
}
TnxErrorCode TnxRemoteCursor::SetToEnd() {
  KORVI_ID_BLOCK(b);
  return Block(nxmsg::SetToEnd, b);
}
TnxErrorCode TnxRemoteCursor::SetToCursor(TnxAbstractCursor* aCursor) {
  if (aCursor == this) return 0;
  auto* other = dynamic_cast<TnxRemoteCursor*>(aCursor);
  if (!other || other->Session() != Session()) return 10020;
  KORVI_ID_BLOCK(b);
  b.U32(other->rcID);
  return Block(nxmsg::SetToCursor, b);
}
TnxErrorCode TnxRemoteCursor::SetToFilter(TnxBaseFilterDescriptor* aFilter, TnxBaseFilterDescriptor* aKeyFilter,
                                          bool aForward) {
  if (!aFilter || aKeyFilter) return DBIERR_NX_CAPABILITY;
  if (LocalFilterActive()) return DBIERR_NX_CAPABILITY;
  TnxMemoryStream ms;
  if (aFilter->WriteToStream(ms, rcSession->ServerVersion()) != 0) return DBIERR_NX_CAPABILITY;
  KORVI_ID_BLOCK(b);
  b.Raw(ms.Memory(), static_cast<std::size_t>(ms.Size())).Bool(aForward);
  return Block(nxmsg::SetToFilter, b);
}
TnxErrorCode TnxRemoteCursor::GetBookmark(std::uint8_t* aBookmark, std::uint32_t aSize) {
  KORVI_ID_BLOCK(b);
  b.U32(aSize);
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = Block(nxmsg::GetBookmark, b, &reply);
  if (r == 0 && aBookmark) {
    if (reply.size() < aSize) return DBIERR_NX_INCOMPATIBLESTREAM;
    std::memcpy(aBookmark, reply.data(), aSize);
  }
  return r;
}
TnxErrorCode TnxRemoteCursor::CompareBookmarks(const std::uint8_t* aBookmark1, const std::uint8_t* aBookmark2,
                                               std::uint32_t aSize, int& aCompResult) {
  aCompResult = 0;
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = Typed(
      nxmsg::CompareBookmarks,
      [&](TnxWriter& w) {
        w.WriteInteger(static_cast<std::int64_t>(aSize));
        WriteMarked(w, aBookmark1, aSize);
        WriteMarked(w, aBookmark2, aSize);
      },
      nullptr, &reply);
  if (r == 0) {
    if (reply.empty()) return DBIERR_NX_INCOMPATIBLESTREAM;
    aCompResult = static_cast<std::int8_t>(reply[0]);
  }
  return r;
}
TnxErrorCode TnxRemoteCursor::SetToBookmark(const std::uint8_t* aBookmark, std::uint32_t aSize) {
  return Typed(nxmsg::SetToBookmark, [&](TnxWriter& w) {
    w.WriteInteger(static_cast<std::int64_t>(aSize));
    WriteMarked(w, aBookmark, aSize);
  });
}
TnxErrorCode TnxRemoteCursor::BookmarkAsVariant(const std::uint8_t*, std::uint32_t, TVariant& aVariant) {
  aVariant = TVariant();
  return EnxBaseException::nxSetMessage(DBIERR_NX_CAPABILITY, std::string("BookmarkAsVariant requires a BookmarkHandler"));
}
TnxErrorCode TnxRemoteCursor::RecNoSupported() { return LocalFilterActive() ? DBIERR_NX_CAPABILITY : 0; }
TnxErrorCode TnxRemoteCursor::RecNoGet(std::uint32_t& aRecNo, bool aFlipOrder) {
  aRecNo = 0;
  if (LocalFilterActive()) return DBIERR_NX_CAPABILITY;
  KORVI_ID_BLOCK(b);
  b.Flag(aFlipOrder);
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = Block(nxmsg::RecNoGet, b, &reply);
  if (r == 0) {
    if (reply.size() < 4) return DBIERR_NX_INCOMPATIBLESTREAM;
    aRecNo = nxGetLe32(reply.data());
  }
  return r;
}
TnxErrorCode TnxRemoteCursor::RecNoSet(std::uint32_t aRecNo, bool aFlipOrder) {
  if (LocalFilterActive()) return DBIERR_NX_CAPABILITY;
  KORVI_ID_BLOCK(b);
  b.U32(aRecNo).Flag(aFlipOrder);
  return Block(nxmsg::RecNoSet, b);
}

bool TnxRemoteCursor::LocalFilterActive() {
  for (auto& f : rcLocalFilters)
    if (f.Active) return true;
  return false;
}
bool TnxRemoteCursor::LocalMatch(const std::uint8_t* aData) {
  for (auto& f : rcLocalFilters)
    if (f.Active && !f.Engine->MatchesBuffer(aData)) return false;
  return true;
}

TnxErrorCode TnxRemoteCursor::ReadRecord(std::uint32_t aMsgID, TnxLockType aLockType, std::uint8_t* aData) {
  bool filtered = aMsgID != nxmsg::RecordGet && LocalFilterActive();
  std::uint64_t deadline = filtered && rcFilterTimeout ? nxNowMs() + rcFilterTimeout : 0;
  std::uint16_t wanted = static_cast<std::uint16_t>(std::min<std::int32_t>(rcRecordLength, 0xFFFF));
  // A local filter needs the record even when the caller does not.
  if (!aData && !filtered) wanted = 0;
  while (true) {
    KORVI_ID_BLOCK(b);
    b.U8(static_cast<std::uint8_t>(aLockType)).U16(wanted).U16(static_cast<std::uint16_t>(BookmarkSize()));
    std::vector<std::uint8_t> reply;
    TnxErrorCode r = Block(aMsgID, b, &reply);
    if (r != 0) return r;
    if (reply.empty()) return 0;
    if (reply.size() < wanted) return DBIERR_NX_INCOMPATIBLESTREAM;
    if (filtered && !LocalMatch(reply.data())) {
      if (aLockType != nxltNoLock) RecordLockRelease(false);
      if (deadline && nxNowMs() > deadline) {
        if (aData) std::memcpy(aData, reply.data(), wanted);
        return DBIERR_NX_FILTERTIMEOUT;
      }
      continue;
    }
    if (aData) std::memcpy(aData, reply.data(), wanted);
    return 0;
  }
}

TnxErrorCode TnxRemoteCursor::RecordGet(TnxLockType aLockType, std::uint8_t* aData) {
  return ReadRecord(nxmsg::RecordGet, aLockType, aData);
}
TnxErrorCode TnxRemoteCursor::RecordGetNext(TnxLockType aLockType, std::uint8_t* aData) {
  return ReadRecord(nxmsg::RecordGetNext, aLockType, aData);
}
TnxErrorCode TnxRemoteCursor::RecordGetPrior(TnxLockType aLockType, std::uint8_t* aData) {
  return ReadRecord(nxmsg::RecordGetPrior, aLockType, aData);
}
TnxErrorCode TnxRemoteCursor::RecordInsert(TnxLockType aLockType, std::uint8_t* aData) {
  if (!aData) return DBIERR_INVALIDPARAM;
  if (aLockType != nxltNoLock && LocalFilterActive() && !LocalMatch(aData)) return DBIERR_RECLOCKFAILED;
  return Typed(nxmsg::RecordInsert, [&](TnxWriter& w) {
    w.WriteInteger(static_cast<std::int32_t>(aLockType));
    w.WriteInteger(rcRecordLength);
    WriteMarked(w, aData, static_cast<std::size_t>(rcRecordLength));
    w.WriteInteger(static_cast<std::int64_t>(BookmarkSize()));
  });
}
TnxErrorCode TnxRemoteCursor::RecordModify(std::uint8_t* aData, bool aReleaseLock) {
  if (!aData) return DBIERR_INVALIDPARAM;
  if (!aReleaseLock && LocalFilterActive() && !LocalMatch(aData)) return DBIERR_RECLOCKFAILED;
  return Typed(nxmsg::RecordModify, [&](TnxWriter& w) {
    w.WriteBoolean(aReleaseLock);
    w.WriteInteger(rcRecordLength);
    WriteMarked(w, aData, static_cast<std::size_t>(rcRecordLength));
    w.WriteInteger(static_cast<std::int64_t>(BookmarkSize()));
  });
}
TnxErrorCode TnxRemoteCursor::RecordDelete(std::uint8_t* aData) {
  if (LocalFilterActive()) {
    // A record the filter hides must not be deleted: read it under a write lock first.
    std::vector<std::uint8_t> tmp(static_cast<std::size_t>(rcRecordLength) + 4);
    std::uint8_t* buf = aData ? aData : tmp.data();
    if (TnxErrorCode r = RecordGet(nxltWriteLock, buf)) return r;
    if (!LocalMatch(buf)) return DBIERR_RECNOTFOUND;
    aData = nullptr;
  }
  KORVI_ID_BLOCK(b);
  b.U16(aData ? static_cast<std::uint16_t>(std::min<std::int32_t>(rcRecordLength, 0xFFFF)) : 0);
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = Block(nxmsg::RecordDelete, b, &reply);
  if (r == 0 && aData && !reply.empty())
    std::memcpy(aData, reply.data(), std::min<std::size_t>(reply.size(), static_cast<std::size_t>(rcRecordLength)));
  return r;
}
TnxErrorCode TnxRemoteCursor::RecordIsLocked(TnxLockType aLockType, TnxLockPresent& aLockPresent) {
  aLockPresent = lpNotAtAll;
  KORVI_ID_BLOCK(b);
  b.U8(static_cast<std::uint8_t>(aLockType));
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = Block(nxmsg::RecordIsLocked, b, &reply);
  if (r == 0) {
    if (reply.empty() || reply[0] > lpYesByAnother) return DBIERR_NX_INCOMPATIBLESTREAM;
    aLockPresent = static_cast<TnxLockPresent>(reply[0]);
  }
  return r;
}
TnxErrorCode TnxRemoteCursor::RecordLockRelease(bool aAllLocks) {
  KORVI_ID_BLOCK(b);
  b.Bool(aAllLocks);
  return Block(nxmsg::RecordLockRelease, b);
}
TnxErrorCode TnxRemoteCursor::AutoIncGet(std::uint32_t& aValue) {
  aValue = 0;
  KORVI_ID_BLOCK(b);
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = Block(nxmsg::AutoIncGet, b, &reply);
  if (r == 0) {
    if (reply.size() < 4) return DBIERR_NX_INCOMPATIBLESTREAM;
    aValue = nxGetLe32(reply.data());
  }
  return r;
}
TnxErrorCode TnxRemoteCursor::AutoIncSet(std::uint32_t aValue) {
  KORVI_ID_BLOCK(b);
  b.U32(aValue);
  return Block(nxmsg::AutoIncSet, b);
}

TnxErrorCode TnxRemoteCursor::FilterAddCustom(TnxBaseFilterDescriptor* aFilter, TnxFilterID& aFilterID) {
  aFilterID = 0;
  if (!aFilter) return DBIERR_INVALIDPARAM;
  TnxMemoryStream ms;
  TnxErrorCode served = 0;
  if (aFilter->WriteToStream(ms, rcSession->ServerVersion()) == 0) {
    KORVI_ID_BLOCK(b);
    b.Raw(ms.Memory(), static_cast<std::size_t>(ms.Size()));
    std::vector<std::uint8_t> reply;
    served = Block(nxmsg::FilterAddCustom, b, &reply);
    if (served == 0 && reply.size() >= 4 && nxGetLe32(reply.data()) != 0 &&
        (nxGetLe32(reply.data()) & 0x80000000u) == 0) {
      aFilterID = nxGetLe32(reply.data());
      return 0;
    }
  }
  // The server could not take it: the filter is evaluated here for its whole life. When it cannot
  // be made here either, the server's reason (a misspelt name, a syntax error) is the one to tell.
  try {
    TLocalFilter f;
    f.Engine = TnxBaseFilterEngine::CreateFor(aFilter, this);
    if (!f.Engine) return served != 0 ? served : DBIERR_NX_CAPABILITY;
    f.ID = rcNextLocalID++;
    aFilterID = f.ID;
    rcLocalFilters.push_back(std::move(f));
  } catch (const std::exception& e) {
    return served != 0 ? served : nxConvertException(e);
  }
  return 0;
}
TnxErrorCode TnxRemoteCursor::FilterSetTimeout(std::uint32_t aTimeout) {
  if (aTimeout == rcFilterTimeout) return 0;
  KORVI_ID_BLOCK(b);
  b.U32(aTimeout);
  TnxErrorCode r = Block(nxmsg::FilterSetTimeout, b);
  if (r == 0) rcFilterTimeout = aTimeout;
  return r;
}
TnxErrorCode TnxRemoteCursor::FilterActivate(TnxFilterID aFilterID) {
  bool any = false;
  for (auto& f : rcLocalFilters)
    if (aFilterID == 0 || f.ID == aFilterID) {
      f.Active = true;
      any = true;
    }
  if (aFilterID & 0x80000000u) return any ? 0 : DBIERR_INVALIDFILTERHANDLE;
  KORVI_ID_BLOCK(b);
  b.U32(aFilterID);
  TnxErrorCode r = Block(nxmsg::FilterActivate, b);
  return (aFilterID == 0 && any && r == DBIERR_INVALIDFILTERHANDLE) ? 0 : r;
}
TnxErrorCode TnxRemoteCursor::FilterDeactivate(TnxFilterID aFilterID) {
  bool any = false;
  for (auto& f : rcLocalFilters)
    if (aFilterID == 0 || f.ID == aFilterID) {
      f.Active = false;
      any = true;
    }
  if (aFilterID & 0x80000000u) return any ? 0 : DBIERR_INVALIDFILTERHANDLE;
  KORVI_ID_BLOCK(b);
  b.U32(aFilterID);
  TnxErrorCode r = Block(nxmsg::FilterDeactivate, b);
  return (aFilterID == 0 && any && r == DBIERR_INVALIDFILTERHANDLE) ? 0 : r;
}
TnxErrorCode TnxRemoteCursor::FilterRemove(TnxFilterID aFilterID) {
  std::size_t before = rcLocalFilters.size();
  std::erase_if(rcLocalFilters, [&](const TLocalFilter& f) { return aFilterID == 0 || f.ID == aFilterID; });
  bool any = rcLocalFilters.size() != before;
  if (aFilterID & 0x80000000u) return any ? 0 : DBIERR_INVALIDFILTERHANDLE;
  KORVI_ID_BLOCK(b);
  b.U32(aFilterID);
  TnxErrorCode r = Block(nxmsg::FilterRemove, b);
  return (aFilterID == 0 && r == DBIERR_INVALIDFILTERHANDLE) ? 0 : r;
}

TnxErrorCode TnxRemoteCursor::SwitchToIndex(const std::string& aIndexName, std::int32_t aIndexID, bool aPosnOnRec) {
  std::int32_t now = rcIndexID;
  TnxErrorCode r = Typed(
      nxmsg::SwitchToIndex,
      [&](TnxWriter& w) {
        w.WriteString(aIndexName);
        w.WriteInteger(aIndexID);
        w.WriteBoolean(aPosnOnRec);
      },
      [&](TnxReader& rd) { now = rd.ReadInteger(); });
  if (r == 0) rcIndexID = now;
  return r;
}
TnxErrorCode TnxRemoteCursor::GetIndexID(std::int32_t& aIndexID) {
  aIndexID = rcIndexID;
  return 0;
}

TnxErrorCode TnxRemoteCursor::SetToKey(TnxSearchKeyAction aSearchAction, std::int32_t aFieldCount,
                                       std::int32_t aPartialLen, bool aDirectKey, const std::uint8_t* aKeyData) {
  std::size_t len = aKeyData ? (aDirectKey ? KeyLength() : static_cast<std::size_t>(rcRecordLength)) : 0;
  KORVI_ID_BLOCK(b);
  b.I32(aFieldCount).I32(aPartialLen).U8(static_cast<std::uint8_t>(aSearchAction)).Flag(aDirectKey).Raw(aKeyData, len);
  return Block(nxmsg::SetToKey, b);
}
TnxErrorCode TnxRemoteCursor::RecordGetForKey(std::int32_t aFieldCount, std::int32_t aPartialLen, bool aDirectKey,
                                              const std::uint8_t* aKeyData, std::uint8_t* aData, bool aMatchFirst,
                                              bool aFirstCall) {
  std::size_t len = aKeyData ? (aDirectKey ? KeyLength() : static_cast<std::size_t>(rcRecordLength)) : 0;
  std::uint16_t wanted = aData ? static_cast<std::uint16_t>(std::min<std::int32_t>(rcRecordLength, 0xFFFF)) : 0;
  while (true) {
    KORVI_ID_BLOCK(b);
    b.I32(aFieldCount).I32(aPartialLen).Bool(aMatchFirst).Bool(aFirstCall).U16(wanted);
    b.U16(static_cast<std::uint16_t>(BookmarkSize())).Flag(aDirectKey).Raw(aKeyData, len);
    std::vector<std::uint8_t> reply;
    TnxErrorCode r = Block(nxmsg::RecordGetForKey, b, &reply);
    if (r != 0) return r;
    if (LocalFilterActive() && reply.size() >= wanted && wanted && !LocalMatch(reply.data())) {
      aFirstCall = false;
      continue;
    }
    if (aData && reply.size() >= wanted) std::memcpy(aData, reply.data(), wanted);
    return 0;
  }
}
TnxErrorCode TnxRemoteCursor::RangeReset() {
  KORVI_ID_BLOCK(b);
  return Block(nxmsg::RangeReset, b);
}
TnxErrorCode TnxRemoteCursor::RangeSet(std::int32_t aFieldCount1, std::int32_t aPartialLen1, bool aDirectKey1,
                                       const std::uint8_t* aKeyData1, bool aKeyIncl1, std::int32_t aFieldCount2,
                                       std::int32_t aPartialLen2, bool aDirectKey2, const std::uint8_t* aKeyData2,
                                       bool aKeyIncl2) {
  auto lenOf = [&](const std::uint8_t* k, bool direct) -> std::uint32_t {
    return k ? (direct ? KeyLength() : static_cast<std::uint32_t>(rcRecordLength)) : 0;
  };
  std::uint32_t l1 = lenOf(aKeyData1, aDirectKey1), l2 = lenOf(aKeyData2, aDirectKey2);
  KORVI_ID_BLOCK(b);
  b.I32(aFieldCount1).I32(aPartialLen1).U32(l1).Bool(aKeyIncl1).Flag(aDirectKey1);
  b.I32(aFieldCount2).I32(aPartialLen2).U32(l2).Bool(aKeyIncl2).Flag(aDirectKey2);
  b.Raw(aKeyData1, l1).Raw(aKeyData2, l2);
  return Block(nxmsg::RangeSet, b);
}
TnxErrorCode TnxRemoteCursor::CompareKeys(std::int32_t aFieldCount, std::int32_t aPartialLen, bool aDirectKey1,
                                          const std::uint8_t* aKeyData1, bool aDirectKey2,
                                          const std::uint8_t* aKeyData2, int& aResult) {
  aResult = 0;
  std::uint32_t l1 = aKeyData1 ? (aDirectKey1 ? KeyLength() : static_cast<std::uint32_t>(rcRecordLength)) : 0;
  std::uint32_t l2 = aKeyData2 ? (aDirectKey2 ? KeyLength() : static_cast<std::uint32_t>(rcRecordLength)) : 0;
  KORVI_ID_BLOCK(b);
  b.I32(aFieldCount).I32(aPartialLen).U32(l1).Flag(aDirectKey1).U32(l2).Flag(aDirectKey2);
  b.Raw(aKeyData1, l1).Raw(aKeyData2, l2);
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = Block(nxmsg::CompareKeys, b, &reply);
  if (r == 0) {
    if (reply.empty()) return DBIERR_NX_INCOMPATIBLESTREAM;
    aResult = static_cast<std::int8_t>(reply[0]);
  }
  return r;
}

TnxErrorCode TnxRemoteCursor::KeyFilterAddCustom(TnxBaseFilterDescriptor* aFilter, TnxKeyFilterID& aFilterID) {
  aFilterID = 0;
  if (!aFilter) return DBIERR_INVALIDPARAM;
  TnxMemoryStream ms;
  if (aFilter->WriteToStream(ms, rcSession->ServerVersion()) != 0) return DBIERR_NX_CAPABILITY;
  KORVI_ID_BLOCK(b);
  b.Raw(ms.Memory(), static_cast<std::size_t>(ms.Size()));
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = Block(nxmsg::KeyFilterAddCustom, b, &reply);
  if (r != 0 || reply.size() < 4) return DBIERR_NX_CAPABILITY;
  aFilterID = nxGetLe32(reply.data());
  return 0;
}
TnxErrorCode TnxRemoteCursor::KeyFilterActivate(TnxKeyFilterID aFilterID) {
  KORVI_ID_BLOCK(b);
  b.U32(aFilterID);
  return Block(nxmsg::KeyFilterActivate, b);
}
TnxErrorCode TnxRemoteCursor::KeyFilterDeactivate(TnxKeyFilterID aFilterID) {
  KORVI_ID_BLOCK(b);
  b.U32(aFilterID);
  return Block(nxmsg::KeyFilterDeactivate, b);
}
TnxErrorCode TnxRemoteCursor::KeyFilterRemove(TnxKeyFilterID aFilterID) {
  KORVI_ID_BLOCK(b);
  b.U32(aFilterID);
  return Block(nxmsg::KeyFilterRemove, b);
}

TnxErrorCode TnxRemoteCursor::RecordGetBatch(std::int32_t aCutoffSize, TnxRecordGetBatchExOptions aOptions,
                                             TnxMemoryStream& aStream, std::int32_t aMaxRecords, bool aForward) {
  if (LocalFilterActive()) return DBIERR_NX_CAPABILITY;
  TnxRecordGetBatchExOptions opts = aForward ? (aOptions & ~gboBackwards) : (aOptions | gboBackwards);
  KORVI_ID_BLOCK(b);
  b.I32(aCutoffSize);
  if (aMaxRecords > 0) b.I32(aMaxRecords);
  b.U8(opts);
  // Emptied, not given back: a caller reading batch after batch keeps the stream's memory.
  aStream.SetSize(0);
  aStream.SetPosition(0);
  TnxErrorCode r = rcSession->ProcessRequestInto(this, aMaxRecords > 0 ? nxmsg::RecordGetBatchMax : nxmsg::RecordGetBatch,
                                                 Timeout(), b.b.data(), b.b.size(), aStream);
  aStream.Seek(0, soBeginning);
  return r;
}
// The stream's first four bytes carry the cursor on the wire: they are set in the caller's stream
// for the request and given back after it, instead of copying the whole batch for them.
TnxErrorCode TnxRemoteCursor::SendInsertBatch(std::uint32_t aMsgID, TnxMemoryStream& aStream) {
  if (aStream.Size() < 4) return DBIERR_INVALIDPARAM;
  std::uint8_t* data = aStream.Memory();
  std::uint8_t kept[4];
  std::memcpy(kept, data, 4);
  for (int i = 0; i < 4; ++i) data[i] = static_cast<std::uint8_t>(rcID >> (8 * i));
  TnxErrorCode r = 0;
  try {
    r = rcSession->ProcessRequest(this, aMsgID, Timeout(), data, static_cast<std::size_t>(aStream.Size()), nullptr);
  } catch (...) {
    std::memcpy(data, kept, 4);
    throw;
  }
  std::memcpy(data, kept, 4);
  return r;
}
TnxErrorCode TnxRemoteCursor::RecordInsertBatch(TnxMemoryStream& aStream) {
  return SendInsertBatch(nxmsg::RecordInsertBatch, aStream);
}
TnxErrorCode TnxRemoteCursor::RecordInsertBatchInTransaction(TnxMemoryStream& aStream) {
  if (!rcNoBatchInTrans) {
    const TnxErrorCode r = SendInsertBatch(nxmsg::RecordInsertBatchInTrans, aStream);
    if (r != DBIERR_NX_MSGUNKNOWN) return r;
    // A server without the request: the transaction is begun and ended from here.
    rcNoBatchInTrans = true;
  }
  return nxStepsInOwnTransaction(Database(), [&] { return RecordInsertBatch(aStream); });
}
TnxErrorCode TnxRemoteCursor::RecordModifyWithBlobs(std::uint8_t* aData, bool aReleaseLock,
                                                    const std::vector<TBlobContents>& aBlobs) {
  if (!aData) return DBIERR_INVALIDPARAM;
  for (const TBlobContents& b : aBlobs)
    if (b.Len && !b.Data) return DBIERR_INVALIDPARAM;
  if (!aReleaseLock && LocalFilterActive() && !LocalMatch(aData)) return DBIERR_RECLOCKFAILED;
  if (!rcNoModifyWithBlobs) {
    const TnxErrorCode r = Typed(nxmsg::RecordModifyWithBlobs, [&](TnxWriter& w) {
      w.WriteBoolean(aReleaseLock);
      w.WriteInteger(rcRecordLength);
      WriteMarked(w, aData, static_cast<std::size_t>(rcRecordLength));
      w.WriteInteger(static_cast<std::int64_t>(aBlobs.size()));
      for (const TBlobContents& b : aBlobs) {
        w.WriteInteger(b.FieldNo);
        w.WriteInteger(b.BlobNr);
        w.WriteInteger(static_cast<std::int64_t>(b.Len));
        if (b.Len) w.Write(b.Data, b.Len);
      }
    });
    if (r != DBIERR_NX_MSGUNKNOWN) return r;
    // A server without the request: the same steps one by one, bracketed from here.
    rcNoModifyWithBlobs = true;
  }
  return nxStepsInOwnTransaction(Database(), [&] {
    for (const TBlobContents& b : aBlobs) {
      TnxErrorCode r = BlobTruncate(b.FieldNo, b.BlobNr, 0);
      if (r == 0 && b.Len) r = BlobWrite(b.FieldNo, b.BlobNr, 0, b.Len, b.Data);
      if (r != 0) return r;
    }
    return RecordModify(aData, aReleaseLock);
  });
}
// The BLOB number a record holds in a BLOB field; 0 for none (a null field).
std::int64_t TnxRemoteCursor::BlobNrIn(std::int32_t aField, const std::uint8_t* aRecord) {
  TnxFieldsDescriptor* fields = rcDictionary->FieldsDescriptor();
  if (aField < 0 || aField >= fields->FieldCount() || fields->IsRecordFieldNull(aField, aRecord)) return 0;
  std::int64_t nr = 0;
  std::memcpy(&nr, aRecord + fields->FieldDescriptor(aField)->Offset(), 8);
  return nr;
}
TnxErrorCode TnxRemoteCursor::GetForKeyWithBlobs(std::int32_t aFieldCount, const std::uint8_t* aKey,
                                                 const std::vector<std::int32_t>& aBlobFields, TFoundRecord& aFound) {
  aFound.Record.assign(static_cast<std::size_t>(rcRecordLength) + 4, 0);
  aFound.Blobs.clear();
  aFound.Status = RecordGetForKey(aFieldCount, 0, false, aKey, aFound.Record.data(), true, true);
  aFound.Record.resize(static_cast<std::size_t>(rcRecordLength));
  if (aFound.Status != 0) return 0;
  for (std::int32_t field : aBlobFields) {
    const std::int64_t nr = BlobNrIn(field, aFound.Record.data());
    if (nr == 0) continue;
    std::uint32_t len = 0;
    TnxErrorCode r = BlobGetLength(field, nr, len, false);
    TnxMemoryStream s;
    if (r == 0) r = BlobReadWhole(field, nr, len, s);
    if (r != 0) return r;
    const auto* d = static_cast<const std::uint8_t*>(s.Memory());
    aFound.Blobs.emplace_back(field, std::vector<std::uint8_t>(d, d + s.Size()));
  }
  return 0;
}
TnxErrorCode TnxRemoteCursor::RecordsGetForKeys(std::int32_t aFieldCount, const std::vector<const std::uint8_t*>& aKeys,
                                                const std::vector<std::int32_t>& aBlobFields,
                                                std::vector<TFoundRecord>& aFound) {
  aFound.clear();
  aFound.reserve(aKeys.size());
  for (const std::uint8_t* k : aKeys)
    if (!k) return DBIERR_INVALIDPARAM;
  // A filter evaluated here must see each record the server finds: one search per key then.
  const bool each = rcNoGetForKeys || LocalFilterActive();
  // Requests of a bounded size, as the deletes' and inserts': the keys not answered yet are not
  // sent again and again whole, and the server's copy of a request stays small.
  constexpr std::size_t kKeysPerRequest = 1024;
  while (!each && aFound.size() < aKeys.size()) {
    // The server answers as many keys as its reply takes; the rest go in the next request.
    const std::size_t from = aFound.size();
    const std::size_t to = std::min(aKeys.size(), from + kKeysPerRequest);
    const TnxErrorCode r = Typed(
        nxmsg::RecordsGetForKeys,
        [&](TnxWriter& w) {
          w.WriteInteger(aFieldCount);
          w.WriteInteger(rcRecordLength);
          w.WriteInteger(static_cast<std::int64_t>(to - from));
          for (std::size_t i = from; i < to; ++i)
            WriteMarked(w, aKeys[i], static_cast<std::size_t>(rcRecordLength));
          w.WriteInteger(static_cast<std::int64_t>(aBlobFields.size()));
          for (std::int32_t f : aBlobFields) w.WriteInteger(f);
        },
        [&](TnxReader& rd) {
          const std::int64_t answered = rd.ReadInt64();
          if (answered < 0 || answered > static_cast<std::int64_t>(to - from))
            throw EnxBaseException(DBIERR_NX_INCOMPATIBLESTREAM);
          for (std::int64_t i = 0; i < answered; ++i) {
            TFoundRecord& f = aFound.emplace_back();
            f.Status = static_cast<TnxErrorCode>(rd.ReadInt64());
            if (f.Status != 0) continue;
            f.Record.resize(static_cast<std::size_t>(rcRecordLength));
            rd.Read(f.Record.data(), rcRecordLength);
            const std::int64_t blobs = rd.ReadInt64();
            for (std::int64_t b = 0; b < blobs; ++b) {
              const std::int32_t field = rd.ReadInteger();
              const std::int64_t n = rd.ReadInt64();
              if (n < 0 || n > rd.Available()) throw EnxBaseException(DBIERR_NX_INCOMPATIBLESTREAM);
              std::vector<std::uint8_t> data(static_cast<std::size_t>(n));
              if (n) rd.Read(data.data(), n);
              f.Blobs.emplace_back(field, std::move(data));
            }
          }
        });
    if (r == DBIERR_NX_MSGUNKNOWN && from == 0) {
      // A server of the previous version: searched per key from now on.
      rcNoGetForKeys = true;
      aFound.clear();
      break;
    }
    if (r != 0) {
      aFound.resize(from);
      return r;
    }
    // A record whose answer fits no reply: read here piece by piece, then the rest again.
    if (aFound.size() == from)
      if (TnxErrorCode e = GetForKeyWithBlobs(aFieldCount, aKeys[from], aBlobFields, aFound.emplace_back())) return e;
  }
  for (std::size_t i = aFound.size(); i < aKeys.size(); ++i)
    if (TnxErrorCode r = GetForKeyWithBlobs(aFieldCount, aKeys[i], aBlobFields, aFound.emplace_back())) return r;
  return 0;
}
TnxErrorCode TnxRemoteCursor::DeleteForKey(std::int32_t aFieldCount, const std::uint8_t* aKey,
                                           const std::vector<TDeleteCondition>& aConditions, TDeleteAnswer& aAnswer) {
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(rcRecordLength) + 4, 0);
  bool meets = RecordGetForKey(aFieldCount, 0, false, aKey, buf.data(), true, true) == 0;
  TnxFieldsDescriptor* fields = rcDictionary->FieldsDescriptor();
  for (std::size_t i = 0; meets && i < aConditions.size(); ++i)
    meets = nxKeyDeleteFieldMeets(fields, aConditions[i].Field, aConditions[i].Op, buf.data(), aKey);
  aAnswer = TDeleteAnswer{};
  if (!meets) return 0;
  aAnswer.Code = RecordDelete(nullptr);
  aAnswer.Result = aAnswer.Code == 0 ? TDeleteAnswer::Deleted : TDeleteAnswer::Failed;
  return 0;
}
TnxErrorCode TnxRemoteCursor::RecordsDeleteForKeys(std::int32_t aFieldCount,
                                                   const std::vector<const std::uint8_t*>& aKeys,
                                                   const std::vector<TDeleteCondition>& aConditions,
                                                   std::vector<TDeleteAnswer>& aAnswers) {
  aAnswers.clear();
  aAnswers.reserve(aKeys.size());
  TnxFieldsDescriptor* fields = rcDictionary->FieldsDescriptor();
  for (const std::uint8_t* k : aKeys)
    if (!k) return DBIERR_INVALIDPARAM;
  for (const TDeleteCondition& d : aConditions)
    if (d.Field < 0 || d.Field >= fields->FieldCount() || (d.Op != kdEqual && d.Op != kdGreater) ||
        (d.Op == kdGreater && !nxKeyDeleteComparable(fields->FieldDescriptor(d.Field)->FieldType())))
      return DBIERR_INVALIDPARAM;
  // A filter evaluated here must see each record before it goes: one search per key then.
  const bool each = rcNoDeleteForKeys || LocalFilterActive();
  // Requests of a bounded size: a few hundred keys each are most of the saving already.
  constexpr std::size_t kKeysPerRequest = 1024;
  while (!each && aAnswers.size() < aKeys.size()) {
    const std::size_t from = aAnswers.size();
    const std::size_t to = std::min(aKeys.size(), from + kKeysPerRequest);
    const TnxErrorCode r = Typed(
        nxmsg::RecordsDeleteForKeys,
        [&](TnxWriter& w) {
          w.WriteInteger(aFieldCount);
          w.WriteInteger(rcRecordLength);
          w.WriteInteger(static_cast<std::int64_t>(to - from));
          for (std::size_t i = from; i < to; ++i) WriteMarked(w, aKeys[i], static_cast<std::size_t>(rcRecordLength));
          w.WriteInteger(static_cast<std::int64_t>(aConditions.size()));
          for (const TDeleteCondition& d : aConditions) {
            w.WriteInteger(d.Field);
            w.WriteInteger(static_cast<std::int32_t>(d.Op));
          }
        },
        [&](TnxReader& rd) {
          if (rd.ReadInt64() != static_cast<std::int64_t>(to - from)) throw EnxBaseException(DBIERR_NX_INCOMPATIBLESTREAM);
          for (std::size_t i = from; i < to; ++i) {
            TDeleteAnswer& a = aAnswers.emplace_back();
            switch (rd.ReadInt64()) {
              case 0: a.Result = TDeleteAnswer::Deleted; break;
              case 1: a.Result = TDeleteAnswer::NotMatched; break;
              case 2:
                a.Result = TDeleteAnswer::Failed;
                a.Code = static_cast<TnxErrorCode>(rd.ReadInt64());
                break;
              default: throw EnxBaseException(DBIERR_NX_INCOMPATIBLESTREAM);
            }
          }
        });
    if (r == DBIERR_NX_MSGUNKNOWN && from == 0) {
      // A server of the previous version: deleted per key from now on.
      rcNoDeleteForKeys = true;
      aAnswers.clear();
      break;
    }
    if (r != 0) {
      // What the server answered of this request is not known to have happened: the caller's
      // transaction decides.
      aAnswers.resize(from);
      return r;
    }
  }
  for (std::size_t i = aAnswers.size(); i < aKeys.size(); ++i)
    if (TnxErrorCode r = DeleteForKey(aFieldCount, aKeys[i], aConditions, aAnswers.emplace_back())) return r;
  return 0;
}
TnxErrorCode TnxRemoteCursor::RecordsInsertEach(const std::vector<const std::uint8_t*>& aRecords,
                                                std::vector<TnxErrorCode>& aCodes) {
  aCodes.clear();
  aCodes.reserve(aRecords.size());
  for (const std::uint8_t* rec : aRecords)
    if (!rec) return DBIERR_INVALIDPARAM;
  // Requests of a bounded size: a few hundred records each are most of the saving already.
  constexpr std::size_t kRecordsPerRequest = 1024;
  std::vector<std::uint8_t> copy;
  while (!rcNoInsertEach && aCodes.size() < aRecords.size()) {
    const std::size_t from = aCodes.size();
    const std::size_t to = std::min(aRecords.size(), from + kRecordsPerRequest);
    const TnxErrorCode r = Typed(
        nxmsg::RecordsInsertEach,
        [&](TnxWriter& w) {
          w.WriteInteger(rcRecordLength);
          w.WriteInteger(static_cast<std::int64_t>(to - from));
          for (std::size_t i = from; i < to; ++i)
            WriteMarked(w, aRecords[i], static_cast<std::size_t>(rcRecordLength));
        },
        [&](TnxReader& rd) {
          if (rd.ReadInt64() != static_cast<std::int64_t>(to - from)) throw EnxBaseException(DBIERR_NX_INCOMPATIBLESTREAM);
          for (std::size_t i = from; i < to; ++i) aCodes.push_back(static_cast<TnxErrorCode>(rd.ReadInt64()));
        });
    if (r == DBIERR_NX_MSGUNKNOWN && from == 0) {
      // A server of the previous version: inserted per record from now on.
      rcNoInsertEach = true;
      aCodes.clear();
      break;
    }
    if (r != 0) {
      // What the server did of this request is not known: the caller's transaction decides.
      aCodes.resize(from);
      return r;
    }
  }
  for (std::size_t i = aCodes.size(); i < aRecords.size(); ++i) {
    // RecordInsert may write into its buffer; the caller's record stays as it was given.
    copy.assign(aRecords[i], aRecords[i] + rcRecordLength);
    copy.resize(static_cast<std::size_t>(rcRecordLength) + 4, 0);
    aCodes.push_back(RecordInsert(nxltNoLock, copy.data()));
  }
  return 0;
}
TnxErrorCode TnxRemoteCursor::ModifyForKey(std::int32_t aFieldCount, bool aReleaseLock, const TKeyChange& aChange,
                                           TKeyChangeAnswer& aAnswer) {
  const auto len = static_cast<std::size_t>(rcRecordLength);
  std::vector<std::uint8_t> stored(len + 4, 0);
  aAnswer = TKeyChangeAnswer{};
  if (const TnxErrorCode r = RecordGetForKey(aFieldCount, 0, false, aChange.Record, stored.data(), true, true)) {
    aAnswer.Result = TKeyChangeAnswer::NotFound;
    aAnswer.Code = r;
    return 0;
  }
  TnxFieldsDescriptor* fields = rcDictionary->FieldsDescriptor();
  std::vector<TBlobContents> carried;
  for (const TKeyChangeBlob& b : aChange.Blobs) {
    const std::int64_t nr = nxKeyChangeBlobNr(fields, b.FieldNo, stored.data());
    switch (nxKeyChangeBlobStep(nr, b.Present)) {
      case TnxKeyChangeBlob::Keep: break;
      case TnxKeyChangeBlob::Rewrite: carried.push_back({b.FieldNo, nr, b.Data, b.Len}); break;
      case TnxKeyChangeBlob::Apart: aAnswer.Result = TKeyChangeAnswer::NotCarried; return 0;
    }
  }
  std::vector<std::uint8_t> changed(len + 4, 0);
  nxKeyChangeLay(stored.data(), aChange.Record, aChange.Written, changed.data(), len);
  aAnswer.Code = RecordModifyWithBlobs(changed.data(), aReleaseLock, carried);
  return 0;
}
TnxErrorCode TnxRemoteCursor::RecordsModifyForKeys(std::int32_t aFieldCount, bool aReleaseLock,
                                                   const std::vector<TKeyChange>& aChanges,
                                                   std::vector<TKeyChangeAnswer>& aAnswers) {
  aAnswers.clear();
  aAnswers.reserve(aChanges.size());
  TnxFieldsDescriptor* fields = rcDictionary->FieldsDescriptor();
  for (const TKeyChange& c : aChanges) {
    if (!c.Record || !c.Written) return DBIERR_INVALIDPARAM;
    for (const TKeyChangeBlob& b : c.Blobs)
      if (b.FieldNo < 0 || b.FieldNo >= fields->FieldCount() ||
          !nxIsBlobFieldType(fields->FieldDescriptor(b.FieldNo)->FieldType()) || (b.Len && !b.Data) ||
          (!b.Present && b.Len))
        return DBIERR_INVALIDPARAM;
  }
  // The answers end with a change the caller makes its own way.
  const auto stopped = [&] { return !aAnswers.empty() && aAnswers.back().Result == TKeyChangeAnswer::NotCarried; };
  // A filter evaluated here must see each record before it changes.
  const bool each = rcNoModifyForKeys || LocalFilterActive();
  // Requests of a bounded size: a few hundred changes each are most of the saving already, and
  // the contents they carry stay within a few megabytes.
  constexpr std::size_t kChangesPerRequest = 512;
  constexpr std::uint64_t kBytesPerRequest = 4u << 20;
  while (!each && aAnswers.size() < aChanges.size() && !stopped()) {
    const std::size_t from = aAnswers.size();
    std::size_t to = from;
    std::uint64_t bytes = 0;
    while (to < aChanges.size() && to - from < kChangesPerRequest) {
      std::uint64_t own = 2 * static_cast<std::uint64_t>(rcRecordLength);
      for (const TKeyChangeBlob& b : aChanges[to].Blobs) own += b.Len;
      if (to > from && bytes + own > kBytesPerRequest) break;
      bytes += own;
      ++to;
    }
    const TnxErrorCode r = Typed(
        nxmsg::RecordsModifyForKeys,
        [&](TnxWriter& w) {
          w.WriteInteger(aFieldCount);
          w.WriteBoolean(aReleaseLock);
          w.WriteInteger(rcRecordLength);
          w.WriteInteger(static_cast<std::int64_t>(to - from));
          for (std::size_t i = from; i < to; ++i) {
            const TKeyChange& c = aChanges[i];
            WriteMarked(w, c.Record, static_cast<std::size_t>(rcRecordLength));
            WriteMarked(w, c.Written, static_cast<std::size_t>(rcRecordLength));
            w.WriteInteger(static_cast<std::int64_t>(c.Blobs.size()));
            for (const TKeyChangeBlob& b : c.Blobs) {
              w.WriteInteger(b.FieldNo);
              w.WriteBoolean(b.Present);
              w.WriteInteger(static_cast<std::int64_t>(b.Len));
              if (b.Len) w.Write(b.Data, b.Len);
            }
          }
        },
        [&](TnxReader& rd) {
          const std::int64_t answered = rd.ReadInt64();
          if (answered < 0 || answered > static_cast<std::int64_t>(to - from))
            throw EnxBaseException(DBIERR_NX_INCOMPATIBLESTREAM);
          for (std::int64_t i = 0; i < answered; ++i) {
            TKeyChangeAnswer& a = aAnswers.emplace_back();
            switch (rd.ReadInteger()) {
              case 0: a.Result = TKeyChangeAnswer::Changed; a.Code = static_cast<TnxErrorCode>(rd.ReadInt64()); break;
              case 1: a.Result = TKeyChangeAnswer::NotFound; a.Code = static_cast<TnxErrorCode>(rd.ReadInt64()); break;
              case 2:
                // The answers end with the change the caller makes itself.
                if (i + 1 != answered) throw EnxBaseException(DBIERR_NX_INCOMPATIBLESTREAM);
                a.Result = TKeyChangeAnswer::NotCarried;
                break;
              default: throw EnxBaseException(DBIERR_NX_INCOMPATIBLESTREAM);
            }
          }
          if (answered < static_cast<std::int64_t>(to - from) && !stopped())
            throw EnxBaseException(DBIERR_NX_INCOMPATIBLESTREAM);
        });
    if (r == DBIERR_NX_MSGUNKNOWN && from == 0) {
      // A server of the previous version: changed per key from now on.
      rcNoModifyForKeys = true;
      aAnswers.clear();
      break;
    }
    if (r != 0) {
      // What the server did of this request is not known: the caller's transaction decides.
      aAnswers.resize(from);
      return r;
    }
  }
  for (std::size_t i = aAnswers.size(); i < aChanges.size() && !stopped(); ++i)
    if (TnxErrorCode r = ModifyForKey(aFieldCount, aReleaseLock, aChanges[i], aAnswers.emplace_back())) return r;
  return 0;
}
TnxErrorCode TnxRemoteCursor::CopyRecords(TnxAbstractCursor* aDestCursor, TnxBlobCopyMode aBlobCopyMode,
                                          std::int32_t aMaxTransSize) {
  return CopyRecordsEx(aDestCursor, aBlobCopyMode, aMaxTransSize, false);
}
TnxErrorCode TnxRemoteCursor::CopyRecordsEx(TnxAbstractCursor* aDestCursor, TnxBlobCopyMode aBlobCopyMode,
                                            std::int32_t aMaxTransSize, bool aCheckValFields) {
  if (aBlobCopyMode == nxbcmCreateLink)
    return EnxBaseException::nxSetMessage(DBIERR_INVALIDPARAM,
                                          std::string("nxbcmCreateLink is not a valid BlobCopyMode for TnxRemoteCursor"));
  if (LocalFilterActive()) return DBIERR_NX_CAPABILITY;
  auto* dest = dynamic_cast<TnxRemoteCursor*>(aDestCursor);
  if (!dest || dest->Session() != Session()) return DBIERR_NX_SAMESESSION;
  KORVI_ID_BLOCK(b);
  b.U32(dest->rcID).U8(static_cast<std::uint8_t>(aBlobCopyMode)).I32(aMaxTransSize).Bool(aCheckValFields);
  return Block(nxmsg::CopyRecordsEx, b);
}
TnxErrorCode TnxRemoteCursor::DeleteRecords() {
  if (!LocalFilterActive()) {
    KORVI_ID_BLOCK(b);
    return Block(nxmsg::DeleteRecords, b);
  }
  // With a local filter the matching records are deleted here, inside one transaction.
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(rcRecordLength) + 4);
  if (TnxErrorCode r = SetToBegin()) return r;
  TnxAbstractDatabase* db = Database();
  if (TnxErrorCode r = db->TransactionStart(true, false)) return r;
  TnxErrorCode r = 0;
  while (true) {
    r = RecordGetNext(nxltWriteLock, buf.data());
    if (r == DBIERR_NX_FILTERTIMEOUT) continue;
    if (r == DBIERR_EOF) {
      r = 0;
      break;
    }
    if (r != 0) break;
    KORVI_ID_BLOCK(b);
    b.U16(0);
    TnxErrorCode d = Block(nxmsg::RecordDelete, b);
    if (d != 0 && d != 8708 && d != 8709 && d != 8710) {
      r = d;
      break;
    }
  }
  if (r == 0) return db->TransactionCommit();
  db->TransactionRollback();
  return r;
}

TnxErrorCode TnxRemoteCursor::BlobCreate(std::int32_t aFieldNo, std::int64_t& aBlobNr) {
  aBlobNr = 0;
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = Typed(nxmsg::BlobCreate, [&](TnxWriter& w) { w.WriteInteger(aFieldNo); }, nullptr, &reply);
  if (r == 0) {
    if (reply.size() < 8) return DBIERR_NX_INCOMPATIBLESTREAM;
    aBlobNr = TnxBlockReader(reply).I64();
  }
  return r;
}
TnxErrorCode TnxRemoteCursor::BlobCreateFile(std::int32_t aFieldNo, const std::string& aFileName, std::int64_t& aBlobNr) {
  // The server takes the name within the table's database folder only, as the embedded engine does.
  aBlobNr = 0;
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = Typed(
      nxmsg::BlobCreateFile,
      [&](TnxWriter& w) {
        w.WriteInteger(aFieldNo);
        w.WriteString(aFileName);
      },
      nullptr, &reply);
  if (r == 0) {
    if (reply.size() < 8) return DBIERR_NX_INCOMPATIBLESTREAM;
    aBlobNr = TnxBlockReader(reply).I64();
  }
  return r;
}
TnxErrorCode TnxRemoteCursor::BlobDelete(std::int32_t aFieldNo, std::int64_t aBlobNr) {
  return Typed(nxmsg::BlobDelete, [&](TnxWriter& w) {
    w.WriteInteger(aFieldNo);
    w.WriteInteger(aBlobNr);
  });
}
TnxErrorCode TnxRemoteCursor::BlobFree(std::int32_t aFieldNo, std::int64_t aBlobNr) {
  return Typed(nxmsg::BlobFree, [&](TnxWriter& w) {
    w.WriteInteger(aFieldNo);
    w.WriteInteger(aBlobNr);
  });
}
TnxErrorCode TnxRemoteCursor::BlobRead(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset,
                                       std::uint32_t aLen, TStream& aStream, bool aReadOrg) {
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = Typed(
      nxmsg::BlobRead,
      [&](TnxWriter& w) {
        w.WriteInteger(aFieldNo);
        w.WriteInteger(aBlobNr);
        w.WriteInteger(static_cast<std::int64_t>(aOffset));
        w.WriteInteger(static_cast<std::int64_t>(aLen));
        w.WriteBoolean(aReadOrg);
      },
      nullptr, &reply);
  if (r == 0 && !reply.empty()) aStream.Write(reply.data(), static_cast<std::int64_t>(reply.size()));
  return r;
}
TnxErrorCode TnxRemoteCursor::BlobWrite(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset,
                                        std::uint32_t aLen, const void* aBlob) {
  if (aLen && !aBlob) return DBIERR_INVALIDPARAM;
  return Typed(nxmsg::BlobWrite, [&](TnxWriter& w) {
    w.WriteInteger(aFieldNo);
    w.WriteInteger(aBlobNr);
    w.WriteInteger(static_cast<std::int64_t>(aOffset));
    w.WriteInteger(static_cast<std::int64_t>(aLen));
    if (aLen) w.Write(aBlob, aLen);
  });
}
TnxErrorCode TnxRemoteCursor::BlobTruncate(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aBlobLength) {
  return Typed(nxmsg::BlobTruncate, [&](TnxWriter& w) {
    w.WriteInteger(aFieldNo);
    w.WriteInteger(aBlobNr);
    w.WriteInteger(static_cast<std::int64_t>(aBlobLength));
  });
}
TnxErrorCode TnxRemoteCursor::BlobGetLength(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t& aLength,
                                            bool aReadOrg) {
  aLength = 0;
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = Typed(
      nxmsg::BlobGetLength,
      [&](TnxWriter& w) {
        w.WriteInteger(aFieldNo);
        w.WriteInteger(aBlobNr);
        w.WriteBoolean(aReadOrg);
      },
      nullptr, &reply);
  if (r == 0) {
    if (reply.size() < 4) return DBIERR_NX_INCOMPATIBLESTREAM;
    aLength = nxGetLe32(reply.data());
  }
  return r;
}
TnxErrorCode TnxRemoteCursor::BlobModified(std::int32_t, std::int64_t, bool& aModified) {
  aModified = false;
  return EnxBaseException::nxSetMessage(DBIERR_NX_CAPABILITY, std::string("BlobModified is not supported by TnxRemoteCursor"));
}

TnxErrorCode TnxRemoteCursor::TableStreamGetList(TStringList& aStreams) {
  aStreams.Clear();
  KORVI_ID_BLOCK(b);
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = Block(nxmsg::TableStreamGetList, b, &reply);
  if (r != 0) return r;
  try {
    TnxStaticMemoryStream s(reply.data(), static_cast<std::int32_t>(reply.size()));
    TnxReader rd(s);
    rd.ReadStrings(aStreams);
  } catch (...) {
    aStreams.Clear();
    return DBIERR_NX_INCOMPATIBLESTREAM;
  }
  return 0;
}
TnxErrorCode TnxRemoteCursor::TableStreamWrite(const std::string& aName, TStream& aStream) {
  std::vector<std::uint8_t> data(static_cast<std::size_t>(aStream.Size()));
  aStream.Seek(0, soBeginning);
  if (!data.empty()) aStream.Read(data.data(), static_cast<std::int64_t>(data.size()));
  return Typed(nxmsg::TableStreamWrite, [&](TnxWriter& w) {
    w.WriteString(aName);
    w.WriteInteger(static_cast<std::int64_t>(data.size()));
    if (!data.empty()) w.Write(data.data(), static_cast<std::int64_t>(data.size()));
  });
}
TnxErrorCode TnxRemoteCursor::TableStreamRead(const std::string& aName, TStream& aStream) {
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = Typed(nxmsg::TableStreamRead, [&](TnxWriter& w) { w.WriteString(aName); }, nullptr, &reply);
  if (r == 0) {
    aStream.Seek(0, soBeginning);
    aStream.SetSize(0);
    if (!reply.empty()) aStream.Write(reply.data(), static_cast<std::int64_t>(reply.size()));
    aStream.Seek(0, soBeginning);
  }
  return r;
}
TnxErrorCode TnxRemoteCursor::TableStreamDelete(const std::string& aName) {
  return Typed(nxmsg::TableStreamDelete, [&](TnxWriter& w) { w.WriteString(aName); });
}
TnxErrorCode TnxRemoteCursor::TableIsLocked(TnxLockType aLockType, TnxLockPresent& aLockPresent) {
  aLockPresent = lpNotAtAll;
  KORVI_ID_BLOCK(b);
  b.U8(static_cast<std::uint8_t>(aLockType));
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = Block(nxmsg::TableIsLocked, b, &reply);
  if (r == 0) {
    if (reply.empty() || reply[0] > lpYesByAnother) return DBIERR_NX_INCOMPATIBLESTREAM;
    aLockPresent = static_cast<TnxLockPresent>(reply[0]);
  }
  return r;
}
TnxErrorCode TnxRemoteCursor::TableLockAcquire(TnxLockType aLockType) {
  KORVI_ID_BLOCK(b);
  b.U8(static_cast<std::uint8_t>(aLockType));
  return Block(nxmsg::TableLockAcquire, b);
}
TnxErrorCode TnxRemoteCursor::TableLockRelease(TnxLockType aLockType, bool aAllLocks) {
  KORVI_ID_BLOCK(b);
  b.U8(static_cast<std::uint8_t>(aLockType)).Bool(aAllLocks);
  return Block(nxmsg::TableLockRelease, b);
}
TnxErrorCode TnxRemoteCursor::Duplicate(TnxOpenMode aOpenMode, TnxAbstractCursor*& aNewCursor) {
  aNewCursor = nullptr;
  KORVI_ID_BLOCK(b);
  b.U8(static_cast<std::uint8_t>(aOpenMode));
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = Block(nxmsg::Duplicate, b, &reply);
  if (r != 0) return r;
  if (reply.size() < 8) return DBIERR_NX_INCOMPATIBLESTREAM;
  auto dict = std::make_unique<TnxDataDictionary>();
  dict->Assign(rcDictionary.get());
  aNewCursor = nxCreateServerObject<TnxRemoteCursor>(static_cast<TnxRemoteDatabase*>(Database()), Timeout(),
                                                     nxGetLe32(reply.data()), static_cast<std::int32_t>(nxGetLe32(reply.data() + 4)),
                                                     std::move(dict), rcTableName);
  return 0;
}
TnxErrorCode TnxRemoteCursor::ChangePassword(const std::string& aNewPassword) {
  return Typed(nxmsg::ChangePassword, [&](TnxWriter& w) { w.WriteWideString(aNewPassword); });
}
TnxErrorCode TnxRemoteCursor::GetRecordCount(std::uint32_t& aRecCount, bool aEstimate) {
  aRecCount = 0;
  if (LocalFilterActive()) {
    // The cursor counts itself and comes back to where it was.
    std::uint32_t size = BookmarkSize();
    std::vector<std::uint8_t> bm(size);
    TnxErrorCode keep = GetBookmark(bm.data(), size);
    TnxErrorCode r = SetToBegin();
    std::uint32_t saved = rcFilterTimeout;
    rcFilterTimeout = 0;
    while (r == 0) {
      r = RecordGetNext(nxltNoLock, nullptr);
      if (r == 0) ++aRecCount;
    }
    rcFilterTimeout = saved;
    if (r == DBIERR_EOF) r = 0;
    if (keep == 0) {
      TnxErrorCode back = SetToBookmark(bm.data(), size);
      if (r == 0) r = back;
    }
    return r;
  }
  if (aEstimate) return GetRecordCountEx(rcoServerFilteredKeyCount, aRecCount, true);
  KORVI_ID_BLOCK(b);
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = Block(nxmsg::GetRecordCount, b, &reply);
  if (r == 0) {
    if (reply.size() < 4) return DBIERR_NX_INCOMPATIBLESTREAM;
    aRecCount = nxGetLe32(reply.data());
  }
  return r;
}
TnxErrorCode TnxRemoteCursor::TaskReply(TnxErrorCode aResult, const std::vector<std::uint8_t>& aReply,
                                        TnxAbstractTaskInfo*& aTask) {
  aTask = nullptr;
  if (aResult != 0) return aResult;
  if (aReply.size() < 4) return DBIERR_NX_INCOMPATIBLESTREAM;
  aTask = nxCreateServerObject<TnxRemoteTaskInfo>(rcSession, nxGetLe32(aReply.data()));
  return 0;
}
TnxErrorCode TnxRemoteCursor::GetRecordCountAsync(TnxAbstractTaskInfo*& aTaskInfo) {
  aTaskInfo = nullptr;
  if (LocalFilterActive()) return DBIERR_NX_CAPABILITY;
  KORVI_ID_BLOCK(b);
  std::vector<std::uint8_t> reply;
  return TaskReply(Block(nxmsg::GetRecordCountAsync, b, &reply), reply, aTaskInfo);
}
TnxErrorCode TnxRemoteCursor::GetRecordCountEx(TnxRecordCountOption aOption, std::uint32_t& aRecCount,
                                               bool aEstimate) {
  aRecCount = 0;
  if (aOption == rcoClientFilteredKeyCount) return GetRecordCount(aRecCount, false);
  std::uint8_t opt = static_cast<std::uint8_t>(aOption);
  if (aEstimate && rcSession->ServerVersion() >= 30200) opt |= 0x80;
  KORVI_ID_BLOCK(b);
  b.U8(opt);
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = Block(nxmsg::GetRecordCountEx, b, &reply);
  if (r == 0) {
    if (reply.size() < 4) return DBIERR_NX_INCOMPATIBLESTREAM;
    aRecCount = nxGetLe32(reply.data());
  }
  return r;
}
TnxErrorCode TnxRemoteCursor::GetRecordCountExAsync(TnxRecordCountOption aOption, TnxAbstractTaskInfo*& aTaskInfo) {
  if (aOption == rcoClientFilteredKeyCount) return GetRecordCountAsync(aTaskInfo);
  aTaskInfo = nullptr;
  KORVI_ID_BLOCK(b);
  b.U8(static_cast<std::uint8_t>(aOption));
  std::vector<std::uint8_t> reply;
  return TaskReply(Block(nxmsg::GetRecordCountAsync, b, &reply), reply, aTaskInfo);
}

TnxErrorCode TnxRemoteCursor::TableChangeCount(std::uint64_t& aCount) {
  aCount = 0;
  std::string value;
  const TnxErrorCode r = Typed(nxmsg::Option(nxmsg::CursorBlock, nxmsg::OptGet),
                               [&](TnxWriter& w) { w.WriteString(nxTableChangeCountOption); },
                               [&](TnxReader& rd) { value = rd.ReadString(); });
  if (r != 0) return r;
  const char* end = value.data() + value.size();
  const auto [at, ec] = std::from_chars(value.data(), end, aCount);
  if (ec != std::errc() || at != end || value.empty()) {
    aCount = 0;
    return DBIERR_NX_INCOMPATIBLESTREAM;
  }
  return 0;
}

}  // namespace korvi
