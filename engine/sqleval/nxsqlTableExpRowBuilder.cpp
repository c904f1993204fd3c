#include "engine/sqleval/nxsqlTableExpRowBuilder.h"

#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uset.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <unordered_set>

#include "engine/base/nxllUtils.h"
#include "engine/base/nxsdDictionaryTypes.h"
#include "engine/sqleval/nxsqlCondExpPredicates.h"
#include "engine/sqleval/nxsqlRecordInts.h"
#include "engine/sqleval/nxsqlTableExpSubquery.h"
#include "engine/storage/nxsrTypes.h"
#include "rtl/CodePage.h"
#include "rtl/Format.h"

namespace korvi {

namespace {

std::string DisplayName(TnxSqlTableProxy* T) {
  if (!T->Alias().empty() && !nxSqlSameText(T->Alias(), T->Name()) && !T->Name().empty())
    return T->Name() + " " + T->Alias();
  if (!T->Name().empty()) return T->Name();
  if (!T->Alias().empty()) return T->Alias();
  return Format("#INTERNAL_%p", static_cast<void*>(T));
}

bool HasBlobs(TnxSqlTableProxy* T) {
  for (std::int32_t i = 0; i < T->FieldCount(); ++i)
    if (T->FieldNC(i)->IsBlob()) return true;
  return false;
}

// Whether the rows of the table can be keyed in memory: copied, or (with BLOBs) found again by
// their record numbers, which the system tables do not give.
bool KeyableRows(TnxSqlTableProxy* T) { return !HasBlobs(T) || !T->IsMetaTable(); }

// The key segments of an index that hands over every row of its table in ascending order of its
// first key field (no key filter); false for any other index.
bool AscendingIndexSegments(TnxSqlTableProxy* T, const std::string& Name, std::vector<TnxSqlIndexSegmentInfo>& Segments) {
  TnxIndexDups dups{};
  std::string constraint;
  std::int32_t count = 0;
  bool filtered = false;
  Segments.clear();
  T->GetIndexProperties(Name, dups, constraint, Segments, count, filtered);
  return !filtered && !Segments.empty() && Segments[0].Ascending;
}

// An ascending index without a key filter whose first key field is the field: it hands over every
// row of the table in the order of the field (empty when there is none).
std::string MergeIndexOn(TnxSqlTableProxy* T, TnxSqlFieldProxy* F) {
  std::vector<std::string> refs;
  if (T->IndexesOnField(F, false, false, false, refs) == 0) return "";
  std::vector<TnxSqlIndexSegmentInfo> segments;
  for (const std::string& name : refs)
    if (AscendingIndexSegments(T, name, segments)) return name;
  return "";
}

}  // namespace

bool nxSqlContextSwitch(TnxSqlContext* Context, const std::string& aName) {
  if (!Context) return false;
  TVariant v = Context->TryGetValue(aName);
  if (v.IsNull() || v.IsEmpty()) return false;
  try {
    return v.AsInt64() != 0;
  } catch (...) {
    return false;
  }
}

void nxSqlConjunctsOf(TnxSqlCondFactor* aFactor, std::vector<TnxSqlCondFactor*>& aFactors) {
  auto* s = nxSqlNodeAs<TnxSqlCPSimple>(aFactor->CondPrimary());
  if (!aFactor->FUnaryNot && s && s->IsBareValue() && s->SimpleExp1()) {
    auto* fc = dynamic_cast<TnxSqlFacCond*>(s->SimpleExp1()->SingleFactor());
    TnxSqlCondExp* inner = fc && !fc->FUnaryMinus ? fc->CondExp() : nullptr;
    if (inner && inner->CondTermCount() == 1) {
      TnxSqlCondTerm* term = inner->CondTerm(0);
      for (std::int32_t i = 0; i < term->CondFactorCount(); ++i) nxSqlConjunctsOf(term->CondFactor(i), aFactors);
      return;
    }
  }
  aFactors.push_back(aFactor);
}

TnxSqlRowBuilder::TnxSqlRowBuilder(TnxSqlNode* aOwner, TnxSqlCondExp* aCondition)
    : FOwner(aOwner), FCondition(aCondition) {}

TnxSqlRowBuilder::~TnxSqlRowBuilder() = default;

void TnxSqlRowBuilder::Log(const std::string& S) {
  if (GetLogging()) FOwner->LogNormal(S);
}

void TnxSqlRowBuilder::Visited() {
  ++RecordsVisited;
  ++FContext->RecordsRead;
  if ((RecordsVisited & 1023) == 0) nxCheckThreadTimeout();
}

void TnxSqlRowBuilder::PlaceFilters(TnxSqlContext* Context, const std::vector<std::int32_t>& aOrder, bool aAllAtLast) {
  std::size_t n = FSources.size();
  FAllAtLast = aAllAtLast;
  FLevels.clear();
  FLevels.resize(n);
  for (std::size_t i = 0; i < n; ++i) FLevels[i].Table = FSources[static_cast<std::size_t>(aOrder[i])];
  for (const auto& [source, filter] : FSourceFilters) {
    std::size_t level = 0;
    while (level < n && FLevels[level].Table != FSources[static_cast<std::size_t>(source)]) ++level;
    if (level == n) throw EnxInternalSQLException("A source filter names no source of the row builder");
    // The inner source of an outer join completes its rows with nulls: a filter of its own
    // would turn them into completed rows instead of leaving them out.
    if (aAllAtLast && level + 1 == n) throw EnxInternalSQLException("An outer join's inner source takes no filter");
    std::vector<TnxSqlCondFactor*> conjuncts;
    nxSqlConjunctsOf(filter, conjuncts);
    for (TnxSqlCondFactor* c : conjuncts) FLevels[level].Filters.push_back(c);
  }
  if (FCondition && n > 0) {
    if (FCondition->CondTermCount() == 1) {
      // A trial of OrderBySize takes the factors and the sources each reads from its own table.
      const bool known = FTrialReads != nullptr;
      std::vector<TnxSqlCondFactor*> own;
      if (!known) {
        TnxSqlCondTerm* term = FCondition->CondTerm(0);
        for (std::int32_t f = 0; f < term->CondFactorCount(); ++f) nxSqlConjunctsOf(term->CondFactor(f), own);
      }
      const std::vector<TnxSqlCondFactor*>& conjuncts = known ? *FTrialConjuncts : own;
      for (std::size_t c = 0; c < conjuncts.size(); ++c) {
        TnxSqlCondFactor* factor = conjuncts[c];
        std::size_t level = 0;
        if (aAllAtLast) {
          level = n - 1;
        } else if (known) {
          for (std::size_t i = 0; i < n; ++i)
            if ((*FTrialReads)[c][static_cast<std::size_t>(aOrder[i])]) level = i;
        } else {
          for (std::size_t i = 0; i < n; ++i)
            if (factor->DependsOn(Context, FLevels[i].Table)) level = i;
        }
        FLevels[level].Filters.push_back(factor);
      }
    } else if (FCondition->CondTermCount() > 1) {
      FLevels[n - 1].WholeCondition = true;
    }
  }
}

void TnxSqlRowBuilder::Plan(TnxSqlContext* Context, bool UseIndex, const std::vector<std::int32_t>& aOrder,
                            bool aAllAtLast) {
  const std::size_t n = FSources.size();
  PlaceFilters(Context, aOrder, aAllAtLast);
  LevelAccess.clear();
  FLevelRows.clear();
  // The order's trials chose the access of its first levels and estimated them as this plan
  // would: with the same filters after the same levels.
  const bool ordered = aOrder == FOrderedFor && UseIndex && !aAllAtLast;
  if (ordered) FLevelRows = FOrderedRows;
  FOrderedFor.clear();
  for (std::size_t i = 0; i < n; ++i) {
    if (ordered && i < FOrderedLevels.size()) FLevels[i] = std::move(FOrderedLevels[i]);
    else ChooseAccess(Context, i, UseIndex);
    LevelAccess.push_back(FLevels[i].Access);
    TLevel& L = FLevels[i];
    L.OuterOnly.clear();
    if (i == 0 || L.Access == laMerge) continue;
    for (TnxSqlCondFactor* f : L.Filters)
      if (!f->DependsOn(Context, L.Table) && f->IsDeterministic(Context, true)) L.OuterOnly.push_back(f);
  }
}

std::string TnxSqlRowBuilder::DescribeLevel(const TLevel& L) const {
  auto names = [](const std::vector<TnxSqlFieldProxy*>& aFields) {
    std::string r;
    for (TnxSqlFieldProxy* f : aFields) r += (r.empty() ? "" : ", ") + f->Name();
    return "(" + r + ")";
  };
  std::vector<TnxSqlFieldProxy*> fields;
  std::string what;
  switch (L.Access) {
    case laScan: what = FStream ? "rows as the join makes them" : L.Ordered ? "scan through index " + OrderIndex : "scan"; break;
    case laIndexRange:
      for (const auto& p : L.KeyParts) fields.push_back(p.first);
      what = "index " + L.IndexName + " on " + names(fields);
      break;
    case laIndexInterval: what = "index range " + L.IndexName + " on " + names({L.KeyField}); break;
    case laIndexList:
      what = "index " + L.IndexName + " at each value of a " + (L.ListQuery ? "sub-query" : "list") + " on " + names({L.KeyField});
      break;
    case laHash:
      for (const TLevel::THashPart& p : L.HashParts) fields.push_back(p.Field);
      what = "hash on " + names(fields);
      break;
    case laMerge: what = "merge through index " + L.IndexName + " on " + names({L.KeyField}); break;
    case laSorted: what = "sorted on " + names({L.KeyField}); break;
    case laHashAny:
      what = "hash on ";
      for (std::size_t k = 0; k < L.AnyKeys.size(); ++k) what += (k ? " or " : "") + names({L.AnyKeys[k].Part.Field});
      break;
  }
  if (L.MergeOuter) what += " through index " + L.MergeOuterIndex;
  if (L.KeysCounted) what += ", its entries counted";
  const bool keyed = L.Access == laHash || L.Access == laSorted || L.Access == laHashAny;
  if (keyed && !L.BuildKey.empty()) {
    fields.clear();
    for (const auto& p : L.BuildKey) fields.push_back(p.first);
    what += " of index " + L.BuildIndex + " on " + names(fields);
  }
  if (keyed && L.BuildField)
    what += " of index range " + L.BuildIndex + " on " + names({L.BuildField});
  // A table made for the rows of a FROM item (a join, a derived table) has a name of the moment.
  auto momentary = [](const std::string& n) { return n.find_first_not_of(" ") == std::string::npos || n.find("UnnamedTable") != std::string::npos; };
  const std::string name = momentary(L.Table->Name()) && momentary(L.Table->Alias())
                               ? std::string("(rows of the FROM item)")
                               : DisplayName(L.Table);
  return name + ": " + what;
}

std::vector<std::string> TnxSqlRowBuilder::LevelPlan() const {
  std::vector<std::string> plan;
  for (const TLevel& L : FLevels) plan.push_back(DescribeLevel(L));
  return plan;
}

std::string TnxSqlRowBuilder::PlanText() const {
  if (!OwnPlan.empty()) return OwnPlan;
  std::string r;
  for (const std::string& l : LevelPlan()) r += (r.empty() ? "" : "; ") + l;
  if (FCounted) r += "; rows counted, none made";
  if (FAntiJoin) r += "; rows without partner only";
  return r;
}

void TnxSqlRowBuilder::ChooseAccess(TnxSqlContext* Context, std::size_t aLevel, bool UseIndex) {
  TLevel& L = FLevels[aLevel];
  L.Access = laScan;
  bool hashWanted = aLevel > 0 && UseIndex && !NoHashJoin && !nxSqlContextSwitch(Context, "$SQL$NO_HASH_JOIN");
  // The merge join pairs the first two levels only: the outer one must be free to change its order.
  bool mergeWanted = aLevel == 1 && UseIndex && !NoMergeJoin && !nxSqlContextSwitch(Context, "$SQL$NO_MERGE_JOIN") &&
                     FLevels[0].Access == laScan && !HasBlobs(L.Table);
  // With the hash join switched off, an integer equality may still be served by sorted keys.
  bool sortWanted = aLevel > 0 && UseIndex && !hashWanted;
  TnxSqlFieldProxy* sortField = nullptr;
  TnxSqlExprNode* sortArg = nullptr;
  TnxSqlFieldProxy* mergeField = nullptr;
  TnxSqlExprNode* mergeArg = nullptr;
  std::string mergeInner, mergeOuter;
  auto outerDependent = [&](TnxSqlExprNode* e) {
    for (std::size_t j = 0; j < aLevel; ++j)
      if (e->DependsOn(Context, FLevels[j].Table)) return true;
    return false;
  };
  // The equalities that bind a column of this level to a value known before the level is read
  // (a constant, or columns of the outer levels), the first one of each column. All of them may
  // make the key of an index; only those to the outer rows make a join key: a constant is the same
  // for every outer row, a key on it would put every row in one bucket.
  struct TEquality {
    TnxSqlFieldProxy* Field;
    TnxSqlExprNode* Arg;
    bool Constant;
    TnxSqlCondFactor* Factor;
  };
  std::vector<TEquality> equalities;
  std::vector<TLevel::THashPart> hashParts;
  for (TnxSqlCondFactor* f : L.Filters) {
    TnxSqlFieldProxy* field = nullptr;
    TnxSqlRelOp op = roNone;
    TnxSqlNode* arg = nullptr;
    bool isNullTest = false;
    if (!f->IsRelationTo(Context, L.Table, field, op, arg, isNullTest)) continue;
    if (op != roEQ || isNullTest || !field || field->OwnerTable() != L.Table) continue;
    auto* e = nxSqlNodeAs<TnxSqlExprNode>(arg);
    if (!e) continue;
    bool inner = false;
    for (std::size_t j = aLevel; j < FLevels.size() && !inner; ++j) inner = e->DependsOn(Context, FLevels[j].Table);
    if (inner) continue;
    bool seen = false;
    for (const TEquality& q : equalities) seen = seen || q.Field == field;
    if (seen) continue;
    const bool constant = !outerDependent(e);
    equalities.push_back({field, e, constant, f});
    if (constant) continue;
    if (mergeWanted && !mergeField && MergeCandidate(Context, L, field, e, mergeInner, mergeOuter)) {
      mergeField = field;
      mergeArg = e;
    }
    if (sortWanted && !sortField && KeyableRows(L.Table) && nxIsIntegerFieldType(field->GetType()) &&
        nxIsIntegerFieldType(e->GetType(Context))) {
      sortField = field;
      sortArg = e;
    }
    if (!hashWanted || !KeyableRows(L.Table)) continue;
    // Equality with a tolerance (floating point, dates) has no hash: only integers and texts.
    TnxFieldType ft = field->GetType();
    TnxFieldType at = e->GetType(Context);
    bool ints = nxIsIntegerFieldType(ft) && nxIsIntegerFieldType(at);
    bool texts = nxSqlIsTextType(ft) && nxSqlIsTextType(at);
    if (!ints && !texts) continue;
    TnxLocaleDescriptor* use = nullptr;
    if (texts && !nxSqlComparableLocale(field->GetLocaleDesc(), e->GetLocaleDesc(Context), use)) continue;
    hashParts.push_back({field, e, texts, use});
  }
  // Equalities the condition implies: a column of this level that equals a column of another
  // level which a constant binds (t.x = d.x AND d.x = 5) is bound to that constant as well, so
  // that this level too reads the constant's rows through an index. The written factors stay and
  // decide every row. Integers only, whose equality is exact and so passes on (a tolerance or a
  // collation need not); not for an outer join's condition, which may not narrow its outer rows.
  if (UseIndex && !FAllAtLast) {
    auto intField = [](TnxSqlFieldProxy* f) { return f && !f->IsBlob() && nxIsIntegerFieldType(f->GetType()); };
    auto constantOf = [&](TnxSqlFieldProxy* aOther) -> TnxSqlExprNode* {
      for (const TLevel& other : FLevels)
        for (TnxSqlCondFactor* g : other.Filters) {
          TnxSqlFieldProxy* field = nullptr;
          TnxSqlRelOp op = roNone;
          TnxSqlNode* arg = nullptr;
          bool isNullTest = false;
          if (g->FUnaryNot || !g->IsRelationTo(Context, aOther->OwnerTable(), field, op, arg, isNullTest)) continue;
          auto* e = nxSqlNodeAs<TnxSqlExprNode>(arg);
          if (op != roEQ || isNullTest || field != aOther || !e || e->HasStaticValue(Context) != hsvYes ||
              !nxIsIntegerFieldType(e->GetType(Context)))
            continue;
          return e;
        }
      return nullptr;
    };
    for (const TLevel& other : FLevels)
      for (TnxSqlCondFactor* f : other.Filters) {
        TnxSqlFieldProxy* field = nullptr;
        TnxSqlRelOp op = roNone;
        TnxSqlNode* arg = nullptr;
        bool isNullTest = false;
        if (f->FUnaryNot || !f->IsRelationTo(Context, L.Table, field, op, arg, isNullTest)) continue;
        auto* e = nxSqlNodeAs<TnxSqlSimpleExpression>(arg);
        TnxSqlFieldProxy* otherField = nullptr;
        if (op != roEQ || isNullTest || !intField(field) || field->OwnerTable() != L.Table || !e ||
            !e->IsField(Context, otherField) || !intField(otherField) || otherField->OwnerTable() == L.Table)
          continue;
        bool seen = false;
        for (const TEquality& q : equalities) seen = seen || q.Field == field;
        if (seen) continue;
        if (TnxSqlExprNode* c = constantOf(otherField)) equalities.push_back({field, c, true, nullptr});
      }
  }
  // The index whose leading key columns the most equalities bind, in whatever order the
  // condition names them.
  bool passWins = false;
  if (UseIndex && !equalities.empty()) {
    std::vector<TnxSqlFieldProxy*> fields, leading;
    for (const TEquality& q : equalities)
      if (!q.Field->IsBlob()) fields.push_back(q.Field);
    std::string name = L.Table->IndexOnLeadingFields(fields, leading);
    if (!name.empty()) {
      L.Access = laIndexRange;
      L.IndexName = name;
      L.KeyParts.clear();
      L.KeyPartInts.clear();
      L.KeyFactors.clear();
      passWins = true;
      for (TnxSqlFieldProxy* lf : leading)
        for (const TEquality& q : equalities)
          if (q.Field == lf) {
            L.KeyParts.emplace_back(lf, q.Arg);
            const bool ints = nxIsIntegerFieldType(lf->GetType()) && nxIsIntegerFieldType(q.Arg->GetType(Context)) &&
                              q.Arg->HasNumberPath(Context);
            L.KeyPartInts.push_back(ints);
            if (ints && q.Factor && !q.Factor->FUnaryNot) L.KeyFactors.push_back(q.Factor);
            passWins = passWins && q.Constant;
          }
      L.KeyField = L.KeyParts[0].first;
      L.KeyArg = L.KeyParts[0].second;
    }
  }
  // The key's columns in the table's order: the order the condition names them in changes nothing.
  std::sort(hashParts.begin(), hashParts.end(),
            [](const TLevel::THashPart& a, const TLevel::THashPart& b) { return a.Field->Index() < b.Field->Index(); });
  bool haveHash = !hashParts.empty();
  // With both at hand: a key range per outer row costs a search, a hash table or a merge one pass
  // over the table. The pass wins unless the table is larger than the outer rows it serves. Of the
  // two passes the merge needs no memory beyond the rows of one key. A key of constants only gives
  // every outer row the same rows again: the pass wins (passWins).
  // A hash on more of the outer rows' columns than the index's key binds finds fewer rows per
  // outer row than the index does.
  std::size_t outerKeyParts = 0;
  for (const auto& part : L.KeyParts) outerKeyParts += outerDependent(part.second) ? 1 : 0;
  if (L.Access == laIndexRange && haveHash && hashParts.size() > outerKeyParts) passWins = true;
  // The merge walks one column: a hash on several finds the partners of each outer row alone.
  if (haveHash && hashParts.size() > 1) mergeField = nullptr;
  if (L.Access == laIndexRange && (haveHash || mergeField) && !passWins) {
    const std::uint64_t outer = OuterRowsEstimate(Context, aLevel);
    // The hash reads only the rows of a constant interval of its own filters (an outer join's
    // ON: o.op_id <= 60), where it has one: those are the rows its pass costs.
    std::uint64_t inner = L.Table->GetRecordCount();
    TLevel interval;
    if (haveHash && ConstantIntervalOf(Context, aLevel, interval)) {
      const std::int64_t n = CountConstantRange(Context, interval);
      if (n >= 0 && static_cast<std::uint64_t>(n) < inner) {
        inner = static_cast<std::uint64_t>(n);
        if (inner <= outer) mergeField = nullptr;
      }
    }
    if (inner > outer) {
      haveHash = false;
      mergeField = nullptr;
    }
  }
  auto keepBuildFilters = [&]() {
    L.BuildFilters.clear();
    for (TnxSqlCondFactor* f : L.Filters) {
      bool outer = false;
      for (std::size_t j = 0; j < aLevel && !outer; ++j) outer = f->DependsOn(Context, FLevels[j].Table);
      if (!outer) L.BuildFilters.push_back(f);
    }
    // The rows that equal the constants, through an index that begins with their columns.
    L.BuildIndex.clear();
    L.BuildKey.clear();
    L.BuildField = nullptr;
    L.BuildLow = L.BuildHigh = nullptr;
    std::vector<TnxSqlFieldProxy*> fields, leading;
    for (const TEquality& q : equalities)
      if (q.Constant && !q.Field->IsBlob()) fields.push_back(q.Field);
    if (!fields.empty()) L.BuildIndex = L.Table->IndexOnLeadingFields(fields, leading);
    for (TnxSqlFieldProxy* lf : leading)
      for (const TEquality& q : equalities)
        if (q.Field == lf) L.BuildKey.emplace_back(lf, q.Arg);
    // Else the rows of a constant interval of a filter (the filter still decides each).
    TLevel interval;
    if (L.BuildIndex.empty() && UseIndex && ConstantIntervalOf(Context, aLevel, interval)) {
      L.BuildIndex = interval.IndexName;
      L.BuildField = interval.KeyField;
      L.BuildLow = interval.LowArg;
      L.BuildHigh = interval.HighArg;
    }
  };
  if (mergeField) {
    L.Access = laMerge;
    L.KeyField = mergeField;
    L.KeyArg = mergeArg;
    L.IndexName = mergeInner;
    FLevels[0].MergeOuter = true;
    FLevels[0].MergeOuterIndex = mergeOuter;
    if (GetLogging()) Log(Format("Merge join of table %s through index %s with table %s through index %s", DisplayName(FLevels[0].Table),
               mergeOuter, DisplayName(L.Table), mergeInner));
    return;
  }
  if (L.Access == laIndexRange && !haveHash) {
    // Of the indices that equalities with constants bind, the one whose range holds the fewest
    // entries (counted only where another index could serve).
    if (passWins && equalities.size() > 1 && !nxSqlContextSwitch(Context, "$SQL$NO_COUNTED_KEYS")) {
      std::vector<std::pair<TnxSqlFieldProxy*, TnxSqlExprNode*>> best;
      std::string bestIndex;
      std::int64_t bestCount = -1;
      for (const TEquality& q : equalities) {
        if (!q.Constant || q.Field->IsBlob()) continue;
        bool inKey = false;
        for (const auto& part : L.KeyParts) inKey = inKey || part.first == q.Field;
        if (inKey) continue;
        std::vector<TnxSqlFieldProxy*> leading;
        const std::string name = L.Table->IndexOnLeadingFields({q.Field}, leading);
        if (name.empty() || name == L.IndexName) continue;
        if (bestCount < 0) {
          bestCount = CountConstantRange(Context, L);
          if (bestCount < 0) break;
        }
        TLevel other;
        other.Table = L.Table;
        other.Access = laIndexRange;
        other.IndexName = name;
        other.KeyParts.emplace_back(q.Field, q.Arg);
        const std::int64_t n = CountConstantRange(Context, other);
        if (n >= 0 && n < bestCount) {
          bestCount = n;
          bestIndex = name;
          best = other.KeyParts;
        }
      }
      if (!bestIndex.empty()) {
        if (GetLogging())
          Log(Format("Using index %s for table %s: %d entries", bestIndex, DisplayName(L.Table), static_cast<std::int32_t>(bestCount)));
        L.IndexName = bestIndex;
        L.KeyParts = best;
        L.KeyPartInts.clear();
        L.KeyFactors.clear();
        TnxSqlFieldProxy* lf = best[0].first;
        TnxSqlExprNode* arg = best[0].second;
        const bool ints = nxIsIntegerFieldType(lf->GetType()) && nxIsIntegerFieldType(arg->GetType(Context)) &&
                          arg->HasNumberPath(Context);
        L.KeyPartInts.push_back(ints);
        for (const TEquality& q : equalities)
          if (q.Field == lf && ints && q.Factor && !q.Factor->FUnaryNot) L.KeyFactors.push_back(q.Factor);
        L.KeyField = lf;
        L.KeyArg = arg;
      }
    }
    if (GetLogging()) Log(Format("Using index %s for table %s", L.IndexName, DisplayName(L.Table)));
    if (passWins) ChooseNarrowerRange(Context, aLevel);
    return;
  }
  if (haveHash) {
    L.Access = laHash;
    L.HashParts = hashParts;
    L.KeyField = hashParts[0].Field;
    L.KeyArg = hashParts[0].Arg;
    L.HashText = hashParts[0].Text;
    L.HashLocale = hashParts[0].Locale;
    L.Refetch = HasBlobs(L.Table);
    keepBuildFilters();
    return;
  }
  if (sortField && L.Access == laScan) {
    L.Access = laSorted;
    L.KeyField = sortField;
    L.KeyArg = sortArg;
    L.Refetch = HasBlobs(L.Table);
    keepBuildFilters();
    return;
  }
  // An index on the column of every term of an OR reads it at each term's value (ChooseInList).
  if (UseIndex && ChooseInList(Context, aLevel)) return;
  // No single equality serves, but an OR whose every term has one does: without it every outer
  // row would test every row of this level.
  if (hashWanted && L.Access == laScan && KeyableRows(L.Table) && ChooseAnyHash(Context, aLevel)) {
    L.Access = laHashAny;
    L.KeyField = L.AnyKeys[0].Part.Field;
    L.KeyArg = L.AnyKeys[0].Part.Arg;
    L.Refetch = HasBlobs(L.Table);
    keepBuildFilters();
    if (GetLogging()) Log(Format("Hash per term of an OR for table %s", DisplayName(L.Table)));
    return;
  }
  if (UseIndex) ChooseInterval(Context, aLevel);
}

namespace {
// Integer columns whose index order is the order of the comparison, exactly.
bool IntervalColumnType(TnxFieldType t) { return t >= nxtByte && t <= nxtInt64; }
// Date and time columns, whose index order is the order of their values.
bool IntervalDateType(TnxFieldType t) { return t == nxtDate || t == nxtTime || t == nxtDateTime; }
// The least value of an integer column type (IntervalColumnType).
std::int64_t IntervalLeastOf(TnxFieldType t) {
  switch (t) {
    case nxtInt8: return INT8_MIN;
    case nxtInt16: return INT16_MIN;
    case nxtInt32: return INT32_MIN;
    case nxtInt64: return INT64_MIN;
    default: return 0;
  }
}
// Text columns whose index orders them as their comparisons do (IntervalTextIndex).
bool IntervalTextType(TnxFieldType t) { return t == nxtNullString; }
// Whether the index's first key orders a text column as its comparisons with texts do. A column
// without a locale compares by code points and its narrow keys are kept in byte order (of the
// code page), case counting: the two orders agree between a text of printable ASCII and any other
// text (every other character is above ASCII in both), which is all the bounds hold
// (IntervalBoundOf). Under a locale's collation a key cut of its trailing blanks need not lie
// where its text does against every bound: no range there.
bool IntervalTextIndex(TnxSqlFieldProxy* aField, const TnxSqlIndexSegmentInfo& aSegment) {
  TnxLocaleDescriptor* column = aField->GetLocaleDesc();
  TnxLocaleDescriptor* key = aSegment.siLocale;
  return (!column || column->Locale() == 0) && (!key || key->Locale() == 0) && !aSegment.IgnoreCase;
}
// A bound a key of the column can hold exactly: an integer value inside the column's range.
bool IntervalBoundFits(TnxFieldType t, const TVariant& v) {
  switch (v.VarType()) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord: case varInt64:
      break;
    default:
      return false;
  }
  return nxSqlRecordIntFits(t, v.AsInt64());
}

// The bound of an index interval over the column for a compared value: an integer column takes an
// integer it can hold; a date or time column a date value, widened by two milliseconds (dates equal
// within a millisecond compare equal, and the interval must hold every row the comparison lets
// through). False: the bound stays open.
bool IntervalBoundOf(TnxFieldType t, const TVariant& v, bool aLow, TVariant& aBound, std::int32_t aSize = 0) {
  if (IntervalTextType(t)) {
    // Printable ASCII only, in the same bytes in the key and the comparison's code points; it must
    // fit the key without being cut (a cut upper bound would leave rows out). A key may be cut of
    // its trailing blanks, which puts it below its text: a lower bound that ends with a blank
    // could then stand between the two, so it stays open.
    if (!v.IsString()) return false;
    const std::string text = v.AsString();
    if (text.size() + 1 > static_cast<std::size_t>(aSize)) return false;
    for (char c : text)
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) return false;
    if (aLow && !text.empty() && text.back() == ' ') return false;
    aBound = v;
    return true;
  }
  if (IntervalColumnType(t)) {
    if (!IntervalBoundFits(t, v)) return false;
    aBound = v;
    return true;
  }
  if (!IntervalDateType(t) || v.VarType() != varDate) return false;
  constexpr double twoMilliseconds = 2.0 / 86400000.0;
  aBound = TVariant::FromDate(v.AsDouble() + (aLow ? -twoMilliseconds : twoMilliseconds));
  return true;
}

// The bounds a factor sets on a column of the table: "column < x" and its kin, and BETWEEN (not
// negated). False when the factor is none of these.
bool IntervalOfFactor(TnxSqlContext* Context, TnxSqlTableProxy* aTable, TnxSqlCondFactor* aFactor,
                      TnxSqlFieldProxy*& aField, TnxSqlExprNode*& aLow, TnxSqlExprNode*& aHigh) {
  aField = nullptr;
  aLow = aHigh = nullptr;
  TnxSqlRelOp op = roNone;
  TnxSqlNode* arg = nullptr;
  bool isNullTest = false;
  if (aFactor->IsRelationTo(Context, aTable, aField, op, arg, isNullTest)) {
    auto* e = nxSqlNodeAs<TnxSqlExprNode>(arg);
    if (isNullTest || !e || !aField) return false;
    if (op == roL || op == roLE) aHigh = e;
    else if (op == roG || op == roGE) aLow = e;
    else return false;
    return true;
  }
  auto* b = dynamic_cast<TnxSqlCPBetween*>(aFactor->CondPrimary());
  if (!b || aFactor->FUnaryNot || b->FNegated || !b->FSimpleExp || !b->FSimpleLow || !b->FSimpleHigh) return false;
  if (!b->FSimpleExp->IsFieldFrom(Context, aTable, aField) || !aField) return false;
  aLow = b->FSimpleLow;
  aHigh = b->FSimpleHigh;
  return true;
}

// ---- Index ranges for LIKE prefixes -----------------------------------------------------------------
//
// A text index orders its keys by the collation of its locale, where the texts that begin with a
// prefix need not lie together by their characters ("ch" is one letter in Czech, accents and case
// count only after the letters). What does hold: the primary weights (the letters) of a text are
// those of its parts one after the other unless a contraction spans the joint, and the collation
// compares primary weights first. So for a prefix P = H + k (k its last character), with no
// contraction that could begin inside P and go on after it:
//  - every text P + x is at least P (its weights at every level begin with those of P);
//  - every text P + x is below H + c for a character c whose primary weights are greater than k's
//    without beginning with them (at the first primary byte where k and c differ, c is greater).
// The range [P, H + c] holds every text that begins with P (and maybe more): the LIKE itself still
// decides every row. The prefix is cut back to printable ASCII, which every column can hold as it
// stands, and past any character a contraction could start from; nothing is left: no range.

// The primary weights of a text as bytes (ICU's weights never hold a zero byte and none is a
// prefix of another, so comparing these bytes is comparing primaries).
std::string LikeRangePrimaries(UCollator* aColl, const std::u16string& aText) {
  std::string out;
  UErrorCode e = U_ZERO_ERROR;
  UCollationElements* it = ucol_openElements(aColl, reinterpret_cast<const UChar*>(aText.data()),
                                             static_cast<std::int32_t>(aText.size()), &e);
  if (U_FAILURE(e) || !it) return std::string(1, '\xff');  // never used: the caller declines on a mismatch
  std::uint32_t pending = 0;
  bool havePending = false;
  auto flush = [&](std::uint32_t p) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      auto b = static_cast<char>((p >> shift) & 0xff);
      if (b == 0) break;
      out.push_back(b);
    }
  };
  for (std::int32_t ce = ucol_next(it, &e); ce != UCOL_NULLORDER && U_SUCCESS(e); ce = ucol_next(it, &e)) {
    auto u = static_cast<std::uint32_t>(ce);
    const bool continuation = (u & 0xc0) == 0xc0;
    const std::uint32_t primary16 = u >> 16;
    if (continuation) {
      if (havePending) pending |= primary16;
      continue;
    }
    if (havePending) flush(pending);
    havePending = primary16 != 0;
    pending = primary16 << 16;
  }
  if (havePending) flush(pending);
  ucol_closeElements(it);
  return out;
}

// The contractions of a locale's collation that begin with an ASCII character (cached per locale).
const std::vector<std::u16string>& LikeRangeContractions(const std::string& aIcu, UCollator* aColl) {
  static std::mutex lock;
  static std::map<std::string, std::vector<std::u16string>> cache;
  std::lock_guard<std::mutex> guard(lock);
  auto found = cache.find(aIcu);
  if (found != cache.end()) return found->second;
  std::vector<std::u16string>& list = cache[aIcu];
  UErrorCode e = U_ZERO_ERROR;
  USet* set = uset_openEmpty();
  ucol_getContractionsAndExpansions(aColl, set, nullptr, true, &e);
  if (U_SUCCESS(e)) {
    std::vector<UChar> buf(64);
    for (std::int32_t i = 0; i < uset_getItemCount(set); ++i) {
      UChar32 start = 0, end = 0;
      UErrorCode ie = U_ZERO_ERROR;
      std::int32_t n = uset_getItem(set, i, &start, &end, buf.data(), static_cast<std::int32_t>(buf.size()), &ie);
      if (ie == U_BUFFER_OVERFLOW_ERROR) {
        buf.resize(static_cast<std::size_t>(n) + 1);
        ie = U_ZERO_ERROR;
        n = uset_getItem(set, i, &start, &end, buf.data(), static_cast<std::int32_t>(buf.size()), &ie);
      }
      if (U_FAILURE(ie) || n < 2) continue;  // a range of single code points: no contraction
      if (buf[0] < 0x80) list.emplace_back(reinterpret_cast<const char16_t*>(buf.data()), static_cast<std::size_t>(n));
    }
  } else {
    // Unknown contractions: every ASCII character may start one (the range is then declined).
    for (char16_t c = 0x20; c < 0x7f; ++c) list.push_back(std::u16string{c, c});
  }
  uset_close(set);
  return list;
}

// The bounds of an index range that holds every text beginning with aPrefix, for an index whose
// text keys compare by the collation of aLocale with the key's flags; false when none is found.
bool LikePrefixBounds(std::uint32_t aLocale, std::uint32_t aFlags, const std::string& aPrefix, std::string& aLow,
                      std::string& aHigh) {
  // Ignored symbols take punctuation out of the primary weights: decline.
  if (aFlags & 0x4) return false;
  std::u16string p;
  for (unsigned char ch : aPrefix) {
    if (ch < 0x20 || ch >= 0x7f) break;
    p.push_back(static_cast<char16_t>(ch));
  }
  std::string icu = nxLocaleToIcu(static_cast<std::int32_t>(nxConvertDefaultLocale(aLocale)));
  if (icu.empty()) icu = nxLocaleToIcu(static_cast<std::int32_t>(nxSystemDefaultLocale));
  UErrorCode e = U_ZERO_ERROR;
  UCollator* coll = ucol_open(icu.c_str(), &e);
  if (U_FAILURE(e) || !coll) return false;
  struct TClose {
    UCollator* C;
    ~TClose() { ucol_close(C); }
  } closer{coll};
  // Backward accents would compare the last accent first: the joint argument fails.
  if (ucol_getAttribute(coll, UCOL_FRENCH_COLLATION, &e) == UCOL_ON || U_FAILURE(e)) return false;
  const std::vector<std::u16string>& contractions = LikeRangeContractions(icu, coll);
  // A contraction that could begin inside the prefix and go on after it: the prefix is cut back.
  auto contractionAtEnd = [&]() {
    for (const std::u16string& c : contractions)
      for (std::size_t j = 1; j < c.size(); ++j)
        if (p.size() >= j && p.compare(p.size() - j, j, c, 0, j) == 0) return true;
    return false;
  };
  for (; !p.empty(); p.pop_back()) {
    // Trailing blanks may be cut from keys: left out of the prefix.
    if (p.back() == u' ' || contractionAtEnd()) continue;
    const std::u16string head = p.substr(0, p.size() - 1);
    const std::string headW = LikeRangePrimaries(coll, head);
    const std::string lastW = LikeRangePrimaries(coll, p.substr(p.size() - 1));
    if (lastW.empty() || LikeRangePrimaries(coll, p) != headW + lastW) continue;
    std::string best;
    char16_t bestChar = 0;
    for (char16_t c = 0x21; c < 0x7f; ++c) {
      std::string w = LikeRangePrimaries(coll, std::u16string(1, c));
      if (w <= lastW || w.compare(0, lastW.size(), lastW) == 0) continue;
      if (bestChar && w >= best) continue;
      if (LikeRangePrimaries(coll, head + c) != headW + w) continue;
      best = w;
      bestChar = c;
    }
    if (!bestChar) continue;
    aLow = Utf16ToUtf8(p);
    aHigh = Utf16ToUtf8(head + bestChar);
    return true;
  }
  return false;
}
// The bounds of a range of a key in byte order that holds every text beginning with aPrefix: the
// prefix (cut back to printable ASCII, which is the same bytes in every code page) up to the prefix
// with its last byte raised by one.
bool BytePrefixBounds(const std::string& aPrefix, std::string& aLow, std::string& aHigh) {
  std::string p;
  for (unsigned char ch : aPrefix) {
    if (ch < 0x20 || ch >= 0x7f) break;
    p.push_back(static_cast<char>(ch));
  }
  // Trailing blanks may be cut from keys; the last byte must have a successor in ASCII.
  while (!p.empty() && (p.back() == ' ' || p.back() == 0x7e)) p.pop_back();
  if (p.empty()) return false;
  aLow = p;
  p.back() = static_cast<char>(p.back() + 1);
  aHigh = p;
  return true;
}
}  // namespace

// Comparisons of an integer column with values known before the level is read (<, <=, >, >=,
// BETWEEN) read the level through an ascending index from the lower to the upper bound. The
// range may hold more rows than the comparisons let through (its bounds are inclusive; a bound
// that is null or that the column cannot hold is left open): every row still passes the level's
// filters, so the rows are those of a scan.
void TnxSqlRowBuilder::ChooseInterval(TnxSqlContext* Context, std::size_t aLevel) {
  TLevel& L = FLevels[aLevel];
  L.RangeFactors.clear();
  L.LowExclusive = L.HighExclusive = false;
  L.LowFromLeast = false;
  auto known = [&](TnxSqlExprNode* e) {
    for (std::size_t j = aLevel; j < FLevels.size(); ++j)
      if (e->DependsOn(Context, FLevels[j].Table)) return false;
    return true;
  };
  TnxSqlFieldProxy* column = nullptr;
  TnxSqlExprNode* low = nullptr;
  TnxSqlExprNode* high = nullptr;
  TnxSqlCondFactor* lowFactor = nullptr;
  TnxSqlCondFactor* highFactor = nullptr;
  TnxSqlIndexSegmentInfo segment;
  std::string index;
  for (TnxSqlCondFactor* f : L.Filters) {
    TnxSqlFieldProxy* field = nullptr;
    TnxSqlExprNode* lo = nullptr;
    TnxSqlExprNode* hi = nullptr;
    if (!IntervalOfFactor(Context, L.Table, f, field, lo, hi)) continue;
    const bool text = IntervalTextType(field->GetType()) && !field->IsBlob();
    if (field->OwnerTable() != L.Table ||
        !(IntervalColumnType(field->GetType()) || IntervalDateType(field->GetType()) || text))
      continue;
    if ((lo && !known(lo)) || (hi && !known(hi))) continue;
    // A text compared with a text only: a number would be compared as the comparison converts it.
    if (text && ((lo && !nxSqlIsTextType(lo->GetType(Context))) || (hi && !nxSqlIsTextType(hi->GetType(Context)))))
      continue;
    // A constant text bound the key cannot take stays open: with both open the index would read
    // the whole table in its order.
    if (text) {
      TVariant bound;
      const std::int32_t size = field->GetSize();
      auto unusable = [&](TnxSqlExprNode* e, bool aLow) {
        return e && e->HasStaticValue(Context) == hsvYes && !IntervalBoundOf(field->GetType(), e->GetValue(Context), aLow, bound, size);
      };
      if (unusable(lo, true)) lo = nullptr;
      if (unusable(hi, false)) hi = nullptr;
      if (!lo && !hi) continue;
    }
    if (column && field != column) continue;  // the bounds of one column
    if (!column) {
      std::vector<std::string> refs;
      if (L.Table->IndexesOnField(field, false, false, true, refs, text) == 0) continue;
      std::vector<TnxSqlIndexSegmentInfo> segments;
      for (const std::string& r : refs) {
        if (AscendingIndexSegments(L.Table, r, segments) && (!text || IntervalTextIndex(field, segments[0]))) {
          index = r;
          segment = segments[0];
          break;
        }
      }
      if (index.empty()) continue;
      column = field;
    }
    if (lo && !low) {
      low = lo;
      lowFactor = f;
    }
    if (hi && !high) {
      high = hi;
      highFactor = f;
    }
  }
  if (!column) {
    ChoosePrefixRange(Context, aLevel);
    return;
  }
  // An interval open on one side may hold most of the table; a LIKE prefix is narrower as a rule.
  if (!low || !high) {
    ChoosePrefixRange(Context, aLevel);
    if (L.Access == laIndexInterval) return;
  }
  L.Access = laIndexInterval;
  L.KeyField = column;
  L.LowArg = low;
  L.HighArg = high;
  L.IndexName = index;
  L.LowFromLeast = !low && high && IntervalColumnType(column->GetType()) && segment.NullBehaviour == nbTop &&
                   !nxSqlContextSwitch(Context, "$SQL$NO_EXACT_RANGES");
  ExactRangeFactors(Context, L, segment, lowFactor, highFactor);
  if (GetLogging()) Log(Format("Using index %s for a range of table %s", index, DisplayName(L.Table)));
}

void TnxSqlRowBuilder::ExactRangeFactors(TnxSqlContext* Context, TLevel& L, const TnxSqlIndexSegmentInfo& aSegment,
                                         TnxSqlCondFactor* aLowFactor, TnxSqlCondFactor* aHighFactor) {
  L.RangeFactors.clear();
  L.LowExclusive = L.HighExclusive = false;
  const TnxFieldType t = L.KeyField->GetType();
  const bool text = IntervalTextType(t);
  // Integers, whose keys hold their values, and texts of a byte-ordered key; the Nulls first in
  // the index, so that a lower bound leaves them out. Dates are widened (IntervalBoundOf).
  // The switch "$SQL$NO_EXACT_RANGES" tests every comparison again, as the range reads inclusive.
  if (Context->fIteratorData || !(IntervalColumnType(t) || text) || aSegment.NullBehaviour != nbTop ||
      nxSqlContextSwitch(Context, "$SQL$NO_EXACT_RANGES"))
    return;
  const std::int32_t size = text ? L.KeyField->GetSize() : 0;
  // The comparison "column op constant" (either way round, not negated) that set the bound, and
  // its operator.
  auto comparison = [&](TnxSqlCondFactor* f, TnxSqlExprNode* aBound, bool aLow, TnxSqlRelOp& aOp) {
    auto* cp = f ? nxSqlNodeAs<TnxSqlCPSimple>(f->CondPrimary()) : nullptr;
    if (!cp || f->FUnaryNot || cp->UsesNativeComparer() || !aBound || aBound->HasStaticValue(Context) != hsvYes) return false;
    TnxSqlFieldProxy* field = nullptr;
    TnxSqlNode* arg = nullptr;
    bool isNullTest = false;
    if (!f->IsRelationTo(Context, L.Table, field, aOp, arg, isNullTest) || isNullTest || field != L.KeyField ||
        arg != aBound)
      return false;
    TnxSqlFieldProxy* bare = nullptr;
    TnxSqlSimpleExpression* columnSide = arg == cp->SimpleExp2() ? cp->SimpleExp1() : cp->SimpleExp2();
    if (!columnSide || !columnSide->IsField(Context, bare) || bare != field) return false;
    TVariant bound;
    const TVariant v = aBound->GetValue(Context);
    if (!IntervalBoundOf(t, v, aLow, bound, size)) return false;
    // A key may be cut of its trailing blanks: only a bound without one stands exactly between
    // the texts below it and those at or above it (a lower bound never ends with one).
    if (text && (!nxSqlIsTextType(aBound->GetType(Context)) || (!v.AsString().empty() && v.AsString().back() == ' ')))
      return false;
    return true;
  };
  TnxSqlRelOp op = roNone;
  // ">=" is the range's inclusive lower bound; ">" an exclusive one, for integers: a text key cut
  // of its blanks equals the bound while its text is above it.
  if (L.LowArg && comparison(aLowFactor, L.LowArg, true, op) && (op == roGE || (op == roG && !text))) {
    L.RangeFactors.push_back(aLowFactor);
    L.LowExclusive = op == roG;
  }
  // "<" is an exclusive upper bound, "<=" an inclusive one for integers (a text at the bound with
  // blanks after it is above it, its key at it). Without a lower bound the range would begin
  // with the Nulls, which no comparison lets through.
  if ((L.LowArg || L.LowFromLeast) && L.HighArg && aHighFactor != aLowFactor && comparison(aHighFactor, L.HighArg, false, op) &&
      (op == roL || (op == roLE && !text))) {
    L.RangeFactors.push_back(aHighFactor);
    L.HighExclusive = op == roL;
  }
}

void TnxSqlRowBuilder::OrderBySize(TnxSqlContext* Context, std::vector<std::int32_t>& aOrder) {
  const std::size_t n = FSources.size();
  std::vector<TnxSqlCondFactor*> conjuncts;
  TnxSqlCondTerm* term = FCondition->CondTerm(0);
  for (std::int32_t f = 0; f < term->CondFactorCount(); ++f) nxSqlConjunctsOf(term->CondFactor(f), conjuncts);
  // Per factor the sources it reads.
  std::vector<std::vector<bool>> reads;
  for (TnxSqlCondFactor* f : conjuncts) {
    std::vector<bool> r(n, false);
    for (std::size_t s = 0; s < n; ++s) r[s] = f->DependsOn(Context, FSources[s]);
    reads.push_back(std::move(r));
  }
  FTrialConjuncts = &conjuncts;
  FTrialReads = &reads;
  struct TForget {
    TnxSqlRowBuilder* B;
    ~TForget() {
      B->FTrialConjuncts = nullptr;
      B->FTrialReads = nullptr;
    }
  } forget{this};
  std::vector<bool> own(n, false);
  for (const auto& r : reads)
    if (std::count(r.begin(), r.end(), true) == 1) own[static_cast<std::size_t>(std::find(r.begin(), r.end(), true) - r.begin())] = true;
  for (const auto& sf : FSourceFilters) own[static_cast<std::size_t>(sf.first)] = true;
  auto size = [&](std::size_t s) { return FSources[s]->GetRecordCount(); };
  // The rows a source gives per row of the levels placed before it (aPlaced), estimated from the
  // access it would have there and its own filters (LevelRowsEstimate); ties go to the smaller
  // table. The switch "$SQL$NO_ESTIMATED_ORDER" weighs the tables' record counts alone.
  const bool byCounts = nxSqlContextSwitch(Context, "$SQL$NO_ESTIMATED_ORDER");
  struct TWeight {
    std::uint64_t Rows, Records;
    bool operator<(const TWeight& o) const { return Rows != o.Rows ? Rows < o.Rows : Records < o.Records; }
  };
  // The levels placed so far as their trials chose them, with their estimates: the trials of the
  // next level take them as they are instead of choosing their access again.
  std::vector<TLevel> kept;
  std::vector<std::uint64_t> keptRows;
  // A step's candidates in turn; the best so far and its trial's level.
  struct TBest {
    explicit TBest(std::size_t aNone) : Source(aNone) {}
    std::size_t Source;
    TWeight Weight{};
    bool Tried = false;
    TLevel Level;
    std::uint64_t Rows = 0;
    // A merge join chosen for the second level reads the first one through an index.
    bool MergeOuter = false;
    std::string MergeOuterIndex;
  };
  auto consider = [&](const std::vector<std::int32_t>& aPlaced, std::size_t s, bool aWeigh, TBest& aBest) {
    TWeight w{0, size(s)};
    std::uint64_t rows = 0;
    // The kept levels are the order's first ones whenever a step weighs (keep below); were they
    // not, the record counts would weigh.
    const bool estimate = aWeigh && !byCounts && kept.size() == aPlaced.size();
    if (estimate) {
      std::vector<std::int32_t> order = aPlaced;
      order.push_back(static_cast<std::int32_t>(s));
      for (std::size_t o = 0; o < n; ++o)
        if (std::find(order.begin(), order.end(), static_cast<std::int32_t>(o)) == order.end())
          order.push_back(static_cast<std::int32_t>(o));
      rows = TrialLevelRows(Context, order, kept, keptRows);
      w.Rows = rows;
    } else if (aWeigh) {
      w.Rows = size(s);
    }
    if (aBest.Source != n && !(w < aBest.Weight)) return;
    aBest.Source = s;
    aBest.Weight = w;
    aBest.Tried = estimate;
    aBest.Rows = rows;
    if (aBest.Tried) {
      aBest.Level = FLevels[aPlaced.size()];
      aBest.MergeOuter = aPlaced.size() == 1 && FLevels[0].MergeOuter;
      aBest.MergeOuterIndex = aBest.MergeOuter ? FLevels[0].MergeOuterIndex : std::string();
    }
  };
  // The winner joins the kept levels, its trial made where none was and a later step may weigh
  // (so that the kept levels stay the first levels of the order).
  auto keep = [&](const std::vector<std::int32_t>& aPlaced, TBest& aBest) {
    if (byCounts || kept.size() != aPlaced.size() || aPlaced.size() + 1 >= n) return;
    if (!aBest.Tried) {
      if (aPlaced.size() + 2 >= n) return;
      TBest alone(n);
      consider(aPlaced, aBest.Source, true, alone);
      aBest = std::move(alone);
    }
    if (aBest.MergeOuter) {
      kept[0].MergeOuter = true;
      kept[0].MergeOuterIndex = aBest.MergeOuterIndex;
    }
    kept.push_back(std::move(aBest.Level));
    keptRows.push_back(aBest.Rows);
  };
  std::size_t owned = 0;
  for (std::size_t s = 0; s < n; ++s) owned += own[s] ? 1 : 0;
  TBest best(n);
  for (std::size_t s = 0; s < n; ++s)
    if (own[s]) consider({}, s, owned > 1, best);
  // Without a source filtered by itself the order stays as written.
  if (best.Source == n) return;
  const std::size_t first = best.Source;
  std::vector<std::int32_t> order{static_cast<std::int32_t>(first)};
  keep({}, best);
  std::vector<bool> placed(n, false);
  placed[first] = true;
  while (order.size() < n) {
    std::vector<std::size_t> candidates;
    for (std::size_t s = 0; s < n; ++s) {
      if (placed[s]) continue;
      bool tied = false;
      for (const auto& r : reads) {
        if (!r[s]) continue;
        bool others = false, allPlaced = true;
        for (std::size_t o = 0; o < n; ++o)
          if (o != s && r[o]) {
            others = true;
            allPlaced = allPlaced && placed[o];
          }
        tied = tied || (others && allPlaced);
      }
      if (tied) candidates.push_back(s);
    }
    // One candidate needs no estimate.
    TBest step(n);
    for (std::size_t s : candidates) consider(order, s, candidates.size() > 1, step);
    // Nothing ties the rest to the levels so far: they follow in the written order.
    if (step.Source == n)
      for (std::size_t s = 0; s < n && step.Source == n; ++s)
        if (!placed[s]) step.Source = s;
    const std::size_t next = step.Source;
    keep(order, step);
    placed[next] = true;
    order.push_back(static_cast<std::int32_t>(next));
  }
  aOrder = order;
  // The trials' levels are made again by the plan, their estimates kept for it.
  FLevels.clear();
  FLevelRows.clear();
  FOrderedFor = order;
  FOrderedRows = std::move(keptRows);
  FOrderedLevels = std::move(kept);
}

std::uint64_t TnxSqlRowBuilder::TrialLevelRows(TnxSqlContext* Context, const std::vector<std::int32_t>& aOrder,
                                               const std::vector<TLevel>& aKept, const std::vector<std::uint64_t>& aKeptRows) {
  struct TQuiet {
    bool& Flag;
    explicit TQuiet(bool& f) : Flag(f) { Flag = true; }
    ~TQuiet() { Flag = false; }
  } quiet(FTrialPlan);
  PlaceFilters(Context, aOrder, false);
  // The kept levels were placed with the same filters: a filter goes to the last level it reads,
  // which the levels after them do not change.
  const std::size_t level = aKept.size();
  for (std::size_t i = 0; i < level; ++i) FLevels[i] = aKept[i];
  FLevelRows = aKeptRows;
  ChooseAccess(Context, level, true);
  return LevelRowsEstimate(Context, level);
}

std::uint64_t TnxSqlRowBuilder::LevelRowsEstimate(TnxSqlContext* Context, std::size_t aLevel) {
  TLevel& L = FLevels[aLevel];
  const std::uint64_t records = std::max<std::uint64_t>(L.Table->GetRecordCount(), 1);
  auto outerLevelOf = [&](TnxSqlExprNode* e, std::uint64_t& aPartner) {
    bool outer = false;
    for (std::size_t j = 0; j < aLevel; ++j)
      if (e->DependsOn(Context, FLevels[j].Table)) {
        outer = true;
        aPartner = std::max<std::uint64_t>(aPartner, std::max<std::uint64_t>(FLevels[j].Table->GetRecordCount(), 1));
      }
    return outer;
  };
  // The distinct values of a join key are taken as at most those of the partner's column, and
  // those as at most the partner's records (a key that refers to the partner's rows): each outer
  // row then finds the level's records over that many values.
  auto perKey = [&](std::uint64_t aDistinct) {
    return std::max<std::uint64_t>(records / std::max<std::uint64_t>(std::min(records, aDistinct), 1), 1);
  };
  std::uint64_t rows = records;
  std::vector<TnxSqlFieldProxy*> keyFields;
  if (L.Access == laIndexRange) {
    std::uint64_t distinct = 1;
    bool joined = false;
    for (const auto& part : L.KeyParts) {
      keyFields.push_back(part.first);
      std::uint64_t partner = 0;
      if (outerLevelOf(part.second, partner)) {
        joined = true;
        distinct = std::min<std::uint64_t>(distinct * partner, records);
      }
    }
    if (joined) {
      rows = L.Table->IndexFindsOneRecord(L.IndexName, L.KeyParts.size()) ? 1 : perKey(distinct);
    } else {
      const std::int64_t n = CountConstantRange(Context, L);
      if (n >= 0) rows = static_cast<std::uint64_t>(n);
    }
  } else if (L.Access == laIndexInterval) {
    keyFields.push_back(L.KeyField);
    const std::int64_t n = CountConstantRange(Context, L);
    if (n >= 0) rows = static_cast<std::uint64_t>(n);
  } else if (L.Access == laIndexList && !L.ListQuery && !L.ListValues.empty()) {
    // A list of constants: the entries of each value's key range, counted (a value counted twice
    // only makes the estimate larger).
    keyFields.push_back(L.KeyField);
    std::vector<TLevel> values(L.ListValues.size());
    std::vector<TLevel*> each;
    for (std::size_t i = 0; i < values.size(); ++i) {
      values[i].Table = L.Table;
      values[i].Access = laIndexRange;
      values[i].IndexName = L.IndexName;
      values[i].KeyParts.assign(1, {L.KeyField, L.ListValues[i]});
      each.push_back(&values[i]);
    }
    const std::int64_t n = CountConstantRanges(Context, each);
    if (n >= 0) rows = std::min(static_cast<std::uint64_t>(n), records);
  } else if (L.Access == laHash || L.Access == laSorted || L.Access == laMerge) {
    std::uint64_t distinct = 1;
    if (L.Access == laHash) {
      for (const auto& part : L.HashParts) {
        keyFields.push_back(part.Field);
        std::uint64_t partner = 0;
        if (outerLevelOf(part.Arg, partner)) distinct = std::min<std::uint64_t>(distinct * partner, records);
      }
    } else {
      keyFields.push_back(L.KeyField);
      std::uint64_t partner = 0;
      if (L.KeyArg && outerLevelOf(L.KeyArg, partner)) distinct = std::min<std::uint64_t>(partner, records);
    }
    rows = perKey(distinct);
  } else if (L.Access == laHashAny) {
    // The rows of every term's key together (a row two terms find counts twice: an estimate).
    rows = 0;
    for (const TLevel::TAnyKey& k : L.AnyKeys) {
      std::uint64_t partner = 0;
      rows += outerLevelOf(k.Part.Arg, partner) ? perKey(std::min<std::uint64_t>(partner, records)) : perKey(1);
    }
    rows = std::min(rows, records);
  }
  // Each filter of the level's own columns that its access does not apply keeps about half the
  // rows (nothing tells more without statistics).
  for (TnxSqlCondFactor* f : L.Filters) {
    if (std::find(L.KeyFactors.begin(), L.KeyFactors.end(), f) != L.KeyFactors.end()) continue;
    bool other = false;
    for (std::size_t j = 0; j < FLevels.size() && !other; ++j) other = j != aLevel && f->DependsOn(Context, FLevels[j].Table);
    if (other || !f->DependsOn(Context, L.Table)) continue;
    TnxSqlFieldProxy* field = nullptr;
    TnxSqlRelOp op = roNone;
    TnxSqlNode* arg = nullptr;
    bool isNullTest = false;
    if (f->IsRelationTo(Context, L.Table, field, op, arg, isNullTest) &&
        std::find(keyFields.begin(), keyFields.end(), field) != keyFields.end())
      continue;
    rows = std::max<std::uint64_t>(rows / 2, 1);
  }
  return rows;
}

std::uint64_t TnxSqlRowBuilder::OuterRowsEstimate(TnxSqlContext* Context, std::size_t aLevel) {
  std::uint64_t outer = 1;
  for (std::size_t j = 0; j < aLevel; ++j) {
    if (FLevelRows.size() <= j) FLevelRows.resize(j + 1, 0);
    if (FLevelRows[j] == 0) FLevelRows[j] = LevelRowsEstimate(Context, j);
    outer = std::min<std::uint64_t>(outer * FLevelRows[j], 1u << 30);
  }
  return outer;
}

std::int64_t TnxSqlRowBuilder::CountConstantRange(TnxSqlContext* Context, TLevel& L) {
  return CountConstantRanges(Context, {&L});
}

std::int64_t TnxSqlRowBuilder::CountConstantRanges(TnxSqlContext* Context, const std::vector<TLevel*>& aLevels) {
  if (aLevels.empty()) return -1;
  struct TBounds {
    std::vector<TVariant> Low, High;
  };
  std::vector<TBounds> bounds(aLevels.size());
  auto constant = [&](TnxSqlExprNode* e) { return e->HasStaticValue(Context) == hsvYes; };
  for (std::size_t i = 0; i < aLevels.size(); ++i) {
    const TLevel& L = *aLevels[i];
    std::vector<TVariant>& low = bounds[i].Low;
    std::vector<TVariant>& high = bounds[i].High;
    if (L.Table != aLevels[0]->Table || L.IndexName != aLevels[0]->IndexName) return -1;
    if (L.Access == laIndexRange) {
      for (const auto& part : L.KeyParts) {
        if (!constant(part.second)) return -1;
        TVariant v = part.second->GetValue(Context);
        if (v.IsNull() || v.IsEmpty()) return -1;
        low.push_back(v);
      }
      high = low;
    } else if (L.Access == laIndexInterval && !L.TextRange) {
      const TnxFieldType t = L.KeyField->GetType();
      const std::int32_t size = IntervalTextType(t) ? L.KeyField->GetSize() : 0;
      TVariant bound;
      if (L.LowArg && !constant(L.LowArg)) return -1;
      if (L.HighArg && !constant(L.HighArg)) return -1;
      if (L.LowArg && IntervalBoundOf(t, L.LowArg->GetValue(Context), true, bound, size)) low.push_back(bound);
      if (L.HighArg && IntervalBoundOf(t, L.HighArg->GetValue(Context), false, bound, size)) high.push_back(bound);
      if (L.LowFromLeast && low.empty()) low.emplace_back(IntervalLeastOf(t));
    } else {
      return -1;
    }
  }
  TnxSqlTableProxy* table = aLevels[0]->Table;
  const std::string before = table->CurrentIndexName();
  std::int64_t n = 0;
  try {
    // The ranges of one index, counted under one setting of it.
    table->SetIndex(aLevels[0]->IndexName);
    for (std::size_t i = 0; i < aLevels.size() && n >= 0; ++i) {
      const TLevel& L = *aLevels[i];
      const bool interval = L.Access == laIndexInterval;
      table->SetRange(bounds[i].Low, bounds[i].High, static_cast<std::int32_t>(bounds[i].Low.size()),
                      static_cast<std::int32_t>(bounds[i].High.size()), !(interval && L.LowExclusive),
                      !(interval && L.HighExclusive), 0);
      const std::int64_t c = table->CountRangeKeys();
      n = c < 0 ? -1 : n + c;
      table->ClearRange();
    }
  } catch (const Exception&) {
    n = -1;
  }
  TLevel& L = *aLevels[0];
  // Back to the index the table had; one the proxy does not know by name leaves the record order
  // (an index not known yet goes there at once: its name would only be refused).
  try {
    L.Table->SetIndex(before == nxSqlUnknownIndexName ? std::string() : before);
  } catch (const Exception&) {
    try {
      L.Table->SetIndex(std::string());
    } catch (const Exception&) {
    }
  }
  return n;
}

bool TnxSqlRowBuilder::ConstantIntervalOf(TnxSqlContext* Context, std::size_t aLevel, TLevel& aInterval) {
  TLevel& L = FLevels[aLevel];
  auto otherLevel = [&](TnxSqlCondFactor* f) {
    for (std::size_t j = 0; j < FLevels.size(); ++j)
      if (j != aLevel && f->DependsOn(Context, FLevels[j].Table)) return true;
    return false;
  };
  aInterval = TLevel();
  aInterval.Table = L.Table;
  for (TnxSqlCondFactor* f : L.Filters) {
    TnxSqlFieldProxy* field = nullptr;
    TnxSqlExprNode* lo = nullptr;
    TnxSqlExprNode* hi = nullptr;
    if (otherLevel(f) || !IntervalOfFactor(Context, L.Table, f, field, lo, hi)) continue;
    if (field->OwnerTable() != L.Table || !(IntervalColumnType(field->GetType()) || IntervalDateType(field->GetType())))
      continue;
    if ((lo && lo->HasStaticValue(Context) != hsvYes) || (hi && hi->HasStaticValue(Context) != hsvYes)) continue;
    if (aInterval.KeyField && field != aInterval.KeyField) continue;  // the bounds of one column
    if (!aInterval.KeyField) {
      std::vector<std::string> refs;
      if (L.Table->IndexesOnField(field, false, false, true, refs) == 0) continue;
      std::vector<TnxSqlIndexSegmentInfo> segments;
      for (const std::string& r : refs)
        if (AscendingIndexSegments(L.Table, r, segments)) {
          aInterval.IndexName = r;
          break;
        }
      if (aInterval.IndexName.empty()) continue;
      aInterval.KeyField = field;
    }
    if (lo && !aInterval.LowArg) aInterval.LowArg = lo;
    if (hi && !aInterval.HighArg) aInterval.HighArg = hi;
  }
  if (!aInterval.KeyField) return false;
  aInterval.Access = laIndexInterval;
  return true;
}

void TnxSqlRowBuilder::ChooseNarrowerRange(TnxSqlContext* Context, std::size_t aLevel) {
  TLevel& L = FLevels[aLevel];
  // The equality's plan (an index range), kept to go back to: only the parts the interval's
  // choice changes. A copy of the whole level took more of a small statement than its look-up.
  const std::string keyIndex = L.IndexName;
  TnxSqlFieldProxy* const keyField = L.KeyField;
  TnxSqlExprNode* const keyArg = L.KeyArg;
  auto keyParts = std::move(L.KeyParts);
  auto keyPartInts = std::move(L.KeyPartInts);
  auto keyFactors = std::move(L.KeyFactors);
  L.Access = laScan;
  L.KeyParts.clear();
  L.KeyPartInts.clear();
  L.KeyFactors.clear();
  L.TextRange = false;
  L.LowArg = L.HighArg = nullptr;
  ChooseInterval(Context, aLevel);
  // Without an interval to weigh against it the equality's range is not counted: a look-up of one
  // key (a small statement) would pay a count of its entries besides reading them.
  std::int64_t byKey = -1;
  if (L.Access == laIndexInterval) {
    TLevel equality;
    equality.Table = L.Table;
    equality.Access = laIndexRange;
    equality.IndexName = keyIndex;
    equality.KeyField = keyField;
    equality.KeyArg = keyArg;
    equality.KeyParts = keyParts;
    byKey = CountConstantRange(Context, equality);
  }
  const std::int64_t byInterval = byKey > 0 ? CountConstantRange(Context, L) : -1;
  if (L.Access == laIndexInterval && byKey > 0 && byInterval >= 0 && byInterval < byKey) {
    if (GetLogging())
      Log(Format("Using index %s for a range of table %s: %d entries against %d of index %s", L.IndexName,
                 DisplayName(L.Table), static_cast<std::int32_t>(byInterval), static_cast<std::int32_t>(byKey),
                 keyIndex));
    return;
  }
  L.Access = laIndexRange;
  L.IndexName = keyIndex;
  L.KeyField = keyField;
  L.KeyArg = keyArg;
  L.RangeFactors.clear();
  L.LowExclusive = L.HighExclusive = false;
  L.LowFromLeast = false;
  L.KeyParts = std::move(keyParts);
  L.KeyPartInts = std::move(keyPartInts);
  L.KeyFactors = std::move(keyFactors);
  L.TextRange = false;
  L.LowArg = L.HighArg = nullptr;
}

// "column IN (values known before the level is read)" on an integer column with an index reads
// the index at each distinct value of the list, in ascending order; the IN stays among the level's
// filters and decides every row.
bool TnxSqlRowBuilder::ChooseInList(TnxSqlContext* Context, std::size_t aLevel) {
  TLevel& L = FLevels[aLevel];
  auto known = [&](TnxSqlExprNode* e) {
    for (std::size_t j = aLevel; j < FLevels.size(); ++j)
      if (e->DependsOn(Context, FLevels[j].Table)) return false;
    return true;
  };
  // An OR of equalities of one column, (c = 1 OR c = 3 OR (c = 7)): true exactly where the
  // column holds one of the values, whatever the OR makes of the other terms' unknowns.
  std::function<bool(TnxSqlCondExp*, TnxSqlFieldProxy*&, std::vector<TnxSqlExprNode*>&)> termsOfEqualities;
  std::function<bool(TnxSqlCondFactor*, TnxSqlFieldProxy*&, std::vector<TnxSqlExprNode*>&)> orOfEqualities =
      [&](TnxSqlCondFactor* f, TnxSqlFieldProxy*& aField, std::vector<TnxSqlExprNode*>& aValues) {
        TnxSqlFieldProxy* field = nullptr;
        TnxSqlRelOp op = roNone;
        TnxSqlNode* arg = nullptr;
        bool isNullTest = false;
        if (f->IsRelationTo(Context, L.Table, field, op, arg, isNullTest)) {
          auto* e = nxSqlNodeAs<TnxSqlExprNode>(arg);
          if (op != roEQ || isNullTest || !e || !field || (aField && field != aField)) return false;
          aField = field;
          aValues.push_back(e);
          return true;
        }
        auto* s = nxSqlNodeAs<TnxSqlCPSimple>(f->CondPrimary());
        if (f->FUnaryNot || !s || !s->IsBareValue() || !s->SimpleExp1()) return false;
        auto* fc = dynamic_cast<TnxSqlFacCond*>(s->SimpleExp1()->SingleFactor());
        return fc && !fc->FUnaryMinus && termsOfEqualities(fc->CondExp(), aField, aValues);
      };
  termsOfEqualities = [&](TnxSqlCondExp* aCond, TnxSqlFieldProxy*& aField, std::vector<TnxSqlExprNode*>& aValues) {
    if (!aCond || aCond->CondTermCount() == 0) return false;
    for (std::int32_t t = 0; t < aCond->CondTermCount(); ++t) {
      TnxSqlCondTerm* term = aCond->CondTerm(t);
      if (term->CondFactorCount() != 1 || !orOfEqualities(term->CondFactor(0), aField, aValues)) return false;
    }
    return true;
  };
  // A whole condition of several terms (c = 1 OR c = 3) tested at this level, as a factor would be.
  std::vector<TnxSqlCondFactor*> candidates = L.Filters;
  if (L.WholeCondition) candidates.push_back(nullptr);
  for (TnxSqlCondFactor* f : candidates) {
    TnxSqlFieldProxy* field = nullptr;
    TnxSqlRelOp op = roNone;
    TnxSqlNode* arg = nullptr;
    bool isNullTest = false;
    std::vector<TnxSqlExprNode*> values;
    // column IN (query) where the query reads no outer row: its values, read once per run.
    auto* inQuery = f ? dynamic_cast<TnxSqlCPInQuery*>(f->CondPrimary()) : nullptr;
    if (inQuery) {
      TnxSqlFieldProxy* column = nullptr;
      if (f->FUnaryNot || inQuery->FNegated || !inQuery->Query() || !inQuery->SimpleExp() ||
          !inQuery->SimpleExp()->IsField(Context, column) || !column || column->OwnerTable() != L.Table ||
          !IntervalColumnType(column->GetType()) || inQuery->IsCorrelatedSubquery(Context))
        continue;
      // Not a column of an outer query anywhere inside it, nested queries included: its rows
      // would change with the outer row.
      bool outer = false;
      inQuery->Query()->Traverse(
          [&](TnxSqlNode* aNode, void*) {
            auto* ref = dynamic_cast<TnxSqlFieldRef*>(aNode);
            if (!ref || outer) return;
            try {
              outer = ref->IsOuterReference(Context);
            } catch (const Exception&) {
              outer = true;
            }
          },
          nullptr, true);
      for (std::size_t j = 0; j < FLevels.size() && !outer; ++j)
        outer = nxSqlQueryDependsOn(inQuery->Query(), Context, FLevels[j].Table);
      if (outer) continue;
      std::vector<std::string> refs;
      if (L.Table->IndexesOnField(column, false, false, false, refs) == 0) continue;
      L.Access = laIndexList;
      L.KeyField = column;
      L.IndexName = refs[0];
      L.ListText = false;
      L.ListValues.clear();
      L.ListQuery = inQuery;
      if (GetLogging()) Log(Format("Using index %s for the values of a sub-query of table %s", L.IndexName, DisplayName(L.Table)));
      return true;
    }
    if (!f) {
      if (!termsOfEqualities(FCondition, field, values) || values.size() < 2) continue;
    } else if (f->IsRelationTo(Context, L.Table, field, op, arg, isNullTest)) {
      auto* list = dynamic_cast<TnxSqlSimpleExpressionList*>(arg);
      if (op != roInList || isNullTest || !list || list->Count() == 0) continue;
      for (std::int32_t i = 0; i < list->Count(); ++i) values.push_back(list->GetItem(i));
    } else {
      field = nullptr;
      if (!orOfEqualities(f, field, values) || values.size() < 2) continue;
    }
    if (!field || field->OwnerTable() != L.Table) continue;
    // A text column is read at its values' keys where its index orders them by their bytes, as
    // its comparisons do (IntervalTextIndex): then equal texts share a key, and other texts
    // another. Under a collation equal texts may stand under keys apart.
    const bool text = IntervalTextType(field->GetType());
    if (!text && !IntervalColumnType(field->GetType())) continue;
    bool allKnown = true;
    for (TnxSqlExprNode* v : values) allKnown = allKnown && known(v);
    if (!allKnown) continue;
    std::vector<std::string> refs;
    if (L.Table->IndexesOnField(field, false, false, false, refs) == 0) continue;
    std::string index = refs[0];
    if (text) {
      index.clear();
      std::vector<TnxSqlIndexSegmentInfo> segments;
      for (const std::string& r : refs)
        if (AscendingIndexSegments(L.Table, r, segments) && IntervalTextIndex(field, segments[0])) {
          index = r;
          break;
        }
      if (index.empty()) continue;
    }
    L.Access = laIndexList;
    L.KeyField = field;
    L.IndexName = index;
    L.ListText = text;
    L.ListValues = values;
    L.ListQuery = nullptr;
    if (GetLogging()) Log(Format("Using index %s for the values of a list of table %s", L.IndexName, DisplayName(L.Table)));
    return true;
  }
  return false;
}

// "column LIKE 'prefix%'" (case-sensitive, the pattern known before the level is read) reads the
// level through an ascending text index from the prefix to a bound past every text that begins
// with it (LikePrefixBounds); the LIKE stays among the level's filters and decides every row.
void TnxSqlRowBuilder::ChoosePrefixRange(TnxSqlContext* Context, std::size_t aLevel) {
  TLevel& L = FLevels[aLevel];
  for (TnxSqlCondFactor* f : L.Filters) {
    TnxSqlFieldProxy* field = nullptr;
    TnxSqlRelOp op = roNone;
    TnxSqlNode* arg = nullptr;
    bool isNullTest = false;
    if (!f->IsRelationTo(Context, L.Table, field, op, arg, isNullTest)) continue;
    if (op != roBeginsWith || isNullTest || !field || field->OwnerTable() != L.Table || field->IsBlob() ||
        !nxSqlIsTextType(field->GetType()))
      continue;
    auto* e = nxSqlNodeAs<TnxSqlExprNode>(arg);
    if (!e || e->HasStaticValue(Context) != hsvYes) continue;
    TVariant prefix = e->GetValue(Context);
    if (!prefix.IsString()) continue;
    // The range's bounds are compared by the index's own collation: a case-sensitive localized key,
    // or one whose collation is not the column's, serves it like any other (the bounds hold for
    // every strength, and the LIKE decides every row of the range).
    std::vector<std::string> refs;
    if (L.Table->IndexesOnField(field, false, false, false, refs, true) == 0) continue;
    std::vector<TnxSqlIndexSegmentInfo> segments;
    for (const std::string& r : refs) {
      // A text key (case-blind or not) or a plain key of the text column: its locale's collation.
      if (!AscendingIndexSegments(L.Table, r, segments)) continue;
      TnxLocaleDescriptor* loc = segments[0].siLocale;
      std::string lo, hi;
      if (loc && loc->Locale() != 0) {
        const std::uint32_t flags = (segments[0].IgnoreCase ? 0x1u : 0u) | loc->Flags();
        if (!LikePrefixBounds(loc->Locale(), flags, prefix.AsString(), lo, hi)) continue;
      } else {
        // Without a locale 8-bit texts are keyed in byte order (wide ones as their dictionary says:
        // not known here); a case-blind byte order folds letters: no range.
        const TnxFieldType t = field->GetType();
        if (t == nxtWideChar || t == nxtWideString || segments[0].IgnoreCase) continue;
        if (!BytePrefixBounds(prefix.AsString(), lo, hi)) continue;
      }
      L.Access = laIndexInterval;
      L.KeyField = field;
      L.IndexName = r;
      L.TextRange = true;
      L.TextLow = lo;
      L.TextHigh = hi;
      if (GetLogging()) Log(Format("Using index %s for a range of table %s", r, DisplayName(L.Table)));
      return;
    }
  }
}

bool TnxSqlRowBuilder::MergeCandidate(TnxSqlContext* Context, TLevel& L, TnxSqlFieldProxy* aField,
                                      TnxSqlExprNode* aArg, std::string& aInnerIndex, std::string& aOuterIndex) {
  // Only integer keys: their index order is the order of the comparison, with no collation or
  // tolerance that could place equal keys apart.
  auto* outerExpr = nxSqlNodeAs<TnxSqlSimpleExpression>(aArg);
  TnxSqlFieldProxy* outerField = nullptr;
  if (!outerExpr || !outerExpr->IsFieldFrom(Context, FLevels[0].Table, outerField) || !outerField) return false;
  if (outerField->OwnerTable() != FLevels[0].Table || HasBlobs(FLevels[0].Table)) return false;
  if (!nxIsIntegerFieldType(aField->GetType()) || !nxIsIntegerFieldType(outerField->GetType())) return false;
  aInnerIndex = MergeIndexOn(L.Table, aField);
  aOuterIndex = MergeIndexOn(FLevels[0].Table, outerField);
  return !aInnerIndex.empty() && !aOuterIndex.empty();
}

void TnxSqlRowBuilder::MergeReadAhead(TLevel& L) {
  L.MergeAhead = false;
  bool fromStart = !L.MergeStarted;
  L.MergeStarted = true;
  std::int64_t len = L.Table->RecordLen();
  for (bool ok = fromStart ? L.Table->First() : L.Table->Next(); ok; ok = L.Table->Next()) {
    Visited();
    TVariant k = L.KeyField->GetValue(FContext, false, nxtBoolean, true);
    if (k.IsNull() || k.IsEmpty()) continue;  // wherever the index puts nulls, they match nothing
    std::int64_t key = k.AsInt64();
    // Skipping ahead is sound only over ascending keys; anything else would lose rows silently.
    if (L.MergeLastInnerValid && key < L.MergeLastInner)
      throw EnxInternalSQLException(Format("The index %s does not hand over its keys in order", L.IndexName));
    L.MergeLastInner = key;
    L.MergeLastInnerValid = true;
    L.MergeNextKey = key;
    L.MergeNext.Hash = 0;
    L.MergeNext.RecordID = L.Table->GetCurrentRecordID();
    L.MergeNext.Record.assign(L.Table->RecordBuffer(), L.Table->RecordBuffer() + len);
    L.MergeAhead = true;
    return;
  }
}

bool TnxSqlRowBuilder::MergeSeek(TLevel& L, std::int64_t aKey) {
  if (!L.MergeStarted || (L.MergeLastOuterValid && aKey < L.MergeLastOuter)) {
    // The first outer row, or outer rows that came out of key order: the inner walk starts again,
    // which costs time but never rows.
    L.MergeStarted = false;
    L.MergeGroupValid = false;
    L.MergeLastInnerValid = false;
    L.MergeGroup.clear();
    MergeReadAhead(L);
  }
  L.MergeLastOuter = aKey;
  L.MergeLastOuterValid = true;
  if (L.MergeGroupValid && L.MergeGroupKey == aKey) return true;
  L.MergeGroupValid = false;
  L.MergeGroup.clear();
  while (L.MergeAhead && L.MergeNextKey < aKey) MergeReadAhead(L);
  if (!L.MergeAhead || L.MergeNextKey != aKey) return false;
  L.MergeGroupKey = aKey;
  L.MergeGroupValid = true;
  while (L.MergeAhead && L.MergeNextKey == aKey) {
    L.MergeGroup.push_back(std::move(L.MergeNext));
    L.MergeNext = THashEntry{};
    MergeReadAhead(L);
  }
  return true;
}

namespace {

// A 64-bit integer key folded into 32 bits with its bits well mixed (the buckets take the low ones).
std::uint32_t HashOfJoinInt(std::int64_t aKey) {
  std::uint64_t x = static_cast<std::uint64_t>(aKey);
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return static_cast<std::uint32_t>(x);
}

constexpr std::uint32_t kNoKeyedRow = 0xFFFFFFFFu;
// Counting alone: the outer rows' keys counted in one call of the index (more would only hold the
// cache's lock longer and keep more keys in memory).
constexpr std::size_t kGatheredKeys = 1024;

}  // namespace

std::uint32_t TnxSqlRowBuilder::HashOf(const TLevel& L, const TJoinKey& K) const {
  if (L.HashText) return nxSqlHashVariant(K.Text, L.HashLocale);
  return HashOfJoinInt(K.Int);
}

bool TnxSqlRowBuilder::RowKey(TnxSqlContext* Context, TnxSqlFieldProxy* f, bool aInt, TJoinKey& aKey) {
  // Grouped rows read the iterated key and system tables have no record buffer: the general path.
  if (aInt && !(Context && Context->fIteratorData) && !f->IsBlob() &&
      !(f->OwnerTable() && f->OwnerTable()->IsMetaTable())) {
    if (f->IsNull()) return false;
    TnxSqlNumber n;
    if (nxSqlNumberOfField(f->GetType(), f->GetFieldBuffer(), f->FieldBufferLength(), n) &&
        n.Kind == TnxSqlNumber::nkInt) {
      aKey.Int = n.Int;
      return true;
    }
  }
  TVariant v = f->GetValue(Context, false, nxtBoolean, true);
  if (v.IsNull() || v.IsEmpty()) return false;
  if (aInt) aKey.Int = v.AsInt64();
  else aKey.Text = TVariant(nxSqlTrimRightSpaces(v.AsString()));
  return true;
}

bool TnxSqlRowBuilder::ArgKey(TnxSqlContext* Context, TnxSqlExprNode* aArg, bool aInt, TJoinKey& aKey) {
  if (aInt) {
    TnxSqlNumber n;
    if (aArg->HasNumberPath(Context) && aArg->NumberValue(Context, n)) {
      if (n.Kind == TnxSqlNumber::nkNull) return false;
      if (n.Kind == TnxSqlNumber::nkInt) {
        aKey.Int = n.Int;
        return true;
      }
    }
  }
  TVariant v = aArg->GetValue(Context);
  if (v.IsNull() || v.IsEmpty()) return false;
  if (aInt) aKey.Int = v.AsInt64();
  else aKey.Text = TVariant(nxSqlTrimRightSpaces(v.AsString()));
  return true;
}

namespace {
// The hashes of the columns of a key of several columns folded into one.
std::uint32_t HashOfJoinParts(std::uint32_t aSoFar, std::uint32_t aPart) {
  return aSoFar ^ (aPart + 0x9e3779b9u + (aSoFar << 6) + (aSoFar >> 2));
}

// The integer of a column in its record's bytes; false for a null or no record, which equal
// nothing (as the column's value: a null).
bool PlacedJoinInt(const TnxSqlFieldProxy::TRecordPlace* aPlace, TnxFieldType aType, std::int64_t& aInt) {
  const std::uint8_t* rec = *aPlace->Record;
  if (!rec || (rec[aPlace->NullByte] & aPlace->NullMask) != 0) return false;
  aInt = nxSqlRecordInt(aType, rec + aPlace->Offset);
  return true;
}

// An integer column whose value a join may read from its record's bytes: not a BLOB, not a column
// of a system table, nor one read from the iterated key of grouped rows.
const TnxSqlFieldProxy::TRecordPlace* JoinIntPlace(TnxSqlContext* Context, TnxSqlFieldProxy* f) {
  if (!f || (Context && Context->fIteratorData) || f->IsBlob() || !f->OwnerTable() || f->OwnerTable()->IsMetaTable())
    return nullptr;
  const std::int32_t size = nxSqlRecordIntSize(f->GetType());
  if (size == 0) return nullptr;
  const TnxSqlFieldProxy::TRecordPlace* place = f->Place();
  return place && place->Length >= size ? place : nullptr;
}
}  // namespace

bool TnxSqlRowBuilder::SideHash(TnxSqlContext* Context, const TLevel& L, bool aOuter, std::uint32_t& aHash) {
  TJoinKey key;
  if (L.HashParts.empty()) {
    if (!(aOuter ? ArgKey(Context, L.KeyArg, !L.HashText, key) : RowKey(Context, L.KeyField, !L.HashText, key)))
      return false;
    aHash = HashOf(L, key);
    return true;
  }
  for (std::size_t i = 0; i < L.HashParts.size(); ++i) {
    std::uint32_t h;
    if (!PartHash(Context, L.HashParts[i], aOuter, h)) return false;
    aHash = i == 0 ? h : HashOfJoinParts(aHash, h);
  }
  return true;
}

bool TnxSqlRowBuilder::PartHash(TnxSqlContext* Context, const TLevel::THashPart& p, bool aOuter, std::uint32_t& aHash) {
  TJoinKey key;
  if (const auto* place = aOuter ? p.ArgPlace : p.FieldPlace) {
    if (!PlacedJoinInt(place, aOuter ? p.ArgType : p.FieldType, key.Int)) return false;
    aHash = HashOfJoinInt(key.Int);
    return true;
  }
  if (!(aOuter ? ArgKey(Context, p.Arg, !p.Text, key) : RowKey(Context, p.Field, !p.Text, key))) return false;
  aHash = p.Text ? nxSqlHashVariant(key.Text, p.Locale) : HashOfJoinInt(key.Int);
  return true;
}

void TnxSqlRowBuilder::PlaceHashParts(TnxSqlContext* Context, TLevel& L) {
  auto place = [&](TLevel::THashPart& p) {
    p.FieldPlace = p.ArgPlace = nullptr;
    if (p.Text) return;
    if ((p.FieldPlace = JoinIntPlace(Context, p.Field))) p.FieldType = p.Field->GetType();
    // The value a bare column of another table: the outer row's record holds it.
    auto* e = nxSqlNodeAs<TnxSqlSimpleExpression>(p.Arg);
    TnxSqlFieldProxy* f = nullptr;
    if (!e || !e->IsField(Context, f) || !f || f->OwnerTable() == L.Table) return;
    if ((p.ArgPlace = JoinIntPlace(Context, f))) p.ArgType = f->GetType();
  };
  for (TLevel::THashPart& p : L.HashParts) place(p);
  for (TLevel::TAnyKey& k : L.AnyKeys) place(k.Part);
}

void TnxSqlRowBuilder::ClearKeyedRows(TLevel& L) {
  L.KeyedRecords = {};
  L.KeyedIDs = {};
  L.KeyedHashes = {};
  L.HashHeads = {};
  L.HashNext = {};
  L.SortedKeys = {};
  for (TLevel::TAnyKey& k : L.AnyKeys) {
    k.Hashes = {};
    k.Keyed = {};
    k.Heads = {};
    k.Next = {};
  }
  L.AnyRows = {};
  L.KeyedCharge.Release();
}

// A keyed row lent to its table: the table's record buffer points at the row where it lies in the
// block of keyed rows, for as long as the partners of one outer row are visited (copying each
// partner's record cost a cache miss on both ends). The table gets its own buffer back before
// anything may write into it (the null record of an outer join, the next read).
class TnxSqlRowBuilder::TLentKeyedRow {
public:
  explicit TLentKeyedRow(TnxSqlRowBuilder::TLevel& L) : FLevel(L) {}
  ~TLentKeyedRow() {
    if (FOwn) FLevel.Table->SwapRecordBuffer(FOwn);
  }
  TLentKeyedRow(const TLentKeyedRow&) = delete;
  TLentKeyedRow& operator=(const TLentKeyedRow&) = delete;
  void Point(std::size_t aRow) {
    std::uint8_t* rec = FLevel.KeyedRecords.data() + aRow * FLevel.KeyedLen;
    std::uint8_t* was = FLevel.Table->SwapRecordBuffer(rec);
    if (!FOwn) FOwn = was;
    FLevel.Table->ClearNoRecordFlag();
    FLevel.CurrentID = FLevel.KeyedIDs[aRow];
  }

private:
  TnxSqlRowBuilder::TLevel& FLevel;
  std::uint8_t* FOwn = nullptr;
};

void TnxSqlRowBuilder::Refetch(TLevel& L, std::size_t aRow) {
  L.CurrentID = L.KeyedIDs[aRow];
  L.Table->GetRecordByID(L.CurrentID, nxltNoLock);
  L.Table->ClearNoRecordFlag();
}

bool TnxSqlRowBuilder::ReadKeyedRows(TnxSqlContext* Context, TLevel& L, std::int64_t aBytesPerRow,
                                     const std::function<bool(std::size_t Row)>& AddKey) {
  ClearKeyedRows(L);
  const std::size_t len = static_cast<std::size_t>(L.Table->RecordLen());
  L.KeyedLen = len;
  // The table's count sizes the block once (a guess: rows with a null key are left out).
  const std::int64_t expected = std::max<std::int64_t>(L.Table->GetRecordCount(), 0);
  if (expected > 0 && expected * (static_cast<std::int64_t>(len) + aBytesPerRow) <= HashMemoryLimit &&
      L.KeyedCharge.Take(expected * (static_cast<std::int64_t>(len) + aBytesPerRow))) {
    L.KeyedRecords.reserve(static_cast<std::size_t>(expected) * len);
    L.KeyedIDs.reserve(static_cast<std::size_t>(expected));
  }
  std::int64_t bytes = 0;
  if (!L.BuildKey.empty()) {
    std::vector<TVariant> key;
    for (const auto& part : L.BuildKey) {
      TVariant v = part.second->GetValue(Context);
      // A null or an integer the column cannot hold equals none of its values: no row.
      if (v.IsNull() || v.IsEmpty() ||
          (IntervalColumnType(part.first->GetType()) && v.IsOrdinal() && v.VarType() != varBoolean &&
           !IntervalBoundFits(part.first->GetType(), v)))
        return true;
      key.push_back(std::move(v));
    }
    L.Table->SetIndex(L.BuildIndex);
    const auto depth = static_cast<std::int32_t>(key.size());
    L.Table->SetRange(key, key, depth, depth, true, true, 0);
  } else if (L.BuildField) {
    std::vector<TVariant> low, high;
    TVariant bound;
    const TnxFieldType t = L.BuildField->GetType();
    if (L.BuildLow && IntervalBoundOf(t, L.BuildLow->GetValue(Context), true, bound)) low.push_back(bound);
    if (L.BuildHigh && IntervalBoundOf(t, L.BuildHigh->GetValue(Context), false, bound)) high.push_back(bound);
    L.Table->SetIndex(L.BuildIndex);
    L.Table->SetRange(low, high, static_cast<std::int32_t>(low.size()), static_cast<std::int32_t>(high.size()), true,
                      true, 0);
  }
  bool recordOrder = false;
  if (L.BuildKey.empty() && !L.BuildField && RecordOrderScans) {
    // Every record is keyed: read block by block, in the order they are stored, as a scan in no
    // order is (through an index each record costs a look-up of its block).
    try {
      L.Table->SetIndex(std::string());
      recordOrder = true;
    } catch (const EnxSqlDatabaseProxyException&) {
    }
  }
  struct TRangeEnd {
    TLevel& L;
    ~TRangeEnd() {
      if (!L.BuildKey.empty() || L.BuildField) L.Table->ClearRange();
    }
  } rangeEnd{L};
  // False once the rows are past the limits (cleared then).
  bool fits = true;
  auto keep = [&]() -> bool {
    Visited();
    for (TnxSqlCondFactor* f : L.BuildFilters)
      if (f->AsBoolean(Context) != tsbTrue) return true;
    // The chains number rows in 32 bits; the memory limit ends far below that.
    if (L.KeyedIDs.size() >= kNoKeyedRow) {
      ClearKeyedRows(L);
      return fits = false;
    }
    if (!AddKey(L.KeyedIDs.size())) return true;  // a null key equals nothing
    bytes += static_cast<std::int64_t>(len) + aBytesPerRow;
    // The statement's memory is charged a run of rows at a time.
    if (bytes > HashMemoryLimit ||
        (bytes > L.KeyedCharge.Bytes() && !L.KeyedCharge.Take(std::max<std::int64_t>(bytes - L.KeyedCharge.Bytes(), 1 << 16)))) {
      ClearKeyedRows(L);
      return fits = false;
    }
    const std::uint8_t* rec = L.Table->RecordBuffer();
    if (!L.Refetch) L.KeyedRecords.insert(L.KeyedRecords.end(), rec, rec + len);
    L.KeyedIDs.push_back(L.Table->GetCurrentRecordID());
    return true;
  };
  if (recordOrder) {
    // In the order of the records the cursor's own iteration hands them over, in the same order
    // as First and Next without an index but without a move per record (inside a transaction each
    // Next walked to its record's block again and read the clock).
    L.Table->Iterate([&](TnxSqlTableProxy*, void*) { return keep(); }, nullptr, false, true);
  } else {
    for (bool ok = L.Table->First(); ok && fits; ok = L.Table->Next()) keep();
  }
  return fits;
}

bool TnxSqlRowBuilder::BuildHash(TnxSqlContext* Context, TLevel& L) {
  // Per row: the record number, the hash, the chain link and about two bucket heads.
  std::uint32_t h = 0;
  if (!ReadKeyedRows(Context, L, 8 + 4 + 4 + 8, [&](std::size_t) {
        if (!SideHash(Context, L, false, h)) return false;
        L.KeyedHashes.push_back(h);
        return true;
      }))
    return false;
  const std::size_t n = L.KeyedIDs.size();
  std::size_t buckets = 16;
  while (buckets < n) buckets <<= 1;
  L.HashMask = static_cast<std::uint32_t>(buckets - 1);
  L.HashHeads.assign(buckets, kNoKeyedRow);
  L.HashNext.assign(n, kNoKeyedRow);
  // Linked from the last row to the first, so that each chain lists its rows in table order.
  for (std::size_t i = n; i-- > 0;) {
    std::uint32_t& head = L.HashHeads[L.KeyedHashes[i] & L.HashMask];
    L.HashNext[i] = head;
    head = static_cast<std::uint32_t>(i);
  }
  std::string columns;
  for (const TLevel::THashPart& p : L.HashParts) columns += (columns.empty() ? "" : ", ") + p.Field->Name();
  if (GetLogging()) Log(Format("Hash join on table %s: %d rows hashed on (%s)", DisplayName(L.Table), static_cast<std::int32_t>(n),
             columns));
  return true;
}

namespace {
// The OR of a factor that is a parenthesised condition of several terms, not negated; else nil.
TnxSqlCondExp* OrOfFactor(TnxSqlCondFactor* aFactor) {
  auto* s = nxSqlNodeAs<TnxSqlCPSimple>(aFactor->CondPrimary());
  if (aFactor->FUnaryNot || !s || !s->IsBareValue() || !s->SimpleExp1()) return nullptr;
  auto* fc = dynamic_cast<TnxSqlFacCond*>(s->SimpleExp1()->SingleFactor());
  TnxSqlCondExp* inner = fc && !fc->FUnaryMinus ? fc->CondExp() : nullptr;
  return inner && inner->CondTermCount() > 1 ? inner : nullptr;
}

// More terms than this are rarely keys: their hash tables would cost more than a scan saves.
constexpr std::size_t kMostAnyKeys = 16;
}  // namespace

bool TnxSqlRowBuilder::AnyKeysOf(TnxSqlContext* Context, std::size_t aLevel, TnxSqlCondExp* aOr,
                                 std::vector<TLevel::TAnyKey>& aKeys) {
  TLevel& L = FLevels[aLevel];
  for (std::int32_t t = 0; t < aOr->CondTermCount(); ++t) {
    TnxSqlCondTerm* term = aOr->CondTerm(t);
    std::vector<TnxSqlCondFactor*> conjuncts;
    for (std::int32_t f = 0; f < term->CondFactorCount(); ++f) nxSqlConjunctsOf(term->CondFactor(f), conjuncts);
    bool found = false;
    for (TnxSqlCondFactor* c : conjuncts) {
      TnxSqlFieldProxy* field = nullptr;
      TnxSqlRelOp op = roNone;
      TnxSqlNode* arg = nullptr;
      bool isNullTest = false;
      if (c->FUnaryNot || !c->IsRelationTo(Context, L.Table, field, op, arg, isNullTest)) continue;
      if (op != roEQ || isNullTest || !field || field->OwnerTable() != L.Table || field->IsBlob()) continue;
      auto* e = nxSqlNodeAs<TnxSqlExprNode>(arg);
      if (!e || !e->IsDeterministic(Context, true)) continue;
      bool inner = false;
      for (std::size_t j = aLevel; j < FLevels.size() && !inner; ++j) inner = e->DependsOn(Context, FLevels[j].Table);
      if (inner) continue;
      // As the hash join: integers, or texts of comparable collations (no equality with a
      // tolerance).
      const TnxFieldType ft = field->GetType(), at = e->GetType(Context);
      const bool ints = nxIsIntegerFieldType(ft) && nxIsIntegerFieldType(at);
      const bool texts = nxSqlIsTextType(ft) && nxSqlIsTextType(at);
      if (!ints && !texts) continue;
      TnxLocaleDescriptor* use = nullptr;
      if (texts && !nxSqlComparableLocale(field->GetLocaleDesc(), e->GetLocaleDesc(Context), use)) continue;
      TLevel::TAnyKey k;
      k.Part = {field, e, texts, use};
      aKeys.push_back(std::move(k));
      found = true;
      break;
    }
    // A term that is itself an OR of keyed terms: their keys together find its rows.
    for (std::size_t c = 0; c < conjuncts.size() && !found; ++c) {
      TnxSqlCondExp* nested = OrOfFactor(conjuncts[c]);
      const std::size_t mark = aKeys.size();
      if (nested && AnyKeysOf(Context, aLevel, nested, aKeys)) found = true;
      else aKeys.resize(mark);
    }
    if (!found || aKeys.size() > kMostAnyKeys) return false;
  }
  return true;
}

bool TnxSqlRowBuilder::ChooseAnyHash(TnxSqlContext* Context, std::size_t aLevel) {
  TLevel& L = FLevels[aLevel];
  std::vector<TnxSqlCondExp*> ors;
  for (TnxSqlCondFactor* f : L.Filters)
    if (TnxSqlCondExp* e = OrOfFactor(f)) ors.push_back(e);
  if (L.WholeCondition && FCondition && FCondition->CondTermCount() > 1) ors.push_back(FCondition);
  for (TnxSqlCondExp* e : ors) {
    std::vector<TLevel::TAnyKey> keys;
    if (!AnyKeysOf(Context, aLevel, e, keys) || keys.empty()) continue;
    L.AnyKeys = std::move(keys);
    return true;
  }
  L.AnyKeys.clear();
  return false;
}

bool TnxSqlRowBuilder::BuildAnyHash(TnxSqlContext* Context, TLevel& L) {
  const std::size_t terms = L.AnyKeys.size();
  // Per row: the record number, and per term the hash, its null mark, the chain link and about
  // two bucket heads.
  if (!ReadKeyedRows(Context, L, static_cast<std::int64_t>(8 + terms * (4 + 1 + 4 + 8)), [&](std::size_t) {
        bool any = false;
        for (TLevel::TAnyKey& k : L.AnyKeys) {
          std::uint32_t h = 0;
          const bool keyed = PartHash(Context, k.Part, false, h);
          k.Hashes.push_back(keyed ? h : 0);
          k.Keyed.push_back(keyed ? 1 : 0);
          any = any || keyed;
        }
        // A row null in every term's column meets no term: it is not kept.
        if (!any)
          for (TLevel::TAnyKey& k : L.AnyKeys) {
            k.Hashes.pop_back();
            k.Keyed.pop_back();
          }
        return any;
      }))
    return false;
  const std::size_t n = L.KeyedIDs.size();
  std::size_t buckets = 16;
  while (buckets < n) buckets <<= 1;
  std::string columns;
  for (TLevel::TAnyKey& k : L.AnyKeys) {
    k.Mask = static_cast<std::uint32_t>(buckets - 1);
    k.Heads.assign(buckets, kNoKeyedRow);
    k.Next.assign(n, kNoKeyedRow);
    // Linked from the last row to the first, so that each chain lists its rows in table order.
    for (std::size_t i = n; i-- > 0;) {
      if (!k.Keyed[i]) continue;
      std::uint32_t& head = k.Heads[k.Hashes[i] & k.Mask];
      k.Next[i] = head;
      head = static_cast<std::uint32_t>(i);
    }
    columns += (columns.empty() ? "(" : ") or (") + k.Part.Field->Name();
  }
  if (GetLogging()) Log(Format("Hash join on table %s: %d rows hashed on %s)", DisplayName(L.Table), static_cast<std::int32_t>(n),
             columns));
  return true;
}

bool TnxSqlRowBuilder::BuildSorted(TnxSqlContext* Context, TLevel& L) {
  TJoinKey key;
  if (!ReadKeyedRows(Context, L, static_cast<std::int64_t>(8 + 2 * sizeof(std::int64_t)), [&](std::size_t Row) {
        if (!RowKey(Context, L.KeyField, true, key)) return false;
        L.SortedKeys.emplace_back(key.Int, Row);
        return true;
      }))
    return false;
  // Stable: rows of one key keep the table's order.
  std::stable_sort(L.SortedKeys.begin(), L.SortedKeys.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  if (GetLogging()) Log(Format("Sorted join on table %s: %d rows sorted by key", DisplayName(L.Table),
             static_cast<std::int32_t>(L.KeyedIDs.size())));
  return true;
}

namespace {
using TFlatIntSteps = std::vector<TnxSqlFlatIntStep>;

// The value of the steps on a record: aRecord, or where no record is given, the current record of
// each column (false: a column is null, so the value is).
[[gnu::always_inline]] inline bool FlatIntValue(const TFlatIntSteps& aSteps, const std::uint8_t* aRecord,
                                                std::int64_t& aValue) {
  return nxSqlFlatIntStepsValue<false>(aSteps, aRecord, aValue) != 0;
}

// Whether every partial product and sum of the steps stays inside 64 bits for every value the
// columns' types hold: then the steps give exactly what the expression's integer loop gives, which
// leaves an overflow to the general path.
bool FlatIntStepsBounded(const TFlatIntSteps& aSteps) {
  using W = __int128;
  const W lowest = INT64_MIN, highest = INT64_MAX;
  auto inside = [&](W lo, W hi) { return lo >= lowest && hi <= highest; };
  W sumLo = 0, sumHi = 0, prodLo = 0, prodHi = 0;
  for (const auto& s : aSteps) {
    W lo = s.Value, hi = s.Value;
    if (s.Place) {
      switch (s.Type) {
        case nxtByte: lo = 0, hi = UINT8_MAX; break;
        case nxtInt8: lo = INT8_MIN, hi = INT8_MAX; break;
        case nxtWord16: lo = 0, hi = UINT16_MAX; break;
        case nxtInt16: lo = INT16_MIN, hi = INT16_MAX; break;
        case nxtWord32: lo = 0, hi = UINT32_MAX; break;
        case nxtInt32: lo = INT32_MIN, hi = INT32_MAX; break;
        default: lo = INT64_MIN, hi = INT64_MAX; break;
      }
      if (s.Negate) {
        const W negatedLo = -hi;
        hi = -lo;
        lo = negatedLo;
      }
      if (!inside(lo, hi)) return false;
    }
    if (s.FirstOfTerm) {
      prodLo = lo, prodHi = hi;
    } else {
      const W a = prodLo * lo, b = prodLo * hi, c = prodHi * lo, d = prodHi * hi;
      prodLo = std::min({a, b, c, d});
      prodHi = std::max({a, b, c, d});
    }
    if (!inside(prodLo, prodHi)) return false;
    if (!s.LastOfTerm) continue;
    if (s.FirstTerm) sumLo = prodLo, sumHi = prodHi;
    else if (s.Subtract) sumLo -= prodHi, sumHi -= prodLo;
    else sumLo += prodLo, sumHi += prodHi;
    if (!inside(sumLo, sumHi)) return false;
  }
  return true;
}

// The expression as steps over integer columns of aTable's own record (of any table's own record
// where aTable is nil) and integer literals joined by + - and * (what its integer loop computes,
// IntegerNumberValue); false for anything else: a division, another table's or a system table's
// column, a variable, a function, a value that is no integer, or steps that could overflow.
bool FlatIntStepsOf(TnxSqlContext* Context, TnxSqlTableProxy* aTable, TnxSqlSimpleExpression* e, TFlatIntSteps& aSteps) {
  aSteps.clear();
  if (!e || e->TermCount() == 0 || !e->HasNumberPath(Context)) return false;
  for (std::int32_t t = 0; t < e->TermCount(); ++t) {
    TnxSqlTerm* term = e->Term(t);
    const std::int32_t n = term->FactorCount();
    if (n == 0) return false;
    if (t > 0 && term->FAddOp != aoPlus && term->FAddOp != aoMinus) return false;
    for (std::int32_t i = 0; i < n; ++i) {
      TnxSqlFac* f = term->Factor(i);
      if (i > 0 && f->FMulOp != moMul) return false;
      TnxSqlFlatIntStep s;
      s.FirstOfTerm = i == 0;
      s.LastOfTerm = i == n - 1;
      s.FirstTerm = t == 0;
      s.Subtract = t > 0 && term->FAddOp == aoMinus;
      // Only the exact classes, as the integer loop takes them.
      if (typeid(*f) == typeid(TnxSqlFacLit)) {
        const TnxSqlNumber& v = static_cast<TnxSqlFacLit*>(f)->LiteralNumber();
        if (v.Kind != TnxSqlNumber::nkInt) return false;
        s.Value = v.Int;
      } else if (typeid(*f) == typeid(TnxSqlFacColumn)) {
        TnxSqlFieldRef* r = static_cast<TnxSqlFacColumn*>(f)->FieldRef();
        if (!r || !r->TypeKnown() || r->IsLocal() || r->FunctionRef() || r->ExternalIndex() != -1) return false;
        TnxSqlFieldProxy* field = r->GetField(Context, false);
        TnxSqlTableProxy* owner = field ? field->OwnerTable() : nullptr;
        if (!field || field->IsBlob() || !owner || (aTable && owner != aTable) || owner->IsMetaTable()) return false;
        const TnxSqlFieldProxy::TRecordPlace* p = field->Place();
        const TnxFieldType type = field->GetType();
        if (!p || p->Record != owner->RecordBufferSlot() || nxSqlRecordIntSize(type) == 0 ||
            p->Length < nxSqlRecordIntSize(type))
          return false;
        s.Place = p;
        s.NullByte = p->NullByte;
        s.Offset = p->Offset;
        s.NullMask = p->NullMask;
        s.Type = type;
        s.Negate = f->FUnaryMinus;
      } else {
        return false;
      }
      aSteps.push_back(s);
    }
  }
  return FlatIntStepsBounded(aSteps);
}

}  // namespace

bool nxSqlFlatIntStepsOf(TnxSqlContext* Context, TnxSqlTableProxy* aTable, TnxSqlSimpleExpression* e,
                         std::vector<TnxSqlFlatIntStep>& aSteps) {
  return FlatIntStepsOf(Context, aTable, e, aSteps);
}

namespace {

// a <op> b as b <op'> a.
TnxSqlRelOp SwappedRelOp(TnxSqlRelOp aOp) {
  switch (aOp) {
    case roL: return roG;
    case roLE: return roGE;
    case roG: return roL;
    case roGE: return roLE;
    default: return aOp;
  }
}
}  // namespace

void TnxSqlRowBuilder::LayOutChecks(TnxSqlContext* Context, TLevel& L) {
  L.Checks.clear();
  // An index range whose key parts are all integers on both sides.
  L.AllKeyInts = L.Access == laIndexRange && !L.KeyParts.empty() && !Context->fIteratorData &&
                 std::all_of(L.KeyPartInts.begin(), L.KeyPartInts.end(), [](bool b) { return b; });
  L.ProbeInts.assign(L.AllKeyInts ? L.KeyParts.size() : 0, 0);
  L.KeyPartPlaces.assign(L.ProbeInts.size(), nullptr);
  L.KeyPartTypes.assign(L.ProbeInts.size(), nxtBoolean);
  for (std::size_t p = 0; p < L.ProbeInts.size(); ++p) {
    // A bare column of an outer table, an integer stored in its record's bytes.
    auto* e = nxSqlNodeAs<TnxSqlSimpleExpression>(L.KeyParts[p].second);
    TnxSqlFieldProxy* f = nullptr;
    if (!e || !e->IsField(Context, f) || !f || f->IsBlob() || !f->OwnerTable() || f->OwnerTable() == L.Table ||
        f->OwnerTable()->IsMetaTable() || nxSqlRecordIntSize(f->GetType()) == 0)
      continue;
    const TnxSqlFieldProxy::TRecordPlace* place = f->Place();
    if (!place || place->Length < nxSqlRecordIntSize(f->GetType())) continue;
    L.KeyPartPlaces[p] = place;
    L.KeyPartTypes[p] = f->GetType();
  }
  LayOutWalk(L);
  const bool keyed = L.Access == laHash || L.Access == laSorted || L.Access == laHashAny;
  for (TnxSqlCondFactor* f : L.Filters) {
    // Every keyed row passed these when it was keyed; every row of a key range equals its integers.
    if (keyed && std::find(L.BuildFilters.begin(), L.BuildFilters.end(), f) != L.BuildFilters.end()) continue;
    if (L.Access == laIndexRange && std::find(L.KeyFactors.begin(), L.KeyFactors.end(), f) != L.KeyFactors.end())
      continue;
    // Every row of the interval passes these as the range reads it.
    if (L.Access == laIndexInterval && std::find(L.RangeFactors.begin(), L.RangeFactors.end(), f) != L.RangeFactors.end())
      continue;
    TLevel::TCheck c;
    c.Factor = f;
    TnxSqlFieldProxy* field = nullptr;
    TnxSqlRelOp op = roNone;
    TnxSqlNode* arg = nullptr;
    bool isNullTest = false;
    auto* cp = nxSqlNodeAs<TnxSqlCPSimple>(f->CondPrimary());
    // Grouped rows read their values from an iterated key, not from the record.
    if (cp && !Context->fIteratorData && f->IsRelationTo(Context, L.Table, field, op, arg, isNullTest) && !isNullTest &&
        field && field->OwnerTable() == L.Table && op >= roEQ && op <= roNE) {
      // The column side must be the bare column (not its negation), the other a constant integer.
      TnxSqlFieldProxy* bare = nullptr;
      TnxSqlSimpleExpression* columnSide = arg == cp->SimpleExp2() ? cp->SimpleExp1() : cp->SimpleExp2();
      auto* e = nxSqlNodeAs<TnxSqlSimpleExpression>(arg);
      const TnxFieldType t = field->GetType();
      const TnxSqlFieldProxy::TRecordPlace* p = field->Place();
      TnxSqlNumber n;
      TnxSqlFieldProxy* other = nullptr;
      if (columnSide && columnSide->IsField(Context, bare) && bare == field && nxSqlRecordIntSize(t) > 0 && p &&
          p->Length >= nxSqlRecordIntSize(t) && e) {
        if (e->IsField(Context, other) && other && other->OwnerTable() != L.Table) {
          // A bare integer column of another table: compared with its record's integer.
          if (const TnxSqlFieldProxy::TRecordPlace* o = JoinIntPlace(Context, other)) {
            c.Field = field;
            c.Type = t;
            c.Op = op;
            c.Other = o;
            c.OtherType = other->GetType();
          }
        } else if (((e->HasStaticValue(Context) == hsvYes && e->HasNumberPath(Context) && e->NumberValue(Context, n)) ||
                    nxSqlRunConstantNumber(Context, e, n)) &&
                   n.Kind == TnxSqlNumber::nkInt) {
          c.Field = field;
          c.Type = t;
          c.Op = op;
          c.Value = n.Int;
        }
      }
    }
    // Integer arithmetic of the level's columns against a constant integer, either way round.
    if (!c.Field && cp && !f->FUnaryNot && !Context->fIteratorData && cp->FRelOp >= roEQ && cp->FRelOp <= roNE &&
        !cp->UsesNativeComparer() && cp->SimpleExp1() && cp->SimpleExp2()) {
      for (bool swapped : {false, true}) {
        TnxSqlSimpleExpression* expr = swapped ? cp->SimpleExp2() : cp->SimpleExp1();
        TnxSqlSimpleExpression* other = swapped ? cp->SimpleExp1() : cp->SimpleExp2();
        TnxSqlNumber n;
        if (!FlatIntStepsOf(Context, L.Table, expr, c.Steps)) continue;
        if (((other->HasStaticValue(Context) == hsvYes && other->HasNumberPath(Context) && other->NumberValue(Context, n)) ||
             nxSqlRunConstantNumber(Context, other, n)) &&
            n.Kind == TnxSqlNumber::nkInt) {
          c.Op = swapped ? SwappedRelOp(cp->FRelOp) : cp->FRelOp;
          c.Value = n.Int;
          break;
        }
        c.Steps.clear();
      }
    }
    if (!c.Field && c.Steps.empty() && !Context->fIteratorData) LayOutTextCheck(Context, L, f, c);
    L.Checks.push_back(c);
  }
  // A whole condition that is an OR of a text column's equalities is decided as one check.
  L.WholeChecked = false;
  if (L.WholeCondition && FCondition && !Context->fIteratorData) {
    TLevel::TCheck c;
    if (LayOutTextCheck(Context, L, nullptr, c)) {
      L.Checks.push_back(std::move(c));
      L.WholeChecked = true;
    }
  }
}

bool TnxSqlRowBuilder::LayOutTextCheck(TnxSqlContext* Context, TLevel& L, TnxSqlCondFactor* aFactor, TLevel::TCheck& c) {
  TnxSqlFieldProxy* field = nullptr;
  std::vector<std::string> texts;
  const bool found = aFactor ? nxSqlByteTextsOf(Context, aFactor, field, texts)
                             : nxSqlByteTextsOfCondition(Context, FCondition, field, texts);
  if (!found || !field || field->OwnerTable() != L.Table) return false;
  const TnxSqlFieldProxy::TRecordPlace* p = field->Place();
  if (!p || p->Length <= 0) return false;
  c.IsText = true;
  c.TextRecord = p->Record;
  c.Text.NullByte = p->NullByte;
  c.Text.NullMask = p->NullMask;
  c.Text.Offset = p->Offset;
  c.Text.Length = p->Length;
  c.Text.Short = field->GetType() == nxtShortString;
  // A text longer than the column holds equals none of its values.
  const auto room = static_cast<std::size_t>(p->Length) - (c.Text.Short ? 1 : 0);
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  for (std::string& t : texts)
    if (t.size() <= room) c.Text.Texts.push_back(std::move(t));
  return true;
}

bool TnxSqlRowBuilder::Positioned(std::size_t aLevel) {
  TLevel& L = FLevels[aLevel];
  for (const TLevel::TCheck& c : L.Checks) {
    if (c.IsText) {
      // Null (or no record) is unknown against every text: the row is left out.
      const std::uint8_t* rec = *c.TextRecord;
      if (!rec || !c.Text.Holds(rec)) return false;
      continue;
    }
    if (!c.Steps.empty()) {
      // Null is unknown against the constant: the row is left out.
      std::int64_t v;
      if (!FlatIntValue(c.Steps, nullptr, v) || !nxSqlIntRelationHolds(c.Op, v, c.Value)) return false;
      continue;
    }
    if (c.Field) {
      if (const TnxSqlFieldProxy::TRecordPlace* p = c.Field->Place()) {
        // Null (or no record) is unknown against any constant: the row is left out.
        const std::uint8_t* rec = *p->Record;
        if (!rec || (rec[p->NullByte] & p->NullMask) != 0) return false;
        std::int64_t other = c.Value;
        if (c.Other && !PlacedJoinInt(c.Other, c.OtherType, other)) return false;
        if (!nxSqlIntRelationHolds(c.Op, nxSqlRecordInt(c.Type, rec + p->Offset), other)) return false;
        continue;
      }
    }
    if (c.Factor->AsBoolean(FContext) != tsbTrue) return false;
  }
  if (L.WholeCondition && !L.WholeChecked && FCondition->AsBoolean(FContext) != tsbTrue) return false;
  return true;
}

bool TnxSqlRowBuilder::Emit() {
  if (RowCount) {
    ++*RowCount;
    return true;
  }
  if (!FRow()) {
    FStopped = true;
    return false;
  }
  return true;
}

void TnxSqlRowBuilder::AddCountedRows(std::int64_t aCount) {
  RecordsVisited += aCount;
  FContext->RecordsRead += aCount;
  *RowCount += aCount;
}

void TnxSqlRowBuilder::CountOneIntKey(TLevel& L, const std::int64_t* aKey) {
  const auto depth = static_cast<std::int32_t>(L.KeyParts.size());
  if (!L.Table->SetRangeInts(aKey, depth)) {
    std::vector<TVariant>& key = L.ProbeKey;
    key.assign(aKey, aKey + depth);
    if (key.size() == 1) L.Table->SetRange1(key[0]);
    else L.Table->SetRange(key, key, depth, depth, true, true, 0);
  }
  const std::int64_t n = L.Table->CountRangeKeys();
  if (n >= 0) {
    L.KeysCounted = true;
  } else {
    // Each record of the range a row of the join, as the walk of a look-up makes them.
    for (bool ok = L.Table->First(); ok; ok = L.Table->Next()) {
      Visited();
      ++*RowCount;
    }
    return;
  }
  AddCountedRows(n);
}

void TnxSqlRowBuilder::CountGatheredKeys(TLevel& L) {
  const std::size_t depth = L.KeyParts.size();
  if (L.GatheredKeys.empty() || depth == 0) return;
  const std::size_t count = L.GatheredKeys.size() / depth;
  const std::int64_t* keys = L.GatheredKeys.data();
  // In key order, the next key mostly lies on the leaf of the one before.
  std::vector<std::uint32_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = static_cast<std::uint32_t>(i);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return std::lexicographical_compare(keys + a * depth, keys + (a + 1) * depth, keys + b * depth,
                                        keys + (b + 1) * depth);
  });
  std::vector<std::int64_t> sorted(count * depth);
  for (std::size_t i = 0; i < count; ++i)
    std::copy(keys + order[i] * depth, keys + (order[i] + 1) * depth, sorted.begin() + static_cast<std::ptrdiff_t>(i * depth));
  L.GatheredKeys.clear();
  const std::int64_t n = L.Table->CountKeysInts(sorted.data(), static_cast<std::int32_t>(depth), count);
  if (n >= 0) {
    L.KeysCounted = true;
    AddCountedRows(n);
    return;
  }
  // The index counts no keys so: each one's range is counted, and so are the keys that follow.
  L.GatherRefused = true;
  for (std::size_t i = 0; i < count; ++i) CountOneIntKey(L, sorted.data() + i * depth);
}

namespace {
// Look-ups the walk answers by reading on at most this many entries past the key before it
// searches: each entry read costs its record, a search from the kept leaf about as much as
// sixteen of them.
constexpr std::int32_t kWalkSkip = 16;
// Integer keys of aCount parts compared in order: below 0, 0 or above 0.
int CompareWalkKeys(const std::int64_t* a, const std::int64_t* b, std::size_t aCount) {
  for (std::size_t i = 0; i < aCount; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}
}  // namespace

void TnxSqlRowBuilder::LayOutWalk(TLevel& L) {
  L.WalkOff = true;
  L.Walking = false;
  L.WalkAtEnd = false;
  L.WalkHaveLast = false;
  L.WalkRising = 0;
  L.WalkServed = 0;
  L.WalkMissed = 0;
  L.WalkPlaces.clear();
  L.WalkTypes.clear();
  L.WalkAheadRecord.clear();
  // The outermost level looks up one key a run.
  if (&L == &FLevels.front() || !L.AllKeyInts || L.Access != laIndexRange || !L.Table->RecordBuffer() || L.Table->IsMetaTable() ||
      L.Table->HasExternalIndices() || L.Table->HoldsRecords() || HasBlobs(L.Table))
    return;
  // The entries must come in the order of the integers of the key's columns: ascending segments.
  std::vector<TnxSqlIndexSegmentInfo> segments;
  if (!AscendingIndexSegments(L.Table, L.IndexName, segments) || segments.size() < L.KeyParts.size()) return;
  for (std::size_t p = 0; p < L.KeyParts.size(); ++p) {
    if (!segments[p].Ascending) return;
    TnxSqlFieldProxy* f = L.KeyParts[p].first;
    const TnxSqlFieldProxy::TRecordPlace* place = JoinIntPlace(FContext, f);
    if (!place || place->Record != L.Table->RecordBufferSlot()) {
      L.WalkPlaces.clear();
      L.WalkTypes.clear();
      return;
    }
    L.WalkPlaces.push_back(place);
    L.WalkTypes.push_back(f->GetType());
  }
  L.WalkLast.assign(L.KeyParts.size(), 0);
  L.WalkAheadKey.assign(L.KeyParts.size(), 0);
  L.WalkReadKey.assign(L.KeyParts.size(), 0);
  L.WalkOff = false;
}

bool TnxSqlRowBuilder::ReadWalkKey(TLevel& L) {
  for (std::size_t p = 0; p < L.WalkPlaces.size(); ++p)
    if (!PlacedJoinInt(L.WalkPlaces[p], L.WalkTypes[p], L.WalkReadKey[p])) return false;
  return true;
}

bool TnxSqlRowBuilder::WalkGroup(TLevel& L, const std::function<bool()>& aRow) {
  const std::size_t depth = L.ProbeInts.size();
  while (aRow()) {
    if (!L.Table->Next()) {
      L.WalkAtEnd = true;
      return true;
    }
    // An entry with a null part equals no key; where it stands the walk cannot tell the keys that
    // follow: the next look-up searches.
    if (!ReadWalkKey(L)) {
      L.Walking = false;
      return true;
    }
    const int c = CompareWalkKeys(L.WalkReadKey.data(), L.ProbeInts.data(), depth);
    if (c != 0) {
      if (c < 0) {
        L.Walking = false;
      } else {
        L.WalkAheadKey = L.WalkReadKey;
        const std::uint8_t* rec = L.Table->RecordBuffer();
        L.WalkAheadRecord.assign(rec, rec + L.Table->RecordLen());
      }
      return true;
    }
  }
  // Stopped inside the key's rows: the cursor stands on no entry the walk knows.
  L.Walking = false;
  return false;
}

bool TnxSqlRowBuilder::WalkLookUp(TLevel& L, const std::function<bool()>& aRow, bool& aGo) {
  const std::size_t depth = L.ProbeInts.size();
  const std::int64_t* key = L.ProbeInts.data();
  const int rel = L.WalkHaveLast ? CompareWalkKeys(key, L.WalkLast.data(), depth) : -1;
  L.WalkRising = rel >= 0 ? L.WalkRising + 1 : 0;
  std::copy(key, key + depth, L.WalkLast.begin());
  L.WalkHaveLast = true;
  if (L.Walking && rel > 0) {
    // Every entry before the one the walk stands on has a key below the last one looked up, so
    // below this one too.
    if (L.WalkAtEnd) {
      ++L.WalkServed;
      return true;
    }
    int c = CompareWalkKeys(L.WalkAheadKey.data(), key, depth);
    bool inBuffer = false;
    for (std::int32_t skipped = 0; c < 0 && skipped < kWalkSkip && L.Walking; ++skipped) {
      if (!L.Table->Next()) {
        L.WalkAtEnd = true;
        ++L.WalkServed;
        return true;
      }
      Visited();
      inBuffer = true;
      if (!ReadWalkKey(L)) {
        L.Walking = false;
        break;
      }
      if (CompareWalkKeys(L.WalkReadKey.data(), L.WalkAheadKey.data(), depth) < 0) {
        L.Walking = false;
        break;
      }
      L.WalkAheadKey = L.WalkReadKey;
      c = CompareWalkKeys(L.WalkAheadKey.data(), key, depth);
    }
    if (L.Walking && c >= 0) {
      ++L.WalkServed;
      if (c > 0) {
        // No entry of this key: the one read stays the next entry.
        if (inBuffer) {
          const std::uint8_t* rec = L.Table->RecordBuffer();
          L.WalkAheadRecord.assign(rec, rec + L.Table->RecordLen());
        }
        return true;
      }
      if (!inBuffer) {
        std::memcpy(L.Table->RecordBuffer(), L.WalkAheadRecord.data(), L.WalkAheadRecord.size());
        L.Table->ClearNoRecordFlag();
      }
      aGo = WalkGroup(L, aRow);
      return true;
    }
    L.Walking = false;
    ++L.WalkMissed;
  } else if (L.Walking) {
    // A key below or equal to the last one: the walk has passed its entries.
    L.Walking = false;
  }
  // Keys that lie too far apart for the walk: their own ranges for the rest of the run.
  if (L.WalkMissed > L.WalkServed + 4) {
    L.WalkOff = true;
    return false;
  }
  // A search either way: a walk only where the keys have been rising, else the key's own range
  // (whose read-ahead stops at its end).
  if (L.WalkRising < 2 && L.WalkServed <= L.WalkMissed) return false;
  std::vector<TVariant>& low = L.ProbeKey;
  low.clear();
  for (std::size_t p = 0; p < depth; ++p) low.emplace_back(key[p]);
  static const std::vector<TVariant> kOpen;
  L.Table->SetRange(low, kOpen, static_cast<std::int32_t>(depth), 0, true, true, 0);
  L.Walking = true;
  L.WalkAtEnd = false;
  if (!L.Table->First()) {
    L.WalkAtEnd = true;
    return true;
  }
  if (!ReadWalkKey(L)) {
    L.Walking = false;
    return true;
  }
  const int c = CompareWalkKeys(L.WalkReadKey.data(), key, depth);
  if (c < 0) {
    // The range gave an entry below its start: the key's own range decides.
    L.Walking = false;
    L.WalkOff = true;
    return false;
  }
  if (c > 0) {
    L.WalkAheadKey = L.WalkReadKey;
    const std::uint8_t* rec = L.Table->RecordBuffer();
    L.WalkAheadRecord.assign(rec, rec + L.Table->RecordLen());
    return true;
  }
  aGo = WalkGroup(L, aRow);
  return true;
}

bool TnxSqlRowBuilder::CanProbeInKeyOrder() const {
  if (!ProbesInKeyOrder || !ProbeBatchEnd || FLevels.size() != 2 || FStream || RowCount || FTrackMatches ||
      FContext->fIteratorData)
    return false;
  const TLevel& outer = FLevels[0];
  const TLevel& inner = FLevels[1];
  if (outer.Access != laScan || outer.Ordered || outer.MergeOuter || !outer.Table->RecordBuffer() ||
      inner.Access != laIndexRange || !inner.AllKeyInts || inner.KeyParts.empty() ||
      inner.KeyPartPlaces.size() != inner.KeyParts.size())
    return false;
  // Every part of the key read from the outer record's bytes: the record put back into its buffer
  // gives the look-up the same key as when it was read.
  for (std::size_t p = 0; p < inner.KeyParts.size(); ++p)
    if (!inner.KeyPartInts[p] || !inner.KeyPartPlaces[p] ||
        inner.KeyPartPlaces[p]->Record != outer.Table->RecordBufferSlot())
      return false;
  return true;
}

bool TnxSqlRowBuilder::RunProbesInKeyOrder() {
  // Outer rows held at once: enough for most rows of a leaf to meet their neighbours, and a bound
  // on the memory of a long scan.
  constexpr std::size_t kProbeBatch = 8192;
  TLevel& outer = FLevels[0];
  const TLevel& inner = FLevels[1];
  FProbedInKeyOrder = true;
  const auto len = static_cast<std::size_t>(outer.Table->RecordLen());
  // Per outer row: whether a part of its key is null (it finds no partner), then the parts.
  const std::size_t width = inner.KeyParts.size() + 1;
  std::vector<std::uint8_t> records;
  std::vector<std::int64_t> keys;
  std::vector<std::uint32_t> order;
  std::size_t before = 0;
  auto flush = [&]() -> bool {
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      const std::int64_t* ka = keys.data() + a * width;
      const std::int64_t* kb = keys.data() + b * width;
      return std::lexicographical_compare(ka, ka + width, kb, kb + width);
    });
    for (std::uint32_t i : order) {
      std::memcpy(outer.Table->RecordBuffer(), records.data() + i * len, len);
      outer.Table->ClearNoRecordFlag();
      ProbeRowNumber = before + i;
      if (!RunLevel(1)) return false;
    }
    before += order.size();
    records.clear();
    keys.clear();
    order.clear();
    if (!ProbeBatchEnd()) {
      FStopped = true;
      return false;
    }
    return true;
  };
  bool go = true;
  outer.Table->Iterate(
      [&](TnxSqlTableProxy*, void*) {
        Visited();
        if (!Positioned(0)) return true;
        const std::uint8_t* rec = outer.Table->RecordBuffer();
        records.insert(records.end(), rec, rec + len);
        const std::size_t k = keys.size();
        keys.resize(k + width, 0);
        for (std::size_t p = 0; p < inner.KeyParts.size(); ++p) {
          const TnxSqlFieldProxy::TRecordPlace* place = inner.KeyPartPlaces[p];
          if ((rec[place->NullByte] & place->NullMask) != 0) {
            keys[k] = 1;
            break;
          }
          keys[k + 1 + p] = nxSqlRecordInt(inner.KeyPartTypes[p], rec + place->Offset);
        }
        order.push_back(static_cast<std::uint32_t>(order.size()));
        if (order.size() >= kProbeBatch) go = flush();
        return go;
      },
      nullptr, false, true);
  if (go && !order.empty()) go = flush();
  return go;
}

bool TnxSqlRowBuilder::RunLevel(std::size_t aLevel) {
  TLevel& L = FLevels[aLevel];
  bool last = aLevel + 1 == FLevels.size();
  bool matched = false;
  // Anti-join: the first partner settles the outer row (no row is made for it); the read of this
  // level stops there, the run goes on.
  bool settled = false;
  auto onRow = [&]() -> bool {
    Visited();
    if (!Positioned(aLevel)) return true;
    if (!last) return RunLevel(aLevel + 1);
    matched = true;
    if (FAntiJoin) {
      settled = true;
      return false;
    }
    if (FTrackMatches) FMatched.push_back(L.CurrentID);
    return Emit();
  };
  bool go = true;
  // The only source of rows the owner stops after, every record it reads a row (no condition left
  // to turn records away): reading ahead past them is wasted.
  const bool bounded = FLevels.size() == 1 && L.Checks.empty() && !L.WholeCondition &&
                       (L.Access == laScan ? L.Ordered && !OrderReversed
                                           : L.Access == laIndexRange || L.Access == laIndexInterval);
  if (bounded) {
    std::int64_t limit = RowLimitInOrder && SortedState == ssUnordered ? -1 : RowLimit;
    // An equality on every column of a unique index finds one record at most: nothing is read
    // ahead past it.
    if (L.Access == laIndexRange && (limit < 0 || limit > 1) && L.Table->IndexFindsOneRecord(L.IndexName, L.KeyParts.size()))
      limit = 1;
    L.Table->LimitReadAhead(limit);
  }
  // A filter of the outer rows alone that is not true leaves this level without a row: nothing
  // is read for it (the outer row of an outer join is completed with nulls below).
  bool readLevel = true;
  for (TnxSqlCondFactor* f : L.OuterOnly)
    if (f->AsBoolean(FContext) != tsbTrue) {
      readLevel = false;
      break;
    }
  // A row the owner stopped at is the last one read: the step past it would cost a read of the
  // index (and a read-ahead) for a record nobody takes.
  if (readLevel) switch (L.Access) {
    case laScan:
      if (aLevel == 0 && CanProbeInKeyOrder()) {
        go = RunProbesInKeyOrder();
      } else if (FStream) {
        FStream(FContext, [&]() { return go = onRow(); });
      } else if (L.Ordered && OrderReversed) {
        bool ok = true;
        if (TnxSqlFieldProxy* key = OrderNullsFirst) {
          for (ok = L.Table->First(); ok && go && key->IsNull(); ok = go && L.Table->Next()) go = onRow();
          // The first record with a value ends the nulls: the values follow from the end back to it.
          if (ok && go)
            for (ok = L.Table->Last(); ok && go && !key->IsNull(); ok = go && L.Table->Prior()) go = onRow();
        } else {
          for (ok = L.Table->Last(); ok && go; ok = go && L.Table->Prior()) go = onRow();
        }
      } else if ((FTrackMatches && last) || L.Ordered || L.MergeOuter) {
        for (bool ok = L.Table->First(); ok && go; ok = go && L.Table->Next()) {
          if (FTrackMatches && last) L.CurrentID = L.Table->GetCurrentRecordID();
          go = onRow();
        }
      } else if (aLevel == 0 && ScanByBytes(L, [&]() { return last ? Emit() : RunLevel(aLevel + 1); }, go)) {
        // Decided on the records' bytes as the cursor read them in runs.
      } else {
        // The cursor's own iteration hands the records over without a move per record.
        L.Table->Iterate([&](TnxSqlTableProxy*, void*) { return go = onRow(); }, nullptr, false, true);
      }
      break;
    case laIndexRange: {
      std::vector<TVariant>& key = L.ProbeKey;
      key.clear();
      bool none = false;
      const bool ints = L.AllKeyInts && !FContext->fIteratorData;
      for (std::size_t p = 0; p < L.KeyParts.size(); ++p) {
        const auto& part = L.KeyParts[p];
        // An integer is taken on the typed path, without the expression's variants; an outer
        // integer column read bare, from its record's bytes.
        TJoinKey k;
        if (L.KeyPartInts[p]) {
          if (const TnxSqlFieldProxy::TRecordPlace* place = ints ? L.KeyPartPlaces[p] : nullptr) {
            const std::uint8_t* rec = *place->Record;
            if (!rec || (rec[place->NullByte] & place->NullMask) != 0) {
              none = true;
              break;
            }
            k.Int = nxSqlRecordInt(L.KeyPartTypes[p], rec + place->Offset);
          } else if (!ArgKey(FContext, part.second, true, k)) {
            none = true;
            break;
          }
          if (!nxSqlRecordIntFits(part.first->GetType(), k.Int)) {
            none = true;
            break;
          }
          if (ints) L.ProbeInts[p] = k.Int;
          else key.emplace_back(k.Int);
          continue;
        }
        TVariant v = part.second->GetValue(FContext);
        // A null equals nothing; an integer outside an integer column's range equals none of its
        // values (as a key it would be refused as out of range).
        if (v.IsNull() || v.IsEmpty() ||
            (IntervalColumnType(part.first->GetType()) && v.IsOrdinal() && v.VarType() != varBoolean &&
             !IntervalBoundFits(part.first->GetType(), v))) {
          none = true;
          break;
        }
        key.push_back(std::move(v));
      }
      if (none) break;
      // Counting alone, each outer row's partners counted and nothing else: the key waits to be
      // counted with those of the rows that follow, in one call of the index.
      if (ints && last && RowCount && !L.GatherRefused && L.Checks.empty() && !L.WholeCondition && !FTrackMatches &&
          !FAntiJoin && !FOuterCompletion) {
        L.GatheredKeys.insert(L.GatheredKeys.end(), L.ProbeInts.begin(), L.ProbeInts.end());
        if (L.GatheredKeys.size() >= kGatheredKeys * L.KeyParts.size()) CountGatheredKeys(L);
        break;
      }
      if (ints && !L.WalkOff && !RowCount && !FTrackMatches) {
        const std::function<bool()> row = [&onRow]() { return onRow(); };
        if (WalkLookUp(L, row, go)) break;
      }
      // The integers straight into the key's record, where the index's columns take them so.
      if (!ints || !L.Table->SetRangeInts(L.ProbeInts.data(), static_cast<std::int32_t>(L.ProbeInts.size()))) {
        if (ints)
          for (std::int64_t v : L.ProbeInts) key.emplace_back(v);
        if (key.size() == 1) {
          L.Table->SetRange1(key[0]);
        } else {
          const auto depth = static_cast<std::int32_t>(key.size());
          L.Table->SetRange(key, key, depth, depth, true, true, 0);
        }
      }
      // Counting alone, with every row of the range a row of the join: its entries are counted.
      if (last && RowCount && L.Checks.empty() && !L.WholeCondition && !FTrackMatches && !FAntiJoin) {
        const std::int64_t n = L.Table->CountRangeKeys();
        if (n >= 0) {
          L.KeysCounted = true;
          RecordsVisited += n;
          FContext->RecordsRead += n;
          *RowCount += n;
          matched = n > 0;
          break;
        }
      }
      for (bool ok = L.Table->First(); ok && go; ok = go && L.Table->Next()) {
        if (FTrackMatches && last) L.CurrentID = L.Table->GetCurrentRecordID();
        go = onRow();
      }
      break;
    }
    case laIndexList: {
      // Each value once, so that no row is read twice; a null or a value the column cannot hold
      // equals none of its values.
      // A value that is no integer (a text, a fraction) may still equal some: the whole index is
      // read then, and the IN decides.
      std::vector<std::int64_t> keys;
      std::vector<std::string> texts;
      bool whole = false;
      const std::int32_t size = L.ListText ? L.KeyField->GetSize() : 0;
      auto take = [&](const TVariant& v) {
        if (v.IsNull() || v.IsEmpty()) return;
        if (L.ListText) {
          // Printable ASCII, whose bytes the key holds as they stand, whole: an empty text, a
          // trailing blank (which a key may be cut of) and any other text read the whole index.
          const std::string t = v.IsString() ? v.AsString() : std::string();
          if (t.empty() || t.back() == ' ' || t.size() + 1 > static_cast<std::size_t>(size) ||
              !std::all_of(t.begin(), t.end(), [](char c) {
                return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) <= 0x7e;
              }))
            whole = true;
          else texts.push_back(t);
          return;
        }
        if (!v.IsOrdinal() || v.VarType() == varBoolean) whole = true;
        if (!IntervalBoundFits(L.KeyField->GetType(), v)) return;
        keys.push_back(v.AsInt64());
      };
      if (L.ListQuery) {
        TnxSqlTableProxy* rows = L.ListQuery->Query()->GetResultTable(FContext, true);
        if (rows && rows->FieldCount() > 0)
          for (bool ok = rows->First(); ok && !whole; ok = rows->Next()) take(rows->FieldNC(0)->GetValue());
      } else {
        for (TnxSqlExprNode* e : L.ListValues) take(e->GetValue(FContext));
      }
      std::sort(keys.begin(), keys.end());
      keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
      std::sort(texts.begin(), texts.end());
      texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
      // More values than a few per cent of the table: one pass over it costs less than a look-up
      // per value.
      if (L.ListQuery && keys.size() > std::max<std::size_t>(16, L.Table->GetRecordCount() / 16)) whole = true;
      if (whole) {
        L.Table->ClearRange();
        for (bool ok = L.Table->First(); ok && go; ok = go && L.Table->Next()) {
          if (FTrackMatches && last) L.CurrentID = L.Table->GetCurrentRecordID();
          go = onRow();
        }
        break;
      }
      for (std::size_t k = 0; k < texts.size() && go; ++k) {
        L.Table->SetRange1(TVariant(texts[k]));
        for (bool ok = L.Table->First(); ok && go; ok = go && L.Table->Next()) {
          if (FTrackMatches && last) L.CurrentID = L.Table->GetCurrentRecordID();
          go = onRow();
        }
      }
      for (std::size_t k = 0; k < keys.size() && go; ++k) {
        L.Table->SetRange1(TVariant(keys[k]));
        for (bool ok = L.Table->First(); ok && go; ok = go && L.Table->Next()) {
          if (FTrackMatches && last) L.CurrentID = L.Table->GetCurrentRecordID();
          go = onRow();
        }
      }
      break;
    }
    case laIndexInterval: {
      std::vector<TVariant> low, high;
      const TnxFieldType t = L.KeyField->GetType();
      if (L.TextRange) {
        low.emplace_back(L.TextLow);
        high.emplace_back(L.TextHigh);
      }
      TVariant bound;
      const std::int32_t size = IntervalTextType(t) ? L.KeyField->GetSize() : 0;
      if (L.LowArg && IntervalBoundOf(t, L.LowArg->GetValue(FContext), true, bound, size)) low.push_back(bound);
      if (L.HighArg && IntervalBoundOf(t, L.HighArg->GetValue(FContext), false, bound, size)) high.push_back(bound);
      if (L.LowFromLeast && low.empty()) low.emplace_back(IntervalLeastOf(t));
      L.Table->SetRange(low, high, static_cast<std::int32_t>(low.size()), static_cast<std::int32_t>(high.size()),
                        !L.LowExclusive, !L.HighExclusive, 0);
      for (bool ok = L.Table->First(); ok && go; ok = go && L.Table->Next()) {
        if (FTrackMatches && last) L.CurrentID = L.Table->GetCurrentRecordID();
        go = onRow();
      }
      break;
    }
    case laHash: {
      std::uint32_t h = 0;
      if (!SideHash(FContext, L, true, h)) break;
      TLentKeyedRow lent(L);
      for (std::uint32_t i = L.HashHeads[h & L.HashMask]; i != kNoKeyedRow && go; i = L.HashNext[i]) {
        if (L.KeyedHashes[i] != h) continue;
        if (L.Refetch) Refetch(L, i);
        else lent.Point(i);
        go = onRow();
      }
      break;
    }
    case laHashAny: {
      // The rows of each term's bucket; a row that meets several terms (or is in several buckets
      // by a hash alike) is taken once, the rows in table order as one bucket gives them.
      std::vector<std::uint32_t>& rows = L.AnyRows;
      rows.clear();
      bool several = false;
      for (const TLevel::TAnyKey& k : L.AnyKeys) {
        std::uint32_t h = 0;
        if (!PartHash(FContext, k.Part, true, h)) continue;
        const std::size_t before = rows.size();
        for (std::uint32_t i = k.Heads[h & k.Mask]; i != kNoKeyedRow; i = k.Next[i])
          if (k.Hashes[i] == h) rows.push_back(i);
        several = several || (before > 0 && rows.size() > before);
      }
      if (several) {
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
      }
      TLentKeyedRow lent(L);
      for (std::size_t r = 0; r < rows.size() && go; ++r) {
        if (L.Refetch) Refetch(L, rows[r]);
        else lent.Point(rows[r]);
        go = onRow();
      }
      break;
    }
    case laSorted: {
      TJoinKey key;
      if (!ArgKey(FContext, L.KeyArg, true, key)) break;
      auto it = std::lower_bound(L.SortedKeys.begin(), L.SortedKeys.end(), key.Int,
                                 [](const auto& a, std::int64_t k) { return a.first < k; });
      TLentKeyedRow lent(L);
      for (; it != L.SortedKeys.end() && it->first == key.Int && go; ++it) {
        if (L.Refetch) Refetch(L, it->second);
        else lent.Point(it->second);
        go = onRow();
      }
      break;
    }
    case laMerge: {
      TVariant v = L.KeyArg->GetValue(FContext);
      if (v.IsNull() || v.IsEmpty() || !MergeSeek(L, v.AsInt64())) break;
      for (std::size_t i = 0; i < L.MergeGroup.size() && go; ++i) {
        const THashEntry& e = L.MergeGroup[i];
        std::memcpy(L.Table->RecordBuffer(), e.Record.data(), e.Record.size());
        L.Table->ClearNoRecordFlag();
        L.CurrentID = e.RecordID;
        go = onRow();
      }
      break;
    }
  }
  if (!go && !settled) return false;
  // The inner side of an outer join: an outer row without partner is completed with nulls.
  if (FOuterCompletion && last && !matched) {
    L.Table->NullRecord();
    Visited();
    return Emit();
  }
  return true;
}

void TnxSqlRowBuilder::Prepare(TnxSqlContext* Context, bool UseIndex, TnxSqlOuterJoinMode Mode) {
  if (!Context) throw EnxInternalSQLException("The row builder needs an execution context");
  if (Mode != jmNone && FSources.size() != 2)
    throw EnxInternalSQLException("An outer join needs exactly two sources");
  FContext = Context;
  FStopped = false;
  FProbedInKeyOrder = false;
  FCounted = RowCount != nullptr;
  RecordsVisited = 0;
  FMatched.clear();
  std::vector<std::int32_t> order;
  for (std::size_t i = 0; i < FSources.size(); ++i) order.push_back(static_cast<std::int32_t>(i));
  if (Mode == jmRight) std::swap(order[0], order[1]);
  // Of the two sources of an inner join, one that has filters of its own and whose partner has
  // none is read first: its few rows look up their partners, rather than every partner looking
  // for them.
  if (Mode == jmNone && FSources.size() == 2) {
    bool filtered[2] = {false, false};
    for (const auto& sf : FSourceFilters) filtered[sf.first == 0 ? 0 : 1] = true;
    if (filtered[1] && !filtered[0]) std::swap(order[0], order[1]);
  }
  // Of three or more sources, the smallest one that the condition filters by itself drives (its
  // few rows look their partners up), and each next level is a source that a factor ties to the
  // levels before it, the smallest first: a source read before its partners are known would be
  // read whole for every row of the levels before it.
  FOrderedFor.clear();
  FOrderedLevels.clear();
  if (Mode == jmNone && FSources.size() >= 3 && !FStream && UseIndex && FCondition && FCondition->CondTermCount() == 1)
    OrderBySize(Context, order);
  if (GetLogging()) {
    Log("");
    Log("Participating tables:");
    std::string line;
    for (TnxSqlTableProxy* t : FSources) line += "  " + DisplayName(t) + ", ";
    Log(line);
  }
  // A streamed source is scanned as its rows are made (below): the indices of its table are not
  // asked for, which would make the table a streamed join never writes into.
  Plan(Context, UseIndex && !FStream, order, Mode != jmNone);
  AutoJoinIndices.clear();
  if (UseIndex && FSources.size() > 1 && SuggestJoinIndices(Context)) Plan(Context, UseIndex, order, Mode != jmNone);
  if (FStream) {
    if (FLevels.size() != 1 || Mode != jmNone) throw EnxInternalSQLException("Only a single source may be streamed");
    // The rows exist only as they are made: nothing reads them by key or in an index's order.
    FLevels[0].Access = laScan;
    if (!LevelAccess.empty()) LevelAccess[0] = laScan;
  }
  FOuterCompletion = Mode != jmNone;
  FTrackMatches = Mode == jmFull;
  FAntiJoin = AntiJoin && (Mode == jmLeft || Mode == jmRight);
  if (FAntiJoin && GetLogging()) Log("Anti-join: only the rows without partner are made");
  for (std::size_t i = 0; i < FLevels.size(); ++i) {
    TLevel& L = FLevels[i];
    if (L.Access == laIndexRange || L.Access == laIndexInterval || L.Access == laIndexList || L.Access == laMerge)
      L.Table->SetIndex(L.IndexName);
    if (L.MergeOuter) L.Table->SetIndex(L.MergeOuterIndex);
    bool built = true;
    if (L.Access == laHash || L.Access == laHashAny) PlaceHashParts(Context, L);
    if (L.Access == laHash || L.Access == laSorted || L.Access == laHashAny) {
      try {
        built = L.Access == laHash      ? BuildHash(Context, L)
                : L.Access == laHashAny ? BuildAnyHash(Context, L)
                                        : BuildSorted(Context, L);
      } catch (const std::bad_alloc&) {
        // Memory the estimate allowed but the process could not give: the join reads by scans.
        ClearKeyedRows(L);
        built = false;
      }
    }
    if (!built) {
      if (GetLogging()) Log(Format("%s join declined for table %s: not enough memory", L.Access == laSorted ? "Sorted" : "Hash",
                 DisplayName(L.Table)));
      L.Access = laScan;
      LevelAccess[i] = laScan;
    }
  }
  bool anyHash = false, anyIndex = false, anyMerge = false;
  for (const TLevel& L : FLevels) {
    anyHash = anyHash || L.Access == laHash || L.Access == laHashAny;
    anyIndex = anyIndex || L.Access == laIndexRange || L.Access == laIndexInterval || L.Access == laIndexList || L.Access == laSorted;
    anyMerge = anyMerge || L.Access == laMerge;
  }
  if (GetLogging()) {
    if (!anyHash) Log("Hash join deemed unsuitable");
    if (!anyMerge) Log("Merge join deemed unsuitable");
    if (!anyHash && !anyMerge) Log("Using standard join");
  }
  if (FOwner && FOwner->GetVerboseLogging())
    FOwner->LogVerbose(anyIndex || anyHash || anyMerge ? "Was optimized" : "Was not optimized");
  SortedState = ssUnordered;
  if (!OrderIndex.empty() && !FStream && Mode == jmNone && FLevels.size() == 1 && FLevels[0].Access == laScan) {
    FLevels[0].Table->SetIndex(OrderIndex);
    FLevels[0].Ordered = true;
    SortedState = OrderReversed ? ssReversed : ssOrdered;
    if (GetLogging()) Log(Format("Using index %s of table %s for the output order%s", OrderIndex, DisplayName(FLevels[0].Table),
               !OrderReversed ? "" : OrderNullsFirst ? " (nulls forwards, then read backwards)" : " (read backwards)"));
  }
  // A scan in no particular order reads the records block by block, in the order they are stored:
  // through an index (the record-number index included) every record costs a look-up of its
  // block. A table that cannot leave its index is read through it. A streamed source is not read
  // from its table at all.
  for (std::size_t i = 0; RecordOrderScans && !FStream && i < FLevels.size(); ++i) {
    TLevel& L = FLevels[i];
    const bool last = i + 1 == FLevels.size();
    if (L.Access != laScan || L.Ordered || L.MergeOuter || (FTrackMatches && last)) continue;
    try {
      L.Table->SetIndex(std::string());
    } catch (const EnxSqlDatabaseProxyException&) {
    }
  }
  for (TLevel& L : FLevels) LayOutChecks(Context, L);
  if (GetLogging()) Log("Plan: " + PlanText());
}

void TnxSqlRowBuilder::Finish() {
  for (TLevel& L : FLevels) {
    L.GatheredKeys.clear();
    L.GatherRefused = false;
    if (L.Access == laIndexRange || L.Access == laIndexInterval || L.Access == laIndexList) L.Table->ClearRange();
    ClearKeyedRows(L);
    L.MergeGroup.clear();
    L.MergeNext = THashEntry{};
  }
  RemoveAutoJoinIndices();
  if (GetLogging()) Log(Format("Rows read: %d", static_cast<std::int32_t>(RecordsVisited)));
}

void TnxSqlRowBuilder::Execute(TnxSqlContext* Context, bool UseIndex, TnxSqlOuterJoinMode Mode,
                               const std::function<bool()>& aRow) {
  FRow = aRow;
  try {
    Prepare(Context, UseIndex, Mode);
  } catch (...) {
    RemoveAutoJoinIndices();
    throw;
  }
  bool ok = true;
  try {
    if (!FLevels.empty()) ok = RunLevel(0);
    // The keys still waiting to be counted.
    if (RowCount)
      for (TLevel& L : FLevels) CountGatheredKeys(L);
    // A full join adds the inner rows that found no partner, with the outer side null.
    if (ok && Mode == jmFull) {
      std::unordered_set<std::int64_t> matched(FMatched.begin(), FMatched.end());
      TnxSqlTableProxy* inner = FLevels[1].Table;
      inner->ClearRange();
      for (bool more = inner->First(); more && ok; more = inner->Next()) {
        if (matched.count(inner->GetCurrentRecordID())) continue;
        FLevels[0].Table->NullRecord();
        Visited();
        ok = Emit();
      }
    }
  } catch (...) {
    for (TLevel& L : FLevels) {
      if (L.Access == laIndexRange || L.Access == laIndexInterval || L.Access == laIndexList) L.Table->ClearRange();
      L.GatheredKeys.clear();
      L.GatherRefused = false;
    }
    RemoveAutoJoinIndices();
    throw;
  }
  Finish();
}

// ---- Automatic join indices -----------------------------------------------------------------------

namespace {
// Column types an automatic join index is made on: those whose keys order as their values do.
bool AutoJoinIndexType(TnxFieldType t) {
  return (t >= nxtChar && t <= nxtAutoInc) || t == nxtDate || t == nxtTime || t == nxtDateTime ||
         (t >= nxtShortString && t <= nxtGuid);
}
const char* const OpNames[] = {"none", "=", "<=", "<", ">", ">=", "<>", "begins with", "does not begin with", "in", "not in"};
}  // namespace

void TnxSqlRowBuilder::LogVerbose(const std::string& S) {
  if (FOwner && FOwner->GetVerboseLogging()) FOwner->LogVerbose(S);
}

bool TnxSqlRowBuilder::SuggestJoinIndices(TnxSqlContext* Context) {
  if (FLevels.size() < 2) return false;
  LogVerbose("");
  LogVerbose("Looking for possible index additions");
  bool added = false;
  // The outer level is read once whatever it has: only the inner ones gain by a key.
  for (std::size_t i = 1; i < FLevels.size(); ++i) {
    TLevel& L = FLevels[i];
    TnxSqlTableProxy* t = L.Table;
    // A condition of several OR terms is tested whole at the last level: no equality binds a key.
    if (L.Access != laScan || L.WholeCondition) continue;
    LogVerbose("  Table: " + DisplayName(t));
    // Rows that are no table's records (system tables, a result still held in memory) have no
    // record numbers to index.
    if (t->IsMetaTable() || t->HoldsRecords() || !t->TableMade() || !t->MadeCursor()) continue;
    if (t->GetRecordCount() < 2) {
      LogVerbose("  Table too small");
      continue;
    }
    std::vector<std::string> names;
    auto listed = [&](const std::string& n) {
      return std::any_of(names.begin(), names.end(), [&](const std::string& m) { return nxSqlSameText(m, n); });
    };
    std::int32_t number = 0;
    for (TnxSqlCondFactor* f : L.Filters) {
      ++number;
      TnxSqlFieldProxy* field = nullptr;
      TnxSqlRelOp op = roNone;
      TnxSqlNode* arg = nullptr;
      bool isNullTest = false;
      if (!f->IsRelationTo(Context, t, field, op, arg, isNullTest)) continue;
      if (!field || field->OwnerTable() != t || !AutoJoinIndexType(field->GetType())) continue;
      if (isNullTest || (op != roEQ && op != roInList)) continue;
      // A key is a value known before the level is read: not one of its own row or of a level inside.
      if (auto* e = nxSqlNodeAs<TnxSqlExprNode>(arg)) {
        bool inner = false;
        for (std::size_t j = i; j < FLevels.size() && !inner; ++j) inner = e->DependsOn(Context, FLevels[j].Table);
        if (inner) continue;
      }
      LogVerbose(Format("  Factor: %d : %s", number, f->ToString()));
      LogVerbose("  Relation: Column name, operator, arg expression, same case");
      LogVerbose("  " + field->Name() + ", " + OpNames[op] + ", " + (arg ? arg->ToString() : std::string()) + ", " +
                 (isNullTest ? "FALSE" : "TRUE"));
      if (listed(field->Name())) continue;
      // Equalities lead: IN lists only narrow what an equality found.
      if (op == roEQ) names.insert(names.begin(), field->Name());
      else names.push_back(field->Name());
    }
    if (names.empty()) continue;
    // Outer rows of at most one read the table once by a scan: an index costs more to make.
    std::uint64_t outer = 1;
    for (std::size_t j = 0; j < i && outer > 0; ++j)
      outer = std::min<std::uint64_t>(outer * FLevels[j].Table->GetRecordCount(), 1u << 30);
    if (outer <= 1) {
      LogVerbose("  Too few outer rows");
      continue;
    }
    if (AddAutoJoinIndices(t, names)) added = true;
  }
  LogVerbose("");
  return added;
}

bool TnxSqlRowBuilder::AddAutoJoinIndices(TnxSqlTableProxy* aTable, const std::vector<std::string>& aNames) {
  bool added = false;
  if (aNames.size() < 4) {
    for (std::size_t i = 0; i < aNames.size(); ++i)
      for (std::size_t j = 0; j < aNames.size(); ++j)
        if (i != j && AddAutoJoinIndex(aTable, {aNames[i], aNames[j]})) added = true;
  } else {
    for (std::size_t i = 0; i < aNames.size() && i < 6; ++i)
      if (AddAutoJoinIndex(aTable, {aNames[i]})) added = true;
  }
  return added;
}

bool TnxSqlRowBuilder::AddAutoJoinIndex(TnxSqlTableProxy* aTable, std::vector<std::string> aNames) {
  LogVerbose("Suggested key:");
  for (std::size_t i = 0; i < aNames.size(); ++i) LogVerbose(Format("  %d:%s", static_cast<std::int32_t>(i), aNames[i]));
  auto joined = [&]() {
    std::string r;
    for (const std::string& n : aNames) r += (r.empty() ? "" : ", ") + n;
    return r;
  };
  LogVerbose(" Adding index to table " + DisplayName(aTable) + " (" + joined() + ")");
  // A local temporary table ("##name", or one of the statements' own "#name") is this session's
  // alone and never written to a file: outside a transaction (whose rollback would take the
  // index's keys and leave its name) it takes a real index, kept up to date by its writes and gone
  // with the table, which later statements find like any other. Any other table (a global
  // temporary one too, which other sessions share) gets one for this run only, which its file and
  // dictionary never hear of.
  const std::string& tableName = aTable->Name();
  const bool temporary =
      (nxIsDoubleHashPrefixedName(tableName) || (aTable->IsTemp() && nxIsHashPrefixedName(tableName))) &&
      !aTable->Database()->TransactionActive();
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    const std::string name = NewAutoJoinIndexName(aTable);
    // The index holds every record's key columns and number twice over (its rows and its keys).
    // An index of the temporary table stays with the table after the statement: the statement
    // holds it only while it is built.
    std::int64_t perRow = 2 * 8 + 16;
    for (const std::string& n : aNames)
      if (TnxSqlFieldProxy* f = aTable->FieldByName(n)) perRow += 2 * static_cast<std::int64_t>(f->FieldBufferLength());
    TnxSqlMemoryCharge charge;
    if (!charge.Take(std::max<std::int64_t>(aTable->GetRecordCount(), 0) * perRow)) {
      LogVerbose(" rejected: its rows would pass the statement's memory");
      if (GetLogging())
        Log(Format("No automatic join index on table %s (%s): it would pass the statement's memory", DisplayName(aTable),
                   joined()));
      return false;
    }
    try {
      const bool built = temporary ? aTable->AddIndex(name, aNames) : aTable->AddExternalIndex(name, aNames);
      if (built) {
        if (!temporary) FAutoIndices.push_back({aTable, name, std::move(charge)});
        AutoJoinIndices.push_back(DisplayName(aTable) + ": " + name + " (" + joined() + ")");
        if (GetLogging()) Log(Format("Automatic join index %s on table %s (%s)", name, DisplayName(aTable), joined()));
      } else {
        LogVerbose(" rejected as redundant or sub-optimal");
      }
      const auto elapsed =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
      LogVerbose(Format(" elapsed: %d", static_cast<std::int32_t>(elapsed)));
      return built;
    } catch (const std::exception& e) {
      // A dictionary that takes no index of this width may take a narrower one.
      if (std::string(e.what()).find("data dictionary is read only") != std::string::npos && aNames.size() >= 2) {
        aNames.pop_back();
        continue;
      }
      LogVerbose("add index failed");
      throw;
    }
  }
}

std::string TnxSqlRowBuilder::NewAutoJoinIndexName(TnxSqlTableProxy* aTable) {
  for (std::int32_t n = 1;; ++n) {
    std::string name = "$AUTO_JOIN_INDEX#" + std::to_string(n);
    if (!aTable->IndexExists(name)) return name;
  }
}

void TnxSqlRowBuilder::RemoveAutoJoinIndices() {
  for (const TAutoIndex& x : FAutoIndices) x.Table->RemoveExternalIndex(x.Name);
  FAutoIndices.clear();
}

namespace {
// "column <op> constant" as the integers it lets through: Lo..Hi, or everything else with Outside
// (<>). A relation no integer satisfies gives an empty range (Lo > Hi).
struct TByteTest {
  std::int32_t NullByte;
  std::uint8_t NullMask;
  std::int32_t Offset;
  TnxFieldType Type;
  std::int64_t Lo, Hi;
  bool Outside;
  bool Holds(std::int64_t v) const { return (v >= Lo && v <= Hi) != Outside; }
};

TByteTest ByteTest(const TnxSqlFieldProxy::TRecordPlace& p, TnxFieldType aType, TnxSqlRelOp aOp, std::int64_t c) {
  constexpr std::int64_t lowest = INT64_MIN, highest = INT64_MAX;
  TByteTest x{p.NullByte, p.NullMask, p.Offset, aType, c, c, false};
  switch (aOp) {
    case roEQ: break;
    case roNE: x.Outside = true; break;
    case roL:
      x.Lo = lowest;
      if (c == lowest) x.Lo = 1, x.Hi = 0;
      else x.Hi = c - 1;
      break;
    case roLE: x.Lo = lowest; break;
    case roG:
      x.Hi = highest;
      if (c == highest) x.Lo = 1, x.Hi = 0;
      else x.Lo = c + 1;
      break;
    default: x.Hi = highest; break;  // roGE
  }
  return x;
}

// Hands the table's records aDecide takes, with their numbers, to aTake (false: stop), in the
// order they are stored; aTick(n) is told of every n records read. The proxy's own iteration
// copies every record into its buffer and calls two handlers for it. Here the cursor copies runs of
// short records, a walk over the blocks for each run, and the loop over them calls nothing per
// record it passes by; longer records, whose copy costs more than a call, and a cursor that cannot
// read runs hand the cursor's own bytes to one handler per record. False for a table whose rows
// are no cursor's records.
template <typename Tick, typename Decide, typename Take>
bool ForStoredRecords(TnxSqlTableProxy* t, const Tick& aTick, const Decide& aDecide, const Take& aTake) {
  constexpr std::size_t longest = 256, runBytes = 64 * 1024;
  const std::size_t length = static_cast<std::size_t>(std::max<std::int32_t>(t->RecordLen(), 1));
  const std::int32_t most = static_cast<std::int32_t>(std::min<std::size_t>(runBytes / length, 1024));
  if (length <= longest &&
      t->ForEachStoredRun(most, [&](const std::int64_t* aRefs, const std::uint8_t* aRecords, std::int32_t n) {
        aTick(n);
        const std::uint8_t* record = aRecords;
        for (std::int32_t i = 0; i < n; ++i, record += length)
          if (aDecide(record) && !aTake(aRefs[i], record)) return false;
        return true;
      }))
    return true;
  return t->IterateStored([&](void*, std::int64_t aID, std::uint8_t* aRecord) {
    aTick(1);
    return aDecide(aRecord) && !aTake(aID, aRecord) ? rirStop : rirContinue;
  });
}

// The flat comparisons of a level as tests of its records' bytes; false when a check is no such
// comparison of a column in the table's own record (or compares with another table's column).
// The arithmetic checks (Steps) and the text checks go to aArithmetic, their places all in the
// table's own record.
template <typename Check>
bool ByteTestsOf(TnxSqlTableProxy* t, const std::vector<Check>& aChecks, std::vector<TByteTest>& aTests,
                 std::vector<const Check*>& aArithmetic) {
  aTests.clear();
  aArithmetic.clear();
  aTests.reserve(aChecks.size());
  for (const Check& c : aChecks) {
    if (c.IsText) {
      // Decided with the arithmetic, on the same bytes.
      if (c.TextRecord != t->RecordBufferSlot()) return false;
      aArithmetic.push_back(&c);
      continue;
    }
    if (!c.Steps.empty()) {
      for (const auto& s : c.Steps)
        if (s.Place && s.Place->Record != t->RecordBufferSlot()) return false;
      aArithmetic.push_back(&c);
      continue;
    }
    const TnxSqlFieldProxy::TRecordPlace* p = c.Field ? c.Field->Place() : nullptr;
    if (!p || p->Record != t->RecordBufferSlot() || c.Other) return false;
    aTests.push_back(ByteTest(*p, c.Type, c.Op, c.Value));
  }
  return true;
}

// Decides each record by the tests, for ForStoredRecords: a single test with the column's type
// settled once, not for every record. Null is unknown against any constant: such a row is left out.
template <typename Check, typename Run>
bool WithByteDecision(const std::vector<TByteTest>& aTests, const std::vector<const Check*>& aArithmetic, const Run& aRun) {
  if (!aArithmetic.empty()) {
    // The columns' comparisons first (the cheaper ones), then the arithmetic and the texts on
    // the same bytes.
    return aRun([&aTests, &aArithmetic](const std::uint8_t* aRecord) {
      for (const TByteTest& x : aTests)
        if ((aRecord[x.NullByte] & x.NullMask) != 0 || !x.Holds(nxSqlRecordInt(x.Type, aRecord + x.Offset)))
          return false;
      for (const Check* c : aArithmetic) {
        if (c->IsText) {
          if (!c->Text.Holds(aRecord)) return false;
          continue;
        }
        std::int64_t v;
        if (!FlatIntValue(c->Steps, aRecord, v) || !nxSqlIntRelationHolds(c->Op, v, c->Value)) return false;
      }
      return true;
    });
  }
  if (aTests.size() == 1) {
    const TByteTest x = aTests[0];
    auto one = [&](auto aSample) {
      return aRun([x](const std::uint8_t* aRecord) {
        decltype(aSample) v;
        std::memcpy(&v, aRecord + x.Offset, sizeof v);
        return (aRecord[x.NullByte] & x.NullMask) == 0 && x.Holds(static_cast<std::int64_t>(v));
      });
    };
    switch (x.Type) {
      case nxtByte: return one(std::uint8_t{});
      case nxtInt8: return one(std::int8_t{});
      case nxtWord16: return one(std::uint16_t{});
      case nxtInt16: return one(std::int16_t{});
      case nxtWord32: return one(std::uint32_t{});
      case nxtInt32: return one(std::int32_t{});
      default: return one(std::int64_t{});
    }
  }
  return aRun([&aTests](const std::uint8_t* aRecord) {
    for (const TByteTest& x : aTests)
      if ((aRecord[x.NullByte] & x.NullMask) != 0 || !x.Holds(nxSqlRecordInt(x.Type, aRecord + x.Offset)))
        return false;
    return true;
  });
}
}  // namespace

// Counts the records a pass read into the totals as it goes, once also when the pass ends by an
// exception, and reads the clock once every 1 024 records or so (a run holds no more), not for each.
class TnxSqlRowBuilder::TByteTicks {
public:
  explicit TByteTicks(TnxSqlRowBuilder* aBuilder) : FBuilder(aBuilder) {}
  ~TByteTicks() {
    FBuilder->RecordsVisited += FVisited;
    FBuilder->FContext->RecordsRead += FVisited;
  }
  TByteTicks(const TByteTicks&) = delete;
  TByteTicks& operator=(const TByteTicks&) = delete;
  void operator()(std::int32_t aRecords) {
    FVisited += aRecords;
    FUnchecked += aRecords;
    if (FUnchecked >= 1024) {
      FUnchecked = 0;
      nxCheckThreadTimeout();
    }
  }

private:
  TnxSqlRowBuilder* FBuilder;
  std::int64_t FVisited = 0, FUnchecked = 0;
};

bool TnxSqlRowBuilder::CollectByBytes(TnxSqlTableProxy* t, const TLevel& L, TnxSqlRowNumbers& aIDs) {
  // Only a condition made entirely of flat comparisons is decided here: anything else evaluates
  // expressions that read the proxy's current row, which this pass never moves.
  if (L.WholeCondition && !L.WholeChecked) return false;
  std::vector<TByteTest> tests;
  std::vector<const TLevel::TCheck*> arithmetic;
  if (!ByteTestsOf(t, L.Checks, tests, arithmetic)) return false;
  TByteTicks ticks(this);
  auto tick = [&ticks](std::int32_t n) { ticks(n); };
  return WithByteDecision(tests, arithmetic, [&](const auto& aDecide) {
    return ForStoredRecords(t, tick, aDecide, [&aIDs](std::int64_t aID, const std::uint8_t*) {
      aIDs.Add(aID);
      return true;
    });
  });
}

bool TnxSqlRowBuilder::ScanByBytes(TLevel& L, const std::function<bool()>& aRow, bool& aGo) {
  TnxSqlTableProxy* t = L.Table;
  // The owner takes the rows in any order (RecordOrderScans), so the records may come from runs in
  // the order they are stored; a table with BLOBs is read through its cursor's current record.
  if (!RecordOrderScans || !RowsCopiedByBytes || L.Access != laScan || (L.WholeCondition && !L.WholeChecked) || L.Checks.empty() || L.Ordered || L.MergeOuter ||
      FStream || FContext->fIteratorData || !t->RecordBuffer() || t->HoldsRecords() || t->IsMetaTable() || HasBlobs(t))
    return false;
  std::vector<TByteTest> tests;
  std::vector<const TLevel::TCheck*> arithmetic;
  if (!ByteTestsOf(t, L.Checks, tests, arithmetic)) return false;
  TByteTicks ticks(this);
  auto tick = [&ticks](std::int32_t n) { ticks(n); };
  std::uint8_t* buffer = t->RecordBuffer();
  const auto len = static_cast<std::size_t>(t->RecordLen());
  // A row that passes is put into the table's record buffer, where the owner and the levels
  // inside read it, as the proxy's own iteration does.
  auto take = [&](std::int64_t aID, const std::uint8_t* aRecord) {
    std::memcpy(buffer, aRecord, len);
    t->HandRecord(aID);
    return aGo = aRow();
  };
  bool done = false;
  try {
    done = WithByteDecision(tests, arithmetic, [&](const auto& aDecide) { return ForStoredRecords(t, tick, aDecide, take); });
  } catch (...) {
    t->EndHandedRecords();
    throw;
  }
  t->EndHandedRecords();
  return done;
}

void TnxSqlRowBuilder::CollectRecordNumbers(TnxSqlContext* Context, bool UseIndex, TnxSqlRowNumbers& aIDs) {
  if (FSources.size() != 1) throw EnxInternalSQLException("Record numbers are collected from exactly one source");
  TnxSqlTableProxy* t = FSources[0];
  FRow = [&aIDs, t] {
    aIDs.Add(t->GetCurrentRecordID());
    return true;
  };
  Prepare(Context, UseIndex, jmNone);
  const TLevel& L = FLevels[0];
  try {
    // The scan RunLevel makes for this level, with the test and the record number in one handler.
    if (L.Access == laScan && !L.Ordered && !L.MergeOuter) {
      if (CollectByBytes(t, L, aIDs)) {
        FRow = nullptr;
        Finish();
        return;
      }
      t->Iterate(
          [&](TnxSqlTableProxy*, void*) {
            Visited();
            if (Positioned(0)) aIDs.Add(t->GetCurrentRecordID());
            return true;
          },
          nullptr, false, true);
    } else {
      RunLevel(0);
    }
  } catch (...) {
    if (L.Access == laIndexRange || L.Access == laIndexInterval || L.Access == laIndexList) t->ClearRange();
    FRow = nullptr;
    throw;
  }
  FRow = nullptr;
  Finish();
}

bool TnxSqlRowBuilder::GetLogging() { return !FTrialPlan && FOwner && FOwner->GetLogging(); }

}  // namespace korvi
