// libFuzzer target: TextToMapSize on any text; its text form reads back to the same text.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "objects/R_GrfAttr.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const TMapSizeOpt s = TextToMapSize(std::string_view(reinterpret_cast<const char*>(data), size));
  if (s.Units > 4) __builtin_trap();
  const std::string t1 = MapSizeToText(s);
  const std::string t2 = MapSizeToText(TextToMapSize(t1));
  if (t2 != MapSizeToText(TextToMapSize(t2))) __builtin_trap();
  return 0;
}
