#pragma once
// Conditions: a condition expression is the OR of its terms, a term the AND of its factors, a
// factor one predicate, possibly negated. Evaluation follows Kleene's three-valued logic (AND is
// false when any operand is false, OR true when any is true, else unknown) and stops at the first
// operand that decides. The same tree carries plain values: a bare value is a factor whose
// predicate is a simple comparison without an operator. Also the predicate base, the simple
// comparison and the type check of every comparison.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/sqleval/nxsqlCondExpExpr.h"

namespace korvi {

class TnxSqlCP;
class TnxSqlCondTerm;
class TnxSqlCondFactor;

enum TnxSqlKnownValue : std::uint8_t { kvUnknown, kvFalse, kvTrue };

class TnxSqlCondExp : public TnxSqlExprNode {
  KORVI_NX_CLASS(TnxSqlCondExp, TnxSqlExprNode)
public:
  using TnxSqlExprNode::TnxSqlExprNode;
  ~TnxSqlCondExp() override;
  TnxSqlCondTerm* AddCondTerm(TnxSqlCondTerm* aTerm);
  std::int32_t CondTermCount() const { return static_cast<std::int32_t>(CondTermList.size()); }
  TnxSqlCondTerm* CondTerm(std::int32_t i) const { return CondTermList[static_cast<std::size_t>(i)]; }

  TnxSqlTriStateBool AsBoolean(TnxSqlContext* Context);
  // While a join reads the tables of aTables (inner to outer) from position Level on, only the
  // factors that can be decided there count; the others count as true.
  TnxSqlTriStateBool AsBooleanLevel(std::int32_t Level, TnxSqlContext* Context);
  // Sets each factor's EvalLevel: the lowest position of a table it depends on, else the count.
  void SetLevelDep(TnxSqlContext* Context, const std::vector<TnxSqlTableProxy*>& aTables);
  TVariant GetValue(TnxSqlContext* Context) override;
  TnxFieldType GetType(TnxSqlContext* Context) override;
  std::int32_t GetSize(TnxSqlContext* Context) override;
  std::int32_t GetDecimals(TnxSqlContext* Context) override;
  TnxLocaleDescriptor* GetLocaleDesc(TnxSqlContext* Context) override;
  std::string GetTitle(bool Qualified) override;
  bool IsBoolean(TnxSqlContext* Context);
  void MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) override;
  void CheckIfStatic(TnxSqlContext* Context) override;
  bool IsAggregate(bool Strict) override;
  bool IsDeterministic(TnxSqlContext* Context, bool aWithinRow) override;
  bool IsValidFilterStatement();
  bool RefersTo(const std::string& aTableName) override;
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) override;
  bool RefersToContextVars(TnxSqlContext* Context) override;
  bool DependsOn(TnxSqlContext* Context, TnxSqlTableProxy* Table) override;
  bool RequiresTableScan(TnxSqlContext* Context);
  void Validate(TnxSqlContext* Context) override;
  void Unbind() override;
  bool Simplify(TnxSqlContext* Context) override;

  KORVI_NX_SQL_NODE_FORMS()
  void Clear();
  void DeleteCondTerm(std::int32_t i);

private:
  bool RemoveDuplicateTerms();
  std::vector<TnxSqlCondTerm*> CondTermList;
};

class TnxSqlCondTerm : public TnxSqlExprNode {
  KORVI_NX_CLASS(TnxSqlCondTerm, TnxSqlExprNode)
public:
  using TnxSqlExprNode::TnxSqlExprNode;
  ~TnxSqlCondTerm() override;
  TnxSqlCondFactor* AddCondFactor(TnxSqlCondFactor* aFactor);
  TnxSqlCondFactor* InsertCondFactor(std::int32_t Index, TnxSqlCondFactor* aFactor);
  void DeleteCondFactor(std::int32_t Index);
  // Unlinks a factor without freeing it; "Factor not found" for a foreign one.
  void RemoveFactor(TnxSqlCondFactor* aFactor);
  std::int32_t CondFactorCount() const { return static_cast<std::int32_t>(fCondFactorList.size()); }
  TnxSqlCondFactor* CondFactor(std::int32_t i) const { return fCondFactorList[static_cast<std::size_t>(i)]; }

  TnxSqlTriStateBool AsBoolean(TnxSqlContext* Context);
  TnxSqlTriStateBool AsBooleanLevel(std::int32_t Level, TnxSqlContext* Context);
  TVariant GetValue(TnxSqlContext* Context) override;
  TnxFieldType GetType(TnxSqlContext* Context) override;
  std::int32_t GetSize(TnxSqlContext* Context) override;
  std::int32_t GetDecimals(TnxSqlContext* Context) override;
  TnxLocaleDescriptor* GetLocaleDesc(TnxSqlContext* Context) override;
  std::string GetTitle(bool Qualified) override;
  bool IsBoolean(TnxSqlContext* Context);
  void MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) override;
  void CheckIfStatic(TnxSqlContext* Context) override;
  bool IsAggregate(bool Strict) override;
  bool IsDeterministic(TnxSqlContext* Context, bool aWithinRow) override;
  bool IsValidFilterStatement();
  bool RefersTo(const std::string& aTableName) override;
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) override;
  bool RefersToContextVars(TnxSqlContext* Context) override;
  bool DependsOn(TnxSqlContext* Context, TnxSqlTableProxy* Table) override;
  bool RequiresTableScan(TnxSqlContext* Context);
  void Validate(TnxSqlContext* Context) override;
  void Unbind() override;
  bool Simplify(TnxSqlContext* Context) override;
  void RecomputeKnownValue();

  KORVI_NX_SQL_NODE_FORMS()
  void Clear();

  TnxSqlKnownValue ctKnownValue = kvUnknown;

private:
  bool RemoveDuplicateFactors();
  bool AddImpliedRelations();
  std::vector<TnxSqlCondFactor*> fCondFactorList;
};

class TnxSqlCondFactor : public TnxSqlExprNode {
  KORVI_NX_CLASS(TnxSqlCondFactor, TnxSqlExprNode)
public:
  using TnxSqlExprNode::TnxSqlExprNode;
  ~TnxSqlCondFactor() override;
  TnxSqlCP* CondPrimary() const { return FCondPrimary; }
  // Takes ownership (the previous predicate is freed).
  void SetCondPrimary(TnxSqlCP* aPrimary);
  TnxSqlCP* ReleaseCondPrimary();

  TnxSqlTriStateBool AsBoolean(TnxSqlContext* Context);
  TVariant GetValue(TnxSqlContext* Context) override;
  TnxFieldType GetType(TnxSqlContext* Context) override;
  std::int32_t GetSize(TnxSqlContext* Context) override;
  std::int32_t GetDecimals(TnxSqlContext* Context) override;
  TnxLocaleDescriptor* GetLocaleDesc(TnxSqlContext* Context) override;
  std::string GetTitle(bool Qualified) override;
  bool IsBoolean(TnxSqlContext* Context);
  void MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) override;
  void CheckIfStatic(TnxSqlContext* Context) override;
  bool IsAggregate(bool Strict) override;
  bool IsDeterministic(TnxSqlContext* Context, bool aWithinRow) override;
  bool IsValidFilterStatement();
  bool RefersTo(const std::string& aTableName) override;
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) override;
  bool RefersToContextVars(TnxSqlContext* Context) override;
  bool DependsOn(TnxSqlContext* Context, TnxSqlTableProxy* Table) override;
  bool RequiresTableScan(TnxSqlContext* Context);
  void Validate(TnxSqlContext* Context) override;
  void Unbind() override;
  bool Simplify(TnxSqlContext* Context) override;
  // A key relation on the table: column of Table, operator, argument (negated when the factor is).
  bool IsRelationTo(TnxSqlContext* Context, TnxSqlTableProxy* Table, TnxSqlFieldProxy*& FieldReferenced,
                    TnxSqlRelOp& Op, TnxSqlNode*& ArgExpression, bool& IsNullTest);
  bool IsSimpleRelationBetween(TnxSqlContext* Context, TnxSqlTableProxy* Table1, TnxSqlTableProxy* Table2,
                               TnxSqlFieldProxy*& T1Col, TnxSqlFieldProxy*& T2Col);
  bool IsConstantFilterOn(TnxSqlContext* Context, TnxSqlTableProxy* Table1);
  bool IsNonNullFilterOn(const std::string& aTableName);
  bool IsRelationOnlyTo(const std::string& aTableName);
  void SetAlwaysTrue();
  void SetAlwaysFalse();
  void SetUnknown();

  KORVI_NX_SQL_NODE_FORMS()

  bool FUnaryNot = false;
  TnxSqlKnownValue cfKnownValue = kvUnknown;
  std::int32_t EvalLevel = 0;
  std::string FLocation;

private:
  void SetKnown(TnxSqlKnownValue v);
  TnxSqlCP* FCondPrimary = nullptr;
};

// ---- Predicates ------------------------------------------------------------------------------------

class TnxSqlCP : public TnxSqlExprNode {
  KORVI_NX_CLASS(TnxSqlCP, TnxSqlExprNode)
public:
  using TnxSqlExprNode::TnxSqlExprNode;
  virtual void CheckType(TnxSqlContext* Context) { TypeChecked = true; }
  // GetValue as a truth value (nxSqlBoolStateOf of it); a predicate whose value is always a truth
  // value or Null may give it without a variant.
  virtual TnxSqlTriStateBool TruthValue(TnxSqlContext* Context) { return nxSqlBoolStateOf(GetValue(Context)); }
  virtual bool IsRelationTo(TnxSqlContext* Context, TnxSqlTableProxy* Table, TnxSqlFieldProxy*& FieldReferenced,
                            TnxSqlRelOp& Op, TnxSqlNode*& ArgExpression, bool& IsNullTest) {
    return false;
  }
  virtual bool IsBareValue() { return false; }
  virtual bool IsBoolean(TnxSqlContext* Context) { return true; }
  virtual bool IsValidFilterStatement() { return true; }
  virtual bool RequiresTableScan(TnxSqlContext* Context) { return false; }
  virtual bool IsFieldFrom(TnxSqlContext* Context, TnxSqlTableProxy* Table, TnxSqlFieldProxy*& aField) {
    return false;
  }
  virtual bool IsLocalVariable(TnxSqlContext* Context, std::string& aName) { return false; }
  // The planner's questions (a predicate that knows nothing of them answers no).
  virtual bool IsSimpleRelationBetween(TnxSqlContext* Context, TnxSqlTableProxy* Table1, TnxSqlTableProxy* Table2,
                                       TnxSqlFieldProxy*& T1Col, TnxSqlFieldProxy*& T2Col) {
    return false;
  }
  // A filter on the table whose other side does not change while the table is read.
  virtual bool IsConstantFilterOn(TnxSqlContext* Context, TnxSqlTableProxy* Table1) { return false; }
  // True only when a null column of the table makes the predicate unknown or false.
  virtual bool IsNonNullFilterOn(const std::string& aTableName) { return false; }
  virtual bool IsRelationOnlyTo(const std::string& aTableName) { return false; }

  TnxFieldType GetType(TnxSqlContext*) override { return nxtBoolean; }
  std::int32_t GetSize(TnxSqlContext*) override { return 1; }
  std::int32_t GetDecimals(TnxSqlContext*) override { return 0; }
  void CheckIfStatic(TnxSqlContext*) override { senHasStaticValue = hsvNo; }
  void MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) override;
  std::string GetTitle(bool) override { return "COND"; }
  void Validate(TnxSqlContext* Context) override { CheckType(Context); }

  bool TypeChecked = false;
};

// The type check of a comparison: "Type mismatch (%s <> %s) when comparing %s" when refused.
void nxSqlCheckComparable(TnxSqlNode* Node, TnxFieldType LeftType, TnxFieldType RightType,
                          const std::string& Description);

// a op b, or a bare value (no operator).
class TnxSqlCPSimple : public TnxSqlCP {
  KORVI_NX_CLASS(TnxSqlCPSimple, TnxSqlCP)
public:
  using TnxSqlCP::TnxSqlCP;
  ~TnxSqlCPSimple() override;
  TnxSqlSimpleExpression* SimpleExp1() const { return FSimpleExp1; }
  TnxSqlSimpleExpression* SimpleExp2() const { return FSimpleExp2; }
  void SetSimpleExp1(TnxSqlSimpleExpression* v);
  void SetSimpleExp2(TnxSqlSimpleExpression* v);
  // Unlinks the first operand without freeing it (a bare value taken out of its condition).
  TnxSqlSimpleExpression* ReleaseSimpleExp1();

  void CheckType(TnxSqlContext* Context) override;
  TVariant GetValue(TnxSqlContext* Context) override;
  TnxSqlTriStateBool TruthValue(TnxSqlContext* Context) override;
  TnxFieldType GetType(TnxSqlContext* Context) override;
  std::int32_t GetSize(TnxSqlContext* Context) override;
  std::int32_t GetDecimals(TnxSqlContext* Context) override;
  TnxLocaleDescriptor* GetLocaleDesc(TnxSqlContext* Context) override;
  std::string GetTitle(bool Qualified) override;
  bool IsBoolean(TnxSqlContext* Context) override;
  bool IsBareValue() override { return FRelOp == roNone; }
  bool IsAggregate(bool Strict) override;
  void MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) override;
  void CheckIfStatic(TnxSqlContext* Context) override;
  bool IsDeterministic(TnxSqlContext* Context, bool aWithinRow) override;
  bool RefersTo(const std::string& aTableName) override;
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) override;
  bool RefersToContextVars(TnxSqlContext* Context) override;
  bool DependsOn(TnxSqlContext* Context, TnxSqlTableProxy* Table) override;
  bool IsRelationTo(TnxSqlContext* Context, TnxSqlTableProxy* Table, TnxSqlFieldProxy*& FieldReferenced,
                    TnxSqlRelOp& Op, TnxSqlNode*& ArgExpression, bool& IsNullTest) override;
  bool IsFieldFrom(TnxSqlContext* Context, TnxSqlTableProxy* Table, TnxSqlFieldProxy*& aField) override;
  bool IsLocalVariable(TnxSqlContext* Context, std::string& aName) override;
  bool IsSimpleRelationBetween(TnxSqlContext* Context, TnxSqlTableProxy* Table1, TnxSqlTableProxy* Table2,
                               TnxSqlFieldProxy*& T1Col, TnxSqlFieldProxy*& T2Col) override;
  bool IsConstantFilterOn(TnxSqlContext* Context, TnxSqlTableProxy* Table1) override;
  bool IsNonNullFilterOn(const std::string& aTableName) override;
  bool IsRelationOnlyTo(const std::string& aTableName) override;
  void Validate(TnxSqlContext* Context) override;
  void Unbind() override;
  bool Simplify(TnxSqlContext* Context) override;
  bool UsesNativeComparer() const { return NativeComparer != nullptr; }
  // "text column = literal" decided on the column's bytes (no locale, no case folding, no padding,
  // a literal of ASCII): the column and the literal's text; false for any other comparison.
  bool ByteBoundEquality(TnxSqlContext* Context, TnxSqlFieldProxy*& aField, std::string& aText);

  KORVI_NX_SQL_NODE_FORMS()
  void Clear();
  std::string RelopLoc();

  TnxSqlRelOp FRelOp = roNone;
  std::string FRelOpLoc;

private:
  TVariant EvaluateComparison(TnxSqlContext* Context);
  // The comparison of two numbers on the typed path; false when it needs EvaluateComparison.
  bool CompareNumbers(TnxSqlContext* Context, TnxSqlTriStateBool& aResult);
  // The comparison's truth value, uncached (a relational operator between two operands).
  TnxSqlTriStateBool CompareTruth(TnxSqlContext* Context);
  TnxSqlSimpleExpression* FSimpleExp1 = nullptr;
  TnxSqlSimpleExpression* FSimpleExp2 = nullptr;
  std::unique_ptr<TnxSqlNativeComparer> NativeComparer;
  TnxLocaleDescriptor* FLocale1 = nullptr;
  TnxLocaleDescriptor* FLocale2 = nullptr;
  bool FPad1 = false, FPad2 = false;
  bool FNull1 = false, FNull2 = false;  // an operand is the literal NULL
  bool FNumbers = false;                 // a relational operator between two operands
  // A text column compared with a literal of ASCII alone, by code points without a locale's
  // collation or padding: decided on the column's bytes in its record (FBound the literal's).
  bool FByteBound = false;
  std::string FBound;
  bool CompareBound(TnxSqlContext* Context, TnxSqlTriStateBool& aResult);
};

// Builders of small condition trees.
TnxSqlCondExp* nxSqlCondOfPredicate(TnxSqlNode* AParent, TnxSqlCP* aPredicate, bool aNot = false);
TnxSqlCPSimple* nxSqlComparison(TnxSqlNode* AParent, TnxSqlSimpleExpression* aLeft, TnxSqlRelOp aOp,
                                TnxSqlSimpleExpression* aRight);

}  // namespace korvi
