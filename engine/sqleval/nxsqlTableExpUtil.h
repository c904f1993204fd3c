#pragma once
// Small routines the query nodes share: the database a node works in, column expressions made by
// the evaluation itself (wildcards, hidden ORDER BY columns, join columns) and field copies.

#include <string>

#include "engine/sqleval/nxsqlCondExp.h"

namespace korvi {

// The database proxy of the nearest root node above (raises when there is none).
TnxSqlDatabaseProxy* nxSqlDatabaseOf(TnxSqlNode* aNode);
// An expression of one column reference, table-qualified when aTable is given.
TnxSqlSimpleExpression* nxSqlColumnExpr(TnxSqlNode* aParent, const std::string& aTable, const std::string& aColumn);
// The source's value (or Null) into the target field of the record being built.
void nxSqlCopyFieldValue(TnxSqlFieldProxy* aSource, TnxSqlFieldProxy* aTarget);
// Whether an integer or logical column stores its values as the target column does (type, size,
// neither calculated, both laid out by a fields descriptor): its bytes and null flag copied are
// what nxSqlCopyFieldValue would write.
bool nxSqlJoinColumnStoredAlike(TnxSqlFieldProxy* aSource, TnxSqlFieldProxy* aTarget);
// A column definition with the field's type, size, decimals and locale.
void nxSqlAddFieldDefLike(TnxSqlFieldDefList& aDefs, const std::string& aName, TnxSqlFieldProxy* aField);

}  // namespace korvi
