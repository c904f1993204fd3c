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
TMapCoordF LineP(double y, double x) { return TMapCoordF{y, x}; }

void ExpectNearLine(const TMapCoordF& a, const TMapCoordF& b, double tol = 1e-9) {
  EXPECT_NEAR(a.Y, b.Y, tol);
  EXPECT_NEAR(a.X, b.X, tol);
}

bool SameGeomPolyline(const TDynCoordFArray& a, const TDynCoordFArray& b) { return PolylinesEqual(a, b); }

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
  TDynCoordFArray c{LineP(0, 0), LineP(0, 1), LineP(0, 2)};
  DeleteCoord(c, 5);
  DeleteCoord(c, -1);
  EXPECT_EQ(c.size(), 3u);
  DeleteCoord(c, 1);
  EXPECT_TRUE(SameGeomPolyline(c, {LineP(0, 0), LineP(0, 2)}));
  InsertCoord(c, 1, LineP(0, 1));
  InsertCoord(c, 99, LineP(0, 3));
  InsertCoord(c, -4, LineP(0, -1));
  EXPECT_TRUE(SameGeomPolyline(c, {LineP(0, -1), LineP(0, 0), LineP(0, 1), LineP(0, 2), LineP(0, 3)}));
  AddCoord(c, LineP(1, 1));
  EXPECT_EQ(c.back(), LineP(1, 1));
  TLines l;
  AddLine(l, c);
  AddLine(l, {LineP(5, 5)});
  DeleteLine(l, 7);
  DeleteLine(l, 0);
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0][0], LineP(5, 5));

  EXPECT_EQ(JoinCoords({LineP(0, 0), LineP(0, 1)}, {LineP(0, 1), LineP(0, 2)}).size(), 3u);
  EXPECT_EQ(JoinCoords({LineP(0, 0), LineP(0, 1)}, {LineP(0, 1.5), LineP(0, 2)}).size(), 4u);
  EXPECT_EQ(JoinCoords({}, {LineP(1, 1)}).size(), 1u);
  EXPECT_EQ(JoinLines({{LineP(1, 1)}}, {{LineP(2, 2)}, {}}).size(), 3u);
  EXPECT_TRUE(SameGeomPolyline(ReverseCoords({LineP(1, 1), LineP(2, 2)}), {LineP(2, 2), LineP(1, 1)}));

  const TMapCoordF raw[8] = {LineP(0, 0), LineP(0, 1), LineP(1, 1), LineP(1, 0), LineP(5, 5), LineP(6, 6), LineP(7, 7), LineP(8, 8)};
  EXPECT_TRUE(SameGeomPolyline(CoordsFromPoints(raw, 3, true), {LineP(0, 0), LineP(0, 1), LineP(1, 1), LineP(1, 0), LineP(0, 0)}));
  EXPECT_TRUE(CoordsFromPoints(raw, -1, true).empty());
  EXPECT_TRUE(SameGeomPolyline(CoordsFirstHalf(raw, 7, true), {LineP(0, 0), LineP(0, 1), LineP(1, 1), LineP(1, 0), LineP(0, 0)}));
  EXPECT_TRUE(SameGeomPolyline(CoordsFirstHalf(raw, 3, false), {LineP(0, 0), LineP(0, 1)}));

  EXPECT_TRUE(SameGeomPolyline(RemoveDuplicateCoords({LineP(0, 0), LineP(0, 0.00005), LineP(1, 1), LineP(1, 1), LineP(0, 0)}),
                   {LineP(0, 0), LineP(1, 1), LineP(0, 0)}));
  EXPECT_TRUE(SameGeomPolyline(NormalizeContour({LineP(0, 0), LineP(1, 1), LineP(2, 0), LineP(0, 0)}), {LineP(0, 0), LineP(1, 1), LineP(2, 0)}));
  EXPECT_TRUE(SameGeomPolyline(NormalizeContour({LineP(3, 3), LineP(3, 3)}), {LineP(3, 3)}));
  EXPECT_TRUE(SameGeomPolyline(CloseContour({LineP(0, 0), LineP(1, 1)}), {LineP(0, 0), LineP(1, 1), LineP(0, 0)}));
  EXPECT_TRUE(SameGeomPolyline(CloseContour({LineP(0, 0), LineP(1, 1), LineP(0, 0)}), {LineP(0, 0), LineP(1, 1), LineP(0, 0)}));
  EXPECT_TRUE(SameGeomPolyline(CloseContour({LineP(4, 4)}), {LineP(4, 4)}));
  EXPECT_EQ(CloseLines({{LineP(0, 0), LineP(1, 1)}})[0].size(), 3u);
  EXPECT_EQ(RoundCoordsI({LineP(1.0004, 2.0006)})[0], LineP(1, 2.001));
}

TEST(GeomPolyline, LengthsAndPositions) {
  const TDynCoordFArray l{LineP(0, 0), LineP(0, 3), LineP(4, 3)};
  EXPECT_EQ(PolylineLength(l), 7);
  EXPECT_EQ(PolylineLength({LineP(1, 1)}), 0);
  EXPECT_EQ(LinesLength({l, l}), 14);
  EXPECT_EQ(PolylinePointAt(l, 1, 0), LineP(0, 1));
  EXPECT_EQ(PolylinePointAt(l, 1, 2), LineP(-2, 1));
  EXPECT_EQ(PolylinePointAt(l, 5, 0), LineP(2, 3));
  EXPECT_EQ(PolylinePointAt(l, 9, 0), LineP(6, 3));  // beyond the end continues the last segment
  EXPECT_EQ(PolylinePointAt({LineP(1, 1)}, 1, 0), LineP(0, 0));
  EXPECT_NEAR(PolylineAngleAt(l, 1), TwoPi, 1e-6);
  EXPECT_NEAR(PolylineAngleAt(l, 3.5), Pi / 2, 1e-6);
  EXPECT_EQ(PolylineAngleAt({LineP(1, 1)}, 0), 0);
  EXPECT_EQ(DistanceToPolyline(LineP(2, 2.5), l), 0.5);
  EXPECT_EQ(DistanceToPolyline(LineP(2, 1), {LineP(0, 0)}), 1e300);
  EXPECT_EQ(DistanceToLines(LineP(2, 1), {}), 1e300);
  EXPECT_EQ(NearestPointOnPolyline(LineP(2, 2.5), l), LineP(2, 3));
  EXPECT_EQ(NearestPointOnPolyline(LineP(2, 1), {LineP(7, 7)}), LineP(7, 7));
  EXPECT_EQ(NearestPointOnPolyline(LineP(2, 1), {}), LineP(0, 0));
  // An empty polyline holds no point: the nearest point is on the other one.
  EXPECT_EQ(NearestPointOnLines({{}, {LineP(10, 10), LineP(10, 20)}}, LineP(0.5, 0.5)), LineP(10, 10));
  EXPECT_EQ(NearestPointOnLines({}, LineP(1, 1)), LineP(0, 0));
  EXPECT_EQ(StationingOnPolyline(LineP(1, 2), l), 2);
  EXPECT_EQ(StationingOnPolyline(LineP(2, 5), l), 5);
  EXPECT_EQ(StationingOnPolyline(LineP(-3, -3), l), 0);
  EXPECT_EQ(StationingOnPolyline(LineP(1, 2), {LineP(0, 0)}), 0);

  const TMapRectF r = CoordsRect({LineP(0, 0), LineP(2, 5), LineP(1, 1), LineP(-1, 3)}, 0);
  EXPECT_EQ(r.P1, LineP(-1, 1));  // the null point is not part of the rectangle
  EXPECT_EQ(r.P2, LineP(2, 5));
  const TMapRectF lr = LinesRect({{LineP(1, 1), LineP(2, 2)}, {LineP(5, 0.5)}}, 0);
  EXPECT_EQ(lr.P1, LineP(1, 0.5));
  EXPECT_EQ(lr.P2, LineP(5, 2));
  EXPECT_NEAR(LinesOverlapLength({{LineP(0, 0), LineP(0, 10)}}, {{LineP(0, 4), LineP(0, 20)}, {LineP(0, 12), LineP(0, 8)}}),
              8, 1e-12);
}

TEST(GeomPolyline, TransformAndCompare) {
  TTransformation t;
  t.Move(1, 2);
  EXPECT_TRUE(SameGeomPolyline(TransformCoords({LineP(0, 0), LineP(1, 1)}, t), {LineP(1, 2), LineP(2, 3)}));
  EXPECT_TRUE(SameGeomPolyline(TransformCoordsI({TMapCoordI{1000, 2000}}, t), {LineP(2, 4)}));
  EXPECT_EQ(TransformLines({{LineP(0, 0)}}, t)[0][0], LineP(1, 2));
  EXPECT_EQ(TransformLinesI({{TMapCoordI{0, 0}}}, t)[0][0], LineP(1, 2));

  EXPECT_EQ(CompareCoords(LineP(1, 1), LineP(1.0001, 0)), 1);  // Y equal within 0.0001 inclusive, X decides
  EXPECT_EQ(CompareCoords(LineP(1, 1), LineP(1.0002, 0)), -1);
  EXPECT_EQ(CompareCoords(LineP(1, 1), LineP(1, 1.00005)), 0);
  EXPECT_EQ(ComparePolylines({LineP(0, 0)}, {LineP(0, 0), LineP(1, 1)}), -1);
  EXPECT_EQ(ComparePolylines({LineP(0, 2)}, {LineP(0, 1)}), 1);
  EXPECT_EQ(CompareLines({{LineP(0, 0)}}, {{LineP(0, 0)}}), 0);
  EXPECT_EQ(CompareLines({{LineP(0, 0)}, {}}, {{LineP(0, 0)}}), 1);
  EXPECT_TRUE(LinesEqual({{LineP(0, 0), LineP(1, 1)}}, {{LineP(0.00005, 0), LineP(1, 1)}}));
  EXPECT_FALSE(PolylinesEqual({LineP(0, 0)}, {LineP(0, 0.0001)}));
}

TEST(GeomPolyline, ReductionMatchesTheRemovalOrder) {
  EXPECT_EQ(ReducePolyline({LineP(0, 0), LineP(0.01, 1), LineP(0, 2)}, 0.01).size(), 2u);
  EXPECT_EQ(ReducePolyline({LineP(0, 0), LineP(0.03, 1), LineP(0, 2)}, 0.01).size(), 3u);
  EXPECT_TRUE(ReducePolyline({LineP(1, 1), LineP(1, 1)}, 1).empty());
  EXPECT_TRUE(ReduceContour({LineP(0, 0), LineP(0, 1)}, 0.5).empty());  // a two-point contour vanishes
  EXPECT_EQ(ReduceContour({LineP(0, 0), LineP(0, 10), LineP(10, 10), LineP(10, 0)}, 0.5).size(), 4u);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(ReducePolyline({LineP(0, 0), LineP(nan, 1), LineP(0, 2)}, 1).size(), 3u);  // no number, no removal

  std::mt19937 rng(11);
  std::normal_distribution<double> noise(0, 0.05);
  for (int k = 0; k < 40; ++k) {
    TDynCoordFArray line;
    for (int i = 0; i < 60; ++i) line.push_back(LineP(std::round((std::sin(i / 7.0) + noise(rng)) * 100) / 100, i * 0.1));
    const double tol = 0.005 + 0.01 * (k % 5);
    EXPECT_TRUE(SameGeomPolyline(ReducePolyline(line, tol), SlowReducePolyline(line, tol))) << k;
    EXPECT_TRUE(SameGeomPolyline(ReduceContour(line, tol), SlowReduceContour(line, tol))) << k;
  }
}

TEST(GeomPolyline, ReductionKeepsTheRemovalOrderOnTiesAndLongLines) {
  // Lines whose keys tie everywhere (the first point in the line's order goes first) and lines
  // long enough for a deep heap, against the rescan after every removal.
  struct TCase {
    const char* Name;
    TDynCoordFArray Line;
    double Tol;
  };
  std::vector<TCase> cases;
  {
    TDynCoordFArray straight;
    for (int i = 0; i < 200; ++i) straight.push_back(LineP(0, i * 0.5));
    cases.push_back({"straight, every key zero", straight, 0.01});
  }
  {
    TDynCoordFArray zigzag;
    for (int i = 0; i < 300; ++i) zigzag.push_back(LineP(i % 2 ? 0.1 : 0, i * 1.0));
    cases.push_back({"even zigzag, every key the same", zigzag, 0.2});
    cases.push_back({"even zigzag under its keys", zigzag, 0.01});
  }
  {
    TDynCoordFArray polygon;
    for (int i = 0; i < 120; ++i) polygon.push_back(LineP(10 * std::sin(2 * M_PI * i / 120), 10 * std::cos(2 * M_PI * i / 120)));
    cases.push_back({"regular polygon", polygon, 0.5});
  }
  {
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0, 0.3);
    TDynCoordFArray noisy;
    for (int i = 0; i < 3000; ++i) noisy.push_back(LineP(std::round((std::sin(i / 40.0) * 20 + noise(rng)) * 10) / 10, i * 0.2));
    cases.push_back({"long noisy line, rounded to decimetres", noisy, 0.1});
    cases.push_back({"long noisy line, coarse", noisy, 1.0});
  }
  {
    // Thinned to nearly nothing: a removal for almost every point, each moving its neighbours'
    // entries deep in the heap; and ties all along a line long enough for the same.
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0, 0.3);
    TDynCoordFArray wavy, zigzag;
    for (int i = 0; i < 5000; ++i) wavy.push_back(LineP(20 * std::sin(i / 150.0) + noise(rng), i * 0.5));
    for (int i = 0; i < 4000; ++i) zigzag.push_back(LineP(i % 2 ? 0.25 : 0, i * 0.5));
    cases.push_back({"noisy wave of 5 000 points to a metre", wavy, 1.0});
    cases.push_back({"noisy wave of 5 000 points to a decimetre", wavy, 0.1});
    cases.push_back({"long even zigzag, every key the same", zigzag, 0.2});
  }
  for (const TCase& c : cases) {
    EXPECT_TRUE(SameGeomPolyline(ReducePolyline(c.Line, c.Tol), SlowReducePolyline(c.Line, c.Tol))) << c.Name;
    EXPECT_TRUE(SameGeomPolyline(ReduceContour(c.Line, c.Tol), SlowReduceContour(c.Line, c.Tol))) << c.Name;
  }
}

TEST(GeomPolyline, ParallelLinesAndBands) {
  EXPECT_TRUE(SameGeomPolyline(ParallelLine({LineP(0, 0), LineP(0, 10)}, 1, ParallelMaxAngle), {LineP(-1, 0), LineP(-1, 10)}));
  EXPECT_TRUE(SameGeomPolyline(ParallelLine({LineP(0, 0), LineP(0, 10)}, 0.00001, ParallelMaxAngle), {LineP(0, 0), LineP(0, 10)}));
  EXPECT_TRUE(ParallelLine({LineP(1, 1)}, 1, ParallelMaxAngle).empty());
  EXPECT_TRUE(ParallelLine({LineP(1, 1), LineP(1, 1)}, 1, ParallelMaxAngle).empty());
  // A right-angle corner gives one mitre point.
  const TDynCoordFArray corner = ParallelLine({LineP(0, 0), LineP(0, 10), LineP(10, 10)}, 1, ParallelMaxAngle);
  ASSERT_EQ(corner.size(), 3u);
  ExpectNearLine(corner[1], LineP(-1, 11));
  // A corner folding back by 170 degrees gives two bevel points.
  const double a = 170 * Pi / 180;
  const TDynCoordFArray fold =
      ParallelLine({LineP(0, 0), LineP(0, 10), LineP(10 * std::sin(a), 10 + 10 * std::cos(a))}, 1, ParallelMaxAngle);
  EXPECT_EQ(fold.size(), 4u);
  // Collinear points are reduced away first.
  EXPECT_EQ(ParallelLine({LineP(0, 0), LineP(0, 5), LineP(0, 10)}, 1, ParallelMaxAngle).size(), 2u);
  // A closed line is offset as a contour and closed again.
  const TDynCoordFArray ring = ParallelLine({LineP(0, 0), LineP(0, 10), LineP(10, 10), LineP(10, 0), LineP(0, 0)}, 1, ParallelMaxAngle);
  ASSERT_EQ(ring.size(), 5u);
  EXPECT_EQ(ring.front(), ring.back());
  const TDynCoordFArray pc = ParallelContour({LineP(0, 0), LineP(0, 10), LineP(10, 10), LineP(10, 0)}, 1, ParallelMaxAngle);
  ASSERT_EQ(pc.size(), 4u);
  ExpectNearLine(pc[0], LineP(-1, -1));
  EXPECT_TRUE(ParallelContour({LineP(0, 0), LineP(0, 0.001)}, 1, ParallelMaxAngle).empty());

  const TDynCoordFArray band = PolylineBand({LineP(0, 0), LineP(0, 10)}, -1, 1);
  EXPECT_TRUE(SameGeomPolyline(band, {LineP(-1, 0), LineP(-1, 10), LineP(1, 10), LineP(1, 0)}));
  EXPECT_TRUE(PolylineBand({LineP(0, 0)}, -1, 1).empty());
}

TEST(GeomPolyline, PartsAndSections) {
  const TDynCoordFArray l{LineP(0, 0), LineP(0, 4), LineP(0, 10)};
  EXPECT_TRUE(SameGeomPolyline(PolylinePart(l, 2, 6), {LineP(0, 2), LineP(0, 4), LineP(0, 6)}));
  EXPECT_TRUE(SameGeomPolyline(PolylinePart(l, 5, 20), {LineP(0, 5), LineP(0, 10)}));
  // Ending exactly on a vertex: the walk stops at the start of the next segment.
  const TDynCoordFArray upTo4 = PolylinePart(l, 0, 4);
  EXPECT_EQ(upTo4.front(), LineP(0, 0));
  EXPECT_EQ(upTo4.back(), LineP(0, 4));
  EXPECT_EQ(PolylineLength(upTo4), 4);
  EXPECT_TRUE(PolylinePart(l, 6, 6).empty());
  EXPECT_TRUE(PolylinePart({LineP(0, 0)}, 0, 1).empty());
  EXPECT_TRUE(SameGeomPolyline(PolylineSection(l, 2, 6), {LineP(0, 2), LineP(0, 4), LineP(0, 6)}));
  EXPECT_TRUE(SameGeomPolyline(PolylineSection(l, 0, 4), {LineP(0, 0), LineP(0, 4)}));
  EXPECT_TRUE(PolylineSection(l, 3, 1).empty());
}

TEST(GeomPolyline, ClippingByRectangle) {
  const TMapRectF r{LineP(0, 0), LineP(10, 10), 0};
  // Crossing the rectangle: one piece.
  TLines a = ClipPolylineToRect({LineP(5, -5), LineP(5, 15)}, r);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_TRUE(SameGeomPolyline(a[0], {LineP(5, 0), LineP(5, 10)}));
  // Leaving and coming back: two pieces.
  a = ClipLinesToRect({{LineP(2, 2), LineP(2, 20), LineP(8, 20), LineP(8, 2)}}, r);
  ASSERT_EQ(a.size(), 2u);
  EXPECT_TRUE(SameGeomPolyline(a[0], {LineP(2, 2), LineP(2, 10)}));
  EXPECT_TRUE(SameGeomPolyline(a[1], {LineP(8, 10), LineP(8, 2)}));
  EXPECT_TRUE(ClipLinesToRect({{LineP(20, 20), LineP(30, 30)}}, r).empty());
  // Areas: Sutherland-Hodgman per contour.
  TLines c = ClipAreasToRect({{LineP(-5, -5), LineP(-5, 5), LineP(5, 5), LineP(5, -5)}, {LineP(20, 20), LineP(20, 30), LineP(30, 30)}}, r);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].size(), 4u);
  for (const auto& p : c[0]) EXPECT_TRUE(p.Y >= 0 && p.X >= 0 && p.Y <= 5 && p.X <= 5);
  EXPECT_TRUE(ClipAreasToRect({{LineP(20, 20), LineP(20, 30), LineP(30, 30)}}, r).empty());
}

TEST(GeomPolyline, ClippingLinesWithinRectangle) {
  const TMapRectF r{LineP(0, 0), LineP(10, 10), 0};
  // Wholly inside (the borders count as inside): every piece of two or more points comes back
  // point for point, pieces of fewer are dropped, as the passes over the borders drop them.
  const TLines inside{{LineP(1, 1), LineP(2, 9), LineP(9, 2)}, {LineP(5, 5)}, {}, {LineP(0, 0), LineP(10, 10), LineP(0, 10)}};
  const TLines kept{inside[0], inside[3]};
  EXPECT_EQ(ClipLinesToRect(inside, r), kept);
  EXPECT_EQ(ClipPolylineToRect(inside[3], r), TLines{inside[3]});
  // One point a hair outside: the line is cut at the border, the other lines stay as they are.
  struct TCase {
    TMapCoordF Out, Border;
  } cases[] = {{LineP(5, 10 + 1e-9), LineP(5, 10)}, {LineP(-1e-9, 5), LineP(0, 5)}, {LineP(5, -1e-9), LineP(5, 0)},
               {LineP(10 + 1e-9, 5), LineP(10, 5)}};
  for (const TCase& c : cases) {
    const TLines a = ClipLinesToRect({inside[0], {LineP(5, 5), c.Out}}, r);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0], inside[0]);
    ASSERT_EQ(a[1].size(), 2u);
    EXPECT_EQ(a[1][0], LineP(5, 5));
    EXPECT_NEAR(a[1][1].Y, c.Border.Y, 1e-12);
    EXPECT_NEAR(a[1][1].X, c.Border.X, 1e-12);
    EXPECT_TRUE(a[1][1].Y >= 0 && a[1][1].X >= 0 && a[1][1].Y <= 10 && a[1][1].X <= 10);
  }
}

TEST(GeomPolyline, SplittingByALine) {
  // Keep the side where the signed distance is not positive: for the line along +X that is +Y.
  const TMapCoordF A = LineP(0, 0), B = LineP(0, 10);
  TLines s = SplitByLine({{LineP(-5, 1), LineP(5, 1)}}, A, B);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_TRUE(SameGeomPolyline(s[0], {LineP(0, 1), LineP(5, 1)}));
  s = SplitByLine({{LineP(1, 1), LineP(2, 2), LineP(3, 3)}}, A, B);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].size(), 3u);
  EXPECT_TRUE(SplitByLine({{LineP(-1, 1), LineP(-2, 2)}}, A, B).empty());
  TLines c = SplitLinesByLine({{LineP(-5, -5), LineP(-5, 5), LineP(5, 5), LineP(5, -5)}}, A, B);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].size(), 4u);
  for (const auto& p : c[0]) EXPECT_GE(p.Y, 0);
  EXPECT_TRUE(SplitLinesByLine({{LineP(-5, -5), LineP(-5, 5), LineP(-1, 5)}}, A, B).empty());
}

TEST(GeomPolyline, MergingAndChaining) {
  TLines m = MergeLines({{LineP(0, 0), LineP(0, 1)}, {LineP(0, 2), LineP(0, 1)}});
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].size(), 3u);
  m = MergeLines({{}, {LineP(5, 5), LineP(6, 6)}, {}});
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
      for (int i = 0; i < l; ++i) p.push_back(LineP(d(rng), d(rng)));
      pieces.push_back(p);
    }
    const TLines fast = MergeLines(pieces), slow = korvi::testref::RefMergeLines(pieces);
    ASSERT_EQ(fast.size(), slow.size()) << seed;
    for (std::size_t i = 0; i < fast.size(); ++i) EXPECT_TRUE(SameGeomPolyline(fast[i], slow[i])) << seed;
  }
  const TDynCoordFArray ch = ChainLines({{LineP(0, 0), LineP(0, 1)}, {LineP(0, 5), LineP(0, 6)}, {LineP(0, 3), LineP(0, 2)}});
  EXPECT_TRUE(SameGeomPolyline(ch, {LineP(0, 0), LineP(0, 1), LineP(0, 2), LineP(0, 3), LineP(0, 5), LineP(0, 6)}));
  EXPECT_TRUE(ChainLines({{}, {}}).empty());
}

TEST(GeomPolyline, ReduceAreaContoursJoinsAlongSharedEdges) {
  const TDynCoordFArray a{LineP(0, 0), LineP(0, 1), LineP(1, 1), LineP(1, 0)};
  const TDynCoordFArray b{LineP(0, 1), LineP(0, 2), LineP(1, 2), LineP(1, 1)};  // same sense, shares edge (0,1)-(1,1)
  const TLines r = ReduceAreaContours({a, b, {LineP(9, 9), LineP(9, 9)}});
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].size(), 4u);  // the points along the old shared edge's ends become collinear
  const TMapRectF box = CoordsRect(r[0], 0);
  EXPECT_EQ(box.P1, LineP(0, 0));
  EXPECT_EQ(box.P2, LineP(1, 2));
  const TLines apart = ReduceAreaContours({a, {LineP(5, 5), LineP(5, 6), LineP(6, 6)}});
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

  LinesMarkPositions({{LineP(0, 0), LineP(0, 10)}}, 0, rec, 3);
  EXPECT_TRUE(marks.empty());
  LinesMarkPositions({{LineP(0, 0), LineP(0, 10)}}, 2, rec, 3);  // n = trunc(10 / 3) + 1 = 4
  ASSERT_EQ(marks.size(), 4u);
  ExpectNearLine(marks[0].P, LineP(0, 1.25));
  marks.clear();
  LinesMarkPositions({{LineP(0, 0), LineP(0, 10)}}, 1, rec, 0);  // no spacing: one mark
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_NEAR(marks[0].A, TwoPi + Pi, 1e-5);

  marks.clear();
  CrossOutMarks({LineP(0, 0), LineP(0, 1)}, rec, 5);  // shorter than half the spacing: one mark mid-way
  ASSERT_EQ(marks.size(), 1u);
  ExpectNearLine(marks[0].P, LineP(0, 0.5));

  marks.clear();
  PolylineMarkPosition({LineP(0, 0), LineP(0, 100)}, TStationing{false, 0, 100}, rec3, 20);
  ASSERT_EQ(marks.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(marks[i].V, 20.0 * (i + 1));
  ExpectNearLine(marks[0].P, LineP(0, 20));
  marks.clear();
  PolylineMarkPosition({LineP(0, 0), LineP(0, 100)}, TStationing{true, 0, 100}, rec3, 20);
  ExpectNearLine(marks[0].P, LineP(0, 80));  // 20 units from the line's last point
  marks.clear();
  PolylineMarkPosition({LineP(0, 0), LineP(0, 100)}, TStationing{false, 50, 50}, rec3, 20);
  EXPECT_TRUE(marks.empty());

  marks.clear();
  LinesLabelPosition({{LineP(0, 0), LineP(0, 100)}}, rec3, 200);
  ASSERT_EQ(marks.size(), 1u);
  ExpectNearLine(marks[0].P, LineP(0, 50));
  EXPECT_EQ(marks[0].V, 100);
  marks.clear();
  // An L: the longer straight run carries the label.
  LinesLabelPosition({{LineP(0, 0), LineP(0, 30), LineP(10, 30)}}, rec3, 1000);
  ASSERT_EQ(marks.size(), 1u);
  ExpectNearLine(marks[0].P, LineP(0, 15));
  EXPECT_EQ(marks[0].V, 30);
}

// The prepared cut of an area gives what the plain cut gives, over a district of thousands of
// vertices with a hole, for rectangles small and large, across its border, inside it, around it
// and beyond it.
TEST(GeomPolyline, APreparedAreaCutsAsThePlainCut) {
  TLines area(2);
  const double cy = 5000, cx = 3000;
  for (int i = 0; i < 5000; ++i) {
    const double a = 2 * M_PI * i / 5000, r = 1000 + 60 * std::sin(a * 37) + 15 * std::cos(a * 211);
    area[0].push_back(LineP(cy + r * std::sin(a), cx + r * std::cos(a)));
  }
  for (int i = 0; i < 40; ++i) {  // a hole, the other way round
    const double a = -2 * M_PI * i / 40;
    area[1].push_back(LineP(cy + 100 + 80 * std::sin(a), cx - 50 + 80 * std::cos(a)));
  }
  auto signedArea = [](const TLines& l) {
    double s = 0;
    for (const auto& c : l)
      for (std::size_t i = 0; i < c.size(); ++i) {
        const TMapCoordF& p = c[i];
        const TMapCoordF& q = c[(i + 1) % c.size()];
        s += p.X * q.Y - q.X * p.Y;
      }
    return s / 2;
  };
  const TAreaCutter cutter(area);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> at(-1300, 1300), size(0.5, 60);
  int crossing = 0;
  for (int k = 0; k < 3000; ++k) {
    const double y = cy + at(rng), x = cx + at(rng), h = size(rng), w = size(rng);
    TMapRectF r{LineP(y, x), LineP(y + h, x + w), 0};
    if (k == 0) r = {LineP(cy - 2000, cx - 2000), LineP(cy + 2000, cx + 2000), 0};  // around it all
    if (k == 1) r = {LineP(cy - 10, cx - 10), LineP(cy + 10, cx + 10), 0};          // inside, no border near
    if (k == 2) r = {LineP(cy + 5000, cx), LineP(cy + 5010, cx + 10), 0};           // far beyond
    const TLines plain = ClipAreasToRect(area, r), cut = cutter.Cut(r);
    const double a = signedArea(plain), b = signedArea(cut);
    ASSERT_NEAR(a, b, 1e-6 * std::max(1.0, std::abs(a))) << "rectangle " << k;
    if (std::abs(a) > 0 && std::abs(a) < h * w * 0.999) ++crossing;
    if (k < 3) {
      EXPECT_EQ(plain.empty(), cut.empty()) << "rectangle " << k;
    }
  }
  EXPECT_GT(crossing, 50);  // the border was met often enough to mean something
  EXPECT_NEAR(signedArea(cutter.Cut({LineP(cy - 10, cx - 10), LineP(cy + 10, cx + 10), 0})), 400, 1e-6);
}
