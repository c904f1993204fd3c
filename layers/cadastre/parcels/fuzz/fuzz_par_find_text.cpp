// The find toolbar's parcel text from any bytes: an accepted text names an area without blanks at
// its ends and a stem other than 0, and the name and number it gives, written back in the
// toolbar's own form, read back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "layers/cadastre/parcels/R_ParFindText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace korvi;
  if (Size > 1 << 10) return 0;
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  std::string name;
  TPlotNumber number;
  const bool ok = ParseParFindText(text, name, number);
  if (ok != (!name.empty() && number.Tribe != 0)) std::abort();
  if (!ok) return 0;
  if (name.find(' ') != std::string::npos) std::abort();
  if (static_cast<unsigned char>(name.front()) <= ' ' || static_cast<unsigned char>(name.back()) <= ' ') std::abort();
  const std::string again = name + " " + std::to_string(number.Tribe) + "/" + std::to_string(number.Sap) + "/" +
                            std::to_string(number.Part);
  std::string name2;
  TPlotNumber number2;
  if (!ParseParFindText(again, name2, number2)) std::abort();
  if (name2 != name || number2.Tribe != number.Tribe || number2.Sap != number.Sap || number2.Part != number.Part)
    std::abort();
  return 0;
}
