// The class record of every node a compiled statement is made of names the node's place in the
// class tree as the C++ types do: asking the record whether a node is a literal, an expression, an
// aggregate, a root or a join answers as a dynamic cast does, so the binding may ask the record.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sqlbuilder/nxsqlCompile.h"
#include "engine/sqleval/nxsqlCondExpAggregates.h"
#include "engine/sqleval/nxsqlCondExpCond.h"
#include "engine/sqleval/nxsqlCondExpFunctions.h"
#include "engine/sqleval/nxsqlCondExpLiterals.h"
#include "engine/sqleval/nxsqlTableExp.h"
#include "engine/sqlrun/nxsqlContext.h"
#include "engine/sqlrun/nxsqlFieldRef.h"

using namespace korvi;

namespace {

// Whether the record and the type agree on T for every node below aRoot; the disagreeing class names.
template <class T>
void Agree(TnxSqlNode* aRoot, const char* aTarget, std::vector<std::string>& aWrong, int& aAsked) {
  aRoot->Traverse(
      [&](TnxSqlNode* n, void*) {
        if (!n) return;
        ++aAsked;
        const bool byRecord = n->ClassType().InheritsFrom(T::StaticClass());
        if (byRecord != (dynamic_cast<T*>(n) != nullptr)) aWrong.push_back(n->ClassName() + " as " + aTarget);
      },
      nullptr, true);
}

TEST(NodeClasses, TheClassRecordAnswersAsTheTypeDoes) {
  nxSqlInstallBuilder();
  const char* texts[] = {
      "SELECT Id, Name, NULL, 1.5, 'a' || Name, -Id * 2 FROM T WHERE K = 3 AND Name LIKE 'a%' OR V IS NULL",
      "SELECT COUNT(*), SUM(V), MAX(DISTINCT K), AVG(V * 2) FROM T GROUP BY K HAVING COUNT(*) > 1",
      "SELECT CASE K WHEN 1 THEN 'a' ELSE NULL END, COALESCE(Name, 'x'), NULLIF(K, 0), CAST(K AS VARCHAR(5)), "
      "UPPER(Name), SUBSTRING(Name FROM 1 FOR 2), EXTRACT(YEAR FROM CURRENT_DATE) FROM T",
      "SELECT a.Id FROM T a JOIN U b ON a.Id = b.Id LEFT JOIN (SELECT Id FROM U) c ON c.Id = a.Id",
      "SELECT Id FROM T WHERE K IN (1, 2) AND EXISTS (SELECT 1 FROM U WHERE U.Id = T.Id) AND V > ANY (SELECT V FROM U)",
      "SELECT Id FROM T WHERE K BETWEEN ? AND :p UNION SELECT Id FROM U ORDER BY 1",
      "INSERT INTO T (Id, K) SELECT Id + 1, (SELECT MAX(K) FROM U) FROM U",
      "UPDATE T SET K = K + 1 WHERE Id IN (SELECT Id FROM U); DELETE FROM U WHERE V < 0",
  };
  int asked = 0;
  std::vector<std::string> wrong;
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(text);
    Agree<TnxSqlLiteral>(b.get(), "literal", wrong, asked);
    Agree<TnxSqlNullLiteral>(b.get(), "null literal", wrong, asked);
    Agree<TnxSqlExpressionNode>(b.get(), "expression", wrong, asked);
    Agree<TnxSqlExprNode>(b.get(), "evaluated expression", wrong, asked);
    Agree<TnxSqlFieldRef>(b.get(), "column", wrong, asked);
    Agree<TnxSqlAggregate>(b.get(), "aggregate", wrong, asked);
    Agree<TnxSqlCondExp>(b.get(), "condition", wrong, asked);
    Agree<TnxSqlSimpleFunc>(b.get(), "function", wrong, asked);
    Agree<TnxSqlRootNode>(b.get(), "root", wrong, asked);
    Agree<TnxSqlStatementBlock>(b.get(), "statement block", wrong, asked);
    Agree<TnxSqlJoinTableExp>(b.get(), "join", wrong, asked);
    Agree<TnxSqlSELECT>(b.get(), "SELECT", wrong, asked);
  }
  EXPECT_GT(asked, 1000);
  EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
}

}  // namespace
