// The table cursor's runs of records for a batch read: what it read ahead on a leaf goes out in
// one piece instead of one step per record (the step, its checks and its position copy were a
// quarter of a batch read of a cached table).

#include <algorithm>
#include <cstring>

#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/server/nxsrServerTableCursor.h"
#include "engine/storage/nxsrIndexEngineBase.h"
#include "engine/storage/nxsrRecordEngineBase.h"

namespace korvi {

bool TnxServerTableCursor::sbcReadsWholeRecords() {
  return stcTable && stcTable->RecordEngine() &&
         static_cast<std::int64_t>(stcTable->RecordEngine()->RecordLength()) == FieldsDescriptor()->RecordLength();
}

TnxErrorCode TnxServerTableCursor::sbcRecordGetNextRun(std::uint8_t* aDest, std::size_t aStride, std::int32_t aMax,
                                                       std::int32_t& aGot) {
  aGot = 0;
  // Whatever needs each record one by one (a lock, someone told of every read) steps the
  // ordinary way, as does a cursor with nothing read ahead. A cursor in record order reads ahead
  // runs of its own (no index paths to stand on): it steps too.
  if (aMax <= 0 || sbcIsWriteOnly || !stcAhead || !stcIndexEngine || !stcAheadUsable() || stcRefIntEngine ||
      ExtendersWant(eaRecordGet) || stcIndexPath->IsEof())
    return 0;
  if (FilterOn()) return stcFilteredRun(aDest, aStride, aMax, aGot);
  TnxCursorReadAhead& a = *stcAhead;
  // Past the entries read with their records stands at most the key that ended the range.
  if (a.Next >= a.Loaded) return 0;
  try {
    // As a single step: the read-ahead holds while the cursor stands where its last served entry
    // left it, on content no commit changed since.
    if (a.Index != stcIndexEngine || a.Generation != Root()->srtContentGeneration() ||
        !stcIndexPath->SamePosition(a.Next == 0 ? *a.Anchor : *a.Paths[a.Next - 1]))
      return 0;
    std::int32_t n = std::min(aMax, a.Loaded - a.Next);
    if (stcRangeEnd.riValid) {
      // The run ends before the first key past the range; the ordinary step meets that key and
      // reports the end.
      std::int32_t inside = 0;
      for (; inside < n; ++inside) {
        const TnxBaseIndexPath& e = *a.Paths[a.Next + inside];
        const int c = KeyEngine()->CompareKey(stcRangeEnd.riKey, e.Key, stcRangeEnd.riFieldCount, stcRangeEnd.riPartitial);
        if (c < 0 || (c == 0 && stcRangeEnd.riExclusive)) break;
      }
      n = inside;
    }
    const std::size_t len = a.RecordLength;
    if (n <= 0 || len != static_cast<std::size_t>(FieldsDescriptor()->RecordLength())) return 0;
    const std::uint8_t* from = a.Records.data() + static_cast<std::size_t>(a.Next) * len;
    for (std::int32_t i = 0; i < n; ++i) std::memcpy(aDest + static_cast<std::size_t>(i) * aStride, from + i * len, len);
    stcIndexPath->AssignPosition(*a.Paths[a.Next + n - 1]);
    a.Next += n;
    if (a.Left > 0) a.Left = std::max(0, a.Left - n);
    aGot = n;
  } catch (const std::exception& e) {
    aGot = 0;
    return asoConvertException(e);
  }
  return 0;
}

bool TnxServerTableCursor::stcFilteredRunUsable() {
  return !sbcIsWriteOnly && stcAhead && stcIndexEngine && FilterOn() && stcAheadUsable() && !stcRefIntEngine &&
         !ExtendersWant(eaRecordGet) && !stcIndexPath->IsEof();
}

TnxErrorCode TnxServerTableCursor::stcFilteredRun(std::uint8_t* aDest, std::size_t aStride, std::int32_t aMax,
                                                  std::int32_t& aGot) {
  // The records read ahead are asked the filter here, those passing go out together: a filtered
  // list (the records of one code book) took a whole step, its frame and its copy per record.
  // The run ends at the last record it hands over; the records after it that failed are asked
  // again by the step that follows. Whatever the run cannot settle (a narrowing drawn from
  // another index, which takes the content lock; a filter that fails) is left to that step.
  // Without aDest the passing records are only counted, and the run ends at the last record it
  // asked.
  aGot = 0;
  TnxCursorReadAhead& a = *stcAhead;
  if (a.Next >= a.Loaded) return 0;
  if (a.Index != stcIndexEngine || a.Generation != Root()->srtContentGeneration() ||
      !stcIndexPath->SamePosition(a.Next == 0 ? *a.Anchor : *a.Paths[a.Next - 1]))
    return 0;
  const std::size_t len = a.RecordLength;
  if (len != static_cast<std::size_t>(FieldsDescriptor()->RecordLength())) return 0;
  // The step's bounds as a filtered move takes them (the range's, or narrower from the filter).
  if (stcNarrowWantsLock()) return 0;
  // Where the cursor stands now: the read-ahead's anchor or the entry it served last.
  const TnxBaseIndexPath& start = a.Next == 0 ? *a.Anchor : *a.Paths[a.Next - 1];
  std::int32_t last = -1;  // the entry of the last record handed over
  try {
    const std::int32_t end = a.Loaded;
    for (std::int32_t i = a.Next; i < end && aGot < aMax; ++i) {
      const TnxBaseIndexPath& e = *a.Paths[i];
      if (stcStepEnd().riValid) {
        const int c = KeyEngine()->CompareKey(stcStepEnd().riKey, e.Key, stcStepEnd().riFieldCount,
                                              stcStepEnd().riPartitial);
        if (c < 0 || (c == 0 && stcStepEnd().riExclusive)) break;
      }
      // The filter sees the cursor on the record it is asked about, as in a step.
      stcIndexPath->AssignPosition(e);
      const std::uint8_t* rec = a.Records.data() + static_cast<std::size_t>(i) * len;
      if (!aDest) last = i;
      if (!RecordPassesFilter(rec)) continue;
      if (aDest) std::memcpy(aDest + static_cast<std::size_t>(aGot) * aStride, rec, len);
      ++aGot;
      last = i;
    }
  } catch (...) {
    aGot = 0;
    last = -1;
  }
  stcNarrowDone();
  if (last < 0) {
    aGot = 0;
    stcIndexPath->AssignPosition(start);
    return 0;
  }
  stcIndexPath->AssignPosition(*a.Paths[last]);
  const std::int32_t served = last + 1 - a.Next;
  a.Next = last + 1;
  if (a.Left > 0) a.Left = std::max(0, a.Left - served);
  return 0;
}

}  // namespace korvi
