#include "economics/T_WCE.h"

#include "base/R_Hash.h"

namespace korvi {

std::function<std::string(std::uint16_t Level)> WCELevelNameLookup;

std::string WCEOperationCodeBook(std::uint8_t WCEType, std::uint16_t Level) {
  return (WCEType == WCETypeCapital ? "KAP_" : "PRO_") + std::to_string(Level);
}

std::string WCEPriceKeyText(std::uint8_t WCEType, const TWCE_IdPriceRec& IdPrice) {
  return std::to_string(WCEType) + "/" + std::to_string(IdPrice.Firm) + "/" + std::to_string(IdPrice.Level) + "/" +
         std::to_string(IdPrice.Operation) + "/" + (IdPrice.Linkage ? "1" : "0") + "/" + IdPrice.NameCodebook + "/" +
         std::to_string(IdPrice.Value);
}

std::uint32_t WCEPriceKeyHash(std::uint8_t WCEType, const TWCE_IdPriceRec& IdPrice) {
  return StrElfHash(std::to_string(WCEType) + "\\" + std::to_string(IdPrice.Firm) + "\\" +
                    std::to_string(IdPrice.Level) + "\\" + std::to_string(IdPrice.Operation) + "\\" +
                    (IdPrice.Linkage ? "1" : "0") + "\\" + IdPrice.NameCodebook + "\\" + std::to_string(IdPrice.Value));
}

std::string WCELevelName(std::uint16_t Level) { return WCELevelNameLookup ? WCELevelNameLookup(Level) : std::string(); }

}  // namespace korvi
