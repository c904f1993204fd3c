#include "base/R_GlobalFlags.h"

namespace korvi {

namespace {
std::uint8_t gFlags = 0;
}

bool TestGlobalFlag(std::uint8_t Flag) { return Flag <= 7 && (gFlags >> Flag) & 1; }

void SetGlobalFlag(std::uint8_t Flag) {
  if (Flag <= 7) gFlags = static_cast<std::uint8_t>(gFlags | (1u << Flag));
}

void ClearGlobalFlag(std::uint8_t Flag) {
  if (Flag <= 7) gFlags = static_cast<std::uint8_t>(gFlags & ~(1u << Flag));
}

}  // namespace korvi
