#include "base/T_SweepLine.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <queue>

#include "base/R_Conv.h"
#include "base/R_CoordText.h"
#include "base/R_Geom.h"
#include "base/R_GridGeom.h"
#include "base/R_Polyline.h"
#include "base/T_CoordIndex.h"
#include "rtl/Exceptions.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

constexpr double MaxDouble = std::numeric_limits<double>::max();
const char* const OddEdgesText = "TSweepLine: Lichý počet hran při výpočtu výměry plochy";

// A total order on doubles (a value that is not a number sorts after every number), so that the
// orderings stay strict weak orders whatever huge coordinates do to the arithmetic.
int CmpD(double a, double b) {
  if (a < b) return -1;
  if (a > b) return 1;
  if (a == b) return 0;
  const bool na = std::isnan(a), nb = std::isnan(b);
  return na == nb ? 0 : (na ? 1 : -1);
}

// Large temporary arrays are borrowed from storage each thread keeps from one sweep to the next:
// the area queries make a new sweep for every question, and fresh large blocks of memory cost a
// page fault per page every time. Blocks above ScratchKeep bytes are given back to the system.
constexpr std::size_t ScratchKeep = std::size_t(64) << 20;

template <class T>
std::vector<std::vector<T>>& ScratchPool() {
  thread_local std::vector<std::vector<T>> pool;
  return pool;
}

// For arrays that are written in full before they are read: the array keeps the size it had,
// so that making it as long as needed writes nothing when it is long enough already.
struct TKeepSize {};

template <class T>
class TScratch {
public:
  TScratch() : TScratch(TKeepSize{}) { V.clear(); }
  explicit TScratch(TKeepSize) {
    auto& pool = ScratchPool<T>();
    if (!pool.empty()) {
      V.swap(pool.back());
      pool.pop_back();
    }
  }
  TScratch(std::size_t n, const T& value) : TScratch() { V.assign(n, value); }
  ~TScratch() {
    if (V.capacity() * sizeof(T) > ScratchKeep) return;
    auto& pool = ScratchPool<T>();
    if (pool.size() >= 16) return;
    pool.push_back(std::move(V));
  }
  TScratch(const TScratch&) = delete;
  TScratch& operator=(const TScratch&) = delete;

  std::vector<T> V;
};

// Fresh memory is made ready a page at a time, each at the cost of a trap; large arrays of a sweep
// run to tens of megabytes. Their 2 MiB-aligned stretches may take huge pages instead, when the
// system grants them on request: the hint must come before the first touch.
template <class T>
void ReserveLarge(std::vector<T>& v, std::size_t n) {
  if (v.capacity() >= n) return;
  v.reserve(n);
  constexpr std::uintptr_t Huge = std::uintptr_t(1) << 21;
  const std::uintptr_t b = reinterpret_cast<std::uintptr_t>(v.data());
  const std::uintptr_t from = (b + Huge - 1) & ~(Huge - 1), to = (b + n * sizeof(T)) & ~(Huge - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

// A sum of many terms of both signs, with the rounding error of each addition carried along.
struct TSum {
  double S = 0, C = 0;
  void Add(double x) {
    const double t = S + x;
    C += std::fabs(S) >= std::fabs(x) ? (S - t) + x : (x - t) + S;
    S = t;
  }
  double Value() const { return S + C; }
};

}  // namespace

// --- the sweep ---------------------------------------------------------------------------------

struct TSweepLine::TSweep {
  struct SEdge {
    TMapCoordF A, B;
    double T = 0;
    std::int32_t ElmId = 0, AId = 0, BId = 0;
    bool Closed = false, Horizontal = false;
    int Lo = 0, Hi = 0;  // scan lines of A.Y and B.Y

    // X on the scan line at y (the same arithmetic as LineXAtY).
    double XAt(double y) const { return Horizontal ? A.X : A.X + T * (y - A.Y); }
    TEdge At(double y) const { return {XAt(y), T, ElmId, AId, BId, Closed}; }
  };

  std::vector<double> Y;
  std::vector<SEdge> E;
  // Per scan line: non-horizontal edges starting, ending; horizontal edges (CSR form).
  std::vector<int> StartOff, StartIds, EndOff, EndIds, HorOff, HorIds;
  // Stabbing index for PointInArea over strips, built on first use.
  mutable std::vector<int> StabOff, StabIds;
  mutable int StabSize = 0;
  mutable bool StabBuilt = false;
  // h³ of every strip in a segment tree, for the centre of gravity.
  mutable std::vector<double> Cube;
  mutable int CubeSize = 0;

  int N() const { return static_cast<int>(Y.size()); }

  template <class F>
  void ForList(const std::vector<int>& off, const std::vector<int>& ids, int i, F&& f) const {
    for (int k = off[i]; k < off[i + 1]; ++k) f(ids[k]);
  }

  // The scan line order at y: X, then T, then contour index descending; the edge index settles
  // what the order leaves open.
  bool Less(int a, int b, double y) const {
    if (a == b) return false;
    const SEdge& p = E[a];
    const SEdge& q = E[b];
    if (int c = CmpD(p.XAt(y), q.XAt(y))) return c < 0;
    if (int c = CmpD(p.T, q.T)) return c < 0;
    if (p.ElmId != q.ElmId) return p.ElmId > q.ElmId;
    return a < b;
  }

  // The scan line whose strip holds y: Y(i) <= y < Y(i + 1), the last line included; -1 below.
  int StripOf(double y) const {
    return static_cast<int>(std::upper_bound(Y.begin(), Y.end(), y) - Y.begin()) - 1;
  }
  bool StripHolds(int i, double y) const {
    return Y[i] <= y && (i == N() - 1 || y < Y[i + 1]);
  }

  void BuildStab() const;
  double CubeSum(int from, int to) const;  // Σ h³ of strips from .. to - 1
};

void TSweepLine::TSweep::BuildStab() const {
  if (StabBuilt) return;
  StabBuilt = true;
  const int strips = std::max(N() - 1, 1);
  StabSize = 1;
  while (StabSize < strips) StabSize <<= 1;
  std::vector<int> count(2 * StabSize + 1, 0);
  auto cover = [&](int l, int r, auto&& visit) {  // strips l .. r inclusive
    for (l += StabSize, r += StabSize + 1; l < r; l >>= 1, r >>= 1) {
      if (l & 1) visit(l++);
      if (r & 1) visit(--r);
    }
  };
  for (const SEdge& e : E)
    if (!e.Horizontal) cover(e.Lo, e.Hi - 1, [&](int node) { ++count[node]; });
  StabOff.assign(2 * StabSize + 1, 0);
  for (int k = 0; k < 2 * StabSize; ++k) StabOff[k + 1] = StabOff[k] + count[k];
  StabIds.assign(StabOff.back(), 0);
  std::vector<int> fill(StabOff.begin(), StabOff.end() - 1);
  for (int id = 0; id < static_cast<int>(E.size()); ++id)
    if (!E[id].Horizontal) cover(E[id].Lo, E[id].Hi - 1, [&](int node) { StabIds[fill[node]++] = id; });
}

double TSweepLine::TSweep::CubeSum(int from, int to) const {
  if (CubeSize == 0) {
    const int strips = std::max(N() - 1, 1);
    CubeSize = 1;
    while (CubeSize < strips) CubeSize <<= 1;
    Cube.assign(2 * CubeSize, 0.0);
    for (int j = 0; j + 1 < N(); ++j) {
      const double h = Y[j + 1] - Y[j];
      Cube[CubeSize + j] = h * h * h;
    }
    for (int k = CubeSize - 1; k >= 1; --k) Cube[k] = Cube[2 * k] + Cube[2 * k + 1];
  }
  double s = 0;
  for (int l = from + CubeSize, r = to + CubeSize; l < r; l >>= 1, r >>= 1) {
    if (l & 1) s += Cube[l++];
    if (r & 1) s += Cube[--r];
  }
  return s;
}

namespace {

using TSweep = TSweepLine::TSweep;

// --- the ordered set of the edges crossing the current strip -----------------------------------

// A treap with parent pointers, subtree sizes and per-subtree counts of the edges of class 1
// (areas for line queries, area B for area queries). The order is that of the scan line being
// processed; the sweep keeps it so by swapping neighbours where they cross.
class TActiveTree {
public:
  // Nodes come from a pool as large as the most edges crossing one strip; only the map from
  // edges to nodes is as long as the edge list.
  // Spread, when given, is a non-negative value per edge whose maximum each subtree keeps, for
  // the searches of ForNear.
  TActiveTree(int edgeCount, const std::vector<std::uint8_t>* cls,
              const std::vector<double>* spread = nullptr)
      : NodeOfS(edgeCount, -1), Cls(cls), Spread(spread) {}

  int Size() const { return Root < 0 ? 0 : Sz[Root]; }
  bool Contains(int e) const { return NodeOf[e] >= 0; }
  int ClsOf(int e) const { return Cls ? (*Cls)[e] : 0; }

  template <class LessFn>
  void Insert(int e, LessFn&& less) {
    int n;
    if (!Free.empty()) {
      n = Free.back();
      Free.pop_back();
    } else {
      n = static_cast<int>(Edge.size());
      L.push_back(-1);
      R.push_back(-1);
      P.push_back(-1);
      Sz.push_back(0);
      C1.push_back(0);
      Edge.push_back(-1);
      Pri.push_back(0);
      if (Spread) MaxS.push_back(0);
    }
    Edge[n] = e;
    NodeOf[e] = n;
    L[n] = R[n] = -1;
    Sz[n] = 1;
    C1[n] = ClsOf(e);
    if (Spread) MaxS[n] = (*Spread)[e];
    Seed = Seed * 6364136223846793005ULL + 1442695040888963407ULL;
    Pri[n] = static_cast<std::uint32_t>(Seed >> 33);
    if (Root < 0) {
      Root = n;
      P[n] = -1;
      return;
    }
    int cur = Root;
    for (;;) {
      if (less(e, Edge[cur])) {
        if (L[cur] < 0) {
          L[cur] = n;
          break;
        }
        cur = L[cur];
      } else {
        if (R[cur] < 0) {
          R[cur] = n;
          break;
        }
        cur = R[cur];
      }
    }
    P[n] = cur;
    for (int x = cur; x >= 0; x = P[x]) Update(x);
    while (P[n] >= 0 && Pri[n] > Pri[P[n]]) RotateUp(n);
  }

  void Erase(int e) {
    const int n = NodeOf[e];
    while (L[n] >= 0 && R[n] >= 0) RotateUp(Pri[L[n]] > Pri[R[n]] ? L[n] : R[n]);
    const int child = L[n] >= 0 ? L[n] : R[n];
    const int p = P[n];
    if (child >= 0) P[child] = p;
    if (p < 0) {
      Root = child;
    } else if (L[p] == n) {
      L[p] = child;
    } else {
      R[p] = child;
    }
    for (int x = p; x >= 0; x = P[x]) Update(x);
    NodeOf[e] = -1;
    Free.push_back(n);
  }

  int Next(int e) const {
    int n = NodeOf[e];
    if (R[n] >= 0) {
      n = R[n];
      while (L[n] >= 0) n = L[n];
      return Edge[n];
    }
    while (P[n] >= 0 && R[P[n]] == n) n = P[n];
    return P[n] >= 0 ? Edge[P[n]] : -1;
  }

  int Prev(int e) const {
    int n = NodeOf[e];
    if (L[n] >= 0) {
      n = L[n];
      while (R[n] >= 0) n = R[n];
      return Edge[n];
    }
    while (P[n] >= 0 && L[P[n]] == n) n = P[n];
    return P[n] >= 0 ? Edge[P[n]] : -1;
  }

  // Exchanges two neighbours a, b (a before b) in the order.
  void SwapAdjacent(int a, int b) {
    const int na = NodeOf[a], nb = NodeOf[b];
    Edge[na] = b;
    Edge[nb] = a;
    NodeOf[a] = nb;
    NodeOf[b] = na;
    if (ClsOf(a) != ClsOf(b) || (Spread && (*Spread)[a] != (*Spread)[b])) {
      for (int x = na; x >= 0; x = P[x]) Update(x);
      for (int x = nb; x >= 0; x = P[x]) Update(x);
    }
  }

  // Number of edges (and of class-1 edges) before e.
  void RankOf(int e, int& total, int& c1) const {
    int n = NodeOf[e];
    total = SizeOf(L[n]);
    c1 = C1Of(L[n]);
    while (P[n] >= 0) {
      const int p = P[n];
      if (R[p] == n) {
        total += SizeOf(L[p]) + 1;
        c1 += C1Of(L[p]) + ClsOf(Edge[p]);
      }
      n = p;
    }
  }

  // Number of edges (and of class-1 edges) for which Below(edge) holds (a prefix of the order).
  template <class BelowFn>
  void CountBelow(BelowFn&& below, int& total, int& c1) const {
    total = 0;
    c1 = 0;
    for (int cur = Root; cur >= 0;) {
      if (below(Edge[cur])) {
        total += SizeOf(L[cur]) + 1;
        c1 += C1Of(L[cur]) + ClsOf(Edge[cur]);
        cur = R[cur];
      } else {
        cur = L[cur];
      }
    }
  }

  // The k-th edge (0-based) of the order, or of class-1 edges only.
  int Select(int k) const {
    for (int cur = Root; cur >= 0;) {
      const int ls = SizeOf(L[cur]);
      if (k < ls) {
        cur = L[cur];
      } else if (k == ls) {
        return Edge[cur];
      } else {
        k -= ls + 1;
        cur = R[cur];
      }
    }
    return -1;
  }
  int SelectClass1(int k) const {
    for (int cur = Root; cur >= 0;) {
      const int lc = C1Of(L[cur]);
      if (k < lc) {
        cur = L[cur];
        continue;
      }
      k -= lc;
      if (ClsOf(Edge[cur]) == 1) {
        if (k == 0) return Edge[cur];
        --k;
      }
      cur = R[cur];
    }
    return -1;
  }

  // The first edge for which Below(edge) does not hold; -1 when there is none.
  template <class BelowFn>
  int FirstNotBelow(BelowFn&& below) const {
    int res = -1;
    for (int cur = Root; cur >= 0;) {
      if (below(Edge[cur])) {
        cur = R[cur];
      } else {
        res = Edge[cur];
        cur = L[cur];
      }
    }
    return res;
  }

  // Calls F(edge) for every edge whose interval [x - k·spread, x + k·spread] meets [Lo, Hi], x
  // being XOf(edge); the order of the tree is taken to be that of XOf, which bounds the X of a
  // whole subtree by those of its ancestors.
  template <class XFn, class F>
  void ForNear(double Lo, double Hi, double k, XFn&& XOf, F&& f) const {
    if (Root < 0) return;
    if (Sz[Root] <= 16) {
      // A small tree: every edge, without the bookkeeping of the descent.
      for (std::size_t n = 0; n < Edge.size(); ++n) {
        const int e = Edge[n];
        if (e < 0 || NodeOf[e] != static_cast<int>(n)) continue;
        const double x = XOf(e), se = k * (*Spread)[e];
        if (x - se <= Hi && x + se >= Lo) f(e);
      }
      return;
    }
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct TFrame {
      int N;
      double L, H;
    };
    TFrame stack[128];
    int top = 0;
    stack[top++] = {Root, -inf, inf};
    while (top > 0) {
      const TFrame fr = stack[--top];
      const double s = k * MaxS[fr.N];
      if (fr.L - s > Hi || fr.H + s < Lo) continue;
      const int e = Edge[fr.N];
      const double x = XOf(e), se = k * (*Spread)[e];
      if (x - se <= Hi && x + se >= Lo) f(e);
      // A treap deeper than the stack is all but impossible; the walk then goes on in order.
      if (top + 2 > 128) {
        ForNearSlow(fr.N, Lo, Hi, k, XOf, f);
        continue;
      }
      if (L[fr.N] >= 0) stack[top++] = {L[fr.N], fr.L, x};
      if (R[fr.N] >= 0) stack[top++] = {R[fr.N], x, fr.H};
    }
  }

  template <class F>
  void ForEach(F&& f) const {
    // In-order walk without recursion.
    int n = Root;
    if (n < 0) return;
    while (L[n] >= 0) n = L[n];
    for (int e = Edge[n]; e >= 0; e = Next(e)) f(e);
  }

private:
  template <class XFn, class F>
  void ForNearSlow(int n, double Lo, double Hi, double k, XFn&& XOf, F&& f) const {
    // Every edge of the subtree below n, tested one by one.
    std::vector<int> todo;
    if (L[n] >= 0) todo.push_back(L[n]);
    if (R[n] >= 0) todo.push_back(R[n]);
    while (!todo.empty()) {
      const int m = todo.back();
      todo.pop_back();
      const int e = Edge[m];
      const double x = XOf(e), se = k * (*Spread)[e];
      if (x - se <= Hi && x + se >= Lo) f(e);
      if (L[m] >= 0) todo.push_back(L[m]);
      if (R[m] >= 0) todo.push_back(R[m]);
    }
  }
  int SizeOf(int n) const { return n < 0 ? 0 : Sz[n]; }
  int C1Of(int n) const { return n < 0 ? 0 : C1[n]; }
  double MaxSOf(int n) const { return n < 0 ? 0.0 : MaxS[n]; }
  void Update(int n) {
    Sz[n] = 1 + SizeOf(L[n]) + SizeOf(R[n]);
    C1[n] = ClsOf(Edge[n]) + C1Of(L[n]) + C1Of(R[n]);
    if (Spread) MaxS[n] = std::max((*Spread)[Edge[n]], std::max(MaxSOf(L[n]), MaxSOf(R[n])));
  }
  void RotateUp(int x) {
    const int p = P[x], g = P[p];
    if (L[p] == x) {
      L[p] = R[x];
      if (R[x] >= 0) P[R[x]] = p;
      R[x] = p;
    } else {
      R[p] = L[x];
      if (L[x] >= 0) P[L[x]] = p;
      L[x] = p;
    }
    P[p] = x;
    P[x] = g;
    if (g < 0) {
      Root = x;
    } else if (L[g] == p) {
      L[g] = x;
    } else {
      R[g] = x;
    }
    Update(p);
    Update(x);
  }

  TScratch<int> LS, RS, PS, SzS, C1S, EdgeS, FreeS, NodeOfS;
  TScratch<std::uint32_t> PriS;
  std::vector<int> &L = LS.V, &R = RS.V, &P = PS.V, &Sz = SzS.V, &C1 = C1S.V, &Edge = EdgeS.V,
                   &Free = FreeS.V, &NodeOf = NodeOfS.V;
  std::vector<std::uint32_t>& Pri = PriS.V;
  TScratch<double> MaxSS;
  std::vector<double>& MaxS = MaxSS.V;
  const std::vector<std::uint8_t>* Cls;
  const std::vector<double>* Spread;
  int Root = -1;
  std::uint64_t Seed = 0x2545F4914F6CDD1DULL;
};

// --- the walk over the scan lines --------------------------------------------------------------

class TSweepWalk {
public:
  struct THooks {
    virtual ~THooks() = default;
    virtual void OnSwap(int /*line*/, int /*a*/, int /*b*/) {}
    virtual void BeforeRemoval(int /*line*/) {}
    virtual void AfterRemoval(int /*line*/) {}
    virtual void AfterInsertion(int /*line*/) {}
  };

  TSweepWalk(const TSweep& s, const std::vector<std::uint8_t>* cls,
             const std::vector<double>* spread = nullptr)
      : S(s), Tree(static_cast<int>(s.E.size()), cls, spread) {}

  const TSweep& S;
  TActiveTree Tree;
  double CurY = 0;

  bool LessNow(int a, int b) const { return S.Less(a, b, CurY); }
  double XNow(int e) const { return S.E[e].XAt(CurY); }

  // Walks the scan lines upwards. At every line: the neighbours that have changed places since
  // the line below are exchanged, the edges ending here leave, the edges starting here enter.
  void Run(THooks& hooks) {
    for (int i = 0; i < S.N(); ++i) {
      CurY = S.Y[i];
      while (!Events.V.empty() && Events.V.front().Line <= i) {
        std::pop_heap(Events.V.begin(), Events.V.end(), TLater());
        const TEvent ev = Events.V.back();
        Events.V.pop_back();
        ProcessEvent(i, ev, hooks);
      }
      hooks.BeforeRemoval(i);
      S.ForList(S.EndOff, S.EndIds, i, [&](int e) {
        const int p = Tree.Prev(e), q = Tree.Next(e);
        Tree.Erase(e);
        Schedule(p, q, i + 1);
      });
      hooks.AfterRemoval(i);
      S.ForList(S.StartOff, S.StartIds, i, [&](int e) {
        Tree.Insert(e, [&](int a, int b) { return LessNow(a, b); });
        Schedule(Tree.Prev(e), e, i + 1);
        Schedule(e, Tree.Next(e), i + 1);
      });
      hooks.AfterInsertion(i);
    }
  }

private:
  struct TEvent {
    int Line, A, B;
  };
  struct TLater {
    bool operator()(const TEvent& x, const TEvent& y) const { return x.Line > y.Line; }
  };

  bool InvertedAt(int a, int b, int line) const { return S.Less(b, a, S.Y[line]); }

  // Schedules the neighbours a, b (a before b) for the first scan line from From on at which the
  // scan line order puts b before a.
  void Schedule(int a, int b, int From) {
    if (a < 0 || b < 0) return;
    const int end = std::min(S.E[a].Hi, S.E[b].Hi);
    if (From > end || !InvertedAt(a, b, end)) return;
    int lo = From, hi = end;
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (InvertedAt(a, b, mid)) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    Events.V.push_back({lo, a, b});
    std::push_heap(Events.V.begin(), Events.V.end(), TLater());
  }

  void ProcessEvent(int i, const TEvent& ev, THooks& hooks) {
    const int a = ev.A, b = ev.B;
    if (!Tree.Contains(a) || !Tree.Contains(b) || Tree.Next(a) != b) return;
    if (!LessNow(b, a)) {
      Schedule(a, b, i + 1);  // rounding made the order waver: look again further up
      return;
    }
    Tree.SwapAdjacent(a, b);
    hooks.OnSwap(i, a, b);
    Schedule(Tree.Prev(b), b, i);
    Schedule(a, Tree.Next(a), i);
  }

  TScratch<TEvent> Events;  // a heap, earliest line first
};

// --- crossing candidates -----------------------------------------------------------------------

double Tolerance(double x) { return 0.0025 + 1e-12 * std::fabs(x); }

// One pair of edges examined on one scan line: m before o in the line's order.
struct TPairRec {
  int Line, M, O;
  TCrossType Type;
  TMapCoordF Point;
};

void ExaminePair(const TSweep& S, int e, int f, bool touches, std::vector<TPairRec>& out);

// Collects the pairs of edges that may touch, cross or overlap: neighbours that change places,
// edges within the tolerance of an edge's end at its scan line, edges along horizontal and nearly
// horizontal edges. Every pair the scan-line definition reports is among them.
class TCandidateHooks : public TSweepWalk::THooks {
public:
  // LineIndex >= 0 keeps only pairs of a contour below it with one at or above it. Watch
  // examines the pairs as they come, so that Crossed tells early that crossing points will be
  // inserted.
  TCandidateHooks(TSweepWalk& w, int lineIndex, bool watch = false)
      : W(w), LineIndex(lineIndex), Watch(watch) {}

  bool Crossed = false;

  TScratch<std::pair<int, int>> PairsS;
  std::vector<std::pair<int, int>>& Pairs = PairsS.V;

  void OnSwap(int, int a, int b) override { Add(a, b); }

  void BeforeRemoval(int i) override {
    W.S.ForList(W.S.EndOff, W.S.EndIds, i, [&](int e) { Window(e); });
    W.S.ForList(W.S.HorOff, W.S.HorIds, i, [&](int h) { Range(h); });
  }

  void AfterInsertion(int i) override {
    const TSweep& S = W.S;
    S.ForList(S.StartOff, S.StartIds, i, [&](int e) { Window(e); });
    S.ForList(S.HorOff, S.HorIds, i, [&](int h) { Range(h); });
    // Edges ending here against edges starting here.
    Ends.clear();
    S.ForList(S.EndOff, S.EndIds, i, [&](int e) { Ends.push_back({W.XNow(e), e}); });
    if (!Ends.empty()) {
      std::sort(Ends.begin(), Ends.end(), [](const auto& p, const auto& q) { return CmpD(p.first, q.first) < 0; });
      S.ForList(S.StartOff, S.StartIds, i, [&](int e) {
        const double x = W.XNow(e), t = Tolerance(x);
        auto it = std::lower_bound(Ends.begin(), Ends.end(), x - t,
                                   [](const auto& p, double v) { return CmpD(p.first, v) < 0; });
        for (; it != Ends.end() && it->first <= x + t; ++it) Add(e, it->second);
      });
    }
    // Horizontal edges and nearly horizontal ones (one millimetre of rise) against each other,
    // by their whole extent in X.
    Flat.clear();
    auto addFlat = [&](int e) {
      const auto& E = S.E[e];
      Flat.push_back({std::min(E.A.X, E.B.X), std::max(E.A.X, E.B.X), e});
    };
    S.ForList(S.HorOff, S.HorIds, i, addFlat);
    auto nearlyFlat = [&](int e) {
      const auto& E = S.E[e];
      if (E.B.Y - E.A.Y <= 0.0015) addFlat(e);
    };
    S.ForList(S.StartOff, S.StartIds, i, nearlyFlat);
    S.ForList(S.EndOff, S.EndIds, i, nearlyFlat);
    if (Flat.size() > 1) {
      std::sort(Flat.begin(), Flat.end(), [](const TSpan& p, const TSpan& q) { return CmpD(p.L, q.L) < 0; });
      for (std::size_t k = 0; k < Flat.size(); ++k)
        for (std::size_t m = k + 1; m < Flat.size() && Flat[m].L <= Flat[k].R + Tolerance(Flat[k].R); ++m)
          Add(Flat[k].Id, Flat[m].Id);
    }
  }

private:
  struct TSpan {
    double L, R;
    int Id;
  };

  void Add(int a, int b) {
    if (a == b) return;
    const auto& E = W.S.E[a];
    const auto& F = W.S.E[b];
    // Neighbours in one contour are never examined.
    if (E.ElmId == F.ElmId &&
        (E.AId == F.AId || E.AId == F.BId || E.BId == F.AId || E.BId == F.BId))
      return;
    if (LineIndex >= 0 && ((E.ElmId < LineIndex) == (F.ElmId < LineIndex))) return;
    Pairs.push_back({std::min(a, b), std::max(a, b)});
    if (Watch && !Crossed) {
      Probe.clear();
      ExaminePair(W.S, a, b, false, Probe);
      Crossed = !Probe.empty();
    }
  }

  void Window(int e) {
    const double x = W.XNow(e), t = Tolerance(x);
    for (int p = W.Tree.Prev(e); p >= 0 && x - W.XNow(p) <= t; p = W.Tree.Prev(p)) Add(e, p);
    for (int q = W.Tree.Next(e); q >= 0 && W.XNow(q) - x <= t; q = W.Tree.Next(q)) Add(e, q);
  }

  void Range(int h) {
    const auto& H = W.S.E[h];
    const double lo = H.A.X - Tolerance(H.A.X), hi = H.B.X + Tolerance(H.B.X);
    for (int e = W.Tree.FirstNotBelow([&](int k) { return W.XNow(k) < lo; });
         e >= 0 && W.XNow(e) <= hi; e = W.Tree.Next(e))
      Add(h, e);
  }

  TSweepWalk& W;
  int LineIndex;
  bool Watch;
  std::vector<TPairRec> Probe;
  std::vector<std::pair<double, int>> Ends;
  std::vector<TSpan> Flat;
};


// The scan-line definition applied to one pair of edges on every scan line both appear on.
void ExaminePair(const TSweep& S, int e, int f, bool touches, std::vector<TPairRec>& out) {
  const auto& E = S.E[e];
  const auto& F = S.E[f];
  if (E.ElmId == F.ElmId &&
      (E.AId == F.AId || E.AId == F.BId || E.BId == F.AId || E.BId == F.BId))
    return;
  const int l = std::max(E.Lo, F.Lo);
  const int h = std::min(E.Horizontal ? E.Lo : E.Hi, F.Horizontal ? F.Lo : F.Hi);
  if (l > h) return;
  auto order = [&](int i, int& m, int& o) {
    if (S.Less(e, f, S.Y[i])) {
      m = e;
      o = f;
    } else {
      m = f;
      o = e;
    }
  };
  if (E.A == F.A || E.A == F.B || E.B == F.A || E.B == F.B) {
    if (!touches) return;
    for (int i = l; i <= h; ++i) {
      int m, o;
      order(i, m, o);
      const auto& M = S.E[m];
      const auto& O = S.E[o];
      const TMapCoordF p = (M.A == O.A || M.A == O.B) ? M.A : M.B;
      out.push_back({i, m, o, ctTouch, RoundCoord(p)});
    }
    return;
  }
  struct TRes {
    int R;
    TMapCoordF P, Q;
  };
  TRes res[2];
  res[0].R = AbscissaeIntersection(TAbscissa{E.A, E.B}, TAbscissa{F.A, F.B}, res[0].P, res[0].Q);
  res[1].R = AbscissaeIntersection(TAbscissa{F.A, F.B}, TAbscissa{E.A, E.B}, res[1].P, res[1].Q);
  int lines[4], nl = 0;
  auto consider = [&](const TMapCoordF& p) {
    const int s = S.StripOf(p.Y);
    if (s >= l && s <= h) lines[nl++] = s;
  };
  for (const TRes& r : res) {
    if (r.R >= 1) consider(r.P);
    if (r.R >= 2) consider(r.Q);
  }
  // At most four lines: sorted and made unique by hand.
  for (int a = 1; a < nl; ++a)
    for (int b = a; b > 0 && lines[b] < lines[b - 1]; --b) std::swap(lines[b], lines[b - 1]);
  int unique = 0;
  for (int a = 0; a < nl; ++a)
    if (unique == 0 || lines[a] != lines[unique - 1]) lines[unique++] = lines[a];
  nl = unique;
  for (int k = 0; k < nl; ++k) {
    const int i = lines[k];
    int m, o;
    order(i, m, o);
    const TRes& r = res[m == e ? 0 : 1];
    if (r.R >= 1 && S.StripHolds(i, r.P.Y)) out.push_back({i, m, o, ctCross, RoundCoord(r.P)});
    if (r.R >= 2 && S.StripHolds(i, r.Q.Y)) out.push_back({i, m, o, ctCross, RoundCoord(r.Q)});
  }
}

// The touches and crossings of the candidate pairs, in the order of the scan lines and of the
// edges on them when touches are wanted (the order means nothing to the insertion of crossings).
void ExaminePairs(const TSweep& S, std::vector<std::pair<int, int>>& pairs, bool touches,
                  std::vector<TPairRec>& recs) {
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  recs.clear();
  for (const auto& [e, f] : pairs) ExaminePair(S, e, f, touches, recs);
  if (touches) {
    std::stable_sort(recs.begin(), recs.end(), [&](const TPairRec& a, const TPairRec& b) {
      if (a.Line != b.Line) return a.Line < b.Line;
      const double y = S.Y[a.Line];
      if (a.M != b.M) return S.Less(a.M, b.M, y);
      if (a.O != b.O) return S.Less(a.O, b.O, y);
      return false;
    });
  }
}

TCrosses FindCrosses(const TSweep& S, bool touches, int LineIndex) {
  TSweepWalk walk(S, nullptr);
  TCandidateHooks hooks(walk, LineIndex);
  walk.Run(hooks);
  TScratch<TPairRec> recsS;
  std::vector<TPairRec>& recs = recsS.V;
  ExaminePairs(S, hooks.Pairs, touches, recs);
  TCrosses out;
  out.reserve(recs.size() * 2);
  for (const TPairRec& r : recs) {
    const double y = S.Y[r.Line];
    out.push_back({r.Type, r.Point, S.E[r.M].At(y)});
    out.push_back({r.Type, r.Point, S.E[r.O].At(y)});
  }
  return out;
}

// A search with a query on the same walk. The query's answer holds only when the search finds
// nothing to insert; once it finds something the query stops working.
template <class TSearch>
class TBothHooks : public TSweepWalk::THooks {
public:
  TBothHooks(TSearch& a, TSweepWalk::THooks& b) : A(a), B(b) {}
  void OnSwap(int line, int a, int b) override {
    A.OnSwap(line, a, b);
    if (!A.Crossed) B.OnSwap(line, a, b);
  }
  void BeforeRemoval(int line) override {
    A.BeforeRemoval(line);
    if (!A.Crossed) B.BeforeRemoval(line);
  }
  void AfterRemoval(int line) override {
    A.AfterRemoval(line);
    if (!A.Crossed) B.AfterRemoval(line);
  }
  void AfterInsertion(int line) override {
    A.AfterInsertion(line);
    if (!A.Crossed) B.AfterInsertion(line);
  }

private:
  TSearch& A;
  TSweepWalk::THooks& B;
};

// --- snap rounding to the millimetre grid ------------------------------------------------------
//
// Contour points lie on the millimetre grid. A crossing point rounded to the grid moves the edges
// through it by up to half a millimetre, which can make them cross edges they did not cross
// before; inserting rounded points once leaves such crossings, and inserting again need not end.
// Snap rounding settles it in one step: the pixel of a grid point is the half-open square of a
// millimetre centred on it, pixels holding a contour point or a crossing point of two edges are
// hot, and every edge is replaced by the polyline through the centres of the hot pixels it passes
// through, in their order along the edge. The resulting edges meet only at their ends (or lie on
// one another), so the strips of a new sweep are free of crossings. Rounds after the first do the
// same with the pixels of all points (iterated snap rounding): an edge then keeps half a millimetre
// from every point that is not its own, far above the rounding error of the sweep's arithmetic.
//
// The predicates work on whole millimetres in 128-bit integers, exactly. Up to GridLimit
// millimetres none of their products leaves that range.

constexpr int MaxRounds = 16;


// The sweep's edges on the grid, and the spread of each in X over the height of a pixel.
struct TNodeGrid {
  TScratch<TGridPt> AS, BS;
  TScratch<double> AbsTS;
  std::vector<TGridPt>& A = AS.V;
  std::vector<TGridPt>& B = BS.V;
  std::vector<double>& AbsT = AbsTS.V;

  // False when a point lies beyond the range of the exact predicates.
  bool Make(const TSweep& S) {
    const std::size_t n = S.E.size();
    A.resize(n);
    B.resize(n);
    AbsT.resize(n);
    for (std::size_t e = 0; e < n; ++e) {
      const auto& E = S.E[e];
      if (!ToGrid(E.A, A[e]) || !ToGrid(E.B, B[e])) return false;
      AbsT[e] = E.Horizontal ? 0.0 : std::fabs(E.T);
    }
    return true;
  }
};

// Half a pixel, and the margin by which the searches in double arithmetic look further than
// the exact predicates decide.
constexpr double HalfPixel = 0.0005, SearchMargin = 0.0001;

// What a walk found: the edges passing through hot pixels other than those of their ends, and
// the pixels of crossing points.
struct TRoundFindings {
  TScratch<std::pair<int, TGridPt>> PassesS;
  TScratch<TGridPt> CrossPixelsS;
  std::vector<std::pair<int, TGridPt>>& Passes = PassesS.V;
  std::vector<TGridPt>& CrossPixels = CrossPixelsS.V;
};

// Finds, on one walk, every crossing of two edges and every edge passing through the pixel of a
// contour point that is not its own end. Every point lies on a scan line; the edges that pass
// through its pixel cross that line (the lines are whole millimetres apart) and are found in the
// active tree by their spread over the pixel's height, once with the edges ending on the line and
// once with those starting there.
class TNodeHooks : public TSweepWalk::THooks {
public:
  TNodeHooks(TSweepWalk& w, const TNodeGrid& g, TRoundFindings& found) : Found(found), W(w), G(g) {}

  bool Crossed = false;
  TRoundFindings& Found;

  void OnSwap(int, int a, int b) override { Cross(a, b); }

  void BeforeRemoval(int i) override {
    const TSweep& S = W.S;
    Points.clear();
    S.ForList(S.EndOff, S.EndIds, i, [&](int e) { Points.push_back({G.B[e], e}); });
    S.ForList(S.StartOff, S.StartIds, i, [&](int e) { Points.push_back({G.A[e], e}); });
    S.ForList(S.HorOff, S.HorIds, i, [&](int e) {
      Points.push_back({G.A[e], e});
      Points.push_back({G.B[e], e});
    });
    if (Points.size() > 1)
      std::sort(Points.begin(), Points.end(),
                [](const auto& p, const auto& q) { return p.first.X < q.first.X; });
    // The edges ending here against the points near their end (the edges passing the line are
    // met after the insertion): the points within the edge's spread over a pixel's height.
    S.ForList(S.EndOff, S.EndIds, i, [&](int f) {
      const double r = 0.5 + 0.5 * G.AbsT[f] + 0.1;  // millimetres
      const double bx = static_cast<double>(G.B[f].X);
      auto it = std::lower_bound(Points.begin(), Points.end(), bx - r, [](const auto& p, double x) {
        return static_cast<double>(p.first.X) < x;
      });
      for (; it != Points.end() && static_cast<double>(it->first.X) <= bx + r; ++it) {
        const TGridPt p = it->first;
        if (G.A[f] != p && G.B[f] != p && PassesPixel(G.A[f], G.B[f], p) &&
            (Passes.empty() || Passes.back().first != f || Passes.back().second != p))
          Pass(f, p);
        if (it->second != f) Cross(f, it->second);
      }
    });
  }

  void AfterInsertion(int i) override {
    QueryPoints();
    // Horizontal edges: the points inside them, and the edges crossing them.
    const TSweep& S = W.S;
    S.ForList(S.HorOff, S.HorIds, i, [&](int h) {
      const TGridPt a = G.A[h], b = G.B[h];
      auto it = std::upper_bound(Points.begin(), Points.end(), a.X,
                                 [](std::int64_t x, const auto& p) { return x < p.first.X; });
      for (; it != Points.end() && it->first.X < b.X; ++it)
        if (Passes.empty() || Passes.back().first != h || Passes.back().second != it->first)
          Pass(h, it->first);
      W.Tree.ForNear(S.E[h].A.X - SearchMargin, S.E[h].B.X + SearchMargin, 0.0,
                     [&](int e) { return W.XNow(e); }, [&](int e) { Cross(h, e); });
    });
  }

private:
  void Pass(int e, const TGridPt& p) {
    Found.Passes.push_back({e, p});
    Crossed = true;
  }

  void Cross(int a, int b) {
    TGridPt c;
    if (!CrossPixel(G.A[a], G.B[a], G.A[b], G.B[b], c)) return;
    Found.CrossPixels.push_back(c);
    Pass(a, c);
    Pass(b, c);
  }

  // Every distinct point of the line against the edges of the tree near it; the edges found are
  // also tried for a crossing with the point's own edges, which finds crossings so close to a
  // line that the order of the tree may not show them.
  void QueryPoints() {
    std::size_t k = 0;
    while (k < Points.size()) {
      std::size_t end = k + 1;
      while (end < Points.size() && Points[end].first == Points[k].first) ++end;
      const TGridPt p = Points[k].first;
      const double x = FromGrid(p).X;
      W.Tree.ForNear(x - HalfPixel - SearchMargin, x + HalfPixel + SearchMargin, HalfPixel,
                     [&](int e) { return W.XNow(e); },
                     [&](int f) {
                       if (G.A[f] != p && G.B[f] != p && PassesPixel(G.A[f], G.B[f], p)) Pass(f, p);
                       for (std::size_t m = k; m < end; ++m)
                         if (Points[m].second != f) Cross(f, Points[m].second);
                     });
      k = end;
    }
  }

  TSweepWalk& W;
  const TNodeGrid& G;
  std::vector<std::pair<TGridPt, int>> Points;  // the points of the line and an edge of each
  std::vector<std::pair<int, TGridPt>>& Passes = Found.Passes;
};

// Finds the edges passing through the given pixels (sorted, distinct) on one walk: a pixel on a
// scan line as TNodeHooks does for points, a pixel inside a strip in the tree of the strip, by the
// spread of the edges from the strip's line to the top of the pixel.
class TPixelHooks : public TSweepWalk::THooks {
public:
  TPixelHooks(TSweepWalk& w, const TNodeGrid& g, const std::vector<TGridPt>& pixels,
              std::vector<std::pair<int, TGridPt>>& out)
      : W(w), G(g), Pixels(pixels), Out(out) {}

  void BeforeRemoval(int i) override {
    TGridPt line;
    ToGrid(TMapCoordF{W.S.Y[i], 0}, line);
    LineY = line.Y;
    while (Next < Pixels.size() && Pixels[Next].Y < LineY) ++Next;  // below every edge
    First = Next;
    while (Next < Pixels.size() && Pixels[Next].Y == LineY) ++Next;
    for (std::size_t k = First; k < Next; ++k) Query(Pixels[k], HalfPixel);
  }

  void AfterInsertion(int i) override {
    const TSweep& S = W.S;
    for (std::size_t k = First; k < Next; ++k) {
      Query(Pixels[k], HalfPixel);
      S.ForList(S.HorOff, S.HorIds, i, [&](int h) { Try(h, Pixels[k]); });
    }
    if (i + 1 >= S.N()) return;
    TGridPt top;
    ToGrid(TMapCoordF{S.Y[i + 1], 0}, top);
    for (; Next < Pixels.size() && Pixels[Next].Y < top.Y; ++Next)
      Query(Pixels[Next], FromGrid(Pixels[Next]).Y + HalfPixel - S.Y[i] + SearchMargin);
    First = Next;
  }

private:
  void Query(const TGridPt& p, double spread) {
    const double x = FromGrid(p).X;
    W.Tree.ForNear(x - HalfPixel - SearchMargin, x + HalfPixel + SearchMargin, spread,
                   [&](int e) { return W.XNow(e); }, [&](int e) { Try(e, p); });
  }
  void Try(int e, const TGridPt& p) {
    if (G.A[e] != p && G.B[e] != p && PassesPixel(G.A[e], G.B[e], p)) Out.push_back({e, p});
  }

  TSweepWalk& W;
  const TNodeGrid& G;
  const std::vector<TGridPt>& Pixels;
  std::vector<std::pair<int, TGridPt>>& Out;
  std::size_t First = 0, Next = 0;
  std::int64_t LineY = 0;
};

// The edges passing through the pixels (sorted, distinct): edge by edge against the pixels within
// its extent when that is little work, otherwise on a walk.
void FindPixelPasses(const TSweep& S, const TNodeGrid& G, const std::vector<TGridPt>& Pixels,
                     std::vector<std::pair<int, TGridPt>>& Out) {
  const int n = static_cast<int>(S.E.size());
  auto range = [&](int e) {
    const std::int64_t lo = G.A[e].Y, hi = G.B[e].Y;  // A is the lower end
    const auto first = std::lower_bound(Pixels.begin(), Pixels.end(), TGridPt{lo, INT64_MIN});
    const auto last = std::upper_bound(first, Pixels.end(), TGridPt{hi, INT64_MAX});
    return std::make_pair(first, last);
  };
  std::size_t work = 0;
  for (int e = 0; e < n; ++e) {
    const auto [first, last] = range(e);
    work += static_cast<std::size_t>(last - first);
  }
  if (work <= 4 * static_cast<std::size_t>(n) + 4096) {
    for (int e = 0; e < n; ++e) {
      const auto [first, last] = range(e);
      if (first == last) continue;
      const std::int64_t x0 = std::min(G.A[e].X, G.B[e].X), x1 = std::max(G.A[e].X, G.B[e].X);
      for (auto it = first; it != last; ++it)
        if (it->X >= x0 && it->X <= x1 && *it != G.A[e] && *it != G.B[e] &&
            PassesPixel(G.A[e], G.B[e], *it))
          Out.push_back({e, *it});
    }
    return;
  }
  TSweepWalk walk(S, nullptr, &G.AbsT);
  TPixelHooks hooks(walk, G, Pixels, Out);
  walk.Run(hooks);
}

// --- rounding by cells -------------------------------------------------------------------------

// One rounding round over the cells: the crossings of edges, and the edges passing through the
// pixel of an edge's end or of a crossing point other than their own ends, as a walk with
// TNodeHooks and FindPixelPasses finds them (the pixels of the crossings are looked up here, so
// Found.CrossPixels stays empty). The edges are G.A[e]-G.B[e]. False, with nothing found, when
// the cells would cost more.
template <class TEnds>
bool GridFindings(const TEnds& G, TRoundFindings& Found) {
  // The grid and the arrays are kept by the thread for the next round (fresh blocks of this size
  // cost a trap per page).
  struct TBox {
    std::int64_t X0, X1, Y0, Y1;
  };
  struct TCellScratch {
    TCellGrid Cells;
    std::vector<int> POff, CPOff, Fill;
    std::vector<TGridPt> Pts, Cross, ByCell;
    std::vector<TBox> Box;
  };
  thread_local TCellScratch scratch;
  TCellScratch& S = scratch;
  TCellGrid& cells = S.Cells;
  if (!cells.Make(G.A, G.B)) return false;
  const int count = cells.CellCount();
  const std::size_t n = G.A.size();
  auto& box = S.Box;
  box.resize(n);
  for (std::size_t e = 0; e < n; ++e)
    box[e] = {std::min(G.A[e].X, G.B[e].X), std::max(G.A[e].X, G.B[e].X), std::min(G.A[e].Y, G.B[e].Y),
              std::max(G.A[e].Y, G.B[e].Y)};
  // The ends of the edges by cell (a point shared by two edges is listed twice; the passes it
  // gives twice are inserted once).
  auto& pOff = S.POff;
  auto& pts = S.Pts;
  pOff.assign(static_cast<std::size_t>(count) + 1, 0);
  for (std::size_t e = 0; e < n; ++e) {
    ++pOff[static_cast<std::size_t>(cells.Cell(G.A[e])) + 1];
    ++pOff[static_cast<std::size_t>(cells.Cell(G.B[e])) + 1];
  }
  for (int c = 0; c < count; ++c) pOff[c + 1] += pOff[c];
  pts.resize(2 * n);
  auto& fill = S.Fill;
  fill.assign(pOff.begin(), pOff.end() - 1);
  for (std::size_t e = 0; e < n; ++e)
    for (const TGridPt& p : {G.A[e], G.B[e]}) pts[static_cast<std::size_t>(fill[cells.Cell(p)]++)] = p;
  auto& cross = S.Cross;
  cross.clear();
  auto& passes = Found.Passes;
  for (int c = 0; c < count; ++c) {
    const int* b = cells.Begin(c);
    const int* end = cells.End(c);
    for (const int* i = b; i != end; ++i) {
      const TGridPt& a0 = G.A[*i];
      const TGridPt& a1 = G.B[*i];
      const TBox& ba = box[static_cast<std::size_t>(*i)];
      // A crossing counts in the cell of its pixel only (both edges are listed there); edges
      // with a common end do not cross.
      for (const int* j = i + 1; j != end; ++j) {
        const TBox& bb = box[static_cast<std::size_t>(*j)];
        if (ba.X1 < bb.X0 || bb.X1 < ba.X0 || ba.Y1 < bb.Y0 || bb.Y1 < ba.Y0) continue;
        const TGridPt& b0 = G.A[*j];
        const TGridPt& b1 = G.B[*j];
        if (a0 == b0 || a0 == b1 || a1 == b0 || a1 == b1) continue;
        TGridPt pixel;
        if (CrossPixel(a0, a1, b0, b1, pixel) && cells.Cell(pixel) == c) cross.push_back(pixel);
      }
      for (int k = pOff[c]; k < fill[c]; ++k) {
        const TGridPt& p = pts[static_cast<std::size_t>(k)];
        if (p.X < ba.X0 - 1 || p.X > ba.X1 + 1 || p.Y < ba.Y0 - 1 || p.Y > ba.Y1 + 1 || p == a0 || p == a1)
          continue;
        if (NearLine(a0, a1, p) && PassesPixel(a0, a1, p)) passes.push_back({*i, p});
      }
    }
  }
  if (cross.empty()) return true;
  std::sort(cross.begin(), cross.end());
  cross.erase(std::unique(cross.begin(), cross.end()), cross.end());
  auto& cOff = S.CPOff;
  cOff.assign(static_cast<std::size_t>(count) + 1, 0);
  for (const TGridPt& p : cross) ++cOff[static_cast<std::size_t>(cells.Cell(p)) + 1];
  for (int c = 0; c < count; ++c) cOff[c + 1] += cOff[c];
  auto& byCell = S.ByCell;
  byCell.resize(cross.size());
  fill.assign(cOff.begin(), cOff.end() - 1);
  for (const TGridPt& p : cross) byCell[static_cast<std::size_t>(fill[cells.Cell(p)]++)] = p;
  for (int c = 0; c < count; ++c) {
    if (cOff[c] == cOff[c + 1]) continue;
    for (const int* i = cells.Begin(c); i != cells.End(c); ++i)
      for (int k = cOff[c]; k < cOff[c + 1]; ++k) {
        const TGridPt& p = byCell[static_cast<std::size_t>(k)];
        const TGridPt& a0 = G.A[*i];
        const TGridPt& a1 = G.B[*i];
        if (p != a0 && p != a1 && NearLine(a0, a1, p) && PassesPixel(a0, a1, p)) passes.push_back({*i, p});
      }
  }
  return true;
}

// --- area and centre of gravity ----------------------------------------------------------------

// Every edge crossing a strip adds the trapezoid between it and the Y axis, with the sign of its
// place on the scan line (the first, third ... subtract). The sign of an edge changes only when an
// odd number of edges enter or leave before it, or when it changes places with a neighbour, so
// the trapezoids of a run of strips with one sign are added at once.
class TAreaHooks : public TSweepWalk::THooks {
public:
  // RaiseOnOdd cleared: an odd strip is only noted (Odd), for a walk whose result may be thrown
  // away.
  TAreaHooks(TSweepWalk& w, bool gravity, bool raiseOnOdd = true)
      : W(w), Gravity(gravity), RaiseOnOdd(raiseOnOdd), SignS(w.S.E.size(), 0),
        RunFromS(w.S.E.size(), -1) {
    // Local coordinates keep the sums small; area and centre do not depend on the origin.
    if (!w.S.E.empty()) {
      Y0 = w.S.E[0].A.Y;
      X0 = w.S.E[0].A.X;
    }
  }

  TSum Area, Sm, SYm, SXm;
  double Y0 = 0, X0 = 0;
  bool Odd = false;

  void OnSwap(int, int a, int b) override {
    Recheck.push_back(a);
    Recheck.push_back(b);
  }

  void BeforeRemoval(int i) override {
    const TSweep& S = W.S;
    S.ForList(S.EndOff, S.EndIds, i, [&](int r) {
      int s = W.Tree.Next(r);
      while (s >= 0 && S.E[s].Hi == i) s = W.Tree.Next(s);
      if (s >= 0) Toggles.push_back(s);
    });
    S.ForList(S.EndOff, S.EndIds, i, [&](int r) { CloseRun(r, i); });
  }

  void AfterInsertion(int i) override {
    const TSweep& S = W.S;
    S.ForList(S.StartOff, S.StartIds, i, [&](int e) {
      int s = W.Tree.Next(e);
      while (s >= 0 && S.E[s].Lo == i) s = W.Tree.Next(s);
      if (s >= 0) Toggles.push_back(s);
      Recheck.push_back(e);
    });
    // Edges that left before the walk came here may still be listed.
    auto live = [&](int e) { return W.Tree.Contains(e); };
    Marks.clear();
    for (int e : Toggles)
      if (live(e)) {
        int rank, c1;
        W.Tree.RankOf(e, rank, c1);
        Marks.push_back({rank, e});
      }
    std::sort(Marks.begin(), Marks.end());
    int parity = 0;
    for (std::size_t k = 0; k < Marks.size(); ++k) {
      parity ^= 1;
      if (k + 1 < Marks.size() && Marks[k + 1].first == Marks[k].first) continue;
      if (!parity) continue;
      const int to = k + 1 < Marks.size() ? Marks[k + 1].first : W.Tree.Size();
      int e = Marks[k].second;
      for (int rank = Marks[k].first; rank < to && e >= 0; ++rank, e = W.Tree.Next(e))
        SetSign(e, rank, i);
    }
    for (int e : Recheck)
      if (live(e)) {
        int rank, c1;
        W.Tree.RankOf(e, rank, c1);
        SetSign(e, rank, i);
      }
    Toggles.clear();
    Recheck.clear();
    if (i + 1 < S.N() && (W.Tree.Size() & 1)) {
      if (RaiseOnOdd) RaiseError(OddEdgesText);
      Odd = true;
    }
  }

private:
  void SetSign(int e, int rank, int line) {
    const int want = (rank & 1) ? 1 : -1;
    if (RunFrom[e] < 0) {
      Sign[e] = static_cast<std::int8_t>(want);
      RunFrom[e] = line;
      return;
    }
    if (Sign[e] == want) return;
    CloseRun(e, line);
    Sign[e] = static_cast<std::int8_t>(want);
    RunFrom[e] = line;
  }

  void CloseRun(int e, int line) {
    const int from = RunFrom[e];
    if (from < 0 || from >= line) return;
    const TSweep& S = W.S;
    const auto& E = S.E[e];
    const double ya = S.Y[from], yb = S.Y[line];
    const double H = yb - ya;
    const double xa = E.XAt(ya) - X0, xb = E.XAt(yb) - X0;
    const double xm = (xa + xb) / 2;
    const double s = Sign[e];
    Area.Add(s * xm * H);
    if (Gravity) {
      const double ym = (ya + yb) / 2 - Y0;
      // Σ h (ymid - Ym)² over the strips of the run: (H³ - Σ h³) / 12.
      const double V = line - from > 1 ? std::max(0.0, (H * H * H - S.CubeSum(from, line)) / 12) : 0.0;
      Sm.Add(s * H * xm);
      SYm.Add(s * (H * ym * xm + E.T * V));
      SXm.Add(s * (H * xm * xm + E.T * E.T * V) / 2);
    }
    RunFrom[e] = line;
  }

  TSweepWalk& W;
  bool Gravity, RaiseOnOdd;
  TScratch<std::int8_t> SignS;
  TScratch<int> RunFromS;
  std::vector<std::int8_t>& Sign = SignS.V;
  std::vector<int>& RunFrom = RunFromS.V;
  std::vector<int> Toggles, Recheck;
  std::vector<std::pair<int, int>> Marks;
};

// --- results built of segments -----------------------------------------------------------------

// Each segment goes to the end of the first result polyline whose last point equals its start,
// or starts a new one.
class TSegmentChains {
public:
  TLines Lines;

  void Add(const TMapCoordF& A, const TMapCoordF& B) {
    int best = -1;
    Last.ForCandidates(A, [&](int id) {
      if ((best < 0 || id < best) && Lines[id].back() == A) best = id;
    });
    if (best < 0) {
      best = static_cast<int>(Lines.size());
      Lines.push_back({A});
    }
    Lines[best].push_back(B);
    Last.Add(B, best);
  }

private:
  TCoordIndex Last;
};

class TLineHooks : public TSweepWalk::THooks {
public:
  TLineHooks(TSweepWalk& w, int lineIndex, TIntersectLineOperator op)
      : W(w), LineIndex(lineIndex), Op(op) {}

  TSegmentChains Out;

  void AfterInsertion(int i) override {
    const TSweep& S = W.S;
    Items.clear();
    auto take = [&](int e) {
      if (S.E[e].ElmId < LineIndex && !S.E[e].Closed) Items.push_back(e);
    };
    S.ForList(S.StartOff, S.StartIds, i, take);
    S.ForList(S.HorOff, S.HorIds, i, take);
    if (Items.empty()) return;
    std::sort(Items.begin(), Items.end(), [&](int a, int b) { return W.LessNow(a, b); });
    for (int e : Items) {
      int total, k;
      if (W.Tree.Contains(e)) {
        W.Tree.RankOf(e, total, k);
      } else {
        W.Tree.CountBelow([&](int q) { return W.LessNow(q, e); }, total, k);
      }
      const bool inside = k & 1;
      bool keep = Op == iloIntersection ? inside : !inside;
      if (!keep && k > 0) {
        // Along the outline: the piece runs on the area edge just passed.
        const int last = W.Tree.SelectClass1(k - 1);
        keep = last >= 0 && W.XNow(e) == W.XNow(last) && S.E[e].T == S.E[last].T;
      }
      if (keep) Out.Add(S.E[e].A, S.E[e].B);
    }
  }

private:
  TSweepWalk& W;
  int LineIndex;
  TIntersectLineOperator Op;
  std::vector<int> Items;
};

// Whether a place inside A (a) and inside B (b) belongs to the result.
inline bool Membership(TIntersectAreaOperator op, bool a, bool b) {
  // Bit 2a + b of each operator's row.
  static constexpr std::uint8_t Table[4] = {0b1000, 0b1110, 0b0100, 0b0010};
  return op < 4 && ((Table[op] >> (2 * a + b)) & 1);
}

class TAreaOpHooks : public TSweepWalk::THooks {
public:
  TAreaOpHooks(TSweepWalk& w, TIntersectAreaOperator op) : W(w), Op(op) {}

  TSegmentChains Out;

  void AfterRemoval(int i) override {
    const TSweep& S = W.S;
    if (i + 1 >= S.N()) return;  // the topmost scan line is not visited
    Events.clear();
    S.ForList(S.EndOff, S.EndIds, i, [&](int e) { Events.push_back(e); });
    S.ForList(S.StartOff, S.StartIds, i, [&](int e) { Events.push_back(e); });
    S.ForList(S.HorOff, S.HorIds, i, [&](int e) { Events.push_back(e); });
    std::sort(Events.begin(), Events.end(), [&](int a, int b) { return W.LessNow(a, b); });
    Line = i;
    Above[0] = Above[1] = Below[0] = Below[1] = false;
    Previous = false;
    HasPrev = false;
    PrevX = 0;
    int doneTotal = 0, doneC1 = 0;  // pass-through edges already behind
    for (std::size_t k = 0; k <= Events.size(); ++k) {
      int total, c1;
      if (k < Events.size()) {
        const int ev = Events[k];
        W.Tree.CountBelow([&](int q) { return W.LessNow(q, ev); }, total, c1);
      } else {
        W.Tree.CountBelow([](int) { return true; }, total, c1);
      }
      if (total > doneTotal) Block(doneTotal, total, c1 - doneC1);
      doneTotal = total;
      doneC1 = c1;
      if (k < Events.size()) {
        const auto& E = S.E[Events[k]];
        const bool above = !E.Horizontal && E.Hi > i;
        const bool below = !E.Horizontal && E.Lo < i;
        Step(Events[k], above, below, E.Lo == i);
      }
    }
  }

private:
  int ClsOf(int e) const { return W.Tree.ClsOf(e); }
  bool RAbove() const { return Membership(Op, Above[0], Above[1]); }
  bool RBelow() const { return Membership(Op, Below[0], Below[1]); }

  // The pass-through edges with ranks from .. to - 1 (c1 of them of area B).
  void Block(int from, int to, int c1) {
    if (Above[0] != Below[0] || Above[1] != Below[1]) {
      int e = W.Tree.Select(from);
      for (int r = from; r < to && e >= 0; ++r, e = W.Tree.Next(e)) Step(e, true, true, false);
      return;
    }
    // Nothing is drawn where the states above and below agree: only the parities move on.
    const int cA = (to - from) - c1;
    if (cA & 1) {
      Above[0] = !Above[0];
      Below[0] = !Below[0];
    }
    if (c1 & 1) {
      Above[1] = !Above[1];
      Below[1] = !Below[1];
    }
    Previous = RAbove();
    PrevX = W.XNow(W.Tree.Select(to - 1));
    HasPrev = true;
  }

  void Step(int e, bool above, bool below, bool starts) {
    const double x = W.XNow(e);
    if (!HasPrev || x > PrevX) {
      if (HasPrev && RAbove() != RBelow()) {
        const double y = W.S.Y[Line];
        Out.Add(TMapCoordF{y, PrevX}, TMapCoordF{y, x});
      }
      PrevX = x;
      HasPrev = true;
    }
    const int c = ClsOf(e);
    if (above) Above[c] = !Above[c];
    if (below) Below[c] = !Below[c];
    if (starts && RAbove() != Previous) Out.Add(W.S.E[e].A, W.S.E[e].B);
    Previous = RAbove();
  }

  TSweepWalk& W;
  TIntersectAreaOperator Op;
  std::vector<int> Events;
  int Line = 0;
  bool Above[2] = {false, false}, Below[2] = {false, false};
  bool Previous = false, HasPrev = false;
  double PrevX = 0;
};

class TDataHooks : public TSweepWalk::THooks {
public:
  explicit TDataHooks(TSweepWalk& w) : W(w) {}
  tSLData Data;

  void AfterInsertion(int i) override {
    const TSweep& S = W.S;
    std::vector<int> ids;
    W.Tree.ForEach([&](int e) { ids.push_back(e); });
    S.ForList(S.EndOff, S.EndIds, i, [&](int e) { ids.push_back(e); });
    S.ForList(S.HorOff, S.HorIds, i, [&](int e) { ids.push_back(e); });
    std::sort(ids.begin(), ids.end(), [&](int a, int b) { return W.LessNow(a, b); });
    tActSegment seg;
    seg.Y = S.Y[i];
    seg.Edges.reserve(ids.size());
    for (int e : ids) seg.Edges.push_back(S.E[e].At(seg.Y));
    Data.push_back(std::move(seg));
  }

private:
  TSweepWalk& W;
};

// --- the walk over settled contours ------------------------------------------------------------
//
// Most contours need no rounding: no two edges cross and no edge passes through the box of a
// millimetre around a point that is not its own. One walk over the points in exact arithmetic,
// with the edges crossing the current line in a sorted array, shows it: crossings by comparing
// every two edges that become neighbours (the first crossing from below always belongs to such
// a pair), boxes by testing only the edges next to each point (an edge through a point's box has,
// as long as nothing crosses, every edge between itself and the point pass through the box too).
// The test counts the box with its border, so it errs only towards "not settled".
//
// On settled contours the scan-line walk's area and Boolean outlines come out of this walk
// directly: each edge keeps one side all along (its sign, its membership on either side), so the
// area is one trapezoid per edge, added in the order the scan-line walk adds them, and the
// outline segments are those it emits, in its order. The answers are the same doubles and the
// same segments.

// stRounded: the contours had isolated crossings, whose rounding the walk has inserted.
enum TSettled : std::uint8_t { stAnswered, stUnsettled, stNotApplicable, stRounded };

// TSegmentChains for the settled walk, whose segments all start and end at the places of points:
// a chain ending at a place is found by the place's number (places equal as TMapCoordF are one).
class TPlaceChains {
public:
  explicit TPlaceChains(std::size_t places) { Heads.V.assign(places, -1); }

  void Add(int PlaceA, const TMapCoordF& A, int PlaceB, const TMapCoordF& B) {
    int best = -1;
    for (int k = Heads.V[PlaceA]; k >= 0; k = Nexts.V[k]) {
      const int id = Items.V[k];
      if ((best < 0 || id < best) && Backs.V[id] == PlaceA) best = id;
    }
    if (best < 0) {
      best = static_cast<int>(Backs.V.size());
      Backs.V.push_back(PlaceA);
      Fronts.V.push_back(PlaceA);
      const int a = NewPoint(A);
      Head.V.push_back(a);
      Tail.V.push_back(a);
      Count.V.push_back(1);
    }
    const int b = NewPoint(B);
    NextPt.V[Tail.V[best]] = b;
    Tail.V[best] = b;
    ++Count.V[best];
    Backs.V[best] = PlaceB;
    Items.V.push_back(best);
    Nexts.V.push_back(Heads.V[PlaceB]);
    Heads.V[PlaceB] = static_cast<int>(Items.V.size()) - 1;
  }

  // The area outlines of the chains: what NormalizeContour makes of each polyline of MergeLines,
  // the polylines of fewer than three points left out.
  TLines Outlines() const;

private:
  int NewPoint(const TMapCoordF& P) {
    Pool.V.push_back(P);
    NextPt.V.push_back(-1);
    return static_cast<int>(Pool.V.size()) - 1;
  }

  TScratch<int> Heads, Items, Nexts, Backs, Fronts;
  // The chains' points in one pool, each chain a list from Head to Tail of Count points.
  TScratch<TMapCoordF> Pool;
  TScratch<int> NextPt, Head, Tail, Count;
};

// MergeLines joins the chains in passes, by the coordinates of their ends (R_Polyline). The same
// passes, partners and joins here find the chains by the places of their ends (equal coordinates
// are one place) and keep a joined chain as pieces of the chains, so that every point is copied
// once, at the end.
TLines TPlaceChains::Outlines() const {
  const int n = static_cast<int>(Backs.V.size());
  // Each chain's points one after another.
  TScratch<TMapCoordF> flatS{TKeepSize{}};
  TScratch<int> offS{TKeepSize{}};
  std::vector<TMapCoordF>& flat = flatS.V;
  std::vector<int>& off = offS.V;
  flat.resize(Pool.V.size());
  off.resize(static_cast<std::size_t>(n) + 1);
  {
    int at = 0;
    for (int i = 0; i < n; ++i) {
      off[i] = at;
      for (int k = Head.V[i]; k >= 0; k = NextPt.V[k]) flat[at++] = Pool.V[k];
    }
    off[n] = at;
  }
  // Points Lo .. Hi of a chain, read backwards when Rev.
  struct TPiece {
    int Line, Lo, Hi;
    bool Rev;
  };
  auto flip = [](TPiece p) {
    p.Rev = !p.Rev;
    return p;
  };
  // A joined chain as MergeLines keeps it (TChain), of pieces instead of points.
  struct TJoined {
    std::vector<TPiece> Front, Back;
    bool Rev = false;
    int FirstPlace = 0, LastPlace = 0;
    TMapCoordF First, Last;
    std::size_t Size() const { return Front.size() + Back.size(); }
    TPiece& Phys(std::size_t i) { return i < Front.size() ? Front[Front.size() - 1 - i] : Back[i - Front.size()]; }
    void Reverse() {
      Rev = !Rev;
      std::swap(FirstPlace, LastPlace);
      std::swap(First, Last);
    }
  };
  std::vector<TJoined> chains(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    TJoined& c = chains[i];
    c.Back.push_back({i, off[i], off[i + 1] - 1, false});
    c.FirstPlace = Fronts.V[i];
    c.LastPlace = Backs.V[i];
    c.First = flat[off[i]];
    c.Last = flat[off[i + 1] - 1];
  }
  auto at = [&](TJoined& c, std::size_t i) { return c.Rev ? flip(c.Phys(c.Size() - 1 - i)) : c.Phys(i); };
  auto pushBack = [](TJoined& c, const TPiece& p) {
    if (c.Rev) {
      c.Front.push_back({p.Line, p.Lo, p.Hi, !p.Rev});
    } else {
      c.Back.push_back(p);
    }
  };
  auto pushFront = [](TJoined& c, const TPiece& p) {
    if (c.Rev) {
      c.Back.push_back({p.Line, p.Lo, p.Hi, !p.Rev});
    } else {
      c.Front.push_back(p);
    }
  };
  // Takes away the chain's first point (the point it shares with the chain it joins).
  auto dropFirst = [](TJoined& c) {
    const bool atStart = !c.Rev;
    TPiece& p = c.Phys(atStart ? 0 : c.Size() - 1);
    if (p.Rev != c.Rev) {
      --p.Hi;
    } else {
      ++p.Lo;
    }
    if (p.Lo <= p.Hi) return;
    if (atStart) {
      if (!c.Front.empty()) {
        c.Front.pop_back();
      } else {
        c.Back.erase(c.Back.begin());
      }
    } else if (!c.Back.empty()) {
      c.Back.pop_back();
    } else {
      c.Front.erase(c.Front.begin());
    }
  };
  // The ends added under each place; entries stay when chains join, as in MergeLines. A chain
  // is not added again under the places it was added under last (one end of a chain that grows
  // at the other stays): the searches find each chain once however often it is listed.
  std::vector<int> head(Heads.V.size(), -1), item, next;
  std::vector<std::array<int, 2>> listed(static_cast<std::size_t>(n), {-1, -1});
  auto addEnd = [&](int place, int id) {
    auto& l = listed[id];
    if (l[0] == place || l[1] == place) return;
    l[1] = l[0];
    l[0] = place;
    item.push_back(id);
    next.push_back(head[place]);
    head[place] = static_cast<int>(item.size()) - 1;
  };
  for (int i = 0; i < n; ++i) {
    addEnd(chains[i].FirstPlace, i);
    addEnd(chains[i].LastPlace, i);
  }
  std::vector<char> alive(n, 1);
  auto partner = [&](int j) {
    int best = -1;
    const TMapCoordF fj = chains[j].First, lj = chains[j].Last;
    auto visit = [&](int k) {
      if (k <= j || k <= best || !alive[k]) return;
      const TMapCoordF fk = chains[k].First, lk = chains[k].Last;
      if (fj == fk || fj == lk || lj == fk || lj == lk) best = k;
    };
    for (int place : {chains[j].FirstPlace, chains[j].LastPlace})
      for (int* link = &head[place]; *link >= 0;) {
        const int e = *link;
        if (!alive[item[e]]) {
          *link = next[e];  // a chain joined to another is found no more
          continue;
        }
        visit(item[e]);
        link = &next[e];
      }
    return best;
  };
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
      TJoined& cj = chains[j];
      TJoined& ck = chains[k];
      const TMapCoordF fj = cj.First, lj = cj.Last, fk = ck.First, lk = ck.Last;
      if (fj == fk) {
        cj.Reverse();
      } else if (fj == lk) {
        cj.Reverse();
        ck.Reverse();
      } else if (lj == fk) {
      } else {
        ck.Reverse();
      }
      // cj followed by ck without its first point; the longer one keeps its storage.
      dropFirst(ck);
      if (cj.Size() >= ck.Size()) {
        for (std::size_t i = 0; i < ck.Size(); ++i) pushBack(cj, at(ck, i));
        cj.LastPlace = ck.LastPlace;
        cj.Last = ck.Last;
      } else {
        for (std::size_t i = cj.Size(); i-- > 0;) pushFront(ck, at(cj, i));
        ck.FirstPlace = cj.FirstPlace;
        ck.First = cj.First;
        std::swap(cj, ck);
      }
      alive[k] = 0;
      ck = TJoined();
      mark(j, j);
      const int endPlaces[2] = {cj.FirstPlace, cj.LastPlace};
      const TMapCoordF endPoints[2] = {cj.First, cj.Last};
      for (int side = 0; side < 2; ++side) {
        const int place = endPlaces[side];
        const TMapCoordF p = endPoints[side];
        addEnd(place, j);
        for (int* link = &head[place]; *link >= 0;) {
          const int e = *link;
          const int m = item[e];
          if (!alive[m]) {
            *link = next[e];
            continue;
          }
          link = &next[e];
          if (m == j) continue;
          if (chains[m].First == p || chains[m].Last == p) mark(m, j);
        }
      }
    }
    std::swap(pass, nextPass);
    std::swap(inPass, inNext);
  }
  TLines r;
  for (int i = 0; i < n; ++i) {
    if (!alive[i]) continue;
    TJoined& c = chains[i];
    TDynCoordFArray out;
    std::size_t size = 0;
    for (std::size_t k = 0; k < c.Size(); ++k) size += static_cast<std::size_t>(c.Phys(k).Hi - c.Phys(k).Lo + 1);
    out.reserve(size);
    for (std::size_t k = 0; k < c.Size(); ++k) {
      const TPiece p = at(c, k);
      const auto& line = flat;
      auto put = [&](const TMapCoordF& q) {
        if (out.empty() || !(out.back() == q)) out.push_back(q);
      };
      if (p.Rev) {
        for (int v = p.Hi; v >= p.Lo; --v) put(line[v]);
      } else {
        for (int v = p.Lo; v <= p.Hi; ++v) put(line[v]);
      }
    }
    if (out.size() >= 2 && out.back() == out.front()) out.pop_back();
    if (out.size() >= 3) r.push_back(std::move(out));
  }
  return r;
}

class TSettledWalk {
public:
  // smArea: the even-odd area; smAreaOp: the outline of a Boolean combination; smAreaOpSize: the
  // area of that combination, without the outline.
  enum TMode : std::uint8_t { smArea, smAreaOp, smAreaOpSize };

  TSettledWalk(TMode mode, TIntersectAreaOperator op = iaoIntersection, int index = 0)
      : Mode(mode), Op(op), Index(index) {}

  TSum Area;                  // smArea, smAreaOpSize
  std::optional<TPlaceChains> Out;  // smAreaOp

  TSettled Run(const TLines& C, const std::vector<bool>& Closed);
  // After stRounded from Run on the same contours: inserts the rounding into them.
  void Round(TLines& C) const;

private:
  struct TEdge {
    TGridPt A, B;  // lower and upper end; a horizontal edge from left to right
    double AY, AX;  // the lower end as the contour holds it
    double T;       // as the sweep computes it
    std::int32_t Elm, PA, PB;  // contour, ends (point ids)
    bool Horizontal;
    bool FromA;  // the contour runs from A to B
    std::uint8_t Cls;
  };

  static double Mm(std::int64_t v) { return static_cast<double>(v); }
  // X on the line at yd, as the sweep computes it.
  static double XAt(const TEdge& e, double yd) {
    return e.Horizontal ? e.AX : e.AX + e.T * (yd - e.AY);
  }

  // The sign of the edge's X at the line y minus X, exactly (non-horizontal edges); the slope
  // in doubles settles all but the closest cases.
  [[gnu::always_inline]] static int XCmp(const TEdge& e, std::int64_t y, std::int64_t X) {
    const std::int64_t h = y - e.A.Y, d = e.A.X - X;
    const double approx = Mm(d) + e.T * Mm(h);
    if (approx > 0.01) return 1;
    if (approx < -0.01) return -1;
    const TWide v = TWide(d) * (e.B.Y - e.A.Y) + TWide(e.B.X - e.A.X) * h;
    return (v > 0) - (v < 0);
  }
  // The first position in the status whose edge is not left of X on the line y.
  std::size_t LowerBound(std::int64_t y, std::int64_t X) const {
    std::size_t lo = 0, hi = Status.size();
    while (lo < hi) {
      const std::size_t mid = (lo + hi) / 2;
      if (XCmp(E[Status[mid]], y, X) < 0) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return lo;
  }
  // Whether the edge meets the closed box of a millimetre around c (non-horizontal edges crossing
  // the line of c).
  [[gnu::always_inline]] static bool MeetsBox(const TEdge& e, const TGridPt& c) {
    const double off = Mm(e.A.X - c.X) + e.T * Mm(c.Y - e.A.Y);
    if (std::fabs(off) > 0.5 + 0.5 * std::fabs(e.T) + 0.01) return false;
    const std::int64_t ax = 2 * e.A.X, bx = 2 * e.B.X, ay = 2 * e.A.Y, by = 2 * e.B.Y;
    const std::int64_t x0 = 2 * c.X - 1, x1 = 2 * c.X + 1, y0 = 2 * c.Y - 1, y1 = 2 * c.Y + 1;
    if (std::max(ax, bx) < x0 || std::min(ax, bx) > x1) return false;
    if (std::max(ay, by) < y0 || std::min(ay, by) > y1) return false;
    const TGridPt a{ay, ax}, b{by, bx};
    int pos = 0, neg = 0;
    for (const TGridPt& k : {TGridPt{y0, x0}, TGridPt{y0, x1}, TGridPt{y1, x0}, TGridPt{y1, x1}}) {
      const TWide o = Orient(a, b, k);
      pos += o > 0;
      neg += o < 0;
    }
    return pos < 4 && neg < 4;
  }
  // Whether two edges cross at a point inside both.
  static bool Cross(const TEdge& e, const TEdge& f) {
    if (std::max(e.A.X, e.B.X) < std::min(f.A.X, f.B.X) ||
        std::max(f.A.X, f.B.X) < std::min(e.A.X, e.B.X) || e.B.Y < f.A.Y || f.B.Y < e.A.Y)
      return false;
    // Edges with a common end meet inside both only when they overlap, which is no crossing.
    if (e.A == f.A || e.A == f.B || e.B == f.A || e.B == f.B) return false;
    const TWide o1 = Orient(e.A, e.B, f.A), o2 = Orient(e.A, e.B, f.B);
    if (!((o1 < 0 && o2 > 0) || (o1 > 0 && o2 < 0))) return false;
    const TWide o3 = Orient(f.A, f.B, e.A), o4 = Orient(f.A, f.B, e.B);
    return (o3 < 0 && o4 > 0) || (o3 > 0 && o4 < 0);
  }
  // The status neighbours i - 1 and i: false when the walk cannot go on (see Schedule).
  [[gnu::always_inline]] bool Meet(std::size_t i) {
    return i == 0 || i >= Status.size() || !Cross(E[Status[i - 1]], E[Status[i]]) ||
           Schedule(Status[i - 1], Status[i]);
  }
  bool Schedule(int e, int f);
  void StatusSet(std::size_t q, int e) {
    Status[q] = e;
    const bool changed = StatusCls[q] != E[e].Cls;
    StatusCls[q] = E[e].Cls;
    PosOf[e] = static_cast<int>(q);
    if (changed) Reparity(q);
  }
  void StatusErase(std::size_t q) {
    Status.erase(Status.begin() + static_cast<std::ptrdiff_t>(q));
    StatusCls.erase(StatusCls.begin() + static_cast<std::ptrdiff_t>(q));
    Reparity(q);
  }
  void StatusInsert(std::size_t q, int e) {
    Status.insert(Status.begin() + static_cast<std::ptrdiff_t>(q), e);
    StatusCls.insert(StatusCls.begin() + static_cast<std::ptrdiff_t>(q), E[e].Cls);
    PosOf[e] = static_cast<int>(q);
    Reparity(q);
  }
  // StatusPar[k]: the parity of the class-1 edges among the first k of the status, for the
  // outlines (a hand-over changes no class).
  void Reparity(std::size_t from) {
    if (Mode == smArea) return;
    StatusPar.resize(Status.size() + 1);
    for (std::size_t k = from; k < Status.size(); ++k) StatusPar[k + 1] = StatusPar[k] ^ StatusCls[k];
  }
  // The sign with which edge e entering at place q adds its trapezoids (CloseEdge): +1 where the
  // result lies left of it, -1 where it lies right, 0 where it is alike on both sides (an edge of
  // one area outside the other, for an intersection). On settled contours what lies left of an
  // edge stays as it was when it entered: edges enter and leave beside it in pairs of one class.
  std::int8_t SignAt(std::size_t q, int e) const {
    if (Mode == smArea) return (q & 1) ? 1 : -1;
    const bool b = StatusPar[q], a = ((q & 1) != 0) != b;
    const bool left = Membership(Op, a, b);
    const bool right = E[e].Cls == 0 ? Membership(Op, !a, b) : Membership(Op, a, !b);
    return static_cast<std::int8_t>(static_cast<int>(left) - static_cast<int>(right));
  }
  // The place of an edge in the status, Status.size() when it is not there. The place it was
  // given last holds unless edges have entered or left before it since; otherwise a search from
  // the first edge not left of (y, X), its point on the line.
  std::size_t Slot(int e, std::int64_t y, std::int64_t X) const {
    std::size_t q = 0;
    if (Status.size() <= 16) {  // a look along a short status costs less than the hint
      while (q < Status.size() && Status[q] != e) ++q;
      return q;
    }
    const std::size_t h = static_cast<std::size_t>(PosOf[e]);
    if (h < Status.size() && Status[h] == e) return h;
    q = LowerBound(y, X);
    while (q < Status.size() && Status[q] != e) ++q;
    return q;
  }
  std::size_t Slot(int e) const {
    const std::size_t h = static_cast<std::size_t>(PosOf[e]);
    if (h < Status.size() && Status[h] == e) return h;
    std::size_t q = 0;
    while (q < Status.size() && Status[q] != e) ++q;
    return q;
  }
  // The class-1 edges among the first q of the status.
  int Class1Before(std::size_t from, std::size_t q) const {
    int c1 = 0;
    for (std::size_t k = from; k < q; ++k) c1 += StatusCls[k];
    return c1;
  }
  bool ApplySwaps(std::size_t line);
  // The scan line order of the sweep at yd (X, slope, contour descending, index).
  bool SweepLess(int a, int b, double yd) const {
    if (a == b) return false;
    const TEdge& p = E[a];
    const TEdge& q = E[b];
    if (int c = CmpD(XAt(p, yd), XAt(q, yd))) return c < 0;
    if (int c = CmpD(p.T, q.T)) return c < 0;
    if (p.Elm != q.Elm) return p.Elm > q.Elm;
    return a < b;
  }
  bool SortPoints(std::size_t n);
  void FindPasses(std::vector<std::pair<int, TGridPt>>& Out) const;
  bool PassThrough(const TGridPt& v, int r, int s, double yd, bool last);
  // A hand-over at the point: its edges r (ending) and s (starting), non-horizontal.
  [[gnu::always_inline]] bool HandOver(int p, int& r, int& s) const {
    const int e0 = Inc[p][0], e1 = Inc[p][1];
    if (e0 < 0 || e1 < 0 || E[e0].Horizontal || E[e1].Horizontal || (E[e0].PB == p) == (E[e1].PB == p))
      return false;
    r = E[e0].PB == p ? e0 : e1;
    s = r == e0 ? e1 : e0;
    return true;
  }
  bool PassThroughLine(std::size_t g, std::size_t g1, double yd, bool last);
  void EmitPass(std::size_t q, int r, int s, double yd);
  void CloseEdge(int r, double yd) {
    // The edge's run closes, as the scan-line walk closes it.
    const TEdge& e = E[r];
    const double ya = e.AY, yb = yd;
    const double H = yb - ya;
    const double xa = (e.AX + e.T * (ya - e.AY)) - X0, xb = (e.AX + e.T * (yb - e.AY)) - X0;
    const double xm = (xa + xb) / 2;
    Area.Add(Sign[r] * xm * H);
  }
  // The points of the line: its edges' ends at their place among the edges crossing it.
  // At, when given, is the first place not left of the line's only point.
  bool CheckPoints(std::int64_t y, bool below, const std::size_t* At = nullptr) const;
  bool Emit(std::int64_t y, double yd);

  TMode Mode;
  TIntersectAreaOperator Op;
  int Index;
  // Crossings found: the pair (left, right below the crossing), swapped on the line of the index
  // (the first above the crossing); the pixels of the crossing points.
  struct TSwap {
    std::size_t Line;
    int Left, Right;
  };
  std::vector<TSwap> Swaps;
  std::vector<TGridPt> CrossPixels;
  std::vector<std::int64_t> LinesY;
  TScratch<int> FirstPtS;
  std::vector<int>& FirstPt = FirstPtS.V;  // per contour: the number of its first point
  TScratch<int> PlaceOfS{TKeepSize{}};  // per point: the number of its place, distinct places in sweep order
  std::vector<int>& PlaceOf = PlaceOfS.V;
  TScratch<TGridPt> PtsS{TKeepSize{}};
  TScratch<int> OrderS{TKeepSize{}}, StatusS, PosOfS{TKeepSize{}};
  TScratch<std::int64_t> OrderYS{TKeepSize{}};
  TScratch<std::uint8_t> StatusClsS;
  TScratch<std::array<int, 2>> IncS;
  TScratch<TEdge> ES;
  TScratch<std::int8_t> SignS;
  std::vector<TGridPt>& Pts = PtsS.V;
  std::vector<int>& Order = OrderS.V;
  std::vector<std::int64_t>& OrderY = OrderYS.V;  // the Y of each point in Order
  bool SortedY = false;                            // SortPoints has filled OrderY
  // The edges crossing the current line in their order, their classes, and each one's place in
  // the order (valid for the edges in it).
  std::vector<int>& Status = StatusS.V;
  std::vector<std::uint8_t>& StatusCls = StatusClsS.V;
  TScratch<std::uint8_t> StatusParS;
  std::vector<std::uint8_t>& StatusPar = StatusParS.V;
  std::vector<int>& PosOf = PosOfS.V;
  std::vector<std::array<int, 2>>& Inc = IncS.V;
  std::vector<TEdge>& E = ES.V;
  std::vector<std::int8_t>& Sign = SignS.V;
  // The current line: its distinct points, and its edges ending, starting and lying on it.
  std::vector<TGridPt> Points;
  std::vector<int> Ending, Starting, Flat, Events;
  struct THand {
    int P, R, S;
    std::size_t Q;
  };
  std::vector<THand> Hand;
  double X0 = 0, Y0 = 0;
};

bool TSettledWalk::SortPoints(std::size_t n) {
  auto less = [&](int a, int b) { return Pts[a] < Pts[b]; };
  Order.resize(n);
  SortedY = false;
  if (n == 0) return true;
  std::int64_t lo = Pts[0].Y, hi = Pts[0].Y, xlo = Pts[0].X, xhi = Pts[0].X;
  for (const TGridPt& p : Pts) {
    lo = std::min(lo, p.Y), hi = std::max(hi, p.Y);
    xlo = std::min(xlo, p.X), xhi = std::max(xhi, p.X);
  }
  if (n < 128) {
    if (hi - lo < (std::int64_t(1) << 31) && xhi - xlo < (std::int64_t(1) << 31)) {
      // Both coordinates in one key, and the contours' runs rising or falling merged pairwise:
      // outlines are mostly long runs.
      TScratch<std::pair<std::uint64_t, int>> keysS, bufS;
      auto& keys = keysS.V;
      auto& buf = bufS.V;
      keys.resize(n);
      buf.resize(n);
      std::vector<std::size_t> runs{0};
      std::size_t k = 0;
      auto key = [&](std::size_t i) {
        return static_cast<std::uint64_t>(Pts[i].Y - lo) << 32 | static_cast<std::uint64_t>(Pts[i].X - xlo);
      };
      while (k < n) {
        std::size_t end = k + 1;
        if (end < n && key(end) < key(k)) {
          while (end < n && key(end) <= key(end - 1)) ++end;
          for (std::size_t i = k; i < end; ++i) keys[i] = {key(end - 1 - (i - k)), static_cast<int>(end - 1 - (i - k))};
        } else {
          while (end < n && key(end) >= key(end - 1)) ++end;
          for (std::size_t i = k; i < end; ++i) keys[i] = {key(i), static_cast<int>(i)};
        }
        runs.push_back(end);
        k = end;
      }
      while (runs.size() > 2) {
        std::vector<std::size_t> merged{0};
        std::size_t r = 0;
        for (; r + 2 < runs.size(); r += 2) {
          std::merge(keys.begin() + runs[r], keys.begin() + runs[r + 1], keys.begin() + runs[r + 1],
                     keys.begin() + runs[r + 2], buf.begin() + runs[r]);
          merged.push_back(runs[r + 2]);
        }
        if (r + 1 < runs.size()) {
          std::copy(keys.begin() + runs[r], keys.begin() + runs[r + 1], buf.begin() + runs[r]);
          merged.push_back(runs[r + 1]);
        }
        keys.swap(buf);
        runs.swap(merged);
      }
      for (std::size_t i = 0; i < n; ++i) Order[i] = keys[i].second;
      return true;
    }
    for (std::size_t i = 0; i < n; ++i) Order[i] = static_cast<int>(i);
    std::sort(Order.begin(), Order.end(), less);
    return true;
  }
  // By Y with a radix sort of 11-bit digits, then by X within each line. The sort moves keys
  // that carry the point's number below the Y, so that no pass reads the points themselves.
  const std::uint64_t range = static_cast<std::uint64_t>(hi - lo);
  if (range < (std::uint64_t(1) << 32) && n < (std::size_t(1) << 32)) {
    TScratch<std::uint64_t> keysS{TKeepSize{}}, tmpS{TKeepSize{}};
    std::vector<std::uint64_t>& keys = keysS.V;
    std::vector<std::uint64_t>& tmp = tmpS.V;
    ReserveLarge(keys, n);
    ReserveLarge(tmp, n);
    keys.resize(n);
    tmp.resize(n);
    // The counts of every digit in one pass.
    const int digits = range >> 22 ? 3 : range >> 11 ? 2 : 1;
    std::uint32_t count[3][2049] = {};
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint64_t y = static_cast<std::uint64_t>(Pts[i].Y - lo);
      keys[i] = y << 32 | i;
      ++count[0][(y & 2047) + 1];
      ++count[1][((y >> 11) & 2047) + 1];
      ++count[2][((y >> 22) & 2047) + 1];
    }
    for (int d = 0; d < digits; ++d) {
      std::uint32_t* c = count[d];
      for (int k = 0; k < 2048; ++k) c[k + 1] += c[k];
      const int shift = 32 + 11 * d;
      for (std::uint64_t k : keys) tmp[c[(k >> shift) & 2047]++] = k;
      keys.swap(tmp);
    }
    OrderY.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      Order[i] = static_cast<int>(keys[i] & 0xFFFFFFFFu);
      OrderY[i] = static_cast<std::int64_t>(keys[i] >> 32) + lo;
    }
    for (std::size_t i = 0; i < n;) {
      std::size_t j = i + 1;
      while (j < n && OrderY[j] == OrderY[i]) ++j;
      if (j - i == 2) {
        // What the sort does with two.
        if (less(Order[i + 1], Order[i])) std::swap(Order[i], Order[i + 1]);
      } else if (j - i > 2) {
        std::sort(Order.begin() + i, Order.begin() + j, less);
      }
      i = j;
    }
    SortedY = true;
    return true;
  }
  for (std::size_t i = 0; i < n; ++i) Order[i] = static_cast<int>(i);
  TScratch<int> tmpS;
  std::vector<int>& tmp = tmpS.V;
  tmp.resize(n);
  std::uint32_t count[2049];
  for (int shift = 0; shift < 64 && (range >> shift) != 0; shift += 11) {
    std::fill(std::begin(count), std::end(count), 0u);
    for (int id : Order) ++count[((static_cast<std::uint64_t>(Pts[id].Y - lo) >> shift) & 2047) + 1];
    for (int d = 0; d < 2048; ++d) count[d + 1] += count[d];
    for (int id : Order) tmp[count[(static_cast<std::uint64_t>(Pts[id].Y - lo) >> shift) & 2047]++] = id;
    Order.swap(tmp);
  }
  for (std::size_t i = 0; i < n;) {
    std::size_t j = i + 1;
    while (j < n && Pts[Order[j]].Y == Pts[Order[i]].Y) ++j;
    if (j - i > 1) std::sort(Order.begin() + i, Order.begin() + j, less);
    i = j;
  }
  return true;
}

bool TSettledWalk::CheckPoints(std::int64_t y, bool below, const std::size_t* At) const {
  for (const TGridPt& v : Points) {
    const std::size_t pos = At ? *At : LowerBound(y, v.X);
    std::size_t q = pos;
    // Edges through the point must be its own: ending there below the line, starting above.
    for (; q < Status.size() && XCmp(E[Status[q]], y, v.X) == 0; ++q)
      if ((below ? E[Status[q]].B : E[Status[q]].A) != v) return false;
    if (pos > 0 && MeetsBox(E[Status[pos - 1]], v)) return false;
    if (q < Status.size() && MeetsBox(E[Status[q]], v)) return false;
  }
  return true;
}

TSettled TSettledWalk::Run(const TLines& C, const std::vector<bool>& Closed) {
  // Contours with open lines take the scan-line walk (their strips may be odd).
  for (std::size_t j = 0; j < C.size(); ++j)
    if (!Closed[j] && !C[j].empty()) return stNotApplicable;
  std::size_t n = 0;
  for (const auto& c : C) n += c.size();
  ReserveLarge(Pts, n);
  ReserveLarge(Inc, n);
  ReserveLarge(E, n);  // a closed contour has as many edges as points at most
  ReserveLarge(Order, n);
  ReserveLarge(OrderY, n);
  ReserveLarge(PlaceOf, n);
  Pts.resize(n);
  Inc.assign(n, {-1, -1});
  E.clear();

  std::size_t first = 0;
  FirstPt.resize(C.size());
  for (std::size_t j = 0; j < C.size(); ++j) {
    const auto& c = C[j];
    const int m = static_cast<int>(c.size());
    FirstPt[j] = static_cast<int>(first);
    for (int k = 0; k < m; ++k)
      if (!ToGrid(c[k], Pts[first + k])) return stNotApplicable;
    // The edges as MakeSweep makes them, in its order.
    for (int k = 0; k < m; ++k) {
      int a = k, b = k + 1 == m ? 0 : k + 1;
      if (c[b].Y < c[a].Y) std::swap(a, b);
      TEdge e;
      e.Horizontal = c[a].Y == c[b].Y;
      if (e.Horizontal) {
        if (c[a].X == c[b].X) continue;
        if (c[b].X < c[a].X) std::swap(a, b);
        e.T = MaxDouble;
      } else {
        e.T = (c[b].X - c[a].X) / (c[b].Y - c[a].Y);
      }
      e.PA = static_cast<std::int32_t>(first + a);
      e.PB = static_cast<std::int32_t>(first + b);
      e.A = Pts[e.PA];
      e.B = Pts[e.PB];
      e.AY = c[a].Y;
      e.AX = c[a].X;
      e.Elm = static_cast<std::int32_t>(j);
      e.FromA = a == k;
      e.Cls = static_cast<int>(j) >= Index ? 1 : 0;
      const int id = static_cast<int>(E.size());
      for (int p : {e.PA, e.PB}) (Inc[p][0] < 0 ? Inc[p][0] : Inc[p][1]) = id;
      E.push_back(e);
    }
    first += m;
  }
  if (!E.empty()) {
    Y0 = FromGrid(E[0].A).Y;
    X0 = FromGrid(E[0].A).X;
  }
  if (Mode != smAreaOp) Sign.assign(E.size(), 0);  // the outlines need no signs
  SortPoints(n);
  OrderY.resize(n);
  if (!SortedY)
    for (std::size_t k = 0; k < n; ++k) OrderY[k] = Pts[Order[k]].Y;
  LinesY.clear();
  const bool placed = Mode == smAreaOp;
  if (placed) PlaceOf.resize(n);
  int places = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const std::int64_t y = OrderY[k];
    if (k == 0 || y != OrderY[k - 1]) {
      LinesY.push_back(y);
      if (k > 0) ++places;
    } else if (Pts[Order[k - 1]] != Pts[Order[k]]) {
      ++places;
    }
    if (placed) PlaceOf[Order[k]] = places;
  }
  if (placed) Out.emplace(static_cast<std::size_t>(places) + 1);
  Status.clear();
  StatusCls.clear();
  StatusPar.assign(1, 0);
  PosOf.resize(E.size());
  Swaps.clear();
  CrossPixels.clear();
  std::size_t line = 0;
  for (std::size_t g = 0; g < n; ++line) {
    const std::int64_t y = OrderY[g];
    if (!Swaps.empty() && !ApplySwaps(line)) return stUnsettled;
    if (g + 1 == n || OrderY[g + 1] != y) {
      // A line of one point where one edge hands over to the next: the most common line.
      const int p = Order[g];
      int r, s;
      if (HandOver(p, r, s)) {
        // The starting edge's lower end holds the line's Y as the contour does.
        if (!PassThrough(Pts[p], r, s, E[s].AY, g + 1 == n)) return stUnsettled;
        ++g;
        continue;
      }
    } else {
      // Several distinct points, each a hand-over: the next most common line.
      std::size_t g1 = g;
      bool handOvers = true;
      for (; g1 < n && OrderY[g1] == y; ++g1) {
        int r, s;
        if (handOvers && (!HandOver(Order[g1], r, s) || (g1 > g && Pts[Order[g1 - 1]] == Pts[Order[g1]])))
          handOvers = false;
      }
      if (handOvers) {
        if (!PassThroughLine(g, g1, FromGrid(TGridPt{y, 0}).Y, g1 == n)) return stUnsettled;
        g = g1;
        continue;
      }
    }
    std::size_t g1 = g;
    Points.clear();
    Ending.clear();
    Starting.clear();
    Flat.clear();
    for (; g1 < n && OrderY[g1] == y; ++g1) {
      const int p = Order[g1];
      if (Points.empty() || Points.back() != Pts[p]) Points.push_back(Pts[p]);
      for (int e : Inc[p]) {
        if (e < 0) continue;
        if (E[e].Horizontal) {
          if (E[e].PA == p) Flat.push_back(e);
        } else if (E[e].PB == p) {
          Ending.push_back(e);
        } else {
          Starting.push_back(e);
        }
      }
    }
    const double yd = FromGrid(TGridPt{y, 0}).Y;
    const bool last = g1 == n;
    if (Points.size() == 1 && Ending.size() == 1 && Starting.size() == 1 && Flat.empty()) {
      // One point where an edge hands over to the next, the most common line: the new edge
      // takes the old one's place, and the same neighbours face the point below and above.
      if (!PassThrough(Points[0], Ending[0], Starting[0], yd, last)) return stUnsettled;
      g = g1;
      continue;
    }
    // On a line of one point every search for it finds the same place, the first edge not left
    // of it: the status stays in order, and what leaves and enters goes there.
    const bool onePoint = Points.size() == 1 && Flat.empty();
    const std::size_t at = onePoint ? LowerBound(y, Points[0].X) : 0;
    auto lowerBound = [&](std::int64_t X) { return onePoint ? at : LowerBound(y, X); };
    if (!CheckPoints(y, true, onePoint ? &at : nullptr)) return stUnsettled;
    if (Mode != smAreaOp && !Ending.empty()) {
      // The runs close in the order of the edges, as the scan-line walk closes them.
      std::sort(Ending.begin(), Ending.end());
      for (int r : Ending) CloseEdge(r, yd);
    }
    for (int r : Ending) {
      std::size_t q = lowerBound(E[r].B.X);
      while (q < Status.size() && Status[q] != r) ++q;
      if (q == Status.size()) return stUnsettled;  // not where it belongs
      StatusErase(q);
      if (!Meet(q)) return stUnsettled;
    }
    // Edges on the line: no point inside them, no edge crossing them.
    for (int h : Flat) {
      const TEdge& f = E[h];
      const auto in = std::upper_bound(Points.begin(), Points.end(), f.A.X,
                                       [](std::int64_t x, const TGridPt& p) { return x < p.X; });
      if (in != Points.end() && in->X < f.B.X) return stUnsettled;
      const std::size_t q = LowerBound(y, f.A.X);
      if (q < Status.size() && XCmp(E[Status[q]], y, f.B.X) <= 0) return stUnsettled;
    }
    if (Mode == smAreaOp && !last && CrossPixels.empty() && !Emit(y, yd)) return stUnsettled;
    for (int s : Starting) {
      const TEdge& e = E[s];
      std::size_t q = lowerBound(e.A.X);
      // Among the edges starting at the same point, by slope, then as the sweep orders them.
      for (; q < Status.size() && XCmp(E[Status[q]], y, e.A.X) == 0; ++q) {
        const int o = Status[q];
        const TEdge& f = E[o];
        if (f.A != e.A) return stUnsettled;
        const TWide l = TWide(f.B.X - f.A.X) * (e.B.Y - e.A.Y), r = TWide(e.B.X - e.A.X) * (f.B.Y - f.A.Y);
        // The sweep compares the slopes as doubles; they must tell the same.
        if ((l < r) != (f.T < e.T) || (l == r) != (f.T == e.T)) return stUnsettled;
        if (l > r || (l == r && (f.Elm < e.Elm || (f.Elm == e.Elm && o > s)))) break;
      }
      StatusInsert(q, s);
      if (!Meet(q) || !Meet(q + 1)) return stUnsettled;
    }
    if (!CheckPoints(y, false, onePoint ? &at : nullptr)) return stUnsettled;
    if (Mode != smAreaOp)
      for (int s : Starting) {
        std::size_t q = lowerBound(E[s].A.X);
        while (Status[q] != s) ++q;
        Sign[s] = SignAt(q, s);
      }
    g = g1;
  }
  // Crossings leave the query's answer void: their rounding goes first.
  return CrossPixels.empty() ? stAnswered : stRounded;
}

bool TSettledWalk::Schedule(int e, int f) {
  // The crossing point lies at e.A + (e.B - e.A) * o3 / (o3 - o4); Y = num / den.
  TGridPt pixel;
  if (!CrossPixel(E[e].A, E[e].B, E[f].A, E[f].B, pixel)) return false;
  TWide o3 = Orient(E[f].A, E[f].B, E[e].A), den = o3 - Orient(E[f].A, E[f].B, E[e].B);
  if (den < 0) o3 = -o3, den = -den;
  const TWide num = TWide(E[e].A.Y) * den + TWide(E[e].B.Y - E[e].A.Y) * o3;
  // Within half a millimetre of a line the neighbours no longer tell which edges pass through
  // a point's box: the full rounding walk takes over. So it does for a second crossing in one
  // strip, whose order would need exact comparisons of crossing points.
  const std::int64_t r = RoundDiv(num, den);
  for (std::int64_t c : {r - 1, r, r + 1})
    if (2 * (TWide(c) * den - num) <= den && 2 * (num - TWide(c) * den) <= den &&
        std::binary_search(LinesY.begin(), LinesY.end(), c))
      return false;
  const std::size_t line = static_cast<std::size_t>(
      std::upper_bound(LinesY.begin(), LinesY.end(), num,
                       [&](const TWide& v, std::int64_t Y) { return v < TWide(Y) * den; }) -
      LinesY.begin());
  for (const TSwap& w : Swaps) {
    if (w.Left == e && w.Right == f) return true;  // found again
    if (w.Line == line) return false;
  }
  if (line >= LinesY.size()) return false;
  Swaps.push_back({line, e, f});
  CrossPixels.push_back(pixel);
  return true;
}

bool TSettledWalk::ApplySwaps(std::size_t line) {
  for (std::size_t k = 0; k < Swaps.size(); ++k) {
    if (Swaps[k].Line != line) continue;
    const std::size_t q = Slot(Swaps[k].Left);
    // Something came between the two since they met: the full walk sorts it out.
    if (q + 1 >= Status.size() || Status[q + 1] != Swaps[k].Right) return false;
    const int left = Status[q], right = Status[q + 1];
    StatusSet(q, right);
    StatusSet(q + 1, left);
    if (!Meet(q) || !Meet(q + 2)) return false;
  }
  return true;
}

void TSettledWalk::FindPasses(std::vector<std::pair<int, TGridPt>>& Out) const {
  TScratch<TGridPt> pixelsS;
  std::vector<TGridPt>& pixels = pixelsS.V;
  pixels = CrossPixels;
  std::sort(pixels.begin(), pixels.end());
  pixels.erase(std::unique(pixels.begin(), pixels.end()), pixels.end());
  // Edge by edge against the pixels within its extent in Y (the crossings are few).
  if (pixels.empty()) return;
  const std::int64_t lowest = pixels.front().Y, highest = pixels.back().Y;
  for (std::size_t id = 0; id < E.size(); ++id) {
    const TEdge& e = E[id];
    if (e.B.Y < lowest || e.A.Y > highest) continue;
    auto it = std::lower_bound(pixels.begin(), pixels.end(), TGridPt{e.A.Y, INT64_MIN});
    const std::int64_t x0 = std::min(e.A.X, e.B.X), x1 = std::max(e.A.X, e.B.X);
    for (; it != pixels.end() && it->Y <= e.B.Y; ++it)
      if (it->X >= x0 && it->X <= x1 && *it != e.A && *it != e.B && PassesPixel(e.A, e.B, *it))
        Out.push_back({static_cast<int>(id), *it});
  }
}

void TSettledWalk::Round(TLines& C) const {
  TScratch<std::pair<int, TGridPt>> passesS;
  std::vector<std::pair<int, TGridPt>>& passes = passesS.V;
  FindPasses(passes);
  // As TSweepQueries::Apply inserts them: in the order along each edge from the point it follows.
  struct TSnap {
    int Elm, Start;
    TWide Along;
    TGridPt P;
  };
  TScratch<TSnap> snapsS;
  std::vector<TSnap>& snaps = snapsS.V;
  snaps.reserve(passes.size());
  for (const auto& [id, p] : passes) {
    const TEdge& e = E[id];
    const TGridPt& s = e.FromA ? e.A : e.B;
    const TGridPt& t = e.FromA ? e.B : e.A;
    const int k = (e.FromA ? e.PA : e.PB) - FirstPt[e.Elm];  // the contour's point it follows
    snaps.push_back({e.Elm, k, TWide(p.Y - s.Y) * (t.Y - s.Y) + TWide(p.X - s.X) * (t.X - s.X), p});
  }
  std::sort(snaps.begin(), snaps.end(), [](const TSnap& a, const TSnap& b) {
    if (a.Elm != b.Elm) return a.Elm < b.Elm;
    if (a.Start != b.Start) return a.Start < b.Start;
    if (a.Along != b.Along) return a.Along < b.Along;
    return a.P < b.P;
  });
  std::size_t k = 0;
  while (k < snaps.size()) {
    const int elm = snaps[k].Elm;
    auto& pts = C[elm];
    TDynCoordFArray out;
    out.reserve(pts.size() + 8);
    // The points up to each one that gets some, then those it gets.
    std::size_t from = 0;
    while (k < snaps.size() && snaps[k].Elm == elm) {
      const int v = snaps[k].Start;
      out.insert(out.end(), pts.begin() + static_cast<std::ptrdiff_t>(from), pts.begin() + v + 1);
      from = static_cast<std::size_t>(v) + 1;
      bool any = false;
      TGridPt last;
      for (; k < snaps.size() && snaps[k].Elm == elm && snaps[k].Start == v; ++k) {
        if (any && snaps[k].P == last) continue;
        out.push_back(FromGrid(snaps[k].P));
        last = snaps[k].P;
        any = true;
      }
    }
    out.insert(out.end(), pts.begin() + static_cast<std::ptrdiff_t>(from), pts.end());
    pts = std::move(out);
  }
}

void TSettledWalk::EmitPass(std::size_t q, int r, int s, double yd) {
  // Emit on a line with one point where r ends and s starts (r still at q): the edges before
  // the point in one block, the two events, and nothing after them (r and s belong to one
  // contour, so the states above and below agree again). The block leaves the states above
  // and below alike, so nothing is drawn unless the contour's side of the point changes the
  // result: then the edge s, and the piece of the line between the two events where they lie
  // apart, in the order of the events.
  const bool b0 = StatusPar[q], a0 = (q & 1) != b0;
  const TEdge& S = E[s];
  const bool m0 = Membership(Op, a0, b0);
  const bool mt = S.Cls == 0 ? Membership(Op, !a0, b0) : Membership(Op, a0, !b0);
  if (m0 == mt) return;
  const TEdge& R = E[r];
  const double xr = XAt(R, yd), xs = XAt(S, yd);
  const int pr = PlaceOf[R.PB], ps = PlaceOf[S.PA];
  // SweepLess(r, s, yd) on the places just computed.
  int order = CmpD(xr, xs);
  if (order == 0) order = CmpD(R.T, S.T);
  if (order == 0) order = R.Elm != S.Elm ? (R.Elm > S.Elm ? -1 : 1) : (r < s ? -1 : 1);
  if (order < 0) {
    if (xs > xr) Out->Add(pr, TMapCoordF{yd, xr}, ps, TMapCoordF{yd, xs});
    Out->Add(ps, FromGrid(S.A), PlaceOf[S.PB], FromGrid(S.B));
  } else {
    Out->Add(ps, FromGrid(S.A), PlaceOf[S.PB], FromGrid(S.B));
    if (xr > xs) Out->Add(ps, TMapCoordF{yd, xs}, pr, TMapCoordF{yd, xr});
  }
}

bool TSettledWalk::PassThrough(const TGridPt& v, int r, int s, double yd, bool last) {
  // The ending edge's place. The status is in order, so a neighbour through the point itself
  // would meet the point's box below.
  const std::size_t q = Slot(r, v.Y, v.X);
  if (q == Status.size()) return false;
  if (q > 0 && MeetsBox(E[Status[q - 1]], v)) return false;
  if (q + 1 < Status.size() && MeetsBox(E[Status[q + 1]], v)) return false;
  if (Mode != smAreaOp) {
    CloseEdge(r, yd);
    Sign[s] = SignAt(q, s);
    StatusSet(q, s);
  } else {
    if (!last && CrossPixels.empty()) EmitPass(q, r, s, yd);
    StatusSet(q, s);
  }
  return Meet(q) && Meet(q + 1);
}

// A line of several distinct points, each where one edge hands over to the next: the points in
// their order, each as PassThrough takes a single one. The general steps look at the edges next
// to a point both before the hand-overs of the line and after them; so does this where the
// neighbour is another point's edge. The runs close in the order of the edges, as the scan-line
// walk closes them.
bool TSettledWalk::PassThroughLine(std::size_t g, std::size_t g1, double yd, bool last) {
  Hand.clear();
  for (std::size_t k = g; k < g1; ++k) {
    const int p = Order[k];
    THand h{p, 0, 0, 0};
    HandOver(p, h.R, h.S);
    const std::size_t q = Slot(h.R, Pts[p].Y, Pts[p].X);
    if (q == Status.size()) return false;
    if (!Hand.empty() && q <= Hand.back().Q) return false;  // the status is out of order
    h.Q = q;
    Hand.push_back(h);
  }
  const std::size_t m = Hand.size();
  for (std::size_t i = 0; i < m; ++i) {
    const THand& h = Hand[i];
    const TGridPt& v = Pts[h.P];
    if (i > 0 && Hand[i - 1].Q + 1 == h.Q) {
      if (MeetsBox(E[Hand[i - 1].R], v) || MeetsBox(E[Hand[i - 1].S], v)) return false;
    } else if (h.Q > 0 && MeetsBox(E[Status[h.Q - 1]], v)) {
      return false;
    }
    if (i + 1 < m && Hand[i + 1].Q == h.Q + 1) {
      if (MeetsBox(E[Hand[i + 1].R], v) || MeetsBox(E[Hand[i + 1].S], v)) return false;
    } else if (h.Q + 1 < Status.size() && MeetsBox(E[Status[h.Q + 1]], v)) {
      return false;
    }
  }
  if (Mode != smAreaOp) {
    Ending.clear();
    for (const THand& h : Hand) Ending.push_back(h.R);
    std::sort(Ending.begin(), Ending.end());
    for (int r : Ending) CloseEdge(r, yd);
    for (const THand& h : Hand) {
      Sign[h.S] = SignAt(h.Q, h.S);
      StatusSet(h.Q, h.S);
    }
  } else {
    for (const THand& h : Hand) {
      if (!last && CrossPixels.empty()) EmitPass(h.Q, h.R, h.S, yd);
      StatusSet(h.Q, h.S);
    }
  }
  for (const THand& h : Hand)
    if (!Meet(h.Q) || !Meet(h.Q + 1)) return false;
  return true;
}

// The outline segments of one line, as TAreaOpHooks emits them: on settled contours no edge
// crossing the line lies where the states above and below it differ (that would be a crossing
// of a flat edge), so the edges between the line's own are passed in blocks.
bool TSettledWalk::Emit(std::int64_t y, double yd) {
  Events.clear();
  Events.insert(Events.end(), Ending.begin(), Ending.end());
  Events.insert(Events.end(), Starting.begin(), Starting.end());
  Events.insert(Events.end(), Flat.begin(), Flat.end());
  std::sort(Events.begin(), Events.end(), [&](int a, int b) { return SweepLess(a, b, yd); });
  bool above[2] = {false, false}, below[2] = {false, false}, previous = false, hasPrev = false;
  double prevX = 0;
  int prevPlace = -1;  // the place prevX belongs to; none after edges passing the line
  auto rAbove = [&] { return Membership(Op, above[0], above[1]); };
  auto rBelow = [&] { return Membership(Op, below[0], below[1]); };
  std::size_t done = 0, j = 0;
  int c1 = 0, doneC1 = 0;
  for (std::size_t k = 0; k <= Events.size(); ++k) {
    if (k < Events.size()) {
      const TEdge& ev = E[Events[k]];
      const std::int64_t x = ev.Horizontal || ev.A.Y == y ? ev.A.X : ev.B.X;
      // The status is in order: the edges left of the event by a search from j.
      std::size_t lo = j, hi = Status.size();
      while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (XCmp(E[Status[mid]], y, x) < 0) {
          lo = mid + 1;
        } else {
          hi = mid;
        }
      }
      c1 += Class1Before(j, lo);
      j = lo;
    } else {
      // The edges after the last event emit nothing; only a state that differs above and below
      // them would need a closer look.
      return Status.size() == done || (above[0] == below[0] && above[1] == below[1]);
    }
    if (j > done) {
      if (above[0] != below[0] || above[1] != below[1]) return false;
      const int cA = static_cast<int>(j - done) - (c1 - doneC1);
      if (cA & 1) {
        above[0] = !above[0];
        below[0] = !below[0];
      }
      if ((c1 - doneC1) & 1) {
        above[1] = !above[1];
        below[1] = !below[1];
      }
      previous = rAbove();
      prevX = XAt(E[Status[j - 1]], yd);
      prevPlace = -1;
      hasPrev = true;
    }
    done = j;
    doneC1 = c1;
    if (k == Events.size()) break;
    const int id = Events[k];
    const TEdge& ev = E[id];
    const double x = XAt(ev, yd);
    const bool starts = ev.Horizontal || ev.A.Y == y;
    const int place = starts ? PlaceOf[ev.PA] : PlaceOf[ev.PB];
    if (!hasPrev || x > prevX) {
      if (hasPrev && rAbove() != rBelow()) {
        if (prevPlace < 0) return false;  // a piece from an edge passing the line: a crossing
        Out->Add(prevPlace, TMapCoordF{yd, prevX}, place, TMapCoordF{yd, x});
      }
      prevX = x;
      prevPlace = place;
      hasPrev = true;
    }
    if (!ev.Horizontal && ev.B.Y > y) above[ev.Cls] = !above[ev.Cls];
    if (!ev.Horizontal && ev.A.Y < y) below[ev.Cls] = !below[ev.Cls];
    if (starts && rAbove() != previous) Out->Add(PlaceOf[ev.PA], FromGrid(ev.A), PlaceOf[ev.PB], FromGrid(ev.B));
    previous = rAbove();
  }
  return true;
}

}  // namespace

// --- TSweepLine --------------------------------------------------------------------------------

namespace {

// The storage of the last sweep a thread let go, for the next one (see TScratch).
std::unique_ptr<TSweepLine::TSweep>& SpareSweep() {
  thread_local std::unique_ptr<TSweepLine::TSweep> spare;
  return spare;
}

// Likewise the contours' arrays: a query copies its input into them every time.
std::vector<TDynCoordFArray>& SpareContours() {
  thread_local std::vector<TDynCoordFArray> spare;
  return spare;
}

}  // namespace

TSweepLine::TSweepLine() {
  auto& spare = SpareSweep();
  FSweep = spare ? std::move(spare) : std::make_unique<TSweep>();
}

TSweepLine::~TSweepLine() {
  auto& contours = SpareContours();
  for (auto& c : FContour)
    if (contours.size() < 16 && c.capacity() * sizeof(TMapCoordF) <= ScratchKeep) {
      c.clear();
      contours.push_back(std::move(c));
    }
  if (!FSweep || SpareSweep()) return;
  TSweep& s = *FSweep;
  if (s.E.capacity() * sizeof(TSweep::SEdge) > ScratchKeep) return;
  s.Y.clear();
  s.E.clear();
  s.StabBuilt = false;
  s.CubeSize = 0;
  SpareSweep() = std::move(FSweep);
}

void TSweepLine::AddContour(const TLines& Contour, bool Closed) {
  auto& spare = SpareContours();
  for (const auto& line : Contour) {
    TDynCoordFArray c;
    if (!spare.empty()) {
      c.swap(spare.back());
      spare.pop_back();
    }
    c.reserve(line.size());
    for (const TMapCoordF& p : line)
      if (std::isfinite(p.Y) && std::isfinite(p.X)) c.push_back(RoundCoord(p));
    if (Closed && c.size() <= 2) c.clear();
    FContour.push_back(std::move(c));
    FClosed.push_back(Closed);
  }
  ++FVersion;
}

void TSweepLine::MakeSweep() {
  // The sweep depends on the contours alone: unchanged contours keep the sweep they have.
  if (FSweptVersion == FVersion) return;
  FSweptVersion = FVersion;
  // The storage of the last sweep is reused: a second sweep after inserting crossing points is
  // the rule, not the exception.
  TSweep& s = *FSweep;
  s.Y.clear();
  s.E.clear();
  s.StabBuilt = false;
  s.CubeSize = 0;
  std::vector<int> first(FContour.size() + 1, 0);
  for (std::size_t j = 0; j < FContour.size(); ++j)
    first[j + 1] = first[j] + static_cast<int>(FContour[j].size());
  const int points = first.back();
  // Every point's scan line from the points ordered by Y. A contour is a sequence of runs rising
  // or falling in Y; merging the runs costs little for outlines with few of them.
  TScratch<std::pair<double, int>> byYS, bufferS;
  std::vector<std::pair<double, int>>& byY = byYS.V;
  std::vector<std::pair<double, int>>& buffer = bufferS.V;
  std::vector<std::size_t> runs{0};
  byY.reserve(points);
  for (std::size_t j = 0; j < FContour.size(); ++j) {
    const auto& c = FContour[j];
    std::size_t k = 0;
    while (k < c.size()) {
      std::size_t end = k + 1;
      if (end < c.size() && c[end].Y < c[k].Y) {
        while (end < c.size() && c[end].Y <= c[end - 1].Y) ++end;
        for (std::size_t q = end; q-- > k;) byY.push_back({c[q].Y, first[j] + static_cast<int>(q)});
      } else {
        while (end < c.size() && c[end].Y >= c[end - 1].Y) ++end;
        for (std::size_t q = k; q < end; ++q) byY.push_back({c[q].Y, first[j] + static_cast<int>(q)});
      }
      runs.push_back(byY.size());
      k = end;
    }
  }
  while (runs.size() > 2) {
    buffer.resize(byY.size());
    std::vector<std::size_t> merged{0};
    std::size_t r = 0;
    for (; r + 2 < runs.size(); r += 2) {
      std::merge(byY.begin() + runs[r], byY.begin() + runs[r + 1], byY.begin() + runs[r + 1],
                 byY.begin() + runs[r + 2], buffer.begin() + runs[r]);
      merged.push_back(runs[r + 2]);
    }
    if (r + 1 < runs.size()) {
      std::copy(byY.begin() + runs[r], byY.begin() + runs[r + 1], buffer.begin() + runs[r]);
      merged.push_back(runs[r + 1]);
    }
    byY.swap(buffer);
    runs.swap(merged);
  }
  TScratch<int> lineOfS(points, 0);
  std::vector<int>& lineOf = lineOfS.V;
  s.Y.reserve(points);
  for (const auto& [y, id] : byY) {
    if (s.Y.empty() || s.Y.back() != y) s.Y.push_back(y);
    lineOf[id] = static_cast<int>(s.Y.size()) - 1;
  }
  s.E.reserve(points);
  for (int j = 0; j < static_cast<int>(FContour.size()); ++j) {
    const auto& c = FContour[j];
    const int n = static_cast<int>(c.size());
    const int edges = FClosed[j] ? n : n - 1;
    for (int k = 0; k < edges; ++k) {
      TSweep::SEdge e;
      e.ElmId = j;
      e.AId = k;
      e.BId = (k + 1) % n;
      e.Closed = k == n - 1;
      if (c[e.BId].Y < c[e.AId].Y) std::swap(e.AId, e.BId);
      e.A = c[e.AId];
      e.B = c[e.BId];
      if (e.A.Y == e.B.Y) {
        if (e.A.X == e.B.X) continue;  // a zero-length edge takes no part
        if (e.B.X < e.A.X) {
          std::swap(e.AId, e.BId);
          std::swap(e.A, e.B);
        }
        e.Horizontal = true;
        e.T = MaxDouble;
        e.Lo = e.Hi = lineOf[first[j] + e.AId];
      } else {
        e.T = (e.B.X - e.A.X) / (e.B.Y - e.A.Y);
        e.Lo = lineOf[first[j] + e.AId];
        e.Hi = lineOf[first[j] + e.BId];
      }
      s.E.push_back(e);
    }
  }
  const int N = s.N();
  auto csr = [&](std::vector<int>& off, std::vector<int>& ids, auto&& lineFor) {
    off.assign(N + 1, 0);
    for (const auto& e : s.E) {
      const int l = lineFor(e);
      if (l >= 0) ++off[l + 1];
    }
    for (int i = 0; i < N; ++i) off[i + 1] += off[i];
    ids.assign(off[N], 0);
    std::vector<int> fill(off.begin(), off.end() - 1);
    for (int id = 0; id < static_cast<int>(s.E.size()); ++id) {
      const int l = lineFor(s.E[id]);
      if (l >= 0) ids[fill[l]++] = id;
    }
  };
  csr(s.StartOff, s.StartIds, [](const TSweep::SEdge& e) { return e.Horizontal ? -1 : e.Lo; });
  csr(s.EndOff, s.EndIds, [](const TSweep::SEdge& e) { return e.Horizontal ? -1 : e.Hi; });
  csr(s.HorOff, s.HorIds, [](const TSweep::SEdge& e) { return e.Horizontal ? e.Lo : -1; });
}

int TSweepLine::ScanLineIndex(double Y) const {
  const auto& y = FSweep->Y;
  if (y.empty() || !(Y >= y.front()) || !(Y <= y.back())) return -1;
  return FSweep->StripOf(Y);
}

int TSweepLine::ScanLineCount() const { return FSweep->N(); }

tSLData TSweepLine::Data() const {
  TSweepWalk walk(*FSweep, nullptr);
  TDataHooks hooks(walk);
  walk.Run(hooks);
  return std::move(hooks.Data);
}

void TSweepLine::Info(TStringList& Info) {
  for (int i = 0; i < static_cast<int>(FContour.size()); ++i)
    for (int j = 0; j < static_cast<int>(FContour[i].size()); ++j)
      Info.Add(IntToStr(i) + "/" + IntToStr(j) + " " +
               CoordToText(FContour[i][j], cfJTSKmm, "[%s, %s]"));
  Info.Add("");
  const tSLData data = Data();
  for (int j = 0; j < static_cast<int>(data.size()); ++j) {
    const double y = data[j].Y;
    Info.Add(IntToStr(j) + ": Y=" + FormatNumber(y, 3, false));
    double lastX = 0;
    for (const TEdge& e : data[j].Edges) {
      const TMapCoordF& A = FContour[e.ElmId][e.CoordAId];
      const TMapCoordF& B = FContour[e.ElmId][e.CoordBId];
      std::string state = "probíhá";
      if (A.Y == y) state = "začíná";
      if (B.Y == y) state = "končí";
      if (A.Y == B.Y) state = "kolmá";
      const std::string mark = e.X != lastX ? "x" : "  ";
      lastX = e.X;
      Info.Add("  " + mark + " " + state + "  " + IntToStr(e.ElmId) + "/" + IntToStr(e.CoordAId) +
               "-" + IntToStr(e.CoordBId) + " X=" + FormatNumber(e.X, 3, false) +
               " T=" + FloatToStr(e.T));
      if (A.Y > y) Info.Add("  Chybná A.Y souřadnice!");
      if (B.Y < y) Info.Add("  Chybná B.Y souřadnice!");
    }
  }
}

void TSweepLine::Crossing(TCrosses& Crosses) { Crosses = FindCrosses(*FSweep, true, -1); }

TCrosses TSweepLine::LinesCrossing(int LineIndex) {
  return FindCrosses(*FSweep, true, std::max(LineIndex, 0));
}

TCrosses TSweepLine::CrossingPoints(int LineIndex) {
  return FindCrosses(*FSweep, false, LineIndex < 0 ? -1 : LineIndex);
}

bool TSweepLine::PointInArea(const TMapCoordF& Point) {
  const int i = ScanLineIndex(Point.Y);
  if (i < 0) return false;
  const TSweep& S = *FSweep;
  // Horizontal edges count only on their own scan line, for a point on it.
  if (Point.Y == S.Y[i]) {
    for (int k = S.HorOff[i]; k < S.HorOff[i + 1]; ++k) {
      const auto& e = S.E[S.HorIds[k]];
      if (e.A.X <= Point.X && Point.X <= e.B.X) return true;
    }
  }
  if (i + 1 >= S.N()) return false;  // no edge crosses the strip above the last line
  S.BuildStab();
  bool inside = false;
  for (int node = i + S.StabSize; node >= 1; node >>= 1)
    for (int k = S.StabOff[node]; k < S.StabOff[node + 1]; ++k) {
      const auto& e = S.E[S.StabIds[k]];
      const double x = LineXAtY(e.A, e.B, Point.Y);
      if (x == Point.X) return true;
      if (x < Point.X) inside = !inside;
    }
  return inside;
}

// A point to insert into a contour after its vertex Start, at Dist from that vertex; A and B are
// the end points of its edge.
struct TSweepLine::TInsertion {
  int Elm, Start;
  double Dist;
  TMapCoordF Point, A, B;
};

void TSweepLine::InsertCrosses(const TCrosses& Crosses) {
  std::vector<TInsertion> ins;
  const int contours = static_cast<int>(FContour.size());
  for (const TCross& c : Crosses) {
    if (c.CrossType != ctCross) continue;
    if (!std::isfinite(c.Point.Y) || !std::isfinite(c.Point.X)) continue;  // no place to insert
    const TEdge& e = c.Edge;
    if (e.ElmId < 0 || e.ElmId >= contours)
      throw EListError(Format("TSweepLine: index mimo rozsah (%d)", e.ElmId));
    const auto& pts = FContour[e.ElmId];
    const int n = static_cast<int>(pts.size());
    if (e.CoordAId < 0 || e.CoordAId >= n || e.CoordBId < 0 || e.CoordBId >= n)
      throw EListError(Format("TSweepLine: index mimo rozsah (%d)",
                              e.CoordAId < 0 || e.CoordAId >= n ? e.CoordAId : e.CoordBId));
    const int start = e.Closed ? std::max(e.CoordAId, e.CoordBId) : std::min(e.CoordAId, e.CoordBId);
    const TMapCoordF p = RoundCoord(c.Point);  // contour points are kept in millimetres
    ins.push_back({e.ElmId, start, CoordDistance(p, pts[start]), p, pts[e.CoordAId], pts[e.CoordBId]});
  }
  InsertPoints(ins);
}

bool TSweepLine::InsertPoints(std::vector<TInsertion>& ins) {
  if (ins.empty()) return false;
  std::sort(ins.begin(), ins.end(), [](const TInsertion& a, const TInsertion& b) {
    if (a.Elm != b.Elm) return a.Elm < b.Elm;
    if (a.Start != b.Start) return a.Start < b.Start;
    return CmpD(a.Dist, b.Dist) < 0;
  });
  bool changed = false;
  std::size_t k = 0;
  while (k < ins.size()) {
    const int elm = ins[k].Elm;
    std::size_t end = k;
    while (end < ins.size() && ins[end].Elm == elm) ++end;
    const auto& pts = FContour[elm];
    TDynCoordFArray out;
    out.reserve(pts.size() + (end - k));
    std::size_t q = k;
    for (int v = 0; v < static_cast<int>(pts.size()); ++v) {
      out.push_back(pts[v]);
      bool any = false;
      TMapCoordF last;
      for (; q < end && ins[q].Start == v; ++q) {
        const TInsertion& t = ins[q];
        if (t.Point == t.A || t.Point == t.B) continue;  // already a vertex of its edge
        if (any && t.Point == last) continue;            // listed twice for the same edge
        out.push_back(t.Point);
        last = t.Point;
        any = true;
      }
    }
    if (out.size() != pts.size()) {
      FContour[elm] = std::move(out);
      changed = true;
    }
    k = end;
  }
  if (changed) ++FVersion;
  return changed;
}

class TSweepQueries {
public:
  static bool Insert(TSweepLine& Sweep, TCandidateHooks& Candidates) {
    const TSweep& S = *Sweep.FSweep;
    TScratch<TPairRec> recsS;
    std::vector<TPairRec>& recs = recsS.V;
    ExaminePairs(S, Candidates.Pairs, false, recs);
    std::vector<TSweepLine::TInsertion> ins;
    ins.reserve(recs.size() * 2);
    for (const TPairRec& r : recs)
      for (int e : {r.M, r.O}) {
        const auto& E = S.E[e];
        const int start = E.Closed ? std::max(E.AId, E.BId) : std::min(E.AId, E.BId);
        const TMapCoordF& sp = Sweep.FContour[E.ElmId][start];
        ins.push_back({E.ElmId, start, CoordDistance(r.Point, sp), r.Point, E.A, E.B});
      }
    return Sweep.InsertPoints(ins);
  }

  // Snap rounds the contours in rounds. Each round first tries Settled() on the contours, which
  // answers the query when they need no rounding; otherwise Walk(grid, found) runs its query
  // beside a TNodeHooks on the grid of the round's sweep and leaves what that found in found.
  // The round that finds nothing gives the answer; the query then runs on contours that need no
  // further rounding. With no grid (null), Walk runs its query alone on the final contours.
  template <class WalkFn, class SettledFn>
  static void Rounded(TSweepLine& Sweep, WalkFn&& Walk, SettledFn&& Settled) {
    // The first round is snap rounding proper; later ones (each also one) find only edges that
    // the rounding brought through the pixel of a point. Should they not come to an end, the
    // contours of the last round are still free of crossings.
    for (int round = 0; round < MaxRounds; ++round) {
      const TSettled settled = Settled();
      if (settled == stAnswered) return;
      if (settled == stRounded) continue;
      if (settled == stUnsettled) {
        // Something is to be rounded (or is too close to tell): a rounding round over the cells
        // on the contours themselves, unless they would cost more than the walk.
        const TGridRound r = GridRound(Sweep);
        if (r == grInserted) continue;
        if (r == grNothing) break;
      }
      Sweep.MakeSweep();
      TNodeGrid grid;
      if (!grid.Make(*Sweep.FSweep)) {
        // Beyond the grid's range the crossing points found are inserted once, as they were.
        if (round == 0 && Sweep.InsertCrossingPoints(-1)) Sweep.MakeSweep();
        break;
      }
      TRoundFindings found;
      if (settled == stUnsettled) {
        // The cells would cost more: the rounding walk alone.
        TSweepWalk walk(*Sweep.FSweep, nullptr, &grid.AbsT);
        TNodeHooks node(walk, grid, found);
        walk.Run(node);
        if (found.Passes.empty()) break;
      } else {
        Walk(&grid, &found);
        if (found.Passes.empty()) return;
      }
      Apply(Sweep, grid, found);
    }
    Sweep.MakeSweep();
    Walk(nullptr, nullptr);
  }

private:
  enum TGridRound : std::uint8_t { grInserted, grNothing, grNotApplicable };

  // A rounding round over the cells on the contours as they stand (no sweep needed): the pixels
  // each edge passes through are inserted into the contours in their order along it, as Apply
  // inserts them.
  static TGridRound GridRound(TSweepLine& Sweep) {
    struct TEnds {
      std::vector<TGridPt> A, B;  // an edge's first and second point along its contour
      std::vector<std::int32_t> Elm, Start;
    };
    thread_local TEnds ends;
    TEnds& G = ends;
    G.A.clear();
    G.B.clear();
    G.Elm.clear();
    G.Start.clear();
    const TLines& C = Sweep.FContour;
    for (std::size_t j = 0; j < C.size(); ++j) {
      const auto& c = C[j];
      const std::size_t m = c.size();
      const std::size_t edges = Sweep.FClosed[j] ? m : (m == 0 ? 0 : m - 1);
      for (std::size_t k = 0; k < edges; ++k) {
        TGridPt a, b;
        if (!ToGrid(c[k], a) || !ToGrid(c[k + 1 == m ? 0 : k + 1], b)) return grNotApplicable;
        if (a == b) continue;  // a zero-length edge takes no part
        G.A.push_back(a);
        G.B.push_back(b);
        G.Elm.push_back(static_cast<std::int32_t>(j));
        G.Start.push_back(static_cast<std::int32_t>(k));
      }
    }
    TRoundFindings found;
    if (!GridFindings(G, found)) return grNotApplicable;
    if (found.Passes.empty()) return grNothing;
    TScratch<TSnap> snapsS;
    std::vector<TSnap>& snaps = snapsS.V;
    snaps.reserve(found.Passes.size());
    for (const auto& [e, p] : found.Passes) {
      const TGridPt& a = G.A[e];
      const TGridPt& b = G.B[e];
      snaps.push_back({G.Elm[e], G.Start[e], TWide(p.Y - a.Y) * (b.Y - a.Y) + TWide(p.X - a.X) * (b.X - a.X), p});
    }
    InsertSnaps(Sweep, snaps);
    return grInserted;
  }

  // A pixel centre to insert after the contour point Start of contour Elm.
  struct TSnap {
    int Elm, Start;
    TWide Along;  // the position along the edge from the contour point Start
    TGridPt P;
  };

  static void InsertSnaps(TSweepLine& Sweep, std::vector<TSnap>& snaps) {
    std::sort(snaps.begin(), snaps.end(), [](const TSnap& a, const TSnap& b) {
      if (a.Elm != b.Elm) return a.Elm < b.Elm;
      if (a.Start != b.Start) return a.Start < b.Start;
      if (a.Along != b.Along) return a.Along < b.Along;
      return a.P < b.P;
    });
    std::size_t k = 0;
    while (k < snaps.size()) {
      const int elm = snaps[k].Elm;
      auto& pts = Sweep.FContour[elm];
      TDynCoordFArray out;
      out.reserve(pts.size() + 8);
      for (int v = 0; v < static_cast<int>(pts.size()); ++v) {
        out.push_back(pts[v]);
        bool any = false;
        TGridPt last;
        for (; k < snaps.size() && snaps[k].Elm == elm && snaps[k].Start == v; ++k) {
          if (any && snaps[k].P == last) continue;
          out.push_back(FromGrid(snaps[k].P));
          last = snaps[k].P;
          any = true;
        }
      }
      pts = std::move(out);
    }
    ++Sweep.FVersion;
  }

  // Inserts the centres of the pixels each edge passes through, and of those of the crossing
  // points, in their order along the edge.
  static void Apply(TSweepLine& Sweep, const TNodeGrid& G, TRoundFindings& Found) {
    const TSweep& S = *Sweep.FSweep;
    auto& pixels = Found.CrossPixels;
    if (!pixels.empty()) {
      std::sort(pixels.begin(), pixels.end());
      pixels.erase(std::unique(pixels.begin(), pixels.end()), pixels.end());
      FindPixelPasses(S, G, pixels, Found.Passes);
    }
    TScratch<TSnap> snapsS;
    std::vector<TSnap>& snaps = snapsS.V;
    snaps.reserve(Found.Passes.size());
    for (const auto& [e, p] : Found.Passes) {
      const auto& E = S.E[e];
      const int start = E.Closed ? std::max(E.AId, E.BId) : std::min(E.AId, E.BId);
      const bool fromA = start == E.AId;
      const TGridPt& s = fromA ? G.A[e] : G.B[e];
      const TGridPt& t = fromA ? G.B[e] : G.A[e];
      snaps.push_back(
          {E.ElmId, start, TWide(p.Y - s.Y) * (t.Y - s.Y) + TWide(p.X - s.X) * (t.X - s.X), p});
    }
    InsertSnaps(Sweep, snaps);
  }
};

namespace {

// Runs the query on the walk, beside a TNodeHooks when there is a grid; false when that found
// something to round, which leaves the query's answer void.
bool RunBeside(TSweepWalk& walk, TSweepWalk::THooks& query, const TNodeGrid* grid,
               TRoundFindings* found) {
  if (!grid) {
    walk.Run(query);
    return true;
  }
  TNodeHooks node(walk, *grid, *found);
  TBothHooks<TNodeHooks> both(node, query);
  walk.Run(both);
  return !node.Crossed;
}

}  // namespace

bool TSweepLine::InsertCrossingPoints(int LineIndex) {
  MakeSweep();
  TSweepWalk walk(*FSweep, nullptr);
  TCandidateHooks cand(walk, LineIndex);
  walk.Run(cand);
  return TSweepQueries::Insert(*this, cand);
}

namespace {

TSettled NoSettledWalk() { return stNotApplicable; }

}  // namespace

bool TSweepLine::SnapRound() {
  const std::uint64_t before = FVersion;
  TSweepQueries::Rounded(*this, [&](const TNodeGrid* grid, TRoundFindings* found) {
    if (!grid) return;
    TSweepWalk walk(*FSweep, nullptr, &grid->AbsT);
    TNodeHooks node(walk, *grid, *found);
    walk.Run(node);
  }, NoSettledWalk);
  MakeSweep();
  return FVersion != before;
}

double TSweepLine::CrossedAreaSize() {
  double area = 0;
  bool odd = false;
  TSweepQueries::Rounded(*this, [&](const TNodeGrid* grid, TRoundFindings* found) {
    TSweepWalk walk(*FSweep, nullptr, grid ? &grid->AbsT : nullptr);
    TAreaHooks hooks(walk, false, false);
    if (!RunBeside(walk, hooks, grid, found)) return;
    area = hooks.Area.Value();
    odd = hooks.Odd;
  }, [&] {
    TSettledWalk settled(TSettledWalk::smArea);
    const TSettled r = settled.Run(FContour, FClosed);
    if (r == stAnswered) area = settled.Area.Value();
    if (r == stRounded) {
      settled.Round(FContour);
      ++FVersion;
    }
    return r;
  });
  if (odd) RaiseError(OddEdgesText);
  return area;
}

namespace {

TMapCoordF CentreOf(const TAreaHooks& h) {
  const double sm = h.Sm.Value();
  if (!(std::fabs(sm) > 0.0001)) return {};
  return {h.SYm.Value() / sm + h.Y0, h.SXm.Value() / sm + h.X0};
}

// Class 1 for the edges of the contours from Index on.
struct TClasses : TScratch<std::uint8_t> {
  TClasses(const TSweep& S, int Index) {
    V.resize(S.E.size());
    for (std::size_t e = 0; e < S.E.size(); ++e) V[e] = S.E[e].ElmId >= Index ? 1 : 0;
  }
};

TLines LinePieces(const TLines& Segments) {
  TLines r = MergeLines(Segments);
  for (std::size_t i = r.size(); i-- > 0;) r[i] = RemoveDuplicateCoords(r[i]);
  r.erase(std::remove_if(r.begin(), r.end(), [](const TDynCoordFArray& c) { return c.size() < 2; }),
          r.end());
  return r;
}

TLines AreaOutlines(const TLines& Segments) {
  TLines r = MergeLines(Segments);
  for (std::size_t i = r.size(); i-- > 0;) r[i] = NormalizeContour(r[i]);
  r.erase(std::remove_if(r.begin(), r.end(), [](const TDynCoordFArray& c) { return c.size() < 3; }),
          r.end());
  return r;
}

}  // namespace

TMapCoordF TSweepLine::CrossedGravityCentre() {
  TMapCoordF centre;
  bool odd = false;
  TSweepQueries::Rounded(*this, [&](const TNodeGrid* grid, TRoundFindings* found) {
    TSweepWalk walk(*FSweep, nullptr, grid ? &grid->AbsT : nullptr);
    TAreaHooks hooks(walk, true, false);
    if (!RunBeside(walk, hooks, grid, found)) return;
    centre = CentreOf(hooks);
    odd = hooks.Odd;
  }, NoSettledWalk);
  if (odd) RaiseError(OddEdgesText);
  return centre;
}

TLines TSweepLine::CrossedLineIntersect(int LineIndex, TIntersectLineOperator IntersectOperator) {
  TLines result;
  TSweepQueries::Rounded(*this, [&](const TNodeGrid* grid, TRoundFindings* found) {
    const TClasses cls(*FSweep, LineIndex);
    TSweepWalk walk(*FSweep, &cls.V, grid ? &grid->AbsT : nullptr);
    TLineHooks hooks(walk, LineIndex, IntersectOperator);
    if (!RunBeside(walk, hooks, grid, found)) return;
    result = LinePieces(hooks.Out.Lines);
  }, NoSettledWalk);
  return result;
}

TLines TSweepLine::CrossedAreaIntersect(int ElementIndex, TIntersectAreaOperator IntersectOperator) {
  TLines result;
  TSweepQueries::Rounded(*this, [&](const TNodeGrid* grid, TRoundFindings* found) {
    const TClasses cls(*FSweep, ElementIndex);
    TSweepWalk walk(*FSweep, &cls.V, grid ? &grid->AbsT : nullptr);
    TAreaOpHooks hooks(walk, IntersectOperator);
    if (!RunBeside(walk, hooks, grid, found)) return;
    result = AreaOutlines(hooks.Out.Lines);
  }, [&] {
    TSettledWalk settled(TSettledWalk::smAreaOp, IntersectOperator, ElementIndex);
    const TSettled r = settled.Run(FContour, FClosed);
    if (r == stAnswered) result = settled.Out->Outlines();
    if (r == stRounded) {
      settled.Round(FContour);
      ++FVersion;
    }
    return r;
  });
  return result;
}

double TSweepLine::CrossedAreaIntersectSize(int ElementIndex, TIntersectAreaOperator IntersectOperator) {
  double area = 0;
  bool direct = false;
  TLines outline;
  TSweepQueries::Rounded(*this, [&](const TNodeGrid* grid, TRoundFindings* found) {
    const TClasses cls(*FSweep, ElementIndex);
    TSweepWalk walk(*FSweep, &cls.V, grid ? &grid->AbsT : nullptr);
    TAreaOpHooks hooks(walk, IntersectOperator);
    if (!RunBeside(walk, hooks, grid, found)) return;
    outline = AreaOutlines(hooks.Out.Lines);
    direct = false;
  }, [&] {
    TSettledWalk settled(TSettledWalk::smAreaOpSize, IntersectOperator, ElementIndex);
    const TSettled r = settled.Run(FContour, FClosed);
    if (r == stAnswered) {
      area = settled.Area.Value();
      direct = true;
    }
    if (r == stRounded) {
      settled.Round(FContour);
      ++FVersion;
    }
    return r;
  });
  if (direct) return area;
  // The walk gave the outline: its area, as a query of its own measures it.
  TSweepLine s;
  s.AddContour(outline, true);
  return s.CrossedAreaSize();
}

double TSweepLine::AreaSize() {
  TSweepWalk walk(*FSweep, nullptr);
  TAreaHooks hooks(walk, false);
  walk.Run(hooks);
  return hooks.Area.Value();
}

TMapCoordF TSweepLine::GravityCentre() {
  TSweepWalk walk(*FSweep, nullptr);
  TAreaHooks hooks(walk, true);
  walk.Run(hooks);
  return CentreOf(hooks);
}

TLines TSweepLine::LineIntersect(int LineIndex, TIntersectLineOperator IntersectOperator) {
  const TClasses cls(*FSweep, LineIndex);
  TSweepWalk walk(*FSweep, &cls.V);
  TLineHooks hooks(walk, LineIndex, IntersectOperator);
  walk.Run(hooks);
  return LinePieces(hooks.Out.Lines);
}

TLines TSweepLine::AreaIntersect(int ElementIndex, TIntersectAreaOperator IntersectOperator) {
  const TClasses cls(*FSweep, ElementIndex);
  TSweepWalk walk(*FSweep, &cls.V);
  TAreaOpHooks hooks(walk, IntersectOperator);
  walk.Run(hooks);
  return AreaOutlines(hooks.Out.Lines);
}

}  // namespace korvi
