#include "engine/sqleval/nxsqlCondExpContains.h"

#include "engine/base/nxllWideString.h"
#include "engine/base/nxsdDataDictionary.h"
#include "engine/sqleval/nxsqlCondExpExpr.h"
#include "engine/sqleval/nxsqlTableExp.h"
#include "engine/sqlrun/nxsqlProxies.h"
#include "engine/storage/nxseFullTextSearch.h"
#include "rtl/Format.h"

namespace korvi {

// ---- Factor ----------------------------------------------------------------------------------------

TnxSqlFullTextSearchFactor::~TnxSqlFullTextSearchFactor() { delete FExpr; }

void TnxSqlFullTextSearchFactor::SetExpr(TnxSqlSimpleExpression* aExpr) {
  if (aExpr == FExpr) return;
  delete FExpr;
  FExpr = aExpr;
  if (FExpr) FExpr->SetParent(this);
}
bool TnxSqlFullTextSearchFactor::Simplify(TnxSqlContext* Context) { return FExpr && FExpr->Simplify(Context); }
void TnxSqlFullTextSearchFactor::Unbind() {
  if (FExpr) FExpr->Unbind();
}
void TnxSqlFullTextSearchFactor::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlFullTextSearchFactor*>(Source);
  if (!s) RaiseNotCompatible(Source);
  SetExpr(nxSqlCloneOf(s->FExpr, this));
  FNegated = s->FNegated;
  // The prefix flag is part of what is searched: a copy that dropped it would search whole words.
  FStartsWith = s->FStartsWith;
}
TnxSqlNode* TnxSqlFullTextSearchFactor::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlFullTextSearchFactor(AParent);
  n->Assign(this);
  return n;
}
bool TnxSqlFullTextSearchFactor::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlFullTextSearchFactor*>(ANode);
  return s && s->FNegated == FNegated && s->FStartsWith == FStartsWith && NodesIdentical(FExpr, s->FExpr);
}
std::string TnxSqlFullTextSearchFactor::ToString() {
  return std::string(FNegated ? " NOT" : "") + (FStartsWith ? " STARTS WITH" : "") + (FExpr ? FExpr->ToString() : "");
}
void TnxSqlFullTextSearchFactor::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  if (FExpr) FExpr->Traverse(Callback, UserData, IncludeNested);
}
void TnxSqlFullTextSearchFactor::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteNode(FExpr);
  Stream.WriteBool(FNegated);
  Stream.WriteBool(FStartsWith);
}
void TnxSqlFullTextSearchFactor::LoadFromStream(TnxSqlPSMReader& Stream) {
  SetExpr(nullptr);
  FExpr = nxSqlReadNodeOf<TnxSqlSimpleExpression>(Stream, this);
  FNegated = Stream.ReadBool();
  FStartsWith = Stream.Version() >= 2 ? Stream.ReadBool() : false;
}

// ---- Term ------------------------------------------------------------------------------------------

TnxSqlFullTextSearchFactor* TnxSqlFullTextSearchTerm::AddFactor(TnxSqlFullTextSearchFactor* aFactor) {
  aFactor->SetParent(this);
  FFactors.push_back(aFactor);
  return aFactor;
}
void TnxSqlFullTextSearchTerm::Clear() {
  for (auto* f : FFactors) delete f;
  FFactors.clear();
}
bool TnxSqlFullTextSearchTerm::Simplify(TnxSqlContext* Context) {
  for (auto* f : FFactors)
    if (f->Simplify(Context)) return true;
  return false;
}
void TnxSqlFullTextSearchTerm::Unbind() {
  for (auto* f : FFactors) f->Unbind();
}
void TnxSqlFullTextSearchTerm::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlFullTextSearchTerm*>(Source);
  if (!s) RaiseNotCompatible(Source);
  Clear();
  for (auto* f : s->FFactors) AddFactor(static_cast<TnxSqlFullTextSearchFactor*>(f->Clone(this)));
}
TnxSqlNode* TnxSqlFullTextSearchTerm::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlFullTextSearchTerm(AParent);
  n->Assign(this);
  return n;
}
bool TnxSqlFullTextSearchTerm::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlFullTextSearchTerm*>(ANode);
  if (!s || s->FFactors.size() != FFactors.size()) return false;
  for (std::size_t i = 0; i < FFactors.size(); ++i)
    if (!NodesIdentical(FFactors[i], s->FFactors[i])) return false;
  return true;
}
std::string TnxSqlFullTextSearchTerm::ToString() {
  std::string s;
  for (std::size_t i = 0; i < FFactors.size(); ++i) s += (i ? " AND" : "") + FFactors[i]->ToString();
  return s;
}
void TnxSqlFullTextSearchTerm::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  for (auto* f : FFactors) f->Traverse(Callback, UserData, IncludeNested);
}
void TnxSqlFullTextSearchTerm::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteInt(static_cast<std::int32_t>(FFactors.size()));
  for (auto* f : FFactors) Stream.WriteNode(f);
}
void TnxSqlFullTextSearchTerm::LoadFromStream(TnxSqlPSMReader& Stream) {
  Clear();
  const std::int32_t n = Stream.ReadInt();
  if (n < 0) throw EnxInternalSQLException("Stored-routine stream: bad count of full-text search factors");
  for (std::int32_t i = 0; i < n; ++i) {
    std::unique_ptr<TnxSqlFullTextSearchFactor> f(nxSqlReadNodeOf<TnxSqlFullTextSearchFactor>(Stream, this));
    AddFactor(f.release());
  }
}

// ---- CONTAINS --------------------------------------------------------------------------------------

TnxSqlCPContains::TnxSqlCPContains(TnxSqlNode* AParent) : TnxSqlCP(AParent) {}
TnxSqlCPContains::~TnxSqlCPContains() { Clear(); }

TnxSqlFullTextSearchTerm* TnxSqlCPContains::AddTerm(TnxSqlFullTextSearchTerm* aTerm) {
  aTerm->SetParent(this);
  FTerms.push_back(aTerm);
  return aTerm;
}
void TnxSqlCPContains::Clear() {
  for (auto* t : FTerms) delete t;
  FTerms.clear();
}

void TnxSqlCPContains::Bind(TnxSqlContext* Context) {
  if (FWords) return;
  // Only the WHERE of a query sees the rows of the table the index belongs to.
  auto* sel = dynamic_cast<TnxSqlSELECT*>(OwnerSelect());
  if (!sel || !sel->CondExpWhere() || !sel->CondExpWhere()->IsParentTo(this))
    throw EnxInternalSQLException("CONTAINS cannot be called in this context");
  TnxSqlTableRefList* refs = sel->TableRefList();
  auto* ref = refs && refs->Count() == 1 ? dynamic_cast<TnxSqlTableRef*>(refs->GetItem(0)) : nullptr;
  if (!ref || !ref->IsOpen() || !ref->IsNamedTable())
    nxSqlRaiseStatementError("CONTAINS needs a query of a single table");
  TnxSqlTableProxy* table = ref->ResultTable();
  TnxDataDictionary* dict = table->Cursor() ? table->Cursor()->Dictionary() : nullptr;
  std::unique_ptr<TnxFulltextRecordWords> words = TnxFulltextRecordWords::Open(dict, FIndexNameStr);
  if (!words)
    nxSqlRaiseStatementError(
        Format("Full-text index \"%s\" does not exist on table \"%s\"", FIndexNameStr, ref->FTableNameStr));
  // Without the table's cursor no BLOB is read, and the words of a token index's own filters are
  // not made here: either would silently miss rows, so they are refused.
  if (words->ReadsBlobFields() || words->HasTokenIndexFilters())
    nxSqlRaiseStatementError(Format("CONTAINS over full-text index \"%s\" (BLOB fields or filters of its token "
                                    "index) is not supported yet",
                                    FIndexNameStr));
  FTable = table;
  FTableName = ref->Qualifier();
  FWords = std::move(words);
}

void TnxSqlCPContains::CheckType(TnxSqlContext* Context) {
  Bind(Context);
  TypeChecked = true;
}

bool TnxSqlCPContains::FactorHolds(TnxSqlContext* Context, TnxSqlFullTextSearchFactor* aFactor,
                                   const std::vector<TnxWideString>& aWords) {
  TVariant v = aFactor->Expr()->GetValue(Context);
  // A null word is in no entry of the index: no record holds it.
  bool holds = false;
  if (!v.IsNull() && !v.IsEmpty()) {
    TnxWideString w;
    nxUnicodeStringToWideArray(v.AsString(), w);
    holds = !w.empty() && FWords->Holds(aWords, w, aFactor->FStartsWith);
  }
  return holds != aFactor->FNegated;
}

TVariant TnxSqlCPContains::GetValue(TnxSqlContext* Context) {
  if (!TypeChecked) CheckType(Context);
  Bind(Context);
  const std::vector<TnxWideString> words = FWords->Words(FTable->RecordBuffer());
  // An OR of terms, each an AND of its factors; an empty term holds no record.
  for (auto* t : FTerms) {
    bool all = t->FactorCount() > 0;
    for (std::int32_t i = 0; all && i < t->FactorCount(); ++i) all = FactorHolds(Context, t->Factor(i), words);
    if (all) return TVariant(true);
  }
  return TVariant(false);
}

bool TnxSqlCPContains::DependsOn(TnxSqlContext* Context, TnxSqlTableProxy* Table) {
  if (FTable && Table == FTable) return true;
  for (auto* t : FTerms)
    for (std::int32_t i = 0; i < t->FactorCount(); ++i)
      if (t->Factor(i)->Expr() && t->Factor(i)->Expr()->DependsOn(Context, Table)) return true;
  return false;
}
bool TnxSqlCPContains::RefersTo(const std::string& aTableName) {
  if (FTable && nxSqlSameText(aTableName, FTableName)) return true;
  for (auto* t : FTerms)
    for (std::int32_t i = 0; i < t->FactorCount(); ++i)
      if (t->Factor(i)->Expr() && t->Factor(i)->Expr()->RefersTo(aTableName)) return true;
  return false;
}
bool TnxSqlCPContains::Simplify(TnxSqlContext* Context) {
  for (auto* t : FTerms)
    if (t->Simplify(Context)) return true;
  return false;
}
void TnxSqlCPContains::Unbind() {
  for (auto* t : FTerms) t->Unbind();
  FWords.reset();
  FTable = nullptr;
  FTableName.clear();
  TypeChecked = false;
}
void TnxSqlCPContains::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlCPContains*>(Source);
  if (!s) RaiseNotCompatible(Source);
  Unbind();
  Clear();
  FIndexNameStr = s->FIndexNameStr;
  for (auto* t : s->FTerms) AddTerm(static_cast<TnxSqlFullTextSearchTerm*>(t->Clone(this)));
}
TnxSqlNode* TnxSqlCPContains::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlCPContains(AParent);
  n->Assign(this);
  return n;
}
bool TnxSqlCPContains::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlCPContains*>(ANode);
  if (!s || !nxSqlSameText(s->FIndexNameStr, FIndexNameStr) || s->FTerms.size() != FTerms.size()) return false;
  for (std::size_t i = 0; i < FTerms.size(); ++i)
    if (!NodesIdentical(FTerms[i], s->FTerms[i])) return false;
  return true;
}
std::string TnxSqlCPContains::ToString() {
  std::string s = " CONTAINS(" + nxSqlQuotedName(FIndexNameStr) + ",";
  for (std::size_t i = 0; i < FTerms.size(); ++i) s += (i ? " OR" : "") + FTerms[i]->ToString();
  return s + ")";
}
void TnxSqlCPContains::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  for (auto* t : FTerms) t->Traverse(Callback, UserData, IncludeNested);
}
void TnxSqlCPContains::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteLString(FIndexNameStr);
  Stream.WriteInt(static_cast<std::int32_t>(FTerms.size()));
  for (auto* t : FTerms) Stream.WriteNode(t);
}
void TnxSqlCPContains::LoadFromStream(TnxSqlPSMReader& Stream) {
  Unbind();
  Clear();
  FIndexNameStr = Stream.ReadLString();
  const std::int32_t n = Stream.ReadInt();
  if (n < 0) throw EnxInternalSQLException("Stored-routine stream: bad count of full-text search terms");
  for (std::int32_t i = 0; i < n; ++i) {
    std::unique_ptr<TnxSqlFullTextSearchTerm> t(nxSqlReadNodeOf<TnxSqlFullTextSearchTerm>(Stream, this));
    AddTerm(t.release());
  }
}

}  // namespace korvi
