#include "greenery/maintenance/S_UdrzbaFile.h"

#include "base/R_Log.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "economics/R_WCENumbers.h"
#include "greenery/maintenance/R_UdrzbaEnv.h"
#include "greenery/maintenance/S_UdrzbaOpFile.h"
#include "layers/grf/I_DocumentLinks.h"
#include "objects/R_GrfStream.h"
#include "objects/T_GrfObject.h"
#include "objects/nonvisual/T_ObjStyles.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

#pragma pack(push, 1)
struct TUdrzbaBuf {
  std::int32_t Id;
  TjivRefSlot Nazev;
  std::int32_t Firm;
  TjivRefSlot Comment;
  TDateTime CreationTime;
  std::uint32_t CreationUser;
  TDateTime UpdateTime;
  std::uint32_t UpdateUser;
  TjivRefSlot Atributy;
};
#pragma pack(pop)
static_assert(sizeof(TUdrzbaBuf) == 44);

struct TUdrzbaHold {
  TUdrzbaBuf B{};
  TUdrzbaHold() = default;
  explicit TUdrzbaHold(const TUdrzbaRec& R) {
    B.Id = R.Id;
    B.Nazev.SetText(R.Nazev);
    B.Firm = R.Firm;
    B.Comment.SetText(R.Comment);
    B.CreationTime = R.History.CreationTime;
    B.CreationUser = R.History.CreationUser;
    B.UpdateTime = R.History.UpdateTime;
    B.UpdateUser = R.History.UpdateUser;
    if (R.Atributy) B.Atributy.SetStream(R.Atributy);
  }
  ~TUdrzbaHold() {
    B.Nazev.Clear();
    B.Comment.Clear();
    B.Atributy.Clear();
  }
  TUdrzbaHold(const TUdrzbaHold&) = delete;
  TUdrzbaHold& operator=(const TUdrzbaHold&) = delete;
  TUdrzbaRec Rec() const {
    TUdrzbaRec r;
    r.Id = B.Id;
    r.Nazev = B.Nazev.Text();
    r.Firm = B.Firm;
    r.Comment = B.Comment.Text();
    r.History = {B.CreationTime, B.CreationUser, B.UpdateTime, B.UpdateUser};
    r.Atributy = B.Atributy.Stream();
    return r;
  }
};

const TjivTableOpenOptions AreaReadOptions{ooTestVersion, ooTestRecordSize};

}  // namespace

const TjivFields UdrzbaFields = MakeJivFields({
    TjivField::Make("Id", "", jivInt32, 0, fmData, "Identifikátor oblasti údržby"),
    TjivField::Make("Nazev", "", jivAnsiString, 50, fmData, "Název oblasti údržby"),
    TjivField::Make("Firm", "", jivInt32, 0, fmData, "Firma PKU"),
    TjivField::Make("NameFirm", "", jivAnsiString, 50, fmCalculated, "Název firmy"),
    TjivField::Make("Comment", "", jivAnsiText, 0, fmData, "Poznámky"),
    TjivField::Make("CreationTime", "", jivDateTime, 0, fmData, "Datum založení"),
    TjivField::Make("CreationUser", "", jivWord32, 0, fmData, "Založil"),
    TjivField::Make("UpdateTime", "", jivDateTime, 0, fmData, "Datum aktualizace"),
    TjivField::Make("UpdateUser", "", jivWord32, 0, fmData, "Aktualizoval"),
    TjivField::Make("Atributy", "", jivBlob, 0, fmData, "Popis atributů objektu"),
    TjivField::Make("Select", "", jivBoolean, 0, fmCalculated, "Výběr"),
});

const TjivIndices UdrzbaIndices = MakeJivIndices({
    TjivIndex::Make("Id", "Id", "Identifikátor", true, true, false, false),
    TjivIndex::Make("Nzv", "Nazev", "Název", false, false, false, false),
    TjivIndex::Make("Firm", "Firm", "Dle firmy", false, false, false, false),
});

TjivTableInfo TUdrzbaFile::TableInfo() {
  return WCETableInfo(TVersion(0x0101), static_cast<std::int32_t>(sizeof(TUdrzbaBuf)));
}

Ref<IUdrzbaFile> TUdrzbaFile::Open(TjivTableOpenOptions OpenOptions, TJivError& Error) {
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) {
    Error = TJivError(jivNotImplemented);
    return nullptr;
  }
  return Open(OpenOptions, TableInfo(), jiv->DefaultSession(), UdrzbaWorkDatabase(), UdrzbaWorkTable() + UdrzbaSuffix,
              UdrzbaWorkPassword(), Error);
}

Ref<IUdrzbaFile> TUdrzbaFile::Open(TjivTableOpenOptions OpenOptions, const std::string& TableName,
                                   const std::string& Password, TJivError& Error) {
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) {
    Error = TJivError(jivNotImplemented);
    return nullptr;
  }
  return Open(OpenOptions, TableInfo(), jiv->DefaultSession(), UdrzbaWorkDatabase(), TableName + UdrzbaSuffix, Password,
              Error);
}

Ref<IUdrzbaFile> TUdrzbaFile::Open(TjivTableOpenOptions OpenOptions, const TjivTableInfo& TableInfo,
                                   const std::string& Session, const std::string& Database,
                                   const std::string& TableName, const std::string& Password, TJivError& Error) {
  Error = TJivError(jivNotImplemented);
  if (!CheckTableInterfaces("TUdrzbaFile.Open", cmiJiv)) return nullptr;
  Ref<IjivSession> session;
  try {
    session = TablesJIV()->SessionOpen(Session);
  } catch (...) {
    Error = ErrorOfException(std::current_exception());
    return nullptr;
  }
  return OpenAs<TUdrzbaFile>(Error, session, omOpen, OpenOptions, TableInfo, UdrzbaFields, UdrzbaIndices,
                             TJivFullName::Make(Database, TableName, Password));
}

std::string TUdrzbaFile::GrfTableNameOf(const std::string& AreaTableName) {
  const std::size_t n = std::string(UdrzbaSuffix).size();
  if (AreaTableName.size() >= n && SameText(AreaTableName.substr(AreaTableName.size() - n), UdrzbaSuffix))
    return AreaTableName.substr(0, AreaTableName.size() - n);
  return AreaTableName;
}

bool TUdrzbaFile::ReadRec(std::int32_t aId, TUdrzbaRec& aRec, bool WithBlobs) {
  TWork w(*this);
  aRec = TUdrzbaRec{};
  aRec.Id = aId;
  if (!Table()) return false;
  Table()->SetActiveIndex("Id");
  TUdrzbaHold key;
  key.B.Id = aId;
  if (!Table()->RecordFind(&key.B, WithBlobs, 1)) return false;
  aRec = key.Rec();
  return true;
}

std::vector<TUdrzbaRec> TUdrzbaFile::Areas(bool WithBlobs) {
  std::vector<TUdrzbaRec> result;
  TWork w(*this);
  if (!Table()) return result;
  Table()->SetActiveIndex("Id");
  if (Table()->GetRecordCount() == 0) return result;
  Table()->First();
  TUdrzbaHold rec;
  while (Table()->RecordRead(&rec.B, WithBlobs)) {
    result.push_back(rec.Rec());
    if (!Table()->Next()) break;
  }
  return result;
}

bool TUdrzbaFile::ExistId(std::int32_t aId) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("Id");
  TUdrzbaHold key;
  key.B.Id = aId;
  return Table()->RecordFind(&key.B, false, 1);
}

bool TUdrzbaFile::ExistNazev(const std::string& aNazev) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("Nzv");
  TUdrzbaHold key;
  key.B.Nazev.SetText(aNazev);
  return Table()->RecordFind(&key.B, false, 1);
}

std::string TUdrzbaFile::GetNazev(std::int32_t aId) {
  TUdrzbaRec rec;
  return ReadRec(aId, rec, false) ? rec.Nazev : std::string();
}

bool TUdrzbaFile::AddRec(const TUdrzbaRec& Rec) {
  TWork w(*this);
  if (!Table()) return false;
  TUdrzbaRec rec = Rec;
  Table()->SetActiveIndex("Id");
  WCEStampCreation(rec.History);
  TUdrzbaHold hold(rec);
  if (!Table()->RecordAdd(&hold.B)) return false;
  WCEArchiveRecord("přidání do databáze oblastí údržby", FetchDatabaseName(), Table(), nullptr, &hold.B);
  return true;
}

bool TUdrzbaFile::Modify(const TUdrzbaRec& Rec, bool Stamp, bool aUseArchiv, bool aUseMemoryBeginEnd, bool& Found) {
  Table()->SetActiveIndex("Id");
  TUdrzbaHold old;
  old.B.Id = Rec.Id;
  Found = Table()->RecordFind(&old.B, true, 1);
  if (!Found) return false;
  TUdrzbaRec rec = Rec;
  if (Stamp) WCEStampUpdate(rec.History);
  TUdrzbaHold hold(rec);
  if (!Table()->RecordModify(&hold.B, true)) return false;
  if (aUseArchiv)
    WCEArchiveRecord(aUseMemoryBeginEnd ? "editace v databázi oblastí údržby" : "", FetchDatabaseName(), Table(),
                     &old.B, &hold.B);
  return true;
}

bool TUdrzbaFile::WriteRec(const TUdrzbaRec& Rec, bool aUseArchiv, bool aUseMemoryBeginEnd) {
  TWork w(*this);
  if (!Table()) return false;
  bool found = false;
  const bool ok = Modify(Rec, true, aUseArchiv, aUseMemoryBeginEnd, found);
  if (found) return ok;
  TUdrzbaRec rec = Rec;
  WCEStampCreation(rec.History);
  TUdrzbaHold hold(rec);
  if (!Table()->RecordAdd(&hold.B)) return false;
  if (aUseArchiv)
    WCEArchiveRecord(aUseMemoryBeginEnd ? "přidání do databáze oblastí údržby" : "", FetchDatabaseName(), Table(),
                     nullptr, &hold.B);
  return true;
}

bool TUdrzbaFile::ModifyRec(const TUdrzbaRec& Rec, bool aUpdateHistory, bool aUseArchiv, bool aUseMemoryBeginEnd) {
  TWork w(*this);
  if (!Table()) return false;
  bool found = false;
  return Modify(Rec, aUpdateHistory, aUseArchiv, aUseMemoryBeginEnd, found);
}

bool TUdrzbaFile::DeleteRec(const TUdrzbaRec& Rec) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("Id");
  TUdrzbaHold old;
  old.B.Id = Rec.Id;
  if (!Table()->RecordFind(&old.B, true, 1)) return false;
  if (!Table()->RecordDelete()) return false;
  const Ref<IArchiveMgr> archive = TablesArchive();
  if (archive) archive->MemoryBegin("vymazání z databáze oblastí údržby", FetchDatabaseName());
  struct TEnd {
    IArchiveMgr* A;
    ~TEnd() {
      if (A) A->MemoryEnd();
    }
  } end{archive.get()};
  if (archive) archive->MemoryDb(Table(), TGrfIdt{}, &old.B, nullptr);
  // The documents and the operations go with the area; what cannot be reached stays and the
  // area is deleted all the same.
  try {
    if (Ref<IDocumentLinkFile> docs =
            AttachDocumentLinkFile("applic", FetchDatabaseName(), "", FetchTableName() + "_DC"))
      docs->DeleteDocLinks(TGrfIdt::Make(0, 0, 0, Rec.Id));
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TUdrzbaFile.DeleteRec: ") + e.what());
  }
  try {
    // The operations' table is the graphic file's: this table's name without its final "_UDR"
    // (a graphic table name may hold "_UDR" itself), in this table's database.
    TJivError error;
    const Ref<IUdrzbaOpFile> ops =
        TUdrzbaOpFile::Open(AreaReadOptions, TUdrzbaOpFile::TableInfo(), FetchSessionName(), FetchDatabaseName(),
                            GrfTableNameOf(FetchTableName()) + UdrzbaOpSuffix, FetchPassword(), error);
    if (ops) {
      ops->DeleteAllRec(Rec.Id);
      ops->Close();
    }
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TUdrzbaFile.DeleteRec: ") + e.what());
  }
  return true;
}

bool TUdrzbaFile::GetObject(std::int32_t aId, std::uint16_t aLevel, const Ref<IMapObject>& aObj) {
  if (!aObj || aLevel != UdrzbaSurfaceLevel) return false;
  TUdrzbaRec rec;
  if (!ReadRec(aId, rec, true)) return false;
  const std::string bytes = UdrzbaStreamBytes(rec.Atributy);
  if (bytes.empty()) return true;
  const Ref<IGrfObject> obj = QueryInterface<IGrfObject>(aObj);
  if (!obj) return true;
  try {
    auto styles = MakeRef<tObjStyles>();
    TGrfReader reader(bytes.data(), bytes.size());
    styles->LoadFromDataDyn(reader);
    const std::string name = std::to_string(UdrzbaSurfaceLevel) + "\\3";
    if (styles->StyleExists(name, 3)) return styles->StyleApply(name, obj);
  } catch (const std::exception& e) {
    // A look that cannot be read leaves the surface as it is.
    WriteLog(mtErr, "TUdrzbaFile.GetObject: " + std::to_string(aId) + ": " + e.what());
  }
  return true;
}

void TUdrzbaFile::BeforeClose() {
  if (DBFirm) DBFirm->Close();
  DBFirm = nullptr;
}

void TUdrzbaFile::OpenFirm() {
  if (DBFirm) return;
  TJivError error;
  DBFirm = TWCEFirmFile::Open(AreaReadOptions, error);
}

std::string TUdrzbaFile::GetNameFirm(std::int32_t Firm) {
  if (DBFirm) return DBFirm->GetNazev(Firm);
  TJivError error;
  const Ref<IWCEFirmFile> firms = TWCEFirmFile::Open(AreaReadOptions, error);
  if (!firms) return {};
  const std::string name = firms->GetNazev(Firm);
  firms->Close();
  return name;
}

std::int32_t TUdrzbaFile::LastNewId() {
  TWork w(*this);
  if (!Table()) return 1;
  Table()->SetActiveIndex("Id");
  Table()->Last();
  TUdrzbaHold last;
  if (!Table()->RecordRead(&last.B, false)) return 1;
  return WCENextNumber(last.B.Id);
}

bool TUdrzbaFile::UniqueId(std::int32_t& oId, std::string& LogText) {
  return WCEUniqueNumber(FetchDatabaseName(), FetchTableName(), FetchTableName() + "\\Id", LastNewId(), true, oId,
                         LogText);
}

std::int32_t TUdrzbaFile::FirstFreeId(std::int32_t StartId) {
  return WCEFirstFreeNumber(StartId, LastNewId(), RecordCount(), "Průběh operace",
                            [this](std::int32_t Id) { return ExistId(Id); });
}

bool TUdrzbaFile::ClearDb() { return Clear(); }

void TUdrzbaFile::StoredProcedure(const void* Rec, int, const std::string& FieldName, TjivValue& Value) {
  const auto* r = static_cast<const TUdrzbaBuf*>(Rec);
  if (SameText(FieldName, "CreationUser") || SameText(FieldName, "UpdateUser")) {
    if (const Ref<ISysAdminMgr> sys = TablesSysAdmin())
      Value = TjivValue(sys->GetUserName(SameText(FieldName, "CreationUser") ? r->CreationUser : r->UpdateUser));
  } else if (SameText(FieldName, "NameFirm")) {
    Value = TjivValue(GetNameFirm(r->Firm));
  }
}

}  // namespace korvi
