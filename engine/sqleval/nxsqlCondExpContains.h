#pragma once
// CONTAINS(index, 'a' AND NOT 'b' OR STARTS WITH 'c'): the full-text search predicate. The
// condition is an OR of terms, each an AND of factors, each a word that may be negated and may be
// a prefix. It is answered row by row: the words the named full-text index makes of the current
// record (its own extractors and filters) are compared with each factor's word under the index's
// comparison, so a row passes exactly when the index would list it. The index must belong to the
// single table of the query whose WHERE holds the predicate.

#include <memory>
#include <string>
#include <vector>

#include "engine/sqleval/nxsqlCondExpCond.h"

namespace korvi {

class TnxFulltextRecordWords;

class TnxSqlFullTextSearchFactor : public TnxSqlNode {
  KORVI_NX_CLASS(TnxSqlFullTextSearchFactor, TnxSqlNode)
public:
  using TnxSqlNode::TnxSqlNode;
  ~TnxSqlFullTextSearchFactor() override;
  // 2: the prefix flag follows the negation.
  std::int32_t StreamVersion() override { return 2; }
  TnxSqlSimpleExpression* Expr() const { return FExpr; }
  void SetExpr(TnxSqlSimpleExpression* aExpr);
  bool Simplify(TnxSqlContext* Context);
  void Unbind();
  TnxFieldType GetType(TnxSqlContext*) override { return nxtBoolean; }
  std::int32_t GetSize(TnxSqlContext*) override { return 0; }
  std::int32_t GetDecimals(TnxSqlContext*) override { return 0; }
  KORVI_NX_SQL_NODE_FORMS()

  bool FNegated = false;
  bool FStartsWith = false;

private:
  TnxSqlSimpleExpression* FExpr = nullptr;
};

class TnxSqlFullTextSearchTerm : public TnxSqlNode {
  KORVI_NX_CLASS(TnxSqlFullTextSearchTerm, TnxSqlNode)
public:
  using TnxSqlNode::TnxSqlNode;
  ~TnxSqlFullTextSearchTerm() override { Clear(); }
  TnxSqlFullTextSearchFactor* AddFactor(TnxSqlFullTextSearchFactor* aFactor);
  std::int32_t FactorCount() const { return static_cast<std::int32_t>(FFactors.size()); }
  TnxSqlFullTextSearchFactor* Factor(std::int32_t i) const { return FFactors[static_cast<std::size_t>(i)]; }
  void Clear();
  bool Simplify(TnxSqlContext* Context);
  void Unbind();
  TnxFieldType GetType(TnxSqlContext*) override { return nxtBoolean; }
  std::int32_t GetSize(TnxSqlContext*) override { return 0; }
  std::int32_t GetDecimals(TnxSqlContext*) override { return 0; }
  KORVI_NX_SQL_NODE_FORMS()

private:
  std::vector<TnxSqlFullTextSearchFactor*> FFactors;
};

class TnxSqlCPContains : public TnxSqlCP {
  KORVI_NX_CLASS(TnxSqlCPContains, TnxSqlCP)
public:
  explicit TnxSqlCPContains(TnxSqlNode* AParent);
  ~TnxSqlCPContains() override;
  std::string IndexNameStr() const { return FIndexNameStr; }
  void SetIndexNameStr(const std::string& aName) { FIndexNameStr = aName; }
  TnxSqlFullTextSearchTerm* AddTerm(TnxSqlFullTextSearchTerm* aTerm);
  std::int32_t TermCount() const { return static_cast<std::int32_t>(FTerms.size()); }
  TnxSqlFullTextSearchTerm* Term(std::int32_t i) const { return FTerms[static_cast<std::size_t>(i)]; }
  void Clear();

  TnxSqlNode* GetContainsPrimary() override { return this; }
  void CheckType(TnxSqlContext* Context) override;
  TVariant GetValue(TnxSqlContext* Context) override;
  bool IsDeterministic(TnxSqlContext*, bool) override { return true; }
  bool IsValidFilterStatement() override { return false; }
  // The row's record is read, so the table is scanned (the index gives no key range).
  bool RequiresTableScan(TnxSqlContext*) override { return true; }
  bool DependsOn(TnxSqlContext* Context, TnxSqlTableProxy* Table) override;
  bool RefersTo(const std::string& aTableName) override;
  bool Simplify(TnxSqlContext* Context) override;
  void Unbind() override;
  std::string GetTitle(bool) override { return "CONTAINS"; }
  KORVI_NX_SQL_NODE_FORMS()

private:
  // Finds the table and the index (once per binding); raises what is wrong with them.
  void Bind(TnxSqlContext* Context);
  bool FactorHolds(TnxSqlContext* Context, TnxSqlFullTextSearchFactor* aFactor,
                   const std::vector<TnxWideString>& aWords);

  std::string FIndexNameStr;
  std::vector<TnxSqlFullTextSearchTerm*> FTerms;
  TnxSqlTableProxy* FTable = nullptr;
  std::string FTableName;
  std::unique_ptr<TnxFulltextRecordWords> FWords;
};

}  // namespace korvi
