// Curves and elliptic arcs.

#include <gtest/gtest.h>

#include <cmath>

#include "base/R_Curves.h"
#include "base/R_Geom.h"
#include "base/R_Polyline.h"

using namespace korvi;

namespace {
TMapCoordF CurveP(double y, double x) { return TMapCoordF{y, x}; }

void ExpectNearCurve(const TMapCoordF& a, const TMapCoordF& b, double tol = 1e-9) {
  EXPECT_NEAR(a.Y, b.Y, tol);
  EXPECT_NEAR(a.X, b.X, tol);
}
}  // namespace

TEST(GeomCurves, SegmentCounts) {
  EXPECT_EQ(ArcSegmentCount(10, 5, 1), 63);
  EXPECT_EQ(ArcSegmentCount(1000, 1, 1), 360);
  EXPECT_EQ(ArcSegmentCount(1, 1, 1), 36);
  EXPECT_EQ(ArcSegmentCount(10, 5, 0.0001), 120);
  EXPECT_EQ(ArcSegmentCount(10, 5, -3), 120);
  EXPECT_EQ(ArcSegmentCountForPixel(50, 10, 1), 40);
  EXPECT_EQ(ArcSegmentCountForPixel(2, 200, 1), 80);
  EXPECT_EQ(ArcSegmentCountForPixel(10, 10, 0.01), 293);
  EXPECT_EQ(ArcSegmentCountForPixel(10, 10, 0), 120);
}

TEST(GeomCurves, ArcPoints) {
  const TMapCoordF c = CurveP(100, 200);
  TDynCoordFArray whole = ArcCoords(c, 10, 10, 0, 0, 0, 0.01, 0);
  ASSERT_EQ(whole.size(), 293u);
  EXPECT_EQ(whole.front(), whole.back());
  for (const auto& p : whole) EXPECT_NEAR(CoordDistance(p, c), 10, 1e-9);
  EXPECT_EQ(ArcCoords(c, 10, 10, 0, 0, Pi / 2, 0, 120).size(), 30u);
  const TDynCoordFArray tiny = ArcCoords(c, 10, 10, 0, 0, 0.5, 0, 6);
  ASSERT_EQ(tiny.size(), 2u);
  ExpectNearCurve(tiny[0], CurveP(100, 210));
  ExpectNearCurve(tiny[1], CurveP(100 + 10 * std::sin(0.5), 200 + 10 * std::cos(0.5)));
  // Equal non-zero angles: a whole turn starting there.
  const TDynCoordFArray turn = ArcCoords(c, 10, 10, 0, 1, 1, 0, 120);
  EXPECT_EQ(turn.size(), 120u);
  ExpectNearCurve(turn.front(), EllipsePoint(c, 10, 10, 0, 1));
  ExpectNearCurve(turn.back(), turn.front(), 1e-9);
  // A rotated ellipse: the own X axis runs along Rotation.
  ExpectNearCurve(EllipsePoint(c, 2, 5, Pi / 2, 0), CurveP(105, 200));
  ExpectNearCurve(EllipsePoint(c, 2, 5, Pi / 2, Pi / 2), CurveP(100, 198));
  // Count is kept within 6 .. 3600.
  EXPECT_EQ(ArcCoords(c, 10, 10, 0, 0, 0, 0, 1000000).size(), 3600u);
  EXPECT_EQ(ArcCoords(c, 10, 10, 0, 0, 0, 0, -5).size(), 6u);

  const TDynCoordFArray sector = EllipseCoords(c, 10, 10, 0, 0, Pi / 2, 0, 120);
  EXPECT_EQ(sector.back(), c);
  EXPECT_EQ(sector.size(), 31u);
  const TDynCoordFArray full = EllipseCoords(c, 10, 10, 0, 0, 0, 0, 120);
  EXPECT_NE(full.back(), c);
}

TEST(GeomCurves, ParametricAngleOfAPoint) {
  const TMapCoordF c = CurveP(100, 200);
  for (double t : {0.3, 1.0, 2.5, 4.0, 6.0}) {
    const TMapCoordF p = EllipsePoint(c, 3, 7, 0.4, t);
    EXPECT_NEAR(EllipsePointAngle(c, p, 3, 7, 0.4), t, 2e-6) << t;
  }
  EXPECT_NEAR(EllipsePointAngle(c, EllipsePoint(c, 3, 7, 0.4, 0), 3, 7, 0.4), TwoPi, 1e-5);
  EXPECT_EQ(EllipsePointAngle(c, CurveP(1, 1), 0, 7, 0.4), 0);  // a flat ellipse has no angles
}

TEST(GeomCurves, TransformedEllipses) {
  const TMapCoordF c0 = CurveP(50, 60);
  {  // the identity keeps the description
    TMapCoordF c = c0;
    double b = 10, a = 5, rot = 0, s = 0.5, e = 1.0;
    TransformEllipse(c, b, a, rot, s, e, TTransformation{});
    EXPECT_EQ(c, c0);
    EXPECT_NEAR(b, 10, 1e-9);
    EXPECT_NEAR(a, 5, 1e-9);
    EXPECT_NEAR(rot, 0, 1e-9);
    EXPECT_NEAR(s, 0.5, 1e-6);
    EXPECT_NEAR(e, 1.0, 1e-6);
  }
  {  // AxisA longer than AxisB: the same shape described with the larger axis as AxisB
    TMapCoordF c = c0;
    double b = 5, a = 10, rot = 0, s = 0, e = 1.0;
    TransformEllipse(c, b, a, rot, s, e, TTransformation{});
    EXPECT_NEAR(b, 10, 1e-9);
    EXPECT_NEAR(a, 5, 1e-9);
    EXPECT_NEAR(rot, 3 * Pi / 2, 1e-9);
    EXPECT_NEAR(s, Pi / 2, 1e-6);
  }
  {  // a circle under a rotation: rotation 0, the arc's ends follow the points
    TMapCoordF c = c0;
    double b = 4, a = 4, rot = 0, s = 0.25, e = 1.25;
    TTransformation t;
    t.Rotation(CurveP(0, 0), 0.7);
    const TMapCoordF ps = t.T(EllipsePoint(c0, 4, 4, 0, 0.25));
    TransformEllipse(c, b, a, rot, s, e, t);
    EXPECT_EQ(rot, 0);
    ExpectNearCurve(EllipsePoint(c, b, a, rot, s), ps, 1e-5);
    EXPECT_NEAR(e - s, 1.0, 1e-5);
  }
  {  // a mirror exchanges start and end, so the arc keeps running with increasing angle
    TMapCoordF c = c0;
    double b = 3, a = 6, rot = 0.3, s = 0.2, e = 1.2;
    TTransformation t;
    t.Zoom(CurveP(0, 0), 1, -1);
    const TMapCoordF ps = t.T(EllipsePoint(c0, 3, 6, 0.3, 0.2));
    const TMapCoordF pe = t.T(EllipsePoint(c0, 3, 6, 0.3, 1.2));
    TransformEllipse(c, b, a, rot, s, e, t);
    ExpectNearCurve(EllipsePoint(c, b, a, rot, s), pe, 1e-5);
    ExpectNearCurve(EllipsePoint(c, b, a, rot, e), ps, 1e-5);
  }
  {  // a whole ellipse stays whole; a scaled one is checked point by point
    TMapCoordF c = c0;
    double b = 3, a = 6, rot = 0.3, s = 0, e = 0;
    TTransformation t;
    t.Make(CurveP(10, 20), 2, 0.5, 0.3, 1.1);
    TransformEllipse(c, b, a, rot, s, e, t);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 0);
    EXPECT_GE(b, a);
    for (double u : {0.0, 1.0, 2.0, 3.0, 4.0, 5.0}) {
      const TMapCoordF img = t.T(EllipsePoint(c0, 3, 6, 0.3, u));
      // the image point lies on the new ellipse
      TTransformation m;
      m.Rotation(c, -rot);
      const TMapCoordF q = m.T(img) - c;
      EXPECT_NEAR(q.X * q.X / (a * a) + q.Y * q.Y / (b * b), 1, 1e-9) << u;
    }
  }
  {  // a flat transformation leaves a null ellipse at the image of the centre
    TMapCoordF c = c0;
    double b = 3, a = 6, rot = 0.3, s = 0.1, e = 0.2;
    TTransformation t;
    t.K[1][0] = t.K[1][1] = 0;
    TransformEllipse(c, b, a, rot, s, e, t);
    EXPECT_EQ(c, CurveP(0, 60));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
  }
  {  // a zero axis: only the centre moves
    TMapCoordF c = c0;
    double b = 0, a = 6, rot = 0.3, s = 0.1, e = 0.2;
    TTransformation t;
    t.Move(1, 1);
    TransformEllipse(c, b, a, rot, s, e, t);
    EXPECT_EQ(c, CurveP(51, 61));
    EXPECT_EQ(rot, 0.3);
  }
}

TEST(GeomCurves, SplinesAndCurveElements) {
  ExpectNearCurve(BezierPoint(CurveP(0, 0), CurveP(1, 0), CurveP(1, 1), CurveP(0, 1), 0), CurveP(0, 0));
  ExpectNearCurve(BezierPoint(CurveP(0, 0), CurveP(1, 0), CurveP(1, 1), CurveP(0, 1), 1), CurveP(0, 1));
  ExpectNearCurve(BezierPoint(CurveP(0, 0), CurveP(1, 0), CurveP(1, 1), CurveP(0, 1), 0.5), CurveP(0.75, 0.5));

  const TDynCoordFArray three{CurveP(0, 0), CurveP(1, 1), CurveP(2, 0)};
  const TDynCoordFArray b3 = BSplineToCoords(three, 0.1);
  ASSERT_EQ(b3.size(), 2u);
  EXPECT_EQ(b3[0], CurveP(0, 0));
  EXPECT_EQ(b3[1], CurveP(2, 0));
  EXPECT_TRUE(BSplineToCoords(three, 0).empty());
  EXPECT_TRUE(BSplineToCoords({}, 1).empty());

  // A B-spline through a gentle zigzag runs from its second to its second-to-last point and
  // passes through every inner point.
  const TDynCoordFArray z{CurveP(0, 0), CurveP(0, 1), CurveP(1, 2), CurveP(0, 3), CurveP(1, 4), CurveP(1, 5)};
  const double step = PolylineLength(z) / z.size();
  const TDynCoordFArray bs = BSplineToCoords(z, step);
  EXPECT_EQ(bs.front(), z.front());
  EXPECT_EQ(bs.back(), z.back());
  for (int i = 1; i <= 4; ++i) {
    bool found = false;
    for (const auto& p : bs) found = found || p == z[i];
    EXPECT_TRUE(found) << i;
  }
  // Coinciding points add their start point only.
  TDynCoordFArray out;
  SmoothCurveToCoords({CurveP(0, 0), CurveP(1, 1), CurveP(1, 1), CurveP(2, 2)}, out, 0.33, 0.1);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], CurveP(1, 1));

  EXPECT_EQ(CurveToCoords({CurveP(0, 0), CurveP(0, 1), CurveP(0, 2), CurveP(0, 3)}, 0.5).size(), 1u);
  EXPECT_EQ(CurveToCoords({CurveP(0, 0), CurveP(0, 1), CurveP(0, 2), CurveP(0, 3)}, 0.5)[0], CurveP(0, 2));
  EXPECT_TRUE(CurveToCoords({CurveP(0, 0), CurveP(0, 1)}, 0.5).empty());
  EXPECT_TRUE(CurveToCoords({CurveP(0, 0), CurveP(0, 1), CurveP(0, 2)}, 0).empty());
  // Along a straight line the Akima curve stays on it and ends on the third-to-last point.
  TDynCoordFArray line;
  for (int i = 0; i < 8; ++i) line.push_back(CurveP(2 * i, 3 * i));
  const TDynCoordFArray cv = CurveToCoords(line, 0.7);
  EXPECT_EQ(cv.front(), line[2]);
  ExpectNearCurve(cv.back(), line[5], 1e-9);
  for (const auto& p : cv) EXPECT_NEAR(DistanceToLine(p, line[0], line[7]), 0, 1e-9);
  EXPECT_NEAR(AkimaTangentX(3, line), 3 / std::sqrt(13.0), 1e-12);
  EXPECT_NEAR(AkimaTangentY(3, line), 2 / std::sqrt(13.0), 1e-12);
  EXPECT_EQ(AkimaTangentX(1, line), 0);  // reads points I - 2 .. I + 2
}
