// The builders' routines for foreign keys: a column's REFERENCES clause and the referenced columns
// of a table's FOREIGN KEY. What they refer to is checked when the definition runs.

#include "engine/sqlbuilder/nxsqlBuilderBase.h"

namespace korvi {

void TnxSqlBuilderBase::ElementReference(TnxSqlTableElement* aElement, const std::string& aConstraintName,
                                         const std::string& aTable, const std::string& aColumn,
                                         TnxSqlReferenceAction aUpdate, TnxSqlReferenceAction aDelete) {
  aElement->FForeignKey = true;
  aElement->FForeignConstraintName.Set(aConstraintName);
  aElement->SetForeignKeyTableStr(aTable);
  if (!aColumn.empty()) {
    auto* c = new TnxSqlColumn(aElement);
    c->SetColumnName(aColumn);
    aElement->SetForeignKeyColumn(c);
  }
  aElement->FUpdateAction = aUpdate;
  aElement->FDeleteAction = aDelete;
}

void TnxSqlBuilderBase::AddReferencedColumn(TnxSqlTableConstraint* aKey, const std::string& aName) {
  auto* c = new TnxSqlColumn(aKey);
  c->SetColumnName(aName);
  aKey->AddForeignColumn(c);
}

}  // namespace korvi
