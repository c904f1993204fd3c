// The direct even-odd area of rings apart from one another against the sweep's answer for the same
// contours, and the contours it must leave to the sweep (touching, crossing, a point within a
// pixel of another edge, folded rings).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/R_AreaQuery.h"
#include "base/R_GridGeom.h"
#include "base/T_SweepLine.h"

using namespace korvi;

namespace {

TMapCoordF GridP(double y, double x) { return TMapCoordF{y, x}; }

constexpr double Cy = 740000.1234, Cx = 1040000.5678;

TDynCoordFArray Circle(double y, double x, double r, int n, double wobble, std::mt19937& rng) {
  std::uniform_real_distribution<double> w(-wobble, wobble);
  TDynCoordFArray c;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n, rr = r + w(rng);
    c.push_back(GridP(y + rr * std::sin(a), x + rr * std::cos(a)));
  }
  return c;
}

double SweepArea(const TLines& Lines) {
  TSweepLine s;
  s.AddContour(Lines, true);
  return s.CrossedAreaSize();
}

TDynCoordFArray Reversed(TDynCoordFArray c) { return {c.rbegin(), c.rend()}; }

}  // namespace

TEST(GeomGridGeom, DisjointRingsSumAsTheSweepMeasures) {
  // Nested rings (holes, islands in holes), rings side by side, both senses of traversal, rings
  // of few and of many points, and rings only just over a pixel apart.
  std::mt19937 rng(7);
  struct TCase {
    const char* Name;
    TLines Lines;
  };
  std::vector<TCase> cases;
  {
    TLines nested;
    for (int k = 0; k < 7; ++k) {
      TDynCoordFArray c = Circle(Cy, Cx, 100 - 12 * k, 300, 0.3, rng);
      nested.push_back(k % 2 ? Reversed(c) : c);
    }
    cases.push_back({"nested", nested});
  }
  {
    TLines apart;
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 5; ++j) apart.push_back(Circle(Cy + 40 * i, Cx + 40 * j, 10 + i, 40 + 7 * j, 0.5, rng));
    // Two holes in one of them, one with an island.
    apart.push_back(Circle(Cy, Cx, 4, 30, 0.1, rng));
    apart.push_back(Circle(Cy + 40, Cx + 40, 3, 12, 0.1, rng));
    apart.push_back(Circle(Cy + 40, Cx + 40, 1, 6, 0.01, rng));
    cases.push_back({"apart", apart});
  }
  cases.push_back({"two millimetres apart",
                   {{GridP(Cy, Cx), GridP(Cy, Cx + 10), GridP(Cy + 10, Cx + 10), GridP(Cy + 10, Cx)},
                    {GridP(Cy + 0.002, Cx + 0.002), GridP(Cy + 0.002, Cx + 9.998), GridP(Cy + 9.998, Cx + 9.998),
                     GridP(Cy + 9.998, Cx + 0.002)}}});
  cases.push_back({"triangle and empty contours",
                   {{GridP(Cy, Cx), GridP(Cy + 3, Cx), GridP(Cy, Cx + 4)}, {GridP(Cy + 50, Cx)}, {}}});
  for (const TCase& c : cases) {
    double direct = -1;
    ASSERT_TRUE(DisjointRingsArea(c.Lines, direct)) << c.Name;
    const double sweep = SweepArea(c.Lines);
    EXPECT_NEAR(direct, sweep, 1e-9 * std::max(1.0, sweep)) << c.Name;
    EXPECT_GT(direct, 0) << c.Name;
  }
}

TEST(GeomGridGeom, RingsThatNeedRoundingAreLeftToTheSweep) {
  const TDynCoordFArray square{GridP(Cy, Cx), GridP(Cy, Cx + 10), GridP(Cy + 10, Cx + 10), GridP(Cy + 10, Cx)};
  struct TCase {
    const char* Name;
    TLines Lines;
  };
  const std::vector<TCase> cases = {
      {"crossing rings", {square, {GridP(Cy + 5, Cx + 5), GridP(Cy + 5, Cx + 15), GridP(Cy + 15, Cx + 15), GridP(Cy + 15, Cx + 5)}}},
      {"bow tie", {{GridP(Cy, Cx), GridP(Cy + 10, Cx + 10), GridP(Cy + 10, Cx), GridP(Cy, Cx + 10)}}},
      {"touching at a corner", {square, {GridP(Cy + 10, Cx + 10), GridP(Cy + 10, Cx + 20), GridP(Cy + 20, Cx + 20)}}},
      {"sharing an edge", {square, {GridP(Cy, Cx + 10), GridP(Cy, Cx + 20), GridP(Cy + 10, Cx + 20), GridP(Cy + 10, Cx + 10)}}},
      {"point on another ring's edge once rounded", {square, {GridP(Cy + 5, Cx + 10.0004), GridP(Cy + 6, Cx + 20), GridP(Cy + 4, Cx + 20)}}},
      {"point on its own ring's edge", {{GridP(Cy, Cx), GridP(Cy, Cx + 10), GridP(Cy + 10, Cx + 10), GridP(Cy, Cx + 5)}}},
      {"folded ring", {{GridP(Cy, Cx), GridP(Cy, Cx + 10), GridP(Cy, Cx + 5)}}},
      {"ring twice", {square, square}},
  };
  for (const TCase& c : cases) {
    double direct = 0;
    EXPECT_FALSE(DisjointRingsArea(c.Lines, direct)) << c.Name;
    // The query still answers them, through the sweep.
    EXPECT_NEAR(LinesAreaSize(c.Lines), SweepArea(c.Lines), 1e-9) << c.Name;
  }
}

TEST(GeomGridGeom, RandomRingsAgreeWithTheSweepWhicheverWayTheyGo) {
  // Random rings of random size anywhere in a square: often apart, often crossing or nested.
  // Whenever the direct sum answers, it agrees with the sweep.
  int answered = 0;
  for (int seed = 0; seed < 60; ++seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> pos(0, 200), rad(0.5, 40);
    std::uniform_int_distribution<int> count(1, 12), pts(3, 60);
    TLines lines;
    for (int k = count(rng); k > 0; --k)
      lines.push_back(Circle(Cy + pos(rng), Cx + pos(rng), rad(rng), pts(rng), 0.2, rng));
    double direct = 0;
    if (!DisjointRingsArea(lines, direct)) continue;
    ++answered;
    const double sweep = SweepArea(lines);
    EXPECT_NEAR(direct, sweep, 1e-9 * std::max(1.0, sweep)) << "seed " << seed;
  }
  EXPECT_GT(answered, 10);
}

namespace {

TDynCoordFArray ArcPoints(int n, double from, double to, std::mt19937& rng) {
  std::uniform_real_distribution<double> w(-0.05, 0.05);
  TDynCoordFArray c;
  for (int i = 0; i < n; ++i) {
    const double a = from + (to - from) * i / n, rr = 100 + w(rng);
    c.push_back(GridP(Cy + rr * std::sin(a), Cx + rr * std::cos(a)));
  }
  return c;
}

}  // namespace

TEST(GeomGridGeom, LongOutlinesListEachEdgeInTheCellsOfItsEnds) {
  // A lone outline of many short edges gets cells of the edges' size (found by hash): each edge
  // must still be listed in the cell of each of its ends, or the search misses what lies there.
  std::mt19937 rng(11);
  for (const TDynCoordFArray& ring : {ArcPoints(3000, 0, 2 * M_PI, rng), ArcPoints(2000, 0, M_PI, rng)}) {
    std::vector<TGridPt> a, b;
    for (std::size_t k = 0; k < ring.size(); ++k) {
      TGridPt p, q;
      ASSERT_TRUE(ToGrid(ring[k], p));
      ASSERT_TRUE(ToGrid(ring[(k + 1) % ring.size()], q));
      a.push_back(p);
      b.push_back(q);
    }
    TCellGrid grid;
    ASSERT_TRUE(grid.Make(a, b));
    EXPECT_TRUE(grid.IsHashed());
    for (std::size_t e = 0; e < a.size(); ++e)
      for (const TGridPt& p : {a[e], b[e]}) {
        const int c = grid.Cell(p);
        EXPECT_NE(std::find(grid.Begin(c), grid.End(c), static_cast<int>(e)), grid.End(c)) << e;
      }
    // Rows are kept when asked for.
    ASSERT_TRUE(grid.Make(a, b, true));
    EXPECT_FALSE(grid.IsHashed());
  }
}

TEST(GeomGridGeom, LongLoneRingsSumAsTheSweepOrAreLeftToIt) {
  std::mt19937 rng(5);
  const TDynCoordFArray circle = ArcPoints(4000, 0, 2 * M_PI, rng);
  // Half a circle closed by its diameter: one edge hundreds of cells long.
  const TDynCoordFArray half = ArcPoints(2000, 0, M_PI, rng);
  for (const TDynCoordFArray& ring : {circle, Reversed(circle), half}) {
    double direct = -1;
    ASSERT_TRUE(DisjointRingsArea({ring}, direct));
    const double sweep = SweepArea({ring});
    EXPECT_NEAR(direct, sweep, 1e-9 * sweep);
  }
  struct TCase {
    const char* Name;
    TDynCoordFArray Ring;
  };
  std::vector<TCase> cases;
  {
    TDynCoordFArray c = circle;
    // A small bow tie at the top: up and ahead, back, and down across the way up.
    const TMapCoordF p = c[999], q = c[1002];
    c[1000] = GridP(p.Y + 0.5, q.X - 0.2);
    c[1001] = GridP(p.Y + 0.5, p.X + 0.2);
    cases.push_back({"a twist", c});
  }
  {
    TDynCoordFArray c = circle;
    c[1000] = c[3000];  // the outline runs across and meets itself
    cases.push_back({"a point of the far side", c});
  }
  {
    TDynCoordFArray c = circle;
    // A level edge on whole millimetres at the top, and the tip of a spike from the far side
    // 0.4 mm below its middle: the tip's pixel holds the edge, which rounding must resolve.
    const double y = std::round(c[1000].Y * 1000) / 1000, x = c[1000].X;
    c[1000] = GridP(y, x);
    c[1001] = GridP(y, x - 0.157);
    c[2002] = GridP(y - 0.0004, x - 0.08);
    cases.push_back({"a point within a pixel of another edge", c});
  }
  for (const TCase& c : cases) {
    double direct = 0;
    EXPECT_FALSE(DisjointRingsArea({c.Ring}, direct)) << c.Name;
    EXPECT_NEAR(LinesAreaSize({c.Ring}), SweepArea({c.Ring}), 1e-9 * SweepArea({c.Ring})) << c.Name;
  }
}

namespace {

// A star about (y, x): n points at even angles, each at its own random radius within [r0, r1],
// going round `turns` times (with turns > 1 the points are taken every turns-th of n).
TDynCoordFArray StarRing(double y, double x, double r0, double r1, int n, int turns, std::mt19937& rng) {
  std::uniform_real_distribution<double> rad(r0, r1);
  TDynCoordFArray c;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * turns * i / n, rr = rad(rng);
    c.push_back(GridP(y + rr * std::sin(a), x + rr * std::cos(a)));
  }
  return c;
}

}  // namespace

TEST(GeomGridGeom, LoneRingsAroundTheirCentreSumAsTheSweepMeasures) {
  // Lone rings that every ray from their centre meets once are summed without the cells; rings of
  // a few millimetres whose spikes come within a pixel of edges further on need the sweep's
  // rounding, and stars drawn round twice (each edge turning the same way about the centre, the
  // outline crossing itself) are no simple ring at all. Both ways of traversal.
  int answered = 0, declined = 0;
  for (int seed = 0; seed < 400; ++seed) {
    std::mt19937 rng(seed);
    const int kind = seed % 4;
    TDynCoordFArray ring;
    if (kind == 0) ring = StarRing(Cy, Cx, 50, 100, 20 + seed, 1, rng);          // star, large
    if (kind == 1) ring = StarRing(Cy, Cx, 0.0005, 0.008, 5 + seed % 12, 1, rng);  // millimetres
    if (kind == 2) ring = StarRing(Cy, Cx, 0.5, 1.0, 5 + 2 * (seed % 9), 2, rng); // twice round
    if (kind == 3) ring = Circle(Cy, Cx, 0.004, 8 + seed % 30, 0.0015, rng);      // small circle
    if (seed % 8 >= 4) ring = Reversed(ring);
    const double sweep = SweepArea({ring});
    double direct = 0;
    if (DisjointRingsArea({ring}, direct)) {
      ++answered;
      EXPECT_NEAR(direct, sweep, 1e-9 * std::max(1.0, sweep)) << "seed " << seed;
      EXPECT_NE(kind, 2) << "a ring drawn twice round was summed, seed " << seed;
    } else {
      ++declined;
    }
    EXPECT_NEAR(LinesAreaSize({ring}), sweep, 1e-9 * std::max(1.0, sweep)) << "seed " << seed;
  }
  // Both ways are taken: the test means something either way.
  EXPECT_GT(answered, 100);
  EXPECT_GT(declined, 100);
  // Rings of whole millimetres, each edge turning the same way about their centre and winding
  // once, yet with a point whose pixel an edge other than its own passes through: snap rounding
  // moves them, the direct sum must not answer.
  const std::vector<std::vector<std::pair<int, int>>> nearPixel = {
      {{2, 3}, {2, -1}, {1, -2}, {-2, -2}, {-3, 0}, {-5, 1}, {-4, 1}, {-2, 3}},
      {{2, 5}, {4, 3}, {3, 2}, {-2, -2}, {-6, -1}, {-7, -1}},
      {{2, 7}, {2, 6}, {6, 5}, {1, -6}, {-2, 1}},
  };
  for (const auto& mm : nearPixel) {
    TDynCoordFArray ring;
    for (const auto& [y, x] : mm) ring.push_back(GridP(740000.0 + y / 1000.0, 1040000.0 + x / 1000.0));
    double direct = 0;
    EXPECT_FALSE(DisjointRingsArea({ring}, direct)) << mm.size() << " points";
    EXPECT_NEAR(LinesAreaSize({ring}), SweepArea({ring}), 1e-12) << mm.size() << " points";
  }
}

namespace {

// A ring of whole millimetres about (740 km, 1 040 km) as the area query takes it, and its points
// as the query finds them on the grid.
struct TMmRing {
  TDynCoordFArray Ring;
  std::vector<TGridPt> Pts;
};

TMmRing MmRing(const std::vector<TGridPt>& mm) {
  TMmRing r;
  for (const TGridPt& g : mm) {
    const TGridPt p{740000000 + g.Y, 1040000000 + g.X};
    if (!r.Pts.empty() && r.Pts.back() == p) continue;
    r.Pts.push_back(p);
  }
  while (r.Pts.size() > 1 && r.Pts.back() == r.Pts.front()) r.Pts.pop_back();
  for (const TGridPt& p : r.Pts) r.Ring.push_back(FromGrid(p));
  return r;
}

// A C of whole millimetres: an outer arc of radius r1 and an inner one of r2 about the origin,
// from -a to a, joined at their ends by straight edges; n points along each arc, each moved off it
// by up to `wobble` before rounding.
std::vector<TGridPt> CRing(double r1, double r2, double a, int n, double wobble, std::mt19937& rng) {
  std::uniform_real_distribution<double> w(-wobble, wobble);
  std::vector<TGridPt> c;
  for (int i = 0; i < n; ++i) {
    const double t = -a + 2 * a * i / (n - 1), rr = r1 + w(rng);
    c.push_back({std::llround(rr * std::sin(t)), std::llround(rr * std::cos(t))});
  }
  for (int i = 0; i < n; ++i) {
    const double t = a - 2 * a * i / (n - 1), rr = r2 + w(rng);
    c.push_back({std::llround(rr * std::sin(t)), std::llround(rr * std::cos(t))});
  }
  return c;
}

}  // namespace

TEST(GeomGridGeom, MonotoneRunsDecideAsTheCells) {
  // Small rings of whole millimetres, where edges pass within a pixel of points of other runs
  // often: C shapes whose mouth may all but close and whose arms may touch, walks out and back
  // that often meet themselves, and rings of points at rising angles about a centre with random
  // radii (after rounding often no star, with spikes whose tips come near other edges). Wherever the runs decide, the cells alone decide alike, and
  // the area of an accepted ring is the cells' own to the last bit.
  int plain = 0, meets = 0, pixelOnly = 0;
  for (int seed = 0; seed < 6000; ++seed) {
    std::mt19937 rng(seed);
    std::vector<TGridPt> mm;
    if (seed % 3 == 0) {
      // Every other C has arms a millimetre or two apart.
      std::uniform_real_distribution<double> r1(4, 40), ratio(0.3, 0.9), gap(0.8, 2.5), a(2.2, 3.1), wob(0, 1.2);
      std::uniform_int_distribution<int> n(3, 60);
      const double outer = r1(rng), inner = seed % 8 < 4 ? outer * ratio(rng) : outer - gap(rng);
      mm = CRing(outer, inner, a(rng), n(rng), wob(rng), rng);
    } else if (seed % 3 == 1) {
      // Steps of up to two millimetres, right for the first half and left for the second.
      std::uniform_int_distribution<int> n(4, 18), d(-2, 2);
      const int count = n(rng);
      TGridPt p;
      for (int i = 0; i < count; ++i) {
        mm.push_back(p);
        p.Y += d(rng);
        p.X += d(rng) + (i < count / 2 ? 1 : -1);
      }
    } else {
      std::uniform_real_distribution<double> r(0.5, 9);
      std::uniform_int_distribution<int> n(4, 40);
      const int count = n(rng);
      for (int i = 0; i < count; ++i) {
        const double t = 2 * M_PI * i / count, rr = r(rng);
        mm.push_back({std::llround(rr * std::sin(t)), std::llround(rr * std::cos(t))});
      }
    }
    if (seed % 4 >= 2) std::reverse(mm.begin(), mm.end());
    const TMmRing r = MmRing(mm);
    if (r.Pts.size() < 3) continue;
    const TRunsCheck runs = MonotoneRunsCheck(r.Pts);
    double cellsArea = -1, area = -1;
    const bool cells = DisjointRingsArea({r.Ring}, cellsArea, true);
    const bool any = DisjointRingsArea({r.Ring}, area);
    EXPECT_EQ(any, cells) << "seed " << seed;
    if (runs == TRunsCheck::Plain) {
      ++plain;
      EXPECT_TRUE(cells) << "seed " << seed;
      EXPECT_EQ(area, cellsArea) << "seed " << seed;
    } else if (runs == TRunsCheck::Meets) {
      ++meets;
      // Whether any two edges cross: if none do, only the pixel rule refuses the ring.
      const std::vector<TGridPt>& p = r.Pts;
      const std::size_t n = p.size();
      bool crossing = false;
      for (std::size_t i = 0; i < n && !crossing; ++i)
        for (std::size_t j = i + 1; j < n && !crossing; ++j) {
          TGridPt pixel;
          crossing = CrossPixel(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n], pixel);
        }
      if (!crossing) ++pixelOnly;
      EXPECT_FALSE(cells) << "seed " << seed;
    }
  }
  // Both answers are given often, and most refusals are for a point within a pixel of an edge.
  EXPECT_GT(plain, 800);
  EXPECT_GT(meets, 400);
  EXPECT_GT(pixelOnly, 300);
  // Rings that cross nowhere, where the pixel of a point at the end of one run's span along its
  // axis is met by an edge of another run whose span only touches it there: a merge that takes
  // touching spans for apart accepts them.
  const std::vector<std::vector<std::pair<int, int>>> touching = {  // (x, y) in millimetres
      {{0, 0}, {1, 1}, {0, 1}, {1, 3}, {-2, 3}},
      {{0, 0}, {1, 1}, {0, 1}, {1, 2}, {-1, 2}},
      {{0, 0}, {-1, -2}, {2, -1}, {0, -1}, {1, 0}},
      {{0, 0}, {1, 2}, {4, 0}, {1, 1}, {2, -1}},
  };
  for (const auto& xy : touching) {
    std::vector<TGridPt> mm;
    for (const auto& [x, y] : xy) mm.push_back({y, x});
    const TMmRing r = MmRing(mm);
    EXPECT_EQ(MonotoneRunsCheck(r.Pts), TRunsCheck::Meets) << xy[1].first << " " << xy[1].second;
    double area = 0;
    EXPECT_FALSE(DisjointRingsArea({r.Ring}, area, true)) << xy[1].first << " " << xy[1].second;
  }
}

TEST(GeomGridGeom, CrescentsSumAsTheSweepUnlessTheyTouch) {
  // A C of 100 m and 60 m arcs, its points within a centimetre of them: no star about its
  // points' mean, so the monotone runs decide it.
  std::mt19937 rng(3);
  for (int n : {100, 1500, 17000}) {
    const TMmRing r = MmRing(CRing(100000, 60000, 2.6, n, 10, rng));
    EXPECT_EQ(MonotoneRunsCheck(r.Pts), TRunsCheck::Plain) << n;
    double direct = -1;
    ASSERT_TRUE(DisjointRingsArea({r.Ring}, direct)) << n;
    const double sweep = SweepArea({r.Ring});
    EXPECT_NEAR(direct, sweep, 1e-9 * sweep) << n;
    double cells = -1;
    if (DisjointRingsArea({r.Ring}, cells, true)) {
      EXPECT_EQ(direct, cells) << n;
    }
  }
  // A spike from the inner arc towards an edge of the outer one, which rises three millimetres
  // for one outwards near the angle 0: a tip one millimetre below the edge's lower end lies a
  // third of a millimetre inside it, its pixel crossed by the edge, and must go to the sweep; a
  // millimetre further in it is clear. A spike out through the outer arc crosses it.
  const std::vector<TGridPt> c = CRing(100000, 60000, 2.6, 1500, 10, rng);
  const std::size_t j = 750, k = 1500 + 749;  // outer points at angle 0 and the inner one there
  struct TCase {
    const char* Name;
    TGridPt Tip;
    bool Plain;
  };
  const TGridPt e0{c[j].Y, 100000}, e1{c[j].Y + 3, 100001};
  const std::vector<TCase> cases = {
      {"tip within a pixel of the edge", {e0.Y + 1, e0.X}, false},
      {"tip a millimetre further in", {e0.Y + 1, e0.X - 1}, true},
      {"spike through the outer arc", {c[j].Y + 40, 100050}, false},
  };
  for (const TCase& t : cases) {
    std::vector<TGridPt> mm = c;
    mm[j] = e0;
    mm[j + 1] = e1;
    mm[k] = t.Tip;
    const TMmRing r = MmRing(mm);
    EXPECT_EQ(MonotoneRunsCheck(r.Pts), t.Plain ? TRunsCheck::Plain : TRunsCheck::Meets) << t.Name;
    double direct = -1, cells = -1;
    EXPECT_EQ(DisjointRingsArea({r.Ring}, direct), t.Plain) << t.Name;
    EXPECT_EQ(DisjointRingsArea({r.Ring}, cells, true), t.Plain) << t.Name;
    const double sweep = SweepArea({r.Ring});
    EXPECT_NEAR(LinesAreaSize({r.Ring}), sweep, 1e-9 * sweep) << t.Name;
    if (t.Plain) {
      EXPECT_NEAR(direct, sweep, 1e-9 * sweep) << t.Name;
    }
  }
}

TEST(GeomGridGeom, CrescentsMeetingThemselvesAreFoundWhereverTheBlocksFall) {
  // The runs are cut into blocks of 4 to 64 edges by the ring's length. A point of the inner arc
  // moved out through the outer one (its edges cross the outer arc's), or onto the middle of an
  // outer edge (that edge meets its pixel), lies at other places in the blocks of each size; one
  // moved only half way out stays apart, as do a point of the outer arc given twice (a block
  // with an edge of no length) and a stretch of it made straight (edges in one line, some of
  // them along an axis). The runs and the cells decide alike every time.
  std::mt19937 rng(11);
  struct TCase {
    const char* Name;
    int Move;  // 0 half way out, 1 through the outer arc, 2 onto an outer edge, 3 a point twice, 4 straight
    bool Plain;
  };
  const std::vector<TCase> cases = {{"half way out", 0, true},       {"through the outer arc", 1, false},
                                    {"onto an outer edge", 2, false}, {"a point twice", 3, true},
                                    {"a straight stretch", 4, true}};
  for (int n : {150, 300, 700, 1500, 20000}) {  // points of each arc
    const std::vector<TGridPt> c = CRing(100000, 60000, 2.6, n, 10, rng);
    for (int step = 0; step < 7; ++step) {
      // Outer points spread over the arc and over the blocks' offsets; the inner point at its
      // angle.
      const std::size_t j = static_cast<std::size_t>(n / 8 + step * (n / 10) + step * 5), k = 2 * n - 1 - j;
      for (const TCase& t : cases) {
        std::vector<TGridPt> mm = c;
        const TGridPt &a = c[j], &b = c[j + 1];
        if (t.Move == 0)
          mm[k] = {(c[k].Y + a.Y) / 2, (c[k].X + a.X) / 2};
        else if (t.Move == 1)
          mm[k] = {a.Y + (a.Y - c[k].Y) / 10, a.X + (a.X - c[k].X) / 10};
        else if (t.Move == 2)  // the point of the edge's middle rounded down: the middle lies in its pixel
          mm[k] = {static_cast<std::int64_t>(std::floor((a.Y + b.Y) / 2.0 + 0.5)),
                   static_cast<std::int64_t>(std::floor((a.X + b.X) / 2.0 + 0.5))};
        else if (t.Move == 4) {
          // Outer points j .. j + l evenly on one line, a whole step of millimetres apart.
          const std::int64_t l = std::min<std::int64_t>(24, n - 2 - static_cast<std::int64_t>(j));
          const std::int64_t dy = (c[j + static_cast<std::size_t>(l)].Y - a.Y) / l, dx = (c[j + static_cast<std::size_t>(l)].X - a.X) / l;
          for (std::int64_t i = 1; i <= l; ++i) mm[j + static_cast<std::size_t>(i)] = {a.Y + i * dy, a.X + i * dx};
        }
        TMmRing r = MmRing(mm);
        const std::string what = std::string(t.Name) + " at " + std::to_string(j) + " of " + std::to_string(2 * n);
        if (t.Move == 3)
          r.Ring.insert(r.Ring.begin() + static_cast<std::ptrdiff_t>(j), r.Ring[j]);
        else
          EXPECT_EQ(MonotoneRunsCheck(r.Pts), t.Plain ? TRunsCheck::Plain : TRunsCheck::Meets) << what;
        double direct = -1, cells = -1;
        EXPECT_EQ(DisjointRingsArea({r.Ring}, direct), t.Plain) << what;
        EXPECT_EQ(DisjointRingsArea({r.Ring}, cells, true), t.Plain) << what;
        if (t.Plain) {
          EXPECT_EQ(direct, cells) << what;
        }
      }
    }
  }
}

TEST(GeomGridGeom, LoneRingsSumAsTheSweepMeasuresAtEveryScale) {
  // The ways a lone ring is summed directly depend on its size and place: points below 2^38 mm
  // rounded in one step and their extent within 2^30 mm (products in 64 bits), an extent beyond
  // that (products in 128 bits), points beyond 2^38 mm (rounded through the general way), and
  // half millimetres, where the rounding goes to the even millimetre; and on its shape: a star of
  // 40 000 long spikes is a star about its centre only, not about the mean of its points, which
  // strays further from the centre than the narrowest spike's wedge. Each must answer, directly,
  // what the sweep measures.
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> rad(0.6, 1.0);
  auto star = [&](double y, double x, double r, int n) {
    TDynCoordFArray c;
    for (int i = 0; i < n; ++i) {
      const double a = 2 * M_PI * i / n, rr = r * rad(rng);
      c.push_back(GridP(y + rr * std::sin(a), x + rr * std::cos(a)));
    }
    return c;
  };
  TDynCoordFArray halves;
  for (int i = 0; i < 64; ++i) {
    const double a = 2 * M_PI * i / 64;
    // Whole and half millimetres about (1000, 2000), a few centimetres across.
    halves.push_back(GridP(1000.0 + std::round(60 * std::sin(a)) / 2000.0, 2000.0 + std::round(60 * std::cos(a)) / 2000.0));
  }
  struct TCase {
    const char* Name;
    TDynCoordFArray Ring;
  } cases[] = {
      {"a star of a few hundred metres", star(Cy, Cx, 300, 500)},
      {"a star of 1 400 km across", star(Cy, Cx, 700000, 500)},
      {"a star 300 000 km out", star(3.0e8, 3.0e8, 100, 500)},
      {"a ring on half millimetres", halves},
      {"a star of 40 000 spikes", StarRing(Cy, Cx, 500, 1000, 40000, 1, rng)},
  };
  for (const TCase& c : cases)
    for (const TDynCoordFArray& ring : {c.Ring, Reversed(c.Ring)}) {
      const double sweep = SweepArea({ring});
      double direct = 0;
      ASSERT_TRUE(DisjointRingsArea({ring}, direct)) << c.Name;
      EXPECT_NEAR(direct, sweep, 1e-9 * sweep) << c.Name;
      EXPECT_EQ(LinesAreaSize({ring}), direct) << c.Name;
    }
}

TEST(GeomGridGeom, ManyRunsAndNoCentreAreLeftToTheCells) {
  // A comb of a few hundred teeth (no point sees every edge, and its runs are too many to pair)
  // and the same with one tooth bent across its neighbour: the search for a centre finds none,
  // and the cells or the sweep answer, as the sweep measures.
  TDynCoordFArray comb;
  const int teeth = 300;
  for (int t = 0; t < teeth; ++t) {
    comb.push_back(GridP(Cy, Cx + 2.0 * t));
    comb.push_back(GridP(Cy + 50, Cx + 2.0 * t + 0.5));
    comb.push_back(GridP(Cy + 50, Cx + 2.0 * t + 1.0));
    comb.push_back(GridP(Cy + 1, Cx + 2.0 * t + 1.5));
  }
  comb.push_back(GridP(Cy - 10, Cx + 2.0 * teeth));
  comb.push_back(GridP(Cy - 10, Cx));
  TDynCoordFArray bent = comb;
  bent[4 * 100 + 1] = GridP(Cy + 50, Cx + 2.0 * 101 + 0.7);  // the tip over the next tooth
  for (const TDynCoordFArray& ring : {comb, bent}) {
    const double sweep = SweepArea({ring});
    EXPECT_NEAR(LinesAreaSize({ring}), sweep, 1e-9 * sweep);
  }
}

namespace {

// A C as the area benchmarks draw it, on whole millimetres about (740 km, 1 040 km): an outer arc
// of radius r and an inner one of 0.6 r from -150 to 150 degrees joined by half circles, n points
// evenly along it, each moved off the outline by up to `wobble` of their spacing.
TDynCoordFArray Crescent(double r, int n, double wobble, std::mt19937& rng) {
  std::uniform_real_distribution<double> w(-1, 1);
  const double a0 = 5 * M_PI / 6, r2 = 0.6 * r, half = (r - r2) / 2, rm = (r + r2) / 2;
  const double outer = 2 * a0 * r, cap = M_PI * half, inner = 2 * a0 * r2;
  const double spacing = (outer + cap + inner + cap) / n;
  TDynCoordFArray c;
  for (int i = 0; i < n; ++i) {
    double s = i * spacing, y, x;
    const double d = wobble * spacing * w(rng);
    if (s < outer) {
      y = (r + d) * std::sin(-a0 + s / r), x = (r + d) * std::cos(-a0 + s / r);
    } else if ((s -= outer) < cap) {
      y = rm * std::sin(a0) + (half + d) * std::sin(a0 + s / half), x = rm * std::cos(a0) + (half + d) * std::cos(a0 + s / half);
    } else if ((s -= cap) < inner) {
      y = (r2 - d) * std::sin(a0 - s / r2), x = (r2 - d) * std::cos(a0 - s / r2);
    } else {
      s -= inner;
      y = rm * std::sin(-a0) + (half + d) * std::sin(-a0 + M_PI + s / half);
      x = rm * std::cos(-a0) + (half + d) * std::cos(-a0 + M_PI + s / half);
    }
    c.push_back(GridP(740000 + std::round(y * 1000) / 1000, 1040000 + std::round(x * 1000) / 1000));
  }
  return c;
}

}  // namespace

TEST(GeomGridGeom, RingShapesAnswerExactlyOrAsTheSweep) {
  // Every shape the area takes a quick way for, and the ones it must not. A simple ring on whole
  // millimetres is answered with its exact doubled area on the grid halved, to the last bit, which
  // is GEOS's shoelace area of the same ring; a ring that meets itself (or is no ring) with the
  // sweep's answer, to the last bit; whatever the cells take, the quick ways take alike.
  std::mt19937 rng(17);
  enum TExpect { exExact, exSweep, exEither };
  struct TCase {
    std::string Name;
    TLines Lines;
    TExpect Expect;
  };
  std::vector<TCase> cases;
  auto mm = [](TDynCoordFArray c) {
    for (TMapCoordF& p : c) p = GridP(std::round(p.Y * 1000) / 1000, std::round(p.X * 1000) / 1000);
    return c;
  };
  auto both = [&](const std::string& name, const TDynCoordFArray& c, TExpect expect) {
    cases.push_back({name, {c}, expect});
    cases.push_back({name + ", reversed", {Reversed(c)}, expect});
  };
  both("smooth", mm(Circle(Cy, Cx, 1000, 5000, 0.2, rng)), exExact);
  both("spiky", mm(StarRing(Cy, Cx, 500, 1000, 3000, 1, rng)), exExact);
  both("long spikes", mm(StarRing(Cy, Cx, 100, 1000, 20000, 1, rng)), exExact);
  for (int n : {3, 16, 50, 100, 255, 256, 257, 511, 512, 1000, 4095, 4096, 10000, 100000}) both("crescent of " + std::to_string(n), Crescent(1000, n, 0.2, rng), exExact);
  both("crescent of 8 points", Crescent(1000, 8, 0, rng), exExact);
  // Its doubled area needs more than 64 bits.
  both("crescent of 8 000 km across", Crescent(4000000, 3000, 0.2, rng), exExact);
  {
    // A point of the inner arc on a point of the outer one, near an edge of it, and across it.
    const TDynCoordFArray c = Crescent(100, 6000, 0.1, rng);
    const std::size_t k = 1500, inner = 4800;
    TDynCoordFArray touching = c, near = c, crossing = c;
    touching[inner] = c[k];
    near[inner] = mm(TDynCoordFArray{GridP((c[k].Y + c[k + 1].Y) / 2, (c[k].X + c[k + 1].X) / 2)})[0];
    crossing[inner] = GridP(2 * c[k].Y - c[inner].Y, 2 * c[k].X - c[inner].X);
    both("crescent touching itself", touching, exSweep);
    both("crescent near itself", near, exEither);
    both("crescent crossing itself", crossing, exSweep);
  }
  cases.push_back({"crescent with a hole", {Crescent(1000, 3000, 0.2, rng), mm(Circle(Cy, Cx + 800, 50, 300, 0.1, rng))}, exEither});
  both("bow tie", {GridP(Cy, Cx), GridP(Cy + 10, Cx + 10), GridP(Cy + 10, Cx), GridP(Cy, Cx + 10)}, exSweep);
  both("star drawn twice round", mm(StarRing(Cy, Cx, 50, 100, 201, 2, rng)), exSweep);
  {
    TDynCoordFArray c = Crescent(1000, 2000, 0.2, rng), repeated;
    for (std::size_t k = 0; k < c.size(); ++k) {
      repeated.push_back(c[k]);
      if (k % 7 == 0) repeated.push_back(c[k]);
    }
    repeated.push_back(c[0]);
    repeated.push_back(c[0]);
    both("crescent with repeated points and its first point again at the end", repeated, exExact);
  }
  both("all points equal", {GridP(Cy, Cx), GridP(Cy, Cx), GridP(Cy, Cx), GridP(Cy, Cx)}, exSweep);
  both("two points", {GridP(Cy, Cx), GridP(Cy + 5, Cx + 5)}, exSweep);
  both("there and back", {GridP(Cy, Cx), GridP(Cy + 5, Cx + 5), GridP(Cy + 10, Cx + 10), GridP(Cy + 5, Cx + 5)}, exSweep);
  both("a point not a number", {GridP(Cy, Cx), GridP(Cy + 5, Cx), GridP(std::nan(""), Cx), GridP(Cy, Cx + 5)}, exEither);
  for (const TCase& c : cases) {
    const double area = LinesAreaSize(c.Lines);
    double cells = 0, direct = 0;
    const bool cellsPlain = DisjointRingsArea(c.Lines, cells, true);
    const bool plain = DisjointRingsArea(c.Lines, direct);
    if (cellsPlain) {
      EXPECT_TRUE(plain) << c.Name;
      EXPECT_EQ(direct, cells) << c.Name;
    }
    if (plain) {
      EXPECT_EQ(area, direct) << c.Name;
    }
    switch (c.Expect) {
      case exExact: {
        ASSERT_EQ(c.Lines.size(), 1u);
        TWide twice = 0;
        const TDynCoordFArray& r = c.Lines[0];
        for (std::size_t k = 0; k < r.size(); ++k) {
          TGridPt p, q;
          ASSERT_TRUE(ToGrid(r[k], p) && ToGrid(r[(k + 1) % r.size()], q));
          twice += TWide(p.X) * q.Y - TWide(q.X) * p.Y;
        }
        EXPECT_TRUE(plain) << c.Name;
        EXPECT_EQ(area, static_cast<double>(twice < 0 ? -twice : twice) / 2e6) << c.Name;
        const double geos = std::fabs(ContourSignedArea(r));
        EXPECT_NEAR(area, geos, 1e-9 * geos) << c.Name;
        break;
      }
      case exSweep:
        EXPECT_EQ(area, SweepArea(c.Lines)) << c.Name;
        break;
      case exEither:
        EXPECT_EQ(area, plain ? direct : SweepArea(c.Lines)) << c.Name;
        EXPECT_EQ(plain, cellsPlain) << c.Name;
        break;
    }
  }
}

TEST(GeomGridGeom, CrescentsMeetingThemselvesAnywhereAreLeftToTheSweep) {
  // Crescents of a few hundred, a thousand and several thousand points (the quick way cuts their
  // runs into blocks of more edges the longer the ring) with one point of the inner arc moved onto
  // a point of the outer arc, next to one of its edges, or just across it, at each place along a
  // block and a half: wherever the meeting falls in the blocks, the quick way must see it.
  std::mt19937 rng(23);
  for (int n : {300, 1200, 9000}) {
    const TDynCoordFArray c = Crescent(100, n, 0.1, rng);
    const std::size_t outer = static_cast<std::size_t>(n * 0.42);  // along the outer arc
    const std::size_t inner = static_cast<std::size_t>(n * 0.8);   // along the inner arc
    for (std::size_t k = outer; k < outer + 25; ++k)
      for (const int way : {0, 1, 2}) {
        // 0: on the outer arc's point k; 1: on the whole millimetre nearest the middle of its
        // edge k; 2: two millimetres outside that middle, so that the inner arc crosses it.
        TDynCoordFArray r = c;
        const TMapCoordF a = c[k], b = c[k + 1];
        const double my = (a.Y + b.Y) / 2 - 740000, mx = (a.X + b.X) / 2 - 1040000, len = std::hypot(my, mx);
        const double out = way == 2 ? 0.002 / len : 0;
        r[inner] = way == 0 ? a
                            : GridP(740000 + std::round(my * (1 + out) * 1000) / 1000,
                                    1040000 + std::round(mx * (1 + out) * 1000) / 1000);
        double direct = 0, cells = 0;
        const bool plain = DisjointRingsArea({r}, cells, true);
        if (way != 1) {
          EXPECT_FALSE(plain) << n << " " << k << " " << way;
        }
        EXPECT_EQ(DisjointRingsArea({r}, direct), plain) << n << " " << k << " " << way;
        const double area = LinesAreaSize({r});
        EXPECT_EQ(area, plain ? cells : SweepArea({r})) << n << " " << k << " " << way;
      }
  }
}

TEST(GeomGridGeom, StarsProvedInOnePassAnswerAsTheCells) {
  // The one-pass star test against the cells, which check every ring alike: whatever it proves
  // plain the cells find plain with the same doubled area, and whatever the cells refuse it must
  // not prove. Stars about their centre must be proved at every size, both ways round, on both of
  // its passes (rings below some 33 km across in doubles, wider ones in 64-bit integers) and
  // from every centre it tries: smooth rings about their mean, rings of many long spikes (whose
  // mean strays from the centre by more than their narrowest wedge) about the point nearest their
  // edges' lines. The rings it must leave: touching or crossing themselves, near the end too, a
  // point within a pixel of an edge, drawn twice round, and no star at all.
  std::mt19937 rng(29);
  enum TExpect { exProved, exRefused, exEither };
  struct TCase {
    std::string Name;
    TDynCoordFArray Ring;
    TExpect Expect;
  };
  std::vector<TCase> cases;
  auto both = [&](const std::string& name, const TDynCoordFArray& c, TExpect expect) {
    cases.push_back({name, c, expect});
    cases.push_back({name + ", reversed", Reversed(c), expect});
  };
  auto mm = [](TDynCoordFArray c) {
    for (TMapCoordF& p : c) p = GridP(std::round(p.Y * 1000) / 1000, std::round(p.X * 1000) / 1000);
    return c;
  };
  for (int n : {3, 4, 7, 100, 101, 1000, 10000, 100000}) {
    both("smooth of " + std::to_string(n), Circle(Cy, Cx, 1000, n, 0.2 * 2 * M_PI * 1000 / n, rng), exProved);
    if (n >= 100) both("spiky of " + std::to_string(n), StarRing(Cy, Cx, 500, 1000, n, 1, rng), exProved);
  }
  both("long spikes", StarRing(Cy, Cx, 100, 1000, 20000, 1, rng), exProved);
  both("spiky of 40 km across", StarRing(Cy, Cx, 10000, 20000, 3000, 1, rng), exProved);
  both("spiky of 200 km across", StarRing(Cy, Cx, 50000, 100000, 3000, 1, rng), exProved);
  both("spiky far out", StarRing(2.0e8, 2.5e8, 500, 1000, 3000, 1, rng), exProved);
  both("of millimetres", mm(Circle(Cy, Cx, 0.01, 12, 0.001, rng)), exEither);
  both("too wide for 64 bits", StarRing(Cy, Cx, 300000, 600000, 500, 1, rng), exRefused);
  {
    // Collinear points along the edges of a square, points repeated, the first again at the end.
    TDynCoordFArray square;
    for (int side = 0; side < 4; ++side)
      for (int i = 0; i < 25; ++i) {
        const double t = i / 25.0 * 200;
        const double y = side == 0 ? t : side == 1 ? 200 : side == 2 ? 200 - t : 0;
        const double x = side == 0 ? 0 : side == 1 ? t : side == 2 ? 200 : 200 - t;
        square.push_back(GridP(Cy + y, Cx + x));
        if (i % 5 == 0) square.push_back(GridP(Cy + y, Cx + x));
      }
    square.push_back(square[0]);
    square.push_back(square[0]);
    both("square of collinear and repeated points", square, exProved);
  }
  {
    const TDynCoordFArray s = mm(StarRing(Cy, Cx, 500, 1000, 2000, 1, rng));
    const std::size_t n = s.size();
    // A point on another point, and on the middle of an edge far along the ring.
    TDynCoordFArray onPoint = s, onEdge = s, crossingEnd = s, nearEnd = s;
    onPoint[700] = s[300];
    onEdge[700] = mm({GridP((s[300].Y + s[301].Y) / 2, (s[300].X + s[301].X) / 2)})[0];
    // The last point moved across the first edge, and onto it.
    crossingEnd[n - 1] = GridP(2 * s[1].Y - s[n - 1].Y + (s[0].Y - s[1].Y) / 2, 2 * s[1].X - s[n - 1].X + (s[0].X - s[1].X) / 2);
    nearEnd[n - 1] = mm({GridP((s[0].Y + s[1].Y) / 2, (s[0].X + s[1].X) / 2)})[0];
    both("star touching itself", onPoint, exRefused);
    both("star with a point on an edge", onEdge, exRefused);
    both("star crossing itself near the end", crossingEnd, exRefused);
    both("star with its last point on its first edge", nearEnd, exRefused);
  }
  both("star drawn twice round", StarRing(Cy, Cx, 500, 1000, 4001, 2, rng), exRefused);
  both("star drawn three times round", StarRing(Cy, Cx, 900, 1000, 3001, 3, rng), exRefused);
  both("bow tie", {GridP(Cy, Cx), GridP(Cy + 10, Cx + 10), GridP(Cy + 10, Cx), GridP(Cy, Cx + 10)}, exRefused);
  both("crescent", Crescent(1000, 1000, 0.2, rng), exRefused);
  both("there and back", {GridP(Cy, Cx), GridP(Cy + 5, Cx + 5), GridP(Cy + 10, Cx + 10), GridP(Cy + 5, Cx + 5)}, exRefused);
  both("a point not a number", {GridP(Cy, Cx), GridP(Cy + 5, Cx), GridP(std::nan(""), Cx), GridP(Cy, Cx + 5)}, exRefused);
  both("a point at infinity", {GridP(Cy, Cx), GridP(Cy + 5, Cx), GridP(HUGE_VAL, Cx), GridP(Cy, Cx + 5)}, exRefused);
  {
    // Points off a smooth ring among many that the mean of a few leaves out (every 16th of 1000
    // points is taken): far out (a spike of 150 km, whose edge between its two far points has an
    // orientation beyond what doubles hold exactly), beyond the quick rounding, not a number,
    // infinite.
    const TDynCoordFArray c = Circle(Cy, Cx, 1000, 1000, 0.2, rng);
    TDynCoordFArray far = c, farther = c, nan = c, inf = c;
    for (int k : {503, 504}) far[k] = GridP(Cy + 150000 * std::sin(2 * M_PI * k / 1000), Cx + 150000 * std::cos(2 * M_PI * k / 1000));
    farther[503] = GridP(Cy + 5e8 * std::sin(2 * M_PI * 503 / 1000), Cx + 5e8 * std::cos(2 * M_PI * 503 / 1000));
    nan[503].X = std::nan("");
    inf[503].Y = HUGE_VAL;
    both("smooth with a spike of 150 km", far, exEither);
    both("smooth with a spike beyond the quick rounding", farther, exRefused);
    both("smooth with a point not a number", nan, exRefused);
    both("smooth with a point at infinity", inf, exRefused);
  }
  for (const TCase& c : cases) {
    // The one-pass test about the mean of a few points is held to the same: what it proves is
    // what the general star test proves; it proves every smooth ring.
    TWide sampledTwice = -1, twice = -1;
    const bool sampled = SampledStarRing(c.Ring, sampledTwice);
    const bool proved = StreamedStarRing(c.Ring, twice);
    if (sampled) {
      EXPECT_TRUE(proved) << c.Name;
      EXPECT_TRUE(sampledTwice == twice) << c.Name;
    }
    if (c.Expect == exRefused) {
      EXPECT_FALSE(sampled) << c.Name;
      // Refused before any point is rounded: a point not a number or at infinity is never turned
      // into an integer.
      EXPECT_FALSE(proved) << c.Name;
    }
    if (c.Name.rfind("smooth of", 0) == 0 || c.Name.rfind("square", 0) == 0) {
      EXPECT_TRUE(sampled) << c.Name;
    }
    double cells = 0;
    // The cells refuse rings they would list too often as well (the long stars): there the
    // sweep's measure stands for them.
    const bool cellsPlain = DisjointRingsArea({c.Ring}, cells, true);
    const double sweep = SweepArea({c.Ring});
    if (proved) {
      // The exact doubled area of the ring's points on the grid.
      TWide exact = 0;
      for (std::size_t k = 0; k < c.Ring.size(); ++k) {
        TGridPt p, q;
        ASSERT_TRUE(ToGrid(c.Ring[k], p) && ToGrid(c.Ring[(k + 1) % c.Ring.size()], q)) << c.Name;
        exact += TWide(p.X) * q.Y - TWide(q.X) * p.Y;
      }
      EXPECT_TRUE(twice == (exact < 0 ? -exact : exact)) << c.Name;
      if (cellsPlain) {
        EXPECT_EQ(static_cast<double>(twice) / 2e6, cells) << c.Name;
      } else {
        EXPECT_NEAR(static_cast<double>(twice) / 2e6, sweep, 1e-9 * sweep) << c.Name;
      }
    }
    if (c.Expect == exProved) {
      EXPECT_TRUE(proved) << c.Name;
    }
    if (c.Expect == exRefused) {
      EXPECT_FALSE(proved) << c.Name;
    }
    // The area query answers as the cells or the sweep.
    const double area = LinesAreaSize({c.Ring});
    if (cellsPlain) {
      EXPECT_EQ(area, cells) << c.Name;
    } else {
      EXPECT_NEAR(area, sweep, 1e-9 * std::max(1.0, sweep)) << c.Name;
    }
  }
}

TEST(GeomGridGeom, RandomStarsProvedInOnePassAnswerAsTheCells) {
  // Random stars of a few to a few hundred points, of metres to millimetres, some with a point
  // moved at random (which may make them touch or cross themselves anywhere) or repeated: the
  // one-pass test proves only what the cells find plain, with their area, and proves most of the
  // untouched ones.
  int proved = 0, metres = 0, metresProved = 0;
  for (int seed = 0; seed < 3000; ++seed) {
    std::mt19937 rng(seed);
    const int n = 3 + seed % 300;
    const double scale = seed % 3 == 0 ? 0.02 : seed % 3 == 1 ? 2 : 200;
    TDynCoordFArray ring = StarRing(Cy, Cx, 0.5 * scale, scale, n, 1, rng);
    for (TMapCoordF& p : ring) p = GridP(std::round(p.Y * 1000) / 1000, std::round(p.X * 1000) / 1000);
    const int change = seed % 4;
    std::uniform_int_distribution<std::size_t> pick(0, ring.size() - 1);
    std::uniform_real_distribution<double> off(-scale, scale);
    if (change == 1) ring[pick(rng)] = GridP(std::round((Cy + off(rng)) * 1000) / 1000, std::round((Cx + off(rng)) * 1000) / 1000);
    if (change == 2) ring[pick(rng)] = ring[pick(rng)];
    if (change == 3) {
      const std::size_t k = pick(rng);
      ring.insert(ring.begin() + static_cast<std::ptrdiff_t>(k), ring[k]);
    }
    if (seed % 2) ring = Reversed(ring);
    TWide twice = 0;
    const bool star = StreamedStarRing(ring, twice);
    double cells = 0;
    const bool cellsPlain = DisjointRingsArea({ring}, cells, true);
    if (star) {
      ++proved;
      ASSERT_TRUE(cellsPlain) << "seed " << seed;
      ASSERT_EQ(static_cast<double>(twice) / 2e6, cells) << "seed " << seed;
    }
    // Stars of metres, untouched or with a point repeated, are stars about the centres tried.
    if (scale >= 2 && (change == 0 || change == 3)) {
      ++metres;
      metresProved += star;
    }
  }
  EXPECT_EQ(metresProved, metres);
  EXPECT_GT(proved, 1000);
}

namespace {

// A C as Crescent draws it, of radius r with its arms from -a0 to a0, n points, no wobble.
TDynCoordFArray OpenCrescent(double r, double a0, int n) {
  const double r2 = 0.6 * r, half = (r - r2) / 2, rm = (r + r2) / 2;
  const double outer = 2 * a0 * r, cap = M_PI * half, inner = 2 * a0 * r2;
  const double spacing = (outer + cap + inner + cap) / n;
  TDynCoordFArray c;
  for (int i = 0; i < n; ++i) {
    double s = i * spacing, y, x;
    if (s < outer) {
      y = r * std::sin(-a0 + s / r), x = r * std::cos(-a0 + s / r);
    } else if ((s -= outer) < cap) {
      y = rm * std::sin(a0) + half * std::sin(a0 + s / half), x = rm * std::cos(a0) + half * std::cos(a0 + s / half);
    } else if ((s -= cap) < inner) {
      y = r2 * std::sin(a0 - s / r2), x = r2 * std::cos(a0 - s / r2);
    } else {
      s -= inner;
      y = rm * std::sin(-a0) + half * std::sin(-a0 + M_PI + s / half);
      x = rm * std::cos(-a0) + half * std::cos(-a0 + M_PI + s / half);
    }
    c.push_back(GridP(740000 + std::round(y * 1000) / 1000, 1040000 + std::round(x * 1000) / 1000));
  }
  return c;
}

// A spiral of whole millimetres about (740 km, 1 040 km): out from radius r0 by `pitch` a turn
// through `turns` turns at n + 1 points, and back `gap` further out, each point of the way back a
// little short of its angle on the way out (so that neither end's edge points at the centre). A
// gap of a pitch puts the way back on the way out of the turn after.
TDynCoordFArray Spiral(double r0, double pitch, double gap, double turns, int n) {
  TDynCoordFArray c;
  auto at = [&](double t, double r) {
    return GridP(740000 + std::round(r * std::sin(2 * M_PI * t)) / 1000, 1040000 + std::round(r * std::cos(2 * M_PI * t)) / 1000);
  };
  for (int i = 0; i <= n; ++i) c.push_back(at(turns * i / n, r0 + pitch * turns * i / n));
  for (int i = n; i >= 0; --i) c.push_back(at(turns * i / n - 0.002, r0 + pitch * turns * i / n + gap));
  return c;
}

// A ring about the grid's (740 000, 1 040 000) of two chains from B, at angle 0 and 1 000 m out:
// one turning 1.75 turns out to 1 200 m (T), the other straight to T over 0.75 turns, bulging out
// to 3 000 m on the way. The first, nearer the centre, winds round more than once; the second
// leaves B inside the first one's second turn and crosses it.
TDynCoordFArray Snail(int n) {
  TDynCoordFArray c;
  auto at = [&](double t, double r) {
    return GridP(740000 + std::round(r * std::sin(2 * M_PI * t)) / 1000, 1040000 + std::round(r * std::cos(2 * M_PI * t)) / 1000);
  };
  for (int i = 0; i <= n; ++i) c.push_back(at(1.75 * i / n, 1e6 + 2e5 * i / n));
  for (int i = n / 3 - 1; i > 0; --i) {
    const double s = 3.0 * i / n;
    c.push_back(at(0.75 * s, 1e6 + 2e5 * s + 2e6 * std::sin(M_PI * s)));
  }
  return c;
}

}  // namespace

TEST(GeomGridGeom, RingsOfTwoChainsAnswerAsTheCells) {
  // Rings that a point sees as two chains, one turning about it each way (a C about a point of
  // its mouth), against the cells, which check every ring alike: whatever the two-chain test
  // proves the cells find plain with the same doubled area, and it proves no ring the cells
  // refuse. Random Cs of a few to a few hundred points, about the mean of their points and about
  // a point of their mouth, whose arms may be a millimetre or two apart, with a point of the inner
  // arm moved onto, next to or across a point of the outer one, or a point repeated.
  int proved = 0, refusedByCells = 0, untouched = 0, untouchedProved = 0;
  for (int seed = 0; seed < 4000; ++seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> r1(6, 3000), ratio(0.3, 0.9), gap(0.8, 2.5), a(1.8, 3.1), wob(0, 0.45);
    std::uniform_int_distribution<int> count(2, 130);
    const double outer = r1(rng), inner = seed % 5 == 0 ? outer - gap(rng) : outer * ratio(rng);
    const int n = count(rng);
    const double angle = a(rng);
    std::vector<TGridPt> mm = CRing(outer, inner, angle, n, wob(rng) * 2 * angle * inner / n, rng);
    const int change = seed % 4;
    std::uniform_int_distribution<std::size_t> pick(0, mm.size() - 1);
    if (change == 1) {
      const std::size_t k = pick(rng) % static_cast<std::size_t>(n);
      const std::size_t j = static_cast<std::size_t>(n) + pick(rng) % static_cast<std::size_t>(n);
      std::uniform_int_distribution<int> d(-2, 2);
      mm[j] = {mm[k].Y + d(rng), mm[k].X + d(rng)};
    }
    if (change == 2) {
      const std::size_t k = pick(rng);
      mm.insert(mm.begin() + static_cast<std::ptrdiff_t>(k), mm[k]);
    }
    if (seed % 2) std::reverse(mm.begin(), mm.end());
    const TMmRing r = MmRing(mm);
    if (r.Pts.size() < 3) continue;
    double cells = 0;
    const bool cellsPlain = DisjointRingsArea({r.Ring}, cells, true);
    refusedByCells += !cellsPlain;
    TWide ignored = 0;
    TGridPt mean;
    bool centred = false;
    SampledStarRing(r.Ring, ignored, &mean, &centred);
    ASSERT_TRUE(centred) << "seed " << seed;
    // A point of the mouth a little off the arcs' centre, so that no end edge points at it.
    const TGridPt mouth{740000000 + std::llround(0.01 * outer), 1040000000 - std::llround(0.05 * inner)};
    bool any = false;
    for (const TGridPt& centre : {mean, mouth}) {
      TWide twice = -1;
      if (!TwoChainRing(r.Ring, centre, twice)) continue;
      any = true;
      ++proved;
      ASSERT_TRUE(cellsPlain) << "seed " << seed;
      ASSERT_EQ(static_cast<double>(twice) / 2e6, cells) << "seed " << seed;
    }
    // An untouched C of metres with its arms well apart is proved about one of them.
    if (change == 0 && seed % 5 != 0 && outer > 100 && n >= 8) {
      ++untouched;
      untouchedProved += any;
    }
    const double area = LinesAreaSize({r.Ring});
    if (cellsPlain) {
      EXPECT_EQ(area, cells) << "seed " << seed;
    } else {
      EXPECT_EQ(area, SweepArea({r.Ring})) << "seed " << seed;
    }
  }
  EXPECT_GT(proved, 1000);
  EXPECT_GT(refusedByCells, 300);
  EXPECT_GT(untouchedProved, untouched * 9 / 10);
}

TEST(GeomGridGeom, TwoChainTestRefusesWhatItCannotProve) {
  // A C about the mean of its points is two chains; rings changed from it, or seen from another
  // point, that the test must refuse (those that meet themselves would be taken without the check
  // named: the pair test or the ray test), and the area query's answer for each: the cells' where
  // they find the ring plain, else the sweep's. (The check of the ends' pixels is held by the
  // random Cs above, whose mouths close.)
  const TDynCoordFArray c = OpenCrescent(100, 5 * M_PI / 6, 120);
  const std::size_t k = 30, j = 93;  // a point of the outer arc and the inner one at about its angle
  TDynCoordFArray touching = c, near = c, crossing = c;
  touching[j] = c[k];
  near[j] = GridP(std::round((c[k].Y + c[k + 1].Y) * 500) / 1000, std::round((c[k].X + c[k + 1].X) * 500) / 1000);
  crossing[j] = GridP(2 * c[k].Y - c[j].Y, 2 * c[k].X - c[j].X);
  struct TCase {
    const char* Name;
    TDynCoordFArray Ring;
    bool Proved, CellsPlain;
    TGridPt Centre;  // none: the mean of its points
  };
  const TGridPt inside{740000000, 1040000000 + 80000};
  std::vector<TCase> cases = {
      {"C", c, true, true, {}},
      {"C with a point on another (pair test)", touching, false, false, {}},
      {"C with a point on an edge of the other arm (pair test)", near, false, false, {}},
      {"C with a point across the other arm (pair test)", crossing, false, false, {}},
      {"C whose arms' ends overlap", OpenCrescent(100, M_PI - 0.1, 400), false, false, {}},
      {"spiral back along its way out (ray test)", Spiral(200, 9, 9, 1.7, 120), false, false, {}},
      {"spiral back clear of itself", Spiral(200, 9, 4, 1.7, 120), false, true, {}},
      {"C about a point inside it", c, false, true, inside},
      // Only the ray test of the chain nearer the centre finds it winding round twice.
      {"snail whose nearer chain winds round twice", Snail(240), false, false, TGridPt{740000000, 1040000000}},
  };
  {
    // About one of its own points: its edges there point at the centre.
    TGridPt g;
    ASSERT_TRUE(ToGrid(c[10], g));
    cases.push_back({"C about a point of its own", c, false, true, g});
  }
  for (const TCase& t : cases)
    for (const TDynCoordFArray& ring : {t.Ring, Reversed(t.Ring)}) {
      TGridPt centre = t.Centre;
      if (centre == TGridPt{}) {
        TWide ignored = 0;
        bool centred = false;
        SampledStarRing(ring, ignored, &centre, &centred);
        ASSERT_TRUE(centred) << t.Name;
      }
      double cells = 0;
      EXPECT_EQ(DisjointRingsArea({ring}, cells, true), t.CellsPlain) << t.Name;
      TWide twice = -1;
      EXPECT_EQ(TwoChainRing(ring, centre, twice), t.Proved) << t.Name;
      if (t.Proved) {
        EXPECT_EQ(static_cast<double>(twice) / 2e6, cells) << t.Name;
      }
      EXPECT_EQ(LinesAreaSize({ring}), t.CellsPlain ? cells : SweepArea({ring})) << t.Name;
    }
  // About the C's own centre, a point of its outer arc moved straight out from it keeps the two
  // chains: 30 km out it is proved, 40 km out (an offset beyond 2^25 mm, where the products in
  // doubles need no longer be exact) it is left, as is a point not a number there.
  TGridPt centre;
  bool centred = false;
  TWide ignored = 0;
  SampledStarRing(c, ignored, &centre, &centred);
  ASSERT_TRUE(centred);
  for (const double out : {30000.0, 40000.0, std::nan("")}) {
    const TMapCoordF mid = FromGrid(centre);
    TDynCoordFArray moved = c;
    const double dy = c[10].Y - mid.Y, dx = c[10].X - mid.X, len = std::hypot(dy, dx);
    moved[10] = GridP(std::round((mid.Y + dy / len * out) * 1000) / 1000, std::round((mid.X + dx / len * out) * 1000) / 1000);
    TWide twice = -1;
    const bool proved = TwoChainRing(moved, centre, twice);
    EXPECT_EQ(proved, out == 30000.0) << out;
    double cells = 0;
    if (proved) {
      ASSERT_TRUE(DisjointRingsArea({moved}, cells, true)) << out;
      EXPECT_EQ(static_cast<double>(twice) / 2e6, cells) << out;
    }
  }
}

TEST(GeomGridGeom, TwoChainTestCountsTheTurnsWhereverTheRingLies) {
  // The chains' turns are counted by their crossings of the centre's line along X, so the answer
  // must not depend on where that line meets the ring: a C, a spiral strip that winds 1.7 turns
  // clear of itself, and the snail, each turned about the arcs' centre by 0 to 360 degrees (every
  // quarter turn among them, where points fall on the line), seen from the mean of their points
  // and from the arcs' centre, in both orders. What the test proves the cells find plain with the
  // same doubled area; it proves no ring that winds round more than once, and the C from its mean
  // wherever it lies.
  auto turned = [](const TDynCoordFArray& c, double degrees) {
    const double a = degrees * M_PI / 180, cs = std::cos(a), sn = std::sin(a);
    TDynCoordFArray t;
    for (const TMapCoordF& p : c) {
      const double y = p.Y - 740000, x = p.X - 1040000;
      t.push_back(GridP(740000 + std::round((y * cs + x * sn) * 1000) / 1000, 1040000 + std::round((x * cs - y * sn) * 1000) / 1000));
    }
    return t;
  };
  struct TShape {
    const char* Name;
    TDynCoordFArray Ring;
    bool Winds;
  };
  const TShape shapes[] = {
      {"C", OpenCrescent(100, 5 * M_PI / 6, 120), false},
      {"wide C", OpenCrescent(100, M_PI - 0.3, 90), false},
      {"spiral strip of 1.7 turns", Spiral(200, 9, 4, 1.7, 120), true},
      {"snail", Snail(240), true},
  };
  const TGridPt arcs{740000000, 1040000000};
  int meanProved = 0, meanTried = 0;
  for (const TShape& s : shapes)
    for (int step = 0; step < 48; ++step)
      for (const bool reversed : {false, true}) {
        const double degrees = 7.5 * step;
        const TDynCoordFArray ring = reversed ? Reversed(turned(s.Ring, degrees)) : turned(s.Ring, degrees);
        double cells = 0;
        const bool cellsPlain = DisjointRingsArea({ring}, cells, true);
        TWide ignored = 0;
        TGridPt mean;
        bool centred = false;
        SampledStarRing(ring, ignored, &mean, &centred);
        ASSERT_TRUE(centred) << s.Name << " " << degrees;
        for (const TGridPt& centre : {mean, arcs}) {
          TWide twice = -1;
          const bool proved = TwoChainRing(ring, centre, twice);
          if (centre == mean && !s.Winds) ++meanTried, meanProved += proved;
          EXPECT_FALSE(proved && s.Winds) << s.Name << " " << degrees;
          if (!proved) continue;
          ASSERT_TRUE(cellsPlain) << s.Name << " " << degrees;
          EXPECT_EQ(static_cast<double>(twice) / 2e6, cells) << s.Name << " " << degrees;
        }
        EXPECT_EQ(LinesAreaSize({ring}), cellsPlain ? cells : SweepArea({ring})) << s.Name << " " << degrees;
      }
  EXPECT_EQ(meanProved, meanTried);
}

TEST(GeomGridGeom, RingsNestedAboutOnePointAnswerAsTheCells) {
  // Rings around one point are summed from their bands about it when the bands lie apart; what
  // that cannot prove (bands too close, a ring that is no star about the point, rings side by
  // side, rings that meet) goes to the cells. Either way the answer is the cells' to the bit.
  std::mt19937 rng(11);
  auto wavy = [](double y, double x, double r, double amp, int waves, double phase, int n) {
    TDynCoordFArray c;
    for (int i = 0; i < n; ++i) {
      const double a = 2 * M_PI * i / n, rr = r + amp * std::sin(waves * a + phase);
      c.push_back(GridP(y + rr * std::sin(a), x + rr * std::cos(a)));
    }
    return c;
  };
  auto square = [](double y, double x, double h) {
    return TDynCoordFArray{GridP(y - h, x - h), GridP(y - h, x + h), GridP(y + h, x + h), GridP(y + h, x - h)};
  };
  // A C about the centre: no star about it.
  TDynCoordFArray c;
  for (int i = 0; i <= 40; ++i) {
    const double a = 0.3 + (2 * M_PI - 0.6) * i / 40;
    c.push_back(GridP(Cy + 20 * std::sin(a), Cx + 20 * std::cos(a)));
  }
  for (int i = 40; i >= 0; --i) {
    const double a = 0.3 + (2 * M_PI - 0.6) * i / 40;
    c.push_back(GridP(Cy + 15 * std::sin(a), Cx + 15 * std::cos(a)));
  }
  struct TCase {
    std::string Name;
    TLines Lines;
    bool Answers;  // whether the rings go without the sweep at all
  };
  std::vector<TCase> cases;
  {
    TLines bands;
    for (int k = 0; k < 20; ++k) bands.push_back(wavy(Cy, Cx, 100 - 4.0 * k, 0.8, 7, k, 500));
    cases.push_back({"twenty wavy bands", bands, true});
  }
  cases.push_back({"a bed around a tree", {Circle(Cy, Cx, 3, 60, 0.05, rng), Reversed(Circle(Cy, Cx, 0.6, 24, 0.02, rng))}, true});
  cases.push_back({"squares in squares, both senses", {square(Cy, Cx, 10), Reversed(square(Cy, Cx, 6)), square(Cy, Cx, 2)}, true});
  cases.push_back({"the inner ring off the centre", {Circle(Cy, Cx, 50, 200, 0.1, rng), Circle(Cy + 30, Cx, 5, 40, 0.1, rng)}, true});
  // Bands of fine polygons apart by a few millimetres (summed from the bands), and by two (the
  // points rounded to millimetres bring the bands within the margin, yet keep the rings apart).
  cases.push_back({"bands six millimetres apart", {Circle(Cy, Cx, 10, 2000, 0, rng), Circle(Cy, Cx, 9.994, 2000, 0, rng)}, true});
  cases.push_back({"bands two millimetres apart", {Circle(Cy, Cx, 10, 2000, 0, rng), Circle(Cy, Cx, 9.998, 2000, 0, rng)}, true});
  cases.push_back({"squares whose bands overlap", {square(Cy, Cx, 10), square(Cy, Cx, 9.997)}, true});
  cases.push_back({"bands overlapping, rings apart", {wavy(Cy, Cx, 10, 1, 5, 0, 200), wavy(Cy, Cx, 9, 1, 5, 0.1, 200)}, true});
  cases.push_back({"a C inside a ring", {Circle(Cy, Cx, 40, 100, 0.1, rng), c}, true});
  cases.push_back({"rings side by side", {Circle(Cy, Cx, 5, 40, 0.1, rng), Circle(Cy, Cx + 20, 5, 40, 0.1, rng)}, true});
  cases.push_back({"crossing bands", {wavy(Cy, Cx, 10, 1, 5, 0, 200), wavy(Cy, Cx, 10, 1, 5, 2, 200)}, false});
  cases.push_back({"a ring twice", {square(Cy, Cx, 10), square(Cy, Cx, 10)}, false});
  cases.push_back({"inner corner on the outer edge", {square(Cy, Cx, 10), {GridP(Cy - 10, Cx), GridP(Cy, Cx + 5), GridP(Cy + 5, Cx - 5)}}, false});
  {
    TLines far;
    for (int k = 0; k < 4; ++k) far.push_back(wavy(-5e7, 9e7, 400 - 90.0 * k, 2, 9, k, 300));
    cases.push_back({"far from the origin", far, true});
  }
  {
    // The rings as an area object hands them over, closed, and with points repeated; rings
    // wider than the pass in doubles takes (kilometres of offsets from the centre); a ring of no
    // points among them; a point not a number.
    TLines closed, doubled, wide, withEmpty, withNan;
    for (int k = 0; k < 6; ++k) {
      TDynCoordFArray r = wavy(Cy, Cx, 60 - 7.0 * k, 1.5, 5, k, 120);
      if (k % 2) r = Reversed(r);
      TDynCoordFArray d;
      for (const TMapCoordF& p : r) d.insert(d.end(), {p, p});
      doubled.push_back(d);
      withEmpty.push_back(r);
      withNan.push_back(r);
      r.push_back(r.front());
      r.push_back(r.front());
      closed.push_back(r);
      wide.push_back(wavy(Cy, Cx, 40000 - 3000.0 * k, 20, 5, k, 400));
    }
    withEmpty.insert(withEmpty.begin() + 2, TDynCoordFArray{});
    withNan[3][17].Y = std::numeric_limits<double>::quiet_NaN();
    cases.push_back({"closed bands", closed, true});
    cases.push_back({"bands of repeated points", doubled, true});
    cases.push_back({"bands tens of kilometres across", wide, true});
    cases.push_back({"bands and an empty ring", withEmpty, true});
    cases.push_back({"bands, a point not a number", withNan, true});
  }
  for (const TCase& t : cases) {
    double quick = -1, cells = -1;
    const bool quickOk = DisjointRingsArea(t.Lines, quick);
    const bool cellsOk = DisjointRingsArea(t.Lines, cells, true);
    EXPECT_EQ(quickOk, t.Answers) << t.Name;
    ASSERT_EQ(quickOk, cellsOk) << t.Name;
    if (!quickOk) continue;
    EXPECT_EQ(quick, cells) << t.Name;
    // The sweep sums in doubles: near the rings' own areas' rounding when the bands are thin.
    EXPECT_NEAR(quick, SweepArea(t.Lines), 1e-6 * std::max(1.0, quick)) << t.Name;
  }
}
