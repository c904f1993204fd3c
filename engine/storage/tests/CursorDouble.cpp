#include "engine/storage/tests/CursorDouble.h"

namespace korvi::test {

TDoubleTable& TDoubleDatabase::AddTable(const std::string& aName, std::unique_ptr<TnxDataDictionary> aDict,
                                        const std::string& aPassword) {
  auto t = std::make_unique<TDoubleTable>();
  t->Name = aName;
  t->Password = aPassword;
  t->Dict = std::move(aDict);
  TDoubleTable& r = *t;
  Tables[LowerCase(aName)] = std::move(t);
  return r;
}

TDoubleTable* TDoubleDatabase::Table(const std::string& aName) {
  auto it = Tables.find(LowerCase(aName));
  return it == Tables.end() ? nullptr : it->second.get();
}

std::map<TDoubleTable*, std::map<std::int64_t, TRecord>> TDoubleDatabase::Snapshot() {
  std::map<TDoubleTable*, std::map<std::int64_t, TRecord>> s;
  for (auto& [n, t] : Tables) s[t.get()] = t->Records;
  return s;
}

void TDoubleDatabase::Restore(const std::map<TDoubleTable*, std::map<std::int64_t, TRecord>>& aSnapshot) {
  for (auto& [t, recs] : aSnapshot) t->Records = recs;
}

// A write in the cursor's nested transaction when it asked for one (see the declaration).
template <class F>
TnxErrorCode TDoubleCursor::Write(F&& aBody) {
  std::map<TDoubleTable*, std::map<std::int64_t, TRecord>> snapshot;
  if (FNested) snapshot = FDb->Snapshot();
  TWriteResult r{0, false};
  try {
    if (FDb->BeforeWrite) FDb->BeforeWrite(this);
    r = aBody();
  } catch (const std::exception& e) {
    r = {nxConvertException(e), true};
  }
  if (r.Code != 0 && r.Changed) {
    if (FNested) FDb->Restore(snapshot);
    FDb->TransactionCorrupted();
  }
  return r.Code;
}

TDoubleCursor::TDoubleCursor(TDoubleDatabase* aDatabase, TDoubleTable* aTable, std::uint32_t aTimeout,
                             std::unique_ptr<TDoubleTable> aOwnedTable)
    : TnxStorageServerCursor(aDatabase, aTimeout), FDb(aDatabase), FTable(aTable), FOwnedTable(std::move(aOwnedTable)) {
  if (!FTable->ResultSet) {
    FDefaults = TnxDefaultValueHandler::CreateFor(FTable->Fields(), aaServer, this);
    RI = TnxBaseRefIntegrityEngine::CreateFor(FTable->Dict.get(), this);
  }
  FDb->OpenCursors.insert(this);
}

TDoubleCursor::~TDoubleCursor() {
  RI.reset();
  FDb->OpenCursors.erase(this);
  if (FOwnedTable) --FDb->ResultSetsLive;
}

TnxErrorCode TDoubleCursor::SetToBegin() {
  BuildOrder();
  return 0;
}

TnxErrorCode TDoubleCursor::RecordGet(TnxLockType, std::uint8_t* aData) {
  const TRecord* r = Current();
  if (!r) return EnxBaseException::nxSetMessage(DBIERR_NOCURRREC, nxOriginalMessageMarker());
  if (aData) std::memcpy(aData, r->data(), r->size());
  return 0;
}

TnxErrorCode TDoubleCursor::RecordGetNext(TnxLockType, std::uint8_t* aData) {
  while (FPos + 1 < static_cast<std::int64_t>(FOrder.size())) {
    ++FPos;
    if (const TRecord* r = Current()) {
      if (aData) std::memcpy(aData, r->data(), r->size());
      return 0;
    }
  }
  FPos = static_cast<std::int64_t>(FOrder.size());
  return DBIERR_EOF;
}

TnxErrorCode TDoubleCursor::RecordInsert(TnxLockType aLockType, const std::uint8_t* aData) {
  if (FTable->ResultSet) {
    ++FDb->ResultSetInserts;
    if (FDb->FailResultSetInsertAt > 0 && FDb->ResultSetInserts == FDb->FailResultSetInsertAt)
      return EnxBaseException::nxSetMessage(FDb->FailCode, nxOriginalMessageMarker());
    FTable->Records[FTable->NextRefNr++] = TRecord(aData, aData + FTable->RecLen());
    return 0;
  }
  return Write([&]() -> TWriteResult {
    TRecord rec(aData, aData + FTable->RecLen());
    if (FDefaults) FDefaults->SetDefaultValuesInsert(rec.data());
    if (TnxErrorCode r = Notify(eaRecordInsert, true, TnxEngineActionArgs::Insert(aLockType, rec.data(), 0)))
      return {r, false};
    if (TnxErrorCode r = CheckUnique(rec, FTable->NextRefNr)) return {r, false};
    std::int64_t ref = FTable->NextRefNr++;
    FTable->Records[ref] = rec;
    return {Notify(eaRecordInsert, false, TnxEngineActionArgs::Insert(aLockType, rec.data(), ref)), true};
  });
}

TnxErrorCode TDoubleCursor::RecordModify(const std::uint8_t* aData, bool aReleaseLock) {
  if (!Current()) return EnxBaseException::nxSetMessage(DBIERR_NOCURRREC, nxOriginalMessageMarker());
  std::int64_t ref = FOrder[static_cast<std::size_t>(FPos)];
  return Write([&]() -> TWriteResult {
    TRecord old = FTable->Records[ref];
    TRecord rec(aData, aData + FTable->RecLen());
    if (FDefaults) FDefaults->SetDefaultValuesModify(rec.data());
    if (TnxErrorCode r = Notify(eaRecordModify, true, TnxEngineActionArgs::Modify(rec.data(), old.data(), aReleaseLock, ref)))
      return {r, false};
    if (TnxErrorCode r = CheckUnique(rec, ref)) return {r, false};
    FTable->Records[ref] = rec;
    return {Notify(eaRecordModify, false, TnxEngineActionArgs::Modify(rec.data(), old.data(), aReleaseLock, ref)), true};
  });
}

TnxErrorCode TDoubleCursor::RecordDelete(const std::uint8_t*) {
  if (!Current()) return EnxBaseException::nxSetMessage(DBIERR_NOCURRREC, nxOriginalMessageMarker());
  std::int64_t ref = FOrder[static_cast<std::size_t>(FPos)];
  return Write([&]() -> TWriteResult {
    TRecord rec = FTable->Records[ref];
    if (TnxErrorCode r = Notify(eaRecordDelete, true, TnxEngineActionArgs::Delete(rec.data(), ref))) return {r, false};
    FTable->Records.erase(ref);
    return {Notify(eaRecordDelete, false, TnxEngineActionArgs::Delete(rec.data(), ref)), true};
  });
}

TnxErrorCode TDoubleCursor::DeleteRecords() {
  BuildOrder();
  TnxErrorCode r;
  while ((r = RecordGetNext(nxltNoLock, nullptr)) == 0) {
    if (TnxErrorCode d = RecordDelete(nullptr)) return d;
  }
  return r == DBIERR_EOF ? 0 : r;
}

TnxErrorCode TDoubleCursor::RangeSet(std::int32_t aFieldCount1, std::int32_t aPartialLen1, bool aDirectKey1,
                                     const std::uint8_t* aKeyData1, bool aKeyIncl1, std::int32_t aFieldCount2,
                                     std::int32_t aPartialLen2, bool aDirectKey2, const std::uint8_t* aKeyData2,
                                     bool aKeyIncl2) {
  if (!FKey) return EnxBaseException::nxSetMessage(DBIERR_NOSUCHINDEX, nxOriginalMessageMarker());
  FRange = true;
  FLow = KeyOf(aDirectKey1, aKeyData1);
  FHigh = KeyOf(aDirectKey2, aKeyData2);
  FLowFc = aFieldCount1;
  FLowPl = aPartialLen1;
  FLowIncl = aKeyIncl1;
  FHighFc = aFieldCount2;
  FHighPl = aPartialLen2;
  FHighIncl = aKeyIncl2;
  ++RangeSetCount;
  BuildOrder();
  return 0;
}

TnxErrorCode TDoubleCursor::RangeReset() {
  FRange = false;
  BuildOrder();
  return 0;
}

TnxErrorCode TDoubleCursor::CompareKeys(std::int32_t aFieldCount, std::int32_t aPartialLen, bool aDirectKey1,
                                        const std::uint8_t* aKeyData1, bool aDirectKey2,
                                        const std::uint8_t* aKeyData2, int& aResult) {
  if (!FKey) return EnxBaseException::nxSetMessage(DBIERR_NOSUCHINDEX, nxOriginalMessageMarker());
  TRecord k1 = KeyOf(aDirectKey1, aKeyData1), k2 = KeyOf(aDirectKey2, aKeyData2);
  aResult = FKey->CompareKey(k1.data(), k2.data(), aFieldCount, aPartialLen);
  return 0;
}

TnxErrorCode TDoubleCursor::SwitchToIndex(const std::string& aIndexName, std::int32_t aIndexID, bool aPosnOnRec) {
  TnxMainIndicesDescriptor* ind = FTable->Dict->IndicesDescriptor();
  std::int32_t n = -1;
  if (ind) n = aIndexName.empty() ? aIndexID : ind->GetIndexFromName(aIndexName);
  if (!ind || n < 0 || n >= ind->IndexCount())
    return EnxBaseException::nxSetMessage(10022, nxOriginalMessageMarker());  // "Invalid index name."
  FIndex = n;
  FKey = TnxBaseKeyEngine::CreateFor(ind->IndexDescriptor(n)->KeyDescriptor());
  FRange = false;
  BuildOrder();
  return 0;
}

TnxErrorCode TDoubleCursor::Duplicate(TnxOpenMode, std::unique_ptr<TnxStorageCursor>& aNewCursor) {
  try {
    auto c = std::make_unique<TDoubleCursor>(FDb, FTable, Timeout());
    if (FIndex >= 0) c->SwitchToIndex(std::string(), FIndex, false);
    // Same index, range and position.
    c->FRange = FRange;
    c->FLow = FLow;
    c->FHigh = FHigh;
    c->FLowFc = FLowFc;
    c->FLowPl = FLowPl;
    c->FHighFc = FHighFc;
    c->FHighPl = FHighPl;
    c->FLowIncl = FLowIncl;
    c->FHighIncl = FHighIncl;
    c->FOrder = FOrder;
    c->FPos = FPos;
    aNewCursor = std::move(c);
    return 0;
  } catch (const std::exception& e) {
    return nxConvertException(e);
  }
}

void TDoubleCursor::RequestNestedTransactions() {
  if (FDb->NoNestedTransactions) TnxStorageCursor::RequestNestedTransactions();
  FNested = true;
}

TnxErrorCode TDoubleCursor::Notify(TnxEngineAction aAction, bool aBefore, const TnxEngineActionArgs& aArgs) {
  if (!RI) return 0;
  nxTimeoutNestingEnter();
  TnxErrorCode r;
  try {
    r = RI->Notify(aAction, aBefore, aArgs);
  } catch (const std::exception& e) {
    r = nxConvertException(e);
  }
  nxTimeoutNestingLeave();
  return r;
}

TnxErrorCode TDoubleCursor::CheckUnique(const TRecord& aRecord, std::int64_t aOwnRef) {
  TnxMainIndicesDescriptor* ind = FTable->Dict->IndicesDescriptor();
  if (!ind) return 0;
  for (std::int32_t i = 0; i < ind->IndexCount(); ++i) {
    if (ind->IndexDescriptor(i)->Dups() != idNone) continue;
    auto key = TnxBaseKeyEngine::CreateFor(ind->IndexDescriptor(i)->KeyDescriptor());
    TRecord k1(key->KeyLength()), k2(key->KeyLength());
    key->BuildKey(aRecord.data(), k1.data(), true, aOwnRef);
    for (auto& [ref, rec] : FTable->Records) {
      if (ref == aOwnRef) continue;
      key->BuildKey(rec.data(), k2.data(), true, ref);
      if (key->CompareKey(k1.data(), k2.data()) == 0)
        return EnxBaseException::nxSetMessage(9729, nxOriginalMessageMarker());
    }
  }
  return 0;
}

TRecord TDoubleCursor::KeyOf(bool aDirect, const std::uint8_t* aData) {
  TRecord k(FKey->KeyLength());
  if (aDirect)
    std::memcpy(k.data(), aData, k.size());
  else
    FKey->BuildKey(aData, k.data(), true, 0);
  return k;
}

bool TDoubleCursor::InRange(const TRecord& aKey) {
  if (!FRange) return true;
  int lo = FKey->CompareKey(aKey.data(), FLow.data(), FLowFc, FLowPl);
  if (lo < 0 || (lo == 0 && !FLowIncl)) return false;
  int hi = FKey->CompareKey(aKey.data(), FHigh.data(), FHighFc, FHighPl);
  return hi < 0 || (hi == 0 && FHighIncl);
}

void TDoubleCursor::BuildOrder() {
  FOrder.clear();
  FPos = -1;
  if (!FKey) {
    for (auto& [ref, rec] : FTable->Records) FOrder.push_back(ref);
    return;
  }
  std::vector<std::pair<TRecord, std::int64_t>> keyed;
  for (auto& [ref, rec] : FTable->Records) {
    TRecord k(FKey->KeyLength());
    if (FKey->BuildKey(rec.data(), k.data(), false, ref) != 0) continue;
    if (InRange(k)) keyed.emplace_back(std::move(k), ref);
  }
  std::stable_sort(keyed.begin(), keyed.end(), [this](const auto& a, const auto& b) {
    return FKey->CompareKey(a.first.data(), b.first.data()) < 0;
  });
  for (auto& kr : keyed) FOrder.push_back(kr.second);
}

const TRecord* TDoubleCursor::Current() const {
  if (FPos < 0 || FPos >= static_cast<std::int64_t>(FOrder.size())) return nullptr;
  auto it = FTable->Records.find(FOrder[static_cast<std::size_t>(FPos)]);
  return it == FTable->Records.end() ? nullptr : &it->second;
}

TnxErrorCode TDoubleDatabase::CursorOpen(std::unique_ptr<TnxStorageCursor>& aCursor, const std::string& aTableName,
                                         const std::string& aPassword, TnxOpenMode, TnxShareMode,
                                         std::uint32_t aTimeout, bool) {
  aCursor.reset();
  TDoubleTable* t = Table(aTableName);
  if (!t) return EnxBaseException::nxSetMessage(10024, nxOriginalMessageMarker());  // "Table does not exist."
  if (t->Password != aPassword) return EnxBaseException::nxSetMessage(10015, nxOriginalMessageMarker());
  try {
    aCursor = std::make_unique<TDoubleCursor>(this, t, aTimeout);
    return 0;
  } catch (const std::exception& e) {
    return nxConvertException(e);
  }
}

TnxErrorCode TDoubleDatabase::CreateResultSet(TnxDataDictionary* aDictionary, std::uint32_t aTimeout,
                                              std::unique_ptr<TnxStorageServerCursor>& aCursor) {
  auto t = std::make_unique<TDoubleTable>();
  t->Name = "ResultSet" + std::to_string(++ResultSetsCreated);
  t->ResultSet = true;
  t->Dict = std::make_unique<TnxDataDictionary>();
  t->Dict->Assign(aDictionary);
  TDoubleTable* raw = t.get();
  ++ResultSetsLive;
  aCursor = std::make_unique<TDoubleCursor>(this, raw, aTimeout, std::move(t));
  return 0;
}

void TDoubleDatabase::RequestCloseTable(const std::string& aName) {
  std::vector<TnxStorageRequestCloseEvent> handlers;
  std::vector<TDoubleCursor*> cursors;
  for (TDoubleCursor* c : OpenCursors)
    if (SameText(c->Table()->Name, aName) && c->OnRequestClose()) {
      handlers.push_back(c->OnRequestClose());
      cursors.push_back(c);
    }
  for (std::size_t i = 0; i < handlers.size(); ++i) handlers[i](cursors[i]);
}

}  // namespace korvi::test
