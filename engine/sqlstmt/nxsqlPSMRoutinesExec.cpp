// Stored routines at work: CREATE FUNCTION, CREATE PROCEDURE and CREATE TRIGGER store their
// definitions in the routine dictionary, DROP removes them, CALL and function calls read a fresh
// copy of the routine and run its body in a context of their own, LOGMESSAGE writes to the log of
// the calling script.

#include <atomic>
#include <limits>

#include "engine/base/nxllMemoryStream.h"
#include "engine/sqleval/nxsqlCondExpValues.h"
#include "engine/sqleval/nxsqlTableExp.h"
#include "engine/sqlstmt/nxsqlDML.h"
#include "engine/sqlstmt/nxsqlPSMStatements.h"
#include "engine/sqlrun/nxsqlEngine.h"
#include "engine/sqlrun/nxsqlFieldRef.h"
#include "engine/sqlrun/nxsqlFunctions.h"
#include "engine/sqlrun/nxsqlSysTables.h"
#include "rtl/DateTime.h"
#include "rtl/Format.h"

namespace korvi {

namespace {

// A routine's or trigger's body failed with aCode: the statement that failed left its reason as
// the thread's last converted message. Raise that reason, so that the caller's error says what
// failed and not only the code's standard text.
[[noreturn]] void RaiseBodyFailure(TnxErrorCode aCode) {
  TnxErrorCode code = 0;
  std::string text;
  EnxBaseException::GetLastConvertedException(code, text);
  throw EnxSqlDatabaseProxyException(aCode, code == aCode && !text.empty() ? text : nxOriginalMessageMarker());
}

std::atomic<std::int32_t>& RoutineNestingLimitValue() {
  static std::atomic<std::int32_t> limit{64};
  return limit;
}

thread_local std::int32_t RoutineCallDepth = 0;

// One level of routine calls for the life of the guard; past the limit the call is refused before
// anything of it runs.
struct TRoutineCallLevel {
  explicit TRoutineCallLevel(const std::string& aName) {
    const std::int32_t limit = nxSqlRoutineNestingLimit();
    if (RoutineCallDepth >= limit)
      throw EnxSqlPSMException(Format("The routine \"%s\" cannot be called: routine calls are nested deeper than %d levels",
                                      aName, limit));
    ++RoutineCallDepth;
  }
  ~TRoutineCallLevel() { --RoutineCallDepth; }
  TRoutineCallLevel(const TRoutineCallLevel&) = delete;
  TRoutineCallLevel& operator=(const TRoutineCallLevel&) = delete;
};

// Holds the routine dictionary's lock for the life of the guard.
struct TRoutineDictionaryLock {
  explicit TRoutineDictionaryLock(TnxSqlPSMDictionary* aDictionary) : D(aDictionary) { D->Lock(); }
  ~TRoutineDictionaryLock() { D->Unlock(); }
  TRoutineDictionaryLock(const TRoutineDictionaryLock&) = delete;
  TRoutineDictionaryLock& operator=(const TRoutineDictionaryLock&) = delete;
  TnxSqlPSMDictionary* D;
};

struct TRoutineUse {
  explicit TRoutineUse(TnxSqlLockNode* aNode) : Node(aNode) { Node->snBeginUse(); }
  ~TRoutineUse() { Node->snEndUse(); }
  TnxSqlLockNode* Node;
};

// The database a routine statement works on: the one its qualifier names, else the statement's.
TnxSqlDatabaseProxy* RoutineDatabase(TnxSqlRootNode* aNode, const TnxSqlNamedItem& aQualifier,
                                     TnxSqlContext* Context) {
  TnxSqlDatabaseProxy* db = aNode->Database();
  if (!db) db = aNode->BindingDatabase();
  if (!db && Context) db = Context->DatabaseProxy();
  if (!db) throw EnxInternalSQLException("No database for the statement");
  return aQualifier.Empty() ? db : db->GetDatabase(aQualifier.Get());
}

// Writes a routine node into a new stream for the dictionary.
std::unique_ptr<TnxMemoryStream> RoutineStoredForm(TnxSqlNode* aNode) {
  auto s = std::make_unique<TnxMemoryStream>();
  TnxSqlPSMWriter w(*s);
  w.WriteNode(aNode);
  return s;
}

// Reads a routine of the dictionary as a node of class T under aParent (owned by the caller).
template <class T>
T* RoutineLoad(TnxSqlPSMDictionary* aDictionary, TnxSqlPSMKind aKind, const std::string& aName, TnxSqlNode* aParent) {
  std::unique_ptr<TnxMemoryStream> s = aDictionary->LoadBegin(aKind, aName);
  TnxSqlPSMReader r(*s);
  std::unique_ptr<TnxSqlNode> n(r.ReadNode(aParent));
  auto* t = dynamic_cast<T*>(n.get());
  if (!t) throw EnxInternalSQLException(Format("The stored routine %s is damaged", aName));
  n.release();
  return t;
}

// The variables of a routine: its parameters, the locals of every DECLARE of its body (the first
// definition of a name wins) and, for a function, its result.
void RoutineCollectLocals(const std::vector<TnxSqlParmDef*>& aParms, TnxSqlNode* aBody, TnxSqlLocalList& aList) {
  auto add = [&aList](const std::string& aName, TnxSqlLocalDefinition* aDef) {
    for (const auto& e : aList)
      if (nxSqlSameText(e.first, aName)) return;
    aList.emplace_back(aName, aDef);
  };
  for (TnxSqlParmDef* p : aParms) add(p->FNameStr, p);
  if (!aBody) return;
  aBody->Traverse(
      [&add](TnxSqlNode* aNode, void*) {
        if (auto* d = dynamic_cast<TnxSqlDECLAREStatement*>(aNode))
          for (TnxSqlParmDef* l : d->FLocalList) add(l->FNameStr, l);
      },
      nullptr, true);
}

// The data-access checks of a routine definition: what its body does against what it declares.
// A SELECT INTO, alone or as the only query of a query expression.
bool RoutineIsSelectInto(TnxSqlNode* aNode) {
  if (auto* q = dynamic_cast<TnxSqlTableExp*>(aNode); q && q->IsSingleOperand()) aNode = q->Operand();
  auto* s = dynamic_cast<TnxSqlSELECT*>(aNode);
  return s && !s->FTargetTableStr.empty();
}

void RoutineCheckAccess(TnxSqlNode* aRoutine, const TnxSqlRoutineCharacteristics& c) {
  if (c.SqlAccess == saNoSQL && !c.IsCLR)
    throw EnxInternalSQLException("Only CLR routines may specify NO SQL as SQL-data access indication");
  bool modifies = false, reads = false;
  aRoutine->Traverse(
      [&](TnxSqlNode* n, void*) {
        if (dynamic_cast<TnxSqlINSERT*>(n) || dynamic_cast<TnxSqlUPDATE*>(n) || dynamic_cast<TnxSqlDELETE*>(n))
          modifies = true;
        else if (n->IsSelectNode())
          // SELECT INTO makes a table: it changes the database as much as an INSERT.
          (RoutineIsSelectInto(n) ? modifies : reads) = true;
      },
      nullptr, true);
  if (modifies && c.SqlAccess != saModifiesData)
    throw EnxInternalSQLException(
        "Only routines with MODIFIES SQL DATA in their SQL-data access indicator may invoke INSERT, UPDATE, DELETE or "
        "SELECT INTO");
  if (reads && c.SqlAccess != saReadsData && c.SqlAccess != saModifiesData)
    throw EnxInternalSQLException(
        "Only routines with READS or MODIFIES SQL DATA in their SQL-data access indicator may invoke SELECT");
}

// The SQL-data access of the routine a statement stands in (a script may do anything).
TnxSqlAccessIndicator RoutineCallerAccess(TnxSqlNode* aNode) {
  for (TnxSqlNode* p = aNode->Parent(); p; p = p->Parent()) {
    if (auto* f = dynamic_cast<TnxSqlCREATEFUNC*>(p)) return f->FCharacteristics.SqlAccess;
    if (auto* q = dynamic_cast<TnxSqlCREATEPROC*>(p)) return q->FCharacteristics.SqlAccess;
  }
  return saModifiesData;
}

void RoutineCheckCallerAccess(TnxSqlNode* aCall, TnxSqlAccessIndicator aCalled) {
  if (aCalled > RoutineCallerAccess(aCall))
    throw EnxInternalSQLException(
        "You only call procedures and functions with SQL Data access lower or equal to that of the calling scope");
}

bool RoutineIsText(TnxFieldType t) {
  return t == nxtChar || t == nxtWideChar || t == nxtBlobMemo || t == nxtShortString || t == nxtNullString ||
         t == nxtWideString || t == nxtBlobWideMemo;
}
bool RoutineIsInteger(TnxFieldType t) {
  return t == nxtByte || t == nxtWord16 || t == nxtWord32 || t == nxtInt8 || t == nxtInt16 || t == nxtInt32 ||
         t == nxtInt64 || t == nxtAutoInc || t == nxtRecRev;
}
bool RoutineIsNumber(TnxFieldType t) {
  return t == nxtInt8 || t == nxtInt16 || t == nxtInt32 || t == nxtInt64 || t == nxtSingle || t == nxtDouble ||
         t == nxtExtended || t == nxtCurrency || t == nxtBCD || t == nxtFmtBCD || t == nxtByte || t == nxtWord16 ||
         t == nxtWord32;
}

// Whether an argument of type A with value v may stand for a parameter of type F.
bool RoutineArgumentFits(TnxFieldType F, TnxFieldType A, const TVariant& v) {
  if (F == A || v.IsNull() || v.IsEmpty()) return true;
  auto inRange = [&](std::int64_t lo, std::int64_t hi) {
    if (!RoutineIsNumber(A)) return false;
    const double d = v.AsDouble();
    return d >= static_cast<double>(lo) && d <= static_cast<double>(hi);
  };
  switch (F) {
    case nxtByte: return inRange(0, 255);
    case nxtWord16: return inRange(0, 65535);
    case nxtWord32: case nxtAutoInc: case nxtRecRev: return inRange(0, 4294967295LL);
    case nxtInt8: return inRange(-128, 127);
    case nxtInt16: return inRange(-32768, 32767);
    case nxtInt32: return inRange(-2147483648LL, 2147483647LL);
    case nxtInt64: return RoutineIsInteger(A);
    case nxtSingle: case nxtDouble: case nxtExtended: case nxtCurrency: case nxtBCD: case nxtFmtBCD:
      return RoutineIsNumber(A);
    case nxtBlob: case nxtBlobGraphic: case nxtByteArray:
      return A == nxtBlob || A == nxtBlobGraphic || A == nxtByteArray;
    case nxtChar: case nxtWideChar: case nxtBlobMemo: case nxtShortString: case nxtNullString: case nxtWideString:
    case nxtBlobWideMemo:
      return RoutineIsText(A);
    default: return false;
  }
}

// The arguments of a call, evaluated and checked against the parameters.
std::vector<TVariant> RoutineArguments(TnxSqlContext* Context, TnxSqlArgumentStatement* aCall,
                                       const std::vector<TnxSqlParmDef*>& aParms, const std::string& aNameLoc) {
  std::vector<TVariant> args;
  for (std::int32_t i = 0; i < aCall->ParmCount(); ++i) {
    TnxSqlSimpleExpression* e = aCall->GetParm(i);
    TnxSqlParmDef* p = aParms[static_cast<std::size_t>(i)];
    std::string local;
    if (p->FMode == pmOut && e->IsLocalVariable(Context, local)) {
      args.push_back(TVariant::Null());
      continue;
    }
    TVariant v = e->GetValue(Context);
    if (!RoutineArgumentFits(p->FDataType, e->GetType(Context), v))
      throw EnxInternalSQLException(Format("Type mismatch between formal and actual argument%s (expression: \"%s\")",
                                           aNameLoc, e->ToString()));
    args.push_back(v);
  }
  return args;
}

void RoutineCheckArgCount(std::int32_t aDeclared, std::int32_t aGiven, const std::string& aLoc) {
  if (aDeclared != aGiven)
    throw EnxInternalSQLException(Format(
        "Argument count mismatch between declaration (stored procedure: %d) and use (call statement:%d) %s", aDeclared,
        aGiven, aLoc));
}

// A function of the dictionary as the expressions call it.
class TnxSqlStoredFunc : public TnxSqlAbstractFunc {
  KORVI_NX_CLASS(TnxSqlStoredFunc, TnxSqlAbstractFunc)
public:
  explicit TnxSqlStoredFunc(TnxSqlCREATEFUNC* aNode) : FNode(aNode) {
    FName = aNode->FuncNameStr();
    FArgCount = aNode->ArgCount();
    FReturnType = aNode->FReturnType;
    FReturnTypeType = rttExplicit;
    FReturnDecimals = aNode->FReturnDecimals;
    FReturnSize = aNode->FReturnSize;
  }
  bool IsDeterministic() override { return FNode->IsDeterministic(); }
  bool ReturnsTable() override { return FNode->FIsTableFunction; }
  TnxSqlTableProxy* GetResultTable(TnxSqlContext* Context, const std::vector<TVariant>& aArgs) override {
    return FNode->GetResultTable(Context, aArgs);
  }
  TVariant GetValue(InxTypedVariantList* Args, TnxSqlContext* Context) override {
    std::vector<TVariant> values;
    for (std::int32_t i = 0; i < FArgCount; ++i) {
      TVariant v;
      Args->GetValue(i, v);
      values.push_back(v);
    }
    return FNode->CallValue(Context, values);
  }

private:
  std::unique_ptr<TnxSqlCREATEFUNC> FNode;
};

// Whether the database may hold stored routines of the kind at all. Names that are no column ask
// for a stored function: a database that never stored one is not given the routine tables for it.
bool RoutineTablesMayExist(TnxSqlDatabaseProxy* aDatabase, const char* aTable) {
  if (aDatabase->Mode() == dmDisabled) return false;
  TnxSqlAbstractDatabase* sdb = aDatabase->ServerDatabase();
  return (sdb && sdb->sadMasterDatabase) || aDatabase->TableExists(aTable, "");
}

std::unique_ptr<TnxSqlAbstractFunc> RoutineLoadFunction(TnxSqlDatabaseProxy* aDatabase, const std::string& aName,
                                                        TnxSqlNode* aCaller) {
  if (!RoutineTablesMayExist(aDatabase, "$SQL$FUNCTIONS")) return nullptr;
  TnxSqlPSMDictionary* d = aDatabase->PsmDictionary();
  if (!d || d->Mode() == dmDisabled) return nullptr;
  TRoutineDictionaryLock lock(d);
  if (!d->Exists(pkFunction, aName)) return nullptr;
  auto* f = RoutineLoad<TnxSqlCREATEFUNC>(d, pkFunction, aName, aCaller);
  auto owner = std::make_unique<TnxSqlStoredFunc>(f);
  if (aCaller) RoutineCheckCallerAccess(aCaller, f->FCharacteristics.SqlAccess);
  f->SetDatabase(aDatabase);
  return owner;
}

// Ends a routine's context on every path: the default database name comes back as it was.
struct TRoutineContext {
  TRoutineContext(TnxSqlDatabaseProxy* aDatabase, TnxSqlContext* aCaller)
      : Db(aDatabase), SavedDefault(aDatabase->DefaultDatabaseStr()),
        Context(aDatabase, aCaller ? aCaller->StartDateTime() : Now(),
                aCaller ? aCaller->DefaultStringLiteralLocale() : nullptr) {}
  ~TRoutineContext() { Db->SetDefaultDatabaseStr(SavedDefault); }
  TnxSqlDatabaseProxy* Db;
  std::string SavedDefault;
  TnxSqlContext Context;
};

}  // namespace

std::int32_t nxSqlRoutineNestingLimit() { return RoutineNestingLimitValue().load(); }

void nxSqlSetRoutineNestingLimit(std::int32_t aLimit) {
  if (aLimit < 1) throw EnxSqlException(Format("The nesting limit of routine calls must be at least 1, not %d", aLimit));
  RoutineNestingLimitValue().store(aLimit);
}

namespace {

TnxSqlRoutineArgumentRow RoutineArgumentRow(const TnxSqlParmDef* p) {
  static const char* const kinds[] = {"IN", "OUT", "INOUT"};
  TnxSqlRoutineArgumentRow r;
  r.Name = p->FNameStr;
  r.TypeName = nxSqlTypeNameOf(p->FDataType, p->FDecimals);
  r.Kind = kinds[p->FMode];
  r.Size = p->FSize;
  r.Decimals = p->FDecimals;
  return r;
}

// The parameters of a stored routine as the argument system tables list them; a function's result
// comes first.
std::vector<TnxSqlRoutineArgumentRow> RoutineArgumentRows(TnxSqlPSMDictionary* aDictionary, TnxSqlPSMKind aKind,
                                                          const std::string& aName) {
  std::vector<TnxSqlRoutineArgumentRow> rows;
  if (aKind == pkProcedure) {
    std::unique_ptr<TnxSqlCREATEPROC> p(RoutineLoad<TnxSqlCREATEPROC>(aDictionary, pkProcedure, aName, nullptr));
    for (TnxSqlParmDef* parm : p->FParmList) rows.push_back(RoutineArgumentRow(parm));
    return rows;
  }
  std::unique_ptr<TnxSqlCREATEFUNC> f(RoutineLoad<TnxSqlCREATEFUNC>(aDictionary, pkFunction, aName, nullptr));
  TnxSqlRoutineArgumentRow result;
  result.IsResult = true;
  result.TypeName = f->ReturnsTable() || f->FIsTableFunction ? "<TABLE>" : nxSqlTypeNameOf(f->FReturnType, f->FReturnDecimals);
  result.Kind = "RESULT";
  result.Size = f->FReturnSize;
  result.Decimals = f->FReturnDecimals;
  rows.push_back(result);
  for (TnxSqlParmDef* parm : f->FParmList) rows.push_back(RoutineArgumentRow(parm));
  return rows;
}

std::string RoutineTrimmed(const std::string& s) {
  const std::size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return std::string();
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

TnxSqlTriggerRow RoutineTriggerRow(TnxSqlPSMDictionary* aDictionary, const std::string& aName) {
  std::unique_ptr<TnxSqlCREATETRIGGER> t(RoutineLoad<TnxSqlCREATETRIGGER>(aDictionary, pkTrigger, aName, nullptr));
  TnxSqlTriggerRow r;
  if (t->FTriggerCond) {
    r.HasCondition = true;
    r.Condition = RoutineTrimmed(t->FTriggerCond->ToString());
  }
  if (t->FUpdateColumnList) {
    r.HasColumns = true;
    r.Columns = RoutineTrimmed(t->FUpdateColumnList->ToString());
  }
  r.Timing = t->FTriggerType == ttAfter ? "AFTER" : "BEFORE";
  if (t->FTriggerIntercept & tiInsert) r.Events += "INSERT ";
  if (t->FTriggerIntercept & tiUpdate) r.Events += "UPDATE ";
  if (t->FTriggerIntercept & tiDelete) r.Events += "DELETE ";
  r.NewRef = t->NewAliasStr();
  r.OldRef = t->OldAliasStr();
  return r;
}

}  // namespace

void nxSqlInstallStoredFunctionLoader() {
  nxSqlSetStoredFunctionLoader(RoutineLoadFunction);
  nxSqlSetStoredRoutineReader(TnxSqlStoredRoutineReader{RoutineArgumentRows, RoutineTriggerRow});
}

// ---- CREATE FUNCTION ------------------------------------------------------------------------------

const TnxSqlLocalList& TnxSqlCREATEFUNC::PrepareLocals() {
  if (!FLocalsKnown) {
    FLocals.clear();
    RoutineCollectLocals(FParmList, FBlock, FLocals);
    FResultDef = std::make_unique<TnxSqlParmDef>("$$RESULT$$", FReturnType, FReturnDecimals, FReturnSize,
                                                 FReturnCharacterSet, FReturnCodePage, FReturnCollationName,
                                                 FReturnLocale, pmIn, dtNull, nullptr);
    FLocals.emplace_back("$$RESULT$$", FResultDef.get());
    FLocalsKnown = true;
  }
  return FLocals;
}

TnxErrorCode TnxSqlCREATEFUNC::Execute(TnxSqlContext* Context, bool&, TnxAbstractCursor*&, std::int32_t&,
                                       std::int32_t&) {
  nxSqlCheckNoProcessing("CREATE FUNCTION");
  const std::string name = FuncNameStr();
  if (FCharacteristics.IsCLR || (!FBlock && !FValueExp && !FSelect))
    throw EnxSqlException(12289, Format("The function %s cannot be created: routines in other languages than SQL "
                                        "are not supported",
                                        name));
  RoutineCheckAccess(this, FCharacteristics);
  TnxSqlDatabaseProxy* db = RoutineDatabase(this, FDatabaseName, Context);
  TnxSqlPSMDictionary* d = db->PsmDictionary();
  TRoutineDictionaryLock lock(d);
  if (d->Exists(pkFunction, name) && !IsAlter)
    throw EnxSqlPSMException(Format("A function with the name %s already exists", name));
  if (d->Exists(pkProcedure, name)) throw EnxSqlPSMException(Format("A procedure with the name %s already exists", name));
  if (FBlock) {
    const bool table = ReturnsTable();
    bool anyReturn = false;
    FBlock->Traverse([&anyReturn](TnxSqlNode* n, void*) { anyReturn = anyReturn || dynamic_cast<TnxSqlRETURN*>(n); },
                     nullptr, true);
    if (!anyReturn) throw EnxSqlPSMException(Format("Semantic error: Function \"%s\" must return a value", name));
    if (table != FIsTableFunction)
      throw EnxSqlPSMException(
          Format("Semantic error on function \"%s\" : Type mismatch between RETURNS and RETURN statement", name));
    for (TnxSqlRootNode* st : FBlock->StatementList())
      if ((st->IsTableExpNode() || st->IsSelectNode()) && !RoutineIsSelectInto(st))
        throw EnxSqlPSMException(
            Format("Semantic error on function \"%s\" : Stand-alone table expressions cannot appear in functions", name));
  } else if ((FSelect != nullptr) != FIsTableFunction) {
    throw EnxSqlPSMException(
        Format("Semantic error on function \"%s\" : Type mismatch between RETURNS and RETURN statement", name));
  }
  if (FSource.empty()) FSource = nxSqlMaskPasswords(Utf8ToUtf16(FWrittenSource), true);
  std::unique_ptr<TnxMemoryStream> s = d->FunctionAddBegin(name, IsAlter);
  s = RoutineStoredForm(this);
  d->FunctionAddEnd(name, DescriptionStr(), FSource, std::move(s), IsAlter);
  return 0;
}

TVariant TnxSqlCREATEFUNC::CallValue(TnxSqlContext* Caller, const std::vector<TVariant>& aArgs) {
  TRoutineCallLevel level(FuncNameStr());
  TRoutineUse use(this);
  TnxSqlDatabaseProxy* db = Database() ? Database() : Caller->DatabaseProxy();
  TRoutineContext rc(db, Caller);
  rc.Context.DefineLocals(PrepareLocals());
  bool anyNull = false;
  for (std::size_t i = 0; i < FParmList.size() && i < aArgs.size(); ++i) {
    rc.Context.SetValue(FParmList[i]->FNameStr, aArgs[i], nullptr);
    anyNull = anyNull || aArgs[i].IsNull() || aArgs[i].IsEmpty();
  }
  if (anyNull && FCharacteristics.NullBehavior == nbNullOnNull) return TVariant::Null();
  if (FValueExp) return FValueExp->GetValue(&rc.Context);
  if (!FBlock) throw EnxInternalSQLException("Invalid function call");
  FBlock->Unbind();
  bool live = false;
  TnxAbstractCursor* cursor = nullptr;
  std::int32_t read = 0, affected = 0;
  TnxErrorCode r = FBlock->Execute(&rc.Context, live, cursor, read, affected);
  if (cursor) TnxAbstractServerObject::Free(cursor);
  if (r != 0) RaiseBodyFailure(r);
  return rc.Context.GetValue("$$RESULT$$");
}

TnxSqlTableProxy* TnxSqlCREATEFUNC::GetResultTable(TnxSqlContext* Caller, const std::vector<TVariant>& aArgs) {
  const std::string name = FuncNameStr();
  if (!FBlock && !FSelect) throw EnxInternalSQLException("Invalid function call");
  TRoutineCallLevel level(name);
  TRoutineUse use(this);
  TnxSqlDatabaseProxy* db = Database() ? Database() : Caller->DatabaseProxy();
  TRoutineContext rc(db, Caller);
  rc.Context.DefineLocals(PrepareLocals());
  for (std::size_t i = 0; i < FParmList.size() && i < aArgs.size(); ++i)
    rc.Context.SetValue(FParmList[i]->FNameStr, aArgs[i], nullptr);
  // The rows are a result of their own: a live cursor on a table of the body would let the caller
  // write through it.
  bool live = false;
  TnxAbstractCursor* cursor = nullptr;
  std::int32_t read = 0, affected = 0;
  TnxErrorCode r = 0;
  try {
    if (FBlock) {
      FBlock->Unbind();
      r = FBlock->Execute(&rc.Context, live, cursor, read, affected);
    } else {
      FSelect->Unbind();
      r = FSelect->Execute(&rc.Context, live, cursor, read, affected);
    }
  } catch (...) {
    if (cursor) TnxAbstractServerObject::Free(cursor);
    throw;
  }
  if (r != 0) {
    if (cursor) TnxAbstractServerObject::Free(cursor);
    RaiseBodyFailure(r);
  }
  auto* rows = dynamic_cast<TnxSqlAbstractCursor*>(cursor);
  if (!rows) {
    if (cursor) TnxAbstractServerObject::Free(cursor);
    throw EnxSqlPSMException(Format("The function \"%s\" ended without returning a table", name));
  }
  std::unique_ptr<TnxSqlTableProxy> t(new TnxSqlTableProxy(nullptr, db, rows, rows->RootName(), "", somReadOnly, false));
  if (!live) return t.release();
  std::unique_ptr<TnxSqlTableProxy> copy(t->CopyLimited(nullptr, std::numeric_limits<std::int64_t>::max(), 0, true, false));
  return copy.release();
}

// ---- CREATE PROCEDURE -----------------------------------------------------------------------------------

const TnxSqlLocalList& TnxSqlCREATEPROC::PrepareLocals() {
  if (!FLocalsKnown) {
    FLocals.clear();
    RoutineCollectLocals(FParmList, FBlock, FLocals);
    FLocalsKnown = true;
  }
  return FLocals;
}

TnxErrorCode TnxSqlCREATEPROC::Execute(TnxSqlContext* Context, bool&, TnxAbstractCursor*&, std::int32_t&,
                                       std::int32_t&) {
  nxSqlCheckNoProcessing("CREATE PROCEDURE");
  const std::string name = ProcNameStr();
  if (FCharacteristics.IsCLR || !FBlock)
    throw EnxSqlException(12289, Format("The procedure %s cannot be created: routines in other languages than SQL "
                                        "are not supported",
                                        name));
  RoutineCheckAccess(this, FCharacteristics);
  if (FCharacteristics.NullBehavior != nbNone)
    throw EnxInternalSQLException("Procedures may not specify a Null-call clause");
  TnxSqlDatabaseProxy* db = RoutineDatabase(this, FDatabaseName, Context);
  TnxSqlPSMDictionary* d = db->PsmDictionary();
  TRoutineDictionaryLock lock(d);
  if (d->Exists(pkFunction, name)) throw EnxSqlPSMException(Format("A function with the name %s already exists", name));
  if (d->Exists(pkProcedure, name) && !IsAlter)
    throw EnxSqlPSMException(Format("A procedure with the name %s already exists", name));
  TnxLocaleDescriptor* loc = Context ? Context->DefaultStringLiteralLocale() : nullptr;
  FDefaultStringLocale = loc ? static_cast<std::int32_t>(loc->Locale()) : 0;
  if (FSource.empty()) FSource = nxSqlMaskPasswords(Utf8ToUtf16(FWrittenSource), true);
  std::unique_ptr<TnxMemoryStream> s = d->ProcedureAddBegin(name, IsAlter);
  s = RoutineStoredForm(this);
  d->ProcedureAddEnd(name, DescriptionStr(), FSource, std::move(s), IsAlter);
  return 0;
}

TnxErrorCode TnxSqlCREATEPROC::ExecuteBody(TnxSqlContext* Caller, std::vector<TVariant>& aArgs, bool& aLiveResult,
                                           TnxAbstractCursor*& aCursor, std::int32_t& RecordsRead,
                                           std::int32_t& RowsAffected) {
  TRoutineCallLevel level(ProcNameStr());
  TRoutineUse use(this);
  RecordsRead = 0;
  RowsAffected = 0;
  TnxSqlDatabaseProxy* db = Database() ? Database() : Caller->DatabaseProxy();
  TRoutineContext rc(db, Caller);
  rc.Context.DefineLocals(PrepareLocals());
  for (std::size_t i = 0; i < FParmList.size() && i < aArgs.size(); ++i)
    rc.Context.SetValue(FParmList[i]->FNameStr, aArgs[i], nullptr);
  FBlock->Unbind();
  TnxErrorCode r = FBlock->Execute(&rc.Context, aLiveResult, aCursor, RecordsRead, RowsAffected);
  for (std::size_t i = 0; i < FParmList.size() && i < aArgs.size(); ++i)
    if (FParmList[i]->FMode != pmIn) aArgs[i] = rc.Context.GetValue(FParmList[i]->FNameStr);
  return r;
}

// ---- CREATE TRIGGER ------------------------------------------------------------------------------------------

TnxErrorCode TnxSqlCREATETRIGGER::Execute(TnxSqlContext* Context, bool&, TnxAbstractCursor*&, std::int32_t&,
                                          std::int32_t&) {
  nxSqlCheckNoProcessing("CREATE TRIGGER");
  const std::string table = TargetTableStr();
  if (!table.empty() && table[0] == '#') throw EnxInternalSQLException("Triggers on temporary tables are not supported");
  TnxSqlDatabaseProxy* db = RoutineDatabase(this, FDatabaseName, Context);
  std::unique_ptr<TnxSqlTableProxy> t(db->TableByName(nullptr, "", table, "", somWriteShared, false, ""));
  if (!t) RaiseUnableToOpenTable(table, "");
  t.reset();
  t.reset(db->TableByName(nullptr, "", table, "", somWriteExclusive, false, ""));
  if (!t)
    nxSqlRaiseStatementError(Format("Unable to obtain exclusive access to table: \"%s\"%s", table, TableNameLocationStr()));
  TnxLocaleDescriptor* loc = Context ? Context->DefaultStringLiteralLocale() : nullptr;
  FDefaultStringLocale = loc ? static_cast<std::int32_t>(loc->Locale()) : 0;
  TnxSqlPSMDictionary* d = db->PsmDictionary();
  TRoutineDictionaryLock lock(d);
  const std::string name = TriggerNameStr();
  if (FSource.empty()) FSource = nxSqlMaskPasswords(Utf8ToUtf16(FWrittenSource), true);
  std::unique_ptr<TnxMemoryStream> s = d->TriggerAddBegin(name, IsAlter);
  s = RoutineStoredForm(this);
  d->TriggerAddEnd(name, table, DescriptionStr(), FSource, std::move(s), IsAlter);
  return 0;
}

TnxSqlFieldProxy* TnxSqlCREATETRIGGER::BindColumn(TnxSqlContext*, bool, const std::string&,
                                                  const std::string& TableName, const std::string& ColumnName,
                                                  const std::string& SourceLoc, TnxSqlNode*, TnxSqlBindingStyle, bool&,
                                                  bool MustSucceed) {
  const bool isOld = !TableName.empty() && (nxSqlSameText(TableName, "OLD") ||
                                            (!FOldAlias.Empty() && nxSqlSameText(TableName, OldAliasStr())));
  const bool isNew = !TableName.empty() && !isOld &&
                     (nxSqlSameText(TableName, "NEW") || (!FNewAlias.Empty() && nxSqlSameText(TableName, NewAliasStr())));
  if (isOld) {
    if (!FOldProxy) throw EnxSqlPSMException("Invalid use of OLD. pseudo-table prefix.");
    if (TnxSqlFieldProxy* f = FOldProxy->FieldByName(ColumnName)) return f;
  } else if (isNew) {
    if (!FNewProxy) throw EnxSqlPSMException("Invalid use of trigger pseudo-table prefix.");
    if (TnxSqlFieldProxy* f = FNewProxy->FieldByName(ColumnName)) return f;
  }
  if (!MustSucceed) return nullptr;
  if (TableName.empty()) throw EnxSqlPSMException(Format("Unknown column %s%s", ColumnName, SourceLoc));
  throw EnxInternalSQLException(
      Format("No node could resolve the column name %s.%s %s", TableName, ColumnName, SourceLoc));
}

TnxErrorCode TnxSqlCREATETRIGGER::ExecuteBody(TnxSqlContext* Caller, TnxSqlTableProxy* aOld, TnxSqlTableProxy* aNew,
                                              TnxSqlTriggerAction aAction) {
  TRoutineCallLevel level(TriggerNameStr());
  TRoutineUse use(this);
  TnxSqlDatabaseProxy* db = Database() ? Database() : Caller->DatabaseProxy();
  TRoutineContext rc(db, Caller);
  rc.Context.TriggerAction = aAction;
  // The rows belong to this firing only; names bound to them are let go on every path.
  struct TFiring {
    TnxSqlCREATETRIGGER* T;
    void Unbind() {
      if (T->FBlock) T->FBlock->Unbind();
      if (T->FTriggerCond) T->FTriggerCond->Unbind();
    }
    ~TFiring() {
      Unbind();
      T->FOldProxy = nullptr;
      T->FNewProxy = nullptr;
    }
  } firing{this};
  firing.Unbind();
  FOldProxy = aOld;
  FNewProxy = aNew;
  if (!FLocalsKnown) {
    RoutineCollectLocals({}, FBlock, FLocals);
    FLocalsKnown = true;
  }
  rc.Context.DefineLocals(FLocals);
  if (aAction == taUpdating && FUpdateColumnList && aOld && aNew) {
    bool changed = false;
    for (std::int32_t i = 0; i < FUpdateColumnList->Count() && !changed; ++i) {
      auto* item = dynamic_cast<TnxSqlInsertItem*>(FUpdateColumnList->GetItem(i));
      TnxSqlFieldProxy* before = item ? aOld->FieldByName(item->ColumnNameStr()) : nullptr;
      TnxSqlFieldProxy* after = item ? aNew->FieldByName(item->ColumnNameStr()) : nullptr;
      if (!before || !after) continue;
      const TVariant a = before->GetValue(), b = after->GetValue();
      const bool nullA = a.IsNull() || a.IsEmpty(), nullB = b.IsNull() || b.IsEmpty();
      changed = nullA != nullB || (!nullA && nxSqlVarCompare(a, b, 0, 0) != 1);
    }
    if (!changed) return 0;
  }
  if (FTriggerCond && FTriggerCond->AsBoolean(&rc.Context) != tsbTrue) return 0;
  if (!FBlock) return 0;
  bool live = false;
  TnxAbstractCursor* cursor = nullptr;
  std::int32_t read = 0, affected = 0;
  TnxErrorCode r = FBlock->Execute(&rc.Context, live, cursor, read, affected);
  if (cursor) TnxAbstractServerObject::Free(cursor);
  return r;
}

TnxSqlTableTriggers::TnxSqlTableTriggers(TnxSqlRootNode* aStatement, TnxSqlDatabaseProxy* aDatabase,
                                         TnxSqlTableProxy* aTable, const std::string& aTableName,
                                         TnxSqlTriggerIntercept aEvent)
    : FTable(aTable), FEvent(aEvent) {
  // A database that never stored a routine has no trigger table: nothing is made for it.
  if (!aDatabase || !aDatabase->TriggerTableMayExist()) return;
  if (!aTableName.empty() && aTableName[0] == '#') return;
  TnxSqlPSMDictionary* d = aDatabase->PsmDictionary();
  try {
    TRoutineDictionaryLock lock(d);
    for (const std::string& name : d->TriggerListByTarget(aTableName)) {
      std::unique_ptr<TnxSqlCREATETRIGGER> t(RoutineLoad<TnxSqlCREATETRIGGER>(d, pkTrigger, name, aStatement));
      if (!(t->FTriggerIntercept & aEvent)) continue;
      t->SetDatabase(aDatabase);
      (t->FTriggerType == ttBefore ? FBefore : FAfter).push_back(t.release());
    }
    if (Empty()) return;
    // The rows are shown through two more views of the table whose records are swapped in.
    FOld.reset(aDatabase->TableByName(nullptr, "", aTableName, "OLD", somReadOnly, true, ""));
    FNew.reset(aDatabase->TableByName(nullptr, "", aTableName, "NEW", somWriteShared, true, ""));
    FOldRecord.assign(static_cast<std::size_t>(FTable->RecordLen()) + 1, 0);
    FNewRecord.assign(static_cast<std::size_t>(FTable->RecordLen()) + 1, 0);
  } catch (...) {
    for (TnxSqlCREATETRIGGER* t : FBefore) delete t;
    for (TnxSqlCREATETRIGGER* t : FAfter) delete t;
    throw;
  }
}

TnxSqlTableTriggers::~TnxSqlTableTriggers() {
  for (TnxSqlCREATETRIGGER* t : FBefore) delete t;
  for (TnxSqlCREATETRIGGER* t : FAfter) delete t;
  if (FOld) FOld->SwapRecordBuffer(FOld->OwnRecordBuffer());
  if (FNew) FNew->SwapRecordBuffer(FNew->OwnRecordBuffer());
}

void TnxSqlTableTriggers::KeepOldRow() {
  if (Empty()) return;
  std::copy(FTable->RecordBuffer(), FTable->RecordBuffer() + FTable->RecordLen(), FOldRecord.begin());
}

void TnxSqlTableTriggers::FireBefore(TnxSqlContext* Caller) { Fire(Caller, FBefore, false); }
void TnxSqlTableTriggers::FireAfter(TnxSqlContext* Caller) { Fire(Caller, FAfter, true); }

void TnxSqlTableTriggers::Fire(TnxSqlContext* Caller, std::vector<TnxSqlCREATETRIGGER*>& aList, bool aAfter) {
  if (aList.empty()) return;
  const TnxSqlTriggerAction action = FEvent == tiInsert ? taInserting : FEvent == tiUpdate ? taUpdating : taDeleting;
  TnxSqlTableProxy* oldRow = nullptr;
  TnxSqlTableProxy* newRow = nullptr;
  if (FEvent != tiInsert) {
    FOld->SwapRecordBuffer(FOldRecord.data());
    oldRow = FOld.get();
  }
  if (FEvent != tiDelete) {
    // A BEFORE trigger writes into the row about to be stored; an AFTER trigger sees a copy.
    if (aAfter) {
      std::copy(FTable->RecordBuffer(), FTable->RecordBuffer() + FTable->RecordLen(), FNewRecord.begin());
      FNew->SwapRecordBuffer(FNewRecord.data());
    } else {
      FNew->SwapRecordBuffer(FTable->RecordBuffer());
    }
    newRow = FNew.get();
  }
  for (TnxSqlCREATETRIGGER* t : aList) {
    TnxErrorCode r = t->ExecuteBody(Caller, oldRow, newRow, action);
    if (r != 0) RaiseBodyFailure(r);
  }
}

// ---- DROP ROUTINE and DROP TRIGGER -------------------------------------------------------------------------

void nxSqlDropTableTriggers(TnxSqlDatabaseProxy* aDatabase, const std::string& aTableName) {
  if (!aDatabase || !aDatabase->TriggerTableMayExist()) return;
  TnxSqlPSMDictionary* d = aDatabase->PsmDictionary();
  TRoutineDictionaryLock lock(d);
  for (const std::string& name : d->TriggerListByTarget(aTableName)) d->Drop(pkTrigger, name);
}

TnxErrorCode TnxSqlDROPROUTINE::Execute(TnxSqlContext* Context, bool&, TnxAbstractCursor*&, std::int32_t&,
                                        std::int32_t&) {
  nxSqlCheckNoProcessing("DROP ROUTINE/PROCEDURE/FUNCTION");
  const std::string name = RoutineNameStr();
  TnxSqlDatabaseProxy* db = RoutineDatabase(this, FDatabaseName, Context);
  TnxSqlPSMDictionary* d = db->PsmDictionary();
  TRoutineDictionaryLock lock(d);
  TnxSqlPSMKind kind;
  if (FRoutineType != rtProcedure && d->Exists(pkFunction, name)) kind = pkFunction;
  else if (FRoutineType != rtFunction && d->Exists(pkProcedure, name)) kind = pkProcedure;
  else {
    if (FCheckExists) return 0;
    const char* what = FRoutineType == rtProcedure ? "procedure" : FRoutineType == rtFunction ? "function" : "routine";
    throw EnxSqlPSMException(Format("No %s found with the name \"%s\"", std::string(what), name));
  }
  if (FRestrict) {
    // Every stored definition that calls the routine holds it; the procedure this statement
    // stands in may drop a routine that calls back into it.
    std::string enclosing;
    for (TnxSqlNode* p = Parent(); p; p = p->Parent())
      if (auto* q = dynamic_cast<TnxSqlCREATEPROC*>(p)) {
        enclosing = q->ProcNameStr();
        break;
      }
    struct TKindText {
      TnxSqlPSMKind Kind;
      const char* Text;
    };
    for (const TKindText& k : {TKindText{pkTrigger, "trigger"}, TKindText{pkFunction, "user-defined function"},
                               TKindText{pkProcedure, "stored procedure"}})
      for (const std::string& other : d->List(k.Kind)) {
        if (k.Kind != pkTrigger && nxSqlSameText(other, name)) continue;
        if (k.Kind == pkProcedure && !enclosing.empty() && nxSqlSameText(other, enclosing)) continue;
        std::unique_ptr<TnxSqlRootNode> def(RoutineLoad<TnxSqlRootNode>(d, k.Kind, other, nullptr));
        bool calls = false;
        def->Traverse(
            [&](TnxSqlNode* n, void*) {
              if (auto* c = dynamic_cast<TnxSqlExecStatement*>(n); c && nxSqlSameText(c->ProcNameStr(), name))
                calls = true;
              if (auto* t = dynamic_cast<TnxSqlTableRef*>(n); t && nxSqlSameText(nxSqlUnquote(t->FFuncNameStr), name))
                calls = true;
              if (auto* r = dynamic_cast<TnxSqlFieldRef*>(n);
                  r && r->TableNameStr().empty() && nxSqlSameText(nxSqlUnquote(r->FieldNameStr()), name) &&
                  r->ArgCount() > 0)
                calls = true;
            },
            nullptr, true);
        if (calls)
          throw EnxInternalSQLException(Format("The routine \"%s\" cannot be dropped. It is referred to from the %s \"%s\"",
                                               name, std::string(k.Text), other));
      }
  }
  d->Drop(kind, name);
  return 0;
}

TnxErrorCode TnxSqlDROPTRIGGER::Execute(TnxSqlContext* Context, bool&, TnxAbstractCursor*&, std::int32_t&,
                                        std::int32_t&) {
  nxSqlCheckNoProcessing("DROP TRIGGER");
  const std::string name = TriggerNameStr();
  TnxSqlDatabaseProxy* db = RoutineDatabase(this, FDatabaseName, Context);
  TnxSqlPSMDictionary* d = db->PsmDictionary();
  TRoutineDictionaryLock lock(d);
  std::string target, description, source;
  if (!d->TriggerQueryInfo(name, target, description, source)) {
    if (FCheckExists) return 0;
    throw EnxSqlPSMException(Format("Unknown trigger:%s", name));
  }
  std::unique_ptr<TnxSqlTableProxy> t;
  if (db->TableExists(target, "")) {
    t.reset(db->TableByName(nullptr, "", target, "", somWriteExclusive, false, ""));
    if (!t) RaiseUnableToOpenTable(target, "");
  }
  d->Drop(pkTrigger, name);
  return 0;
}

// ---- CALL ---------------------------------------------------------------------------------------------------------

TnxSqlExecStatement::~TnxSqlExecStatement() {
  delete FTargetProc;
  delete FTargetFunc;
}

void TnxSqlExecStatement::Unbind() {
  TnxSqlArgumentStatement::Unbind();
  delete FTargetProc;
  FTargetProc = nullptr;
  delete FTargetFunc;
  FTargetFunc = nullptr;
}

TnxSqlCREATEPROC* TnxSqlExecStatement::TargetProc(TnxSqlContext* Context) {
  if (FTargetProc) return FTargetProc;
  const std::string name = ProcNameStr();
  TnxSqlDatabaseProxy* db = RoutineDatabase(this, FDatabaseName, Context);
  TnxSqlPSMDictionary* d = db->PsmDictionary();
  TRoutineDictionaryLock lock(d);
  if (!d->Exists(pkProcedure, name)) {
    if (d->Exists(pkFunction, name))
      throw EnxInternalSQLException("Only proper stored procedures (not functions) may be invoked using the CALL construct");
    throw EnxSqlException(Format("A stored procedure with the name %s does not exist", name));
  }
  std::unique_ptr<TnxSqlCREATEPROC> p(RoutineLoad<TnxSqlCREATEPROC>(d, pkProcedure, name, this));
  RoutineCheckCallerAccess(this, p->FCharacteristics.SqlAccess);
  p->SetDatabase(db);
  FTargetProc = p.release();
  return FTargetProc;
}

TnxSqlCREATEFUNC* TnxSqlExecStatement::TargetFunc(TnxSqlContext* Context) {
  if (FTargetFunc) return FTargetFunc;
  const std::string name = ProcNameStr();
  if (nxSqlFindBuiltinFunction(name)) throw EnxSqlPSMException("Only functions returning cursors may be called this way");
  TnxSqlDatabaseProxy* db = RoutineDatabase(this, FDatabaseName, Context);
  TnxSqlPSMDictionary* d = db->PsmDictionary();
  TRoutineDictionaryLock lock(d);
  if (!d->Exists(pkFunction, name)) throw EnxInternalSQLException(Format("Unknown function:\"%s\"", name));
  std::unique_ptr<TnxSqlCREATEFUNC> f(RoutineLoad<TnxSqlCREATEFUNC>(d, pkFunction, name, this));
  RoutineCheckCallerAccess(this, f->FCharacteristics.SqlAccess);
  f->SetDatabase(db);
  FTargetFunc = f.release();
  return FTargetFunc;
}

TnxErrorCode TnxSqlExecStatement::Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                                          std::int32_t& RecordsRead, std::int32_t& RowsAffected) {
  TRoutineUse use(this);
  if (!Context) throw EnxSqlPSMException("CALL needs a context");
  if (FFunctionCall) {
    TnxSqlCREATEFUNC* f = TargetFunc(Context);
    // A function written as a statement would only give a value nobody reads: refused. One that
    // returns a table hands its rows out as the statement's result.
    if (!f->FIsTableFunction)
      throw EnxSqlPSMException(Format("The function %s gives a value and cannot be called as a statement%s",
                                      f->FuncNameStr(), FProcName.Location()));
    RoutineCheckArgCount(f->ArgCount(), ParmCount(), FProcName.Location());
    std::vector<TVariant> args = RoutineArguments(Context, this, f->FParmList, FProcName.Location());
    std::unique_ptr<TnxSqlTableProxy> t(f->GetResultTable(Context, args));
    if (aCursor) TnxAbstractServerObject::Close(aCursor);
    aCursor = t->Cursor();
    t->SetLeaveCursorOpen(true);
    aLiveResult = false;
    RecordsRead = 0;
    RowsAffected = 0;
    return 0;
  }
  TnxSqlCREATEPROC* p = TargetProc(Context);
  RoutineCheckArgCount(p->ProcParmCount(), ParmCount(), FProcName.Location());
  std::vector<TVariant> args = RoutineArguments(Context, this, p->FParmList, FProcName.Location());
  TnxErrorCode r = p->ExecuteBody(Context, args, aLiveResult, aCursor, RecordsRead, RowsAffected);
  if (r != 0) return r;
  for (std::int32_t i = 0; i < ParmCount(); ++i) {
    if (p->GetParm(i)->FMode == pmIn) continue;
    TnxSqlSimpleExpression* e = GetParm(i);
    std::string local;
    if (e->IsLocalVariable(Context, local)) {
      Context->SetValue(local, args[static_cast<std::size_t>(i)], nullptr);
      continue;
    }
    // A column of a row source around the call (a trigger's NEW row, say): alias.column.
    std::string text = e->ToString();
    const std::size_t b = text.find_first_not_of(' ');
    text = b == std::string::npos ? std::string() : text.substr(b);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    std::string alias, column = text;
    if (const std::size_t dot = text.find('.'); dot != std::string::npos) {
      alias = text.substr(0, dot);
      column = text.substr(dot + 1);
    }
    bool outer = false;
    TnxSqlFieldProxy* f = Parent() ? Parent()->BindColumn(Context, false, "", nxSqlUnquote(alias), nxSqlUnquote(column),
                                                          FProcName.Location(), this, bsNormal, outer, true)
                                   : nullptr;
    if (!f)
      throw EnxSqlPSMException(Format("The argument %s of an OUT parameter is neither a variable nor a column", text));
    const TVariant& v = args[static_cast<std::size_t>(i)];
    if (v.IsNull() || v.IsEmpty()) f->SetFieldToNull();
    else f->SetValue(v, false, true);
  }
  return 0;
}

// ---- LOGMESSAGE -----------------------------------------------------------------------------------------------------

TnxErrorCode TnxSqlLogStatement::Execute(TnxSqlContext* Context, bool&, TnxAbstractCursor*&, std::int32_t&,
                                         std::int32_t&) {
  TnxSqlBlock* script = ParentBlock();
  if (!script || !script->GetLogging()) return 0;
  std::string line;
  for (std::int32_t i = 0; i < ParmCount(); ++i) {
    if (i) line += ", ";
    TnxSqlSimpleExpression* e = GetParm(i);
    const TVariant v = e->GetValue(Context);
    line += v.IsNull() || v.IsEmpty() ? std::string("<null>") : nxSqlValueText(v, e->GetType(Context));
  }
  script->LogNormal(line);
  return 0;
}

}  // namespace korvi
