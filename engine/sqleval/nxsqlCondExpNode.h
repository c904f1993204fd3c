#pragma once
// The base of every node of the SQL evaluation that yields a value or a truth value: how long its
// value stays the same (its static-value state), the one-value cache that lets a constant or a
// per-row value be computed once however often a condition is evaluated, the operator/operand
// mismatch error, and the questions the conditions, the SELECT and the join planner ask of every
// expression (with the answers of a node that knows nothing of tables). Also the compare-flags
// node of columns and CAST, the native comparers of two field buffers and the stream helpers of
// the node classes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/sqleval/nxsqlCondExpValues.h"
#include "engine/sqlrun/nxsqlContext.h"
#include "engine/sqlrun/nxsqlFieldRef.h"

namespace korvi {

enum TnxSqlHasStaticValue : std::uint8_t { hsvUnchecked, hsvNo, hsvRow, hsvGen, hsvContext, hsvYes };

class TnxSqlExprNode : public TnxSqlExpressionNode {
  KORVI_NX_CLASS(TnxSqlExprNode, TnxSqlExpressionNode)
public:
  using TnxSqlExpressionNode::TnxSqlExpressionNode;

  // Decides senHasStaticValue; every implementation first sets hsvNo, so that a node met again
  // while it is being decided counts as not static.
  virtual void CheckIfStatic(TnxSqlContext* Context) = 0;
  // The CONTAINS predicate a node reduces to (none but the predicate itself).
  virtual TnxSqlNode* GetContainsPrimary() { return nullptr; }

  // The questions of the conditions and the planner; a node without tables answers no.
  virtual bool RefersTo(const std::string& aTableName) { return false; }
  virtual bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) { return false; }
  virtual bool RefersToContextVars(TnxSqlContext* Context) { return false; }
  virtual bool DependsOn(TnxSqlContext* Context, TnxSqlTableProxy* Table) { return false; }
  virtual bool IsCorrelatedSubquery(TnxSqlContext* Context) { return false; }
  virtual void MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) {}
  virtual bool Simplify(TnxSqlContext* Context) { return false; }
  virtual std::string GetTitle(bool Qualified) { return "EXPR"; }
  virtual void Validate(TnxSqlContext* Context) { GetType(Context); }

  // The typed path (TnxSqlNumber): whether NumberValue may stand for GetValue in this node, by
  // its kind and its parts' kinds and types; decided once per binding.
  bool HasNumberPath(TnxSqlContext* Context) {
    if (senNumberPath == npUnchecked) {
      senNumberPath = npNo;
      try {
        if (CheckNumberPath(Context)) senNumberPath = npYes;
      } catch (...) {
        // The general path raises what is wrong when it meets it.
      }
    }
    return senNumberPath == npYes;
  }
  // GetValue's value as a number, for a node with the typed path; false when this value needs
  // GetValue (the caller then takes GetValue for its whole expression, which gives the value or
  // raises the error).
  virtual bool NumberValue(TnxSqlContext* Context, TnxSqlNumber& aValue) { return false; }

  TnxSqlHasStaticValue HasStaticValue(TnxSqlContext* Context);
  void ForceCheckIfStatic(TnxSqlContext* Context) { CheckIfStatic(Context); }
  bool IsValueCached(TnxSqlContext* Context, TVariant& aValue);
  bool IsValueCached(TnxSqlContext* Context, TnxSqlTriStateBool& aValue);
  void SetCachedValue(TnxSqlContext* Context, const TVariant& aValue);
  void SetCachedValue(TnxSqlContext* Context, TnxSqlTriStateBool aValue);

private:
  // Whether the cached value is still valid (clears it when not).
  bool CacheValid(TnxSqlContext* Context);
  // Marks the cache filled for this context, generation and row.
  bool StartCaching(TnxSqlContext* Context);

protected:
  // "Operator/operand mismatch" + the operator's position text + " [" + the expression + "]".
  [[noreturn]] void TypeMismatch(const std::string& aOperatorPos, const std::string& aExprText);

protected:
  // Whether this node's kind and parts can take the typed path (asked once by HasNumberPath).
  virtual bool CheckNumberPath(TnxSqlContext* Context) { return false; }
  // A new binding decides the typed path again.
  void ForgetNumberPath() { senNumberPath = npUnchecked; }

  enum TNumberPath : std::uint8_t { npUnchecked, npNo, npYes };
  TNumberPath senNumberPath = npUnchecked;
  TnxSqlHasStaticValue senHasStaticValue = hsvUnchecked;
  bool senValueCached = false;
  // A truth value is cached as itself (senCachedTri), without a variant: the conditions ask for
  // theirs once per row and node.
  bool senCachedIsTri = false;
  TnxSqlTriStateBool senCachedTri = tsbUnknown;
  TVariant senCachedValue;
  std::int32_t senCachedValueContext = -1;
  std::int32_t senCachedValueGen = -1;
  std::int64_t senCachedValueRecord = -1;
};

// The state of a composite from its parts: hsvNo as soon as one part is not static within a row,
// else the least state met (hsvYes without parts).
TnxSqlHasStaticValue nxSqlCombineStatic(TnxSqlHasStaticValue aSoFar, TnxSqlHasStaticValue aPart);

// ---- Places in the statement text -----------------------------------------------------------------

// Where a node's text starts, as two numbers: every literal of a long script keeps its place, but
// only an error message ever shows it, so the text is made then. No place: line 0.
struct TnxSqlPlace {
  std::int32_t Line = 0;
  std::int32_t Pos = 0;
  bool IsSet() const { return Line > 0; }
  // " at line %d, pos %d", empty without a place.
  std::string Text() const;
};

// ---- Child lists -----------------------------------------------------------------------------------

// The links of a chain node (the factors of a term, the terms of an expression), with room for the
// first inside the node: most chains have one link, and a script of many statements makes
// millions of them, each of which would otherwise allocate a list of one. Nodes are never moved
// or copied as objects (Assign copies them), so the list may point into itself.
template <class T>
class TnxSqlChildList {
public:
  TnxSqlChildList() = default;
  TnxSqlChildList(const TnxSqlChildList&) = delete;
  TnxSqlChildList& operator=(const TnxSqlChildList&) = delete;
  ~TnxSqlChildList() {
    if (FItems != &FFirst) delete[] FItems;
  }
  std::size_t size() const { return FCount; }
  bool empty() const { return FCount == 0; }
  T* operator[](std::size_t i) const { return FItems[i]; }
  T*& operator[](std::size_t i) { return FItems[i]; }
  T* const* begin() const { return FItems; }
  T* const* end() const { return FItems + FCount; }
  T** begin() { return FItems; }
  T** end() { return FItems + FCount; }
  void push_back(T* aItem) {
    if (FCount == FCapacity) Grow();
    FItems[FCount++] = aItem;
  }
  // Keeps the room already taken.
  void clear() { FCount = 0; }

private:
  void Grow() {
    const std::uint32_t capacity = FCapacity * 2;
    T** items = new T*[capacity];
    std::copy(FItems, FItems + FCount, items);
    if (FItems != &FFirst) delete[] FItems;
    FItems = items;
    FCapacity = capacity;
  }
  T* FFirst = nullptr;
  T** FItems = &FFirst;
  std::uint32_t FCount = 0;
  std::uint32_t FCapacity = 1;
};

// ---- Compare flags ---------------------------------------------------------------------------------

class TnxSqlCompareFlags : public TnxSqlNode {
  KORVI_NX_CLASS(TnxSqlCompareFlags, TnxSqlNode)
public:
  using TnxSqlNode::TnxSqlNode;
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;
  std::string ToString() override;
  void Traverse(const TnxSqlCallback&, void*, bool) override {}
  // The locale descriptor's flags of these switches.
  std::uint32_t Flags() const;

  bool FIgnoreSymbols = false;
  bool FIgnoreNonSpace = false;
  bool FIgnoreWidth = false;
  bool FIgnoreKanaType = false;
  bool FUseStringSort = false;
};

// ---- Native comparers ------------------------------------------------------------------------------

// Equality of two columns decided on their field buffers for the types whose buffers are equal
// exactly when the values are; texts compare by the collation of their locales, like the general
// comparison, so a join gives the same rows whichever path it takes.
class TnxSqlNativeComparer {
public:
  TnxSqlNativeComparer(TnxSqlFieldProxy* aF1, TnxSqlFieldProxy* aF2) : F1(aF1), F2(aF2) {}
  virtual ~TnxSqlNativeComparer() = default;
  virtual TnxSqlTriStateBool Compare() = 0;

protected:
  TnxSqlFieldProxy* F1;
  TnxSqlFieldProxy* F2;
};

// A new comparer for two fields of the same type, owned by the caller, or none.
std::unique_ptr<TnxSqlNativeComparer> nxSqlCreateNativeComparer(TnxSqlFieldProxy* F1, TnxSqlFieldProxy* F2);

// The text without the control characters and blanks (codes up to 32) at both ends.
std::string nxSqlTrimControl(const std::string& s);

// ---- Stream helpers --------------------------------------------------------------------------------

// A count of a stored node: refused when negative or beyond any tree a statement can hold.
std::int32_t nxSqlReadCount(TnxSqlPSMReader& Stream);
[[noreturn]] void nxSqlRaiseInvalidCast(TnxSqlNode* aNode);

// Reads a node that must be of class T (or none when aOptional and the stream holds none).
template <class T>
T* nxSqlReadNodeOf(TnxSqlPSMReader& Stream, TnxSqlNode* AOwner) {
  TnxSqlNode* n = Stream.ReadNode(AOwner);
  if (!n) throw EnxInternalSQLException("Stored-routine stream: node expected");
  T* t = dynamic_cast<T*>(n);
  if (!t) nxSqlRaiseInvalidCast(n);
  return t;
}

// Clones a child of class T under a new parent.
template <class T>
T* nxSqlCloneOf(T* aSource, TnxSqlNode* AParent) {
  return aSource ? static_cast<T*>(aSource->Clone(AParent)) : nullptr;
}

}  // namespace korvi
