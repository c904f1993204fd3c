// libFuzzer target: StrToStreetLap on any text; the text of a lap reads back the same lap.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "objects/R_StreetLap.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const TStreetLap lap = StrToStreetLap(std::string_view(reinterpret_cast<const char*>(data), size));
  const TStreetLap back = StrToStreetLap(std::to_string(lap.Crossing1) + " - " + std::to_string(lap.Crossing2));
  if (lap.Crossing1 >= 0 && !(back == lap)) __builtin_trap();
  return 0;
}
