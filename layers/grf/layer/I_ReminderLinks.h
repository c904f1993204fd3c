#pragma once
// What the vector layer uses of the reminder links of its work file (the file's data table
// followed by "_LREM"): the reminders part opens the table, and only where its application module
// is on; without it the objects of a file carry no reminder links.

#include "base/T_Common.h"
#include "rtl/Interfaces.h"

namespace korvi {

class IGrfReminderLinks : public virtual IInterface {
public:
  // Every reminder link of the object goes; true when it had none. The table lies in the work
  // file's database and session, so a transaction of the file holds the deletion with the object's.
  virtual bool RecordsDelete(const TGrfIdt& aIdt) = 0;
};

}  // namespace korvi
