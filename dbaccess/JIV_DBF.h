#pragma once
// The dBase back end of the database access layer: a folder of dBase files looks like a
// database. It reads and writes records sequentially, keeps bookmarks, a filter expression and
// a multi-field locate; it has no indices, key search, ranges, transactions or SQL and reports
// those as not supported.
//
// A table name is a file name inside the database's folder (its extension replaced by ".dbf");
// a name with a path separator or ".." is refused.
//
// Record values: RecordRead fills the caller's record buffer from the current record; SetValue
// on a record buffer writes into the buffer, SetValue without one (a null buffer) keeps the
// value pending for the next RecordAdd or RecordModify of the current record. GetTrueValue
// without a buffer reads the current record.

#include <map>
#include <memory>
#include <string>

#include "dbaccess/JIV.h"
#include "dbaccess/T_Dbf.h"

namespace korvi {

// Enters the dBase back end into the manager's table for the session kind stDBF (a start-up
// step; safe to call more than once).
void RegisterJivDBF();

class IjivDBFDatabase : public virtual IInterface {
public:
  virtual std::string FetchDbPath() = 0;
};

class IjivDBFTable : public virtual IjivTable {
public:
  virtual void SetUTF8Coding(bool Value) = 0;
  virtual bool GetUTF8Coding() = 0;
  virtual void SetAnsiCoding(bool Value) = 0;
  virtual bool GetAnsiCoding() = 0;
};

class TjivDBFSession : public TjivSession {
public:
  TjivDBFSession(const Ref<IjivManager>& Mgr, const std::string& Name,
                 TjivConnectionType ConnectionType, const std::string& Host, std::uint16_t Port,
                 const std::string& User, const std::string& Password,
                 const std::string& TablePassword, const std::string& Params);

  Ref<TjivDatabase> NewDatabase(const std::string& Name) override;
  int GetBackEndNumber() override { return stDBF; }
  // Params[0] is the folder of the database.
  bool DatabaseCreate(const std::string& Name, const std::vector<TVariant>& Params) override;
  bool DatabaseDelete(const std::string& Name) override;
  void DatabaseList(TStringList& List) override;
  bool DatabaseExists(const std::string& Name) override;
  void DatabaseInfo(const std::string& Name, TStringList& Info) override;
  // A plain file name: not empty, no path separator, no "..".
  bool ValidTableName(const std::string& TableName) override;
  bool ProcessRequest(int MsgID, int Timeout, const void* RequestData, int RequestDataLen,
                      Ref<IStream>& Reply, TJivError& Error) override;

private:
  std::map<std::string, std::string> FDbList;  // upper-case name -> folder
};

class TjivDBFDatabase : public TjivDatabase, public virtual IjivDBFDatabase {
public:
  // Opens a registered database, or a folder given as the name (registering it).
  TjivDBFDatabase(const Ref<IjivSession>& Session, const std::string& Name);

  std::string FetchDbPath() override { return FPath; }
  // The file of a table; raises jivTblInvalidName for a name that is no plain file name.
  std::string TableFileName(const std::string& Name) const;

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
  // Creates the table's file exclusively, empty, to hold the name until the table is made.
  bool TableReserve(const std::string& Name) override;
  bool TableRename(const std::string& OldName, const std::string& NewName) override;
  bool TableChangePassword(const std::string& Name, const std::string& OldPassword,
                           const std::string& NewPassword) override;
  bool TransactionStart(bool Snapshot) override;
  bool TransactionCommit() override;
  void TransactionRollback() override;
  void TransactionMarkCorrupted() override;
  bool TransactionInProgress() override;
  bool TableInfo(const std::string& Table, const std::string& Password, TjivTableInfo& Info) override;
  // "LanguageId=Ascii" for a table written with the ANSI language driver, else empty.
  bool TableParams(const std::string& Table, const std::string& Password, std::string& Params) override;
  // Copies the table's files (a dBase folder has no SQL to do it).
  bool TableDuplicate(const std::string& OldName, const std::string& NewName,
                      const std::string& OldPassword, const std::string& NewPassword) override;

private:
  std::string FDbName;
  std::string FPath;
};

class TjivDBFTable : public TjivTable, public virtual IjivDBFTable {
public:
  TjivDBFTable(const Ref<IjivDatabase>& Database, const std::string& Name,
               const std::string& Password, const TjivFields& Fields, const TjivIndices& Indices,
               const TjivTableInfo& TableInfo, TjivTableOpenOptions OpenOptions,
               const TjivStoredProcedure& StoredProc);
  ~TjivDBFTable() override;

  void SetUTF8Coding(bool Value) override { FTable.SetUTF8Coding(Value); }
  bool GetUTF8Coding() override { return FTable.UTF8Coding(); }
  void SetAnsiCoding(bool Value) override { FTable.SetAnsiCoding(Value); }
  bool GetAnsiCoding() override { return FTable.AnsiCoding(); }

  int GetTimeout() override { return 0; }
  void SetTimeout(int) override {}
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

  TjivValue GetTrueValue(const void* Rec, int Field) override;
  using TjivDataSource::GetTrueValue;
  void SetValue(void* Rec, int Field, const TjivValue& Value) override;
  using TjivDataSource::SetValue;

  TjivTableInfo GetTableInfo() override;
  bool SetTableInfo(const TjivTableInfo& Info) override;
  std::string GetTableParams() override;
  bool RecordAdd(const void* Rec) override;
  bool RecordsAdd(const void* Recs, int RecCount) override;
  bool RecordModify(const void* Rec, bool WithBlobs) override;
  bool RecordDelete() override;
  bool Clear() override;
  // A dBase table numbers a new record after the largest value its records hold: it follows
  // records written with values of their own already.
  bool AutoIncSet(std::uint32_t) override { return true; }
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
  bool Locate(const std::vector<std::string>& Fields, const TjivValues& Values,
              bool CaseSensitive) override;
  void Close() override;

  // The dBase field kind behind a field of the data source.
  char FieldKind(int Field) const;

private:
  // The current record's value of a field, converted to the field's layer type.
  TjivValue CurrentValue(const TjivFieldInfo& F);
  // Writes the pending values, or all fields of Rec, into the edited record and posts it.
  bool WriteRecord(bool Append, const void* Rec, bool WithBlobs);
  void PutField(const TjivFieldInfo& F, const TjivValue& Value);
  void ClearPending() { FRecValue.clear(); }
  void CursorChanged();

  TDbf FTable;
  bool FHasBlobs = false;
  bool FRangeAct = false;
  bool FLocked = false;
  std::map<std::uint16_t, TjivValue> FRecValue;  // values set for the next write, by field
  TRecReadProc FOnCursorChange;
  std::string FFileName;
};


}  // namespace korvi
