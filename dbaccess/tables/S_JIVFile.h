#pragma once
// TJivFile: the common base of every application table. A subclass states what its table looks
// like (fields, indices, table info, open options) and adds typed record operations; the base
// opens or creates the table through the database access layer, keeps it open or closes it after
// an idle interval and reopens it on the next use, brackets every operation, reads records in
// batches, runs SQL reads and text searches, and carries the error of the last open.
//
// Tables belong to the user-interface thread: the idle timer runs on its event loop, so an idle
// close can only fall between operations.

#include <cstdint>
#include <memory>
#include <string>

#include "base/T_Common.h"
#include "base/T_Wizard.h"
#include "dbaccess/JIV.h"

namespace korvi {

// The idle timer (base/R_Timers.h); not included here, as its event type shares a name with the
// controls' own.
class TTimerEx;

enum TJivOpenMode : std::uint8_t { omOpen, omAttach };

// The idle interval of attached tables.
constexpr unsigned JivFileIdleInterval = 10000;

class IjivFile : public virtual IInterface {
public:
  virtual std::string FetchSessionName() = 0;
  virtual std::string FetchDatabaseName() = 0;
  virtual std::string FetchTableName() = 0;
  virtual std::string FetchPassword() = 0;
  virtual TJivFullName FetchFullName() = 0;
  virtual TjivTableInfo FetchTableInfo() = 0;
  virtual void PutTableInfo(const TjivTableInfo& Value) = 0;
  virtual TjivTableStateOptions FetchStateOptions() = 0;
  virtual TVersion FetchAuthenticVersion() = 0;
  virtual Ref<IjivDataSource> FetchDataSource() = 0;
  virtual TJivError FetchLastError() = 0;
  virtual std::string FetchLastErrorStr() = 0;
  virtual TJivError FetchOpenResult() = 0;
  virtual std::string GetAppData(const std::string& Name) = 0;
  virtual void SetAppData(const std::string& Name, const std::string& Value) = 0;
  virtual bool GetTableExists() = 0;
  virtual void Close() = 0;
  virtual TReadResult ReadRecords(TProgressMode Progress, const std::string& ProgressCaption,
                                  const std::string& Filter, bool WithBlobs,
                                  TjivTableReadingDirection Direction, const TRecReadProc& Proc) = 0;
  virtual TReadResult ReadRecordsSql(const std::string& SQLCondition, int Limit, int TimeOut,
                                     const TRecReadProc& ReadProc) = 0;
  virtual TReadResult FindText(const std::string& Text, const TWizardFields& Wizards, int MaxCount,
                               bool WithBlobs, const TRecReadProc& ReadProcBack) = 0;
  virtual bool RecordExists(const void* Rec) = 0;
  virtual bool RecordRead(void* Rec) = 0;
  virtual bool RecordWrite(const void* Rec) = 0;
  virtual bool RecordDelete(const void* Rec) = 0;
  virtual void RecordNull(void* Rec) = 0;
  virtual bool Clear() = 0;
  virtual std::uint32_t RecordSize() = 0;
  virtual std::uint32_t RecordCount() = 0;
};

class TJivFile : public TjivDataObject, public virtual IjivFile {
public:
  TJivFile(const Ref<IjivSession>& Session, TJivOpenMode OpenMode, TjivTableOpenOptions Options,
           const TjivTableInfo& TableInfo, const TjivFields& Fields, const TjivIndices& Indices,
           const TJivFullName& FullName);
  ~TJivFile() override;
  TJivFile(const TJivFile&) = delete;
  TJivFile& operator=(const TJivFile&) = delete;

  // The second step of construction, which the class-level Open and Attach run: an omAttach
  // table learns whether its table exists, an omOpen table opens and raises EjivException when it
  // cannot. It runs outside the constructor so that the hooks reach the subclass.
  void Init();

  // Constructs in mode omOpen; an exception becomes Error (jivError for one that carries no
  // error of the layer) and the result is empty.
  static Ref<IjivFile> Open(const Ref<IjivSession>& Session, const std::string& Database,
                            const std::string& Table, const std::string& Password,
                            const TjivFields& Fields, const TjivIndices& Indices,
                            const TjivTableInfo& TableInfo, TjivTableOpenOptions OpenOptions,
                            TJivError& Error);
  // Constructs in mode omAttach; never fails for a missing table (the first use shows it).
  static Ref<IjivFile> Attach(const Ref<IjivSession>& Session, const std::string& Database,
                              const std::string& Table, const std::string& Password,
                              const TjivFields& Fields, const TjivIndices& Indices,
                              const TjivTableInfo& TableInfo, TjivTableOpenOptions OpenOptions);
  // The subclasses' pattern: make T (a TJivFile), run Init, turn an exception into Error.
  template <class T, class... Args>
  static Ref<T> OpenAs(TJivError& Error, Args&&... args) {
    Error = EmptyJivError;
    try {
      Ref<T> obj = MakeRef<T>(std::forward<Args>(args)...);
      obj->Init();
      return obj;
    } catch (...) {
      Error = ErrorOfException(std::current_exception());
      return nullptr;
    }
  }
  template <class T, class... Args>
  static Ref<T> AttachAs(Args&&... args) {
    Ref<T> obj = MakeRef<T>(std::forward<Args>(args)...);
    obj->Init();
    return obj;
  }
  static TJivError ErrorOfException(std::exception_ptr E);

  // The batch reader over any data source: 1000 records a call into one reused buffer.
  static TReadResult ReadRecords(TProgressMode Progress, const std::string& ProgressCaption,
                                 const Ref<IjivDataSource>& Source, const std::string& Filter,
                                 bool WithBlobs, TjivTableReadingDirection Direction,
                                 const TRecReadProc& Proc);
  // The statement of ReadRecordsSql.
  static std::string SqlReadStatement(const std::string& TableName, const std::string& SQLCondition,
                                      int Limit);
  // The filter condition FindText applies for a column searched without an index; empty for a
  // column that is not searched. Outside text enters only as a literal.
  static std::string FindTextCondition(const TWizardField& Wizard, const std::string& Text);
  // Text read as a decimal 64-bit number; -1 for hexadecimal notation or no number.
  static std::int64_t FindTextNumber(const std::string& Text);

  // --- IjivFile ---
  std::string FetchSessionName() override;
  std::string FetchDatabaseName() override { return FDatabaseName; }
  std::string FetchTableName() override { return FTableName; }
  std::string FetchPassword() override { return FPassword; }
  TJivFullName FetchFullName() override;
  TjivTableInfo FetchTableInfo() override;
  void PutTableInfo(const TjivTableInfo& Value) override;
  TjivTableStateOptions FetchStateOptions() override;
  TVersion FetchAuthenticVersion() override;
  Ref<IjivDataSource> FetchDataSource() override;
  TJivError FetchLastError() override;
  std::string FetchLastErrorStr() override;
  TJivError FetchOpenResult() override { return FOpenResult; }
  std::string GetAppData(const std::string& Name) override;
  void SetAppData(const std::string& Name, const std::string& Value) override;
  bool GetTableExists() override { return FTableExists; }
  void Close() override;
  TReadResult ReadRecords(TProgressMode Progress, const std::string& ProgressCaption,
                          const std::string& Filter, bool WithBlobs,
                          TjivTableReadingDirection Direction, const TRecReadProc& Proc) override;
  TReadResult ReadRecordsSql(const std::string& SQLCondition, int Limit, int TimeOut,
                             const TRecReadProc& ReadProc) override;
  TReadResult FindText(const std::string& Text, const TWizardFields& Wizards, int MaxCount,
                       bool WithBlobs, const TRecReadProc& ReadProcBack) override;
  bool RecordExists(const void* Rec) override;
  bool RecordRead(void* Rec) override;
  bool RecordWrite(const void* Rec) override;
  bool RecordDelete(const void* Rec) override;
  void RecordNull(void* Rec) override;
  bool Clear() override;
  std::uint32_t RecordSize() override;
  std::uint32_t RecordCount() override;

  // The idle timer's handler (public so that tests fire it instead of waiting ten seconds).
  void OnTimerIntervalElapsed();
  // Whether the idle timer is running, and whether a table is open now.
  bool IdleTimerEnabled() const { return FTimerEnabled; }
  bool IsOpen() const { return static_cast<bool>(FTable); }
  TJivOpenMode OpenMode() const { return FOpenMode; }

protected:
  // Hooks, empty in the base.
  virtual void AfterOpen() {}
  virtual void BeforeClose() {}
  virtual bool BeforeRestructure(const std::string& SessionName, const std::string& DatabaseName,
                                 const std::string& TableName, const std::string& Password,
                                 TVersion Version) {
    return true;
  }
  virtual void AfterRestructure(Ref<IjivTable>& Table) {}
  virtual void StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName,
                               TjivValue& Value) {}
  // Whether StoredProcedure answers each field from that field of the record alone, so that a
  // reader of some fields (a list's export) may leave the others unread.
  virtual bool StoredProcedureOwnFields() const { return false; }
  // The fields StoredProcedure may give a value of its own, by name, when it leaves all others as
  // they are read: true then. The table's data source asks it for those fields alone.
  virtual bool StoredProcedureFields(std::vector<std::string>& Names) const { return false; }

  // The operation bracket: BeginWork opens the table when it is closed and no open failed
  // before; EndWork starts the idle timer when the last operation ends.
  void BeginWork();
  void EndWork();
  // BeginWork now, EndWork when it goes (also when the body raises).
  class TWork {
  public:
    explicit TWork(TJivFile& F) : FFile(F) { FFile.BeginWork(); }
    ~TWork() { FFile.EndWork(); }
    TWork(const TWork&) = delete;
    TWork& operator=(const TWork&) = delete;

  private:
    TJivFile& FFile;
  };

  // The open table (empty while closed); valid inside BeginWork/EndWork.
  const Ref<IjivTable>& Table() const { return FTable; }
  // The number of fields of the active index's key (of the primary when none is active).
  int KeyFieldCount();

  TJivError Open_Internal();
  void SetTimerEnabled(bool Value);

  int FInWork = 0;
  Ref<IjivSession> FSession;
  std::string FDatabaseName;
  std::string FTableName;
  std::string FPassword;
  TjivFields FFields;
  TjivIndices FIndices;
  TjivTableInfo FTableInfo;
  TjivTableOpenOptions FOpenOptions;
  TJivError FOpenResult;
  TJivOpenMode FOpenMode;
  Ref<IjivTable> FTable;
  bool FTableExists = false;

private:
  std::unique_ptr<TTimerEx> FTimer;
  bool FTimerEnabled = false;
  // The callbacks the layer keeps hold this and find the table gone once it is destroyed: a data
  // source handed out may outlive its table object.
  std::shared_ptr<TJivFile*> FSelf;
};

// "database->table" of a table's names, as the log lines give it.
std::string JivFileNameText(const std::string& Database, const std::string& Table);
// An identifier of a statement or condition: in double quotes, a quote inside doubled.
std::string QuotedIdent(const std::string& Name);
// A text literal: in apostrophes, an apostrophe inside doubled.
std::string QuotedText(const std::string& Text);

}  // namespace korvi
