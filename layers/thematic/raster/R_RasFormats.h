#pragma once
// The two stored forms of a raster pyramid that come from outside the program: the description
// of its levels and extent ("RasInfo", XML text in the table's identity) and the clip polygons of
// a tile ("Clipes", a little-endian byte stream). Both are read defensively: a table may come
// from any builder, so a malformed text or stream yields defaults or no polygon, never a crash.

#include <cstdint>
#include <string>
#include <vector>

#include "base/T_Coord.h"

namespace korvi {

// One level of the pyramid: the pixel size in metres and the ground length of a tile's side in
// whole metres. LevelId is kept and written back as read.
struct TRasLevel {
  std::uint8_t LevelId = 0;
  double PixelSize = 0;
  std::uint32_t TileSize = 0;
  friend bool operator==(const TRasLevel&, const TRasLevel&) = default;
};
// Finest first, coarsest last: the layer's choice of a level relies on this order.
using TRasLevels = std::vector<TRasLevel>;

struct TRasInfo {
  TRasLevels Levels;
  TMapRectF Rect{};
};

// The XML text of the description.
std::string RasInfoToXml(const TRasLevels& Levels, const TMapRectF& Rect);
// The description read from its XML text; false (and an empty description) when the text is no
// XML document. Missing values take their defaults; "TileWidth" of older texts stands in for a
// missing or zero "TileSize".
bool RasInfoFromXml(const std::string& Text, TRasInfo& Info);

enum TRasClipesResult : std::uint8_t {
  rcOK,             // every entry read
  rcUnknownFormat,  // the first word names no format
  rcTruncated,      // the stream ends inside an entry
};
// The clip polygons of a "Clipes" stream. On a result other than rcOK, Lines is empty: a tile
// whose clip cannot be read whole is not drawn at all rather than drawn wrongly clipped.
TRasClipesResult BufReadRasClipes(const std::string& Data, TLines& Lines);
// The stream of Lines in the polygon form (first word 32768), as a pyramid builder writes it.
std::string WriteRasClipes(const TLines& Lines);
// The text a drawing pass reports for a clip that cannot be read.
const char* RasClipesErrorText(TRasClipesResult Result);

}  // namespace korvi
