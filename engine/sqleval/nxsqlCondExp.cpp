#include "engine/sqleval/nxsqlCondExp.h"

#include <mutex>

namespace korvi {

void nxSqlRegisterCondExpNodes() {
  static std::once_flag once;
  std::call_once(once, [] {
    nxSqlRegisterRuntimeNodes();
    nxSqlRegisterNode<TnxSqlCompareFlags>();
    nxSqlRegisterNode<TnxSqlNullLiteral>();
    nxSqlRegisterNode<TnxSqlBooleanLiteral>();
    nxSqlRegisterNode<TnxSqlIntegerLiteral>();
    nxSqlRegisterNode<TnxSqlFloatLiteral>();
    nxSqlRegisterNode<TnxSQLStringLiteral>();
    nxSqlRegisterNode<TnxSqlUnicodeLiteral>();
    nxSqlRegisterNode<TnxSqlDateLiteral>();
    nxSqlRegisterNode<TnxSqlTimeLiteral>();
    nxSqlRegisterNode<TnxSqlTimestampLiteral>();
    nxSqlRegisterNode<TnxSqlGuidLiteral>();
    nxSqlRegisterNode<TnxSqlBlobLiteral>();
    nxSqlRegisterNode<TnxSqlIntervalLiteral>();
    nxSqlRegisterNode<TnxSqlFacColumn>();
    nxSqlRegisterNode<TnxSqlFacLit>();
    nxSqlRegisterNode<TnxSqlFacCond>();
    nxSqlRegisterNode<TnxSqlFacFunc>();
    nxSqlRegisterNode<TnxSqlFacAgg>();
    nxSqlRegisterNode<TnxSqlFacParm>();
    nxSqlRegisterNode<TnxSqlTerm>();
    nxSqlRegisterNode<TnxSqlSimpleExpression>();
    nxSqlRegisterNode<TnxSqlSimpleExpressionList>();
    nxSqlRegisterNode<TnxSqlCondExp>();
    nxSqlRegisterNode<TnxSqlCondTerm>();
    nxSqlRegisterNode<TnxSqlCondFactor>();
    nxSqlRegisterNode<TnxSqlCPSimple>();
    nxSqlRegisterNode<TnxSqlCPBetween>();
    nxSqlRegisterNode<TnxSqlInSimple>();
    nxSqlRegisterNode<TnxSqlCPIn>();
    nxSqlRegisterNode<TnxSqlCPIs>();
    nxSqlRegisterNode<TnxSqlCPLike>();
    nxSqlRegisterNode<TnxSqlCPContains>();
    nxSqlRegisterNode<TnxSqlFullTextSearchTerm>();
    nxSqlRegisterNode<TnxSqlFullTextSearchFactor>();
    nxSqlRegisterNode<TnxSqlCPSimilar>();
    nxSqlRegisterNode<TnxSqlsfPosition>();
    nxSqlRegisterNode<TnxSqlsfSubString>();
    nxSqlRegisterNode<TnxSqlsfOverlay>();
    nxSqlRegisterNode<TnxSqlsfTrim>();
    nxSqlRegisterNode<TnxSqlsfCharLen>();
    nxSqlRegisterNode<TnxSqlsfOctetLen>();
    nxSqlRegisterNode<TnxSqlsfUpperLower>();
    nxSqlRegisterNode<TnxSqlCaseWhen>();
    nxSqlRegisterNode<TnxSqlCaseExpression>();
    nxSqlRegisterNode<TnxSqlCoalesceExpression>();
    nxSqlRegisterNode<TnxSqlNullIfExpression>();
    nxSqlRegisterNode<TnxSqlCastExpression>();
    nxSqlRegisterNode<TnxSqlExtractExpression>();
    nxSqlRegisterNode<TnxSqlsfSystemRow>();
    nxSqlRegisterNode<TnxSqlAggregate>();
  });
}

}  // namespace korvi
