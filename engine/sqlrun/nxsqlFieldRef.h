#pragma once
// Field references: a name in an expression, optionally qualified by a table and a database and
// optionally followed by arguments. It turns out to be a built-in function call, a local variable
// of a stored routine, a column of the record under test of a filter or CHECK (through the
// context's external column hooks) or a table column bound through the nodes above it. Columns
// shadow local variables of the same name; an unqualified, unquoted name that is a known function
// is a function call.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/sqlrun/nxsqlContext.h"
#include "engine/sqlrun/nxsqlFunctions.h"
#include "engine/sqlrun/nxsqlNodes.h"

namespace korvi {

// The base of the nodes that give a value (the evaluation's expressions derive from it); a field
// reference's arguments are such nodes.
class TnxSqlExpressionNode : public TnxSqlNode {
  KORVI_NX_CLASS(TnxSqlExpressionNode, TnxSqlNode)
public:
  using TnxSqlNode::TnxSqlNode;
  virtual TVariant GetValue(TnxSqlContext* Context) = 0;
  virtual bool IsDeterministic(TnxSqlContext* Context, bool aWithinRow) { return false; }
  virtual TnxLocaleDescriptor* GetLocaleDesc(TnxSqlContext* Context) { return nullptr; }
  virtual bool IsAggregate(bool Strict) { return false; }
  virtual bool IsColumnRefExpr() { return false; }
  virtual void Unbind() {}
};

class TnxSqlFieldRef : public TnxSqlExpressionNode, public TnxSqlColumnQualifiable {
  KORVI_NX_CLASS(TnxSqlFieldRef, TnxSqlExpressionNode)
public:
  explicit TnxSqlFieldRef(TnxSqlNode* AOwner) : TnxSqlExpressionNode(AOwner) {}
  ~TnxSqlFieldRef() override;

  void AddArg(TnxSqlExpressionNode* Arg);
  TnxSqlExpressionNode* GetArg(std::int32_t Index) const { return FArgs[static_cast<std::size_t>(Index)]; }
  std::int32_t ArgCount() const { return static_cast<std::int32_t>(FArgs.size()); }

  TnxFieldType GetType(TnxSqlContext* Context) override;
  std::int32_t GetSize(TnxSqlContext* Context) override;
  std::int32_t GetDecimals(TnxSqlContext* Context) override;
  TnxLocaleDescriptor* GetLocaleDesc(TnxSqlContext* Context) override;
  TnxSqlFieldProxy* GetField(TnxSqlContext* Context, bool RaiseExceptions);
  TVariant GetValue(TnxSqlContext* Context) override;
  bool IsNull(TnxSqlContext* Context);
  bool IsDeterministic(TnxSqlContext* Context, bool aWithinRow) override;
  bool IsAggregate(bool Strict) override;
  bool IsColumnRef();
  bool IsColumnRefExpr() override { return IsColumnRef(); }
  bool IsOuterReference(TnxSqlContext* Context);
  bool RefersToContextVar(TnxSqlContext* Context);
  bool IsLocalVariable(TnxSqlContext* Context, std::string& LocalNameStr);
  bool IsUnqualifiedFunction();
  bool IsUpperExpr(TnxSqlExpressionNode*& Argument);
  bool RefersTo(const std::string& aTableName);
  bool RefersTo(const std::string& aTableName, const std::string& aColumnName);
  bool AllColumnReferencesQualified(const std::string& AliasName, std::vector<std::string>& QualRefList);
  void MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType);
  std::string GetTitle(bool Qualified, bool Quoted);
  void SetField(const TVariant& Value);
  void QualifyIfUnqualified(const std::string& aTableName) override {
    if (FTableNameStr.empty()) FTableNameStr = aTableName;
  }

  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override;
  void Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) override;
  void Unbind() override;
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;

  const std::string& FieldNameStr() const { return FFieldNameStr; }
  void SetFieldNameStr(const std::string& v);
  const std::string& TableNameStr() const { return FTableNameStr; }
  void SetTableNameStr(const std::string& v) { FTableNameStr = v; }
  std::string DatabaseNameStr() const;
  void SetDatabaseNameStr(const std::string& v) { FDatabaseNameStr = v; }
  std::string LocationStr() const { return FLocation; }
  void SetLocation(const std::string& v) { FLocation = v; }
  bool Quoted() const { return fQuoted; }
  void SetQuoted(bool v) { fQuoted = v; }
  bool WasWildcard() const { return FWasWildcard; }
  void SetWasWildcard(bool v) { FWasWildcard = v; }
  bool AddedByWildcard() const { return FAddedByWildcard; }
  void SetAddedByWildcard(bool v) { FAddedByWildcard = v; }
  TnxSqlAbstractFunc* FunctionRef() const { return FFunction; }
  bool TypeKnown() const { return FTypeKnown; }
  bool IsLocal() const { return IsLocalVar; }
  std::int32_t ExternalIndex() const { return FExternalIndex; }

private:
  // Resolves the kind and type; with aRaise false a failure leaves the type unknown.
  void Resolve(TnxSqlContext* Context, bool aRaise);
  void ReleaseFunction();
  // A stored function of the name with these arguments: true when one was found.
  bool ResolveStoredFunction(TnxSqlContext* Context);
  void TakeFieldType(TnxSqlFieldProxy* aField);
  TVariant CallFunction(TnxSqlContext* Context);

  std::string FFieldNameStr;
  std::string FTableNameStr;
  std::string FDatabaseNameStr;
  std::string FLocation;
  std::vector<TnxSqlExpressionNode*> FArgs;
  bool FTypeKnown = false;
  TnxFieldType FType = nxtBoolean;
  std::int32_t FSize = 0, FDecimals = 0;
  TnxSqlFieldProxy* FField = nullptr;
  Ref<InxLifetimeMonitorRef> FFieldLifetimeMonitor;
  TnxSqlAbstractFunc* FFunction = nullptr;  // built-in functions are shared, never owned here
  // A stored function is a copy read from the routine dictionary for this reference: it is
  // owned here and read again after Unbind (a replaced function is then seen).
  std::unique_ptr<TnxSqlAbstractFunc> FStoredFunction;
  bool FWasWildcard = false;
  std::int32_t FExternalIndex = -1;
  TnxLocaleDescriptor* FLocaleDesc = nullptr;
  bool IsLocalVar = false;
  bool FIsOuterReference = false;
  bool FAddedByWildcard = false;
  bool fQuoted = false;
  Ref<InxTypedVariantList> fFuncArgs;
};

}  // namespace korvi
