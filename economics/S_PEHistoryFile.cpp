#include "economics/S_PEHistoryFile.h"

#include <limits>

#include "base/R_Hash.h"
#include "base/R_Log.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "economics/S_PECodeFile.h"
#include "layers/grf/I_GrfLayerState.h"
#include "objects/R_GrfAttr.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

#pragma pack(push, 1)
struct TPEHistoryBuf {
  TDateTime FinishDate;
  std::uint8_t Kind;
  std::uint16_t Level;
  std::int32_t Specif;
  std::int32_t Number;
  std::int32_t Order;
  std::uint8_t PEType;
  std::uint8_t Stav;
  TjivRefSlot IC, Ucs, Nks;
  std::uint16_t Rok;
  TjivRefSlot IdReq, Popis, TitleDeed1;
  std::int32_t KindTitleDeed1;
  TjivRefSlot TitleDeed2;
  std::int32_t KindTitleDeed2;
  std::uint32_t Prijal, Typ_dokladu, Kod_pohybu, Skupina_majetku;
  TjivRefSlot Inv_cislo;
  std::uint32_t Druh_majetku;
  TjivRefSlot Klasifikace, Tech_nazev;
  TDateTime Datum_porizeni, Datum_zarazeni;
  double Cena_poriz, Cena_zustat;
  TjivRefSlot Evid_stred, DI, SU_AU, Evid_cislo;
  std::uint32_t Zpusob_odpisu;
  std::uint16_t Zp_odpisu_rok;
  TjivRefSlot Odpis_skupina;
  std::uint16_t Doba_uziti, Zp_doba_uziti;
  double Zbytkova_hod, CenaOpravky, CenaTransferu;
  std::int32_t DruhTransferu;
  TjivRefSlot Comment;
  TDateTime CreationTime;
  std::uint32_t CreationUser;
  TDateTime UpdateTime;
  std::uint32_t UpdateUser;
};
#pragma pack(pop)
static_assert(sizeof(TPEHistoryBuf) == TPEHistoryFile::RecordBytes);

#define KORVI_PE_TEXTS(X)                                                                                   \
  X(IC) X(Ucs) X(Nks) X(IdReq) X(Popis) X(TitleDeed1) X(TitleDeed2) X(Inv_cislo) X(Klasifikace) X(Tech_nazev) \
      X(Evid_stred) X(DI) X(SU_AU) X(Evid_cislo) X(Odpis_skupina) X(Comment)
#define KORVI_PE_PLAIN(X)                                                                                     \
  X(FinishDate) X(Order) X(PEType) X(Stav) X(Rok) X(KindTitleDeed1) X(KindTitleDeed2) X(Prijal) X(Typ_dokladu) \
      X(Kod_pohybu) X(Skupina_majetku) X(Druh_majetku) X(Datum_porizeni) X(Datum_zarazeni) X(Cena_poriz)       \
          X(Cena_zustat) X(Zpusob_odpisu) X(Zp_odpisu_rok) X(Doba_uziti) X(Zbytkova_hod) X(CenaOpravky)         \
              X(CenaTransferu) X(DruhTransferu)

struct TPEHistoryHold {
  TPEHistoryBuf B{};
  TPEHistoryHold() = default;
  explicit TPEHistoryHold(const TPEHistoryRec& R) { Set(R); }
  ~TPEHistoryHold() { ClearTexts(); }
  TPEHistoryHold(const TPEHistoryHold&) = delete;
  TPEHistoryHold& operator=(const TPEHistoryHold&) = delete;

  void ClearTexts() {
#define X(F) B.F.Clear();
    KORVI_PE_TEXTS(X)
#undef X
  }
  void Set(const TPEHistoryRec& R) {
#define X(F) B.F.SetText(R.F);
    KORVI_PE_TEXTS(X)
#undef X
#define X(F) B.F = R.F;
    KORVI_PE_PLAIN(X)
#undef X
    SetIdt(R.Idt);
    B.Zp_doba_uziti = R.Zb_Doba_Uziti;
    B.CreationTime = R.History.CreationTime;
    B.CreationUser = R.History.CreationUser;
    B.UpdateTime = R.History.UpdateTime;
    B.UpdateUser = R.History.UpdateUser;
  }
  void SetIdt(const TGrfIdt& Idt) {
    B.Kind = Idt.Kind;
    B.Level = Idt.Level;
    B.Specif = Idt.Specif;
    B.Number = Idt.Number;
  }
  TGrfIdt Idt() const { return TGrfIdt{B.Kind, B.Level, B.Specif, B.Number}; }
  TPEHistoryRec Rec() const {
    TPEHistoryRec r;
#define X(F) r.F = B.F.Text();
    KORVI_PE_TEXTS(X)
#undef X
#define X(F) r.F = B.F;
    KORVI_PE_PLAIN(X)
#undef X
    r.Idt = Idt();
    r.Zb_Doba_Uziti = B.Zp_doba_uziti;
    r.History = {B.CreationTime, B.CreationUser, B.UpdateTime, B.UpdateUser};
    return r;
  }
};

// The key of index "Id": the four parts of the object and the order.
constexpr int PEIdKeyFields = 5;

struct TPERangeClear {
  IjivTable& T;
  ~TPERangeClear() { T.RangeClear(); }
};

void PEStampCreation(THistoryRec& H) {
  if (const Ref<IAsc> asc = TablesASC()) H.CreationTime = asc->ServerTime();
  if (const Ref<ISysAdminMgr> sys = TablesSysAdmin()) H.CreationUser = sys->ActiveUser();
}

void PEStampUpdate(THistoryRec& H) {
  if (const Ref<IAsc> asc = TablesASC()) H.UpdateTime = asc->ServerTime();
  if (const Ref<ISysAdminMgr> sys = TablesSysAdmin()) H.UpdateUser = sys->ActiveUser();
}

}  // namespace

const char* const PETypeTexts[PETypeCount] = {"Příjem", "Výdej", "Změna ceny", "Technické zhodnocení",
                                              "Ostatní změny"};

std::string PETypeText(int Type) {
  return Type >= 0 && Type < PETypeCount ? std::string(PETypeTexts[Type]) : std::to_string(Type);
}

TPEHistorySync& PEHistorySync() {
  static TPEHistorySync Sync;
  return Sync;
}

std::function<std::string(std::uint16_t Level)>& PELevelNameHook() {
  static std::function<std::string(std::uint16_t Level)> Hook;
  return Hook;
}

const TjivFields PEHistoryFields = MakeJivFields({
    TjivField::Make("FinishDate", "", jivDateTime, 0, fmData, "Datum provedení operace"),
    TjivField::Make("Kind", "", jivByte, 0, fmData, "Druh"),
    TjivField::Make("Level", "", jivWord16, 0, fmData, "Vrstva"),
    TjivField::Make("Specif", "", jivInt32, 0, fmData, "Specifikace"),
    TjivField::Make("Number", "", jivInt32, 0, fmData, "Číslo objektu"),
    TjivField::Make("Order", "", jivInt32, 0, fmData, "Pořadí"),
    TjivField::Make("PEType", "", jivByte, 0, fmData, "Typ události"),
    TjivField::Make("Stav", "", jivByte, 0, fmData, "Stav přenosu"),
    TjivField::Make("IC", "", jivAnsiString, 10, fmData, "IČ"),
    TjivField::Make("Ucs", "", jivAnsiString, 15, fmData, "Účetní středisko"),
    TjivField::Make("Nks", "", jivAnsiString, 15, fmData, "Nákladové středisko"),
    TjivField::Make("Rok", "", jivWord16, 0, fmData, "Aktuální období - rok"),
    TjivField::Make("IdReq", "", jivAnsiString, 30, fmData, "Id požadavku"),
    TjivField::Make("Popis", "", jivAnsiString, 50, fmData, "Popis operace"),
    TjivField::Make("TitleDeed1", "", jivAnsiString, 20, fmData, "Nábývací titul (smlouva) 1. úrovně"),
    TjivField::Make("KindTitleDeed1", "", jivInt32, 0, fmData, "Druh nábývacího titul 1. úrovně"),
    TjivField::Make("TitleDeed2", "", jivAnsiString, 20, fmData, "Nábývací titul (smlouva) 2. úrovně"),
    TjivField::Make("KindTitleDeed2", "", jivInt32, 0, fmData, "Druh nábývacího titul 2. úrovně"),
    TjivField::Make("Prijal", "", jivWord32, 0, fmData, "Přijal - uživatel"),
    TjivField::Make("Typ_dokladu", "", jivWord32, 0, fmData, "Typ dokladu"),
    TjivField::Make("Kod_pohybu", "", jivWord32, 0, fmData, "Kód pohybu"),
    TjivField::Make("Skupina_majetku", "", jivWord32, 0, fmData, "Kód skupiny majetku"),
    TjivField::Make("Inv_cislo", "", jivAnsiString, 20, fmData, "Id nemovitého objektu"),
    TjivField::Make("Druh_majetku", "", jivWord32, 0, fmData, "Kód druhu majetku"),
    TjivField::Make("Klasifikace", "", jivAnsiString, 20, fmData, "Klasifikace"),
    TjivField::Make("Tech_nazev", "", jivAnsiString, 100, fmData, "Popis (název) majetku"),
    TjivField::Make("Datum_porizeni", "", jivDateTime, 0, fmData, "Datum pořízení"),
    TjivField::Make("Datum_zarazeni", "", jivDateTime, 0, fmData, "Datum zařazení"),
    TjivField::Make("Cena_poriz", "", jivDouble, 0, fmData, "Cena majetku"),
    TjivField::Make("Cena_zustat", "", jivDouble, 0, fmData, "Cena zústatková"),
    TjivField::Make("Evid_stred", "", jivAnsiString, 15, fmData, "Evidenční středisko"),
    TjivField::Make("DI", "", jivAnsiString, 100, fmData, "Identifikace odpovědné osoby původce"),
    TjivField::Make("SU_AU", "", jivAnsiString, 20, fmData, "Syntetický a analytický účet"),
    TjivField::Make("Evid_cislo", "", jivAnsiString, 20, fmData, "Evidenční číslo"),
    TjivField::Make("Zpusob_odpisu", "", jivWord32, 0, fmData, "Typ způsobu odpisu"),
    TjivField::Make("Zp_odpisu_rok", "", jivWord16, 0, fmData, "Rok platnosti způsobu odpisu"),
    TjivField::Make("Odpis_skupina", "", jivAnsiString, 20, fmData, "Účetní odpisová skupina"),
    TjivField::Make("Doba_uziti", "", jivWord16, 0, fmData, "Doba používání majetku"),
    TjivField::Make("Zp_doba_uziti", "", jivWord16, 0, fmData, "Zbývající doba používání majetku"),
    TjivField::Make("Zbytkova_hod", "", jivDouble, 0, fmData, "Zbytková hodnota"),
    TjivField::Make("CenaOpravky", "", jivDouble, 0, fmData, "Cena oprávky"),
    TjivField::Make("CenaTransferu", "", jivDouble, 0, fmData, "Cena transferu"),
    TjivField::Make("DruhTransferu", "", jivInt32, 0, fmData, "Druh transferu"),
    TjivField::Make("Comment", "", jivAnsiText, 0, fmData, "Poznámky"),
    TjivField::Make("DAT_ZAL", "", jivDateTime, 0, fmData, "Datum založení"),
    TjivField::Make("UZIV_ZAL", "", jivWord32, 0, fmData, "Založil"),
    TjivField::Make("DAT_ZMENA", "", jivDateTime, 0, fmData, "Datum aktualizace"),
    TjivField::Make("UZIV_ZMENA", "", jivWord32, 0, fmData, "Aktualizoval"),
});

const TjivIndices PEHistoryIndices = MakeJivIndices({
    TjivIndex::Make("Id", "Kind;Level;Specif;Number;Order", "Identifikátor", true, true, false, false),
    TjivIndex::Make("IDate", "Kind;Level;Specif;Number;FinishDate", "Dle Idt a data", false, false, false, true),
    TjivIndex::Make("ITyp", "Kind;Level;Specif;Number;PEType", "Dle Idt a typu", false, false, false, false),
    TjivIndex::Make("IRq", "IdReq", "Dle Id požadavku", false, false, false, false),
    TjivIndex::Make("Date", "FinishDate", "Dle data", false, false, false, true),
});

TWizardFields PEHistoryWizardFields() {
  TWizardFields r;
  for (std::size_t i = 0; i < PEHistoryFields.size(); ++i) {
    TWizardField f;
    f.Name = PEHistoryFields[i].Name;
    r.push_back(f);
  }
  auto Set = [&](const char* Name, TWizardDataType Type, TWizardVisible Visible, const char* Link, int Width,
                 TAgregationType Agg, bool ReadOnly) {
    for (TWizardField& f : r)
      if (f.Name == Name) {
        f.DataType = Type;
        f.Visible = Visible;
        f.LinkIndex = Link;
        f.Width = Width;
        f.Agregation = Agg;
        f.ReadOnly = ReadOnly;
      }
  };
  Set("FinishDate", wtUnchanged, wvShow, "IDate", 70, agInterval, true);
  Set("Kind", wtGrfKind, wvShow, "", 0, agList, true);
  Set("Level", wtGrfLevel, wvShow, "", 0, agList, true);
  Set("Specif", wtGrfSpecif, wvShow, "", 0, agList, true);
  Set("Number", wtGrfNumber, wvShow, "", 0, agList, true);
  Set("Order", wtUnchanged, wvShow, "Id", 0, agList, true);
  Set("PEType", wtItems, wvShow, "", 100, agCase, true);
  Set("Prijal", wtUser, wvHide, "", 100, agCase, false);
  Set("Comment", wtUnchanged, wvHide, "", 100, agList, false);
  Set("DAT_ZAL", wtCreationTime, wvHide, "", 0, agInterval, false);
  Set("UZIV_ZAL", wtCreationUser, wvHide, "", 100, agCase, false);
  Set("DAT_ZMENA", wtUpdateTime, wvHide, "", 0, agInterval, false);
  Set("UZIV_ZMENA", wtUpdateUser, wvHide, "", 100, agCase, false);
  for (TWizardField& f : r) {
    if (f.Name == "PEType") {
      f.Params = "\"0=Příjem\",\"1=Výdej\",\"2=Změna ceny\",\"3=Technické zhodnocení\",\"4=Ostatní změny\"";
      f.Alignment = waLeftJustify;
    }
    for (const char* n : {"Ucs", "Nks", "TitleDeed1", "KindTitleDeed1", "TitleDeed2", "KindTitleDeed2", "Typ_dokladu",
                          "Kod_pohybu", "Skupina_majetku", "Druh_majetku", "Klasifikace", "Evid_stred", "SU_AU",
                          "Zpusob_odpisu", "DruhTransferu"})
      if (f.Name == n) f.Agregation = agCase;
    for (const char* n : {"Cena_poriz", "Cena_zustat", "Zbytkova_hod", "CenaOpravky", "CenaTransferu"})
      if (f.Name == n) f.Agregation = agSum;
    for (const char* n : {"Datum_porizeni", "Datum_zarazeni"})
      if (f.Name == n) f.Agregation = agInterval;
  }
  return r;
}

TjivTableInfo TPEHistoryFile::TableInfo() {
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = ftUndetermined;
  info.Version = TVersion(0x0102);
  info.RecordSize = static_cast<std::int32_t>(RecordBytes);
  if (const Ref<IAsc> asc = TablesASC()) {
    info.Owner = asc->AppOwner();
    info.AppName = asc->AppName();
    info.Created = asc->ServerTime();
  }
  return info;
}

Ref<IPEHistoryFile> TPEHistoryFile::Open(TjivTableOpenOptions Options, TJivError& Error) {
  TPEWorkFile work;
  if (!PEWorkFile(work)) {
    Error = TJivError(jivNotImplemented);
    return nullptr;
  }
  return Open(Options, work.TableName, work.Password, Error);
}

Ref<IPEHistoryFile> TPEHistoryFile::Open(TjivTableOpenOptions Options, const std::string& TableName,
                                         const std::string& Password, TJivError& Error) {
  Error = TJivError(jivNotImplemented);
  if (!CheckTableInterfaces("TPEHistoryFile.Open", cmiJiv)) return nullptr;
  TPEWorkFile work;
  if (!PEWorkFile(work)) return nullptr;
  return Open(Options, TableInfo(), TablesJIV()->DefaultSession(), work.DatabaseName, TableName + PEHistorySuffix,
              Password, Error);
}

Ref<IPEHistoryFile> TPEHistoryFile::Open(TjivTableOpenOptions Options, const TjivTableInfo& Info,
                                         const std::string& Session, const std::string& Database,
                                         const std::string& TableName, const std::string& Password,
                                         TJivError& Error) {
  Error = TJivError(jivNotImplemented);
  if (!CheckTableInterfaces("TPEHistoryFile.Open", cmiJiv)) return nullptr;
  Ref<IjivSession> session;
  try {
    session = TablesJIV()->SessionOpen(Session);
  } catch (...) {
    Error = ErrorOfException(std::current_exception());
    return nullptr;
  }
  return OpenAs<TPEHistoryFile>(Error, session, omOpen, Options, Info, PEHistoryFields, PEHistoryIndices,
                                TJivFullName::Make(Database, TableName, Password));
}

void TPEHistoryFile::Archive(const std::string& Caption, bool OwnStep, const TGrfIdt& Idt, const void* OldRec,
                             const void* NewRec) {
  const Ref<IArchiveMgr> archive = TablesArchive();
  if (!archive) return;
  if (OwnStep) archive->MemoryBegin(Caption, {FDatabaseName}, 0, 0);
  try {
    archive->MemoryDb(Table(), Idt, OldRec, NewRec);
  } catch (...) {
    if (OwnStep) archive->MemoryEnd();
    throw;
  }
  if (OwnStep) archive->MemoryEnd();
}

bool TPEHistoryFile::ReadRec(const TGrfIdt& aIdt, std::int32_t aOrder, TPEHistoryRec& aRec, bool WithBlobs) {
  aRec = TPEHistoryRec{};
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("Id");
  TPEHistoryHold key;
  key.SetIdt(aIdt);
  key.B.Order = aOrder;
  if (!Table()->RecordFind(&key.B, WithBlobs, PEIdKeyFields)) return false;
  aRec = key.Rec();
  return true;
}

bool TPEHistoryFile::AddRow(TPEHistoryRec& Rec) {
  PEStampCreation(Rec.History);
  Table()->SetActiveIndex("Id");
  TPEHistoryHold hold(Rec);
  return Table()->RecordAdd(&hold.B);
}

bool TPEHistoryFile::AddRec(const TPEHistoryRec& Rec, bool aUseMemoryBeginEnd, bool aUseArchive) {
  TWork w(*this);
  if (!Table()) return false;
  TPEHistoryRec rec = Rec;
  if (!AddRow(rec)) return false;
  if (aUseArchive) {
    TPEHistoryHold added(rec);
    Archive("přidání do databáze historie PE", aUseMemoryBeginEnd, TGrfIdt{}, nullptr, &added.B);
  }
  return true;
}

bool TPEHistoryFile::AddRecUnique(TPEHistoryRec& Rec, bool aUseMemoryBeginEnd, bool aUseArchive,
                                  std::string& aError) {
  TWork w(*this);
  if (!Table()) return false;
  const Ref<IjivDatabase> db = Table()->GetDatabase();
  if (!db) return false;
  const bool own = !db->TransactionInProgress();
  if (own && !db->TransactionStart(false)) {
    aError = db->LastErrorStr();
    return false;
  }
  TPEHistoryRec rec = Rec;
  bool ok = false;
  try {
    std::int32_t order = 0;
    ok = UniqueOrder(rec.Idt, order, aError) && order > 0;
    // Another client may have written this order since it was given: the next free one is taken,
    // a few times at most, so a table that refuses every row does not hold the loop.
    bool added = false;
    for (int attempt = 0; ok && !added && attempt < 16; ++attempt) {
      rec.Order = order;
      added = AddRow(rec);
      if (added || !ExistId(rec.Idt, order)) break;
      order = NewOrder(rec.Idt);
      if (order <= 0) break;
    }
    ok = ok && added;
    if (ok && own) ok = db->TransactionCommit();
    if (!ok && own) db->TransactionRollback();
  } catch (const std::exception& e) {
    if (own) db->TransactionRollback();
    WriteLog(mtErr, std::string("TPEHistoryFile.AddRecUnique: ") + e.what());
    return false;
  }
  if (!ok) return false;
  if (aUseArchive) {
    TPEHistoryHold added(rec);
    Archive("přidání do databáze historie PE", aUseMemoryBeginEnd, TGrfIdt{}, nullptr, &added.B);
  }
  Rec = rec;
  return true;
}

bool TPEHistoryFile::WriteRec(const TPEHistoryRec& Rec, bool aUseArchive) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("Id");
  TPEHistoryHold old;
  old.SetIdt(Rec.Idt);
  old.B.Order = Rec.Order;
  TPEHistoryRec rec = Rec;
  if (Table()->RecordFind(&old.B, true, PEIdKeyFields)) {
    PEStampUpdate(rec.History);
    TPEHistoryHold hold(rec);
    if (!Table()->RecordModify(&hold.B, true)) return false;
    if (aUseArchive) Archive("editace v databázi historie PE", true, TGrfIdt{}, &old.B, &hold.B);
    return true;
  }
  if (!AddRow(rec)) return false;
  if (aUseArchive) {
    TPEHistoryHold added(rec);
    Archive("přidání do databáze historie PE", true, TGrfIdt{}, nullptr, &added.B);
  }
  return true;
}

bool TPEHistoryFile::DeleteRec(const TPEHistoryRec& Rec, bool aUseArchive) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("Id");
  TPEHistoryHold old;
  old.SetIdt(Rec.Idt);
  old.B.Order = Rec.Order;
  if (!Table()->RecordFind(&old.B, true, PEIdKeyFields)) return false;
  if (!Table()->RecordDelete()) return false;
  if (aUseArchive) Archive("vymazání z databáze historie PE", true, TGrfIdt{}, &old.B, nullptr);
  return true;
}

bool TPEHistoryFile::ApplyObjectRange(const TGrfIdt& aIdt) {
  Table()->SetActiveIndex("Id");
  TPEHistoryHold from, to;
  from.SetIdt(aIdt);
  to.SetIdt(aIdt);
  from.B.Order = 0;
  to.B.Order = std::numeric_limits<std::int32_t>::max();
  return Table()->RangeApply(&from.B, &to.B, PEIdKeyFields, PEIdKeyFields);
}

TPEHistoryRecs TPEHistoryFile::ReadRecs(const TGrfIdt& aIdt) {
  TPEHistoryRecs result;
  TWork w(*this);
  if (!Table() || !ApplyObjectRange(aIdt)) return result;
  TPERangeClear clear{*Table()};
  if (Table()->GetRecordCount() == 0) return result;
  Table()->First();
  for (;;) {
    TPEHistoryHold rec;
    if (!Table()->RecordRead(&rec.B, true)) break;
    result.push_back(rec.Rec());
    if (!Table()->Next()) break;
  }
  return result;
}

bool TPEHistoryFile::DeleteRecs(const TGrfIdt& aIdt, bool aUseArchive) {
  const TPEHistoryRecs rows = ReadRecs(aIdt);
  if (rows.empty()) return true;
  TWork w(*this);
  if (!Table() || !ApplyObjectRange(aIdt)) return false;
  bool ok = true;
  {
    TPERangeClear clear{*Table()};
    ok = Table()->Clear();
  }
  if (ok && aUseArchive)
    if (const Ref<IArchiveMgr> archive = TablesArchive())
      for (const TPEHistoryRec& r : rows) {
        TPEHistoryHold old(r);
        archive->MemoryDb(Table(), aIdt, &old.B, nullptr);
      }
  return ok;
}

bool TPEHistoryFile::ExistId(const TGrfIdt& aIdt, std::int32_t aOrder) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("Id");
  TPEHistoryHold key;
  key.SetIdt(aIdt);
  key.B.Order = aOrder;
  return Table()->RecordFind(&key.B, false, PEIdKeyFields);
}

bool TPEHistoryFile::ExistIdReq(const std::string& aIdReq) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("IRq");
  TPEHistoryHold key;
  key.B.IdReq.SetText(aIdReq);
  return Table()->RecordFind(&key.B, false, 1);
}

bool TPEHistoryFile::ExistPEType(const TGrfIdt& aIdt, std::uint8_t aPEType) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("ITyp");
  TPEHistoryHold key;
  key.SetIdt(aIdt);
  key.B.PEType = aPEType;
  // Every operation selects the index it needs: no switch back to the primary one.
  return Table()->RecordFind(&key.B, false, 5);
}

bool TPEHistoryFile::ClearDb() {
  TWork w(*this);
  return Table() && TJivFile::Clear();
}

bool TPEHistoryFile::LastRow(const TGrfIdt& aIdt, std::int32_t& aOrder, std::uint8_t& aPEType) {
  aOrder = 0;
  aPEType = 0;
  if (!ApplyObjectRange(aIdt)) return false;
  TPERangeClear clear{*Table()};
  if (Table()->GetRecordCount() == 0) return false;
  Table()->Last();
  TPEHistoryHold last;
  if (!Table()->RecordRead(&last.B, false) || last.Idt() != aIdt) return false;
  aOrder = last.B.Order;
  aPEType = last.B.PEType;
  return true;
}

std::int32_t TPEHistoryFile::NewOrder(const TGrfIdt& aIdt) {
  TWork w(*this);
  if (!Table()) return 0;
  std::int32_t order = 0;
  std::uint8_t type = 0;
  if (!LastRow(aIdt, order, type)) return 1;
  // Past the largest order there is no next one (0, as a failed order).
  return order < std::numeric_limits<std::int32_t>::max() ? order + 1 : 0;
}

std::int32_t TPEHistoryFile::LastPEType_Order(const TGrfIdt& aIdt, std::uint8_t& aPEType) {
  aPEType = 0;
  TWork w(*this);
  if (!Table()) return 0;
  std::int32_t order = 0;
  LastRow(aIdt, order, aPEType);
  return order;
}

bool TPEHistoryFile::UniqueOrder(const TGrfIdt& aIdt, std::int32_t& aOrder, std::string& aError) {
  aOrder = 0;
  TPEHistorySync sync = PEHistorySync();
  // Without hooks of its own the table asks the application server's numbering, where one is offered.
  if (!sync.TableExists)
    if (const Ref<IAscSyncNumbers> n = GrfSyncNumbers()) {
      const std::string db = FDatabaseName;
      sync.TableExists = [n](const std::string& Db, const std::string& T, bool& E, std::string& Err) {
        return n->SyncTableExists(Db, T, E, Err);
      };
      sync.TableAccess = [n](const std::string& Db, const std::string& T, std::string& Err) {
        return n->SyncTableAccess(Db, T, false, Err);
      };
      sync.UniqueNumber = [n, db](const std::string& Key, std::int32_t Min, std::int32_t& Number, std::string& Err) {
        return n->SyncUniqueNumber(db, Key, Min, 1, Number, Err);
      };
    }
  bool synchronised = false;
  if (sync.TableExists && !sync.TableExists(FDatabaseName, FTableName, synchronised, aError)) return false;
  if (!synchronised || !sync.UniqueNumber) {
    aOrder = NewOrder(aIdt);
    return aOrder > 0;
  }
  if (sync.TableAccess && !sync.TableAccess(FDatabaseName, FTableName, aError)) return false;
  return sync.UniqueNumber(FTableName + "\\" + GrfIdtText(aIdt), NewOrder(aIdt), aOrder, aError);
}

void TPEHistoryFile::StoredProcedure(const void* Rec, int, const std::string& FieldName, TjivValue& Value) {
  const auto* r = static_cast<const TPEHistoryBuf*>(Rec);
  if (SameText(FieldName, "Kind")) {
    if (r->Kind >= 1 && r->Kind <= 9) Value = TjivValue(GrfKindName(r->Kind));
  } else if (SameText(FieldName, "Level")) {
    if (PELevelNameHook()) {
      const std::string name = PELevelNameHook()(r->Level);
      if (!name.empty()) Value = TjivValue(name);
    }
  } else if (SameText(FieldName, "PEType")) {
    if (r->PEType < PETypeCount) Value = TjivValue(std::string(PETypeTexts[r->PEType]));
  } else if (SameText(FieldName, "UZIV_ZAL") || SameText(FieldName, "UZIV_ZMENA")) {
    if (const Ref<ISysAdminMgr> sys = TablesSysAdmin())
      Value = TjivValue(sys->GetUserName(SameText(FieldName, "UZIV_ZAL") ? r->CreationUser : r->UpdateUser));
  }
}

std::uint32_t PEHistoryLockKey(const TGrfIdt& aIdt, std::int32_t aOrder) {
  return StrElfHash(Format("%d\\%d\\%d\\%d\\%d", static_cast<int>(aIdt.Kind), static_cast<int>(aIdt.Level),
                           aIdt.Specif, aIdt.Number, aOrder));
}

std::string PEHistoryRecText(const TGrfIdt& aIdt, std::int32_t aOrder) {
  return GrfIdtText(aIdt) + "/" + std::to_string(aOrder);
}

}  // namespace korvi
#undef KORVI_PE_TEXTS
#undef KORVI_PE_PLAIN
