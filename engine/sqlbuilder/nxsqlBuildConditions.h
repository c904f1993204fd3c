#pragma once
// The SQL engine's evaluators of CHECK constraints and SQL filters, made from the building pass.

#include "engine/sqlrun/nxsqlCompilerHook.h"

namespace korvi {

// Hands the evaluators to the runtime (nxSqlInstallBuilder does it).
void nxSqlInstallConditionStatements();

}  // namespace korvi
