#pragma once
// Foreign keys of the table definitions. A foreign key lives in the dictionaries of both tables:
// the referring (detail) table holds an index over its columns and a reference that requires the
// master record; the referenced (master) table holds a reference back to that index with the
// actions of ON UPDATE and ON DELETE. The server's table cursors enforce both, so SQL statements
// and direct cursor writes are held to the same rule. Every change here either completes in both
// tables or leaves both as they were.

#include <string>
#include <vector>

#include "engine/base/nxsdDataDictionary.h"
#include "engine/mappers/nxsdTableMapperDescriptor.h"
#include "engine/sqlstmt/nxsqlDDLBase.h"

namespace korvi {

class TnxSqlAbstractDatabase;

// The prefix of the index that carries a foreign key in the referring table.
inline constexpr const char* nxSqlForeignKeyIndexPrefix = "$SQL$FOREIGNKEY$DETAIL$INDEX#";

struct TnxSqlForeignKeyPlan {
  std::string Name;  // the constraint's name; empty takes the index's name
  std::string Detail;
  std::string Master;
  std::vector<std::string> DetailColumns;
  std::vector<std::string> MasterColumns;  // empty: the master's primary key
  TnxSqlReferenceAction UpdateAction = raRestrict;
  TnxSqlReferenceAction DeleteAction = raRestrict;
};

// Restructures a table onto a changed copy of its dictionary (records copied by field name, a
// renamed field by its old name); a failure leaves the table as it was and raises.
void nxSqlRestructureTable(TnxSqlAbstractDatabase* aServer, const std::string& aTable, TnxDataDictionary& aOld,
                           TnxDataDictionary& aNew, TnxDataLossAction aLoss = dlaFail,
                           const std::string& aRenamedFrom = std::string(), const std::string& aRenamedTo = std::string());

// Checks a foreign key of a table that is about to be made (aDetailColumns: its columns' names and
// types). A key on the new table itself is checked once the table exists.
void nxSqlCheckNewForeignKey(TnxSqlDatabaseProxy* aDb, const TnxSqlForeignKeyPlan& aPlan,
                             const std::vector<std::pair<std::string, TnxFieldType>>& aDetailColumns);

// Adds a foreign key to an existing table: its rows must all refer to a master record.
void nxSqlAddForeignKey(TnxSqlDatabaseProxy* aDb, TnxSqlContext* aContext, const TnxSqlForeignKeyPlan& aPlan);

// Drops the foreign key of that constraint name from the table; false when the table has none.
bool nxSqlDropForeignKey(TnxSqlDatabaseProxy* aDb, const std::string& aTable, const std::string& aName);

// Before a column is dropped: the foreign keys over that column alone go with it, when no other
// key or index holds the column (else the drop is refused and they stay).
void nxSqlDropColumnForeignKeys(TnxSqlDatabaseProxy* aDb, const std::string& aTable, const std::string& aColumn);

// Another table whose foreign key refers to aTable, empty when none does.
std::string nxSqlTableReferringTo(TnxSqlAbstractDatabase* aServer, const std::string& aTable);
// The table whose foreign key refers to aTable through its index aIndex (its unique key), empty
// when none does; a key of aTable on itself counts.
std::string nxSqlIndexReferrer(TnxSqlAbstractDatabase* aServer, const std::string& aTable, const std::string& aIndex);
// Another table that a foreign key of aTable refers to, empty when none.
std::string nxSqlTableReferredTo(TnxSqlAbstractDatabase* aServer, const std::string& aTable);
// The refusal of a key over a BLOB column (an index, a unique or a foreign key).
std::string nxSqlBlobKeyText(const std::string& aColumn);
// Whether the table takes part in a foreign key, on either side.
bool nxSqlHasForeignKeys(TnxDataDictionary& aDict);

// Removes the foreign keys of a table that is to be dropped from the tables they refer to.
void nxSqlDetachForeignKeys(TnxSqlDatabaseProxy* aDb, const std::string& aTable);

}  // namespace korvi
