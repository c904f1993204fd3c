// The ring operations of the area editing mode: the drag and cut target tests, joining along a
// shared edge, splitting at a doubled edge, merging neighbours, cutting, joining through a cut,
// the choice of elements split off and the removal of short elements. Fixed cases with their
// exact rings always run; tables of awkward rings (shared edges, touching vertices, holes,
// collinear runs, zero-length segments) are compared with GEOS (geosop) and skip without it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <tuple>

#include "base/R_AreaQuery.h"
#include "base/R_Geom.h"
#include "modes/edit/T_AreaRings.h"
#include "modes/edit/tests/test_area_geos.h"

namespace korvi {
namespace arearingtest {

// Map points away from the origin (near (0, 0) is "no point").
TMapCoordF Pt(double Y, double X) { return {1000 + Y, 2000 + X}; }
TDynCoordFArray R(std::initializer_list<std::pair<double, double>> Ps) {
  TDynCoordFArray r;
  for (const auto& p : Ps) r.push_back(Pt(p.first, p.second));
  return r;
}

constexpr double Tol = 0.05;
constexpr double MM2 = 1e-6;  // one square millimetre in square metres

std::string UnionPipe(const TLines& Rings) {
  std::string cmd;
  for (const auto& r : Rings) {
    if (r.size() < 3) continue;
    cmd += cmd.empty() ? "geosop -f wkt -a '" + areageos::RingWkt(r) + "' copy"
                       : " | geosop -f wkt -a stdin -b '" + areageos::RingWkt(r) + "' union";
  }
  return cmd;
}

// The result read by the even-odd rule equals Expected within 1 mm², and every ring is valid.
void ExpectSameArea(const TLines& Result, const std::string& ExpectedWkt, const std::string& Name,
                    bool RingsValid = true) {
  ASSERT_FALSE(ExpectedWkt.empty()) << Name;
  const double d = areageos::SymDiffArea(areageos::EvenOddPipe(Result), ExpectedWkt);
  EXPECT_GE(d, 0) << Name;
  EXPECT_LT(d, MM2) << Name << ": the rings differ from GEOS's result by " << d << " m²";
  if (!RingsValid) return;
  for (std::size_t i = 0; i < Result.size(); ++i)
    EXPECT_TRUE(areageos::RingValid(Result[i])) << Name << ": ring " << i << " is not valid";
}

#define REQUIRE_GEOSOP() \
  if (!areageos::HaveGeosop()) GTEST_SKIP() << "geosop is not installed: the comparison with GEOS is skipped"

// --- the "Split" text and the removal of short elements --------------------------------------

TEST(AreaRingsSplit, TextRoundTripsAndSkipsWhatIsNoIndex) {
  using enum TEAMovingMode;
  struct Case { const char* Text; std::vector<int> Indices; const char* Back; };
  const Case cases[] = {
      {"", {}, ""}, {"1;3", {1, 3}, "1;3"}, {"0", {0}, "0"}, {"2;;5;", {2, 5}, "2;5"},
      {"x;4;-1;7a", {4}, "4"}, {"10;2", {10, 2}, "10;2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitFromText(c.Text), c.Indices) << c.Text;
    EXPECT_EQ(SplitToText(SplitFromText(c.Text)), c.Back) << c.Text;
  }
}

TEST(AreaRingsSplit, RemovingShortElementsKeepsSplitAndCurrentOnTheSameRings) {
  using enum TEAMovingMode;
  const auto tri = R({{0, 0}, {1, 0}, {1, 1}});
  const auto two = R({{0, 0}, {1, 0}});
  struct Case {
    const char* Name;
    TLines Rings;
    std::vector<int> Split;
    int Current;
    int K;
    std::size_t Left;
    std::vector<int> SplitAfter;
    int CurrentAfter;
  };
  const Case cases[] = {
      {"element 1 of four empty, Split 1;3", {tri, {}, tri, tri}, {1, 3}, 3, 0, 3, {2}, 2},
      {"the current element itself goes", {tri, {}, tri}, {}, 1, 0, 2, {}, 1},
      {"below the current one", {{}, tri, {}, tri}, {3, 1}, 3, 0, 2, {1, 0}, 1},
      {"two-vertex rings go before confirmation", {two, tri, two, tri}, {0, 3}, 1, 2, 2, {1}, 0},
      {"nothing short", {tri, tri}, {1}, 1, 2, 2, {1}, 1},
  };
  for (const auto& c : cases) {
    TAreaRings a{c.Rings, {{0, 0}}, c.Split, c.Current};
    RemoveShortElements(a, c.K);
    EXPECT_EQ(a.Rings.size(), c.Left) << c.Name;
    EXPECT_EQ(a.Split, c.SplitAfter) << c.Name;
    EXPECT_EQ(a.ElementIndex, c.CurrentAfter) << c.Name;
    EXPECT_TRUE(a.Select.empty()) << c.Name;
    for (const auto& r : a.Rings) EXPECT_GT(r.size(), static_cast<std::size_t>(c.K)) << c.Name;
  }
}

TEST(AreaRingsSplit, DeletingAVertexKeepsTheSelectionOnTheSameVertices) {
  using enum TEAMovingMode;
  TAreaRings a{{R({{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}), R({{5, 5}, {6, 5}, {6, 6}})},
               {{0, 1}, {0, 3}, {1, 2}, {0, 4}, {1, 0}},
               {},
               0};
  DeleteVertex(a, 0, 1);
  // The entry of the deleted vertex takes the last entry's place; higher vertices of ring 0 move down.
  const FEASelect expected{{1, 0}, {0, 2}, {1, 2}, {0, 3}};
  EXPECT_EQ(a.Select, expected);
  ASSERT_EQ(a.Rings[0].size(), 4u);
  EXPECT_EQ(a.Rings[0][1], Pt(2, 0));
  EXPECT_EQ(a.Rings[1].size(), 3u);
  DeleteVertex(a, 0, 9);  // no such vertex: nothing happens
  EXPECT_EQ(a.Select, expected);
}

// --- target tests -----------------------------------------------------------------------------

TEST(AreaRingsTargets, DragTargetByNeighboursOfTheDraggedAndTargetVertices) {
  using enum TEAMovingMode;
  const auto sq = R({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  struct Case {
    const char* Name;
    TLines Rings;
    FEASelect Select;
    int MEI, MPI;
    TMapCoordF P;
    TEAMovingMode Mode;
    int SEI, SPI, G, F;
  };
  const Case cases[] = {
      {"nothing near", {sq}, {{0, 0}}, 0, 0, Pt(5, 5), mmNone, -1, -1, -1, -1},
      {"another ring without shared neighbours only snaps",
       {sq, R({{1, 1}, {3, 1}, {3, 3}, {1, 3}})}, {{0, 2}}, 0, 2, Pt(1, 1), mmSnap, 1, 0, -1, -1},
      {"a shared edge of two rings connects",
       {sq, R({{1, 0}, {2, 0}, {2, 1}, {1, 1}})}, {{1, 3}}, 1, 3, Pt(1, 1), mmConnect, 0, 2, 0, 1},
      {"a neighbour in the same ring merges", {sq}, {{0, 1}}, 0, 1, Pt(1, 1), mmJoin, 0, 2, -1, -1},
      {"a neighbour across the ring's start merges", {sq}, {{0, 0}}, 0, 0, Pt(0, 1), mmJoin, 0, 3, -1, -1},
      {"the selected vertex under the pointer is passed by",
       {sq, R({{0, 0}, {-1, 0}, {-1, -1}})}, {{0, 0}, {1, 0}}, 0, 0, Pt(0, 0), mmNone, -1, -1, -1, -1},
      {"a doubled edge of one ring disconnects",
       {R({{0, 0}, {10, 0}, {10, 10}, {7, 7}, {4, 7}, {7, 4}, {7, 7}, {10, 10}, {0, 10}})},
       {{0, 2}}, 0, 2, Pt(10, 10), mmDisconnect, 0, 7, 3, 6},
  };
  for (const auto& c : cases) {
    const TEATarget t = DragTargetTest(c.Rings, c.Select, c.MEI, c.MPI, c.P, Tol);
    EXPECT_EQ(t.Mode, c.Mode) << c.Name;
    EXPECT_EQ(t.SEI, c.SEI) << c.Name;
    EXPECT_EQ(t.SPI, c.SPI) << c.Name;
    if (c.Mode == mmConnect || c.Mode == mmDisconnect) {
      EXPECT_EQ(t.G, c.G) << c.Name;
      EXPECT_EQ(t.F, c.F) << c.Name;
    }
  }
}

TEST(AreaRingsTargets, CutTargetRefusesTheStartAndItsNeighbours) {
  using enum TEAMovingMode;
  const auto pent = R({{0, 0}, {10, 0}, {10, 10}, {5, 15}, {0, 10}});
  const auto other = R({{20, 0}, {30, 0}, {30, 10}});
  const TLines rings{pent, other};
  struct Case { const char* Name; int MPI; TMapCoordF P; TEAMovingMode Mode; int SEI, SPI; TMapCoordF Point; };
  const Case cases[] = {
      {"to the neighbour", 0, Pt(10, 0), mmCutNone, -1, -1, {}},
      {"to the neighbour across the start", 0, Pt(0, 10), mmCutNone, -1, -1, {}},
      {"to itself", 2, Pt(10, 10), mmCutNone, -1, -1, {}},
      {"two positions away", 0, Pt(10, 10), mmCutPoint, 0, 2, Pt(10, 10)},
      {"from the last vertex two back", 4, Pt(10, 0), mmCutPoint, 0, 1, Pt(10, 0)},
      {"a segment touching the start", 0, Pt(5, 0), mmCutNone, -1, -1, {}},
      {"a segment away from the start", 0, Pt(10, 5), mmCutLine, 0, 1, Pt(10, 5)},
      {"the closing segment", 2, Pt(0, 5), mmCutLine, 0, 4, Pt(0, 5)},
      {"the foot on the segment", 0, Pt(10.02, 5), mmCutLine, 0, 1, Pt(10, 5)},
      {"a vertex of another ring", 0, Pt(30, 0), mmCutJoinPoint, 1, 1, Pt(30, 0)},
      {"a segment of another ring", 0, Pt(25, 0), mmCutJoinLine, 1, 0, Pt(25, 0)},
      {"empty space", 0, Pt(50, 50), mmCutNone, -1, -1, {}},
  };
  for (const auto& c : cases) {
    const TEATarget t = CutTargetTest(rings, 0, c.MPI, c.P, Tol);
    EXPECT_EQ(t.Mode, c.Mode) << c.Name;
    EXPECT_EQ(t.SEI, c.SEI) << c.Name;
    EXPECT_EQ(t.SPI, c.SPI) << c.Name;
    if (c.Mode != mmCutNone) {
      EXPECT_LT(CoordDistance(t.Point, c.Point), 1e-9) << c.Name;
    }
  }
}

// --- fixed results ----------------------------------------------------------------------------

TEST(AreaRingsFixed, JoinSplitAndCutGiveTheRingsOfTheirExamples) {
  using enum TEAMovingMode;
  {
    TAreaRings a{{R({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), R({{1, 0}, {2, 0}, {2, 1}, {1, 1}})}, {{1, 3}}, {}, 1};
    const TEATarget t = DragTargetTest(a.Rings, a.Select, 1, 3, Pt(1, 1), Tol);
    ASSERT_EQ(t.Mode, mmConnect);
    ConnectRings(a, 1, 3, t.SEI, t.SPI, t.G, t.F);
    ASSERT_EQ(a.Rings.size(), 1u);
    EXPECT_EQ(a.Rings[0], R({{0, 1}, {0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}}));
    EXPECT_EQ(a.ElementIndex, 0);
    EXPECT_TRUE(a.Select.empty());
  }
  {
    // A, B, P, Q, H1, H2, Q, P: the vertex at 2 dropped on the one at 7.
    TAreaRings a{{R({{0, 0}, {10, 0}, {10, 10}, {7, 7}, {4, 7}, {7, 4}, {7, 7}, {10, 10}})}, {{0, 2}}, {}, 0};
    const TEATarget t = DragTargetTest(a.Rings, a.Select, 0, 2, Pt(10, 10), Tol);
    ASSERT_EQ(t.Mode, mmDisconnect);
    ASSERT_TRUE(DisconnectRing(a, 0, 2, t.SPI, t.G, t.F));
    ASSERT_EQ(a.Rings.size(), 2u);
    EXPECT_EQ(a.Rings[0], R({{0, 0}, {10, 0}, {10, 10}}));
    EXPECT_EQ(a.Rings[1], R({{7, 7}, {4, 7}, {7, 4}}));
  }
  {
    // The doubled edge runs the same way twice: the ring is twisted and stays as it was.
    const TLines twisted{R({{0, 0}, {10, 0}, {10, 10}, {7, 7}, {4, 7}, {7, 4}, {10, 10}, {7, 7}, {0, 10}})};
    TAreaRings a{twisted, {{0, 2}}, {}, 0};
    const TEATarget t = DragTargetTest(a.Rings, a.Select, 0, 2, Pt(10, 10), Tol);
    ASSERT_EQ(t.Mode, mmDisconnect);
    EXPECT_TRUE(IsTwistedAt(a.Rings, 0, 2, t.SPI, t.G, t.F));
    EXPECT_FALSE(DisconnectRing(a, 0, 2, t.SPI, t.G, t.F));
    EXPECT_EQ(a.Rings, twisted);
  }
  {
    // The square 0, 1, 2, 3 cut from vertex 0 to vertex 2.
    TAreaRings a{{R({{0, 0}, {1, 0}, {1, 1}, {0, 1}})}, {}, {}, 0};
    const int added = CutRing(a, 0, 0, 2, false, {}, false);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(a.Rings[0], R({{0, 0}, {1, 1}, {0, 1}}));
    EXPECT_EQ(a.Rings[1], R({{0, 0}, {1, 0}, {1, 1}}));
  }
}

TEST(AreaRingsFixed, SplitOffMarksTheSmallerSideWithItsNearRings) {
  using enum TEAMovingMode;
  struct Case { const char* Name; TLines Extra; };
  const Case cases[] = {{"alone", {}}, {"with an island beside the small part", {R({{10.5, 0}, {11, 0}, {11, 1}})}},
                        {"with an island inside the large part", {R({{5, 5}, {6, 5}, {6, 6}})}}};
  for (const auto& c : cases) {
    TAreaRings a{{R({{0, 0}, {10, 0}, {10, 10}, {0, 10}})}, {}, {}, 0};
    for (const auto& e : c.Extra) a.Rings.push_back(e);
    // From vertex 0 to a point of the segment 1-2 near vertex 1: a thin triangle is cut off.
    const TEATarget t = CutTargetTest(a.Rings, 0, 0, Pt(10, 2), Tol);
    ASSERT_EQ(t.Mode, mmCutLine) << c.Name;
    const int added = CutRing(a, 0, 0, t.SPI, true, t.Point, true);
    ASSERT_GE(added, 0) << c.Name;
    const int small = RingSize(a.Rings[0]) < RingSize(a.Rings[static_cast<std::size_t>(added)]) ? 0 : added;
    EXPECT_NEAR(RingSize(a.Rings[static_cast<std::size_t>(small)]), 10, 1e-6) << c.Name;
    std::vector<int> expected{small};
    if (c.Extra.size() == 1 && c.Extra[0][0] == Pt(10.5, 0)) expected.push_back(1);
    std::sort(expected.begin(), expected.end());
    std::vector<int> got = a.Split;
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected) << c.Name;
  }
  TAreaRings one{{R({{0, 0}, {1, 0}, {1, 1}})}, {}, {3}, 0};
  SplitGroups(one, 0, 0);
  EXPECT_TRUE(one.Split.empty());
}

// --- crossings against the sweep line ----------------------------------------------------------

// The distinct (kind, point) of a list of crossings, points on the millimetre grid.
std::set<std::tuple<int, long long, long long>> CrossSet(const TCrosses& C) {
  std::set<std::tuple<int, long long, long long>> s;
  for (const auto& c : C)
    s.insert({c.CrossType, std::llround(c.Point.Y * 1e3), std::llround(c.Point.X * 1e3)});
  return s;
}

TCrosses SweepCrossings(const TLines& Rings) {
  TCrosses out;
  TLines closed;
  for (const auto& r : Rings)
    if (r.size() >= 2) closed.push_back(r);
  TSweepLine s;
  s.AddContour(closed, true);
  s.MakeSweep();
  s.Crossing(out);
  return out;
}

TEST(AreaRingsCrossings, TheGridFindsWhatTheSweepLineFinds) {
  struct Case { const char* Name; TLines Rings; };
  const Case fixed[] = {
      {"a simple square", {R({{0, 0}, {10, 0}, {10, 10}, {0, 10}})}},
      {"a bow tie", {R({{0, 0}, {10, 10}, {10, 0}, {0, 10}})}},
      {"two rings touching at a vertex", {R({{0, 0}, {10, 0}, {10, 10}}), R({{10, 10}, {20, 10}, {20, 20}})}},
      {"two rings sharing an edge", {R({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), R({{10, 0}, {20, 0}, {20, 10}, {10, 10}})}},
      {"a ring with a tied hole", {R({{0, 0}, {10, 0}, {10, 10}, {7, 7}, {4, 7}, {7, 4}, {7, 7}, {10, 10}, {0, 10}})}},
      {"a vertex on another ring's edge", {R({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), R({{10, 5}, {20, 0}, {20, 10}})}},
      {"a partial overlap", {R({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), R({{10, 2}, {20, 2}, {20, 8}, {10, 8}})}},
      {"a zero-length segment", {R({{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}})}},
      {"a hole inside", {R({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), R({{3, 3}, {6, 3}, {6, 6}})}},
  };
  for (const auto& c : fixed) {
    EXPECT_EQ(CrossSet(RingCrossings(c.Rings)), CrossSet(SweepCrossings(c.Rings))) << c.Name;
    EXPECT_EQ(CrossSet(AreaCrossings(c.Rings)), CrossSet(SweepCrossings(c.Rings))) << c.Name;
  }
  // Random rings on a coarse grid, so that vertices meet edges, edges run along each other and
  // spikes fold back: the grid never misses a pair the sweep line finds, and the mode's
  // crossings are the sweep line's.
  std::mt19937 rng(20261217);
  std::uniform_int_distribution<int> coord(0, 8), count(3, 9), rings(1, 3);
  int same = 0;
  for (int k = 0; k < 2000; ++k) {
    TLines rs;
    for (int r = rings(rng); r > 0; --r) {
      TDynCoordFArray ring;
      for (int n = count(rng); n > 0; --n) ring.push_back(Pt(coord(rng), coord(rng)));
      rs.push_back(ring);
    }
    const auto grid = CrossSet(RingCrossings(rs)), sweep = CrossSet(SweepCrossings(rs));
    EXPECT_TRUE(std::includes(grid.begin(), grid.end(), sweep.begin(), sweep.end())) << "case " << k;
    EXPECT_EQ(CrossSet(AreaCrossings(rs)), sweep) << "case " << k;
    same += grid == sweep;
  }
  // Most random rings are no degenerate folds: the grid alone agrees with the sweep on them.
  EXPECT_GT(same, 1900);
  // Simple rings, none crossing: the grid finds nothing and no sweep runs.
  std::uniform_real_distribution<double> jitter(-0.2, 0.2);
  for (int k = 0; k < 50; ++k) {
    TDynCoordFArray star;
    const int n = 50 + k * 20;
    for (int i = 0; i < n; ++i) {
      const double a = TwoPi * i / n, radius = 100 * (1 + 0.2 * std::sin(7 * a)) + jitter(rng);
      star.push_back(RoundCoord(Pt(radius * std::sin(a), radius * std::cos(a))));
    }
    EXPECT_TRUE(RingCrossings({star}).empty()) << n;
    EXPECT_TRUE(SweepCrossings({star}).empty()) << n;
  }
}

// Whether any two edges of the rings meet, pair by pair with exact integer predicates: the rings'
// coordinates are whole metres about Pt(0, 0), where no tolerance of the grid's pair test decides.
// Edges that follow each other along a ring are left out (they meet at their vertex by design),
// and a zero-length edge meets another only at one of its ends, as the grid reads it.
bool BruteForceMeet(const TLines& Rings) {
  struct E { long long ay, ax, by, bx; int ring, index, count; };
  std::vector<E> es;
  for (int r = 0; r < static_cast<int>(Rings.size()); ++r) {
    const auto& ring = Rings[static_cast<std::size_t>(r)];
    const int n = static_cast<int>(ring.size());
    if (n < 2) continue;
    for (int i = 0; i < n; ++i) {
      const auto& a = ring[static_cast<std::size_t>(i)];
      const auto& b = ring[static_cast<std::size_t>((i + 1) % n)];
      es.push_back({std::llround(a.Y - 1000), std::llround(a.X - 2000), std::llround(b.Y - 1000), std::llround(b.X - 2000), r, i, n});
    }
  }
  const auto orient = [](long long ay, long long ax, long long by, long long bx, long long cy, long long cx) {
    const long long d = (by - ay) * (cx - ax) - (bx - ax) * (cy - ay);
    return (d > 0) - (d < 0);
  };
  const auto within = [](long long a, long long b, long long c) { return std::min(a, b) <= c && c <= std::max(a, b); };
  for (std::size_t i = 0; i < es.size(); ++i)
    for (std::size_t j = i + 1; j < es.size(); ++j) {
      const E& s = es[i];
      const E& t = es[j];
      if (s.ring == t.ring && ((s.index + 1) % s.count == t.index || (t.index + 1) % t.count == s.index)) continue;
      const bool shared = (s.ay == t.ay && s.ax == t.ax) || (s.ay == t.by && s.ax == t.bx) ||
                          (s.by == t.ay && s.bx == t.ax) || (s.by == t.by && s.bx == t.bx);
      if ((s.ay == s.by && s.ax == s.bx) || (t.ay == t.by && t.ax == t.bx)) {
        if (shared) return true;
        continue;
      }
      const int o1 = orient(t.ay, t.ax, t.by, t.bx, s.ay, s.ax), o2 = orient(t.ay, t.ax, t.by, t.bx, s.by, s.bx);
      const int o3 = orient(s.ay, s.ax, s.by, s.bx, t.ay, t.ax), o4 = orient(s.ay, s.ax, s.by, s.bx, t.by, t.bx);
      if (o1 * o2 < 0 && o3 * o4 < 0) return true;
      if ((o1 == 0 && within(t.ay, t.by, s.ay) && within(t.ax, t.bx, s.ax)) ||
          (o2 == 0 && within(t.ay, t.by, s.by) && within(t.ax, t.bx, s.bx)) ||
          (o3 == 0 && within(s.ay, s.by, t.ay) && within(s.ax, s.bx, t.ax)) ||
          (o4 == 0 && within(s.ay, s.by, t.by) && within(s.ax, s.bx, t.bx)))
        return true;
    }
  return false;
}

// The edges at vertex I of ring E: the one that ends there and the one that starts there.
std::vector<TRingEdge> EdgesAt(const TLines& Rings, int E, int I) {
  const int n = static_cast<int>(Rings[static_cast<std::size_t>(E)].size());
  return {{E, I}, {E, (I + n - 1) % n}};
}

TEST(AreaRingsCrossings, AMovedVertexsEdgesMeetOthersWhereTheWholeGridFindsAPair) {
  // Rings the grid finds apart, and vertices moved to where they cross, touch or run along
  // other edges, or stay apart: the check of the two edges at the moved vertex says what the
  // grid of all the edges says, and both what the pairs tried one by one say.
  const auto square = R({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
  const auto comb = R({{0, 0}, {0, 2}, {8, 2}, {8, 3}, {0, 3}, {0, 5}, {8, 5}, {8, 6}, {0, 6}, {0, 8}, {10, 8}, {10, 0}});
  struct Case { const char* Name; TLines Rings; int E, I; std::pair<double, double> To; bool Meet; };
  const Case cases[] = {
      {"a simple ring, a vertex moved within", {square}, 0, 2, {8, 9}, false},
      {"a simple ring folded into a figure eight", {square}, 0, 2, {-3, 10}, true},
      {"a vertex moved onto another vertex", {square}, 0, 2, {0, 0}, true},
      {"a vertex moved onto another edge", {square}, 0, 2, {0, 5}, true},
      {"a vertex moved just short of another edge", {square}, 0, 2, {1, 5}, false},
      {"an edge moved along another, collinear and overlapping", {comb}, 0, 3, {8, 5}, true},
      {"a vertex of a comb's tooth moved onto the next tooth", {comb}, 0, 4, {0, 5}, true},
      {"a comb's tooth shortened", {comb}, 0, 3, {4, 3}, false},
      {"a hole moved to touch its ring at a vertex", {square, R({{3, 3}, {3, 6}, {6, 6}})}, 1, 2, {10, 10}, true},
      {"a hole moved onto its ring's edge", {square, R({{3, 3}, {3, 6}, {6, 6}})}, 1, 0, {3, 0}, true},
      {"a hole moved within its ring", {square, R({{3, 3}, {3, 6}, {6, 6}})}, 1, 0, {1, 1}, false},
      {"only the edge that ends at the moved vertex crosses an island", {square, R({{9, 14}, {11, 14}, {10, 17}})}, 0, 2, {20, 20}, true},
      {"only the edge that starts at the moved vertex crosses an island", {square, R({{14, 9}, {14, 11}, {17, 10}})}, 0, 2, {20, 20}, true},
      {"an island's vertex moved across another ring", {square, R({{20, 0}, {20, 5}, {25, 5}})}, 1, 0, {5, 5}, true},
      {"a vertex moved onto its neighbour: the edges either side touch there", {square}, 0, 2, {10, 0}, true},
      {"an island's vertex moved onto the ring's vertex from outside", {square, R({{20, 20}, {20, 30}, {30, 30}})}, 1, 0, {10, 10}, true},
      {"an island's vertex moved next to the ring's vertex", {square, R({{20, 20}, {20, 30}, {30, 30}})}, 1, 0, {11, 11}, false},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(RingCrossings(c.Rings).empty()) << c.Name;
    TLines moved = c.Rings;
    moved[static_cast<std::size_t>(c.E)][static_cast<std::size_t>(c.I)] = Pt(c.To.first, c.To.second);
    EXPECT_EQ(BruteForceMeet(moved), c.Meet) << c.Name;
    EXPECT_EQ(!RingCrossings(moved).empty(), c.Meet) << c.Name;
    EXPECT_EQ(EdgesMeetOthers(moved, EdgesAt(moved, c.E, c.I)), c.Meet) << c.Name;
  }

  // Rings of many vertices: stars in whole metres, so that rounding lays vertices on edges and
  // edges along each other, with a few vertices moved at random; every result against all pairs.
  std::mt19937 rng(20261219);
  std::uniform_int_distribution<int> step(-3, 3), extra(0, 4);
  int meet = 0, apart = 0;
  for (int k = 0; k < 300; ++k) {
    const int n = 40 + k;
    TLines rs(1 + k % 2);
    for (int r = 0; r < static_cast<int>(rs.size()); ++r)
      for (int i = 0; i < n / (r + 1); ++i) {
        const double a = TwoPi * i / (n / (r + 1)), radius = (r ? 20 : 60) + extra(rng) * (k % 3);
        rs[static_cast<std::size_t>(r)].push_back(Pt(std::round(radius * std::sin(a)), std::round(radius * std::cos(a))));
      }
    const bool whole = !RingCrossings(rs).empty();
    ASSERT_EQ(whole, BruteForceMeet(rs)) << "case " << k;
    if (whole) continue;
    std::vector<TRingEdge> edges;
    TLines moved = rs;
    for (int m = 1 + k % 3; m > 0; --m) {
      const int e = static_cast<int>(rng() % moved.size());
      auto& ring = moved[static_cast<std::size_t>(e)];
      const int i = static_cast<int>(rng() % ring.size());
      // Now and then onto another vertex of the rings, else a few metres aside.
      if (rng() % 4 == 0) ring[static_cast<std::size_t>(i)] = moved[rng() % moved.size()][0];
      else ring[static_cast<std::size_t>(i)] = {ring[static_cast<std::size_t>(i)].Y + step(rng), ring[static_cast<std::size_t>(i)].X + step(rng)};
      for (const auto& x : EdgesAt(moved, e, i)) edges.push_back(x);
    }
    const bool brute = BruteForceMeet(moved);
    EXPECT_EQ(!RingCrossings(moved).empty(), brute) << "case " << k;
    EXPECT_EQ(EdgesMeetOthers(moved, edges), brute) << "case " << k;
    (brute ? meet : apart) += 1;
  }
  // Both outcomes are tried often.
  EXPECT_GT(meet, 30);
  EXPECT_GT(apart, 30);
}

TEST(AreaRingsCrossings, PairsNearerThanTheToleranceAreFoundWhereverTheCellsFall) {
  // A vertex 0.05 mm above another ring's edge (within the tolerance, so the pair test finds it
  // on the edge), with an island far below that moves the grid's extent, and so where its cells'
  // borders fall: the pair is found, by the whole grid and by the check of the vertex's edges,
  // also where a border passes between the two, and the mode gives the sweep line's crossing.
  // The depths with a border between are found with the cells' size as RingCrossings works it
  // out (about as many cells as edges, no smaller than an average edge).
  const TDynCoordFArray below = R({{0, 0}, {-5, 5}, {0, 10}});
  const TDynCoordFArray above = R({{0.00005, 5}, {5, 3}, {5, 7}});
  const auto island = [](double D) { return R({{-D, 100}, {-D, 101}, {-D - 1, 100.5}}); };
  double total = 0;  // the island only moves: its edges' lengths stay
  for (const auto& r : TLines{below, above, island(10)})
    for (std::size_t i = 0; i < r.size(); ++i)
      total += std::fabs(r[(i + 1) % r.size()].Y - r[i].Y) + std::fabs(r[(i + 1) % r.size()].X - r[i].X);
  int between = 0;
  // Steps finer than the gap in the cells' terms, so that a border passes through it.
  for (int k = 0; k < 2000000; ++k) {
    const double d = 10 + k * 0.000015;
    const double minY = Pt(-d - 1, 0).Y, h = Pt(5, 0).Y - minY, w = 101;
    const double cell = std::max({std::sqrt(h * w / 9), total / 9, std::max(h, w) / 4096});
    const bool border = std::floor((Pt(0, 0).Y - minY) / cell) != std::floor((Pt(0.00005, 0).Y - minY) / cell);
    between += border;
    if (!border && k % 20000 != 0) continue;
    const TLines rs{below, above, island(d)};
    EXPECT_FALSE(RingCrossings(rs).empty()) << "island at " << d << (border ? ", a border between" : "");
    EXPECT_TRUE(EdgesMeetOthers(rs, {{1, 0}, {1, 2}})) << "island at " << d;
    if (border) {
      EXPECT_EQ(CrossSet(AreaCrossings(rs)), CrossSet(SweepCrossings(rs))) << "island at " << d;
    }
  }
  EXPECT_GT(between, 0);
}

// --- against GEOS -----------------------------------------------------------------------------

TEST(AreaRingsGeos, JoiningAlongASharedEdgeGivesTheUnion) {
  using enum TEAMovingMode;
  REQUIRE_GEOSOP();
  const auto T = R({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  const auto D = R({{1, 0}, {2, 0}, {2, 1}, {1, 1}});
  struct Case { const char* Name; TLines Rings; int MEI, MPI; TMapCoordF Drop; };
  const Case cases[] = {
      {"two squares", {T, D}, 1, 3, Pt(1, 1)},
      {"the dragged ring the other way round", {T, R({{1, 1}, {2, 1}, {2, 0}, {1, 0}})}, 1, 0, Pt(1, 1)},
      {"the shared edge across the target's start", {R({{1, 1}, {0, 1}, {0, 0}, {1, 0}}), D}, 1, 3, Pt(1, 1)},
      {"the shared edge across the dragged ring's start", {T, R({{1, 1}, {1, 0}, {2, 0}, {2, 1}})}, 1, 0, Pt(1, 1)},
      {"the other end of the shared edge dragged", {T, D}, 1, 0, Pt(1, 0)},
      {"collinear runs on both rings",
       {R({{0, 0}, {0.5, 0}, {1, 0}, {1, 0.5}, {1, 1}, {0.5, 1}, {0, 1}}),
        R({{1, 0.5}, {1.5, 0.5}, {2, 0.5}, {2, 1}, {1.5, 1}, {1, 1}})},
       1, 5, Pt(1, 1)},
      {"a zero-length segment in the dragged ring", {T, R({{1, 0}, {2, 0}, {2, 0}, {2, 1}, {1, 1}})}, 1, 4, Pt(1, 1)},
      {"an island touching the dragged ring at a vertex",
       {R({{2, 1}, {3, 1}, {3, 2}}), T, D}, 2, 3, Pt(1, 1)},
      {"the dragged ring before the target", {D, T}, 0, 3, Pt(1, 1)},
      {"a triangle onto a concave ring",
       {R({{0, 0}, {4, 0}, {4, 4}, {2, 2}, {0, 4}}), R({{4, 4}, {2, 2}, {2, 5}})}, 1, 1, Pt(2, 2)},
  };
  for (const auto& c : cases) {
    TAreaRings a{c.Rings, {{c.MEI, c.MPI}}, {}, c.MEI};
    const std::string expected = areageos::Wkt(UnionPipe(c.Rings));
    const TEATarget t = DragTargetTest(a.Rings, a.Select, c.MEI, c.MPI, c.Drop, Tol);
    ASSERT_EQ(t.Mode, mmConnect) << c.Name;
    ConnectRings(a, c.MEI, c.MPI, t.SEI, t.SPI, t.G, t.F);
    EXPECT_EQ(a.Rings.size(), c.Rings.size() - 1) << c.Name;
    ASSERT_GE(a.ElementIndex, 0) << c.Name;
    ASSERT_LT(a.ElementIndex, static_cast<int>(a.Rings.size())) << c.Name;
    EXPECT_EQ(a.Rings[static_cast<std::size_t>(a.ElementIndex)].size(),
              c.Rings[static_cast<std::size_t>(t.SEI)].size() + c.Rings[static_cast<std::size_t>(c.MEI)].size() - 2)
        << c.Name;
    ExpectSameArea(a.Rings, expected, c.Name);
  }
}

TEST(AreaRingsGeos, SplittingAtADoubledEdgeGivesTheRingWithItsHole) {
  using enum TEAMovingMode;
  REQUIRE_GEOSOP();
  // Outer A(0,0) B(10,0) P(10,10) C(0,10); hole Q(7,7) H1(4,7) H2(7,4) tied to P by the edge P-Q.
  const auto outer = R({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  const auto hole = R({{7, 7}, {4, 7}, {7, 4}});
  const std::string expected = areageos::Binary("difference", areageos::RingWkt(outer), areageos::RingWkt(hole));
  const auto tied = R({{0, 0}, {10, 0}, {10, 10}, {7, 7}, {4, 7}, {7, 4}, {7, 7}, {10, 10}, {0, 10}});
  struct Case { const char* Name; TDynCoordFArray Ring; int MPI, SPI; };
  const Case cases[] = {
      {"the first pass of P dropped on the second", tied, 2, 7},
      {"the second pass of P dropped on the first", tied, 7, 2},
      {"the first pass of Q dropped on the second", tied, 3, 6},
      {"the second pass of Q dropped on the first", tied, 6, 3},
      {"the hole the other way round", R({{0, 0}, {10, 0}, {10, 10}, {7, 7}, {7, 4}, {4, 7}, {7, 7}, {10, 10}, {0, 10}}), 2, 7},
      {"the tie across the ring's start",
       R({{7, 4}, {7, 7}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {7, 7}, {4, 7}}), 2, 6},
      {"the tie across the ring's start, the other pass dragged",
       R({{7, 4}, {7, 7}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {7, 7}, {4, 7}}), 7, 1},
      {"the ring starts on the tie",
       R({{10, 10}, {7, 7}, {4, 7}, {7, 4}, {7, 7}, {10, 10}, {0, 10}, {0, 0}, {10, 0}}), 0, 5},
      {"collinear vertices on the outer ring",
       R({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {7, 7}, {4, 7}, {7, 4}, {7, 7}, {10, 10}, {5, 10}, {0, 10}}), 3, 8},
      {"a zero-length segment in the hole",
       R({{0, 0}, {10, 0}, {10, 10}, {7, 7}, {4, 7}, {4, 7}, {7, 4}, {7, 7}, {10, 10}, {0, 10}}), 2, 8},
  };
  for (const auto& c : cases) {
    TAreaRings a{{c.Ring}, {{0, c.MPI}}, {}, 0};
    const TEATarget t =
        DragTargetTest(a.Rings, a.Select, 0, c.MPI, c.Ring[static_cast<std::size_t>(c.SPI)], Tol);
    ASSERT_EQ(t.Mode, mmDisconnect) << c.Name;
    ASSERT_EQ(t.SPI, c.SPI) << c.Name;
    ASSERT_TRUE(DisconnectRing(a, 0, c.MPI, t.SPI, t.G, t.F)) << c.Name;
    ASSERT_EQ(a.Rings.size(), 2u) << c.Name;
    ExpectSameArea(a.Rings, expected, c.Name);
  }
}

TEST(AreaRingsGeos, MergingNeighboursKeepsTheArea) {
  using enum TEAMovingMode;
  REQUIRE_GEOSOP();
  struct Case { const char* Name; TDynCoordFArray Ring; int MPI, SPI; };
  // Each ring already holds the dragged vertex on its neighbour's place.
  const Case cases[] = {
      {"onto the next vertex", R({{0, 0}, {4, 0}, {4, 0}, {4, 4}, {0, 4}}), 1, 2},
      {"onto the previous vertex", R({{0, 0}, {4, 0}, {4, 0}, {4, 4}, {0, 4}}), 2, 1},
      {"across the ring's start", R({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}), 0, 4},
      {"in a collinear run", R({{0, 0}, {2, 0}, {2, 0}, {4, 0}, {4, 4}, {0, 4}}), 2, 1},
  };
  for (const auto& c : cases) {
    TAreaRings a{{c.Ring}, {{0, c.MPI}}, {}, 0};
    const std::string expected = areageos::Wkt(areageos::EvenOddPipe({c.Ring}));
    const TEATarget t = DragTargetTest(a.Rings, a.Select, 0, c.MPI, c.Ring[static_cast<std::size_t>(c.SPI)], Tol);
    ASSERT_EQ(t.Mode, mmJoin) << c.Name;
    ASSERT_EQ(t.SPI, c.SPI) << c.Name;
    DeleteVertex(a, t.SEI, t.SPI);
    EXPECT_EQ(a.Rings[0].size(), c.Ring.size() - 1) << c.Name;
    // The dragged vertex stays selected, one lower when the deleted one stood before it.
    ASSERT_EQ(a.Select.size(), 1u) << c.Name;
    EXPECT_EQ(a.Select[0].Point, c.SPI < c.MPI ? c.MPI - 1 : c.MPI) << c.Name;
    ExpectSameArea(a.Rings, expected, c.Name);
  }
}

TEST(AreaRingsGeos, CuttingGivesTwoRingsThatMakeTheWhole) {
  using enum TEAMovingMode;
  REQUIRE_GEOSOP();
  const auto sq = R({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  struct Case { const char* Name; TDynCoordFArray Ring; int MPI; TMapCoordF To; TEAMovingMode Mode; };
  const Case cases[] = {
      {"a square along its diagonal", sq, 0, Pt(10, 10), mmCutPoint},
      {"a square from the last vertex", sq, 3, Pt(10, 0), mmCutPoint},
      {"a square to the middle of a side", sq, 0, Pt(10, 5), mmCutLine},
      {"a square to the closing segment", sq, 1, Pt(0, 5), mmCutLine},
      {"a square to a side before the start vertex", sq, 2, Pt(5, 0), mmCutLine},
      {"an L from its inner corner", R({{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}}), 3, Pt(0, 0), mmCutPoint},
      {"an L across its arm", R({{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}}), 1, Pt(4, 4), mmCutPoint},
      {"collinear runs", R({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {5, 10}, {0, 10}}), 1, Pt(5, 10), mmCutPoint},
      {"collinear runs to a segment", R({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {5, 10}, {0, 10}}), 1, Pt(7, 10), mmCutLine},
      {"a zero-length segment", R({{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}}), 0, Pt(10, 10), mmCutPoint},
      {"a touching vertex", R({{0, 0}, {10, 0}, {10, 10}, {5, 5}, {0, 10}}), 0, Pt(5, 5), mmCutPoint},
  };
  for (const auto& c : cases) {
    TAreaRings a{{c.Ring}, {}, {}, 0};
    const std::string whole = areageos::RingWkt(c.Ring);
    const TEATarget t = CutTargetTest(a.Rings, 0, c.MPI, c.To, Tol);
    ASSERT_EQ(t.Mode, c.Mode) << c.Name;
    const int added = CutRing(a, 0, c.MPI, t.SPI, t.Mode == mmCutLine, t.Point, false);
    ASSERT_EQ(added, 1) << c.Name;
    // Both rings hold the cut as an edge; together they are the whole and they do not overlap.
    const std::string union01 = areageos::Wkt(UnionPipe(a.Rings));
    EXPECT_LT(areageos::SymDiffArea("echo '" + union01 + "'", whole), MM2) << c.Name;
    const std::string common =
        areageos::Binary("intersection", areageos::RingWkt(a.Rings[0]), areageos::RingWkt(a.Rings[1]));
    EXPECT_LT(areageos::WktArea(common), MM2) << c.Name;
    for (const auto& r : a.Rings) EXPECT_TRUE(areageos::RingValid(r)) << c.Name;
    EXPECT_NEAR(RingSize(a.Rings[0]) + RingSize(a.Rings[1]), RingSize(c.Ring), MM2) << c.Name;
  }
}

TEST(AreaRingsGeos, JoiningAHoleThroughACutKeepsTheRingWithItsHole) {
  using enum TEAMovingMode;
  REQUIRE_GEOSOP();
  const auto outer = R({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  const auto outerBack = R({{0, 10}, {10, 10}, {10, 0}, {0, 0}});
  const auto hole = R({{3, 3}, {3, 6}, {6, 6}, {6, 3}});
  const auto holeBack = R({{6, 3}, {6, 6}, {3, 6}, {3, 3}});
  struct Case { const char* Name; TLines Rings; int MEI, MPI; TMapCoordF To; TEAMovingMode Mode; };
  const Case cases[] = {
      {"hole one way, to a vertex", {outer, hole}, 1, 0, Pt(0, 0), mmCutJoinPoint},
      {"hole the other way, to a vertex", {outer, holeBack}, 1, 3, Pt(0, 0), mmCutJoinPoint},
      {"outer the other way", {outerBack, hole}, 1, 0, Pt(0, 0), mmCutJoinPoint},
      {"both the other way", {outerBack, holeBack}, 1, 3, Pt(0, 0), mmCutJoinPoint},
      {"to a segment", {outer, hole}, 1, 0, Pt(3, 0), mmCutJoinLine},
      {"to the closing segment", {outer, holeBack}, 1, 3, Pt(0, 5), mmCutJoinLine},
      {"the hole first", {hole, outer}, 0, 2, Pt(10, 10), mmCutJoinPoint},
      {"from the outer ring into the hole", {outer, hole}, 0, 2, Pt(6, 6), mmCutJoinPoint},
      {"from the outer ring to a hole's side", {outerBack, hole}, 0, 1, Pt(6, 4.5), mmCutJoinLine},
  };
  for (const auto& c : cases) {
    TAreaRings a{c.Rings, {}, {}, c.MEI};
    const int o = c.Rings[0].size() == 4 && RingSize(c.Rings[0]) > 50 ? 0 : 1;
    const std::string expected = areageos::Binary("difference", areageos::RingWkt(c.Rings[static_cast<std::size_t>(o)]),
                                                  areageos::RingWkt(c.Rings[static_cast<std::size_t>(1 - o)]));
    const TEATarget t = CutTargetTest(a.Rings, c.MEI, c.MPI, c.To, Tol);
    ASSERT_EQ(t.Mode, c.Mode) << c.Name;
    JoinThroughCut(a, c.MEI, c.MPI, t.SEI, t.SPI, t.Mode == mmCutJoinLine, t.Point);
    ASSERT_EQ(a.Rings.size(), 1u) << c.Name;
    EXPECT_EQ(a.ElementIndex, 0) << c.Name;
    // One ring that runs twice along the cut: read as a winding sum it encloses the ring minus
    // the hole only when the hole runs against the outer ring (else it crosses itself at the cut).
    EXPECT_NEAR(std::fabs(ContourSignedArea(a.Rings[0])), 100 - 9, MM2) << c.Name;
    const double d = areageos::SymDiffArea(
        "geosop -f wkt -a '" + areageos::RingWkt(a.Rings[0]) + "' makeValid", expected);
    EXPECT_GE(d, 0) << c.Name;
    EXPECT_LT(d, MM2) << c.Name;
  }
}

}  // namespace arearingtest
}  // namespace korvi
