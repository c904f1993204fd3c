#include "greenery/Korvi_TaxonCatalogue.h"

#include "greenery/Korvi_TaxonBrw.h"

namespace korvi {

namespace {

class TTaxaCatalogue : public IKorviTaxonCatalogue {
public:
  std::string VratNazevCS_Lat(std::int32_t Taxon) override {
    std::string text;
    TTaxonBrw::VratNazevCS_Lat(Taxon, text);
    return text;
  }
  bool Vyber(std::int32_t& Taxon) override { return TTaxonBrw::Vyber(Taxon); }
  void View(std::int32_t Taxon) override { TTaxonBrw::View(Taxon); }
};

std::shared_ptr<IKorviTaxonCatalogue>& Current() {
  static std::shared_ptr<IKorviTaxonCatalogue> c = std::make_shared<TTaxaCatalogue>();
  return c;
}

}  // namespace

IKorviTaxonCatalogue& KorviTaxa() { return *Current(); }

void SetKorviTaxa(std::shared_ptr<IKorviTaxonCatalogue> Value) {
  Current() = Value ? std::move(Value) : std::make_shared<TTaxaCatalogue>();
}

}  // namespace korvi
