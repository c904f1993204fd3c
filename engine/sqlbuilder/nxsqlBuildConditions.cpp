// The evaluators the storage asks of the SQL engine: a CHECK constraint and an SQL filter over one
// record. Each compiles its text once, as exactly one condition, and evaluates it per record with
// the record's fields as the columns.

#include "engine/sqlbuilder/nxsqlBuildConditions.h"

#include <cstring>
#include <vector>

#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdSqlFilter.h"
#include "engine/sqleval/nxsqlTableExp.h"
#include "engine/sqleval/nxsqlRecordInts.h"
#include "engine/sqleval/nxsqlTableExpColumnCalc.h"
#include "engine/sqlbuilder/nxsqlCompile.h"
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


// A bare column of the record under test (no sign, arguments or function), else nil.
TnxSqlFacColumn* CheckBareColumn(TnxSqlSimpleExpression* aExp, TnxSqlContext* Context) {
  auto* c = aExp ? dynamic_cast<TnxSqlFacColumn*>(aExp->SingleFactor()) : nullptr;
  if (!c || c->FUnaryMinus || !c->FieldRef()) return nullptr;
  aExp->GetType(Context);  // resolves the name
  TnxSqlFieldRef* r = c->FieldRef();
  if (r->ArgCount() > 0 || r->FunctionRef() || r->IsLocal() || !r->TypeKnown() || r->ExternalIndex() < 0) return nullptr;
  return c;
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
    if (!FFlatDecided) DecideFlat();
    if (FFlatReady) return EvaluateFlat();
    return FCondition->AsBoolean(&FContext) != tsbFalse;
  }

private:
  // One comparison "integer column <op> integer constant" of the record (the column on the left).
  struct TFlat {
    std::int32_t Offset = 0, NullByte = 0;
    std::uint8_t NullMask = 0;
    TnxFieldType Type = nxtInt32;
    TnxSqlRelOp Op = roEQ;
    std::int64_t Value = 0;
  };

  // A condition that is such comparisons joined by AND (the usual range check) is decided from
  // the record's bytes: the general evaluation reads every column as a value through the column
  // hooks and compares two values, for every record a statement writes. Anything else, or a
  // condition that cannot be laid out, keeps the general evaluation.
  void DecideFlat() {
    FFlatDecided = true;
    try {
      FFlatReady = LayOutFlat();
    } catch (const std::exception&) {
      FFlatReady = false;
    }
    if (!FFlatReady) FFlat.clear();
  }

  bool LayOutFlat() {
    TnxFieldsDescriptor* fields = bscsFieldsDescriptor;
    if (!fields || FCondition->CondTermCount() != 1) return false;
    TnxSqlCondTerm* term = FCondition->CondTerm(0);
    if (term->ctKnownValue != kvUnknown || term->CondFactorCount() == 0) return false;
    for (std::int32_t i = 0; i < term->CondFactorCount(); ++i) {
      TnxSqlCondFactor* f = term->CondFactor(i);
      auto* cp = dynamic_cast<TnxSqlCPSimple*>(f->CondPrimary());
      if (f->cfKnownValue != kvUnknown || !cp || cp->FRelOp < roEQ || cp->FRelOp > roNE) return false;
      TnxSqlRelOp op = cp->FRelOp;
      TnxSqlSimpleExpression* other = cp->SimpleExp2();
      TnxSqlFacColumn* column = CheckBareColumn(cp->SimpleExp1(), &FContext);
      if (!column) {
        column = CheckBareColumn(cp->SimpleExp2(), &FContext);
        other = cp->SimpleExp1();
        op = nxSqlSwapRelOp(op);
      }
      if (!column || !other) return false;
      // NOT keeps an unknown comparison unknown, so it turns into the opposite operator.
      if (f->FUnaryNot) op = nxSqlNegateRelOp(op);
      if (op < roEQ || op > roNE) return false;
      const std::int32_t index = column->FieldRef()->ExternalIndex();
      if (index >= fields->FieldCount()) return false;  // NEW, OLD and OLD$ columns
      TnxFieldDescriptor* d = fields->FieldDescriptor(index);
      const TnxFieldType t = d->FieldType();
      if (nxSqlRecordIntSize(t) == 0 || d->Length() < nxSqlRecordIntSize(t) || column->GetType(&FContext) != t) return false;
      TnxSqlNumber n;
      if (other->HasStaticValue(&FContext) != hsvYes || !other->HasNumberPath(&FContext) ||
          !other->NumberValue(&FContext, n) || n.Kind != TnxSqlNumber::nkInt)
        return false;
      TFlat c;
      c.Offset = d->Offset();
      c.NullByte = fields->NullFlagByte(index);
      c.NullMask = TnxFieldsDescriptor::NullFlagMask(index);
      c.Type = t;
      c.Op = op;
      c.Value = n.Int;
      FFlat.push_back(c);
    }
    return true;
  }

  // False only when a comparison is false; a null column (or no record) leaves it unknown.
  bool EvaluateFlat() const {
    const std::uint8_t* rec = bscsNewRecord;
    if (!rec) return true;
    for (const TFlat& c : FFlat) {
      if ((rec[c.NullByte] & c.NullMask) != 0) continue;
      if (!nxSqlIntRelationHolds(c.Op, nxSqlRecordInt(c.Type, rec + c.Offset), c.Value)) return false;
    }
    return true;
  }

  std::unique_ptr<TnxSqlBlock> FBlock;
  TnxSqlCondExp* FCondition = nullptr;
  TnxSqlContext FContext;
  std::vector<TFlat> FFlat;
  bool FFlatDecided = false;
  bool FFlatReady = false;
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
