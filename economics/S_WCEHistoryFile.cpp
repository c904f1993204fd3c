#include "economics/S_WCEHistoryFile.h"

#include <limits>

#include "base/R_Hash.h"
#include "base/R_Log.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "economics/R_WCENumbers.h"
#include "layers/grf/I_GrfLayerState.h"
#include "objects/R_GrfAttr.h"
#include "rtl/SysUtils.h"
#include "ui/I_CodeBookMgr.h"

namespace korvi {

namespace {

// The stored row: the record's fields in table order, strings as references.
#pragma pack(push, 1)
struct TWCEHistoryBuf {
  TDateTime FinishDate;
  std::uint8_t Type;
  std::uint8_t Kind;
  std::uint16_t Level;
  std::int32_t Specif;
  std::int32_t Number;
  std::int32_t Order;
  std::int32_t Firm;
  std::uint16_t PLevel;
  std::int32_t Operation;
  std::uint8_t Linkage;
  TjivRefSlot NameCodebook;
  std::int32_t Value;
  std::uint8_t PriceBySlope;
  double PriceUM[3];
  double CountUM[3];
  std::uint8_t UnitMeasure;
  double TotalPrice;
  TjivRefSlot Pohyb;
  TjivRefSlot Performer;
  std::int32_t SourceFinance;
  std::int32_t LegislativeDoc;
  double TransferEU;
  double TransferOther;
  TDateTime DateMaintainable;
  TjivRefSlot Comment;
  TDateTime CreationTime;
  std::uint32_t CreationUser;
  TDateTime UpdateTime;
  std::uint32_t UpdateUser;
};
#pragma pack(pop)
static_assert(sizeof(TWCEHistoryBuf) == 169);

struct TWCEHistoryHold {
  TWCEHistoryBuf B{};
  TWCEHistoryHold() = default;
  explicit TWCEHistoryHold(const TWCEHistoryRec& R) {
    B.FinishDate = R.FinishDate;
    B.Type = R.WCEType;
    SetIdt(R.Idt);
    B.Order = R.Order;
    SetIdPrice(R.IdPrice);
    B.PriceBySlope = R.SpecifPrice.PriceBySlope ? 1 : 0;
    for (int i = 0; i < 3; ++i) {
      B.PriceUM[i] = R.SpecifPrice.Price[i];
      B.CountUM[i] = R.CountUnitsMeasure[i];
    }
    B.UnitMeasure = R.UnitMeasure;
    B.TotalPrice = R.TotalPrice;
    B.Pohyb.SetText(R.Pohyb);
    B.Performer.SetText(R.Performer);
    B.SourceFinance = R.SourceFinance;
    B.LegislativeDoc = R.LegislativeDoc;
    B.TransferEU = R.TransferEU;
    B.TransferOther = R.TransferOther;
    B.DateMaintainable = R.DateMaintainable;
    B.Comment.SetText(R.Comment);
    B.CreationTime = R.History.CreationTime;
    B.CreationUser = R.History.CreationUser;
    B.UpdateTime = R.History.UpdateTime;
    B.UpdateUser = R.History.UpdateUser;
  }
  ~TWCEHistoryHold() {
    B.NameCodebook.Clear();
    B.Pohyb.Clear();
    B.Performer.Clear();
    B.Comment.Clear();
  }
  TWCEHistoryHold(const TWCEHistoryHold&) = delete;
  TWCEHistoryHold& operator=(const TWCEHistoryHold&) = delete;

  void SetIdt(const TGrfIdt& Idt) {
    B.Kind = Idt.Kind;
    B.Level = Idt.Level;
    B.Specif = Idt.Specif;
    B.Number = Idt.Number;
  }
  void SetIdPrice(const TWCE_IdPriceRec& P) {
    B.Firm = P.Firm;
    B.PLevel = P.Level;
    B.Operation = P.Operation;
    B.Linkage = P.Linkage ? 1 : 0;
    B.NameCodebook.SetText(P.NameCodebook);
    B.Value = P.Value;
  }
  TGrfIdt Idt() const { return TGrfIdt{B.Kind, B.Level, B.Specif, B.Number}; }
  TWCE_IdPriceRec IdPrice() const {
    return {B.Firm, B.PLevel, B.Operation, B.Linkage != 0, B.NameCodebook.Text(), B.Value};
  }
  TWCEHistoryRec Rec() const {
    TWCEHistoryRec r;
    r.FinishDate = B.FinishDate;
    r.WCEType = B.Type;
    r.Idt = Idt();
    r.Order = B.Order;
    r.IdPrice = IdPrice();
    r.SpecifPrice.PriceBySlope = B.PriceBySlope != 0;
    for (int i = 0; i < 3; ++i) {
      r.SpecifPrice.Price[i] = B.PriceUM[i];
      r.CountUnitsMeasure[i] = B.CountUM[i];
    }
    r.UnitMeasure = B.UnitMeasure;
    r.TotalPrice = B.TotalPrice;
    r.Pohyb = B.Pohyb.Text();
    r.Performer = B.Performer.Text();
    r.SourceFinance = B.SourceFinance;
    r.LegislativeDoc = B.LegislativeDoc;
    r.TransferEU = B.TransferEU;
    r.TransferOther = B.TransferOther;
    r.DateMaintainable = B.DateMaintainable;
    r.Comment = B.Comment.Text();
    r.History = {B.CreationTime, B.CreationUser, B.UpdateTime, B.UpdateUser};
    return r;
  }
};

// The key of index "Id": type, the four parts of the object and the order.
constexpr int IdKeyFields = 6;
// Index "IDate": type, the object and the finish date.
constexpr int IDateKeyFields = 6;

struct TRangeClear {
  IjivTable& T;
  ~TRangeClear() { T.RangeClear(); }
};

const char* UnitMeasureText(std::uint8_t Unit) {
  switch (Unit) {
    case twceUM_All: return "[m, m2, ks]";
    case twceUM_Meter: return "[m]";
    case twceUM_SquareMeter: return "[m2]";
    case twceUM_Item: return "[ks]";
    case twceUM_Minute: return "[min]";
    default: return "";
  }
}

}  // namespace

const TjivFields WCEHistoryFields = MakeJivFields({
    TjivField::Make("FinishDate", "", jivDateTime, 0, fmData, "Datum a čas provedení operace"),
    TjivField::Make("Type", "", jivByte, 0, fmData, "Typ události"),
    TjivField::Make("Kind", "", jivByte, 0, fmData, "Druh"),
    TjivField::Make("Level", "", jivWord16, 0, fmData, "Vrstva"),
    TjivField::Make("Specif", "", jivInt32, 0, fmData, "Specifikace"),
    TjivField::Make("Number", "", jivInt32, 0, fmData, "Číslo objektu"),
    TjivField::Make("ObjectName", "", jivUniText, 0, fmCalculated, "Název objektu"),
    TjivField::Make("Order", "", jivInt32, 0, fmData, "Pořadí"),
    TjivField::Make("Exist", "", jivBoolean, 0, fmCalculated, "Existující objekt"),
    TjivField::Make("Firm", "", jivInt32, 0, fmData, "Firma"),
    TjivField::Make("PLevel", "", jivWord16, 0, fmData, "Pasportní vrstva"),
    TjivField::Make("Operation", "", jivInt32, 0, fmData, "Operace"),
    TjivField::Make("Linkage", "", jivBoolean, 0, fmData, "Vazba na číselník"),
    TjivField::Make("NameCodebook", "", jivAnsiString, 32, fmData, "Jméno číselníku"),
    TjivField::Make("Value", "", jivInt32, 0, fmData, "Hodnota číselníku"),
    TjivField::Make("PriceBySlope", "", jivBoolean, 0, fmData, "Ceny jsou samostatné pro jednotlivé svažitosti"),
    TjivField::Make("PriceUM1", "", jivDouble, 0, fmData, "Cena za měrnou jednotku [Kč]"),
    TjivField::Make("PriceUM2", "", jivDouble, 0, fmData, "Cena za měrnou jednotku v svaž.2 [Kč]"),
    TjivField::Make("PriceUM3", "", jivDouble, 0, fmData, "Cena za měrnou jednotku v svaž.3 [Kč]"),
    TjivField::Make("CountUM1", "", jivDouble, 0, fmData, "Počet měrných jednotek [ks,m,m2]"),
    TjivField::Make("CountUM2", "", jivDouble, 0, fmData, "Počet měrných jednotek v svaž.2 [ks,m,m2]"),
    TjivField::Make("CountUM3", "", jivDouble, 0, fmData, "Počet měrných jednotek v svaž.3 [ks,m,m2]"),
    TjivField::Make("UnitMeasure", "", jivByte, 0, fmData, "Měrná jednotka"),
    TjivField::Make("TotalPrice", "", jivDouble, 0, fmData, "Celková cena [Kč]"),
    TjivField::Make("Pohyb", "", jivAnsiString, 20, fmData, "Pohyb do/z"),
    TjivField::Make("Performer", "", jivAnsiString, 50, fmData, "Pracovník, který provedl údálost"),
    TjivField::Make("SourceFinance", "", jivInt32, 0, fmData, "Zdroj financování"),
    TjivField::Make("LegislativeDoc", "", jivInt32, 0, fmData, "Legislativní dokument"),
    TjivField::Make("TransferEU", "", jivDouble, 0, fmData, "Cena transféru EU"),
    TjivField::Make("TransferOther", "", jivDouble, 0, fmData, "Cena transféru ostatní"),
    TjivField::Make("DateMaintainable", "", jivDateTime, 0, fmData, "Datum konce udržitelnosti"),
    TjivField::Make("Comment", "", jivAnsiText, 0, fmData, "Poznámky"),
    TjivField::Make("DAT_ZAL", "", jivDateTime, 0, fmData, "Datum založení"),
    TjivField::Make("UZIV_ZAL", "", jivWord32, 0, fmData, "Založil"),
    TjivField::Make("DAT_ZMENA", "", jivDateTime, 0, fmData, "Datum aktualizace"),
    TjivField::Make("UZIV_ZMENA", "", jivWord32, 0, fmData, "Aktualizoval"),
});

const TjivIndices WCEHistoryIndices = MakeJivIndices({
    TjivIndex::Make("Id", "Type;Kind;Level;Specif;Number;Order", "Identifikátor", true, true, false, false),
    TjivIndex::Make("IDate", "Type;Kind;Level;Specif;Number;FinishDate", "Dle Idt a data", false, false, false, true),
    TjivIndex::Make("Date", "FinishDate", "Dle data", false, false, false, true),
    TjivIndex::Make("TDate", "Type;FinishDate", "Dle typu a data", false, false, false, true),
    TjivIndex::Make("PLOP", "PLevel;Operation", "Dle vrstvy a operace", false, false, false, false),
    TjivIndex::Make("TPLOP", "Type;PLevel;Operation", "Dle typu,vrstvy a operace", false, false, false, false),
});

TWCEHistorySync& WCEHistorySync() {
  static TWCEHistorySync Sync;
  return Sync;
}

std::string WCEHistoryKeyText(std::uint8_t aWCEType, const TGrfIdt& aIdt, std::int32_t aOrder) {
  return std::to_string(aWCEType) + "/" + GrfIdtText(aIdt) + "/" + std::to_string(aOrder);
}

std::uint32_t WCEHistoryLockKey(std::uint8_t aWCEType, const TGrfIdt& aIdt, std::int32_t aOrder) {
  return StrElfHash(std::to_string(aWCEType) + "\\" + std::to_string(aIdt.Kind) + "\\" + std::to_string(aIdt.Level) +
                    "\\" + std::to_string(aIdt.Specif) + "\\" + std::to_string(aIdt.Number) + "\\" +
                    std::to_string(aOrder));
}

TjivTableInfo TWCEHistoryFile::TableInfo() {
  return WCETableInfo(TVersion(0x0105), static_cast<std::int32_t>(sizeof(TWCEHistoryBuf)));
}

Ref<IWCEHistoryFile> TWCEHistoryFile::Open(TjivTableOpenOptions Options, const std::string& Database,
                                           const std::string& TableName, const std::string& Password,
                                           TJivError& Error) {
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) {
    Error = TJivError(jivNotImplemented);
    return nullptr;
  }
  return Open(Options, TableInfo(), jiv->DefaultSession(), Database, TableName + WCEHistorySuffix, Password, Error);
}

Ref<IWCEHistoryFile> TWCEHistoryFile::Open(TjivTableOpenOptions Options, const TjivTableInfo& Info,
                                           const std::string& SessionName, const std::string& DatabaseName,
                                           const std::string& TableName, const std::string& Password,
                                           TJivError& Error) {
  Error = TJivError(jivNotImplemented);
  if (!CheckTableInterfaces("TWCEHistoryFile.Open", cmiJiv)) return nullptr;
  Ref<IjivSession> session;
  try {
    session = TablesJIV()->SessionOpen(SessionName);
  } catch (...) {
    Error = ErrorOfException(std::current_exception());
    return nullptr;
  }
  return OpenAs<TWCEHistoryFile>(Error, session, omOpen, Options, Info, WCEHistoryFields, WCEHistoryIndices,
                                 TJivFullName::Make(DatabaseName, TableName, Password));
}

namespace {
thread_local int WCEArchiveDepth = 0;
}  // namespace

TWCEArchiveStep::TWCEArchiveStep(const std::string& Caption, const std::string& DatabaseName)
    : FArchive(TablesArchive()) {
  if (!FArchive) return;
  FArchive->MemoryBegin(Caption, DatabaseName);
  ++WCEArchiveDepth;
}

TWCEArchiveStep::~TWCEArchiveStep() {
  if (!FArchive) return;
  --WCEArchiveDepth;
  FArchive->MemoryEnd();
}

bool TWCEArchiveStep::Open() { return WCEArchiveDepth > 0; }

bool TWCEHistoryFile::ReadRec(std::uint8_t aWCEType, const TGrfIdt& aIdt, std::int32_t aOrder, TWCEHistoryRec& aRec,
                              bool WithBlobs) {
  aRec = TWCEHistoryRec{};
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("Id");
  TWCEHistoryHold key;
  key.B.Type = aWCEType;
  key.SetIdt(aIdt);
  key.B.Order = aOrder;
  if (!Table()->RecordFind(&key.B, WithBlobs, IdKeyFields)) return false;
  aRec = key.Rec();
  return true;
}

bool TWCEHistoryFile::AddRec(const TWCEHistoryRec& Rec) {
  TWork w(*this);
  if (!Table()) return false;
  TWCEHistoryRec rec = Rec;
  WCEStampCreation(rec.History);
  Table()->SetActiveIndex("Id");
  TWCEHistoryHold hold(rec);
  if (!Table()->RecordAdd(&hold.B)) return false;
  if (const Ref<IArchiveMgr> archive = TWCEArchiveStep::Open() ? TablesArchive() : nullptr) archive->MemoryDb(Table(), rec.Idt, nullptr, &hold.B);
  return true;
}

bool TWCEHistoryFile::AddRecUnique(TWCEHistoryRec& Rec, std::string& aError) {
  aError.clear();
  TWork w(*this);
  if (!Table()) return false;
  const Ref<IjivDatabase> db = Table()->GetDatabase();
  if (!db) return false;
  const bool own = !db->TransactionInProgress();
  if (own && !db->TransactionStart(false)) {
    aError = db->LastErrorStr();
    return false;
  }
  TWCEHistoryRec rec = Rec;
  bool ok = false;
  try {
    std::int32_t order = 0;
    ok = UniqueOrder(rec.WCEType, rec.Idt, order, aError) && order > 0;
    // Another client may have written this order since it was given: the next free one is taken,
    // a few times at most, so that a table refusing every row does not hold the loop.
    bool added = false;
    for (int attempt = 0; ok && !added && attempt < 16; ++attempt) {
      rec.Order = order;
      added = AddRec(rec);
      if (added || !ExistId(rec.WCEType, rec.Idt, order)) break;
      order = NewOrder(rec.WCEType, rec.Idt);
      if (order <= 0) break;
    }
    ok = ok && added;
    if (ok && own) ok = db->TransactionCommit();
    if (!ok && own) db->TransactionRollback();
  } catch (const std::exception& e) {
    if (own) db->TransactionRollback();
    WriteLog(mtErr, std::string("TWCEHistoryFile.AddRecUnique: ") + e.what());
    return false;
  }
  if (!ok) return false;
  Rec = rec;
  return true;
}

bool TWCEHistoryFile::WriteRec(const TWCEHistoryRec& Rec) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("Id");
  TWCEHistoryHold old;
  old.B.Type = Rec.WCEType;
  old.SetIdt(Rec.Idt);
  old.B.Order = Rec.Order;
  if (!Table()->RecordFind(&old.B, true, IdKeyFields)) return AddRec(Rec);
  TWCEHistoryRec rec = Rec;
  WCEStampUpdate(rec.History);
  TWCEHistoryHold hold(rec);
  if (!Table()->RecordModify(&hold.B, true)) return false;
  if (const Ref<IArchiveMgr> archive = TWCEArchiveStep::Open() ? TablesArchive() : nullptr) archive->MemoryDb(Table(), rec.Idt, &old.B, &hold.B);
  return true;
}

bool TWCEHistoryFile::DeleteRec(const TWCEHistoryRec& Rec) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("Id");
  TWCEHistoryHold old;
  old.B.Type = Rec.WCEType;
  old.SetIdt(Rec.Idt);
  old.B.Order = Rec.Order;
  if (!Table()->RecordFind(&old.B, true, IdKeyFields)) return false;
  if (!Table()->RecordDelete()) return false;
  if (const Ref<IArchiveMgr> archive = TWCEArchiveStep::Open() ? TablesArchive() : nullptr) archive->MemoryDb(Table(), Rec.Idt, &old.B, nullptr);
  return true;
}

bool TWCEHistoryFile::DeleteRecs(std::uint8_t aWCEType, const TGrfIdt& aIdt) {
  TWork w(*this);
  if (!Table()) return false;
  TWCEHistoryRecs old;
  if (!ForEachOfObject(aWCEType, aIdt, true, [&](const TWCEHistoryHold& h) {
        old.push_back(h.Rec());
        return true;
      }))
    return false;
  if (old.empty()) return true;
  const Ref<IjivDatabase> db = Table()->GetDatabase();
  const bool own = db && !db->TransactionInProgress();
  if (own && !db->TransactionStart(false)) return false;
  // All of the object's events go or none: a row that cannot be deleted leaves the others.
  bool ok = true;
  for (const TWCEHistoryRec& r : old) {
    TWCEHistoryHold key;
    key.B.Type = r.WCEType;
    key.SetIdt(r.Idt);
    key.B.Order = r.Order;
    Table()->SetActiveIndex("Id");
    if (!Table()->RecordFind(&key.B, false, IdKeyFields) || !Table()->RecordDelete()) {
      ok = false;
      break;
    }
  }
  if (own) {
    if (ok) ok = db->TransactionCommit();
    if (!ok) db->TransactionRollback();
  }
  if (!ok) return false;
  if (const Ref<IArchiveMgr> archive = TWCEArchiveStep::Open() ? TablesArchive() : nullptr)
    for (const TWCEHistoryRec& r : old) {
      TWCEHistoryHold h(r);
      archive->MemoryDb(Table(), aIdt, &h.B, nullptr);
    }
  return true;
}

bool TWCEHistoryFile::UniqueOrder(std::uint8_t aWCEType, const TGrfIdt& aIdt, std::int32_t& oOrder,
                                  std::string& LogText) {
  oOrder = 0;
  LogText.clear();
  TWCEHistorySync sync = WCEHistorySync();
  // Without hooks of its own the table asks the application server's numbering, where one is offered.
  if (!sync.TableExists)
    if (const Ref<IAscSyncNumbers> n = GrfSyncNumbers()) {
      sync.TableExists = [n](const std::string& Db, const std::string& T, bool& E, std::string& Err) {
        return n->SyncTableExists(Db, T, E, Err);
      };
      sync.TableAccess = [n](const std::string& Db, const std::string& T, std::string& Err) {
        return n->SyncTableAccess(Db, T, false, Err);
      };
      sync.UniqueNumber = [n](const std::string& Db, const std::string& Key, std::int32_t Min, std::int32_t& Number,
                              std::string& Err) { return n->SyncUniqueNumber(Db, Key, Min, 1, Number, Err); };
    }
  bool synchronised = false;
  if (sync.TableExists && !sync.TableExists(FDatabaseName, FTableName, synchronised, LogText)) return false;
  if (!synchronised || !sync.UniqueNumber) {
    oOrder = NewOrder(aWCEType, aIdt);
    return oOrder > 0;
  }
  if (sync.TableAccess && !sync.TableAccess(FDatabaseName, FTableName, LogText)) return false;
  const std::int32_t local = NewOrder(aWCEType, aIdt);
  if (local <= 0) return false;
  const std::string key = FTableName + "\\" + std::to_string(aWCEType) + "\\" + GrfIdtText(aIdt);
  return sync.UniqueNumber(FDatabaseName, key, local, oOrder, LogText) && oOrder > 0;
}

template <class Proc>
bool TWCEHistoryFile::ForEachOfObject(std::uint8_t aWCEType, const TGrfIdt& aIdt, bool WithBlobs, Proc&& P) {
  Table()->SetActiveIndex("Id");
  TWCEHistoryHold from, to;
  for (TWCEHistoryHold* h : {&from, &to}) {
    h->B.Type = aWCEType;
    h->SetIdt(aIdt);
  }
  from.B.Order = 0;
  to.B.Order = std::numeric_limits<std::int32_t>::max();
  if (!Table()->RangeApply(&from.B, &to.B, IdKeyFields, IdKeyFields)) return false;
  TRangeClear clear{*Table()};
  if (Table()->GetRecordCount() == 0) return true;
  Table()->First();
  TWCEHistoryHold rec;
  while (Table()->RecordRead(&rec.B, WithBlobs)) {
    if (!P(rec)) break;
    if (!Table()->Next()) break;
  }
  return true;
}

std::int32_t TWCEHistoryFile::FirmCount(std::int32_t Firm) {
  TWork w(*this);
  if (!Table()) return 0;
  // Asked only before a firm is deleted: one pass, no index of firms kept for it.
  Table()->SetActiveIndex("Id");
  Table()->First();
  std::int32_t count = 0;
  TWCEHistoryHold rec;
  while (Table()->RecordRead(&rec.B, false)) {
    if (rec.B.Firm == Firm) ++count;
    if (!Table()->Next()) break;
  }
  return count;
}

TWCEHistoryRecs TWCEHistoryFile::ReadRecs(std::uint8_t aWCEType, const TGrfIdt& aIdt, bool WithBlobs) {
  TWCEHistoryRecs result;
  TWork w(*this);
  if (!Table()) return result;
  ForEachOfObject(aWCEType, aIdt, WithBlobs, [&](const TWCEHistoryHold& h) {
    result.push_back(h.Rec());
    return true;
  });
  return result;
}

bool TWCEHistoryFile::ExistId(std::uint8_t aWCEType, const TGrfIdt& aIdt, std::int32_t aOrder) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("Id");
  TWCEHistoryHold key;
  key.B.Type = aWCEType;
  key.SetIdt(aIdt);
  key.B.Order = aOrder;
  return Table()->RecordFind(&key.B, false, IdKeyFields);
}

bool TWCEHistoryFile::ExistIdPrice(std::uint8_t aWCEType, const TGrfIdt& aIdt, TDateTime aFinishDate,
                                   const TWCE_IdPriceRec& aIdPrice) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("IDate");
  TWCEHistoryHold bound;
  bound.B.Type = aWCEType;
  bound.SetIdt(aIdt);
  bound.B.FinishDate = aFinishDate;
  if (!Table()->RangeApply(&bound.B, &bound.B, IDateKeyFields, IDateKeyFields)) return false;
  TRangeClear clear{*Table()};
  if (Table()->GetRecordCount() == 0) return false;
  Table()->First();
  TWCEHistoryHold rec;
  while (Table()->RecordRead(&rec.B, false)) {
    if (rec.IdPrice() == aIdPrice) return true;
    if (!Table()->Next()) break;
  }
  return false;
}

bool TWCEHistoryFile::ClearDb() { return Clear(); }

std::int32_t TWCEHistoryFile::NewOrder(std::uint8_t aWCEType, const TGrfIdt& aIdt) {
  TWork w(*this);
  if (!Table()) return 0;
  Table()->SetActiveIndex("Id");
  TWCEHistoryHold from, to;
  for (TWCEHistoryHold* h : {&from, &to}) {
    h->B.Type = aWCEType;
    h->SetIdt(aIdt);
  }
  to.B.Order = std::numeric_limits<std::int32_t>::max();
  if (!Table()->RangeApply(&from.B, &to.B, IdKeyFields, IdKeyFields)) return 0;
  TRangeClear clear{*Table()};
  if (Table()->GetRecordCount() == 0) return 1;
  Table()->Last();
  TWCEHistoryHold last;
  if (!Table()->RecordRead(&last.B, false) || last.Idt() != aIdt || last.B.Type != aWCEType) return 1;
  // Past the largest order there is no next one (0, as a failed order).
  return last.B.Order < std::numeric_limits<std::int32_t>::max() ? last.B.Order + 1 : 0;
}

double TWCEHistoryFile::GetSumTotalPrice(std::uint8_t aWCEType, const TGrfIdt& aIdt) {
  TWork w(*this);
  if (!Table()) return 0;
  double sum = 0;
  ForEachOfObject(aWCEType, aIdt, false, [&](const TWCEHistoryHold& h) {
    sum += h.B.TotalPrice;
    return true;
  });
  return sum;
}

void TWCEHistoryFile::StoredProcedure(const void* Rec, int, const std::string& FieldName, TjivValue& Value) {
  const auto* r = static_cast<const TWCEHistoryBuf*>(Rec);
  if (SameText(FieldName, "Kind")) {
    if (r->Kind >= 1 && r->Kind <= 9) Value = TjivValue(GrfKindName(r->Kind));
  } else if (SameText(FieldName, "Type")) {
    Value = TjivValue(std::string(r->Type == WCETypeCapital ? "Kapitálová" : "Provozní"));
  } else if (SameText(FieldName, "UnitMeasure")) {
    Value = TjivValue(std::string(UnitMeasureText(r->UnitMeasure)));
  } else if (SameText(FieldName, "UZIV_ZAL") || SameText(FieldName, "UZIV_ZMENA")) {
    if (const Ref<ISysAdminMgr> sys = TablesSysAdmin())
      Value = TjivValue(sys->GetUserName(SameText(FieldName, "UZIV_ZAL") ? r->CreationUser : r->UpdateUser));
  } else if (SameText(FieldName, "Operation")) {
    if (const Ref<ICodeBookMgr> books = CurrentCodeBookMgr())
      Value = TjivValue(books->GetText(WCEOperationCodeBook(r->Type, r->PLevel), r->Operation));
  } else if (SameText(FieldName, "SourceFinance")) {
    if (const Ref<ICodeBookMgr> books = CurrentCodeBookMgr())
      Value = TjivValue(books->GetText("PKUZDROJFINANCOVANI", r->SourceFinance));
  }
}

}  // namespace korvi
