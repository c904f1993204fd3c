#include "layers/network/road/S_RoadNetFiles.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "base/R_Log.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/network/R_StnTableOpen.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

constexpr const char* RoadCaller = "TRoadFile.Open";
constexpr const char* RoadLapCaller = "TRoadLapFile.Open";
constexpr const char* JunctionCaller = "TJunctionFile.Open";
constexpr int NamesBatch = 1000;
constexpr std::int32_t RangeLow = -std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t RangeHigh = std::numeric_limits<std::int32_t>::max();

#pragma pack(push, 1)
struct TRoadLapBuf {
  std::uint8_t Kind;
  std::uint16_t Level;
  std::int32_t Specif;
  std::int32_t Number;
  std::int32_t Junction1;
  std::int32_t Junction2;
  TjivRefSlot RoadNumber;
  TjivRefSlot RoadChar;
  std::uint8_t RoadDirection;
  std::uint8_t RoadClass;
  std::int16_t Inter[4];
  std::int32_t RoadOrder;
  std::uint8_t StatInclude;
  std::uint8_t StatSwap;
  float Stat1;
  float Stat2;
  double MapLength;
  double Length;
  TjivRefSlot Comment;
  TDateTime CreationTime;
  std::uint32_t CreationUser;
  TDateTime UpdateTime;
  std::uint32_t UpdateUser;
};

struct TJunctionBuf {
  std::uint8_t Kind;
  std::uint16_t Level;
  std::int32_t Specif;
  std::int32_t Number;
  std::int32_t JunctionNumber;
  std::uint8_t JunctionCharacter;
  TjivRefSlot JunctionNumRD;
  TjivRefSlot MainRoadNumber;
  TjivRefSlot SecondRoadNumber;
  TjivRefSlot Comment;
  TDateTime CreationTime;
  std::uint32_t CreationUser;
  TDateTime UpdateTime;
  std::uint32_t UpdateUser;
};

struct TRoadBuf {
  TjivRefSlot RoadNumber;
  std::uint8_t RoadClass;
  TjivRefSlot Comment;
  TDateTime CreationTime;
  std::uint32_t CreationUser;
  TDateTime UpdateTime;
  std::uint32_t UpdateUser;
};
#pragma pack(pop)
static_assert(sizeof(TRoadLapBuf) == 95);
static_assert(sizeof(TJunctionBuf) == 56);
static_assert(sizeof(TRoadBuf) == 33);

// A record buffer whose texts go back to the reference table when it goes.
struct TRoadLapHold {
  TRoadLapBuf B{};
  TRoadLapHold() = default;
  explicit TRoadLapHold(const TRoadLapRec& R) {
    B.Kind = R.Idt.Kind;
    B.Level = R.Idt.Level;
    B.Specif = R.Idt.Specif;
    B.Number = R.Idt.Number;
    B.Junction1 = R.RoadLap.Junction1;
    B.Junction2 = R.RoadLap.Junction2;
    B.RoadNumber.SetText(R.RoadNumber);
    B.RoadChar.SetText(R.RoadChar);
    B.RoadDirection = R.RoadDirection;
    B.RoadClass = R.RoadClass;
    for (int i = 0; i < 4; ++i) B.Inter[i] = R.Inter[std::size_t(i)];
    B.RoadOrder = R.RoadOrder;
    B.StatInclude = R.StatInclude ? 1 : 0;
    B.StatSwap = R.Stat.Swap ? 1 : 0;
    B.Stat1 = R.Stat.Stat1;
    B.Stat2 = R.Stat.Stat2;
    B.MapLength = R.MapLength;
    B.Length = R.Length;
    B.Comment.SetText(R.Comment);
    B.CreationTime = R.History.CreationTime;
    B.CreationUser = R.History.CreationUser;
    B.UpdateTime = R.History.UpdateTime;
    B.UpdateUser = R.History.UpdateUser;
  }
  ~TRoadLapHold() {
    B.RoadNumber.Clear();
    B.RoadChar.Clear();
    B.Comment.Clear();
  }
  TRoadLapHold(const TRoadLapHold&) = delete;
  TRoadLapHold& operator=(const TRoadLapHold&) = delete;
};

TRoadLapRec RecOf(const TRoadLapBuf& B) {
  TRoadLapRec r;
  r.Idt = TGrfIdt::Make(B.Kind, B.Level, B.Specif, B.Number);
  r.RoadLap = {B.Junction1, B.Junction2};
  r.RoadNumber = B.RoadNumber.Text();
  r.RoadChar = B.RoadChar.Text();
  r.RoadDirection = B.RoadDirection;
  r.RoadClass = TRoadClass(B.RoadClass);
  for (int i = 0; i < 4; ++i) r.Inter[std::size_t(i)] = B.Inter[i];
  r.RoadOrder = B.RoadOrder;
  r.StatInclude = B.StatInclude != 0;
  r.Stat.Swap = B.StatSwap != 0;
  r.Stat.Stat1 = B.Stat1;
  r.Stat.Stat2 = B.Stat2;
  r.MapLength = B.MapLength;
  r.Length = B.Length;
  r.Comment = B.Comment.Text();
  r.History = {B.CreationTime, B.CreationUser, B.UpdateTime, B.UpdateUser};
  return r;
}

struct TJunctionHold {
  TJunctionBuf B{};
  TJunctionHold() = default;
  explicit TJunctionHold(const TJunctionRec& R) {
    B.Kind = R.Idt.Kind;
    B.Level = R.Idt.Level;
    B.Specif = R.Idt.Specif;
    B.Number = R.Idt.Number;
    B.JunctionNumber = R.JunctionNumber;
    B.JunctionCharacter = R.JunctionCharacter;
    B.JunctionNumRD.SetText(R.JunctionNumRD);
    B.MainRoadNumber.SetText(R.MainRoadNumber);
    B.SecondRoadNumber.SetText(R.SecondRoadNumber);
    B.Comment.SetText(R.Comment);
    B.CreationTime = R.History.CreationTime;
    B.CreationUser = R.History.CreationUser;
    B.UpdateTime = R.History.UpdateTime;
    B.UpdateUser = R.History.UpdateUser;
  }
  ~TJunctionHold() {
    B.JunctionNumRD.Clear();
    B.MainRoadNumber.Clear();
    B.SecondRoadNumber.Clear();
    B.Comment.Clear();
  }
  TJunctionHold(const TJunctionHold&) = delete;
  TJunctionHold& operator=(const TJunctionHold&) = delete;
  TJunctionRec Rec() const {
    TJunctionRec r;
    r.Idt = TGrfIdt::Make(B.Kind, B.Level, B.Specif, B.Number);
    r.JunctionNumber = B.JunctionNumber;
    r.JunctionCharacter = TJunctionCharacter(B.JunctionCharacter);
    r.JunctionNumRD = B.JunctionNumRD.Text();
    r.MainRoadNumber = B.MainRoadNumber.Text();
    r.SecondRoadNumber = B.SecondRoadNumber.Text();
    r.Comment = B.Comment.Text();
    r.History = {B.CreationTime, B.CreationUser, B.UpdateTime, B.UpdateUser};
    return r;
  }
};

struct TRoadHold {
  TRoadBuf B{};
  TRoadHold() = default;
  explicit TRoadHold(const TRoadRec& R) {
    B.RoadNumber.SetText(R.RoadNumber);
    B.RoadClass = R.RoadClass;
    B.Comment.SetText(R.Comment);
    B.CreationTime = R.History.CreationTime;
    B.CreationUser = R.History.CreationUser;
    B.UpdateTime = R.History.UpdateTime;
    B.UpdateUser = R.History.UpdateUser;
  }
  ~TRoadHold() {
    B.RoadNumber.Clear();
    B.Comment.Clear();
  }
  TRoadHold(const TRoadHold&) = delete;
  TRoadHold& operator=(const TRoadHold&) = delete;
  TRoadRec Rec() const {
    TRoadRec r;
    r.RoadNumber = B.RoadNumber.Text();
    r.RoadClass = TRoadClass(B.RoadClass);
    r.Comment = B.Comment.Text();
    r.History = {B.CreationTime, B.CreationUser, B.UpdateTime, B.UpdateUser};
    return r;
  }
};

template <class TBuf>
struct TBatch {
  IjivDataSource& Source;
  std::vector<TBuf> Recs;
  ~TBatch() {
    if (!Recs.empty()) Source.RecordsNullDynFields(Recs.data(), int(Recs.size()));
  }
};

// The user names of the history columns and the document count, alike in the three tables.
bool HistoryOrDocuments(const std::string& FieldName, std::uint32_t CreationUser, std::uint32_t UpdateUser,
                        const Ref<TDocumentLinkFile>& DocFile, const TGrfIdt& Idt, TjivValue& Value) {
  if (SameText(FieldName, "CreationUser") || SameText(FieldName, "UpdateUser")) {
    if (const Ref<ISysAdminMgr> sys = TablesSysAdmin())
      Value = TjivValue(sys->GetUserName(SameText(FieldName, "CreationUser") ? CreationUser : UpdateUser));
    return true;
  }
  if (SameText(FieldName, "Documents")) {
    Value = TjivValue(std::int32_t(DocFile ? DocFile->CountDocs(Idt, AllDocumentTypes, "*") : 0));
    return true;
  }
  return false;
}

}  // namespace

const TjivFields RoadLapFields = MakeJivFields({
    TjivField::Make("Kind", "", jivByte, 0, fmData, "Druh"),
    TjivField::Make("Level", "", jivWord16, 0, fmData, "Vrstva"),
    TjivField::Make("Specif", "", jivInt32, 0, fmData, "Specifikace"),
    TjivField::Make("Number", "", jivInt32, 0, fmData, "Číslo"),
    TjivField::Make("Junction1", "", jivInt32, 0, fmData, "Křižovatka I"),
    TjivField::Make("Junction2", "", jivInt32, 0, fmData, "Křižovatka II"),
    TjivField::Make("RoadNumber", "", jivAnsiString, 7, fmData, "Silnice"),
    TjivField::Make("RoadChar", "", jivAnsiString, 1, fmData, "Písmeno"),
    TjivField::Make("RoadDirection", "", jivByte, 0, fmData, "Směr silnice"),
    TjivField::Make("RoadClass", "", jivByte, 0, fmData, "Třída silnice"),
    TjivField::Make("Tail1", "", jivAnsiString, 0, fmCalculated, "Příčná silnice I"),
    TjivField::Make("Tail2", "", jivAnsiString, 0, fmCalculated, "Příčná silnice II"),
    TjivField::Make("Inter1", "", jivInt16, 0, fmData, "Mezinárodní tah I"),
    TjivField::Make("Inter2", "", jivInt16, 0, fmData, "Mezinárodní tah II"),
    TjivField::Make("Inter3", "", jivInt16, 0, fmData, "Mezinárodní tah III"),
    TjivField::Make("Inter4", "", jivInt16, 0, fmData, "Mezinárodní tah IV"),
    TjivField::Make("RoadOrder", "", jivInt32, 0, fmData, "Pořadí v silnici"),
    TjivField::Make("StatInclude", "StatInclude;StanInclude", jivBoolean, 0, fmData, "Započítat do staničení"),
    TjivField::Make("StatSwap", "StatSwap;StanSwap", jivBoolean, 0, fmData, "Započítat do staničení opačně"),
    TjivField::Make("Stat1", "", jivSingle, 0, fmData, "Staničení I"),
    TjivField::Make("Stat2", "", jivSingle, 0, fmData, "Staničení II"),
    TjivField::Make("MapLength", "MapLength;Length", jivDouble, 0, fmData, "Mapová délka"),
    TjivField::Make("Length", "Length;LengthStan", jivDouble, 0, fmData, "Délka"),
    TjivField::Make("StnLengthInv", "", jivDouble, 0, fmCalculated, "Inventární délka úseků ul. sítě"),
    TjivField::Make("StnLengthStan", "", jivDouble, 0, fmCalculated, "Délka staničnení úseků ul. sítě"),
    TjivField::Make("StnLengthTotal", "", jivDouble, 0, fmCalculated, "Celková délka úseků ul. sítě"),
    TjivField::Make("StnLengthMap", "", jivDouble, 0, fmCalculated, "Mapová délka úseků ul. sítě"),
    TjivField::Make("Comment", "", jivAnsiText, 0, fmData, "Poznámky"),
    TjivField::Make("CreationTime", "", jivDateTime, 0, fmData, "Datum založení"),
    TjivField::Make("CreationUser", "", jivWord32, 0, fmData, "Založil"),
    TjivField::Make("UpdateTime", "", jivDateTime, 0, fmData, "Datum aktualizace"),
    TjivField::Make("UpdateUser", "", jivWord32, 0, fmData, "Aktualizoval"),
    TjivField::Make("Documents", "", jivInt32, 0, fmCalculated, "Připojené dokumenty"),
});

const TjivIndices RoadLapIndices = MakeJivIndices({
    TjivIndex::Make("Idt", "Kind;Level;Specif;Number", "Číslo objektu", false, true, false, false),
    TjivIndex::Make("Junction1", "Junction1;Junction2", "Číslo úseku", true, true, false, false),
    TjivIndex::Make("Junction2", "Junction2;Junction1", "Převrácené číslo úseku", false, true, false, false),
    TjivIndex::Make("Road", "RoadNumber;RoadOrder;Junction1;Junction2", "Číslo silnice", false, true, false, false),
});

const TjivFields JunctionFields = MakeJivFields({
    TjivField::Make("Kind", "", jivByte, 0, fmData, "Druh"),
    TjivField::Make("Level", "", jivWord16, 0, fmData, "Vrstva"),
    TjivField::Make("Specif", "", jivInt32, 0, fmData, "Specifikace"),
    TjivField::Make("Number", "", jivInt32, 0, fmData, "Číslo"),
    TjivField::Make("JunctionNumber", "", jivInt32, 0, fmData, "Číslo křižovatky"),
    TjivField::Make("JunctionCharacter", "", jivByte, 0, fmData, "Charakter uzlu"),
    TjivField::Make("JunctionNumRD", "", jivAnsiString, 10, fmData, "Uzel silniční databanky"),
    TjivField::Make("MainRoadNumber", "", jivAnsiString, 7, fmData, "Číslo hlavní silnice"),
    TjivField::Make("SecondRoadNumber", "", jivAnsiString, 7, fmData, "Číslo vedlejší silnice"),
    TjivField::Make("Comment", "", jivAnsiText, 0, fmData, "Poznámky"),
    TjivField::Make("CreationTime", "", jivDateTime, 0, fmData, "Datum založení"),
    TjivField::Make("CreationUser", "", jivWord32, 0, fmData, "Založil"),
    TjivField::Make("UpdateTime", "", jivDateTime, 0, fmData, "Datum aktualizace"),
    TjivField::Make("UpdateUser", "", jivWord32, 0, fmData, "Aktualizoval"),
    TjivField::Make("Documents", "", jivInt32, 0, fmCalculated, "Připojené dokumenty"),
});

const TjivIndices JunctionIndices = MakeJivIndices({
    TjivIndex::Make("Idt", "Kind;Level;Specif;Number", "Číslo objektu", false, true, false, false),
    TjivIndex::Make("JunctionNumber", "JunctionNumber", "Číslo křižovatky", true, true, false, false),
});

const TjivFields RoadFields = MakeJivFields({
    TjivField::Make("RoadNumber", "", jivAnsiString, 7, fmData, "Číslo silnice"),
    TjivField::Make("RoadClass", "", jivByte, 0, fmData, "Třída silnice"),
    TjivField::Make("Comment", "", jivAnsiText, 0, fmData, "Poznámky"),
    TjivField::Make("CreationTime", "", jivDateTime, 0, fmData, "Datum založení"),
    TjivField::Make("CreationUser", "", jivWord32, 0, fmData, "Založil"),
    TjivField::Make("UpdateTime", "", jivDateTime, 0, fmData, "Datum aktualizace"),
    TjivField::Make("UpdateUser", "", jivWord32, 0, fmData, "Aktualizoval"),
    TjivField::Make("Documents", "", jivInt32, 0, fmCalculated, "Připojené dokumenty"),
    TjivField::Make("LengthInv", "", jivDouble, 0, fmCalculated, "Délka staničení"),
    TjivField::Make("LengthTotal", "", jivDouble, 0, fmCalculated, "Celková délka"),
    TjivField::Make("LengthMap", "", jivDouble, 0, fmCalculated, "Mapová délka"),
    TjivField::Make("Select", "", jivBoolean, 0, fmCalculated, "Výběr"),
});

const TjivIndices RoadIndices = MakeJivIndices({
    TjivIndex::Make("RoadNumber", "RoadNumber", "Číslo silnice", true, true, false, false),
});

// ---- road laps --------------------------------------------------------------------------------

TjivTableInfo TRoadLapFile::TableInfo() {
  return StnTableInfo(ftRdnRoadLap, 2, 1, static_cast<std::int32_t>(sizeof(TRoadLapBuf)));
}

Ref<IRoadLapFile> TRoadLapFile::Attach(const std::string& Database, const std::string& Table) {
  TJivError error;
  return StnMakeTable<TRoadLapFile>(RoadLapCaller, "", omAttach, Database, Table, TableInfo(), StnTableOptions(),
                                    RoadLapFields, RoadLapIndices, error, RoadNetDocTableName);
}

Ref<IRoadLapFile> TRoadLapFile::Open(const std::string& Database, const std::string& Table, TJivError& Error) {
  return StnMakeTable<TRoadLapFile>(RoadLapCaller, "", omOpen, Database, Table, TableInfo(), StnTableOptions(),
                                    RoadLapFields, RoadLapIndices, Error, RoadNetDocTableName);
}

Ref<IRoadLapFile> TRoadLapFile::Open(const std::string& Session, const std::string& Database,
                                     const std::string& Table, std::uint32_t Owner, const std::string& AppName,
                                     TjivTableOpenOptions OpenOptions, TJivError& Error) {
  return StnOpenOwned<TRoadLapFile>(RoadLapCaller, Session, Database, Table, TableInfo(), Owner, AppName, OpenOptions,
                                    RoadLapFields, RoadLapIndices, Error, RoadNetDocTableName);
}

bool TRoadLapFile::ReadRoadLap(const TGrfIdt& Idt, TRoadLapRec& Rec) {
  Rec = TRoadLapRec{};
  Rec.Idt = Idt;
  TWork w(*this);
  if (!Table()) return false;
  TRoadLapHold key;
  key.B.Kind = Idt.Kind;
  key.B.Level = Idt.Level;
  key.B.Specif = Idt.Specif;
  key.B.Number = Idt.Number;
  Table()->SetActiveIndex("Idt");
  if (!Table()->RecordFind(&key.B, true, 4)) return false;
  Rec = RecOf(key.B);
  return true;
}

bool TRoadLapFile::ReadRoadLap(const TRoadLap& RoadLap, TRoadLapRec& Rec) {
  Rec = TRoadLapRec{};
  Rec.RoadLap = RoadLap;
  TWork w(*this);
  if (!Table()) return false;
  TRoadLapHold key;
  key.B.Junction1 = RoadLap.Junction1;
  key.B.Junction2 = RoadLap.Junction2;
  Table()->SetActiveIndex("Junction1");
  if (!Table()->RecordFind(&key.B, true, 2)) return false;
  Rec = RecOf(key.B);
  return true;
}

TRoadLapsInfo TRoadLapFile::ReadRange(const char* Index, const void* From, const void* To, int FieldCount) {
  TRoadLapsInfo result;
  IjivTable& t = *Table();
  t.SetActiveIndex(Index);
  // The range lives only within this read, and the primary index comes back, also after an error.
  struct TClear {
    IjivTable& T;
    ~TClear() {
      T.RangeClear();
      T.ActivatePrimaryIndex();
    }
  } clear{t};
  if (!t.RangeApply(From, To, FieldCount, FieldCount)) return result;
  const int count = t.GetRecordCount();
  if (count <= 0) return result;
  TBatch<TRoadLapBuf> batch{t, std::vector<TRoadLapBuf>(std::size_t(count), TRoadLapBuf{})};
  t.First();
  int read = 0;
  if (!t.RecordsRead(batch.Recs.data(), count, read, false, rdForward)) read = std::max(read, 0);
  result.reserve(std::size_t(read));
  for (int i = 0; i < read; ++i) {
    const TRoadLapBuf& b = batch.Recs[std::size_t(i)];
    TRoadLapInfo info;
    info.RoadNumber = b.RoadNumber.Text();
    info.RoadClass = TRoadClass(b.RoadClass);
    info.RoadLap = {b.Junction1, b.Junction2};
    info.Idt = TGrfIdt::Make(b.Kind, b.Level, b.Specif, b.Number);
    result.push_back(std::move(info));
  }
  return result;
}

TRoadLapsInfo TRoadLapFile::RoadLaps(const std::string& RoadNumber) {
  if (RoadNumber.empty()) return {};
  TWork w(*this);
  if (!Table()) return {};
  TRoadLapHold from, to;
  from.B.RoadNumber.SetText(RoadNumber);
  to.B.RoadNumber.SetText(RoadNumber);
  from.B.RoadOrder = from.B.Junction1 = from.B.Junction2 = RangeLow;
  to.B.RoadOrder = to.B.Junction1 = to.B.Junction2 = RangeHigh;
  return ReadRange("Road", &from.B, &to.B, 4);
}

TRoadLapsInfo TRoadLapFile::JunctionShoulder(std::int32_t JunctionNumber) {
  if (JunctionNumber == 0) return {};
  TWork w(*this);
  if (!Table()) return {};
  TRoadLapHold from1, to1, from2, to2;
  from1.B.Junction1 = to1.B.Junction1 = JunctionNumber;
  from1.B.Junction2 = RangeLow;
  to1.B.Junction2 = RangeHigh;
  TRoadLapsInfo result = ReadRange("Junction1", &from1.B, &to1.B, 2);
  from2.B.Junction2 = to2.B.Junction2 = JunctionNumber;
  from2.B.Junction1 = RangeLow;
  to2.B.Junction1 = RangeHigh;
  TRoadLapsInfo ending = ReadRange("Junction2", &from2.B, &to2.B, 2);
  result.insert(result.end(), std::make_move_iterator(ending.begin()), std::make_move_iterator(ending.end()));
  return result;
}

bool TRoadLapFile::WriteRoadLap(const TRoadLapRec& Rec, bool SetHistory) {
  TWork w(*this);
  if (!Table()) return false;
  TRoadLapHold key;
  key.B.Junction1 = Rec.RoadLap.Junction1;
  key.B.Junction2 = Rec.RoadLap.Junction2;
  return StnWriteRecord(*Table(), "Junction1", key, 2, Rec, SetHistory,
                        "TRoadLapFile: Chyba při změně úseku silniční sítě",
                        "TRoadLapFile: Chyba při přidávání úseku silniční sítě");
}

bool TRoadLapFile::AddRoadLap(const TRoadLapRec& Rec, bool SetHistory) {
  TWork w(*this);
  return Table() && StnAddRecord<TRoadLapHold>(*Table(), Rec, SetHistory,
                                               "TRoadLapFile: Chyba při přidávání úseku silniční sítě");
}

bool TRoadLapFile::DeleteRoadLap(const TRoadLap& RoadLap) {
  TWork w(*this);
  if (!Table()) return false;
  TRoadLapHold key;
  key.B.Junction1 = RoadLap.Junction1;
  key.B.Junction2 = RoadLap.Junction2;
  return StnDeleteRecord(*Table(), "Junction1", key, 2);
}

void TRoadLapFile::Close() {
  TJivFile::Close();
  if (FDocFile) FDocFile->Close();
  FDocFile = nullptr;
}

void TRoadLapFile::StoredProcedure(const void* Rec, int, const std::string& FieldName, TjivValue& Value) {
  const auto* r = static_cast<const TRoadLapBuf*>(Rec);
  if (HistoryOrDocuments(FieldName, r->CreationUser, r->UpdateUser, FDocFile,
                         TGrfIdt::Make(r->Kind, r->Level, r->Specif, r->Number), Value))
    return;
  if (SameText(FieldName, "Tail1") || SameText(FieldName, "Tail2")) {
    if (const Ref<ILayerRdnTexts> rdn = RdnLayerTexts())
      Value = TjivValue(rdn->TailName(r->RoadNumber.Text(), SameText(FieldName, "Tail1") ? r->Junction1 : r->Junction2));
  } else if (SameText(FieldName, "RoadDirection")) {
    Value = TjivValue(CodeName(TrafficDirectionNames, r->RoadDirection));
  } else if (SameText(FieldName, "RoadClass")) {
    Value = TjivValue(RoadClassCaption(r->RoadClass));
  } else {
    static const char* const Names[4] = {"StnLengthInv", "StnLengthStan", "StnLengthTotal", "StnLengthMap"};
    static const TStreetLengthType Kinds[4] = {slInventory, slStationing, slTotal, slMap};
    for (int i = 0; i < 4; ++i)
      if (SameText(FieldName, Names[i])) {
        const Ref<ILayerStnRoadLapLength> stn = StnRoadLapLength();
        Value = TjivValue(stn ? RoundMetres(stn->RoadLapLength({r->Junction1, r->Junction2}, Kinds[i])) : 0.0);
      }
  }
}

bool TRoadLapFile::BeforeRestructure(const std::string& SessionName, const std::string& DatabaseName,
                                     const std::string& TableName, const std::string& Password, TVersion) {
  FOlderLengths.clear();
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return false;
  const Ref<IjivTable> old = jiv->TableOpen(SessionName, DatabaseName, TableName, Password);
  if (!old) return false;
  if (old->FieldIndex("LengthStan") >= 0 && old->FieldIndex("MapLength") < 0) {
    std::vector<std::uint8_t> rec(std::size_t(std::max(old->GetRecordSize(), 0)), 0);
    const auto value = [&](const char* Field) { return old->GetValue(rec.data(), std::string(Field)); };
    old->First();
    while (old->RecordRead(rec.data(), false)) {
      const TjivValue j1 = value("Junction1"), j2 = value("Junction2"), length = value("LengthStan");
      if (!length.IsNull())
        FOlderLengths.push_back({{std::int32_t(j1.IsNull() ? 0 : j1.AsInt64()),
                                  std::int32_t(j2.IsNull() ? 0 : j2.AsInt64())},
                                 length.AsDouble()});
      old->RecordNull(rec.data());
      if (!old->Next()) break;
    }
    old->RecordNull(rec.data());
  }
  old->Close();
  return true;
}

void TRoadLapFile::AfterRestructure(Ref<IjivTable>& Table) {
  std::vector<TOlderLength> lengths = std::move(FOlderLengths);
  FOlderLengths.clear();
  if (lengths.empty() || !Table) return;
  Table->SetActiveIndex("Junction1");
  int failed = 0;
  for (const TOlderLength& l : lengths) {
    TRoadLapHold rec;
    rec.B.Junction1 = l.RoadLap.Junction1;
    rec.B.Junction2 = l.RoadLap.Junction2;
    if (!Table->RecordFind(&rec.B, true, 2)) {
      ++failed;
      continue;
    }
    rec.B.Length = l.Length;
    if (!Table->RecordModify(&rec.B, true)) ++failed;
  }
  Table->ActivatePrimaryIndex();
  if (failed > 0)
    WriteLogFmt(mtErr, "TRoadLapFile: po restrukturalizaci tabulky %s nebyla vrácena délka %d úseků",
                Table->GetName(), failed);
}

// ---- junctions --------------------------------------------------------------------------------

TjivTableInfo TJunctionFile::TableInfo() {
  return StnTableInfo(ftRdnJunction, 2, 0, static_cast<std::int32_t>(sizeof(TJunctionBuf)));
}

Ref<IJunctionFile> TJunctionFile::Attach(const std::string& Database, const std::string& Table) {
  TJivError error;
  return StnMakeTable<TJunctionFile>(JunctionCaller, "", omAttach, Database, Table, TableInfo(), StnTableOptions(),
                                     JunctionFields, JunctionIndices, error, RoadNetDocTableName);
}

Ref<IJunctionFile> TJunctionFile::Open(const std::string& Database, const std::string& Table, TJivError& Error) {
  return StnMakeTable<TJunctionFile>(JunctionCaller, "", omOpen, Database, Table, TableInfo(), StnTableOptions(),
                                     JunctionFields, JunctionIndices, Error, RoadNetDocTableName);
}

Ref<IJunctionFile> TJunctionFile::Open(const std::string& Session, const std::string& Database,
                                       const std::string& Table, std::uint32_t Owner, const std::string& AppName,
                                       TjivTableOpenOptions OpenOptions, TJivError& Error) {
  return StnOpenOwned<TJunctionFile>(JunctionCaller, Session, Database, Table, TableInfo(), Owner, AppName, OpenOptions,
                                     JunctionFields, JunctionIndices, Error, RoadNetDocTableName);
}

bool TJunctionFile::ReadJunction(std::int32_t JunctionNumber, TJunctionRec& Rec) {
  Rec = TJunctionRec{};
  Rec.JunctionNumber = JunctionNumber;
  TWork w(*this);
  if (!Table()) return false;
  TJunctionHold key;
  key.B.JunctionNumber = JunctionNumber;
  Table()->ActivatePrimaryIndex();
  if (!Table()->RecordFind(&key.B, true, 1)) return false;
  Rec = key.Rec();
  return true;
}

bool TJunctionFile::WriteJunction(const TJunctionRec& Rec, bool SetHistory) {
  TWork w(*this);
  if (!Table()) return false;
  TJunctionHold key;
  key.B.JunctionNumber = Rec.JunctionNumber;
  return StnWriteRecord(*Table(), "", key, 1, Rec, SetHistory, "", "");
}

bool TJunctionFile::AddJunction(const TJunctionRec& Rec, bool SetHistory) {
  TWork w(*this);
  return Table() && StnAddRecord<TJunctionHold>(*Table(), Rec, SetHistory, "");
}

bool TJunctionFile::DeleteJunction(std::int32_t JunctionNumber) {
  TWork w(*this);
  if (!Table()) return false;
  TJunctionHold key;
  key.B.JunctionNumber = JunctionNumber;
  return StnDeleteRecord(*Table(), "", key, 1);
}

void TJunctionFile::Close() {
  TJivFile::Close();
  if (FDocFile) FDocFile->Close();
  FDocFile = nullptr;
}

void TJunctionFile::StoredProcedure(const void* Rec, int, const std::string& FieldName, TjivValue& Value) {
  const auto* r = static_cast<const TJunctionBuf*>(Rec);
  if (HistoryOrDocuments(FieldName, r->CreationUser, r->UpdateUser, FDocFile,
                         TGrfIdt::Make(r->Kind, r->Level, r->Specif, r->Number), Value))
    return;
  if (SameText(FieldName, "JunctionCharacter")) Value = TjivValue(JunctionCharacterCaption(r->JunctionCharacter));
}

// ---- roads ------------------------------------------------------------------------------------

TjivTableInfo TRoadFile::TableInfo() {
  return StnTableInfo(ftRdnRoad, 1, 0, static_cast<std::int32_t>(sizeof(TRoadBuf)));
}

Ref<IRoadFile> TRoadFile::Attach(const std::string& Database, const std::string& Table) {
  TJivError error;
  return StnMakeTable<TRoadFile>(RoadCaller, "", omAttach, Database, Table, TableInfo(), StnTableOptions(),
                                 RoadFields, RoadIndices, error, RoadNetDocTableName);
}

Ref<IRoadFile> TRoadFile::Open(const std::string& Database, const std::string& Table, TJivError& Error) {
  return StnMakeTable<TRoadFile>(RoadCaller, "", omOpen, Database, Table, TableInfo(), StnTableOptions(), RoadFields,
                                 RoadIndices, Error, RoadNetDocTableName);
}

Ref<IRoadFile> TRoadFile::Open(const std::string& Session, const std::string& Database, const std::string& Table,
                               std::uint32_t Owner, const std::string& AppName, TjivTableOpenOptions OpenOptions,
                               TJivError& Error) {
  return StnOpenOwned<TRoadFile>(RoadCaller, Session, Database, Table, TableInfo(), Owner, AppName, OpenOptions,
                                 RoadFields, RoadIndices, Error, RoadNetDocTableName);
}

Ref<IRoadFile> TRoadFile::OpenTemp(const std::string& Database, const std::string& TablePrefix, TJivError& Error) {
  Error = TJivError(jivNotImplemented);
  if (!CheckTableInterfaces(RoadCaller, cmiJiv)) return nullptr;
  const Ref<IjivManager> jiv = TablesJIV();
  std::string name;
  try {
    const Ref<IjivSession> session = jiv->SessionOpen(jiv->DefaultSession());
    const Ref<IjivDatabase> db = session ? session->DatabaseOpen(Database) : nullptr;
    if (!db) return nullptr;
    name = db->GetUniqueTableName("<" + TablePrefix, ">");
  } catch (...) {
    Error = TJivFile::ErrorOfException(std::current_exception());
    return nullptr;
  }
  TjivTableOpenOptions options = StnTableOptions();
  options.Include(ooInMemory);
  options.Include(ooCanCreate);
  options.Include(ooTemporary);
  return StnMakeTable<TRoadFile>(RoadCaller, "", omOpen, Database, name, TableInfo(), options, RoadFields,
                                 RoadIndices, Error, RoadNetDocTableName);
}

bool TRoadFile::ReadRoad(const std::string& RoadNumber, TRoadRec& Rec) {
  Rec = TRoadRec{};
  Rec.RoadNumber = RoadNumber;
  TWork w(*this);
  if (!Table()) return false;
  TRoadHold key;
  key.B.RoadNumber.SetText(RoadNumber);
  Table()->SetActiveIndex("RoadNumber");
  if (!Table()->RecordFind(&key.B, true, 1)) return false;
  Rec = key.Rec();
  return true;
}

bool TRoadFile::WriteRoad(const TRoadRec& Rec, bool SetHistory) {
  TWork w(*this);
  if (!Table()) return false;
  TRoadHold key;
  key.B.RoadNumber.SetText(Rec.RoadNumber);
  return StnWriteRecord(*Table(), "", key, 1, Rec, SetHistory, "TRoadFile: Chyba při změně silnice",
                        "TRoadFile: Chyba při přidávání silnice");
}

bool TRoadFile::AddRoad(const TRoadRec& Rec, bool SetHistory) {
  TWork w(*this);
  return Table() && StnAddRecord<TRoadHold>(*Table(), Rec, SetHistory, "TRoadFile: Chyba při přidávání silnice");
}

bool TRoadFile::DeleteRoad(const std::string& RoadNumber) {
  TWork w(*this);
  if (!Table()) return false;
  TRoadHold key;
  key.B.RoadNumber.SetText(RoadNumber);
  return StnDeleteRecord(*Table(), "", key, 1);
}

void TRoadFile::FindNames(const std::string& Pattern, TMatchMode FindMode, const std::string& KeyName,
                          const Ref<IXmlNode>& Node) {
  if (!Node) return;
  TWork w(*this);
  if (!Table()) return;
  IjivTable& t = *Table();
  t.SetActiveIndex("RoadNumber");
  const bool ranged = !Pattern.empty() && FindMode == mmStartsWith;
  const bool contains = !Pattern.empty() && FindMode == mmContains;
  // The range does not outlive this search.
  struct TUndo {
    IjivTable& T;
    bool Ranged;
    ~TUndo() {
      if (Ranged) T.RangeClear();
    }
  } undo{t, ranged};
  if (ranged) {
    TRoadHold from, to;
    from.B.RoadNumber.SetText(Pattern);
    to.B.RoadNumber.SetText(Pattern + "ž");
    if (!t.RangeApply(&from.B, &to.B, 1, 1)) return;
  }
  // The numbers that contain the pattern are picked here rather than by a filter of the table:
  // the filter's "like" heeds case, and a road number is searched without regard to it. The
  // index compares without regard to case and accents, so its range may also hold numbers that
  // only sort among the pattern's: those are not taken either.
  const std::string pattern = AnsiLowerCase(Pattern);
  TBatch<TRoadBuf> batch{t, std::vector<TRoadBuf>(NamesBatch, TRoadBuf{})};
  t.First();
  for (;;) {
    int read = 0;
    const bool more = t.RecordsRead(batch.Recs.data(), NamesBatch, read, false, rdForward);
    for (int i = 0; i < read; ++i) {
      const std::string number = batch.Recs[std::size_t(i)].RoadNumber.Text();
      if (ranged && !AnsiLowerCase(number).starts_with(pattern)) continue;
      if (contains && AnsiLowerCase(number).find(pattern) == std::string::npos) continue;
      if (const Ref<IXmlNode> item = Node->WriteStr(KeyName, "")) item->WriteStr("name", number);
    }
    if (!more || read < NamesBatch) break;
  }
}

void TRoadFile::Close() {
  TJivFile::Close();
  if (FDocFile) FDocFile->Close();
  FDocFile = nullptr;
}

void TRoadFile::StoredProcedure(const void* Rec, int, const std::string& FieldName, TjivValue& Value) {
  const auto* r = static_cast<const TRoadBuf*>(Rec);
  const std::string number = r->RoadNumber.Text();
  if (HistoryOrDocuments(FieldName, r->CreationUser, r->UpdateUser, FDocFile, RoadNumberToIdt(number), Value)) return;
  if (SameText(FieldName, "RoadClass")) {
    Value = TjivValue(RoadClassCaption(r->RoadClass));
  } else {
    static const char* const Names[3] = {"LengthInv", "LengthTotal", "LengthMap"};
    static const TRoadLengthType Kinds[3] = {rlStationing, rlTotal, rlMap};
    for (int i = 0; i < 3; ++i)
      if (SameText(FieldName, Names[i])) {
        const Ref<ILayerRdnTexts> rdn = RdnLayerTexts();
        Value = TjivValue(rdn ? RoundMetres(rdn->RoadLength(number, Kinds[i])) : 0.0);
      }
  }
}

Ref<IXmlDocument> RoadNamesDocument(IRoadFile* Roads, const std::string& Pattern, TMatchMode FindMode) {
  const Ref<IXmlDocument> doc = MakeRef<TXmlDocument>("road-list");
  if (Roads) Roads->FindNames(Pattern, FindMode, "road", doc->DocumentElement());
  return doc;
}

}  // namespace korvi
