// Points, segments, angles and rectangles.

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/R_Geom.h"

using namespace korvi;

namespace {
TMapCoordF GeomP(double y, double x) { return TMapCoordF{y, x}; }
TAbscissa S(TMapCoordF a, TMapCoordF b) { return TAbscissa{a, b}; }

void ExpectNearGeom(const TMapCoordF& a, const TMapCoordF& b, double tol = 1e-9) {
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
  EXPECT_EQ(CoordDistance(GeomP(0, 0), GeomP(0.00009, 0)), 0);
  EXPECT_NEAR(CoordDistance(GeomP(0, 0), GeomP(0.0002, 0)), 0.0002, 1e-15);
  EXPECT_EQ(CoordDistance(GeomP(0, 0), GeomP(3, 4)), 5);
  EXPECT_NEAR(CoordDistance(GeomP(-1e300, 0), GeomP(1e300, 0)), 2e300, 1e286);  // no overflow
  EXPECT_EQ(UnitDirection(GeomP(1, 1), GeomP(1, 1)), GeomP(0, 0));
  EXPECT_EQ(UnitDirection(GeomP(0, 0), GeomP(0, 5)), GeomP(0, 1));
  EXPECT_EQ(CoordAlongSegment(GeomP(0, 0), GeomP(0, 10), 3, 1), GeomP(-1, 3));
  EXPECT_EQ(CoordAlongSegment(GeomP(2, 2), GeomP(2, 2), 3, 1), GeomP(2, 2));
  EXPECT_EQ(SignedDistanceToLine(GeomP(-1, 3), GeomP(0, 0), GeomP(0, 10)), 1);
  EXPECT_EQ(SignedDistanceToLine(GeomP(3, 4), GeomP(0, 0), GeomP(0.00001, 0)), 5);  // degenerate line
  EXPECT_EQ(DistanceToLine(GeomP(1, 3), GeomP(0, 0), GeomP(0, 10)), 1);
  EXPECT_EQ(StationOnLine(GeomP(5, 3), GeomP(0, 0), GeomP(0, 10)), 3);
  EXPECT_EQ(StationOnLine(GeomP(5, 3), GeomP(0, 0), GeomP(0, 0)), 0);
  ExpectNearGeom(PolarCoord(GeomP(1, 1), 2, static_cast<float>(Pi / 2)), GeomP(3, 1), 1e-6);
  EXPECT_EQ(OffsetCoord(GeomP(1, 1), 2, 3), GeomP(3, 4));
  EXPECT_EQ(InterpolateCoord(GeomP(0, 0), GeomP(10, 20), 0.25), GeomP(2.5, 5));
  EXPECT_EQ(ScaleCoord(GeomP(2, 4), 0.5f), GeomP(1, 2));
  EXPECT_EQ(PointAtScaledDistance(GeomP(0, 0), GeomP(10, 20), 0.5f), GeomP(5, 10));
  EXPECT_EQ(RoundCoord(GeomP(1.0005, 2.0015)), GeomP(1.0, 2.002));
  EXPECT_EQ(RoundCoord(GeomP(1e300, -0.0004)), GeomP(1e300, 0));
}

TEST(GeomPoints, FeetOfPerpendicularsAndSegmentDistances) {
  struct Case {
    TMapCoordF P, A, B, Foot;
  } cases[] = {
      {GeomP(5, 3), GeomP(0, 0), GeomP(0, 10), GeomP(0, 3)},        // horizontal in Y: (A.Y, P.X)
      {GeomP(5, 3), GeomP(0, 1), GeomP(10, 1), GeomP(5, 1)},        // vertical: (P.Y, A.X)
      {GeomP(0, 2), GeomP(0, 0), GeomP(2, 2), GeomP(1, 1)},         // |k| = 1
      {GeomP(4, 0), GeomP(0, 0), GeomP(1, 3), GeomP(0.4, 1.2)},     // |k| < 1
      {GeomP(0, 4), GeomP(0, 0), GeomP(3, 1), GeomP(1.2, 0.4)},     // |k| > 1
      {GeomP(7, 7), GeomP(2, 2), GeomP(2, 2), GeomP(2, 2)},         // degenerate
  };
  for (const auto& c : cases) ExpectNearGeom(ProjectPointOnLine(c.P, c.A, c.B), c.Foot, 1e-12);
  EXPECT_EQ(DistanceToSegment(GeomP(5, 3), GeomP(0, 0), GeomP(0, 10)), 5);
  EXPECT_EQ(DistanceToSegment(GeomP(0, 13), GeomP(0, 0), GeomP(0, 10)), 3);
  EXPECT_EQ(DistanceToSegment(GeomP(4, -3), GeomP(0, 0), GeomP(0, 10)), 5);
  EXPECT_EQ(NearestPointOnSegment(GeomP(4, -3), GeomP(0, 0), GeomP(0, 10)), GeomP(0, 0));
  EXPECT_EQ(NearestPointOnSegment(GeomP(4, 30), GeomP(0, 0), GeomP(0, 10)), GeomP(0, 10));
  EXPECT_EQ(NearestPointOnSegment(GeomP(4, 3), GeomP(0, 0), GeomP(0, 10)), GeomP(0, 3));
  EXPECT_EQ(NearestPointOnSegment(GeomP(4, 3), GeomP(1, 1), GeomP(1, 1)), GeomP(1, 1));
  EXPECT_EQ(LineXAtY(GeomP(0, 0), GeomP(10, 20), 5), 10);
  EXPECT_EQ(LineXAtY(GeomP(3, 1), GeomP(3, 9), 3), 0);  // horizontal: no X, the null result
}

TEST(GeomPoints, LineAndSegmentIntersections) {
  EXPECT_EQ(LinesIntersection(S(GeomP(0, 0), GeomP(0, 10)), S(GeomP(-5, 3), GeomP(5, 3))), GeomP(0, 3));
  EXPECT_EQ(LinesIntersection(S(GeomP(0, 0), GeomP(10, 10)), S(GeomP(0, 10), GeomP(10, 0))), GeomP(5, 5));
  EXPECT_EQ(LinesIntersection(S(GeomP(0, 0), GeomP(0, 10)), S(GeomP(1, 0), GeomP(1, 10))), GeomP(0, 0));  // parallel
  EXPECT_EQ(LinesIntersection(S(GeomP(2, 2), GeomP(2, 2)), S(GeomP(1, 0), GeomP(1, 10))), GeomP(0, 0));  // degenerate

  struct Case {
    TAbscissa A, B;
    int R;
    TMapCoordF Pp, Qq;
  } cases[] = {
      {S(GeomP(0, 0), GeomP(0, 10)), S(GeomP(0, 10), GeomP(5, 10)), 0, {}, {}},               // shared end point only
      {S(GeomP(0, 0), GeomP(0, 10)), S(GeomP(0, 5), GeomP(5, 5)), 1, GeomP(0, 5), {}},             // T-junction
      {S(GeomP(0, 0), GeomP(10, 10)), S(GeomP(0, 10), GeomP(10, 0)), 1, GeomP(5, 5), {}},          // crossing
      {S(GeomP(0, 0), GeomP(0, 10)), S(GeomP(0, 5), GeomP(0, 15)), 2, GeomP(0, 5), GeomP(0, 10)},      // overlap, same way
      {S(GeomP(0, 0), GeomP(0, 10)), S(GeomP(0, 15), GeomP(0, 5)), 3, GeomP(0, 5), GeomP(0, 10)},      // overlap, opposite
      {S(GeomP(0, 0), GeomP(0, 10)), S(GeomP(0, 10), GeomP(0, 15)), 0, {}, {}},                // collinear touch
      {S(GeomP(0, 0), GeomP(0, 10)), S(GeomP(1, 0), GeomP(1, 10)), 0, {}, {}},                 // parallel apart
      {S(GeomP(0, 0), GeomP(10, 0)), S(GeomP(5, 0.0005), GeomP(20, 0.0005)), 2, GeomP(5, 0), GeomP(10, 0)},  // within tolerance
      {S(GeomP(0, 0), GeomP(10, 10)), S(GeomP(20, 0), GeomP(30, -10)), 0, {}, {}},             // lines meet off the segments
      {S(GeomP(1, 1), GeomP(1, 1)), S(GeomP(0, 0), GeomP(5, 5)), 0, {}, {}},                   // degenerate first segment
  };
  for (const auto& c : cases) {
    TMapCoordF p, q;
    const int r = AbscissaeIntersection(c.A, c.B, p, q);
    EXPECT_EQ(r, c.R) << c.A.P1.Y << "," << c.A.P1.X << " " << c.B.P1.Y << "," << c.B.P1.X;
    if (r >= 1) ExpectNearGeom(p, c.Pp, 1e-9);
    if (r >= 2) ExpectNearGeom(q, c.Qq, 1e-9);
  }
  TMapCoordF p, q;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(AbscissaeIntersection(S(GeomP(0, 0), GeomP(nan, 1)), S(GeomP(0, 0), GeomP(1, 1)), p, q), 0);
}

TEST(GeomPoints, CirclesMeetOnThePromisedSide) {
  const TMapCoordF c1 = GeomP(100, 100), c2 = GeomP(100, 110);
  const TMapCoordF a = CircleCircleIntersection(c1, c2, true, 6, 8);
  const TMapCoordF b = CircleCircleIntersection(c1, c2, false, 6, 8);
  EXPECT_NEAR(CoordDistance(a, c1), 6, 1e-9);
  EXPECT_NEAR(CoordDistance(a, c2), 8, 1e-9);
  EXPECT_NEAR(CoordDistance(b, c2), 8, 1e-9);
  EXPECT_GT(SignedDistanceToLine(a, c1, c2), 0);
  EXPECT_LT(SignedDistanceToLine(b, c1, c2), 0);
  EXPECT_EQ(CircleCircleIntersection(c1, c2, true, 4, 6), GeomP(0, 0));   // only touching
  EXPECT_EQ(CircleCircleIntersection(c1, c2, true, 1, 2), GeomP(0, 0));   // apart
  EXPECT_EQ(CircleCircleIntersection(c1, c1, true, 5, 5), GeomP(0, 0));   // concentric
  EXPECT_EQ(CircleCircleIntersection(c1, c2, true, 0, 15), GeomP(0, 0));  // no radius

  const TAbscissa line = S(GeomP(100, 100), GeomP(100, 120));  // along +X
  const TMapCoordF f = CircleLineIntersection(GeomP(103, 110), line, true, 5);
  const TMapCoordF g = CircleLineIntersection(GeomP(103, 110), line, false, 5);
  ExpectNearGeom(f, GeomP(100, 114), 1e-9);  // further along P1→P2
  ExpectNearGeom(g, GeomP(100, 106), 1e-9);
  ExpectNearGeom(CircleLineIntersection(GeomP(97, 110), line, true, 5), GeomP(100, 114), 1e-9);
  EXPECT_EQ(CircleLineIntersection(GeomP(103, 110), line, true, 2), GeomP(0, 0));   // too far
  EXPECT_EQ(CircleLineIntersection(GeomP(0, 110), line, true, 5), GeomP(0, 0));     // centre at Y = 0
  EXPECT_EQ(CircleLineIntersection(GeomP(103, 110), S(GeomP(100, 100), GeomP(100, 100)), true, 5), GeomP(0, 0));
}

TEST(GeomAngles, AnglesAndNormalisation) {
  EXPECT_NEAR(DirectionAngle(GeomP(0, 0), GeomP(1, 0), true), Pi / 2, 1e-6);
  EXPECT_NEAR(DirectionAngle(GeomP(0, 0), GeomP(0, -1), true), Pi, 1e-6);
  EXPECT_NEAR(DirectionAngle(GeomP(0, 0), GeomP(0, 1), true), TwoPi, 1e-6);
  EXPECT_EQ(DirectionAngle(GeomP(0, 0), GeomP(0, 1), false), 0);
  EXPECT_NEAR(DirectionAngle(GeomP(0, 0), GeomP(-1, 0), true), 3 * Pi / 2, 1e-6);
  EXPECT_NEAR(DirectionAngle(GeomP(0, 0), GeomP(-1, 0), false), Pi / 2, 1e-6);
  EXPECT_NEAR(SegmentAzimuth(S(GeomP(5, 5), GeomP(6, 6)), true), Pi / 4, 1e-6);
  EXPECT_EQ(Angle3Points(GeomP(1, 1), GeomP(1, 1), GeomP(2, 3), true), 0);  // A at the vertex
  EXPECT_NEAR(Angle3Points(GeomP(0, 1), GeomP(0, 0), GeomP(1, 0), true), Pi / 2, 1e-6);
  EXPECT_NEAR(Angle3Points(GeomP(0, 1), GeomP(0, 0), GeomP(1, 0), false), 3 * Pi / 2, 1e-6);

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
  const TMapRectF r{GeomP(0, 0), GeomP(2, 4), 0};
  EXPECT_EQ(MapRectCentre(r), GeomP(1, 2));
  EXPECT_EQ(MapRectSizeY(r), 2);
  EXPECT_EQ(MapRectSizeX(r), 4);
  EXPECT_TRUE(PointInRect(GeomP(2.00005, 1), r));
  EXPECT_FALSE(PointInRect(GeomP(2.0002, 1), r));
  EXPECT_TRUE(RectIntersect(r, TMapRectF{GeomP(2, 4), GeomP(3, 5), 0}));  // sharing a corner
  EXPECT_FALSE(RectIntersect(r, TMapRectF{GeomP(2.1, 0), GeomP(3, 5), 0}));
  EXPECT_TRUE(RectInRect(TMapRectF{GeomP(1, 1), GeomP(2, 4), 0}, r));
  EXPECT_FALSE(RectInRect(TMapRectF{GeomP(1, 1), GeomP(2, 5), 0}, r));
  const TMapRectF i = GetRectIntersection(r, TMapRectF{GeomP(1, 3), GeomP(5, 5), 0});
  EXPECT_EQ(i.P1, GeomP(1, 3));
  EXPECT_EQ(i.P2, GeomP(2, 4));
  EXPECT_TRUE(MapRectIsNull(GetRectIntersection(r, TMapRectF{GeomP(5, 5), GeomP(6, 6), 0})));

  EXPECT_EQ(MapRectIncludePoint(r, GeomP(0, 0)).P2, r.P2);  // the null point adds nothing
  const TMapRectF grown = MapRectIncludePoint(r, GeomP(-1, 7));
  EXPECT_EQ(grown.P1, GeomP(-1, 0));
  EXPECT_EQ(grown.P2, GeomP(2, 7));
  const TMapRectF fromNull = MapRectIncludePoint(TMapRectF{}, GeomP(5, 6));
  EXPECT_EQ(fromNull.P1, GeomP(5, 6));
  EXPECT_EQ(MapRectUnion(r, TMapRectF{}).P2, r.P2);
  EXPECT_EQ(MapRectUnion(r, TMapRectF{GeomP(3, 3), GeomP(5, 6), 0}).P2, GeomP(5, 6));
  // An unturned rectangle unites as its polygon's corners included one by one, to the last bit,
  // whatever A's angle, corner order and distance from the origin (corners near the null point
  // among them).
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> far(-2e6, 2e6), near(-0.0002, 0.0002);
  std::uniform_int_distribution<int> pick(0, 5);
  const auto coord = [&] {
    const int k = pick(rng);
    return k == 0 ? GeomP(near(rng), near(rng)) : k == 1 ? GeomP(0, far(rng)) : GeomP(far(rng), far(rng));
  };
  for (int i = 0; i < 5000; ++i) {
    const TMapRectF a{coord(), coord(), pick(rng) < 2 ? 0.7f : 0.0f}, b{coord(), coord(), 0};
    TMapRectF want = a;
    if (!MapRectIsNull(b))
      for (const TMapCoordF& corner : MapRectToPolygon(b)) want = MapRectIncludePoint(want, corner);
    const TMapRectF got = MapRectUnion(a, b);
    ASSERT_TRUE(std::memcmp(&want.P1, &got.P1, sizeof want.P1) == 0 && std::memcmp(&want.P2, &got.P2, sizeof want.P2) == 0 &&
                want.Angle == got.Angle)
        << i;
  }
  const TMapRectF inf = MapRectInflate(r, 1, 2);
  EXPECT_EQ(inf.P1, GeomP(-1, -2));
  EXPECT_EQ(inf.P2, GeomP(3, 6));
  EXPECT_TRUE(MapRectIsNull(MapRectScale(r, 0)));
  const TMapRectF twice = MapRectScale(r, 2);
  ExpectNearGeom(twice.P1, GeomP(-1, -2));
  ExpectNearGeom(twice.P2, GeomP(3, 6));
  const TDynCoordFArray poly = MapRectToPolygon(r);
  ASSERT_EQ(poly.size(), 4u);
  ExpectNearGeom(poly[0], GeomP(0, 0));
  ExpectNearGeom(poly[1], GeomP(2, 0));
  ExpectNearGeom(poly[2], GeomP(2, 4));
  ExpectNearGeom(poly[3], GeomP(0, 4));
  EXPECT_EQ(RoundMapRect(TMapRectF{GeomP(0.0004, 1.0006), GeomP(2, 2), 0.5f}).P1, GeomP(0, 1.001));
}

TEST(GeomRects, RotatedRectangles) {
  const float a = static_cast<float>(Pi / 6);
  const TMapRectF axis{GeomP(10, 10), GeomP(12, 14), 0};
  const TMapRectF rot = MapRectRotateAtCentre(axis, a);
  EXPECT_EQ(rot.Angle, a);
  EXPECT_NEAR(MapRectSizeY(rot), 2, 1e-9);
  EXPECT_NEAR(MapRectSizeX(rot), 4, 1e-9);
  ExpectNearGeom(MapRectCentre(rot), GeomP(11, 12));
  EXPECT_TRUE(PointInRect(MapRectCentre(rot), rot));
  EXPECT_FALSE(PointInRect(GeomP(10, 10), rot));  // the old corner is outside once turned
  const TMapRectF back = MapRectRotateAtCentre(rot, 0);
  ExpectNearGeom(back.P1, axis.P1);
  ExpectNearGeom(back.P2, axis.P2);
  const TMapRectF b = MapRectBounds(rot);
  EXPECT_EQ(b.Angle, 0);
  for (const auto& c : MapRectToPolygon(rot)) EXPECT_TRUE(PointInRect(c, b));
  // A point outside a rotated rectangle is brought onto its border along the ray from the centre.
  const TMapCoordF far = GeomP(11 + 100 * std::sin(a), 12 + 100 * std::cos(a));
  const TMapCoordF mark = LocationMarkCoords(rot, far);
  EXPECT_NEAR(CoordDistance(mark, MapRectCentre(rot)), 2, 1e-9);
  ExpectNearGeom(LocationMarkCoords(rot, GeomP(11, 12.5)), GeomP(11, 12.5));
  const TMapRectF grown = MapRectIncludePoint(rot, far);
  EXPECT_EQ(grown.Angle, a);
  EXPECT_TRUE(PointInRect(far, grown));
  // A transformation that keeps right angles carries the rectangle with it.
  TTransformation t;
  t.Rotation(GeomP(0, 0), 0.25);
  t.Move(5, 5);
  const TMapRectF tr = TransformMapRect(axis, t);
  EXPECT_NEAR(tr.Angle, 0.25, 1e-6);
  ExpectNearGeom(tr.P1, t.T(axis.P1), 1e-9);
  ExpectNearGeom(tr.P2, t.T(axis.P2), 1e-9);
}

TEST(GeomRects, DifferentRotationsShowTheErrorBox) {
  BoxCatcher boxes;
  const TMapRectF a{GeomP(0, 0), GeomP(1, 1), 0}, b{GeomP(0, 0), GeomP(1, 1), 0.5f};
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
  EXPECT_TRUE(RectIntersect(b, MapRectRotateAtCentre(TMapRectF{GeomP(0.5, 0.5), GeomP(3, 3), 0}, 0.5f)));
  EXPECT_TRUE(Boxes.empty());
}
