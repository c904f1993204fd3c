#pragma once
// The row builder: evaluates the FROM and WHERE (or ON) part of a query. Given its source tables
// and a condition it produces every combination of source rows that satisfies the condition and
// hands each to the caller's row handler. The sources are read in nested loops; each condition
// factor (a parenthesised conjunction counts as its factors) is tested at the first loop level
// where all the tables it reads are positioned, and a level whose table is tied to the outer levels
// by equalities reads only the matching rows: through a key range of the index whose leading
// columns the equalities bind (to constants or outer columns, in whatever order they are written),
// else through a hash table of its rows on every column bound to the outer rows, built once per
// execution from the rows that pass the level's own filters (the hash join; constants filter, they
// are never its key), or, when the outer level can be read in the order of an index on its side of
// the equality and the inner table has an index on its side, by walking both indices side by side
// (the merge join). A level none of these serve, tied to the outer levels by equalities all the same
// (dates, which no hash takes; texts with the hash join switched off), gets indices over those
// columns made for the run (automatic join indices, below). A level tied to the outer levels only
// by an OR whose every term has such an equality (t.a = o.x OR t.b = o.x) reads the rows of a hash
// table per term, each candidate once, or, where one indexed column is every term's, that index at
// each term's value. Filters of one source (the WHERE's
// conditions on a join's kept side) are tested where that source is read, before the join grows.
// Left, right and full outer joins of two sources complete their rows with nulls. Every plan gives the same rows: index ranges and hash buckets only narrow the
// candidates, and the condition decides every row.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/sqleval/nxsqlCondExp.h"
#include "engine/sqleval/nxsqlRecordInts.h"
#include "engine/sqlrun/nxsqlStatementMemory.h"

namespace korvi {

class TnxSqlCPInQuery;

enum TnxSqlOuterJoinMode : std::uint8_t { jmNone, jmLeft, jmRight, jmFull };
enum TnxSqlSortedState : std::uint8_t { ssUnordered, ssReversed, ssOrdered };

// The record numbers a DELETE or UPDATE collects before it changes anything, kept in chunks of a
// fixed size: a statement over a million rows never copies what it has collected to grow.
class TnxSqlRowNumbers {
public:
  void Add(std::int64_t aID) {
    if (FLastUsed == kChunk) {
      FChunks.emplace_back(new std::int64_t[kChunk]);
      FLastUsed = 0;
    }
    FChunks.back()[FLastUsed++] = aID;
  }
  std::size_t Count() const { return FChunks.empty() ? 0 : (FChunks.size() - 1) * kChunk + FLastUsed; }
  std::int64_t operator[](std::size_t aIndex) const { return FChunks[aIndex / kChunk][aIndex % kChunk]; }
  // The numbers as runs of consecutive ones in memory, for a caller that hands them on a run at a
  // time: run i holds RunLength(i) numbers from RunData(i).
  std::size_t RunCount() const { return FChunks.size(); }
  const std::int64_t* RunData(std::size_t i) const { return FChunks[i].get(); }
  std::size_t RunLength(std::size_t i) const { return i + 1 == FChunks.size() ? FLastUsed : kChunk; }

private:
  static constexpr std::size_t kChunk = 4096;
  std::vector<std::unique_ptr<std::int64_t[]>> FChunks;
  std::size_t FLastUsed = kChunk;
};

// How one loop level reads its table.
// laIndexRange: the index whose leading key columns the level's equalities bind (to constants or to
// columns of the outer levels), read at the key they give.
// laIndexInterval: an ascending index from a lower to an upper bound of one integer or date column,
// or of a text column holding every text that begins with a LIKE prefix.
// laSorted: with the hash join switched off, the rows of a table without a usable index sorted once
// by an integer key and found by a binary search per outer row (an automatic join index).
// laIndexList: an index on a column read at each value of an IN list of known values.
// laHashAny: an OR whose every term binds a column of the level by an equality to a value known
// before it (t.a = o.x OR t.b = o.x): a hash table of the level's rows per term, each on its
// term's column; an outer row's candidates are the rows of every term's bucket, each once.
enum TnxSqlLevelAccess : std::uint8_t {
  laScan, laIndexRange, laHash, laMerge, laIndexInterval, laSorted, laIndexList, laHashAny
};

// One value of an integer expression laid out flat, as the expression's own integer loop reads
// it: a column of a level's record (its place and type, negated where the factor is), or an
// integer literal (Value); Subtract for a term after the first that is taken away. Every factor
// after the first of its term multiplies.
struct TnxSqlFlatIntStep {
  const TnxSqlFieldProxy::TRecordPlace* Place = nullptr;
  // The place's null flag and offset, copied: a row reads them for every column.
  std::int32_t NullByte = 0, Offset = 0;
  std::uint8_t NullMask = 0;
  TnxFieldType Type = nxtBoolean;
  std::int64_t Value = 0;
  bool Negate = false, FirstOfTerm = false, LastOfTerm = false, FirstTerm = false, Subtract = false;
};

// The steps of an integer expression of + - and * over integer columns of aTable's own record (of
// any table's own record where aTable is nil) and integer literals, laid out where no value of the
// columns' types can take a partial product or sum beyond 64 bits; false for any other expression.
// Their value on the columns' current records is exactly that of the expression's integer loop
// wherever every column value reads as an integer (a 32-bit unsigned value from 2^31 on reads as a
// double there).
bool nxSqlFlatIntStepsOf(TnxSqlContext* Context, TnxSqlTableProxy* aTable, TnxSqlSimpleExpression* e,
                         std::vector<TnxSqlFlatIntStep>& aSteps);

// A column step's value on aRecord, or where none is given, on the column's current record: 0 the
// column is null; 1 its value (aValue, not negated); 2 its value, which the expression's integer
// loop reads as a double (a 32-bit unsigned value from 2^31 on).
[[gnu::always_inline]] inline int nxSqlFlatIntColumnValue(const TnxSqlFlatIntStep& aStep, const std::uint8_t* aRecord,
                                                          std::int64_t& aValue) {
  const std::uint8_t* rec = aRecord ? aRecord : *aStep.Place->Record;
  if (!rec || (rec[aStep.NullByte] & aStep.NullMask) != 0) return 0;
  aValue = nxSqlRecordInt(aStep.Type, rec + aStep.Offset);
  return aStep.Type == nxtWord32 && aValue >= (std::int64_t(1) << 31) ? 2 : 1;
}

// The value of such steps on a record (as nxSqlFlatIntColumnValue reads each column): 0 a column
// is null, so the value is; 1 the value (aValue); 2, only where TellWide, the value, which a
// column the integer loop reads as a double took part in. The steps were laid out so that no
// column value overflows them.
template <bool TellWide>
[[gnu::always_inline]] inline int nxSqlFlatIntStepsValue(const std::vector<TnxSqlFlatIntStep>& aSteps,
                                                         const std::uint8_t* aRecord, std::int64_t& aValue) {
  std::int64_t sum = 0, product = 0;
  int result = 1;
  for (const TnxSqlFlatIntStep& s : aSteps) {
    std::int64_t x = s.Value;
    if (s.Place) {
      const int got = nxSqlFlatIntColumnValue(s, aRecord, x);
      if (got == 0) return 0;
      if (TellWide && got == 2) result = 2;
      if (s.Negate) x = -x;
    }
    product = s.FirstOfTerm ? x : product * x;
    if (!s.LastOfTerm) continue;
    sum = s.FirstTerm ? product : s.Subtract ? sum - product : sum + product;
  }
  aValue = sum;
  return result;
}

// A narrow text column's equality with one of some texts (nxSqlByteTextsOf), decided on a
// record's bytes: the column's null flag and place, and the texts (none holds a zero byte).
struct TnxSqlByteTextTest {
  std::int32_t NullByte = 0, Offset = 0, Length = 0;
  std::uint8_t NullMask = 0;
  bool Short = false;  // a short string: its first byte is its length, its text follows
  std::vector<std::string> Texts;
  bool Holds(const std::uint8_t* aRecord) const {
    if ((aRecord[NullByte] & NullMask) != 0) return false;
    const std::uint8_t* b = aRecord + Offset;
    const auto room = static_cast<std::size_t>(Length);
    if (Short) {
      const std::size_t n = std::min<std::size_t>(b[0], room - 1);
      for (const std::string& t : Texts)
        if (t.size() == n && std::memcmp(b + 1, t.data(), n) == 0) return true;
      return false;
    }
    // A zero-ended text: equal where its bytes begin with the text and end there (no text holds
    // a zero, so this is its text up to its first zero).
    for (const std::string& t : Texts)
      if (t.size() <= room && std::memcmp(b, t.data(), t.size()) == 0 && (t.size() == room || b[t.size()] == 0))
        return true;
    return false;
  }
};

class TnxSqlRowBuilder {
public:
  // aOwner: the node whose statement log receives the plan (may be nil); aCondition: not owned.
  TnxSqlRowBuilder(TnxSqlNode* aOwner, TnxSqlCondExp* aCondition);
  ~TnxSqlRowBuilder();
  TnxSqlRowBuilder(const TnxSqlRowBuilder&) = delete;
  TnxSqlRowBuilder& operator=(const TnxSqlRowBuilder&) = delete;

  void AddSource(TnxSqlTableProxy* aTable) { FSources.push_back(aTable); }
  std::int32_t SourceCount() const { return static_cast<std::int32_t>(FSources.size()); }
  TnxSqlTableProxy* Source(std::int32_t i) const { return FSources[static_cast<std::size_t>(i)]; }

  // Produces the rows; aRow is called with the sources positioned on each (a source completed
  // with nulls reads Null in every column) and returns false to stop. UseIndex false reads every
  // level by a scan. Outer modes need exactly two sources (left = source 0).
  void Execute(TnxSqlContext* Context, bool UseIndex, TnxSqlOuterJoinMode Mode, const std::function<bool()>& aRow);
  // The record numbers of the rows of the single source that satisfy the condition, appended to
  // aIDs: the rows and order Execute gives. A source read by a scan is walked by the collection
  // itself, each record tested and its number added where it is read, without Execute's handlers
  // per row; any other access runs as Execute does.
  void CollectRecordNumbers(TnxSqlContext* Context, bool UseIndex, TnxSqlRowNumbers& aIDs);

  // Scans in no order may read the records block by block, out of any index (the owner reads
  // only the records' values, never their record numbers while the scan runs).
  bool RecordOrderScans = false;
  // The owner's row handler only copies the sources' columns from their records' bytes: nothing
  // it runs evaluates an expression or a sub-query, or asks for a record number, while the rows
  // are made. The outermost scan may then decide its flat comparisons on the records as the
  // cursor reads them in runs (ScanByBytes).
  bool RowsCopiedByBytes = false;
  // An owner that puts the rows back into the order of their outer rows itself lets a join of two
  // levels, whose outer level is a scan and whose inner one an index range on integer columns of
  // the outer record, read a batch of outer rows first and look their partners up in the order of
  // their keys: a look-up then mostly answers on the leaf the one before ended on, where outer
  // rows in any other order descend the index from its root each time. While a row is handed over
  // ProbeRowNumber is its outer row's place in the scan (counted from 0); ProbeBatchEnd is called
  // after each batch, once its rows were handed over, and returns false to stop.
  // ProbedInKeyOrder tells whether the last run did so.
  bool ProbesInKeyOrder = false;
  std::function<bool()> ProbeBatchEnd;
  std::size_t ProbeRowNumber = 0;
  bool ProbedInKeyOrder() const { return FProbedInKeyOrder; }
  // The strategies can be switched off (the context values "$SQL$NO_HASH_JOIN" and
  // "$SQL$NO_MERGE_JOIN" do it too).
  bool NoHashJoin = false;
  bool NoMergeJoin = false;
  // The most memory a hash table may take (bytes); a larger one makes the hash join decline.
  std::int64_t HashMemoryLimit = std::int64_t(512) << 20;
  // An index whose key order is the order the owner wants: a single source read by a scan is read
  // through it, and SortedState tells the owner whether that happened (then the owner may stop
  // after the rows it needs).
  std::string OrderIndex;
  bool OrderReversed = false;
  // Read backwards, an index whose nulls stand first gives them last: where the owner wants them
  // first (descending, nulls first), the records whose field this is null are read forwards from
  // the index's start, then the others backwards from its end.
  TnxSqlFieldProxy* OrderNullsFirst = nullptr;
  TnxSqlSortedState SortedState = ssUnordered;
  // The owner stops after this many rows (-1: it takes them all); with RowLimitInOrder only when
  // the rows come in OrderIndex's order. A single source whose records all make rows then reads
  // no further ahead than that.
  std::int64_t RowLimit = -1;
  bool RowLimitInOrder = false;
  // Counting alone (COUNT(*) over a join): when set, Execute calls no row handler and adds the
  // number of rows to *RowCount instead. A last level read through an index range that tests
  // nothing beyond the range's own integer equalities adds the number of the range's index entries,
  // read without their records.
  std::int64_t* RowCount = nullptr;
  // Left or right outer join whose owner refuses every row that found a partner (its WHERE tests
  // in every term that a column of the inner side is null, a column the ON's equalities take
  // non-null in a matched row): an outer row stops at its first partner and makes no row for it;
  // only the rows without partner are made, completed with nulls. The owner still tests its WHERE
  // on them. Ignored for inner and full joins.
  bool AntiJoin = false;
  // Records read by the last Execute.
  std::int64_t RecordsVisited = 0;
  // The access chosen per loop level by the last Execute (for the tests and the log).
  std::vector<TnxSqlLevelAccess> LevelAccess;
  // The same in words, a line per level ("trees source: index ix_key on (kind, level)", "codes c:
  // hash on (code)"), for the statement log, the tests and the benches: made when asked for, not
  // by every run (empty before the first run is planned).
  std::vector<std::string> LevelPlan() const;
  std::string PlanText() const;
  // The plan in words of a run its owner made without the builder's loop (the distinct keys of an
  // index read one by one); empty otherwise.
  std::string OwnPlan;
  // Filters of one source that decide its rows alone, outside the condition (the conditions of
  // the statement's WHERE that only read that source): tested where the source's level is read, so
  // that a row they refuse never joins; of an outer join only the preserved source may have them.
  // Not owned.
  void AddSourceFilter(std::int32_t aSource, TnxSqlCondFactor* aFilter) {
    FSourceFilters.emplace_back(aSource, aFilter);
  }
  // A single source whose rows are made while they are read (the join that is a query's only FROM
  // item): its level runs aStream, which puts each row into the table's record buffer and calls the
  // function it is given (false from it: stop making rows), instead of reading the table. Such a
  // source is read by a scan of the rows as they come; its table holds none of them.
  using TRowStream = std::function<void(TnxSqlContext*, const std::function<bool()>&)>;
  void SetSourceStream(TRowStream aStream) { FStream = std::move(aStream); }
  bool Streamed() const { return static_cast<bool>(FStream); }
  // Automatic join indices: an inner level that nothing reads by key (no index of its table, no
  // hash and no merge serve its equalities) would read its whole table for every outer row. The
  // columns that its equalities and IN lists bind to values known before it is read are indexed for
  // the run instead (external indices of the table proxy, named "$AUTO_JOIN_INDEX#<n>"; the
  // table's file and dictionary never change) and the levels are planned again. Every index the
  // run added is removed when it ends: the index shows the rows as they were when it was built.
  // A local temporary table ("##name", this session's alone) takes a real index instead, which its
  // writes keep up to date and later statements use as they find it.
  // The names of those the last Execute added, as "table: index (columns)".
  std::vector<std::string> AutoJoinIndices;

private:
  struct THashEntry {
    std::uint32_t Hash;
    std::int64_t RecordID;
    std::vector<std::uint8_t> Record;
  };
  // A keyed row of a hash or sorted level lent to its table while its partners are visited.
  class TLentKeyedRow;
  struct TLevel {
    TnxSqlTableProxy* Table = nullptr;
    std::vector<TnxSqlCondFactor*> Filters;  // tested once this level is positioned
    // Filters of an inner level that read none of its columns (an outer join's ON over the outer
    // table): tested before the level is read, which reads nothing when one is not true.
    std::vector<TnxSqlCondFactor*> OuterOnly;
    bool WholeCondition = false;             // the full condition is tested here
    // The full condition is one of Checks (a text column's OR of equalities), not evaluated.
    bool WholeChecked = false;
    TnxSqlLevelAccess Access = laScan;
    TnxSqlFieldProxy* KeyField = nullptr;
    TnxSqlExprNode* KeyArg = nullptr;
    // laIndexRange: the leading key columns of the index with the values they must equal, in key
    // order (KeyField and KeyArg are the first); laIndexList: the column's values (KeyArg is none).
    std::vector<std::pair<TnxSqlFieldProxy*, TnxSqlExprNode*>> KeyParts;
    // laIndexRange: per key part, whether both sides are integers (the key's equality is then the
    // comparison's, exactly), and the factors such parts came from: every row of the range passes
    // them, so they are not tested again.
    std::vector<bool> KeyPartInts;
    // laIndexRange: the values of one look-up, kept between look-ups so that none allocates them.
    std::vector<TVariant> ProbeKey;
    // laIndexRange with integers on both sides of every key part: the key is set as integers
    // (TnxSqlTableProxy::SetRangeInts). Per part, where its value is an integer column of an
    // outer level read bare, that column's place and type: its bytes are read straight.
    bool AllKeyInts = false;
    std::vector<std::int64_t> ProbeInts;
    std::vector<const TnxSqlFieldProxy::TRecordPlace*> KeyPartPlaces;
    std::vector<TnxFieldType> KeyPartTypes;
    // laIndexRange over integer keys, walked: where the outer rows' keys rise (an outer level read
    // in the order of its key, or looked up in key order), a look-up leaves the cursor in a range
    // open upwards, on the first entry past the key's rows, and the next key is found by reading on
    // from there (a few entries at most) instead of a search from the index's root and a new
    // read-ahead per key. WalkPlaces and WalkTypes: the level's own key columns in its record
    // (empty: the level is never walked). Walking: the cursor stands in such a range, on the entry
    // whose key is WalkAheadKey and whose record WalkAheadRecord keeps (an outer row's completion
    // nulls the buffer), or past its end (WalkAtEnd). WalkLast: the key looked up last; WalkRising:
    // the look-ups in a row whose key did not fall; WalkServed and WalkMissed: the look-ups the
    // walk answered and those it had to search for, which switch it off (WalkOff) for the run
    // where the keys lie too far apart.
    std::vector<const TnxSqlFieldProxy::TRecordPlace*> WalkPlaces;
    std::vector<TnxFieldType> WalkTypes;
    bool WalkOff = true, Walking = false, WalkAtEnd = false, WalkHaveLast = false;
    std::vector<std::int64_t> WalkLast, WalkAheadKey, WalkReadKey;
    std::vector<std::uint8_t> WalkAheadRecord;
    std::int32_t WalkRising = 0;
    std::int64_t WalkServed = 0, WalkMissed = 0;
    std::vector<TnxSqlCondFactor*> KeyFactors;
    std::vector<TnxSqlExprNode*> ListValues;
    // laIndexList of "column IN (query)" over a query of no outer row: the values are its rows'.
    TnxSqlCPInQuery* ListQuery = nullptr;
    // laIndexList over a text column's byte-ordered index: its values are texts.
    bool ListText = false;
    // laHash: every column of the key with the value it must equal (the first is KeyField, KeyArg,
    // HashText and HashLocale); a key of several columns hashes them together.
    struct THashPart {
      TnxSqlFieldProxy* Field = nullptr;
      TnxSqlExprNode* Arg = nullptr;
      bool Text = false;
      TnxLocaleDescriptor* Locale = nullptr;
      // An integer part whose column (FieldPlace) or value (ArgPlace, a bare column of an outer
      // level) lies in a record's bytes is read from them: through the field or the expression
      // the hash of every row and every probe took its value through several layers.
      const TnxSqlFieldProxy::TRecordPlace* FieldPlace = nullptr;
      const TnxSqlFieldProxy::TRecordPlace* ArgPlace = nullptr;
      TnxFieldType FieldType = nxtBoolean;
      TnxFieldType ArgType = nxtBoolean;
    };
    std::vector<THashPart> HashParts;
    // laHashAny: per term of the OR its equality's column and value, and a hash table of the
    // keyed rows on that column (rows whose column is null are in none of its chains). The
    // keyed rows are shared by the terms.
    struct TAnyKey {
      THashPart Part;
      std::vector<std::uint32_t> Hashes;
      std::vector<std::uint8_t> Keyed;
      std::vector<std::uint32_t> Heads, Next;
      std::uint32_t Mask = 0;
    };
    std::vector<TAnyKey> AnyKeys;
    // laHashAny: the candidates of one outer row, kept between rows so that none allocates them.
    std::vector<std::uint32_t> AnyRows;
    // laHash and laSorted: the filters that read this level's table alone, decided once while its
    // keyed rows are read (a row they refuse is never keyed) rather than for every partner.
    std::vector<TnxSqlCondFactor*> BuildFilters;
    // laHash and laSorted: an index whose leading key columns equal constants, and those
    // equalities: the keyed rows are read from its range only.
    // laHash and laSorted over a table with BLOBs: a keyed row is read again from the table by its
    // record number when it is visited (a BLOB is read through the table's current record, which a
    // copy of the record is not).
    bool Refetch = false;
    std::string BuildIndex;
    std::vector<std::pair<TnxSqlFieldProxy*, TnxSqlExprNode*>> BuildKey;
    // laHash and laSorted without such equalities: a comparison of an indexed column with
    // constants among the build filters, whose interval of BuildIndex the keyed rows are read
    // from (BuildKey is empty then).
    TnxSqlFieldProxy* BuildField = nullptr;
    TnxSqlExprNode* BuildLow = nullptr;
    TnxSqlExprNode* BuildHigh = nullptr;
    TnxSqlExprNode* LowArg = nullptr;   // laIndexInterval: the bounds (none: open)
    TnxSqlExprNode* HighArg = nullptr;
    // laIndexInterval: a bound left out of the range (the comparison that set it is < or >), and
    // the comparisons whose answer the range gives exactly for every row it reads (constant
    // bounds, ChooseInterval): they are not tested again.
    bool LowExclusive = false, HighExclusive = false;
    std::vector<TnxSqlCondFactor*> RangeFactors;
    // laIndexInterval of an integer column open below, its index's Nulls first: the range starts
    // at the column type's least value, past the Nulls no comparison lets through.
    bool LowFromLeast = false;
    // laIndexInterval over a text index for a LIKE prefix: the bounds' texts.
    bool TextRange = false;
    std::string TextLow, TextHigh;
    std::string IndexName;
    TnxLocaleDescriptor* HashLocale = nullptr;
    bool HashText = false;
    // laHash and laSorted: the level's rows with a key, their records side by side in one block
    // (a vector per row cost an allocation per row), with their record numbers and key hashes.
    std::vector<std::uint8_t> KeyedRecords;
    std::vector<std::int64_t> KeyedIDs;
    std::vector<std::uint32_t> KeyedHashes;
    std::size_t KeyedLen = 0;
    // laHash: chained buckets over the keyed rows (a power of two of them); HashHeads holds the
    // first row of a bucket, HashNext the next row of the same bucket, each chain in table order.
    std::vector<std::uint32_t> HashHeads, HashNext;
    std::uint32_t HashMask = 0;
    // laHash and laSorted: the keyed rows against the statement's memory (past it the level is
    // read by scans instead).
    TnxSqlMemoryCharge KeyedCharge;
    // laSorted: the keys with the positions of their keyed rows, in key order.
    std::vector<std::pair<std::int64_t, std::size_t>> SortedKeys;
    std::int64_t CurrentID = -1;
    bool Ordered = false;  // read through the output-order index
    // Counting alone: the level's ranges were counted by their index entries (RowCount).
    bool KeysCounted = false;
    // Counting alone, an inner join's last level whose keys are all integers: the keys of the
    // outer rows gathered (AllKeyInts parts each, side by side) and counted many at a time, in key
    // order, by one call of the index (CountGatheredKeys). Set once the index refused such a
    // count: each key's range is counted then.
    std::vector<std::int64_t> GatheredKeys;
    bool GatherRefused = false;
    // Merge join: the outer level reads forwards through MergeOuterIndex; the inner level walks
    // its index (IndexName) once, keeping the rows of the current key and the row read ahead.
    bool MergeOuter = false;
    std::string MergeOuterIndex;
    bool MergeStarted = false, MergeAhead = false, MergeGroupValid = false, MergeLastOuterValid = false;
    bool MergeLastInnerValid = false;
    std::int64_t MergeGroupKey = 0, MergeLastOuter = 0, MergeLastInner = 0;
    std::vector<THashEntry> MergeGroup;
    THashEntry MergeNext;  // the row read ahead (Hash holds nothing)
    std::int64_t MergeNextKey = 0;
    // The filters in their order, as the run tests them. One of the form "integer column <op>
    // constant" carries its column and constant and is decided from the record's bytes: the
    // factor's own evaluation takes both values through the expression layers for every row.
    // So is "integer column <op> integer column of an outer level" (the ON of a join that a hash
    // table serves is tested for every partner the hash finds): Other is then the outer column's
    // place, and its integer takes the constant's part.
    struct TCheck {
      TnxSqlCondFactor* Factor = nullptr;
      TnxSqlFieldProxy* Field = nullptr;  // set: the flat comparison
      TnxFieldType Type = nxtBoolean;
      TnxSqlRelOp Op = roNone;
      std::int64_t Value = 0;
      const TnxSqlFieldProxy::TRecordPlace* Other = nullptr;
      TnxFieldType OtherType = nxtBoolean;
      // Set instead of Field: "integer arithmetic <op> constant" (Op, Value), the arithmetic's
      // + - * of the level's integer columns and integer literals as its steps, for which no
      // value of the columns' types can leave 64 bits (TnxSqlFlatIntStep).
      std::vector<TnxSqlFlatIntStep> Steps;
      // Set instead: a text column's equality with one of some texts, or an OR of such (Text),
      // decided on the column's bytes in the level's record. Factor is nil for the level's whole
      // condition (WholeChecked).
      bool IsText = false;
      TnxSqlByteTextTest Text;
      const std::uint8_t* const* TextRecord = nullptr;  // the slot of the column's record
    };
    std::vector<TCheck> Checks;
  };

  // Execute's set-up before the first row (plan, indices, hash tables, checks) and its clean-up
  // after the last, shared with CollectRecordNumbers.
  void Prepare(TnxSqlContext* Context, bool UseIndex, TnxSqlOuterJoinMode Mode);
  void Finish();
  // CollectRecordNumbers' pass for a scan whose filters all compare an integer column with a
  // constant: decided on the records' bytes as the cursor hands them. False, with nothing read,
  // for any other condition or a table without such records.
  bool CollectByBytes(TnxSqlTableProxy* t, const TLevel& L, TnxSqlRowNumbers& aIDs);
  // The outermost level's scan whose filters all compare an integer column with a constant,
  // decided on the records' bytes as the cursor reads them in runs; a record that passes is put
  // into the table's buffer and aRow runs (aGo: its last answer). False, with nothing read, for
  // any other level, condition or table.
  bool ScanByBytes(TLevel& L, const std::function<bool()>& aRow, bool& aGo);
  class TByteTicks;
  void Plan(TnxSqlContext* Context, bool UseIndex, const std::vector<std::int32_t>& aOrder, bool aAllAtLast);
  // The levels of the order with their tables and each filter at the last level it reads (all at
  // the last for an outer join's condition); no access is chosen.
  void PlaceFilters(TnxSqlContext* Context, const std::vector<std::int32_t>& aOrder, bool aAllAtLast);
  // The rows the level after aKept (the first levels of the order as their trials chose them, with
  // their estimates) would give per row of those levels, its access chosen as the plan would
  // (nothing logged); leaves trial levels behind.
  std::uint64_t TrialLevelRows(TnxSqlContext* Context, const std::vector<std::int32_t>& aOrder,
                               const std::vector<TLevel>& aKept, const std::vector<std::uint64_t>& aKeptRows);
  // A trial of OrderBySize is choosing access paths: they are not logged.
  bool FTrialPlan = false;
  // While OrderBySize weighs: the condition's factors and, per factor, the sources it reads.
  const std::vector<TnxSqlCondFactor*>* FTrialConjuncts = nullptr;
  const std::vector<std::vector<bool>>* FTrialReads = nullptr;
  // The order OrderBySize chose and the estimates of its first levels, for the plan that follows.
  std::vector<std::int32_t> FOrderedFor;
  std::vector<std::uint64_t> FOrderedRows;
  std::vector<TLevel> FOrderedLevels;
  // The plan's condition is an outer join's: its filters may not narrow the outer levels.
  bool FAllAtLast = false;
  // True when automatic join indices were added (the plan is to be made again).
  bool SuggestJoinIndices(TnxSqlContext* Context);
  // Fewer than four names: an index on every ordered pair of two of them (one name adds none);
  // four or more: one on each of the first six alone. True when one was added.
  bool AddAutoJoinIndices(TnxSqlTableProxy* aTable, const std::vector<std::string>& aNames);
  // True when the table took it; a read-only dictionary makes the key one column shorter. An index
  // whose rows would pass the statement's memory is not made (the level reads by scans).
  bool AddAutoJoinIndex(TnxSqlTableProxy* aTable, std::vector<std::string> aNames);
  static std::string NewAutoJoinIndexName(TnxSqlTableProxy* aTable);
  void RemoveAutoJoinIndices();
  void LogVerbose(const std::string& S);
  void ChooseAccess(TnxSqlContext* Context, std::size_t aLevel, bool UseIndex);
  void ChooseInterval(TnxSqlContext* Context, std::size_t aLevel);
  // The comparisons of the level's chosen interval (those that set its bounds) whose answer the
  // range gives exactly, into RangeFactors, with the bounds they leave out of the range.
  void ExactRangeFactors(TnxSqlContext* Context, TLevel& L, const TnxSqlIndexSegmentInfo& aSegment,
                         TnxSqlCondFactor* aLowFactor, TnxSqlCondFactor* aHighFactor);
  void ChoosePrefixRange(TnxSqlContext* Context, std::size_t aLevel);
  bool ChooseInList(TnxSqlContext* Context, std::size_t aLevel);
  // The index entries a level's range holds where its bounds are constants, counted by the index
  // (no record is read; the table's index is left as it was); -1 when that cannot be told.
  std::int64_t CountConstantRange(TnxSqlContext* Context, TLevel& L);
  // The entries of several such ranges of one table's index together, under one setting of the
  // index; -1 when one cannot be told.
  std::int64_t CountConstantRanges(TnxSqlContext* Context, const std::vector<TLevel*>& aLevels);
  // The rows a level gives per row of the levels before it, estimated from its access (a key range
  // of constants counted by its index, a join key's records per value of its partner) and its own
  // filters; the level's access must be chosen.
  std::uint64_t LevelRowsEstimate(TnxSqlContext* Context, std::size_t aLevel);
  // The rows of the levels before aLevel together: the product of their estimates (FLevelRows).
  std::uint64_t OuterRowsEstimate(TnxSqlContext* Context, std::size_t aLevel);
  // The order of three or more inner sources: of those its own filters narrow, the one with the
  // fewest estimated rows first, then each source the condition ties to those before it, the one
  // that gives the fewest rows per row before it first.
  void OrderBySize(TnxSqlContext* Context, std::vector<std::int32_t>& aOrder);
  // Of the equality range the level has chosen and a range of its comparisons, the one whose
  // index holds fewer entries (both counted where their bounds are constants).
  void ChooseNarrowerRange(TnxSqlContext* Context, std::size_t aLevel);
  // An interval of an ascending index that a comparison of the level's own column with constants
  // sets, among the filters that read the level's table alone; false when there is none.
  bool ConstantIntervalOf(TnxSqlContext* Context, std::size_t aLevel, TLevel& aInterval);
  // The record places of a hash level's integer parts (THashPart::FieldPlace, ArgPlace).
  void PlaceHashParts(TnxSqlContext* Context, TLevel& L);
  bool BuildHash(TnxSqlContext* Context, TLevel& L);
  // laHashAny: the equalities of an OR, one per term, each binding a column of level aLevel to a
  // value known before the level is read and hashable as the hash join takes it; false (aKeys
  // incomplete) when a term has none.
  bool AnyKeysOf(TnxSqlContext* Context, std::size_t aLevel, TnxSqlCondExp* aOr, std::vector<TLevel::TAnyKey>& aKeys);
  // Whether level aLevel can be read through a hash per term of an OR among its filters (or of
  // its whole condition): sets AnyKeys.
  bool ChooseAnyHash(TnxSqlContext* Context, std::size_t aLevel);
  bool BuildAnyHash(TnxSqlContext* Context, TLevel& L);
  // The hash of one key part of the current row, or (aOuter) of the outer rows; false for a null.
  bool PartHash(TnxSqlContext* Context, const TLevel::THashPart& p, bool aOuter, std::uint32_t& aHash);
  bool BuildSorted(TnxSqlContext* Context, TLevel& L);
  // The join key of a row: an integer (IntKey) or a text's value (TextKey).
  struct TJoinKey {
    std::int64_t Int = 0;
    TVariant Text;
  };
  // Copies the level's rows with a key into its keyed rows and hands each key with its row's
  // place to AddKey; false (rows cleared) once the rows with aBytesPerRow beside each record
  // would pass the memory limit.
  // AddKey keys the current row (false: a null key, the row is left out).
  bool ReadKeyedRows(TnxSqlContext* Context, TLevel& L, std::int64_t aBytesPerRow,
                     const std::function<bool(std::size_t Row)>& AddKey);
  // The key of the level's current row (from KeyField), or of the outer rows (from KeyArg); false
  // for a null, which equals nothing. Integer keys are read without variants where they can be.
  bool RowKey(TnxSqlContext* Context, TnxSqlFieldProxy* f, bool aInt, TJoinKey& aKey);
  bool ArgKey(TnxSqlContext* Context, TnxSqlExprNode* aArg, bool aInt, TJoinKey& aKey);
  // The hash of the whole key of a hash level: of the current row, or (aOuter) of the outer
  // rows; false when a part is null.
  bool SideHash(TnxSqlContext* Context, const TLevel& L, bool aOuter, std::uint32_t& aHash);
  std::string DescribeLevel(const TLevel& L) const;
  void ClearKeyedRows(TLevel& L);
  // Reads keyed row aRow of a level that keeps no copies (Refetch) into its table.
  void Refetch(TLevel& L, std::size_t aRow);
  // Whether level 1 may be read by a merge join with level 0 (both sides' indices chosen).
  bool MergeCandidate(TnxSqlContext* Context, TLevel& L, TnxSqlFieldProxy* aField, TnxSqlExprNode* aArg,
                      std::string& aInnerIndex, std::string& aOuterIndex);
  // The merge join's rows for the outer key aKey, in MergeGroup (false: none).
  bool MergeSeek(TLevel& L, std::int64_t aKey);
  void MergeReadAhead(TLevel& L);
  std::uint32_t HashOf(const TLevel& L, const TJoinKey& K) const;
  // Runs the levels from aLevel inward; false when the handler stopped the run.
  bool RunLevel(std::size_t aLevel);
  // The walk of an index range (TLevel::WalkPlaces) set up for a run: off where the level's own
  // key columns do not lie in its record or its index does not ascend in them.
  void LayOutWalk(TLevel& L);
  // Answers the look-up of L.ProbeInts by the walk, handing each row of the key to aRow: true
  // when it did (aGo: false once aRow stopped the reading), false when the caller looks the key up
  // by its own range.
  bool WalkLookUp(TLevel& L, const std::function<bool()>& aRow, bool& aGo);
  // The key of the walked level's current record into L.WalkReadKey; false for a null part (such
  // an entry equals no key).
  bool ReadWalkKey(TLevel& L);
  // Hands over the rows of the key from the current record on, until the first record past them
  // (kept as the walk's next entry); false once aRow stopped.
  bool WalkGroup(TLevel& L, const std::function<bool()>& aRow);
  bool CanProbeInKeyOrder() const;
  bool RunProbesInKeyOrder();
  // Counts the keys a level gathered (GatheredKeys) into *RowCount and empties the gathering.
  void CountGatheredKeys(TLevel& L);
  // Rows counted from an index without being made: into *RowCount and the records visited.
  void AddCountedRows(std::int64_t aCount);
  // Counts the range of one key of integers of a counted level into *RowCount, as a look-up does.
  void CountOneIntKey(TLevel& L, const std::int64_t* aKey);
  // Fills the level's Checks from its Filters (once its table is set to the index it is read by).
  void LayOutChecks(TnxSqlContext* Context, TLevel& L);
  // A text check of a filter, or of the whole condition where aFactor is nil, into c: true when
  // it is an equality (or an OR of them) of a text column of the level's own table that
  // nxSqlByteTextsOf takes.
  bool LayOutTextCheck(TnxSqlContext* Context, TLevel& L, TnxSqlCondFactor* aFactor, TLevel::TCheck& c);
  bool Positioned(std::size_t aLevel);
  bool Emit();
  void Visited();
  void Log(const std::string& S);
  bool GetLogging();

  TnxSqlNode* FOwner;
  TnxSqlCondExp* FCondition;
  std::vector<TnxSqlTableProxy*> FSources;
  std::vector<TLevel> FLevels;
  // Per level its LevelRowsEstimate once asked (0: not yet), for the plan being chosen.
  std::vector<std::uint64_t> FLevelRows;
  std::vector<std::pair<std::int32_t, TnxSqlCondFactor*>> FSourceFilters;
  // The automatic join indices of the current run, with their tables and what they hold of the
  // statement's memory until they are removed.
  struct TAutoIndex {
    TnxSqlTableProxy* Table;
    std::string Name;
    TnxSqlMemoryCharge Charge;
  };
  std::vector<TAutoIndex> FAutoIndices;
  TnxSqlContext* FContext = nullptr;
  std::function<bool()> FRow;
  // The last run only counted its rows (RowCount).
  bool FCounted = false;
  TRowStream FStream;
  bool FStopped = false;
  // Full outer join: the inner rows that found a partner.
  std::vector<std::int64_t> FMatched;
  bool FTrackMatches = false;
  bool FOuterCompletion = false;
  // AntiJoin in force for this run.
  bool FAntiJoin = false;
  bool FProbedInKeyOrder = false;
};

// The factors whose conjunction a condition factor is: a parenthesised condition of one term, not
// negated, stands for the factors of that term (and theirs in turn); any other factor for itself.
// The row builder places and serves each of them on its own.
void nxSqlConjunctsOf(TnxSqlCondFactor* aFactor, std::vector<TnxSqlCondFactor*>& aFactors);

// Whether the context switches a strategy off ("$SQL$NO_HASH_JOIN", "$SQL$NO_MERGE_JOIN").
bool nxSqlContextSwitch(TnxSqlContext* Context, const std::string& aName);

}  // namespace korvi
