#include "dbaccess/tables/S_LockFile.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

#include "base/R_Log.h"
#include "dbaccess/JIV_Vizer4.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

const char* const TempLocksTable = "<TempLocks>";
const char* const PermanentLocksTable = "Locks";
constexpr int LockKeyFields = 5;
constexpr std::int32_t LockRecordSize = 39;

TjivTableInfo LockTableInfo() {
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = ftLock;
  info.Version = LockVersion;
  if (Ref<IAsc> asc = TablesASC()) {
    info.Owner = asc->AppOwner();
    info.AppName = asc->AppName();
  }
  info.RecordSize = LockRecordSize;
  return info;
}

// A lock record that gives its texts back when it goes.
struct TLockBuf {
  TLockRec R{};
  ~TLockBuf() {
    R.TableName.Clear();
    R.Description.Clear();
  }
};

// The lock records of a batch, whose texts all go back under one hold of the reference table: a
// release of each text took the table's lock twice per record.
struct TLockBufs {
  std::vector<TLockRec> R;
  explicit TLockBufs(std::size_t Count) : R(Count) {}
  TLockBufs(const TLockBufs&) = delete;
  TLockBufs& operator=(const TLockBufs&) = delete;
  ~TLockBufs() {
    TjivRefHold hold;
    for (TLockRec& r : R) {
      hold.Clear(&r.TableName);
      hold.Clear(&r.Description);
    }
  }
  std::size_t size() const { return R.size(); }
  TLockRec& operator[](std::size_t I) { return R[I]; }
};

// Every record of Recs keyed by its Idt with the same table name and description, the texts
// made once and shared (each record holds its own count of them).
void SetLockKeys(TLockBufs& Recs, const std::string& TableName, const std::vector<TGrfIdt>& Idts,
                 const std::string& Description) {
  TjivRefHold hold;
  for (std::size_t i = 0; i < Recs.size(); ++i) {
    TLockRec& r = Recs[i];
    if (i == 0) {
      hold.SetText(&r.TableName, TableName);
      hold.SetText(&r.Description, Description);
    } else {
      hold.Assign(&r.TableName, &Recs[0].TableName);
      hold.Assign(&r.Description, &Recs[0].Description);
    }
    r.SetIdt(Idts[i]);
  }
}

void CopyLockRec(const TLockRec& Src, TLockRec& Dest) {
  Dest.TableName.SetText(Src.TableName.Text());
  Dest.Kind = Src.Kind;
  Dest.Level = Src.Level;
  Dest.Specif = Src.Specif;
  Dest.Number = Src.Number;
  Dest.LockUser = Src.LockUser;
  Dest.LockTime = Src.LockTime;
  Dest.ExpireTime = Src.ExpireTime;
  Dest.Description.SetText(Src.Description.Text());
}

bool SameLock(const TLockRec& A, const TLockRec& B) {
  return A.LockUser == B.LockUser && A.LockTime == B.LockTime && A.ExpireTime == B.ExpireTime &&
         A.Description.Text() == B.Description.Text();
}

std::string LockDateTimeText(TDateTime Value) { return DateTimeToStr(Value, DefaultFormatSettings()); }

// A temporary lock of half a day from Now, the user's, for Description.
void NewTempLock(TLockBuf& Rec, const std::string& TableName, const TGrfIdt& Idt, std::uint32_t User, TDateTime Now,
                 const std::string& Description) {
  Rec.R.TableName.SetText(TableName);
  Rec.R.SetIdt(Idt);
  Rec.R.LockUser = User;
  Rec.R.LockTime = Now;
  Rec.R.ExpireTime = Now + 0.5;
  Rec.R.Description.SetText(Description);
}

// Tables keep date-times to the millisecond: a lock expires when the clock reaches its
// expiry in whole milliseconds, so that a time read back compares as it was written.
std::int64_t LockMs(TDateTime Value) { return std::llround(Value * 86400000.0); }
bool LockValidAt(TDateTime Now, TDateTime ExpireTime) { return LockMs(Now) < LockMs(ExpireTime); }

}  // namespace

const TVersion LockVersion = TVersion(0x0103);

const TjivFields LockFields = MakeJivFields({
    TjivField::Make("TableName", "", jivAnsiString, 255, fmData, "Soubor"),
    TjivField::Make("Kind", "", jivByte, 0, fmData, "Druh"),
    TjivField::Make("Level", "", jivWord16, 0, fmData, "Vrstva"),
    TjivField::Make("Specif", "", jivInt32, 0, fmData, "Specifikace"),
    TjivField::Make("Number", "", jivInt32, 0, fmData, "Číslo"),
    TjivField::Make("LockUser", "", jivWord32, 0, fmData, "Zamknul"),
    TjivField::Make("LockTime", "", jivDateTime, 0, fmData, "Datum zamknutí"),
    TjivField::Make("ExpireTime", "", jivDateTime, 0, fmData, "Platnost zámku"),
    TjivField::Make("Description", "", jivAnsiString, 64, fmData, "Důvod zamknutí"),
    TjivField::Make("Select", "", jivBoolean, 0, fmCalculated, "Výběr"),
    TjivField::Make("ObjName", "", jivAnsiString, 0, fmCalculated, "Název objektu"),
});

const TjivIndices LockIndices = MakeJivIndices({
    TjivIndex::Make("Idt", "TableName;Kind;Level;Specif;Number", "Číslo objektu", true, true, false, false),
    TjivIndex::Make("ExpireTime", "ExpireTime", "Vypršení", false, false, false, false),
});

const TWizardFields LockWizardFields = [] {
  auto w = [](const char* Name, TWizardDataType Type, TWizardVisible Visible) {
    TWizardField f;
    f.Name = Name;
    f.DataType = Type;
    f.Visible = Visible;
    return f;
  };
  TWizardFields r;
  r.push_back(w("TableName", wtUnchanged, wvNever));
  r.push_back(w("Kind", wtGrfKind, wvHide));
  r.back().Alignment = waLeftJustify;
  r.back().Agregation = agCase;
  r.push_back(w("Level", wtGrfLevel, wvHide));
  r.back().Width = 120;
  r.back().Alignment = waLeftJustify;
  r.back().Agregation = agCase;
  r.push_back(w("Specif", wtGrfSpecif, wvHide));
  r.push_back(w("Number", wtGrfNumber, wvHide));
  r.back().LinkIndex = "Idt";
  r.push_back(w("LockUser", wtCreationUser, wvShow));
  r.back().Agregation = agCase;
  r.push_back(w("LockTime", wtCreationTime, wvShow));
  r.back().Agregation = agInterval;
  r.push_back(w("ExpireTime", wtUnchanged, wvShow));
  r.push_back(w("Description", wtUnchanged, wvShow));
  r.back().Agregation = agCase;
  r.push_back(w("Select", wtSelect, wvShow));
  r.back().Width = 20;
  r.back().Agregation = agCase;
  r.back().Position = 1;
  r.back().ReadOnly = true;
  r.push_back(w("ObjName", wtUnchanged, wvShow));
  r.back().Width = 150;
  r.back().Position = 2;
  r.back().ReadOnly = true;
  return r;
}();

// --- TLockFile ---

Ref<ILockFile> TLockFile::Open(const std::string& DatabaseName, const std::string& TableName, TJivError& Error) {
  Error = TJivError(jivNotImplemented);
  if (!CheckTableInterfaces("TLockFile.Open", cmiAsc | cmiJiv)) return nullptr;
  const Ref<IjivManager> jiv = TablesJIV();
  return OpenAs<TLockFile>(Error, jiv->SessionOpen(jiv->DefaultSession()), omOpen,
                           TjivTableOpenOptions{ooCanCreate, ooCanRestructure, ooTestType, ooTestVersion,
                                                ooTestRecordSize, ooTestFields, ooTestIndices},
                           LockTableInfo(), LockFields, LockIndices, TJivFullName::Make(DatabaseName, TableName, ""));
}

Ref<ILockFile> TLockFile::Attach(const std::string& DatabaseName, const std::string& TableName, bool CanCreate) {
  if (!CheckTableInterfaces("TLockFile.Attach", cmiAsc | cmiJiv)) return nullptr;
  TjivTableOpenOptions opt{ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields, ooTestIndices};
  if (CanCreate) opt = opt + TjivTableOpenOptions{ooCanCreate, ooCanRestructure};
  if (!TableName.empty() && TableName.front() == '<') opt.Include(ooInMemory);
  const Ref<IjivManager> jiv = TablesJIV();
  return AttachAs<TLockFile>(jiv->SessionOpen(jiv->DefaultSession()), omAttach, opt, LockTableInfo(), LockFields,
                             LockIndices, TJivFullName::Make(DatabaseName, TableName, ""));
}

bool TLockFile::Read(const std::string& TableName, const TGrfIdt& Idt, TLockRec& Rec) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->RecordNull(&Rec);
  Rec.TableName.SetText(TableName);
  Rec.SetIdt(Idt);
  Table()->ActivatePrimaryIndex();
  return Table()->RecordFind(&Rec, true, LockKeyFields);
}

void TLockFile::Archive(const TLockRec* NewRec, const TLockRec* OldRec) {
  if (Table()->GetStateOptions().Contains(soInMemory)) return;
  if (Ref<IArchiveMgr> archive = TablesArchive())
    archive->MemoryDb(Table(), NewRec ? NewRec->Idt() : OldRec->Idt(), OldRec, NewRec);
}

bool TLockFile::WriteLocked(const TLockRec& Rec, bool Checked, const TLockRec* Expected) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->ActivatePrimaryIndex();
  // Where no lock is expected the unique primary index is the check: the record is added
  // straight away and refused when another client stored one of the key meanwhile, so the
  // common case costs the server one request instead of a search and an insert.
  if (Checked && !Expected) {
    if (OnChecked) OnChecked();
    const bool added = Table()->RecordAdd(&Rec);
    if (added) Archive(&Rec, nullptr);
    return added;
  }
  TLockBuf old;
  CopyLockRec(Rec, old.R);
  const bool exists = Table()->RecordFind(&old.R, true, LockKeyFields);
  // A checked replacement holds the stored record locked from its check to its write: a client
  // replacing the same lock meanwhile finds the record locked, or after this write changed.
  struct TRecordLock {
    IjivTable* Table = nullptr;
    ~TRecordLock() {
      if (Table) Table->RecordLockRelease();
    }
  } held;
  if (Checked && exists) {
    if (!Table()->RecordLockAcquire()) return false;
    held.Table = Table().get();
    TLockBuf now;
    if (!Table()->RecordRead(&now.R, false)) return false;
    CopyLockRec(now.R, old.R);
  }
  bool ok;
  if (Checked) {
    // The lock the caller's check saw must still be the stored one.
    if (exists != (Expected != nullptr) || (exists && !SameLock(old.R, *Expected))) return false;
    if (OnChecked) OnChecked();
  }
  if (exists)
    ok = Table()->RecordModify(&Rec, true);
  else
    ok = Table()->RecordAdd(&Rec);
  if (ok) Archive(&Rec, exists ? &old.R : nullptr);
  return ok;
}

bool TLockFile::Write(const TLockRec& Rec) { return WriteLocked(Rec, false, nullptr); }

bool TLockFile::WriteIfUnchanged(const TLockRec& Rec, const TLockRec* Expected) {
  return WriteLocked(Rec, true, Expected);
}

bool TLockFile::AddIfNone(const TLockRec& Rec) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->ActivatePrimaryIndex();
  const bool added = Table()->RecordAdd(&Rec);
  if (added) Archive(&Rec, nullptr);
  return added;
}

std::vector<bool> ILockFile::AddEachIfNone(const std::vector<const TLockRec*>& Recs) {
  std::vector<bool> out;
  out.reserve(Recs.size());
  for (const TLockRec* r : Recs) out.push_back(AddIfNone(*r));
  return out;
}

void ILockFile::ReadMany(const std::string& TableName, const std::vector<TGrfIdt>& Idts,
                         const std::vector<TLockRec*>& Recs, std::vector<bool>& Found) {
  Found.clear();
  for (std::size_t i = 0; i < Idts.size(); ++i) Found.push_back(Read(TableName, Idts[i], *Recs[i]));
}

std::vector<bool> TLockFile::AddEachIfNone(const std::vector<const TLockRec*>& Recs) {
  std::vector<bool> out;
  {
    TWork w(*this);
    auto* many = dynamic_cast<IjivVizerTable*>(Table().get());
    if (Table() && many && !Recs.empty()) {
      Table()->ActivatePrimaryIndex();
      // The unique primary index refuses each record whose key is stored, as for AddIfNone.
      many->RecordsAddEach(std::vector<const void*>(Recs.begin(), Recs.end()), out);
      if (out.size() > Recs.size()) out.resize(Recs.size());
      for (std::size_t i = 0; i < out.size(); ++i)
        if (out[i]) Archive(Recs[i], nullptr);
    }
  }
  // The records the batch could not answer (none asked, or the batch broke off) each on its own.
  for (std::size_t i = out.size(); i < Recs.size(); ++i) out.push_back(AddIfNone(*Recs[i]));
  return out;
}

bool TLockFile::ReadManyInExtent(const std::string& TableName, const std::vector<TGrfIdt>& Idts,
                                 const std::vector<TLockRec*>& Recs, std::vector<bool>& Found) {
  // The keys in the index's order (Kind, Level, Specif, Number), each with its place in the batch.
  using TPlace = std::pair<TGrfIdt, std::size_t>;
  const auto before = [](const TPlace& A, const TPlace& B) {
    return std::tie(A.first.Kind, A.first.Level, A.first.Specif, A.first.Number, A.second) <
           std::tie(B.first.Kind, B.first.Level, B.first.Specif, B.first.Number, B.second);
  };
  std::vector<TPlace> places(Idts.size());
  for (std::size_t i = 0; i < Idts.size(); ++i) places[i] = {Idts[i], i};
  std::sort(places.begin(), places.end(), before);
  TLockBuf low, high;
  low.R.TableName.SetText(TableName);
  low.R.SetIdt(places.front().first);
  high.R.TableName.SetText(TableName);
  high.R.SetIdt(places.back().first);
  if (!Table()->RangeApply(&low.R, &high.R, LockKeyFields, LockKeyFields)) return false;
  struct TRangeEnd {
    const Ref<IjivTable>& T;
    ~TRangeEnd() {
      try {
        T->RangeClear();
      } catch (...) {
      }
    }
  } end{Table()};
  // One read more than there are keys tells an extent too full for this way.
  const std::size_t most = Idts.size() + 1;
  std::vector<TLockBuf> stored(std::min<std::size_t>(most, 64));
  std::vector<bool> found(Idts.size(), false);
  std::size_t seen = 0;
  Table()->First();
  for (;;) {
    int got = 0;
    const int ask = static_cast<int>(std::min(stored.size(), most - seen));
    if (!Table()->RecordsRead(stored.data(), ask, got, false, rdForward) && got == 0) {
      // The end of the extent, or a read that failed: that one is searched key by key.
      const TjivErrorNumber e = Table()->LastError().Number;
      if (e != jivTblEof && e != jivTblBof) return false;
      break;
    }
    seen += static_cast<std::size_t>(got);
    if (seen >= most) return false;
    for (int k = 0; k < got; ++k) {
      const TLockRec& r = stored[static_cast<std::size_t>(k)].R;
      const TGrfIdt at = r.Idt();
      for (auto it = std::lower_bound(places.begin(), places.end(), TPlace{at, 0}, before);
           it != places.end() && it->first == at; ++it) {
        CopyLockRec(r, *Recs[it->second]);
        found[it->second] = true;
      }
      Table()->RecordNull(&stored[static_cast<std::size_t>(k)].R);
    }
    if (got < ask) break;
  }
  Found = std::move(found);
  return true;
}

void TLockFile::ReadMany(const std::string& TableName, const std::vector<TGrfIdt>& Idts,
                         const std::vector<TLockRec*>& Recs, std::vector<bool>& Found) {
  Found.clear();
  {
    TWork w(*this);
    auto* many = dynamic_cast<IjivVizerTable*>(Table().get());
    if (!Table()) {
      Found.assign(Idts.size(), false);
      return;
    }
    const auto keyOnly = [&](std::size_t I) {
      Table()->RecordNull(Recs[I]);
      Recs[I]->TableName.SetText(TableName);
      Recs[I]->SetIdt(Idts[I]);
    };
    Table()->ActivatePrimaryIndex();
    // Stored locks are few against the objects a command locks (a permanent lock is a deliberate
    // act): a batch of many keys reads what the table holds between its least and its greatest
    // key in a few reads, where a search per key would mostly find nothing. An extent that holds
    // more locks than the batch has keys is searched key by key.
    if (Idts.size() >= ReadManyExtentFrom && ReadManyInExtent(TableName, Idts, Recs, Found)) {
      for (std::size_t i = 0; i < Idts.size(); ++i)
        if (!Found[i]) keyOnly(i);
      return;
    }
    Found.clear();
    std::vector<void*> of(Idts.size());
    for (std::size_t i = 0; i < Idts.size(); ++i) {
      keyOnly(i);
      of[i] = Recs[i];
    }
    if (many && many->RecordsFind(of, true, LockKeyFields, Found) && Found.size() == Idts.size()) return;
  }
  // The searches failed as a whole: each key on its own.
  ILockFile::ReadMany(TableName, Idts, Recs, Found);
}

bool TLockFile::Delete(const std::string& TableName, const TGrfIdt& Idt) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->ActivatePrimaryIndex();
  TLockBuf old;
  old.R.TableName.SetText(TableName);
  old.R.SetIdt(Idt);
  if (!Table()->RecordFind(&old.R, true, LockKeyFields)) return false;
  const bool ok = Table()->RecordDelete();
  if (ok) Archive(nullptr, &old.R);
  return ok;
}

ILockFile::TDeleteResult TLockFile::DeleteIf(const std::string& TableName, const TGrfIdt& Idt,
                                             const std::function<bool(const TLockRec&)>& Matches) {
  TWork w(*this);
  if (!Table()) return ldFailed;
  Table()->ActivatePrimaryIndex();
  TLockBuf old;
  old.R.TableName.SetText(TableName);
  old.R.SetIdt(Idt);
  if (!Table()->RecordFind(&old.R, true, LockKeyFields) || !Matches(old.R)) return ldNotMatched;
  if (!Table()->RecordDelete()) return ldFailed;
  Archive(nullptr, &old.R);
  return ldDeleted;
}

std::vector<ILockFile::TDeleteResult> ILockFile::DeleteOwnValid(const std::string& TableName,
                                                               const std::vector<TGrfIdt>& Idts, std::uint32_t User,
                                                               TDateTime Now) {
  std::vector<TDeleteResult> out;
  out.reserve(Idts.size());
  for (const TGrfIdt& idt : Idts)
    out.push_back(DeleteIf(TableName, idt, [&](const TLockRec& R) {
      return R.LockUser == User && LockValidAt(Now, R.ExpireTime);
    }));
  return out;
}

std::vector<ILockFile::TDeleteResult> TLockFile::DeleteOwnValid(const std::string& TableName,
                                                               const std::vector<TGrfIdt>& Idts, std::uint32_t User,
                                                               TDateTime Now) {
  std::vector<TDeleteResult> out;
  {
    TWork w(*this);
    auto* many = dynamic_cast<IjivVizerTable*>(Table().get());
    // A deletion the archive records needs the lock as it was: those of a stored table go one by one.
    if (Table() && many && Table()->GetStateOptions().Contains(soInMemory)) {
      Table()->ActivatePrimaryIndex();
      TLockBufs recs(Idts.size());
      std::vector<const void*> of(Idts.size());
      // Valid at Now means an expiry whose whole milliseconds come after Now's: greater than Now's
      // milliseconds and a half is that, whatever rounding the stored time had.
      const TDateTime after = (static_cast<double>(LockMs(Now)) + 0.5) / 86400000.0;
      SetLockKeys(recs, TableName, Idts, std::string());
      for (std::size_t i = 0; i < Idts.size(); ++i) {
        recs[i].LockUser = User;
        recs[i].ExpireTime = after;
        of[i] = &recs[i];
      }
      std::vector<IjivVizerTable::TDeleteResult> results;
      many->RecordsDeleteIf(of, LockKeyFields, {{"LockUser", false}, {"ExpireTime", true}}, results);
      for (IjivVizerTable::TDeleteResult r : results)
        out.push_back(r == IjivVizerTable::drDeleted ? ldDeleted
                      : r == IjivVizerTable::drFailed ? ldFailed
                                                       : ldNotMatched);
    }
  }
  // The keys the batch could not answer (none asked, or the batch broke off) each on its own.
  for (std::size_t i = out.size(); i < Idts.size(); ++i)
    out.push_back(DeleteIf(TableName, Idts[i], [&](const TLockRec& R) {
      return R.LockUser == User && LockValidAt(Now, R.ExpireTime);
    }));
  return out;
}

bool TLockFile::Clear(const std::string& TableName, const TGrfIdt& MinIdt, const TGrfIdt& MaxIdt) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->ActivatePrimaryIndex();
  TLockBuf low, high;
  low.R.TableName.SetText(TableName);
  low.R.SetIdt(MinIdt);
  high.R.TableName.SetText(TableName);
  high.R.SetIdt(MaxIdt);
  if (!Table()->RangeApply(&low.R, &high.R, LockKeyFields, LockKeyFields)) return false;
  const bool ok = Table()->Clear();
  Table()->RangeClear();
  return ok;
}

bool TLockFile::ClearExpired() {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("ExpireTime");
  const bool ranged = Table()->RangeApplyF({TjivValue::FromDate(0)}, {TjivValue::FromDate(korvi::Now())});
  const bool ok = ranged && Table()->Clear();
  if (ranged) Table()->RangeClear();
  Table()->ActivatePrimaryIndex();
  return ok;
}

void TLockFile::StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) {
  const auto* r = static_cast<const TLockRec*>(Rec);
  const std::string name = UpperCase(FieldName);
  if (name == "KIND") {
    Value = TjivValue(GrfKindName(r->Kind));
  } else if (name == "LOCKUSER") {
    if (Ref<ISysAdminMgr> sys = TablesSysAdmin()) Value = TjivValue(sys->GetUserName(r->LockUser));
  } else if (name == "EXPIRETIME") {
    if (r->ExpireTime >= LockNeverExpires) Value = TjivValue::FromDate(0);
  }
  // Level, Specif, ObjName and Select are named by the vector layer and its graphic-object
  // cache; until they are registered the stored values stand.
}

// --- TLockMgr ---

TLockMgr::~TLockMgr() { Deactivate(); }

std::uint32_t TLockMgr::ActiveUser() {
  const Ref<ISysAdminMgr> sys = TablesSysAdmin();
  return sys ? sys->ActiveUser() : 0;
}

TDateTime TLockMgr::ServerTime() {
  const Ref<IAsc> asc = TablesASC();
  return asc ? asc->ServerTime() : korvi::Now();
}

std::string TLockMgr::UserName(std::uint32_t User) {
  const Ref<ISysAdminMgr> sys = TablesSysAdmin();
  return sys ? sys->GetUserName(User) : Format("%u", User);
}

void TLockMgr::Activate() {
  const Ref<IAsc> asc = TablesASC();
  if (!asc) return;
  FPermanent = TLockFile::Attach(asc->GetDbProxy(altGrf), PermanentLocksTable, true);
}

void TLockMgr::Deactivate() {
  for (auto& db : FDatabases)
    if (db.second) db.second->Close();
  FDatabases.clear();
  if (FPermanent) FPermanent->Close();
  FPermanent = nullptr;
}

Ref<ILockFile> TLockMgr::TempLocks(const std::string& DatabaseName) {
  for (const auto& db : FDatabases)
    if (SameText(db.first, DatabaseName)) return db.second;
  Ref<ILockFile> f = TLockFile::Attach(DatabaseName, TempLocksTable, true);
  if (f) FDatabases.emplace_back(DatabaseName, f);
  return f;
}

bool TLockMgr::IsPermanentDb(const std::string& DatabaseName) {
  return FPermanent && SameText(FPermanent->FetchDatabaseName(), DatabaseName);
}

TLockType TLockMgr::InfoFound(const std::string& DatabaseName, const std::string& TableName, const TGrfIdt& Idt,
                              TLockRec& Rec, bool& TempFound, TLockRec& TempRec) {
  const TDateTime now = ServerTime();
  TempFound = false;
  if (Ref<ILockFile> temp = TempLocks(DatabaseName)) {
    TempFound = temp->Read(TableName, Idt, TempRec);
    if (TempFound && LockValidAt(now, TempRec.ExpireTime)) {
      CopyLockRec(TempRec, Rec);
      return ltTemporary;
    }
  }
  if (IsPermanentDb(DatabaseName)) {
    TLockBuf p;
    if (FPermanent->Read(TableName, Idt, p.R) && LockValidAt(now, p.R.ExpireTime)) {
      CopyLockRec(p.R, Rec);
      return ltPermanent;
    }
  }
  return ltUnlocked;
}

TLockType TLockMgr::Info(const std::string& DatabaseName, const std::string& TableName, const TGrfIdt& Idt,
                         TLockRec& Rec) {
  TLockBuf temp;
  bool found = false;
  return InfoFound(DatabaseName, TableName, Idt, Rec, found, temp.R);
}

bool TLockMgr::Unlocked(const std::string& DatabaseName, const std::string& TableName, const TGrfIdt& Idt,
                        bool IgnoreOwnLock) {
  TLockBuf rec;
  const TLockType type = Info(DatabaseName, TableName, Idt, rec.R);
  return UnlockedBy(type, rec.R, IgnoreOwnLock);
}

bool TLockMgr::UnlockedBy(TLockType Type, const TLockRec& Rec, bool IgnoreOwnLock) {
  FLastMsg = "bez zámku";
  const auto& rec = Rec;
  const TLockType type = Type;
  const std::string reason =
      rec.Description.Text().empty() ? std::string() : " z důvodu " + rec.Description.Text();
  const std::string since = " (od " + LockDateTimeText(rec.LockTime) + ")";
  switch (type) {
    case ltTemporary:
      if (rec.LockUser == ActiveUser()) return true;
      FLastMsg = "dočasně uzamčeno uživatelem " + UserName(rec.LockUser) + since + reason;
      return false;
    case ltPermanent: {
      if (IgnoreOwnLock && rec.LockUser == ActiveUser()) return true;
      const std::string prefix =
          rec.ExpireTime + 1 > LockNeverExpires ? std::string("trvale") : "do " + LockDateTimeText(rec.ExpireTime);
      FLastMsg = prefix + " uzamčeno uživatelem " + UserName(rec.LockUser) + since + reason;
      return false;
    }
    case ltUnlocked: break;
  }
  return true;
}

bool TLockMgr::Acquire(const std::string& DatabaseName, const std::string& TableName, const TGrfIdt& Idt,
                       const std::string& Description, bool IgnoreOwnLock) {
  // The common case, an object nobody has locked, costs the server two requests: the temporary
  // lock is added straight away (the unique index refuses it when any temporary lock of the
  // object is stored, valid, expired or the user's own) and only then the permanent lock is
  // looked at; one found takes the new lock away again and refuses, worded as before.
  if (const Ref<ILockFile> temp = TempLocks(DatabaseName)) {
    TLockBuf rec;
    NewTempLock(rec, TableName, Idt, ActiveUser(), ServerTime(), Description);
    if (temp->AddIfNone(rec.R)) {
      TLockBuf p;
      const bool found = IsPermanentDb(DatabaseName) && FPermanent->Read(TableName, Idt, p.R);
      if (RefusedByPermanent(temp, TableName, Idt, found, p.R, rec.R.LockTime)) return false;
      FLastMsg = "zamknuto Ok";
      return true;
    }
  }
  return AcquireStored(DatabaseName, TableName, Idt, Description);
}

bool TLockMgr::RefusedByPermanent(const Ref<ILockFile>& Temp, const std::string& TableName, const TGrfIdt& Idt,
                                  bool Found, const TLockRec& P, TDateTime LockTime) {
  if (!Found || !LockValidAt(LockTime, P.ExpireTime)) return false;
  UnlockedBy(ltPermanent, P, false);
  const std::string refused = FLastMsg;
  if (!Temp->Delete(TableName, Idt)) WriteLogFmt(mtErr, "TLockMgr.Acquire: %s", Temp->FetchLastErrorStr());
  FLastMsg = refused;
  return true;
}

bool TLockMgr::AcquireStored(const std::string& DatabaseName, const std::string& TableName, const TGrfIdt& Idt,
                             const std::string& Description) {
  // A temporary lock is stored (or the add failed): one look at the tables gives both the answer and what the write must still find there (an
  // expired or the user's own lock, or none): the write succeeds only while that is still so.
  TLockBuf seen, info;
  bool found = false;
  const TLockType type = InfoFound(DatabaseName, TableName, Idt, info.R, found, seen.R);
  if (!UnlockedBy(type, info.R, false)) return false;
  const Ref<ILockFile> temp = TempLocks(DatabaseName);
  TLockBuf rec;
  NewTempLock(rec, TableName, Idt, ActiveUser(), ServerTime(), Description);
  const bool ok = temp && temp->WriteIfUnchanged(rec.R, found ? &seen.R : nullptr);
  if (ok) {
    FLastMsg = "zamknuto Ok";
  } else if (temp && Unlocked(DatabaseName, TableName, Idt, false)) {
    FLastMsg = "chyba při zápisu zámku";
  }  // else another client locked it since the check: its message stands
  return ok;
}

void TLockMgr::AcquireMany(const std::string& DatabaseName, const std::string& TableName,
                           const std::vector<TGrfIdt>& Idts, const std::string& Description, bool IgnoreOwnLock,
                           std::vector<bool>& Acquired, std::vector<std::string>& Msgs) {
  // IgnoreOwnLock weighs on no temporary lock, as in Acquire.
  (void)IgnoreOwnLock;
  const std::size_t n = Idts.size();
  Acquired.assign(n, false);
  Msgs.assign(n, std::string());
  const Ref<ILockFile> temp = TempLocks(DatabaseName);
  std::vector<bool> added(n, false);
  // One time and one user for the batch: its locks are taken at one moment (as NewTempLock
  // makes each).
  TLockBufs recs(temp ? n : 0);
  if (temp && n) {
    const std::uint32_t user = ActiveUser();
    const TDateTime now = ServerTime();
    SetLockKeys(recs, TableName, Idts, Description);
    std::vector<const TLockRec*> of(n);
    for (std::size_t i = 0; i < n; ++i) {
      recs[i].LockUser = user;
      recs[i].LockTime = now;
      recs[i].ExpireTime = now + 0.5;
      of[i] = &recs[i];
    }
    added = temp->AddEachIfNone(of);
    added.resize(n, false);
  }
  // The permanent locks of the objects whose temporary lock went in, read together.
  std::vector<std::size_t> permOf(n, n);
  std::vector<TGrfIdt> permIdts;
  for (std::size_t i = 0; i < n; ++i)
    if (added[i]) {
      permOf[i] = permIdts.size();
      permIdts.push_back(Idts[i]);
    }
  TLockBufs perms(permIdts.size());
  std::vector<bool> permFound(permIdts.size(), false);
  if (!permIdts.empty() && IsPermanentDb(DatabaseName)) {
    std::vector<TLockRec*> of(perms.size());
    for (std::size_t k = 0; k < perms.size(); ++k) of[k] = &perms[k];
    FPermanent->ReadMany(TableName, permIdts, of, permFound);
    permFound.resize(permIdts.size(), false);
  }
  // Answered in the objects' order, as Acquire of each in turn.
  for (std::size_t i = 0; i < n; ++i) {
    if (added[i]) {
      const std::size_t k = permOf[i];
      Acquired[i] = !RefusedByPermanent(temp, TableName, Idts[i], permFound[k], perms[k], recs[i].LockTime);
      if (Acquired[i]) FLastMsg = "zamknuto Ok";
    } else {
      Acquired[i] = AcquireStored(DatabaseName, TableName, Idts[i], Description);
    }
    Msgs[i] = FLastMsg;
  }
}

bool TLockMgr::Release(const std::string& DatabaseName, const std::string& TableName, const TGrfIdt& Idt) {
  // The common case, the user's own valid temporary lock, is checked on the read that positions
  // its delete: a temporary lock comes before a permanent one, so nothing else needs reading.
  if (const Ref<ILockFile> temp = TempLocks(DatabaseName)) {
    const std::uint32_t user = ActiveUser();
    const TDateTime now = ServerTime();
    switch (temp->DeleteIf(TableName, Idt, [&](const TLockRec& R) {
      return R.LockUser == user && LockValidAt(now, R.ExpireTime);
    })) {
      case ILockFile::ldDeleted: FLastMsg = "odemknuto Ok"; return true;
      case ILockFile::ldFailed: FLastMsg = "chyba při výmazu zámku"; return false;
      case ILockFile::ldNotMatched: break;  // worded below from what the tables hold
    }
  }
  return ReleaseOther(DatabaseName, TableName, Idt);
}

void TLockMgr::ReleaseMany(const std::string& DatabaseName, const std::string& TableName,
                           const std::vector<TGrfIdt>& Idts, std::vector<bool>& Released,
                           std::vector<std::string>& Msgs) {
  Released.assign(Idts.size(), false);
  Msgs.assign(Idts.size(), std::string());
  std::vector<ILockFile::TDeleteResult> done(Idts.size(), ILockFile::ldNotMatched);
  if (const Ref<ILockFile> temp = TempLocks(DatabaseName)) {
    done = temp->DeleteOwnValid(TableName, Idts, ActiveUser(), ServerTime());
    done.resize(Idts.size(), ILockFile::ldNotMatched);
  }
  for (std::size_t i = 0; i < Idts.size(); ++i) {
    switch (done[i]) {
      case ILockFile::ldDeleted:
        Released[i] = true;
        FLastMsg = "odemknuto Ok";
        break;
      case ILockFile::ldFailed:
        FLastMsg = "chyba při výmazu zámku";
        break;
      case ILockFile::ldNotMatched:
        Released[i] = ReleaseOther(DatabaseName, TableName, Idts[i]);
        break;
    }
    Msgs[i] = FLastMsg;
  }
}

bool TLockMgr::ReleaseOther(const std::string& DatabaseName, const std::string& TableName, const TGrfIdt& Idt) {
  TLockBuf rec;
  switch (Info(DatabaseName, TableName, Idt, rec.R)) {
    case ltUnlocked:
      FLastMsg = "pokus o odemknutí nezamčeného";
      return false;
    case ltPermanent:
      FLastMsg = "zůstává trvalý zámek";
      return true;
    case ltTemporary: break;
  }
  if (rec.R.LockUser != ActiveUser()) {
    FLastMsg = "uzamčeno uživatelem " + UserName(rec.R.LockUser);
    return false;
  }
  const Ref<ILockFile> temp = TempLocks(DatabaseName);
  const bool ok = temp && temp->Delete(TableName, Idt);
  FLastMsg = ok ? "odemknuto Ok" : "chyba při výmazu zámku";
  return ok;
}

bool TLockMgr::AcquirePermanent(const std::string& DatabaseName, const std::string& TableName, const TGrfIdt& Idt,
                                const std::string& Description, TDateTime ExpireTime) {
  return AcquirePermanent(DatabaseName, TableName, Idt, Description, ExpireTime, ActiveUser());
}

bool TLockMgr::AcquirePermanent(const std::string& DatabaseName, const std::string& TableName, const TGrfIdt& Idt,
                                const std::string& Description, TDateTime ExpireTime, std::uint32_t LockUser) {
  if (!Unlocked(DatabaseName, TableName, Idt, false)) return false;
  bool ok = false;
  if (FPermanent) {
    TLockBuf seen;
    const bool found = FPermanent->Read(TableName, Idt, seen.R);
    TLockBuf rec;
    rec.R.TableName.SetText(TableName);
    rec.R.SetIdt(Idt);
    rec.R.LockUser = LockUser;
    rec.R.LockTime = ServerTime();
    rec.R.ExpireTime = ExpireTime;
    rec.R.Description.SetText(Description);
    ok = FPermanent->WriteIfUnchanged(rec.R, found ? &seen.R : nullptr);
  }
  FLastMsg = ok ? "zamknuto Ok" : "chyba při zápisu trvalého zámku";
  return ok;
}

bool TLockMgr::ReleasePermanent(const std::string& DatabaseName, const std::string& TableName, const TGrfIdt& Idt,
                                bool AllUsers) {
  TLockBuf rec;
  switch (Info(DatabaseName, TableName, Idt, rec.R)) {
    case ltUnlocked:
      FLastMsg = "pokus o odemknutí nezamčeného";
      return false;
    case ltTemporary:
      FLastMsg = "pokus o odemknutí dočasného zámku";
      return false;
    case ltPermanent: break;
  }
  if (!AllUsers && rec.R.LockUser != ActiveUser()) {
    FLastMsg = "uzamčeno uživatelem " + UserName(rec.R.LockUser);
    return false;
  }
  const bool ok = FPermanent && FPermanent->Delete(TableName, Idt);
  FLastMsg = ok ? "odemknuto Ok" : "chyba při výmazu zámku";
  return ok;
}

void TLockMgr::Clear(const std::string& DatabaseName, const std::string& TableName, const TGrfIdt& MinIdt,
                     const TGrfIdt& MaxIdt) {
  if (Ref<ILockFile> temp = TempLocks(DatabaseName)) temp->Clear(TableName, MinIdt, MaxIdt);
  if (IsPermanentDb(DatabaseName)) FPermanent->Clear(TableName, MinIdt, MaxIdt);
}

}  // namespace korvi
