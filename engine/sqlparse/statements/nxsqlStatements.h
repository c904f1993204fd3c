#pragma once
// Every statement node class of the front end, and their registration with the stored-routine
// stream.

#include "engine/sqlparse/statements/nxsqlDDLAliases.h"
#include "engine/sqlparse/statements/nxsqlDDLBase.h"
#include "engine/sqlparse/statements/nxsqlDDLTables.h"
#include "engine/sqlparse/statements/nxsqlDML.h"
#include "engine/sqlparse/statements/nxsqlPSMCursors.h"
#include "engine/sqlparse/statements/nxsqlPSMRoutines.h"
#include "engine/sqlparse/statements/nxsqlPSMStatements.h"
#include "engine/sqlparse/statements/nxsqlPSMTry.h"
#include "engine/sqlparse/statements/nxsqlTransactions.h"

namespace korvi {

// Registers the streamable statement classes together with those of the runtime and the
// evaluation (done once; safe to call again).
void nxSqlRegisterStatementNodes();

// The class names registered by nxSqlRegisterStatementNodes (for tests and the stream fuzzer).
const std::vector<std::string>& nxSqlStatementNodeClasses();

}  // namespace korvi
