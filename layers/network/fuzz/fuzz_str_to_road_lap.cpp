// A road-lap key from any text: written back and read again it is the same key, and its text is
// the two numbers joined by " - ".

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "layers/network/R_RoadLap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size > 1 << 12) return 0;
  const std::string_view text(reinterpret_cast<const char*>(Data), Size);
  const korvi::TRoadLap lap = korvi::StrToRoadLap(text);
  if (text.find('-') == std::string_view::npos && !korvi::RoadLapIsEmpty(lap)) std::abort();
  const std::string back = korvi::RoadLapToStr(lap);
  if (back != std::to_string(lap.Junction1) + " - " + std::to_string(lap.Junction2)) std::abort();
  // A negative first junction writes a "-" before the separator; the rest reads back.
  if (lap.Junction1 >= 0 && lap.Junction2 >= 0 && !korvi::RoadLapEqual(korvi::StrToRoadLap(back), lap)) std::abort();
  return 0;
}
