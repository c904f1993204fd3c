#include "objects/R_PointInArea.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/R_Geom.h"

namespace korvi {

namespace {

bool Finite(const TMapCoordF& P) { return std::isfinite(P.Y) && std::isfinite(P.X); }

// One edge's part in the count; true when the point lies on it.
bool CountEdge(const TMapCoordF& Point, TMapCoordF A, TMapCoordF B, bool& Inside) {
  if (B.Y < A.Y) std::swap(A, B);
  if (A.Y == B.Y) {
    // A zero-length edge takes no part; a horizontal one only holds the points on it.
    if (A.X == B.X || A.Y != Point.Y) return false;
    return std::min(A.X, B.X) <= Point.X && Point.X <= std::max(A.X, B.X);
  }
  if (!(A.Y <= Point.Y && Point.Y < B.Y)) return false;
  // The X of the edge at the point's height from its lower end, as the sweep computes it: the
  // same arithmetic decides the same points to be on the edge.
  const double x = LineXAtY(A, B, Point.Y);
  if (x == Point.X) return true;
  if (x < Point.X) Inside = !Inside;
  return false;
}

}  // namespace

bool PointInAreaEdges(const TMapCoordF& Point, const TLines& Lines) {
  bool inside = false;
  for (const TDynCoordFArray& c : Lines) {
    // A ring with fewer than three usable points holds nothing, and its points take no part.
    int usable = 0;
    for (std::size_t k = 0; k < c.size() && usable < 3; ++k) usable += Finite(c[k]) ? 1 : 0;
    if (usable < 3) continue;
    bool started = false;
    TMapCoordF first, last;
    for (const TMapCoordF& p : c) {
      if (!Finite(p)) continue;
      const TMapCoordF q = RoundCoord(p);
      if (started && CountEdge(Point, last, q, inside)) return true;
      if (!started) first = q;
      started = true;
      last = q;
    }
    if (CountEdge(Point, last, first, inside)) return true;
  }
  return inside;
}

}  // namespace korvi
