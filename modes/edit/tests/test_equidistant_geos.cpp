// The offset lines and strips of the offset-line mode against GEOS (geosop): where GEOS joins the
// offsets of two segments by their intersection, as the mode does with its mitre, that is on the
// inner side of every bend of a line and inside a convex ring, the vertices agree within 1 mm.
// Outside a bend GEOS rounds the corner and the mode keeps its mitre, so those are not compared.
// The well-known text carries the map's Y as its x and X as its y: the mode's left is then
// GEOS's left (positive offsets).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "base/R_AreaQuery.h"
#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "modes/edit/O_EquidistantLine.h"

namespace korvi {
namespace {

constexpr double EqY0 = 737400, EqX0 = 1042400;

std::string EqGeos(const std::string& Args) {
  if (std::system("command -v geosop > /dev/null 2>&1") != 0) return {};
  std::string out;
  if (FILE* p = ::popen(("geosop " + Args + " 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  return out;
}

// A point of the plane of the text (x, y) as a map point.
TMapCoordF EqP(double x, double y) { return TMapCoordF{EqY0 + x, EqX0 + y}; }

std::string EqText(double V) {
  char b[64];
  std::snprintf(b, sizeof b, "%.6f", V);
  return b;
}

std::string EqWkt(const char* Kind, const TDynCoordFArray& Line, bool Close) {
  std::string s = std::string(Kind) + (Close ? "((" : "(");
  const std::size_t n = Line.size() + (Close ? 1 : 0);
  for (std::size_t i = 0; i < n; ++i) {
    const TMapCoordF& p = Line[i % Line.size()];
    s += (i ? ", " : "") + EqText(p.Y - EqY0) + " " + EqText(p.X - EqX0);
  }
  return s + (Close ? "))" : ")");
}

// The points of geosop's answer, back on the map.
TDynCoordFArray EqPoints(const std::string& EqWkt) {
  TDynCoordFArray out;
  static const std::regex pair(R"((-?[0-9.eE+-]+) (-?[0-9.eE+-]+))");
  for (auto it = std::sregex_iterator(EqWkt.begin(), EqWkt.end(), pair); it != std::sregex_iterator(); ++it)
    out.push_back(EqP(std::stod((*it)[1]), std::stod((*it)[2])));
  return out;
}

void EqExpectSame(const TDynCoordFArray& Ours, const TDynCoordFArray& Theirs) {
  ASSERT_EQ(Ours.size(), Theirs.size());
  for (std::size_t i = 0; i < Ours.size(); ++i) {
    EXPECT_NEAR(Ours[i].Y, Theirs[i].Y, 0.001) << i;
    EXPECT_NEAR(Ours[i].X, Theirs[i].X, 0.001) << i;
  }
}

// Every bend turns left: the left side is the inner one.
const TDynCoordFArray EqLeftBends{EqP(0, 0), EqP(40, 0), EqP(60, 15), EqP(65, 40), EqP(55, 70), EqP(20, 85)};

TEST(EquidistantGeos, InnerOffsetLinesAreGeosOffsetCurves) {
  if (EqGeos("-a \"POINT(0 0)\" -f wkt copy").empty()) GTEST_SKIP() << "geosop missing";
  const TDynCoordFArray rightBends = ReverseCoords(EqLeftBends);
  struct TCase {
    const char* Name;
    const TDynCoordFArray* Line;
    double Distance;
  };
  for (const TCase& c : {TCase{"left of left bends", &EqLeftBends, 2.5}, TCase{"left of left bends, far", &EqLeftBends, 7},
                         TCase{"right of right bends", &rightBends, -3.25}}) {
    SCOPED_TRACE(c.Name);
    const std::string arg = c.Distance < 0 ? "N" + EqText(c.Distance) : EqText(c.Distance);
    const TDynCoordFArray geos = EqPoints(EqGeos("-a \"" + EqWkt("LINESTRING", *c.Line, false) + "\" -f wkt offsetCurve " + arg));
    EqExpectSame(ParallelLine(*c.Line, c.Distance, ParallelMaxAngle), geos);
  }
}

TEST(EquidistantGeos, StripsOnTheInnerSideAreBoundedByGeosOffsetCurves) {
  if (EqGeos("-a \"POINT(0 0)\" -f wkt copy").empty()) GTEST_SKIP() << "geosop missing";
  // Two copies of strips 3 m wide with gaps of 1.5 m: edges at 1.5, 4.5, 6 and 9 m.
  const TEquidistantBuild b = BuildEquidistant({EqLeftBends}, epLeft, 1.5, 3, 2);
  ASSERT_EQ(b.Kind, 3);
  ASSERT_EQ(b.Elements.size(), 2u);
  const double edges[2][2] = {{1.5, 4.5}, {6, 9}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const std::string line = "-a \"" + EqWkt("LINESTRING", EqLeftBends, false) + "\" -f wkt offsetCurve ";
    const TDynCoordFArray inner = EqPoints(EqGeos(line + EqText(edges[i][0])));
    const TDynCoordFArray outer = EqPoints(EqGeos(line + EqText(edges[i][1])));
    // The strip runs along its outer edge and back along its inner one.
    EqExpectSame(b.Elements[i], JoinCoords(outer, ReverseCoords(inner)));
  }
  // The lines grabbed for the distance and the width are the first strip's edges.
  EqExpectSame(b.Moving[0], EqPoints(EqGeos("-a \"" + EqWkt("LINESTRING", EqLeftBends, false) + "\" -f wkt offsetCurve 1.5")));
  EqExpectSame(b.Widening[0], EqPoints(EqGeos("-a \"" + EqWkt("LINESTRING", EqLeftBends, false) + "\" -f wkt offsetCurve 4.5")));
}

TEST(EquidistantGeos, TheInnerEdgeOfAStripAroundALawnIsItsGeosBufferInwards) {
  if (EqGeos("-a \"POINT(0 0)\" -f wkt copy").empty()) GTEST_SKIP() << "geosop missing";
  // A convex lawn, counter-clockwise in the text's plane: its inside is on its left.
  const TDynCoordFArray lawn{EqP(0, 0), EqP(40, 0), EqP(50, 30), EqP(30, 45), EqP(10, 40), EqP(0, 0)};
  const TEquidistantBuild b = BuildEquidistant({lawn}, epCenter, 0, 4, 1);
  ASSERT_EQ(b.Elements.size(), 1u);
  ASSERT_EQ(b.Widening.size(), 2u);
  // The rings start at different corners and GEOS writes a shell clockwise: each corner of one
  // has its twin in the other.
  TDynCoordFArray geos = EqPoints(EqGeos("-a \"" + EqWkt("POLYGON", NormalizeContour(lawn), true) + "\" -f wkt buffer N-2"));
  ASSERT_GE(geos.size(), 2u);
  geos.pop_back();
  const TDynCoordFArray inner = NormalizeContour(b.Widening[1]);
  ASSERT_EQ(inner.size(), geos.size());
  for (const TMapCoordF& g : geos) {
    double nearest = 1e9;
    for (const TMapCoordF& o : inner) nearest = std::min(nearest, CoordDistance(o, g));
    EXPECT_LT(nearest, 0.001) << g.Y << " " << g.X;
  }
  // The strip itself takes both edges: its area is the ring's between them.
  const double area = ContourArea(b.Elements[0]);
  const double outerArea = ContourArea(b.Widening[0]), innerArea = ContourArea(b.Widening[1]);
  EXPECT_NEAR(area, outerArea - innerArea, 1e-3);
}

}  // namespace
}  // namespace korvi
