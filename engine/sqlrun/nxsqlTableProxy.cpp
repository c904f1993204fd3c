// The table proxy: one server cursor with one record buffer that all field proxies of the table
// share, navigation, posting (with batches of up to 512 records), indices and ranges.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/base/nxsdFieldConvert.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdFileDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/server/nxsrBaseServerEngine.h"
#include "engine/sqlrun/nxsqlKeptTables.h"
#include "engine/sqlrun/nxsqlProxies.h"
#include "engine/storage/nxsrRecordEngineBase.h"
#include "engine/storage/nxsrServerDataDict.h"
#include "engine/storage/nxsrTypes.h"
#include "rtl/Format.h"

namespace korvi {

namespace {
constexpr std::int32_t BatchRecords = 512;
}

TnxSqlTableProxy::TnxSqlTableProxy(TnxObject* aOwner, TnxSqlDatabaseProxy* aDataBase, TnxSqlAbstractCursor* aCursor,
                                   const std::string& aName, const std::string& aAlias, TnxSqlOpenmode aOpenMode,
                                   bool aOwnDatabase)
    : stpCursor(aCursor), FDataBase(aDataBase), CurIndex(nxSqlUnknownIndexName), FOwner(aOwner),
      fOwnDatabase(aOwnDatabase), stpOpenMode(aOpenMode) {
  if (stpCursor) stpCursorMonitor = stpCursor->GetLifetimeMontior();
  std::string root = stpCursor ? stpCursor->RootName() : aName;
  FName = nxSqlSameText(aName, root) ? aName : root;
  FAlias = aAlias;
  TakeShape(stpCursor ? stpCursor->FieldsDescriptor() : nullptr);
  if (stpCursor && stpCursor->OpenMode() == omReadOnly) FIsReadOnly = true;
}

TnxSqlTableProxy::TnxSqlTableProxy(TnxObject* aOwner, TnxSqlDatabaseProxy* aDataBase,
                                   std::unique_ptr<TnxServerDataDict> aDictionary, std::string aShape)
    : stpCursor(nullptr), FDataBase(aDataBase), CurIndex(nxSqlUnknownIndexName), FOwner(aOwner),
      fOwnDatabase(false), stpOpenMode(somWriteShared), FPendingTable(std::move(aDictionary)),
      FPendingShape(std::move(aShape)) {
  if (FDataBase) FPendingDataBaseMonitor = FDataBase->GetLifetimeMontior();
  TakeShape(FPendingTable->FieldsDescriptor());
}

void TnxSqlTableProxy::TakeShape(TnxFieldsDescriptor* aFields) {
  FFieldsDescriptor = aFields;
  FRecordLen = aFields ? aFields->RecordLength() : 0;
  FRecordBufferOwn.assign(static_cast<std::size_t>(FRecordLen) + 4, 0);
  // The bounds of a range take their room when a range is set: most tables of a statement have none.
  KeyBuffer1.clear();
  KeyBuffer2.clear();
  FRecordBuffer = FRecordBufferOwn.data();
  FRecordBufferOrg = FRecordBuffer;
  if (FFieldsDescriptor) {
    FFieldsDescriptor->InitRecord(FRecordBuffer);
    // Every statement makes the fields of its tables: the factory is asked once for all of them.
    const TnxSqlFieldProxyFactory make = nxSqlFieldProxyFactory();
    FFields.reserve(FFields.size() + static_cast<std::size_t>(FFieldsDescriptor->FieldCount()));
    for (std::int32_t i = 0; i < FFieldsDescriptor->FieldCount(); ++i)
      FFields.emplace_back(make ? make(this, i) : new TnxSqlFieldProxy(this, i));
  }
}

void TnxSqlTableProxy::MakeTable() {
  TnxSqlAbstractDatabase* db = FDataBase ? FDataBase->ServerDatabase() : nullptr;
  // A table that cannot be made leaves the dictionary here: the fields keep their description.
  FPendingTried = true;
  TnxSqlAbstractCursor* c = db ? db->sadCreateResultSet(FPendingTable, nxThreadTimeoutRemaining()) : nullptr;
  if (!c) throw EnxSqlDatabaseProxyException(DBIERR_NOTSUPPORTED, "A result table could not be created");
  stpCursor = c;
  stpCursorMonitor = c->GetLifetimeMontior();
  FName = c->RootName();
  // The table took the dictionary over as it stood: the layout the rows were made in is the table's.
  TnxFieldsDescriptor* fields = c->FieldsDescriptor();
  if (fields != FFieldsDescriptor && (!fields || fields->RecordLength() != FRecordLen))
    throw EnxInternalSQLException("The result table was made with another record layout");
  FFieldsDescriptor = fields;
  for (auto& f : FFields) f->Rebind();
}

TnxSqlTableProxy::~TnxSqlTableProxy() {
  // Held rows go with the table: nobody reads them any more.
  FHeld.reset();
  if (stpCursor && stpCursorMonitor && !stpCursorMonitor->IsAlive()) stpCursor = nullptr;
  if (stpCursor) stpCursor->sbcSetOnRequestClose(nullptr);
  auto notifications = std::move(fDestroyNotification);
  for (auto& n : notifications) n.second(this);
  FFields.clear();
  // A result never made leaves its dictionary as it was built: the next result of the same columns
  // takes it instead of building one.
  if (FPendingTable && !FPendingTried && !FPendingShape.empty() && FDataBase && FPendingDataBaseMonitor &&
      FPendingDataBaseMonitor->IsAlive() && !FDataBase->DestroyPrepared())
    FDataBase->KeepSpareResultDictionary(std::move(FPendingTable), std::move(FPendingShape));
  if (stpCursor && FDataBase && !FDataBase->DestroyPrepared() && FDataBase->IsTempTableCursor(stpCursor)) {
    // The stored cursor of a temporary table belongs to the database proxy.
    stpCursor = nullptr;
  }
  if (!FLeaveOpen) {
    try {
      Close();
    } catch (const std::exception& e) {
      TnxSqlAbstractDatabase* db = FDataBase ? FDataBase->ServerDatabase() : nullptr;
      TnxBaseServerEngine* engine = db && db->Session() ? db->Session()->ServerEngine() : nullptr;
      if (engine)
        engine->lcLog(Format("Exception when closing TnxSqlTableProxy: %s", std::string(e.what())), 0, lpError,
                      "default", 0, 0);
    }
  }
  if (fOwnDatabase) nxSqlReleaseDatabaseProxy(FDataBase);
}

TnxSqlAbstractCursor* TnxSqlTableProxy::MadeCursor() {
  if (stpCursor && stpCursorMonitor && !stpCursorMonitor->IsAlive()) stpCursor = nullptr;
  return stpCursor;
}

TnxSqlAbstractCursor* TnxSqlTableProxy::CursorAsIs() {
  if (FPendingTable && !FClosed) MakeTable();
  return MadeCursor();
}

TnxSqlAbstractCursor* TnxSqlTableProxy::Cursor() {
  if (FHeld) WriteHeldRecords();
  return CursorAsIs();
}

void TnxSqlTableProxy::Close() {
  // The table goes with its cursor, and the rows it held with it; one on demand is never made now.
  RemoveExternalIndices();
  FHeld.reset();
  FHeldPos = -1;
  FClosed = true;
  TnxSqlAbstractCursor* c = MadeCursor();
  TnxSqlAbstractDatabase* keepFor = FKeepFor && FKeepForAlive && FKeepForAlive->IsAlive() ? FKeepFor : nullptr;
  FKeepFor = nullptr;
  FKeepForAlive = nullptr;
  if (c && !c->Destroying()) {
    c->sbcSetOnRequestClose(nullptr);
    if (!keepFor || (FDataBase && FDataBase->DestroyPrepared()) || !nxSqlKeepTableCursor(keepFor, FKeepName, c))
      TnxAbstractServerObject::Free(c);
  }
  stpCursor = nullptr;
  stpCursorMonitor = nullptr;
}

void TnxSqlTableProxy::KeepTableOpenAtClose(TnxSqlAbstractDatabase* aDatabase, const std::string& aName) {
  FKeepFor = aDatabase;
  FKeepForAlive = aDatabase ? aDatabase->GetLifetimeMontior() : nullptr;
  FKeepName = aName;
}

void TnxSqlTableProxy::ReleaseCursor() {
  // The cursor goes on elsewhere with the table's rows.
  if (FHeld) WriteHeldRecords();
  stpCursor = nullptr;
  stpCursorMonitor = nullptr;
}

TnxSqlTableProxy* TnxSqlTableProxy::Duplicate(TnxObject* aOwner) {
  TnxAbstractCursor* dup = nullptr;
  TnxSqlAbstractCursor* c = Cursor();
  TnxErrorCode r = c ? c->sbcDuplicate(c->OpenMode(), dup, true) : DBIERR_NOTSUPPORTED;
  auto* sqlDup = dynamic_cast<TnxSqlAbstractCursor*>(dup);
  if (r == 0 && !sqlDup) {
    TnxAbstractServerObject::Free(dup);
    r = DBIERR_NOTSUPPORTED;
  }
  if (r != 0) throw EnxSqlTableProxyException(r, nxOriginalMessageMarker());
  auto* t = new TnxSqlTableProxy(aOwner, FDataBase, sqlDup, FName, FAlias, stpOpenMode, false);
  t->SetIsTemp(true);
  return t;
}

// ---- Fields -------------------------------------------------------------------------------------

TnxSqlFieldProxy* TnxSqlTableProxy::FieldC(std::int32_t Index) const {
  if (Index < 0 || Index >= FieldCount())
    throw ERangeError("Field Index out of range (" + std::to_string(Index) + ")");
  return FieldNC(Index);
}

TnxSqlFieldProxy* TnxSqlTableProxy::FieldByName(const std::string& Name) const {
  for (const auto& f : FFields)
    if (nxSqlSameText(f->Name(), Name)) return f.get();
  return nullptr;
}

std::int32_t TnxSqlTableProxy::VisibleFieldCount() const {
  std::int32_t n = 0;
  for (const auto& f : FFields)
    if (!f->IsHidden()) ++n;
  return n;
}

TnxSqlFieldProxy* TnxSqlTableProxy::FirstVisibleField() const {
  for (const auto& f : FFields)
    if (!f->IsHidden()) return f.get();
  throw EnxInternalSQLException("No visible fields in table");
}

// ---- Navigation -----------------------------------------------------------------------------------

bool TnxSqlTableProxy::First() {
  if (FCurExternal) return ReadExternal(FCurExternal->Table->First(), false);
  if (FHeld) {
    FHeldPos = 0;
    return ReadHeld();
  }
  TnxSqlAbstractCursor* c = Cursor();
  if (!c) return false;
  c->sbcSetToBegin();
  return Next();
}

void TnxSqlTableProxy::LimitReadAhead(std::int64_t aRows) {
  if (FHeld) return;
  if (TnxSqlAbstractCursor* c = MadeCursor())
    c->sbcReadAheadLimit(aRows < 0 || aRows > INT32_MAX ? -1 : static_cast<std::int32_t>(aRows));
}

bool TnxSqlTableProxy::Last() {
  if (FCurExternal) return ReadExternal(FCurExternal->Table->Last(), true);
  if (FHeld) {
    FHeldPos = static_cast<std::int64_t>(FHeld->Count()) - 1;
    return ReadHeld();
  }
  TnxSqlAbstractCursor* c = Cursor();
  if (!c) return false;
  c->sbcSetToEnd();
  return Prior();
}

bool TnxSqlTableProxy::Next() {
  if (FCurExternal) return ReadExternal(FCurExternal->Table->Next(), false);
  if (FHeld) {
    if (FHeldPos < static_cast<std::int64_t>(FHeld->Count())) ++FHeldPos;
    return ReadHeld();
  }
  TnxSqlAbstractCursor* c = Cursor();
  TnxErrorCode r = c ? c->sbcRecordGetNext(nxltNoLock, FRecordBuffer) : DBIERR_EOF;
  NoRecord = r != 0;
  return r == 0;
}

bool TnxSqlTableProxy::Prior() {
  if (FCurExternal) return ReadExternal(FCurExternal->Table->Prior(), true);
  if (FHeld) {
    if (FHeldPos >= 0) --FHeldPos;
    return ReadHeld();
  }
  TnxSqlAbstractCursor* c = Cursor();
  TnxErrorCode r = c ? c->sbcRecordGetPrior(nxltNoLock, FRecordBuffer) : DBIERR_BOF;
  NoRecord = r != 0;
  return r == 0;
}

bool TnxSqlTableProxy::Eof() {
  if (FCurExternal) return FCurExternal->Table->Eof();
  if (FHeld) return FHeldPos >= static_cast<std::int64_t>(FHeld->Count());
  TnxSqlAbstractCursor* c = Cursor();
  return !c || c->Position() == ippEof;
}

std::uint32_t TnxSqlTableProxy::GetRecordCount() {
  // Through an external index: the rows of its range.
  if (FCurExternal) return FCurExternal->Table->GetRecordCount();
  if (FHeld) return static_cast<std::uint32_t>(std::min<std::size_t>(FHeld->Count(), UINT32_MAX));
  std::uint32_t n = 0;
  TnxSqlAbstractCursor* c = Cursor();
  if (c) {
    TnxErrorCode r = c->sbcGetRecordCount(rcoClientFilteredKeyCount, n, false);
    if (r != 0) throw EnxSqlDatabaseProxyException(r, nxOriginalMessageMarker());
  }
  return n;
}

std::int64_t TnxSqlTableProxy::GetCurrentRecordID() {
  if (NoRecord) return 0;
  if (FIterating) return FIteratedID;
  if (FCurExternal) return FExternalID;
  TnxSqlAbstractCursor* c = Cursor();
  return c ? c->sacGetRefNr() : 0;
}

void TnxSqlTableProxy::GetRecordByID(std::int64_t ID, TnxLockType LockType) {
  TnxSqlAbstractCursor* c = Cursor();
  if (!c) return;
  c->sacSetRefNr(ID);
  TnxErrorCode r = c->sbcRecordGet(LockType, FRecordBuffer);
  NoRecord = r != 0;
  if (r != 0) throw EnxSqlDatabaseProxyException(r, nxOriginalMessageMarker());
}

void TnxSqlTableProxy::GetRecordByIDDirect(std::int64_t ID) {
  TnxSqlAbstractCursor* c = Cursor();
  if (!c) return;
  TnxErrorCode r = c->sacGetRecordByID(ID, FRecordBuffer);
  NoRecord = r != 0;
  if (r != 0) throw EnxSqlDatabaseProxyException(r, nxOriginalMessageMarker());
}

void TnxSqlTableProxy::NullRecord() {
  if (FFieldsDescriptor)
    for (std::int32_t i = 0; i < FieldCount(); ++i) FFieldsDescriptor->SetRecordFieldNull(i, FRecordBuffer, true);
  NoRecord = true;
}

std::uint8_t* TnxSqlTableProxy::SwapRecordBuffer(std::uint8_t* NewBuffer) {
  std::uint8_t* old = FRecordBuffer;
  FRecordBuffer = NewBuffer;
  return old;
}

void TnxSqlTableProxy::Iterate(const TnxSqlTableIterator& Iterator, void* Cookie, bool Backward, bool CopyData) {
  if (FCurExternal) {
    // Each record is read by its number into the record buffer: there is no cursor order to hand
    // records over in.
    for (bool ok = Backward ? Last() : First(); ok; ok = Backward ? Prior() : Next())
      if (!Iterator(this, Cookie)) break;
    NoRecord = true;
    return;
  }
  TnxSqlAbstractCursor* c = Cursor();
  if (!c) return;
  NoRecord = false;
  std::uint8_t* saved = FRecordBuffer;
  std::uint8_t* data = FRecordBuffer;
  // Without a copy the cursor hands out its own records and the buffer is pointed at each while
  // the iterator runs. The cursor must be given an empty target then: given the proxy's buffer it
  // copies each record into it, and after the first record that buffer is a record inside a cached
  // block, which the next record would overwrite.
  std::uint8_t* handed = nullptr;
  std::uint8_t** target = CopyData ? &data : &handed;
  FIterating = true;
  try {
    c->sbcIterate(
        target, nullptr,
        [&](void* aCookie, std::int64_t aID, std::uint8_t* aRecord) -> TnxRecordIteratorResult {
          FIteratedID = aID;
          if (CopyData) {
            if (aRecord != FRecordBuffer) std::memcpy(FRecordBuffer, aRecord, static_cast<std::size_t>(FRecordLen));
          } else {
            FRecordBuffer = aRecord;
          }
          return Iterator(this, aCookie) ? rirContinue : rirStop;
        },
        Backward, Cookie);
  } catch (...) {
    FIterating = false;
    FRecordBuffer = saved;
    NoRecord = true;
    throw;
  }
  FIterating = false;
  FRecordBuffer = saved;
  NoRecord = true;
}

std::int64_t TnxSqlTableProxy::CountRangeKeys() {
  if (FCurExternal || FHeld || CurIndex.empty()) return -1;
  TnxSqlAbstractCursor* c = Cursor();
  if (!c) return 0;
  // Counted by the index itself, a leaf's entries at once, where the cursor can.
  std::int64_t n = c->sbcCountRange();
  if (n >= 0) {
    NoRecord = true;
    return n;
  }
  n = 0;
  // Each entry is counted and passed by: the walk reads no record for it.
  c->sbcIterate(
      nullptr,
      [&n](void*, std::int64_t, const std::uint8_t*) -> TnxKeyIteratorResult {
        ++n;
        return kirSkipKey;
      },
      nullptr, false, nullptr);
  NoRecord = true;
  return n;
}

std::int64_t TnxSqlTableProxy::CountKeysInts(const std::int64_t* aValues, std::int32_t aFields, std::size_t aKeys) {
  if (FHeld || CurIndex.empty() || !LayOutIntKey(aFields)) return -1;
  TnxSqlAbstractCursor* c = Cursor();
  if (!c) return 0;
  if (aKeys == 0) return 0;
  if (aKeys > static_cast<std::size_t>(INT32_MAX)) return -1;
  // Each key in a record of its own, the fields outside the key null as in SetRangeInts' record.
  const std::size_t stride = FIntKeyRecord.size();
  FCountKeyRecords.resize(stride * aKeys);
  FCountKeyCounts.resize(aKeys);
  for (std::size_t i = 0; i < aKeys; ++i) {
    std::uint8_t* rec = FCountKeyRecords.data() + i * stride;
    std::memcpy(rec, FIntKeyRecord.data(), stride);
    PutIntKey(rec, aValues + i * static_cast<std::size_t>(aFields), aFields);
  }
  if (!c->sbcCountKeys(aFields, FCountKeyRecords.data(), stride, static_cast<std::int32_t>(aKeys),
                       FCountKeyCounts.data()))
    return -1;
  std::int64_t n = 0;
  for (std::int64_t k : FCountKeyCounts) n += k;
  NoRecord = true;
  return n;
}

bool TnxSqlTableProxy::IterateStored(const TnxRecordIterator& aIterator) {
  if (FCurExternal) return false;
  TnxSqlAbstractCursor* c = Cursor();
  if (c) c->sbcIterate(nullptr, nullptr, aIterator, false, nullptr);
  NoRecord = true;
  return true;
}

std::int32_t TnxSqlTableProxy::ReadStoredRun(std::int64_t aAfter, std::int64_t* aRefs, std::uint8_t* aRecords,
                                            std::size_t aStride, std::int32_t aMost) {
  if (FCurExternal) return -1;
  TnxSqlAbstractCursor* c = Cursor();
  if (!c) return 0;
  if (aStride < static_cast<std::size_t>(FRecordLen)) return -1;
  // A cursor that read moved past the records it handed over: the buffer holds none of them.
  const std::int32_t n = c->sbcReadStoredRun(aAfter, aRefs, aRecords, aStride, aMost);
  if (n >= 0) NoRecord = true;
  return n;
}

bool TnxSqlTableProxy::ForEachStoredRun(
    std::int32_t aMost, const std::function<bool(const std::int64_t*, const std::uint8_t*, std::int32_t)>& aRun) {
  std::vector<std::int64_t> refs(static_cast<std::size_t>(std::max(aMost, 1)));
  std::vector<std::uint8_t> records(refs.size() * static_cast<std::size_t>(std::max<std::int32_t>(FRecordLen, 1)));
  std::int64_t after = 0;
  for (bool first = true;; first = false) {
    const std::int32_t n = ReadStoredRun(after, refs.data(), records.data(), aMost);
    if (n < 0) {
      if (first) return false;
      throw EnxInternalSQLException("The table's records could no longer be read in runs");
    }
    if (!aRun(refs.data(), records.data(), n) || n < aMost) return true;
    after = refs[static_cast<std::size_t>(aMost) - 1];
  }
}

// ---- Held records ---------------------------------------------------------------------------------

bool TnxSqlTableProxy::CanHoldRecords() const {
  for (const auto& f : FFields)
    if (f->IsBlob() || f->GetRealType() == nxtAutoInc || f->GetRealType() == nxtRecRev) return false;
  return FFieldsDescriptor != nullptr;
}

void TnxSqlTableProxy::HoldRecords(std::unique_ptr<THeldRecords> aRecords) {
  FHeld = std::move(aRecords);
  FHeldPos = -1;
}

bool TnxSqlTableProxy::ReadHeld() {
  if (FHeldPos < 0 || FHeldPos >= static_cast<std::int64_t>(FHeld->Count())) {
    NoRecord = true;
    return false;
  }
  FHeld->ReadInto(static_cast<std::size_t>(FHeldPos), FRecordBuffer, static_cast<std::size_t>(FRecordLen));
  NoRecord = false;
  return true;
}

void TnxSqlTableProxy::WriteHeldRecords() {
  // Taken out first: the writing reaches the cursor through Cursor() like any caller.
  std::unique_ptr<THeldRecords> held = std::move(FHeld);
  const std::int64_t pos = FHeldPos;
  FHeldPos = -1;
  const bool noRecord = NoRecord;
  std::uint8_t* const buffer = FRecordBuffer;
  const std::vector<std::uint8_t> current(buffer, buffer + FRecordLen);
  auto restore = [&] {
    std::memcpy(buffer, current.data(), current.size());
    NoRecord = noRecord;
  };
  try {
    held->WriteInto(this);
  } catch (...) {
    FHeld = std::move(held);
    FHeldPos = pos;
    restore();
    throw;
  }
  // A table written once gives its records back in the order they were written: the cursor goes
  // on to the row the reading stood at, and the record buffer keeps what it held.
  if (TnxSqlAbstractCursor* c = CursorAsIs()) {
    if (pos >= static_cast<std::int64_t>(held->Count())) {
      c->sbcSetToEnd();
    } else {
      c->sbcSetToBegin();
      for (std::int64_t i = 0; i <= pos; ++i)
        if (c->sbcRecordGetNext(nxltNoLock, buffer) != 0) break;
    }
  }
  restore();
}

// ---- Writing --------------------------------------------------------------------------------------

void TnxSqlTableProxy::Insert() {
  if (FFieldsDescriptor) FFieldsDescriptor->InitRecord(FRecordBuffer);
}

void TnxSqlTableProxy::SetDefaults() {
  if (TnxSqlAbstractCursor* c = Cursor()) c->sacSetDefaultsInsert(FRecordBuffer);
}

void TnxSqlTableProxy::SendBatch() {
  std::uint8_t* mem = BatchPostStream->Memory();
  std::uint32_t n = static_cast<std::uint32_t>(BatchPostCount);
  for (int i = 0; i < 4; ++i) mem[4 + i] = static_cast<std::uint8_t>(n >> (8 * i));
  // The cursor reads the count and that many records; what lies beyond is left over from an
  // earlier, larger batch and is not part of this one.
  BatchPostStream->SetPosition(0);
  TnxSqlAbstractCursor* c = Cursor();
  TnxErrorCode r = c ? c->sbcRecordInsertBatch(*BatchPostStream) : DBIERR_NOTSUPPORTED;
  BatchPostCount = 0;
  BatchPostStream->SetPosition(8);
  if (r != 0) throw EnxSqlDatabaseProxyException(r, nxOriginalMessageMarker());
}

TnxErrorCode TnxSqlTableProxy::Post(bool ResultChecked) {
  if (BatchPostMode && BatchPostStream) {
    if (BatchPostCount >= BatchRecords) {
      SendBatch();
      nxCheckThreadTimeout();
    }
    std::uint8_t len[4];
    for (int i = 0; i < 4; ++i) len[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(FRecordLen) >> (8 * i));
    BatchPostStream->Write(len, 4);
    BatchPostStream->Write(FRecordBuffer, FRecordLen);
    ++BatchPostCount;
    return 0;
  }
  TnxSqlAbstractCursor* c = Cursor();
  if (!c) throw EnxSqlDatabaseProxyException(DBIERR_NOTSUPPORTED, "The cursor of the table is gone");
  std::uint32_t before = c->sbcAutoIncGet();
  TnxErrorCode r = c->sbcRecordInsert(nxltNoLock, ioSetDefault | ioSetAutoInc | ioValidate, FRecordBuffer);
  std::uint32_t after = c->sbcAutoIncGet();
  if (!ResultChecked && r != 0) throw EnxSqlDatabaseProxyException(r, nxOriginalMessageMarker());
  NoRecord = false;
  if (r == 0 && after != before) {
    if (FDataBase) FDataBase->SetLastAutoInc(after);
    if (auto* db = dynamic_cast<TnxSqlAbstractDatabase*>(c->Database())) db->SetLastAutoInc(after);
  }
  return r;
}

TnxErrorCode TnxSqlTableProxy::PostNoDefaults() {
  TnxSqlAbstractCursor* c = Cursor();
  if (!c) return DBIERR_NOTSUPPORTED;
  std::uint32_t before = c->sbcAutoIncGet();
  TnxErrorCode r = c->sbcRecordInsert(nxltNoLock, ioSetAutoInc | ioValidate, FRecordBuffer);
  std::uint32_t after = c->sbcAutoIncGet();
  if (r == 0) {
    NoRecord = false;
    if (after != before) NoteLastAutoInc(after);
  }
  return r;
}

void TnxSqlTableProxy::NoteLastAutoInc(std::uint32_t aValue) {
  if (FDataBase) FDataBase->SetLastAutoInc(aValue);
  TnxSqlAbstractCursor* c = Cursor();
  if (auto* db = c ? dynamic_cast<TnxSqlAbstractDatabase*>(c->Database()) : nullptr) db->SetLastAutoInc(aValue);
}

TnxErrorCode TnxSqlTableProxy::Update() {
  TnxSqlAbstractCursor* c = Cursor();
  return c ? c->sbcRecordModify(FRecordBuffer, true) : DBIERR_NOTSUPPORTED;
}

TnxErrorCode TnxSqlTableProxy::Delete() {
  TnxSqlAbstractCursor* c = Cursor();
  return c ? c->sbcRecordDelete(FRecordBuffer) : DBIERR_NOTSUPPORTED;
}

TnxErrorCode TnxSqlTableProxy::GetRecordForChange(std::int64_t ID) {
  TnxSqlAbstractCursor* c = Cursor();
  TnxErrorCode r = c ? c->sacRecordGetForChange(ID, FRecordBuffer) : DBIERR_NOTSUPPORTED;
  NoRecord = r != 0;
  return r;
}

TnxErrorCode TnxSqlTableProxy::UpdateAt(std::int64_t ID) {
  TnxSqlAbstractCursor* c = Cursor();
  return c ? c->sacRecordModifyAt(ID, FRecordBuffer) : DBIERR_NOTSUPPORTED;
}

TnxErrorCode TnxSqlTableProxy::ChangeAt(std::int64_t ID, const std::function<void()>& aChange, bool& aRead) {
  aRead = false;
  TnxSqlAbstractCursor* c = Cursor();
  if (!c) return DBIERR_NOTSUPPORTED;
  FChangeOld.resize(static_cast<std::size_t>(RecordLen()));
  // One pointer for the handler to hold, so that it is made per record without the heap.
  struct TChange {
    TnxSqlTableProxy* Table;
    const std::function<void()>* Change;
    bool* Read;
  } change{this, &aChange, &aRead};
  TnxErrorCode r = c->sacRecordChangeAt(ID, FRecordBuffer, FChangeOld.data(), FChangeOld.size(), [p = &change] {
    p->Table->NoRecord = false;
    *p->Read = true;
    (*p->Change)();
  });
  if (!aRead) NoRecord = true;
  return r;
}

void TnxSqlTableProxy::ChangeRun(bool aBegin) {
  if (TnxSqlAbstractCursor* c = Cursor()) c->sacChangeRun(aBegin);
}

TnxErrorCode TnxSqlTableProxy::DeleteAt(std::int64_t ID) {
  TnxSqlAbstractCursor* c = Cursor();
  return c ? c->sacRecordDeleteAt(ID) : DBIERR_NOTSUPPORTED;
}

TnxErrorCode TnxSqlTableProxy::DeleteRun(const std::int64_t* aIDs, std::size_t aCount, std::int32_t& aDeleted) {
  // Nothing but the cursor runs between the deletes, so the cursor found for the first serves all.
  TnxSqlAbstractCursor* c = Cursor();
  if (!c) return aCount == 0 ? 0 : DBIERR_NOTSUPPORTED;
  // The cursor takes the numbers a piece at a time; the thread's time limit is checked between
  // the pieces, outside the cursor's changes.
  constexpr std::size_t piece = 512;
  for (std::size_t i = 0; i < aCount; i += piece) {
    if (i != 0) nxCheckThreadTimeout();
    const TnxErrorCode r = c->sacRecordDeleteRun(aIDs + i, std::min(piece, aCount - i), aDeleted);
    if (r != 0) return r;
  }
  return 0;
}

TnxErrorCode TnxSqlTableProxy::DeleteAll(std::int32_t& aDeleted, bool& aDone) {
  aDone = false;
  // Rows held back from the table are the row path's to drop.
  if (FHeld || FPendingTable) return 0;
  TnxSqlAbstractCursor* c = Cursor();
  return c ? c->sacRecordDeleteAll(aDeleted, aDone) : 0;
}

void TnxSqlTableProxy::Empty() {
  // Held rows were never written: the table holds nothing without them, nor one not made yet.
  if (FHeld) {
    FHeld.reset();
    FHeldPos = -1;
    return;
  }
  if (FPendingTable) return;
  TnxSqlAbstractCursor* c = Cursor();
  TnxErrorCode r = c ? c->sbcDeleteRecords() : DBIERR_NOTSUPPORTED;
  if (r != 0) throw EnxSqlTableProxyException(r, nxOriginalMessageMarker());
}

void TnxSqlTableProxy::BeginBatchPostMode() {
  // Records posted in a batch reach the cursor only when it is sent: held rows go in first.
  if (FHeld) WriteHeldRecords();
  bool hasBlob = false;
  for (const auto& f : FFields)
    if (f->IsBlob()) hasBlob = true;
  if (!hasBlob) {
    // BLOBs are written through the cursor while the record is posted; their records go one by one.
    BatchPostStream = std::make_unique<TnxMemoryStream>(FRecordLen * BatchRecords + 2056);
    std::uint8_t header[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    BatchPostStream->Write(header, 8);
    BatchPostCount = 0;
  }
  BatchPostMode = true;
}

void TnxSqlTableProxy::EndBatchPostMode(bool aCancel) {
  if (BatchPostStream) {
    std::unique_ptr<TnxMemoryStream> stream;
    try {
      if (!aCancel && BatchPostCount > 0) SendBatch();
    } catch (...) {
      BatchPostStream.reset();
      BatchPostMode = false;
      BatchPostCount = 0;
      throw;
    }
    BatchPostStream.reset();
  }
  BatchPostCount = 0;
  BatchPostMode = false;
}

// ---- Indices --------------------------------------------------------------------------------------

TnxMainIndicesDescriptor* TnxSqlTableProxy::Indices() {
  TnxSqlAbstractCursor* c = CursorAsIs();
  return c ? c->TableDescriptor()->IndicesDescriptor() : nullptr;
}

TnxIndexDescriptor* TnxSqlTableProxy::IndexDescriptorByName(const std::string& aName) {
  TnxMainIndicesDescriptor* ind = Indices();
  if (!ind) return nullptr;
  for (std::int32_t i = 0; i < ind->IndexCount(); ++i)
    if (nxSqlSameText(ind->IndexDescriptor(i)->Name(), aName)) return ind->IndexDescriptor(i);
  return nullptr;
}

bool TnxSqlTableProxy::IndexFindsOneRecord(const std::string& aIndexName, std::size_t aFields) {
  TnxIndexDescriptor* idx = aIndexName.empty() ? nullptr : IndexDescriptorByName(aIndexName);
  if (!idx || idx->Dups() == idAll || idx->HasKeyFilter()) return false;
  auto* key = dynamic_cast<TnxCompKeyDescriptor*>(idx->KeyDescriptor());
  return key && static_cast<std::size_t>(key->KeyFieldCount()) == aFields;
}

TnxCompKeyDescriptor* TnxSqlTableProxy::CurrentCompKey() {
  TnxMainIndicesDescriptor* ind = Indices();
  if (!ind) return nullptr;
  std::int32_t id = GetCurrentIndexIndex();
  if (id < 0 || id >= ind->IndexCount()) return nullptr;
  return dynamic_cast<TnxCompKeyDescriptor*>(ind->IndexDescriptor(id)->KeyDescriptor());
}

std::int32_t TnxSqlTableProxy::GetIndexCount() {
  TnxMainIndicesDescriptor* ind = Indices();
  return ind ? ind->IndexCount() : 0;
}

std::string TnxSqlTableProxy::IndexName(std::int32_t Index) {
  TnxMainIndicesDescriptor* ind = Indices();
  if (ind && Index >= 0 && Index < ind->IndexCount()) return ind->IndexDescriptor(Index)->Name();
  return nxSqlUnknownIndexName;
}

std::int32_t TnxSqlTableProxy::GetIndexIndex(const std::string& aIndexName) {
  TnxMainIndicesDescriptor* ind = Indices();
  if (!ind) return -1;
  for (std::int32_t i = 0; i < ind->IndexCount(); ++i)
    if (nxSqlSameText(ind->IndexDescriptor(i)->Name(), aIndexName)) return i;
  return -1;
}

std::int32_t TnxSqlTableProxy::GetCurrentIndexIndex() {
  TnxSqlAbstractCursor* c = Cursor();
  std::int32_t id = -1;
  TnxErrorCode r = c ? c->sbcGetIndexID(id) : DBIERR_NOTSUPPORTED;
  if (r != 0) throw EnxSqlTableProxyException(r, nxOriginalMessageMarker());
  return id;
}

std::int32_t TnxSqlTableProxy::GetSegments() {
  TnxCompKeyDescriptor* key = CurrentCompKey();
  return key ? key->KeyFieldCount() : 0;
}

void TnxSqlTableProxy::GetIndexProperties(const std::string& aIndexName, TnxIndexDups& aDups,
                                          std::string& aConstraintName,
                                          std::vector<TnxSqlIndexSegmentInfo>& SegmentInfo,
                                          std::int32_t& aIndexFieldCount, bool& aFiltered) {
  SegmentInfo.clear();
  aIndexFieldCount = 0;
  aFiltered = false;
  aDups = idNone;
  aConstraintName.clear();
  TnxIndexDescriptor* idx = IndexDescriptorByName(aIndexName);
  if (!idx) return;
  aConstraintName = idx->ConstraintName();
  aDups = idx->Dups();
  aFiltered = idx->HasKeyFilter();
  auto* key = dynamic_cast<TnxCompKeyDescriptor*>(idx->KeyDescriptor());
  if (!key) return;
  aIndexFieldCount = key->KeyFieldCount();
  for (std::int32_t k = 0; k < key->KeyFieldCount(); ++k) {
    TnxKeyFieldDescriptor* kf = key->ckdGetKeyField(k);
    TnxSqlIndexSegmentInfo si;
    si.FieldNo = kf->FieldNumber();
    si.Ascending = kf->Ascend();
    si.NullBehaviour = kf->NullBehaviour();
    si.siLocale = kf->UsedLocaleDescriptor();
    if (auto* tk = dynamic_cast<TnxTextKeyFieldDescriptor*>(kf)) {
      si.IsTextKey = true;
      si.IgnoreCase = tk->IgnoreCase();
    }
    SegmentInfo.push_back(si);
  }
}

bool TnxSqlTableProxy::IndexExists(const std::string& IndexName) {
  return IndexDescriptorByName(IndexName) != nullptr || ExternalByName(IndexName) != nullptr;
}

namespace {
// A key field that is a localized, case-sensitive text key cannot serve ranges of intervals.
bool IsLocalizedCaseSensitiveText(TnxKeyFieldDescriptor* kf) {
  auto* tk = dynamic_cast<TnxTextKeyFieldDescriptor*>(kf);
  if (!tk || tk->IgnoreCase()) return false;
  TnxLocaleDescriptor* l = kf->UsedLocaleDescriptor();
  return l && l->Locale() != 0;
}
bool SameLocale(TnxLocaleDescriptor* a, TnxLocaleDescriptor* b) {
  if (!a || !b) return !a && !b;
  return a->Locale() == b->Locale() && a->Flags() == b->Flags();
}
// A key field that compares its text by a collation of its own, not the column's: its order, ranges
// and equal keys are not the ones a query over the column asks for (a finer key would miss rows the
// column counts equal), so searches and orders over the column do not take it.
bool KeyCollationDiffers(TnxKeyFieldDescriptor* kf, TnxSqlFieldProxy* Field) {
  return dynamic_cast<TnxTextKeyFieldDescriptor*>(kf) && !SameLocale(kf->UsedLocaleDescriptor(), Field->GetLocaleDesc());
}
}  // namespace

std::int32_t TnxSqlTableProxy::IndexesOnField(TnxSqlFieldProxy* Field, bool MustBeCaseInsensitive, bool MustHaveNulls,
                                              bool MustSupportRangeIntervals, std::vector<std::string>& IndexRefs,
                                              bool AnyCollation) {
  IndexRefs.clear();
  TnxMainIndicesDescriptor* ind = Indices();
  for (std::int32_t i = 0; ind && i < ind->IndexCount(); ++i) {
    TnxIndexDescriptor* idx = ind->IndexDescriptor(i);
    auto* key = dynamic_cast<TnxCompKeyDescriptor*>(idx->KeyDescriptor());
    if (!key || idx->HasKeyFilter() || key->KeyFieldCount() == 0) continue;
    TnxKeyFieldDescriptor* kf = key->ckdGetKeyField(0);
    if (kf->FieldNumber() != Field->Index()) continue;
    if (!MustHaveNulls && kf->NullBehaviour() == nbFilterNull) break;
    auto* tk = dynamic_cast<TnxTextKeyFieldDescriptor*>(kf);
    if (MustBeCaseInsensitive && (!tk || !tk->IgnoreCase())) continue;
    if (MustHaveNulls ? kf->NullBehaviour() == nbFilterNull : kf->NullBehaviour() == nbFilterNonNull) continue;
    if (!AnyCollation && KeyCollationDiffers(kf, Field)) continue;
    if (MustSupportRangeIntervals && IsLocalizedCaseSensitiveText(kf)) continue;
    IndexRefs.push_back(idx->Name());
  }
  return static_cast<std::int32_t>(IndexRefs.size());
}

std::string TnxSqlTableProxy::IndexOnFields(const std::vector<TnxSqlFieldProxy*>& FieldList, bool MustBeCaseInsensitive,
                                            bool MustHaveNulls, bool MustSupportRangeIntervals,
                                            std::vector<std::string>& IndexRefs, bool MustBeCaseSensitive) {
  IndexRefs.clear();
  TnxMainIndicesDescriptor* ind = Indices();
  for (std::int32_t i = 0; ind && i < ind->IndexCount(); ++i) {
    TnxIndexDescriptor* idx = ind->IndexDescriptor(i);
    auto* key = dynamic_cast<TnxCompKeyDescriptor*>(idx->KeyDescriptor());
    if (!key || idx->HasKeyFilter() || key->KeyFieldCount() < static_cast<std::int32_t>(FieldList.size())) continue;
    if (FieldList.empty()) continue;
    if (MustSupportRangeIntervals && IsLocalizedCaseSensitiveText(key->ckdGetKeyField(0))) continue;
    bool fits = true;
    for (std::size_t k = 0; k < FieldList.size() && fits; ++k) {
      TnxKeyFieldDescriptor* kf = key->ckdGetKeyField(static_cast<std::int32_t>(k));
      auto* tk = dynamic_cast<TnxTextKeyFieldDescriptor*>(kf);
      fits = kf->FieldNumber() == FieldList[k]->Index() && !KeyCollationDiffers(kf, FieldList[k]) &&
             (!MustBeCaseInsensitive || (tk && tk->IgnoreCase())) &&
             (!MustBeCaseSensitive || !tk || !tk->IgnoreCase()) &&
             (MustHaveNulls ? kf->NullBehaviour() != nbFilterNull : kf->NullBehaviour() != nbFilterNonNull);
    }
    if (fits) return idx->Name();
  }
  return std::string();
}

std::string TnxSqlTableProxy::IndexOnLeadingFields(const std::vector<TnxSqlFieldProxy*>& aFields,
                                                   std::vector<TnxSqlFieldProxy*>& aLeading) {
  aLeading.clear();
  std::string best;
  TnxMainIndicesDescriptor* ind = Indices();
  for (std::int32_t i = 0; ind && i < ind->IndexCount(); ++i) {
    TnxIndexDescriptor* idx = ind->IndexDescriptor(i);
    auto* key = dynamic_cast<TnxCompKeyDescriptor*>(idx->KeyDescriptor());
    if (!key || idx->HasKeyFilter()) continue;
    std::vector<TnxSqlFieldProxy*> leading;
    for (std::int32_t k = 0; k < key->KeyFieldCount(); ++k) {
      TnxKeyFieldDescriptor* kf = key->ckdGetKeyField(k);
      TnxSqlFieldProxy* found = nullptr;
      for (TnxSqlFieldProxy* f : aFields)
        if (f && kf->FieldNumber() == f->Index()) found = f;
      if (!found || KeyCollationDiffers(kf, found) || kf->NullBehaviour() == nbFilterNonNull) break;
      leading.push_back(found);
    }
    if (leading.size() > aLeading.size()) {
      aLeading = std::move(leading);
      best = idx->Name();
    }
  }
  // External indices serve where the table's own do not go as deep (their keys compare as the
  // keys an index made by SQL does: plain, nulls first).
  for (const auto& x : FExternalIndices) {
    std::vector<TnxSqlFieldProxy*> leading;
    for (std::int32_t number : x->Fields) {
      TnxSqlFieldProxy* found = nullptr;
      for (TnxSqlFieldProxy* f : aFields)
        if (f && f->Index() == number) found = f;
      if (!found) break;
      leading.push_back(found);
    }
    if (leading.size() > aLeading.size()) {
      aLeading = std::move(leading);
      best = x->Name;
    }
  }
  return best;
}

void TnxSqlTableProxy::TransplantCursorFrom(TnxSqlTableProxy* SourceTable) {
  // External indices name records of the storage that goes.
  RemoveExternalIndices();
  SourceTable->RemoveExternalIndices();
  std::string sourceIndex = SourceTable->CurIndex;
  // The rows this table held go with its storage; the source's rows come with theirs.
  FHeld.reset();
  FHeldPos = -1;
  // A table on demand that was never made has no cursor to give: it is not made for that. Its
  // dictionary stays until the fields are rebound to the source's.
  std::unique_ptr<TnxServerDataDict> pending = std::move(FPendingTable);
  TnxSqlAbstractCursor* mine = MadeCursor();
  TnxSqlAbstractCursor* theirs = SourceTable->Cursor();
  if (mine) mine->sbcSetOnRequestClose(nullptr);
  if (theirs) theirs->sbcSetOnRequestClose(nullptr);
  stpCursor = theirs;
  stpCursorMonitor = theirs ? theirs->GetLifetimeMontior() : nullptr;
  SourceTable->stpCursor = mine;
  SourceTable->stpCursorMonitor = mine ? mine->GetLifetimeMontior() : nullptr;
  SourceTable->FOwner = nullptr;
  delete SourceTable;
  FFieldsDescriptor = stpCursor ? stpCursor->FieldsDescriptor() : nullptr;
  for (auto& f : FFields) f->Rebind();
  CurIndex = "MustMatchNoIndex";
  SetIndex(sourceIndex == nxSqlUnknownIndexName ? std::string() : sourceIndex);
}

bool TnxSqlTableProxy::HasUniqueKeyOn(const std::vector<TnxSqlFieldProxy*>& FieldList, bool AcceptNulls) {
  TnxMainIndicesDescriptor* ind = Indices();
  if (!ind) return false;
  for (std::int32_t i = 0; i < ind->IndexCount(); ++i) {
    TnxIndexDescriptor* idx = ind->IndexDescriptor(i);
    auto* key = dynamic_cast<TnxCompKeyDescriptor*>(idx->KeyDescriptor());
    if (!key || idx->HasKeyFilter() || key->KeyFieldCount() == 0) continue;
    if (!(idx->Dups() == idNone || (AcceptNulls && idx->Dups() == idNull))) continue;
    bool all = true;
    for (std::int32_t k = 0; k < key->KeyFieldCount() && all; ++k) {
      std::int32_t fno = key->ckdGetKeyField(k)->FieldNumber();
      all = std::any_of(FieldList.begin(), FieldList.end(), [&](TnxSqlFieldProxy* f) { return f->Index() == fno; });
    }
    if (all) return true;
  }
  return false;
}

bool TnxSqlTableProxy::HasKeyOn(const std::vector<TnxSqlFieldProxy*>& FieldList, std::int32_t StopAt) {
  TnxMainIndicesDescriptor* ind = Indices();
  if (!ind) return false;
  for (std::int32_t i = 0; i < ind->IndexCount(); ++i) {
    TnxIndexDescriptor* idx = ind->IndexDescriptor(i);
    auto* key = dynamic_cast<TnxCompKeyDescriptor*>(idx->KeyDescriptor());
    if (!key || idx->HasKeyFilter() || key->KeyFieldCount() < static_cast<std::int32_t>(FieldList.size())) continue;
    bool fits = true;
    for (std::int32_t k = 0; k < StopAt && k < static_cast<std::int32_t>(FieldList.size()) && fits; ++k)
      fits = key->ckdGetKeyField(k)->FieldNumber() == FieldList[static_cast<std::size_t>(k)]->Index();
    if (fits) return true;
  }
  return false;
}

bool TnxSqlTableProxy::AnyKeyRefersTo(const std::string& ColumnName, std::string& RefKey) {
  TnxSqlFieldProxy* f = FieldByName(ColumnName);
  if (!f) throw EnxInternalSQLException("Unknown column:" + ColumnName);
  TnxMainIndicesDescriptor* ind = Indices();
  if (!ind) return false;
  for (std::int32_t i = 0; i < ind->IndexCount(); ++i) {
    TnxIndexDescriptor* idx = ind->IndexDescriptor(i);
    auto* key = dynamic_cast<TnxCompKeyDescriptor*>(idx->KeyDescriptor());
    if (key && key->KeyFieldCount() > 0 && key->ckdGetKeyField(0)->FieldNumber() == f->Index()) {
      RefKey = "Index: " + idx->Name() + " - Constraint: " + idx->ConstraintName();
      return true;
    }
  }
  return false;
}

std::string TnxSqlTableProxy::UniqueKeyName(const std::string& aPrefix) {
  for (std::int32_t n = 0;; ++n) {
    std::string name = aPrefix + std::to_string(n);
    if (!IndexExists(name)) return name;
  }
}

std::string TnxSqlTableProxy::IndexNameByProperty(const std::string& PropertyString, bool AcceptFailure) {
  TnxMainIndicesDescriptor* ind = Indices();
  for (std::int32_t i = 0; ind && i < ind->IndexCount(); ++i)
    if (nxSqlSameText(ind->IndexDescriptor(i)->ConstraintName(), PropertyString))
      return ind->IndexDescriptor(i)->Name();
  if (AcceptFailure) return std::string();
  throw EnxSqlProxyException(Format("No such constraint found:\"%s\"", PropertyString));
}

std::string TnxSqlTableProxy::DefaultIndex() {
  TnxMainIndicesDescriptor* ind = Indices();
  if (!ind || ind->DefaultIndex() < 0 || ind->DefaultIndex() >= ind->IndexCount()) return std::string();
  return ind->IndexDescriptor(ind->DefaultIndex())->Name();
}

bool TnxSqlTableProxy::HasDefaultIndex() {
  std::string d = DefaultIndex();
  return !d.empty() && !nxSqlSameText(d, "Sequential Access Index");
}

void TnxSqlTableProxy::SetIndex(const std::string& aIndexName) {
  if (aIndexName == CurIndex) return;
  if (TExternalIndex* x = ExternalByName(aIndexName)) {
    if (!FCurExternal) FIndexBeforeExternal = CurIndex;
    FCurExternal = x;
    CurIndex = aIndexName;
    NoRecord = true;
    return;
  }
  LeaveExternal();
  if (aIndexName == CurIndex) return;
  TnxSqlAbstractCursor* c = Cursor();
  TnxErrorCode r = c ? c->sbcSwitchToIndex(aIndexName, -1, false) : DBIERR_NOTSUPPORTED;
  if (r != 0)
    throw EnxSqlDatabaseProxyException(r, "Unable to set active index to \"" + aIndexName + "\" on table \"" + FName +
                                              "\". Reason: " + nxOriginalMessageMarker());
  CurIndex = aIndexName;
}

namespace {

// Stores an integer value into the buffer of an integer field when it lies in the field's range;
// false (nothing stored) for any other value or field.
bool StoreRangeInt(TnxSqlFieldProxy* aField, const TVariant& aValue) {
  if (!aValue.IsOrdinal() || aValue.VarType() == varBoolean || aValue.VarType() == varUInt64) return false;
  const std::int64_t x = aValue.AsInt64();
  std::uint8_t* b = aField->GetFieldBuffer();
  const std::int32_t len = aField->FieldBufferLength();
  auto store = [&](auto aSample, std::int64_t aLow, std::int64_t aHigh) {
    if (x < aLow || x > aHigh || len < static_cast<std::int32_t>(sizeof aSample)) return false;
    const auto v = static_cast<decltype(aSample)>(x);
    std::memcpy(b, &v, sizeof v);
    return true;
  };
  switch (aField->GetType()) {
    case nxtByte: return store(std::uint8_t(), 0, 255);
    case nxtInt8: return store(std::int8_t(), -128, 127);
    case nxtWord16: return store(std::uint16_t(), 0, 65535);
    case nxtInt16: return store(std::int16_t(), -32768, 32767);
    case nxtInt32: return store(std::int32_t(), INT32_MIN, INT32_MAX);
    case nxtInt64: return store(std::int64_t(), INT64_MIN, INT64_MAX);
    default: return false;
  }
}

}  // namespace

void TnxSqlTableProxy::SetRange(const std::vector<TVariant>& StartValues, const std::vector<TVariant>& EndValues,
                                std::int32_t LowCount, std::int32_t HighCount, bool IncludeLowLimit,
                                bool IncludeHighLimit, std::int32_t PartialLength) {
  if (FCurExternal) {
    FCurExternal->Table->SetRange(StartValues, EndValues, LowCount, HighCount, IncludeLowLimit, IncludeHighLimit,
                                  PartialLength);
    return;
  }
  TnxCompKeyDescriptor* key = CurrentCompKey();
  std::int32_t segments = key ? key->KeyFieldCount() : 0;
  std::int32_t low = std::min(segments, LowCount), high = std::min(segments, HighCount);
  std::uint8_t* saved = FRecordBuffer;
  FRecordBuffer = FRecordBufferOrg;
  FInSetRange = true;
  // Fills one bound into a key buffer; answers the number of key fields it holds (0: open).
  auto fill = [&](const std::vector<TVariant>& aValues, std::int32_t aCount, std::vector<std::uint8_t>& aBuffer) {
    std::int32_t n = aCount + (PartialLength > 0 ? 1 : 0);
    n = std::min<std::int32_t>(n, static_cast<std::int32_t>(aValues.size()));
    n = std::min(n, segments);
    if (n <= 0) return 0;
    FFieldsDescriptor->InitRecord(FRecordBuffer);
    for (std::int32_t i = n - 1; i >= 0; --i) {
      const TVariant& v = aValues[static_cast<std::size_t>(i)];
      TnxSqlFieldProxy* f = FieldNC(key->ckdGetKeyField(i)->FieldNumber());
      // A join looks up every outer row's key: an integer into an integer column is stored as it
      // stands, without the general conversion (one out of the column's range takes it, and fails).
      if (StoreRangeInt(f, v)) {
        FFieldsDescriptor->SetRecordFieldNull(f->Index(), FRecordBuffer, false);
        continue;
      }
      f->SetValue(v, true, false);
    }
    const TVariant& last = aValues[static_cast<std::size_t>(n - 1)];
    if (last.IsEmpty() || (last.IsNull() && n > 1)) --n;
    if (n > 0) {
      if (aBuffer.size() < static_cast<std::size_t>(FRecordLen) + 4) aBuffer.assign(static_cast<std::size_t>(FRecordLen) + 4, 0);
      std::memcpy(aBuffer.data(), FRecordBuffer, static_cast<std::size_t>(FRecordLen));
    }
    return n;
  };
  std::int32_t n1 = 0, n2 = 0;
  bool same = false;
  try {
    n1 = fill(StartValues, low, KeyBuffer1);
    // An equality's bounds are one list: its record is filled once and both bounds point to it.
    same = &StartValues == &EndValues && low == high;
    n2 = same ? n1 : fill(EndValues, high, KeyBuffer2);
  } catch (...) {
    FInSetRange = false;
    FRecordBuffer = saved;
    throw;
  }
  FInSetRange = false;
  FRecordBuffer = saved;
  TnxSqlAbstractCursor* c = Cursor();
  TnxErrorCode r = c ? c->sbcRangeSet(n1 > 0 ? low : 0, PartialLength, false, n1 > 0 ? KeyBuffer1.data() : nullptr,
                                      IncludeLowLimit, n2 > 0 ? high : 0, PartialLength, false,
                                      n2 > 0 ? (same ? KeyBuffer1.data() : KeyBuffer2.data()) : nullptr,
                                      IncludeHighLimit)
                     : DBIERR_NOTSUPPORTED;
  if (r != 0) throw EnxSqlTableProxyException(r, nxOriginalMessageMarker());
}

bool TnxSqlTableProxy::LayOutIntKey(std::int32_t aCount) {
  if (FCurExternal || aCount <= 0 || !FFieldsDescriptor) return false;
  TnxCompKeyDescriptor* key = CurrentCompKey();
  if (!key || aCount > key->KeyFieldCount()) return false;
  // Laid out again for another index, key or width (the descriptor's address tells a key rebuilt).
  if (FIntKeyOf != key || FIntKeyIndex != CurIndex || FIntKeyFields.size() != static_cast<std::size_t>(aCount) ||
      FIntKeyRecord.size() != static_cast<std::size_t>(FRecordLen) + 4) {
    FIntKeyFields.clear();
    FIntKeyOf = nullptr;
    for (std::int32_t i = 0; i < aCount; ++i) {
      TnxSqlFieldProxy* f = FieldNC(key->ckdGetKeyField(i)->FieldNumber());
      const TnxFieldType t = f->GetType();
      std::int32_t size = 0;
      switch (t) {
        case nxtByte: case nxtInt8: size = 1; break;
        case nxtWord16: case nxtInt16: size = 2; break;
        case nxtWord32: case nxtInt32: size = 4; break;
        case nxtInt64: size = 8; break;
        default: return false;
      }
      if (f->FieldBufferLength() < size || f->FieldBufferOffset() < 0 || f->FieldBufferOffset() + size > FRecordLen)
        return false;
      FIntKeyFields.push_back({t, f->FieldBufferOffset(), FFieldsDescriptor->NullFlagByte(f->Index()),
                               TnxFieldsDescriptor::NullFlagMask(f->Index())});
    }
    FIntKeyRecord.assign(static_cast<std::size_t>(FRecordLen) + 4, 0);
    FFieldsDescriptor->InitRecord(FIntKeyRecord.data());
    FIntKeyIndex = CurIndex;
    FIntKeyOf = key;
  }
  return true;
}

void TnxSqlTableProxy::PutIntKey(std::uint8_t* aRecord, const std::int64_t* aValues, std::int32_t aCount) const {
  for (std::int32_t i = 0; i < aCount; ++i) {
    const TIntKeyField& k = FIntKeyFields[static_cast<std::size_t>(i)];
    const std::int64_t x = aValues[i];
    auto put = [&](auto aSample) {
      const auto v = static_cast<decltype(aSample)>(x);
      std::memcpy(aRecord + k.Offset, &v, sizeof v);
    };
    switch (k.Type) {
      case nxtByte: put(std::uint8_t()); break;
      case nxtInt8: put(std::int8_t()); break;
      case nxtWord16: put(std::uint16_t()); break;
      case nxtInt16: put(std::int16_t()); break;
      case nxtWord32: put(std::uint32_t()); break;
      case nxtInt32: put(std::int32_t()); break;
      default: put(std::int64_t()); break;
    }
    aRecord[k.NullByte] = static_cast<std::uint8_t>(aRecord[k.NullByte] & ~k.NullMask);
  }
}

bool TnxSqlTableProxy::SetRangeInts(const std::int64_t* aValues, std::int32_t aCount) {
  if (!LayOutIntKey(aCount)) return false;
  std::uint8_t* rec = FIntKeyRecord.data();
  PutIntKey(rec, aValues, aCount);
  TnxSqlAbstractCursor* c = Cursor();
  TnxErrorCode r = c ? c->sbcRangeSet(aCount, 0, false, rec, true, aCount, 0, false, rec, true) : DBIERR_NOTSUPPORTED;
  if (r != 0) throw EnxSqlTableProxyException(r, nxOriginalMessageMarker());
  return true;
}

void TnxSqlTableProxy::SetRange1(const TVariant& Value) {
  FRangeValues.resize(1);
  FRangeValues[0] = Value;
  SetRange(FRangeValues, FRangeValues, 1, 1, true, true, 0);
}

void TnxSqlTableProxy::ClearRange() {
  if (FCurExternal) {
    FCurExternal->Table->ClearRange();
    return;
  }
  if (TnxSqlAbstractCursor* c = Cursor()) c->sbcRangeReset();
}

// ---- External indices ---------------------------------------------------------------------------

TnxSqlTableProxy::TExternalIndex* TnxSqlTableProxy::ExternalByName(const std::string& aName) const {
  for (const auto& x : FExternalIndices)
    if (nxSqlSameText(x->Name, aName)) return x.get();
  return nullptr;
}

bool TnxSqlTableProxy::ReadExternal(bool aFound, bool aBackward) {
  TnxSqlTableProxy* t = FCurExternal->Table.get();
  for (; aFound; aFound = aBackward ? t->Prior() : t->Next()) {
    FExternalID = t->FieldNC(t->FieldCount() - 1)->GetValue().AsInt64();
    // A record deleted since the index was built (by this session's writes or another's) is no
    // row of the table any more: it is passed over as a scan would not meet it. One changed since
    // is read as it is now, and the query's condition decides it.
    TnxErrorCode r = 0;
    try {
      TnxSqlAbstractCursor* c = Cursor();
      r = c ? c->sacGetRecordByID(FExternalID, FRecordBuffer) : DBIERR_NOTSUPPORTED;
    } catch (const EnxBaseException& e) {
      if (e.ErrorCode() != DBIERR_RECDELETED) throw;
      r = DBIERR_RECDELETED;
    }
    if (r == DBIERR_RECDELETED) continue;
    NoRecord = r != 0;
    if (r != 0) throw EnxSqlDatabaseProxyException(r, nxOriginalMessageMarker());
    return true;
  }
  NoRecord = true;
  return false;
}

void TnxSqlTableProxy::LeaveExternal() {
  if (!FCurExternal) return;
  FCurExternal = nullptr;
  // The cursor stayed on the index it had: SetIndex switches it only when asked for another.
  CurIndex = FIndexBeforeExternal;
  NoRecord = true;
}

std::vector<TnxSqlFieldProxy*> TnxSqlTableProxy::NewIndexFields(const std::string& aName,
                                                                 const std::vector<std::string>& aColumns) {
  if (IndexExists(aName))
    throw EnxInternalSQLException(Format("An index named %s already exists on this table", aName));
  std::vector<TnxSqlFieldProxy*> fields;
  for (const std::string& n : aColumns) {
    TnxSqlFieldProxy* f = FieldByName(n);
    if (!f) throw EnxInternalSQLException(Format("Error in AddIndex list. Unknown column:%s", n));
    if (f->IsBlob()) throw EnxSqlTableProxyException(
        Format("Columns of large object type are not allowed in contexts where ordering is required: %s.", n));
    fields.push_back(f);
  }
  // An index of the table that already serves, or a key too wide to pay for itself.
  if (fields.empty() || fields.size() >= 4) return {};
  if (HasKeyOn(fields, 2) || HasUniqueKeyOn({fields[0]}, true)) return {};
  return fields;
}

bool TnxSqlTableProxy::AddIndex(const std::string& aName, const std::vector<std::string>& aColumns) {
  if (FDataBase->TransactionActive())
    throw EnxSqlTableProxyException(DBIERR_NOTSUPPORTED, "An index is not added to a table inside a transaction");
  const std::vector<TnxSqlFieldProxy*> fields = NewIndexFields(aName, aColumns);
  if (fields.empty()) return false;
  std::unique_ptr<TnxIndexDescriptor> desc =
      TnxIndexDescriptor::CreateStandalone(GetIndexCount(), aName, 0, &TnxCompKeyDescriptor::ItemClass());
  desc->SetDups(idAll);
  auto* key = static_cast<TnxCompKeyDescriptor*>(desc->KeyDescriptor());
  for (TnxSqlFieldProxy* f : fields) {
    const TnxFieldType t = f->GetRealType();
    const bool text =
        t == nxtChar || t == nxtWideChar || t == nxtShortString || t == nxtNullString || t == nxtWideString;
    TnxKeyFieldDescriptor* kf = key->Add(f->Index(), text ? &TnxTextKeyFieldDescriptor::ItemClass() : nullptr);
    kf->SetAscend(true);
    kf->SetNullBehaviour(nbTop);
  }
  // The cursor stays on the index it reads by; the new one is chosen by name like any other.
  LeaveExternal();
  TnxSqlAbstractCursor* c = Cursor();
  const TnxErrorCode r = c ? c->sacAddIndex(desc.get()) : DBIERR_NOTSUPPORTED;
  if (r != 0) throw EnxSqlTableProxyException(r, nxOriginalMessageMarker());
  return true;
}

bool TnxSqlTableProxy::AddExternalIndex(const std::string& aName, const std::vector<std::string>& aColumns) {
  const std::vector<TnxSqlFieldProxy*> fields = NewIndexFields(aName, aColumns);
  if (fields.empty()) return false;
  TnxSqlFieldDefList defs;
  std::vector<std::int32_t> key;
  for (TnxSqlFieldProxy* f : fields) {
    key.push_back(defs.Count());
    defs.AddField(f->Name(), "", f->GetType(), f->GetSize(), f->GetDecimals(), 1, 1, false, dtNull, TVariant(), false,
                  f->Descriptor() ? f->Descriptor()->LocaleDescriptor() : nullptr, nullptr);
  }
  defs.AddField("$$REC#", "", nxtInt64, 8, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  auto x = std::make_unique<TExternalIndex>();
  x->Name = aName;
  for (TnxSqlFieldProxy* f : fields) x->Fields.push_back(f->Index());
  x->Table.reset(FDataBase->CreateTemporaryTableWithIndex(nullptr, defs, aName, key));
  TnxSqlTableProxy* target = x->Table.get();
  // The rows are read from the table itself, not through an external index selected before.
  LeaveExternal();
  TnxSqlRecordCopier copier(false, false);
  for (std::size_t i = 0; i < fields.size(); ++i) copier.Add(fields[i], target->FieldNC(static_cast<std::int32_t>(i)));
  TnxSqlFieldProxy* rec = target->FieldNC(static_cast<std::int32_t>(fields.size()));
  target->BeginBatchPostMode();
  FDataBase->StartTransaction(std::vector<TnxSqlTableProxy*>{}, false, true, false, true);
  try {
    for (bool ok = First(); ok; ok = Next()) {
      target->Insert();
      copier.Execute();
      rec->SetValue(TVariant(GetCurrentRecordID()), false, false);
      target->Post(false);
    }
    target->EndBatchPostMode(false);
    FDataBase->Commit();
  } catch (...) {
    target->EndBatchPostMode(true);
    FDataBase->AbortTransaction();
    throw;
  }
  target->SetIndex(aName);
  FExternalIndices.push_back(std::move(x));
  return true;
}

void TnxSqlTableProxy::RemoveExternalIndex(const std::string& aName) {
  for (auto it = FExternalIndices.begin(); it != FExternalIndices.end(); ++it)
    if (nxSqlSameText((*it)->Name, aName)) {
      if (FCurExternal == it->get()) LeaveExternal();
      FExternalIndices.erase(it);
      return;
    }
}

void TnxSqlTableProxy::RemoveExternalIndices() {
  LeaveExternal();
  FExternalIndices.clear();
}

// ---- Notifications and other ------------------------------------------------------------------------

void TnxSqlTableProxy::SetCloseNotification(const Ref<InxRequestCloseHandler>& aRequestCloseHandler) {
  if (TnxSqlAbstractCursor* c = CursorAsIs())
    c->sbcSetOnRequestClose(FDataBase && FDataBase->DestroyPrepared() ? nullptr : aRequestCloseHandler);
}

void TnxSqlTableProxy::AddDestroyNotifification(const TnxSqlNotifyEvent& OnRequestDestroy, const void* aKey) {
  fDestroyNotification.emplace_back(aKey, OnRequestDestroy);
}

void TnxSqlTableProxy::RemoveDestroyNotifification(const void* aKey) {
  std::erase_if(fDestroyNotification, [&](const auto& n) { return n.first == aKey; });
}

bool TnxSqlTableProxy::IsWrapper() {
  TnxSqlAbstractCursor* c = CursorAsIs();
  return c && c->sacIsWrapper();
}

bool TnxSqlTableProxy::IsForceNested() {
  TnxSqlAbstractCursor* c = CursorAsIs();
  return c && c->UseNestedTransaction();
}

bool TnxSqlTableProxy::UseNonStrictAssignment() {
  if (fUseNonstrict.empty()) {
    fUseNonstrict = FDataBase ? FDataBase->EffectiveOption("NONSTRICTASSIGNMENT") : std::string();
    if (fUseNonstrict.empty()) fUseNonstrict = "0";
  }
  return fUseNonstrict == "1";
}

}  // namespace korvi

namespace korvi {

// ---- Derived tables ---------------------------------------------------------------------------------

std::unique_ptr<TnxSqlFieldDefList> TnxSqlTableProxy::ExtractFieldDef() {
  auto defs = std::make_unique<TnxSqlFieldDefList>();
  for (const auto& f : FFields)
    defs->AddField(f->Name(), f->Description(), f->GetType(), f->GetSize(), f->GetDecimals(), 1, 1, false, dtNull,
                   TVariant(), f->IsHidden(), f->Descriptor() ? f->Descriptor()->LocaleDescriptor() : nullptr,
                   nullptr);
  return defs;
}

void TnxSqlTableProxy::CopyRows(TnxSqlTableProxy* aTarget, TnxSqlRecordCopier& aCopier, bool aFirst,
                                std::int64_t aCount, const std::function<bool()>& aKeep) {
  // The copy runs in a transaction of its own (nested when one is active).
  FDataBase->StartTransaction(std::vector<TnxSqlTableProxy*>{}, false, true, false, true);
  try {
    std::int64_t copied = 0;
    bool ok = aFirst ? First() : !NoRecord;
    while (ok && (aCount < 0 || copied < aCount)) {
      if (!aKeep || aKeep()) {
        aTarget->Insert();
        aCopier.Execute();
        aTarget->Post(false);
        ++copied;
      }
      ok = Next();
    }
    aTarget->EndBatchPostMode(false);
    FDataBase->Commit();
  } catch (...) {
    aTarget->EndBatchPostMode(true);
    FDataBase->AbortTransaction();
    throw;
  }
}

TnxSqlTableProxy* TnxSqlTableProxy::CopyLimited(TnxObject* aOwner, std::int64_t RecordCount, std::int64_t LimitBegin,
                                                bool aCopyBlobs, bool aIsView) {
  std::unique_ptr<TnxSqlFieldDefList> defs = ExtractFieldDef();
  std::unique_ptr<TnxSqlTableProxy> target(FDataBase->CreateTemporaryTableWithoutIndex(aOwner, *defs));
  if (RecordCount <= 0) return target.release();
  bool start;
  if (LimitBegin > 0) {
    start = true;
    for (std::int64_t i = 0; i < LimitBegin && start; ++i) start = Next();
  } else {
    start = First();
  }
  if (!start) return target.release();
  TnxSqlRecordCopier copier(aCopyBlobs, aIsView);
  for (std::int32_t i = 0; i < FieldCount(); ++i) copier.Add(FieldNC(i), target->FieldNC(i));
  if (!copier.ContainsBLOBFields()) target->BeginBatchPostMode();
  CopyRows(target.get(), copier, false, RecordCount, nullptr);
  return target.release();
}

TnxSqlTableProxy* TnxSqlTableProxy::RenameColumns(const std::vector<std::string>& NewNameList, bool aIsView) {
  std::unique_ptr<TnxSqlFieldDefList> defs = ExtractFieldDef();
  auto renamed = std::make_unique<TnxSqlFieldDefList>();
  for (std::int32_t i = 0; i < defs->Count(); ++i) {
    TnxSqlFieldDefProxyRec* r = defs->GetField(i);
    std::string name = static_cast<std::size_t>(i) < NewNameList.size() ? NewNameList[static_cast<std::size_t>(i)] : r->fdName;
    renamed->AddField(name, r->fdDescription, r->fdType, r->fdUnits, r->fdDecimals, 1, 1, false, dtNull, TVariant(),
                      r->fdInternalField, r->fdLocaleDesc.get(), nullptr);
  }
  std::unique_ptr<TnxSqlTableProxy> target(FDataBase->CreateTemporaryTableWithoutIndex(FOwner, *renamed));
  TnxSqlRecordCopier copier(false, aIsView);
  for (std::int32_t i = 0; i < FieldCount(); ++i) copier.Add(FieldNC(i), target->FieldNC(i));
  CopyRows(target.get(), copier, true, -1, nullptr);
  return target.release();
}

TnxSqlTableProxy* TnxSqlTableProxy::CopyUnique(TnxSqlContext* Context, TnxObject* aOwner, bool CaseSensitive,
                                               bool aCopyBlobs, bool IgnoreComposites, bool aIsView,
                                               bool IsPresorted) {
  if (!IsPresorted)
    // Sorting a table in place adds an index on its server cursor, which the server's table cursor
    // offers; a table that cannot be sorted cannot be made unique by neighbour comparison.
    throw EnxSqlTableProxyException(DBIERR_NOTSUPPORTED, "Sorting a table for DISTINCT is not available here");
  std::unique_ptr<TnxSqlFieldDefList> defs = ExtractFieldDef();
  std::unique_ptr<TnxSqlTableProxy> target(FDataBase->CreateTemporaryTableWithoutIndex(aOwner, *defs));
  TnxSqlRecordCopier copier(aCopyBlobs, aIsView);
  for (std::int32_t i = 0; i < FieldCount(); ++i) copier.Add(FieldNC(i), target->FieldNC(i));
  if (!copier.ContainsBLOBFields()) target->BeginBatchPostMode();
  std::vector<TVariant> previous;
  bool first = true;
  auto keep = [&]() {
    std::vector<TVariant> row;
    row.reserve(FFields.size());
    for (const auto& f : FFields) row.push_back(f->IsBlob() ? TVariant::Null() : f->GetValue(false, nxtBoolean, true));
    bool differs = first;
    for (std::size_t i = 0; !differs && i < row.size(); ++i) {
      const TVariant& a = previous[i];
      const TVariant& b = row[i];
      bool an = a.IsNull() || a.IsEmpty(), bn = b.IsNull() || b.IsEmpty();
      if (an || bn) {
        differs = an != bn;  // two nulls are equal
      } else if (!CaseSensitive && a.IsString() && b.IsString()) {
        differs = !nxSqlSameText(a.AsString(), b.AsString());
      } else {
        differs = VarCompareValue(a, b) != vrEqual;
      }
    }
    first = false;
    previous = std::move(row);
    return differs;
  };
  CopyRows(target.get(), copier, true, -1, keep);
  return target.release();
}

std::unique_ptr<TnxIndexDescriptor> TnxSqlTableProxy::BuildIndexOnAllFields(bool CaseSensitive, bool IgnoreComposites) {
  auto idx = TnxIndexDescriptor::CreateStandalone(GetIndexCount(), "IndexOnAllFields", 0, &TnxCompKeyDescriptor::ItemClass());
  auto* key = static_cast<TnxCompKeyDescriptor*>(idx->KeyDescriptor());
  for (const auto& f : FFields) {
    TnxFieldType t = f->GetRealType();
    if (t == nxtBlob || t == nxtBlobMemo || t == nxtBlobGraphic || t == nxtByteArray || t == nxtBlobWideMemo) {
      if (IgnoreComposites) continue;
      throw EnxSqlTableProxyException(
          Format("Columns of large object type are not allowed in contexts where ordering is required: %s.", f->Name()));
    }
    bool text = t == nxtChar || t == nxtWideChar || t == nxtShortString || t == nxtNullString || t == nxtWideString;
    TnxKeyFieldDescriptor* kf = key->Add(f->Index(), text ? &TnxTextKeyFieldDescriptor::ItemClass() : nullptr);
    if (auto* tk = dynamic_cast<TnxTextKeyFieldDescriptor*>(kf)) tk->SetIgnoreCase(!CaseSensitive);
    kf->SetNullBehaviour(nbTop);
  }
  return idx;
}

bool TnxSqlTableProxy::IndexFitsBlockSize(TnxIndexDescriptor* anIndexDescriptor) {
  TnxBaseKeyDescriptor* key = anIndexDescriptor->KeyDescriptor();
  if (!key) return false;
  bool refKey = dynamic_cast<TnxRefKeyDescriptor*>(key) != nullptr;
  std::int64_t k = key->KeyLen();
  auto* comp = dynamic_cast<TnxCompKeyDescriptor*>(key);
  if (comp && comp->KeyFieldCount() > 0 && !comp->ckdGetKeyField(0)->Field() && FFieldsDescriptor) {
    // A standalone descriptor knows no fields: measure its key against this table's fields.
    k = (comp->KeyFieldCount() + 7) / 8;
    for (std::int32_t i = 0; i < comp->KeyFieldCount(); ++i) {
      std::int32_t fno = comp->ckdGetKeyField(i)->FieldNumber();
      if (fno >= 0 && fno < FFieldsDescriptor->FieldCount()) k += FFieldsDescriptor->FieldDescriptor(fno)->Length();
    }
  }
  if (k > 32) k = (k + 3) & ~std::int64_t(3);
  std::int64_t d = 0;
  if (!refKey) {
    if (anIndexDescriptor->Dups() == idAll) d = 1;
    else if (anIndexDescriptor->Dups() == idNull && key->CanContainNulls()) d = 1;
  }
  std::int64_t r = refKey ? 0 : 8;
  std::int64_t estimate = std::max(32 * d + 4 * k + 60, 3 * (k + r) + 40);
  TnxSqlAbstractCursor* c = Cursor();
  TnxDataDictionary* dict = c ? c->Dictionary() : nullptr;
  if (!dict) return false;
  TnxFileDescriptor* file = dict->FilesDescriptor()->FileDescriptor(0);
  return estimate < static_cast<std::int64_t>(file->UsableBlockSize());
}

void TnxSqlTableProxy::CheckThatUniqueKeyDoesNotExist(const std::vector<TnxIndexFieldDef>& ColumnList) {
  TnxMainIndicesDescriptor* ind = Indices();
  for (std::int32_t i = 0; ind && i < ind->IndexCount(); ++i) {
    TnxIndexDescriptor* idx = ind->IndexDescriptor(i);
    auto* key = dynamic_cast<TnxCompKeyDescriptor*>(idx->KeyDescriptor());
    if (!key || idx->HasKeyFilter() || idx->Dups() != idNull || idx->ConstraintName().empty()) continue;
    if (key->KeyFieldCount() != static_cast<std::int32_t>(ColumnList.size())) continue;
    bool same = true;
    for (std::int32_t k = 0; k < key->KeyFieldCount() && same; ++k)
      same = key->ckdGetKeyField(k)->FieldNumber() == ColumnList[static_cast<std::size_t>(k)].ifdFieldIndex;
    if (same) throw EnxInternalSQLException(Format("Table %s already has a unique constraint with this set of columns", FName));
  }
}

}  // namespace korvi
