#pragma once
// The object actions of the reminders: the reminders of the vector layer's first work object
// shown (dbaShowREM) or edited (dbaEditREM), where the reminders' application module is on. The
// vector layer's application interface hands them over through its module actions.

#include <functional>
#include <string>

#include "layers/grf/appinterface/T_GrfAppTypes.h"

namespace korvi {

class TReminderActions {
public:
  // Runs dbaShowREM or dbaEditREM while module 9 is on; anything else is ignored.
  static void ActionExecute(TDBAction Action);
  static void ShowReminderExecute();
  static void EditReminderExecute();
  // The list of an object's reminders (the reminder list by default; the tests look instead).
  static std::function<void(const TGrfIdt& Idt, bool Editable)>& ObjectList();
};

}  // namespace korvi
