#pragma once
// CREATE and DROP ASSEMBLY (external modules cannot run here), EXECUTE IMMEDIATE and the cursor
// statements OPEN, CLOSE and FETCH.

#include "engine/sqlstmt/nxsqlDDLBase.h"

namespace korvi {

// The engine's refusal of external routines and modules.
constexpr TnxErrorCode nxSqlExternalNotSupported = 12289;

class TnxsqlCREATEASSEMBLY : public TnxSqlCREATE {
  KORVI_NX_CLASS(TnxsqlCREATEASSEMBLY, TnxSqlCREATE)
public:
  using TnxSqlCREATE::TnxSqlCREATE;
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override;
  void Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) override { Callback(this, UserData); }
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;
  // No module is ever loaded from a path: refused with 12289.
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;
  std::string AssemblyNameStr() const { return fAssemblyName.Get(); }
  void SetAssemblyNameStr(const std::string& v) { fAssemblyName.Set(v); }
  std::string AssemblyPathStr() const { return fAssemblyPath.Get(); }
  void SetAssemblyPathStr(const std::string& v) { fAssemblyPath.Set(v); }

  std::string fAssemblyType;
  TnxSqlNamedItem fAssemblyPath;
  TnxSqlNamedItem fAssemblyName;
};

class TnxsqlDROPASSEMBLY : public TnxSqlDROP {
  KORVI_NX_CLASS(TnxsqlDROPASSEMBLY, TnxSqlDROP)
public:
  using TnxSqlDROP::TnxSqlDROP;
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override;
  void Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) override { Callback(this, UserData); }
  // The first layout kept only the name, so a stored IF EXISTS came back as a plain DROP that fails.
  std::int32_t StreamVersion() override { return 2; }
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;
  // No assembly can be loaded here, so none is found; the built-in resolvers are never dropped.
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;
  std::string AssemblyNameStr() const { return fAssemblyName.Get(); }
  void SetAssemblyNameStr(const std::string& v) { fAssemblyName.Set(v); }

  TnxSqlNamedItem fAssemblyName;
  bool fCheckExists = false;
};

class TnxSqlExecuteStatement : public TnxSqlRootNode {
  KORVI_NX_CLASS(TnxSqlExecuteStatement, TnxSqlRootNode)
public:
  using TnxSqlRootNode::TnxSqlRootNode;
  ~TnxSqlExecuteStatement() override { delete FSimplex; }
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override { return "EXECUTE IMMEDIATE " + (FSimplex ? FSimplex->ToString() : std::string()); }
  void Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) override;
  void SaveToStream(TnxSqlPSMWriter& Stream) override { Stream.WriteNode(FSimplex); }
  void LoadFromStream(TnxSqlPSMReader& Stream) override {
    nxSqlReplace(FSimplex, nxSqlReadNodeOf<TnxSqlSimpleExpression>(Stream, this));
  }
  void Bind(bool Prebinding, TnxSqlContext* Context) override {}
  // Compiles the text the expression gives and runs it in a context of its own: the locals of
  // the caller are not visible to it, its DECLAREs are its own.
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;
  void Unbind() override {
    if (FSimplex) FSimplex->Unbind();
  }
  bool Simplify(TnxSqlContext* Context) override { return FSimplex && FSimplex->Simplify(Context); }
  bool RefersTo(const std::string& aTableName) override { return FSimplex && FSimplex->RefersTo(aTableName); }
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) override {
    return FSimplex && FSimplex->RefersTo2(aTableName, aColumnName);
  }
  TnxSqlSimpleExpression* Simplex() const { return FSimplex; }
  void SetSimplex(TnxSqlSimpleExpression* v) { nxSqlAdopt(this, FSimplex, v); }

  TnxSqlSimpleExpression* FSimplex = nullptr;
};

// What OPEN, CLOSE and FETCH share: the cursor variable's name.
class TnxSqlCursorStatement : public TnxSqlRootNode {
  KORVI_NX_CLASS(TnxSqlCursorStatement, TnxSqlRootNode)
public:
  using TnxSqlRootNode::TnxSqlRootNode;
  void Bind(bool Prebinding, TnxSqlContext* Context) override {}
  void Unbind() override {}
  bool Simplify(TnxSqlContext* Context) override { return false; }
  bool RefersTo(const std::string& aTableName) override { return false; }
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) override { return false; }
  void Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) override { Callback(this, UserData); }
  std::string CursorNameStr() const { return FCursorName.Get(); }
  void SetCursorNameStr(const std::string& v) { FCursorName.Set(v); }

  TnxSqlNamedItem FCursorName;

protected:
  // The cursor variable of the name in the context (its definition), refused when there is none.
  class TnxSqlParmDef* CursorVariable(TnxSqlContext* Context);
};

class TnxSqlOpenStatement : public TnxSqlCursorStatement {
  KORVI_NX_CLASS(TnxSqlOpenStatement, TnxSqlCursorStatement)
public:
  using TnxSqlCursorStatement::TnxSqlCursorStatement;
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override { return "OPEN " + CursorNameStr(); }
  // Runs the cursor's query afresh; the cursor stands before its first row.
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;
};

class TnxSqlCloseStatement : public TnxSqlCursorStatement {
  KORVI_NX_CLASS(TnxSqlCloseStatement, TnxSqlCursorStatement)
public:
  using TnxSqlCursorStatement::TnxSqlCursorStatement;
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override { return "CLOSE " + CursorNameStr(); }
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;
  void SaveToStream(TnxSqlPSMWriter& Stream) override { Stream.WriteLString(CursorNameStr()); }
  void LoadFromStream(TnxSqlPSMReader& Stream) override { FCursorName.Load(Stream.ReadLString()); }
};

enum TnxSqlFetchPosition : std::uint8_t { fpCurrent, fpNext, fpPrior, fpFirst, fpLast, fpAbsolute, fpRelative };

class TnxSqlFetchStatement : public TnxSqlCursorStatement {
  KORVI_NX_CLASS(TnxSqlFetchStatement, TnxSqlCursorStatement)
public:
  using TnxSqlCursorStatement::TnxSqlCursorStatement;
  ~TnxSqlFetchStatement() override { delete FPosExpr; }
  KORVI_NX_SQL_NODE_FORMS()
  void Unbind() override {
    if (FPosExpr) FPosExpr->Unbind();
  }
  bool Simplify(TnxSqlContext* Context) override { return FPosExpr && FPosExpr->Simplify(Context); }
  // Moves the cursor and copies the row's values into the target variables; the context's
  // FetchStatus tells whether a row was there (0) or not (1).
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;
  void AddTargets(const std::vector<PTokenRecord>& aTokens) {
    for (PTokenRecord t : aTokens) FTargets.push_back(nxSqlTokenText(t));
  }
  void SetPosExpr(TnxSqlSimpleExpression* v) { nxSqlAdopt(this, FPosExpr, v); }

  TnxSqlFetchPosition FPosition = fpNext;
  std::vector<std::string> FTargets;
  TnxSqlSimpleExpression* FPosExpr = nullptr;
};

}  // namespace korvi
