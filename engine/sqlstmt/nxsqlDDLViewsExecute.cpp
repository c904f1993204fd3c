// Running CREATE VIEW and DROP VIEW: a view is a row of the database's view dictionary whose code
// is the stored form of its query; a query naming the view reads that query in its place.

#include "engine/sqlstmt/nxsqlDDLAliases.h"
#include "engine/sqlstmt/nxsqlDDLTables.h"
#include "engine/server/nxsrServerObjects.h"
#include "rtl/Format.h"

namespace korvi {

namespace {

TnxSqlDatabaseProxy* DdlViewsDatabase(TnxSqlRootNode* aNode, TnxSqlContext* aContext, const std::string& aOther,
                                      const char* aStatement) {
  TnxSqlDatabaseProxy* db = nxSqlDefinitionDatabase(aNode, aContext, aOther, aStatement);
  TnxSqlPSMDictionary* dict = db->PsmDictionary();
  if (!dict || dict->Mode() == dmDisabled)
    throw EnxInternalSQLException(DBIERR_NOTSUPPORTED, "The database has no view dictionary");
  return db;
}

// SELECT * FROM (query) AS view (columns): a copy of the view's query under the names of its list.
std::unique_ptr<TnxSqlTableExp> ViewRenamingQuery(TnxSqlNode* aParent, TnxSqlTableExp* aQuery, TnxSqlNodeList* aColumns,
                                                  const std::string& aName) {
  std::unique_ptr<TnxSqlTableExp> outer(new TnxSqlTableExp(aParent));
  auto* sel = new TnxSqlSELECT(outer.get());
  outer->SetOperand(sel);
  auto* list = new TnxSqlSelectionList(sel);
  sel->SetSelectionList(list);
  list->AddSelectAll();
  auto* refs = new TnxSqlTableRefList(sel);
  sel->SetTableRefList(refs);
  auto* ref = new TnxSqlTableRef(refs);
  refs->Add(ref);
  ref->FAliasStr = aName;
  ref->SetTableExp(static_cast<TnxSqlTableExp*>(aQuery->Clone(ref)));
  ref->SetColumnList(static_cast<TnxSqlNodeList*>(aColumns->Clone(ref)));
  ref->ViewColumnList = true;
  return outer;
}

// Whether the query names the table or view aName in a FROM item (nested queries included);
// with aTemporary, whether it names a temporary table ("#", "##" or "###").
bool ViewQueryNames(TnxSqlNode* aQuery, const std::string& aName, bool aTemporary = false) {
  bool found = false;
  aQuery->Traverse(
      [&](TnxSqlNode* n, void*) {
        auto* r = dynamic_cast<TnxSqlTableRef*>(n);
        if (!r || found || r->FTableNameStr.empty()) return;
        const std::string t = nxSqlUnquote(r->FTableNameStr);
        found = aTemporary ? t.rfind('#', 0) == 0 : nxSqlSameText(t, aName);
      },
      nullptr, true);
  return found;
}

}  // namespace

std::string nxSqlViewReferringTo(TnxSqlDatabaseProxy* aDb, const std::string& aName) {
  TnxSqlPSMDictionary* dict = aDb ? aDb->PsmDictionary() : nullptr;
  if (!dict || dict->Mode() == dmDisabled) return std::string();
  for (const std::string& view : dict->List(pkView)) {
    if (nxSqlSameText(view, aName)) continue;
    std::unique_ptr<TnxMemoryStream> code = dict->LoadBegin(pkView, view);
    if (!code) continue;
    TnxSqlPSMReader reader(*code);
    std::unique_ptr<TnxSqlTableExp> query(nxSqlReadNodeOf<TnxSqlTableExp>(reader, nullptr));
    if (query && ViewQueryNames(query.get(), aName)) return view;
  }
  return std::string();
}

std::string TnxSqlDROPVIEW::ToString() {
  return std::string("DROP VIEW ") + (FCheckExists ? "IF EXISTS " : "") +
         nxSqlQualifiedName(FDatabaseName.Get(), ViewNameStr());
}

TnxErrorCode TnxSqlCREATEVIEW::Execute(TnxSqlContext* Context, bool&, TnxAbstractCursor*&, std::int32_t&,
                                       std::int32_t& RowsAffected) {
  CheckNotInAtomicBlock();
  RowsAffected = 0;
  if (!FTableExp) throw EnxInternalSQLException("View without a query");
  TnxSqlDatabaseProxy* db = DdlViewsDatabase(this, Context, FDatabaseName.Get(), "CREATE VIEW");
  TnxSqlPSMDictionary* dict = db->PsmDictionary();
  const std::string name = ViewNameStr();
  if (db->TableExists(name, ""))
    throw EnxInternalSQLException(
        Format("Error%s: A table named \"%s\" already exists in this database", ViewNameLocation(), name));
  if (dict->Exists(pkView, name))
    throw EnxInternalSQLException(Format("Error in ViewAddBegin: View already exists: %s", name));
  // A temporary table lives for its session (or statement): a stored view of it would outlive it.
  if (ViewQueryNames(FTableExp, name, true)) throw EnxInternalSQLException("Views on temporary tables are not supported");
  // A view with a column list is stored as the query that renames its columns, so that every
  // reader of the view sees the names without knowing of the list.
  std::unique_ptr<TnxSqlTableExp> renamed;
  if (FColumnList) renamed = ViewRenamingQuery(this, FTableExp, FColumnList, name);
  TnxSqlTableExp* query = renamed ? renamed.get() : FTableExp;
  // The query must open now: a view of tables or columns that do not exist is not stored.
  try {
    query->Bind(false, Context);
  } catch (...) {
    query->Unbind();
    throw;
  }
  query->Unbind();
  std::unique_ptr<TnxMemoryStream> code = dict->ViewAddBegin(name);
  TnxSqlPSMWriter writer(*code);
  writer.WriteNode(query);
  dict->ViewAddEnd(name, DescriptionStr(), ToString(), std::move(code));
  return 0;
}

TnxErrorCode TnxSqlDROPVIEW::Execute(TnxSqlContext* Context, bool&, TnxAbstractCursor*&, std::int32_t&,
                                     std::int32_t& RowsAffected) {
  CheckNotInAtomicBlock();
  RowsAffected = 0;
  TnxSqlDatabaseProxy* db = DdlViewsDatabase(this, Context, FDatabaseName.Get(), "DROP VIEW");
  TnxSqlPSMDictionary* dict = db->PsmDictionary();
  const std::string name = ViewNameStr();
  if (!dict->Exists(pkView, name)) {
    if (FCheckExists) return 0;
    throw EnxInternalSQLException(Format("Unknown view:\"%s\"", name));
  }
  const std::string referrer = nxSqlViewReferringTo(db, name);
  if (!referrer.empty())
    throw EnxInternalSQLException(
        Format("The view \"%s\" cannot be dropped. It is referred to from the view \"%s\"", name, referrer));
  dict->Drop(pkView, name);
  return 0;
}

}  // namespace korvi
