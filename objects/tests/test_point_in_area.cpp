#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/R_AreaQuery.h"
#include "objects/R_PointInArea.h"
#include "objects/T_ObjPoint.h"

using namespace korvi;

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

// Points are written (x, y); TMapCoordF keeps Y first.
TMapCoordF P(double X, double Y) { return TMapCoordF{Y, X}; }

TDynCoordFArray Square(double X, double Y, double Side) {
  return {P(X, Y), P(X + Side, Y), P(X + Side, Y + Side), P(X, Y + Side)};
}

struct TCase {
  const char* Name;
  TLines Area;
  TMapCoordF Point;
  bool Inside;
};

// The boundary rules the sweep answers with, each written down: the edge test must give them too.
TEST(PointInAreaEdges, AnswersAsTheSweepOnBoundariesHolesAndDegenerateRings) {
  const TDynCoordFArray diamond{P(5, 0), P(10, 5), P(5, 10), P(0, 5)};
  const std::vector<TCase> cases = {
      {"inside a square", {Square(0, 0, 10)}, P(3, 4), true},
      {"outside a square", {Square(0, 0, 10)}, P(11, 4), false},
      {"on the left edge", {Square(0, 0, 10)}, P(0, 4), true},
      {"on the right edge", {Square(0, 0, 10)}, P(10, 4), true},
      {"on the bottom edge", {Square(0, 0, 10)}, P(4, 0), true},
      {"on the top edge", {Square(0, 0, 10)}, P(4, 10), true},
      {"a bottom corner", {Square(0, 0, 10)}, P(0, 0), true},
      {"a top corner", {Square(0, 0, 10)}, P(10, 10), true},
      {"level with the top edge, beside it", {Square(0, 0, 10)}, P(12, 10), false},
      {"the closing edge", {TDynCoordFArray{P(0, 0), P(10, 0), P(10, 10), P(0, 10), P(0, 0)}}, P(0, 6), true},
      {"a diamond's bottom vertex", {diamond}, P(5, 0), true},
      {"a diamond's side vertex", {diamond}, P(0, 5), true},
      // The top vertex closes no strip of the sweep and no horizontal edge holds it.
      {"a diamond's top vertex", {diamond}, P(5, 10), false},
      {"on a slanted edge", {diamond}, P(7.5, 2.5), true},
      {"just off a slanted edge", {diamond}, P(7.6, 2.5), false},
      {"in a hole", {Square(0, 0, 10), Square(3, 3, 4)}, P(5, 5), false},
      {"on a hole's edge", {Square(0, 0, 10), Square(3, 3, 4)}, P(3, 5), true},
      {"between the outline and the hole", {Square(0, 0, 10), Square(3, 3, 4)}, P(1, 5), true},
      {"where two rings overlap", {Square(0, 0, 10), Square(5, 5, 10)}, P(7, 7), false},
      {"in one of two rings", {Square(0, 0, 10), Square(5, 5, 10)}, P(12, 12), true},
      {"a ring of two points", {TDynCoordFArray{P(0, 0), P(10, 10)}}, P(0, 0), false},
      {"a ring of two points beside a square", {TDynCoordFArray{P(0, 0), P(20, 0)}, Square(0, 0, 10)}, P(15, 0),
       false},
      {"a flat ring", {TDynCoordFArray{P(0, 0), P(5, 5), P(10, 10)}}, P(5, 5), true},
      {"a flat ring, off it", {TDynCoordFArray{P(0, 0), P(5, 5), P(10, 10)}}, P(5, 6), false},
      {"repeated points", {TDynCoordFArray{P(0, 0), P(0, 0), P(10, 0), P(10, 10), P(10, 10), P(0, 10)}}, P(5, 5),
       true},
      // A point that is not a number leaves its ring, the points on either side are joined.
      {"a ring missing a point", {TDynCoordFArray{P(0, 0), P(10, 0), P(NaN, 5), P(10, 10), P(0, 10)}}, P(9, 5),
       true},
      {"a square with one usable point less", {TDynCoordFArray{P(0, 0), P(10, 0), P(NaN, NaN), P(0, 10)}}, P(6, 6),
       false},
      {"three points, one not a number", {TDynCoordFArray{P(0, 0), P(10, 0), P(0, NaN)}}, P(1, 0), false},
      // The outline is kept in millimetres, the point is not rounded.
      {"an outline rounded onto the point", {Square(0.0004, 0, 10)}, P(0, 5), true},
      {"a point short of the rounded outline", {Square(0, 0, 10)}, P(-0.0004, 5), false},
      {"no contours", {}, P(0, 0), false},
      {"a point not a number", {Square(0, 0, 10)}, P(NaN, 5), false},
      {"a point at no finite height", {Square(0, 0, 10)}, P(5, std::numeric_limits<double>::infinity()), false},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(PointInAreaEdges(c.Point, c.Area), c.Inside) << c.Name;
    EXPECT_EQ(PointInLines(c.Point, c.Area), c.Inside) << c.Name << " (the sweep)";
  }
}

// Random rings on a coarse grid, asked about points on the same grid and between it: most points
// fall on vertices, edges or scan lines, where a rule that differs from the sweep's shows.
TEST(PointInAreaEdges, AgreesWithTheSweepOnRandomRings) {
  std::mt19937 rng(20270102);
  std::uniform_int_distribution<int> grid(0, 6), contours(1, 3), points(2, 7), spare(0, 19);
  int disagree = 0;
  std::string first;
  for (int round = 0; round < 4000; ++round) {
    TLines area(static_cast<std::size_t>(contours(rng)));
    for (auto& c : area) {
      const int n = points(rng);
      for (int k = 0; k < n; ++k) {
        // Now and then a point off the grid by less than the rounding, or one that is no number.
        const int s = spare(rng);
        const double jitter = s == 0 ? 0.0003 : 0;
        c.push_back(s == 1 ? P(NaN, grid(rng)) : P(grid(rng) + jitter, grid(rng)));
      }
    }
    for (int q = 0; q < 12; ++q) {
      const TMapCoordF p = q < 8 ? P(grid(rng), grid(rng)) : P(grid(rng) + 0.5, grid(rng) + 0.25 * (q - 8));
      const bool edges = PointInAreaEdges(p, area), sweep = PointInLines(p, area);
      if (edges != sweep && disagree++ == 0)
        first = "round " + std::to_string(round) + " point (" + std::to_string(p.X) + ", " + std::to_string(p.Y) +
                ") edges " + std::to_string(edges) + " sweep " + std::to_string(sweep);
    }
  }
  EXPECT_EQ(disagree, 0) << first;
}

// A point object's share of an area is whole where it stands inside, on the outline included.
TEST(PointInAreaEdges, PointObjectShare) {
  TObjPoint p;
  const TLines area{Square(0, 0, 10), Square(3, 3, 4)};
  const std::vector<std::pair<TMapCoordF, double>> cases = {{P(1, 1), 1}, {P(5, 5), 0}, {P(10, 2), 1}, {P(11, 2), 0}};
  for (const auto& [at, share] : cases) {
    p.SetOrigin(at);
    EXPECT_EQ(p.InArea(area), share) << at.X << ", " << at.Y;
  }
}

}  // namespace
