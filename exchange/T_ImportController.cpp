#include "exchange/T_ImportController.h"

#include <utility>

#include "objects/R_GrfAttr.h"

namespace korvi {

int GrfIdtCacheIndex(const TGrfIdtCache& Cache, const TGrfIdt& Idt) {
  int lo = 0, hi = static_cast<int>(Cache.size()) - 1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    const int c = CompareGrfIdt(Cache[static_cast<std::size_t>(mid)].OldIdt, Idt);
    if (c == 0) return mid;
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return -1;
}

std::int32_t GrfIdtCacheFind(const TGrfIdtCache& Cache, const TGrfIdt& Idt, bool& Save) {
  const int i = GrfIdtCacheIndex(Cache, Idt);
  if (i < 0) return 0;
  const TGrfIdtCacheRec& r = Cache[static_cast<std::size_t>(i)];
  Save = r.Save;
  return r.NewNumber;
}

int GrfIdtCacheAdd(TGrfIdtCache& Cache, const TGrfIdt& Idt) {
  Cache.push_back(TGrfIdtCacheRec{Idt, Idt.Number, false});
  // The rest is sorted: the new entry sinks to its place by adjacent exchanges.
  int at = static_cast<int>(Cache.size()) - 1;
  while (at > 0 && CompareGrfIdt(Cache[static_cast<std::size_t>(at - 1)].OldIdt,
                                 Cache[static_cast<std::size_t>(at)].OldIdt) > 0) {
    std::swap(Cache[static_cast<std::size_t>(at - 1)], Cache[static_cast<std::size_t>(at)]);
    --at;
  }
  return at;
}

}  // namespace korvi
