#pragma once
// Ready-made questions about areas given as contours or sets of contours (even-odd rule), each
// answered by one short-lived TSweepLine in a fixed call sequence, and two direct computations on
// contours: point-in-area hit tests, area measurement, clipping lines by areas, combining areas,
// and the point at which an area's label is drawn.

#include "base/T_Coord.h"
#include "base/T_SweepLine.h"

namespace korvi {

bool PointInContour(const TMapCoordF& Point, const TDynCoordFArray& Coords);
bool PointInLines(const TMapCoordF& Point, const TLines& Lines);
// The pieces of the lines inside (iloIntersection) or outside (iloDifference) the area.
TLines LinesAreaCrossing(const TLines& Lines, const TLines& Area, TIntersectLineOperator Operator);
// The outline of the Boolean combination of two areas.
TLines AreasCrossing(const TLines& AreaA, const TLines& AreaB, TIntersectAreaOperator Operator);
// The area of that combination: the area of its outline, measured without making the outline.
double AreasCrossingSize(const TLines& AreaA, const TLines& AreaB, TIntersectAreaOperator Operator);
// The area, crossings of the outline counted as the even-odd rule reads them; raises the sweep's
// odd-edge error when the contours cannot be paired. Contours that need no rounding (no crossing,
// no point near another's edge) are summed directly, exactly on the grid.
double ContourArea(const TDynCoordFArray& Coords);
double LinesAreaSize(const TLines& Lines);
// The distance to the nearest outline segment (closing segments included); 1e32 without points.
double DistanceToOutline(const TMapCoordF& Point, const TLines& Lines);
// The point of the area at which its label goes: the best of a (Count + 1) x (Count + 1) grid over
// the area's extent, inside points far from the outline first, pulled slightly towards the centre
// of gravity. The null point for Count <= 0.
void AreaLabelPoint(const TLines& Lines, int Count, TMapCoordF& Point);
// Positive for a contour running from +X towards +Y (clockwise on a north-up map); 0 for an empty
// contour. Crossings are not looked for.
double ContourSignedArea(const TDynCoordFArray& Coords);

}  // namespace korvi
