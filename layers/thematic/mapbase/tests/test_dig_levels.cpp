// The map base's level list without tables: the stored level texts, the kind-to-type table, the
// grouped numbers, identifiers drawn until unique, the entries built from the code lists with
// their parents, names and switches inside groups, and the drawing order of levels.

#include <gtest/gtest.h>

#include <set>

#include "layers/thematic/mapbase/R_DigLevels.h"
#include "layers/thematic/mapbase/S_DigInfo.h"

namespace korvi {
namespace {

using Levels = std::vector<std::uint16_t>;

TEST(DigLevelTexts, SplitAtSemicolonsKeepingOnlyWords) {
  const struct {
    const char* Text;
    Levels Expected;
  } cases[] = {
      {"", {}},
      {"7", {7}},
      {"1;5;12", {1, 5, 12}},
      {" 3 ; 4 ", {3, 4}},
      {"12;3;12", {12, 3, 12}},
      {"65535;65536;-1;x;;2", {65535, 2}},
      {"0001;99999", {1}},
      {";;;", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(DigLevelsFromText(c.Text), c.Expected);
    EXPECT_EQ(DigLevelsFromText(DigLevelsToText(c.Expected)), c.Expected);
  }
  EXPECT_EQ(DigLevelsToText({1, 20, 300}), "1;20;300");
}

TEST(DigLevelTexts, KindsBelongToTheirElementType) {
  const std::uint8_t expected[9] = {0, 0, 1, 1, 1, 2, 2, 2, 1};
  for (std::uint8_t k = 0; k < 9; ++k) {
    std::uint8_t t = 99;
    ASSERT_TRUE(PileTypeOfKind(k, t)) << int(k);
    EXPECT_EQ(t, expected[k]) << int(k);
  }
  std::uint8_t t = 99;
  EXPECT_FALSE(PileTypeOfKind(9, t));
  EXPECT_FALSE(PileTypeOfKind(0x88, t));
  EXPECT_EQ(t, 99);
}

TEST(DigLevelTexts, NumbersGroupedByThree) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0"}, {999, "999"}, {1000, "1 000"}, {65535, "65 535"}, {1234567, "1 234 567"}, {-1000, "-1 000"}};
  for (const auto& [v, text] : cases) EXPECT_EQ(DigNumberText(v), text);
}

TEST(DigIds, DrawnUntilUniqueEvenFromARepeatingSource) {
  // A source that repeats itself (the old table's random update could give two rows one id).
  int calls = 0;
  const auto repeating = [&calls]() -> std::uint32_t { return static_cast<std::uint32_t>((calls++ % 3) * 7); };
  std::set<std::uint16_t> taken{0, 7};
  const std::uint16_t id = DrawUniqueDigId(taken, repeating);
  EXPECT_EQ(id, 14);
  EXPECT_EQ(taken.size(), 3u);
  // Ever the same value: the draw still ends with a free identifier below 65535.
  const auto stuck = []() -> std::uint32_t { return 65534; };
  TDigInfoRecs rows(300);
  RenumberDigInfo(rows, stuck);
  std::set<std::uint16_t> seen;
  for (const TDigInfoRec& r : rows) {
    EXPECT_LT(r.Id, 65535);
    EXPECT_TRUE(seen.insert(r.Id).second) << r.Id;
  }
  // Every identifier taken: no endless draw.
  std::set<std::uint16_t> full;
  for (std::uint32_t i = 0; i < 65535; ++i) full.insert(static_cast<std::uint16_t>(i));
  EXPECT_THROW(DrawUniqueDigId(full, stuck), std::exception);
}

TEST(DigIds, UpgradeOfOlderTables) {
  const struct {
    std::uint16_t Version;
    bool Empty, Renumber;
  } cases[] = {{0x0109, true, true}, {0x0202, true, true}, {0x0203, false, true}, {0x0204, false, false},
               {0x0205, false, false}};
  for (const auto& c : cases) {
    const TDigInfoUpgrade u = DigInfoUpgradeOf(TVersion(c.Version));
    EXPECT_EQ(u.Empty, c.Empty) << std::hex << c.Version;
    EXPECT_EQ(u.Renumber, c.Renumber) << std::hex << c.Version;
  }
}

// Levels 1 to 9 in nested groups:
//   group 2 "Budovy": levels 4, 10; sub-group 5 "Budovy\Zdi": level 3
//   group 1 "Cesty": level 2; sub-group 3 "Cesty\Chodníky": levels 7, 6; sub-group 4
//     "Cesty\Chodníky\Dlažba": level 8
//   no group: levels 1, 9; level 11 names a group without a code ("Vodstvo\Toky")
TDigLevelList NestedList() {
  TDigLevelList l;
  l.Build({{4, "Budovy\\Rodinné domy"},
           {10, "Budovy\\Garáže"},
           {3, "Budovy\\Zdi\\Ploty"},
           {2, "Cesty\\Silnice"},
           {7, "Cesty\\Chodníky\\Asfalt"},
           {6, "Cesty\\Chodníky\\Štěrk"},
           {8, "Cesty\\Chodníky\\Dlažba\\Kostky"},
           {1, "Popisy"},
           {9, "Kóty"},
           {11, "Vodstvo\\Toky"}},
          {{2, "Budovy"}, {5, "Budovy\\Zdi"}, {1, "Cesty"}, {3, "cesty\\chodníky"}, {4, "Cesty\\Chodníky\\Dlažba"}});
  return l;
}

TEST(DigLevelList, EntriesSortedByIdWithParentsByName) {
  const TDigLevelList l = NestedList();
  ASSERT_EQ(l.LevelCount(), 10);
  ASSERT_EQ(l.Entries().size(), 15u);
  std::vector<std::int32_t> ids;
  for (const TDigLevelEntry& e : l.Entries()) ids.push_back(e.Id);
  EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 100001, 100002, 100003, 100004, 100005}));
  const struct {
    std::int32_t Id, Parent;
  } parents[] = {{1, 100000},  {2, 100001},  {3, 100005},      {4, 100002},      {6, 100003},
                 {7, 100003},  {8, 100004},  {11, 100000},     {100001, 100000}, {100003, 100001},
                 {100004, 100003}, {100005, 100002}};
  for (const auto& p : parents) {
    const int i = l.FindLevel(p.Id);
    ASSERT_GE(i, 0) << p.Id;
    EXPECT_EQ(l.Entries()[static_cast<std::size_t>(i)].Parent, p.Parent) << p.Id;
  }
  EXPECT_EQ(l.FindLevel(5), -1);
  EXPECT_EQ(l.FindLevel(100006), -1);
  EXPECT_EQ(l.GroupNumber("CESTY\\CHODNÍKY"), l.FindLevel(100003));
  EXPECT_EQ(l.GroupNumber("Popisy"), -1);  // a level's name is no group
}

TEST(DigLevelList, Names) {
  const TDigLevelList l = NestedList();
  const struct {
    std::int32_t Id;
    const char* Separator;
    bool Long, Number;
    const char* Expected;
  } cases[] = {
      {7, "\\", true, true, "7 Cesty\\Chodníky\\Asfalt"},
      {7, "\\", false, true, "7 Asfalt"},
      {7, " / ", true, false, "Cesty / Chodníky / Asfalt"},
      {1, "\\", true, true, "1 Popisy"},
      {100003, "\\", false, false, "chodníky"},
      {100003, "\\", true, true, "100 003 cesty\\chodníky"},
      {5, "\\", true, true, "???"},
  };
  for (const auto& c : cases) EXPECT_EQ(l.LevelName(c.Id, "???", c.Separator, c.Long, c.Number), c.Expected) << c.Id;
}

TEST(DigLevelList, ALevelIsOnOnlyWithAllItsGroups) {
  TDigLevelList l = NestedList();
  // Group "Cesty\Chodníky" off in window 1 for drawing, level 2 off in window 0 for identifying.
  l.Entries()[static_cast<std::size_t>(l.FindLevel(100003))].Draw[1] = false;
  l.Entries()[static_cast<std::size_t>(l.FindLevel(2))].Ident[0] = false;
  const struct {
    std::int32_t Id;
    int Win;
    bool Ident, On;
  } cases[] = {
      {7, 1, false, false}, {8, 1, false, false},  // inside the group and its sub-group
      {7, 0, false, true},  {7, 1, true, true},    // other window, other switch
      {2, 1, false, true},  {100001, 1, false, true},
      {2, 0, true, false},  {2, 1, true, true},
      {5, 1, false, true},  // not listed: on
      {7, 4, false, false},  // no such window
  };
  for (const auto& c : cases) EXPECT_EQ(l.LevelSwitch(c.Id, c.Win, c.Ident), c.On) << c.Id << " " << c.Win;
}

TEST(DigLevelList, DrawingOrderGroupByGroup) {
  const TDigLevelList nested = NestedList();
  TDigLevelList flat;
  flat.Build({{3, "Tři"}, {1, "Jedna"}}, {});
  TDigLevelList empty;
  const struct {
    const char* Name;
    const TDigLevelList& List;
    Levels In, Expected;
  } cases[] = {
      // Groups by ascending number (Cesty 1 before Budovy 2), in a group its sub-groups' levels
      // first, levels of one group by number, levels without a group last; a group without a
      // code sorts before those that have one.
      {"nested", nested, {1, 2, 3, 4, 6, 7, 8, 9, 10, 11}, {11, 8, 6, 7, 2, 3, 4, 10, 1, 9}},
      {"files lack some levels", nested, {9, 10, 2, 8}, {8, 2, 10, 9}},
      {"levels without codes are ungrouped", nested, {5, 12, 4}, {4, 5, 12}},
      {"flat by number", flat, {3, 2, 1}, {1, 2, 3}},
      {"no code list", empty, {40, 4, 400}, {4, 40, 400}},
      {"nothing", nested, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.List.SortLevels(c.In), c.Expected);
    // The order depends on the levels alone, not on the order they come in.
    Levels reversed(c.In.rbegin(), c.In.rend());
    EXPECT_EQ(c.List.SortLevels(reversed), c.Expected);
  }
}

}  // namespace
}  // namespace korvi
