#include "base/R_GridGeom.h"

#include <numeric>

#include "base/R_Geom.h"

namespace korvi {

bool TCellGrid::Make(const std::vector<TGridPt>& A, const std::vector<TGridPt>& B, bool aNeedRows) {
    const std::size_t n = A.size();
    if (n == 0) return false;
    std::int64_t x0 = A[0].X, x1 = x0, y0 = A[0].Y, y1 = y0;
    double len = 0;
    for (std::size_t e = 0; e < n; ++e) {
      for (const TGridPt& p : {A[e], B[e]}) {
        x0 = std::min(x0, p.X);
        x1 = std::max(x1, p.X);
        y0 = std::min(y0, p.Y);
        y1 = std::max(y1, p.Y);
      }
      len += static_cast<double>(std::max(std::llabs(B[e].X - A[e].X), std::llabs(B[e].Y - A[e].Y)));
    }
    const double w = static_cast<double>(x1 - x0) + 1, h = static_cast<double>(y1 - y0) + 1;
    const double cells = static_cast<double>(n) + 64;
    double s = std::max({std::sqrt(w * h / cells), len / static_cast<double>(n), 8.0});
    while ((w / s + 1) * (h / s + 1) > 2 * cells) s *= 1.25;
    // Cells of twice the mean edge: an edge lies in one or two of them. Taken when the cells
    // shared out over the extent would be several times larger (the edges follow a curve).
    const double sEdge = std::max(2 * len / static_cast<double>(n), 8.0);
    const bool curve = 4 * sEdge < s;
    Hashed = !aNeedRows && n >= 256 && n <= 32768 && curve;
    if (Hashed) s = sEdge;
    // Too many edges along a curve for the hash's tables to stay near: the cells over the
    // extent would each hold some n·s/len of them, and the pairs in them are known beforehand.
    if (!aNeedRows && !Hashed && curve &&
        static_cast<double>(n) * static_cast<double>(n) * s / std::max(len, 1.0) > 64.0 * static_cast<double>(n) + 65536)
      return false;
    Size = static_cast<std::int64_t>(std::ceil(s));
    Inv = 1.0 / static_cast<double>(Size);
    X0 = x0;
    Y0 = y0;
    Cols = (x1 - x0) / Size + 1;
    Rows = (y1 - y0) / Size + 1;
    std::size_t count = static_cast<std::size_t>(Cols) * static_cast<std::size_t>(Rows);
    if (Hashed) {
      int bits = 1;
      while ((std::size_t(1) << bits) < 2 * n + 64) ++bits;
      Buckets = 1 << bits;
      count = static_cast<std::size_t>(Buckets);
    }
    // Counted first, then listed, with a budget on the entries and on the pairs in the cells;
    // the cells of each edge are noted on the first pass for the second.
    Off.assign(count + 1, 0);
    const std::size_t budget = 16 * n + 4096;
    Pending.clear();
    for (std::size_t e = 0; e < n; ++e) {
      // Cells of the curve's size make a long edge cost many: refused before it is listed.
      if (Hashed &&
          std::max(std::llabs(B[e].X - A[e].X), std::llabs(B[e].Y - A[e].Y)) > 64 * Size &&
          static_cast<double>(CellsOf(A[e], B[e])) > static_cast<double>(budget - Pending.size()))
        return false;
      ForCells(A[e], B[e], [&](int c) {
        ++Off[static_cast<std::size_t>(c) + 1];
        Pending.push_back({c, static_cast<int>(e)});
      });
      if (Pending.size() > budget) return false;
    }
    // In whole numbers: a sum of doubles waits for each add before the next.
    std::uint64_t pairs = 0;
    for (std::size_t c = 0; c < count; ++c) {
      const std::uint64_t k = Off[c + 1];
      pairs += k * k;
      Off[c + 1] += Off[c];
    }
    if (static_cast<double>(pairs) > 64.0 * static_cast<double>(n) + 65536) return false;
    Ids.resize(Pending.size());
    Fill.assign(Off.begin(), Off.end() - 1);
    for (const auto& [c, e] : Pending) Ids[Fill[static_cast<std::size_t>(c)]++] = e;
    return true;
  }

}  // namespace korvi

namespace korvi {

namespace {

// The arrays of one computation, kept by each thread for the next: fresh blocks of this size
// come from the system and cost a trap per page on first touch, more than the sum itself.
// A point of a monotone run and its number in the ring.
struct TRunPt {
  TGridPt P;
  std::uint32_t K;
};

// A run's points in Pts[Off .. Off + Len], ascending along its axis, and its extent.
struct TRun {
  std::uint32_t Off, Len;
  bool AlongY;
  std::int64_t Y0, Y1, X0, X1;
};

struct TRingScratch {
  std::vector<TGridPt> Pts, B;
  std::vector<std::size_t> First;
  std::vector<std::uint32_t> RingOf, Seen, PrevEdge;
  std::vector<int> CellOf, POff, PIds, Fill;
  TCellGrid Cells;
  std::vector<TRunPt> RunPts;
  std::vector<TRun> Runs;
  // The edges' half-planes of the search for a kernel point: A·x + B·y <= C.
  struct THalf {
    double A, B, C, Need;
  };
  std::vector<THalf> Halves, Taken;
};

TRingScratch& Scratch() {
  thread_local TRingScratch scratch;
  return scratch;
}

// The grid point ToGrid(RoundCoord(p)) gives, in one rounding, for coordinates below 2^38 mm:
// there the millimetres rounded half to even (adding and taking away 1.5 · 2^52) are whole
// numbers that RoundCoord's division by 1000 and ToGrid's multiplication by 1000 bring back to
// within 2^-14 of themselves. False for the rest (larger, infinite, not a number), which the
// general way takes.
inline bool QuickGrid(const TMapCoordF& p, TGridPt& g) {
  constexpr double Shift = 6755399441055744.0, Limit = 274877906944.0;  // 1.5 · 2^52, 2^38
  const double y = p.Y * 1000.0, x = p.X * 1000.0;
  if (!(std::fabs(y) < Limit && std::fabs(x) < Limit)) return false;
  g = {static_cast<std::int64_t>((y + Shift) - Shift), static_cast<std::int64_t>((x + Shift) - Shift)};
  return true;
}

// Whether edges a0-a1 and b0-b1 of one ring cross, or one of them meets the pixel of an end of
// the other that is not its own end: the cells' tests of a pair of edges and of a point against
// an edge, with the same predicates.
inline bool EdgesMeet(const TRunPt& a0, const TRunPt& a1, const TRunPt& b0, const TRunPt& b1) {
  // Edges whose closed extents lie apart do neither: a whole point's pixel meets an edge only if
  // the point lies within the edge's extent.
  if (std::max(a0.P.X, a1.P.X) < std::min(b0.P.X, b1.P.X) || std::max(b0.P.X, b1.P.X) < std::min(a0.P.X, a1.P.X) ||
      std::max(a0.P.Y, a1.P.Y) < std::min(b0.P.Y, b1.P.Y) || std::max(b0.P.Y, b1.P.Y) < std::min(a0.P.Y, a1.P.Y))
    return false;
  TGridPt pixel;
  if (CrossPixel(a0.P, a1.P, b0.P, b1.P, pixel)) return true;
  auto nearEnd = [](const TRunPt& p, const TRunPt& e0, const TRunPt& e1) {
    return p.K != e0.K && p.K != e1.K && NearLine(e0.P, e1.P, p.P) && PassesPixel(e0.P, e1.P, p.P);
  };
  return nearEnd(a0, b0, b1) || nearEnd(a1, b0, b1) || nearEnd(b0, a0, a1) || nearEnd(b1, a0, a1);
}

inline std::int64_t Along(const TRunPt& p, bool y) { return y ? p.P.Y : p.P.X; }

// The first edge of a run (points q[0 .. len]) whose far end along the axis reaches v.
inline std::uint32_t FirstReaching(const TRunPt* q, std::uint32_t len, bool y, std::int64_t v) {
  return static_cast<std::uint32_t>(
      std::partition_point(q + 1, q + len + 1, [&](const TRunPt& p) { return Along(p, y) < v; }) - (q + 1));
}

// The pairs of edges of two runs along the same axis whose spans along it overlap (each run's
// spans follow one another), merged in one pass. True when a pair meets; Work counts the pairs,
// and the merge stops once it passes Budget.
bool MergeAlike(const TRunPt* a, std::uint32_t la, const TRunPt* b, std::uint32_t lb, bool y,
                std::size_t& Work, std::size_t Budget) {
  std::uint32_t i = FirstReaching(a, la, y, Along(b[0], y));
  std::uint32_t lo = FirstReaching(b, lb, y, Along(a[i], y));
  const std::int64_t bEnd = Along(b[lb], y);
  for (; i < la; ++i) {
    const std::int64_t u0 = Along(a[i], y), u1 = Along(a[i + 1], y);
    if (u0 > bEnd || Work > Budget) break;
    while (lo < lb && Along(b[lo + 1], y) < u0) ++lo;
    for (std::uint32_t j = lo; j < lb && Along(b[j], y) <= u1; ++j) {
      ++Work;
      if (EdgesMeet(a[i], a[i + 1], b[j], b[j + 1])) return true;
    }
  }
  return false;
}

// The same for a run along X (a) and one along Y (b): the edges of a within b's extent along X,
// each against the edges of b that its extent along Y reaches (found by halving, b's spans along
// Y following one another).
bool MergeCrossed(const TRunPt* a, std::uint32_t la, const TRunPt* b, std::uint32_t lb, const TRun& ra,
                  const TRun& rb, std::size_t& Work, std::size_t Budget) {
  std::uint32_t i = FirstReaching(a, la, false, rb.X0);
  const std::uint32_t j0 = FirstReaching(b, lb, true, ra.Y0);
  for (; i < la && a[i].P.X <= rb.X1 && Work <= Budget; ++i) {
    const std::int64_t y0 = std::min(a[i].P.Y, a[i + 1].P.Y), y1 = std::max(a[i].P.Y, a[i + 1].P.Y);
    if (y1 < rb.Y0 || y0 > rb.Y1) continue;
    const std::uint32_t from = j0 + FirstReaching(b + j0, lb - j0, true, y0);
    for (std::uint32_t j = from; j < lb && b[j].P.Y <= y1; ++j) {
      ++Work;
      if (EdgesMeet(a[i], a[i + 1], b[j], b[j + 1])) return true;
    }
  }
  return false;
}

// The doubled area of a ring, exactly: the shoelace about its first point.
TWide TwiceRingArea(const std::vector<TGridPt>& P) {
  const TGridPt o = P[0];
  // In 64 bits while every offset from the first point stays below 2^30 mm (each product below
  // 2^60) and the sum does not run over; else again in 128.
  {
    constexpr std::int64_t kNarrow = std::int64_t(1) << 30;
    std::int64_t twice = 0;
    bool fits = true;
    for (std::size_t k = 1; fits && k + 1 < P.size(); ++k) {
      const std::int64_t ay = P[k].Y - o.Y, ax = P[k].X - o.X, by = P[k + 1].Y - o.Y, bx = P[k + 1].X - o.X;
      fits = std::llabs(ay) < kNarrow && std::llabs(ax) < kNarrow && std::llabs(by) < kNarrow && std::llabs(bx) < kNarrow &&
             !__builtin_add_overflow(twice, ax * by - bx * ay, &twice);
    }
    if (fits) return twice < 0 ? -TWide(twice) : TWide(twice);
  }
  TWide twice = 0;
  for (std::size_t k = 1; k + 1 < P.size(); ++k)
    twice += TWide(P[k].X - o.X) * (P[k + 1].Y - o.Y) - TWide(P[k + 1].X - o.X) * (P[k].Y - o.Y);
  return twice < 0 ? -twice : twice;
}

TRunsCheck RunsCheck(const std::vector<TGridPt>& P, TRingScratch& S) {
  const std::size_t n = P.size();
  // The runs, each as long as it stays strictly monotone along X or along Y. Their pairs are
  // tested by their extents, so a ring of more runs than about the root of its points is left to
  // the cells before it costs more than they would.
  std::vector<TRun>& runs = S.Runs;
  std::vector<TRunPt>& q = S.RunPts;
  runs.clear();
  q.resize(n + static_cast<std::size_t>(std::sqrt(4.0 * static_cast<double>(n) + 256)) + 2);
  auto sign = [](std::int64_t v) { return (v > 0) - (v < 0); };
  std::size_t start = 0;
  int sx = 0, sy = 0;
  auto close = [&](std::size_t end) {  // the run of edges start .. end - 1
    if ((runs.size() + 1) * (runs.size() + 1) > 4 * n + 256) return false;
    TRun r;
    r.Off = runs.empty() ? 0 : runs.back().Off + runs.back().Len + 1;
    r.Len = static_cast<std::uint32_t>(end - start);
    r.AlongY = sx == 0;
    const bool up = (r.AlongY ? sy : sx) > 0;
    r.Y0 = r.Y1 = P[start].Y;
    r.X0 = r.X1 = P[start].X;
    for (std::size_t k = 0; k <= r.Len; ++k) {
      std::size_t i = start + (up ? k : r.Len - k);
      if (i >= n) i -= n;
      const TGridPt& p = P[i];
      q[r.Off + k] = {p, static_cast<std::uint32_t>(i)};
      r.Y0 = std::min(r.Y0, p.Y);
      r.Y1 = std::max(r.Y1, p.Y);
      r.X0 = std::min(r.X0, p.X);
      r.X1 = std::max(r.X1, p.X);
    }
    runs.push_back(r);
    return true;
  };
  for (std::size_t k = 0; k < n; ++k) {
    const TGridPt& a = P[k];
    const TGridPt& b = P[k + 1 == n ? 0 : k + 1];
    const int dx = sign(b.X - a.X), dy = sign(b.Y - a.Y);
    if (k > start) {
      const bool x = sx != 0 && dx == sx, y = sy != 0 && dy == sy;
      if (x || y) {
        if (!x) sx = 0;
        if (!y) sy = 0;
        continue;
      }
      if (!close(k)) return TRunsCheck::Undecided;
      start = k;
    }
    sx = dx;
    sy = dy;
  }
  if (!close(n)) return TRunsCheck::Undecided;
  // Each pair of runs whose extents overlap; the work on their edges is bounded alike.
  std::size_t work = 0;
  const std::size_t budget = 8 * n + 1024;
  for (std::size_t c = 0; c < runs.size(); ++c)
    for (std::size_t d = c + 1; d < runs.size(); ++d) {
      const TRun& a = runs[c];
      const TRun& b = runs[d];
      if (a.X1 < b.X0 || b.X1 < a.X0 || a.Y1 < b.Y0 || b.Y1 < a.Y0) continue;
      const TRunPt* qa = q.data() + a.Off;
      const TRunPt* qb = q.data() + b.Off;
      bool meets;
      if (a.AlongY == b.AlongY)
        meets = MergeAlike(qa, a.Len, qb, b.Len, a.AlongY, work, budget);
      else if (b.AlongY)
        meets = MergeCrossed(qa, a.Len, qb, b.Len, a, b, work, budget);
      else
        meets = MergeCrossed(qb, b.Len, qa, a.Len, b, a, work, budget);
      if (meets) return TRunsCheck::Meets;
      if (work > budget) return TRunsCheck::Undecided;
    }
  return TRunsCheck::Plain;
}

}  // namespace

TRunsCheck MonotoneRunsCheck(const std::vector<TGridPt>& P) { return RunsCheck(P, Scratch()); }

// A lone ring that winds once around a point c, every edge turning the same way about it, is
// simple: each ray from c meets it once. Each point's pixel must also lie strictly inside the
// wedge from c between its neighbours, which no other edge enters; then no edge meets another
// point's pixel, and the ring is what the cells would find, in one pass with no tables. Orient is
// linear in its last point, so a pixel's worst corner is its centre's orientation less half the
// ray's length along both axes: 2·o > |a - c| + |b - c| per edge covers both its points' pixels.
// False tells nothing: the cells decide.
//
// TInt holds the products: 64 bits where the ring's extent is below 2^30 mm (each product below
// 2^61, the orientations summed while they keep one sign stay within a ring's doubled area, twice
// at most before a second crossing of the ray stops the pass), 128 bits beyond.
template <class TInt>
static bool StarRingAreaIn(const std::vector<TGridPt>& P, const TGridPt& c, TWide& Twice) {
  const std::size_t n = P.size();
  // Edge k's orientation about c, made positive by the turn of the first edge, and whether it
  // keeps its points' pixels inside its wedge.
  const bool negative = TInt(P[0].X - c.X) * (P[1].Y - c.Y) - TInt(P[0].Y - c.Y) * (P[1].X - c.X) < 0;
  auto wedge = [&](std::size_t k, TInt& o) {
    const TGridPt& a = P[k];
    const TGridPt& b = P[k + 1 == n ? 0 : k + 1];
    const std::int64_t ay = a.Y - c.Y, ax = a.X - c.X, by = b.Y - c.Y, bx = b.X - c.X;
    o = TInt(ax) * by - TInt(ay) * bx;
    const TInt t = negative ? -o : o;
    const TInt la = TInt(std::llabs(ay)) + std::llabs(ax), lb = TInt(std::llabs(by)) + std::llabs(bx);
    return 2 * t > std::max(la, lb);
  };
  // A ring that is no star mostly shows it on edges far apart (the inner side of a C turns the
  // other way about c): a few edges spread over the ring are tried first, so that such a ring
  // pays little more than the mean before the cells take it.
  TInt o = 0;
  const std::size_t step = n / 16 + 1;
  for (std::size_t k = 0; k < n; k += step)
    if (!wedge(k, o)) return false;
  int crossings = 0;
  TInt twice = 0;
  // Each point's offsets from c and the length of its ray, carried from one edge to the next.
  std::int64_t ay = P[0].Y - c.Y, ax = P[0].X - c.X;
  TInt la = TInt(std::llabs(ay)) + std::llabs(ax);
  for (std::size_t k = 0; k < n; ++k) {
    const TGridPt& b = P[k + 1 == n ? 0 : k + 1];
    const std::int64_t by = b.Y - c.Y, bx = b.X - c.X;
    const TInt lb = TInt(std::llabs(by)) + std::llabs(bx);
    o = TInt(ax) * by - TInt(ay) * bx;
    if (!(2 * (negative ? -o : o) > std::max(la, lb))) return false;
    // The doubled area of the triangle in the shoelace about c.
    twice += o;
    // The ray from c towards +X, crossings counted half-open at the points on it.
    if ((ay > 0) != (by > 0)) {
      const bool up = by > ay;
      const TInt side = up ? TInt(bx - ax) * (0 - ay) - TInt(by - ay) * (0 - ax)
                           : TInt(ax - bx) * (0 - by) - TInt(ay - by) * (0 - bx);
      if (side > 0 && ++crossings > 1) return false;
    }
    ay = by, ax = bx, la = lb;
  }
  if (crossings != 1) return false;
  Twice = twice < 0 ? -TWide(twice) : TWide(twice);
  return true;
}

// The star test about a point found otherwise, in the width its extent allows.
static bool StarRingAreaNear(const std::vector<TGridPt>& P, const TGridPt& c, TWide& Twice) {
  std::int64_t y0 = c.Y, y1 = c.Y, x0 = c.X, x1 = c.X;
  for (const TGridPt& p : P)
    y0 = std::min(y0, p.Y), y1 = std::max(y1, p.Y), x0 = std::min(x0, p.X), x1 = std::max(x1, p.X);
  constexpr std::int64_t kNarrow = std::int64_t(1) << 30;
  if (y1 - y0 < kNarrow && x1 - x0 < kNarrow) return StarRingAreaIn<std::int64_t>(P, c, Twice);
  return StarRingAreaIn<TWide>(P, c, Twice);
}

// A grid point from which a lone ring may be a star, when the mean of its points is not one:
// a point of the ring's kernel (the points that see every edge from its inner side) with room to
// spare, found by Seidel's incremental linear programme over the edges' half-planes, in doubles.
// Each edge's half-plane is pulled in by what the star test asks of it about the mean (its
// orientation twice over the longer ray, plus the edge's length for rounding the point to the
// grid, plus a tenth): the exact test decides afterwards, so the doubles need only find a
// candidate. The edges come in a scattered order (a stride of about 0.618 of the ring); the
// programme gives up past a budget of work, so a ring with no kernel costs a few passes at most.
static bool KernelPoint(const std::vector<TGridPt>& P, TRingScratch& S, TGridPt& Centre) {
  const std::size_t n = P.size();
  if (n < 3 || n > (std::size_t(1) << 26)) return false;
  // Offsets from the mean, in doubles, and the sense of the ring (its signed area).
  double my = 0, mx = 0;
  for (const TGridPt& p : P) my += static_cast<double>(p.Y), mx += static_cast<double>(p.X);
  my /= static_cast<double>(n), mx /= static_cast<double>(n);
  const std::int64_t oy = static_cast<std::int64_t>(std::llround(my)), ox = static_cast<std::int64_t>(std::llround(mx));
  auto Y = [&](std::size_t k) { return static_cast<double>(P[k].Y - oy); };
  auto X = [&](std::size_t k) { return static_cast<double>(P[k].X - ox); };
  // Edge k as A·x + B·y <= C over the point (x, y) = (X, Y) from the mean, for a ring turning
  // positively (its half-planes are turned round below when it turns the other way); on the same
  // pass the ring's doubled area, for its sense, and its box, which bounds the programme.
  using THalf = TRingScratch::THalf;
  std::vector<THalf>& halves = S.Halves;
  halves.resize(n);
  double area = 0;
  double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t j = k + 1 == n ? 0 : k + 1;
    const double ax = X(k), ay = Y(k), bx = X(j), by = Y(j), dx = bx - ax, dy = by - ay;
    const double la = std::fabs(ax) + std::fabs(ay), lb = std::fabs(bx) + std::fabs(by);
    // What the star test asks of the edge about the mean, with room for the point's rounding.
    const double need = 0.55 * std::max(la, lb) + std::fabs(dx) + std::fabs(dy) + 1;
    // The orientation about p = (x, y), (ax - x)(by - y) - (ay - y)(bx - x), is
    // ax·by - ay·bx - x·dy + y·dx; turned by the ring's sense it must reach need.
    const double cr = ax * by - ay * bx;
    area += cr;
    halves[k] = THalf{dy, -dx, cr - need, need};
    lo[0] = std::min(lo[0], ax), hi[0] = std::max(hi[0], ax);
    lo[1] = std::min(lo[1], ay), hi[1] = std::max(hi[1], ay);
  }
  if (area < 0)
    for (THalf& h : halves) h = THalf{-h.A, -h.B, -(h.C + h.Need) - h.Need, h.Need};
  double px = hi[0], py = hi[1];
  const std::size_t stride = [&] {
    std::size_t st = static_cast<std::size_t>(0.6180339887 * static_cast<double>(n)) | 1;
    while (std::gcd(st, n) != 1) st += 2;
    return st % n == 0 ? 1 : st;
  }();
  // The halves taken so far, in the order taken (so that each new best point scans them in one
  // run of memory).
  std::vector<THalf>& taken = S.Taken;
  taken.clear();
  taken.reserve(n);
  std::size_t work = 0;
  const std::size_t budget = 40 * n + 1024;
  for (std::size_t i = 0, k = 0; i < n; ++i, k = (k + stride) % n) {
    const THalf h = halves[k];
    taken.push_back(h);
    if (h.A * px + h.B * py <= h.C) continue;
    // The best point on the line A·x + B·y = C within the halves taken so far and the box.
    const double len = std::hypot(h.A, h.B);
    if (!(len > 0)) return false;
    const double ux = -h.B / len, uy = h.A / len;  // along the line
    const double qx = h.A * h.C / (len * len), qy = h.B * h.C / (len * len);
    double tlo = -1e300, thi = 1e300;
    // a·x + b·y <= c on the line: t·(a·u) <= c - a·q. A bound is divided out only when it is
    // tighter than the one held, which few of them are.
    auto clip = [&](double a, double b, double c) {
      const double num = c - (a * qx + b * qy), den = a * ux + b * uy;
      if (den > 0) {
        if (num < thi * den) thi = num / den;
      } else if (den < 0) {
        if (num < tlo * den) tlo = num / den;
      } else {
        return num >= 0;
      }
      return true;
    };
    bool ok = clip(1, 0, hi[0]) && clip(-1, 0, -lo[0]) && clip(0, 1, hi[1]) && clip(0, -1, -lo[1]);
    for (std::size_t m = 0; ok && m + 1 < taken.size(); ++m) ok = clip(taken[m].A, taken[m].B, taken[m].C);
    work += taken.size();
    if (!ok || tlo > thi || work > budget) return false;
    const double t = ux > 0 ? thi : ux < 0 ? tlo : (uy > 0 ? thi : tlo);
    if (!std::isfinite(t)) return false;
    px = qx + t * ux, py = qy + t * uy;
  }
  Centre = {oy + static_cast<std::int64_t>(std::llround(py)), ox + static_cast<std::int64_t>(std::llround(px))};
  return true;
}

// The star test about the mean of the points, of the sums and the extent given.
static bool StarRingAreaAbout(const std::vector<TGridPt>& P, TWide sy, TWide sx, std::int64_t y0, std::int64_t y1,
                              std::int64_t x0, std::int64_t x1, TWide& Twice) {
  const TWide n = static_cast<TWide>(P.size());
  const TGridPt c{static_cast<std::int64_t>(sy / n), static_cast<std::int64_t>(sx / n)};
  constexpr std::int64_t kNarrow = std::int64_t(1) << 30;
  if (y1 - y0 < kNarrow && x1 - x0 < kNarrow) return StarRingAreaIn<std::int64_t>(P, c, Twice);
  return StarRingAreaIn<TWide>(P, c, Twice);
}

// The star test about the mean of the points.
static bool StarRingArea(const std::vector<TGridPt>& P, TWide& Twice) {
  const std::size_t n = P.size();
  // Sums in 64 bits while they cannot leave them (points below 2^39 mm).
  TWide sy = 0, sx = 0;
  std::int64_t y0 = P[0].Y, y1 = y0, x0 = P[0].X, x1 = x0;
  if (n < (std::size_t(1) << 23)) {
    std::int64_t ny = 0, nx = 0;
    for (const TGridPt& p : P) {
      ny += p.Y, nx += p.X;
      y0 = std::min(y0, p.Y), y1 = std::max(y1, p.Y), x0 = std::min(x0, p.X), x1 = std::max(x1, p.X);
    }
    sy = ny, sx = nx;
  } else {
    for (const TGridPt& p : P) {
      sy += p.Y, sx += p.X;
      y0 = std::min(y0, p.Y), y1 = std::max(y1, p.Y), x0 = std::min(x0, p.X), x1 = std::max(x1, p.X);
    }
  }
  const TGridPt c{static_cast<std::int64_t>(sy / static_cast<TWide>(n)), static_cast<std::int64_t>(sx / static_cast<TWide>(n))};
  constexpr std::int64_t kNarrow = std::int64_t(1) << 30;
  if (y1 - y0 < kNarrow && x1 - x0 < kNarrow) return StarRingAreaIn<std::int64_t>(P, c, Twice);
  return StarRingAreaIn<TWide>(P, c, Twice);
}

// The star test of a lone ring straight from its coordinates, rounding each point as it comes and
// keeping none: about the mean of the coordinates, in 64 bits, for rings whose points all round
// the quick way and whose extent stays well within 2^30 mm. The points are taken as
// DisjointRingsArea takes them (a point equal to the one before it left out, and so the closing
// points equal to the first), so a ring it proves plain has the same doubled area. False tells
// nothing: the general way decides.
static bool StreamedStarRing(const TDynCoordFArray& C, TWide& Twice) {
  const std::size_t n = C.size();
  if (n < 3) return false;
  constexpr double Limit = 274877906944.0;  // 2^38 mm
  double sy = 0, sx = 0, y0 = C[0].Y, y1 = y0, x0 = C[0].X, x1 = x0;
  for (const TMapCoordF& p : C) {
    sy += p.Y, sx += p.X;
    y0 = std::min(y0, p.Y), y1 = std::max(y1, p.Y), x0 = std::min(x0, p.X), x1 = std::max(x1, p.X);
  }
  // Not finite, or too far out or too wide for the quick rounding and 64 bits.
  if (!(std::fabs(y0) * 1000 < Limit && std::fabs(y1) * 1000 < Limit && std::fabs(x0) * 1000 < Limit &&
        std::fabs(x1) * 1000 < Limit && (y1 - y0) * 1000 < 5e8 && (x1 - x0) * 1000 < 5e8))
    return false;
  TGridPt c;
  if (!QuickGrid({sy / static_cast<double>(n), sx / static_cast<double>(n)}, c)) return false;
  // Every coordinate is within the quick rounding's range (its extremes are): no test per point.
  auto at = [&](std::size_t k) {
    constexpr double Shift = 6755399441055744.0;  // 1.5 · 2^52, as QuickGrid
    return TGridPt{static_cast<std::int64_t>((C[k].Y * 1000.0 + Shift) - Shift),
                   static_cast<std::int64_t>((C[k].X * 1000.0 + Shift) - Shift)};
  };
  const TGridPt g0 = at(0), g1 = at(1);
  if (g0 == g1) return false;
  const std::int64_t sense = (g0.X - c.X) * (g1.Y - c.Y) - (g0.Y - c.Y) * (g1.X - c.X) < 0 ? -2 : 2;
  auto holds = [&](const TGridPt& a, const TGridPt& b, std::int64_t& o) {
    const std::int64_t ay = a.Y - c.Y, ax = a.X - c.X, by = b.Y - c.Y, bx = b.X - c.X;
    o = ax * by - ay * bx;
    return sense * o > std::max(std::llabs(ay) + std::llabs(ax), std::llabs(by) + std::llabs(bx));
  };
  // A few edges spread over the ring first, as StarRingAreaIn does.
  std::int64_t o = 0;
  for (std::size_t k = 0; k < n; k += n / 16 + 1) {
    const TGridPt a = at(k), b = at(k + 1 == n ? 0 : k + 1);
    if (a != b && !holds(a, b, o)) return false;
  }
  std::int64_t twice = 0;
  int crossings = 0, edges = 0;
  TGridPt a = g0;
  std::int64_t ay = a.Y - c.Y, ax = a.X - c.X, la = std::llabs(ay) + std::llabs(ax);
  auto edge = [&](const TGridPt& b) {
    const std::int64_t by = b.Y - c.Y, bx = b.X - c.X, lb = std::llabs(by) + std::llabs(bx);
    const std::int64_t e = ax * by - ay * bx;
    if (!(sense * e > std::max(la, lb))) return false;
    twice += e;
    if ((ay > 0) != (by > 0)) {
      const bool up = by > ay;
      const std::int64_t side = up ? (bx - ax) * (0 - ay) - (by - ay) * (0 - ax) : (ax - bx) * (0 - by) - (ay - by) * (0 - bx);
      if (side > 0 && ++crossings > 1) return false;
    }
    a = b, ay = by, ax = bx, la = lb;
    ++edges;
    return true;
  };
  for (std::size_t k = 1; k < n; ++k) {
    const TGridPt b = at(k);
    if (b != a && !edge(b)) return false;
  }
  if (a != g0 && !edge(g0)) return false;
  if (edges < 3 || crossings != 1) return false;
  Twice = twice < 0 ? -TWide(twice) : TWide(twice);
  return true;
}

bool DisjointRingsArea(const TLines& Contours, double& Area, bool aCellsOnly) {
  Area = 0;
  // A lone ring that is a star about the mean of its points needs no tables at all.
  if (Contours.size() == 1 && !aCellsOnly) {
    TWide twice = 0;
    if (StreamedStarRing(Contours[0], twice)) {
      Area = static_cast<double>(twice) / 2e6;
      return true;
    }
  }
  TRingScratch& S = Scratch();
  // The rings' points on the grid, without repeats of a point next to itself.
  std::vector<TGridPt>& pts = S.Pts;
  std::vector<std::size_t>& first = S.First;  // per ring; one more at the end
  pts.clear();
  first.clear();
  std::size_t points = 0;
  for (const auto& c : Contours) points += c.size();
  pts.reserve(points);
  // The sums and the extent of the points, for the centre of a lone ring (see StarRingArea):
  // taken on the way, as a pass of their own would cost as much again.
  std::int64_t sumY = 0, sumX = 0, y0 = 0, y1 = 0, x0 = 0, x1 = 0;
  bool allQuick = true;
  if (!Contours.empty() && !Contours[0].empty()) {
    TGridPt g;
    if (QuickGrid(Contours[0][0], g)) y0 = y1 = g.Y, x0 = x1 = g.X;
  }
  for (const auto& c : Contours) {
    const std::size_t start = pts.size();
    std::size_t finite = 0;
    for (const TMapCoordF& p : c) {
      TGridPt g;
      if (!QuickGrid(p, g)) {
        allQuick = false;
        if (!std::isfinite(p.Y) || !std::isfinite(p.X)) continue;
        if (!ToGrid(RoundCoord(p), g)) return false;
      }
      ++finite;
      if (pts.size() == start || pts.back() != g) {
        pts.push_back(g);
        sumY += g.Y, sumX += g.X;
        y0 = std::min(y0, g.Y), y1 = std::max(y1, g.Y), x0 = std::min(x0, g.X), x1 = std::max(x1, g.X);
      }
    }
    while (pts.size() > start + 1 && pts.back() == pts[start]) {
      sumY -= pts.back().Y, sumX -= pts.back().X;
      pts.pop_back();
    }
    if (finite <= 2) {
      pts.resize(start);  // the sweep keeps it as an empty contour
      continue;
    }
    if (pts.size() - start < 3) return false;  // a ring folded onto itself
    first.push_back(start);
  }
  first.push_back(pts.size());
  const std::size_t rings = first.size() - 1;
  if (rings == 0) return true;
  if (rings == 1 && !aCellsOnly) {
    TWide twice = 0;
    // The sums and the extent hold for the lone ring when every point was taken the quick way
    // (below 2^38 mm, so that a few million of them stay within 64 bits) and the ring is the
    // first contour: the points of an emptied contour before it are counted in them.
    const bool quick = allQuick && first[0] == 0 && points == Contours[0].size() && pts.size() < (std::size_t(1) << 24);
    if (quick ? StarRingAreaAbout(pts, sumY, sumX, y0, y1, x0, x1, twice) : StarRingArea(pts, twice)) {
      Area = static_cast<double>(twice) / 2e6;
      return true;
    }
    // A smooth ring that is no star (a C, a bean) is a few monotone runs.
    switch (RunsCheck(pts, S)) {
      case TRunsCheck::Plain:
        Area = static_cast<double>(TwiceRingArea(pts)) / 2e6;
        return true;
      case TRunsCheck::Meets:
        return false;
      case TRunsCheck::Undecided:
        break;
    }
    // A star about another point than the mean (a ring of long spikes: the mean of their ends
    // strays further from the centre than the narrowest spike's wedge).
    TGridPt c;
    if (KernelPoint(pts, S, c) && StarRingAreaNear(pts, c, twice)) {
      Area = static_cast<double>(twice) / 2e6;
      return true;
    }
  }
  // Edge k runs from point k to the next point of its ring.
  const std::size_t n = pts.size();
  std::vector<TGridPt>& B = S.B;
  std::vector<std::uint32_t>& ringOf = S.RingOf;
  B.resize(n);
  ringOf.resize(n);
  for (std::size_t r = 0; r < rings; ++r)
    for (std::size_t k = first[r]; k < first[r + 1]; ++k) {
      B[k] = pts[k + 1 == first[r + 1] ? first[r] : k + 1];
      ringOf[k] = static_cast<std::uint32_t>(r);
    }
  TCellGrid& cells = S.Cells;
  if (!cells.Make(pts, B, rings > 1)) return false;
  // Each point against the edges of its cell: no edge but its own two may end in it or meet its
  // pixel. Each pair of edges of a cell: no crossing.
  const int count = cells.CellCount();
  std::vector<int>& cellOf = S.CellOf;
  std::vector<std::uint32_t>& prevEdge = S.PrevEdge;
  cellOf.resize(n);
  prevEdge.resize(n);
  for (std::size_t k = 0; k < n; ++k) cellOf[k] = cells.Cell(pts[k]);
  for (std::size_t r = 0; r < rings; ++r)
    for (std::size_t k = first[r]; k < first[r + 1]; ++k)
      prevEdge[k] = static_cast<std::uint32_t>(k == first[r] ? first[r + 1] - 1 : k - 1);
  // The points of each cell. Point k starts edge k, which passes through it and so is listed in
  // its cell: where the cells hold few edges (cells of the edges' size), the points of a cell
  // are the starts of its edges that lie in it and need no list of their own; cells shared out
  // over the extent may hold many long edges and few points, and get their point lists.
  const bool ownLists = !cells.IsHashed();
  std::vector<int>& pOff = S.POff;
  std::vector<int>& pIds = S.PIds;
  if (ownLists) {
    pOff.assign(static_cast<std::size_t>(count) + 1, 0);
    pIds.resize(n);
    for (std::size_t k = 0; k < n; ++k) ++pOff[static_cast<std::size_t>(cellOf[k]) + 1];
    for (int c = 0; c < count; ++c) pOff[c + 1] += pOff[c];
    std::vector<int>& fill = S.Fill;
    fill.assign(pOff.begin(), pOff.end() - 1);
    for (std::size_t k = 0; k < n; ++k) pIds[static_cast<std::size_t>(fill[cellOf[k]]++)] = static_cast<int>(k);
  }
  for (int c = 0; c < count; ++c) {
    const int* begin = cells.Begin(c);
    const int* end = cells.End(c);
    const int* pBegin = ownLists ? pIds.data() + pOff[c] : begin;
    const int* pEnd = ownLists ? pIds.data() + pOff[c + 1] : end;
    for (const int* i = begin; i != end; ++i) {
      const std::uint32_t e = static_cast<std::uint32_t>(*i);
      const TGridPt& a0 = pts[e];
      const TGridPt& a1 = B[e];
      for (const int* j = i + 1; j != end; ++j) {
        const TGridPt& b0 = pts[static_cast<std::size_t>(*j)];
        const TGridPt& b1 = B[static_cast<std::size_t>(*j)];
        if (std::max(a0.X, a1.X) < std::min(b0.X, b1.X) || std::max(b0.X, b1.X) < std::min(a0.X, a1.X) ||
            std::max(a0.Y, a1.Y) < std::min(b0.Y, b1.Y) || std::max(b0.Y, b1.Y) < std::min(a0.Y, a1.Y))
          continue;
        TGridPt pixel;
        if (CrossPixel(a0, a1, b0, b1, pixel)) return false;
      }
      for (const int* j = pBegin; j != pEnd; ++j) {
        const std::uint32_t k = static_cast<std::uint32_t>(*j);
        if (cellOf[k] != c || k == e || prevEdge[k] == e) continue;
        const TGridPt& p = pts[k];
        if (p == a0 || p == a1) return false;  // a point met twice
        if (NearLine(a0, a1, p) && PassesPixel(a0, a1, p)) return false;
      }
    }
  }
  // The rings' doubled areas, exactly, from the corner of their extent.
  TGridPt o = pts[0];
  for (const TGridPt& p : pts) o = {std::min(o.Y, p.Y), std::min(o.X, p.X)};
  // Whether each ring lies inside an odd number of others: the edges of the other rings that a
  // ray from its first point towards +X crosses, each counted once (an edge lies in several cells).
  std::vector<std::uint32_t>& seen = S.Seen;
  seen.assign(n, 0);
  TWide total = 0;
  for (std::size_t r = 0; r < rings; ++r) {
    TWide twice = 0;
    for (std::size_t k = first[r]; k < first[r + 1]; ++k) {
      const TWide ay = pts[k].Y - o.Y, ax = pts[k].X - o.X, by = B[k].Y - o.Y, bx = B[k].X - o.X;
      twice += ax * by - bx * ay;
    }
    if (twice < 0) twice = -twice;
    const TGridPt& p = pts[first[r]];
    bool odd = false;
    const std::uint32_t stamp = static_cast<std::uint32_t>(r) + 1;
    // A lone ring lies in no other (and its grid may have no rows).
    if (rings > 1)
      for (int c = cells.Cell(p), last = cells.RowEnd(p); c < last; ++c)
        for (const int* i = cells.Begin(c); i != cells.End(c); ++i) {
          const std::size_t e = static_cast<std::size_t>(*i);
          if (ringOf[e] == r || seen[e] == stamp) continue;
          seen[e] = stamp;
          TGridPt lo = pts[e], hi = B[e];
          if ((lo.Y > p.Y) == (hi.Y > p.Y)) continue;
          if (hi.Y < lo.Y) std::swap(lo, hi);
          // The point is off the edge (its pixel is clear of it): the crossing lies to its right
          // exactly when the point lies left of the edge going up.
          if (Orient(lo, hi, p) > 0) odd = !odd;
        }
    total += odd ? -twice : twice;
  }
  Area = static_cast<double>(total) / 2e6;
  return true;
}

}  // namespace korvi
