#pragma once
// Builds the parcel layer's tables from the parcels of a cadastre exchange file: the CSV that
// GDAL's ogr2ogr writes of its "PAR" layer with the geometry as WKT ("-f CSV -lco
// GEOMETRY=AS_WKT"), whose columns are the register's (ID, KATUZE_KOD, DRUH_CISLOVANI_PAR,
// KMENOVE_CISLO_PAR, PODDELENI_CISLA_PAR, DIL_PARCELY, DRUPOZ_KOD and, when given, TEL_ID).
//
// GDAL gives the S-JTSK coordinates negated with "x y" as -Y -X; they are turned back here. Every
// parcel goes into "Plot_Pile" as its area (level 3, the land type in Temp1), its boundary (level
// 2) and its number (level 1, a text element), into "Plot_Obj" as one area object (kind area,
// level 3, specif 0, number = the register id) with the parcel number as application data,
// and into "Plot_Lst" as the record of its number's label.

#include <cstdint>
#include <string>
#include <vector>

#include "base/T_Coord.h"
#include "base/T_ISKN.h"
#include "dbaccess/I_JIV.h"

namespace korvi {

struct TParFixtureParcel {
  std::string Id;               // the register id ("ID" of "PAR")
  std::int32_t EntNumber = 0;   // the same as a number: the object's identity
  tPlotID PlotID;
  std::uint8_t Numbering = 2;   // DRUH_CISLOVANI_PAR: 1 building parcel, 2 land parcel
  std::int32_t LandType = 0;    // DRUPOZ_KOD
  std::string TelId;            // TEL_ID: the title deed (empty when the file gives none)
  TLines Rings;                 // map Y and X, closed rings without the repeated first point
};

// The parcels of an ogr2ogr CSV of the "PAR" layer; false (Error says why) when it cannot be read.
bool ReadOgrParcelCsv(const std::string& FileName, std::vector<TParFixtureParcel>& Parcels, std::string& Error);

// The table names of the layer.
inline const char* const ParPileTable = "Plot_Pile";
inline const char* const ParObjTable = "Plot_Obj";
inline const char* const ParLstTable = "Plot_Lst";

// Writes "Plot_Pile", "Plot_Obj" and "Plot_Lst" in the database of the session (each emptied
// first); false (Error says why) on the first failure.
bool WriteParcelTables(const Ref<IjivSession>& Session, const std::string& DatabaseName,
                       const std::vector<TParFixtureParcel>& Parcels, std::string& Error);

// The cadastral areas of an ogr2ogr CSV of the "KATUZE" layer (columns KOD, NAZEV; GDAL gives the
// names in UTF-8); false (Error says why) when it cannot be read.
struct TParFixtureArea {
  std::int32_t Code = 0;
  std::string Name;
};
bool ReadOgrAreaCsv(const std::string& FileName, std::vector<TParFixtureArea>& Areas, std::string& Error);

// Writes the register's "PAR" (the parcels of the land register, each linked to its area object
// as the linking of the drawing with the register leaves it: ID_ENT = the object's number) and
// "KATUZE" in the database of the session; false (Error says why) on the first failure.
bool WriteRegisterParcels(const Ref<IjivSession>& Session, const std::string& DatabaseName,
                          const std::vector<TParFixtureParcel>& Parcels, const std::vector<TParFixtureArea>& Areas,
                          std::string& Error);

}  // namespace korvi
