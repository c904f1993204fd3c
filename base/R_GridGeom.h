#pragma once
// Geometry on the grid of whole millimetres that the area queries round to: grid points, the
// exact predicates of snap rounding in 128-bit integers (orientation, an edge meeting the pixel of
// a point, the pixel of a crossing), a uniform grid of cells over edges for finding what lies near
// what, and the even-odd area of contours that need no rounding, summed directly.
//
// The pixel of a grid point is the half-open square of a millimetre centred on it. Up to
// GridLimit millimetres none of the predicates' products leaves the 128-bit range.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/T_Coord.h"

namespace korvi {

constexpr double GridLimit = 549755813888.0;  // 2^39 mm, some 550 000 km
using TWide = __int128;

struct TGridPt {
  std::int64_t Y = 0, X = 0;
  friend bool operator==(const TGridPt& a, const TGridPt& b) { return a.Y == b.Y && a.X == b.X; }
  friend bool operator!=(const TGridPt& a, const TGridPt& b) { return !(a == b); }
  friend bool operator<(const TGridPt& a, const TGridPt& b) {
    return a.Y != b.Y ? a.Y < b.Y : a.X < b.X;
  }
};

inline bool ToGrid(const TMapCoordF& p, TGridPt& g) {
  const double y = p.Y * 1000.0, x = p.X * 1000.0;
  if (!(std::fabs(y) < GridLimit && std::fabs(x) < GridLimit)) return false;
  // Whole numbers already, up to the rounding of the product.
  g = {static_cast<std::int64_t>(y + (y < 0 ? -0.5 : 0.5)), static_cast<std::int64_t>(x + (x < 0 ? -0.5 : 0.5))};
  return true;
}

// The same double as rounding a coordinate to millimetres gives.
inline TMapCoordF FromGrid(const TGridPt& g) {
  return {static_cast<double>(g.Y) / 1000.0, static_cast<double>(g.X) / 1000.0};
}

inline TWide Orient(const TGridPt& a, const TGridPt& b, const TGridPt& c) {
  return TWide(b.X - a.X) * (c.Y - a.Y) - TWide(b.Y - a.Y) * (c.X - a.X);
}

// n / d rounded half up to a whole number, d > 0.
inline std::int64_t RoundDiv(TWide n, TWide d) {
  const TWide num = 2 * n + d, den = 2 * d;
  TWide q = num / den;
  if (num % den != 0 && num < 0) --q;
  return static_cast<std::int64_t>(q);
}

// Whether the segment a-b (ends included) meets the pixel of c, [c - ½, c + ½) on both axes.
inline bool PassesPixel(const TGridPt& a, const TGridPt& b, const TGridPt& c) {
  // The parameters t of the segment inside the pixel, in doubled coordinates so that the pixel's
  // sides are whole numbers: an interval from Lo to Hi, each end open or closed.
  TWide loN = 0, loD = 1, hiN = 1, hiD = 1;
  bool loOpen = false, hiOpen = false;
  auto lower = [&](TWide n, TWide d, bool open) {
    const TWide l = n * loD, r = loN * d;
    if (l > r || (l == r && open)) loN = n, loD = d, loOpen = open;
  };
  auto upper = [&](TWide n, TWide d, bool open) {
    const TWide l = n * hiD, r = hiN * d;
    if (l < r || (l == r && open)) hiN = n, hiD = d, hiOpen = open;
  };
  auto axis = [&](std::int64_t A, std::int64_t B, std::int64_t C) {
    const TWide a2 = 2 * TWide(A), d = 2 * (TWide(B) - A);
    const TWide x0 = 2 * TWide(C) - 1, x1 = 2 * TWide(C) + 1;
    if (d == 0) return x0 <= a2 && a2 < x1;
    if (d > 0) {
      lower(x0 - a2, d, false);
      upper(x1 - a2, d, true);
    } else {
      upper(a2 - x0, -d, false);
      lower(a2 - x1, -d, true);
    }
    return true;
  };
  if (!axis(a.X, b.X, c.X) || !axis(a.Y, b.Y, c.Y)) return false;
  const TWide l = loN * hiD, r = hiN * loD;
  return l < r || (l == r && !loOpen && !hiOpen);
}

// Whether a-b and c-d cross at a point inside both; Pixel is the grid point whose pixel holds it.
inline bool CrossPixel(const TGridPt& a, const TGridPt& b, const TGridPt& c, const TGridPt& d,
                TGridPt& Pixel) {
  const TWide o1 = Orient(a, b, c), o2 = Orient(a, b, d);
  if (!((o1 < 0 && o2 > 0) || (o1 > 0 && o2 < 0))) return false;
  TWide o3 = Orient(c, d, a), o4 = Orient(c, d, b);
  if (!((o3 < 0 && o4 > 0) || (o3 > 0 && o4 < 0))) return false;
  // The crossing is a + (b - a) · o3 / (o3 - o4).
  TWide den = o3 - o4, num = o3;
  if (den < 0) den = -den, num = -num;
  Pixel.Y = RoundDiv(TWide(a.Y) * den + num * (b.Y - a.Y), den);
  Pixel.X = RoundDiv(TWide(a.X) * den + num * (b.X - a.X), den);
  return true;
}

// A uniform grid of square cells over edges on the grid: each edge is listed in every cell that
// holds a point within two millimetres of it, so an edge meeting the pixel of a point, or
// crossing another edge, is listed in the cell of that point or crossing. A search over the cells
// looks at the edges and points near one another only, where a sweep keeps a balanced tree of
// every edge crossing each scan line.
//
// Edges along a curve (an outline of many short edges) fill few cells of their extent: cells as
// large as the extent shared out among the edges would hold dozens of edges each, and pairs in a
// cell grow with the square. There the cells are sized after the edges and numbered by the low
// bits of their row and column interleaved, into a table about twice the edge count (a "cell" is
// then a bucket: cells that share it are searched together, which the exact tests sort out); rows
// are not kept.
class TCellGrid {
public:
  // Lists the edges A[e]-B[e]. False when the cells would list them too often (edges much longer
  // than the cells) or hold too many of them together: the caller takes the sweep. With
  // aNeedRows the cells stay rows of columns, for RowEnd.
  bool Make(const std::vector<TGridPt>& A, const std::vector<TGridPt>& B, bool aNeedRows = false);

  int CellCount() const { return Hashed ? Buckets : static_cast<int>(Cols * Rows); }
  // Cells sized after the edges and found by hash (see above).
  bool IsHashed() const { return Hashed; }
  // The cell of a point; points a little outside the edges' extent go to the nearest cell.
  int Cell(const TGridPt& p) const { return Index(Row(FloorDiv(p.Y - Y0)), Col(FloorDiv(p.X - X0))); }
  // The edges listed in cell c.
  const int* Begin(int c) const { return Ids.data() + Off[static_cast<std::size_t>(c)]; }
  const int* End(int c) const { return Ids.data() + Off[static_cast<std::size_t>(c) + 1]; }
  // The cells from the one of p to the right end of its row (a grid made with aNeedRows).
  int RowEnd(const TGridPt& p) const { return static_cast<int>(Row(FloorDiv(p.Y - Y0)) * Cols + Cols); }

private:
  // Millimetres: a pixel's half, and more for the rounding of doubles.
  static constexpr std::int64_t Reach = 2;

  // The cell number along an axis, before clamping (where truncation and flooring agree): by a
  // product, not a division, and the same function for points and edges.
  std::int64_t FloorDiv(std::int64_t v) const { return static_cast<std::int64_t>(static_cast<double>(v) * Inv); }
  std::int64_t FloorDiv(double v) const { return static_cast<std::int64_t>(v * Inv); }
  std::int64_t Col(std::int64_t c) const { return std::clamp<std::int64_t>(c, 0, Cols - 1); }
  std::int64_t Row(std::int64_t r) const { return std::clamp<std::int64_t>(r, 0, Rows - 1); }
  int Index(std::int64_t r, std::int64_t c) const {
    if (!Hashed) return static_cast<int>(r * Cols + c);
    // Row and column bits interleaved, the low ones kept: neighbouring cells get near buckets, so
    // the edges of a curve are listed and searched in about their order along it (their points
    // stay in the processor's caches); cells that share a bucket lie a whole tile apart.
    return static_cast<int>((Spread(static_cast<std::uint64_t>(c)) | (Spread(static_cast<std::uint64_t>(r)) << 1)) &
                            static_cast<std::uint64_t>(Buckets - 1));
  }

  // The low 16 bits of v moved to the even bit places, a byte at a time from a table: the
  // buckets are fewer than 2^31, so no bit of a row or column above its 15th reaches an index,
  // and two lookups cost less than the five shifts and masks that move all 32 bits.
  static std::uint64_t Spread(std::uint64_t v) {
    return SpreadByte[v & 0xFF] | (static_cast<std::uint64_t>(SpreadByte[(v >> 8) & 0xFF]) << 16);
  }
  static constexpr std::array<std::uint16_t, 256> SpreadByte = [] {
    std::array<std::uint16_t, 256> t{};
    for (unsigned v = 0; v < 256; ++v) {
      unsigned s = 0;
      for (unsigned b = 0; b < 8; ++b) s |= ((v >> b) & 1u) << (2 * b);
      t[v] = static_cast<std::uint16_t>(s);
    }
    return t;
  }();

  template <class F>
  void ForCells(const TGridPt& a, const TGridPt& b, F&& f) const {
    const std::int64_t ylo = std::min(a.Y, b.Y), yhi = std::max(a.Y, b.Y);
    const std::int64_t xlo = std::min(a.X, b.X), xhi = std::max(a.X, b.X);
    const std::int64_t r0 = Row(FloorDiv(ylo - Reach - Y0)), r1 = Row(FloorDiv(yhi + Reach - Y0));
    const std::int64_t c0 = Col(FloorDiv(xlo - Reach - X0)), c1 = Col(FloorDiv(xhi + Reach - X0));
    if (r1 - r0 < 2 || c1 - c0 < 2) {
      // A short, steep or flat edge: the cells of its extent.
      for (std::int64_t r = r0; r <= r1; ++r)
        for (std::int64_t c = c0; c <= c1; ++c) f(Index(r, c));
      return;
    }
    // A long slanting edge: in each row the part within the row's band widened by the reach.
    const double ay = static_cast<double>(a.Y), by = static_cast<double>(b.Y);
    const double ax = static_cast<double>(a.X), t = static_cast<double>(b.X - a.X) / (by - ay);
    const double size = static_cast<double>(Size), oy = static_cast<double>(Y0), ox = static_cast<double>(X0);
    for (std::int64_t r = r0; r <= r1; ++r) {
      const double rd = static_cast<double>(r);
      const double b0 = std::max(static_cast<double>(ylo), oy + rd * size - Reach);
      const double b1 = std::min(static_cast<double>(yhi), oy + (rd + 1) * size + Reach);
      const double u = ax + t * (b0 - ay), v = ax + t * (b1 - ay);
      const double lo = std::max(static_cast<double>(xlo), std::min(u, v)) - Reach - ox;
      const double hi = std::min(static_cast<double>(xhi), std::max(u, v)) + Reach - ox;
      const std::int64_t from = Col(FloorDiv(lo)), to = Col(FloorDiv(hi));
      for (std::int64_t c = from; c <= to; ++c) f(Index(r, c));
    }
  }

  // The cells an edge is listed in at most, for the budget before it is listed.
  std::int64_t CellsOf(const TGridPt& a, const TGridPt& b) const {
    const std::int64_t rows = Row(FloorDiv(std::max(a.Y, b.Y) + Reach - Y0)) - Row(FloorDiv(std::min(a.Y, b.Y) - Reach - Y0)) + 1;
    const std::int64_t cols = Col(FloorDiv(std::max(a.X, b.X) + Reach - X0)) - Col(FloorDiv(std::min(a.X, b.X) - Reach - X0)) + 1;
    return rows < 3 || cols < 3 ? rows * cols : rows + cols + 2 * rows;
  }

  std::int64_t Size = 1, X0 = 0, Y0 = 0;
  double Inv = 1;
  std::int64_t Cols = 0, Rows = 0;
  bool Hashed = false;
  int Buckets = 0;
  std::vector<std::size_t> Off, Fill;
  std::vector<int> Ids;
  std::vector<std::pair<int, int>> Pending;  // (cell, edge) of the counting pass
};

// Whether the pixel of p may meet the edge a-b: the edge's line passes within the pixel's
// half-diagonal in the direction of its normal (a quick test before the exact one).
inline bool NearLine(const TGridPt& a, const TGridPt& b, const TGridPt& p) {
  if (p.X < std::min(a.X, b.X) - 1 || p.X > std::max(a.X, b.X) + 1 || p.Y < std::min(a.Y, b.Y) - 1 ||
      p.Y > std::max(a.Y, b.Y) + 1)
    return false;
  const double dx = static_cast<double>(b.X - a.X), dy = static_cast<double>(b.Y - a.Y);
  const double tx = dx * static_cast<double>(p.Y - a.Y), ty = dy * static_cast<double>(p.X - a.X);
  // The products' rounding is far below the slack for edges of any length the grid takes.
  return std::fabs(tx - ty) <= 0.5 * (std::fabs(dx) + std::fabs(dy)) + 1e-12 * (std::fabs(tx) + std::fabs(ty)) + 1e-6;
}

// The even-odd area of closed contours (points as TSweepLine takes them: rounded to millimetres,
// those not finite left out, a contour of two points or fewer empty) when no two of their edges
// cross, no point repeats and no edge meets the pixel of a point other than its own ends: then
// snap rounding leaves them as they are, each contour is a simple ring apart from the others, and
// the area is the sum of the rings' own areas, those inside an odd number of others taken away.
// False when the contours are not such (or too large for the grid): the sweep answers them.
// With aCellsOnly a lone ring too goes through the cells, not first through the tests below that
// settle most smooth rings sooner (the tests hold the ways against each other).
bool DisjointRingsArea(const TLines& Contours, double& Area, bool aCellsOnly = false);

// What the runs of a lone ring tell about it (see MonotoneRunsCheck).
enum class TRunsCheck { Plain, Meets, Undecided };

// A lone ring of grid points (three or more, none next to an equal one, the last not equal to the
// first) cut into runs of edges, each run strictly monotone along X or along Y. Two edges of one
// run that are not neighbours span apart along its axis, and neighbours reach back over neither
// point beyond their shared one, so only edges of different runs can meet: those whose closed
// extents overlap (the pixel of a whole point meets an edge only if the point lies within the
// edge's extent). Each run is cut into blocks of a few edges with their extents; of two runs
// whose extents overlap, the blocks of one that reach the other are looked up along the other's
// axis (its blocks' spans follow one another along it), and only blocks whose extents overlap
// are searched edge by edge. Plain when no two edges cross and no edge meets the pixel of a point
// other than its own ends, which is exactly what the cells check; Meets when some do; Undecided
// when the ring has too many runs for their pairs or their blocks overlap too often, and the
// cells must decide.
TRunsCheck MonotoneRunsCheck(const std::vector<TGridPt>& P);

// The doubled area of a lone ring (as DisjointRingsArea takes its points) that is a star about a
// centre found from its coordinates in one pass (the mean, the point nearest every edge's line,
// the middle of the extent), proved and summed in a second pass about it: each edge turning the
// same way about the centre with its points' pixels inside its wedge, the ring winding once. False
// tells nothing about the ring (it may be no star, or a star about no centre tried, or too large
// for the quick rounding): the general way decides.
bool StreamedStarRing(const TDynCoordFArray& C, TWide& Twice);
// The same proof in one pass, about the mean of at most 64 points spread over the ring (a smooth
// star's centre, near enough), with no pass for the extent: the ring is left when a point lies
// 2^25 mm or more from that centre along either axis. False tells nothing.
// Centre and Centred, when given, receive the centre it took and whether it took one, also when
// the proof fails.
bool SampledStarRing(const TDynCoordFArray& C, TWide& Twice, TGridPt* Centre = nullptr, bool* Centred = nullptr);

// The doubled area of a lone ring (as DisjointRingsArea takes its points) that the point Centre
// sees as two chains: every edge turning about it by less than a half turn with its points' pixels
// inside its wedge, positively from a point B to a point T and negatively from T back to B, each
// chain less than a whole turn (a C about a point of its mouth, a bean about a point beside its
// waist). The chain whose points stay nearer the point bounds how far they reach; the edges of the
// other chain that lie beyond that reach (by more than a pixel) meet none of its edges, and the
// rest (by B and T) must lie apart from the nearer chain's edges whose angles overlap theirs: the
// points of each with their pixels wholly on one side of the other's line, or their extents
// apart. Then no two edges cross and no edge meets the pixel of a point other than its own ends.
// False tells nothing (more or fewer chains, an offset of 2^25 mm or more, a pair too close for
// the test, a processor without SSE2): the general way decides.
bool TwoChainRing(const TDynCoordFArray& C, const TGridPt& Centre, TWide& Twice);
// The longest ring DisjointRingsArea tries TwoChainRing on.
constexpr std::size_t TwoChainMost = 256;

}  // namespace korvi
