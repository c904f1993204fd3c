// "FontStyles" texts of any content: what a text names is written in the one canonical form, and
// that form reads back to the same styles.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "layers/grf/R_GrfCfgText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size > 1 << 16) return 0;
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  const korvi::TMapFontStyles styles = korvi::CfgTextToMapFontStyles(text);
  if (styles > 0x0F) std::abort();
  const std::string canonical = korvi::MapFontStylesToCfgText(styles);
  if (korvi::CfgTextToMapFontStyles(canonical) != styles) std::abort();
  if (korvi::MapFontStylesToCfgText(korvi::CfgTextToMapFontStyles(canonical)) != canonical) std::abort();
  return 0;
}
