#pragma once
// Value expressions: a simple expression is a chain of terms joined by +, - and ||; a term is a
// chain of factors joined by * and /; a factor is one operand (a column reference, a literal, a
// statement parameter, an aggregate, a scalar function or a parenthesised condition), optionally
// negated. The chains derive and check their result types, evaluate left to right with null
// propagation, integer division, date-interval arithmetic and byte concatenation, and answer the
// structural questions (is it a column, a literal, a parameter) from their parts.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/sqleval/nxsqlCondExpLiterals.h"
#include "engine/sqleval/nxsqlCondExpNode.h"

namespace korvi {

class TnxSqlCondExp;
class TnxSqlAggregate;
class TnxSqlSimpleFunc;
class TnxSqlSimpleExpression;

enum TnxSqlAddOp : std::uint8_t { aoPlus, aoMinus, aoConcat };
enum TnxSqlMulOp : std::uint8_t { moMul, moDiv };

// ---- Factors ---------------------------------------------------------------------------------------

class TnxSqlFac : public TnxSqlExprNode {
  KORVI_NX_CLASS(TnxSqlFac, TnxSqlExprNode)
public:
  using TnxSqlExprNode::TnxSqlExprNode;
  ~TnxSqlFac() override { ClearOperand(); }

  virtual TDateTime AddIntervalTo(TnxSqlContext* Context, TDateTime Target) { return 0; }
  virtual TDateTime SubtractIntervalFrom(TnxSqlContext* Context, TDateTime Target) { return 0; }
  virtual void CheckType(TnxSqlContext* Context);
  virtual void ClearOperand();
  virtual bool IsColumn(std::string& aTableName, std::string& aColumnName) { return false; }
  virtual bool IsField(TnxSqlContext* Context, TnxSqlFieldProxy*& aField) { return false; }
  virtual bool IsFieldFrom(TnxSqlContext* Context, TnxSqlTableProxy* Table, TnxSqlFieldProxy*& aField) {
    return false;
  }
  virtual bool IsLiteral() { return false; }
  virtual bool IsNullLiteral() { return false; }
  virtual bool IsParameter() { return false; }
  virtual bool IsIndependent() { return false; }
  virtual bool HasFieldRef() { return false; }
  virtual bool IsLocalVariable(TnxSqlContext* Context, std::string& aName) { return false; }
  virtual bool IsNull(TnxSqlContext* Context) { return GetValue(Context).IsNull(); }
  // Whether GetValue goes through the value cache.
  virtual bool CachesValue() { return true; }

  TnxFieldType GetType(TnxSqlContext* Context) override;
  std::int32_t GetSize(TnxSqlContext* Context) override;
  std::int32_t GetDecimals(TnxSqlContext* Context) override;
  TnxLocaleDescriptor* GetLocaleDesc(TnxSqlContext* Context) override;
  TVariant GetValue(TnxSqlContext* Context) override;
  void CheckIfStatic(TnxSqlContext* Context) override;
  bool IsAggregate(bool Strict) override;
  bool IsDeterministic(TnxSqlContext* Context, bool aWithinRow) override;
  bool RefersTo(const std::string& aTableName) override;
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) override;
  bool RefersToContextVars(TnxSqlContext* Context) override;
  bool DependsOn(TnxSqlContext* Context, TnxSqlTableProxy* Table) override;
  void MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) override;
  bool Simplify(TnxSqlContext* Context) override;
  std::string GetTitle(bool Qualified) override;
  void Unbind() override;

  KORVI_NX_SQL_NODE_FORMS()

  TnxSqlNode* Operand() const { return FOperand; }
  // Takes ownership; the operand's parent becomes this factor.
  void SetOperand(TnxSqlNode* aOperand);
  // Hands the operand to the caller, who owns it from now on; the factor is left without one.
  TnxSqlNode* ReleaseOperand();
  // The operand's value without the factor's sign.
  virtual TVariant OperandValue(TnxSqlContext* Context);

  TnxSqlMulOp FMulOp = moMul;
  bool FUnaryMinus = false;
  std::string FMulOpLoc;  // the operator's position text

protected:
  // Whether the operand may be of this class.
  virtual bool AcceptsOperand(TnxSqlNode* aOperand) = 0;
  TnxSqlNode* FOperand = nullptr;
  // The operand as a literal or as an expression (set with the operand, so evaluation casts nothing).
  TnxSqlLiteral* FOperandLiteral = nullptr;
  TnxSqlExpressionNode* FOperandExpr = nullptr;
  bool TypeKnown = false;
  TnxFieldType FType = nxtBoolean;
};

class TnxSqlFacColumn : public TnxSqlFac {
  KORVI_NX_CLASS(TnxSqlFacColumn, TnxSqlFac)
public:
  using TnxSqlFac::TnxSqlFac;
  TnxSqlFieldRef* FieldRef() const { return static_cast<TnxSqlFieldRef*>(FOperand); }
  bool CachesValue() override { return false; }
  bool IsColumn(std::string& aTableName, std::string& aColumnName) override;
  bool IsField(TnxSqlContext* Context, TnxSqlFieldProxy*& aField) override;
  bool IsFieldFrom(TnxSqlContext* Context, TnxSqlTableProxy* Table, TnxSqlFieldProxy*& aField) override;
  bool HasFieldRef() override { return FOperand != nullptr; }
  bool IsColumnRefExpr() override { return FieldRef() && FieldRef()->IsColumnRef(); }
  bool IsLocalVariable(TnxSqlContext* Context, std::string& aName) override;
  bool IsNull(TnxSqlContext* Context) override { return FieldRef()->IsNull(Context); }
  bool DependsOn(TnxSqlContext* Context, TnxSqlTableProxy* Table) override;
  std::string GetTitle(bool Qualified) override { return FieldRef()->GetTitle(Qualified, false); }
  bool NumberValue(TnxSqlContext* Context, TnxSqlNumber& aValue) override;
  // Whether GetValue would give Null, told from the record buffer without reading the value;
  // false when only GetValue can tell (a variable, a function, grouped rows, BLOBs, system tables).
  bool NullFromBuffer(TnxSqlContext* Context, bool& aNull);

protected:
  bool AcceptsOperand(TnxSqlNode* aOperand) override;
  bool CheckNumberPath(TnxSqlContext* Context) override;
};

class TnxSqlFacLit : public TnxSqlFac {
  KORVI_NX_CLASS(TnxSqlFacLit, TnxSqlFac)
public:
  using TnxSqlFac::TnxSqlFac;
  TnxSqlLiteral* Literal() const { return static_cast<TnxSqlLiteral*>(FOperand); }
  void CheckIfStatic(TnxSqlContext* Context) override;
  bool IsLiteral() override { return true; }
  bool IsNullLiteral() override;
  bool IsNull(TnxSqlContext* Context) override { return IsNullLiteral() || TnxSqlFac::IsNull(Context); }
  bool IsIndependent() override { return true; }
  bool IsDeterministic(TnxSqlContext*, bool) override { return true; }
  bool IsAggregate(bool Strict) override { return !Strict; }
  std::string GetTitle(bool) override { return "LIT"; }
  TDateTime AddIntervalTo(TnxSqlContext* Context, TDateTime Target) override;
  TDateTime SubtractIntervalFrom(TnxSqlContext* Context, TDateTime Target) override;
  bool NumberValue(TnxSqlContext*, TnxSqlNumber& aValue) override {
    aValue = FNumber;
    return true;
  }
  // The literal's number with the factor's sign, once the typed path has been decided.
  const TnxSqlNumber& LiteralNumber() const { return FNumber; }

protected:
  bool AcceptsOperand(TnxSqlNode* aOperand) override;
  bool CheckNumberPath(TnxSqlContext* Context) override;

private:
  TnxSqlNumber FNumber;  // the literal's value with the factor's sign, for the typed path
};

class TnxSqlFacCond : public TnxSqlFac {
  KORVI_NX_CLASS(TnxSqlFacCond, TnxSqlFac)
public:
  using TnxSqlFac::TnxSqlFac;
  TnxSqlCondExp* CondExp() const;
  void CheckIfStatic(TnxSqlContext* Context) override;
  std::string ToString() override;
  bool NumberValue(TnxSqlContext* Context, TnxSqlNumber& aValue) override;

protected:
  bool AcceptsOperand(TnxSqlNode* aOperand) override;
  bool CheckNumberPath(TnxSqlContext* Context) override;

private:
  // The expression in the parentheses when the condition is only that value (else none).
  TnxSqlSimpleExpression* InnerValue() const;
};

class TnxSqlFacFunc : public TnxSqlFac {
  KORVI_NX_CLASS(TnxSqlFacFunc, TnxSqlFac)
public:
  using TnxSqlFac::TnxSqlFac;
  TnxSqlSimpleFunc* ScalarFunc() const;
  void CheckIfStatic(TnxSqlContext* Context) override;
  bool IsIndependent() override;

protected:
  bool AcceptsOperand(TnxSqlNode* aOperand) override;
};

class TnxSqlFacAgg : public TnxSqlFac {
  KORVI_NX_CLASS(TnxSqlFacAgg, TnxSqlFac)
public:
  using TnxSqlFac::TnxSqlFac;
  TnxSqlAggregate* Aggregate() const;
  bool IsAggregate(bool) override { return true; }
  bool IsDeterministic(TnxSqlContext*, bool) override { return false; }
  TVariant OperandValue(TnxSqlContext* Context) override;

protected:
  bool AcceptsOperand(TnxSqlNode* aOperand) override;
};

// A statement parameter (?), numbered from 0 in parse order.
class TnxSqlFacParm : public TnxSqlFac {
  KORVI_NX_CLASS(TnxSqlFacParm, TnxSqlFac)
public:
  explicit TnxSqlFacParm(TnxSqlNode* AParent);
  std::int32_t ParmIndex() const { return FParmIndex; }
  // The name of a ":name" parameter ("" for "?").
  std::string FParmName;
  TnxFieldType GetType(TnxSqlContext* Context) override;
  void CheckType(TnxSqlContext* Context) override;
  std::int32_t GetSize(TnxSqlContext* Context) override;
  std::int32_t GetDecimals(TnxSqlContext*) override { return 0; }
  TnxLocaleDescriptor* GetLocaleDesc(TnxSqlContext* Context) override;
  TVariant GetValue(TnxSqlContext* Context) override;
  bool CachesValue() override { return false; }
  bool IsParameter() override { return true; }
  bool IsIndependent() override { return true; }
  bool IsDeterministic(TnxSqlContext*, bool) override { return true; }
  std::string GetTitle(bool) override { return "PARAM"; }
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override;
  void Traverse(const TnxSqlCallback& Callback, void* UserData, bool) override { Callback(this, UserData); }
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;

protected:
  bool AcceptsOperand(TnxSqlNode*) override { return false; }

private:
  std::int32_t FParmIndex = 0;
  TVariant* FValuePtr = nullptr;
  TnxFieldType FParmType = nxtBoolean;
  bool FParmTypeKnown = false;
};

// The places (parameter indices) of the ":name" parameters of that name (compared without case)
// among the nodes under aRoot, in their order: a caller gives the name's value at each of them.
std::vector<std::int32_t> nxSqlNamedParameterPlaces(TnxSqlNode* aRoot, const std::string& aName);

// ---- Term and simple expression ------------------------------------------------------------------------

class TnxSqlTerm : public TnxSqlExprNode {
  KORVI_NX_CLASS(TnxSqlTerm, TnxSqlExprNode)
public:
  using TnxSqlExprNode::TnxSqlExprNode;
  ~TnxSqlTerm() override;
  TnxSqlFac* AddFactor(TnxSqlFac* aFactor);
  std::int32_t FactorCount() const { return static_cast<std::int32_t>(FactorList.size()); }
  TnxSqlFac* Factor(std::int32_t i) const { return FactorList[static_cast<std::size_t>(i)]; }

  TnxFieldType GetType(TnxSqlContext* Context) override;
  std::int32_t GetSize(TnxSqlContext* Context) override;
  std::int32_t GetDecimals(TnxSqlContext* Context) override;
  TnxLocaleDescriptor* GetLocaleDesc(TnxSqlContext* Context) override;
  TVariant GetValue(TnxSqlContext* Context) override;
  void CheckIfStatic(TnxSqlContext* Context) override;
  bool IsAggregate(bool Strict) override;
  bool IsDeterministic(TnxSqlContext* Context, bool aWithinRow) override;
  bool RefersTo(const std::string& aTableName) override;
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) override;
  bool RefersToContextVars(TnxSqlContext* Context) override;
  bool DependsOn(TnxSqlContext* Context, TnxSqlTableProxy* Table) override;
  void MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) override;
  bool Simplify(TnxSqlContext* Context) override;
  std::string GetTitle(bool Qualified) override;
  void Unbind() override;
  bool NumberValue(TnxSqlContext* Context, TnxSqlNumber& aValue) override;

  KORVI_NX_SQL_NODE_FORMS()
  void Clear();

  TnxSqlAddOp FAddOp = aoPlus;

protected:
  bool CheckNumberPath(TnxSqlContext* Context) override;

public:
  std::string FAddOpLoc;

private:
  // A change of the factors makes the expression above lay out its typed steps again.
  void FactorsChanged();

  TnxSqlChildList<TnxSqlFac> FactorList;
  bool TypeKnown = false;
  TnxFieldType FType = nxtBoolean;
};

class TnxSqlSimpleExpression : public TnxSqlExprNode {
  KORVI_NX_CLASS(TnxSqlSimpleExpression, TnxSqlExprNode)
public:
  using TnxSqlExprNode::TnxSqlExprNode;
  ~TnxSqlSimpleExpression() override;
  TnxSqlTerm* AddTerm(TnxSqlTerm* aTerm);
  std::int32_t TermCount() const { return static_cast<std::int32_t>(TermList.size()); }
  TnxSqlTerm* Term(std::int32_t i) const { return TermList[static_cast<std::size_t>(i)]; }
  // The single factor of a one-term, one-factor expression, else none.
  TnxSqlFac* SingleFactor() const;

  TnxFieldType GetType(TnxSqlContext* Context) override;
  std::int32_t GetSize(TnxSqlContext* Context) override;
  std::int32_t GetDecimals(TnxSqlContext* Context) override;
  TnxLocaleDescriptor* GetLocaleDesc(TnxSqlContext* Context) override;
  TVariant GetValue(TnxSqlContext* Context) override;
  void CheckIfStatic(TnxSqlContext* Context) override;
  bool IsAggregate(bool Strict) override;
  bool IsDeterministic(TnxSqlContext* Context, bool aWithinRow) override;
  bool IsColumnRefExpr() override;
  bool RefersTo(const std::string& aTableName) override;
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) override;
  bool RefersToContextVars(TnxSqlContext* Context) override;
  bool DependsOn(TnxSqlContext* Context, TnxSqlTableProxy* Table) override;
  void MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) override;
  bool Simplify(TnxSqlContext* Context) override;
  std::string GetTitle(bool Qualified) override;
  void Unbind() override;
  void Validate(TnxSqlContext* Context) override { GetType(Context); }
  bool NumberValue(TnxSqlContext* Context, TnxSqlNumber& aValue) override;

  bool IsColumn(std::string& aTableName, std::string& aColumnName);
  bool IsField(TnxSqlContext* Context, TnxSqlFieldProxy*& aField);
  bool IsFieldFrom(TnxSqlContext* Context, TnxSqlTableProxy* Table, TnxSqlFieldProxy*& aField);
  bool IsLiteral();
  bool IsNullLiteral();
  bool IsParameter();
  bool IsIndependent();
  bool IsNull(TnxSqlContext* Context);
  bool IsLocalVariable(TnxSqlContext* Context, std::string& aName);
  bool IsBoolean(TnxSqlContext* Context) { return !IsNullLiteral() && GetType(Context) == nxtBoolean; }
  bool IsPureAggregateExpression() { return IsAggregate(true); }

  KORVI_NX_SQL_NODE_FORMS()
  void Clear();
  // The terms or their factors changed: the typed steps are laid out again at the next value.
  void ForgetNumberSteps() {
    FNumberSteps.clear();
    FNumberStepsReady = false;
    FIntegerSteps = false;
  }

  std::string FLocation;

protected:
  bool CheckNumberPath(TnxSqlContext* Context) override;

private:
  // The typed path laid out flat: the factors in the order the terms evaluate them, so that a row
  // of a filter computes its number in one loop instead of a virtual call per node and level.
  // Only the layout is kept: operators, signs, columns' fields and literals' numbers are read from
  // the nodes at every value, as their own NumberValue reads them.
  struct TNumberStep {
    enum TKind : std::uint8_t { skColumn, skLiteral, skFactor };
    TKind Kind;
    bool FirstOfTerm;
    bool LastOfTerm;
    bool FirstTerm;
    TnxSqlFac* Factor;
    TnxSqlTerm* Term;
  };
  void LayOutNumberSteps();
  bool IntegerNumberValue(TnxSqlContext* Context, TnxSqlNumber& aValue, bool& aDone);

  TnxSqlChildList<TnxSqlTerm> TermList;
  bool TypeKnown = false;
  TnxFieldType FType = nxtBoolean;
  bool FNumberStepsReady = false;
  // Every step a column or a literal: the integer loop may try them first.
  bool FIntegerSteps = false;
  std::vector<TNumberStep> FNumberSteps;
};

// The items of IN lists, COALESCE and the like.
class TnxSqlSimpleExpressionList : public TnxSqlExprNode {
  KORVI_NX_CLASS(TnxSqlSimpleExpressionList, TnxSqlExprNode)
public:
  using TnxSqlExprNode::TnxSqlExprNode;
  ~TnxSqlSimpleExpressionList() override;
  TnxSqlSimpleExpression* Add(TnxSqlSimpleExpression* aItem);
  std::int32_t Count() const { return static_cast<std::int32_t>(FItems.size()); }
  TnxSqlSimpleExpression* GetItem(std::int32_t i) const { return FItems[static_cast<std::size_t>(i)]; }

  TVariant GetValue(TnxSqlContext*) override { return TVariant::Null(); }
  void CheckIfStatic(TnxSqlContext* Context) override;
  bool IsDeterministic(TnxSqlContext* Context, bool aWithinRow) override;
  bool RefersTo(const std::string& aTableName) override;
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) override;
  bool RefersToContextVars(TnxSqlContext* Context) override;
  bool DependsOn(TnxSqlContext* Context, TnxSqlTableProxy* Table) override;
  void MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) override;
  bool Simplify(TnxSqlContext* Context) override;
  void Unbind() override;
  bool HasJustStaticsAndParms(TnxSqlContext* Context);
  // Some item's value, not Null, equals the value; with Trim both sides lose blanks and control
  // characters at their ends first.
  bool ContainsValue(TnxSqlContext* Context, const TVariant& aValue, bool Trim);

  KORVI_NX_SQL_NODE_FORMS()
  void Clear();

private:
  std::vector<TnxSqlSimpleExpression*> FItems;
};

// Builders of small trees (the front end's builders and the tests use them).
TnxSqlSimpleExpression* nxSqlExprOfFactor(TnxSqlNode* AParent, TnxSqlFac* aFactor);
TnxSqlSimpleExpression* nxSqlExprOfLiteral(TnxSqlNode* AParent, TnxSqlLiteral* aLiteral);

}  // namespace korvi
