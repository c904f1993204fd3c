#pragma once
// An in-memory database and table cursor that keep the server's cursor contract: records in
// memory in insertion order, reading in the order of the current index (built by the table's
// key engine) within the range, 8706 at the end, record locks granted and ignored. Table cursors
// run the referential-integrity engine around every write as the server's table cursor does
// (before and after; a failure after the change rolls back the cursor's nested transaction when
// it asked for one and marks the transaction corrupted). Result sets keep records as inserted.
//
// Fault injection: a result-set insertion can be made to fail, and result sets are counted.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/base/nxllConvertException.h"
#include "engine/base/nxsdKeyEngine.h"
#include "engine/storage/nxsrCursorBase.h"
#include "engine/storage/nxsrRefIntegrityEngine.h"
#include "engine/storage/nxsrSqlEngineBase.h"
#include "rtl/SysUtils.h"

namespace korvi::test {

class TDoubleDatabase;
class TDoubleCursor;

using TRecord = std::vector<std::uint8_t>;

struct TDoubleTable {
  std::string Name;
  std::string Password;
  std::unique_ptr<TnxDataDictionary> Dict;
  bool ResultSet = false;
  std::map<std::int64_t, TRecord> Records;  // by reference number = insertion order
  std::int64_t NextRefNr = 1;
  TnxFieldsDescriptor* Fields() const { return Dict->FieldsDescriptor(); }
  std::size_t RecLen() const { return static_cast<std::size_t>(Fields()->RecordLength()); }
};

class TDoubleDatabase : public TnxStorageServerDatabase {
public:
  // A table of the database; the dictionary becomes the table's.
  TDoubleTable& AddTable(const std::string& aName, std::unique_ptr<TnxDataDictionary> aDict,
                         const std::string& aPassword = std::string()) {
    auto t = std::make_unique<TDoubleTable>();
    t->Name = aName;
    t->Password = aPassword;
    t->Dict = std::move(aDict);
    TDoubleTable& r = *t;
    Tables[LowerCase(aName)] = std::move(t);
    return r;
  }
  TDoubleTable* Table(const std::string& aName) {
    auto it = Tables.find(LowerCase(aName));
    return it == Tables.end() ? nullptr : it->second.get();
  }

  TnxErrorCode CursorOpen(std::unique_ptr<TnxStorageCursor>& aCursor, const std::string& aTableName,
                          const std::string& aPassword, TnxOpenMode aOpenMode, TnxShareMode aShareMode,
                          std::uint32_t aTimeout, bool aAllowSystem) override;
  TnxErrorCode CreateResultSet(TnxDataDictionary* aDictionary, std::uint32_t aTimeout,
                               std::unique_ptr<TnxStorageServerCursor>& aCursor) override;
  void TransactionCorrupted() override { ++CorruptedCount; }

  // Asks the holders of every open cursor on the table to close it (as the server does when it
  // wants a table closed).
  void RequestCloseTable(const std::string& aName);

  // The state of all tables, for a cursor's nested transaction.
  std::map<TDoubleTable*, std::map<std::int64_t, TRecord>> Snapshot() {
    std::map<TDoubleTable*, std::map<std::int64_t, TRecord>> s;
    for (auto& [n, t] : Tables) s[t.get()] = t->Records;
    return s;
  }
  void Restore(const std::map<TDoubleTable*, std::map<std::int64_t, TRecord>>& aSnapshot) {
    for (auto& [t, recs] : aSnapshot) t->Records = recs;
  }

  std::map<std::string, std::unique_ptr<TDoubleTable>> Tables;
  std::set<TDoubleCursor*> OpenCursors;
  int CorruptedCount = 0;
  int ResultSetsCreated = 0;
  int ResultSetsLive = 0;
  std::int64_t ResultSetInserts = 0;
  // When positive: the insertion into a result set with this number (counted from 1 over all
  // result sets) fails with FailCode.
  std::int64_t FailResultSetInsertAt = 0;
  TnxErrorCode FailCode = 9218;
  TnxBaseSqlEngine* SqlEngine = nullptr;
  // Cursors answer a request for nested transactions as the abstract cursor does (refuse it).
  bool NoNestedTransactions = false;
  // Called at the start of every table-cursor write (insert, modify, delete).
  std::function<void(TDoubleCursor*)> BeforeWrite;

protected:
  TnxBaseSqlEngine* FetchSqlEngine() override { return SqlEngine; }
};

class TDoubleCursor : public TnxStorageServerCursor {
public:
  TDoubleCursor(TDoubleDatabase* aDatabase, TDoubleTable* aTable, std::uint32_t aTimeout,
                std::unique_ptr<TDoubleTable> aOwnedTable = nullptr)
      : TnxStorageServerCursor(aDatabase, aTimeout), FDb(aDatabase), FTable(aTable), FOwnedTable(std::move(aOwnedTable)) {
    if (!FTable->ResultSet) {
      FDefaults = TnxDefaultValueHandler::CreateFor(FTable->Fields(), aaServer, this);
      RI = TnxBaseRefIntegrityEngine::CreateFor(FTable->Dict.get(), this);
    }
    FDb->OpenCursors.insert(this);
  }
  ~TDoubleCursor() override {
    RI.reset();
    FDb->OpenCursors.erase(this);
    if (FOwnedTable) --FDb->ResultSetsLive;
  }

  TDoubleTable* Table() const { return FTable; }
  bool NestedRequested() const { return FNested; }
  const TnxStorageRequestCloseEvent& OnRequestClose() const { return FOnRequestClose; }

  // InxMapperCursor
  TnxBaseTableDescriptor* TableDescriptor() override { return FTable->Dict.get(); }
  std::string FullName() override { return FTable->Name; }

  TnxErrorCode SetToBegin() override {
    BuildOrder();
    return 0;
  }
  TnxErrorCode RecordGet(TnxLockType, std::uint8_t* aData) override {
    const TRecord* r = Current();
    if (!r) return EnxBaseException::nxSetMessage(DBIERR_NOCURRREC, nxOriginalMessageMarker());
    if (aData) std::memcpy(aData, r->data(), r->size());
    return 0;
  }
  TnxErrorCode RecordGetNext(TnxLockType, std::uint8_t* aData) override {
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
  TnxErrorCode RecordInsert(TnxLockType aLockType, const std::uint8_t* aData) override {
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
  TnxErrorCode RecordModify(const std::uint8_t* aData, bool aReleaseLock) override {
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
  TnxErrorCode RecordDelete(const std::uint8_t*) override {
    if (!Current()) return EnxBaseException::nxSetMessage(DBIERR_NOCURRREC, nxOriginalMessageMarker());
    std::int64_t ref = FOrder[static_cast<std::size_t>(FPos)];
    return Write([&]() -> TWriteResult {
      TRecord rec = FTable->Records[ref];
      if (TnxErrorCode r = Notify(eaRecordDelete, true, TnxEngineActionArgs::Delete(rec.data(), ref))) return {r, false};
      FTable->Records.erase(ref);
      return {Notify(eaRecordDelete, false, TnxEngineActionArgs::Delete(rec.data(), ref)), true};
    });
  }
  TnxErrorCode RecordLockRelease(bool) override { return 0; }
  TnxErrorCode DeleteRecords() override {
    BuildOrder();
    TnxErrorCode r;
    while ((r = RecordGetNext(nxltNoLock, nullptr)) == 0) {
      if (TnxErrorCode d = RecordDelete(nullptr)) return d;
    }
    return r == DBIERR_EOF ? 0 : r;
  }
  TnxErrorCode RangeSet(std::int32_t aFieldCount1, std::int32_t aPartialLen1, bool aDirectKey1,
                        const std::uint8_t* aKeyData1, bool aKeyIncl1, std::int32_t aFieldCount2,
                        std::int32_t aPartialLen2, bool aDirectKey2, const std::uint8_t* aKeyData2,
                        bool aKeyIncl2) override {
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
  TnxErrorCode RangeReset() override {
    FRange = false;
    BuildOrder();
    return 0;
  }
  TnxErrorCode CompareKeys(std::int32_t aFieldCount, std::int32_t aPartialLen, bool aDirectKey1,
                           const std::uint8_t* aKeyData1, bool aDirectKey2, const std::uint8_t* aKeyData2,
                           int& aResult) override {
    if (!FKey) return EnxBaseException::nxSetMessage(DBIERR_NOSUCHINDEX, nxOriginalMessageMarker());
    TRecord k1 = KeyOf(aDirectKey1, aKeyData1), k2 = KeyOf(aDirectKey2, aKeyData2);
    aResult = FKey->CompareKey(k1.data(), k2.data(), aFieldCount, aPartialLen);
    return 0;
  }
  TnxErrorCode SwitchToIndex(const std::string& aIndexName, std::int32_t aIndexID, bool aPosnOnRec) override {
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
  TnxErrorCode Duplicate(TnxOpenMode, std::unique_ptr<TnxStorageCursor>& aNewCursor) override {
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
  void RequestNestedTransactions() override {
    if (FDb->NoNestedTransactions) TnxStorageCursor::RequestNestedTransactions();
    FNested = true;
  }

  std::string sbcExtractPassword() override { return FTable->Password; }
  void sbcSetOnRequestClose(TnxStorageRequestCloseEvent aHandler) override { FOnRequestClose = std::move(aHandler); }
  TnxDefaultValueHandler* DefaultValueHandler() override { return FDefaults.get(); }

  std::unique_ptr<TnxBaseRefIntegrityEngine> RI;
  int RangeSetCount = 0;

private:
  struct TWriteResult {
    TnxErrorCode Code;
    bool Changed;  // the failure came after the change
  };
  // A write in the cursor's nested transaction when it asked for one: a failure after the change
  // rolls back what the write and its actions did, and the transaction is marked corrupted.
  template <class F>
  TnxErrorCode Write(F&& aBody) {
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
  TnxErrorCode Notify(TnxEngineAction aAction, bool aBefore, const TnxEngineActionArgs& aArgs) {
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
  // Key violation (9729) when a unique index already holds the record's key (the record having
  // the reference number aOwnRef).
  TnxErrorCode CheckUnique(const TRecord& aRecord, std::int64_t aOwnRef) {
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
  TRecord KeyOf(bool aDirect, const std::uint8_t* aData) {
    TRecord k(FKey->KeyLength());
    if (aDirect)
      std::memcpy(k.data(), aData, k.size());
    else
      FKey->BuildKey(aData, k.data(), true, 0);
    return k;
  }
  bool InRange(const TRecord& aKey) {
    if (!FRange) return true;
    int lo = FKey->CompareKey(aKey.data(), FLow.data(), FLowFc, FLowPl);
    if (lo < 0 || (lo == 0 && !FLowIncl)) return false;
    int hi = FKey->CompareKey(aKey.data(), FHigh.data(), FHighFc, FHighPl);
    return hi < 0 || (hi == 0 && FHighIncl);
  }
  // The records of the table in the current order within the range; the position goes before the
  // first. Records deleted meanwhile are skipped when read.
  void BuildOrder() {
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
  const TRecord* Current() const {
    if (FPos < 0 || FPos >= static_cast<std::int64_t>(FOrder.size())) return nullptr;
    auto it = FTable->Records.find(FOrder[static_cast<std::size_t>(FPos)]);
    return it == FTable->Records.end() ? nullptr : &it->second;
  }

  TDoubleDatabase* FDb;
  TDoubleTable* FTable;
  std::unique_ptr<TDoubleTable> FOwnedTable;
  std::unique_ptr<TnxDefaultValueHandler> FDefaults;
  std::int32_t FIndex = -1;
  std::unique_ptr<TnxBaseKeyEngine> FKey;
  std::vector<std::int64_t> FOrder;
  std::int64_t FPos = -1;
  bool FRange = false;
  TRecord FLow, FHigh;
  std::int32_t FLowFc = 0, FLowPl = 0, FHighFc = 0, FHighPl = 0;
  bool FLowIncl = true, FHighIncl = true;
  bool FNested = false;
  TnxStorageRequestCloseEvent FOnRequestClose;
};

inline TnxErrorCode TDoubleDatabase::CursorOpen(std::unique_ptr<TnxStorageCursor>& aCursor, const std::string& aTableName,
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

inline TnxErrorCode TDoubleDatabase::CreateResultSet(TnxDataDictionary* aDictionary, std::uint32_t aTimeout,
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

inline void TDoubleDatabase::RequestCloseTable(const std::string& aName) {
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
