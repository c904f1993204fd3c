#include "engine/sqlrun/nxsqlCompilerHook.h"

#include <atomic>
#include <mutex>

#include "engine/base/nxllErrors.h"

namespace korvi {

namespace {

std::atomic<InxSqlCompiler*> gSqlCompiler{nullptr};

[[noreturn]] void RaiseNoSqlCompiler() {
  throw EnxInternalSQLException(DBIERR_NOTSUPPORTED,
                                "The SQL front end's building pass is not installed: statements cannot be compiled");
}

std::mutex gConditionLock;
TnxSqlConditionStatements gConditionStatements;
std::int32_t gRunningEngines = 0;

TnxSqlConditionStatements ConditionStatementsNow() {
  std::lock_guard<std::mutex> g(gConditionLock);
  return gConditionStatements;
}

[[noreturn]] void RaiseNoConditionStatements(const char* aWhat) {
  throw EnxInternalSQLException(DBIERR_NOTSUPPORTED,
                                std::string(aWhat) + " cannot be evaluated: the SQL front end's building pass is not installed");
}

}  // namespace

void nxSqlSetConditionStatements(const TnxSqlConditionStatements& aStatements) {
  std::lock_guard<std::mutex> g(gConditionLock);
  gConditionStatements = aStatements;
}

void nxSqlEngineStarted() {
  std::lock_guard<std::mutex> g(gConditionLock);
  if (gRunningEngines++ > 0) return;
  // Forwarders, so that a compiler installed after the engine started is used as well.
  if (!SqlCheckStatementClass())
    SqlCheckStatementClass() = [](TnxFieldsDescriptor* aFields, TnxFieldDescriptor* aField, InxCursorContext* aCursor,
                                  const WideString& aText) -> std::unique_ptr<TnxBaseSqlCheckStatement> {
      TnxSqlConditionStatements s = ConditionStatementsNow();
      if (!s.Check) RaiseNoConditionStatements("A CHECK constraint");
      return s.Check(aFields, aField, aCursor, aText);
    };
  if (!SqlFilterStatementClass())
    SqlFilterStatementClass() = [](InxFieldsSource* aSource,
                                   const WideString& aText) -> std::unique_ptr<TnxBaseSqlFilterStatement> {
      TnxSqlConditionStatements s = ConditionStatementsNow();
      if (!s.Filter) RaiseNoConditionStatements("An SQL filter");
      return s.Filter(aSource, aText);
    };
}

void nxSqlEngineStopped() {
  std::lock_guard<std::mutex> g(gConditionLock);
  if (gRunningEngines == 0 || --gRunningEngines > 0) return;
  SqlCheckStatementClass() = nullptr;
  SqlFilterStatementClass() = nullptr;
}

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
