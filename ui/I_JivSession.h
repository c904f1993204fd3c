#pragma once
// What the user-interface library asks of a database-layer session: the name=value information
// about a database and the table list of a database. The database layer's session offers these
// (its DatabaseInfo and its databases' TableList); the table selection dialog takes a session
// through this interface so that the library does not depend on the database layer.

#include <string>

#include "rtl/Interfaces.h"
#include "rtl/StringList.h"

namespace korvi {

class IjivSessionTables : public virtual IInterface {
public:
  // Fills Info with name=value lines about the database ("PATH=..." among them).
  virtual void DatabaseInfo(const std::string& Name, TStringList& Info) = 0;
  // Fills List with the table names of the database of that name.
  virtual void TableList(const std::string& Database, TStringList& List) = 0;
};

}  // namespace korvi
