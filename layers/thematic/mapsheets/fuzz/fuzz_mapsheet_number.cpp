// Sheet numbers as the user types them: a text read as a sheet names a sheet of its kind whose
// name gives the same text back, and the sheet's identity decodes to it again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "layers/thematic/mapsheets/R_MapSheetDivision.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size > 64) return 0;
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  korvi::TMapSheetScale scale;
  std::int32_t number = -1;
  if (!korvi::ParseMapSheetNumber(text, scale, number)) return 0;
  const korvi::TMapSheetScaleInfo& info = korvi::MapSheetScaleInfo(scale);
  if (number < 0 || number >= info.N * info.N) std::abort();
  const std::string name = korvi::MapSheetName("B", scale, number);
  korvi::TMapSheetScale again;
  std::int32_t againNumber = -1;
  if (!korvi::ParseMapSheetNumber(name.substr(1), again, againNumber)) std::abort();
  if (again != scale || againNumber != number) std::abort();
  const korvi::TMapCoordF base{31 * 25000.0, 48 * 20000.0};
  korvi::TMapCoordF origin;
  if (!korvi::MapSheetFromIdt(korvi::MapSheetIdt(base, scale, number), origin, again, againNumber)) std::abort();
  if (again != scale || againNumber != number || origin.Y != base.Y || origin.X != base.X) std::abort();
  return 0;
}
