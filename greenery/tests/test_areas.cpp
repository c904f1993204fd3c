// Areas by slope class of the planted area kinds, read from a graphic file on the engine: the
// fixed cases with known answers, the rounding of the stored values, and random lawns, tree
// groups, shrub groups and hedges over slope areas and each other against GEOS (geosop).
#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <random>

#include "dbaccess/tables/tests/TablesTestKit.h"
#include "base/R_Polyline.h"
#include "greenery/Korvi_VymeryRun.h"
#include "layers/grf/S_GRFFile.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjPoint.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "ui/R_Msg.h"

namespace korvi::slopetest {

using TSplit = TWCE_CountUnitsMeasure;

// Test coordinates lie away from the origin, where the line operations see no point.
constexpr double X0 = 1000, Y0 = 2000;

TDynCoordFArray Box(double X, double Y, double W, double H) {
  return {TMapCoordF{X0 + X, Y0 + Y}, TMapCoordF{X0 + X + W, Y0 + Y}, TMapCoordF{X0 + X + W, Y0 + Y + H},
          TMapCoordF{X0 + X, Y0 + Y + H}};
}

Ref<IGrfObject> AreaObject(const TLines& Rings) {
  auto a = MakeRef<tObjArea>();
  a->SetElementCount(static_cast<int>(Rings.size()));
  for (std::size_t i = 0; i < Rings.size(); ++i) a->SetElementCoords(static_cast<int>(i), Rings[i]);
  return a;
}

class SlopeAreas : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    RegisterNVObjectClasses();
    TJivError E;
    File = TGrfFile::Open("DATA", "PARK", "", true, E);
    ASSERT_TRUE(File) << E.ToString();
    Work = [this] { return File; };
  }
  void TearDown() override {
    Work = nullptr;
    File = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  // Stores an area of the level (a slope area with its "Sklon" text) and gives it back.
  Ref<IGrfObject> Add(std::uint16_t Level, const TLines& Rings, const char* Sklon = nullptr) {
    Ref<IGrfObject> a = AreaObject(Rings);
    a->SetIdt(TGrfIdt::Make(3, Level, 0, ++Numbers[Level]));
    if (Sklon) a->SetAppData("Sklon", Sklon);
    EXPECT_TRUE(File->ObjectInsert(Ref<IMapObject>(a), true)) << GrfIdtText(a->Idt());
    return a;
  }
  Ref<IGrfObject> Add(std::uint16_t Level, const TDynCoordFArray& Ring, const char* Sklon = nullptr) {
    return Add(Level, TLines{Ring}, Sklon);
  }
  TSplit Slope(const Ref<IGrfObject>& O) {
    TSplit s{-1, -1, -1};
    EXPECT_TRUE(TVymeryRun::VymeryDleSvazitosti(O, s, Work));
    return s;
  }
  // The object's split after the overlaps, and the two overlap splits.
  std::array<TSplit, 3> Overlaps(const Ref<IGrfObject>& O) {
    std::array<TSplit, 3> r{Slope(O), TSplit{-1, -1, -1}, TSplit{-1, -1, -1}};
    EXPECT_TRUE(TVymeryRun::VymeryPrunikuDleSvazitosti(O, r[0], r[1], r[2], Work));
    return r;
  }

  Ref<IGrfFile> File;
  TVymeryWorkFile Work;
  std::map<std::uint16_t, std::int32_t> Numbers;
};

void ExpectSplit(const TSplit& Got, const TSplit& Want, double Tolerance = 1e-6) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(Got[i], Want[i], Tolerance) << "class " << i;
}

TEST(AreaRounding, StoredValuesOfTheSplits) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct TCase {
    double Value;
    double AwayFromZero;
    double ToEven;
  };
  const TCase cases[] = {
      {2.345, 2.35, 2.34},   {2.355, 2.36, 2.36},  {0.004, 0, 0},        {0.00999, 0, 0},
      {0.01, 0.01, 0.01},    {0.015, 0.02, 0.02},  {12.3456, 12.35, 12.35}, {-3, 0, 0},
      {nan, 0, 0},           {1234567.125, 1234567.13, 1234567.12},       {60, 60, 60},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Value);
    EXPECT_DOUBLE_EQ(RoundArea(c.Value, false), c.AwayFromZero);
    EXPECT_DOUBLE_EQ(RoundArea(c.Value, true), c.ToEven);
  }
  TSplit s{2.345, 0.004, nan};
  RoundSplit(s, false);
  EXPECT_EQ(s, (TSplit{2.35, 0, 0}));
}

TEST(AreaRounding, SlopeTexts) {
  EXPECT_EQ(SklonOfText("1"), 1);
  EXPECT_EQ(SklonOfText("2"), 2);
  EXPECT_EQ(SklonOfText(""), 0);
  EXPECT_EQ(SklonOfText("1,5"), 0);
  EXPECT_EQ(SklonOfText("x"), 0);
  EXPECT_EQ(SklonOfText("99999999999999"), 0);
}

TEST(AreaRounding, DegenerateSlopeOutlines) {
  // Outlines as damaged files may hold them: a bow tie and an edge running back over another
  // count by the even-odd rule, the others hold no area; none of them may stop the computation.
  // Outlines come closed, as the objects' basic contours are.
  const TLines lawn{CloseContour(Box(0, 0, 10, 10))};
  const auto P = [](double X, double Y) { return TMapCoordF{X0 + X, Y0 + Y}; };  // as Box
  struct TCase {
    const char* Name;
    TLines Outline;
    double Inside;
  };
  const TCase cases[] = {
      {"bow tie", {{P(0, 0), P(10, 10), P(10, 0), P(0, 10)}}, 50},
      {"collinear", {{P(1, 1), P(5, 5), P(9, 9)}}, 0},
      {"two points", {{P(1, 1), P(5, 5)}}, 0},
      {"one point", {{P(1, 1)}}, 0},
      {"repeated points", {{P(1, 1), P(1, 1), P(2, 2), P(1, 1)}}, 0},
      {"retraced edge", {{P(-5, 5), P(15, 5), P(5, 5.0000001), P(5, 20)}}, 25},
      {"no points", {TDynCoordFArray{}}, 0},
      {"nothing", {}, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TLines outline;
    for (const TDynCoordFArray& r : c.Outline) outline.push_back(r.empty() ? r : CloseContour(r));
    std::vector<TSlopeArea> slopes{{outline, OutlineRect(outline), 1}};
    TSplit s{};
    EXPECT_NO_THROW(AddSlopeSplit(lawn, 100, OutlineRect(lawn), slopes, s));
    EXPECT_NEAR(s[1], c.Inside, 0.01);
  }
}

TEST_F(SlopeAreas, LawnInTwoSlopeClasses) {
  Ref<IGrfObject> lawn = Add(80, Box(0, 0, 10, 10));
  Add(20, Box(0, 0, 3, 10), "1");    // 30 m² of the lawn
  Add(20, Box(8, 8, 4, 4), "2");     // 4 m² of it
  Add(20, Box(8, 0, 2, 3), "2");     // 6 m² more
  Add(20, Box(50, 50, 10, 10), "1");  // away
  ExpectSplit(Slope(lawn), {60, 30, 10});
  // Nothing overlaps the lawn: the overlap splits are empty and its split stays.
  const auto o = Overlaps(lawn);
  ExpectSplit(o[0], {60, 30, 10});
  ExpectSplit(o[1], {0, 0, 0});
  ExpectSplit(o[2], {0, 0, 0});
}

// The splits do not depend on the way the lawn or the slope areas were drawn: a lawn drawn back
// (clockwise) measures as one drawn the other way, and so does its overlap with a tree group.
TEST_F(SlopeAreas, TheWayAnOutlineWasDrawnChangesNoArea) {
  auto back = [](TDynCoordFArray R) {
    std::reverse(R.begin(), R.end());
    return R;
  };
  Ref<IGrfObject> lawn = Add(80, back(Box(0, 0, 10, 10)));
  Add(20, back(Box(0, 0, 3, 10)), "1");
  Add(20, Box(8, 8, 4, 4), "2");
  Add(40, back(Box(0, 0, 5, 10)));
  ExpectSplit(Slope(lawn), {66, 30, 4});
  EXPECT_NEAR(lawn->AreaSize(), 100, 1e-9);
  const auto o = Overlaps(lawn);
  ExpectSplit(o[1], {20, 30, 0});
  ExpectSplit(o[0], {46, 0, 4});
}

TEST_F(SlopeAreas, LawnAroundABed) {
  // A lawn of 84 m² around a bed of 16 m²; the slope area of 32 m² covers the bed and 16 m² of
  // grass.
  Ref<IGrfObject> lawn = Add(80, TLines{Box(0, 0, 10, 10), Box(3, 3, 4, 4)});
  Add(20, Box(3, 1, 4, 8), "2");
  ExpectSplit(Slope(lawn), {68, 0, 16});
  // A tree group over half the bed and half the lawn around it: only the grass under it counts.
  Add(40, Box(0, 0, 5, 10));
  const auto o = Overlaps(lawn);
  ExpectSplit(o[1], {34, 0, 8});
  ExpectSplit(o[0], {34, 0, 8});
}

TEST_F(SlopeAreas, OverlappingSlopeAreasAndOtherClasses) {
  Ref<IGrfObject> lawn = Add(80, Box(0, 0, 10, 10));
  // Two class-1 areas over the same place are both counted; class 0 cannot go below 0.
  Add(20, Box(-1, -1, 12, 12), "1");
  Add(20, Box(0, 0, 10, 5), "1");
  ExpectSplit(Slope(lawn), {0, 150, 0});

  // Classes other than 1 and 2, empty texts and no "Sklon" at all stay in class 0.
  Ref<IGrfObject> hedge = Add(61, Box(100, 0, 10, 2));
  Add(20, Box(100, 0, 2, 2), "3");
  Add(20, Box(102, 0, 2, 2), "");
  Add(20, Box(104, 0, 2, 2));
  Add(20, Box(106, 0, 2, 2), "x");
  Add(20, Box(108, 0, 2, 2), "2");
  ExpectSplit(Slope(hedge), {16, 0, 4});
}

TEST_F(SlopeAreas, ObjectsThatAreNotMeasured) {
  Add(20, Box(0, 0, 10, 10), "1");
  auto point = MakeRef<TObjPoint>();
  point->SetIdt(TGrfIdt::Make(1, 80, 0, 1));
  point->SetOrigin(TMapCoordF{X0 + 5, Y0 + 5});
  Ref<IGrfObject> road = Add(100, Box(0, 0, 4, 4));
  for (const Ref<IGrfObject>& o : {Ref<IGrfObject>(point), road}) {
    TSplit s{1, 2, 3}, first{4, 5, 6}, second{7, 8, 9};
    EXPECT_TRUE(TVymeryRun::VymeryDleSvazitosti(o, s, Work));
    EXPECT_EQ(s, (TSplit{0, 0, 0}));
    s = {1, 2, 3};
    EXPECT_TRUE(TVymeryRun::VymeryPrunikuDleSvazitosti(o, s, first, second, Work));
    EXPECT_EQ(s, (TSplit{1, 2, 3}));
    EXPECT_EQ(first, (TSplit{4, 5, 6}));
    EXPECT_EQ(second, (TSplit{7, 8, 9}));
  }
  // A measured level without overlaps (a hedge) leaves its overlap splits alone.
  Ref<IGrfObject> hedge = Add(61, Box(0, 0, 10, 2));
  TSplit s = Slope(hedge), first{4, 5, 6}, second{7, 8, 9};
  EXPECT_TRUE(TVymeryRun::VymeryPrunikuDleSvazitosti(hedge, s, first, second, Work));
  EXPECT_EQ(first, (TSplit{4, 5, 6}));
  ExpectSplit(s, {0, 20, 0});
}

TEST_F(SlopeAreas, WorkFileThatDoesNotOpen) {
  Ref<IGrfObject> lawn = Add(80, Box(0, 0, 10, 10));
  Add(20, Box(0, 0, 5, 10), "1");
  const TVymeryWorkFile none = [] { return Ref<IGrfFile>(); };
  TSplit s{1, 2, 3};
  EXPECT_FALSE(TVymeryRun::VymeryDleSvazitosti(lawn, s, none));
  EXPECT_EQ(s, (TSplit{0, 0, 0}));
  s = Slope(lawn);
  TSplit first, second;
  EXPECT_FALSE(TVymeryRun::VymeryPrunikuDleSvazitosti(lawn, s, first, second, none));
  // A file that opens for some steps only: the answer says the figures are not whole.
  int opened = 0;
  const TVymeryWorkFile once = [&] { return ++opened == 1 ? File : Ref<IGrfFile>(); };
  s = Slope(lawn);
  EXPECT_FALSE(TVymeryRun::VymeryPrunikuDleSvazitosti(lawn, s, first, second, once));
  EXPECT_GT(opened, 1);
}

TEST_F(SlopeAreas, TreeGroupOverShrubsAndLawn) {
  // 50 m², half over a shrub group; a quarter over a lawn of which half lies under the shrubs.
  Ref<IGrfObject> trees = Add(40, Box(0, 0, 10, 5));
  Add(60, Box(0, 0, 5, 5));
  Add(80, Box(2.5, 0, 5, 2.5));
  Add(20, Box(-5, 4, 20, 1), "1");  // a strip of slope 1 along the top
  const auto o = Overlaps(trees);
  ExpectSplit(o[1], {20, 5, 0});      // over the shrubs, 5 m² of them in the strip
  ExpectSplit(o[2], {6.25, 0, 0});    // over lawn that is not under the shrubs
  ExpectSplit(o[0], {13.75, 5, 0});   // the rest of (40, 10, 0)

  // A shrub group gets the part under the tree group.
  Ref<IGrfObject> shrubs = Add(60, Box(20, 0, 4, 4));
  Add(40, Box(22, 0, 4, 4));
  const auto s = Overlaps(shrubs);
  ExpectSplit(s[1], {8, 0, 0});
  ExpectSplit(s[2], {0, 0, 0});
  ExpectSplit(s[0], {8, 0, 0});
}

TEST_F(SlopeAreas, LawnUnderOverlappingWoodyPlantsCountsEachPlaceOnce) {
  Ref<IGrfObject> lawn = Add(80, Box(0, 0, 10, 10));
  Add(40, Box(0, 0, 6, 10));  // tree group
  Add(60, Box(4, 0, 6, 10));  // shrubs, 20 m² of them under the tree group
  Add(20, Box(0, 0, 10, 1), "2");
  const auto o = Overlaps(lawn);
  ExpectSplit(o[1], {90, 0, 10});
  ExpectSplit(o[0], {0, 0, 0});

  // Leaves under a tree group beside an intensive bed: the bed is taken off the leaves' split
  // but not reported.
  Ref<IGrfObject> leaves = Add(161, Box(100, 0, 10, 10));
  Add(40, Box(100, 0, 4, 10));
  Add(70, Box(106, 0, 4, 5));
  Add(20, Box(108, 0, 2, 10), "1");
  const auto l = Overlaps(leaves);
  ExpectSplit(l[1], {40, 0, 0});
  ExpectSplit(l[2], {0, 0, 0});
  ExpectSplit(l[0], {30, 10, 0});
}

// --- against GEOS ---------------------------------------------------------------------------------

bool HaveGeosop() { return std::system("command -v geosop > /dev/null 2>&1") == 0; }

std::string RingWkt(const TDynCoordFArray& R) {
  std::string s = "(";
  char buf[64];
  for (std::size_t i = 0; i <= R.size(); ++i) {
    const TMapCoordF& p = R[i % R.size()];
    std::snprintf(buf, sizeof buf, "%s%.3f %.3f", i ? "," : "", p.X, p.Y);
    s += buf;
  }
  return s + ")";
}

std::string PolygonWkt(const TDynCoordFArray& R) { return "POLYGON(" + RingWkt(R) + ")"; }

// GEOS through geosop: each call applies the operation to every A geometry (a file, one per
// line) with the one B geometry and gives one output line per A.
class TGeos {
public:
  TGeos() {
    char name[] = "/tmp/korvi-geos-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd >= 0) ::close(fd);
    FFile = name;
  }
  ~TGeos() { std::remove(FFile.c_str()); }

  std::vector<std::string> Run(const std::vector<std::string>& A, const std::string& B, const std::string& Op,
                               const char* Format) {
    std::vector<std::string> out;
    if (A.empty()) return out;
    {
      std::ofstream f(FFile, std::ios::trunc);
      for (const std::string& a : A) f << a << "\n";
    }
    std::string cmd = "geosop -a " + FFile + (B.empty() ? "" : " -b '" + B + "'") + " -p 10 -f " + Format + " " + Op;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
      std::string line;
      char buf[1 << 16];
      while (std::fgets(buf, sizeof buf, p)) {
        line += buf;
        if (!line.empty() && line.back() == '\n') {
          line.pop_back();
          out.push_back(line);
          line.clear();
        }
      }
      if (!line.empty()) out.push_back(line);
      ::pclose(p);
    }
    return out;
  }
  std::vector<double> Areas(const std::vector<std::string>& A) {
    std::vector<double> r;
    for (const std::string& s : Run(A, "", "area", "txt")) r.push_back(std::stod(s));
    return r;
  }
  // The intersections of every A with B that have an area, with their areas.
  std::vector<std::pair<std::string, double>> Parts(const std::vector<std::string>& A, const std::string& B) {
    std::vector<std::pair<std::string, double>> r;
    std::vector<std::string> inter = Run(A, B, "intersection", "wkt");
    // geosop cannot read an empty geometry back from a file.
    std::erase_if(inter, [](const std::string& S) { return S.ends_with("EMPTY"); });
    const std::vector<double> areas = Areas(inter);
    for (std::size_t i = 0; i < inter.size() && i < areas.size(); ++i)
      if (areas[i] > 0) r.emplace_back(inter[i], areas[i]);
    return r;
  }

private:
  std::string FFile;
};

// The expected splits, by the definitions of the steps, with GEOS doing the geometry.
struct TExpected {
  TGeos& Geos;
  std::map<std::uint16_t, std::vector<std::string>> Levels;  // WKT of each level's areas
  std::vector<std::string> Slope1, Slope2;

  TSplit SlopeSplit(const std::string& G, double Area) {
    TSplit s{};
    for (const auto& [wkt, a] : Geos.Parts(Slope1, G)) s[1] += a;
    for (const auto& [wkt, a] : Geos.Parts(Slope2, G)) s[2] += a;
    s[0] = std::max(Area - s[1] - s[2], 0.0);
    return s;
  }
  TSplit Overlap(const std::string& G, std::uint16_t Level) {
    TSplit s{};
    for (const auto& [wkt, a] : Geos.Parts(Levels[Level], G)) {
      const TSplit t = SlopeSplit(wkt, a);
      for (int i = 0; i < 3; ++i) s[i] += t[i];
    }
    return s;
  }
  TSplit DoubleOverlap(const std::string& G, std::uint16_t Level1, std::uint16_t Level2) {
    TSplit s{};
    for (const auto& [wkt, a] : Geos.Parts(Levels[Level1], G)) {
      const TSplit t = Overlap(wkt, Level2);
      for (int i = 0; i < 3; ++i) s[i] += t[i];
    }
    return s;
  }
};

double Total(const TSplit& S) { return S[0] + S[1] + S[2]; }

TSplit Sum(std::initializer_list<TSplit> Plus, std::initializer_list<TSplit> Minus, bool Clamp) {
  TSplit r{};
  for (const TSplit& s : Plus)
    for (int i = 0; i < 3; ++i) r[i] += s[i];
  for (const TSplit& s : Minus)
    for (int i = 0; i < 3; ++i) r[i] -= s[i];
  if (Clamp)
    for (double& v : r) v = std::max(v, 0.0);
  return r;
}

// A star-shaped polygon around the centre on the millimetre grid: simple whatever the radii.
TDynCoordFArray RandomPolygon(std::mt19937& Rng, double Cx, double Cy, double Radius) {
  std::uniform_int_distribution<int> count(4, 9);
  std::uniform_real_distribution<double> unit(0, 1);
  const int n = count(Rng);
  // Each vertex in a sector of its own, so that no step between them reaches half a turn.
  std::vector<double> angles;
  for (int i = 0; i < n; ++i) angles.push_back((i + 0.8 * unit(Rng)) * 2 * M_PI / n);
  TDynCoordFArray r;
  for (double a : angles) {
    const double d = Radius * (0.4 + 0.6 * unit(Rng));
    r.push_back(TMapCoordF{std::round((X0 + Cx + d * std::cos(a)) * 1000) / 1000,
                           std::round((Y0 + Cy + d * std::sin(a)) * 1000) / 1000});
  }
  // Angles that came out (nearly) equal would give a point twice.
  r.erase(std::unique(r.begin(), r.end(),
                      [](const TMapCoordF& A, const TMapCoordF& B) { return A.X == B.X && A.Y == B.Y; }),
          r.end());
  return r;
}

TEST_F(SlopeAreas, RandomPlantingsAgainstGeos) {
  if (!HaveGeosop()) GTEST_SKIP() << "geosop is not installed (apt-get install geos-bin): the GEOS comparison is skipped";
  TGeos geos;
  std::mt19937 rng(20261217);
  std::uniform_real_distribution<double> at(0, 24), size(3, 12);
  const std::uint16_t kinds[] = {80, 40, 60, 61};
  int overlapping = 0, sloped = 0, doubled = 0;
  for (int round = 0; round < 6; ++round) {
    File->DeleteDroObjects();
    Numbers.clear();
    TExpected want{geos, {}, {}, {}};
    const char* const sklony[] = {"1", "2", "1", "2", "3", ""};
    for (int i = 0; i < 6; ++i) {
      const TDynCoordFArray r = RandomPolygon(rng, at(rng), at(rng), size(rng) * 1.5);
      Add(20, r, sklony[i]);
      if (i % 2 == 0 && i < 4) want.Slope1.push_back(PolygonWkt(r));
      if (i % 2 == 1 && i < 4) want.Slope2.push_back(PolygonWkt(r));
    }
    for (std::uint16_t level : {40, 60, 61, 70, 80})
      for (int i = 0; i < 2; ++i) {
        const TDynCoordFArray r = RandomPolygon(rng, at(rng), at(rng), size(rng));
        Add(level, r);
        want.Levels[level].push_back(PolygonWkt(r));
      }
    for (std::uint16_t level : kinds) {
      const double cx = at(rng), cy = at(rng), radius = size(rng);
      TLines rings{RandomPolygon(rng, cx, cy, radius)};
      // Every other round the object has a hole (a bed in the lawn): a ring well inside the
      // outline, whose vertices lie at least 0.4 of the radius from the centre.
      if (round % 2 == 1) rings.push_back(RandomPolygon(rng, cx, cy, 0.3 * radius));
      // The measured object itself is not stored: it would overlap itself.
      Ref<IGrfObject> obj = AreaObject(rings);
      obj->SetIdt(TGrfIdt::Make(3, level, 0, 999));
      std::string g = "POLYGON(" + RingWkt(rings[0]) + (rings.size() > 1 ? "," + RingWkt(rings[1]) : "") + ")";
      SCOPED_TRACE("round " + std::to_string(round) + ", level " + std::to_string(level) + ": " + g);
      const double area = geos.Areas({g}).at(0);
      const TSplit slope = want.SlopeSplit(g, area);
      TSplit first{}, second{}, extra{};
      switch (level) {
        case 40: {
          const TSplit d60 = want.DoubleOverlap(g, 80, 60), d61 = want.DoubleOverlap(g, 80, 61);
          doubled += Total(d60) > 0.5;
          doubled += Total(d61) > 0.5;
          first = Sum({want.Overlap(g, 60), want.Overlap(g, 61)}, {}, false);
          second = Sum({want.Overlap(g, 80)}, {d60, d61}, true);
          break;
        }
        case 60: first = want.Overlap(g, 40); break;
        case 80: {
          const TSplit d60 = want.DoubleOverlap(g, 40, 60), d61 = want.DoubleOverlap(g, 40, 61);
          doubled += Total(d60) > 0.5;
          doubled += Total(d61) > 0.5;
          first = Sum({want.Overlap(g, 60), want.Overlap(g, 40), want.Overlap(g, 61)}, {d60, d61}, true);
          extra = want.Overlap(g, 70);
          break;
        }
        default: break;
      }
      const TSplit rest = TVymeryRun::OverlapLevel(level) ? Sum({slope}, {first, extra, second}, true) : slope;

      TSplit s{}, f{}, sec{};
      ASSERT_TRUE(TVymeryRun::VymeryDleSvazitosti(obj, s, Work));
      ExpectSplit(s, slope, 0.01);
      ASSERT_TRUE(TVymeryRun::VymeryPrunikuDleSvazitosti(obj, s, f, sec, Work));
      ExpectSplit(s, rest, 0.01);
      sloped += slope[1] + slope[2] > 1;
      if (TVymeryRun::OverlapLevel(level)) {
        overlapping += first[0] + first[1] + first[2] + second[0] > 1;
        ExpectSplit(f, first, 0.01);
        ExpectSplit(sec, second, 0.01);
      }
    }
  }
  // The layouts must give the splits something to do.
  EXPECT_GE(sloped, 8);
  EXPECT_GE(overlapping, 6);
  EXPECT_GE(doubled, 3);
}

}  // namespace korvi::slopetest
