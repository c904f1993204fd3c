#pragma once
// The procedural statements of routine bodies: DECLARE, SET, IF with ELSEIF and ELSE, WHILE,
// REPEAT, LEAVE (break), ITERATE (continue) and RETURN.

#include "engine/sqlstmt/nxsqlPSMRoutines.h"

namespace korvi {

// A statement block of procedural code.
class TnxPSMSqlStatementBlock : public TnxSqlStatementBlock {
  KORVI_NX_CLASS(TnxPSMSqlStatementBlock, TnxSqlStatementBlock)
public:
  using TnxSqlStatementBlock::TnxSqlStatementBlock;
  bool IsPsmBlock() override { return true; }
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
};

// ---- Loops -------------------------------------------------------------------------------------------

// WHILE and REPEAT: a condition and a body (the inherited statement list stays empty).
class TnxSqlLoopStatement : public TnxPSMSqlStatementBlock {
  KORVI_NX_CLASS(TnxSqlLoopStatement, TnxPSMSqlStatementBlock)
public:
  using TnxPSMSqlStatementBlock::TnxPSMSqlStatementBlock;
  ~TnxSqlLoopStatement() override;
  void Assign(TnxSqlNode* Source) override;
  bool Equals(TnxSqlNode* ANode) override;
  void Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) override;
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;
  void Bind(bool Prebinding, TnxSqlContext* Context) override;
  void Unbind() override;
  bool Simplify(TnxSqlContext* Context) override;
  bool RefersTo(const std::string& aTableName) override;
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) override;
  void SetDatabase(TnxSqlDatabaseProxy* aValue) override;

  TnxSqlCondExp* Cond() const { return FCond; }
  void SetCond(TnxSqlCondExp* v) { nxSqlAdopt(this, FCond, v); }
  TnxSqlStatementBlock* Block() const { return FBlock; }
  void SetBlock(TnxSqlStatementBlock* v) { nxSqlAdopt(this, FBlock, v); }

  TnxSqlCondExp* FCond = nullptr;
  TnxSqlStatementBlock* FBlock = nullptr;
};

class TnxSqlWHILE : public TnxSqlLoopStatement {
  KORVI_NX_CLASS(TnxSqlWHILE, TnxSqlLoopStatement)
public:
  using TnxSqlLoopStatement::TnxSqlLoopStatement;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  std::string ToString() override;
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;
};

class TnxSqlREPEAT : public TnxSqlLoopStatement {
  KORVI_NX_CLASS(TnxSqlREPEAT, TnxSqlLoopStatement)
public:
  using TnxSqlLoopStatement::TnxSqlLoopStatement;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  std::string ToString() override;
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;
};

// ---- IF ----------------------------------------------------------------------------------------------------

class TnxSqlElseIfBlock : public TnxSqlNode {
  KORVI_NX_CLASS(TnxSqlElseIfBlock, TnxSqlNode)
public:
  using TnxSqlNode::TnxSqlNode;
  ~TnxSqlElseIfBlock() override;
  KORVI_NX_SQL_NODE_FORMS()

  TnxSqlCondExp* Condition() const { return FCondition; }
  void SetCondition(TnxSqlCondExp* v) { nxSqlAdopt(this, FCondition, v); }
  TnxSqlStatementBlock* Block() const { return FBlock; }
  void SetBlock(TnxSqlStatementBlock* v) { nxSqlAdopt(this, FBlock, v); }

  TnxSqlCondExp* FCondition = nullptr;
  TnxSqlStatementBlock* FBlock = nullptr;
};

class TnxSqlIfStatement : public TnxSqlRootNode {
  KORVI_NX_CLASS(TnxSqlIfStatement, TnxSqlRootNode)
public:
  using TnxSqlRootNode::TnxSqlRootNode;
  ~TnxSqlIfStatement() override;
  KORVI_NX_SQL_NODE_FORMS()
  void Bind(bool Prebinding, TnxSqlContext* Context) override;
  void Unbind() override;
  bool Simplify(TnxSqlContext* Context) override;
  bool RefersTo(const std::string& aTableName) override;
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) override;
  void SetDatabase(TnxSqlDatabaseProxy* aValue) override;
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;

  TnxSqlElseIfBlock* AddElseIfBlock(TnxSqlCondExp* Cond, TnxSqlStatementBlock* Block);
  TnxSqlCondExp* Condition() const { return FCondition; }
  void SetCondition(TnxSqlCondExp* v) { nxSqlAdopt(this, FCondition, v); }
  TnxSqlStatementBlock* Block1() const { return FBlock1; }
  void SetBlock1(TnxSqlStatementBlock* v) { nxSqlAdopt(this, FBlock1, v); }
  TnxSqlStatementBlock* Block2() const { return FBlock2; }
  void SetBlock2(TnxSqlStatementBlock* v) { nxSqlAdopt(this, FBlock2, v); }

  TnxSqlCondExp* FCondition = nullptr;
  TnxSqlStatementBlock* FBlock1 = nullptr;
  TnxSqlStatementBlock* FBlock2 = nullptr;
  std::vector<TnxSqlElseIfBlock*> FElseIfBlocks;

private:
  void Clear();
};

// ---- DECLARE and SET ----------------------------------------------------------------------------------------

class TnxSqlDECLAREStatement : public TnxSqlRootNode, public TnxSqlLocalDeclarer {
  KORVI_NX_CLASS(TnxSqlDECLAREStatement, TnxSqlRootNode)
public:
  using TnxSqlRootNode::TnxSqlRootNode;
  ~TnxSqlDECLAREStatement() override { Clear(); }
  KORVI_NX_SQL_NODE_FORMS()
  void Bind(bool Prebinding, TnxSqlContext* Context) override;
  void Unbind() override;
  bool Simplify(TnxSqlContext* Context) override;
  bool RefersTo(const std::string& aTableName) override;
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) override;
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;

  // A typed local (mode INOUT); the definition takes the default literal over.
  void AddLocal(const std::string& ParamName, TnxFieldType DataType, std::int32_t DecimalPlaces, std::int32_t Size,
                const std::string& CharacterSet, std::int32_t CodePage, const std::string& CollationName,
                std::int32_t Locale, TnxSqlDefaultType aDefaultType, TnxSqlLiteral* aDefaultValue);
  // A cursor local over the statement's query (which the statement owns).
  void AddLocal(const std::string& ParamName, TnxSqlSELECT* aCursorSelect);
  // Every name becomes a local of the type, each with its own copy of the default literal (which is
  // freed); with a cursor query only one name is allowed.
  void AddLocals(const std::vector<std::string>& Names, TnxFieldType DataType, std::int32_t DecimalPlaces,
                 std::int32_t Size, const std::string& CharacterSet, std::int32_t CodePage,
                 const std::string& CollationName, std::int32_t Locale, TnxSqlDefaultType aDefaultType,
                 TnxSqlLiteral* aDefaultValue);
  TnxSqlParmDef* GetLocal(std::int32_t Index) const { return FLocalList.at(static_cast<std::size_t>(Index)); }
  std::int32_t LocalCount() const { return static_cast<std::int32_t>(FLocalList.size()); }
  void Clear();
  TnxSqlSELECT* CursorSelect() const { return FCursorSelect; }
  void SetCursorSelect(TnxSqlSELECT* v) { nxSqlAdopt(this, FCursorSelect, v); }
  void DeclaredLocals(std::vector<std::pair<std::string, TnxSqlLocalDefinition*>>& aList) override {
    for (TnxSqlParmDef* l : FLocalList) aList.emplace_back(l->FNameStr, l);
  }
  // The text of one DECLARE of the names with the type and default of aLocal.
  static std::string DeclareText(const std::string& aNames, const TnxSqlParmDef* aLocal);

  std::vector<TnxSqlParmDef*> FLocalList;
  TnxSqlSELECT* FCursorSelect = nullptr;
};

enum TnxSqlValueSourceType : std::uint8_t { vstNull, vstDefault, vstExpression };

class TnxSqlSETStatement : public TnxSqlRootNode {
  KORVI_NX_CLASS(TnxSqlSETStatement, TnxSqlRootNode)
public:
  using TnxSqlRootNode::TnxSqlRootNode;
  ~TnxSqlSETStatement() override { delete FSource; }
  KORVI_NX_SQL_NODE_FORMS()
  void Bind(bool Prebinding, TnxSqlContext* Context) override {}
  void Unbind() override {
    if (FSource) FSource->Unbind();
  }
  bool Simplify(TnxSqlContext* Context) override { return FSource && FSource->Simplify(Context); }
  bool RefersTo(const std::string& aTableName) override { return FSource && FSource->RefersTo(aTableName); }
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) override {
    return FSource && FSource->RefersTo2(aTableName, aColumnName);
  }
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;

  std::string TargetStr() const { return FTarget.Get(); }
  void SetTargetStr(const std::string& v) { FTarget.Set(v); }
  std::string TargetAliasStr() const { return FTargetAlias.Get(); }
  void SetTargetAliasStr(const std::string& v) { FTargetAlias.Set(v); }
  TnxSqlCondExp* Source() const { return FSource; }
  void SetSource(TnxSqlCondExp* v) { nxSqlAdopt(this, FSource, v); }

  bool FIsNew = false;
  TnxSqlNamedItem FTarget;

private:
  TnxSqlFieldProxy* BindTargetColumn(TnxSqlContext* Context);

public:
  TnxSqlCondExp* FSource = nullptr;
  TnxSqlValueSourceType FValueSourceType = vstNull;
  TnxSqlNamedItem FTargetAlias;
};

// ---- LEAVE, ITERATE and RETURN ------------------------------------------------------------------------------

class TnxSqlFlowStatement : public TnxSqlRootNode {
  KORVI_NX_CLASS(TnxSqlFlowStatement, TnxSqlRootNode)
public:
  using TnxSqlRootNode::TnxSqlRootNode;
  void Assign(TnxSqlNode* Source) override {
    if (!nxSqlSameClass(this, Source)) RaiseNotCompatible(Source);
  }
  bool Equals(TnxSqlNode* ANode) override { return nxSqlSameClass(this, ANode); }
  void Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) override { Callback(this, UserData); }
  void SaveToStream(TnxSqlPSMWriter& Stream) override {}
  void LoadFromStream(TnxSqlPSMReader& Stream) override {}
  void Bind(bool Prebinding, TnxSqlContext* Context) override {}
  void Unbind() override {}
  bool Simplify(TnxSqlContext* Context) override { return false; }
  bool RefersTo(const std::string& aTableName) override { return false; }
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) override { return false; }
};

class TnxSqlBreakStatement : public TnxSqlFlowStatement {
  KORVI_NX_CLASS(TnxSqlBreakStatement, TnxSqlFlowStatement)
public:
  using TnxSqlFlowStatement::TnxSqlFlowStatement;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override { return new TnxSqlBreakStatement(AParent); }
  std::string ToString() override { return "LEAVE"; }
  TnxErrorCode Execute(TnxSqlContext* Context, bool&, TnxAbstractCursor*&, std::int32_t&, std::int32_t&) override;
};

class TnxSqlContinueStatement : public TnxSqlFlowStatement {
  KORVI_NX_CLASS(TnxSqlContinueStatement, TnxSqlFlowStatement)
public:
  using TnxSqlFlowStatement::TnxSqlFlowStatement;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override { return new TnxSqlContinueStatement(AParent); }
  std::string ToString() override { return "ITERATE"; }
  TnxErrorCode Execute(TnxSqlContext* Context, bool&, TnxAbstractCursor*&, std::int32_t&, std::int32_t&) override;
};

class TnxSqlRETURN : public TnxSqlRootNode {
  KORVI_NX_CLASS(TnxSqlRETURN, TnxSqlRootNode)
public:
  using TnxSqlRootNode::TnxSqlRootNode;
  ~TnxSqlRETURN() override;
  KORVI_NX_SQL_NODE_FORMS()
  // A RETURN belongs in a routine body, which is never bound as a script.
  void Bind(bool Prebinding, TnxSqlContext* Context) override { RaiseNotImplemented("TnxSqlRETURN.Bind"); }
  void Unbind() override;
  bool Simplify(TnxSqlContext* Context) override;
  bool RefersTo(const std::string& aTableName) override;
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) override;
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;

  TnxSqlCondExp* CondExp() const { return FCondExp; }
  void SetCondExp(TnxSqlCondExp* v) { nxSqlAdopt(this, FCondExp, v); }
  TnxSqlSELECT* Select() const { return FSelect; }
  void SetSelect(TnxSqlSELECT* v) { nxSqlAdopt(this, FSelect, v); }

  TnxSqlSELECT* FSelect = nullptr;
  TnxSqlCondExp* FCondExp = nullptr;
};

}  // namespace korvi
