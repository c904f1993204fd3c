#pragma once
// Testing and error handling in scripts and routines: ASSERT TABLE a = b [IGNORE ORDER], TRY with
// its CATCH blocks, and SIGNAL (the THROW statement).

#include "engine/sqlstmt/nxsqlDDLBase.h"

namespace korvi {

// Failures of assertions and of TRY's own checks.
KORVI_NX_EXCEPTION(EnxSqlTestException, EnxBaseException)
// The error SIGNAL raises (engine code 15507).
KORVI_NX_EXCEPTION(EnxSqlSignalException, EnxBaseException)

constexpr TnxErrorCode nxSqlSignalErrorCode = 15507;

class TnxSqlAssertion : public TnxSqlRootNode {
  KORVI_NX_CLASS(TnxSqlAssertion, TnxSqlRootNode)
public:
  using TnxSqlRootNode::TnxSqlRootNode;
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override;
  void Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) override { Callback(this, UserData); }
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;
  void Bind(bool Prebinding, TnxSqlContext* Context) override {}
  void Unbind() override {}
  bool Simplify(TnxSqlContext* Context) override { return false; }
  bool RefersTo(const std::string& aTableName) override;
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) override { return false; }
  // Compares the two tables column by column and row by row; the first difference is raised.
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;

  std::string TableName1Str() const { return FTableName1.Get(); }
  void SetTableName1Str(const std::string& v) { FTableName1.Set(v); }
  std::string TableName2Str() const { return FTableName2.Get(); }
  void SetTableName2Str(const std::string& v) { FTableName2.Set(v); }
  bool IgnoreOrder() const { return FIgnoreOrder; }
  void SetIgnoreOrder(bool v) { FIgnoreOrder = v; }

  TnxSqlNamedItem FTableName1;
  TnxSqlNamedItem FTableName2;
  bool FIgnoreOrder = false;
};

class TnxSqlCatchBlock : public TnxSqlNode {
  KORVI_NX_CLASS(TnxSqlCatchBlock, TnxSqlNode)
public:
  using TnxSqlNode::TnxSqlNode;
  ~TnxSqlCatchBlock() override;
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  // A catch block is not visited on its own (its TRY walks it); it prints as its TRY reads it back.
  std::string ToString() override;
  void Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) override {}
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;
  void Unbind();

  TnxSqlCondExp* CatchPhrase() const { return FCatchPhrase; }
  void SetCatchPhrase(TnxSqlCondExp* v) { nxSqlAdopt(this, FCatchPhrase, v); }
  TnxSqlStatementBlock* Handler() const { return FHandler; }
  void SetHandler(TnxSqlStatementBlock* v) { nxSqlAdopt(this, FHandler, v); }

  TnxSqlStatementBlock* FHandler = nullptr;
  TnxSqlCondExp* FCatchPhrase = nullptr;
};

class TnxSqlTRY : public TnxSqlRootNode {
  KORVI_NX_CLASS(TnxSqlTRY, TnxSqlRootNode)
public:
  using TnxSqlRootNode::TnxSqlRootNode;
  ~TnxSqlTRY() override;
  KORVI_NX_SQL_NODE_FORMS()
  void Bind(bool Prebinding, TnxSqlContext* Context) override;
  void Unbind() override;
  bool Simplify(TnxSqlContext* Context) override;
  bool RefersTo(const std::string& aTableName) override;
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) override;
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;

  TnxSqlStatementBlock* ProtectedBlock() const { return FProtectedBlock; }
  void SetProtectedBlock(TnxSqlStatementBlock* v) { nxSqlAdopt(this, FProtectedBlock, v); }
  TnxSqlCatchBlock* AddCatchBlock(TnxSqlCatchBlock* aBlock) {
    if (aBlock) aBlock->SetParent(this);
    CatchBlocks.push_back(aBlock);
    return aBlock;
  }
  std::int32_t CatchBlockCount() const { return static_cast<std::int32_t>(CatchBlocks.size()); }
  TnxSqlCatchBlock* GetCatchBlock(std::int32_t Index) const { return CatchBlocks.at(static_cast<std::size_t>(Index)); }

  TnxSqlStatementBlock* FProtectedBlock = nullptr;
  std::vector<TnxSqlCatchBlock*> CatchBlocks;

private:
  void Clear();
};

class TnxSqlTHROW : public TnxSqlRootNode {
  KORVI_NX_CLASS(TnxSqlTHROW, TnxSqlRootNode)
public:
  using TnxSqlRootNode::TnxSqlRootNode;
  ~TnxSqlTHROW() override { delete FExceptionTextExp; }
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override;
  void Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) override;
  void SaveToStream(TnxSqlPSMWriter& Stream) override { Stream.WriteNode(FExceptionTextExp); }
  void LoadFromStream(TnxSqlPSMReader& Stream) override {
    nxSqlReplace(FExceptionTextExp, nxSqlReadNodeOf<TnxSqlSimpleExpression>(Stream, this));
  }
  void Bind(bool Prebinding, TnxSqlContext* Context) override {}
  void Unbind() override {
    if (FExceptionTextExp) FExceptionTextExp->Unbind();
  }
  bool Simplify(TnxSqlContext* Context) override { return FExceptionTextExp && FExceptionTextExp->Simplify(Context); }
  bool RefersTo(const std::string& aTableName) override { return false; }
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) override { return false; }
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;

  TnxSqlSimpleExpression* ExceptionTextExp() const { return FExceptionTextExp; }
  void SetExceptionTextExp(TnxSqlSimpleExpression* v) { nxSqlAdopt(this, FExceptionTextExp, v); }

  TnxSqlSimpleExpression* FExceptionTextExp = nullptr;
};

}  // namespace korvi
