#include "base/R_AreaQuery.h"

#include <algorithm>
#include <cmath>

#include "base/R_Geom.h"
#include "base/R_GridGeom.h"
#include "base/R_Polyline.h"

namespace korvi {

bool PointInContour(const TMapCoordF& Point, const TDynCoordFArray& Coords) {
  return PointInLines(Point, TLines{Coords});
}

bool PointInLines(const TMapCoordF& Point, const TLines& Lines) {
  TSweepLine s;
  s.AddContour(Lines, true);
  s.MakeSweep();
  return s.PointInArea(Point);
}

TLines LinesAreaCrossing(const TLines& Lines, const TLines& Area, TIntersectLineOperator Operator) {
  TSweepLine s;
  s.AddContour(Lines, false);
  s.AddContour(Area, true);
  // Every crossing the sweep finds is inserted, lines against areas and each against itself.
  return s.CrossedLineIntersect(static_cast<int>(Lines.size()), Operator);
}

TLines AreasCrossing(const TLines& AreaA, const TLines& AreaB, TIntersectAreaOperator Operator) {
  TSweepLine s;
  s.AddContour(AreaA, true);
  s.AddContour(AreaB, true);
  return s.CrossedAreaIntersect(static_cast<int>(AreaA.size()), Operator);
}

double AreasCrossingSize(const TLines& AreaA, const TLines& AreaB, TIntersectAreaOperator Operator) {
  TSweepLine s;
  s.AddContour(AreaA, true);
  s.AddContour(AreaB, true);
  return s.CrossedAreaIntersectSize(static_cast<int>(AreaA.size()), Operator);
}

double ContourArea(const TDynCoordFArray& Coords) { return LinesAreaSize(TLines{Coords}); }

double LinesAreaSize(const TLines& Lines) {
  // Rings apart from one another, as most areas are, need no rounding and no sweep.
  double area = 0;
  if (DisjointRingsArea(Lines, area)) return area;
  TSweepLine s;
  s.AddContour(Lines, true);
  return s.CrossedAreaSize();
}

double DistanceToOutline(const TMapCoordF& Point, const TLines& Lines) {
  double best = 1e32;
  for (const auto& c : Lines) {
    const std::size_t n = c.size();
    for (std::size_t k = 0; k < n; ++k)
      best = std::min(best, DistanceToSegment(Point, c[k], c[(k + 1) % n]));
  }
  return best;
}

void AreaLabelPoint(const TLines& Lines, int Count, TMapCoordF& Point) {
  Point = TMapCoordF{};
  const TMapRectF r = LinesRect(Lines, 0);
  TSweepLine s;
  s.AddContour(Lines, true);
  const TMapCoordF g = s.CrossedGravityCentre();
  // With no step between candidates there is no grid to place on.
  if (Count <= 0) return;
  double best = -1e32;
  for (int i = 0; i <= Count; ++i)
    for (int j = 0; j <= Count; ++j) {
      const TMapCoordF q{(i * r.P1.Y + (Count - i) * r.P2.Y) / Count,
                         (j * r.P1.X + (Count - j) * r.P2.X) / Count};
      const double d = DistanceToOutline(q, Lines);
      double score = s.PointInArea(q) ? d + 100 : -d;
      score -= CoordDistance(q, g) / 10;
      if (score > best) {
        best = score;
        Point = q;
      }
    }
}

double ContourSignedArea(const TDynCoordFArray& Coords) {
  const std::size_t n = Coords.size();
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const TMapCoordF& a = Coords[i];
    const TMapCoordF& b = Coords[(i + 1) % n];
    sum += (a.Y + b.Y) / 2 * (a.X - b.X);
  }
  return sum;
}

}  // namespace korvi
