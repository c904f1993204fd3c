#pragma once
// Builds the tables of an area layer from polygons with names: the CSV that GDAL's ogr2ogr writes
// with the geometry as WKT ("-f CSV -lco GEOMETRY=AS_WKT"), first column "WKT", then the columns
// "number", "name" and, where the member has them, "oldnumber", "village", "level", "upper" (the
// region of a district, the district of a municipality), "town", "ec", "emo" (a municipality's
// flags), "ward" and "wardname" (a city district's ward).
//
// WKT "x y" is the map's X and Y. Every area goes into the pile table as its contours (area
// elements), its border (line elements, the cadastral areas) and its name at an inner point (a
// text element), into the object table as one area object, and into the attribute table.

#include <cstdint>
#include <string>
#include <vector>

#include "base/T_Coord.h"
#include "dbaccess/I_JIV.h"

namespace korvi {

struct TAreaMember;

struct TAreaFixtureArea {
  std::int32_t Number = 0;
  std::string Name;
  std::int32_t OldNumber = 0;
  std::int32_t VillageNumber = 0;
  std::uint16_t Level = 0;  // 0: the member's first level
  TLines Rings;             // closed rings without the repeated first point
  // The attributes of the districts, municipalities and city districts.
  struct TMore {
    std::int32_t UpperNumber = 0;
    bool Town = false, EC = false, EMO = false;
    std::int16_t Ward = 0;
    std::string WardName;
  } More;
};

// The rings of a WKT POLYGON or MULTIPOLYGON; false when the text is neither.
bool AreaRingsOfWkt(const std::string& Wkt, TLines& Rings);
// The areas of an ogr2ogr CSV file; false (Error says why) when it cannot be read.
bool ReadOgrAreaCsv(const std::string& FileName, std::vector<TAreaFixtureArea>& Areas, std::string& Error);
// A point inside the first ring (for the label).
TMapCoordF AreaLabelPoint(const TLines& Rings);

// Writes the member's pile, object and attribute tables in the database of the session (the
// tables are emptied first); false (Error says why) on the first failure.
bool WriteAreaTables(const Ref<IjivSession>& Session, const std::string& DatabaseName, const TAreaMember& Member,
                     const std::vector<TAreaFixtureArea>& Areas, std::string& Error);

}  // namespace korvi
