#include "layers/network/S_StreetLapFile.h"

#include <algorithm>

#include "layers/network/R_StnTableOpen.h"

#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>

#include "base/R_Log.h"
#include "dbaccess/R_JivRecordScope.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

#pragma pack(push, 1)
struct TStreetLapBuf {
  std::uint8_t Kind;
  std::uint16_t Level;
  std::int32_t Specif;
  std::int32_t Number;
  std::int32_t StreetNumber;
  std::int32_t Crossing1;
  std::int32_t Crossing2;
  std::uint8_t CommunicationClass;
  TjivRefSlot CommunicationNumber;
  std::int32_t CommunicationType;
  std::uint8_t StreetLapState;
  std::uint8_t FunctionalClass;
  std::uint8_t StreetInventory;
  std::int32_t JunNumber1;
  std::int32_t JunNumber2;
  std::int32_t RoadLapOrder;
  std::uint8_t StatInclude;
  std::uint8_t StatSwap;
  float Stat1;
  float Stat2;
  std::int32_t Provider[3];
  std::int32_t Owner[3];
  float MapLength;
  float Length;
  float MaxSlope;
  float MinHeight;
  float MaxHeight;
  std::uint8_t TrafficDirection;
  float SurfaceRoad;
  float SurfaceWalk;
  std::uint32_t StreetNetType;
  std::int32_t BuildingType;
  std::int32_t Cadaster;
  std::int32_t District;
  TjivRefSlot Comment;
  TDateTime CreationTime;
  std::uint32_t CreationUser;
  TDateTime UpdateTime;
  std::uint32_t UpdateUser;
};
#pragma pack(pop)
static_assert(sizeof(TStreetLapBuf) == 154);

struct TStreetLapHold {
  TStreetLapBuf B{};
  TStreetLapHold() = default;
  explicit TStreetLapHold(const TStreetLapRec& R) {
    B.Kind = R.Idt.Kind;
    B.Level = R.Idt.Level;
    B.Specif = R.Idt.Specif;
    B.Number = R.Idt.Number;
    B.StreetNumber = R.StreetNumber;
    B.Crossing1 = R.StreetLap.Crossing1;
    B.Crossing2 = R.StreetLap.Crossing2;
    B.CommunicationClass = R.CommunicationClass;
    B.CommunicationNumber.SetText(R.CommunicationNumber);
    B.CommunicationType = R.CommunicationType;
    B.StreetLapState = R.StreetLapState;
    B.FunctionalClass = R.FunctionalClass;
    B.StreetInventory = R.StreetInventory ? 1 : 0;
    B.JunNumber1 = R.RoadLap.Junction1;
    B.JunNumber2 = R.RoadLap.Junction2;
    B.RoadLapOrder = R.RoadLapOrder;
    B.StatInclude = R.StatInclude ? 1 : 0;
    B.StatSwap = R.Stationing.Swap ? 1 : 0;
    B.Stat1 = R.Stationing.Stat1;
    B.Stat2 = R.Stationing.Stat2;
    B.Provider[0] = R.Provider.LeftSidewalk;
    B.Provider[1] = R.Provider.Drive;
    B.Provider[2] = R.Provider.RightSidewalk;
    B.Owner[0] = R.Owner.LeftSidewalk;
    B.Owner[1] = R.Owner.Drive;
    B.Owner[2] = R.Owner.RightSidewalk;
    B.MapLength = R.MapLength;
    B.Length = R.Length;
    B.MaxSlope = R.MaxSlope;
    B.MinHeight = R.MinHeight;
    B.MaxHeight = R.MaxHeight;
    B.TrafficDirection = R.TrafficDirection;
    B.SurfaceRoad = R.SurfaceRoad;
    B.SurfaceWalk = R.SurfaceWalk;
    B.StreetNetType = R.StreetNetType;
    B.BuildingType = R.BuildingType;
    B.Cadaster = R.Cadaster;
    B.District = R.District;
    B.Comment.SetText(R.Comment);
    B.CreationTime = R.History.CreationTime;
    B.CreationUser = R.History.CreationUser;
    B.UpdateTime = R.History.UpdateTime;
    B.UpdateUser = R.History.UpdateUser;
  }
  ~TStreetLapHold() {
    B.CommunicationNumber.Clear();
    B.Comment.Clear();
  }
  TStreetLapHold(const TStreetLapHold&) = delete;
  TStreetLapHold& operator=(const TStreetLapHold&) = delete;
};

TStreetLapRec RecOf(const TStreetLapBuf& B) {
  TStreetLapRec r;
  r.Idt = TGrfIdt::Make(B.Kind, B.Level, B.Specif, B.Number);
  r.StreetNumber = B.StreetNumber;
  r.StreetLap = {B.Crossing1, B.Crossing2};
  r.CommunicationClass = B.CommunicationClass;
  r.CommunicationNumber = B.CommunicationNumber.Text();
  r.CommunicationType = B.CommunicationType;
  r.StreetLapState = B.StreetLapState;
  r.FunctionalClass = B.FunctionalClass;
  r.StreetInventory = B.StreetInventory != 0;
  r.RoadLap = {B.JunNumber1, B.JunNumber2};
  r.RoadLapOrder = B.RoadLapOrder;
  r.StatInclude = B.StatInclude != 0;
  r.Stationing.Swap = B.StatSwap != 0;
  r.Stationing.Stat1 = B.Stat1;
  r.Stationing.Stat2 = B.Stat2;
  r.Provider = {B.Provider[0], B.Provider[1], B.Provider[2]};
  r.Owner = {B.Owner[0], B.Owner[1], B.Owner[2]};
  r.MapLength = B.MapLength;
  r.Length = B.Length;
  r.MaxSlope = B.MaxSlope;
  r.MinHeight = B.MinHeight;
  r.MaxHeight = B.MaxHeight;
  r.TrafficDirection = B.TrafficDirection;
  r.SurfaceRoad = B.SurfaceRoad;
  r.SurfaceWalk = B.SurfaceWalk;
  r.StreetNetType = B.StreetNetType;
  r.BuildingType = B.BuildingType;
  r.Cadaster = B.Cadaster;
  r.District = B.District;
  r.Comment = B.Comment.Text();
  r.History = {B.CreationTime, B.CreationUser, B.UpdateTime, B.UpdateUser};
  return r;
}

constexpr const char* LapCaller = "TStreetlapFile.Open";
constexpr std::int32_t RangeLow = -std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t RangeHigh = std::numeric_limits<std::int32_t>::max();

// A batch of record buffers whose texts go back to the reference table when it goes.
struct TLapBatch {
  IjivDataSource& Source;
  std::vector<TStreetLapBuf> Recs;
  ~TLapBatch() {
    if (!Recs.empty()) Source.RecordsNullDynFields(Recs.data(), int(Recs.size()));
  }
};

}  // namespace

const TjivFields StreetLapFields = MakeJivFields({
    TjivField::Make("Kind", "", jivByte, 0, fmData, "Druh"),
    TjivField::Make("Level", "", jivWord16, 0, fmData, "Vrstva"),
    TjivField::Make("Specif", "", jivInt32, 0, fmData, "Specifikace"),
    TjivField::Make("Number", "", jivInt32, 0, fmData, "Číslo objektu"),
    TjivField::Make("StreetNumber", "", jivInt32, 0, fmData, "Ulice"),
    TjivField::Make("Crossing1", "Crossing1;Lap1", jivInt32, 0, fmData, "Křižovatka I"),
    TjivField::Make("Crossing2", "Crossing2;Lap2", jivInt32, 0, fmData, "Křižovatka II"),
    TjivField::Make("Tail1", "", jivInt32, 0, fmCalculated, "Zakončení I"),
    TjivField::Make("Tail2", "", jivInt32, 0, fmCalculated, "Zakončení II"),
    TjivField::Make("StreetLapName", "", jivAnsiText, 0, fmCalculated, "Název úseku"),
    TjivField::Make("Category", "", jivAnsiText, 0, fmCalculated, "Kategorie komunikace"),
    TjivField::Make("CommunicationClass", "CommunicationClass;RoadClass", jivByte, 0, fmData, "Třída komunikace"),
    TjivField::Make("CommunicationNumber", "CommunicationNumber;RoadName", jivAnsiString, 7, fmData,
                    "Číslo silnice/komunikace"),
    TjivField::Make("CommunicationType", "", jivInt32, 0, fmData, "Typ komunikace"),
    TjivField::Make("StreetLapState", "", jivByte, 0, fmData, "Stav úseku"),
    TjivField::Make("FunctionalClass", "", jivByte, 0, fmData, "Funkční třída"),
    TjivField::Make("StreetInventory", "StreetInventory;Inventory", jivBoolean, 0, fmData,
                    "Započítávat do délky ulice"),
    TjivField::Make("JunNumber1", "", jivInt32, 0, fmData, "Silniční křižovatka I"),
    TjivField::Make("JunNumber2", "", jivInt32, 0, fmData, "Silniční křižovatka II"),
    TjivField::Make("RoadLapOrder", "", jivInt32, 0, fmData, "Pořadí v silničním úseku"),
    TjivField::Make("StatInclude", "RoadInventory", jivBoolean, 0, fmData, "Započítat do staničení silnice"),
    TjivField::Make("StatSwap", "", jivBoolean, 0, fmData, "Opačně započítat do staničení"),
    TjivField::Make("Stat1", "RoadLapStat1", jivSingle, 0, fmData, "Počáteční staničení v úseku silnice"),
    TjivField::Make("Stat2", "RoadLapStat2", jivSingle, 0, fmData, "Koncové staničení v úseku silnice"),
    TjivField::Make("ProviderLeftSidewalk", "", jivInt32, 0, fmData, "Správce levého chodníku"),
    TjivField::Make("ProviderDrive", "", jivInt32, 0, fmData, "Správce vozovky"),
    TjivField::Make("ProviderRightSidewalk", "", jivInt32, 0, fmData, "Správce pravého chodníku"),
    TjivField::Make("OwnerLeftSidewalk", "", jivInt32, 0, fmData, "Vlastník levého chodníku"),
    TjivField::Make("OwnerDrive", "", jivInt32, 0, fmData, "Vlastník vozovky"),
    TjivField::Make("OwnerRightSidewalk", "", jivInt32, 0, fmData, "Vlastník pravého chodníku"),
    TjivField::Make("MapLength", "HorizontalLength", jivSingle, 0, fmData, "Mapová délka"),
    TjivField::Make("Length", "SlantLength", jivSingle, 0, fmData, "Délka"),
    TjivField::Make("MaxSlope", "", jivSingle, 0, fmData, "Maximální sklom"),
    TjivField::Make("MinHeight", "", jivSingle, 0, fmData, "Minimální nadmořská výška"),
    TjivField::Make("MaxHeight", "", jivSingle, 0, fmData, "Maximální nadmořská výška"),
    TjivField::Make("TrafficDirection", "", jivByte, 0, fmData, "Směr provozu"),
    TjivField::Make("SurfaceRoad", "", jivSingle, 0, fmData, "Plocha vozovky"),
    TjivField::Make("SurfaceWalk", "", jivSingle, 0, fmData, "Plocha chodníku"),
    TjivField::Make("StreetNetType", "", jivWord32, 0, fmData, "Typ uliční sítě"),
    TjivField::Make("BuildingType", "", jivInt32, 0, fmData, "Typ komunikace stavebně"),
    TjivField::Make("Cadaster", "", jivInt32, 0, fmData, "Katastr"),
    TjivField::Make("District", "", jivInt32, 0, fmData, "Městská část"),
    TjivField::Make("Comment", "", jivAnsiText, 0, fmData, "Poznámky"),
    TjivField::Make("CreationTime", "", jivDateTime, 0, fmData, "Datum založení"),
    TjivField::Make("CreationUser", "", jivWord32, 0, fmData, "Založil"),
    TjivField::Make("UpdateTime", "", jivDateTime, 0, fmData, "Datum aktualizace"),
    TjivField::Make("UpdateUser", "", jivWord32, 0, fmData, "Aktualizoval"),
    TjivField::Make("Select", "", jivPicture, 0, fmCalculated, "Výběr"),
    TjivField::Make("Documents", "", jivInt32, 0, fmCalculated, "Připojené dokumenty"),
});

const TjivIndices StreetLapIndices = MakeJivIndices({
    TjivIndex::Make("Idt", "Kind;Level;Specif;Number", "Číslo objektu", false, true, false, false),
    TjivIndex::Make("Crossing1", "Crossing1;Crossing2", "Křižovatka I", true, true, false, false),
    TjivIndex::Make("Crossing2", "Crossing2;Crossing1", "Křižovatka II", false, true, false, false),
    TjivIndex::Make("Street", "StreetNumber;Crossing1;Crossing2", "Číslo ulice", false, true, false, false),
    TjivIndex::Make("CommunicationNumber", "CommunicationNumber", "Číslo komunikace", false, false, false, false),
    TjivIndex::Make("RoadLap", "JunNumber1;JunNumber2;RoadLapOrder", "Úsek silnice", false, false, false, false),
});

TjivTableInfo TStreetLapFile::TableInfo() {
  return StnTableInfo(ftStnStreetLap, 2, 6, static_cast<std::int32_t>(sizeof(TStreetLapBuf)));
}

Ref<IStreetLapFile> TStreetLapFile::Attach(const std::string& Database, const std::string& Table) {
  TJivError error;
  return StnMakeTable<TStreetLapFile>(LapCaller, "", omAttach, Database, Table, TableInfo(), StnTableOptions(),
                                      StreetLapFields, StreetLapIndices, error);
}

Ref<IStreetLapFile> TStreetLapFile::Open(const std::string& Database, const std::string& Table, TJivError& Error) {
  return StnMakeTable<TStreetLapFile>(LapCaller, "", omOpen, Database, Table, TableInfo(), StnTableOptions(),
                                      StreetLapFields, StreetLapIndices, Error);
}

Ref<IStreetLapFile> TStreetLapFile::Open(const std::string& Session, const std::string& Database,
                                         const std::string& Table, std::uint32_t Owner, const std::string& AppName,
                                         TjivTableOpenOptions OpenOptions, TJivError& Error) {
  return StnOpenOwned<TStreetLapFile>(LapCaller, Session, Database, Table, TableInfo(), Owner, AppName, OpenOptions,
                                      StreetLapFields, StreetLapIndices, Error);
}

bool TStreetLapFile::ReadStreetlap(const TStreetLap& Streetlap, TStreetLapRec& Rec) {
  Rec = TStreetLapRec{};
  TWork w(*this);
  if (!Table()) return false;
  TStreetLapHold key;
  key.B.Crossing1 = Streetlap.Crossing1;
  key.B.Crossing2 = Streetlap.Crossing2;
  Table()->SetActiveIndex("Crossing1");
  if (!Table()->RecordFind(&key.B, true, 2)) return false;
  Rec = RecOf(key.B);
  return true;
}

bool TStreetLapFile::StreetLapExist(const TStreetLap& aStreetlap) {
  TWork w(*this);
  if (!Table()) return false;
  TStreetLapHold key;
  key.B.Crossing1 = aStreetlap.Crossing1;
  key.B.Crossing2 = aStreetlap.Crossing2;
  Table()->SetActiveIndex("Crossing1");
  return Table()->Seek(&key.B, true, 2, rdForward);
}

bool TStreetLapFile::DeleteStreetlap(const TStreetLap& Streetlap) {
  TWork w(*this);
  if (!Table()) return false;
  TStreetLapHold key;
  key.B.Crossing1 = Streetlap.Crossing1;
  key.B.Crossing2 = Streetlap.Crossing2;
  Table()->SetActiveIndex("Crossing1");
  if (!Table()->Seek(&key.B, true, 2, rdForward)) return false;
  return Table()->RecordDelete();
}

bool TStreetLapFile::AnyRecord() {
  TWork w(*this);
  if (!Table()) return false;
  Table()->ActivatePrimaryIndex();
  Table()->First();
  TStreetLapHold rec;
  return Table()->RecordRead(&rec.B, false);
}

TStreetLapsInfo TStreetLapFile::ReadRange(const char* Index, const void* From, const void* To, int FieldCount) {
  TStreetLapsInfo result;
  Table()->SetActiveIndex(Index);
  struct TClear {
    IjivTable& T;
    ~TClear() { T.RangeClear(); }
  } clear{*Table()};
  if (!Table()->RangeApply(From, To, FieldCount, FieldCount)) return result;
  const int count = Table()->GetRecordCount();
  if (count <= 0) return result;
  TLapBatch batch{*Table(), std::vector<TStreetLapBuf>(std::size_t(count), TStreetLapBuf{})};
  Table()->First();
  int read = 0;
  if (!Table()->RecordsRead(batch.Recs.data(), count, read, false, rdForward)) read = std::max(read, 0);
  result.reserve(std::size_t(read));
  for (int i = 0; i < read; ++i) {
    const TStreetLapBuf& b = batch.Recs[std::size_t(i)];
    TStreetLapInfo info;
    info.StreetNumber = b.StreetNumber;
    info.StreetLap = {b.Crossing1, b.Crossing2};
    info.Idt = TGrfIdt::Make(b.Kind, b.Level, b.Specif, b.Number);
    info.GID = 0;
    result.push_back(info);
  }
  return result;
}

std::uint16_t TStreetLapFile::RangeCount(const char* Index, const void* From, const void* To, int FieldCount) {
  Table()->SetActiveIndex(Index);
  struct TClear {
    IjivTable& T;
    ~TClear() { T.RangeClear(); }
  } clear{*Table()};
  if (!Table()->RangeApply(From, To, FieldCount, FieldCount)) return 0;
  return static_cast<std::uint16_t>(std::max(Table()->GetRecordCount(), 0));
}

TStreetLapsInfo TStreetLapFile::Streetlaps(std::int32_t StreetNumber) {
  if (StreetNumber == 0) return {};
  TWork w(*this);
  if (!Table()) return {};
  TStreetLapHold from, to;
  from.B.StreetNumber = to.B.StreetNumber = StreetNumber;
  from.B.Crossing1 = from.B.Crossing2 = RangeLow;
  to.B.Crossing1 = to.B.Crossing2 = RangeHigh;
  return ReadRange("Street", &from.B, &to.B, 3);
}

TStreetLapsInfo TStreetLapFile::RoadLapLaps(const TRoadLap& RoadLap) {
  if (RoadLap.Junction1 == 0 && RoadLap.Junction2 == 0) return {};
  TWork w(*this);
  if (!Table()) return {};
  TStreetLapHold from, to;
  from.B.JunNumber1 = to.B.JunNumber1 = RoadLap.Junction1;
  from.B.JunNumber2 = to.B.JunNumber2 = RoadLap.Junction2;
  from.B.RoadLapOrder = RangeLow;
  to.B.RoadLapOrder = RangeHigh;
  return ReadRange("RoadLap", &from.B, &to.B, 3);
}

TStreetLapsInfo TStreetLapFile::CrossingShoulder(std::int32_t CrossNumber) {
  TWork w(*this);
  if (!Table()) return {};
  TStreetLapHold from1, to1, from2, to2;
  from1.B.Crossing1 = to1.B.Crossing1 = CrossNumber;
  from1.B.Crossing2 = RangeLow;
  to1.B.Crossing2 = RangeHigh;
  TStreetLapsInfo result = ReadRange("Crossing1", &from1.B, &to1.B, 2);
  from2.B.Crossing2 = to2.B.Crossing2 = CrossNumber;
  from2.B.Crossing1 = RangeLow;
  to2.B.Crossing1 = RangeHigh;
  const TStreetLapsInfo ending = ReadRange("Crossing2", &from2.B, &to2.B, 2);
  result.insert(result.end(), ending.begin(), ending.end());
  return result;
}

std::uint16_t TStreetLapFile::CrossingShoulderCount(std::int32_t CrossNumber) {
  TWork w(*this);
  if (!Table()) return 0;
  TStreetLapHold from1, to1, from2, to2;
  from1.B.Crossing1 = to1.B.Crossing1 = CrossNumber;
  from1.B.Crossing2 = RangeLow;
  to1.B.Crossing2 = RangeHigh;
  from2.B.Crossing2 = to2.B.Crossing2 = CrossNumber;
  from2.B.Crossing1 = RangeLow;
  to2.B.Crossing1 = RangeHigh;
  return static_cast<std::uint16_t>(RangeCount("Crossing1", &from1.B, &to1.B, 2) +
                                    RangeCount("Crossing2", &from2.B, &to2.B, 2));
}

bool TStreetLapFile::WriteStreetlap(const TStreetLapRec& Rec, bool SetHistory) {
  TWork w(*this);
  if (!Table()) return false;
  TStreetLapHold key;
  key.B.Crossing1 = Rec.StreetLap.Crossing1;
  key.B.Crossing2 = Rec.StreetLap.Crossing2;
  return StnWriteRecord(*Table(), "", key, 2, Rec, SetHistory, "TStreetlapFile: Chyba při změně úseku uliční sítě",
                        "TStreetlapFile: Chyba při přidávání úseku uliční sítě");
}

bool TStreetLapFile::AddStreetlap(const TStreetLapRec& Rec, bool SetHistory) {
  TWork w(*this);
  return Table() && StnAddRecord<TStreetLapHold>(*Table(), Rec, SetHistory,
                                                 "TStreetlapFile: Chyba při přidávání úseku uliční sítě");
}

void TStreetLapFile::Close() {
  TJivFile::Close();
  if (FDocFile) FDocFile->Close();
  FDocFile = nullptr;
}

namespace {

// The lap's computed fields, told apart by name once per call instead of by a chain of
// comparisons that costs most for the fields at its end.
enum class TLapField {
  None, StreetNumber, Tail1, Tail2, CommunicationClass, StreetLapName, Category, StreetLapState, FunctionalClass,
  TrafficDirection, ProviderLeftSidewalk, ProviderDrive, ProviderRightSidewalk, OwnerLeftSidewalk, OwnerDrive,
  OwnerRightSidewalk, CommunicationType, StreetNetType, BuildingType, Cadaster, District, CreationUser, UpdateUser,
  Documents
};

constexpr std::pair<std::string_view, TLapField> LapFields[] = {
      {"StreetNumber", TLapField::StreetNumber},
      {"Tail1", TLapField::Tail1},
      {"Tail2", TLapField::Tail2},
      {"CommunicationClass", TLapField::CommunicationClass},
      {"StreetLapName", TLapField::StreetLapName},
      {"Category", TLapField::Category},
      {"StreetLapState", TLapField::StreetLapState},
      {"FunctionalClass", TLapField::FunctionalClass},
      {"TrafficDirection", TLapField::TrafficDirection},
      {"ProviderLeftSidewalk", TLapField::ProviderLeftSidewalk},
      {"ProviderDrive", TLapField::ProviderDrive},
      {"ProviderRightSidewalk", TLapField::ProviderRightSidewalk},
      {"OwnerLeftSidewalk", TLapField::OwnerLeftSidewalk},
      {"OwnerDrive", TLapField::OwnerDrive},
      {"OwnerRightSidewalk", TLapField::OwnerRightSidewalk},
      {"CommunicationType", TLapField::CommunicationType},
      {"StreetNetType", TLapField::StreetNetType},
      {"BuildingType", TLapField::BuildingType},
      {"Cadaster", TLapField::Cadaster},
      {"District", TLapField::District},
      {"CreationUser", TLapField::CreationUser},
      {"UpdateUser", TLapField::UpdateUser},
      {"Documents", TLapField::Documents},
};

TLapField LapFieldOf(const std::string& Name) {
  // Names of different lengths or first letters never match, so most candidates cost a
  // comparison or two: the handler is asked for every field of every record, the stored ones too.
  static_assert(std::ranges::none_of(LapFields, [](const auto& F) { return F.first[0] >= 'a' && F.first[0] <= 'z'; }),
                "the first letters are compared in upper case");
  if (Name.empty()) return TLapField::None;
  const auto upper = [](char C) { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 32) : C; };
  const char first = upper(Name[0]);
  for (const auto& [name, field] : LapFields)
    if (name.size() == Name.size() && name[0] == first && (Name == name || SameText(Name, name))) return field;
  return TLapField::None;
}

// The street's name and the tails of the lap whose line is being made, each looked up once for
// the street's column, the tails' and the lap's name: a line asked each of them twice, and the
// keyed reads of streets and crossings were half of the lap list's export. Kept for one record's
// scope only (TjivRecordScope), per thread: outside one each value is read anew.
struct TLapNames {
  const void* File = nullptr;
  std::uint64_t Scope = 0;
  std::int32_t Street = 0, Crossing1 = 0, Crossing2 = 0;
  std::optional<std::string> StreetName, Tail1, Tail2;
};

TLapNames& LapNamesOf(const void* File, const void* Rec, const TStreetLapBuf& R) {
  static thread_local TLapNames names;
  const std::uint64_t scope = TjivRecordScope::Of(Rec);
  if (scope == 0 || names.File != File || names.Scope != scope || names.Street != R.StreetNumber ||
      names.Crossing1 != R.Crossing1 || names.Crossing2 != R.Crossing2) {
    names = TLapNames{File, scope, R.StreetNumber, R.Crossing1, R.Crossing2, {}, {}, {}};
  }
  return names;
}

const std::string& StreetNameOf(ILayerStnTexts& Stn, TLapNames& Names) {
  if (!Names.StreetName) Names.StreetName = Stn.StreetName(Names.Street, "");
  return *Names.StreetName;
}

const std::string& TailNameOf(ILayerStnTexts& Stn, TLapNames& Names, bool First) {
  std::optional<std::string>& tail = First ? Names.Tail1 : Names.Tail2;
  if (!tail) tail = Stn.TailName(Names.Street, First ? Names.Crossing1 : Names.Crossing2);
  return *tail;
}

}  // namespace

// The stored fields the handler does not name (the lengths, the numbers, the note) come as they
// are read: asking the handler for each of them, only to find no name of its own, cost a sixth of
// the lap list's export.
bool TStreetLapFile::StoredProcedureFields(std::vector<std::string>& Names) const {
  if (typeid(*this) != typeid(TStreetLapFile)) return false;
  Names.clear();
  for (const auto& [name, field] : LapFields) Names.emplace_back(name);
  return true;
}

void TStreetLapFile::StoredProcedure(const void* Rec, int, const std::string& FieldName, TjivValue& Value) {
  const auto* r = static_cast<const TStreetLapBuf*>(Rec);
  const auto layer = [] { return StnLayerTexts(); };
  switch (const TLapField field = LapFieldOf(FieldName)) {
    case TLapField::StreetNumber:
      if (const Ref<ILayerStnTexts> stn = layer()) Value = TjivValue(StreetNameOf(*stn, LapNamesOf(this, Rec, *r)));
      break;
    case TLapField::Tail1:
    case TLapField::Tail2:
      if (const Ref<ILayerStnTexts> stn = layer())
        Value = TjivValue(TailNameOf(*stn, LapNamesOf(this, Rec, *r), field == TLapField::Tail1));
      break;
    case TLapField::CommunicationClass:
      Value = TjivValue(CodeName(CommunicationClassNames, r->CommunicationClass));
      break;
    case TLapField::StreetLapName:
      // The name of the lap whose record is in hand, from its own street and crossings: the layer
      // would read the same record again by its key to learn them.
      if (const Ref<ILayerStnTexts> stn = layer()) {
        if (r->StreetNumber == 0) {
          Value = TjivValue(std::string());
          break;
        }
        TLapNames& names = LapNamesOf(this, Rec, *r);
        Value = TjivValue(StreetNameOf(*stn, names) + " (" + TailNameOf(*stn, names, true) + " - " +
                          TailNameOf(*stn, names, false) + ")");
      }
      break;
    case TLapField::Category:
      Value = TjivValue(StreetLapCategory(r->CommunicationClass));
      break;
    case TLapField::StreetLapState:
      Value = TjivValue(StreetLapStateName(r->StreetLapState));
      break;
    case TLapField::FunctionalClass:
      Value = TjivValue(CodeName(FunctionalClassNames, r->FunctionalClass));
      break;
    case TLapField::TrafficDirection:
      Value = TjivValue(CodeName(TrafficDirectionNames, r->TrafficDirection));
      break;
    case TLapField::ProviderLeftSidewalk:
    case TLapField::ProviderDrive:
    case TLapField::ProviderRightSidewalk:
    case TLapField::OwnerLeftSidewalk:
    case TLapField::OwnerDrive:
    case TLapField::OwnerRightSidewalk: {
      const std::int32_t codes[6] = {r->Provider[0], r->Provider[1], r->Provider[2],
                                     r->Owner[0],    r->Owner[1],    r->Owner[2]};
      const int i = static_cast<int>(field) - static_cast<int>(TLapField::ProviderLeftSidewalk);
      if (const Ref<ILayerStnTexts> stn = layer()) Value = TjivValue(stn->Provider(codes[i], ""));
      break;
    }
    case TLapField::CommunicationType:
      if (const Ref<ILayerStnTexts> stn = layer()) Value = TjivValue(stn->CommunicationType(r->CommunicationType, ""));
      break;
    case TLapField::StreetNetType:
      if (const Ref<ILayerStnTexts> stn = layer())
        Value = TjivValue(StreetNetTypeNames(r->StreetNetType, stn->StreetNetTypeList()));
      break;
    case TLapField::BuildingType:
      if (const Ref<ILayerStnTexts> stn = layer()) Value = TjivValue(stn->BuildingType(r->BuildingType, ""));
      break;
    case TLapField::Cadaster:
    case TLapField::District: {
      const bool dst = field == TLapField::District;
      std::string name;
      if (StnAreaName(dst, dst ? r->District : r->Cadaster, name)) Value = TjivValue(name);
      break;
    }
    case TLapField::CreationUser:
    case TLapField::UpdateUser:
      if (const Ref<ISysAdminMgr> sys = TablesSysAdmin())
        Value = TjivValue(sys->GetUserName(field == TLapField::CreationUser ? r->CreationUser : r->UpdateUser));
      break;
    case TLapField::Documents: {
      const TGrfIdt idt = TGrfIdt::Make(r->Kind, r->Level, r->Specif, r->Number);
      Value = TjivValue(std::int32_t(FDocFile ? FDocFile->CountDocs(idt, AllDocumentTypes, "*") : 0));
      break;
    }
    case TLapField::None:
      break;
  }
}

}  // namespace korvi
