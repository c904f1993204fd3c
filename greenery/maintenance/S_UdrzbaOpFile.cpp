#include "greenery/maintenance/S_UdrzbaOpFile.h"

#include <limits>

#include "base/R_Log.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "economics/R_WCENumbers.h"
#include "greenery/maintenance/R_UdrzbaEnv.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"
#include "ui/I_CodeBookMgr.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

#pragma pack(push, 1)
struct TUdrzbaOpBuf {
  std::int32_t IdUdrzba;
  std::int32_t Order;
  std::int32_t Firm;
  std::uint16_t Level;
  std::int32_t Operation;
  std::uint8_t Linkage;
  TjivRefSlot NameCodebook;
  std::int32_t Value;
  std::uint8_t PriceBySlope;
  double PriceUM[3];
  std::uint16_t Year;
  std::uint16_t Cetnost;
  TjivRefSlot Terminy;
  TjivRefSlot Comment;
  TDateTime CreationTime;
  std::uint32_t CreationUser;
  TDateTime UpdateTime;
  std::uint32_t UpdateUser;
};
#pragma pack(pop)
static_assert(sizeof(TUdrzbaOpBuf) == 88);

struct TUdrzbaOpHold {
  TUdrzbaOpBuf B{};
  TUdrzbaOpHold() = default;
  TUdrzbaOpHold(std::int32_t Id, std::int32_t Order) {
    B.IdUdrzba = Id;
    B.Order = Order;
  }
  explicit TUdrzbaOpHold(const TUdrzbaOpRec& R) {
    B.IdUdrzba = R.Id;
    B.Order = R.Order;
    B.Firm = R.IdPrice.Firm;
    B.Level = R.IdPrice.Level;
    B.Operation = R.IdPrice.Operation;
    B.Linkage = R.IdPrice.Linkage ? 1 : 0;
    B.NameCodebook.SetText(R.IdPrice.NameCodebook);
    B.Value = R.IdPrice.Value;
    B.PriceBySlope = R.SpecifPrice.PriceBySlope ? 1 : 0;
    for (int i = 0; i < 3; ++i) B.PriceUM[i] = R.SpecifPrice.Price[i];
    B.Year = R.Year;
    B.Cetnost = R.Cetnost;
    if (R.Terminy) B.Terminy.SetStream(R.Terminy);
    B.Comment.SetText(R.Comment);
    B.CreationTime = R.History.CreationTime;
    B.CreationUser = R.History.CreationUser;
    B.UpdateTime = R.History.UpdateTime;
    B.UpdateUser = R.History.UpdateUser;
  }
  ~TUdrzbaOpHold() {
    B.NameCodebook.Clear();
    B.Terminy.Clear();
    B.Comment.Clear();
  }
  TUdrzbaOpHold(const TUdrzbaOpHold&) = delete;
  TUdrzbaOpHold& operator=(const TUdrzbaOpHold&) = delete;
  TUdrzbaOpRec Rec() const {
    TUdrzbaOpRec r;
    r.Id = B.IdUdrzba;
    r.Order = B.Order;
    r.IdPrice = {B.Firm, B.Level, B.Operation, B.Linkage != 0, B.NameCodebook.Text(), B.Value};
    r.SpecifPrice.PriceBySlope = B.PriceBySlope != 0;
    for (int i = 0; i < 3; ++i) r.SpecifPrice.Price[i] = B.PriceUM[i];
    r.Year = B.Year;
    r.Cetnost = B.Cetnost;
    r.Terminy = B.Terminy.Stream();
    r.Comment = B.Comment.Text();
    r.History = {B.CreationTime, B.CreationUser, B.UpdateTime, B.UpdateUser};
    return r;
  }
};
// A vector of holds is a batch of record buffers.
static_assert(sizeof(TUdrzbaOpHold) == sizeof(TUdrzbaOpBuf));

const TjivTableOpenOptions OpReadOptions{ooTestVersion, ooTestRecordSize};
constexpr std::int32_t MaxOrder = std::numeric_limits<std::int32_t>::max();

TjivFields MakeOpFields() {
  TjivFields f = MakeJivFields({
      TjivField::Make("IdUdrzba", "Id", jivInt32, 0, fmData, "Identifikátor oblasti údržby"),
      TjivField::Make("Order", "", jivInt32, 0, fmData, "Pořadí"),
      TjivField::Make("NameUdrzba", "", jivAnsiString, 50, fmCalculated, "Název údržby"),
      TjivField::Make("Firm", "", jivInt32, 0, fmData, "Firma PKU"),
      TjivField::Make("NameFirm", "", jivAnsiString, 50, fmCalculated, "Název firmy"),
      TjivField::Make("Level", "PLevel", jivWord16, 0, fmData, "Vrstva"),
      TjivField::Make("NameLevel", "", jivAnsiString, 80, fmCalculated, "Název vrstvy"),
      TjivField::Make("NumOperation", "", jivInt32, 0, fmCalculated, "Číslo operace"),
      TjivField::Make("Operation", "", jivInt32, 0, fmData, "Operace"),
      TjivField::Make("Linkage", "", jivBoolean, 0, fmData, "Vazba na číselník"),
      TjivField::Make("NameCodebook", "", jivAnsiString, 32, fmData, "Jméno číselníku"),
      TjivField::Make("Value", "", jivInt32, 0, fmData, "Hodnota číselníku"),
      TjivField::Make("TextCodebook", "", jivInt32, 0, fmCalculated, "Text číselníku"),
      TjivField::Make("PriceBySlope", "", jivBoolean, 0, fmData, "Ceny jsou samostatné pro jednotlivé svažitosti"),
      TjivField::Make("PriceUM1", "", jivDouble, 0, fmData, "Cena za měrnou jednotku [Kč]"),
      TjivField::Make("PriceUM2", "", jivDouble, 0, fmData, "Cena za měrnou jednotku v svaž.2 [Kč]"),
      TjivField::Make("PriceUM3", "", jivDouble, 0, fmData, "Cena za měrnou jednotku v svaž.3 [Kč]"),
      TjivField::Make("Year", "", jivWord16, 0, fmData, "Rok provádění"),
      TjivField::Make("Cetnost", "", jivWord16, 0, fmData, "Četnost provádění"),
      TjivField::Make("Terminy", "", jivBlob, 0, fmData, "Termíny"),
  });
  for (int m = 1; m <= 12; ++m)
    for (int d = 1; d <= 3; ++d)
      f.push_back(TjivField::Make("DEK_" + std::to_string(m) + std::to_string(d), "", jivByte, 0, fmCalculated,
                                  "Evidence údržby v dekádě " + std::to_string(m) + "/" + std::to_string(d) +
                                      " (měsíc/dekáda)"));
  for (const TjivField& t : MakeJivFields({
           TjivField::Make("Comment", "", jivAnsiText, 0, fmData, "Poznámky"),
           TjivField::Make("CreationTime", "", jivDateTime, 0, fmData, "Datum založení"),
           TjivField::Make("CreationUser", "", jivWord32, 0, fmData, "Založil"),
           TjivField::Make("UpdateTime", "", jivDateTime, 0, fmData, "Datum aktualizace"),
           TjivField::Make("UpdateUser", "", jivWord32, 0, fmData, "Aktualizoval"),
       }))
    f.push_back(t);
  return f;
}

}  // namespace

const TjivFields UdrzbaOpFields = MakeOpFields();

const TjivIndices UdrzbaOpIndices = MakeJivIndices({
    TjivIndex::Make("Id", "IdUdrzba;Order", "Identifikátor", true, true, false, false),
    TjivIndex::Make("IdPrice", "Firm;Level;Operation;Linkage;NameCodebook;Value", "Id ceny", false, false, false, false),
});

TjivTableInfo TUdrzbaOpFile::TableInfo() {
  return WCETableInfo(TVersion(0x0104), static_cast<std::int32_t>(sizeof(TUdrzbaOpBuf)));
}

Ref<IUdrzbaOpFile> TUdrzbaOpFile::Open(TjivTableOpenOptions OpenOptions, TJivError& Error) {
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) {
    Error = TJivError(jivNotImplemented);
    return nullptr;
  }
  return Open(OpenOptions, TableInfo(), jiv->DefaultSession(), UdrzbaWorkDatabase(),
              UdrzbaWorkTable() + UdrzbaOpSuffix, UdrzbaWorkPassword(), Error);
}

Ref<IUdrzbaOpFile> TUdrzbaOpFile::Open(TjivTableOpenOptions OpenOptions, const std::string& TableName,
                                       const std::string& Password, TJivError& Error) {
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) {
    Error = TJivError(jivNotImplemented);
    return nullptr;
  }
  return Open(OpenOptions, TableInfo(), jiv->DefaultSession(), UdrzbaWorkDatabase(), TableName + UdrzbaOpSuffix,
              Password, Error);
}

Ref<IUdrzbaOpFile> TUdrzbaOpFile::Open(TjivTableOpenOptions OpenOptions, const TjivTableInfo& TableInfo,
                                       const std::string& Session, const std::string& Database,
                                       const std::string& TableName, const std::string& Password, TJivError& Error) {
  Error = TJivError(jivNotImplemented);
  if (!CheckTableInterfaces("TUdrzbaOpFile.Open", cmiJiv)) return nullptr;
  Ref<IjivSession> session;
  try {
    session = TablesJIV()->SessionOpen(Session);
  } catch (...) {
    Error = ErrorOfException(std::current_exception());
    return nullptr;
  }
  return OpenAs<TUdrzbaOpFile>(Error, session, omOpen, OpenOptions, TableInfo, UdrzbaOpFields, UdrzbaOpIndices,
                               TJivFullName::Make(Database, TableName, Password));
}

void TUdrzbaOpFile::CloseFirm() {
  if (DBFirm) DBFirm->Close();
  DBFirm = nullptr;
}

void TUdrzbaOpFile::CloseUdrzba() {
  if (DBUdrzba) DBUdrzba->Close();
  DBUdrzba = nullptr;
}

void TUdrzbaOpFile::BeforeClose() {
  CloseFirm();
  CloseUdrzba();
}

void TUdrzbaOpFile::OpenFirm() {
  if (DBFirm) return;
  TJivError error;
  DBFirm = TWCEFirmFile::Open(OpReadOptions, error);
}

std::string TUdrzbaOpFile::GetNameFirm(std::int32_t Firm) {
  if (DBFirm) return DBFirm->GetNazev(Firm);
  TJivError error;
  const Ref<IWCEFirmFile> firms = TWCEFirmFile::Open(OpReadOptions, error);
  if (!firms) return {};
  const std::string name = firms->GetNazev(Firm);
  firms->Close();
  return name;
}

void TUdrzbaOpFile::OpenUdrzba() {
  if (DBUdrzba) return;
  const std::string name = UdrzbaGrfName();
  if (name.empty()) return;
  TJivError error;
  DBUdrzba = TUdrzbaFile::Open(OpReadOptions, name, UdrzbaFilePassword(name), error);
}

std::string TUdrzbaOpFile::GetNameUdrzba(std::int32_t Udrzba) {
  if (DBUdrzba) return DBUdrzba->GetNazev(Udrzba);
  const std::string name = UdrzbaGrfName();
  if (name.empty()) return {};
  TJivError error;
  const Ref<IUdrzbaFile> areas = TUdrzbaFile::Open(OpReadOptions, name, UdrzbaFilePassword(name), error);
  if (!areas) return {};
  const std::string text = areas->GetNazev(Udrzba);
  areas->Close();
  return text;
}

bool TUdrzbaOpFile::ReadRec(std::int32_t aId, std::int32_t aOrder, TUdrzbaOpRec& aRec, bool WithBlobs) {
  TWork w(*this);
  aRec = TUdrzbaOpRec{};
  aRec.Id = aId;
  aRec.Order = aOrder;
  if (!Table()) return false;
  Table()->SetActiveIndex("Id");
  TUdrzbaOpHold key(aId, aOrder);
  if (!Table()->RecordFind(&key.B, WithBlobs, 2)) return false;
  aRec = key.Rec();
  return true;
}

bool TUdrzbaOpFile::ExistId(std::int32_t aId, std::int32_t aOrder) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("Id");
  TUdrzbaOpHold key(aId, aOrder);
  return Table()->RecordFind(&key.B, false, 2);
}

bool TUdrzbaOpFile::ExistIdPrice(const TWCE_IdPriceRec& aIdPrice) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("IdPrice");
  TUdrzbaOpRec r;
  r.IdPrice = aIdPrice;
  TUdrzbaOpHold key(r);
  const bool found = Table()->RecordFind(&key.B, false, 6);
  Table()->SetActiveIndex("Id");
  return found;
}

bool TUdrzbaOpFile::AddRec(const TUdrzbaOpRec& Rec) {
  TWork w(*this);
  if (!Table()) return false;
  TUdrzbaOpRec rec = Rec;
  Table()->SetActiveIndex("Id");
  WCEStampCreation(rec.History);
  TUdrzbaOpHold hold(rec);
  if (!Table()->RecordAdd(&hold.B)) return false;
  WCEArchiveRecord("přidání do databáze operací oblastí údržby", FetchDatabaseName(), Table(), nullptr, &hold.B);
  return true;
}

bool TUdrzbaOpFile::Modify(const TUdrzbaOpRec& Rec, bool Stamp, bool aUseArchiv, bool aUseMemoryBeginEnd,
                           bool& Found) {
  Table()->SetActiveIndex("Id");
  TUdrzbaOpHold old(Rec.Id, Rec.Order);
  Found = Table()->RecordFind(&old.B, true, 2);
  if (!Found) return false;
  TUdrzbaOpRec rec = Rec;
  if (Stamp) WCEStampUpdate(rec.History);
  TUdrzbaOpHold hold(rec);
  if (!Table()->RecordModify(&hold.B, true)) return false;
  if (aUseArchiv)
    WCEArchiveRecord(aUseMemoryBeginEnd ? "editace v databázi operací oblastí údržby" : "", FetchDatabaseName(),
                     Table(), &old.B, &hold.B);
  // The row's decade values are computed again when it is shown next.
  if (Rec.Id == FId && Rec.Order == FOrder) FId = FOrder = 0;
  return true;
}

bool TUdrzbaOpFile::WriteRec(const TUdrzbaOpRec& Rec, bool aUseArchiv, bool aUseMemoryBeginEnd) {
  TWork w(*this);
  if (!Table()) return false;
  bool found = false;
  const bool ok = Modify(Rec, true, aUseArchiv, aUseMemoryBeginEnd, found);
  if (found) return ok;
  TUdrzbaOpRec rec = Rec;
  WCEStampCreation(rec.History);
  TUdrzbaOpHold hold(rec);
  if (!Table()->RecordAdd(&hold.B)) return false;
  if (aUseArchiv)
    WCEArchiveRecord(aUseMemoryBeginEnd ? "přidání do databáze operací oblastí údržby" : "", FetchDatabaseName(),
                     Table(), nullptr, &hold.B);
  return true;
}

bool TUdrzbaOpFile::ModifyRec(const TUdrzbaOpRec& Rec, bool aUpdateHistory, bool aUseArchiv, bool aUseMemoryBeginEnd) {
  TWork w(*this);
  if (!Table()) return false;
  bool found = false;
  return Modify(Rec, aUpdateHistory, aUseArchiv, aUseMemoryBeginEnd, found);
}

bool TUdrzbaOpFile::DeleteRec(const TUdrzbaOpRec& Rec, bool aUseMemoryBeginEnd) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("Id");
  TUdrzbaOpHold old(Rec.Id, Rec.Order);
  if (!Table()->RecordFind(&old.B, true, 2)) return false;
  if (!Table()->RecordDelete()) return false;
  WCEArchiveRecord(aUseMemoryBeginEnd ? "vymazání z databáze operací oblastí údržby " : "", FetchDatabaseName(),
                   Table(), &old.B, nullptr);
  return true;
}

std::vector<TUdrzbaOpRec> TUdrzbaOpFile::Operations(std::int32_t aId, bool WithBlobs) {
  std::vector<TUdrzbaOpRec> result;
  TWork w(*this);
  if (!Table()) return result;
  Table()->SetActiveIndex("Id");
  TUdrzbaOpHold from(aId, 0), to(aId, MaxOrder);
  if (!Table()->RangeApply(&from.B, &to.B, 2, 2)) return result;
  struct TClear {
    IjivTable& T;
    ~TClear() { T.RangeClear(); }
  } clear{*Table()};
  Table()->First();
  TUdrzbaOpHold rec;
  while (Table()->RecordRead(&rec.B, WithBlobs)) {
    result.push_back(rec.Rec());
    if (!Table()->Next()) break;
  }
  return result;
}

std::vector<TUdrzbaOpRec> TUdrzbaOpFile::PriceOperations(const TWCE_IdPriceRec& aIdPrice) {
  std::vector<TUdrzbaOpRec> result;
  TWork w(*this);
  if (!Table()) return result;
  Table()->SetActiveIndex("IdPrice");
  TUdrzbaOpRec r;
  r.IdPrice = aIdPrice;
  TUdrzbaOpHold key(r);
  struct TClear {
    IjivTable& T;
    ~TClear() {
      T.RangeClear();
      T.SetActiveIndex("Id");
    }
  } clear{*Table()};
  if (!Table()->RangeApply(&key.B, &key.B, 6, 6) || Table()->GetRecordCount() == 0) return result;
  Table()->First();
  TUdrzbaOpHold rec;
  while (Table()->RecordRead(&rec.B, true)) {
    TUdrzbaOpRec op = rec.Rec();
    // The index compares the code book's name without letter case; the price is that one name.
    if (op.IdPrice == aIdPrice) result.push_back(std::move(op));
    if (!Table()->Next()) break;
  }
  return result;
}

std::vector<TUdrzbaOpRec> TUdrzbaOpFile::LevelOperations(const std::vector<std::int32_t>& aIds,
                                                         std::uint16_t Level) {
  std::vector<TUdrzbaOpRec> result;
  TWork w(*this);
  if (!Table() || aIds.empty()) return result;
  Table()->SetActiveIndex("Id");
  struct TClear {
    IjivTable& T;
    bool Filtered = false;
    ~TClear() {
      T.RangeClear();
      if (Filtered) T.FilterRemove("LevelOperations");
    }
  } clear{*Table()};
  // An area has a few operations: they come with their blobs in batches of one engine call each,
  // where a read and a step per record cost two calls.
  constexpr int Batch = 16;
  // The batch's holds stay from one read to the next, each emptied as its record is taken: made
  // and released for every area, sixteen of them cost more than the area's few operations.
  thread_local std::vector<TUdrzbaOpHold> recs(Batch);
  // Whatever ends the read, the records read give back their texts and streams.
  struct TEmpty {
    std::vector<TUdrzbaOpHold>& R;
    int& Got;
    ~TEmpty() {
      for (int i = 0; i < Got; ++i) {
        TUdrzbaOpBuf& b = R[static_cast<std::size_t>(i)].B;
        b.NameCodebook.Clear();
        b.Terminy.Clear();
        b.Comment.Clear();
      }
    }
  };
  for (const std::int32_t id : aIds) {
    TUdrzbaOpHold from(id, 0), to(id, MaxOrder);
    // An area whose range or filter cannot be set has nothing to give; the next one tries again.
    if (!Table()->RangeApply(&from.B, &to.B, 2, 2)) continue;
    // The other levels' operations are passed over in the table, before their blobs are read.
    // The filter holds for every area's range: set once, it spares the engine building it again
    // for each area.
    if (!clear.Filtered) {
      if (!Table()->FilterApplyBounds("LevelOperations", {{"Level", Level, Level}})) continue;
      clear.Filtered = true;
    }
    Table()->First();
    int got = 0;
    while (true) {
      TEmpty empty{recs, got};
      if (!Table()->RecordsRead(recs.data(), Batch, got, true, rdForward) || got <= 0) break;
      for (int i = 0; i < got; ++i) {
        const TUdrzbaOpHold& r = recs[static_cast<std::size_t>(i)];
        if (r.B.Level == Level) result.push_back(r.Rec());
      }
      if (got < Batch) break;
    }
  }
  return result;
}

bool TUdrzbaOpFile::DeleteAllRec(std::int32_t aId) {
  TWork w(*this);
  if (!Table()) return false;
  const std::vector<TUdrzbaOpRec> ops = Operations(aId, true);
  const Ref<IArchiveMgr> archive = TablesArchive();
  bool ok = true;
  Table()->SetActiveIndex("Id");
  for (const TUdrzbaOpRec& op : ops) {
    TUdrzbaOpHold old(op.Id, op.Order);
    if (!Table()->RecordFind(&old.B, true, 2) || !Table()->RecordDelete()) {
      ok = false;
      continue;
    }
    if (archive) archive->MemoryDb(Table(), TGrfIdt{}, &old.B, nullptr);
  }
  return ok;
}

std::int32_t TUdrzbaOpFile::NewOrder(std::int32_t aId) {
  TWork w(*this);
  if (!Table()) return 0;
  Table()->SetActiveIndex("Id");
  TUdrzbaOpHold from(aId, 0), to(aId, MaxOrder);
  if (!Table()->RangeApply(&from.B, &to.B, 2, 2)) return 0;
  struct TClear {
    IjivTable& T;
    ~TClear() { T.RangeClear(); }
  } clear{*Table()};
  Table()->Last();
  TUdrzbaOpHold last;
  if (!Table()->RecordRead(&last.B, false) || last.B.IdUdrzba != aId) return 1;
  return WCENextNumber(last.B.Order);
}

bool TUdrzbaOpFile::UniqueOrder(std::int32_t aId, std::int32_t& oOrder, std::string& LogText) {
  return WCEUniqueNumber(FetchDatabaseName(), FetchTableName(), FetchTableName() + "\\" + std::to_string(aId),
                         NewOrder(aId), true, oOrder, LogText);
}

bool TUdrzbaOpFile::ClearDb() { return Clear(); }

void TUdrzbaOpFile::StoredProcedure(const void* Rec, int, const std::string& FieldName, TjivValue& Value) {
  const auto* r = static_cast<const TUdrzbaOpBuf*>(Rec);
  if (FieldName.size() >= 3 && SameText(FieldName.substr(0, 3), "DEK")) {
    if (r->IdUdrzba == 0 || r->Order == 0) return;
    const int h = DekadaOfFieldName(FieldName);
    if (h == 0) return;
    if (r->IdUdrzba != FId || r->Order != FOrder) {
      FId = r->IdUdrzba;
      FOrder = r->Order;
      FDekadyEvUdrzby = ZpracovaniTerminu(NactiTerminy(UdrzbaStreamBytes(r->Terminy.Stream())));
    }
    Value = TjivValue(static_cast<std::int32_t>(FDekadyEvUdrzby[h / 10][h % 10]));
  } else if (SameText(FieldName, "NameLevel")) {
    Value = TjivValue(WCELevelName(r->Level));
  } else if (SameText(FieldName, "CreationUser") || SameText(FieldName, "UpdateUser")) {
    if (const Ref<ISysAdminMgr> sys = TablesSysAdmin())
      Value = TjivValue(sys->GetUserName(SameText(FieldName, "CreationUser") ? r->CreationUser : r->UpdateUser));
  } else if (SameText(FieldName, "Operation")) {
    if (const Ref<ICodeBookMgr> books = CurrentCodeBookMgr())
      Value = TjivValue(books->GetText(WCEOperationCodeBook(WCETypeOperating, r->Level), r->Operation));
  } else if (SameText(FieldName, "NameFirm")) {
    Value = TjivValue(GetNameFirm(r->Firm));
  } else if (SameText(FieldName, "NameUdrzba")) {
    Value = TjivValue(GetNameUdrzba(r->IdUdrzba));
  } else if (SameText(FieldName, "NumOperation")) {
    Value = TjivValue(std::to_string(r->Operation));
  } else if (SameText(FieldName, "TextCodebook")) {
    std::string text;
    if (r->Linkage != 0)
      if (const Ref<ICodeBookMgr> books = CurrentCodeBookMgr()) text = books->GetText(r->NameCodebook.Text(), r->Value);
    Value = TjivValue(text);
  }
}

void TUdrzbaOpFile::AfterRestructure(Ref<IjivTable>& Table) {
  // Tables before 1.4 had no year: an operation is taken as carried out in the year it was made.
  if (Table->GetRecordSize() != static_cast<int>(sizeof(TUdrzbaOpBuf))) return;
  if (Table->GetAuthenticVersion().AsWord() >= TVersion(0x0104).AsWord()) return;
  Ref<IjivTable> writer;
  if (Ref<IjivDataSource> dup = Table->Duplicate()) Supports(dup, writer);
  if (!writer) return;
  ProgressStart(pmProgress, Table->GetRecordCount(), "Restrukturalizace tabulky " + Table->GetName(),
                "Chcete skutečně přerušit průběh?");
  struct TDone {
    ~TDone() { ProgressDone(); }
  } done;
  Table->SetActiveIndex("Id");
  writer->SetActiveIndex("Id");
  Table->First();
  TUdrzbaOpHold rec;
  while (!ProgressInterrupted() && Table->RecordRead(&rec.B, true)) {
    int year = 0, month = 0, day = 0;
    if (rec.B.CreationTime != 0) DecodeDate(rec.B.CreationTime, year, month, day);
    rec.B.Year = static_cast<std::uint16_t>(year);
    TUdrzbaOpHold key(rec.B.IdUdrzba, rec.B.Order);
    if (!writer->RecordFind(&key.B, false, 2) || !writer->RecordModify(&rec.B, true))
      WriteLog(mtErr, "Restrukturalizace tabulky " + Table->GetName() + ": operaci " +
                          UdrzbaOpKeyText(rec.B.IdUdrzba, rec.B.Order) + " nelze zapsat");
    ProgressIncrement();
    if (!Table->Next()) break;
  }
  writer->Close();
}

}  // namespace korvi
