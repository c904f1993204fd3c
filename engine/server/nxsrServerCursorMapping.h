#pragma once
// A cursor that shows the records of another cursor (the inner one) through a field mapping: the
// client sees a table of the handler's own dictionary (the outer layout), while every record is
// read from and written to the inner cursor's table. The SQL runtime offers live, updatable
// result sets over one table with it. Key searches, ranges, index switches, duplicates, batch
// inserts, copies and asynchronous counts are refused; the view offers at most one index,
// number 0: the inner cursor's, when every key field of it is part of the view.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxsdBookmarkHandler.h"
#include "engine/server/nxsrServerEngine.h"

namespace korvi {

class TnxServerMappingCursor;

// Supplies the outer dictionary and translates field numbers and whole records both ways.
class TnxBaseMappingHandler : public TnxObject {
  KORVI_NX_CLASS(TnxBaseMappingHandler, TnxObject)
public:
  TnxBaseMappingHandler() = default;
  ~TnxBaseMappingHandler() override = default;
  virtual void Initialize(TnxServerMappingCursor* aMappingCursor) { bmhMappingCursor = aMappingCursor; }
  // The inner field number of an outer field.
  virtual std::int32_t MapFieldNoIn(std::int32_t aFieldNo) = 0;
  // The outer field number of an inner field; negative when the view does not carry it.
  virtual std::int32_t MapFieldNoOut(std::int32_t aFieldNo) = 0;
  // Writes the outer record into the inner one; inner fields outside the view stay as they are.
  virtual TnxErrorCode MapRecordIn(const std::uint8_t* aSource, std::uint8_t* aTarget) = 0;
  // Builds the outer record from the inner one (computed fields are computed here).
  virtual TnxErrorCode MapRecordOut(const std::uint8_t* aSource, std::uint8_t* aTarget) = 0;

  TnxDataDictionary* Dictionary() const { return bmhDictionary.get(); }
  TnxBaseTableDescriptor* TableDescriptor() const;
  TnxServerMappingCursor* MappingCursor() const { return bmhMappingCursor; }

protected:
  std::unique_ptr<TnxDataDictionary> bmhDictionary;
  TnxServerMappingCursor* bmhMappingCursor = nullptr;
};

// The inner cursor's filter slot holds one of these: it shows each inner record to the mapping
// cursor's own (outer-layout) filter.
class TnxMappingFilterEngine : public TnxBaseFilterEngine {
  KORVI_NX_CLASS(TnxMappingFilterEngine, TnxBaseFilterEngine)
public:
  TnxMappingFilterEngine(TnxServerMappingCursor* aMappingCursor, std::unique_ptr<TnxBaseFilterEngine>* aFilter);
  ~TnxMappingFilterEngine() override;
  bool FetchActive() override;
  std::unique_ptr<TnxBaseFilterEngine> Duplicate(InxFieldsSource* aFieldsSource) override;
  std::unique_ptr<TnxBaseFilterDescriptor> CreateDescriptor() override;
  bool MatchesBuffer(const std::uint8_t* aBuffer) override;
  bool IsEvalLocal() override;
  bool IsEvalRemote() override;
  TnxMappingFilterEngine* TheFilter() { return this; }

private:
  TnxBaseFilterEngine* Outer() const { return mfFilter && *mfFilter ? mfFilter->get() : nullptr; }
  TnxServerMappingCursor* mfMappingCursor;
  std::unique_ptr<TnxBaseFilterEngine>* mfFilter;
  std::vector<std::uint8_t> mfTempRecord;
};

class TnxServerMappingCursor : public TnxServerBaseCursor {
  KORVI_NX_CLASS(TnxServerMappingCursor, TnxServerBaseCursor)
public:
  // Takes the inner cursor and the handler (both freed with the mapping cursor).
  TnxServerMappingCursor(TnxServerBaseCursor* aCursor, TnxBaseMappingHandler* aMapper);
  ~TnxServerMappingCursor() override;
  void AfterConstruction() override;
  void PrepareDestroy() override;

  TnxServerBaseCursor* InnerCursor() const { return smcCursor; }
  TnxBaseMappingHandler* MappingHandler() const { return smcMappingHandler; }

  TnxDataDictionary* FetchDictionary() override;
  TnxBaseTableDescriptor* FetchTableDescriptor() override;
  std::string acGetFullName() override;
  std::string sbcGetRootName() override;
  TnxIndexPathPosition sbcGetPosition() override;
  TnxErrorCode GetRecordCountExAsync(TnxRecordCountOption aOption, TnxAbstractTaskInfo*& aTaskInfo) override;

  // Records, translated.
  TnxErrorCode sbcRecordGet(TnxLockType aLockType, std::uint8_t* aData) override;
  TnxErrorCode sbcRecordGetNext(TnxLockType aLockType, std::uint8_t* aData) override;
  TnxErrorCode sbcRecordGetPrior(TnxLockType aLockType, std::uint8_t* aData) override;
  TnxErrorCode sacGetRecordByID(std::int64_t aRefNr, std::uint8_t* aRecordBuffer) override;
  TnxErrorCode sbcRecordDelete(std::uint8_t* aData) override;
  TnxErrorCode sbcRecordInsert(TnxLockType aLockType, TnxInsertOptions aInsertOptions, std::uint8_t* aData) override;
  TnxErrorCode sbcRecordModify(std::uint8_t* aData, bool aReleaseLock) override;
  void sbcIterate(std::uint8_t** aData, const TnxKeyIterator& aKeyIterator, const TnxRecordIterator& aRecIterator,
                  bool aBackward, void* aCookie) override;

  // Field numbers, translated.
  TnxErrorCode sbcBlobCreate(std::int32_t aFieldNo, std::int64_t& aBlobNr) override;
  TnxErrorCode sbcBlobCreateWith(std::int32_t aFieldNo, std::uint32_t aLen, const void* aBlob,
                                 std::int64_t& aBlobNr) override;
  TnxErrorCode sbcBlobCreateFile(std::int32_t aFieldNo, const std::string& aFileName, std::int64_t& aBlobNr) override;
  TnxErrorCode sbcBlobCreateLink(std::int32_t aFieldNo, const std::string& aTableName, std::int64_t aTableBlobNr,
                                 std::int64_t& aBlobNr) override;
  TnxErrorCode sbcBlobDelete(std::int32_t aFieldNo, std::int64_t aBlobNr) override;
  TnxErrorCode sbcBlobFree(std::int32_t aFieldNo, std::int64_t aBlobNr) override;
  TnxErrorCode sbcBlobGetLength(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t& aLength,
                                bool aReadOrg) override;
  bool sbcBlobIsLink(std::int32_t aFieldNo, std::int64_t aBlobNr, std::string& aSrcTableName,
                     std::int64_t& aSrcTableBlobNr) override;
  TnxErrorCode sbcBlobModified(std::int32_t aFieldNo, std::int64_t aBlobNr, bool& aModified) override;
  TnxErrorCode sbcBlobReadWithLength(std::int32_t aFieldNo, std::int64_t aBlobNr, TStream& aStream,
                                     std::uint32_t& aLength) override;
  TnxErrorCode sbcBlobRead(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset, std::uint32_t aLen,
                           TStream& aStream, bool aReadOrg) override;
  TnxErrorCode sbcBlobTruncate(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aLength) override;
  TnxErrorCode sbcBlobWrite(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset, std::uint32_t aLen,
                            const void* aBlob) override;
  TnxErrorCode sbcBlobWriteOver(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset, std::uint32_t aLen,
                                const void* aBlob) override;

  // Passed on unchanged.
  std::int64_t sacGetRefNr() override { return smcCursor->sacGetRefNr(); }
  void sacSetRefNr(std::int64_t aRefNr) override { smcCursor->sacSetRefNr(aRefNr); }
  std::uint32_t sbcAutoIncGet() override { return smcCursor->sbcAutoIncGet(); }
  TnxErrorCode sbcAutoIncSet(std::uint32_t aAutoInc) override { return smcCursor->sbcAutoIncSet(aAutoInc); }
  void sbcAutoIncSetDirect(std::uint32_t aAutoInc) override { smcCursor->sbcAutoIncSetDirect(aAutoInc); }
  TnxErrorCode sbcBeginContentLock(bool aExclusive, bool aConditional) override {
    return smcCursor->sbcBeginContentLock(aExclusive, aConditional);
  }
  void sbcEndContentLock() override { smcCursor->sbcEndContentLock(); }
  TnxErrorCode sbcCheckTransactionState() override { return smcCursor->sbcCheckTransactionState(); }
  TnxErrorCode sbcChangePassword(const std::string& aNewPassword) override {
    return smcCursor->sbcChangePassword(aNewPassword);
  }
  TnxErrorCode sbcDeleteRecords() override { return smcCursor->sbcDeleteRecords(); }
  std::string sbcExtractPassword() override { return smcCursor->sbcExtractPassword(); }
  TnxErrorCode sbcGetBookmarkSize(std::uint32_t& aSize) override { return smcCursor->sbcGetBookmarkSize(aSize); }
  TnxErrorCode sbcGetRecordCount(TnxRecordCountOption aOption, std::uint32_t& aRecCount, bool aEstimate) override {
    return smcCursor->sbcGetRecordCount(aOption, aRecCount, aEstimate);
  }
  TnxErrorCode sbcRecNoGet(std::uint32_t& aRecNo, bool aFlipOrder) override {
    return smcCursor->sbcRecNoGet(aRecNo, aFlipOrder);
  }
  TnxErrorCode sbcRecNoSet(std::uint32_t aRecNo, bool aFlipOrder) override {
    return smcCursor->sbcRecNoSet(aRecNo, aFlipOrder);
  }
  TnxErrorCode sbcRecordIsLocked(TnxLockType aLockType, TnxLockPresent& aLockPresent) override {
    return smcCursor->sbcRecordIsLocked(aLockType, aLockPresent);
  }
  TnxErrorCode sbcRecordLockRelease(bool aAllLocks) override { return smcCursor->sbcRecordLockRelease(aAllLocks); }
  void sbcSetToBegin() override { smcCursor->sbcSetToBegin(); }
  void sbcSetToEnd() override { smcCursor->sbcSetToEnd(); }
  TnxErrorCode sbcSetToCursor(TnxAbstractCursor* aCursor) override;
  TnxLockPresent sbcTableIsLocked(TnxLockType aLockType) override { return smcCursor->sbcTableIsLocked(aLockType); }
  TnxErrorCode sbcTableLockAcquire(TnxLockType aLockType) override { return smcCursor->sbcTableLockAcquire(aLockType); }
  TnxErrorCode sbcTableLockRelease(TnxLockType aLockType, bool aAllLocks) override {
    return smcCursor->sbcTableLockRelease(aLockType, aAllLocks);
  }
  TnxErrorCode sbcTableStreamGetList(TStringList& aStreams, bool aInternal) override {
    return smcCursor->sbcTableStreamGetList(aStreams, aInternal);
  }
  TnxErrorCode sbcTableStreamRead(const std::string& aName, TStream& aStream, bool aInternal) override {
    return smcCursor->sbcTableStreamRead(aName, aStream, aInternal);
  }
  TnxErrorCode sbcTableStreamWrite(const std::string& aName, TStream& aStream, bool aInternal) override {
    return smcCursor->sbcTableStreamWrite(aName, aStream, aInternal);
  }
  TnxErrorCode sbcTableStreamDelete(const std::string& aName, bool aInternal) override {
    return smcCursor->sbcTableStreamDelete(aName, aInternal);
  }
  // Key filters are tested on the inner index's keys.
  InxFieldsSource* sbcGetKeyFieldsSource() override { return smcCursor->sbcGetKeyFieldsSource(); }
  void sbcBeginReadOrgOverride() override;
  void sbcEndReadOrgOverride() override;

  // Index and bookmarks.
  TnxErrorCode sbcGetIndexID(std::int32_t& aIndexID) override;
  TnxErrorCode sbcSwitchToIndex(const std::string& aIndexName, std::int32_t aIndexID, bool aPosnOnRec) override;
  TnxErrorCode sbcGetBookmark(std::uint8_t* aBookmark, std::uint32_t aSize) override;
  TnxErrorCode sbcSetToBookmark(const std::uint8_t* aBookmark, std::uint32_t aSize) override;
  TnxErrorCode sbcCompareBookmarks(const std::uint8_t* aBookmark1, const std::uint8_t* aBookmark2, std::uint32_t aSize,
                                   int& aCompResult) override;
  TnxErrorCode sbcBookmarkAsVariant(const std::uint8_t* aBookmark, std::uint32_t aSize, TVariant& aVariant) override;

  // Filters.
  TnxErrorCode sbcSetToFilter(TnxBaseFilterEngine* aFilter, TnxBaseFilterEngine* aKeyFilter, bool aForward) override;

  // Refused.
  TnxErrorCode sbcCompareKeys(std::int32_t aFieldCount, std::int32_t aPartialLen, bool aDirectKey1,
                              const std::uint8_t* aKeyData1, bool aDirectKey2, const std::uint8_t* aKeyData2,
                              int& aResult) override;
  TnxErrorCode sbcCopyRecords(TnxAbstractCursor* aDestCursor, TnxBlobCopyMode aBlobCopyMode,
                              std::int32_t aMaxTransSize, bool aCheckValFields) override;
  TnxErrorCode sbcDuplicate(TnxOpenMode aOpenMode, TnxAbstractCursor*& aNewCursor, bool aForceWrite) override;
  TnxErrorCode sbcRangeSet(std::int32_t aFieldCount1, std::int32_t aPartialLen1, bool aDirectKey1,
                           const std::uint8_t* aKeyData1, bool aKeyIncl1, std::int32_t aFieldCount2,
                           std::int32_t aPartialLen2, bool aDirectKey2, const std::uint8_t* aKeyData2,
                           bool aKeyIncl2) override;
  void sbcRangeReset() override {}
  TnxErrorCode sbcRecordGetForKey(std::int32_t aFieldCount, std::int32_t aPartialLen, bool aDirectKey,
                                  const std::uint8_t* aKeyData, std::uint8_t* aData, bool aMatchFirst,
                                  bool aFirstCall) override;
  TnxErrorCode sbcRecordInsertBatch(TnxMemoryStream& aStream) override;
  TnxErrorCode sbcSetToKey(TnxSearchKeyAction aSearchAction, std::int32_t aFieldCount, std::int32_t aPartialLen,
                           bool aDirectKey, const std::uint8_t* aKeyData) override;
  bool sacHasKey(std::int32_t, const TVariant&) override { return false; }

  // Renames a field of the view only.
  TnxErrorCode sbcRenameField(std::int32_t aFieldNo, const std::string& aNewName) override;
  void sbcSetOnRequestClose(const Ref<InxRequestCloseHandler>& aHandler) override;

private:
  TnxErrorCode smcNotSupported(const char* aOperation);
  void smcChooseIndex();
  void smcMakeOuterIndex();
  TnxErrorCode smcMapOut(TnxErrorCode aResult, std::uint8_t* aData);
  std::int32_t smcFieldIn(std::int32_t aFieldNo) { return smcMappingHandler->MapFieldNoIn(aFieldNo); }

  TnxPadlock smcPadLock;
  TnxServerBaseCursor* smcCursor;
  TnxBaseMappingHandler* smcMappingHandler;
  std::vector<std::uint8_t> smcRecordBufferInner;
  std::vector<std::uint8_t> smcRecordBufferOuter;
  std::int32_t smcInnerIndexID = -1;
  std::int32_t smcOuterIndexID = -1;
  std::unique_ptr<TnxBaseKeyEngine> smcKeyEngine;
  std::unique_ptr<TnxBookmarkHandler> smcBookmarkHandler;
  std::vector<std::uint8_t> smcBookmarkBuffer;
};

}  // namespace korvi
