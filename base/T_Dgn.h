#pragma once
// Design-file records shared by the geometry and the design-file conversions: design-file points
// (design-file units, X first), ranges, element and display headers, units, the colour table, the
// level-name body, the attribute linkage records, matrices, the design-file text fonts and the
// callbacks through which elements write themselves.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korvi {

struct tDgnPoint2d {
  std::int32_t X = 0;
  std::int32_t Y = 0;

  bool IsNull() const { return X == 0 && Y == 0; }
  friend bool operator==(const tDgnPoint2d&, const tDgnPoint2d&) = default;
};
using tDgnPoints = std::vector<tDgnPoint2d>;
// The chains of a complex element.
using tElmLines = std::vector<tDgnPoints>;
// Element data: the element's bytes from its display header on.
using tDgnData = std::vector<std::uint8_t>;

struct tDgnDoublePoint2d {
  double X = 0;
  double Y = 0;
};
struct tDgnDoublePoint3d {
  double X = 0;
  double Y = 0;
  double Z = 0;
};

struct tDgnRange {
  std::int32_t xLow = 0;
  std::int32_t yLow = 0;
  std::int32_t zLow = 0;
  std::int32_t xHigh = 0;
  std::int32_t yHigh = 0;
  std::int32_t zHigh = 0;
  friend bool operator==(const tDgnRange&, const tDgnRange&) = default;
};

struct tElementHdr {
  std::uint8_t Level = 0;
  bool Complex = false;
  std::uint8_t Kind = 0;
  bool Deleted = false;
  std::uint16_t Words = 0;  // words to follow
  tDgnRange Range;
  std::int32_t FileOffset = 0;
};

struct tDisplayProperties {
  std::uint8_t ElementClass = 0;
  bool Locked = false;
  bool New = false;
  bool Modified = false;
  bool AttributesExists = false;
  bool ViewIndependent = false;
  bool Planar = false;
  bool NotSnapable = false;
  bool Info = false;  // the hole bit
};
struct tDisplaySymbology {
  std::uint8_t LineStyle = 0;
  std::uint8_t LineWidth = 0;
  std::uint8_t Color = 0;
};
struct tDisplayHdr {
  std::uint16_t GroupNumber = 0;
  std::int16_t AttributeIndex = 0;
  tDisplayProperties Properties;
  tDisplaySymbology Symbology;
};

struct tDgnUnits {
  std::uint32_t MasterPerDesign = 0;
  std::uint32_t UorPerSub = 0;
  std::uint32_t SubPerMaster = 0;
  std::string NameOfSub;
  std::string NameOfMaster;
};

struct tDGNColor {
  std::uint8_t Red = 0;
  std::uint8_t Green = 0;
  std::uint8_t Blue = 0;
  friend bool operator==(const tDGNColor&, const tDGNColor&) = default;
};
using tDGNPalette = std::array<tDGNColor, 256>;

// One entry of the level-name body: Name and Comment are zero-terminated 8-bit texts.
struct tLevelNameBaseRec {
  std::uint16_t Number = 0;
  std::array<std::uint8_t, 34> Name{};
  std::array<std::uint8_t, 66> Comment{};
  std::uint16_t GroupNumber = 0;
};
inline constexpr int LevelNameBaseRecSize = 104;
struct tBody_LevelName_Type66_Level6 {
  std::uint16_t unknown = 0;
  std::uint16_t typ = 0;
  std::uint16_t lvcount = 0;
  std::array<tLevelNameBaseRec, 8> levels{};
};
inline constexpr int LevelNameBodySize = 838;

// One attribute linkage as written.
using TLink8 = std::array<std::uint16_t, 8>;
struct TFillDBase {
  std::uint8_t Status = 0;  // bit 0 a fill linkage, bit 1 a database linkage was read
  std::uint8_t Color = 0;
};
struct TDataBaseEntry {
  std::uint16_t EntityNumber = 0;
  std::uint32_t LinkNumber = 0;
};
struct TDataBase {
  std::uint8_t IDLinkType = 0;  // 1 DMRS, 2 xBase, 3 ODBC
  std::uint16_t IDUserBase = 0;
  std::uint8_t IDDataBaseCount = 0;  // at most 10
  std::array<TDataBaseEntry, 10> IDDataBase{};
  std::uint32_t IDElement = 0;
};
struct tDbLinkParam {
  std::uint16_t MsTypEntit = 0;
  std::uint16_t MsFeature = 0;
  std::uint16_t EntNum = 0;
  std::uint32_t MsLink = 0;
};

enum tLinkAttr : std::uint8_t { laFill, laDB, laFeature };
// A set of tLinkAttr: bit (1 << value).
using tLinkAttrs = std::uint8_t;

// Row by row.
using tMatrix2x2 = std::array<double, 4>;
using MATRIX = std::array<double, 9>;

enum tDgnFont : std::uint8_t { dfSTANDARD, dfWORKING, dfFANCY, dfENGINEERING };

// The quadrant of design-file coordinates.
enum TCoordKind : std::uint8_t { ckPositive, ckNegative };

// The font's name without its two-letter prefix: "STANDARD", "WORKING", "FANCY", "ENGINEERING".
std::string_view DgnFontName(tDgnFont Font);

// The writer's output: position -1 appends.
using tSaveDgnData = std::function<bool(const tDgnData& aDgnData, std::int32_t aPosition)>;
using tGetDgnPosition = std::function<std::int32_t()>;
using tSetDgnPosition = std::function<void(std::int32_t aPosition)>;

}  // namespace korvi
