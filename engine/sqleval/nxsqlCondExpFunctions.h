#pragma once
// Scalar functions with syntax of their own: the base of every function node, the string
// functions POSITION, SUBSTRING (with its right-anchored and regular-expression forms), OVERLAY,
// TRIM, CHAR_LENGTH, OCTET_LENGTH, UPPER and LOWER; CASE in both forms, COALESCE and NULLIF; CAST
// between the SQL types; EXTRACT of date-time components.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/sqleval/nxsqlCondExpExpr.h"
#include "engine/sqleval/nxsqlCondExpRegEx.h"

namespace korvi {

class TnxSqlCondExp;

// A function node: its arguments are simple expressions owned by it (none when absent).
class TnxSqlSimpleFunc : public TnxSqlExprNode {
  KORVI_NX_CLASS(TnxSqlSimpleFunc, TnxSqlExprNode)
public:
  using TnxSqlExprNode::TnxSqlExprNode;
  ~TnxSqlSimpleFunc() override;
  virtual void Clear();
  virtual bool IsIndependent() { return true; }
  virtual bool IsFieldFrom(TnxSqlContext* Context, TnxSqlTableProxy* Table, TnxSqlFieldProxy*& aField) {
    return false;
  }

  TnxFieldType GetType(TnxSqlContext* Context) override;
  TVariant GetValue(TnxSqlContext* Context) override;
  void CheckIfStatic(TnxSqlContext* Context) override;
  bool IsAggregate(bool Strict) override;
  bool IsDeterministic(TnxSqlContext* Context, bool aWithinRow) override;
  bool RefersTo(const std::string& aTableName) override;
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) override;
  bool RefersToContextVars(TnxSqlContext* Context) override;
  bool DependsOn(TnxSqlContext* Context, TnxSqlTableProxy* Table) override;
  bool Simplify(TnxSqlContext* Context) override;
  void Unbind() override;
  void Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) override;

  // The argument slots of the function, in traversal order (absent ones are null).
  std::vector<TnxSqlExprNode*> Args() const;

protected:
  // Sets FType and tells the arguments their types.
  virtual void ResolveType(TnxSqlContext* Context) = 0;
  // The value, computed without the cache.
  virtual TVariant Compute(TnxSqlContext* Context) = 0;
  virtual std::vector<TnxSqlExprNode**> ArgSlots() = 0;
  // Copies the argument slots of a source of the same class (clones under this node).
  void CopyArgs(TnxSqlSimpleFunc* aSource);
  bool ArgsEqual(TnxSqlSimpleFunc* aOther);
  bool TypeKnown = false;
  TnxFieldType FType = nxtBoolean;
};

enum TnxSqlCharLenResultUnit : std::uint8_t { clruCharCount, clruBytes };
enum TnxSqlDirection : std::uint8_t { dirLeft, dirRight };
enum TnxSqlLTB : std::uint8_t { ltbBoth, ltbLeading, ltbTrailing };

// The text of an argument value: a byte array gives one character per byte.
std::string nxSqlArgText(const TVariant& V);

class TnxSqlsfPosition : public TnxSqlSimpleFunc {
  KORVI_NX_CLASS(TnxSqlsfPosition, TnxSqlSimpleFunc)
public:
  using TnxSqlSimpleFunc::TnxSqlSimpleFunc;
  ~TnxSqlsfPosition() override { Clear(); }
  std::string GetTitle(bool) override { return "POSITION"; }
  void MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) override;
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override;
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;

  TnxSqlSimpleExpression* FArg1 = nullptr;
  TnxSqlSimpleExpression* FArg2 = nullptr;
  TnxSqlCharLenResultUnit FResultUnit = clruCharCount;

protected:
  void ResolveType(TnxSqlContext* Context) override;
  TVariant Compute(TnxSqlContext* Context) override;
  std::vector<TnxSqlExprNode**> ArgSlots() override;
};

class TnxSqlsfSubString : public TnxSqlSimpleFunc {
  KORVI_NX_CLASS(TnxSqlsfSubString, TnxSqlSimpleFunc)
public:
  explicit TnxSqlsfSubString(TnxSqlNode* AParent);
  ~TnxSqlsfSubString() override;
  std::int32_t StreamVersion() override;
  std::string GetTitle(bool) override { return IsOverlay() ? "OVERLAY" : "SUBSTRING"; }
  std::int32_t GetSize(TnxSqlContext* Context) override { return FArg1 ? FArg1->GetSize(Context) : 0; }
  TnxLocaleDescriptor* GetLocaleDesc(TnxSqlContext* Context) override {
    return FArg1 ? FArg1->GetLocaleDesc(Context) : nullptr;
  }
  void MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) override;
  void CheckIfStatic(TnxSqlContext* Context) override;
  void Unbind() override;
  void Clear() override;
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override;
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;
  virtual bool IsOverlay() { return false; }

  TnxSqlSimpleExpression* FArg1 = nullptr;
  TnxSqlSimpleExpression* FArg2 = nullptr;
  TnxSqlSimpleExpression* FArg3 = nullptr;
  TnxSqlSimpleExpression* FArgPlacing = nullptr;
  TnxSqlCharLenResultUnit FPositionUnits = clruCharCount;
  TnxSqlDirection FFromDirection = dirLeft;
  bool FArg2IsSimilar = false;
  bool FArg3IsTo = false;
  TnxSqlDirection FArg3Direction = dirLeft;
  bool FSimilarIgnoreCase = false;
  TnxSqlIntervalDef FDateTimeComponent = iUnspec;

protected:
  void ResolveType(TnxSqlContext* Context) override;
  TVariant Compute(TnxSqlContext* Context) override;
  std::vector<TnxSqlExprNode**> ArgSlots() override;

private:
  void DropCompiled();
  TnxSqlRegExPtr RegEx;
  TVariant CachedGroup;
};

class TnxSqlsfOverlay : public TnxSqlsfSubString {
  KORVI_NX_CLASS(TnxSqlsfOverlay, TnxSqlsfSubString)
public:
  using TnxSqlsfSubString::TnxSqlsfSubString;
  bool IsOverlay() override { return true; }
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
};

class TnxSqlsfTrim : public TnxSqlSimpleFunc {
  KORVI_NX_CLASS(TnxSqlsfTrim, TnxSqlSimpleFunc)
public:
  using TnxSqlSimpleFunc::TnxSqlSimpleFunc;
  ~TnxSqlsfTrim() override { Clear(); }
  // Version 2 stores the first argument behind a presence flag, so TRIM(LEADING FROM s) stores.
  std::int32_t StreamVersion() override { return 2; }
  std::string GetTitle(bool) override { return "TRIM"; }
  std::int32_t GetSize(TnxSqlContext* Context) override;
  TnxLocaleDescriptor* GetLocaleDesc(TnxSqlContext* Context) override;
  void MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) override;
  void CheckIfStatic(TnxSqlContext* Context) override;
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override;
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;

  TnxSqlSimpleExpression* FArg1 = nullptr;
  TnxSqlSimpleExpression* FArg2 = nullptr;
  TnxSqlLTB FLTB = ltbBoth;

protected:
  void ResolveType(TnxSqlContext* Context) override;
  TVariant Compute(TnxSqlContext* Context) override;
  std::vector<TnxSqlExprNode**> ArgSlots() override;
};

class TnxSqlsfCharLen : public TnxSqlSimpleFunc {
  KORVI_NX_CLASS(TnxSqlsfCharLen, TnxSqlSimpleFunc)
public:
  using TnxSqlSimpleFunc::TnxSqlSimpleFunc;
  ~TnxSqlsfCharLen() override { Clear(); }
  std::string GetTitle(bool) override { return "CHARACTER_LENGTH"; }
  void MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) override;
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override;
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;

  TnxSqlSimpleExpression* FArg1 = nullptr;
  TnxSqlCharLenResultUnit FResultUnit = clruCharCount;

protected:
  void ResolveType(TnxSqlContext* Context) override;
  TVariant Compute(TnxSqlContext* Context) override;
  std::vector<TnxSqlExprNode**> ArgSlots() override;
};

class TnxSqlsfOctetLen : public TnxSqlSimpleFunc {
  KORVI_NX_CLASS(TnxSqlsfOctetLen, TnxSqlSimpleFunc)
public:
  using TnxSqlSimpleFunc::TnxSqlSimpleFunc;
  ~TnxSqlsfOctetLen() override { Clear(); }
  std::string GetTitle(bool) override { return "OCTET_LENGTH"; }
  void MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) override;
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override { return " OCTET_LENGTH(" + (FArg1 ? FArg1->ToString() : "") + ")"; }
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;

  TnxSqlSimpleExpression* FArg1 = nullptr;

protected:
  void ResolveType(TnxSqlContext* Context) override;
  TVariant Compute(TnxSqlContext* Context) override;
  std::vector<TnxSqlExprNode**> ArgSlots() override;
};

// UPPER(s) and LOWER(s): each character mapped alone, so the length never changes.
class TnxSqlsfUpperLower : public TnxSqlSimpleFunc {
  KORVI_NX_CLASS(TnxSqlsfUpperLower, TnxSqlSimpleFunc)
public:
  using TnxSqlSimpleFunc::TnxSqlSimpleFunc;
  ~TnxSqlsfUpperLower() override { Clear(); }
  std::string GetTitle(bool) override { return FUpper ? "UPPER" : "LOWER"; }
  std::int32_t GetSize(TnxSqlContext* Context) override { return FArg1 ? FArg1->GetSize(Context) : 0; }
  TnxLocaleDescriptor* GetLocaleDesc(TnxSqlContext* Context) override {
    return FArg1 ? FArg1->GetLocaleDesc(Context) : nullptr;
  }
  void MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) override;
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override;
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;

  TnxSqlSimpleExpression* FArg1 = nullptr;
  bool FUpper = true;

protected:
  void ResolveType(TnxSqlContext* Context) override;
  TVariant Compute(TnxSqlContext* Context) override;
  std::vector<TnxSqlExprNode**> ArgSlots() override;
};

// ---- CASE, COALESCE, NULLIF ------------------------------------------------------------------------

// WHEN condition-or-value THEN result.
class TnxSqlCaseWhen : public TnxSqlNode {
  KORVI_NX_CLASS(TnxSqlCaseWhen, TnxSqlNode)
public:
  using TnxSqlNode::TnxSqlNode;
  ~TnxSqlCaseWhen() override;
  KORVI_NX_SQL_NODE_FORMS()
  // Searched CASE: a condition; simple CASE: a value compared with the operand.
  TnxSqlCondExp* FWhenCond = nullptr;
  TnxSqlSimpleExpression* FWhenValue = nullptr;
  TnxSqlSimpleExpression* FThen = nullptr;
};

class TnxSqlCaseExpression : public TnxSqlSimpleFunc {
  KORVI_NX_CLASS(TnxSqlCaseExpression, TnxSqlSimpleFunc)
public:
  using TnxSqlSimpleFunc::TnxSqlSimpleFunc;
  ~TnxSqlCaseExpression() override;
  void Clear() override;
  std::string GetTitle(bool) override { return "CASE"; }
  std::int32_t GetSize(TnxSqlContext* Context) override;
  std::int32_t GetDecimals(TnxSqlContext* Context) override;
  TnxLocaleDescriptor* GetLocaleDesc(TnxSqlContext* Context) override;
  void MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) override;
  void CheckIfStatic(TnxSqlContext* Context) override;
  bool IsAggregate(bool Strict) override;
  void Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) override;
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override;
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;
  TnxSqlCaseWhen* AddWhen(TnxSqlCaseWhen* aWhen);
  std::int32_t WhenCount() const { return static_cast<std::int32_t>(FWhens.size()); }

  TnxSqlSimpleExpression* FOperand = nullptr;  // simple CASE
  TnxSqlSimpleExpression* FElse = nullptr;

protected:
  void ResolveType(TnxSqlContext* Context) override;
  TVariant Compute(TnxSqlContext* Context) override;
  std::vector<TnxSqlExprNode**> ArgSlots() override;

private:
  std::vector<TnxSqlCaseWhen*> FWhens;
};

class TnxSqlCoalesceExpression : public TnxSqlSimpleFunc {
  KORVI_NX_CLASS(TnxSqlCoalesceExpression, TnxSqlSimpleFunc)
public:
  explicit TnxSqlCoalesceExpression(TnxSqlNode* AParent);
  ~TnxSqlCoalesceExpression() override;
  std::string GetTitle(bool) override { return "COALESCE"; }
  std::int32_t GetSize(TnxSqlContext* Context) override;
  std::int32_t GetDecimals(TnxSqlContext* Context) override;
  TnxLocaleDescriptor* GetLocaleDesc(TnxSqlContext* Context) override;
  void MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) override;
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override;
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;
  TnxSqlSimpleExpressionList* List() const { return FList; }

protected:
  void ResolveType(TnxSqlContext* Context) override;
  TVariant Compute(TnxSqlContext* Context) override;
  std::vector<TnxSqlExprNode**> ArgSlots() override;

private:
  TnxSqlSimpleExpressionList* FList;
  TnxSqlExprNode* FListSlot;
};

class TnxSqlNullIfExpression : public TnxSqlSimpleFunc {
  KORVI_NX_CLASS(TnxSqlNullIfExpression, TnxSqlSimpleFunc)
public:
  using TnxSqlSimpleFunc::TnxSqlSimpleFunc;
  ~TnxSqlNullIfExpression() override { Clear(); }
  std::string GetTitle(bool) override { return "NULLIF"; }
  std::int32_t GetSize(TnxSqlContext* Context) override { return FArg1 ? FArg1->GetSize(Context) : 0; }
  std::int32_t GetDecimals(TnxSqlContext* Context) override { return FArg1 ? FArg1->GetDecimals(Context) : 0; }
  TnxLocaleDescriptor* GetLocaleDesc(TnxSqlContext* Context) override {
    return FArg1 ? FArg1->GetLocaleDesc(Context) : nullptr;
  }
  void MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) override;
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override;
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;

  TnxSqlSimpleExpression* FArg1 = nullptr;
  TnxSqlSimpleExpression* FArg2 = nullptr;

protected:
  void ResolveType(TnxSqlContext* Context) override;
  TVariant Compute(TnxSqlContext* Context) override;
  std::vector<TnxSqlExprNode**> ArgSlots() override;
};

// ---- CAST ------------------------------------------------------------------------------------------

class TnxSqlCastExpression : public TnxSqlSimpleFunc {
  KORVI_NX_CLASS(TnxSqlCastExpression, TnxSqlSimpleFunc)
public:
  using TnxSqlSimpleFunc::TnxSqlSimpleFunc;
  ~TnxSqlCastExpression() override { Clear(); }
  std::string GetTitle(bool) override { return "CAST"; }
  std::int32_t GetSize(TnxSqlContext* Context) override;
  std::int32_t GetDecimals(TnxSqlContext*) override { return FDecimals; }
  TnxLocaleDescriptor* GetLocaleDesc(TnxSqlContext* Context) override;
  void MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) override;
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override;
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;

  TnxSqlSimpleExpression* FArg1 = nullptr;
  TnxFieldType FTargetType = nxtInt32;
  std::int32_t FSize = 0;      // characters of a text target (0: unbounded)
  std::int32_t FDecimals = 0;  // scale of a decimal target
  // The collation options: they give the result a locale, they never change the value.
  std::string FCharacterSetStr;
  std::string FCollationNameStr;
  std::int32_t FCodepage = 0;  // 0: from the character set's name
  std::int32_t FLocale = 0;    // 0: from the collation's name
  std::unique_ptr<TnxSqlCompareFlags> FCompareFlags;
  std::int32_t CodePage();
  std::int32_t Locale();

protected:
  void ResolveType(TnxSqlContext* Context) override;
  TVariant Compute(TnxSqlContext* Context) override;
  std::vector<TnxSqlExprNode**> ArgSlots() override;

private:
  std::unique_ptr<TnxLocaleDescriptor> FLocaleDesc;
};

// A value converted to a field type with range checks ("CAST" errors name the target).
TVariant nxSqlCastValue(const TVariant& V, TnxFieldType aSourceType, TnxFieldType aTarget, std::int32_t aSize,
                        std::int32_t aDecimals);
// The type as CAST and CREATE TABLE write it ("INTEGER", "VARCHAR(10)", ...).
std::string nxSqlCastTypeText(TnxFieldType aType, std::int32_t aSize, std::int32_t aDecimals);

// SYSTEM_ROW#: Null itself; the SELECT puts the row number in its place in the first column.
class TnxSqlsfSystemRow : public TnxSqlSimpleFunc {
  KORVI_NX_CLASS(TnxSqlsfSystemRow, TnxSqlSimpleFunc)
public:
  using TnxSqlSimpleFunc::TnxSqlSimpleFunc;
  std::string GetTitle(bool) override { return "SYSTEM_ROW#"; }
  void CheckIfStatic(TnxSqlContext*) override { senHasStaticValue = hsvYes; }
  bool IsDeterministic(TnxSqlContext*, bool) override { return false; }
  void MatchType(TnxSqlContext*, TnxFieldType ExpectedType) override {
    if (ExpectedType != nxtWord32) RaiseTypeMismatch("");
  }
  void Assign(TnxSqlNode* Source) override {
    if (!dynamic_cast<TnxSqlsfSystemRow*>(Source)) RaiseNotCompatible(Source);
  }
  TnxSqlNode* Clone(TnxSqlNode* AParent) override { return new TnxSqlsfSystemRow(AParent); }
  bool Equals(TnxSqlNode* ANode) override { return dynamic_cast<TnxSqlsfSystemRow*>(ANode) != nullptr; }
  std::string ToString() override { return " SYSTEM_ROW#"; }
  void SaveToStream(TnxSqlPSMWriter&) override {}
  void LoadFromStream(TnxSqlPSMReader&) override {}

protected:
  void ResolveType(TnxSqlContext*) override { FType = nxtWord32; }
  TVariant Compute(TnxSqlContext*) override { return TVariant::Null(); }
  std::vector<TnxSqlExprNode**> ArgSlots() override { return {}; }
};

// ---- EXTRACT ---------------------------------------------------------------------------------------

enum TnxSqlExtractDef : std::uint8_t {
  edUnspec, edYear, edQuarter, edMonth, edDay, edHour, edMinute, edSecond, edDOY, edISODOW, edISOWeek, edISOMonth,
  edISOYear, edISOWOM, edISODOM, edISODOY
};
const char* nxSqlExtractKeyword(TnxSqlExtractDef aDef);
// The field of a date-time (Null for Null); SECOND gives seconds with their milliseconds.
TVariant nxSqlExtract(TnxSqlExtractDef aDef, TDateTime aValue);

class TnxSqlExtractExpression : public TnxSqlSimpleFunc {
  KORVI_NX_CLASS(TnxSqlExtractExpression, TnxSqlSimpleFunc)
public:
  using TnxSqlSimpleFunc::TnxSqlSimpleFunc;
  ~TnxSqlExtractExpression() override { Clear(); }
  std::string GetTitle(bool) override { return "EXTRACT"; }
  void MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) override;
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override;
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;

  TnxSqlSimpleExpression* FArg1 = nullptr;
  TnxSqlExtractDef FXDef = edYear;

protected:
  void ResolveType(TnxSqlContext* Context) override;
  TVariant Compute(TnxSqlContext* Context) override;
  std::vector<TnxSqlExprNode**> ArgSlots() override;
};

}  // namespace korvi
