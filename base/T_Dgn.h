#pragma once
// Design-file records shared by the geometry and the design-file conversions: a design-file point
// (design-file units, X first) and the design-file text fonts.

#include <array>
#include <cstdint>
#include <string_view>

namespace korvi {

struct tDgnPoint2d {
  std::int32_t X = 0;
  std::int32_t Y = 0;

  bool IsNull() const { return X == 0 && Y == 0; }
};

enum tDgnFont : std::uint8_t { dfSTANDARD, dfWORKING, dfFANCY, dfENGINEERING };

// The font's name without its two-letter prefix: "STANDARD", "WORKING", "FANCY", "ENGINEERING".
std::string_view DgnFontName(tDgnFont Font);

}  // namespace korvi
