// libFuzzer target: angles typed by the user for a WGS 84 search. Any text is read or refused (0)
// without fault; an angle written as degrees, minutes and seconds reads back as its value, and
// the same text followed by a word is refused.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/R_CoordText.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  StrToDegrees(text);
  if (size >= 4) {
    const int deg = 1 + data[0] % 89, min = data[1] % 60, hundredths = (data[2] << 8 | data[3]) % 6000;
    const std::string sec = std::to_string(hundredths / 100) + "," + std::to_string(hundredths % 100 / 10) +
                            std::to_string(hundredths % 10);
    const bool dquote = size > 4 && (data[4] & 1);
    const std::string typed = std::to_string(deg) + "° " + std::to_string(min) + "' " + sec + (dquote ? "\"" : "''");
    const double want = deg + min / 60.0 + hundredths / 360000.0;
    if (std::fabs(StrToDegrees(typed) - want) > 1e-9) __builtin_trap();
    if (StrToDegrees(typed + " N") != 0) __builtin_trap();
    if (std::fabs(StrToDegrees(typed + "  ") - want) > 1e-9) __builtin_trap();
  }
  return 0;
}
