// Writes the tables of the area layers (water, green areas, territory outline, cadastral areas,
// regions, districts, municipalities and city districts) into the embedded default's map
// database of a local data folder, before the program first starts on it, from the CSV files
// that GDAL's ogr2ogr writes with the geometry as WKT ("-f CSV -lco GEOMETRY=AS_WKT"): "<folder
// of CSV>/Water.csv", "Green.csv", "Contour.csv", "Cadaster.csv", "Region.csv", "Township.csv",
// "Village.csv" and "District.csv", each with the columns the layers' builder reads (number, name
// and, where they apply, oldnumber, village, level, upper, town, ec, emo, ward and wardname). A
// missing file leaves its layer without tables.
//
//   korvi_seed_areas <local data folder> <folder of CSV>

#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "layers/thematic/area/R_AreaFixture.h"
#include "layers/thematic/area/S_LayerArea.h"
#include "shell/korvi/tests/SeedKit.h"

int main(int argc, char** argv) {
  using namespace korvi;
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <local data folder> <folder of CSV>\n", argv[0]);
    return 2;
  }
  // Opening a new object table computes its system information under a progress window.
  QApplication app(argc, argv);
  const std::string folder = std::string(argv[1]) + "/data/data";
  const std::string csv = argv[2];
  // The object and attribute tables are opened through the table managers' database access.
  TSeedDatabase db = OpenSeedDatabase(folder);
  if (!db) return 1;
  int result = 0;
  for (const TAreaMember* m : AreaMembers()) {
    const std::string file = csv + "/" + m->Theme + ".csv";
    if (!std::filesystem::exists(file)) continue;
    std::vector<TAreaFixtureArea> areas;
    std::string error;
    if (!ReadOgrAreaCsv(file, areas, error) || !WriteAreaTables(db.Session, "DATA", *m, areas, error)) {
      std::fprintf(stderr, "%s: %s\n", m->Sign, error.c_str());
      result = 1;
      break;
    }
    std::printf("%s: %zu areas\n", m->Sign, areas.size());
  }
  SetMapInterface(nullptr);
  db.Session = nullptr;
  return result;
}
