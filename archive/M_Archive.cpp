#include "archive/M_Archive.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <utility>

#include "archive/R_ArchivedRecord.h"
#include "base/R_Log.h"
#include "config/T_CfgReg.h"
#include "rtl/DateTime.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

bool IdtIsNull(const TGrfIdt& Idt) { return Idt.Kind == 0 && Idt.Level == 0 && Idt.Specif == 0 && Idt.Number == 0; }

std::string PasswordKey(const std::string& Database, const std::string& Table) {
  return AnsiUpperCase(Database + "\\" + Table);
}

std::uint32_t Thousandths(double Metres) {
  const double v = std::round(Metres * 1000.0);
  return v <= 0 ? 0u : v >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(v);
}

struct TRuleRegistry {
  std::mutex Lock;
  std::map<TjivFileType, TArchiveRecordRule> Rules;
};
TRuleRegistry& RuleRegistry() {
  static TRuleRegistry r;
  return r;
}

TArchiveRecordRule RuleOf(IjivTable& T) {
  const TjivFileType type = T.GetTableInfo().FileType;
  TRuleRegistry& r = RuleRegistry();
  std::lock_guard<std::mutex> g(r.Lock);
  const auto it = r.Rules.find(type);
  return it == r.Rules.end() ? TArchiveRecordRule{} : it->second;
}

struct TReplayListeners {
  std::mutex Lock;
  int NextKey = 1;
  std::map<int, TArchiveReplayListener> Listeners;
};
TReplayListeners& ReplayListeners() {
  static TReplayListeners r;
  return r;
}

// The listeners are called on a copy of the list: one may remove itself or another on the way.
void TellReplayed(const std::vector<TArchiveReplayedRow>& Rows) {
  std::vector<TArchiveReplayListener> listeners;
  {
    TReplayListeners& r = ReplayListeners();
    std::lock_guard<std::mutex> g(r.Lock);
    for (const auto& [key, listener] : r.Listeners) listeners.push_back(listener);
  }
  for (const TArchiveReplayListener& listener : listeners) try {
      listener(Rows);
    } catch (const std::exception& e) {
      WriteLog(mtErr, Format("Archiv změn: %s", std::string(e.what())));
    }
}

TArchiveState Reversed(TArchiveState State) {
  switch (State) {
    case asCreate: return asDelete;
    case asDelete: return asCreate;
    default: return State;
  }
}

}  // namespace

void SetArchiveRecordRule(TjivFileType FileType, TArchiveRecordRule Rule) {
  TRuleRegistry& r = RuleRegistry();
  std::lock_guard<std::mutex> g(r.Lock);
  if (Rule.Prepare || Rule.Written || Rule.Extent || Rule.Removed)
    r.Rules[FileType] = std::move(Rule);
  else
    r.Rules.erase(FileType);
}

int AddArchiveReplayListener(TArchiveReplayListener Listener) {
  if (!Listener) return 0;
  TReplayListeners& r = ReplayListeners();
  std::lock_guard<std::mutex> g(r.Lock);
  const int key = r.NextKey++;
  r.Listeners.emplace(key, std::move(Listener));
  return key;
}

void RemoveArchiveReplayListener(int Key) {
  TReplayListeners& r = ReplayListeners();
  std::lock_guard<std::mutex> g(r.Lock);
  r.Listeners.erase(Key);
}

TArchiveMgr::TArchiveMgr() = default;

TArchiveMgr::~TArchiveMgr() = default;

// --- life and settings ---------------------------------------------------------------------------

void TArchiveMgr::Activate() {
  FActive = true;
  FUndo.clear();
  FRedo.clear();
  LoadHistory();
}

void TArchiveMgr::Deactivate() {
  FActive = false;
  FUndo.clear();
  FRedo.clear();
}

void TArchiveMgr::RegisterRights(const Ref<IRightsReg>& /*Rights*/) {}

void TArchiveMgr::SetUndoDepth(std::int32_t Value) {
  FCfg.UndoDepth = std::clamp<std::int32_t>(Value, 1, ArchiveUndoDepthMax);
  while (static_cast<std::int32_t>(FUndo.size()) > FCfg.UndoDepth) FUndo.pop_front();
}

void TArchiveMgr::LoadConfiguration(const Ref<IMapCfgStore>& Cfg, const std::string& Section) {
  SetUndoDepth(Cfg->ReadInteger(Section, "UndoDepth", TArchiveCfg{}.UndoDepth));
}

void TArchiveMgr::SaveConfiguration(const Ref<IMapCfgStore>& Cfg, const std::string& Section) {
  Cfg->WriteInteger(Section, "UndoDepth", FCfg.UndoDepth);
}

void TArchiveMgr::RegisterConfiguration(const Ref<ICfgReg>& Reg, const std::string& Section,
                                        const std::string& Description) {
  Reg->RegisterFrame(Section, Description, "Krok zpět", TOnActivateCfgUniFrame(&TArchiveMgr::ConfigurationActivated));
}

void TArchiveMgr::ConfigurationActivated(ICfgUniFrame* UniFrame) {
  UniFrame->Numeric(0, 0, "UndoDepth", "Počet kroků zpět", "Kolik posledních akcí lze vrátit", 1, ArchiveUndoDepthMax,
                    1, 60, "", TArchiveCfg{}.UndoDepth);
}

// --- the managers around -------------------------------------------------------------------------

Ref<IjivSession> TArchiveMgr::Session() {
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return nullptr;
  const std::string name = jiv->DefaultSession();
  Ref<IjivSession> s = jiv->Session(name);
  return s ? s : jiv->SessionOpen(name);
}

std::string TArchiveMgr::AppName() {
  const Ref<IAsc> asc = TablesASC();
  return asc ? asc->AppName() : std::string();
}

std::uint32_t TArchiveMgr::AppOwner() {
  const Ref<IAsc> asc = TablesASC();
  return asc ? asc->AppOwner() : 0;
}

// --- recording -----------------------------------------------------------------------------------

void TArchiveMgr::MemoryBegin(const std::string& Caption, const std::vector<std::string>& DatabaseNames,
                              std::uint32_t User, TDateTime StartTime) {
  if (Caption.empty()) WriteLog(mtErr, "MemoryBegin: Nepojmenovaná akce!");
  if (FDepth == 0) {
    const Ref<IAsc> asc = TablesASC();
    FRecording = FActive && (!asc || asc->GetEnabledModule(AppModuleArchive)) && Session();
    FCaption = Caption;
    if (FStepKind == skNormal) FStepCaption = Caption;
    const Ref<ISysAdminMgr> admin = TablesSysAdmin();
    FUser = User != 0 ? User : admin ? admin->ActiveUser() : 0;
    FStartTime = StartTime != 0 ? StartTime : asc ? asc->ServerTime() : Now();
    DropActions();
  }
  ++FDepth;
  if (!FRecording) return;
  for (const std::string& db : DatabaseNames)
    if (!db.empty()) ActionOf(db, true);
}

void TArchiveMgr::DropActions() {
  TArchiveFilesClose close;
  for (TAction& a : FActions) {
    close.Add(a.Acts);
    close.Add(a.Recs);
  }
  FActions.clear();
}

TArchiveMgr::TAction* TArchiveMgr::ActionOf(const std::string& Database, bool Open) {
  for (TAction& a : FActions)
    if (AnsiSameText(a.Database, Database)) return &a;
  if (!Open) return nullptr;
  TAction a;
  a.Database = Database;
  const Ref<IjivSession> session = Session();
  TJivError e;
  if (session) a.Acts = TArchiveActFile::Open(session, Database, ActTableName, AppName(), AppOwner(), false, &e);
  if (a.Acts) a.Recs = TArchiveDbFile::Open(session, Database, DbTableName, AppName(), AppOwner(), false, &e);
  if (!a.Acts || !a.Recs) {
    WriteLog(mtErr, Format("Archiv změn: databázi %s nelze archivovat: %s", Database, JivErrorText(e)));
    return nullptr;
  }
  a.Rec.GroupId = a.Acts->FreeGroupId();
  a.Rec.User = FUser;
  a.Rec.GroupName = FCaption;
  a.Rec.UpdateTime = FStartTime;
  // Set until the outermost MemoryEnd: an action that never got there (the process died) shows
  // as unfinished and is not undone.
  a.Rec.Lock = Now();
  if (!a.Acts->Add(a.Rec)) {
    WriteLog(mtErr, Format("Archiv změn: akci v databázi %s nelze zapsat", Database));
    return nullptr;
  }
  FActions.push_back(std::move(a));
  return &FActions.back();
}

void TArchiveMgr::Record(const Ref<IjivDataSource>& Table, const TGrfIdt& Idt, bool GrfObject,
                         const std::string& ObjectName, const void* OldRec, const void* NewRec) {
  if (!OldRec && !NewRec) {
    WriteLog(mtErr, "MemoryDb: Musí být zadán alespoň jeden záznam!");
    return;
  }
  if (!Table) return;
  if (FDepth == 0) {
    WriteLog(mtErr, "MemoryDb: změna záznamu mimo akci archivu (" + Table->GetName() + ")");
    return;
  }
  if (!FRecording) return;
  const Ref<IjivDatabase> db = Table->GetDatabase();
  if (!db) return;
  TAction* a = ActionOf(db->GetName(), true);
  if (!a) return;
  FPasswords[PasswordKey(a->Database, Table->GetName())] = Table->GetPassword();
  const TArchiveState state = !OldRec ? asCreate : !NewRec ? asDelete : asEdit;
  RecordText(*a, Table->GetName(), Idt, GrfObject, state, OldRec ? Table->RecordToXMLText(OldRec, true, false) : "",
             NewRec ? Table->RecordToXMLText(NewRec, true, false) : "");
  if (GrfObject) {
    if (a->Rec.ObjectName.empty()) a->Rec.ObjectName = ObjectName;
    if (a->Rec.GrfTableName.empty()) a->Rec.GrfTableName = Table->GetName();
    // The area the step touched holds the object where it was and where it is now (a move
    // touches both places).
    if (auto* t = dynamic_cast<IjivTable*>(Table.get())) {
      const TArchiveRecordRule rule = RuleOf(*t);
      TMapRectI r;
      for (const void* rec : {OldRec, NewRec})
        if (rec && rule.Extent && rule.Extent(*t, rec, r)) Widen(*a, r);
    }
  }
}

void TArchiveMgr::Widen(TAction& A, const TMapRectI& Rect) {
  const std::uint32_t y1 = std::min(Rect.P1.Y, Rect.P2.Y), y2 = std::max(Rect.P1.Y, Rect.P2.Y);
  const std::uint32_t x1 = std::min(Rect.P1.X, Rect.P2.X), x2 = std::max(Rect.P1.X, Rect.P2.X);
  TMapRectI& r = A.Rec.Rect;
  if (!A.HasRect) {
    r.P1.Y = y1, r.P1.X = x1, r.P2.Y = y2, r.P2.X = x2;
  } else {
    r.P1.Y = std::min(r.P1.Y, y1), r.P1.X = std::min(r.P1.X, x1);
    r.P2.Y = std::max(r.P2.Y, y2), r.P2.X = std::max(r.P2.X, x2);
  }
  A.HasRect = true;
}

void TArchiveMgr::RecordText(TAction& A, const std::string& TableName, const TGrfIdt& Idt, bool GrfObject,
                             TArchiveState State, const std::string& OldRec, const std::string& NewRec, bool Defer) {
  TArchiveDbRec r{};
  r.GroupId = A.Rec.GroupId;
  r.Id = A.NextId;
  r.TableName.SetText(TableName);
  r.Kind = Idt.Kind;
  r.Level = Idt.Level;
  r.Specif = Idt.Specif;
  r.Number = Idt.Number;
  r.GrfObject = GrfObject ? 1 : 0;
  r.State = State;
  if (!OldRec.empty()) r.OldRec.SetText(OldRec);
  if (!NewRec.empty()) r.NewRec.SetText(NewRec);
  AddArchived(A, r, TableName, GrfObject, Defer);
}

void TArchiveMgr::RecordReversal(TAction& A, const TArchivedRec& R) {
  TArchiveDbRec r{};
  r.GroupId = A.Rec.GroupId;
  r.Id = A.NextId;
  r.TableName.SetText(R.TableName);
  r.Kind = R.Idt.Kind;
  r.Level = R.Idt.Level;
  r.Specif = R.Idt.Specif;
  r.Number = R.Idt.Number;
  r.GrfObject = R.GrfObject ? 1 : 0;
  r.State = Reversed(R.State);
  // The texts the step stored, before and after swapped: each row takes a count of its own,
  // given back when the row is written (ArchiveRecNull).
  for (const auto& [to, from] : {std::pair{&r.OldRec, &R.NewRec}, std::pair{&r.NewRec, &R.OldRec}}) {
    const TjivRef h = JivSlotRef(from);
    JivRefAddRef(h);
    JivSlotSetRef(to, h);
  }
  AddArchived(A, r, R.TableName, R.GrfObject, true);
}

void TArchiveMgr::AddArchived(TAction& A, TArchiveDbRec& R, const std::string& TableName, bool GrfObject,
                              bool Defer) {
  if (Defer) {
    A.Pending.push_back(R);
    R = TArchiveDbRec{};  // the texts went with the pending row
    ++A.NextId;
    ++(GrfObject ? A.Rec.GrfCount : A.Rec.DbCount);
    if (A.Pending.size() >= 1000) FlushPending(A);
    return;
  }
  const bool ok = A.Recs->RecordsAdd(&R, 1);
  ArchiveRecNull(R);
  if (!ok) {
    WriteLog(mtErr, Format("Archiv změn: záznam tabulky %s nelze archivovat", TableName));
    A.Failed = true;
    return;
  }
  ++A.NextId;
  ++(GrfObject ? A.Rec.GrfCount : A.Rec.DbCount);
}

TArchiveMgr::TArchivedRec::TArchivedRec(TArchivedRec&& Other) noexcept
    : TableName(std::move(Other.TableName)), Idt(Other.Idt), GrfObject(Other.GrfObject), State(Other.State),
      OldRec(std::exchange(Other.OldRec, TjivRefSlot{})), NewRec(std::exchange(Other.NewRec, TjivRefSlot{})) {}

TArchiveMgr::TArchivedRec::~TArchivedRec() {
  JivRefRelease(JivSlotRef(&OldRec));
  JivRefRelease(JivSlotRef(&NewRec));
}

void TArchiveMgr::FlushPending(TAction& A) {
  if (A.Pending.empty()) return;
  if (!A.Recs->RecordsAdd(A.Pending.data(), static_cast<int>(A.Pending.size()))) {
    WriteLog(mtErr, Format("Archiv změn: záznamy akce %d nelze archivovat", A.Rec.GroupId));
    A.Failed = true;
  }
  for (TArchiveDbRec& r : A.Pending) ArchiveRecNull(r);
  A.Pending.clear();
}

void TArchiveMgr::MemoryObj(const Ref<IjivDataSource>& Table, const TGrfIdt& Idt, const std::string& ObjectName,
                            const void* OldRec, const void* NewRec) {
  Record(Table, Idt, true, ObjectName, OldRec, NewRec);
}

void TArchiveMgr::MemoryDb(const Ref<IjivDataSource>& Table, const TGrfIdt& Idt, const void* OldRec,
                           const void* NewRec) {
  Record(Table, Idt, false, "", OldRec, NewRec);
}

void TArchiveMgr::MemoryDbArray(const Ref<IjivDataSource>& Table, const TGrfIdt& Idt, const void* OldRecs,
                                int OldCount, const void* NewRecs, int NewCount) {
  if (!Table) return;
  // The old rows go first and the new come after, so that undo (backwards) removes the new rows
  // before the old ones return, whatever keys they share.
  const std::size_t size = static_cast<std::size_t>(Table->GetRecordSize());
  for (int i = 0; OldRecs && i < OldCount; ++i)
    Record(Table, Idt, false, "", static_cast<const std::uint8_t*>(OldRecs) + i * size, nullptr);
  for (int i = 0; NewRecs && i < NewCount; ++i)
    Record(Table, Idt, false, "", nullptr, static_cast<const std::uint8_t*>(NewRecs) + i * size);
}

void TArchiveMgr::MemoryObjInfo(const std::string& DatabaseName, const std::string& ObjectName,
                                const TMapRectF& Rect) {
  if (!Recording()) return;
  TAction* a = ActionOf(DatabaseName, true);
  if (!a) return;
  if (!ObjectName.empty()) a->Rec.ObjectName = ObjectName;
  Widen(*a, TMapRectI{TMapCoordI{Thousandths(Rect.P1.Y), Thousandths(Rect.P1.X)},
                      TMapCoordI{Thousandths(Rect.P2.Y), Thousandths(Rect.P2.X)}});
  a->Touched = true;
}

void TArchiveMgr::MemoryStreet(const std::string& DatabaseName, std::int32_t Street) {
  if (!Recording()) return;
  if (TAction* a = ActionOf(DatabaseName, true)) {
    a->Rec.Street = Street;
    a->Touched = true;
  }
}

void TArchiveMgr::MemoryMark() {
  for (TAction& a : FActions) {
    a.MarkId = a.NextId;
    a.MarkGrf = a.Rec.GrfCount;
    a.MarkDb = a.Rec.DbCount;
  }
}

void TArchiveMgr::MemoryBackToMark() {
  for (TAction& a : FActions) {
    if (a.NextId > a.MarkId && !a.Recs->Delete(a.Rec.GroupId, a.MarkId))
      WriteLog(mtErr, Format("Archiv změn: záznamy akce %d nelze odvolat", a.Rec.GroupId));
    a.NextId = a.MarkId;
    a.Rec.GrfCount = a.MarkGrf;
    a.Rec.DbCount = a.MarkDb;
  }
}

void TArchiveMgr::MemoryEnd() {
  if (FDepth == 0) {
    WriteLog(mtErr, "MemoryEnd: není otevřena žádná akce");
    return;
  }
  if (--FDepth > 0) return;
  CloseStep();
}

bool TArchiveMgr::CloseStep() {
  TStep step;
  step.Caption = FStepCaption;
  bool written = true;
  for (TAction& a : FActions) {
    FlushPending(a);
    written = written && !a.Failed;
    if (a.NextId == 1 && !a.Touched) {
      // A step that changed nothing in this database leaves nothing to undo there.
      a.Acts->Delete(a.Rec.GroupId);
      continue;
    }
    a.Rec.Lock = 0;
    if (!a.Acts->Write(a.Rec)) {
      WriteLog(mtErr, Format("Archiv změn: akci %d nelze dokončit", a.Rec.GroupId));
      written = false;
    }
    step.Actions.emplace_back(a.Database, a.Rec.GroupId);
  }
  DropActions();
  const bool normal = FStepKind == skNormal;
  if (FRecording && normal && !step.Actions.empty()) {
    FUndo.push_back(std::move(step));
    FRedo.clear();
    while (static_cast<std::int32_t>(FUndo.size()) > FCfg.UndoDepth) FUndo.pop_front();
  } else if (!normal) {
    FUndo.push_back(std::move(step));  // taken by Replay
  }
  FRecording = false;
  return written;
}

// --- undo and redo -------------------------------------------------------------------------------

void TArchiveMgr::LoadHistory() {
  // The user's last actions in the archive's database can be undone after a new start too; an
  // action a killed process left unfinished stands among them and is refused. The archived
  // reversals ("Zpět: ", "Znovu: ") are no steps of their own: they moved a step between the
  // undo and the redo list, and do so again here.
  const Ref<IAsc> asc = TablesASC();
  const Ref<IjivSession> session = Session();
  if (!asc || !session || !asc->GetEnabledModule(AppModuleArchive)) return;
  const std::string db = asc->GetAppModuleProxy(AppModuleArchive);
  if (db.empty()) return;
  const Ref<IArchiveActFile> acts = TArchiveActFile::Open(session, db, ActTableName, AppName(), AppOwner(), false);
  if (!acts) return;
  TArchiveFilesClose close;
  close.Add(acts);
  const Ref<ISysAdminMgr> admin = TablesSysAdmin();
  const std::uint32_t user = admin ? admin->ActiveUser() : 0;
  // Read back from the newest, more and more, until the lists no longer depend on what lies
  // before (or the table's start, or 10 000 actions read).
  std::vector<TLoadedAction> seen;  // newest first
  std::size_t wanted = 2 * static_cast<std::size_t>(FCfg.UndoDepth);
  std::int32_t id = acts->FreeGroupId() - 1;
  int scanned = 0;
  TArchiveActRec rec;
  for (;;) {
    for (; id > 0 && scanned < 10000 && seen.size() < wanted; --id, ++scanned) {
      if (!acts->Read(id, rec) || rec.User != user) continue;
      TLoadedAction a{id, rec.GroupName, skNormal};
      const std::string_view caption = rec.GroupName;
      // A reversal is written in one transaction with its rows: it is never left unfinished.
      if (rec.Lock <= 0 && caption.starts_with(ArchiveUndoPrefix))
        a = {id, std::string(caption.substr(ArchiveUndoPrefix.size())), skUndo};
      else if (rec.Lock <= 0 && caption.starts_with(ArchiveRedoPrefix))
        a = {id, std::string(caption.substr(ArchiveRedoPrefix.size())), skRedo};
      seen.push_back(std::move(a));
    }
    std::vector<TLoadedAction> oldest(seen.rbegin(), seen.rend());
    if (RebuildHistory(oldest, db) || id <= 0 || scanned >= 10000) break;
    wanted *= 2;
  }
}

bool TArchiveMgr::RebuildHistory(const std::vector<TLoadedAction>& Actions, const std::string& Database) {
  FUndo.clear();
  FRedo.clear();
  // Whether a reversal found the step it moved, and whether a new step emptied the redo list:
  // otherwise older actions may still hold steps of either list.
  bool missed = false, cleared = false;
  // The newest step of a list with the caption, taken out of it.
  const auto take = [&](std::deque<TStep>& From, const std::string& Caption) {
    for (auto it = From.rbegin(); it != From.rend(); ++it)
      if (it->Caption == Caption) {
        From.erase(std::next(it).base());
        return;
      }
    missed = true;
  };
  for (const TLoadedAction& a : Actions) {
    TStep step{a.Caption, {{Database, a.GroupId}}, {}};
    switch (a.Kind) {
      case skNormal:
        FUndo.push_back(std::move(step));
        FRedo.clear();
        cleared = true;
        break;
      case skUndo:
        take(FUndo, a.Caption);
        FRedo.push_back(std::move(step));
        break;
      case skRedo:
        take(FRedo, a.Caption);
        FUndo.push_back(std::move(step));
        break;
    }
  }
  const bool deep = static_cast<std::int32_t>(FUndo.size()) >= FCfg.UndoDepth;
  while (static_cast<std::int32_t>(FUndo.size()) > FCfg.UndoDepth) FUndo.pop_front();
  return !missed && cleared && deep;
}

bool TArchiveMgr::CanUndo() { return !FUndo.empty(); }
bool TArchiveMgr::CanRedo() { return !FRedo.empty(); }
std::string TArchiveMgr::UndoCaption() { return FUndo.empty() ? std::string() : FUndo.back().Caption; }
std::string TArchiveMgr::RedoCaption() { return FRedo.empty() ? std::string() : FRedo.back().Caption; }
bool TArchiveMgr::Undo() { return Replay(FUndo, FRedo, skUndo); }
bool TArchiveMgr::Redo() { return Replay(FRedo, FUndo, skRedo); }

bool TArchiveMgr::Refuse(const std::string& Text) {
  FLastError = Text;
  WriteLog(mtWrn, Text);
  MessageError("%s", {Text});
  return false;
}

namespace {

// How a record is named to the user: its object, else its table and key.
std::string RecordName(const Ref<IjivTable>& T, std::uint8_t* Rec, const std::string& TableName, const TGrfIdt& Idt) {
  if (!IdtIsNull(Idt))
    return Format("%s: objekt %d/%d/%d/%d", TableName, static_cast<int>(Idt.Kind), static_cast<int>(Idt.Level),
                                             Idt.Specif, Idt.Number);
  std::string key;
  const int index = T->IndexIndex(T->GetPrimaryIndex());
  for (int i = 0; index >= 0 && i < T->GetIndexFieldCount(index); ++i) {
    if (i) key += ", ";
    key += T->GetValueAsString(Rec, T->GetIndexField(index, i));
  }
  return Format("%s: záznam [%s]", TableName, key);
}

// Whether the row is still what the step left. A text archived before the table gained a field
// (a graphic file's band) lacks it: such a text is compared as read into a record of the table's
// layout, with the derived fields set as the rule sets them.
bool LeftAsArchived(const Ref<IjivTable>& T, std::uint8_t* Found, std::uint8_t* After, std::string_view NewText) {
  const std::string now = T->RecordToXMLText(Found, true, false);
  return now == NewText || now == T->RecordToXMLText(After, true, false);
}

// One changed table of a replay: the rule of its file type, the reader of its archived texts and
// the record buffers every row written back goes through (emptied after each row, so that each
// row starts from a clean record as a new buffer would).
class TReplayTable {
public:
  TReplayTable(Ref<IjivTable> Table, TArchiveRecordRule Rule)
      : T(std::move(Table)), FRule(std::move(Rule)), FReader(T),
        FSize(static_cast<std::size_t>(T->GetRecordSize())), FBefore(FSize, 0), FAfter(FSize, 0), FFound(FSize, 0) {}
  TReplayTable(const TReplayTable&) = delete;
  TReplayTable& operator=(const TReplayTable&) = delete;

  // Writes back the record before one archived change; empty when done, else why not.
  std::string Revert(const std::string& TableName, const TGrfIdt& Idt, std::string_view OldText,
                     std::string_view NewText);

private:
  struct TClean {
    TReplayTable& R;
    ~TClean() {
      for (std::vector<std::uint8_t>* b : {&R.FBefore, &R.FAfter, &R.FFound}) {
        R.T->RecordNull(b->data());
        std::fill(b->begin(), b->end(), std::uint8_t{0});
      }
    }
  };

  Ref<IjivTable> T;
  TArchiveRecordRule FRule;
  TArchivedRecordReader FReader;
  std::size_t FSize;
  std::vector<std::uint8_t> FBefore, FAfter, FFound;
};

std::string TReplayTable::Revert(const std::string& TableName, const TGrfIdt& Idt, std::string_view OldText,
                                 std::string_view NewText) {
  T->ActivatePrimaryIndex();
  const int index = T->IndexIndex(T->GetPrimaryIndex());
  if (index < 0) return Format("tabulka %s nemá primární index", TableName);
  const int keys = T->GetIndexFieldCount(index);
  std::string error;
  TClean clean{*this};
  std::uint8_t* before = FBefore.data();
  std::uint8_t* after = FAfter.data();
  std::uint8_t* found = FFound.data();
  const bool hasOld = !OldText.empty(), hasNew = !NewText.empty();
  if (hasOld) {
    if (!FReader.Read(OldText, before, error)) return TableName + ": " + error;
    if (FRule.Prepare) FRule.Prepare(*T, before);
  }
  const auto written = [&](bool Added) {
    if (FRule.Written) FRule.Written(*T, before, Added);
    return std::string();
  };
  if (hasOld && hasNew) {
    // A change that kept the key: the row of the key before is the row the step left when it
    // reads exactly as archived, and the text after need not be read at all (writing the found
    // row as text costs less than reading the text after into a record). Anything else (a
    // changed key, a row changed since, a text of an older layout) takes the full way below.
    T->RecordCopy(before, found, false);
    if (T->RecordFind(found, true, keys) && T->RecordToXMLText(found, true, false) == NewText)
      return T->RecordModify(before, true) ? written(false) : RecordName(T, before, TableName, Idt) + ": " + T->LastErrorStr();
    T->RecordNull(found);
    std::fill(FFound.begin(), FFound.end(), std::uint8_t{0});
  }
  if (hasNew) {
    if (!FReader.Read(NewText, after, error)) return TableName + ": " + error;
    if (FRule.Prepare) FRule.Prepare(*T, after);
    // The row must still be what the step left: a later change is not overwritten.
    T->RecordCopy(after, found, false);
    if (!T->RecordFind(found, true, keys) || !LeftAsArchived(T, found, after, NewText))
      return RecordName(T, after, TableName, Idt) + " byl po této akci změněn";
    if (!hasOld) {
      if (!T->RecordDelete()) return RecordName(T, after, TableName, Idt) + ": " + T->LastErrorStr();
      // What the table keeps beside its rows counts the row no more.
      if (FRule.Removed) FRule.Removed(*T, found);
      return std::string();
    }
    return T->RecordModify(before, true) ? written(false) : RecordName(T, after, TableName, Idt) + ": " + T->LastErrorStr();
  }
  T->RecordCopy(before, found, false);
  if (T->RecordFind(found, false, keys))
    return RecordName(T, before, TableName, Idt) + " byl po této akci znovu založen";
  return T->RecordAdd(before) ? written(true) : RecordName(T, before, TableName, Idt) + ": " + T->LastErrorStr();
}

// Opens the changed tables once per replay: with the password recorded in this run, else with
// the one the program keeps for the table.
class TReplayTables {
public:
  TReplayTables(Ref<IjivManager> Jiv, std::string Session, const std::map<std::string, std::string>& Passwords,
                const TArchiveTablePassword& OnPassword)
      : FJiv(std::move(Jiv)), FSession(std::move(Session)), FPasswords(Passwords), FOnPassword(OnPassword) {}

  // The table, none when it does not open.
  TReplayTable* Table(const std::string& Database, const std::string& Name) {
    const std::string key = PasswordKey(Database, Name);
    auto it = FTables.find(key);
    if (it != FTables.end()) return it->second.get();
    const auto pw = FPasswords.find(key);
    const std::string recorded = pw == FPasswords.end() ? std::string() : pw->second;
    Ref<IjivTable> t = FJiv->TableOpen(FSession, Database, Name, recorded);
    if (!t && FOnPassword) {
      const std::string kept = FOnPassword(Database, Name);
      if (kept != recorded) t = FJiv->TableOpen(FSession, Database, Name, kept);
    }
    std::unique_ptr<TReplayTable> r;
    if (t) {
      TArchiveRecordRule rule = RuleOf(*t);
      r = std::make_unique<TReplayTable>(std::move(t), std::move(rule));
    }
    return (FTables[key] = std::move(r)).get();
  }

private:
  Ref<IjivManager> FJiv;
  std::string FSession;
  const std::map<std::string, std::string>& FPasswords;
  const TArchiveTablePassword& FOnPassword;
  std::map<std::string, std::unique_ptr<TReplayTable>> FTables;
};

}  // namespace

bool TArchiveMgr::Replay(std::deque<TStep>& From, std::deque<TStep>& To, TStepKind Kind) {
  FLastError.clear();
  if (From.empty()) return false;
  if (FDepth > 0) return Refuse("Krok zpět nelze provést, dokud se zapisuje akce archivu.");
  const Ref<IjivManager> jiv = TablesJIV();
  const Ref<IjivSession> session = Session();
  if (!jiv || !session) return Refuse("Archiv změn nemá databáze.");
  const TStep step = From.back();

  // Read the actions and their records before anything is written.
  struct TPart {
    std::string Database;
    Ref<IArchiveActFile> Acts;
    Ref<IArchiveDbFile> Recs;
    TArchiveActRec Act;
    std::vector<TArchivedRec> Rows;
  };
  std::vector<TPart> parts;
  TArchiveFilesClose close;
  for (const auto& [database, groupId] : step.Actions) {
    TPart p;
    p.Database = database;
    p.Acts = TArchiveActFile::Open(session, database, ActTableName, AppName(), AppOwner(), false);
    p.Recs = TArchiveDbFile::Open(session, database, DbTableName, AppName(), AppOwner(), false);
    close.Add(p.Acts);
    close.Add(p.Recs);
    if (!p.Acts || !p.Recs || !p.Acts->Read(groupId, p.Act))
      return Refuse(Format("Akce %d není v archivu změn databáze %s.", groupId, database));
    if (p.Act.Lock > 0)
      return Refuse(Format("Akci \"%s\" nelze vrátit: %s.", p.Act.GroupName, std::string(ArchiveUnfinishedAction)));
    if (OnAcceptArchiveAction && !OnAcceptArchiveAction(p.Act)) {
      FLastError = "akce nebyla přijata";
      return false;
    }
    p.Recs->ReadActionRecs(pmNone, "", groupId, rdForward, [&](void* b) {
      const auto* r = static_cast<const TArchiveDbRec*>(b);
      TArchivedRec a;
      a.TableName = r->TableName.Text();
      a.Idt = TGrfIdt::Make(r->Kind, r->Level, r->Specif, r->Number);
      a.GrfObject = r->GrfObject != 0;
      a.State = static_cast<TArchiveState>(r->State);
      // The texts just read into the batch are live: a count of their own keeps them past it.
      for (const auto& [to, from] : {std::pair{&a.OldRec, &r->OldRec}, std::pair{&a.NewRec, &r->NewRec}}) {
        const TjivRef h = JivSlotRef(from);
        JivRefAddRef(h);
        JivSlotSetRef(to, h);
      }
      p.Rows.push_back(std::move(a));
    });
    parts.push_back(std::move(p));
  }

  // One transaction per database holds the written records and the archived reversal. Every
  // write of every database is done, and checked, before the first commit.
  std::vector<Ref<IjivDatabase>> dbs;  // dbs[i] is the database of parts[i]
  auto rollback = [&] {
    for (const Ref<IjivDatabase>& d : dbs)
      if (d->TransactionInProgress()) d->TransactionRollback();
    for (TAction& a : FActions)
      for (TArchiveDbRec& r : a.Pending) ArchiveRecNull(r);
    DropActions();
    FDepth = 0;
    FRecording = false;
    FStepKind = skNormal;
  };
  for (const TPart& p : parts) {
    Ref<IjivDatabase> d = session->GetDatabase(p.Database);
    if (!d) d = session->DatabaseOpen(p.Database);
    if (!d || !d->TransactionStart(false)) {
      rollback();
      return Refuse(Format("Krok zpět: v databázi %s nelze zahájit transakci.", p.Database));
    }
    dbs.push_back(d);
  }

  FStepKind = Kind;
  FStepCaption = step.Caption;
  std::vector<std::string> names;
  for (const TPart& p : parts) names.push_back(p.Database);
  const std::string prefix(Kind == skUndo ? ArchiveUndoPrefix : ArchiveRedoPrefix);
  const bool wasActive = FActive;
  FActive = true;  // the reversal is archived even where the application switched recording off
  MemoryBegin(prefix + step.Caption, names, 0, 0);
  FActive = wasActive;
  TReplayTables tables(jiv, session->GetName(), FPasswords, OnTablePassword);
  std::string oldText, newText;  // the row's texts, their memory reused from row to row
  const auto textsOf = [&](const TArchivedRec& R) {
    TjivRefHold hold;
    oldText.assign(hold.Text(&R.OldRec));
    newText.assign(hold.Text(&R.NewRec));
  };
  for (auto p = parts.rbegin(); p != parts.rend(); ++p) {
    // With the module switched off since the step, the step is undone but nothing is archived.
    TAction* a = FRecording ? ActionOf(p->Database, true) : nullptr;
    if (FRecording && !a) {
      rollback();
      return Refuse(Format("Akci \"%s\" nelze vrátit: v databázi %s nelze archivovat její vrácení.", step.Caption,
                           p->Database));
    }
    // Rows of one table come in runs: the run's table is looked up once.
    const std::string* runName = nullptr;
    TReplayTable* t = nullptr;
    for (auto r = p->Rows.rbegin(); r != p->Rows.rend(); ++r) {
      textsOf(*r);
      if (!runName || *runName != r->TableName) {
        t = tables.Table(p->Database, r->TableName);
        runName = &r->TableName;
      }
      std::string error = t ? t->Revert(r->TableName, r->Idt, oldText, newText)
                            : Format("tabulku %s nelze otevřít", r->TableName);
      if (!error.empty()) {
        rollback();
        return Refuse(Format("Akci \"%s\" nelze vrátit: %s.", step.Caption, error));
      }
      if (a) RecordReversal(*a, *r);
    }
    if (a) {
      a->Rec.ObjectName = p->Act.ObjectName;
      a->Rec.GrfTableName = p->Act.GrfTableName;
      a->Rec.Street = p->Act.Street;
      a->Rec.Rect = p->Act.Rect;
      a->Touched = true;
    }
  }
  FDepth = 0;
  const bool archived = CloseStep();
  TStep reversal = std::move(FUndo.back());
  FUndo.pop_back();
  FStepKind = skNormal;
  if (!archived) {
    rollback();
    return Refuse(Format("Akci \"%s\" nelze vrátit: její vrácení nelze archivovat.", step.Caption));
  }

  // The engine commits one database at a time. When a commit fails, the databases committed
  // before it are given the step back as it was (the replay of the reversal, each in a
  // transaction of its own) and lose the archived reversal, so that the step stands whole again.
  std::size_t committed = 0;
  while (committed < dbs.size() && dbs[committed]->TransactionCommit()) ++committed;
  if (committed < dbs.size()) {
    const std::string failed = dbs[committed]->GetName();
    const std::string why = dbs[committed]->LastErrorStr();
    rollback();
    const auto reversalIn = [&](const std::string& Database) {
      for (const auto& action : reversal.Actions)
        if (AnsiSameText(action.first, Database)) return action.second;
      return std::int32_t{0};
    };
    const auto putBack = [&](TPart& P, const Ref<IjivDatabase>& D) {
      if (!D->TransactionStart(false)) return false;
      std::string error;
      const std::string* runName = nullptr;
      TReplayTable* t = nullptr;
      for (const TArchivedRec& r : P.Rows) {
        textsOf(r);
        if (!runName || *runName != r.TableName) {
          t = tables.Table(P.Database, r.TableName);
          runName = &r.TableName;
        }
        error = t ? t->Revert(r.TableName, r.Idt, newText, oldText) : Format("tabulku %s nelze otevřít", r.TableName);
        if (!error.empty()) break;
      }
      if (const std::int32_t id = reversalIn(P.Database); error.empty() && id > 0) {
        P.Acts->Delete(id);
        TArchiveActRec left;
        if (!P.Recs->Delete(id, 1) || P.Acts->Read(id, left)) error = Format("akci %d nelze odstranit", id);
      }
      if (error.empty() && D->TransactionCommit()) return true;
      WriteLog(mtErr, Format("Archiv změn: akci \"%s\" nelze v databázi %s vzít zpět: %s", step.Caption, P.Database,
                             error.empty() ? D->LastErrorStr() : error));
      if (D->TransactionInProgress()) D->TransactionRollback();
      return false;
    };
    std::vector<std::string> kept;  // databases where the step stays replayed
    std::vector<TArchiveReplayedRow> keptRows;
    for (std::size_t i = 0; i < committed; ++i)
      if (!putBack(parts[i], dbs[i])) {
        kept.push_back(parts[i].Database);
        for (const TArchivedRec& r : parts[i].Rows)
          keptRows.push_back(TArchiveReplayedRow{parts[i].Database, r.TableName, r.Idt});
      }
    if (!keptRows.empty()) TellReplayed(keptRows);
    if (kept.empty())
      return Refuse(Format("Akci \"%s\" nelze vrátit: transakci databáze %s nelze potvrdit (%s).", step.Caption, failed,
                           why));
    // What stays replayed leaves the step, and its reversal waits for the replay of the rest.
    TStep& rest = From.back();
    std::string keptText;
    for (const std::string& database : kept) {
      std::erase_if(rest.Actions, [&](const auto& action) { return AnsiSameText(action.first, database); });
      if (const std::int32_t id = reversalIn(database); id > 0) rest.Reversed.emplace_back(database, id);
      keptText += (keptText.empty() ? "" : ", ") + database;
    }
    return Refuse(Format("Akci \"%s\" nelze vrátit celou: transakci databáze %s nelze potvrdit (%s). V databázi %s "
                         "zůstala vrácena; zbytek lze vrátit znovu.",
                         step.Caption, failed, why, keptText));
  }
  From.pop_back();
  reversal.Caption = step.Caption;
  reversal.Actions.insert(reversal.Actions.begin(), step.Reversed.begin(), step.Reversed.end());
  if (!reversal.Actions.empty()) To.push_back(std::move(reversal));
  std::vector<TArchiveReplayedRow> replayed;
  for (const TPart& p : parts)
    for (const TArchivedRec& r : p.Rows) replayed.push_back(TArchiveReplayedRow{p.Database, r.TableName, r.Idt});
  TellReplayed(replayed);
  return true;
}

}  // namespace korvi
