#pragma once
// The implementations of the database access layer's interfaces that need no back end: the
// manager with its session registry, the session and database bases, the data source base with
// the record and value operations and the exchange forms, and the table and query bases. Each
// back end derives its session, database, table and query classes from these.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dbaccess/I_JIV.h"
#include "dbaccess/R_JIV.h"

namespace korvi {

class TTimerEx;
class TjivSession;
class TjivDatabase;
class TjivDataSource;
class TjivTable;
class TjivQuery;

// The data-set adapter (a Qt item model) is made and freed by its own unit.
TjivDataSet* NewJivDataSet(TjivDataSource* Source);
void FreeJivDataSet(TjivDataSet* DataSet);

// --- manager ---

// Makes a session of a back end: the virtual constructor of a session class.
using TjivSessionFactory = std::function<Ref<TjivSession>(
    const Ref<IjivManager>& Mgr, const std::string& Name, TjivConnectionType ConnectionType,
    const std::string& Host, std::uint16_t Port, const std::string& User,
    const std::string& Password, const std::string& TablePassword, const std::string& Params)>;

class TjivManager : public virtual IjivManager, public virtual TInterfacedObject {
public:
  TjivManager();
  // Closes and releases every registered session.
  ~TjivManager() override;

  TJivError LastError() override { return FLastError; }
  std::string LastErrorStr() override;
  Ref<IjivSession> Session(const std::string& Name) override { return SessionOpen(Name); }
  int SessionCount() override;
  TjivSessionConfig GetSessionConfig(int Index) override;
  TjivSessionConfig GetSessionConfigByName(const std::string& Name) override;
  std::string DefaultSession() override { return FDefaultSession; }
  void SetDefaultSession(const std::string& Name) override;
  Ref<IjivSession> SessionOpen(const std::string& Name) override;
  void SessionClose(const std::string& Name) override;
  bool SessionAdd(const TjivSessionConfig& Cfg) override;
  bool SessionAdd(const Ref<IjivSession>& Sess) override;
  void SessionList(TStringList& List) override;
  bool SessionExists(const std::string& Name) override;
  // Adds a second name of a registered session: it opens, and answers, as the session Target
  // (one connection, one engine, under both names); closing it drops only the name. False when
  // the name is taken or Target is not registered.
  bool SessionAddAlias(const std::string& Name, const std::string& Target);
  void SessionInfo(const std::string& Name, TStringList& Info) override;
  void SessionInfo(int Index, TStringList& Info) override;
  int SessionIndex(const std::string& Name) override;
  std::string SessionFindByType(TjivSessionType DbType) override;
  void DatabaseList(const std::string& SessionName, TStringList& List) override;
  void TableList(const std::string& SessionName, const std::string& DatabaseName,
                 TStringList& List) override;
  Ref<IjivQuery> ExecQuery(const std::string& Session, const std::string& Database,
                           const std::string& Passwords, const std::string& Query,
                           int Timeout) override;
  Ref<IjivTable> TableOpen(const std::string& Session, const std::string& Database,
                           const std::string& Table, const std::string& Password) override;
  Ref<IjivTable> TableOpen(const std::string& Session, const std::string& Database,
                           const std::string& Table, const std::string& Password,
                           const TjivFields& Fields, const TjivIndices& Indices,
                           const TjivTableInfo& TableInfo, TjivTableOpenOptions OpenOptions,
                           const TjivStoredProcedure& StoredProc,
                           const TjivBeforeRestructureProcedure& BeforeRestructure) override;
  bool TableCreate(const std::string& Session, const std::string& Database,
                   const std::string& Table, const std::string& Password,
                   const TjivFields& Fields, const TjivIndices& Indices,
                   const TjivTableInfo& TableInfo, bool CanOverwrite,
                   const std::string& Params) override;
  Ref<IjivTable> TableNew(const std::string& Session, const std::string& Database,
                          const std::string& Table, const std::string& Password,
                          const TjivFields& Fields, const TjivIndices& Indices,
                          const TjivTableInfo& TableInfo, const std::string& CreateParams,
                          TjivTableOpenOptions OpenOptions,
                          const TjivStoredProcedure& StoredProc) override;
  bool TableDelete(const std::string& Session, const std::string& Database,
                   const std::string& Table) override;
  bool TableExists(const std::string& Session, const std::string& Database,
                   const std::string& Table) override;
  bool TableRename(const std::string& Session, const std::string& Database,
                   const std::string& OldName, const std::string& NewName) override;
  bool TableChangePassword(const std::string& Session, const std::string& Database,
                           const std::string& Name, const std::string& OldPassword,
                           const std::string& NewPassword) override;
  bool TableDuplicate(const std::string& Session, const std::string& Database,
                      const std::string& OldName, const std::string& NewName,
                      const std::string& OldPassword, const std::string& NewPassword) override;
  TReadResult TableCopy(const Ref<IjivDataSource>& SrcTable, const std::string& DestSessionName,
                        const std::string& DestDatabaseName, const std::string& DestTableName,
                        const std::string& DestPassword, std::uint32_t DestOwner,
                        const std::string& DestAppName, bool CanOverwrite,
                        const TjivCopyTableProcedure& CopyProc, void* Cookie) override;
  bool TablePack(const std::string& Session, const std::string& Database,
                 const std::string& Table, const std::string& Password) override;
  bool TableEmpty(const std::string& Session, const std::string& Database,
                  const std::string& Table, const std::string& Password) override;

  // The batch size TableCopy uses for two record sizes: 65535 bytes in whole records.
  static int CopyBatchSize(int SrcRecordSize, int DestRecordSize);

private:
  struct TEntry {
    TjivSessionConfig Config;
    Ref<IjivSession> Session;
    std::string AliasOf;  // the session this name stands for (SessionAddAlias)
  };
  // The database of a session, opened on first use; the error left as last error.
  Ref<IjivDatabase> OpenDatabase(const std::string& Session, const std::string& Database,
                                 bool SetSessNotFound);
  int SessionIndexLocked(const std::string& Name) const;

  std::recursive_mutex FLock;
  TJivError FLastError;
  std::vector<TEntry> FSessions;
  std::string FDefaultSession;
};

// --- sessions and databases ---

class TjivSession : public virtual IjivSession, public virtual TInterfacedObject {
public:
  // The base of every back end's session: stores the name and the connection kind and records
  // the calling thread. The back end's constructor connects and sets FType; it raises
  // EjivException when it cannot.
  TjivSession(const Ref<IjivManager>& Mgr, const std::string& Name,
              TjivConnectionType ConnectionType, const std::string& Host, std::uint16_t Port,
              const std::string& User, const std::string& Password,
              const std::string& TablePassword, const std::string& Params);
  ~TjivSession() override;

  // Enters a back end's session class into the manager's table for its kind.
  static void Register(TjivSessionType ssType, TjivSessionFactory Factory);
  static void Unregister(TjivSessionType ssType);
  static TjivSessionFactory RegisteredClass(TjivSessionType ssType);

  // The back end's database class: makes (and opens) a database object of this session.
  virtual Ref<TjivDatabase> NewDatabase(const std::string& Name) = 0;

  std::string GetName() override { return FName; }
  bool IsVizer3() override { return FType == stVizer3; }
  TJivError LastError() override { return FLastError; }
  std::string LastErrorStr() override { return JivErrorText(FLastError); }
  TjivSessionType GetSessionType() override { return FType; }
  TjivConnectionType GetConnectionType() override { return FConnectionType; }
  std::thread::id GetThreadId() override { return FThreadId; }
  Ref<IjivDatabase> GetDatabase(const std::string& Name) override { return DatabaseOpen(Name); }
  void SetOnProgress(const TJivOnProgress& Value) override { FOnProgress = Value; }
  TJivOnProgress GetOnProgress() override { return FOnProgress; }
  Ref<IjivDatabase> DatabaseOpen(const std::string& Name) override;
  bool DatabaseClose(const std::string& Name) override;
  void Close() override;

  // Number of databases in the session's list.
  int OpenDatabaseCount();
  // Closes the databases of the list that nothing uses: none of their tables or queries is open,
  // no transaction is in progress and nobody but the list holds them. A database is opened for a
  // question about it alone (whether a table exists, its information, a transaction's start) as
  // well as for its tables, and only the close of its last table or query closed it: one opened
  // for a question while none of its tables was open stayed open, and its files with it (the
  // embedded engine keeps a folder's files from other programs while it has the folder open).
  // The session's own thread does this JivDatabaseIdleInterval after such a database was opened.
  void CloseUnusedDatabases();
  // Whether the close of unused databases waits for its time.
  bool UnusedDatabasesClosePending();

protected:
  // Starts the close of unused databases (on the session's thread, with an event loop).
  void ScheduleUnusedClose();

  std::string FName;
  TjivSessionType FType = stReserved;
  TjivConnectionType FConnectionType;
  std::thread::id FThreadId;
  TJivError FLastError;
  std::recursive_mutex FDatabasesLock;
  std::vector<Ref<IjivDatabase>> FDatabases;
  TJivOnProgress FOnProgress;
  std::unique_ptr<TTimerEx> FUnusedTimer;
};

// How long (ms) a database that nothing uses stays open: as long as an attached table stays open
// after its last use. Settable for tests.
unsigned JivDatabaseIdleInterval();
void SetJivDatabaseIdleInterval(unsigned Ms);

class TjivDatabase : public virtual IjivDatabase, public virtual TInterfacedObject {
public:
  // The back end's constructor opens the database and raises EjivException when it cannot.
  TjivDatabase(const Ref<IjivSession>& Session, const std::string& Name);

  // The back end's table and query classes.
  virtual Ref<TjivTable> NewTable(const std::string& Name, const std::string& Password,
                                  const TjivFields& Fields, const TjivIndices& Indices,
                                  const TjivTableInfo& TableInfo, TjivTableOpenOptions OpenOptions,
                                  const TjivStoredProcedure& StoredProc,
                                  const TjivBeforeRestructureProcedure& BeforeRestructure) = 0;
  virtual Ref<TjivQuery> NewQuery(const std::string& Passwords, const std::string& Query,
                                  int Timeout) = 0;

  TJivError LastError() override { return FLastError; }
  std::string LastErrorStr() override { return JivErrorText(FLastError); }
  std::string GetName() override { return FName; }
  Ref<IjivSession> GetSession() override { return FSession; }
  Ref<IjivQuery> ExecQuery(const std::string& Passwords, const std::string& Query,
                           int Timeout) override;
  Ref<IjivTable> TableOpen(const std::string& Name, const std::string& Password,
                           const TjivFields& Fields, const TjivIndices& Indices,
                           const TjivTableInfo& TableInfo, TjivTableOpenOptions OpenOptions,
                           const TjivStoredProcedure& StoredProc,
                           const TjivBeforeRestructureProcedure& BeforeRestructure) override;
  void ReferenceClose() override;
  // Copies a table with its records by one SQL statement (a back end may replace it).
  bool TableDuplicate(const std::string& OldName, const std::string& NewName,
                      const std::string& OldPassword, const std::string& NewPassword) override;
  // A free name of the form Prefix + four digits + Suffix, taken for the caller by TableReserve;
  // each of the ten thousand names is tried at most once, from a random one on. Empty, with the
  // last error set, when none is free or the names are not valid table names.
  std::string GetUniqueTableName(const std::string& Prefix, const std::string& Suffix) override;

  int ReferenceCount() const { return FReferenceCount; }

protected:
  // Takes the name for a new table when it is free: true when it was free and is now the caller's.
  // A back end that can create a name exclusively does so; this one can only ask whether a table
  // of that name exists. False with the last error set when the name cannot be tried.
  virtual bool TableReserve(const std::string& Name);

  Ref<IjivSession> FSession;
  std::string FName;
  TJivError FLastError;
  int FReferenceCount = 0;
};

// --- data sources ---

class TjivDataObject : public virtual TInterfacedObject {
public:
  virtual void Close() = 0;
};

class TjivDataSource : public TjivDataObject, public virtual IjivDataSource {
public:
  TjivDataSource(const Ref<IjivDatabase>& Database, const std::string& Name,
                 const std::string& Password, const TjivStoredProcedure& StoredProc);
  ~TjivDataSource() override;

  std::string GetName() override { return FName; }
  std::string GetPassword() override { return FPassword; }
  TJivFullName GetFullName() override;
  Ref<IjivDatabase> GetDatabase() override { return FDatabase; }
  int GetFieldCount() override { return static_cast<int>(FFields.size()); }
  int GetIndexCount() override { return static_cast<int>(FIndices.size()); }
  TjivField GetField(int Index) override;
  TjivIndex GetIndex(int Index) override;
  TjivFields GetFields() override;
  TjivIndices GetIndices() override;
  const TjivFieldsInfo& GetFieldsInfo() override { return FFields; }
  const TjivIndicesInfo& GetIndicesInfo() override { return FIndices; }
  bool GetFiltered() override { return !FFilters.empty(); }
  int GetFilterCount() override { return static_cast<int>(FFilters.size()); }
  TjivFilter GetFilter(int Index) override;
  TjivFilters GetFilters() override;
  int GetRecordSize() override;
  TJivError LastError() override { return FLastError; }
  std::string LastErrorStr() override { return JivErrorText(FLastError); }
  std::string GetActiveIndex() override { return FActiveIndex; }
  std::string GetPrimaryIndex() override;
  bool GetExceptionOnError() override { return FExceptionOnError; }
  void SetExceptionOnError(bool Value) override { FExceptionOnError = Value; }
  std::string GetIndexField(int Index, int Column) override;
  int GetIndexFieldCount(int Index) override;
  TjivDataSet* GetDataSet() override;
  TjivStoredProcedure GetStoredProc() override { return FStoredProc; }
  void SetStoredProc(const TjivStoredProcedure& Value) override {
    FStoredProc = Value;
    FStoredProcOwnFields = false;
    FStoredProcAsked.clear();
  }
  std::vector<bool> StoredProcAsked() override { return FStoredProc ? FStoredProcAsked : std::vector<bool>{}; }
  void SetStoredProcAsked(const std::vector<bool>& Fields) override { FStoredProcAsked = Fields; }
  bool StoredProcOwnFields() override { return FStoredProc && FStoredProcOwnFields; }
  void SetStoredProcOwnFields(bool Value) override { FStoredProcOwnFields = Value; }
  std::string GetFieldCaption(int Index) override;
  void SetFieldCaption(int Index, const std::string& Value) override;
  bool RecordsReadAll(void* Recs, int RecCount, bool WithBlobs,
                      TjivTableReadingDirection Direction) override;

  void RecordNull(void* Rec) override;
  bool RecordIsNull(const void* Rec) override;
  void RecordNullField(void* Rec, int Field) override;
  void RecordNullField(void* Rec, const std::string& FieldName) override;
  void RecordNullDynFields(void* Rec) override;
  void RecordsNullDynFields(void* Recs, int Count) override;
  void RecordCopy(const void* Src, void* Dest, bool WithBlobs) override;
  void RecordMove(void* Src, void* Dest) override;
  int FieldCompare(const void* Rec1, const void* Rec2, int FieldIndex, bool CaseSensitive) override;
  int RecordCompare(const void* Rec1, const void* Rec2, bool CaseSensitive) override;
  int RecordCompareIndexFields(const void* Rec1, const void* Rec2,
                               const std::string& IndexName) override;
  void RecordSetIndexFields(void* Rec, const TjivValues& Values,
                            const std::string& IndexName) override;
  TjivValue GetValue(const void* Rec, int Field) override;
  TjivValue GetValue(const void* Rec, const std::string& FieldName) override;
  TjivValue GetTrueValue(const void* Rec, int Field) override;
  TjivValue GetTrueValue(const void* Rec, const std::string& FieldName) override;
  void GetStoredTexts(const void* Rec, const std::vector<int>& Fields, std::vector<std::string>& Texts,
                      std::vector<bool>& Given) override;
  std::string GetValueAsString(const void* Rec, int Field) override;
  std::string GetValueAsString(const void* Rec, const std::string& FieldName) override;
  std::string ValueAsString(const TjivValue& Value, int Field) override;
  TjivValue GetXMLValue(const void* Rec, int Field) override;
  TjivValue GetXMLValue(const void* Rec, const std::string& FieldName) override;
  void SetValue(void* Rec, int Field, const TjivValue& Value) override;
  void SetValue(void* Rec, const std::string& FieldName, const TjivValue& Value) override;
  // Every slot of the record under one hold of the reference table; a text slot that the record
  // alone holds takes its new text in place.
  void RecordSetValues(void* Rec, const std::vector<std::pair<int, const TjivValue*>>& Values) override;
  void RecordSetFields(void* Rec, const std::vector<TFieldValue>& Values) override;
  void SetXMLValue(void* Rec, int Field, const TjivValue& Value) override;
  void SetXMLValue(void* Rec, const std::string& FieldName, const TjivValue& Value) override;
  void RecordInfo(const void* Rec, TStringList& Strings) override;

  Ref<IXmlDocument> RecordToXML(const void* Rec, bool WithBlobs, bool SaveCaptions) override;
  std::string RecordToXMLText(const void* Rec, bool WithBlobs, bool SaveCaptions) override;
  void RecordFromXML(void* Rec, const Ref<IXmlDocument>& Xml) override;
  Ref<IStream> RecordToStream(const void* Rec, bool WithBlobs) override;
  void RecordToStream(const void* Rec, const Ref<IStream>& Data, bool WithBlobs) override;
  bool RecordFromStream(void* Rec, const Ref<IStream>& Data) override;

  int FieldIndex(const std::string& FieldName) override;
  int IndexIndex(const std::string& IndexName) override;
  void ActivatePrimaryIndex() override;
  // Gives back the data source's count on its database once.
  void Close() override;

  // The table's time-out (tables and queries supply it).
  virtual int GetTimeout() = 0;
  virtual void SetTimeout(int Value) = 0;

  // Set by the database that counted this data source among its references.
  void SetCountedByDatabase() { FCounted = true; }

protected:
  friend class TjivDatabase;

  // Ends an operation: raises from the last error when ExceptionOnError is set; otherwise
  // whether the last error is empty.
  bool OperationResult();
  // Sets the last error and ends the operation.
  bool Fail(const TJivError& Error);
  const TjivFieldInfo* FindFieldInfo(const std::string& Name) const;
  const TjivIndexInfo* FindIndexInfo(const std::string& Name) const;
  const TjivFilterInfo* FindFilterInfo(const std::string& Name) const;
  void FilterInfoAdd(const TjivFilterInfo& Info);
  void FilterInfoRemove(const std::string& Name);
  bool HasBlobFields() const;
  bool HasCalculatedFields() const;
  // Resolves field and index definitions by the layout rule (for back ends whose stored record
  // is the record buffer).
  void ResolveDefinitions(const TjivFields& Fields, const TjivIndices& Indices);

  std::string FName;
  std::string FPassword;
  Ref<IjivDatabase> FDatabase;
  TjivFieldsInfo FFields;
  TjivIndicesInfo FIndices;
  TjivFiltersInfo FFilters;
  TjivDataSet* FDataSet = nullptr;
  std::string FActiveIndex;
  TJivError FLastError;
  bool FExceptionOnError = false;
  TjivStoredProcedure FStoredProc;
  bool FStoredProcOwnFields = false;
  std::vector<bool> FStoredProcAsked;
  bool FCounted = false;
  bool FClosed = false;
};

// Field values of a record buffer by a resolved field: reading as GetTrueValue, writing as
// SetValue and emptying as RecordNullField do, without their index checks.
TjivValue JivBufferGetValue(const void* Rec, const TjivFieldInfo& F);
void JivBufferSetValue(void* Rec, const TjivFieldInfo& F, const TjivValue& Value);
void JivBufferNullField(void* Rec, const TjivFieldInfo& F);
// A number field's value as JivBufferGetValue(...).AsInt64() and .AsDouble() give it, without a
// value made and taken apart for each: a summary reads a few numbers of every record of a long
// list. Fields of other types go the general way.
std::int64_t JivBufferGetInt64(const void* Rec, const TjivFieldInfo& F);
double JivBufferGetDouble(const void* Rec, const TjivFieldInfo& F);

// The text GetValueAsString gives for a value of a field of the type, for a caller that already
// holds the value: a second GetValue would ask the data source's calculated-field handler again.
std::string JivValueAsString(const TjivValue& V, TjivFieldType Type);

// Fills a record buffer from a record XML document with any field list.
void JivRecordFromXml(const TjivFields& Fields, void* Rec, const Ref<IXmlDocument>& Xml);
void JivRecordFromXml(const TjivFieldsInfo& Fields, void* Rec, const Ref<IXmlDocument>& Xml);

// Definition streams and the table identity text.
std::string JivTableInfoToText(const TjivTableInfo& Info);
void JivTextToTableInfo(const std::string& Text, TjivTableInfo& Info);
void WriteJivFields(const Ref<IStream>& Data, const TjivFields& Fields);
void WriteJivIndices(const Ref<IStream>& Data, const TjivIndices& Indices);
void WriteJivTableInfo(const Ref<IStream>& Data, const TjivTableInfo& Info);
void WriteJivStreams(const Ref<IStream>& Data, const TJivStreams& Streams);
bool ReadJivFields(const Ref<IStream>& Data, TjivFields& Fields);
bool ReadJivIndices(const Ref<IStream>& Data, TjivIndices& Indices);
bool ReadJivTableInfo(const Ref<IStream>& Data, TjivTableInfo& Info);
bool ReadJivStreams(const Ref<IStream>& Data, TJivStreams& Streams);
// The strings of the stream forms: a 32-bit byte count and the ANSI bytes; a wide string: a
// 32-bit count of UTF-16 units and the units.
void JivWriteString(TStream& S, const std::string& Text);
std::string JivReadString(TStream& S);
void JivWriteWideString(TStream& S, const std::string& Text);
std::string JivReadWideString(TStream& S);

// --- tables and queries ---

class TjivTable : public TjivDataSource, public virtual IjivTable {
public:
  TjivTable(const Ref<IjivDatabase>& Database, const std::string& Name, const std::string& Password,
            const TjivStoredProcedure& StoredProc);

  std::string GetComment() override;
  void SetComment(const std::string& Text) override;
  TjivTableStateOptions GetStateOptions() override { return FStateOptions; }
  TVersion GetAuthenticVersion() override { return FAuthenticVersion; }
  std::string GetCommentValue(const std::string& Name) override;
  void SetCommentValue(const std::string& Name, const std::string& Value) override;
  Ref<IStream> TableStreamsToStream() override;
  void TableStreamsFromStream(const Ref<IStream>& Data) override;
  bool RecordWrite(const void* Rec) override;
  void TableStreamClear() override;
  Ref<IjivDataSource> Duplicate() override;
  int GetTimeout() override = 0;
  void SetTimeout(int Value) override = 0;

protected:
  TjivTableStateOptions FStateOptions;
  TVersion FAuthenticVersion;
  bool FActiveRange = false;
};

class TjivQuery : public TjivDataSource, public virtual IjivQuery {
public:
  TjivQuery(const Ref<IjivDatabase>& Database, const std::string& Passwords,
            const std::string& Query);

  std::string GetQueryText() override { return FQuery; }
  int GetRowsAffected() override { return FRowsAffected; }
  Ref<IXmlDocument> XML(const std::string& RootNodeName, bool FldDesc, bool BinRec) override;
  Ref<IjivDataSource> Duplicate() override;
  // Copies the result into a new table with these indices and identity.
  virtual bool CopyToTable(const Ref<IjivSession>& Session, const Ref<IjivDatabase>& Database,
                           const std::string& Table, const TjivIndices& Indices,
                           const TjivTableInfo& TableInfo) = 0;

protected:
  std::string FQuery;
  int FRowsAffected = 0;
  int FRowsReaded = -1;
};

}  // namespace korvi
