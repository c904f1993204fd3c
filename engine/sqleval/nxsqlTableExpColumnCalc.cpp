#include "engine/sqleval/nxsqlTableExpColumnCalc.h"

#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/sqlrun/nxsqlCompilerHook.h"
#include "rtl/CodePage.h"
#include "rtl/Format.h"
#include "rtl/DateTime.h"

namespace korvi {

namespace {

[[noreturn]] void RefuseCalculatedText(const std::string& aWhat) {
  throw EnxInternalSQLException(Format("A calculated column must be one expression: %s", aWhat));
}

bool IsBlobFieldType(TnxFieldType t) {
  return t == nxtBlob || t == nxtBlobMemo || t == nxtBlobGraphic || t == nxtBlobWideMemo;
}

}  // namespace

TnxSqlCondExp* nxSqlSingleWhereOf(TnxSqlBlock* aBlock) {
  if (!aBlock || aBlock->StatementList().size() != 1) RefuseCalculatedText("the text holds more than one statement");
  auto* q = dynamic_cast<TnxSqlTableExp*>(aBlock->StatementList()[0]);
  if (!q || !q->IsSingleOperand()) RefuseCalculatedText("the text combines queries or orders them");
  auto* s = dynamic_cast<TnxSqlSELECT*>(q->Operand());
  if (!s) RefuseCalculatedText("the text is no plain query");
  std::string star;
  if (!s->SelectionList() || s->SelectionList()->Count() != 1 || !s->SelectionList()->Selection(0)->IsWildcard(star) ||
      !star.empty())
    RefuseCalculatedText("the text changes the select list");
  if (!s->TableRefList() || s->TableRefList()->Count() != 1 || s->TableRefList()->Item(0)->TableExp() ||
      s->TableRefList()->Item(0)->JoinTableExp() || !nxSqlSameText(s->TableRefList()->Item(0)->FTableNameStr, "x"))
    RefuseCalculatedText("the text changes the source table");
  if (s->GroupColumnList() || s->CondExpHaving() || s->OrderList() || s->FDistinct || s->FFixedLimitInt >= 0 ||
      s->LimitIntExp() || s->LimitStartExp())
    RefuseCalculatedText("the text adds a clause to the query");
  if (!s->CondExpWhere()) RefuseCalculatedText("the text is empty");
  return s->CondExpWhere();
}

TnxSqlColumnCalculator::TnxSqlColumnCalculator(TnxFieldsDescriptor* aFields, TnxSqlDatabaseProxy* aDatabase,
                                               const std::string& aSqlText)
    : FFields(aFields) {
  if (!FFields) throw EnxInternalSQLException("A calculated column needs the record layout");
  FRoot = nxSqlCompileCondition(Utf8ToUtf16(aSqlText));
  FWhere = nxSqlSingleWhereOf(FRoot.get());
  FContext = std::make_unique<TnxSqlContext>(aDatabase, Now(), nullptr);
  FContext->DefineLocals({});
  FContext->ExternalColumnResolver = [this](const std::string& aName, TnxFieldType& aType, std::int32_t& aSize,
                                            std::int32_t& aDecimals, TnxLocaleDescriptor*& aLocale) -> std::int32_t {
    std::int32_t i = FFields->GetFieldFromName(aName);
    if (i < 0) return -1;
    TnxFieldDescriptor* f = FFields->FieldDescriptor(i);
    // A BLOB column lives outside the record: the calculator has no cursor to read it through.
    if (IsBlobFieldType(f->FieldType())) return -1;
    aType = f->FieldType();
    aSize = f->Units();
    aDecimals = f->DecPl();
    aLocale = f->GetUsedLocaleDescriptor();
    return i;
  };
  FContext->ExternalColumnGetter = [this](std::int32_t aIndex) -> TVariant {
    if (!FRecord) return TVariant::Null();
    return FFields->fsdGetFieldByIndexAsVariant(FRecord, aIndex);
  };
  // Names are resolved now, so that a calculator that exists can compute.
  FType = FWhere->GetType(FContext.get());
}

TnxSqlColumnCalculator::~TnxSqlColumnCalculator() = default;

TVariant TnxSqlColumnCalculator::GetValue(const std::uint8_t* aRecord) {
  FRecord = aRecord;
  // Every record is a new row for the values the nodes keep per row.
  ++FContext->RecordsRead;
  ++FContext->ContextID;
  TVariant v = FWhere->GetValue(FContext.get());
  FRecord = nullptr;
  return v;
}

bool TnxSqlColumnCalculator::IsTrue(const std::uint8_t* aRecord) {
  FRecord = aRecord;
  ++FContext->RecordsRead;
  ++FContext->ContextID;
  bool yes = FWhere->AsBoolean(FContext.get()) == tsbTrue;
  FRecord = nullptr;
  return yes;
}

}  // namespace korvi
