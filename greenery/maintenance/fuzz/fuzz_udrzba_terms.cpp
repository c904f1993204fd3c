// The stored terms of a maintenance operation: any bytes are read without reading past them, a
// value read as terms is written back byte for byte, and the decades they mark stay in the year.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "greenery/maintenance/T_UdrzbaTerminy.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
  korvi::TTerminyArr terms;
  const korvi::TTerminyForm form = korvi::NactiTerminy(bytes, terms);
  if (form == korvi::tfTerms) {
    // The stored form holds exactly its terms; what follows them is not part of the value.
    const std::string again = korvi::ZapisTerminy(terms);
    if (bytes.substr(0, again.size()) != again) std::abort();
    korvi::TTerminyArr back;
    if (korvi::NactiTerminy(again, back) != korvi::tfTerms || back != terms) std::abort();
  } else if (!terms.empty()) {
    std::abort();
  }
  const korvi::TDekadyEvUdrzby d = korvi::ZpracovaniTerminu(terms);
  for (int m = 0; m <= 12; ++m)
    for (int j = 0; j <= 3; ++j)
      if (d[m][j] > 2 || ((m == 0 || j == 0) && d[m][j] != 0)) std::abort();
  return 0;
}
