// The shares of a stand's taxa as the customer's tables write them ("Tilia 60%, Acer 40%"): any
// text is cut without reading past it, into at most the fifteen pieces a record holds, each share
// a percentage of the two characters before its mark. No catalogue opens here, so every piece
// names no taxon.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "greenery/maintenance/T_SpImportTaxon.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  korvi::TSpTaxonResolver resolver([] { return korvi::Ref<korvi::ITaxonFile>(); });
  const korvi::TSpTaxonShares shares = resolver.ParseTaxonShares(text);
  if (shares.Count > korvi::SpTaxonShareMax) std::abort();
  if (text.empty() != (shares.Count == 0)) std::abort();
  if (text.find_first_of(",;") == std::string::npos && !text.empty() && shares.Count != 1) std::abort();
  for (std::size_t i = 0; i < shares.Items.size(); ++i) {
    const korvi::TSpTaxonShare& s = shares.Items[i];
    if (s.Cislo != 0 || s.Zastoupeni > 99) std::abort();
    if (i >= shares.Count && s.Zastoupeni != 0) std::abort();
  }
  if (text.find('%') == std::string::npos)
    for (const korvi::TSpTaxonShare& s : shares.Items)
      if (s.Zastoupeni != 0) std::abort();
  return 0;
}
