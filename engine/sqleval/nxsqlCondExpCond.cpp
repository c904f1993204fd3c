#include "engine/sqleval/nxsqlCondExpCond.h"

#include <algorithm>
#include <cstring>

#include "engine/sqleval/nxsqlCondExpPredicates.h"
#include "rtl/Format.h"

namespace korvi {

namespace {

template <class T>
bool AnyOf(const std::vector<T*>& v, const std::function<bool(T*)>& f) {
  return std::any_of(v.begin(), v.end(), f);
}
template <class T>
bool AllOf(const std::vector<T*>& v, const std::function<bool(T*)>& f) {
  return std::all_of(v.begin(), v.end(), f);
}

// The condition inside a bare value that is one parenthesised condition: (c).
TnxSqlCondExp* ParenthesisedCondition(TnxSqlCP* aPrimary) {
  auto* s = dynamic_cast<TnxSqlCPSimple*>(aPrimary);
  if (!s || !s->IsBareValue() || !s->SimpleExp1()) return nullptr;
  auto* fc = dynamic_cast<TnxSqlFacCond*>(s->SimpleExp1()->SingleFactor());
  if (!fc || fc->FUnaryMinus) return nullptr;
  return fc->CondExp();
}

}  // namespace

// ---- Condition expression --------------------------------------------------------------------------

TnxSqlCondExp::~TnxSqlCondExp() { Clear(); }
void TnxSqlCondExp::Clear() {
  for (auto* t : CondTermList) delete t;
  CondTermList.clear();
}
TnxSqlCondTerm* TnxSqlCondExp::AddCondTerm(TnxSqlCondTerm* aTerm) {
  aTerm->SetParent(this);
  CondTermList.push_back(aTerm);
  return aTerm;
}
void TnxSqlCondExp::DeleteCondTerm(std::int32_t i) {
  delete CondTermList[static_cast<std::size_t>(i)];
  CondTermList.erase(CondTermList.begin() + i);
}

TnxSqlTriStateBool TnxSqlCondExp::AsBoolean(TnxSqlContext* Context) {
  TnxSqlTriStateBool r;
  if (IsValueCached(Context, r)) return r;
  if (CondTermList.empty()) {
    r = tsbUnknown;
  } else {
    // The dialect's OR: true as soon as one term is true, else the value of the last term (not
    // Kleene's: a false last term makes the whole false even after an unknown one). The stored
    // filters, selections and reports of the application count on it.
    for (auto* t : CondTermList) {
      r = t->AsBoolean(Context);
      if (r == tsbTrue) break;
    }
  }
  SetCachedValue(Context, r);
  return r;
}

TnxSqlTriStateBool TnxSqlCondExp::AsBooleanLevel(std::int32_t Level, TnxSqlContext* Context) {
  // Not cached: the same row gives other answers at other levels.
  if (CondTermList.empty()) return tsbUnknown;
  TnxSqlTriStateBool r = tsbUnknown;
  for (auto* t : CondTermList) {
    r = t->AsBooleanLevel(Level, Context);
    if (r == tsbTrue) return tsbTrue;
  }
  return r;
}

void TnxSqlCondExp::SetLevelDep(TnxSqlContext* Context, const std::vector<TnxSqlTableProxy*>& aTables) {
  for (auto* t : CondTermList)
    for (std::int32_t i = 0; i < t->CondFactorCount(); ++i) {
      TnxSqlCondFactor* f = t->CondFactor(i);
      f->EvalLevel = static_cast<std::int32_t>(aTables.size());
      for (std::int32_t k = static_cast<std::int32_t>(aTables.size()) - 1; k >= 0; --k)
        if (f->DependsOn(Context, aTables[static_cast<std::size_t>(k)])) f->EvalLevel = k;
    }
}

TVariant TnxSqlCondExp::GetValue(TnxSqlContext* Context) {
  if (CondTermList.size() == 1) return CondTermList[0]->GetValue(Context);
  TVariant v;
  nxSqlBoolStateToVariant(AsBoolean(Context), v);
  return v;
}

TnxFieldType TnxSqlCondExp::GetType(TnxSqlContext* Context) {
  if (CondTermList.empty()) return nxtBoolean;
  if (CondTermList.size() < 2) return CondTermList[0]->GetType(Context);
  for (auto* t : CondTermList)
    if (t->GetType(Context) != nxtBoolean) RaiseTypeMismatch("");
  return nxtBoolean;
}
std::int32_t TnxSqlCondExp::GetSize(TnxSqlContext* Context) {
  return CondTermList.size() == 1 ? CondTermList[0]->GetSize(Context) : 1;
}
std::int32_t TnxSqlCondExp::GetDecimals(TnxSqlContext* Context) {
  return CondTermList.size() == 1 ? CondTermList[0]->GetDecimals(Context) : 0;
}
TnxLocaleDescriptor* TnxSqlCondExp::GetLocaleDesc(TnxSqlContext* Context) {
  return CondTermList.size() == 1 ? CondTermList[0]->GetLocaleDesc(Context) : nullptr;
}
std::string TnxSqlCondExp::GetTitle(bool Qualified) {
  return CondTermList.size() < 2 && !CondTermList.empty() ? CondTermList[0]->GetTitle(Qualified) : "COND";
}
bool TnxSqlCondExp::IsBoolean(TnxSqlContext* Context) {
  return CondTermList.size() != 1 || CondTermList[0]->IsBoolean(Context);
}
void TnxSqlCondExp::MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) {
  if (CondTermList.size() == 1) CondTermList[0]->MatchType(Context, ExpectedType);
  else if (ExpectedType != GetType(Context)) RaiseTypeMismatch("");
}
void TnxSqlCondExp::CheckIfStatic(TnxSqlContext* Context) {
  senHasStaticValue = hsvNo;
  TnxSqlHasStaticValue s = hsvYes;
  for (auto* t : CondTermList) {
    s = nxSqlCombineStatic(s, t->HasStaticValue(Context));
    if (s == hsvNo) return;
  }
  senHasStaticValue = s;
}
bool TnxSqlCondExp::IsAggregate(bool Strict) { return CondTermList.size() == 1 && CondTermList[0]->IsAggregate(Strict); }
bool TnxSqlCondExp::IsDeterministic(TnxSqlContext* Context, bool aWithinRow) {
  return AllOf<TnxSqlCondTerm>(CondTermList, [&](TnxSqlCondTerm* t) { return t->IsDeterministic(Context, aWithinRow); });
}
bool TnxSqlCondExp::IsValidFilterStatement() {
  return AllOf<TnxSqlCondTerm>(CondTermList, [&](TnxSqlCondTerm* t) { return t->IsValidFilterStatement(); });
}
bool TnxSqlCondExp::RefersTo(const std::string& aTableName) {
  return AnyOf<TnxSqlCondTerm>(CondTermList, [&](TnxSqlCondTerm* t) { return t->RefersTo(aTableName); });
}
bool TnxSqlCondExp::RefersTo2(const std::string& aTableName, const std::string& aColumnName) {
  return AnyOf<TnxSqlCondTerm>(CondTermList, [&](TnxSqlCondTerm* t) { return t->RefersTo2(aTableName, aColumnName); });
}
bool TnxSqlCondExp::RefersToContextVars(TnxSqlContext* Context) {
  return AnyOf<TnxSqlCondTerm>(CondTermList, [&](TnxSqlCondTerm* t) { return t->RefersToContextVars(Context); });
}
bool TnxSqlCondExp::DependsOn(TnxSqlContext* Context, TnxSqlTableProxy* Table) {
  return AnyOf<TnxSqlCondTerm>(CondTermList, [&](TnxSqlCondTerm* t) { return t->DependsOn(Context, Table); });
}
bool TnxSqlCondExp::RequiresTableScan(TnxSqlContext* Context) {
  return AnyOf<TnxSqlCondTerm>(CondTermList, [&](TnxSqlCondTerm* t) { return t->RequiresTableScan(Context); });
}
void TnxSqlCondExp::Validate(TnxSqlContext* Context) {
  for (auto* t : CondTermList) t->Validate(Context);
}
void TnxSqlCondExp::Unbind() {
  for (auto* t : CondTermList) t->Unbind();
}

bool TnxSqlCondExp::RemoveDuplicateTerms() {
  for (std::size_t i = 0; i + 1 < CondTermList.size(); ++i)
    for (std::size_t j = CondTermList.size() - 1; j > i; --j)
      if (CondTermList[i]->Equals(CondTermList[j])) {
        DeleteCondTerm(static_cast<std::int32_t>(j));
        return true;
      }
  return false;
}

bool TnxSqlCondExp::Simplify(TnxSqlContext* Context) {
  if (CondTermList.size() > 30) return false;
  if (RemoveDuplicateTerms()) return true;
  for (std::size_t i = 0; i < CondTermList.size(); ++i) {
    TnxSqlCondTerm* t = CondTermList[i];
    if (t->CondFactorCount() == 1 && !t->CondFactor(0)->FUnaryNot) {
      TnxSqlCondExp* inner = ParenthesisedCondition(t->CondFactor(0)->CondPrimary());
      if (inner && inner->CondTermCount() == 1) {
        auto* copy = static_cast<TnxSqlCondTerm*>(inner->CondTerm(0)->Clone(this));
        CondTermList[i] = copy;
        delete t;
        return true;
      }
    }
    // x AND (y OR z) becomes (y AND x) OR (z AND x).
    for (std::int32_t k = 0; k < t->CondFactorCount(); ++k) {
      TnxSqlCondFactor* f = t->CondFactor(k);
      if (f->FUnaryNot) continue;
      TnxSqlCondExp* inner = ParenthesisedCondition(f->CondPrimary());
      if (!inner || inner->RequiresTableScan(Context)) continue;
      for (std::int32_t it = 0; it < inner->CondTermCount(); ++it) {
        auto* nt = static_cast<TnxSqlCondTerm*>(inner->CondTerm(it)->Clone(this));
        for (std::int32_t o = 0; o < t->CondFactorCount(); ++o)
          if (o != k) nt->AddCondFactor(static_cast<TnxSqlCondFactor*>(t->CondFactor(o)->Clone(nt)));
        AddCondTerm(nt);
      }
      CondTermList.erase(CondTermList.begin() + static_cast<std::ptrdiff_t>(i));
      delete t;
      return true;
    }
  }
  for (auto* t : CondTermList)
    if (t->Simplify(Context)) return true;
  if (RemoveDuplicateTerms()) return true;
  // Absorption: x OR (x AND y) is x.
  for (std::size_t i = 0; i < CondTermList.size(); ++i)
    for (std::size_t j = 0; j < CondTermList.size(); ++j) {
      if (i == j) continue;
      TnxSqlCondTerm* a = CondTermList[i];
      TnxSqlCondTerm* b = CondTermList[j];
      if (a->CondFactorCount() >= b->CondFactorCount()) continue;
      bool all = true;
      for (std::int32_t x = 0; x < a->CondFactorCount() && all; ++x) {
        bool found = false;
        for (std::int32_t y = 0; y < b->CondFactorCount() && !found; ++y)
          found = a->CondFactor(x)->Equals(b->CondFactor(y));
        all = found;
      }
      if (all) {
        DeleteCondTerm(static_cast<std::int32_t>(j));
        return true;
      }
    }
  return false;
}

void TnxSqlCondExp::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlCondExp*>(Source);
  if (!s) RaiseNotCompatible(Source);
  Clear();
  for (auto* t : s->CondTermList) AddCondTerm(static_cast<TnxSqlCondTerm*>(t->Clone(this)));
}
TnxSqlNode* TnxSqlCondExp::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlCondExp(AParent);
  n->Assign(this);
  return n;
}
bool TnxSqlCondExp::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlCondExp*>(ANode);
  if (!s || s->CondTermList.size() != CondTermList.size()) return false;
  for (std::size_t i = 0; i < CondTermList.size(); ++i)
    if (!CondTermList[i]->Equals(s->CondTermList[i])) return false;
  return true;
}
std::string TnxSqlCondExp::ToString() {
  std::string s;
  for (std::size_t i = 0; i < CondTermList.size(); ++i) s += (i ? " OR" : "") + CondTermList[i]->ToString();
  return s;
}
void TnxSqlCondExp::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  for (auto* t : CondTermList) t->Traverse(Callback, UserData, IncludeNested);
}
void TnxSqlCondExp::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteInt(static_cast<std::int32_t>(CondTermList.size()));
  for (auto* t : CondTermList) Stream.WriteNode(t);
}
void TnxSqlCondExp::LoadFromStream(TnxSqlPSMReader& Stream) {
  Clear();
  std::int32_t n = nxSqlReadCount(Stream);
  for (std::int32_t i = 0; i < n; ++i) AddCondTerm(nxSqlReadNodeOf<TnxSqlCondTerm>(Stream, this));
}

// ---- Condition term --------------------------------------------------------------------------------

TnxSqlCondTerm::~TnxSqlCondTerm() { Clear(); }
void TnxSqlCondTerm::Clear() {
  for (auto* f : fCondFactorList) delete f;
  fCondFactorList.clear();
}
TnxSqlCondFactor* TnxSqlCondTerm::AddCondFactor(TnxSqlCondFactor* aFactor) {
  aFactor->SetParent(this);
  fCondFactorList.push_back(aFactor);
  return aFactor;
}
TnxSqlCondFactor* TnxSqlCondTerm::InsertCondFactor(std::int32_t Index, TnxSqlCondFactor* aFactor) {
  aFactor->SetParent(this);
  fCondFactorList.insert(fCondFactorList.begin() + std::clamp<std::ptrdiff_t>(Index, 0, CondFactorCount()), aFactor);
  return aFactor;
}
void TnxSqlCondTerm::DeleteCondFactor(std::int32_t Index) {
  delete fCondFactorList[static_cast<std::size_t>(Index)];
  fCondFactorList.erase(fCondFactorList.begin() + Index);
}
void TnxSqlCondTerm::RemoveFactor(TnxSqlCondFactor* aFactor) {
  auto it = std::find(fCondFactorList.begin(), fCondFactorList.end(), aFactor);
  if (it == fCondFactorList.end()) throw EnxInternalSQLException("Factor not found");
  fCondFactorList.erase(it);
}

TnxSqlTriStateBool TnxSqlCondTerm::AsBoolean(TnxSqlContext* Context) {
  if (ctKnownValue == kvTrue) return tsbTrue;
  if (ctKnownValue == kvFalse) return tsbFalse;
  TnxSqlTriStateBool r;
  if (IsValueCached(Context, r)) return r;
  // The dialect's AND: the first factor that is not true (unknown or false) is the term's value,
  // and the factors after it are not evaluated; not Kleene's (unknown AND false is unknown).
  r = tsbTrue;
  for (auto* f : fCondFactorList) {
    r = f->AsBoolean(Context);
    if (r != tsbTrue) break;
  }
  SetCachedValue(Context, r);
  return r;
}

TnxSqlTriStateBool TnxSqlCondTerm::AsBooleanLevel(std::int32_t Level, TnxSqlContext* Context) {
  if (ctKnownValue == kvTrue) return tsbTrue;
  if (ctKnownValue == kvFalse) return tsbFalse;
  for (auto* f : fCondFactorList) {
    if (f->EvalLevel < Level) continue;
    TnxSqlTriStateBool v = f->AsBoolean(Context);
    if (v != tsbTrue) return v;
  }
  return tsbTrue;
}

TVariant TnxSqlCondTerm::GetValue(TnxSqlContext* Context) {
  if (fCondFactorList.size() == 1 && !IsBoolean(Context)) return fCondFactorList[0]->GetValue(Context);
  TVariant v;
  nxSqlBoolStateToVariant(AsBoolean(Context), v);
  return v;
}
TnxFieldType TnxSqlCondTerm::GetType(TnxSqlContext* Context) {
  if (fCondFactorList.empty()) return nxtBoolean;
  if (fCondFactorList.size() < 2) return fCondFactorList[0]->GetType(Context);
  for (auto* f : fCondFactorList) f->GetType(Context);
  return nxtBoolean;
}
std::int32_t TnxSqlCondTerm::GetSize(TnxSqlContext* Context) {
  return fCondFactorList.size() == 1 ? fCondFactorList[0]->GetSize(Context) : 1;
}
std::int32_t TnxSqlCondTerm::GetDecimals(TnxSqlContext* Context) {
  return fCondFactorList.size() == 1 ? fCondFactorList[0]->GetDecimals(Context) : 0;
}
TnxLocaleDescriptor* TnxSqlCondTerm::GetLocaleDesc(TnxSqlContext* Context) {
  return fCondFactorList.size() == 1 ? fCondFactorList[0]->GetLocaleDesc(Context) : nullptr;
}
std::string TnxSqlCondTerm::GetTitle(bool Qualified) {
  return fCondFactorList.size() == 1 ? fCondFactorList[0]->GetTitle(Qualified) : "COND";
}
bool TnxSqlCondTerm::IsBoolean(TnxSqlContext* Context) {
  return fCondFactorList.size() != 1 || fCondFactorList[0]->IsBoolean(Context);
}
void TnxSqlCondTerm::MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) {
  if (fCondFactorList.size() < 2) {
    if (!fCondFactorList.empty()) fCondFactorList[0]->MatchType(Context, ExpectedType);
    return;
  }
  if (ExpectedType != nxtBoolean) RaiseTypeMismatch("");
  TnxFieldType t = fCondFactorList[0]->GetType(Context);
  for (std::size_t i = 1; i < fCondFactorList.size(); ++i) fCondFactorList[i]->MatchType(Context, t);
}
void TnxSqlCondTerm::CheckIfStatic(TnxSqlContext* Context) {
  senHasStaticValue = hsvNo;
  TnxSqlHasStaticValue s = hsvYes;
  for (auto* f : fCondFactorList) {
    s = nxSqlCombineStatic(s, f->HasStaticValue(Context));
    if (s == hsvNo) return;
  }
  senHasStaticValue = s;
}
bool TnxSqlCondTerm::IsAggregate(bool Strict) {
  return fCondFactorList.size() == 1 && fCondFactorList[0]->IsAggregate(Strict);
}
bool TnxSqlCondTerm::IsDeterministic(TnxSqlContext* Context, bool aWithinRow) {
  return AllOf<TnxSqlCondFactor>(fCondFactorList,
                                 [&](TnxSqlCondFactor* f) { return f->IsDeterministic(Context, aWithinRow); });
}
bool TnxSqlCondTerm::IsValidFilterStatement() {
  return AllOf<TnxSqlCondFactor>(fCondFactorList, [&](TnxSqlCondFactor* f) { return f->IsValidFilterStatement(); });
}
bool TnxSqlCondTerm::RefersTo(const std::string& aTableName) {
  return AnyOf<TnxSqlCondFactor>(fCondFactorList, [&](TnxSqlCondFactor* f) { return f->RefersTo(aTableName); });
}
bool TnxSqlCondTerm::RefersTo2(const std::string& aTableName, const std::string& aColumnName) {
  return AnyOf<TnxSqlCondFactor>(fCondFactorList,
                                 [&](TnxSqlCondFactor* f) { return f->RefersTo2(aTableName, aColumnName); });
}
bool TnxSqlCondTerm::RefersToContextVars(TnxSqlContext* Context) {
  return AnyOf<TnxSqlCondFactor>(fCondFactorList, [&](TnxSqlCondFactor* f) { return f->RefersToContextVars(Context); });
}
bool TnxSqlCondTerm::DependsOn(TnxSqlContext* Context, TnxSqlTableProxy* Table) {
  return AnyOf<TnxSqlCondFactor>(fCondFactorList, [&](TnxSqlCondFactor* f) { return f->DependsOn(Context, Table); });
}
bool TnxSqlCondTerm::RequiresTableScan(TnxSqlContext* Context) {
  return AnyOf<TnxSqlCondFactor>(fCondFactorList, [&](TnxSqlCondFactor* f) { return f->RequiresTableScan(Context); });
}
void TnxSqlCondTerm::Validate(TnxSqlContext* Context) {
  for (auto* f : fCondFactorList) f->Validate(Context);
}
void TnxSqlCondTerm::Unbind() {
  for (auto* f : fCondFactorList) f->Unbind();
}

void TnxSqlCondTerm::RecomputeKnownValue() {
  if (fCondFactorList.empty()) {
    ctKnownValue = kvUnknown;
    return;
  }
  TnxSqlKnownValue v = fCondFactorList[0]->cfKnownValue;
  for (auto* f : fCondFactorList)
    if (f->cfKnownValue != v) v = kvUnknown;
  ctKnownValue = v;
}

bool TnxSqlCondTerm::RemoveDuplicateFactors() {
  for (std::size_t i = 0; i + 1 < fCondFactorList.size(); ++i)
    for (std::size_t j = fCondFactorList.size() - 1; j > i; --j)
      if (fCondFactorList[i]->Equals(fCondFactorList[j])) {
        DeleteCondFactor(static_cast<std::int32_t>(j));
        return true;
      }
  return false;
}

bool TnxSqlCondTerm::AddImpliedRelations() {
  // t1.a = t2.b AND t2.b <op> x gives t1.a <op> x; only qualified columns take part.
  struct TLink {
    TnxSqlRelOp Op;
    std::string Table, Column;  // the other column, or empty
    TnxSqlSimpleExpression* Expr;
  };
  struct TEntry {
    std::string Table, Column;
    std::vector<TLink> Links;
  };
  std::vector<TEntry> entries;
  auto entryOf = [&](const std::string& t, const std::string& c) -> std::size_t {
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (nxSqlSameText(entries[i].Table, t) && nxSqlSameText(entries[i].Column, c)) return i;
    entries.push_back({t, c, {}});
    return entries.size() - 1;
  };
  for (auto* f : fCondFactorList) {
    auto* cp = dynamic_cast<TnxSqlCPSimple*>(f->CondPrimary());
    if (f->FUnaryNot || !cp || !cp->SimpleExp2()) continue;
    TnxSqlRelOp op = cp->FRelOp;
    if (op != roEQ && op != roLE && op != roL && op != roG && op != roGE) continue;
    std::string lt, lc, rt, rc;
    bool l = cp->SimpleExp1()->IsColumn(lt, lc) && !lt.empty();
    bool r = cp->SimpleExp2()->IsColumn(rt, rc) && !rt.empty();
    if (l && r) {
      std::size_t a = entryOf(lt, lc);
      std::size_t b = entryOf(rt, rc);
      entries[a].Links.push_back({op, rt, rc, nullptr});
      entries[b].Links.push_back({nxSqlSwapRelOp(op), lt, lc, nullptr});
    } else if (l) {
      entries[entryOf(lt, lc)].Links.push_back({op, "", "", cp->SimpleExp2()});
    } else if (r) {
      entries[entryOf(rt, rc)].Links.push_back({nxSqlSwapRelOp(op), "", "", cp->SimpleExp1()});
    }
  }
  bool added = false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::vector<TLink> own = entries[i].Links;
    for (auto it = own.rbegin(); it != own.rend(); ++it) {
      if (it->Op != roEQ || it->Expr) continue;
      std::size_t t = entryOf(it->Table, it->Column);
      std::vector<TLink> theirs = entries[t].Links;
      for (const TLink& k : theirs) {
        if (!k.Expr && nxSqlSameText(k.Table, entries[i].Table) && nxSqlSameText(k.Column, entries[i].Column)) continue;
        bool have = false;
        for (const TLink& m : entries[i].Links)
          have = have || (m.Op == k.Op && m.Expr == k.Expr && nxSqlSameText(m.Table, k.Table) &&
                          nxSqlSameText(m.Column, k.Column));
        if (have) continue;
        entries[i].Links.push_back(k);
        // A new factor: entry <op> (expression or column).
        auto* left = new TnxSqlFieldRef(nullptr);
        left->SetTableNameStr(entries[i].Table);
        left->SetFieldNameStr(entries[i].Column);
        auto* lf = new TnxSqlFacColumn(nullptr);
        lf->SetOperand(left);
        TnxSqlSimpleExpression* rightExpr;
        if (k.Expr) {
          rightExpr = static_cast<TnxSqlSimpleExpression*>(k.Expr->Clone(nullptr));
        } else {
          auto* right = new TnxSqlFieldRef(nullptr);
          right->SetTableNameStr(k.Table);
          right->SetFieldNameStr(k.Column);
          auto* rf = new TnxSqlFacColumn(nullptr);
          rf->SetOperand(right);
          rightExpr = nxSqlExprOfFactor(nullptr, rf);
        }
        auto* factor = new TnxSqlCondFactor(this);
        factor->SetCondPrimary(nxSqlComparison(factor, nxSqlExprOfFactor(nullptr, lf), k.Op, rightExpr));
        bool dup = false;
        for (auto* f : fCondFactorList) dup = dup || f->Equals(factor);
        if (dup) {
          delete factor;
        } else {
          AddCondFactor(factor);
          added = true;
        }
      }
    }
  }
  return added;
}

bool TnxSqlCondTerm::Simplify(TnxSqlContext* Context) {
  if (RemoveDuplicateFactors()) return true;
  for (std::size_t i = 0; i < fCondFactorList.size(); ++i) {
    TnxSqlCondFactor* f = fCondFactorList[i];
    if (auto* b = dynamic_cast<TnxSqlCPBetween*>(f->CondPrimary()); b && b->FNegated == f->FUnaryNot) {
      auto* ge = new TnxSqlCondFactor(this);
      ge->SetCondPrimary(nxSqlComparison(ge, static_cast<TnxSqlSimpleExpression*>(b->FSimpleExp->Clone(nullptr)), roGE,
                                         static_cast<TnxSqlSimpleExpression*>(b->FSimpleLow->Clone(nullptr))));
      f->SetCondPrimary(nxSqlComparison(f, static_cast<TnxSqlSimpleExpression*>(b->FSimpleExp->Clone(nullptr)), roLE,
                                        static_cast<TnxSqlSimpleExpression*>(b->FSimpleHigh->Clone(nullptr))));
      f->FUnaryNot = false;
      InsertCondFactor(static_cast<std::int32_t>(i), ge);
      return true;
    }
    if (!f->FUnaryNot) {
      TnxSqlCondExp* inner = ParenthesisedCondition(f->CondPrimary());
      if (inner && inner->CondTermCount() == 1 && inner->CondTerm(0)->CondFactorCount() > 0) {
        TnxSqlCondTerm* t = inner->CondTerm(0);
        for (std::int32_t k = 1; k < t->CondFactorCount(); ++k)
          AddCondFactor(static_cast<TnxSqlCondFactor*>(t->CondFactor(k)->Clone(this)));
        TnxSqlCondFactor* first = t->CondFactor(0);
        bool neg = first->FUnaryNot;
        TnxSqlCP* p = static_cast<TnxSqlCP*>(first->CondPrimary()->Clone(nullptr));
        f->SetCondPrimary(p);  // frees the old predicate and with it `inner`
        f->FUnaryNot = neg;
        return true;
      }
    }
    if (f->Simplify(Context)) return true;
  }
  if (AddImpliedRelations()) return true;
  for (auto* f : fCondFactorList)
    if (f->Simplify(Context)) return true;
  return RemoveDuplicateFactors();
}

void TnxSqlCondTerm::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlCondTerm*>(Source);
  if (!s) RaiseNotCompatible(Source);
  Clear();
  for (auto* f : s->fCondFactorList) AddCondFactor(static_cast<TnxSqlCondFactor*>(f->Clone(this)));
}
TnxSqlNode* TnxSqlCondTerm::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlCondTerm(AParent);
  n->Assign(this);
  return n;
}
bool TnxSqlCondTerm::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlCondTerm*>(ANode);
  if (!s || s->fCondFactorList.size() != fCondFactorList.size()) return false;
  for (std::size_t i = 0; i < fCondFactorList.size(); ++i)
    if (!fCondFactorList[i]->Equals(s->fCondFactorList[i])) return false;
  return true;
}
std::string TnxSqlCondTerm::ToString() {
  std::string s;
  for (std::size_t i = 0; i < fCondFactorList.size(); ++i) s += (i ? " AND" : "") + fCondFactorList[i]->ToString();
  return s;
}
void TnxSqlCondTerm::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  for (auto* f : fCondFactorList) f->Traverse(Callback, UserData, IncludeNested);
}
void TnxSqlCondTerm::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteInt(static_cast<std::int32_t>(fCondFactorList.size()));
  for (auto* f : fCondFactorList) Stream.WriteNode(f);
}
void TnxSqlCondTerm::LoadFromStream(TnxSqlPSMReader& Stream) {
  Clear();
  std::int32_t n = nxSqlReadCount(Stream);
  for (std::int32_t i = 0; i < n; ++i) AddCondFactor(nxSqlReadNodeOf<TnxSqlCondFactor>(Stream, this));
}

// ---- Condition factor ------------------------------------------------------------------------------

TnxSqlCondFactor::~TnxSqlCondFactor() { delete FCondPrimary; }
void TnxSqlCondFactor::SetCondPrimary(TnxSqlCP* aPrimary) {
  if (aPrimary == FCondPrimary) return;
  delete FCondPrimary;
  FCondPrimary = aPrimary;
  if (FCondPrimary) FCondPrimary->SetParent(this);
  senHasStaticValue = hsvUnchecked;
  senValueCached = false;
}
TnxSqlCP* TnxSqlCondFactor::ReleaseCondPrimary() {
  TnxSqlCP* p = FCondPrimary;
  FCondPrimary = nullptr;
  return p;
}

TnxSqlTriStateBool TnxSqlCondFactor::AsBoolean(TnxSqlContext* Context) {
  if (cfKnownValue == kvTrue) return tsbTrue;
  if (cfKnownValue == kvFalse) return tsbFalse;
  TnxSqlTriStateBool r;
  if (IsValueCached(Context, r)) return r;
  r = FCondPrimary ? FCondPrimary->TruthValue(Context) : tsbUnknown;
  if (r != tsbUnknown) r = (r == tsbTrue) != FUnaryNot ? tsbTrue : tsbFalse;
  SetCachedValue(Context, r);
  return r;
}
TVariant TnxSqlCondFactor::GetValue(TnxSqlContext* Context) {
  if (FUnaryNot || !FCondPrimary || FCondPrimary->IsBoolean(Context)) {
    TVariant v;
    nxSqlBoolStateToVariant(AsBoolean(Context), v);
    return v;
  }
  return FCondPrimary->GetValue(Context);
}
TnxFieldType TnxSqlCondFactor::GetType(TnxSqlContext* Context) {
  return FUnaryNot || !FCondPrimary ? nxtBoolean : FCondPrimary->GetType(Context);
}
std::int32_t TnxSqlCondFactor::GetSize(TnxSqlContext* Context) {
  return FUnaryNot || !FCondPrimary ? 1 : FCondPrimary->GetSize(Context);
}
std::int32_t TnxSqlCondFactor::GetDecimals(TnxSqlContext* Context) {
  return FCondPrimary ? FCondPrimary->GetDecimals(Context) : 0;
}
TnxLocaleDescriptor* TnxSqlCondFactor::GetLocaleDesc(TnxSqlContext* Context) {
  return FCondPrimary ? FCondPrimary->GetLocaleDesc(Context) : nullptr;
}
std::string TnxSqlCondFactor::GetTitle(bool Qualified) {
  return FCondPrimary ? FCondPrimary->GetTitle(Qualified) : "COND";
}
bool TnxSqlCondFactor::IsBoolean(TnxSqlContext* Context) {
  return FUnaryNot || !FCondPrimary || FCondPrimary->IsBoolean(Context);
}
void TnxSqlCondFactor::MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) {
  if (FUnaryNot) {
    if (ExpectedType != nxtBoolean) RaiseTypeMismatch("");
  } else if (FCondPrimary) {
    FCondPrimary->MatchType(Context, ExpectedType);
  }
}
void TnxSqlCondFactor::CheckIfStatic(TnxSqlContext* Context) {
  senHasStaticValue = hsvNo;
  TnxSqlHasStaticValue s = FCondPrimary ? FCondPrimary->HasStaticValue(Context) : hsvNo;
  if (s >= hsvRow) senHasStaticValue = s;
}
bool TnxSqlCondFactor::IsAggregate(bool Strict) { return !FUnaryNot && FCondPrimary && FCondPrimary->IsAggregate(Strict); }
bool TnxSqlCondFactor::IsDeterministic(TnxSqlContext* Context, bool aWithinRow) {
  return FCondPrimary && FCondPrimary->IsDeterministic(Context, aWithinRow);
}
bool TnxSqlCondFactor::IsValidFilterStatement() { return FCondPrimary && FCondPrimary->IsValidFilterStatement(); }
bool TnxSqlCondFactor::RefersTo(const std::string& aTableName) {
  return FCondPrimary && FCondPrimary->RefersTo(aTableName);
}
bool TnxSqlCondFactor::RefersTo2(const std::string& aTableName, const std::string& aColumnName) {
  return FCondPrimary && FCondPrimary->RefersTo2(aTableName, aColumnName);
}
bool TnxSqlCondFactor::RefersToContextVars(TnxSqlContext* Context) {
  return FCondPrimary && FCondPrimary->RefersToContextVars(Context);
}
bool TnxSqlCondFactor::DependsOn(TnxSqlContext* Context, TnxSqlTableProxy* Table) {
  return FCondPrimary && FCondPrimary->DependsOn(Context, Table);
}
bool TnxSqlCondFactor::RequiresTableScan(TnxSqlContext* Context) {
  return FCondPrimary && FCondPrimary->RequiresTableScan(Context);
}
void TnxSqlCondFactor::Validate(TnxSqlContext* Context) {
  if (FCondPrimary) FCondPrimary->Validate(Context);
}
void TnxSqlCondFactor::Unbind() {
  if (FCondPrimary) FCondPrimary->Unbind();
}

bool TnxSqlCondFactor::Simplify(TnxSqlContext* Context) {
  if (!FCondPrimary) return false;
  bool changed = false;
  if (FCondPrimary->IsBareValue()) {
    TnxSqlCondExp* inner = ParenthesisedCondition(FCondPrimary);
    if (inner && inner->CondTermCount() == 1 && inner->CondTerm(0)->CondFactorCount() == 1) {
      TnxSqlCondFactor* g = inner->CondTerm(0)->CondFactor(0);
      bool neg = FUnaryNot != g->FUnaryNot;
      TnxSqlCP* p = static_cast<TnxSqlCP*>(g->CondPrimary()->Clone(nullptr));
      SetCondPrimary(p);
      FUnaryNot = neg;
      return true;
    }
    // Under NOT an unknown and a false part ways, and with the dialect's left-to-right logic the
    // rewrites of a condition (distributing AND over OR reorders its factors) keep only the rows
    // it selects, not its unknowns: a negated condition is left as it was written.
    if (FUnaryNot && inner) return false;
    changed = FCondPrimary->Simplify(Context);
    if (changed) return true;
  }
  if (FUnaryNot) {
    auto* s = dynamic_cast<TnxSqlCPSimple*>(FCondPrimary);
    if (s && s->FRelOp != roNone && s->SimpleExp2()) {
      s->FRelOp = nxSqlNegateRelOp(s->FRelOp);
      FUnaryNot = false;
      senHasStaticValue = hsvUnchecked;
      senValueCached = false;
      return true;
    }
  }
  return FCondPrimary->Simplify(Context);
}

bool TnxSqlCondFactor::IsRelationTo(TnxSqlContext* Context, TnxSqlTableProxy* Table,
                                    TnxSqlFieldProxy*& FieldReferenced, TnxSqlRelOp& Op, TnxSqlNode*& ArgExpression,
                                    bool& IsNullTest) {
  ArgExpression = nullptr;
  IsNullTest = false;
  if (!FCondPrimary || !FCondPrimary->IsRelationTo(Context, Table, FieldReferenced, Op, ArgExpression, IsNullTest))
    return false;
  if (auto* e = nxSqlNodeAs<TnxSqlExprNode>(ArgExpression); e && e->DependsOn(Context, Table)) return false;
  if (FUnaryNot) Op = nxSqlNegateRelOp(Op);
  return true;
}

bool TnxSqlCondFactor::IsSimpleRelationBetween(TnxSqlContext* Context, TnxSqlTableProxy* Table1,
                                               TnxSqlTableProxy* Table2, TnxSqlFieldProxy*& T1Col,
                                               TnxSqlFieldProxy*& T2Col) {
  return !FUnaryNot && FCondPrimary && FCondPrimary->IsSimpleRelationBetween(Context, Table1, Table2, T1Col, T2Col);
}
bool TnxSqlCondFactor::IsConstantFilterOn(TnxSqlContext* Context, TnxSqlTableProxy* Table1) {
  return FCondPrimary && FCondPrimary->IsConstantFilterOn(Context, Table1);
}
bool TnxSqlCondFactor::IsNonNullFilterOn(const std::string& aTableName) {
  return FCondPrimary && FCondPrimary->IsNonNullFilterOn(aTableName);
}
bool TnxSqlCondFactor::IsRelationOnlyTo(const std::string& aTableName) {
  return FCondPrimary && FCondPrimary->IsRelationOnlyTo(aTableName);
}

void TnxSqlCondFactor::SetKnown(TnxSqlKnownValue v) {
  cfKnownValue = v;
  if (auto* t = dynamic_cast<TnxSqlCondTerm*>(FParent)) t->RecomputeKnownValue();
}
void TnxSqlCondFactor::SetAlwaysTrue() { SetKnown(kvTrue); }
void TnxSqlCondFactor::SetAlwaysFalse() { SetKnown(kvFalse); }
void TnxSqlCondFactor::SetUnknown() { SetKnown(kvUnknown); }

void TnxSqlCondFactor::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlCondFactor*>(Source);
  if (!s) RaiseNotCompatible(Source);
  SetCondPrimary(s->FCondPrimary ? static_cast<TnxSqlCP*>(s->FCondPrimary->Clone(this)) : nullptr);
  FUnaryNot = s->FUnaryNot;
  FLocation = s->FLocation;
}
TnxSqlNode* TnxSqlCondFactor::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlCondFactor(AParent);
  n->Assign(this);
  return n;
}
bool TnxSqlCondFactor::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlCondFactor*>(ANode);
  return s && s->FUnaryNot == FUnaryNot && NodesIdentical(FCondPrimary, s->FCondPrimary);
}
std::string TnxSqlCondFactor::ToString() {
  return std::string(FUnaryNot ? " NOT" : "") + (FCondPrimary ? FCondPrimary->ToString() : std::string());
}
void TnxSqlCondFactor::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  if (FCondPrimary) FCondPrimary->Traverse(Callback, UserData, IncludeNested);
}
void TnxSqlCondFactor::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteInt(FUnaryNot ? 1 : 0);
  Stream.WriteNode(FCondPrimary);
}
void TnxSqlCondFactor::LoadFromStream(TnxSqlPSMReader& Stream) {
  FUnaryNot = Stream.ReadInt() == 1;
  SetCondPrimary(nxSqlReadNodeOf<TnxSqlCP>(Stream, this));
}

// ---- Predicate base --------------------------------------------------------------------------------

void TnxSqlCP::MatchType(TnxSqlContext*, TnxFieldType ExpectedType) {
  if (ExpectedType != nxtBoolean) RaiseTypeMismatch("");
}

void nxSqlCheckComparable(TnxSqlNode* Node, TnxFieldType LeftType, TnxFieldType RightType,
                          const std::string& Description) {
  if (LeftType == RightType) return;
  auto in = [](TnxFieldType t, std::initializer_list<TnxFieldType> l) {
    return std::find(l.begin(), l.end(), t) != l.end();
  };
  bool ok = false;
  if (RightType == nxtBoolean) {
    ok = in(LeftType, {nxtByte, nxtWord16, nxtWord32, nxtInt8, nxtInt16, nxtInt32, nxtInt64});
  } else if (nxSqlIsTextType(RightType)) {
    ok = nxSqlIsTextType(LeftType);
  } else if (nxSqlIsNumericType(RightType)) {
    ok = nxSqlIsNumericType(LeftType) ||
         (LeftType == nxtBoolean && nxSqlSessionOption(Node, "NONSTRICTASSIGNMENT") == "1");
  } else if (nxSqlIsDateTimeType(RightType)) {
    ok = nxSqlIsDateTimeType(LeftType) && nxSqlSessionOption(Node, "EXTENDED_DATETIME_COMPATIBLE") == "1";
  } else if (in(RightType, {nxtBlob, nxtBlobGraphic, nxtByteArray})) {
    ok = in(LeftType, {nxtBlob, nxtBlobGraphic, nxtByteArray});
  }
  if (!ok)
    throw EnxInternalSQLException(Format("Type mismatch (%s <> %s) when comparing %s",
                                         std::string(nxFieldTypeEnumName(LeftType)),
                                         std::string(nxFieldTypeEnumName(RightType)), Description));
}

// ---- Texts decided on a column's bytes ------------------------------------------------------------

bool nxSqlByteTextsOf(TnxSqlContext* Context, TnxSqlCondFactor* aFactor, TnxSqlFieldProxy*& aField,
                      std::vector<std::string>& aTexts) {
  TnxSqlFieldProxy* field = aField;
  const std::size_t before = aTexts.size();
  auto same = [&](TnxSqlFieldProxy* f) {
    if (field && f != field) return false;
    field = f;
    return true;
  };
  bool ok = false;
  if (aFactor && !aFactor->FUnaryNot && aFactor->cfKnownValue == kvUnknown) {
    TnxSqlCP* p = aFactor->CondPrimary();
    TnxSqlFieldProxy* f = nullptr;
    std::string text;
    std::vector<std::string> texts;
    if (auto* s = dynamic_cast<TnxSqlCPSimple*>(p)) {
      if (s->IsBareValue()) {
        // (a OR b): each term's texts, over the same column.
        TnxSqlCondExp* inner = ParenthesisedCondition(s);
        TnxSqlFieldProxy* g = field;
        if (inner && nxSqlByteTextsOfCondition(Context, inner, g, aTexts)) ok = same(g);
      } else if (s->ByteBoundEquality(Context, f, text) && same(f)) {
        aTexts.push_back(text);
        ok = true;
      }
    } else if (auto* in = dynamic_cast<TnxSqlCPIn*>(p)) {
      if (in->ByteTexts(Context, f, texts) && same(f)) {
        aTexts.insert(aTexts.end(), texts.begin(), texts.end());
        ok = true;
      }
    }
  }
  if (!ok) {
    aTexts.resize(before);
    return false;
  }
  aField = field;
  return true;
}

bool nxSqlByteTextsOfCondition(TnxSqlContext* Context, TnxSqlCondExp* aCondition, TnxSqlFieldProxy*& aField,
                               std::vector<std::string>& aTexts) {
  if (!aCondition || aCondition->CondTermCount() == 0) return false;
  TnxSqlFieldProxy* field = aField;
  const std::size_t before = aTexts.size();
  for (std::int32_t t = 0; t < aCondition->CondTermCount(); ++t) {
    TnxSqlCondTerm* term = aCondition->CondTerm(t);
    // A term that is known true or false is no equality of the column (the OR's value would be).
    if (term->ctKnownValue != kvUnknown || term->CondFactorCount() != 1 ||
        !nxSqlByteTextsOf(Context, term->CondFactor(0), field, aTexts)) {
      aTexts.resize(before);
      return false;
    }
  }
  aField = field;
  return true;
}

// ---- Simple comparison -----------------------------------------------------------------------------

TnxSqlCPSimple::~TnxSqlCPSimple() { Clear(); }
void TnxSqlCPSimple::Clear() {
  delete FSimpleExp1;
  delete FSimpleExp2;
  FSimpleExp1 = FSimpleExp2 = nullptr;
  NativeComparer.reset();
}
void TnxSqlCPSimple::SetSimpleExp1(TnxSqlSimpleExpression* v) {
  delete FSimpleExp1;
  FSimpleExp1 = v;
  if (v) v->SetParent(this);
}
TnxSqlSimpleExpression* TnxSqlCPSimple::ReleaseSimpleExp1() {
  TnxSqlSimpleExpression* e = FSimpleExp1;
  FSimpleExp1 = nullptr;
  return e;
}
void TnxSqlCPSimple::SetSimpleExp2(TnxSqlSimpleExpression* v) {
  delete FSimpleExp2;
  FSimpleExp2 = v;
  if (v) v->SetParent(this);
}

std::string TnxSqlCPSimple::RelopLoc() {
  if (FRelOpLoc.empty())
    if (auto* f = dynamic_cast<TnxSqlCondFactor*>(FParent)) FRelOpLoc = f->FLocation;
  return FRelOpLoc;
}

void TnxSqlCPSimple::CheckType(TnxSqlContext* Context) {
  bool null1 = FSimpleExp1->IsNullLiteral();
  FNull1 = null1;
  FNull2 = FSimpleExp2 && FSimpleExp2->IsNullLiteral();
  TnxFieldType t1 = null1 ? nxtBoolean : FSimpleExp1->GetType(Context);
  if (FRelOp != roNone && FSimpleExp2) {
    // The literal NULL compares with anything: a = NULL is the null test.
    if (!FSimpleExp2->IsNullLiteral() && !FSimpleExp1->IsNullLiteral()) {
      FSimpleExp2->MatchType(Context, t1);
      nxSqlCheckComparable(this, t1, FSimpleExp2->GetType(Context), RelopLoc() + " [" + ToString() + "]");
    }
  }
  FLocale1 = FSimpleExp1->GetLocaleDesc(Context);
  FLocale2 = FSimpleExp2 ? FSimpleExp2->GetLocaleDesc(Context) : nullptr;
  if (!nxSqlLocalesComparable(FLocale1, FLocale2))
    throw EnxInternalSQLException(Format("Incompatible locales in expression:%s", ToString()));
  FPad1 = !null1 && FSimpleExp1->GetDecimals(Context) != 0 && nxSqlIsTextType(t1);
  FPad2 = FSimpleExp2 && !FSimpleExp2->IsNullLiteral() && FSimpleExp2->GetDecimals(Context) != 0 &&
          nxSqlIsTextType(FSimpleExp2->GetType(Context));
  if (FSimpleExp1->IsLiteral()) FPad1 = FPad2;
  else if (FSimpleExp2 && FSimpleExp2->IsLiteral()) FPad2 = FPad1;
  TypeChecked = true;
  TnxSqlFieldProxy *f1 = nullptr, *f2 = nullptr;
  if (HasStaticValue(Context) < hsvRow && (FRelOp == roEQ || FRelOp == roNE) && FSimpleExp2 &&
      FSimpleExp1->IsField(Context, f1) && FSimpleExp2->IsField(Context, f2) && f1->GetType() == f2->GetType() &&
      !(f1->OwnerTable() && f1->OwnerTable()->IsMetaTable()) && !(f2->OwnerTable() && f2->OwnerTable()->IsMetaTable()))
    NativeComparer = nxSqlCreateNativeComparer(f1, f2);
  FNumbers = FSimpleExp2 && !FNull1 && !FNull2 &&
             (FRelOp == roEQ || FRelOp == roNE || FRelOp == roL || FRelOp == roLE || FRelOp == roG || FRelOp == roGE);
  // A column's text against an ASCII literal: the code page's bytes above ASCII all stand for code
  // points above it, so the bytes' order is the code points' order, which is the comparison's
  // without a locale.
  FByteBound = false;
  FBound.clear();
  if (FNumbers && !FPad1 && !FPad2 && FSimpleExp2->IsLiteral() && nxSqlIsTextType(t1) &&
      nxSqlIsTextType(FSimpleExp2->GetType(Context))) {
    std::uint32_t loc = 0, flags = 0;
    nxSqlCompareLocaleId(FLocale1, FLocale2, loc, flags);
    const TVariant bound = loc == 0 && !(flags & nxSqlIgnoreCaseFlag) ? FSimpleExp2->GetValue(Context) : TVariant();
    if (bound.IsString()) {
      FBound = bound.AsString();
      FByteBound = std::all_of(FBound.begin(), FBound.end(),
                               [](char c) { return c != 0 && static_cast<unsigned char>(c) < 0x80; });
    }
  }
}

bool TnxSqlCPSimple::CompareBound(TnxSqlContext* Context, TnxSqlTriStateBool& aResult) {
  TnxFieldType type = nxtNullString;
  std::size_t length = 0;
  bool isNull = false;
  const std::uint8_t* bytes = nxSqlColumnTextBytes(Context, FSimpleExp1, type, length, isNull);
  if (!bytes || (type != nxtNullString && type != nxtShortString)) return false;
  if (isNull) {
    aResult = tsbUnknown;
    return true;
  }
  const std::size_t common = std::min(length, FBound.size());
  int c = common ? std::memcmp(bytes, FBound.data(), common) : 0;
  if (c == 0) c = length < FBound.size() ? -1 : (length > FBound.size() ? 1 : 0);
  bool r = false;
  switch (FRelOp) {
    case roEQ: r = c == 0; break;
    case roNE: r = c != 0; break;
    case roL: r = c < 0; break;
    case roLE: r = c <= 0; break;
    case roG: r = c > 0; break;
    case roGE: r = c >= 0; break;
    default: return false;
  }
  aResult = r ? tsbTrue : tsbFalse;
  return true;
}

bool TnxSqlCPSimple::ByteBoundEquality(TnxSqlContext* Context, TnxSqlFieldProxy*& aField, std::string& aText) {
  if (FRelOp != roEQ || !FSimpleExp2) return false;
  if (!TypeChecked) {
    // The general path raises what is wrong when it meets it.
    try {
      CheckType(Context);
    } catch (const std::exception&) {
      return false;
    }
  }
  if (!FByteBound || NativeComparer) return false;
  TnxSqlFieldProxy* f = nxSqlTextColumnOf(Context, FSimpleExp1);
  if (!f || (f->GetType() != nxtNullString && f->GetType() != nxtShortString)) return false;
  aField = f;
  aText = FBound;
  return true;
}

bool TnxSqlCPSimple::CompareNumbers(TnxSqlContext* Context, TnxSqlTriStateBool& aResult) {
  if (!FSimpleExp1->HasNumberPath(Context) || !FSimpleExp2->HasNumberPath(Context)) return false;
  // EvaluateComparison's order: the right side is not evaluated after a Null on the left.
  TnxSqlNumber a, b;
  if (!FSimpleExp1->NumberValue(Context, a)) return false;
  if (a.Kind == TnxSqlNumber::nkNull) {
    aResult = tsbUnknown;
    return true;
  }
  if (!FSimpleExp2->NumberValue(Context, b)) return false;
  if (b.Kind == TnxSqlNumber::nkNull) {
    aResult = tsbUnknown;
    return true;
  }
  bool r = false;
  if (!nxSqlNumberRelation(FRelOp, a, b, r)) return false;
  aResult = r ? tsbTrue : tsbFalse;
  return true;
}

TnxSqlTriStateBool TnxSqlCPSimple::CompareTruth(TnxSqlContext* Context) {
  if (NativeComparer) {
    TnxSqlTriStateBool r = NativeComparer->Compare();
    if (r == tsbUnknown) return r;
    return (r == tsbTrue) == (FRelOp == roEQ) ? tsbTrue : tsbFalse;
  }
  TnxSqlTriStateBool r;
  if (FByteBound && CompareBound(Context, r)) return r;
  if (FNumbers && CompareNumbers(Context, r)) return r;
  return nxSqlBoolStateOf(EvaluateComparison(Context));
}

TVariant TnxSqlCPSimple::EvaluateComparison(TnxSqlContext* Context) {
  if (FRelOp == roNone || !FSimpleExp2) return FSimpleExp1->GetValue(Context);
  // The literal NULL: = is the null test and <> its negation; other operators are unknown.
  if (FNull2 || FNull1) {
    TnxSqlSimpleExpression* other = FNull2 ? FSimpleExp1 : FSimpleExp2;
    if (FRelOp != roEQ && FRelOp != roNE) return TVariant::Null();
    bool isNull = other->GetValue(Context).IsNull();
    return TVariant(FRelOp == roEQ ? isNull : !isNull);
  }
  TVariant L = FSimpleExp1->GetValue(Context);
  if (L.IsNull()) return L;
  TVariant R = FSimpleExp2->GetValue(Context);
  if (R.IsNull()) return R;
  return TVariant(nxSqlCompareVariants(FRelOp, L, R, FLocale1, FLocale2, FPad1, FPad2, true));
}

TVariant TnxSqlCPSimple::GetValue(TnxSqlContext* Context) {
  TVariant v;
  if (IsValueCached(Context, v)) return v;
  if (!TypeChecked) CheckType(Context);
  if (FRelOp == roNone || !FSimpleExp2) {
    // A bare value: the value itself, whatever its type.
    v = EvaluateComparison(Context);
    SetCachedValue(Context, v);
    return v;
  }
  TnxSqlTriStateBool r = CompareTruth(Context);
  SetCachedValue(Context, r);
  nxSqlBoolStateToVariant(r, v);
  return v;
}

TnxSqlTriStateBool TnxSqlCPSimple::TruthValue(TnxSqlContext* Context) {
  if (FRelOp == roNone || !FSimpleExp2) return nxSqlBoolStateOf(GetValue(Context));
  TnxSqlTriStateBool r;
  if (IsValueCached(Context, r)) return r;
  if (!TypeChecked) CheckType(Context);
  r = CompareTruth(Context);
  SetCachedValue(Context, r);
  return r;
}

TnxFieldType TnxSqlCPSimple::GetType(TnxSqlContext* Context) {
  TnxFieldType t1 = FSimpleExp1->GetType(Context);
  if (FRelOp == roNone || !FSimpleExp2) return t1;
  return nxtBoolean;
}
std::int32_t TnxSqlCPSimple::GetSize(TnxSqlContext* Context) {
  return FRelOp != roNone ? 1 : FSimpleExp1->GetSize(Context);
}
std::int32_t TnxSqlCPSimple::GetDecimals(TnxSqlContext* Context) { return FSimpleExp1->GetDecimals(Context); }
TnxLocaleDescriptor* TnxSqlCPSimple::GetLocaleDesc(TnxSqlContext* Context) {
  return FRelOp != roNone ? nullptr : FSimpleExp1->GetLocaleDesc(Context);
}
std::string TnxSqlCPSimple::GetTitle(bool Qualified) {
  return FRelOp != roNone ? "COND" : FSimpleExp1->GetTitle(Qualified);
}
bool TnxSqlCPSimple::IsBoolean(TnxSqlContext* Context) {
  return FRelOp != roNone || FSimpleExp1->IsBoolean(Context);
}
bool TnxSqlCPSimple::IsAggregate(bool Strict) { return FRelOp == roNone && FSimpleExp1->IsAggregate(Strict); }
void TnxSqlCPSimple::MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) {
  if (FRelOp == roNone) {
    FSimpleExp1->MatchType(Context, ExpectedType);
    return;
  }
  if (FSimpleExp2 && !FSimpleExp2->IsNullLiteral()) FSimpleExp2->MatchType(Context, FSimpleExp1->GetType(Context));
  if (ExpectedType != nxtBoolean) RaiseTypeMismatch("");
}
void TnxSqlCPSimple::CheckIfStatic(TnxSqlContext* Context) {
  senHasStaticValue = hsvNo;
  TnxSqlHasStaticValue s = FSimpleExp1->HasStaticValue(Context);
  if (s < hsvRow) return;
  if (FSimpleExp2) s = nxSqlCombineStatic(s, FSimpleExp2->HasStaticValue(Context));
  if (s < hsvRow) return;
  senHasStaticValue = s;
}
bool TnxSqlCPSimple::IsDeterministic(TnxSqlContext* Context, bool aWithinRow) {
  return FSimpleExp1->IsDeterministic(Context, aWithinRow) &&
         (!FSimpleExp2 || FSimpleExp2->IsDeterministic(Context, aWithinRow));
}
bool TnxSqlCPSimple::RefersTo(const std::string& aTableName) {
  return FSimpleExp1->RefersTo(aTableName) || (FSimpleExp2 && FSimpleExp2->RefersTo(aTableName));
}
bool TnxSqlCPSimple::RefersTo2(const std::string& aTableName, const std::string& aColumnName) {
  return FSimpleExp1->RefersTo2(aTableName, aColumnName) ||
         (FSimpleExp2 && FSimpleExp2->RefersTo2(aTableName, aColumnName));
}
bool TnxSqlCPSimple::RefersToContextVars(TnxSqlContext* Context) {
  return FSimpleExp1->RefersToContextVars(Context) || (FSimpleExp2 && FSimpleExp2->RefersToContextVars(Context));
}
bool TnxSqlCPSimple::DependsOn(TnxSqlContext* Context, TnxSqlTableProxy* Table) {
  if (FRelOp != roNone && !FSimpleExp2) return false;
  return FSimpleExp1->DependsOn(Context, Table) || (FSimpleExp2 && FSimpleExp2->DependsOn(Context, Table));
}
bool TnxSqlCPSimple::IsRelationTo(TnxSqlContext* Context, TnxSqlTableProxy* Table, TnxSqlFieldProxy*& FieldReferenced,
                                  TnxSqlRelOp& Op, TnxSqlNode*& ArgExpression, bool& IsNullTest) {
  IsNullTest = false;
  ArgExpression = nullptr;
  if (FRelOp == roNone || !FSimpleExp2) return false;
  if (FSimpleExp1->IsFieldFrom(Context, Table, FieldReferenced)) {
    ArgExpression = FSimpleExp2;
    Op = FRelOp;
    return true;
  }
  if (FSimpleExp2->IsFieldFrom(Context, Table, FieldReferenced)) {
    ArgExpression = FSimpleExp1;
    Op = nxSqlSwapRelOp(FRelOp);
    return Op != roNone;
  }
  return false;
}
bool TnxSqlCPSimple::IsFieldFrom(TnxSqlContext* Context, TnxSqlTableProxy* Table, TnxSqlFieldProxy*& aField) {
  return FRelOp == roNone && FSimpleExp1->IsFieldFrom(Context, Table, aField);
}
bool TnxSqlCPSimple::IsLocalVariable(TnxSqlContext* Context, std::string& aName) {
  return FRelOp == roNone && FSimpleExp1->IsLocalVariable(Context, aName);
}
bool TnxSqlCPSimple::IsSimpleRelationBetween(TnxSqlContext* Context, TnxSqlTableProxy* Table1,
                                             TnxSqlTableProxy* Table2, TnxSqlFieldProxy*& T1Col,
                                             TnxSqlFieldProxy*& T2Col) {
  if (FRelOp != roEQ || !FSimpleExp2) return false;
  if (FSimpleExp1->IsFieldFrom(Context, Table1, T1Col)) return FSimpleExp2->IsFieldFrom(Context, Table2, T2Col);
  return FSimpleExp2->IsFieldFrom(Context, Table1, T1Col) && FSimpleExp1->IsFieldFrom(Context, Table2, T2Col);
}

bool TnxSqlCPSimple::IsConstantFilterOn(TnxSqlContext* Context, TnxSqlTableProxy* Table1) {
  if (FRelOp == roNone || !FSimpleExp2) return false;
  TnxSqlFieldProxy* f = nullptr;
  if (FSimpleExp1->IsFieldFrom(Context, Table1, f)) return FSimpleExp2->IsDeterministic(Context, false);
  return FSimpleExp2->IsFieldFrom(Context, Table1, f) && FSimpleExp1->IsDeterministic(Context, false);
}

namespace {
// The expression is a column written with that table name (two absent names are equal).
bool IsColumnOf(TnxSqlSimpleExpression* e, const std::string& aTableName) {
  std::string t, c;
  return e && e->IsColumn(t, c) && nxSqlSameText(t, aTableName);
}
}  // namespace

bool TnxSqlCPSimple::IsNonNullFilterOn(const std::string& aTableName) {
  if (FRelOp == roNone || !FSimpleExp2) return false;
  // The literal NULL makes = and <> null tests, which hold for a null column.
  if (FSimpleExp1->IsNullLiteral() || FSimpleExp2->IsNullLiteral()) return false;
  return IsColumnOf(FSimpleExp1, aTableName) || IsColumnOf(FSimpleExp2, aTableName);
}

bool TnxSqlCPSimple::IsRelationOnlyTo(const std::string& aTableName) {
  std::string t, c;
  if (FSimpleExp1->IsColumn(t, c))
    return nxSqlSameText(t, aTableName) && (!FSimpleExp2 || !FSimpleExp2->IsColumn(t, c));
  return FSimpleExp2 && IsColumnOf(FSimpleExp2, aTableName);
}

void TnxSqlCPSimple::Validate(TnxSqlContext* Context) {
  FSimpleExp1->Validate(Context);
  if (FSimpleExp2) FSimpleExp2->Validate(Context);
  CheckType(Context);
}
void TnxSqlCPSimple::Unbind() {
  FSimpleExp1->Unbind();
  if (FSimpleExp2) FSimpleExp2->Unbind();
  NativeComparer.reset();
}
bool TnxSqlCPSimple::Simplify(TnxSqlContext* Context) {
  if (FSimpleExp1->Simplify(Context)) return true;
  if (FSimpleExp2 && FSimpleExp2->Simplify(Context)) return true;
  // NOT x on a bare value becomes x = FALSE.
  auto* f = dynamic_cast<TnxSqlCondFactor*>(FParent);
  if (FRelOp == roNone && !FSimpleExp2 && f && f->FUnaryNot) {
    auto* lit = new TnxSqlBooleanLiteral(nullptr);
    lit->FValue = TVariant(false);
    FRelOp = roEQ;
    SetSimpleExp2(nxSqlExprOfLiteral(this, lit));
    f->FUnaryNot = false;
    TypeChecked = false;
    return true;
  }
  return false;
}

void TnxSqlCPSimple::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlCPSimple*>(Source);
  if (!s) RaiseNotCompatible(Source);
  Clear();
  SetSimpleExp1(nxSqlCloneOf(s->FSimpleExp1, this));
  SetSimpleExp2(nxSqlCloneOf(s->FSimpleExp2, this));
  FRelOp = s->FRelOp;
  FRelOpLoc = s->FRelOpLoc;
  TypeChecked = false;
}
TnxSqlNode* TnxSqlCPSimple::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlCPSimple(AParent);
  n->Assign(this);
  return n;
}
bool TnxSqlCPSimple::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlCPSimple*>(ANode);
  return s && s->FRelOp == FRelOp && NodesIdentical(FSimpleExp1, s->FSimpleExp1) &&
         NodesIdentical(FSimpleExp2, s->FSimpleExp2);
}
std::string TnxSqlCPSimple::ToString() {
  std::string s = FSimpleExp1 ? FSimpleExp1->ToString() : std::string();
  if (FRelOp != roNone) s += std::string(" ") + nxSqlRelOpText(FRelOp) + (FSimpleExp2 ? FSimpleExp2->ToString() : "");
  return s;
}
void TnxSqlCPSimple::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  if (FSimpleExp1) FSimpleExp1->Traverse(Callback, UserData, IncludeNested);
  if (FRelOp != roNone && FSimpleExp2) FSimpleExp2->Traverse(Callback, UserData, IncludeNested);
}
void TnxSqlCPSimple::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteNode(FSimpleExp1);
  Stream.WriteInt(FRelOp);
  Stream.WriteInt(FSimpleExp2 ? 1 : 0);
  if (FSimpleExp2) Stream.WriteNode(FSimpleExp2);
  Stream.WriteInt(0);  // no ALL/ANY clause: sub-queries are not evaluated here
}
void TnxSqlCPSimple::LoadFromStream(TnxSqlPSMReader& Stream) {
  Clear();
  SetSimpleExp1(nxSqlReadNodeOf<TnxSqlSimpleExpression>(Stream, this));
  std::int32_t op = Stream.ReadInt();
  if (op < roNone || op > roNotInList) throw EnxInternalSQLException("Stored-routine stream: invalid operator");
  FRelOp = static_cast<TnxSqlRelOp>(op);
  if (Stream.ReadInt() != 0) SetSimpleExp2(nxSqlReadNodeOf<TnxSqlSimpleExpression>(Stream, this));
  if (Stream.ReadInt() != 0)
    throw EnxInternalSQLException("Stored-routine stream: ALL/ANY clauses are not supported here");
  if (FRelOp != roNone && !FSimpleExp2) throw EnxInternalSQLException("Stored-routine stream: operand expected");
}

// ---- Builders --------------------------------------------------------------------------------------

TnxSqlCondExp* nxSqlCondOfPredicate(TnxSqlNode* AParent, TnxSqlCP* aPredicate, bool aNot) {
  auto* c = new TnxSqlCondExp(AParent);
  auto* t = c->AddCondTerm(new TnxSqlCondTerm(c));
  auto* f = t->AddCondFactor(new TnxSqlCondFactor(t));
  f->SetCondPrimary(aPredicate);
  f->FUnaryNot = aNot;
  return c;
}

TnxSqlCPSimple* nxSqlComparison(TnxSqlNode* AParent, TnxSqlSimpleExpression* aLeft, TnxSqlRelOp aOp,
                                TnxSqlSimpleExpression* aRight) {
  auto* p = new TnxSqlCPSimple(AParent);
  p->SetSimpleExp1(aLeft);
  p->FRelOp = aOp;
  p->SetSimpleExp2(aRight);
  return p;
}

}  // namespace korvi
