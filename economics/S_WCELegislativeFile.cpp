#include "economics/S_WCELegislativeFile.h"

#include "base/R_Log.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "economics/R_WCENumbers.h"
#include "layers/grf/I_DocumentLinks.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "ui/I_CodeBookMgr.h"

namespace korvi {

namespace {

#pragma pack(push, 1)
struct TWCELegislativeBuf {
  std::int32_t Id;
  TjivRefSlot Specif;
  std::int32_t Firm;
  std::int32_t Typ;
  TDateTime Datum;
  TjivRefSlot Comment;
  TDateTime CreationTime;
  std::uint32_t CreationUser;
  TDateTime UpdateTime;
  std::uint32_t UpdateUser;
};
#pragma pack(pop)
static_assert(sizeof(TWCELegislativeBuf) == 52);

// A record buffer of the table that gives its texts back when it goes.
struct TWCELegislativeHold {
  TWCELegislativeBuf B{};
  TWCELegislativeHold() = default;
  explicit TWCELegislativeHold(const TWCELegislativeRec& R) {
    B.Id = R.Id;
    B.Specif.SetText(R.Specif);
    B.Firm = R.Firm;
    B.Typ = R.Typ;
    B.Datum = R.Datum;
    B.Comment.SetText(R.Comment);
    B.CreationTime = R.History.CreationTime;
    B.CreationUser = R.History.CreationUser;
    B.UpdateTime = R.History.UpdateTime;
    B.UpdateUser = R.History.UpdateUser;
  }
  ~TWCELegislativeHold() {
    B.Specif.Clear();
    B.Comment.Clear();
  }
  TWCELegislativeHold(const TWCELegislativeHold&) = delete;
  TWCELegislativeHold& operator=(const TWCELegislativeHold&) = delete;
  TWCELegislativeRec Rec() const {
    TWCELegislativeRec r;
    r.Id = B.Id;
    r.Specif = B.Specif.Text();
    r.Firm = B.Firm;
    r.Typ = B.Typ;
    r.Datum = B.Datum;
    r.Comment = B.Comment.Text();
    r.History = {B.CreationTime, B.CreationUser, B.UpdateTime, B.UpdateUser};
    return r;
  }
};

TGrfIdt DocumentKey(std::int32_t Id) { return TGrfIdt::Make(0, 0, 0, Id); }

Ref<IDocumentLinkFile> LegislativeDocuments(const std::string& TableName) {
  const Ref<IAsc> asc = TablesASC();
  const std::string database = asc ? asc->GetDbProxy(altGrf) : std::string();
  return AttachDocumentLinkFile("applic", database, "", TableName + "_DC");
}

}  // namespace

const TjivFields WCELegislativeFields = MakeJivFields({
    TjivField::Make("Id", "", jivInt32, 0, fmData, "Identifikátor"),
    TjivField::Make("Specif", "", jivAnsiString, 30, fmData, "Specifikace"),
    TjivField::Make("Firm", "", jivInt32, 0, fmData, "Firma"),
    TjivField::Make("NameFirm", "", jivAnsiString, 50, fmCalculated, "Název firmy"),
    TjivField::Make("Typ", "", jivInt32, 0, fmData, "Typ dokumentu"),
    TjivField::Make("Datum", "", jivDateTime, 0, fmData, "Datum zpracovani"),
    TjivField::Make("Comment", "", jivAnsiText, 0, fmData, "Poznámky"),
    TjivField::Make("DAT_ZAL", "", jivDateTime, 0, fmData, "Datum založení"),
    TjivField::Make("UZIV_ZAL", "", jivWord32, 0, fmData, "Založil"),
    TjivField::Make("DAT_ZMENA", "", jivDateTime, 0, fmData, "Datum aktualizace"),
    TjivField::Make("UZIV_ZMENA", "", jivWord32, 0, fmData, "Aktualizoval"),
    TjivField::Make("Documents", "", jivInt32, 0, fmCalculated, "Připojené dokumenty"),
});

const TjivIndices WCELegislativeIndices = MakeJivIndices({
    TjivIndex::Make("Id", "Id", "Identifikátor", true, true, false, false),
    TjivIndex::Make("Spcf", "Specif", "Specifikace dokumentu", false, false, false, false),
});

TjivTableInfo TWCELegislativeFile::TableInfo() {
  return WCETableInfo(TVersion(0x0100), static_cast<std::int32_t>(sizeof(TWCELegislativeBuf)));
}

Ref<IWCELegislativeFile> TWCELegislativeFile::Open(TjivTableOpenOptions Options, TJivError& Error) {
  const Ref<IAsc> asc = TablesASC();
  return Open(Options, asc ? asc->GetDbProxy(altGrf) : std::string(), WCELegislativeTableName, "", Error);
}

Ref<IWCELegislativeFile> TWCELegislativeFile::Open(TjivTableOpenOptions Options, const std::string& DatabaseName,
                                                   const std::string& TableName, const std::string& Password,
                                                   TJivError& Error) {
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) {
    Error = TJivError(jivNotImplemented);
    return nullptr;
  }
  return Open(Options, TableInfo(), jiv->DefaultSession(), DatabaseName, TableName, Password, Error);
}

Ref<IWCELegislativeFile> TWCELegislativeFile::Open(TjivTableOpenOptions Options, const TjivTableInfo& Info,
                                                   const std::string& SessionName, const std::string& DatabaseName,
                                                   const std::string& TableName, const std::string& Password,
                                                   TJivError& Error) {
  Error = TJivError(jivNotImplemented);
  if (!CheckTableInterfaces("TWCELegislativeFile.Open", cmiJiv)) return nullptr;
  Ref<IjivSession> session;
  try {
    session = TablesJIV()->SessionOpen(SessionName);
  } catch (...) {
    Error = ErrorOfException(std::current_exception());
    return nullptr;
  }
  return OpenAs<TWCELegislativeFile>(Error, session, omOpen, Options, Info, WCELegislativeFields,
                                     WCELegislativeIndices, TJivFullName::Make(DatabaseName, TableName, Password));
}

bool TWCELegislativeFile::FindBy(const std::string& IndexName, const TWCELegislativeRec& Key,
                                 TWCELegislativeRec* Found, bool WithBlobs) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex(IndexName);
  TWCELegislativeHold key(Key);
  const bool found = Table()->RecordFind(&key.B, WithBlobs, 1);
  if (found && Found) *Found = key.Rec();
  return found;
}

bool TWCELegislativeFile::ReadRec(std::int32_t Id, TWCELegislativeRec& Rec, bool WithBlobs) {
  TWCELegislativeRec key;
  key.Id = Id;
  TWCELegislativeRec found;
  if (!FindBy("Id", key, &found, WithBlobs)) return false;
  Rec = found;
  return true;
}

bool TWCELegislativeFile::ExistId(std::int32_t Id) {
  TWCELegislativeRec key;
  key.Id = Id;
  return FindBy("Id", key, nullptr, false);
}

bool TWCELegislativeFile::ExistSpecif(const std::string& Specif) {
  TWCELegislativeRec key;
  key.Specif = Specif;
  return FindBy("Spcf", key, nullptr, false);
}

bool TWCELegislativeFile::AddRec(const TWCELegislativeRec& Rec) {
  TWork w(*this);
  if (!Table()) return false;
  TWCELegislativeRec rec = Rec;
  WCEStampCreation(rec.History);
  Table()->SetActiveIndex("Id");
  TWCELegislativeHold hold(rec);
  if (!Table()->RecordAdd(&hold.B)) return false;
  WCEArchiveRecord("přidání do databáze legislativních dokumentů PKU", FetchDatabaseName(), Table(), nullptr,
                   &hold.B);
  return true;
}

bool TWCELegislativeFile::WriteRec(const TWCELegislativeRec& Rec) {
  TWork w(*this);
  if (!Table()) return false;
  TWCELegislativeRec rec = Rec;
  Table()->SetActiveIndex("Id");
  TWCELegislativeHold old(Rec);
  if (Table()->RecordFind(&old.B, true, 1)) {
    WCEStampUpdate(rec.History);
    TWCELegislativeHold hold(rec);
    if (!Table()->RecordModify(&hold.B, true)) return false;
    WCEArchiveRecord("editace v databázi legislativních dokumentů PKU", FetchDatabaseName(), Table(), &old.B,
                     &hold.B);
    return true;
  }
  WCEStampCreation(rec.History);
  TWCELegislativeHold hold(rec);
  if (!Table()->RecordAdd(&hold.B)) return false;
  WCEArchiveRecord("přidání do databáze legislativních dokumentů PKU", FetchDatabaseName(), Table(), nullptr,
                   &hold.B);
  return true;
}

bool TWCELegislativeFile::DeleteRec(const TWCELegislativeRec& Rec) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("Id");
  TWCELegislativeHold old(Rec);
  if (!Table()->RecordFind(&old.B, true, 1)) return false;
  if (!Table()->RecordDelete()) return false;
  const Ref<IArchiveMgr> archive = TablesArchive();
  if (archive) archive->MemoryBegin("vymazání z databáze legislativních dokumentů PKU", FetchDatabaseName());
  struct TEnd {
    IArchiveMgr* A;
    ~TEnd() {
      if (A) A->MemoryEnd();
    }
  } end{archive.get()};
  if (archive) archive->MemoryDb(Table(), TGrfIdt{}, &old.B, nullptr);
  // The files go with the document (those another object links stay); a table of links that
  // cannot be reached leaves them.
  try {
    if (Ref<IDocumentLinkFile> docs = LegislativeDocuments(FetchTableName())) docs->DeleteDocLinks(DocumentKey(Rec.Id));
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TWCELegislativeFile.DeleteRec: ") + e.what());
  }
  return true;
}

std::int32_t TWCELegislativeFile::LastNewNum() {
  TWork w(*this);
  if (!Table()) return 1;
  Table()->SetActiveIndex("Id");
  Table()->Last();
  TWCELegislativeHold last;
  if (!Table()->RecordRead(&last.B, false)) return 1;
  return WCENextNumber(last.B.Id);
}

bool TWCELegislativeFile::UniqueId(std::int32_t& Id, std::string& LogText) {
  return WCEUniqueNumber(FetchDatabaseName(), FetchTableName(), FetchTableName() + "\\Id", LastNewNum(), true, Id,
                         LogText);
}

std::int32_t TWCELegislativeFile::FirstFreeNum(std::int32_t StartNum) {
  return WCEFirstFreeNumber(StartNum, LastNewNum(), RecordCount(), "Volné ID",
                            [this](std::int32_t Id) { return ExistId(Id); });
}

std::int32_t TWCELegislativeFile::FirmCount(std::int32_t Firm) {
  TWork w(*this);
  if (!Table()) return 0;
  // The code book is small and has no index of firms: one pass over it.
  Table()->SetActiveIndex("Id");
  std::int32_t count = 0;
  Table()->First();
  TWCELegislativeHold rec;
  while (Table()->RecordRead(&rec.B, false)) {
    if (rec.B.Firm == Firm) ++count;
    if (!Table()->Next()) break;
  }
  return count;
}

bool TWCELegislativeFile::ClearDb() { return Clear(); }

void TWCELegislativeFile::BeforeClose() {
  if (DBFirm) DBFirm->Close();
  DBFirm = nullptr;
}

void TWCELegislativeFile::OpenFirm() {
  if (DBFirm) return;
  TJivError error;
  DBFirm = TWCEFirmFile::Open(TjivTableOpenOptions{ooTestVersion, ooTestRecordSize}, error);
}

std::string TWCELegislativeFile::GetNameFirm(std::int32_t Firm) {
  if (DBFirm) return DBFirm->GetNazev(Firm);
  TJivError error;
  const Ref<IWCEFirmFile> firms = TWCEFirmFile::Open(TjivTableOpenOptions{ooTestVersion, ooTestRecordSize}, error);
  if (!firms) return {};
  const std::string name = firms->GetNazev(Firm);
  firms->Close();
  return name;
}

void TWCELegislativeFile::StoredProcedure(const void* Rec, int, const std::string& FieldName, TjivValue& Value) {
  const auto* r = static_cast<const TWCELegislativeBuf*>(Rec);
  try {
    if (SameText(FieldName, "Documents")) {
      const Ref<IDocumentLinkFile> docs = LegislativeDocuments(FetchTableName());
      Value = TjivValue(static_cast<std::int32_t>(docs ? docs->CountDocs(DocumentKey(r->Id)) : 0));
    } else if (SameText(FieldName, "NameFirm")) {
      Value = TjivValue(r->Firm != 0 ? GetNameFirm(r->Firm) : std::string());
    } else if (SameText(FieldName, "Typ")) {
      if (const Ref<ICodeBookMgr> books = CurrentCodeBookMgr())
        Value = TjivValue(books->GetText(WCELegislativeTypeBook, r->Typ));
    } else if (SameText(FieldName, "UZIV_ZAL") || SameText(FieldName, "UZIV_ZMENA")) {
      if (const Ref<ISysAdminMgr> sys = TablesSysAdmin())
        Value = TjivValue(sys->GetUserName(SameText(FieldName, "UZIV_ZAL") ? r->CreationUser : r->UpdateUser));
    }
  } catch (const std::exception& e) {
    Value = TjivValue(std::string("Error!"));
    WriteLog(mtErr, Format("TWCELegislativeFile.StoredProcedure: Chyba při konverzi položky %s v souboru %s - %s",
                           FieldName, FetchTableName(), std::string(e.what())));
  }
}

}  // namespace korvi
