// The count of a stand's trees or shrubs in a text ("12 ks", "k3/s12"): any text is read without
// reading past it, and a count found is a whole number the text writes as it stands.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "greenery/maintenance/T_SpImportTaxon.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  for (const bool trees : {true, false}) {
    const std::int32_t n = korvi::ParseCount(text, trees);
    if (n != 0 && text.find(std::to_string(n < 0 ? -static_cast<std::int64_t>(n) : n)) == std::string::npos)
      std::abort();
    if (n != 0 && text.find_first_of(trees ? "s" : "k") == std::string::npos && text.find(" ks") == std::string::npos)
      std::abort();
  }
  return 0;
}
