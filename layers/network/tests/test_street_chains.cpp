// The order of a street's laps and crossings along the street: chains, branches, rings and the
// turning of laps to follow one another.
#include <gtest/gtest.h>

#include <algorithm>

#include "layers/network/R_StreetChains.h"

namespace korvi {
namespace {

using TLaps = std::vector<TStreetLap>;
using TCrossings = std::vector<std::int32_t>;

std::vector<std::pair<std::int32_t, std::int32_t>> Pairs(const TLaps& L) {
  std::vector<std::pair<std::int32_t, std::int32_t>> p;
  for (const TStreetLap& l : L) p.emplace_back(l.Crossing1, l.Crossing2);
  return p;
}

TEST(StreetChains, LapsAreOrderedIntoChainsEachOnce) {
  const struct {
    const char* Name;
    TLaps Laps;
    TLaps Ordered;
  } cases[] = {
      {"one lap", {{5, 6}}, {{5, 6}}},
      {"two laps keep their order", {{5, 6}, {1, 2}}, {{5, 6}, {1, 2}}},
      {"a shuffled street from its free end", {{3, 4}, {1, 2}, {2, 3}}, {{3, 4}, {2, 3}, {1, 2}}},
      {"two streets' parts one after another", {{1, 2}, {7, 8}, {2, 3}, {8, 9}}, {{1, 2}, {2, 3}, {7, 8}, {8, 9}}},
      {"a branch", {{1, 2}, {2, 3}, {2, 4}, {4, 5}}, {{1, 2}, {2, 3}, {2, 4}, {4, 5}}},
      {"a closed ring from its first lap in key order", {{3, 1}, {2, 3}, {1, 2}}, {{1, 2}, {3, 1}, {2, 3}}},
      {"a ring with a tail from the tail's end", {{1, 2}, {2, 3}, {3, 1}, {3, 4}},
       {{3, 4}, {2, 3}, {1, 2}, {3, 1}}},
      {"a loop lap", {{1, 2}, {2, 4}, {4, 4}}, {{1, 2}, {2, 4}, {4, 4}}},
  };
  for (const auto& c : cases) {
    TLaps laps = c.Laps;
    OrderLapsIntoChains(laps);
    EXPECT_EQ(Pairs(laps), Pairs(c.Ordered)) << c.Name;
    // Every lap exactly once.
    auto a = Pairs(laps), b = Pairs(c.Laps);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b) << c.Name;
  }
}

TEST(StreetChains, LapsAreTurnedToFollowTheOneBefore) {
  const struct {
    TLaps Laps;
    TLaps Oriented;
  } cases[] = {
      {{{3, 4}, {2, 3}, {1, 2}}, {{4, 3}, {3, 2}, {2, 1}}},
      // The second chain is turned by its own next lap, not by the first chain's end.
      {{{1, 2}, {2, 3}, {8, 7}, {8, 9}}, {{1, 2}, {2, 3}, {7, 8}, {8, 9}}},
      {{{5, 6}, {1, 2}}, {{5, 6}, {1, 2}}},
  };
  for (const auto& c : cases) {
    TLaps laps = c.Laps;
    OrientLaps(laps);
    EXPECT_EQ(Pairs(laps), Pairs(c.Oriented));
  }
  TLaps single{{9, 8}};
  OrientLaps(single);
  EXPECT_EQ(Pairs(single), Pairs({{9, 8}}));
}

TEST(StreetChains, CrossingsAreListedOnceInTheirOrderAlongTheStreet) {
  const struct {
    TLaps Laps;
    TCrossings Crossings;
  } cases[] = {
      {{{3, 4}, {1, 2}, {2, 3}}, {4, 3, 2, 1}},
      {{{1, 2}, {7, 8}, {2, 3}, {8, 9}}, {1, 2, 3, 7, 8, 9}},
      {{{1, 2}, {2, 3}, {2, 4}, {4, 5}}, {1, 2, 3, 4, 5}},
      {{{3, 1}, {2, 3}, {1, 2}}, {2, 1, 3}},
      {{{5, 6}, {1, 2}}, {5, 6, 1, 2}},
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(StreetCrossingNumbers(c.Laps), c.Crossings);
}

}  // namespace
}  // namespace korvi
