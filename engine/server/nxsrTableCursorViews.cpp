// The storage engines' views of a table cursor and its database.

#include "engine/server/nxsrTableCursorViews.h"

#include "engine/base/nxllConvertException.h"
#include "engine/base/nxsdFieldDescriptors.h"

namespace korvi {

// ---- Mapper view ------------------------------------------------------------------------------------

TnxErrorCode TnxTableCursorMapperView::sbcBlobCreate(std::int32_t aFieldNo, std::int64_t& aBlobNr) {
  return mvCursor->BlobHandler()->BlobCreate(mvCursor->ActiveTrans(), aFieldNo, aBlobNr);
}

TnxErrorCode TnxTableCursorMapperView::sbcBlobWrite(std::int32_t aFieldNo, std::int64_t aBlobNr,
                                                    std::uint32_t aOffset, std::uint32_t aLen, const void* aBlob) {
  return mvCursor->BlobHandler()->BlobWrite(mvCursor->ActiveTrans(), aFieldNo, aBlobNr, aOffset, aLen, aBlob);
}

TnxErrorCode TnxTableCursorMapperView::sbcBlobDelete(std::int32_t aFieldNo, std::int64_t aBlobNr) {
  return mvCursor->BlobHandler()->BlobDelete(mvCursor->ActiveTrans(), aFieldNo, aBlobNr);
}

TnxErrorCode TnxTableCursorMapperView::sbcBlobCopyPrim(InxMapperCursor* aSrcCursor, std::int32_t aSrcFieldNo,
                                                       std::int64_t aBlobNr, std::int32_t aDestFieldNo,
                                                       std::int64_t& aDestBlobNr, std::uint32_t aMaxLength) {
  auto* src = dynamic_cast<TnxTableCursorMapperView*>(aSrcCursor);
  if (!src) return DBIERR_INVALIDHNDL;
  return mvCursor->sbcBlobCopyPrim(src->Cursor(), aSrcFieldNo, aBlobNr, aDestFieldNo, aDestBlobNr, aMaxLength);
}

// ---- Storage cursor view ------------------------------------------------------------------------------

namespace {
class TViewCloseHandler : public InxRequestCloseHandler {
public:
  TViewCloseHandler(TnxStorageRequestCloseEvent aEvent, TnxStorageCursor* aView)
      : FEvent(std::move(aEvent)), FView(aView) {}
  void RequestClose(TnxAbstractCursor*) override {
    if (FEvent) FEvent(FView);
  }

private:
  TnxStorageRequestCloseEvent FEvent;
  TnxStorageCursor* FView;
};
}  // namespace

TnxTableCursorStorageView::TnxTableCursorStorageView(TnxServerTableCursor* aCursor, bool aOwned)
    : TnxStorageServerCursor(nullptr, aCursor->Timeout()), svCursor(aCursor), svOwned(aOwned) {
  svDatabase = std::make_unique<TnxServerStorageDatabaseView>(static_cast<TnxServerDatabase*>(aCursor->Database()));
  acDatabase = svDatabase.get();
}

TnxTableCursorStorageView::~TnxTableCursorStorageView() {
  if (svOwned && svCursor) {
    svCursor->sbcSetOnRequestClose(nullptr);
    try {
      TnxServerTableCursor::Free(svCursor);
    } catch (...) {
    }
  }
}

TnxErrorCode TnxTableCursorStorageView::RecordInsert(TnxLockType aLockType, const std::uint8_t* aData) {
  std::vector<std::uint8_t> copy(aData, aData + svCursor->FieldsDescriptor()->RecordLength());
  copy.resize(copy.size() + 4, 0);
  return svCursor->TnxServerBaseCursor::RecordInsert(aLockType, copy.data());
}

TnxErrorCode TnxTableCursorStorageView::RecordModify(const std::uint8_t* aData, bool aReleaseLock) {
  std::vector<std::uint8_t> copy(aData, aData + svCursor->FieldsDescriptor()->RecordLength());
  copy.resize(copy.size() + 4, 0);
  return svCursor->TnxServerBaseCursor::RecordModify(copy.data(), aReleaseLock);
}

TnxErrorCode TnxTableCursorStorageView::Duplicate(TnxOpenMode aOpenMode, std::unique_ptr<TnxStorageCursor>& aNewCursor) {
  aNewCursor.reset();
  TnxAbstractCursor* c = nullptr;
  TnxErrorCode r = svCursor->TnxServerBaseCursor::Duplicate(aOpenMode, c);
  if (r != 0) return r;
  aNewCursor = std::make_unique<TnxTableCursorStorageView>(static_cast<TnxServerTableCursor*>(c), true);
  return 0;
}

void TnxTableCursorStorageView::sbcSetOnRequestClose(TnxStorageRequestCloseEvent aHandler) {
  if (!aHandler) {
    svCursor->sbcSetOnRequestClose(nullptr);
    svCloseHandler = nullptr;
    return;
  }
  svCloseHandler = Ref<InxRequestCloseHandler>(new TViewCloseHandler(std::move(aHandler), this));
  svCursor->sbcSetOnRequestClose(svCloseHandler);
}

// ---- Database view --------------------------------------------------------------------------------------

TnxErrorCode TnxServerStorageDatabaseView::CursorOpen(std::unique_ptr<TnxStorageCursor>& aCursor,
                                                      const std::string& aTableName, const std::string& aPassword,
                                                      TnxOpenMode aOpenMode, TnxShareMode aShareMode,
                                                      std::uint32_t aTimeout, bool aAllowSystem) {
  aCursor.reset();
  TnxAbstractCursor* c = nullptr;
  TnxErrorCode r = dvDatabase->CursorOpen(c, aTableName, aPassword, aOpenMode, aShareMode, aTimeout, aAllowSystem);
  if (r != 0) return r;
  auto* tc = dynamic_cast<TnxServerTableCursor*>(c);
  if (!tc) {
    TnxAbstractCursor::Free(c);
    return DBIERR_INVALIDHNDL;
  }
  aCursor = std::make_unique<TnxTableCursorStorageView>(tc, true);
  return 0;
}

void TnxServerStorageDatabaseView::TransactionCorrupted() {
  if (TnxServerTransContext* t = dvDatabase->ServerTransContext()) t->stcTransactionMarkCorrupted();
}

TnxErrorCode TnxServerStorageDatabaseView::CreateResultSet(TnxDataDictionary* aDictionary, std::uint32_t aTimeout,
                                                           std::unique_ptr<TnxStorageServerCursor>& aCursor) {
  aCursor.reset();
  try {
    TnxServerTableCursor* c = TnxServerTableCursor::CreateResultSet(dvDatabase, aDictionary, aTimeout);
    aCursor = std::make_unique<TnxTableCursorStorageView>(c, true);
    return 0;
  } catch (const std::exception& e) {
    return nxConvertException(e);
  }
}

}  // namespace korvi
