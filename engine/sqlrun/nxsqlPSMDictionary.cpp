// The stored-routine dictionary.

#include "engine/sqlrun/nxsqlPSMDictionary.h"

#include <atomic>
#include <mutex>

#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdFileDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "rtl/Format.h"

namespace korvi {

namespace {

std::mutex& PasswordLock() {
  static std::mutex m;
  return m;
}
std::string& PasswordValue() {
  // The default system password: one fixed text of GUID form, the same in every engine.
  static std::string p = "{6E1B4D27-93C5-4A0F-B8D2-5C71E0A3F946}";
  return p;
}

const char* const TableNames[4] = {"$SQL$PROCEDURES", "$SQL$VIEWS", "$SQL$FUNCTIONS", "$SQL$TRIGGERS"};
const char* const TableDescriptions[4] = {"Stored procedures", "Views", "Functions", "Triggers"};
const char* const KindWords[4] = {"procedure", "view", "function", "trigger"};
const char* const KindNames[4] = {"Procedure", "View", "Function", "Trigger"};
const char* const MissingTable[4] = {"No stored procedure table exists for this database",
                                     "No view table is available for this database",
                                     "No function table exists for this database",
                                     "No trigger table is available for this database"};

}  // namespace

namespace {
std::atomic<std::uint64_t> gPsmTriggerGeneration{1};
}  // namespace

void nxSqlTriggersChanged() { gPsmTriggerGeneration.fetch_add(1); }
std::uint64_t nxSqlTriggerGeneration() { return gPsmTriggerGeneration.load(); }

std::string nxSqlSystemPassword() {
  std::lock_guard<std::mutex> g(PasswordLock());
  return PasswordValue();
}

void nxSqlSetSystemPassword(const std::string& aPassword) {
  std::lock_guard<std::mutex> g(PasswordLock());
  PasswordValue() = aPassword;
}

TnxSqlPSMDictionary::TnxSqlPSMDictionary(TnxSqlDatabaseProxy* aDatabase, TnxSqlPSMDictionaryMode aMode)
    : FDatabase(aDatabase), fMode(aMode) {
  TnxSqlAbstractDatabase* db = FDatabase->ServerDatabase();
  if (!db) throw EnxSqlPSMException(10503, "The stored-routine dictionary needs a database");
  db->Session()->PasswordAdd(nxSqlSystemPassword());
  if (fMode == dmDisabled) return;
  bool writable = db->OpenMode() != omReadOnly;
  db->sadLockTables();
  try {
    db->BeginIgnoreSecurity();
    struct TEnd {
      TnxSqlAbstractDatabase* D;
      ~TEnd() { D->EndIgnoreSecurity(); }
    } end{db};
    for (int k = 0; k < 4; ++k) {
      auto kind = static_cast<TnxSqlPSMKind>(k);
      bool exists = FDatabase->TableExists(TableNames[k], "");
      if (!exists && writable) {
        CreateTable(kind);
        exists = true;
      }
      if (!exists) continue;
      FTables[k].reset(FDatabase->TableByName(nullptr, "", TableNames[k], "", writable ? somWriteShared : somReadOnly,
                                              false, ""));
      if (FTables[k] && FTables[k]->Cursor()) FTables[k]->Cursor()->BeginIgnoreSecurity();
    }
  } catch (...) {
    db->sadUnlockTables();
    throw;
  }
  db->sadUnlockTables();
  for (auto& t : FTables)
    if (!t)
      throw EnxSqlPSMException(10503,
                               "One or more system tables can not be opened. Encrypted but no or wrong password, or "
                               "check that file access is not read only?");
}

TnxSqlPSMDictionary::~TnxSqlPSMDictionary() {
  for (auto& t : FTables)
    if (t) t->SetOwner(nullptr);
}

void TnxSqlPSMDictionary::CreateTable(TnxSqlPSMKind aKind) {
  TnxDataDictionary d;
  TnxFileDescriptor* f0 = d.FilesDescriptor()->FileDescriptor(0);
  f0->SetBlockSize(nxbs4k);
  f0->SetInitialSize(4);
  f0->SetGrowSize(1);
  f0->SetDesc(TableDescriptions[aKind]);
  d.SetEncryptionEngine("nx1xDefault");
  TnxFieldsDescriptor* f = d.FieldsDescriptor();
  std::string word = KindWords[aKind] == std::string("procedure") ? "stored procedure" : KindWords[aKind];
  f->AddField("Name", "The name of the " + word, nxtNullString, 128, 0, true);
  if (aKind == pkTrigger) f->AddField("Target", "The name of the target table for the trigger", nxtNullString, 128, 0, true);
  f->AddField("Description", "A descriptive explanation", nxtWideString, 128, 0, false);
  f->AddField("Code", "The actual code", nxtBlob, 0, 0, false);
  f->AddField("Source", std::string("The SQL source block the ") + KindWords[aKind] + " was defined with",
              nxtBlobWideMemo, 0, 0, false);
  if (aKind == pkTrigger) {
    f->AddField("Order", "Firing order. Zero is first. Placeholder - not currently utilized.", nxtWord32, 4, 0, false);
    f->AddField("Disabled", "When true, prevents the trigger from firing. Placeholder - not currently utilized.",
                nxtBoolean, 1, 0, false);
  }
  f->AddField("Filler", "Empty spaced for future enhancements", nxtByteArray, 16, 0, false);
  d.AddBlobDescriptor();
  TnxMainIndicesDescriptor* ind = d.EnsureIndicesDescriptor();
  // Both indices ignore case: routines are found by name whatever the letters' case.
  auto addIndex = [&](const char* aName, std::int32_t aField, TnxIndexDups aDups) {
    TnxIndexDescriptor* idx = ind->AddIndex(aName, 0, aDups, "", &TnxCompKeyDescriptor::ItemClass());
    auto* kf = static_cast<TnxTextKeyFieldDescriptor*>(
        static_cast<TnxCompKeyDescriptor*>(idx->KeyDescriptor())->Add(aField, &TnxTextKeyFieldDescriptor::ItemClass()));
    kf->SetIgnoreCase(true);
    return idx;
  };
  if (aKind == pkTrigger) addIndex("ixTarget", 1, idAll);
  TnxIndexDescriptor* byName = addIndex("ixName", 0, idNone);
  ind->SetDefaultIndex(byName->Number());
  TnxTableScope scope = fMode == dmTemporaryGlobal ? tsTempGlobal : fMode == dmTemporaryDatabase ? tsTempDatabase
                                                                                                 : tsPersistent;
  TnxErrorCode r = FDatabase->ServerDatabase()->TableBuild(false, TableNames[aKind], nxSqlSystemPassword(), &d, scope, true);
  if (r != 0) throw EnxSqlDatabaseProxyException(r, nxOriginalMessageMarker() + " (Tablename: " + TableNames[aKind] + ")");
  if (aKind == pkTrigger) nxSqlTriggersChanged();
}

void TnxSqlPSMDictionary::Lock() {
  FLock.Lock();
  ++FLocked;
}

void TnxSqlPSMDictionary::Unlock() {
  --FLocked;
  FLock.Unlock();
}

void TnxSqlPSMDictionary::CheckEnabled() {
  if (fMode == dmDisabled) throw EnxSqlPSMException(12289, "PSM Dictionary mode has been set to dmDisabled");
}

TnxSqlTableProxy* TnxSqlPSMDictionary::RequireTable(TnxSqlPSMKind aKind) {
  TnxSqlTableProxy* t = Table(aKind);
  if (!t) throw EnxInternalSQLException(MissingTable[aKind]);
  return t;
}

bool TnxSqlPSMDictionary::Locate(TnxSqlTableProxy* aTable, const std::string& aName) {
  // A walk by name: the tables are small, and the walk does not depend on the cursor's ranges.
  for (bool ok = aTable->First(); ok; ok = aTable->Next())
    if (nxSqlSameText(aTable->FieldC(0)->GetValue().AsString(), aName)) return true;
  return false;
}

void TnxSqlPSMDictionary::Write(const std::function<void()>& aWork) {
  FDatabase->StartTransaction(false, false, false);
  try {
    aWork();
    FDatabase->Commit();
  } catch (...) {
    FDatabase->AbortTransaction();
    throw;
  }
}

std::unique_ptr<TnxMemoryStream> TnxSqlPSMDictionary::AddBegin(TnxSqlPSMKind aKind, const std::string& aName,
                                                               bool aCanOverwrite) {
  CheckEnabled();
  if (aName.empty()) throw EnxInternalSQLException(std::string(KindNames[aKind]) + " name cannot be blank");
  if (!aCanOverwrite && Exists(aKind, aName))
    throw EnxInternalSQLException(Format("Error in %sAddBegin: %s already exists: %s", std::string(KindNames[aKind]),
                                         std::string(KindNames[aKind]), aName));
  return std::make_unique<TnxMemoryStream>();
}

std::unique_ptr<TnxMemoryStream> TnxSqlPSMDictionary::FunctionAddBegin(const std::string& aName, bool aCanOverwrite) {
  return AddBegin(pkFunction, aName, aCanOverwrite);
}
std::unique_ptr<TnxMemoryStream> TnxSqlPSMDictionary::ProcedureAddBegin(const std::string& aName, bool aCanOverwrite) {
  return AddBegin(pkProcedure, aName, aCanOverwrite);
}
std::unique_ptr<TnxMemoryStream> TnxSqlPSMDictionary::TriggerAddBegin(const std::string& aName, bool aCanOverwrite) {
  return AddBegin(pkTrigger, aName, aCanOverwrite);
}
std::unique_ptr<TnxMemoryStream> TnxSqlPSMDictionary::ViewAddBegin(const std::string& aName) {
  return AddBegin(pkView, aName, false);
}

void TnxSqlPSMDictionary::AddEnd(TnxSqlPSMKind aKind, const std::string& aName, const std::string* aTarget,
                                 const std::string& Description, const std::string& Source, TnxMemoryStream& aStream,
                                 bool aCanOverwrite) {
  CheckEnabled();
  TnxSqlTableProxy* t = RequireTable(aKind);
  Write([&] {
    bool found = aCanOverwrite && Locate(t, aName);
    if (found && aTarget) {
      std::string stored = t->FieldByName("Target")->GetValue().AsString();
      if (!nxSqlSameText(stored, *aTarget))
        throw EnxInternalSQLException(
            Format("Can't change target table of existing trigger %s from %s to %s", aName, stored, *aTarget));
    }
    if (!found) t->Insert();
    t->FieldByName("Name")->SetValue(TVariant(aName), false, false);
    if (aTarget) t->FieldByName("Target")->SetValue(TVariant(*aTarget), false, false);
    t->FieldByName("Description")->SetValue(TVariant(Description), true, false);
    t->FieldByName("Source")->SetValue(TVariant(Source), false, false);
    TBytes code(aStream.Memory(), aStream.Memory() + aStream.Size());
    t->FieldByName("Code")->SetValue(TVariant(code), false, false);
    TnxErrorCode r = found ? t->Update() : t->Post(true);
    if (r != 0) throw EnxSqlDatabaseProxyException(r, nxOriginalMessageMarker());
  });
}

void TnxSqlPSMDictionary::FunctionAddEnd(const std::string& aName, const std::string& Description,
                                         const std::string& Source, std::unique_ptr<TnxMemoryStream> PSMStream,
                                         bool aCanOverwrite) {
  AddEnd(pkFunction, aName, nullptr, Description, Source, *PSMStream, aCanOverwrite);
}
void TnxSqlPSMDictionary::ProcedureAddEnd(const std::string& aName, const std::string& Description,
                                          const std::string& Source, std::unique_ptr<TnxMemoryStream> PSMStream,
                                          bool aCanOverwrite) {
  AddEnd(pkProcedure, aName, nullptr, Description, Source, *PSMStream, aCanOverwrite);
}
void TnxSqlPSMDictionary::TriggerAddEnd(const std::string& aTriggerName, const std::string& aTargetTableName,
                                        const std::string& aDescription, const std::string& aSource,
                                        std::unique_ptr<TnxMemoryStream> PSMStream, bool aCanOverwrite) {
  AddEnd(pkTrigger, aTriggerName, &aTargetTableName, aDescription, aSource, *PSMStream, aCanOverwrite);
  nxSqlTriggersChanged();
}
void TnxSqlPSMDictionary::ViewAddEnd(const std::string& aName, const std::string& Description, const std::string& Source,
                                     std::unique_ptr<TnxMemoryStream> PSMStream) {
  AddEnd(pkView, aName, nullptr, Description, Source, *PSMStream, false);
}

std::unique_ptr<TnxMemoryStream> TnxSqlPSMDictionary::LoadBegin(TnxSqlPSMKind aKind, const std::string& aName) {
  CheckEnabled();
  TnxSqlTableProxy* t = RequireTable(aKind);
  if (!Locate(t, aName)) throw EnxInternalSQLException(Format("Error loading %s %s", std::string(KindWords[aKind]), aName));
  TVariant code = t->FieldByName("Code")->GetValue();
  auto s = std::make_unique<TnxMemoryStream>();
  if (!code.IsNull()) {
    TBytes b = code.AsBytes();
    if (!b.empty()) s->Write(b.data(), static_cast<std::int64_t>(b.size()));
  }
  s->SetPosition(0);
  return s;
}

void TnxSqlPSMDictionary::Drop(TnxSqlPSMKind aKind, const std::string& aName) {
  CheckEnabled();
  TnxSqlTableProxy* t = RequireTable(aKind);
  Write([&] {
    if (!Locate(t, aName)) {
      if (aKind == pkFunction) throw EnxInternalSQLException(Format("Function %s was not found", aName));
      throw EnxInternalSQLException(Format("%s %s was not found", std::string(KindNames[aKind]), aName));
    }
    // The table deletes the row's BLOBs with the row.
    TnxErrorCode r = t->Delete();
    if (r != 0) throw EnxSqlDatabaseProxyException(r, nxOriginalMessageMarker());
  });
  if (aKind == pkTrigger) nxSqlTriggersChanged();
}

bool TnxSqlPSMDictionary::Exists(TnxSqlPSMKind aKind, const std::string& aName) {
  TnxSqlTableProxy* t = fMode == dmDisabled ? nullptr : Table(aKind);
  return t && Locate(t, aName);
}

std::vector<std::string> TnxSqlPSMDictionary::List(TnxSqlPSMKind aKind) {
  std::vector<std::string> names;
  TnxSqlTableProxy* t = fMode == dmDisabled ? nullptr : Table(aKind);
  if (!t) return names;
  t->ClearRange();
  for (bool ok = t->First(); ok; ok = t->Next()) names.push_back(t->FieldC(0)->GetValue().AsString());
  std::sort(names.begin(), names.end(), TnxSqlNameLess());
  return names;
}

std::vector<std::string> TnxSqlPSMDictionary::TriggerListByTarget(const std::string& aTargetTableName) {
  std::vector<std::string> names;
  TnxSqlTableProxy* t = fMode == dmDisabled ? nullptr : Table(pkTrigger);
  if (!t) return names;
  for (bool ok = t->First(); ok; ok = t->Next())
    if (nxSqlSameText(t->FieldByName("Target")->GetValue().AsString(), aTargetTableName))
      names.push_back(t->FieldC(0)->GetValue().AsString());
  std::sort(names.begin(), names.end(), TnxSqlNameLess());
  return names;
}

bool TnxSqlPSMDictionary::QueryInfo(TnxSqlPSMKind aKind, const std::string& aName, std::string& Description,
                                    std::string& Source) {
  TnxSqlTableProxy* t = fMode == dmDisabled ? nullptr : Table(aKind);
  if (!t || !Locate(t, aName)) return false;
  Description = VarToStr(t->FieldByName("Description")->GetValue());
  Source = VarToStr(t->FieldByName("Source")->GetValue());
  return true;
}

bool TnxSqlPSMDictionary::TriggerQueryInfo(const std::string& TriggerName, std::string& TargetTableName,
                                           std::string& Description, std::string& Source) {
  if (!QueryInfo(pkTrigger, TriggerName, Description, Source)) return false;
  TargetTableName = VarToStr(Table(pkTrigger)->FieldByName("Target")->GetValue());
  return true;
}

void TnxSqlPSMDictionary::ChangeSystemPassword(const std::string&, const std::string& aPass) {
  CheckEnabled();
  TnxSqlAbstractDatabase* db = FDatabase->ServerDatabase();
  if (db->OpenMode() == omReadOnly) throw EnxSqlDatabaseProxyException(10501, "Database is read only.");
  TnxSqlTableProxy* tables[4];
  int n = 0;
  for (TnxSqlPSMKind k : {pkProcedure, pkFunction, pkTrigger, pkView}) tables[n++] = RequireTable(k);
  TnxAbstractSession* s = db->Session();
  s->PasswordRemove(aPass);
  s->PasswordAdd(aPass);
  // The four tables change their key together: a failure halfway leaves all of them on the old one.
  Write([&] {
    for (TnxSqlTableProxy* t : tables) {
      TnxErrorCode r = t->Cursor()->sbcChangePassword(aPass);
      if (r != 0) throw EnxSqlDatabaseProxyException(r, nxOriginalMessageMarker());
    }
  });
}

}  // namespace korvi
