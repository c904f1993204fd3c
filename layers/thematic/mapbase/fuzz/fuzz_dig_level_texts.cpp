// The level texts of map-base rows: any text splits into level numbers without reading outside
// it, and what it gives survives being written and split again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "layers/thematic/mapbase/R_DigLevels.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size > 1 << 16) return 0;
  const std::string_view text(reinterpret_cast<const char*>(Data), Size);
  const std::vector<std::uint16_t> levels = korvi::DigLevelsFromText(text);
  // Every number comes from a part between semicolons: never more numbers than parts.
  std::size_t parts = 1;
  for (char c : text) parts += c == ';';
  if (levels.size() > parts) std::abort();
  if (korvi::DigLevelsFromText(korvi::DigLevelsToText(levels)) != levels) std::abort();
  return 0;
}
