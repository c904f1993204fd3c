// Every geometry routine on awkward input: nothing, one or two points, repeated points,
// zero-length segments, values that are not numbers, infinite and huge coordinates. Each gives a
// defined result and none crashes or divides by zero (the sanitizer build checks the latter).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/R_AreaQuery.h"
#include "base/R_CoordText.h"
#include "base/R_Curves.h"
#include "base/R_Geom.h"
#include "base/R_Jtsk.h"
#include "base/R_Polyline.h"
#include "base/T_SweepLine.h"
#include "rtl/Exceptions.h"

using namespace korvi;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

TMapCoordF P(double y, double x) { return TMapCoordF{y, x}; }

std::vector<TDynCoordFArray> AwkwardLines() {
  return {
      {},
      {P(1, 1)},
      {P(1, 1), P(1, 1)},
      {P(0, 0), P(0, 0), P(0, 0)},
      {P(0, 0), P(0, 1)},
      {P(0, 0), P(0, 1), P(0, 1), P(0, 2)},
      {P(0, 0), P(NaN, 1), P(2, 2)},
      {P(0, 0), P(Inf, 1), P(2, -Inf)},
      {P(1e300, 1e300), P(-1e300, 1e300), P(-1e300, -1e300)},
      {P(1e15, 1e15), P(1e15 + 1, 1e15), P(1e15 + 1, 1e15 + 1), P(1e15, 1e15 + 1)},
      {P(5, 5), P(5, 6), P(5, 5), P(5, 6)},
  };
}

}  // namespace

TEST(GeomDegenerate, PointsSegmentsAndRectangles) {
  const std::vector<TMapCoordF> pts = {P(0, 0), P(NaN, 1), P(Inf, -Inf), P(1e300, -1e300), P(1, 1)};
  for (const auto& a : pts)
    for (const auto& b : pts) {
      TMapCoordF p, q;
      (void)CoordDistance(a, b);
      (void)UnitDirection(a, b);
      (void)CoordAlongSegment(a, b, 1, 1);
      (void)SignedDistanceToLine(P(1, 2), a, b);
      (void)StationOnLine(P(1, 2), a, b);
      (void)ProjectPointOnLine(P(1, 2), a, b);
      (void)DistanceToSegment(P(1, 2), a, b);
      (void)NearestPointOnSegment(P(1, 2), a, b);
      (void)LineXAtY(a, b, 0.5);
      (void)LinesIntersection(TAbscissa{a, b}, TAbscissa{P(0, 5), P(5, 0)});
      EXPECT_GE(AbscissaeIntersection(TAbscissa{a, b}, TAbscissa{P(0, 5), P(5, 0)}, p, q), 0);
      (void)CircleCircleIntersection(a, b, true, 1, 2);
      (void)CircleLineIntersection(P(3, 3), TAbscissa{a, b}, false, 2);
      (void)Angle3Points(a, P(0, 0), b, true);
      (void)DirectionAngle(a, b, false);
      (void)RoundCoord(a);
      TMapRectF r = MapRectIncludePoint(TMapRectF{a, b, 0.5f}, P(2, 2));
      (void)MapRectToPolygon(r);
      (void)MapRectBounds(r);
      (void)LocationMarkCoords(r, P(100, 100));
      (void)LocationMarkCoords(TMapRectF{P(1, 1), P(1, 1), 0}, P(0, 5));  // a rectangle of no size
      (void)TransformMapRect(r, TTransformation{});
      (void)MapRectScale(r, 2);
    }
  EXPECT_EQ(NormalizeAngle(NaN), 0);
  EXPECT_EQ(SnapAngle(NaN, 0.1, 0.01), 0);
  EXPECT_FALSE(AngleIsNull(NaN));
  EXPECT_EQ(VectorAngle(NaN, 0), 3 * Pi / 2);
}

TEST(GeomDegenerate, PointArrays) {
  TTransformation t;
  t.Rotation(P(0, 0), 0.3);
  const TMapRectF rect{P(0, 0), P(3, 3), 0};
  auto mark = [](const TMapCoordF&, float) {};
  auto mark3 = [](const TMapCoordF&, float, double) {};
  for (const auto& c : AwkwardLines()) {
    const TLines l{c, c};
    (void)PolylineLength(c);
    (void)PolylinePointAt(c, 1, 1);
    (void)PolylineAngleAt(c, 1);
    (void)DistanceToPolyline(P(1, 1), c);
    (void)NearestPointOnPolyline(P(1, 1), c);
    (void)NearestPointOnLines(l, P(1, 1));
    (void)StationingOnPolyline(P(1, 1), c);
    (void)CoordsRect(c, 0.4f);
    (void)LinesRect(l, 0);
    (void)LinesOverlapLength(l, l);
    (void)TransformCoords(c, t);
    (void)RoundCoordsI(c);
    (void)ReducePolyline(c, 0.5);
    (void)ReduceContour(c, 0.5);
    (void)ReduceAreaContours(l);
    (void)ParallelLine(c, 1, ParallelMaxAngle);
    (void)ParallelContour(c, -1, ParallelMaxAngle);
    (void)PolylineBand(c, -1, 1);
    (void)PolylinePart(c, 0.5, 1.5);
    (void)PolylineSection(c, 0.5, 1.5);
    (void)ClipLinesToRect(l, rect);
    (void)ClipAreasToRect(l, rect);
    (void)SplitByLine(l, P(0, 0), P(1, 1));
    (void)SplitLinesByLine(l, P(0, 0), P(0, 0));
    (void)MergeLines(l);
    (void)ChainLines(l);
    LinesMarkPositions(l, 1, mark, 0.5);
    LinesMarkPositions(l, 2, mark, 0);
    CrossOutMarks(c, mark, 0);
    PolylineMarkPosition(c, TStationing{true, 0, 10}, mark3, 0.5);
    PolylineMarkPosition(c, TStationing{false, 0, 1e30f}, mark3, 1e-30);
    LinesLabelPosition(l, mark3, 0);
    (void)BSplineToCoords(c, 0.1);
    (void)CurveToCoords(c, 0.1);
    (void)CoordsFirstHalf(c.data(), static_cast<int>(c.size()) - 1, true);
  }
  SUCCEED();
}

TEST(GeomDegenerate, CurvesConversionsAndTexts) {
  for (double v : {0.0, NaN, Inf, -1.0, 1e300}) {
    (void)ArcCoords(P(0, 0), v, 1, v, v, 1, v, 0);
    (void)EllipseCoords(P(0, 0), 1, v, 0, 0, v, 0.01, 10);
    (void)ArcSegmentCount(v, 1, v);
    (void)ArcSegmentCountForPixel(1, v, v);
    (void)EllipsePointAngle(P(0, 0), P(1, 1), v, 1, 0);
    TMapCoordF c = P(1, 1);
    double b = v, a = 2, r = 0, s = v, e = 1;
    TTransformation t;
    t.Zoom(P(0, 0), v, 1);
    TransformEllipse(c, b, a, r, s, e, t);
    TMapCoordF p;
    (void)WGS84ToJTSK(v, 15, p);
    double la, lo;
    (void)JTSKToWGS84(P(v, 1), la, lo);
    (void)MeridianConvergence(P(v, v));
    (void)DegreesToStr(1, v);
    (void)DegreesToStr(2, v);
    (void)AngleToStr(afDeg, 2, true, v);
    (void)DistanceToStr(cfJTSKmm, v);
    (void)CoordToText(P(v, v), cfJTSKcm, "%s %s");
  }
  EXPECT_EQ(ArcSegmentCount(NaN, 1, 1), 120);
  EXPECT_EQ(StrToDegrees("1e400"), 0);
  EXPECT_EQ(StrToDegrees("°'\"''"), 0);
}

TEST(GeomDegenerate, AreaQueries) {
  for (const auto& c : AwkwardLines()) {
    const TLines area{c};
    (void)PointInContour(P(1, 1), c);
    (void)ContourSignedArea(c);
    (void)DistanceToOutline(P(1, 1), area);
    try {
      (void)ContourArea(c);
      TMapCoordF lp;
      AreaLabelPoint(area, 3, lp);
    } catch (const Exception&) {
      // the odd-edge error is a defined answer for contours that cannot be paired
    }
    (void)AreasCrossing(area, {{P(0, 0), P(0, 2), P(2, 2), P(2, 0)}}, iaoUnion);
    (void)LinesAreaCrossing(area, {{P(0, 0), P(0, 2), P(2, 2), P(2, 0)}}, iloDifference);
  }
  SUCCEED();
}
