#pragma once
// The parcel layer's tests: the exchange fixture's parcels as GDAL's reader of the format assembles
// them from the boundary lines (ogr2ogr into a WKT CSV), written into the layer's tables on the
// embedded engine.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "cmake/ProgramPaths.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/cadastre/parcels/R_ParFixture.h"

namespace korvi::partest {

// The fixtures' folder (defined by the test program, which has its path).
std::string TestDataFolder();

inline bool ToolThere(const char* Tool) {
  return std::system((std::string("command -v ") + Tool + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string RunTool(const std::string& Cmd) {
  std::string out;
  FILE* p = ::popen(Cmd.c_str(), "r");
  if (!p) {
    ADD_FAILURE() << "cannot run " << Cmd;
    return out;
  }
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  EXPECT_EQ(::pclose(p), 0) << Cmd << "\n" << out;
  return out;
}

inline std::string Num(double V) {
  char b[64];
  std::snprintf(b, sizeof b, "%.3f", V);
  return b;
}

inline double SegmentDistance(const TMapCoordF& P, const TMapCoordF& A, const TMapCoordF& B) {
  const double dy = B.Y - A.Y, dx = B.X - A.X, l = dy * dy + dx * dx;
  double t = l > 0 ? ((P.Y - A.Y) * dy + (P.X - A.X) * dx) / l : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(P.Y - (A.Y + t * dy), P.X - (A.X + t * dx));
}

class ParFixture : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    if (!ToolThere("ogr2ogr") || !ToolThere("geosop")) GTEST_SKIP() << "GDAL's ogr2ogr or geosop is missing";
    TablesFixture::SetUp();
    // GDAL keeps its working database beside the exchange file: it reads a copy.
    Work = std::filesystem::temp_directory_path() / ("korvi-parfix-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Work);
    std::filesystem::copy_file(TestDataFolder() + "/parcels.vfk", Work / "parcels.vfk");
    RunTool("ogr2ogr -f CSV -lco GEOMETRY=AS_WKT " + (Work / "par.csv").string() + " " + (Work / "parcels.vfk").string() +
        " PAR 2>&1");
    std::string error;
    ASSERT_TRUE(ReadOgrParcelCsv((Work / "par.csv").string(), Parcels, error)) << error;
    ASSERT_FALSE(Parcels.empty());
    ASSERT_TRUE(WriteParcelTables(Session, "DATA", Parcels, error)) << error;
  }
  void TearDown() override {
    if (!Work.empty()) std::filesystem::remove_all(Work);
    TablesFixture::TearDown();
  }
  std::filesystem::path Work;
  std::vector<TParFixtureParcel> Parcels;
};

// Random points over the parcels and a margin of 10 m around them, kept off the boundaries where
// two answers may round differently.
inline std::vector<TMapCoordF> RandomPoints(const std::vector<TParFixtureParcel>& Parcels, std::size_t Count,
                                            unsigned Seed) {
  double y1 = 1e12, y2 = -1e12, x1 = 1e12, x2 = -1e12;
  for (const TParFixtureParcel& p : Parcels)
    for (const TDynCoordFArray& r : p.Rings)
      for (const TMapCoordF& c : r) y1 = std::min(y1, c.Y), y2 = std::max(y2, c.Y), x1 = std::min(x1, c.X), x2 = std::max(x2, c.X);
  std::mt19937 rng(Seed);
  std::uniform_real_distribution<double> y(y1 - 10, y2 + 10), x(x1 - 10, x2 + 10);
  std::vector<TMapCoordF> points;
  while (points.size() < Count) {
    const TMapCoordF c{y(rng), x(rng)};
    bool near = false;
    for (const TParFixtureParcel& p : Parcels)
      for (const TDynCoordFArray& r : p.Rings)
        for (std::size_t i = 0; i < r.size(); ++i) near = near || SegmentDistance(c, r[i], r[(i + 1) % r.size()]) < 0.05;
    if (!near) points.push_back(c);
  }
  return points;
}

// geosop's answer for every point: the register entity number of the parcel that contains it, 0
// for none. The geometries are written as GDAL gives them (negated S-JTSK).
inline std::vector<std::uint32_t> GeosopOwners(const std::filesystem::path& Work,
                                               const std::vector<TParFixtureParcel>& Parcels,
                                               const std::vector<TMapCoordF>& Points) {
  std::ofstream polys(Work / "polys.wkt");
  for (const TParFixtureParcel& p : Parcels) {
    polys << "POLYGON (";
    for (std::size_t k = 0; k < p.Rings.size(); ++k) {
      polys << (k ? ",(" : "(");
      for (const TMapCoordF& c : p.Rings[k]) polys << Num(-c.Y) << " " << Num(-c.X) << ",";
      polys << Num(-p.Rings[k][0].Y) << " " << Num(-p.Rings[k][0].X) << ")";
    }
    polys << ")\n";
  }
  polys.close();
  std::ofstream pts(Work / "pts.wkt");
  for (const TMapCoordF& c : Points) pts << "POINT (" << Num(-c.Y) << " " << Num(-c.X) << ")\n";
  pts.close();
  // geosop answers every polygon against every point, polygon by polygon.
  const std::string said =
      RunTool("geosop -a " + (Work / "polys.wkt").string() + " -b " + (Work / "pts.wkt").string() + " -f txt contains");
  std::vector<std::string> answers;
  std::size_t at = 0;
  while (at < said.size()) {
    const std::size_t e = said.find('\n', at);
    answers.push_back(said.substr(at, e == std::string::npos ? std::string::npos : e - at));
    at = e == std::string::npos ? said.size() : e + 1;
  }
  std::vector<std::uint32_t> owners(Points.size(), 0);
  EXPECT_EQ(answers.size(), Parcels.size() * Points.size());
  if (answers.size() != Parcels.size() * Points.size()) return owners;
  for (std::size_t i = 0; i < Points.size(); ++i)
    for (std::size_t k = 0; k < Parcels.size(); ++k)
      if (answers[k * Points.size() + i] == "true") {
        EXPECT_EQ(owners[i], 0u) << "the parcels do not overlap";
        owners[i] = static_cast<std::uint32_t>(Parcels[k].EntNumber);
      }
  return owners;
}

}  // namespace korvi::partest
