// Tables made from other tables: CREATE TABLE ... AS (query) copies a query's result under a new
// name, a LIKE clause takes the columns of an existing table into a definition.

#include <algorithm>
#include <memory>

#include "engine/base/nxsdDefaultValueDescriptors.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/sqlstmt/nxsqlDDLTables.h"
#include "rtl/Format.h"

namespace korvi {

std::string TnxSqlCREATETABLE::QueryFormText() {
  std::string s;
  if (FSubQueryColumnList && FSubQueryColumnList->Count() > 0) {
    s += " (";
    for (std::int32_t i = 0; i < FSubQueryColumnList->Count(); ++i)
      s += (i ? ", " : "") + FSubQueryColumnList->GetItem(i)->ToString();
    s += ")";
  }
  s += " AS (" + FSubQuery->ToString() + ")";
  return s + (FEmptySubQuery ? " WITH NO DATA" : " WITH DATA");
}

TnxErrorCode TnxSqlCREATETABLE::ExecuteQueryForm(TnxSqlDatabaseProxy* aDb, TnxSqlContext* Context) {
  Bind(false, Context);
  std::vector<std::string> names;
  if (FSubQueryColumnList)
    for (std::int32_t i = 0; i < FSubQueryColumnList->Count(); ++i)
      if (auto* item = dynamic_cast<TnxSqlInsertItem*>(FSubQueryColumnList->GetItem(i))) names.push_back(item->ColumnNameStr());
  TnxSqlTableProxy* result = FSubQuery->GetResultTable(Context, !FEmptySubQuery);
  if (!result) throw EnxInternalSQLException(Format("The query of table \"%s\" gave no result", TableNameStr()));
  // The definition's database is the statement's own (another one is refused before).
  (void)aDb;
  result->CloneTable(std::string(), TableNameStr(), !FEmptySubQuery, names, true);
  return 0;
}

namespace {

// The kind and value of a column's default as a definition names it.
void DdlCopyDefaultOf(TnxFieldDescriptor* aField, TnxSqlDefaultType& aType, TVariant& aValue) {
  aType = dtNull;
  aValue = TVariant::Null();
  TnxBaseDefaultValueDescriptor* d = aField->DefaultValue();
  if (!d) return;
  if (auto* c = dynamic_cast<TnxConstDefaultValueDescriptor*>(d)) {
    aType = dtLiteral;
    aValue = c->AsVariant();
  } else if (dynamic_cast<TnxEmptyDefaultValueDescriptor*>(d)) {
    aType = dtEmpty;
  } else if (dynamic_cast<TnxAutoGuidDefaultValueDescriptor*>(d)) {
    aType = dtNewGuid;
  } else if (dynamic_cast<TnxCurrentDateTimeDefaultValueDescriptor*>(d)) {
    const TnxFieldType t = aField->FieldType();
    aType = t == nxtDate ? dtDate : t == nxtTime ? dtTime : t == nxtDateTime ? dtDateTime : dtNull;
  } else if (dynamic_cast<TnxCurrentUserDefaultValueDescriptor*>(d)) {
    aType = dtCurrentUser;
  }
}

}  // namespace

void TnxSqlCREATETABLE::InsertLikeColumns(TnxSqlDatabaseProxy* aDb, TnxSqlFieldDefList& aDefs) {
  // Only the first auto-increment and record-revision columns met keep their kind: a table holds
  // one of each. The clauses are read in their written order for that.
  bool haveAutoInc = false, haveRecRev = false;
  for (std::int32_t i = 0; i < aDefs.Count(); ++i) {
    haveAutoInc = haveAutoInc || aDefs.GetField(i)->fdType == nxtAutoInc;
    haveRecRev = haveRecRev || aDefs.GetField(i)->fdType == nxtRecRev;
  }
  // The position of each clause among the columns grows by the columns inserted before it.
  std::int32_t shift = 0;
  for (TnxSqlCloneName* c : CloneNames) {
    TnxSqlDatabaseProxy* source = c->SchemaNameStr().empty() ? aDb : aDb->GetDatabase(c->SchemaNameStr());
    std::unique_ptr<TnxSqlTableProxy> t(source->TableByName(nullptr, "", c->TableNameStr(), "", somReadOnly, false, ""));
    if (!t) RaiseUnableToOpenTable(c->TableNameStr(), "");
    std::int32_t at = std::min(c->Index(), aDefs.Count() - shift) + shift;
    for (std::int32_t i = 0; i < t->FieldCount(); ++i) {
      TnxSqlFieldProxy* f = t->FieldNC(i);
      TnxFieldDescriptor* d = f->Descriptor();
      if (!d || d->NoClientAccess()) continue;
      if (aDefs.FieldExists(d->Name()))
        throw EnxInternalSQLException(DBIERR_NAMENOTUNIQUE, Format("Duplicated field name: %s", d->Name()));
      TnxFieldType type = d->FieldType();
      if (type == nxtAutoInc) {
        if (haveAutoInc) type = nxtWord32;
        haveAutoInc = true;
      } else if (type == nxtRecRev) {
        if (haveRecRev) type = nxtWord32;
        haveRecRev = true;
      }
      TnxSqlDefaultType defType = dtNull;
      TVariant defValue;
      DdlCopyDefaultOf(d, defType, defValue);
      std::unique_ptr<TnxLocaleDescriptor> locale;
      if (d->LocaleDescriptor()) {
        locale = std::make_unique<TnxLocaleDescriptor>(nullptr);
        locale->Assign(d->LocaleDescriptor());
      }
      aDefs.InsertField(at++, d->Name(), "", type, d->Units(), d->DecPl(), 1, 1, d->Required(), defType, defValue, false,
                        std::move(locale), nullptr, false);
      ++shift;
    }
  }
}

}  // namespace korvi
