#pragma once
// What the maintenance browsers (of the areas and of an area's operations) do alike: a button of
// their toolbar, the server's consent to change a synchronised table, and a change of a record
// under its lock.

#include <functional>
#include <string>

#include "base/T_Common.h"

class QAction;
class QToolBar;

namespace korvi {

// A button at the end of a browser's toolbar, after a separator; Hint is its text and tip.
QAction* UdrzbaBrwButton(QToolBar* Bar, const char* Name, const char* Hint, std::function<void()> Click);

// Whether the table may be changed: true unless the server synchronises it and refuses the change
// (Message then says why).
bool UdrzbaSyncEditable(const std::string& Database, const std::string& Table, std::string& Message);

// Change runs while the record holds its lock for Purpose; Subject names the record in the
// messages of a lock refused (Warning, nothing changed) or not released (Error).
void UdrzbaUnderLock(const std::string& Database, const std::string& Table, const TGrfIdt& Key, const char* Purpose,
                     const std::string& Subject, const std::function<void(const std::string&)>& Warning,
                     const std::function<void(const std::string&)>& Error, const std::function<void()>& Change);

}  // namespace korvi
