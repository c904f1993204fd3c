// Colour and opacity keys of the display attribute sets and of the vertex marks, of any stored
// text: a value read lies in its field's range (or is the default), and written back it reads
// back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/T_CfgStorage.h"
#include "layers/grf/R_GrfCfgText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size > 1 << 12) return 0;
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  korvi::TCfgStorage store;
  try {
    store.WriteString("S", "Color", text);
  } catch (...) {
    return 0;
  }
  const korvi::TPaletteColor color = korvi::ReadPaletteColorKey(store, "S", "Color", 7);
  const korvi::TOpacity opacity = korvi::ReadOpacityKey(store, "S", "Color", 9);
  const korvi::TPaletteColor value = korvi::ReadPaletteColorValue(store, "S", "Color", 14);

  korvi::TCfgStorage back;
  back.WriteInteger("S", "Color", color);
  back.WriteInteger("S", "Opacity", opacity);
  back.WriteColor("S", "Value", static_cast<korvi::TColor>(value));
  if (korvi::ReadPaletteColorKey(back, "S", "Color", 1) != color) std::abort();
  if (korvi::ReadOpacityKey(back, "S", "Opacity", 2) != opacity) std::abort();
  if (korvi::ReadPaletteColorValue(back, "S", "Value", 3) != value) std::abort();
  return 0;
}
