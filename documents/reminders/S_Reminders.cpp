#include "documents/reminders/S_Reminders.h"

#include <algorithm>
#include <limits>

#include "base/R_Log.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "documents/R_DocRow.h"
#include "documents/S_DocumentLink.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/appinterface/I_GrfAppLayer.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"

namespace korvi {

using docrow::TRow;

const char* const ReminderTableName = "Reminders";
const char* const UserReminderTableName = "Reminders_Usr";
const char* const ReminderDocTableName = "Reminders_Doc";
const char* const LinkReminderSuffix = "_LREM";

std::string ReminderSessionName = "applic";

const TjivFields ReminderFields = MakeJivFields({
    TjivField::Make("Id", "", jivWord32, 0, fmData, "Identifikátor"),
    TjivField::Make("Dat", "", jivDate, 0, fmData, "Datum připomenutí"),
    TjivField::Make("Content", "", jivAnsiString, 255, fmData, "Obsah připomínky"),
    TjivField::Make("Comment", "", jivAnsiText, 0, fmData, "Poznámka"),
    TjivField::Make("CreationTime", "", jivDateTime, 0, fmData, "Datum založení"),
    TjivField::Make("CreationUser", "", jivWord32, 0, fmData, "Založil"),
    TjivField::Make("UpdateTime", "", jivDateTime, 0, fmData, "Datum změny"),
    TjivField::Make("UpdateUser", "", jivWord32, 0, fmData, "Změnil"),
    TjivField::Make("Documents", "", jivInt32, 0, fmCalculated, "Připojené dokumenty"),
    TjivField::Make("ObjExist", "", jivBoolean, 0, fmCalculated, "Existence objektu"),
    TjivField::Make("Read", "", jivAnsiString, 255, fmCalculated, "Přečteno - uživatelé"),
    TjivField::Make("UnRead", "", jivAnsiString, 255, fmCalculated, "Nepřečteno - uživatelé"),
    TjivField::Make("AppName", "", jivAnsiString, 30, fmCalculated, "Aplikace"),
    TjivField::Make("Status", "", jivByte, 0, fmData, "Status"),
});

const TjivIndices ReminderIndices = MakeJivIndices({
    TjivIndex::Make("Id", "Id", "Identifikátor", true, true, false, false),
    TjivIndex::Make("DatD", "Dat", "Datum připomenutí sestupně", false, false, false, true),
    TjivIndex::Make("DatA", "Dat", "Datum připomenutí vzestupně", false, false, false, false),
});

const TjivFields UserReminderFields = MakeJivFields({
    TjivField::Make("User", "", jivWord32, 0, fmData, "Uživatel"),
    TjivField::Make("Id", "", jivWord32, 0, fmData, "Identifikátor"),
    TjivField::Make("Status", "", jivByte, 0, fmData, "Status"),
});

const TjivIndices UserReminderIndices = MakeJivIndices({
    TjivIndex::Make("Usr", "User;Id", "Dle uživatele", true, true, false, false),
    TjivIndex::Make("US", "User;Status", "Dle uživatele a statusu", false, false, false, false),
    TjivIndex::Make("Ident", "Id", "Identifikátor", false, false, false, false),
});

const TjivFields LinkReminderFields = MakeJivFields({
    TjivField::Make("Kind", "", jivByte, 0, fmData, "Druh"),
    TjivField::Make("Level", "", jivWord16, 0, fmData, "Vrstva"),
    TjivField::Make("Specif", "", jivInt32, 0, fmData, "Specifikace"),
    TjivField::Make("Number", "", jivInt32, 0, fmData, "Číslo objektu"),
    TjivField::Make("Id", "", jivWord32, 0, fmData, "Identifikátor"),
});

const TjivIndices LinkReminderIndices = MakeJivIndices({
    TjivIndex::Make("Id", "Kind;Level;Specif;Number;Id", "Dle Idt", true, true, false, false),
    TjivIndex::Make("Ident", "Id", "Identifikátor", false, false, false, false),
});

const TWizardFields ReminderWizardFields = [] {
  TWizardFields r;
  auto add = [&](const char* Name, TWizardDataType Kind, TWizardVisible Visible, std::int32_t Width,
                 TAgregationType Agregation, std::int32_t Position, bool ReadOnly, const char* LinkIndex = "",
                 const char* Params = "") {
    TWizardField f;
    f.Name = Name;
    f.DataType = Kind;
    f.Visible = Visible;
    f.Width = Width;
    f.Agregation = Agregation;
    f.Position = Position;
    f.ReadOnly = ReadOnly;
    f.LinkIndex = LinkIndex;
    f.Params = Params;
    r.push_back(f);
  };
  add("Id", wtUnchanged, wvNever, 0, agList, 0, true);
  add("Dat", wtUnchanged, wvShow, 0, agList, 0, false, "DatD");
  add("Content", wtUnchanged, wvShow, 0, agList, 0, false);
  add("Comment", wtUnchanged, wvShow, 0, agList, 0, false);
  add("CreationTime", wtCreationTime, wvHide, 0, agInterval, 0, false);
  add("CreationUser", wtCreationUser, wvHide, 0, agCase, 0, false);
  add("UpdateTime", wtUpdateTime, wvHide, 0, agInterval, 0, false);
  add("UpdateUser", wtUpdateUser, wvHide, 0, agCase, 0, false);
  add("Documents", wtDocuments, wvShow, 20, agSum, 1, true);
  add("ObjExist", wtUnchanged, wvNever, 20, agList, 2, true);
  add("Read", wtUnchanged, wvShow, 150, agList, 0, true);
  add("UnRead", wtUnchanged, wvShow, 150, agList, 0, true);
  add("AppName", wtUnchanged, wvShow, 100, agList, 0, true);
  add("Status", wtItems, wvNever, 100, agList, 0, true, "", "0=Nepřečteno,1=Přečteno");
  return r;
}();

TjivTableOpenOptions ReminderOpenOptions() {
  return TjivTableOpenOptions{ooCanCreate,      ooCanRestructure, ooTestType,   ooTestVersion,
                              ooTestRecordSize, ooTestFields,     ooTestIndices};
}

namespace {

constexpr std::int64_t MaxReminderId = std::numeric_limits<std::uint32_t>::max();

TjivValue U(std::uint32_t V) { return TjivValue(static_cast<std::int64_t>(V)); }
std::uint32_t AsId(const TjivValue& V) { return static_cast<std::uint32_t>(docrow::AsInt(V)); }

TjivTableInfo ReminderTableInfo(std::int32_t RecordSize) {
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = ftUndetermined;
  info.Version = TVersion(0x0100);
  if (Ref<IAsc> asc = TablesASC()) {
    info.Owner = asc->AppOwner();
    info.AppName = asc->AppName();
  }
  info.RecordSize = RecordSize;
  return info;
}

Ref<IjivSession> SessionOf(const std::string& Name, TJivError& Error) {
  Error = TJivError(jivNotImplemented);
  if (!CheckTableInterfaces("TReminderFile.Open", cmiJiv)) return nullptr;
  const Ref<IjivManager> jiv = TablesJIV();
  Ref<IjivSession> session = jiv->SessionOpen(Name.empty() ? jiv->DefaultSession() : Name);
  if (!session) Error = jiv->LastError();
  return session;
}

TjivValues IdtKey(const TGrfIdt& Idt) {
  return {TjivValue(static_cast<std::int64_t>(Idt.Kind)), TjivValue(static_cast<std::int64_t>(Idt.Level)),
          TjivValue(static_cast<std::int64_t>(Idt.Specif)), TjivValue(static_cast<std::int64_t>(Idt.Number))};
}

// The rows of a range of an index, each handed to Proc; false when the range cannot be set.
bool ReadRange(const Ref<IjivTable>& T, const char* Index, const TjivValues& Low, const TjivValues& High,
               const std::function<void(void*)>& Proc) {
  T->SetActiveIndex(Index);
  const bool ranged = T->RangeApplyF(Low, High);
  bool ok = ranged;
  if (ranged)
    ok = TJivFile::ReadRecords(pmNone, "", T, "", false, rdForward, [&](void* Buf) { Proc(Buf); }) != lrError;
  T->RangeClear();
  T->ActivatePrimaryIndex();
  return ok;
}

// Record buffers side by side, given back when they go.
class TRowCopies {
public:
  explicit TRowCopies(const Ref<IjivTable>& T) : FTable(T), FSize(static_cast<std::size_t>(T->GetRecordSize())) {}
  ~TRowCopies() {
    for (std::size_t i = 0; i < Count(); ++i) FTable->RecordNull(At(i));
  }
  TRowCopies(const TRowCopies&) = delete;
  TRowCopies& operator=(const TRowCopies&) = delete;
  void Add(const void* Rec) {
    FBuf.resize(FBuf.size() + FSize, 0);
    FTable->RecordCopy(Rec, At(Count() - 1), false);
  }
  std::size_t Count() const { return FSize ? FBuf.size() / FSize : 0; }
  void* At(std::size_t I) { return FBuf.data() + I * FSize; }
  const void* Data() const { return FBuf.data(); }

private:
  const Ref<IjivTable>& FTable;
  std::size_t FSize;
  std::vector<std::uint8_t> FBuf;
};

// Deletes the rows of a range by their primary keys in one journalled write and records them
// as one change: true when the range held none.
bool DeleteRange(const Ref<IjivTable>& T, const char* Index, const TjivValues& Low, const TjivValues& High,
                 const std::function<TjivValues(const void*)>& Key) {
  TRowCopies old(T);
  if (!ReadRange(T, Index, Low, High, [&](void* Buf) { old.Add(Buf); })) return false;
  if (old.Count() == 0) return true;
  const Ref<IjivDatabase> db = T->GetDatabase();
  docrow::TDocStoreJournalledWrite write(db);
  bool ok = true;
  TRow row(T);
  T->ActivatePrimaryIndex();
  for (std::size_t i = 0; ok && i < old.Count(); ++i) {
    row.Reset();
    ok = T->RecordFindF(Key(old.At(i)), row.Rec(), false) && T->RecordDelete();
  }
  if (!write.End(ok)) return false;
  if (Ref<IArchiveMgr> a = TablesArchive())
    a->MemoryDbArray(T, TGrfIdt{}, old.Data(), static_cast<int>(old.Count()), nullptr, 0);
  return true;
}

// Updates the row of the primary key of Rec (recording the new row and the old one) or adds it
// (recording the new row alone).
bool WriteByPrimary(const Ref<IjivTable>& T, const TjivValues& Key, const std::function<void(void*)>& Fill) {
  TRow found(T), rec(T);
  Fill(rec.Rec());
  const Ref<IjivDatabase> db = T->GetDatabase();
  docrow::TDocStoreJournalledWrite write(db);
  T->ActivatePrimaryIndex();
  const bool exists = T->RecordFindF(Key, found.Rec(), false);
  const bool ok = exists ? T->RecordModify(rec.Rec(), false) : T->RecordAdd(rec.Rec());
  if (!write.End(ok)) return false;
  if (Ref<IArchiveMgr> a = TablesArchive()) a->MemoryDb(T, TGrfIdt{}, exists ? found.Rec() : nullptr, rec.Rec());
  return true;
}

bool DeleteByPrimary(const Ref<IjivTable>& T, const TjivValues& Key) {
  TRow found(T);
  const Ref<IjivDatabase> db = T->GetDatabase();
  docrow::TDocStoreJournalledWrite write(db);
  T->ActivatePrimaryIndex();
  const bool ok = T->RecordFindF(Key, found.Rec(), false) && T->RecordDelete();
  if (!write.End(ok)) return false;
  if (Ref<IArchiveMgr> a = TablesArchive()) a->MemoryDb(T, TGrfIdt{}, found.Rec(), nullptr);
  return true;
}

// The text of an item of a column's list "name=text,name=text"; "???" when the name is absent.
std::string ItemText(const std::string& Params, const std::string& Name) {
  std::size_t start = 0;
  while (start <= Params.size()) {
    const std::size_t end = std::min(Params.find(',', start), Params.size());
    const std::string item = Params.substr(start, end - start);
    const std::size_t eq = item.find('=');
    if (eq != std::string::npos && item.substr(0, eq) == Name) return item.substr(eq + 1);
    start = end + 1;
  }
  return "???";
}

std::string UserName(std::uint32_t User) {
  Ref<ISysAdminMgr> admin = TablesSysAdmin();
  return admin ? admin->GetUserName(User) : std::string();
}

}  // namespace

// --- the reminder table ---

TReminderFile::~TReminderFile() = default;

Ref<TReminderFile> TReminderFile::Open(const std::string& aDatabaseName, const std::string& aTableName,
                                       const std::string& aPassword, TJivError& aError) {
  return Open(aDatabaseName, aTableName, aPassword, ReminderOpenOptions(), aError);
}

Ref<TReminderFile> TReminderFile::Open(const std::string& aDatabaseName, const std::string& aTableName,
                                       const std::string& aPassword, TjivTableOpenOptions OpenOptions,
                                       TJivError& aError) {
  const Ref<IjivSession> session = SessionOf(ReminderSessionName, aError);
  if (!session) return nullptr;
  Ref<TReminderFile> f = OpenAs<TReminderFile>(aError, session, omOpen, OpenOptions, ReminderTableInfo(45),
                                               ReminderFields, ReminderIndices,
                                               TJivFullName::Make(aDatabaseName, aTableName, aPassword));
  if (!f) return nullptr;
  f->FWizards = ReminderWizardFields;
  f->FDocFile = TDocumentLinkFile::Attach(ReminderSessionName, aDatabaseName, ReminderDocTableName, "");
  return f;
}

void TReminderFile::ToRow(const TReminderRec& aRec, void* Row) {
  const Ref<IjivTable>& t = Table();
  t->SetValue(Row, "Id", U(aRec.Id));
  t->SetValue(Row, "Dat", TjivValue::FromDate(aRec.Date));
  t->SetValue(Row, "Content", TjivValue(aRec.Content));
  t->SetValue(Row, "Comment", TjivValue(aRec.Comment));
  t->SetValue(Row, "CreationTime", TjivValue::FromDate(aRec.History.CreationTime));
  t->SetValue(Row, "CreationUser", U(aRec.History.CreationUser));
  t->SetValue(Row, "UpdateTime", TjivValue::FromDate(aRec.History.UpdateTime));
  t->SetValue(Row, "UpdateUser", U(aRec.History.UpdateUser));
  t->SetValue(Row, "Status", TjivValue(static_cast<std::int64_t>(aRec.Status)));
}

void TReminderFile::FromRow(const void* Row, TReminderRec& aRec) {
  const Ref<IjivTable>& t = Table();
  aRec.Id = AsId(t->GetTrueValue(Row, "Id"));
  aRec.Date = docrow::AsDate(t->GetTrueValue(Row, "Dat"));
  aRec.Content = docrow::AsText(t->GetTrueValue(Row, "Content"));
  aRec.Comment = docrow::AsText(t->GetTrueValue(Row, "Comment"));
  aRec.History.CreationTime = docrow::AsDate(t->GetTrueValue(Row, "CreationTime"));
  aRec.History.CreationUser = AsId(t->GetTrueValue(Row, "CreationUser"));
  aRec.History.UpdateTime = docrow::AsDate(t->GetTrueValue(Row, "UpdateTime"));
  aRec.History.UpdateUser = AsId(t->GetTrueValue(Row, "UpdateUser"));
  aRec.Status = static_cast<std::uint8_t>(docrow::AsInt(t->GetTrueValue(Row, "Status")));
}

bool TReminderFile::UseIdIndex() {
  // A table without the numbers' index has no row to find by number (and no number to follow).
  if (Table()->IndexIndex("Id") < 0) return false;
  Table()->SetActiveIndex("Id");
  return true;
}

bool TReminderFile::SeekId(std::uint32_t aId, void* Row) {
  // The comment is a text BLOB: read with the row.
  return UseIdIndex() && Table()->RecordFindF({U(aId)}, Row, true);
}

bool TReminderFile::RecordRead(std::uint32_t aId, TReminderRec& aRec) {
  TWork w(*this);
  aRec = TReminderRec{};
  aRec.Id = aId;
  if (!Table()) return false;
  TRow row(Table());
  if (!SeekId(aId, row.Rec())) return false;
  FromRow(row.Rec(), aRec);
  return true;
}

bool TReminderFile::NextReminderId(std::uint32_t& aId) {
  TWork w(*this);
  aId = 0;
  const Ref<IjivTable>& t = Table();
  if (!t) return false;
  if (!UseIdIndex() || !t->RangeApplyF({TjivValue(static_cast<std::int64_t>(1))}, {TjivValue(MaxReminderId)})) {
    t->ActivatePrimaryIndex();
    return false;
  }
  TRow row(t);
  t->Last();
  bool ok = true;
  if (t->RecordRead(row.Rec(), false)) {
    const std::uint32_t last = AsId(row.Get("Id"));
    // The highest number there is has no number after it.
    ok = last < MaxReminderId;
    aId = ok ? last + 1 : 0;
  } else {
    aId = 1;
  }
  t->RangeClear();
  t->ActivatePrimaryIndex();
  return ok;
}

bool TReminderFile::AssignNumber(std::uint32_t& aId) {
  std::uint32_t next = 0;
  // Number 0 is no reminder's: a table whose numbers cannot be ranged gives none rather than 0.
  if (!NextReminderId(next)) {
    FNumberError = "Nelze určit číslo nové připomínky: " + FetchLastErrorStr();
    return false;
  }
  const Ref<IAscSyncNumbers> sync = GrfSyncNumbers();
  if (!sync) {
    aId = next;
    return true;
  }
  bool synchronised = false;
  std::string why;
  if (!sync->SyncTableExists(FetchDatabaseName(), FetchTableName(), synchronised, why)) {
    FNumberError = "Nelze zjistit synchronizaci připomínek: " + why;
    return false;
  }
  if (!synchronised) {
    aId = next;
    return true;
  }
  if (!sync->SyncTableAccess(FetchDatabaseName(), FetchTableName(), false, why)) {
    FNumberError = why;
    return false;
  }
  // The server's numbers are whole numbers of 32 bits: a next local number beyond them has none.
  if (next > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
    FNumberError = "Nelze určit číslo nové připomínky.";
    return false;
  }
  std::int32_t number = 0;
  if (!sync->SyncUniqueNumber(FetchDatabaseName(), FetchTableName(), static_cast<std::int32_t>(next), 1, number,
                              why) ||
      number <= 0) {
    FNumberError = why.empty() ? std::string("Nelze určit číslo nové připomínky.") : why;
    return false;
  }
  aId = static_cast<std::uint32_t>(number);
  return true;
}

bool TReminderFile::RecordWrite(TReminderRec& aRec) {
  TWork w(*this);
  FNumberError.clear();
  const Ref<IjivTable>& t = Table();
  if (!t) return false;
  TRow row(t);
  if (SeekId(aRec.Id, row.Rec())) {
    row.Reset();
    ToRow(aRec, row.Rec());
    return t->RecordModify(row.Rec(), true);
  }
  TReminderRec rec = aRec;
  if (rec.Id == 0 && !AssignNumber(rec.Id)) {
    WriteLog(mtErr, "TReminderFile.RecordWrite: " + FNumberError);
    return false;
  }
  row.Reset();
  ToRow(rec, row.Rec());
  if (!t->RecordAdd(row.Rec())) return false;
  aRec.Id = rec.Id;
  return true;
}

void TReminderFile::MemoryRecord(const TReminderRec* Old, const TReminderRec* New) {
  TWork w(*this);
  Ref<IArchiveMgr> a = TablesArchive();
  if (!a || !Table()) return;
  TRow o(Table()), n(Table());
  if (Old) ToRow(*Old, o.Rec());
  if (New) ToRow(*New, n.Rec());
  a->MemoryDb(Table(), TGrfIdt{}, Old ? o.Rec() : nullptr, New ? n.Rec() : nullptr);
}

bool TReminderFile::RecordDelete(std::uint32_t aId) {
  TWork w(*this);
  if (!Table()) return false;
  TRow row(Table());
  return SeekId(aId, row.Rec()) && Table()->RecordDelete();
}

bool TReminderFile::_RecordAdd(const TReminderRec& aRec) {
  TWork w(*this);
  if (!Table()) return false;
  TRow row(Table());
  ToRow(aRec, row.Rec());
  return Table()->RecordAdd(row.Rec());
}

bool TReminderFile::_RecordModify(const TReminderRec& aRec) {
  TWork w(*this);
  if (!Table()) return false;
  TRow row(Table());
  if (!SeekId(aRec.Id, row.Rec())) return false;
  row.Reset();
  ToRow(aRec, row.Rec());
  return Table()->RecordModify(row.Rec(), true);
}

bool TReminderFile::_RecordDelete(const TReminderRec& aRec) { return RecordDelete(aRec.Id); }

bool TReminderFile::RecordExists(std::uint32_t aId) {
  TWork w(*this);
  if (!Table()) return false;
  TRow row(Table());
  return SeekId(aId, row.Rec());
}

bool TReminderFile::RecordsRead(const TReminderIds& aIds, TReminderRecs& aRecs) {
  aRecs.clear();
  aRecs.reserve(aIds.size());
  for (std::uint32_t id : aIds) {
    TReminderRec rec;
    RecordRead(id, rec);
    aRecs.push_back(rec);
  }
  return true;
}

void TReminderFile::StoredProcedure(const void* Rec, int, const std::string& FieldName, TjivValue& Value) {
  const Ref<IjivTable>& t = Table();
  if (!t) return;
  const std::string name = LowerCase(FieldName);
  try {
    const std::uint32_t id = AsId(t->GetTrueValue(Rec, "Id"));
    try {
      if (name == "objexist") {
        Value = TjivValue(false);
        if (!FLinkReminderFile)
          if (Ref<ILayerGrfApp> layer = QueryInterface<ILayerGrfApp>(ObjLayerGrf());
              layer && !layer->WorkTableName().empty()) {
            TJivError err;
            FLinkReminderFile = TLinkReminderFile::Open(layer->WorkDatabaseName(),
                                                        layer->WorkTableName() + LinkReminderSuffix,
                                                        layer->WorkPassword(), err);
          }
        if (FLinkReminderFile) Value = TjivValue(FLinkReminderFile->ExistAnyObjectForId(id));
      } else if (name == "appname") {
        // The users-information records of the application server are not read by this
        // program: the creator's application stays unnamed.
        Value = TjivValue(std::string());
      } else if (name == "read" || name == "unread") {
        Value = TjivValue(std::string());
        if (!FUserReminderFile) {
          TJivError err;
          FUserReminderFile = TUserReminderFile::Open(FetchDatabaseName(), UserReminderTableName, "", err);
        }
        TReminderIds users;
        if (FUserReminderFile &&
            FUserReminderFile->ReadUsersByStatus(id, name == "read" ? tsr_Read : tsr_UnRead, users)) {
          std::string text;
          for (std::uint32_t u : users) text += (text.empty() ? "" : "; ") + UserName(u);
          Value = TjivValue(text);
        }
      } else {
        const auto col = std::find_if(FWizards.begin(), FWizards.end(),
                                      [&](const TWizardField& W) { return LowerCase(W.Name) == name; });
        if (col == FWizards.end()) return;
        switch (col->DataType) {
          case wtUnchanged:
          case wtCreationTime:
          case wtUpdateTime: break;
          case wtItems: Value = TjivValue(ItemText(col->Params, docrow::AsText(Value))); break;
          case wtCreationUser:
          case wtUpdateUser: Value = TjivValue(UserName(AsId(Value))); break;
          case wtDocuments:
            Value = TjivValue(static_cast<std::int64_t>(
                FDocFile ? std::max(0, FDocFile->CountDocs(ReminderDocIdt(id), AllDocumentTypes, "*")) : 0));
            break;
          default: Value = TjivValue(std::string("not implemented")); break;
        }
      }
    } catch (const std::exception&) {
      Value = TjivValue(std::string("Error!"));
    }
  } catch (const std::exception& E) {
    WriteLog(mtErr, "TReminderFile.StoredProcedure: Chyba při konverzi položky " + FieldName + " v souboru " +
                        FetchTableName() + " - " + E.what());
  }
}

// --- the user table ---

Ref<TUserReminderFile> TUserReminderFile::Open(const std::string& aDatabaseName, const std::string& aTableName,
                                               const std::string& aPassword, TJivError& aError) {
  const Ref<IjivSession> session = SessionOf("", aError);
  if (!session) return nullptr;
  return OpenAs<TUserReminderFile>(aError, session, omOpen, ReminderOpenOptions(), ReminderTableInfo(9),
                                   UserReminderFields, UserReminderIndices,
                                   TJivFullName::Make(aDatabaseName, aTableName, aPassword));
}

bool TUserReminderFile::ExistId(std::uint32_t aUser, std::uint32_t aId) {
  TWork w(*this);
  if (!Table()) return false;
  TRow row(Table());
  Table()->ActivatePrimaryIndex();
  return Table()->RecordFindF({U(aUser), U(aId)}, row.Rec(), false);
}

bool TUserReminderFile::RecordsRead(std::uint32_t aUser, TReminderIds& aIds) {
  TWork w(*this);
  aIds.clear();
  if (!Table()) return false;
  TReminderIds ids;
  if (!ReadRange(Table(), "Usr", {U(aUser), U(0)}, {U(aUser), TjivValue(MaxReminderId)},
                 [&](void* Buf) { ids.push_back(AsId(Table()->GetTrueValue(Buf, "Id"))); }))
    return false;
  aIds = std::move(ids);
  return true;
}

bool TUserReminderFile::RecordsReadByStatus(std::uint32_t aUser, tStatusReminder aStatus, TReminderIds& aIds) {
  TWork w(*this);
  aIds.clear();
  if (!Table()) return false;
  const TjivValues key{U(aUser), TjivValue(static_cast<std::int64_t>(aStatus))};
  TReminderIds ids;
  if (!ReadRange(Table(), "US", key, key, [&](void* Buf) { ids.push_back(AsId(Table()->GetTrueValue(Buf, "Id"))); }))
    return false;
  aIds = std::move(ids);
  return true;
}

bool TUserReminderFile::ReadUsersByStatus(std::uint32_t aId, tStatusReminder aStatus, TReminderIds& oUsers) {
  TWork w(*this);
  oUsers.clear();
  if (!Table()) return false;
  TReminderIds users;
  if (!ReadRange(Table(), "Ident", {U(aId)}, {U(aId)}, [&](void* Buf) {
        if (docrow::AsInt(Table()->GetTrueValue(Buf, "Status")) == aStatus)
          users.push_back(AsId(Table()->GetTrueValue(Buf, "User")));
      }))
    return false;
  oUsers = std::move(users);
  return true;
}

bool TUserReminderFile::WriteRec(const TUserReminderRec& Rec) {
  TWork w(*this);
  if (!Table()) return false;
  return WriteByPrimary(Table(), {U(Rec.User), U(Rec.Id)}, [&](void* R) {
    Table()->SetValue(R, "User", U(Rec.User));
    Table()->SetValue(R, "Id", U(Rec.Id));
    Table()->SetValue(R, "Status", TjivValue(static_cast<std::int64_t>(Rec.Status)));
  });
}

bool TUserReminderFile::RecordsWrite(std::uint32_t aUser, const TReminderIds& aIds) {
  bool ok = false;
  for (std::uint32_t id : aIds) ok = WriteRec({aUser, id, tsr_UnRead});
  return ok;
}

bool TUserReminderFile::DeleteRec(const TUserReminderRec& Rec) {
  TWork w(*this);
  return Table() && DeleteByPrimary(Table(), {U(Rec.User), U(Rec.Id)});
}

bool TUserReminderFile::RecordsDelete(std::uint32_t aUser) {
  TWork w(*this);
  if (!Table()) return false;
  const Ref<IjivTable>& t = Table();
  return DeleteRange(t, "Usr", {U(aUser), U(0)}, {U(aUser), TjivValue(MaxReminderId)},
                     [&](const void* R) { return TjivValues{t->GetTrueValue(R, "User"), t->GetTrueValue(R, "Id")}; });
}

bool TUserReminderFile::RecordsDeleteForId(std::uint32_t aId) {
  TWork w(*this);
  if (!Table()) return false;
  const Ref<IjivTable>& t = Table();
  return DeleteRange(t, "Ident", {U(aId)}, {U(aId)},
                     [&](const void* R) { return TjivValues{t->GetTrueValue(R, "User"), t->GetTrueValue(R, "Id")}; });
}

bool TUserReminderFile::Clear() {
  TWork w(*this);
  if (!Table()) return false;
  Table()->RangeClear();
  return Table()->Clear();
}

// --- the link table ---

Ref<TLinkReminderFile> TLinkReminderFile::Open(const std::string& aDatabaseName, const std::string& aTableName,
                                               const std::string& aPassword, TJivError& aError) {
  const Ref<IjivSession> session = SessionOf("", aError);
  if (!session) return nullptr;
  return OpenAs<TLinkReminderFile>(aError, session, omOpen, ReminderOpenOptions(), ReminderTableInfo(15),
                                   LinkReminderFields, LinkReminderIndices,
                                   TJivFullName::Make(aDatabaseName, aTableName, aPassword));
}

bool TLinkReminderFile::ExistId(const TGrfIdt& aIdt, std::uint32_t aId) {
  TWork w(*this);
  if (!Table()) return false;
  TRow row(Table());
  TjivValues key = IdtKey(aIdt);
  key.push_back(U(aId));
  Table()->ActivatePrimaryIndex();
  return Table()->RecordFindF(key, row.Rec(), false);
}

bool TLinkReminderFile::ExistAnyObjectForId(std::uint32_t aId) {
  TWork w(*this);
  if (!Table()) return false;
  bool any = false;
  ReadRange(Table(), "Ident", {U(aId)}, {U(aId)}, [&](void*) { any = true; });
  return any;
}

bool TLinkReminderFile::RecordsRead(const TGrfIdt& aIdt, TReminderIds& aIds) {
  TWork w(*this);
  aIds.clear();
  if (!Table()) return false;
  TjivValues low = IdtKey(aIdt), high = IdtKey(aIdt);
  low.push_back(U(0));
  high.push_back(TjivValue(MaxReminderId));
  TReminderIds ids;
  if (!ReadRange(Table(), "Id", low, high, [&](void* Buf) { ids.push_back(AsId(Table()->GetTrueValue(Buf, "Id"))); }))
    return false;
  aIds = std::move(ids);
  return true;
}

bool TLinkReminderFile::WriteRec(const TLinkReminderRec& Rec) {
  TWork w(*this);
  if (!Table()) return false;
  TjivValues key = IdtKey(Rec.Idt);
  key.push_back(U(Rec.Id));
  return WriteByPrimary(Table(), key, [&](void* R) {
    const TjivValues k = IdtKey(Rec.Idt);
    Table()->SetValue(R, "Kind", k[0]);
    Table()->SetValue(R, "Level", k[1]);
    Table()->SetValue(R, "Specif", k[2]);
    Table()->SetValue(R, "Number", k[3]);
    Table()->SetValue(R, "Id", U(Rec.Id));
  });
}

bool TLinkReminderFile::RecordsWrite(const TGrfIdt& aIdt, const TReminderIds& aIds) {
  bool ok = false;
  for (std::uint32_t id : aIds) ok = WriteRec({aIdt, id});
  return ok;
}

bool TLinkReminderFile::DeleteRec(const TLinkReminderRec& Rec) {
  TWork w(*this);
  if (!Table()) return false;
  TjivValues key = IdtKey(Rec.Idt);
  key.push_back(U(Rec.Id));
  return DeleteByPrimary(Table(), key);
}

namespace {
TjivValues LinkKeyOf(const Ref<IjivTable>& T, const void* R) {
  return {T->GetTrueValue(R, "Kind"), T->GetTrueValue(R, "Level"), T->GetTrueValue(R, "Specif"),
          T->GetTrueValue(R, "Number"), T->GetTrueValue(R, "Id")};
}
}  // namespace

bool TLinkReminderFile::RecordsDelete(const TGrfIdt& aIdt) {
  TWork w(*this);
  if (!Table()) return false;
  const Ref<IjivTable>& t = Table();
  TjivValues low = IdtKey(aIdt), high = IdtKey(aIdt);
  low.push_back(U(0));
  high.push_back(TjivValue(MaxReminderId));
  return DeleteRange(t, "Id", low, high, [&](const void* R) { return LinkKeyOf(t, R); });
}

bool TLinkReminderFile::RecordsDeleteForId(std::uint32_t aId) {
  TWork w(*this);
  if (!Table()) return false;
  const Ref<IjivTable>& t = Table();
  return DeleteRange(t, "Ident", {U(aId)}, {U(aId)}, [&](const void* R) { return LinkKeyOf(t, R); });
}

std::vector<TGrfIdt> TLinkReminderFile::ObjectsForId(std::uint32_t aId, const std::function<bool()>& Step) {
  TWork w(*this);
  std::vector<TGrfIdt> out;
  if (!Table()) return out;
  const Ref<IjivTable>& t = Table();
  bool more = true;
  ReadRange(t, "Ident", {U(aId)}, {U(aId)}, [&](void* R) {
    if (!more) return;
    auto v = [&](const char* F) { return t->GetTrueValue(R, F).AsInt64(); };
    out.push_back(TGrfIdt::Make(static_cast<TGrfKind>(v("Kind")), static_cast<std::uint16_t>(v("Level")),
                                static_cast<std::int32_t>(v("Specif")), static_cast<std::int32_t>(v("Number"))));
    if (Step && !Step()) more = false;
  });
  return out;
}

bool TLinkReminderFile::CopyAllRecords(const TGrfIdt& aSrcIdt, const TGrfIdt& aDestIdt) {
  TReminderIds ids;
  if (!RecordsRead(aSrcIdt, ids) || ids.empty()) return true;
  return RecordsWrite(aDestIdt, ids);
}

TReminderIds TLinkReminderFile::MergeRecordsToDA(const TGrfIdt& aIdt, const TReminderIds& aSrcIds) {
  TReminderIds own;
  RecordsRead(aIdt, own);
  TReminderIds out;
  for (const TReminderIds* list : {static_cast<const TReminderIds*>(&own), &aSrcIds})
    for (std::uint32_t id : *list)
      if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
  return out;
}

bool TLinkReminderFile::Clear() {
  TWork w(*this);
  if (!Table()) return false;
  Table()->RangeClear();
  return Table()->Clear();
}

// --- the counts ---

std::string ReminderDatabaseName() {
  Ref<IAsc> asc = TablesASC();
  return asc ? asc->GetAppModuleProxy(AppModuleReminders) : std::string();
}

std::string ReminderCountStatement(TReminderCount Count, std::uint32_t User, TDateTime Today) {
  const std::string user = std::to_string(User);
  const std::string date = SqlDateLiteral(Today);
  const std::string from = "SELECT Id FROM \"Reminders\" as Rem JOIN \"Reminders_Usr\" as Usr USING(\"ID\") WHERE (Usr.User=";
  switch (Count) {
    case rcUnreadSinceToday: return from + user + ") AND (Usr.Status=0) and (Rem.Dat>=" + date + ")";
    case rcUnreadBeforeToday: return from + user + ") AND (Usr.Status=0) and (Rem.Dat<=" + date + ")";
    case rcToday: break;
  }
  return from + user + ") and (Rem.Dat=" + date + ")";
}

int ReminderCount(TReminderCount Count, TDateTime Today) {
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return -1;
  const std::string database = ReminderDatabaseName();
  const std::string sessionName = jiv->DefaultSession();
  Ref<IjivSession> session = jiv->SessionOpen(sessionName);
  Ref<IjivDatabase> db = session ? session->DatabaseOpen(database) : nullptr;
  if (!db) return -1;
  if (!db->TableExists(ReminderTableName)) return 0;
  Ref<ISysAdminMgr> admin = TablesSysAdmin();
  const std::string sql = ReminderCountStatement(Count, admin ? admin->ActiveUser() : 0, Today);
  Ref<IjivQuery> q = jiv->ExecQuery(sessionName, database, "", sql, 60000);
  if (!q) {
    WriteLog(mtErr, "ReminderCount: " + jiv->LastErrorStr() + " (" + sql + ")");
    return -1;
  }
  const int n = q->GetRecordCount();
  q->Close();
  return n;
}

int ReminderCountUnread(bool SinceToday) {
  return ReminderCount(SinceToday ? rcUnreadSinceToday : rcUnreadBeforeToday, Date());
}

int ReminderCountToday() { return ReminderCount(rcToday, Date()); }

}  // namespace korvi
