// Builders of the definitions that copy or name other things: LIKE clauses, the prefixes of
// temporary tables.

#include "engine/sqlbuilder/nxsqlBuilderBase.h"
#include "engine/sqlstmt/nxsqlDDLTables.h"
#include "engine/sqlrun/nxsqlExceptions.h"

namespace korvi {

void TnxSqlBuilderBase::CheckTemporaryTableName(int aScope, const std::string& aName, int) const {
  if (aScope == 0) return;
  // The prefix is what makes a table temporary; a TEMPORARY without it would make a lasting table.
  // A wrong prefix is a build error with the dialect's own text, not a syntax error. Three "#"
  // make a global temporary table whatever the statement says, so LOCAL refuses them too, and
  // GLOBAL refuses a fourth.
  const bool global = aScope == tkGLOBAL;
  const bool fits = global ? aName.size() >= 4 && aName.compare(0, 3, "###") == 0 && aName[3] != '#'
                           : aName.size() >= 2 && aName[0] == '#' && !(aName.size() >= 3 && aName.compare(0, 3, "###") == 0);
  if (fits) return;
  if (global) throw EnxInternalSQLException("The name of a global temporary table must start with a ### prefix");
  throw EnxInternalSQLException("The name of a local temporary table must start with either a # or a ## prefix");
}

TnxSqlCompareFlags* TnxSqlBuilderBase::NewCompareFlags(TnxSqlNode* aParent, const TnxSqlTypeSpec& aSpec) {
  auto* f = new TnxSqlCompareFlags(aParent);
  f->FIgnoreKanaType = aSpec.IgnoreKanaType;
  f->FIgnoreNonSpace = aSpec.IgnoreNonSpace;
  f->FIgnoreSymbols = aSpec.IgnoreSymbols;
  f->FIgnoreWidth = aSpec.IgnoreWidth;
  f->FUseStringSort = aSpec.UseStringSort;
  return f;
}

void TnxSqlBuilderBase::AddLikeClause(TnxSqlCREATETABLE* aTable, const std::string& aFirst, const std::string& aSecond) {
  auto* c = new TnxSqlCloneName(aTable);
  if (aSecond.empty()) {
    c->SetTableNameStr(aFirst);
  } else {
    c->SetSchemaNameStr(aFirst);
    c->SetTableNameStr(aSecond);
  }
  c->SetIndex(aTable->ElementCount());
  aTable->AddCloneName(c);
}

}  // namespace korvi
