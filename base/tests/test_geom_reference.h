#pragma once
// A literal, slow rendering of the scan-line definition: every edge stored on every scan line it
// spans and every pair examined per scan line. The tests compare the real sweep, which does not
// keep these lists, with it on random inputs full of shared vertices, collinear and horizontal
// edges and crossings.

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "base/T_SweepLine.h"

namespace korvi::testref {

struct RefEdge {
  TEdge E;
  TMapCoordF A, B;
  int Index;  // creation order, settles what the order leaves open
};

inline bool RefLess(const RefEdge& p, const RefEdge& q) {
  if (p.E.X != q.E.X) return p.E.X < q.E.X;
  if (p.E.T != q.E.T) return p.E.T < q.E.T;
  if (p.E.ElmId != q.E.ElmId) return p.E.ElmId > q.E.ElmId;
  return p.Index < q.Index;
}

// MergeLines as defined, pass by pass.
inline TLines RefMergeLines(const TLines& Lines) {
  TLines l;
  for (const auto& x : Lines)
    if (!x.empty()) l.push_back(x);
  bool joined = true;
  while (joined) {
    joined = false;
    for (int j = static_cast<int>(l.size()) - 2; j >= 0; --j)
      for (int k = static_cast<int>(l.size()) - 1; k > j; --k) {
        auto& a = l[j];
        const auto& b = l[k];
        bool hit = true;
        if (a.front() == b.front()) {
          a = JoinCoords(ReverseCoords(a), b);
        } else if (a.front() == b.back()) {
          a = JoinCoords(ReverseCoords(a), ReverseCoords(b));
        } else if (a.back() == b.front()) {
          a = JoinCoords(a, b);
        } else if (a.back() == b.back()) {
          a = JoinCoords(a, ReverseCoords(b));
        } else {
          hit = false;
        }
        if (hit) {
          l.erase(l.begin() + k);
          joined = true;
          break;
        }
      }
  }
  return l;
}

struct RefSweep {
  TLines C;
  std::vector<bool> Closed;
  std::vector<double> Y;
  std::vector<std::vector<RefEdge>> Lines;

  void Add(const TLines& lines, bool closed) {
    for (const auto& line : lines) {
      TDynCoordFArray c;
      for (const auto& p : line)
        if (std::isfinite(p.Y) && std::isfinite(p.X)) c.push_back(RoundCoord(p));
      if (closed && c.size() <= 2) c.clear();
      C.push_back(c);
      Closed.push_back(closed);
    }
  }

  int ScanLineIndex(double y) const {
    if (Y.empty() || y < Y.front() || y > Y.back()) return -1;
    int lo = 0, hi = static_cast<int>(Y.size()) - 1;
    while (lo + 1 < hi) {
      const int mid = (lo + hi) / 2;
      if (Y[mid] == y) return mid;
      if (y > Y[mid]) lo = mid; else hi = mid;
    }
    return y >= Y[hi] ? hi : lo;
  }

  void Make() {
    Y.clear();
    Lines.clear();
    for (const auto& c : C)
      for (const auto& p : c) Y.push_back(p.Y);
    std::sort(Y.begin(), Y.end());
    Y.erase(std::unique(Y.begin(), Y.end()), Y.end());
    Lines.resize(Y.size());
    int index = 0;
    for (int j = 0; j < static_cast<int>(C.size()); ++j) {
      const int n = static_cast<int>(C[j].size());
      const int edges = Closed[j] ? n : n - 1;
      for (int k = 0; k < edges; ++k) {
        int a = k, b = (k + 1) % n;
        if (C[j][b].Y < C[j][a].Y) std::swap(a, b);
        TMapCoordF A = C[j][a], B = C[j][b];
        if (A.Y == B.Y) {
          if (A.X == B.X) continue;
          if (B.X < A.X) {
            std::swap(a, b);
            std::swap(A, B);
          }
          const int i = ScanLineIndex(A.Y);
          Lines[i].push_back({{A.X, std::numeric_limits<double>::max(), j, a, b, k == n - 1}, A, B, index});
        } else {
          const double t = (B.X - A.X) / (B.Y - A.Y);
          for (int i = ScanLineIndex(A.Y); i <= ScanLineIndex(B.Y); ++i)
            Lines[i].push_back({{LineXAtY(A, B, Y[i]), t, j, a, b, k == n - 1}, A, B, index});
        }
        ++index;
      }
    }
    for (auto& l : Lines) std::sort(l.begin(), l.end(), RefLess);
  }

  tSLData Data() const {
    tSLData d;
    for (std::size_t i = 0; i < Y.size(); ++i) {
      tActSegment s;
      s.Y = Y[i];
      for (const auto& e : Lines[i]) s.Edges.push_back(e.E);
      d.push_back(s);
    }
    return d;
  }

  TCrosses Crossing(bool touches, int lineIndex = -1) const {
    TCrosses out;
    const int n = static_cast<int>(Y.size());
    for (int i = 0; i < n; ++i) {
      const auto& l = Lines[i];
      for (std::size_t m = 0; m < l.size(); ++m)
        for (std::size_t o = m + 1; o < l.size(); ++o) {
          const RefEdge& e1 = l[m];
          const RefEdge& e2 = l[o];
          if (lineIndex >= 0 && ((e1.E.ElmId < lineIndex) == (e2.E.ElmId < lineIndex))) continue;
          if (e1.E.ElmId == e2.E.ElmId &&
              (e1.E.CoordAId == e2.E.CoordAId || e1.E.CoordAId == e2.E.CoordBId ||
               e1.E.CoordBId == e2.E.CoordAId || e1.E.CoordBId == e2.E.CoordBId))
            continue;
          auto add = [&](TCrossType t, const TMapCoordF& p) {
            out.push_back({t, RoundCoord(p), e1.E});
            out.push_back({t, RoundCoord(p), e2.E});
          };
          if (e1.A == e2.A || e1.A == e2.B) {
            if (touches) add(ctTouch, e1.A);
            continue;
          }
          if (e1.B == e2.A || e1.B == e2.B) {
            if (touches) add(ctTouch, e1.B);
            continue;
          }
          TMapCoordF P, Q;
          const int r = AbscissaeIntersection(TAbscissa{e1.A, e1.B}, TAbscissa{e2.A, e2.B}, P, Q);
          auto inStrip = [&](const TMapCoordF& p) {
            return Y[i] <= p.Y && (i == n - 1 || p.Y < Y[i + 1]);
          };
          if (r == 1 && inStrip(P)) add(ctCross, P);
          if (r == 2 || r == 3) {
            if (inStrip(P)) add(ctCross, P);
            if (inStrip(Q)) add(ctCross, Q);
          }
        }
    }
    return out;
  }

  void InsertCrosses(const TCrosses& crosses) {
    struct Ins {
      TCross C;
      int Start;
      double Dist;
    };
    std::vector<Ins> v;
    for (const auto& c : crosses) {
      if (c.CrossType != ctCross) continue;
      const int start = c.Edge.Closed ? std::max(c.Edge.CoordAId, c.Edge.CoordBId)
                                      : std::min(c.Edge.CoordAId, c.Edge.CoordBId);
      v.push_back({c, start, CoordDistance(c.Point, C[c.Edge.ElmId][start])});
    }
    std::sort(v.begin(), v.end(), [](const Ins& a, const Ins& b) {
      if (a.C.Edge.ElmId != b.C.Edge.ElmId) return a.C.Edge.ElmId < b.C.Edge.ElmId;
      if (a.Start != b.Start) return a.Start < b.Start;
      return a.Dist < b.Dist;
    });
    const TLines orig = C;
    // From the last to the first; a point equal to the one just inserted on the same edge is the
    // same crossing listed twice.
    const Ins* lastIns = nullptr;
    for (std::size_t k = v.size(); k-- > 0;) {
      const Ins& x = v[k];
      const auto& pts = orig[x.C.Edge.ElmId];
      if (x.C.Point == pts[x.C.Edge.CoordAId] || x.C.Point == pts[x.C.Edge.CoordBId]) continue;
      if (lastIns && lastIns->C.Edge.ElmId == x.C.Edge.ElmId && lastIns->Start == x.Start &&
          lastIns->C.Point == x.C.Point)
        continue;
      InsertCoord(C[x.C.Edge.ElmId], x.Start + 1, x.C.Point);
      lastIns = &x;
    }
  }

  bool PointInArea(const TMapCoordF& p) const {
    const int i = ScanLineIndex(p.Y);
    if (i < 0) return false;
    bool inside = false;
    for (const auto& e : Lines[i]) {
      if (e.A.Y == e.B.Y) {
        if (p.Y == e.A.Y && e.A.X <= p.X && p.X <= e.B.X) return true;
        continue;
      }
      if (!(e.B.Y > Y[i])) continue;
      const double x = LineXAtY(e.A, e.B, p.Y);
      if (x == p.X) return true;
      if (x < p.X) inside = !inside;
    }
    return inside;
  }

  // The area and the three gravity sums, with coordinates taken from the origin (Y0, X0) (the
  // definition's sums in absolute map coordinates lose digits; the centre is SY / S + Y0,
  // SX / S + X0 in any frame).
  void Strips(double& area, double& S, double& SY, double& SX, double Y0 = 0, double X0 = 0) const {
    area = S = SY = SX = 0;
    for (std::size_t i = 0; i + 1 < Y.size(); ++i) {
      int k = 0;
      for (const auto& e : Lines[i]) {
        if (!(e.B.Y > Y[i])) continue;
        const double x1 = LineXAtY(e.A, e.B, Y[i]) - X0, x2 = LineXAtY(e.A, e.B, Y[i + 1]) - X0;
        const double t = (x1 + x2) * (Y[i + 1] - Y[i]) / 2;
        const double s = (k % 2 == 0) ? -t : t;
        area += s;
        S += s;
        SY += s * ((Y[i] - Y0) + (Y[i + 1] - Y0)) / 2;
        SX += s * (x1 + x2) / 4;
        ++k;
      }
      if (k % 2) throw std::runtime_error("odd");
    }
  }

  TLines LineIntersect(int lineIndex, TIntersectLineOperator op) const {
    TLines res;
    auto addSeg = [&](const TMapCoordF& a, const TMapCoordF& b) {
      for (auto& l : res)
        if (l.back() == a) {
          l.push_back(b);
          return;
        }
      res.push_back({a, b});
    };
    for (std::size_t i = 0; i < Y.size(); ++i) {
      bool inside = false, have = false;
      double lastX = 0, lastT = 0;
      for (const auto& e : Lines[i]) {
        if (e.E.ElmId >= lineIndex) {
          if (e.B.Y > Y[i]) {
            inside = !inside;
            lastX = e.E.X;
            lastT = e.E.T;
            have = true;
          }
        } else if (!e.E.Closed && e.A.Y == Y[i]) {
          const bool keep = (op == iloIntersection ? inside : !inside) ||
                            (have && e.E.X == lastX && e.E.T == lastT);
          if (keep) addSeg(e.A, e.B);
        }
      }
    }
    TLines r = RefMergeLines(res);
    for (auto& l : r) l = RemoveDuplicateCoords(l);
    r.erase(std::remove_if(r.begin(), r.end(), [](const auto& l) { return l.size() < 2; }), r.end());
    return r;
  }

  TLines AreaIntersect(int elementIndex, TIntersectAreaOperator op) const {
    auto R = [&](bool a, bool b) {
      switch (op) {
        case iaoIntersection: return a && b;
        case iaoUnion: return a || b;
        case iaoDifferenceA: return a && !b;
        case iaoDifferenceB: return !a && b;
      }
      return false;
    };
    TLines res;
    auto addSeg = [&](const TMapCoordF& a, const TMapCoordF& b) {
      for (auto& l : res)
        if (l.back() == a) {
          l.push_back(b);
          return;
        }
      res.push_back({a, b});
    };
    for (std::size_t i = 0; i + 1 < Y.size(); ++i) {
      bool above[2] = {false, false}, below[2] = {false, false}, previous = false, hasPrev = false;
      double prevX = 0;
      for (const auto& e : Lines[i]) {
        const int c = e.E.ElmId >= elementIndex ? 1 : 0;
        if (!hasPrev || e.E.X > prevX) {
          if (hasPrev && R(above[0], above[1]) != R(below[0], below[1]))
            addSeg(TMapCoordF{Y[i], prevX}, TMapCoordF{Y[i], e.E.X});
          prevX = e.E.X;
          hasPrev = true;
        }
        if (e.B.Y > Y[i]) above[c] = !above[c];
        if (e.A.Y < Y[i]) below[c] = !below[c];
        if (e.A.Y == Y[i] && R(above[0], above[1]) != previous) addSeg(e.A, e.B);
        previous = R(above[0], above[1]);
      }
    }
    TLines r = RefMergeLines(res);
    for (auto& l : r) l = NormalizeContour(l);
    r.erase(std::remove_if(r.begin(), r.end(), [](const auto& l) { return l.size() < 3; }), r.end());
    return r;
  }
};

}  // namespace korvi::testref
