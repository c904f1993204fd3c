#pragma once
// The exceptions of the SQL layer. Statement code raises them; the statement boundary turns them
// into engine error codes and messages.

#include <string>

#include "engine/base/nxllException.h"
#include "engine/sqlparse/nxsqlParser.h"

namespace korvi {

// Errors found while compiling, binding and executing a statement (no engine code of their own)
// are the front end's EnxInternalSQLException.
// Errors that carry an engine error code.
KORVI_NX_EXCEPTION(EnxSqlException, EnxBaseException)
// Errors of the proxies: table names, temporary tables, constraints.
KORVI_NX_EXCEPTION(EnxSqlProxyException, EnxBaseException)
// Engine codes of database, cursor and transaction calls.
KORVI_NX_EXCEPTION(EnxSqlDatabaseProxyException, EnxSqlProxyException)
// Engine codes of index, range and table-level calls of a table proxy.
KORVI_NX_EXCEPTION(EnxSqlTableProxyException, EnxSqlProxyException)
// Engine codes of BLOB calls of a field proxy.
KORVI_NX_EXCEPTION(EnxSqlFieldProxyException, EnxSqlProxyException)
// A field mapper's refusal while a record is copied.
KORVI_NX_EXCEPTION(EnxSqlMapFieldCopierException, EnxSqlProxyException)

// An index outside its range.
class ERangeError : public Exception {
public:
  using Exception::Exception;
};

}  // namespace korvi
