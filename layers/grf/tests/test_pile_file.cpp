// The tiled geometry store on the embedded engine: cutting elements into the tiles of every reduced
// level, the reads by range and by rectangle with their read cache, the rewrite of tiles by Modify
// and Delete, the global info and the failures a caller must see.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "base/R_AreaQuery.h"
#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "ui/R_Msg.h"
#include "layers/grf/S_PileFile.h"

const char* const korvi::vizertest::kVizerServerProgram = "";

namespace korvi {
namespace {

// Map points well away from the origin, in metres of the national grid.
constexpr double Y0 = 700000, X0 = 1000000;

TMapCoordF P(double dy, double dx) { return TMapCoordF{Y0 + dy, X0 + dx}; }

Ref<IPileElement> Line(std::int32_t Number, const TDynCoordFArray& Points, std::uint16_t Level = 1) {
  Ref<IPileLine> l = QueryInterface<IPileLine>(CreatePileElement(pkLine));
  l->SetDescription(Points);
  l->SetIdt(TGrfIdt::Make(2, Level, 0, Number));
  l->SetLevel(Level);
  return l;
}

Ref<IPileElement> Area(std::int32_t Number, const TLines& Contours, std::uint16_t Level = 1) {
  Ref<IPileArea> a = QueryInterface<IPileArea>(CreatePileElement(pkArea));
  a->SetDescription(Contours);
  a->SetIdt(TGrfIdt::Make(3, Level, 0, Number));
  a->SetLevel(Level);
  return a;
}

Ref<IPileElement> Text(std::int32_t Number, const TMapCoordF& At, std::uint16_t Level = 1) {
  Ref<IPileText> t = QueryInterface<IPileText>(CreatePileElement(pkText));
  t->SetOrigin(At);
  t->SetText("Lípa");
  t->SetIdt(TGrfIdt::Make(4, Level, 0, Number));
  t->SetLevel(Level);
  return t;
}

Ref<IPileElement> Point(std::int32_t Number, const TMapCoordF& At, std::uint16_t Level = 1) {
  Ref<IPilePoint> p = QueryInterface<IPilePoint>(CreatePileElement(pkPoint));
  p->SetOrigin(At);
  p->SetIdt(TGrfIdt::Make(1, Level, 0, Number));
  p->SetLevel(Level);
  return p;
}

struct TSeen {
  std::uint8_t Kind;
  std::uint16_t Level;
  std::int32_t Number;
};

// A rectangle over everything the tests write.
TMapRectF Everything() { return TMapRectF{P(-5000, -5000), P(5000, 5000), 0}; }

class PileFile : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
  }
  void TearDown() override {
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  Ref<IPileFile> OpenStore(const std::string& Name = "Green_Pile") {
    TJivError e;
    Ref<IPileFile> f = TPileFile::Open(Session, "DATA", Name, "", true, e);
    EXPECT_TRUE(f) << e.ToString();
    return f;
  }
  static TPileFile& Impl(const Ref<IPileFile>& F) { return dynamic_cast<TPileFile&>(*F); }

  // Every element of the level read for a pixel size, as duplicates.
  static TPileElements ReadAll(const Ref<IPileFile>& F, double PixelSize, const TMapRectF& R = Everything()) {
    TPileElements out;
    EXPECT_EQ(F->Read(pmNone, "", PixelSize, R, nullptr, [&](const Ref<IPileElement>& e) { out.push_back(e->Duplicate()); },
                      nullptr),
              lrOK);
    return out;
  }
  static std::vector<TSeen> ReadRectSeen(const Ref<IPileFile>& F, const std::vector<std::uint16_t>& Levels,
                                         const TPileKindArray& Kinds, const TMapRectF& R, bool Clip = false) {
    std::vector<TSeen> seen;
    EXPECT_EQ(F->ReadRect(pmNone, "", Levels, Kinds, 0, R, nullptr,
                          [&](const Ref<IPileElement>& e) { seen.push_back({e->Kind(), e->Level(), e->Number()}); },
                          nullptr, Clip),
              lrOK);
    return seen;
  }
  // Reduced levels in whole metres: tiles of 100 m at full detail, 1000 m from half a metre a pixel.
  const TPileReducedLevels Levels{TPileReducedLevel{100, 0, 0.0}, TPileReducedLevel{1000, 7, 0.5}};
};

TEST(PileLevels, TheLevelOfTheLargestPixelSizeNotAboveTheAsked) {
  const TPileReducedLevels levels{{100, 0, 0.0}, {250, 0, 0.5}, {500, 0, 1.0}, {800, 0, 1.0}, {1000, 0, 4.0}};
  const struct {
    double Pixel;
    int Level;
  } cases[] = {
      {0.1, 0},  // below every level but 0
      {0.5, 1},  // equal to a level's pixel size reads that level
      {0.9, 1},
      {1.0, 2},  // of two equal pixel sizes the first stays
      {3.9, 2},
      {4.0, 4},
      {100, 4},
  };
  for (const auto& c : cases) EXPECT_EQ(ChoosePileLevel(levels, c.Pixel), c.Level) << c.Pixel;
  // Level 0 is taken whatever its own pixel size; a later level must be coarser than it.
  EXPECT_EQ(ChoosePileLevel({{100, 0, 2.0}, {250, 0, 0.5}}, 0.1), 0);
  EXPECT_EQ(ChoosePileLevel({{100, 0, 2.0}, {250, 0, 0.5}}, 1.0), 0);
}

TEST(PileLevels, TheQueryRectangleIsClampedToThousandthsAndATurnedOneIsNull) {
  const TPileQueryRect q = PileQueryRect(TMapRectF{TMapCoordF{-5, 1.0004}, TMapCoordF{5000000, 2.0006}, 0});
  EXPECT_EQ(q.Y1, 0);
  EXPECT_EQ(q.X1, 1000);
  EXPECT_EQ(q.Y2, 4294967295);
  EXPECT_EQ(q.X2, 2001);
  const TPileQueryRect t = PileQueryRect(TMapRectF{P(0, 0), P(10, 10), 0.5f});
  EXPECT_EQ(t.Y1 + t.X1 + t.Y2 + t.X2, 0);
  const TPileQueryRect full = PileQueryRect(TMapRectF{P(0, 0), P(10, 10), static_cast<float>(TwoPi)});
  EXPECT_EQ(full.Y1, std::llround(Y0 * 1000));
}

TEST_F(PileFile, AnElementIsStoredOncePerLevelAndCutAtTileBorders) {
  Ref<IPileFile> f = OpenStore();
  ASSERT_TRUE(f->Clear(Levels));
  // Inside one 100 m tile, large enough for level 1.
  ASSERT_TRUE(f->Write(Line(1, {P(10, 10), P(10, 40), P(40, 40)})));
  // Crossing four tiles of level 0 along X, one of level 1.
  ASSERT_TRUE(f->Write(Line(2, {P(20, 50), P(20, 330)})));
  // A line of one metre is below 2.5 pixels at level 1; a text and a point are kept everywhere.
  ASSERT_TRUE(f->Write(Line(3, {P(60, 60), P(60, 61)})));
  ASSERT_TRUE(f->Write(Text(4, P(70, 70))));
  ASSERT_TRUE(f->Write(Point(5, P(80, 80))));
  ASSERT_TRUE(f->Flush());

  std::map<std::int32_t, int> l0, l1;
  for (const auto& e : ReadAll(f, 0)) ++l0[e->Number()];
  for (const auto& e : ReadAll(f, 0.5)) ++l1[e->Number()];
  EXPECT_EQ(l0, (std::map<std::int32_t, int>{{1, 1}, {2, 4}, {3, 1}, {4, 1}, {5, 1}}));
  EXPECT_EQ(l1, (std::map<std::int32_t, int>{{1, 1}, {2, 1}, {4, 1}, {5, 1}}));
  EXPECT_EQ(f->GlobalInfo().Count, 8 + 4);
  EXPECT_EQ(f->GlobalInfo().Kinds, (TPileKindArray{pkLine, pkText, pkPoint}));

  // The pieces of line 2 at level 0 each lie in their tile and together are the line.
  double length = 0;
  for (const auto& e : ReadAll(f, 0))
    if (e->Number() == 2) length += PolylineLength(QueryInterface<IPileLine>(e)->Description());
  EXPECT_NEAR(length, 280, 1e-6);
}

// A bulk write (an import into a map-base file) runs in the caller's transaction: its rollback
// leaves no tile of it stored, and nothing of it is made durable before the caller's commit.
TEST_F(PileFile, TilesStoredInsideACallersTransactionGoWithItsRollback) {
  {
    Ref<IPileFile> f = OpenStore();
    ASSERT_TRUE(f->Clear(Levels));
    ASSERT_TRUE(f->Flush());
    f->Close();
  }
  Ref<IjivDatabase> db = Session->DatabaseOpen("DATA");
  ASSERT_TRUE(db);
  Ref<IPileFile> f = OpenStore();
  ASSERT_TRUE(db->TransactionStart(false));
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(f->Write(Line(i + 1, {P(10 + i * 50, 10), P(10 + i * 50, 240)})));
  ASSERT_TRUE(f->Flush());
  ASSERT_TRUE(db->TransactionInProgress());
  db->TransactionRollback();
  f->Close();
  f = OpenStore();
  EXPECT_TRUE(ReadAll(f, 0).empty());
}

TEST_F(PileFile, TileRangesNearTheOriginStartAtZeroInsteadOfWrappingAround) {
  Ref<IPileFile> f = OpenStore();
  ASSERT_TRUE(f->Clear(Levels));
  // Tiles at row and column 0: the range's start of one tile below would be negative.
  ASSERT_TRUE(f->Write(Line(1, {TMapCoordF{10, 10}, TMapCoordF{40, 60}})));
  ASSERT_TRUE(f->Flush());
  const auto near = ReadAll(f, 0, TMapRectF{TMapCoordF{20, 20}, TMapCoordF{30, 30}, 0});
  ASSERT_EQ(near.size(), 1u);
  EXPECT_EQ(near[0]->Number(), 1);
  EXPECT_EQ(ReadRectSeen(f, {1}, {pkLine}, TMapRectF{TMapCoordF{20, 20}, TMapCoordF{30, 30}, 0}).size(), 1u);
  // Modify and Delete select their tiles as Read does.
  int visited = 0;
  EXPECT_EQ(f->Modify(pmNone, "", TMapRectF{TMapCoordF{20, 20}, TMapCoordF{30, 30}, 0},
                      [&](const Ref<IPileElement>&, bool&) { ++visited; }),
            lrOK);
  EXPECT_EQ(visited, 2) << "once per reduced level";
}

// A star-shaped simple polygon around a centre.
TDynCoordFArray Star(std::mt19937& Rng, int N, const TMapCoordF& C, double RMin, double RMax) {
  std::uniform_real_distribution<double> jit(0, 0.8), rad(RMin, RMax);
  TDynCoordFArray r;
  for (int k = 0; k < N; ++k) {
    const double v = (k + jit(Rng)) * TwoPi / N;
    const double d = rad(Rng);
    r.push_back(TMapCoordF{std::nearbyint((C.Y + d * std::sin(v)) * 1000) / 1000,
                           std::nearbyint((C.X + d * std::cos(v)) * 1000) / 1000});
  }
  return r;
}

std::string Wkt(const TDynCoordFArray& Pts, bool Polygon) {
  std::ostringstream s;
  s.precision(15);
  s << (Polygon ? "POLYGON ((" : "LINESTRING (");
  const std::size_t n = Pts.size() + (Polygon ? 1 : 0);
  for (std::size_t i = 0; i < n; ++i) s << (i ? ", " : "") << Pts[i % Pts.size()].X << ' ' << Pts[i % Pts.size()].Y;
  s << (Polygon ? "))" : ")");
  return s.str();
}

// GEOS's measures of each WKT line of a file, or nothing where geosop is missing.
std::vector<double> GeosMeasures(const std::vector<std::string>& Wkts, const char* Op) {
  std::vector<double> out;
  if (std::system("command -v geosop >/dev/null 2>&1") != 0) return out;
  const std::string file = (std::filesystem::temp_directory_path() /
                            ("korvi_pile_geos_" + std::to_string(::getpid()) + ".wkt")).string();
  {
    std::ofstream o(file);
    for (const auto& w : Wkts) o << w << '\n';
  }
  const std::string cmd = "geosop -a '" + file + "' -f txt " + Op;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out.push_back(std::strtod(buf, nullptr));
    pclose(p);
  }
  std::filesystem::remove(file);
  return out;
}

TEST_F(PileFile, ClippedPiecesOverTheTilesOfALevelSumToTheSourcesAreaAndLength) {
  Ref<IPileFile> f = OpenStore();
  ASSERT_TRUE(f->Clear(Levels));
  std::mt19937 rng(20261216);
  std::uniform_real_distribution<double> pos(0, 900);
  std::vector<TDynCoordFArray> areas, lines;
  for (int i = 0; i < 40; ++i) {
    areas.push_back(Star(rng, 7 + i % 9, P(pos(rng), pos(rng)), 20, 20 + 10 * (i % 25)));
    ASSERT_TRUE(f->Write(Area(100 + i, {areas.back()})));
  }
  for (int i = 0; i < 40; ++i) {
    TDynCoordFArray l;
    for (int k = 0; k < 2 + i % 6; ++k)
      l.push_back(TMapCoordF{std::nearbyint(P(pos(rng), 0).Y * 1000) / 1000, std::nearbyint(P(0, pos(rng)).X * 1000) / 1000});
    lines.push_back(l);
    ASSERT_TRUE(f->Write(Line(200 + i, l)));
  }
  ASSERT_TRUE(f->Flush());

  std::map<std::int32_t, double> area, length;
  for (const auto& e : ReadAll(f, 0)) {
    if (auto a = QueryInterface<IPileArea>(e))
      for (const auto& c : a->Description()) area[e->Number()] += std::fabs(ContourArea(c));
    if (auto l = QueryInterface<IPileLine>(e)) length[e->Number()] += PolylineLength(l->Description());
  }
  std::vector<std::string> areaWkt, lineWkt;
  for (const auto& a : areas) areaWkt.push_back(Wkt(a, true));
  for (const auto& l : lines) lineWkt.push_back(Wkt(l, false));
  const std::vector<double> geosArea = GeosMeasures(areaWkt, "area");
  const std::vector<double> geosLength = GeosMeasures(lineWkt, "length");
  for (std::size_t i = 0; i < areas.size(); ++i) {
    const double own = std::fabs(ContourArea(areas[i]));
    // Cut points lie on the millimetre grid: the pieces may differ by the cut's length times 1 mm.
    const double bound = PolylineLength(CloseContour(areas[i])) * 0.001;
    EXPECT_NEAR(area[100 + static_cast<int>(i)], own, bound) << i;
    if (!geosArea.empty()) {
      EXPECT_NEAR(area[100 + static_cast<int>(i)], geosArea.at(i), bound) << i;
    }
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Each cut at a tile border rounds its point to the millimetre.
    const double bound = 0.002 * (lines[i].size() + 2 * (PolylineLength(lines[i]) / 100 + 2));
    EXPECT_NEAR(length[200 + static_cast<int>(i)], PolylineLength(lines[i]), bound) << i;
    if (!geosLength.empty()) {
      EXPECT_NEAR(length[200 + static_cast<int>(i)], geosLength.at(i), bound) << i;
    }
  }
}

TEST_F(PileFile, RepeatedLinesAreStoredOnceAndContinuingLinesAsOne) {
  Ref<IPileFile> f = OpenStore();
  ASSERT_TRUE(f->Clear({TPileReducedLevel{100, 0, 0.0}}));
  ASSERT_TRUE(f->Write(Line(1, {P(10, 10), P(20, 20)})));
  ASSERT_TRUE(f->Write(Line(1, {P(10, 10), P(20, 20)})));
  // Number 2 in three pieces given in no order: end to start, then end to end.
  ASSERT_TRUE(f->Write(Line(2, {P(50, 50), P(60, 50)})));
  ASSERT_TRUE(f->Write(Line(2, {P(40, 50), P(50, 50)})));
  ASSERT_TRUE(f->Write(Line(2, {P(70, 55), P(60, 50)})));
  // Another identity never joins.
  ASSERT_TRUE(f->Write(Line(3, {P(70, 55), P(80, 55)})));
  ASSERT_TRUE(f->Flush());
  std::map<std::int32_t, std::vector<TDynCoordFArray>> got;
  for (const auto& e : ReadAll(f, 0)) got[e->Number()].push_back(QueryInterface<IPileLine>(e)->Description());
  ASSERT_EQ(got[1].size(), 1u);
  ASSERT_EQ(got[2].size(), 1u);
  EXPECT_EQ(got[2][0].size(), 4u);
  EXPECT_NEAR(PolylineLength(got[2][0]), 20 + std::hypot(10, 5), 1e-6);
  EXPECT_EQ(got[3].size(), 1u);
  EXPECT_EQ(f->GlobalInfo().Count, 3);
}

TEST_F(PileFile, ReadsAfterModifyOrDeleteNeverShowTheOldElement) {
  Ref<IPileFile> f = OpenStore();
  ASSERT_TRUE(f->Clear(Levels));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(f->Write(Line(i + 1, {P(10 + 10 * i, 10), P(10 + 10 * i, 250)})));
  ASSERT_TRUE(f->Flush());
  const TMapRectF view{P(0, 0), P(300, 300), 0};
  auto colours = [&] {
    std::map<std::int32_t, int> c;
    EXPECT_EQ(f->ReadRect(pmNone, "", {1}, {pkLine}, 0, view, nullptr,
                          [&](const Ref<IPileElement>& e) { c[e->Number()] = QueryInterface<IPileLine>(e)->Color(); },
                          nullptr, false),
              lrOK);
    return c;
  };
  EXPECT_EQ(colours()[3], 0);
  const std::int64_t reads = Impl(f).TableReads();
  colours();
  EXPECT_EQ(Impl(f).TableReads(), reads) << "a repaint of the same view reads from the cache";

  ASSERT_EQ(f->Modify(pmNone, "", view, [](const Ref<IPileElement>& e, bool& Changed) {
    if (e->Number() == 3) {
      QueryInterface<IPileLine>(e)->SetColor(7);
      Changed = true;
    }
  }), lrOK);
  EXPECT_EQ(colours()[3], 7);
  for (const auto& e : ReadAll(f, 0, view))
    if (e->Number() == 3) {
      EXPECT_EQ(QueryInterface<IPileLine>(e)->Color(), 7);
    }

  const std::int64_t before = f->GlobalInfo().Count;
  ASSERT_EQ(f->Delete(pmNone, "", view, [](const Ref<IPileElement>& e, bool& Del) { Del = e->Number() == 2; }), lrOK);
  EXPECT_EQ(colours().count(2), 0u);
  for (const auto& e : ReadAll(f, 0.5, view)) EXPECT_NE(e->Number(), 2);
  // Line 2 had three pieces at level 0 and one at level 1.
  EXPECT_EQ(f->GlobalInfo().Count, before - 4);

  // The count reached "GLOB-INFO" at once: a store opened anew reads it.
  f->Close();
  f = nullptr;
  Ref<IPileFile> again = OpenStore();
  EXPECT_EQ(again->GlobalInfo().Count, before - 4);
}

TEST_F(PileFile, DeletingEveryElementOfATileRemovesItsRecordAndAnUnchangedModifyWritesNothing) {
  Ref<IPileFile> f = OpenStore();
  ASSERT_TRUE(f->Clear({TPileReducedLevel{100, 0, 0.0}}));
  ASSERT_TRUE(f->Write(Line(1, {P(10, 10), P(20, 20)})));
  ASSERT_TRUE(f->Write(Line(2, {P(110, 10), P(120, 20)})));
  ASSERT_TRUE(f->Flush());
  EXPECT_EQ(f->RecordCount(), 2u);
  ASSERT_EQ(f->Modify(pmNone, "", Everything(), [](const Ref<IPileElement>&, bool&) {}), lrOK);
  EXPECT_EQ(f->Delete(pmNone, "", Everything(), [](const Ref<IPileElement>& e, bool& Del) { Del = e->Number() == 1; }),
            lrOK);
  EXPECT_EQ(f->RecordCount(), 1u);
  EXPECT_EQ(f->GlobalInfo().Count, 1);
  // Without a callback nothing is done.
  EXPECT_EQ(f->Delete(pmNone, "", Everything(), nullptr), lrError);
  EXPECT_EQ(f->Modify(pmNone, "", Everything(), nullptr), lrError);
}

TEST_F(PileFile, ClearStoresTheLevelsAndRecalcCountsTheStoredParts) {
  Ref<IPileFile> f = OpenStore();
  const TPileReducedLevels levels{TPileReducedLevel{50, 3, 0.0}, TPileReducedLevel{400, 4, 2.0}};
  ASSERT_TRUE(f->Clear(levels));
  EXPECT_EQ(f->RecordCount(), 0u);
  f->Close();
  f = OpenStore();
  TPileFileGlobalInfo g = f->GlobalInfo();
  ASSERT_EQ(g.ReducedLevels.size(), 2u);
  EXPECT_EQ(g.ReducedLevels[1].TileSize, 400u);
  EXPECT_EQ(g.ReducedLevels[1].Wc, 4u);
  EXPECT_EQ(g.ReducedLevels[1].PixelSize, 2.0);
  EXPECT_EQ(g.Count, 0);

  ASSERT_TRUE(f->Write(Line(1, {P(10, 10), P(10, 90)}, 3)));
  ASSERT_TRUE(f->Write(Area(2, {{P(10, 10), P(10, 30), P(30, 30)}}, 5)));
  ASSERT_EQ(f->RecalcGlobalInfo(pmNone, ""), lrOK);
  g = f->GlobalInfo();
  EXPECT_EQ(g.Count, 2 + 1 + 1 + 1);  // the line in two tiles of 50 m and the area in one, then both once more
  EXPECT_EQ(g.Kinds, (TPileKindArray{pkArea, pkLine}));
  // The extent covers whole tiles.
  EXPECT_LE(g.Rect.P1.Y, Y0);
  EXPECT_GE(g.Rect.P2.X, X0 + 100);
}

TEST_F(PileFile, ReadRectHandsOutTheCallersLevelAndKindOrderAndRemembersMissingTiles) {
  Ref<IPileFile> f = OpenStore();
  ASSERT_TRUE(f->Clear({TPileReducedLevel{100, 0, 0.0}}));
  int n = 0;
  for (std::uint16_t level : {1, 3})
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(f->Write(Line(++n, {P(10 + i, 10), P(30 + i, 40)}, level)));
      ASSERT_TRUE(f->Write(Area(++n, {{P(10, 10 + i), P(10, 30), P(30, 30)}}, level)));
    }
  // A text far off widens the extent beyond the lines.
  ASSERT_TRUE(f->Write(Text(++n, P(90, 90))));
  ASSERT_TRUE(f->Flush());
  const TMapRectF r{P(0, 0), P(99, 99), 0};
  std::vector<std::pair<int, int>> order;
  for (const TSeen& s : ReadRectSeen(f, {3, 1}, {pkLine, pkArea}, r)) order.push_back({s.Level, s.Kind});
  EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{3, 2}, {3, 2}, {3, 1}, {3, 1}, {1, 2}, {1, 2}, {1, 1}, {1, 1}}));
  // Empty filters, and rectangles outside the extent or turned, read nothing.
  const std::int64_t reads = Impl(f).TableReads();
  EXPECT_TRUE(ReadRectSeen(f, {}, {pkLine}, r).empty());
  EXPECT_TRUE(ReadRectSeen(f, {1}, {}, r).empty());
  EXPECT_TRUE(ReadRectSeen(f, {1}, {pkLine}, TMapRectF{P(2000, 2000), P(2100, 2100), 0}).empty());
  EXPECT_TRUE(ReadRectSeen(f, {1}, {pkLine}, TMapRectF{P(0, 0), P(99, 99), 0.3f}).empty());
  EXPECT_EQ(Impl(f).TableReads(), reads);
  // Clip hands out only what meets the rectangle.
  EXPECT_EQ(ReadRectSeen(f, {1, 3}, {pkLine}, TMapRectF{P(50, 45), P(60, 60), 0}, true).size(), 0u);
  EXPECT_EQ(ReadRectSeen(f, {1, 3}, {pkLine}, TMapRectF{P(50, 45), P(60, 60), 0}, false).size(), 4u);
}

TEST_F(PileFile, ReadRectClipsWithEdgesThatTouchAndHandsOutOnlyTheListedLevels) {
  Ref<IPileFile> f = OpenStore();
  ASSERT_TRUE(f->Clear({TPileReducedLevel{100, 0, 0.0}}));
  // One tile: levels 1, 2 and 7, the last above every level the first cases list.
  ASSERT_TRUE(f->Write(Line(1, {P(10, 10), P(20, 20)}, 1)));
  ASSERT_TRUE(f->Write(Line(2, {P(30, 10), P(40, 20)}, 2)));
  ASSERT_TRUE(f->Write(Line(3, {P(50, 10), P(60, 20)}, 7)));
  ASSERT_TRUE(f->Write(Line(4, {P(10, 50), P(20, 60)}, 2)));
  ASSERT_TRUE(f->Flush());
  // A full turn is no turn to the store: its rectangle stays as it is and is compared the long way.
  const float fullTurn = static_cast<float>(2 * M_PI);
  const struct {
    const char* Name;
    std::vector<std::uint16_t> Levels;
    TMapRectF View;
    std::vector<std::int32_t> Seen;  // in the order handed out
  } cases[] = {
      {"corners touch", {1, 2}, TMapRectF{P(20, 20), P(30, 30), 0}, {1, 2}},
      {"a thousandth apart", {1, 2}, TMapRectF{P(20.001, 20.001), P(29.999, 29.999), 0}, {}},
      {"an edge on the line's end", {2}, TMapRectF{P(15, 60), P(25, 70), 0}, {4}},
      {"corners touch, a full turn", {1, 2}, TMapRectF{P(20, 20), P(30, 30), fullTurn}, {1, 2}},
      {"a thousandth apart, a full turn", {1, 2}, TMapRectF{P(20.001, 20.001), P(29.999, 29.999), fullTurn}, {}},
      {"levels stored above every listed one", {1}, Everything(), {1}},
      {"the listed levels' order", {7, 1}, Everything(), {3, 1}},
      {"one level of two elements", {2}, Everything(), {2, 4}},
      {"a level not stored", {5}, Everything(), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::int32_t> seen;
    for (const TSeen& s : ReadRectSeen(f, c.Levels, {pkLine}, c.View, true)) seen.push_back(s.Number);
    EXPECT_EQ(seen, c.Seen);
  }
}

// A view larger than the read cache: each repaint still finds the tiles the cache kept at the
// last one (the oldest first, they would be pushed out one ahead of their use), and hands out
// the same elements as a store that holds it all.
TEST_F(PileFile, ReadRectOfAViewLargerThanTheCacheKeepsPartOfItAcrossRepaints) {
  Ref<IPileFile> f = OpenStore();
  ASSERT_TRUE(f->Clear({TPileReducedLevel{100, 0, 0.0}}));
  int n = 0;
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 12; ++c) ASSERT_TRUE(f->Write(Line(++n, {P(100 * r + 10, 100 * c + 10), P(100 * r + 20, 100 * c + 30)})));
  ASSERT_TRUE(f->Flush());
  const TMapRectF view{P(0, 0), P(1199, 1199), 0};
  const std::vector<TSeen> all = ReadRectSeen(f, {1}, {pkLine}, view);
  ASSERT_EQ(all.size(), 144u);
  const std::size_t whole = Impl(f).ReadCacheBytes();

  Ref<IPileFile> g = OpenStore();
  Impl(g).SetReadCacheLimit(whole / 2);
  std::int64_t reads = Impl(g).TableReads();
  std::vector<std::int64_t> perPaint;
  for (int paint = 0; paint < 4; ++paint) {
    SCOPED_TRACE(paint);
    const std::vector<TSeen> seen = ReadRectSeen(g, {1}, {pkLine}, view);
    ASSERT_EQ(seen.size(), all.size());
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].Number, all[i].Number) << i;
    EXPECT_LE(Impl(g).ReadCacheBytes(), whole / 2);
    perPaint.push_back(Impl(g).TableReads() - reads);
    reads = Impl(g).TableReads();
  }
  EXPECT_EQ(perPaint[0], 144);
  for (std::size_t i = 1; i < perPaint.size(); ++i) {
    EXPECT_GT(perPaint[i], 0) << "half the room cannot hold the view";
    EXPECT_LT(perPaint[i], 100) << "the tiles kept at the last paint are found again";
    EXPECT_EQ(perPaint[i], perPaint[1]);
  }
}

// The read cache holds decoded tiles: a view of more tiles than a small ring would hold is read
// from the table once; points and texts, which callers adjust before drawing, come fresh at
// every read; a level or kind asked for twice is handed out twice, as the tile reader does; and
// a write shows at the next read.
TEST_F(PileFile, ReadRectKeepsDecodedTilesAndHandsOutWhatTheyHoldNow) {
  Ref<IPileFile> f = OpenStore();
  ASSERT_TRUE(f->Clear({TPileReducedLevel{100, 0, 0.0}}));
  // One short line in each of 12 by 12 tiles, a text and a point in the first.
  int n = 0;
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 12; ++c) ASSERT_TRUE(f->Write(Line(++n, {P(100 * r + 10, 100 * c + 10), P(100 * r + 20, 100 * c + 30)})));
  ASSERT_TRUE(f->Write(Text(1000, P(50, 50))));
  ASSERT_TRUE(f->Write(Point(1001, P(60, 60))));
  ASSERT_TRUE(f->Flush());
  const TMapRectF view{P(0, 0), P(1199, 1199), 0};
  EXPECT_EQ(ReadRectSeen(f, {1}, {pkLine}, view).size(), 144u);
  const std::int64_t reads = Impl(f).TableReads();
  EXPECT_GE(Impl(f).ReadCachedTiles(), 144u);
  const std::vector<TSeen> again = ReadRectSeen(f, {1}, {pkLine}, view);
  EXPECT_EQ(again.size(), 144u);
  EXPECT_EQ(Impl(f).TableReads(), reads) << "the second read of the view comes from the cache";

  // A callback that changes a text or a point changes nothing the next read hands out.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::string> texts;
    std::vector<std::int32_t> zooms;
    ASSERT_EQ(f->ReadRect(pmNone, "", {1}, {pkText, pkPoint}, 0, view, nullptr,
                          [&](const Ref<IPileElement>& e) {
                            if (auto t = QueryInterface<IPileText>(e)) {
                              texts.push_back(t->Text());
                              t->SetText("změněno");
                            }
                            if (auto p = QueryInterface<IPilePoint>(e)) {
                              zooms.push_back(p->Display().YZoom);
                              TPilePointDisplay d = p->Display();
                              d.YZoom *= 3;
                              p->SetDisplay(d);
                            }
                          },
                          nullptr, false),
              lrOK);
    EXPECT_EQ(texts, (std::vector<std::string>{"Lípa"}));
    EXPECT_EQ(zooms, (std::vector<std::int32_t>{1000}));
  }

  // Levels and kinds asked for twice: each part once per asking, in the asked order.
  const TMapRectF first{P(0, 0), P(99, 99), 0};
  std::vector<std::pair<int, int>> order;
  for (const TSeen& s : ReadRectSeen(f, {1, 1}, {pkText, pkLine, pkText}, first)) order.push_back({s.Kind, s.Number});
  EXPECT_EQ(order, (std::vector<std::pair<int, int>>{
                       {pkText, 1000}, {pkLine, 1}, {pkText, 1000}, {pkText, 1000}, {pkLine, 1}, {pkText, 1000}}));

  // A new line in a kept tile shows at once.
  ASSERT_TRUE(f->Write(Line(2000, {P(40, 40), P(45, 45)})));
  std::vector<std::int32_t> numbers;
  for (const TSeen& s : ReadRectSeen(f, {1}, {pkLine}, first)) numbers.push_back(s.Number);
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(numbers, (std::vector<std::int32_t>{1, 2000}));
}

TEST_F(PileFile, AnUnknownTileVersionEndsTheReadWithAnError) {
  Ref<IPileFile> f = OpenStore();
  ASSERT_TRUE(f->Clear({TPileReducedLevel{100, 0, 0.0}}));
  ASSERT_TRUE(f->Write(Line(1, {P(10, 10), P(20, 20)})));
  ASSERT_TRUE(f->Flush());
  f->Close();
  {
    Ref<IjivTable> t = Open("Green_Pile", PileFileFields, PileFileIndices, {});
    ASSERT_TRUE(t);
    vizertest::TRec rec(t);
    t->First();
    ASSERT_TRUE(t->RecordRead(rec.data(), true));
    const std::uint8_t v3[] = {3, 0, 0, 0};
    rec.Set("Data", TjivValue(Ref<IStream>(BytesToIStream(v3, sizeof v3))));
    ASSERT_TRUE(t->RecordModify(rec.data(), true));
    t->Close();
  }
  f = OpenStore();
  int seen = 0;
  EXPECT_EQ(f->Read(pmNone, "", 0, Everything(), nullptr, [&](const Ref<IPileElement>&) { ++seen; }, nullptr), lrError);
  EXPECT_EQ(f->ReadRect(pmNone, "", {1}, {pkLine}, 0, Everything(), nullptr, [&](const Ref<IPileElement>&) { ++seen; },
                        nullptr, false),
            lrError);
  EXPECT_EQ(f->RecalcGlobalInfo(pmNone, ""), lrError);
  EXPECT_EQ(seen, 0);
  // A missing element callback is an error of the read too.
  EXPECT_EQ(f->Read(pmNone, "", 0, Everything(), nullptr, nullptr, nullptr), lrError);
}

TEST_F(PileFile, AFlushThatCannotWriteSaysSoAndKeepsItsTiles) {
  {
    Ref<IPileFile> f = OpenStore();
    ASSERT_TRUE(f->Clear(Levels));
  }
  TJivError e;
  Ref<TPileFile> ro = TJivFile::OpenAs<TPileFile>(e, Session, omOpen, TPileFile::OpenOptions(false) + TjivTableOpenOptions{ooReadOnly},
                                                  TJivFullName::Make("DATA", "Green_Pile", ""));
  ASSERT_TRUE(ro) << e.ToString();
  // Written into the cache: nothing is due for the table yet.
  ASSERT_TRUE(ro->Write(Line(1, {P(10, 10), P(20, 20)})));
  EXPECT_FALSE(ro->Flush());
  EXPECT_GT(ro->CachedTiles(), 0u);
  EXPECT_EQ(ro->RecordCount(), 0u);

  // With no tile to write, the global info alone fails to reach the table: a recalculation that
  // cannot store what it counted is a failure too.
  Ref<TPileFile> info = TJivFile::OpenAs<TPileFile>(e, Session, omOpen, TPileFile::OpenOptions(false) + TjivTableOpenOptions{ooReadOnly},
                                                    TJivFullName::Make("DATA", "Green_Pile", ""));
  ASSERT_TRUE(info) << e.ToString();
  EXPECT_EQ(info->RecalcGlobalInfo(pmNone, ""), lrError);
}

// A store and a second writer of its table: another store of the same session on the embedded
// engine, another client's session of an in-process server.
class PileFileSecondWriter : public PileFile, public ::testing::WithParamInterface<vizertest::TVizerRoute> {
protected:
  PileFileSecondWriter() {
    Route = GetParam();
    InMemoryFolder = Route.Conn == ctLocalServer;
  }
  Ref<IPileFile> SecondWriter() {
    Ref<IjivSession> s = Session;
    if (Route.Conn != ctLocalServer) {
      TjivSessionConfig cfg;
      cfg.Name = "other";
      Server.Fill(cfg);
      EXPECT_TRUE(Mgr->SessionAdd(cfg));
      s = Mgr->SessionOpen("other");
      EXPECT_TRUE(s) << Mgr->LastErrorStr();
      if (!s) return nullptr;
    }
    TJivError e;
    Ref<IPileFile> f = TPileFile::Open(s, "DATA", "Green_Pile", "", false, e);
    EXPECT_TRUE(f) << e.ToString();
    return f;
  }
  // The number and first point of every line the store draws in the view.
  static std::map<std::int32_t, TMapCoordF> Drawn(const Ref<IPileFile>& F, const TMapRectF& View) {
    std::map<std::int32_t, TMapCoordF> out;
    EXPECT_EQ(F->ReadRect(pmNone, "", {1}, {pkLine}, 0, View, nullptr,
                          [&](const Ref<IPileElement>& e) {
                            out[e->Number()] = QueryInterface<IPileLine>(e)->Description().front();
                          },
                          nullptr, false),
              lrOK);
    return out;
  }
};

// What the second writer stores, changed, added or deleted, is drawn by the first store's next
// read, also beyond the extent the store read when it opened; a repaint with nothing changed
// still reads no record.
TEST_P(PileFileSecondWriter, TheNextReadDrawsWhatAnotherWriterStored) {
  Ref<IPileFile> f = OpenStore();
  ASSERT_TRUE(f->Clear({TPileReducedLevel{500, 0, 0.0}}));
  ASSERT_TRUE(f->Write(Line(1, {P(10, 10), P(20, 30)})));
  ASSERT_TRUE(f->Write(Line(2, {P(610, 610), P(620, 640)})));
  ASSERT_TRUE(f->Flush());
  const TMapRectF view{P(0, 0), P(2999, 2999), 0};
  using TDrawn = std::map<std::int32_t, TMapCoordF>;
  const auto unchangedRepaint = [&](const TDrawn& Expected) {
    const std::int64_t reads = Impl(f).TableReads();
    EXPECT_EQ(Drawn(f, view), Expected);
    EXPECT_EQ(Impl(f).TableReads(), reads) << "a repaint with nothing changed comes from the cache";
  };
  const TDrawn first{{1, P(10, 10)}, {2, P(610, 610)}};
  EXPECT_EQ(Drawn(f, view), first);
  unchangedRepaint(first);

  Ref<IPileFile> other = SecondWriter();
  ASSERT_TRUE(other);
  // Opening and reading the table changes nothing.
  EXPECT_EQ(ReadAll(other, 0).size(), 2u);
  unchangedRepaint(first);

  struct TCase {
    const char* Name;
    std::function<void()> Store;
    TDrawn Expected;
  } cases[] = {
      {"a changed element",
       [&] {
         ASSERT_EQ(other->Modify(pmNone, "", Everything(), [](const Ref<IPileElement>& e, bool& Changed) {
           if (e->Number() != 1) return;
           QueryInterface<IPileLine>(e)->SetDescription({P(30, 30), P(60, 70)});
           Changed = true;
         }), lrOK);
       },
       {{1, P(30, 30)}, {2, P(610, 610)}}},
      {"an element added to a drawn tile",
       [&] {
         ASSERT_TRUE(other->Write(Line(3, {P(640, 650), P(660, 690)})));
         ASSERT_TRUE(other->Flush());
       },
       {{1, P(30, 30)}, {2, P(610, 610)}, {3, P(640, 650)}}},
      {"an element added beyond the extent read at open",
       [&] {
         ASSERT_TRUE(other->Write(Line(4, {P(2500, 2500), P(2550, 2540)})));
         ASSERT_TRUE(other->Flush());
       },
       {{1, P(30, 30)}, {2, P(610, 610)}, {3, P(640, 650)}, {4, P(2500, 2500)}}},
      {"a deleted element",
       [&] {
         ASSERT_EQ(other->Delete(pmNone, "", Everything(), [](const Ref<IPileElement>& e, bool& Del) {
           Del = e->Number() == 2;
         }), lrOK);
       },
       {{1, P(30, 30)}, {3, P(640, 650)}, {4, P(2500, 2500)}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Store();
    EXPECT_EQ(Drawn(f, view), c.Expected);
    unchangedRepaint(c.Expected);
  }
  EXPECT_EQ(f->GlobalInfo().Count, 3);
}

INSTANTIATE_TEST_SUITE_P(Routes, PileFileSecondWriter,
                         ::testing::Values(vizertest::kVizerRoutes[0], vizertest::kVizerRoutes[1]),
                         vizertest::VizerRouteName);

}  // namespace
}  // namespace korvi
