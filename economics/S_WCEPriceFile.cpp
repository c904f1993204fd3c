#include "economics/S_WCEPriceFile.h"

#include "base/R_Log.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "economics/R_WCENumbers.h"
#include "rtl/SysUtils.h"
#include "ui/I_CodeBookMgr.h"

namespace korvi {

namespace {

#pragma pack(push, 1)
struct TWCEPriceBuf {
  std::uint8_t Type;
  std::int32_t Firm;
  std::uint16_t Level;
  std::int32_t Operation;
  std::uint8_t Linkage;
  TjivRefSlot NameCodebook;
  std::int32_t Value;
  std::uint8_t PriceBySlope;
  double PriceUM[3];
  TjivRefSlot Comment;
  TDateTime CreationTime;
  std::uint32_t CreationUser;
  TDateTime UpdateTime;
  std::uint32_t UpdateUser;
};
#pragma pack(pop)
static_assert(sizeof(TWCEPriceBuf) == 73);

struct TWCEPriceHold {
  TWCEPriceBuf B{};
  TWCEPriceHold() = default;
  explicit TWCEPriceHold(const TWCEPriceRec& R) {
    B.Type = R.WCEType;
    B.Firm = R.IdPrice.Firm;
    B.Level = R.IdPrice.Level;
    B.Operation = R.IdPrice.Operation;
    B.Linkage = R.IdPrice.Linkage ? 1 : 0;
    B.NameCodebook.SetText(R.IdPrice.NameCodebook);
    B.Value = R.IdPrice.Value;
    B.PriceBySlope = R.SpecifPrice.PriceBySlope ? 1 : 0;
    for (int i = 0; i < 3; ++i) B.PriceUM[i] = R.SpecifPrice.Price[i];
    B.Comment.SetText(R.Comment);
    B.CreationTime = R.History.CreationTime;
    B.CreationUser = R.History.CreationUser;
    B.UpdateTime = R.History.UpdateTime;
    B.UpdateUser = R.History.UpdateUser;
  }
  ~TWCEPriceHold() {
    B.NameCodebook.Clear();
    B.Comment.Clear();
  }
  TWCEPriceHold(const TWCEPriceHold&) = delete;
  TWCEPriceHold& operator=(const TWCEPriceHold&) = delete;
  TWCEPriceRec Rec() const {
    TWCEPriceRec r;
    r.WCEType = B.Type;
    r.IdPrice = {B.Firm, B.Level, B.Operation, B.Linkage != 0, B.NameCodebook.Text(), B.Value};
    r.SpecifPrice.PriceBySlope = B.PriceBySlope != 0;
    for (int i = 0; i < 3; ++i) r.SpecifPrice.Price[i] = B.PriceUM[i];
    r.Comment = B.Comment.Text();
    r.History = {B.CreationTime, B.CreationUser, B.UpdateTime, B.UpdateUser};
    return r;
  }
};

constexpr int PriceKeyFields = 7;

}  // namespace

const TjivFields WCEPriceFields = MakeJivFields({
    TjivField::Make("Id", "", jivAnsiString, 40, fmCalculated, "Identifikátor záznamu"),
    TjivField::Make("Type", "", jivByte, 0, fmData, "Typ události"),
    TjivField::Make("Firm", "", jivInt32, 0, fmData, "Firma"),
    TjivField::Make("NameFirm", "", jivAnsiString, 50, fmCalculated, "Název firmy"),
    TjivField::Make("Level", "", jivWord16, 0, fmData, "Vrstva"),
    TjivField::Make("NameLevel", "", jivAnsiString, 80, fmCalculated, "Název vrstvy"),
    TjivField::Make("Operation", "", jivInt32, 0, fmData, "Operace"),
    TjivField::Make("Linkage", "", jivBoolean, 0, fmData, "Vazba na číselník"),
    TjivField::Make("NameCodebook", "", jivAnsiString, 32, fmData, "Jméno číselníku"),
    TjivField::Make("Value", "", jivInt32, 0, fmData, "Hodnota číselníku"),
    TjivField::Make("PriceBySlope", "", jivBoolean, 0, fmData, "Ceny jsou samostatné pro jednotlivé svažitosti"),
    TjivField::Make("PriceUM1", "", jivDouble, 0, fmData, "Cena za měrnou jednotku [Kč]"),
    TjivField::Make("PriceUM2", "", jivDouble, 0, fmData, "Cena za měrnou jednotku v svaž.2 [Kč]"),
    TjivField::Make("PriceUM3", "", jivDouble, 0, fmData, "Cena za měrnou jednotku v svaž.3 [Kč]"),
    TjivField::Make("Comment", "", jivAnsiText, 0, fmData, "Poznámky"),
    TjivField::Make("DAT_ZAL", "", jivDateTime, 0, fmData, "Datum založení"),
    TjivField::Make("UZIV_ZAL", "", jivWord32, 0, fmData, "Založil"),
    TjivField::Make("DAT_ZMENA", "", jivDateTime, 0, fmData, "Datum aktualizace"),
    TjivField::Make("UZIV_ZMENA", "", jivWord32, 0, fmData, "Aktualizoval"),
    TjivField::Make("Select", "", jivBoolean, 0, fmCalculated, "Výběr"),
});

const TjivIndices WCEPriceIndices = MakeJivIndices({
    TjivIndex::Make("IdPrice", "Type;Firm;Level;Operation;Linkage;NameCodebook;Value", "Id ceny", true, true, false,
                    false),
    TjivIndex::Make("Firm", "Firm", "Dle firmy", false, false, false, false),
    TjivIndex::Make("FirmLv", "Type;Firm;Level", "Dle typu, firmy a vrstvy", false, false, false, false),
});

TjivTableInfo TWCEPriceFile::TableInfo() {
  return WCETableInfo(TVersion(0x0101), static_cast<std::int32_t>(sizeof(TWCEPriceBuf)));
}

Ref<IWCEPriceFile> TWCEPriceFile::Open(TjivTableOpenOptions Options, TJivError& Error) {
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) {
    Error = TJivError(jivNotImplemented);
    return nullptr;
  }
  const Ref<IAsc> asc = TablesASC();
  return Open(Options, TableInfo(), jiv->DefaultSession(), asc ? asc->GetDbProxy(altGrf) : std::string(),
              WCEPriceTableName, "", Error);
}

Ref<IWCEPriceFile> TWCEPriceFile::Open(TjivTableOpenOptions Options, const TjivTableInfo& Info,
                                       const std::string& SessionName, const std::string& DatabaseName,
                                       const std::string& TableName, const std::string& Password, TJivError& Error) {
  Error = TJivError(jivNotImplemented);
  if (!CheckTableInterfaces("TWCEPriceFile.Open", cmiJiv)) return nullptr;
  Ref<IjivSession> session;
  try {
    session = TablesJIV()->SessionOpen(SessionName);
  } catch (...) {
    Error = ErrorOfException(std::current_exception());
    return nullptr;
  }
  return OpenAs<TWCEPriceFile>(Error, session, omOpen, Options, Info, WCEPriceFields, WCEPriceIndices,
                               TJivFullName::Make(DatabaseName, TableName, Password));
}

bool TWCEPriceFile::Find(const TWCEPriceRec& Key, TWCEPriceRec* Found, bool WithBlobs) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("IdPrice");
  TWCEPriceHold key(Key);
  const bool found = Table()->RecordFind(&key.B, WithBlobs, PriceKeyFields);
  if (found && Found) *Found = key.Rec();
  return found;
}

bool TWCEPriceFile::ReadRec(std::uint8_t WCEType, const TWCE_IdPriceRec& IdPrice, TWCEPriceRec& Rec, bool WithBlobs) {
  TWCEPriceRec key;
  key.WCEType = WCEType;
  key.IdPrice = IdPrice;
  TWCEPriceRec found;
  if (!Find(key, &found, WithBlobs)) return false;
  Rec = found;
  return true;
}

bool TWCEPriceFile::ExistIdPrice(std::uint8_t WCEType, const TWCE_IdPriceRec& IdPrice) {
  TWCEPriceRec key;
  key.WCEType = WCEType;
  key.IdPrice = IdPrice;
  return Find(key, nullptr, false);
}

bool TWCEPriceFile::AddRec(const TWCEPriceRec& Rec) {
  TWork w(*this);
  if (!Table()) return false;
  TWCEPriceRec rec = Rec;
  WCEStampCreation(rec.History);
  Table()->SetActiveIndex("IdPrice");
  TWCEPriceHold hold(rec);
  if (!Table()->RecordAdd(&hold.B)) return false;
  WCEArchiveRecord("přidání do databáze cen PKU", FetchDatabaseName(), Table(), nullptr, &hold.B);
  return true;
}

bool TWCEPriceFile::WriteRec(const TWCEPriceRec& Rec, bool aUseArchiv, bool aUseMemoryBeginEnd) {
  TWork w(*this);
  if (!Table()) return false;
  TWCEPriceRec rec = Rec;
  Table()->SetActiveIndex("IdPrice");
  TWCEPriceHold old(Rec);
  if (Table()->RecordFind(&old.B, true, PriceKeyFields)) {
    WCEStampUpdate(rec.History);
    TWCEPriceHold hold(rec);
    if (!Table()->RecordModify(&hold.B, true)) return false;
    if (aUseArchiv)
      WCEArchiveRecord(aUseMemoryBeginEnd ? "editace v databázi cen PKU" : "", FetchDatabaseName(), Table(), &old.B,
                       &hold.B);
    return true;
  }
  WCEStampCreation(rec.History);
  TWCEPriceHold hold(rec);
  if (!Table()->RecordAdd(&hold.B)) return false;
  if (aUseArchiv)
    WCEArchiveRecord(aUseMemoryBeginEnd ? "přidání do databáze cen PKU" : "", FetchDatabaseName(), Table(), nullptr,
                     &hold.B);
  return true;
}

bool TWCEPriceFile::DeleteRec(const TWCEPriceRec& Rec) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("IdPrice");
  TWCEPriceHold old(Rec);
  if (!Table()->RecordFind(&old.B, true, PriceKeyFields)) return false;
  if (!Table()->RecordDelete()) return false;
  WCEArchiveRecord("vymazání z databáze cen PKU", FetchDatabaseName(), Table(), &old.B, nullptr);
  return true;
}

bool TWCEPriceFile::ReplaceRec(const TWCEPriceRec& Old, const TWCEPriceRec& Rec) {
  TWork w(*this);
  if (!Table()) return false;
  const Ref<IjivDatabase> db = Table()->GetDatabase();
  const bool own = db && !db->TransactionInProgress();
  if (own && !db->TransactionStart(false)) {
    WriteLog(mtErr, "TWCEPriceFile.ReplaceRec: " + db->LastErrorStr());
    return false;
  }
  Table()->SetActiveIndex("IdPrice");
  TWCEPriceHold old(Old);
  bool ok = Table()->RecordFind(&old.B, true, PriceKeyFields) && Table()->RecordDelete();
  TWCEPriceRec rec = Rec;
  // The price keeps its creation; the change is an update.
  rec.History.CreationTime = old.B.CreationTime;
  rec.History.CreationUser = old.B.CreationUser;
  WCEStampUpdate(rec.History);
  TWCEPriceHold hold(rec);
  ok = ok && Table()->RecordAdd(&hold.B);
  if (!ok) {
    if (own) db->TransactionRollback();
    return false;
  }
  if (own && !db->TransactionCommit()) {
    WriteLog(mtErr, "TWCEPriceFile.ReplaceRec: " + db->LastErrorStr());
    return false;
  }
  WCEArchiveRecord("", FetchDatabaseName(), Table(), &old.B, nullptr);
  WCEArchiveRecord("", FetchDatabaseName(), Table(), nullptr, &hold.B);
  return true;
}

std::int32_t TWCEPriceFile::FirmCount(std::int32_t Firm) {
  TWork w(*this);
  if (!Table()) return 0;
  Table()->SetActiveIndex("Firm");
  TWCEPriceHold from, to;
  from.B.Firm = to.B.Firm = Firm;
  if (!Table()->RangeApply(&from.B, &to.B, 1, 1)) return 0;
  struct TClear {
    IjivTable& T;
    ~TClear() { T.RangeClear(); }
  } clear{*Table()};
  return static_cast<std::int32_t>(Table()->GetRecordCount());
}

bool TWCEPriceFile::ClearDb() { return Clear(); }

void TWCEPriceFile::BeforeClose() {
  if (DBFirm) DBFirm->Close();
  DBFirm = nullptr;
}

void TWCEPriceFile::OpenFirm() {
  if (DBFirm) return;
  TJivError error;
  DBFirm = TWCEFirmFile::Open(TjivTableOpenOptions{ooTestVersion, ooTestRecordSize}, error);
}

std::string TWCEPriceFile::GetNameFirm(std::int32_t Firm) {
  if (DBFirm) return DBFirm->GetNazev(Firm);
  TJivError error;
  const Ref<IWCEFirmFile> firms = TWCEFirmFile::Open(TjivTableOpenOptions{ooTestVersion, ooTestRecordSize}, error);
  if (!firms) return {};
  const std::string name = firms->GetNazev(Firm);
  firms->Close();
  return name;
}

std::vector<TWCEPriceRec> TWCEPriceFile::Prices(std::uint8_t WCEType, std::int32_t Firm, std::uint16_t Level) {
  std::vector<TWCEPriceRec> result;
  TWork w(*this);
  if (!Table()) return result;
  Table()->SetActiveIndex("FirmLv");
  TWCEPriceHold from, to;
  from.B.Type = to.B.Type = WCEType;
  from.B.Firm = to.B.Firm = Firm;
  from.B.Level = Level;
  to.B.Level = Level != 0 ? Level : 0xFFFF;
  if (!Table()->RangeApply(&from.B, &to.B, 3, 3)) return result;
  struct TClear {
    IjivTable& T;
    ~TClear() { T.RangeClear(); }
  } clear{*Table()};
  Table()->First();
  TWCEPriceHold rec;
  while (Table()->RecordRead(&rec.B, true)) {
    result.push_back(rec.Rec());
    if (!Table()->Next()) break;
  }
  return result;
}

void TWCEPriceFile::StoredProcedure(const void* Rec, int, const std::string& FieldName, TjivValue& Value) {
  const auto* r = static_cast<const TWCEPriceBuf*>(Rec);
  TWCE_IdPriceRec id{r->Firm, r->Level, r->Operation, r->Linkage != 0, r->NameCodebook.Text(), r->Value};
  if (SameText(FieldName, "Id")) {
    Value = TjivValue(WCEPriceKeyText(r->Type, id));
  } else if (SameText(FieldName, "UZIV_ZAL") || SameText(FieldName, "UZIV_ZMENA")) {
    if (const Ref<ISysAdminMgr> sys = TablesSysAdmin())
      Value = TjivValue(sys->GetUserName(SameText(FieldName, "UZIV_ZAL") ? r->CreationUser : r->UpdateUser));
  } else if (SameText(FieldName, "Type")) {
    Value = TjivValue(std::string(r->Type == WCETypeCapital ? "Kapitálová" : "Provozní"));
  } else if (SameText(FieldName, "Operation")) {
    if (const Ref<ICodeBookMgr> books = CurrentCodeBookMgr())
      Value = TjivValue(books->GetText(WCEOperationCodeBook(r->Type, r->Level), r->Operation));
  } else if (SameText(FieldName, "NameFirm")) {
    Value = TjivValue(GetNameFirm(r->Firm));
  } else if (SameText(FieldName, "NameLevel")) {
    Value = TjivValue(WCELevelName(r->Level));
  } else if (SameText(FieldName, "NameCodebook")) {
    if (const Ref<ICodeBookMgr> books = CurrentCodeBookMgr())
      if (!id.NameCodebook.empty()) Value = TjivValue(books->GetCodeBookShortCaption(id.NameCodebook));
  } else if (SameText(FieldName, "Value")) {
    if (const Ref<ICodeBookMgr> books = CurrentCodeBookMgr())
      if (id.Linkage && !id.NameCodebook.empty()) Value = TjivValue(books->GetText(id.NameCodebook, id.Value));
  }
}

}  // namespace korvi
