#include "dbaccess/tables/S_JIVFile.h"

#include <QCoreApplication>

#include <vector>

#include "base/R_Log.h"
#include "base/R_Timers.h"
#include "dbaccess/R_JIV.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

constexpr int JivFileBatch = 1000;
const char* const JivFileInterruptQuestion = "Chcete skutečně přerušit průběh?";

// Filter names of the batch reader and of the text search.
const char* const ReadRecordsFilterName = "ReadRecords";
const char* const FindTextFilterName = "FindText";

}  // namespace

std::string JivFileNameText(const std::string& Database, const std::string& Table) {
  return Format("%s->%s", Database, Table);
}

std::string QuotedIdent(const std::string& Name) {
  std::string r = "\"";
  for (char c : Name) {
    if (c == '"') r += '"';
    r += c;
  }
  return r + "\"";
}

std::string QuotedText(const std::string& Text) {
  std::string r = "'";
  for (char c : Text) {
    if (c == '\'') r += '\'';
    r += c;
  }
  return r + "'";
}

TJivFile::TJivFile(const Ref<IjivSession>& Session, TJivOpenMode OpenMode, TjivTableOpenOptions Options,
                   const TjivTableInfo& TableInfo, const TjivFields& Fields, const TjivIndices& Indices,
                   const TJivFullName& FullName)
    : FSession(Session),
      FDatabaseName(FullName.DatabaseName),
      FTableName(FullName.TableName),
      FPassword(FullName.Password),
      FFields(Fields),
      FIndices(Indices),
      FTableInfo(TableInfo),
      FOpenOptions(Options),
      FOpenMode(OpenMode),
      FSelf(std::make_shared<TJivFile*>(this)) {
  // The timer is made disabled; it is started by EndWork only (and only for omAttach).
  FTimer = std::make_unique<TTimerEx>(OpenMode == omAttach ? JivFileIdleInterval : 0u, nullptr, false);
  FTimer->SetOnTimer([this](void*) { OnTimerIntervalElapsed(); });
}

void TJivFile::Init() {
  if (FOpenMode == omAttach) {
    FTableExists = false;
    if (FSession) {
      if (Ref<IjivDatabase> db = FSession->DatabaseOpen(FDatabaseName)) FTableExists = db->TableExists(FTableName);
    }
    return;
  }
  const TJivError e = Open_Internal();
  if (e.Number != jivNone) throw EjivException(e);
  FTableExists = true;
}

TJivFile::~TJivFile() {
  if (FTable) {
    WriteLog(mtWrn, "TjivFile.Destroy: Uvolnění neuzavřené tabulky " + JivFileNameText(FDatabaseName, FTableName));
  }
  try {
    Close();
  } catch (...) {
  }
  *FSelf = nullptr;
  FTimer.reset();
  FSession = nullptr;
}

TJivError TJivFile::ErrorOfException(std::exception_ptr E) {
  try {
    std::rethrow_exception(E);
  } catch (const EjivException& e) {
    return e.Error();
  } catch (const std::exception& e) {
    return TJivError::Make(jivError, 0, e.what());
  } catch (...) {
    return TJivError(jivError);
  }
}

Ref<IjivFile> TJivFile::Open(const Ref<IjivSession>& Session, const std::string& Database, const std::string& Table,
                             const std::string& Password, const TjivFields& Fields, const TjivIndices& Indices,
                             const TjivTableInfo& TableInfo, TjivTableOpenOptions OpenOptions, TJivError& Error) {
  return OpenAs<TJivFile>(Error, Session, omOpen, OpenOptions, TableInfo, Fields, Indices,
                          TJivFullName::Make(Database, Table, Password));
}

Ref<IjivFile> TJivFile::Attach(const Ref<IjivSession>& Session, const std::string& Database, const std::string& Table,
                               const std::string& Password, const TjivFields& Fields, const TjivIndices& Indices,
                               const TjivTableInfo& TableInfo, TjivTableOpenOptions OpenOptions) {
  return AttachAs<TJivFile>(Session, omAttach, OpenOptions, TableInfo, Fields, Indices,
                            TJivFullName::Make(Database, Table, Password));
}

void TJivFile::SetTimerEnabled(bool Value) {
  if (FTimerEnabled == Value) return;
  FTimerEnabled = Value;
  // Without an event loop (a tool without a Qt application) no idle close happens: the table
  // then simply stays open until it is closed or released.
  if (!QCoreApplication::instance()) return;
  try {
    FTimer->SetEnabled(Value);
  } catch (const EOutOfResources& e) {
    WriteLog(mtErr, std::string("TjivFile: ") + e.what());
  }
}

TJivError TJivFile::Open_Internal() {
  auto fail = [](const std::string& Text, TjivErrorNumber N) {
    WriteLog(mtErr, Text);
    return TJivError(N);
  };
  if (FTable) return fail("TjivFile.Open_Internal: FTable <> NIL", jivTblOpened);
  if (FTimerEnabled) return fail("TjivFile.Open_Internal: FTimer.Enabled", jivError);
  if (FDatabaseName.empty()) return fail("TjivFile.Open_Internal: FDatabaseName = \"\"", jivDbInvalidName);
  if (FTableName.empty()) return fail("TjivFile.Open_Internal: FTableName = \"\"", jivTblInvalidName);
  if (!FSession)
    return fail(Format("TjivFile.Open_Internal (%s->%s; session is nil)", FDatabaseName, FTableName), jivSessNotFound);

  const std::weak_ptr<TJivFile*> self = FSelf;
  const TjivBeforeRestructureProcedure before = [self](const std::string& Sess, const std::string& Db,
                                                       const std::string& Tbl, const std::string& Pwd,
                                                       TVersion Version) {
    const auto p = self.lock();
    return p && *p ? (*p)->BeforeRestructure(Sess, Db, Tbl, Pwd, Version) : true;
  };
  const TjivStoredProcedure stored = [self](const void* Rec, int FieldIndex, TjivValue& Value,
                                            const std::string& FieldName) {
    const auto p = self.lock();
    if (p && *p) (*p)->StoredProcedure(Rec, FieldIndex, FieldName, Value);
  };

  TJivError result;
  try {
    Ref<IjivDatabase> db = FSession->DatabaseOpen(FDatabaseName);
    if (!db) {
      WriteLogFmt(mtDbg, "TjivFile.Open_Internal: %s:%s - %s", FSession->GetName(), FDatabaseName,
                  FSession->LastErrorStr());
      return FSession->LastError();
    }
    Ref<IjivTable> table =
        db->TableOpen(FTableName, FPassword, FFields, FIndices, FTableInfo, FOpenOptions, stored, before);
    if (!table) {
      WriteLogFmt(mtDbg, "TjivFile.Open_Internal: %s:%s->%s - %s", FSession->GetName(), FDatabaseName, FTableName,
                  db->LastErrorStr());
      return db->LastError();
    }
    FTable = table;
    FTable->SetStoredProcOwnFields(StoredProcedureOwnFields());
    if (std::vector<std::string> names; StoredProcedureFields(names)) {
      const TjivFields fields = FTable->GetFields();
      std::vector<bool> asked(fields.size(), false);
      for (std::size_t i = 0; i < fields.size(); ++i)
        for (const std::string& n : names) asked[i] = asked[i] || SameText(fields[i].Name, n);
      FTable->SetStoredProcAsked(asked);
    }
    if (FTable->GetStateOptions().Contains(soRestructured)) AfterRestructure(FTable);
    AfterOpen();
  } catch (...) {
    result = ErrorOfException(std::current_exception());
  }
  return result;
}

void TJivFile::BeginWork() {
  SetTimerEnabled(false);
  if (!FTable && FOpenResult.Number == jivNone) FOpenResult = Open_Internal();
  ++FInWork;
}

void TJivFile::EndWork() {
  if (FInWork > 0) {
    --FInWork;
    if (FInWork == 0 && FOpenMode == omAttach) SetTimerEnabled(true);
  } else {
    WriteLog(mtErr, "TjivFile.EndWork: FInWork <= 0 in table " + FTableName);
  }
}

void TJivFile::OnTimerIntervalElapsed() {
  if (FInWork < 1) {
    if (FTable) {
      BeforeClose();
      FTable->Close();
      FTable = nullptr;
    }
  } else {
    WriteLog(mtErr, "TjivFile.OnTimerIntervalElapsed: FInWork > 0 in table " + FTableName);
  }
}

void TJivFile::Close() {
  SetTimerEnabled(false);
  if (FTable) {
    BeforeClose();
    FTable->Close();
    FTable = nullptr;
  }
}

std::string TJivFile::FetchSessionName() { return FSession ? FSession->GetName() : std::string(); }

TJivFullName TJivFile::FetchFullName() { return TJivFullName::Make(FDatabaseName, FTableName, FPassword); }

TjivTableInfo TJivFile::FetchTableInfo() {
  TWork w(*this);
  return FTable ? FTable->GetTableInfo() : EmptyJivTableInfo;
}

void TJivFile::PutTableInfo(const TjivTableInfo& Value) {
  TWork w(*this);
  if (FTable) FTable->SetTableInfo(Value);
}

TjivTableStateOptions TJivFile::FetchStateOptions() {
  TWork w(*this);
  return FTable ? FTable->GetStateOptions() : TjivTableStateOptions();
}

TVersion TJivFile::FetchAuthenticVersion() {
  TWork w(*this);
  return FTable ? FTable->GetAuthenticVersion() : TVersion();
}

Ref<IjivDataSource> TJivFile::FetchDataSource() {
  TWork w(*this);
  return FTable;
}

TJivError TJivFile::FetchLastError() { return FTable ? FTable->LastError() : FOpenResult; }

std::string TJivFile::FetchLastErrorStr() { return FTable ? FTable->LastErrorStr() : JivErrorText(FOpenResult); }

std::string TJivFile::GetAppData(const std::string& Name) {
  TWork w(*this);
  return FTable ? FTable->GetCommentValue(Name) : std::string();
}

void TJivFile::SetAppData(const std::string& Name, const std::string& Value) {
  TWork w(*this);
  if (FTable) FTable->SetCommentValue(Name, Value);
}

TReadResult TJivFile::ReadRecords(TProgressMode Progress, const std::string& ProgressCaption, const Ref<IjivDataSource>& Source,
                                  const std::string& Filter, bool WithBlobs, TjivTableReadingDirection Direction,
                                  const TRecReadProc& Proc) {
  if (!Source) return lrError;
  try {
    const int size = Source->GetRecordSize();
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size) * JivFileBatch, 0);
    ProgressStart(Progress, Source->GetRecordCount(), ProgressCaption, JivFileInterruptQuestion);
    TReadResult result = lrOK;
    const bool filtered = !Filter.empty();
    struct TEnd {
      const Ref<IjivDataSource>& Src;
      bool Filtered;
      ~TEnd() {
        try {
          if (Filtered) Src->FilterRemove(ReadRecordsFilterName);
        } catch (...) {
        }
        ProgressDone();
      }
    } end{Source, false};
    if (filtered) {
      end.Filtered = true;
      if (!Source->FilterApply(ReadRecordsFilterName, Filter))
        throw EjivException(Source->LastError());
    }
    if (Direction == rdForward)
      Source->First();
    else
      Source->Last();
    int count = 0;
    while (result == lrOK && Source->RecordsRead(buffer.data(), JivFileBatch, count, WithBlobs, Direction)) {
      // The batch's texts and streams are given back together once its records are handled:
      // one hold of the reference table for the batch, where a release per record took the
      // table's lock for each record.
      for (int i = 0; i < count; ++i) {
        std::uint8_t* rec = buffer.data() + static_cast<std::size_t>(i) * size;
        try {
          if (Proc) Proc(rec);
        } catch (...) {
          Source->RecordsNullDynFields(buffer.data(), count);
          throw;
        }
        ProgressIncrement(1);
        if (ProgressInterrupted()) {
          result = lrAbort;
          break;
        }
      }
      Source->RecordsNullDynFields(buffer.data(), count);
      if (count < JivFileBatch) break;
    }
    return result;
  } catch (const std::exception& e) {
    const TJivFullName n = Source->GetFullName();
    WriteLog(mtErr, std::string("TjivDataSource.ReadRecords: ") + e.what() + " (" +
                        JivFileNameText(n.DatabaseName, n.TableName) + ")");
    return lrError;
  }
}

TReadResult TJivFile::ReadRecords(TProgressMode Progress, const std::string& ProgressCaption, const std::string& Filter,
                                  bool WithBlobs, TjivTableReadingDirection Direction, const TRecReadProc& Proc) {
  TWork w(*this);
  if (!FTable) return lrError;
  try {
    FTable->ActivatePrimaryIndex();
    return ReadRecords(Progress, ProgressCaption, FTable, Filter, WithBlobs, Direction, Proc);
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TJivFile.Records: ") + e.what() + " (" + JivFileNameText(FDatabaseName, FTableName) + ")");
    return lrError;
  }
}

std::string TJivFile::SqlReadStatement(const std::string& TableName, const std::string& SQLCondition, int Limit) {
  std::string condition = SQLCondition;
  if (!condition.empty() && UpperCase(condition).find("WHERE") == std::string::npos) condition = "WHERE " + condition;
  const std::string limit = Limit >= 1 ? Format("TOP %d", Limit) : std::string();
  return Format("SELECT %s Source.* FROM %s AS Source %s", limit, QuotedIdent(TableName), condition);
}

TReadResult TJivFile::ReadRecordsSql(const std::string& SQLCondition, int Limit, int TimeOut, const TRecReadProc& ReadProc) {
  Ref<IjivQuery> query;
  {
    TWork w(*this);
    if (!FTable) return lrError;
    // The statement opens the table anew: a protected table needs its password there too.
    if (Ref<IjivDatabase> db = FTable->GetDatabase())
      query = db->ExecQuery(FPassword, SqlReadStatement(FTableName, SQLCondition, Limit), TimeOut);
  }
  if (!query) return lrError;
  const int size = query->GetRecordSize();
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size) * JivFileBatch, 0);
  query->First();
  int count = 0;
  while (query->RecordsRead(buffer.data(), JivFileBatch, count, true, rdForward)) {
    for (int i = 0; i < count; ++i) {
      std::uint8_t* rec = buffer.data() + static_cast<std::size_t>(i) * size;
      if (ReadProc) ReadProc(rec);
      query->RecordNull(rec);
    }
    if (count < JivFileBatch) break;
  }
  query->Close();
  return lrOK;
}

std::int64_t TJivFile::FindTextNumber(const std::string& Text) {
  if (Text.find_first_of("$xX") != std::string::npos) return -1;
  std::int64_t n = 0;
  return TryStrToInt64(Trim(Text), n) ? n : -1;
}

std::string TJivFile::FindTextCondition(const TWizardField& Wizard, const std::string& Text) {
  const std::string name = QuotedIdent(Wizard.Name);
  switch (Wizard.Find) {
    case wfEqualNumber: return name + " = " + Format("%d", FindTextNumber(Text));
    case wfEqualText: return name + " LIKE " + QuotedText(Text) + " IGNORE CASE";
    case wfStartText: return name + " LIKE " + QuotedText(Text + "%") + " IGNORE CASE";
    case wfContainText: return name + " LIKE " + QuotedText("%" + Text + "%") + " IGNORE CASE";
    case wfNone: break;
  }
  return {};
}

TReadResult TJivFile::FindText(const std::string& Text, const TWizardFields& Wizards, int MaxCount, bool WithBlobs,
                               const TRecReadProc& ReadProcBack) {
  TWork w(*this);
  if (!FTable || MaxCount < 1) return FTable ? lrOK : lrError;
  const int size = FTable->GetRecordSize();
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size) * MaxCount, 0);
  try {
    for (const TWizardField& wiz : Wizards) {
      if (wiz.Find == wfNone) continue;
      const bool byIndex = !wiz.LinkIndex.empty() && wiz.Find != wfContainText;
      if (byIndex) {
        FTable->SetActiveIndex(wiz.LinkIndex);
        TjivValue low, high;
        if (wiz.Find == wfEqualNumber) {
          low = high = TjivValue(FindTextNumber(Text));
        } else {
          low = TjivValue(Text);
          high = TjivValue(wiz.Find == wfStartText ? Text + "ŽŽŽ" : Text);
        }
        if (!FTable->RangeApplyF({low}, {high})) throw EjivException(FTable->LastError());
      } else {
        if (!FTable->FilterApply(FindTextFilterName, FindTextCondition(wiz, Text)))
          throw EjivException(FTable->LastError());
      }
      struct TUndo {
        IjivTable& T;
        bool ByIndex;
        ~TUndo() {
          try {
            if (ByIndex)
              T.RangeClear();
            else
              T.FilterRemove(FindTextFilterName);
          } catch (...) {
          }
        }
      } undo{*FTable, byIndex};
      FTable->First();
      int count = 0;
      FTable->RecordsRead(buffer.data(), MaxCount, count, WithBlobs, rdForward);
      for (int i = 0; i < count; ++i) {
        std::uint8_t* rec = buffer.data() + static_cast<std::size_t>(i) * size;
        try {
          if (ReadProcBack) ReadProcBack(rec);
        } catch (...) {
          for (int j = i; j < count; ++j) FTable->RecordNullDynFields(buffer.data() + static_cast<std::size_t>(j) * size);
          throw;
        }
        FTable->RecordNullDynFields(rec);
      }
    }
  } catch (const std::exception& e) {
    // A search the filter cannot express fails alone: the table stays usable.
    WriteLog(mtErr, std::string("TJivFile.FindText: ") + e.what() + " (" + JivFileNameText(FDatabaseName, FTableName) + ")");
    return lrError;
  }
  return lrOK;
}

int TJivFile::KeyFieldCount() {
  if (!FTable) return 0;
  std::string index = FTable->GetActiveIndex();
  if (index.empty()) index = FTable->GetPrimaryIndex();
  const int i = FTable->IndexIndex(index);
  return i < 0 ? 0 : FTable->GetIndexFieldCount(i);
}

bool TJivFile::RecordExists(const void* Rec) {
  TWork w(*this);
  if (!FTable) return false;
  return FTable->Seek(Rec, true, KeyFieldCount(), rdForward);
}

bool TJivFile::RecordRead(void* Rec) {
  TWork w(*this);
  if (!FTable) return false;
  return FTable->RecordFind(Rec, true, KeyFieldCount());
}

bool TJivFile::RecordWrite(const void* Rec) {
  TWork w(*this);
  if (!FTable) return false;
  return FTable->RecordWrite(Rec);
}

bool TJivFile::RecordDelete(const void* Rec) {
  TWork w(*this);
  if (!FTable) return false;
  if (!FTable->Seek(Rec, true, KeyFieldCount(), rdForward)) return false;
  return FTable->RecordDelete();
}

void TJivFile::RecordNull(void* Rec) {
  TWork w(*this);
  if (FTable) FTable->RecordNull(Rec);
}

bool TJivFile::Clear() {
  TWork w(*this);
  return FTable && FTable->Clear();
}

std::uint32_t TJivFile::RecordSize() {
  TWork w(*this);
  return FTable ? static_cast<std::uint32_t>(FTable->GetRecordSize()) : 0;
}

std::uint32_t TJivFile::RecordCount() {
  TWork w(*this);
  return FTable ? static_cast<std::uint32_t>(FTable->GetRecordCount()) : 0;
}

}  // namespace korvi
