#pragma once
// The hook through which the runtime and the evaluation turn SQL text into statement trees. The
// front end's building pass lives above the evaluation (its nodes are the evaluation's), so it
// cannot be called from here directly: a program installs it once at start
// (nxSqlInstallBuilder() of engine/sqlbuilder), and until then every request is refused
// with a clear error after the text has been checked for syntax.

#include <memory>
#include <string>

#include "engine/base/nxsdSqlFilter.h"
#include "engine/base/nxsdValidationEngine.h"
#include "engine/sqlparse/nxsqlParser.h"
#include "engine/sqlrun/nxsqlContext.h"

namespace korvi {

// What a compiler offers: a script of statements, or a condition (a filter, a check) that becomes
// the one SELECT "SELECT * FROM x WHERE <condition>" of its block. Both raise
// EnxInternalSQLException with the place of a syntax error or of a refused part.
class InxSqlCompiler {
public:
  virtual ~InxSqlCompiler() = default;
  virtual std::unique_ptr<TnxSqlBlock> CompileScript(const std::u16string& aText) = 0;
  virtual std::unique_ptr<TnxSqlBlock> CompileCondition(const std::u16string& aCondition, TnxSqlErrorForm aForm) = 0;
};

// What a compiler also makes: the evaluators of CHECK constraints and SQL filters over one record
// (they compile their condition when made and refuse anything but exactly one condition).
struct TnxSqlConditionStatements {
  TnxSqlCheckStatementFactory Check;
  TnxSqlFilterStatementFactory Filter;
};
void nxSqlSetConditionStatements(const TnxSqlConditionStatements& aStatements);

// The SQL engine installs these while one runs: the storage's CHECK and filter engines then reach
// the installed compiler's evaluators; without a compiler they refuse with DBIERR_NOTSUPPORTED.
void nxSqlEngineStarted();
void nxSqlEngineStopped();

// Installs the compiler (which must live for the rest of the process; none uninstalls).
void nxSqlSetCompiler(InxSqlCompiler* aCompiler);
InxSqlCompiler* nxSqlCompiler();

// Through the installed compiler. Without one the text is still recognised, so that a syntax
// error is reported as such; a recognised text is refused with DBIERR_NOTSUPPORTED.
std::unique_ptr<TnxSqlBlock> nxSqlCompileScript(const std::u16string& aText);
std::unique_ptr<TnxSqlBlock> nxSqlCompileCondition(const std::u16string& aCondition,
                                                   TnxSqlErrorForm aForm = TnxSqlErrorForm::Full);

}  // namespace korvi
