// The national grid S-JTSK and WGS84, checked against PROJ's cs2cs.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/R_Geom.h"
#include "base/R_Jtsk.h"

using namespace korvi;

namespace {

TMapCoordF JtskP(double y, double x) { return TMapCoordF{y, x}; }

// The explicit Krovak definition the grid conversion is checked against.
const char* const KrovakDef =
    "+proj=krovak +ellps=bessel +towgs84=570.69,85.69,462.84,4.99821,1.58676,5.2611,3.543 +units=m";

bool ProjToolOnPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
  return false;
}

// A private temporary folder, removed with the object.
struct ProjTempDir {
  std::filesystem::path Path;
  ProjTempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "korvi_geomXXXXXX").string();
    if (mkdtemp(tmpl.data())) Path = tmpl;
  }
  ~ProjTempDir() {
    std::error_code ec;
    if (!Path.empty()) std::filesystem::remove_all(Path, ec);
  }
};

// Runs cs2cs on the pairs (first, second) with the fixed definitions and returns the pairs it
// prints. The input goes through a file in a private folder; only that generated path joins the
// fixed command line.
std::vector<std::pair<double, double>> Cs2cs(bool inverse, const std::vector<std::pair<double, double>>& in) {
  ProjTempDir dir;
  if (dir.Path.empty()) return {};
  const auto file = dir.Path / "points.txt";
  {
    std::ofstream f(file);
    f.precision(17);
    for (const auto& [a, b] : in) f << a << ' ' << b << " 0\n";
  }
  const std::string wgs = "+proj=longlat +datum=WGS84";
  const std::string cmd = std::string("cs2cs -f %.9f ") +
                          (inverse ? std::string(KrovakDef) + " +to " + wgs : wgs + " +to " + KrovakDef) +
                          " '" + file.string() + "'";
  std::vector<std::pair<double, double>> out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) {
    double a, b;
    if (std::sscanf(buf, "%lf %lf", &a, &b) == 2) out.push_back({a, b});
  }
  pclose(p);
  return out;
}

std::vector<std::pair<double, double>> CzechGrid() {
  std::vector<std::pair<double, double>> g;  // (lat, lon)
  for (double lat = 48.6; lat <= 51.05; lat += 0.35)
    for (double lon = 12.1; lon <= 18.85; lon += 0.45) g.push_back({lat, lon});
  return g;
}

}  // namespace

TEST(GeomJtsk, ForwardChain) {
  double lat = 50, lon = 15;
  ASSERT_TRUE(WGS84ToBesselDeg(lat, lon));
  EXPECT_NEAR(lat, 50.0007525, 5e-8);
  EXPECT_NEAR(lon, 15.0011670, 5e-8);
  double h = 100;
  lat = 50;
  lon = 15;
  ASSERT_TRUE(WGS84ToBessel(lat, lon, h));
  EXPECT_NEAR(h, 100 - 45.3, 5);  // the geoid-free datum shift changes the height a little

  TMapCoordF p;
  ASSERT_TRUE(WGS84ToJTSK(50, 15, p));
  EXPECT_GT(p.Y, 0);
  EXPECT_GT(p.X, 0);
  EXPECT_LT(p.Y, p.X);

  struct Window {
    double Lat, Lon;
    bool Ok;
  } w[] = {{39.999, 15, false}, {50, 25.001, false}, {40, 5, true}, {60, 25, true},
           {60.0001, 15, false}, {50, 4.9999, false}};
  for (const auto& c : w) {
    TMapCoordF q{1, 1};
    EXPECT_EQ(WGS84ToJTSK(c.Lat, c.Lon, q), c.Ok) << c.Lat << " " << c.Lon;
    if (!c.Ok) {
      EXPECT_TRUE(q.IsNull());
    }
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(WGS84ToJTSK(nan, 15, p));
  lat = nan;
  lon = 15;
  EXPECT_FALSE(WGS84ToBesselDeg(lat, lon));
  EXPECT_TRUE(std::isnan(lat));  // unchanged on failure
  lat = 90;
  lon = 0;
  EXPECT_TRUE(WGS84ToBesselDeg(lat, lon));  // the pole itself still has a position
}

TEST(GeomJtsk, InverseSearch) {
  TMapCoordF p;
  ASSERT_TRUE(WGS84ToJTSK(50, 15, p));
  double lat = 0, lon = 0;
  ASSERT_TRUE(JTSKToWGS84(p, lat, lon));
  EXPECT_NEAR(lat, 50, 1e-8);
  EXPECT_NEAR(lon, 15, 1e-8);

  lat = lon = 7;
  EXPECT_FALSE(JTSKToWGS84(JtskP(0, 0), lat, lon));
  EXPECT_EQ(lat, 0);
  EXPECT_EQ(lon, 0);
  EXPECT_FALSE(JTSKToWGS84(JtskP(1, 0), lat, lon));  // far outside: all 51 passes, then false
  EXPECT_FALSE(JTSKToWGS84(JtskP(std::nan(""), 1), lat, lon));

  EXPECT_EQ(MeridianConvergence(JtskP(700000, 0)), 0);
  const float m = MeridianConvergence(p);
  EXPECT_GT(m, 0.02f);
  EXPECT_LT(m, 0.2f);
}

// Metres on the WGS84 ellipsoid between two nearby positions (degrees).
double GroundMetres(double lat1, double lon1, double lat2, double lon2) {
  constexpr double a = 6378137, e2 = 0.006694379990141317, rad = Pi / 180;
  const double s = std::sin(lat1 * rad), w = 1 - e2 * s * s;
  const double m = a * (1 - e2) / (w * std::sqrt(w)), n = a / std::sqrt(w);
  return std::hypot((lat2 - lat1) * rad * m, (lon2 - lon1) * rad * n * std::cos(lat1 * rad));
}

TEST(GeomJtsk, ClosedInverseAgreesWithTheSearch) {
  // Every 20 km of the grid over the Czech Republic and a little beyond it. The search stops
  // when a candidate comes within 0.1 mm of the point in the grid (where a millimetre is within
  // 0.02 % of one on the ground); when two candidates do at once, both its moves are taken and it
  // may end a little further off. The closed inverse lands within a micrometre, so the two agree
  // within the search's own miss.
  int points = 0;
  double worst = 0;
  for (double y = 420000; y <= 920000; y += 20000)
    for (double x = 920000; x <= 1260000; x += 20000) {
      const TMapCoordF p = JtskP(y, x);
      double la, lo, rla, rlo;
      ASSERT_TRUE(JTSKToWGS84Search(p, rla, rlo)) << y << " " << x;
      ASSERT_TRUE(JTSKToWGS84(p, la, lo)) << y << " " << x;
      TMapCoordF r;
      ASSERT_TRUE(WGS84ToJTSK(rla, rlo, r));
      const double miss = std::hypot(r.Y - p.Y, r.X - p.X);
      EXPECT_LT(miss, 0.00011) << y << " " << x;
      const double d = GroundMetres(rla, rlo, la, lo);
      EXPECT_LE(d, std::max(miss, 0.0001) * 1.0002 + 1e-6) << y << " " << x;
      worst = std::max(worst, d);
      // The closed inverse of the projection alone reverses it to a micrometre.
      double bla, blo;
      TMapCoordF q;
      ASSERT_TRUE(JTSKToBessel(p, bla, blo)) << y << " " << x;
      ASSERT_TRUE(BesselToJTSK(bla, blo, q)) << y << " " << x;
      EXPECT_LT(std::hypot(q.Y - p.Y, q.X - p.X), 1e-6) << y << " " << x;
      // The answer itself lands on the point.
      ASSERT_TRUE(WGS84ToJTSK(la, lo, q));
      EXPECT_LT(std::hypot(q.Y - p.Y, q.X - p.X), 1e-6) << y << " " << x;
      ++points;
    }
  EXPECT_EQ(points, 26 * 18);
  RecordProperty("worst_from_search_mm", std::to_string(worst * 1000));
  // Off the projection the search still has the last word: the same failure and position.
  for (const TMapCoordF& p : {JtskP(1, 0), JtskP(0, 1), JtskP(-5e6, 1e6), JtskP(std::nan(""), 1)}) {
    double la = 1, lo = 1, rla = 2, rlo = 2;
    EXPECT_FALSE(JTSKToWGS84(p, la, lo));
    EXPECT_FALSE(JTSKToWGS84Search(p, rla, rlo));
    EXPECT_EQ(la, rla);
    EXPECT_EQ(lo, rlo);
  }
}

TEST(GeomJtsk, AgainstCs2csWithinFiveMillimetres) {
  if (!ProjToolOnPath("cs2cs")) GTEST_SKIP() << "cs2cs (proj-bin) is not installed";
  const auto grid = CzechGrid();
  std::vector<std::pair<double, double>> lonlat;
  for (const auto& [la, lo] : grid) lonlat.push_back({lo, la});
  const auto proj = Cs2cs(false, lonlat);
  ASSERT_EQ(proj.size(), grid.size());
  double worst = 0;
  for (std::size_t i = 0; i < grid.size(); ++i) {
    TMapCoordF ours;
    ASSERT_TRUE(WGS84ToJTSK(grid[i].first, grid[i].second, ours));
    // Our Y is minus PROJ's easting, our X minus its northing.
    const double d = std::hypot(ours.Y + proj[i].first, ours.X + proj[i].second);
    worst = std::max(worst, d);
    EXPECT_LT(d, 0.005) << grid[i].first << " " << grid[i].second;
  }
  // The way back: our search from PROJ's grid points lands where PROJ started.
  auto groundMetres = [](double lat, double lon, double lat0, double lon0) {
    return std::hypot((lat - lat0) * 111200, (lon - lon0) * 111320 * std::cos(lat0 * Pi / 180));
  };
  for (std::size_t i = 0; i < grid.size(); ++i) {
    double lat, lon;
    ASSERT_TRUE(JTSKToWGS84(JtskP(-proj[i].first, -proj[i].second), lat, lon));
    EXPECT_LT(groundMetres(lat, lon, grid[i].first, grid[i].second), 0.005)
        << grid[i].first << " " << grid[i].second;
  }
  // cs2cs's own way back turns its seven parameters round approximately and lands up to about a
  // millimetre away from where its way there started; against it the search stays within six.
  const std::vector<std::pair<double, double>> back = Cs2cs(true, proj);
  ASSERT_EQ(back.size(), grid.size());
  for (std::size_t i = 0; i < grid.size(); ++i) {
    double lat, lon;
    ASSERT_TRUE(JTSKToWGS84(JtskP(-proj[i].first, -proj[i].second), lat, lon));
    EXPECT_LT(groundMetres(lat, lon, back[i].second, back[i].first), 0.006)
        << grid[i].first << " " << grid[i].second;
  }
  RecordProperty("worst_forward_mm", std::to_string(worst * 1000));
}

TEST(GeomJtsk, GeocentricAxisAndFailures) {
  double lat, lon, h;
  GeocentricToGeodeticBessel(0, 0, 6400000, lat, lon, h);
  EXPECT_EQ(lat, Pi / 2);
  EXPECT_EQ(lon, 0);
  EXPECT_NEAR(h, 6400000 - 6356078.963, 0.01);
  GeocentricToGeodeticBessel(-6377397.15508, 0, 0, lat, lon, h);
  EXPECT_EQ(lon, Pi);
  GeocentricToGeodeticBessel(4000000, 1000000, 4800000, lat, lon, h);
  EXPECT_NEAR(lat * 180 / Pi, 49.3, 0.5);
  double x, y, z;
  GeodeticToGeocentricWGS84(0, 0, 0, x, y, z);
  EXPECT_EQ(x, 6378137);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(z, 0);
}
