#pragma once
// The taxa as the Lomnov passport's attribute tables write them by hand: abbreviations, misspelt
// names, several taxa of a group with their shares, counts of trees. A text becomes a number of
// the taxa catalogue: the customer's known variants first, then the catalogue's Latin names, and a
// name the catalogue does not know yet becomes a new entry of it.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "greenery/Korvi_TaxonFile.h"

namespace korvi {

struct TSpTaxonShare {
  std::int32_t Cislo = 0;
  std::uint8_t Zastoupeni = 0;
};
constexpr int SpTaxonShareMax = 15;
struct TSpTaxonShares {
  std::uint16_t Count = 0;
  std::array<TSpTaxonShare, SpTaxonShareMax> Items{};
};

// True when the customer's variant is known: Number is its taxon (0 for a text that names none).
// Otherwise false, with Text replaced by the corrected name when the variant has one. The texts are
// compared exactly, letter case included.
bool KnownTaxon(std::string& Text, std::int32_t& Number);

// A decimal number with "." as its separator; 0 for an empty or invalid text or one past the
// range of a double.
double DotTextToFloat(const std::string& Text);
// A whole decimal number; 0 for an empty or invalid text.
std::int32_t WholeTextToInt(const std::string& Text);

// The taxa catalogue of one import run: opened when first needed (a failed open is tried again at
// the next text), released by Release or when it goes.
class TSpTaxonResolver {
public:
  // How the catalogue is opened; the program's opens the installation's "TAXON".
  using TOpener = std::function<Ref<ITaxonFile>()>;
  explicit TSpTaxonResolver(TOpener Opener = {});
  ~TSpTaxonResolver() { Release(); }

  // The taxon number of a text; 0 for an empty text, a text naming no taxon, or a catalogue that
  // cannot be opened or extended.
  std::int32_t TaxonNumber(const std::string& Text);
  // The shares of a group's text (at most 15 pieces, the rest ignored).
  TSpTaxonShares ParseTaxonShares(const std::string& Text);
  void Release();

private:
  TOpener FOpener;
  Ref<ITaxonFile> FDbTaxon;
  // The catalogue's answers while it is held open: a customer's table names the same few taxa
  // over and over, each answer a look-up by name in the catalogue.
  std::map<std::string, std::int32_t> FNumbers;
};

// A count in a text: "12 ks" gives 12; otherwise the pieces cut at "/" are searched for the first
// holding "s" (trees) or "k" (shrubs), and the whole number after that letter is the count.
std::int32_t ParseCount(const std::string& Text, bool Trees);

}  // namespace korvi
