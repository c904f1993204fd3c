#pragma once
// The table cursor as the storage engines see it: the mappers' and the full-text index's view
// (InxMapperCursor: the table, its name and its BLOBs) and the storage contract the
// referential-integrity and sort engines drive (TnxStorageServerCursor over a table cursor,
// TnxStorageServerDatabase over the cursor's database). The views hold no state of their own
// beyond the cursors they open for the engines.

#include <memory>
#include <string>

#include "engine/server/nxsrServerTableCursor.h"
#include "engine/storage/nxsrCursorBase.h"

namespace korvi {

class TnxTableCursorMapperView : public InxMapperCursor {
public:
  explicit TnxTableCursorMapperView(TnxServerTableCursor* aCursor) : mvCursor(aCursor) {}
  TnxBaseTableDescriptor* TableDescriptor() override { return mvCursor->TableDescriptor(); }
  std::string FullName() override { return mvCursor->FullName(); }
  std::string UserName() const override { return mvCursor->UserName(); }
  bool IsServerCursor() const override { return true; }
  TnxErrorCode sbcBlobGetLength(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t& aLength,
                                bool aReadOrg) override {
    return mvCursor->sbcBlobGetLength(aFieldNo, aBlobNr, aLength, aReadOrg);
  }
  TnxErrorCode sbcBlobRead(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset, std::uint32_t aLen,
                           TStream& aStream, bool aReadOrg) override {
    return mvCursor->sbcBlobRead(aFieldNo, aBlobNr, aOffset, aLen, aStream, aReadOrg);
  }
  TnxErrorCode sbcBlobCreate(std::int32_t aFieldNo, std::int64_t& aBlobNr) override;
  TnxErrorCode sbcBlobWrite(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset, std::uint32_t aLen,
                            const void* aBlob) override;
  TnxErrorCode sbcBlobDelete(std::int32_t aFieldNo, std::int64_t aBlobNr) override;
  TnxErrorCode sbcBlobCopyPrim(InxMapperCursor* aSrcCursor, std::int32_t aSrcFieldNo, std::int64_t aBlobNr,
                               std::int32_t aDestFieldNo, std::int64_t& aDestBlobNr, std::uint32_t aMaxLength) override;
  std::uint32_t sbcAutoIncGet() override { return mvCursor->sbcAutoIncGet(); }
  void sbcAutoIncSetDirect(std::uint32_t aValue) override { mvCursor->sbcAutoIncSetDirect(aValue); }
  TnxServerTableCursor* Cursor() const { return mvCursor; }

private:
  TnxServerTableCursor* mvCursor;
};

class TnxServerStorageDatabaseView;

class TnxTableCursorStorageView : public TnxStorageServerCursor {
  KORVI_NX_CLASS(TnxTableCursorStorageView, TnxStorageServerCursor)
public:
  // aOwned: the view frees the cursor with itself.
  TnxTableCursorStorageView(TnxServerTableCursor* aCursor, bool aOwned = false);
  ~TnxTableCursorStorageView() override;

  TnxBaseTableDescriptor* TableDescriptor() override { return svCursor->TableDescriptor(); }
  std::string FullName() override { return svCursor->FullName(); }
  std::string UserName() const override { return svCursor->UserName(); }
  TnxErrorCode SetToBegin() override { return svCursor->SetToBegin(); }
  TnxErrorCode RecordGet(TnxLockType aLockType, std::uint8_t* aData) override {
    return svCursor->RecordGet(aLockType, aData);
  }
  TnxErrorCode RecordGetNext(TnxLockType aLockType, std::uint8_t* aData) override {
    return svCursor->RecordGetNext(aLockType, aData);
  }
  TnxErrorCode RecordInsert(TnxLockType aLockType, const std::uint8_t* aData) override;
  TnxErrorCode RecordModify(const std::uint8_t* aData, bool aReleaseLock) override;
  TnxErrorCode RecordDelete(const std::uint8_t* aData) override { return svCursor->TnxServerBaseCursor::RecordDelete(nullptr); }
  TnxErrorCode RecordLockRelease(bool aAllLocks) override { return svCursor->RecordLockRelease(aAllLocks); }
  TnxErrorCode DeleteRecords() override { return svCursor->DeleteRecords(); }
  TnxErrorCode RangeSet(std::int32_t aFieldCount1, std::int32_t aPartialLen1, bool aDirectKey1,
                        const std::uint8_t* aKeyData1, bool aKeyIncl1, std::int32_t aFieldCount2,
                        std::int32_t aPartialLen2, bool aDirectKey2, const std::uint8_t* aKeyData2,
                        bool aKeyIncl2) override {
    return svCursor->RangeSet(aFieldCount1, aPartialLen1, aDirectKey1, aKeyData1, aKeyIncl1, aFieldCount2,
                              aPartialLen2, aDirectKey2, aKeyData2, aKeyIncl2);
  }
  TnxErrorCode RangeReset() override { return svCursor->RangeReset(); }
  TnxErrorCode CompareKeys(std::int32_t aFieldCount, std::int32_t aPartialLen, bool aDirectKey1,
                           const std::uint8_t* aKeyData1, bool aDirectKey2, const std::uint8_t* aKeyData2,
                           int& aResult) override {
    return svCursor->CompareKeys(aFieldCount, aPartialLen, aDirectKey1, aKeyData1, aDirectKey2, aKeyData2, aResult);
  }
  TnxErrorCode SwitchToIndex(const std::string& aIndexName, std::int32_t aIndexID, bool aPosnOnRec) override {
    return svCursor->TnxServerBaseCursor::SwitchToIndex(aIndexName, aIndexID, aPosnOnRec);
  }
  TnxErrorCode Duplicate(TnxOpenMode aOpenMode, std::unique_ptr<TnxStorageCursor>& aNewCursor) override;
  void RequestNestedTransactions() override { svCursor->RequestNestedTransactions(); }
  std::string sbcExtractPassword() override { return svCursor->sbcExtractPassword(); }
  void sbcSetOnRequestClose(TnxStorageRequestCloseEvent aHandler) override;
  TnxDefaultValueHandler* DefaultValueHandler() override { return svCursor->DefaultValueHandler(); }
  TnxErrorCode sbcBlobGetLength(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t& aLength,
                                bool aReadOrg) override {
    return svCursor->sbcBlobGetLength(aFieldNo, aBlobNr, aLength, aReadOrg);
  }
  TnxErrorCode sbcBlobRead(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset, std::uint32_t aLen,
                           TStream& aStream, bool aReadOrg) override {
    return svCursor->sbcBlobRead(aFieldNo, aBlobNr, aOffset, aLen, aStream, aReadOrg);
  }
  std::uint32_t sbcAutoIncGet() override { return svCursor->sbcAutoIncGet(); }
  void sbcAutoIncSetDirect(std::uint32_t aValue) override { svCursor->sbcAutoIncSetDirect(aValue); }

  TnxServerTableCursor* Cursor() const { return svCursor; }

private:
  TnxServerTableCursor* svCursor;
  bool svOwned;
  std::unique_ptr<TnxServerStorageDatabaseView> svDatabase;
  Ref<InxRequestCloseHandler> svCloseHandler;
};

class TnxServerStorageDatabaseView : public TnxStorageServerDatabase {
  KORVI_NX_CLASS(TnxServerStorageDatabaseView, TnxStorageServerDatabase)
public:
  explicit TnxServerStorageDatabaseView(TnxServerDatabase* aDatabase) : dvDatabase(aDatabase) {}
  TnxErrorCode CursorOpen(std::unique_ptr<TnxStorageCursor>& aCursor, const std::string& aTableName,
                          const std::string& aPassword, TnxOpenMode aOpenMode, TnxShareMode aShareMode,
                          std::uint32_t aTimeout, bool aAllowSystem) override;
  void TransactionCorrupted() override;
  TnxErrorCode CreateResultSet(TnxDataDictionary* aDictionary, std::uint32_t aTimeout,
                               std::unique_ptr<TnxStorageServerCursor>& aCursor) override;

private:
  TnxServerDatabase* dvDatabase;
};

}  // namespace korvi
