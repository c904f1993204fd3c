#pragma once
// Performed maintenance into the history of operating and capital events: every performed term of
// an operation planned for a maintenance area gives each passport object of the operation's level
// inside the area one operating event, dated at the end of the term and priced with the
// operation's price. An event the object already has (same date and price) is not added again, so
// the transfer can be repeated.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "base/T_Common.h"
#include "greenery/maintenance/R_SestEvUdrRun.h"
#include "greenery/maintenance/T_UdrzbaTerminy.h"

namespace korvi {

class IWCEHistoryFile;

// The dates the performed terms were carried out by, as of the reference date: the term's last
// decade in the reference year (the 10th, the 20th, or the 28th of February and the 30th of any
// other month for a third decade), for every term performed whose months have both begun by the
// reference month; none for a term with a number that is no month and decade.
std::vector<TDateTime> UdrzbaDatumyProvedeni(const TTerminyArr& Terms, TDateTime Reference);

// The unit of measure of an object's events by its kind: metres for a line, square metres for an
// area or a group, pieces otherwise.
std::uint8_t UdrzbaUnitMeasure(std::uint8_t Kind);

// The events' units: the measure in the first class, replaced by the object's slope-class
// quantities that are not zero when the price is by slope; and their price rounded to hundredths
// (the frequency does not enter: each event is one performance).
TWCE_CountUnitsMeasure UdrzbaEventUnits(double Measure, const TWCE_SpecifPriceRec& Price,
                                        const TWCE_CountUnitsMeasure& Slopes);
double UdrzbaEventPrice(const TWCE_SpecifPriceRec& Price, const TWCE_CountUnitsMeasure& Units);

// The transfer over the sources, adding into History and counting the events added in Naplneno.
// Only performed terms count (the performed-only condition is always on); the term filter only
// decides whether an operation takes part.
TSEUCompileEnd UdrzbaDoWCE(const TSEUCompileParams& Params, const TSEUSources& Sources, TDateTime Reference,
                           IWCEHistoryFile& History, std::int32_t& Naplneno, std::vector<std::string>& Log);

// The objects a maintenance touches: every passport object the walk accepts (once per area),
// in the order found; an object of several areas is there once.
TSEUCompileEnd UdrzbaZasazeneObjekty(const TSEUCompileParams& Params, const TSEUSources& Sources,
                                     std::vector<TGrfIdt>& Found, std::vector<std::string>& Log);

class IWCEPriceFile;
class IUdrzbaOpFile;

// The operations' prices brought up to the price list: for every operating price of the list
// (all, or those whose key text, WCEPriceKeyText, is in Chosen), every operation of Ops priced
// with its identification takes the list's priced terms (`SpecifPrice`) when they differ. A
// capital price is never applied: the operations' price identification has no type, and it would
// overwrite the operating price of the same identification. The number of operations changed.
std::int32_t UdrzbaAktualizaceCen(IWCEPriceFile& Prices, IUdrzbaOpFile& Ops, bool All,
                                  const std::set<std::string>& Chosen, std::vector<std::string>& Log);

}  // namespace korvi
