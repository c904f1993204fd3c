#include "engine/sqlrun/nxsqlCompilerHook.h"

#include <atomic>

#include "engine/base/nxllErrors.h"

namespace korvi {

namespace {

std::atomic<InxSqlCompiler*> gSqlCompiler{nullptr};

[[noreturn]] void RaiseNoSqlCompiler() {
  throw EnxInternalSQLException(DBIERR_NOTSUPPORTED,
                                "The SQL front end's building pass is not installed: statements cannot be compiled");
}

}  // namespace

void nxSqlSetCompiler(InxSqlCompiler* aCompiler) { gSqlCompiler.store(aCompiler); }

InxSqlCompiler* nxSqlCompiler() { return gSqlCompiler.load(); }

std::unique_ptr<TnxSqlBlock> nxSqlCompileScript(const std::u16string& aText) {
  if (InxSqlCompiler* c = nxSqlCompiler()) return c->CompileScript(aText);
  TnxSqlRecognition recognised(aText, TnxSqlStartRule::Script, TnxSqlErrorForm::Full);
  RaiseNoSqlCompiler();
}

std::unique_ptr<TnxSqlBlock> nxSqlCompileCondition(const std::u16string& aCondition, TnxSqlErrorForm aForm) {
  if (InxSqlCompiler* c = nxSqlCompiler()) return c->CompileCondition(aCondition, aForm);
  TnxSqlRecognition recognised(nxSqlWrapCondition(aCondition), TnxSqlStartRule::WrappedCondition, aForm);
  RaiseNoSqlCompiler();
}

}  // namespace korvi
