// A filtered move of a table cursor walks the active index and reads every record to ask the
// filter. When the filter says a field equals a value and that field leads an index, far fewer
// keys can hold a passing record: on the active index, those with the value in front; on another
// index, the records of its range, whose keys of the active index lie between the lowest and the
// highest of them. The move then walks only between these bounds, with the whole filter asked as
// before, so it passes the same records in the same order. The bounds are a superset by
// construction: a value is put into a record of the table's layout and taken only where the
// filter's own comparison finds the record's field equal to it, and a key is built from that
// record by the index's key engine, as every stored record's key is.

#include <algorithm>
#include <cstring>

#include "engine/base/nxllWideString.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/base/nxsdKeyEngine.h"
#include "engine/base/nxsdSimpleExpressionFilter.h"
#include "engine/server/nxsrServerTableCursor.h"
#include "engine/storage/nxsrIndexEngineBase.h"
#include "engine/storage/nxsrRecordEngineBase.h"
#include "rtl/CodePage.h"

namespace korvi {

namespace {

// Records of another index's range read to find the bounds: past this many the bounds would seldom
// be narrow, and the walk would cost what it saves.
constexpr int kNarrowMostRecords = 256;

template <class T>
T Get(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}

// "field = constant" of the filter, with case respected and the whole value compared.
struct TEquality {
  std::int32_t Field = -1;
  std::string Name;  // as the expression names it (the stored code page)
  std::uint16_t ConstType = 0;
  std::vector<std::uint8_t> Const;
};

// The equalities that must hold for the expression to be true: those joined by AND from its root.
void CollectEqualities(const TnxCANExpr& aExpr, std::uint16_t aNode, int aDepth, std::vector<TEquality>& aOut) {
  if (aExpr.size() < static_cast<std::size_t>(nxCANHeaderSize) || aDepth > nxMaxCANDepth) return;
  const std::size_t nodeStart = Get<std::uint16_t>(aExpr.data() + 6);
  const std::size_t literalStart = Get<std::uint16_t>(aExpr.data() + 8);
  auto node = [&](std::uint16_t aAt) -> const std::uint8_t* {
    const std::size_t at = nodeStart + aAt;
    return at + 16 <= aExpr.size() ? aExpr.data() + at : nullptr;
  };
  const std::uint8_t* n = node(aNode);
  if (!n) return;
  const std::uint32_t cls = Get<std::uint32_t>(n), op = Get<std::uint32_t>(n + 4);
  auto operand = [&](int i) { return Get<std::uint16_t>(n + 8 + 2 * i); };
  if (cls == nxcnBinary && op == nxcoAnd) {
    CollectEqualities(aExpr, operand(0), aDepth + 1, aOut);
    CollectEqualities(aExpr, operand(1), aDepth + 1, aOut);
    return;
  }
  std::uint16_t left = 0, right = 0;
  if (cls == nxcnCompare && op == nxcoEq && operand(0) == 0 && operand(1) == 0) {
    left = operand(2);
    right = operand(3);
  } else if (cls == nxcnBinary && op == nxcoEq) {
    left = operand(0);
    right = operand(1);
  } else {
    return;
  }
  const std::uint8_t* f = node(left);
  const std::uint8_t* c = node(right);
  if (!f || !c || Get<std::uint32_t>(f) != nxcnField || Get<std::uint32_t>(c) != nxcnConst) return;
  TEquality e;
  e.Field = static_cast<std::int32_t>(Get<std::uint16_t>(f + 8)) - 1;
  const std::size_t name = literalStart + Get<std::uint16_t>(f + 10);
  if (e.Field < 0 || name >= aExpr.size()) return;
  const auto* nameEnd = static_cast<const std::uint8_t*>(std::memchr(aExpr.data() + name, 0, aExpr.size() - name));
  if (!nameEnd) return;
  e.Name.assign(reinterpret_cast<const char*>(aExpr.data() + name), nameEnd - (aExpr.data() + name));
  e.ConstType = Get<std::uint16_t>(c + 8);
  const std::size_t size = Get<std::uint16_t>(c + 10), at = literalStart + Get<std::uint16_t>(c + 12);
  if (at + size > aExpr.size()) return;
  e.Const.assign(aExpr.data() + at, aExpr.data() + at + size);
  aOut.push_back(std::move(e));
}

// The field's stored bytes for the constant; false where the constant has no such form here (the
// field then narrows nothing).
bool StoredForm(const TnxFieldDescriptor& aField, const TEquality& aEq, std::vector<std::uint8_t>& aValue) {
  aValue.assign(static_cast<std::size_t>(aField.Length()), 0);
  switch (aField.FieldType()) {
    case nxtShortString: case nxtNullString: case nxtWideString: {
      if (aEq.ConstType != nxccWideText || aEq.Const.size() < 2) return false;
      const std::size_t units = Get<std::uint16_t>(aEq.Const.data()) / 2;
      if (aEq.Const.size() < 2 + 2 * units) return false;
      std::u16string text(units, u'\0');
      for (std::size_t i = 0; i < units; ++i) text[i] = Get<char16_t>(aEq.Const.data() + 2 + 2 * i);
      if (text.find(u'\0') != std::u16string::npos) return false;
      if (aField.FieldType() == nxtWideString) {
        if (2 * (units + 1) > aValue.size()) return false;
        std::memcpy(aValue.data(), text.data(), 2 * units);
        return true;
      }
      AnsiString bytes;
      nxWideStringToString(Utf16ToUtf8(text), aField.GetUsedStorageCodePage(), bytes);
      if (aField.FieldType() == nxtShortString) {
        if (bytes.size() > 255 || bytes.size() + 1 > aValue.size()) return false;
        aValue[0] = static_cast<std::uint8_t>(bytes.size());
        std::memcpy(aValue.data() + 1, bytes.data(), bytes.size());
      } else {
        if (bytes.size() + 1 > aValue.size()) return false;
        std::memcpy(aValue.data(), bytes.data(), bytes.size());
      }
      return true;
    }
    case nxtByte: case nxtWord16: case nxtWord32: case nxtInt8: case nxtInt16: case nxtInt32: case nxtInt64:
    case nxtAutoInc: {
      std::int64_t v = 0;
      switch (aEq.ConstType) {
        case nxccInt64: if (aEq.Const.size() < 8) return false; v = Get<std::int64_t>(aEq.Const.data()); break;
        case nxccInt32: if (aEq.Const.size() < 4) return false; v = Get<std::int32_t>(aEq.Const.data()); break;
        case nxccInt16: if (aEq.Const.size() < 2) return false; v = Get<std::int16_t>(aEq.Const.data()); break;
        default: return false;
      }
      // The value in the field's width, little-endian as stored; the filter's check below refuses
      // one the width cannot hold.
      const auto u = static_cast<std::uint64_t>(v);
      for (std::size_t b = 0; b < aValue.size() && b < 8; ++b) aValue[b] = static_cast<std::uint8_t>(u >> (8 * b));
      return true;
    }
    default:
      return false;
  }
}

// The filter engines whose every record must pass: the cursor's filter or each of its hub's.
void ActiveEngines(TnxBaseFilterEngine* aFilter, std::vector<TnxBaseFilterEngine*>& aOut) {
  if (!aFilter || !aFilter->Active()) return;
  if (auto* hub = dynamic_cast<TnxFilterEngineHub*>(aFilter)) {
    for (std::int32_t i = 0; i < hub->FilterCount(); ++i) ActiveEngines(hub->fehGetFilter(i), aOut);
    return;
  }
  aOut.push_back(aFilter);
}

// The number of an index's first key fields that the probe's fields cover.
std::int32_t CoveredFields(TnxBaseKeyEngine* aKeys, const std::vector<bool>& aSet) {
  auto* comp = dynamic_cast<TnxCompKeyDescriptor*>(aKeys->KeyDescriptor());
  if (!comp) return 0;
  std::int32_t n = 0;
  while (n < comp->KeyFieldCount()) {
    const std::int32_t f = comp->ckdGetKeyField(n)->FieldNumber();
    if (f < 0 || f >= static_cast<std::int32_t>(aSet.size()) || !aSet[static_cast<std::size_t>(f)]) break;
    ++n;
  }
  return n;
}

}  // namespace

bool TnxServerTableCursor::stcNarrowWantsLock() {
  stcNarrowOn = false;
  if (!stcIndexEngine || !FilterOn()) return false;
  try {
    // Brings the plan up to the current filters and index, and sets the bounds drawn from the
    // equalities alone for a read-ahead move.
    stcNarrowBegin(false);
  } catch (...) {
    stcNarrowDone();
    return false;
  }
  const TnxNarrowPlan* plan = stcNarrow.get();
  // Bounds given up on are tried again once the content changed (the generation read here is a
  // hint only: the ordinary move reads it again under its lock).
  const bool want = plan && plan->Other && !KeyFilterOn() && !stcRangeStart.riValid && !stcRangeEnd.riValid &&
                    !ActiveTrans() && !Root()->srtWritesThrough() &&
                    (!plan->GaveUp || plan->Generation != Root()->srtContentGeneration());
  if (want) stcNarrowDone();
  return want;
}

TnxServerTableCursor::TnxNarrowResult TnxServerTableCursor::stcNarrowBegin(bool aUnderLock) {
  stcNarrowOn = false;
  // A range or a key filter of the caller's own is walked as it stands.
  if (!stcIndexEngine || !FilterOn() || KeyFilterOn() || stcRangeStart.riValid || stcRangeEnd.riValid) return nrNone;
  // Asked at every filtered move: the lists keep their room between moves.
  thread_local std::vector<TnxBaseFilterEngine*> engines;
  thread_local std::vector<std::pair<const void*, std::uint32_t>> filters;
  engines.clear();
  filters.clear();
  ActiveEngines(sbcFilter.get(), engines);
  for (TnxBaseFilterEngine* e : engines) filters.emplace_back(e, e->FilterID());
  TnxBaseKeyEngine* keys = KeyEngine();
  auto* database = dynamic_cast<TnxServerDatabase*>(Database());
  const std::int32_t structure = database ? database->StructureGeneration() : 0;

  if (!stcNarrow || stcNarrow->Filters != filters || stcNarrow->Index != stcIndexEngine ||
      stcNarrow->Structure != structure) {
    // Worked out anew: the equalities of the filters that are expressions.
    auto plan = std::make_unique<TnxNarrowPlan>();
    plan->Filters = filters;
    plan->Index = stcIndexEngine;
    plan->Structure = structure;
    TnxFieldsDescriptor* fields = FieldsDescriptor();
    std::vector<TEquality> equalities;
    for (TnxBaseFilterEngine* e : engines)
      if (auto* x = dynamic_cast<TnxSimpleExpressionFilterEngine*>(e)) CollectEqualities(x->Expression(), 0, 0, equalities);
    const std::size_t recordLength = stcTable->RecordEngine()->RecordLength();
    std::vector<std::uint8_t> probe(recordLength);
    fields->InitRecord(probe.data());
    std::vector<bool> set(static_cast<std::size_t>(fields->FieldCount()), false);
    std::vector<std::uint8_t> value;
    for (const TEquality& eq : equalities) {
      if (eq.Field >= fields->FieldCount() || set[static_cast<std::size_t>(eq.Field)]) continue;
      if (fields->GetFieldFromName(Cp1250ToUtf8(eq.Name)) != eq.Field) continue;
      const TnxFieldDescriptor& fd = *fields->FieldDescriptor(eq.Field);
      if (!StoredForm(fd, eq, value)) continue;
      std::vector<std::uint8_t> trial = probe;
      fields->SetRecordField(eq.Field, trial.data(), value.data());
      // The filter's own comparison decides that the stored form is the constant's: a record
      // passes only with a field equal to it, so with this key.
      TnxCANExprBuilder b;
      const std::uint16_t root =
          b.Compare(nxcoEq, false, 0, b.Field(static_cast<std::uint16_t>(eq.Field + 1), Cp1250ToUtf8(eq.Name)),
                    b.Const(eq.ConstType, eq.Const.data(), static_cast<std::uint16_t>(eq.Const.size())));
      TnxSimpleExpressionFilterDescriptor desc(b.Build(root), 1250);
      std::unique_ptr<TnxBaseFilterEngine> check = TnxBaseFilterEngine::CreateFor(&desc, this);
      check->ActivateFilter(0);
      sbcBeginReadOrgOverride();
      bool same = false;
      try {
        same = check->MatchesBuffer(trial.data());
      } catch (...) {
        same = false;
      }
      sbcEndReadOrgOverride();
      if (!same) continue;
      probe.swap(trial);
      set[static_cast<std::size_t>(eq.Field)] = true;
    }
    plan->ActiveFields = CoveredFields(keys, set);
    if (plan->ActiveFields > 0) {
      plan->ActiveKey.assign(keys->KeyLength(), 0);
      if (keys->BuildKey(probe.data(), plan->ActiveKey.data(), true, 0) != 0) plan->ActiveFields = 0;
    }
    // Another index whose leading fields the equalities cover further. It must hold every record
    // (no filter of its own, nulls in its keys kept) for its range to hold every passing one.
    TnxBaseIndicesEngine* indices = stcTable->IndicesEngine();
    for (std::int32_t i = 0; indices && i < indices->IndexCount(); ++i) {
      TnxBaseIndexEngine* other = indices->Index(i);
      if (!other || other == stcIndexEngine) continue;
      TnxBaseKeyEngine* ok = other->KeyEngine();
      if (!ok || ok->Filter() || !ok->KeyDescriptor() || !ok->KeyDescriptor()->CanContainNulls()) continue;
      const std::int32_t n = CoveredFields(ok, set);
      if (n <= std::max(plan->ActiveFields, plan->OtherFields)) continue;
      std::vector<std::uint8_t> key(ok->KeyLength(), 0);
      if (ok->BuildKey(probe.data(), key.data(), true, 0) != 0) continue;
      plan->Other = other;
      plan->OtherFields = n;
      plan->OtherKey = std::move(key);
    }
    stcNarrow = std::move(plan);
  }
  TnxNarrowPlan& plan = *stcNarrow;
  const std::int32_t keyFields = keys->MaxFieldCount();
  auto setBounds = [&](const std::vector<std::uint8_t>& aLow, const std::vector<std::uint8_t>& aHigh,
                       std::int32_t aFields) {
    stcNarrowStart.riKey = const_cast<std::uint8_t*>(aLow.data());
    stcNarrowEnd.riKey = const_cast<std::uint8_t*>(aHigh.data());
    stcNarrowStart.riFieldCount = stcNarrowEnd.riFieldCount = aFields;
    stcNarrowStart.riPartitial = stcNarrowEnd.riPartitial = 0;
    stcNarrowStart.riExclusive = stcNarrowEnd.riExclusive = false;
    stcNarrowStart.riValid = stcNarrowEnd.riValid = true;
    stcNarrowOn = true;
  };
  if (plan.Other && aUnderLock && !ActiveTrans() && !Root()->srtWritesThrough()) {
    // The generation is read under the content lock, in which no commit runs: the bounds hold for
    // the content the move reads.
    const std::uint32_t generation = Root()->srtContentGeneration();
    if (!plan.Walked || plan.Generation != generation) {
      plan.Walked = true;
      plan.Generation = generation;
      plan.Empty = true;
      plan.GaveUp = false;
      plan.Low.assign(keys->KeyLength(), 0);
      plan.High.assign(keys->KeyLength(), 0);
      std::vector<std::uint8_t> record(stcTable->RecordEngine()->RecordLength()), key(keys->KeyLength(), 0);
      std::unique_ptr<TnxBaseIndexPath> path = plan.Other->CreateIndexPath();
      TnxBaseKeyEngine* ok = plan.Other->KeyEngine();
      bool on = plan.Other->FindKey(Trans(), plan.OtherKey.data(), plan.OtherFields, 0, 0, path.get(), skaGreaterEqual,
                                    nullptr);
      if (on && !path->IsEof() && !(path->IsOnKey() && path->KeyValid && !path->Deleted)) {
        path->SetToCrackBefore();
        on = plan.Other->NextKey(Trans(), path.get(), nullptr);
      }
      int read = 0;
      while (on && path->IsOnKey() && path->KeyValid &&
             ok->CompareKey(plan.OtherKey.data(), path->Key, plan.OtherFields, 0) == 0) {
        if (++read > kNarrowMostRecords) {
          plan.GaveUp = true;
          break;
        }
        stcTable->RecordEngine()->ReadRecord(Trans(), path->RefNr, record.data());
        if (RecordPassesFilter(record.data()) && keys->BuildKey(record.data(), key.data(), false, path->RefNr) == 0) {
          if (plan.Empty || keys->CompareKey(key.data(), plan.Low.data(), keyFields, 0) < 0) plan.Low = key;
          if (plan.Empty || keys->CompareKey(key.data(), plan.High.data(), keyFields, 0) > 0) plan.High = key;
          plan.Empty = false;
        }
        on = plan.Other->NextKey(Trans(), path.get(), nullptr);
      }
    }
    if (!plan.GaveUp) {
      if (plan.Empty) return nrEmpty;
      setBounds(plan.Low, plan.High, keyFields);
      return nrNarrowed;
    }
  }
  if (plan.ActiveFields > 0) {
    setBounds(plan.ActiveKey, plan.ActiveKey, plan.ActiveFields);
    return nrNarrowed;
  }
  return nrNone;
}

}  // namespace korvi
