#pragma once
// The lines of a point-field text file: an identifier and two coordinates a line, split at one
// separator character (a run of separators counts as one), numbers with "." or "," as the
// decimal mark whatever the process's locale, signs dropped. The coordinates are the national
// grid in metres, centimetres or millimetres, or WGS84 latitude and longitude in degrees; the
// two columns may be swapped.

#include <cstdint>
#include <string>

#include "base/T_Coord.h"

namespace korvi {

enum TPointFieldCoord : std::uint8_t { pfcJTSK, pfcWGS84 };
// The units of the grid's values (WGS84 is always degrees).
enum TPointFieldUnit : std::uint8_t { pfuMetre, pfuCentimetre, pfuMillimetre };

struct TPointFieldFormat {
  char Separator = ' ';
  TPointFieldCoord Coord = pfcJTSK;
  TPointFieldUnit Unit = pfuMetre;
  bool SwapXY = false;
};

enum TPointFieldLineKind : std::uint8_t {
  pflPoint,     // a point with its identifier
  pflShort,     // fewer than three fields: counted, nothing made
  pflZero,      // a coordinate that is zero or not a number: counted, nothing made, no message
  pflRefused,   // a WGS84 position outside the conversion's range ("chybné souřadnice")
};

struct TPointFieldLine {
  TPointFieldLineKind Kind = pflShort;
  std::string Id;
  TMapCoordF Point;
};

inline constexpr const char* PointFieldBadCoordText = "chybné souřadnice";

// Keeps only the first of every run of consecutive separators.
std::string CollapseSeparators(const std::string& Line, char Separator);
// A number of a field: "," read as ".", no thousands separator; text that is not a number
// (in whole) reads as 0.
double PointFieldNumber(const std::string& Field);
// One line of the file (leading and trailing blanks and control characters are ignored).
TPointFieldLine ParsePointFieldLine(const std::string& Line, const TPointFieldFormat& Format);
// The identifier's label: its last Count characters (bytes of the file's code page) when Count
// is positive and the identifier is longer.
std::string PointFieldLabel(const std::string& Id, int Count);

}  // namespace korvi
