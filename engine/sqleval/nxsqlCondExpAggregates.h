#pragma once
// Aggregates: COUNT, MIN, MAX, SUM, AVG, MED, STD and LIST with their counters, which a grouped
// evaluation creates once, resets per group, feeds row by row and reads at the group's end; and the
// list of distinct values that DISTINCT aggregates and IN lists share. Integers and currency add
// exactly (64-bit, an exact decimal beyond), so sums and averages never lose digits to doubles.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/sqleval/nxsqlCondExpExpr.h"

namespace korvi {

class TnxSqlFacColumn;

enum TnxSQLAggFunction : std::uint8_t { agCount, agMin, agMax, agSum, agAvg, agMed, agSTD, agList };
const char* nxSqlAggFunctionName(TnxSQLAggFunction aFunction);

class TAggCounter {
public:
  virtual ~TAggCounter() = default;
  virtual TVariant Max();
  virtual TVariant Min();
  virtual TVariant Sum();
  virtual TVariant Avg();
  virtual TVariant Med();
  virtual TVariant STD();
  virtual std::string List();
  virtual void Add(const TVariant& Value) { ++FCount; }
  // Add for a number of the typed path that is not Null; false when Add must take its variant.
  virtual bool AddNumber(const TnxSqlNumber& Value) { return false; }
  virtual void Increment();
  // A count's counter: aTimes more rows.
  void IncrementBy(std::int64_t aTimes) { FCount += aTimes; }
  virtual void Reset() { FCount = 0; }
  std::int64_t Count() const { return FCount; }
  bool fDistinct = false;

protected:
  std::int64_t FCount = 0;
};

// Values seen so far, hashed by their locale's sort key: equal values under the locale are one.
class TnxSqlUniqueVariantList {
public:
  explicit TnxSqlUniqueVariantList(TnxLocaleDescriptor* aLocaleDesc) : FLocaleDesc(aLocaleDesc) {}
  // True when the value was new (and is kept now).
  bool AddValue(const TVariant& aValue);
  bool Contains(const TVariant& aValue);
  void Clear();
  std::int32_t Count() const { return FCount; }

private:
  static constexpr std::size_t Buckets = 967;
  std::vector<std::vector<TVariant>> FTable = std::vector<std::vector<TVariant>>(Buckets);
  TnxLocaleDescriptor* FLocaleDesc;
  std::int32_t FCount = 0;
};

class TnxSqlAggregate : public TnxSqlExprNode {
  KORVI_NX_CLASS(TnxSqlAggregate, TnxSqlExprNode)
public:
  using TnxSqlExprNode::TnxSqlExprNode;
  ~TnxSqlAggregate() override;

  TnxSqlSimpleExpression* SimpleExpression() const { return FSimpleExpression; }
  void SetSimpleExpression(TnxSqlSimpleExpression* v);

  void CreateCounter(TnxSqlFieldProxy* aSourceField);
  void CreateCounter(TnxSqlSimpleExpression* aSourceExpression, TnxSqlContext* Context);
  void DeleteCounter();
  void ResetCounters();
  void Update(TnxSqlContext* Context);
  // Update on the typed path (counts and sums of numbers); false when Update must read the variant.
  bool UpdateNumber(TnxSqlContext* Context);
  TVariant GetAggregateValue();
  TAggCounter* Counter() const { return FCounter.get(); }
  // Exchanges the node's counter and distinct-value list with the given ones: a grouped query keeps
  // one pair per group and swaps it in around Update and the reading of the value.
  void SwapCounter(std::unique_ptr<TAggCounter>& aCounter, std::unique_ptr<TnxSqlUniqueVariantList>& aValues) {
    FCounter.swap(aCounter);
    ValueList.swap(aValues);
  }
  bool ValidType(TnxFieldType aType) const;

  TVariant GetValue(TnxSqlContext*) override { return GetAggregateValue(); }
  TnxFieldType GetType(TnxSqlContext* Context) override;
  std::int32_t GetSize(TnxSqlContext* Context) override;
  std::int32_t GetDecimals(TnxSqlContext* Context) override;
  TnxLocaleDescriptor* GetLocaleDesc(TnxSqlContext* Context) override;
  void MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) override;
  std::string GetTitle(bool Qualified) override;
  void CheckIfStatic(TnxSqlContext*) override { senHasStaticValue = hsvNo; }
  bool IsAggregate(bool) override { return true; }
  bool RefersTo(const std::string& aTableName) override;
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) override;
  bool RefersToContextVars(TnxSqlContext* Context) override;
  bool DependsOn(TnxSqlContext* Context, TnxSqlTableProxy* Table) override;
  bool Simplify(TnxSqlContext* Context) override;
  void Unbind() override;

  KORVI_NX_SQL_NODE_FORMS()

  TnxSQLAggFunction FAgFunction = agCount;
  bool FDistinct = false;

private:
  void MakeCounter(TnxFieldType aSourceType, TnxLocaleDescriptor* aLocale, const std::string& aFieldName,
                   const std::string& aExprText, bool aIsField);
  TnxSqlSimpleExpression* FSimpleExpression = nullptr;
  std::unique_ptr<TAggCounter> FCounter;
  TnxSqlFieldProxy* FSourceField = nullptr;
  TnxSqlSimpleExpression* FSourceExpression = nullptr;
  // The expression when it is a bare column (no sign): read without the expression's levels.
  TnxSqlFacColumn* FSourceColumn = nullptr;
  std::unique_ptr<TnxSqlUniqueVariantList> ValueList;
};

}  // namespace korvi
