#include "economics/S_WCEFirmFile.h"

#include <array>
#include <memory>

#include "base/R_Log.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "economics/R_WCENumbers.h"
#include "layers/grf/I_DocumentLinks.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

constexpr int FirmTexts = 28;  // IC ... BankAccountNumber, in table order

#pragma pack(push, 1)
struct TWCEFirmBuf {
  std::uint8_t Active;
  std::int32_t Id;
  std::uint8_t Type;
  TjivRefSlot Texts[FirmTexts];
  TjivRefSlot Comment;
  TDateTime CreationTime;
  std::uint32_t CreationUser;
  TDateTime UpdateTime;
  std::uint32_t UpdateUser;
};
#pragma pack(pop)
static_assert(sizeof(TWCEFirmBuf) == 146);

std::array<std::string*, FirmTexts> TextsOf(TWCEFirmRec& R) {
  return {&R.IC,          &R.DIC,          &R.Nazev,       &R.ShortName,         &R.PersonName.Prefix,
          &R.PersonName.First, &R.PersonName.Last, &R.PersonName.Suffix, &R.RC, &R.IdDataBox,
          &R.Ulice,       &R.DescriptiveNumber, &R.OrientationNumber, &R.POBox, &R.Village,
          &R.District,    &R.PSC,          &R.Country,     &R.Phone_1,           &R.Phone_2,
          &R.Fax,         &R.Email_1,      &R.Email_2,     &R.URL,               &R.Bank.Name,
          &R.Bank.Code,   &R.Bank.AccountPrefix, &R.Bank.AccountNumber};
}

// A record buffer of the table that gives its texts back when it goes.
struct TWCEFirmHold {
  TWCEFirmBuf B{};
  TWCEFirmHold() = default;
  explicit TWCEFirmHold(const TWCEFirmRec& R) {
    TWCEFirmRec r = R;
    B.Active = r.Active ? 1 : 0;
    B.Id = r.Id;
    B.Type = static_cast<std::uint8_t>(r.Type);
    const auto texts = TextsOf(r);
    for (int i = 0; i < FirmTexts; ++i) B.Texts[i].SetText(*texts[i]);
    B.Comment.SetText(r.Comment);
    B.CreationTime = r.History.CreationTime;
    B.CreationUser = r.History.CreationUser;
    B.UpdateTime = r.History.UpdateTime;
    B.UpdateUser = r.History.UpdateUser;
  }
  ~TWCEFirmHold() {
    for (TjivRefSlot& s : B.Texts) s.Clear();
    B.Comment.Clear();
  }
  TWCEFirmHold(const TWCEFirmHold&) = delete;
  TWCEFirmHold& operator=(const TWCEFirmHold&) = delete;
  TWCEFirmRec Rec() const {
    TWCEFirmRec r;
    r.Active = B.Active != 0;
    r.Id = B.Id;
    r.Type = B.Type <= static_cast<std::uint8_t>(TCompanyType::ctPO) ? static_cast<TCompanyType>(B.Type) : TCompanyType::ctNone;
    const auto texts = TextsOf(r);
    for (int i = 0; i < FirmTexts; ++i) *texts[i] = B.Texts[i].Text();
    r.Comment = B.Comment.Text();
    r.History = {B.CreationTime, B.CreationUser, B.UpdateTime, B.UpdateUser};
    return r;
  }
};

TjivField Text(const char* Name, const char* OldName, std::uint16_t Size, const char* Caption) {
  return TjivField::Make(Name, OldName, jivAnsiString, Size, fmData, Caption);
}

TGrfIdt FirmKey(std::int32_t Id) { return TGrfIdt::Make(0, 0, 0, Id); }

Ref<IDocumentLinkFile> FirmDocuments(const std::string& TableName) {
  const Ref<IAsc> asc = TablesASC();
  const std::string database = asc ? asc->GetDbProxy(altGrf) : std::string();
  return AttachDocumentLinkFile("applic", database, "", TableName + "_DC");
}

}  // namespace

const TjivFields WCEFirmFields = MakeJivFields({
    TjivField::Make("Active", "", jivBoolean, 0, fmData, "Aktivní"),
    TjivField::Make("Id", "", jivInt32, 0, fmData, "Identifikátor"),
    TjivField::Make("Type", "", jivByte, 0, fmData, "Typ firmy"),
    Text("IC", "", 10, "IČ firmy"),
    Text("DIC", "", 12, "DIČ firmy"),
    Text("Nazev", "", 50, "Název firmy"),
    Text("ShortName", "", 20, "Zkratka"),
    Text("NamePrefix", "", 20, "Titul"),
    Text("FirstName", "", 20, "Křestní"),
    Text("LastName", "", 20, "Příjmení"),
    Text("NameSuffix", "", 20, "Za příjmením"),
    Text("RC", "", 10, "Rodné číslo"),
    Text("IdDataBox", "", 10, "ID datové schránky"),
    Text("Ulice", "", 50, "Ulice"),
    Text("DescriptiveNumber", "", 10, "Číslo popisné"),
    Text("OrientationNumber", "", 10, "Číslo orientační"),
    Text("POBox", "", 10, "P.O.Box"),
    Text("Village", "Obec", 50, "Obec"),
    Text("District", "", 50, "Část obce"),
    Text("PSC", "", 6, "PSČ"),
    Text("Country", "", 50, "Stát"),
    Text("Phone_1", "Tel", 17, "Telefon"),
    Text("Phone_2", "", 17, "Telefon 2"),
    Text("Fax", "", 17, "Fax"),
    Text("Email_1", "", 50, "E-mail"),
    Text("Email_2", "", 50, "E-mail 2"),
    Text("URL", "", 100, "Webová stránka"),
    Text("BankName", "", 50, "Název banky"),
    Text("BankCode", "", 4, "Kód banky"),
    Text("BankAccountPrefix", "", 6, "Předčíslí účtu"),
    Text("BankAccountNumber", "", 10, "Číslo účtu"),
    TjivField::Make("Comment", "", jivAnsiText, 0, fmData, "Poznámky"),
    TjivField::Make("DAT_ZAL", "", jivDateTime, 0, fmData, "Datum založení"),
    TjivField::Make("UZIV_ZAL", "", jivWord32, 0, fmData, "Založil"),
    TjivField::Make("DAT_ZMENA", "", jivDateTime, 0, fmData, "Datum aktualizace"),
    TjivField::Make("UZIV_ZMENA", "", jivWord32, 0, fmData, "Aktualizoval"),
    TjivField::Make("Documents", "", jivInt32, 0, fmCalculated, "Připojené dokumenty"),
});

const TjivIndices WCEFirmIndices = MakeJivIndices({
    TjivIndex::Make("ID", "Id", "Identifikátor", true, true, false, false),
    TjivIndex::Make("IC", "IC", "IČ firmy", false, false, false, false),
    TjivIndex::Make("DIC", "DIC", "DIČ firmy", false, false, false, false),
    TjivIndex::Make("RC", "RC", "Rodné číslo", false, false, false, false),
    TjivIndex::Make("FirstName", "FirstName;LastName;NamePrefix;NameSuffix", "Křestní Příjmení", false, false, false,
                    false),
    TjivIndex::Make("LastName", "LastName;FirstName;NamePrefix;NameSuffix", "Příjmení, Křestní", false, false, false,
                    false),
    TjivIndex::Make("NAZEV", "Nazev", "Název", false, false, false, false),
});

TjivTableInfo TWCEFirmFile::TableInfo() {
  return WCETableInfo(TVersion(0x0102), static_cast<std::int32_t>(sizeof(TWCEFirmBuf)));
}

Ref<IWCEFirmFile> TWCEFirmFile::Open(TjivTableOpenOptions Options, TJivError& Error) {
  const Ref<IAsc> asc = TablesASC();
  return Open(Options, asc ? asc->GetDbProxy(altGrf) : std::string(), WCEFirmTableName, "", Error);
}

Ref<IWCEFirmFile> TWCEFirmFile::Open(TjivTableOpenOptions Options, const std::string& DatabaseName,
                                     const std::string& TableName, const std::string& Password, TJivError& Error) {
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) {
    Error = TJivError(jivNotImplemented);
    return nullptr;
  }
  return Open(Options, TableInfo(), jiv->DefaultSession(), DatabaseName, TableName, Password, Error);
}

Ref<IWCEFirmFile> TWCEFirmFile::Open(TjivTableOpenOptions Options, const TjivTableInfo& Info,
                                     const std::string& SessionName, const std::string& DatabaseName,
                                     const std::string& TableName, const std::string& Password, TJivError& Error) {
  Error = TJivError(jivNotImplemented);
  if (!CheckTableInterfaces("TWCEFirmFile.Open", cmiJiv)) return nullptr;
  Ref<IjivSession> session;
  try {
    session = TablesJIV()->SessionOpen(SessionName);
  } catch (...) {
    Error = ErrorOfException(std::current_exception());
    return nullptr;
  }
  return OpenAs<TWCEFirmFile>(Error, session, omOpen, Options, Info, WCEFirmFields, WCEFirmIndices,
                              TJivFullName::Make(DatabaseName, TableName, Password));
}

bool TWCEFirmFile::FindBy(const std::string& IndexName, const TWCEFirmRec& Key, TWCEFirmRec* Found, bool WithBlobs) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex(IndexName);
  TWCEFirmHold key(Key);
  const bool found = Table()->RecordFind(&key.B, WithBlobs, 1);
  if (found && Found) *Found = key.Rec();
  return found;
}

bool TWCEFirmFile::ReadRec(std::int32_t Id, TWCEFirmRec& Rec, bool WithBlobs) {
  TWCEFirmRec key;
  key.Id = Id;
  TWCEFirmRec found;
  if (!FindBy("ID", key, &found, WithBlobs)) return false;
  Rec = found;
  return true;
}

bool TWCEFirmFile::ExistId(std::int32_t Id) {
  TWCEFirmRec key;
  key.Id = Id;
  return FindBy("ID", key, nullptr, false);
}

bool TWCEFirmFile::ExistNazev(const std::string& Nazev) {
  TWCEFirmRec key;
  key.Nazev = Nazev;
  return FindBy("NAZEV", key, nullptr, false);
}

bool TWCEFirmFile::ExistIC(const std::string& IC) {
  TWCEFirmRec key;
  key.IC = IC;
  return FindBy("IC", key, nullptr, false);
}

bool TWCEFirmFile::ExistDIC(const std::string& DIC) {
  TWCEFirmRec key;
  key.DIC = DIC;
  return FindBy("DIC", key, nullptr, false);
}

std::string TWCEFirmFile::GetNazev(std::int32_t Id) {
  TWCEFirmRec rec;
  return ReadRec(Id, rec, false) ? rec.Nazev : std::string();
}

bool TWCEFirmFile::AddRec(const TWCEFirmRec& Rec) {
  TWork w(*this);
  if (!Table()) return false;
  TWCEFirmRec rec = Rec;
  WCEStampCreation(rec.History);
  Table()->SetActiveIndex("ID");
  TWCEFirmHold hold(rec);
  if (!Table()->RecordAdd(&hold.B)) return false;
  WCEArchiveRecord("přidání do databáze firem PKU", FetchDatabaseName(), Table(), nullptr, &hold.B);
  return true;
}

bool TWCEFirmFile::WriteRec(const TWCEFirmRec& Rec, bool aUseArchiv, bool aUseMemoryBeginEnd) {
  TWork w(*this);
  if (!Table()) return false;
  TWCEFirmRec rec = Rec;
  Table()->SetActiveIndex("ID");
  TWCEFirmHold old(Rec);
  const bool found = Table()->RecordFind(&old.B, true, 1);
  if (found) {
    WCEStampUpdate(rec.History);
    TWCEFirmHold hold(rec);
    if (!Table()->RecordModify(&hold.B, true)) return false;
    if (aUseArchiv)
      WCEArchiveRecord(aUseMemoryBeginEnd ? "editace v databázi firem PKU" : "", FetchDatabaseName(), Table(), &old.B,
                       &hold.B);
    return true;
  }
  WCEStampCreation(rec.History);
  TWCEFirmHold hold(rec);
  if (!Table()->RecordAdd(&hold.B)) return false;
  if (aUseArchiv)
    WCEArchiveRecord(aUseMemoryBeginEnd ? "přidání do databáze firem PKU" : "", FetchDatabaseName(), Table(), nullptr,
                     &hold.B);
  return true;
}

bool TWCEFirmFile::DeleteRec(const TWCEFirmRec& Rec) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("ID");
  TWCEFirmHold old(Rec);
  if (!Table()->RecordFind(&old.B, true, 1)) return false;
  if (!Table()->RecordDelete()) return false;
  const Ref<IArchiveMgr> archive = TablesArchive();
  if (archive) archive->MemoryBegin("vymazání z databáze firem PKU", FetchDatabaseName());
  struct TEnd {
    IArchiveMgr* A;
    ~TEnd() {
      if (A) A->MemoryEnd();
    }
  } end{archive.get()};
  if (archive) archive->MemoryDb(Table(), TGrfIdt{}, &old.B, nullptr);
  // The documents go with the firm; a table of links that cannot be reached leaves them.
  try {
    if (Ref<IDocumentLinkFile> docs = FirmDocuments(FetchTableName())) docs->DeleteDocLinks(FirmKey(Rec.Id));
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TWCEFirmFile.DeleteRec: ") + e.what());
  }
  return true;
}

std::int32_t TWCEFirmFile::LastNewId() {
  TWork w(*this);
  if (!Table()) return 1;
  Table()->SetActiveIndex("ID");
  Table()->Last();
  TWCEFirmHold last;
  if (!Table()->RecordRead(&last.B, false)) return 1;
  return WCENextNumber(last.B.Id);
}

bool TWCEFirmFile::UniqueId(std::int32_t& Id, std::string& LogText) {
  return WCEUniqueNumber(FetchDatabaseName(), FetchTableName(), FetchTableName() + "\\Id", LastNewId(), true, Id,
                         LogText);
}

std::int32_t TWCEFirmFile::FirstFreeId(std::int32_t StartId) {
  return WCEFirstFreeNumber(StartId, LastNewId(), RecordCount(), "Volné ID",
                            [this](std::int32_t Id) { return ExistId(Id); });
}

bool TWCEFirmFile::ClearDb() { return Clear(); }

void TWCEFirmFile::StoredProcedure(const void* Rec, int, const std::string& FieldName, TjivValue& Value) {
  const auto* r = static_cast<const TWCEFirmBuf*>(Rec);
  try {
    if (SameText(FieldName, "Documents")) {
      const Ref<IDocumentLinkFile> docs = FirmDocuments(FetchTableName());
      Value = TjivValue(static_cast<std::int32_t>(docs ? docs->CountDocs(FirmKey(r->Id)) : 0));
    } else if (SameText(FieldName, "RC")) {
      // A birth number reads as its date part, a backslash and its tail.
      const std::string rc = r->Texts[8].Text();
      if (!rc.empty()) Value = TjivValue(rc.substr(0, 6) + "\\" + (rc.size() > 6 ? rc.substr(6, 4) : std::string()));
    } else if (SameText(FieldName, "UZIV_ZAL") || SameText(FieldName, "UZIV_ZMENA")) {
      if (const Ref<ISysAdminMgr> sys = TablesSysAdmin())
        Value = TjivValue(sys->GetUserName(SameText(FieldName, "UZIV_ZAL") ? r->CreationUser : r->UpdateUser));
    }
  } catch (const std::exception& e) {
    Value = TjivValue(std::string("Error!"));
    WriteLog(mtErr, Format("TWCEFirmFile.StoredProcedure: Chyba při konverzi položky %s v souboru %s - %s",
                           FieldName, FetchTableName(), std::string(e.what())));
  }
}

std::vector<std::string> WCEFirmUpgradeStatements(const std::string& TableName) {
  return {
      // A blank after the third digit of every five-digit postal code.
      Format("UPDATE \"%s\" SET PSC = SUBSTRING(PSC FROM 1 FOR 3) +' '+ SUBSTRING(PSC FROM 4 FOR 2) "
             "WHERE CHAR_LENGTH(PSC) = 5",
             TableName),
      // Firms of older tables are all in use; their kind follows from IČ and DIČ.
      Format("UPDATE \"%s\" SET Active = True, Type = %d", TableName, 0),
      Format("UPDATE \"%s\" SET Type = %d WHERE (CHAR_LENGTH(IC)=8) AND (CHAR_LENGTH(DIC)<>0) AND "
             "(IC = SubString(DIC FROM 3))",
             TableName, 3),
      Format("UPDATE \"%s\" SET Type = %d WHERE (CHAR_LENGTH(IC)=8) AND (CHAR_LENGTH(DIC)<>0) AND "
             "(IC <> SubString(DIC FROM 3))",
             TableName, 1),
  };
}

void TWCEFirmFile::AfterRestructure(Ref<IjivTable>& Table) {
  const TVersion found = Table->GetAuthenticVersion();
  if (found.AsWord() >= TVersion(0x0102).AsWord()) return;
  const Ref<IjivDatabase> db = Table->GetDatabase();
  if (!db) return;
  // All of the upgrade or none: a failed statement undoes the ones before it, and the next
  // opening of the table finds it as it was.
  const bool own = !db->TransactionInProgress();
  if (own && !db->TransactionStart(false)) {
    WriteLog(mtErr, "TWCEFirmFile.AfterRestructure: " + db->LastErrorStr());
    return;
  }
  ProgressStart(pmCursor, 0, "", "Chcete skutečně přerušit průběh?");
  std::string failure;
  for (const std::string& sql : WCEFirmUpgradeStatements(Table->GetName())) {
    try {
      if (!db->ExecQuery(FetchPassword(), sql, 60000) && db->LastError().Number != jivNone)
        failure = sql + ": " + db->LastErrorStr();
    } catch (const std::exception& e) {
      failure = sql + ": " + e.what();
    }
    if (!failure.empty()) break;
  }
  ProgressDone();
  if (!failure.empty()) {
    if (own) db->TransactionRollback();
    WriteLog(mtErr, "TWCEFirmFile.AfterRestructure: " + failure);
    return;
  }
  if (own && !db->TransactionCommit()) WriteLog(mtErr, "TWCEFirmFile.AfterRestructure: " + db->LastErrorStr());
}

}  // namespace korvi
