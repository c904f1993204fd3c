// Writes the parcel layer's tables ("Plot_Pile", "Plot_Obj" and "Plot_Lst") into the embedded
// default's map database of a local data folder, before the program first starts on it, from the
// CSV that GDAL's ogr2ogr writes of an exchange file's "PAR" layer with the geometry as WKT
// ("ogr2ogr -f CSV -lco GEOMETRY=AS_WKT par.csv file.vfk PAR"). With the CSV of its cadastral
// areas ("ogr2ogr -f CSV katuze.csv file.vfk KATUZE") the register's "PAR" and "KATUZE" are
// written too, each parcel linked to its area object as the linking of the drawing leaves it.
//
//   korvi_seed_parcels <local data folder> <CSV of the parcels> [<CSV of the cadastral areas>]

#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

#include "layers/cadastre/parcels/R_ParFixture.h"
#include "shell/korvi/tests/SeedKit.h"

int main(int argc, char** argv) {
  using namespace korvi;
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s <local data folder> <CSV of the parcels> [<CSV of the cadastral areas>]\n", argv[0]);
    return 2;
  }
  // Opening a new object table computes its system information under a progress window.
  QApplication app(argc, argv);
  TSeedDatabase db = OpenSeedDatabase(std::string(argv[1]) + "/data/data");
  if (!db) return 1;
  std::vector<TParFixtureParcel> parcels;
  std::string error;
  int result = 0;
  if (!ReadOgrParcelCsv(argv[2], parcels, error) || !WriteParcelTables(db.Session, "DATA", parcels, error)) {
    std::fprintf(stderr, "PAR: %s\n", error.c_str());
    result = 1;
  } else {
    std::printf("PAR: %zu parcels\n", parcels.size());
    std::vector<TParFixtureArea> areas;
    if (argc == 4 && (!ReadOgrAreaCsv(argv[3], areas, error) || !WriteRegisterParcels(db.Session, "DATA", parcels, areas, error))) {
      std::fprintf(stderr, "KATUZE: %s\n", error.c_str());
      result = 1;
    } else if (argc == 4) {
      std::printf("KATUZE: %zu areas\n", areas.size());
    }
  }
  SetMapInterface(nullptr);
  db.Session = nullptr;
  return result;
}
