#include "greenery/maintenance/S_SestEvUdr.h"

#include "base/R_Common.h"
#include "base/R_StreamBytes.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "economics/R_WCENumbers.h"
#include "greenery/maintenance/R_UdrzbaEnv.h"
#include "greenery/maintenance/S_UdrzbaFile.h"
#include "rtl/SysUtils.h"
#include "ui/I_CodeBookMgr.h"

namespace korvi {

namespace {

#pragma pack(push, 1)
struct TSEUBuf {
  std::uint32_t Id;
  std::int32_t IdUdrzba;
  std::int32_t Firm;
  std::uint16_t Level;
  std::int32_t Operation;
  std::uint16_t Cetnost;
  double CountUM[3];
  std::uint8_t PriceBySlope;
  double PriceUM[3];
  double TotalPrice;
  std::uint8_t Dekady[36];
  std::uint8_t Priznaky;
};
#pragma pack(pop)
static_assert(sizeof(TSEUBuf) == 114);

TSEUBuf BufOf(const TSEURec& R) {
  TSEUBuf b{};
  b.Id = R.Id;
  b.IdUdrzba = R.IdUdrzba;
  b.Firm = R.Firm;
  b.Level = R.Level;
  b.Operation = R.Operation;
  b.Cetnost = R.Cetnost;
  b.PriceBySlope = R.SpecifPrice.PriceBySlope ? 1 : 0;
  for (int i = 0; i < 3; ++i) {
    b.CountUM[i] = R.CountUnitsMeasure[i];
    b.PriceUM[i] = R.SpecifPrice.Price[i];
  }
  b.TotalPrice = R.TotalPrice;
  for (int i = 0; i < 36; ++i) b.Dekady[i] = R.DekadyEvUdrzby[i];
  b.Priznaky = R.Priznaky;
  return b;
}

TSEURec RecOf(const TSEUBuf& b) {
  TSEURec r;
  r.Id = b.Id;
  r.IdUdrzba = b.IdUdrzba;
  r.Firm = b.Firm;
  r.Level = b.Level;
  r.Operation = b.Operation;
  r.Cetnost = b.Cetnost;
  r.SpecifPrice.PriceBySlope = b.PriceBySlope != 0;
  for (int i = 0; i < 3; ++i) {
    r.CountUnitsMeasure[i] = b.CountUM[i];
    r.SpecifPrice.Price[i] = b.PriceUM[i];
  }
  r.TotalPrice = b.TotalPrice;
  for (int i = 0; i < 36; ++i) r.DekadyEvUdrzby[i] = b.Dekady[i];
  r.Priznaky = b.Priznaky;
  return r;
}

TjivFields MakeSEUFields() {
  std::vector<TjivField> f = {
      TjivField::Make("Id", "", jivAutoInc, 0, fmData, "Identifikátor záznamu"),
      TjivField::Make("IdUdrzba", "", jivInt32, 0, fmData, "Identifikátor oblasti údržby"),
      TjivField::Make("NameUdrzba", "", jivAnsiString, 50, fmCalculated, "Název údržby"),
      TjivField::Make("Firm", "", jivInt32, 0, fmData, "Firma PKU"),
      TjivField::Make("NameFirm", "", jivAnsiString, 50, fmCalculated, "Název firmy"),
      TjivField::Make("Level", "", jivWord16, 0, fmData, "Pasportní vrstva"),
      TjivField::Make("NameLevel", "", jivAnsiString, 80, fmCalculated, "Název vrstvy"),
      TjivField::Make("Operation", "", jivInt32, 0, fmData, "Operace"),
      TjivField::Make("Cetnost", "", jivWord16, 0, fmData, "Četnost provádění"),
      TjivField::Make("CountUM1", "", jivDouble, 0, fmData, "Počet měrných jednotek [ks,m,m2]"),
      TjivField::Make("CountUM2", "", jivDouble, 0, fmData, "Počet měrných jednotek v svaž.2 [ks,m,m2]"),
      TjivField::Make("CountUM3", "", jivDouble, 0, fmData, "Počet měrných jednotek v svaž.3 [ks,m,m2]"),
      TjivField::Make("TotalCountUM", "", jivDouble, 0, fmCalculated, "Celkový počet MJ [ks,m,m2]"),
      TjivField::Make("PriceBySlope", "", jivBoolean, 0, fmData, "Ceny jsou samostatné pro jednotlivé svažitosti"),
      TjivField::Make("PriceUM1", "", jivDouble, 0, fmData, "Cena za měrnou jednotku [Kč]"),
      TjivField::Make("PriceUM2", "", jivDouble, 0, fmData, "Cena za měrnou jednotku v svaž.2 [Kč]"),
      TjivField::Make("PriceUM3", "", jivDouble, 0, fmData, "Cena za měrnou jednotku v svaž.3 [Kč]"),
      TjivField::Make("TotalPrice", "", jivDouble, 0, fmData, "Celková cena [Kč]"),
  };
  for (int k = 0; k < 36; ++k)
    f.push_back(TjivField::Make(SEUDekadaFieldName(k), "", jivByte, 0, fmData,
                                "Evidence údržby v dekádě " + std::to_string(k / 3 + 1) + "/" +
                                    std::to_string(k % 3 + 1) + " (měsíc/dekáda)"));
  f.push_back(TjivField::Make("Podminky", "", jivAnsiString, 200, fmCalculated, "Podmínky výběru"));
  f.push_back(TjivField::Make("PRIZNAKY", "", jivByte, 0, fmData, "Příznaky"));
  return TjivFields(f.begin(), f.end());
}

const TjivTableOpenOptions NameReadOptions{ooTestVersion, ooTestRecordSize};

}  // namespace

const TjivFields SEUFields = MakeSEUFields();

const TjivIndices SEUIndices = MakeJivIndices({
    TjivIndex::Make("ID", "Id", "Identifikátor záznamu", true, true, false, false),
    TjivIndex::Make("LV", "Level", "Dle vrstvy", false, false, false, false),
});

TjivTableInfo TSEUFile::TableInfo() {
  TjivTableInfo info = WCETableInfo(TVersion(0x0100), static_cast<std::int32_t>(sizeof(TSEUBuf)));
  info.FileType = ftUndetermined;
  return info;
}

TSEUFile::~TSEUFile() {
  DBFirm = nullptr;
  DBUdrzba = nullptr;
}

Ref<ISEUFile> TSEUFile::Open(TjivTableOpenOptions Options, const std::string& DatabaseName,
                             const std::string& TableName, TJivError& Error) {
  Error = TJivError(jivNotImplemented);
  if (!CheckTableInterfaces("TSEUFile.Open", cmiJiv)) return nullptr;
  Ref<IjivSession> session;
  try {
    session = TablesJIV()->SessionOpen(TablesJIV()->DefaultSession());
  } catch (...) {
    Error = ErrorOfException(std::current_exception());
    return nullptr;
  }
  return OpenAs<TSEUFile>(Error, session, omOpen, Options, TableInfo(), SEUFields, SEUIndices,
                          TJivFullName::Make(DatabaseName, TableName, ""));
}

void TSEUFile::AfterOpen() {
  FVolby = TSEUVolby{};
  if (!Table() || Table()->GetRecordCount() == 0) return;
  Ref<IStreamAdapter> s = NewMemoryIStream();
  if (!Table()->TableStreamRead(SEUVolbyStream, s)) return;
  SEUVolbyFromBytes(StreamToBytes(Ref<IStream>(s)), FVolby);
}

bool TSEUFile::PutVolby(const TSEUVolby& Volby) {
  TWork w(*this);
  FVolby = Volby;
  if (!Table()) return false;
  return Table()->TableStreamWrite(SEUVolbyStream, BytesToStream(SEUVolbyBytes(Volby)));
}

bool TSEUFile::ReadRec(std::uint32_t Id, TSEURec& Rec) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("ID");
  TSEUBuf b{};
  b.Id = Id;
  if (!Table()->RecordFind(&b, false, 1)) return false;
  Rec = RecOf(b);
  return true;
}

bool TSEUFile::AddRec(const TSEURec& Rec) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("ID");
  const TSEUBuf b = BufOf(Rec);
  return Table()->RecordAdd(&b);
}

bool TSEUFile::WriteRec(const TSEURec& Rec) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("ID");
  TSEUBuf found{};
  found.Id = Rec.Id;
  const TSEUBuf b = BufOf(Rec);
  if (Rec.Id != 0 && Table()->RecordFind(&found, false, 1)) return Table()->RecordModify(&b, false);
  return Table()->RecordAdd(&b);
}

bool TSEUFile::DeleteRec(const TSEURec& Rec) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("ID");
  TSEUBuf b{};
  b.Id = Rec.Id;
  if (!Table()->RecordFind(&b, false, 1)) return false;
  return Table()->RecordDelete();
}

bool TSEUFile::ExistId(std::uint32_t Id) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("ID");
  TSEUBuf b{};
  b.Id = Id;
  return Table()->RecordFind(&b, false, 1);
}

bool TSEUFile::ClearDb() { return Clear(); }

std::vector<TSEURec> TSEUFile::Rows() {
  std::vector<TSEURec> rows;
  TWork w(*this);
  if (!Table()) return rows;
  Table()->SetActiveIndex("ID");
  if (Table()->GetRecordCount() == 0) return rows;
  Table()->First();
  TSEUBuf b{};
  while (Table()->RecordRead(&b, false)) {
    rows.push_back(RecOf(b));
    if (!Table()->Next()) break;
  }
  return rows;
}

void TSEUFile::OpenFirm() {
  if (DBFirm) return;
  TJivError error;
  DBFirm = TWCEFirmFile::Open(NameReadOptions, error);
}

std::string TSEUFile::GetNameFirm(std::int32_t Firm) {
  if (DBFirm) return DBFirm->GetNazev(Firm);
  TJivError error;
  const Ref<IWCEFirmFile> firms = TWCEFirmFile::Open(NameReadOptions, error);
  if (!firms) return {};
  const std::string name = firms->GetNazev(Firm);
  firms->Close();
  return name;
}

void TSEUFile::CloseFirm() { DBFirm = nullptr; }

void TSEUFile::OpenUdrzba() {
  if (DBUdrzba) return;
  const std::string name = UdrzbaGrfName();
  if (name.empty()) return;
  TJivError error;
  DBUdrzba = TUdrzbaFile::Open(NameReadOptions, name, UdrzbaFilePassword(name), error);
}

std::string TSEUFile::GetNameUdrzba(std::int32_t IdUdrzba) {
  if (DBUdrzba) return DBUdrzba->GetNazev(IdUdrzba);
  const std::string name = UdrzbaGrfName();
  if (name.empty()) return {};
  TJivError error;
  const Ref<IUdrzbaFile> areas = TUdrzbaFile::Open(NameReadOptions, name, UdrzbaFilePassword(name), error);
  if (!areas) return {};
  const std::string text = areas->GetNazev(IdUdrzba);
  areas->Close();
  return text;
}

void TSEUFile::CloseUdrzba() { DBUdrzba = nullptr; }

void TSEUFile::StoredProcedure(const void* Rec, int, const std::string& FieldName, TjivValue& Value) {
  const auto* r = static_cast<const TSEUBuf*>(Rec);
  if (SameText(FieldName, "NameUdrzba")) {
    Value = TjivValue(GetNameUdrzba(r->IdUdrzba));
  } else if (SameText(FieldName, "NameFirm")) {
    Value = TjivValue(GetNameFirm(r->Firm));
  } else if (SameText(FieldName, "NameLevel")) {
    Value = TjivValue(WCELevelName(r->Level));
  } else if (SameText(FieldName, "Operation")) {
    if (const Ref<ICodeBookMgr> books = CurrentCodeBookMgr())
      Value = TjivValue(books->GetText(WCEOperationCodeBook(WCETypeOperating, r->Level), r->Operation));
  } else if (SameText(FieldName, "TotalCountUM")) {
    Value = TjivValue(r->CountUM[0] + r->CountUM[1] + r->CountUM[2]);
  } else if (SameText(FieldName, "Podminky")) {
    Value = TjivValue(FetchPodminky());
  }
}

TSEUFile::TSaveResult TSEUFile::Save(Ref<ISEUFile>& File, const std::string& Name) {
  const std::string database = File->FetchDatabaseName();
  const std::string former = File->FetchTableName();
  const std::string target = std::string(SEUTablePrefix) + Name;
  File->Close();
  File = nullptr;
  const Ref<IjivManager> jiv = TablesJIV();
  const std::string session = jiv->DefaultSession();
  const auto reopen = [&](TSaveResult Result) {
    TJivError error;
    File = Open(NameReadOptions, database, former, error);
    return Result;
  };
  if (SameText(target, former)) return srSaved;
  std::string aside;
  if (jiv->TableExists(session, database, target)) {
    const Ref<IjivSession> s = jiv->SessionOpen(session);
    const Ref<IjivDatabase> db = s ? s->DatabaseOpen(database) : nullptr;
    aside = db ? db->GetUniqueTableName(SEUTablePrefix, "") : std::string();
    // A table open elsewhere cannot be renamed: the saved one stays as it is.
    if (aside.empty() || !jiv->TableRename(session, database, target, aside)) return reopen(srCannotReplace);
  }
  if (!jiv->TableRename(session, database, former, target)) {
    if (!aside.empty()) jiv->TableRename(session, database, aside, target);
    return reopen(srCannotRename);
  }
  // The report it replaces goes only now; one that will not go stays aside under its temporary
  // name rather than be lost.
  if (!aside.empty()) jiv->TableDelete(session, database, aside);
  return srSaved;
}

}  // namespace korvi
