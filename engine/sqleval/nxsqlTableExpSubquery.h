#pragma once
// Sub-queries inside conditions and values: EXISTS, x [NOT] IN (query), x op ANY/SOME/ALL (query),
// UNIQUE (query), x MATCH [UNIQUE] [SIMPLE|PARTIAL|FULL] (query) and a query used as a value.
// The query is a SELECT owned by the node; it binds its own FROM items first and the names it
// cannot resolve there through the enclosing query, which makes it correlated: it runs again
// for every row the enclosing query reads, and a plain one runs once per execution.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/sqleval/nxsqlTableExp.h"
#include "engine/sqlrun/nxsqlStatementMemory.h"

namespace korvi {

// A correlated query over one stored table that an equality ties to the outer row ("... FROM t
// WHERE t.k = outer.x AND ..." with k an integer column): for each outer row it reads only the
// records of the outer value's key, through an index led by k as the row builder would, but with
// the plan found once per binding instead of once per outer row; or from the table's keyed records
// held in memory for the statement's run (see FMayHold), which is how a table without such an
// index is read. Every record it reads is decided by the whole WHERE, so the key only narrows the
// candidates.
class TnxSqlSubqueryProbe {
public:
  // The probe of aQuery for its bound shape, or nil when the query has another shape. aValue: the
  // query is used as a value (its single column must be a column of the table; no DISTINCT, ORDER
  // BY or TOP); else only whether it gives a row is asked (no TOP).
  static std::unique_ptr<TnxSqlSubqueryProbe> For(TnxSqlSELECT* aQuery, TnxSqlContext* Context, bool aValue);
  // The probe kept in aSlot for the query's binding now (made again after a new binding, nil
  // when the shape does not fit); aStamp records the binding it was made for.
  static TnxSqlSubqueryProbe* Current(std::unique_ptr<TnxSqlSubqueryProbe>& aSlot, std::uint64_t& aStamp,
                                      TnxSqlSELECT* aQuery, TnxSqlContext* Context, bool aValue);
  // Hands every row of the query for the outer row now to aRow (the table positioned on it) until
  // aRow answers false. False, with nothing read, when the outer value is one the index cannot
  // look up (the caller then runs the query itself).
  template <class F>
  bool Rows(TnxSqlContext* Context, F&& aRow) {
    return RowsTo(Context, TRowSink{&aRow, [](void* f) { return (*static_cast<std::remove_reference_t<F>*>(f))(); }});
  }
  // The value of the query's single column on the row the table is positioned on.
  TVariant Value() const { return FValue->GetValue(); }
  // The query's value for the outer row now as a value probe found it before in this run (see
  // FMayKeep): true with aValue, or false with aKey set to the outer value when it may be kept
  // (aKeep) once found.
  bool KeptValue(TnxSqlContext* Context, TVariant& aValue, std::int64_t& aKey, bool& aKeep);
  // Keeps aValue as the query's value for the outer value aKey for the rest of the run; aFound:
  // a record gave it (else it is the Null of no row).
  void KeepValue(std::int64_t aKey, const TVariant& aValue, bool aFound);
  // That column (nil for a probe of EXISTS and the like).
  TnxSqlFieldProxy* ValueField() const { return FValue; }

private:
  // The caller's handler of a row, without the allocation a std::function of it could make per
  // outer row.
  struct TRowSink {
    void* Data;
    bool (*Call)(void*);
    bool operator()() const { return Call(Data); }
  };
  bool RowsTo(TnxSqlContext* Context, TRowSink aRow);
  // Reads the table's records with a key into FRecords (for the rest of the run); false when they
  // would take too much memory.
  bool Hold(TnxSqlContext* Context);
  bool HeldRows(TnxSqlContext* Context, std::int64_t aKey, TRowSink aRow);
  // Whether the record the table is positioned on, whose key equals the outer value, satisfies the
  // WHERE: its factors but the key's equality (which holds), read from the left as the WHERE's AND
  // reads them.
  bool Satisfies(TnxSqlContext* Context);

  TnxSqlSELECT* FQuery = nullptr;
  TnxSqlTableProxy* FTable = nullptr;
  TnxSqlFieldProxy* FKeyField = nullptr;
  TnxSqlExprNode* FKeyArg = nullptr;
  // Where the outer value is a bare integer column of a stored record: its place and type, so that
  // each outer row's key is read from the record's bytes rather than through the expression's
  // value (nil: the value is asked for).
  const TnxSqlFieldProxy::TRecordPlace* FKeyArgPlace = nullptr;
  TnxFieldType FKeyArgType = nxtBoolean;
  std::string FIndex;
  // FIndex is unique over the key column alone: a key's range holds one record at most, so the
  // look-up ends with it instead of stepping on to find the range's end.
  bool FUniqueKey = false;
  std::vector<TnxSqlCondFactor*> FChecks;
  TnxSqlFieldProxy* FValue = nullptr;
  std::int64_t FSteps = 0;
  // A statement that only reads (a query, not one that feeds a change) may hold the table's
  // records for its run: once the outer rows of a run have looked up a share of the records one
  // by one, the records with a key are read once into memory and the rest of the run finds its
  // rows there (a hash semi-join that pays off only for many outer rows).
  bool FMayHold = false;
  std::int32_t FRunContext = -1, FRunGeneration = -1;
  std::int64_t FRunProbes = 0, FHoldAfter = 0;
  bool FHeld = false, FHoldFailed = false;
  std::vector<std::uint8_t> FRecords;
  std::size_t FLen = 0;
  // While the records are read: their keys with their places. Then the records lie in key order
  // (equal keys in the index's order) and an open-addressing hash of the keys gives the first
  // record of a key and their count (0: an empty slot).
  std::vector<std::pair<std::int64_t, std::uint32_t>> FKeys;
  // The held records against the statement's memory.
  TnxSqlMemoryCharge FCharge;
  struct TSlot {
    std::int64_t Key = 0;
    std::uint32_t First = 0, Count = 0;
  };
  std::vector<TSlot> FSlots;
  std::uint64_t FSlotMask = 0;
  // A value query whose WHERE is the key's equality alone gives the same value for every outer row
  // of one outer value while its table stays as it is. Its table is known to stay so for a run
  // when nothing in the statement can write to it: no other reference to it (a change's target,
  // a join, SELECT INTO), no stored routine or table function, no trigger in its database. Then
  // each outer value is looked up once a run and its value kept (an UPDATE of 100 000 rows from
  // a code book of a few hundred codes reads the code book a few hundred times).
  bool FMayKeep = false;
  std::int32_t FKeptContext = -1, FKeptGeneration = -1;
  struct TKept {
    TVariant Value;
    bool Found = false;
  };
  std::unordered_map<std::int64_t, TKept> FKept;
};

// x [NOT] IN (query) and x op ANY/ALL (query) over a query that reads nothing of the outer row, with
// x a bare integer column and the query's column integral: the query's values as integers, read
// once per run of the statement (a set for IN, the least and the greatest for <, <=, > and >=),
// and x read from its record's bytes, so that an outer row costs a look-up without a value.
class TnxSqlSubqueryInts {
public:
  enum TLeft : std::uint8_t { lfNone, lfNull, lfValue };
  // Reads the query's values for the statement's run now when not read yet; false when this run
  // must take the general path (a correlated query, a value that is no integer, x no such column,
  // rows read from grouped keys).
  bool Ready(TnxSqlContext* Context, TnxSqlSELECT* aQuery, TnxSqlSimpleExpression* aLeft);
  // x on the outer row now: lfNone when its record is not at hand (the general path decides).
  TLeft Left(std::int64_t& aValue) const;
  bool Contains(std::int64_t aValue) const;

  bool HasRows = false, HasNull = false, HasValue = false;
  std::int64_t Least = 0, Greatest = 0;

private:
  void Read(TnxSqlContext* Context, TnxSqlSELECT* aQuery, TnxSqlSimpleExpression* aLeft);
  void Add(std::int64_t aValue);
  bool FUsable = false;
  std::int32_t FContextID = -1, FGeneration = -1;
  std::uint32_t FStamp = 0;
  TnxSqlFieldProxy* FLeft = nullptr;
  const TnxSqlFieldProxy::TRecordPlace* FPlace = nullptr;
  TnxFieldType FLeftType = nxtBoolean;
  // Open addressing over a power of two of slots; FUsed marks the slots taken.
  std::vector<std::int64_t> FSlots;
  std::vector<std::uint8_t> FUsed;
  std::size_t FCount = 0;
  std::uint64_t FMask = 0;
};

// The part every sub-query predicate shares: the query and, where the form has one, the value
// on the left.
class TnxSqlCPQuery : public TnxSqlCP {
  KORVI_NX_CLASS(TnxSqlCPQuery, TnxSqlCP)
public:
  using TnxSqlCP::TnxSqlCP;
  ~TnxSqlCPQuery() override { ClearQuery(); }
  TnxSqlSELECT* Query() const { return FQuery; }
  // Both setters take ownership and free what was there.
  void SetQuery(TnxSqlSELECT* v);
  TnxSqlSimpleExpression* SimpleExp() const { return FSimpleExp; }
  void SetSimpleExp(TnxSqlSimpleExpression* v);

  void CheckIfStatic(TnxSqlContext*) override { senHasStaticValue = hsvNo; }
  bool IsDeterministic(TnxSqlContext* Context, bool aWithinRow) override;
  bool RefersTo(const std::string& aTableName) override;
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) override;
  bool RefersToContextVars(TnxSqlContext* Context) override;
  bool DependsOn(TnxSqlContext* Context, TnxSqlTableProxy* Table) override;
  bool IsCorrelatedSubquery(TnxSqlContext* Context) override;
  // A key range cannot stand for a query: the enclosing query filters its rows with it.
  bool RequiresTableScan(TnxSqlContext*) override { return true; }
  bool Simplify(TnxSqlContext* Context) override { return FSimpleExp && FSimpleExp->Simplify(Context); }
  void Unbind() override;
  void Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) override;

protected:
  void ClearQuery();
  void AssignQuery(TnxSqlCPQuery* aSource);
  bool QueryEquals(TnxSqlCPQuery* aOther);
  // " (SELECT ...)".
  std::string QueryText();
  void SaveQuery(TnxSqlPSMWriter& Stream);
  void LoadQuery(TnxSqlPSMReader& Stream);
  // Binds the query (its shape) and checks that it gives a single column comparable to the value.
  void CheckSingleColumn(TnxSqlContext* Context);
  TnxSqlSELECT* FQuery = nullptr;
  TnxSqlSimpleExpression* FSimpleExp = nullptr;
  TnxSqlSubqueryInts FInts;
  // The index probe of a correlated query (see TnxSqlSubqueryProbe), for the binding FProbeStamp.
  std::unique_ptr<TnxSqlSubqueryProbe> FProbe;
  std::uint64_t FProbeStamp = 0;
};

// EXISTS (query): whether the query gives a row; never unknown.
class TnxSqlCPExists : public TnxSqlCPQuery {
  KORVI_NX_CLASS(TnxSqlCPExists, TnxSqlCPQuery)
public:
  using TnxSqlCPQuery::TnxSqlCPQuery;
  TVariant GetValue(TnxSqlContext* Context) override;
  TnxSqlTriStateBool TruthValue(TnxSqlContext* Context) override;
  KORVI_NX_SQL_NODE_FORMS()
};

// UNIQUE (query): whether no two rows without Null are equal in every column; never unknown.
class TnxSqlCPUnique : public TnxSqlCPQuery {
  KORVI_NX_CLASS(TnxSqlCPUnique, TnxSqlCPQuery)
public:
  using TnxSqlCPQuery::TnxSqlCPQuery;
  TVariant GetValue(TnxSqlContext* Context) override;
  KORVI_NX_SQL_NODE_FORMS()
};

// x [NOT] IN (query) on the query's single column.
class TnxSqlCPInQuery : public TnxSqlCPQuery {
  KORVI_NX_CLASS(TnxSqlCPInQuery, TnxSqlCPQuery)
public:
  using TnxSqlCPQuery::TnxSqlCPQuery;
  void CheckType(TnxSqlContext* Context) override;
  TVariant GetValue(TnxSqlContext* Context) override;
  TnxSqlTriStateBool TruthValue(TnxSqlContext* Context) override;
  bool IsNonNullFilterOn(const std::string& aTableName) override;
  KORVI_NX_SQL_NODE_FORMS()

  bool FNegated = false;
};

enum TnxSqlQuantifier : std::uint8_t { qtAll, qtAny, qtSome };

// x op ALL (query), x op ANY (query), x op SOME (query) (SOME is ANY, kept for the text).
class TnxSqlCPQuantified : public TnxSqlCPQuery {
  KORVI_NX_CLASS(TnxSqlCPQuantified, TnxSqlCPQuery)
public:
  using TnxSqlCPQuery::TnxSqlCPQuery;
  void CheckType(TnxSqlContext* Context) override;
  TVariant GetValue(TnxSqlContext* Context) override;
  TnxSqlTriStateBool TruthValue(TnxSqlContext* Context) override;
  KORVI_NX_SQL_NODE_FORMS()

  TnxSqlRelOp FRelOp = roEQ;
  TnxSqlQuantifier FQuantifier = qtAny;
};

enum TnxSqlMatchKind : std::uint8_t { mkSimple, mkPartial, mkFull, mkUnspecified };

// x MATCH [UNIQUE] [SIMPLE|PARTIAL|FULL] (query) on the query's single column: true for a Null x,
// else whether a row (exactly one row with UNIQUE) equals x; never unknown. With one column the
// three kinds agree; the kind is kept for the text.
class TnxSqlCPMatch : public TnxSqlCPQuery {
  KORVI_NX_CLASS(TnxSqlCPMatch, TnxSqlCPQuery)
public:
  using TnxSqlCPQuery::TnxSqlCPQuery;
  void CheckType(TnxSqlContext* Context) override;
  TVariant GetValue(TnxSqlContext* Context) override;
  KORVI_NX_SQL_NODE_FORMS()

  bool FUnique = false;
  TnxSqlMatchKind FKind = mkUnspecified;
};

// A query used as a value: the single column of its only row, Null without a row; a second row
// is refused.
class TnxSqlFacSubQuery : public TnxSqlFac {
  KORVI_NX_CLASS(TnxSqlFacSubQuery, TnxSqlFac)
public:
  using TnxSqlFac::TnxSqlFac;
  TnxSqlSELECT* Query() const { return static_cast<TnxSqlSELECT*>(FOperand); }
  void CheckType(TnxSqlContext* Context) override;
  TVariant OperandValue(TnxSqlContext* Context) override;
  // The column of the query's table whose value the query gives, where a probe finds the query's
  // rows (nil: the query runs itself).
  TnxSqlFieldProxy* ProbedValueField(TnxSqlContext* Context);
  // The value for the outer row now written as aSource (ProbedValueField) stores it, its bytes
  // copied into aRecord at aOffset (aLength bytes) and its null flag (aNullByte, aNullMask)
  // cleared; a Null or no row writes nothing (the caller's record holds a Null there). For a
  // column whose stored form is the target's, so that the bytes are what its value would write.
  // False when the value path is to decide: no such probe, an outer value the probe cannot look
  // up (nothing written), or a second row (which that path refuses: the statement fails there).
  bool WriteStoredValue(TnxSqlContext* Context, TnxSqlFieldProxy* aSource, std::uint8_t* aRecord, std::int32_t aOffset,
                        std::int32_t aLength, std::int32_t aNullByte, std::uint8_t aNullMask);
  bool CachesValue() override { return false; }
  TnxLocaleDescriptor* GetLocaleDesc(TnxSqlContext* Context) override;
  // A value of its own for an aggregated query: it is computed apart from the groups.
  bool IsAggregate(bool Strict) override { return !Strict; }
  bool IsDeterministic(TnxSqlContext*, bool) override { return false; }
  bool RefersTo(const std::string& aTableName) override;
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) override;
  bool RefersToContextVars(TnxSqlContext* Context) override;
  bool DependsOn(TnxSqlContext* Context, TnxSqlTableProxy* Table) override;
  bool IsCorrelatedSubquery(TnxSqlContext* Context) override;
  void MatchType(TnxSqlContext*, TnxFieldType) override {}
  bool Simplify(TnxSqlContext*) override { return false; }
  void Unbind() override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  std::string ToString() override;

protected:
  bool AcceptsOperand(TnxSqlNode* aOperand) override;

private:
  std::unique_ptr<TnxSqlSubqueryProbe> FProbe;
  std::uint64_t FProbeStamp = 0;
};

// Whether aExpr is made of literals and of queries used as values that read nothing of the rows
// around them (at least one), so that its value holds for the whole run of the statement; then
// that value as a number (aNumber). False when a query of it fails: the rows that need the value
// raise the failure when they are read.
bool nxSqlRunConstantNumber(TnxSqlContext* Context, TnxSqlSimpleExpression* aExpr, TnxSqlNumber& aNumber);

// Refuses a second row of a query used as a value, naming the query and its first two values.
[[noreturn]] void nxSqlRaiseScalarRows(TnxSqlSELECT* aQuery, const TVariant& aFirst, const TVariant& aSecond);

// Whether a field reference inside aQuery (an outer reference of a correlated query) reads a
// column of Table. The query is bound first, so that its own names resolve to its own tables.
bool nxSqlQueryDependsOn(TnxSqlSELECT* aQuery, TnxSqlContext* Context, TnxSqlTableProxy* Table);
// Whether a field reference inside aQuery names the table (by its qualifier), and, with a
// column name, that column.
bool nxSqlQueryRefersTo(TnxSqlSELECT* aQuery, const std::string& aTableName, const std::string* aColumnName);

}  // namespace korvi
