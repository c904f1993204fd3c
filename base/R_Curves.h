#pragma once
// Smooth shapes as polylines: the design-file curve element (Akima-type interpolation) and the
// design-file B-spline (cubic Bezier pieces with a tension), sampled at a step given by the
// caller; ellipses and elliptic arcs: points at a parametric angle, the parametric angle of a
// point, segment counts for drawing, the polyline of an arc or a sector, and the description of
// the image of an arc under a TTransformation.
//
// An ellipse or arc is Centre, AxisB (the semi-axis along its own Y axis), AxisA (along its own X
// axis, the direction Rotation), Rotation, and the parametric angles StartAngle and EndAngle
// (increasing from start to end; both 0 is the whole ellipse). The point at parametric angle t is
// Centre + R(Rotation)·(X = AxisA·cos t, Y = AxisB·sin t).

#include "base/T_Coord.h"

namespace korvi {

inline constexpr int ArcSegmentsMin = 36;
inline constexpr int ArcSegmentsDefault = 120;
inline constexpr int ArcSegmentsMax = 360;

TMapCoordF BezierPoint(const TMapCoordF& P0, const TMapCoordF& P1, const TMapCoordF& P2,
                       const TMapCoordF& P3, double T);
// Appends the Bezier pieces through the inner points of Coords to Result (nothing for fewer than
// four points). A piece whose two points coincide contributes its start point only.
void SmoothCurveToCoords(const TDynCoordFArray& Coords, TDynCoordFArray& Result, double Tension,
                         double Step);
TDynCoordFArray BSplineToCoords(const TDynCoordFArray& Coords, double Step);
// Components of the tangent at point I; 0 when I - 2 .. I + 2 are not all points of Coords.
double AkimaTangentX(int I, const TDynCoordFArray& Coords);
double AkimaTangentY(int I, const TDynCoordFArray& Coords);
// The polyline of a design-file curve element, from point 2 to point n - 3; empty for fewer than
// three points, an empty input or a zero Step.
TDynCoordFArray CurveToCoords(const TDynCoordFArray& Coords, double Step);

TMapCoordF EllipsePointRaw(const TMapCoordF& Centre, double AxisB, double AxisA,
                           double SinRotation, double CosRotation, double T);
TMapCoordF EllipsePoint(const TMapCoordF& Centre, double AxisB, double AxisA, double Rotation,
                        double T);
// The parametric angle of Point (0 for an ellipse with a zero axis).
float EllipsePointAngle(const TMapCoordF& Centre, const TMapCoordF& Point, double AxisB,
                        double AxisA, double Rotation);
int ArcSegmentCount(double AxisB, double AxisA, double SegmentLength);
int ArcSegmentCountForPixel(double AxisB, double AxisA, double PixelSize);
TDynCoordFArray ArcCoords(const TMapCoordF& Centre, double AxisB, double AxisA, double Rotation,
                          double StartAngle, double EndAngle, double PixelSize, int Count);
// ArcCoords closed to the outline of a sector by the centre when the arc is not whole.
TDynCoordFArray EllipseCoords(const TMapCoordF& Centre, double AxisB, double AxisA,
                              double Rotation, double StartAngle, double EndAngle,
                              double PixelSize, int Count);
// Replaces the six values by the description of the image of the arc under Tran. A
// transformation that flattens the plane (determinant 0) leaves a null ellipse at the image of
// the centre.
void TransformEllipse(TMapCoordF& Centre, double& AxisB, double& AxisA, double& Rotation,
                      double& StartAngle, double& EndAngle, const TTransformation& Tran);

}  // namespace korvi
