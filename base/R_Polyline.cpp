#include "base/R_Polyline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <queue>

#include "base/R_Geom.h"
#include "base/T_CoordIndex.h"

namespace korvi {

namespace {

// Mark loops stop here rather than run for ever on an absurdly small spacing.
constexpr double MaxMarksPerLine = 1e6;

int MarkCount(double Length, double Spacing) {
  if (!(Spacing > 0) || !std::isfinite(Length / Spacing)) return 1;
  return static_cast<int>(std::min(std::trunc(Length / Spacing), MaxMarksPerLine) + 1);
}

}  // namespace

// --- building and editing ----------------------------------------------------------------------

void AddCoord(TDynCoordFArray& Coords, const TMapCoordF& Point) { Coords.push_back(Point); }

void InsertCoord(TDynCoordFArray& Coords, int Index, const TMapCoordF& Point) {
  const int n = static_cast<int>(Coords.size());
  Index = std::clamp(Index, 0, n);
  Coords.insert(Coords.begin() + Index, Point);
}

void DeleteCoord(TDynCoordFArray& Coords, int Index) {
  if (Index < 0 || Index >= static_cast<int>(Coords.size())) return;
  Coords.erase(Coords.begin() + Index);
}

void AddLine(TLines& Lines, const TDynCoordFArray& Coords) { Lines.push_back(Coords); }

void DeleteLine(TLines& Lines, int Index) {
  if (Index < 0 || Index >= static_cast<int>(Lines.size())) return;
  Lines.erase(Lines.begin() + Index);
}

TDynCoordFArray ReverseCoords(const TDynCoordFArray& Coords) {
  return TDynCoordFArray(Coords.rbegin(), Coords.rend());
}

TDynCoordFArray JoinCoords(const TDynCoordFArray& A, const TDynCoordFArray& B) {
  TDynCoordFArray r;
  r.reserve(A.size() + B.size());
  r = A;
  auto from = B.begin();
  if (!A.empty() && !B.empty() && A.back() == B.front()) ++from;
  r.insert(r.end(), from, B.end());
  return r;
}

TLines JoinLines(const TLines& A, const TLines& B) {
  TLines r = A;
  r.insert(r.end(), B.begin(), B.end());
  return r;
}

TDynCoordFArray CoordsFromPoints(pCoordArray Points, int LastIndex, bool Close) {
  TDynCoordFArray r;
  if (Points == nullptr || LastIndex < 0) return r;
  r.assign(Points, Points + LastIndex + 1);
  if (Close) r.push_back(Points[0]);
  return r;
}

TDynCoordFArray CoordsFirstHalf(pCoordArray Points, int LastIndex, bool Close) {
  TDynCoordFArray r;
  if (Points == nullptr || LastIndex < 0) return r;
  const int n = (LastIndex + 1) / 2;
  r.assign(Points, Points + n);
  if (Close && n > 0) r.push_back(Points[0]);
  return r;
}

TDynCoordFArray RemoveDuplicateCoords(const TDynCoordFArray& Coords) {
  TDynCoordFArray r;
  r.reserve(Coords.size());
  for (const TMapCoordF& p : Coords)
    if (r.empty() || !(r.back() == p)) r.push_back(p);
  return r;
}

TDynCoordFArray NormalizeContour(const TDynCoordFArray& Coords) {
  TDynCoordFArray r = RemoveDuplicateCoords(Coords);
  if (r.size() >= 2 && r.back() == r.front()) r.pop_back();
  return r;
}

TDynCoordFArray CloseContour(const TDynCoordFArray& Coords) {
  // Room for the closing point before the copy: a copy is sized exactly, and the point added
  // after it would move the whole contour once more.
  TDynCoordFArray r;
  r.reserve(Coords.size() + 1);
  r.assign(Coords.begin(), Coords.end());
  if (r.size() >= 2 && r.back() != r.front()) r.push_back(r.front());
  return r;
}

TLines CloseLines(const TLines& Lines) {
  TLines r;
  r.reserve(Lines.size());
  for (const auto& line : Lines) r.push_back(CloseContour(line));
  return r;
}

TDynCoordFArray RoundCoordsI(const TDynCoordFArray& Coords) {
  TDynCoordFArray r;
  r.reserve(Coords.size());
  for (const TMapCoordF& p : Coords) r.push_back(CoordIToCoordF(CoordFToCoordI(p)));
  return r;
}

// --- measures and positions --------------------------------------------------------------------

double PolylineLength(const TDynCoordFArray& Coords) {
  double l = 0;
  for (std::size_t i = 1; i < Coords.size(); ++i) l += CoordDistance(Coords[i - 1], Coords[i]);
  return l;
}

double LinesLength(const TLines& Lines) {
  double l = 0;
  for (const auto& line : Lines) l += PolylineLength(line);
  return l;
}

namespace {

// The segment on which Distance lies (the first whose end lies beyond it, else the last) and the
// length of the line before that segment.
std::size_t SegmentAt(const TDynCoordFArray& Coords, double Distance, double& Before) {
  Before = 0;
  const std::size_t last = Coords.size() - 2;
  for (std::size_t i = 0; i < last; ++i) {
    const double l = CoordDistance(Coords[i], Coords[i + 1]);
    if (Before + l > Distance) return i;
    Before += l;
  }
  return last;
}

}  // namespace

TMapCoordF PolylinePointAt(const TDynCoordFArray& Coords, double Distance, double Offset) {
  if (Coords.size() < 2) return {};
  double before;
  const std::size_t i = SegmentAt(Coords, Distance, before);
  return CoordAlongSegment(Coords[i], Coords[i + 1], Distance - before, Offset);
}

float PolylineAngleAt(const TDynCoordFArray& Coords, double Distance) {
  if (Coords.size() < 2) return 0;
  double before;
  const std::size_t i = SegmentAt(Coords, Distance, before);
  return DirectionAngle(Coords[i], Coords[i + 1], true);
}

double DistanceToPolyline(const TMapCoordF& Point, const TDynCoordFArray& Coords) {
  double best = 1e300;
  for (std::size_t i = 1; i < Coords.size(); ++i)
    best = std::min(best, DistanceToSegment(Point, Coords[i - 1], Coords[i]));
  return best;
}

double DistanceToLines(const TMapCoordF& Point, const TLines& Lines) {
  double best = 1e300;
  for (const auto& line : Lines) best = std::min(best, DistanceToPolyline(Point, line));
  return best;
}

TMapCoordF NearestPointOnPolyline(const TMapCoordF& Point, const TDynCoordFArray& Coords) {
  if (Coords.empty()) return {};
  if (Coords.size() == 1) return Coords[0];
  TMapCoordF best = NearestPointOnSegment(Point, Coords[0], Coords[1]);
  double bestD = CoordDistance(Point, best);
  for (std::size_t i = 2; i < Coords.size(); ++i) {
    const TMapCoordF p = NearestPointOnSegment(Point, Coords[i - 1], Coords[i]);
    const double d = CoordDistance(Point, p);
    if (d < bestD) {
      best = p;
      bestD = d;
    }
  }
  return best;
}

TMapCoordF NearestPointOnLines(const TLines& Lines, const TMapCoordF& Point) {
  TMapCoordF best{};
  double bestD = 1e32;
  for (const auto& line : Lines) {
    if (line.empty()) continue;  // "no point" is no candidate
    const TMapCoordF p = NearestPointOnPolyline(Point, line);
    const double d = CoordDistance(Point, p);
    if (d < bestD) {
      best = p;
      bestD = d;
    }
  }
  return best;
}

double StationingOnPolyline(const TMapCoordF& Point, const TDynCoordFArray& Coords) {
  if (Coords.size() < 2) return 0;
  double bestD = 1e300, result = 0, start = 0;
  for (std::size_t i = 1; i < Coords.size(); ++i) {
    const TMapCoordF& a = Coords[i - 1];
    const TMapCoordF& b = Coords[i];
    const double l = CoordDistance(a, b);
    const double d = DistanceToSegment(Point, a, b);
    if (d < bestD) {
      bestD = d;
      const double s = StationOnLine(Point, a, b);
      result = s < 0 ? start : s > l ? start + l : start + s;
    }
    start += l;
  }
  return result;
}

TMapRectF CoordsRect(const TDynCoordFArray& Coords, float Angle) {
  TMapRectF r = MapRectOfPoint(TMapCoordF{}, Angle);
  for (const TMapCoordF& p : Coords) r = MapRectIncludePoint(r, p);
  return r;
}

TMapRectF LinesRect(const TLines& Lines, float Angle) {
  TMapRectF r = MapRectOfPoint(TMapCoordF{}, Angle);
  for (const auto& line : Lines) r = MapRectUnion(r, CoordsRect(line, Angle));
  return r;
}

double LinesOverlapLength(const TLines& Lines1, const TLines& Lines2) {
  double sum = 0;
  for (const auto& a : Lines1)
    for (std::size_t i = 1; i < a.size(); ++i) {
      const TAbscissa s1{a[i - 1], a[i]};
      for (const auto& b : Lines2)
        for (std::size_t k = 1; k < b.size(); ++k) {
          TMapCoordF p, q;
          const int r = AbscissaeIntersection(s1, TAbscissa{b[k - 1], b[k]}, p, q);
          if (r == 2 || r == 3) sum += CoordDistance(p, q);
        }
    }
  return sum;
}

// --- transforming ------------------------------------------------------------------------------

TDynCoordFArray TransformCoords(const TDynCoordFArray& Coords, const TTransformation& Tran) {
  TDynCoordFArray r;
  r.reserve(Coords.size());
  for (const TMapCoordF& p : Coords) r.push_back(Tran.T(p));
  return r;
}

TDynCoordFArray TransformCoordsI(const TDynCoordIArray& CoordsI, const TTransformation& Tran) {
  TDynCoordFArray r;
  r.reserve(CoordsI.size());
  for (const TMapCoordI& p : CoordsI) r.push_back(Tran.T(CoordIToCoordF(p)));
  return r;
}

TLines TransformLines(const TLines& Lines, const TTransformation& Tran) {
  TLines r;
  r.reserve(Lines.size());
  for (const auto& line : Lines) r.push_back(TransformCoords(line, Tran));
  return r;
}

TLines TransformLinesI(const TLinesI& LinesI, const TTransformation& Tran) {
  TLines r;
  r.reserve(LinesI.size());
  for (const auto& line : LinesI) r.push_back(TransformCoordsI(line, Tran));
  return r;
}

// --- comparison --------------------------------------------------------------------------------

namespace {

int CompareWithin(double a, double b) {
  if (std::fabs(a - b) <= CoordTolerance) return 0;
  return a < b ? -1 : 1;
}

int CompareCount(std::size_t a, std::size_t b) { return a < b ? -1 : a > b ? 1 : 0; }

}  // namespace

int CompareCoords(const TMapCoordF& A, const TMapCoordF& B) {
  const int r = CompareWithin(A.Y, B.Y);
  return r != 0 ? r : CompareWithin(A.X, B.X);
}

int ComparePolylines(const TDynCoordFArray& A, const TDynCoordFArray& B) {
  if (int r = CompareCount(A.size(), B.size())) return r;
  for (std::size_t i = 0; i < A.size(); ++i)
    if (int r = CompareCoords(A[i], B[i])) return r;
  return 0;
}

int CompareLines(const TLines& A, const TLines& B) {
  if (int r = CompareCount(A.size(), B.size())) return r;
  for (std::size_t i = 0; i < A.size(); ++i)
    if (int r = ComparePolylines(A[i], B[i])) return r;
  return 0;
}

bool PolylinesEqual(const TDynCoordFArray& A, const TDynCoordFArray& B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i)
    if (A[i] != B[i]) return false;
  return true;
}

bool LinesEqual(const TLines& A, const TLines& B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i)
    if (!PolylinesEqual(A[i], B[i])) return false;
  return true;
}

// --- simplification ----------------------------------------------------------------------------

namespace {

// Removes points one at a time, always the one with the smallest key strictly below Tolerance
// (the first in the line's order on ties), recomputing the keys of its neighbours. A heap of the
// qualifying points, updated in place, gives the same order of removals as rescanning the whole
// line after every removal, in n log n instead of n squared.
template <class KeyFn>
std::vector<bool> RemoveByKey(const TDynCoordFArray& pts, bool cyclic, double Tolerance,
                              KeyFn&& Key) {
  const int n = static_cast<int>(pts.size());
  std::vector<int> prev(n), next(n), at(n, -1);
  // Each entry holds its point's key, so that a step down the heap compares the entries it reads
  // instead of looking up the keys of their points elsewhere. The key and the point's number
  // make one unsigned number that orders as the pair: the key's bits taken to an unsigned order
  // of the doubles (a non-negative key's bits with the top bit set, a negative key's bits
  // inverted; -0 made +0 first, as the doubles count them equal), the number below. A comparison
  // is then one of integers, which the steps down the heap take without a branch: which child
  // is the smaller one is as likely one way as the other, and a branch on it mostly guesses wrong.
  using TEntry = unsigned __int128;
  auto entry = [](double k, int i) {
    std::uint64_t b;
    const double z = k + 0.0;
    std::memcpy(&b, &z, sizeof b);
    b = b >> 63 ? ~b : b | (std::uint64_t(1) << 63);
    return (TEntry(b) << 32) | static_cast<std::uint32_t>(i);
  };
  auto point = [](TEntry e) { return static_cast<int>(static_cast<std::uint32_t>(e)); };
  // The heap has four children a node (children of slot s at 4s + 1 to 4s + 4): half the levels
  // of a binary one, and a removal is mostly the walk of a hole from the top to a leaf, each
  // level waiting on the entries read at the one before. The four children of a node share one
  // cache line (slot 1 starts a line), and past the last entry stand entries above every other,
  // so that a last node's missing children can be read and compared like any other.
  constexpr TEntry kAbove = ~TEntry(0);
  std::vector<TEntry> store(static_cast<std::size_t>(n) + 8, kAbove);
  TEntry* heap = store.data();
  while (reinterpret_cast<std::uintptr_t>(heap + 1) % 64) ++heap;
  int size = 0;
  std::vector<bool> removed(n, false);
  for (int i = 0; i < n; ++i) {
    prev[i] = i - 1;
    next[i] = i + 1;
  }
  if (cyclic && n > 0) {
    prev[0] = n - 1;
    next[n - 1] = 0;
  }
  auto place = [&](int slot, TEntry e) {
    heap[slot] = e;
    at[point(e)] = slot;
  };
  // The smallest of the four children from child on, without a branch.
  auto smallest = [heap](int child) {
    const int a = child + (heap[child + 1] < heap[child]);
    const int b = child + 2 + (heap[child + 3] < heap[child + 2]);
    return heap[b] < heap[a] ? b : a;
  };
  auto up = [&](int slot) {
    const TEntry e = heap[slot];
    while (slot > 0) {
      const int parent = (slot - 1) / 4;
      if (!(e < heap[parent])) break;
      place(slot, heap[parent]);
      slot = parent;
    }
    place(slot, e);
  };
  auto down = [&](int slot) {
    const TEntry e = heap[slot];
    for (;;) {
      int child = 4 * slot + 1;
      if (child >= size) break;
      child = smallest(child);
      if (!(heap[child] < e)) break;
      place(slot, heap[child]);
      slot = child;
    }
    place(slot, e);
  };
  // The last entry takes the place of the dropped one: the hole first goes down to a leaf along
  // the smallest children (the last entry mostly belongs near the leaves), and the entry goes up
  // from there.
  auto drop = [&](int i) {
    int slot = at[i];
    at[i] = -1;
    const TEntry last = heap[--size];
    heap[size] = kAbove;
    if (point(last) == i) return;
    for (;;) {
      int child = 4 * slot + 1;
      if (child >= size) break;
      child = smallest(child);
      place(slot, heap[child]);
      slot = child;
    }
    place(slot, last);
    up(slot);
  };
  auto eligible = [&](int i) { return cyclic || (prev[i] >= 0 && next[i] < n); };
  // A point's key changed: into the heap, moved within it, or out of it.
  auto refresh = [&](int i) {
    const double k = eligible(i) ? Key(pts[prev[i]], pts[i], pts[next[i]]) : Tolerance;
    const bool qualifies = k < Tolerance;  // a non-number never qualifies
    if (!qualifies) {
      if (at[i] >= 0) drop(i);
      return;
    }
    if (at[i] < 0) {
      at[i] = size;
      heap[size++] = entry(k, i);
      up(at[i]);
    } else {
      heap[at[i]] = entry(k, i);
      up(at[i]);
      down(at[i]);
    }
  };
  for (int i = 0; i < n; ++i) {
    if (!eligible(i)) continue;
    const double k = Key(pts[prev[i]], pts[i], pts[next[i]]);
    if (!(k < Tolerance)) continue;
    at[i] = size;
    heap[size++] = entry(k, i);
  }
  // From the last entry's parent up.
  if (size > 1)
    for (int slot = (size - 2) / 4 + 1; slot-- > 0;) down(slot);
  while (size > 0) {
    const int i = point(heap[0]);
    drop(i);
    removed[i] = true;
    const int p = prev[i], q = next[i];
    if (p >= 0) next[p] = q;
    if (q < n) prev[q] = p;
    if (cyclic && p == i) break;  // the last point of a contour
    if (p >= 0) refresh(p);
    if (q < n && q != p) refresh(q);
  }
  return removed;
}

TDynCoordFArray Kept(const TDynCoordFArray& pts, const std::vector<bool>& removed) {
  TDynCoordFArray r;
  r.reserve(pts.size());
  for (std::size_t i = 0; i < pts.size(); ++i)
    if (!removed[i]) r.push_back(pts[i]);
  return r;
}

}  // namespace

TDynCoordFArray ReducePolyline(const TDynCoordFArray& Coords, double Tolerance) {
  TDynCoordFArray pts = RemoveDuplicateCoords(Coords);
  if (pts.size() < 2) return {};
  const auto removed = RemoveByKey(
      pts, false, Tolerance, [](const TMapCoordF& a, const TMapCoordF& p, const TMapCoordF& b) {
        return DistanceToLine(p, a, b) / 2;
      });
  return Kept(pts, removed);
}

TDynCoordFArray ReduceContour(const TDynCoordFArray& Coords, double Tolerance) {
  TDynCoordFArray pts = NormalizeContour(Coords);
  if (pts.empty()) return {};
  const auto removed = RemoveByKey(
      pts, true, Tolerance, [](const TMapCoordF& a, const TMapCoordF& p, const TMapCoordF& b) {
        return CoordDistance(a, b) * DistanceToLine(p, a, b) / 2;
      });
  return Kept(pts, removed);
}

namespace {

// Joins two contours sharing the edge U→V (U the vertex before V in both): the first runs from V
// round to U, the second from U back to V against its own sense, so the shared edge disappears.
TDynCoordFArray JoinRingsAtVertex(const TDynCoordFArray& A, int j, const TDynCoordFArray& B,
                                  int k) {
  const int na = static_cast<int>(A.size()), nb = static_cast<int>(B.size());
  TDynCoordFArray r;
  r.reserve(na + nb);
  for (int t = 0; t < na; ++t) r.push_back(A[(j + t) % na]);  // V, ..., U
  // B from V onward without its U (already in r), reversed: ..., V.
  for (int t = nb - 2; t >= 1; --t) r.push_back(B[(k + t) % nb]);
  return r;
}

bool TryJoinContours(TDynCoordFArray& A, const TDynCoordFArray& B) {
  const int na = static_cast<int>(A.size()), nb = static_cast<int>(B.size());
  for (int j = 0; j < na; ++j)
    for (int k = 0; k < nb; ++k) {
      if (A[j] != B[k]) continue;
      const TMapCoordF& pa = A[(j + na - 1) % na];
      const TMapCoordF& qa = A[(j + 1) % na];
      const TMapCoordF& pb = B[(k + nb - 1) % nb];
      const TMapCoordF& qb = B[(k + 1) % nb];
      if (pa == pb) {
        A = JoinRingsAtVertex(A, j, B, k);
        return true;
      }
      if (pa == qb) {
        const TDynCoordFArray rb = ReverseCoords(B);
        A = JoinRingsAtVertex(A, j, rb, nb - 1 - k);
        return true;
      }
      if (qa == pb) {
        const TDynCoordFArray ra = ReverseCoords(A);
        A = JoinRingsAtVertex(ra, na - 1 - j, B, k);
        return true;
      }
      if (qa == qb) {
        const TDynCoordFArray ra = ReverseCoords(A);
        const TDynCoordFArray rb = ReverseCoords(B);
        A = JoinRingsAtVertex(ra, na - 1 - j, rb, nb - 1 - k);
        return true;
      }
    }
  return false;
}

bool BoxesMeet(const TDynCoordFArray& A, const TDynCoordFArray& B) {
  auto box = [](const TDynCoordFArray& c, double& y1, double& x1, double& y2, double& x2) {
    y1 = x1 = std::numeric_limits<double>::infinity();
    y2 = x2 = -std::numeric_limits<double>::infinity();
    for (const TMapCoordF& p : c) {
      y1 = std::min(y1, p.Y);
      x1 = std::min(x1, p.X);
      y2 = std::max(y2, p.Y);
      x2 = std::max(x2, p.X);
    }
  };
  double ay1, ax1, ay2, ax2, by1, bx1, by2, bx2;
  box(A, ay1, ax1, ay2, ax2);
  box(B, by1, bx1, by2, bx2);
  const double t = CoordTolerance;
  return !(by1 > ay2 + t || ay1 > by2 + t || bx1 > ax2 + t || ax1 > bx2 + t);
}

}  // namespace

TLines ReduceAreaContours(const TLines& Lines) {
  TLines c;
  for (const auto& line : Lines) {
    TDynCoordFArray n = NormalizeContour(line);
    if (n.size() > 2) c.push_back(std::move(n));
  }
  bool joined = true;
  while (joined) {
    joined = false;
    for (std::size_t i = 0; i < c.size() && !joined; ++i)
      for (std::size_t pos = i + 1; pos < c.size() && !joined; ++pos) {
        if (!BoxesMeet(c[i], c[pos])) continue;
        if (TryJoinContours(c[i], c[pos])) {
          c.erase(c.begin() + static_cast<std::ptrdiff_t>(pos));
          joined = true;
        }
      }
  }
  TLines r;
  for (const auto& contour : c) {
    TDynCoordFArray n = ReduceContour(contour, 0.0001);
    if (n.size() > 2) r.push_back(std::move(n));
  }
  return r;
}

// --- offsets -----------------------------------------------------------------------------------

namespace {

// The corner at P between A and B of a line offset by Distance: one mitre point, nothing for
// parallel segments, or the two bevel points of a corner sharper than MaxAngle.
void OffsetCorner(const TMapCoordF& A, const TMapCoordF& P, const TMapCoordF& B, double Distance,
                  double MaxAngle, TDynCoordFArray& Out) {
  const TMapCoordF a1 = CoordAlongSegment(A, P, 0, Distance);
  const TMapCoordF p1 = CoordAlongSegment(P, A, 0, -Distance);
  const TMapCoordF p2 = CoordAlongSegment(P, B, 0, Distance);
  const TMapCoordF b1 = CoordAlongSegment(B, P, 0, -Distance);
  const double w = NormalizeAngle(Angle3Points(A, P, B, true));
  if (MaxAngle < w && w < TwoPi - MaxAngle) {
    const TMapCoordF m = LinesIntersection(TAbscissa{a1, p1}, TAbscissa{p2, b1});
    if (m.NotNull()) Out.push_back(m);
  } else {
    Out.push_back(p1);
    Out.push_back(p2);
  }
}

}  // namespace

TDynCoordFArray ParallelLine(const TDynCoordFArray& Coords, double Distance, double MaxAngle) {
  const TDynCoordFArray r = ReducePolyline(Coords, 0.01);
  if (r.size() < 2) return {};
  if (std::fabs(Distance) < CoordTolerance) return r;
  if (r.front() == r.back()) return CloseContour(ParallelContour(Coords, Distance, MaxAngle));
  TDynCoordFArray out;
  out.reserve(2 * r.size() + 4);
  out.push_back(CoordAlongSegment(r[0], r[1], 0, Distance));
  for (std::size_t i = 1; i + 1 < r.size(); ++i)
    OffsetCorner(r[i - 1], r[i], r[i + 1], Distance, MaxAngle, out);
  out.push_back(CoordAlongSegment(r[r.size() - 1], r[r.size() - 2], 0, -Distance));
  out.shrink_to_fit();
  return out;
}

TDynCoordFArray ParallelContour(const TDynCoordFArray& Coords, double Distance, double MaxAngle) {
  const TDynCoordFArray r = ReduceContour(Coords, 0.01);
  if (r.size() < 2) return {};
  if (std::fabs(Distance) < CoordTolerance) return r;
  const std::size_t n = r.size();
  TDynCoordFArray out;
  out.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i)
    OffsetCorner(r[(i + n - 1) % n], r[i], r[(i + 1) % n], Distance, MaxAngle, out);
  out.shrink_to_fit();
  return out;
}

TDynCoordFArray PolylineBand(const TDynCoordFArray& Coords, double Distance1, double Distance2) {
  if (Coords.size() < 2) return {};
  return JoinCoords(ParallelLine(Coords, Distance2, ParallelMaxAngle),
                    ReverseCoords(ParallelLine(Coords, Distance1, ParallelMaxAngle)));
}

TDynCoordFArray PolylinePart(const TDynCoordFArray& Coords, double FromDistance,
                             double ToDistance) {
  if (Coords.size() < 2 || !(ToDistance > FromDistance)) return {};
  double from = std::max(FromDistance, 0.0), to = ToDistance;
  TDynCoordFArray out;
  bool begun = false;
  for (std::size_t i = 1; i < Coords.size(); ++i) {
    const TMapCoordF& a = Coords[i - 1];
    const TMapCoordF& b = Coords[i];
    const double l = CoordDistance(a, b);
    if (begun) {
      out.push_back(a);
    } else if (from < l) {
      begun = true;
      out.push_back(CoordAlongSegment(a, b, from, 0));
    }
    if (begun && to < l) {
      out.push_back(CoordAlongSegment(a, b, to, 0));
      return out;
    }
    from -= l;
    to -= l;
  }
  if (begun) out.push_back(Coords.back());
  return out;
}

TDynCoordFArray PolylineSection(const TDynCoordFArray& Coords, double FromDistance,
                                double ToDistance) {
  if (!(ToDistance > FromDistance)) return {};
  TDynCoordFArray out;
  double s = 0;
  for (std::size_t i = 1; i < Coords.size(); ++i) {
    const TMapCoordF& a = Coords[i - 1];
    const TMapCoordF& b = Coords[i];
    const double l = CoordDistance(a, b);
    if (FromDistance <= s + l && ToDistance > s) {
      out.push_back(CoordAlongSegment(a, b, std::max(s, FromDistance) - s, 0));
      out.push_back(CoordAlongSegment(a, b, std::min(s + l, ToDistance) - s, 0));
    }
    s += l;
  }
  return RemoveDuplicateCoords(out);
}

// --- clipping ----------------------------------------------------------------------------------

namespace {

// One of the four half-planes of a rectangle: Axis 0 is X, 1 is Y; Lower keeps values >= Bound.
struct THalfPlane {
  int Axis;
  bool Lower;
  double Bound;

  bool Inside(const TMapCoordF& p) const {
    const double v = Axis == 0 ? p.X : p.Y;
    return Lower ? v >= Bound : v <= Bound;
  }
  // The crossing of the segment A-B with the border (one end inside, the other outside).
  TMapCoordF Cross(const TMapCoordF& A, const TMapCoordF& B) const {
    if (Axis == 0) return {A.Y + (B.Y - A.Y) * (Bound - A.X) / (B.X - A.X), Bound};
    return {Bound, A.X + (B.X - A.X) * (Bound - A.Y) / (B.Y - A.Y)};
  }
};

std::array<THalfPlane, 4> RectHalfPlanes(const TMapRectF& Rect) {
  return {THalfPlane{0, true, Rect.P1.X}, THalfPlane{1, true, Rect.P1.Y},
          THalfPlane{0, false, Rect.P2.X}, THalfPlane{1, false, Rect.P2.Y}};
}

TLines ClipPieces(TLines pieces, const TMapRectF& Rect) {
  TLines out;
  for (const THalfPlane& h : RectHalfPlanes(Rect)) {
    out.clear();
    for (const auto& piece : pieces) {
      if (piece.size() < 2) continue;
      if (out.empty() || !out.back().empty()) out.emplace_back();
      for (std::size_t i = 1; i < piece.size(); ++i) {
        const TMapCoordF& a = piece[i - 1];
        const TMapCoordF& b = piece[i];
        const bool ia = h.Inside(a), ib = h.Inside(b);
        if (ia) {
          out.back().push_back(a);
          if (!ib) out.back().push_back(h.Cross(a, b));
        } else if (ib) {
          if (!out.back().empty()) out.emplace_back();
          out.back().push_back(h.Cross(a, b));
        }
      }
      if (h.Inside(piece.back())) out.back().push_back(piece.back());
    }
    pieces.swap(out);
  }
  TLines r;
  for (auto& piece : pieces)
    if (!piece.empty()) r.push_back(std::move(piece));
  return r;
}

// Whether every point lies inside all four half-planes of the rectangle (borders included, as
// THalfPlane::Inside takes them; a coordinate that is not a number lies in none).
bool LinesWithinRect(const TLines& Lines, const TMapRectF& Rect) {
  for (const auto& line : Lines)
    for (const TMapCoordF& p : line)
      if (!(p.X >= Rect.P1.X && p.Y >= Rect.P1.Y && p.X <= Rect.P2.X && p.Y <= Rect.P2.Y)) return false;
  return true;
}

}  // namespace

TLines ClipPolylineToRect(const TDynCoordFArray& Coords, const TMapRectF& Rect) {
  return ClipLinesToRect(TLines{Coords}, Rect);
}

TLines ClipLinesToRect(const TLines& Lines, const TMapRectF& Rect) {
  // Most lines a canvas draws lie wholly in its limit: the four passes would hand every piece of
  // two or more points back as it is and drop the rest, with a vector per pass.
  if (LinesWithinRect(Lines, Rect)) {
    TLines r;
    r.reserve(Lines.size());
    for (const auto& line : Lines)
      if (line.size() >= 2) r.push_back(line);
    return r;
  }
  return ClipPieces(Lines, Rect);
}

TLines ClipAreasToRect(const TLines& Lines, const TMapRectF& Rect) {
  const auto planes = RectHalfPlanes(Rect);
  TLines r;
  TDynCoordFArray cur, next;
  for (const auto& contour : Lines) {
    cur = contour;
    for (const THalfPlane& h : planes) {
      next.clear();
      next.reserve(cur.size() * 2);
      const std::size_t n = cur.size();
      for (std::size_t i = 0; i < n; ++i) {
        const TMapCoordF& p = cur[i];
        const TMapCoordF& q = cur[(i + 1) % n];
        const bool ip = h.Inside(p), iq = h.Inside(q);
        if (ip) next.push_back(p);
        if (ip != iq) next.push_back(h.Cross(p, q));
      }
      cur.swap(next);
    }
    if (cur.size() >= 3) r.push_back(cur);
  }
  return r;
}

namespace {
// Vertices of a run: small enough that a run near the rectangle brings few vertices along, large
// enough that the runs' extents are few to test.
constexpr std::size_t kCutterRun = 16;
}  // namespace

TAreaCutter::TAreaCutter(TLines Area) : FArea(std::move(Area)) {
  FRuns.resize(FArea.size());
  for (std::size_t c = 0; c < FArea.size(); ++c) {
    const TDynCoordFArray& ring = FArea[c];
    for (std::size_t first = 0; first < ring.size(); first += kCutterRun) {
      TRun r{first, std::min(first + kCutterRun, ring.size()) - 1, ring[first].X, ring[first].Y, ring[first].X,
             ring[first].Y};
      for (std::size_t i = first; i <= r.Last; ++i) {
        const TMapCoordF& p = ring[i];
        // A coordinate that is not a number fails every comparison: such a run is never passed over.
        if (!(p.X >= r.MinX)) r.MinX = p.X;
        if (!(p.Y >= r.MinY)) r.MinY = p.Y;
        if (!(p.X <= r.MaxX)) r.MaxX = p.X;
        if (!(p.Y <= r.MaxY)) r.MaxY = p.Y;
      }
      FRuns[c].push_back(r);
    }
  }
}

TLines TAreaCutter::Cut(const TMapRectF& Rect) const {
  TLines reduced;
  reduced.reserve(FArea.size());
  for (std::size_t c = 0; c < FArea.size(); ++c) {
    const TDynCoordFArray& ring = FArea[c];
    TDynCoordFArray out;
    // The edges beyond which the runs passed over since the last kept vertex all lie (a bit each:
    // left, below, right, above); a run joins the group while one edge is common to all of it, so
    // the chord from the group's first vertex to its last stays beyond that edge.
    unsigned group = 0;
    std::size_t groupLast = 0;
    for (const TRun& r : FRuns[c]) {
      unsigned beyond = 0;
      if (r.MaxX < Rect.P1.X) beyond |= 1;
      if (r.MaxY < Rect.P1.Y) beyond |= 2;
      if (r.MinX > Rect.P2.X) beyond |= 4;
      if (r.MinY > Rect.P2.Y) beyond |= 8;
      if (beyond && (group & beyond)) {
        group &= beyond;
        groupLast = r.Last;
        continue;
      }
      if (group) out.push_back(ring[groupLast]);
      group = 0;
      if (beyond) {
        out.push_back(ring[r.First]);
        group = beyond;
        groupLast = r.Last;
        continue;
      }
      out.insert(out.end(), ring.begin() + static_cast<std::ptrdiff_t>(r.First),
                 ring.begin() + static_cast<std::ptrdiff_t>(r.Last) + 1);
    }
    if (group) out.push_back(ring[groupLast]);
    reduced.push_back(std::move(out));
  }
  return ClipAreasToRect(reduced, Rect);
}

TLines SplitByLine(const TLines& Lines, const TMapCoordF& A, const TMapCoordF& B) {
  TLines r;
  auto add = [&](const TMapCoordF& s, const TMapCoordF& e) {
    if (s.IsNull() || e.IsNull()) return;
    if (!r.empty() && !r.back().empty() && r.back().back() == s) {
      r.back().push_back(e);
    } else {
      r.push_back({s, e});
    }
  };
  const TAbscissa cut{A, B};
  for (const auto& line : Lines)
    for (std::size_t i = 1; i < line.size(); ++i) {
      const TMapCoordF& p = line[i - 1];
      const TMapCoordF& q = line[i];
      const double dp = SignedDistanceToLine(p, A, B);
      const double dq = SignedDistanceToLine(q, A, B);
      const bool kp = dp < 1e-6, kq = dq < 1e-6;
      if (kp && kq) {
        add(p, q);
      } else if (kp) {
        add(p, LinesIntersection(TAbscissa{p, q}, cut));
      } else if (dq <= 0) {
        add(LinesIntersection(TAbscissa{p, q}, cut), q);
      }
    }
  return r;
}

TLines SplitLinesByLine(const TLines& Lines, const TMapCoordF& A, const TMapCoordF& B) {
  TLines r;
  const TAbscissa cut{A, B};
  for (const auto& contour : Lines) {
    TDynCoordFArray c;
    const std::size_t n = contour.size();
    for (std::size_t i = 0; i < n; ++i) {
      const TMapCoordF& p = contour[i];
      const TMapCoordF& q = contour[(i + 1) % n];
      const double dp = SignedDistanceToLine(p, A, B);
      const double dq = SignedDistanceToLine(q, A, B);
      if (dp <= 0) c.push_back(p);
      if ((dp < 0 && dq > 0) || (dp > 0 && dq < 0)) {
        const TMapCoordF x = LinesIntersection(TAbscissa{p, q}, cut);
        if (x.NotNull()) c.push_back(x);
      }
    }
    if (c.size() >= 3) r.push_back(std::move(c));
  }
  return r;
}

// --- joining -----------------------------------------------------------------------------------

namespace {

// A polyline that grows at both ends: the points before the original first point are kept in
// Front in reverse, the others in Back. Rev reads it backwards, so reversing is free; joining
// appends the shorter piece to the longer.
struct TChain {
  std::vector<TMapCoordF> Front, Back;
  bool Rev = false;

  std::size_t Size() const { return Front.size() + Back.size(); }
  // Physical (unreversed) access.
  const TMapCoordF& Phys(std::size_t i) const {
    return i < Front.size() ? Front[Front.size() - 1 - i] : Back[i - Front.size()];
  }
  TMapCoordF& PhysRef(std::size_t i) {
    return i < Front.size() ? Front[Front.size() - 1 - i] : Back[i - Front.size()];
  }
  const TMapCoordF& At(std::size_t i) const { return Phys(Rev ? Size() - 1 - i : i); }
  const TMapCoordF& First() const { return At(0); }
  const TMapCoordF& Last() const { return At(Size() - 1); }
  TMapCoordF& FirstRef() { return PhysRef(Rev ? Size() - 1 : 0); }
  void PushBack(const TMapCoordF& p) { Rev ? Front.push_back(p) : Back.push_back(p); }
  void PushFront(const TMapCoordF& p) { Rev ? Back.push_back(p) : Front.push_back(p); }
  TDynCoordFArray ToArray() const {
    TDynCoordFArray r;
    r.reserve(Size());
    r.insert(r.end(), Front.rbegin(), Front.rend());
    r.insert(r.end(), Back.begin(), Back.end());
    if (Rev) std::reverse(r.begin(), r.end());
    return r;
  }
};

// X := X followed by Y without Y's first point (the two meet there; X's point is kept). The
// longer chain keeps its storage.
void Append(std::unique_ptr<TChain>& X, std::unique_ptr<TChain>& Y) {
  if (X->Size() >= Y->Size()) {
    for (std::size_t i = 1; i < Y->Size(); ++i) X->PushBack(Y->At(i));
    return;
  }
  Y->FirstRef() = X->Last();
  for (std::size_t i = X->Size() - 1; i-- > 0;) Y->PushFront(X->At(i));
  std::swap(X, Y);
}

}  // namespace

TLines MergeLines(const TLines& Lines) {
  std::vector<std::unique_ptr<TChain>> chains;
  for (const auto& line : Lines) {
    if (line.empty()) continue;
    auto c = std::make_unique<TChain>();
    c->Back = line;
    chains.push_back(std::move(c));
  }
  const int n = static_cast<int>(chains.size());
  std::vector<bool> alive(n, true);
  TCoordIndex ends;
  for (int i = 0; i < n; ++i) {
    ends.Add(chains[i]->First(), i);
    ends.Add(chains[i]->Last(), i);
  }
  // The highest living chain above j with an end equal to one of j's ends: the chain that a scan
  // from the last chain down to j + 1 meets first.
  auto partner = [&](int j) {
    int best = -1;
    const TMapCoordF fj = chains[j]->First(), lj = chains[j]->Last();
    auto visit = [&](int k) {
      if (k <= j || k <= best || !alive[k]) return;
      const TMapCoordF fk = chains[k]->First(), lk = chains[k]->Last();
      if (fj == fk || fj == lk || lj == fk || lj == lk) best = k;
    };
    ends.ForCandidates(fj, visit);
    ends.ForCandidates(lj, visit);
    return best;
  };
  // Passes run from the last chain down to the first, each chain joining at most one other per
  // pass, until a pass joins nothing. A chain that found no partner can find one only after a
  // chain with an end equal to one of its ends has changed, so a pass visits only the chains that
  // may have changed partners: the result is that of visiting them all.
  std::priority_queue<int> pass, nextPass;
  std::vector<char> inPass(n, 1), inNext(n, 0);
  for (int i = 0; i < n; ++i) pass.push(i);
  auto mark = [&](int k, int current) {
    if (k < current) {
      if (!inPass[k]) {
        inPass[k] = 1;
        pass.push(k);
      }
    } else if (!inNext[k]) {
      inNext[k] = 1;
      nextPass.push(k);
    }
  };
  while (!pass.empty()) {
    while (!pass.empty()) {
      const int j = pass.top();
      pass.pop();
      inPass[j] = 0;
      if (!alive[j]) continue;
      const int k = partner(j);
      if (k < 0) continue;
      TChain& cj = *chains[j];
      TChain& ck = *chains[k];
      const TMapCoordF fj = cj.First(), lj = cj.Last(), fk = ck.First(), lk = ck.Last();
      if (fj == fk) {
        cj.Rev = !cj.Rev;
      } else if (fj == lk) {
        cj.Rev = !cj.Rev;
        ck.Rev = !ck.Rev;
      } else if (lj == fk) {
      } else {
        ck.Rev = !ck.Rev;
      }
      Append(chains[j], chains[k]);
      alive[k] = false;
      chains[k].reset();
      const TMapCoordF ends2[2] = {chains[j]->First(), chains[j]->Last()};
      mark(j, j);
      for (const TMapCoordF& p : ends2) {
        ends.Add(p, j);
        ends.ForCandidates(p, [&](int m) {
          if (m == j || !alive[m]) return;
          if (chains[m]->First() == p || chains[m]->Last() == p) mark(m, j);
        });
      }
    }
    std::swap(pass, nextPass);
    std::swap(inPass, inNext);
  }
  TLines r;
  for (int i = 0; i < n; ++i)
    if (alive[i]) r.push_back(chains[i]->ToArray());
  return r;
}

TDynCoordFArray ChainLines(const TLines& Lines) {
  TLines rest;
  for (const auto& line : Lines)
    if (!line.empty()) rest.push_back(line);
  if (rest.empty()) return {};
  TDynCoordFArray chain = rest.front();
  rest.erase(rest.begin());
  while (!rest.empty()) {
    const TMapCoordF end = chain.back();
    std::size_t best = 0;
    bool reverse = false;
    double bestD = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < rest.size(); ++i) {
      const double df = CoordDistance(end, rest[i].front());
      if (df < bestD) {
        bestD = df;
        best = i;
        reverse = false;
      }
      const double dl = CoordDistance(end, rest[i].back());
      if (dl < bestD) {
        bestD = dl;
        best = i;
        reverse = true;
      }
    }
    if (!(bestD < std::numeric_limits<double>::infinity())) best = 0;  // distances not numbers
    chain = JoinCoords(chain, reverse ? ReverseCoords(rest[best]) : rest[best]);
    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(best));
  }
  return chain;
}

// --- marks and labels --------------------------------------------------------------------------

void LinesMarkPositions(const TLines& Lines, int Mode, const TMarkPositionProc& Callback,
                        double Spacing) {
  if (Mode == 0 || !Callback) return;
  for (const auto& line : Lines) {
    const double l = PolylineLength(line);
    const int n = MarkCount(l, Spacing);
    for (int i = 0; i < n; ++i) {
      const double d = (i + 0.5) * l / n;
      double angle = PolylineAngleAt(line, d);
      if (Mode == 1) angle += Pi;
      Callback(PolylinePointAt(line, d, 0), static_cast<float>(angle));
    }
  }
}

void CrossOutMarks(const TDynCoordFArray& Coords, const TMarkPositionProc& Callback,
                   double Spacing) {
  if (!Callback) return;
  const double l = PolylineLength(Coords);
  double count = Spacing > 0 ? std::nearbyint(l / Spacing) : 1;
  if (!(count >= 1)) count = 1;
  const int n = static_cast<int>(std::min(count, MaxMarksPerLine));
  for (int i = 0; i < n; ++i) {
    const double d = (i + 0.5) * (l / n);
    Callback(PolylinePointAt(Coords, d, 0),
             static_cast<float>(PolylineAngleAt(Coords, d) - Pi));
  }
}

void PolylineMarkPosition(const TDynCoordFArray& Coords, const TStationing& Stationing,
                          const TStationMarkProc& Callback, double Spacing) {
  if (!Callback || !(Spacing > 0)) return;
  const TDynCoordFArray line = Stationing.Swap ? ReverseCoords(Coords) : Coords;
  const double l = PolylineLength(line);
  const double s1 = Stationing.Stat1, s2 = Stationing.Stat2;
  const double f = std::trunc(s1 / Spacing), m = std::trunc(s2 / Spacing);
  if (!std::isfinite(f) || !std::isfinite(m) || m - f > MaxMarksPerLine) return;
  for (double h = f + 1; h <= m; h += 1) {
    const double s = h * Spacing;
    const double d = (s - s1) / (s2 - s1) * l;
    Callback(PolylinePointAt(line, d, 0), static_cast<float>(PolylineAngleAt(line, d) + Pi), s);
  }
}

void LinesLabelPosition(const TLines& Lines, const TLabelPositionProc& Callback,
                        double PieceLength) {
  if (!Callback) return;
  constexpr double turnLimit = 0.2617993877991494;
  for (const auto& line : Lines) {
    if (line.size() < 2) continue;
    const double l = PolylineLength(line);
    const int n = MarkCount(l, PieceLength);
    for (int k = 0; k < n; ++k) {
      const TDynCoordFArray piece = n == 1 ? line : PolylinePart(line, k * l / n, (k + 1) * l / n);
      if (piece.size() < 2) continue;
      const double pl = PolylineLength(piece);
      double bestStart = 0, bestLen = -1, bestWeight = 1;
      double runStart = 0, runLen = 0, at = 0;
      auto closeRun = [&]() {
        const double weight = (runStart < pl / 2 && pl / 2 < runStart + runLen) ? 1.2 : 1.0;
        if (runLen * weight > bestLen * bestWeight) {
          bestStart = runStart;
          bestLen = runLen;
          bestWeight = weight;
        }
      };
      for (std::size_t i = 1; i < piece.size(); ++i) {
        const double sl = CoordDistance(piece[i - 1], piece[i]);
        runLen += sl;
        at += sl;
        const bool last = i + 1 == piece.size();
        if (last ||
            std::fabs(Angle3Points(piece[i - 1], piece[i], piece[i + 1], true) - Pi) > turnLimit) {
          closeRun();
          runStart = at;
          runLen = 0;
        }
      }
      const double mid = bestStart + bestLen / 2;
      Callback(PolylinePointAt(piece, mid, 0),
               static_cast<float>(PolylineAngleAt(piece, mid) + Pi / 2), bestLen);
    }
  }
}

}  // namespace korvi
