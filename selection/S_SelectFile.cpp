#include "selection/S_SelectFile.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "base/R_Conv.h"
#include "base/R_CoordText.h"
#include "base/R_Geom.h"
#include "base/R_Log.h"
#include "dbaccess/JIV_Vizer4.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/R_FilterConditions.h"
#include "dbaccess/tables/S_LockFile.h"
#include "objects/I_ObjServices.h"
#include "objects/R_GrfAttr.h"
#include "objects/R_GrfObjectOf.h"
#include "objects/R_ObjFactory.h"
#include "objects/T_ObjText.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "rtl/DateTime.h"
#include "rtl/Format.h"
#include "rtl/Locale.h"
#include "rtl/SysUtils.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

constexpr int StatementTimeout = 60000;
constexpr int SelectBatch = 500;
constexpr int GrfBatch = 1000;
const std::string InterruptQuestion = "Chcete skutečně přerušit průběh?";
const std::string StatementErrorText = "Chyba při vykonávání SQL dotazu: ";

bool DrawableKind(int Kind) { return Kind >= 1 && Kind <= 9; }

TSelectRec KeyOf(const TGrfIdt& Idt) {
  TSelectRec r;
  r.SetIdt(Idt);
  return r;
}

// Ends a progress that was started, however the reading ends.
struct TProgressEnd {
  bool Started = false;
  ~TProgressEnd() {
    if (Started) ProgressDone();
  }
};

std::int64_t Thousandths(double Metres) { return std::llround(Metres * 1000); }

}  // namespace

const TjivFields SelectFileFields = MakeJivFields({
    TjivField::Make("Id", "", jivAutoInc, 0, fmData, "Pořadí"),
    TjivField::Make("Kind", "", jivByte, 0, fmData, "Druh"),
    TjivField::Make("Level", "", jivWord16, 0, fmData, "Vrstva"),
    TjivField::Make("Specif", "", jivInt32, 0, fmData, "Specifikace"),
    TjivField::Make("Number", "", jivInt32, 0, fmData, "Číslo"),
    TjivField::Make("Clip", "", jivDouble, 0, fmData, "Ořez"),
    TjivField::Make("RectY1", "", jivWord32, 0, fmCalculated, "Mez Y1"),
    TjivField::Make("RectX1", "", jivWord32, 0, fmCalculated, "Mez X1"),
    TjivField::Make("RectY2", "", jivWord32, 0, fmCalculated, "Mez Y2"),
    TjivField::Make("RectX2", "", jivWord32, 0, fmCalculated, "Mez X2"),
    TjivField::Make("CreationTime", "", jivDateTime, 0, fmCalculated, "Datum založení"),
    TjivField::Make("CreationUser", "", jivAnsiString, 0, fmCalculated, "Založil"),
    TjivField::Make("UpdateTime", "", jivDateTime, 0, fmCalculated, "Datum aktualizace"),
    TjivField::Make("UpdateUser", "", jivAnsiString, 0, fmCalculated, "Aktualizoval"),
    TjivField::Make("ExpireTime", "", jivDateTime, 0, fmCalculated, "Datum vypršení platnosti"),
    TjivField::Make("Version", "", jivWord16, 0, fmCalculated, "Verze"),
    TjivField::Make("Store1", "", jivInt32, 0, fmCalculated, "Volné místo 1"),
    TjivField::Make("Store2", "", jivInt32, 0, fmCalculated, "Volné místo 2"),
    TjivField::Make("Select", "", jivBoolean, 0, fmCalculated, "Výběr"),
    TjivField::Make("Lock", "", jivUniString, 0, fmCalculated, "Zámek"),
    TjivField::Make("ObjectName", "", jivAnsiText, 0, fmCalculated, "Název objektu"),
    TjivField::Make("Sample", "", jivPicture, 0, fmCalculated, "Ukázka"),
    TjivField::Make("Gid", "", jivInt64, 0, fmCalculated, "Grafický identifikátor"),
    TjivField::Make("Text", "", jivAnsiText, 0, fmCalculated, "Text"),
    TjivField::Make("Position", "", jivAnsiText, 0, fmCalculated, "Souřadnice"),
    TjivField::Make("LineLength", "", jivDouble, 0, fmCalculated, "Délka"),
    TjivField::Make("AreaSize", "", jivDouble, 0, fmCalculated, "Výměra"),
});

const TjivIndices SelectFileIndices = {
    TjivIndex::Make("Idt", "Kind;Level;Specif;Number", "Číslo objektu", true, true, false, false),
    TjivIndex::Make("Id", "Id", "Pořadí", false, false, false, false),
};

TjivTableInfo SelectFileTableInfo() {
  TjivTableInfo info;
  info.FileType = ftSelect;
  info.Version.Major = 1;
  info.Version.Minor = 2;
  if (const Ref<IAsc> asc = TablesASC()) {
    info.Owner = asc->AppOwner();
    info.AppName = asc->AppName();
  }
  info.RecordSize = static_cast<std::int32_t>(sizeof(TSelectRec));
  return info;
}

// --- life ---

TSelectFile::TSelectFile() : FAlive(std::make_shared<TSelectFile*>(this)) { FLastUpdated = Now(); }

TSelectFile::~TSelectFile() {
  *FAlive = nullptr;
  Close();
  if (FStoredFile) FStoredFile->Close();
}

Ref<ISelectFile> TSelectFile::Create() { return MakeRef<TSelectFile>(); }

Ref<ISelectFile> TSelectFile::Open(const std::string& SessionName, const std::string& DatabaseName,
                                   const std::string& TableName, const std::string& GrfTableName,
                                   const std::string& GrfPassword) {
  Ref<TSelectFile> s = MakeRef<TSelectFile>();
  s->FSessionName = SessionName;
  s->FDatabaseName = DatabaseName;
  s->FGrfTableName = GrfTableName;
  s->FGrfPassword = GrfPassword;
  if (const Ref<IjivManager> jiv = TablesJIV()) {
    const TjivTableOpenOptions options{ooTestType,       ooTestVersion, ooTestApp,
                                       ooTestRecordSize, ooTestFields,  ooTestIndices};
    try {
      s->FFile = jiv->TableOpen(SessionName, DatabaseName, TableName, "", SelectFileFields, SelectFileIndices,
                                SelectFileTableInfo(), options, s->StoredProcedure(), nullptr);
    } catch (const std::exception& e) {
      // A stored selection that is gone is an empty one.
      WriteLogFmt(mtDbg, "TSelectFile.Open: %s", std::string(e.what()));
      s->FFile = nullptr;
    }
    if (s->FFile) s->FFile->SetExceptionOnError(false);
  }
  s->Touch();
  return s;
}

TjivStoredProcedure TSelectFile::StoredProcedure() {
  std::shared_ptr<TSelectFile*> alive = FAlive;
  return [alive](const void* Rec, int, TjivValue& Value, const std::string& FieldName) {
    if (TSelectFile* self = *alive) self->FieldValue(Rec, FieldName, Value);
  };
}

void TSelectFile::Touch() { FLastUpdated = std::max(Now(), std::nextafter(FLastUpdated, 1e300)); }

void TSelectFile::Close() {
  CloseAndNil(FFile);
  FClipped = false;
  Touch();
}

std::string TSelectFile::FetchTableName() { return FFile ? FFile->GetName() : std::string(); }

bool TSelectFile::OpenInternal() {
  if (FSessionName.empty() || FDatabaseName.empty() || FGrfTableName.empty()) return false;
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return false;
  std::string name;
  try {
    Ref<IjivSession> session = jiv->Session(FSessionName);
    if (!session) session = jiv->SessionOpen(FSessionName);
    Ref<IjivDatabase> db = session ? session->GetDatabase(FDatabaseName) : nullptr;
    if (!db && session) db = session->DatabaseOpen(FDatabaseName);
    if (db) name = db->GetUniqueTableName("<Sel", ">");
    if (!name.empty()) {
      const TjivTableOpenOptions options{ooInMemory,    ooCanCreate,      ooTemporary,  ooTestType,   ooTestVersion,
                                         ooTestApp,     ooTestRecordSize, ooTestFields, ooTestIndices};
      FFile = jiv->TableOpen(FSessionName, FDatabaseName, name, "", SelectFileFields, SelectFileIndices,
                             SelectFileTableInfo(), options, StoredProcedure(), nullptr);
    }
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "TSelectFile.OpenInternal: %s", std::string(e.what()));
    FFile = nullptr;
  }
  if (!FFile) {
    MessageJivOpenError("soubor výběru", FDatabaseName, name, jiv->LastErrorStr());
    return false;
  }
  FFile->SetExceptionOnError(false);
  FClipped = false;
  Touch();
  return true;
}

void TSelectFile::Assign(const std::string& SessionName, const std::string& DatabaseName,
                         const std::string& GrfTableName, const std::string& GrfPassword, bool Open) {
  if (FFile && (!SameText(SessionName, FSessionName) || !SameText(DatabaseName, FDatabaseName) ||
                !SameText(GrfTableName, FGrfTableName)))
    Close();
  FSessionName = SessionName;
  FDatabaseName = DatabaseName;
  FGrfTableName = GrfTableName;
  FGrfPassword = GrfPassword;
  if (Open && !FFile) OpenInternal();
}

// --- counts and single members ---

int TSelectFile::Count() {
  if (!FFile) return 0;
  const int n = FFile->GetRecordCount();
  // An empty selection never keeps a table.
  if (n <= 0) {
    Close();
    return 0;
  }
  return n;
}

int TSelectFile::LevelCount(std::uint16_t Level) {
  if (!FFile) return 0;
  FFile->SetActiveIndex("Idt");
  int n = 0;
  // The whole range of Specif and Number values, the lowest integer included.
  constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
  for (int kind = 1; kind <= 9; ++kind) {
    if (FFile->RangeApplyF({TjivValue(kind), TjivValue(int(Level)), TjivValue(lo), TjivValue(lo)},
                           {TjivValue(kind), TjivValue(int(Level)), TjivValue(hi), TjivValue(hi)}))
      n += std::max(0, FFile->GetRecordCount());
    FFile->RangeClear();
  }
  return n;
}

TGrfIdt TSelectFile::ReadFirstIdt() {
  if (Count() == 0) return TGrfIdt{};
  TGrfIdt r;
  FFile->SetActiveIndex("Id");
  FFile->First();
  TSelectRec rec;
  if (FFile->RecordRead(&rec, false)) r = rec.Idt();
  FFile->SetActiveIndex("Idt");
  return r;
}

void TSelectFile::Clear() { Close(); }

bool TSelectFile::Exists(const TGrfIdt& Idt) {
  if (!FFile) return false;
  FFile->SetActiveIndex("Idt");
  TSelectRec key = KeyOf(Idt);
  return FFile->Seek(&key, true, 4, rdForward);
}

double TSelectFile::Clip(const TGrfIdt& Idt) {
  if (!FFile) return 0;
  FFile->SetActiveIndex("Idt");
  TSelectRec rec = KeyOf(Idt);
  return FFile->RecordFind(&rec, false, 4) ? rec.Clip : 0;
}

void TSelectFile::Insert(const TGrfIdt& Idt, double Clip) {
  if (!FFile && !OpenInternal()) return;
  FFile->SetActiveIndex("Idt");
  TSelectRec rec = KeyOf(Idt);
  rec.Clip = Clip;
  // The unique primary index refuses an identity that is a member already.
  FFile->RecordAdd(&rec);
  Touch();
}

void TSelectFile::Delete(const TGrfIdt& Idt) {
  if (FFile) {
    FFile->SetActiveIndex("Idt");
    TSelectRec key = KeyOf(Idt);
    if (FFile->Seek(&key, true, 4, rdForward)) FFile->RecordDelete();
  }
  Touch();
}

void TSelectFile::Invert(const TGrfIdt& Idt) {
  if (!FFile && !OpenInternal()) return;
  FFile->SetActiveIndex("Idt");
  TSelectRec rec = KeyOf(Idt);
  if (FFile->Seek(&rec, true, 4, rdForward)) {
    FFile->RecordDelete();
  } else {
    rec.Clip = 1.0;
    FFile->RecordAdd(&rec);
  }
  Touch();
}

void TSelectFile::Make(const TGrfIdts& Idt) {
  if (Idt.empty()) return;
  // Each identity once, in the order first given: the table's identity index is unique.
  std::vector<TSelectRec> recs;
  recs.reserve(Idt.size());
  std::set<std::tuple<int, int, int, int>> seen;
  for (const TGrfIdt& i : Idt) {
    if (!seen.insert({i.Kind, i.Level, i.Specif, i.Number}).second) continue;
    TSelectRec r = KeyOf(i);
    r.Clip = 1.0;
    recs.push_back(r);
  }
  if (!FFile && !OpenInternal()) return;
  // The table stays the same (a stored selection keeps its name); a failed write puts the
  // previous members back.
  std::vector<TSelectRec> previous;
  if (FFile->GetRecordCount() > 0) {
    FFile->SetActiveIndex("Id");
    FFile->First();
    std::vector<TSelectRec> batch(SelectBatch);
    int got = 0;
    while (FFile->RecordsRead(batch.data(), SelectBatch, got, false, rdForward) && got > 0)
      previous.insert(previous.end(), batch.begin(), batch.begin() + got);
    FFile->SetActiveIndex("Idt");
  }
  FFile->Clear();
  if (!FFile->RecordsAdd(recs.data(), static_cast<int>(recs.size()))) {
    const Ref<IjivManager> jiv = TablesJIV();
    const std::string why = jiv ? jiv->LastErrorStr() : std::string();
    FFile->Clear();
    if (!previous.empty()) FFile->RecordsAdd(previous.data(), static_cast<int>(previous.size()));
    MessageError(Format("Výběr objektů se nepodařilo naplnit: %s", why));
    return;
  }
  Touch();
}

// --- kinds, levels, extent ---

TDroKinds TSelectFile::GetIncludedKinds() {
  if (!FFile) return 0;
  const Ref<IjivDatabase> db = FFile->GetDatabase();
  if (!db) return 0;
  const Ref<IjivQuery> q = db->ExecQuery(
      "", Format("SELECT Kind FROM %s WHERE (Kind >= %d) and (Kind <= %d) GROUP BY Kind", SqlQuotedName(FFile->GetName()), 1, 9),
      StatementTimeout);
  if (!q) return 0;
  TDroKinds r = 0;
  const int n = q->GetRecordCount();
  if (n > 0) {
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(q->GetRecordSize()) * static_cast<std::size_t>(n), 0);
    q->First();
    int got = 0;
    if (q->RecordsRead(buf.data(), n, got, false, rdForward))
      for (int i = 0; i < got; ++i) {
        const int k = q->GetTrueValue(buf.data() + static_cast<std::size_t>(i) * q->GetRecordSize(), 0).AsInteger();
        if (k >= 0 && k <= 15) r = static_cast<TDroKinds>(r | KindBit(k));
      }
  }
  q->Close();
  return r;
}

std::vector<std::uint16_t> TSelectFile::GetIncludedLevels() {
  std::vector<std::uint16_t> r;
  if (!FFile) return r;
  const Ref<IjivDatabase> db = FFile->GetDatabase();
  if (!db) return r;
  const Ref<IjivQuery> q =
      db->ExecQuery("", Format("SELECT Level FROM %s WHERE (Level > 0) GROUP BY Level", SqlQuotedName(FFile->GetName())),
                    StatementTimeout);
  if (!q) return r;
  const int n = q->GetRecordCount();
  if (n > 0) {
    const std::size_t size = static_cast<std::size_t>(q->GetRecordSize());
    std::vector<std::uint8_t> buf(size * static_cast<std::size_t>(n), 0);
    q->First();
    int got = 0;
    if (q->RecordsRead(buf.data(), n, got, false, rdForward))
      for (int i = 0; i < got; ++i)
        r.push_back(static_cast<std::uint16_t>(q->GetTrueValue(buf.data() + static_cast<std::size_t>(i) * size, 0).AsInteger()));
  }
  q->Close();
  return r;
}

TMapRectF TSelectFile::Rect(float Angle) {
  TMapRectF r{TMapCoordF{}, TMapCoordF{}, Angle};
  if (Count() == 0) return r;
  const Ref<IMapObjServices> services = ObjServices();
  const Ref<IProcessControlMgr> pc = services ? services->ProcessControl() : nullptr;
  if (pc) {
    pc->Start("Výpočet mezí obdélníku");
    pc->StartLayer("Meze objektů");
  }
  try {
    ReadObjects(pmNone, "", "", [&](const Ref<IGrfObject>& Obj) {
      const TMapRectF o = Obj->Rect(Angle);
      r = MapRectIsNull(r) ? TMapRectF{o.P1, o.P2, Angle} : MapRectUnion(r, o);
    });
  } catch (...) {
    if (pc) pc->Stop();
    throw;
  }
  if (pc) pc->Stop();
  return r;
}

// --- statements ---

void TSelectFile::StatementError() {
  const Ref<IjivManager> jiv = TablesJIV();
  MessageError(StatementErrorText + (jiv ? jiv->LastErrorStr() : std::string()));
}

void TSelectFile::FollowOrder() {
  // The statements copy members with their order numbers; a member added later must still come
  // after them, so the counter of new numbers starts after the largest copied.
  if (!FFile) return;
  FFile->SetActiveIndex("Id");
  FFile->Last();
  TSelectRec rec;
  const std::uint32_t last = FFile->RecordRead(&rec, false) ? rec.Id : 0;
  FFile->SetActiveIndex("Idt");
  if (last > 0 && !FFile->AutoIncSet(last))
    WriteLogFmt(mtErr, "TSelectFile: pořadí nových členů nelze nastavit (%s)", FFile->LastError().ToString());
}

bool TSelectFile::ExecStatement(const std::string& Statement, const std::string& Passwords) {
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return false;
  Ref<IjivQuery> q = jiv->ExecQuery(FSessionName, FDatabaseName, Passwords, Statement, StatementTimeout);
  const bool ok = q && jiv->LastError() == jivNone;
  if (q) q->Close();
  if (!ok) WriteLogFmt(mtErr, "TSelectFile: %s (%s)", jiv->LastErrorStr(), Statement);
  return ok;
}

void TSelectFile::SetFilter(const TJivFullName& Table, const std::string& Filter) {
  if (!FFile && !OpenInternal()) return;
  ProgressStart(pmCursor, 0, "", InterruptQuestion);
  try {
    FFile->Clear();
    std::string condition = "true";
    bool ok = true;
    if (!Filter.empty()) {
      const TFilterPrecompiled p = FilterPrecompile(Filter);
      ok = p.Ok;
      condition = p.Text;
    }
    // A table name the session would not accept selects nothing.
    if (const Ref<IjivManager> jiv = TablesJIV()) {
      const Ref<IjivSession> session = jiv->Session(FSessionName);
      if (session && !session->ValidTableName(Table.TableName)) {
        MessageError(Format("Neplatný název tabulky „%s“.", Table.TableName));
        ProgressDone();
        Touch();
        return;
      }
    }
    // The table and database come from the caller's names: always quoted. The condition is the
    // user's own over their table.
    if (!ok || !ExecStatement(Format("INSERT INTO %s (Kind, Level, Specif, Number, Clip) SELECT Kind, Level, Specif, "
                                     "Number, 1 FROM %s.%s WHERE (%s)",
                                     SqlQuotedName(FFile->GetName()), SqlQuotedName(Table.DatabaseName),
                                     SqlQuotedName(Table.TableName), condition),
                              Table.Password))
      StatementError();
  } catch (const std::exception&) {
    StatementError();
  }
  ProgressDone();
  Touch();
}

void TSelectFile::InsertAll(const TJivFullName& Table, const std::string& Filter) {
  ProgressStart(pmCursor, 0, "", InterruptQuestion);
  if (!FFile) {
    SetFilter(Table, Filter);
  } else {
    const Ref<ISelectFile> other = Create();
    other->Assign(FSessionName, FDatabaseName, FGrfTableName, FGrfPassword, true);
    other->SetFilter(Table, Filter);
    Disjunction(other);
  }
  ProgressDone();
}

void TSelectFile::DeleteAll(const TJivFullName& Table, const std::string& Filter) {
  if (!FFile && !OpenInternal()) return;
  ProgressStart(pmCursor, 0, "", InterruptQuestion);
  const Ref<ISelectFile> other = Create();
  other->Assign(FSessionName, FDatabaseName, FGrfTableName, FGrfPassword, true);
  other->SetFilter(Table, Filter);
  Supplement(other);
  ProgressDone();
}

void TSelectFile::InvertAll(const TJivFullName& Table, const std::string& Filter) {
  if (!FFile && !OpenInternal()) return;
  ProgressStart(pmCursor, 0, "", InterruptQuestion);
  const Ref<ISelectFile> other = Create();
  other->Assign(FSessionName, FDatabaseName, FGrfTableName, FGrfPassword, true);
  other->SetFilter(Table, Filter);
  Negate(other);
  ProgressDone();
}

// The other selection names its table; one without a table is an empty selection, for which
// each operation's result is known without a statement.

void TSelectFile::Disjunction(const Ref<ISelectFile>& SelectFile) {
  if (!FFile && !OpenInternal()) return;
  if (SelectFile && SelectFile->Clipped())
    MapMsgWarning("Výběr objektů\\Ořez",
                  "Při sloučení výběrů nebudou akceptovány původní informace o ořezu!<br>Všechny objekty budou "
                  "zastoupeny v plné velikosti.");
  const std::string other = SelectFile ? SelectFile->TableName() : std::string();
  ProgressStart(pmCursor, 0, "", InterruptQuestion);
  if (!other.empty()) {
    const std::string s = SqlQuotedName(FFile->GetName()), o = SqlQuotedName(other);
    if (!ExecStatement(Format("INSERT INTO %s SELECT 0, A.Kind, A.Level, A.Specif, A.Number, 1 FROM %s as A LEFT JOIN "
                              "%s as B ON ((A.Kind=B.Kind) and (A.Level=B.Level) and(A.Specif=B.Specif)and("
                              "A.Number=B.Number)) WHERE B.Kind is null",
                              s, o, s),
                       ""))
      StatementError();
  }
  ProgressDone();
  Touch();
}

void TSelectFile::Conjunction(const Ref<ISelectFile>& SelectFile) {
  const std::string other = SelectFile ? SelectFile->TableName() : std::string();
  Ref<IjivTable> old = FFile;
  FFile = nullptr;
  if (!old || other.empty()) {
    // Either side empty: so is the intersection.
    CloseAndNil(old);
    Close();
    return;
  }
  if (!OpenInternal()) {
    CloseAndNil(old);
    return;
  }
  if (SelectFile->Clipped())
    MapMsgWarning("Výběr objektů\\Ořez",
                  "Při průniku výběrů nebudou akceptovány původní informace o ořezu!<br>Všechny objekty budou "
                  "zastoupeny v plné velikosti.");
  ProgressStart(pmCursor, 0, "", InterruptQuestion);
  if (!ExecStatement(Format("INSERT INTO %s SELECT A.Id, A.Kind, A.Level, A.Specif, A.Number, 1 FROM %s AS A INNER "
                            "JOIN %s AS B USING (Kind, Level, Specif, Number)",
                            SqlQuotedName(FFile->GetName()), SqlQuotedName(old->GetName()), SqlQuotedName(other)),
                     ""))
    StatementError();
  ProgressDone();
  CloseAndNil(old);
  FollowOrder();
  Touch();
}

namespace {
const char* const SupplementStatement =
    "INSERT INTO %s SELECT A.* FROM %s AS A LEFT JOIN %s AS B ON (A.Kind=B.Kind)AND(A.Level=B.Level)AND(A.Specif="
    "B.Specif)AND(A.Number=B.Number) WHERE B.Kind is null";
const char* const NegateStatement =
    "INSERT INTO %s SELECT B.* FROM %s AS A RIGHT JOIN %s AS B ON (A.Kind=B.Kind)AND(A.Level=B.Level)AND(A.Specif="
    "B.Specif)AND(A.Number=B.Number) WHERE A.Kind is null";
}  // namespace

void TSelectFile::Supplement(const Ref<ISelectFile>& SelectFile) {
  const std::string other = SelectFile ? SelectFile->TableName() : std::string();
  // Nothing taken away, or nothing to take from: the members stay as they are.
  if (!FFile || other.empty()) {
    Touch();
    return;
  }
  Ref<IjivTable> old = FFile;
  FFile = nullptr;
  if (!OpenInternal()) {
    CloseAndNil(old);
    return;
  }
  ProgressStart(pmCursor, 0, "", InterruptQuestion);
  if (!ExecStatement(Format(SupplementStatement, SqlQuotedName(FFile->GetName()), SqlQuotedName(old->GetName()),
                            SqlQuotedName(other)),
                     ""))
    StatementError();
  ProgressDone();
  CloseAndNil(old);
  FollowOrder();
  Touch();
}

void TSelectFile::Negate(const Ref<ISelectFile>& SelectFile) {
  const std::string other = SelectFile ? SelectFile->TableName() : std::string();
  if (other.empty()) {
    Touch();
    return;
  }
  if (!FFile && !OpenInternal()) return;
  Ref<IjivTable> old = FFile;
  FFile = nullptr;
  if (!OpenInternal()) {
    CloseAndNil(old);
    return;
  }
  ProgressStart(pmCursor, 0, "", InterruptQuestion);
  const std::string n = SqlQuotedName(FFile->GetName()), t = SqlQuotedName(old->GetName()), o = SqlQuotedName(other);
  if (!ExecStatement(Format(SupplementStatement, n, t, o), "")) StatementError();
  if (!ExecStatement(Format(NegateStatement, n, t, o), "")) StatementError();
  ProgressDone();
  CloseAndNil(old);
  FollowOrder();
  Touch();
}

// --- readers ---

TReadResult TSelectFile::ReadIdts(TProgressMode Progress, const std::string& ProgressCaption,
                                  const std::string& Filter, const TSelectReadProc& ReadProc) {
  return ReadIdtBatches(Progress, ProgressCaption, Filter, nullptr, ReadProc);
}

TReadResult TSelectFile::ReadIdtBatches(TProgressMode Progress, const std::string& ProgressCaption,
                                        const std::string& Filter,
                                        const std::function<void(const std::vector<TGrfIdt>&)>& Prepare,
                                        const TSelectReadProc& ReadProc) {
  if (!FFile) return lrError;
  const Ref<IjivTable> t = FFile;
  t->SetActiveIndex("Id");
  // A filter the table refuses reads nothing: reading every member instead would hand out objects
  // the caller did not ask for.
  if (!Filter.empty() && !t->FilterApply("Filter", Filter)) {
    WriteLogFmt(mtErr, "TSelectFile.ReadIdts: filtr nelze použít (%s)", Filter);
    t->FilterRemove("Filter");
    t->SetActiveIndex("Idt");
    return lrError;
  }
  TReadResult r = lrOK;
  try {
    ProgressStart(Progress, t->GetRecordCount(), ProgressCaption, InterruptQuestion);
    TProgressEnd end{true};
    std::vector<TSelectRec> batch(SelectBatch);
    t->First();
    int got = 0;
    bool stop = false;
    std::vector<TGrfIdt> handed;
    while (!stop && t->RecordsRead(batch.data(), SelectBatch, got, false, rdForward) && got > 0) {
      if (Prepare && ReadProc) {
        handed.clear();
        for (int i = 0; i < got; ++i)
          if (DrawableKind(batch[static_cast<std::size_t>(i)].Kind)) handed.push_back(batch[static_cast<std::size_t>(i)].Idt());
        Prepare(handed);
      }
      for (int i = 0; i < got; ++i) {
        const TSelectRec& rec = batch[static_cast<std::size_t>(i)];
        if (DrawableKind(rec.Kind) && ReadProc) ReadProc(rec.Idt(), rec.Clip);
        ProgressIncrement(1);
        if (ProgressInterrupted()) {
          r = lrAbort;
          stop = true;
          break;
        }
      }
      if (got < SelectBatch) break;
    }
  } catch (...) {
    if (!Filter.empty()) t->FilterRemove("Filter");
    t->SetActiveIndex("Idt");
    throw;
  }
  if (!Filter.empty()) t->FilterRemove("Filter");
  t->SetActiveIndex("Idt");
  return r;
}

Ref<IGrfFile> TSelectFile::OpenGrfFile(TJivError& Error) {
  try {
    return TGrfFile::Open(FDatabaseName, FGrfTableName, FGrfPassword, false, Error);
  } catch (const std::exception& e) {
    Error = TJivError::Make(jivError, 0, e.what());
    return nullptr;
  }
}

TReadResult TSelectFile::ReadRecords(TProgressMode Progress, const std::string& ProgressCaption,
                                     const std::string& Filter, const TRecReadProc& ReadProc) {
  if (Count() == 0) return lrOK;
  const std::string trimmed = Trim(Filter);
  if (trimmed.empty() || SameText(Filter, "true")) {
    TJivError e;
    const Ref<IGrfFile> f = OpenGrfFile(e);
    if (!f) return lrError;
    const Ref<IjivDataSource> src = f->FetchDataSource();
    if (!src) {
      f->Close();
      return lrError;
    }
    if (!Filter.empty()) src->FilterApply("GrfSelect", Filter);
    src->ActivatePrimaryIndex();
    // The objects of each batch of the selection are found together (over a connection in one
    // request instead of a search and a BLOB read each), then handed out one by one as before.
    auto* many = dynamic_cast<IjivVizerTable*>(src.get());
    std::vector<std::unique_ptr<TGrfRecHolder>> held;
    std::vector<bool> found;
    std::size_t next = 0;
    std::function<void(const std::vector<TGrfIdt>&)> prepare;
    if (many) prepare = [&](const std::vector<TGrfIdt>& Idts) {
      GrfRecHoldersClear(held);
      found.clear();
      next = 0;
      std::vector<void*> recs;
      for (const TGrfIdt& I : Idts) {
        held.push_back(std::make_unique<TGrfRecHolder>());
        held.back()->R.SetIdt(I);
        recs.push_back(&held.back()->R);
      }
      // Searches that could not be made go one by one below, as before.
      if (!many->RecordsFind(recs, true, 4, found)) held.clear();
    };
    TReadResult r = lrError;
    try {
      r = ReadIdtBatches(Progress, ProgressCaption, "", prepare, [&](const TGrfIdt& Idt, double) {
        if (next < held.size() && held[next]->R.Idt() == Idt) {
          const std::size_t i = next++;
          if (found[i] && ReadProc) ReadProc(&held[i]->R);
          return;
        }
        TGrfRecHolder h;
        h.R.SetIdt(Idt);
        if (src->RecordFind(&h.R, true, 4) && ReadProc) ReadProc(&h.R);
      });
    } catch (...) {
      f->Close();
      throw;
    }
    f->Close();
    return r;
  }

  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return lrError;
  const std::string sql = Format(
      "SELECT source.* FROM %s AS sel LEFT JOIN %s AS source ON (source.Kind = sel.Kind) AND (source.Level = "
      "sel.Level) AND (source.Specif = sel.Specif) AND (source.Number = sel.Number) WHERE (not source.Kind is null) %s "
      "ORDER BY sel.Id",
      SqlQuotedName(FFile->GetName()), SqlQuotedName(FGrfTableName), Format("AND (%s)", Filter));
  Ref<IjivQuery> q;
  int failed = 0;
  for (int run = 0; run < 6 && !q; ++run) {
    q = jiv->ExecQuery(FSessionName, FDatabaseName, FGrfPassword, sql, StatementTimeout);
    if (!q) ++failed;
  }
  if (!q) {
    MessageError(Format("TSelectFile.ReadObjects: Chyba v sestavení SQL! (%s)", sql));
    return lrError;
  }
  if (failed > 0) WriteLogFmt(mtDbg, "TSelectFile.ReadObjects: Opakovaný pokus při sestavování SQL tabulky (%d)", failed);
  TReadResult r = lrOK;
  TProgressEnd end;
  try {
    q->SetExceptionOnError(false);
    ProgressStart(Progress, q->GetRecordCount(), ProgressCaption, InterruptQuestion);
    end.Started = true;
    const std::size_t size = static_cast<std::size_t>(q->GetRecordSize());
    std::vector<std::uint8_t> buf(size * GrfBatch, 0);
    q->First();
    int got = 0;
    bool stop = false;
    while (!stop && q->RecordsRead(buf.data(), GrfBatch, got, true, rdForward) && got > 0) {
      for (int i = 0; i < got; ++i) {
        void* rec = buf.data() + static_cast<std::size_t>(i) * size;
        if (!stop && ReadProc) ReadProc(rec);
        q->RecordNullDynFields(rec);
        if (stop) continue;
        ProgressIncrement(1);
        if (ProgressInterrupted()) {
          r = lrAbort;
          stop = true;
        }
      }
      if (got < GrfBatch) break;
    }
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "%s: Error in ReadObjects (FF: %s; Exception: %s) [%s]", std::string("TSelectFile"),
                jiv->LastErrorStr(), std::string(e.what()), FGrfTableName);
    r = lrError;
  }
  q->Close();
  return r;
}

TRecReadProc TSelectFile::ObjectAdapter(const TGrfReadProc& ReadProc) {
  const TJivFullName table = TJivFullName::Make(FDatabaseName, FGrfTableName, FGrfPassword);
  return [ReadProc, table](void* Rec) {
    const TGrfFileRecBuf& r = *static_cast<const TGrfFileRecBuf*>(Rec);
    if (!DrawableKind(r.Kind)) return;
    std::string err;
    const Ref<IGrfObject> o = GrfObjectOf(CreateMapObjectByKind(r.Kind));
    // The object reads the row's bytes and keeps none of them: they are read where the row holds
    // them, not from a copy.
    if (o && o->LoadFromData(GrfBufToRecShared(r), err)) {
      o->SetLayerType(ltGrf);
      o->SetTable(table);
      if (ReadProc) ReadProc(o);
    } else {
      ProgressError(GrfIdtText(r.Idt()) + " " + err);
    }
  };
}

TReadResult TSelectFile::ReadObjects(TProgressMode Progress, const std::string& ProgressCaption,
                                     const std::string& Filter, const TGrfReadProc& ReadProc) {
  return ReadRecords(Progress, ProgressCaption, Filter, ObjectAdapter(ReadProc));
}

TReadResult TSelectFile::ReadRecordsRect(TProgressMode Progress, const std::string& ProgressCaption,
                                         const TGrfKinds& Kinds, const std::vector<std::uint16_t>& Levels,
                                         const TMapRectF& Rect, const TMapSpread& Spread,
                                         const TRecReadProc& ReadProc) {
  if (Count() == 0) return lrOK;
  if (MapRectIsNull(Rect)) {
    WriteLog(mtErr, "TSelectFile.ReadObjectsRect: RectIsNull(Rect)");
    return lrError;
  }
  TJivError e;
  const Ref<IGrfFile> f = OpenGrfFile(e);
  if (!f) {
    MessageJivOpenError("Grafický soubor", FDatabaseName, FGrfTableName, e.ToString());
    return lrError;
  }
  TReadResult r = lrOK;
  try {
    const Ref<IGrfSystemInfo> info = f->SystemInfo();
    ProgressStart(Progress, static_cast<int>(Kinds.size() * Levels.size()), ProgressCaption, InterruptQuestion);
    TProgressEnd end{true};
    const double widest = std::max({Spread.Point, Spread.Text, Spread.LineStyle});
    if (!info || !RectIntersect(MapRectInflate(Rect, widest, widest), info->GlobalRect())) {
      f->Close();
      return lrOK;
    }
    for (std::uint16_t level : Levels) {
      for (TGrfKind kind : Kinds) {
        const double sp = kind == 1 ? Spread.Point : kind == 4 ? Spread.Text : Spread.LineStyle;
        const TMapRectF g = MapRectInflate(Rect, sp, sp);
        if (RectIntersect(g, info->GetObjRect(kind, level))) {
          const std::string caption = "vrstva č. " + std::to_string(level) + " / " + GrfKindName(kind);
          const std::string filter =
              "(Source.Kind=" + std::to_string(int(kind)) + ")and(Source.Level=" + std::to_string(level) + ")and" +
              Format("(Source.RectX2>%d)and(Source.RectY2>%d)and(Source.RectX1<%d)and(Source.RectY1<%d)",
                     Thousandths(g.P1.X), Thousandths(g.P1.Y), Thousandths(g.P2.X), Thousandths(g.P2.Y));
          r = ReadRecords(Progress, caption, filter, ReadProc);
          if (r != lrOK) break;
        }
        ProgressIncrement(1);
        if (ProgressInterrupted()) {
          r = lrAbort;
          break;
        }
      }
      if (r != lrOK) break;
    }
  } catch (...) {
    f->Close();
    throw;
  }
  f->Close();
  return r;
}

TReadResult TSelectFile::ReadObjectsRect(TProgressMode Progress, const std::string& ProgressCaption,
                                         const TGrfKinds& Kinds, const std::vector<std::uint16_t>& Levels,
                                         const TMapRectF& Rect, const TMapSpread& Spread,
                                         const TGrfReadProc& ReadProc) {
  return ReadRecordsRect(Progress, ProgressCaption, Kinds, Levels, Rect, Spread, ObjectAdapter(ReadProc));
}

Ref<IjivDataSource> TSelectFile::DataSource() { return FFile; }

int TSelectFile::OutOfBounds(const TMapRectF& BoundRect) {
  if (Count() == 0) return 0;
  // A member is out of bounds when its extent does not meet the view. A turned view is tested in
  // its own axes as well as in the map's (two rectangles meet unless one of their four axes
  // separates them).
  const bool turned = !AngleIsNull(BoundRect.Angle);
  const TMapRectF bounds = turned ? MapRectBounds(BoundRect) : BoundRect;
  const std::int64_t y1 = Thousandths(std::min(bounds.P1.Y, bounds.P2.Y)), x1 = Thousandths(std::min(bounds.P1.X, bounds.P2.X));
  const std::int64_t y2 = Thousandths(std::max(bounds.P1.Y, bounds.P2.Y)), x2 = Thousandths(std::max(bounds.P1.X, bounds.P2.X));
  const TMapCoordF centre = MapRectCentre(BoundRect);
  const TMapRectF own = MapRectRotateAtCentre(BoundRect, 0);
  TTransformation toOwn;
  toOwn.Rotation(centre, -static_cast<double>(BoundRect.Angle));
  const auto outside = [&](const TGrfFileRecBuf& R) {
    if (R.RectY1 > y2 || R.RectX1 > x2 || std::int64_t(R.RectY2) < y1 || std::int64_t(R.RectX2) < x1) return true;
    if (!turned) return false;
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    for (const std::uint32_t y : {R.RectY1, R.RectY2})
      for (const std::uint32_t x : {R.RectX1, R.RectX2}) {
        const TMapCoordF p = toOwn.T(TMapCoordF{y / 1000.0, x / 1000.0});
        lo[0] = std::min(lo[0], p.Y), hi[0] = std::max(hi[0], p.Y);
        lo[1] = std::min(lo[1], p.X), hi[1] = std::max(hi[1], p.X);
      }
    return lo[0] > std::max(own.P1.Y, own.P2.Y) || hi[0] < std::min(own.P1.Y, own.P2.Y) ||
           lo[1] > std::max(own.P1.X, own.P2.X) || hi[1] < std::min(own.P1.X, own.P2.X);
  };
  TJivError e;
  const Ref<IGrfFile> f = OpenGrfFile(e);
  if (!f) return 0;
  const Ref<IjivDataSource> src = f->FetchDataSource();
  int n = 0;
  ProgressStart(pmCursor, 0, "", InterruptQuestion);
  try {
    if (src) {
      src->ActivatePrimaryIndex();
      const Ref<IjivTable> t = FFile;
      t->SetActiveIndex("Id");
      std::vector<TSelectRec> batch(GrfBatch);
      t->First();
      int got = 0;
      while (t->RecordsRead(batch.data(), GrfBatch, got, false, rdForward) && got > 0) {
        for (int i = 0; i < got; ++i) {
          const TSelectRec& m = batch[static_cast<std::size_t>(i)];
          if (!DrawableKind(m.Kind)) continue;
          TGrfRecHolder h;
          h.R.SetIdt(m.Idt());
          if (src->RecordFind(&h.R, false, 4) && outside(h.R)) ++n;
        }
        if (got < GrfBatch) break;
      }
      t->SetActiveIndex("Idt");
    }
  } catch (const std::exception& ex) {
    WriteLogFmt(mtErr, "TSelectFile.OutOfBounds: %s", std::string(ex.what()));
  }
  ProgressDone();
  f->Close();
  return n;
}

Ref<ISelectFile> TSelectFile::Duplicate() {
  Ref<TSelectFile> s = MakeRef<TSelectFile>();
  s->FSessionName = FSessionName;
  s->FDatabaseName = FDatabaseName;
  s->FGrfTableName = FGrfTableName;
  s->FGrfPassword = FGrfPassword;
  if (FFile) {
    s->FFile = QueryInterface<IjivTable>(FFile->Duplicate());
    if (s->FFile) {
      s->FFile->SetStoredProc(s->StoredProcedure());
      s->FFile->SetExceptionOnError(false);
    }
  }
  return s;
}

// --- display ---

Ref<IGrfObject> TSelectFile::StoredObject(const TGrfIdt& Idt, std::string& LogText) {
  // The selection was bound to another graphic file since: its objects are another file's.
  if (FStoredFile && (!SameText(FStoredFile->FetchDatabaseName(), FDatabaseName) ||
                      !SameText(FStoredFile->FetchTableName(), FGrfTableName))) {
    FStoredFile->Close();
    FStoredFile = nullptr;
    FStoredValid = false;
    FStoredObject = nullptr;
  }
  if (FStoredValid && FStoredIdt == Idt) {
    LogText = FStoredLogText;
    return FStoredObject;
  }
  if (!FStoredFile) {
    TJivError e;
    FStoredFile = OpenGrfFile(e);
    if (!FStoredFile) return nullptr;
  }
  FStoredLogText.clear();
  FStoredObject = FStoredFile->ObjectReadGrf(Idt, FStoredLogText);
  FStoredIdt = Idt;
  FStoredValid = true;
  LogText = FStoredLogText;
  return FStoredObject;
}

void TSelectFile::FieldValue(const void* Rec, const std::string& FieldName, TjivValue& Value) {
  const TSelectRec& r = *static_cast<const TSelectRec*>(Rec);
  const TGrfIdt idt = r.Idt();
  const auto is = [&](const char* Name) { return SameText(FieldName, Name); };
  std::string err;
  const auto object = [&]() { return StoredObject(idt, err); };
  try {
    if (is("Kind")) {
      Value = TjivValue(GrfKindName(r.Kind));
    } else if (is("Level")) {
      const Ref<IMapObjServices> services = ObjServices();
      if (const Ref<IGRFCache> cache = services ? services->GRFCache() : nullptr) {
        const Ref<IInterface> def =
            cache->CreateDefinition(ltGrf, TJivFullName::Make(FDatabaseName, FGrfTableName, FGrfPassword), 128);
        if (const Ref<INVLevels> levels = QueryInterface<INVLevels>(def))
          Value = TjivValue(levels->GetLevelShortName(r.Level, "???", false));
        else if (const Ref<IObjLevels> plain = QueryInterface<IObjLevels>(def))
          Value = TjivValue(plain->GetLevelShortName(r.Level, "???"));
      }
    } else if (is("Specif")) {
      if (const Ref<ILayerGrfState> layer = GrfLayerState()) {
        switch (layer->GrfSpecifMode()) {
          case gsmHide: Value = TjivValue(std::string()); break;
          case gsmNumber: Value = TjivValue(std::to_string(r.Specif)); break;
          case gsmText: Value = TjivValue(layer->GrfSpecifAsText(r.Specif)); break;
        }
      }
    } else if (is("Clip")) {
      Value = TjivValue(FormatNumber(r.Clip, 1, false) + " %");
    } else if (is("RectY1") || is("RectX1") || is("RectY2") || is("RectX2")) {
      if (const Ref<IGrfObject> o = object()) {
        const TMapRectF rc = o->Rect(0);
        Value = TjivValue(is("RectY1") ? rc.P1.Y : is("RectX1") ? rc.P1.X : is("RectY2") ? rc.P2.Y : rc.P2.X);
      }
    } else if (is("CreationTime")) {
      if (const Ref<IGrfObject> o = object()) Value = TjivValue::FromDate(o->CreationTime());
    } else if (is("UpdateTime")) {
      if (const Ref<IGrfObject> o = object()) Value = TjivValue::FromDate(o->UpdateTime());
    } else if (is("CreationUser") || is("UpdateUser")) {
      if (const Ref<ISysAdminMgr> admin = TablesSysAdmin())
        if (const Ref<IGrfObject> o = object())
          Value = TjivValue(admin->GetUserName(is("CreationUser") ? o->CreationUser() : o->UpdateUser()));
    } else if (is("ExpireTime")) {
      if (const Ref<IGrfObject> o = object()) {
        const TDateTime t = o->ExpireTime();
        // The last day of the year 2999 and later: no end.
        if (t >= 401768) {
          Value = TjivValue(std::string("neomezeně"));
        } else if (const Ref<IAsc> asc = TablesASC(); asc && t < asc->ServerTime()) {
          Value = TjivValue("x " + DateTimeToStr(t, DefaultFormatSettings()));
        } else {
          Value = TjivValue::FromDate(t);
        }
      }
    } else if (is("Version")) {
      if (const Ref<IGrfObject> o = object()) {
        const TVersion v = o->Version();
        Value = TjivValue(Format("%d.%d", int(v.Major), int(v.Minor)));
      }
    } else if (is("Store1")) {
      if (const Ref<IGrfObject> o = object()) Value = TjivValue(o->Store1());
    } else if (is("Store2")) {
      if (const Ref<IGrfObject> o = object()) Value = TjivValue(o->Store2());
    } else if (is("ObjectName")) {
      if (const Ref<IGrfObject> o = object()) {
        const Ref<ILayerGRF> grf = ObjLayerGrf();
        Value = TjivValue(grf ? grf->ObjectName(o) : o->ObjectName());
      } else if (!err.empty()) {
        Value = TjivValue(err);
      }
    } else if (is("Gid")) {
      if (const Ref<IGrfObject> o = object()) Value = TjivValue(static_cast<std::int64_t>(o->Gid()));
    } else if (is("Text")) {
      if (const Ref<IGrfObject> o = object()) {
        if (const Ref<IGrfText> t = QueryInterface<IGrfText>(o)) {
          Value = TjivValue(t->Text());
        } else {
          std::int32_t theme = 0;
          if (const Ref<ILayerGRF> grf = ObjLayerGrf())
            if (const Ref<ILayerGrfCfg> cfg = grf->Cfg()) theme = cfg->ActiveLabelTheme();
          Value = TjivValue(o->GetLabelText(theme));
        }
      }
    } else if (is("Position")) {
      if (const Ref<IGrfObject> o = object()) Value = TjivValue(CoordToText(o->Origin(), ObjCoordFormat(), "[%s, %s]"));
    } else if (is("LineLength")) {
      if (const Ref<IGrfObject> o = object()) Value = TjivValue(o->LineLength());
    } else if (is("AreaSize")) {
      if (const Ref<IGrfObject> o = object()) Value = TjivValue(o->AreaSize());
    } else if (is("Select")) {
      if (const Ref<ILayerGrfState> layer = GrfLayerState())
        if (const Ref<ISelectFile> sel = layer->SelectFile()) Value = TjivValue(sel->Exists(idt));
    } else if (is("Lock")) {
      if (const Ref<ILockMgr> locks = GrfLockMgr())
        Value = TjivValue(!locks->Unlocked(FDatabaseName, FGrfTableName, idt, false));
    }
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "TSelectFile.FieldValue: %s (%s)", std::string(e.what()), FieldName);
  }
}

}  // namespace korvi
