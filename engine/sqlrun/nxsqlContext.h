#pragma once
// The execution context of a statement tree (database proxy, local variables, control-flow scopes,
// counters, trigger action, CATCH error, the hooks of filter and CHECK expressions), the statement
// blocks with their ATOMIC transactions, the root block of every compiled text (parameters, option
// switches, feature switches, statement log, the DDL transaction rules) and SET PASSWORDS.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/sqlrun/nxsqlNodes.h"
#include "rtl/DateTime.h"

namespace korvi {

enum TnxSqlTriggerAction : std::uint8_t { taNone, taInserting, taUpdating, taDeleting };
enum TnxSqlExecScopeType : std::uint8_t { estMainBlock, estBlock, estLoop };

// The definition of a local variable or routine parameter as the context needs it. The front
// end's parameter definitions implement it.
class TnxSqlLocalDefinition {
public:
  virtual ~TnxSqlLocalDefinition() = default;
  virtual TnxFieldType DataType() const = 0;
  virtual std::int32_t Size() const = 0;
  virtual std::int32_t Decimals() const = 0;
  virtual TnxSqlDefaultType DefaultType() const = 0;
  // The value of a literal default in a context.
  virtual TVariant DefaultLiteralValue(TnxSqlContext* aContext) const { return TVariant::Null(); }
};

// A statement that declares locals of the script that holds it (DECLARE): a script's locals exist
// from its start, as a routine's do.
class TnxSqlLocalDeclarer {
public:
  virtual ~TnxSqlLocalDeclarer() = default;
  virtual void DeclaredLocals(std::vector<std::pair<std::string, TnxSqlLocalDefinition*>>& aList) = 0;
};

// The locals that the DECLARE statements of aRoot declare, in the order met.
using TnxSqlScriptLocals = std::vector<std::pair<std::string, TnxSqlLocalDefinition*>>;
TnxSqlScriptLocals nxSqlScriptLocals(TnxSqlNode* aRoot);
// Defines in aContext the locals that the DECLARE statements of aRoot declare (none: nothing changes).
void nxSqlDefineScriptLocals(TnxSqlNode* aRoot, TnxSqlContext* aContext);

// The internal locals the context adds ("$SQL$NO_HASH_JOIN", "$SQL$NO_MERGE_JOIN"): 32-bit integers.
class TnxSqlParmDefInternal : public TnxSqlLocalDefinition {
public:
  TnxFieldType DataType() const override { return nxtInt32; }
  std::int32_t Size() const override { return 4; }
  std::int32_t Decimals() const override { return 0; }
  TnxSqlDefaultType DefaultType() const override { return dtNull; }
};

// The key an index iteration that produces grouped rows stands on (the context's iterator data):
// per key field of the iterated index, its null flag and its value bytes in field format.
struct TnxSqlIteratorKeyData {
  TnxFieldsDescriptor* Fields = nullptr;  // of the iterated table
  std::vector<std::int32_t> FieldNumbers;  // the key fields' field numbers, in key order
  std::vector<bool> Nulls;
  std::vector<TnxBytes> Values;
};

// One control-flow scope (a block's statements or a loop's pass); owned by its caller.
struct TnxSqlExecScope {
  explicit TnxSqlExecScope(TnxSqlExecScopeType aScopeType) : FScopeType(aScopeType) { Reset(); }
  void Reset() {
    FPC = -1;
    FEndPC = -1;
    FBreakCalled = false;
  }
  bool Next() { return ++FPC < FEndPC; }
  bool Done() const { return FPC >= FEndPC; }
  void Break() {
    FPC = FEndPC;
    FBreakCalled = true;
  }
  void Continue();

  TnxSqlExecScope* esPrev = nullptr;
  std::int32_t FPC = -1;
  std::int32_t FEndPC = -1;
  TnxSqlExecScopeType FScopeType;
  bool FBreakCalled = false;
};

// (name, out type, out size, out decimals, out locale): the column's index, or -1.
using TnxSqlExternalColumnResolver =
    std::function<std::int32_t(const std::string& aName, TnxFieldType& aType, std::int32_t& aSize,
                               std::int32_t& aDecimals, TnxLocaleDescriptor*& aLocale)>;
using TnxSqlExternalColumnGetter = std::function<TVariant(std::int32_t aIndex)>;

class TnxSqlContext : public TnxObject {
  KORVI_NX_CLASS(TnxSqlContext, TnxObject)
public:
  TnxSqlContext(TnxSqlDatabaseProxy* aDatabase, TDateTime aStartDateTime,
                TnxLocaleDescriptor* aDefaultStringLiteralLocale);
  ~TnxSqlContext() override;

  // The locals become the given names with their definitions (not owned), plus the two internal
  // ones; every local takes its default.
  void DefineLocals(const std::vector<std::pair<std::string, TnxSqlLocalDefinition*>>& List);
  TVariant* LookUpLocal(const std::string& VarName, TnxSqlLocalDefinition*& LocalDef);
  std::int32_t LookUpLocalIndex(const std::string& VarName) const;
  TnxLocaleDescriptor* LookUpLocalLocaleDesc(const std::string& VarName);
  TVariant GetValue(const std::string& VarName);
  TVariant TryGetValue(const std::string& VarName);
  void SetValue(const std::string& VarName, const TVariant& Value, TnxLocaleDescriptor* aLocale);
  void SetToDefault(const std::string& VarName);
  std::int32_t LocalCount() const { return static_cast<std::int32_t>(FLocals.size()); }
  const std::string& LocalName(std::int32_t i) const { return FLocals[static_cast<std::size_t>(i)].first; }

  // Control flow.
  void PushExecScope(TnxSqlExecScope& Scope);
  TnxSqlExecScope* PopExecScope(bool aFree);
  bool HasScope() const { return FExecScopesTail != nullptr; }
  std::int32_t PC() const;
  void SetEndPC(std::int32_t EndPC);
  bool Next();
  bool Done();
  bool BreakCalled() const;
  void Break();
  void Continue();
  void Return();
  void UpdateTime();
  void IncGeneration();

  TnxSqlDatabaseProxy* DatabaseProxy() const { return FDataBase; }
  std::uint32_t ExceptionErrorCode() const { return FExceptionErrorCode; }
  void SetExceptionErrorCode(std::uint32_t v) { FExceptionErrorCode = v; }
  const std::string& ExceptionMessage() const { return FExceptionMessage; }
  void SetExceptionMessage(const std::string& v) { FExceptionMessage = v; }
  TDateTime StartDateTime() const { return FStartDateTime; }
  void SetStartDateTime(TDateTime v) { FStartDateTime = v; }
  TnxLocaleDescriptor* DefaultStringLiteralLocale() const { return FDefaultStringLiteralLocale; }

  TnxSqlExternalColumnResolver ExternalColumnResolver;
  TnxSqlExternalColumnGetter ExternalColumnGetter;
  TnxSqlTriggerAction TriggerAction = taNone;
  std::int32_t RowsAffected = 0;
  std::int32_t RowsRead = 0;
  bool IsSqlFilter = false;
  bool AllowNull = false;
  void* fIteratorValues = nullptr;
  void* fIteratorData = nullptr;
  std::int32_t FetchStatus = -1;
  bool ExecDirect = false;
  bool PadValues = true;
  // Set while a prepared statement is bound ahead of its first run.
  bool Preparing = false;
  std::int32_t ContextID;
  std::int32_t Generation = 0;
  std::int64_t RecordsRead = 0;

private:
  TnxSqlDatabaseProxy* FDataBase;
  Ref<InxVariantList> FLocalValues;
  std::vector<std::pair<std::string, TnxSqlLocalDefinition*>> FLocals;  // sorted ignoring case
  std::vector<std::unique_ptr<TnxSqlParmDefInternal>> FInternalDefs;
  std::uint32_t FExceptionErrorCode = 0;
  std::string FExceptionMessage;
  TnxSqlExecScope* FExecScopesTail = nullptr;
  TDateTime FStartDateTime;
  TnxLocaleDescriptor* FDefaultStringLiteralLocale;
};

// A list of statements, optionally run as one atomic transaction.
class TnxSqlStatementBlock : public TnxSqlRootNode {
  KORVI_NX_CLASS(TnxSqlStatementBlock, TnxSqlRootNode)
public:
  explicit TnxSqlStatementBlock(TnxSqlNode* AParent) : TnxSqlRootNode(AParent) {}
  ~TnxSqlStatementBlock() override;
  virtual bool IsPsmBlock() { return false; }
  void Clear();
  void AddStatement(TnxSqlRootNode* Statement);
  const std::vector<TnxSqlRootNode*>& StatementList() const { return FStatementList; }
  bool Atomic() const { return FAtomic; }
  void SetAtomic(bool v) { FAtomic = v; }

  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  void Bind(bool Prebinding, TnxSqlContext* Context) override;
  void Unbind() override;
  bool Simplify(TnxSqlContext* Context) override;
  bool RefersTo(const std::string& aTableName) override;
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) override;
  void SetDatabase(TnxSqlDatabaseProxy* aValue) override;
  std::string ToString() override;
  void Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) override;
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;

  bool AnyViewsBound = false;

protected:
  void ReadStatements(TnxSqlPSMReader& Stream);
  bool FAtomic = false;
  std::vector<TnxSqlRootNode*> FStatementList;
};

struct TnxSqlCustomSwitch {
  std::string SwitchGroup;
  std::string SwitchName;
  std::string SwitchValue;  // empty: the option is cleared
  bool HasValue = false;
};

// Log lines with the milliseconds since the previous line.
class TnxSqlLogList {
public:
  void Add(const std::string& S);
  const std::vector<std::string>& Lines() const { return FLines; }
  void Clear() { FLines.clear(); }
  // The clock in milliseconds (replaceable by tests).
  std::function<std::uint32_t()> TickCount;

private:
  std::vector<std::string> FLines;
  std::uint32_t LastLog = 0;
  bool FFirst = true;
};

// The statement kinds the transaction rules of a root block look at (the front end's BEGIN
// TRANSACTION, COMMIT and ROLLBACK nodes answer them).
enum TnxSqlTransactionStatementKind : std::uint8_t { tskNone, tskBegin, tskCommit, tskRollback };

// The root of every compiled statement text.
class TnxSqlBlock : public TnxSqlStatementBlock {
  KORVI_NX_CLASS(TnxSqlBlock, TnxSqlStatementBlock)
public:
  explicit TnxSqlBlock(TnxSqlNode* AParent);
  ~TnxSqlBlock() override;

  void BindDatabase(TnxSqlDatabaseProxy* aDatabase, TnxLocaleDescriptor* DefaultStringLiteralLocale);
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool WhereIsValidFilterStatement() override;
  void BindWhere(TnxSqlContext* aContext) override;
  TnxSqlTriStateBool EvaluateWhere(TnxSqlContext* Context) override;
  TVariant EvaluateFirst(TnxSqlContext* Context) override;
  std::int32_t FetchParameters() override { return ParmCount; }
  void SetParameter(std::int32_t Index, const TVariant& Value, TnxLocaleDescriptor* aLocale, TnxFieldType aFieldType);
  TVariant GetParameter(std::int32_t Index);
  TVariantListEntry* ParameterEntry(std::int32_t Index);
  bool FeatureEnabled(const std::string& FeatureName, bool DefaultValue);
  void SetFeatureSwitches(const std::map<std::string, bool, TnxSqlNameLess>* aList);
  void AddSwitch(const std::string& aGroup, const std::string& aItem, const std::string* aValue);
  void Indent() override;
  void Outdent() override;
  void LogNormal(const std::string& s) override;
  void LogVerbose(const std::string& s) override;
  bool GetLogging() override { return FLogging; }
  bool GetVerboseLogging() override { return FVerboseLogging; }
  void SetLogging(bool aValue);
  void SetVerboseLogging(bool aValue);
  TnxSqlLogList* LogList() const { return FLogList.get(); }
  std::string ToString() override;
  bool Simplify(TnxSqlContext* Context) override;
  // The root block's counters come in the reverse order: rows affected, then records read.
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RowsAffected, std::int32_t& RecordsRead) override;
  TnxSqlRootNode* LastStatement() const { return FStatementList.empty() ? nullptr : FStatementList.back(); }

  std::int32_t ParmCount = 0;
  TDateTime StartDate = 0, StartDateTime = 0, StartTime = 0;
  std::int32_t TimeoutValue = -1;  // a time-out given in the text (-1: none)
  // Set by the building pass of a text that made no table function a FROM item reads: its
  // queries need not be searched for one when they are prepared. A copy or a stored form of a
  // block leaves it false (searched).
  bool NoTableFunctionItems = false;
  // Set likewise by the building pass of a text that made no DECLARE anywhere: running it needs
  // no walk of its tree for locals (a script of 100 000 INSERTs holds a million nodes).
  bool NoLocalDeclarations = false;
  TnxAbstractStatement* OwnerStatement = nullptr;
  // What a statement is for the DDL transaction rules (the front end's nodes answer).
  std::function<TnxSqlTransactionStatementKind(TnxSqlRootNode*)> TransactionKindOf;

private:
  TnxErrorCode ApplySwitches();
  Ref<InxTypedVariantList> ParmList;
  std::int32_t FIndentation = 0;
  bool FLogging = false;
  bool FVerboseLogging = false;
  std::unique_ptr<std::map<std::string, bool, TnxSqlNameLess>> FFeatureSwitches;
  std::unique_ptr<TnxSqlLogList> FLogList;
  std::vector<TnxSqlCustomSwitch> Switches;
};

enum TnxSqlSetPasswordsMode : std::uint8_t { spRemoveAll, spAddList, spRemoveList, spReplaceWithList };

class TnxSqlSetPasswords : public TnxSqlRootNode {
  KORVI_NX_CLASS(TnxSqlSetPasswords, TnxSqlRootNode)
public:
  explicit TnxSqlSetPasswords(TnxSqlNode* AParent) : TnxSqlRootNode(AParent) {}
  void AddPassword(const std::string& PW);
  void Clear() { FPasswordList.reset(); }
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  void Bind(bool Prebinding, TnxSqlContext* Context) override;
  TnxErrorCode ExecuteDirect(TnxAbstractDatabase* aDatabase);
  TnxErrorCode Execute(TnxSqlContext*, bool&, TnxAbstractCursor*&, std::int32_t&, std::int32_t&) override { return 0; }
  bool RefersTo(const std::string&) override { return false; }
  bool RefersTo2(const std::string&, const std::string&) override { return false; }
  bool Simplify(TnxSqlContext*) override { return false; }
  void Unbind() override {}
  void Traverse(const TnxSqlCallback&, void*, bool) override {}
  // The text with every password shown as "***": it goes to logs and messages.
  std::string ToString() override;
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;
  TnxSqlSetPasswordsMode Mode() const { return FMode; }
  void SetMode(TnxSqlSetPasswordsMode v) { FMode = v; }
  const std::vector<std::string>* Passwords() const { return FPasswordList.get(); }

private:
  TnxSqlSetPasswordsMode FMode = spRemoveAll;
  std::unique_ptr<std::vector<std::string>> FPasswordList;
};

// Registers the streamable node classes of the runtime (done once; safe to call again).
void nxSqlRegisterRuntimeNodes();

// The calling thread's no-processing counter (above 0: statements that change data or definitions
// refuse to run).
std::int32_t nxSqlNoProcessingCount();

}  // namespace korvi
