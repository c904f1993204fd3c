// Hatch and dash patterns as geometry: the tables, the lattice, and the clipping and dash
// splitting compared with GEOS (geosop) clipping the same lines and bands.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "base/R_AreaQuery.h"
#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "mapview/R_HatchDash.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

bool ToolOnPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
  return false;
}

std::string Num(double v) {
  std::ostringstream s;
  s.precision(17);
  s << v;
  return s.str();
}

std::string Ring(const TDynCoordFArray& r) {
  std::string s = "(";
  TDynCoordFArray c = CloseContour(r);
  for (std::size_t i = 0; i < c.size(); ++i) s += (i ? ", " : "") + Num(c[i].Y) + " " + Num(c[i].X);
  return s + ")";
}

std::string PolygonWkt(const TLines& rings) {
  std::string s = "POLYGON (";
  for (std::size_t i = 0; i < rings.size(); ++i) s += (i ? ", " : "") + Ring(rings[i]);
  return s + ")";
}

std::string MultiPolygonWkt(const std::vector<TLines>& polys) {
  std::string s = "MULTIPOLYGON (";
  for (std::size_t i = 0; i < polys.size(); ++i) s += (i ? ", " : "") + PolygonWkt(polys[i]).substr(8);
  return s + ")";
}

std::string MultiLineWkt(const TLines& lines) {
  std::string s = "MULTILINESTRING (";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    s += i ? ", (" : "(";
    for (std::size_t k = 0; k < lines[i].size(); ++k)
      s += (k ? ", " : "") + Num(lines[i][k].Y) + " " + Num(lines[i][k].X);
    s += ")";
  }
  return s + ")";
}

// Writes A and B to files and runs geosop on them; only generated paths join the command line.
std::string Geosop(const std::string& a, const std::string& b, const std::string& op) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "korvi_hatchXXXXXX").string();
  if (!mkdtemp(tmpl.data())) return "";
  std::filesystem::path dir(tmpl);
  std::ofstream(dir / "a.wkt") << a << "\n";
  std::ofstream(dir / "b.wkt") << b << "\n";
  std::string cmd = "geosop -a '" + (dir / "a.wkt").string() + "' -b '" + (dir / "b.wkt").string() +
                    "' -f wkt " + op;
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[65536];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  std::filesystem::remove_all(dir);
  return out;
}

// Runs OP of every geometry of AS with B in one geosop process (one result line per geometry, in
// order): a process per band made the band test spend its time starting geosop.
std::vector<std::string> GeosopEach(const std::vector<std::string>& as, const std::string& b, const std::string& op) {
  std::string all;
  for (const std::string& a : as) all += a + "\n";
  std::vector<std::string> lines;
  std::istringstream out(Geosop(all, b, op));
  for (std::string line; std::getline(out, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// The innermost coordinate lists of a WKT text.
TLines ParseWkt(const std::string& wkt) {
  TLines out;
  std::size_t i = 0;
  while ((i = wkt.find('(', i)) != std::string::npos) {
    std::size_t j = wkt.find_first_of("()", i + 1);
    if (j == std::string::npos) break;
    if (wkt[j] == '(') {
      i = j;
      continue;
    }
    std::string body = wkt.substr(i + 1, j - i - 1);
    for (char& c : body)
      if (c == ',') c = ' ';
    std::istringstream in(body);
    TDynCoordFArray line;
    double y, x;
    while (in >> y >> x) line.push_back(TMapCoordF{y, x});
    out.push_back(line);
    i = j + 1;
  }
  return out;
}

double Length(const TLines& l) { return LinesLength(l); }

TLines TestArea() {
  // An irregular outline with a hole, tens of hatch cells across.
  return TLines{{{0, 0}, {95, 8}, {120, 70}, {60, 110}, {10, 85}, {-12, 40}},
                {{30, 30}, {60, 35}, {55, 60}, {35, 58}}};
}

TEST(HatchDash, TablesByDefinition) {
  EXPECT_EQ(HatchStyleTable[hsSolid][0].Kind, 0);
  EXPECT_EQ(HatchStyleTable[hs06Width][0].Kind, 1);
  EXPECT_EQ(HatchStyleTable[hs06Width][0].ToX, 0.0625);
  EXPECT_EQ(HatchStyleTable[hsBrick][3].Kind, 6);
  EXPECT_EQ(HatchStyleTable[hsBrick][3].FromX, 0.5);
  EXPECT_EQ(HatchStyleTable[hsSnake][3].PosY, 1);
}

TEST(HatchDash, SolidAndDegenerateCells) {
  int areas = 0, lines = 0;
  auto a = [&](const TLines&) { ++areas; };
  auto l = [&](const TLines&) { ++lines; };
  SplitHatch(TestArea(), hsSolid, l, 0, 0, 0, 0, 0, a);
  SplitHatch(TestArea(), static_cast<TMCHatchStyle>(30), l, 0, 0, 0, 0, 0, a);
  EXPECT_EQ(areas, 2);
  SplitHatch(TestArea(), hsSimple, l, 0.00005, 5, 0, 0, 0, a);
  EXPECT_EQ(lines, 0);
  EXPECT_EQ(areas, 2);
}

TEST(HatchDash, NarrowBandsEverySixteenUnits) {
  // hs06Width on 16 × 16 cells: bands 1 unit wide every 16 units.
  TLines square = {{{0, 0}, {64, 0}, {64, 64}, {0, 64}}};
  std::vector<TLines> bands;
  SplitHatch(square, hs06Width, [](const TLines&) {}, 16, 16, 0, 0, 0,
             [&](const TLines& b) { bands.push_back(b); });
  ASSERT_EQ(bands.size(), 4u);
  for (std::size_t k = 0; k < bands.size(); ++k) {
    TMapRectF r = LinesRect(bands[k], 0);
    EXPECT_NEAR(r.P2.X - r.P1.X, 1, 1e-9);
    EXPECT_NEAR(r.P1.X, 16.0 * k, 1e-9);
    EXPECT_NEAR(LinesAreaSize(bands[k]), 64, 1e-6);
  }
}

TEST(HatchDash, DashedPrimitivesAreShortenedAtTheBorderNotDropped) {
  // hsRect on 10 × 10 cells over Y 0 .. 10, X 0 .. 5: the dash along Y at X 2.5 stays whole,
  // the two dashes along X (from 2.5 to 7.5) are cut at X 5.
  TLines area = {{{0, 0}, {10, 0}, {10, 5}, {0, 5}}};
  std::vector<double> lengths;
  SplitHatch(area, hsRect,
             [&](const TLines& l) {
               for (const auto& d : l) lengths.push_back(PolylineLength(d));
             },
             10, 10, 0, 0, 0, [](const TLines&) {});
  std::sort(lengths.begin(), lengths.end());
  ASSERT_EQ(lengths.size(), 3u);
  EXPECT_NEAR(lengths[0], 2.5, 1e-9);
  EXPECT_NEAR(lengths[1], 2.5, 1e-9);
  EXPECT_NEAR(lengths[2], 5, 1e-9);
}

TEST(HatchDash, HatchLinesAgreeWithGeosClipping) {
  if (!ToolOnPath("geosop")) GTEST_SKIP() << "geosop (geos-bin) is not installed";
  TSilentModeScope silent;
  const TLines area = TestArea();
  for (TMCHatchStyle style : {hsSimple, hsSimpleCross, hsBrick, hsDoubleCross})
    for (float angle : {0.0f, 0.3f, 2.0f}) {
      TLines ours, lattice;
      SplitHatch(area, style, [&](const TLines& l) { ours.insert(ours.end(), l.begin(), l.end()); },
                 7, 5, 1, 2, angle, [](const TLines&) {});
      LayHatchLattice(area, style, [&](const TLines& l) { lattice.insert(lattice.end(), l.begin(), l.end()); },
                      7, 5, 1, 2, angle, [](const TLines&) {}, TMapRectF{});
      ASSERT_FALSE(lattice.empty());
      TLines geos = ParseWkt(Geosop(PolygonWkt(area), MultiLineWkt(lattice), "intersection"));
      ASSERT_FALSE(geos.empty()) << style;
      // The area operations work in millimetres (contour points are rounded to them), so every
      // cut end may lie up to half a millimetre off GEOS's.
      EXPECT_NEAR(Length(ours), Length(geos), 0.0015 * static_cast<double>(ours.size())) << style << " " << angle;
      // The painter's exact cut of the same lattice lines (no millimetre grid).
      double exact = 0;
      std::vector<std::pair<double, double>> parts;
      for (const auto& l : lattice) {
        ClipSegmentToAreas(l[0], l[1], area, parts);
        for (auto [t0, t1] : parts) exact += (t1 - t0) * CoordDistance(l[0], l[1]);
      }
      EXPECT_NEAR(exact, Length(geos), 1e-6) << style << " " << angle;
      // Every piece of ours lies inside the area and is one of GEOS's pieces (or a part of one
      // where GEOS joined pieces meeting at the lattice's cell borders).
      for (const auto& piece : ours) {
        TMapCoordF mid = InterpolateCoord(piece.front(), piece.back(), 0.5);
        // A line almost parallel to an edge may keep a sliver along it, within the area
        // operations' millimetre grid; anything else must be GEOS's too.
        if (DistanceToOutline(piece.front(), area) < 0.003 && DistanceToOutline(piece.back(), area) < 0.003 &&
            DistanceToOutline(mid, area) < 0.003)
          continue;
        EXPECT_TRUE(PointInLines(mid, area)) << int(style) << " " << angle << " " << MultiLineWkt(TLines{piece});
        EXPECT_LT(DistanceToLines(mid, geos), 0.001);
      }
    }
}

TEST(HatchDash, HatchBandsAgreeWithGeosClipping) {
  if (!ToolOnPath("geosop")) GTEST_SKIP() << "geosop (geos-bin) is not installed";
  TSilentModeScope silent;
  const TLines area = TestArea();
  for (TMCHatchStyle style : {hs25Width, hs50WidthCross, hs06Width})
    for (float angle : {0.0f, 0.7f}) {
      double ours = 0;
      std::vector<TLines> lattice;
      SplitHatch(area, style, [](const TLines&) {}, 9, 6, 0.5, 0, angle,
                 [&](const TLines& b) { ours += LinesAreaSize(b); });
      LayHatchLattice(area, style, [](const TLines&) {}, 9, 6, 0.5, 0, angle,
                      [&](const TLines& b) { lattice.push_back(b); }, TMapRectF{});
      // Crossing bands overlap: their shared squares count twice here as in ours.
      double geos = 0, perimeter = 0;
      std::vector<std::string> bands;
      for (const auto& band : lattice) bands.push_back(PolygonWkt(band));
      const std::vector<std::string> pieces = GeosopEach(bands, PolygonWkt(area), "intersection");
      ASSERT_EQ(pieces.size(), lattice.size()) << style << " " << angle;
      for (const std::string& out : pieces) {
        // The even-odd area of all rings of one band's result: pieces with their holes.
        TLines rings = ParseWkt(out);
        if (!rings.empty()) geos += LinesAreaSize(rings);
        for (const auto& r : rings) perimeter += PolylineLength(r);
      }
      // Every outline point of ours may lie half a millimetre off (the millimetre grid of the
      // area operations).
      EXPECT_NEAR(ours, geos, 0.0005 * perimeter) << style << " " << angle;
    }
}

TEST(HatchDash, DashDotWorkedExample) {
  // Pen 0.5 on a 20-unit line: sum 9, N = 4, five repetitions of dash 2 and dot 0.5.
  TLines pieces;
  SplitDashes(TLines{{{0, 0}, {20, 0}}}, dsDashDot, [&](const TDynCoordFArray& p) { pieces.push_back(p); }, 0.5);
  ASSERT_EQ(pieces.size(), 9u);  // the fifth dot lies past the end and comes out empty
  EXPECT_NEAR(PolylineLength(pieces[0]), 2, 1e-12);
  EXPECT_NEAR(PolylineLength(pieces[1]), 0.5, 1e-12);
  EXPECT_NEAR(pieces[1].front().Y, 3, 1e-12);
  EXPECT_NEAR(pieces[8].front().Y, 18, 1e-12);
  EXPECT_NEAR(PolylineLength(pieces[8]), 2, 1e-12);
  // Solid passes the lines whole.
  int whole = 0;
  SplitDashes(TLines{{{0, 0}, {1, 1}, {2, 0}}}, dsSolid, [&](const TDynCoordFArray& p) { whole += static_cast<int>(p.size()); }, 1);
  EXPECT_EQ(whole, 3);
}

// The dashes as the line's sections from each dash's start to its end, every section reckoned
// along the whole line.
TLines DashesAsSections(const TDynCoordFArray& Line, TMCDashStyle Style, double Unit) {
  TLines out;
  const TDashPatternRec& pattern = DashPatternTable[Style];
  double sum = 0;
  for (int i = 0; i < pattern.Count; ++i) sum += pattern.Values[i];
  const double n = std::trunc(PolylineLength(Line) / Unit / sum);
  if (!(n >= 0)) return out;
  double e = 0;
  for (double k = 0; k <= n; ++k)
    for (int p = 0; p + 1 < pattern.Count; p += 2) {
      TDynCoordFArray section = PolylineSection(Line, e, e + pattern.Values[p] * Unit);
      if (!section.empty()) out.push_back(section);
      e += (pattern.Values[p] + pattern.Values[p + 1]) * Unit;
    }
  return out;
}

TEST(HatchDash, DashesAreTheLinesSectionsToTheLastBit) {
  // Lines of whole units with a unit pen put dash ends on vertices; repeated points, segments
  // shorter than the tolerance and turning back make segments of no length at a dash's end.
  std::mt19937 rng(4711);
  std::uniform_real_distribution<double> step(-9, 9);
  std::uniform_int_distribution<int> whole(-4, 4), kind(0, 3);
  std::vector<TDynCoordFArray> lines = {
      {{10, 10}, {10, 10}, {14, 10}, {14, 10}, {14, 13}},
      {{10, 10}, {13, 10}, {10, 10}, {13, 10}},
      {{10, 10}, {12, 10}, {12, 10 + 1e-9}, {15, 10}},
      {{10, 10}, {10, 10}},
  };
  for (int i = 0; i < 200; ++i) {
    TDynCoordFArray l{{100, 100}};
    const int points = 2 + i % 9;
    for (int j = 1; j < points; ++j) {
      const TMapCoordF& b = l.back();
      switch (kind(rng)) {
        case 0: l.push_back(b); break;
        case 1: l.push_back({b.Y + whole(rng), b.X + whole(rng)}); break;
        default: l.push_back({b.Y + step(rng), b.X + step(rng)}); break;
      }
    }
    lines.push_back(l);
  }
  auto bits = [](const TLines& Ls) {
    std::vector<std::uint64_t> out;
    for (const auto& l : Ls) {
      out.push_back(l.size());
      for (const TMapCoordF& p : l) {
        std::uint64_t y, x;
        std::memcpy(&y, &p.Y, 8);
        std::memcpy(&x, &p.X, 8);
        out.push_back(y);
        out.push_back(x);
      }
    }
    return out;
  };
  int dashes = 0;
  for (const double unit : {1.0, 0.5, 1.07, 3.2}) {
    for (int style = dsThickDash; style < DashStyleCount; ++style) {
      for (std::size_t i = 0; i < lines.size(); ++i) {
        TLines ours;
        SplitDashes(TLines{lines[i]}, static_cast<TMCDashStyle>(style),
                    [&](const TDynCoordFArray& p) { ours.push_back(p); }, unit);
        const TLines sections = DashesAsSections(lines[i], static_cast<TMCDashStyle>(style), unit);
        ASSERT_EQ(bits(ours), bits(sections)) << "style " << style << ", unit " << unit << ", line " << i;
        dashes += static_cast<int>(ours.size());
      }
    }
  }
  EXPECT_GT(dashes, 10000);
  // Several lines in one call are split each on its own.
  TLines ours;
  SplitDashes(TLines{lines[4], lines[5]}, dsDash, [&](const TDynCoordFArray& p) { ours.push_back(p); }, 1.0);
  TLines sections = DashesAsSections(lines[4], dsDash, 1.0);
  for (const auto& d : DashesAsSections(lines[5], dsDash, 1.0)) sections.push_back(d);
  EXPECT_EQ(bits(ours), bits(sections));
}

TEST(HatchDash, DashesAgreeWithGeosClippingByStrips) {
  if (!ToolOnPath("geosop")) GTEST_SKIP() << "geosop (geos-bin) is not installed";
  // A slanted straight line: its dashes are the line clipped by strips across it.
  const TMapCoordF a{3, 7}, b{83, 52};
  const double unit = 1.3;
  for (TMCDashStyle style : {dsDash, dsThinDot, dsDashDotDot, dsThinestDashDot}) {
    TLines ours;
    SplitDashes(TLines{{a, b}}, style, [&](const TDynCoordFArray& p) { ours.push_back(p); }, unit);
    const TDashPatternRec& pat = DashPatternTable[style];
    std::vector<TLines> strips;
    const double len = CoordDistance(a, b);
    double e = 0;
    while (e < len) {
      for (int k = 0; k + 1 < pat.Count; k += 2) {
        double d = pat.Values[k] * unit;
        strips.push_back(TLines{{CoordAlongSegment(a, b, e, -5), CoordAlongSegment(a, b, e + d, -5),
                                 CoordAlongSegment(a, b, e + d, 5), CoordAlongSegment(a, b, e, 5)}});
        e += (pat.Values[k] + pat.Values[k + 1]) * unit;
      }
    }
    TLines geos = ParseWkt(Geosop(MultiLineWkt(TLines{{a, b}}), MultiPolygonWkt(strips), "intersection"));
    EXPECT_EQ(ours.size(), geos.size()) << int(style);
    EXPECT_NEAR(Length(ours), Length(geos), 1e-6) << int(style);
  }
}

TEST(HatchDash, JoinContours) {
  EXPECT_TRUE(JoinContours(TLines{}).empty());
  TDynCoordFArray one = {{0, 0}, {1, 0}};
  EXPECT_EQ(JoinContours(TLines{one}).size(), 2u);
  TLines rings = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{2, 2}, {4, 2}}, {{3, 3}, {6, 3}, {6, 6}}};
  TDynCoordFArray j = JoinContours(rings);
  // Outer ring and its first point, the third ring and its first point, back to the outer.
  ASSERT_EQ(j.size(), 4u + 1 + 3 + 1 + 1);
  EXPECT_EQ(j[4], (TMapCoordF{0, 0}));
  EXPECT_EQ(j[5], (TMapCoordF{3, 3}));
  EXPECT_EQ(j.back(), (TMapCoordF{0, 0}));
  // The even-odd filling of the joined path keeps the hole open.
  EXPECT_NEAR(ContourArea(j), 100 - 4.5, 1e-9);
}

}  // namespace
}  // namespace korvi
