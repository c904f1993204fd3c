#include "layers/external/zudu/S_ZuduDatFile.h"

#include <cstring>

#include "base/R_Log.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "objects/R_GrfStream.h"

namespace korvi {

namespace {

#pragma pack(push, 1)
// The record buffer of the data fields, in table order.
struct TZuduDatBuf {
  std::int32_t Id;
  std::uint32_t RectY1, RectX1, RectY2, RectX2;
  std::int32_t Count;
  TjivRefSlot Ec;
  std::uint16_t Rok;
  std::int32_t PorCis;
  std::int32_t ArchCis;
  TjivRefSlot Nazev;
  std::uint8_t Stav;
  double DatumPrevzeti;
  double DatumRealizace;
  std::int32_t Katastr;
  TjivRefSlot Investor;
  std::int32_t DruhZamereni;
  TjivRefSlot Poznamka;
  double CreationTime;
  std::uint32_t CreationUser;
  double UpdateTime;
  std::uint32_t UpdateUser;
};
#pragma pack(pop)
static_assert(sizeof(TZuduDatBuf) == 99);

// A buffer that owns the references it holds.
struct TZuduDatHold {
  TZuduDatBuf B{};
  TZuduDatHold() = default;
  explicit TZuduDatHold(const TZuduDatRec& R) {
    B.Id = R.Id;
    B.RectY1 = R.Rect.P1.Y;
    B.RectX1 = R.Rect.P1.X;
    B.RectY2 = R.Rect.P2.Y;
    B.RectX2 = R.Rect.P2.X;
    B.Count = R.Count;
    B.Ec.SetText(R.Ec);
    B.Rok = R.Rok;
    B.PorCis = R.PorCis;
    B.ArchCis = R.ArchCis;
    B.Nazev.SetText(R.Nazev);
    B.Stav = R.Stav;
    B.DatumPrevzeti = R.DatumPrevzeti;
    B.DatumRealizace = R.DatumRealizace;
    B.Katastr = R.Katastr;
    B.Investor.SetText(R.Investor);
    B.DruhZamereni = R.DruhZamereni;
    B.Poznamka.SetText(R.Poznamka);
    B.CreationTime = R.Historie.CreationTime;
    B.CreationUser = R.Historie.CreationUser;
    B.UpdateTime = R.Historie.UpdateTime;
    B.UpdateUser = R.Historie.UpdateUser;
  }
  ~TZuduDatHold() { Release(); }
  void Release() {
    B.Ec.Clear();
    B.Nazev.Clear();
    B.Investor.Clear();
    B.Poznamka.Clear();
  }
  TZuduDatHold(const TZuduDatHold&) = delete;
  TZuduDatHold& operator=(const TZuduDatHold&) = delete;
};

TZuduDatRec RecOf(const TZuduDatBuf& B) {
  TZuduDatRec r;
  r.Id = B.Id;
  r.Rect.P1 = {B.RectY1, B.RectX1};
  r.Rect.P2 = {B.RectY2, B.RectX2};
  r.Count = B.Count;
  r.Ec = B.Ec.Text();
  r.Rok = B.Rok;
  r.PorCis = B.PorCis;
  r.ArchCis = B.ArchCis;
  r.Nazev = B.Nazev.Text();
  r.Stav = B.Stav;
  r.DatumPrevzeti = B.DatumPrevzeti;
  r.DatumRealizace = B.DatumRealizace;
  r.Katastr = B.Katastr;
  r.Investor = B.Investor.Text();
  r.DruhZamereni = B.DruhZamereni;
  r.Poznamka = B.Poznamka.Text();
  r.Historie.CreationTime = B.CreationTime;
  r.Historie.CreationUser = B.CreationUser;
  r.Historie.UpdateTime = B.UpdateTime;
  r.Historie.UpdateUser = B.UpdateUser;
  return r;
}

TjivTableOpenOptions ZuduOptions(bool CanCreate) {
  TjivTableOpenOptions o{ooCanRestructure, ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields, ooTestIndices};
  if (CanCreate) o.Include(ooCanCreate);
  return o;
}

}  // namespace

bool operator==(const TZuduDatRec& A, const TZuduDatRec& B) {
  return A.Id == B.Id && A.Rect.P1 == B.Rect.P1 && A.Rect.P2 == B.Rect.P2 && A.Count == B.Count && A.Ec == B.Ec &&
         A.Rok == B.Rok && A.PorCis == B.PorCis && A.ArchCis == B.ArchCis && A.Nazev == B.Nazev &&
         A.Stav == B.Stav && A.DatumPrevzeti == B.DatumPrevzeti && A.DatumRealizace == B.DatumRealizace &&
         A.Katastr == B.Katastr && A.Investor == B.Investor && A.DruhZamereni == B.DruhZamereni &&
         A.Poznamka == B.Poznamka && A.Historie == B.Historie;
}

bool ZuduRectEmpty(const TMapRectI& R) { return R.P1.Y == 0 && R.P1.X == 0 && R.P2.Y == 0 && R.P2.X == 0; }

TGrfIdt ZuduActionIdt(std::int32_t Action) { return TGrfIdt::Make(0, 0, 0, Action); }

const TjivFields ZuduDatFields = MakeJivFields({
    TjivField::Make("Select", "", jivBoolean, 0, fmCalculated, "Výběr"),
    TjivField::Make("Documents", "", jivInt32, 0, fmCalculated, "Připojené dokumenty"),
    TjivField::Make("Id", "", jivInt32, 0, fmData, "Číslo akce"),
    TjivField::Make("RectY1", "", jivWord32, 0, fmData, "Mez Y1"),
    TjivField::Make("RectX1", "", jivWord32, 0, fmData, "Mez X1"),
    TjivField::Make("RectY2", "", jivWord32, 0, fmData, "Mez Y2"),
    TjivField::Make("RectX2", "", jivWord32, 0, fmData, "Mez X2"),
    TjivField::Make("Count", "", jivInt32, 0, fmData, "Počet objektů"),
    TjivField::Make("Ec", "Id", jivAnsiString, 32, fmData, "Evidenční číslo"),
    TjivField::Make("Rok", "", jivWord16, 0, fmData, "Rok"),
    TjivField::Make("PorCis", "", jivInt32, 0, fmData, "Pořadové číslo ZUDU"),
    TjivField::Make("ArchCis", "", jivInt32, 0, fmData, "Archivní číslo"),
    TjivField::Make("Nazev", "", jivAnsiString, 50, fmData, "Název akce"),
    TjivField::Make("Stav", "", jivByte, 0, fmData, "Stav"),
    TjivField::Make("DatumPrevzeti", "Datum", jivDate, 0, fmData, "Datum převzetí"),
    TjivField::Make("DatumRealizace", "", jivDate, 0, fmData, "Datum realizace"),
    TjivField::Make("Katastr", "", jivInt32, 0, fmData, "Katastr"),
    TjivField::Make("Katastr_Nazev", "", jivInt32, 0, fmCalculated, "Název katastru"),
    TjivField::Make("Investor", "", jivAnsiString, 45, fmData, "Investor"),
    TjivField::Make("DruhZamereni", "", jivInt32, 0, fmData, "Druh zaměření"),
    TjivField::Make("Poznamka", "", jivAnsiText, 0, fmData, "Poznámka"),
    TjivField::Make("CreationTime", "", jivDateTime, 0, fmData, "Datum založení"),
    TjivField::Make("CreationUser", "", jivWord32, 0, fmData, "Založil"),
    TjivField::Make("UpdateTime", "", jivDateTime, 0, fmData, "Datum aktualizace"),
    TjivField::Make("UpdateUser", "", jivWord32, 0, fmData, "Aktualizoval"),
});

const TjivIndices ZuduDatIndices = MakeJivIndices({
    TjivIndex::Make("Id", "Id", "Číslo akce", true, true, false, false),
    TjivIndex::Make("Ec", "Ec", "Evidenční číslo", false, true, false, false),
    TjivIndex::Make("Rok", "Rok;PorCis;Id", "Rok, Pořadové číslo", false, true, false, false),
    TjivIndex::Make("PorCis", "PorCis;Id", "Pořadové číslo", false, true, false, false),
    TjivIndex::Make("Nazev", "Nazev;Id", "Název akce", false, true, false, false),
    TjivIndex::Make("Investor", "Investor;Id", "Investor", false, true, false, false),
});

TjivTableInfo TZuduDatFile::TableInfo() {
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = ftZuduDb;
  info.Version = TVersion(0x0104);
  info.RecordSize = static_cast<std::int32_t>(sizeof(TZuduDatBuf));
  return info;
}

TZuduDatFile::TZuduDatFile(const Ref<IjivSession>& Session, TJivOpenMode OpenMode, TjivTableOpenOptions Options,
                           const TJivFullName& FullName)
    : TJivFile(Session, OpenMode, Options, TableInfo(), ZuduDatFields, ZuduDatIndices, FullName) {}

TZuduDatFile::~TZuduDatFile() {
  try {
    Close();
  } catch (...) {
  }
}

Ref<IZuduDatFile> TZuduDatFile::Open(const std::string& DatabaseName, const std::string& TableName, bool CanCreate,
                                     TJivError& Error) {
  Error = TJivError(jivNotImplemented);
  if (!CheckTableInterfaces("TZuduDatFile.Open", cmiJiv)) return nullptr;
  const Ref<IjivManager> jiv = TablesJIV();
  return OpenAs<TZuduDatFile>(Error, jiv->SessionOpen(jiv->DefaultSession()), omOpen, ZuduOptions(CanCreate),
                              TJivFullName::Make(DatabaseName, TableName, ""));
}

Ref<IZuduDatFile> TZuduDatFile::Attach(const std::string& DatabaseName, const std::string& TableName,
                                       bool CanCreate) {
  if (!CheckTableInterfaces("TZuduDatFile.Open", cmiJiv)) return nullptr;
  const Ref<IjivManager> jiv = TablesJIV();
  return AttachAs<TZuduDatFile>(jiv->SessionOpen(jiv->DefaultSession()), omAttach, ZuduOptions(CanCreate),
                                TJivFullName::Make(DatabaseName, TableName, ""));
}

void TZuduDatFile::AfterOpen() {
  if (!FDocs) FDocs = AttachDocumentLinkFile(FetchSessionName(), FetchDatabaseName(), "", ZuduDocTable);
}

void TZuduDatFile::BeforeClose() {}

Ref<IDocumentLinkFile> TZuduDatFile::DocFile() {
  TWork w(*this);
  return FDocs;
}

bool TZuduDatFile::ReadList(TZuduActionList& List) {
  List.clear();
  if (!Table()) return false;
  Ref<IStreamAdapter> s = NewMemoryIStream();
  if (!Table()->TableStreamRead(ZuduActionsStream, s)) return true;  // no stream: no list yet
  std::vector<std::uint8_t> buffer;
  std::int64_t start = 0;
  const std::int64_t size = s->GetSize();
  buffer.resize(static_cast<std::size_t>(size > 0 ? size : 0));
  s->SetPosition(0);
  std::uint32_t got = 0;
  if (!buffer.empty()) s->Read(buffer.data(), static_cast<std::uint32_t>(buffer.size()), &got);
  (void)start;
  return DecodeZuduActions(buffer.data(), got, List);
}

bool TZuduDatFile::StoreList(const TZuduActionList& List) {
  if (!Table()) return false;
  Ref<IStreamAdapter> s = BytesToIStream(EncodeZuduActions(List));
  s->SetPosition(0);
  return Table()->TableStreamWrite(ZuduActionsStream, s);
}

TZuduActionList TZuduDatFile::StoredActions() {
  TWork w(*this);
  TZuduActionList list;
  ReadList(list);
  return list;
}

TZuduActionList TZuduDatFile::Actions() {
  TWork w(*this);
  TZuduActionList list;
  if (!Table()) return list;
  const bool read = ReadList(list);
  if (!read || list.size() != static_cast<std::size_t>(Table()->GetRecordCount())) {
    RecalcActions();
    ReadList(list);
  }
  return list;
}

void TZuduDatFile::RecalcActions() {
  TWork w(*this);
  if (!Table()) return;
  TZuduActionList list;
  const std::string active = Table()->GetActiveIndex();
  Table()->SetActiveIndex("Id");
  const TReadResult r = TJivFile::ReadRecords(pmNone, "", Table(), "", false, rdForward, [&](void* Buffer) {
    list.push_back(static_cast<const TZuduDatBuf*>(Buffer)->Id);
  });
  Table()->SetActiveIndex(active);
  if (r != lrOK) {
    WriteLog(mtErr, "TZuduDatFile.RecalcActions: Chyba při vykonání Sql dotazu na tabulku " + FetchTableName());
    list.clear();
  }
  if (!StoreList(list))
    WriteLog(mtErr, "TZuduDatFile.RecalcActions: Chyba při zápisu akcí u tabulky " + FetchTableName());
}

std::int32_t TZuduDatFile::LastFreeNumber() {
  TWork w(*this);
  if (!Table()) return 0;
  Table()->SetActiveIndex("ID");
  Table()->Last();
  TZuduDatHold h;
  if (!Table()->RecordRead(&h.B, false)) return 1;
  return h.B.Id + 1;
}

bool TZuduDatFile::FindBy(const std::string& Index, const TjivValue& Key, TZuduDatRec* Rec) {
  if (!Table()) return false;
  TZuduDatHold h;
  Table()->SetActiveIndex(Index);
  const bool found = Table()->RecordFindF({Key}, &h.B, true);
  Table()->ActivatePrimaryIndex();
  if (found && Rec) *Rec = RecOf(h.B);
  return found;
}

bool TZuduDatFile::RecordExists(std::int32_t Action) {
  TWork w(*this);
  return FindBy("ID", TjivValue(static_cast<std::int64_t>(Action)), nullptr);
}

bool TZuduDatFile::EcExists(const std::string& Ec) {
  TWork w(*this);
  return FindBy("EC", TjivValue(Ec), nullptr);
}

bool TZuduDatFile::RecordRead(std::int32_t Action, TZuduDatRec& Rec) {
  TWork w(*this);
  Rec = TZuduDatRec{};
  return FindBy("ID", TjivValue(static_cast<std::int64_t>(Action)), &Rec);
}

bool TZuduDatFile::RecordRead(const std::string& Ec, TZuduDatRec& Rec) {
  TWork w(*this);
  Rec = TZuduDatRec{};
  return FindBy("EC", TjivValue(Ec), &Rec);
}

bool TZuduDatFile::RecordWrite(const TZuduDatRec& Rec) {
  TWork w(*this);
  if (!Table()) return false;
  TZuduDatHold h(Rec);
  if (!Table()->RecordWrite(&h.B)) return false;
  ListAdd(Rec.Id);
  return true;
}

bool TZuduDatFile::RecordInsert(const TZuduDatRec& Rec) {
  TWork w(*this);
  if (!Table()) return false;
  if (FindBy("ID", TjivValue(static_cast<std::int64_t>(Rec.Id)), nullptr)) return false;
  TZuduDatHold h(Rec);
  if (!Table()->RecordAdd(&h.B)) return false;
  ListAdd(Rec.Id);
  return true;
}

void TZuduDatFile::ListAdd(std::int32_t Id) {
  TZuduActionList list;
  ReadList(list);
  const bool added = ZuduActionInsert(list, Id);
  if (list.size() != static_cast<std::size_t>(Table()->GetRecordCount()))
    RecalcActions();
  else if (added)
    StoreList(list);
}

bool TZuduDatFile::RecordDelete(std::int32_t Action) {
  TWork w(*this);
  if (!Table()) return false;
  TZuduDatHold h;
  Table()->ActivatePrimaryIndex();
  if (!Table()->RecordFindF({TjivValue(static_cast<std::int64_t>(Action))}, &h.B, false)) return false;
  if (!Table()->RecordDelete()) return false;
  TZuduActionList list;
  ReadList(list);
  ZuduActionRemove(list, Action);
  if (list.size() != static_cast<std::size_t>(Table()->GetRecordCount()))
    RecalcActions();
  else
    StoreList(list);
  return true;
}

bool TZuduDatFile::Clear() {
  TWork w(*this);
  if (!Table() || !Table()->Clear()) return false;
  StoreList({});
  return true;
}

void TZuduDatFile::StoredProcedure(const void* Rec, int, const std::string& FieldName, TjivValue& Value) {
  if (!Rec) return;
  const auto* b = static_cast<const TZuduDatBuf*>(Rec);
  if (FieldName == "Documents") {
    Value = TjivValue(static_cast<std::int64_t>(FDocs ? FDocs->CountDocs(ZuduActionIdt(b->Id)) : 0));
  } else if (FieldName == "CreationUser" || FieldName == "UpdateUser") {
    if (Ref<ISysAdminMgr> admin = TablesSysAdmin())
      Value = TjivValue(admin->GetUserName(FieldName == "CreationUser" ? b->CreationUser : b->UpdateUser));
  }
}

}  // namespace korvi
