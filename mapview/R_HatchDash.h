#pragma once
// The standard hatch and dash styles as plain geometry. The hatch style table and the dash
// pattern table are the system's only definition of those styles: the painting canvas builds
// its dashes and hatches from them, the recording canvas turns them into objects.
//
// SplitHatch produces the hatch lines and bands of a filled area on a lattice of cells that may
// be shifted and turned; SplitDashes cuts polylines into their dashes; JoinContours turns an area
// with holes into one closed path for the even-odd filling.

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "base/T_Coord.h"
#include "mapview/T_MapTypes.h"

namespace korvi {

// Kind 0: no primitive. 1: band along Y from FromX to ToX; 2: band along X from FromY to ToY;
// 3: line along Y at PosX; 4: line along X at PosY; 5: dashed line along Y at PosX with the dash
// from FromY to ToY in every cell; 6: dashed line along X at PosY, dash from FromX to ToX. All in
// units of one cell.
struct THatchPrimitive {
  std::uint8_t Kind = 0;
  double PosX = 0, PosY = 0, FromX = 0, FromY = 0, ToX = 0, ToY = 0;
};
using THatchPrimitives = std::array<THatchPrimitive, 4>;
extern const std::array<THatchPrimitives, HatchStyleCount> HatchStyleTable;

// Dash and gap lengths alternate, in pen widths; Flag 1 (only dsSolid) is the plain solid pen.
struct TDashPatternRec {
  std::uint8_t Flag = 0;
  std::uint8_t Count = 0;
  std::array<float, 8> Values{};
};
extern const std::array<TDashPatternRec, DashStyleCount> DashPatternTable;

using TLinesProc = std::function<void(const TLines& Lines)>;
using TPolylineProc = std::function<void(const TDynCoordFArray& Line)>;

// LineProc gets polylines to stroke, AreaProc polygons to fill. Sizes and shifts are map units
// along the hatch's own Y and X, Angle its rotation about the map point (0, 0).
void SplitHatch(const TLines& Areas, TMCHatchStyle Style, const TLinesProc& LineProc,
                double SizeY, double SizeX, double MoveY, double MoveX, float Angle,
                const TLinesProc& AreaProc);
// UnitLength: the pen width in map units.
void SplitDashes(const TLines& Lines, TMCDashStyle DashStyle, const TPolylineProc& LineProc,
                 double UnitLength);
// One closed path through every contour and back along the same bridges.
TDynCoordFArray JoinContours(const TLines& Contours);

}  // namespace korvi

namespace korvi {

// The primitives of SplitHatch as they lie on the lattice before they are cut to the area (a
// painter that clips to the area itself needs no cutting): bands as polygons, lines and dashes
// as two-point lines. Only the cells over Limit (a map rectangle, angle 0; a null rectangle is no
// limit) are laid.
void LayHatchLattice(const TLines& Areas, TMCHatchStyle Style, const TLinesProc& LineProc,
                     double SizeY, double SizeX, double MoveY, double MoveX, float Angle,
                     const TLinesProc& AreaProc, const TMapRectF& Limit);
// The lines and dashes of the same lattice, in the same order, as their two ends; bands are left
// out (a style of bands only gives nothing).
using THatchSegmentProc = std::function<void(const TMapCoordF& A, const TMapCoordF& B)>;
void LayHatchSegments(const TLines& Areas, TMCHatchStyle Style, const THatchSegmentProc& SegmentProc,
                      double SizeY, double SizeX, double MoveY, double MoveX, float Angle,
                      const TMapRectF& Limit);

}  // namespace korvi

namespace korvi {

// The parts of the segment A→B inside the areas (even-odd rule), as pairs of fractions of the
// segment (0 at A, 1 at B) in ascending order. A fast exact cut for the straight lines of a
// hatch, with no millimetre grid.
void ClipSegmentToAreas(const TMapCoordF& A, const TMapCoordF& B, const TLines& Areas,
                        std::vector<std::pair<double, double>>& Out);

}  // namespace korvi
