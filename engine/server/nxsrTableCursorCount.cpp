// A list shown and then exported, or searched and then counted for its status line, asks for the
// same count twice on content nobody changed, and a list opened again (or its copy in another
// cursor, with filters of its own that say the same) asks it once more: each answer walked every
// record of the range through the filter. The last counts are kept with the table, with what they
// were counted under (the filters by their content, the index, the range's bounds, the structure
// and content generations, the asking cursor's database), and given again while all of them are
// the same. Only filters that decide from the record alone are trusted so: a callback or an SQL
// filter may answer differently on the same record later. Inside a transaction, on a table written
// through without commits, or with an extender told of every read, the walk is made as before.

#include <cstring>

#include "engine/base/nxsdSimpleExpressionFilter.h"
#include "engine/server/nxsrServerTableCursor.h"
#include "engine/storage/nxsrIndexEngineBase.h"

namespace korvi {

namespace {

// The engines a record must pass, each only if it decides from the record's bytes, written by
// what decides (its side, its code page and its expression: two cursors' engines alike in these
// pass the same records); false when one of them may not decide so.
bool DeterministicEngines(TnxBaseFilterEngine* aFilter, std::uint8_t aSide, std::vector<std::uint8_t>& aOut) {
  if (!aFilter || !aFilter->Active()) return true;
  if (auto* hub = dynamic_cast<TnxFilterEngineHub*>(aFilter)) {
    for (std::int32_t i = 0; i < hub->FilterCount(); ++i)
      if (!DeterministicEngines(hub->fehGetFilter(i), aSide, aOut)) return false;
    return true;
  }
  auto* simple = dynamic_cast<TnxSimpleExpressionFilterEngine*>(aFilter);
  if (!simple) return false;
  const TnxCANExpr& expr = simple->Expression();
  const std::int32_t head[] = {simple->CodePage(), static_cast<std::int32_t>(expr.size())};
  aOut.push_back(aSide);
  const auto* h = reinterpret_cast<const std::uint8_t*>(head);
  aOut.insert(aOut.end(), h, h + sizeof head);
  aOut.insert(aOut.end(), expr.begin(), expr.end());
  return true;
}

void PutRange(const TnxCursorRange& aRange, std::int32_t aKeyLength, std::vector<std::uint8_t>& aOut) {
  const std::int32_t head[] = {aRange.riValid ? 1 : 0, aRange.riFieldCount, aRange.riPartitial,
                               aRange.riExclusive ? 1 : 0};
  const auto* h = reinterpret_cast<const std::uint8_t*>(head);
  aOut.insert(aOut.end(), h, h + sizeof head);
  if (aRange.riValid && aRange.riKey && aKeyLength > 0) aOut.insert(aOut.end(), aRange.riKey, aRange.riKey + aKeyLength);
}

}  // namespace

TnxErrorCode TnxServerTableCursor::stcCountMemoized(bool aWithFilters, std::uint32_t& aCount) {
  TnxCountMemo now;
  now.WithFilters = aWithFilters;
  bool trusted = !ActiveTrans() && !Root()->srtWritesThrough() && !ExtendersWant(eaRecordGet);
  if (trusted && aWithFilters)
    trusted = DeterministicEngines(sbcFilter.get(), 'R', now.Filters) &&
              DeterministicEngines(sbcKeyFilter.get(), 'K', now.Filters);
  if (!trusted) return stcCountByMoving(aWithFilters, aCount);
  now.Index = stcIndexEngine;
  auto* database = dynamic_cast<TnxServerDatabase*>(Database());
  now.Database = database;
  now.Structure = database ? database->StructureGeneration() : 0;
  now.FolderStructure = Root()->Folder() ? Root()->Folder()->StructureGeneration() : 0;
  now.Generation = Root()->srtContentGeneration();
  const std::int32_t keyLength = stcIndexEngine && KeyEngine() ? KeyEngine()->KeyLength() : 0;
  PutRange(stcRangeStart, keyLength, now.Range);
  PutRange(stcRangeEnd, keyLength, now.Range);
  if (Root()->srtCountRecall(now, aCount)) return 0;
  const TnxErrorCode r = stcCountByMoving(aWithFilters, aCount);
  if (r == 0) {
    now.Count = aCount;
    Root()->srtCountKeep(std::move(now));
  }
  return r;
}

namespace {
// A few questions a table: its lists' filters and ranges of the moment.
constexpr std::size_t kCountMemos = 8;
}  // namespace

bool TnxServerRootTable::srtCountRecall(const TnxCountMemo& aQuestion, std::uint32_t& aCount) {
  std::lock_guard<std::mutex> guard(srtCountMemoLock);
  for (const TnxCountMemo& m : srtCountMemos)
    if (m.SameQuestion(aQuestion)) {
      aCount = m.Count;
      return true;
    }
  return false;
}

void TnxServerRootTable::srtCountKeep(TnxCountMemo aMemo) {
  std::lock_guard<std::mutex> guard(srtCountMemoLock);
  // A count of older content is never asked again: it goes first. The newest question stays at
  // the end, the oldest gives way.
  std::erase_if(srtCountMemos, [&](const TnxCountMemo& m) {
    return m.Generation != aMemo.Generation || m.FolderStructure != aMemo.FolderStructure || m.SameQuestion(aMemo);
  });
  if (srtCountMemos.size() >= kCountMemos) srtCountMemos.erase(srtCountMemos.begin());
  srtCountMemos.push_back(std::move(aMemo));
}

}  // namespace korvi
