// Stored functions, procedures and triggers, their removal, CALL and LOGMESSAGE: copies,
// comparisons, texts and stored forms.

#include "engine/sqlstmt/nxsqlPSMRoutines.h"

#include "engine/sqlstmt/nxsqlDML.h"
#include "engine/sqlstmt/nxsqlPSMStatements.h"
#include "rtl/Format.h"

namespace korvi {

namespace {

void RoutinesWriteCharacteristics(TnxSqlPSMWriter& Stream, const TnxSqlRoutineCharacteristics& c) {
  Stream.WriteInt(c.NullBehavior);
  Stream.WriteInt(c.SqlAccess);
}
void RoutinesReadCharacteristics(TnxSqlPSMReader& Stream, TnxSqlRoutineCharacteristics& c) {
  c.NullBehavior = static_cast<TnxSqlNullBehavior>(nxSqlReadEnum(Stream, nbCalledWithNulls, "null behaviour"));
  c.SqlAccess = static_cast<TnxSqlAccessIndicator>(nxSqlReadEnum(Stream, saModifiesData, "data access"));
}

bool RoutinesHasParm(const std::vector<TnxSqlParmDef*>& aList, const std::string& aName) {
  for (TnxSqlParmDef* p : aList)
    if (nxSqlSameText(p->FNameStr, aName)) return true;
  return false;
}

// The parameters as a definition writes them: mode (procedures), name and type.
std::string RoutinesParmList(const std::vector<TnxSqlParmDef*>& aList, bool aModes) {
  static const char* const modes[] = {"IN ", "OUT ", "INOUT "};
  std::string s;
  for (std::size_t i = 0; i < aList.size(); ++i) {
    const TnxSqlParmDef* p = aList[i];
    s += (i ? ", " : "") + std::string(aModes ? modes[p->FMode] : "") + nxSqlQuotedName(p->FNameStr) +
         nxSqlFieldTypeText(p->FDataType, p->FDecimals, p->FSize);
  }
  return s;
}

std::string RoutinesCharacteristicsText(const TnxSqlRoutineCharacteristics& c) {
  static const char* const access[] = {" NO SQL", " CONTAINS SQL", " READS SQL DATA", " MODIFIES SQL DATA"};
  std::string s = c.IsCLR ? " LANGUAGE CLR" : "";
  if (c.IsDeterministic) s += " DETERMINISTIC";
  s += access[c.SqlAccess];
  if (c.NullBehavior == nbNullOnNull) s += " RETURNS NULL ON NULL INPUT";
  if (c.NullBehavior == nbCalledWithNulls) s += " CALLED ON NULL INPUT";
  return s;
}

std::string RoutinesDescriptionText(const std::string& aText) {
  if (aText.empty()) return "";
  std::string q;
  for (char c : aText) q += c == '\'' ? std::string("''") : std::string(1, c);
  return " DESCRIPTION '" + q + "'";
}

// A body block reads back as a compound statement.
std::string RoutinesBodyText(TnxSqlStatementBlock* aBlock) {
  std::string r;
  for (TnxSqlRootNode* st : aBlock->StatementList()) r += st->ToString() + "; ";
  return std::string(aBlock->Atomic() ? " BEGIN ATOMIC " : " BEGIN ") + r + "END";
}

std::string RoutinesQualifiedName(TnxSqlNamedItem& aDatabase, const std::string& aName) {
  return (aDatabase.Empty() ? std::string() : nxSqlQuotedName(aDatabase.Get()) + ".") + nxSqlQuotedName(aName);
}
}  // namespace

// ---- Definitions ------------------------------------------------------------------------------------

TnxSqlParmDef::TnxSqlParmDef(const std::string& aName, TnxFieldType aDataType, std::int32_t aDecimals,
                             std::int32_t aSize, const std::string& aCharacterSet, std::int32_t aCodePage,
                             const std::string& aCollationName, std::int32_t aLocale, TnxSqlParmMode aMode,
                             TnxSqlDefaultType aDefaultType, TnxSqlLiteral* aDefaultValue)
    : FDecimals(aDecimals), FSize(aSize), FNameStr(aName), FDataType(aDataType), FMode(aMode),
      FCharacterSet(aCharacterSet), FCodePage(aCodePage), FCollationName(aCollationName), FLocale(aLocale),
      FDefaultType(aDefaultType), FDefaultValue(aDefaultValue) {}

TnxSqlParmDef::TnxSqlParmDef(const std::string& aName, TnxSqlSELECT* aCursorSelect)
    : FNameStr(aName), FCursorSelect(aCursorSelect) {}

TnxSqlParmDef::~TnxSqlParmDef() { delete FDefaultValue; }

TnxSqlParmDef* TnxSqlParmDef::Clone() const {
  return new TnxSqlParmDef(FNameStr, FDataType, FDecimals, FSize, FCharacterSet, FCodePage, FCollationName, FLocale,
                           FMode, FDefaultType, nxSqlCloneOf(FDefaultValue, static_cast<TnxSqlNode*>(nullptr)));
}

bool TnxSqlParmDef::Equals(const TnxSqlParmDef* aOther) const {
  // Names count as well: two declarations of different variables are different declarations.
  return aOther && nxSqlSameText(FNameStr, aOther->FNameStr) &&
         TnxSqlNode::NodesIdentical(FCursorSelect, aOther->FCursorSelect) && FDataType == aOther->FDataType &&
         FDecimals == aOther->FDecimals && FSize == aOther->FSize && FDefaultType == aOther->FDefaultType &&
         TnxSqlNode::NodesIdentical(FDefaultValue, aOther->FDefaultValue) && FMode == aOther->FMode;
}

bool TnxSqlParmDef::Simplify(TnxSqlContext* Context) { return FCursorSelect && nxSqlQuerySimplify(FCursorSelect, Context); }

TVariant TnxSqlParmDef::DefaultLiteralValue(TnxSqlContext* aContext) const {
  return FDefaultValue ? FDefaultValue->GetValue(aContext) : TVariant::Null();
}

void nxSqlFreeParmDefs(std::vector<TnxSqlParmDef*>& aList) {
  for (TnxSqlParmDef* p : aList) delete p;
  aList.clear();
}

void nxSqlCloneParmDefs(const std::vector<TnxSqlParmDef*>& aSource, std::vector<TnxSqlParmDef*>& aTarget) {
  nxSqlFreeParmDefs(aTarget);
  for (TnxSqlParmDef* p : aSource) aTarget.push_back(p->Clone());
}

bool nxSqlParmDefsEqual(const std::vector<TnxSqlParmDef*>& A, const std::vector<TnxSqlParmDef*>& B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i)
    if (!A[i]->Equals(B[i])) return false;
  return true;
}

// ---- CREATE FUNCTION ------------------------------------------------------------------------------

void TnxSqlCREATEFUNC::Clear() {
  nxSqlFreeParmDefs(FParmList);
  nxSqlReplace(FBlock, static_cast<TnxSqlStatementBlock*>(nullptr));
  nxSqlReplace(FValueExp, static_cast<TnxSqlCondExp*>(nullptr));
  nxSqlReplace(FSelect, static_cast<TnxSqlSELECT*>(nullptr));
  FSource.clear();
  FIsTableFunction = false;
  FCharacteristics = TnxSqlRoutineCharacteristics();
}

void TnxSqlCREATEFUNC::AddParam(const std::string& ParamName, TnxFieldType DataType, std::int32_t DecimalPlaces,
                                std::int32_t Size, const std::string& CharacterSet, std::int32_t CodePage,
                                const std::string& CollationName, std::int32_t Locale, TnxSqlDefaultType aDefaultType,
                                TnxSqlLiteral* aDefaultValue) {
  if (RoutinesHasParm(FParmList, ParamName)) {
    delete aDefaultValue;
    throw EnxInternalSQLException(Format("Duplicate name in parameter list:\"%s\" %s", ParamName, FuncNameLoc()));
  }
  FParmList.push_back(new TnxSqlParmDef(ParamName, DataType, DecimalPlaces, Size, CharacterSet, CodePage,
                                        CollationName, Locale, pmIn, aDefaultType, aDefaultValue));
}

void TnxSqlCREATEFUNC::SetReturnType(TnxFieldType DataType, std::int32_t DecimalPlaces, std::int32_t Size,
                                     const std::string& CharacterSet, std::int32_t CodePage,
                                     const std::string& CollationName, std::int32_t Locale) {
  FReturnType = DataType;
  FReturnDecimals = DecimalPlaces;
  FReturnSize = Size;
  FReturnCharacterSet = CharacterSet;
  FReturnCodePage = CodePage;
  FReturnCollationName = CollationName;
  FReturnLocale = Locale;
}

void TnxSqlCREATEFUNC::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlCREATEFUNC*>(Source);
  if (!s) RaiseNotCompatible(Source);
  Clear();
  FFuncName.Load(s->FuncNameStr());
  FDatabaseName.Load(s->FDatabaseName.Get());
  FDescription.Load(s->DescriptionStr());
  SetReturnType(s->FReturnType, s->FReturnDecimals, s->FReturnSize, s->FReturnCharacterSet, s->FReturnCodePage,
                s->FReturnCollationName, s->FReturnLocale);
  FReturnTypeType = s->FReturnTypeType;
  FIsTableFunction = s->FIsTableFunction;
  FBlock = nxSqlCloneOf(s->FBlock, this);
  FValueExp = nxSqlCloneOf(s->FValueExp, this);
  FSelect = nxSqlCloneOf(s->FSelect, this);
  nxSqlCloneParmDefs(s->FParmList, FParmList);
  FSource = s->FSource;
  FCharacteristics = s->FCharacteristics;
  IsAlter = s->IsAlter;
}

TnxSqlNode* TnxSqlCREATEFUNC::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlCREATEFUNC(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlCREATEFUNC::Equals(TnxSqlNode* ANode) {
  if (!nxSqlSameClass(this, ANode)) return false;
  auto* s = static_cast<TnxSqlCREATEFUNC*>(ANode);
  return nxSqlSameText(FuncNameStr(), s->FuncNameStr()) && nxSqlSameText(DatabaseNameStr(), s->DatabaseNameStr()) &&
         FIsTableFunction == s->FIsTableFunction && NodesIdentical(FValueExp, s->FValueExp) &&
         NodesIdentical(FSelect, s->FSelect) && NodesIdentical(FBlock, s->FBlock) &&
         nxSqlParmDefsEqual(FParmList, s->FParmList) && FReturnType == s->FReturnType &&
         FReturnSize == s->FReturnSize && FReturnDecimals == s->FReturnDecimals &&
         DescriptionStr() == s->DescriptionStr() && FSource == s->FSource &&
         FCharacteristics.NullBehavior == s->FCharacteristics.NullBehavior &&
         FCharacteristics.SqlAccess == s->FCharacteristics.SqlAccess &&
         FCharacteristics.IsDeterministic == s->FCharacteristics.IsDeterministic;
}

std::string TnxSqlCREATEFUNC::ToString() {
  std::string s = std::string(IsAlter ? "CREATE OR ALTER FUNCTION " : "CREATE FUNCTION ") +
                  RoutinesQualifiedName(FDatabaseName, FuncNameStr()) + "(" + RoutinesParmList(FParmList, false) +
                  ") RETURNS" +
                  (FIsTableFunction ? std::string(" TABLE") : nxSqlFieldTypeText(FReturnType, FReturnDecimals, FReturnSize)) +
                  RoutinesCharacteristicsText(FCharacteristics) + RoutinesDescriptionText(DescriptionStr());
  if (FBlock) return s + RoutinesBodyText(FBlock);
  if (FSelect) return s + " RETURN " + FSelect->ToString();
  if (FValueExp) return s + " RETURN " + FValueExp->ToString();
  return s + " EXTERNAL";
}

void TnxSqlCREATEFUNC::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  if (FBlock) FBlock->Traverse(Callback, UserData, IncludeNested);
  if (FValueExp) FValueExp->Traverse(Callback, UserData, IncludeNested);
  if (FSelect) FSelect->Traverse(Callback, UserData, IncludeNested);
}

void TnxSqlCREATEFUNC::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteInt(nxSqlStoredRoutineVersion);
  Stream.WriteLString(FuncNameStr());
  Stream.WriteWString(DescriptionStr());
  Stream.WriteInt(ArgCount());
  for (TnxSqlParmDef* p : FParmList) {
    Stream.WriteLString(p->FNameStr);
    Stream.WriteInt(p->FDataType);
    Stream.WriteInt(p->FSize);
    Stream.WriteInt(p->FDecimals);
    Stream.WriteLString(p->FCharacterSet);
    Stream.WriteLString(p->FCollationName);
    Stream.WriteInt(p->FLocale);
    Stream.WriteInt(p->FCodePage);
  }
  Stream.WriteInt(FReturnType);
  Stream.WriteInt(FReturnSize);
  Stream.WriteInt(FReturnDecimals);
  nxSqlWriteOptNode(Stream, FBlock);
  nxSqlWriteOptNode(Stream, FValueExp);
  nxSqlWriteOptNode(Stream, FSelect);
  Stream.WriteWString(FSource);
  RoutinesWriteCharacteristics(Stream, FCharacteristics);
  Stream.WriteBool(FCharacteristics.IsDeterministic);
}

void TnxSqlCREATEFUNC::LoadFromStream(TnxSqlPSMReader& Stream) {
  Clear();
  FIntrinsic = false;
  StreamVersion_ = Stream.ReadInt();
  FFuncName.Load(Stream.ReadLString());
  FDescription.Load(Stream.ReadWString());
  std::int32_t n = nxSqlReadCount(Stream);
  for (std::int32_t i = 0; i < n; ++i) {
    std::string name = Stream.ReadLString();
    TnxFieldType type = static_cast<TnxFieldType>(nxSqlReadEnum(Stream, nxtLastFieldType, "field type"));
    std::int32_t size = Stream.ReadInt();
    std::int32_t decimals = Stream.ReadInt();
    std::string charset = Stream.ReadLString();
    std::string collation = Stream.ReadLString();
    std::int32_t locale = Stream.ReadInt();
    std::int32_t codepage = Stream.ReadInt();
    AddParam(name, type, decimals, size, charset, codepage, collation, locale, dtNull, nullptr);
  }
  FReturnType = static_cast<TnxFieldType>(nxSqlReadEnum(Stream, nxtLastFieldType, "field type"));
  FReturnSize = Stream.ReadInt();
  FReturnDecimals = Stream.ReadInt();
  FBlock = nxSqlReadOptNodeOf<TnxSqlStatementBlock>(Stream, this);
  FValueExp = nxSqlReadOptNodeOf<TnxSqlCondExp>(Stream, this);
  FSelect = nxSqlReadOptNodeOf<TnxSqlSELECT>(Stream, this);
  FSource = Stream.ReadWString();
  RoutinesReadCharacteristics(Stream, FCharacteristics);
  FCharacteristics.IsDeterministic = Stream.ReadBool();
  // RETURNS TABLE is not stored: the body that was accepted for it tells it.
  FIsTableFunction = BodyReturnsTable();
}

void TnxSqlCREATEFUNC::Unbind() {
  if (FBlock) FBlock->Unbind();
  if (FValueExp) FValueExp->Unbind();
  if (FSelect) FSelect->Unbind();
}

bool TnxSqlCREATEFUNC::Simplify(TnxSqlContext* Context) {
  if (FBlock) return FBlock->Simplify(Context);
  if (FValueExp) return FValueExp->Simplify(Context);
  return FSelect && nxSqlQuerySimplify(FSelect, Context);
}

bool TnxSqlCREATEFUNC::RefersTo(const std::string& aTableName) {
  return (FBlock && FBlock->RefersTo(aTableName)) || (FValueExp && FValueExp->RefersTo(aTableName)) ||
         (FSelect && nxSqlQueryRefersTo(FSelect, aTableName));
}

bool TnxSqlCREATEFUNC::BodyReturnsTable() { return ReturnsQueries(false); }

bool TnxSqlCREATEFUNC::ReturnsTable() { return ReturnsQueries(true); }

// Whether the body returns and every RETURN returns a query; with aCheckValues, a RETURN with no
// value at all is refused.
bool TnxSqlCREATEFUNC::ReturnsQueries(bool aCheckValues) {
  if (!FBlock) return FSelect != nullptr;
  bool anyReturn = false;
  bool allQueries = true;
  FBlock->Traverse(
      [&](TnxSqlNode* n, void*) {
        if (auto* r = dynamic_cast<TnxSqlRETURN*>(n)) {
          if (aCheckValues && !r->FSelect && !r->FCondExp)
            throw EnxInternalSQLException(
                Format("Semantic error: Return of function \"%s\" must return a value", FuncNameStr()));
          anyReturn = true;
          if (!r->FSelect) allQueries = false;
        }
      },
      nullptr, true);
  return anyReturn && allQueries;
}

// ---- CREATE PROCEDURE -----------------------------------------------------------------------------------

void TnxSqlCREATEPROC::Clear() {
  nxSqlFreeParmDefs(FParmList);
  nxSqlReplace(FBlock, static_cast<TnxSqlStatementBlock*>(nullptr));
  FSource.clear();
  FCharacteristics = TnxSqlRoutineCharacteristics();
}

void TnxSqlCREATEPROC::AddParam(const std::string& ParamName, TnxFieldType DataType, std::int32_t DecimalPlaces,
                                std::int32_t Size, const std::string& CharacterSet, std::int32_t CodePage,
                                const std::string& CollationName, std::int32_t Locale, TnxSqlParmMode Mode,
                                TnxSqlDefaultType aDefaultType, TnxSqlLiteral* aDefaultValue) {
  if (RoutinesHasParm(FParmList, ParamName)) {
    delete aDefaultValue;
    throw EnxInternalSQLException(Format("Duplicate name in parameter list:\"%s\" %s", ParamName, ProcNameLoc()));
  }
  FParmList.push_back(new TnxSqlParmDef(ParamName, DataType, DecimalPlaces, Size, CharacterSet, CodePage,
                                        CollationName, Locale, Mode, aDefaultType, aDefaultValue));
}

void TnxSqlCREATEPROC::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlCREATEPROC*>(Source);
  if (!s) RaiseNotCompatible(Source);
  Clear();
  FProcName.Load(s->ProcNameStr());
  FDatabaseName.Load(s->FDatabaseName.Get());
  FDescription.Load(s->DescriptionStr());
  nxSqlCloneParmDefs(s->FParmList, FParmList);
  FBlock = nxSqlCloneOf(s->FBlock, this);
  FSource = s->FSource;
  FCharacteristics = s->FCharacteristics;
  FDefaultStringLocale = s->FDefaultStringLocale;
  IsAlter = s->IsAlter;
}

TnxSqlNode* TnxSqlCREATEPROC::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlCREATEPROC(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlCREATEPROC::Equals(TnxSqlNode* ANode) {
  if (!nxSqlSameClass(this, ANode)) return false;
  auto* s = static_cast<TnxSqlCREATEPROC*>(ANode);
  return nxSqlSameText(ProcNameStr(), s->ProcNameStr()) && nxSqlSameText(DatabaseNameStr(), s->DatabaseNameStr()) &&
         DescriptionStr() == s->DescriptionStr() && nxSqlParmDefsEqual(FParmList, s->FParmList) &&
         NodesIdentical(FBlock, s->FBlock) && FSource == s->FSource &&
         FCharacteristics.NullBehavior == s->FCharacteristics.NullBehavior &&
         FCharacteristics.SqlAccess == s->FCharacteristics.SqlAccess &&
         FDefaultStringLocale == s->FDefaultStringLocale;
}

std::string TnxSqlCREATEPROC::ToString() {
  return std::string(IsAlter ? "CREATE OR ALTER PROCEDURE " : "CREATE PROCEDURE ") +
         RoutinesQualifiedName(FDatabaseName, ProcNameStr()) + "(" + RoutinesParmList(FParmList, true) + ")" +
         RoutinesCharacteristicsText(FCharacteristics) + RoutinesDescriptionText(DescriptionStr()) +
         (FBlock ? RoutinesBodyText(FBlock) : std::string(" EXTERNAL"));
}

void TnxSqlCREATEPROC::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  if (FBlock) FBlock->Traverse(Callback, UserData, IncludeNested);
}

void TnxSqlCREATEPROC::SaveToStream(TnxSqlPSMWriter& Stream) {
  if (!FBlock) throw EnxInternalSQLException("Procedure without a body");
  Stream.WriteInt(nxSqlStoredRoutineVersion);
  Stream.WriteInt(FDefaultStringLocale);
  Stream.WriteLString(ProcNameStr());
  Stream.WriteWString(DescriptionStr());
  Stream.WriteInt(ProcParmCount());
  for (TnxSqlParmDef* p : FParmList) {
    Stream.WriteLString(p->FNameStr);
    Stream.WriteInt(p->FDataType);
    Stream.WriteInt(p->FSize);
    Stream.WriteInt(p->FDecimals);
    Stream.WriteInt(p->FMode);
    Stream.WriteLString(p->FCharacterSet);
    Stream.WriteLString(p->FCollationName);
    Stream.WriteInt(p->FLocale);
    Stream.WriteInt(p->FCodePage);
  }
  Stream.WriteNode(FBlock);
  Stream.WriteWString(FSource);
  RoutinesWriteCharacteristics(Stream, FCharacteristics);
}

void TnxSqlCREATEPROC::LoadFromStream(TnxSqlPSMReader& Stream) {
  Clear();
  StreamVersion_ = Stream.ReadInt();
  // The first layout knew no locale of string literals.
  FDefaultStringLocale = Stream.Version() > 1 ? Stream.ReadInt() : 0;
  FProcName.Load(Stream.ReadLString());
  FDescription.Load(Stream.ReadWString());
  std::int32_t n = nxSqlReadCount(Stream);
  for (std::int32_t i = 0; i < n; ++i) {
    std::string name = Stream.ReadLString();
    TnxFieldType type = static_cast<TnxFieldType>(nxSqlReadEnum(Stream, nxtLastFieldType, "field type"));
    std::int32_t size = Stream.ReadInt();
    std::int32_t decimals = Stream.ReadInt();
    auto mode = static_cast<TnxSqlParmMode>(nxSqlReadEnum(Stream, pmInOut, "parameter mode"));
    std::string charset = Stream.ReadLString();
    std::string collation = Stream.ReadLString();
    std::int32_t locale = Stream.ReadInt();
    std::int32_t codepage = Stream.ReadInt();
    AddParam(name, type, decimals, size, charset, codepage, collation, locale, mode, dtNull, nullptr);
  }
  FBlock = nxSqlReadNodeOf<TnxSqlStatementBlock>(Stream, this);
  FSource = Stream.ReadWString();
  RoutinesReadCharacteristics(Stream, FCharacteristics);
}

void TnxSqlCREATEPROC::Unbind() {
  if (FBlock) FBlock->Unbind();
}

bool TnxSqlCREATEPROC::Simplify(TnxSqlContext* Context) {
  bool changed = FBlock && FBlock->Simplify(Context);
  for (TnxSqlParmDef* p : FParmList)
    if (p->Simplify(Context)) changed = true;
  return changed;
}

bool TnxSqlCREATEPROC::RefersTo(const std::string& aTableName) { return FBlock && FBlock->RefersTo(aTableName); }

bool TnxSqlCREATEPROC::RefersTo2(const std::string& aTableName, const std::string& aColumnName) {
  return FBlock && FBlock->RefersTo2(aTableName, aColumnName);
}

void TnxSqlCREATEPROC::SetDatabase(TnxSqlDatabaseProxy* aValue) {
  TnxSqlCREATE::SetDatabase(aValue);
  if (FBlock) FBlock->SetDatabase(aValue);
}

// ---- CREATE TRIGGER ------------------------------------------------------------------------------------------

void TnxSqlCREATETRIGGER::Clear() {
  nxSqlReplace(FBlock, static_cast<TnxSqlStatementBlock*>(nullptr));
  nxSqlReplace(FUpdateColumnList, static_cast<TnxSqlNodeList*>(nullptr));
  nxSqlReplace(FTriggerCond, static_cast<TnxSqlCondExp*>(nullptr));
}

void TnxSqlCREATETRIGGER::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlCREATETRIGGER*>(Source);
  if (!s) RaiseNotCompatible(Source);
  Clear();
  FTriggerName.Load(s->TriggerNameStr());
  FDatabaseName.Load(s->FDatabaseName.Get());
  FTargetTable.Load(s->TargetTableStr());
  FDescription.Load(s->DescriptionStr());
  FTriggerIntercept = s->FTriggerIntercept;
  FTriggerType = s->FTriggerType;
  FBlock = nxSqlCloneOf(s->FBlock, this);
  FSource = s->FSource;
  FUpdateColumnList = nxSqlCloneOf(s->FUpdateColumnList, this);
  FOldAlias.Load(s->OldAliasStr());
  FNewAlias.Load(s->NewAliasStr());
  FTriggerCond = nxSqlCloneOf(s->FTriggerCond, this);
  FDefaultStringLocale = s->FDefaultStringLocale;
  IsAlter = s->IsAlter;
}

TnxSqlNode* TnxSqlCREATETRIGGER::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlCREATETRIGGER(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlCREATETRIGGER::Equals(TnxSqlNode* ANode) {
  if (!nxSqlSameClass(this, ANode)) return false;
  auto* s = static_cast<TnxSqlCREATETRIGGER*>(ANode);
  return nxSqlSameText(TriggerNameStr(), s->TriggerNameStr()) &&
         nxSqlSameText(DatabaseNameStr(), s->DatabaseNameStr()) &&
         nxSqlSameText(TargetTableStr(), s->TargetTableStr()) && DescriptionStr() == s->DescriptionStr() &&
         FTriggerIntercept == s->FTriggerIntercept && FTriggerType == s->FTriggerType &&
         NodesIdentical(FBlock, s->FBlock) && FSource == s->FSource &&
         NodesIdentical(FUpdateColumnList, s->FUpdateColumnList) && nxSqlSameText(OldAliasStr(), s->OldAliasStr()) &&
         nxSqlSameText(NewAliasStr(), s->NewAliasStr()) && NodesIdentical(FTriggerCond, s->FTriggerCond) &&
         FDefaultStringLocale == s->FDefaultStringLocale;
}

std::string TnxSqlCREATETRIGGER::ToString() {
  // The text reads back as the same trigger: events joined by commas, the aliases and the
  // condition as written.
  std::string s = std::string(IsAlter ? "CREATE OR ALTER TRIGGER " : "CREATE TRIGGER ") +
                  RoutinesQualifiedName(FDatabaseName, TriggerNameStr()) + (FTriggerType == ttAfter ? " AFTER" : " BEFORE");
  std::string events;
  if (FTriggerIntercept & tiInsert) events += ", INSERT";
  if (FTriggerIntercept & tiUpdate) {
    events += ", UPDATE";
    if (FUpdateColumnList && FUpdateColumnList->Count() > 0) {
      events += " OF ";
      for (std::int32_t i = 0; i < FUpdateColumnList->Count(); ++i)
        events += (i ? ", " : "") + FUpdateColumnList->GetItem(i)->ToString();
    }
  }
  if (FTriggerIntercept & tiDelete) events += ", DELETE";
  s += events.empty() ? std::string() : " " + events.substr(2);
  s += " ON " + nxSqlQuotedName(TargetTableStr());
  if (!FOldAlias.Empty() || !FNewAlias.Empty()) {
    s += " REFERENCING";
    if (!FOldAlias.Empty()) s += " OLD AS " + nxSqlQuotedName(OldAliasStr());
    if (!FNewAlias.Empty()) s += " NEW AS " + nxSqlQuotedName(NewAliasStr());
  }
  s += RoutinesDescriptionText(DescriptionStr());
  if (FTriggerCond) s += " WHEN (" + FTriggerCond->ToString() + ")";
  return s + (FBlock ? RoutinesBodyText(FBlock) : std::string());
}

void TnxSqlCREATETRIGGER::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  if (FBlock) FBlock->Traverse(Callback, UserData, IncludeNested);
}

void TnxSqlCREATETRIGGER::SaveToStream(TnxSqlPSMWriter& Stream) {
  if (!FBlock) throw EnxInternalSQLException("Trigger without a body");
  Stream.WriteInt(nxSqlStoredRoutineVersion);
  Stream.WriteInt(FDefaultStringLocale);
  Stream.WriteLString(TriggerNameStr());
  Stream.WriteLString(DatabaseNameStr());
  Stream.WriteLString(TargetTableStr());
  Stream.WriteWString(DescriptionStr());
  Stream.WriteInt(FTriggerIntercept);
  Stream.WriteInt(FTriggerType);
  Stream.WriteNode(FBlock);
  Stream.WriteWString(FSource);
  nxSqlWriteOptNode(Stream, FUpdateColumnList);
  Stream.WriteLString(OldAliasStr());
  Stream.WriteLString(NewAliasStr());
  nxSqlWriteOptNode(Stream, FTriggerCond);
}

void TnxSqlCREATETRIGGER::LoadFromStream(TnxSqlPSMReader& Stream) {
  Clear();
  StreamVersion_ = Stream.ReadInt();
  FDefaultStringLocale = Stream.Version() > 1 ? Stream.ReadInt() : 0;
  FTriggerName.Load(Stream.ReadLString());
  FDatabaseName.Load(Stream.ReadLString());
  FTargetTable.Load(Stream.ReadLString());
  FDescription.Load(Stream.ReadWString());
  FTriggerIntercept = static_cast<TnxSqlTriggerInterceptSet>(nxSqlReadEnum(Stream, 7, "trigger events"));
  FTriggerType = static_cast<TnxSqlTriggerType>(nxSqlReadEnum(Stream, ttAfter, "trigger timing"));
  FBlock = nxSqlReadNodeOf<TnxSqlStatementBlock>(Stream, this);
  FSource = Stream.ReadWString();
  FUpdateColumnList = nxSqlReadOptNodeOf<TnxSqlNodeList>(Stream, this);
  FOldAlias.Load(Stream.ReadLString());
  FNewAlias.Load(Stream.ReadLString());
  FTriggerCond = nxSqlReadOptNodeOf<TnxSqlCondExp>(Stream, this);
}

void TnxSqlCREATETRIGGER::Unbind() {
  if (FBlock) FBlock->Unbind();
}

bool TnxSqlCREATETRIGGER::Simplify(TnxSqlContext* Context) { return FBlock && FBlock->Simplify(Context); }

bool TnxSqlCREATETRIGGER::RefersTo(const std::string& aTableName) {
  // The target table itself does not count; every table reference of the body does.
  bool found = false;
  if (FBlock)
    FBlock->Traverse(
        [&](TnxSqlNode* n, void*) {
          if (auto* r = dynamic_cast<TnxSqlTableRef*>(n); r && nxSqlSameText(r->FTableNameStr, aTableName))
            found = true;
          else if (auto* i = dynamic_cast<TnxSqlINSERT*>(n); i && nxSqlSameText(i->TableNameStr(), aTableName))
            found = true;
        },
        nullptr, true);
  return found;
}

bool TnxSqlCREATETRIGGER::RefersTo2(const std::string& aTableName, const std::string& aColumnName) {
  if (FBlock && FBlock->RefersTo2(aTableName, aColumnName)) return true;
  if (!FUpdateColumnList || !nxSqlSameText(TargetTableStr(), aTableName)) return false;
  for (std::int32_t i = 0; i < FUpdateColumnList->Count(); ++i)
    if (auto* c = dynamic_cast<TnxSqlInsertItem*>(FUpdateColumnList->GetItem(i));
        c && nxSqlSameText(c->ColumnNameStr(), aColumnName))
      return true;
  return false;
}

void TnxSqlCREATETRIGGER::SetDatabase(TnxSqlDatabaseProxy* aValue) {
  TnxSqlCREATE::SetDatabase(aValue);
  if (FBlock) FBlock->SetDatabase(aValue);
}

// ---- DROP ROUTINE and DROP TRIGGER -------------------------------------------------------------------------

void TnxSqlDROPROUTINE::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlDROPROUTINE*>(Source);
  if (!s) RaiseNotCompatible(Source);
  FRoutineName.Load(s->RoutineNameStr());
  FDatabaseName.Load(s->FDatabaseName.Get());
  FCheckExists = s->FCheckExists;
  FRoutineType = s->FRoutineType;
  FRestrict = s->FRestrict;
}

TnxSqlNode* TnxSqlDROPROUTINE::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlDROPROUTINE(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlDROPROUTINE::Equals(TnxSqlNode* ANode) {
  if (!nxSqlSameClass(this, ANode)) return false;
  auto* s = static_cast<TnxSqlDROPROUTINE*>(ANode);
  return nxSqlSameText(RoutineNameStr(), s->RoutineNameStr()) &&
         nxSqlSameText(DatabaseNameStr(), s->DatabaseNameStr()) && FCheckExists == s->FCheckExists &&
         FRoutineType == s->FRoutineType && FRestrict == s->FRestrict;
}

std::string TnxSqlDROPROUTINE::ToString() {
  // The kind is written as given, so that the text drops the same kind of routine.
  static const char* const kinds[] = {"DROP ROUTINE ", "DROP PROCEDURE ", "DROP FUNCTION "};
  std::string db = DatabaseNameStr();
  return kinds[FRoutineType] + (db.empty() ? std::string() : nxSqlQuotedName(db) + ".") +
         nxSqlQuotedName(RoutineNameStr()) + (FCheckExists ? " IF EXISTS" : "") + (FRestrict ? "" : " NORESTRICT");
}

void TnxSqlDROPROUTINE::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteLString(DatabaseNameStr());
  Stream.WriteLString(RoutineNameStr());
  Stream.WriteBool(FCheckExists);
  Stream.WriteBool(FRestrict);
  Stream.WriteInt(FRoutineType);
}

void TnxSqlDROPROUTINE::LoadFromStream(TnxSqlPSMReader& Stream) {
  FDatabaseName.Load(Stream.ReadLString());
  FRoutineName.Load(Stream.ReadLString());
  FCheckExists = Stream.ReadBool();
  FRestrict = Stream.ReadBool();
  // The first layout did not keep the routine type: such a statement drops any routine.
  FRoutineType = Stream.Version() > 1 ? static_cast<TnxSqlRoutineType>(nxSqlReadEnum(Stream, rtFunction, "routine type"))
                                      : rtAny;
}

void TnxSqlDROPTRIGGER::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlDROPTRIGGER*>(Source);
  if (!s) RaiseNotCompatible(Source);
  FTriggerName.Load(s->TriggerNameStr());
  FDatabaseName.Load(s->FDatabaseName.Get());
  FCheckExists = s->FCheckExists;
}

TnxSqlNode* TnxSqlDROPTRIGGER::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlDROPTRIGGER(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlDROPTRIGGER::Equals(TnxSqlNode* ANode) {
  if (!nxSqlSameClass(this, ANode)) return false;
  auto* s = static_cast<TnxSqlDROPTRIGGER*>(ANode);
  return nxSqlSameText(TriggerNameStr(), s->TriggerNameStr()) &&
         nxSqlSameText(DatabaseNameStr(), s->DatabaseNameStr()) && FCheckExists == s->FCheckExists;
}

void TnxSqlDROPTRIGGER::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteLString(TriggerNameStr());
  Stream.WriteLString(DatabaseNameStr());
  Stream.WriteBool(FCheckExists);
}

void TnxSqlDROPTRIGGER::LoadFromStream(TnxSqlPSMReader& Stream) {
  FTriggerName.Load(Stream.ReadLString());
  FDatabaseName.Load(Stream.ReadLString());
  FCheckExists = Stream.ReadBool();
}

// ---- CALL and LOGMESSAGE ----------------------------------------------------------------------------------------

void TnxSqlArgumentStatement::Unbind() {
  for (TnxSqlSimpleExpression* e : FParmList) e->Unbind();
}

bool TnxSqlArgumentStatement::RefersTo(const std::string& aTableName) {
  for (TnxSqlSimpleExpression* e : FParmList)
    if (e->RefersTo(aTableName)) return true;
  return false;
}

bool TnxSqlArgumentStatement::RefersTo2(const std::string& aTableName, const std::string& aColumnName) {
  for (TnxSqlSimpleExpression* e : FParmList)
    if (e->RefersTo2(aTableName, aColumnName)) return true;
  return false;
}

void TnxSqlExecStatement::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlExecStatement*>(Source);
  if (!s) RaiseNotCompatible(Source);
  FProcName.Load(s->ProcNameStr());
  FDatabaseName.Load(s->FDatabaseName.Get());
  FFunctionCall = s->FFunctionCall;
  nxSqlCloneNodes(s->FParmList, this, FParmList);
}

TnxSqlNode* TnxSqlExecStatement::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlExecStatement(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlExecStatement::Equals(TnxSqlNode* ANode) {
  if (!nxSqlSameClass(this, ANode)) return false;
  auto* s = static_cast<TnxSqlExecStatement*>(ANode);
  return nxSqlSameText(ProcNameStr(), s->ProcNameStr()) && nxSqlSameText(DatabaseNameStr(), s->DatabaseNameStr()) &&
         FFunctionCall == s->FFunctionCall && nxSqlNodesEqual(FParmList, s->FParmList);
}

std::string TnxSqlExecStatement::ToString() {
  // A function written as a statement prints without CALL, so that it reads back as one.
  std::string db = DatabaseNameStr();
  return (FFunctionCall ? "" : "CALL ") + (db.empty() ? std::string() : nxSqlQuotedName(db) + ".") +
         nxSqlQuotedName(ProcNameStr()) + "(" + nxSqlJoinTexts(FParmList, ", ") + ")";
}

void TnxSqlExecStatement::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  for (TnxSqlSimpleExpression* e : FParmList) e->Traverse(Callback, UserData, IncludeNested);
}

void TnxSqlExecStatement::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteLString(DatabaseNameStr());
  Stream.WriteLString(ProcNameStr());
  nxSqlWriteNodes(Stream, FParmList);
  Stream.WriteBool(FFunctionCall);
}

void TnxSqlExecStatement::LoadFromStream(TnxSqlPSMReader& Stream) {
  nxSqlFreeNodes(FParmList);
  FDatabaseName.Load(Stream.ReadLString());
  FProcName.Load(Stream.ReadLString());
  nxSqlReadNodes(Stream, this, FParmList);
  FFunctionCall = Stream.ReadBool();
}

bool TnxSqlExecStatement::RefersTo(const std::string& aTableName) {
  return nxSqlSameText(ProcNameStr(), aTableName) || TnxSqlArgumentStatement::RefersTo(aTableName);
}

void TnxSqlLogStatement::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlLogStatement*>(Source);
  if (!s) RaiseNotCompatible(Source);
  nxSqlCloneNodes(s->FParmList, this, FParmList);
}

TnxSqlNode* TnxSqlLogStatement::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlLogStatement(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlLogStatement::Equals(TnxSqlNode* ANode) {
  return nxSqlSameClass(this, ANode) && nxSqlNodesEqual(FParmList, static_cast<TnxSqlLogStatement*>(ANode)->FParmList);
}

void TnxSqlLogStatement::LoadFromStream(TnxSqlPSMReader& Stream) {
  nxSqlFreeNodes(FParmList);
  nxSqlReadNodes(Stream, this, FParmList);
}

}  // namespace korvi
