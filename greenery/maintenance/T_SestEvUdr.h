#pragma once
// The figures of one row of the maintenance records ("Sestava evidence údržby"): which terms an
// operation counts under the compile conditions, its frequency, its calendar of 36 decades, the
// units of measure with their slope classes and the total price; and the conditions themselves
// as they are stored with a compiled table and shown in its browser.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "economics/T_WCE.h"
#include "greenery/maintenance/T_UdrzbaTerminy.h"

namespace korvi {

// The conditions a table was compiled under: bit 0 only performed terms, bit 1 terms whose last
// decade lies in TerminOd..TerminDo, bit 2 only the selected objects. All zero: none.
struct TSEUVolby {
  std::uint8_t Stavy = 0;
  std::uint16_t TerminOd = 0;
  std::uint16_t TerminDo = 0;
  friend bool operator==(const TSEUVolby&, const TSEUVolby&) = default;
};
inline constexpr std::uint8_t SEUJenProvedene = 1;
inline constexpr std::uint8_t SEUFiltrTerminu = 2;
inline constexpr std::uint8_t SEUJenVybrane = 4;

// The stored form: 5 bytes, little-endian.
std::string SEUVolbyBytes(const TSEUVolby& Volby);
// False (and Volby empty) for anything but exactly 5 bytes.
bool SEUVolbyFromBytes(std::string_view Bytes, TSEUVolby& Volby);
// "Jen provedené / Termíny: 4/1 - 6/3 / Jen vybrané objekty", the parts that are set; empty for
// no conditions.
std::string SEUPodminky(const TSEUVolby& Volby);

// One decade cell a month and decade: 0 no term, 1 a planned term, 2 a performed one.
using TSEUDekady = std::array<std::uint8_t, 36>;
// The column of cell k: "DEK_" with its month and decade.
std::string SEUDekadaFieldName(int Cell);

// Whether a term counts under the conditions: performed or the performed-only condition off, and
// with the term filter its last decade in the filter's range.
bool SEUTermUsed(const TTerminRec& Term, const TSEUVolby& Volby);
// Whether the operation takes part, and its frequency: without either term condition every
// operation with its own frequency, else the number of counted terms (none: it does not).
bool SEUTermTest(const TTerminyArr& Terms, const TSEUVolby& Volby, std::uint16_t& Cetnost);
// The calendar of the counted terms in their order, a later term over an earlier one; a term with
// a number that is no month and decade is skipped, one over the new year marks its two ends.
TSEUDekady SEUDekady(const TTerminyArr& Terms, const TSEUVolby& Volby);

// The object kind the passport layer is drawn with (3 areas, 2 lines, 1 points), 0 for a layer the
// records do not read.
std::uint8_t SEULayerKind(std::uint16_t Level);
// Whether a row of the layer counts measures (lengths, areas) rather than objects.
bool SEUMeasuredLayer(std::uint16_t Level);

// A row's units: the objects' count on a layer that counts objects; on a measured one the sum of
// the measures, or the objects' slope-class quantities when they are asked for (SlopeUsed) and
// their sum is above 0 and at most 1.1 times the measures' (quantities read from the attributes
// that the geometry does not bear out are not trusted, and none read are no quantities).
TWCE_CountUnitsMeasure SEUCountUnits(std::uint16_t Level, bool SlopeUsed, std::int32_t Count, double Measure,
                                     const TWCE_CountUnitsMeasure& SlopeSums);
// The row's total price, not rounded: by slope each class at its price, on a slope-quantity layer
// all classes at the first price, else the first class at the first price; times the frequency.
double SEUTotalPrice(const TWCE_SpecifPriceRec& Price, bool SlopeLevel, const TWCE_CountUnitsMeasure& Units,
                     std::uint16_t Cetnost);

}  // namespace korvi
