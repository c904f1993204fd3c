#pragma once
// The filter wizard's value of a street or crossing column chosen in the register's browsers: the
// user picks the record by its name instead of typing a number the list does not show.

#include <cstdint>
#include <functional>
#include <string>

#include "base/T_Wizard.h"
#include "dbaccess/tables/R_FilterConditions.h"

class QWidget;

namespace korvi {

struct TStnFilterChoosers {
  // The browsers in select mode: true with the confirmed record's number.
  std::function<bool(std::int32_t& StreetNumber)> Street;
  std::function<bool(std::int32_t& CrossingNumber)> Crossing;
  // The names the condition's description shows (empty: the number alone).
  std::function<std::string(std::int32_t StreetNumber)> StreetName;
  std::function<std::string(std::int32_t CrossingNumber)> CrossingName;
};

// The wizard's answer for one column: 1 chosen (Value and Text of Condition written), 0 cancelled,
// -1 when the column is none of the register's or its browser is missing. A crossing's Text is
// its number and name without the comparison, which the wizard puts before it.
int StnFilterChoice(const TStnFilterChoosers& Choosers, const TWizardField& Wizard, TFilterCondition& Condition);

// Serves the wizard's street and crossing columns with Choosers; empty choosers withdraw them.
void InstallStnFilterChoice(TStnFilterChoosers Choosers);
void RemoveStnFilterChoice();

}  // namespace korvi
