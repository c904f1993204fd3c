// A list shown and then exported, or searched and then counted for its status line, asks its
// cursor for the same count twice on content nobody changed: each answer walked every record of
// the range through the filter. The last count is kept with what it was counted under (the
// filter engines and their activations, the index, the range's bounds, the table's structure and
// content generations) and given again while all of them are the same. Only filters that decide
// from the record alone are trusted so: a callback or an SQL filter may answer differently on the
// same record later. Inside a transaction, on a table written through without commits, or with an
// extender told of every read, the walk is made as before.

#include <cstring>

#include "engine/base/nxsdSimpleExpressionFilter.h"
#include "engine/server/nxsrServerTableCursor.h"
#include "engine/storage/nxsrIndexEngineBase.h"

namespace korvi {

namespace {

// The engines a record must pass, each only if it decides from the record's bytes; false when
// one of them may not.
bool DeterministicEngines(TnxBaseFilterEngine* aFilter, std::vector<std::pair<const void*, std::uint32_t>>& aOut) {
  if (!aFilter || !aFilter->Active()) return true;
  if (auto* hub = dynamic_cast<TnxFilterEngineHub*>(aFilter)) {
    for (std::int32_t i = 0; i < hub->FilterCount(); ++i)
      if (!DeterministicEngines(hub->fehGetFilter(i), aOut)) return false;
    return true;
  }
  if (!dynamic_cast<TnxSimpleExpressionFilterEngine*>(aFilter)) return false;
  aOut.emplace_back(aFilter, aFilter->FilterID());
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
    trusted = DeterministicEngines(sbcFilter.get(), now.Filters) && DeterministicEngines(sbcKeyFilter.get(), now.Filters);
  if (!trusted) {
    stcCountMemo.reset();
    return stcCountByMoving(aWithFilters, aCount);
  }
  now.Index = stcIndexEngine;
  auto* database = dynamic_cast<TnxServerDatabase*>(Database());
  now.Structure = database ? database->StructureGeneration() : 0;
  now.Generation = Root()->srtContentGeneration();
  const std::int32_t keyLength = stcIndexEngine && KeyEngine() ? KeyEngine()->KeyLength() : 0;
  PutRange(stcRangeStart, keyLength, now.Range);
  PutRange(stcRangeEnd, keyLength, now.Range);
  const TnxCountMemo* last = stcCountMemo.get();
  if (last && last->WithFilters == now.WithFilters && last->Filters == now.Filters && last->Index == now.Index &&
      last->Structure == now.Structure && last->Generation == now.Generation && last->Range == now.Range) {
    aCount = last->Count;
    return 0;
  }
  stcCountMemo.reset();
  const TnxErrorCode r = stcCountByMoving(aWithFilters, aCount);
  if (r == 0) {
    now.Count = aCount;
    stcCountMemo = std::make_unique<TnxCountMemo>(std::move(now));
  }
  return r;
}

}  // namespace korvi
