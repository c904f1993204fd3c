#pragma once
// Stored routines and triggers: parameter and variable definitions, CREATE FUNCTION, CREATE
// PROCEDURE, CREATE TRIGGER (stored, listed and checked; no record operation fires them), DROP
// ROUTINE/PROCEDURE/FUNCTION, DROP TRIGGER, CALL and LOGMESSAGE.

#include "engine/sqlstmt/nxsqlDDLBase.h"
#include "engine/sqlrun/nxsqlFunctions.h"

namespace korvi {

// The engine version written at the head of stored routines and triggers.
constexpr std::int32_t nxSqlStoredRoutineVersion = 45015;

enum TnxSqlParmMode : std::uint8_t { pmIn, pmOut, pmInOut };

// How deeply routine calls (CALL, function calls) may nest on one thread: a setting, 64 by
// default. A call past it is refused with an error naming the routine.
std::int32_t nxSqlRoutineNestingLimit();
void nxSqlSetRoutineNestingLimit(std::int32_t aLimit);

// Installs the loader through which expressions call the stored functions of a database (done
// once by the statements' registration).
void nxSqlInstallStoredFunctionLoader();

// Drops the triggers of a table that is gone (DROP TABLE): a table made later under the same name
// starts without them.
void nxSqlDropTableTriggers(TnxSqlDatabaseProxy* aDatabase, const std::string& aTableName);

// A routine's variables: name and definition (not owned).
using TnxSqlLocalList = std::vector<std::pair<std::string, TnxSqlLocalDefinition*>>;

// A parameter, a declared local variable, a cursor variable or a function's result.
class TnxSqlParmDef : public TnxSqlLocalDefinition {
public:
  TnxSqlParmDef(const std::string& aName, TnxFieldType aDataType, std::int32_t aDecimals, std::int32_t aSize,
                const std::string& aCharacterSet, std::int32_t aCodePage, const std::string& aCollationName,
                std::int32_t aLocale, TnxSqlParmMode aMode, TnxSqlDefaultType aDefaultType,
                TnxSqlLiteral* aDefaultValue);
  TnxSqlParmDef(const std::string& aName, TnxSqlSELECT* aCursorSelect);
  ~TnxSqlParmDef() override;
  TnxSqlParmDef(const TnxSqlParmDef&) = delete;
  TnxSqlParmDef& operator=(const TnxSqlParmDef&) = delete;

  // A copy with its own default literal; the cursor query is not copied.
  TnxSqlParmDef* Clone() const;
  // The same name (ignoring case), cursor query, type, size, decimals, mode and default.
  bool Equals(const TnxSqlParmDef* aOther) const;
  bool Simplify(TnxSqlContext* Context);
  std::string ToString() const { return FNameStr; }

  TnxFieldType DataType() const override { return FDataType; }
  std::int32_t Size() const override { return FSize; }
  std::int32_t Decimals() const override { return FDecimals; }
  TnxSqlDefaultType DefaultType() const override { return FDefaultType; }
  TVariant DefaultLiteralValue(TnxSqlContext* aContext) const override;
  const std::string& NameStr() const { return FNameStr; }
  TnxSqlParmMode Mode() const { return FMode; }
  TnxSqlLiteral* DefaultValue() const { return FDefaultValue; }
  TnxSqlSELECT* CursorSelect() const { return FCursorSelect; }
  void SetCursorSelect(TnxSqlSELECT* v) { FCursorSelect = v; }

  std::int32_t FDecimals = 0;
  std::int32_t FSize = 0;
  std::string FNameStr;
  TnxFieldType FDataType = nxtBoolean;
  TnxSqlParmMode FMode = pmIn;
  std::string FCharacterSet;
  std::int32_t FCodePage = 0;
  std::string FCollationName;
  std::int32_t FLocale = 0;
  TnxSqlDefaultType FDefaultType = dtNull;
  TnxSqlLiteral* FDefaultValue = nullptr;  // owned
  TnxSqlSELECT* FCursorSelect = nullptr;   // not owned
  bool FCursorSelectLocked = false;
  TnxSqlTableProxy* CursorTable = nullptr;
  // Whether FETCH positioned the open cursor on a row yet.
  bool CursorFetched = false;
};

// Lists of definitions owned by their statement.
void nxSqlFreeParmDefs(std::vector<TnxSqlParmDef*>& aList);
void nxSqlCloneParmDefs(const std::vector<TnxSqlParmDef*>& aSource, std::vector<TnxSqlParmDef*>& aTarget);
bool nxSqlParmDefsEqual(const std::vector<TnxSqlParmDef*>& A, const std::vector<TnxSqlParmDef*>& B);

enum TnxSqlNullBehavior : std::uint8_t { nbNone, nbNullOnNull, nbCalledWithNulls };
enum TnxSqlAccessIndicator : std::uint8_t { saNoSQL, saContainsSQL, saReadsData, saModifiesData };

struct TnxSqlRoutineCharacteristics {
  TnxSqlNullBehavior NullBehavior = nbNone;
  TnxSqlAccessIndicator SqlAccess = saNoSQL;
  bool IsCLR = false;
  bool IsDeterministic = false;
  bool operator==(const TnxSqlRoutineCharacteristics&) const = default;
};

// ---- CREATE FUNCTION ------------------------------------------------------------------------------

class TnxSqlCREATEFUNC : public TnxSqlCREATE {
  KORVI_NX_CLASS(TnxSqlCREATEFUNC, TnxSqlCREATE)
public:
  using TnxSqlCREATE::TnxSqlCREATE;
  ~TnxSqlCREATEFUNC() override { Clear(); }
  KORVI_NX_SQL_NODE_FORMS()
  void Unbind() override;
  bool Simplify(TnxSqlContext* Context) override;
  bool RefersTo(const std::string& aTableName) override;
  void Clear();

  // Refuses a second parameter of the same name ("Duplicate name in parameter list:").
  void AddParam(const std::string& ParamName, TnxFieldType DataType, std::int32_t DecimalPlaces, std::int32_t Size,
                const std::string& CharacterSet, std::int32_t CodePage, const std::string& CollationName,
                std::int32_t Locale, TnxSqlDefaultType aDefaultType, TnxSqlLiteral* aDefaultValue);
  void SetReturnType(TnxFieldType DataType, std::int32_t DecimalPlaces, std::int32_t Size,
                     const std::string& CharacterSet, std::int32_t CodePage, const std::string& CollationName,
                     std::int32_t Locale);
  TnxSqlParmDef* GetParm(std::int32_t Index) const { return FParmList.at(static_cast<std::size_t>(Index)); }
  std::int32_t ArgCount() const { return static_cast<std::int32_t>(FParmList.size()); }
  bool IsDeterministic() const { return FCharacteristics.IsDeterministic; }
  std::string FuncNameStr() const { return FFuncName.Get(); }
  void SetFuncNameStr(const std::string& v) { FFuncName.Set(v); }
  std::string FuncNameLoc() const { return FFuncName.Location(); }
  std::string DescriptionStr() const { return FDescription.Get(); }
  void SetDescriptionStr(const std::string& v) { FDescription.Set(v); }
  std::string DatabaseNameStr() { return nxSqlDatabaseNameOf(FDatabaseName, this); }
  void SetDatabaseNameStr(const std::string& v) { FDatabaseName.Set(v); }
  // Whether the function hands back a table: every RETURN of a block body returns a query, or the
  // body is a query.
  bool ReturnsTable();
  void SetBlock(TnxSqlStatementBlock* v) { nxSqlAdopt(this, FBlock, v); }
  void SetValueExp(TnxSqlCondExp* v) { nxSqlAdopt(this, FValueExp, v); }
  void SetSelect(TnxSqlSELECT* v) { nxSqlAdopt(this, FSelect, v); }
  bool Intrinsic() const { return FIntrinsic; }

  // Checks the definition and stores it in the routine dictionary.
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;
  // The scalar call of an expression: the body runs in a context of its own.
  TVariant CallValue(TnxSqlContext* Caller, const std::vector<TVariant>& aArgs);
  // The table call of a FROM item (a function that returns a table): the body runs in a context
  // of its own; its rows come in a new table of the caller (a result of their own, not live).
  TnxSqlTableProxy* GetResultTable(TnxSqlContext* Caller, const std::vector<TVariant>& aArgs);
  // Whether the body gives a table (a query, or a block whose every RETURN returns a query): what
  // RETURNS TABLE declares for a definition that was accepted.
  bool BodyReturnsTable();

private:
  bool ReturnsQueries(bool aCheckValues);

public:

  // The function base.
  std::string FReturnCharacterSet;
  std::int32_t FReturnCodePage = 0;
  std::string FReturnCollationName;
  std::int32_t FReturnLocale = 0;
  std::vector<TnxSqlParmDef*> FParmList;
  TnxSqlNamedItem FFuncName;
  TnxSqlNamedItem FDescription;  // wide text
  TnxFieldType FReturnType = nxtBoolean;
  TnxSqlReturnTypeType FReturnTypeType = rttExplicit;
  std::int32_t FReturnDecimals = 0;
  std::int32_t FReturnSize = 0;
  // The stored function.
  TnxSqlCondExp* FValueExp = nullptr;
  TnxSqlStatementBlock* FBlock = nullptr;
  std::int32_t StreamVersion_ = 0;  // the version number read from the stored form
  bool FIsTableFunction = false;
  std::string FSource;  // wide text
  // The definition's text as the parser read it: it becomes the stored source when the
  // definition is stored (it is no part of the definition's identity).
  std::string FWrittenSource;
  TnxSqlSELECT* FSelect = nullptr;
  TnxSqlRoutineCharacteristics FCharacteristics;
  TnxSqlNamedItem FDatabaseName;
  bool FIntrinsic = true;

private:
  const TnxSqlLocalList& PrepareLocals();
  TnxSqlLocalList FLocals;
  bool FLocalsKnown = false;
  std::unique_ptr<TnxSqlParmDef> FResultDef;
};

// ---- CREATE PROCEDURE -----------------------------------------------------------------------------------

class TnxSqlCREATEPROC : public TnxSqlCREATE {
  KORVI_NX_CLASS(TnxSqlCREATEPROC, TnxSqlCREATE)
public:
  using TnxSqlCREATE::TnxSqlCREATE;
  ~TnxSqlCREATEPROC() override { Clear(); }
  std::int32_t StreamVersion() override { return 2; }
  KORVI_NX_SQL_NODE_FORMS()
  void Unbind() override;
  bool Simplify(TnxSqlContext* Context) override;
  bool RefersTo(const std::string& aTableName) override;
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) override;
  void SetDatabase(TnxSqlDatabaseProxy* aValue) override;
  void Clear();

  void AddParam(const std::string& ParamName, TnxFieldType DataType, std::int32_t DecimalPlaces, std::int32_t Size,
                const std::string& CharacterSet, std::int32_t CodePage, const std::string& CollationName,
                std::int32_t Locale, TnxSqlParmMode Mode, TnxSqlDefaultType aDefaultType,
                TnxSqlLiteral* aDefaultValue);
  TnxSqlParmDef* GetParm(std::int32_t Index) const { return FParmList.at(static_cast<std::size_t>(Index)); }
  std::int32_t ProcParmCount() const { return static_cast<std::int32_t>(FParmList.size()); }
  std::string ProcNameStr() const { return FProcName.Get(); }
  void SetProcNameStr(const std::string& v) { FProcName.Set(v); }
  std::string ProcNameLoc() const { return FProcName.Location(); }
  std::string DescriptionStr() const { return FDescription.Get(); }
  void SetDescriptionStr(const std::string& v) { FDescription.Set(v); }
  std::string DatabaseNameStr() { return nxSqlDatabaseNameOf(FDatabaseName, this); }
  void SetDatabaseNameStr(const std::string& v) { FDatabaseName.Set(v); }
  TnxSqlStatementBlock* Block() const { return FBlock; }
  void SetBlock(TnxSqlStatementBlock* v) { nxSqlAdopt(this, FBlock, v); }

  // Checks the definition and stores it in the routine dictionary.
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;
  // The call: the body runs in a context of its own with the arguments; the final values of the
  // OUT and INOUT parameters come back in aArgs.
  TnxErrorCode ExecuteBody(TnxSqlContext* Caller, std::vector<TVariant>& aArgs, bool& aLiveResult,
                           TnxAbstractCursor*& aCursor, std::int32_t& RecordsRead, std::int32_t& RowsAffected);

  TnxSqlStatementBlock* FBlock = nullptr;
  TnxSqlNamedItem FDescription;  // wide text
  TnxSqlNamedItem FProcName;
  TnxSqlNamedItem FDatabaseName;
  std::vector<TnxSqlParmDef*> FParmList;
  std::int32_t StreamVersion_ = 0;
  std::string FSource;  // wide text
  // The definition's text as the parser read it: it becomes the stored source when the
  // definition is stored (it is no part of the definition's identity).
  std::string FWrittenSource;
  TnxSqlRoutineCharacteristics FCharacteristics;
  // The locale of string literals when the procedure was created (0: none).
  std::int32_t FDefaultStringLocale = 0;

private:
  const TnxSqlLocalList& PrepareLocals();
  TnxSqlLocalList FLocals;
  bool FLocalsKnown = false;
};

// ---- CREATE TRIGGER ------------------------------------------------------------------------------------------

enum TnxSqlTriggerIntercept : std::uint8_t { tiInsert = 1, tiUpdate = 2, tiDelete = 4 };
using TnxSqlTriggerInterceptSet = std::uint8_t;
enum TnxSqlTriggerType : std::uint8_t { ttBefore, ttAfter };

class TnxSqlCREATETRIGGER : public TnxSqlCREATE {
  KORVI_NX_CLASS(TnxSqlCREATETRIGGER, TnxSqlCREATE)
public:
  using TnxSqlCREATE::TnxSqlCREATE;
  ~TnxSqlCREATETRIGGER() override { Clear(); }
  std::int32_t StreamVersion() override { return 2; }
  KORVI_NX_SQL_NODE_FORMS()
  void Unbind() override;
  bool Simplify(TnxSqlContext* Context) override;
  bool RefersTo(const std::string& aTableName) override;
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) override;
  void SetDatabase(TnxSqlDatabaseProxy* aValue) override;
  void Clear();

  std::string TriggerNameStr() const { return FTriggerName.Get(); }
  void SetTriggerNameStr(const std::string& v) { FTriggerName.Set(v); }
  std::string TargetTableStr() const { return FTargetTable.Get(); }
  void SetTargetTableStr(const std::string& v) { FTargetTable.Set(v); }
  std::string TableNameLocationStr() const { return FTargetTable.Location(); }
  std::string DescriptionStr() const { return FDescription.Get(); }
  void SetDescriptionStr(const std::string& v) { FDescription.Set(v); }
  std::string DatabaseNameStr() { return nxSqlDatabaseNameOf(FDatabaseName, this); }
  void SetDatabaseNameStr(const std::string& v) { FDatabaseName.Set(v); }
  std::string OldAliasStr() const { return FOldAlias.Get(); }
  void SetOldAliasStr(const std::string& v) { FOldAlias.Set(v); }
  std::string NewAliasStr() const { return FNewAlias.Get(); }
  void SetNewAliasStr(const std::string& v) { FNewAlias.Set(v); }
  TnxSqlStatementBlock* Block() const { return FBlock; }
  void SetBlock(TnxSqlStatementBlock* v) { nxSqlAdopt(this, FBlock, v); }
  void SetUpdateColumnList(TnxSqlNodeList* v) { nxSqlAdopt(this, FUpdateColumnList, v); }
  void SetTriggerCond(TnxSqlCondExp* v) { nxSqlAdopt(this, FTriggerCond, v); }
  // Checks the target table and stores the trigger in the routine dictionary.
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;
  // Fires the trigger for one row change: aOld and aNew show the row before and after it (nil
  // where the event has none). The body runs when an UPDATE OF column changed and the WHEN
  // condition holds; its result code is the firing's.
  TnxErrorCode ExecuteBody(TnxSqlContext* Caller, TnxSqlTableProxy* aOld, TnxSqlTableProxy* aNew,
                           TnxSqlTriggerAction aAction);
  // OLD and NEW (or their REFERENCING names) name the rows of a firing.
  TnxSqlFieldProxy* BindColumn(TnxSqlContext* Context, bool aInAggregate, const std::string& DatabaseName,
                               const std::string& TableName, const std::string& ColumnName,
                               const std::string& SourceLoc, TnxSqlNode* BindingNode, TnxSqlBindingStyle BindingStyle,
                               bool& aIsOuterReference, bool MustSucceed) override;

  TnxSqlStatementBlock* FBlock = nullptr;
  TnxSqlNamedItem FDescription;  // wide text
  TnxSqlNamedItem FTriggerName;
  TnxSqlNamedItem FDatabaseName;
  TnxSqlNamedItem FTargetTable;
  TnxSqlTriggerInterceptSet FTriggerIntercept = 0;
  TnxSqlTriggerType FTriggerType = ttBefore;
  std::int32_t StreamVersion_ = 0;
  std::string FSource;  // wide text
  // The definition's text as the parser read it: it becomes the stored source when the
  // definition is stored (it is no part of the definition's identity).
  std::string FWrittenSource;
  TnxSqlNodeList* FUpdateColumnList = nullptr;
  TnxSqlNamedItem FOldAlias;
  TnxSqlNamedItem FNewAlias;
  TnxSqlCondExp* FTriggerCond = nullptr;
  std::int32_t FDefaultStringLocale = 0;
  // The rows of the firing under way (none outside one).
  TnxSqlTableProxy* FOldProxy = nullptr;
  TnxSqlTableProxy* FNewProxy = nullptr;

private:
  TnxSqlLocalList FLocals;
  bool FLocalsKnown = false;
};

// The triggers of one table for one kind of row change, read for one execution of a statement
// that changes rows: BEFORE triggers run before each row is written (their NEW row is the row
// being written, and they may change it), AFTER triggers after it. A trigger that fails makes the
// statement fail, and its transaction takes back every row it changed.
class TnxSqlTableTriggers {
public:
  TnxSqlTableTriggers(TnxSqlRootNode* aStatement, TnxSqlDatabaseProxy* aDatabase, TnxSqlTableProxy* aTable,
                      const std::string& aTableName, TnxSqlTriggerIntercept aEvent);
  ~TnxSqlTableTriggers();
  TnxSqlTableTriggers(const TnxSqlTableTriggers&) = delete;
  TnxSqlTableTriggers& operator=(const TnxSqlTableTriggers&) = delete;
  bool Empty() const { return FBefore.empty() && FAfter.empty(); }
  // Keeps the row as it is before the change (UPDATE and DELETE): the OLD row of the firings.
  void KeepOldRow();
  void FireBefore(TnxSqlContext* Caller);
  void FireAfter(TnxSqlContext* Caller);

private:
  void Fire(TnxSqlContext* Caller, std::vector<TnxSqlCREATETRIGGER*>& aList, bool aAfter);
  TnxSqlTableProxy* FTable;
  TnxSqlTriggerIntercept FEvent;
  std::vector<TnxSqlCREATETRIGGER*> FBefore, FAfter;  // owned
  std::unique_ptr<TnxSqlTableProxy> FOld, FNew;
  std::vector<std::uint8_t> FOldRecord, FNewRecord;
};

// ---- DROP ROUTINE and DROP TRIGGER -------------------------------------------------------------------------

enum TnxSqlRoutineType : std::uint8_t { rtAny, rtProcedure, rtFunction };

class TnxSqlDROPROUTINE : public TnxSqlDROP {
  KORVI_NX_CLASS(TnxSqlDROPROUTINE, TnxSqlDROP)
public:
  using TnxSqlDROP::TnxSqlDROP;
  // The second layout adds the routine type, so that a stored DROP FUNCTION stays one.
  std::int32_t StreamVersion() override { return 2; }
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override;
  void Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) override { Callback(this, UserData); }
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;
  std::string RoutineNameStr() const { return FRoutineName.Get(); }
  void SetRoutineNameStr(const std::string& v) { FRoutineName.Set(v); }
  std::string DatabaseNameStr() { return nxSqlDatabaseNameOf(FDatabaseName, this); }
  void SetDatabaseNameStr(const std::string& v) { FDatabaseName.Set(v); }

  TnxSqlNamedItem FRoutineName;
  TnxSqlNamedItem FDatabaseName;
  bool FCheckExists = false;
  bool FRestrict = true;
  TnxSqlRoutineType FRoutineType = rtAny;
};

class TnxSqlDROPTRIGGER : public TnxSqlDROP {
  KORVI_NX_CLASS(TnxSqlDROPTRIGGER, TnxSqlDROP)
public:
  using TnxSqlDROP::TnxSqlDROP;
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override {
    return std::string("DROP TRIGGER ") + (FCheckExists ? "IF EXISTS " : "") +
           (FDatabaseName.Empty() ? std::string() : nxSqlQuotedName(FDatabaseName.Get()) + ".") +
           nxSqlQuotedName(TriggerNameStr());
  }
  void Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) override { Callback(this, UserData); }
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;
  std::string TriggerNameStr() const { return FTriggerName.Get(); }
  void SetTriggerNameStr(const std::string& v) { FTriggerName.Set(v); }
  std::string DatabaseNameStr() { return nxSqlDatabaseNameOf(FDatabaseName, this); }
  void SetDatabaseNameStr(const std::string& v) { FDatabaseName.Set(v); }

  TnxSqlNamedItem FTriggerName;
  TnxSqlNamedItem FDatabaseName;
  bool FCheckExists = false;
};

// ---- CALL and LOGMESSAGE ----------------------------------------------------------------------------------------

// What CALL and LOGMESSAGE share: their argument expressions.
class TnxSqlArgumentStatement : public TnxSqlRootNode {
  KORVI_NX_CLASS(TnxSqlArgumentStatement, TnxSqlRootNode)
public:
  using TnxSqlRootNode::TnxSqlRootNode;
  ~TnxSqlArgumentStatement() override { nxSqlFreeNodes(FParmList); }
  void Bind(bool Prebinding, TnxSqlContext* Context) override {}
  void Unbind() override;
  bool Simplify(TnxSqlContext* Context) override { return false; }
  bool RefersTo(const std::string& aTableName) override;
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) override;
  TnxSqlSimpleExpression* AddParm(TnxSqlSimpleExpression* ValueExp) {
    if (ValueExp) ValueExp->SetParent(this);
    FParmList.push_back(ValueExp);
    return ValueExp;
  }
  TnxSqlSimpleExpression* GetParm(std::int32_t Index) const { return FParmList.at(static_cast<std::size_t>(Index)); }
  std::int32_t ParmCount() const { return static_cast<std::int32_t>(FParmList.size()); }

  std::vector<TnxSqlSimpleExpression*> FParmList;
};

class TnxSqlExecStatement : public TnxSqlArgumentStatement {
  KORVI_NX_CLASS(TnxSqlExecStatement, TnxSqlArgumentStatement)
public:
  using TnxSqlArgumentStatement::TnxSqlArgumentStatement;
  ~TnxSqlExecStatement() override;
  KORVI_NX_SQL_NODE_FORMS()
  bool RefersTo(const std::string& aTableName) override;
  // Frees the loaded routine: the next call reads it again and sees a replaced one.
  void Unbind() override;
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;
  std::int32_t ExecParmCount() const { return ParmCount(); }
  std::string ProcNameStr() const { return FProcName.Get(); }
  void SetProcNameStr(const std::string& v) { FProcName.Set(v); }
  std::string DatabaseNameStr() { return nxSqlDatabaseNameOf(FDatabaseName, this); }
  void SetDatabaseNameStr(const std::string& v) { FDatabaseName.Set(v); }
  bool FunctionCall() const { return FFunctionCall; }
  void SetFunctionCall(bool v) { FFunctionCall = v; }

  TnxSqlNamedItem FProcName;
  TnxSqlNamedItem FDatabaseName;
  bool FFunctionCall = false;
  bool HaveData = false;

private:
  TnxSqlCREATEPROC* TargetProc(TnxSqlContext* Context);
  TnxSqlCREATEFUNC* TargetFunc(TnxSqlContext* Context);
  TnxSqlCREATEPROC* FTargetProc = nullptr;  // owned
  TnxSqlCREATEFUNC* FTargetFunc = nullptr;  // owned
};

class TnxSqlLogStatement : public TnxSqlArgumentStatement {
  KORVI_NX_CLASS(TnxSqlLogStatement, TnxSqlArgumentStatement)
public:
  using TnxSqlArgumentStatement::TnxSqlArgumentStatement;
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override { return "LOGMESSAGE(" + nxSqlJoinTexts(FParmList, ", ") + ")"; }
  void Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) override { Callback(this, UserData); }
  void SaveToStream(TnxSqlPSMWriter& Stream) override { nxSqlWriteNodes(Stream, FParmList); }
  void LoadFromStream(TnxSqlPSMReader& Stream) override;
  // Appends one line of the argument values to the log of the calling script when it logs.
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;
  std::int32_t LogParmCount() const { return ParmCount(); }
};

}  // namespace korvi
