#include "engine/sqleval/nxsqlTableExpRows.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include <sys/mman.h>

#include "engine/base/nxllUtils.h"
#include "engine/base/nxsdDataDictionary.h"
#include "engine/storage/nxsrTypes.h"

namespace korvi {

TnxSqlColumnCompare nxSqlColumnCompareOf(TnxLocaleDescriptor* aLocale) {
  TnxSqlColumnCompare c;
  c.LocaleDesc = aLocale;
  if (aLocale) nxSqlCompareLocaleId(aLocale, aLocale, c.Locale, c.Flags);
  return c;
}

namespace {

// One hash for values that compare equal: every integer kind as a 64-bit integer, whole floating
// values like integers, texts without trailing blanks under the column's locale.
std::uint32_t ValueHash(const TVariant& V, const TnxSqlColumnCompare& C) {
  if (V.IsNull() || V.IsEmpty()) return 0x9e3779b9u;
  if (V.IsOrdinal()) return nxSqlHashVariant(TVariant(static_cast<long long>(V.AsInt64())), nullptr);
  if (V.IsFloat()) {
    double d = V.AsDouble();
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e18)
      return nxSqlHashVariant(TVariant(static_cast<long long>(d)), nullptr);
    // Floating values equal within the tolerance may hash apart: they land in one bucket only
    // when they are equal to the last bit, which is what the comparison's tolerance absorbs.
    return nxSqlHashVariant(TVariant(d), nullptr);
  }
  // By the comparison's own locale and flags, which IGNORE CASE and an item's collation may set.
  if (V.IsString()) {
    const std::string key = nxSqlSortKey(nxSqlTrimRightSpaces(V.AsString()), C.Locale, C.Flags);
    return nxSqlHashBytes(reinterpret_cast<const std::uint8_t*>(key.data()), key.size());
  }
  return nxSqlHashVariant(V, C.LocaleDesc);
}

bool ValuesEqual(const TVariant& A, const TVariant& B, const TnxSqlColumnCompare& C) {
  return nxSqlVarCompareNullsEqual(A, B, C.Locale, C.Flags) == 1;
}

}  // namespace

std::uint32_t nxSqlRowHash(const TnxSqlRow& aRow, const std::vector<TnxSqlColumnCompare>& aColumns) {
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < aColumns.size() && i < aRow.size(); ++i) h = (h ^ ValueHash(aRow[i], aColumns[i])) * 16777619u;
  return h;
}

bool nxSqlRowsEqual(const TnxSqlRow& A, const TnxSqlRow& B, const std::vector<TnxSqlColumnCompare>& aColumns) {
  for (std::size_t i = 0; i < aColumns.size(); ++i)
    if (!ValuesEqual(A[i], B[i], aColumns[i])) return false;
  return true;
}

// Positions of distinct rows by hash, in one flat table probed linearly: no node per row, and a
// probe reads neighbouring slots. Equal rows are never added twice, so a hash may stand for
// several unequal rows only.
class TnxSqlRowIndex {
public:
  explicit TnxSqlRowIndex(std::size_t aExpected) {
    // At most three quarters full: short probes in a small table.
    std::size_t cap = 16;
    while (cap * 3 < aExpected * 4) cap *= 2;
    FSlots.assign(cap, TSlot{});
  }
  // The position added with an equal row (aEqual tells), or -1.
  template <class TEqual>
  std::int64_t Find(std::uint32_t h, TEqual&& aEqual) const {
    const std::size_t mask = FSlots.size() - 1;
    for (std::size_t i = Home(h); ; i = (i + 1) & mask) {
      const TSlot& s = FSlots[i];
      if (s.Pos == 0) return -1;
      if (s.Hash == h && aEqual(s.Pos - 1)) return static_cast<std::int64_t>(s.Pos - 1);
    }
  }
  void Add(std::uint32_t h, std::size_t aPos) {
    if ((FCount + 1) * 4 > FSlots.size() * 3) Grow();
    if (aPos >= UINT32_MAX) throw EnxInternalSQLException("Too many rows to compare");
    Place(h, static_cast<std::uint32_t>(aPos + 1));
    ++FCount;
  }

private:
  struct TSlot {
    std::uint32_t Hash = 0;
    std::uint32_t Pos = 0;  // position + 1; 0: empty
  };
  std::size_t Home(std::uint32_t h) const {
    // The row hash mixes its columns with multiplications; its high bits carry the most.
    return static_cast<std::size_t>((static_cast<std::uint64_t>(h) * 0x9E3779B97F4A7C15ull) >> 32) & (FSlots.size() - 1);
  }
  void Place(std::uint32_t h, std::uint32_t aPos1) {
    const std::size_t mask = FSlots.size() - 1;
    std::size_t i = Home(h);
    while (FSlots[i].Pos != 0) i = (i + 1) & mask;
    FSlots[i] = TSlot{h, aPos1};
  }
  void Grow() {
    std::vector<TSlot> old;
    old.swap(FSlots);
    FSlots.assign(old.size() * 2, TSlot{});
    for (const TSlot& s : old)
      if (s.Pos != 0) Place(s.Hash, s.Pos);
  }
  std::vector<TSlot> FSlots;
  std::size_t FCount = 0;
};

TnxSqlDistinctRows::TnxSqlDistinctRows(std::vector<TnxSqlColumnCompare> aColumns)
    : FColumns(std::move(aColumns)), FIndex(std::make_unique<TnxSqlRowIndex>(0)) {}
TnxSqlDistinctRows::~TnxSqlDistinctRows() = default;

bool TnxSqlDistinctRows::Add(TnxSqlRow&& aRow, TnxSqlRows& aRows) {
  std::uint32_t h = nxSqlRowHash(aRow, FColumns);
  if (FIndex->Find(h, [&](std::size_t k) { return nxSqlRowsEqual(aRows[k], aRow, FColumns); }) >= 0) return false;
  aRows.push_back(std::move(aRow));
  FIndex->Add(h, aRows.size() - 1);
  // A row's values, the texts' own bytes and its slots in the list and the index; charged 64 KiB
  // at a time.
  const TnxSqlRow& kept = aRows.back();
  FBytes += static_cast<std::int64_t>(sizeof(TnxSqlRow) + kept.capacity() * sizeof(TVariant) + 2 * sizeof(std::uint64_t));
  for (const TVariant& v : kept)
    if (v.IsString()) FBytes += static_cast<std::int64_t>(v.AsString().size());
  if (FBytes > FCharge.Bytes())
    FCharge.TakeOrRaise(std::max<std::int64_t>(FBytes - FCharge.Bytes(), std::int64_t(64) << 10), "klíče různých řádků");
  return true;
}

void nxSqlDistinctRows(TnxSqlRows& aRows, const std::vector<TnxSqlColumnCompare>& aColumns) {
  TnxSqlRows kept;
  kept.reserve(aRows.size());
  TnxSqlRowIndex set(aRows.size());
  std::size_t n = 0;
  for (TnxSqlRow& r : aRows) {
    if ((++n & 4095) == 0) nxCheckThreadTimeout();
    std::uint32_t h = nxSqlRowHash(r, aColumns);
    if (set.Find(h, [&](std::size_t k) { return nxSqlRowsEqual(kept[k], r, aColumns); }) >= 0) continue;
    kept.push_back(std::move(r));
    set.Add(h, kept.size() - 1);
  }
  aRows.swap(kept);
}

int nxSqlCompareRows(const TnxSqlRow& A, const TnxSqlRow& B, const std::vector<TnxSqlSortKey>& aKeys) {
  return nxSqlCompareRowsAt(A.data(), B.data(), aKeys);
}

int nxSqlCompareRowsAt(const TVariant* A, const TVariant* B, const std::vector<TnxSqlSortKey>& aKeys) {
  for (const TnxSqlSortKey& k : aKeys) {
    const TVariant& a = A[static_cast<std::size_t>(k.Column)];
    const TVariant& b = B[static_cast<std::size_t>(k.Column)];
    bool an = a.IsNull() || a.IsEmpty(), bn = b.IsNull() || b.IsEmpty();
    if (an || bn) {
      if (an && bn) continue;
      // Nulls stand first unless placed last; "as ascending" makes them the smallest values.
      bool nullFirst = k.Nulls == nbBottom ? false : k.Nulls == nbAsAscend ? !k.Descending : true;
      return (an ? nullFirst : !nullFirst) ? -1 : 1;
    }
    std::uint32_t flags = k.Compare.Flags | (k.IgnoreCase ? nxSqlIgnoreCaseFlag : 0u);
    int c = nxSqlVarCompare(a, b, k.Compare.Locale, flags);
    if (c == 1 || c == 3) continue;
    bool less = c == 0;
    return (k.Descending ? !less : less) ? -1 : 1;
  }
  return 0;
}

namespace {

// ORDER BY ... NO NULLS drops the rows whose key is Null, NULLS ONLY keeps only those.
void FilterOrderNulls(TnxSqlRows& aRows, const std::vector<TnxSqlSortKey>& aKeys) {
  for (const TnxSqlSortKey& k : aKeys) {
    if (k.Nulls != nbFilterNull && k.Nulls != nbFilterNonNull) continue;
    const bool keepNull = k.Nulls == nbFilterNonNull;
    std::erase_if(aRows, [&](const TnxSqlRow& r) {
      const TVariant& v = r[static_cast<std::size_t>(k.Column)];
      return (v.IsNull() || v.IsEmpty()) != keepNull;
    });
  }
}

}  // namespace

void nxSqlKeepFirstRows(TnxSqlRows& aRows, const std::vector<TnxSqlSortKey>& aKeys, std::size_t aKeep) {
  FilterOrderNulls(aRows, aKeys);
  if (aRows.size() <= aKeep) return;
  nxCheckThreadTimeout();
  // Positions sorted by key, ties by position: the first aKeep positions are the rows kept.
  std::vector<std::size_t> pos(aRows.size());
  for (std::size_t i = 0; i < pos.size(); ++i) pos[i] = i;
  auto less = [&](std::size_t a, std::size_t b) {
    int c = nxSqlCompareRows(aRows[a], aRows[b], aKeys);
    return c != 0 ? c < 0 : a < b;
  };
  std::nth_element(pos.begin(), pos.begin() + static_cast<std::ptrdiff_t>(aKeep), pos.end(), less);
  pos.resize(aKeep);
  std::sort(pos.begin(), pos.end());
  TnxSqlRows kept;
  kept.reserve(aKeep);
  for (std::size_t p : pos) kept.push_back(std::move(aRows[p]));
  aRows.swap(kept);
}

void nxSqlSortRows(TnxSqlRows& aRows, const std::vector<TnxSqlSortKey>& aKeys) {
  FilterOrderNulls(aRows, aKeys);
  if (aKeys.empty() || aRows.size() < 2) return;
  std::size_t calls = 0;
  std::stable_sort(aRows.begin(), aRows.end(), [&](const TnxSqlRow& A, const TnxSqlRow& B) {
    if ((++calls & 65535) == 0) nxCheckThreadTimeout();
    return nxSqlCompareRows(A, B, aKeys) < 0;
  });
}

namespace {

// Set operations over rows of either form: aHash gives a row's hash, aEqual tells two rows equal.
// Left rows keep their order; the result never grows beyond the left rows (it is reserved), so
// the rows seen stay where they are while it fills.
template <typename TRows, typename THash, typename TEqual>
TRows CombineByHash(TnxSqlSetOperator aOp, bool aAll, TRows aLeft, const TRows& aRight, const THash& aHash,
                    const TEqual& aEqual) {
  using TRow = typename TRows::value_type;
  auto equalTo = [&](const TRow& aRow, const auto& aRowAt) {
    return [&aRow, &aRowAt, &aEqual](std::size_t k) { return aEqual(*aRowAt(k), aRow); };
  };
  std::size_t n = 0;
  if (aOp == soUnion) {
    if (aAll) {
      aLeft.insert(aLeft.end(), aRight.begin(), aRight.end());
      return aLeft;
    }
    // The first of every group of equal rows, left rows before right ones; only new right rows
    // are copied.
    TRows kept;
    kept.reserve(aLeft.size());
    TnxSqlRowIndex seen(aLeft.size() + aRight.size());
    auto at = [&](std::size_t k) { return &kept[k]; };
    for (TRow& r : aLeft) {
      if ((++n & 4095) == 0) nxCheckThreadTimeout();
      const std::uint32_t h = aHash(r);
      if (seen.Find(h, equalTo(r, at)) >= 0) continue;
      kept.push_back(std::move(r));
      seen.Add(h, kept.size() - 1);
    }
    for (const TRow& r : aRight) {
      if ((++n & 4095) == 0) nxCheckThreadTimeout();
      const std::uint32_t h = aHash(r);
      if (seen.Find(h, equalTo(r, at)) >= 0) continue;
      kept.push_back(r);
      seen.Add(h, kept.size() - 1);
    }
    return kept;
  }
  // The right rows counted by distinct value (positions of their first rows, nothing copied).
  std::vector<std::size_t> rightFirst;
  std::vector<std::int64_t> counts;
  TnxSqlRowIndex rightSet(aRight.size());
  auto rightAt = [&](std::size_t k) { return &aRight[rightFirst[k]]; };
  for (std::size_t i = 0; i < aRight.size(); ++i) {
    if ((++n & 4095) == 0) nxCheckThreadTimeout();
    const TRow& r = aRight[i];
    const std::uint32_t h = aHash(r);
    std::int64_t found = rightSet.Find(h, equalTo(r, rightAt));
    if (found >= 0) {
      ++counts[static_cast<std::size_t>(found)];
    } else {
      rightFirst.push_back(i);
      counts.push_back(1);
      rightSet.Add(h, rightFirst.size() - 1);
    }
  }
  // Left rows in their order; INTERSECT without ALL counts only the first of equal left rows.
  // EXCEPT without ALL drops every left row that some right row matches and keeps the others as
  // they are, duplicates included.
  const bool distinct = !aAll && aOp == soIntersect;
  TRows result;
  result.reserve(aLeft.size());
  std::vector<const TRow*> seenRows;
  TnxSqlRowIndex leftSeen(distinct ? aLeft.size() : 0);
  auto seenAt = [&](std::size_t k) { return seenRows[k]; };
  for (TRow& r : aLeft) {
    if ((++n & 4095) == 0) nxCheckThreadTimeout();
    const std::uint32_t h = aHash(r);
    if (distinct && leftSeen.Find(h, equalTo(r, seenAt)) >= 0) continue;
    std::int64_t found = rightSet.Find(h, equalTo(r, rightAt));
    bool paired = false;
    if (found >= 0 && counts[static_cast<std::size_t>(found)] > 0) {
      paired = true;
      if (aAll) --counts[static_cast<std::size_t>(found)];
    }
    const TRow* kept = &r;
    if ((aOp == soIntersect) == paired) {
      result.push_back(std::move(r));
      kept = &result.back();
    }
    if (distinct) {
      seenRows.push_back(kept);
      leftSeen.Add(h, seenRows.size() - 1);
    }
  }
  return result;
}

}  // namespace

TnxSqlRows nxSqlCombineRows(TnxSqlSetOperator aOp, bool aAll, TnxSqlRows aLeft, const TnxSqlRows& aRight,
                            const std::vector<TnxSqlColumnCompare>& aColumns) {
  return CombineByHash(
      aOp, aAll, std::move(aLeft), aRight, [&](const TnxSqlRow& r) { return nxSqlRowHash(r, aColumns); },
      [&](const TnxSqlRow& a, const TnxSqlRow& b) { return nxSqlRowsEqual(a, b, aColumns); });
}

TnxSqlRows nxSqlReadRows(TnxSqlTableProxy* aTable, std::int32_t aColumns) {
  TnxSqlRows rows;
  std::int32_t n = aColumns < 0 ? aTable->FieldCount() : std::min(aColumns, aTable->FieldCount());
  std::size_t count = 0;
  for (bool ok = aTable->First(); ok; ok = aTable->Next()) {
    if ((++count & 1023) == 0) nxCheckThreadTimeout();
    TnxSqlRow r;
    r.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) r.push_back(aTable->FieldNC(i)->GetValue(false, nxtBoolean, false));
    rows.push_back(std::move(r));
  }
  return rows;
}

namespace {

// Gives the table the storage of a new, empty table of the same columns (and indices kind): the
// records written next are read back in the order they were written. Emptying a table frees its
// records' places, which the next records take last freed first.
void FreshStorageFor(TnxSqlTableProxy* aTable) {
  std::unique_ptr<TnxSqlFieldDefList> defs = aTable->ExtractFieldDef();
  TnxSqlAbstractCursor* c = aTable->Cursor();
  const bool recordOrder = c && c->Dictionary() && !c->Dictionary()->IndicesDescriptor();
  aTable->TransplantCursorFrom(aTable->Database()->CreateTemporaryTableWithoutIndex(nullptr, *defs, recordOrder));
}

}  // namespace

namespace {
// Posts aCount records, each put into the table's buffer by aFill, in one transaction of their own;
// a failure takes them all back.
template <typename TFill>
void PostRecordsInTransaction(TnxSqlTableProxy* aTable, std::size_t aCount, TFill&& aFill) {
  TnxSqlDatabaseProxy* db = aTable->Database();
  db->StartTransaction(std::vector<TnxSqlTableProxy*>{}, false, true, false, true);
  // The batch buffer pays off for many rows only: a correlated sub-query writes its few rows once
  // per outer row, and allocating the buffer each time would cost more than the rows.
  const bool batch = aCount >= 64;
  if (batch) aTable->BeginBatchPostMode();
  try {
    for (std::size_t i = 0; i < aCount; ++i) {
      if (((i + 1) & 1023) == 0) nxCheckThreadTimeout();
      aFill(i);
      TnxErrorCode e = aTable->Post(false);
      if (e != 0) throw EnxSqlException(e, nxOriginalMessageMarker());
    }
    if (batch) aTable->EndBatchPostMode(false);
    db->Commit();
  } catch (...) {
    if (batch) aTable->EndBatchPostMode(true);
    db->AbortTransaction();
    throw;
  }
}
}  // namespace

void nxSqlWriteRows(TnxSqlTableProxy* aTable, const TnxSqlRows& aRows, bool aKeepOrder, bool aFresh) {
  if (!aFresh) {
    // Every table that keeps its order is emptied this way: one without records has no freed places.
    if (aKeepOrder && aTable->GetRecordCount() > 0) FreshStorageFor(aTable);
    aTable->Empty();
  }
  if (aRows.empty()) return;
  auto row = aRows.begin();
  PostRecordsInTransaction(aTable, aRows.size(), [&](std::size_t) { nxSqlFillRecord(aTable, *row++); });
}

void nxSqlFillRecord(TnxSqlTableProxy* aTable, const TnxSqlRow& aRow) {
  aTable->Insert();
  for (std::int32_t i = 0; i < aTable->FieldCount() && i < static_cast<std::int32_t>(aRow.size()); ++i) {
    const TVariant& v = aRow[static_cast<std::size_t>(i)];
    if (v.IsNull() || v.IsEmpty()) aTable->FieldNC(i)->SetFieldToNull();
    else aTable->FieldNC(i)->SetValue(v, true, false);
  }
}

namespace {

constexpr std::size_t kRecordBlockBytes = std::size_t(1) << 20;

// Blocks of finished record lists wait here for the next query: every page of fresh memory costs
// a fault at its first write, which on a long result cost more than copying the records. A few
// dozen blocks are kept for the whole process, the rest given back. The block given last is taken
// first.
class TRecordBlockPool {
public:
  std::unique_ptr<std::uint8_t[]> Take() {
    {
      std::lock_guard<std::mutex> lock(FLock);
      if (!FFree.empty()) {
        std::unique_ptr<std::uint8_t[]> b = std::move(FFree.back());
        FFree.pop_back();
        return b;
      }
    }
    return std::make_unique_for_overwrite<std::uint8_t[]>(kRecordBlockBytes);
  }
  void Give(std::unique_ptr<std::uint8_t[]> aBlock) {
    std::lock_guard<std::mutex> lock(FLock);
    if (FFree.size() < kKept) FFree.push_back(std::move(aBlock));
  }

private:
  static constexpr std::size_t kKept = 32;
  std::mutex FLock;
  std::vector<std::unique_ptr<std::uint8_t[]>> FFree;
};

TRecordBlockPool& RecordBlockPool() {
  static TRecordBlockPool pool;
  return pool;
}

}  // namespace

namespace {
// The bytes of a record list's first block, taken from the allocator and not from the pool.
constexpr std::size_t kFirstRecordBlockBytes = 4096;
}  // namespace

TnxSqlRecordBlocks::TnxSqlRecordBlocks(std::size_t aRecordLen)
    : FLen(std::max<std::size_t>(aRecordLen, 1)), FPerBlock(std::max<std::size_t>(kRecordBlockBytes / FLen, 1)),
      FFirst(FPerBlock * FLen <= kRecordBlockBytes
                 ? std::min(FPerBlock, std::max<std::size_t>(kFirstRecordBlockBytes / FLen, 1))
                 : FPerBlock) {}

TnxSqlRecordBlocks::TnxSqlRecordBlocks(TnxSqlRecordBlocks&& aOther) noexcept
    : FLen(aOther.FLen), FPerBlock(aOther.FPerBlock), FFirst(aOther.FFirst), FCount(aOther.FCount),
      FBlocks(std::move(aOther.FBlocks)), FCharge(std::move(aOther.FCharge)) {
  aOther.FCount = 0;
  aOther.FBlocks.clear();
}

TnxSqlRecordBlocks::~TnxSqlRecordBlocks() {
  // Only blocks of the pool's size go back (a record longer than a block has a block of its own).
  // The pool hands out the block given last first: the blocks go back last first, so that the next
  // records take them in the order these were filled. The last block is mostly written only in
  // part; taken first, it made the next result of the same length write a megabyte of it for the
  // first time, a fault a page, while the full blocks waited under it.
  // A small first block is not the pool's: it goes back to the allocator.
  if (FPerBlock * FLen <= kRecordBlockBytes)
    for (auto b = FBlocks.rbegin(); b != FBlocks.rend(); ++b)
      if (b != FBlocks.rend() - 1 || FFirst == FPerBlock) RecordBlockPool().Give(std::move(*b));
}

void TnxSqlRecordBlocks::Add(const std::uint8_t* aRecord) {
  if (FCount == (FBlocks.empty() ? 0 : FFirst + (FBlocks.size() - 1) * FPerBlock)) {
    const std::size_t records = FBlocks.empty() ? FFirst : FPerBlock;
    FCharge.TakeOrRaise(static_cast<std::int64_t>(records * FLen), "záznamy výsledku");
    FBlocks.push_back(records == FPerBlock && FPerBlock * FLen <= kRecordBlockBytes
                          ? RecordBlockPool().Take()
                          : std::make_unique_for_overwrite<std::uint8_t[]>(records * FLen));
  }
  std::uint8_t* const to = FCount < FFirst ? FBlocks[0].get() + FCount * FLen
                                           : FBlocks[(FCount - FFirst) / FPerBlock + 1].get() + (FCount - FFirst) % FPerBlock * FLen;
  std::memcpy(to, aRecord, FLen);
  ++FCount;
}

void nxSqlWriteRecords(TnxSqlTableProxy* aTable, const TnxSqlRecordBlocks& aRecords, bool aFresh,
                       const std::vector<std::uint32_t>* aOrder) {
  if (aOrder && aOrder->size() != aRecords.Count()) throw EnxInternalSQLException("The order of the result records is not theirs");
  if (!aFresh) {
    if (aOrder && aTable->GetRecordCount() > 0) FreshStorageFor(aTable);
    aTable->Empty();
  }
  if (aRecords.Count() == 0) return;
  const std::size_t len = static_cast<std::size_t>(aTable->RecordLen());
  if (aRecords.RecordLen() != len) throw EnxInternalSQLException("The result records do not fit their table");
  PostRecordsInTransaction(aTable, aRecords.Count(), [&](std::size_t i) {
    std::memcpy(aTable->RecordBuffer(), aRecords.At(aOrder ? (*aOrder)[i] : i), len);
  });
}

// ---- Compact records -------------------------------------------------------------------------------

namespace {
constexpr unsigned kRecordBlockShift = 20;
static_assert(kRecordBlockBytes == std::size_t(1) << kRecordBlockShift);
}  // namespace

std::vector<TnxSqlCompactRecords::TPart> TnxSqlCompactRecords::LongParts(TnxSqlTableProxy* aTable) {
  std::vector<TPart> parts;
  const std::size_t len = static_cast<std::size_t>(std::max(aTable->RecordLen(), 0));
  // A record takes at most its length and two bytes a part: many of them fill a block.
  if (!aTable->FieldsDescriptor() || len == 0 || len > kRecordBlockBytes / 16) return parts;
  for (std::int32_t i = 0; i < aTable->FieldCount(); ++i) {
    TnxSqlFieldProxy* f = aTable->FieldNC(i);
    const std::int64_t offset = f->FieldBufferOffset(), length = f->FieldBufferLength();
    if (length < 32 || length > 65535 || offset < 0 || static_cast<std::size_t>(offset + length) > len) continue;
    parts.push_back({static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(length)});
  }
  std::sort(parts.begin(), parts.end(), [](const TPart& a, const TPart& b) { return a.Offset < b.Offset; });
  std::size_t total = 0, end = 0;
  std::vector<TPart> apart;
  for (const TPart& p : parts)
    if (p.Offset >= end) {
      apart.push_back(p);
      total += p.Length;
      end = p.Offset + p.Length;
    }
  if (total < 128 || 2 * total < len) apart.clear();
  return apart;
}

TnxSqlCompactRecords::TnxSqlCompactRecords(std::size_t aRecordLen, const std::vector<TPart>& aParts)
    : FLen(aRecordLen), FMost(aRecordLen + 2 * aParts.size()) {
  if (FMost > kRecordBlockBytes) throw EnxInternalSQLException("A compact record does not fit a block");
  std::uint32_t at = 0;
  for (const TPart& p : aParts) {
    if (p.Offset < at || p.Length > 65535 || p.Offset + p.Length > aRecordLen)
      throw EnxInternalSQLException("The parts of a compact record overlap or leave it");
    if (p.Offset > at) FPieces.push_back({at, p.Offset - at, false});
    FPieces.push_back({p.Offset, p.Length, true});
    at = p.Offset + p.Length;
  }
  if (at < aRecordLen) FPieces.push_back({at, static_cast<std::uint32_t>(aRecordLen - at), false});
}

TnxSqlCompactRecords::TnxSqlCompactRecords(TnxSqlCompactRecords&& aOther) noexcept
    : FLen(aOther.FLen), FMost(aOther.FMost), FPieces(std::move(aOther.FPieces)), FStarts(std::move(aOther.FStarts)),
      FUsed(aOther.FUsed), FBlocks(std::move(aOther.FBlocks)), FFilled(aOther.FFilled), FCharge(std::move(aOther.FCharge)) {
  aOther.FStarts.clear();
  aOther.FBlocks.clear();
  aOther.FUsed = aOther.FFilled = 0;
}

TnxSqlCompactRecords::~TnxSqlCompactRecords() {
  // Last first, as TnxSqlRecordBlocks gives them: the next records take them in this order.
  for (auto b = FBlocks.rbegin(); b != FBlocks.rend(); ++b) RecordBlockPool().Give(std::move(*b));
}

void TnxSqlCompactRecords::Clear() {
  FStarts.clear();
  FUsed = 0;
  FFilled = 0;
}

void TnxSqlCompactRecords::Add(const std::uint8_t* aRecord) {
  if (FFilled == 0 || FUsed + FMost > kRecordBlockBytes) {
    if (FFilled == FBlocks.size()) {
      FCharge.TakeOrRaise(static_cast<std::int64_t>(kRecordBlockBytes), "záznamy výsledku");
      FBlocks.push_back(RecordBlockPool().Take());
    }
    ++FFilled;
    FUsed = 0;
  }
  std::uint8_t* const start = FBlocks[FFilled - 1].get() + FUsed;
  std::uint8_t* out = start;
  for (const TPiece& p : FPieces) {
    const std::uint8_t* from = aRecord + p.Offset;
    if (!p.Trimmed) {
      std::memcpy(out, from, p.Length);
      out += p.Length;
      continue;
    }
    // The zeros at the end, four words at a time, then a word at a time, then the bytes of the
    // last word that is not zero.
    std::size_t n = p.Length;
    while (n >= 32) {
      std::uint64_t w[4];
      std::memcpy(w, from + n - 32, 32);
      if ((w[0] | w[1] | w[2] | w[3]) != 0) break;
      n -= 32;
    }
    while (n >= 8) {
      std::uint64_t w;
      std::memcpy(&w, from + n - 8, 8);
      if (w != 0) break;
      n -= 8;
    }
    while (n > 0 && from[n - 1] == 0) --n;
    const auto kept = static_cast<std::uint16_t>(n);
    std::memcpy(out, &kept, 2);
    std::memcpy(out + 2, from, n);
    out += 2 + n;
  }
  FStarts.push_back(((FFilled - 1) << kRecordBlockShift) + FUsed);
  FUsed += static_cast<std::size_t>(out - start);
}

void TnxSqlCompactRecords::Read(std::size_t i, std::uint8_t* aRecord) const {
  const std::size_t s = FStarts[i];
  const std::uint8_t* in = FBlocks[s >> kRecordBlockShift].get() + (s & (kRecordBlockBytes - 1));
  for (const TPiece& p : FPieces) {
    std::uint8_t* to = aRecord + p.Offset;
    if (!p.Trimmed) {
      std::memcpy(to, in, p.Length);
      in += p.Length;
      continue;
    }
    std::uint16_t kept;
    std::memcpy(&kept, in, 2);
    std::memcpy(to, in + 2, kept);
    std::memset(to + kept, 0, p.Length - kept);
    in += 2 + kept;
  }
}

void nxSqlWriteRecords(TnxSqlTableProxy* aTable, const TnxSqlCompactRecords& aRecords, bool aFresh) {
  if (!aFresh) aTable->Empty();
  if (aRecords.Count() == 0) return;
  if (aRecords.RecordLen() != static_cast<std::size_t>(aTable->RecordLen()))
    throw EnxInternalSQLException("The result records do not fit their table");
  PostRecordsInTransaction(aTable, aRecords.Count(), [&](std::size_t i) { aRecords.Read(i, aTable->RecordBuffer()); });
}

// ---- Rows compared by the bytes of a key ---------------------------------------------------------------

TnxSqlByteKeyKind nxSqlByteKeyKindOf(TnxSqlFieldProxy* aField, const TnxSqlColumnCompare& aCompare,
                                     TnxSqlContext* Context) {
  // The key is read from the field's bytes: only a stored column of a table read record by record.
  if (!aField || aField->IsBlob() || aField->CalculatedField() || !aField->Descriptor() || (Context && Context->fIteratorData) ||
      !aField->OwnerTable() || aField->OwnerTable()->IsMetaTable())
    return bkNone;
  switch (aField->GetType()) {
    case nxtByte: case nxtInt8: case nxtWord16: case nxtInt16: case nxtWord32: case nxtInt32: case nxtInt64:
    case nxtAutoInc:
      return bkInt;
    case nxtNullString: {
      // Padded texts, collations and case folding make unequal texts equal; the code pages read
      // ASCII bytes as themselves.
      const std::uint32_t cp = aField->CodePage() == 0 ? nxDefaultCodePage : aField->CodePage();
      return aField->GetDecimals() == 0 && aCompare.Locale == 0 && aCompare.Flags == 0 && (cp == 1250 || cp == 65001)
                 ? bkText
                 : bkNone;
    }
    default:
      return bkNone;
  }
}

void nxSqlAppendByteKey(TnxSqlFieldProxy* aField, TnxSqlByteKeyKind aKind, std::string& aKey) {
  // Every row of a set operation comes here: the null bit and the bytes straight from the current
  // record where the field knows its place.
  const std::uint8_t* b = nullptr;
  std::int32_t len = 0;
  if (const TnxSqlFieldProxy::TRecordPlace* p = aField->Place()) {
    const std::uint8_t* rec = *p->Record;
    if (rec && (rec[p->NullByte] & p->NullMask) == 0) {
      b = rec + p->Offset;
      len = p->Length;
    }
  } else if (!aField->IsNull()) {
    b = aField->GetFieldBuffer();
    len = aField->FieldBufferLength();
  }
  if (!b) {
    aKey.push_back('\0');
    return;
  }
  if (aKind == bkInt) {
    TnxSqlNumber n;
    if (!nxSqlNumberOfField(aField->GetType(), b, len, n)) throw EnxInternalSQLException("A key column is no integer");
    // The unsigned 32-bit kinds read their upper half as doubles: whole numbers below 2^32.
    const std::int64_t v = n.Kind == TnxSqlNumber::nkInt ? n.Int : static_cast<std::int64_t>(n.Dbl);
    char bytes[9];
    bytes[0] = '\1';
    for (int i = 0; i < 8; ++i) bytes[1 + i] = static_cast<char>(static_cast<std::uint64_t>(v) >> (8 * i));
    aKey.append(bytes, 9);
    return;
  }
  // A text of ASCII is its own UTF-8 in every narrow code page; any other is read as the value
  // path reads it (the code page's conversion may map unequal bytes to equal texts). A text holds
  // no zero byte, which ends it in the key.
  const void* end = std::memchr(b, 0, static_cast<std::size_t>(len));
  const std::size_t n = end ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - b) : static_cast<std::size_t>(len);
  aKey.push_back('\2');
  bool ascii = true;
  for (std::size_t i = 0; i < n && ascii; ++i) ascii = b[i] < 0x80;
  if (ascii) aKey.append(reinterpret_cast<const char*>(b), n);
  else aKey.append(aField->GetValue(false, nxtBoolean, false).AsString());
  aKey.push_back('\0');
}

std::uint32_t nxSqlByteKeyHash(std::string_view aKey) {
  std::uint64_t h = 0x243F6A8885A308D3ull ^ aKey.size();
  std::size_t i = 0;
  for (; i + 8 <= aKey.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, aKey.data() + i, 8);
    h = (h ^ w) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
  }
  if (i < aKey.size()) {
    std::uint64_t w = 0;
    std::memcpy(&w, aKey.data() + i, aKey.size() - i);
    h = (h ^ w) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
  }
  h *= 0xBF58476D1CE4E5B9ull;
  return static_cast<std::uint32_t>(h >> 32) ^ static_cast<std::uint32_t>(h);
}

std::string_view TnxSqlKeyArena::Add(std::string_view aKey) {
  constexpr std::size_t kChunk = std::size_t(1) << 16;
  if (FChunks.empty() || FUsed + aKey.size() > FSize) {
    FSize = std::max(kChunk, aKey.size());
    FChunks.push_back(std::make_unique_for_overwrite<char[]>(FSize));
    FUsed = 0;
  }
  char* at = FChunks.back().get() + FUsed;
  if (!aKey.empty()) std::memcpy(at, aKey.data(), aKey.size());
  FUsed += aKey.size();
  return std::string_view(at, aKey.size());
}

namespace {
// A key's place: the chunk in the upper bits, the 4-byte word in it in the lower ones. A chunk
// (64 KiB) holds kKeyChunkWords words; a key longer than that gets a chunk of its own. Keys of a
// few bytes are the common case: 4-byte words waste less of every key than 8-byte ones, and a set
// of many keys is mostly fresh memory, each page of it paid for at its first write.
constexpr unsigned kKeyWordBits = 14;
constexpr std::size_t kKeyChunkWords = std::size_t(1) << kKeyWordBits;
constexpr std::size_t kKeyChunks = (std::size_t(1) << (32 - kKeyWordBits)) - 1;
}  // namespace

namespace {

// Tables of slots and chunks of keys wait here for the next set of keys: a set of 100 000 keys
// wrote megabytes of fresh memory, every page of it a fault at its first write, and the library
// hands big blocks back to the system when they are freed, so each result paid for them again.
// The pool keeps a few megabytes for the whole process and gives the rest back.
class TKeyMemoryPool {
public:
  // Zeroed memory for aBytes (a multiple of 8): a kept block of that size wiped, else fresh
  // memory, which the system hands over zeroed page by page as it is first written.
  void* TakeZeroed(std::size_t aBytes) {
    void* p = nullptr;
    {
      std::lock_guard<std::mutex> lock(FLock);
      for (std::size_t i = 0; i < FTables.size(); ++i)
        if (FTables[i].second == aBytes) {
          p = FTables[i].first;
          FTables.erase(FTables.begin() + static_cast<std::ptrdiff_t>(i));
          FTableBytes -= aBytes;
          break;
        }
    }
    if (p) return std::memset(p, 0, aBytes);
    if (aBytes >= kHugePage) {
      // A big table is probed all over: on huge pages it costs a few faults instead of one per
      // page, and its probes miss the address cache far less.
      p = std::aligned_alloc(kHugePage, (aBytes + kHugePage - 1) / kHugePage * kHugePage);
      if (!p) throw std::bad_alloc();
      madvise(p, aBytes, MADV_HUGEPAGE);  // only advice: without it the pages are small
      return std::memset(p, 0, aBytes);
    }
    p = std::calloc(aBytes, 1);
    if (!p) throw std::bad_alloc();
    return p;
  }
  void GiveTable(void* aTable, std::size_t aBytes) {
    if (!aTable) return;
    {
      std::lock_guard<std::mutex> lock(FLock);
      if (FTableBytes + aBytes <= kTableBytes) {
        FTables.emplace_back(aTable, aBytes);
        FTableBytes += aBytes;
        return;
      }
    }
    std::free(aTable);
  }
  std::unique_ptr<std::uint32_t[]> TakeChunk(std::size_t aWords) {
    {
      std::lock_guard<std::mutex> lock(FLock);
      if (!FChunks.empty()) {
        std::unique_ptr<std::uint32_t[]> c = std::move(FChunks.back());
        FChunks.pop_back();
        return c;
      }
    }
    return std::make_unique_for_overwrite<std::uint32_t[]>(aWords);
  }
  void GiveChunk(std::unique_ptr<std::uint32_t[]> aChunk) {
    std::lock_guard<std::mutex> lock(FLock);
    if (FChunks.size() < kChunks) FChunks.push_back(std::move(aChunk));
  }
  // A slab of kSlabBytes for the chunks of a set that outgrew its first one, on huge pages: a
  // set of many keys writes megabytes of keys, and fresh memory of small pages costs a fault per
  // page at its first write. Not wiped: keys are written before they are read.
  void* TakeSlab() {
    {
      std::lock_guard<std::mutex> lock(FLock);
      if (!FSlabs.empty()) {
        void* p = FSlabs.back();
        FSlabs.pop_back();
        return p;
      }
    }
    void* p = std::aligned_alloc(kHugePage, kSlabBytes);
    if (!p) throw std::bad_alloc();
    madvise(p, kSlabBytes, MADV_HUGEPAGE);
    return p;
  }
  void GiveSlab(void* aSlab) {
    if (!aSlab) return;
    {
      std::lock_guard<std::mutex> lock(FLock);
      if (FSlabs.size() < kSlabs) {
        FSlabs.push_back(aSlab);
        return;
      }
    }
    std::free(aSlab);
  }
  static constexpr std::size_t kSlabBytes = std::size_t(2) << 20;

private:
  static constexpr std::size_t kHugePage = std::size_t(2) << 20;
  static constexpr std::size_t kTableBytes = std::size_t(16) << 20;
  static constexpr std::size_t kChunks = 64;
  std::mutex FLock;
  std::vector<std::pair<void*, std::size_t>> FTables;
  std::size_t FTableBytes = 0;
  std::vector<std::unique_ptr<std::uint32_t[]>> FChunks;
  static constexpr std::size_t kSlabs = 8;
  std::vector<void*> FSlabs;
};

TKeyMemoryPool& KeyMemoryPool() {
  // Never destroyed: a set may be freed while the process ends.
  static TKeyMemoryPool* pool = new TKeyMemoryPool;
  return *pool;
}

// No table starts smaller (a few keys) or, from a guess alone, larger (a guess may be far off,
// and a table too large for its keys is wiped for nothing and probed over more memory; a set that
// really grows that far still grows).
constexpr std::size_t kFewestSlots = 1024;
constexpr std::size_t kMostGuessedSlots = std::size_t(1) << 19;
// What a key set past the statement's memory names in its error.
constexpr const char* kKeySetWhat = "klíče různých řádků";

}  // namespace

TnxSqlKeySet::TnxSqlKeySet(std::size_t aExpected) {
  // At most three quarters full, like a grown table.
  std::size_t slots = kFewestSlots;
  while (slots < kMostGuessedSlots && aExpected + 1 > slots / 4 * 3) slots *= 2;
  FCharge.TakeOrRaise(static_cast<std::int64_t>(slots * sizeof(TSlot)), kKeySetWhat);
  FSlots = static_cast<TSlot*>(KeyMemoryPool().TakeZeroed(slots * sizeof(TSlot)));
  FSlotCount = slots;
}

TnxSqlKeySet::~TnxSqlKeySet() {
  KeyMemoryPool().GiveTable(FSlots, FSlotCount * sizeof(TSlot));
  // A key longer than a chunk had one of its own, which goes with the set.
  if (FFirstChunk) KeyMemoryPool().GiveChunk(std::move(FFirstChunk));
  for (void* slab : FSlabs) KeyMemoryPool().GiveSlab(slab);
}

std::uint32_t TnxSqlKeySet::Keep(std::string_view aKey) {
  // The length in the first word, the bytes from the next one.
  const std::size_t words = 1 + (aKey.size() + 3) / 4;
  if (FChunks.empty() || FUsed + words > kKeyChunkWords) {
    if (FChunks.size() >= kKeyChunks) throw EnxInternalSQLException("Too many rows to compare");
    if (words > kKeyChunkWords) {
      FCharge.TakeOrRaise(static_cast<std::int64_t>(words * sizeof(std::uint32_t)), kKeySetWhat);
      FLongChunks.push_back(std::make_unique_for_overwrite<std::uint32_t[]>(words));
      FChunks.push_back(FLongChunks.back().get());
    } else if (!FFirstChunk) {
      // A set of a few keys needs no more than this one.
      FCharge.TakeOrRaise(static_cast<std::int64_t>(kKeyChunkWords * sizeof(std::uint32_t)), kKeySetWhat);
      FFirstChunk = KeyMemoryPool().TakeChunk(kKeyChunkWords);
      FChunks.push_back(FFirstChunk.get());
    } else {
      constexpr std::size_t perSlab = TKeyMemoryPool::kSlabBytes / (kKeyChunkWords * sizeof(std::uint32_t));
      if (FSlabs.empty() || FSlabCut == perSlab) {
        // The whole slab is the set's from its first chunk on.
        FCharge.TakeOrRaise(static_cast<std::int64_t>(TKeyMemoryPool::kSlabBytes), kKeySetWhat);
        FSlabs.reserve(FSlabs.size() + 1);  // the slab taken is never lost to a failed push
        FSlabs.push_back(KeyMemoryPool().TakeSlab());
        FSlabCut = 0;
      }
      FChunks.push_back(static_cast<std::uint32_t*>(FSlabs.back()) + FSlabCut * kKeyChunkWords);
      ++FSlabCut;
    }
    FUsed = 0;
  }
  std::uint32_t* at = FChunks.back() + FUsed;
  at[0] = static_cast<std::uint32_t>(aKey.size());
  if (!aKey.empty()) std::memcpy(at + 1, aKey.data(), aKey.size());
  const std::uint32_t ref = static_cast<std::uint32_t>(((FChunks.size() - 1) << kKeyWordBits) | FUsed) + 1;
  // A key of its own chunk fills it.
  FUsed = words > kKeyChunkWords ? kKeyChunkWords : FUsed + words;
  return ref;
}

std::string_view TnxSqlKeySet::KeyAt(std::uint32_t aRef) const {
  const std::uint32_t r = aRef - 1;
  const std::uint32_t* at = FChunks[r >> kKeyWordBits] + (r & (kKeyChunkWords - 1));
  return std::string_view(reinterpret_cast<const char*>(at + 1), static_cast<std::size_t>(at[0]));
}

void TnxSqlKeySet::Grow() {
  TSlot* old = FSlots;
  const std::size_t oldCount = FSlotCount;
  // The new table is held beside the old one while the keys move over, then in its place.
  FCharge.TakeOrRaise(static_cast<std::int64_t>(oldCount * 2 * sizeof(TSlot)), kKeySetWhat);
  FSlots = static_cast<TSlot*>(KeyMemoryPool().TakeZeroed(oldCount * 2 * sizeof(TSlot)));
  FSlotCount = oldCount * 2;
  const std::size_t mask = FSlotCount - 1;
  for (std::size_t k = 0; k < oldCount; ++k) {
    const TSlot& s = old[k];
    if (s.Ref == 0) continue;
    std::size_t i = SlotOf(s.Hash);
    while (FSlots[i].Ref != 0) i = (i + 1) & mask;
    FSlots[i] = s;
  }
  KeyMemoryPool().GiveTable(old, oldCount * sizeof(TSlot));
  FCharge.Give(static_cast<std::int64_t>(oldCount * sizeof(TSlot)));
}

std::size_t TnxSqlKeySet::Probe(std::string_view aKey, std::uint32_t aHash) const {
  const std::size_t mask = FSlotCount - 1;
  for (std::size_t i = SlotOf(aHash);; i = (i + 1) & mask) {
    const TSlot& s = FSlots[i];
    if (s.Ref == 0 || (s.Hash == aHash && KeyAt(s.Ref) == aKey)) return i;
  }
}

bool TnxSqlKeySet::Add(std::string_view aKey) { return Add(aKey, nxSqlByteKeyHash(aKey)); }

bool TnxSqlKeySet::Add(std::string_view aKey, std::uint32_t aHash) {
  // At most three quarters full: short probes.
  if ((FCount + 1) * 4 > FSlotCount * 3) Grow();
  TSlot& s = FSlots[Probe(aKey, aHash)];
  if (s.Ref != 0) return false;
  s = TSlot{aHash, Keep(aKey)};
  ++FCount;
  return true;
}

bool TnxSqlKeySet::Contains(std::string_view aKey) const { return Contains(aKey, nxSqlByteKeyHash(aKey)); }

bool TnxSqlKeySet::Contains(std::string_view aKey, std::uint32_t aHash) const {
  return FSlots[Probe(aKey, aHash)].Ref != 0;
}

TnxSqlKeyedRows nxSqlCombineKeyed(TnxSqlSetOperator aOp, bool aAll, TnxSqlKeyedRows aLeft, const TnxSqlKeyedRows& aRight) {
  return CombineByHash(
      aOp, aAll, std::move(aLeft), aRight, [](const TnxSqlKeyedRow& r) { return r.Hash; },
      [](const TnxSqlKeyedRow& a, const TnxSqlKeyedRow& b) { return a.Key == b.Key; });
}

void nxSqlWriteKeyedRecords(TnxSqlTableProxy* aTable, const TnxSqlKeyedRows& aRows) {
  aTable->Empty();
  if (aRows.empty()) return;
  const std::size_t len = static_cast<std::size_t>(aTable->RecordLen());
  PostRecordsInTransaction(aTable, aRows.size(), [&](std::size_t i) {
    std::memcpy(aTable->RecordBuffer(), aRows[i].Record, len);
  });
}

}  // namespace korvi
