#pragma once
// What the masks of the planted kinds ask of the taxa catalogue: the display name of a taxon, the
// choice of one and the view of its record. The program's catalogue is the table "TAXON" with its
// browser (greenery/Korvi_TaxonBrw.h); tests set one of their own.

#include <cstdint>
#include <memory>
#include <string>

namespace korvi {

class IKorviTaxonCatalogue {
public:
  virtual ~IKorviTaxonCatalogue() = default;
  // "Czech name - Latin name" of a known taxon, "nezadáno" for 0, empty for a number the
  // catalogue does not hold or when it cannot be opened.
  virtual std::string VratNazevCS_Lat(std::int32_t Taxon) = 0;
  // The user's choice starting from Taxon; true and the chosen number when one is chosen.
  virtual bool Vyber(std::int32_t& Taxon) = 0;
  // Shows the taxon's record.
  virtual void View(std::int32_t Taxon) = 0;
};

// The catalogue the masks use: the taxa browser unless another was set.
IKorviTaxonCatalogue& KorviTaxa();
void SetKorviTaxa(std::shared_ptr<IKorviTaxonCatalogue> Value);

}  // namespace korvi
