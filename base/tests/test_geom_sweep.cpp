// The sweep line: the worked cases of its definition, and the real sweep against the literal
// per-scan-line rendering (test_geom_reference.h) on random inputs.

#include <gtest/gtest.h>

#include <random>

#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "base/T_SweepLine.h"
#include "rtl/Exceptions.h"
#include "rtl/StringList.h"
#include "test_geom_reference.h"

using namespace korvi;
using korvi::testref::RefSweep;

namespace {

TMapCoordF SweepP(double y, double x) { return TMapCoordF{y, x}; }

TDynCoordFArray SquareGeomSweep(double y, double x, double side) {
  return {SweepP(y, x), SweepP(y, x + side), SweepP(y + side, x + side), SweepP(y + side, x)};
}

bool SamePoints(const TDynCoordFArray& a, const TDynCoordFArray& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// The same cyclic sequence, in either direction.
bool SameRing(const TDynCoordFArray& a, const TDynCoordFArray& b) {
  if (a.size() != b.size()) return false;
  const std::size_t n = a.size();
  for (int dir = 0; dir < 2; ++dir)
    for (std::size_t s = 0; s < n; ++s) {
      bool ok = true;
      for (std::size_t i = 0; i < n && ok; ++i) {
        const std::size_t j = dir == 0 ? (s + i) % n : (s + n - i) % n;
        ok = a[i] == b[j];
      }
      if (ok) return true;
    }
  return false;
}

struct Swept {
  Ref<TSweepLine> S = MakeRef<TSweepLine>();
  RefSweep R;
  void Add(const TLines& l, bool closed) {
    S->AddContour(l, closed);
    R.Add(l, closed);
  }
  void Make() {
    S->MakeSweep();
    R.Make();
  }
};

}  // namespace

TEST(GeomSweep, UnitSquarePointInAreaAreaAndCentre) {
  Swept w;
  w.Add({SquareGeomSweep(0, 0, 1)}, true);
  w.Make();
  struct Case {
    TMapCoordF P;
    bool In;
  } cases[] = {{SweepP(0.5, 0.5), true},  {SweepP(0.5, 0), true},   {SweepP(0.5, 1), true},
               {SweepP(0, 0.5), true},    {SweepP(1, 0.5), true},   {SweepP(0.5, 1.5), false},
               {SweepP(1.5, 0.5), false}, {SweepP(-0.5, 0.5), false}, {SweepP(0.5, -0.0001), false}};
  for (const auto& c : cases) EXPECT_EQ(w.S->PointInArea(c.P), c.In) << c.P.Y << "," << c.P.X;
  EXPECT_DOUBLE_EQ(w.S->AreaSize(), 1);
  EXPECT_EQ(w.S->GravityCentre(), SweepP(0.5, 0.5));
}

TEST(GeomSweep, AreasByEvenOddRule) {
  {
    Swept w;  // the same square twice cancels out
    w.Add({SquareGeomSweep(0, 0, 1), SquareGeomSweep(0, 0, 1)}, true);
    w.Make();
    EXPECT_DOUBLE_EQ(w.S->AreaSize(), 0);
    EXPECT_FALSE(w.S->PointInArea(SweepP(0.5, 0.5)));
  }
  {
    Swept w;  // a hole
    w.Add({SquareGeomSweep(0, 0, 4), SquareGeomSweep(1, 1, 2)}, true);
    w.Make();
    EXPECT_DOUBLE_EQ(w.S->AreaSize(), 12);
    EXPECT_FALSE(w.S->PointInArea(SweepP(2, 2)));
    EXPECT_TRUE(w.S->PointInArea(SweepP(0.5, 2)));
  }
  {
    Swept w;  // the mid-strip rule of the centre of gravity
    w.Add({{SweepP(0, 0), SweepP(0, 2), SweepP(2, 0)}}, true);
    w.Make();
    EXPECT_DOUBLE_EQ(w.S->AreaSize(), 2);
    const TMapCoordF g = w.S->GravityCentre();
    EXPECT_NEAR(g.Y, 1, 1e-12);
    EXPECT_NEAR(g.X, 0.5, 1e-12);
  }
}

TEST(GeomSweep, OpenLineInAreaRaisesOddEdgeError) {
  auto s = MakeRef<TSweepLine>();
  s->AddContour({{SweepP(0, 0), SweepP(1, 0)}}, false);
  s->MakeSweep();
  try {
    s->AreaSize();
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TSweepLine: Lichý počet hran při výpočtu výměry plochy");
  }
  EXPECT_THROW(s->GravityCentre(), Exception);
}

TEST(GeomSweep, TwoOverlappingSquaresCrossAndCombine) {
  Swept w;
  w.Add({SquareGeomSweep(0, 0, 2)}, true);
  w.Add({SquareGeomSweep(1, 1, 2)}, true);
  w.Make();
  TCrosses c;
  w.S->Crossing(c);
  std::vector<TMapCoordF> crossPts;
  for (const auto& x : c)
    if (x.CrossType == ctCross) crossPts.push_back(x.Point);
  ASSERT_EQ(crossPts.size(), 4u);
  EXPECT_EQ(std::count(crossPts.begin(), crossPts.end(), SweepP(1, 2)), 2);
  EXPECT_EQ(std::count(crossPts.begin(), crossPts.end(), SweepP(2, 1)), 2);
  w.S->InsertCrosses(c);
  const TLines contours = w.S->Contour();
  for (const auto& ring : contours) {
    EXPECT_EQ(ring.size(), 6u);
    EXPECT_EQ(std::count(ring.begin(), ring.end(), SweepP(1, 2)), 1);
    EXPECT_EQ(std::count(ring.begin(), ring.end(), SweepP(2, 1)), 1);
  }
  w.S->MakeSweep();
  const TLines inter = w.S->AreaIntersect(1, iaoIntersection);
  ASSERT_EQ(inter.size(), 1u);
  EXPECT_TRUE(SameRing(inter[0], SquareGeomSweep(1, 1, 1)));
  const TLines uni = w.S->AreaIntersect(1, iaoUnion);
  ASSERT_EQ(uni.size(), 1u);
  EXPECT_TRUE(SameRing(uni[0], {SweepP(3, 1), SweepP(2, 1), SweepP(2, 0), SweepP(0, 0), SweepP(0, 2), SweepP(1, 2), SweepP(1, 3), SweepP(3, 3)}));
  const TLines da = w.S->AreaIntersect(1, iaoDifferenceA);
  ASSERT_EQ(da.size(), 1u);
  EXPECT_TRUE(SameRing(da[0], {SweepP(2, 1), SweepP(2, 0), SweepP(0, 0), SweepP(0, 2), SweepP(1, 2), SweepP(1, 1)}));
  const TLines db = w.S->AreaIntersect(1, iaoDifferenceB);
  ASSERT_EQ(db.size(), 1u);
  EXPECT_TRUE(SameRing(db[0], {SweepP(3, 1), SweepP(2, 1), SweepP(2, 2), SweepP(1, 2), SweepP(1, 3), SweepP(3, 3)}));
}

TEST(GeomSweep, LineThroughSquare) {
  auto s = MakeRef<TSweepLine>();
  s->AddContour({{SweepP(0.5, -1), SweepP(0.5, 2)}}, false);
  s->AddContour({SquareGeomSweep(0, 0, 1)}, true);
  s->MakeSweep();
  TCrosses c;
  s->Crossing(c);
  s->InsertCrosses(c);
  s->MakeSweep();
  const TLines in = s->LineIntersect(1, iloIntersection);
  ASSERT_EQ(in.size(), 1u);
  EXPECT_TRUE(SamePoints(in[0], {SweepP(0.5, 0), SweepP(0.5, 1)}) || SamePoints(in[0], {SweepP(0.5, 1), SweepP(0.5, 0)}));
  const TLines out = s->LineIntersect(1, iloDifference);
  ASSERT_EQ(out.size(), 2u);
  double len = 0;
  for (const auto& l : out) len += PolylineLength(l);
  EXPECT_DOUBLE_EQ(len, 2);
  auto square = MakeRef<TSweepLine>();
  square->AddContour({SquareGeomSweep(0, 0, 1)}, true);
  square->MakeSweep();
  for (const auto& l : out) EXPECT_FALSE(square->PointInArea(InterpolateCoord(l.front(), l.back(), 0.5)));
  // The line itself takes part in its sweep: a point on it is on the outline.
  EXPECT_TRUE(s->PointInArea(SweepP(0.5, -0.5)));
}

TEST(GeomSweep, SelfCrossingContour) {
  auto s = MakeRef<TSweepLine>();
  s->AddContour({{SweepP(0, 0), SweepP(2, 2), SweepP(2, 0), SweepP(0, 2)}}, true);
  s->MakeSweep();
  EXPECT_DOUBLE_EQ(s->AreaSize(), 0);  // crossings not inserted: the lobes cancel
  TCrosses c;
  s->Crossing(c);
  s->InsertCrosses(c);
  EXPECT_TRUE(SamePoints(s->Contour()[0], {SweepP(0, 0), SweepP(1, 1), SweepP(2, 2), SweepP(2, 0), SweepP(1, 1), SweepP(0, 2)}));
  s->MakeSweep();
  EXPECT_DOUBLE_EQ(s->AreaSize(), 2);
}

TEST(GeomSweep, DegenerateInputGivesDefinedResults) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  auto s = MakeRef<TSweepLine>();
  s->MakeSweep();  // nothing added
  EXPECT_FALSE(s->PointInArea(SweepP(0, 0)));
  EXPECT_EQ(s->AreaSize(), 0);
  EXPECT_EQ(s->GravityCentre(), SweepP(0, 0));
  TCrosses c;
  s->Crossing(c);
  EXPECT_TRUE(c.empty());
  EXPECT_TRUE(s->AreaIntersect(0, iaoUnion).empty());
  EXPECT_TRUE(s->LineIntersect(0, iloDifference).empty());
  EXPECT_EQ(s->ScanLineIndex(1), -1);

  auto d = MakeRef<TSweepLine>();
  d->AddContour({{SweepP(1, 1)}, {SweepP(1, 1), SweepP(2, 2)}, {SweepP(3, 3), SweepP(3, 3), SweepP(3, 3), SweepP(3, 3)},
                 {SweepP(nan, 1), SweepP(0, 0), SweepP(0, 1), SweepP(1, inf), SweepP(1, 1), SweepP(1, 0)}},
                true);
  EXPECT_TRUE(d->Contour()[0].empty());
  EXPECT_TRUE(d->Contour()[1].empty());
  EXPECT_EQ(d->Contour()[3].size(), 4u);  // the points that are not numbers are left out
  d->MakeSweep();
  EXPECT_DOUBLE_EQ(d->AreaSize(), 1);
  EXPECT_FALSE(d->PointInArea(SweepP(nan, 0.5)));

  // Huge coordinates: a square of 10^300 m around a small triangle far inside it. Nothing
  // crosses, the origin lies inside, and the union is the square; snap rounding leaves contours
  // beyond its range as they are.
  auto h = MakeRef<TSweepLine>();
  h->AddContour({{SweepP(1e300, 1e300), SweepP(-1e300, 1e300), SweepP(-1e300, -1e300), SweepP(1e300, -1e300)},
                 {SweepP(1e15, 1e15), SweepP(1e15 + 4, 1e15), SweepP(1e15 + 4, 1e15 + 4)}},
                true);
  h->MakeSweep();
  h->Crossing(c);
  EXPECT_TRUE(c.empty());
  EXPECT_TRUE(h->PointInArea(SweepP(0, 0)));
  EXPECT_FALSE(h->PointInArea(SweepP(2e300, 0)));
  const TLines uni = h->AreaIntersect(1, iaoUnion);
  ASSERT_EQ(uni.size(), 1u);
  EXPECT_TRUE(SameRing(uni[0], {SweepP(1e300, -1e300), SweepP(-1e300, -1e300), SweepP(-1e300, 1e300), SweepP(1e300, 1e300)}));
  EXPECT_TRUE(h->AreaIntersect(1, iaoDifferenceB).empty());
  EXPECT_FALSE(h->SnapRound());
  EXPECT_EQ(h->Contour()[1].size(), 3u);
}

TEST(GeomSweep, InsertCrossesRefusesForeignIndexes) {
  auto s = MakeRef<TSweepLine>();
  s->AddContour({SquareGeomSweep(0, 0, 1)}, true);
  TCross c;
  c.CrossType = ctCross;
  c.Edge.ElmId = 3;
  EXPECT_THROW(s->InsertCrosses({c}), EListError);
  c.Edge.ElmId = 0;
  c.Edge.CoordBId = 9;
  EXPECT_THROW(s->InsertCrosses({c}), EListError);
  c.CrossType = ctTouch;  // touches change nothing and are not looked at
  s->InsertCrosses({c});
  EXPECT_EQ(s->Contour()[0].size(), 4u);
}

TEST(GeomSweep, InfoDumpsContoursAndScanLines) {
  auto s = MakeRef<TSweepLine>();
  s->AddContour({{SweepP(0, 0), SweepP(0, 1), SweepP(1, 0)}}, true);
  s->MakeSweep();
  TStringList info;
  s->Info(info);
  ASSERT_GE(info.Count(), 7);
  EXPECT_EQ(info[0], "0/0 [Y 0 m, X 0 m]");
  EXPECT_EQ(info[3], "");
  EXPECT_EQ(info[4], "0: Y=0");
  // Line 0: the edge to (1,0) starting at X = 0 (no mark: the first edge compares with 0), the
  // horizontal edge, and the edge from (0,1) marked as a new X.
  EXPECT_EQ(info[5], "     začíná  0/0-2 X=0 T=0");
  EXPECT_EQ(info[6], "     kolmá  0/0-1 X=0 T=1,79769313486232E308");
  EXPECT_EQ(info[7], "  x začíná  0/1-2 X=1 T=-1");
  EXPECT_EQ(info[8], "1: Y=1");
  EXPECT_EQ(info[9], "     končí  0/1-2 X=0 T=-1");
}

// --- the real sweep against the literal definition ---------------------------------------------

namespace {

void ExpectSameCrosses(const TCrosses& a, const TCrosses& b, const std::string& what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].CrossType, b[i].CrossType) << what << " #" << i;
    EXPECT_EQ(a[i].Point.Y, b[i].Point.Y) << what << " #" << i;
    EXPECT_EQ(a[i].Point.X, b[i].Point.X) << what << " #" << i;
    EXPECT_EQ(a[i].Edge.ElmId, b[i].Edge.ElmId) << what << " #" << i;
    EXPECT_EQ(a[i].Edge.CoordAId, b[i].Edge.CoordAId) << what << " #" << i;
    EXPECT_EQ(a[i].Edge.CoordBId, b[i].Edge.CoordBId) << what << " #" << i;
    EXPECT_EQ(a[i].Edge.X, b[i].Edge.X) << what << " #" << i;
    if (testing::Test::HasFailure()) return;
  }
}

void ExpectSameLines(const TLines& a, const TLines& b, const std::string& what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(SamePoints(a[i], b[i])) << what << " #" << i;
}

TDynCoordFArray RandomRing(std::mt19937& rng, int n, int grid) {
  std::uniform_int_distribution<int> d(0, grid);
  TDynCoordFArray r;
  for (int i = 0; i < n; ++i) r.push_back(SweepP(d(rng), d(rng)));
  return r;
}

// Compares everything the sweep answers, before and after the crossings are inserted; counts the
// touches and crossings met so that a test can see that its data exercise them.
int Touches = 0, Crossings = 0;

void CompareAll(const TLines& a, bool aClosed, const TLines& b, int seed) {
  const std::string tag = "seed " + std::to_string(seed);
  Swept w;
  w.Add(a, aClosed);
  w.Add(b, true);
  w.Make();
  const int split = static_cast<int>(a.size());

  const tSLData fast = w.S->Data(), ref = w.R.Data();
  ASSERT_EQ(fast.size(), ref.size()) << tag;
  for (std::size_t i = 0; i < fast.size(); ++i) {
    ASSERT_EQ(fast[i].Edges.size(), ref[i].Edges.size()) << tag << " line " << i;
    for (std::size_t k = 0; k < fast[i].Edges.size(); ++k) {
      EXPECT_EQ(fast[i].Edges[k].X, ref[i].Edges[k].X) << tag;
      EXPECT_EQ(fast[i].Edges[k].ElmId, ref[i].Edges[k].ElmId) << tag;
      EXPECT_EQ(fast[i].Edges[k].CoordAId, ref[i].Edges[k].CoordAId) << tag;
    }
  }
  TCrosses cf, cr = w.R.Crossing(true);
  w.S->Crossing(cf);
  for (const auto& x : cr) ++(x.CrossType == ctTouch ? Touches : Crossings);
  ExpectSameCrosses(cf, cr, tag + " Crossing");
  ExpectSameCrosses(w.S->LinesCrossing(split), w.R.Crossing(true, split), tag + " LinesCrossing");
  TCrosses only;
  for (const auto& x : cr)
    if (x.CrossType == ctCross) only.push_back(x);
  EXPECT_EQ(w.S->CrossingPoints().size(), only.size()) << tag;

  std::mt19937 prng(seed);
  std::uniform_real_distribution<double> pd(-1, 13);
  for (int k = 0; k < 40; ++k) {
    TMapCoordF p = k < 20 ? SweepP(std::round(pd(prng)), pd(prng)) : SweepP(pd(prng), pd(prng));
    EXPECT_EQ(w.S->PointInArea(p), w.R.PointInArea(p)) << tag << " at " << p.Y << "," << p.X;
  }
  auto compareArea = [&](const std::string& when) {
    double area, S, SY, SX, Y0 = 0, X0 = 0;
    for (const auto& c : w.R.C)
      if (!c.empty()) {
        Y0 = c[0].Y;
        X0 = c[0].X;
        break;
      }
    bool refOdd = false;
    try {
      w.R.Strips(area, S, SY, SX, Y0, X0);
    } catch (const std::runtime_error&) {
      refOdd = true;
    }
    if (refOdd) {
      EXPECT_THROW(w.S->AreaSize(), Exception) << tag << when;
      return;
    }
    EXPECT_NEAR(w.S->AreaSize(), area, 1e-9 * (1 + std::fabs(area))) << tag << when;
    const TMapCoordF g = w.S->GravityCentre();
    if (std::fabs(S) > 0.001) {
      EXPECT_NEAR(g.Y, SY / S + Y0, 1e-8) << tag << when;
      EXPECT_NEAR(g.X, SX / S + X0, 1e-8) << tag << when;
    }
  };
  if (aClosed) compareArea(" before");

  w.S->InsertCrosses(cf);
  w.R.InsertCrosses(cr);
  ASSERT_EQ(w.S->Contour().size(), w.R.C.size());
  for (std::size_t i = 0; i < w.R.C.size(); ++i)
    EXPECT_TRUE(SamePoints(w.S->Contour()[i], w.R.C[i])) << tag << " contour " << i;
  w.Make();
  if (aClosed) {
    compareArea(" after");
    for (auto op : {iaoIntersection, iaoUnion, iaoDifferenceA, iaoDifferenceB})
      ExpectSameLines(w.S->AreaIntersect(split, op), w.R.AreaIntersect(split, op),
                      tag + " AreaIntersect " + std::to_string(op));
  } else {
    for (auto op : {iloIntersection, iloDifference})
      ExpectSameLines(w.S->LineIntersect(split, op), w.R.LineIntersect(split, op),
                      tag + " LineIntersect " + std::to_string(op));
  }
}

}  // namespace

TEST(GeomSweepVsDefinition, RandomRingsOnACoarseGrid) {
  Touches = Crossings = 0;
  for (int seed = 1; seed <= 150; ++seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> count(3, 9);
    const int grid = seed % 3 == 0 ? 4 : 12;  // a coarse grid makes every degeneracy common
    TLines a{RandomRing(rng, count(rng), grid)};
    TLines b{RandomRing(rng, count(rng), grid)};
    if (seed % 4 == 0) b.push_back(RandomRing(rng, count(rng), grid));
    CompareAll(a, true, b, seed);
    if (testing::Test::HasFailure()) return;
  }
  EXPECT_GT(Touches, 1000);
  EXPECT_GT(Crossings, 1000);
}

TEST(GeomSweepVsDefinition, RandomLinesAgainstAreas) {
  for (int seed = 1000; seed < 1120; ++seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> count(2, 7);
    const int grid = seed % 2 == 0 ? 5 : 12;
    TLines lines{RandomRing(rng, count(rng), grid), RandomRing(rng, count(rng), grid)};
    TLines area{RandomRing(rng, count(rng) + 2, grid)};
    CompareAll(lines, false, area, seed);
    if (testing::Test::HasFailure()) return;
  }
}

TEST(GeomSweepVsDefinition, SharedAndCollinearEdges) {
  // Squares sharing edges, a square inside another touching its border, a repeated contour.
  const TLines shapes[] = {
      {SquareGeomSweep(0, 0, 2), SquareGeomSweep(0, 2, 2)},
      {SquareGeomSweep(0, 0, 4), SquareGeomSweep(0, 1, 2)},
      {SquareGeomSweep(0, 0, 2), SquareGeomSweep(0, 0, 2), SquareGeomSweep(1, 1, 2)},
      {{SweepP(0, 0), SweepP(0, 3), SweepP(0, 6), SweepP(3, 6), SweepP(3, 0)}, {SweepP(0, 1), SweepP(0, 5), SweepP(2, 5), SweepP(2, 1)}},
      {{SweepP(0, 0), SweepP(2, 2), SweepP(4, 0), SweepP(2, 4)}, {SweepP(1, 1), SweepP(3, 3), SweepP(3, 1)}},
  };
  int seed = 5000;
  for (const auto& s : shapes) {
    TLines a{s[0]}, b(s.begin() + 1, s.end());
    CompareAll(a, true, b, seed++);
  }
}

TEST(GeomSweepVsDefinition, ManyCrossingsAtMapCoordinates) {
  // Long random rings cross each other hundreds of times; the coordinates have the magnitude of
  // the national grid and are not on a lattice.
  for (int seed = 7000; seed < 7030; ++seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(0, 50);
    auto ring = [&](int n) {
      TDynCoordFArray r;
      for (int i = 0; i < n; ++i) r.push_back(SweepP(740000 + d(rng), 1040000 + d(rng)));
      return r;
    };
    CompareAll({ring(25)}, true, {ring(20), ring(8)}, seed);
    if (testing::Test::HasFailure()) return;
  }
}

TEST(GeomSweepVsDefinition, OneWalkSequencesEqualTheStepByStepSequences) {
  for (int seed = 9000; seed < 9080; ++seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> count(3, 8);
    // Every other case has no crossing at all, where the first walk's answer must stand.
    const bool simple = seed % 2 == 0;
    TLines a{simple ? SquareGeomSweep(0, 0, 5) : RandomRing(rng, count(rng), 8)};
    TLines b{simple ? SquareGeomSweep(1, 1, 2) : RandomRing(rng, count(rng), 8)};
    const std::string tag = "seed " + std::to_string(seed);
    auto stepwise = [&](bool openA) {
      auto s = MakeRef<TSweepLine>();
      s->AddContour(a, !openA);
      s->AddContour(b, true);
      s->SnapRound();
      return s;
    };
    auto oneWalk = [&](bool openA) {
      auto s = MakeRef<TSweepLine>();
      s->AddContour(a, !openA);
      s->AddContour(b, true);
      return s;
    };
    {
      auto x = stepwise(false);
      auto y = oneWalk(false);
      bool oddX = false, oddY = false;
      double ax = 0, ay = 0;
      try { ax = x->AreaSize(); } catch (const Exception&) { oddX = true; }
      try { ay = y->CrossedAreaSize(); } catch (const Exception&) { oddY = true; }
      EXPECT_EQ(oddX, oddY) << tag;
      EXPECT_EQ(ax, ay) << tag;
      if (!oddX) {
        EXPECT_EQ(x->GravityCentre().Y, oneWalk(false)->CrossedGravityCentre().Y) << tag;
      }
      for (auto op : {iaoIntersection, iaoUnion, iaoDifferenceA, iaoDifferenceB})
        ExpectSameLines(oneWalk(false)->CrossedAreaIntersect(1, op), x->AreaIntersect(1, op), tag);
    }
    {
      auto x = stepwise(true);
      for (auto op : {iloIntersection, iloDifference})
        ExpectSameLines(oneWalk(true)->CrossedLineIntersect(1, op), x->LineIntersect(1, op), tag);
    }
    if (testing::Test::HasFailure()) return;
  }
}

// --- snap rounding -------------------------------------------------------------------------------

namespace {

// Exact checks on whole millimetres, written apart from the sweep's own predicates.
using Wide = __int128;
struct G {
  std::int64_t Y, X;
  bool operator==(const G& o) const { return Y == o.Y && X == o.X; }
};

G ToG(const TMapCoordF& p) { return {std::llround(p.Y * 1000), std::llround(p.X * 1000)}; }

int Sign(Wide v) { return (v > 0) - (v < 0); }
int Orient(G a, G b, G c) {
  return Sign(Wide(b.X - a.X) * (c.Y - a.Y) - Wide(b.Y - a.Y) * (c.X - a.X));
}
bool Within(std::int64_t v, std::int64_t a, std::int64_t b) { return std::min(a, b) <= v && v <= std::max(a, b); }
bool OnSegment(G p, G a, G b) { return Orient(a, b, p) == 0 && Within(p.X, a.X, b.X) && Within(p.Y, a.Y, b.Y); }

// Whether the segments share a point other than a common end.
bool MeetElsewhere(G a, G b, G c, G d) {
  auto shared = [&](G p) { return (p == a || p == b) && (p == c || p == d); };
  for (G p : {a, b})
    if (!shared(p) && OnSegment(p, c, d)) return true;
  for (G p : {c, d})
    if (!shared(p) && OnSegment(p, a, b)) return true;
  const int o1 = Orient(a, b, c), o2 = Orient(a, b, d), o3 = Orient(c, d, a), o4 = Orient(c, d, b);
  return o1 * o2 < 0 && o3 * o4 < 0;
}

// Whether the segment enters the open square of half a millimetre around p (separating axes, in
// doubled coordinates).
bool EntersOpenPixel(G a, G b, G p) {
  const std::int64_t ax = 2 * a.X, bx = 2 * b.X, ay = 2 * a.Y, by = 2 * b.Y;
  const std::int64_t x0 = 2 * p.X - 1, x1 = 2 * p.X + 1, y0 = 2 * p.Y - 1, y1 = 2 * p.Y + 1;
  if (std::max(ax, bx) <= x0 || std::min(ax, bx) >= x1) return false;
  if (std::max(ay, by) <= y0 || std::min(ay, by) >= y1) return false;
  const G A{ay, ax}, B{by, bx};
  int pos = 0, neg = 0;
  for (G c : {G{y0, x0}, G{y0, x1}, G{y1, x0}, G{y1, x1}}) {
    const int o = Orient(A, B, c);
    pos += o > 0;
    neg += o < 0;
  }
  return pos > 0 && neg > 0;
}

bool Subsequence(const TDynCoordFArray& part, const TDynCoordFArray& whole) {
  std::size_t k = 0;
  for (const auto& p : whole)
    if (k < part.size() && p.Y == part[k].Y && p.X == part[k].X) ++k;
  return k == part.size();
}

// Rings whose points lie near the edges of the others, at a scale: random points, points on or
// within a millimetre of an edge of an earlier ring, and the earlier rings' own points.
TLines NearGridRings(std::mt19937& rng, double scale, int rings) {
  std::uniform_real_distribution<double> u(0, 1), off(-0.001, 0.001);
  TLines r;
  const double y0 = 740000 + 1000 * u(rng), x0 = 1040000 + 1000 * u(rng);
  for (int k = 0; k < rings; ++k) {
    TDynCoordFArray c;
    const int n = 3 + static_cast<int>(u(rng) * 6);
    for (int i = 0; i < n; ++i) {
      const double pick = u(rng);
      if (k > 0 && pick < 0.6) {
        const auto& other = r[static_cast<std::size_t>(u(rng) * k)];
        const std::size_t j = static_cast<std::size_t>(u(rng) * other.size());
        const TMapCoordF a = other[j], b = other[(j + 1) % other.size()];
        if (pick < 0.15) {
          c.push_back(a);
        } else {
          const double t = u(rng), len = std::max(CoordDistance(a, b), 1e-9);
          const double d = pick < 0.35 ? 0.0 : off(rng);  // on the edge, or within a millimetre
          c.push_back(RoundCoord(SweepP(a.Y + t * (b.Y - a.Y) + d * (b.X - a.X) / len,
                                   a.X + t * (b.X - a.X) - d * (b.Y - a.Y) / len)));
        }
      } else {
        c.push_back(RoundCoord(SweepP(y0 + scale * u(rng), x0 + scale * u(rng))));
      }
    }
    r.push_back(c);
  }
  return r;
}

}  // namespace

TEST(GeomSnapRound, NoCrossingRemainsAndPointsKeepHalfAMillimetreFromOtherEdges) {
  int changed = 0;
  int seed = 0;
  for (double scale : {0.004, 0.05, 1.0, 40.0, 2000.0, 90000.0})
    for (int k = 0; k < 40; ++k, ++seed) {
      std::mt19937 rng(seed);
      const TLines in = NearGridRings(rng, scale, 2 + k % 3);
      auto s = MakeRef<TSweepLine>();
      s->AddContour(in, true);
      const TLines before = s->Contour();
      changed += s->SnapRound();
      const TLines out = s->Contour();
      const std::string tag = "seed " + std::to_string(seed);
      ASSERT_EQ(out.size(), before.size()) << tag;
      std::vector<std::pair<G, G>> edges;
      std::vector<G> points;
      for (std::size_t c = 0; c < out.size(); ++c) {
        EXPECT_TRUE(Subsequence(before[c], out[c])) << tag << " contour " << c;
        for (std::size_t i = 0; i < out[c].size(); ++i) {
          const TMapCoordF& p = out[c][i];
          EXPECT_EQ(RoundCoord(p).Y, p.Y) << tag;
          EXPECT_EQ(RoundCoord(p).X, p.X) << tag;
          const G a = ToG(p), b = ToG(out[c][(i + 1) % out[c].size()]);
          points.push_back(a);
          if (!(a == b)) edges.push_back({a, b});
        }
      }
      for (std::size_t i = 0; i < edges.size(); ++i) {
        const auto [a, b] = edges[i];
        for (std::size_t j = i + 1; j < edges.size(); ++j) {
          const auto [c, d] = edges[j];
          const bool same = (a == c && b == d) || (a == d && b == c);
          EXPECT_TRUE(same || !MeetElsewhere(a, b, c, d)) << tag << " edges " << i << ", " << j;
        }
        for (const G& p : points) {
          if (!(p == a) && !(p == b)) {
            EXPECT_FALSE(EntersOpenPixel(a, b, p)) << tag << " edge " << i;
          }
        }
      }
      if (testing::Test::HasFailure()) return;
    }
  EXPECT_GT(changed, 150);  // the inputs do need rounding
}

TEST(GeomSnapRound, ShapesOneGridCellWideEnd) {
  // Long rectangles one millimetre wide crossing at shallow angles, and a fan of edges through
  // nearly the same point: rounding each crossing moves edges across the next.
  TLines fan;
  for (int k = 0; k < 12; ++k) {
    const double a = 0.0007 * k;
    fan.push_back({SweepP(740000 + 50 * std::sin(a), 1040000 + 50 * std::cos(a)),
                   SweepP(740000 + 50 * std::sin(a) + 0.001, 1040000 + 50 * std::cos(a)),
                   SweepP(740000 - 50 * std::sin(a) + 0.001, 1040000 - 50 * std::cos(a)),
                   SweepP(740000 - 50 * std::sin(a), 1040000 - 50 * std::cos(a))});
  }
  auto s = MakeRef<TSweepLine>();
  s->AddContour(fan, true);
  EXPECT_TRUE(s->SnapRound());
  EXPECT_TRUE(s->CrossingPoints().empty());
  EXPECT_FALSE(s->SnapRound());  // nothing left to round
  // Every rectangle outline is kept and the even-odd area is of the order of the strips' own.
  const double area = s->AreaSize();
  EXPECT_GE(area, 0);
  EXPECT_LT(area, 12 * 0.1 + 1e-9);
}

TEST(GeomSweepVsDefinition, CrossedQueriesEqualSnapRoundThenTheQuery) {
  // Outlines at map coordinates off the lattice, crossing each other at a few isolated points
  // (wavy circles, as the benchmarks use) or at many (stars): the one-walk sequences against
  // snap rounding followed by the query, to the last bit and point.
  auto wavy = [](std::mt19937& rng, int n, double cy, double cx, double r) {
    std::uniform_real_distribution<double> w(-1, 1);
    TDynCoordFArray c;
    for (int i = 0; i < n; ++i) {
      const double a = TwoPi * i / n, rr = r * (1 + 0.02 * std::sin(7 * a)) + 0.2 * TwoPi * r / n * w(rng);
      c.push_back(SweepP(cy + rr * std::sin(a), cx + rr * std::cos(a)));
    }
    return c;
  };
  auto star = [](std::mt19937& rng, int n, double cy, double cx, double r) {
    std::uniform_real_distribution<double> w(0.5, 1);
    TDynCoordFArray c;
    for (int i = 0; i < n; ++i) {
      const double a = TwoPi * i / n, rr = r * w(rng);
      c.push_back(SweepP(cy + rr * std::sin(a), cx + rr * std::cos(a)));
    }
    return c;
  };
  for (int seed = 0; seed < 40; ++seed) {
    std::mt19937 rng(seed);
    const bool spiky = seed % 3 == 2;
    const int n = 20 + seed * 7;
    const double r = seed % 2 ? 40 : 900;
    const TDynCoordFArray a = spiky ? star(rng, n, 740000, 1040000, r) : wavy(rng, n, 740000, 1040000, r);
    const TDynCoordFArray b = spiky ? star(rng, n, 740000 + 0.3 * r, 1040000 + 0.2 * r, r)
                                    : wavy(rng, n, 740000 + 0.3 * r, 1040000 + 0.2 * r, r);
    const std::string tag = "seed " + std::to_string(seed);
    auto make = [&] {
      auto s = MakeRef<TSweepLine>();
      s->AddContour({a}, true);
      s->AddContour({b}, true);
      return s;
    };
    auto rounded = make();
    rounded->SnapRound();
    EXPECT_EQ(make()->CrossedAreaSize(), rounded->AreaSize()) << tag;
    for (auto op : {iaoIntersection, iaoUnion, iaoDifferenceA, iaoDifferenceB})
      ExpectSameLines(make()->CrossedAreaIntersect(1, op), rounded->AreaIntersect(1, op),
                      tag + " op " + std::to_string(op));
    if (testing::Test::HasFailure()) return;
  }
}

TEST(GeomSweepVsDefinition, CrossedQueriesOnLargeOutlinesEqualSnapRoundThenTheQuery) {
  // Outlines of many vertices a few centimetres apart: many scan lines hold several vertices
  // (of both outlines, and near the top and bottom of one), and the wobble makes vertices that
  // are highest or lowest among their neighbours. Area, centre and every Boolean operation of
  // the one-walk sequences against snap rounding followed by the query.
  auto wavy = [](std::mt19937& rng, int n, double cy, double cx, double r) {
    std::uniform_real_distribution<double> w(-1, 1);
    TDynCoordFArray c;
    for (int i = 0; i < n; ++i) {
      const double a = TwoPi * i / n, rr = r * (1 + 0.02 * std::sin(7 * a)) + 0.2 * TwoPi * r / n * w(rng);
      c.push_back(SweepP(cy + rr * std::sin(a), cx + rr * std::cos(a)));
    }
    return c;
  };
  for (int seed = 0; seed < 3; ++seed) {
    std::mt19937 rng(100 + seed);
    const int n = 4000 + 2000 * seed;
    const double r = 300 + 100 * seed;
    const TDynCoordFArray a = wavy(rng, n, 740000, 1040000, r);
    // The second outline crosses the first (at a distance) or lies almost on it.
    const TDynCoordFArray b = seed % 2 ? wavy(rng, n, 740000 + 0.002, 1040000 - 0.003, r)
                                       : wavy(rng, n, 740000 + 0.3 * r, 1040000 + 0.2 * r, r);
    const std::string tag = "seed " + std::to_string(seed);
    auto make = [&](bool both) {
      auto s = MakeRef<TSweepLine>();
      s->AddContour({a}, true);
      if (both) s->AddContour({b}, true);
      return s;
    };
    auto one = make(false);
    one->SnapRound();
    EXPECT_EQ(make(false)->CrossedAreaSize(), one->AreaSize()) << tag;
    EXPECT_EQ(make(false)->CrossedGravityCentre().X, one->GravityCentre().X) << tag;
    auto rounded = make(true);
    rounded->SnapRound();
    EXPECT_EQ(make(true)->CrossedAreaSize(), rounded->AreaSize()) << tag;
    for (auto op : {iaoIntersection, iaoUnion, iaoDifferenceA, iaoDifferenceB})
      ExpectSameLines(make(true)->CrossedAreaIntersect(1, op), rounded->AreaIntersect(1, op),
                      tag + " op " + std::to_string(op));
    if (testing::Test::HasFailure()) return;
  }
}

TEST(GeomSweepVsDefinition, CombinationSizeIsTheAreaOfItsOutline) {
  // The area of a Boolean combination measured on the way (without its outline) against the
  // outline's own area: isolated crossings, many crossings of nested rings with holes, outlines
  // almost on one another, and areas apart; every operation, from either side.
  auto ring = [](std::mt19937& rng, int n, double cy, double cx, double r, bool star) {
    std::uniform_real_distribution<double> w(star ? 0.5 : -1, 1);
    TDynCoordFArray c;
    for (int i = 0; i < n; ++i) {
      const double a = TwoPi * i / n;
      const double rr = star ? r * w(rng) : r * (1 + 0.02 * std::sin(7 * a)) + 0.2 * TwoPi * r / n * w(rng);
      c.push_back(SweepP(cy + rr * std::sin(a), cx + rr * std::cos(a)));
    }
    return c;
  };
  for (int seed = 0; seed < 24; ++seed) {
    std::mt19937 rng(seed);
    const bool star = seed % 4 == 3;
    const double r = seed % 2 ? 40 : 600;
    const int n = 30 + 25 * seed;
    const double shift = seed % 6 == 4 ? 3 * r : seed % 6 == 5 ? 0.002 : 0.3 * r;
    TLines a, b;
    for (int k = 0; k < 1 + seed % 3; ++k) {
      a.push_back(ring(rng, n, 740000, 1040000, r * (1 - 0.3 * k), star));
      b.push_back(ring(rng, n, 740000 + shift, 1040000 - 0.7 * shift, r * (1 - 0.3 * k), star));
    }
    for (auto op : {iaoIntersection, iaoUnion, iaoDifferenceA, iaoDifferenceB}) {
      auto make = [&] {
        auto s = MakeRef<TSweepLine>();
        s->AddContour(a, true);
        s->AddContour(b, true);
        return s;
      };
      auto outline = MakeRef<TSweepLine>();
      outline->AddContour(make()->CrossedAreaIntersect(static_cast<int>(a.size()), op), true);
      const double expected = outline->CrossedAreaSize();
      const double size = make()->CrossedAreaIntersectSize(static_cast<int>(a.size()), op);
      EXPECT_NEAR(size, expected, 1e-9 * std::max(1.0, expected)) << "seed " << seed << " op " << op;
    }
    if (testing::Test::HasFailure()) return;
  }
}
