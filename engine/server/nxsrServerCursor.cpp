// The frame every cursor operation of the embedded engine runs in, and what every cursor kind
// shares: open mode and read-only state, the transaction, insert options, default values and
// validations, filters and key filters with their time-out, batch reads, lock-failure messages and
// close requests.

#include <climits>
#include <cstring>
#include <typeinfo>

#include "engine/base/nxllConvertException.h"
#include "engine/base/nxllWideString.h"
#include "engine/base/nxsdSimpleExpressionFilter.h"
#include "engine/server/nxsrServerEngine.h"
#include "rtl/CodePage.h"
#include "engine/base/nxsdFieldDescriptors.h"

namespace korvi {

TnxServerBaseCursor::TnxServerBaseCursor(TnxServerDatabase* aDatabase, std::uint32_t aTimeout, TnxOpenMode aOpenMode)
    : TnxSqlAbstractCursor(aDatabase, aTimeout),
      sbcTransContext(aDatabase->ServerTransContext()),
      sbcTrans(aDatabase->ServerTransContext()->TransactionField()),
      sbcOpenMode(aOpenMode),
      sbcIsReadOnly(aOpenMode == omReadOnly) {}

TnxServerBaseCursor::~TnxServerBaseCursor() {
  sbcFilter.reset();
  sbcKeyFilter.reset();
  sbcDefaultValueHandler.reset();
  sbcDefaultValueHandlerClient.reset();
  sbcValidationsHandler.reset();
}

void TnxServerBaseCursor::AfterConstruction() {
  // The handlers need the table's layout, which the subclass has set by now.
  if (!nxRecoveryFlag() && TableDescriptor()) {
    sbcDefaultValueHandler = TnxDefaultValueHandler::CreateFor(FieldsDescriptor(), aaServer, this);
    sbcValidationsHandler = TnxValidationsHandler::CreateFor(FieldsDescriptor(), aaServer, this);
  }
  TnxSqlAbstractCursor::AfterConstruction();
  if (!sbcIsReadOnly) {
    TnxDataDictionary* d = Dictionary();
    if (d && d->Version() < 2) {
      sbcIsReadOnly = true;
      sbcSetReadOnlyResult(DBIERR_TABLELEVEL, "Table format outdated. Table must be packed to enable write access");
    }
  }
  sbcSetToBegin();
}

void TnxServerBaseCursor::PrepareDestroy() {
  if (TnxAbstractTaskInfo* t = sbcTaskInfo) {
    sbcTaskInfo = nullptr;
    try {
      Free(t);
    } catch (...) {
    }
  }
  sbcFilter.reset();
  sbcKeyFilter.reset();
  sbcDefaultValueHandler.reset();
  sbcValidationsHandler.reset();
  TnxSqlAbstractCursor::PrepareDestroy();
}

std::string TnxServerBaseCursor::UserName() const {
  auto* s = dynamic_cast<TnxAbstractSession*>(Session());
  return s ? s->UserName() : std::string();
}

void TnxServerBaseCursor::esoOptionChanged(const std::string& aName, const std::string& aValue) {
  TnxSqlAbstractCursor::esoOptionChanged(aName, aValue);
  TnxInsertOptions bit = 0;
  if (nxSameText(aName, "INSERT_OPTIONS_SETDEFAULT")) bit = ioSetDefault;
  else if (nxSameText(aName, "INSERT_OPTIONS_SETAUTOINC")) bit = ioSetAutoInc;
  else if (nxSameText(aName, "INSERT_OPTIONS_VALIDATE")) bit = ioValidate;
  if (!bit) return;
  if (nxSameText(aValue, "True")) sbcInsertOptions |= bit;
  else sbcInsertOptions &= static_cast<TnxInsertOptions>(~bit);
}

bool TnxServerBaseCursor::esoIsMonitored() { return !nxRecoveryFlag(); }

void TnxServerBaseCursor::WriteDebugInfo(InxExceptionDataContainer& aContainer) {
  TnxSqlAbstractCursor::WriteDebugInfo(aContainer);
  static const char* const modes[] = {"omReadOnly", "omWriteOnly", "omReadWrite", "omNone"};
  aContainer.AddString("OpenMode", modes[sbcOpenMode]);
  aContainer.AddBoolean("IsReadOnly", sbcIsReadOnly);
  aContainer.AddBoolean("IsWriteOnly", sbcIsWriteOnly);
  aContainer.AddBoolean("IsResultSet", IsResultSet);
  aContainer.AddBoolean("IsUnnamed", IsUnnamed);
  aContainer.AddBoolean("UseNestedTransaction", sbcUseNestedTransaction);
  aContainer.AddObject("Filter", static_cast<TnxObject*>(sbcFilter.get()), false);
  aContainer.AddObject("KeyFilter", static_cast<TnxObject*>(sbcKeyFilter.get()), false);
}

// ---- The frame ------------------------------------------------------------------------------------

TnxErrorCode TnxServerBaseCursor::sbcFrame(bool aReadOnlyTest, bool aContentLock, TFrameWork aWork) {
  if (aReadOnlyTest && sbcIsReadOnly) return sbcReadOnlyError();
  nxSetThreadTimeout(atoTimeout);
  TnxSimpleLock* lock = atoLock.get();
  try {
    lock->Lock();
  } catch (const std::exception& e) {
    return asoConvertException(e);
  }
  TnxErrorCode result = 0;
  try {
    result = aContentLock ? sbcUnderContentLock(false, aWork) : aWork();
  } catch (const std::exception& e) {
    result = asoConvertException(e);
  }
  try {
    lock->Unlock(result);
  } catch (const std::exception& e) {
    if (result == 0) result = asoConvertException(e);
  }
  return result;
}

TnxErrorCode TnxServerBaseCursor::sbcReadOnlyError() {
  if (!sbcReadOnlyResultMessage.empty())
    return EnxBaseException::nxSetMessage(sbcReadOnlyResult, sbcReadOnlyResultMessage);
  return sbcReadOnlyResult;
}

TnxErrorCode TnxServerBaseCursor::sbcLockFailureError(TnxErrorCode aErrorCode) {
  std::string msg = nxOriginalMessageMarker();
  TnxErrorCode code = aErrorCode;
  if (sbcLockFailureReason.Count() > 0) {
    msg += "\r\n\r\n";
    for (int i = 0; i < sbcLockFailureReason.Count(); ++i) {
      if (i > 0) msg += "\r\n";
      msg += sbcLockFailureReason.Strings(i);
    }
    if (sbcLockFailureReason.SameSession()) code = DBIERR_CONFLICTINGLOCKSESSION;
  }
  sbcLockFailureReason.Clear();
  std::string name = FullName();
  msg += "\r\n\r\nTableName: " + name + nxExceptionDataTag("TableName", name);
  return EnxBaseException::nxSetMessage(code, msg);
}

void TnxServerBaseCursor::sbcRequestClose() {
  if (Destroying() || !sbcOnRequestCloseLock.load()) return;
  // The handler is copied under the padlock and called without it: a handler that destroys the
  // cursor also frees the padlock, which must then not be touched again.
  Ref<InxRequestCloseHandler> handler;
  {
    TnxPadlockGuard g(*sbcOnRequestCloseLock.load());
    handler = sbcOnRequestClose;
  }
  if (!handler) return;
  std::atomic<int> destroyed{0};
  std::atomic<int>* outer = SetDestroyFlag(&destroyed);
  try {
    handler->RequestClose(this);
  } catch (...) {
  }
  if (destroyed.load()) {
    // The cursor went during the call: only the caller's flag is told; nothing of it is touched.
    if (outer) outer->store(-1);
    return;
  }
  SetDestroyFlag(outer);
}

TnxErrorCode TnxServerBaseCursor::sbcCheckTransactionState() {
  TnxServerTransaction* t = ActiveTrans();
  return t ? t->CheckState() : 0;
}

TnxErrorCode TnxServerBaseCursor::sbcRenameField(std::int32_t aFieldNo, const std::string& aNewName) {
  return EnxBaseException::nxSetMessage(DBIERR_NOTSUPPORTED, "%s is not supported by %s",
                                        TVarRecs{"sbcRenameField", ClassName()});
}

void TnxServerBaseCursor::sacSetDefault(std::uint8_t* aRecordBuffer, std::int32_t aIndex) {
  if (sbcDefaultValueHandler) sbcDefaultValueHandler->SetDefaultValue(aRecordBuffer, aIndex);
}

void TnxServerBaseCursor::sacSetDefaultsInsert(std::uint8_t* aRecordBuffer) {
  if (sbcDefaultValueHandler) sbcDefaultValueHandler->SetDefaultValuesInsert(aRecordBuffer);
}

void TnxServerBaseCursor::RecordBufferClear(std::uint8_t* aBuffer) {
  TnxSqlAbstractCursor::RecordBufferClear(aBuffer);
  if (!aBuffer) return;
  if (!sbcDefaultValueHandlerClientCreated) {
    sbcDefaultValueHandlerClientCreated = true;
    sbcDefaultValueHandlerClient = TnxDefaultValueHandler::CreateFor(FieldsDescriptor(), aaClient, this);
  }
  if (sbcDefaultValueHandlerClient) sbcDefaultValueHandlerClient->SetDefaultValuesInsert(aBuffer);
}

// ---- Positioning and records --------------------------------------------------------------------

TnxErrorCode TnxServerBaseCursor::SetToBegin() {
  return sbcFrame(false, false, [&]() -> TnxErrorCode {
    sbcSetToBegin();
    return 0;
  });
}

TnxErrorCode TnxServerBaseCursor::SetToEnd() {
  return sbcFrame(false, false, [&]() -> TnxErrorCode {
    sbcSetToEnd();
    return 0;
  });
}

TnxErrorCode TnxServerBaseCursor::SetToCursor(TnxAbstractCursor* aCursor) {
  if (aCursor == this) return 0;
  return sbcFrame(false, false, [&] { return sbcSetToCursor(aCursor); });
}

TnxErrorCode TnxServerBaseCursor::GetBookmark(std::uint8_t* aBookmark, std::uint32_t aSize) {
  return sbcFrame(false, false, [&] { return sbcGetBookmark(aBookmark, aSize); });
}

TnxErrorCode TnxServerBaseCursor::CompareBookmarks(const std::uint8_t* aBookmark1, const std::uint8_t* aBookmark2,
                                                   std::uint32_t aSize, int& aCompResult) {
  return sbcFrame(false, false, [&] { return sbcCompareBookmarks(aBookmark1, aBookmark2, aSize, aCompResult); });
}

TnxErrorCode TnxServerBaseCursor::SetToBookmark(const std::uint8_t* aBookmark, std::uint32_t aSize) {
  return sbcFrame(false, false, [&] { return sbcSetToBookmark(aBookmark, aSize); });
}

TnxErrorCode TnxServerBaseCursor::BookmarkAsVariant(const std::uint8_t* aBookmark, std::uint32_t aSize,
                                                    TVariant& aVariant) {
  aVariant = TVariant();
  return sbcFrame(false, false, [&] { return sbcBookmarkAsVariant(aBookmark, aSize, aVariant); });
}

TnxErrorCode TnxServerBaseCursor::RecNoGet(std::uint32_t& aRecNo, bool aFlipOrder) {
  return sbcFrame(false, true, [&] { return sbcRecNoGet(aRecNo, aFlipOrder); });
}

TnxErrorCode TnxServerBaseCursor::RecNoSet(std::uint32_t aRecNo, bool aFlipOrder) {
  return sbcFrame(false, true, [&] { return sbcRecNoSet(aRecNo, aFlipOrder); });
}

TnxErrorCode TnxServerBaseCursor::RecordGet(TnxLockType aLockType, std::uint8_t* aData) {
  return sbcFrame(false, false, [&] { return sbcRecordGet(aLockType, aData); });
}

TnxErrorCode TnxServerBaseCursor::RecordGetNext(TnxLockType aLockType, std::uint8_t* aData) {
  return sbcFrame(false, false, [&] { return sbcRecordGetNext(aLockType, aData); });
}

TnxErrorCode TnxServerBaseCursor::RecordGetPrior(TnxLockType aLockType, std::uint8_t* aData) {
  return sbcFrame(false, false, [&] { return sbcRecordGetPrior(aLockType, aData); });
}

TnxErrorCode TnxServerBaseCursor::RecordInsert(TnxLockType aLockType, std::uint8_t* aData) {
  return sbcFrame(false, false, [&] { return sbcRecordInsert(aLockType, sbcInsertOptions, aData); });
}

TnxErrorCode TnxServerBaseCursor::RecordModify(std::uint8_t* aData, bool aReleaseLock) {
  return sbcFrame(false, false, [&] { return sbcRecordModify(aData, aReleaseLock); });
}

TnxErrorCode TnxServerBaseCursor::RecordDelete(std::uint8_t* aData) {
  return sbcFrame(false, false, [&] { return sbcRecordDelete(aData); });
}

TnxErrorCode TnxServerBaseCursor::RecordIsLocked(TnxLockType aLockType, TnxLockPresent& aLockPresent) {
  aLockPresent = lpNotAtAll;
  return sbcFrame(false, false, [&] { return sbcRecordIsLocked(aLockType, aLockPresent); });
}

TnxErrorCode TnxServerBaseCursor::RecordLockRelease(bool aAllLocks) {
  return sbcFrame(false, false, [&] { return sbcRecordLockRelease(aAllLocks); });
}

TnxErrorCode TnxServerBaseCursor::AutoIncGet(std::uint32_t& aValue) {
  return sbcFrame(false, true, [&]() -> TnxErrorCode {
    aValue = sbcAutoIncGet();
    return 0;
  });
}

TnxErrorCode TnxServerBaseCursor::AutoIncSet(std::uint32_t aValue) {
  return sbcFrame(true, false, [&] { return sbcAutoIncSet(aValue); });
}

// ---- Filters ----------------------------------------------------------------------------------------

TnxErrorCode TnxServerBaseCursor::sbcFilterAddCustomEngine(std::unique_ptr<TnxBaseFilterEngine>& aSlot,
                                                           std::unique_ptr<TnxBaseFilterEngine> aEngine,
                                                           TnxFilterID& aFilterID) {
  aFilterID = aEngine->FilterID();
  if (!aSlot) {
    aSlot = std::move(aEngine);
  } else if (auto* hub = dynamic_cast<TnxFilterEngineHub*>(aSlot.get())) {
    hub->AddFilter(std::move(aEngine));
  } else {
    aSlot = std::make_unique<TnxFilterEngineHub>(std::move(aSlot), std::move(aEngine));
  }
  return 0;
}

TnxErrorCode TnxServerBaseCursor::FilterAddCustom(TnxBaseFilterDescriptor* aFilter, TnxFilterID& aFilterID) {
  aFilterID = 0;
  return sbcFrame(false, false, [&]() -> TnxErrorCode {
    std::unique_ptr<TnxBaseFilterEngine> engine;
    if (auto* spare = dynamic_cast<TnxSimpleExpressionFilterEngine*>(sbcSpareFilter.get()); spare && spare->Rebind(aFilter))
      engine = std::move(sbcSpareFilter);
    else
      engine = TnxBaseFilterEngine::CreateFor(aFilter, this);
    return sbcFilterAddCustomEngine(sbcFilter, std::move(engine), aFilterID);
  });
}

TnxErrorCode TnxServerBaseCursor::FilterSetTimeout(std::uint32_t aTimeout) {
  return sbcFrame(false, false, [&]() -> TnxErrorCode {
    sbcFilterTimeout = aTimeout;
    return 0;
  });
}

TnxErrorCode TnxServerBaseCursor::FilterActivate(TnxFilterID aFilterID) {
  return sbcFrame(false, false, [&]() -> TnxErrorCode {
    return sbcFilter ? sbcFilter->ActivateFilter(aFilterID) : DBIERR_INVALIDFILTERHANDLE;
  });
}

TnxErrorCode TnxServerBaseCursor::FilterDeactivate(TnxFilterID aFilterID) {
  return sbcFrame(false, false, [&]() -> TnxErrorCode {
    return sbcFilter ? sbcFilter->DeactivateFilter(aFilterID) : DBIERR_INVALIDFILTERHANDLE;
  });
}

TnxErrorCode TnxServerBaseCursor::FilterRemove(TnxFilterID aFilterID) {
  return sbcFrame(false, false, [&]() -> TnxErrorCode {
    if (aFilterID == 0) {
      sbcFilter.reset();
      return 0;
    }
    if (const TnxBaseFilterEngine* f = sbcFilter.get();
        f && f->FilterID() == aFilterID && typeid(*f) == typeid(TnxSimpleExpressionFilterEngine)) {
      sbcSpareFilter = std::move(sbcFilter);
      return 0;
    }
    return sbcFilter ? sbcFilter->RemoveFilter(aFilterID, sbcFilter) : DBIERR_INVALIDFILTERHANDLE;
  });
}

TnxErrorCode TnxServerBaseCursor::sbcKeyFilterAddCustom(TnxBaseFilterDescriptor* aFilter, TnxKeyFilterID& aFilterID) {
  std::unique_ptr<TnxBaseFilterEngine> engine = TnxBaseFilterEngine::CreateFor(aFilter, sbcGetKeyFieldsSource());
  return sbcFilterAddCustomEngine(sbcKeyFilter, std::move(engine), aFilterID);
}

TnxErrorCode TnxServerBaseCursor::KeyFilterAddCustom(TnxBaseFilterDescriptor* aFilter, TnxKeyFilterID& aFilterID) {
  aFilterID = 0;
  return sbcFrame(false, false, [&] { return sbcKeyFilterAddCustom(aFilter, aFilterID); });
}

TnxErrorCode TnxServerBaseCursor::KeyFilterActivate(TnxKeyFilterID aFilterID) {
  return sbcFrame(false, false, [&]() -> TnxErrorCode {
    return sbcKeyFilter ? sbcKeyFilter->ActivateFilter(aFilterID) : DBIERR_INVALIDFILTERHANDLE;
  });
}

TnxErrorCode TnxServerBaseCursor::sbcKeyFilterDeactivate(TnxKeyFilterID aFilterID) {
  return sbcKeyFilter ? sbcKeyFilter->DeactivateFilter(aFilterID) : DBIERR_INVALIDFILTERHANDLE;
}

TnxErrorCode TnxServerBaseCursor::KeyFilterDeactivate(TnxKeyFilterID aFilterID) {
  return sbcFrame(false, false, [&] { return sbcKeyFilterDeactivate(aFilterID); });
}

TnxErrorCode TnxServerBaseCursor::KeyFilterRemove(TnxKeyFilterID aFilterID) {
  return sbcFrame(false, false, [&]() -> TnxErrorCode {
    if (aFilterID == 0) {
      sbcKeyFilter.reset();
      return 0;
    }
    return sbcKeyFilter ? sbcKeyFilter->RemoveFilter(aFilterID, sbcKeyFilter) : DBIERR_INVALIDFILTERHANDLE;
  });
}

TnxErrorCode TnxServerBaseCursor::SetToFilter(TnxBaseFilterDescriptor* aFilter, TnxBaseFilterDescriptor* aKeyFilter,
                                              bool aForward) {
  return sbcFrame(false, false, [&]() -> TnxErrorCode {
    std::unique_ptr<TnxBaseFilterEngine> filter, keyFilter;
    if (aFilter) {
      filter = TnxBaseFilterEngine::CreateFor(aFilter, this);
      filter->ActivateFilter(0);
    }
    if (aKeyFilter) {
      keyFilter = TnxBaseFilterEngine::CreateFor(aKeyFilter, sbcGetKeyFieldsSource());
      keyFilter->ActivateFilter(0);
    }
    return sbcSetToFilter(filter.get(), keyFilter.get(), aForward);
  });
}

void TnxServerBaseCursor::sbcFilterBeginTimeout(TnxErrorCode* aResult) {
  if (sbcFilterTimeout != 0) {
    sbcFilterUntil = nxTickCount64() + sbcFilterTimeout;
    std::uint64_t deadline = nxThreadTimeoutInfo().Deadline;
    if (deadline != nxNoTimeLimit && deadline < sbcFilterUntil) sbcFilterUntil = deadline;
  } else {
    sbcFilterUntil = 0;
  }
  if (sbcKeyFilter) {
    if (sbcFilterUntil != 0 && aResult) {
      sbcKeyFilter->kfCheckTimeOut = [this, aResult] { return sbcFilterCheckTimeout(*aResult); };
      sbcKeyFilter->kfResult = aResult;
    } else {
      sbcKeyFilter->kfCheckTimeOut = nullptr;
      sbcKeyFilter->kfResult = nullptr;
    }
  }
}

bool TnxServerBaseCursor::sbcFilterCheckTimeout(TnxErrorCode& aResult) {
  std::uint64_t now = nxTickCount64();
  if (sbcFilterTimeoutLock <= 0 && sbcFilterUntil != 0 && sbcFilterUntil < now) {
    aResult = DBIERR_NX_FILTERTIMEOUT;
    return true;
  }
  std::uint64_t deadline = nxThreadTimeoutInfo().Deadline;
  if (deadline != nxNoTimeLimit && deadline < now) {
    aResult = DBIERR_NX_TIMEOUT;
    return true;
  }
  return false;
}

void TnxServerBaseCursor::sbcFilterEndTimeout() {
  sbcFilterUntil = 0;
  if (sbcKeyFilter) {
    sbcKeyFilter->kfCheckTimeOut = nullptr;
    sbcKeyFilter->kfResult = nullptr;
  }
}

TnxRecordIteratorResult TnxServerBaseCursor::sbcSetToFilterRecIterator(void* aCookie, std::int64_t aRefNr,
                                                                       std::uint8_t* aRecord) {
  auto* c = static_cast<TnxFilterCookie*>(aCookie);
  if (!c->Filter || c->Filter->MatchesBuffer(aRecord)) return rirStop;
  return rirContinue;
}

TnxKeyIteratorResult TnxServerBaseCursor::sbcSetToFilterKeyIterator(void* aCookie, std::int64_t aRefNr,
                                                                    const std::uint8_t* aKey) {
  auto* c = static_cast<TnxFilterCookie*>(aCookie);
  if (c->KeyFilter && !c->KeyFilter->MatchesBuffer(aKey)) return kirSkipKey;
  return kirContinue;
}

// ---- Indices and keys ---------------------------------------------------------------------------

TnxErrorCode TnxServerBaseCursor::SwitchToIndex(const std::string& aIndexName, std::int32_t aIndexID,
                                                bool aPosnOnRec) {
  return sbcFrame(false, false, [&] { return sbcSwitchToIndex(aIndexName, aIndexID, aPosnOnRec); });
}

TnxErrorCode TnxServerBaseCursor::GetIndexID(std::int32_t& aIndexID) {
  return sbcFrame(false, false, [&] { return sbcGetIndexID(aIndexID); });
}

TnxErrorCode TnxServerBaseCursor::SetToKey(TnxSearchKeyAction aSearchAction, std::int32_t aFieldCount,
                                           std::int32_t aPartialLen, bool aDirectKey, const std::uint8_t* aKeyData) {
  return sbcFrame(false, false,
                  [&] { return sbcSetToKey(aSearchAction, aFieldCount, aPartialLen, aDirectKey, aKeyData); });
}

TnxErrorCode TnxServerBaseCursor::RecordGetForKey(std::int32_t aFieldCount, std::int32_t aPartialLen, bool aDirectKey,
                                                  const std::uint8_t* aKeyData, std::uint8_t* aData, bool aMatchFirst,
                                                  bool aFirstCall) {
  if (sbcIsWriteOnly) return DBIERR_RECNOTFOUND;
  return sbcFrame(false, false, [&] {
    return sbcRecordGetForKey(aFieldCount, aPartialLen, aDirectKey, aKeyData, aData, aMatchFirst, aFirstCall);
  });
}

TnxErrorCode TnxServerBaseCursor::RangeReset() {
  return sbcFrame(false, false, [&]() -> TnxErrorCode {
    sbcRangeReset();
    return 0;
  });
}

TnxErrorCode TnxServerBaseCursor::RangeSet(std::int32_t aFieldCount1, std::int32_t aPartialLen1, bool aDirectKey1,
                                           const std::uint8_t* aKeyData1, bool aKeyIncl1, std::int32_t aFieldCount2,
                                           std::int32_t aPartialLen2, bool aDirectKey2, const std::uint8_t* aKeyData2,
                                           bool aKeyIncl2) {
  return sbcFrame(false, false, [&]() -> TnxErrorCode {
    TnxErrorCode r;
    try {
      r = sbcRangeSet(aFieldCount1, aPartialLen1, aDirectKey1, aKeyData1, aKeyIncl1, aFieldCount2, aPartialLen2,
                      aDirectKey2, aKeyData2, aKeyIncl2);
    } catch (const std::exception& e) {
      r = asoConvertException(e);
    }
    // A range that cannot be set leaves no range.
    if (r != 0) sbcRangeReset();
    return r;
  });
}

TnxErrorCode TnxServerBaseCursor::CompareKeys(std::int32_t aFieldCount, std::int32_t aPartialLen, bool aDirectKey1,
                                              const std::uint8_t* aKeyData1, bool aDirectKey2,
                                              const std::uint8_t* aKeyData2, int& aResult) {
  return sbcFrame(false, false, [&] {
    return sbcCompareKeys(aFieldCount, aPartialLen, aDirectKey1, aKeyData1, aDirectKey2, aKeyData2, aResult);
  });
}

// ---- Batches ------------------------------------------------------------------------------------------

namespace {
void PutInt32(TnxMemoryStream& aStream, std::int64_t aPosition, std::int32_t aValue) {
  nxPutCardinal(aStream.Memory() + aPosition, static_cast<std::uint32_t>(aValue));
}
}  // namespace

TnxErrorCode TnxServerBaseCursor::RecordGetBatch(std::int32_t aCutoffSize, TnxRecordGetBatchExOptions aOptions,
                                                 TnxMemoryStream& aStream, std::int32_t aMaxRecords, bool aForward) {
  return sbcFrame(false, true, [&]() -> TnxErrorCode {
    // A stream the caller reads batch after batch keeps its memory: emptied, not given back.
    aStream.SetSize(0);
    aStream.SetPosition(0);
    aStream.SetCapacity(aCutoffSize == INT32_MAX ? 0x80000 : std::max(aCutoffSize, 8));
    TnxFieldsDescriptor* fields = FieldsDescriptor();
    const std::int32_t recLen = fields->RecordLength();
    std::uint32_t bookmarkSize = 0;
    const bool withBookmarks = (aOptions & gboBookmarks) != 0;
    const bool withBlobs = (aOptions & gboBlobs) != 0;
    if (withBookmarks) {
      TnxErrorCode r = sbcGetBookmarkSize(bookmarkSize);
      if (r != 0) return r;
    }
    std::vector<std::int32_t> blobFields;
    if (withBlobs)
      for (std::int32_t f = 0; f < fields->FieldCount(); ++f)
        if (nxIsBlobFieldType(fields->FieldDescriptor(f)->FieldType())) blobFields.push_back(f);
    aStream.SetSize(8);
    PutInt32(aStream, 0, 0);
    PutInt32(aStream, 4, 0);
    const std::int32_t entrySize = recLen + static_cast<std::int32_t>(withBookmarks ? bookmarkSize : 0);
    const std::int32_t maxRecords = aMaxRecords <= 0 ? INT32_MAX : aMaxRecords;
    TnxErrorCode status = 0;
    std::int32_t count = 0;
    // Plain records forward come in runs where the cursor has them at hand.
    const bool runs = aForward && !withBookmarks && blobFields.empty();
    // An entry the step fills whole (or that is cut off when the step fails) is not zeroed first:
    // that was a pass over every record of a filtered batch, which takes no runs.
    const bool filledWhole = !withBookmarks && sbcReadsWholeRecords();
    while (status == 0 && aStream.Size() < static_cast<std::int64_t>(aCutoffSize) && count < maxRecords) {
      if (runs) {
        const std::int32_t got = sbcBatchRun(aStream, entrySize, aCutoffSize, maxRecords - count, status);
        count += got;
        if (got > 0 || status != 0) continue;
      }
      const std::int64_t lenPos = aStream.Size();
      const std::int64_t entryEnd = lenPos + 4 + entrySize;
      if (filledWhole && entryEnd <= INT32_MAX) {
        if (entryEnd > aStream.Capacity()) aStream.SetCapacity(static_cast<std::int32_t>(entryEnd));
        aStream.TakeWritten(entryEnd);
      } else {
        aStream.SetSize(entryEnd);
      }
      PutInt32(aStream, lenPos, entrySize);
      const std::int64_t recPos = lenPos + 4;
      status = aForward ? sbcRecordGetNext(nxltNoLock, aStream.Memory() + recPos)
                        : sbcRecordGetPrior(nxltNoLock, aStream.Memory() + recPos);
      if (status == 0 && withBookmarks) status = sbcGetBookmark(aStream.Memory() + recPos + recLen, bookmarkSize);
      std::int32_t recordLength = entrySize;
      for (std::size_t i = 0; status == 0 && i < blobFields.size(); ++i) {
        std::int32_t f = blobFields[i];
        // The stream may move as it grows: the record is found anew each time.
        if (fields->IsRecordFieldNull(f, aStream.Memory() + recPos)) continue;
        bool isNull = false;
        std::int64_t blobNr = 0;
        fields->GetRecordField(f, aStream.Memory() + recPos, isNull, &blobNr);
        // The length and the bytes in one call: the bytes go after a slot for the length, which
        // is filled in once known (a short BLOB's length and bytes come from one read).
        std::uint32_t length = 0;
        const std::int64_t blobPos = aStream.Size();
        aStream.SetSize(blobPos + 4);
        aStream.SetPosition(blobPos + 4);
        TnxErrorCode r = 0;
        try {
          r = sbcBlobReadWithLength(f, blobNr, aStream, length);
        } catch (const std::exception& e) {
          r = sbcTransContext->asoConvertException(e);
        }
        if (r == 0 && length == 0 && aStream.Size() == blobPos + 4) {
          aStream.SetSize(blobPos);
          fields->SetRecordFieldNull(f, aStream.Memory() + recPos, true);
          continue;
        }
        if (r == 0 && aStream.Size() - (blobPos + 4) != static_cast<std::int64_t>(length)) r = DBIERR_READERR;
        if (r == 0) PutInt32(aStream, blobPos, static_cast<std::int32_t>(length));
        if (r != 0) {
          // An unreadable BLOB ends the batch before its record: the client hears of it and never
          // takes a NULL for content.
          aStream.SetSize(blobPos);
          status = r;
          break;
        }
        std::int64_t offset = blobPos;
        fields->SetRecordField(f, aStream.Memory() + recPos, &offset);
        recordLength += static_cast<std::int32_t>(4 + length);
      }
      if (status == 0) {
        if (recordLength != entrySize) PutInt32(aStream, lenPos, recordLength);
        aStream.SetPosition(aStream.Size());
        ++count;
      } else {
        aStream.SetSize(lenPos + 4);
      }
    }
    TnxErrorCode result = status == DBIERR_NX_FILTERTIMEOUT && count == 0 ? DBIERR_NX_FILTERTIMEOUT : 0;
    PutInt32(aStream, 0, static_cast<std::int32_t>(status));
    PutInt32(aStream, 4, count);
    aStream.SetPosition(aStream.Size());
    return result;
  });
}

std::int32_t TnxServerBaseCursor::sbcBatchRun(TnxMemoryStream& aStream, std::int32_t aEntrySize,
                                              std::int32_t aCutoffSize, std::int32_t aMaxRecords,
                                              TnxErrorCode& aStatus) {
  // As many as the single steps would add: they go on while the stream is below the cutoff. A
  // run is at most what a cursor reads ahead on one leaf.
  constexpr std::int64_t kMostPerRun = 256;
  const std::int64_t block = 4 + static_cast<std::int64_t>(aEntrySize);
  const std::int64_t at = aStream.Size();
  const std::int64_t room =
      std::min<std::int64_t>({kMostPerRun, aMaxRecords, (static_cast<std::int64_t>(aCutoffSize) - at + block - 1) / block});
  if (room <= 0) return 0;
  // The run writes into the stream's memory past its end and the size takes only the entries it
  // filled (each whole: its length and a record of exactly the entry's size). Growing the size
  // first zeroed room for 256 entries on every run, most of which a short run never used.
  if (at + room * block > aStream.Capacity()) aStream.SetCapacity(static_cast<std::int32_t>(at + room * block));
  std::int32_t got = 0;
  aStatus = sbcRecordGetNextRun(aStream.Memory() + at + 4, static_cast<std::size_t>(block),
                                static_cast<std::int32_t>(room), got);
  if (aStatus != 0) got = 0;
  for (std::int32_t i = 0; i < got; ++i) PutInt32(aStream, at + i * block, aEntrySize);
  aStream.TakeWritten(at + got * block);
  aStream.SetPosition(aStream.Size());
  return got;
}

TnxErrorCode TnxServerBaseCursor::RecordInsertBatch(TnxMemoryStream& aStream) {
  return sbcFrame(true, false, [&] { return sbcRecordInsertBatch(aStream); });
}

TnxErrorCode TnxServerBaseCursor::CopyRecords(TnxAbstractCursor* aDestCursor, TnxBlobCopyMode aBlobCopyMode,
                                              std::int32_t aMaxTransSize) {
  return sbcFrame(false, false, [&] { return sbcCopyRecords(aDestCursor, aBlobCopyMode, aMaxTransSize, true); });
}

TnxErrorCode TnxServerBaseCursor::CopyRecordsEx(TnxAbstractCursor* aDestCursor, TnxBlobCopyMode aBlobCopyMode,
                                                std::int32_t aMaxTransSize, bool aCheckValFields) {
  return sbcFrame(false, false,
                  [&] { return sbcCopyRecords(aDestCursor, aBlobCopyMode, aMaxTransSize, aCheckValFields); });
}

TnxErrorCode TnxServerBaseCursor::DeleteRecords() {
  return sbcFrame(false, false, [&] { return sbcDeleteRecords(); });
}

// ---- BLOBs, streams, locks, counts --------------------------------------------------------------

TnxErrorCode TnxServerBaseCursor::BlobCreate(std::int32_t aFieldNo, std::int64_t& aBlobNr) {
  aBlobNr = 0;
  return sbcFrame(true, false, [&] { return sbcBlobCreate(aFieldNo, aBlobNr); });
}

TnxErrorCode TnxServerBaseCursor::BlobCreateWith(std::int32_t aFieldNo, std::uint32_t aLen, const void* aBlob,
                                                 std::int64_t& aBlobNr) {
  aBlobNr = 0;
  return sbcFrame(true, false, [&] { return sbcBlobCreateWith(aFieldNo, aLen, aBlob, aBlobNr); });
}

TnxErrorCode TnxServerBaseCursor::sbcBlobCreateWith(std::int32_t aFieldNo, std::uint32_t aLen, const void* aBlob,
                                                    std::int64_t& aBlobNr) {
  return nxBlobCreateThenWrite(
      aLen, aBlobNr, [&](std::int64_t& aNr) { return sbcBlobCreate(aFieldNo, aNr); },
      [&](std::int64_t aNr) { return sbcBlobWrite(aFieldNo, aNr, 0, aLen, aBlob); },
      [&](std::int64_t aNr) { sbcBlobDelete(aFieldNo, aNr); });
}

TnxErrorCode TnxServerBaseCursor::BlobCreateFile(std::int32_t aFieldNo, const std::string& aFileName,
                                                 std::int64_t& aBlobNr) {
  aBlobNr = 0;
  return sbcFrame(true, false, [&] { return sbcBlobCreateFile(aFieldNo, aFileName, aBlobNr); });
}

TnxErrorCode TnxServerBaseCursor::BlobDelete(std::int32_t aFieldNo, std::int64_t aBlobNr) {
  return sbcFrame(true, false, [&] { return sbcBlobDelete(aFieldNo, aBlobNr); });
}

TnxErrorCode TnxServerBaseCursor::BlobFree(std::int32_t aFieldNo, std::int64_t aBlobNr) {
  return sbcFrame(true, false, [&] { return sbcBlobFree(aFieldNo, aBlobNr); });
}

TnxErrorCode TnxServerBaseCursor::BlobRead(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset,
                                           std::uint32_t aLen, TStream& aStream, bool aReadOrg) {
  return sbcFrame(false, false, [&] { return sbcBlobRead(aFieldNo, aBlobNr, aOffset, aLen, aStream, aReadOrg); });
}

TnxErrorCode TnxServerBaseCursor::BlobWrite(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset,
                                            std::uint32_t aLen, const void* aBlob) {
  return sbcFrame(true, false, [&] { return sbcBlobWrite(aFieldNo, aBlobNr, aOffset, aLen, aBlob); });
}

TnxErrorCode TnxServerBaseCursor::BlobWriteOver(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset,
                                                std::uint32_t aLen, const void* aBlob) {
  return sbcFrame(true, false, [&] { return sbcBlobWriteOver(aFieldNo, aBlobNr, aOffset, aLen, aBlob); });
}

TnxErrorCode TnxServerBaseCursor::BlobTruncate(std::int32_t aFieldNo, std::int64_t aBlobNr,
                                               std::uint32_t aBlobLength) {
  return sbcFrame(true, false, [&] { return sbcBlobTruncate(aFieldNo, aBlobNr, aBlobLength); });
}

TnxErrorCode TnxServerBaseCursor::BlobGetLength(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t& aLength,
                                                bool aReadOrg) {
  aLength = 0;
  return sbcFrame(false, false, [&] { return sbcBlobGetLength(aFieldNo, aBlobNr, aLength, aReadOrg); });
}

TnxErrorCode TnxServerBaseCursor::BlobModified(std::int32_t aFieldNo, std::int64_t aBlobNr, bool& aModified) {
  aModified = false;
  return sbcFrame(false, false, [&] { return sbcBlobModified(aFieldNo, aBlobNr, aModified); });
}

TnxErrorCode TnxServerBaseCursor::TableStreamGetList(TStringList& aStreams) {
  return sbcFrame(false, false, [&] { return sbcTableStreamGetList(aStreams, false); });
}

TnxErrorCode TnxServerBaseCursor::TableStreamWrite(const std::string& aName, TStream& aStream) {
  return sbcFrame(true, false, [&] { return sbcTableStreamWrite(aName, aStream, false); });
}

TnxErrorCode TnxServerBaseCursor::TableStreamRead(const std::string& aName, TStream& aStream) {
  return sbcFrame(false, false, [&] { return sbcTableStreamRead(aName, aStream, false); });
}

TnxErrorCode TnxServerBaseCursor::TableStreamDelete(const std::string& aName) {
  return sbcFrame(true, false, [&] { return sbcTableStreamDelete(aName, false); });
}

TnxErrorCode TnxServerBaseCursor::TableIsLocked(TnxLockType aLockType, TnxLockPresent& aLockPresent) {
  aLockPresent = lpNotAtAll;
  return sbcFrame(false, false, [&]() -> TnxErrorCode {
    aLockPresent = sbcTableIsLocked(aLockType);
    return 0;
  });
}

TnxErrorCode TnxServerBaseCursor::TableLockAcquire(TnxLockType aLockType) {
  return sbcFrame(false, false, [&] { return sbcTableLockAcquire(aLockType); });
}

TnxErrorCode TnxServerBaseCursor::TableLockRelease(TnxLockType aLockType, bool aAllLocks) {
  return sbcFrame(false, false, [&] { return sbcTableLockRelease(aLockType, aAllLocks); });
}

TnxErrorCode TnxServerBaseCursor::Duplicate(TnxOpenMode aOpenMode, TnxAbstractCursor*& aNewCursor) {
  aNewCursor = nullptr;
  return sbcFrame(false, false, [&] { return sbcDuplicate(aOpenMode, aNewCursor, false); });
}

TnxErrorCode TnxServerBaseCursor::ChangePassword(const std::string& aNewPassword) {
  return sbcFrame(true, false, [&] { return sbcChangePassword(aNewPassword); });
}

TnxErrorCode TnxServerBaseCursor::GetRecordCount(std::uint32_t& aRecCount, bool aEstimate) {
  aRecCount = 0;
  return sbcFrame(false, false, [&] { return sbcGetRecordCount(rcoClientFilteredKeyCount, aRecCount, aEstimate); });
}

TnxErrorCode TnxServerBaseCursor::GetRecordCountAsync(TnxAbstractTaskInfo*& aTaskInfo) {
  return GetRecordCountExAsync(rcoClientFilteredKeyCount, aTaskInfo);
}

TnxErrorCode TnxServerBaseCursor::GetRecordCountEx(TnxRecordCountOption aOption, std::uint32_t& aRecCount,
                                                   bool aEstimate) {
  aRecCount = 0;
  return sbcFrame(false, false, [&] { return sbcGetRecordCount(aOption, aRecCount, aEstimate); });
}

// ---- Fields as Variants ---------------------------------------------------------------------------

TVariant TnxServerBaseCursor::acGetFieldByIndexAsVariant(const std::uint8_t* aData, std::int32_t aField) {
  TnxFieldsDescriptor* fields = FieldsDescriptor();
  TnxFieldDescriptor* fd = fields->FieldDescriptor(aField);
  if (!nxIsBlobFieldType(fd->FieldType())) return fields->fsdGetFieldByIndexAsVariant(aData, aField);
  if (fields->IsRecordFieldNull(aField, aData)) return TVariant::Null();
  bool isNull = false;
  std::int64_t nr = 0;
  fields->GetRecordField(aField, aData, isNull, &nr);
  std::uint32_t len = 0;
  if (sbcBlobGetLength(aField, nr, len, false) != 0) return TVariant();
  if (len == 0) return TVariant::Null();
  TnxMemoryStream ms;
  TnxErrorCode r = sbcBlobRead(aField, nr, 0, len, ms, false);
  std::string bytes(reinterpret_cast<const char*>(ms.Memory()), static_cast<std::size_t>(ms.Size()));
  switch (fd->FieldType()) {
    case nxtBlobWideMemo:
      return TVariant(r == 0 ? Utf16LEToUtf8(bytes.substr(0, (bytes.size() / 2) * 2)) : std::string());
    case nxtBlobMemo: {
      if (r != 0) return TVariant(std::string());
      WideString w;
      nxStringToWideString(bytes, fd->GetUsedStorageCodePage(), w);
      return TVariant(Utf16ToUtf8(w));
    }
    default:
      return TVariant(TBytes(bytes.begin(), bytes.end()));
  }
}

}  // namespace korvi
