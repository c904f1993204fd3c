#pragma once
// The national map-sheet grid: base sheets of 25 km in Y by 20 km in X whose origin corners lie on
// multiples of their size, each divided systematically into the sheets of five finer kinds down to
// 1:250. A sheet is named by its base sheet and its position, and identified on the map by a
// graphic identity built from its base sheet's grid cell, its kind and its number.

#include <cstdint>
#include <string>

#include "base/T_Common.h"
#include "base/T_Coord.h"

namespace korvi {

enum TMapSheetScale : std::uint8_t { ss50000, ss5000, ss2000, ss1000, ss500, ss250 };
constexpr int MapSheetScaleCount = 6;

// The size of a base sheet in metres.
constexpr double MapSheetBaseSizeY = 25000;
constexpr double MapSheetBaseSizeX = 20000;

struct TMapSheetScaleInfo {
  const char* LongName;
  const char* ShortName;
  int N;        // sheets per side of a base sheet
  double SizeY; // metres
  double SizeX;
  int D;        // step in 1/160 of a base sheet
};

const TMapSheetScaleInfo& MapSheetScaleInfo(TMapSheetScale Scale);

// The identity of one sheet as the user picks it.
struct TMapSheetRec {
  TMapSheetScale Scale = ss50000;
  std::string CentName;
  std::int32_t Number = 0;

  friend bool operator==(const TMapSheetRec&, const TMapSheetRec&) = default;
};

// The rectangle of sheet Number of kind Scale under the base sheet of origin BaseOrigin.
TMapRectF MapSheetRect(const TMapCoordF& BaseOrigin, TMapSheetScale Scale, std::int32_t Number);
// The number of the sheet of kind Scale that holds Point (the grid is the same under every base
// sheet, as the base origins are multiples of the base size).
std::int32_t MapSheetNumber(const TMapCoordF& Point, TMapSheetScale Scale);
// The origin corner of the base sheet that holds Point.
TMapCoordF MapSheetBaseOrigin(const TMapCoordF& Point);
// 1 north-west, 2 north-east, 3 south-west, 4 south-east of a half along Y and a half along X.
int MapSheetQuadrant(int HalfY, int HalfX);
// The name of a sheet: the base name itself for 1:50000, "B 7-3" for 1:5000, then one quadrant
// digit more for each finer kind, the first after "/" ("B 7-3/2", ..., "B 7-3/2244").
std::string MapSheetName(const std::string& BaseName, TMapSheetScale Scale, std::int32_t Number);
// The inverse of the number part of a name ("7-3/2244" and the like, blanks around it ignored):
// its kind and sheet number, or false for text that names no sheet. An empty text names the base
// sheet itself.
bool ParseMapSheetNumber(const std::string& Text, TMapSheetScale& Scale, std::int32_t& Number);

// The identity number of a sheet object: number times 100000 + kind times 10000 + the base
// sheet's grid cell (Y index times 100 + X index). The 1:250 kind has up to 25600 sheets, which
// do not fit: its sheet number goes to the identity's Specif and its Number holds kind and cell.
std::int32_t MapSheetIdNumber(const TMapCoordF& BaseOrigin, TMapSheetScale Scale, std::int32_t Number);
// The graphic identity of a sheet object: kind 3 (area), level kind + 1, Specif 0 but for 1:250.
TGrfIdt MapSheetIdt(const TMapCoordF& BaseOrigin, TMapSheetScale Scale, std::int32_t Number);
// Decodes an identity number of a kind other than 1:250 (its Specif taken as 0).
void MapSheetFromIdNumber(std::int32_t IdNumber, TMapCoordF& BaseOrigin, TMapSheetScale& Scale,
                          std::int32_t& Number);
// Decodes a sheet object's identity; false when it is no sheet's (wrong kind, level, cell or
// number).
bool MapSheetFromIdt(const TGrfIdt& Idt, TMapCoordF& BaseOrigin, TMapSheetScale& Scale, std::int32_t& Number);

}  // namespace korvi
