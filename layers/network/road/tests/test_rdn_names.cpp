// The names and lengths composed from the road network's tables: junction names with and without
// their roads, the crossing road of a junction, road lap names, and road lengths by kind.
#include <gtest/gtest.h>

#include "layers/network/road/R_RdnNames.h"
#include "layers/network/road/tests/RdnTestKit.h"

namespace korvi::stntest {
namespace {

class RdnNames : public RdnFixture {
protected:
  void SetUp() override {
    RdnFixture::SetUp();
    TJivError error;
    Laps = TRoadLapFile::Open("eng", "DATA", RoadLapTableName, 77, "Zeleň", TjivTableOpenOptions{ooCanCreate}, error);
    ASSERT_TRUE(Laps) << JivErrorText(error);
    Junctions =
        TJunctionFile::Open("eng", "DATA", JunctionTableName, 77, "Zeleň", TjivTableOpenOptions{ooCanCreate}, error);
    ASSERT_TRUE(Junctions) << JivErrorText(error);
    const struct {
      std::int32_t Number;
      const char *Main, *Second;
    } junctions[] = {{1234, "I/3", "II/35"}, {7, "II/35", ""}, {8, "II/35", "III/1"}, {9, "", ""}};
    for (const auto& j : junctions) {
      TJunctionRec r;
      r.Idt = TGrfIdt::Make(1, 3, 0, j.Number);  // the identities are unique too
      r.JunctionNumber = j.Number;
      r.MainRoadNumber = j.Main;
      r.SecondRoadNumber = j.Second;
      ASSERT_TRUE(Junctions->AddJunction(r, false));
    }
  }
  void TearDown() override {
    if (Laps) Laps->Close();
    if (Junctions) Junctions->Close();
    Laps = nullptr;
    Junctions = nullptr;
    RdnFixture::TearDown();
  }
  void AddLap(const char* Road, std::int32_t Order, std::int32_t J1, std::int32_t J2, double Length, double Map,
              bool Stat) {
    TRoadLapRec r;
    r.Idt = TGrfIdt::Make(2, 1, 0, J1 * 10000 + J2);
    r.RoadLap = {J1, J2};
    r.RoadNumber = Road;
    r.RoadOrder = Order;
    r.Length = Length;
    r.MapLength = Map;
    r.StatInclude = Stat;
    ASSERT_TRUE(Laps->AddRoadLap(r, false));
  }
  Ref<IRoadLapFile> Laps;
  Ref<IJunctionFile> Junctions;
};

TEST_F(RdnNames, JunctionsAndTheirCrossingRoads) {
  const struct {
    std::int32_t Number;
    bool WithRoads;
    const char* Name;
  } names[] = {{1234, true, "1 234 (I/3 x II/35)"}, {1234, false, "1 234"}, {7, true, "7 (II/35)"},
               {9, true, "9 ()"},                   {55, true, "55 ()"},   {55, false, "55"}};
  for (const auto& n : names)
    EXPECT_EQ(RdnJunctionName(Junctions.get(), n.Number, n.WithRoads), n.Name) << n.Number;

  const struct {
    const char* Road;
    std::int32_t Junction;
    const char* Tail;
  } tails[] = {
      {"II/35", 1234, "I/3"},     // the main road is another road
      {"I/3", 1234, "II/35"},     // the asked road is the main one: the second road
      {"II/35", 7, "uzel 7"},     // main road asked, no second road
      {"D1", 7, "II/35"},         // any other road: the main road
      {"II/35", 9, "uzel 9"},     // neither road known
      {"II/35", 0, "uzel 0"},     // junction 0
      {"II/35", 12345, "uzel 12 345"},  // no record
  };
  for (const auto& t : tails)
    EXPECT_EQ(RdnTailName(Junctions.get(), t.Road, t.Junction), t.Tail) << t.Road << " " << t.Junction;
  EXPECT_EQ(RdnTailName(nullptr, "II/35", 1234), "uzel 1 234") << "no junction table";
}

TEST_F(RdnNames, RoadLapsAndRoadLengths) {
  AddLap("II/35", 2, 1234, 8, 1000.25, 990.5, true);
  AddLap("II/35", 1, 7, 1234, 500.5, 480, false);
  AddLap("II/35", 3, 8, 55, 250, 260.25, true);
  AddLap("I/3", 1, 9, 1234, 10, 11, true);
  EXPECT_EQ(RdnRoadlapName(Laps.get(), Junctions.get(), {1234, 8}, true), "II/35 (I/3 - III/1)");
  EXPECT_EQ(RdnRoadlapName(Laps.get(), Junctions.get(), {1234, 8}, false), "II/35");
  EXPECT_EQ(RdnRoadlapName(Laps.get(), Junctions.get(), {7, 1234}, true), "II/35 (uzel 7 - I/3)");
  EXPECT_EQ(RdnRoadlapName(Laps.get(), Junctions.get(), {8, 55}, true), "II/35 (III/1 - uzel 55)");
  EXPECT_EQ(RdnRoadlapName(Laps.get(), Junctions.get(), {8, 1234}, true), "") << "no such lap";
  EXPECT_EQ(RdnRoadlapName(Laps.get(), Junctions.get(), {}, true), "");

  const struct {
    const char* Road;
    TRoadLengthType Type;
    double Length;
  } lengths[] = {{"II/35", rlTotal, 1750.75},    {"II/35", rlMap, 1730.75}, {"II/35", rlStationing, 1250.25},
                 {"I/3", rlStationing, 10},       {"D1", rlTotal, 0},        {"", rlMap, 0}};
  for (const auto& l : lengths)
    EXPECT_DOUBLE_EQ(RdnRoadLength(Laps.get(), l.Road, l.Type), l.Length) << l.Road << " " << int(l.Type);
  EXPECT_EQ(RdnRoadLength(nullptr, "II/35", rlTotal), 0);
}

}  // namespace
}  // namespace korvi::stntest
