#pragma once
// The database-engine back end of the database access layer (session kind stVizer4): tables of
// our own SQL database engine, opened through the embedded server engine inside the process
// (connection kind ctLocalServer, "nx3" table files in a folder or an alias), or through the
// remote protocol on a server: ctLocalCOM an in-process server of this process (Host: its handle
// in decimal, see JIV_LocalServer.h), ctTCP korvi-server over TLS (Host and Port; Params names
// the trust: "Fingerprint=<sha-256 hex>" or "CAFile=<file>", and the item "HashPassword" sends
// the password in its MD5 form), ctNamedPipe a server's Unix-domain socket (Host: its path) and
// ctSharedMemory a server's shared-memory object (Host: its name).
//
// Units: this header with the session, database and temporary tables (JIV_Vizer4.cpp), result
// codes (JIV_Vizer4Codes.cpp), the table's opening and structure (JIV_Vizer4Table.cpp), its
// records (JIV_Vizer4Records.cpp), the record conversion and batch streams
// (JIV_Vizer4Convert.cpp), filters (JIV_Vizer4Filter.cpp) and the query (JIV_Vizer4Query.cpp);
// what they share of the engine is in JIV_Vizer4Engine.h.

#include <cstdint>
#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dbaccess/JIV.h"

namespace korvi {

// The engine's objects, known here by name only: callers of the layer never see the engine's
// headers (the back end's own units include them through JIV_Vizer4Engine.h).
class TnxBaseServerEngine;
class TnxSqlEngine;
class TnxDataDictionary;
class TnxAbstractSession;
class TnxAbstractDatabase;
class TnxAbstractCursor;
class TnxAbstractStatement;
class TnxAbstractTaskInfo;
class TnxMemoryStream;
struct TVizerFieldPlan;
class TnxFieldsDescriptor;

// The numbers of fields a table's bounds name, found in the layout Layout.
struct TVizerBoundFields {
  const TnxFieldsDescriptor* Layout = nullptr;
  std::vector<std::pair<std::string, std::int32_t>> Numbers;
};
class TnxClientTransport;
// An engine result code: 0 for success.
using TnxErrorCode = std::uint32_t;

// Enters the engine back end into the manager's table for the session kind stVizer4 (a start-up
// step; safe to call more than once).
void RegisterJivVizer4();

// --- result codes ---

// The access layer's error number of an engine result code (the table of the mapping; jivError
// for any code it does not name, jivNone for 0).
TjivErrorNumber VizerErrorNumber(TnxErrorCode Code);
// Returns for 0; otherwise raises EjivException with the mapped number, Code as the engine
// result and the engine's message text as the detail.
void VizerCheckResult(TnxErrorCode Code);
// Raises EjivException {Number, Code, Detail or the engine's text of Code}; jivNone raises nothing.
void VizerRaiseError(TjivErrorNumber Number, TnxErrorCode Code, const std::string* Detail = nullptr);
// The error of a batch that found no record before the cursor's end (8706, jivTblEof) or
// beginning (8705, jivTblBof), with the engine's text of Code: what VizerRaiseError would raise.
TJivError VizerEndOfRecords(TnxErrorCode Code);

// --- temporary tables ---
//
// Tables opened with ooTemporary are listed until they are deleted, so that a table whose
// deletion failed (a crash, a table still open elsewhere) is deleted at the next connection. The
// list is the value "TempFiles" (comma text of "session\database\table" items) of the section
// [TempTables] in an INI file of ours, read and written under an exclusive file lock.

// The list's file: $XDG_CONFIG_HOME/korvi/<program>.ini (~/.config when unset), or the file set here.
std::string VizerTempTablesFile();
// An empty name goes back to the default (tests point the list at a file of their own).
void SetVizerTempTablesFile(const std::string& FileName);
// The items of the list as they stand.
std::vector<std::string> VizerTempTables();
// Durable: the change is synced to disk before the call returns. A change is written at once
// either way, so it outlives a crash of the program; only one about a table that a crash of the
// machine would take away too (an in-memory table of an engine in this process) needs no sync,
// which cost a small statement that makes or drops such a table milliseconds on every change.
void AddTempTable(const std::string& SessionName, const std::string& DatabaseName,
                  const std::string& TableName, bool Durable = true);
// Removes the first item equal to this one without regard to letter case.
void RemoveTempTable(const std::string& SessionName, const std::string& DatabaseName,
                     const std::string& TableName, bool Durable = true);
// Deletes the tables still listed (last item first) and removes their items; an item whose
// table cannot be deleted stays and is logged at WRN.
void RetryDeleteTempTables(const Ref<IjivManager>& Manager);

// --- storage parameters ---

struct TjivVizerTableParams {
  int BlockSizeKB = 8;  // 4, 8, 16, 32 or 64
  std::int32_t InitSize = 10;
  std::int32_t GrowSize = 10;
  std::string RecordEngine;  // "static", "variable" or empty for the engine's default
  // Whether the table keeps the engine's index of the records' order of insertion. A table that
  // lives only in the server's memory and opens on a primary index goes without it: none of its
  // readers asks for that order, and every insert and delete would keep one index more.
  bool SequenceIndex = true;
};
// Reads "block-size", "init-size", "grow-size" and "record-engine" from a comma text.
TjivVizerTableParams ParseVizerTableParams(const std::string& Params);

// --- interfaces ---

class IjivVizerSession : public virtual IjivSession {
public:
  virtual std::uint32_t GetBatchBlockSize() = 0;
  virtual TnxBaseServerEngine* GetServerEngine() = 0;
  virtual TnxAbstractSession* GetEngineSession() = 0;
  // Back to the session's own table password only.
  virtual void ResetPasswords() = 0;
};

class IjivVizerDatabase : public virtual IjivDatabase {
public:
  virtual TnxAbstractDatabase* GetEngineDatabase() = 0;
};

class IjivVizerTable : public virtual IjivTable {
public:
  virtual bool GetXmlNames(int Index, std::string& Name) = 0;
  virtual void SetXmlNames(int Index, const std::string& Name) = 0;
  // Equal key searches of many records, as RecordFind of each in turn: Recs[i] holds the key in
  // its first FieldCount fields of the active index and becomes the record found (with its BLOBs
  // when asked); Found[i] says whether it was. Over a connection the searches and their BLOBs go
  // in as few requests as the server's replies allow. A record not found is an answer; false only
  // when the searches could not be made (the last error says why).
  virtual bool RecordsFind(const std::vector<void*>& Recs, bool WithBlobs, int FieldCount,
                           std::vector<bool>& Found) = 0;
  // A condition of RecordsDeleteIf: the stored record's field Name equal to, or (numbers and
  // date-times) greater than, the same field of the record the key came in.
  struct TDeleteCondition {
    std::string Name;
    bool Greater = false;
  };
  enum TDeleteResult : std::uint8_t { drDeleted, drNotMatched, drFailed };
  // Equal key searches of many records (Recs[i] holds the key in its first FieldCount fields of
  // the active index and the values the conditions compare with), each record found deleted when
  // it meets every condition: Results[i] says deleted, left (not found or a condition not met) or
  // its delete refused. Over a connection the keys go in few requests. False when the deletes
  // could not be made as a whole (Results holds what is known; the last error says why); the
  // embedded engine, whose calls are no round trips, has none of it: false with jivNotImplemented,
  // the caller deletes each record itself.
  virtual bool RecordsDeleteIf(const std::vector<const void*>& Recs, int FieldCount,
                               const std::vector<TDeleteCondition>& Conditions,
                               std::vector<TDeleteResult>& Results) = 0;
  // RecordAdd of each record in turn, each on its own: Added[i] says whether record i went in (a
  // record the unique index refuses, one added earlier in the same call among them, leaves the
  // others to go on). Over a connection the records go in few requests. False when the adds could
  // not be made as a whole (Added holds what is known; the last error says why); the embedded
  // engine, whose calls are no round trips, and a table with BLOB fields have none of it: false
  // with jivNotImplemented, the caller adds each record itself.
  virtual bool RecordsAddEach(const std::vector<const void*>& Recs, std::vector<bool>& Added) = 0;
  // RecordFind of each record's key (its first FieldCount fields of the active index), then
  // RecordModify(Recs[i], WithBlobs) of the record found, each on its own: Errors[i] is the last
  // error those two calls would leave (none when the record was changed, jivTblNoRecord when its
  // key found nothing, the change's refusal, which took back that change whole). Over a
  // connection the changes go in few requests, each with the new contents of the BLOBs the
  // record holds. Errors may end before Recs: the next record's change makes or frees a BLOB, or
  // its contents are a file link or large, and the caller changes it itself, then asks again for
  // the rest. False when the changes could not be made as a whole (Errors holds what is known;
  // the last error says why); the embedded engine, whose calls are no round trips, and a table
  // that may hold a record lock have none of it: false with jivNotImplemented, the caller
  // changes each record itself.
  virtual bool RecordsModifyForKeys(const std::vector<const void*>& Recs, bool WithBlobs, int FieldCount,
                                    std::vector<TJivError>& Errors) = 0;
  // How many commits have changed the table, this client's and others', counted by the engine
  // that holds it while this table stays open: two equal counts mean that nothing changed in
  // between, so what was read before may still serve. Over a connection one request. False when
  // it cannot be told (a closed table, a server that does not count): then treat it as changed.
  // Leaves the last error alone.
  virtual bool TableChangeCount(std::uint64_t& Count) = 0;
};

// --- session ---

class TjivVizerSession : public TjivSession, public virtual IjivVizerSession {
public:
  // Opens the engine by the connection kind; raises EjivException when it cannot.
  TjivVizerSession(const Ref<IjivManager>& Mgr, const std::string& Name,
                   TjivConnectionType ConnectionType, const std::string& Host, std::uint16_t Port,
                   const std::string& User, const std::string& Password,
                   const std::string& TablePassword, const std::string& Params);
  ~TjivVizerSession() override;

  Ref<TjivDatabase> NewDatabase(const std::string& Name) override;
  int GetBackEndNumber() override { return 23; }
  // Params: exactly one value, the database's folder.
  bool DatabaseCreate(const std::string& Name, const std::vector<TVariant>& Params) override;
  bool DatabaseDelete(const std::string& Name) override;
  void DatabaseList(TStringList& List) override;
  bool DatabaseExists(const std::string& Name) override;
  void DatabaseInfo(const std::string& Name, TStringList& Info) override;
  bool ValidTableName(const std::string& TableName) override;
  // Sends one request of the application server through a session on a server (the reply in
  // Reply at its start); an embedded session gives jivNotImplemented.
  bool ProcessRequest(int MsgID, int Timeout, const void* RequestData, int RequestDataLen,
                      Ref<IStream>& Reply, TJivError& Error) override;

  std::uint32_t GetBatchBlockSize() override { return FBatchBlockSize; }
  TnxBaseServerEngine* GetServerEngine() override { return FServerEngine; }
  TnxAbstractSession* GetEngineSession() override { return FSession; }
  void ResetPasswords() override;
  // The embedded engine (not a remote one).
  bool IsEmbedded() const { return FEmbedded; }
  // The memory limit the engine was given in megabytes (-1: the engine's own choice).
  std::int32_t MaxRAM() const;

private:
  void OpenLocalServer(const std::string& Params);
  void OpenRemote(TjivConnectionType ConnectionType, const std::string& Host, std::uint16_t Port,
                  const std::string& User, const std::string& Password, const std::string& Params);
  void CloseEngine();

  TnxBaseServerEngine* FServerEngine = nullptr;
  TnxAbstractSession* FSession = nullptr;
  std::uint32_t FBatchBlockSize = 0;
  std::unique_ptr<TnxSqlEngine> QE;
  // A remote engine's transport; stopped and freed after the engine is deactivated.
  std::unique_ptr<TnxClientTransport> FTransport;
  std::string FTablePassword;
  bool FEmbedded = false;
};

// --- database ---

class TjivVizerDatabase : public TjivDatabase, public virtual IjivVizerDatabase {
public:
  // Opens the alias Name, or with the embedded engine the folder Name; raises EjivException.
  TjivVizerDatabase(const Ref<IjivSession>& Session, const std::string& Name);
  ~TjivVizerDatabase() override;

  TnxAbstractDatabase* GetEngineDatabase() override { return FDatabase; }
  IjivVizerSession* VizerSession() const { return FVizerSession; }

  // The engine's schema of a field and index list; raises EjivException (jivTblInvalidFieldDef,
  // jivTblInvalidIndexDef) for definitions it cannot hold.
  static std::unique_ptr<TnxDataDictionary> BuildDataDictionary(const TjivFields& Fields,
                                                                const TjivIndices& Indices,
                                                                const TjivVizerTableParams& Params);

  Ref<TjivTable> NewTable(const std::string& Name, const std::string& Password,
                          const TjivFields& Fields, const TjivIndices& Indices,
                          const TjivTableInfo& TableInfo, TjivTableOpenOptions OpenOptions,
                          const TjivStoredProcedure& StoredProc,
                          const TjivBeforeRestructureProcedure& BeforeRestructure) override;
  Ref<TjivQuery> NewQuery(const std::string& Passwords, const std::string& Query, int Timeout) override;

  bool TableCreate(const std::string& Name, const std::string& Password, const TjivFields& Fields,
                   const TjivIndices& Indices, const TjivTableInfo& TableInfo, bool CanOverwrite,
                   const std::string& Params) override;
  bool TableRestructure(const std::string& Name, const std::string& Password,
                        const TjivFields& NewFields, const TjivIndices& NewIndices,
                        TVersion NewVersion, const std::string& FieldMapping) override;
  bool TableDelete(const std::string& Name) override;
  bool TablePack(const std::string& Name, const std::string& Password) override;
  bool TableEmpty(const std::string& Name, const std::string& Password) override;
  void TableList(TStringList& List) override;
  bool TableExists(const std::string& Name) override;
  bool TableRename(const std::string& OldName, const std::string& NewName) override;
  bool TableChangePassword(const std::string& Name, const std::string& OldPassword,
                           const std::string& NewPassword) override;
  bool TransactionStart(bool Snapshot) override;
  bool TransactionCommit() override;
  void TransactionRollback() override;
  void TransactionMarkCorrupted() override;
  bool TransactionInProgress() override;
  bool TableInfo(const std::string& Table, const std::string& Password, TjivTableInfo& Info) override;
  bool TableParams(const std::string& Table, const std::string& Password, std::string& Params) override;
  // A copy with the same schema, side streams and records, made by the engine itself (no SQL).
  bool TableDuplicate(const std::string& OldName, const std::string& NewName, const std::string& OldPassword,
                      const std::string& NewPassword) override;

  // Opens a cursor; the engine's result code (the cursor is the caller's, freed by
  // TnxAbstractServerObject::Free).
  TnxErrorCode OpenCursor(TnxAbstractCursor*& Cursor, const std::string& Name,
                          const std::string& Password, bool ReadOnly, bool Exclusive,
                          std::uint32_t Timeout);

private:
  // Waits for an engine task, reporting progress while the engine knows a total; a callback
  // that asks to stop cancels the task and waits for its end. The task's result code.
  TnxErrorCode WaitTask(TnxAbstractTaskInfo* Task, const std::string& Caption, int PollMs);
  bool Finish(const std::exception_ptr& E);

  TnxAbstractDatabase* FDatabase = nullptr;
  IjivVizerSession* FVizerSession = nullptr;
};

// --- table ---

class TjivVizerTable : public TjivTable, public virtual IjivVizerTable {
public:
  TjivVizerTable(const Ref<IjivDatabase>& Database, const std::string& Name,
                 const std::string& Password, const TjivFields& Fields, const TjivIndices& Indices,
                 const TjivTableInfo& TableInfo, TjivTableOpenOptions OpenOptions,
                 const TjivStoredProcedure& StoredProc,
                 const TjivBeforeRestructureProcedure& BeforeRestructure);
  ~TjivVizerTable() override;

  void Close() override;
  int GetTimeout() override;
  void SetTimeout(int Value) override;
  int GetRecordCount() override;
  void SetActiveIndex(const std::string& Name) override;
  int GetBookmarkSize() override;
  TRecReadProc GetOnCursorChange() override { return FOnCursorChange; }
  void SetOnCursorChange(const TRecReadProc& Value) override { FOnCursorChange = Value; }

  void First() override;
  void Last() override;
  bool Next() override;
  bool Prior() override;
  bool Move(int Count) override;
  bool Seek(const void* Rec, bool SearchEqual, int FieldCount, TjivTableReadingDirection Direction) override;
  bool SeekF(const TjivValues& Values, bool SearchEqual) override;
  bool RecordFind(void* Rec, bool WithBlobs, int FieldCount) override;
  bool RecordFindF(const TjivValues& Values, void* Rec, bool WithBlobs) override;
  bool RecordFindFFields(const TjivValues& Values, void* Rec, bool WithBlobs, const std::vector<int>& Fields) override;
  bool RecordsFind(const std::vector<void*>& Recs, bool WithBlobs, int FieldCount, std::vector<bool>& Found) override;
  bool RecordsDeleteIf(const std::vector<const void*>& Recs, int FieldCount,
                       const std::vector<TDeleteCondition>& Conditions, std::vector<TDeleteResult>& Results) override;
  bool RecordsAddEach(const std::vector<const void*>& Recs, std::vector<bool>& Added) override;
  bool RecordsModifyForKeys(const std::vector<const void*>& Recs, bool WithBlobs, int FieldCount,
                            std::vector<TJivError>& Errors) override;
  bool TableChangeCount(std::uint64_t& Count) override;
  bool RecordRead(void* Rec, bool WithBlobs) override;
  bool RecordReadBlobs(void* Rec, const std::vector<std::string>& BlobFields) override;
  bool RecordsRead(void* Recs, int RecCount, int& RecRead, bool WithBlobs,
                   TjivTableReadingDirection Direction) override;
  bool RecordsReadFields(void* Recs, int RecCount, int& RecRead, bool WithBlobs, TjivTableReadingDirection Direction,
                         const std::vector<int>& Fields) override;
  bool RecordsReadWriteEverySlot() override;
  bool GetBookmark(TBytes& Bookmark) override;
  bool SetToBookmark(const TBytes& Bookmark) override;
  bool RangeApply(const void* Rec1, const void* Rec2, int FieldCount1, int FieldCount2) override;
  bool RangeApplyF(const TjivValues& Values1, const TjivValues& Values2) override;
  void RangeClear() override;
  bool FilterApply(const std::string& Name, const std::string& Definition) override;
  bool FilterApplyBounds(const std::string& Name, const TjivFieldBoundsList& Bounds) override;
  bool FilterRemove(const std::string& Name) override;

  TjivTableInfo GetTableInfo() override;
  bool SetTableInfo(const TjivTableInfo& Info) override;
  std::string GetTableParams() override;
  bool RecordAdd(const void* Rec) override;
  bool RecordsAdd(const void* Recs, int RecCount) override;
  bool RecordModify(const void* Rec, bool WithBlobs) override;
  bool RecordDelete() override;
  bool Clear() override;
  bool AutoIncSet(std::uint32_t Value) override;
  void TableStreamList(TStringList& List) override;
  bool TableStreamRead(const std::string& Name, const Ref<IStream>& Stream) override;
  bool TableStreamWrite(const std::string& Name, const Ref<IStream>& Stream) override;
  bool TableStreamDelete(const std::string& Name) override;
  bool TableLockAcquire() override;
  bool TableLockRelease() override;
  TjivLockType TableIsLocked() override;
  bool TableChangePassword(const std::string& NewPassword) override;
  bool RecordLockAcquire() override;
  bool RecordLockRelease() override;
  TjivLockType RecordIsLocked() override;
  // Walks the records from the current one for the first whose fields equal the values.
  bool Locate(const std::vector<std::string>& Fields, const TjivValues& Values,
              bool CaseSensitive) override;

  bool GetXmlNames(int Index, std::string& Name) override;
  void SetXmlNames(int Index, const std::string& Name) override;

  TnxAbstractCursor* EngineCursor() const { return FCursor; }

private:
  friend class TjivVizerRecordKit;
  void OpenTable(const TjivFields& Fields, const TjivIndices& Indices, const TjivTableInfo& TableInfo,
                 TjivTableOpenOptions OpenOptions, const TjivBeforeRestructureProcedure& BeforeRestructure);
  TnxErrorCode OpenEngineCursor();
  void ReadTableInfo();
  void WriteTableInfo();
  bool BuildAndCheckFieldInfo(const TjivFields& Fields, bool Strict);
  bool BuildAndCheckIndexInfo(const TjivIndices& Indices, bool Strict);
  bool RestructureOnOpen(const TjivFields& Fields, const TjivIndices& Indices, const TjivTableInfo& TableInfo);
  void Adjust();
  void CursorMoved() { FCursorChanged = true; }
  TjivVizerDatabase* VizerDb() const;
  bool Remote() const;
  // Whether a change of this temporary table's list item is synced (AddTempTable).
  bool TempListDurable() const;
  // Every operation's end: the exception becomes the last error, then the result rule.
  bool Caught(const std::exception_ptr& E);
  // The exception as the last error, without the result rule.
  void NoteCaught(const std::exception_ptr& E);
  // A search's "no such record" with the engine's code, as Caught makes it of the thrown error.
  bool NoRecord(TnxErrorCode Code);
  void NeedCursor() const;
  // A record of the table's record size with the values set into the key fields of the active index.
  std::vector<std::uint8_t> KeyRecord(const TjivValues& Values);
  // Gives back what a record of KeyRecord holds: only the active index's fields hold anything.
  void NullKeyRecord(std::vector<std::uint8_t>& Rec);
  // The callers' records in the table's physical form, one after another in Keys; the place of each.
  template <class TRec>
  std::vector<const std::uint8_t*> PhysicalRecords(const std::vector<TRec>& Recs, std::vector<std::uint8_t>& Keys);
  bool ApplyRange(const void* Rec1, const void* Rec2, int FieldCount1, int FieldCount2);
  // Whether a transaction is open on the engine database of this process that the cursor writes
  // in (false over a connection, where the question is a round trip).
  bool InLocalTransaction();
  TnxMemoryStream& BatchStream();
  // The conversion of the fields, worked out at its first use after the dictionary or the field
  // list changed (both drop it).
  const TVizerFieldPlan* FieldPlan();
  // The conversion of the active index's fields alone, for a record that serves only as a key
  // (a search, a seek, a range's ends): the engine builds the key of those fields, so the rest of
  // a record converted whole was work for nothing. FieldPlan() where no index is active.
  const TVizerFieldPlan* KeyPlan();
  // The search for the key FRecBuf holds (the engine's form): the record found read into Rec,
  // whole or (Fields) those fields with the others emptied. False with the last error set, "no
  // record" among them, never thrown.
  bool FindForKey(void* Rec, bool WithBlobs, int FieldCount, const std::vector<int>* Fields);
  // RecordFindF and RecordFindFFields (Fields null: whole records).
  bool FindByValues(const TjivValues& Values, void* Rec, bool WithBlobs, const std::vector<int>* Fields);
  // The key of a search made in the table's kept key record (FKeyRec): a record of the table's
  // size made and emptied for each of thousands of searches in turn was a visible part of them.
  // Its key fields are emptied again when it goes, so the kept record is all zeros between uses.
  class TKeptKeyRecord {
  public:
    TKeptKeyRecord(TjivVizerTable& Table, const TjivValues& Values);
    ~TKeptKeyRecord() { Release(); }
    TKeptKeyRecord(const TKeptKeyRecord&) = delete;
    TKeptKeyRecord& operator=(const TKeptKeyRecord&) = delete;
    const void* Data() const { return FRec->data(); }

  private:
    void Release();
    TjivVizerTable& FTable;
    std::vector<std::uint8_t> FOwn;
    std::vector<std::uint8_t>* FRec = nullptr;
    bool FKept = false;
  };
  // A batch read by Plan (FieldPlan() when null).
  bool ReadRecords(void* Recs, int RecCount, int& RecRead, bool WithBlobs, TjivTableReadingDirection Direction,
                   const TVizerFieldPlan* Plan);

  TnxAbstractCursor* FCursor = nullptr;
  // The cursor last asked whether it is of this process, the answer and the bounded fields'
  // numbers found in its layout (FilterApplyBounds).
  TnxAbstractCursor* FBoundsCursor = nullptr;
  bool FBoundsLocal = false;
  TVizerBoundFields FBoundFields;
  // The last bounds filter made in the engine (FilterApplyBounds): while on, it is the filter of
  // that name; once its caller removes it, it stays in the cursor switched off, so that the same
  // bounds set again (a reader that filters each of many short ranges alike) switch it on instead
  // of building a filter anew. Another filter's bounds, any other filter of the name, a removal
  // of every filter and the cursor's end let it go.
  struct {
    TnxAbstractCursor* Cursor = nullptr;
    std::string Name;
    TjivFieldBoundsList Bounds;
    std::uint32_t Id = 0;
    bool On = false;
  } FKeptBounds;
  // Lets the kept bounds filter go, from the cursor too when Engine is set and it is the cursor's.
  void DropKeptBounds(bool Engine);
  // Takes the filter Old of that name away before another takes the name: the kept bounds filter
  // with its keeping, any other from the cursor.
  void RemoveNamedFilter(const TjivFilterInfo& Old, const std::string& Name);
  std::unique_ptr<TnxMemoryStream> FBatch;
  TnxDataDictionary* FDict = nullptr;
  std::shared_ptr<const TVizerFieldPlan> FPlan;
  // The plan of the fields a reader of some of them asked last (RecordsReadFields), of FSubsetOf.
  std::shared_ptr<const TVizerFieldPlan> FSubsetPlan;
  // Held, so that a plan made anew is never taken for the old one at its address.
  std::shared_ptr<const TVizerFieldPlan> FSubsetOf;
  std::vector<int> FSubsetFields;
  // The key plan of the index whose fields (by place in the field list) FKeyFields holds, of FKeyOf;
  // FKeyPhys the same fields by their engine numbers.
  std::shared_ptr<const TVizerFieldPlan> FKeyPlan;
  std::shared_ptr<const TVizerFieldPlan> FKeyOf;
  std::vector<int> FKeyFields, FKeyPhys, FKeyScratch;
  // The plan of the fields a search of some of them asked last (RecordFindFFields), of FFindOf.
  std::shared_ptr<const TVizerFieldPlan> FFindPlan;
  std::shared_ptr<const TVizerFieldPlan> FFindOf;
  std::vector<int> FFindFields;
  // The searches' key records: the layer's form (TKeptKeyRecord) and the engine's.
  std::vector<std::uint8_t> FKeyRec, FFindKey;
  bool FKeyRecInUse = false;
  std::vector<std::uint8_t> FRecBuf;
  // A range's ends in the engine's form, kept from range to range (the engine copies the keys).
  std::vector<std::uint8_t> FRangeLow, FRangeHigh;
  TjivTableInfo FTblInfo;
  bool FHasBlobs = false;
  bool FHasCalcFld = false;
  bool FReadRecsStop = false;
  struct {
    bool Adjusted = false;
    TjivTableReadingDirection Direction = rdForward;
  } FStatusPos;
  bool FCursorChanged = false;
  TRecReadProc FOnCursorChange;
  std::string FOpenPassword;
  bool FReadOnly = false;
  bool FExclusive = false;
  // The request counter of the connection the cursor talks over (nullptr for the embedded
  // engine, whose calls are no round trips).
  const std::atomic<std::int64_t>* SentRequests() const;
  // The record a key search found, as the server gave it, with the connection's request count
  // just after the search: while no request has left the connection since, the cursor still
  // stands on it and a change of it needs no second read.
  std::vector<std::uint8_t> FFoundRec;
  TnxAbstractCursor* FFoundCursor = nullptr;
  std::int64_t FFoundAfter = -1;
  // Whether this cursor may hold a record lock of the engine: only RecordLockAcquire gives it
  // one (every read and insert here asks for none, and a change keeps only a lock held before);
  // releasing all of them clears it. Without one the engine cannot answer that the record is
  // locked by us, so a change does not ask.
  bool FMayHoldRecordLock = false;
  // A change whose BLOBs are all rewrites of BLOBs the record holds already, sent over a
  // connection as one request carrying their contents (Blobs by the fields' physical index); false
  // when it is not such a change or the cursor is the embedded engine's (nothing was written).
  bool ModifyCarryingBlobs(const std::vector<Ref<IStream>>& Blobs);
};

// --- query ---

class TjivVizerQuery : public TjivQuery {
public:
  TjivVizerQuery(const Ref<IjivDatabase>& Database, int Timeout, const std::string& Query,
                 const std::string& Passwords);
  // A second cursor over the result of Source.
  explicit TjivVizerQuery(TjivVizerQuery* Source);
  ~TjivVizerQuery() override;

  int GetTimeout() override;
  void SetTimeout(int Value) override;
  void SetActiveIndex(const std::string& Name) override;
  int GetRecordCount() override;
  int GetBookmarkSize() override;
  TjivDataSet* GetDataSet() override;
  Ref<IjivDataSource> Duplicate() override;
  TRecReadProc GetOnCursorChange() override { return nullptr; }
  void SetOnCursorChange(const TRecReadProc&) override {}

  void First() override;
  void Last() override;
  bool Next() override;
  bool Prior() override;
  bool Move(int Count) override;
  bool Seek(const void* Rec, bool SearchEqual, int FieldCount, TjivTableReadingDirection Direction) override;
  bool SeekF(const TjivValues& Values, bool SearchEqual) override;
  bool RecordFind(void* Rec, bool WithBlobs, int FieldCount) override;
  bool RecordFindF(const TjivValues& Values, void* Rec, bool WithBlobs) override;
  bool RecordRead(void* Rec, bool WithBlobs) override;
  bool RecordReadBlobs(void* Rec, const std::vector<std::string>& BlobFields) override;
  bool RecordsRead(void* Recs, int RecCount, int& RecRead, bool WithBlobs,
                   TjivTableReadingDirection Direction) override;
  bool GetBookmark(TBytes& Bookmark) override;
  bool SetToBookmark(const TBytes& Bookmark) override;
  bool RangeApply(const void* Rec1, const void* Rec2, int FieldCount1, int FieldCount2) override;
  bool RangeApplyF(const TjivValues& Values1, const TjivValues& Values2) override;
  void RangeClear() override;
  bool FilterApply(const std::string& Name, const std::string& Definition) override;
  bool FilterRemove(const std::string& Name) override;
  bool CopyToTable(const Ref<IjivSession>& Session, const Ref<IjivDatabase>& Database,
                   const std::string& Table, const TjivIndices& Indices,
                   const TjivTableInfo& TableInfo) override;
  void Close() override;

private:
  friend class TjivVizerRecordKit;
  void Prepare();
  bool Caught(const std::exception_ptr& E);
  bool NeedCursor();
  void Adjust();
  TjivVizerDatabase* VizerDb() const;

  TnxAbstractCursor* FCursor = nullptr;
  TnxAbstractStatement* FStatement = nullptr;
  std::unique_ptr<TnxDataDictionary> FDict;
  std::vector<std::uint8_t> FRecBuf;
  std::unique_ptr<TnxMemoryStream> FBatch;
  bool FHasBlobs = false;
  bool FCanModify = false;
  bool FReadRecsStop = false;
  struct {
    bool Adjusted = false;
    TjivTableReadingDirection Direction = rdForward;
  } FStatusPos;
};

}  // namespace korvi
