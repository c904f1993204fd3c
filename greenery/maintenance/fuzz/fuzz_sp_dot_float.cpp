// A decimal number of the customer's tables with "." as its separator: any text gives a finite
// value (0 for what is no such number), the sign the text writes, and a value that reads back
// from its shortest exact text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "greenery/maintenance/T_SpImportTaxon.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  const double v = korvi::DotTextToFloat(text);
  if (!std::isfinite(v)) std::abort();
  if (text.find_first_of("0123456789") == std::string::npos && v != 0) std::abort();
  if (text.find_first_of(",xXnN") != std::string::npos && v != 0) std::abort();
  if (v < 0 && text.find('-') == std::string::npos) std::abort();
  char again[64];
  std::snprintf(again, sizeof again, "%.17g", v);
  if (korvi::DotTextToFloat(again) != v) std::abort();
  return 0;
}
