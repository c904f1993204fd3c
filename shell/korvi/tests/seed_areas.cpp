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

#include "dbaccess/JIV.h"
#include "dbaccess/JIV_Vizer4.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/thematic/area/R_AreaFixture.h"
#include "layers/thematic/area/S_LayerArea.h"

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
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  RegisterJivVizer4();
  Ref<TjivManager> jiv = MakeRef<TjivManager>();
  TjivSessionConfig cfg;
  cfg.Name = "seed";
  cfg.DBType = stVizer4;
  cfg.ConnType = ctLocalServer;
  if (!jiv->SessionAdd(cfg)) return 1;
  jiv->SetDefaultSession("seed");
  Ref<IjivSession> s = jiv->SessionOpen("seed");
  if (!s || (!s->DatabaseExists("DATA") && !s->DatabaseCreate("DATA", {TVariant(folder)}))) {
    std::fprintf(stderr, "no database: %s\n", jiv->LastErrorStr().c_str());
    return 1;
  }
  // The object and attribute tables are opened through the table managers' database access.
  Ref<TTableMgrsSlots> reg = MakeRef<TTableMgrsSlots>();
  reg->SetJIV(jiv);
  SetMapInterface(reg);
  int result = 0;
  for (const TAreaMember* m : AreaMembers()) {
    const std::string file = csv + "/" + m->Theme + ".csv";
    if (!std::filesystem::exists(file)) continue;
    std::vector<TAreaFixtureArea> areas;
    std::string error;
    if (!ReadOgrAreaCsv(file, areas, error) || !WriteAreaTables(s, "DATA", *m, areas, error)) {
      std::fprintf(stderr, "%s: %s\n", m->Sign, error.c_str());
      result = 1;
      break;
    }
    std::printf("%s: %zu areas\n", m->Sign, areas.size());
  }
  SetMapInterface(nullptr);
  s = nullptr;
  return result;
}
