#pragma once
// Every statement node class of the front end, and their registration with the stored-routine
// stream.

#include "engine/sqlstmt/nxsqlDDLAliases.h"
#include "engine/sqlstmt/nxsqlDDLBase.h"
#include "engine/sqlstmt/nxsqlDDLTables.h"
#include "engine/sqlstmt/nxsqlDML.h"
#include "engine/sqlstmt/nxsqlPSMCursors.h"
#include "engine/sqlstmt/nxsqlPSMRoutines.h"
#include "engine/sqlstmt/nxsqlPSMStatements.h"
#include "engine/sqlstmt/nxsqlPSMTry.h"
#include "engine/sqlstmt/nxsqlTransactions.h"

namespace korvi {

// Registers the streamable statement classes together with those of the runtime and the
// evaluation (done once; safe to call again).
void nxSqlRegisterStatementNodes();

// The class names registered by nxSqlRegisterStatementNodes (for tests and the stream fuzzer).
const std::vector<std::string>& nxSqlStatementNodeClasses();

}  // namespace korvi
