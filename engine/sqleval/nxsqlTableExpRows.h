#pragma once
// Rows of a query between the row builder and its result table: a row is the list of its column
// values. Rows hash and compare alike whatever integer kind a value has (the operands of a set
// operation give their own types), texts under the locale of their column; sorting follows the
// ORDER BY items (direction, null placement, case folding); the result table is filled in one
// transaction in batch post mode.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/sqlrun/nxsqlStatementMemory.h"
#include "engine/sqleval/nxsqlCondExp.h"

namespace korvi {

using TnxSqlRow = std::vector<TVariant>;
using TnxSqlRows = std::vector<TnxSqlRow>;

// How one column compares: the locale id and flags of its texts.
struct TnxSqlColumnCompare {
  std::uint32_t Locale = 0;
  std::uint32_t Flags = 0;
  TnxLocaleDescriptor* LocaleDesc = nullptr;
};
TnxSqlColumnCompare nxSqlColumnCompareOf(TnxLocaleDescriptor* aLocale);

// A sort key: column position, direction, null placement and case folding.
struct TnxSqlSortKey {
  std::int32_t Column = 0;
  bool Descending = false;
  bool IgnoreCase = false;
  TnxNullBehaviour Nulls = nbTop;
  TnxSqlColumnCompare Compare;
};

// The first aColumns values of the rows (all when negative) hash and compare.
std::uint32_t nxSqlRowHash(const TnxSqlRow& aRow, const std::vector<TnxSqlColumnCompare>& aColumns);
bool nxSqlRowsEqual(const TnxSqlRow& A, const TnxSqlRow& B, const std::vector<TnxSqlColumnCompare>& aColumns);

class TnxSqlRowIndex;

// The distinct rows seen so far: Add keeps a row unless an equal one is kept already.
class TnxSqlDistinctRows {
public:
  explicit TnxSqlDistinctRows(std::vector<TnxSqlColumnCompare> aColumns);
  ~TnxSqlDistinctRows();
  // True when the row was new; it is then moved to the end of aRows.
  bool Add(TnxSqlRow&& aRow, TnxSqlRows& aRows);

private:
  std::vector<TnxSqlColumnCompare> FColumns;
  std::unique_ptr<TnxSqlRowIndex> FIndex;
  // The rows kept and their index against the statement's memory: past it the statement fails.
  std::int64_t FBytes = 0;
  TnxSqlMemoryCharge FCharge;
};

// Keeps the first of every group of equal rows (compared on the columns given), in their order.
void nxSqlDistinctRows(TnxSqlRows& aRows, const std::vector<TnxSqlColumnCompare>& aColumns);
// Drops the rows that NO NULLS or NULLS ONLY keys leave out, then sorts stably by the keys;
// calls the thread's time-out check while it works.
void nxSqlSortRows(TnxSqlRows& aRows, const std::vector<TnxSqlSortKey>& aKeys);
// -1, 0 or 1 as A stands before, with or after B under the keys.
int nxSqlCompareRows(const TnxSqlRow& A, const TnxSqlRow& B, const std::vector<TnxSqlSortKey>& aKeys);
// The same over rows whose values stand side by side from A and B (a key's Column counts from there).
int nxSqlCompareRowsAt(const TVariant* A, const TVariant* B, const std::vector<TnxSqlSortKey>& aKeys);
// Keeps the first aKeep rows of the sorted order (ties in their present order), the rest dropped:
// the first rows of a TOP without holding every row. The rows come back in their present order.
void nxSqlKeepFirstRows(TnxSqlRows& aRows, const std::vector<TnxSqlSortKey>& aKeys, std::size_t aKeep);

// The set operations on multisets of rows (the columns compared are the first aColumns.size()).
// Without ALL the results are distinct. EXCEPT keeps left rows (in their order) without a partner
// on the right, INTERSECT left rows with one; with ALL each right row pairs with one left row.
enum TnxSqlSetOperator : std::uint8_t { soUnion, soExcept, soIntersect };
TnxSqlRows nxSqlCombineRows(TnxSqlSetOperator aOp, bool aAll, TnxSqlRows aLeft, const TnxSqlRows& aRight,
                            const std::vector<TnxSqlColumnCompare>& aColumns);

// Reads every row of a table (its first aColumns fields; all when negative).
TnxSqlRows nxSqlReadRows(TnxSqlTableProxy* aTable, std::int32_t aColumns = -1);
// Empties the table and writes the rows (their first FieldCount values) in one transaction.
// aKeepOrder: the rows must read back in their order (sorted rows). A table that held records
// would place new ones where the old ones were, in another order: it gets fresh storage first.
// aFresh as for nxSqlWriteRecords.
void nxSqlWriteRows(TnxSqlTableProxy* aTable, const TnxSqlRows& aRows, bool aKeepOrder = false, bool aFresh = false);
// Makes the table's record buffer a new record holding the row's values (its first FieldCount), with
// the conversions and range errors of any record written.
void nxSqlFillRecord(TnxSqlTableProxy* aTable, const TnxSqlRow& aRow);
// Records of one length kept in blocks of a fixed size: adding one never moves those added before
// (a growing single buffer copies every record again at each growth, and touches twice the memory).
// The first block is a small one of its own (a few KiB of records): most results hold a row or a
// few, and a block of the pool met first by a process is a megabyte mapped for it; the records past
// the first block's go into the pool's blocks.
class TnxSqlRecordBlocks {
public:
  explicit TnxSqlRecordBlocks(std::size_t aRecordLen);
  ~TnxSqlRecordBlocks();
  TnxSqlRecordBlocks(const TnxSqlRecordBlocks&) = delete;
  TnxSqlRecordBlocks& operator=(const TnxSqlRecordBlocks&) = delete;
  // Takes the other's blocks and records over; the other is left holding none.
  TnxSqlRecordBlocks(TnxSqlRecordBlocks&& aOther) noexcept;
  TnxSqlRecordBlocks& operator=(TnxSqlRecordBlocks&&) = delete;
  void Add(const std::uint8_t* aRecord);
  // Forgets the records and keeps the blocks for the next ones.
  void Clear() { FCount = 0; }
  std::size_t Count() const { return FCount; }
  std::size_t RecordLen() const { return FLen; }
  const std::uint8_t* At(std::size_t i) const {
    if (i < FFirst) return FBlocks[0].get() + i * FLen;
    i -= FFirst;
    return FBlocks[i / FPerBlock + 1].get() + (i % FPerBlock) * FLen;
  }
  // The records the first block holds (fewer than a later block's where that one is the pool's).
  std::size_t FirstBlockRecords() const { return FFirst; }

private:
  std::size_t FLen;
  std::size_t FPerBlock;
  std::size_t FFirst;
  std::size_t FCount = 0;
  std::vector<std::unique_ptr<std::uint8_t[]>> FBlocks;
  // The blocks against the statement's memory: a result past it fails the statement.
  TnxSqlMemoryCharge FCharge;
};

// Empties the table and writes the records (of its own layout) in one transaction (the rows a
// query made straight into the table's record form). aFresh: the table was made empty and nothing
// wrote into it yet, so there is nothing to empty (emptying costs a transaction of its own).
// aOrder: the positions of the records in the order they are written and must read back in (sorted
// rows, as nxSqlWriteRows' aKeepOrder); none: as they stand.
void nxSqlWriteRecords(TnxSqlTableProxy* aTable, const TnxSqlRecordBlocks& aRecords, bool aFresh = false,
                       const std::vector<std::uint32_t>* aOrder = nullptr);

// Records of one layout kept without the zero bytes that end their long parts. A text column is as
// wide as its longest possible value, padded with zeros, and most values fill a few characters of
// it: the column list of 500 tables made 2.1 MB of 612-byte records, which the first such result of
// a process wrote into memory new to it, a page fault a page (on a virtual machine more than the
// listing's own work). Kept so, the same records take a fraction of that. Each record reads back
// byte for byte as it was added, whatever its bytes are; the blocks come from the pool of record
// blocks.
class TnxSqlCompactRecords {
public:
  // A part of the record (its offset and length, at most 65 535 bytes) whose trailing zeros are
  // left out.
  struct TPart {
    std::uint32_t Offset = 0, Length = 0;
  };
  // aParts in the order of their offsets, not overlapping, within records of aRecordLen bytes.
  TnxSqlCompactRecords(std::size_t aRecordLen, const std::vector<TPart>& aParts);
  ~TnxSqlCompactRecords();
  TnxSqlCompactRecords(const TnxSqlCompactRecords&) = delete;
  TnxSqlCompactRecords& operator=(const TnxSqlCompactRecords&) = delete;
  TnxSqlCompactRecords(TnxSqlCompactRecords&& aOther) noexcept;
  TnxSqlCompactRecords& operator=(TnxSqlCompactRecords&&) = delete;
  // The long parts of a table's records worth leaving their zeros out of: its columns of 32 bytes
  // and more, where together they make at least half the record and 128 bytes. None: the records
  // are better kept whole (TnxSqlRecordBlocks), as most of their bytes are short values.
  static std::vector<TPart> LongParts(TnxSqlTableProxy* aTable);
  void Add(const std::uint8_t* aRecord);
  // Writes record i, whole, into aRecord (RecordLen bytes).
  void Read(std::size_t i, std::uint8_t* aRecord) const;
  // Forgets the records and keeps the blocks for the next ones.
  void Clear();
  std::size_t Count() const { return FStarts.size(); }
  std::size_t RecordLen() const { return FLen; }

private:
  // The record's pieces in order: kept whole (Trimmed false) or without their trailing zeros.
  struct TPiece {
    std::uint32_t Offset, Length;
    bool Trimmed;
  };
  std::size_t FLen;
  std::size_t FMost;  // the most bytes one record takes
  std::vector<TPiece> FPieces;
  // Where each record starts: its block times the block size plus its place in the block.
  std::vector<std::size_t> FStarts;
  std::size_t FUsed = 0;  // bytes used in the last block
  std::vector<std::unique_ptr<std::uint8_t[]>> FBlocks;
  std::size_t FFilled = 0;  // blocks written into, the last one in part
  // The blocks against the statement's memory, as TnxSqlRecordBlocks' are.
  TnxSqlMemoryCharge FCharge;
};

// nxSqlWriteRecords of compact records, in the order they were added.
void nxSqlWriteRecords(TnxSqlTableProxy* aTable, const TnxSqlCompactRecords& aRecords, bool aFresh = false);

// ---- Rows compared by the bytes of a key ---------------------------------------------------------------

// How a result column read from a field can be compared by bytes: its values are equal exactly when
// their keys are. Integers of every kind become 64-bit integers (the value comparison takes them so);
// unpadded texts compared by code points become their UTF-8 text. Floating values (a tolerance, and
// -0.0 against 0.0), dates, decimals, padded texts and texts under a collation or ignoring case
// have no such key: bkNone.
enum TnxSqlByteKeyKind : std::uint8_t { bkNone, bkInt, bkText };
TnxSqlByteKeyKind nxSqlByteKeyKindOf(TnxSqlFieldProxy* aField, const TnxSqlColumnCompare& aCompare,
                                     TnxSqlContext* Context);
// Appends the key of the field's current value (a Null included) to aKey.
void nxSqlAppendByteKey(TnxSqlFieldProxy* aField, TnxSqlByteKeyKind aKind, std::string& aKey);
std::uint32_t nxSqlByteKeyHash(std::string_view aKey);

// Keys kept where they were put: adding one never moves those added before.
class TnxSqlKeyArena {
public:
  TnxSqlKeyArena() = default;
  TnxSqlKeyArena(const TnxSqlKeyArena&) = delete;
  TnxSqlKeyArena& operator=(const TnxSqlKeyArena&) = delete;
  std::string_view Add(std::string_view aKey);

private:
  std::vector<std::unique_ptr<char[]>> FChunks;
  std::size_t FUsed = 0, FSize = 0;
};

// The keys of distinct rows: Add answers whether the key is new (and keeps it). A key lies in the
// set's own chunks behind its length, and a slot of the table holds its hash and where it lies:
// one probe finds or places a key, with no list of keys beside the table to read or grow.
class TnxSqlKeySet {
public:
  // aExpected: about how many keys will come (0 when nothing is known); the table starts with
  // room for them instead of growing through every size on the way.
  explicit TnxSqlKeySet(std::size_t aExpected = 0);
  ~TnxSqlKeySet();
  TnxSqlKeySet(const TnxSqlKeySet&) = delete;
  TnxSqlKeySet& operator=(const TnxSqlKeySet&) = delete;
  bool Add(std::string_view aKey);
  bool Contains(std::string_view aKey) const;
  // The same with the key's hash (nxSqlByteKeyHash) at hand.
  bool Add(std::string_view aKey, std::uint32_t aHash);
  bool Contains(std::string_view aKey, std::uint32_t aHash) const;
  // Asks the processor for the slot where a key of this hash is looked for first: a table of many
  // keys is probed all over, and a batch of keys whose slots are fetched together waits for the
  // memory once instead of once per key.
  void Prefetch(std::uint32_t aHash) const { __builtin_prefetch(FSlots + SlotOf(aHash)); }
  std::size_t Count() const { return FCount; }

private:
  struct TSlot {
    std::uint32_t Hash = 0;
    std::uint32_t Ref = 0;  // where the key lies, + 1; 0: empty
  };
  std::size_t SlotOf(std::uint32_t aHash) const {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(aHash) * 0x9E3779B97F4A7C15ull) >> 32) & (FSlotCount - 1);
  }
  std::uint32_t Keep(std::string_view aKey);
  std::string_view KeyAt(std::uint32_t aRef) const;
  // The slot of the key, or the empty slot where it would go.
  std::size_t Probe(std::string_view aKey, std::uint32_t aHash) const;
  void Grow();
  // The slots lie in zeroed memory of the process's pool of tables (see the source).
  TSlot* FSlots = nullptr;
  std::size_t FSlotCount = 0;
  std::size_t FCount = 0;
  std::vector<std::uint32_t*> FChunks;  // every chunk in order: a key's place names one
  std::unique_ptr<std::uint32_t[]> FFirstChunk;  // the first chunk of the common size
  std::vector<std::unique_ptr<std::uint32_t[]>> FLongChunks;  // chunks of one long key each
  std::vector<void*> FSlabs;  // the pool's slabs the later chunks are cut from
  std::size_t FSlabCut = 0;   // chunks cut from the last slab
  std::size_t FUsed = 0;      // words of the last chunk in use
  // The table and the chunks against the statement's memory: a set past it fails the statement
  // (no way of telling rows apart needs less).
  TnxSqlMemoryCharge FCharge;
};

// Rows gathered a few at a time (their keys, and their records when they have them) before their
// keys are looked up: the sets of many keys are probed all over their memory, and a batch whose
// slots are fetched together waits for that memory about once instead of once per row.
class TnxSqlKeyedBatch {
public:
  static constexpr std::size_t kRows = 32;
  explicit TnxSqlKeyedBatch(std::size_t aRecordLen) : FLen(aRecordLen) {
    FEnds.reserve(kRows);
    FHashes.reserve(kRows);
    FRecords.reserve(kRows * aRecordLen);
  }
  void AddKey(const std::string& aKey) {
    FKeys.append(aKey);
    FEnds.push_back(FKeys.size());
  }
  void AddRecord(const std::uint8_t* aRecord) { FRecords.insert(FRecords.end(), aRecord, aRecord + FLen); }
  std::size_t Count() const { return FEnds.size(); }
  bool Full() const { return FEnds.size() == kRows; }
  // Hashes every key and has the sets fetch their slots for them.
  template <typename TSets>
  void Prefetch(const TSets& aSets) {
    FHashes.clear();
    for (std::size_t i = 0; i < FEnds.size(); ++i) {
      FHashes.push_back(nxSqlByteKeyHash(Key(i)));
      for (const TnxSqlKeySet* set : aSets) set->Prefetch(FHashes.back());
    }
  }
  std::string_view Key(std::size_t i) const {
    const std::size_t from = i == 0 ? 0 : FEnds[i - 1];
    return std::string_view(FKeys).substr(from, FEnds[i] - from);
  }
  std::uint32_t Hash(std::size_t i) const { return FHashes[i]; }
  const std::uint8_t* Record(std::size_t i) const { return FRecords.data() + i * FLen; }
  void Clear() {
    FKeys.clear();
    FEnds.clear();
    FHashes.clear();
    FRecords.clear();
  }

private:
  std::size_t FLen;
  std::string FKeys;
  std::vector<std::size_t> FEnds;
  std::vector<std::uint32_t> FHashes;
  std::vector<std::uint8_t> FRecords;
};

// A row of a set operation on records: the record in the result's layout and the key of its values.
struct TnxSqlKeyedRow {
  const std::uint8_t* Record = nullptr;
  std::string_view Key;
  std::uint32_t Hash = 0;
};
using TnxSqlKeyedRows = std::vector<TnxSqlKeyedRow>;
// nxSqlCombineRows on keyed rows: the same rows in the same order, equality by the keys' bytes.
TnxSqlKeyedRows nxSqlCombineKeyed(TnxSqlSetOperator aOp, bool aAll, TnxSqlKeyedRows aLeft, const TnxSqlKeyedRows& aRight);
// Empties the table and writes the rows' records (of its own layout) in one transaction.
void nxSqlWriteKeyedRecords(TnxSqlTableProxy* aTable, const TnxSqlKeyedRows& aRows);

}  // namespace korvi
