#pragma once
// Whether a point lies in an area given as contours, answered edge by edge without a plane sweep.
// A point object's share of a surface asks this once per surface; building a sweep (scan lines,
// edge lists, a stabbing index) for one question about a ring of five points cost several times
// what counting its edges does.

#include "base/T_Coord.h"

namespace korvi {

// The answer of PointInLines for every input: the contours closed and taken together by the
// even-odd rule, their points rounded to millimetres and those with a coordinate that is not a
// finite number left out, a contour of two points or fewer left out. An edge counts for the
// points from its lower end up to below its upper end; a point on such an edge, or on a
// horizontal edge, is inside (so a contour's top vertex joined by no horizontal edge counts as
// the edges around it say). The point itself is not rounded.
bool PointInAreaEdges(const TMapCoordF& Point, const TLines& Lines);

}  // namespace korvi
