#pragma once
// The register's look: the style definitions its levels name, written into the layer's style
// file (the table "Styles") when that file lacks them.
//
// The styles the levels name are paths: the level, then one code per code book
// ("30\<type>\<shape>\<maintainer>"). The style file gets one style per level under the level's
// number and one under its default style name (the name with every code 0); a name with codes
// that has no style of its own is drawn in the nearest style up its path (see TGrfObject's
// style look-up), so a new code in a code book never leaves an object unstyled.
//
// The point kinds get point definitions of their own in the same file, found by number through
// the style file's palette (a styled point with an empty definition link reads its definition
// from the style file). The solitary tree's definition scales its crown circle by the point's
// parameter "Polomer" (the crown radius in metres, which the tree mask writes); the felled tree
// has a look of its own.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "layers/grf/S_GRFFile.h"
#include "mapview/T_MapTypes.h"

namespace korvi {

// How one level is drawn.
struct TKorviLevelLook {
  std::uint16_t Level;
  TGrfKind Kind;      // 1 point, 2 line, 3 area
  TARGB Line;         // outline or line colour
  double LineWidth;   // in points
  bool Dashed;
  TARGB Fill;         // area filling (0: none)
  std::uint8_t FillOpacity;
  std::int32_t PointDef;  // point kinds: the number of their definition in the style file
};

// Every level with a look of its own, in level order.
const std::vector<TKorviLevelLook>& KorviLevelLooks();
const TKorviLevelLook* KorviLevelLook(std::uint16_t Level);

// The names a level's style is written under: the level's number and its default style.
std::vector<std::string> KorviLevelStyleNames(std::uint16_t Level);

// The point definitions' numbers.
constexpr std::int32_t KorviDefTree = 1;
constexpr std::int32_t KorviDefFelledTree = 2;
constexpr std::int32_t KorviDefShrub = 3;
constexpr std::int32_t KorviDefFitting = 4;

// Writes into the open style file what it lacks: the palette's colours, the styles of theme 0
// and the point definitions. Styles and definitions already there (a user's own edits) are kept.
// Kinds lists the kinds of the definitions written (130 palette, 132 styles, 134 points), for
// the caller to drop its cached copies. BeforeWrite runs once before the first write (none when
// the file lacks nothing). False when a write failed.
bool KorviWriteStyleDefinitions(IGrfFile& File, std::vector<TGrfKind>& Kinds, std::string& Error,
                                const std::function<void()>& BeforeWrite = nullptr);

}  // namespace korvi
