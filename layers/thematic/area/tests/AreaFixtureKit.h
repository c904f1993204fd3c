#pragma once
// Test data of the area layers: a town's territory cut into jittered, non-convex cells with
// Czech names, written as GeoJSON, turned by GDAL's ogr2ogr into the WKT CSV the fixture builder
// reads, and the same data asked of GDAL's SQLite dialect (ogrinfo) as the reference.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/thematic/area/R_AreaFixture.h"
#include "layers/thematic/area/S_LayerArea.h"

namespace korvi::areatest {

// The territory's lower corner (map metres) and its cells.
constexpr double Y0 = 721000, X0 = 1041000;
constexpr int Cells = 8;
constexpr double CellSize = 200;

inline std::string Num(double V) {
  char b[64];
  std::snprintf(b, sizeof b, "%.3f", V);
  return b;
}

// "x y" pairs of a ring, closed.
inline std::string RingWkt(const TDynCoordFArray& R, bool Close) {
  std::string s;
  for (std::size_t i = 0; i < R.size(); ++i) s += (i ? "," : "") + Num(R[i].X) + " " + Num(R[i].Y);
  if (Close && !R.empty()) s += "," + Num(R[0].X) + " " + Num(R[0].Y);
  return s;
}
inline std::string PolygonWkt(const TLines& Rings) {
  std::string s = "POLYGON (";
  for (std::size_t i = 0; i < Rings.size(); ++i) s += std::string(i ? "," : "") + "(" + RingWkt(Rings[i], true) + ")";
  return s + ")";
}
inline std::string LineWkt(const TDynCoordFArray& L) { return "LINESTRING (" + RingWkt(L, false) + ")"; }
inline std::string PointWkt(const TMapCoordF& P) { return "POINT (" + Num(P.X) + " " + Num(P.Y) + ")"; }

// The output of a command; the test fails when it cannot be run.
inline std::string RunCommand(const std::string& Cmd) {
  std::string out;
  FILE* p = popen(Cmd.c_str(), "r");
  if (!p) {
    ADD_FAILURE() << "cannot run " << Cmd;
    return out;
  }
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int rc = pclose(p);
  EXPECT_EQ(rc, 0) << Cmd << "\n" << out;
  return out;
}

// The features of ogrinfo's listing: one map of field name to text per feature.
inline std::vector<std::map<std::string, std::string>> OgrFeatures(const std::string& Listing) {
  std::vector<std::map<std::string, std::string>> out;
  std::istringstream in(Listing);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("OGRFeature(", 0) == 0) {
      out.emplace_back();
      continue;
    }
    if (out.empty() || line.size() < 3 || line[0] != ' ') continue;
    const std::size_t open = line.find(" ("), eq = line.find(" = ");
    if (open == std::string::npos || eq == std::string::npos || open > eq) continue;
    out.back()[line.substr(2, open - 2)] = line.substr(eq + 3);
  }
  return out;
}

struct TCell {
  std::int32_t Number = 0;
  std::string Name;
  TLines Rings;
};

// The territory's cells: shared vertices jittered inside, the outer border straight, and a
// jittered middle point on every inner edge so that the cells are not convex.
inline std::vector<TCell> MakeCells(std::uint32_t Seed) {
  std::mt19937 rng(Seed);
  std::uniform_real_distribution<double> j(-50, 50), m(-30, 30);
  auto mm = [](double V) { return std::nearbyint(V * 1000) / 1000; };
  std::vector<std::vector<TMapCoordF>> v(Cells + 1, std::vector<TMapCoordF>(Cells + 1));
  for (int i = 0; i <= Cells; ++i)
    for (int k = 0; k <= Cells; ++k) {
      const bool inner = i > 0 && i < Cells && k > 0 && k < Cells;
      v[i][k] = TMapCoordF{mm(Y0 + k * CellSize + (inner ? j(rng) : 0)), mm(X0 + i * CellSize + (inner ? j(rng) : 0))};
    }
  // h[i][k]: the middle of the edge v[i][k]-v[i+1][k]; w[i][k]: of v[i][k]-v[i][k+1].
  std::vector<std::vector<TMapCoordF>> h(Cells + 1, std::vector<TMapCoordF>(Cells + 1)), w = h;
  for (int i = 0; i <= Cells; ++i)
    for (int k = 0; k <= Cells; ++k) {
      if (i < Cells) {
        const TMapCoordF a = v[i][k], b = v[i + 1][k];
        h[i][k] = TMapCoordF{mm((a.Y + b.Y) / 2 + (k > 0 && k < Cells ? m(rng) : 0)), mm((a.X + b.X) / 2)};
      }
      if (k < Cells) {
        const TMapCoordF a = v[i][k], b = v[i][k + 1];
        w[i][k] = TMapCoordF{mm((a.Y + b.Y) / 2), mm((a.X + b.X) / 2 + (i > 0 && i < Cells ? m(rng) : 0))};
      }
    }
  static const char* const names[] = {"Bohunice", "Bosonohy", "Bystrc", "Černá Pole", "Černovice", "Chrlice",
                                      "Dvorska", "Heršpice", "Ivanovice", "Jehnice", "Jundrov", "Kníničky",
                                      "Komín", "Královo Pole", "Líšeň", "Lískovec", "Medlánky", "Mokrá Hora",
                                      "Ořešín", "Pisárky", "Ponava", "Řečkovice", "Sadová", "Slatina",
                                      "Štýřice", "Tuřany", "Útěchov", "Veveří", "Žabovřesky", "Žebětín",
                                      "Židenice", "Zábrdovice"};
  std::vector<TCell> cells;
  for (int i = 0; i < Cells; ++i)
    for (int k = 0; k < Cells; ++k) {
      TCell c;
      const int n = i * Cells + k;
      c.Number = 600000 + 17 * n;
      c.Name = std::string(names[n % 32]) + (n < 32 ? "" : " II");
      c.Rings = {{v[i][k], h[i][k], v[i + 1][k], w[i + 1][k], v[i + 1][k + 1], h[i][k + 1], v[i][k + 1], w[i][k]}};
      cells.push_back(std::move(c));
    }
  return cells;
}

// A folder of CSV layers that GDAL reads as one data source.
class TOgrFolder {
public:
  TOgrFolder() {
    char tmpl[] = "/tmp/korvi-area-ogr-XXXXXX";
    const char* d = mkdtemp(tmpl);
    EXPECT_TRUE(d);
    Dir = d ? d : "/tmp";
    std::filesystem::create_directories(Dir + "/src");
  }
  ~TOgrFolder() {
    std::error_code e;
    std::filesystem::remove_all(Dir, e);
  }
  TOgrFolder(const TOgrFolder&) = delete;
  TOgrFolder& operator=(const TOgrFolder&) = delete;

  // The cells as GeoJSON, converted by ogr2ogr into "areas.csv"; gives that file's name.
  std::string WriteAreas(const std::vector<TCell>& Cells) {
    std::ofstream g(Dir + "/src/areas.geojson");
    g << "{\"type\":\"FeatureCollection\",\"features\":[";
    for (std::size_t i = 0; i < Cells.size(); ++i) {
      const TCell& c = Cells[i];
      g << (i ? "," : "") << "{\"type\":\"Feature\",\"properties\":{\"number\":" << c.Number << ",\"name\":\""
        << c.Name << "\",\"oldnumber\":" << (c.Number - 500000) << ",\"village\":" << (582786 + c.Number % 3)
        << "},\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[";
      for (std::size_t r = 0; r < c.Rings.size(); ++r) {
        g << (r ? "," : "") << "[";
        const TDynCoordFArray& ring = c.Rings[r];
        for (std::size_t p = 0; p <= ring.size(); ++p) {
          const TMapCoordF& q = ring[p % ring.size()];
          g << (p ? "," : "") << "[" << Num(q.X) << "," << Num(q.Y) << "]";
        }
        g << "]";
      }
      g << "]}}";
    }
    g << "]}\n";
    g.close();
    RunCommand("ogr2ogr -f CSV '" + Dir + "/areas.csv' '" + Dir + "/src/areas.geojson' -lco GEOMETRY=AS_WKT 2>&1");
    return Dir + "/areas.csv";
  }
  // A layer of WKT geometries with an id column.
  void WriteLayer(const std::string& Name, const std::string& IdColumn, const std::vector<std::string>& Wkts) {
    std::ofstream f(Dir + "/" + Name + ".csv");
    f << "WKT," << IdColumn << "\n";
    for (std::size_t i = 0; i < Wkts.size(); ++i) f << "\"" << Wkts[i] << "\"," << i << "\n";
  }
  std::vector<std::map<std::string, std::string>> Query(const std::string& Sql) {
    return OgrFeatures(RunCommand("ogrinfo -q -ro -dialect SQLite -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO "
                                  "-sql \"" + Sql + "\" '" + Dir + "' 2>&1"));
  }
  std::string Dir;
};

}  // namespace korvi::areatest
