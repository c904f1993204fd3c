#include "dbaccess/JIV.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <random>

#include <QCoreApplication>

#include "base/R_Log.h"
#include "base/R_Strings.h"
#include "base/R_Timers.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

// The process-wide table of back ends, indexed by session kind.
struct TBackEnds {
  std::mutex Lock;
  std::array<TjivSessionFactory, JivSessionTypeCount> Classes;
};
TBackEnds& BackEnds() {
  static TBackEnds* b = new TBackEnds;
  return *b;
}

std::string ExceptionMessage(std::exception_ptr e) {
  try {
    if (e) std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return ex.what();
  } catch (...) {
  }
  return "neznámá výjimka";
}

// A zero-filled block of record buffers whose texts and streams are released on destruction.
class TRecordBlock {
public:
  TRecordBlock(const Ref<IjivDataSource>& Source, int RecordSize, int Count)
      : FSource(Source), FSize(RecordSize), FCount(Count),
        FData(static_cast<std::size_t>(std::max(RecordSize, 1)) * std::max(Count, 1), 0) {}
  ~TRecordBlock() { NullDyn(FCount); }
  std::uint8_t* At(int i) { return FData.data() + static_cast<std::size_t>(i) * FSize; }
  // Releases the texts and streams of the first n records and zero-fills the whole block.
  void NullDyn(int n) {
    if (FSize > 0)
      for (int i = 0; i < n; ++i) FSource->RecordNullDynFields(At(i));
    std::fill(FData.begin(), FData.end(), 0);
  }

private:
  Ref<IjivDataSource> FSource;
  int FSize;
  int FCount;
  std::vector<std::uint8_t> FData;
};

// Copies one record into a buffer of the same layout so that the copy owns texts and streams of
// its own: texts get their own references, streams are copied into new memory streams.
void DeepCopyRecord(const TjivFieldsInfo& Fields, const void* Src, void* Dest, int RecordSize) {
  std::memcpy(Dest, Src, static_cast<std::size_t>(RecordSize));
  auto* d = static_cast<std::uint8_t*>(Dest);
  const auto* s = static_cast<const std::uint8_t*>(Src);
  for (const auto& f : Fields) {
    if (f.Def.Mode != fmData || f.LogSize == 0 || !JivIsRefType(f.Def.DataType)) continue;
    JivSlotSetRef(d + f.LogOffset, 0);
    if (JivIsTextType(f.Def.DataType)) {
      JivSlotSetText(d + f.LogOffset, JivSlotText(s + f.LogOffset));
    } else if (Ref<IStream> src = JivSlotStream(s + f.LogOffset)) {
      Ref<IStreamAdapter> copy = NewMemoryIStream();
      TIStreamAdapter from(src);
      const std::int64_t pos = from.Position();
      from.SetPosition(0);
      copy->GetStream()->CopyFrom(from, 0);
      from.SetPosition(pos);
      copy->SetPosition(0);
      JivSlotSetStream(d + f.LogOffset, Ref<IStream>(copy));
    }
  }
}

bool SameLayout(const TjivFieldsInfo& a, const TjivFieldsInfo& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].Def.DataType != b[i].Def.DataType || a[i].Def.Mode != b[i].Def.Mode ||
        a[i].LogOffset != b[i].LogOffset || a[i].LogSize != b[i].LogSize ||
        a[i].Ignore != b[i].Ignore)
      return false;
  }
  return true;
}

}  // namespace

// --- manager ---

TjivManager::TjivManager() = default;

TjivManager::~TjivManager() {
  std::vector<TEntry> sessions;
  {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    sessions.swap(FSessions);
  }
  // A database holds its session and the session its databases: closing breaks the cycle.
  for (auto& e : sessions)
    if (e.Session) e.Session->Close();
}

std::string TjivManager::LastErrorStr() { return JivErrorText(FLastError); }

int TjivManager::SessionCount() {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  return static_cast<int>(FSessions.size());
}

TjivSessionConfig TjivManager::GetSessionConfig(int Index) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  if (Index < 0 || Index >= static_cast<int>(FSessions.size()))
    throw Exception(Format("TjivManager.GetSessionConfig: Index out of bounds (%d)", Index));
  return FSessions[Index].Config;
}

TjivSessionConfig TjivManager::GetSessionConfigByName(const std::string& Name) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  return GetSessionConfig(SessionIndexLocked(Name));
}

void TjivManager::SetDefaultSession(const std::string& Name) {
  if (!SessionExists(Name))
    throw Exception(Format("TjivManager.SetDefaultSession: session [%s] not found", Name));
  FDefaultSession = Name;
}

int TjivManager::SessionIndexLocked(const std::string& Name) const {
  for (std::size_t i = 0; i < FSessions.size(); ++i)
    if (AnsiSameText(FSessions[i].Config.Name, Name)) return static_cast<int>(i);
  return -1;
}

int TjivManager::SessionIndex(const std::string& Name) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  return SessionIndexLocked(Name);
}

bool TjivManager::SessionExists(const std::string& Name) { return SessionIndex(Name) >= 0; }

Ref<IjivSession> TjivManager::SessionOpen(const std::string& Name) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  FLastError = EmptyJivError;
  const int index = SessionIndexLocked(Name);
  if (index < 0) {
    FLastError = jivSessNotFound;
    return nullptr;
  }
  if (!FSessions[index].AliasOf.empty()) {
    const std::string target = FSessions[index].AliasOf;
    return SessionOpen(target);
  }
  if (FSessions[index].Session) return FSessions[index].Session;
  const TjivSessionConfig cfg = FSessions[index].Config;
  Ref<IjivSession> session;
  TjivSessionFactory factory = TjivSession::RegisteredClass(cfg.DBType);
  if (factory) {
    try {
      // A manager that is not held by a reference (one made on the stack) is not handed out:
      // the temporary reference would free it.
      Ref<IjivManager> self = RefCount() > 0 ? Ref<IjivManager>(this) : Ref<IjivManager>();
      Ref<TjivSession> s = factory(self, cfg.Name, cfg.ConnType, cfg.Host,
                                   cfg.Port, cfg.User, cfg.Password, cfg.TablePassword, cfg.Params);
      session = s;
      if (!session) FLastError = jivSessNotImplemented;
    } catch (...) {
      FLastError = ExceptionToJivError(std::current_exception());
      session = nullptr;
    }
  } else {
    // Kinds without a back end in the system: no driver library is ever loaded.
    FLastError = TJivError::Make(jivSessNotImplemented, 0, JivSessionTypeNames[cfg.DBType]);
  }
  if (FLastError.Number != jivNone) return nullptr;
  // The registry may have changed while the back end connected (it runs under our lock, but the
  // back end may have called back into the manager).
  const int again = SessionIndexLocked(Name);
  if (again < 0) return session;
  FSessions[again].Session = session;
  return session;
}

void TjivManager::SessionClose(const std::string& Name) {
  Ref<IjivSession> session;
  {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    const int index = SessionIndexLocked(Name);
    if (index < 0) return;
    session = FSessions[index].Session;
    FSessions.erase(FSessions.begin() + index);
    if (session) session->Close();
  }
}

bool TjivManager::SessionAddAlias(const std::string& Name, const std::string& Target) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  FLastError = EmptyJivError;
  if (SessionIndexLocked(Name) >= 0) {
    FLastError = jivSessAlreadyExists;
    return false;
  }
  const int target = SessionIndexLocked(Target);
  if (target < 0) {
    FLastError = jivSessNotFound;
    return false;
  }
  TEntry e;
  e.Config = FSessions[target].Config;
  e.Config.Name = Name;
  // An alias of an alias stands for the session itself.
  e.AliasOf = FSessions[target].AliasOf.empty() ? FSessions[target].Config.Name : FSessions[target].AliasOf;
  FSessions.push_back(std::move(e));
  return true;
}

bool TjivManager::SessionAdd(const TjivSessionConfig& Cfg) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  FLastError = EmptyJivError;
  if (SessionIndexLocked(Cfg.Name) >= 0) {
    FLastError = jivSessAlreadyExists;
    return false;
  }
  FSessions.push_back(TEntry{Cfg, nullptr, std::string()});
  if (!Cfg.AutoStart) return true;
  if (!SessionOpen(Cfg.Name)) {
    const TJivError error = FLastError;
    const int index = SessionIndexLocked(Cfg.Name);
    if (index >= 0) FSessions.erase(FSessions.begin() + index);
    FLastError = error;
  }
  return FLastError.Number == jivNone;
}

bool TjivManager::SessionAdd(const Ref<IjivSession>& Sess) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  FLastError = EmptyJivError;
  if (!Sess) {
    FLastError = jivError;
    return false;
  }
  const std::string name = Sess->GetName();
  if (SessionIndexLocked(name) >= 0) {
    FLastError = jivSessAlreadyExists;
    return false;
  }
  TEntry e;
  e.Config.Name = name;
  e.Config.DBType = Sess->GetSessionType();
  e.Config.ConnType = Sess->GetConnectionType();
  e.Session = Sess;
  FSessions.push_back(std::move(e));
  return true;
}

void TjivManager::SessionList(TStringList& List) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  List.BeginUpdate();
  List.Clear();
  for (const auto& e : FSessions) List.Add(e.Config.Name);
  List.EndUpdate();
}

void TjivManager::SessionInfo(const std::string& Name, TStringList& Info) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  SessionInfo(SessionIndexLocked(Name), Info);
}

void TjivManager::SessionInfo(int Index, TStringList& Info) {
  const TjivSessionConfig cfg = GetSessionConfig(Index);
  Info.Clear();
  auto add = [&Info](const char* key, const std::string& value) {
    if (!value.empty()) Info.Add(std::string(key) + "=" + value);
  };
  add("NAME", cfg.Name);
  add("TYPE", JivSessionTypeNames[cfg.DBType]);
  add("HOST", cfg.Host);
  add("PORT", IntToStr(cfg.Port));
  add("SECURED", cfg.Secured ? "1" : "0");
  add("AUTOSTART", cfg.AutoStart ? "1" : "0");
  add("PARAMS", cfg.Params);
  add("DRIVER", cfg.DriverDll);
}

std::string TjivManager::SessionFindByType(TjivSessionType DbType) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  const auto self = std::this_thread::get_id();
  for (const auto& e : FSessions) {
    if (e.Config.DBType != DbType) continue;
    if (!e.Session || e.Session->GetThreadId() == self) return e.Config.Name;
  }
  return {};
}

Ref<IjivDatabase> TjivManager::OpenDatabase(const std::string& Session, const std::string& Database,
                                            bool SetSessNotFound) {
  Ref<IjivSession> session = SessionOpen(Session);
  if (!session) {
    if (SetSessNotFound) FLastError = jivSessNotFound;
    return nullptr;
  }
  Ref<IjivDatabase> db = session->DatabaseOpen(Database);
  if (!db) FLastError = session->LastError();
  return db;
}

void TjivManager::DatabaseList(const std::string& SessionName, TStringList& List) {
  Ref<IjivSession> session = SessionOpen(SessionName);
  if (!session) {
    FLastError = jivSessNotFound;
    return;
  }
  session->DatabaseList(List);
  FLastError = session->LastError();
}

void TjivManager::TableList(const std::string& SessionName, const std::string& DatabaseName,
                            TStringList& List) {
  Ref<IjivDatabase> db = OpenDatabase(SessionName, DatabaseName, true);
  if (!db) return;
  db->TableList(List);
  FLastError = db->LastError();
}

Ref<IjivQuery> TjivManager::ExecQuery(const std::string& Session, const std::string& Database,
                                      const std::string& Passwords, const std::string& Query,
                                      int Timeout) {
  Ref<IjivDatabase> db = OpenDatabase(Session, Database, true);
  if (!db) return nullptr;
  Ref<IjivQuery> q = db->ExecQuery(Passwords, Query, Timeout);
  FLastError = db->LastError();
  return q;
}

Ref<IjivTable> TjivManager::TableOpen(const std::string& Session, const std::string& Database,
                                      const std::string& Table, const std::string& Password) {
  return TableOpen(Session, Database, Table, Password, {}, {}, EmptyJivTableInfo, {}, nullptr,
                   nullptr);
}

Ref<IjivTable> TjivManager::TableOpen(const std::string& Session, const std::string& Database,
                                      const std::string& Table, const std::string& Password,
                                      const TjivFields& Fields, const TjivIndices& Indices,
                                      const TjivTableInfo& TableInfo,
                                      TjivTableOpenOptions OpenOptions,
                                      const TjivStoredProcedure& StoredProc,
                                      const TjivBeforeRestructureProcedure& BeforeRestructure) {
  Ref<IjivDatabase> db = OpenDatabase(Session, Database, false);
  if (!db) return nullptr;
  Ref<IjivTable> t = db->TableOpen(Table, Password, Fields, Indices, TableInfo, OpenOptions,
                                   StoredProc, BeforeRestructure);
  FLastError = db->LastError();
  return t;
}

bool TjivManager::TableCreate(const std::string& Session, const std::string& Database,
                              const std::string& Table, const std::string& Password,
                              const TjivFields& Fields, const TjivIndices& Indices,
                              const TjivTableInfo& TableInfo, bool CanOverwrite,
                              const std::string& Params) {
  Ref<IjivDatabase> db = OpenDatabase(Session, Database, false);
  if (!db) return false;
  const bool ok = db->TableCreate(Table, Password, Fields, Indices, TableInfo, CanOverwrite, Params);
  FLastError = db->LastError();
  return ok;
}

Ref<IjivTable> TjivManager::TableNew(const std::string& Session, const std::string& Database,
                                     const std::string& Table, const std::string& Password,
                                     const TjivFields& Fields, const TjivIndices& Indices,
                                     const TjivTableInfo& TableInfo,
                                     const std::string& CreateParams,
                                     TjivTableOpenOptions OpenOptions,
                                     const TjivStoredProcedure& StoredProc) {
  if (TableExists(Session, Database, Table)) TableDelete(Session, Database, Table);
  if (!TableExists(Session, Database, Table)) {
    if (!TableCreate(Session, Database, Table, Password, Fields, Indices, TableInfo, true,
                     CreateParams))
      return nullptr;
  }
  OpenOptions.Exclude(ooCanCreate);
  Ref<IjivTable> t = TableOpen(Session, Database, Table, Password, Fields, Indices, TableInfo,
                               OpenOptions, StoredProc, nullptr);
  if (t) {
    t->Clear();
    t->TableStreamClear();
  }
  return t;
}

bool TjivManager::TableDelete(const std::string& Session, const std::string& Database,
                              const std::string& Table) {
  Ref<IjivDatabase> db = OpenDatabase(Session, Database, false);
  if (!db) return false;
  const bool ok = db->TableDelete(Table);
  FLastError = db->LastError();
  return ok;
}

bool TjivManager::TableExists(const std::string& Session, const std::string& Database,
                              const std::string& Table) {
  Ref<IjivDatabase> db = OpenDatabase(Session, Database, false);
  if (!db) return false;
  const bool ok = db->TableExists(Table);
  FLastError = db->LastError();
  return ok;
}

bool TjivManager::TableRename(const std::string& Session, const std::string& Database,
                              const std::string& OldName, const std::string& NewName) {
  Ref<IjivDatabase> db = OpenDatabase(Session, Database, false);
  if (!db) return false;
  const bool ok = db->TableRename(OldName, NewName);
  FLastError = db->LastError();
  return ok;
}

bool TjivManager::TableChangePassword(const std::string& Session, const std::string& Database,
                                      const std::string& Name, const std::string& OldPassword,
                                      const std::string& NewPassword) {
  Ref<IjivDatabase> db = OpenDatabase(Session, Database, false);
  if (!db) return false;
  const bool ok = db->TableChangePassword(Name, OldPassword, NewPassword);
  FLastError = db->LastError();
  return ok;
}

bool TjivManager::TableDuplicate(const std::string& Session, const std::string& Database,
                                 const std::string& OldName, const std::string& NewName,
                                 const std::string& OldPassword, const std::string& NewPassword) {
  Ref<IjivDatabase> db = OpenDatabase(Session, Database, false);
  if (!db) return false;
  const bool ok = db->TableDuplicate(OldName, NewName, OldPassword, NewPassword);
  FLastError = db->LastError();
  return ok;
}

bool TjivManager::TablePack(const std::string& Session, const std::string& Database,
                            const std::string& Table, const std::string& Password) {
  Ref<IjivDatabase> db = OpenDatabase(Session, Database, false);
  if (!db) return false;
  const bool ok = db->TablePack(Table, Password);
  FLastError = db->LastError();
  return ok;
}

bool TjivManager::TableEmpty(const std::string& Session, const std::string& Database,
                             const std::string& Table, const std::string& Password) {
  Ref<IjivDatabase> db = OpenDatabase(Session, Database, false);
  if (!db) return false;
  const bool ok = db->TableEmpty(Table, Password);
  FLastError = db->LastError();
  return ok;
}

int TjivManager::CopyBatchSize(int SrcRecordSize, int DestRecordSize) {
  const int larger = std::max({SrcRecordSize, DestRecordSize, 1});
  return std::max(65535 / larger, 1);
}

TReadResult TjivManager::TableCopy(const Ref<IjivDataSource>& SrcTable,
                                   const std::string& DestSessionName,
                                   const std::string& DestDatabaseName,
                                   const std::string& DestTableName,
                                   const std::string& DestPassword, std::uint32_t DestOwner,
                                   const std::string& DestAppName, bool CanOverwrite,
                                   const TjivCopyTableProcedure& CopyProc, void* Cookie) {
  if (!SrcTable) return lrError;
  // 1-3: identity, creation parameters and indices of the copy.
  TjivTableInfo info = EmptyJivTableInfo;
  Ref<IjivTable> srcAsTable;
  if (Supports<IjivTable>(SrcTable, srcAsTable)) info = srcAsTable->GetTableInfo();
  info.Owner = DestOwner;
  info.AppName = DestAppName;
  std::string params;
  Ref<IjivDatabase> srcDb = SrcTable->GetDatabase();
  if (srcDb) srcDb->TableParams(SrcTable->GetName(), SrcTable->GetPassword(), params);
  TjivIndices indices = SrcTable->GetIndices();
  const TjivFields srcFields = SrcTable->GetFields();
  for (auto& ix : indices) {
    if (!ix.Unique || ix.Definition.find(';') != std::string::npos) continue;
    for (const auto& f : srcFields)
      if (AnsiSameText(f.Name, ix.Definition) && f.DataType == jivAutoInc) ix.Unique = false;
  }
  // 4: create and open the copy.
  if (!TableCreate(DestSessionName, DestDatabaseName, DestTableName, DestPassword, srcFields,
                   indices, info, CanOverwrite, params))
    return lrError;
  Ref<IjivTable> dest = TableOpen(DestSessionName, DestDatabaseName, DestTableName, DestPassword,
                                  {}, {}, info, {ooExclusive}, nullptr, nullptr);
  if (!dest) return lrError;

  TReadResult result = lrOK;
  try {
    // 5: side streams other than the dictionary and the identity.
    if (srcDb) {
      Ref<IjivTable> second = srcDb->TableOpen(SrcTable->GetName(), "", srcFields,
                                               SrcTable->GetIndices(), EmptyJivTableInfo, {},
                                               nullptr, nullptr);
      if (second) {
        TStringList names;
        second->TableStreamList(names);
        for (int i = 0; i < names.Count(); ++i) {
          const std::string& n = names[i];
          if (SameText(n, "DICT") || SameText(n, "INFO")) continue;
          Ref<IStreamAdapter> data = NewMemoryIStream();
          if (!second->TableStreamRead(n, Ref<IStream>(data))) continue;
          data->SetPosition(0);
          if (!dest->TableStreamWrite(n, Ref<IStream>(data))) result = lrError;
        }
        second->Close();
      }
    }
    // 6-11: records in batches.
    const int srcSize = SrcTable->GetRecordSize();
    const int destSize = dest->GetRecordSize();
    const int batch = CopyBatchSize(srcSize, destSize);
    TRecordBlock srcRecs(SrcTable, srcSize, batch);
    TRecordBlock destRecs(Ref<IjivDataSource>(dest), destSize, batch);
    bool sameBackEnd = false;
    {
      Ref<IjivDatabase> destDb = dest->GetDatabase();
      if (srcDb && destDb && srcDb->GetSession() && destDb->GetSession())
        sameBackEnd = srcDb->GetSession()->GetSessionType() == destDb->GetSession()->GetSessionType();
    }
    // Records move as bytes only when the two field lists resolve to the same layout.
    const TjivFieldsInfo& srcInfo = SrcTable->GetFieldsInfo();
    if (sameBackEnd) sameBackEnd = SameLayout(srcInfo, dest->GetFieldsInfo());
    bool abort = false;
    SrcTable->First();
    while (!abort && result == lrOK) {
      srcRecs.NullDyn(0);
      destRecs.NullDyn(0);
      int read = 0;
      if (!SrcTable->RecordsRead(srcRecs.At(0), batch, read, true, rdForward) || read <= 0) {
        srcRecs.NullDyn(std::max(read, 0));
        break;
      }
      int taken = 0;
      for (int i = 0; i < read && !abort; ++i) {
        bool accept = true;
        std::string text;
        if (CopyProc) {
          const Ref<IjivDataSource> procTable =
              sameBackEnd ? Ref<IjivDataSource>(dest) : SrcTable;
          CopyProc(procTable, srcRecs.At(i), text, accept, abort, Cookie);
          if (abort) break;
        }
        if (!accept) continue;
        if (sameBackEnd) {
          DeepCopyRecord(srcInfo, srcRecs.At(i), destRecs.At(taken), srcSize);
        } else {
          const int n = SrcTable->GetFieldCount();
          for (int f = 0; f < n; ++f) {
            if (srcInfo[f].Def.Mode != fmData) continue;
            const int df = dest->FieldIndex(srcInfo[f].Def.Name);
            if (df < 0) continue;
            TjivValue v = SrcTable->GetValue(srcRecs.At(i), f);
            if (v.IsStream()) {
              // The copy gets a stream of its own.
              Ref<IStreamAdapter> copy = NewMemoryIStream();
              TIStreamAdapter from(v.Stream());
              from.SetPosition(0);
              copy->GetStream()->CopyFrom(from, 0);
              copy->SetPosition(0);
              v = TjivValue(Ref<IStream>(copy));
            }
            dest->SetValue(destRecs.At(taken), df, v);
          }
        }
        ++taken;
      }
      if (taken > 0 && !abort) {
        if (!dest->RecordsAdd(destRecs.At(0), taken)) {
          WriteLogFmt(mtErr, "TableCopy: %s (%s)", dest->LastErrorStr(), DestTableName);
          result = lrError;
        }
      }
      srcRecs.NullDyn(read);
      destRecs.NullDyn(taken);
    }
    if (abort && result == lrOK) result = lrAbort;
  } catch (...) {
    WriteLogFmt(mtErr, "TableCopy: %s", ExceptionMessage(std::current_exception()));
    result = lrError;
  }
  dest->Close();
  return result;
}

// --- sessions ---

TjivSession::TjivSession(const Ref<IjivManager>& Mgr, const std::string& Name,
                         TjivConnectionType ConnectionType, const std::string& Host,
                         std::uint16_t Port, const std::string& User, const std::string& Password,
                         const std::string& TablePassword, const std::string& Params)
    : FName(Name), FConnectionType(ConnectionType), FThreadId(std::this_thread::get_id()) {}

TjivSession::~TjivSession() {
  FUnusedTimer.reset();
  std::lock_guard<std::recursive_mutex> guard(FDatabasesLock);
  if (!FDatabases.empty()) {
    WriteLog(mtErr, "TjivSession.Destroy: FDatabases.Count <> 0");
    FDatabases.clear();
  }
}

void TjivSession::Register(TjivSessionType ssType, TjivSessionFactory Factory) {
  TBackEnds& b = BackEnds();
  std::lock_guard<std::mutex> guard(b.Lock);
  b.Classes[ssType] = std::move(Factory);
}

void TjivSession::Unregister(TjivSessionType ssType) { Register(ssType, nullptr); }

TjivSessionFactory TjivSession::RegisteredClass(TjivSessionType ssType) {
  if (static_cast<int>(ssType) >= JivSessionTypeCount) return nullptr;
  TBackEnds& b = BackEnds();
  std::lock_guard<std::mutex> guard(b.Lock);
  return b.Classes[ssType];
}

Ref<IjivDatabase> TjivSession::DatabaseOpen(const std::string& Name) {
  FLastError = EmptyJivError;
  {
    std::lock_guard<std::recursive_mutex> guard(FDatabasesLock);
    for (const auto& db : FDatabases)
      if (AnsiSameText(db->GetName(), Name)) return db;
  }
  try {
    Ref<TjivDatabase> db = NewDatabase(Name);
    if (!db) {
      FLastError = jivDbUnknown;
      return nullptr;
    }
    {
      std::lock_guard<std::recursive_mutex> guard(FDatabasesLock);
      FDatabases.push_back(Ref<IjivDatabase>(db));
    }
    // Whatever the caller opens it for: a database that nothing uses afterwards goes.
    ScheduleUnusedClose();
    return db;
  } catch (...) {
    FLastError = ExceptionToJivError(std::current_exception());
    return nullptr;
  }
}

bool TjivSession::DatabaseClose(const std::string& Name) {
  Ref<IjivDatabase> removed;  // released after the lock
  std::lock_guard<std::recursive_mutex> guard(FDatabasesLock);
  for (auto it = FDatabases.begin(); it != FDatabases.end(); ++it) {
    if (AnsiSameText((*it)->GetName(), Name)) {
      removed = *it;
      FDatabases.erase(it);
      return true;
    }
  }
  return false;
}

void TjivSession::Close() {
  std::vector<Ref<IjivDatabase>> dbs;
  {
    std::lock_guard<std::recursive_mutex> guard(FDatabasesLock);
    dbs.swap(FDatabases);
  }
}

namespace {

std::atomic<unsigned> gDatabaseIdleInterval{10000};

// Nothing uses the database: no table or query of it is open, no transaction is in progress and
// nobody but the session's list holds it.
bool DatabaseUnused(const Ref<IjivDatabase>& Db) {
  const auto* d = dynamic_cast<const TjivDatabase*>(Db.get());
  return d && d->ReferenceCount() <= 0 && Db->RefCount() == 1 && !Db->TransactionInProgress();
}

}  // namespace

unsigned JivDatabaseIdleInterval() { return gDatabaseIdleInterval.load(); }

void SetJivDatabaseIdleInterval(unsigned Ms) { gDatabaseIdleInterval.store(Ms); }

void TjivSession::ScheduleUnusedClose() {
  // A session of a thread without an event loop (a tool, a worker) closes its databases with
  // their last tables only, as before.
  if (std::this_thread::get_id() != FThreadId || !QCoreApplication::instance()) return;
  try {
    if (!FUnusedTimer) {
      FUnusedTimer = std::make_unique<TTimerEx>(JivDatabaseIdleInterval(), nullptr, false);
      FUnusedTimer->SetOnTimer([this](void*) { CloseUnusedDatabases(); });
    }
    // Started anew: the interval counts from this opening.
    FUnusedTimer->SetEnabled(false);
    FUnusedTimer->SetInterval(JivDatabaseIdleInterval());
    FUnusedTimer->SetEnabled(true);
  } catch (const EOutOfResources& e) {
    WriteLog(mtErr, std::string("TjivSession: ") + e.what());
  }
}

bool TjivSession::UnusedDatabasesClosePending() { return FUnusedTimer && FUnusedTimer->Enabled(); }

void TjivSession::CloseUnusedDatabases() {
  std::vector<Ref<IjivDatabase>> closed;  // released after the lock
  bool waiting = false;                   // a database without tables that somebody still holds
  {
    std::lock_guard<std::recursive_mutex> guard(FDatabasesLock);
    for (auto it = FDatabases.begin(); it != FDatabases.end();) {
      const auto* d = dynamic_cast<const TjivDatabase*>(it->get());
      if (DatabaseUnused(*it)) {
        closed.push_back(std::move(*it));
        it = FDatabases.erase(it);
        continue;
      }
      if (d && d->ReferenceCount() <= 0) waiting = true;
      ++it;
    }
  }
  // One still held or in a transaction is looked at again at the next interval.
  if (!waiting && FUnusedTimer) FUnusedTimer->SetEnabled(false);
}

int TjivSession::OpenDatabaseCount() {
  std::lock_guard<std::recursive_mutex> guard(FDatabasesLock);
  return static_cast<int>(FDatabases.size());
}

// --- databases ---

TjivDatabase::TjivDatabase(const Ref<IjivSession>& Session, const std::string& Name)
    : FSession(Session), FName(Name) {}

Ref<IjivQuery> TjivDatabase::ExecQuery(const std::string& Passwords, const std::string& Query,
                                       int Timeout) {
  FLastError = EmptyJivError;
  try {
    Ref<TjivQuery> q = NewQuery(Passwords, Query, Timeout);
    if (!q) throw EjivException(jivSqlCannotExec, 0, "");
    ++FReferenceCount;
    q->SetCountedByDatabase();
    return q;
  } catch (...) {
    auto e = std::current_exception();
    FLastError = ExceptionToJivError(e);
    WriteLogFmt(mtErr, "ExecQuery: %s (query: %s)", ExceptionMessage(e), Query);
    return nullptr;
  }
}

Ref<IjivTable> TjivDatabase::TableOpen(const std::string& Name, const std::string& Password,
                                       const TjivFields& Fields, const TjivIndices& Indices,
                                       const TjivTableInfo& TableInfo,
                                       TjivTableOpenOptions OpenOptions,
                                       const TjivStoredProcedure& StoredProc,
                                       const TjivBeforeRestructureProcedure& BeforeRestructure) {
  FLastError = EmptyJivError;
  try {
    Ref<TjivTable> t = NewTable(Name, Password, Fields, Indices, TableInfo, OpenOptions, StoredProc,
                                BeforeRestructure);
    if (!t) throw EjivException(jivTblUnknown, 0, Name);
    ++FReferenceCount;
    t->SetCountedByDatabase();
    return t;
  } catch (...) {
    auto e = std::current_exception();
    FLastError = ExceptionToJivError(e);
    WriteLogFmt(mtWrn, "TableOpen: %s (name: %s)", ExceptionMessage(e), Name);
    return nullptr;
  }
}

void TjivDatabase::ReferenceClose() {
  --FReferenceCount;
  // A transaction in progress keeps the database in the session's list: a table opened next in
  // it must belong to that transaction, not to a new database object whose writes would commit
  // at once and escape the caller's rollback.
  if (FReferenceCount <= 0 && FSession && !TransactionInProgress()) {
    // Keep this object alive while the session lets go of it.
    Ref<IjivDatabase> self = RefCount() > 0 ? Ref<IjivDatabase>(this) : Ref<IjivDatabase>();
    FSession->DatabaseClose(FName);
  }
}

bool TjivDatabase::TableDuplicate(const std::string& OldName, const std::string& NewName,
                                  const std::string& OldPassword, const std::string& NewPassword) {
  FLastError = EmptyJivError;
  Ref<IjivTable> old = TableOpen(OldName, OldPassword, {}, {}, EmptyJivTableInfo, {}, nullptr, nullptr);
  if (!old) return false;
  const TjivFields fields = old->GetFields();
  const TjivIndices indices = old->GetIndices();
  const TjivTableInfo info = old->GetTableInfo();
  old->Close();
  old = nullptr;
  if (!TableCreate(NewName, NewPassword, fields, indices, info, true, "")) return false;
  // Table names go into the statement as quoted identifiers, so no name changes what it does.
  const std::string sql =
      "INSERT INTO " + SqlQuotedName(NewName) + " SELECT * FROM " + SqlQuotedName(OldName) + ";";
  Ref<IjivQuery> q = ExecQuery(JoinWithSeparator(OldPassword, NewPassword, ","), sql, 60000);
  if (q) q->Close();
  return FLastError.Number == jivNone;
}

bool TjivDatabase::TableReserve(const std::string& Name) { return !TableExists(Name); }

std::string TjivDatabase::GetUniqueTableName(const std::string& Prefix, const std::string& Suffix) {
  constexpr int kNames = 10000;  // four digits
  std::random_device seed;
  const int start = std::uniform_int_distribution<int>(0, kNames - 1)(seed);
  for (int i = 0; i < kNames; ++i) {
    const std::string name = Prefix + Format("%.4d", (start + i) % kNames) + Suffix;
    FLastError = EmptyJivError;
    if (TableReserve(name)) return name;
    if (FLastError.Number != jivNone) return {};  // the names cannot be tried at all
  }
  FLastError = TJivError::Make(jivTblCreate, 0, Format("Žádné jméno tabulky %s0000%s až %s9999%s není volné",
                                                       Prefix, Suffix, Prefix, Suffix));
  return {};
}

}  // namespace korvi
