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
#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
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
                         const std::string& aPassword = std::string());
  TDoubleTable* Table(const std::string& aName);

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
  std::map<TDoubleTable*, std::map<std::int64_t, TRecord>> Snapshot();
  void Restore(const std::map<TDoubleTable*, std::map<std::int64_t, TRecord>>& aSnapshot);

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
                std::unique_ptr<TDoubleTable> aOwnedTable = nullptr);
  ~TDoubleCursor() override;

  TDoubleTable* Table() const { return FTable; }
  bool NestedRequested() const { return FNested; }
  const TnxStorageRequestCloseEvent& OnRequestClose() const { return FOnRequestClose; }

  // InxMapperCursor
  TnxBaseTableDescriptor* TableDescriptor() override { return FTable->Dict.get(); }
  std::string FullName() override { return FTable->Name; }

  TnxErrorCode SetToBegin() override;
  TnxErrorCode RecordGet(TnxLockType, std::uint8_t* aData) override;
  TnxErrorCode RecordGetNext(TnxLockType, std::uint8_t* aData) override;
  TnxErrorCode RecordInsert(TnxLockType aLockType, const std::uint8_t* aData) override;
  TnxErrorCode RecordModify(const std::uint8_t* aData, bool aReleaseLock) override;
  TnxErrorCode RecordDelete(const std::uint8_t*) override;
  TnxErrorCode RecordLockRelease(bool) override { return 0; }
  TnxErrorCode DeleteRecords() override;
  TnxErrorCode RangeSet(std::int32_t aFieldCount1, std::int32_t aPartialLen1, bool aDirectKey1,
                        const std::uint8_t* aKeyData1, bool aKeyIncl1, std::int32_t aFieldCount2,
                        std::int32_t aPartialLen2, bool aDirectKey2, const std::uint8_t* aKeyData2,
                        bool aKeyIncl2) override;
  TnxErrorCode RangeReset() override;
  TnxErrorCode CompareKeys(std::int32_t aFieldCount, std::int32_t aPartialLen, bool aDirectKey1,
                           const std::uint8_t* aKeyData1, bool aDirectKey2, const std::uint8_t* aKeyData2,
                           int& aResult) override;
  TnxErrorCode SwitchToIndex(const std::string& aIndexName, std::int32_t aIndexID, bool aPosnOnRec) override;
  TnxErrorCode Duplicate(TnxOpenMode, std::unique_ptr<TnxStorageCursor>& aNewCursor) override;
  void RequestNestedTransactions() override;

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
  TnxErrorCode Write(F&& aBody);
  TnxErrorCode Notify(TnxEngineAction aAction, bool aBefore, const TnxEngineActionArgs& aArgs);
  // Key violation (9729) when a unique index already holds the record's key (the record having
  // the reference number aOwnRef).
  TnxErrorCode CheckUnique(const TRecord& aRecord, std::int64_t aOwnRef);
  TRecord KeyOf(bool aDirect, const std::uint8_t* aData);
  bool InRange(const TRecord& aKey);
  // The records of the table in the current order within the range; the position goes before the
  // first. Records deleted meanwhile are skipped when read.
  void BuildOrder();
  const TRecord* Current() const;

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

}  // namespace korvi::test
