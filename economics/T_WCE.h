#pragma once
// The identity and the description of a price of operating and capital events: what the firms'
// and prices' tables, the events and the maintenance of greenery share.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "base/T_SharedRecords.h"

namespace korvi {

// The kind of event a price is for.
inline constexpr std::uint8_t WCETypeOperating = 0;
inline constexpr std::uint8_t WCETypeCapital = 1;

struct TWCE_IdPriceRec {
  std::int32_t Firm = 0;
  std::uint16_t Level = 0;
  // A code of the level's operation code book ("PRO_" or "KAP_" and the level number).
  std::int32_t Operation = 0;
  // The price holds only for objects with the value Value of the code book NameCodebook.
  bool Linkage = false;
  std::string NameCodebook;
  std::int32_t Value = 0;
  friend bool operator==(const TWCE_IdPriceRec&, const TWCE_IdPriceRec&) = default;
};

// Unit prices in crowns for the slope classes "0 - 1:5", "1:5 - 1:2", "1:2 - 1:1"; without
// PriceBySlope only the first holds.
using TWCE_PriceUnitsMeasure = std::array<double, 3>;
struct TWCE_SpecifPriceRec {
  bool PriceBySlope = false;
  TWCE_PriceUnitsMeasure Price{};
  friend bool operator==(const TWCE_SpecifPriceRec&, const TWCE_SpecifPriceRec&) = default;
};

// Counts of units for the same three slope classes.
using TWCE_CountUnitsMeasure = std::array<double, 3>;

// The unit of measure of an event.
enum tWCE_UnitMeasure : std::uint8_t {
  twceUM_All = 0,
  twceUM_Meter = 1,
  twceUM_SquareMeter = 2,
  twceUM_Item = 3,
  twceUM_Minute = 4,
};

// The operation code book of a level for the kind of event: "PRO_30", "KAP_12".
std::string WCEOperationCodeBook(std::uint8_t WCEType, std::uint16_t Level);

// The text key of a price: type, firm, level, operation, linkage (0 or 1), code book and value
// joined by "/".
std::string WCEPriceKeyText(std::uint8_t WCEType, const TWCE_IdPriceRec& IdPrice);

// The lock number of a price that every client takes: the ELF hash of the same parts joined by
// "\" (in the stored code page).
std::uint32_t WCEPriceKeyHash(std::uint8_t WCEType, const TWCE_IdPriceRec& IdPrice);

// The name of a level among the application's levels with events (empty when it has none); the
// application that fills its level table at activation sets the look-up, and clears it again.
extern std::function<std::string(std::uint16_t Level)> WCELevelNameLookup;
std::string WCELevelName(std::uint16_t Level);

}  // namespace korvi
