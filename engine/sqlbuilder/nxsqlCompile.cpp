#include "engine/sqlbuilder/nxsqlCompile.h"

#include "engine/sqlbuilder/nxsqlBuildConditions.h"

#include "engine/sqlbuilder/nxsqlBuilder.h"
#include "rtl/CodePage.h"

namespace korvi {

namespace {

// The generated builders are protected: this class starts them.
class TnxSqlCompileRun : public TnxSqlBuilder {
public:
  using TnxSqlBuilder::TnxSqlBuilder;

  std::unique_ptr<TnxSqlBlock> Run(TnxSqlErrorForm aForm) {
    if (!Parse()) throw EnxInternalSQLException(nxSqlSyntaxErrorText(*this, aForm));
    auto block = std::make_unique<TnxSqlBlock>(nullptr);
    FBlock = block.get();
    BeginReplay();
    if (StartRule() == TnxSqlStartRule::Script)
      B_SqlScript();
    else
      B_WrappedCondition();
    if (CodePtr != FCodeEnd || TokenPtr != FTokens->TokenCount()) RaiseCodeMismatch();
    FBlock = nullptr;
    return block;
  }
};

std::unique_ptr<TnxSqlBlock> CompileText(const std::u16string& aText, TnxSqlStartRule aStart, TnxSqlErrorForm aForm) {
  std::unique_ptr<TTokenList> tokens = nxSqlTokenize(aText);
  // The tokens point into aText, which outlives the run: the parser needs no copy of it.
  TnxSqlCompileRun run(tokens.get(), aStart);
  return run.Run(aForm);
}

class TnxSqlBuilderCompiler : public InxSqlCompiler {
public:
  std::unique_ptr<TnxSqlBlock> CompileScript(const std::u16string& aText) override {
    return CompileText(aText, TnxSqlStartRule::Script, TnxSqlErrorForm::Full);
  }
  std::unique_ptr<TnxSqlBlock> CompileCondition(const std::u16string& aCondition, TnxSqlErrorForm aForm) override {
    return CompileText(nxSqlWrapCondition(aCondition), TnxSqlStartRule::WrappedCondition, aForm);
  }
};

}  // namespace

std::unique_ptr<TnxSqlBlock> nxSqlCompile(const std::u16string& aText) {
  return CompileText(aText, TnxSqlStartRule::Script, TnxSqlErrorForm::Full);
}

std::unique_ptr<TnxSqlBlock> nxSqlCompile(std::string_view aUtf8Text) { return nxSqlCompile(Utf8ToUtf16(aUtf8Text)); }

std::unique_ptr<TnxSqlBlock> nxSqlCompileCondition(std::string_view aUtf8Condition, TnxSqlErrorForm aForm) {
  return CompileText(nxSqlWrapCondition(Utf8ToUtf16(aUtf8Condition)), TnxSqlStartRule::WrappedCondition, aForm);
}

TnxSqlCondExp* nxSqlConditionOf(TnxSqlBlock* aBlock) {
  if (!aBlock || aBlock->StatementList().size() != 1) return nullptr;
  auto* q = dynamic_cast<TnxSqlTableExp*>(aBlock->StatementList()[0]);
  auto* s = q ? dynamic_cast<TnxSqlSELECT*>(q->Operand()) : nullptr;
  return s ? s->CondExpWhere() : nullptr;
}

void nxSqlInstallBuilder() {
  static TnxSqlBuilderCompiler compiler;
  nxSqlRegisterTableExpNodes();
  // Stored routines are read back as statement nodes, and expressions call stored functions.
  nxSqlRegisterStatementNodes();
  if (!nxSqlCompiler()) nxSqlSetCompiler(&compiler);
  nxSqlInstallConditionStatements();
}

}  // namespace korvi
