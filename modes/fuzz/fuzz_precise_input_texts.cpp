// libFuzzer target: the texts typed into the precise input window (grid coordinates, increments,
// a polar angle and distance, WGS84 degrees) and the degrees the window writes. Any text is read
// or refused without fault: a read point is finite, a refused one is the null point with a reason;
// an angle read with TryStrToDegrees is what StrToDegrees gives; degrees written as degrees,
// minutes and seconds read back within the shown precision.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/R_CoordText.h"
#include "modes/Tw_PrecisionInput.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const auto kind = static_cast<TPrecisionInputKind>(data[0] % 4);
  const auto angle = static_cast<TMapAngleFormat>(data[1] % 3);
  const std::string rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  // The two fields are split at the first line break.
  const auto cut = rest.find('\n');
  const std::string first = rest.substr(0, cut);
  const std::string second = cut == std::string::npos ? std::string() : rest.substr(cut + 1);

  TMapCoordF p;
  std::string error;
  const bool read = PrecisionInputPoint(kind, first, second, TMapCoordF{737500, 1042500}, angle, p, error);
  if (read) {
    if (!std::isfinite(p.Y) || !std::isfinite(p.X) || !error.empty()) __builtin_trap();
  } else if (error.empty() || p.Y != 0 || p.X != 0) {
    __builtin_trap();
  }

  for (const std::string* text : {&first, &second}) {
    double degrees = 1;
    const bool ok = TryStrToDegrees(*text, degrees);
    if (!ok && degrees != 0) __builtin_trap();
    const double plain = StrToDegrees(*text);
    if (ok ? !(plain == degrees || (std::isnan(plain) && std::isnan(degrees))) : plain != 0) __builtin_trap();
    double number = 1;
    if (!PrecisionInputNumber(*text, number) && number != 0) __builtin_trap();
    if (!std::isfinite(number)) __builtin_trap();
  }

  if (size >= 10) {
    double v;
    std::memcpy(&v, data + 2, sizeof v);
    if (std::isfinite(v) && std::fabs(v) < 1e6) {
      double back = 0;
      const std::string shown = DegreesToStr(2, v);
      if (!TryStrToDegrees(shown, back)) __builtin_trap();
      if (std::fabs(back - v) > 0.5e-5 / 3600 + std::fabs(v) * 1e-15 + 1e-12) __builtin_trap();
    }
  }
  return 0;
}
