// The prices, amounts and record numbers of the events' editors typed as any text: a price read
// is finite and below the bound, reads back from its shown form to the hundredth, and a number
// read lies between 0 and 2147483647 and reads back from its digits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "economics/R_WCEEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  double price = 0;
  if (korvi::WCEPriceFromText(text, price)) {
    if (!std::isfinite(price) || std::fabs(price) >= 1e12) std::abort();
    double again = 0;
    if (!korvi::WCEPriceFromText(korvi::WCEPriceText(price), again)) std::abort();
    if (std::fabs(again - price) > 0.0051) std::abort();
  }
  std::int32_t id = -1;
  if (korvi::WCEIdFromText(text, id)) {
    if (id < 0) std::abort();
    std::int32_t back = -1;
    if (!korvi::WCEIdFromText(std::to_string(id), back) || back != id) std::abort();
  } else if (id != 0) {
    std::abort();
  }
  return 0;
}
