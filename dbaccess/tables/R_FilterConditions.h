#pragma once
// The filter language of the list browsers: the conditions a column offers (by its column
// definition and field type), the values entered into them, the composition of the checked
// conditions into the filter text and its Czech description, and the precompilation that
// resolves the words relative to the moment of use (day counts, "current" dates and times, the
// edges of the active map window and of the working rectangle) just before a filter is handed to
// a data source.
//
// Templates hold "%FDS%" for the field and "%VDS%" for the entered value. A value enters a
// condition only as a literal: text with its apostrophes doubled inside the template's own
// apostrophes, numbers and lists of numbers only when they read as such.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/T_Wizard.h"
#include "dbaccess/T_JIV.h"

namespace korvi {

struct TFilterCondition {
  std::string Name;      // key within the field; empty for a grouping entry
  std::string Text;      // display template
  std::string FullText;  // code-book items: the path of texts
  std::string Filter;    // SQL template
  std::string Value;     // entered value as text
  bool Checked = false;
  std::vector<TFilterCondition> Children;  // code-book hierarchy
};
using TFilterConditions = std::vector<TFilterCondition>;

// How a condition's value is checked when it is composed.
enum TFilterValueKind : std::uint8_t { fvkNone, fvkText, fvkNumber, fvkNumberList };

// One column of the wizard: its definition, field type, caption and conditions.
struct TFilterField {
  TWizardField Wizard;
  TjivFieldType FieldType = jivUnknown;
  std::string Caption;
  TFilterConditions Conditions;
};

// The application's special filters of a column (wtSpecial, wtIskn), one condition each; the
// vector layer sets it for its application. Unset, such a column offers none.
using TSpecialConditionsHook = std::function<TFilterConditions(const TWizardField& Wizard)>;
TSpecialConditionsHook& SpecialFilterConditionsHook();

// The conditions a column offers; Fields are all columns of the list (the rectangle conditions
// name their four columns). Offered is false for a column the wizard does not show.
TFilterConditions FilterConditionsOf(const TWizardField& Wizard, TjivFieldType FieldType, const TWizardFields& Fields,
                                     bool& Offered);
// The value check of a column's conditions.
TFilterValueKind FilterValueKind(const TWizardField& Wizard, TjivFieldType FieldType);
// The field designator: prefix, full stop and the quoted name.
std::string FilterFieldDesignator(const TWizardField& Wizard);

// Value entry of the date and time conditions (by the condition's name; "Before..." conditions
// say "do" and "<="). Each writes Value, Text and Filter as the entry dialog does.
void FilterEnterDate(TFilterCondition& C, TDateTime Value);          // AfterDate, BeforeDate
void FilterEnterTime(TFilterCondition& C, TDateTime Value);          // AfterTime, BeforeTime
void FilterEnterDateTime(TFilterCondition& C, TDateTime Value);      // AfterDateTime, BeforeDateTime
void FilterEnterCurrentDate(TFilterCondition& C, std::int64_t Days);    // AfterCurrentDate, BeforeCurrentDate
void FilterEnterCurrentTime(TFilterCondition& C, std::int64_t Hours);   // AfterCurrentTime, BeforeCurrentTime
void FilterEnterCurrentDateTime(TFilterCondition& C, std::int64_t Days, std::int64_t Hours);
void FilterEnterCurrentDay(TFilterCondition& C, std::int64_t Days);     // (Work)Day conditions
void FilterEnterNull(TFilterCondition& C);                             // NullDate, NullTime, NullDateTime

// The filter text and description of the checked conditions; false (with Error) when a value
// does not read as its kind, so that a damaged stored value never widens a filter.
bool FilterCompose(const std::vector<TFilterField>& Fields, std::string& Filter, std::string& Description,
                   std::string* Error = nullptr);

// The precompiled form of a stored filter. Ok false means the text could not be read (a day word
// without its closing parenthesis): the condition is refused, never taken for "no filter".
struct TFilterPrecompiled {
  bool Ok = true;
  std::string Text;
};
// Resolves the day words, the "current" date and time forms and the rectangle words at Now.
TFilterPrecompiled FilterPrecompile(const std::string& Filter, TDateTime Now);
TFilterPrecompiled FilterPrecompile(const std::string& Filter);

}  // namespace korvi
