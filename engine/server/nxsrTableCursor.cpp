// The table cursor's life, its content lock and write frame, and how it stands and moves: index
// switches, key ranges, reads forward and backward under filters, key seeks, bookmarks, record
// numbers, other cursors' positions, iterations and record counts.

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/base/nxllConvertException.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdFileDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/server/nxsrServerTableCursor.h"
#include "engine/server/nxsrServerTasks.h"
#include "engine/server/nxsrTableCursorViews.h"
#include "engine/storage/nxsrIndexEngineBase.h"

namespace korvi {

namespace {
bool IsLockCategory(TnxErrorCode aCode) { return aCode / 256 == 40; }
}  // namespace

// ---- Key fields source ----------------------------------------------------------------------------

InxFieldsSource* TnxKeyFieldsSource::Current() {
  TnxBaseKeyEngine* k = kfsOwner->KeyEngine();
  if (!k) throw EnxServerEngineException(DBIERR_NOASSOCINDEX);
  return k;
}

bool TnxKeyFieldsSource::GetFieldForFilter(std::int32_t aField, const std::string& aName, const std::uint8_t* aData,
                                           std::uint16_t& aType, std::uint16_t& aSize, bool& aIsNull,
                                           const std::uint8_t*& aValue, std::uint16_t& aCodePage) {
  return Current()->GetFieldForFilter(aField, aName, aData, aType, aSize, aIsNull, aValue, aCodePage);
}
TVariant TnxKeyFieldsSource::fsdGetFieldByIndexAsVariant(const std::uint8_t* aData, std::int32_t aField) {
  return Current()->fsdGetFieldByIndexAsVariant(aData, aField);
}
std::int32_t TnxKeyFieldsSource::GetFieldFromName(const std::string& aName) {
  return Current()->GetFieldFromName(aName);
}
std::int32_t TnxKeyFieldsSource::GetFieldCount() { return Current()->GetFieldCount(); }
InxFieldDescriptor* TnxKeyFieldsSource::GetFieldDescriptor(std::int32_t aField) {
  return Current()->GetFieldDescriptor(aField);
}
bool TnxKeyFieldsSource::SupportsBlobs() { return Current()->SupportsBlobs(); }
std::int32_t TnxKeyFieldsSource::FieldsOffset() { return Current()->FieldsOffset(); }

// ---- Life -------------------------------------------------------------------------------------------

TnxServerTableCursor::TnxServerTableCursor(TnxServerDatabase* aDatabase, TnxServerBaseTable* aTable,
                                           std::uint32_t aTimeout, TnxOpenMode aOpenMode, TnxShareMode aShareMode,
                                           bool aBlobCache)
    : TnxServerBaseCursor(aDatabase, aTimeout,
                          aTable->Root()->OpenMode() != omReadOnly ? aOpenMode : omReadOnly),
      stcTable(aTable),
      stcShareMode(aShareMode) {
  // A value no stored record has: the cursor's own identity under the top half 7FFFFFFF.
  stcSelfRefNr = (static_cast<std::int64_t>(0x7FFFFFFF) << 32) |
                 static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(this) >> 4);
  sbcSetShareMode(aShareMode);
  sbcRecordBuffer.assign(static_cast<std::size_t>(aTable->FieldsDescriptor()->RecordLength()) + 4, 0);
  // The caching handler keeps its cache in a result set of its own; the cursors of this engine
  // write through to the BLOB engine, which the transaction protects as it protects records.
  (void)aBlobCache;
  if (aTable->BlobEngine() && aTable->HasBlobFields())
    stcBlobHandler = std::make_unique<TnxPassthroughBlobHandler>(this, aTable->BlobEngine(),
                                                                 aDatabase->BlobLinkHandler(),
                                                                 aTable->FieldsDescriptor());
  else
    stcBlobHandler = std::make_unique<TnxNullBlobHandler>(this);
  stcMapperView = std::make_unique<TnxTableCursorMapperView>(this);
  stcFulltextEngine = TnxBaseFulltextCursorEngine::CreateFor(aTable->FulltextEngine(), stcMapperView.get());
  stcStorageView = std::make_unique<TnxTableCursorStorageView>(this);
  if (!nxRecoveryFlag()) stcRefIntEngine = TnxBaseRefIntegrityEngine::CreateFor(aTable->TableDescriptor(), stcStorageView.get());
  aTable->sbtAttachCursor(this);
}

void TnxServerTableCursor::AfterConstruction() {
  TnxErrorCode r = DBIERR_NOSUCHINDEX;
  TnxMainIndicesDescriptor* id = stcTable->TableDescriptor()->IndicesDescriptor();
  if (stcTable->IndicesEngine() && id) r = sbcSwitchToIndex(std::string(), id->DefaultIndex(), false);
  if (r != 0) sbcSwitchToIndex(std::string(), -1, false);
  TnxServerBaseCursor::AfterConstruction();
}

TnxServerTableCursor::~TnxServerTableCursor() {
  if (sbcTaskInfo) {
    TnxAbstractTaskInfo* t = sbcTaskInfo;
    sbcTaskInfo = nullptr;
    try {
      Free(t);
    } catch (...) {
    }
  }
  if (stcTable && stcTable->Locks()) stcTable->Locks()->ClearAllLocks(this);
  stcAheadGiveBack();
  stcAhead.reset();
  stcFreeKeys();
  stcSavedIndexPath.reset();
  stcIndexPath.reset();
  stcKeyFieldsSource.reset();
  stcBlobHandler.reset();
  stcFulltextEngine.reset();
  stcRefIntEngine.reset();
  stcStorageView.reset();
  stcMapperView.reset();
  if (stcTable) {
    TnxServerBaseTable* t = stcTable;
    stcTable = nullptr;
    t->sbtDetachCursor(this);
  }
}

void TnxServerTableCursor::PrepareDestroy() {
  TnxServerBaseCursor::PrepareDestroy();
  stcFulltextEngine.reset();
  stcRefIntEngine.reset();
}

TnxServerTableCursor* TnxServerTableCursor::CreateResultSet(TnxServerDatabase* aDatabase,
                                                            TnxDataDictionary* aDictionary, std::uint32_t aTimeout) {
  TnxServerRootTable* table = nullptr;
  {
    TnxPadlockGuard g(aDatabase->Folder()->sfTablesPadlock);
    TnxFilesDescriptor* files = aDictionary->FilesDescriptor();
    for (std::int32_t i = 0; files && i < files->FileCount(); ++i) files->FileDescriptor(i)->SetBlockSize(static_cast<TnxBlockSize>(0));
    TnxErrorCode r =
        aDatabase->Folder()->sfTableCreate(std::string(), std::string(), table, tsTempUnnamed, aDictionary, false);
    if (r != 0) throw EnxServerEngineException(r);
  }
  TnxServerTableCursor* c =
      nxCreateServerObject<TnxServerTableCursor>(aDatabase, table, aTimeout, omReadWrite, smExclusive, false);
  c->IsResultSet = true;
  c->IsUnnamed = true;
  return c;
}

TnxTableCursorFactory TnxServerTableCursor::Factory() {
  return [](TnxServerDatabase* aDb, TnxServerBaseTable* aTable, TnxShareMode aShare, TnxOpenMode aMode,
            std::uint32_t aTimeout, bool) -> TnxServerBaseCursor* {
    return nxCreateServerObject<TnxServerTableCursor>(aDb, aTable, aTimeout, aMode, aShare, false);
  };
}

void TnxServerTableCursor::WriteDebugInfo(InxExceptionDataContainer& aContainer) {
  TnxServerBaseCursor::WriteDebugInfo(aContainer);
  static const char* const shares[] = {"smExclusive", "smShared", "smShareRead"};
  aContainer.AddObject("Table", static_cast<TnxObject*>(stcTable), false);
  aContainer.AddString("ShareMode", shares[stcShareMode]);
  if (stcIndexPath) aContainer.AddObject("IndexPath", static_cast<TnxObject*>(stcIndexPath.get()), false);
  else aContainer.AddObject("IndexEngine", static_cast<TnxObject*>(stcIndexEngine), false);
  Ref<InxExceptionDataContainer> range = aContainer.AddContainer("Range");
  auto bound = [&](const char* aName, const TnxCursorRange& aBound) {
    Ref<InxExceptionDataContainer> b = range->AddContainer(aName);
    b->AddBoolean("Valid", aBound.riValid);
    b->AddInteger("FieldCount", aBound.riFieldCount);
    b->AddInteger("Partitial", aBound.riPartitial);
    b->AddBoolean("Exclusive", aBound.riExclusive);
    if (aBound.riValid && aBound.riKey && KeyEngine()) {
      Ref<InxExceptionDataContainer> k = b->AddContainer("Key");
      KeyEngine()->KeyAsExceptionData(aBound.riKey, *k);
    }
  };
  bound("Start", stcRangeStart);
  bound("End", stcRangeEnd);
}

TnxHResult TnxServerTableCursor::CreateInstanceFor(const std::string& aName, const TGUID& aClassID,
                                                   IInterface* aOuter, const TGUID& aInterfaceID,
                                                   Ref<IInterface>& aInterface) {
  std::size_t dot = aName.find('.');
  std::string head = dot == std::string::npos ? aName : aName.substr(0, dot);
  std::string rest = dot == std::string::npos ? std::string() : aName.substr(dot + 1);
  if (rest.empty()) rest = "<Self>";
  if (nxSameText(head, "<Table>") && stcTable)
    return stcTable->CreateInstanceFor(rest, aClassID, aOuter, aInterfaceID, aInterface);
  return TnxServerBaseCursor::CreateInstanceFor(aName, aClassID, aOuter, aInterfaceID, aInterface);
}

TnxErrorCode TnxServerTableCursor::TableChangeCount(std::uint64_t& aCount) {
  aCount = 0;
  if (!stcTable || !Root()) return DBIERR_NOTSUPPORTED;
  aCount = Root()->srtContentGeneration();
  return 0;
}

TnxErrorCode TnxServerTableCursor::OptionGet(const std::string& aName, std::string& aValue) {
  if (!nxSameText(aName, nxTableChangeCountOption)) return TnxServerBaseCursor::OptionGet(aName, aValue);
  aValue.clear();
  std::uint64_t count = 0;
  const TnxErrorCode r = TableChangeCount(count);
  if (r == 0) aValue = std::to_string(count);
  return r;
}

TnxErrorCode TnxServerTableCursor::esoOptionGetParent(const std::string& aName, std::string& aValue) {
  if (stcTable) {
    TnxErrorCode r = stcTable->esoOptionGetEffective(aName, aValue);
    if (r != DBIERR_NOSUCHFILE) return r;
  }
  return TnxServerBaseCursor::esoOptionGetParent(aName, aValue);
}

TnxErrorCode TnxServerTableCursor::esoOptionListParent(TStringList& aList) {
  if (!stcTable) return TnxServerBaseCursor::esoOptionListParent(aList);
  TnxErrorCode r = stcTable->esoOptionList(aList);
  if (r != 0) return r;
  TStringList parent;
  r = TnxServerBaseCursor::esoOptionListParent(parent);
  if (r != 0) return r;
  esoOptionListMerge(aList, parent);
  return 0;
}

TnxErrorCode TnxServerTableCursor::NotifyExtenders(TnxEngineAction aAction, bool aBefore, const TVarRecs& aArgs) {
  return TnxServerBaseCursor::NotifyExtenders(aAction, aBefore, aArgs);
}

TnxErrorCode TnxServerTableCursor::stcNotifyRecord(TnxEngineAction aAction, bool aBefore,
                                                   const TnxEngineActionArgs& aArgs) {
  if (stcRefIntEngine) {
    TnxErrorCode r = 0;
    nxTimeoutNestingEnter();
    try {
      r = stcRefIntEngine->Notify(aAction, aBefore, aArgs);
    } catch (const std::exception& e) {
      r = asoConvertException(e);
    }
    nxTimeoutNestingLeave();
    if (r != 0) return r;
  }
  // No extender asked for it (the usual case): no arguments are built for every record read.
  if (!ExtendersWant(aAction)) return 0;
  switch (aAction) {
    case eaRecordInsert:
      return TnxServerBaseCursor::NotifyExtenders(
          aAction, aBefore,
          {static_cast<int>(aArgs.LockType), static_cast<const void*>(aArgs.Record), static_cast<long long>(aArgs.RefNr)});
    case eaRecordModify:
      return TnxServerBaseCursor::NotifyExtenders(
          aAction, aBefore,
          {static_cast<const void*>(aArgs.Record), static_cast<const void*>(aArgs.OldRecord), aArgs.ReleaseLock,
           static_cast<long long>(aArgs.RefNr)});
    case eaRecordDelete:
      return TnxServerBaseCursor::NotifyExtenders(
          aAction, aBefore, {static_cast<const void*>(aArgs.Record), static_cast<long long>(aArgs.RefNr)});
    default:
      return TnxServerBaseCursor::NotifyExtenders(
          aAction, aBefore,
          {static_cast<int>(aArgs.LockType), static_cast<const void*>(aArgs.Record), static_cast<long long>(aArgs.RefNr)});
  }
}

TnxErrorCode TnxServerTableCursor::stcFulltextUpdate(const std::uint8_t* aOld, std::int64_t aOldRef,
                                                     const std::uint8_t* aNew, std::int64_t aNewRef) {
  if (!stcFulltextEngine) return 0;
  return stcFulltextEngine->UpdateIndex(Trans(), aOld, aOldRef, aNew, aNewRef);
}

// ---- Accessors ------------------------------------------------------------------------------------

TnxDataDictionary* TnxServerTableCursor::FetchDictionary() { return stcTable->Root()->Dictionary(); }
TnxBaseTableDescriptor* TnxServerTableCursor::FetchTableDescriptor() { return stcTable->TableDescriptor(); }
std::string TnxServerTableCursor::acGetFullName() { return stcTable ? stcTable->FullName() : std::string(); }
std::string TnxServerTableCursor::sbcGetRootName() { return stcTable->Root()->Name(); }
TnxIndexPathPosition TnxServerTableCursor::sbcGetPosition() {
  return stcIndexPath ? stcIndexPath->Position : ippUnknown;
}
void TnxServerTableCursor::sbcGetStats(TnxServerTableStats& aStats) { stcTable->sbtGetStats(Trans(), aStats); }
std::string TnxServerTableCursor::sbcExtractPassword() { return stcTable->Root()->ExtractPassword(); }

void TnxServerTableCursor::sbcSetOnRequestClose(const Ref<InxRequestCloseHandler>& aHandler) {
  TnxPadlockGuard g(stcTable->sbtCursorsPadlock);
  TnxServerBaseCursor::sbcSetOnRequestClose(aHandler);
}

InxFieldsSource* TnxServerTableCursor::sbcGetKeyFieldsSource() {
  if (!stcKeyFieldsSource) stcKeyFieldsSource = std::make_unique<TnxKeyFieldsSource>(this);
  return stcKeyFieldsSource.get();
}

TnxErrorCode TnxServerTableCursor::sbcGetIndexID(std::int32_t& aIndexID) {
  aIndexID = stcIndexEngine ? stcIndexEngine->IndexNumber() : -1;
  return 0;
}

std::int64_t TnxServerTableCursor::sacGetRefNr() { return stcIndexPath ? stcIndexPath->RefNr : 0; }

void TnxServerTableCursor::sacSetRefNr(std::int64_t aRefNr) { stcIndexPath->SetToRecord(nullptr, aRefNr); }

TnxErrorCode TnxServerTableCursor::sacGetRecordByID(std::int64_t aRefNr, std::uint8_t* aRecordBuffer) {
  TnxErrorCode r = stcIndexPath->SetToRecord(aRecordBuffer ? nullptr : nullptr, aRefNr);
  if (r == 0) stcTable->RecordEngine()->ReadRecord(Trans(), aRefNr, aRecordBuffer);
  return r;
}

bool TnxServerTableCursor::sacHasKey(std::int32_t aIndex, const TVariant& aValue) {
  if (!stcIndexEngine) return false;
  try {
    acSetFieldByIndexAsVariant(sbcRecordBuffer.data(), aIndex, aValue);
  } catch (const std::exception&) {
    return false;
  }
  if (KeyEngine()->BuildKey(sbcRecordBuffer.data(), stcKeyBuffer, true, 0) != 0) return false;
  std::unique_ptr<TnxBaseIndexPath> p = stcIndexPath->Duplicate();
  return stcIndexEngine->FindKey(Trans(), stcKeyBuffer, 1, 0, 0, p.get(), skaAnyEqual, nullptr);
}

// ---- Content lock and frames ------------------------------------------------------------------------

TnxErrorCode TnxServerTableCursor::sbcCheckTransactionState() {
  TnxServerTransaction* t = ActiveTrans();
  if (t && t->IsSnapshot()) {
    TnxBaseFile* main = stcTable->Root()->MainFile();
    TnxFileAttributes a = main ? (main->Attributes() & (nxfaTemporary | nxfaMemTable)) : 0;
    if (a != nxfaTemporary) return DBIERR_TABLEREADONLY;
  }
  return TnxServerBaseCursor::sbcCheckTransactionState();
}

TnxErrorCode TnxServerTableCursor::sbcBeginContentLock(bool aExclusive, bool aConditional) {
  try {
    TnxServerTransaction* t = ActiveTrans();
    if (!t) {
      if (aExclusive) return DBIERR_NOACTIVETRAN;
      // Readers outside a transaction see committed content only; committing writers wait.
      bool enter = stcShareMode != smExclusive;
      if (enter) stcTable->Root()->srtBeginRead();
      stcPortalStack.push_back(enter);
      if (stcKeptPosition) stcTakeKeptPosition();
      return 0;
    }
    TnxErrorCode r = t->CheckState();
    if (r != 0) return r;
    TnxServerTransactionLevelTableLink* existing = t->stFindLink(stcTable->Root());
    if (aExclusive && existing && existing->Granted() && existing->Snapshot()) return DBIERR_TABLEREADONLY;
    if (existing && existing->Granted() && !existing->Insert() &&
        (existing->Exclusive() || !aExclusive || existing->Snapshot())) {
      // Held as asked already (stLockTable's first answer): a change of every row asks again
      // per row, and the search for the link is the larger part of the answer.
      stcPortalStack.push_back(false);
      if (stcKeptPosition) stcTakeKeptPosition();
      return 0;
    }
    r = t->stLockTable(stcTable->Root(), aExclusive, aConditional, &sbcLockFailureReason, DBIERR_LOCKTIMEOUT);
    if (r == DBIERR_DEADLOCK) {
      sbcLockFailureReason.Clear();
      return r;
    }
    if (r != 0) return sbcLockFailureError(r);
    stcPortalStack.push_back(false);
    if (stcKeptPosition) stcTakeKeptPosition();
    return 0;
  } catch (const std::exception& e) {
    return asoConvertException(e);
  }
}

void TnxServerTableCursor::sbcEndContentLock() {
  if (stcPortalStack.empty()) return;
  bool entered = stcPortalStack.back();
  stcPortalStack.pop_back();
  if (entered) stcTable->Root()->srtEndRead();
}

TnxErrorCode TnxServerTableCursor::stcLockSelf(bool& aGrantedNew) {
  aGrantedNew = false;
  if (stcShareMode == smExclusive || !stcTable->Locks()) return 0;
  TnxLockResult lr = stcTable->Locks()->GetRecordLock(Trans(), this, stcSelfRefNr, false, &sbcLockFailureReason);
  if (!nxLockGranted(lr)) return sbcLockFailureError(DBIERR_FILELOCKED);
  aGrantedNew = lr == lrGrantedNew;
  return 0;
}

void TnxServerTableCursor::stcUnlockSelf(bool aGrantedNew) {
  if (aGrantedNew && stcTable->Locks()) stcTable->Locks()->ReleaseRecordLock(this, stcSelfRefNr, nullptr);
}

TnxErrorCode TnxServerTableCursor::stcWriteFrame(const std::function<TnxErrorCode()>& aWork) {
  TnxErrorCode r = sbcCheckTransactionState();
  if (r != 0) return r;
  bool selfNew = false;
  r = stcLockSelf(selfNew);
  if (r != 0) return r;
  r = sbcTransContext->stcTransactionStart(false, false, false, true, false);
  if (r == 0) {
    try {
      r = sbcUnderContentLock(true, aWork);
      if (r == 0) r = sbcTransContext->stcTransactionCommit();
    } catch (const std::exception& e) {
      r = asoConvertException(e);
    }
    if (r != 0 && ActiveTrans()) {
      try {
        sbcTransContext->stcTransactionRollback();
      } catch (...) {
      }
    }
  }
  stcUnlockSelf(selfNew);
  return r;
}

TnxErrorCode TnxServerTableCursor::stcLockRecord(std::int64_t aRefNr, bool aConditional, TnxErrorCode aRefusedCode,
                                                 bool& aGrantedNew) {
  aGrantedNew = false;
  if (!stcTable->Locks()) return 0;
  TnxLockResult lr = stcTable->Locks()->GetRecordLock(Trans(), this, aRefNr, aConditional, &sbcLockFailureReason);
  if (!nxLockGranted(lr)) return sbcLockFailureError(aRefusedCode);
  aGrantedNew = lr == lrGrantedNew;
  return 0;
}

TnxErrorCode TnxServerTableCursor::stcLockRecordForChange(std::int64_t aRefNr, TnxErrorCode aRefusedCode,
                                                          bool& aGrantedNew, bool& aImplied) {
  aGrantedNew = false;
  aImplied = false;
  if (!stcTable->Locks()) return 0;
  TnxLockResult lr =
      stcTable->Locks()->GetRecordLockForChange(Trans(), this, aRefNr, false, &sbcLockFailureReason, aImplied);
  if (!nxLockGranted(lr)) return sbcLockFailureError(aRefusedCode);
  aGrantedNew = lr == lrGrantedNew && !aImplied;
  return 0;
}

void TnxServerTableCursor::stcUnlockRecord(std::int64_t aRefNr, TnxBaseTransaction* aTrans) {
  if (stcTable->Locks()) stcTable->Locks()->ReleaseRecordLock(this, aRefNr, aTrans);
}

TnxErrorCode TnxServerTableCursor::stcChooseTransaction(bool aBlobVote, bool& aStarted) {
  aStarted = false;
  TnxServerTransaction* t = ActiveTrans();
  bool own = sbcUseNestedTransaction || !t || t->stForceNested >= 1 || (aBlobVote && stcBlobHandler->NeedNested());
  if (!own) return 0;
  TnxErrorCode r = sbcTransContext->stcTransactionStart(false, false, false, !sbcUseNestedTransaction, false);
  if (r == 0) aStarted = true;
  return r;
}

void TnxServerTableCursor::stcEndTransaction(bool aStarted, TnxErrorCode& aResult) {
  if (!aStarted) return;
  if (aResult == 0) {
    try {
      aResult = sbcTransContext->stcTransactionCommit();
    } catch (const std::exception& e) {
      aResult = asoConvertException(e);
    }
    if (aResult == 0) return;
  }
  try {
    if (ActiveTrans()) sbcTransContext->stcTransactionRollback();
  } catch (...) {
  }
}

// ---- Keys and ranges ----------------------------------------------------------------------------------

void TnxServerTableCursor::stcAllocKeys() {
  TnxBaseKeyEngine* k = KeyEngine();
  if (!k) return;
  stcKeyBuffer = k->AllocKey();
  stcRangeStart.riKey = k->AllocKey();
  stcRangeEnd.riKey = k->AllocKey();
}

void TnxServerTableCursor::stcFreeKeys() {
  TnxBaseKeyEngine* k = KeyEngine();
  if (!k) return;
  if (stcKeyBuffer) k->FreeKey(stcKeyBuffer);
  if (stcRangeStart.riKey) k->FreeKey(stcRangeStart.riKey);
  if (stcRangeEnd.riKey) k->FreeKey(stcRangeEnd.riKey);
  stcKeyBuffer = nullptr;
  stcRangeStart.riKey = nullptr;
  stcRangeEnd.riKey = nullptr;
}

TnxErrorCode TnxServerTableCursor::stcCheckKeyShape(std::int32_t aFieldCount, std::int32_t aPartialLen) {
  // A client's field count and partial length are believed only within the key: whole fields up
  // to the key's count, a partial length only for a field that follows them.
  const std::int32_t max = KeyEngine()->MaxFieldCount();
  if (aFieldCount < 0 || aFieldCount > max || aPartialLen < 0 || (aPartialLen > 0 && aFieldCount >= max))
    return DBIERR_INVALIDPARAM;
  return 0;
}

TnxErrorCode TnxServerTableCursor::stcFillKey(bool aDirectKey, const std::uint8_t* aKeyData, std::uint8_t* aKey) {
  if (!aKeyData) return DBIERR_INVALIDPARAM;
  // A ready key is read with the index's key length only.
  if (aDirectKey) {
    KeyEngine()->CopyKey(aKeyData, aKey);
    return 0;
  }
  TnxErrorCode r = KeyEngine()->BuildKey(aKeyData, aKey, true, 0);
  return r == 1 ? 0 : r;
}

int TnxServerTableCursor::stcKeyRangePosition(const std::uint8_t* aKey) {
  if (!stcIndexEngine) return 0;
  TnxBaseKeyEngine* k = KeyEngine();
  if (stcRangeStart.riValid) {
    int c = k->CompareKey(stcRangeStart.riKey, aKey, stcRangeStart.riFieldCount, stcRangeStart.riPartitial);
    if (c > 0 || (c == 0 && stcRangeStart.riExclusive)) return -1;
  }
  if (stcRangeEnd.riValid) {
    int c = k->CompareKey(stcRangeEnd.riKey, aKey, stcRangeEnd.riFieldCount, stcRangeEnd.riPartitial);
    if (c < 0 || (c == 0 && stcRangeEnd.riExclusive)) return 1;
  }
  return 0;
}

TnxErrorCode TnxServerTableCursor::stcRecordRangePosition(const std::uint8_t* aData, int& aPosition) {
  aPosition = 0;
  if (!stcIndexEngine) return 0;
  TnxErrorCode r = KeyEngine()->BuildKey(aData, stcKeyBuffer, false, 0);
  if (r != 0) return r;
  aPosition = stcKeyRangePosition(stcKeyBuffer);
  return 0;
}

bool TnxServerTableCursor::stcRecordMatchesKeyFilter(const std::uint8_t* aData, std::int64_t aRefNr) {
  if (!stcIndexEngine || !KeyFilterOn()) return true;
  if (KeyEngine()->BuildKey(aData, stcKeyBuffer, false, aRefNr) != 0) return false;
  return sbcKeyFilter->MatchesBuffer(stcKeyBuffer);
}

void TnxServerTableCursor::stcRangeClamp() {
  if (!stcIndexEngine || !stcIndexPath->KeyValid) return;
  int p = stcKeyRangePosition(stcIndexPath->Key);
  if (p < 0) stcIndexPath->SetToBof();
  else if (p > 0) stcIndexPath->SetToEof();
}

bool TnxServerTableCursor::RecordPassesFilter(const std::uint8_t* aData) {
  if (!FilterOn()) return true;
  sbcBeginReadOrgOverride();
  bool ok = false;
  try {
    ok = sbcFilter->MatchesBuffer(aData);
  } catch (...) {
    sbcEndReadOrgOverride();
    throw;
  }
  sbcEndReadOrgOverride();
  return ok;
}

TnxErrorCode TnxServerTableCursor::sbcSwitchToIndex(const std::string& aIndexName, std::int32_t aIndexID,
                                                    bool aPosnOnRec) {
  try {
    if (aPosnOnRec) {
      if (TnxErrorCode r = stcSettleKeptPosition()) return r;
    }
    stcKeptPosition.reset();
    TnxBaseIndicesEngine* indices = stcTable->IndicesEngine();
    TnxMainIndicesDescriptor* desc = stcTable->TableDescriptor()->IndicesDescriptor();
    TnxBaseIndexEngine* target = nullptr;
    std::int32_t id = aIndexID;
    if (indices && desc) {
      if (!aIndexName.empty()) {
        id = desc->GetIndexFromName(aIndexName);
        if (id < 0) return DBIERR_NOSUCHINDEX;
      }
      if (id < -1 || id >= indices->IndexCount()) return DBIERR_NOSUCHINDEX;
      if (id >= 0) target = indices->Index(id);
    } else if (!aIndexName.empty() || (aIndexID != -1 && aIndexID != 0)) {
      return DBIERR_NOSUCHINDEX;
    }
    if (aPosnOnRec) {
      if (!stcIndexPath) return DBIERR_NOCURRREC;
      TnxErrorCode g = sbcRecordGet(nxltNoLock, sbcRecordBuffer.data());
      if (g != 0) {
        if (IsLockCategory(g)) return g;
        return g == DBIERR_NX_TIMEOUT ? DBIERR_NX_TIMEOUT : DBIERR_NOCURRREC;
      }
    }
    std::unique_ptr<TnxBaseIndexPath> path = target ? target->CreateIndexPath() : TnxBaseIndexPath::CreateStandalone();
    TnxErrorCode r = 0;
    if (aPosnOnRec) {
      r = path->SetToRecord(sbcRecordBuffer.data(), stcIndexPath->RefNr);
      if (r == 1) r = DBIERR_NOCURRREC;
      if (r == 0 && target) {
        r = sbcBeginContentLock(false, false);
        if (r == 0) {
          try {
            target->ValidateIndexPath(Trans(), path.get());
            r = path->CheckCurrentState();
          } catch (...) {
            sbcEndContentLock();
            throw;
          }
          sbcEndContentLock();
        }
      }
    } else {
      path->SetToBof();
    }
    if (sbcKeyFilter) sbcKeyFilter->SetActive(false);
    if (r != 0) return r;
    stcAheadGiveBack();
    stcAhead.reset();
    stcFreeKeys();
    stcIndexEngine = target;
    stcSavedIndexPath.reset();
    stcIndexPath = std::move(path);
    stcAllocKeys();
    stcRangeStart.riValid = false;
    stcRangeEnd.riValid = false;
    return 0;
  } catch (const std::exception& e) {
    return asoConvertException(e);
  }
}

// A position set anew replaces the one a kept row would give the cursor; one read as it stands
// (a bookmark, a duplicate, another cursor set to this one) needs the kept row in its place.
TnxErrorCode TnxServerTableCursor::stcSettleKeptPosition() {
  if (!stcKeptPosition) return 0;
  if (!stcKeptPosition->Written && ActiveTrans()) {
    // The content lock writes the kept rows and takes the position.
    TnxErrorCode r = sbcBeginContentLock(false, false);
    if (r != 0) return r;
    sbcEndContentLock();
  }
  if (stcKeptPosition) stcTakeKeptPosition();
  return 0;
}

bool TnxServerTableCursor::sbcIdle() {
  // A filter may read what its maker owned; a task or a transaction's kept rows belong to work
  // still going on.
  if (Destroying() || Filter() || KeyFilter() || sbcTaskInfo || stcKeptPosition || !stcIndexPath) return false;
  // What the cursor's end would let go: its locks, and the read-ahead's paths back to the index
  // for the next reader.
  if (stcTable && stcTable->Locks()) stcTable->Locks()->ClearAllLocks(this);
  stcAheadGiveBack();
  stcAhead.reset();
  stcRangeStart.riValid = false;
  stcRangeEnd.riValid = false;
  stcIndexPath->SetToBof();
  return true;
}

void TnxServerTableCursor::sbcSetToBegin() {
  stcKeptPosition.reset();
  stcIndexPath->SetToBof();
}
void TnxServerTableCursor::sbcSetToEnd() {
  stcKeptPosition.reset();
  stcIndexPath->SetToEof();
}

TnxErrorCode TnxServerTableCursor::sbcRangeSet(std::int32_t aFieldCount1, std::int32_t aPartialLen1,
                                               bool aDirectKey1, const std::uint8_t* aKeyData1, bool aKeyIncl1,
                                               std::int32_t aFieldCount2, std::int32_t aPartialLen2,
                                               bool aDirectKey2, const std::uint8_t* aKeyData2, bool aKeyIncl2) {
  if (!stcIndexEngine) return DBIERR_NOASSOCINDEX;
  stcKeptPosition.reset();
  auto set = [&](TnxCursorRange& aBound, std::int32_t aCount, std::int32_t aPartial, bool aDirect,
                 const std::uint8_t* aData, bool aIncl) -> TnxErrorCode {
    aBound.riValid = false;
    if (!aData) return 0;
    TnxErrorCode r = stcCheckKeyShape(aCount, aPartial);
    // An equality's two bounds come from one buffer: its key is built once and copied.
    if (r == 0 && &aBound == &stcRangeEnd && stcRangeStart.riValid && aData == aKeyData1 && aDirect == aDirectKey1)
      KeyEngine()->CopyKey(stcRangeStart.riKey, aBound.riKey);
    else if (r == 0)
      r = stcFillKey(aDirect, aData, aBound.riKey);
    if (r != 0) return r;
    aBound.riFieldCount = aCount;
    aBound.riPartitial = aPartial;
    aBound.riExclusive = !aIncl;
    aBound.riValid = true;
    return 0;
  };
  TnxErrorCode r = set(stcRangeStart, aFieldCount1, aPartialLen1, aDirectKey1, aKeyData1, aKeyIncl1);
  if (r == 0) r = set(stcRangeEnd, aFieldCount2, aPartialLen2, aDirectKey2, aKeyData2, aKeyIncl2);
  if (r != 0) {
    stcRangeStart.riValid = false;
    stcRangeEnd.riValid = false;
    return r;
  }
  stcIndexPath->SetToBof();
  return 0;
}

void TnxServerTableCursor::sbcRangeReset() {
  stcRangeStart.riValid = false;
  stcRangeEnd.riValid = false;
}

// ---- Reading and moving -------------------------------------------------------------------------------

TnxErrorCode TnxServerTableCursor::sbcRecordGet(TnxLockType aLockType, std::uint8_t* aData) {
  if (sbcIsWriteOnly) return DBIERR_NOCURRREC;
  bool lockNew = false;
  TnxErrorCode r = 0;
  if (aLockType != nxltNoLock) {
    r = stcIndexPath->CheckCurrentState();
    if (r != 0) return r;
    r = stcLockRecord(stcIndexPath->RefNr, false, DBIERR_LOCKED, lockNew);
    if (r != 0) return r;
  }
  r = sbcBeginContentLock(false, false);
  if (r == 0) {
    try {
      if (stcIndexEngine) stcIndexEngine->ValidateIndexPath(Trans(), stcIndexPath.get());
      r = stcIndexPath->CheckCurrentState();
      if (r == 0 && KeyFilterOn() && (!stcIndexPath->KeyValid || !sbcKeyFilter->MatchesBuffer(stcIndexPath->Key)))
        r = DBIERR_NOCURRREC;
      std::uint8_t* buf = aData;
      if (!buf && FilterOn()) buf = sbcRecordBuffer.data();
      if (r == 0 && buf) {
        stcTable->RecordEngine()->ReadRecord(Trans(), stcIndexPath->RefNr, buf);
        if (!RecordPassesFilter(buf)) r = DBIERR_NOCURRREC;
        if (r == 0)
          stcNotifyRecord(eaRecordGet, false, TnxEngineActionArgs::Insert(aLockType, buf, stcIndexPath->RefNr));
      }
    } catch (const std::exception& e) {
      r = asoConvertException(e);
    }
    sbcEndContentLock();
  }
  if (r != 0 && lockNew) stcUnlockRecord(stcIndexPath->RefNr, nullptr);
  return r;
}

TnxErrorCode TnxServerTableCursor::stcStep(bool aForward, std::uint8_t* aData, bool aFillAhead) {
  TnxBaseIndexPath* p = stcIndexPath.get();
  if (stcIndexEngine) {
    TnxBaseKeyEngine* k = KeyEngine();
    const TnxCursorRange& rangeStart = stcStepStart();
    const TnxCursorRange& rangeEnd = stcStepEnd();
    if (stcNarrowOn && p->KeyValid) {
      // A position short of the narrowed bounds has no record the filter passes between it and
      // them: the step starts at the bound, as from the end.
      if (aForward && !p->IsBof() && !p->IsEof() &&
          k->CompareKey(rangeStart.riKey, p->Key, rangeStart.riFieldCount, rangeStart.riPartitial) > 0)
        p->SetToBof();
      else if (!aForward && !p->IsBof() && !p->IsEof() &&
               k->CompareKey(rangeEnd.riKey, p->Key, rangeEnd.riFieldCount, rangeEnd.riPartitial) < 0)
        p->SetToEof();
    }
    if (aForward) {
      // The search for the range's start leaves the path on the range's first key: that key is
      // the step's, without fetching its leaf again for a step from the crack before it (a fifth
      // of a look-up of one row). A key filter is asked again by the step, as it always was.
      bool onFirst = false;
      if (p->IsBof() && rangeStart.riValid) {
        TnxBaseFilterEngine* filter = ActiveKeyFilter();
        const TnxSearchKeyAction action = rangeStart.riExclusive ? skaGreater : skaGreaterEqual;
        // The record the search lands on is the reader's first; the entries after it are read ahead.
        const std::int32_t want = aFillAhead && !filter ? stcAheadWant(1) : 0;
        bool found;
        if (want > 0) {
          std::int32_t following = 0;
          found = stcIndexEngine->FindKeyAndFollowing(Trans(), rangeStart.riKey, rangeStart.riFieldCount,
                                                      rangeStart.riPartitial, p, action,
                                                      stcAhead->PathPtrs.data(), want, following);
          stcAheadFound = following;
        } else {
          found = stcIndexEngine->FindKey(Trans(), rangeStart.riKey, rangeStart.riFieldCount,
                                          rangeStart.riPartitial, 0, p, action, filter);
        }
        if (!found || p->IsEof()) {
          p->SetToEof();
          return DBIERR_EOF;
        }
        onFirst = !filter && p->IsOnKey() && p->KeyValid && !p->Deleted;
        if (!onFirst) {
          stcAheadFound = -1;
          p->SetToCrackBefore();
        }
      }
      if (!onFirst && !stcIndexEngine->NextKey(Trans(), p, ActiveKeyFilter())) {
        p->SetToEof();
        return DBIERR_EOF;
      }
      if (rangeEnd.riValid) {
        int c = k->CompareKey(rangeEnd.riKey, p->Key, rangeEnd.riFieldCount, rangeEnd.riPartitial);
        if (c < 0 || (c == 0 && rangeEnd.riExclusive)) {
          p->SetToEof();
          return DBIERR_EOF;
        }
      }
    } else {
      // As forward: the search for the range's end leaves the path on the range's last key.
      bool onLast = false;
      if (p->IsEof() && rangeEnd.riValid) {
        TnxBaseFilterEngine* filter = ActiveKeyFilter();
        bool found = stcIndexEngine->FindKey(Trans(), rangeEnd.riKey, rangeEnd.riFieldCount,
                                             rangeEnd.riPartitial, 0, p,
                                             rangeEnd.riExclusive ? skaSmaller : skaSmallerEqual, filter);
        if (!found || p->IsBof()) {
          p->SetToBof();
          return DBIERR_BOF;
        }
        onLast = !filter && p->IsOnKey() && p->KeyValid && !p->Deleted;
        if (!onLast) p->SetToCrackAfter();
      }
      if (!onLast && !stcIndexEngine->PrevKey(Trans(), p, ActiveKeyFilter())) {
        p->SetToBof();
        return DBIERR_BOF;
      }
      if (rangeStart.riValid) {
        int c = k->CompareKey(rangeStart.riKey, p->Key, rangeStart.riFieldCount, rangeStart.riPartitial);
        if (c > 0 || (c == 0 && rangeStart.riExclusive)) {
          p->SetToBof();
          return DBIERR_BOF;
        }
      }
    }
    if (aData) stcTable->RecordEngine()->ReadRecord(Trans(), p->RefNr, aData);
    return 0;
  }
  // Record order: a crack on a record that is still there (a refused lock) yields that record.
  std::int64_t ref = 0;
  std::uint8_t* buf = aData ? aData : sbcRecordBuffer.data();
  if (aForward) {
    if (p->Position == ippOnCrackBefore && !p->Deleted && p->RefNr != 0) {
      ref = p->RefNr;
      stcTable->RecordEngine()->ReadRecord(Trans(), ref, buf);
    } else if (p->IsEof()) {
      return DBIERR_EOF;
    } else {
      stcTable->RecordEngine()->ReadNextRecord(Trans(), p->IsBof() ? 0 : p->RefNr, ref, buf);
    }
    if (ref == 0) {
      p->SetToEof();
      return DBIERR_EOF;
    }
  } else {
    if (p->Position == ippOnCrackAfter && !p->Deleted && p->RefNr != 0) {
      ref = p->RefNr;
      stcTable->RecordEngine()->ReadRecord(Trans(), ref, buf);
    } else if (p->IsBof()) {
      return DBIERR_BOF;
    } else {
      stcTable->RecordEngine()->ReadPrevRecord(Trans(), p->IsEof() ? 0 : p->RefNr, ref, buf);
    }
    if (ref == 0) {
      p->SetToBof();
      return DBIERR_BOF;
    }
  }
  p->SetToRecord(nullptr, ref);
  return 0;
}

TnxErrorCode TnxServerTableCursor::stcMove(bool aForward, TnxLockType aLockType, std::uint8_t* aData) {
  if (sbcIsWriteOnly) return aForward ? DBIERR_EOF : DBIERR_BOF;
  if (aForward ? stcIndexPath->IsEof() : stcIndexPath->IsBof()) return aForward ? DBIERR_EOF : DBIERR_BOF;
  if (aForward && aLockType == nxltNoLock && stcAheadUsable() && !stcNarrowWantsLock()) return stcMoveAhead(aData);
  TnxErrorCode r = sbcBeginContentLock(false, false);
  if (r != 0) return r;
  try {
    if (stcNarrowBegin(true) == nrEmpty) {
      stcNarrowDone();
      if (aForward) stcIndexPath->SetToEof();
      else stcIndexPath->SetToBof();
      sbcEndContentLock();
      return aForward ? DBIERR_EOF : DBIERR_BOF;
    }
  } catch (const std::exception& e) {
    stcNarrowDone();
    sbcEndContentLock();
    return asoConvertException(e);
  }
  bool filterOn = FilterOn();
  bool anyFilter = filterOn || KeyFilterOn();
  std::uint8_t* buf = aData;
  if (!buf && (filterOn || (aForward ? stcRangeEnd.riValid : stcRangeStart.riValid))) buf = sbcRecordBuffer.data();
  if (anyFilter) sbcFilterBeginTimeout(&r);
  try {
    // No validation of the path first: the index's own step revalidates it (a second pass over
    // the header and the path cost a sixth of every read).
    while (true) {
      r = stcStep(aForward, buf);
      if (r != 0 || !filterOn) break;
      if (RecordPassesFilter(buf)) break;
      if (sbcFilterCheckTimeout(r)) break;
    }
    if (r == 0 && aLockType != nxltNoLock) {
      bool lockNew = false;
      r = stcLockRecord(stcIndexPath->RefNr, false, DBIERR_LOCKED, lockNew);
      if (r != 0) {
        // The next call reaches the same record again.
        if (aForward) stcIndexPath->SetToCrackBefore();
        else stcIndexPath->SetToCrackAfter();
      }
    }
    if (r == 0 && buf)
      stcNotifyRecord(eaRecordGet, false, TnxEngineActionArgs::Insert(aLockType, buf, stcIndexPath->RefNr));
  } catch (const std::exception& e) {
    r = asoConvertException(e);
  }
  stcNarrowDone();
  if (anyFilter) sbcFilterEndTimeout();
  sbcEndContentLock();
  return r;
}

// ---- Read-ahead ----------------------------------------------------------------------------------------
// A read outside a transaction goes through the table's read portal, and a step through the cache
// twice (the leaf, the record's block): together they cost more than SQLite's whole step. So a
// forward read reads ahead the rest of the leaf it stands on (a few entries first, more while the
// reads go on), with their records, in one entry of the portal and one fetch per block; the
// following reads serve them without the portal and the cache. They hold as long as the cursor
// stands where the last served entry left it and the table's commit generation is unchanged:
// every commit that changes a table opens its commit bracket, which counts the generation on,
// and inside the portal's read side no commit can run. Reads inside a transaction (which see the
// transaction's own changes), with a lock or a key filter, backwards, and tables whose files
// take changes in before commit step the ordinary way. In record order the same holds for a run
// of the records that follow in storage order: one walk reads them block by block, where a step
// walks to its record's block again for each (a result table is read back so, record by record).

namespace {
constexpr std::int32_t kCursorAheadFirst = 8;
constexpr std::int32_t kCursorAheadMost = 128;
constexpr std::size_t kCursorAheadBytes = 64 * 1024;
}  // namespace

bool TnxServerTableCursor::stcAheadUsable() const {
  return !KeyFilterOn() && !ActiveTrans();
}

std::int32_t TnxServerTableCursor::stcAheadMost() {
  // Entries of long records or keys are fewer, so that a cursor keeps about 64 KiB at most.
  const std::size_t entry = stcTable->RecordEngine()->RecordLength() + KeyEngine()->KeyLength() +
                            sizeof(TnxStaticKeyBstarTreeIndexPath);
  return static_cast<std::int32_t>(
      std::max<std::size_t>(1, std::min<std::size_t>(kCursorAheadMost, kCursorAheadBytes / entry)));
}

std::int32_t TnxServerTableCursor::stcAheadWant(std::int32_t aBefore) {
  TnxCursorReadAhead& a = *stcAhead;
  if (a.Want <= 0 || a.Left == 0 || Root()->srtWritesThrough()) return 0;
  // A reader that said how many records it takes gets them all in one fill (TOP n: one search and
  // one fill, where growing from a few entries took three); one that takes no more than the
  // record in hand gets nothing read ahead.
  const std::int32_t most = stcAheadMost();
  const std::int32_t want = a.Left > 0 ? std::min(most, a.Left - aBefore) : std::min(a.Want, most);
  if (want <= 0) return 0;
  const std::size_t wanted = static_cast<std::size_t>(want);
  if (a.Index != stcIndexEngine) {
    stcAheadGiveBack();
    // The fills set every field of the entries they hand over and the anchor takes its position
    // before it is compared: any paths of the index serve (those an earlier cursor left with the
    // index first), without a copy of the cursor's.
    a.Paths.reserve(wanted + 1);
    stcIndexEngine->TakeSparePaths(a.Paths, wanted + 1);
    if (a.Paths.empty()) {
      a.Anchor = stcIndexEngine->CreateIndexPath();
    } else {
      a.Anchor = std::move(a.Paths.back());
      a.Paths.pop_back();
    }
    a.Index = stcIndexEngine;
    a.RecordLength = stcTable->RecordEngine()->RecordLength();
  } else if (a.Paths.size() < wanted) {
    a.Paths.reserve(wanted);
    stcIndexEngine->TakeSparePaths(a.Paths, wanted - a.Paths.size());
  }
  a.Paths.reserve(wanted);
  while (a.Paths.size() < wanted) a.Paths.push_back(stcIndexEngine->CreateIndexPath());
  a.PathPtrs.reserve(a.Paths.size());
  for (std::size_t i = a.PathPtrs.size(); i < a.Paths.size(); ++i) a.PathPtrs.push_back(a.Paths[i].get());
  return want;
}

void TnxServerTableCursor::stcAheadGiveBack() {
  if (!stcAhead) return;
  TnxCursorReadAhead& a = *stcAhead;
  // Only paths of the index the cursor stands in are known to live: those of an index left
  // before go as they always went.
  if (a.Index && a.Index == stcIndexEngine) {
    if (a.Anchor) a.Paths.push_back(std::move(a.Anchor));
    stcIndexEngine->KeepSparePaths(a.Paths);
  }
  a.Paths.clear();
  a.PathPtrs.clear();
  a.Anchor.reset();
  a.Index = nullptr;
  a.Count = 0;
  a.Loaded = 0;
  a.Next = 0;
}

void TnxServerTableCursor::stcAheadFill() {
  TnxCursorReadAhead& a = *stcAhead;
  const std::int32_t found = stcAheadFound;
  stcAheadFound = -1;
  a.Count = 0;
  a.Loaded = 0;
  a.Next = 0;
  if (a.Want <= 0 || !stcIndexPath->IsOnKey() || Root()->srtWritesThrough()) return;
  try {
    if (a.Left == 0) {
      // The reader has what it asked for: nothing is read ahead for it.
      a.Left = -1;
      return;
    }
    const std::int32_t most = stcAheadMost();
    const std::int32_t want = stcAheadWant();
    if (want <= 0) return;
    a.Want = std::min(a.Want * 2, most);
    a.Anchor->AssignPosition(*stcIndexPath);
    // The entries the range's first search left ready are those NextKeysOnLeaf would give here.
    std::int32_t n = found >= 0 ? std::min(found, want)
                                : stcIndexEngine->NextKeysOnLeaf(Trans(), stcIndexPath.get(), a.PathPtrs.data(), want);
    if (n <= 0) return;
    // A look-up of a few rows ends inside the run: the records past the range's end would be read
    // for nothing (a sixth of an equality's time). The keys ascend, so the end is the first key
    // past it; the last key tells at once whether the run crosses it at all.
    std::int32_t inside = n;
    if (stcStepEnd().riValid) {
      TnxBaseKeyEngine* k = KeyEngine();
      auto pastEnd = [&](std::int32_t i) {
        const int c = k->CompareKey(stcStepEnd().riKey, a.Paths[i]->Key, stcStepEnd().riFieldCount,
                                    stcStepEnd().riPartitial);
        return c < 0 || (c == 0 && stcStepEnd().riExclusive);
      };
      if (pastEnd(n - 1)) {
        std::int32_t lo = 0, hi = n - 1;
        while (lo < hi) {
          const std::int32_t mid = lo + (hi - lo) / 2;
          if (pastEnd(mid)) hi = mid;
          else lo = mid + 1;
        }
        inside = lo;
      }
    }
    if (inside > 0) {
      a.Refs.resize(static_cast<std::size_t>(inside));
      for (std::int32_t i = 0; i < inside; ++i) a.Refs[i] = a.Paths[i]->RefNr;
      a.Records.resize(static_cast<std::size_t>(inside) * a.RecordLength);
      stcTable->RecordEngine()->ReadRecords(Trans(), a.Refs.data(), inside, a.Records.data(), a.RecordLength);
    }
    a.Generation = Root()->srtContentGeneration();
    a.Loaded = inside;
    a.Count = std::min(n, inside + 1);
  } catch (...) {
    // Whatever went wrong ahead is met again, in its place, by the ordinary step that reaches it.
    a.Count = 0;
    a.Loaded = 0;
  }
}

TnxErrorCode TnxServerTableCursor::stcAheadStep(const std::uint8_t*& aRecord, bool aGoingOn) {
  if (!stcAhead) stcAhead = std::make_unique<TnxCursorReadAhead>();
  if (!stcIndexEngine) return stcRunStep(aRecord, aGoingOn);
  TnxCursorReadAhead& a = *stcAhead;
  if (a.Next < a.Count) {
    // Going on within one call (a filter passed records by), the cursor stands where the last
    // step of this call left it, on content found current when the call began.
    if (aGoingOn || (a.Index == stcIndexEngine && a.Generation == Root()->srtContentGeneration() &&
                     stcIndexPath->SamePosition(a.Next == 0 ? *a.Anchor : *a.Paths[a.Next - 1]))) {
      TnxBaseIndexPath& e = *a.Paths[a.Next];
      if (stcStepEnd().riValid) {
        int c = KeyEngine()->CompareKey(stcStepEnd().riKey, e.Key, stcStepEnd().riFieldCount, stcStepEnd().riPartitial);
        if (c < 0 || (c == 0 && stcStepEnd().riExclusive)) {
          stcIndexPath->SetToEof();
          return DBIERR_EOF;
        }
      }
      // The fill stopped at the range's end, which has moved on since: the ordinary step goes on.
      if (a.Next >= a.Loaded) return stcStepAndReadAhead(aRecord, false);
      stcIndexPath->AssignPosition(e);
      aRecord = a.Records.data() + static_cast<std::size_t>(a.Next) * a.RecordLength;
      ++a.Next;
      if (a.Left > 0) --a.Left;
      return 0;
    }
    // The cursor moved elsewhere, or a commit came: start small again.
    a.Want = kCursorAheadFirst;
  } else if (a.Count == 0 || !stcIndexPath->SamePosition(*a.Paths[a.Count - 1])) {
    a.Want = kCursorAheadFirst;
  }
  return stcStepAndReadAhead(aRecord, false);
}

TnxErrorCode TnxServerTableCursor::stcStepAndReadAhead(const std::uint8_t*& aRecord, bool aRecordOrder) {
  TnxCursorReadAhead& a = *stcAhead;
  a.Count = 0;
  a.Loaded = 0;
  a.Next = 0;
  TnxErrorCode r = sbcBeginContentLock(false, false);
  if (r != 0) return r;
  try {
    stcAheadFound = -1;
    r = stcStep(true, sbcRecordBuffer.data(), !aRecordOrder);
    if (r == 0) {
      aRecord = sbcRecordBuffer.data();
      if (a.Left > 0) --a.Left;
      if (aRecordOrder) stcRunFill();
      else stcAheadFill();
    }
  } catch (const std::exception& e) {
    r = asoConvertException(e);
  }
  stcAheadFound = -1;
  sbcEndContentLock();
  return r;
}

void TnxServerTableCursor::stcRunFill() {
  TnxCursorReadAhead& a = *stcAhead;
  a.Count = 0;
  a.Loaded = 0;
  a.Next = 0;
  if (a.Want <= 0 || !stcIndexPath->IsOnKey() || Root()->srtWritesThrough()) return;
  try {
    // A run stands for no index: an index's read-ahead never takes it for its own.
    a.Index = nullptr;
    a.RecordLength = stcTable->RecordEngine()->RecordLength();
    const std::size_t entry = a.RecordLength + sizeof(std::int64_t);
    const std::int32_t most = static_cast<std::int32_t>(
        std::max<std::size_t>(1, std::min<std::size_t>(kCursorAheadMost, kCursorAheadBytes / entry)));
    if (a.Left == 0) {
      a.Left = -1;
      return;
    }
    const std::int32_t want = a.Left > 0 ? std::min({a.Want, most, a.Left}) : std::min(a.Want, most);
    a.Want = std::min(a.Want * 2, most);
    a.RunFrom = stcIndexPath->RefNr;
    a.Refs.resize(static_cast<std::size_t>(want));
    a.Records.resize(static_cast<std::size_t>(want) * a.RecordLength);
    const std::int32_t n = stcTable->RecordEngine()->ReadNextRecords(Trans(), a.RunFrom, a.Refs.data(),
                                                                      a.Records.data(), a.RecordLength, want);
    if (n <= 0) return;
    a.Generation = Root()->srtContentGeneration();
    a.Count = n;
    a.Loaded = n;
  } catch (...) {
    // As for an index: whatever went wrong is met again by the ordinary step that reaches it.
    a.Count = 0;
    a.Loaded = 0;
  }
}

TnxErrorCode TnxServerTableCursor::stcRunStep(const std::uint8_t*& aRecord, bool aGoingOn) {
  TnxCursorReadAhead& a = *stcAhead;
  TnxBaseIndexPath& p = *stcIndexPath;
  // On the record the run was read after or the last one it served, nothing changed since.
  auto standsWhereLeft = [&](std::int64_t aRef) { return p.IsOnKey() && !p.Deleted && p.RefNr == aRef; };
  if (a.Next < a.Count) {
    if (aGoingOn || (a.Index == nullptr && a.Generation == Root()->srtContentGeneration() &&
                     standsWhereLeft(a.Next == 0 ? a.RunFrom : a.Refs[static_cast<std::size_t>(a.Next - 1)]))) {
      const std::int64_t ref = a.Refs[static_cast<std::size_t>(a.Next)];
      p.SetToRecord(nullptr, ref);
      aRecord = a.Records.data() + static_cast<std::size_t>(a.Next) * a.RecordLength;
      ++a.Next;
      if (a.Left > 0) --a.Left;
      return 0;
    }
    a.Want = kCursorAheadFirst;
  } else if (a.Count == 0 || a.Index != nullptr || !standsWhereLeft(a.Refs[static_cast<std::size_t>(a.Count - 1)])) {
    a.Want = kCursorAheadFirst;
  }
  return stcStepAndReadAhead(aRecord, true);
}

void TnxServerTableCursor::sbcReadAheadLimit(std::int32_t aRows) {
  if (!stcAhead) stcAhead = std::make_unique<TnxCursorReadAhead>();
  stcAhead->Left = aRows < 0 ? -1 : aRows;
}

TnxErrorCode TnxServerTableCursor::stcMoveAhead(std::uint8_t* aData) {
  const bool filterOn = FilterOn();
  TnxErrorCode r = 0;
  if (filterOn) sbcFilterBeginTimeout(&r);
  try {
    // The clock is read once every few records left behind by the filter, not for each.
    std::uint32_t passed = 0;
    const std::uint8_t* rec = nullptr;
    for (bool goingOn = false;; goingOn = true) {
      r = stcAheadStep(rec, goingOn);
      if (r != 0 || !filterOn) break;
      if (RecordPassesFilter(rec)) break;
      if ((++passed & 15) == 0 && sbcFilterCheckTimeout(r)) break;
    }
    if (r == 0) {
      if (aData && aData != rec) std::memcpy(aData, rec, stcTable->RecordEngine()->RecordLength());
      // As stcMove: told of the record when it was read into a buffer.
      if (aData || filterOn || stcRangeEnd.riValid)
        stcNotifyRecord(eaRecordGet, false, TnxEngineActionArgs::Insert(nxltNoLock, rec, stcIndexPath->RefNr));
    }
  } catch (const std::exception& e) {
    r = asoConvertException(e);
  }
  stcNarrowDone();
  if (filterOn) sbcFilterEndTimeout();
  return r;
}

TnxErrorCode TnxServerTableCursor::sbcRecordGetNext(TnxLockType aLockType, std::uint8_t* aData) {
  return stcMove(true, aLockType, aData);
}

TnxErrorCode TnxServerTableCursor::sbcRecordGetPrior(TnxLockType aLockType, std::uint8_t* aData) {
  return stcMove(false, aLockType, aData);
}

TnxErrorCode TnxServerTableCursor::sbcRecordGetForKey(std::int32_t aFieldCount, std::int32_t aPartialLen,
                                                      bool aDirectKey, const std::uint8_t* aKeyData,
                                                      std::uint8_t* aData, bool aMatchFirst, bool aFirstCall) {
  if (sbcIsWriteOnly) return DBIERR_RECNOTFOUND;
  if (!stcIndexEngine) return DBIERR_NOASSOCINDEX;
  TnxErrorCode r = stcCheckKeyShape(aFieldCount, aPartialLen);
  if (r != 0) return r;
  try {
    r = stcFillKey(aDirectKey, aKeyData, stcKeyBuffer);
  } catch (const std::exception& e) {
    r = asoConvertException(e);
  }
  if (r != 0) return r;
  bool filterOn = FilterOn();
  std::uint8_t* buf = aData;
  if (!buf && filterOn) buf = sbcRecordBuffer.data();
  r = sbcBeginContentLock(false, false);
  if (r != 0) return r;
  bool anyFilter = filterOn || KeyFilterOn();
  if (anyFilter) sbcFilterBeginTimeout(&r);
  try {
    TnxBaseIndexPath* p = stcIndexPath.get();
    bool first = aFirstCall;
    while (true) {
      bool found;
      if (first) {
        found = stcIndexEngine->FindKey(Trans(), stcKeyBuffer, aFieldCount, aPartialLen, 0, p,
                                        aMatchFirst ? skaEqualFirst : skaEqualLast, ActiveKeyFilter()) &&
                p->KeyValid;
        first = false;
      } else {
        stcIndexEngine->ValidateIndexPath(Trans(), p);
        bool moved = aMatchFirst ? stcIndexEngine->NextKey(Trans(), p, ActiveKeyFilter())
                                 : stcIndexEngine->PrevKey(Trans(), p, ActiveKeyFilter());
        found = moved && p->KeyValid && KeyEngine()->CompareKey(stcKeyBuffer, p->Key, aFieldCount, aPartialLen) == 0;
      }
      if (found && stcKeyRangePosition(p->Key) != 0) found = false;
      if (!found) {
        r = DBIERR_RECNOTFOUND;
        if (aMatchFirst) p->SetToEof();
        else p->SetToBof();
        break;
      }
      if (buf) {
        stcTable->RecordEngine()->ReadRecord(Trans(), p->RefNr, buf);
        if (filterOn && !RecordPassesFilter(buf)) {
          if (sbcFilterCheckTimeout(r)) break;
          continue;
        }
        stcNotifyRecord(eaRecordGet, false, TnxEngineActionArgs::Insert(nxltNoLock, buf, p->RefNr));
      }
      break;
    }
  } catch (const std::exception& e) {
    r = asoConvertException(e);
  }
  if (anyFilter) sbcFilterEndTimeout();
  sbcEndContentLock();
  return r;
}

TnxErrorCode TnxServerTableCursor::sbcSetToKey(TnxSearchKeyAction aSearchAction, std::int32_t aFieldCount,
                                               std::int32_t aPartialLen, bool aDirectKey,
                                               const std::uint8_t* aKeyData) {
  if (!stcIndexEngine) return DBIERR_NOASSOCINDEX;
  TnxErrorCode r = stcCheckKeyShape(aFieldCount, aPartialLen);
  if (r != 0) return r;
  try {
    r = stcFillKey(aDirectKey, aKeyData, stcKeyBuffer);
  } catch (const std::exception& e) {
    r = asoConvertException(e);
  }
  if (r != 0) return r;
  r = sbcBeginContentLock(false, false);
  if (r != 0) return r;
  try {
    bool forward = aSearchAction != skaEqualLast && aSearchAction != skaSmallerEqual && aSearchAction != skaSmaller;
    bool equal = aSearchAction == skaEqualFirst || aSearchAction == skaEqualLast;
    TnxBaseIndexPath* p = stcIndexPath.get();
    bool found = stcIndexEngine->FindKey(Trans(), stcKeyBuffer, aFieldCount, aPartialLen, 0, p, aSearchAction,
                                         ActiveKeyFilter());
    if (found) {
      stcRangeClamp();
      if (p->IsOnKey()) {
        if (forward) p->SetToCrackBefore();
        else p->SetToCrackAfter();
      } else if (equal) {
        r = DBIERR_RECNOTFOUND;
      }
    } else {
      if (forward) p->SetToEof();
      else p->SetToBof();
      if (equal) r = DBIERR_RECNOTFOUND;
    }
  } catch (const std::exception& e) {
    r = asoConvertException(e);
  }
  sbcEndContentLock();
  return r;
}

TnxErrorCode TnxServerTableCursor::sbcCompareKeys(std::int32_t aFieldCount, std::int32_t aPartialLen,
                                                  bool aDirectKey1, const std::uint8_t* aKeyData1, bool aDirectKey2,
                                                  const std::uint8_t* aKeyData2, int& aResult) {
  aResult = 0;
  if (!stcIndexEngine) return DBIERR_NOASSOCINDEX;
  if (TnxErrorCode e = stcCheckKeyShape(aFieldCount, aPartialLen)) return e;
  TnxBaseKeyEngine* k = KeyEngine();
  std::uint8_t* k1 = k->AllocKey();
  std::uint8_t* k2 = k->AllocKey();
  TnxErrorCode r = 0;
  try {
    r = stcFillKey(aDirectKey1, aKeyData1, k1);
    if (r == 0) r = stcFillKey(aDirectKey2, aKeyData2, k2);
    if (r == 0) {
      int c = k->CompareKey(k1, k2, aFieldCount, aPartialLen);
      aResult = c < 0 ? -1 : c > 0 ? 1 : 0;
    }
  } catch (const std::exception& e) {
    r = asoConvertException(e);
  }
  k->FreeKey(k1);
  k->FreeKey(k2);
  return r;
}

// ---- Bookmarks, other cursors, filters -----------------------------------------------------------------

TnxErrorCode TnxServerTableCursor::sbcGetBookmarkSize(std::uint32_t& aSize) {
  aSize = stcIndexPath->BookmarkSize();
  return 0;
}

TnxErrorCode TnxServerTableCursor::sbcGetBookmark(std::uint8_t* aBookmark, std::uint32_t aSize) {
  if (TnxErrorCode r = stcSettleKeptPosition()) return r;
  return stcIndexPath->GetBookmark(aBookmark, aSize);
}

TnxErrorCode TnxServerTableCursor::sbcCompareBookmarks(const std::uint8_t* aBookmark1, const std::uint8_t* aBookmark2,
                                                       std::uint32_t aSize, int& aCompResult) {
  aCompResult = 0;
  return stcIndexPath->CompareBookmarks(aBookmark1, aBookmark2, aCompResult, aSize);
}

TnxErrorCode TnxServerTableCursor::sbcSetToBookmark(const std::uint8_t* aBookmark, std::uint32_t aSize) {
  // A client's bookmark is checked (size, index, hash) before anything of it is used.
  if (!aBookmark) return DBIERR_INVALIDPARAM;
  TnxErrorCode r = stcIndexPath->CheckBookmark(aBookmark, aSize);
  if (r != 0) return r;
  if (aBookmark[8] > ippEof) return DBIERR_INVALIDPARAM;
  stcKeptPosition.reset();
  r = stcIndexPath->SetToBookmark(aBookmark, aSize);
  if (r != 0) return r;
  stcRangeClamp();
  return 0;
}

TnxErrorCode TnxServerTableCursor::sbcBookmarkAsVariant(const std::uint8_t* aBookmark, std::uint32_t aSize,
                                                        TVariant& aVariant) {
  aVariant = TVariant();
  std::vector<TVariant> values;
  TnxErrorCode r = stcIndexPath->BookmarkAsVariant(aBookmark, aSize, values);
  if (r != 0) return r;
  // A variant holds one value: the first key field stands for the bookmark.
  if (!values.empty()) aVariant = values[0];
  return 0;
}

TnxErrorCode TnxServerTableCursor::sbcSetToCursor(TnxAbstractCursor* aCursor) {
  auto* other = dynamic_cast<TnxServerTableCursor*>(aCursor);
  if (!other) return DBIERR_INVALIDHNDL;
  if (other->stcTable != stcTable) return DBIERR_DIFFERENTTABLES;
  if (other->SessionLock() != SessionLock()) return DBIERR_NOTSAMESESSION;
  try {
    if (TnxErrorCode r = other->stcSettleKeptPosition()) return r;
    stcKeptPosition.reset();
    if (other->stcIndexEngine == stcIndexEngine) {
      stcIndexPath->Assign(*other->stcIndexPath);
    } else {
      TnxErrorCode r = other->sbcRecordGet(nxltNoLock, sbcRecordBuffer.data());
      if (r != 0) return r;
      r = stcIndexPath->SetToRecord(sbcRecordBuffer.data(), other->stcIndexPath->RefNr);
      if (r != 0) return r;
    }
    stcRangeClamp();
    return 0;
  } catch (const std::exception& e) {
    return asoConvertException(e);
  }
}

TnxErrorCode TnxServerTableCursor::sbcSetToFilter(TnxBaseFilterEngine* aFilter, TnxBaseFilterEngine* aKeyFilter,
                                                  bool aForward) {
  if (sbcIsWriteOnly) return DBIERR_NOCURRREC;
  TnxErrorCode r = sbcBeginContentLock(false, false);
  if (r != 0) return r;
  try {
    TnxFilterCookie cookie{aFilter, aKeyFilter};
    TnxRecordIterator rec = &TnxServerBaseCursor::sbcSetToFilterRecIterator;
    TnxKeyIterator key = &TnxServerBaseCursor::sbcSetToFilterKeyIterator;
    bool refKeys = stcIndexEngine && dynamic_cast<TnxRefKeyEngine*>(KeyEngine());
    if (!stcIndexEngine || refKeys) {
      std::int64_t ref = stcIndexPath->IsOnKey() ? stcIndexPath->RefNr : 0;
      if (stcIndexPath->IsEof() && !aForward) ref = 0;
      std::uint8_t* data = sbcRecordBuffer.data();
      if (aForward)
        stcTable->RecordEngine()->Iterate(Trans(), ref, &data, rec, &cookie, ActiveFilter());
      else
        stcTable->RecordEngine()->IterateBackward(Trans(), ref, &data, rec, &cookie, ActiveFilter());
      if (ref == 0) {
        stcIndexPath->SetToEof();
      } else {
        stcIndexPath->SetToRecord(sbcRecordBuffer.data(), ref);
        if (stcIndexEngine) stcIndexEngine->ValidateIndexPath(Trans(), stcIndexPath.get());
      }
    } else {
      TnxRangeInfo rs = stcRangeStart.Info(), re = stcRangeEnd.Info();
      if (aForward)
        stcIndexEngine->Iterate(Trans(), stcIndexPath.get(), ActiveKeyFilter(), ActiveFilter(), rs, re, &cookie, rec,
                                key, sbcRecordBuffer.data());
      else
        stcIndexEngine->IterateBackward(Trans(), stcIndexPath.get(), ActiveKeyFilter(), ActiveFilter(), rs, re,
                                        &cookie, rec, key, sbcRecordBuffer.data());
    }
    r = stcIndexPath->IsOnKey() ? 0 : DBIERR_NOCURRREC;
  } catch (const std::exception& e) {
    r = asoConvertException(e);
  }
  sbcEndContentLock();
  return r;
}

TnxErrorCode TnxServerTableCursor::sbcRecNoGet(std::uint32_t& aRecNo, bool aFlipOrder) {
  aRecNo = 0;
  if (stcIndexEngine)
    return stcIndexEngine->RecNoGet(Trans(), stcIndexPath.get(), aFlipOrder, aRecNo, ActiveKeyFilter(),
                                    ActiveFilter(), stcRangeStart.Info(), stcRangeEnd.Info());
  return stcTable->RecordEngine()->RecNoGet(Trans(), stcIndexPath->RefNr, ActiveFilter(), aRecNo, aFlipOrder);
}

TnxErrorCode TnxServerTableCursor::sbcRecNoSet(std::uint32_t aRecNo, bool aFlipOrder) {
  if (stcIndexEngine)
    return stcIndexEngine->RecNoSet(Trans(), aRecNo, aFlipOrder, ActiveKeyFilter(), ActiveFilter(),
                                    stcRangeStart.Info(), stcRangeEnd.Info(), stcIndexPath.get());
  std::int64_t ref = 0;
  TnxErrorCode r = stcTable->RecordEngine()->RecNoSet(Trans(), aRecNo, ref, ActiveFilter(), aFlipOrder);
  if (r == 0) stcIndexPath->SetToRecord(nullptr, ref);
  else if (r == DBIERR_BOF) stcIndexPath->SetToBof();
  else if (r == DBIERR_EOF) stcIndexPath->SetToEof();
  return r;
}

// A walk over the cursor's records: the content lock for reading and the cursor marked in use for
// the walk's length, both let go however it ends.
struct TnxServerTableCursor::TContentUse {
  TnxServerTableCursor* C;
  explicit TContentUse(TnxServerTableCursor* aCursor) : C(aCursor) {
    const TnxErrorCode r = C->sbcBeginContentLock(false, false);
    if (r != 0) throw EnxServerEngineException(r);
    ++C->stcInUseCount;
  }
  ~TContentUse() {
    --C->stcInUseCount;
    C->sbcEndContentLock();
  }
  TContentUse(const TContentUse&) = delete;
  TContentUse& operator=(const TContentUse&) = delete;
};

void TnxServerTableCursor::sbcIterate(std::uint8_t** aData, const TnxKeyIterator& aKeyIterator,
                                      const TnxRecordIterator& aRecIterator, bool aBackward, void* aCookie) {
  if (sbcIsWriteOnly) return;
  TContentUse use(this);
  if (stcIndexEngine) {
    std::uint8_t* buf = aData ? *aData : nullptr;
    if (aBackward)
      stcIndexEngine->IterateBackward(Trans(), stcIndexPath.get(), ActiveKeyFilter(), ActiveFilter(),
                                      stcRangeStart.Info(), stcRangeEnd.Info(), aCookie, aRecIterator, aKeyIterator,
                                      buf);
    else
      stcIndexEngine->Iterate(Trans(), stcIndexPath.get(), ActiveKeyFilter(), ActiveFilter(), stcRangeStart.Info(),
                              stcRangeEnd.Info(), aCookie, aRecIterator, aKeyIterator, buf);
  } else {
    std::int64_t ref = 0;
    std::uint8_t* local = nullptr;
    std::uint8_t** data = aData ? aData : &local;
    if (aBackward)
      stcTable->RecordEngine()->IterateBackward(Trans(), ref, data, aRecIterator, aCookie, ActiveFilter());
    else
      stcTable->RecordEngine()->Iterate(Trans(), ref, data, aRecIterator, aCookie, ActiveFilter());
    if (ref == 0) {
      if (aBackward) stcIndexPath->SetToBof();
      else stcIndexPath->SetToEof();
    } else {
      stcIndexPath->SetToRecord(nullptr, ref);
    }
  }
}

std::int64_t TnxServerTableCursor::sbcCountRange() {
  if (sbcIsWriteOnly) return 0;
  // A filter decides per record: only a walk can count what passes it.
  if (!stcIndexEngine || ActiveKeyFilter() || ActiveFilter()) return -1;
  TContentUse use(this);
  std::int64_t n = 0;
  if (!stcIndexEngine->CountRange(Trans(), stcRangeStart.Info(), stcRangeEnd.Info(), n)) return -1;
  // Where a walk over the range leaves the cursor.
  stcIndexPath->SetToEof();
  return n;
}

bool TnxServerTableCursor::sbcCountKeys(std::int32_t aFieldCount, const std::uint8_t* aRecords, std::size_t aStride,
                                        std::int32_t aCount, std::int64_t* aCounts) {
  if (aCount < 0 || (aCount > 0 && (!aRecords || !aCounts))) return false;
  if (sbcIsWriteOnly) {
    std::fill(aCounts, aCounts + aCount, 0);
    return true;
  }
  if (!stcIndexEngine || ActiveKeyFilter() || ActiveFilter()) return false;
  // An equality on whole fields of the key only, as a join's look-up is.
  if (aFieldCount <= 0 || stcCheckKeyShape(aFieldCount, 0) != 0) return false;
  if (aCount == 0) return true;
  TnxBaseKeyEngine* k = KeyEngine();
  const std::size_t len = k->KeyLength();
  stcCountKeys.assign(len * static_cast<std::size_t>(aCount), 0);
  for (std::int32_t i = 0; i < aCount; ++i)
    if (stcFillKey(false, aRecords + static_cast<std::size_t>(i) * aStride, stcCountKeys.data() + i * len) != 0)
      return false;
  TContentUse use(this);
  if (!stcIndexEngine->CountKeys(Trans(), stcCountKeys.data(), len, static_cast<std::size_t>(aCount), aFieldCount,
                                 aCounts))
    return false;
  // Where a walk over the ranges leaves the cursor.
  stcIndexPath->SetToEof();
  return true;
}

std::int32_t TnxServerTableCursor::sbcReadStoredRun(std::int64_t aAfter, std::int64_t* aRefs, std::uint8_t* aRecords,
                                                    std::size_t aStride, std::int32_t aMost) {
  if (sbcIsWriteOnly) return 0;
  // Through an index the walk keeps the index's order, and a filter passes only some records: both
  // are sbcIterate's to serve.
  if (stcIndexEngine || FilterOn()) return -1;
  TnxBaseRecordEngine* records = stcTable->RecordEngine();
  if (aStride < records->RecordLength()) return -1;
  TContentUse use(this);
  // One walk over the blocks for the whole run, each block fetched once for all its records.
  const std::int32_t n = aMost > 0 ? records->ReadNextRecords(Trans(), aAfter, aRefs, aRecords, aStride, aMost) : 0;
  // As after sbcIterate: past the last record once the walk has reached the end.
  if (n < aMost) stcIndexPath->SetToEof();
  return n;
}

// ---- Counting ----------------------------------------------------------------------------------------

TnxErrorCode TnxServerTableCursor::stcCountByMoving(bool aWithFilters, std::uint32_t& aCount) {
  aCount = 0;
  // Where no record is looked at (no record filter, no extender told of each read) the index's
  // keys alone are counted: a step reading every record in range, ahead or not, made a count of
  // a range cost more than reading the range itself. Without a key filter either, the index
  // counts its leaves' entries at once (a step per key held its leaf again for each), and the
  // cursor does not move: its position is neither copied nor set back (a third of the work of
  // counting a few keys). The caller holds the content lock.
  const bool keysOnly =
      stcIndexEngine && !sbcIsWriteOnly && !(aWithFilters && FilterOn()) && !ExtendersWant(eaRecordGet);
  if (keysOnly && !(aWithFilters && KeyFilterOn())) {
    try {
      std::int64_t counted = 0;
      if (stcIndexEngine->CountRange(Trans(), stcRangeStart.Info(), stcRangeEnd.Info(), counted)) {
        aCount = static_cast<std::uint32_t>(std::clamp<std::int64_t>(counted, 0, UINT32_MAX));
        return 0;
      }
    } catch (const std::exception& e) {
      return asoConvertException(e);
    }
  }
  std::unique_ptr<TnxBaseIndexPath> saved = stcIndexPath->Duplicate();
  std::unique_ptr<TnxBaseFilterEngine> filter, keyFilter;
  if (!aWithFilters) {
    filter = std::move(sbcFilter);
    keyFilter = std::move(sbcKeyFilter);
  }
  sbcDisableFilterTimeout();
  TnxErrorCode r = 0;
  try {
    stcIndexPath->SetToBof();
    // A filtered count asks the filter of the records read ahead in one run, between the steps
    // that read the next ones ahead: a step per record cost a filtered list's count as much as
    // its reading.
    const bool runs = !keysOnly && stcFilteredRunUsable();
    while (r == 0) {
      if (runs) {
        std::int32_t passed = 0;
        stcFilteredRun(nullptr, 0, INT32_MAX, passed);
        if (passed > 0) {
          aCount += static_cast<std::uint32_t>(passed);
          nxCheckThreadTimeout();
        }
      }
      r = keysOnly ? stcStep(true, nullptr, false) : stcMove(true, nxltNoLock, nullptr);
      if (r != 0) break;
      ++aCount;
      if ((aCount & 1023) == 0) nxCheckThreadTimeout();
    }
    if (r == DBIERR_EOF) r = 0;
  } catch (const std::exception& e) {
    r = asoConvertException(e);
  }
  sbcEnableFilterTimeout();
  stcIndexPath->Assign(*saved);
  if (!aWithFilters) {
    sbcFilter = std::move(filter);
    sbcKeyFilter = std::move(keyFilter);
  }
  return r;
}

TnxErrorCode TnxServerTableCursor::sbcGetRecordCount(TnxRecordCountOption aOption, std::uint32_t& aRecCount,
                                                     bool aEstimate) {
  aRecCount = 0;
  if (sbcIsWriteOnly) return 0;
  TnxErrorCode r = sbcBeginContentLock(false, false);
  if (r != 0) return r;
  try {
    bool filters = FilterOn() || KeyFilterOn();
    bool filteredOption = aOption == rcoServerFilteredKeyCount || aOption == rcoClientFilteredKeyCount;
    if (aOption == rcoTotalRecordCount || !stcIndexEngine) {
      if (filteredOption && filters) r = stcCountMemoized(true, aRecCount);
      else stcTable->RecordEngine()->GetRecordCount(Trans(), aRecCount);
    } else {
      bool ranged = stcRangeStart.riValid || stcRangeEnd.riValid;
      bool useFilters = filteredOption && filters;
      if (aOption == rcoTotalKeyCount || (!ranged && !useFilters)) {
        stcIndexEngine->GetKeyCount(Trans(), aRecCount);
      } else if (aEstimate && !useFilters) {
        stcIndexEngine->EstimateRecordCount(Trans(), stcRangeStart.Info(), stcRangeEnd.Info(), aRecCount, false);
      } else {
        r = stcCountMemoized(useFilters, aRecCount);
      }
    }
  } catch (const std::exception& e) {
    r = asoConvertException(e);
  }
  sbcEndContentLock();
  return r;
}

TnxErrorCode TnxServerTableCursor::GetRecordCountExAsync(TnxRecordCountOption aOption,
                                                         TnxAbstractTaskInfo*& aTaskInfo) {
  aTaskInfo = nullptr;
  nxSetThreadTimeout(atoTimeout);
  TnxSimpleLock* lock = atoLock.get();
  try {
    lock->Lock();
  } catch (const std::exception& e) {
    return asoConvertException(e);
  }
  bool locked = true;
  TnxErrorCode r = 0;
  auto* session = static_cast<TnxServerSession*>(Session());
  if (sbcIsWriteOnly) {
    aTaskInfo = TnxServerDoNothingTaskInfo::CreateFinished(session, 0);
  } else {
    r = sbcBeginContentLock(false, false);
    if (r == 0) {
      try {
        bool filters = FilterOn() || KeyFilterOn();
        std::uint32_t count = 0;
        bool scan = false;
        if (stcIndexEngine && aOption != rcoTotalRecordCount) {
          stcIndexEngine->GetKeyCount(Trans(), count);
          scan = aOption > rcoTotalKeyCount && (stcRangeStart.riValid || stcRangeEnd.riValid || filters);
          // The ranged count ignores the filters: only a range needs a scan then.
          if (aOption == rcoRangedKeyCount && !(stcRangeStart.riValid || stcRangeEnd.riValid)) scan = false;
        } else {
          stcTable->RecordEngine()->GetRecordCount(Trans(), count);
          scan = aOption > rcoRangedKeyCount && filters;
        }
        if (scan) {
          sbcEndContentLock();
          TnxErrorCode unlockResult = 0;
          lock->Unlock(unlockResult);
          locked = false;
          aTaskInfo = TnxServerGetRecCountTaskInfo::Start(aOption, this, count);
        } else {
          aTaskInfo = TnxServerDoNothingTaskInfo::CreateFinished(session, count);
        }
        if (!scan) sbcEndContentLock();
      } catch (const std::exception& e) {
        sbcEndContentLock();
        r = asoConvertException(e);
      }
    }
  }
  if (locked) {
    try {
      lock->Unlock(r);
    } catch (const std::exception& e) {
      if (r == 0) r = asoConvertException(e);
    }
  }
  return r;
}

}  // namespace korvi
