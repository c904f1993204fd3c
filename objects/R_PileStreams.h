#pragma once
// The small stored records around tiled-geometry (pile) files: the global information of a pile
// file, the drawing style of a pile level kept in the configuration, the palette stream, and the
// texts of pile-element kinds and level numbers. Unknown versions are logged, never raised.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/T_CfgStorage.h"
#include "mapview/MapCanvasVcl.h"
#include "objects/R_GrfAttr.h"
#include "objects/R_GrfStream.h"
#include "objects/T_PileElement.h"

namespace korvi {

using TPileKindArray = std::vector<std::uint8_t>;
// One letter per kind 0 to 8; "L" stands for both 2 and 6.
inline constexpr std::string_view PileKindLetters = "?PLOKTLCB";

struct TPileReducedLevel {
  std::uint32_t TileSize = 0;
  std::uint32_t Wc = 0;
  double PixelSize = 0;
};

struct TPileFileGlobalInfo {
  TMapRectF Rect;
  TPileKindArray Kinds;
  std::vector<std::uint16_t> Levels;
  std::int64_t Count = 0;
  std::vector<TPileReducedLevel> ReducedLevels;
  std::uint16_t ElementVersion = 0;
};

// Sorted copies, runs shortened: 1, 2, 3, 7, 9, 10 give "1..3,7,9..10".
std::string WordsToRangeText(std::vector<std::uint16_t> Values);
std::string PileKindsToText(const TPileKindArray& Kinds);
// The kinds whose letters occur in the text, ascending (at most nine).
TPileKindArray TextToPileKinds(std::string_view Text);
TPileKindArray MakePileKinds(std::initializer_list<std::uint8_t> Kinds);

// The level style: the byte 2 and the 44 bytes of the record (gaps written as zeros).
std::vector<std::uint8_t> PileAttrToBytes(const TPileAttr& Attr);
// Fills Attr from a stored value: 0 or nothing gives Default, 1 the older layout without the
// angle, 2 the record; another version is logged and leaves Attr as it is.
void PileAttrFromBytes(TGrfReader& R, TPileAttr& Attr, const TPileAttr& Default);
void ReadPileAttrFromCfg(const Ref<ICfgStorage>& Cfg, const std::string& Section, const std::string& Key,
                         TPileAttr& Attr, const TPileAttr& Default);
void WritePileAttrToCfg(const Ref<ICfgStorage>& Cfg, const std::string& Section, const std::string& Key,
                        const TPileAttr& Attr);

// The global information: a rotated extent is stored as zeros; the element version is always 2.
void WritePileFileInfo(TGrfWriter& W, const TPileFileGlobalInfo& Info);
void ReadPileFileInfo(TGrfReader& R, TPileFileGlobalInfo& Info);
void WritePileFileInfo(const Ref<IStream>& Stream, const TPileFileGlobalInfo& Info);
void ReadPileFileInfo(const Ref<IStream>& Stream, TPileFileGlobalInfo& Info);

// The palette: version 0, a 16-bit count, per entry the colour and the ANSI name.
void WritePalette(TGrfWriter& W, const TPalette& Palette);
void ReadPalette(TGrfReader& R, TPalette& Palette);
void WritePalette(const Ref<IStream>& Stream, const TPalette& Palette);
void ReadPalette(const Ref<IStream>& Stream, TPalette& Palette);

}  // namespace korvi
