// The shared graphic files layer's configuration apart from the layer: the windows' complete
// orders, orders and switches keyed by the sharings' names, the lookup of a sharing's file, and
// the table text of a snapped shared object.

#include <gtest/gtest.h>

#include <set>

#include "base/R_Hash.h"
#include "layers/external/sharing/S_LayerSgfCfg.h"

namespace korvi {
namespace {

TEST(LayerSgfCfg, AWindowsOrderListsEverySharingOnce) {
  struct Case {
    TIntegerDynArray Stored;
    int Count;
    TIntegerDynArray Want;
  };
  const std::vector<Case> cases = {
      {{}, 3, {0, 1, 2}},              // nothing stored: ascending
      {{2, 0}, 3, {2, 0, 1}},          // a sharing added since goes to the end
      {{1, 1, -1, 5, 0}, 2, {1, 0}},   // repeated and stale entries dropped
      {{0, 1}, 0, {}},                 // no sharings
  };
  for (const Case& c : cases) EXPECT_EQ(CompleteSgfOrder(c.Stored, c.Count), c.Want) << ::testing::PrintToString(c.Stored);
}

TEST(LayerSgfCfg, StoredOrdersMapOntoTheNamesOfTheMoment) {
  const std::vector<std::string> now = {"Aleje", "Cesty", "Dvory"};
  const TIntegerDynArray keys = {SgfOrderKey("Dvory"), SgfOrderKey("Břehy"), SgfOrderKey("Aleje"),
                                 SgfOrderKey("Dvory")};
  EXPECT_EQ(SgfOrderFromKeys(keys, now), (TIntegerDynArray{2, 0}));
  EXPECT_EQ(SgfOrderKey("Aleje"), static_cast<std::int32_t>(StrElfHash("Aleje")));
  // Switch keys fit the six digits of a switch set.
  for (const char* name : {"Aleje", "Zeleň města", "ŽŽŽ", "", "Velmi dlouhé jméno sdílení o mnoha znacích"}) {
    EXPECT_GE(SgfSwitchKey(name), 0) << name;
    EXPECT_LE(SgfSwitchKey(name), 999999) << name;
    EXPECT_EQ(SgfSwitchKey(name), static_cast<std::int32_t>(StrElfHash(name) % 1000000)) << name;
  }
}

TEST(LayerSgfCfg, AFileIsTheLastOfItsNameWithOnlyAToZFolded) {
  const std::vector<std::string> files = {"Stromy", "Keře", "STROMY", "Louky"};
  const std::vector<std::pair<std::string, int>> cases = {
      {"stromy", 2}, {"Louky", 3}, {"Keře", 1}, {"KEŘE", -1}, {"Jiné", -1}, {"", -1}};
  for (const auto& [name, want] : cases) EXPECT_EQ(SgfFileIndexOf(files, name), want) << name;
}

TEST(LayerSgfCfg, ASnappedObjectsTableTextNamesSharingAndTable) {
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"Zeleň\\Stromy", "Zeleň", "Stromy"},
      {"Zeleň\\DATA\\Stromy", "Zeleň", "Stromy"},
      {"Stromy", "Stromy", "Stromy"},
      {"\\Stromy", "", "Stromy"},
      {"Zeleň\\", "Zeleň", ""},
  };
  for (const auto& [text, sharing, table] : cases) {
    std::string s, t;
    SplitSgfSnapTable(text, s, t);
    EXPECT_EQ(s, sharing) << text;
    EXPECT_EQ(t, table) << text;
  }
}

TEST(LayerSgfCfg, ScaleRangesWithoutAnUpperLimit) {
  const std::vector<std::tuple<TMapScaleRange, double, bool>> cases = {
      {{0, 20000}, 20000, true}, {{0, 20000}, 20001, false}, {{500, 0}, 1e9, true}, {{500, 0}, 499, false}};
  for (const auto& [range, scale, want] : cases) EXPECT_EQ(SgfInScaleRange(range, scale), want) << scale;
}

}  // namespace
}  // namespace korvi
