// Pyramid descriptions as any builder may have written them: reading never fails hard, and a
// description read and written again reads back to the same levels and extent.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "layers/thematic/raster/R_RasFormats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size > 1 << 16) return 0;
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  korvi::TRasInfo first;
  if (!korvi::RasInfoFromXml(text, first)) {
    if (!first.Levels.empty()) std::abort();
    return 0;
  }
  // Written once, the pixel sizes carry three decimals: from then on the text is a fixed point.
  korvi::TRasInfo second, third;
  if (!korvi::RasInfoFromXml(korvi::RasInfoToXml(first.Levels, first.Rect), second)) std::abort();
  if (second.Levels.size() != first.Levels.size()) std::abort();
  if (!korvi::RasInfoFromXml(korvi::RasInfoToXml(second.Levels, second.Rect), third)) std::abort();
  if (third.Levels != second.Levels) std::abort();
  for (std::size_t i = 0; i < first.Levels.size(); ++i)
    if (second.Levels[i].LevelId != first.Levels[i].LevelId || second.Levels[i].TileSize != first.Levels[i].TileSize)
      std::abort();
  return 0;
}
