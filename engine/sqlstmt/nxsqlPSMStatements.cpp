// DECLARE, SET, IF, WHILE, REPEAT, LEAVE, ITERATE and RETURN.

#include "engine/sqlstmt/nxsqlPSMStatements.h"

#include "engine/sqlstmt/nxsqlPSMTry.h"
#include "rtl/CodePage.h"
#include "rtl/Format.h"

namespace korvi {

namespace {
std::string ProcNodeText(TnxSqlNode* aNode) { return aNode ? aNode->ToString() : std::string(); }

// Pushes a scope for the life of the guard and pops it on every path.
struct TProcScopeGuard {
  TProcScopeGuard(TnxSqlContext* aContext, TnxSqlExecScope& aScope) : Context(aContext) {
    Context->PushExecScope(aScope);
  }
  ~TProcScopeGuard() { Context->PopExecScope(false); }
  TnxSqlContext* Context;
};

TnxErrorCode ProcRunBlock(TnxSqlContext* Context, TnxSqlExecScope& aScope, TnxSqlStatementBlock* aBlock,
                          TnxSqlDatabaseProxy* aDatabase, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                          std::int32_t& RecordsRead, std::int32_t& RowsAffected) {
  aScope.Reset();
  TProcScopeGuard guard(Context, aScope);
  if (!aBlock) return 0;
  if (aDatabase) aBlock->SetDatabase(aDatabase);
  return aBlock->Execute(Context, aLiveResult, aCursor, RecordsRead, RowsAffected);
}

// Marks a statement in use for the life of the guard.
struct TDMLReturnUse {
  explicit TDMLReturnUse(TnxSqlLockNode* aNode) : Node(aNode) { Node->snBeginUse(); }
  ~TDMLReturnUse() { Node->snEndUse(); }
  TnxSqlLockNode* Node;
};

bool ProcIsTrue(TnxSqlCondExp* aCond, TnxSqlContext* Context) { return aCond && aCond->AsBoolean(Context) == tsbTrue; }

TnxSqlDefaultType ProcReadDefaultType(TnxSqlPSMReader& Stream) {
  return static_cast<TnxSqlDefaultType>(nxSqlReadEnum(Stream, dtCurrentUser, "default kind"));
}
}  // namespace

TnxSqlNode* TnxPSMSqlStatementBlock::Clone(TnxSqlNode* AParent) {
  auto* b = new TnxPSMSqlStatementBlock(AParent);
  b->Assign(this);
  return b;
}

// ---- Loops -------------------------------------------------------------------------------------------

TnxSqlLoopStatement::~TnxSqlLoopStatement() {
  delete FCond;
  delete FBlock;
}

void TnxSqlLoopStatement::Assign(TnxSqlNode* Source) {
  if (!nxSqlSameClass(this, Source)) RaiseNotCompatible(Source);
  auto* s = static_cast<TnxSqlLoopStatement*>(Source);
  SetCond(nxSqlCloneOf(s->FCond, this));
  SetBlock(nxSqlCloneOf(s->FBlock, this));
}

bool TnxSqlLoopStatement::Equals(TnxSqlNode* ANode) {
  if (!nxSqlSameClass(this, ANode)) return false;
  auto* s = static_cast<TnxSqlLoopStatement*>(ANode);
  return NodesIdentical(FCond, s->FCond) && NodesIdentical(FBlock, s->FBlock);
}

void TnxSqlLoopStatement::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  if (FCond) FCond->Traverse(Callback, UserData, IncludeNested);
  if (FBlock) FBlock->Traverse(Callback, UserData, IncludeNested);
}

void TnxSqlLoopStatement::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteNode(FCond);
  Stream.WriteNode(FBlock);
}

void TnxSqlLoopStatement::LoadFromStream(TnxSqlPSMReader& Stream) {
  SetCond(nxSqlReadNodeOf<TnxSqlCondExp>(Stream, this));
  SetBlock(nxSqlReadNodeOf<TnxSqlStatementBlock>(Stream, this));
}

void TnxSqlLoopStatement::Bind(bool Prebinding, TnxSqlContext* Context) {
  if (FBlock) FBlock->Bind(Prebinding, Context);
}

void TnxSqlLoopStatement::Unbind() {
  if (FCond) FCond->Unbind();
  if (FBlock) FBlock->Unbind();
}

bool TnxSqlLoopStatement::Simplify(TnxSqlContext* Context) {
  bool changed = FCond && FCond->Simplify(Context);
  if (FBlock && FBlock->Simplify(Context)) changed = true;
  return changed;
}

bool TnxSqlLoopStatement::RefersTo(const std::string& aTableName) {
  return (FCond && FCond->RefersTo(aTableName)) || (FBlock && FBlock->RefersTo(aTableName));
}

bool TnxSqlLoopStatement::RefersTo2(const std::string& aTableName, const std::string& aColumnName) {
  return (FCond && FCond->RefersTo2(aTableName, aColumnName)) || (FBlock && FBlock->RefersTo2(aTableName, aColumnName));
}

void TnxSqlLoopStatement::SetDatabase(TnxSqlDatabaseProxy* aValue) {
  TnxPSMSqlStatementBlock::SetDatabase(aValue);
  if (FBlock) FBlock->SetDatabase(aValue);
}

TnxSqlNode* TnxSqlWHILE::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlWHILE(AParent);
  n->Assign(this);
  return n;
}

std::string TnxSqlWHILE::ToString() { return "WHILE " + ProcNodeText(FCond) + " DO " + ProcNodeText(FBlock) + " END WHILE"; }

TnxErrorCode TnxSqlWHILE::Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                                  std::int32_t& RecordsRead, std::int32_t& RowsAffected) {
  TnxSqlExecScope scope(estLoop);
  TnxErrorCode result = 0;
  while (ProcIsTrue(FCond, Context)) {
    result = ProcRunBlock(Context, scope, FBlock, FDatabase, aLiveResult, aCursor, RecordsRead, RowsAffected);
    if (result != 0 || scope.FBreakCalled) break;
  }
  return result;
}

TnxSqlNode* TnxSqlREPEAT::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlREPEAT(AParent);
  n->Assign(this);
  return n;
}

std::string TnxSqlREPEAT::ToString() {
  return " REPEAT " + ProcNodeText(FBlock) + " UNTIL " + ProcNodeText(FCond) + " END REPEAT";
}

TnxErrorCode TnxSqlREPEAT::Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                                   std::int32_t& RecordsRead, std::int32_t& RowsAffected) {
  TnxSqlExecScope scope(estLoop);
  for (;;) {
    TnxErrorCode result =
        ProcRunBlock(Context, scope, FBlock, FDatabase, aLiveResult, aCursor, RecordsRead, RowsAffected);
    if (result != 0) return result;
    if (scope.FBreakCalled) return 0;
    if (ProcIsTrue(FCond, Context)) return 0;
  }
}

// ---- IF ----------------------------------------------------------------------------------------------------

TnxSqlElseIfBlock::~TnxSqlElseIfBlock() {
  delete FCondition;
  delete FBlock;
}

void TnxSqlElseIfBlock::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlElseIfBlock*>(Source);
  if (!s) RaiseNotCompatible(Source);
  SetCondition(nxSqlCloneOf(s->FCondition, this));
  SetBlock(nxSqlCloneOf(s->FBlock, this));
}

TnxSqlNode* TnxSqlElseIfBlock::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlElseIfBlock(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlElseIfBlock::Equals(TnxSqlNode* ANode) {
  if (!nxSqlSameClass(this, ANode)) return false;
  auto* s = static_cast<TnxSqlElseIfBlock*>(ANode);
  return NodesIdentical(FCondition, s->FCondition) && NodesIdentical(FBlock, s->FBlock);
}

std::string TnxSqlElseIfBlock::ToString() {
  return " ELSEIF " + ProcNodeText(FCondition) + " THEN " + ProcNodeText(FBlock);
}

void TnxSqlElseIfBlock::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  if (FCondition) FCondition->Traverse(Callback, UserData, IncludeNested);
  if (FBlock) FBlock->Traverse(Callback, UserData, IncludeNested);
}

void TnxSqlElseIfBlock::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteNode(FCondition);
  Stream.WriteNode(FBlock);
}

void TnxSqlElseIfBlock::LoadFromStream(TnxSqlPSMReader& Stream) {
  SetCondition(nxSqlReadNodeOf<TnxSqlCondExp>(Stream, this));
  SetBlock(nxSqlReadNodeOf<TnxSqlStatementBlock>(Stream, this));
}

TnxSqlIfStatement::~TnxSqlIfStatement() { Clear(); }

void TnxSqlIfStatement::Clear() {
  nxSqlReplace(FCondition, static_cast<TnxSqlCondExp*>(nullptr));
  nxSqlReplace(FBlock1, static_cast<TnxSqlStatementBlock*>(nullptr));
  nxSqlReplace(FBlock2, static_cast<TnxSqlStatementBlock*>(nullptr));
  nxSqlFreeNodes(FElseIfBlocks);
}

TnxSqlElseIfBlock* TnxSqlIfStatement::AddElseIfBlock(TnxSqlCondExp* Cond, TnxSqlStatementBlock* Block) {
  auto* e = new TnxSqlElseIfBlock(this);
  e->FCondition = Cond;
  e->FBlock = Block;
  FElseIfBlocks.push_back(e);
  return e;
}

void TnxSqlIfStatement::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlIfStatement*>(Source);
  if (!s) RaiseNotCompatible(Source);
  Clear();
  FCondition = nxSqlCloneOf(s->FCondition, this);
  FBlock1 = nxSqlCloneOf(s->FBlock1, this);
  FBlock2 = nxSqlCloneOf(s->FBlock2, this);
  nxSqlCloneNodes(s->FElseIfBlocks, this, FElseIfBlocks);
}

TnxSqlNode* TnxSqlIfStatement::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlIfStatement(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlIfStatement::Equals(TnxSqlNode* ANode) {
  if (!nxSqlSameClass(this, ANode)) return false;
  auto* s = static_cast<TnxSqlIfStatement*>(ANode);
  return NodesIdentical(FCondition, s->FCondition) && NodesIdentical(FBlock1, s->FBlock1) &&
         NodesIdentical(FBlock2, s->FBlock2) && nxSqlNodesEqual(FElseIfBlocks, s->FElseIfBlocks);
}

std::string TnxSqlIfStatement::ToString() {
  std::string s = "IF " + ProcNodeText(FCondition) + " THEN " + ProcNodeText(FBlock1);
  for (TnxSqlElseIfBlock* e : FElseIfBlocks) s += e->ToString();
  if (FBlock2) s += " ELSE " + FBlock2->ToString();
  return s + " END IF";
}

void TnxSqlIfStatement::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  if (FCondition) FCondition->Traverse(Callback, UserData, IncludeNested);
  if (FBlock1) FBlock1->Traverse(Callback, UserData, IncludeNested);
  if (FBlock2) FBlock2->Traverse(Callback, UserData, IncludeNested);
  for (TnxSqlElseIfBlock* e : FElseIfBlocks) e->Traverse(Callback, UserData, IncludeNested);
}

void TnxSqlIfStatement::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteNode(FCondition);
  nxSqlWriteOptNode(Stream, FBlock1);
  nxSqlWriteOptNode(Stream, FBlock2);
  nxSqlWriteNodes(Stream, FElseIfBlocks);
}

void TnxSqlIfStatement::LoadFromStream(TnxSqlPSMReader& Stream) {
  Clear();
  FCondition = nxSqlReadNodeOf<TnxSqlCondExp>(Stream, this);
  FBlock1 = nxSqlReadOptNodeOf<TnxSqlStatementBlock>(Stream, this);
  FBlock2 = nxSqlReadOptNodeOf<TnxSqlStatementBlock>(Stream, this);
  nxSqlReadNodes(Stream, this, FElseIfBlocks);
}

void TnxSqlIfStatement::Bind(bool Prebinding, TnxSqlContext* Context) {
  if (FBlock1) FBlock1->Bind(Prebinding, Context);
  if (FBlock2) FBlock2->Bind(Prebinding, Context);
  for (TnxSqlElseIfBlock* e : FElseIfBlocks)
    if (e->FBlock) e->FBlock->Bind(Prebinding, Context);
}

void TnxSqlIfStatement::Unbind() {
  if (FCondition) FCondition->Unbind();
  if (FBlock1) FBlock1->Unbind();
  if (FBlock2) FBlock2->Unbind();
  for (TnxSqlElseIfBlock* e : FElseIfBlocks) {
    if (e->FCondition) e->FCondition->Unbind();
    if (e->FBlock) e->FBlock->Unbind();
  }
}

bool TnxSqlIfStatement::Simplify(TnxSqlContext* Context) {
  bool changed = FCondition && FCondition->Simplify(Context);
  if (FBlock1 && FBlock1->Simplify(Context)) changed = true;
  if (FBlock2 && FBlock2->Simplify(Context)) changed = true;
  return changed;
}

bool TnxSqlIfStatement::RefersTo(const std::string& aTableName) {
  if (FCondition && FCondition->RefersTo(aTableName)) return true;
  if (FBlock1 && FBlock1->RefersTo(aTableName)) return true;
  for (TnxSqlElseIfBlock* e : FElseIfBlocks)
    if ((e->FCondition && e->FCondition->RefersTo(aTableName)) || (e->FBlock && e->FBlock->RefersTo(aTableName)))
      return true;
  return FBlock2 && FBlock2->RefersTo(aTableName);
}

bool TnxSqlIfStatement::RefersTo2(const std::string& aTableName, const std::string& aColumnName) {
  if (FCondition && FCondition->RefersTo2(aTableName, aColumnName)) return true;
  if (FBlock1 && FBlock1->RefersTo2(aTableName, aColumnName)) return true;
  for (TnxSqlElseIfBlock* e : FElseIfBlocks)
    if ((e->FCondition && e->FCondition->RefersTo2(aTableName, aColumnName)) ||
        (e->FBlock && e->FBlock->RefersTo2(aTableName, aColumnName)))
      return true;
  return FBlock2 && FBlock2->RefersTo2(aTableName, aColumnName);
}

void TnxSqlIfStatement::SetDatabase(TnxSqlDatabaseProxy* aValue) {
  TnxSqlRootNode::SetDatabase(aValue);
  if (FBlock1) FBlock1->SetDatabase(aValue);
  if (FBlock2) FBlock2->SetDatabase(aValue);
  for (TnxSqlElseIfBlock* e : FElseIfBlocks)
    if (e->FBlock) e->FBlock->SetDatabase(aValue);
}

TnxErrorCode TnxSqlIfStatement::Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                                        std::int32_t& RecordsRead, std::int32_t& RowsAffected) {
  TnxSqlExecScope scope(estBlock);
  if (ProcIsTrue(FCondition, Context))
    return ProcRunBlock(Context, scope, FBlock1, FDatabase, aLiveResult, aCursor, RecordsRead, RowsAffected);
  for (TnxSqlElseIfBlock* e : FElseIfBlocks)
    if (ProcIsTrue(e->FCondition, Context))
      return ProcRunBlock(Context, scope, e->FBlock, FDatabase, aLiveResult, aCursor, RecordsRead, RowsAffected);
  if (FBlock2) return ProcRunBlock(Context, scope, FBlock2, FDatabase, aLiveResult, aCursor, RecordsRead, RowsAffected);
  return 0;
}

// ---- DECLARE -------------------------------------------------------------------------------------------------

void TnxSqlDECLAREStatement::Clear() {
  nxSqlFreeParmDefs(FLocalList);
  nxSqlReplace(FCursorSelect, static_cast<TnxSqlSELECT*>(nullptr));
}

void TnxSqlDECLAREStatement::AddLocal(const std::string& ParamName, TnxFieldType DataType,
                                      std::int32_t DecimalPlaces, std::int32_t Size, const std::string& CharacterSet,
                                      std::int32_t CodePage, const std::string& CollationName, std::int32_t Locale,
                                      TnxSqlDefaultType aDefaultType, TnxSqlLiteral* aDefaultValue) {
  FLocalList.push_back(new TnxSqlParmDef(ParamName, DataType, DecimalPlaces, Size, CharacterSet, CodePage,
                                         CollationName, Locale, pmInOut, aDefaultType, aDefaultValue));
}

void TnxSqlDECLAREStatement::AddLocal(const std::string& ParamName, TnxSqlSELECT* aCursorSelect) {
  if (aCursorSelect != FCursorSelect) SetCursorSelect(aCursorSelect);
  FLocalList.push_back(new TnxSqlParmDef(ParamName, aCursorSelect));
}

void TnxSqlDECLAREStatement::AddLocals(const std::vector<std::string>& Names, TnxFieldType DataType,
                                       std::int32_t DecimalPlaces, std::int32_t Size,
                                       const std::string& CharacterSet, std::int32_t CodePage,
                                       const std::string& CollationName, std::int32_t Locale,
                                       TnxSqlDefaultType aDefaultType, TnxSqlLiteral* aDefaultValue) {
  std::unique_ptr<TnxSqlLiteral> literal(aDefaultValue);
  if (FCursorSelect) {
    if (Names.size() > 1) throw EnxSqlPSMException("DECLARE CURSOR must have only one local name");
    if (!Names.empty()) AddLocal(Names[0], FCursorSelect);
    return;
  }
  for (const std::string& name : Names)
    AddLocal(name, DataType, DecimalPlaces, Size, CharacterSet, CodePage, CollationName, Locale, aDefaultType,
             nxSqlCloneOf(literal.get(), static_cast<TnxSqlNode*>(nullptr)));
}

void TnxSqlDECLAREStatement::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlDECLAREStatement*>(Source);
  if (!s) RaiseNotCompatible(Source);
  Clear();
  FCursorSelect = nxSqlCloneOf(s->FCursorSelect, this);
  for (TnxSqlParmDef* p : s->FLocalList) {
    if (p->FCursorSelect) {
      FLocalList.push_back(new TnxSqlParmDef(p->FNameStr, FCursorSelect));
    } else {
      FLocalList.push_back(p->Clone());
    }
  }
}

TnxSqlNode* TnxSqlDECLAREStatement::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlDECLAREStatement(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlDECLAREStatement::Equals(TnxSqlNode* ANode) {
  if (!nxSqlSameClass(this, ANode)) return false;
  auto* s = static_cast<TnxSqlDECLAREStatement*>(ANode);
  return nxSqlParmDefsEqual(FLocalList, s->FLocalList) && NodesIdentical(FCursorSelect, s->FCursorSelect);
}

std::string TnxSqlDECLAREStatement::ToString() {
  if (FLocalList.empty()) return "DECLARE ";
  const TnxSqlParmDef* d = FLocalList.front();
  if (d->CursorSelect()) return "DECLARE " + d->FNameStr + " CURSOR FOR " + d->CursorSelect()->ToString();
  // Names of one type and default are declared together, as the text wrote them; locals that
  // differ (older stored forms) are declared one by one.
  bool same = true;
  for (const TnxSqlParmDef* l : FLocalList)
    if (l->DataType() != d->DataType() || l->Size() != d->Size() || l->Decimals() != d->Decimals() ||
        l->DefaultType() != d->DefaultType())
      same = false;
  if (!same) {
    std::string all;
    for (const TnxSqlParmDef* l : FLocalList) all += (all.empty() ? "" : "; ") + DeclareText(l->FNameStr, l);
    return all;
  }
  std::string names;
  for (std::size_t i = 0; i < FLocalList.size(); ++i) names += (i ? ", " : "") + FLocalList[i]->FNameStr;
  return DeclareText(names, d);
}

std::string TnxSqlDECLAREStatement::DeclareText(const std::string& aNames, const TnxSqlParmDef* d) {
  std::string s = "DECLARE " + aNames + nxSqlFieldTypeText(d->DataType(), d->Decimals(), d->Size());
  switch (d->DefaultType()) {
    case dtLiteral: {
      std::string v = d->DefaultValue() ? d->DefaultValue()->ToString() : std::string("NULL");
      return s + " DEFAULT" + (v.empty() || v[0] != ' ' ? " " : "") + v;
    }
    case dtEmpty: return s + " DEFAULT EMPTY";
    case dtDate: return s + " DEFAULT CURRENT_DATE";
    case dtTime: return s + " DEFAULT CURRENT_TIME";
    case dtDateTime: return s + " DEFAULT CURRENT_TIMESTAMP";
    case dtNewGuid: return s + " DEFAULT NEWGUID";
    case dtCurrentUser: return s + " DEFAULT CURRENT_USER";
    default: return s;
  }
}

void TnxSqlDECLAREStatement::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  if (FCursorSelect) FCursorSelect->Traverse(Callback, UserData, IncludeNested);
}

namespace {
constexpr std::int32_t DeclareLayoutCurrent = -3;
constexpr std::int32_t DeclareLayoutOneCursor = -2;
}  // namespace

void TnxSqlDECLAREStatement::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteInt(DeclareLayoutCurrent);
  Stream.WriteInt(LocalCount());
  for (TnxSqlParmDef* p : FLocalList) {
    Stream.WriteLString(p->FNameStr);
    Stream.WriteInt(p->FDataType);
    Stream.WriteInt(p->FDecimals);
    Stream.WriteInt(p->FSize);
    Stream.WriteLString(p->FCharacterSet);
    Stream.WriteLString(p->FCollationName);
    Stream.WriteInt(p->FLocale);
    Stream.WriteInt(p->FCodePage);
    Stream.WriteInt(p->FDefaultType);
    nxSqlWriteOptNode(Stream, p->FDefaultValue);
    nxSqlWriteOptNode(Stream, p->FCursorSelect);
  }
}

void TnxSqlDECLAREStatement::LoadFromStream(TnxSqlPSMReader& Stream) {
  Clear();
  std::int32_t layout = Stream.ReadInt();
  std::int32_t count;
  if (layout >= 0) {
    count = layout;
    if (count > 1000000) throw EnxInternalSQLException("Stored-routine stream: invalid local count");
  } else if (layout == DeclareLayoutCurrent || layout == DeclareLayoutOneCursor) {
    count = nxSqlReadCount(Stream);
  } else {
    throw EnxInternalSQLException("Stored-routine stream: unknown DECLARE layout");
  }
  for (std::int32_t i = 0; i < count; ++i) {
    std::string name = Stream.ReadLString();
    TnxFieldType type = static_cast<TnxFieldType>(nxSqlReadEnum(Stream, nxtLastFieldType, "field type"));
    std::int32_t decimals = Stream.ReadInt();
    std::int32_t size = Stream.ReadInt();
    std::string charset = Stream.ReadLString();
    std::string collation = Stream.ReadLString();
    std::int32_t locale = Stream.ReadInt();
    std::int32_t codepage = Stream.ReadInt();
    TnxSqlDefaultType defaultType = ProcReadDefaultType(Stream);
    TnxSqlLiteral* literal = nxSqlReadOptNodeOf<TnxSqlLiteral>(Stream, nullptr);
    TnxSqlSELECT* cursor = nullptr;
    if (layout == DeclareLayoutCurrent) {
      try {
        cursor = nxSqlReadOptNodeOf<TnxSqlSELECT>(Stream, this);
      } catch (...) {
        delete literal;
        throw;
      }
    }
    if (cursor) {
      delete literal;
      // One DECLARE holds at most one cursor.
      if (FCursorSelect) {
        delete cursor;
        throw EnxSqlPSMException("DECLARE CURSOR must have only one local name");
      }
      AddLocal(name, cursor);
    } else {
      AddLocal(name, type, decimals, size, charset, codepage, collation, locale, defaultType, literal);
    }
  }
  if (layout == DeclareLayoutOneCursor) {
    // The older cursor layout: one optional query after the locals, declaring a cursor named like
    // the last local.
    TnxSqlSELECT* cursor = nxSqlReadOptNodeOf<TnxSqlSELECT>(Stream, this);
    if (cursor) {
      if (FLocalList.empty()) {
        delete cursor;
        throw EnxInternalSQLException("Stored-routine stream: cursor without a name");
      }
      AddLocal(FLocalList.back()->FNameStr, cursor);
    }
  }
}

void TnxSqlDECLAREStatement::Bind(bool Prebinding, TnxSqlContext* Context) {
  if (FCursorSelect && !Prebinding) FCursorSelect->Bind(Prebinding, Context);
}

void TnxSqlDECLAREStatement::Unbind() {
  if (FCursorSelect) FCursorSelect->Unbind();
}

bool TnxSqlDECLAREStatement::Simplify(TnxSqlContext* Context) { return FCursorSelect && nxSqlQuerySimplify(FCursorSelect, Context); }

bool TnxSqlDECLAREStatement::RefersTo(const std::string& aTableName) {
  return FCursorSelect && nxSqlQueryRefersTo(FCursorSelect, aTableName);
}

bool TnxSqlDECLAREStatement::RefersTo2(const std::string& aTableName, const std::string& aColumnName) {
  return FCursorSelect && nxSqlQueryRefersTo2(FCursorSelect, aTableName, aColumnName);
}

TnxErrorCode TnxSqlDECLAREStatement::Execute(TnxSqlContext* Context, bool&, TnxAbstractCursor*&, std::int32_t&,
                                             std::int32_t&) {
  // Typed variables exist from the start of the call; a cursor lends its query to its variable.
  if (!FCursorSelect || !Context) return 0;
  for (TnxSqlParmDef* p : FLocalList) {
    if (!p->FCursorSelect) continue;
    TnxSqlLocalDefinition* def = nullptr;
    Context->LookUpLocal(p->FNameStr, def);
    if (auto* parm = dynamic_cast<TnxSqlParmDef*>(def)) {
      FCursorSelect->Unbind();
      parm->SetCursorSelect(FCursorSelect);
      // Each run of the declaration starts with the cursor closed.
      parm->CursorTable = nullptr;
      parm->CursorFetched = false;
    }
  }
  return 0;
}

// ---- SET ------------------------------------------------------------------------------------------------------

void TnxSqlSETStatement::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlSETStatement*>(Source);
  if (!s) RaiseNotCompatible(Source);
  FTarget.Load(s->TargetStr());
  FTargetAlias.Load(s->TargetAliasStr());
  FValueSourceType = s->FValueSourceType;
  FIsNew = s->FIsNew;
  SetSource(nxSqlCloneOf(s->FSource, this));
}

TnxSqlNode* TnxSqlSETStatement::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlSETStatement(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlSETStatement::Equals(TnxSqlNode* ANode) {
  if (!nxSqlSameClass(this, ANode)) return false;
  auto* s = static_cast<TnxSqlSETStatement*>(ANode);
  return nxSqlSameText(TargetStr(), s->TargetStr()) && nxSqlSameText(TargetAliasStr(), s->TargetAliasStr()) &&
         FIsNew == s->FIsNew && FValueSourceType == s->FValueSourceType && NodesIdentical(FSource, s->FSource);
}

std::string TnxSqlSETStatement::ToString() {
  std::string alias = TargetAliasStr();
  return "SET " + (alias.empty() ? std::string() : alias + ".") + TargetStr() + " = " +
         (FSource ? FSource->ToString() : std::string(FValueSourceType == vstDefault ? " DEFAULT" : " NULL"));
}

void TnxSqlSETStatement::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  if (FSource) FSource->Traverse(Callback, UserData, IncludeNested);
}

void TnxSqlSETStatement::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteLString(TargetStr());
  Stream.WriteInt(FValueSourceType);
  nxSqlWriteOptNode(Stream, FSource);
  Stream.WriteBool(FIsNew);
  Stream.WriteLString(TargetAliasStr());
}

void TnxSqlSETStatement::LoadFromStream(TnxSqlPSMReader& Stream) {
  FTarget.Load(Stream.ReadLString());
  FValueSourceType = static_cast<TnxSqlValueSourceType>(nxSqlReadEnum(Stream, vstExpression, "value source"));
  SetSource(nxSqlReadOptNodeOf<TnxSqlCondExp>(Stream, this));
  FIsNew = Stream.ReadBool();
  FTargetAlias.Load(Stream.ReadLString());
}

namespace {
bool ProcIsCharacterType(TnxFieldType t) {
  return t == nxtChar || t == nxtWideChar || t == nxtShortString || t == nxtNullString || t == nxtWideString;
}
}  // namespace

TnxSqlFieldProxy* TnxSqlSETStatement::BindTargetColumn(TnxSqlContext* Context) {
  bool outer = false;
  TnxSqlNode* p = Parent();
  if (!p) return nullptr;
  return p->BindColumn(Context, false, "", TargetAliasStr(), TargetStr(), FTarget.Location(), this, bsNormal, outer,
                       true);
}

TnxErrorCode TnxSqlSETStatement::Execute(TnxSqlContext* Context, bool&, TnxAbstractCursor*&, std::int32_t&,
                                         std::int32_t&) {
  if (!Context) throw EnxSqlPSMException("SET may not appear in a non-function block");
  bool qualified = !FTargetAlias.Empty();
  if (!FSource || FValueSourceType == vstNull) {
    if (qualified) {
      if (TnxSqlFieldProxy* f = BindTargetColumn(Context)) f->SetFieldToNull();
      else throw EnxSqlPSMException(Format("Cannot bind field in %s", ToString()));
    } else {
      Context->SetValue(TargetStr(), TVariant::Null(), nullptr);
    }
    return 0;
  }
  if (FValueSourceType == vstDefault) {
    if (qualified) throw EnxSqlPSMException("DEFAULT cannot be used in this context");
    Context->SetToDefault(TargetStr());
    return 0;
  }
  if (qualified) {
    if (!BindTargetColumn(Context)) throw EnxSqlPSMException(Format("Cannot bind field in %s", ToString()));
    TVariant v = FSource->GetValue(Context);
    TnxSqlFieldProxy* f = BindTargetColumn(Context);
    if (v.IsNull()) f->SetFieldToNull();
    else f->SetValue(v, false, true);
    return 0;
  }
  TnxSqlLocalDefinition* def = nullptr;
  if (!Context->LookUpLocal(TargetStr(), def) || !def)
    throw EnxSqlPSMException(Format("Could not resolve \"%s\"", TargetStr()));
  if (FSource->GetType(Context) == nxtTime && def->DataType() == nxtDateTime)
    throw EnxSqlPSMException("You cannot directly assign an expression of type TIME to a variable of type TIMESTAMP");
  FSource->MatchType(Context, def->DataType());
  TVariant v = FSource->GetValue(Context);
  if (!v.IsNull() && ProcIsCharacterType(def->DataType())) {
    // A text the declared type cannot hold is refused, as storing it in such a field would be.
    std::string text = v.AsString();
    std::size_t length = Utf8ToUtf16(text).size();
    std::int32_t limit = def->DataType() == nxtChar || def->DataType() == nxtWideChar ? 1 : def->Size();
    if (limit > 0 && length > static_cast<std::size_t>(limit))
      throw EnxSqlException(Format("The value '%s' is too long for the variable %s (%d characters at most)", text,
                                   TargetStr(), limit));
    v = TVariant(text);
  }
  Context->SetValue(TargetStr(), v, nullptr);
  return 0;
}

// ---- LEAVE and ITERATE ------------------------------------------------------------------------------------------

TnxErrorCode TnxSqlBreakStatement::Execute(TnxSqlContext* Context, bool&, TnxAbstractCursor*&, std::int32_t&,
                                           std::int32_t&) {
  if (!Context) throw EnxInternalSQLException("BREAK may not appear outside loops");
  Context->Break();
  return 0;
}

TnxErrorCode TnxSqlContinueStatement::Execute(TnxSqlContext* Context, bool&, TnxAbstractCursor*&, std::int32_t&,
                                              std::int32_t&) {
  if (!Context) throw EnxInternalSQLException("CONTINUE may not appear outside loops");
  Context->Continue();
  return 0;
}

// ---- RETURN ---------------------------------------------------------------------------------------------------------

TnxSqlRETURN::~TnxSqlRETURN() {
  delete FSelect;
  delete FCondExp;
}

void TnxSqlRETURN::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlRETURN*>(Source);
  if (!s) RaiseNotCompatible(Source);
  SetSelect(nxSqlCloneOf(s->FSelect, this));
  SetCondExp(nxSqlCloneOf(s->FCondExp, this));
}

TnxSqlNode* TnxSqlRETURN::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlRETURN(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlRETURN::Equals(TnxSqlNode* ANode) {
  if (!nxSqlSameClass(this, ANode)) return false;
  auto* s = static_cast<TnxSqlRETURN*>(ANode);
  return NodesIdentical(FCondExp, s->FCondExp) && NodesIdentical(FSelect, s->FSelect);
}

std::string TnxSqlRETURN::ToString() {
  if (FCondExp) return " RETURN " + FCondExp->ToString();
  // The rows of a query come as SELECT * FROM (query), made around the query written: the query
  // is what the text said.
  TnxSqlTableRefList* refs = FSelect ? FSelect->TableRefList() : nullptr;
  if (refs && refs->Count() == 1) {
    auto* ref = dynamic_cast<TnxSqlTableRef*>(refs->GetItem(0));
    if (ref && ref->TableExp() && ref->FAliasStr.empty() && !FSelect->CondExpWhere()) return " RETURN " + ref->TableExp()->ToString();
  }
  return " RETURN " + ProcNodeText(FSelect);
}

void TnxSqlRETURN::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  if (FCondExp) FCondExp->Traverse(Callback, UserData, IncludeNested);
  if (FSelect) FSelect->Traverse(Callback, UserData, IncludeNested);
}

void TnxSqlRETURN::SaveToStream(TnxSqlPSMWriter& Stream) {
  if (FCondExp) {
    Stream.WriteInt(0);
    Stream.WriteNode(FCondExp);
  } else if (FSelect) {
    Stream.WriteInt(1);
    Stream.WriteNode(FSelect);
  } else {
    Stream.WriteInt(2);
  }
}

void TnxSqlRETURN::LoadFromStream(TnxSqlPSMReader& Stream) {
  SetCondExp(nullptr);
  SetSelect(nullptr);
  switch (nxSqlReadEnum(Stream, 2, "RETURN form")) {
    case 0: SetCondExp(nxSqlReadNodeOf<TnxSqlCondExp>(Stream, this)); break;
    case 1: SetSelect(nxSqlReadNodeOf<TnxSqlSELECT>(Stream, this)); break;
    default: break;
  }
}

TnxErrorCode TnxSqlRETURN::Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                                   std::int32_t& RecordsRead, std::int32_t& RowsAffected) {
  TDMLReturnUse use(this);
  if (!Context) throw EnxSqlPSMException("RETURN may not appear in a non-function block");
  bool function = false;
  for (TnxSqlNode* p = Parent(); p; p = p->Parent()) {
    if (dynamic_cast<TnxSqlTRY*>(p))
      throw EnxSqlPSMException("Calling RETURN from within a TRY..CATCH..END block is not supported");
    if (dynamic_cast<TnxSqlCREATEFUNC*>(p)) {
      function = true;
      break;
    }
    if (dynamic_cast<TnxSqlCREATEPROC*>(p) || dynamic_cast<TnxSqlCREATETRIGGER*>(p)) break;
  }
  if (function) {
    // The value may be NULL whatever the declared result; the flag is cleared on every path.
    struct TAllowNull {
      TnxSqlContext* C;
      ~TAllowNull() { C->AllowNull = false; }
    } allow{Context};
    Context->AllowNull = true;
    if (FCondExp) {
      Context->SetValue("$$RESULT$$", FCondExp->GetValue(Context), nullptr);
    } else if (FSelect) {
      FSelect->SetDatabase(FDatabase);
      // RETURN of a query holds it as SELECT * FROM (query): the query itself gives the rows.
      TnxSqlRootNode* query = FSelect;
      TnxSqlTableRefList* refs = FSelect->TableRefList();
      auto* ref = refs && refs->Count() == 1 ? dynamic_cast<TnxSqlTableRef*>(refs->GetItem(0)) : nullptr;
      if (ref && ref->TableExp() && ref->FAliasStr.empty() && !FSelect->CondExpWhere()) query = ref->TableExp();
      TnxErrorCode r = query->Execute(Context, aLiveResult, aCursor, RecordsRead, RowsAffected);
      if (r != 0) return r;
    }
  }
  Context->Return();
  return 0;
}

void TnxSqlRETURN::Unbind() {
  if (FCondExp) FCondExp->Unbind();
  if (FSelect) FSelect->Unbind();
}

bool TnxSqlRETURN::Simplify(TnxSqlContext* Context) {
  bool changed = FCondExp && FCondExp->Simplify(Context);
  if (FSelect && nxSqlQuerySimplify(FSelect, Context)) changed = true;
  return changed;
}

bool TnxSqlRETURN::RefersTo(const std::string& aTableName) {
  return (FCondExp && FCondExp->RefersTo(aTableName)) || (FSelect && nxSqlQueryRefersTo(FSelect, aTableName));
}

bool TnxSqlRETURN::RefersTo2(const std::string& aTableName, const std::string& aColumnName) {
  return (FCondExp && FCondExp->RefersTo2(aTableName, aColumnName)) ||
         (FSelect && nxSqlQueryRefersTo2(FSelect, aTableName, aColumnName));
}

}  // namespace korvi
