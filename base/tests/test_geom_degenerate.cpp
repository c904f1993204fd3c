// Every geometry routine on awkward input: nothing, one or two points, repeated points,
// zero-length segments, values that are not numbers, infinite and huge coordinates. Each gives a
// defined result, checked here as the rule the routine follows on such input (the documented
// fallback, a value that is not a number carried through, the ordinary answer where the input
// still allows one); none crashes or divides by zero (the sanitizer build checks the latter).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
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

TMapCoordF DegP(double y, double x) { return TMapCoordF{y, x}; }

bool HasNaN(const TMapCoordF& p) { return std::isnan(p.Y) || std::isnan(p.X); }
bool Finite(const TMapCoordF& p) { return std::isfinite(p.Y) && std::isfinite(p.X); }
bool Null(const TMapCoordF& p) { return p.Y == 0 && p.X == 0; }
// The same double, a value that is not a number included.
bool Same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }
bool Same(const TMapCoordF& a, const TMapCoordF& b) { return Same(a.Y, b.Y) && Same(a.X, b.X); }
bool Near(double a, double b, double rel = 1e-12) {
  return std::fabs(a - b) <= rel * std::max({1.0, std::fabs(a), std::fabs(b)});
}
bool Near(const TMapCoordF& a, const TMapCoordF& b, double rel = 1e-12) {
  return Near(a.Y, b.Y, rel) && Near(a.X, b.X, rel);
}
// Ordinary: finite and small enough that no product of coordinates overflows; Small: with
// millimetres to spare.
bool Ordinary(const TMapCoordF& p) { return Finite(p) && std::fabs(p.Y) < 1e100 && std::fabs(p.X) < 1e100; }
bool Small(const TDynCoordFArray& c) {
  return std::all_of(c.begin(), c.end(),
                     [](const TMapCoordF& p) { return Finite(p) && std::fabs(p.Y) < 1e9 && std::fabs(p.X) < 1e9; });
}
double Cross(const TMapCoordF& o, const TMapCoordF& a, const TMapCoordF& b) {
  return (a.Y - o.Y) * (b.X - o.X) - (a.X - o.X) * (b.Y - o.Y);
}

std::vector<TDynCoordFArray> AwkwardLines() {
  return {
      {},
      {DegP(1, 1)},
      {DegP(1, 1), DegP(1, 1)},
      {DegP(0, 0), DegP(0, 0), DegP(0, 0)},
      {DegP(0, 0), DegP(0, 1)},
      {DegP(0, 0), DegP(0, 1), DegP(0, 1), DegP(0, 2)},
      {DegP(0, 0), DegP(NaN, 1), DegP(2, 2)},
      {DegP(0, 0), DegP(Inf, 1), DegP(2, -Inf)},
      {DegP(1e300, 1e300), DegP(-1e300, 1e300), DegP(-1e300, -1e300)},
      {DegP(1e15, 1e15), DegP(1e15 + 1, 1e15), DegP(1e15 + 1, 1e15 + 1), DegP(1e15, 1e15 + 1)},
      {DegP(5, 5), DegP(5, 6), DegP(5, 5), DegP(5, 6)},
  };
}

}  // namespace

TEST(GeomDegenerate, PointsSegmentsAndRectangles) {
  const std::vector<TMapCoordF> pts = {DegP(0, 0), DegP(NaN, 1), DegP(Inf, -Inf), DegP(1e300, -1e300), DegP(1, 1)};
  const TMapCoordF q = DegP(1, 2);
  for (const auto& a : pts)
    for (const auto& b : pts) {
      const std::string tag = "(" + std::to_string(a.Y) + "," + std::to_string(a.X) + ")-(" +
                              std::to_string(b.Y) + "," + std::to_string(b.X) + ")";
      const bool nan = HasNaN(a) || HasNaN(b), ordinary = Ordinary(a) && Ordinary(b);
      // Distances: symmetric; not a number with such a coordinate (unless the other difference is
      // infinite, which wins), or for an infinite point against itself; infinite against an
      // infinite point.
      const double d = CoordDistance(a, b);
      EXPECT_TRUE(Same(d, CoordDistance(b, a))) << tag;
      if (nan) {
        EXPECT_TRUE(std::isnan(d) || d == Inf) << tag;
      } else if (Finite(a) && Finite(b)) {
        EXPECT_DOUBLE_EQ(d, std::hypot(b.Y - a.Y, b.X - a.X)) << tag;
      } else {
        EXPECT_TRUE(Same(a, b) ? std::isnan(d) : d == Inf) << tag;
      }
      // The direction: the null point unless the distance is a positive number.
      const TMapCoordF u = UnitDirection(a, b);
      const bool direction = d > 0 && std::isfinite(d);
      if (!direction) {
        EXPECT_TRUE(Null(u)) << tag;
      } else {
        EXPECT_TRUE(Near(u, DegP((b.Y - a.Y) / d, (b.X - a.X) / d))) << tag;
      }
      // A step along and one to the side of n; A itself without a direction.
      const TMapCoordF along = CoordAlongSegment(a, b, 1, 1);
      EXPECT_TRUE(direction ? Near(along, DegP(a.Y + u.Y - u.X, a.X + u.X + u.Y)) : Same(along, a)) << tag;
      // Distance to the line, station and projection.
      const double s = SignedDistanceToLine(q, a, b), st = StationOnLine(q, a, b);
      const TMapCoordF proj = ProjectPointOnLine(q, a, b);
      if (!(d >= CoordTolerance)) {  // no line: from A; no station
        EXPECT_TRUE(Same(s, CoordDistance(q, a))) << tag;
        EXPECT_EQ(st, 0) << tag;
      }
      if (ordinary && direction) {
        const TMapCoordF foot = DegP(q.Y + s * u.X, q.X - s * u.Y);  // back across to the line
        EXPECT_NEAR(Cross(a, b, foot), 0, 1e-9) << tag;
        EXPECT_TRUE(Near(proj, foot, 1e-9)) << tag;
        EXPECT_NEAR(st, (proj.Y - a.Y) * u.Y + (proj.X - a.X) * u.X, 1e-9) << tag;
        EXPECT_EQ(DistanceToLine(q, a, b), std::fabs(s)) << tag;
      } else if (ordinary) {
        EXPECT_TRUE(Same(proj, a)) << tag;
      } else if (nan) {  // a line along the coordinate that is a number takes q's other one
        EXPECT_TRUE(std::isnan(s) || s == CoordDistance(q, a)) << tag;
        EXPECT_TRUE(HasNaN(proj) || proj.Y == q.Y || proj.X == q.X) << tag;
      } else if (d >= CoordTolerance) {  // overflow gives numbers that are not, or a finite answer
        EXPECT_TRUE(std::isnan(s) || std::isfinite(s)) << tag;
      }
      // The nearest point of the segment and its distance.
      const double ds = DistanceToSegment(q, a, b);
      const TMapCoordF near = NearestPointOnSegment(q, a, b);
      if (ordinary) {
        EXPECT_NEAR(ds, CoordDistance(q, near), 1e-12) << tag;
        EXPECT_LE(ds, std::min(CoordDistance(q, a), CoordDistance(q, b)) + 1e-12) << tag;
        EXPECT_NEAR(Cross(a, b, near), 0, 1e-9) << tag;
      } else if (HasNaN(a)) {
        EXPECT_TRUE(std::isnan(ds)) << tag;
        EXPECT_TRUE(Same(near, a)) << tag;
      } else {
        EXPECT_TRUE(Same(near, a) || Same(near, b)) << tag;  // an end, when the segment is not usable
        EXPECT_FALSE(std::isnan(ds)) << tag;
      }
      // X at Y: 0 for a horizontal line, a number on the line otherwise.
      const double x = LineXAtY(a, b, 0.5);
      if (a.Y == b.Y) {
        EXPECT_EQ(x, 0) << tag;
      } else if (ordinary) {
        EXPECT_NEAR(Cross(a, b, DegP(0.5, x)), 0, 1e-9) << tag;
      } else {
        EXPECT_TRUE(std::isnan(x) || std::isfinite(x)) << tag;
      }
      // The lines through AB and through (0,5)-(5,0): the point of both, or the null point.
      const TMapCoordF li = LinesIntersection(TAbscissa{a, b}, TAbscissa{DegP(0, 5), DegP(5, 0)});
      if (!Null(li)) {
        EXPECT_NEAR(Cross(a, b, li), 0, 1e-9) << tag;
        EXPECT_NEAR(li.Y + li.X, 5, 1e-9) << tag;
      } else {
        EXPECT_TRUE(!ordinary || !direction || Near(Cross(a, b, DegP(a.Y + 1, a.X - 1)), 0)) << tag;
      }
      // The segment from (0,5) to (5,0) misses every segment here (it passes (2.5, 2.5)).
      TMapCoordF p1, p2;
      EXPECT_EQ(AbscissaeIntersection(TAbscissa{a, b}, TAbscissa{DegP(0, 5), DegP(5, 0)}, p1, p2), 0) << tag;
      EXPECT_TRUE(Null(p1) && Null(p2)) << tag;
      // Circles of radii 1 and 2 meet only where the centres are between 1 and 3 apart.
      const TMapCoordF cc = CircleCircleIntersection(a, b, true, 1, 2);
      if (d > 1 && d < 3) {
        EXPECT_NEAR(CoordDistance(cc, a), 1, 1e-12) << tag;
        EXPECT_NEAR(CoordDistance(cc, b), 2, 1e-12) << tag;
        EXPECT_GT(Cross(a, b, cc), 0) << tag;
      } else {
        EXPECT_TRUE(Null(cc)) << tag;
      }
      // The circle routine takes only lines and centres of positive coordinates: none here.
      EXPECT_TRUE(Null(CircleLineIntersection(DegP(3, 3), TAbscissa{a, b}, false, 2))) << tag;
      // Angles at (0,0), or from A to B: 0 without a direction, never a number that is not.
      const float a3 = Angle3Points(a, DegP(0, 0), b, true), dir = DirectionAngle(a, b, false);
      EXPECT_EQ(a3, 0) << tag;  // one of the arms has no length, or both are the same
      if (direction && ordinary) {
        EXPECT_NEAR(std::cos(dir), u.X, 1e-6) << tag;
      } else {
        EXPECT_EQ(dir, 0) << tag;
      }
      // Rounding: thousandths of finite coordinates, others unchanged.
      const TMapCoordF rc = RoundCoord(a);
      EXPECT_TRUE(Ordinary(a) ? Same(rc, DegP(std::nearbyint(a.Y * 1000) / 1000, std::nearbyint(a.X * 1000) / 1000))
                              : Same(rc, a))
          << tag;
      // A rotated rectangle grown to take (2, 2) in: it then holds the point, its bounds hold its
      // corners; with a coordinate that is not a number everything is not a number.
      const TMapRectF r = MapRectIncludePoint(TMapRectF{a, b, 0.5f}, DegP(2, 2));
      const TDynCoordFArray corners = MapRectToPolygon(r);
      const TMapRectF bounds = MapRectBounds(r);
      ASSERT_EQ(corners.size(), 4u) << tag;
      if (ordinary) {
        EXPECT_TRUE(PointInRect(DegP(2, 2), MapRectInflate(r, 1e-9, 1e-9))) << tag;
        for (const auto& c : corners) {
          EXPECT_GE(c.Y, bounds.P1.Y - 1e-9) << tag;
          EXPECT_LE(c.X, bounds.P2.X + 1e-9) << tag;
        }
        // A point outside goes onto the border, on its ray from the centre.
        const TMapCoordF m = LocationMarkCoords(r, DegP(100, 100)), c = MapRectCentre(r);
        EXPECT_NEAR(Cross(c, DegP(100, 100), m), 0, 1e-6) << tag;
        EXPECT_TRUE(PointInRect(m, MapRectInflate(r, 1e-9, 1e-9))) << tag;
        const TMapRectF twice = MapRectScale(r, 2);
        EXPECT_NEAR(CoordDistance(twice.P1, twice.P2), 2 * CoordDistance(r.P1, r.P2), 1e-9) << tag;
        EXPECT_TRUE(Near(MapRectCentre(twice), c, 1e-9)) << tag;
      } else if (HasNaN(a) || HasNaN(b) || !Finite(a) || !Finite(b)) {
        EXPECT_TRUE(HasNaN(r.P1) && HasNaN(r.P2)) << tag;
        EXPECT_TRUE(HasNaN(bounds.P1) && HasNaN(LocationMarkCoords(r, DegP(100, 100)))) << tag;
      }
      EXPECT_EQ(r.Angle, 0.5f) << tag;
      // A rectangle of no size keeps every mark on its one point.
      EXPECT_EQ(LocationMarkCoords(TMapRectF{DegP(1, 1), DegP(1, 1), 0}, DegP(0, 5)), DegP(1, 1)) << tag;
      const TMapRectF moved = TransformMapRect(r, TTransformation{});
      if (ordinary) {
        EXPECT_TRUE(Near(MapRectCentre(moved), MapRectCentre(r), 1e-9)) << tag;
      }
    }
  EXPECT_EQ(NormalizeAngle(NaN), 0);
  EXPECT_EQ(SnapAngle(NaN, 0.1, 0.01), 0);
  EXPECT_FALSE(AngleIsNull(NaN));
  EXPECT_EQ(VectorAngle(NaN, 0), 3 * Pi / 2);
}

TEST(GeomDegenerate, PointArrays) {
  TTransformation t;
  t.Rotation(DegP(0, 0), 0.3);
  const TMapRectF rect{DegP(0, 0), DegP(3, 3), 0};
  // What the awkward lines give, one row each (the lines in the order of AwkwardLines): the length,
  // the overlap of the pair of copies with itself, the distance from (1, 1), the counts of points
  // kept by simplification (polyline, contour), of the offset line and band, and the marks placed
  // (mode 1, a cross-out mark, stations 0..10 every 0.5, labels).
  struct Row {
    double Length, Overlap, Distance;
    std::size_t Reduced, ReducedContour, Offset, Band;
    int Marks, Stations, Labels;
  };
  const Row rows[] = {
      {0, 0, 1e300, 0, 0, 0, 0, 2, 20, 0},
      {0, 0, 1e300, 0, 0, 0, 0, 2, 20, 0},  // no segment: no distance either
      {0, 0, 0, 0, 0, 0, 0, 2, 20, 2},
      {0, 0, std::sqrt(2.0), 0, 0, 0, 0, 2, 20, 2},
      {1, 4, 1, 2, 0, 2, 4, 6, 20, 2},
      {2, 8, 1, 2, 0, 2, 4, 10, 20, 2},
      {NaN, 0, std::sqrt(2.0), 3, 3, 4, 7, 2, 20, 2},
      {Inf, 0, std::sqrt(2.0), 3, 3, 4, 8, 2, 20, 2},
      {4e300, 1.6e301, 1e300, 3, 3, 4, 7, 2000002, 20, 2},
      {3, 12, std::sqrt(2.0) * 1e15, 3, 4, 4, 8, 14, 20, 2},
      {3, 36, std::hypot(4, 4), 4, 0, 6, 12, 14, 20, 2},
  };
  const auto lines = AwkwardLines();
  ASSERT_EQ(std::size(rows), lines.size());
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const auto& c = lines[k];
    const Row& row = rows[k];
    const std::string tag = "line " + std::to_string(k);
    const TLines l{c, c};
    const bool finite = std::all_of(c.begin(), c.end(), [](const TMapCoordF& p) { return Finite(p); });
    EXPECT_TRUE(Same(PolylineLength(c), row.Length)) << tag;
    EXPECT_TRUE(Same(LinesLength(l), 2 * row.Length)) << tag;
    EXPECT_TRUE(Same(LinesOverlapLength(l, l), row.Overlap)) << tag;
    EXPECT_TRUE(Near(DistanceToPolyline(DegP(1, 1), c), row.Distance)) << tag;
    // Positions along the line: a point of the line (or the null point without one) and an angle
    // in 0 .. 2 pi.
    const TMapCoordF at = PolylinePointAt(c, 1, 1);
    const float angle = PolylineAngleAt(c, 1);
    EXPECT_TRUE(angle >= 0 && angle <= TwoPi + 1e-6) << tag;
    if (c.empty() || (c.size() == 1)) { EXPECT_TRUE(Null(at)) << tag; }
    // The nearest point: none without points, the one point of a line of one.
    const TMapCoordF nearest = NearestPointOnPolyline(DegP(1, 1), c);
    if (c.empty()) {
      EXPECT_TRUE(Null(nearest)) << tag;
    } else if (c.size() == 1) {
      EXPECT_TRUE(Same(nearest, c[0])) << tag;
    } else if (Small(c)) {
      EXPECT_TRUE(Near(CoordDistance(DegP(1, 1), nearest), row.Distance)) << tag;
    }
    if (Small(c)) { EXPECT_TRUE(Same(NearestPointOnLines(l, DegP(1, 1)), nearest)) << tag; }
    const double station = StationingOnPolyline(DegP(1, 1), c);
    if (finite) {
      EXPECT_TRUE(station >= 0 && station <= row.Length + 1e-9) << tag;
    }
    // Bounding rectangles hold every point but the null point (which stands for no point); with a
    // point that is not a number they are not numbers either.
    const TMapRectF lr = LinesRect(l, 0);
    if (c.empty()) {
      EXPECT_TRUE(Null(lr.P1) && Null(lr.P2)) << tag;
    } else if (Small(c)) {
      for (const auto& p : c)
        if (!p.IsNull()) {
          EXPECT_TRUE(PointInRect(p, lr)) << tag;
          EXPECT_TRUE(PointInRect(p, MapRectInflate(CoordsRect(c, 0.4f), 1e-6, 1e-6))) << tag;
        }
    } else if (HasNaN(c[1])) {
      EXPECT_TRUE(HasNaN(lr.P1) && HasNaN(CoordsRect(c, 0.4f).P1)) << tag;
    }
    // Point by point: transformation and rounding keep the count.
    const TDynCoordFArray moved = TransformCoords(c, t);
    ASSERT_EQ(moved.size(), c.size()) << tag;
    for (std::size_t i = 0; i < c.size(); ++i)
      if (Ordinary(c[i])) { EXPECT_TRUE(Near(moved[i], t.T(c[i]))) << tag; }
    EXPECT_EQ(RoundCoordsI(c).size(), c.size()) << tag;
    // Simplification, offsets and bands: the counts of the row; an offset line keeps its distance.
    EXPECT_EQ(ReducePolyline(c, 0.5).size(), row.Reduced) << tag;
    EXPECT_EQ(ReduceContour(c, 0.5).size(), row.ReducedContour) << tag;
    const TDynCoordFArray offset = ParallelLine(c, 1, ParallelMaxAngle);
    EXPECT_EQ(offset.size(), row.Offset) << tag;
    if (Small(c) && row.Length > 0)
      for (const auto& p : offset) { EXPECT_NEAR(DistanceToPolyline(p, c), 1, 1e-9) << tag; }
    EXPECT_EQ(PolylineBand(c, -1, 1).size(), row.Band) << tag;
    if (c.size() < 3) { EXPECT_TRUE(ParallelContour(c, -1, ParallelMaxAngle).empty()) << tag; }
    // Parts: from 0.5 to 1.5 along the line, within its length.
    const TDynCoordFArray part = PolylinePart(c, 0.5, 1.5), section = PolylineSection(c, 0.5, 1.5);
    if (finite && row.Length >= 1.5 && row.Length < 1e6) {
      EXPECT_NEAR(PolylineLength(part), 1, 1e-9) << tag;
      EXPECT_NEAR(PolylineLength(section), 1, 1e-9) << tag;
    } else if (finite && row.Length < 1e6) {
      EXPECT_NEAR(PolylineLength(part), std::max(0.0, row.Length - 0.5), 1e-9) << tag;
    }
    // Clipping by the rectangle (0,0)-(3,3): what is left lies in it.
    for (const auto& piece : ClipLinesToRect(l, rect))
      for (const auto& p : piece)
        if (Finite(p)) { EXPECT_TRUE(PointInRect(p, rect)) << tag; }
    for (const auto& piece : ClipAreasToRect(l, rect))
      for (const auto& p : piece)
        if (Finite(p)) { EXPECT_TRUE(PointInRect(p, rect)) << tag; }
    // Splitting by a line through no segment gives no piece; by the line (0,0)-(1,1) the pieces
    // are parts of the line.
    EXPECT_TRUE(SplitLinesByLine(l, DegP(0, 0), DegP(0, 0)).size() <= 2) << tag;
    for (const auto& piece : SplitByLine(l, DegP(0, 0), DegP(1, 1)))
      if (finite) { EXPECT_LE(PolylineLength(piece), row.Length + 1e-9) << tag; }
    // Joining the line with its copy: one line through every point of both.
    const TLines merged = MergeLines(l);
    const TDynCoordFArray chained = ChainLines(l);
    if (c.empty()) {
      EXPECT_TRUE(merged.empty() && chained.empty()) << tag;
    } else {
      ASSERT_EQ(merged.size(), 1u) << tag;
      EXPECT_EQ(merged[0].size(), 2 * c.size() - 1) << tag;  // the shared end once
      EXPECT_GE(chained.size(), 2 * c.size() - 1) << tag;
    }
    // Curves: a spline through the points keeps the ends.
    const TDynCoordFArray spline = BSplineToCoords(c, 0.1);
    if (!c.empty()) {
      ASSERT_GE(spline.size(), 2u) << tag;
      EXPECT_TRUE(Same(spline.front(), c.front())) << tag;
    }
    EXPECT_LE(CurveToCoords(c, 0.1).size(), c.empty() ? 0u : spline.size()) << tag;
    EXPECT_EQ(CoordsFirstHalf(c.data(), static_cast<int>(c.size()) - 1, true).size(),
              c.size() < 2 ? 0 : c.size() / 2 + 1)
        << tag;
    // Marks: every mark callback gets the counts of the row, at points of the line.
    int marks = 0, keep = 0, cross = 0, stations = 0, far = 0, labels = 0;
    LinesMarkPositions(l, 1, [&](const TMapCoordF&, float) { ++marks; }, 0.5);
    LinesMarkPositions(l, 2, [&](const TMapCoordF&, float) { ++keep; }, 0);
    LinesMarkPositions(l, 0, [&](const TMapCoordF&, float) { ++keep; }, 0.5);  // mode 0 draws nothing
    CrossOutMarks(c, [&](const TMapCoordF&, float) { ++cross; }, 0);
    PolylineMarkPosition(c, TStationing{true, 0, 10}, [&](const TMapCoordF&, float, double s) {
      EXPECT_EQ(std::fmod(s, 0.5), 0) << tag;
      ++stations;
    }, 0.5);
    PolylineMarkPosition(c, TStationing{false, 0, 1e30f}, [&](const TMapCoordF&, float, double) { ++far; }, 1e-30);
    LinesLabelPosition(l, [&](const TMapCoordF&, float, double run) {
      EXPECT_TRUE(run >= 0 || (!finite && run == -1)) << tag;  // -1: no straight run found
      ++labels;
    }, 0);
    EXPECT_EQ(marks, row.Marks) << tag;
    EXPECT_EQ(keep, 2) << tag;  // one mark per line without a spacing
    EXPECT_EQ(cross, 1) << tag;
    EXPECT_EQ(stations, row.Stations) << tag;
    EXPECT_EQ(far, 0) << tag;  // more marks than a line takes: none
    EXPECT_EQ(labels, row.Labels) << tag;
  }
}

TEST(GeomDegenerate, CurvesConversionsAndTexts) {
  for (double v : {0.0, NaN, Inf, -1.0, 1e300}) {
    const std::string tag = "v " + std::to_string(v);
    const bool finite = std::isfinite(v);
    // Arcs and ellipses: points that are numbers exactly when the parameters are.
    const TDynCoordFArray arc = ArcCoords(DegP(0, 0), v, 1, v, v, 1, v, 0);
    ASSERT_FALSE(arc.empty()) << tag;
    EXPECT_EQ(std::all_of(arc.begin(), arc.end(), [](const TMapCoordF& p) { return Finite(p); }), finite) << tag;
    const TDynCoordFArray ell = EllipseCoords(DegP(0, 0), 1, v, 0, 0, v, 0.01, 10);
    ASSERT_FALSE(ell.empty()) << tag;
    EXPECT_EQ(std::all_of(ell.begin(), ell.end(), [](const TMapCoordF& p) { return Finite(p); }), finite) << tag;
    // Segment counts: the most (120) unless a finite huge radius asks for few.
    EXPECT_EQ(ArcSegmentCount(v, 1, v), v == 1e300 ? 36 : 120) << tag;
    EXPECT_EQ(ArcSegmentCountForPixel(1, v, v), v == 1e300 ? 36 : 120) << tag;
    const double pa = EllipsePointAngle(DegP(0, 0), DegP(1, 1), v, 1, 0);
    EXPECT_TRUE(pa >= 0 && pa <= TwoPi + 1e-6) << tag;  // 2 pi, in single precision, along +X
    // An ellipse through a zoom by v: a number that is not a number makes the axes so.
    TMapCoordF c = DegP(1, 1);
    double b = v, a = 2, r = 0, s = v, e = 1;
    TTransformation t;
    t.Zoom(DegP(0, 0), v, 1);
    TransformEllipse(c, b, a, r, s, e, t);
    EXPECT_EQ(c.X, 1) << tag;
    if (v == -1) {
      EXPECT_EQ(c.Y, -1) << tag;
      EXPECT_EQ(b, 2) << tag;
      EXPECT_EQ(a, 1) << tag;
    } else if (!finite || v == 1e300) {
      EXPECT_TRUE(std::isnan(b) && std::isnan(a)) << tag;
    }
    // The national grid: nothing outside the grid's window, a failed search for the grid's
    // origin region and for points that are not numbers.
    TMapCoordF p{7, 7};
    EXPECT_FALSE(WGS84ToJTSK(v, 15, p)) << tag;
    EXPECT_TRUE(Null(p)) << tag;
    double la = 5, lo = 5;
    EXPECT_FALSE(JTSKToWGS84(DegP(v, 1), la, lo)) << tag;
    EXPECT_TRUE(std::isfinite(la) && std::isfinite(lo)) << tag;  // the search's last position
    const float mc = MeridianConvergence(DegP(v, v));
    EXPECT_TRUE(v == 0 ? mc == 0 : (finite && v != 1e300 ? std::isfinite(mc) : !std::isfinite(mc))) << tag;
    // Texts: numbers that are not are written as NAN and INF.
    const std::string dist = DistanceToStr(cfJTSKmm, v);
    EXPECT_EQ(dist.find("NAN") != std::string::npos, std::isnan(v)) << tag;
    EXPECT_EQ(dist.find("INF") != std::string::npos, std::isinf(v)) << tag;
    const std::string coord = CoordToText(DegP(v, v), cfJTSKcm, "%s %s");
    EXPECT_EQ(coord.find("NAN") != std::string::npos, std::isnan(v)) << tag;
    EXPECT_EQ(DegreesToStr(1, v).find("NAN") != std::string::npos, !finite) << tag;
    EXPECT_FALSE(AngleToStr(afDeg, 2, true, v).empty()) << tag;
  }
  EXPECT_EQ(DistanceToStr(cfJTSKmm, -1), "-1 m");
  EXPECT_EQ(ArcSegmentCount(NaN, 1, 1), 120);
  EXPECT_EQ(StrToDegrees("1e400"), 0);
  EXPECT_EQ(StrToDegrees("°'\"''"), 0);
}

TEST(GeomDegenerate, AreaQueries) {
  const TDynCoordFArray square{DegP(0, 0), DegP(0, 2), DegP(2, 2), DegP(2, 0)};
  // Per awkward line as an area: its area, whether (1, 1) lies in it, the distance from (1, 1)
  // to its outline and the area of its union with the square (0,0)-(2,2). Points that are not
  // numbers are left out of areas; the huge triangle's area overflows.
  struct Row {
    double Area;
    bool In;
    double Distance, Union;
  };
  const Row rows[] = {
      {0, false, 1e32, 4},
      {0, false, 0, 4},
      {0, false, 0, 4},
      {0, false, std::sqrt(2.0), 4},
      {0, false, 1, 4},
      {0, false, 1, 4},
      {0, false, 0, 4},
      {0, false, std::sqrt(2.0), 4},
      {NaN, true, 1e32, NaN},
      {1, false, std::sqrt(2.0) * 1e15, 5},
      {0, false, std::hypot(4, 4), 4},
  };
  const auto lines = AwkwardLines();
  ASSERT_EQ(std::size(rows), lines.size());
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const auto& c = lines[k];
    const Row& row = rows[k];
    const std::string tag = "line " + std::to_string(k);
    const TLines area{c};
    EXPECT_EQ(PointInContour(DegP(1, 1), c), row.In) << tag;
    EXPECT_TRUE(Near(DistanceToOutline(DegP(1, 1), area), row.Distance)) << tag;
    EXPECT_TRUE(Same(ContourArea(c), row.Area)) << tag;
    // The signed area takes every point as it is: not a number with one that is not.
    const bool finite = std::all_of(c.begin(), c.end(), [](const TMapCoordF& p) { return Finite(p); });
    if (finite && std::isfinite(row.Area)) {
      EXPECT_EQ(std::fabs(ContourSignedArea(c)), row.Area) << tag;
    } else if (!finite) {
      EXPECT_TRUE(std::isnan(ContourSignedArea(c))) << tag;
    }
    // The label goes to the one point of the extent, or to (0, 0) without one.
    TMapCoordF lp{7, 7};
    AreaLabelPoint(area, 3, lp);
    EXPECT_TRUE(Finite(lp)) << tag;
    const TLines uni = AreasCrossing(area, {square}, iaoUnion);
    if (std::isnan(row.Union)) {
      ASSERT_EQ(uni.size(), 1u) << tag;  // the huge triangle swallows the square
      EXPECT_EQ(uni[0].size(), 3u) << tag;
    } else {
      EXPECT_EQ(LinesAreaSize(uni), row.Union) << tag;
    }
    // Lines outside the square, as pieces of the line.
    for (const auto& piece : LinesAreaCrossing(area, {square}, iloDifference))
      for (const auto& p : piece) EXPECT_TRUE(std::find_if(c.begin(), c.end(), [&](const TMapCoordF& q) {
                                                return Same(p, q);
                                              }) != c.end()) << tag;
  }
}
