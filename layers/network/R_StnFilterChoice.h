#pragma once
// The filter wizard's value of a street, crossing or road column chosen in the network's browsers:
// the user picks the records by their names instead of typing numbers the list does not show.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/T_Wizard.h"
#include "dbaccess/tables/R_FilterConditions.h"

class QWidget;

namespace korvi {

struct TStnFilterChoosers {
  // The street list with check boxes, started with the numbers given: true with the ticked ones.
  std::function<bool(std::vector<std::int32_t>& StreetNumbers)> Streets;
  // The crossing browser in select mode: true with the confirmed crossing's number.
  std::function<bool(std::int32_t& CrossingNumber)> Crossing;
  // The names the condition's description shows (empty: the number alone).
  std::function<std::string(std::int32_t StreetNumber)> StreetName;
  std::function<std::string(std::int32_t CrossingNumber)> CrossingName;
};

// The wizard's answer for one column: 1 chosen (Value and Text of Condition written), 0 cancelled
// or nothing ticked, -1 when the column is none of the register's or its browser is missing. The
// streets start ticked with the numbers of Value (split at ","); chosen, Value is their numbers
// joined by "," and Text "= " and their names joined by ", " (a street without a name by its
// number). A crossing's Text is its number and name without the comparison, which the wizard puts
// before it.
int StnFilterChoice(const TStnFilterChoosers& Choosers, const TWizardField& Wizard, TFilterCondition& Condition);

// Serves the wizard's street and crossing columns with Choosers; empty choosers withdraw them.
void InstallStnFilterChoice(TStnFilterChoosers Choosers);
void RemoveStnFilterChoice();

// The road list with check boxes, started with the road numbers given: true with the ticked ones.
using TRdnFilterChooser = std::function<bool(std::vector<std::string>& RoadNumbers)>;
// The wizard's answer for a road column, as above: the roads start ticked with Value's codes (its
// apostrophes dropped, split at ","); chosen, Value is the codes as quoted SQL literals ('a','b')
// and Text "= " and the codes joined by ", ".
int RdnFilterChoice(const TRdnFilterChooser& Roads, const TWizardField& Wizard, TFilterCondition& Condition);
// Serves the wizard's road columns with Roads; an empty chooser withdraws them.
void InstallRdnFilterChoice(TRdnFilterChooser Roads);
void RemoveRdnFilterChoice();

}  // namespace korvi
