// Area queries, and the areas, point-in-area answers and Boolean operations checked against GEOS's
// geosop on random polygons, polygons with holes, shared and overlapping edges, and collinear and
// repeated points.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/R_AreaQuery.h"
#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "rtl/Exceptions.h"

using namespace korvi;

namespace {

TMapCoordF AreaP(double y, double x) { return TMapCoordF{y, x}; }

TDynCoordFArray Square(double y, double x, double side) {
  return {AreaP(y, x), AreaP(y, x + side), AreaP(y + side, x + side), AreaP(y + side, x)};
}

}  // namespace

TEST(GeomAreaQuery, PointsAreasAndLabels) {
  const TDynCoordFArray sq = Square(0, 0, 1);
  EXPECT_TRUE(PointInContour(AreaP(0.5, 0.5), sq));
  EXPECT_TRUE(PointInContour(AreaP(0, 0.3), sq));
  EXPECT_FALSE(PointInContour(AreaP(2, 2), sq));
  EXPECT_FALSE(PointInContour(AreaP(0.5, 0.5), {}));
  EXPECT_TRUE(PointInLines(AreaP(0.5, 0.5), {Square(0, 0, 2)}));
  EXPECT_FALSE(PointInLines(AreaP(1.5, 1.5), {Square(0, 0, 4), Square(1, 1, 1)}));

  EXPECT_EQ(ContourArea(sq), 1);
  EXPECT_EQ(ContourArea(ReverseCoords(sq)), 1);
  EXPECT_EQ(ContourSignedArea(sq), 1);
  EXPECT_EQ(ContourSignedArea(ReverseCoords(sq)), -1);
  EXPECT_EQ(ContourSignedArea({}), 0);
  const TDynCoordFArray bow{AreaP(0, 0), AreaP(2, 2), AreaP(2, 0), AreaP(0, 2)};
  EXPECT_EQ(ContourArea(bow), 2);  // both lobes, the crossing point inserted
  EXPECT_EQ(ContourSignedArea(bow), 0);
  EXPECT_EQ(LinesAreaSize({Square(0, 0, 4), Square(1, 1, 2)}), 12);
  EXPECT_EQ(LinesAreaSize({}), 0);
  EXPECT_EQ(LinesAreaSize({{AreaP(0, 0), AreaP(1, 0), AreaP(1, 1)}, {AreaP(5, 5)}}), 0.5);  // no outline of one point

  EXPECT_EQ(DistanceToOutline(AreaP(0.5, 0.5), {sq}), 0.5);
  EXPECT_EQ(DistanceToOutline(AreaP(0.5, 0.5), {}), 1e32);
  EXPECT_EQ(DistanceToOutline(AreaP(3, 4), {{AreaP(0, 0)}}), 5);

  TMapCoordF lp;
  AreaLabelPoint({sq}, 2, lp);
  EXPECT_EQ(lp, AreaP(0.5, 0.5));
  AreaLabelPoint({sq}, -1, lp);
  EXPECT_TRUE(lp.IsNull());
  AreaLabelPoint({sq}, 0, lp);
  EXPECT_TRUE(lp.IsNull());
  // In an L the label goes into the wider arm, inside.
  const TDynCoordFArray ell{AreaP(0, 0), AreaP(0, 10), AreaP(4, 10), AreaP(4, 2), AreaP(10, 2), AreaP(10, 0)};
  AreaLabelPoint({ell}, 20, lp);
  EXPECT_TRUE(PointInContour(lp, ell));
  EXPECT_GT(DistanceToOutline(lp, {ell}), 0.9);
}

TEST(GeomAreaQuery, LinesThroughAreas) {
  const TLines in = LinesAreaCrossing({{AreaP(0.5, -1), AreaP(0.5, 2)}}, {Square(0, 0, 1)}, iloIntersection);
  ASSERT_EQ(in.size(), 1u);
  EXPECT_EQ(PolylineLength(in[0]), 1);
  const TLines out = LinesAreaCrossing({{AreaP(0.5, -1), AreaP(0.5, 2)}}, {Square(0, 0, 1)}, iloDifference);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(LinesLength(out), 2);
  // A diagonal line through a square with a hole: the parts inside add up to the chord minus the
  // part in the hole.
  const TLines diag = LinesAreaCrossing({{AreaP(-1, -1), AreaP(5, 5)}}, {Square(0, 0, 4), Square(1, 1, 2)},
                                        iloIntersection);
  EXPECT_EQ(diag.size(), 2u);
  EXPECT_NEAR(LinesLength(diag), 2 * std::sqrt(2.0), 1e-9);
  // A line running along the outline (the same X and slope as the area's edge on every scan line)
  // is kept by both operators.
  for (auto op : {iloIntersection, iloDifference})
    EXPECT_EQ(LinesLength(LinesAreaCrossing({{AreaP(0, 0), AreaP(1, 0)}}, {Square(0, 0, 1)}, op)), 1);
  EXPECT_TRUE(LinesAreaCrossing({}, {Square(0, 0, 1)}, iloIntersection).empty());
}

// --- against GEOS --------------------------------------------------------------------------------

namespace {

bool GeosToolOnPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
  return false;
}

struct GeosTempDir {
  std::filesystem::path Path;
  GeosTempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "korvi_geosXXXXXX").string();
    if (mkdtemp(tmpl.data())) Path = tmpl;
  }
  ~GeosTempDir() {
    std::error_code ec;
    if (!Path.empty()) std::filesystem::remove_all(Path, ec);
  }
};

// Runs geosop with a fixed operation on generated files; only the generated paths join the
// command line.
std::vector<std::string> Geosop(const std::filesystem::path& a, const std::filesystem::path* b,
                                const std::string& format, const std::string& op) {
  std::string cmd = "geosop -a '" + a.string() + "'";
  if (b) cmd += " -b '" + b->string() + "'";
  cmd += " -f " + format + " " + op;
  std::vector<std::string> out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  std::string line;
  char buf[65536];
  while (std::fgets(buf, sizeof buf, p)) {
    line += buf;
    if (!line.empty() && line.back() == '\n') {
      line.pop_back();
      out.push_back(line);
      line.clear();
    }
  }
  if (!line.empty()) out.push_back(line);
  pclose(p);
  return out;
}

std::string Wkt(const TLines& area) {
  std::ostringstream s;
  s.precision(15);
  s << "POLYGON (";
  for (std::size_t r = 0; r < area.size(); ++r) {
    s << (r ? ", (" : "(");
    for (std::size_t i = 0; i <= area[r].size(); ++i) {
      const TMapCoordF& p = area[r][i % area[r].size()];
      s << (i ? ", " : "") << p.X << ' ' << p.Y;
    }
    s << ')';
  }
  s << ')';
  return s.str();
}

void WriteLines(const std::filesystem::path& f, const std::vector<std::string>& lines) {
  std::ofstream o(f);
  for (const auto& l : lines) o << l << '\n';
}

double Mm(double v) { return std::nearbyint(v * 1000) / 1000; }

// A star-shaped polygon around (cy, cx): simple, so GEOS takes it as valid. The angles keep a
// gap of at most two steps, so its edges stay further than cos(2 step) · rmin from the centre.
TDynCoordFArray Star(std::mt19937& rng, int n, double cy, double cx, double rmin, double rmax) {
  std::uniform_real_distribution<double> jit(0, 0.8), rad(rmin, rmax);
  TDynCoordFArray r;
  for (int k = 0; k < n; ++k) {
    const double v = (k + jit(rng)) * TwoPi / n;
    const double rr = rad(rng);
    r.push_back(AreaP(Mm(cy + rr * std::sin(v)), Mm(cx + rr * std::cos(v))));
  }
  return NormalizeContour(r);
}

// The same outline with midpoints added on some edges and some vertices repeated.
TDynCoordFArray Cluttered(std::mt19937& rng, const TDynCoordFArray& c) {
  std::uniform_int_distribution<int> pick(0, 3);
  TDynCoordFArray r;
  for (std::size_t i = 0; i < c.size(); ++i) {
    const TMapCoordF& a = c[i];
    const TMapCoordF& b = c[(i + 1) % c.size()];
    r.push_back(a);
    const int k = pick(rng);
    if (k == 0) r.push_back(a);
    if (k == 1 && std::fmod((a.Y + b.Y) * 1000, 2) == 0 && std::fmod((a.X + b.X) * 1000, 2) == 0)
      r.push_back(AreaP((a.Y + b.Y) / 2, (a.X + b.X) / 2));
  }
  return r;
}

struct TCase {
  TLines A, B;
};

std::vector<TCase> GeosCases() {
  std::vector<TCase> cases;
  const double cy = 740000, cx = 1040000;
  for (int seed = 0; seed < 12; ++seed) {  // random stars, overlapping
    std::mt19937 rng(seed);
    cases.push_back({{Star(rng, 8 + seed, cy, cx, 1500, 5000)},
                     {Star(rng, 6 + seed, cy + 1200, cx - 900, 1000, 4500)}});
  }
  for (int seed = 20; seed < 26; ++seed) {  // with holes
    std::mt19937 rng(seed);
    cases.push_back({{Star(rng, 12, cy, cx, 3500, 5000), Star(rng, 9, cy, cx, 500, 2000)},
                     {Star(rng, 10, cy + 2000, cx + 500, 2500, 4000), Star(rng, 7, cy + 2000, cx + 500, 300, 1500)}});
  }
  for (int seed = 40; seed < 46; ++seed) {  // collinear and repeated points
    std::mt19937 rng(seed);
    const TDynCoordFArray a = Star(rng, 10, cy, cx, 2000, 5000);
    const TDynCoordFArray b = Star(rng, 10, cy - 1000, cx + 1000, 2000, 5000);
    cases.push_back({{Cluttered(rng, a)}, {Cluttered(rng, b)}});
  }
  // Shared and overlapping edges on a kilometre grid.
  auto rect = [&](double y1, double x1, double y2, double x2) {
    return TDynCoordFArray{AreaP(cy + y1, cx + x1), AreaP(cy + y1, cx + x2), AreaP(cy + y2, cx + x2), AreaP(cy + y2, cx + x1)};
  };
  cases.push_back({{rect(0, 0, 2000, 2000)}, {rect(0, 2000, 2000, 4000)}});   // one shared edge
  cases.push_back({{rect(0, 0, 2000, 2000)}, {rect(1000, 2000, 3000, 4000)}});  // half an edge
  cases.push_back({{rect(0, 0, 2000, 2000)}, {rect(0, 1000, 2000, 3000)}});     // overlapping strip
  cases.push_back({{rect(0, 0, 3000, 3000)}, {rect(0, 0, 1000, 1000)}});        // inside, two edges shared
  cases.push_back({{rect(0, 0, 2000, 2000)}, {rect(2000, 2000, 3000, 3000)}});  // corner only
  cases.push_back({{{AreaP(cy, cx), AreaP(cy, cx + 4000), AreaP(cy + 2000, cx + 2000)}},
                   {{AreaP(cy, cx + 1000), AreaP(cy, cx + 3000), AreaP(cy - 1500, cx + 2000)}}});  // collinear bases
  return cases;
}

// The area of a polygonal WKT geometry as GEOS defines it: every polygon's shell less its holes.
// Computed here from GEOS's coordinates, because geosop prints areas to six digits only.
double WktArea(const std::string& wkt) {
  double area = 0;
  int depth = 0, ringDepth = wkt.rfind("MULTIPOLYGON", 0) == 0 ? 3 : 2;
  bool shell = true;
  TDynCoordFArray ring;
  std::size_t i = 0;
  while (i < wkt.size()) {
    const char c = wkt[i];
    if (c == '(') {
      ++depth;
      if (depth == ringDepth - 1) shell = true;
      if (depth == ringDepth) ring.clear();
      ++i;
    } else if (c == ')') {
      if (depth == ringDepth) {
        const double a = std::fabs(ContourSignedArea(ring));
        area += shell ? a : -a;
        shell = false;
      }
      --depth;
      ++i;
    } else if (depth == ringDepth && (std::isdigit(static_cast<unsigned char>(c)) || c == '-')) {
      char* end;
      const double x = std::strtod(wkt.c_str() + i, &end);
      const double y = std::strtod(end, &end);
      ring.push_back(AreaP(y, x));
      i = static_cast<std::size_t>(end - wkt.c_str());
    } else {
      ++i;
    }
  }
  return area;
}

}  // namespace

TEST(GeomAreaQueryVsGeos, AreasAndBooleanOperations) {
  if (!GeosToolOnPath("geosop")) GTEST_SKIP() << "geosop (geos-bin) is not installed";
  GeosTempDir dir;
  ASSERT_FALSE(dir.Path.empty());
  const auto cases = GeosCases();
  const std::size_t n = cases.size();
  std::vector<std::string> wa, wb;
  for (const auto& c : cases) {
    wa.push_back(Wkt(c.A));
    wb.push_back(Wkt(c.B));
  }
  WriteLines(dir.Path / "b.wkt", wb);
  // The inputs as GEOS reads them (normalised, at full precision).
  WriteLines(dir.Path / "a.wkt", wa);
  const auto normA = Geosop(dir.Path / "a.wkt", nullptr, "wkt -p 6", "normalize");
  const auto validA = Geosop(dir.Path / "a.wkt", nullptr, "txt", "isValid");
  ASSERT_EQ(normA.size(), n);
  ASSERT_EQ(validA.size(), n);
  for (std::size_t i = 0; i < n; ++i) {
    ASSERT_EQ(validA[i], "true") << "case " << i;
    const double geos = WktArea(normA[i]);
    EXPECT_NEAR(LinesAreaSize(cases[i].A), geos, 1e-6 * geos) << "case " << i;
  }
  const std::filesystem::path b = dir.Path / "b.wkt";
  struct Op {
    const char* Name;
    TIntersectAreaOperator Ours;
    bool Swap;  // B without A: geosop's difference of B and A
  } ops[] = {{"intersection", iaoIntersection, false}, {"union", iaoUnion, false},
             {"difference", iaoDifferenceA, false}, {"difference", iaoDifferenceB, true}};
  for (const Op& op : ops) {
    // geosop pairs every A with every B; the diagonal holds the cases.
    const std::filesystem::path a = dir.Path / "a.wkt";
    const auto all = op.Swap ? Geosop(b, &a, "wkt -p 6", op.Name) : Geosop(a, &b, "wkt -p 6", op.Name);
    ASSERT_EQ(all.size(), n * n) << op.Name;
    for (std::size_t i = 0; i < n; ++i) {
      const double geos = WktArea(all[i * n + i]);
      const TLines r = AreasCrossing(cases[i].A, cases[i].B, op.Ours);
      const double ours = r.empty() ? 0 : LinesAreaSize(r);
      EXPECT_NEAR(ours, geos, 1e-6 * std::max(geos, 1.0)) << op.Name << (op.Swap ? " B-A" : "")
                                                         << " case " << i;
    }
  }
}

TEST(GeomAreaQueryVsGeos, PointInArea) {
  if (!GeosToolOnPath("geosop")) GTEST_SKIP() << "geosop (geos-bin) is not installed";
  GeosTempDir dir;
  ASSERT_FALSE(dir.Path.empty());
  const auto cases = GeosCases();
  std::vector<std::string> polys, points;
  std::vector<TMapCoordF> pts;
  std::mt19937 rng(99);
  std::uniform_real_distribution<double> dy(-6000, 6000), dx(-6000, 6000);
  for (int k = 0; k < 120; ++k) pts.push_back(AreaP(Mm(740000 + dy(rng)), Mm(1040000 + dx(rng))));
  for (const auto& c : cases) {
    polys.push_back(Wkt(c.A));
    // Vertices lie on the outline: inside for both.
    pts.push_back(c.A[0][0]);
  }
  for (const auto& p : pts) {
    std::ostringstream s;
    s.precision(15);
    s << "POINT (" << p.X << ' ' << p.Y << ')';
    points.push_back(s.str());
  }
  WriteLines(dir.Path / "polys.wkt", polys);
  WriteLines(dir.Path / "points.wkt", points);
  const std::filesystem::path pp = dir.Path / "points.wkt";
  const auto res = Geosop(dir.Path / "polys.wkt", &pp, "txt", "intersects");
  ASSERT_EQ(res.size(), polys.size() * pts.size());
  int inside = 0;
  for (std::size_t i = 0; i < cases.size(); ++i)
    for (std::size_t j = 0; j < pts.size(); ++j) {
      const bool geos = res[i * pts.size() + j] == "true";
      inside += geos;
      EXPECT_EQ(PointInLines(pts[j], cases[i].A), geos) << "case " << i << " point " << j;
    }
  EXPECT_GT(inside, 200);  // the points do fall inside often enough to mean something
}

TEST(GeomAreaQuery, NegativeAndZeroCoordinatesCombineAsElsewhere) {
  // Outline pieces along a scan line and "along the outline" tests must not depend on X = 0
  // standing for "nothing seen yet".
  const TDynCoordFArray a = Square(-3, -3, 2), b = Square(-2, -2, 2);
  TTransformation shift;
  shift.Move(100, 100);
  const TDynCoordFArray a2 = TransformCoords(a, shift), b2 = TransformCoords(b, shift);
  for (auto op : {iaoIntersection, iaoUnion, iaoDifferenceA, iaoDifferenceB}) {
    const TLines r = AreasCrossing({a}, {b}, op), r2 = AreasCrossing({a2}, {b2}, op);
    ASSERT_EQ(r.size(), r2.size()) << op;
    EXPECT_DOUBLE_EQ(LinesAreaSize(r), LinesAreaSize(r2)) << op;
    for (std::size_t i = 0; i < r.size(); ++i) EXPECT_EQ(r[i].size(), r2[i].size()) << op;
  }
  EXPECT_DOUBLE_EQ(LinesAreaSize(AreasCrossing({a}, {b}, iaoUnion)), 7);
  // A line running at X = 0 where no area edge has been passed is outside the area.
  EXPECT_TRUE(LinesAreaCrossing({{AreaP(0, 0), AreaP(1, 0)}}, {Square(0, 5, 1)}, iloIntersection).empty());
  EXPECT_EQ(LinesLength(LinesAreaCrossing({{AreaP(0, 0), AreaP(1, 0)}}, {Square(0, 5, 1)}, iloDifference)), 1);
}

// --- next to the millimetre grid -----------------------------------------------------------------

namespace {

// A polygon from the x y pairs of a WKT ring (the first point not repeated).
TDynCoordFArray Ring(std::initializer_list<double> xy) {
  TDynCoordFArray r;
  for (auto it = xy.begin(); it != xy.end(); it += 2) r.push_back(AreaP(*(it + 1), *it));
  return r;
}

double Perimeter(const TLines& area) {
  double s = 0;
  for (const auto& c : area) s += PolylineLength(CloseContour(c));
  return s;
}

}  // namespace

TEST(GeomAreaQuery, OperationsNextToTheGrid) {
  struct Case {
    const char* Name;
    TDynCoordFArray A, B;
    double Intersection;  // GEOS's answer
  } cases[] = {
      // A's vertex lies 0.36 mm from B's edge: rounding the crossing points moves edges across it.
      {"vertex near an edge",
       Ring({525.76, 180.079, 592.367, 98.683, 582.748, 83.873}),
       Ring({178.681, 766.007, -1084.482, -330.693, 1089.334, -771.331}), 0},
      {"rounding crosses a third edge",
       Ring({429010.551, 4535112.563, 429025.006, 4535099.592, 429030.786, 4535094.602}),
       Ring({429018.018, 4535099.643, 429021.703, 4535099.616, 429035.758, 4535099.512}), 0.0000256},
      // A's first vertex lies on B's first edge, which overlaps A's first edge.
      {"vertex on an overlapping collinear edge",
       Ring({27743.151, -4749.681, 27657.32, -4663.85, 26318.36, -3530.88, 26867.68, -3530.88}),
       Ring({27794.65, -4801.18, 27657.32, -4663.85, 26318.36, -3530.88, 26867.68, -3530.88}),
       325915.719},
  };
  for (const Case& c : cases) {
    const double allowance = (Perimeter({c.A}) + Perimeter({c.B})) * 0.001;
    const double a = LinesAreaSize({c.A}), b = LinesAreaSize({c.B});
    const double inter = LinesAreaSize(AreasCrossing({c.A}, {c.B}, iaoIntersection));
    const double uni = LinesAreaSize(AreasCrossing({c.A}, {c.B}, iaoUnion));
    const double da = LinesAreaSize(AreasCrossing({c.A}, {c.B}, iaoDifferenceA));
    const double db = LinesAreaSize(AreasCrossing({c.A}, {c.B}, iaoDifferenceB));
    EXPECT_NEAR(inter, c.Intersection, allowance) << c.Name;
    EXPECT_NEAR(da, a - c.Intersection, allowance) << c.Name;
    EXPECT_NEAR(db, b - c.Intersection, allowance) << c.Name;
    EXPECT_NEAR(uni, a + b - c.Intersection, allowance) << c.Name;
  }
}

namespace {

// A case of the randomized comparison: B a star around its centre, A a star around a centre
// nearby whose points lie on B's edges, within a millimetre of them, on B's points, in pairs
// along one edge of B, or anywhere around.
TCase NearEdgesCase(std::mt19937& rng, double s, double cy, double cx) {
  std::uniform_real_distribution<double> u(0, 1);
  auto mm = [](double y, double x) { return AreaP(Mm(y), Mm(x)); };
  TDynCoordFArray b;
  const int nb = 5 + static_cast<int>(u(rng) * 8);
  for (int k = 0; k < nb; ++k) {
    const double v = (k + 0.8 * u(rng)) * TwoPi / nb, r = s * (0.5 + 0.5 * u(rng));
    b.push_back(mm(cy + r * std::sin(v), cx + r * std::cos(v)));
  }
  const double ay = cy + s * (0.6 * u(rng) - 0.3), ax = cx + s * (0.6 * u(rng) - 0.3);
  std::vector<TMapCoordF> pts;
  auto onEdge = [&](std::size_t j, double t, double d) {
    const TMapCoordF p = b[j], q = b[(j + 1) % b.size()];
    const double len = CoordDistance(p, q);
    pts.push_back(mm(p.Y + t * (q.Y - p.Y) + d * (q.X - p.X) / len,
                     p.X + t * (q.X - p.X) - d * (q.Y - p.Y) / len));
  };
  const int near = 3 + static_cast<int>(u(rng) * 6);
  for (int k = 0; k < near; ++k) {
    const std::size_t j = static_cast<std::size_t>(u(rng) * b.size());
    const double kind = u(rng);
    if (kind < 0.2) {
      pts.push_back(b[j]);
    } else if (kind < 0.45) {
      onEdge(j, u(rng), 0);
    } else if (kind < 0.75) {
      onEdge(j, u(rng), 0.002 * u(rng) - 0.001);
    } else {
      const double t = 0.1 + 0.4 * u(rng);
      onEdge(j, t, 0);
      onEdge(j, t + 0.1 + 0.4 * u(rng), 0);
    }
  }
  const int far = 3 + static_cast<int>(u(rng) * 4);
  for (int k = 0; k < far; ++k) {
    const double v = TwoPi * u(rng), r = s * (0.3 + 0.9 * u(rng));
    pts.push_back(mm(ay + r * std::sin(v), ax + r * std::cos(v)));
  }
  // In the order of their direction from A's centre, with no gap of half a turn.
  auto angle = [&](const TMapCoordF& p) { return std::atan2(p.Y - ay, p.X - ax); };
  for (int k = 0; k < 8; ++k) {
    const double v = k * TwoPi / 8;
    pts.push_back(mm(ay + 0.4 * s * std::sin(v), ax + 0.4 * s * std::cos(v)));
  }
  std::sort(pts.begin(), pts.end(), [&](const TMapCoordF& p, const TMapCoordF& q) { return angle(p) < angle(q); });
  TDynCoordFArray a;
  for (const auto& p : pts)
    if (a.empty() || std::fabs(angle(p) - angle(a.back())) > 1e-12) a.push_back(p);
  return {{a}, {b}};
}

// The polygons as one multipolygon. Other parts are left out: on a large input GEOS's overlay may
// fall back to noding with snapping, which leaves lines of a few micrometres beside the polygons.
std::string MultiPolygonWkt(const std::vector<std::string>& polygons) {
  std::string s;
  for (const auto& w : polygons) {
    const std::size_t open = w.find('(');
    if (w.rfind("POLYGON (", 0) != 0 || open == std::string::npos) continue;
    s += (s.empty() ? "" : ", ") + w.substr(open);
  }
  return s.empty() ? "MULTIPOLYGON EMPTY" : "MULTIPOLYGON (" + s + ")";
}

// The outlines as closed lines.
std::string RingsWkt(const std::vector<TLines>& results) {
  std::ostringstream s;
  s.precision(15);
  bool any = false;
  s << "MULTILINESTRING (";
  for (const TLines& r : results)
    for (const auto& ring : r) {
      s << (any ? ", (" : "(");
      any = true;
      for (std::size_t i = 0; i <= ring.size(); ++i) {
        const TMapCoordF& p = ring[i % ring.size()];
        s << (i ? ", " : "") << p.X << ' ' << p.Y;
      }
      s << ')';
    }
  s << ')';
  return any ? s.str() : "MULTILINESTRING EMPTY";
}

// The first point of a WKT geometry (y, x), or false for an empty one.
bool FirstPoint(const std::string& wkt, TMapCoordF& p) {
  const std::size_t i = wkt.find_first_of("-0123456789");
  if (i == std::string::npos) return false;
  char* end;
  p.X = std::strtod(wkt.c_str() + i, &end);
  p.Y = std::strtod(end, &end);
  return true;
}

}  // namespace

TEST(GeomAreaQueryVsGeos, VerticesNextToEdgesAtManyScales) {
  if (!GeosToolOnPath("geosop")) GTEST_SKIP() << "geosop (geos-bin) is not installed";
  GeosTempDir dir;
  ASSERT_FALSE(dir.Path.empty());
  const auto file = [&](const char* name) { return dir.Path / name; };
  struct Op {
    const char* Name;
    TIntersectAreaOperator Ours;
    bool Swap;  // B without A
  } ops[] = {{"intersection", iaoIntersection, false}, {"union", iaoUnion, false},
             {"difference", iaoDifferenceA, false}, {"difference", iaoDifferenceB, true}};
  // A batch of cases per operation and scale, each batch in a band of its own and its cases in a
  // grid of cells, so that every step below is one run of geosop over all of them.
  constexpr int Rows = 3, Columns = 10;
  struct TBatch {
    int Op;
    double Scale, Y, X, Cell;
  };
  std::vector<TBatch> batches;
  std::vector<TCase> cases;
  std::vector<int> batchOf;
  double y = 740000;
  int seed = 0;
  for (int op = 0; op < 4; ++op)
    for (double s : {0.05, 1.0, 30.0, 1000.0, 30000.0, 200000.0}) {
      y += 4 * s;  // clear of the band below, whatever its scale
      const TBatch b{op, s, y, 1040000, 4 * s};
      for (int k = 0; k < Rows * Columns; ++k, ++seed) {
        std::mt19937 rng(seed);
        cases.push_back(NearEdgesCase(rng, s, b.Y + (k / Columns) * b.Cell, b.X + (k % Columns) * b.Cell));
        batchOf.push_back(static_cast<int>(batches.size()));
      }
      batches.push_back(b);
      y += Rows * b.Cell;
    }
  auto caseOf = [&](const TMapCoordF& p) {
    for (std::size_t b = 0; b < batches.size(); ++b) {
      const TBatch& B = batches[b];
      const int row = static_cast<int>(std::floor((p.Y - B.Y) / B.Cell + 0.5));
      const int col = static_cast<int>(std::floor((p.X - B.X) / B.Cell + 0.5));
      if (row >= 0 && row < Rows && col >= 0 && col < Columns)
        return static_cast<int>(b) * Rows * Columns + row * Columns + col;
    }
    return -1;
  };
  std::vector<std::string> wa, wb;
  for (const auto& c : cases) {
    wa.push_back(Wkt(c.A));
    wb.push_back(Wkt(c.B));
  }
  WriteLines(file("a.wkt"), wa);
  WriteLines(file("b.wkt"), wb);
  const auto va = Geosop(file("a.wkt"), nullptr, "txt", "isValid");
  const auto vb = Geosop(file("b.wkt"), nullptr, "txt", "isValid");
  ASSERT_EQ(va.size(), cases.size());
  ASSERT_EQ(vb.size(), cases.size());
  // Rounding to millimetres may fold the smallest stars; most stay valid.
  std::vector<bool> valid(cases.size());
  std::vector<int> validPerBatch(batches.size(), 0);
  for (std::size_t k = 0; k < cases.size(); ++k) {
    valid[k] = va[k] == "true" && vb[k] == "true";
    validPerBatch[batchOf[k]] += valid[k];
  }
  for (std::size_t b = 0; b < batches.size(); ++b)
    EXPECT_GE(validPerBatch[b], Rows * Columns * 4 / 5) << "scale " << batches[b].Scale;
  // GEOS's results: each operation over the valid cases of its batches, taken apart.
  std::vector<std::string> geos;
  for (int op = 0; op < 4; ++op) {
    std::vector<std::string> pa, pb;
    for (std::size_t k = 0; k < cases.size(); ++k)
      if (valid[k] && batches[batchOf[k]].Op == op) {
        pa.push_back(wa[k]);
        pb.push_back(wb[k]);
      }
    WriteLines(file("a.wkt"), {MultiPolygonWkt(pa)});
    WriteLines(file("b.wkt"), {MultiPolygonWkt(pb)});
    const auto a = file("a.wkt"), b = file("b.wkt");
    const auto parts = ops[op].Swap ? Geosop(b, &a, "wkt -p 9 -e", ops[op].Name)
                                    : Geosop(a, &b, "wkt -p 9 -e", ops[op].Name);
    geos.insert(geos.end(), parts.begin(), parts.end());
  }
  WriteLines(file("geos.wkt"), {MultiPolygonWkt(geos)});
  // Ours, and the faces of both outlines together (noded by GEOS): each face is in our result by
  // the even-odd rule or not, and in GEOS's or not; those in one only make up the symmetric
  // difference.
  std::vector<TLines> ours(cases.size());
  for (std::size_t k = 0; k < cases.size(); ++k)
    if (valid[k]) ours[k] = AreasCrossing(cases[k].A, cases[k].B, ops[batches[batchOf[k]].Op].Ours);
  const auto boundary = Geosop(file("geos.wkt"), nullptr, "wkt -p 9", "boundary");
  ASSERT_EQ(boundary.size(), 1u);
  std::string lines = RingsWkt(ours);
  const std::size_t open = boundary[0].find("((");
  if (open != std::string::npos) {
    const std::string more = boundary[0].substr(open + 1, boundary[0].size() - open - 2);
    lines = lines == "MULTILINESTRING EMPTY" ? "MULTILINESTRING (" + more + ")"
                                             : lines.substr(0, lines.size() - 1) + ", " + more + ")";
  }
  WriteLines(file("lines.wkt"), {lines});
  const auto noded = Geosop(file("lines.wkt"), nullptr, "wkt -p 9", "unaryUnion");
  ASSERT_EQ(noded.size(), 1u);
  WriteLines(file("noded.wkt"), noded);
  const auto faces = Geosop(file("noded.wkt"), nullptr, "wkt -p 9 -e", "polygonize");
  WriteLines(file("faces.wkt"), faces);
  const auto inner = Geosop(file("faces.wkt"), nullptr, "wkt -p 9", "interiorPoint");
  ASSERT_EQ(inner.size(), faces.size());
  WriteLines(file("inner.wkt"), inner);
  const auto innerFile = file("inner.wkt");
  const auto inGeos = Geosop(file("geos.wkt"), &innerFile, "txt", "intersectsPrep");
  ASSERT_EQ(inGeos.size(), faces.size());
  std::vector<double> apart(cases.size(), 0);
  for (std::size_t f = 0; f < faces.size(); ++f) {
    TMapCoordF p;
    ASSERT_TRUE(FirstPoint(inner[f], p)) << faces[f].substr(0, 80);
    const int k = caseOf(p);
    ASSERT_TRUE(k >= 0 && valid[k]) << faces[f].substr(0, 80);
    if (PointInLines(p, ours[k]) != (inGeos[f] == "true")) apart[k] += WktArea(faces[f]);
  }
  int compared = 0;
  double worst = 0;  // the largest symmetric difference as a share of its allowance
  for (std::size_t k = 0; k < cases.size(); ++k) {
    if (!valid[k]) continue;
    const TBatch& b = batches[batchOf[k]];
    const double allowance = (Perimeter(cases[k].A) + Perimeter(cases[k].B)) * 0.001;
    EXPECT_LT(apart[k], allowance) << ops[b.Op].Name << (ops[b.Op].Swap ? " B-A" : "") << " scale "
                                   << b.Scale << ": " << Wkt(cases[k].A) << " / " << Wkt(cases[k].B);
    worst = std::max(worst, apart[k] / allowance);
    ++compared;
  }
  EXPECT_GE(compared, 600);
  RecordProperty("worst_share_of_allowance", std::to_string(worst));
}

namespace {

// Rings of the three shapes the area is timed on, about (740 000, 1 040 000), points rounded to
// millimetres: "smooth" (a slightly wavy circle), "spiky" (a star whose every point has its own
// radius between half and all of the radius) and "crescent" (a wavy C whose points' mean lies in
// its mouth: no star about it). Each point is moved off the outline by up to a fifth of the
// spacing.
enum TRingShape { rsSmooth, rsSpiky, rsCrescent };
constexpr double RingY = 740000, RingX = 1040000, RingRadius = 1000;

TMapCoordF CrescentAt(double s, double wobble) {
  const double a0 = 5 * M_PI / 6, r1 = RingRadius, r2 = 0.6 * RingRadius, w = (r1 - r2) / 2, rm = (r1 + r2) / 2;
  auto on = [](double r, double a) { return AreaP(RingY + r * std::sin(a), RingX + r * std::cos(a)); };
  // The outer arc, the cap at its end, the inner arc back and the cap at its start.
  if (s < 2 * a0 * r1) return on(r1 + wobble, -a0 + s / r1);
  s -= 2 * a0 * r1;
  const double cap = M_PI * w;
  auto capAt = [&](double end, double t) {
    const double cy = RingY + rm * std::sin(end), cx = RingX + rm * std::cos(end);
    const double a = end + t;  // from the outer arc's side round to the inner one's
    return AreaP(cy + (w + wobble) * std::sin(a), cx + (w + wobble) * std::cos(a));
  };
  if (s < cap) return capAt(a0, s / w);
  s -= cap;
  if (s < 2 * a0 * r2) return on(r2 - wobble, a0 - s / r2);
  s -= 2 * a0 * r2;
  return capAt(-a0, M_PI + s / w);
}

TDynCoordFArray ShapeRing(int n, TRingShape shape, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> spike(0.5, 1.0), wobble(-1, 1);
  TDynCoordFArray r;
  if (shape == rsCrescent) {
    const double a0 = 5 * M_PI / 6, length = 2 * a0 * 1.6 * RingRadius + M_PI * 0.4 * RingRadius;
    for (int i = 0; i < n; ++i) {
      const TMapCoordF p = CrescentAt(i * length / n, 0.2 * length / n * wobble(rng));
      r.push_back(AreaP(Mm(p.Y), Mm(p.X)));
    }
    return r;
  }
  const double spacing = TwoPi * RingRadius / n;
  for (int i = 0; i < n; ++i) {
    const double a = TwoPi * i / n;
    const double rr = shape == rsSpiky ? RingRadius * spike(rng)
                                       : RingRadius * (1 + 0.02 * std::sin(7 * a)) + 0.2 * spacing * wobble(rng);
    r.push_back(AreaP(Mm(RingY + rr * std::sin(a)), Mm(RingX + rr * std::cos(a))));
  }
  return r;
}

TDynCoordFArray Circle(double cy, double cx, double radius, int n) {
  TDynCoordFArray r;
  for (int i = 0; i < n; ++i)
    r.push_back(AreaP(Mm(cy + radius * std::sin(TwoPi * i / n)), Mm(cx + radius * std::cos(TwoPi * i / n))));
  return r;
}

}  // namespace

TEST(GeomAreaQueryVsGeos, LoneRingsOfEveryShape) {
  // The area of a polygon of one ring, and of one with holes, against GEOS's on the shapes the
  // area is timed on, taken in either direction, with the first point repeated at the end, with
  // points repeated and put on the middle of edges, and a ring folded onto one line: GEOS finds
  // every one valid but the folded one, whose area both take as none.
  if (!GeosToolOnPath("geosop")) GTEST_SKIP() << "geosop (geos-bin) is not installed";
  GeosTempDir dir;
  ASSERT_FALSE(dir.Path.empty());
  struct TRingCase {
    std::string Name;
    TLines Area;
    bool Valid = true;
  };
  std::vector<TRingCase> cases;
  const char* shapeNames[] = {"smooth", "spiky", "crescent"};
  std::mt19937 clutter(5);
  for (int n : {3, 5, 12, 100, 256, 1000, 10000})
    for (TRingShape shape : {rsSmooth, rsSpiky, rsCrescent}) {
      if (shape == rsCrescent && n > 3 && n < 12) continue;  // its arms cross: no polygon for GEOS
      const std::string name = std::string(shapeNames[shape]) + " of " + std::to_string(n);
      const TDynCoordFArray ring = ShapeRing(n, shape, static_cast<unsigned>(n + shape));
      cases.push_back({name, {ring}});
      cases.push_back({name + " reversed", {ReverseCoords(ring)}});
      TDynCoordFArray closed = ring;
      closed.push_back(ring.front());
      cases.push_back({name + " closed", {closed}});
      if (n <= 1000) cases.push_back({name + " cluttered", {Cluttered(clutter, ring)}});
    }
  // Holes: a small circle in the crescent's band, a spiky star in the middle of a smooth ring,
  // and both in a large circle.
  const double a0 = 0.8 * RingRadius;
  const TDynCoordFArray bandHole = Circle(RingY, RingX + a0, 0.1 * RingRadius, 60);
  TDynCoordFArray star = ShapeRing(300, rsSpiky, 9);
  for (TMapCoordF& p : star) p = AreaP(Mm(RingY + (p.Y - RingY) * 0.3), Mm(RingX + (p.X - RingX) * 0.3));
  cases.push_back({"crescent with a hole", {ShapeRing(1000, rsCrescent, 3), bandHole}});
  cases.push_back({"smooth with a spiky hole", {ShapeRing(1000, rsSmooth, 4), ReverseCoords(star)}});
  cases.push_back({"circle with two holes", {Circle(RingY, RingX, 3 * RingRadius, 500), star, bandHole}});
  cases.push_back({"folded onto a line",
                   {{AreaP(RingY, RingX), AreaP(RingY + 10, RingX + 20), AreaP(RingY + 20, RingX + 40), AreaP(RingY + 5, RingX + 10)}},
                   false});

  std::vector<std::string> wkt;
  for (const TRingCase& c : cases) wkt.push_back(Wkt(c.Area));
  WriteLines(dir.Path / "a.wkt", wkt);
  const auto valid = Geosop(dir.Path / "a.wkt", nullptr, "txt", "isValid");
  const auto norm = Geosop(dir.Path / "a.wkt", nullptr, "wkt -p 6", "normalize");
  const auto areas = Geosop(dir.Path / "a.wkt", nullptr, "txt", "area");
  ASSERT_EQ(valid.size(), cases.size());
  ASSERT_EQ(norm.size(), cases.size());
  ASSERT_EQ(areas.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const TRingCase& c = cases[i];
    EXPECT_EQ(valid[i], c.Valid ? "true" : "false") << c.Name;
    const double ours = LinesAreaSize(c.Area);
    // GEOS's printed area has six digits; its coordinates give the rest.
    const double printed = std::strtod(areas[i].c_str(), nullptr);
    EXPECT_NEAR(ours, printed, 1e-5 * printed + 1e-9) << c.Name;
    if (c.Valid) {
      const double geos = WktArea(norm[i]);
      EXPECT_NEAR(ours, geos, 1e-9 * geos) << c.Name;
    } else {
      EXPECT_EQ(ours, 0) << c.Name;
    }
  }
}
