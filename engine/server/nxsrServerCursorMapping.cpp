// The mapping cursor: another cursor's records seen through a field mapping.

#include "engine/server/nxsrServerCursorMapping.h"

#include <cstring>

#include "engine/base/nxllConvertException.h"
#include "engine/base/nxllUtils.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/base/nxsdTableDescriptors.h"

namespace korvi {

namespace {
constexpr TnxErrorCode kNameNotUnique = 10009;  // "Name not unique in this context."
constexpr TnxErrorCode kInvalidDescNum = 9999;  // "Invalid descriptor number."

// Rewrites a bookmark's index number and its check value.
void RewriteBookmarkIndex(std::uint8_t* aBookmark, std::uint32_t aSize, std::int32_t aIndexID) {
  if (aSize < nxBookmarkHeaderSize) return;
  std::memcpy(aBookmark + 4, &aIndexID, 4);
  std::uint32_t keyLen = 0;
  std::memcpy(&keyLen, aBookmark + 20, 4);
  if (nxBookmarkHeaderSize + keyLen > aSize) return;
  std::uint32_t hash = nxElfHash(aBookmark + 4, 20 + keyLen);
  std::memcpy(aBookmark, &hash, 4);
}
}  // namespace

TnxBaseTableDescriptor* TnxBaseMappingHandler::TableDescriptor() const {
  return bmhDictionary ? bmhDictionary.get() : nullptr;
}

// ---- The filter engine in the inner cursor ------------------------------------------------------------

TnxMappingFilterEngine::TnxMappingFilterEngine(TnxServerMappingCursor* aMappingCursor,
                                               std::unique_ptr<TnxBaseFilterEngine>* aFilter)
    : TnxBaseFilterEngine(nullptr, aMappingCursor->InnerCursor()), mfMappingCursor(aMappingCursor), mfFilter(aFilter) {
  mfTempRecord.assign(static_cast<std::size_t>(aMappingCursor->FieldsDescriptor()->RecordLength()) + 4, 0);
  bfActive = true;
}

TnxMappingFilterEngine::~TnxMappingFilterEngine() = default;

bool TnxMappingFilterEngine::FetchActive() {
  TnxBaseFilterEngine* f = Outer();
  return f && f->Active();
}

std::unique_ptr<TnxBaseFilterEngine> TnxMappingFilterEngine::Duplicate(InxFieldsSource*) { return nullptr; }

std::unique_ptr<TnxBaseFilterDescriptor> TnxMappingFilterEngine::CreateDescriptor() {
  throw EnxBaseException(DBIERR_NOTSUPPORTED, "%s is not supported by %s",
                         TVarRecs{"CreateDescriptor", std::string(ClassName())});
}

bool TnxMappingFilterEngine::MatchesBuffer(const std::uint8_t* aBuffer) {
  TnxBaseFilterEngine* f = Outer();
  if (!f || !f->Active()) return true;
  TnxErrorCode r = mfMappingCursor->MappingHandler()->MapRecordOut(aBuffer, mfTempRecord.data());
  if (r != 0) throw EnxBaseException(r);
  return f->MatchesBuffer(mfTempRecord.data());
}

bool TnxMappingFilterEngine::IsEvalLocal() {
  TnxBaseFilterEngine* f = Outer();
  return f && f->IsEvalLocal();
}

bool TnxMappingFilterEngine::IsEvalRemote() {
  TnxBaseFilterEngine* f = Outer();
  return f && f->IsEvalRemote();
}

// ---- Construction ------------------------------------------------------------------------------------

TnxServerMappingCursor::TnxServerMappingCursor(TnxServerBaseCursor* aCursor, TnxBaseMappingHandler* aMapper)
    : TnxServerBaseCursor(static_cast<TnxServerDatabase*>(aCursor->Database()), aCursor->Timeout(),
                          aCursor->OpenMode()),
      smcCursor(aCursor),
      smcMappingHandler(aMapper) {
  sbcSetShareMode(aCursor->ShareModeOf());
  smcChooseIndex();
  smcOuterIndexID = smcInnerIndexID;
  smcMakeOuterIndex();
  smcRecordBufferInner.assign(static_cast<std::size_t>(aCursor->FieldsDescriptor()->RecordLength()) + 4, 0);
  smcRecordBufferOuter.assign(static_cast<std::size_t>(FieldsDescriptor()->RecordLength()) + 4, 0);
  sbcRecordBuffer.assign(smcRecordBufferOuter.size(), 0);
}

void TnxServerMappingCursor::AfterConstruction() {
  TnxServerBaseCursor::AfterConstruction();
  // The view's own record filters reach the inner cursor's moves through this engine.
  std::unique_ptr<TnxBaseFilterEngine> filter, keyFilter;
  smcCursor->sbcTakeFilters(filter, keyFilter);
  auto mapping = std::make_unique<TnxMappingFilterEngine>(this, &sbcFilter);
  if (!filter) filter = std::move(mapping);
  else if (auto* hub = dynamic_cast<TnxFilterEngineHub*>(filter.get())) hub->AddFilter(std::move(mapping));
  else filter = std::make_unique<TnxFilterEngineHub>(std::move(filter), std::move(mapping));
  smcCursor->sbcPutFilters(filter, keyFilter);
  smcMappingHandler->Initialize(this);
}

TnxServerMappingCursor::~TnxServerMappingCursor() {
  smcBookmarkHandler.reset();
  smcKeyEngine.reset();
  if (smcCursor) {
    TnxAbstractServerObject* c = smcCursor;
    smcCursor = nullptr;
    try {
      Free(c);
    } catch (...) {
    }
  }
  delete smcMappingHandler;
  smcMappingHandler = nullptr;
}

void TnxServerMappingCursor::PrepareDestroy() {
  TnxServerBaseCursor::PrepareDestroy();
  if (smcCursor) {
    // The inner cursor's filter slot holds an engine that points into this cursor: it goes first.
    std::unique_ptr<TnxBaseFilterEngine> filter, keyFilter;
    smcCursor->sbcTakeFilters(filter, keyFilter);
    filter.reset();
    smcCursor->sbcPutFilters(filter, keyFilter);
    TnxAbstractServerObject* c = smcCursor;
    smcCursor = nullptr;
    Free(c);
  }
}

void TnxServerMappingCursor::smcChooseIndex() {
  smcCursor->sbcGetIndexID(smcInnerIndexID);
  TnxMainIndicesDescriptor* indices = smcCursor->TableDescriptor()->IndicesDescriptor();
  if (smcInnerIndexID >= 0 || !indices || indices->IndexCount() == 0) return;
  auto refKey = [&](std::int32_t i) {
    TnxBaseKeyDescriptor* k = indices->IndexDescriptor(i)->KeyDescriptor();
    return dynamic_cast<TnxRefKeyDescriptor*>(k) && !k->Filter();
  };
  auto viewKey = [&](std::int32_t i) {
    auto* k = dynamic_cast<TnxCompKeyDescriptor*>(indices->IndexDescriptor(i)->KeyDescriptor());
    if (!k || k->Filter()) return false;
    for (std::int32_t f = 0; f < k->KeyFieldCount(); ++f)
      if (smcMappingHandler->MapFieldNoOut(k->ckdGetKeyField(f)->FieldNumber()) < 0) return false;
    return true;
  };
  auto tryIndex = [&](std::int32_t i) {
    if (smcCursor->sbcSwitchToIndex(std::string(), i, false) != 0) return false;
    smcCursor->sbcGetIndexID(smcInnerIndexID);
    return smcInnerIndexID >= 0;
  };
  for (std::int32_t i = 0; i < indices->IndexCount(); ++i)
    if (refKey(i) && tryIndex(i)) return;
  std::int32_t def = indices->DefaultIndex();
  if (def >= 0 && def < indices->IndexCount() && viewKey(def) && tryIndex(def)) return;
  for (std::int32_t i = 0; i < indices->IndexCount(); ++i)
    if (viewKey(i) && tryIndex(i)) return;
}

void TnxServerMappingCursor::smcMakeOuterIndex() {
  TnxBaseTableDescriptor* outer = smcMappingHandler->TableDescriptor();
  if (TnxBaseRecordDescriptor* r = outer->RecordDescriptor()) r->SetFileNumber(0);
  if (TnxBaseAutoIncDescriptor* a = outer->AutoIncDescriptor()) a->SetFileNumber(0);
  if (TnxBaseBlobDescriptor* b = outer->BlobDescriptor()) b->SetFileNumber(0);
  outer->RemoveIndicesDescriptor();
  if (smcOuterIndexID < 0) return;
  TnxMainIndicesDescriptor* inner = smcCursor->TableDescriptor()->IndicesDescriptor();
  auto* innerKey = inner ? dynamic_cast<TnxCompKeyDescriptor*>(inner->IndexDescriptor(smcInnerIndexID)->KeyDescriptor())
                         : nullptr;
  if (!innerKey && !(inner && dynamic_cast<TnxRefKeyDescriptor*>(inner->IndexDescriptor(smcInnerIndexID)->KeyDescriptor()))) {
    smcOuterIndexID = -1;
    return;
  }
  if (innerKey) {
    // Every key field must be in the view, else the view cannot speak of the index's keys.
    for (std::int32_t f = 0; f < innerKey->KeyFieldCount(); ++f)
      if (smcMappingHandler->MapFieldNoOut(innerKey->ckdGetKeyField(f)->FieldNumber()) < 0) {
        smcOuterIndexID = -1;
        return;
      }
  }
  TnxMainIndicesDescriptor* copy = outer->AddIndicesDescriptor();
  copy->Assign(inner);
  for (std::int32_t i = copy->IndexCount() - 1; i >= 0; --i)
    if (i != smcInnerIndexID) copy->RemoveIndex(i);
  TnxIndexDescriptor* index = copy->IndexDescriptor(0);
  index->SetFileNumber(0);
  if (auto* key = dynamic_cast<TnxCompKeyDescriptor*>(index->KeyDescriptor()))
    for (std::int32_t f = 0; f < key->KeyFieldCount(); ++f) {
      TnxKeyFieldDescriptor* kf = key->ckdGetKeyField(f);
      kf->SetFieldNumber(smcMappingHandler->MapFieldNoOut(kf->FieldNumber()));
    }
  smcKeyEngine = TnxBaseKeyEngine::CreateFor(index->KeyDescriptor());
  smcBookmarkHandler = std::make_unique<TnxBookmarkHandler>(0, smcKeyEngine.get());
  smcBookmarkBuffer.assign(smcBookmarkHandler->BookmarkSize(), 0);
  smcOuterIndexID = 0;
}

// ---- Accessors -------------------------------------------------------------------------------------------

TnxDataDictionary* TnxServerMappingCursor::FetchDictionary() { return smcMappingHandler->Dictionary(); }
TnxBaseTableDescriptor* TnxServerMappingCursor::FetchTableDescriptor() { return smcMappingHandler->TableDescriptor(); }
std::string TnxServerMappingCursor::acGetFullName() { return smcCursor->FullName(); }
std::string TnxServerMappingCursor::sbcGetRootName() { return smcCursor->sbcGetRootName(); }
TnxIndexPathPosition TnxServerMappingCursor::sbcGetPosition() { return smcCursor->sbcGetPosition(); }

void TnxServerMappingCursor::sbcBeginReadOrgOverride() {
  TnxServerBaseCursor::sbcBeginReadOrgOverride();
  smcCursor->sbcBeginReadOrgOverride();
}

void TnxServerMappingCursor::sbcEndReadOrgOverride() {
  TnxServerBaseCursor::sbcEndReadOrgOverride();
  smcCursor->sbcEndReadOrgOverride();
}

TnxErrorCode TnxServerMappingCursor::smcNotSupported(const char* aOperation) {
  return EnxBaseException::nxSetMessage(DBIERR_NOTSUPPORTED, "%s is not supported by %s",
                                        TVarRecs{aOperation, std::string(ClassName())});
}

// ---- Records ------------------------------------------------------------------------------------------------

TnxErrorCode TnxServerMappingCursor::smcMapOut(TnxErrorCode aResult, std::uint8_t* aData) {
  if (aResult != 0 || !aData) return aResult;
  return smcMappingHandler->MapRecordOut(smcRecordBufferInner.data(), aData);
}

TnxErrorCode TnxServerMappingCursor::sbcRecordGet(TnxLockType aLockType, std::uint8_t* aData) {
  try {
    return smcMapOut(smcCursor->sbcRecordGet(aLockType, aData ? smcRecordBufferInner.data() : nullptr), aData);
  } catch (const std::exception& e) {
    return asoConvertException(e);
  }
}

TnxErrorCode TnxServerMappingCursor::sbcRecordGetNext(TnxLockType aLockType, std::uint8_t* aData) {
  try {
    return smcMapOut(smcCursor->sbcRecordGetNext(aLockType, aData ? smcRecordBufferInner.data() : nullptr), aData);
  } catch (const std::exception& e) {
    return asoConvertException(e);
  }
}

TnxErrorCode TnxServerMappingCursor::sbcRecordGetPrior(TnxLockType aLockType, std::uint8_t* aData) {
  try {
    return smcMapOut(smcCursor->sbcRecordGetPrior(aLockType, aData ? smcRecordBufferInner.data() : nullptr), aData);
  } catch (const std::exception& e) {
    return asoConvertException(e);
  }
}

TnxErrorCode TnxServerMappingCursor::sacGetRecordByID(std::int64_t aRefNr, std::uint8_t* aRecordBuffer) {
  try {
    return smcMapOut(smcCursor->sacGetRecordByID(aRefNr, aRecordBuffer ? smcRecordBufferInner.data() : nullptr),
                     aRecordBuffer);
  } catch (const std::exception& e) {
    return asoConvertException(e);
  }
}

TnxErrorCode TnxServerMappingCursor::sbcRecordDelete(std::uint8_t* aData) {
  try {
    return smcMapOut(smcCursor->sbcRecordDelete(aData ? smcRecordBufferInner.data() : nullptr), aData);
  } catch (const std::exception& e) {
    return asoConvertException(e);
  }
}

TnxErrorCode TnxServerMappingCursor::sbcRecordInsert(TnxLockType aLockType, TnxInsertOptions aInsertOptions,
                                                     std::uint8_t* aData) {
  try {
    if ((aInsertOptions & ioSetDefault) && sbcDefaultValueHandler) sbcDefaultValueHandler->SetDefaultValuesInsert(aData);
    if ((aInsertOptions & ioValidate) && sbcValidationsHandler) sbcValidationsHandler->ValidateRecord(nullptr, aData);
    smcCursor->Dictionary()->FieldsDescriptor()->InitRecord(smcRecordBufferInner.data());
    TnxErrorCode r = smcMappingHandler->MapRecordIn(aData, smcRecordBufferInner.data());
    if (r != 0) return r;
    return smcCursor->sbcRecordInsert(aLockType, aInsertOptions, smcRecordBufferInner.data());
  } catch (const std::exception& e) {
    return asoConvertException(e);
  }
}

TnxErrorCode TnxServerMappingCursor::sbcRecordModify(std::uint8_t* aData, bool aReleaseLock) {
  try {
    if (sbcDefaultValueHandler) sbcDefaultValueHandler->SetDefaultValuesModify(aData);
    if (sbcValidationsHandler) {
      sbcBeginReadOrgOverride();
      TnxErrorCode r = sbcRecordGet(nxltNoLock, smcRecordBufferOuter.data());
      sbcEndReadOrgOverride();
      if (r != 0) return r;
      sbcValidationsHandler->ValidateRecord(smcRecordBufferOuter.data(), aData);
    }
    // The stored inner record first, so that fields outside the view keep their values.
    TnxErrorCode r = smcCursor->sbcRecordGet(nxltNoLock, smcRecordBufferInner.data());
    if (r == 0) r = smcMappingHandler->MapRecordIn(aData, smcRecordBufferInner.data());
    if (r != 0) return r;
    return smcCursor->sbcRecordModify(smcRecordBufferInner.data(), aReleaseLock);
  } catch (const std::exception& e) {
    return asoConvertException(e);
  }
}

void TnxServerMappingCursor::sbcIterate(std::uint8_t** aData, const TnxKeyIterator& aKeyIterator,
                                        const TnxRecordIterator& aRecIterator, bool aBackward, void* aCookie) {
  std::uint8_t* inner = nullptr;
  std::uint8_t* outer = aData && *aData ? *aData : smcRecordBufferOuter.data();
  if (aData && !*aData) *aData = outer;
  smcCursor->sbcIterate(
      &inner, aKeyIterator,
      [&](void*, std::int64_t aRefNr, std::uint8_t* aRecord) -> TnxRecordIteratorResult {
        if (!aRecIterator) return rirContinue;
        TnxErrorCode r = smcMappingHandler->MapRecordOut(aRecord, outer);
        if (r != 0) throw EnxBaseException(r);
        return aRecIterator(aCookie, aRefNr, outer);
      },
      aBackward, aCookie);
}

// ---- BLOBs by outer field number ---------------------------------------------------------------------------

TnxErrorCode TnxServerMappingCursor::sbcBlobCreate(std::int32_t aFieldNo, std::int64_t& aBlobNr) {
  return smcCursor->sbcBlobCreate(smcFieldIn(aFieldNo), aBlobNr);
}
TnxErrorCode TnxServerMappingCursor::sbcBlobCreateWith(std::int32_t aFieldNo, std::uint32_t aLen, const void* aBlob,
                                                       std::int64_t& aBlobNr) {
  return smcCursor->sbcBlobCreateWith(smcFieldIn(aFieldNo), aLen, aBlob, aBlobNr);
}
TnxErrorCode TnxServerMappingCursor::sbcBlobCreateFile(std::int32_t aFieldNo, const std::string& aFileName,
                                                       std::int64_t& aBlobNr) {
  return smcCursor->sbcBlobCreateFile(smcFieldIn(aFieldNo), aFileName, aBlobNr);
}
TnxErrorCode TnxServerMappingCursor::sbcBlobCreateLink(std::int32_t aFieldNo, const std::string& aTableName,
                                                       std::int64_t aTableBlobNr, std::int64_t& aBlobNr) {
  return smcCursor->sbcBlobCreateLink(smcFieldIn(aFieldNo), aTableName, aTableBlobNr, aBlobNr);
}
TnxErrorCode TnxServerMappingCursor::sbcBlobDelete(std::int32_t aFieldNo, std::int64_t aBlobNr) {
  return smcCursor->sbcBlobDelete(smcFieldIn(aFieldNo), aBlobNr);
}
TnxErrorCode TnxServerMappingCursor::sbcBlobFree(std::int32_t aFieldNo, std::int64_t aBlobNr) {
  return smcCursor->sbcBlobFree(smcFieldIn(aFieldNo), aBlobNr);
}
TnxErrorCode TnxServerMappingCursor::sbcBlobGetLength(std::int32_t aFieldNo, std::int64_t aBlobNr,
                                                      std::uint32_t& aLength, bool aReadOrg) {
  return smcCursor->sbcBlobGetLength(smcFieldIn(aFieldNo), aBlobNr, aLength, aReadOrg);
}
bool TnxServerMappingCursor::sbcBlobIsLink(std::int32_t aFieldNo, std::int64_t aBlobNr, std::string& aSrcTableName,
                                           std::int64_t& aSrcTableBlobNr) {
  aSrcTableName.clear();
  return smcCursor->sbcBlobIsLink(smcFieldIn(aFieldNo), aBlobNr, aSrcTableName, aSrcTableBlobNr);
}
TnxErrorCode TnxServerMappingCursor::sbcBlobModified(std::int32_t aFieldNo, std::int64_t aBlobNr, bool& aModified) {
  return smcCursor->sbcBlobModified(smcFieldIn(aFieldNo), aBlobNr, aModified);
}
TnxErrorCode TnxServerMappingCursor::sbcBlobRead(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset,
                                                 std::uint32_t aLen, TStream& aStream, bool aReadOrg) {
  return smcCursor->sbcBlobRead(smcFieldIn(aFieldNo), aBlobNr, aOffset, aLen, aStream, aReadOrg);
}
TnxErrorCode TnxServerMappingCursor::sbcBlobReadWithLength(std::int32_t aFieldNo, std::int64_t aBlobNr,
                                                           TStream& aStream, std::uint32_t& aLength) {
  return smcCursor->sbcBlobReadWithLength(smcFieldIn(aFieldNo), aBlobNr, aStream, aLength);
}
TnxErrorCode TnxServerMappingCursor::sbcBlobTruncate(std::int32_t aFieldNo, std::int64_t aBlobNr,
                                                     std::uint32_t aLength) {
  return smcCursor->sbcBlobTruncate(smcFieldIn(aFieldNo), aBlobNr, aLength);
}
TnxErrorCode TnxServerMappingCursor::sbcBlobWrite(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset,
                                                  std::uint32_t aLen, const void* aBlob) {
  return smcCursor->sbcBlobWrite(smcFieldIn(aFieldNo), aBlobNr, aOffset, aLen, aBlob);
}

TnxErrorCode TnxServerMappingCursor::sbcBlobWriteOver(std::int32_t aFieldNo, std::int64_t aBlobNr,
                                                      std::uint32_t aOffset, std::uint32_t aLen, const void* aBlob) {
  return smcCursor->sbcBlobWriteOver(smcFieldIn(aFieldNo), aBlobNr, aOffset, aLen, aBlob);
}

// ---- Index, bookmarks, other cursors, filters ------------------------------------------------------------------

TnxErrorCode TnxServerMappingCursor::sbcSetToCursor(TnxAbstractCursor* aCursor) {
  if (auto* other = dynamic_cast<TnxServerMappingCursor*>(aCursor)) return smcCursor->sbcSetToCursor(other->smcCursor);
  return smcCursor->sbcSetToCursor(aCursor);
}

TnxErrorCode TnxServerMappingCursor::sbcGetIndexID(std::int32_t& aIndexID) {
  aIndexID = smcOuterIndexID;
  return 0;
}

TnxErrorCode TnxServerMappingCursor::sbcSwitchToIndex(const std::string& aIndexName, std::int32_t aIndexID, bool) {
  if (aIndexName.empty() || aIndexID == -1) return 0;
  return smcNotSupported("sbcSwitchToIndex");
}

TnxErrorCode TnxServerMappingCursor::sbcGetBookmark(std::uint8_t* aBookmark, std::uint32_t aSize) {
  TnxErrorCode r = smcCursor->sbcGetBookmark(aBookmark, aSize);
  if (r == 0 && smcBookmarkHandler) RewriteBookmarkIndex(aBookmark, aSize, smcOuterIndexID);
  return r;
}

TnxErrorCode TnxServerMappingCursor::sbcSetToBookmark(const std::uint8_t* aBookmark, std::uint32_t aSize) {
  if (smcBookmarkHandler && smcBookmarkHandler->CheckBookmark(aBookmark, aSize) == 0) {
    std::uint32_t n = std::min<std::uint32_t>(aSize, static_cast<std::uint32_t>(smcBookmarkBuffer.size()));
    std::memcpy(smcBookmarkBuffer.data(), aBookmark, n);
    RewriteBookmarkIndex(smcBookmarkBuffer.data(), n, smcInnerIndexID);
    return smcCursor->sbcSetToBookmark(smcBookmarkBuffer.data(), n);
  }
  return smcCursor->sbcSetToBookmark(aBookmark, aSize);
}

TnxErrorCode TnxServerMappingCursor::sbcCompareBookmarks(const std::uint8_t* aBookmark1, const std::uint8_t* aBookmark2,
                                                         std::uint32_t aSize, int& aCompResult) {
  if (smcBookmarkHandler) return smcBookmarkHandler->CompareBookmarks(aBookmark1, aBookmark2, aCompResult, aSize);
  return smcCursor->sbcCompareBookmarks(aBookmark1, aBookmark2, aSize, aCompResult);
}

TnxErrorCode TnxServerMappingCursor::sbcBookmarkAsVariant(const std::uint8_t* aBookmark, std::uint32_t aSize,
                                                          TVariant& aVariant) {
  if (!smcBookmarkHandler) return smcCursor->sbcBookmarkAsVariant(aBookmark, aSize, aVariant);
  aVariant = TVariant();
  std::vector<TVariant> values;
  TnxErrorCode r = smcBookmarkHandler->BookmarkAsVariant(aBookmark, aSize, values);
  if (r == 0 && !values.empty()) aVariant = values[0];
  return r;
}

TnxErrorCode TnxServerMappingCursor::sbcSetToFilter(TnxBaseFilterEngine* aFilter, TnxBaseFilterEngine* aKeyFilter,
                                                    bool aForward) {
  try {
    // The caller keeps its engine: the slot only lends it to the temporary mapping engine.
    struct TLent {
      std::unique_ptr<TnxBaseFilterEngine> Slot;
      ~TLent() { (void)Slot.release(); }
    } lent{std::unique_ptr<TnxBaseFilterEngine>(aFilter)};
    TnxMappingFilterEngine temp(this, &lent.Slot);
    return smcCursor->sbcSetToFilter(aFilter ? &temp : nullptr, aKeyFilter, aForward);
  } catch (const std::exception& e) {
    return asoConvertException(e);
  }
}

// ---- Refused ---------------------------------------------------------------------------------------------------

TnxErrorCode TnxServerMappingCursor::sbcCompareKeys(std::int32_t, std::int32_t, bool, const std::uint8_t*, bool,
                                                    const std::uint8_t*, int&) {
  return smcNotSupported("sbcCompareKeys");
}
TnxErrorCode TnxServerMappingCursor::sbcCopyRecords(TnxAbstractCursor*, TnxBlobCopyMode, std::int32_t, bool) {
  return smcNotSupported("sbcCopyRecords");
}
TnxErrorCode TnxServerMappingCursor::sbcDuplicate(TnxOpenMode, TnxAbstractCursor*& aNewCursor, bool) {
  aNewCursor = nullptr;
  return smcNotSupported("sbcDuplicate");
}
TnxErrorCode TnxServerMappingCursor::sbcRangeSet(std::int32_t, std::int32_t, bool, const std::uint8_t*, bool,
                                                 std::int32_t, std::int32_t, bool, const std::uint8_t*, bool) {
  return smcNotSupported("sbcRangeSet");
}
TnxErrorCode TnxServerMappingCursor::sbcRecordGetForKey(std::int32_t, std::int32_t, bool, const std::uint8_t*,
                                                        std::uint8_t*, bool, bool) {
  return smcNotSupported("sbcRecordGetForKey");
}
TnxErrorCode TnxServerMappingCursor::sbcRecordInsertBatch(TnxMemoryStream&) {
  return smcNotSupported("sbcRecordInsertBatch");
}
TnxErrorCode TnxServerMappingCursor::sbcSetToKey(TnxSearchKeyAction, std::int32_t, std::int32_t, bool,
                                                 const std::uint8_t*) {
  return smcNotSupported("sbcSetToKey");
}
TnxErrorCode TnxServerMappingCursor::GetRecordCountExAsync(TnxRecordCountOption, TnxAbstractTaskInfo*& aTaskInfo) {
  aTaskInfo = nullptr;
  return smcNotSupported("GetRecordCountExAsync");
}

// ---- Other ---------------------------------------------------------------------------------------------------------

TnxErrorCode TnxServerMappingCursor::sbcRenameField(std::int32_t aFieldNo, const std::string& aNewName) {
  TnxFieldsDescriptor* fields = FieldsDescriptor();
  if (aFieldNo < 0 || aFieldNo >= fields->FieldCount()) return kInvalidDescNum;
  if (fields->GetFieldFromName(aNewName) >= 0) return kNameNotUnique;
  try {
    fields->FieldDescriptor(aFieldNo)->ChangeName(aNewName);
    return 0;
  } catch (const std::exception& e) {
    return asoConvertException(e);
  }
}

void TnxServerMappingCursor::sbcSetOnRequestClose(const Ref<InxRequestCloseHandler>& aHandler) {
  TnxPadlockGuard g(smcPadLock);
  TnxServerBaseCursor::sbcSetOnRequestClose(aHandler);
}

}  // namespace korvi
