#include "base/R_GridGeom.h"

#include <numeric>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// A run of a lone ring: its edges Off .. Off + Len - 1 (points Off .. Off + Len, the ring's first
// point repeated after its last), strictly monotone along its axis, rising (Up) or falling in the
// ring's order; its extent, and the extents of its blocks from Boxes[Block] on.
struct TRun {
  std::uint32_t Off, Len, Block;
  bool AlongY, Up;
  std::int64_t Y0, Y1, X0, X1;
};

// The closed extent of a block of a run's edges.
struct TBox {
  std::int64_t Y0, Y1, X0, X1;
};

// The arrays of one computation, kept by each thread for the next: fresh blocks of this size
// come from the system and cost a trap per page on first touch, more than the sum itself.
struct TRingScratch {
  std::vector<TGridPt> Pts, B;
  std::vector<std::size_t> First;
  std::vector<std::uint32_t> RingOf, Seen, PrevEdge;
  std::vector<int> CellOf, POff, PIds, Fill;
  TCellGrid Cells;
  std::vector<TRun> Runs;
  // The blocks' extents, Boxes[0 .. BoxCount - 1]: the vector is sized for the most a ring may
  // have before its scan and never shrinks, so that each extent is one store.
  std::vector<TBox> Boxes;
  std::size_t BoxCount = 0;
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

inline bool BoxesApart(std::int64_t ay0, std::int64_t ay1, std::int64_t ax0, std::int64_t ax1, std::int64_t by0,
                       std::int64_t by1, std::int64_t bx0, std::int64_t bx1) {
  return ax1 < bx0 || bx1 < ax0 || ay1 < by0 || by1 < ay0;
}

// A point's coordinates (Y, X) side by side, in doubles (whole millimetres are exact in them).
using TPair = double __attribute__((vector_size(16)));

inline TPair PairOf(const TGridPt& g) { return TPair{static_cast<double>(g.Y), static_cast<double>(g.X)}; }

// Edges a block of a run holds: few enough that a block whose extent meets another's costs
// little to search edge by edge, enough that the blocks of a long outline are few (a ring of few
// points has few blocks anyway, and smaller ones meet others less often). Each block costs its
// extent's store and hand-over whether or not it meets another, and the runs of a smooth outline
// meet only at their ends and by the tips of a C: from a few hundred points on, longer blocks
// save more in the scan than they add to the pairs (callgrind, crescents of 300 to 100 000
// points: 1 to 15 % fewer instructions a ring than blocks of 4, 8 and 16, but for some 3 % more about 600).
constexpr std::uint32_t MostBlockEdges = 64;
inline std::uint32_t BlockEdgesFor(std::size_t n) {
  return n < 256 ? 4 : n < 512 ? 8 : n < 2048 ? 16 : n < 32768 ? 32 : MostBlockEdges;
}

inline TBox BoxOf(const TPair& Lo, const TPair& Hi) {
  return TBox{static_cast<std::int64_t>(Lo[0]), static_cast<std::int64_t>(Hi[0]), static_cast<std::int64_t>(Lo[1]),
              static_cast<std::int64_t>(Hi[1])};
}

// Ends the run of edges Start .. End - 1 going the ways (Sx, Sy) (0 where it is not monotone), its
// last block (Count edges, extent Lo to Hi) not yet handed over; its extent is its blocks', the
// blocks handed over so far spanning RunLo to RunHi. False when the runs would be more than Limit
// allows for their pairs. Called once a run, out of the way of the edges' loop.
[[gnu::noinline]] bool CloseRun(TRingScratch& S, std::uint32_t BlockEdges, std::size_t Limit, std::size_t Start,
                                std::size_t End, std::int64_t Sx, std::int64_t Sy, TPair Lo, TPair Hi,
                                std::uint32_t Count, TPair RunLo, TPair RunHi) {
  std::vector<TRun>& runs = S.Runs;
  std::vector<TBox>& boxes = S.Boxes;
  if ((runs.size() + 1) * (runs.size() + 1) > Limit) return false;
  if (Count > 0) {
    boxes[S.BoxCount++] = BoxOf(Lo, Hi);
    RunLo = Lo < RunLo ? Lo : RunLo;
    RunHi = Hi > RunHi ? Hi : RunHi;
  }
  TRun r{};
  r.Off = static_cast<std::uint32_t>(Start);
  r.Len = static_cast<std::uint32_t>(End - Start);
  r.AlongY = Sx == 0;
  r.Up = (r.AlongY ? Sy : Sx) > 0;
  r.Block = static_cast<std::uint32_t>(S.BoxCount - (r.Len + BlockEdges - 1) / BlockEdges);
  // The blocks' extents are whole millimetres held exactly, so the least and most of them taken
  // as doubles on the way are the least and most of the boxes.
  const TBox e = BoxOf(RunLo, RunHi);
  r.Y0 = e.Y0, r.Y1 = e.Y1, r.X0 = e.X0, r.X1 = e.X1;
  runs.push_back(r);
  return true;
}

// One pass over a ring: its points without repeats of a point next to itself into Q (Q[0] =
// First, the other points Source(1 .. Count - 1), given as doubles of whole millimetres below
// 2^53; Q[m] = First again after the m points kept), its signed doubled area (wrapping round in
// 64 bits, exact where the true sum fits them), and its runs, each as long as it stays strictly
// monotone along X or along Y, with the extents of their blocks (BlockEdges edges, in the ring's
// order from the run's first point) and their own, into S.Runs and S.Boxes. The runs' pairs are
// tested by their extents, so a ring of more runs than about the root of its points is left to
// the cells before it costs more than they would: false once the runs' pairs pass Limit, or when
// fewer than three points are left. Q may be where Source reads from, unless Apart: then a block's
// points are written to Q before the block is found to keep a way of its run.
template <bool Apart = false, class TSource>
bool ScanRing(const TGridPt& First, std::size_t Count, TSource&& Source, std::uint32_t BlockEdges, std::size_t Limit,
              TRingScratch& S, TGridPt* Q, std::size_t& M, std::uint64_t& Twice) {
  S.Runs.clear();
  // A block ends every BlockEdges edges of a run and at its end, and Limit bounds the runs.
  const std::size_t most = Count / BlockEdges + static_cast<std::size_t>(std::sqrt(static_cast<double>(Limit))) + 4;
  if (S.Boxes.size() < most) S.Boxes.resize(most);
  S.BoxCount = 0;
  TBox* boxes = S.Boxes.data();
  std::size_t& boxCount = S.BoxCount;
  std::size_t m = 1, start = 0;
  std::uint32_t count = 0;
  std::int64_t sx = 0, sy = 0;             // the run's ways along X and Y, 0 where it is not monotone
  std::int64_t py = First.Y, px = First.X;  // the last point kept
  TPair pd = PairOf(First), lo = pd, hi = pd;
  TPair runLo = pd, runHi = pd;  // the extent of the run's blocks handed over
  std::uint64_t twice = 0;
  Q[0] = First;
  // Edge m - 1 to (by, bx): most go on the way of their run.
  auto edge = [&](std::int64_t by, std::int64_t bx, const TPair& bd) __attribute__((always_inline)) {
    const std::int64_t dy = by - py, dx = bx - px;
    // About the origin: the products wrap round, but the ring's sum is the same as about any
    // other point, so it comes out whole where it fits.
    twice += static_cast<std::uint64_t>(px) * static_cast<std::uint64_t>(by) -
             static_cast<std::uint64_t>(bx) * static_cast<std::uint64_t>(py);
    const bool x = dx * sx > 0, y = dy * sy > 0;
    if (x || y) [[likely]] {
      sx = x ? sx : 0;
      sy = y ? sy : 0;
    } else {
      if (m - 1 > start) {
        if (!CloseRun(S, BlockEdges, Limit, start, m - 1, sx, sy, lo, hi, count, runLo, runHi)) return false;
        start = m - 1;
      }
      sx = (dx > 0) - (dx < 0);
      sy = (dy > 0) - (dy < 0);
      lo = hi = runLo = runHi = pd;
      count = 0;
    }
    lo = bd < lo ? bd : lo;
    hi = bd > hi ? bd : hi;
    if (++count == BlockEdges) [[unlikely]] {
      boxes[boxCount++] = BoxOf(lo, hi);
      runLo = lo < runLo ? lo : runLo;
      runHi = hi > runHi ? hi : runHi;
      lo = hi = bd;
      count = 0;
    }
    Q[m].Y = by;
    Q[m].X = bx;
    ++m;
    py = by, px = bx, pd = bd;
    return true;
  };
  for (std::size_t k = 1; k < Count; ++k) {
#if defined(__SSE2__)
    // At the start of a block of a run whose ways are known, the whole block ahead at once: when
    // every edge of it keeps one of the run's ways, the run goes on through it (the other way is
    // dropped as the edge that breaks it would drop it), and its extent, area and points are
    // taken with no test per edge. A block with a repeated point, or one where the run may end,
    // goes edge by edge below.
    if (count == 0 && (sx | sy) != 0 && k + BlockEdges <= Count) {
      const __m128d ways = _mm_set_pd(static_cast<double>(sx), static_cast<double>(sy)), zero = _mm_setzero_pd();
      // The least step along each way: the block keeps a way where it stays above 0 (the points
      // are whole numbers held to 2^40 and the ways -1, 0 or 1, so no product is not a number).
      __m128d ahead[MostBlockEdges], prev = pd, least = _mm_set1_pd(1), blo = lo, bhi = hi;
      if constexpr (Apart) {
        // Points, area and ways in one loop, taken back if the block does not keep a way.
        std::uint64_t t = twice;
        std::int64_t qy = py, qx = px;
        // Four points a turn: the copies of the last point's registers and the loop's own
        // counting are shared by four (some 2 instructions a point of the 30).
#pragma GCC unroll 4
        for (std::uint32_t i = 0; i < BlockEdges; ++i) {
          const __m128d r = Source(k + i);
          least = _mm_min_pd(least, _mm_mul_pd(_mm_sub_pd(r, prev), ways));
          blo = _mm_min_pd(blo, r);
          bhi = _mm_max_pd(bhi, r);
          prev = r;
          const std::int64_t by = static_cast<std::int64_t>(r[0]), bx = static_cast<std::int64_t>(r[1]);
          t += static_cast<std::uint64_t>(qx) * static_cast<std::uint64_t>(by) -
               static_cast<std::uint64_t>(bx) * static_cast<std::uint64_t>(qy);
          Q[m + i].Y = by;
          Q[m + i].X = bx;
          qy = by, qx = bx;
        }
        const int kept = _mm_movemask_pd(_mm_cmpgt_pd(least, zero));
        if (kept != 0) {
          sy = kept & 1 ? sy : 0;
          sx = kept & 2 ? sx : 0;
          twice = t;
          m += BlockEdges;
          py = qy, px = qx;
          pd = prev;
          boxes[boxCount++] = BoxOf(blo, bhi);
          runLo = _mm_min_pd(runLo, blo);
          runHi = _mm_max_pd(runHi, bhi);
          lo = hi = pd;
          k += BlockEdges - 1;
          continue;
        }
      } else
      for (std::uint32_t i = 0; i < BlockEdges; ++i) {
        const __m128d r = Source(k + i);
        ahead[i] = r;
        least = _mm_min_pd(least, _mm_mul_pd(_mm_sub_pd(r, prev), ways));
        blo = _mm_min_pd(blo, r);
        bhi = _mm_max_pd(bhi, r);
        prev = r;
      }
      const int kept = Apart ? 0 : _mm_movemask_pd(_mm_cmpgt_pd(least, zero));
      if (kept != 0) {
        sy = kept & 1 ? sy : 0;
        sx = kept & 2 ? sx : 0;
        for (std::uint32_t i = 0; i < BlockEdges; ++i) {
          const std::int64_t by = static_cast<std::int64_t>(ahead[i][0]), bx = static_cast<std::int64_t>(ahead[i][1]);
          twice += static_cast<std::uint64_t>(px) * static_cast<std::uint64_t>(by) -
                   static_cast<std::uint64_t>(bx) * static_cast<std::uint64_t>(py);
          Q[m].Y = by;
          Q[m].X = bx;
          ++m;
          py = by, px = bx;
        }
        pd = ahead[BlockEdges - 1];
        boxes[boxCount++] = BoxOf(blo, bhi);
        runLo = _mm_min_pd(runLo, blo);
        runHi = _mm_max_pd(runHi, bhi);
        lo = hi = pd;
        k += BlockEdges - 1;
        continue;
      }
    }
#endif
    const TPair r = Source(k);
    const std::int64_t by = static_cast<std::int64_t>(r[0]), bx = static_cast<std::int64_t>(r[1]);
    if (((by - py) | (bx - px)) == 0) continue;
    if (!edge(by, bx, r)) return false;
  }
  // The closing edge back to the first point (the last point kept differs from it when three or
  // more are kept).
  if (m < 3 || !edge(First.Y, First.X, PairOf(First))) return false;
  --m;
  if (!CloseRun(S, BlockEdges, Limit, start, m, sx, sy, lo, hi, count, runLo, runHi)) return false;
  M = m;
  Twice = twice;
  return true;
}

// The edges a runs check looks at: edge e of a ring of n points P[0 .. n], P[n] = P[0], runs
// from P[e] to P[e + 1].
class TRingRuns {
public:
  TRingRuns(const TGridPt* aP, std::size_t aN, TRingScratch& S, std::uint32_t aBlockEdges)
      : P(aP), N(aN), Runs(S.Runs), Boxes(S.Boxes), BlockEdges(aBlockEdges) {}

  // The scratch's runs are the ring's, made by ScanRing with the same BlockEdges (a ring of more
  // than 4 · n + 256 of their pairs is left to the cells).
  TRunsCheck Check() {
    if (Runs.size() * Runs.size() > 4 * N + 256) return TRunsCheck::Undecided;
    std::int64_t y0 = Runs[0].Y0, y1 = Runs[0].Y1, x0 = Runs[0].X0, x1 = Runs[0].X1;
    for (const TRun& r : Runs) y0 = std::min(y0, r.Y0), y1 = std::max(y1, r.Y1), x0 = std::min(x0, r.X0), x1 = std::max(x1, r.X1);
    constexpr std::int64_t kNarrow = std::int64_t(1) << 30;
    Narrow = y1 - y0 < kNarrow && x1 - x0 < kNarrow;
    // Each pair of runs whose extents overlap, the one of fewer blocks searched in the other.
    Work = 0;
    Budget = 8 * N + 1024;
    for (std::size_t c = 0; c < Runs.size(); ++c)
      for (std::size_t d = c + 1; d < Runs.size(); ++d) {
        const TRun& a = Runs[c];
        const TRun& b = Runs[d];
        if (BoxesApart(a.Y0, a.Y1, a.X0, a.X1, b.Y0, b.Y1, b.X0, b.X1)) continue;
        if (a.Len <= b.Len ? PairMeets(a, b) : PairMeets(b, a)) return TRunsCheck::Meets;
        if (Work > Budget) return TRunsCheck::Undecided;
      }
    return TRunsCheck::Plain;
  }

private:
  std::uint32_t Blocks(const TRun& r) const { return (r.Len + BlockEdges - 1) / BlockEdges; }
  std::int64_t Along(std::size_t i, bool y) const { return y ? P[i].Y : P[i].X; }
  std::size_t Index(std::size_t i) const { return i == N ? 0 : i; }

  // Whether edges e and f cross, or one of them meets the pixel of an end of the other that is
  // not its own end: the cells' tests of a pair of edges and of a point against an edge, with
  // the same predicates. Edges whose closed extents lie apart do neither: a whole point's pixel
  // meets an edge only if the point lies within the edge's extent.
  bool EdgesMeet(std::size_t e, std::size_t f) const {
    const TGridPt &a0 = P[e], &a1 = P[e + 1], &b0 = P[f], &b1 = P[f + 1];
    if (std::max(a0.X, a1.X) < std::min(b0.X, b1.X) || std::max(b0.X, b1.X) < std::min(a0.X, a1.X) ||
        std::max(a0.Y, a1.Y) < std::min(b0.Y, b1.Y) || std::max(b0.Y, b1.Y) < std::min(a0.Y, a1.Y))
      return false;
    if (Narrow) {
      // CrossPixel's test without its pixel, in 64 bits: each product below 2^60.
      auto orient = [](const TGridPt& a, const TGridPt& b, const TGridPt& c) {
        const std::int64_t o = (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
        return (o > 0) - (o < 0);
      };
      if (orient(a0, a1, b0) * orient(a0, a1, b1) < 0 && orient(b0, b1, a0) * orient(b0, b1, a1) < 0) return true;
    } else {
      TGridPt pixel;
      if (CrossPixel(a0, a1, b0, b1, pixel)) return true;
    }
    auto nearEnd = [&](std::size_t p, std::size_t g) {
      const std::size_t k = Index(p);
      return k != Index(g) && k != Index(g + 1) && NearLine(P[g], P[g + 1], P[p]) && PassesPixel(P[g], P[g + 1], P[p]);
    };
    return nearEnd(e, f) || nearEnd(e + 1, f) || nearEnd(f, e) || nearEnd(f + 1, e);
  }

  // The blocks of run b (in the ring's order) whose span along b's axis meets [lo, hi], j0 up
  // to j1: the spans follow one another along the axis. Found by halving the first time
  // (Hint past the blocks), else by walking from the blocks found for the block before, whose
  // extent shares a point with this one; the steps count as work.
  void BlocksWithin(const TRun& b, std::int64_t lo, std::int64_t hi, std::uint32_t& Hint, std::uint32_t& j1) {
    const std::uint32_t nb = Blocks(b);
    const TBox* box = Boxes.data() + b.Block;
    const bool y = b.AlongY;
    auto low = [&](std::uint32_t j) { return y ? box[j].Y0 : box[j].X0; };
    auto high = [&](std::uint32_t j) { return y ? box[j].Y1 : box[j].X1; };
    // Rising: the blocks from the first whose span reaches lo to the last that starts by hi;
    // falling, the other way round.
    auto before = [&](std::uint32_t j) { return b.Up ? high(j) < lo : low(j) > hi; };
    auto within = [&](std::uint32_t j) { return b.Up ? low(j) <= hi : high(j) >= lo; };
    std::uint32_t j0 = Hint;
    if (j0 >= nb) {
      std::uint32_t l = 0, h = nb;
      while (l < h) {
        const std::uint32_t m = l + (h - l) / 2;
        if (before(m)) l = m + 1; else h = m;
      }
      j0 = l;
    } else {
      while (j0 > 0 && !before(j0 - 1)) --j0, ++Work;
      while (j0 < nb && before(j0)) ++j0, ++Work;
    }
    j1 = j0;
    while (j1 < nb && within(j1)) ++j1;
    Hint = j0;
  }

  // Each edge of block i of run a against the edges of block j of run b whose span along b's
  // axis meets the edge's extent along it, found by walking b's edges along the axis.
  bool BlocksMeet(const TRun& a, std::uint32_t i, const TRun& b, std::uint32_t j) {
    const bool y = b.AlongY;
    const std::size_t e0 = a.Off + static_cast<std::size_t>(i) * BlockEdges;
    const std::size_t e1 = a.Off + std::min(static_cast<std::size_t>(i + 1) * BlockEdges, static_cast<std::size_t>(a.Len));
    const std::size_t f0 = b.Off + static_cast<std::size_t>(j) * BlockEdges;
    const std::size_t f1 = b.Off + std::min(static_cast<std::size_t>(j + 1) * BlockEdges, static_cast<std::size_t>(b.Len));
    // The block's extent holds its edges' extents: an edge of a apart from it meets none of them.
    const TBox& bb = Boxes[b.Block + j];
    for (std::size_t e = e0; e < e1; ++e) {
      const TGridPt &p = P[e], &q = P[e + 1];
      if (BoxesApart(std::min(p.Y, q.Y), std::max(p.Y, q.Y), std::min(p.X, q.X), std::max(p.X, q.X), bb.Y0, bb.Y1,
                     bb.X0, bb.X1))
        continue;
      const std::int64_t u = Along(e, y), v = Along(e + 1, y);
      const std::int64_t lo = std::min(u, v), hi = std::max(u, v);
      if (b.Up) {
        for (std::size_t f = f0; f < f1; ++f) {
          if (Along(f + 1, y) < lo) continue;
          if (Along(f, y) > hi) break;
          ++Work;
          if (EdgesMeet(e, f)) return true;
        }
      } else {
        for (std::size_t f = f1; f-- > f0;) {
          if (Along(f, y) < lo) continue;
          if (Along(f + 1, y) > hi) break;
          ++Work;
          if (EdgesMeet(e, f)) return true;
        }
      }
    }
    return false;
  }

  // Whether an edge of run a meets one of run b: each block of a that reaches b's extent against
  // the blocks of b along b's axis within its own extent, and their edges where the blocks'
  // extents overlap.
  bool PairMeets(const TRun& a, const TRun& b) {
    // Only the blocks of a whose span along a's axis meets b's extent along it.
    std::uint32_t i0 = ~std::uint32_t(0), i1 = 0;
    BlocksWithin(a, a.AlongY ? b.Y0 : b.X0, a.AlongY ? b.Y1 : b.X1, i0, i1);
    std::uint32_t hint = ~std::uint32_t(0);
    for (std::uint32_t i = i0; i < i1 && Work <= Budget; ++i) {
      const TBox& ba = Boxes[a.Block + i];
      if (BoxesApart(ba.Y0, ba.Y1, ba.X0, ba.X1, b.Y0, b.Y1, b.X0, b.X1)) continue;
      std::uint32_t j1 = 0;
      BlocksWithin(b, b.AlongY ? ba.Y0 : ba.X0, b.AlongY ? ba.Y1 : ba.X1, hint, j1);
      const std::uint32_t j0 = hint;
      Work += 1 + (j1 > j0 ? j1 - j0 : 0);
      for (std::uint32_t j = j0; j < j1; ++j) {
        const TBox& bb = Boxes[b.Block + j];
        if (BoxesApart(ba.Y0, ba.Y1, ba.X0, ba.X1, bb.Y0, bb.Y1, bb.X0, bb.X1)) continue;
        if (BlocksMeet(a, i, b, j)) return true;
      }
    }
    return false;
  }

  const TGridPt* P;
  std::size_t N;
  std::vector<TRun>& Runs;
  std::vector<TBox>& Boxes;
  const std::uint32_t BlockEdges;
  std::size_t Work = 0, Budget = 0;
  bool Narrow = false;  // the ring's extent below 2^30 mm
};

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

// The runs check of a ring of n points held in P[0 .. n - 1] (none next to an equal one, the
// last not equal to the first), P[n] free for a copy of P[0].
TRunsCheck RunsCheck(std::vector<TGridPt>& P, std::size_t n, TRingScratch& S) {
  P.resize(n + 1);
  const std::uint32_t blockEdges = BlockEdgesFor(n);
  std::size_t m = 0;
  std::uint64_t twice = 0;
  const TGridPt* p = P.data();
  if (!ScanRing(P[0], n, [p](std::size_t k) { return PairOf(p[k]); }, blockEdges, 4 * n + 256, S, P.data(), m, twice) ||
      m != n)
    return TRunsCheck::Undecided;
  return TRingRuns(P.data(), n, S, blockEdges).Check();
}

}  // namespace

TRunsCheck MonotoneRunsCheck(const std::vector<TGridPt>& P) {
  if (P.size() < 3) return TRunsCheck::Undecided;
  std::vector<TGridPt> q(P);
  return RunsCheck(q, P.size(), Scratch());
}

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
static bool StarRingAreaIn(std::span<const TGridPt> P, const TGridPt& c, TWide& Twice) {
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
static bool StarRingAreaNear(std::span<const TGridPt> P, const TGridPt& c, TWide& Twice) {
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
// candidate. The edges come in a scattered order (one of each of 64 pieces of the ring in turn);
// the programme gives up past a budget of work, so a ring with no kernel costs a few passes at
// most.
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
  // The halves taken so far, in the order taken (so that each new best point scans them in one
  // run of memory).
  std::vector<THalf>& taken = S.Taken;
  taken.clear();
  taken.reserve(n);
  std::size_t work = 0;
  const std::size_t budget = 40 * n + 1024;
  // The edges in a scattered order that still reads memory in a few runs: the ring cut into
  // pieces, one edge of each piece in turn. The first round spreads over the whole ring; later
  // ones add neighbours of edges already taken, which seldom move the point.
  constexpr std::size_t pieces = 64;
  const std::size_t piece = (n + pieces - 1) / pieces;
  for (std::size_t i = 0; i < pieces * piece; ++i) {
    const std::size_t k = (i % pieces) * piece + i / pieces;
    if (k >= n) continue;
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

#if defined(__SSE2__)
// The star pass of a ring narrow enough for doubles: each point rounded the quick way (its
// coordinates side by side), two edges at a time, with no branch but the check for a failed edge
// after every block of them. With offsets from c below 2^25 mm (checked on the way) every
// product, orientation and ray length is a whole number that doubles hold exactly, and so is each
// partial sum of the orientations while they keep one sign (it stays within the doubled area,
// below 2^51 mm²): the edges and the sum are those of the 64-bit pass, to the last bit. Negative
// turns the orientations round for a ring that turns clockwise about c. A repeated point makes an
// edge of no length, which neither tests nor counts (the edge of the ring past it is the next
// one). Each edge turning the same way about c by less than a half turn, the sign of Y changes
// twice for each time the ring winds round c, and three edges at least make one winding.
//
// With Bands, the pass also gives the ring's band about c as NestedStarRingsArea takes it: the
// largest squared distance of a point (Outer) and the least bound of an edge's squared distance
// (Inner, min(|a|², |b|²) - |b - a|² / 4 per edge a-b), in squared millimetres; the offsets being
// whole numbers below 2^25, these are the doubles that pass computes from the rounded points.
template <bool Negative, bool Bands = false>
static bool StarPassPairs(const TMapCoordF* C, std::size_t n, const TGridPt& c, TWide& Twice,
                          double* Inner = nullptr, double* Outer = nullptr) {
  const __m128d scale = _mm_set1_pd(1000.0), shift = _mm_set1_pd(6755399441055744.0);
  // The rounding's shift and c together: both sides of the last subtraction are whole numbers
  // of [2^52, 2^53), where it is exact.
  const __m128d shiftCentre = _mm_add_pd(shift, _mm_set_pd(static_cast<double>(c.X), static_cast<double>(c.Y)));
  const __m128d zero = _mm_setzero_pd();
  const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
  // Point k as (Y, X) offsets from c in whole millimetres.
  auto point = [&](std::size_t k) __attribute__((always_inline)) {
    return _mm_sub_pd(_mm_add_pd(_mm_mul_pd(_mm_loadu_pd(&C[k].Y), scale), shift), shiftCentre);
  };
  // The ray length and the side of Y of each point, carried from the pair before.
  auto length = [&](const __m128d y, const __m128d x) __attribute__((always_inline)) {
    return _mm_add_pd(_mm_and_pd(y, magnitude), _mm_and_pd(x, magnitude));
  };
  __m128d good = _mm_castsi128_pd(_mm_set1_epi32(-1)), twice = zero, farthest = zero;
  __m128i changes = _mm_setzero_si128();
  __m128d a = point(0);
  __m128d la = length(_mm_unpacklo_pd(a, a), _mm_unpackhi_pd(a, a)), upA = _mm_cmpgt_pd(_mm_unpacklo_pd(a, a), zero);
  // The bands' running bounds, one a lane, and the squared distance of the point before.
  __m128d outer = zero, inner = _mm_set1_pd(1e300), sqA = _mm_setzero_pd();
  if constexpr (Bands) {
    const __m128d s = _mm_mul_pd(a, a);
    sqA = _mm_add_pd(_mm_unpacklo_pd(s, s), _mm_unpackhi_pd(s, s));
  }
  // Edges a → b and b → d, one a lane.
  auto pair = [&](const __m128d b, const __m128d d) __attribute__((always_inline)) {
    const __m128d y1 = _mm_unpacklo_pd(a, b), x1 = _mm_unpackhi_pd(a, b);
    const __m128d y2 = _mm_unpacklo_pd(b, d), x2 = _mm_unpackhi_pd(b, d);
    if constexpr (Bands) {
      const __m128d sq2 = _mm_add_pd(_mm_mul_pd(y2, y2), _mm_mul_pd(x2, x2)), sq1 = _mm_shuffle_pd(sqA, sq2, 1);
      const __m128d dy = _mm_sub_pd(y2, y1), dx = _mm_sub_pd(x2, x1);
      const __m128d near = _mm_sub_pd(_mm_min_pd(sq1, sq2), _mm_mul_pd(_mm_set1_pd(0.25), _mm_add_pd(_mm_mul_pd(dy, dy), _mm_mul_pd(dx, dx))));
      outer = _mm_max_pd(outer, sq2);
      inner = _mm_min_pd(inner, near);
      sqA = sq2;
    }
    const __m128d o = Negative ? _mm_sub_pd(_mm_mul_pd(y1, x2), _mm_mul_pd(x1, y2))
                               : _mm_sub_pd(_mm_mul_pd(x1, y2), _mm_mul_pd(y1, x2));
    const __m128d ay2 = _mm_and_pd(y2, magnitude), ax2 = _mm_and_pd(x2, magnitude);
    const __m128d l2 = _mm_add_pd(ay2, ax2), l1 = _mm_shuffle_pd(la, l2, 1);
    farthest = _mm_max_pd(farthest, _mm_max_pd(ay2, ax2));
    const __m128d up2 = _mm_cmpgt_pd(y2, zero), up1 = _mm_shuffle_pd(upA, up2, 1);
    const __m128d same = _mm_and_pd(_mm_cmpeq_pd(y1, y2), _mm_cmpeq_pd(x1, x2));
    good = _mm_and_pd(good, _mm_or_pd(_mm_cmpgt_pd(_mm_add_pd(o, o), _mm_max_pd(l1, l2)), same));
    twice = _mm_add_pd(twice, o);
    changes = _mm_sub_epi64(changes, _mm_castpd_si128(_mm_xor_pd(up1, up2)));
    a = d, la = l2, upA = up2;
  };
  std::size_t k = 1;
  while (k + 1 < n) {
    // Blocks of 32 edges between the checks.
    for (const std::size_t stop = k + 32; k + 1 < n && k < stop; k += 2) pair(point(k), point(k + 1));
    if (_mm_movemask_pd(good) != 3) return false;
  }
  // The last point if one is left, and the closing edge back to the first.
  const __m128d first = point(0);
  if (k < n) {
    pair(point(k), first);
  } else {
    pair(first, first);
  }
  if (_mm_movemask_pd(good) != 3) return false;
  // Offsets of 2^25 mm or more (a centre not taken within a known extent) make the products
  // inexact: the ring is left to the general way (a coordinate not a number has failed above).
  if (_mm_movemask_pd(_mm_cmplt_pd(farthest, _mm_set1_pd(33554432.0))) != 3) return false;
  alignas(16) std::int64_t count[2];
  _mm_store_si128(reinterpret_cast<__m128i*>(count), changes);
  if (count[0] + count[1] != 2) return false;
  const double t = _mm_cvtsd_f64(twice) + _mm_cvtsd_f64(_mm_unpackhi_pd(twice, twice));
  Twice = static_cast<TWide>(static_cast<std::int64_t>(t < 0 ? -t : t));
  if constexpr (Bands) {
    *Outer = std::max(_mm_cvtsd_f64(outer), _mm_cvtsd_f64(_mm_unpackhi_pd(outer, outer)));
    *Inner = std::min(_mm_cvtsd_f64(inner), _mm_cvtsd_f64(_mm_unpackhi_pd(inner, inner)));
  }
  return true;
}
#endif

// The point nearest every edge's line in the least squares, each line's distance weighted by its
// edge's length squared (which makes it the edge's orientation about the point): a circle's
// centre, and where the long edges of a ring of spikes point to, within the width of their
// narrowest wedge. The sums run over the coordinates as offsets from the first point, two edges
// at a time. False when the edges leave it undecided (all along one line) or it is not finite.
static bool LeastSquaresCentre(const TMapCoordF* C, std::size_t n, TMapCoordF& Centre) {
  // Edge a → b has the direction (ey, ex) and h = ex·ay - ey·ax, so that its orientation about
  // (y, x) is ex·y - ey·x - h.
  double Syy, Sxx, Sxy, Hy, Hx;
#if defined(__SSE2__)
  const __m128d p0 = _mm_loadu_pd(&C[0].Y);
  auto point = [&](std::size_t k) __attribute__((always_inline)) { return _mm_sub_pd(_mm_loadu_pd(&C[k].Y), p0); };
  __m128d syy = _mm_setzero_pd(), sxx = syy, sxy = syy, hy = syy, hx = syy;
  // Edges a → b and b → d, one a lane.
  auto pair = [&](const __m128d a, const __m128d b, const __m128d d) __attribute__((always_inline)) {
    const __m128d e1 = _mm_sub_pd(b, a), e2 = _mm_sub_pd(d, b);
    const __m128d ey = _mm_unpacklo_pd(e1, e2), ex = _mm_unpackhi_pd(e1, e2);
    const __m128d ay = _mm_unpacklo_pd(a, b), ax = _mm_unpackhi_pd(a, b);
    const __m128d h = _mm_sub_pd(_mm_mul_pd(ex, ay), _mm_mul_pd(ey, ax));
    syy = _mm_add_pd(syy, _mm_mul_pd(ey, ey));
    sxx = _mm_add_pd(sxx, _mm_mul_pd(ex, ex));
    sxy = _mm_add_pd(sxy, _mm_mul_pd(ey, ex));
    hy = _mm_add_pd(hy, _mm_mul_pd(ey, h));
    hx = _mm_add_pd(hx, _mm_mul_pd(ex, h));
  };
  // A long ring places the point as well by a quarter of its edges, two neighbours in every eight
  // (the point is only a candidate: the exact test decides).
  const std::size_t stride = n >= 4096 ? 8 : 2;
  std::size_t k = 1;
  for (; k + 1 < n; k += stride) pair(point(k - 1), point(k), point(k + 1));
  if (stride == 2) {
    const __m128d first = _mm_setzero_pd();
    if (k < n) {
      pair(point(k - 1), point(k), first);
    } else {
      pair(point(k - 1), first, first);
    }
  }
  auto both = [](const __m128d v) { return _mm_cvtsd_f64(v) + _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); };
  Syy = both(syy), Sxx = both(sxx), Sxy = both(sxy), Hy = both(hy), Hx = both(hx);
#else
  Syy = Sxx = Sxy = Hy = Hx = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const TMapCoordF& p = C[k];
    const TMapCoordF& q = C[k + 1 == n ? 0 : k + 1];
    const double ay = p.Y - C[0].Y, ax = p.X - C[0].X, ey = q.Y - p.Y, ex = q.X - p.X;
    const double h = ex * ay - ey * ax;
    Syy += ey * ey, Sxx += ex * ex, Sxy += ey * ex, Hy += ey * h, Hx += ex * h;
  }
#endif
  // The least sum of (ex·y - ey·x - h)² is where
  //   Sxx·y - Sxy·x = Hx,  Sxy·y - Syy·x = Hy.
  const double det = Sxy * Sxy - Sxx * Syy;
  if (!(std::fabs(det) > 1e-9 * Sxx * Syy)) return false;
  Centre = {C[0].Y + (Sxy * Hy - Syy * Hx) / det, C[0].X + (Sxx * Hy - Sxy * Hx) / det};
  return std::isfinite(Centre.Y) && std::isfinite(Centre.X);
}

// The sense of ring C about c from its first edge (past points equal to the first), and a few
// edges spread over the ring tried before a whole pass, from the middle of the ring on and round,
// so that a ring that is no star about c (a C, whose far half turns the other way about a point
// of its mouth) is left after an edge or two. False: a point the quick rounding does not take,
// one 2^25 mm or more from c (left before its products could overflow), an edge that does not
// turn the ring's way; the star tests then leave the ring to the general way.
[[maybe_unused]] static bool RingSenseAndSpotEdges(const TDynCoordFArray& C, const TGridPt& c, bool& Negative) {
  const std::size_t n = C.size();
  constexpr std::int64_t kFar = std::int64_t(1) << 25;
  auto near = [&](const TGridPt& p) { return std::llabs(p.Y - c.Y) < kFar && std::llabs(p.X - c.X) < kFar; };
  TGridPt g0, g1;
  if (!QuickGrid(C[0], g0)) return false;
  g1 = g0;
  for (std::size_t k = 1; k < n && g1 == g0; ++k)
    if (!QuickGrid(C[k], g1)) return false;
  if (g1 == g0 || !near(g0) || !near(g1)) return false;
  const bool negative = (g0.X - c.X) * (g1.Y - c.Y) - (g0.Y - c.Y) * (g1.X - c.X) < 0;
  const std::size_t spot = n / 16 + 1, checks = (n - 1) / spot + 1;
  for (std::size_t j = 0; j < checks; ++j) {
    const std::size_t k = (j + checks / 2) % checks * spot;
    TGridPt a, b;
    if (!QuickGrid(C[k], a) || !QuickGrid(C[k + 1 == n ? 0 : k + 1], b) || !near(a) || !near(b)) return false;
    if (a == b) continue;
    const std::int64_t ay = a.Y - c.Y, ax = a.X - c.X, by = b.Y - c.Y, bx = b.X - c.X;
    const std::int64_t o = (ax * by - ay * bx) * (negative ? -2 : 2);
    if (!(o > std::max(std::llabs(ay) + std::llabs(ax), std::llabs(by) + std::llabs(bx)))) return false;
  }
  Negative = negative;
  return true;
}

// The star test of a lone ring in one pass over its points, about the mean of at most 64 points
// spread over it (near enough the centre of a smooth ring, and the pass needs no extent): the
// pass in doubles checks that no offset from the centre reaches 2^25 mm, and the centre lies
// within 2^38 - 2^25 mm, so that every point it proves is one the quick rounding takes. False
// tells nothing: the general way decides.
bool SampledStarRing(const TDynCoordFArray& C, TWide& Twice, TGridPt* Centre, bool* Centred) {
#if defined(__SSE2__)
  const std::size_t n = C.size();
  if (n < 3) return false;
  const std::size_t step = n / 64 + 1;
  // Four sums, so that each add waits on the one four points before it.
  TPair sum[4] = {};
  std::size_t k = 0, count = 0;
  for (; k + 3 * step < n; k += 4 * step, count += 4)
    for (std::size_t l = 0; l < 4; ++l) sum[l] += TPair{C[k + l * step].Y, C[k + l * step].X};
  for (; k < n; k += step, ++count) sum[0] += TPair{C[k].Y, C[k].X};
  const TPair total = (sum[0] + sum[1]) + (sum[2] + sum[3]);
  const double sy = total[0], sx = total[1];
  constexpr std::int64_t kRoom = (std::int64_t(1) << 38) - (std::int64_t(1) << 25);
  TGridPt c;
  if (!QuickGrid({sy / static_cast<double>(count), sx / static_cast<double>(count)}, c)) return false;
  if (Centre) *Centre = c;
  if (Centred) *Centred = true;
  bool negative = false;
  if (std::llabs(c.Y) >= kRoom || std::llabs(c.X) >= kRoom || !RingSenseAndSpotEdges(C, c, negative)) return false;
  return negative ? StarPassPairs<true>(C.data(), n, c, Twice) : StarPassPairs<false>(C.data(), n, c, Twice);
#else
  (void)C, (void)Twice, (void)Centre, (void)Centred;
  return false;
#endif
}

bool TwoChainRing(const TDynCoordFArray& C, const TGridPt& Centre, TWide& Twice) {
#if defined(__SSE2__)
  const std::size_t n = C.size();
  // Offsets below 2^25 mm from a centre within 2^38 - 2^25 mm: every point is one the quick
  // rounding takes, and in doubles every product of two differences, their difference and twice
  // it are whole numbers held exactly (below 2^53), as is each orientation about the centre.
  constexpr std::int64_t kRoom = (std::int64_t(1) << 38) - (std::int64_t(1) << 25);
  constexpr double Far = 33554432.0;  // 2^25
  if (n < 3 || std::llabs(Centre.Y) >= kRoom || std::llabs(Centre.X) >= kRoom) return false;
  // The points as offsets (Y, X) from the centre, rounded as QuickGrid rounds (a coordinate not a
  // number or too far out gives an offset that fails the bound), as DisjointRingsArea takes them:
  // a point equal to the one before it left out, and so the closing points equal to the first.
  const __m128d scale = _mm_set1_pd(1000.0), shift = _mm_set1_pd(6755399441055744.0);
  const __m128d centre = _mm_set_pd(static_cast<double>(Centre.X), static_cast<double>(Centre.Y));
  const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
  const __m128d zero = _mm_setzero_pd();
  const TMapCoordF* c = C.data();
  // The shift and the centre together: both sides of the subtraction are whole numbers of
  // [2^52, 2^53) for every offset the bound keeps, where it is exact, as taking away the shift and
  // then the centre is.
  const __m128d shiftCentre = _mm_add_pd(shift, centre);
  auto at = [c, scale, shift, shiftCentre](std::size_t k) __attribute__((always_inline)) {
    return _mm_sub_pd(_mm_add_pd(_mm_mul_pd(_mm_loadu_pd(&c[k].Y), scale), shift), shiftCentre);
  };
  auto same = [](__m128d a, __m128d b) { return _mm_movemask_pd(_mm_cmpeq_pd(a, b)) == 3; };
  std::size_t end = n;
  const __m128d p0 = at(0);
  while (end > 1 && same(at(end - 1), p0)) --end;
  // The kept points, and room for the ring twice over.
  thread_local std::vector<TPair> points;
  if (points.size() < 2 * end + 2) points.resize(2 * end + 2);
  // The pairs as plain doubles (two a pair, 16-byte aligned) for the loads and stores below.
  double* const q = reinterpret_cast<double*>(points.data());
  auto ld = [q](std::size_t k) __attribute__((always_inline)) { return _mm_load_pd(q + 2 * k); };
  auto st = [q](std::size_t k, __m128d v) __attribute__((always_inline)) { _mm_store_pd(q + 2 * k, v); };
  auto cross = [](__m128d a, __m128d b) {  // a.X·b.Y - a.Y·b.X
    const __m128d p = _mm_mul_pd(a, _mm_shuffle_pd(b, b, 1));
    return _mm_cvtsd_f64(_mm_sub_pd(_mm_unpackhi_pd(p, p), p));
  };
  auto norm = [magnitude](__m128d a) {
    const __m128d s = _mm_and_pd(a, magnitude);
    return _mm_cvtsd_f64(_mm_add_sd(s, _mm_unpackhi_pd(s, s)));
  };
  // Every edge turns one way or the other about the centre, by less than a half turn, with its
  // points' pixels inside its wedge (as in the star test); the ways change twice round the ring:
  // at B the edges start to turn positively, at T negatively again. Edge k runs from point k to
  // point k + 1; two edges at a time, their ways kept as bits, with no branch but the loop's and
  // one a word of bits.
  thread_local std::vector<std::uint64_t> wayBits;
  // Beside them whether each edge's end lies below the centre's line along X (Y < 0),
  // for the count of the chains' turns below.
  const std::size_t words = end / 64 + 2;
  wayBits.assign(2 * words, 0);
  std::uint64_t* const ways = wayBits.data();
  std::uint64_t* const belows = ways + words;
  // Every offset is held to the bound by its largest coordinate, taken on the way from the
  // magnitudes the ray lengths need and checked after the pass: a point not a number fails its
  // edges' test, an infinite one the bound, and nothing taken from a ring beyond the bound is used
  // but to leave it. The orientations are summed in the two lanes of doubles, exact while no sum
  // of their magnitudes reaches 2^53, which the bound on the offsets and the edges' count hold
  // (checked below, else the sum is taken again in 64 bits).
  __m128d good = _mm_castsi128_pd(_mm_set1_epi32(-1)), farthest = zero, sums = zero;
  std::uint64_t word = 0, below = 0;
  unsigned bit = 0;
  std::size_t filled = 0;
  __m128d a = p0;
  // The points' ray lengths |Y| + |X|, the last one's in the high lane.
  __m128d la = _mm_and_pd(a, magnitude);
  la = _mm_add_pd(la, _mm_shuffle_pd(la, la, 1));
  // Edges k and k + 1, from a to b and from b to d.
  auto edges = [&](__m128d b, __m128d d) __attribute__((always_inline)) {
    const __m128d y1 = _mm_unpacklo_pd(a, b), x1 = _mm_unpackhi_pd(a, b);
    const __m128d y2 = _mm_unpacklo_pd(b, d), x2 = _mm_unpackhi_pd(b, d);
    const __m128d o = _mm_sub_pd(_mm_mul_pd(x1, y2), _mm_mul_pd(y1, x2));
    const __m128d ay2 = _mm_and_pd(y2, magnitude), ax2 = _mm_and_pd(x2, magnitude);
    const __m128d l2 = _mm_add_pd(ay2, ax2);
    const __m128d l1 = _mm_shuffle_pd(la, l2, 1);
    farthest = _mm_max_pd(farthest, _mm_max_pd(ay2, ax2));
    const __m128d ao = _mm_and_pd(o, magnitude);
    good = _mm_and_pd(good, _mm_cmpgt_pd(_mm_add_pd(ao, ao), _mm_max_pd(l1, l2)));
    // The ways and the sides as the signs' bits: an edge that passes its test has an orientation
    // other than zero, and an offset of zero is +0.
    word |= static_cast<std::uint64_t>(_mm_movemask_pd(o) ^ 3) << bit;
    below |= static_cast<std::uint64_t>(_mm_movemask_pd(y2)) << bit;
    sums = _mm_add_pd(sums, o);
    bit += 2;
    if (bit == 64) ways[filled] = word, belows[filled++] = below, word = 0, below = 0, bit = 0;
    a = d, la = l2;
  };
  // Most rings repeat no point: their points are rounded, kept and their edges tested in one
  // pass. Points m and m + 1 are points 0 and 1 again (the second edge of the last pair is edge 0
  // again where m is odd: it is tested again, and its sum and way are taken back below).
  std::size_t m = end, k = 0;
  st(0, p0);
  for (; k + 2 < end; k += 2) {
    const __m128d b = at(k + 1), d = at(k + 2);
    st(k + 1, b), st(k + 2, d);
    edges(b, d);
  }
  if (k + 1 < end) st(k + 1, at(k + 1));
  if (m < 3) return false;
  st(m, ld(0));
  st(m + 1, ld(1));
  for (; k < m; k += 2) edges(ld(k + 1), ld(k + 2));
  if (_mm_movemask_pd(good) != 3) {
    // A point equal to the one before it makes an edge of no length, which fails the test: the
    // ring again without such points, if it has any.
    std::size_t kept = 1;
    for (std::size_t i = 1; i < end; ++i) {
      const __m128d e = ld(i);
      st(kept, e);
      kept += static_cast<std::size_t>(_mm_movemask_pd(_mm_cmpneq_pd(e, ld(kept - 1))) != 0);
    }
    if (kept == end || kept < 3) return false;
    m = kept;
    sums = zero, good = _mm_castsi128_pd(_mm_set1_epi32(-1)), word = 0, below = 0, bit = 0, filled = 0;
    a = p0;
    la = _mm_and_pd(a, magnitude);
    la = _mm_add_pd(la, _mm_shuffle_pd(la, la, 1));
    std::fill(ways, ways + 2 * words, 0);
    st(m, ld(0));
    st(m + 1, ld(1));
    for (k = 0; k < m; k += 2) edges(ld(k + 1), ld(k + 2));
  }
  ways[filled] = word, belows[filled] = below;
  if (_mm_movemask_pd(good) != 3) return false;
  // Offsets of 2^25 mm or more make the products inexact: the ring is left to the general way.
  const double most = std::max(farthest[0], farthest[1]);
  if (!(most < Far)) return false;
  // Each orientation is at most 2·most² (a whole number below 2^51), and the pass summed m + 1
  // of them at most.
  std::uint64_t twice = 0;
  if (2.0 * most * most * static_cast<double>(m + 1) < 4503599627370496.0) {  // 2^52
    twice = static_cast<std::uint64_t>(static_cast<std::int64_t>(sums[0] + sums[1]));
  } else {
    for (k = 0; k < m; k += 2) {
      const __m128d y1 = _mm_unpacklo_pd(ld(k), ld(k + 1)), x1 = _mm_unpackhi_pd(ld(k), ld(k + 1));
      const __m128d y2 = _mm_unpacklo_pd(ld(k + 1), ld(k + 2)), x2 = _mm_unpackhi_pd(ld(k + 1), ld(k + 2));
      const __m128d o = _mm_sub_pd(_mm_mul_pd(x1, y2), _mm_mul_pd(y1, x2));
      twice += static_cast<std::uint64_t>(_mm_cvttsd_si64(o)) + static_cast<std::uint64_t>(_mm_cvttsd_si64(_mm_unpackhi_pd(o, o)));
    }
  }
  if (m % 2) {
    // Edge m is edge 0 again.
    twice -= static_cast<std::uint64_t>(static_cast<std::int64_t>(cross(ld(0), ld(1))));
    ways[m / 64] &= ~(std::uint64_t(1) << (m % 64));
    belows[m / 64] &= ~(std::uint64_t(1) << (m % 64));
  }
  // The changes of way round the ring: edge k turns otherwise than edge k - 1 (edge 0 than the
  // closing edge m - 1).
  const bool firstWay = ways[0] & 1, lastWay = (ways[(m - 1) / 64] >> ((m - 1) % 64)) & 1;
  std::size_t changes = firstWay != lastWay, b = 0, t = 0;
  if (firstWay != lastWay) (firstWay ? b : t) = 0;
  for (std::size_t w = 0; w * 64 < m; ++w) {
    const std::uint64_t earlier = (ways[w] << 1) | (w > 0 ? ways[w - 1] >> 63 : ways[0] & 1);
    std::uint64_t change = ways[w] ^ earlier;
    if (w * 64 + 64 > m) change &= (std::uint64_t(1) << (m - w * 64)) - 1;
    changes += static_cast<std::size_t>(__builtin_popcountll(change));
    if (changes > 2) return false;
    for (; change != 0; change &= change - 1) {
      const std::size_t e = w * 64 + static_cast<std::size_t>(__builtin_ctzll(change));
      ((ways[w] >> (e % 64)) & 1 ? b : t) = e;
    }
  }
  if (changes != 2) return false;
  // The ring twice over, so that both chains are read without wrapping round.
  std::copy(points.data(), points.data() + std::min(b + 2, m), points.data() + m);
  st(std::min(m + b + 2, 2 * m), ld(0));
  // The positive chain U from B to T in the ring's order, the negative one D from B to T against
  // it: both turn positively from B to T, the same angle but for whole turns, which the count
  // below holds under a whole turn. Every point's pixel lies inside the wedge of its two edges,
  // so no edge of its own chain meets it, and the edges of a chain cross none of their own; the
  // ends' pixels lie on the mouth's side, between the ray to T and the ray to B (2·(T × B) more
  // than either ray's length), where no edge of either chain goes.
  const __m128d B = ld(b), T = ld(t);
  if (!(2 * cross(T, B) > std::max(norm(T), norm(B)))) return false;
  const std::size_t p = t >= b ? t - b : t + m - b, r = m - p;  // the edges of U and of D
  // U's point i is point b + i of the doubled ring, D's point j is point b + m - j: U's points
  // are b .. b + p, D's b + p .. b + m in the ring's order (T to B).
  //
  // Neither chain may wind a whole turn or more. The side of the centre's line along X (Y < 0 or
  // not) changes between an edge's points only where the edge crosses that line, at most once, as
  // it turns by less than a half turn: along a chain that turns by the angle α from B the sides
  // change as often as they do at the angles from B's to B's + α, whatever the points between,
  // and a whole turn more changes them twice more. From T the turn to B is positive and under a
  // half turn (above), so from B to T it is more than a half turn and less than a whole one: the
  // sides change once along it where B and T lie on different sides, else twice (a half turn
  // cannot stay within one side), and each chain must change them so many times exactly.
  // Edge e changes them where point e + 1's side (bit e) differs from point e's (bit e - 1, the
  // closing point's for edge 0).
  const std::uint64_t lastBelow = (belows[(m - 1) / 64] >> ((m - 1) % 64)) & 1;
  std::size_t uCrossings = 0, dCrossings = 0;
  for (std::size_t w = 0; w * 64 < m; ++w) {
    std::uint64_t c = belows[w] ^ ((belows[w] << 1) | (w > 0 ? belows[w - 1] >> 63 : lastBelow));
    if (w * 64 + 64 > m) c &= (std::uint64_t(1) << (m - w * 64)) - 1;
    // Few edges cross the line: each is taken on its own (U's edges are b .. t - 1 round the ring).
    for (; c != 0; c &= c - 1) {
      const std::size_t e = w * 64 + static_cast<std::size_t>(__builtin_ctzll(c));
      ++((t > b ? e >= b && e < t : e >= b || e < t) ? uCrossings : dCrossings);
      if (uCrossings + dCrossings > 4) return false;
    }
  }
  const std::size_t turnCrossings = ((_mm_movemask_pd(B) ^ _mm_movemask_pd(T)) & 1) ? 1 : 2;
  if (uCrossings != turnCrossings || dCrossings != turnCrossings) return false;
  // The largest squared distance of a chain's points from the centre, points from .. to of the
  // doubled ring.
  auto scan = [&](std::size_t from, std::size_t to) {
    __m128d big = zero;
    std::size_t k = from;
    auto pair = [&](__m128d e0, __m128d e1) __attribute__((always_inline)) {
      const __m128d ys = _mm_unpacklo_pd(e0, e1), xs = _mm_unpackhi_pd(e0, e1);
      big = _mm_max_pd(big, _mm_add_pd(_mm_mul_pd(ys, ys), _mm_mul_pd(xs, xs)));
    };
    for (; k + 1 <= to; k += 2) pair(ld(k), ld(k + 1));
    if (k == to) pair(ld(k), ld(k));
    return std::max(big[0], big[1]);
  };
  // The chain whose middle point lies nearer the centre is taken as the near one (below); its
  // points are read here, the far chain's with its edges below (U from B's next point and D up
  // to the one before B, and B itself).
  auto squared = [](__m128d x) {
    const __m128d s = _mm_mul_pd(x, x);
    return _mm_cvtsd_f64(_mm_add_sd(s, _mm_unpackhi_pd(s, s)));
  };
  const bool uNear = squared(ld(b + p / 2)) < squared(ld(b + m - r / 2));
  const double nearMost = std::max(uNear ? scan(b + 1, b + p) : scan(b + p, b + m - 1), squared(B));
  // Whether the edges a0-a1 and b0-b1 of different chains may meet: their points each has apart
  // from the other's do not all lie with their pixels wholly on one side of the other's line (or
  // the edges' lines cross). Only the first pair shares its start (B) and only the last its end
  // (T), each edge's own point; any other equal points fail the test.
  auto nearTo = [&](__m128d a0, __m128d a1, __m128d b0, __m128d b1, bool sharedStart, bool sharedEnd) {
    const __m128d ea = _mm_sub_pd(a1, a0), eb = _mm_sub_pd(b1, b0);
    const double le = norm(ea), lf = norm(eb);
    const double s0 = cross(ea, _mm_sub_pd(b0, a0)), s1 = cross(ea, _mm_sub_pd(b1, a0));
    const double r0 = cross(eb, _mm_sub_pd(a0, b0)), r1 = cross(eb, _mm_sub_pd(a1, b0));
    if (!sharedStart && !(2 * std::fabs(s0) > le && 2 * std::fabs(r0) > lf)) return true;
    if (!sharedEnd && !(2 * std::fabs(s1) > le && 2 * std::fabs(r1) > lf)) return true;
    return !(sharedStart || sharedEnd || (s0 > 0) == (s1 > 0));
  };
  // Whether the closed extents of two edges lie apart: then they neither cross nor meet the
  // pixel of a whole point of the other.
  auto apart = [](__m128d a0, __m128d a1, __m128d b0, __m128d b1) {
    const __m128d gap = _mm_or_pd(_mm_cmplt_pd(_mm_max_pd(a0, a1), _mm_min_pd(b0, b1)),
                                  _mm_cmplt_pd(_mm_max_pd(b0, b1), _mm_min_pd(a0, a1)));
    return _mm_movemask_pd(gap) != 0;
  };
  // The chain that stays nearer the centre: every point of it, and its pixel, lies within the
  // root s of the largest squared distance of its points and half a pixel's diagonal more. An
  // edge of the other chain all of whose points lie further than (s + 2)² (its nearer end's less
  // a quarter of its squared length: along a + v·(b - a) the squared distance is (1 - v)·|a|² +
  // v·|b|² - v·(1 - v)·|b - a|²) lies with its points' pixels beyond s + 1: it meets no edge of
  // the near chain and no pixel of its points, nor do its points' pixels those edges. Only the
  // other edges of the far chain (by B and T, at least) are tested against the near chain's
  // edges whose angles overlap theirs. All these squares are whole numbers or quarters that
  // doubles hold exactly.
  const double bound = nearMost + 4 * std::sqrt(nearMost) + 8;
  thread_local std::vector<std::uint32_t> close;
  close.clear();
  {
    // The far chain's edges in the ring's order: U's from b, D's from b + p (D's edge j is edge
    // b + m - 1 - j of the doubled ring).
    const std::size_t from = uNear ? b + p : b, count = uNear ? r : p;
    const __m128d quarter = _mm_set1_pd(0.25), limit = _mm_set1_pd(bound);
    __m128d e0 = ld(from);
    __m128d s0 = _mm_mul_pd(e0, e0);
    s0 = _mm_add_pd(s0, _mm_shuffle_pd(s0, s0, 1));
    // Edges k and k + 1; Lanes 1 takes the first alone (the last edge of a chain of odd count).
    auto pair = [&](std::size_t k, int Lanes) __attribute__((always_inline)) {
      const __m128d e1 = ld(from + k + 1), e2 = ld(from + k + 2);
      const __m128d y1 = _mm_unpacklo_pd(e0, e1), x1 = _mm_unpackhi_pd(e0, e1);
      const __m128d y2 = _mm_unpacklo_pd(e1, e2), x2 = _mm_unpackhi_pd(e1, e2);
      const __m128d s2 = _mm_add_pd(_mm_mul_pd(y2, y2), _mm_mul_pd(x2, x2));
      const __m128d s1 = _mm_shuffle_pd(s0, s2, 1);
      const __m128d ey = _mm_sub_pd(y2, y1), ex = _mm_sub_pd(x2, x1);
      const __m128d least = _mm_sub_pd(_mm_min_pd(s1, s2), _mm_mul_pd(quarter, _mm_add_pd(_mm_mul_pd(ey, ey), _mm_mul_pd(ex, ex))));
      const int nearer = _mm_movemask_pd(_mm_cmple_pd(least, limit)) & Lanes;
      if (nearer) [[unlikely]] {
        if (nearer & 1) close.push_back(static_cast<std::uint32_t>(k));
        if (nearer & 2) close.push_back(static_cast<std::uint32_t>(k + 1));
      }
      e0 = e2, s0 = s2;
    };
    std::size_t k = 0;
    for (; k + 1 < count; k += 2) pair(k, 3);
    if (k < count) pair(k, 1);
  }
  // The points of each chain from B, and which way comes first: by the count of crossings every
  // angle from B grows along a chain and stays below a whole turn; x comes before y when its angle is less
  // (the half turns apart, then within one the turn from x to y).
  const std::size_t pf = uNear ? r : p, pn = uNear ? p : r;
  auto farAt = [&](std::size_t i) { return ld(uNear ? b + m - i : b + i); };
  auto nearAt = [&](std::size_t j) { return ld(uNear ? b + j : b + m - j); };
  auto half = [&](__m128d x) {
    const double w = cross(B, x);
    if (w != 0) return w < 0;
    const __m128d d = _mm_mul_pd(B, x);
    return _mm_cvtsd_f64(_mm_add_sd(d, _mm_unpackhi_pd(d, d))) < 0;
  };
  auto earlier = [&](__m128d x, __m128d y) {
    const bool hx = half(x), hy = half(y);
    return hx != hy ? hy : cross(x, y) > 0;
  };
  // The far chain's close edges in its own order from B (D's listed from T).
  if (uNear) std::reverse(close.begin(), close.end());
  std::size_t j = 0;
  for (const std::uint32_t listed : close) {
    const std::size_t i = uNear ? pf - 1 - listed : listed;
    const __m128d a0 = farAt(i), a1 = farAt(i + 1);
    // The near chain's edges from the one that does not end before a0 to the last that starts
    // before a1 (those that only touch a0's or a1's angle are tested too).
    // The first such edge: steps doubling from the last one found, then halving.
    if (j + 1 < pn && earlier(nearAt(j + 1), a0)) {
      std::size_t lo = j, step = 1;  // edge lo ends before a0
      while (lo + step < pn - 1 && earlier(nearAt(lo + step + 1), a0)) lo += step, step *= 2;
      std::size_t hi = std::min(lo + step, pn - 1);  // edge hi does not, or is the last
      while (hi - lo > 1) {
        const std::size_t mid = lo + (hi - lo) / 2;
        (earlier(nearAt(mid + 1), a0) ? lo : hi) = mid;
      }
      j = hi;
    }
    for (std::size_t e = j;; ++e) {
      const __m128d b0 = nearAt(e), b1 = nearAt(e + 1);
      // The first edges share B, the last ones T.
      if (!apart(a0, a1, b0, b1) && nearTo(a0, a1, b0, b1, i == 0 && e == 0, i + 1 == pf && e + 1 == pn)) return false;
      if (e + 1 >= pn || !earlier(b1, a1)) break;
    }
  }
  const std::int64_t sum = static_cast<std::int64_t>(twice);
  Twice = sum < 0 ? -TWide(sum) : TWide(sum);
  return true;
#else
  (void)C, (void)Centre, (void)Twice;
  return false;
#endif
}

// The star test of a lone ring straight from its coordinates, rounding each point as it comes and
// keeping none, for rings whose points all round the quick way and whose extent stays well within
// 2^30 mm (so that every product fits in 64 bits): about the mean of the coordinates, then about
// the point nearest the edges' lines (a ring of spikes: the mean of their tips strays further from
// the centre than the narrowest spike's wedge), then about the centre of their extent. The points
// are taken as DisjointRingsArea takes them (a point equal to the one before it left out, and so
// the closing points equal to the first), so a ring it proves plain has the same doubled area.
// False tells nothing: the general way decides.
bool StreamedStarRing(const TDynCoordFArray& C, TWide& Twice) {
  const std::size_t n = C.size();
  if (n < 3) return false;
  constexpr double Limit = 274877906944.0;  // 2^38 mm
  // The sums and the extent, a point's two coordinates side by side in one vector, and every
  // other point in a second one, so that each sum waits on the one before it only every other
  // point (the centre needs no particular rounding: the exact tests decide about it).
  auto load = [&](std::size_t k) { return TPair{C[k].Y, C[k].X}; };
  TPair sum[2] = {TPair{0, 0}, TPair{0, 0}}, lo[2] = {load(0), load(0)}, hi[2] = {load(0), load(0)};
  for (std::size_t k = 0; k + 1 < n; k += 2)
    for (int l = 0; l < 2; ++l) {
      const TPair p = load(k + l);
      sum[l] += p;
      lo[l] = p < lo[l] ? p : lo[l];
      hi[l] = p > hi[l] ? p : hi[l];
    }
  if (n % 2) {
    const TPair p = load(n - 1);
    sum[0] += p;
    lo[0] = p < lo[0] ? p : lo[0];
    hi[0] = p > hi[0] ? p : hi[0];
  }
  const TPair total = sum[0] + sum[1];
  const TPair low = lo[0] < lo[1] ? lo[0] : lo[1], high = hi[0] > hi[1] ? hi[0] : hi[1];
  const double y0 = low[0], x0 = low[1], y1 = high[0], x1 = high[1];
  // Not finite, or too far out or too wide for the quick rounding and 64 bits. The extremes pass
  // over a coordinate that is not a number (every comparison with it is false), the sums do not:
  // such a ring is refused here, before any of its points is rounded to an integer.
  if (!(std::isfinite(total[0]) && std::isfinite(total[1]) && std::fabs(y0) * 1000 < Limit && std::fabs(y1) * 1000 < Limit && std::fabs(x0) * 1000 < Limit &&
        std::fabs(x1) * 1000 < Limit && (y1 - y0) * 1000 < 5e8 && (x1 - x0) * 1000 < 5e8))
    return false;
  // Every coordinate is within the quick rounding's range (its extremes are): no test per point.
  auto at = [&](std::size_t k) {
    constexpr double Shift = 6755399441055744.0;  // 1.5 · 2^52, as QuickGrid
    return TGridPt{static_cast<std::int64_t>((C[k].Y * 1000.0 + Shift) - Shift),
                   static_cast<std::int64_t>((C[k].X * 1000.0 + Shift) - Shift)};
  };
  // The first edge of the ring (past the points equal to the first) gives its sense about a
  // centre.
  const TGridPt g0 = at(0);
  TGridPt g1 = g0;
  for (std::size_t k = 1; k < n && g1 == g0; ++k) g1 = at(k);
  if (g0 == g1) return false;
  // The extent on the grid holds every rounded point; a centre is taken within it.
  TGridPt gLo, gHi;
  if (!QuickGrid({y0, x0}, gLo) || !QuickGrid({y1, x1}, gHi)) return false;
#if defined(__SSE2__)
  // Rings below 2^25 mm across take the pass in doubles.
  constexpr std::int64_t kPairs = std::int64_t(1) << 25;
  const bool pairs = gHi.Y - gLo.Y < kPairs - 2 && gHi.X - gLo.X < kPairs - 2;
#endif
  auto star = [&](TGridPt c) {
    c = {std::clamp(c.Y, gLo.Y, gHi.Y), std::clamp(c.X, gLo.X, gHi.X)};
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
#if defined(__SSE2__)
    if (pairs) return sense < 0 ? StarPassPairs<true>(C.data(), n, c, Twice) : StarPassPairs<false>(C.data(), n, c, Twice);
#endif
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
  };
  TGridPt mean, middle;
  if (!QuickGrid({total[0] / static_cast<double>(n), total[1] / static_cast<double>(n)}, mean) ||
      !QuickGrid({(y0 + y1) / 2, (x0 + x1) / 2}, middle))
    return false;
  if (star(mean)) return true;
  // The area query comes here only for a ring of runs too many to pair, as a star of many spikes
  // has.
  TGridPt fit = mean;
  TMapCoordF nearest;
  if (LeastSquaresCentre(C.data(), n, nearest) && QuickGrid(nearest, fit) && fit != mean && star(fit)) return true;
  return middle != mean && middle != fit && star(middle);
}

// The runs check of a lone ring straight from its coordinates: one pass rounds each point the
// quick way into the scratch points (leaving out a point equal to the one before it and the last
// points equal to the first, as DisjointRingsArea does), sums its doubled area and finds its
// monotone runs and their blocks, which then decide it. A point the quick way does not take (not
// finite, or beyond 2^38 mm) is held at 2^40 mm, where the extent of the runs shows it: such a
// ring is Undecided, as one of too many runs, and goes the general way. RunsTried says whether
// the runs were checked.
static TRunsCheck StreamedRunsRing(const TDynCoordFArray& C, TRingScratch& S, TWide& Twice, bool& RunsTried) {
  RunsTried = false;
  const std::size_t n = C.size();
  TGridPt g0, g;
  if (n < 3 || !QuickGrid(C[0], g0)) return TRunsCheck::Undecided;
  std::size_t end = n;
  while (end > 1 && QuickGrid(C[end - 1], g) && g == g0) --end;
  std::vector<TGridPt>& P = S.Pts;
  P.resize(end + 1);
  TGridPt* q = P.data();
  const std::uint32_t blockEdges = BlockEdgesFor(end);
  std::uint64_t twice = 0;
  std::size_t m = 0;
  // The rounding as QuickGrid, both coordinates at once.
  constexpr double Limit = 274877906944.0, Held = 4 * Limit;  // 2^38 mm, 2^40 mm
  const TPair scale{1000.0, 1000.0}, shift{6755399441055744.0, 6755399441055744.0}, high{Held, Held}, low{-Held, -Held};
  const TMapCoordF* c = C.data();
  auto source = [c, scale, shift, high, low](std::size_t k) __attribute__((always_inline)) {
    const TPair r = (TPair{c[k].Y, c[k].X} * scale + shift) - shift;
#if defined(__SSE2__)
    // minpd takes its second operand where either is not a number: such goes to the top as well.
    return TPair(_mm_max_pd(_mm_min_pd(r, high), low));
#else
    const TPair h = r < high ? r : high;  // not a number goes to the top as well
    return h > low ? h : low;
#endif
  };
  // A ring of more runs than about the root of its points (a star of many spikes) is left
  // after its first few hundred points.
  if (!ScanRing<true>(g0, end, source, blockEdges, n + 256, S, q, m, twice)) return TRunsCheck::Undecided;
  std::int64_t y0 = g0.Y, y1 = g0.Y, x0 = g0.X, x1 = g0.X;
  for (const TRun& r : S.Runs) y0 = std::min(y0, r.Y0), y1 = std::max(y1, r.Y1), x0 = std::min(x0, r.X0), x1 = std::max(x1, r.X1);
  constexpr std::int64_t kLimit = std::int64_t(1) << 38, kNarrow = std::int64_t(1) << 30;
  if (!(-kLimit < y0 && y1 < kLimit && -kLimit < x0 && x1 < kLimit)) return TRunsCheck::Undecided;
  P.resize(m + 1);
  RunsTried = true;
  const TRunsCheck result = TRingRuns(q, m, S, blockEdges).Check();
  if (result == TRunsCheck::Plain) {
    // The sum wrapped round in 64 bits is the doubled area where the extent keeps that below
    // 2^61 mm²; a wider ring is summed again in 128 bits.
    if (y1 - y0 < kNarrow && x1 - x0 < kNarrow) {
      const std::int64_t t = static_cast<std::int64_t>(twice);
      Twice = t < 0 ? -TWide(t) : TWide(t);
    } else {
      P.resize(m);
      Twice = TwiceRingArea(P);
    }
  }
  return result;
}

// Rings nested about one point, as the bands of a bed around a tree or the outlines of a ring of
// lawn: each ring a star about that point (the star test proves it simple), lying in an annulus
// about it, from (a bound below) its nearest edge to its farthest point. Annuli apart by more
// than a pixel's half-diagonal keep every edge of one ring off the edges and the points' pixels
// of the others; a ring is inside exactly the rings whose inner radius exceeds its outer one
// (each ring holds the disc up to its nearest edge, being a star about the centre, and lies in
// the disc up to its farthest point). The doubled areas are exact, so the sum is what the cells
// give; the radii are doubles, with a margin far above their rounding. False tells nothing: the
// cells decide. Rings side by side mostly leave at the first ring whose extent does not hold the
// centre.
struct TRingBand {
  double Inner, Outer;
  TWide Twice;
};

// The even-odd sum of rings whose bands lie apart (see NestedStarRingsArea): false when two are
// too close for the proof.
static bool BandsApartArea(std::vector<TRingBand>& Bands, TWide& Total) {
  const std::size_t rings = Bands.size();
  std::sort(Bands.begin(), Bands.end(), [](const TRingBand& a, const TRingBand& b) { return a.Inner < b.Inner; });
  // A pixel reaches 0.71 mm from its point; the rest covers the doubles' rounding many times over.
  for (std::size_t r = 0; r + 1 < rings; ++r)
    if (!(Bands[r].Outer + 2 + 1e-9 * Bands[r + 1].Inner < Bands[r + 1].Inner)) return false;
  // The innermost ring lies inside all the others, the outermost inside none.
  Total = 0;
  for (std::size_t r = 0; r < rings; ++r) Total += (rings - 1 - r) % 2 ? -Bands[r].Twice : Bands[r].Twice;
  return true;
}

static bool NestedStarRingsArea(const std::vector<TGridPt>& Pts, const std::vector<std::size_t>& First, TGridPt c,
                                TWide& Total) {
  const std::size_t rings = First.size() - 1;
  if (rings < 2 || rings > 4096) return false;
  using TBand = TRingBand;
  std::vector<TBand> bands(rings);
  for (std::size_t r = 0; r < rings; ++r) {
    const std::span<const TGridPt> ring(Pts.data() + First[r], First[r + 1] - First[r]);
    const std::size_t n = ring.size();
    // In one pass: the extent, which must hold the centre strictly inside; the outer radius, at
    // a point; a bound of the inner one: a point of an edge a-b at t along it lies at a squared
    // distance (1 - t)·|a|² + t·|b|² - t·(1 - t)·|b - a|² from the centre, never below
    // min(|a|², |b|²) - |b - a|² / 4 (exact when the nearest point is the edge's middle, and a
    // few millimetres short for the short edges of a smooth ring). Two of each running bound,
    // for edges in turn, so that neither waits on the other.
    std::int64_t y0 = ring[0].Y, y1 = y0, x0 = ring[0].X, x1 = x0;
    double outer[2] = {0, 0}, inner[2] = {1e300, 1e300};
    auto edge = [&](const TGridPt& p, const TGridPt& q, int lane) {
      y0 = std::min(y0, q.Y), y1 = std::max(y1, q.Y), x0 = std::min(x0, q.X), x1 = std::max(x1, q.X);
      const double ay = static_cast<double>(p.Y - c.Y), ax = static_cast<double>(p.X - c.X);
      const double by = static_cast<double>(q.Y - c.Y), bx = static_cast<double>(q.X - c.X);
      const double aa = ay * ay + ax * ax, bb = by * by + bx * bx;
      const double dy = by - ay, dx = bx - ax;
      const double near = std::min(aa, bb) - 0.25 * (dy * dy + dx * dx);
      outer[lane] = std::max(outer[lane], bb);
      inner[lane] = std::min(inner[lane], near);
    };
    std::size_t k = 0;
    for (; k + 2 < n; k += 2) {
      edge(ring[k], ring[k + 1], 0);
      edge(ring[k + 1], ring[k + 2], 1);
    }
    for (; k < n; ++k) edge(ring[k], ring[k + 1 == n ? 0 : k + 1], 0);
    // Each bound is a difference of squares rounded each to a part in 2^52 of the farthest
    // point's: taken down by far more than that, it stays below the nearest edge where the two
    // nearly cancel (an edge passing close to the centre).
    const double outerSq = std::max(outer[0], outer[1]);
    const double innerSq = std::min(inner[0], inner[1]) - 1e-14 * outerSq;
    if (!(y0 < c.Y && c.Y < y1 && x0 < c.X && x1 > c.X) || !(innerSq > 0)) return false;
    constexpr std::int64_t kNarrow = std::int64_t(1) << 30;
    const bool narrow = y1 - y0 < kNarrow && x1 - x0 < kNarrow;
    if (!(narrow ? StarRingAreaIn<std::int64_t>(ring, c, bands[r].Twice) : StarRingAreaIn<TWide>(ring, c, bands[r].Twice)))
      return false;
    bands[r].Outer = std::sqrt(outerSq);
    bands[r].Inner = std::sqrt(innerSq);
  }
  return BandsApartArea(bands, Total);
}

// Rings nested about one point straight from their coordinates, for rings of the quick rounding
// within 2^25 mm of that point: the centre is the mean of at most 64 points spread over each
// ring, and one pass over each ring rounds its points, proves it a star about the centre and
// takes its band (StarPassPairs), with no table of rounded points. The points are taken as
// DisjointRingsArea takes them, so the bands and the doubled areas are those NestedStarRingsArea
// finds about the same centre, and the answer is the cells'. A few edges spread over every ring
// are tried before any pass, so that rings side by side leave early. False tells nothing: the
// general way decides.
static bool StreamedNestedRings(const TLines& Contours, TWide& Total) {
#if defined(__SSE2__)
  const std::size_t rings = Contours.size();
  if (rings < 2 || rings > 4096) return false;
  TPair sum[2] = {};
  std::size_t count = 0;
  for (const TDynCoordFArray& C : Contours) {
    const std::size_t n = C.size();
    if (n < 3) return false;
    const std::size_t step = n / 64 + 1;
    std::size_t k = 0;
    for (; k + step < n; k += 2 * step, count += 2) {
      sum[0] += TPair{C[k].Y, C[k].X};
      sum[1] += TPair{C[k + step].Y, C[k + step].X};
    }
    for (; k < n; k += step, ++count) sum[0] += TPair{C[k].Y, C[k].X};
  }
  const TPair total = sum[0] + sum[1];
  constexpr std::int64_t kRoom = (std::int64_t(1) << 38) - (std::int64_t(1) << 25);
  TGridPt c;
  if (!QuickGrid({total[0] / static_cast<double>(count), total[1] / static_cast<double>(count)}, c) ||
      std::llabs(c.Y) >= kRoom || std::llabs(c.X) >= kRoom)
    return false;
  // Each ring's sense about the centre, and the spread edges of every ring before any pass.
  thread_local std::vector<unsigned char> negatives;
  negatives.resize(rings);
  for (std::size_t r = 0; r < rings; ++r) {
    bool negative = false;
    if (!RingSenseAndSpotEdges(Contours[r], c, negative)) return false;
    negatives[r] = negative;
  }
  thread_local std::vector<TRingBand> bands;
  bands.resize(rings);
  for (std::size_t r = 0; r < rings; ++r) {
    const TDynCoordFArray& C = Contours[r];
    double inner = 0, outer = 0;
    TWide twice = 0;
    if (!(negatives[r] ? StarPassPairs<true, true>(C.data(), C.size(), c, twice, &inner, &outer)
                       : StarPassPairs<false, true>(C.data(), C.size(), c, twice, &inner, &outer)))
      return false;
    // As NestedStarRingsArea takes them down (see there).
    const double innerSq = inner - 1e-14 * outer;
    if (!(innerSq > 0)) return false;
    bands[r] = {std::sqrt(innerSq), std::sqrt(outer), twice};
  }
  return BandsApartArea(bands, Total);
#else
  (void)Contours, (void)Total;
  return false;
#endif
}

bool DisjointRingsArea(const TLines& Contours, double& Area, bool aCellsOnly) {
  Area = 0;
  TRingScratch& S = Scratch();
  // A lone ring that is a star needs no tables at all, and one of a few monotone runs is decided
  // as its points are rounded. A smooth star is a star about the mean of a few of its points, tried
  // first in one pass; then the runs (a star of many spikes leaves them after its first few
  // hundred points), then the star test about centres found from all the points.
  bool runsTried = false;
  if (Contours.size() == 1 && !aCellsOnly) {
    const TDynCoordFArray& ring = Contours[0];
    TWide twice = 0;
    TGridPt centre;
    bool centred = false;
    if (SampledStarRing(ring, twice, &centre, &centred)) {
      Area = static_cast<double>(twice) / 2e6;
      return true;
    }
    // A short ring seen from that centre as two chains (a C about a point of its mouth) costs a
    // second pass at most, less than the runs' tables; a long one has more chains, as the
    // slight turns of its points back and forth near a tip of the C add them.
    if (centred && ring.size() <= TwoChainMost && TwoChainRing(ring, centre, twice)) {
      Area = static_cast<double>(twice) / 2e6;
      return true;
    }
    switch (StreamedRunsRing(ring, S, twice, runsTried)) {
      case TRunsCheck::Plain:
        Area = static_cast<double>(twice) / 2e6;
        return true;
      case TRunsCheck::Meets:
        return false;
      case TRunsCheck::Undecided:
        break;
    }
    if (StreamedStarRing(ring, twice)) {
      Area = static_cast<double>(twice) / 2e6;
      return true;
    }
  }
  // Rings nested about one point, as the quick rounding takes them, need no table of points
  // either; what that pass leaves is rounded below and tried again about the points' mean.
  if (Contours.size() > 1 && !aCellsOnly) {
    TWide total = 0;
    if (StreamedNestedRings(Contours, total)) {
      Area = static_cast<double>(total) / 2e6;
      return true;
    }
  }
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
    const std::size_t n = pts.size();
    const TRunsCheck runs = runsTried ? TRunsCheck::Undecided : RunsCheck(pts, n, S);
    pts.resize(n);
    switch (runs) {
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
  if (rings > 1 && !aCellsOnly) {
    // The mean of the points for the centre, from the sums taken on the way where they hold (any
    // point would do for the proof; a contour emptied on the way may have left points in them).
    TGridPt c;
    if (allQuick && pts.size() < (std::size_t(1) << 24)) {
      c = {sumY / static_cast<std::int64_t>(pts.size()), sumX / static_cast<std::int64_t>(pts.size())};
    } else {
      double my = 0, mx = 0;
      for (const TGridPt& p : pts) my += static_cast<double>(p.Y), mx += static_cast<double>(p.X);
      c = {std::llround(my / static_cast<double>(pts.size())), std::llround(mx / static_cast<double>(pts.size()))};
    }
    TWide total = 0;
    if (NestedStarRingsArea(pts, first, c, total)) {
      Area = static_cast<double>(total) / 2e6;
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
