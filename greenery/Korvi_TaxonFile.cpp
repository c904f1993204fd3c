#include "greenery/Korvi_TaxonFile.h"

#include <limits>

#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/grf/I_GrfLayerState.h"
#include "rtl/SysUtils.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

constexpr int SynchronisationModule = 22;

#pragma pack(push, 1)
struct TTaxonBuf {
  std::int32_t Cislo;
  TjivRefSlot NzvLatinsky;
  TjivRefSlot NzvCesky;
  TjivRefSlot Comment;
  TDateTime CreationTime;
  std::uint32_t CreationUser;
  TDateTime UpdateTime;
  std::uint32_t UpdateUser;
};
#pragma pack(pop)
static_assert(sizeof(TTaxonBuf) == 40);

// A record buffer of the table that gives its texts back when it goes.
struct TTaxonHold {
  TTaxonBuf B{};
  TTaxonHold() = default;
  explicit TTaxonHold(const TTaxonRec& R) {
    B.Cislo = R.Cislo;
    B.NzvLatinsky.SetText(R.NzvLatinsky);
    B.NzvCesky.SetText(R.NzvCesky);
    B.Comment.SetText(R.Comment);
    B.CreationTime = R.History.CreationTime;
    B.CreationUser = R.History.CreationUser;
    B.UpdateTime = R.History.UpdateTime;
    B.UpdateUser = R.History.UpdateUser;
  }
  ~TTaxonHold() {
    B.NzvLatinsky.Clear();
    B.NzvCesky.Clear();
    B.Comment.Clear();
  }
  TTaxonHold(const TTaxonHold&) = delete;
  TTaxonHold& operator=(const TTaxonHold&) = delete;
  TTaxonRec Rec() const {
    TTaxonRec r;
    r.Cislo = B.Cislo;
    r.NzvLatinsky = B.NzvLatinsky.Text();
    r.NzvCesky = B.NzvCesky.Text();
    r.Comment = B.Comment.Text();
    r.History = {B.CreationTime, B.CreationUser, B.UpdateTime, B.UpdateUser};
    return r;
  }
};

std::uint32_t ActiveUser() {
  const Ref<ISysAdminMgr> sys = TablesSysAdmin();
  return sys ? sys->ActiveUser() : 0;
}

}  // namespace

const TjivFields TaxonFields = MakeJivFields({
    TjivField::Make("Cislo", "", jivInt32, 0, fmData, "Identifikační číslo"),
    TjivField::Make("NzvLatinsky", "", jivAnsiString, 50, fmData, "Latinský název"),
    TjivField::Make("NzvCesky", "", jivAnsiString, 50, fmData, "Český název"),
    TjivField::Make("Comment", "", jivAnsiText, 0, fmData, "Poznámky"),
    TjivField::Make("CreationTime", "", jivDateTime, 0, fmData, "Datum založení"),
    TjivField::Make("CreationUser", "", jivWord32, 0, fmData, "Založil"),
    TjivField::Make("UpdateTime", "", jivDateTime, 0, fmData, "Datum aktualizace"),
    TjivField::Make("UpdateUser", "", jivWord32, 0, fmData, "Aktualizoval"),
});

const TjivIndices TaxonIndices = MakeJivIndices({
    TjivIndex::Make("Cislo", "Cislo", "Identifikační číslo", true, true, false, false),
    TjivIndex::Make("NzvLat", "NzvLatinsky", "Latinský název", false, false, false, false),
    TjivIndex::Make("NzvCs", "NzvCesky", "Český název", false, false, false, false),
});

TjivTableInfo TTaxonFile::TableInfo() {
  TjivTableInfo info = EmptyJivTableInfo;
  info.Version = TVersion(0x0100);
  info.RecordSize = static_cast<std::int32_t>(sizeof(TTaxonBuf));
  if (Ref<IAsc> asc = TablesASC()) {
    info.Owner = asc->AppOwner();
    info.AppName = asc->AppName();
    info.Created = asc->ServerTime();
  }
  return info;
}

std::string TTaxonFile::DatabaseName() {
  const Ref<IAsc> asc = TablesASC();
  return asc ? asc->GetDbProxy(altGrf) : std::string();
}

Ref<ITaxonFile> TTaxonFile::Open(TjivTableOpenOptions Options, TJivError& Error) {
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) {
    Error = TJivError(jivNotImplemented);
    return nullptr;
  }
  return Open(jiv->DefaultSession(), DatabaseName(), TaxonTableName, "", TableInfo(), Options, Error);
}

Ref<ITaxonFile> TTaxonFile::Open(const std::string& SessionName, const std::string& DatabaseName,
                                 const std::string& TableName, const std::string& Password, const TjivTableInfo& Info,
                                 TjivTableOpenOptions Options, TJivError& Error) {
  Error = TJivError(jivNotImplemented);
  if (!CheckTableInterfaces("TTaxonFile.Open", cmiJiv)) return nullptr;
  const Ref<IjivManager> jiv = TablesJIV();
  Ref<IjivSession> session;
  try {
    session = jiv->SessionOpen(SessionName);
  } catch (...) {
    Error = ErrorOfException(std::current_exception());
    return nullptr;
  }
  return OpenAs<TTaxonFile>(Error, session, omOpen, Options, Info, TaxonFields, TaxonIndices,
                            TJivFullName::Make(DatabaseName, TableName, Password));
}

bool TTaxonFile::FindBy(const std::string& IndexName, const TTaxonRec& Key, TTaxonRec* Found, bool Blobs) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex(IndexName);
  TTaxonHold key(Key);
  const bool found = Table()->RecordFind(&key.B, Blobs, 1);
  if (found && Found) *Found = key.Rec();
  Table()->ActivatePrimaryIndex();
  return found;
}

bool TTaxonFile::ReadRec(std::int32_t Cislo, TTaxonRec& Rec, bool Blobs) {
  TTaxonRec key;
  key.Cislo = Cislo;
  TTaxonRec found;
  if (!FindBy("Cislo", key, &found, Blobs)) return false;
  Rec = found;
  return true;
}

bool TTaxonFile::ExistNum(std::int32_t Cislo) {
  TTaxonRec key;
  key.Cislo = Cislo;
  return FindBy("Cislo", key, nullptr, false);
}

bool TTaxonFile::ExistNazev(const std::string& Name, bool Czech) { return VratCisloDleNazvu(Name, Czech) != 0; }

std::int32_t TTaxonFile::VratCisloDleNazvu(const std::string& Name, bool Czech) {
  TTaxonRec key;
  (Czech ? key.NzvCesky : key.NzvLatinsky) = Name;
  TTaxonRec found;
  return FindBy(Czech ? "NzvCs" : "NzvLat", key, &found, false) ? found.Cislo : 0;
}

void TTaxonFile::Archive(const std::string& Caption, const TTaxonRec* NewRec, const TTaxonRec* OldRec) {
  const Ref<IArchiveMgr> archive = TablesArchive();
  if (!archive) return;
  std::unique_ptr<TTaxonHold> n, o;
  if (NewRec) n = std::make_unique<TTaxonHold>(*NewRec);
  if (OldRec) o = std::make_unique<TTaxonHold>(*OldRec);
  if (!Caption.empty()) archive->MemoryBegin(Caption, FetchDatabaseName());
  archive->MemoryDb(Table(), TGrfIdt{}, o ? &o->B : nullptr, n ? &n->B : nullptr);
  if (!Caption.empty()) archive->MemoryEnd();
}

bool TTaxonFile::AddRec(const TTaxonRec& Rec, bool ArchiveStep) {
  TWork w(*this);
  if (!Table()) return false;
  TTaxonRec rec = Rec;
  if (Ref<IAsc> asc = TablesASC()) rec.History.CreationTime = asc->ServerTime();
  if (TablesSysAdmin()) rec.History.CreationUser = ActiveUser();
  Table()->ActivatePrimaryIndex();
  TTaxonHold hold(rec);
  if (!Table()->RecordAdd(&hold.B)) return false;
  // Without a bracket of its own the change joins the step its caller has opened.
  Archive(ArchiveStep ? "přidání do databáze taxonů" : "", &rec, nullptr);
  return true;
}

bool TTaxonFile::WriteRec(const std::string& IndexName, const TTaxonRec& Rec) {
  TWork w(*this);
  if (!Table()) return false;
  TTaxonRec rec = Rec;
  TTaxonRec old;
  Table()->SetActiveIndex(IndexName);
  TTaxonHold key(Rec);
  const bool found = Table()->RecordFind(&key.B, true, 1);
  if (found) old = key.Rec();
  const Ref<IAsc> asc = TablesASC();
  const bool sys = static_cast<bool>(TablesSysAdmin());
  bool ok;
  if (found) {
    if (sys) rec.History.UpdateUser = ActiveUser();
    if (asc) rec.History.UpdateTime = asc->ServerTime();
    TTaxonHold hold(rec);
    ok = Table()->RecordModify(&hold.B, true);
    if (ok) Archive("editace v databázi taxonů", &rec, &old);
  } else {
    if (asc) rec.History.CreationTime = asc->ServerTime();
    if (sys) rec.History.CreationUser = ActiveUser();
    TTaxonHold hold(rec);
    ok = Table()->RecordAdd(&hold.B);
    if (ok) Archive("přidání do databáze taxonů", &rec, nullptr);
  }
  Table()->ActivatePrimaryIndex();
  return ok;
}

bool TTaxonFile::DeleteRec(const TTaxonRec& Rec) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->ActivatePrimaryIndex();
  TTaxonHold key(Rec);
  if (!Table()->RecordFind(&key.B, true, 1)) return false;
  const TTaxonRec old = key.Rec();
  if (!Table()->RecordDelete()) return false;
  Archive("vymazání z databáze taxonů", nullptr, &old);
  return true;
}

std::int32_t TTaxonFile::LastNewNum() {
  TWork w(*this);
  if (!Table()) return 1;
  Table()->ActivatePrimaryIndex();
  Table()->Last();
  TTaxonHold last;
  if (!Table()->RecordRead(&last.B, false)) return 1;
  // A number typed or drawn at random may be the largest there is: no number follows it.
  return last.B.Cislo < std::numeric_limits<std::int32_t>::max() ? last.B.Cislo + 1 : 0;
}

TTaxonSharing TaxonSharing(const std::string& DatabaseName, const std::string& TableName, std::string& Msg) {
  Msg.clear();
  const Ref<IAsc> asc = TablesASC();
  if (!asc || !asc->GetEnabledModule(SynchronisationModule)) return tsLocal;
  const Ref<IAscSyncNumbers> sync = GrfSyncNumbers();
  if (!sync) return tsNoService;
  bool shared = false;
  if (!sync->SyncTableExists(DatabaseName, TableName, shared, Msg)) return tsFailed;
  return shared ? tsShared : tsLocal;
}

bool TTaxonFile::UniqueNum(std::int32_t& Cislo, std::string& Msg) {
  const std::int32_t next = LastNewNum();
  if (next == 0) {
    Msg = "Za nejvyšším číslem taxonu už žádné číslo není.<br>Vyhledejte první volné číslo nebo zadejte číslo ručně.";
    return false;
  }
  switch (TaxonSharing(FetchDatabaseName(), FetchTableName(), Msg)) {
    case tsFailed: return false;
    case tsShared: {
      const Ref<IAscSyncNumbers> sync = GrfSyncNumbers();
      if (!sync->SyncTableAccess(FetchDatabaseName(), FetchTableName(), false, Msg)) return false;
      std::int32_t number = 0;
      if (!sync->SyncUniqueNumber(FetchDatabaseName(), FetchTableName() + "\\Cis", next, 1, number, Msg))
        return false;
      Cislo = number;
      return true;
    }
    default: break;
  }
  Cislo = next;
  return true;
}

std::int32_t TTaxonFile::FirstFreeNum(std::int32_t Start) {
  const std::int32_t next = LastNewNum();
  // Past the largest number the search ends at it, and a catalogue full up to it gives 0.
  const std::int32_t max = next != 0 ? next : std::numeric_limits<std::int32_t>::max();
  if (Start >= max) return next;
  std::int32_t n = Start == 0 ? 1 : Start;
  ProgressStart(pmProgress, max, "Průběh operace");
  struct TDone {
    ~TDone() { ProgressDone(); }
  } done;
  for (; n < max; ++n) {
    if (ProgressInterrupted()) return 0;
    ProgressIncrement();
    if (!ExistNum(n)) return n;
  }
  return next;
}

bool TTaxonFile::ClearDb() { return Clear(); }

void TTaxonFile::StoredProcedure(const void* Rec, int, const std::string& FieldName, TjivValue& Value) {
  const bool creation = SameText(FieldName, "CreationUser");
  if (!creation && !SameText(FieldName, "UpdateUser")) return;
  const Ref<ISysAdminMgr> sys = TablesSysAdmin();
  if (!sys) return;
  const auto* r = static_cast<const TTaxonBuf*>(Rec);
  Value = TjivValue(sys->GetUserName(creation ? r->CreationUser : r->UpdateUser));
}

}  // namespace korvi
