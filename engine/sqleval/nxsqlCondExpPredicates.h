#pragma once
// The predicates other than the simple comparison: BETWEEN, IN over a value list, IS [NOT] NULL /
// TRUE / FALSE / UNKNOWN, LIKE with its pattern matcher (lead, trail and floating pieces, no
// backtracking) and SIMILAR TO over Perl-compatible regular expressions with match and depth limits.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/sqleval/nxsqlCondExpCond.h"
#include "engine/sqleval/nxsqlCondExpRegEx.h"

namespace korvi {

class TnxSqlCPBetween : public TnxSqlCP {
  KORVI_NX_CLASS(TnxSqlCPBetween, TnxSqlCP)
public:
  using TnxSqlCP::TnxSqlCP;
  ~TnxSqlCPBetween() override { Clear(); }
  void Clear();
  void CheckType(TnxSqlContext* Context) override;
  TVariant GetValue(TnxSqlContext* Context) override;
  void CheckIfStatic(TnxSqlContext* Context) override;
  bool IsDeterministic(TnxSqlContext* Context, bool aWithinRow) override;
  bool RefersTo(const std::string& aTableName) override;
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) override;
  bool RefersToContextVars(TnxSqlContext* Context) override;
  bool DependsOn(TnxSqlContext* Context, TnxSqlTableProxy* Table) override;
  bool Simplify(TnxSqlContext* Context) override;
  void Unbind() override;
  KORVI_NX_SQL_NODE_FORMS()
  void SetOperands(TnxSqlSimpleExpression* aExp, TnxSqlSimpleExpression* aLow, TnxSqlSimpleExpression* aHigh);

  bool FNegated = false;
  TnxSqlSimpleExpression* FSimpleExp = nullptr;
  TnxSqlSimpleExpression* FSimpleHigh = nullptr;
  TnxSqlSimpleExpression* FSimpleLow = nullptr;
};

// The value list of an IN predicate with its own NOT.
class TnxSqlInSimple : public TnxSqlExprNode {
  KORVI_NX_CLASS(TnxSqlInSimple, TnxSqlExprNode)
public:
  explicit TnxSqlInSimple(TnxSqlNode* AParent);
  ~TnxSqlInSimple() override;
  TnxSqlSimpleExpressionList* List() const { return FList; }
  TVariant GetValue(TnxSqlContext*) override { return TVariant::Null(); }
  // Whether the value equals an item (a Null item never matches), inverted when negated.
  bool AsBoolean(TnxSqlContext* Context, const TVariant& aValue, TnxLocaleDescriptor* aLocale, bool aPadSpace);
  // AsBoolean for an integer on the typed path, when the list is constant and holds integers
  // only (found by a binary search); false when AsBoolean must answer.
  bool ContainsNumber(TnxSqlContext* Context, const TnxSqlNumber& aValue, bool& aResult);
  TnxFieldType GetElementType(TnxSqlContext* Context);
  void CheckIfStatic(TnxSqlContext* Context) override;
  void MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) override { FList->MatchType(Context, ExpectedType); }
  bool IsDeterministic(TnxSqlContext* Context, bool aWithinRow) override;
  bool RefersTo(const std::string& aTableName) override { return FList->RefersTo(aTableName); }
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) override {
    return FList->RefersTo2(aTableName, aColumnName);
  }
  bool RefersToContextVars(TnxSqlContext* Context) override { return FList->RefersToContextVars(Context); }
  bool DependsOn(TnxSqlContext* Context, TnxSqlTableProxy* Table) override { return FList->DependsOn(Context, Table); }
  bool Simplify(TnxSqlContext* Context) override { return FList->Simplify(Context); }
  void Unbind() override;
  KORVI_NX_SQL_NODE_FORMS()

  bool FNegated = false;

private:
  TnxSqlSimpleExpressionList* FList;
  // Constant lists of many items are looked up through a hash of their values.
  std::unique_ptr<class TnxSqlUniqueVariantList> FHashed;
  // The items in order when every item that is not Null is an integer (decided once per binding).
  enum TIntegerItems : std::uint8_t { iiUnchecked, iiNo, iiYes };
  TIntegerItems FIntegerItems = iiUnchecked;
  std::vector<std::int64_t> FIntegers;
  bool FHashedHasNull = false;
};

class TnxSqlCPIn : public TnxSqlCP {
  KORVI_NX_CLASS(TnxSqlCPIn, TnxSqlCP)
public:
  using TnxSqlCP::TnxSqlCP;
  ~TnxSqlCPIn() override { Clear(); }
  void Clear();
  void CheckType(TnxSqlContext* Context) override;
  TVariant GetValue(TnxSqlContext* Context) override;
  void CheckIfStatic(TnxSqlContext* Context) override;
  bool IsDeterministic(TnxSqlContext* Context, bool aWithinRow) override;
  bool RefersTo(const std::string& aTableName) override;
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) override;
  bool RefersToContextVars(TnxSqlContext* Context) override;
  bool DependsOn(TnxSqlContext* Context, TnxSqlTableProxy* Table) override;
  bool IsRelationTo(TnxSqlContext* Context, TnxSqlTableProxy* Table, TnxSqlFieldProxy*& FieldReferenced,
                    TnxSqlRelOp& Op, TnxSqlNode*& ArgExpression, bool& IsNullTest) override;
  bool IsConstantFilterOn(TnxSqlContext* Context, TnxSqlTableProxy* Table1) override;
  bool IsNonNullFilterOn(const std::string& aTableName) override;
  bool IsRelationOnlyTo(const std::string& aTableName) override;
  bool Simplify(TnxSqlContext* Context) override;
  void Unbind() override;
  KORVI_NX_SQL_NODE_FORMS()
  void SetOperands(TnxSqlSimpleExpression* aExp, TnxSqlInSimple* aIn);
  // "text column IN (literals)" as nxSqlByteTextsOf takes it: the column and the literals' texts.
  bool ByteTexts(TnxSqlContext* Context, TnxSqlFieldProxy*& aField, std::vector<std::string>& aTexts);

  TnxSqlSimpleExpression* FSimpleExp = nullptr;
  TnxSqlInSimple* FInClause = nullptr;
};

enum TnxSqlIsOp : std::uint8_t { ioNull, ioTrue, ioFalse, ioUnknown };

class TnxSqlCPIs : public TnxSqlCP {
  KORVI_NX_CLASS(TnxSqlCPIs, TnxSqlCP)
public:
  using TnxSqlCP::TnxSqlCP;
  ~TnxSqlCPIs() override { Clear(); }
  void Clear();
  void CheckType(TnxSqlContext* Context) override;
  TVariant GetValue(TnxSqlContext* Context) override;
  void CheckIfStatic(TnxSqlContext* Context) override;
  bool IsDeterministic(TnxSqlContext* Context, bool aWithinRow) override;
  bool RefersTo(const std::string& aTableName) override;
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) override;
  bool RefersToContextVars(TnxSqlContext* Context) override;
  bool DependsOn(TnxSqlContext* Context, TnxSqlTableProxy* Table) override;
  bool IsRelationTo(TnxSqlContext* Context, TnxSqlTableProxy* Table, TnxSqlFieldProxy*& FieldReferenced,
                    TnxSqlRelOp& Op, TnxSqlNode*& ArgExpression, bool& IsNullTest) override;
  bool IsConstantFilterOn(TnxSqlContext* Context, TnxSqlTableProxy* Table1) override;
  bool Simplify(TnxSqlContext* Context) override;
  void Unbind() override;
  KORVI_NX_SQL_NODE_FORMS()
  void SetSimpleExp(TnxSqlSimpleExpression* aExp);

  TnxSqlIsOp FIsOp = ioNull;
  TnxSqlSimpleExpression* FSimpleExp = nullptr;
  bool FUnaryNot = false;

private:
  std::unique_ptr<TnxSqlSimpleExpression> ScratchArgExp;
};

// ---- LIKE ------------------------------------------------------------------------------------------

// A compiled LIKE pattern: the fixed lead before the first %, the fixed trail after the last %, and
// the fixed pieces between, each with a mask of its _ positions. Characters are code points.
class TnxSqlLikePattern {
public:
  // Raises EnxInternalSQLException "Invalid escape character" for an escape of more than one character.
  TnxSqlLikePattern(const std::string& aSearchPattern, const std::string& aEscape, bool aIgnoreCase);
  bool Find(const TVariant& TextToSearch);
  bool FindInString(const std::u32string& aText);
  // The text as characters already; it is upper-cased in place for IGNORE CASE.
  bool FindInChars(std::u32string& aText);
  // The lead up to its first _ (the prefix an index range may use).
  std::string Prefix() const;
  bool IsExact() const { return FFullMask && FLeadMask.empty(); }
  bool MatchAll() const { return FMatchAll; }
  // Whether FindInCp1250 can match: the pattern has no _ wildcard, tells case apart and every
  // character of it is a byte of Windows-1250.
  bool HasCp1250Form() const { return FBytesReady; }
  // FindInString on the Windows-1250 bytes of a text, one byte per character, as a record holds
  // them: the same answer without converting the text (each byte is one character, so a byte
  // match is a character match).
  bool FindInCp1250(const std::uint8_t* aText, std::size_t aLength) const;

private:
  struct TPiece {
    std::u32string Pattern, Mask;
    std::string Bytes;  // the Windows-1250 form
  };
  void PrepareCp1250();
  bool FBytesReady = false;
  bool FAnyPieceBytes = false;
  std::string FLeadBytes, FTrailBytes;
  bool FMatchAll = false;
  bool FIgnoreCase = false;
  bool FFullMask = false;
  bool FEmpty = false;
  std::u32string FLeadPattern, FLeadMask, FTrailPattern, FTrailMask;
  std::vector<TPiece> FPieces;
};

// The column an expression is when nxSqlColumnTextBytes can read it bare from its record (see
// there); nil for any other expression.
TnxSqlFieldProxy* nxSqlTextColumnOf(TnxSqlContext* Context, TnxSqlSimpleExpression* aExp);

// A filter that holds exactly where a narrow text column of the current record (its bytes as
// nxSqlColumnTextBytes reads them) equals one of some texts, each of ASCII without a zero, by
// code points: "c = 'x'" where the comparison is decided on the column's bytes (no locale, no
// case folding, no padding), "c IN ('x', 'y')" of such literals, and ORs of these over the same
// column, parenthesised or not, none negated. Where the column is Null or equals none of them the
// filter is not true (unknown or false: a filter of a WHERE or ON lets no such row through, which
// is all a caller may count on). False, aTexts empty, for any other filter.
bool nxSqlByteTextsOf(TnxSqlContext* Context, TnxSqlCondFactor* aFactor, TnxSqlFieldProxy*& aField,
                      std::vector<std::string>& aTexts);
// The same for a whole condition (its OR terms, each a single such factor).
bool nxSqlByteTextsOfCondition(TnxSqlContext* Context, TnxSqlCondExp* aCondition, TnxSqlFieldProxy*& aField,
                               std::vector<std::string>& aTexts);

// The bytes of a text column read bare from its record (no BLOB, no system table's column, not of
// a grouped row, no fixed-width padding): narrow texts of the Central European code page up to
// their first zero byte, short strings by their length byte, wide texts whole; aNull for a Null.
// Nil where the expression is no such column: its value must be read the general way.
const std::uint8_t* nxSqlColumnTextBytes(TnxSqlContext* Context, TnxSqlSimpleExpression* aExp, TnxFieldType& aType,
                                         std::size_t& aLength, bool& aNull);

class TnxSqlCPLike : public TnxSqlCP {
  KORVI_NX_CLASS(TnxSqlCPLike, TnxSqlCP)
public:
  using TnxSqlCP::TnxSqlCP;
  ~TnxSqlCPLike() override { Clear(); }
  void Clear();
  void CheckType(TnxSqlContext* Context) override;
  TVariant GetValue(TnxSqlContext* Context) override;
  TnxSqlTriStateBool TruthValue(TnxSqlContext* Context) override;
  void CheckIfStatic(TnxSqlContext* Context) override;
  bool IsDeterministic(TnxSqlContext* Context, bool aWithinRow) override;
  bool RefersTo(const std::string& aTableName) override;
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) override;
  bool RefersToContextVars(TnxSqlContext* Context) override;
  bool DependsOn(TnxSqlContext* Context, TnxSqlTableProxy* Table) override;
  bool IsRelationTo(TnxSqlContext* Context, TnxSqlTableProxy* Table, TnxSqlFieldProxy*& FieldReferenced,
                    TnxSqlRelOp& Op, TnxSqlNode*& ArgExpression, bool& IsNullTest) override;
  bool RequiresTableScan(TnxSqlContext* Context) override;
  bool IsConstantFilterOn(TnxSqlContext* Context, TnxSqlTableProxy* Table1) override;
  bool IsNonNullFilterOn(const std::string& aTableName) override;
  bool IsRelationOnlyTo(const std::string& aTableName) override;
  bool Simplify(TnxSqlContext* Context) override;
  void Unbind() override;
  KORVI_NX_SQL_NODE_FORMS()
  void SetOperands(TnxSqlSimpleExpression* aExp, TnxSqlSimpleExpression* aPattern, TnxSqlSimpleExpression* aEscape);

  TnxSqlSimpleExpression* FSimpleExp = nullptr;
  TnxSqlSimpleExpression* FPatternExp = nullptr;
  TnxSqlSimpleExpression* FEscapeExp = nullptr;
  bool FIgnoreCase = false;
  bool FNegated = false;

private:
  void Compile(TnxSqlContext* Context);
  // The test itself, not cached: true, false or unknown.
  TnxSqlTriStateBool Evaluate(TnxSqlContext* Context);
  // A plain text column's record bytes (aNull for a null, aType its type); nil when only the
  // general value path can read it.
  const std::uint8_t* ColumnBytes(TnxSqlContext* Context, TnxFieldType& aType, std::size_t& aLength, bool& aNull);
  // Those bytes as characters into aText; false when only the general value path can read them.
  static bool BytesToChars(TnxFieldType aType, const std::uint8_t* aBytes, std::size_t aLength, std::u32string& aText);
  std::unique_ptr<TnxSqlLikePattern> LikePattern;
  std::u32string FChars;
  std::unique_ptr<TnxSqlSimpleExpression> FArgExpression;
  bool Padded = false;
};

class TnxSqlCPSimilar : public TnxSqlCP {
  KORVI_NX_CLASS(TnxSqlCPSimilar, TnxSqlCP)
public:
  using TnxSqlCP::TnxSqlCP;
  ~TnxSqlCPSimilar() override;
  void Clear();
  void CheckType(TnxSqlContext* Context) override;
  TVariant GetValue(TnxSqlContext* Context) override;
  void CheckIfStatic(TnxSqlContext* Context) override;
  bool IsDeterministic(TnxSqlContext* Context, bool aWithinRow) override;
  bool RefersTo(const std::string& aTableName) override;
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) override;
  bool RefersToContextVars(TnxSqlContext* Context) override;
  bool DependsOn(TnxSqlContext* Context, TnxSqlTableProxy* Table) override;
  bool RequiresTableScan(TnxSqlContext*) override { return true; }
  bool Simplify(TnxSqlContext* Context) override;
  void Unbind() override;
  KORVI_NX_SQL_NODE_FORMS()
  void SetOperands(TnxSqlSimpleExpression* aExp, TnxSqlSimpleExpression* aPattern);

  TnxSqlSimpleExpression* FSimpleExp = nullptr;
  TnxSqlSimpleExpression* FPatternExp = nullptr;
  bool FIgnoreCase = false;
  bool FNegated = false;

private:
  TnxSqlRegExPtr RegEx;
  bool Padded = false;
};

}  // namespace korvi
