#include "engine/sqleval/nxsqlTableExpRowBuilder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_set>

#include "engine/sqleval/nxsqlCondExpPredicates.h"
#include "engine/storage/nxsrTypes.h"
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

// An ascending index without a key filter whose first key field is the field: it hands over every
// row of the table in the order of the field (empty when there is none).
std::string MergeIndexOn(TnxSqlTableProxy* T, TnxSqlFieldProxy* F) {
  std::vector<std::string> refs;
  if (T->IndexesOnField(F, false, false, false, refs) == 0) return "";
  for (const std::string& name : refs) {
    TnxIndexDups dups{};
    std::string constraint;
    std::vector<TnxSqlIndexSegmentInfo> segments;
    std::int32_t count = 0;
    bool filtered = false;
    T->GetIndexProperties(name, dups, constraint, segments, count, filtered);
    if (!filtered && !segments.empty() && segments[0].Ascending) return name;
  }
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

TnxSqlRowBuilder::TnxSqlRowBuilder(TnxSqlNode* aOwner, TnxSqlCondExp* aCondition)
    : FOwner(aOwner), FCondition(aCondition) {}

TnxSqlRowBuilder::~TnxSqlRowBuilder() = default;

void TnxSqlRowBuilder::Log(const std::string& S) {
  if (FOwner && FOwner->GetLogging()) FOwner->LogNormal(S);
}

void TnxSqlRowBuilder::Visited() {
  ++RecordsVisited;
  ++FContext->RecordsRead;
  if ((RecordsVisited & 1023) == 0) nxCheckThreadTimeout();
}

void TnxSqlRowBuilder::Plan(TnxSqlContext* Context, bool UseIndex, const std::vector<std::int32_t>& aOrder,
                            bool aAllAtLast) {
  std::size_t n = FSources.size();
  FLevels.clear();
  FLevels.resize(n);
  for (std::size_t i = 0; i < n; ++i) FLevels[i].Table = FSources[static_cast<std::size_t>(aOrder[i])];
  if (FCondition && n > 0) {
    if (FCondition->CondTermCount() == 1) {
      TnxSqlCondTerm* term = FCondition->CondTerm(0);
      for (std::int32_t f = 0; f < term->CondFactorCount(); ++f) {
        TnxSqlCondFactor* factor = term->CondFactor(f);
        std::size_t level = 0;
        if (aAllAtLast) {
          level = n - 1;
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
  LevelAccess.clear();
  for (std::size_t i = 0; i < n; ++i) {
    ChooseAccess(Context, i, UseIndex);
    LevelAccess.push_back(FLevels[i].Access);
  }
}

void TnxSqlRowBuilder::ChooseAccess(TnxSqlContext* Context, std::size_t aLevel, bool UseIndex) {
  TLevel& L = FLevels[aLevel];
  L.Access = laScan;
  bool hashWanted = aLevel > 0 && UseIndex && !NoHashJoin && !nxSqlContextSwitch(Context, "$SQL$NO_HASH_JOIN");
  // The merge join pairs the first two levels only: the outer one must be free to change its order.
  bool mergeWanted = aLevel == 1 && UseIndex && !NoMergeJoin && !nxSqlContextSwitch(Context, "$SQL$NO_MERGE_JOIN") &&
                     FLevels[0].Access == laScan && !HasBlobs(L.Table);
  TLevel hashCandidate;
  bool haveHash = false;
  TnxSqlFieldProxy* mergeField = nullptr;
  TnxSqlExprNode* mergeArg = nullptr;
  std::string mergeInner, mergeOuter;
  for (TnxSqlCondFactor* f : L.Filters) {
    TnxSqlFieldProxy* field = nullptr;
    TnxSqlRelOp op = roNone;
    TnxSqlNode* arg = nullptr;
    bool isNullTest = false;
    if (!f->IsRelationTo(Context, L.Table, field, op, arg, isNullTest)) continue;
    if (op != roEQ || isNullTest || !field || field->OwnerTable() != L.Table) continue;
    auto* e = dynamic_cast<TnxSqlExprNode*>(arg);
    if (!e) continue;
    bool inner = false;
    for (std::size_t j = aLevel; j < FLevels.size() && !inner; ++j) inner = e->DependsOn(Context, FLevels[j].Table);
    if (inner) continue;
    std::vector<std::string> refs;
    if (UseIndex && !field->IsBlob() && L.Table->IndexesOnField(field, false, false, false, refs) > 0 &&
        L.Access != laIndexRange) {
      L.Access = laIndexRange;
      L.KeyField = field;
      L.KeyArg = e;
      L.IndexName = refs[0];
    }
    if (mergeWanted && !mergeField && MergeCandidate(Context, L, field, e, mergeInner, mergeOuter)) {
      mergeField = field;
      mergeArg = e;
    }
    if (!hashWanted || haveHash || HasBlobs(L.Table)) continue;
    // Equality with a tolerance (floating point, dates) has no hash: only integers and texts.
    TnxFieldType ft = field->GetType();
    TnxFieldType at = e->GetType(Context);
    bool ints = nxIsIntegerFieldType(ft) && nxIsIntegerFieldType(at);
    bool texts = nxSqlIsTextType(ft) && nxSqlIsTextType(at);
    if (!ints && !texts) continue;
    TnxLocaleDescriptor* use = nullptr;
    if (texts && !nxSqlComparableLocale(field->GetLocaleDesc(), e->GetLocaleDesc(Context), use)) continue;
    hashCandidate.KeyField = field;
    hashCandidate.KeyArg = e;
    hashCandidate.HashText = texts;
    hashCandidate.HashLocale = use;
    haveHash = true;
  }
  // With both at hand: a key range per outer row costs a search, a hash table or a merge one pass
  // over the table. The pass wins unless the table is larger than the outer rows it serves. Of the
  // two passes the merge needs no memory beyond the rows of one key.
  if (L.Access == laIndexRange && (haveHash || mergeField)) {
    std::uint64_t outer = 1;
    for (std::size_t j = 0; j < aLevel; ++j)
      outer = std::min<std::uint64_t>(outer * std::max<std::uint64_t>(FLevels[j].Table->GetRecordCount(), 1), 1u << 30);
    if (L.Table->GetRecordCount() > outer) {
      haveHash = false;
      mergeField = nullptr;
    }
  }
  if (mergeField) {
    L.Access = laMerge;
    L.KeyField = mergeField;
    L.KeyArg = mergeArg;
    L.IndexName = mergeInner;
    FLevels[0].MergeOuter = true;
    FLevels[0].MergeOuterIndex = mergeOuter;
    Log(Format("Merge join of table %s through index %s with table %s through index %s", DisplayName(FLevels[0].Table),
               mergeOuter, DisplayName(L.Table), mergeInner));
    return;
  }
  if (L.Access == laIndexRange && !haveHash) {
    Log(Format("Using index %s for table %s", L.IndexName, DisplayName(L.Table)));
    return;
  }
  if (haveHash) {
    L.Access = laHash;
    L.KeyField = hashCandidate.KeyField;
    L.KeyArg = hashCandidate.KeyArg;
    L.HashText = hashCandidate.HashText;
    L.HashLocale = hashCandidate.HashLocale;
    return;
  }
  if (UseIndex) ChooseInterval(Context, aLevel);
}

namespace {
// Integer columns whose index order is the order of the comparison, exactly.
bool IntervalColumnType(TnxFieldType t) { return t >= nxtByte && t <= nxtInt64; }

// A bound a key of the column can hold exactly: an integer value inside the column's range.
bool IntervalBoundFits(TnxFieldType t, const TVariant& v) {
  switch (v.VarType()) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord: case varInt64:
      break;
    default:
      return false;
  }
  const std::int64_t x = v.AsInt64();
  switch (t) {
    case nxtByte: return x >= 0 && x <= 255;
    case nxtWord16: return x >= 0 && x <= 65535;
    case nxtWord32: return x >= 0 && x <= 4294967295LL;
    case nxtInt8: return x >= -128 && x <= 127;
    case nxtInt16: return x >= -32768 && x <= 32767;
    case nxtInt32: return x >= -2147483648LL && x <= 2147483647LL;
    case nxtInt64: return true;
    default: return false;
  }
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
    auto* e = dynamic_cast<TnxSqlExprNode*>(arg);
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
}  // namespace

// Comparisons of an integer column with values known before the level is read (<, <=, >, >=,
// BETWEEN) read the level through an ascending index from the lower to the upper bound. The
// range may hold more rows than the comparisons let through (its bounds are inclusive; a bound
// that is null or that the column cannot hold is left open): every row still passes the level's
// filters, so the rows are those of a scan.
void TnxSqlRowBuilder::ChooseInterval(TnxSqlContext* Context, std::size_t aLevel) {
  TLevel& L = FLevels[aLevel];
  auto known = [&](TnxSqlExprNode* e) {
    for (std::size_t j = aLevel; j < FLevels.size(); ++j)
      if (e->DependsOn(Context, FLevels[j].Table)) return false;
    return true;
  };
  TnxSqlFieldProxy* column = nullptr;
  TnxSqlExprNode* low = nullptr;
  TnxSqlExprNode* high = nullptr;
  std::string index;
  for (TnxSqlCondFactor* f : L.Filters) {
    TnxSqlFieldProxy* field = nullptr;
    TnxSqlExprNode* lo = nullptr;
    TnxSqlExprNode* hi = nullptr;
    if (!IntervalOfFactor(Context, L.Table, f, field, lo, hi)) continue;
    if (field->OwnerTable() != L.Table || !IntervalColumnType(field->GetType())) continue;
    if ((lo && !known(lo)) || (hi && !known(hi))) continue;
    if (column && field != column) continue;  // the bounds of one column
    if (!column) {
      std::vector<std::string> refs;
      if (L.Table->IndexesOnField(field, false, false, true, refs) == 0) continue;
      for (const std::string& r : refs) {
        TnxIndexDups dups{};
        std::string constraint;
        std::vector<TnxSqlIndexSegmentInfo> segments;
        std::int32_t count = 0;
        bool filtered = false;
        L.Table->GetIndexProperties(r, dups, constraint, segments, count, filtered);
        if (!filtered && !segments.empty() && segments[0].Ascending) {
          index = r;
          break;
        }
      }
      if (index.empty()) continue;
      column = field;
    }
    if (lo && !low) low = lo;
    if (hi && !high) high = hi;
  }
  if (!column) return;
  L.Access = laIndexInterval;
  L.KeyField = column;
  L.LowArg = low;
  L.HighArg = high;
  L.IndexName = index;
  Log(Format("Using index %s for a range of table %s", index, DisplayName(L.Table)));
}

bool TnxSqlRowBuilder::MergeCandidate(TnxSqlContext* Context, TLevel& L, TnxSqlFieldProxy* aField,
                                      TnxSqlExprNode* aArg, std::string& aInnerIndex, std::string& aOuterIndex) {
  // Only integer keys: their index order is the order of the comparison, with no collation or
  // tolerance that could place equal keys apart.
  auto* outerExpr = dynamic_cast<TnxSqlSimpleExpression*>(aArg);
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

std::uint32_t TnxSqlRowBuilder::HashOf(const TLevel& L, const TVariant& V) const {
  if (L.HashText) return nxSqlHashVariant(TVariant(nxSqlTrimRightSpaces(V.AsString())), L.HashLocale);
  return nxSqlHashVariant(TVariant(static_cast<long long>(V.AsInt64())), nullptr);
}

bool TnxSqlRowBuilder::BuildHash(TnxSqlContext* Context, TLevel& L) {
  L.HashEntries.clear();
  L.HashIndex.clear();
  std::int64_t len = L.Table->RecordLen();
  std::int64_t bytes = 0;
  for (bool ok = L.Table->First(); ok; ok = L.Table->Next()) {
    Visited();
    TVariant v = L.KeyField->GetValue(Context, false, nxtBoolean, true);
    if (v.IsNull() || v.IsEmpty()) continue;
    bytes += len + static_cast<std::int64_t>(sizeof(THashEntry)) + 32;
    if (bytes > HashMemoryLimit) {
      L.HashEntries.clear();
      L.HashIndex.clear();
      return false;
    }
    THashEntry e;
    e.Hash = HashOf(L, v);
    e.RecordID = L.Table->GetCurrentRecordID();
    e.Record.assign(L.Table->RecordBuffer(), L.Table->RecordBuffer() + len);
    L.HashEntries.push_back(std::move(e));
  }
  L.HashIndex.reserve(L.HashEntries.size());
  for (std::size_t i = 0; i < L.HashEntries.size(); ++i) L.HashIndex.emplace(L.HashEntries[i].Hash, i);
  Log(Format("Hash join on table %s: %d rows hashed", DisplayName(L.Table),
             static_cast<std::int32_t>(L.HashEntries.size())));
  return true;
}

bool TnxSqlRowBuilder::Positioned(std::size_t aLevel) {
  TLevel& L = FLevels[aLevel];
  for (TnxSqlCondFactor* f : L.Filters)
    if (f->AsBoolean(FContext) != tsbTrue) return false;
  if (L.WholeCondition && FCondition->AsBoolean(FContext) != tsbTrue) return false;
  return true;
}

bool TnxSqlRowBuilder::Emit() {
  if (!FRow()) {
    FStopped = true;
    return false;
  }
  return true;
}

bool TnxSqlRowBuilder::RunLevel(std::size_t aLevel) {
  TLevel& L = FLevels[aLevel];
  bool last = aLevel + 1 == FLevels.size();
  bool matched = false;
  auto onRow = [&]() -> bool {
    Visited();
    if (!Positioned(aLevel)) return true;
    if (!last) return RunLevel(aLevel + 1);
    matched = true;
    if (FTrackMatches) FMatched.push_back(L.CurrentID);
    return Emit();
  };
  bool go = true;
  switch (L.Access) {
    case laScan:
      if (L.Ordered && OrderReversed) {
        for (bool ok = L.Table->Last(); ok && go; ok = L.Table->Prior()) go = onRow();
      } else if ((FTrackMatches && last) || L.Ordered || L.MergeOuter) {
        for (bool ok = L.Table->First(); ok && go; ok = L.Table->Next()) {
          if (FTrackMatches && last) L.CurrentID = L.Table->GetCurrentRecordID();
          go = onRow();
        }
      } else {
        // The cursor's own iteration hands the records over without a move per record.
        L.Table->Iterate([&](TnxSqlTableProxy*, void*) { return go = onRow(); }, nullptr, false, true);
      }
      break;
    case laIndexRange: {
      TVariant v = L.KeyArg->GetValue(FContext);
      if (v.IsNull() || v.IsEmpty()) break;
      L.Table->SetRange1(v);
      for (bool ok = L.Table->First(); ok && go; ok = L.Table->Next()) {
        if (FTrackMatches && last) L.CurrentID = L.Table->GetCurrentRecordID();
        go = onRow();
      }
      break;
    }
    case laIndexInterval: {
      std::vector<TVariant> low, high;
      const TnxFieldType t = L.KeyField->GetType();
      if (L.LowArg) {
        TVariant v = L.LowArg->GetValue(FContext);
        if (IntervalBoundFits(t, v)) low.push_back(v);
      }
      if (L.HighArg) {
        TVariant v = L.HighArg->GetValue(FContext);
        if (IntervalBoundFits(t, v)) high.push_back(v);
      }
      L.Table->SetRange(low, high, static_cast<std::int32_t>(low.size()), static_cast<std::int32_t>(high.size()), true,
                        true, 0);
      for (bool ok = L.Table->First(); ok && go; ok = L.Table->Next()) {
        if (FTrackMatches && last) L.CurrentID = L.Table->GetCurrentRecordID();
        go = onRow();
      }
      break;
    }
    case laHash: {
      TVariant v = L.KeyArg->GetValue(FContext);
      if (v.IsNull() || v.IsEmpty()) break;
      auto range = L.HashIndex.equal_range(HashOf(L, v));
      for (auto it = range.first; it != range.second && go; ++it) {
        const THashEntry& e = L.HashEntries[it->second];
        std::memcpy(L.Table->RecordBuffer(), e.Record.data(), e.Record.size());
        L.Table->ClearNoRecordFlag();
        L.CurrentID = e.RecordID;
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
  if (!go) return false;
  // The inner side of an outer join: an outer row without partner is completed with nulls.
  if (FOuterCompletion && last && !matched) {
    L.Table->NullRecord();
    Visited();
    return Emit();
  }
  return true;
}

void TnxSqlRowBuilder::Execute(TnxSqlContext* Context, bool UseIndex, TnxSqlOuterJoinMode Mode,
                               const std::function<bool()>& aRow) {
  if (!Context) throw EnxInternalSQLException("The row builder needs an execution context");
  if (Mode != jmNone && FSources.size() != 2)
    throw EnxInternalSQLException("An outer join needs exactly two sources");
  FContext = Context;
  FRow = aRow;
  FStopped = false;
  RecordsVisited = 0;
  FMatched.clear();
  std::vector<std::int32_t> order;
  for (std::size_t i = 0; i < FSources.size(); ++i) order.push_back(static_cast<std::int32_t>(i));
  if (Mode == jmRight) std::swap(order[0], order[1]);
  if (GetLogging()) {
    Log("");
    Log("Participating tables:");
    std::string line;
    for (TnxSqlTableProxy* t : FSources) line += "  " + DisplayName(t) + ", ";
    Log(line);
  }
  Plan(Context, UseIndex, order, Mode != jmNone);
  FOuterCompletion = Mode != jmNone;
  FTrackMatches = Mode == jmFull;
  for (std::size_t i = 0; i < FLevels.size(); ++i) {
    TLevel& L = FLevels[i];
    if (L.Access == laIndexRange || L.Access == laIndexInterval || L.Access == laMerge)
      L.Table->SetIndex(L.IndexName);
    if (L.MergeOuter) L.Table->SetIndex(L.MergeOuterIndex);
    bool built = true;
    if (L.Access == laHash) {
      try {
        built = BuildHash(Context, L);
      } catch (const std::bad_alloc&) {
        // Memory the estimate allowed but the process could not give: the join reads by scans.
        L.HashEntries = {};
        L.HashIndex = {};
        built = false;
      }
    }
    if (!built) {
      Log(Format("Hash join declined for table %s: not enough memory", DisplayName(L.Table)));
      L.Access = laScan;
      LevelAccess[i] = laScan;
    }
  }
  bool anyHash = false, anyIndex = false, anyMerge = false;
  for (const TLevel& L : FLevels) {
    anyHash = anyHash || L.Access == laHash;
    anyIndex = anyIndex || L.Access == laIndexRange || L.Access == laIndexInterval;
    anyMerge = anyMerge || L.Access == laMerge;
  }
  if (!anyHash) Log("Hash join deemed unsuitable");
  if (!anyMerge) Log("Merge join deemed unsuitable");
  if (!anyHash && !anyMerge) Log("Using standard join");
  if (FOwner && FOwner->GetVerboseLogging())
    FOwner->LogVerbose(anyIndex || anyHash || anyMerge ? "Was optimized" : "Was not optimized");
  SortedState = ssUnordered;
  if (!OrderIndex.empty() && Mode == jmNone && FLevels.size() == 1 && FLevels[0].Access == laScan) {
    FLevels[0].Table->SetIndex(OrderIndex);
    FLevels[0].Ordered = true;
    SortedState = OrderReversed ? ssReversed : ssOrdered;
    Log(Format("Using index %s of table %s for the output order%s", OrderIndex, DisplayName(FLevels[0].Table),
               OrderReversed ? " (read backwards)" : ""));
  }
  bool ok = true;
  try {
    if (!FLevels.empty()) ok = RunLevel(0);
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
    for (TLevel& L : FLevels)
      if (L.Access == laIndexRange || L.Access == laIndexInterval) L.Table->ClearRange();
    throw;
  }
  for (TLevel& L : FLevels) {
    if (L.Access == laIndexRange || L.Access == laIndexInterval) L.Table->ClearRange();
    L.HashEntries.clear();
    L.HashIndex.clear();
    L.MergeGroup.clear();
    L.MergeNext = THashEntry{};
  }
  if (GetLogging()) Log(Format("Rows read: %d", static_cast<std::int32_t>(RecordsVisited)));
}

bool TnxSqlRowBuilder::GetLogging() { return FOwner && FOwner->GetLogging(); }

}  // namespace korvi
