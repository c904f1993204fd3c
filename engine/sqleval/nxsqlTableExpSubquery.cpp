#include "engine/sqleval/nxsqlTableExpSubquery.h"

#include <algorithm>
#include <cstring>

#include "engine/sqleval/nxsqlRecordInts.h"
#include "engine/sqleval/nxsqlTableExpRowBuilder.h"
#include "engine/sqlrun/nxsqlFieldRef.h"
#include "engine/sqlrun/nxsqlFunctions.h"
#include "engine/storage/nxsrTypes.h"
#include "rtl/Format.h"

namespace korvi {

namespace {

template <class T>
void AdoptSubqueryPart(T*& aSlot, T* aValue, TnxSqlNode* aParent) {
  if (aSlot == aValue) return;
  delete aSlot;
  aSlot = aValue;
  if (aValue) aValue->SetParent(aParent);
}

bool IsNullValue(const TVariant& v) { return v.IsNull() || v.IsEmpty(); }

// Equality of a value with a column value under the column's collation.
bool SubqueryValuesEqual(const TVariant& a, const TVariant& b, TnxLocaleDescriptor* aLocale) {
  return nxSqlCompareVariants(roEQ, a, b, aLocale, aLocale, true, true, true);
}

}  // namespace

void nxSqlRaiseScalarRows(TnxSqlSELECT* aQuery, const TVariant& aFirst, const TVariant& aSecond) {
  auto text = [](const TVariant& a) { return a.IsNull() || a.IsEmpty() ? std::string("<null>") : VarToStr(a); };
  throw EnxInternalSQLException(
      Format("Scalar sub-query expected:\"%s\". First two row values in sub-query result were: (%s),(%s)",
             Trim(aQuery->ToString()), text(aFirst), text(aSecond)));
}

bool nxSqlRunConstantNumber(TnxSqlContext* Context, TnxSqlSimpleExpression* aExpr, TnxSqlNumber& aNumber) {
  if (!Context || !aExpr) return false;
  bool query = false;
  for (std::int32_t i = 0; i < aExpr->TermCount(); ++i) {
    TnxSqlTerm* t = aExpr->Term(i);
    for (std::int32_t j = 0; j < t->FactorCount(); ++j) {
      TnxSqlFac* f = t->Factor(j);
      if (auto* q = dynamic_cast<TnxSqlFacSubQuery*>(f)) {
        try {
          // The run binds every name of the query: only then is it known whether it reads the outer row.
          if (q->Query()->GetResultTable(Context, false) && q->Query()->IsDependent()) return false;
          q->Query()->GetResultTable(Context, true);
        } catch (const Exception&) {
          return false;
        }
        if (q->Query()->IsDependent()) return false;
        query = true;
      } else if (f->HasStaticValue(Context) != hsvYes) {
        return false;
      }
    }
  }
  if (!query) return false;
  try {
    return nxSqlNumberOf(aExpr->GetValue(Context), aNumber);
  } catch (const Exception&) {
    return false;
  }
}

// ---- Index probe of a correlated query ------------------------------------------------------------

namespace {

// Fibonacci hashing: consecutive keys spread over the table.
std::uint64_t IntSlot(std::int64_t v) { return (static_cast<std::uint64_t>(v) * 0x9E3779B97F4A7C15ull) >> 20; }

// Whether the statement the query belongs to only reads: a query as a statement of its own (not
// one that feeds INSERT, a cursor or SELECT INTO), so that no table changes while it runs.
bool OnlyReads(TnxSqlNode* aQuery) {
  TnxSqlNode* n = aQuery;
  while (n->Parent() && !dynamic_cast<TnxSqlStatementBlock*>(n->Parent())) n = n->Parent();
  if (auto* s = dynamic_cast<TnxSqlSELECT*>(n)) return s->FTargetTableStr.empty();
  return dynamic_cast<TnxSqlTableExp*>(n) != nullptr;
}

// The base of a table's name: without a folder and an extension, so that one file named in two
// ways counts as one table.
std::string TableBaseName(const std::string& aName) {
  std::string n = aName;
  const std::size_t slash = n.find_last_of("/\\");
  if (slash != std::string::npos) n.erase(0, slash + 1);
  const std::size_t dot = n.rfind('.');
  if (dot != std::string::npos && dot > 0) n.erase(dot);
  return n;
}

// Whether anything in the statement of aQuery could write to aTable while it runs (see
// TnxSqlSubqueryProbe::FMayKeep): aFrom is the query's own FROM item, the only reference to the
// table allowed; every table of the statement lies in the statement's own database, whose
// triggers (any of them) would count as writing. Errs towards yes.
bool StatementMayWriteTo(TnxSqlSELECT* aQuery, TnxSqlTableRef* aFrom, TnxSqlTableProxy* aTable) {
  if (aTable->IsMetaTable() || !aFrom || aFrom->FTableNameStr.empty()) return true;
  TnxSqlNode* root = aQuery;
  while (root->Parent() && !dynamic_cast<TnxSqlStatementBlock*>(root->Parent())) root = root->Parent();
  // A statement of a routine's or a trigger's body may run again and again within one run of the
  // body, with its other statements between: only a script's own statements are taken.
  if (auto* block = dynamic_cast<TnxSqlStatementBlock*>(root->Parent()); block && (block->IsPsmBlock() || block->Parent()))
    return true;
  const std::string name = TableBaseName(aFrom->FTableNameStr);
  bool writes = false;
  const auto visit = [&](TnxSqlNode* n) {
    if (writes) return;
    if (auto* ref = dynamic_cast<TnxSqlTableRef*>(n)) {
      // A table of another database: its triggers are not the ones looked for below.
      if (ref->IsFunctionItem() || !ref->FDatabaseNameStr.empty()) writes = true;
      else if (ref != aFrom && nxSqlSameText(TableBaseName(ref->FTableNameStr), name)) writes = true;
      else if (TnxSqlTableProxy* t = ref->ResultTable(); t && t->Database() && t->Database()->TriggerTableMayExist())
        writes = true;
    } else if (auto* s = dynamic_cast<TnxSqlSELECT*>(n)) {
      if (!s->FTargetTableStr.empty()) writes = true;
    } else if (auto* f = dynamic_cast<TnxSqlFieldRef*>(n)) {
      if (TnxSqlAbstractFunc* fn = f->FunctionRef())
        writes = dynamic_cast<TnxSqlBuiltinFunc*>(fn) == nullptr;
      else
        writes = !(f->IsLocal() || f->TypeKnown() || !f->TableNameStr().empty());
    }
  };
  visit(root);
  root->Traverse([&](TnxSqlNode* n, void*) { visit(n); }, nullptr, true);
  if (!writes && aTable->Database() && aTable->Database()->TriggerTableMayExist()) writes = true;
  return writes;
}

// The outer values a probe keeps values for, at most (a run of more distinct ones looks the rest
// up each time).
constexpr std::size_t kKeptValues = std::size_t(1) << 16;

// The memory the held records of one probe may take.
constexpr std::size_t kHoldLimit = std::size_t(64) << 20;

}  // namespace

std::unique_ptr<TnxSqlSubqueryProbe> TnxSqlSubqueryProbe::For(TnxSqlSELECT* aQuery, TnxSqlContext* Context,
                                                              bool aValue) {
  if (!aQuery || !Context) return nullptr;
  aQuery->GetResultTable(Context, false);
  if (!aQuery->IsDependent() || !aQuery->FTargetTableStr.empty()) return nullptr;
  TnxSqlTableRefList* from = aQuery->TableRefList();
  if (!from || from->Count() != 1 || !from->Item(0)->IsNamedTable() || from->Item(0)->IsFunctionItem()) return nullptr;
  // Grouped or aggregated rows are made of all the matching records, not handed out one by one.
  if (aQuery->HaveAggregates() || aQuery->CondExpHaving() ||
      (aQuery->GroupColumnList() && aQuery->GroupColumnList()->Count() > 0))
    return nullptr;
  // TOP picks and skips rows (an ordered TOP in its order); as a value, DISTINCT and ORDER BY decide
  // which rows there are and which two an error names.
  if (aQuery->FFixedLimitInt >= 0 || aQuery->FFixedLimitStart >= 0 || aQuery->LimitIntExp() || aQuery->LimitStartExp())
    return nullptr;
  if (aValue && (aQuery->FDistinct || (aQuery->OrderList() && aQuery->OrderList()->Count() > 0))) return nullptr;
  TnxSqlCondExp* where = aQuery->CondExpWhere();
  if (!where || where->CondTermCount() != 1) return nullptr;
  auto probe = std::make_unique<TnxSqlSubqueryProbe>();
  probe->FQuery = aQuery;
  probe->FTable = from->Item(0)->ResultTable();
  if (!probe->FTable) return nullptr;
  if (aValue) {
    if (aQuery->Columns().Count() != 1) return nullptr;
    auto* e = static_cast<TnxSqlSimpleExpression*>(aQuery->Columns().GetColumn(0)->Info());
    TnxSqlFieldProxy* f = nullptr;
    if (!e || !e->IsField(Context, f) || !f || f->OwnerTable() != probe->FTable || f->IsBlob()) return nullptr;
    probe->FValue = f;
  }
  // A parenthesised conjunction counts as its factors, as the row builder takes it: written
  // "(t.k = outer.x)AND(...)", the key's equality would else be one opaque factor.
  std::vector<TnxSqlCondFactor*> factors;
  TnxSqlCondTerm* term = where->CondTerm(0);
  for (std::int32_t i = 0; i < term->CondFactorCount(); ++i) nxSqlConjunctsOf(term->CondFactor(i), factors);
  for (std::size_t i = 0; i < factors.size(); ++i) {
    TnxSqlFieldProxy* field = nullptr;
    TnxSqlRelOp op = roNone;
    TnxSqlNode* arg = nullptr;
    bool isNullTest = false;
    if (!factors[i]->IsRelationTo(Context, probe->FTable, field, op, arg, isNullTest)) continue;
    if (op != roEQ || isNullTest || !field || field->OwnerTable() != probe->FTable) continue;
    auto* e = dynamic_cast<TnxSqlExprNode*>(arg);
    // Integers only: their keys are equal exactly when the values are, where texts compare under a
    // collation and floating values within a tolerance that an index key does not know.
    if (!e || e->DependsOn(Context, probe->FTable) || nxSqlRecordIntSize(field->GetType()) == 0 ||
        !nxIsIntegerFieldType(e->GetType(Context)))
      continue;
    std::vector<std::string> refs;
    const bool indexed = probe->FTable->IndexesOnField(field, false, false, false, refs) > 0 && !refs.empty();
    // Without an index the first equality will do for holding the records; one with an index wins.
    if (!indexed && probe->FKeyField) continue;
    probe->FKeyField = field;
    probe->FKeyArg = e;
    probe->FChecks.clear();
    for (std::size_t j = 0; j < factors.size(); ++j)
      if (j != i) probe->FChecks.push_back(factors[j]);
    if (indexed) {
      probe->FIndex = refs[0];
      TnxIndexDups dups = idAll;
      std::string constraint;
      std::vector<TnxSqlIndexSegmentInfo> segments;
      std::int32_t fields = 0;
      bool filtered = true;
      probe->FTable->GetIndexProperties(probe->FIndex, dups, constraint, segments, fields, filtered);
      // Duplicate Nulls do not matter: a Null is no key the probe looks up.
      probe->FUniqueKey = (dups == idNone || dups == idNull) && !filtered && fields == 1 && segments.size() == 1 &&
                          segments[0].FieldNo == field->Index();
      break;
    }
  }
  if (!probe->FKeyField) return nullptr;
  const bool keyAlone = probe->FChecks.empty();
  if (auto* e = dynamic_cast<TnxSqlSimpleExpression*>(probe->FKeyArg)) {
    TnxSqlFieldProxy* f = nullptr;
    if (e->IsField(Context, f) && f && !f->IsBlob() && f->OwnerTable() && f->OwnerTable() != probe->FTable &&
        !f->OwnerTable()->IsMetaTable() && nxSqlRecordIntSize(f->GetType()) > 0) {
      const TnxSqlFieldProxy::TRecordPlace* place = f->Place();
      if (place && place->Length >= nxSqlRecordIntSize(f->GetType())) {
        probe->FKeyArgPlace = place;
        probe->FKeyArgType = f->GetType();
      }
    }
  }
  probe->FMayKeep = aValue && keyAlone && probe->FKeyArgPlace && !StatementMayWriteTo(aQuery, from->Item(0), probe->FTable);
  probe->FMayHold = OnlyReads(aQuery) && probe->FKeyField->Place();
  for (std::int32_t f = 0; probe->FMayHold && f < probe->FTable->FieldCount(); ++f)
    probe->FMayHold = !probe->FTable->FieldNC(f)->IsBlob();
  // Without an index only the held records serve: a look-up would read the whole table.
  if (probe->FIndex.empty() && !probe->FMayHold) return nullptr;
  return probe;
}

TnxSqlSubqueryProbe* TnxSqlSubqueryProbe::Current(std::unique_ptr<TnxSqlSubqueryProbe>& aSlot, std::uint64_t& aStamp,
                                                  TnxSqlSELECT* aQuery, TnxSqlContext* Context, bool aValue) {
  if (!aQuery || !Context) return nullptr;
  if (!aQuery->IsBound()) aQuery->GetResultTable(Context, false);
  // A query learns that it reads the outer row when its outer names are first resolved, which may
  // come after its binding: a query found plain is looked at again once it is correlated.
  const std::uint64_t stamp = (static_cast<std::uint64_t>(aQuery->BindStamp()) << 1) | (aQuery->IsDependent() ? 1 : 0);
  if (aStamp != stamp) {
    aSlot = For(aQuery, Context, aValue);
    aStamp = stamp;
  }
  return aSlot.get();
}

bool TnxSqlSubqueryProbe::KeptValue(TnxSqlContext* Context, TVariant& aValue, std::int64_t& aKey, bool& aKeep) {
  aKeep = false;
  if (!FMayKeep || Context->fIteratorData) return false;
  const std::uint8_t* rec = *FKeyArgPlace->Record;
  // A Null outer value: the look-up answers at once.
  if (!rec || (rec[FKeyArgPlace->NullByte] & FKeyArgPlace->NullMask) != 0) return false;
  aKey = nxSqlRecordInt(FKeyArgType, rec + FKeyArgPlace->Offset);
  if (FKeptContext != Context->ContextID || FKeptGeneration != Context->Generation) {
    FKeptContext = Context->ContextID;
    FKeptGeneration = Context->Generation;
    FKept.clear();
  }
  const auto it = FKept.find(aKey);
  if (it != FKept.end()) {
    // Counted as the look-up would count the record it reads.
    if (it->second.Found) ++Context->RecordsRead;
    aValue = it->second.Value;
    return true;
  }
  aKeep = FKept.size() < kKeptValues;
  return false;
}

void TnxSqlSubqueryProbe::KeepValue(std::int64_t aKey, const TVariant& aValue, bool aFound) {
  FKept.emplace(aKey, TKept{aValue, aFound});
}

bool TnxSqlSubqueryProbe::RowsTo(TnxSqlContext* Context, TRowSink aRow) {
  std::int64_t key = 0;
  // Grouped outer rows read their values from an iterated key, not from the record.
  const std::uint8_t* rec = FKeyArgPlace && !Context->fIteratorData ? *FKeyArgPlace->Record : nullptr;
  if (rec) {
    // A Null equals no key.
    if ((rec[FKeyArgPlace->NullByte] & FKeyArgPlace->NullMask) != 0) return true;
    key = nxSqlRecordInt(FKeyArgType, rec + FKeyArgPlace->Offset);
  } else {
    TVariant v = FKeyArg->GetValue(Context);
    if (v.IsNull() || v.IsEmpty()) return true;
    if (!v.IsOrdinal() || v.VarType() == varBoolean) return false;
    key = v.AsInt64();
  }
  // An integer the column cannot hold equals none of its values.
  if (!nxSqlRecordIntFits(FKeyField->GetType(), key)) return true;
  if (FMayHold) {
    if (FRunContext != Context->ContextID || FRunGeneration != Context->Generation) {
      FRunContext = Context->ContextID;
      FRunGeneration = Context->Generation;
      FRunProbes = 0;
      FHeld = FHoldFailed = false;
      FRecords.clear();
      FSlots.clear();
      // Without an index each outer row would read the whole table: the records are held at once.
      FHoldAfter = FIndex.empty() ? 0 : std::max<std::int64_t>(8, static_cast<std::int64_t>(FTable->GetRecordCount()) / 16);
    }
    if (!FHeld && !FHoldFailed && ++FRunProbes > FHoldAfter) {
      FHeld = Hold(Context);
      FHoldFailed = !FHeld;
    }
    if (FHeld) return HeldRows(Context, key, aRow);
  }
  if (FIndex.empty()) return false;
  FTable->SetIndex(FIndex);
  // The integer straight into the key's record where the index's column takes it so.
  if (!FTable->SetRangeInts(&key, 1)) FTable->SetRange1(TVariant(key));
  // The range is the probe's alone: the query's own runs read the table whole or set their own.
  struct TClear {
    TnxSqlTableProxy* T;
    ~TClear() { T->ClearRange(); }
  } clear{FTable};
  for (bool ok = FTable->First(); ok; ok = FTable->Next()) {
    // A new row for the values cached per row, as the row builder counts it.
    ++Context->RecordsRead;
    if ((++FSteps & 1023) == 0) nxCheckThreadTimeout();
    if (Satisfies(Context) && !aRow()) break;
    if (FUniqueKey) break;
  }
  return true;
}

// ---- Integer values of a plain query -----------------------------------------------------------

bool TnxSqlSubqueryInts::Ready(TnxSqlContext* Context, TnxSqlSELECT* aQuery, TnxSqlSimpleExpression* aLeft) {
  // Grouped rows read their values from an iterated key, not from the record.
  if (!Context || !aQuery || !aLeft || Context->fIteratorData) return false;
  if (FContextID != Context->ContextID || FGeneration != Context->Generation || FStamp != aQuery->BindStamp() ||
      FStamp == 0)
    Read(Context, aQuery, aLeft);
  return FUsable;
}

void TnxSqlSubqueryInts::Read(TnxSqlContext* Context, TnxSqlSELECT* aQuery, TnxSqlSimpleExpression* aLeft) {
  FUsable = false;
  HasRows = HasNull = HasValue = false;
  FSlots.clear();
  FUsed.clear();
  FCount = 0;
  // The run binds every name of the query: only then is it known whether it reads the outer row.
  TnxSqlTableProxy* t = aQuery->GetResultTable(Context, true);
  FContextID = Context->ContextID;
  FGeneration = Context->Generation;
  FStamp = aQuery->BindStamp();
  if (aQuery->IsDependent() || !nxIsIntegerFieldType(t->FieldNC(0)->GetType())) return;
  FLeft = nullptr;
  if (!aLeft->IsField(Context, FLeft) || !FLeft) return;
  FLeftType = FLeft->GetType();
  FPlace = FLeft->Place();
  if (!FPlace || nxSqlRecordIntSize(FLeftType) == 0 || FPlace->Length < nxSqlRecordIntSize(FLeftType)) return;
  TnxSqlFieldProxy* f = t->FieldNC(0);
  std::int64_t n = 0;
  for (bool ok = t->First(); ok; ok = t->Next()) {
    if ((++n & 1023) == 0) nxCheckThreadTimeout();
    HasRows = true;
    TVariant v = f->GetValue();
    if (v.IsNull() || v.IsEmpty()) {
      HasNull = true;
      continue;
    }
    if (!v.IsOrdinal() || v.VarType() == varBoolean) return;
    const std::int64_t i = v.AsInt64();
    if (!HasValue || i < Least) Least = i;
    if (!HasValue || i > Greatest) Greatest = i;
    HasValue = true;
    Add(i);
  }
  FUsable = true;
}


void TnxSqlSubqueryInts::Add(std::int64_t aValue) {
  if ((FCount + 1) * 2 > FSlots.size()) {
    std::vector<std::int64_t> old;
    std::vector<std::uint8_t> oldUsed;
    old.swap(FSlots);
    oldUsed.swap(FUsed);
    const std::size_t size = std::max<std::size_t>(16, old.size() * 2);
    FSlots.assign(size, 0);
    FUsed.assign(size, 0);
    FMask = size - 1;
    FCount = 0;
    for (std::size_t i = 0; i < old.size(); ++i)
      if (oldUsed[i]) Add(old[i]);
  }
  for (std::uint64_t i = IntSlot(aValue) & FMask;; i = (i + 1) & FMask) {
    if (!FUsed[i]) {
      FUsed[i] = 1;
      FSlots[i] = aValue;
      ++FCount;
      return;
    }
    if (FSlots[i] == aValue) return;
  }
}

bool TnxSqlSubqueryInts::Contains(std::int64_t aValue) const {
  if (FCount == 0) return false;
  for (std::uint64_t i = IntSlot(aValue) & FMask;; i = (i + 1) & FMask) {
    if (!FUsed[i]) return false;
    if (FSlots[i] == aValue) return true;
  }
}

TnxSqlSubqueryInts::TLeft TnxSqlSubqueryInts::Left(std::int64_t& aValue) const {
  const std::uint8_t* rec = *FPlace->Record;
  if (!rec) return lfNone;
  if ((rec[FPlace->NullByte] & FPlace->NullMask) != 0) return lfNull;
  aValue = nxSqlRecordInt(FLeftType, rec + FPlace->Offset);
  return lfValue;
}

bool TnxSqlSubqueryProbe::Satisfies(TnxSqlContext* Context) {
  for (TnxSqlCondFactor* f : FChecks)
    if (f->AsBoolean(Context) != tsbTrue) return false;
  return true;
}

bool TnxSqlSubqueryProbe::Hold(TnxSqlContext* Context) {
  const TnxSqlFieldProxy::TRecordPlace* place = FKeyField->Place();
  const TnxFieldType type = FKeyField->GetType();
  if (!place || place->Length < nxSqlRecordIntSize(type)) return false;
  FLen = static_cast<std::size_t>(FTable->RecordLen());
  FRecords.clear();
  FKeys.clear();
  FCharge.Release();
  FTable->ClearRange();
  // Read in the index's order, so that equal keys keep the order a look-up gives them (without
  // an index, in the order the records are stored, as a scan of the query reads them).
  try {
    FTable->SetIndex(FIndex);
  } catch (const EnxSqlDatabaseProxyException&) {
    // A table that cannot leave its index is read through it.
  }
  for (bool ok = FTable->First(); ok; ok = FTable->Next()) {
    ++Context->RecordsRead;
    if ((++FSteps & 1023) == 0) nxCheckThreadTimeout();
    const std::uint8_t* rec = *place->Record;
    if (!rec || (rec[place->NullByte] & place->NullMask) != 0) continue;  // a Null key equals nothing
    // Charged to the statement's memory a run at a time; past it the probe runs the query instead.
    const std::int64_t held = static_cast<std::int64_t>(FRecords.size() + FLen + (FKeys.size() + 1) * sizeof(FKeys[0]));
    if (FRecords.size() + FLen > kHoldLimit || FKeys.size() >= UINT32_MAX ||
        (held > FCharge.Bytes() && !FCharge.Take(std::max<std::int64_t>(held - FCharge.Bytes(), 1 << 16)))) {
      FRecords.clear();
      FKeys.clear();
      FCharge.Release();
      return false;
    }
    FKeys.emplace_back(nxSqlRecordInt(type, rec + place->Offset), static_cast<std::uint32_t>(FKeys.size()));
    FRecords.insert(FRecords.end(), FTable->RecordBuffer(), FTable->RecordBuffer() + FLen);
  }
  std::stable_sort(FKeys.begin(), FKeys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // The records laid out again in key order, so that a key's records lie side by side and its slot
  // says where they start and how many there are.
  std::vector<std::uint8_t> sorted(FRecords.size());
  for (std::size_t k = 0; k < FKeys.size(); ++k)
    std::memcpy(sorted.data() + k * FLen, FRecords.data() + static_cast<std::size_t>(FKeys[k].second) * FLen, FLen);
  FRecords.swap(sorted);
  std::size_t slots = 16;
  while (slots < FKeys.size() * 2) slots <<= 1;
  FSlots.assign(slots, TSlot{});
  FSlotMask = slots - 1;
  for (std::size_t k = 0; k < FKeys.size();) {
    std::size_t end = k + 1;
    while (end < FKeys.size() && FKeys[end].first == FKeys[k].first) ++end;
    std::uint64_t i = IntSlot(FKeys[k].first) & FSlotMask;
    while (FSlots[i].Count != 0) i = (i + 1) & FSlotMask;
    FSlots[i] = TSlot{FKeys[k].first, static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(end - k)};
    k = end;
  }
  FKeys.clear();
  FKeys.shrink_to_fit();
  return true;
}

bool TnxSqlSubqueryProbe::HeldRows(TnxSqlContext* Context, std::int64_t aKey, TRowSink aRow) {
  std::uint64_t i = IntSlot(aKey) & FSlotMask;
  while (FSlots[i].Count != 0 && FSlots[i].Key != aKey) i = (i + 1) & FSlotMask;
  const TSlot slot = FSlots[i];
  if (slot.Count == 0) return true;
  // Each record is lent to the table while the WHERE and the caller read it; the table's own
  // buffer comes back afterwards.
  struct TLent {
    TnxSqlTableProxy* T;
    std::uint8_t* Own = nullptr;
    ~TLent() {
      if (Own) T->SwapRecordBuffer(Own);
    }
  } lent{FTable};
  for (std::uint32_t k = slot.First; k < slot.First + slot.Count; ++k) {
    std::uint8_t* was = FTable->SwapRecordBuffer(FRecords.data() + static_cast<std::size_t>(k) * FLen);
    if (!lent.Own) lent.Own = was;
    FTable->ClearNoRecordFlag();
    ++Context->RecordsRead;
    if ((++FSteps & 1023) == 0) nxCheckThreadTimeout();
    if (!Satisfies(Context)) continue;
    if (!aRow()) break;
  }
  return true;
}

// ---- Shared part -----------------------------------------------------------------------------------

bool nxSqlQueryDependsOn(TnxSqlSELECT* aQuery, TnxSqlContext* Context, TnxSqlTableProxy* Table) {
  if (!aQuery || !Table) return false;
  try {
    aQuery->GetResultTable(Context, false);
  } catch (const EnxBaseException&) {
    // A query that cannot bind yet is taken as reading every table: it waits for the full row.
    return true;
  }
  if (!aQuery->IsDependent()) return false;
  bool found = false;
  aQuery->Traverse(
      [&](TnxSqlNode* aNode, void*) {
        if (found) return;
        if (auto* ref = dynamic_cast<TnxSqlFieldRef*>(aNode)) {
          TnxSqlFieldProxy* f = nullptr;
          try {
            f = ref->GetField(Context, false);
          } catch (const EnxBaseException&) {
            f = nullptr;
          }
          if (f && f->OwnerTable() == Table) found = true;
        }
      },
      nullptr, true);
  return found;
}

bool nxSqlQueryRefersTo(TnxSqlSELECT* aQuery, const std::string& aTableName, const std::string* aColumnName) {
  if (!aQuery) return false;
  bool found = false;
  aQuery->Traverse(
      [&](TnxSqlNode* aNode, void*) {
        auto* ref = dynamic_cast<TnxSqlFieldRef*>(aNode);
        if (found || !ref) return;
        if (aColumnName) found = ref->RefersTo(aTableName, *aColumnName);
        else found = ref->RefersTo(aTableName);
      },
      nullptr, true);
  return found;
}

void TnxSqlCPQuery::SetQuery(TnxSqlSELECT* v) { AdoptSubqueryPart(FQuery, v, this); }
void TnxSqlCPQuery::SetSimpleExp(TnxSqlSimpleExpression* v) { AdoptSubqueryPart(FSimpleExp, v, this); }

void TnxSqlCPQuery::ClearQuery() {
  delete FSimpleExp;
  delete FQuery;
  FSimpleExp = nullptr;
  FQuery = nullptr;
}

bool TnxSqlCPQuery::IsDeterministic(TnxSqlContext* Context, bool aWithinRow) {
  // A query reads tables that may change between statements; within a row it gives one answer.
  return aWithinRow && (!FSimpleExp || FSimpleExp->IsDeterministic(Context, aWithinRow));
}
bool TnxSqlCPQuery::RefersTo(const std::string& aTableName) {
  return (FSimpleExp && FSimpleExp->RefersTo(aTableName)) || nxSqlQueryRefersTo(FQuery, aTableName, nullptr);
}
bool TnxSqlCPQuery::RefersTo2(const std::string& aTableName, const std::string& aColumnName) {
  return (FSimpleExp && FSimpleExp->RefersTo2(aTableName, aColumnName)) ||
         nxSqlQueryRefersTo(FQuery, aTableName, &aColumnName);
}
bool TnxSqlCPQuery::RefersToContextVars(TnxSqlContext* Context) {
  if (FSimpleExp && FSimpleExp->RefersToContextVars(Context)) return true;
  bool found = false;
  if (FQuery)
    FQuery->Traverse(
        [&](TnxSqlNode* aNode, void*) {
          if (auto* ref = dynamic_cast<TnxSqlFieldRef*>(aNode); ref && !found) found = ref->RefersToContextVar(Context);
        },
        nullptr, true);
  return found;
}
bool TnxSqlCPQuery::DependsOn(TnxSqlContext* Context, TnxSqlTableProxy* Table) {
  return (FSimpleExp && FSimpleExp->DependsOn(Context, Table)) || nxSqlQueryDependsOn(FQuery, Context, Table);
}
bool TnxSqlCPQuery::IsCorrelatedSubquery(TnxSqlContext* Context) {
  if (!FQuery) return false;
  FQuery->GetResultTable(Context, false);
  return FQuery->IsDependent();
}
void TnxSqlCPQuery::Unbind() {
  if (FSimpleExp) FSimpleExp->Unbind();
  if (FQuery) FQuery->Unbind();
  FProbe.reset();
  FProbeStamp = 0;
  TypeChecked = false;
}
void TnxSqlCPQuery::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  if (FSimpleExp) FSimpleExp->Traverse(Callback, UserData, IncludeNested);
  // The query's own nodes belong to it (its aggregates are not the enclosing query's).
  if (FQuery) FQuery->Traverse(Callback, UserData, IncludeNested);
}
void TnxSqlCPQuery::AssignQuery(TnxSqlCPQuery* aSource) {
  ClearQuery();
  SetSimpleExp(nxSqlCloneOf(aSource->FSimpleExp, this));
  SetQuery(nxSqlCloneOf(aSource->FQuery, this));
  TypeChecked = false;
}
bool TnxSqlCPQuery::QueryEquals(TnxSqlCPQuery* aOther) {
  return aOther && NodesIdentical(FSimpleExp, aOther->FSimpleExp) && NodesIdentical(FQuery, aOther->FQuery);
}
std::string TnxSqlCPQuery::QueryText() { return " (" + (FQuery ? FQuery->ToString() : std::string()) + ")"; }
void TnxSqlCPQuery::SaveQuery(TnxSqlPSMWriter& Stream) {
  nxSqlWriteOptNode(Stream, FSimpleExp);
  Stream.WriteNode(FQuery);
}
void TnxSqlCPQuery::LoadQuery(TnxSqlPSMReader& Stream) {
  ClearQuery();
  SetSimpleExp(nxSqlReadOptNodeOf<TnxSqlSimpleExpression>(Stream, this));
  SetQuery(nxSqlReadNodeOf<TnxSqlSELECT>(Stream, this));
}
void TnxSqlCPQuery::CheckSingleColumn(TnxSqlContext* Context) {
  TnxSqlTableProxy* t = FQuery->GetResultTable(Context, false);
  if (t->VisibleFieldCount() != 1) {
    if (dynamic_cast<TnxSqlCPInQuery*>(this))
      throw EnxInternalSQLException("Error in IN clause: Single-column query expected");
    throw EnxInternalSQLException("Single-column sub-query expected");
  }
  if (FSimpleExp && !FSimpleExp->IsNullLiteral()) {
    TnxFieldType right = FQuery->GetType(Context);
    FSimpleExp->MatchType(Context, right);
    nxSqlCheckComparable(this, FSimpleExp->GetType(Context), right, FSimpleExp->FLocation);
  }
}

// ---- EXISTS ----------------------------------------------------------------------------------------

TnxSqlTriStateBool TnxSqlCPExists::TruthValue(TnxSqlContext* Context) {
  if (TnxSqlSubqueryProbe* p = TnxSqlSubqueryProbe::Current(FProbe, FProbeStamp, FQuery, Context, false)) {
    bool found = false;
    if (p->Rows(Context, [&] { return !(found = true); })) return found ? tsbTrue : tsbFalse;
  }
  return FQuery->Exists(Context) ? tsbTrue : tsbFalse;
}
TVariant TnxSqlCPExists::GetValue(TnxSqlContext* Context) { return TVariant(TruthValue(Context) == tsbTrue); }
void TnxSqlCPExists::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlCPExists*>(Source);
  if (!s) RaiseNotCompatible(Source);
  AssignQuery(s);
}
TnxSqlNode* TnxSqlCPExists::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlCPExists(AParent);
  n->Assign(this);
  return n;
}
bool TnxSqlCPExists::Equals(TnxSqlNode* ANode) { return QueryEquals(dynamic_cast<TnxSqlCPExists*>(ANode)); }
std::string TnxSqlCPExists::ToString() { return " EXISTS" + QueryText(); }
void TnxSqlCPExists::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  TnxSqlCPQuery::Traverse(Callback, UserData, IncludeNested);
}
void TnxSqlCPExists::SaveToStream(TnxSqlPSMWriter& Stream) { SaveQuery(Stream); }
void TnxSqlCPExists::LoadFromStream(TnxSqlPSMReader& Stream) { LoadQuery(Stream); }

// ---- UNIQUE ----------------------------------------------------------------------------------------

TVariant TnxSqlCPUnique::GetValue(TnxSqlContext* Context) {
  TnxSqlTableProxy* t = FQuery->GetResultTable(Context, true);
  const std::int32_t n = t->VisibleFieldCount();
  std::vector<std::vector<TVariant>> rows;
  std::vector<TnxLocaleDescriptor*> locales;
  for (std::int32_t i = 0; i < n; ++i) locales.push_back(t->FieldNC(i)->GetLocaleDesc());
  std::int64_t steps = 0;
  for (bool ok = t->First(); ok; ok = t->Next()) {
    std::vector<TVariant> row;
    bool hasNull = false;
    for (std::int32_t i = 0; i < n && !hasNull; ++i) {
      row.push_back(t->FieldNC(i)->GetValue());
      hasNull = IsNullValue(row.back());
    }
    // A row with a Null equals no other row.
    if (hasNull) continue;
    for (const auto& other : rows) {
      if ((++steps & 1023) == 0) nxCheckThreadTimeout();
      bool same = true;
      for (std::int32_t i = 0; i < n && same; ++i)
        same = SubqueryValuesEqual(row[static_cast<std::size_t>(i)], other[static_cast<std::size_t>(i)],
                                   locales[static_cast<std::size_t>(i)]);
      if (same) return TVariant(false);
    }
    rows.push_back(std::move(row));
  }
  return TVariant(true);
}
void TnxSqlCPUnique::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlCPUnique*>(Source);
  if (!s) RaiseNotCompatible(Source);
  AssignQuery(s);
}
TnxSqlNode* TnxSqlCPUnique::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlCPUnique(AParent);
  n->Assign(this);
  return n;
}
bool TnxSqlCPUnique::Equals(TnxSqlNode* ANode) { return QueryEquals(dynamic_cast<TnxSqlCPUnique*>(ANode)); }
std::string TnxSqlCPUnique::ToString() { return " UNIQUE" + QueryText(); }
void TnxSqlCPUnique::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  TnxSqlCPQuery::Traverse(Callback, UserData, IncludeNested);
}
void TnxSqlCPUnique::SaveToStream(TnxSqlPSMWriter& Stream) { SaveQuery(Stream); }
void TnxSqlCPUnique::LoadFromStream(TnxSqlPSMReader& Stream) { LoadQuery(Stream); }

// ---- IN (query) ------------------------------------------------------------------------------------

void TnxSqlCPInQuery::CheckType(TnxSqlContext* Context) {
  CheckSingleColumn(Context);
  TypeChecked = true;
}
TnxSqlTriStateBool TnxSqlCPInQuery::TruthValue(TnxSqlContext* Context) {
  if (!TypeChecked) CheckType(Context);
  std::int64_t x = 0;
  if (FInts.Ready(Context, FQuery, FSimpleExp)) {
    // A Null x is unknown; any other is among the values or not, Null rows besides.
    switch (FInts.Left(x)) {
      case TnxSqlSubqueryInts::lfNull: return tsbUnknown;
      case TnxSqlSubqueryInts::lfValue: return FInts.Contains(x) != FNegated ? tsbTrue : tsbFalse;
      default: break;
    }
  }
  TnxSqlTriStateBool r = FQuery->InResult(Context, FSimpleExp->GetValue(Context));
  if (r == tsbUnknown) return tsbUnknown;
  return (r == tsbTrue) != FNegated ? tsbTrue : tsbFalse;
}
TVariant TnxSqlCPInQuery::GetValue(TnxSqlContext* Context) {
  const TnxSqlTriStateBool r = TruthValue(Context);
  return r == tsbUnknown ? TVariant::Null() : TVariant(r == tsbTrue);
}
bool TnxSqlCPInQuery::IsNonNullFilterOn(const std::string& aTableName) {
  // x IN (...) is never true for a Null x; NOT IN may be true for an empty query.
  std::string t, c;
  return !FNegated && FSimpleExp && FSimpleExp->IsColumn(t, c) && nxSqlSameText(t, aTableName);
}
void TnxSqlCPInQuery::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlCPInQuery*>(Source);
  if (!s) RaiseNotCompatible(Source);
  AssignQuery(s);
  FNegated = s->FNegated;
}
TnxSqlNode* TnxSqlCPInQuery::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlCPInQuery(AParent);
  n->Assign(this);
  return n;
}
bool TnxSqlCPInQuery::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlCPInQuery*>(ANode);
  return s && s->FNegated == FNegated && QueryEquals(s);
}
std::string TnxSqlCPInQuery::ToString() {
  return (FSimpleExp ? FSimpleExp->ToString() : std::string()) + (FNegated ? " NOT" : "") + " IN" + QueryText();
}
void TnxSqlCPInQuery::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  TnxSqlCPQuery::Traverse(Callback, UserData, IncludeNested);
}
void TnxSqlCPInQuery::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteBool(FNegated);
  SaveQuery(Stream);
}
void TnxSqlCPInQuery::LoadFromStream(TnxSqlPSMReader& Stream) {
  FNegated = Stream.ReadBool();
  LoadQuery(Stream);
  if (!FSimpleExp) throw EnxInternalSQLException("Stored-routine stream: node expected");
}

// ---- ANY, SOME and ALL -----------------------------------------------------------------------------

void TnxSqlCPQuantified::CheckType(TnxSqlContext* Context) {
  CheckSingleColumn(Context);
  TypeChecked = true;
}
TnxSqlTriStateBool TnxSqlCPQuantified::TruthValue(TnxSqlContext* Context) {
  if (!TypeChecked) CheckType(Context);
  std::int64_t x = 0;
  if ((FRelOp == roL || FRelOp == roLE || FRelOp == roG || FRelOp == roGE) && FInts.Ready(Context, FQuery, FSimpleExp)) {
    const bool all = FQuantifier == qtAll;
    const TnxSqlSubqueryInts::TLeft left = FInts.Left(x);
    // Against no rows ANY is false and ALL true, a Null x included.
    if (left != TnxSqlSubqueryInts::lfNone && !FInts.HasRows) return all ? tsbTrue : tsbFalse;
    if (left == TnxSqlSubqueryInts::lfNull || (left == TnxSqlSubqueryInts::lfValue && !FInts.HasValue))
      return tsbUnknown;
    if (left == TnxSqlSubqueryInts::lfValue) {
      // Some row is below x exactly when the least one is; every row is below x when the greatest is.
      const bool below = FRelOp == roG || FRelOp == roGE;
      const bool holds = nxSqlIntRelationHolds(FRelOp, x, below == all ? FInts.Greatest : FInts.Least);
      if (all && !holds) return tsbFalse;
      if (!all && holds) return tsbTrue;
      // A Null row could be the one that decides otherwise.
      return FInts.HasNull ? tsbUnknown : all ? tsbTrue : tsbFalse;
    }
  }
  return FQuery->Quantified(Context, FRelOp, FSimpleExp->GetValue(Context), FQuantifier == qtAll);
}
TVariant TnxSqlCPQuantified::GetValue(TnxSqlContext* Context) {
  const TnxSqlTriStateBool r = TruthValue(Context);
  return r == tsbUnknown ? TVariant::Null() : TVariant(r == tsbTrue);
}
void TnxSqlCPQuantified::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlCPQuantified*>(Source);
  if (!s) RaiseNotCompatible(Source);
  AssignQuery(s);
  FRelOp = s->FRelOp;
  FQuantifier = s->FQuantifier;
}
TnxSqlNode* TnxSqlCPQuantified::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlCPQuantified(AParent);
  n->Assign(this);
  return n;
}
bool TnxSqlCPQuantified::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlCPQuantified*>(ANode);
  return s && s->FRelOp == FRelOp && s->FQuantifier == FQuantifier && QueryEquals(s);
}
std::string TnxSqlCPQuantified::ToString() {
  static const char* const words[] = {" ALL", " ANY", " SOME"};
  return (FSimpleExp ? FSimpleExp->ToString() : std::string()) + " " + nxSqlRelOpText(FRelOp) + words[FQuantifier] +
         QueryText();
}
void TnxSqlCPQuantified::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  TnxSqlCPQuery::Traverse(Callback, UserData, IncludeNested);
}
void TnxSqlCPQuantified::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteInt(FRelOp);
  Stream.WriteInt(FQuantifier);
  SaveQuery(Stream);
}
void TnxSqlCPQuantified::LoadFromStream(TnxSqlPSMReader& Stream) {
  std::int32_t op = Stream.ReadInt();
  std::int32_t q = Stream.ReadInt();
  // Only the plain comparisons have a quantified form.
  if (op < roEQ || op > roNE || q < qtAll || q > qtSome)
    throw EnxInternalSQLException("Stored-routine stream: invalid quantified comparison");
  FRelOp = static_cast<TnxSqlRelOp>(op);
  FQuantifier = static_cast<TnxSqlQuantifier>(q);
  LoadQuery(Stream);
  if (!FSimpleExp) throw EnxInternalSQLException("Stored-routine stream: node expected");
}

// ---- MATCH -----------------------------------------------------------------------------------------

void TnxSqlCPMatch::CheckType(TnxSqlContext* Context) {
  CheckSingleColumn(Context);
  TypeChecked = true;
}
TVariant TnxSqlCPMatch::GetValue(TnxSqlContext* Context) {
  if (!TypeChecked) CheckType(Context);
  TVariant v = FSimpleExp->GetValue(Context);
  if (IsNullValue(v)) return TVariant(true);
  TnxSqlTableProxy* t = FQuery->GetResultTable(Context, true);
  TnxSqlFieldProxy* f = t->FieldNC(0);
  TnxLocaleDescriptor* loc = f->GetLocaleDesc();
  std::int32_t matches = 0;
  std::int64_t steps = 0;
  for (bool ok = t->First(); ok; ok = t->Next()) {
    if ((++steps & 1023) == 0) nxCheckThreadTimeout();
    TVariant r = f->GetValue();
    if (IsNullValue(r) || !SubqueryValuesEqual(v, r, loc)) continue;
    ++matches;
    if (!FUnique || matches > 1) break;
  }
  return TVariant(FUnique ? matches == 1 : matches > 0);
}
void TnxSqlCPMatch::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlCPMatch*>(Source);
  if (!s) RaiseNotCompatible(Source);
  AssignQuery(s);
  FUnique = s->FUnique;
  FKind = s->FKind;
}
TnxSqlNode* TnxSqlCPMatch::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlCPMatch(AParent);
  n->Assign(this);
  return n;
}
bool TnxSqlCPMatch::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlCPMatch*>(ANode);
  return s && s->FUnique == FUnique && s->FKind == FKind && QueryEquals(s);
}
std::string TnxSqlCPMatch::ToString() {
  static const char* const kinds[] = {" SIMPLE", " PARTIAL", " FULL", ""};
  return (FSimpleExp ? FSimpleExp->ToString() : std::string()) + " MATCH" + (FUnique ? " UNIQUE" : "") + kinds[FKind] +
         QueryText();
}
void TnxSqlCPMatch::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  TnxSqlCPQuery::Traverse(Callback, UserData, IncludeNested);
}
void TnxSqlCPMatch::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteBool(FUnique);
  Stream.WriteInt(FKind);
  SaveQuery(Stream);
}
void TnxSqlCPMatch::LoadFromStream(TnxSqlPSMReader& Stream) {
  FUnique = Stream.ReadBool();
  std::int32_t k = Stream.ReadInt();
  if (k < mkSimple || k > mkUnspecified) throw EnxInternalSQLException("Stored-routine stream: invalid MATCH kind");
  FKind = static_cast<TnxSqlMatchKind>(k);
  LoadQuery(Stream);
  if (!FSimpleExp) throw EnxInternalSQLException("Stored-routine stream: node expected");
}

// ---- A query as a value ----------------------------------------------------------------------------

bool TnxSqlFacSubQuery::AcceptsOperand(TnxSqlNode* aOperand) { return dynamic_cast<TnxSqlSELECT*>(aOperand); }
void TnxSqlFacSubQuery::CheckType(TnxSqlContext* Context) {
  TnxSqlTableProxy* t = Query()->GetResultTable(Context, false);
  if (t->VisibleFieldCount() != 1)
    throw EnxSqlException("Single-value query expected:\"" + Trim(Query()->ToString()) + "\"");
  TnxSqlFac::CheckType(Context);
}
TVariant TnxSqlFacSubQuery::OperandValue(TnxSqlContext* Context) {
  if (!TypeKnown) CheckType(Context);
  if (TnxSqlSubqueryProbe* p = TnxSqlSubqueryProbe::Current(FProbe, FProbeStamp, Query(), Context, true)) {
    TVariant first, second;
    std::int64_t key = 0;
    bool keep = false;
    if (p->KeptValue(Context, first, key, keep)) return first;
    std::int32_t n = 0;
    const bool done = p->Rows(Context, [&] {
      (n == 0 ? first : second) = p->Value();
      return ++n < 2;
    });
    if (done) {
      if (n > 1) nxSqlRaiseScalarRows(Query(), first, second);
      if (n == 0) first = TVariant::Null();
      if (keep) p->KeepValue(key, first, n == 1);
      return first;
    }
  }
  return Query()->GetScalarValue(Context);
}
TnxSqlFieldProxy* TnxSqlFacSubQuery::ProbedValueField(TnxSqlContext* Context) {
  if (!TypeKnown) CheckType(Context);
  TnxSqlSubqueryProbe* p = TnxSqlSubqueryProbe::Current(FProbe, FProbeStamp, Query(), Context, true);
  return p ? p->ValueField() : nullptr;
}

bool TnxSqlFacSubQuery::WriteStoredValue(TnxSqlContext* Context, TnxSqlFieldProxy* aSource, std::uint8_t* aRecord,
                                         std::int32_t aOffset, std::int32_t aLength, std::int32_t aNullByte,
                                         std::uint8_t aNullMask) {
  if (!TypeKnown) CheckType(Context);
  TnxSqlSubqueryProbe* p = TnxSqlSubqueryProbe::Current(FProbe, FProbeStamp, Query(), Context, true);
  const TnxSqlFieldProxy::TRecordPlace* place = aSource ? aSource->Place() : nullptr;
  if (!p || p->ValueField() != aSource || !place || place->Length < aLength) return false;
  std::int32_t n = 0;
  const bool done = p->Rows(Context, [&] {
    if (++n > 1) return false;
    const std::uint8_t* from = *place->Record;
    if (from && (from[place->NullByte] & place->NullMask) == 0) {
      std::memcpy(aRecord + aOffset, from + place->Offset, static_cast<std::size_t>(aLength));
      aRecord[aNullByte] = static_cast<std::uint8_t>(aRecord[aNullByte] & ~aNullMask);
    }
    return true;
  });
  return done && n <= 1;
}

TnxLocaleDescriptor* TnxSqlFacSubQuery::GetLocaleDesc(TnxSqlContext* Context) {
  return Query()->GetResultTable(Context, false)->FieldNC(0)->GetLocaleDesc();
}
bool TnxSqlFacSubQuery::RefersTo(const std::string& aTableName) {
  return nxSqlQueryRefersTo(Query(), aTableName, nullptr);
}
bool TnxSqlFacSubQuery::RefersTo2(const std::string& aTableName, const std::string& aColumnName) {
  return nxSqlQueryRefersTo(Query(), aTableName, &aColumnName);
}
bool TnxSqlFacSubQuery::RefersToContextVars(TnxSqlContext* Context) {
  bool found = false;
  Query()->Traverse(
      [&](TnxSqlNode* aNode, void*) {
        if (auto* ref = dynamic_cast<TnxSqlFieldRef*>(aNode); ref && !found) found = ref->RefersToContextVar(Context);
      },
      nullptr, true);
  return found;
}
bool TnxSqlFacSubQuery::DependsOn(TnxSqlContext* Context, TnxSqlTableProxy* Table) {
  return nxSqlQueryDependsOn(Query(), Context, Table);
}
bool TnxSqlFacSubQuery::IsCorrelatedSubquery(TnxSqlContext* Context) {
  Query()->GetResultTable(Context, false);
  return Query()->IsDependent();
}
void TnxSqlFacSubQuery::Unbind() {
  if (Query()) Query()->Unbind();
  FProbe.reset();
  FProbeStamp = 0;
  TypeKnown = false;
}
TnxSqlNode* TnxSqlFacSubQuery::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlFacSubQuery(AParent);
  n->Assign(this);
  return n;
}
std::string TnxSqlFacSubQuery::ToString() {
  return std::string(FUnaryMinus ? " - " : "") + " (" + (Query() ? Query()->ToString() : std::string()) + ")";
}

}  // namespace korvi
