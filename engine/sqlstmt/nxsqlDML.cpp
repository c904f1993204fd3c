// INSERT, UPDATE and DELETE and the VALUES rows: copies, comparisons, texts and stored forms.

#include "engine/sqlstmt/nxsqlDML.h"

namespace korvi {

namespace {
std::string DMLNodeText(TnxSqlNode* aNode) { return aNode ? aNode->ToString() : std::string(); }

// A table reference names the table itself or reads it in its query or join.
bool DMLTableRefRefersTo(TnxSqlTableRef* aRef, const std::string& aTableName) {
  if (!aRef) return false;
  if (nxSqlSameText(aRef->FTableNameStr, aTableName)) return true;
  return aRef->TableExp() && nxSqlQueryRefersTo(aRef->TableExp(), aTableName);
}
bool DMLTableRefRefersTo2(TnxSqlTableRef* aRef, const std::string& aTableName, const std::string& aColumnName) {
  return aRef && aRef->TableExp() && nxSqlQueryRefersTo2(aRef->TableExp(), aTableName, aColumnName);
}
}  // namespace

// ---- VALUES rows ---------------------------------------------------------------------------------------

namespace {

// The literal of an expression that is that literal and nothing else, taken out of it (the
// expression is then the caller's to free); none for any other expression and for NULL.
TnxSqlLiteral* DMLTakeLoneLiteral(TnxSqlSimpleExpression* aExpr) {
  if (!aExpr || aExpr->TermCount() != 1 || aExpr->Term(0)->FAddOp != aoPlus) return nullptr;
  TnxSqlFac* f = aExpr->SingleFactor();
  if (!f || &f->ClassType() != &TnxSqlFacLit::StaticClass() || f->FUnaryMinus || f->FMulOp != moMul) return nullptr;
  if (f->IsNullLiteral()) return nullptr;
  return static_cast<TnxSqlLiteral*>(f->ReleaseOperand());
}

}  // namespace

void TnxSqlValueItem::SetSimplex(TnxSqlSimpleExpression* v) {
  FreeLiteral(FLiteral);
  FLiteral = nullptr;
  if (TnxSqlLiteral* lit = DMLTakeLoneLiteral(v)) {
    delete v;
    nxSqlReplace(FSimplex, static_cast<TnxSqlSimpleExpression*>(nullptr));
    FLiteral = lit;
    lit->SetParent(this);
    return;
  }
  nxSqlAdopt(this, FSimplex, v);
}

void TnxSqlValueItem::SetLiteral(TnxSqlLiteral* aLiteral) {
  nxSqlReplace(FSimplex, static_cast<TnxSqlSimpleExpression*>(nullptr));
  if (FLiteral != aLiteral) FreeLiteral(FLiteral);
  FLiteral = aLiteral;
  aLiteral->SetParent(this);
}

void TnxSqlValueItem::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlValueItem*>(Source);
  if (!s) RaiseNotCompatible(Source);
  FDefault = s->FDefault;
  SetSimplex(nxSqlCloneOf(s->FSimplex, this));
  if (s->FLiteral) {
    FLiteral = nxSqlCloneOf(s->FLiteral, this);
    FLiteral->SetParent(this);
  }
}

TnxSqlNode* TnxSqlValueItem::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlValueItem(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlValueItem::Equals(TnxSqlNode* ANode) {
  if (!nxSqlSameClass(this, ANode)) return false;
  auto* s = static_cast<TnxSqlValueItem*>(ANode);
  return FDefault == s->FDefault && NodesIdentical(FSimplex, s->FSimplex) && NodesIdentical(FLiteral, s->FLiteral);
}

std::string TnxSqlValueItem::ToString() {
  if (FDefault) return "DEFAULT";
  // The expression around a lone literal prints nothing of its own.
  TnxSqlNode* v = ValueNode();
  return v ? v->ToString() : std::string("NULL");
}

void TnxSqlValueItem::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  if (TnxSqlNode* v = ValueNode()) v->Traverse(Callback, UserData, IncludeNested);
}

void TnxSqlValueItem::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteBool(FDefault);
  if (FLiteral) {
    // Stored as the expression it was written as, which every reader of the form expects.
    std::unique_ptr<TnxSqlSimpleExpression> e(
        nxSqlExprOfLiteral(this, static_cast<TnxSqlLiteral*>(FLiteral->Clone(nullptr))));
    nxSqlWriteOptNode(Stream, e.get());
    return;
  }
  nxSqlWriteOptNode(Stream, FSimplex);
}

void TnxSqlValueItem::LoadFromStream(TnxSqlPSMReader& Stream) {
  FDefault = Stream.ReadBool();
  SetSimplex(nxSqlReadOptNodeOf<TnxSqlSimpleExpression>(Stream, this));
}

void TnxSqlValueList::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlValueList*>(Source);
  if (!s) RaiseNotCompatible(Source);
  nxSqlCloneNodes(s->FItems, this, FItems);
}

TnxSqlNode* TnxSqlValueList::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlValueList(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlValueList::Equals(TnxSqlNode* ANode) {
  return nxSqlSameClass(this, ANode) && nxSqlNodesEqual(FItems, static_cast<TnxSqlValueList*>(ANode)->FItems);
}

void TnxSqlValueList::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  for (TnxSqlValueItem* i : FItems) i->Traverse(Callback, UserData, IncludeNested);
}

void TnxSqlValueList::LoadFromStream(TnxSqlPSMReader& Stream) {
  nxSqlFreeNodes(FItems);
  nxSqlReadNodes(Stream, this, FItems);
}

void TnxSqlValueList::Unbind() {
  for (TnxSqlValueItem* i : FItems)
    if (i->FSimplex) i->FSimplex->Unbind();
}

bool TnxSqlValueList::RefersTo(const std::string& aTableName) {
  for (TnxSqlValueItem* i : FItems)
    if (i->FSimplex && i->FSimplex->RefersTo(aTableName)) return true;
  return false;
}

bool TnxSqlValueList::RefersTo2(const std::string& aTableName, const std::string& aColumnName) {
  for (TnxSqlValueItem* i : FItems)
    if (i->FSimplex && i->FSimplex->RefersTo2(aTableName, aColumnName)) return true;
  return false;
}

TnxSqlValueList* TnxSqlValueListList::Add(TnxSqlValueList* aRow) {
  aRow->SetParent(this);
  FRows.push_back(aRow);
  for (TnxSqlValueItem* i : aRow->FItems)
    if (!i->IsDeterministic()) FIsDeterministic = false;
  return aRow;
}

void TnxSqlValueListList::Merge(TnxSqlValueListList* aList) {
  const std::int32_t at = Count();
  FStatementStarts.push_back(at);
  for (std::int32_t s : aList->FStatementStarts) FStatementStarts.push_back(at + s);
  aList->FStatementStarts.clear();
  for (TnxSqlValueList* r : aList->FRows) {
    r->SetParent(this);
    Add(r);
  }
  aList->FRows.clear();
  aList->FIsDeterministic = true;
}

void TnxSqlValueListList::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlValueListList*>(Source);
  if (!s) RaiseNotCompatible(Source);
  nxSqlFreeNodes(FRows);
  FIsDeterministic = true;
  for (TnxSqlValueList* r : s->FRows) Add(static_cast<TnxSqlValueList*>(r->Clone(this)));
  FStatementStarts = s->FStatementStarts;
}

TnxSqlNode* TnxSqlValueListList::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlValueListList(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlValueListList::Equals(TnxSqlNode* ANode) {
  return nxSqlSameClass(this, ANode) && nxSqlNodesEqual(FRows, static_cast<TnxSqlValueListList*>(ANode)->FRows);
}

void TnxSqlValueListList::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  for (TnxSqlValueList* r : FRows) r->Traverse(Callback, UserData, IncludeNested);
}

void TnxSqlValueListList::LoadFromStream(TnxSqlPSMReader& Stream) {
  nxSqlFreeNodes(FRows);
  FStatementStarts.clear();
  // Read straight into the list, so that a record that fails half-way leaves nothing behind.
  nxSqlReadNodes(Stream, this, FRows);
  FIsDeterministic = true;
  for (TnxSqlValueList* r : FRows)
    for (TnxSqlValueItem* i : r->FItems)
      if (!i->IsDeterministic()) FIsDeterministic = false;
}

void TnxSqlValueListList::Unbind() {
  for (TnxSqlValueList* r : FRows) r->Unbind();
}

bool TnxSqlValueListList::RefersTo(const std::string& aTableName) {
  for (TnxSqlValueList* r : FRows)
    if (r->RefersTo(aTableName)) return true;
  return false;
}

bool TnxSqlValueListList::RefersTo2(const std::string& aTableName, const std::string& aColumnName) {
  for (TnxSqlValueList* r : FRows)
    if (r->RefersTo2(aTableName, aColumnName)) return true;
  return false;
}

// ---- INSERT -------------------------------------------------------------------------------------------

TnxSqlINSERT::~TnxSqlINSERT() {
  if (siRequestClose) siRequestClose->Disconnect();
  Unbind();
  Clear();
}

void TnxSqlINSERT::Clear() {
  nxSqlReplace(FInsertColumnList, static_cast<TnxSqlNodeList*>(nullptr));
  nxSqlReplace(FTableExp, static_cast<TnxSqlTableExp*>(nullptr));
  nxSqlReplace(FValueListList, static_cast<TnxSqlValueListList*>(nullptr));
}

void TnxSqlINSERT::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlINSERT*>(Source);
  if (!s) RaiseNotCompatible(Source);
  Unbind();
  Clear();
  FTableName.Load(s->TableNameStr());
  FDatabaseName.Load(s->FDatabaseName.Get());
  FDefaultValues = s->FDefaultValues;
  FInsertColumnList = nxSqlCloneOf(s->FInsertColumnList, this);
  FTableExp = nxSqlCloneOf(s->FTableExp, this);
  FValueListList = nxSqlCloneOf(s->FValueListList, this);
}

TnxSqlNode* TnxSqlINSERT::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlINSERT(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlINSERT::Equals(TnxSqlNode* ANode) {
  if (!nxSqlSameClass(this, ANode)) return false;
  auto* s = static_cast<TnxSqlINSERT*>(ANode);
  return FDefaultValues == s->FDefaultValues && nxSqlSameText(TableNameStr(), s->TableNameStr()) &&
         nxSqlSameText(DatabaseNameStr(), s->DatabaseNameStr()) &&
         NodesIdentical(FInsertColumnList, s->FInsertColumnList) && NodesIdentical(FTableExp, s->FTableExp) &&
         NodesIdentical(FValueListList, s->FValueListList);
}

std::string TnxSqlINSERT::ToString() {
  std::string s = "INSERT INTO ";
  std::string db = DatabaseNameStr();
  if (!db.empty()) s += nxSqlQuotedName(db) + ".";
  s += nxSqlQuotedName(TableNameStr()) + " ";
  if (FDefaultValues) return s + "DEFAULT VALUES ";
  if (FInsertColumnList) s += "(" + FInsertColumnList->ToString() + ") ";
  return s + DMLNodeText(FValueListList) + DMLNodeText(FTableExp);
}

void TnxSqlINSERT::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  if (FInsertColumnList) FInsertColumnList->Traverse(Callback, UserData, IncludeNested);
  if (FTableExp) FTableExp->Traverse(Callback, UserData, IncludeNested);
  if (FValueListList) FValueListList->Traverse(Callback, UserData, IncludeNested);
}

void TnxSqlINSERT::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteLString(DatabaseNameStr());
  Stream.WriteLString(TableNameStr());
  Stream.WriteBool(FDefaultValues);
  if (FDefaultValues) return;
  Stream.WriteBool(FInsertColumnList != nullptr);
  if (FInsertColumnList) Stream.WriteNode(FInsertColumnList);
  nxSqlWriteOptNode(Stream, FTableExp);
  nxSqlWriteOptNode(Stream, FValueListList);
}

void TnxSqlINSERT::LoadFromStream(TnxSqlPSMReader& Stream) {
  Unbind();
  Clear();
  // The first layout named no database: the statement works on the database it runs in.
  FDatabaseName.Load(Stream.Version() > 1 ? Stream.ReadLString() : std::string());
  FTableName.Load(Stream.ReadLString());
  FDefaultValues = Stream.ReadBool();
  if (FDefaultValues) return;
  if (Stream.ReadBool()) FInsertColumnList = nxSqlReadNodeOf<TnxSqlNodeList>(Stream, this);
  FTableExp = nxSqlReadOptNodeOf<TnxSqlTableExp>(Stream, this);
  FValueListList = nxSqlReadOptNodeOf<TnxSqlValueListList>(Stream, this);
}

void TnxSqlINSERT::Unbind() {
  if (FTableExp) FTableExp->Unbind();
  if (FValueListList) FValueListList->Unbind();
  FColumnList.Clear();
  FTargetFields.clear();
  FT = nullptr;
  FOwnTable.reset();
  Bound = false;
}

bool TnxSqlINSERT::Simplify(TnxSqlContext* Context) { return FTableExp && nxSqlQuerySimplify(FTableExp, Context); }

bool TnxSqlINSERT::RefersTo(const std::string& aTableName) {
  // The source query counts too: dropping the table it reads must be refused.
  return nxSqlSameText(TableNameStr(), aTableName) || (FValueListList && FValueListList->RefersTo(aTableName)) ||
         (FTableExp && nxSqlQueryRefersTo(FTableExp, aTableName));
}

bool TnxSqlINSERT::RefersTo2(const std::string& aTableName, const std::string& aColumnName) {
  if (FValueListList && FValueListList->RefersTo2(aTableName, aColumnName)) return true;
  if (FTableExp && nxSqlQueryRefersTo2(FTableExp, aTableName, aColumnName)) return true;
  if (!nxSqlSameText(TableNameStr(), aTableName)) return false;
  if (!FInsertColumnList) return false;
  for (std::int32_t i = 0; i < FInsertColumnList->Count(); ++i)
    if (auto* item = dynamic_cast<TnxSqlInsertItem*>(FInsertColumnList->GetItem(i));
        item && nxSqlSameText(item->ColumnNameStr(), aColumnName))
      return true;
  return false;
}

// ---- UPDATE list ------------------------------------------------------------------------------------------

void TnxSqlUpdateItem::AddColumnDef(TnxSqlColumnListOwner* Target) { Target->Columns().AddColumn(ColumnNameStr(), this); }

void TnxSqlUpdateItem::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlUpdateItem*>(Source);
  if (!s) RaiseNotCompatible(Source);
  FColumnName.Load(s->ColumnNameStr());
  FDefault = s->FDefault;
  SetSimplex(nxSqlCloneOf(s->FSimplex, this));
}

TnxSqlNode* TnxSqlUpdateItem::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlUpdateItem(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlUpdateItem::Equals(TnxSqlNode* ANode) {
  if (!nxSqlSameClass(this, ANode)) return false;
  auto* s = static_cast<TnxSqlUpdateItem*>(ANode);
  return nxSqlSameText(ColumnNameStr(), s->ColumnNameStr()) && FDefault == s->FDefault &&
         NodesIdentical(FSimplex, s->FSimplex);
}

std::string TnxSqlUpdateItem::ToString() {
  std::string s = nxSqlQuotedName(ColumnNameStr()) + " = ";
  if (FDefault) return s + "DEFAULT ";
  return s + (FSimplex ? FSimplex->ToString() : std::string("NULL "));
}

void TnxSqlUpdateItem::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  if (FSimplex) FSimplex->Traverse(Callback, UserData, IncludeNested);
}

void TnxSqlUpdateItem::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteLString(ColumnNameStr());
  Stream.WriteBool(FDefault);
  nxSqlWriteOptNode(Stream, FSimplex);
}

void TnxSqlUpdateItem::LoadFromStream(TnxSqlPSMReader& Stream) {
  FColumnName.Load(Stream.ReadLString());
  FDefault = Stream.ReadBool();
  SetSimplex(nxSqlReadOptNodeOf<TnxSqlSimpleExpression>(Stream, this));
}

TnxSqlNode* TnxSqlUpdateList::Clone(TnxSqlNode* AParent) {
  auto* l = new TnxSqlUpdateList(AParent);
  for (std::int32_t i = 0; i < Count(); ++i) l->Add(GetItem(i)->Clone(l));
  return l;
}

void TnxSqlUpdateList::LoadFromStream(TnxSqlPSMReader& Stream) {
  // Only SET items belong here.
  std::int32_t n = nxSqlReadCount(Stream);
  for (std::int32_t i = 0; i < n; ++i) Add(nxSqlReadNodeOf<TnxSqlUpdateItem>(Stream, this));
}

bool TnxSqlUpdateList::RefersTo(const std::string& aTableName) {
  for (std::int32_t i = 0; i < Count(); ++i)
    if (Item(i)->RefersTo(aTableName)) return true;
  return false;
}

bool TnxSqlUpdateList::RefersTo2(const std::string& aTableName, const std::string& aColumnName) {
  for (std::int32_t i = 0; i < Count(); ++i)
    if (Item(i)->RefersTo2(aTableName, aColumnName)) return true;
  return false;
}

bool TnxSqlUpdateList::Simplify(TnxSqlContext* Context) {
  bool changed = false;
  for (std::int32_t i = 0; i < Count(); ++i)
    if (Item(i)->FSimplex && Item(i)->FSimplex->Simplify(Context)) changed = true;
  return changed;
}

void TnxSqlUpdateList::Unbind() {
  for (std::int32_t i = 0; i < Count(); ++i) Item(i)->Unbind();
}

// ---- DELETE and UPDATE -----------------------------------------------------------------------------------

TnxSqlSearchedStatement::~TnxSqlSearchedStatement() {
  if (sdRequestClose) sdRequestClose->Disconnect();
  RowBuilder.reset();
  FOwnTable.reset();
  delete FTableRef;
  delete FCondExpWhere;
}

void TnxSqlSearchedStatement::Unbind() {
  RowBuilder.reset();
  if (FTableRef) FTableRef->Close();
  if (FCondExpWhere) FCondExpWhere->Unbind();
  FColumnList.Clear();
  FT = nullptr;
  FOwnTable.reset();
  Bound = false;
}

void TnxSqlDELETE::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlDELETE*>(Source);
  if (!s) RaiseNotCompatible(Source);
  Unbind();
  SetTableRef(nxSqlCloneOf(s->FTableRef, this));
  SetCondExpWhere(nxSqlCloneOf(s->FCondExpWhere, this));
}

TnxSqlNode* TnxSqlDELETE::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlDELETE(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlDELETE::Equals(TnxSqlNode* ANode) {
  if (!nxSqlSameClass(this, ANode)) return false;
  auto* s = static_cast<TnxSqlDELETE*>(ANode);
  return NodesIdentical(FTableRef, s->FTableRef) && NodesIdentical(FCondExpWhere, s->FCondExpWhere);
}

std::string TnxSqlDELETE::ToString() {
  std::string s = "DELETE FROM " + DMLNodeText(FTableRef) + " ";
  if (FCondExpWhere) s += " WHERE " + FCondExpWhere->ToString();
  return s;
}

void TnxSqlDELETE::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  if (FTableRef) FTableRef->Traverse(Callback, UserData, IncludeNested);
  if (FCondExpWhere) FCondExpWhere->Traverse(Callback, UserData, IncludeNested);
}

void TnxSqlDELETE::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteNode(FTableRef);
  nxSqlWriteOptNode(Stream, FCondExpWhere);
}

void TnxSqlDELETE::LoadFromStream(TnxSqlPSMReader& Stream) {
  Unbind();
  SetTableRef(nxSqlReadNodeOf<TnxSqlTableRef>(Stream, this));
  SetCondExpWhere(nxSqlReadOptNodeOf<TnxSqlCondExp>(Stream, this));
}

bool TnxSqlDELETE::Simplify(TnxSqlContext* Context) {
  bool changed = FTableRef && FTableRef->TableExp() && nxSqlQuerySimplify(FTableRef->TableExp(), Context);
  if (FCondExpWhere && FCondExpWhere->Simplify(Context)) changed = true;
  return changed;
}

bool TnxSqlDELETE::RefersTo(const std::string& aTableName) {
  return DMLTableRefRefersTo(FTableRef, aTableName) || (FCondExpWhere && FCondExpWhere->RefersTo(aTableName));
}

bool TnxSqlDELETE::RefersTo2(const std::string& aTableName, const std::string& aColumnName) {
  if (FTableRef && !FTableRef->FTableNameStr.empty()) QualifyColumns(FTableRef->Qualifier());
  return DMLTableRefRefersTo2(FTableRef, aTableName, aColumnName) ||
         (FCondExpWhere && FCondExpWhere->RefersTo2(aTableName, aColumnName));
}

void TnxSqlUPDATE::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlUPDATE*>(Source);
  if (!s) RaiseNotCompatible(Source);
  Unbind();
  SetTableRef(nxSqlCloneOf(s->FTableRef, this));
  SetUpdateList(nxSqlCloneOf(s->FUpdateList, this));
  SetCondExpWhere(nxSqlCloneOf(s->FCondExpWhere, this));
}

TnxSqlNode* TnxSqlUPDATE::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlUPDATE(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlUPDATE::Equals(TnxSqlNode* ANode) {
  if (!nxSqlSameClass(this, ANode)) return false;
  auto* s = static_cast<TnxSqlUPDATE*>(ANode);
  return NodesIdentical(FTableRef, s->FTableRef) && NodesIdentical(FUpdateList, s->FUpdateList) &&
         NodesIdentical(FCondExpWhere, s->FCondExpWhere);
}

std::string TnxSqlUPDATE::ToString() {
  std::string s = "UPDATE " + DMLNodeText(FTableRef) + " SET " + DMLNodeText(FUpdateList);
  if (FCondExpWhere) s += " WHERE " + FCondExpWhere->ToString();
  return s;
}

void TnxSqlUPDATE::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  if (FTableRef) FTableRef->Traverse(Callback, UserData, IncludeNested);
  if (FUpdateList) FUpdateList->Traverse(Callback, UserData, IncludeNested);
  if (FCondExpWhere) FCondExpWhere->Traverse(Callback, UserData, IncludeNested);
}

void TnxSqlUPDATE::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteNode(FTableRef);
  Stream.WriteNode(FUpdateList);
  nxSqlWriteOptNode(Stream, FCondExpWhere);
}

void TnxSqlUPDATE::LoadFromStream(TnxSqlPSMReader& Stream) {
  Unbind();
  SetTableRef(nxSqlReadNodeOf<TnxSqlTableRef>(Stream, this));
  SetUpdateList(nxSqlReadNodeOf<TnxSqlUpdateList>(Stream, this));
  SetCondExpWhere(nxSqlReadOptNodeOf<TnxSqlCondExp>(Stream, this));
}

void TnxSqlUPDATE::Unbind() {
  if (FUpdateList) FUpdateList->Unbind();
  TnxSqlSearchedStatement::Unbind();
}

bool TnxSqlUPDATE::Simplify(TnxSqlContext* Context) {
  bool changed = FTableRef && FTableRef->TableExp() && nxSqlQuerySimplify(FTableRef->TableExp(), Context);
  if (FCondExpWhere && FCondExpWhere->Simplify(Context)) changed = true;
  if (FUpdateList && FUpdateList->Simplify(Context)) changed = true;
  return changed;
}

bool TnxSqlUPDATE::RefersTo(const std::string& aTableName) {
  return DMLTableRefRefersTo(FTableRef, aTableName) || (FUpdateList && FUpdateList->RefersTo(aTableName)) ||
         (FCondExpWhere && FCondExpWhere->RefersTo(aTableName));
}

bool TnxSqlUPDATE::RefersTo2(const std::string& aTableName, const std::string& aColumnName) {
  if (DMLTableRefRefersTo2(FTableRef, aTableName, aColumnName)) return true;
  if (FUpdateList && FUpdateList->RefersTo2(aTableName, aColumnName)) return true;
  if (FCondExpWhere && FCondExpWhere->RefersTo2(aTableName, aColumnName)) return true;
  // The column a SET item changes counts as referred to as well.
  if (FTableRef && FUpdateList && nxSqlSameText(FTableRef->FTableNameStr, aTableName))
    for (std::int32_t i = 0; i < FUpdateList->Count(); ++i)
      if (nxSqlSameText(FUpdateList->Item(i)->ColumnNameStr(), aColumnName)) return true;
  return false;
}

}  // namespace korvi
