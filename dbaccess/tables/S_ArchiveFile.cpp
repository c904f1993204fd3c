#include "dbaccess/tables/S_ArchiveFile.h"

#include <cstring>
#include <limits>
#include <random>
#include <type_traits>

#include "base/R_Log.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

const char* const ArchiveStateNames[4] = {"", "založit", "smazat", "upravit"};

namespace {

const char* const ArchiveInterruptQuestion = "Chcete skutečně přerušit průběh?";
constexpr std::int32_t ArchiveHighestId = std::numeric_limits<std::int32_t>::max();

TjivField ArchiveField(const char* Name, TjivFieldType Type, std::uint16_t Size, const char* Caption,
                       TjivFieldMode Mode = fmData) {
  return TjivField::Make(Name, "", Type, Size, Mode, Caption);
}

TjivTableOpenOptions ArchiveOpenOptions(const std::string& TableName) {
  TjivTableOpenOptions opt{ooCanCreate, ooCanRestructure, ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields,
                           ooTestIndices};
  if (!TableName.empty() && TableName.front() == '<') opt = opt + TjivTableOpenOptions{ooInMemory, ooTemporary};
  return opt;
}

TjivTableInfo ArchiveInfo(TjivFileType Type, std::uint16_t Version, std::int32_t Size, const std::string& AppName,
                          std::uint32_t AppOwner) {
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = Type;
  info.Version = TVersion(Version);
  info.Owner = AppOwner;
  info.AppName = AppName;
  info.RecordSize = Size;
  return info;
}

// A record buffer of the open table's own layout that gives its references back when it goes.
class TArchiveBuf {
public:
  explicit TArchiveBuf(const Ref<IjivTable>& T, int Count = 1)
      : FT(T), FSize(T->GetRecordSize()), FData(static_cast<std::size_t>(FSize) * Count, 0) {}
  ~TArchiveBuf() {
    for (std::size_t i = 0; FSize > 0 && i < FData.size() / FSize; ++i) FT->RecordNull(At(static_cast<int>(i)));
  }
  std::uint8_t* At(int I) { return FData.data() + static_cast<std::size_t>(I) * FSize; }
  int Size() const { return FSize; }

private:
  Ref<IjivTable> FT;
  int FSize;
  std::vector<std::uint8_t> FData;
};

std::int32_t ArchiveGroupIdOf(const std::uint8_t* Buf) {
  std::int32_t v;
  std::memcpy(&v, Buf, 4);
  return v;
}

}  // namespace

const TjivFields ArchiveActFields = MakeJivFields({
    ArchiveField("GroupId", jivInt32, 0, "Číslo akce"),
    ArchiveField("OriginalServerId", jivWord32, 0, "Původní server"),
    ArchiveField("OriginalId", jivWord32, 0, "Původní číslo akce"),
    ArchiveField("DeviceId", jivUniString, 13, "Zařízení"),
    ArchiveField("User", jivWord32, 0, "Uživatel"),
    ArchiveField("Lock", jivDateTime, 0, "Zámek akce"),
    ArchiveField("GrfTableName", jivUniString, 64, "Název grafického souboru"),
    ArchiveField("GroupName", jivUniString, 64, "Název operace"),
    ArchiveField("ObjectName", jivUniString, 64, "Název objektu"),
    ArchiveField("Street", jivInt32, 0, "Ulice"),
    ArchiveField("UpdateTime", jivDateTime, 0, "Datum a čas provedení"),
    ArchiveField("RectY1", jivWord32, 0, "Mez Y1"),
    ArchiveField("RectX1", jivWord32, 0, "Mez X1"),
    ArchiveField("RectY2", jivWord32, 0, "Mez Y2"),
    ArchiveField("RectX2", jivWord32, 0, "Mez X2"),
    ArchiveField("GrfCount", jivInt32, 0, "Objektů změněno"),
    ArchiveField("DbCount", jivInt32, 0, "Záznamů změneno"),
});

const TjivIndices ArchiveActIndices = MakeJivIndices({
    TjivIndex::Make("Id", "GroupId", "Pořadí", true, true, false, true),
    TjivIndex::Make("Original", "OriginalServerId;OriginalId;GroupId", "Původ", false, true, false, false),
    TjivIndex::Make("GroupName", "GroupName;GroupId", "Název operace", false, true, false, false),
    TjivIndex::Make("RectY1", "RectY1", "Meze", false, false, false, false),
});

const TjivFields ArchiveDbFields = MakeJivFields({
    ArchiveField("GroupId", jivInt32, 0, "Číslo skupiny"),
    ArchiveField("Act_User", jivAnsiText, 0, "Uživatel", fmCalculated),
    ArchiveField("Act_GroupName", jivAnsiText, 0, "Název operace", fmCalculated),
    ArchiveField("Act_UpdateTime", jivDateTime, 0, "Datum a čas provedení", fmCalculated),
    ArchiveField("Id", jivInt32, 0, "Pořadí"),
    ArchiveField("TableName", jivAnsiString, 64, "Tabulka"),
    ArchiveField("Kind", jivByte, 0, "Druh objektu"),
    ArchiveField("Level", jivWord16, 0, "Vrstva objektu"),
    ArchiveField("Specif", jivInt32, 0, "Specifikace objektu"),
    ArchiveField("Number", jivInt32, 0, "Číslo objektu"),
    ArchiveField("ObjectName", jivAnsiText, 0, "Jméno objektu", fmCalculated),
    ArchiveField("GrfObject", jivBoolean, 0, "Grafický objekt"),
    ArchiveField("State", jivByte, 0, "Stav záznamu"),
    ArchiveField("OldRec", jivAnsiText, 0, "Starý záznam"),
    ArchiveField("NewRec", jivAnsiText, 0, "Nový záznam"),
});

const TjivIndices ArchiveDbIndices = MakeJivIndices({
    TjivIndex::Make("Id", "GroupId;Id", "Pořadí", true, true, false, false),
    TjivIndex::Make("Idt", "Kind;Level;Specif;Number", "Pořadí", false, false, false, false),
});

void ArchiveRecNull(TArchiveDbRec& Rec) {
  for (TjivRefSlot* s : {&Rec.TableName, &Rec.OldRec, &Rec.NewRec}) s->Clear();
  Rec = TArchiveDbRec{};
}

// --- actions ---

Ref<IArchiveActFile> TArchiveActFile::Open(const Ref<IjivSession>& Session, const std::string& DatabaseName,
                                           const std::string& TableName, const std::string& AppName,
                                           std::uint32_t AppOwner, bool ErrorMsg, TJivError* Error) {
  TJivError e;
  Ref<TArchiveActFile> f =
      OpenAs<TArchiveActFile>(e, Session, omOpen, ArchiveOpenOptions(TableName),
                              ArchiveInfo(ftArchiveAct, 0x0205, 76, AppName, AppOwner), ArchiveActFields,
                              ArchiveActIndices, TJivFullName::Make(DatabaseName, TableName, ""));
  if (Error) *Error = e;
  if (!f && ErrorMsg) MessageJivOpenError("archiv změn - akce", DatabaseName, TableName, JivErrorText(e));
  return f;
}

Ref<IArchiveActFile> TArchiveActFile::ServerOpen(const Ref<IjivSession>& Session, const std::string& DatabaseName,
                                                 const std::string& TableName, const std::string& AppName,
                                                 std::uint32_t AppOwner, TJivError& Error) {
  const TjivTableInfo info = ArchiveInfo(ftArchiveAct, 0x0205, 76, AppName, AppOwner);
  const TJivFullName name = TJivFullName::Make(DatabaseName, TableName, "");
  Ref<TArchiveActFile> f = OpenAs<TArchiveActFile>(
      Error, Session, omOpen,
      TjivTableOpenOptions{ooCanCreate, ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields, ooTestIndices},
      info, ArchiveActFields, ArchiveActIndices, name);
  if (!f) {
    // A table of another version that this client must not restructure: opened as it stands.
    f = OpenAs<TArchiveActFile>(Error, Session, omOpen, TjivTableOpenOptions{ooTestType}, info, TjivFields{},
                                TjivIndices{}, name);
    if (!f) return nullptr;
  }
  const TVersion v = f->FetchTableInfo().Version;
  const int ver = v.Major * 256 + v.Minor;
  if (ver < 0x0204)
    Error = TJivError(jivTblTestVersionDataFailed);
  else if (ver > 0x0205)
    Error = TJivError(jivTblTestVersionProgramFailed);
  return f;
}

bool TArchiveActFile::Old() { return Table()->GetRecordSize() == static_cast<int>(sizeof(TArchiveActBuf4)); }

namespace {

// The buffer of either layout and the value form of an action.
template <class B>
void ArchiveActFromBuf(const B& Buf, TArchiveActRec& Rec) {
  Rec = TArchiveActRec{};
  Rec.GroupId = Buf.GroupId;
  Rec.OriginalServerId = Buf.OriginalServerId;
  Rec.OriginalId = Buf.OriginalId;
  Rec.User = Buf.User;
  Rec.GrfTableName = Buf.GrfTableName.Text();
  Rec.GroupName = Buf.GroupName.Text();
  Rec.ObjectName = Buf.ObjectName.Text();
  Rec.Street = Buf.Street;
  Rec.UpdateTime = Buf.UpdateTime;
  Rec.Rect.P1.Y = Buf.RectY1;
  Rec.Rect.P1.X = Buf.RectX1;
  Rec.Rect.P2.Y = Buf.RectY2;
  Rec.Rect.P2.X = Buf.RectX2;
  Rec.GrfCount = Buf.GrfCount;
  Rec.DbCount = Buf.DbCount;
  if constexpr (std::is_same_v<B, TArchiveActBuf>) {
    Rec.DeviceId = Buf.DeviceId.Text();
    Rec.Lock = Buf.Lock;
  }
}

template <class B>
void ArchiveActToBuf(const TArchiveActRec& Rec, B& Buf) {
  Buf.GroupId = Rec.GroupId;
  Buf.OriginalServerId = Rec.OriginalServerId;
  Buf.OriginalId = Rec.OriginalId;
  Buf.User = Rec.User;
  Buf.GrfTableName.SetText(Rec.GrfTableName);
  Buf.GroupName.SetText(Rec.GroupName);
  Buf.ObjectName.SetText(Rec.ObjectName);
  Buf.Street = Rec.Street;
  Buf.UpdateTime = Rec.UpdateTime;
  Buf.RectY1 = Rec.Rect.P1.Y;
  Buf.RectX1 = Rec.Rect.P1.X;
  Buf.RectY2 = Rec.Rect.P2.Y;
  Buf.RectX2 = Rec.Rect.P2.X;
  Buf.GrfCount = Rec.GrfCount;
  Buf.DbCount = Rec.DbCount;
  if constexpr (std::is_same_v<B, TArchiveActBuf>) {
    Buf.DeviceId.SetText(Rec.DeviceId);
    Buf.Lock = Rec.Lock;
  } else if (Rec.Lock > 0) {
    // The older table has no lock: an unfinished action says so by its name.
    Buf.GroupName.SetText("nedokončená akce");
  }
}

}  // namespace

bool TArchiveActFile::ReadCurrent(TArchiveActRec& Rec) {
  TArchiveBuf b(Table());
  if (!Table()->RecordRead(b.At(0), true)) return false;
  if (Old())
    ArchiveActFromBuf(*reinterpret_cast<const TArchiveActBuf4*>(b.At(0)), Rec);
  else
    ArchiveActFromBuf(*reinterpret_cast<const TArchiveActBuf*>(b.At(0)), Rec);
  return true;
}

bool TArchiveActFile::Write(const TArchiveActRec& Rec) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->ActivatePrimaryIndex();
  TArchiveBuf key(Table());
  std::memcpy(key.At(0), &Rec.GroupId, 4);
  const bool exists = Table()->RecordFind(key.At(0), false, 1);
  TArchiveBuf b(Table());
  if (Old())
    ArchiveActToBuf(Rec, *reinterpret_cast<TArchiveActBuf4*>(b.At(0)));
  else
    ArchiveActToBuf(Rec, *reinterpret_cast<TArchiveActBuf*>(b.At(0)));
  return exists ? Table()->RecordModify(b.At(0), true) : Table()->RecordAdd(b.At(0));
}

bool TArchiveActFile::Add(TArchiveActRec& Rec) {
  // Two clients may find the same free number; the unique index refuses the second add, which
  // then takes the number after the other's. A failure that a new number does not change (the
  // table refuses the row itself) ends the tries.
  if (Rec.GroupId <= 0) Rec.GroupId = FreeGroupId();
  for (int attempt = 0; attempt < 64; ++attempt) {
    TWork w(*this);
    if (!Table()) return false;
    TArchiveBuf b(Table());
    if (Old())
      ArchiveActToBuf(Rec, *reinterpret_cast<TArchiveActBuf4*>(b.At(0)));
    else
      ArchiveActToBuf(Rec, *reinterpret_cast<TArchiveActBuf*>(b.At(0)));
    if (Table()->RecordAdd(b.At(0))) return true;
    const std::int32_t next = FreeGroupId();
    if (next <= Rec.GroupId) return false;
    Rec.GroupId = next;
  }
  return false;
}

void TArchiveActFile::Delete(std::int32_t GroupId) {
  TWork w(*this);
  if (!Table()) return;
  Table()->ActivatePrimaryIndex();
  TArchiveBuf key(Table());
  std::memcpy(key.At(0), &GroupId, 4);
  if (Table()->Seek(key.At(0), true, 1, rdForward)) Table()->RecordDelete();
}

bool TArchiveActFile::Read(std::int32_t GroupId, TArchiveActRec& Rec) {
  Rec = TArchiveActRec{};
  TWork w(*this);
  if (!Table()) return false;
  Table()->ActivatePrimaryIndex();
  TArchiveBuf key(Table());
  std::memcpy(key.At(0), &GroupId, 4);
  return Table()->Seek(key.At(0), true, 1, rdForward) && ReadCurrent(Rec);
}

bool TArchiveActFile::Find(std::uint32_t OriginalServerId, std::uint32_t OriginalId, TArchiveActRec& Rec) {
  Rec = TArchiveActRec{};
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("Original");
  bool ok = Table()->RangeApplyF({OriginalServerId, OriginalId}, {OriginalServerId, OriginalId});
  if (ok) {
    Table()->First();
    ok = ReadCurrent(Rec);
    Table()->RangeClear();
  }
  return ok;
}

std::vector<TArchiveDbHistoryRec> TArchiveActFile::DbHistory(const std::vector<TArchiveDbRec>& Recs) {
  std::vector<TArchiveDbHistoryRec> r;
  for (const TArchiveDbRec& d : Recs) {
    TArchiveDbHistoryRec h;
    h.GroupId = d.GroupId;
    h.Id = d.Id;
    h.State = static_cast<TArchiveState>(d.State);
    h.OldRec = d.OldRec.Text();
    h.NewRec = d.NewRec.Text();
    TArchiveActRec act;
    if (Read(d.GroupId, act)) {
      h.GroupName = act.GroupName;
      h.User = act.User;
      h.UpdateTime = act.UpdateTime;
      h.OriginalServerId = act.OriginalServerId;
      h.OriginalId = act.OriginalId;
    }
    r.push_back(std::move(h));
  }
  return r;
}

std::int32_t TArchiveActFile::FreeGroupId() {
  TWork w(*this);
  if (!Table()) return 0;
  Table()->SetActiveIndex("Id");
  Table()->First();
  TArchiveBuf b(Table());
  return Table()->RecordRead(b.At(0), false) ? ArchiveGroupIdOf(b.At(0)) + 1 : 1;
}

std::uint32_t TArchiveActFile::UniqueOriginalId(std::uint32_t OriginalServer) {
  TWork w(*this);
  if (!Table()) return 0;
  static thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<std::uint32_t> draw(0, 2147483646u);
  Table()->SetActiveIndex("Original");
  TArchiveBuf b(Table());
  for (;;) {
    const std::uint32_t n = draw(random);
    if (!Table()->SeekF({OriginalServer, n}, false) || !Table()->RecordRead(b.At(0), false)) return n;
    std::uint32_t server = 0, id = 0;
    std::memcpy(&server, b.At(0) + 4, 4);
    std::memcpy(&id, b.At(0) + 8, 4);
    if (server != OriginalServer || id != n) return n;
  }
}

// --- records ---

Ref<IArchiveDbFile> TArchiveDbFile::Open(const Ref<IjivSession>& Session, const std::string& DatabaseName,
                                         const std::string& TableName, const std::string& AppName,
                                         std::uint32_t AppOwner, bool ErrorMsg, TJivError* Error) {
  TJivError e;
  Ref<TArchiveDbFile> f =
      OpenAs<TArchiveDbFile>(e, Session, omOpen, ArchiveOpenOptions(TableName),
                             ArchiveInfo(ftArchiveDb, 0x0201, 33, AppName, AppOwner), ArchiveDbFields,
                             ArchiveDbIndices, TJivFullName::Make(DatabaseName, TableName, ""));
  if (Error) *Error = e;
  if (!f && ErrorMsg) MessageJivOpenError("archiv změn - záznamy", DatabaseName, TableName, JivErrorText(e));
  return f;
}

Ref<IArchiveDbFile> TArchiveDbFile::ServerOpen(const Ref<IjivSession>& Session, const std::string& DatabaseName,
                                               const std::string& TableName, const std::string& AppName,
                                               std::uint32_t AppOwner, TJivError& Error) {
  return OpenAs<TArchiveDbFile>(Error, Session, omOpen,
                                TjivTableOpenOptions{ooCanCreate, ooTestType, ooTestRecordSize, ooTestFields},
                                ArchiveInfo(ftArchiveDb, 0x0201, 33, AppName, AppOwner), ArchiveDbFields,
                                ArchiveDbIndices, TJivFullName::Make(DatabaseName, TableName, ""));
}

bool TArchiveDbFile::ApplyGroupRange(std::int32_t GroupId, std::int32_t FromId) {
  Table()->ActivatePrimaryIndex();
  return Table()->RangeApplyF({GroupId, FromId}, {GroupId, ArchiveHighestId});
}

bool TArchiveDbFile::RecordsAdd(const TArchiveDbRec* Recs, int Count) {
  TWork w(*this);
  if (!Table()) return false;
  return Count <= 0 || Table()->RecordsAdd(Recs, Count);
}

bool TArchiveDbFile::Delete(std::int32_t GroupId, std::int32_t FromId) {
  TWork w(*this);
  if (!Table() || !ApplyGroupRange(GroupId, FromId)) return false;
  const bool ok = Table()->Clear();
  Table()->RangeClear();
  return ok;
}

std::vector<TArchiveDbRec> TArchiveDbFile::DbHistory(const std::vector<TGrfIdt>& Idts, const std::string& TableName) {
  std::vector<TArchiveDbRec> r;
  TWork w(*this);
  if (!Table()) return r;
  Table()->SetActiveIndex("Idt");
  for (const TGrfIdt& idt : Idts) {
    const TjivValues key{static_cast<std::int32_t>(idt.Kind), static_cast<std::int32_t>(idt.Level), idt.Specif,
                         idt.Number};
    if (!Table()->RangeApplyF(key, key)) continue;
    // The table name is compared here, not handed to a filter: it is data, never a condition.
    Table()->First();
    TArchiveDbRec rec{};
    while (Table()->RecordRead(&rec, true)) {
      if (AnsiSameText(rec.TableName.Text(), TableName)) {
        r.push_back(rec);
        rec = TArchiveDbRec{};  // the references now belong to the result
      } else {
        ArchiveRecNull(rec);
      }
      if (!Table()->Next()) break;
    }
    ArchiveRecNull(rec);
    Table()->RangeClear();
  }
  return r;
}

TReadResult TArchiveDbFile::ReadActionRecs(TProgressMode Progress, const std::string& ProgressCaption,
                                           std::int32_t GroupId, TjivTableReadingDirection Direction,
                                           const TRecReadProc& ReadProc) {
  TWork w(*this);
  if (!Table() || !ApplyGroupRange(GroupId, 0)) return lrError;
  const TReadResult r = TJivFile::ReadRecords(Progress, ProgressCaption, Table(), "", true, Direction, ReadProc);
  Table()->RangeClear();
  return r;
}

TReadResult TArchiveDbFile::ReadActionRecs(TProgressMode Progress, const std::string& ProgressCaption,
                                           std::int32_t GroupId, std::int32_t FromDbId, int MaxCount,
                                           const TRecsReadProc& ReadProc) {
  TWork w(*this);
  if (!Table() || MaxCount < 1 || !ApplyGroupRange(GroupId, FromDbId)) return lrError;
  TReadResult result = lrOK;
  ProgressStart(Progress, Table()->GetRecordCount(), ProgressCaption, ArchiveInterruptQuestion);
  {
    TArchiveBuf buf(Table(), MaxCount);
    Table()->First();
    int count = 0;
    while (Table()->RecordsRead(buf.At(0), MaxCount, count, true, rdForward) && count > 0) {
      if (ReadProc) {
        std::vector<void*> recs;
        for (int i = 0; i < count; ++i) recs.push_back(buf.At(i));
        ReadProc(recs);
      }
      for (int i = 0; i < count; ++i) Table()->RecordNullDynFields(buf.At(i));
      ProgressIncrement(count);
      if (ProgressInterrupted()) {
        result = lrAbort;
        break;
      }
      if (count < MaxCount) break;
    }
  }
  ProgressDone();
  Table()->RangeClear();
  return result;
}

bool TArchiveDbFile::Find(std::int32_t GroupId, std::int32_t Id, TArchiveDbRec& Rec) {
  ArchiveRecNull(Rec);
  TWork w(*this);
  if (!Table()) return false;
  Table()->ActivatePrimaryIndex();
  Rec.GroupId = GroupId;
  Rec.Id = Id;
  return Table()->RecordFind(&Rec, true, 2);
}

bool TArchiveDbFile::ActMove(std::int32_t OldId, std::int32_t NewId, const Ref<IArchiveDbFile>& Dest) {
  TWork w(*this);
  if (!Table() || !Dest || !ApplyGroupRange(OldId, 0)) return false;
  constexpr int batch = 1000;
  bool complete = true;
  ProgressStart(pmProgress, Table()->GetRecordCount(), FormatFloat("#,##0", OldId), ArchiveInterruptQuestion);
  {
    std::vector<TArchiveDbRec> buf(batch);
    Table()->First();
    int count = 0;
    while (Table()->RecordsRead(buf.data(), batch, count, true, rdForward) && count > 0) {
      for (int i = 0; i < count; ++i) buf[i].GroupId = NewId;
      const bool added = Dest->RecordsAdd(buf.data(), count);
      for (int i = 0; i < count; ++i) Table()->RecordNull(&buf[i]);
      ProgressIncrement(count);
      if (!added || ProgressInterrupted()) {
        complete = false;
        break;
      }
      if (count < batch) break;
    }
  }
  ProgressDone();
  // The source goes only when the destination holds all of it.
  const bool ok = complete && Table()->Clear();
  Table()->RangeClear();
  return ok;
}

}  // namespace korvi
