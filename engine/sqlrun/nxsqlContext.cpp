// The execution context, statement blocks, the root block and SET PASSWORDS.

#include "engine/sqlrun/nxsqlContext.h"
#include "engine/sqlrun/nxsqlFieldRef.h"
#include "engine/sqlrun/nxsqlFunctions.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <random>
#include <typeinfo>

#include "engine/base/nxllErrors.h"
#include "engine/storage/nxsrTypes.h"
#include "rtl/Format.h"

namespace korvi {

namespace {
std::atomic<std::int32_t> ContextCounter{0};
std::atomic<std::int32_t> GenerationCounter{0};
// The calling thread's no-processing counter: while above 0 the statements of a block are
// prepared and bound but the engine is told not to process records.
thread_local std::int32_t NoProcessingCount = 0;

std::uint32_t MilliTicks() {
  using namespace std::chrono;
  return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

std::int32_t nxSqlNoProcessingCount() { return NoProcessingCount; }

// ---- Scopes -------------------------------------------------------------------------------------------

void TnxSqlExecScope::Continue() {
  if (FScopeType != estLoop) throw EnxInternalSQLException("Continue is not allowed here");
  FPC = FEndPC;
}

// ---- Context ------------------------------------------------------------------------------------------

TnxSqlContext::TnxSqlContext(TnxSqlDatabaseProxy* aDatabase, TDateTime aStartDateTime,
                             TnxLocaleDescriptor* aDefaultStringLiteralLocale)
    : ContextID(++ContextCounter),
      FDataBase(aDatabase),
      FStartDateTime(aStartDateTime),
      FDefaultStringLiteralLocale(aDefaultStringLiteralLocale) {}

TnxSqlContext::~TnxSqlContext() = default;

TnxSqlScriptLocals nxSqlScriptLocals(TnxSqlNode* aRoot) {
  TnxSqlScriptLocals list;
  if (!aRoot) return list;
  if (auto* block = dynamic_cast<TnxSqlBlock*>(aRoot); block && block->NoLocalDeclarations) return list;
  // A script holds few node classes many times over (a long script of INSERTs holds millions of
  // value nodes), and whether a node declares locals follows from its class alone: each class is
  // asked once, not every node.
  std::vector<std::pair<const std::type_info*, bool>> classes;
  aRoot->Traverse(
      [&list, &classes](TnxSqlNode* aNode, void*) {
        const std::type_info* type = &typeid(*aNode);
        auto known = std::find_if(classes.begin(), classes.end(), [type](const auto& c) { return c.first == type; });
        if (known == classes.end()) {
          classes.emplace_back(type, dynamic_cast<TnxSqlLocalDeclarer*>(aNode) != nullptr);
          known = classes.end() - 1;
        }
        if (known->second) dynamic_cast<TnxSqlLocalDeclarer*>(aNode)->DeclaredLocals(list);
      },
      nullptr, false);
  return list;
}

void nxSqlDefineScriptLocals(TnxSqlNode* aRoot, TnxSqlContext* aContext) {
  if (!aRoot || !aContext) return;
  TnxSqlScriptLocals list = nxSqlScriptLocals(aRoot);
  if (!list.empty()) aContext->DefineLocals(list);
}

void TnxSqlContext::DefineLocals(const std::vector<std::pair<std::string, TnxSqlLocalDefinition*>>& List) {
  FLocals = List;
  FInternalDefs.clear();
  for (const char* n : {"$SQL$NO_HASH_JOIN", "$SQL$NO_MERGE_JOIN"}) {
    FInternalDefs.push_back(std::make_unique<TnxSqlParmDefInternal>());
    FLocals.emplace_back(n, FInternalDefs.back().get());
  }
  std::stable_sort(FLocals.begin(), FLocals.end(),
                   [](const auto& a, const auto& b) { return TnxSqlNameLess()(a.first, b.first); });
  FLocalValues = nxCreateVariantList(static_cast<std::int32_t>(FLocals.size()));
  for (std::size_t i = 0; i < FLocals.size(); ++i) FLocalValues->SetValue(static_cast<std::int32_t>(i), TVariant::Null());
  for (const auto& l : FLocals) SetToDefault(l.first);
}

std::int32_t TnxSqlContext::LookUpLocalIndex(const std::string& VarName) const {
  auto it = std::lower_bound(FLocals.begin(), FLocals.end(), VarName,
                             [](const auto& e, const std::string& n) { return TnxSqlNameLess()(e.first, n); });
  if (it == FLocals.end() || !nxSqlSameText(it->first, VarName)) return -1;
  return static_cast<std::int32_t>(it - FLocals.begin());
}

TVariant* TnxSqlContext::LookUpLocal(const std::string& VarName, TnxSqlLocalDefinition*& LocalDef) {
  LocalDef = nullptr;
  std::int32_t i = LookUpLocalIndex(VarName);
  if (i < 0 || !FLocalValues) return nullptr;
  LocalDef = FLocals[static_cast<std::size_t>(i)].second;
  TVariantListEntry* e = FLocalValues->GetValuePtr(i);
  return e ? &e->V : nullptr;
}

TnxLocaleDescriptor* TnxSqlContext::LookUpLocalLocaleDesc(const std::string& VarName) {
  std::int32_t i = LookUpLocalIndex(VarName);
  return i < 0 || !FLocalValues ? nullptr : FLocalValues->GetLocale(i);
}

TVariant TnxSqlContext::GetValue(const std::string& VarName) {
  std::int32_t i = LookUpLocalIndex(VarName);
  if (i < 0) throw EnxInternalSQLException(Format("Error in TnxSqlContext.GetValue - local variable %s not found", VarName));
  return FLocalValues->GetValueFast(i);
}

TVariant TnxSqlContext::TryGetValue(const std::string& VarName) {
  std::int32_t i = LookUpLocalIndex(VarName);
  return i < 0 ? TVariant::Null() : FLocalValues->GetValueFast(i);
}

void TnxSqlContext::SetValue(const std::string& VarName, const TVariant& Value, TnxLocaleDescriptor* aLocale) {
  std::int32_t i = LookUpLocalIndex(VarName);
  if (i < 0) throw EnxInternalSQLException(Format("Error in TnxSqlContext.SetValue - local variable %s not found", VarName));
  FLocalValues->SetValue(i, Value, aLocale);
}

void TnxSqlContext::SetToDefault(const std::string& VarName) {
  std::int32_t i = LookUpLocalIndex(VarName);
  if (i < 0) throw EnxInternalSQLException(Format("Error in TnxSqlContext.SetValue - local variable %s not found", VarName));
  FLocalValues->SetValue(i, TVariant::Unassigned());
  TnxSqlLocalDefinition* def = FLocals[static_cast<std::size_t>(i)].second;
  if (!def) return;
  switch (def->DefaultType()) {
    case dtLiteral:
      FLocalValues->SetValue(i, def->DefaultLiteralValue(this));
      break;
    case dtDate:
      FLocalValues->SetValue(i, TVariant::FromDate(std::floor(FStartDateTime)));
      break;
    case dtTime:
      FLocalValues->SetValue(i, TVariant::FromDate(FStartDateTime - std::floor(FStartDateTime)));
      break;
    case dtDateTime:
      FLocalValues->SetValue(i, TVariant::FromDate(FStartDateTime));
      break;
    case dtNewGuid:
      FLocalValues->SetValue(i, TVariant(nxSqlNewGuidText()));
      break;
    case dtNull: case dtEmpty:
      FLocalValues->SetValue(i, TVariant::Null());
      break;
    case dtCurrentUser:
      break;
  }
}

void TnxSqlContext::IncGeneration() { Generation = ++GenerationCounter; }

void TnxSqlContext::PushExecScope(TnxSqlExecScope& Scope) {
  IncGeneration();
  Scope.esPrev = FExecScopesTail;
  FExecScopesTail = &Scope;
}

TnxSqlExecScope* TnxSqlContext::PopExecScope(bool) {
  IncGeneration();
  TnxSqlExecScope* s = FExecScopesTail;
  if (s) FExecScopesTail = s->esPrev;
  return s;
}

std::int32_t TnxSqlContext::PC() const { return FExecScopesTail ? FExecScopesTail->FPC : -1; }
void TnxSqlContext::SetEndPC(std::int32_t EndPC) {
  if (FExecScopesTail) FExecScopesTail->FEndPC = EndPC;
}
bool TnxSqlContext::Next() {
  IncGeneration();
  return FExecScopesTail && FExecScopesTail->Next();
}
bool TnxSqlContext::Done() {
  IncGeneration();
  return !FExecScopesTail || FExecScopesTail->Done();
}
bool TnxSqlContext::BreakCalled() const { return FExecScopesTail && FExecScopesTail->FBreakCalled; }

void TnxSqlContext::Break() {
  IncGeneration();
  bool loop = false;
  for (TnxSqlExecScope* s = FExecScopesTail; s; s = s->esPrev)
    if (s->FScopeType == estLoop) loop = true;
  if (!loop) throw EnxInternalSQLException("BREAK may not appear outside loops");
  for (TnxSqlExecScope* s = FExecScopesTail; s; s = s->esPrev) {
    s->Break();
    if (s->FScopeType == estLoop) break;
  }
}

void TnxSqlContext::Continue() {
  IncGeneration();
  bool loop = false;
  for (TnxSqlExecScope* s = FExecScopesTail; s; s = s->esPrev)
    if (s->FScopeType == estLoop) loop = true;
  if (!loop) throw EnxInternalSQLException("CONTINUE may not appear outside loops");
  for (TnxSqlExecScope* s = FExecScopesTail; s; s = s->esPrev) {
    if (s->FScopeType == estLoop) {
      s->Continue();
      break;
    }
    s->Break();
  }
}

void TnxSqlContext::Return() {
  IncGeneration();
  bool main = false;
  for (TnxSqlExecScope* s = FExecScopesTail; s; s = s->esPrev)
    if (s->FScopeType == estMainBlock) main = true;
  if (!main) throw EnxInternalSQLException("RETURN may not appear outside loops");
  for (TnxSqlExecScope* s = FExecScopesTail; s; s = s->esPrev) {
    s->Break();
    if (s->FScopeType == estMainBlock) break;
  }
}

void TnxSqlContext::UpdateTime() { FStartDateTime = Now(); }

// ---- Statement block ----------------------------------------------------------------------------------

TnxSqlStatementBlock::~TnxSqlStatementBlock() { Clear(); }

void TnxSqlStatementBlock::Clear() {
  auto list = std::move(FStatementList);
  FStatementList.clear();
  for (TnxSqlRootNode* s : list) delete s;
}

void TnxSqlStatementBlock::AddStatement(TnxSqlRootNode* Statement) {
  if (Statement) FStatementList.push_back(Statement);
}

void TnxSqlStatementBlock::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlStatementBlock*>(Source);
  if (!s) RaiseNotCompatible(Source);
  TnxSqlLockNode::Assign(Source);
  Clear();
  FAtomic = s->FAtomic;
  for (TnxSqlRootNode* st : s->FStatementList) {
    auto* c = dynamic_cast<TnxSqlRootNode*>(st->Clone(this));
    AddStatement(c);
  }
}

TnxSqlNode* TnxSqlStatementBlock::Clone(TnxSqlNode* AParent) {
  auto* b = new TnxSqlStatementBlock(AParent);
  b->Assign(this);
  return b;
}

bool TnxSqlStatementBlock::Equals(TnxSqlNode* ANode) {
  auto* o = dynamic_cast<TnxSqlStatementBlock*>(ANode);
  if (!o || o->FStatementList.size() != FStatementList.size()) return false;
  for (std::size_t i = 0; i < FStatementList.size(); ++i)
    if (!FStatementList[i]->Equals(o->FStatementList[i])) return false;
  return true;
}

void TnxSqlStatementBlock::Bind(bool Prebinding, TnxSqlContext* Context) {
  for (TnxSqlRootNode* s : FStatementList) s->Bind(Prebinding, Context);
}

void TnxSqlStatementBlock::Unbind() {
  for (TnxSqlRootNode* s : FStatementList) s->Unbind();
}

bool TnxSqlStatementBlock::Simplify(TnxSqlContext* Context) {
  for (TnxSqlRootNode* s : FStatementList)
    if (s->Simplify(Context)) return true;
  return false;
}

bool TnxSqlStatementBlock::RefersTo(const std::string& aTableName) {
  for (TnxSqlRootNode* s : FStatementList)
    if (s->RefersTo(aTableName)) return true;
  return false;
}

bool TnxSqlStatementBlock::RefersTo2(const std::string& aTableName, const std::string& aColumnName) {
  for (TnxSqlRootNode* s : FStatementList)
    if (s->RefersTo2(aTableName, aColumnName)) return true;
  return false;
}

void TnxSqlStatementBlock::SetDatabase(TnxSqlDatabaseProxy* aValue) {
  TnxSqlRootNode::SetDatabase(aValue);
  for (TnxSqlRootNode* s : FStatementList) s->SetDatabase(aValue);
}

std::string TnxSqlStatementBlock::ToString() {
  std::string r;
  for (TnxSqlRootNode* s : FStatementList) r += s->ToString() + "; ";
  // A block that is itself a statement of a list is a compound statement: it reads back only
  // with its BEGIN and END.
  auto* owner = dynamic_cast<TnxSqlStatementBlock*>(Parent());
  if (owner && std::find(owner->FStatementList.begin(), owner->FStatementList.end(), this) != owner->FStatementList.end())
    return std::string(FAtomic ? " BEGIN ATOMIC " : " BEGIN ") + r + "END";
  return r;
}

void TnxSqlStatementBlock::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  for (TnxSqlRootNode* s : FStatementList) s->Traverse(Callback, UserData, IncludeNested);
}

void TnxSqlStatementBlock::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteInt(static_cast<std::int32_t>(FStatementList.size()));
  for (TnxSqlRootNode* s : FStatementList) Stream.WriteNode(s);
  Stream.WriteBool(FAtomic);
}

void TnxSqlStatementBlock::ReadStatements(TnxSqlPSMReader& Stream) {
  std::int32_t n = Stream.ReadInt();
  if (n < 0) throw EnxInternalSQLException("Stored-routine stream: invalid statement count");
  for (std::int32_t i = 0; i < n; ++i) {
    TnxSqlNode* node = Stream.ReadNode(this);
    if (!node) continue;
    auto* root = dynamic_cast<TnxSqlRootNode*>(node);
    if (!root) {
      std::string cls = node->ClassName();
      delete node;
      throw EnxInternalSQLException("Invalid class typecast: " + cls + " is no statement");
    }
    AddStatement(root);
  }
}

void TnxSqlStatementBlock::LoadFromStream(TnxSqlPSMReader& Stream) {
  Clear();
  ReadStatements(Stream);
  FAtomic = Stream.ReadBool();
}

TnxErrorCode TnxSqlStatementBlock::Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                                           std::int32_t& RecordsRead, std::int32_t& RowsAffected) {
  snBeginUse();
  struct TEnd {
    TnxSqlLockNode* N;
    ~TEnd() { N->snEndUse(); }
  } end{this};
  TnxSqlDatabaseProxy* db = Context->DatabaseProxy();
  bool nested = Context->HasScope();
  bool explicitAtEntry = db && db->ExplicitTransInProgress();
  bool startedHere = false;
  TnxErrorCode result = 0;
  if (FAtomic) {
    if (db && db->ExplicitTransInProgress())
      throw EnxInternalSQLException(
          "Error on ATOMIC request. Explicit transaction already in progress - nested transactions are not supported");
    result = db ? db->StartTransaction(false, true, false) : DBIERR_NOTSUPPORTED;
    if (result == 0) {
      db->SetExplicitTransInProgress(true);
      startedHere = true;
    }
  }
  TnxSqlExecScope scope(nested ? estBlock : estMainBlock);
  Context->PushExecScope(scope);
  struct TPop {
    TnxSqlContext* C;
    ~TPop() { C->PopExecScope(false); }
  } pop{Context};
  Context->SetEndPC(static_cast<std::int32_t>(FStatementList.size()));
  Context->RowsAffected = 0;
  Context->RowsRead = 0;
  try {
    while (Context->Next()) {
      nxCheckThreadTimeout();
      RecordsRead = 0;
      RowsAffected = 0;
      if (nested) Context->UpdateTime();
      TnxSqlRootNode* st = FStatementList[static_cast<std::size_t>(Context->PC())];
      result = st->Execute(Context, aLiveResult, aCursor, RecordsRead, RowsAffected);
      if (!nested || result == 0) {
        Context->RowsAffected = RowsAffected;
        Context->RowsRead = RecordsRead;
      }
      if (result != 0) break;
    }
    if (FAtomic) {
      if (startedHere) db->Commit();
      if (db) db->SetExplicitTransInProgress(false);
    }
  } catch (...) {
    if (FAtomic) {
      if (startedHere) db->AbortTransaction();
      if (db) db->SetExplicitTransInProgress(false);
    }
    throw;
  }
  if (nested && db && db->ExplicitTransInProgress() && !explicitAtEntry)
    throw EnxInternalSQLException(
        "A transaction started with BEGIN TRANSACTION must be explicitly committed or rolled back");
  return result;
}

// ---- Log list -----------------------------------------------------------------------------------------

void TnxSqlLogList::Add(const std::string& S) {
  std::uint32_t now = TickCount ? TickCount() : MilliTicks();
  std::uint32_t elapsed = FFirst ? 0 : now - LastLog;
  FFirst = false;
  LastLog = now;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%06u", elapsed);
  FLines.push_back("[" + std::string(buf) + "] " + S);
}

// ---- Root block ---------------------------------------------------------------------------------------

TnxSqlBlock::TnxSqlBlock(TnxSqlNode*) : TnxSqlStatementBlock(nullptr) {}

TnxSqlBlock::~TnxSqlBlock() = default;

void TnxSqlBlock::BindDatabase(TnxSqlDatabaseProxy* aDatabase, TnxLocaleDescriptor* DefaultStringLiteralLocale) {
  TnxSqlContext ctx(aDatabase, Now(), DefaultStringLiteralLocale);
  ctx.Preparing = true;
  AnyViewsBound = false;
  SetDatabase(aDatabase);
  for (TnxSqlRootNode* s : FStatementList) s->Bind(true, &ctx);
  if (AnyViewsBound)
    while (Simplify(&ctx)) {
    }
}

void TnxSqlBlock::Assign(TnxSqlNode* Source) {
  if (!dynamic_cast<TnxSqlBlock*>(Source)) RaiseNotCompatible(Source);
  TnxSqlStatementBlock::Assign(Source);
}

TnxSqlNode* TnxSqlBlock::Clone(TnxSqlNode* AParent) {
  auto* b = new TnxSqlBlock(AParent);
  b->Assign(this);
  return b;
}

bool TnxSqlBlock::WhereIsValidFilterStatement() {
  return FStatementList.size() == 1 && FStatementList[0]->WhereIsValidFilterStatement();
}

void TnxSqlBlock::BindWhere(TnxSqlContext* aContext) {
  if (!FStatementList.empty()) FStatementList[0]->BindWhere(aContext);
}

TnxSqlTriStateBool TnxSqlBlock::EvaluateWhere(TnxSqlContext* Context) {
  if (FStatementList.size() != 1) throw EnxInternalSQLException("Stand-alone SQL statement expected");
  return FStatementList[0]->EvaluateWhere(Context);
}

TVariant TnxSqlBlock::EvaluateFirst(TnxSqlContext* Context) {
  if (FStatementList.size() != 1) throw EnxInternalSQLException("Stand-alone SQL statement expected");
  return FStatementList[0]->EvaluateFirst(Context);
}

void TnxSqlBlock::SetParameter(std::int32_t Index, const TVariant& Value, TnxLocaleDescriptor* aLocale,
                               TnxFieldType aFieldType) {
  if (ParmCount == 0) throw EnxInternalSQLException("Error: Attempt to set parameter on non-parameterized query");
  if (!ParmList) ParmList = nxCreateTypedVariantList(ParmCount);
  if (Index < 0 || Index >= ParmCount) throw EnxInternalSQLException(Format("Parameter index out of range: %d", Index));
  ParmList->SetValue(Index, Value, aLocale, aFieldType, 0);
}

TVariant TnxSqlBlock::GetParameter(std::int32_t Index) {
  if (ParmCount == 0 || !ParmList)
    throw EnxInternalSQLException("Error: Attempt to get parameter on non-parameterized query");
  TVariantListEntry* e = ParmList->GetValuePtr(Index);
  return e ? e->V : TVariant::Null();
}

TVariantListEntry* TnxSqlBlock::ParameterEntry(std::int32_t Index) {
  return ParmList ? ParmList->GetValuePtr(Index) : nullptr;
}

bool TnxSqlBlock::FeatureEnabled(const std::string& FeatureName, bool DefaultValue) {
  if (!FFeatureSwitches) return DefaultValue;
  auto it = FFeatureSwitches->find(FeatureName);
  if (it == FFeatureSwitches->end()) return DefaultValue;
  if (it->second != DefaultValue)
    LogVerbose("Optional setting \"" + FeatureName + "\" explicitly changed to " + (it->second ? "True" : "False"));
  return it->second;
}

void TnxSqlBlock::SetFeatureSwitches(const std::map<std::string, bool, TnxSqlNameLess>* aList) {
  if (aList) FFeatureSwitches = std::make_unique<std::map<std::string, bool, TnxSqlNameLess>>(*aList);
}

void TnxSqlBlock::AddSwitch(const std::string& aGroup, const std::string& aItem, const std::string* aValue) {
  TnxSqlCustomSwitch s;
  s.SwitchGroup = aGroup;
  s.SwitchName = aItem;
  if (aValue) {
    s.SwitchValue = *aValue;
    s.HasValue = true;
  }
  Switches.push_back(s);
}

void TnxSqlBlock::Indent() { ++FIndentation; }
void TnxSqlBlock::Outdent() {
  if (FIndentation > 0) --FIndentation;
}

void TnxSqlBlock::LogNormal(const std::string& s) {
  if (!FLogging || !FLogList) return;
  FLogList->Add(s.empty() ? std::string(" ") : std::string(static_cast<std::size_t>(2 * FIndentation), ' ') + s);
}

void TnxSqlBlock::LogVerbose(const std::string& s) {
  if (FVerboseLogging) LogNormal(s);
}

void TnxSqlBlock::SetLogging(bool aValue) {
  if (aValue && !FLogList) {
    FLogList = std::make_unique<TnxSqlLogList>();
    FLogging = true;
    // A technical line: the version with a decimal point, whatever the user's number format.
    char version[32];
    std::snprintf(version, sizeof version, "%5.4f", nxServerVersion / 10000.0);
    FLogList->Add("Engine version: " + std::string(version) + " Korvi SQL engine");
  } else if (!aValue) {
    FLogList.reset();
    FLogging = false;
  }
}

void TnxSqlBlock::SetVerboseLogging(bool aValue) {
  FVerboseLogging = aValue;
  if (aValue) {
    SetLogging(true);
    LogNormal("Verbose=ON");
  }
}

std::string TnxSqlBlock::ToString() {
  std::string r;
  for (TnxSqlRootNode* s : FStatementList) r += s->ToString() + ";";
  return r;
}

bool TnxSqlBlock::Simplify(TnxSqlContext* Context) {
  bool any = false;
  std::int32_t counter = 0;
  LogVerbose("");
  for (TnxSqlRootNode* s : FStatementList) {
    if (!s->AllowSimplification()) continue;
    LogVerbose("");
    if (GetLogging()) LogVerbose("Simplifying: " + s->ToString() + ";");
    bool changed = false;
    while (s->Simplify(Context)) {
      changed = any = true;
      ++counter;
      if (GetLogging()) {
        LogVerbose("Simplification Loop " + std::to_string(counter));
        LogVerbose("New form:" + s->ToString() + ";");
        LogVerbose("");
      }
    }
    if (!changed) {
      LogVerbose("  no change");
      LogVerbose("");
    }
  }
  LogVerbose("");
  return any;
}

TnxErrorCode TnxSqlBlock::ApplySwitches() {
  for (const TnxSqlCustomSwitch& s : Switches) {
    TnxExtendableServerObject* owner = nullptr;
    if (OwnerStatement) {
      if (nxSqlSameText(s.SwitchGroup, "statement")) owner = OwnerStatement;
      else if (nxSqlSameText(s.SwitchGroup, "database")) owner = OwnerStatement->Database();
      else if (nxSqlSameText(s.SwitchGroup, "transcontext"))
        owner = OwnerStatement->Database() ? OwnerStatement->Database()->TransContext() : nullptr;
      else if (nxSqlSameText(s.SwitchGroup, "session")) owner = OwnerStatement->Session();
    }
    if (!owner) throw EnxSqlException(8712, Format("\"%s\" is not a valid option owner", s.SwitchGroup));
    TnxErrorCode r = s.HasValue ? owner->esoOptionSet(s.SwitchName, s.SwitchValue) : owner->esoOptionClear(s.SwitchName);
    if (r != 0) return r;
  }
  return 0;
}

TnxErrorCode TnxSqlBlock::Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                                  std::int32_t& RowsAffected, std::int32_t& RecordsRead) {
  snBeginUse();
  struct TEnd {
    TnxSqlLockNode* N;
    ~TEnd() { N->snEndUse(); }
  } end{this};
  TnxErrorCode result = 0;
  RowsAffected = 0;
  result = ApplySwitches();
  if (result != 0) return result;
  if (TimeoutValue != -1) nxSetThreadTimeout(static_cast<std::uint32_t>(TimeoutValue), true);
  StartDateTime = Now();
  StartDate = std::floor(StartDateTime);
  StartTime = StartDateTime - StartDate;
  Context->RowsAffected = 0;
  Context->RowsRead = 0;
  bool autoCommit = false, noProcessing = false;
  if (OwnerStatement) {
    std::string v;
    if (OwnerStatement->esoOptionGetEffective("AUTOCOMMITONDDL", v) == 0 && !v.empty() && v[0] != '0') autoCommit = true;
    v.clear();
    if (OwnerStatement->esoOptionGetEffective("NO_PROCESSING", v) == 0 && v == "1") noProcessing = true;
  }
  struct TNoProcessing {
    bool On;
    explicit TNoProcessing(bool aOn) : On(aOn) {
      if (On) ++NoProcessingCount;
    }
    ~TNoProcessing() {
      if (On) --NoProcessingCount;
    }
  } np(noProcessing);

  TnxSqlDatabaseProxy* db = Context->DatabaseProxy();
  auto kindOf = [&](TnxSqlRootNode* s) { return TransactionKindOf ? TransactionKindOf(s) : tskNone; };
  std::int32_t startLevel = 0;
  if (db && db->ServerDatabase()) {
    std::int32_t level = 0;
    startLevel = db->ServerDatabase()->TransactionGetLevel(level) == DBIERR_NOACTIVETRAN ? 0 : 1;
  }
  if (!autoCommit) {
    std::int32_t level = startLevel;
    for (TnxSqlRootNode* s : FStatementList) {
      TnxSqlTransactionStatementKind k = kindOf(s);
      if (k == tskBegin) ++level;
      else if (k == tskCommit || k == tskRollback) --level;
      else if (s->IsDDLStatement() && level > 0)
        throw EnxInternalSQLException("DDL statements cannot execute while a transaction is active");
    }
  }
  try {
    std::int32_t level = startLevel;
    for (std::size_t i = 0; i < FStatementList.size(); ++i) {
      TnxSqlRootNode* s = FStatementList[i];
      nxCheckThreadTimeout();
      bool committed = false;
      TnxSqlTransactionStatementKind k = kindOf(s);
      if (autoCommit) {
        if (k == tskBegin) ++level;
        else if (k == tskCommit || k == tskRollback) --level;
        else if (s->IsDDLStatement() && level > 0 && db) {
          db->Commit();
          committed = true;
        }
      }
      if (s->NeedsUnbinding())
        for (std::size_t j = i; j-- > 0;) FStatementList[j]->Unbind();
      RowsAffected = 0;
      RecordsRead = 0;
      std::uint32_t started = 0;
      if (GetLogging()) {
        LogNormal(std::string(62, '='));
        LogNormal("Executing " + s->ToString() + ";");
        started = MilliTicks();
      }
      Context->UpdateTime();
      result = s->Execute(Context, aLiveResult, aCursor, RecordsRead, RowsAffected);
      Context->RowsAffected = RowsAffected;
      Context->RowsRead = RecordsRead;
      if (GetLogging()) {
        LogNormal(Format("Rows read:%d Affected:%d", RecordsRead, RowsAffected));
        LogNormal(Format("Elapsed time (ms):%d", static_cast<std::int32_t>(MilliTicks() - started)));
      }
      if (result != 0) break;
      if (committed && db) db->StartTransaction(false, false, false);
    }
  } catch (...) {
    if (db && db->ExplicitTransInProgress()) {
      try {
        db->AbortTransaction();
      } catch (...) {
      }
      db->SetExplicitTransInProgress(false);
    }
    if (noProcessing) Unbind();
    throw;
  }
  if (noProcessing) Unbind();
  return result;
}

// ---- SET PASSWORDS ------------------------------------------------------------------------------------

void TnxSqlSetPasswords::AddPassword(const std::string& PW) {
  if (!FPasswordList) FPasswordList = std::make_unique<std::vector<std::string>>();
  FPasswordList->push_back(PW);
}

void TnxSqlSetPasswords::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlSetPasswords*>(Source);
  if (!s) RaiseNotCompatible(Source);
  FMode = s->FMode;
  FPasswordList = s->FPasswordList ? std::make_unique<std::vector<std::string>>(*s->FPasswordList) : nullptr;
}

TnxSqlNode* TnxSqlSetPasswords::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlSetPasswords(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlSetPasswords::Equals(TnxSqlNode* ANode) {
  auto* o = dynamic_cast<TnxSqlSetPasswords*>(ANode);
  if (!o || o->FMode != FMode) return false;
  if (!FPasswordList || !o->FPasswordList) return !FPasswordList && !o->FPasswordList;
  return *FPasswordList == *o->FPasswordList;
}

void TnxSqlSetPasswords::Bind(bool Prebinding, TnxSqlContext* Context) {
  // At prepare time only the leading statements act (through ExecuteDirect); a later one acts
  // when it is bound for its execution.
  if (Prebinding) return;
  TnxSqlDatabaseProxy* db = Context ? Context->DatabaseProxy() : Database();
  if (!db) return;
  static const std::vector<std::string> none;
  const std::vector<std::string>& list = FPasswordList ? *FPasswordList : none;
  switch (FMode) {
    case spRemoveAll: db->RemoveAllPasswords(); break;
    case spRemoveList: db->RemovePasswords(list); break;
    case spReplaceWithList:
      db->RemoveAllPasswords();
      db->AddPasswords(list);
      break;
    case spAddList: db->AddPasswords(list); break;
  }
}

TnxErrorCode TnxSqlSetPasswords::ExecuteDirect(TnxAbstractDatabase* aDatabase) {
  TnxAbstractSession* s = aDatabase ? aDatabase->Session() : nullptr;
  if (!s) return 0;
  static const std::vector<std::string> none;
  const std::vector<std::string>& list = FPasswordList ? *FPasswordList : none;
  switch (FMode) {
    case spRemoveAll: s->PasswordRemoveAll(); break;
    case spAddList:
      for (const auto& p : list) s->PasswordAdd(p);
      break;
    case spRemoveList:
      for (const auto& p : list) s->PasswordRemove(p);
      break;
    case spReplaceWithList:
      s->PasswordRemoveAll();
      for (const auto& p : list) s->PasswordAdd(p);
      break;
  }
  return 0;
}

std::string TnxSqlSetPasswords::ToString() {
  std::string r = "SET PASSWORDS";
  if (FPasswordList && !FPasswordList->empty()) {
    if (FMode == spAddList) r += " ADD";
    else if (FMode == spRemoveList) r += " REMOVE";
    for (std::size_t i = 0; i < FPasswordList->size(); ++i) r += (i ? ", " : " ") + std::string("'***'");
  }
  return r;
}

void TnxSqlSetPasswords::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteInt(FMode);
  Stream.WriteInt(FPasswordList ? static_cast<std::int32_t>(FPasswordList->size()) : 0);
  if (FPasswordList)
    for (const auto& p : *FPasswordList) Stream.WriteLString(p);
}

void TnxSqlSetPasswords::LoadFromStream(TnxSqlPSMReader& Stream) {
  std::int32_t mode = Stream.ReadInt();
  if (mode < spRemoveAll || mode > spReplaceWithList)
    throw EnxInternalSQLException("Stored-routine stream: invalid SET PASSWORDS mode");
  FMode = static_cast<TnxSqlSetPasswordsMode>(mode);
  std::int32_t n = Stream.ReadInt();
  if (n < 0) throw EnxInternalSQLException("Stored-routine stream: invalid password count");
  FPasswordList.reset();
  for (std::int32_t i = 0; i < n; ++i) AddPassword(Stream.ReadLString());
}

// ---- Registration -------------------------------------------------------------------------------------

void nxSqlRegisterRuntimeNodes() {
  static std::once_flag once;
  std::call_once(once, [] {
    nxSqlRegisterNode<TnxSqlBlock>();
    nxSqlRegisterNode<TnxSqlColumn>();
    nxSqlRegisterNode<TnxSqlInsertItem>();
    nxSqlRegisterNode<TnxSqlNodeList>();
    nxSqlRegisterNode<TnxSqlSetPasswords>();
    nxSqlRegisterNode<TnxSqlStatementBlock>();
    nxSqlRegisterNode<TnxSqlBaseColumn>();
    nxSqlRegisterNode<TnxSqlFieldRef>();
  });
}

namespace {
// The unit registers its classes when the program starts.
const int RuntimeNodesRegistered = (nxSqlRegisterRuntimeNodes(), 0);
}  // namespace

}  // namespace korvi

namespace korvi {
// A statement's execution starts with the calling thread's no-processing counter at 0.
void nxSqlResetNoProcessing() { NoProcessingCount = 0; }
}  // namespace korvi
