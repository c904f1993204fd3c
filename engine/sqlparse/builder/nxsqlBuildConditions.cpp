// The evaluators the storage asks of the SQL engine: a CHECK constraint and an SQL filter over one
// record. Each compiles its text once, as exactly one condition, and evaluates it per record with
// the record's fields as the columns.

#include "engine/sqlparse/builder/nxsqlBuildConditions.h"

#include "engine/base/nxsdSqlFilter.h"
#include "engine/sqleval/nxsqlTableExp.h"
#include "engine/sqleval/nxsqlTableExpColumnCalc.h"
#include "engine/sqlparse/builder/nxsqlCompile.h"
#include "engine/sqlrun/nxsqlFieldRef.h"
#include "engine/storage/nxsrRefIntegrityEngine.h"
#include "rtl/CodePage.h"
#include "rtl/DateTime.h"

namespace korvi {

namespace {

// The condition of a compiled check or filter text; its block keeps it alive.
TnxSqlCondExp* ConditionsCompiled(const WideString& aText, std::unique_ptr<TnxSqlBlock>& aBlock) {
  aBlock = nxSqlCompileCondition(Utf16ToUtf8(aText));
  // "SELECT * FROM x WHERE " + text must be the query with nothing but its WHERE: an ORDER BY,
  // grouping or limit in the text is no part of a condition (the column calculator's rule).
  try {
    return nxSqlSingleWhereOf(aBlock.get());
  } catch (const EnxInternalSQLException&) {
    throw EnxInternalSQLException("Text podmínky musí být právě jedna podmínka: " + Utf16ToUtf8(aText));
  }
}

// Every name of a filter must be a column of the record: a misspelt name is refused when the
// filter is made, as the access layer's own translation refuses it, never a filter that quietly
// matches nothing. Sub-queries keep their own names.
void ConditionsCheckNames(TnxSqlCondExp* aCondition, TnxSqlContext& aContext) {
  std::string unknown;
  aCondition->Traverse(
      [&](TnxSqlNode* aNode, void*) {
        auto* f = dynamic_cast<TnxSqlFieldRef*>(aNode);
        if (!f || !unknown.empty()) return;
        try {
          f->GetType(&aContext);
        } catch (const Exception&) {
          unknown = f->FieldNameStr();
        }
      },
      nullptr, false);
  if (!unknown.empty())
    throw EnxSqlFilterEngineException(DBIERR_INVALIDFIELDNAME, "Filtr: neznámé pole " + nxSqlUnquote(unknown));
}

class TnxSqlCheckStatement : public TnxBaseSqlCheckStatement {
public:
  TnxSqlCheckStatement(TnxFieldsDescriptor* aFields, TnxFieldDescriptor* aField, InxCursorContext* aCursor,
                       const WideString& aText)
      : TnxBaseSqlCheckStatement(aFields, aField, aCursor, aText), FContext(nullptr, Now(), nullptr) {
    FCondition = ConditionsCompiled(aText, FBlock);
    FContext.ExternalColumnResolver = [this](const std::string& aName, TnxFieldType& aType, std::int32_t& aSize,
                                             std::int32_t& aDecimals, TnxLocaleDescriptor*& aLocale) {
      const std::int32_t i = ResolveCheckColumn(aName, aType, aSize, aDecimals, aLocale);
      return i < 0 ? -1 : i;
    };
    FContext.ExternalColumnGetter = [this](std::int32_t aIndex) { return GetCheckColumn(aIndex); };
  }
  // A row passes unless the condition is false: an unknown (null) result is no violation.
  bool Evaluate() override {
    ++FContext.RecordsRead;
    ++FContext.ContextID;
    return FCondition->AsBoolean(&FContext) != tsbFalse;
  }

private:
  std::unique_ptr<TnxSqlBlock> FBlock;
  TnxSqlCondExp* FCondition = nullptr;
  TnxSqlContext FContext;
};

class TnxSqlFilterStatement : public TnxBaseSqlFilterStatement {
public:
  TnxSqlFilterStatement(InxFieldsSource* aSource, const WideString& aText)
      : TnxBaseSqlFilterStatement(aSource, aText), FContext(nullptr, Now(), nullptr) {
    FCondition = ConditionsCompiled(aText, FBlock);
    FContext.ExternalColumnResolver = [this](const std::string& aName, TnxFieldType& aType, std::int32_t& aSize,
                                             std::int32_t& aDecimals, TnxLocaleDescriptor*& aLocale) {
      const std::int32_t i = ResolveExternalColumn(aName, aType, aSize, aDecimals, aLocale);
      return i < 0 ? -1 : i;
    };
    FContext.ExternalColumnGetter = [this](std::int32_t aIndex) { return GetExternalColumn(aIndex); };
    ConditionsCheckNames(FCondition, FContext);
  }
  // A record is in the filter only when the condition is true.
  bool Evaluate() override {
    ++FContext.RecordsRead;
    ++FContext.ContextID;
    return FCondition->AsBoolean(&FContext) == tsbTrue;
  }

private:
  std::unique_ptr<TnxSqlBlock> FBlock;
  TnxSqlCondExp* FCondition = nullptr;
  TnxSqlContext FContext;
};

}  // namespace

void nxSqlInstallConditionStatements() {
  TnxSqlConditionStatements s;
  s.Check = [](TnxFieldsDescriptor* aFields, TnxFieldDescriptor* aField, InxCursorContext* aCursor,
               const WideString& aText) -> std::unique_ptr<TnxBaseSqlCheckStatement> {
    return std::make_unique<TnxSqlCheckStatement>(aFields, aField, aCursor, aText);
  };
  s.Filter = [](InxFieldsSource* aSource, const WideString& aText) -> std::unique_ptr<TnxBaseSqlFilterStatement> {
    return std::make_unique<TnxSqlFilterStatement>(aSource, aText);
  };
  nxSqlSetConditionStatements(s);
}

}  // namespace korvi
