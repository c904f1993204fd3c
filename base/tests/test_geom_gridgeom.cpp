// The direct even-odd area of rings apart from one another against the sweep's answer for the same
// contours, and the contours it must leave to the sweep (touching, crossing, a point within a
// pixel of another edge, folded rings).

#include <gtest/gtest.h>

#include <cmath>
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
