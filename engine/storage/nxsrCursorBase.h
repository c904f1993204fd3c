#pragma once
// The server's database, cursor and statement objects as the storage engines see them: the
// contract that the sort engine, the referential-integrity engine and the SQL engine base drive.
// The server's own classes (TnxAbstractCursor, TnxServerDatabase ... in engine/server) are the
// client interface; its table cursor and database implement this contract besides.
//
// Rules every implementation keeps:
// - Every cursor and database operation that answers a TnxErrorCode answers 0 or an engine error
//   code and never lets an exception out; the message of a failure is left as the calling
//   thread's last converted exception (EnxBaseException::nxSetMessage / nxConvertException).
// - A cursor reads in the order of its current index (record order without one), inside its
//   range. RecordGetNext answers 8706 ("At end of table.") after the last record of the order or
//   of the range, and again on every further call until the cursor is positioned anew.
// - Result sets (TnxStorageServerDatabase::CreateResultSet) are tables without indices that hand
//   their records back in the order they were inserted.
// - RangeSet takes its two keys at the call: the caller may reuse the buffers at once.
// - A table cursor creates its referential-integrity engine at construction
//   (TnxBaseRefIntegrityEngine::CreateFor with its table descriptor and itself) and hands it every
//   record insert, modify and delete before and after the change (Notify with the arguments of
//   TnxEngineActionArgs), before its other extenders, keeping the thread's deadline
//   (nxTimeoutNestingEnter/Leave) and turning an exception into its code. A non-zero answer
//   before the change stops it; after the change the cursor's nested transaction (when it was
//   asked for one) is rolled back and the database's transaction is marked corrupted.
//
// A server table cursor is also the mappers' view of a cursor (InxMapperCursor): the field
// mappers of a reference take the source and target cursors as such.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "engine/base/nxllErrors.h"
#include "engine/base/nxsdDefaultValueEngine.h"
#include "engine/base/nxsdDictionaryTypes.h"
#include "engine/mappers/nxsdMapperCursor.h"
#include "engine/storage/nxsrBaseFile.h"
#include "engine/storage/nxsrRecordEngineBase.h"
#include "engine/storage/nxsrTypes.h"

namespace korvi {

// The lock a record read or insert takes; nxltNoLock where none is wanted.
enum TnxLockType : std::uint8_t { nxltNoLock, nxltReadLock, nxltWriteLock };

// The actions the server tells its extenders about. Ordinal values are fixed: sets of them
// travel as 6 bytes.
enum TnxEngineAction : std::uint8_t {
  eaCreate,
  eaDestroy,
  eaChildCreate,
  eaChildDestroy,
  eaAliasAdd,
  eaAliasDelete,
  eaAliasModify,
  eaAliasGetList,
  eaAliasGetPath,
  eaCloseInactiveFolders,
  eaCloseInactiveTables,
  eaBuildPasswords,
  eaGetRegisteredClassList,
  eaTransactionStart,
  eaTransactionCommit,
  eaTransactionRollback,
  eaTableBuild,
  eaTablePack,
  eaTableBackup,
  eaTableRebuildIndex,
  eaTableRestructure,
  eaTableAddIndex,
  eaTableDropIndex,
  eaTableRename,
  eaTableRecover,
  eaTableVerifyChecksum,
  eaTableDelete,
  eaTableEmpty,
  eaTableExists,
  eaTableGetDictionary,
  eaTableGetList,
  eaGetChangedTables,
  eaOpenFile,
  eaOpenFiles,
  eaRecordGet,
  eaRecordInsert,
  eaRecordModify,
  eaRecordDelete,
  eaStatementPrepare,
  eaStatementExec,
  eaStatementSetParams,
  eaStatementGetParams,
};
constexpr int nxEngineActionCount = 42;

// A set of engine actions (bit n = action n).
class TnxEngineActions {
public:
  constexpr TnxEngineActions() = default;
  constexpr TnxEngineActions(std::initializer_list<TnxEngineAction> aActions) {
    for (TnxEngineAction a : aActions) Include(a);
  }
  constexpr void Include(TnxEngineAction a) { FBits |= std::uint64_t(1) << a; }
  constexpr void Include(const TnxEngineActions& aOther) { FBits |= aOther.FBits; }
  constexpr bool Contains(TnxEngineAction a) const { return (FBits >> a) & 1u; }
  constexpr bool Empty() const { return FBits == 0; }
  friend constexpr bool operator==(const TnxEngineActions&, const TnxEngineActions&) = default;

private:
  std::uint64_t FBits = 0;
};

// The arguments the table cursor passes with a record notification, by action:
// insert: lock type, new record, reference number (0 before the insert);
// modify: new record, old record, release-lock flag, reference number;
// delete: the record, reference number.
struct TnxEngineActionArgs {
  TnxLockType LockType = nxltNoLock;
  const std::uint8_t* Record = nullptr;     // insert: the new record; modify: the new record; delete: the record
  const std::uint8_t* OldRecord = nullptr;  // modify only
  bool ReleaseLock = false;                 // modify only
  std::int64_t RefNr = 0;

  static TnxEngineActionArgs Insert(TnxLockType aLockType, const std::uint8_t* aRecord, std::int64_t aRefNr) {
    TnxEngineActionArgs a;
    a.LockType = aLockType;
    a.Record = aRecord;
    a.RefNr = aRefNr;
    return a;
  }
  static TnxEngineActionArgs Modify(const std::uint8_t* aNewRecord, const std::uint8_t* aOldRecord, bool aReleaseLock,
                                    std::int64_t aRefNr) {
    TnxEngineActionArgs a;
    a.Record = aNewRecord;
    a.OldRecord = aOldRecord;
    a.ReleaseLock = aReleaseLock;
    a.RefNr = aRefNr;
    return a;
  }
  static TnxEngineActionArgs Delete(const std::uint8_t* aRecord, std::int64_t aRefNr) {
    TnxEngineActionArgs a;
    a.Record = aRecord;
    a.RefNr = aRefNr;
    return a;
  }
};

class TnxStorageDatabase;
class TnxStorageServerDatabase;
class TnxStorageServerCursor;
class TnxBaseSqlEngine;

// A client's handle on one SQL text; the SQL engine makes them (TnxBaseSqlEngine::StatementAlloc).
// Preparing, parameters and execution belong to the SQL engine's own statement classes.
class TnxStorageStatement : public TnxObject {
  KORVI_NX_CLASS(TnxStorageStatement, TnxObject)
public:
  explicit TnxStorageStatement(TnxStorageDatabase* aDatabase, std::uint32_t aTimeout)
      : asDatabase(aDatabase), asTimeout(aTimeout) {}
  TnxStorageDatabase* Database() const { return asDatabase; }
  std::uint32_t Timeout() const { return asTimeout; }

protected:
  TnxStorageDatabase* asDatabase;
  std::uint32_t asTimeout;
};

// ---- Cursors -----------------------------------------------------------------------------------

// A cursor on one table of a database. The operations named as the server names them; all
// answer 0 or an engine error code (see the rules at the top).
class TnxStorageCursor : public TnxObject, public InxMapperCursor {
  KORVI_NX_CLASS(TnxStorageCursor, TnxObject)
public:
  explicit TnxStorageCursor(TnxStorageDatabase* aDatabase, std::uint32_t aTimeout)
      : acDatabase(aDatabase), acTimeout(aTimeout) {}
  ~TnxStorageCursor() override = default;

  TnxStorageDatabase* Database() const { return acDatabase; }
  std::uint32_t Timeout() const { return acTimeout; }

  // InxMapperCursor: TableDescriptor() (fields, nested tables, indices) and FullName() (the
  // table's full name: the table and its nested path, "Orders:Items").

  // Positions before the first record of the current order (within the range).
  virtual TnxErrorCode SetToBegin() = 0;
  // Reads the current record into aData (nil: only lock or test); 8709 when there is none.
  virtual TnxErrorCode RecordGet(TnxLockType aLockType, std::uint8_t* aData) = 0;
  // Moves to the next record that passes range and filters and reads it into aData (nil: only
  // moves); 8706 when there is none.
  virtual TnxErrorCode RecordGetNext(TnxLockType aLockType, std::uint8_t* aData) = 0;
  // Inserts a copy of aData as a new record and keeps the lock asked for.
  virtual TnxErrorCode RecordInsert(TnxLockType aLockType, const std::uint8_t* aData) = 0;
  // Replaces the current record by aData; with aReleaseLock its lock goes afterwards.
  virtual TnxErrorCode RecordModify(const std::uint8_t* aData, bool aReleaseLock) = 0;
  // Deletes the current record (aData: the caller's record buffer, may be nil).
  virtual TnxErrorCode RecordDelete(const std::uint8_t* aData) = 0;
  // Releases the current record's lock, or every record lock of the cursor.
  virtual TnxErrorCode RecordLockRelease(bool aAllLocks) = 0;
  // Deletes every record the cursor can see (all records of the current range).
  virtual TnxErrorCode DeleteRecords() = 0;
  // Limits the cursor to the keys of the current index between two keys: aFieldCount whole key
  // fields and then aPartialLen characters of the next (0 and 0: the whole key); aDirectKey says
  // whether aKeyData is a key or a record from which the key is built; aKeyIncl whether the end
  // itself belongs to the range. The position goes before the first record of the range.
  virtual TnxErrorCode RangeSet(std::int32_t aFieldCount1, std::int32_t aPartialLen1, bool aDirectKey1,
                                const std::uint8_t* aKeyData1, bool aKeyIncl1, std::int32_t aFieldCount2,
                                std::int32_t aPartialLen2, bool aDirectKey2, const std::uint8_t* aKeyData2,
                                bool aKeyIncl2) = 0;
  virtual TnxErrorCode RangeReset() = 0;
  // Orders two keys (or records, as aDirectKey says) by the current index: -1, 0 or 1 in aResult.
  virtual TnxErrorCode CompareKeys(std::int32_t aFieldCount, std::int32_t aPartialLen, bool aDirectKey1,
                                   const std::uint8_t* aKeyData1, bool aDirectKey2, const std::uint8_t* aKeyData2,
                                   int& aResult) = 0;
  // Makes another index current: by name, or by number when the name is empty. aPosnOnRec keeps
  // the position on the current record, else the position goes before the first record.
  virtual TnxErrorCode SwitchToIndex(const std::string& aIndexName, std::int32_t aIndexID, bool aPosnOnRec) = 0;
  // A new cursor on the same table in the same database, same index, position, range and filter.
  virtual TnxErrorCode Duplicate(TnxOpenMode aOpenMode, std::unique_ptr<TnxStorageCursor>& aNewCursor) = 0;
  // Asks the cursor to run each of its own writes in a nested transaction. A cursor that cannot
  // raises EnxServerException 12289 "RequestNestedTransactions is not supported by <class>".
  virtual void RequestNestedTransactions();

protected:
  TnxStorageDatabase* acDatabase;
  std::uint32_t acTimeout;
};

// What a cursor calls when its server asks the holders of the cursor to close it.
using TnxStorageRequestCloseEvent = std::function<void(TnxStorageCursor* aCursor)>;
// Wraps a request-close event for a cursor.
inline TnxStorageRequestCloseEvent nxStorageRequestCloseHandler(TnxStorageRequestCloseEvent aEvent) { return aEvent; }

// The server's own cursors: the table cursor and the result-set cursor.
class TnxStorageServerCursor : public TnxStorageCursor {
  KORVI_NX_CLASS(TnxStorageServerCursor, TnxStorageCursor)
public:
  using TnxStorageCursor::TnxStorageCursor;
  bool IsServerCursor() const override { return true; }

  // The password the cursor was opened with.
  virtual std::string sbcExtractPassword() = 0;
  // Registers (an empty handler: removes) the handler the cursor calls when its server asks
  // holders to close it.
  virtual void sbcSetOnRequestClose(TnxStorageRequestCloseEvent aHandler) = 0;
  // The cursor's server-side default-value handler; nil when the table has no server defaults.
  virtual TnxDefaultValueHandler* DefaultValueHandler() { return nullptr; }
};

// ---- Databases ---------------------------------------------------------------------------------

class TnxStorageDatabase : public TnxObject {
  KORVI_NX_CLASS(TnxStorageDatabase, TnxObject)
public:
  ~TnxStorageDatabase() override = default;
  // Opens a cursor on a table of the database (aCursor belongs to the caller).
  virtual TnxErrorCode CursorOpen(std::unique_ptr<TnxStorageCursor>& aCursor, const std::string& aTableName,
                                  const std::string& aPassword, TnxOpenMode aOpenMode, TnxShareMode aShareMode,
                                  std::uint32_t aTimeout, bool aAllowSystem) = 0;
  // Creates an SQL statement over the database.
  virtual TnxErrorCode StatementAlloc(std::unique_ptr<TnxStorageStatement>& aStatement, std::uint32_t aTimeout) = 0;
  // Marks the database's running transaction corrupted: it can only be rolled back.
  virtual void TransactionCorrupted() = 0;
};

// The server's database: cursors, result sets and statements are made in it.
class TnxStorageServerDatabase : public TnxStorageDatabase {
  KORVI_NX_CLASS(TnxStorageServerDatabase, TnxStorageDatabase)
public:
  // A cursor on a new temporary table of the database with the fields of aDictionary and no
  // index; records come back in insertion order, byte for byte as inserted (no default values,
  // validations or referential integrity run on them: sort runs rely on getting their records
  // back unchanged). The cursor and its table belong to the caller.
  virtual TnxErrorCode CreateResultSet(TnxDataDictionary* aDictionary, std::uint32_t aTimeout,
                                       std::unique_ptr<TnxStorageServerCursor>& aCursor) = 0;
  // Statements run on the server engine's SQL engine; without one the database answers 12289
  // ("Capability not supported.") itself.
  TnxErrorCode StatementAlloc(std::unique_ptr<TnxStorageStatement>& aStatement, std::uint32_t aTimeout) override;

protected:
  // The SQL engine attached to the server engine (its SqlEngine property); nil when none is.
  virtual TnxBaseSqlEngine* FetchSqlEngine() { return nullptr; }
};

}  // namespace korvi
