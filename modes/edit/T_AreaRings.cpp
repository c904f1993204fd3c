#include "modes/edit/T_AreaRings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <emmintrin.h>
#include <optional>

#include "base/R_AreaQuery.h"
#include "base/R_Geom.h"
#include "base/R_Polyline.h"

namespace korvi {

namespace {

using Ring = TDynCoordFArray;

Ring Slice(const Ring& R, int From, int To) {  // vertices From .. To inclusive
  if (From < 0) From = 0;
  if (To >= static_cast<int>(R.size())) To = static_cast<int>(R.size()) - 1;
  if (From > To) return {};
  return Ring(R.begin() + From, R.begin() + To + 1);
}

Ring From(const Ring& R, int Index) { return Slice(R, Index, static_cast<int>(R.size()) - 1); }

int Count(const TLines& Rings, int E) { return static_cast<int>(Rings[static_cast<std::size_t>(E)].size()); }

bool ValidElement(const TLines& Rings, int E) { return E >= 0 && E < static_cast<int>(Rings.size()); }

// The vertex distance between two rings; 1E38 when one has no vertex.
double RingsVertexDistance(const Ring& P, const Ring& Q) {
  double best = 1E38;
  for (const auto& a : P)
    for (const auto& b : Q) {
      const double d = std::hypot(a.Y - b.Y, a.X - b.X);
      if (d < best) best = d;
    }
  return best;
}

}  // namespace

std::vector<int> SplitFromText(const std::string& Text) {
  std::vector<int> r;
  std::size_t start = 0;
  while (start <= Text.size()) {
    std::size_t end = Text.find(';', start);
    if (end == std::string::npos) end = Text.size();
    const std::string part = Text.substr(start, end - start);
    if (!part.empty()) {
      char* stop = nullptr;
      const long v = std::strtol(part.c_str(), &stop, 10);
      if (stop && *stop == 0 && v >= 0 && v <= 0x7FFFFFFF) r.push_back(static_cast<int>(v));
    }
    start = end + 1;
  }
  return r;
}

std::string SplitToText(const std::vector<int>& Split) {
  std::string s;
  for (std::size_t i = 0; i < Split.size(); ++i) {
    if (i) s += ";";
    s += std::to_string(Split[i]);
  }
  return s;
}

int RingNext(int I, int N) { return N <= 0 ? 0 : (I + 1) % N; }
int RingPrev(int I, int N) { return N <= 0 ? 0 : (I + N - 1) % N; }

bool IsSelected(const FEASelect& Select, int E, int I) {
  return std::any_of(Select.begin(), Select.end(),
                     [&](const TEASelectItem& s) { return s.Obj == E && s.Point == I; });
}

double RingSize(const TDynCoordFArray& R) {
  if (R.size() < 3) return 0;
  try {
    return ContourArea(CloseContour(R));
  } catch (const std::exception&) {
    // A ring the sweep cannot pair (degenerate) encloses nothing worth weighing.
    return std::fabs(ContourSignedArea(R));
  }
}

// --- crossings ---------------------------------------------------------------------------------

namespace {

struct TSeg {
  TMapCoordF A, B;
  int Ring, Index, Count;
  double MinY, MaxY, MinX, MaxX;
};

// Twice the signed area of the triangle a, b, c, about the origin O (keeps the digits of map
// coordinates in millions of metres).
double Orient(const TMapCoordF& O, const TMapCoordF& A, const TMapCoordF& B, const TMapCoordF& C) {
  const double ay = A.Y - O.Y, ax = A.X - O.X, by = B.Y - O.Y, bx = B.X - O.X, cy = C.Y - O.Y, cx = C.X - O.X;
  return (by - ay) * (cx - ax) - (bx - ax) * (cy - ay);
}

// The station of P along the segment A -> B (0 at A, 1 at B).
double Station(const TMapCoordF& A, const TMapCoordF& B, const TMapCoordF& P) {
  const double dy = B.Y - A.Y, dx = B.X - A.X, l = dy * dy + dx * dx;
  return l > 0 ? ((P.Y - A.Y) * dy + (P.X - A.X) * dx) / l : 0;
}

bool Follow(const TSeg& S, const TSeg& T) {
  if (S.Ring != T.Ring) return false;
  const int n = S.Count;
  return T.Index == (S.Index + 1) % n || S.Index == (T.Index + 1) % n;
}

void PairCrossings(const TSeg& S, const TSeg& T, TCrosses& Out) {
  const auto add = [&](TCrossType Type, const TMapCoordF& P) {
    TCross c;
    c.CrossType = Type;
    c.Point = RoundCoord(P);  // on the millimetre grid, as the area queries resolve crossings
    c.Edge.ElmId = S.Ring;
    c.Edge.CoordAId = S.Index;
    c.Edge.CoordBId = (S.Index + 1) % S.Count;
    c.Edge.Closed = true;
    Out.push_back(c);
  };
  const TMapCoordF& O = S.A;
  // A tolerance of the orientation in the scale of the two segments (0.1 mm across).
  const double len = std::max(CoordDistance(S.A, S.B), CoordDistance(T.A, T.B));
  const double eps = CoordTolerance * len;
  const double d1 = Orient(O, T.A, T.B, S.A), d2 = Orient(O, T.A, T.B, S.B);
  const double d3 = Orient(O, S.A, S.B, T.A), d4 = Orient(O, S.A, S.B, T.B);
  const bool sharedAA = S.A == T.A, sharedAB = S.A == T.B, sharedBA = S.B == T.A, sharedBB = S.B == T.B;
  const int shared = sharedAA + sharedAB + sharedBA + sharedBB;
  if (std::fabs(d1) <= eps && std::fabs(d2) <= eps && std::fabs(d3) <= eps && std::fabs(d4) <= eps) {
    // On one line: an overlap longer than a shared end point is a crossing.
    if (S.A == S.B || T.A == T.B) {
      if (shared) add(ctTouch, sharedAA || sharedAB ? S.A : S.B);
      return;
    }
    const double t1 = Station(S.A, S.B, T.A), t2 = Station(S.A, S.B, T.B);
    const double lo = std::max(0.0, std::min(t1, t2)), hi = std::min(1.0, std::max(t1, t2));
    const double l = CoordDistance(S.A, S.B);
    if ((hi - lo) * l > CoordTolerance) {
      // The ends of the common run: a shared end point stays a touch (the same edge twice only
      // touches at its ends), an end inside an edge is a crossing.
      for (const TMapCoordF& P : {InterpolateCoord(S.A, S.B, lo), InterpolateCoord(S.A, S.B, hi)}) {
        const bool sharedEnd = ((sharedAA || sharedAB) && P == S.A) || ((sharedBA || sharedBB) && P == S.B);
        add(sharedEnd ? ctTouch : ctCross, P);
      }
      return;
    }
    if (shared) add(ctTouch, sharedAA || sharedAB ? S.A : S.B);
    return;
  }
  if (shared) {
    add(ctTouch, sharedAA || sharedAB ? S.A : S.B);
    return;
  }
  const bool straddleS = (d1 > eps && d2 < -eps) || (d1 < -eps && d2 > eps);
  const bool straddleT = (d3 > eps && d4 < -eps) || (d3 < -eps && d4 > eps);
  if (straddleS && straddleT) {
    const double t = d1 / (d1 - d2);
    add(ctCross, InterpolateCoord(S.A, S.B, t));
    return;
  }
  // An end point on the other edge.
  const auto onSeg = [&](const TMapCoordF& P, const TSeg& G, double D) {
    if (G.A == G.B) return P == G.A;  // a zero-length edge is its one point
    if (std::fabs(D) > eps) return false;
    const double t = Station(G.A, G.B, P);
    return t >= -1e-12 && t <= 1 + 1e-12;
  };
  if (onSeg(S.A, T, d1)) add(ctCross, S.A);
  else if (onSeg(S.B, T, d2)) add(ctCross, S.B);
  else if (onSeg(T.A, S, d3)) add(ctCross, T.A);
  else if (onSeg(T.B, S, d4)) add(ctCross, T.B);
}

// The rows and columns of the grid's cells that an edge lies in.
struct TCellSpan {
  int Y0, Y1, X0, X1;
};

// Edges whose extents, widened by CoordTolerance, miss each other: the grid never pairs them.
bool ExtentsApart(const TSeg& S, const TSeg& T) {
  return std::max(S.MinY, T.MinY) > std::min(S.MaxY, T.MaxY) + CoordTolerance ||
         std::max(S.MinX, T.MinX) > std::min(S.MaxX, T.MaxX) + CoordTolerance;
}

// The edge I of ring R (R has two vertices or more).
TSeg EdgeOf(const TLines& Rings, int R, int I) {
  const Ring& ring = Rings[static_cast<std::size_t>(R)];
  const int n = static_cast<int>(ring.size());
  TSeg s;
  s.A = ring[static_cast<std::size_t>(I)];
  s.B = ring[static_cast<std::size_t>(I + 1 < n ? I + 1 : 0)];
  s.Ring = R;
  s.Index = I;
  s.Count = n;
  s.MinY = std::min(s.A.Y, s.B.Y);
  s.MaxY = std::max(s.A.Y, s.B.Y);
  s.MinX = std::min(s.A.X, s.B.X);
  s.MaxX = std::max(s.A.X, s.B.X);
  return s;
}

}  // namespace

TCrosses RingCrossings(const TLines& Rings) {
  TCrosses out;
  // The working lists stay with the thread from call to call: an edit asks again after every
  // change, and fresh megabytes each time would cost more in page faults than the search. An
  // edge k runs from pts[k] to pts[next[k]]; its extent is worked out where it is needed.
  thread_local std::vector<TMapCoordF> pts;
  thread_local std::vector<int> next, ringOf, start, fill, items, ringFirst;
  thread_local std::vector<TCellSpan> span;
  ringFirst.assign(Rings.size(), 0);
  std::size_t m = 0;
  for (const Ring& ring : Rings)
    if (ring.size() >= 2) m += ring.size();
  pts.resize(m);
  next.resize(m);
  ringOf.resize(m);
  double minY = 1e300, maxY = -1e300, minX = 1e300, maxX = -1e300, total = 0;
  int first = 0;
  for (int r = 0; r < static_cast<int>(Rings.size()); ++r) {
    const Ring& ring = Rings[static_cast<std::size_t>(r)];
    const int n = static_cast<int>(ring.size());
    if (n < 2) continue;
    ringFirst[static_cast<std::size_t>(r)] = first;
    const TMapCoordF* src = ring.data();
    TMapCoordF* dst = pts.data() + first;
    int* nx = next.data() + first;
    int* of = ringOf.data() + first;
    for (int i = 0; i < n; ++i) {
      const TMapCoordF& p = src[i];
      dst[i] = p;
      nx[i] = first + i + 1;
      of[i] = r;
      minY = std::min(minY, p.Y);
      maxY = std::max(maxY, p.Y);
      minX = std::min(minX, p.X);
      maxX = std::max(maxX, p.X);
      const TMapCoordF& q = src[i + 1 < n ? i + 1 : 0];
      total += std::fabs(q.Y - p.Y) + std::fabs(q.X - p.X);
    }
    nx[n - 1] = first;
    first += n;
  }
  if (m < 2) return out;
  const auto seg = [&](int K) {
    TSeg s;
    s.A = pts[static_cast<std::size_t>(K)];
    s.B = pts[static_cast<std::size_t>(next[static_cast<std::size_t>(K)])];
    s.Ring = ringOf[static_cast<std::size_t>(K)];
    s.Index = K - ringFirst[static_cast<std::size_t>(s.Ring)];
    s.Count = static_cast<int>(Rings[static_cast<std::size_t>(s.Ring)].size());
    s.MinY = std::min(s.A.Y, s.B.Y);
    s.MaxY = std::max(s.A.Y, s.B.Y);
    s.MinX = std::min(s.A.X, s.B.X);
    s.MaxX = std::max(s.A.X, s.B.X);
    return s;
  };
  // Cells about as many as the edges, and no smaller than an average edge. A ring fills few of
  // them densely, so within a cell the edges are taken in their order along the axis on which
  // they spread most, and paired only while they meet on it.
  const double h = std::max(maxY - minY, 1e-6), w = std::max(maxX - minX, 1e-6);
  double cell = std::max(std::sqrt(h * w / static_cast<double>(m)), total / static_cast<double>(m));
  cell = std::max(cell, std::max(h, w) / 4096);
  const int rows = static_cast<int>(h / cell) + 1, cols = static_cast<int>(w / cell) + 1;
  const double perCell = 1 / cell;
  const auto row = [&](double Y) { return std::clamp(static_cast<int>((Y - minY) * perCell), 0, rows - 1); };
  const auto col = [&](double X) { return std::clamp(static_cast<int>((X - minX) * perCell), 0, cols - 1); };
  // An edge lies in every cell its extent widened by the tolerance reaches, so that two edges
  // nearer than the tolerance share the cell of their common extent's low corner wherever the
  // cells' borders fall: which pairs are tested never depends on the grid's layout (a vertex
  // within the tolerance of another ring's edge is not lost at a border, and the check of a
  // moved vertex's edges alone, EdgesMeetOthers, tests the same pairs).
  // The cells' lists of edges, counted first and then filled; each edge's range of cells is
  // worked out once, for both passes.
  span.resize(m);
  start.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols) + 1, 0);
  for (std::size_t k = 0; k < m; ++k) {
    const TMapCoordF& a = pts[k];
    const TMapCoordF& b = pts[static_cast<std::size_t>(next[k])];
    TCellSpan& e = span[k];
    e.Y0 = row(std::min(a.Y, b.Y) - CoordTolerance), e.Y1 = row(std::max(a.Y, b.Y) + CoordTolerance);
    e.X0 = col(std::min(a.X, b.X) - CoordTolerance), e.X1 = col(std::max(a.X, b.X) + CoordTolerance);
    for (int y = e.Y0; y <= e.Y1; ++y)
      for (int x = e.X0; x <= e.X1; ++x) ++start[static_cast<std::size_t>(y) * cols + x + 1];
  }
  for (std::size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
  fill.assign(start.begin(), start.end() - 1);
  items.resize(static_cast<std::size_t>(start.back()));
  for (std::size_t k = 0; k < m; ++k) {
    const TCellSpan& e = span[k];
    for (int y = e.Y0; y <= e.Y1; ++y)
      for (int x = e.X0; x <= e.X1; ++x) items[static_cast<std::size_t>(fill[static_cast<std::size_t>(y) * cols + x]++)] = static_cast<int>(k);
  }
  // A cell's edges with their low ends along the chosen axis beside them, sorted by those.
  thread_local std::vector<std::pair<double, int>> keyed;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x) {
      const std::size_t c = static_cast<std::size_t>(y) * cols + x;
      if (start[c + 1] - start[c] < 2) continue;
      const int* first = items.data() + start[c];
      const int* last = items.data() + start[c + 1];
      double lo0 = 1e300, hi0 = -1e300, lo1 = 1e300, hi1 = -1e300;
      for (const int* a = first; a != last; ++a) {
        const TMapCoordF& p = pts[static_cast<std::size_t>(*a)];
        lo0 = std::min(lo0, p.Y);
        hi0 = std::max(hi0, p.Y);
        lo1 = std::min(lo1, p.X);
        hi1 = std::max(hi1, p.X);
      }
      const bool byY = hi0 - lo0 >= hi1 - lo1;
      keyed.clear();
      for (const int* a = first; a != last; ++a) {
        const TMapCoordF& p = pts[static_cast<std::size_t>(*a)];
        const TMapCoordF& q = pts[static_cast<std::size_t>(next[static_cast<std::size_t>(*a)])];
        keyed.emplace_back(byY ? std::min(p.Y, q.Y) : std::min(p.X, q.X), *a);
      }
      std::sort(keyed.begin(), keyed.end());
      const std::size_t count = keyed.size();
      for (std::size_t ia = 0; ia < count; ++ia) {
        const int ka = keyed[ia].second;
        const TMapCoordF& a1 = pts[static_cast<std::size_t>(ka)];
        const TMapCoordF& a2 = pts[static_cast<std::size_t>(next[static_cast<std::size_t>(ka)])];
        const double reach = (byY ? std::max(a1.Y, a2.Y) : std::max(a1.X, a2.X)) + CoordTolerance;
        bool made = false;
        TSeg S;
        for (std::size_t ib = ia + 1; ib < count; ++ib) {
          if (keyed[ib].first > reach) break;
          const int kb = keyed[ib].second;
          // Edges that follow each other along a ring meet at their common vertex by design.
          if (next[static_cast<std::size_t>(ka)] == kb || next[static_cast<std::size_t>(kb)] == ka) continue;
          if (!made) {
            S = seg(ka);
            made = true;
          }
          const TSeg T = seg(kb);
          if (ExtentsApart(S, T)) continue;
          // Each pair once: in the cell of the low corner of their common extent.
          if (row(std::max(S.MinY, T.MinY)) != y || col(std::max(S.MinX, T.MinX)) != x) continue;
          if (Follow(S, T)) continue;
          // The edge earlier along the rings first, whatever the order within the cell.
          if (ka < kb) PairCrossings(S, T, out);
          else PairCrossings(T, S, out);
        }
      }
    }
  return out;
}

bool EdgesMeetOthers(const TLines& Rings, std::vector<TRingEdge> Edges) {
  std::sort(Edges.begin(), Edges.end());
  Edges.erase(std::unique(Edges.begin(), Edges.end()), Edges.end());
  std::vector<TSeg> segs;
  segs.reserve(Edges.size());
  // The extent every edge that can pair with one of Edges reaches into, with room for the
  // rounding of the sums (the exact test follows).
  double loY = 1e300, hiY = -1e300, loX = 1e300, hiX = -1e300;
  for (const TRingEdge& e : Edges) {
    segs.push_back(EdgeOf(Rings, e.Ring, e.Index));
    loY = std::min(loY, segs.back().MinY - 2 * CoordTolerance);
    hiY = std::max(hiY, segs.back().MaxY + 2 * CoordTolerance);
    loX = std::min(loX, segs.back().MinX - 2 * CoordTolerance);
    hiX = std::max(hiX, segs.back().MaxX + 2 * CoordTolerance);
  }
  TCrosses out;
  for (int r = 0; r < static_cast<int>(Rings.size()); ++r) {
    const Ring& ring = Rings[static_cast<std::size_t>(r)];
    const int n = static_cast<int>(ring.size());
    if (n < 2) continue;
    const TMapCoordF* p = ring.data();
    const auto test = [&](int J) {
      const TRingEdge f{r, J};
      const bool fChanged = std::binary_search(Edges.begin(), Edges.end(), f);
      std::optional<TSeg> T;
      for (std::size_t k = 0; k < Edges.size(); ++k) {
        const TRingEdge& e = Edges[k];
        const TSeg& S = segs[k];
        if (r == e.Ring && (J == e.Index || J == (e.Index + 1) % n || e.Index == (J + 1) % n)) continue;
        // A pair of two of Edges is tested once: when f is the earlier of them.
        if (fChanged && e < f) continue;
        if (!T) T = EdgeOf(Rings, r, J);
        if (ExtentsApart(S, *T)) continue;
        // As the grid orders the pair: the edge earlier along the rings first.
        if (f < e) PairCrossings(*T, S, out);
        else PairCrossings(S, *T, out);
        if (!out.empty()) return true;
      }
      return false;
    };
    // Runs of edges, each looked at closer only when its extent reaches into the one above: the
    // extent of a run's points in two-lane vectors (Y and X side by side), two instructions a
    // vertex.
    static_assert(sizeof(TMapCoordF) == 2 * sizeof(double), "a vertex is its Y and X side by side");
    const double* d = &p[0].Y;
    constexpr int Run = 32;
    for (int j0 = 0; j0 < n - 1; j0 += Run) {
      const int j1 = std::min(j0 + Run, n - 1);
      // Two pairs of extents side by side, so that no instruction waits for the one before.
      __m128d lo = _mm_loadu_pd(d + 2 * j0), hi = lo, lo2 = lo, hi2 = lo;
      int j = j0 + 1;
      for (; j + 1 <= j1; j += 2) {
        const __m128d v = _mm_loadu_pd(d + 2 * j), w = _mm_loadu_pd(d + 2 * j + 2);
        lo = _mm_min_pd(lo, v);
        hi = _mm_max_pd(hi, v);
        lo2 = _mm_min_pd(lo2, w);
        hi2 = _mm_max_pd(hi2, w);
      }
      if (j <= j1) {
        const __m128d v = _mm_loadu_pd(d + 2 * j);
        lo = _mm_min_pd(lo, v);
        hi = _mm_max_pd(hi, v);
      }
      lo = _mm_min_pd(lo, lo2);
      hi = _mm_max_pd(hi, hi2);
      double l[2], h[2];
      _mm_storeu_pd(l, lo);
      _mm_storeu_pd(h, hi);
      if (h[0] < loY || l[0] > hiY || h[1] < loX || l[1] > hiX) continue;
      for (int j = j0; j < j1; ++j)
        if (test(j)) return true;
    }
    if (test(n - 1)) return true;
  }
  return false;
}

TCrosses AreaCrossings(const TLines& Rings) {
  bool apart = false;
  return AreaCrossings(Rings, apart);
}

TCrosses AreaCrossings(const TLines& Rings, bool& Apart) {
  TCrosses out;
  Apart = RingCrossings(Rings).empty();
  if (Apart) return out;
  TLines closed;
  for (const auto& r : Rings)
    if (r.size() >= 2) closed.push_back(r);
  TSweepLine s;
  s.AddContour(closed, true);
  s.MakeSweep();
  s.Crossing(out);
  return out;
}

// --- drags ---------------------------------------------------------------------------------------

TEATarget DragTargetTest(const TLines& Rings, const FEASelect& Select, int MEI, int MPI,
                         const TMapCoordF& P, double Tol) {
  using enum TEAMovingMode;
  TEATarget t;
  if (!ValidElement(Rings, MEI)) return t;
  const int nm0 = Count(Rings, MEI);
  if (MPI < 0 || MPI >= nm0) return t;
  const Ring& dragged = Rings[static_cast<std::size_t>(MEI)];
  const int pm = RingPrev(MPI, nm0), nm = RingNext(MPI, nm0);

  auto testElement = [&](int a) -> bool {
    const Ring& r = Rings[static_cast<std::size_t>(a)];
    const int n = static_cast<int>(r.size());
    for (int i = 0; i < n; ++i) {
      if (CoordDistance(r[static_cast<std::size_t>(i)], P) >= Tol) continue;
      if (IsSelected(Select, a, i)) continue;
      t.Mode = mmSnap;
      t.SEI = a;
      t.SPI = i;
      const int ps = RingPrev(i, n), ns = RingNext(i, n);
      const int pairs[4][2] = {{pm, ps}, {pm, ns}, {nm, ps}, {nm, ns}};
      for (const auto& pr : pairs) {
        if (dragged[static_cast<std::size_t>(pr[0])] == r[static_cast<std::size_t>(pr[1])]) {
          t.G = pr[0];
          t.F = pr[1];
          t.Mode = a == MEI ? mmDisconnect : mmConnect;
        }
      }
      if (a == MEI && (std::abs(MPI - i) == 1 || std::abs(MPI - i) + 1 == n)) t.Mode = mmJoin;
      return true;
    }
    return false;
  };

  if (testElement(MEI)) return t;
  for (int a = 0; a < static_cast<int>(Rings.size()); ++a)
    if (a != MEI && testElement(a)) return t;
  return t;
}

void ConnectRings(TAreaRings& A, int MEI, int MPI, int SEI, int SPI, int G, int F) {
  if (!ValidElement(A.Rings, MEI) || !ValidElement(A.Rings, SEI) || MEI == SEI) return;
  Ring& target = A.Rings[static_cast<std::size_t>(SEI)];
  Ring& dragged = A.Rings[static_cast<std::size_t>(MEI)];
  const int nt = static_cast<int>(target.size()), nd = static_cast<int>(dragged.size());
  if (nt == 0 || nd == 0) return;
  // Let F follow SPI in the target ring.
  if (F == RingPrev(SPI, nt)) {
    std::swap(SPI, F);
    std::swap(MPI, G);
  }
  // The target ring begins with F and ends with SPI.
  if (SPI < F) target = JoinCoords(From(target, F), Slice(target, 0, SPI));
  // The dragged ring runs the other way round: G precedes MPI.
  if (G == RingNext(MPI, nd)) {
    std::reverse(dragged.begin(), dragged.end());
    MPI = nd - 1 - MPI;
    G = nd - 1 - G;
  }
  // It begins with MPI and ends with G.
  if (G < MPI) dragged = JoinCoords(From(dragged, MPI), Slice(dragged, 0, G));
  // Each drops its first vertex: the shared edge goes, its end points stay once.
  target = JoinCoords(From(target, 1), From(dragged, 1));
  dragged.clear();
  A.ElementIndex = SEI;
  A.Select.clear();
  RemoveShortElements(A, 0);
}

bool IsTwistedAt(const TLines& Rings, int E, int MPI, int SPI, int G, int F) {
  const int n = Count(Rings, E);
  const bool fFollows = F == RingNext(SPI, n);
  const bool gFollows = G == RingNext(MPI, n);
  return fFollows == gFollows;
}

bool DisconnectRing(TAreaRings& A, int E, int MPI, int SPI, int G, int F) {
  if (!ValidElement(A.Rings, E)) return false;
  if (IsTwistedAt(A.Rings, E, MPI, SPI, G, F)) return false;
  if (std::min(MPI, G) < std::min(SPI, F)) {
    std::swap(SPI, MPI);
    std::swap(F, G);
  }
  A.Rings.emplace_back();
  const int added = static_cast<int>(A.Rings.size()) - 1;
  if (F < SPI) {
    std::swap(SPI, F);
    std::swap(MPI, G);
    A.ElementIndex = added;
  }
  Ring& ring = A.Rings[static_cast<std::size_t>(E)];
  Ring& part = A.Rings[static_cast<std::size_t>(added)];
  if (F == SPI + 1) {
    part = Slice(ring, F, G - 1);
    ring = JoinCoords(Slice(ring, 0, SPI - 1), From(ring, MPI));
  } else {
    part = Slice(ring, 0, MPI - 1);
    ring = From(ring, G + 1);
  }
  A.Select.clear();
  RemoveShortElements(A, 0);
  return true;
}

void DeleteVertex(TAreaRings& A, int E, int I) {
  if (!ValidElement(A.Rings, E) || I < 0 || I >= Count(A.Rings, E)) return;
  Ring& r = A.Rings[static_cast<std::size_t>(E)];
  r.erase(r.begin() + I);
  for (std::size_t k = 0; k < A.Select.size();) {
    if (A.Select[k].Obj == E && A.Select[k].Point == I) {
      A.Select[k] = A.Select.back();
      A.Select.pop_back();
    } else {
      ++k;
    }
  }
  for (auto& s : A.Select)
    if (s.Obj == E && s.Point > I) --s.Point;
}

// --- cuts ----------------------------------------------------------------------------------------

TEATarget CutTargetTest(const TLines& Rings, int MEI, int MPI, const TMapCoordF& P, double Tol) {
  using enum TEAMovingMode;
  TEATarget t;
  t.Mode = mmCutNone;
  if (!ValidElement(Rings, MEI)) return t;

  auto testElement = [&](int a) -> bool {
    const Ring& r = Rings[static_cast<std::size_t>(a)];
    const int n = static_cast<int>(r.size());
    for (int i = 0; i < n; ++i) {
      if (CoordDistance(r[static_cast<std::size_t>(i)], P) >= Tol) continue;
      if (a == MEI) {
        const int d = std::abs(MPI - i);
        if (d < 2 || d >= n - 1) return false;
        t.Mode = mmCutPoint;
      } else {
        t.Mode = mmCutJoinPoint;
      }
      t.SEI = a;
      t.SPI = i;
      t.Point = r[static_cast<std::size_t>(i)];
      return true;
    }
    for (int j = 0; j < n; ++j) {
      const int k = RingNext(j, n);
      const TMapCoordF& p1 = r[static_cast<std::size_t>(j)];
      const TMapCoordF& p2 = r[static_cast<std::size_t>(k)];
      if (DistanceToSegment(P, p1, p2) >= Tol) continue;
      if (a == MEI && (j == MPI || k == MPI)) continue;
      t.Mode = a == MEI ? mmCutLine : mmCutJoinLine;
      t.SEI = a;
      t.SPI = j;
      t.Point = ProjectPointOnLine(P, p1, p2);
      return true;
    }
    return false;
  };

  if (testElement(MEI)) return t;
  for (int a = 0; a < static_cast<int>(Rings.size()); ++a)
    if (a != MEI && testElement(a)) return t;
  t = TEATarget{};
  t.Mode = mmCutNone;
  return t;
}

int CutRing(TAreaRings& A, int MEI, int MPI, int SPI, bool OnSegment, const TMapCoordF& Point,
            bool AllowSplit) {
  if (!ValidElement(A.Rings, MEI)) return -1;
  {
    Ring& ring = A.Rings[static_cast<std::size_t>(MEI)];
    if (OnSegment) {
      ring.insert(ring.begin() + SPI + 1, Point);
      if (SPI < MPI) ++MPI;
      ++SPI;
    }
    if (MPI < SPI) std::swap(MPI, SPI);
  }
  Ring part = Slice(A.Rings[static_cast<std::size_t>(MEI)], SPI, MPI);
  Ring& ring = A.Rings[static_cast<std::size_t>(MEI)];
  ring = JoinCoords(Slice(ring, 0, SPI), From(ring, MPI));
  A.Rings.push_back(std::move(part));
  const int added = static_cast<int>(A.Rings.size()) - 1;
  if (AllowSplit) SplitGroups(A, MEI, added);
  return added;
}

void JoinThroughCut(TAreaRings& A, int MEI, int MPI, int SEI, int SPI, bool OnSegment,
                    const TMapCoordF& Point) {
  if (!ValidElement(A.Rings, MEI) || !ValidElement(A.Rings, SEI) || MEI == SEI) return;
  Ring& S = A.Rings[static_cast<std::size_t>(SEI)];
  Ring& M = A.Rings[static_cast<std::size_t>(MEI)];
  if (S.empty() || M.empty()) return;
  if (OnSegment) {
    S.insert(S.begin() + SPI + 1, Point);
    ++SPI;
  }
  const int ns = static_cast<int>(S.size()), nm = static_cast<int>(M.size());
  const TMapCoordF& s = S[static_cast<std::size_t>(SPI)];
  const TMapCoordF& m = M[static_cast<std::size_t>(MPI)];
  // The sides on which the two rings leave the cut decide whether M runs forwards or backwards,
  // so that the joined ring does not cross itself at the cut.
  const float a1 = Angle3Points(m, s, S[static_cast<std::size_t>(RingPrev(SPI, ns))], true);
  const float a2 = Angle3Points(m, s, S[static_cast<std::size_t>(RingNext(SPI, ns))], true);
  const float b1 = Angle3Points(s, m, M[static_cast<std::size_t>(RingPrev(MPI, nm))], true);
  const float b2 = Angle3Points(s, m, M[static_cast<std::size_t>(RingNext(MPI, nm))], true);
  Ring joined;
  if ((a1 < a2) != (b1 < b2)) {
    joined = JoinCoords(Slice(S, 0, SPI), ReverseCoords(Slice(M, 0, MPI)));
    joined = JoinCoords(joined, ReverseCoords(From(M, MPI)));
  } else {
    joined = JoinCoords(Slice(S, 0, SPI), From(M, MPI));
    joined = JoinCoords(joined, Slice(M, 0, MPI));
  }
  joined = JoinCoords(joined, From(S, SPI));
  S = std::move(joined);
  M.clear();
  A.ElementIndex = SEI;
  RemoveShortElements(A, 0);
}

// --- splitting off -------------------------------------------------------------------------------

void SplitGroups(TAreaRings& A, int First, int Second) {
  const int n = static_cast<int>(A.Rings.size());
  if (n < 2 || First == Second || !ValidElement(A.Rings, First) || !ValidElement(A.Rings, Second)) {
    A.Split.clear();
    return;
  }
  std::vector<char> marked(static_cast<std::size_t>(n), 0);
  std::vector<char> inL(static_cast<std::size_t>(n), 0);
  marked[static_cast<std::size_t>(First)] = marked[static_cast<std::size_t>(Second)] = 1;
  std::vector<int> L{Second};
  inL[static_cast<std::size_t>(Second)] = 1;
  for (;;) {
    double best = 1E38;
    int bp = -1, bq = -1;
    for (int p = 0; p < n; ++p)
      for (int q = 0; q < n; ++q) {
        if (p == q || marked[static_cast<std::size_t>(p)] == marked[static_cast<std::size_t>(q)]) continue;
        const Ring& rp = A.Rings[static_cast<std::size_t>(p)];
        const Ring& rq = A.Rings[static_cast<std::size_t>(q)];
        if (!rp.empty() && rq.size() >= 3 && PointInContour(rp.front(), rq)) {
          if (0 <= best) {
            best = 0;
            bp = p;
            bq = q;
          }
          continue;
        }
        const double d = RingsVertexDistance(rp, rq);
        if (d < best) {
          best = d;
          bp = p;
          bq = q;
        }
      }
    if (bp < 0) break;
    const int unmarked = marked[static_cast<std::size_t>(bp)] ? bq : bp;
    const int partner = unmarked == bp ? bq : bp;
    marked[static_cast<std::size_t>(unmarked)] = 1;
    if (inL[static_cast<std::size_t>(partner)]) {
      inL[static_cast<std::size_t>(unmarked)] = 1;
      L.push_back(unmarked);
    }
  }
  double inside = 0, outside = 0;
  for (int e = 0; e < n; ++e) (inL[static_cast<std::size_t>(e)] ? inside : outside) += RingSize(A.Rings[static_cast<std::size_t>(e)]);
  if (outside < inside) {
    L.clear();
    for (int e = 0; e < n; ++e)
      if (!inL[static_cast<std::size_t>(e)]) L.push_back(e);
  }
  A.Split = L;
}

void RemoveShortElements(TAreaRings& A, int K) {
  A.Select.clear();
  for (int e = static_cast<int>(A.Rings.size()) - 1; e >= 0; --e) {
    if (Count(A.Rings, e) > K) continue;
    A.Rings.erase(A.Rings.begin() + e);
    std::vector<int> kept;
    for (int s : A.Split) {
      if (s == e) continue;
      kept.push_back(s > e ? s - 1 : s);
    }
    A.Split = std::move(kept);
    if (e < A.ElementIndex) --A.ElementIndex;
  }
}

}  // namespace korvi
