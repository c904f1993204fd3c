// A road number from any identifier: at most 7 characters, and packed again it gives the same
// number; any text packed gives an identifier of a road that reads back as its first 7 characters.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "layers/network/R_RoadLap.h"
#include "rtl/CodePage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size > 1 << 12) return 0;
  if (Size >= 8) {
    std::int32_t specif, number;
    std::memcpy(&specif, Data, 4);
    std::memcpy(&number, Data + 4, 4);
    const korvi::TGrfIdt idt = korvi::TGrfIdt::Make(Size > 8 ? Data[8] : 2, 2, specif, number);
    const std::string road = korvi::IdtToRoadNumber(idt);
    const std::string bytes = korvi::Utf8ToCp1250(road);
    if (bytes.size() > 7) std::abort();
    if (korvi::IdtToRoadNumber(korvi::RoadNumberToIdt(road)) != road) std::abort();
  }
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  const korvi::TGrfIdt packed = korvi::RoadNumberToIdt(text);
  if (packed.Kind != 2 || packed.Level != 2) std::abort();
  std::string first = korvi::Utf8ToCp1250(text);
  if (first.size() > 7) first.resize(7);
  if (korvi::Utf8ToCp1250(korvi::IdtToRoadNumber(packed)) != first) std::abort();
  return 0;
}
