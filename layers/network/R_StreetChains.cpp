#include "layers/network/R_StreetChains.h"

#include <algorithm>
#include <utility>

namespace korvi {

namespace {

bool HasEnd(const TStreetLap& Lap, std::int32_t Crossing) {
  return Lap.Crossing1 == Crossing || Lap.Crossing2 == Crossing;
}

// Whether another remaining lap than the one at Self has the crossing at an end.
bool Shared(const std::vector<TStreetLap>& Remaining, std::size_t Self, std::int32_t Crossing) {
  for (std::size_t i = 0; i < Remaining.size(); ++i)
    if (i != Self && HasEnd(Remaining[i], Crossing)) return true;
  return false;
}

}  // namespace

void OrderLapsIntoChains(std::vector<TStreetLap>& Laps) {
  if (Laps.size() <= 2) return;
  std::vector<TStreetLap> remaining = Laps;
  std::vector<TStreetLap> ordered;
  ordered.reserve(Laps.size());
  const auto take = [&](std::size_t I) {
    ordered.push_back(remaining[I]);
    remaining.erase(remaining.begin() + std::ptrdiff_t(I));
  };
  while (!remaining.empty()) {
    std::size_t start = remaining.size();
    for (std::size_t i = 0; i < remaining.size() && start == remaining.size(); ++i)
      if (!Shared(remaining, i, remaining[i].Crossing1) || !Shared(remaining, i, remaining[i].Crossing2)) start = i;
    if (start == remaining.size()) {
      // A closed ring: no lap has a free end; it starts at its lap first in key order.
      start = std::size_t(std::min_element(remaining.begin(), remaining.end(),
                                           [](const TStreetLap& A, const TStreetLap& B) { return B > A; }) -
                          remaining.begin());
    }
    take(start);
    for (;;) {
      const TStreetLap last = ordered.back();
      std::size_t next = remaining.size();
      for (std::size_t i = 0; i < remaining.size() && next == remaining.size(); ++i)
        if (HasEnd(remaining[i], last.Crossing1)) next = i;
      for (std::size_t i = 0; i < remaining.size() && next == remaining.size(); ++i)
        if (HasEnd(remaining[i], last.Crossing2)) next = i;
      if (next == remaining.size()) break;
      take(next);
    }
  }
  if (ordered.size() == Laps.size()) Laps = std::move(ordered);
}

void OrientLaps(std::vector<TStreetLap>& Laps) {
  if (Laps.size() < 2) return;
  const auto turn = [](TStreetLap& L) { std::swap(L.Crossing1, L.Crossing2); };
  const auto shares = [](const TStreetLap& A, const TStreetLap& B) {
    return HasEnd(B, A.Crossing1) || HasEnd(B, A.Crossing2);
  };
  for (std::size_t i = 0; i < Laps.size(); ++i) {
    // A chain's first lap is turned towards the next lap of its chain, every other one to go on
    // from the one before: a lap that starts a new chain is not turned by the previous chain.
    if (i == 0 || !shares(Laps[i], Laps[i - 1])) {
      if (i + 1 < Laps.size() && shares(Laps[i], Laps[i + 1]) && !HasEnd(Laps[i + 1], Laps[i].Crossing2))
        turn(Laps[i]);
    } else if (Laps[i].Crossing1 != Laps[i - 1].Crossing2) {
      turn(Laps[i]);
    }
  }
}

std::vector<std::int32_t> StreetCrossingNumbers(std::vector<TStreetLap> Laps) {
  OrderLapsIntoChains(Laps);
  OrientLaps(Laps);
  std::vector<std::int32_t> crossings;
  const auto add = [&](std::int32_t C) {
    if (std::find(crossings.begin(), crossings.end(), C) == crossings.end()) crossings.push_back(C);
  };
  for (const TStreetLap& l : Laps) {
    add(l.Crossing1);
    add(l.Crossing2);
  }
  return crossings;
}

}  // namespace korvi
