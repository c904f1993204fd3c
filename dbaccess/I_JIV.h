#pragma once
// The interfaces of the database access layer: the manager, sessions, databases and the data
// sources (tables and query results) through which every table of the system is read and written.
//
// Every object keeps the error of its last operation (LastError) and returns a plain success
// value; a data source whose ExceptionOnError is set raises EjivException instead.
//
// Record buffers are plain blocks laid out by the data source's field list (docs/record-buffers.md),
// allocated zero-filled by the caller in the size GetRecordSize reports.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/T_Xml.h"
#include "dbaccess/T_JIV.h"
#include "rtl/StringList.h"

namespace korvi {

class IjivManager;
class IjivSession;
class IjivDatabase;
class IjivDataSource;
class IjivTable;
class IjivQuery;
class TjivDataSet;

class IjivManager : public virtual IInterface {
public:
  virtual TJivError LastError() = 0;
  virtual std::string LastErrorStr() = 0;
  virtual Ref<IjivSession> Session(const std::string& Name) = 0;
  virtual int SessionCount() = 0;
  virtual TjivSessionConfig GetSessionConfig(int Index) = 0;
  virtual TjivSessionConfig GetSessionConfigByName(const std::string& Name) = 0;
  virtual std::string DefaultSession() = 0;
  virtual void SetDefaultSession(const std::string& Name) = 0;
  virtual Ref<IjivSession> SessionOpen(const std::string& Name) = 0;
  virtual void SessionClose(const std::string& Name) = 0;
  virtual bool SessionAdd(const TjivSessionConfig& Cfg) = 0;
  virtual bool SessionAdd(const Ref<IjivSession>& Sess) = 0;
  virtual void SessionList(TStringList& List) = 0;
  virtual bool SessionExists(const std::string& Name) = 0;
  virtual void SessionInfo(const std::string& Name, TStringList& Info) = 0;
  virtual void SessionInfo(int Index, TStringList& Info) = 0;
  virtual int SessionIndex(const std::string& Name) = 0;
  virtual std::string SessionFindByType(TjivSessionType DbType) = 0;
  virtual void DatabaseList(const std::string& SessionName, TStringList& List) = 0;
  virtual void TableList(const std::string& SessionName, const std::string& DatabaseName,
                         TStringList& List) = 0;
  virtual Ref<IjivQuery> ExecQuery(const std::string& Session, const std::string& Database,
                                   const std::string& Passwords, const std::string& Query,
                                   int Timeout) = 0;
  virtual Ref<IjivTable> TableOpen(const std::string& Session, const std::string& Database,
                                   const std::string& Table, const std::string& Password) = 0;
  virtual Ref<IjivTable> TableOpen(const std::string& Session, const std::string& Database,
                                   const std::string& Table, const std::string& Password,
                                   const TjivFields& Fields, const TjivIndices& Indices,
                                   const TjivTableInfo& TableInfo, TjivTableOpenOptions OpenOptions,
                                   const TjivStoredProcedure& StoredProc,
                                   const TjivBeforeRestructureProcedure& BeforeRestructure) = 0;
  virtual bool TableCreate(const std::string& Session, const std::string& Database,
                           const std::string& Table, const std::string& Password,
                           const TjivFields& Fields, const TjivIndices& Indices,
                           const TjivTableInfo& TableInfo, bool CanOverwrite,
                           const std::string& Params) = 0;
  virtual Ref<IjivTable> TableNew(const std::string& Session, const std::string& Database,
                                  const std::string& Table, const std::string& Password,
                                  const TjivFields& Fields, const TjivIndices& Indices,
                                  const TjivTableInfo& TableInfo, const std::string& CreateParams,
                                  TjivTableOpenOptions OpenOptions,
                                  const TjivStoredProcedure& StoredProc) = 0;
  virtual bool TableDelete(const std::string& Session, const std::string& Database,
                           const std::string& Table) = 0;
  virtual bool TableExists(const std::string& Session, const std::string& Database,
                           const std::string& Table) = 0;
  virtual bool TableRename(const std::string& Session, const std::string& Database,
                           const std::string& OldName, const std::string& NewName) = 0;
  virtual bool TableChangePassword(const std::string& Session, const std::string& Database,
                                   const std::string& Name, const std::string& OldPassword,
                                   const std::string& NewPassword) = 0;
  virtual bool TableDuplicate(const std::string& Session, const std::string& Database,
                              const std::string& OldName, const std::string& NewName,
                              const std::string& OldPassword, const std::string& NewPassword) = 0;
  virtual TReadResult TableCopy(const Ref<IjivDataSource>& SrcTable,
                                const std::string& DestSessionName,
                                const std::string& DestDatabaseName,
                                const std::string& DestTableName, const std::string& DestPassword,
                                std::uint32_t DestOwner, const std::string& DestAppName,
                                bool CanOverwrite, const TjivCopyTableProcedure& CopyProc,
                                void* Cookie) = 0;
  virtual bool TablePack(const std::string& Session, const std::string& Database,
                         const std::string& Table, const std::string& Password) = 0;
  virtual bool TableEmpty(const std::string& Session, const std::string& Database,
                          const std::string& Table, const std::string& Password) = 0;
};

class IjivSession : public virtual IInterface {
public:
  virtual std::string GetName() = 0;
  virtual bool IsVizer3() = 0;
  virtual TJivError LastError() = 0;
  virtual std::string LastErrorStr() = 0;
  virtual TjivSessionType GetSessionType() = 0;
  virtual TjivConnectionType GetConnectionType() = 0;
  virtual std::thread::id GetThreadId() = 0;
  virtual Ref<IjivDatabase> GetDatabase(const std::string& Name) = 0;
  virtual int GetBackEndNumber() = 0;
  virtual void SetOnProgress(const TJivOnProgress& Value) = 0;
  virtual TJivOnProgress GetOnProgress() = 0;
  virtual Ref<IjivDatabase> DatabaseOpen(const std::string& Name) = 0;
  virtual bool DatabaseClose(const std::string& Name) = 0;
  virtual bool DatabaseCreate(const std::string& Name, const std::vector<TVariant>& Params) = 0;
  virtual bool DatabaseDelete(const std::string& Name) = 0;
  virtual void DatabaseList(TStringList& List) = 0;
  virtual bool DatabaseExists(const std::string& Name) = 0;
  virtual void DatabaseInfo(const std::string& Name, TStringList& Info) = 0;
  virtual bool ValidTableName(const std::string& TableName) = 0;
  virtual bool ProcessRequest(int MsgID, int Timeout, const void* RequestData, int RequestDataLen,
                              Ref<IStream>& Reply, TJivError& Error) = 0;
  virtual void Close() = 0;
};

class IjivDatabase : public virtual IInterface {
public:
  virtual TJivError LastError() = 0;
  virtual std::string LastErrorStr() = 0;
  virtual std::string GetName() = 0;
  virtual Ref<IjivSession> GetSession() = 0;
  virtual Ref<IjivQuery> ExecQuery(const std::string& Passwords, const std::string& Query,
                                   int Timeout) = 0;
  virtual Ref<IjivTable> TableOpen(const std::string& Name, const std::string& Password,
                                   const TjivFields& Fields, const TjivIndices& Indices,
                                   const TjivTableInfo& TableInfo, TjivTableOpenOptions OpenOptions,
                                   const TjivStoredProcedure& StoredProc,
                                   const TjivBeforeRestructureProcedure& BeforeRestructure) = 0;
  virtual void ReferenceClose() = 0;
  virtual bool TableCreate(const std::string& Name, const std::string& Password,
                           const TjivFields& Fields, const TjivIndices& Indices,
                           const TjivTableInfo& TableInfo, bool CanOverwrite,
                           const std::string& Params) = 0;
  virtual bool TableRestructure(const std::string& Name, const std::string& Password,
                                const TjivFields& NewFields, const TjivIndices& NewIndices,
                                TVersion NewVersion, const std::string& FieldMapping) = 0;
  virtual bool TableDelete(const std::string& Name) = 0;
  virtual bool TablePack(const std::string& Name, const std::string& Password) = 0;
  virtual bool TableEmpty(const std::string& Name, const std::string& Password) = 0;
  virtual void TableList(TStringList& List) = 0;
  virtual bool TableExists(const std::string& Name) = 0;
  virtual bool TableRename(const std::string& OldName, const std::string& NewName) = 0;
  virtual bool TableChangePassword(const std::string& Name, const std::string& OldPassword,
                                   const std::string& NewPassword) = 0;
  virtual bool TableDuplicate(const std::string& OldName, const std::string& NewName,
                              const std::string& OldPassword, const std::string& NewPassword) = 0;
  virtual bool TransactionStart(bool Snapshot) = 0;
  virtual bool TransactionCommit() = 0;
  virtual void TransactionRollback() = 0;
  virtual void TransactionMarkCorrupted() = 0;
  virtual bool TransactionInProgress() = 0;
  virtual bool TableInfo(const std::string& Table, const std::string& Password,
                         TjivTableInfo& Info) = 0;
  virtual bool TableParams(const std::string& Table, const std::string& Password,
                           std::string& Params) = 0;
  virtual std::string GetUniqueTableName(const std::string& Prefix, const std::string& Suffix) = 0;
};

class IjivDataSource : public virtual IInterface {
public:
  virtual std::string GetName() = 0;
  virtual std::string GetPassword() = 0;
  virtual TJivFullName GetFullName() = 0;
  virtual Ref<IjivDatabase> GetDatabase() = 0;
  virtual int GetFieldCount() = 0;
  virtual int GetIndexCount() = 0;
  virtual TjivField GetField(int Index) = 0;
  virtual TjivIndex GetIndex(int Index) = 0;
  virtual TjivFields GetFields() = 0;
  virtual TjivIndices GetIndices() = 0;
  virtual const TjivFieldsInfo& GetFieldsInfo() = 0;
  virtual const TjivIndicesInfo& GetIndicesInfo() = 0;
  virtual bool GetFiltered() = 0;
  virtual int GetFilterCount() = 0;
  virtual TjivFilter GetFilter(int Index) = 0;
  virtual TjivFilters GetFilters() = 0;
  virtual int GetRecordSize() = 0;
  virtual TJivError LastError() = 0;
  virtual std::string LastErrorStr() = 0;
  virtual int GetRecordCount() = 0;
  virtual std::string GetActiveIndex() = 0;
  virtual void SetActiveIndex(const std::string& Name) = 0;
  virtual std::string GetPrimaryIndex() = 0;
  virtual bool GetExceptionOnError() = 0;
  virtual void SetExceptionOnError(bool Value) = 0;
  virtual std::string GetIndexField(int Index, int Column) = 0;
  virtual int GetIndexFieldCount(int Index) = 0;
  virtual int GetBookmarkSize() = 0;
  // The data-set adapter of this data source, made on first request, owned by the data source.
  virtual TjivDataSet* GetDataSet() = 0;
  virtual TjivStoredProcedure GetStoredProc() = 0;
  virtual void SetStoredProc(const TjivStoredProcedure& Value) = 0;
  virtual std::string GetFieldCaption(int Index) = 0;
  virtual void SetFieldCaption(int Index, const std::string& Value) = 0;
  virtual TRecReadProc GetOnCursorChange() = 0;
  virtual void SetOnCursorChange(const TRecReadProc& Value) = 0;
  virtual Ref<IjivDataSource> Duplicate() = 0;

  // Cursor.
  virtual void First() = 0;
  virtual void Last() = 0;
  virtual bool Next() = 0;
  virtual bool Prior() = 0;
  virtual bool Move(int Count) = 0;
  virtual bool Seek(const void* Rec, bool SearchEqual, int FieldCount,
                    TjivTableReadingDirection Direction) = 0;
  virtual bool SeekF(const TjivValues& Values, bool SearchEqual) = 0;
  virtual bool RecordFind(void* Rec, bool WithBlobs, int FieldCount) = 0;
  virtual bool RecordFindF(const TjivValues& Values, void* Rec, bool WithBlobs) = 0;
  // As RecordFindF, with only the listed fields (places in GetFields) of the record found read
  // into Rec and the others left empty, as RecordNull leaves them: a look-up of one or two fields
  // of a long record pays for those alone. Not found, Rec is as RecordFindF leaves it. A source
  // that reads whole records gives it whole; a reader asks for the fields a calculated-field
  // handler may need as it does of RecordsReadFields.
  virtual bool RecordFindFFields(const TjivValues& Values, void* Rec, bool WithBlobs, const std::vector<int>& Fields) {
    return RecordFindF(Values, Rec, WithBlobs);
  }
  virtual bool RecordRead(void* Rec, bool WithBlobs) = 0;
  virtual bool RecordReadBlobs(void* Rec, const std::vector<std::string>& BlobFields) = 0;
  virtual bool RecordsRead(void* Recs, int RecCount, int& RecRead, bool WithBlobs,
                           TjivTableReadingDirection Direction) = 0;
  virtual bool RecordsReadAll(void* Recs, int RecCount, bool WithBlobs,
                              TjivTableReadingDirection Direction) = 0;
  // As RecordsRead, with only the listed fields (places in GetFields) read into the records and
  // the others left empty, as RecordNull leaves them: a reader of a few fields of long records
  // (a list's shown columns) pays for those alone. A source that reads whole records gives them
  // whole. A calculated-field handler may need other fields of the record: a reader asks for
  // them too unless StoredProcOwnFields says the handler needs none.
  virtual bool RecordsReadFields(void* Recs, int RecCount, int& RecRead, bool WithBlobs,
                                 TjivTableReadingDirection Direction, const std::vector<int>& Fields) {
    return RecordsRead(Recs, RecCount, RecRead, WithBlobs, Direction);
  }
  // Whether RecordsRead writes every text and stream slot of each record it reads (an empty one
  // emptied), so that a reader may read its next batch over the last one's slots without giving
  // them back first. A source that may leave a slot as it was says no.
  virtual bool RecordsReadWriteEverySlot() { return false; }
  // Whether the calculated-field handler (SetStoredProc) answers each field from that field of the
  // record alone. Set by whoever sets the handler; a new handler is taken to need every field.
  virtual bool StoredProcOwnFields() { return false; }
  virtual void SetStoredProcOwnFields(bool Value) {}
  // The fields (by place in GetFields) that the calculated-field handler may give a value of its
  // own: GetValue gives the others as read without asking it, which a list's export asks for each
  // shown value of every record. Empty, as after every SetStoredProc: any field; a place beyond
  // the list is asked too. Set by whoever sets the handler, after it.
  virtual std::vector<bool> StoredProcAsked() { return {}; }
  virtual void SetStoredProcAsked(const std::vector<bool>& Fields) {}
  virtual bool GetBookmark(TBytes& Bookmark) = 0;
  virtual bool SetToBookmark(const TBytes& Bookmark) = 0;
  virtual bool RangeApply(const void* Rec1, const void* Rec2, int FieldCount1, int FieldCount2) = 0;
  virtual bool RangeApplyF(const TjivValues& Values1, const TjivValues& Values2) = 0;
  virtual void RangeClear() = 0;
  virtual bool FilterApply(const std::string& Name, const std::string& Definition) = 0;
  // The filter of JivBoundsCondition(Bounds) under Name. A back end that can test the fields of
  // its records directly does so instead of parsing the condition: a reader that applies new
  // numbers at every call (a map's rectangle) pays no translation for them.
  virtual bool FilterApplyBounds(const std::string& Name, const TjivFieldBoundsList& Bounds) {
    return FilterApply(Name, JivBoundsCondition(Bounds));
  }
  virtual bool FilterRemove(const std::string& Name) = 0;

  // Record buffers and values.
  virtual void RecordNull(void* Rec) = 0;
  virtual bool RecordIsNull(const void* Rec) = 0;
  virtual void RecordNullField(void* Rec, int Field) = 0;
  virtual void RecordNullField(void* Rec, const std::string& FieldName) = 0;
  virtual void RecordNullDynFields(void* Rec) = 0;
  // RecordNullDynFields of Count records laid one after another in the record size (a batch
  // read's buffer), under one hold of the reference table instead of one per slot.
  virtual void RecordsNullDynFields(void* Recs, int Count) = 0;
  virtual void RecordCopy(const void* Src, void* Dest, bool WithBlobs) = 0;
  virtual void RecordMove(void* Src, void* Dest) = 0;
  virtual int FieldCompare(const void* Rec1, const void* Rec2, int FieldIndex, bool CaseSensitive) = 0;
  virtual int RecordCompare(const void* Rec1, const void* Rec2, bool CaseSensitive) = 0;
  virtual int RecordCompareIndexFields(const void* Rec1, const void* Rec2,
                                       const std::string& IndexName) = 0;
  virtual void RecordSetIndexFields(void* Rec, const TjivValues& Values,
                                    const std::string& IndexName) = 0;
  virtual TjivValue GetValue(const void* Rec, int Field) = 0;
  virtual TjivValue GetValue(const void* Rec, const std::string& FieldName) = 0;
  virtual TjivValue GetTrueValue(const void* Rec, int Field) = 0;
  virtual TjivValue GetTrueValue(const void* Rec, const std::string& FieldName) = 0;
  // The texts of stored short text fields (jivUniString, jivAnsiString) of Rec, as GetValue gives
  // them, copied into Texts (one a place of Fields) under one hold of the reference table, without
  // values made: a list's export asks them of every record. Given[i] false, Texts[i] untouched,
  // where GetValue must be asked (another type, a field the calculated-field handler may answer, a
  // place outside the list); a source that keeps its texts otherwise gives none.
  virtual void GetStoredTexts(const void* Rec, const std::vector<int>& Fields, std::vector<std::string>& Texts,
                              std::vector<bool>& Given) {
    Given.assign(Fields.size(), false);
  }
  virtual std::string GetValueAsString(const void* Rec, int Field) = 0;
  virtual std::string GetValueAsString(const void* Rec, const std::string& FieldName) = 0;
  // The text GetValueAsString gives for Value, read from the field Field: a caller that has the
  // value already has a computed field's text without the field computed again.
  virtual std::string ValueAsString(const TjivValue& Value, int Field) = 0;
  virtual TjivValue GetXMLValue(const void* Rec, int Field) = 0;
  virtual TjivValue GetXMLValue(const void* Rec, const std::string& FieldName) = 0;
  virtual void SetValue(void* Rec, int Field, const TjivValue& Value) = 0;
  virtual void SetValue(void* Rec, const std::string& FieldName, const TjivValue& Value) = 0;
  // Rec becomes the record of Values (fields by place in GetFields, each set as SetValue sets
  // it, a later value of a field over an earlier one) with every other field null, as RecordNull
  // leaves it. Rec may be any record of the source's (a batch's buffer filled again): a text slot
  // may keep its entry for its new text instead of giving it back and taking a new one. A field
  // SetValue refuses throws as it does, the record then partly set.
  virtual void RecordSetValues(void* Rec, const std::vector<std::pair<int, const TjivValue*>>& Values) {
    RecordNull(Rec);
    for (const auto& [field, value] : Values) SetValue(Rec, field, *value);
  }
  // As RecordSetValues, a field's value given either as a value or, without one, as a text held
  // by the caller: the field takes it as it takes a text value of it, without the caller making
  // the value (a copy of the text) first.
  struct TFieldValue {
    int Field = -1;
    const TjivValue* Value = nullptr;
    std::string_view Text;
  };
  virtual void RecordSetFields(void* Rec, const std::vector<TFieldValue>& Values) {
    RecordNull(Rec);
    for (const TFieldValue& v : Values) SetValue(Rec, v.Field, v.Value ? *v.Value : TjivValue(std::string(v.Text)));
  }
  virtual void SetXMLValue(void* Rec, int Field, const TjivValue& Value) = 0;
  virtual void SetXMLValue(void* Rec, const std::string& FieldName, const TjivValue& Value) = 0;
  // name=value lines of the record's display texts.
  virtual void RecordInfo(const void* Rec, TStringList& Strings) = 0;

  // Exchange forms.
  virtual Ref<IXmlDocument> RecordToXML(const void* Rec, bool WithBlobs, bool SaveCaptions) = 0;
  virtual std::string RecordToXMLText(const void* Rec, bool WithBlobs, bool SaveCaptions) = 0;
  virtual void RecordFromXML(void* Rec, const Ref<IXmlDocument>& Xml) = 0;
  virtual Ref<IStream> RecordToStream(const void* Rec, bool WithBlobs) = 0;
  virtual void RecordToStream(const void* Rec, const Ref<IStream>& Data, bool WithBlobs) = 0;
  virtual bool RecordFromStream(void* Rec, const Ref<IStream>& Data) = 0;

  virtual int FieldIndex(const std::string& FieldName) = 0;
  virtual int IndexIndex(const std::string& IndexName) = 0;
  virtual void ActivatePrimaryIndex() = 0;
  virtual void Close() = 0;
};

class IjivTable : public virtual IjivDataSource {
public:
  virtual int GetTimeout() = 0;
  virtual void SetTimeout(int Value) = 0;
  virtual TjivTableInfo GetTableInfo() = 0;
  virtual bool SetTableInfo(const TjivTableInfo& Info) = 0;
  virtual std::string GetComment() = 0;
  virtual void SetComment(const std::string& Text) = 0;
  virtual TjivTableStateOptions GetStateOptions() = 0;
  virtual TVersion GetAuthenticVersion() = 0;
  virtual std::string GetCommentValue(const std::string& Name) = 0;
  virtual void SetCommentValue(const std::string& Name, const std::string& Value) = 0;
  virtual Ref<IStream> TableStreamsToStream() = 0;
  virtual void TableStreamsFromStream(const Ref<IStream>& Data) = 0;
  virtual std::string GetTableParams() = 0;
  virtual bool RecordAdd(const void* Rec) = 0;
  virtual bool RecordsAdd(const void* Recs, int RecCount) = 0;
  virtual bool RecordModify(const void* Rec, bool WithBlobs) = 0;
  virtual bool RecordWrite(const void* Rec) = 0;
  virtual bool RecordDelete() = 0;
  virtual bool Clear() = 0;
  // Sets the counter that the next record added without its own auto-increment value follows
  // (it gets Value + 1); for tables whose records were written with values of their own.
  virtual bool AutoIncSet(std::uint32_t Value) = 0;
  virtual void TableStreamList(TStringList& List) = 0;
  virtual bool TableStreamRead(const std::string& Name, const Ref<IStream>& Stream) = 0;
  virtual bool TableStreamWrite(const std::string& Name, const Ref<IStream>& Stream) = 0;
  virtual bool TableStreamDelete(const std::string& Name) = 0;
  virtual void TableStreamClear() = 0;
  virtual bool TableLockAcquire() = 0;
  virtual bool TableLockRelease() = 0;
  virtual TjivLockType TableIsLocked() = 0;
  virtual bool TableChangePassword(const std::string& NewPassword) = 0;
  virtual bool RecordLockAcquire() = 0;
  virtual bool RecordLockRelease() = 0;
  virtual TjivLockType RecordIsLocked() = 0;
  virtual bool Locate(const std::vector<std::string>& Fields, const TjivValues& Values,
                      bool CaseSensitive) = 0;
};

class IjivQuery : public virtual IjivDataSource {
public:
  virtual std::string GetQueryText() = 0;
  virtual int GetRowsAffected() = 0;
  // The query XML: the statement and field list (FldDesc), the counts, and the rows either as
  // record XML or as the Base64 text of the record buffers (BinRec).
  virtual Ref<IXmlDocument> XML(const std::string& RootNodeName, bool FldDesc, bool BinRec) = 0;
};

}  // namespace korvi
