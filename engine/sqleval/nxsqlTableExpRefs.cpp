#include "engine/sqleval/nxsqlTableExp.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>

#include "engine/sqlrun/nxsqlFunctions.h"
#include "engine/sqlrun/nxsqlPSMDictionary.h"
#include "engine/sqleval/nxsqlTableExpUtil.h"
#include "rtl/Format.h"

namespace korvi {

// ---- Helpers ---------------------------------------------------------------------------------------

TnxSqlDatabaseProxy* nxSqlDatabaseOf(TnxSqlNode* aNode) {
  for (TnxSqlNode* n = aNode; n; n = n->Parent())
    if (auto* r = nxSqlNodeAs<TnxSqlRootNode>(n))
      if (TnxSqlDatabaseProxy* db = r->Database() ? r->Database() : r->BindingDatabase()) return db;
  throw EnxInternalSQLException("No database to open the tables of the query in");
}

TnxSqlSimpleExpression* nxSqlColumnExpr(TnxSqlNode* aParent, const std::string& aTable, const std::string& aColumn) {
  auto* ref = new TnxSqlFieldRef(nullptr);
  ref->SetFieldNameStr(aColumn);
  if (!aTable.empty()) ref->SetTableNameStr(aTable);
  auto* fac = new TnxSqlFacColumn(nullptr);
  fac->SetOperand(ref);
  return nxSqlExprOfFactor(aParent, fac);
}

void nxSqlCopyFieldValue(TnxSqlFieldProxy* aSource, TnxSqlFieldProxy* aTarget) {
  if (aSource->IsNull()) {
    aTarget->SetFieldToNull();
    return;
  }
  TVariant v = aSource->GetValue();
  if (v.IsNull() || v.IsEmpty()) aTarget->SetFieldToNull();
  else aTarget->SetValue(v, true, false);
}

bool nxSqlJoinColumnStoredAlike(TnxSqlFieldProxy* aSource, TnxSqlFieldProxy* aTarget) {
  const TnxFieldType t = aSource->GetRealType();
  const bool integer = t == nxtBoolean || t == nxtByte || t == nxtWord16 || t == nxtWord32 || t == nxtInt8 ||
                       t == nxtInt16 || t == nxtInt32 || t == nxtInt64;
  TnxSqlTableProxy* from = aSource->OwnerTable();
  TnxSqlTableProxy* to = aTarget->OwnerTable();
  return integer && aSource->GetType() == t && aTarget->GetType() == t && aTarget->GetRealType() == t &&
         aSource->FieldBufferLength() == aTarget->FieldBufferLength() && aSource->GetSize() == aTarget->GetSize() &&
         aSource->GetDecimals() == aTarget->GetDecimals() && !aSource->CalculatedField() &&
         !aTarget->CalculatedField() && from && to && !from->IsMetaTable() && !to->IsMetaTable() &&
         from->FieldsDescriptor() && to->FieldsDescriptor();
}

void nxSqlAddFieldDefLike(TnxSqlFieldDefList& aDefs, const std::string& aName, TnxSqlFieldProxy* aField) {
  aDefs.AddField(aName, "", aField->GetType(), aField->GetSize(), aField->GetDecimals(), 1, 1, false, dtNull,
                 TVariant(), false, aField->GetLocaleDesc(), nullptr);
}

// ---- FROM item -------------------------------------------------------------------------------------

namespace {

// Views read inside views: a view that reaches itself again (through views dropped and made
// anew) would open without end, so the nesting is bounded.
thread_local std::int32_t RefsViewDepth = 0;
constexpr std::int32_t RefsMaxViewDepth = 64;

}  // namespace

TnxSqlViewNesting::TnxSqlViewNesting(const std::string& aName) {
  if (RefsViewDepth >= RefsMaxViewDepth)
    throw EnxInternalSQLException(Format("The view \"%s\" is nested deeper than %d levels", aName, RefsMaxViewDepth));
  ++RefsViewDepth;
}

TnxSqlViewNesting::~TnxSqlViewNesting() { --RefsViewDepth; }

TnxSqlTableRef::~TnxSqlTableRef() {
  Close();
  FreeParms();
  delete FTableExp;
  delete FJoinTableExp;
  delete FColumnList;
}

void TnxSqlTableRef::SetColumnList(TnxSqlNodeList* v) {
  if (v == FColumnList) return;
  delete FColumnList;
  FColumnList = v;
  if (v) v->SetParent(this);
}

void TnxSqlTableRef::AddParm(TnxSqlSimpleExpression* aExpr) {
  aExpr->SetParent(this);
  FParms.push_back(aExpr);
}

void TnxSqlTableRef::FreeParms() {
  for (TnxSqlSimpleExpression* e : FParms) delete e;
  FParms.clear();
}

void TnxSqlTableRef::SetTableExp(TnxSqlTableExp* v) {
  if (v == FTableExp) return;
  delete FTableExp;
  FTableExp = v;
  if (v) v->SetParent(this);
}

void TnxSqlTableRef::SetJoinTableExp(TnxSqlJoinTableExp* v) {
  if (v == FJoinTableExp) return;
  delete FJoinTableExp;
  FJoinTableExp = v;
  if (v) v->SetParent(this);
}

void TnxSqlTableRef::Close() {
  FColumns.clear();
  FFlat = false;
  FOpenTable = nullptr;
  FTable.reset();
  FFuncTable.reset();
  FFunc.reset();
  FFuncArgs.clear();
  FFuncFresh = false;
  FFuncContextID = -1;
  FFuncGeneration = -1;
  for (TnxSqlSimpleExpression* e : FParms) e->Unbind();
  if (FViewExp) FViewExp->Unbind();
  FViewExp.reset();
  if (FJoinTableExp) FJoinTableExp->Unbind();
  if (FTableExp) FTableExp->Unbind();
}

void TnxSqlTableRef::Open(TnxSqlContext* Context) {
  if (FOpenTable) return;
  FColumns.clear();
  FFlat = false;
  if (FJoinTableExp) {
    FJoinTableExp->Bind(Context);
    FOpenTable = FJoinTableExp->GetResultTable(Context, false);
    if (FAliasStr.empty() && !FColumnList) {
      FColumns = FJoinTableExp->Columns();
      return;
    }
    // Under an alias the join is one table: its columns are those "*" gives, all of them named by
    // the alias (a column both sides have and the join does not merge is then ambiguous).
    FFlat = true;
    const std::string q = nxSqlUnquote(FAliasStr);
    for (TnxSqlSourceColumn c : FJoinTableExp->StarColumnList()) {
      c.Qualifier = q;
      c.Merged = false;
      c.Position = static_cast<std::int32_t>(FColumns.size());
      FColumns.push_back(c);
    }
    ApplyColumnList();
    return;
  }
  if (IsFunctionItem()) {
    OpenFunction(Context);
  } else if (FTableExp) {
    if (FAliasStr.empty()) throw EnxSqlException("Correlation name for subquery expected:\r" + FTableExp->ToString());
    FTableExp->Bind(false, Context);
    FOpenTable = FTableExp->GetResultTable(Context, false);
  } else {
    TnxSqlDatabaseProxy* db = nxSqlDatabaseOf(this);
    std::string name = nxSqlUnquote(FTableNameStr);
    FTable.reset(db->TableByName(nullptr, FDatabaseNameStr, name, nxSqlUnquote(FAliasStr), somReadOnly, false, ""));
    if (FTable) FOpenTable = FTable.get();
    else {
      // No table of the name: a stored view of it is read as its query under this name.
      TnxSqlPSMDictionary* dict = FDatabaseNameStr.empty() ? db->PsmDictionary() : nullptr;
      if (!dict || dict->Mode() == dmDisabled || !dict->Exists(pkView, name)) RaiseUnableToOpenTable(name, "");
      TnxSqlViewNesting nesting(name);
      std::unique_ptr<TnxMemoryStream> code = dict->LoadBegin(pkView, name);
      TnxSqlPSMReader reader(*code);
      FViewExp.reset(nxSqlReadNodeOf<TnxSqlTableExp>(reader, this));
      FViewExp->Bind(false, Context);
      FOpenTable = FViewExp->GetResultTable(Context, false);
    }
  }
  std::string q = nxSqlUnquote(Qualifier());
  for (std::int32_t i = 0; i < FOpenTable->FieldCount(); ++i) {
    TnxSqlFieldProxy* f = FOpenTable->FieldNC(i);
    FColumns.push_back({q, f->Name(), f, false});
  }
  ApplyColumnList();
}

void TnxSqlTableRef::ApplyColumnList() {
  if (!FColumnList) return;
  const std::string name = FJoinTableExp && FAliasStr.empty() ? std::string("join") : nxSqlUnquote(Qualifier());
  if (FColumnList->Count() != static_cast<std::int32_t>(FColumns.size()) && ViewColumnList)
    throw EnxInternalSQLException(
        "Mismatch between the number of column in the view definition and in the source table expression");
  if (FColumnList->Count() != static_cast<std::int32_t>(FColumns.size()))
    throw EnxInternalSQLException(Format("The column list of %s names %d columns, but it has %d", name,
                                         FColumnList->Count(), static_cast<std::int32_t>(FColumns.size())));
  std::vector<std::string> names;
  for (std::int32_t i = 0; i < FColumnList->Count(); ++i) {
    auto* item = dynamic_cast<TnxSqlInsertItem*>(FColumnList->GetItem(i));
    if (!item) throw EnxInternalSQLException("A column list holds column names only");
    const std::string n = nxSqlUnquote(item->ColumnNameStr());
    for (const std::string& before : names)
      if (nxSqlSameText(before, n))
        throw EnxInternalSQLException(Format("The column list of %s names the column %s twice", name, n));
    names.push_back(n);
  }
  // The columns are known by the new names only; their fields stay the same.
  for (std::size_t i = 0; i < names.size(); ++i) FColumns[i].Name = names[i];
}

// ---- Table functions ------------------------------------------------------------------------------

std::unique_ptr<TnxSqlTableProxy> TnxSqlTableRef::CallFunction(TnxSqlContext* Context, std::vector<TVariant>& aArgs,
                                                               bool& aStable) {
  aArgs.clear();
  aStable = true;
  for (TnxSqlSimpleExpression* e : FParms) {
    aArgs.push_back(e->GetValue(Context));
    aStable = aStable && e->IsDeterministic(Context, true);
  }
  std::unique_ptr<TnxSqlTableProxy> t(FFunc->GetResultTable(Context, aArgs));
  if (!t) throw EnxInternalSQLException(Format("The function %s gave no table", nxSqlUnquote(FFuncNameStr)));
  return t;
}

void TnxSqlTableRef::OpenFunction(TnxSqlContext* Context) {
  const std::string name = nxSqlUnquote(FFuncNameStr);
  if (FAliasStr.empty()) throw EnxSqlException("Correlation name for table function expected: " + name);
  TnxSqlDatabaseProxy* db = nxSqlDatabaseOf(this);
  if (!FDatabaseNameStr.empty()) db = db->GetDatabase(nxSqlUnquote(FDatabaseNameStr));
  FFunc = nxSqlFindBuiltinFunction(name) ? nullptr : nxSqlLoadStoredFunction(db, name, this);
  if (!FFunc) {
    if (nxSqlFindBuiltinFunction(name)) throw EnxInternalSQLException(Format("The function %s does not return a table", name));
    throw EnxInternalSQLException(Format("Function \"%s\" not found", name));
  }
  if (!FFunc->ReturnsTable()) throw EnxInternalSQLException(Format("The function %s does not return a table", name));
  if (FFunc->ArgCount() != ParmCount())
    throw EnxInternalSQLException(Format("Argument count mismatch between declaration (stored function: %d) and use "
                                         "(function call:%d) %s",
                                         FFunc->ArgCount(), ParmCount(), nxSqlUnquote(FFuncNameStr)));
  // The columns are those of the rows the function gives now; the first run of the query takes
  // these rows when its arguments still have the same values.
  FFuncTable = CallFunction(Context, FFuncArgs, FFuncStable);
  FFuncFresh = true;
  FOpenTable = FFuncTable.get();
}

void TnxSqlTableRef::RefreshFunction(TnxSqlContext* Context) {
  std::vector<TVariant> args;
  bool stable = true;
  for (TnxSqlSimpleExpression* e : FParms) {
    args.push_back(e->GetValue(Context));
    stable = stable && e->IsDeterministic(Context, true);
  }
  bool same = stable && FFuncStable && args.size() == FFuncArgs.size();
  for (std::size_t i = 0; same && i < args.size(); ++i) {
    const bool n1 = args[i].IsNull() || args[i].IsEmpty(), n2 = FFuncArgs[i].IsNull() || FFuncArgs[i].IsEmpty();
    same = n1 == n2 && (n1 || (args[i].VarType() == FFuncArgs[i].VarType() && VarCompareValue(args[i], FFuncArgs[i]) == vrEqual));
  }
  const std::int32_t id = Context ? Context->ContextID : -1;
  const std::int32_t gen = Context ? Context->Generation : -1;
  // Rows read while binding serve the first run; later the statement step must be the same too
  // (a step of a routine may have changed what the function reads).
  const bool keep = same && (FFuncFresh || (id >= 0 && id == FFuncContextID && gen == FFuncGeneration));
  FFuncFresh = false;
  FFuncContextID = id;
  FFuncGeneration = gen;
  if (keep) return;
  std::unique_ptr<TnxSqlTableProxy> t = CallFunction(Context, FFuncArgs, FFuncStable);
  // The columns stay bound to the first table: the new rows move into it.
  bool sameShape = t->FieldCount() == FFuncTable->FieldCount();
  for (std::int32_t i = 0; sameShape && i < t->FieldCount(); ++i)
    sameShape = t->FieldNC(i)->GetType() == FFuncTable->FieldNC(i)->GetType() &&
                t->FieldNC(i)->GetSize() == FFuncTable->FieldNC(i)->GetSize() &&
                t->FieldNC(i)->GetDecimals() == FFuncTable->FieldNC(i)->GetDecimals();
  if (!sameShape)
    throw EnxInternalSQLException(Format("The function %s gave a table of other columns than before",
                                         nxSqlUnquote(FFuncNameStr)));
  FFuncTable->TransplantCursorFrom(t.release());
}

TnxSqlFieldProxy* TnxSqlTableRef::BindColumn(TnxSqlContext* Context, bool aInAggregate, const std::string& DatabaseName,
                                             const std::string& TableName, const std::string& ColumnName,
                                             const std::string& SourceLoc, TnxSqlNode* BindingNode,
                                             TnxSqlBindingStyle BindingStyle, bool& aIsOuterReference,
                                             bool MustSucceed) {
  // The function runs before the rows of its query are read: a column of another item of the
  // same FROM would have no row yet, so only the queries around it answer.
  if (IsFunctionItem())
    for (TnxSqlNode* p = Parent(); p; p = p->Parent())
      if (auto* sel = dynamic_cast<TnxSqlSELECT*>(p))
        return sel->BindOuterColumn(Context, aInAggregate, DatabaseName, TableName, ColumnName, SourceLoc,
                                    BindingNode, aIsOuterReference, MustSucceed);
  return TnxSqlNode::BindColumn(Context, aInAggregate, DatabaseName, TableName, ColumnName, SourceLoc, BindingNode,
                                BindingStyle, aIsOuterReference, MustSucceed);
}

bool nxSqlReadsTableFunction(TnxSqlNode* aNode) {
  bool found = false;
  // Every node of the statement is visited at each binding: a failed dynamic_cast walks the whole
  // class tree of the node, while the exact type is one comparison (no class derives from a
  // FROM item).
  static_assert(std::is_final_v<TnxSqlTableRef>);
  aNode->Traverse(
      [&found](TnxSqlNode* n, void*) {
        if (!found && typeid(*n) == typeid(TnxSqlTableRef) && static_cast<TnxSqlTableRef*>(n)->IsFunctionItem())
          found = true;
      },
      nullptr, true);
  return found;
}

bool nxSqlReadsTemporaryTableNotMade(TnxSqlNode* aNode) {
  bool found = false;
  TnxSqlDatabaseProxy* db = nxSqlDatabaseOf(aNode);
  if (!db) return false;
  aNode->Traverse(
      [&](TnxSqlNode* n, void*) {
        if (found || typeid(*n) != typeid(TnxSqlTableRef)) return;
        auto* ref = static_cast<TnxSqlTableRef*>(n);
        if (ref->TableExp() || ref->JoinTableExp() || ref->IsFunctionItem() || !ref->FDatabaseNameStr.empty()) return;
        const std::string name = nxSqlUnquote(ref->FTableNameStr);
        if ((nxIsHashPrefixedName(name) || nxIsDoubleHashPrefixedName(name)) && !db->TableExists(name, ""))
          found = true;
      },
      nullptr, true);
  return found;
}

void TnxSqlTableRef::Prepare(TnxSqlContext* Context) {
  if (IsFunctionItem()) RefreshFunction(Context);
  else if (FJoinTableExp) FJoinTableExp->GetResultTable(Context, true);
  else if (FTableExp) FTableExp->GetResultTable(Context, true);
  else if (FViewExp) FViewExp->GetResultTable(Context, true);
}

bool TnxSqlTableRef::AnswersTo(const std::string& aTableName) const {
  if (FJoinTableExp && FFlat) return !FAliasStr.empty() && nxSqlSameText(nxSqlUnquote(FAliasStr), aTableName);
  if (FJoinTableExp) {
    for (const TnxSqlSourceColumn& c : FColumns)
      if (!c.Merged && nxSqlSameText(c.Qualifier, aTableName)) return true;
    return false;
  }
  return nxSqlSameText(nxSqlUnquote(Qualifier()), aTableName);
}

std::vector<TnxSqlSourceColumn> TnxSqlTableRef::StarColumns(const std::string& aQualifier) const {
  if (FJoinTableExp && !FFlat) {
    if (aQualifier.empty()) return FJoinTableExp->StarColumnList();
    std::vector<TnxSqlSourceColumn> r;
    for (const TnxSqlSourceColumn& c : FColumns)
      if (!c.Merged && nxSqlSameText(c.Qualifier, aQualifier)) r.push_back(c);
    return r;
  }
  if (!aQualifier.empty() && !AnswersTo(aQualifier)) return {};
  return FColumns;
}

TnxSqlFieldProxy* TnxSqlTableRef::FindColumn(const std::string& aTableName, const std::string& aColumnName,
                                             const std::string& aLocation) const {
  if (!aTableName.empty()) {
    TnxSqlFieldProxy* found = nullptr;
    for (const TnxSqlSourceColumn& c : FColumns)
      if (!c.Merged && nxSqlSameText(c.Qualifier, aTableName) && nxSqlSameText(c.Name, aColumnName)) {
        // A join under an alias may show a name twice (both sides had it).
        if (found && found != c.Field)
          throw EnxInternalSQLException(
              Format("Ambiguous column reference:\"%s.%s\" %s", aTableName, aColumnName, aLocation));
        found = c.Field;
      }
    return found;
  }
  // The last merged column of the name is the outermost join's.
  for (auto it = FColumns.rbegin(); it != FColumns.rend(); ++it)
    if (it->Merged && nxSqlSameText(it->Name, aColumnName)) return it->Field;
  TnxSqlFieldProxy* found = nullptr;
  for (const TnxSqlSourceColumn& c : FColumns) {
    if (c.Merged || !nxSqlSameText(c.Name, aColumnName)) continue;
    if (found) throw EnxInternalSQLException(Format("Ambiguous column reference:\"%s\" %s", aColumnName, aLocation));
    found = c.Field;
  }
  return found;
}

void TnxSqlTableRef::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlTableRef*>(Source);
  if (!s) RaiseNotCompatible(Source);
  Close();
  FTableNameStr = s->FTableNameStr;
  FAliasStr = s->FAliasStr;
  FDatabaseNameStr = s->FDatabaseNameStr;
  FFuncNameStr = s->FFuncNameStr;
  SetColumnList(nxSqlCloneOf(s->FColumnList, this));
  FreeParms();
  for (TnxSqlSimpleExpression* e : s->FParms) AddParm(static_cast<TnxSqlSimpleExpression*>(e->Clone(this)));
  SetTableExp(nxSqlCloneOf(s->FTableExp, this));
  SetJoinTableExp(nxSqlCloneOf(s->FJoinTableExp, this));
}

TnxSqlNode* TnxSqlTableRef::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlTableRef(AParent);
  n->Assign(this);
  return n;
}

static bool RefsParmsEqual(const std::vector<TnxSqlSimpleExpression*>& a,
                           const std::vector<TnxSqlSimpleExpression*>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!TnxSqlNode::NodesIdentical(a[i], b[i])) return false;
  return true;
}

bool TnxSqlTableRef::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlTableRef*>(ANode);
  return s && nxSqlSameText(FTableNameStr, s->FTableNameStr) && nxSqlSameText(FAliasStr, s->FAliasStr) &&
         nxSqlSameText(FDatabaseNameStr, s->FDatabaseNameStr) && NodesIdentical(FTableExp, s->FTableExp) &&
         NodesIdentical(FJoinTableExp, s->FJoinTableExp) && nxSqlSameText(FFuncNameStr, s->FFuncNameStr) &&
         RefsParmsEqual(FParms, s->FParms) && NodesIdentical(FColumnList, s->FColumnList);
}

std::string TnxSqlTableRef::ToString() {
  std::string s;
  if (FJoinTableExp) {
    s = FJoinTableExp->ToString();
    // A join on the right of another join keeps its parentheses: joins nest to the left. So does a
    // join named as a whole, so that its name does not read as part of its last condition.
    auto* j = dynamic_cast<TnxSqlJoinTableExp*>(Parent());
    if ((j && j->Right() == this) || !FAliasStr.empty() || FColumnList) s = " (" + s + " )";
  } else if (FTableExp) s = " (" + FTableExp->ToString() + " )";
  else if (IsFunctionItem()) {
    s = " TABLE(" + (FDatabaseNameStr.empty() ? "" : nxSqlQuotedName(FDatabaseNameStr) + ".") +
        nxSqlQuotedName(FFuncNameStr) + "(";
    for (std::size_t i = 0; i < FParms.size(); ++i) s += (i ? ", " : "") + FParms[i]->ToString();
    s += ") )";
  } else
    s = " " + (FDatabaseNameStr.empty() ? "" : nxSqlQuotedName(FDatabaseNameStr) + ".") +
        nxSqlQuotedName(FTableNameStr);
  if (!FAliasStr.empty()) s += " " + nxSqlQuotedName(FAliasStr);
  if (FColumnList) s += " (" + FColumnList->ToString() + ")";
  return s;
}

void TnxSqlTableRef::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  for (TnxSqlSimpleExpression* e : FParms) e->Traverse(Callback, UserData, IncludeNested);
  if (FJoinTableExp) FJoinTableExp->Traverse(Callback, UserData, IncludeNested);
  if (FTableExp && IncludeNested) FTableExp->Traverse(Callback, UserData, IncludeNested);
  if (FColumnList) FColumnList->Traverse(Callback, UserData, IncludeNested);
}

void TnxSqlTableRef::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteLString(FTableNameStr);
  Stream.WriteLString(FAliasStr);
  Stream.WriteLString(FDatabaseNameStr);
  nxSqlWriteOptNode(Stream, FTableExp);
  nxSqlWriteOptNode(Stream, FJoinTableExp);
  Stream.WriteLString(FFuncNameStr);
  Stream.WriteInt(ParmCount());
  for (TnxSqlSimpleExpression* e : FParms) Stream.WriteNode(e);
  nxSqlWriteOptNode(Stream, FColumnList);
}

void TnxSqlTableRef::LoadFromStream(TnxSqlPSMReader& Stream) {
  // Nested nodes change the reader's version: this node's own is taken first.
  const std::int32_t version = Stream.Version();
  Close();
  FreeParms();
  FTableNameStr = Stream.ReadLString();
  FAliasStr = Stream.ReadLString();
  FDatabaseNameStr = Stream.ReadLString();
  SetTableExp(nxSqlReadOptNodeOf<TnxSqlTableExp>(Stream, this));
  SetJoinTableExp(nxSqlReadOptNodeOf<TnxSqlJoinTableExp>(Stream, this));
  FFuncNameStr.clear();
  if (version > 1) {
    FFuncNameStr = Stream.ReadLString();
    const std::int32_t n = nxSqlReadCount(Stream);
    for (std::int32_t i = 0; i < n; ++i) AddParm(nxSqlReadNodeOf<TnxSqlSimpleExpression>(Stream, this));
  }
  SetColumnList(version > 2 ? nxSqlReadOptNodeOf<TnxSqlNodeList>(Stream, this) : nullptr);
  if (FColumnList)
    for (std::int32_t i = 0; i < FColumnList->Count(); ++i)
      if (!dynamic_cast<TnxSqlInsertItem*>(FColumnList->GetItem(i)))
        throw EnxInternalSQLException("Stored-routine stream: a column list holds column names only");
  if (FTableNameStr.empty() && !FTableExp && !FJoinTableExp && FFuncNameStr.empty())
    throw EnxInternalSQLException("Stored-routine stream: table reference without table");
  if (!FFuncNameStr.empty() && (!FTableNameStr.empty() || FTableExp || FJoinTableExp))
    throw EnxInternalSQLException("Stored-routine stream: table function with another table");
  if (!FParms.empty() && FFuncNameStr.empty())
    throw EnxInternalSQLException("Stored-routine stream: arguments of a table reference without function");
}

TnxSqlNode* TnxSqlTableRefList::Clone(TnxSqlNode* AParent) {
  auto* l = new TnxSqlTableRefList(AParent);
  for (std::int32_t i = 0; i < Count(); ++i) l->Add(GetItem(i)->Clone(l));
  return l;
}

// ---- Join ------------------------------------------------------------------------------------------

// Holds the copies of WHERE conditions a join tests on one side's rows: their columns are bound to
// the side's fields found for them beforehand, and to nothing else.
class TnxSqlJoinFilterScope : public TnxSqlNode {
public:
  explicit TnxSqlJoinFilterScope(TnxSqlNode* aParent) : TnxSqlNode(aParent) {}
  TnxSqlFieldProxy* BindColumn(TnxSqlContext*, bool, const std::string&, const std::string& TableName,
                               const std::string& ColumnName, const std::string& SourceLoc, TnxSqlNode* BindingNode,
                               TnxSqlBindingStyle, bool& aIsOuterReference, bool MustSucceed) override {
    aIsOuterReference = false;
    auto it = Fields.find(BindingNode);
    if (it != Fields.end()) return it->second;
    if (MustSucceed) throw EnxInternalSQLException("Unknown column " + TableName + "." + ColumnName + SourceLoc);
    return nullptr;
  }
  std::unordered_map<TnxSqlNode*, TnxSqlFieldProxy*> Fields;
  std::vector<std::unique_ptr<TnxSqlCondFactor>> Filters;
};

TnxSqlJoinTableExp::TnxSqlJoinTableExp(TnxSqlNode* AParent) : TnxSqlNode(AParent) {}

TnxSqlJoinTableExp::~TnxSqlJoinTableExp() {
  Unbind();
  delete FLeft;
  delete FRight;
  delete FCondExp;
  delete FUsingList;
}

void TnxSqlJoinTableExp::SetLeft(TnxSqlTableRef* v) {
  if (v == FLeft) return;
  delete FLeft;
  FLeft = v;
  if (v) v->SetParent(this);
}
void TnxSqlJoinTableExp::SetRight(TnxSqlTableRef* v) {
  if (v == FRight) return;
  delete FRight;
  FRight = v;
  if (v) v->SetParent(this);
}
void TnxSqlJoinTableExp::SetCondExp(TnxSqlCondExp* v) {
  if (v == FCondExp) return;
  delete FCondExp;
  FCondExp = v;
  if (v) v->SetParent(this);
}
void TnxSqlJoinTableExp::SetUsingList(TnxSqlUsingList* v) {
  if (v == FUsingList) return;
  delete FUsingList;
  FUsingList = v;
  if (v) v->SetParent(this);
}

void TnxSqlJoinTableExp::Unbind() {
  FRowBuilder.reset();
  FFilterScope.reset();
  FSideFields.clear();
  FJoinColumnCond.reset();
  FJoinColumns.clear();
  FColumns.clear();
  FStar.clear();
  FResultTable.reset();
  if (FCondExp) FCondExp->Unbind();
  if (FLeft) FLeft->Close();
  if (FRight) FRight->Close();
  FBound = false;
  FLastContextID = -1;
  FLastGeneration = -1;
}

// The sides' join columns are reached under these names by the equalities USING and NATURAL make.
static const char* const kLeftSide = "#JOIN_LEFT";
static const char* const kRightSide = "#JOIN_RIGHT";

void TnxSqlJoinTableExp::Bind(TnxSqlContext* Context) {
  if (FBound) return;
  if (!FLeft || !FRight) throw EnxInternalSQLException("A join needs two table references");
  // Only a cross join pairs every row with every row: an inner or outer join without its
  // condition is a mistake of the text, not a cross join.
  if (FNatural && FCondExp) nxSqlRaiseStatementError("ON clause on natural joins not allowed");
  if (FNatural && FUsingList) nxSqlRaiseStatementError("USING clause on natural joins not allowed");
  if (!FNatural && FJoinType != jtCross && !FCondExp && !FUsingList) nxSqlRaiseStatementError("ON or USING clause expected");
  FLeft->Open(Context);
  FRight->Open(Context);
  // The join columns: USING names them, NATURAL takes every name both sides show.
  std::vector<std::string> names;
  if (FNatural) {
    std::vector<TnxSqlSourceColumn> l = FLeft->StarColumns(""), r = FRight->StarColumns("");
    for (const TnxSqlSourceColumn& a : l) {
      bool inRight = false;
      for (const TnxSqlSourceColumn& b : r) inRight = inRight || nxSqlSameText(a.Name, b.Name);
      bool seen = false;
      for (const std::string& n : names) seen = seen || nxSqlSameText(n, a.Name);
      if (inRight && !seen) names.push_back(a.Name);
    }
  } else if (FUsingList) {
    for (std::int32_t i = 0; i < FUsingList->Count(); ++i) names.push_back(nxSqlUnquote(FUsingList->Name(i)));
  }
  FJoinColumns.clear();
  for (const std::string& n : names) {
    TnxSqlFieldProxy* lf = FLeft->FindColumn("", n, "");
    TnxSqlFieldProxy* rf = FRight->FindColumn("", n, "");
    if (!lf || !rf) throw EnxInternalSQLException(Format("The join column %s is not a column of both joined tables", n));
    FJoinColumns.emplace_back(lf, rf);
  }
  if (!names.empty()) {
    if (FCondExp) throw EnxInternalSQLException("A join cannot have both ON and USING or NATURAL");
    auto* cond = new TnxSqlCondExp(this);
    auto* term = cond->AddCondTerm(new TnxSqlCondTerm(cond));
    for (const std::string& n : names) {
      auto* f = new TnxSqlCondFactor(term);
      f->SetCondPrimary(nxSqlComparison(f, nxSqlColumnExpr(nullptr, kLeftSide, n), roEQ,
                                        nxSqlColumnExpr(nullptr, kRightSide, n)));
      term->AddCondFactor(f);
    }
    FJoinColumnCond.reset(cond);
  }
  if (FCondExp) FCondExp->MatchType(Context, nxtBoolean);
  if (FJoinColumnCond) FJoinColumnCond->MatchType(Context, nxtBoolean);

  // The result: the left side's columns, the right side's, then the merged join columns.
  TnxSqlFieldDefList defs;
  std::int32_t k = 0;
  std::vector<const TnxSqlSourceColumn*> sides;
  for (const TnxSqlSourceColumn& c : FLeft->Columns()) sides.push_back(&c);
  for (const TnxSqlSourceColumn& c : FRight->Columns()) sides.push_back(&c);
  for (const TnxSqlSourceColumn* c : sides) nxSqlAddFieldDefLike(defs, "J" + std::to_string(k++), c->Field);
  FSideFields.clear();
  for (const TnxSqlSourceColumn* c : sides) FSideFields.push_back(c->Field);
  // A merged column is the left value, or the right one where the left has none: the left one
  // wherever the left rows are kept (a left row without partner has no right value either), the
  // right one where only the right rows are.
  for (auto& jc : FJoinColumns)
    FSideFields.push_back(FJoinType == jtFullOuter ? nullptr : FJoinType == jtRightOuter ? jc.second : jc.first);
  for (auto& jc : FJoinColumns) nxSqlAddFieldDefLike(defs, "J" + std::to_string(k++), jc.first);
  TnxSqlDatabaseProxy* db = nxSqlDatabaseOf(this);
  // The joined rows are read by scans only: no index, not even the record-number one. Made only
  // when rows are written into it or its cursor is asked for: a join streamed to its query uses
  // the record buffer alone, and making and dropping the table cost a tenth of a small join.
  FResultTable.reset(db->CreateResultTableOnDemand(nullptr, defs));
  FColumns.clear();
  k = 0;
  for (const TnxSqlSourceColumn* c : sides) FColumns.push_back({c->Qualifier, c->Name, FResultTable->FieldNC(k++), c->Merged});
  for (std::size_t i = 0; i < FJoinColumns.size(); ++i) FColumns.push_back({"", names[i], FResultTable->FieldNC(k++), true});
  // "*": the left side's columns with a join column in its place, then the right side's others.
  auto resultOf = [&](TnxSqlFieldProxy* aSideField) -> TnxSqlFieldProxy* {
    for (std::size_t i = 0; i < sides.size(); ++i)
      if (sides[i]->Field == aSideField) return FResultTable->FieldNC(static_cast<std::int32_t>(i));
    return nullptr;
  };
  FStar.clear();
  for (const TnxSqlSourceColumn& c : FLeft->StarColumns("")) {
    bool joinCol = false;
    for (std::size_t i = 0; i < FJoinColumns.size(); ++i)
      if (FJoinColumns[i].first == c.Field) {
        FStar.push_back({"", names[i], FResultTable->FieldNC(static_cast<std::int32_t>(sides.size() + i)), true});
        joinCol = true;
      }
    if (!joinCol) FStar.push_back({c.Qualifier, c.Name, resultOf(c.Field), c.Merged});
  }
  for (const TnxSqlSourceColumn& c : FRight->StarColumns("")) {
    bool joinCol = false;
    for (auto& jc : FJoinColumns) joinCol = joinCol || jc.second == c.Field;
    if (!joinCol) FStar.push_back({c.Qualifier, c.Name, resultOf(c.Field), c.Merged});
  }
  FBlobs = false;
  for (std::int32_t i = 0; i < FResultTable->FieldCount() && !FBlobs; ++i) FBlobs = FResultTable->FieldNC(i)->IsBlob();
  for (TnxSqlFieldProxy* f : FSideFields) FBlobs = FBlobs || (f && f->IsBlob());
  FBound = true;
}

TnxSqlFieldProxy* TnxSqlJoinTableExp::BindColumn(TnxSqlContext* Context, bool aInAggregate,
                                                 const std::string& DatabaseName, const std::string& TableName,
                                                 const std::string& ColumnName, const std::string& SourceLoc,
                                                 TnxSqlNode* BindingNode, TnxSqlBindingStyle BindingStyle,
                                                 bool& aIsOuterReference, bool MustSucceed) {
  aIsOuterReference = false;
  if (TableName == kLeftSide) return FLeft->FindColumn("", ColumnName, SourceLoc);
  if (TableName == kRightSide) return FRight->FindColumn("", ColumnName, SourceLoc);
  TnxSqlFieldProxy* l = FLeft && FLeft->IsOpen() ? FLeft->FindColumn(TableName, ColumnName, SourceLoc) : nullptr;
  TnxSqlFieldProxy* r = FRight && FRight->IsOpen() ? FRight->FindColumn(TableName, ColumnName, SourceLoc) : nullptr;
  if (l && r)
    throw EnxInternalSQLException(Format("Ambiguous column reference:\"%s\" - member of %s and %s %s", ColumnName,
                                         FLeft->Qualifier(), FRight->Qualifier(), SourceLoc));
  if (l || r) return l ? l : r;
  return TnxSqlNode::BindColumn(Context, aInAggregate, DatabaseName, TableName, ColumnName, SourceLoc, BindingNode,
                                BindingStyle, aIsOuterReference, MustSucceed);
}

TnxSqlTableProxy* TnxSqlJoinTableExp::GetResultTable(TnxSqlContext* Context, bool aNeedData) {
  Bind(Context);
  if (aNeedData) {
    std::int32_t id = Context ? Context->ContextID : -1;
    std::int32_t gen = Context ? Context->Generation : -1;
    if (id != FLastContextID || gen != FLastGeneration || id < 0) {
      Fill(Context);
      FLastContextID = id;
      FLastGeneration = gen;
    }
  }
  return FResultTable.get();
}

TnxSqlFieldProxy* TnxSqlJoinTableExp::SideFieldOf(TnxSqlFieldProxy* aResultField) const {
  if (!aResultField || !FResultTable || aResultField->OwnerTable() != FResultTable.get()) return nullptr;
  const auto i = static_cast<std::size_t>(aResultField->Index());
  return i < FSideFields.size() ? FSideFields[i] : nullptr;
}

namespace {
// The column references of a condition in the order Traverse meets them; false when it holds a
// query or an aggregate, which stay where they were written.
bool JoinFilterRefs(TnxSqlNode* aNode, std::vector<TnxSqlFieldRef*>& aRefs) {
  bool plain = true;
  aRefs.clear();
  aNode->Traverse(
      [&](TnxSqlNode* n, void*) {
        if (n->IsSelectNode() || n->IsTableExpNode() || dynamic_cast<TnxSqlAggregate*>(n)) plain = false;
        if (auto* r = dynamic_cast<TnxSqlFieldRef*>(n)) aRefs.push_back(r);
      },
      nullptr, true);
  return plain;
}
}  // namespace

void TnxSqlJoinTableExp::CollectGlobalFilters(TnxSqlContext* Context, std::vector<TnxSqlCondFactor*>& aLeft,
                                              std::vector<TnxSqlCondFactor*>& aRight) {
  aLeft.clear();
  aRight.clear();
  FFilterScope.reset();
  // The joins from this one up to the FROM item of the query, each keeping the rows of the side
  // that leads here.
  std::vector<TnxSqlJoinTableExp*> chain{this};
  TnxSqlSELECT* owner = nullptr;
  for (TnxSqlNode* n = this;;) {
    auto* ref = dynamic_cast<TnxSqlTableRef*>(n->Parent());
    if (!ref) return;
    if (auto* j = dynamic_cast<TnxSqlJoinTableExp*>(ref->Parent())) {
      if (!(j->Left() == ref ? j->KeepsLeftRows() : j->KeepsRightRows())) return;
      chain.push_back(j);
      n = j;
      continue;
    }
    if (auto* list = dynamic_cast<TnxSqlTableRefList*>(ref->Parent())) owner = dynamic_cast<TnxSqlSELECT*>(list->Parent());
    break;
  }
  if (!owner || !owner->CondExpWhere()) return;
  TnxSqlCondExp* where = owner->CondExpWhere();
  if (where->CondTermCount() == 0) return;
  // With several OR terms, the factors every term has.
  std::vector<std::vector<TnxSqlCondFactor*>> terms(static_cast<std::size_t>(where->CondTermCount()));
  for (std::int32_t t = 0; t < where->CondTermCount(); ++t)
    for (std::int32_t f = 0; f < where->CondTerm(t)->CondFactorCount(); ++f)
      nxSqlConjunctsOf(where->CondTerm(t)->CondFactor(f), terms[static_cast<std::size_t>(t)]);
  std::vector<TnxSqlCondFactor*> candidates;
  for (TnxSqlCondFactor* factor : terms[0]) {
    bool everywhere = true;
    for (std::size_t t = 1; t < terms.size() && everywhere; ++t) {
      bool found = false;
      for (TnxSqlCondFactor* g : terms[t]) found = found || factor->Equals(g);
      everywhere = found;
    }
    if (everywhere) candidates.push_back(factor);
  }
  TnxSqlTableProxy* leftTable = FLeft->ResultTable();
  TnxSqlTableProxy* rightTable = FRight->ResultTable();
  std::vector<TnxSqlFieldRef*> refs, copies;
  for (TnxSqlCondFactor* factor : candidates) {
    if (!factor->CondPrimary()) continue;
    // A value that changes between evaluations (a random number, a sequence) is taken once per
    // row, where it was written.
    if (!JoinFilterRefs(factor, refs)) continue;
    try {
      if (!factor->IsDeterministic(Context, true)) continue;
    } catch (const EnxBaseException&) {
      continue;
    }
    // Each column of the WHERE followed down to this join's side.
    std::vector<TnxSqlFieldProxy*> fields;
    TnxSqlTableProxy* side = nullptr;
    bool fits = true;
    try {
      for (TnxSqlFieldRef* r : refs) {
        r->GetType(Context);
        TnxSqlFieldProxy* f = r->IsLocal() || r->FunctionRef() ? nullptr : r->GetField(Context, false);
        if (!f) {
          fits = r->IsLocal() || r->FunctionRef();
          if (!fits) break;
          fields.push_back(nullptr);
          continue;
        }
        for (std::size_t k = chain.size(); k-- > 0 && f;) f = chain[k]->SideFieldOf(f);
        TnxSqlTableProxy* t = f ? f->OwnerTable() : nullptr;
        if (!t || (t != leftTable && t != rightTable) || (side && t != side)) {
          fits = false;
          break;
        }
        side = t;
        fields.push_back(f);
      }
    } catch (const EnxBaseException&) {
      fits = false;
    }
    if (!fits || !side || (side == leftTable ? !KeepsLeftRows() : !KeepsRightRows())) continue;
    if (!FFilterScope) FFilterScope = std::make_unique<TnxSqlJoinFilterScope>(this);
    auto* copy = static_cast<TnxSqlCondFactor*>(factor->Clone(FFilterScope.get()));
    FFilterScope->Filters.emplace_back(copy);
    JoinFilterRefs(copy, copies);
    if (copies.size() != refs.size()) {
      FFilterScope->Filters.pop_back();
      continue;
    }
    for (std::size_t i = 0; i < copies.size(); ++i)
      if (fields[i]) FFilterScope->Fields[copies[i]] = fields[i];
    (side == leftTable ? aLeft : aRight).push_back(copy);
  }
}

namespace {
// Whether the WHERE of the query whose FROM item aJoin is refuses every row of the join in which
// the inner side found a partner: each of its terms tests "column IS NULL" on a column of the inner
// side that an equality of the ON (a single term) compares, and an equality holds only for a
// column that is not null. A join nested in another one, or an ON with OR, is not served.
bool WhereRefusesMatchedRows(TnxSqlContext* Context, TnxSqlJoinTableExp* aJoin, TnxSqlCondExp* aOn,
                             TnxSqlTableProxy* aResult, TnxSqlTableProxy* aInner) {
  if (!aOn || aOn->CondTermCount() != 1 || !aResult || !aInner) return false;
  auto* ref = dynamic_cast<TnxSqlTableRef*>(aJoin->Parent());
  auto* list = ref ? dynamic_cast<TnxSqlTableRefList*>(ref->Parent()) : nullptr;
  auto* owner = list ? dynamic_cast<TnxSqlSELECT*>(list->Parent()) : nullptr;
  TnxSqlCondExp* where = owner ? owner->CondExpWhere() : nullptr;
  if (!where || where->CondTermCount() == 0) return false;
  std::vector<TnxSqlCondFactor*> on, factors;
  for (std::int32_t f = 0; f < aOn->CondTerm(0)->CondFactorCount(); ++f) nxSqlConjunctsOf(aOn->CondTerm(0)->CondFactor(f), on);
  try {
    for (std::int32_t t = 0; t < where->CondTermCount(); ++t) {
      factors.clear();
      for (std::int32_t f = 0; f < where->CondTerm(t)->CondFactorCount(); ++f)
        nxSqlConjunctsOf(where->CondTerm(t)->CondFactor(f), factors);
      bool found = false;
      for (TnxSqlCondFactor* factor : factors) {
        TnxSqlFieldProxy* field = nullptr;
        TnxSqlRelOp op = roNone;
        TnxSqlNode* arg = nullptr;
        bool isNull = false;
        if (!dynamic_cast<TnxSqlCPIs*>(factor->CondPrimary()) ||
            !factor->IsRelationTo(Context, aResult, field, op, arg, isNull) || !isNull || op != roEQ || !field)
          continue;
        TnxSqlFieldProxy* side = aJoin->SideFieldOf(field);
        if (!side || side->OwnerTable() != aInner) continue;
        for (TnxSqlCondFactor* eq : on) {
          TnxSqlFieldProxy* f2 = nullptr;
          TnxSqlRelOp op2 = roNone;
          TnxSqlNode* arg2 = nullptr;
          bool isNull2 = false;
          if (dynamic_cast<TnxSqlCPSimple*>(eq->CondPrimary()) &&
              eq->IsRelationTo(Context, aInner, f2, op2, arg2, isNull2) && !isNull2 && op2 == roEQ && f2 == side) {
            found = true;
            break;
          }
        }
        if (found) break;
      }
      if (!found) return false;
    }
  } catch (const EnxBaseException&) {
    return false;
  }
  return true;
}
}  // namespace

namespace {
// The bytes the blit copier moves for a column of this type whose field buffer is aLength long,
// where it moves them whole; 0 for a type that takes another copier or moves a part of its buffer.
std::int32_t JoinFlatCopySize(TnxFieldType t, std::int32_t aLength) {
  switch (t) {
    case nxtBoolean: case nxtChar: case nxtByte: case nxtInt8: return 1;
    case nxtWideChar: case nxtWord16: case nxtInt16: return 2;
    case nxtWord32: case nxtInt32: case nxtAutoInc: case nxtSingle: case nxtDate: case nxtTime: return 4;
    case nxtDouble: case nxtCurrency: case nxtDateTime: return 8;
    case nxtExtended: return 10;
    case nxtInt64: case nxtShortString: case nxtNullString: case nxtWideString: return aLength;
    default: return 0;
  }
}

// One column of a join's side copied into the join's record as the blit copier copies it: the
// null flag, and the value's bytes or zeros.
struct TJoinFlatColumn {
  const std::uint8_t* const* Source;
  std::int32_t SourceNullByte, SourceOffset, TargetNullByte, TargetOffset, Length;
  std::uint8_t SourceNullMask, TargetNullMask;
};

void CopyJoinFlatColumns(const std::vector<TJoinFlatColumn>& aColumns, std::uint8_t* aTarget) {
  for (const TJoinFlatColumn& c : aColumns) {
    const std::uint8_t* src = *c.Source;
    std::uint8_t* to = aTarget + c.TargetOffset;
    if ((src[c.SourceNullByte] & c.SourceNullMask) != 0) {
      aTarget[c.TargetNullByte] = static_cast<std::uint8_t>(aTarget[c.TargetNullByte] | c.TargetNullMask);
      std::memset(to, 0, static_cast<std::size_t>(c.Length));
      continue;
    }
    aTarget[c.TargetNullByte] = static_cast<std::uint8_t>(aTarget[c.TargetNullByte] & ~c.TargetNullMask);
    const std::uint8_t* from = src + c.SourceOffset;
    // The usual widths as moves of their own, not calls.
    switch (c.Length) {
      case 4: std::memcpy(to, from, 4); break;
      case 8: std::memcpy(to, from, 8); break;
      default: std::memcpy(to, from, static_cast<std::size_t>(c.Length)); break;
    }
  }
}
}  // namespace

std::vector<std::string> nxSqlQueryPlan(TnxSqlNode* aQuery) {
  std::vector<std::string> plan;
  if (!aQuery) return plan;
  aQuery->Traverse(
      [&plan](TnxSqlNode* n, void*) {
        TnxSqlRowBuilder* b = nullptr;
        if (auto* s = dynamic_cast<TnxSqlSELECT*>(n)) b = s->RowBuilder();
        else if (auto* j = dynamic_cast<TnxSqlJoinTableExp*>(n)) b = j->RowBuilder();
        if (b && !b->LevelAccess.empty()) plan.push_back(b->PlanText());
      },
      nullptr, true);
  return plan;
}

void TnxSqlJoinTableExp::RunJoin(TnxSqlContext* Context, const std::function<bool()>& aRow, std::int64_t* aCount) {
  TnxSqlCondExp* cond = FCondExp ? FCondExp : FJoinColumnCond.get();
  FRowBuilder.reset();
  FRowBuilder = std::make_unique<TnxSqlRowBuilder>(this, cond);
  FRowBuilder->RecordOrderScans = true;
  FRowBuilder->AddSource(FLeft->ResultTable());
  FRowBuilder->AddSource(FRight->ResultTable());
  std::vector<TnxSqlCondFactor*> leftFilters, rightFilters;
  CollectGlobalFilters(Context, leftFilters, rightFilters);
  for (TnxSqlCondFactor* f : leftFilters) FRowBuilder->AddSourceFilter(0, f);
  for (TnxSqlCondFactor* f : rightFilters) FRowBuilder->AddSourceFilter(1, f);
  TnxSqlOuterJoinMode mode = FJoinType == jtLeftOuter    ? jmLeft
                             : FJoinType == jtRightOuter ? jmRight
                             : FJoinType == jtFullOuter  ? jmFull
                                                         : jmNone;
  if (mode == jmLeft || mode == jmRight)
    FRowBuilder->AntiJoin = WhereRefusesMatchedRows(Context, this, cond, FResultTable.get(),
                                                    (mode == jmLeft ? FRight : FLeft)->ResultTable());
  if (aCount) {
    FRowBuilder->RowCount = aCount;
    FRowBuilder->Execute(Context, UseIndexes, mode, [] { return true; });
    return;
  }
  TnxSqlTableProxy* target = FResultTable.get();
  // The sides' columns are copied field by field on their buffers (their types are the same).
  TnxSqlRecordCopier copier(true, false);
  // The columns that lie in their records' bytes with the join column's type and size (no BLOB,
  // no system table) are copied in one loop over their places, as the copier's blit would copy
  // each through a call of its own: a join copies every column of every row it makes. The others
  // go through a copier of their own (rest); a row for which a side has no record, through the
  // copier of every column.
  std::vector<TJoinFlatColumn> flat;
  std::vector<const std::uint8_t* const*> flatSources;
  TnxSqlRecordCopier rest(true, false);
  bool anyRest = false;
  auto addColumn = [&](TnxSqlFieldProxy* aSource, TnxSqlFieldProxy* aTarget) {
    copier.Add(aSource, aTarget);
    const TnxSqlFieldProxy::TRecordPlace* sp = aSource->IsBlob() ? nullptr : aSource->Place();
    const TnxSqlFieldProxy::TRecordPlace* tp = aTarget->IsBlob() ? nullptr : aTarget->Place();
    const TnxFieldType type = aSource->GetRealType();
    const std::int32_t size = sp ? JoinFlatCopySize(type, sp->Length) : 0;
    if (!sp || !tp || size <= 0 || sp->Length != size || tp->Length != size || aTarget->GetRealType() != type ||
        aSource->GetPhysicalSize() != aTarget->GetPhysicalSize() || tp->Record != target->RecordBufferSlot() ||
        aSource->OwnerTable()->IsMetaTable() || aSource->OwnerTable()->HasMetaTableBase()) {
      rest.Add(aSource, aTarget);
      anyRest = true;
      return;
    }
    flat.push_back({sp->Record, sp->NullByte, sp->Offset, tp->NullByte, tp->Offset, size, sp->NullMask, tp->NullMask});
    if (std::find(flatSources.begin(), flatSources.end(), sp->Record) == flatSources.end())
      flatSources.push_back(sp->Record);
  };
  std::int32_t sideColumns = 0;
  for (const TnxSqlSourceColumn& c : FLeft->Columns()) addColumn(c.Field, target->FieldNC(sideColumns++));
  for (const TnxSqlSourceColumn& c : FRight->Columns()) addColumn(c.Field, target->FieldNC(sideColumns++));
  bool flatAll = !flat.empty();
  if (target->IsMetaTable() || target->HasMetaTableBase()) flatAll = false;
  // A join column whose two sides store an integer exactly as its column does is copied by its
  // bytes and null flag (the round trip through a value gives the same bytes); any other goes
  // through its value.
  struct TJoinColumnCopy {
    std::unique_ptr<TnxSqlRecordCopier> Left, Right;
  };
  std::vector<TJoinColumnCopy> joinCopies(FJoinColumns.size());
  for (std::size_t i = 0; i < FJoinColumns.size(); ++i) {
    TnxSqlFieldProxy* to = target->FieldNC(sideColumns + static_cast<std::int32_t>(i));
    const auto& jc = FJoinColumns[i];
    if (!nxSqlJoinColumnStoredAlike(jc.first, to) || !nxSqlJoinColumnStoredAlike(jc.second, to)) continue;
    joinCopies[i].Left = std::make_unique<TnxSqlRecordCopier>(true, false);
    joinCopies[i].Left->Add(jc.first, to);
    joinCopies[i].Right = std::make_unique<TnxSqlRecordCopier>(true, false);
    joinCopies[i].Right->Add(jc.second, to);
  }
  // Where every column is copied by its bytes, the row builder may look the outer rows' partners
  // up in the order of their keys: the rows it makes are held, and handed over in the order of
  // their outer rows after each batch, so the reader gets the rows and order of the plain walk.
  TnxSqlRecordBlocks probed(static_cast<std::size_t>(target->RecordLen()));
  std::vector<std::size_t> probedOuter;
  std::vector<std::uint32_t> probedOrder, probedStarts;
  // The hand-over reads this run's locals: the builder, kept for its plan, must not keep it.
  struct TForgetBatchEnd {
    TnxSqlRowBuilder* Builder;
    ~TForgetBatchEnd() {
      Builder->ProbesInKeyOrder = false;
      Builder->ProbeBatchEnd = nullptr;
    }
  } forget{FRowBuilder.get()};
  if (flatAll && !anyRest) {
    FRowBuilder->ProbesInKeyOrder = true;
    FRowBuilder->ProbeBatchEnd = [&]() -> bool {
      // Counted out by their outer rows, which lie within the batch: the rows of one outer row
      // keep the order the look-up gave them.
      std::size_t low = SIZE_MAX, high = 0;
      for (std::size_t o : probedOuter) low = std::min(low, o), high = std::max(high, o);
      probedOrder.resize(probed.Count());
      if (!probedOrder.empty()) {
        probedStarts.assign(high - low + 2, 0);
        for (std::size_t o : probedOuter) ++probedStarts[o - low + 1];
        for (std::size_t i = 1; i < probedStarts.size(); ++i) probedStarts[i] += probedStarts[i - 1];
        for (std::size_t i = 0; i < probedOuter.size(); ++i)
          probedOrder[probedStarts[probedOuter[i] - low]++] = static_cast<std::uint32_t>(i);
      }
      bool go = true;
      for (std::size_t i = 0; i < probedOrder.size() && go; ++i) {
        std::memcpy(target->RecordBuffer(), probed.At(probedOrder[i]), probed.RecordLen());
        go = aRow();
      }
      probed.Clear();
      probedOuter.clear();
      return go;
    };
  }
  // The loop over the places writes every column's null flag and all its bytes: where it copies
  // every column of the record, the record is cleared once, not for every row (the bytes between
  // and after the columns stay as that clearing left them).
  const bool wholeFlat = flatAll && !anyRest && FJoinColumns.empty();
  const std::uint8_t* cleared = nullptr;
  FRowBuilder->Execute(Context, UseIndexes, mode, [&]() -> bool {
    std::uint8_t* to = target->RecordBuffer();
    bool copied = false;
    if (flatAll) {
      copied = to != nullptr;
      for (const std::uint8_t* const* slot : flatSources) copied = copied && *slot != nullptr;
    }
    if (!copied || !wholeFlat || to != cleared) {
      target->Insert();
      cleared = copied && wholeFlat ? to : nullptr;
    }
    if (copied) {
      CopyJoinFlatColumns(flat, to);
      if (anyRest) rest.Execute();
    } else {
      copier.Execute();
    }
    std::int32_t k = sideColumns;
    // A join column is the left value, or the right one where the left side has none.
    for (std::size_t i = 0; i < FJoinColumns.size(); ++i, ++k) {
      const auto& jc = FJoinColumns[i];
      const bool left = !jc.first->IsNull();
      if (TnxSqlRecordCopier* c = (left ? joinCopies[i].Left : joinCopies[i].Right).get()) c->Execute();
      else nxSqlCopyFieldValue(left ? jc.first : jc.second, target->FieldNC(k));
    }
    if (FRowBuilder->ProbedInKeyOrder()) {
      probed.Add(target->RecordBuffer());
      probedOuter.push_back(FRowBuilder->ProbeRowNumber);
      return true;
    }
    return aRow();
  });
}

void TnxSqlJoinTableExp::StreamRows(TnxSqlContext* Context, const std::function<bool()>& aRow) {
  Bind(Context);
  if (FBlobs) throw EnxInternalSQLException("A join with BLOB columns cannot hand its rows over as they are made");
  // The table holds none of this run's rows: a later reader of it fills it anew.
  FLastContextID = -1;
  FLastGeneration = -1;
  FLeft->Prepare(Context);
  FRight->Prepare(Context);
  TnxSqlTableProxy* target = FResultTable.get();
  RunJoin(Context, [&]() -> bool {
    target->ClearNoRecordFlag();
    return aRow();
  });
}

std::int64_t TnxSqlJoinTableExp::CountRows(TnxSqlContext* Context) {
  Bind(Context);
  // As StreamRows: the table holds none of this run's rows.
  FLastContextID = -1;
  FLastGeneration = -1;
  FLeft->Prepare(Context);
  FRight->Prepare(Context);
  std::int64_t n = 0;
  RunJoin(Context, nullptr, &n);
  return n;
}

void TnxSqlJoinTableExp::Fill(TnxSqlContext* Context) {
  FLeft->Prepare(Context);
  FRight->Prepare(Context);
  TnxSqlTableProxy* target = FResultTable.get();
  if (!FBlobs) {
    // The records are made while the sides are read outside any transaction of ours (inside one
    // a table's reads step one by one, without reading ahead), and written afterwards.
    TnxSqlRecordBlocks records(static_cast<std::size_t>(target->RecordLen()));
    RunJoin(Context, [&]() -> bool {
      records.Add(target->RecordBuffer());
      return true;
    });
    nxSqlWriteRecords(target, records);
    return;
  }
  TnxSqlDatabaseProxy* db = target->Database();
  target->Empty();
  db->StartTransaction(std::vector<TnxSqlTableProxy*>{}, false, true, false, true);
  target->BeginBatchPostMode();
  try {
    RunJoin(Context, [&]() -> bool {
      TnxErrorCode e = target->Post(false);
      if (e != 0) throw EnxSqlException(e, nxOriginalMessageMarker());
      return true;
    });
    target->EndBatchPostMode(false);
    db->Commit();
  } catch (...) {
    target->EndBatchPostMode(true);
    db->AbortTransaction();
    throw;
  }
}

void TnxSqlJoinTableExp::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlJoinTableExp*>(Source);
  if (!s) RaiseNotCompatible(Source);
  Unbind();
  FJoinType = s->FJoinType;
  FNatural = s->FNatural;
  SetLeft(nxSqlCloneOf(s->FLeft, this));
  SetRight(nxSqlCloneOf(s->FRight, this));
  SetCondExp(nxSqlCloneOf(s->FCondExp, this));
  SetUsingList(nxSqlCloneOf(s->FUsingList, this));
}

TnxSqlNode* TnxSqlJoinTableExp::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlJoinTableExp(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlJoinTableExp::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlJoinTableExp*>(ANode);
  return s && s->FJoinType == FJoinType && s->FNatural == FNatural && NodesIdentical(FLeft, s->FLeft) &&
         NodesIdentical(FRight, s->FRight) && NodesIdentical(FCondExp, s->FCondExp) &&
         NodesIdentical(FUsingList, s->FUsingList);
}

std::string TnxSqlJoinTableExp::ToString() {
  static const char* const kinds[] = {" JOIN", " CROSS JOIN", " LEFT OUTER JOIN", " RIGHT OUTER JOIN",
                                      " FULL OUTER JOIN"};
  std::string s = (FLeft ? FLeft->ToString() : std::string());
  if (FNatural) s += " NATURAL";
  s += kinds[FJoinType];
  s += FRight ? FRight->ToString() : std::string();
  if (FCondExp) s += " ON" + FCondExp->ToString();
  if (FUsingList) s += " USING (" + FUsingList->ToString() + ")";
  return s;
}

void TnxSqlJoinTableExp::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  if (FLeft) FLeft->Traverse(Callback, UserData, IncludeNested);
  if (FRight) FRight->Traverse(Callback, UserData, IncludeNested);
  if (FCondExp) FCondExp->Traverse(Callback, UserData, IncludeNested);
  if (FUsingList) FUsingList->Traverse(Callback, UserData, IncludeNested);
}

void TnxSqlJoinTableExp::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteByte(FJoinType);
  Stream.WriteBool(FNatural);
  Stream.WriteNode(FLeft);
  Stream.WriteNode(FRight);
  nxSqlWriteOptNode(Stream, FCondExp);
  nxSqlWriteOptNode(Stream, FUsingList);
}

void TnxSqlJoinTableExp::LoadFromStream(TnxSqlPSMReader& Stream) {
  Unbind();
  std::uint8_t t = Stream.ReadByte();
  if (t > jtFullOuter) throw EnxInternalSQLException("Stored-routine stream: invalid join type");
  FJoinType = static_cast<TnxSqlJoinType>(t);
  FNatural = Stream.ReadBool();
  SetLeft(nxSqlReadNodeOf<TnxSqlTableRef>(Stream, this));
  SetRight(nxSqlReadNodeOf<TnxSqlTableRef>(Stream, this));
  SetCondExp(nxSqlReadOptNodeOf<TnxSqlCondExp>(Stream, this));
  SetUsingList(nxSqlReadOptNodeOf<TnxSqlUsingList>(Stream, this));
}

}  // namespace korvi
