#pragma once
// Sub-queries inside conditions and values: EXISTS, x [NOT] IN (query), x op ANY/SOME/ALL (query),
// UNIQUE (query), x MATCH [UNIQUE] [SIMPLE|PARTIAL|FULL] (query) and a query used as a value.
// The query is a SELECT owned by the node; it binds its own FROM items first and the names it
// cannot resolve there through the enclosing query, which makes it correlated: it runs again
// for every row the enclosing query reads, and a plain one runs once per execution.

#include <cstdint>
#include <string>

#include "engine/sqleval/nxsqlTableExp.h"

namespace korvi {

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
};

// EXISTS (query): whether the query gives a row; never unknown.
class TnxSqlCPExists : public TnxSqlCPQuery {
  KORVI_NX_CLASS(TnxSqlCPExists, TnxSqlCPQuery)
public:
  using TnxSqlCPQuery::TnxSqlCPQuery;
  TVariant GetValue(TnxSqlContext* Context) override;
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
};

// Whether a field reference inside aQuery (an outer reference of a correlated query) reads a
// column of Table. The query is bound first, so that its own names resolve to its own tables.
bool nxSqlQueryDependsOn(TnxSqlSELECT* aQuery, TnxSqlContext* Context, TnxSqlTableProxy* Table);
// Whether a field reference inside aQuery names the table (by its qualifier), and, with a
// column name, that column.
bool nxSqlQueryRefersTo(TnxSqlSELECT* aQuery, const std::string& aTableName, const std::string* aColumnName);

}  // namespace korvi
