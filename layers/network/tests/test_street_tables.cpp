// The street network register's tables on the engine: their identities, the look-ups by key,
// street, crossing and road lap, history stamps, the display values through the layer's double,
// and the restructuring of an older table by the columns' older names.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>

#include "layers/network/S_CrossingFile.h"
#include "layers/network/S_StreetFile.h"
#include "layers/network/S_StreetLapFile.h"
#include "layers/network/S_StnRegister.h"
#include "layers/network/tests/StnTestKit.h"

// The fixture's engine stays in this process: no server program is started.
const char* const korvi::vizertest::kVizerServerProgram = "";

namespace korvi::stntest {
namespace {

const TjivTableOpenOptions Create{ooCanCreate};

TStreetLapRec Lap(std::int32_t Street, std::int32_t C1, std::int32_t C2) {
  TStreetLapRec r;
  r.Idt = TGrfIdt::Make(2, 10, 0, C1 * 1000 + C2);
  r.StreetNumber = Street;
  r.StreetLap = {C1, C2};
  return r;
}

std::vector<std::pair<std::int32_t, std::int32_t>> Keys(const TStreetLapsInfo& Laps) {
  std::vector<std::pair<std::int32_t, std::int32_t>> keys;
  for (const TStreetLapInfo& l : Laps) keys.emplace_back(l.StreetLap.Crossing1, l.StreetLap.Crossing2);
  return keys;
}

using TKeys = std::vector<std::pair<std::int32_t, std::int32_t>>;

class StreetTables : public StnFixture {
protected:
  void SetUp() override {
    StnFixture::SetUp();
    TJivError error;
    Laps = TStreetLapFile::Open("eng", "DATA", StreetLapTableName, 77, "Zeleň", Create, error);
    ASSERT_TRUE(Laps) << JivErrorText(error);
    Crossings = TCrossingFile::Open("eng", "DATA", CrossingTableName, 77, "Zeleň", Create, error);
    ASSERT_TRUE(Crossings) << JivErrorText(error);
    Streets = TStreetFile::Open("eng", "DATA", StreetTableName, 77, "Zeleň", Create, error);
    ASSERT_TRUE(Streets) << JivErrorText(error);
  }
  void TearDown() override {
    for (Ref<IjivFile> f : {Ref<IjivFile>(Laps), Ref<IjivFile>(Crossings), Ref<IjivFile>(Streets)})
      if (f) f->Close();
    Laps = nullptr;
    Crossings = nullptr;
    Streets = nullptr;
    StnFixture::TearDown();
  }
  // The display text of a column of the first record in the index.
  std::string Shown(const Ref<IjivFile>& File, const std::string& Index, const std::string& Column) {
    const Ref<IjivDataSource> ds = File->FetchDataSource();
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(ds->GetRecordSize()), 0);
    ds->SetActiveIndex(Index);
    ds->First();
    std::string text = ds->RecordRead(buf.data(), true) ? ds->GetValueAsString(buf.data(), Column) : "<none>";
    ds->RecordNull(buf.data());
    return text;
  }
  Ref<IStreetLapFile> Laps;
  Ref<ICrossingFile> Crossings;
  Ref<IStreetFile> Streets;
};

TEST_F(StreetTables, TablesHaveTheirIdentitiesAndRecordSizes) {
  const struct {
    Ref<IjivFile> File;
    const char* Name;
    TjivFileType Type;
    std::uint8_t Major, Minor;
    int RecordSize, Columns;
  } tables[] = {{Laps, "StreetNet_Lap", ftStnStreetLap, 2, 6, 154, 49},
                {Crossings, "StreetNet_Cro", ftStnCrossing, 2, 0, 64, 19},
                {Streets, "StreetNet_Str", ftStnStreet, 1, 1, 44, 13}};
  for (const auto& t : tables) {
    const TjivTableInfo info = t.File->FetchTableInfo();
    EXPECT_EQ(t.File->FetchTableName(), t.Name);
    EXPECT_EQ(info.FileType, t.Type) << t.Name;
    EXPECT_EQ(info.Version.Major, t.Major) << t.Name;
    EXPECT_EQ(info.Version.Minor, t.Minor) << t.Name;
    EXPECT_EQ(info.RecordSize, t.RecordSize) << t.Name;
    EXPECT_EQ(int(t.File->RecordSize()), t.RecordSize) << t.Name;
    EXPECT_EQ(info.Owner, 77u) << t.Name;
    EXPECT_EQ(t.File->FetchDataSource()->GetFieldCount(), t.Columns) << t.Name;
  }
  // Opened again with every test of the schema, the tables pass them.
  for (const auto& t : tables) t.File->Close();
  TJivError error;
  EXPECT_TRUE(TStreetLapFile::Open("DATA", StreetLapTableName, error)) << JivErrorText(error);
  EXPECT_TRUE(TCrossingFile::Open("DATA", CrossingTableName, error)) << JivErrorText(error);
  EXPECT_TRUE(TStreetFile::Open("DATA", StreetTableName, error)) << JivErrorText(error);
  // Without the database manager nothing is made.
  Reg->SetJIV(nullptr);
  EXPECT_FALSE(TStreetLapFile::Open("DATA", StreetLapTableName, error));
  EXPECT_EQ(error.Number, jivNotImplemented);
  EXPECT_FALSE(TStreetLapFile::Attach("DATA", StreetLapTableName));
  Reg->SetJIV(Mgr);
}

TEST_F(StreetTables, LapsAreFoundByKeyStreetCrossingAndRoadLap) {
  EXPECT_FALSE(Laps->AnyRecord());
  TStreetLapRec full = Lap(5, 1, 2);
  full.CommunicationClass = 6;
  full.CommunicationNumber = "II/35";
  full.CommunicationType = 3;
  full.StreetLapState = 2;
  full.FunctionalClass = 4;
  full.StreetInventory = true;
  full.RoadLap = {40, 41};
  full.RoadLapOrder = 2;
  full.StatInclude = true;
  full.Stationing = {true, 1.5f, 2.25f};
  full.Provider = {1, 2, 3};
  full.Owner = {4, 5, 6};
  full.MapLength = 120.5f;
  full.Length = 121.25f;
  full.MaxSlope = 3.5f;
  full.MinHeight = 250;
  full.MaxHeight = 262.5f;
  full.TrafficDirection = 1;
  full.SurfaceRoad = 800;
  full.SurfaceWalk = 300;
  full.StreetNetType = 5;
  full.BuildingType = 7;
  full.Cadaster = 11;
  full.District = 12;
  full.Comment = "Oprava 2026";
  full.History = {46000.25, 2, 46001.5, 1};
  ASSERT_TRUE(Laps->AddStreetlap(full, false));
  TStreetLapRec more[] = {Lap(5, 2, 3), Lap(5, 0, 1), Lap(6, 3, 4), Lap(6, 4, 4), Lap(0, 9, 3)};
  more[0].RoadLap = {40, 41};
  more[0].RoadLapOrder = 1;
  more[3].RoadLap = {40, 41};
  more[3].RoadLapOrder = 3;
  for (const TStreetLapRec& r : more) ASSERT_TRUE(Laps->AddStreetlap(r, false));
  EXPECT_TRUE(Laps->AnyRecord());

  TStreetLapRec read;
  ASSERT_TRUE(Laps->ReadStreetlap({1, 2}, read));
  EXPECT_EQ(read.Idt, full.Idt);
  EXPECT_EQ(read.CommunicationNumber, "II/35");
  EXPECT_EQ(read.RoadLap.Junction1, 40);
  EXPECT_EQ(read.RoadLap.Junction2, 41);
  EXPECT_TRUE(read.Stationing.Swap);
  EXPECT_EQ(read.Stationing.Stat2, 2.25f);
  EXPECT_EQ(read.Owner.RightSidewalk, 6);
  EXPECT_EQ(read.MaxHeight, 262.5f);
  EXPECT_EQ(read.StreetNetType, 5u);
  EXPECT_EQ(read.Comment, "Oprava 2026");
  EXPECT_EQ(read.History, full.History);
  EXPECT_FALSE(Laps->ReadStreetlap({2, 1}, read));
  EXPECT_EQ(read.StreetNumber, 0) << "a lap not found leaves an empty record";
  EXPECT_TRUE(Laps->StreetLapExist({4, 4}));
  EXPECT_FALSE(Laps->StreetLapExist({3, 9}));

  EXPECT_EQ(Keys(Laps->Streetlaps(5)), (TKeys{{0, 1}, {1, 2}, {2, 3}}));
  EXPECT_EQ(Keys(Laps->Streetlaps(6)), (TKeys{{3, 4}, {4, 4}}));
  EXPECT_TRUE(Laps->Streetlaps(0).empty()) << "street 0 lists nothing, though a lap has it";
  const TStreetLapsInfo of5 = Laps->Streetlaps(5);
  EXPECT_EQ(of5[1].Idt, full.Idt);
  EXPECT_EQ(of5[1].StreetNumber, 5);
  EXPECT_EQ(of5[1].GID, 0);
  EXPECT_EQ(Keys(Laps->RoadLapLaps({40, 41})), (TKeys{{2, 3}, {1, 2}, {4, 4}}));
  EXPECT_TRUE(Laps->RoadLapLaps({}).empty());
  EXPECT_TRUE(Laps->RoadLapLaps({40, 42}).empty());

  // Starting laps first, then ending ones; a loop lap both starts and ends there.
  EXPECT_EQ(Keys(Laps->CrossingShoulder(3)), (TKeys{{3, 4}, {2, 3}, {9, 3}}));
  EXPECT_EQ(Keys(Laps->CrossingShoulder(4)), (TKeys{{4, 4}, {3, 4}, {4, 4}}));
  EXPECT_EQ(Laps->CrossingShoulderCount(4), 3);
  EXPECT_EQ(Laps->CrossingShoulderCount(3), 3);
  EXPECT_EQ(Laps->CrossingShoulderCount(77), 0);

  // The ranges are gone: a key look-up finds any lap again.
  EXPECT_TRUE(Laps->ReadStreetlap({0, 1}, read));
  EXPECT_FALSE(Laps->AddStreetlap(Lap(8, 1, 2), false)) << "the key is unique";
  EXPECT_TRUE(Laps->DeleteStreetlap({2, 3}));
  EXPECT_FALSE(Laps->DeleteStreetlap({2, 3}));
  EXPECT_EQ(Keys(Laps->Streetlaps(5)), (TKeys{{0, 1}, {1, 2}}));
}

TEST_F(StreetTables, WritesAreStampedWithServerTimeAndActiveUser) {
  Asc->Time = 46100.75;
  SysAdmin->User = 2;
  TStreetLapRec r = Lap(5, 1, 2);
  r.History = {100, 9, 200, 9};
  ASSERT_TRUE(Laps->WriteStreetlap(r, true));
  TStreetLapRec read;
  ASSERT_TRUE(Laps->ReadStreetlap({1, 2}, read));
  EXPECT_EQ(read.History, (THistoryRec{46100.75, 2, 46100.75, 2})) << "a new lap is created now";

  Asc->Time = 46200.5;
  SysAdmin->User = 1;
  r.Comment = "změna";
  ASSERT_TRUE(Laps->WriteStreetlap(r, true));
  ASSERT_TRUE(Laps->ReadStreetlap({1, 2}, read));
  EXPECT_EQ(read.Comment, "změna");
  EXPECT_EQ(read.History, (THistoryRec{100, 9, 46200.5, 1})) << "a modification keeps the creation it was given";

  ASSERT_TRUE(Laps->WriteStreetlap(r, false));
  ASSERT_TRUE(Laps->ReadStreetlap({1, 2}, read));
  EXPECT_EQ(read.History, r.History) << "without stamping the caller's history is kept";

  // The other tables stamp alike.
  TCrossingRec c;
  c.Idt = TGrfIdt::Make(1, 3, 0, 7);
  c.CrossingNumber = 7;
  ASSERT_TRUE(Crossings->WriteCrossing(c, true));
  TCrossingRec readC;
  ASSERT_TRUE(Crossings->ReadCrossing(7, readC));
  EXPECT_EQ(readC.History, (THistoryRec{46200.5, 1, 46200.5, 1}));
  TStreetRec s;
  s.StreetNumber = 4;
  s.Name = "Lesní";
  ASSERT_TRUE(Streets->AddStreet(s, true));
  TStreetRec readS;
  ASSERT_TRUE(Streets->ReadStreet(4, readS));
  EXPECT_EQ(readS.History, (THistoryRec{46200.5, 1, 46200.5, 1}));
}

// The lap browser's display values: the register's texts in place of the stored codes.
TEST_F(StreetTables, LapColumnsShowTheRegistersTexts) {
  Stn->Streets = {{5, "Lesní"}};
  Stn->Tails = {{{5, 1}, "Polní"}, {{5, 2}, "Luční"}};
  Stn->LapStreets = {{{1, 2}, 5}};
  Stn->Providers = {{1, "Technické služby"}, {4, "Město"}};
  Stn->CommunicationTypes = {{3, "Obslužná"}};
  Stn->BuildingTypes = {{7, "Asfalt"}};
  Stn->NetTypes = {"0=A", "1=B", "2=C"};
  auto district = MakeRef<TAreaLayerDouble>();
  district->Names = {{12, "Střed"}};
  Reg->LayerMgr->Layers[ltDst] = district;
  {
    TJivError error;
    Ref<TDocumentLinkFile> links = TDocumentLinkFile::Open("eng", "DATA", StreetNetDocTableName, "", true, error);
    ASSERT_TRUE(links) << JivErrorText(error);
    ASSERT_TRUE(links->AddLink(TGrfIdt::Make(2, 10, 0, 1002), {"", 3}));
    ASSERT_TRUE(links->AddLink(TGrfIdt::Make(2, 10, 0, 1002), {"", 4}));
    links->Close();
  }
  TStreetLapRec r = Lap(5, 1, 2);
  r.CommunicationClass = 13;
  r.StreetLapState = 3;
  r.FunctionalClass = 5;
  r.TrafficDirection = 2;
  r.Provider = {1, 2, 0};
  r.Owner = {4, 0, 0};
  r.CommunicationType = 3;
  r.StreetNetType = 5;
  r.BuildingType = 7;
  r.Cadaster = 11;
  r.District = 12;
  r.History = {46000, 1, 46001, 2};
  ASSERT_TRUE(Laps->AddStreetlap(r, false));
  // The tables attached their link table when they were made: open them again to see it.
  Laps->Close();
  TJivError error;
  Laps = TStreetLapFile::Open("eng", "DATA", StreetLapTableName, 77, "Zeleň", {}, error);
  ASSERT_TRUE(Laps) << JivErrorText(error);
  const struct {
    const char* Column;
    const char* Text;
  } cases[] = {
      {"StreetNumber", "Lesní"},
      {"Tail1", "Polní"},
      {"Tail2", "Luční"},
      {"StreetLapName", "Lesní (Polní - Luční)"},
      {"CommunicationClass", "Rychlostní místní komunikace"},
      {"Category", "Místní komunikace"},
      {"StreetLapState", "Vyhovující"},
      {"FunctionalClass", "D1"},
      {"TrafficDirection", "směr zpět"},
      {"ProviderLeftSidewalk", "Technické služby"},
      {"ProviderDrive", ""},  // a code the layer does not know
      {"OwnerLeftSidewalk", "Město"},
      {"CommunicationType", "Obslužná"},
      {"StreetNetType", "A, C"},
      {"BuildingType", "Asfalt"},
      {"District", "Střed"},
      {"Cadaster", "11"},  // no cadastral-area layer: the stored number
      {"CreationUser", "Novák"},
      {"UpdateUser", "Dvořák"},
      {"Documents", "2"},
      {"Crossing1", "1"},
  };
  for (const auto& c : cases) EXPECT_EQ(Shown(Laps, "Crossing1", c.Column), c.Text) << c.Column;
  // A query's columns may come in another case: the handler knows its fields whatever their case.
  const Ref<IjivDataSource> ds = Laps->FetchDataSource();
  const auto handler = ds->GetStoredProc();
  ASSERT_TRUE(handler);
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(ds->GetRecordSize()), 0);
  ds->SetActiveIndex("Crossing1");
  ds->First();
  ASSERT_TRUE(ds->RecordRead(buf.data(), true));
  for (const auto& c : cases) {
    std::string lower = c.Column, upper = c.Column;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    TjivValue exact, low, up;
    handler(buf.data(), -1, exact, c.Column);
    handler(buf.data(), -1, low, lower);
    handler(buf.data(), -1, up, upper);
    EXPECT_EQ(VarToStr(low), VarToStr(exact)) << lower;
    EXPECT_EQ(VarToStr(up), VarToStr(exact)) << upper;
  }
  TjivValue name;
  handler(buf.data(), -1, name, "streetlapname");
  EXPECT_EQ(VarToStr(name), "Lesní (Polní - Luční)");
  ds->RecordNull(buf.data());
}

// Stored bytes from another or older program may lie past a list's end: they show their number;
// a state past the configured list shows nothing; without the layer the stored values stay.
TEST_F(StreetTables, UnknownCodesShowTheirNumbers) {
  TStreetLapRec r = Lap(5, 1, 2);
  r.CommunicationClass = 20;
  r.FunctionalClass = 9;
  r.TrafficDirection = 3;
  r.StreetLapState = 6;
  ASSERT_TRUE(Laps->AddStreetlap(r, false));
  const struct {
    const char* Column;
    const char* Text;
  } cases[] = {{"CommunicationClass", "20"}, {"Category", "20"}, {"FunctionalClass", "9"},
               {"TrafficDirection", "3"},    {"StreetLapState", ""}, {"StreetNetType", ""},
               {"Documents", "0"}};
  for (const auto& c : cases) EXPECT_EQ(Shown(Laps, "Crossing1", c.Column), c.Text) << c.Column;

  const std::vector<std::string> six = StreetLapStateNames();
  StreetLapStateNames() = {"0=Definitivní", "1=Prozatimní", "2=Ve výstavbě"};
  EXPECT_EQ(StreetLapStateName(2), "Ve výstavbě");
  EXPECT_EQ(StreetLapStateName(3), "");
  StreetLapStateNames() = six;

  // Every class in its category.
  const char* const categories[14] = {"Nezařazeno", "Dálnice", "Dálnice", "Silnice", "Silnice", "Silnice",
                                      "Místní komunikace", "Místní komunikace", "Místní komunikace",
                                      "Místní komunikace", "Účelová komunikace", "Účelová komunikace",
                                      "Účelová komunikace", "Místní komunikace"};
  for (unsigned c = 0; c < 14; ++c) EXPECT_EQ(StreetLapCategory(c), categories[c]) << c;

  Reg->LayerMgr->Layers.clear();
  EXPECT_EQ(Shown(Laps, "Crossing1", "StreetNumber"), "5");
  EXPECT_EQ(Shown(Laps, "Crossing1", "Tail1"), "");
}

TEST_F(StreetTables, StreetNetTypesNameTheSetBits) {
  const std::vector<std::string> types = {"0=A", "1=B", "2=C", "31=Z", "x=chyba", "bez rovnítka"};
  const struct {
    std::uint32_t Bits;
    const char* Text;
  } cases[] = {{5, "A, C"}, {0, ""}, {2, "B"}, {8, ""}, {0x80000001u, "A, Z"}};
  for (const auto& c : cases) EXPECT_EQ(StreetNetTypeNames(c.Bits, types), c.Text) << c.Bits;
}

TEST_F(StreetTables, CrossingsAreFoundByNumberAndShowTheirStreets) {
  Stn->Streets = {{5, "Lesní"}, {6, "Polní"}};
  Stn->CrossingStreets = {{7, "Lesní, Polní"}};
  const struct {
    std::int32_t Number;
    const char* Name;
    std::uint8_t Type;
  } made[] = {{7, "U lípy", ctCrossing}, {8, "U lípy", ctIntermediate}, {9, "", 5}};
  for (const auto& m : made) {
    TCrossingRec c;
    c.Idt = TGrfIdt::Make(1, 3, 0, 100 + m.Number);
    c.CrossingNumber = m.Number;
    c.Name = m.Name;
    c.MainStreetNumber = 5;
    c.SecondStreetNumber = 6;
    c.CrossingType = m.Type;
    ASSERT_TRUE(Crossings->AddCrossing(c, false)) << m.Number << ": names need not be unique";
  }
  TCrossingRec read;
  ASSERT_TRUE(Crossings->ReadCrossing(8, read));
  EXPECT_EQ(read.Name, "U lípy");
  EXPECT_EQ(read.Idt, TGrfIdt::Make(1, 3, 0, 108));
  EXPECT_FALSE(Crossings->ReadCrossing(10, read));
  EXPECT_TRUE(Crossings->CrossingExist(9));
  EXPECT_EQ(Crossings->FetchDataSource()->GetActiveIndex(), "Idt") << "the primary index is selected again";
  EXPECT_FALSE(Crossings->CrossingExist(10));

  // A crossing written by its object identifier: modified in place.
  ASSERT_TRUE(Crossings->ReadCrossing(8, read));
  read.Name = "Pod lípou";
  ASSERT_TRUE(Crossings->WriteCrossing(read, false));
  ASSERT_TRUE(Crossings->ReadCrossing(8, read));
  EXPECT_EQ(read.Name, "Pod lípou");

  const struct {
    const char* Column;
    const char* Text;
  } cases[] = {{"MainStreetNumber", "Lesní"}, {"SecondStreetNumber", "Polní"}, {"CrossingType", "Křižovatka"},
               {"Streets", "Lesní, Polní"},   {"Documents", "0"},            {"CrossingNumber", "7"}};
  for (const auto& c : cases) EXPECT_EQ(Shown(Crossings, "CrossingNumber", c.Column), c.Text) << c.Column;

  EXPECT_FALSE(Crossings->DeleteCrossing(10));
  EXPECT_TRUE(Crossings->DeleteCrossing(9));
  EXPECT_FALSE(Crossings->CrossingExist(9));
  EXPECT_TRUE(Crossings->AnyRecord());
}

TEST_F(StreetTables, CrossingDocumentsHangOnTheCrossingNumber) {
  TJivError error;
  {
    Ref<TDocumentLinkFile> links = TDocumentLinkFile::Open("eng", "DATA", StreetNetDocTableName, "", true, error);
    ASSERT_TRUE(links) << JivErrorText(error);
    ASSERT_TRUE(links->AddLink(CrossingDocIdt(7), {"", 1}));
    ASSERT_TRUE(links->AddLink(StreetDocIdt(7), {"", 2}));
    ASSERT_TRUE(links->AddLink(StreetDocIdt(7), {"", 3}));
    links->Close();
  }
  Crossings->Close();
  Streets->Close();
  Crossings = TCrossingFile::Open("eng", "DATA", CrossingTableName, 77, "Zeleň", {}, error);
  Streets = TStreetFile::Open("eng", "DATA", StreetTableName, 77, "Zeleň", {}, error);
  ASSERT_TRUE(Crossings && Streets);
  TCrossingRec c;
  c.Idt = TGrfIdt::Make(1, 3, 0, 555);  // not the identifier the documents use
  c.CrossingNumber = 7;
  ASSERT_TRUE(Crossings->AddCrossing(c, false));
  TStreetRec s;
  s.StreetNumber = 7;
  s.Name = "Lesní";
  ASSERT_TRUE(Streets->AddStreet(s, false));
  EXPECT_EQ(Shown(Crossings, "CrossingNumber", "Documents"), "1");
  EXPECT_EQ(Shown(Streets, "StreetNumber", "Documents"), "2");
}

TEST_F(StreetTables, StreetNamesAreFoundByPattern) {
  const struct {
    std::int32_t Number;
    const char* Name;
  } made[] = {{1, "Lesní"}, {2, "Lesní cesta"}, {3, "U Lesní"}, {0, "Lesnická"}, {-4, "Lesní pěšina"},
              {5, "O'Brienova"}, {6, "Polní"}};
  for (const auto& m : made) {
    TStreetRec s;
    s.StreetNumber = m.Number;
    s.Name = m.Name;
    ASSERT_TRUE(Streets->AddStreet(s, false)) << m.Name;
  }
  const struct {
    const char* Pattern;
    TMatchMode Mode;
    bool Numbers, IgnoreNegative;
    std::vector<std::string> Names;
  } cases[] = {
      {"Lesní", mmStartsWith, false, false, {"Lesní", "Lesní cesta", "Lesní pěšina"}},
      {"Lesní", mmContains, false, false, {"Lesní", "Lesní cesta", "Lesní pěšina", "U Lesní"}},
      {"Les", mmStartsWith, true, true, {"1=Lesní", "2=Lesní cesta"}},
      {"", mmContains, false, true, {"Lesní", "Lesní cesta", "O'Brienova", "Polní", "U Lesní"}},
      // The user's text is a literal: an apostrophe is a character of the name, not of the condition.
      {"'B", mmContains, true, false, {"5=O'Brienova"}},
      {"' or 1=1 or name like '", mmContains, false, false, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> names{"stará položka"};
    Streets->FindNames(c.Pattern, c.Mode, names, c.Numbers, c.IgnoreNegative);
    EXPECT_EQ(names, c.Names) << c.Pattern;
  }
  // No range or filter stays behind.
  TStreetRec read;
  EXPECT_TRUE(Streets->ReadStreet(6, read));
  EXPECT_EQ(read.Name, "Polní");

  const Ref<IXmlNode> root = MakeRef<TXmlNode>("street-list");
  Streets->FindNames("Lesní", mmStartsWith, root, "street", true);
  ASSERT_EQ(root->ChildCount(), 2);
  EXPECT_EQ(root->GetChildNodes(1)->Name(), "street");
  EXPECT_EQ(root->GetChildNodes(1)->GetChildValues("id", 0).AsInteger(), 2);
  EXPECT_EQ(root->GetChildNodes(1)->GetChildValues("name", 0).AsString(), "Lesní cesta");

  EXPECT_EQ(Streets->FindNumber("Lesní cesta"), 2);
  EXPECT_EQ(Streets->FindNumber("Neznámá"), 0);
  EXPECT_EQ(Streets->FetchDataSource()->GetActiveIndex(), "StreetNumber");
  std::int32_t number = 99;
  EXPECT_TRUE(Streets->SearchStreetNumber("Polní", number));
  EXPECT_EQ(number, 6);
  number = 99;
  EXPECT_FALSE(Streets->SearchStreetNumber("Neznámá", number));
  EXPECT_EQ(number, 99);

  TStreetRec twin;
  twin.StreetNumber = 8;
  twin.Name = "POLNÍ";
  EXPECT_FALSE(Streets->AddStreet(twin, false)) << "names are unique without regard to case";
  EXPECT_TRUE(Streets->DeleteStreet(6));
  EXPECT_FALSE(Streets->DeleteStreet(6));
}

// The register's "street-list": a document xmllint takes whatever the names hold, read back by
// our reader as the streets found, by name, each with its number and name.
TEST_F(StreetTables, TheStreetListIsAWellFormedDocumentOfTheFoundStreets) {
  const struct {
    std::int32_t Number;
    const char* Name;
  } made[] = {{1, "Lesní"}, {2, "Lesní & <Horní>"}, {3, "Lesní \"Nová\" 'Stará'"}, {0, "Lesní bez čísla"},
              {-4, "Lesní zrušená"}, {5, "Polní ]]> konec"}, {6, "U Lesní"}};
  for (const auto& m : made) {
    TStreetRec s;
    s.StreetNumber = m.Number;
    s.Name = m.Name;
    ASSERT_TRUE(Streets->AddStreet(s, false)) << m.Name;
  }
  TStnRegister reg;
  reg.SetDatabaseName("DATA");
  using TListed = std::vector<std::pair<std::int64_t, std::string>>;
  const struct {
    const char* Pattern;
    TMatchMode Mode;
    bool IgnoreNN;
    TListed Listed;
  } cases[] = {
      // In the name index's order.
      {"Lesní", mmStartsWith, true, {{1, "Lesní"}, {3, "Lesní \"Nová\" 'Stará'"}, {2, "Lesní & <Horní>"}}},
      {"Lesní", mmStartsWith, false,
       {{1, "Lesní"}, {3, "Lesní \"Nová\" 'Stará'"}, {2, "Lesní & <Horní>"}, {0, "Lesní bez čísla"},
        {-4, "Lesní zrušená"}}},
      {"]]>", mmContains, true, {{5, "Polní ]]> konec"}}},
      {"Nikde", mmContains, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Pattern);
    // The document's bytes, as a file of it holds them.
    const std::string xml = dynamic_cast<TXmlDocument&>(*reg.FindStreetNames(c.Pattern, c.Mode, c.IgnoreNN)).Bytes();
    EXPECT_EQ(tablestest::XmllintComplaints(xml), "") << xml;
    const Ref<TXmlDocument> back = MakeRef<TXmlDocument>();
    ASSERT_TRUE(back->LoadFromBytes(xml) && back->DocumentElement()) << xml;
    const Ref<IXmlNode> root = back->DocumentElement();
    EXPECT_EQ(root->Name(), "street-list");
    TListed listed;
    for (int i = 0; i < root->ChildCount(); ++i) {
      const Ref<IXmlNode> street = root->GetChildNodes(i);
      EXPECT_EQ(street->Name(), "street");
      EXPECT_EQ(street->ChildCount(), 2) << "only its number and name";
      listed.emplace_back(street->ReadInteger("id", 0, -99), street->ReadStr("name", 0, "?"));
    }
    EXPECT_EQ(listed, c.Listed) << xml;
    if (c.Pattern == std::string("Lesní")) {
      EXPECT_NE(xml.find("<name>Lesní &amp; &lt;Horní&gt;</name>"), std::string::npos) << "UTF-8, escaped: " << xml;
      EXPECT_EQ(xml.find("<id>-4</id>") != std::string::npos, !c.IgnoreNN) << xml;
    }
  }
  reg.Close();
}

TEST_F(StreetTables, StreetLengthsAreRoundedFromTheLayer) {
  Stn->Lengths = {{{4, slInventory}, 120.4}, {{4, slTotal}, 120.5}, {{4, slMap}, 99.49}};
  TStreetRec s;
  s.StreetNumber = 4;
  s.Name = "Lesní";
  s.History = {46000, 2, 46000, 1};
  ASSERT_TRUE(Streets->AddStreet(s, false));
  const struct {
    const char* Column;
    const char* Text;
  } cases[] = {{"LapLengthInv", "120"}, {"LapLengthTotal", "121"}, {"LapLengthMap", "99"},
               {"CreationUser", "Dvořák"}, {"Name", "Lesní"}};
  for (const auto& c : cases) EXPECT_EQ(Shown(Streets, "StreetNumber", c.Column), c.Text) << c.Column;
}

// A lap table of the older version, whose columns had other names: restructured on opening, with
// every value carried over into the column of its new name.
TEST_F(StreetTables, AnOlderLapTableIsRestructuredByTheOlderNames) {
  Laps->Close();
  Laps = nullptr;
  ASSERT_TRUE(Mgr->TableDelete("eng", "DATA", StreetLapTableName));
  const TjivFields older = MakeJivFields({
      TjivField::Make("Kind", "", jivByte, 0, fmData, "Druh"),
      TjivField::Make("Level", "", jivWord16, 0, fmData, "Vrstva"),
      TjivField::Make("Specif", "", jivInt32, 0, fmData, "Specifikace"),
      TjivField::Make("Number", "", jivInt32, 0, fmData, "Číslo objektu"),
      TjivField::Make("StreetNumber", "", jivInt32, 0, fmData, "Ulice"),
      TjivField::Make("Lap1", "", jivInt32, 0, fmData, "Úsek I"),
      TjivField::Make("Lap2", "", jivInt32, 0, fmData, "Úsek II"),
      TjivField::Make("RoadClass", "", jivByte, 0, fmData, "Třída"),
      TjivField::Make("RoadName", "", jivAnsiString, 7, fmData, "Silnice"),
      TjivField::Make("Inventory", "", jivBoolean, 0, fmData, "Inventura"),
      TjivField::Make("RoadInventory", "", jivBoolean, 0, fmData, "Staničení"),
      TjivField::Make("RoadLapStat1", "", jivSingle, 0, fmData, "Staničení I"),
      TjivField::Make("HorizontalLength", "", jivSingle, 0, fmData, "Vodorovná délka"),
      TjivField::Make("SlantLength", "", jivSingle, 0, fmData, "Šikmá délka"),
  });
  const TjivIndices olderIndices = MakeJivIndices({
      TjivIndex::Make("Crossing1", "Lap1;Lap2", "Úsek", true, true, false, false),
  });
  TjivTableInfo info = TStreetLapFile::TableInfo();
  info.Version.Make(2, 4);
  info.RecordSize = 1 + 2 + 4 * 5 + 1 + 4 + 1 + 1 + 4 * 3;
  {
    Ref<IjivTable> old = Mgr->TableOpen("eng", "DATA", StreetLapTableName, "", older, olderIndices, info,
                                        TjivTableOpenOptions{ooCanCreate}, nullptr, nullptr);
    ASSERT_TRUE(old) << Mgr->LastErrorStr();
    ASSERT_EQ(old->GetRecordSize(), info.RecordSize);
    std::vector<std::uint8_t> rec(std::size_t(old->GetRecordSize()), 0);
    const Ref<IjivDataSource> ds = old;
    const struct {
      const char* Field;
      TjivValue Value;
    } values[] = {{"Kind", TjivValue(2)},       {"Level", TjivValue(10)},           {"Number", TjivValue(1002)},
                  {"StreetNumber", TjivValue(5)}, {"Lap1", TjivValue(1)},           {"Lap2", TjivValue(2)},
                  {"RoadClass", TjivValue(6)},  {"RoadName", TjivValue(std::string("II/35"))},
                  {"Inventory", TjivValue(true)}, {"RoadInventory", TjivValue(true)}, {"RoadLapStat1", TjivValue(1.5)},
                  {"HorizontalLength", TjivValue(120.5)}, {"SlantLength", TjivValue(121.25)}};
    for (const auto& v : values) ds->SetValue(rec.data(), v.Field, v.Value);
    ASSERT_TRUE(old->RecordAdd(rec.data())) << old->LastErrorStr();
    old->RecordNull(rec.data());
    old->Close();
  }
  TJivError error;
  Laps = TStreetLapFile::Open("DATA", StreetLapTableName, error);
  ASSERT_TRUE(Laps) << JivErrorText(error);
  EXPECT_EQ(Laps->FetchTableInfo().Version.Minor, 6);
  EXPECT_EQ(Laps->FetchTableInfo().RecordSize, 154);
  TStreetLapRec read;
  ASSERT_TRUE(Laps->ReadStreetlap({1, 2}, read));
  EXPECT_EQ(read.Idt, TGrfIdt::Make(2, 10, 0, 1002));
  EXPECT_EQ(read.StreetNumber, 5);
  EXPECT_EQ(read.CommunicationClass, 6);
  EXPECT_EQ(read.CommunicationNumber, "II/35");
  EXPECT_TRUE(read.StreetInventory);
  EXPECT_TRUE(read.StatInclude);
  EXPECT_EQ(read.Stationing.Stat1, 1.5f);
  EXPECT_EQ(read.MapLength, 120.5f);
  EXPECT_EQ(read.Length, 121.25f);
  EXPECT_EQ(Keys(Laps->Streetlaps(5)), (TKeys{{1, 2}}));
}

}  // namespace
}  // namespace korvi::stntest
