// Points, segments, angles and rectangles.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/R_Geom.h"

using namespace korvi;

namespace {
TMapCoordF P(double y, double x) { return TMapCoordF{y, x}; }
TAbscissa S(TMapCoordF a, TMapCoordF b) { return TAbscissa{a, b}; }

void ExpectNear(const TMapCoordF& a, const TMapCoordF& b, double tol = 1e-9) {
  EXPECT_NEAR(a.Y, b.Y, tol);
  EXPECT_NEAR(a.X, b.X, tol);
}

std::vector<std::string> Boxes;
void CatchBox(const std::string& text) { Boxes.push_back(text); }

struct BoxCatcher {
  BoxCatcher() {
    Boxes.clear();
    SetGeomErrorBox(&CatchBox);
  }
  ~BoxCatcher() { SetGeomErrorBox(nullptr); }
};
}  // namespace

TEST(GeomPoints, DistancesAndDirections) {
  EXPECT_EQ(CoordDistance(P(0, 0), P(0.00009, 0)), 0);
  EXPECT_NEAR(CoordDistance(P(0, 0), P(0.0002, 0)), 0.0002, 1e-15);
  EXPECT_EQ(CoordDistance(P(0, 0), P(3, 4)), 5);
  EXPECT_NEAR(CoordDistance(P(-1e300, 0), P(1e300, 0)), 2e300, 1e286);  // no overflow
  EXPECT_EQ(UnitDirection(P(1, 1), P(1, 1)), P(0, 0));
  EXPECT_EQ(UnitDirection(P(0, 0), P(0, 5)), P(0, 1));
  EXPECT_EQ(CoordAlongSegment(P(0, 0), P(0, 10), 3, 1), P(-1, 3));
  EXPECT_EQ(CoordAlongSegment(P(2, 2), P(2, 2), 3, 1), P(2, 2));
  EXPECT_EQ(SignedDistanceToLine(P(-1, 3), P(0, 0), P(0, 10)), 1);
  EXPECT_EQ(SignedDistanceToLine(P(3, 4), P(0, 0), P(0.00001, 0)), 5);  // degenerate line
  EXPECT_EQ(DistanceToLine(P(1, 3), P(0, 0), P(0, 10)), 1);
  EXPECT_EQ(StationOnLine(P(5, 3), P(0, 0), P(0, 10)), 3);
  EXPECT_EQ(StationOnLine(P(5, 3), P(0, 0), P(0, 0)), 0);
  ExpectNear(PolarCoord(P(1, 1), 2, static_cast<float>(Pi / 2)), P(3, 1), 1e-6);
  EXPECT_EQ(OffsetCoord(P(1, 1), 2, 3), P(3, 4));
  EXPECT_EQ(InterpolateCoord(P(0, 0), P(10, 20), 0.25), P(2.5, 5));
  EXPECT_EQ(ScaleCoord(P(2, 4), 0.5f), P(1, 2));
  EXPECT_EQ(PointAtScaledDistance(P(0, 0), P(10, 20), 0.5f), P(5, 10));
  EXPECT_EQ(RoundCoord(P(1.0005, 2.0015)), P(1.0, 2.002));
  EXPECT_EQ(RoundCoord(P(1e300, -0.0004)), P(1e300, 0));
}

TEST(GeomPoints, FeetOfPerpendicularsAndSegmentDistances) {
  struct Case {
    TMapCoordF P, A, B, Foot;
  } cases[] = {
      {P(5, 3), P(0, 0), P(0, 10), P(0, 3)},        // horizontal in Y: (A.Y, P.X)
      {P(5, 3), P(0, 1), P(10, 1), P(5, 1)},        // vertical: (P.Y, A.X)
      {P(0, 2), P(0, 0), P(2, 2), P(1, 1)},         // |k| = 1
      {P(4, 0), P(0, 0), P(1, 3), P(0.4, 1.2)},     // |k| < 1
      {P(0, 4), P(0, 0), P(3, 1), P(1.2, 0.4)},     // |k| > 1
      {P(7, 7), P(2, 2), P(2, 2), P(2, 2)},         // degenerate
  };
  for (const auto& c : cases) ExpectNear(ProjectPointOnLine(c.P, c.A, c.B), c.Foot, 1e-12);
  EXPECT_EQ(DistanceToSegment(P(5, 3), P(0, 0), P(0, 10)), 5);
  EXPECT_EQ(DistanceToSegment(P(0, 13), P(0, 0), P(0, 10)), 3);
  EXPECT_EQ(DistanceToSegment(P(4, -3), P(0, 0), P(0, 10)), 5);
  EXPECT_EQ(NearestPointOnSegment(P(4, -3), P(0, 0), P(0, 10)), P(0, 0));
  EXPECT_EQ(NearestPointOnSegment(P(4, 30), P(0, 0), P(0, 10)), P(0, 10));
  EXPECT_EQ(NearestPointOnSegment(P(4, 3), P(0, 0), P(0, 10)), P(0, 3));
  EXPECT_EQ(NearestPointOnSegment(P(4, 3), P(1, 1), P(1, 1)), P(1, 1));
  EXPECT_EQ(LineXAtY(P(0, 0), P(10, 20), 5), 10);
  EXPECT_EQ(LineXAtY(P(3, 1), P(3, 9), 3), 0);  // horizontal: no X, the null result
}

TEST(GeomPoints, LineAndSegmentIntersections) {
  EXPECT_EQ(LinesIntersection(S(P(0, 0), P(0, 10)), S(P(-5, 3), P(5, 3))), P(0, 3));
  EXPECT_EQ(LinesIntersection(S(P(0, 0), P(10, 10)), S(P(0, 10), P(10, 0))), P(5, 5));
  EXPECT_EQ(LinesIntersection(S(P(0, 0), P(0, 10)), S(P(1, 0), P(1, 10))), P(0, 0));  // parallel
  EXPECT_EQ(LinesIntersection(S(P(2, 2), P(2, 2)), S(P(1, 0), P(1, 10))), P(0, 0));  // degenerate

  struct Case {
    TAbscissa A, B;
    int R;
    TMapCoordF Pp, Qq;
  } cases[] = {
      {S(P(0, 0), P(0, 10)), S(P(0, 10), P(5, 10)), 0, {}, {}},               // shared end point only
      {S(P(0, 0), P(0, 10)), S(P(0, 5), P(5, 5)), 1, P(0, 5), {}},             // T-junction
      {S(P(0, 0), P(10, 10)), S(P(0, 10), P(10, 0)), 1, P(5, 5), {}},          // crossing
      {S(P(0, 0), P(0, 10)), S(P(0, 5), P(0, 15)), 2, P(0, 5), P(0, 10)},      // overlap, same way
      {S(P(0, 0), P(0, 10)), S(P(0, 15), P(0, 5)), 3, P(0, 5), P(0, 10)},      // overlap, opposite
      {S(P(0, 0), P(0, 10)), S(P(0, 10), P(0, 15)), 0, {}, {}},                // collinear touch
      {S(P(0, 0), P(0, 10)), S(P(1, 0), P(1, 10)), 0, {}, {}},                 // parallel apart
      {S(P(0, 0), P(10, 0)), S(P(5, 0.0005), P(20, 0.0005)), 2, P(5, 0), P(10, 0)},  // within tolerance
      {S(P(0, 0), P(10, 10)), S(P(20, 0), P(30, -10)), 0, {}, {}},             // lines meet off the segments
      {S(P(1, 1), P(1, 1)), S(P(0, 0), P(5, 5)), 0, {}, {}},                   // degenerate first segment
  };
  for (const auto& c : cases) {
    TMapCoordF p, q;
    const int r = AbscissaeIntersection(c.A, c.B, p, q);
    EXPECT_EQ(r, c.R) << c.A.P1.Y << "," << c.A.P1.X << " " << c.B.P1.Y << "," << c.B.P1.X;
    if (r >= 1) ExpectNear(p, c.Pp, 1e-9);
    if (r >= 2) ExpectNear(q, c.Qq, 1e-9);
  }
  TMapCoordF p, q;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(AbscissaeIntersection(S(P(0, 0), P(nan, 1)), S(P(0, 0), P(1, 1)), p, q), 0);
}

TEST(GeomPoints, CirclesMeetOnThePromisedSide) {
  const TMapCoordF c1 = P(100, 100), c2 = P(100, 110);
  const TMapCoordF a = CircleCircleIntersection(c1, c2, true, 6, 8);
  const TMapCoordF b = CircleCircleIntersection(c1, c2, false, 6, 8);
  EXPECT_NEAR(CoordDistance(a, c1), 6, 1e-9);
  EXPECT_NEAR(CoordDistance(a, c2), 8, 1e-9);
  EXPECT_NEAR(CoordDistance(b, c2), 8, 1e-9);
  EXPECT_GT(SignedDistanceToLine(a, c1, c2), 0);
  EXPECT_LT(SignedDistanceToLine(b, c1, c2), 0);
  EXPECT_EQ(CircleCircleIntersection(c1, c2, true, 4, 6), P(0, 0));   // only touching
  EXPECT_EQ(CircleCircleIntersection(c1, c2, true, 1, 2), P(0, 0));   // apart
  EXPECT_EQ(CircleCircleIntersection(c1, c1, true, 5, 5), P(0, 0));   // concentric
  EXPECT_EQ(CircleCircleIntersection(c1, c2, true, 0, 15), P(0, 0));  // no radius

  const TAbscissa line = S(P(100, 100), P(100, 120));  // along +X
  const TMapCoordF f = CircleLineIntersection(P(103, 110), line, true, 5);
  const TMapCoordF g = CircleLineIntersection(P(103, 110), line, false, 5);
  ExpectNear(f, P(100, 114), 1e-9);  // further along P1→P2
  ExpectNear(g, P(100, 106), 1e-9);
  ExpectNear(CircleLineIntersection(P(97, 110), line, true, 5), P(100, 114), 1e-9);
  EXPECT_EQ(CircleLineIntersection(P(103, 110), line, true, 2), P(0, 0));   // too far
  EXPECT_EQ(CircleLineIntersection(P(0, 110), line, true, 5), P(0, 0));     // centre at Y = 0
  EXPECT_EQ(CircleLineIntersection(P(103, 110), S(P(100, 100), P(100, 100)), true, 5), P(0, 0));
}

TEST(GeomAngles, AnglesAndNormalisation) {
  EXPECT_NEAR(DirectionAngle(P(0, 0), P(1, 0), true), Pi / 2, 1e-6);
  EXPECT_NEAR(DirectionAngle(P(0, 0), P(0, -1), true), Pi, 1e-6);
  EXPECT_NEAR(DirectionAngle(P(0, 0), P(0, 1), true), TwoPi, 1e-6);
  EXPECT_EQ(DirectionAngle(P(0, 0), P(0, 1), false), 0);
  EXPECT_NEAR(DirectionAngle(P(0, 0), P(-1, 0), true), 3 * Pi / 2, 1e-6);
  EXPECT_NEAR(DirectionAngle(P(0, 0), P(-1, 0), false), Pi / 2, 1e-6);
  EXPECT_NEAR(SegmentAzimuth(S(P(5, 5), P(6, 6)), true), Pi / 4, 1e-6);
  EXPECT_EQ(Angle3Points(P(1, 1), P(1, 1), P(2, 3), true), 0);  // A at the vertex
  EXPECT_NEAR(Angle3Points(P(0, 1), P(0, 0), P(1, 0), true), Pi / 2, 1e-6);
  EXPECT_NEAR(Angle3Points(P(0, 1), P(0, 0), P(1, 0), false), 3 * Pi / 2, 1e-6);

  struct V {
    double V, U, R;
  } vs[] = {{1, 1, Pi / 4}, {1, -1, 3 * Pi / 4}, {-1, -1, 5 * Pi / 4}, {-1, 1, 7 * Pi / 4},
            {0, 0, Pi / 2}, {-2, 0, 3 * Pi / 2}, {0, 3, 0}};
  for (const auto& v : vs) EXPECT_NEAR(VectorAngle(v.V, v.U), v.R, 1e-12);

  EXPECT_NEAR(NormalizeAngle(-0.5), TwoPi - 0.5, 1e-12);
  EXPECT_EQ(NormalizeAngle(TwoPi - 5e-9), 0);
  EXPECT_NEAR(NormalizeAngle(7 * Pi), Pi, 1e-9);
  EXPECT_EQ(NormalizeAngle(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(NormalizeAngle(std::numeric_limits<double>::infinity()), 0);
  EXPECT_NEAR(SnapAngle(0.26, Pi / 12, 0.01), Pi / 12, 1e-12);
  EXPECT_EQ(SnapAngle(TwoPi - 0.00005, 1, 0.0001), 0);
  EXPECT_EQ(SnapAngle(0.3, 0, 0.1), 0.3);  // no step: nothing to snap to
  EXPECT_TRUE(AngleIsNull(0));
  EXPECT_TRUE(AngleIsNull(4 * Pi + 1e-5));
  EXPECT_FALSE(AngleIsNull(0.01));
}

TEST(GeomRects, AxisParallelRectangles) {
  const TMapRectF r{P(0, 0), P(2, 4), 0};
  EXPECT_EQ(MapRectCentre(r), P(1, 2));
  EXPECT_EQ(MapRectSizeY(r), 2);
  EXPECT_EQ(MapRectSizeX(r), 4);
  EXPECT_TRUE(PointInRect(P(2.00005, 1), r));
  EXPECT_FALSE(PointInRect(P(2.0002, 1), r));
  EXPECT_TRUE(RectIntersect(r, TMapRectF{P(2, 4), P(3, 5), 0}));  // sharing a corner
  EXPECT_FALSE(RectIntersect(r, TMapRectF{P(2.1, 0), P(3, 5), 0}));
  EXPECT_TRUE(RectInRect(TMapRectF{P(1, 1), P(2, 4), 0}, r));
  EXPECT_FALSE(RectInRect(TMapRectF{P(1, 1), P(2, 5), 0}, r));
  const TMapRectF i = GetRectIntersection(r, TMapRectF{P(1, 3), P(5, 5), 0});
  EXPECT_EQ(i.P1, P(1, 3));
  EXPECT_EQ(i.P2, P(2, 4));
  EXPECT_TRUE(MapRectIsNull(GetRectIntersection(r, TMapRectF{P(5, 5), P(6, 6), 0})));

  EXPECT_EQ(MapRectIncludePoint(r, P(0, 0)).P2, r.P2);  // the null point adds nothing
  const TMapRectF grown = MapRectIncludePoint(r, P(-1, 7));
  EXPECT_EQ(grown.P1, P(-1, 0));
  EXPECT_EQ(grown.P2, P(2, 7));
  const TMapRectF fromNull = MapRectIncludePoint(TMapRectF{}, P(5, 6));
  EXPECT_EQ(fromNull.P1, P(5, 6));
  EXPECT_EQ(MapRectUnion(r, TMapRectF{}).P2, r.P2);
  EXPECT_EQ(MapRectUnion(r, TMapRectF{P(3, 3), P(5, 6), 0}).P2, P(5, 6));
  const TMapRectF inf = MapRectInflate(r, 1, 2);
  EXPECT_EQ(inf.P1, P(-1, -2));
  EXPECT_EQ(inf.P2, P(3, 6));
  EXPECT_TRUE(MapRectIsNull(MapRectScale(r, 0)));
  const TMapRectF twice = MapRectScale(r, 2);
  ExpectNear(twice.P1, P(-1, -2));
  ExpectNear(twice.P2, P(3, 6));
  const TDynCoordFArray poly = MapRectToPolygon(r);
  ASSERT_EQ(poly.size(), 4u);
  ExpectNear(poly[0], P(0, 0));
  ExpectNear(poly[1], P(2, 0));
  ExpectNear(poly[2], P(2, 4));
  ExpectNear(poly[3], P(0, 4));
  EXPECT_EQ(RoundMapRect(TMapRectF{P(0.0004, 1.0006), P(2, 2), 0.5f}).P1, P(0, 1.001));
}

TEST(GeomRects, RotatedRectangles) {
  const float a = static_cast<float>(Pi / 6);
  const TMapRectF axis{P(10, 10), P(12, 14), 0};
  const TMapRectF rot = MapRectRotateAtCentre(axis, a);
  EXPECT_EQ(rot.Angle, a);
  EXPECT_NEAR(MapRectSizeY(rot), 2, 1e-9);
  EXPECT_NEAR(MapRectSizeX(rot), 4, 1e-9);
  ExpectNear(MapRectCentre(rot), P(11, 12));
  EXPECT_TRUE(PointInRect(MapRectCentre(rot), rot));
  EXPECT_FALSE(PointInRect(P(10, 10), rot));  // the old corner is outside once turned
  const TMapRectF back = MapRectRotateAtCentre(rot, 0);
  ExpectNear(back.P1, axis.P1);
  ExpectNear(back.P2, axis.P2);
  const TMapRectF b = MapRectBounds(rot);
  EXPECT_EQ(b.Angle, 0);
  for (const auto& c : MapRectToPolygon(rot)) EXPECT_TRUE(PointInRect(c, b));
  // A point outside a rotated rectangle is brought onto its border along the ray from the centre.
  const TMapCoordF far = P(11 + 100 * std::sin(a), 12 + 100 * std::cos(a));
  const TMapCoordF mark = LocationMarkCoords(rot, far);
  EXPECT_NEAR(CoordDistance(mark, MapRectCentre(rot)), 2, 1e-9);
  ExpectNear(LocationMarkCoords(rot, P(11, 12.5)), P(11, 12.5));
  const TMapRectF grown = MapRectIncludePoint(rot, far);
  EXPECT_EQ(grown.Angle, a);
  EXPECT_TRUE(PointInRect(far, grown));
  // A transformation that keeps right angles carries the rectangle with it.
  TTransformation t;
  t.Rotation(P(0, 0), 0.25);
  t.Move(5, 5);
  const TMapRectF tr = TransformMapRect(axis, t);
  EXPECT_NEAR(tr.Angle, 0.25, 1e-6);
  ExpectNear(tr.P1, t.T(axis.P1), 1e-9);
  ExpectNear(tr.P2, t.T(axis.P2), 1e-9);
}

TEST(GeomRects, DifferentRotationsShowTheErrorBox) {
  BoxCatcher boxes;
  const TMapRectF a{P(0, 0), P(1, 1), 0}, b{P(0, 0), P(1, 1), 0.5f};
  EXPECT_FALSE(RectIntersect(a, b));
  EXPECT_FALSE(RectInRect(a, b));
  EXPECT_TRUE(MapRectIsNull(GetRectIntersection(a, b)));
  EXPECT_TRUE(MapRectIsNull(GetRectIntersection(b, a)));
  const std::vector<std::string> want = {
      "RectIntersect: nelze testovat pro různě natočené meze",
      "RectInRect: nelze testovat pro různě natočené meze",
      "GetRectIntersection: not AngleIsNull(Rect2.Angle)",
      "GetRectIntersection: not AngleIsNull(Rect1.Angle)"};
  EXPECT_EQ(Boxes, want);
  Boxes.clear();
  EXPECT_TRUE(RectIntersect(b, MapRectRotateAtCentre(TMapRectF{P(0.5, 0.5), P(3, 3), 0}, 0.5f)));
  EXPECT_TRUE(Boxes.empty());
}
