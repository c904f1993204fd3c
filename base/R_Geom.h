#pragma once
// Elementary plane geometry on map points, segments, angles and rectangles that may be rotated:
// distances and directions, feet of perpendiculars, intersections of lines, segments and circles,
// angle normalisation and snapping, and the rectangle operations behind view extents, object
// bounding rectangles and rotated print areas.
//
// A distance below CoordTolerance counts as 0. For a direction u = UnitDirection(A, B) the normal
// n has n.Y = -u.X and n.X = u.Y; SignedDistanceToLine is positive on the side of n, and a
// positive perpendicular distance in CoordAlongSegment moves to that side.

#include <cmath>
#include <string>

#include "base/T_Coord.h"

namespace korvi {

inline constexpr double Pi = 3.14159265358979323846;
inline constexpr double TwoPi = 2 * Pi;

// The error box of the rectangle tests (rectangles of different rotation). The base library
// cannot show dialogs itself: it writes the text to the log at level ERR until the user-interface
// library installs its error box here at start-up. nullptr restores the log.
using TGeomErrorBox = void (*)(const std::string& Text);
void SetGeomErrorBox(TGeomErrorBox Proc);
void GeomErrorBox(const std::string& Text);

// --- points and segments -----------------------------------------------------------------------

// The Euclidean distance; below CoordTolerance it is 0. Inline, with the distances to a line
// below: the line reductions compute them for every point they remove.
inline double CoordDistance(const TMapCoordF& A, const TMapCoordF& B) {
  const double dy = B.Y - A.Y, dx = B.X - A.X;
  const double s = dy * dy + dx * dx;
  double d = std::isfinite(s) ? std::sqrt(s) : std::hypot(dy, dx);
  return d < CoordTolerance ? 0.0 : d;
}
// (B - A) / CoordDistance(A, B); the null point when the distance is 0.
TMapCoordF UnitDirection(const TMapCoordF& A, const TMapCoordF& B);
TMapCoordF OffsetCoord(const TMapCoordF& Point, double DY, double DX);
TMapCoordF InterpolateCoord(const TMapCoordF& A, const TMapCoordF& B, double T);
TMapCoordF ScaleCoord(const TMapCoordF& Point, float K);
TMapCoordF PointAtScaledDistance(const TMapCoordF& A, const TMapCoordF& B, float K);
// A + Along·u + Perp·n; A itself when A and B coincide.
TMapCoordF CoordAlongSegment(const TMapCoordF& A, const TMapCoordF& B, double Along, double Perp);
// Origin + Distance·(Y sin Angle, X cos Angle).
TMapCoordF PolarCoord(const TMapCoordF& Origin, double Distance, float Angle);
inline double SignedDistanceToLine(const TMapCoordF& P, const TMapCoordF& A, const TMapCoordF& B) {
  const double l = CoordDistance(A, B);
  if (l >= CoordTolerance) return ((B.Y - A.Y) * (P.X - A.X) - (B.X - A.X) * (P.Y - A.Y)) / l;
  return CoordDistance(P, A);
}
inline double DistanceToLine(const TMapCoordF& P, const TMapCoordF& A, const TMapCoordF& B) {
  return std::fabs(SignedDistanceToLine(P, A, B));
}
// Signed distance from A along A→B of the foot of the perpendicular from P; 0 for a degenerate AB.
double StationOnLine(const TMapCoordF& P, const TMapCoordF& A, const TMapCoordF& B);
TMapCoordF ProjectPointOnLine(const TMapCoordF& P, const TMapCoordF& A, const TMapCoordF& B);
double DistanceToSegment(const TMapCoordF& P, const TMapCoordF& A, const TMapCoordF& B);
TMapCoordF NearestPointOnSegment(const TMapCoordF& P, const TMapCoordF& A, const TMapCoordF& B);
// X of the line AB at Y. A horizontal line (A.Y = B.Y) has no such X: the result is then 0.
double LineXAtY(const TMapCoordF& A, const TMapCoordF& B, double Y);
// The intersection of the infinite lines through the segments; the null point for parallel or
// degenerate lines.
TMapCoordF LinesIntersection(const TAbscissa& S1, const TAbscissa& S2);
// How two segments meet: 0 not at all (or only at a shared end point), 1 in one point P,
// 2 overlapping from P to Q running the same way, 3 overlapping running opposite ways.
int AbscissaeIntersection(const TAbscissa& S1, const TAbscissa& S2, TMapCoordF& P, TMapCoordF& Q);
// One meeting point of the circles (C1, R1) and (C2, R2), or the null point. With Flag set the
// point lies on the positive side of the line C1→C2.
TMapCoordF CircleCircleIntersection(const TMapCoordF& C1, const TMapCoordF& C2, bool Flag,
                                    double R1, double R2);
// One meeting point of the circle (C, R) with the line through Line, or the null point. With Flag
// set it is the meeting point further along the direction P1→P2 of the line.
TMapCoordF CircleLineIntersection(const TMapCoordF& C, const TAbscissa& Line, bool Flag, double R);
// Both coordinates rounded to 0.001 (ties to even). Inline: every contour point of the area
// queries goes through it.
namespace geomdetail {
inline double Round001(double Value) {
  const double scaled = Value * 1000.0;
  // Beyond 2^52 a double has no thousandths left to round (and value·1000 could overflow).
  if (!(std::fabs(scaled) < 4503599627370496.0)) return Value;  // huge, infinite or not a number
  // Below 2^51, adding and taking away 1.5 * 2^52 rounds to the nearest whole number, ties to
  // even, as nearbyint does in the default mode (and keeps the sign of a zero): the same result
  // without a library call.
  constexpr double Shift = 6755399441055744.0;
  if (std::fabs(scaled) < 2251799813685248.0)
    return std::copysign((scaled + Shift) - Shift, scaled) / 1000.0;
  return std::nearbyint(scaled) / 1000.0;
}
}  // namespace geomdetail
inline TMapCoordF RoundCoord(const TMapCoordF& Point) {
  return {geomdetail::Round001(Point.Y), geomdetail::Round001(Point.X)};
}

// --- angles ------------------------------------------------------------------------------------

// The angle at Vertex between the directions to A and to B, in 0 .. 2 pi, its sense chosen by
// Flag.
float Angle3Points(const TMapCoordF& A, const TMapCoordF& Vertex, const TMapCoordF& B, bool Flag);
// The grid bearing of A→B from +X towards +Y when Flag is set (2 pi exactly along +X).
float DirectionAngle(const TMapCoordF& A, const TMapCoordF& B, bool Flag);
float SegmentAzimuth(const TAbscissa& Segment, bool Flag);
// The polar angle of the vector (U, V), U the first component, in 0 .. 2 pi.
double VectorAngle(double V, double U);
// Into 0 <= A < 2 pi; values within 1e-8 of 0 or 2 pi become 0 (and so does a non-number).
double NormalizeAngle(double A);
double SnapAngle(double Angle, double Step, double Tolerance);
// A is a whole number of turns.
bool AngleIsNull(double A);

// --- rectangles --------------------------------------------------------------------------------

TMapRectF MapRectOfPoint(const TMapCoordF& Point, float Angle);
TMapCoordF MapRectCentre(const TMapRectF& R);
TMapRectF MapRectRotate(const TMapRectF& R, const TMapCoordF& Centre, float NewAngle);
TMapRectF MapRectRotateAtCentre(const TMapRectF& R, float NewAngle);
double MapRectSizeY(const TMapRectF& R);
double MapRectSizeX(const TMapRectF& R);
// The four corners, in the rectangle's own axes: P1, (+Y, -X), P2, (-Y, +X).
TDynCoordFArray MapRectToPolygon(const TMapRectF& R);
TMapRectF MapRectIncludePoint(const TMapRectF& R, const TMapCoordF& Point);
TMapRectF MapRectUnion(const TMapRectF& A, const TMapRectF& B);
TMapRectI MapRectIUnion(const TMapRectI& A, const TMapRectI& B);
TMapRectF MapRectInflate(const TMapRectF& R, double DY, double DX);
TMapRectF MapRectScale(const TMapRectF& R, double K);
TMapRectF MapRectBounds(const TMapRectF& R);
bool PointInRect(const TMapCoordF& Point, const TMapRectF& R);
bool RectIntersect(const TMapRectF& A, const TMapRectF& B);
bool RectInRect(const TMapRectF& A, const TMapRectF& B);
TMapRectF GetRectIntersection(const TMapRectF& A, const TMapRectF& B);
// Point moved along the ray from the centre of R onto its border when it lies outside.
TMapCoordF LocationMarkCoords(const TMapRectF& R, const TMapCoordF& Point);
// R mapped through Tran (meant for transformations that keep right angles).
TMapRectF TransformMapRect(const TMapRectF& R, const TTransformation& Tran);
TMapRectF RoundMapRect(const TMapRectF& R);

}  // namespace korvi
