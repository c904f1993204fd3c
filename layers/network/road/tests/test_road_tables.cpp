// The road network's tables on the engine: their identities, the look-ups by key, identity, road
// and junction, the history stamps, the search of road numbers and its XML list, the display
// values through doubles of the two network layers, and the temporary road table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <tuple>

#include "base/T_Xml.h"
#include "layers/network/road/S_RoadNetFiles.h"
#include "layers/network/road/tests/RdnTestKit.h"
#include "base/tests/BaseTestKit.h"

// The fixture's engine stays in this process: no server program is started.
const char* const korvi::vizertest::kVizerServerProgram = "";

namespace korvi::stntest {
namespace {

const TjivTableOpenOptions Create{ooCanCreate};

// The street network layer that also measures the street laps of a road lap.
class TStnRoadLapDouble : public TStnLayerDouble, public virtual ILayerStnRoadLapLength {
public:
  double RoadLapLength(const TRoadLap& RoadLap, TStreetLengthType LengthType) override {
    const auto it = LapLengths.find({RoadLap.Junction1, RoadLap.Junction2, LengthType});
    return it == LapLengths.end() ? 0 : it->second;
  }
  std::map<std::tuple<std::int32_t, std::int32_t, int>, double> LapLengths;
};

TRoadLapRec Lap(const std::string& Road, std::int32_t Order, std::int32_t J1, std::int32_t J2) {
  TRoadLapRec r;
  r.Idt = TGrfIdt::Make(2, 1, 0, J1 * 1000 + J2);
  r.RoadLap = {J1, J2};
  r.RoadNumber = Road;
  r.RoadOrder = Order;
  return r;
}

using TKeys = std::vector<std::pair<std::int32_t, std::int32_t>>;
TKeys Keys(const TRoadLapsInfo& Laps) {
  TKeys keys;
  for (const TRoadLapInfo& l : Laps) keys.emplace_back(l.RoadLap.Junction1, l.RoadLap.Junction2);
  return keys;
}

std::vector<std::string> Listed(const Ref<IXmlNode>& Root) {
  std::vector<std::string> names;
  for (int i = 0; i < Root->NameCount("road"); ++i) names.push_back(Root->GetNode("road", i)->ReadStr("name", 0, "?"));
  return names;
}

class RoadTables : public RdnFixture {
protected:
  void SetUp() override {
    RdnFixture::SetUp();
    TJivError error;
    Laps = TRoadLapFile::Open("eng", "DATA", RoadLapTableName, 77, "Zeleň", Create, error);
    ASSERT_TRUE(Laps) << JivErrorText(error);
    Junctions = TJunctionFile::Open("eng", "DATA", JunctionTableName, 77, "Zeleň", Create, error);
    ASSERT_TRUE(Junctions) << JivErrorText(error);
    Roads = TRoadFile::Open("eng", "DATA", RoadTableName, 77, "Zeleň", Create, error);
    ASSERT_TRUE(Roads) << JivErrorText(error);
  }
  void TearDown() override {
    for (Ref<IjivFile> f : {Ref<IjivFile>(Laps), Ref<IjivFile>(Junctions), Ref<IjivFile>(Roads)})
      if (f) f->Close();
    Laps = nullptr;
    Junctions = nullptr;
    Roads = nullptr;
    RdnFixture::TearDown();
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
  Ref<IRoadLapFile> Laps;
  Ref<IJunctionFile> Junctions;
  Ref<IRoadFile> Roads;
};

TEST_F(RoadTables, TablesHaveTheirIdentitiesAndRecordSizes) {
  const struct {
    Ref<IjivFile> File;
    const char* Name;
    TjivFileType Type;
    std::uint8_t Major, Minor;
    int RecordSize, Columns;
  } tables[] = {{Laps, "RoadNet_Lap", ftRdnRoadLap, 2, 1, 95, 33},
                {Junctions, "RoadNet_Jun", ftRdnJunction, 2, 0, 56, 15},
                {Roads, "RoadNet_Roa", ftRdnRoad, 1, 0, 33, 12}};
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
  // Opened again with every test of the schema, and attached, the tables pass them.
  for (const auto& t : tables) t.File->Close();
  TJivError error;
  EXPECT_TRUE(TRoadLapFile::Open("DATA", RoadLapTableName, error)) << JivErrorText(error);
  EXPECT_TRUE(TJunctionFile::Open("DATA", JunctionTableName, error)) << JivErrorText(error);
  EXPECT_TRUE(TRoadFile::Open("DATA", RoadTableName, error)) << JivErrorText(error);
  const Ref<IRoadFile> attached = TRoadFile::Attach("DATA", RoadTableName);
  ASSERT_TRUE(attached);
  TRoadRec road;
  EXPECT_FALSE(attached->ReadRoad("D1", road));
  EXPECT_EQ(road.RoadNumber, "D1") << "a road not found keeps only its key";
  // Without the database manager nothing is made.
  Reg->SetJIV(nullptr);
  EXPECT_FALSE(TRoadLapFile::Open("DATA", RoadLapTableName, error));
  EXPECT_EQ(error.Number, jivNotImplemented);
  EXPECT_FALSE(TJunctionFile::Attach("DATA", JunctionTableName));
  EXPECT_FALSE(TRoadFile::OpenTemp("DATA", "_RDN", error));
  EXPECT_EQ(error.Number, jivNotImplemented);
  Reg->SetJIV(Mgr);
}

TEST_F(RoadTables, LapsAreFoundByKeyIdentityRoadAndJunction) {
  TRoadLapRec full = Lap("II/35", 2, 1, 2);
  full.RoadChar = "a";
  full.RoadDirection = 2;
  full.RoadClass = rcMotorWay2;
  full.Inter = {3, 0, -1, 12};
  full.StatInclude = true;
  full.Stat = {true, 1.5f, 2.25f};
  full.MapLength = 1200.125;
  full.Length = 1210.5;
  full.Comment = "Oprava 2026";
  full.History = {46000.25, 2, 46001.5, 1};
  ASSERT_TRUE(Laps->AddRoadLap(full, false));
  // Laps 1-2 and 7-2 share the order 2: the junctions decide. 4-4 is a loop.
  const TRoadLapRec more[] = {Lap("II/35", 1, 9, 1), Lap("II/35", 2, 7, 2), Lap("II/35", 3, 2, 4),
                              Lap("I/3", 1, 4, 4), Lap("II/350", 1, 1, 5)};
  for (const TRoadLapRec& r : more) ASSERT_TRUE(Laps->AddRoadLap(r, false));

  TRoadLapRec read;
  ASSERT_TRUE(Laps->ReadRoadLap(TRoadLap{1, 2}, read));
  EXPECT_EQ(read.Idt, full.Idt);
  EXPECT_EQ(read.RoadNumber, "II/35");
  EXPECT_EQ(read.RoadChar, "a");
  EXPECT_EQ(read.RoadDirection, 2);
  EXPECT_EQ(read.RoadClass, rcMotorWay2);
  EXPECT_EQ(read.Inter, full.Inter);
  EXPECT_EQ(RoadLapExitsToStr(read), "E3, E12");
  EXPECT_EQ(read.RoadOrder, 2);
  EXPECT_TRUE(read.StatInclude);
  EXPECT_TRUE(read.Stat.Swap);
  EXPECT_EQ(read.Stat.Stat2, 2.25f);
  EXPECT_EQ(read.MapLength, 1200.125);
  EXPECT_EQ(read.Length, 1210.5);
  EXPECT_EQ(read.Comment, "Oprava 2026");
  EXPECT_EQ(read.History, full.History);
  ASSERT_TRUE(Laps->ReadRoadLap(TGrfIdt::Make(2, 1, 0, 2004), read));
  EXPECT_EQ(read.RoadLap.Junction1, 2);
  EXPECT_EQ(read.RoadOrder, 3);
  EXPECT_FALSE(Laps->ReadRoadLap(TRoadLap{2, 1}, read));
  EXPECT_EQ(read.RoadLap.Junction1, 2) << "a lap not found keeps its key";
  EXPECT_TRUE(read.RoadNumber.empty());
  EXPECT_FALSE(Laps->ReadRoadLap(TGrfIdt::Make(2, 1, 0, 1), read));

  EXPECT_EQ(Keys(Laps->RoadLaps("II/35")), (TKeys{{9, 1}, {1, 2}, {7, 2}, {2, 4}}));
  EXPECT_EQ(Keys(Laps->RoadLaps("I/3")), (TKeys{{4, 4}}));
  EXPECT_TRUE(Laps->RoadLaps("").empty());
  EXPECT_TRUE(Laps->RoadLaps("II/3").empty()) << "a road is not the start of another's number";
  const TRoadLapsInfo of35 = Laps->RoadLaps("II/35");
  EXPECT_EQ(of35[1].Idt, full.Idt);
  EXPECT_EQ(of35[1].RoadClass, rcMotorWay2);
  EXPECT_EQ(of35[1].RoadNumber, "II/35");

  // Leaving laps first, then ending ones; the loop meets its junction twice.
  EXPECT_EQ(Keys(Laps->JunctionShoulder(2)), (TKeys{{2, 4}, {1, 2}, {7, 2}}));
  EXPECT_EQ(Keys(Laps->JunctionShoulder(4)), (TKeys{{4, 4}, {2, 4}, {4, 4}}));
  EXPECT_EQ(Keys(Laps->JunctionShoulder(1)), (TKeys{{1, 2}, {1, 5}, {9, 1}}));
  EXPECT_TRUE(Laps->JunctionShoulder(0).empty());
  EXPECT_TRUE(Laps->JunctionShoulder(77).empty());

  // No range is left behind: key look-ups find any lap again, on the primary index.
  EXPECT_TRUE(Laps->ReadRoadLap(TRoadLap{1, 5}, read));
  EXPECT_EQ(Laps->FetchDataSource()->GetRecordCount(), 6);
  EXPECT_FALSE(Laps->AddRoadLap(Lap("III/1", 1, 1, 2), false)) << "the key is unique";
  EXPECT_TRUE(Laps->DeleteRoadLap({7, 2}));
  EXPECT_FALSE(Laps->DeleteRoadLap({7, 2}));
  EXPECT_EQ(Keys(Laps->RoadLaps("II/35")), (TKeys{{9, 1}, {1, 2}, {2, 4}}));
}

TEST_F(RoadTables, JunctionsAndRoadsAreFoundByTheirNumbers) {
  TJunctionRec j;
  j.Idt = TGrfIdt::Make(1, 3, 0, 12);
  j.JunctionNumber = 12;
  j.JunctionCharacter = jcStateBorder;
  j.JunctionNumRD = "0123456789";
  j.MainRoadNumber = "D1";
  j.SecondRoadNumber = "II/35";
  j.Comment = "hranice";
  j.History = {46000, 1, 46002, 2};
  ASSERT_TRUE(Junctions->AddJunction(j, false));
  TJunctionRec jr;
  ASSERT_TRUE(Junctions->ReadJunction(12, jr));
  EXPECT_EQ(jr.Idt, j.Idt);
  EXPECT_EQ(jr.JunctionCharacter, jcStateBorder);
  EXPECT_EQ(jr.JunctionNumRD, "0123456789");
  EXPECT_EQ(jr.MainRoadNumber, "D1");
  EXPECT_EQ(jr.SecondRoadNumber, "II/35");
  EXPECT_EQ(jr.Comment, "hranice");
  EXPECT_EQ(jr.History, j.History);
  EXPECT_FALSE(Junctions->ReadJunction(13, jr));
  EXPECT_EQ(jr.JunctionNumber, 13);
  EXPECT_TRUE(jr.MainRoadNumber.empty());
  EXPECT_FALSE(Junctions->AddJunction(j, false)) << "the number is unique";
  j.Comment = "státní hranice";
  ASSERT_TRUE(Junctions->WriteJunction(j, false));
  ASSERT_TRUE(Junctions->ReadJunction(12, jr));
  EXPECT_EQ(jr.Comment, "státní hranice");
  EXPECT_EQ(Junctions->FetchDataSource()->GetRecordCount(), 1);
  EXPECT_TRUE(Junctions->DeleteJunction(12));
  EXPECT_FALSE(Junctions->DeleteJunction(12));

  TRoadRec r;
  r.RoadNumber = "I/3";
  r.RoadClass = rcMotorWay1;
  r.Comment = "E55";
  ASSERT_TRUE(Roads->AddRoad(r, false));
  TRoadRec rr;
  ASSERT_TRUE(Roads->ReadRoad("I/3", rr));
  EXPECT_EQ(rr.RoadClass, rcMotorWay1);
  EXPECT_EQ(rr.Comment, "E55");
  EXPECT_FALSE(Roads->ReadRoad("I/30", rr));
  EXPECT_FALSE(Roads->AddRoad(r, false));
  EXPECT_TRUE(Roads->DeleteRoad("I/3"));
  EXPECT_FALSE(Roads->DeleteRoad("I/3"));
  EXPECT_FALSE(Roads->ReadRoad("I/3", rr));
}

// The three tables stamp alike: a new record is created now, an existing one only updated.
TEST_F(RoadTables, WritesAreStampedWithServerTimeAndActiveUser) {
  const auto lapHistory = [&](bool First) {
    TRoadLapRec r = Lap("I/3", 1, 1, 2);
    r.History = {100, 9, 200, 9};
    EXPECT_TRUE(Laps->WriteRoadLap(r, true)) << First;
    TRoadLapRec read;
    Laps->ReadRoadLap(TRoadLap{1, 2}, read);
    return read.History;
  };
  const auto junctionHistory = [&](bool First) {
    TJunctionRec r;
    r.JunctionNumber = 5;
    r.History = {100, 9, 200, 9};
    EXPECT_TRUE(Junctions->WriteJunction(r, true)) << First;
    TJunctionRec read;
    Junctions->ReadJunction(5, read);
    return read.History;
  };
  const auto roadHistory = [&](bool First) {
    TRoadRec r;
    r.RoadNumber = "D1";
    r.History = {100, 9, 200, 9};
    EXPECT_TRUE(Roads->WriteRoad(r, true)) << First;
    TRoadRec read;
    Roads->ReadRoad("D1", read);
    return read.History;
  };
  for (const auto& history : {std::function<THistoryRec(bool)>(lapHistory),
                              std::function<THistoryRec(bool)>(junctionHistory),
                              std::function<THistoryRec(bool)>(roadHistory)}) {
    Asc->Time = 46100.75;
    SysAdmin->User = 2;
    EXPECT_EQ(history(true), (THistoryRec{46100.75, 2, 46100.75, 2})) << "a new record is created now";
    Asc->Time = 46200.5;
    SysAdmin->User = 1;
    // The caller's creation stamps go in unchanged when the record exists.
    EXPECT_EQ(history(false), (THistoryRec{100, 9, 46200.5, 1}));
  }
  // Without stamping, the record's own history is written; an addition stamps creation too.
  TRoadRec plain;
  plain.RoadNumber = "R35";
  plain.History = {1, 2, 3, 1};
  ASSERT_TRUE(Roads->WriteRoad(plain, false));
  TRoadRec read;
  ASSERT_TRUE(Roads->ReadRoad("R35", read));
  EXPECT_EQ(read.History, plain.History);
  plain.RoadNumber = "R52";
  ASSERT_TRUE(Roads->AddRoad(plain, true));
  ASSERT_TRUE(Roads->ReadRoad("R52", read));
  EXPECT_EQ(read.History, (THistoryRec{46200.5, 1, 46200.5, 1}));
}

TEST_F(RoadTables, RoadNumbersAreFoundByPatternIntoTheRoadList) {
  for (const char* number : {"153", "1", "21", "12", "D1", "II/110", "2"}) {
    TRoadRec r;
    r.RoadNumber = number;
    ASSERT_TRUE(Roads->AddRoad(r, false)) << number;
  }
  const struct {
    const char* Pattern;
    TMatchMode Mode;
    std::vector<std::string> Names;
  } cases[] = {
      {"1", mmStartsWith, {"1", "12", "153"}},
      {"1", mmContains, {"1", "12", "153", "21", "D1", "II/110"}},
      {"d", mmContains, {"D1"}},
      {"d", mmStartsWith, {"D1"}},
      {"II/", mmStartsWith, {"II/110"}},
      {"", mmStartsWith, {"1", "12", "153", "2", "21", "D1", "II/110"}},
      {"", mmContains, {"1", "12", "153", "2", "21", "D1", "II/110"}},
      {"9", mmContains, {}},
      {"'%", mmContains, {}},
  };
  for (const auto& c : cases) {
    const Ref<IXmlDocument> doc = RoadNamesDocument(Roads.get(), c.Pattern, c.Mode);
    EXPECT_EQ(doc->DocumentElement()->Name(), "road-list");
    EXPECT_EQ(Listed(doc->DocumentElement()), c.Names) << c.Pattern << " " << int(c.Mode);
    // After either search, any road is found on the same table.
    TRoadRec r;
    EXPECT_TRUE(Roads->ReadRoad("2", r)) << c.Pattern;
    EXPECT_TRUE(Roads->ReadRoad("II/110", r)) << c.Pattern;
  }
  EXPECT_TRUE(Listed(RoadNamesDocument(nullptr, "", mmContains)->DocumentElement()).empty());

  // The list is well-formed XML.
  testkit::TempDir dir("korvi-roadlist");
  const std::string file = (dir / "roads.xml").string();
  ASSERT_TRUE(RoadNamesDocument(Roads.get(), "", mmStartsWith)->SaveToFile(file));
  if (std::system("command -v xmllint > /dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint missing";
  EXPECT_EQ(std::system(("xmllint --noout " + file).c_str()), 0);
  std::ifstream in(file);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("<road-list"), std::string::npos) << text;
  EXPECT_NE(text.find("II/110"), std::string::npos) << text;
}

TEST_F(RoadTables, ColumnsShowCaptionsNamesAndRoundedLengths) {
  TRoadLapRec lap = Lap("II/35", 1, 4, 9);
  lap.RoadClass = rcMotorWay3;
  lap.RoadDirection = 1;
  lap.History = {46000, 2, 46000, 1};
  ASSERT_TRUE(Laps->AddRoadLap(lap, false));
  TJunctionRec j;
  j.JunctionNumber = 4;
  j.JunctionCharacter = jsFlyowerCrossing;
  j.MainRoadNumber = "D1";
  ASSERT_TRUE(Junctions->AddJunction(j, false));
  TRoadRec road;
  road.RoadNumber = "II/35";
  road.RoadClass = rcHighWay;
  road.History = {46000, 1, 46000, 2};
  ASSERT_TRUE(Roads->AddRoad(road, false));
  Rdn->Tails = {{{"II/35", 4}, "D1"}};
  // Whole metres, halves to the even number.
  Rdn->Lengths = {{{"II/35", rlStationing}, 2.5}, {{"II/35", rlTotal}, 3.5}, {{"II/35", rlMap}, 99.49}};

  const struct {
    Ref<IjivFile> File;
    const char* Index;
    const char* Column;
    const char* Text;
  } cases[] = {
      {Laps, "Junction1", "RoadClass", " Silnice III. třídy"},
      {Laps, "Junction1", "RoadDirection", "směr tam"},
      {Laps, "Junction1", "Tail1", "D1"},
      {Laps, "Junction1", "Tail2", "uzel 9"},
      {Laps, "Junction1", "CreationUser", "Dvořák"},
      {Laps, "Junction1", "UpdateUser", "Novák"},
      {Laps, "Junction1", "StnLengthInv", "0"},
      {Laps, "Junction1", "Documents", "0"},
      {Laps, "Junction1", "RoadNumber", "II/35"},
      {Junctions, "JunctionNumber", "JunctionCharacter", "Křižovatka mimoúrovňová"},
      {Junctions, "JunctionNumber", "MainRoadNumber", "D1"},
      {Roads, "RoadNumber", "RoadClass", "Dálnice"},
      {Roads, "RoadNumber", "LengthInv", "2"},
      {Roads, "RoadNumber", "LengthTotal", "4"},
      {Roads, "RoadNumber", "LengthMap", "99"},
      {Roads, "RoadNumber", "UpdateUser", "Dvořák"},
  };
  for (const auto& c : cases) EXPECT_EQ(Shown(c.File, c.Index, c.Column), c.Text) << c.Column;

  // The street laps of the road lap are measured by the street network layer when it can.
  const Ref<TStnRoadLapDouble> stn = MakeRef<TStnRoadLapDouble>();
  stn->LapLengths = {{{4, 9, slInventory}, 10.5}, {{4, 9, slStationing}, 11.5}, {{4, 9, slTotal}, 12.49},
                     {{4, 9, slMap}, 13.51}};
  Reg->LayerMgr->Layers[ltStn] = stn;
  const struct {
    const char* Column;
    const char* Text;
  } lengths[] = {{"StnLengthInv", "10"}, {"StnLengthStan", "12"}, {"StnLengthTotal", "12"}, {"StnLengthMap", "14"}};
  for (const auto& c : lengths) EXPECT_EQ(Shown(Laps, "Junction1", c.Column), c.Text) << c.Column;

  // Without the road layer the lengths are 0 and the tails empty.
  Reg->LayerMgr->Layers.erase(ltRdn);
  EXPECT_EQ(Shown(Roads, "RoadNumber", "LengthTotal"), "0");
  EXPECT_EQ(Shown(Laps, "Junction1", "Tail1"), "");
}

TEST_F(RoadTables, CaptionsAndSignsOfTheEnumerations) {
  EXPECT_EQ(std::string(RoadClassCaptions[rcMotorWay3]), " Silnice III. třídy");
  EXPECT_EQ(std::string(RoadClassSigns[rcUnknown]), "Uwn");
  EXPECT_EQ(std::string(JunctionCharacterSigns[jcBorder]), "H");
  EXPECT_EQ(std::string(JunctionCharacterSigns[jcOver]), "1");
  EXPECT_EQ(RoadClassCaption(6), "6") << "a code past the list shows its number";
  EXPECT_EQ(JunctionCharacterCaption(15), "15");
  EXPECT_EQ(JunctionCharacterCaption(jcUnknown), "Nezadáno");
}

// Road documents hang on the identifier the road number packs into; a lap's on its own identity.
TEST_F(RoadTables, DocumentsAreCountedByTheRecordsIdentity) {
  TJivError error;
  {
    Ref<TDocumentLinkFile> links = TDocumentLinkFile::Open("eng", "DATA", RoadNetDocTableName, "", true, error);
    ASSERT_TRUE(links) << JivErrorText(error);
    ASSERT_TRUE(links->AddLink(TGrfIdt::Make(2, 1, 0, 4009), {"", 1}));
    ASSERT_TRUE(links->AddLink(RoadNumberToIdt("II/35"), {"", 2}));
    ASSERT_TRUE(links->AddLink(RoadNumberToIdt("II/35"), {"", 3}));
    ASSERT_TRUE(links->AddLink(TGrfIdt::Make(1, 3, 0, 4), {"", 4}));
    links->Close();
  }
  Laps->Close();
  Junctions->Close();
  Roads->Close();
  Laps = TRoadLapFile::Open("eng", "DATA", RoadLapTableName, 77, "Zeleň", {}, error);
  Junctions = TJunctionFile::Open("eng", "DATA", JunctionTableName, 77, "Zeleň", {}, error);
  Roads = TRoadFile::Open("eng", "DATA", RoadTableName, 77, "Zeleň", {}, error);
  ASSERT_TRUE(Laps && Junctions && Roads);
  ASSERT_TRUE(Laps->AddRoadLap(Lap("II/35", 1, 4, 9), false));
  TJunctionRec j;
  j.Idt = TGrfIdt::Make(1, 3, 0, 4);
  j.JunctionNumber = 4;
  ASSERT_TRUE(Junctions->AddJunction(j, false));
  TRoadRec road;
  road.RoadNumber = "II/35";
  ASSERT_TRUE(Roads->AddRoad(road, false));
  EXPECT_EQ(Shown(Laps, "Junction1", "Documents"), "1");
  EXPECT_EQ(Shown(Junctions, "JunctionNumber", "Documents"), "1");
  EXPECT_EQ(Shown(Roads, "RoadNumber", "Documents"), "2");
}

TEST_F(RoadTables, TemporaryRoadTableIsAWorkingTableOfTheSameDefinition) {
  TJivError error;
  const Ref<IRoadFile> temp = TRoadFile::OpenTemp("DATA", "_RDN", error);
  ASSERT_TRUE(temp) << JivErrorText(error);
  const std::string name = temp->FetchTableName();
  EXPECT_TRUE(name.starts_with("<_RDN")) << name;
  EXPECT_TRUE(name.ends_with(">")) << name;
  EXPECT_EQ(temp->FetchDataSource()->GetFieldCount(), 12);
  TRoadRec r;
  r.RoadNumber = "D1";
  ASSERT_TRUE(temp->AddRoad(r, false));
  TRoadRec read;
  EXPECT_TRUE(temp->ReadRoad("D1", read));
  EXPECT_FALSE(Roads->ReadRoad("D1", read)) << "the working table is a table of its own";
  const Ref<IRoadFile> second = TRoadFile::OpenTemp("DATA", "_RDN", error);
  ASSERT_TRUE(second) << JivErrorText(error);
  EXPECT_NE(second->FetchTableName(), name);
  second->Close();
  temp->Close();
}

}  // namespace
}  // namespace korvi::stntest

namespace korvi::stntest {
namespace {

// A lap table of an older version, whose columns had other names: restructured on opening, every
// value carried into the column of its new name. There the map length was "Length" and the
// length "LengthStan".
TEST_F(RoadTables, AnOlderLapTableIsRestructuredByTheOlderNames) {
  Laps->Close();
  Laps = nullptr;
  ASSERT_TRUE(Mgr->TableDelete("eng", "DATA", RoadLapTableName));
  const TjivFields older = MakeJivFields({
      TjivField::Make("Kind", "", jivByte, 0, fmData, "Druh"),
      TjivField::Make("Level", "", jivWord16, 0, fmData, "Vrstva"),
      TjivField::Make("Specif", "", jivInt32, 0, fmData, "Specifikace"),
      TjivField::Make("Number", "", jivInt32, 0, fmData, "Číslo"),
      TjivField::Make("Junction1", "", jivInt32, 0, fmData, "Křižovatka I"),
      TjivField::Make("Junction2", "", jivInt32, 0, fmData, "Křižovatka II"),
      TjivField::Make("RoadNumber", "", jivAnsiString, 7, fmData, "Silnice"),
      TjivField::Make("RoadOrder", "", jivInt32, 0, fmData, "Pořadí"),
      TjivField::Make("StanInclude", "", jivBoolean, 0, fmData, "Staničení"),
      TjivField::Make("StanSwap", "", jivBoolean, 0, fmData, "Opačně"),
      TjivField::Make("Length", "", jivDouble, 0, fmData, "Mapová délka"),
      TjivField::Make("LengthStan", "", jivDouble, 0, fmData, "Délka"),
  });
  const TjivIndices olderIndices = MakeJivIndices({
      TjivIndex::Make("Junction1", "Junction1;Junction2", "Číslo úseku", true, true, false, false),
  });
  TjivTableInfo info = TRoadLapFile::TableInfo();
  info.Version.Make(2, 0);
  info.RecordSize = 1 + 2 + 4 * 4 + 4 + 4 + 1 + 1 + 8 + 8;
  {
    Ref<IjivTable> old = Mgr->TableOpen("eng", "DATA", RoadLapTableName, "", older, olderIndices, info,
                                        TjivTableOpenOptions{ooCanCreate}, nullptr, nullptr);
    ASSERT_TRUE(old) << Mgr->LastErrorStr();
    ASSERT_EQ(old->GetRecordSize(), info.RecordSize);
    std::vector<std::uint8_t> rec(std::size_t(old->GetRecordSize()), 0);
    const Ref<IjivDataSource> ds = old;
    const struct {
      const char* Field;
      TjivValue Value;
    } values[] = {{"Kind", TjivValue(2)},          {"Level", TjivValue(1)},
                  {"Number", TjivValue(1002)},     {"Junction1", TjivValue(1)},
                  {"Junction2", TjivValue(2)},     {"RoadNumber", TjivValue(std::string("II/35"))},
                  {"RoadOrder", TjivValue(1)},
                  {"StanInclude", TjivValue(true)}, {"StanSwap", TjivValue(true)},
                  {"Length", TjivValue(120.5)},    {"LengthStan", TjivValue(121.25)}};
    for (const auto& v : values) ds->SetValue(rec.data(), v.Field, v.Value);
    ASSERT_TRUE(old->RecordAdd(rec.data())) << old->LastErrorStr();
    old->RecordNull(rec.data());
    old->Close();
  }
  TJivError error;
  Laps = TRoadLapFile::Open("DATA", RoadLapTableName, error);
  ASSERT_TRUE(Laps) << JivErrorText(error);
  EXPECT_EQ(Laps->FetchTableInfo().Version.Minor, 1);
  EXPECT_EQ(Laps->FetchTableInfo().RecordSize, 95);
  TRoadLapRec read;
  ASSERT_TRUE(Laps->ReadRoadLap(TRoadLap{1, 2}, read));
  EXPECT_EQ(read.Idt, TGrfIdt::Make(2, 1, 0, 1002));
  EXPECT_EQ(read.RoadNumber, "II/35");
  EXPECT_TRUE(read.StatInclude);
  EXPECT_TRUE(read.Stat.Swap);
  EXPECT_EQ(read.MapLength, 120.5);
  EXPECT_EQ(read.Length, 121.25) << "the length comes from the older length column, not the map length";
  EXPECT_EQ(Keys(Laps->RoadLaps("II/35")), (TKeys{{1, 2}}));

  // A table of the present version opened again keeps both lengths where they are.
  Laps->Close();
  Laps = TRoadLapFile::Open("DATA", RoadLapTableName, error);
  ASSERT_TRUE(Laps) << JivErrorText(error);
  ASSERT_TRUE(Laps->ReadRoadLap(TRoadLap{1, 2}, read));
  EXPECT_EQ(read.MapLength, 120.5);
  EXPECT_EQ(read.Length, 121.25);
}

}  // namespace
}  // namespace korvi::stntest
