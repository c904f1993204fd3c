// Point arrays and polylines.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "test_geom_reference.h"

using namespace korvi;

namespace {
TMapCoordF P(double y, double x) { return TMapCoordF{y, x}; }

void ExpectNear(const TMapCoordF& a, const TMapCoordF& b, double tol = 1e-9) {
  EXPECT_NEAR(a.Y, b.Y, tol);
  EXPECT_NEAR(a.X, b.X, tol);
}

bool Same(const TDynCoordFArray& a, const TDynCoordFArray& b) { return PolylinesEqual(a, b); }

// The simplification as written: rescan the whole line after every removal.
TDynCoordFArray SlowReducePolyline(const TDynCoordFArray& c, double tol) {
  TDynCoordFArray p = RemoveDuplicateCoords(c);
  if (p.size() < 2) return {};
  for (;;) {
    int best = -1;
    double bestV = 0;
    for (std::size_t i = 1; i + 1 < p.size(); ++i) {
      const double v = DistanceToLine(p[i], p[i - 1], p[i + 1]) / 2;
      if (v < tol && (best < 0 || v < bestV)) {
        best = static_cast<int>(i);
        bestV = v;
      }
    }
    if (best < 0) return p;
    p.erase(p.begin() + best);
  }
}

TDynCoordFArray SlowReduceContour(const TDynCoordFArray& c, double tol) {
  TDynCoordFArray p = NormalizeContour(c);
  while (!p.empty()) {
    const std::size_t n = p.size();
    int best = -1;
    double bestV = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const TMapCoordF& a = p[(i + n - 1) % n];
      const TMapCoordF& b = p[(i + 1) % n];
      const double v = CoordDistance(a, b) * DistanceToLine(p[i], a, b) / 2;
      if (v < tol && (best < 0 || v < bestV)) {
        best = static_cast<int>(i);
        bestV = v;
      }
    }
    if (best < 0) break;
    p.erase(p.begin() + best);
  }
  return p;
}
}  // namespace

TEST(GeomPolyline, BuildingAndEditing) {
  TDynCoordFArray c{P(0, 0), P(0, 1), P(0, 2)};
  DeleteCoord(c, 5);
  DeleteCoord(c, -1);
  EXPECT_EQ(c.size(), 3u);
  DeleteCoord(c, 1);
  EXPECT_TRUE(Same(c, {P(0, 0), P(0, 2)}));
  InsertCoord(c, 1, P(0, 1));
  InsertCoord(c, 99, P(0, 3));
  InsertCoord(c, -4, P(0, -1));
  EXPECT_TRUE(Same(c, {P(0, -1), P(0, 0), P(0, 1), P(0, 2), P(0, 3)}));
  AddCoord(c, P(1, 1));
  EXPECT_EQ(c.back(), P(1, 1));
  TLines l;
  AddLine(l, c);
  AddLine(l, {P(5, 5)});
  DeleteLine(l, 7);
  DeleteLine(l, 0);
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0][0], P(5, 5));

  EXPECT_EQ(JoinCoords({P(0, 0), P(0, 1)}, {P(0, 1), P(0, 2)}).size(), 3u);
  EXPECT_EQ(JoinCoords({P(0, 0), P(0, 1)}, {P(0, 1.5), P(0, 2)}).size(), 4u);
  EXPECT_EQ(JoinCoords({}, {P(1, 1)}).size(), 1u);
  EXPECT_EQ(JoinLines({{P(1, 1)}}, {{P(2, 2)}, {}}).size(), 3u);
  EXPECT_TRUE(Same(ReverseCoords({P(1, 1), P(2, 2)}), {P(2, 2), P(1, 1)}));

  const TMapCoordF raw[8] = {P(0, 0), P(0, 1), P(1, 1), P(1, 0), P(5, 5), P(6, 6), P(7, 7), P(8, 8)};
  EXPECT_TRUE(Same(CoordsFromPoints(raw, 3, true), {P(0, 0), P(0, 1), P(1, 1), P(1, 0), P(0, 0)}));
  EXPECT_TRUE(CoordsFromPoints(raw, -1, true).empty());
  EXPECT_TRUE(Same(CoordsFirstHalf(raw, 7, true), {P(0, 0), P(0, 1), P(1, 1), P(1, 0), P(0, 0)}));
  EXPECT_TRUE(Same(CoordsFirstHalf(raw, 3, false), {P(0, 0), P(0, 1)}));

  EXPECT_TRUE(Same(RemoveDuplicateCoords({P(0, 0), P(0, 0.00005), P(1, 1), P(1, 1), P(0, 0)}),
                   {P(0, 0), P(1, 1), P(0, 0)}));
  EXPECT_TRUE(Same(NormalizeContour({P(0, 0), P(1, 1), P(2, 0), P(0, 0)}), {P(0, 0), P(1, 1), P(2, 0)}));
  EXPECT_TRUE(Same(NormalizeContour({P(3, 3), P(3, 3)}), {P(3, 3)}));
  EXPECT_TRUE(Same(CloseContour({P(0, 0), P(1, 1)}), {P(0, 0), P(1, 1), P(0, 0)}));
  EXPECT_TRUE(Same(CloseContour({P(0, 0), P(1, 1), P(0, 0)}), {P(0, 0), P(1, 1), P(0, 0)}));
  EXPECT_TRUE(Same(CloseContour({P(4, 4)}), {P(4, 4)}));
  EXPECT_EQ(CloseLines({{P(0, 0), P(1, 1)}})[0].size(), 3u);
  EXPECT_EQ(RoundCoordsI({P(1.0004, 2.0006)})[0], P(1, 2.001));
}

TEST(GeomPolyline, LengthsAndPositions) {
  const TDynCoordFArray l{P(0, 0), P(0, 3), P(4, 3)};
  EXPECT_EQ(PolylineLength(l), 7);
  EXPECT_EQ(PolylineLength({P(1, 1)}), 0);
  EXPECT_EQ(LinesLength({l, l}), 14);
  EXPECT_EQ(PolylinePointAt(l, 1, 0), P(0, 1));
  EXPECT_EQ(PolylinePointAt(l, 1, 2), P(-2, 1));
  EXPECT_EQ(PolylinePointAt(l, 5, 0), P(2, 3));
  EXPECT_EQ(PolylinePointAt(l, 9, 0), P(6, 3));  // beyond the end continues the last segment
  EXPECT_EQ(PolylinePointAt({P(1, 1)}, 1, 0), P(0, 0));
  EXPECT_NEAR(PolylineAngleAt(l, 1), TwoPi, 1e-6);
  EXPECT_NEAR(PolylineAngleAt(l, 3.5), Pi / 2, 1e-6);
  EXPECT_EQ(PolylineAngleAt({P(1, 1)}, 0), 0);
  EXPECT_EQ(DistanceToPolyline(P(2, 2.5), l), 0.5);
  EXPECT_EQ(DistanceToPolyline(P(2, 1), {P(0, 0)}), 1e300);
  EXPECT_EQ(DistanceToLines(P(2, 1), {}), 1e300);
  EXPECT_EQ(NearestPointOnPolyline(P(2, 2.5), l), P(2, 3));
  EXPECT_EQ(NearestPointOnPolyline(P(2, 1), {P(7, 7)}), P(7, 7));
  EXPECT_EQ(NearestPointOnPolyline(P(2, 1), {}), P(0, 0));
  // An empty polyline holds no point: the nearest point is on the other one.
  EXPECT_EQ(NearestPointOnLines({{}, {P(10, 10), P(10, 20)}}, P(0.5, 0.5)), P(10, 10));
  EXPECT_EQ(NearestPointOnLines({}, P(1, 1)), P(0, 0));
  EXPECT_EQ(StationingOnPolyline(P(1, 2), l), 2);
  EXPECT_EQ(StationingOnPolyline(P(2, 5), l), 5);
  EXPECT_EQ(StationingOnPolyline(P(-3, -3), l), 0);
  EXPECT_EQ(StationingOnPolyline(P(1, 2), {P(0, 0)}), 0);

  const TMapRectF r = CoordsRect({P(0, 0), P(2, 5), P(1, 1), P(-1, 3)}, 0);
  EXPECT_EQ(r.P1, P(-1, 1));  // the null point is not part of the rectangle
  EXPECT_EQ(r.P2, P(2, 5));
  const TMapRectF lr = LinesRect({{P(1, 1), P(2, 2)}, {P(5, 0.5)}}, 0);
  EXPECT_EQ(lr.P1, P(1, 0.5));
  EXPECT_EQ(lr.P2, P(5, 2));
  EXPECT_NEAR(LinesOverlapLength({{P(0, 0), P(0, 10)}}, {{P(0, 4), P(0, 20)}, {P(0, 12), P(0, 8)}}),
              8, 1e-12);
}

TEST(GeomPolyline, TransformAndCompare) {
  TTransformation t;
  t.Move(1, 2);
  EXPECT_TRUE(Same(TransformCoords({P(0, 0), P(1, 1)}, t), {P(1, 2), P(2, 3)}));
  EXPECT_TRUE(Same(TransformCoordsI({TMapCoordI{1000, 2000}}, t), {P(2, 4)}));
  EXPECT_EQ(TransformLines({{P(0, 0)}}, t)[0][0], P(1, 2));
  EXPECT_EQ(TransformLinesI({{TMapCoordI{0, 0}}}, t)[0][0], P(1, 2));

  EXPECT_EQ(CompareCoords(P(1, 1), P(1.0001, 0)), 1);  // Y equal within 0.0001 inclusive, X decides
  EXPECT_EQ(CompareCoords(P(1, 1), P(1.0002, 0)), -1);
  EXPECT_EQ(CompareCoords(P(1, 1), P(1, 1.00005)), 0);
  EXPECT_EQ(ComparePolylines({P(0, 0)}, {P(0, 0), P(1, 1)}), -1);
  EXPECT_EQ(ComparePolylines({P(0, 2)}, {P(0, 1)}), 1);
  EXPECT_EQ(CompareLines({{P(0, 0)}}, {{P(0, 0)}}), 0);
  EXPECT_EQ(CompareLines({{P(0, 0)}, {}}, {{P(0, 0)}}), 1);
  EXPECT_TRUE(LinesEqual({{P(0, 0), P(1, 1)}}, {{P(0.00005, 0), P(1, 1)}}));
  EXPECT_FALSE(PolylinesEqual({P(0, 0)}, {P(0, 0.0001)}));
}

TEST(GeomPolyline, ReductionMatchesTheRemovalOrder) {
  EXPECT_EQ(ReducePolyline({P(0, 0), P(0.01, 1), P(0, 2)}, 0.01).size(), 2u);
  EXPECT_EQ(ReducePolyline({P(0, 0), P(0.03, 1), P(0, 2)}, 0.01).size(), 3u);
  EXPECT_TRUE(ReducePolyline({P(1, 1), P(1, 1)}, 1).empty());
  EXPECT_TRUE(ReduceContour({P(0, 0), P(0, 1)}, 0.5).empty());  // a two-point contour vanishes
  EXPECT_EQ(ReduceContour({P(0, 0), P(0, 10), P(10, 10), P(10, 0)}, 0.5).size(), 4u);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(ReducePolyline({P(0, 0), P(nan, 1), P(0, 2)}, 1).size(), 3u);  // no number, no removal

  std::mt19937 rng(11);
  std::normal_distribution<double> noise(0, 0.05);
  for (int k = 0; k < 40; ++k) {
    TDynCoordFArray line;
    for (int i = 0; i < 60; ++i) line.push_back(P(std::round((std::sin(i / 7.0) + noise(rng)) * 100) / 100, i * 0.1));
    const double tol = 0.005 + 0.01 * (k % 5);
    EXPECT_TRUE(Same(ReducePolyline(line, tol), SlowReducePolyline(line, tol))) << k;
    EXPECT_TRUE(Same(ReduceContour(line, tol), SlowReduceContour(line, tol))) << k;
  }
}

TEST(GeomPolyline, ParallelLinesAndBands) {
  EXPECT_TRUE(Same(ParallelLine({P(0, 0), P(0, 10)}, 1, ParallelMaxAngle), {P(-1, 0), P(-1, 10)}));
  EXPECT_TRUE(Same(ParallelLine({P(0, 0), P(0, 10)}, 0.00001, ParallelMaxAngle), {P(0, 0), P(0, 10)}));
  EXPECT_TRUE(ParallelLine({P(1, 1)}, 1, ParallelMaxAngle).empty());
  EXPECT_TRUE(ParallelLine({P(1, 1), P(1, 1)}, 1, ParallelMaxAngle).empty());
  // A right-angle corner gives one mitre point.
  const TDynCoordFArray corner = ParallelLine({P(0, 0), P(0, 10), P(10, 10)}, 1, ParallelMaxAngle);
  ASSERT_EQ(corner.size(), 3u);
  ExpectNear(corner[1], P(-1, 11));
  // A corner folding back by 170 degrees gives two bevel points.
  const double a = 170 * Pi / 180;
  const TDynCoordFArray fold =
      ParallelLine({P(0, 0), P(0, 10), P(10 * std::sin(a), 10 + 10 * std::cos(a))}, 1, ParallelMaxAngle);
  EXPECT_EQ(fold.size(), 4u);
  // Collinear points are reduced away first.
  EXPECT_EQ(ParallelLine({P(0, 0), P(0, 5), P(0, 10)}, 1, ParallelMaxAngle).size(), 2u);
  // A closed line is offset as a contour and closed again.
  const TDynCoordFArray ring = ParallelLine({P(0, 0), P(0, 10), P(10, 10), P(10, 0), P(0, 0)}, 1, ParallelMaxAngle);
  ASSERT_EQ(ring.size(), 5u);
  EXPECT_EQ(ring.front(), ring.back());
  const TDynCoordFArray pc = ParallelContour({P(0, 0), P(0, 10), P(10, 10), P(10, 0)}, 1, ParallelMaxAngle);
  ASSERT_EQ(pc.size(), 4u);
  ExpectNear(pc[0], P(-1, -1));
  EXPECT_TRUE(ParallelContour({P(0, 0), P(0, 0.001)}, 1, ParallelMaxAngle).empty());

  const TDynCoordFArray band = PolylineBand({P(0, 0), P(0, 10)}, -1, 1);
  EXPECT_TRUE(Same(band, {P(-1, 0), P(-1, 10), P(1, 10), P(1, 0)}));
  EXPECT_TRUE(PolylineBand({P(0, 0)}, -1, 1).empty());
}

TEST(GeomPolyline, PartsAndSections) {
  const TDynCoordFArray l{P(0, 0), P(0, 4), P(0, 10)};
  EXPECT_TRUE(Same(PolylinePart(l, 2, 6), {P(0, 2), P(0, 4), P(0, 6)}));
  EXPECT_TRUE(Same(PolylinePart(l, 5, 20), {P(0, 5), P(0, 10)}));
  // Ending exactly on a vertex: the walk stops at the start of the next segment.
  const TDynCoordFArray upTo4 = PolylinePart(l, 0, 4);
  EXPECT_EQ(upTo4.front(), P(0, 0));
  EXPECT_EQ(upTo4.back(), P(0, 4));
  EXPECT_EQ(PolylineLength(upTo4), 4);
  EXPECT_TRUE(PolylinePart(l, 6, 6).empty());
  EXPECT_TRUE(PolylinePart({P(0, 0)}, 0, 1).empty());
  EXPECT_TRUE(Same(PolylineSection(l, 2, 6), {P(0, 2), P(0, 4), P(0, 6)}));
  EXPECT_TRUE(Same(PolylineSection(l, 0, 4), {P(0, 0), P(0, 4)}));
  EXPECT_TRUE(PolylineSection(l, 3, 1).empty());
}

TEST(GeomPolyline, ClippingByRectangle) {
  const TMapRectF r{P(0, 0), P(10, 10), 0};
  // Crossing the rectangle: one piece.
  TLines a = ClipPolylineToRect({P(5, -5), P(5, 15)}, r);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_TRUE(Same(a[0], {P(5, 0), P(5, 10)}));
  // Leaving and coming back: two pieces.
  a = ClipLinesToRect({{P(2, 2), P(2, 20), P(8, 20), P(8, 2)}}, r);
  ASSERT_EQ(a.size(), 2u);
  EXPECT_TRUE(Same(a[0], {P(2, 2), P(2, 10)}));
  EXPECT_TRUE(Same(a[1], {P(8, 10), P(8, 2)}));
  EXPECT_TRUE(ClipLinesToRect({{P(20, 20), P(30, 30)}}, r).empty());
  // Areas: Sutherland-Hodgman per contour.
  TLines c = ClipAreasToRect({{P(-5, -5), P(-5, 5), P(5, 5), P(5, -5)}, {P(20, 20), P(20, 30), P(30, 30)}}, r);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].size(), 4u);
  for (const auto& p : c[0]) EXPECT_TRUE(p.Y >= 0 && p.X >= 0 && p.Y <= 5 && p.X <= 5);
  EXPECT_TRUE(ClipAreasToRect({{P(20, 20), P(20, 30), P(30, 30)}}, r).empty());
}

TEST(GeomPolyline, SplittingByALine) {
  // Keep the side where the signed distance is not positive: for the line along +X that is +Y.
  const TMapCoordF A = P(0, 0), B = P(0, 10);
  TLines s = SplitByLine({{P(-5, 1), P(5, 1)}}, A, B);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_TRUE(Same(s[0], {P(0, 1), P(5, 1)}));
  s = SplitByLine({{P(1, 1), P(2, 2), P(3, 3)}}, A, B);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].size(), 3u);
  EXPECT_TRUE(SplitByLine({{P(-1, 1), P(-2, 2)}}, A, B).empty());
  TLines c = SplitLinesByLine({{P(-5, -5), P(-5, 5), P(5, 5), P(5, -5)}}, A, B);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].size(), 4u);
  for (const auto& p : c[0]) EXPECT_GE(p.Y, 0);
  EXPECT_TRUE(SplitLinesByLine({{P(-5, -5), P(-5, 5), P(-1, 5)}}, A, B).empty());
}

TEST(GeomPolyline, MergingAndChaining) {
  TLines m = MergeLines({{P(0, 0), P(0, 1)}, {P(0, 2), P(0, 1)}});
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].size(), 3u);
  m = MergeLines({{}, {P(5, 5), P(6, 6)}, {}});
  ASSERT_EQ(m.size(), 1u);
  // Against the pass-by-pass rendering on random pieces with shared ends.
  for (int seed = 0; seed < 300; ++seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(0, 4), len(1, 4), cnt(1, 12);
    TLines pieces;
    const int n = cnt(rng);
    for (int k = 0; k < n; ++k) {
      TDynCoordFArray p;
      const int l = len(rng);
      for (int i = 0; i < l; ++i) p.push_back(P(d(rng), d(rng)));
      pieces.push_back(p);
    }
    const TLines fast = MergeLines(pieces), slow = korvi::testref::RefMergeLines(pieces);
    ASSERT_EQ(fast.size(), slow.size()) << seed;
    for (std::size_t i = 0; i < fast.size(); ++i) EXPECT_TRUE(Same(fast[i], slow[i])) << seed;
  }
  const TDynCoordFArray ch = ChainLines({{P(0, 0), P(0, 1)}, {P(0, 5), P(0, 6)}, {P(0, 3), P(0, 2)}});
  EXPECT_TRUE(Same(ch, {P(0, 0), P(0, 1), P(0, 2), P(0, 3), P(0, 5), P(0, 6)}));
  EXPECT_TRUE(ChainLines({{}, {}}).empty());
}

TEST(GeomPolyline, ReduceAreaContoursJoinsAlongSharedEdges) {
  const TDynCoordFArray a{P(0, 0), P(0, 1), P(1, 1), P(1, 0)};
  const TDynCoordFArray b{P(0, 1), P(0, 2), P(1, 2), P(1, 1)};  // same sense, shares edge (0,1)-(1,1)
  const TLines r = ReduceAreaContours({a, b, {P(9, 9), P(9, 9)}});
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].size(), 4u);  // the points along the old shared edge's ends become collinear
  const TMapRectF box = CoordsRect(r[0], 0);
  EXPECT_EQ(box.P1, P(0, 0));
  EXPECT_EQ(box.P2, P(1, 2));
  const TLines apart = ReduceAreaContours({a, {P(5, 5), P(5, 6), P(6, 6)}});
  EXPECT_EQ(apart.size(), 2u);
}

TEST(GeomPolyline, MarksAndLabels) {
  struct Mark {
    TMapCoordF P;
    float A;
    double V;
  };
  std::vector<Mark> marks;
  auto rec = [&](const TMapCoordF& p, float a) { marks.push_back({p, a, 0}); };
  auto rec3 = [&](const TMapCoordF& p, float a, double v) { marks.push_back({p, a, v}); };

  LinesMarkPositions({{P(0, 0), P(0, 10)}}, 0, rec, 3);
  EXPECT_TRUE(marks.empty());
  LinesMarkPositions({{P(0, 0), P(0, 10)}}, 2, rec, 3);  // n = trunc(10 / 3) + 1 = 4
  ASSERT_EQ(marks.size(), 4u);
  ExpectNear(marks[0].P, P(0, 1.25));
  marks.clear();
  LinesMarkPositions({{P(0, 0), P(0, 10)}}, 1, rec, 0);  // no spacing: one mark
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_NEAR(marks[0].A, TwoPi + Pi, 1e-5);

  marks.clear();
  CrossOutMarks({P(0, 0), P(0, 1)}, rec, 5);  // shorter than half the spacing: one mark mid-way
  ASSERT_EQ(marks.size(), 1u);
  ExpectNear(marks[0].P, P(0, 0.5));

  marks.clear();
  PolylineMarkPosition({P(0, 0), P(0, 100)}, TStationing{false, 0, 100}, rec3, 20);
  ASSERT_EQ(marks.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(marks[i].V, 20.0 * (i + 1));
  ExpectNear(marks[0].P, P(0, 20));
  marks.clear();
  PolylineMarkPosition({P(0, 0), P(0, 100)}, TStationing{true, 0, 100}, rec3, 20);
  ExpectNear(marks[0].P, P(0, 80));  // 20 units from the line's last point
  marks.clear();
  PolylineMarkPosition({P(0, 0), P(0, 100)}, TStationing{false, 50, 50}, rec3, 20);
  EXPECT_TRUE(marks.empty());

  marks.clear();
  LinesLabelPosition({{P(0, 0), P(0, 100)}}, rec3, 200);
  ASSERT_EQ(marks.size(), 1u);
  ExpectNear(marks[0].P, P(0, 50));
  EXPECT_EQ(marks[0].V, 100);
  marks.clear();
  // An L: the longer straight run carries the label.
  LinesLabelPosition({{P(0, 0), P(0, 30), P(10, 30)}}, rec3, 1000);
  ASSERT_EQ(marks.size(), 1u);
  ExpectNear(marks[0].P, P(0, 15));
  EXPECT_EQ(marks[0].V, 30);
}
