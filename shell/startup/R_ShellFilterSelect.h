#pragma once
// The filter wizard's choice of users: the conditions of the columns that hold a user's number
// (the user who made or changed a row, a user column) take their values from a list of the
// accounts, several at once. The program installs it where it carries the server whose accounts
// it can read.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace korvi {

struct TFilterCondition;
struct TWizardField;

// A user offered for choice: number and the text shown.
using TFilterUser = std::pair<std::uint32_t, std::string>;

// Shows the users with check boxes, those named in the condition's value checked; OK writes the
// checked users' numbers in their order, comma-separated, into the value. False when cancelled
// or when nothing is checked (the value then stays).
bool SelectFilterUsers(QWidget* Owner, std::vector<TFilterUser> Users, TFilterCondition& Condition);

// Installs the wizard's selection hook over a source of users read when the choice is made; an
// empty function takes the hook away.
void InstallShellFilterSelect(std::function<std::vector<TFilterUser>()> Users);

// The choice of companies for columns of company numbers, which the company register sets while
// a log-in has it (its code book is the column's parameter); it answers as the wizard's hook: 1
// chosen, 0 cancelled, -1 not served (the wizard then says the choice is not available).
using TFilterCompanyHook =
    std::function<int(QWidget* Owner, const TWizardField& Wizard, TFilterCondition& Condition)>;
TFilterCompanyHook& ShellFilterCompanyHook();
// The choice of wards, city districts, cadastral areas, areas of influence, regions, districts and
// municipalities in the area layers' lists, which the area layers set; same answers.
TFilterCompanyHook& ShellFilterAreaHook();
// The choice of codes of the lighting code lists (the column's parameter names the list), which
// the lighting layer sets while it is active; same answers.
TFilterCompanyHook& ShellFilterLgtCodeHook();

}  // namespace korvi
