// The identifier cache of the imports: entries stay ordered by kind, level, specif and number
// whatever the order they come in, an entry keeps the decision written through its index while
// others are added before it, and identifiers that were never added are not found.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "exchange/T_ImportController.h"
#include "objects/R_GrfAttr.h"

namespace korvi {
namespace {

TGrfIdt N(std::int32_t Number) { return TGrfIdt::Make(2, 10, 0, Number); }

TEST(GrfIdtCache, EntriesComeInAnyOrderAndStandSorted) {
  TGrfIdtCache c;
  EXPECT_EQ(GrfIdtCacheAdd(c, N(5)), 0);
  EXPECT_EQ(GrfIdtCacheAdd(c, N(3)), 0);
  EXPECT_EQ(GrfIdtCacheAdd(c, N(4)), 1);
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0].OldIdt.Number, 3);
  EXPECT_EQ(c[1].OldIdt.Number, 4);
  EXPECT_EQ(c[2].OldIdt.Number, 5);
  for (const auto& e : c) {
    EXPECT_EQ(e.NewNumber, e.OldIdt.Number) << "a new entry keeps its own number until decided";
    EXPECT_FALSE(e.Save);
  }
}

TEST(GrfIdtCache, EveryPartOfTheIdentifierOrdersInTurn) {
  // Each pair differs first in the part named; the smaller must stand first whichever comes first.
  struct TCase {
    const char* Part;
    TGrfIdt Small, Large;
  };
  const std::vector<TCase> cases = {
      {"kind", TGrfIdt::Make(1, 900, 9, 9), TGrfIdt::Make(2, 1, 0, 0)},
      {"level", TGrfIdt::Make(3, 1, 900, 9), TGrfIdt::Make(3, 2, 0, 0)},
      {"specif", TGrfIdt::Make(3, 4, -5, 900), TGrfIdt::Make(3, 4, 7, 1)},
      {"number", TGrfIdt::Make(3, 4, 7, -2), TGrfIdt::Make(3, 4, 7, 1)},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Part);
    for (bool smallFirst : {true, false}) {
      TGrfIdtCache c;
      GrfIdtCacheAdd(c, smallFirst ? k.Small : k.Large);
      GrfIdtCacheAdd(c, smallFirst ? k.Large : k.Small);
      EXPECT_EQ(c[0].OldIdt, k.Small);
      EXPECT_EQ(c[1].OldIdt, k.Large);
    }
  }
}

TEST(GrfIdtCache, ADecisionWrittenThroughItsIndexStaysWithItsIdentifier) {
  TGrfIdtCache c;
  const int i = GrfIdtCacheAdd(c, N(50));
  c[static_cast<std::size_t>(i)].NewNumber = 501;
  c[static_cast<std::size_t>(i)].Save = true;
  for (int n : {10, 40, 20, 30}) {
    const int j = GrfIdtCacheAdd(c, N(n));
    c[static_cast<std::size_t>(j)].NewNumber = n + 1000;
  }
  bool save = false;
  EXPECT_EQ(GrfIdtCacheFind(c, N(50), save), 501);
  EXPECT_TRUE(save) << "smaller identifiers added in front of it moved it, not its decision";
  save = true;
  EXPECT_EQ(GrfIdtCacheFind(c, N(20), save), 1020);
  EXPECT_FALSE(save);
}

TEST(GrfIdtCache, AnIdentifierNeverAddedIsNotFoundAndLeavesTheFlag) {
  TGrfIdtCache c;
  bool save = true;
  EXPECT_EQ(GrfIdtCacheFind(c, N(1), save), 0) << "an empty cache";
  EXPECT_EQ(GrfIdtCacheIndex(c, N(1)), -1);
  for (int n : {2, 4, 6}) GrfIdtCacheAdd(c, N(n));
  for (int n : {1, 3, 5, 7}) {
    EXPECT_EQ(GrfIdtCacheFind(c, N(n), save), 0) << n;
    EXPECT_TRUE(save) << "the flag is left as it was";
    EXPECT_EQ(GrfIdtCacheIndex(c, N(n)), -1);
  }
  EXPECT_EQ(GrfIdtCacheFind(c, TGrfIdt::Make(3, 10, 0, 4), save), 0) << "same number, other kind";
  // A decided number 0 is found as such: the index tells it from a missing entry.
  const int z = GrfIdtCacheAdd(c, N(8));
  c[static_cast<std::size_t>(z)].NewNumber = 0;
  EXPECT_EQ(GrfIdtCacheIndex(c, N(8)), z);
}

TEST(GrfIdtCache, ManyRandomIdentifiersAgreeWithASortedCopy) {
  std::mt19937 rng(107);
  std::uniform_int_distribution<int> kind(1, 9), level(0, 5), specif(-3, 3), number(-50, 50);
  TGrfIdtCache c;
  std::vector<TGrfIdt> added;
  for (int i = 0; i < 600; ++i) {
    const TGrfIdt idt = TGrfIdt::Make(static_cast<TGrfKind>(kind(rng)), static_cast<std::uint16_t>(level(rng)),
                                      specif(rng), number(rng));
    // As the imports do: look first, add once.
    if (GrfIdtCacheIndex(c, idt) >= 0) continue;
    const int at = GrfIdtCacheAdd(c, idt);
    ASSERT_EQ(c[static_cast<std::size_t>(at)].OldIdt, idt);
    c[static_cast<std::size_t>(at)].NewNumber = i;
    added.push_back(idt);
  }
  std::vector<TGrfIdt> sorted = added;
  std::sort(sorted.begin(), sorted.end(), [](const TGrfIdt& a, const TGrfIdt& b) { return CompareGrfIdt(a, b) < 0; });
  ASSERT_EQ(c.size(), sorted.size());
  for (std::size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(c[i].OldIdt, sorted[i]);
  for (const TGrfIdt& idt : added) EXPECT_GE(GrfIdtCacheIndex(c, idt), 0);
}

}  // namespace
}  // namespace korvi
