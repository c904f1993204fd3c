#include "greenery/Korvi_TaxonCatalogue.h"

#include "greenery/Korvi_S_DbFile.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

class TTaxaPlaceholder : public IKorviTaxonCatalogue {
public:
  std::string VratNazevCS_Lat(std::int32_t Taxon) override {
    if (Taxon == 0) return "nezadáno";
    TTaxonNames n;
    if (!TKorviGrfDbFile::TaxonLookup || !TKorviGrfDbFile::TaxonLookup(Taxon, n)) return "";
    return n.NzvCesky + " - " + n.NzvLatinsky;
  }
  bool Vyber(std::int32_t&) override {
    MessageInfo("Katalog taxonů není v této verzi programu k dispozici.");
    return false;
  }
  void View(std::int32_t) override { MessageInfo("Katalog taxonů není v této verzi programu k dispozici."); }
};

std::shared_ptr<IKorviTaxonCatalogue>& Current() {
  static std::shared_ptr<IKorviTaxonCatalogue> c = std::make_shared<TTaxaPlaceholder>();
  return c;
}

}  // namespace

IKorviTaxonCatalogue& KorviTaxa() { return *Current(); }

void SetKorviTaxa(std::shared_ptr<IKorviTaxonCatalogue> Value) {
  Current() = Value ? std::move(Value) : std::make_shared<TTaxaPlaceholder>();
}

}  // namespace korvi
