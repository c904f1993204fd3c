// The level table's tree: built from the code lists (groups without a code numbered on), the
// refusals of names and numbers, where new nodes go, moves between groups, matching with the
// files' levels, repeated names and the codes written back; and the dialog's rewrite of both
// code lists on the engine.

#include <gtest/gtest.h>

#include <QLabel>
#include <QTreeWidget>

#include "layers/thematic/mapbase/Dlg_DigLevels.h"
#include "layers/thematic/mapbase/R_DigLevelTree.h"
#include "layers/thematic/mapbase/tests/DigFixtureKit.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

std::vector<std::string> CodeTexts(const std::vector<TDigCode>& Codes) {
  std::vector<std::string> out;
  for (const TDigCode& c : Codes) out.push_back(std::to_string(c.Number) + "=" + c.Name);
  return out;
}

TDigLevelNode* Child(TDigLevelNode& N, const std::string& Name) {
  for (auto& c : N.Children)
    if (c->Name == Name) return c.get();
  return nullptr;
}

TEST(DigLevelTree, BuiltFromTheCodesWithGroupsNumberedOn) {
  TDigLevelTree t;
  // "Vodstvo" has no code: it gets one more than the highest group number met so far.
  t.Build({{7, "Vodstvo\\Toky"}, {3, "Budovy\\Domy"}, {4, "budovy\\Zdi\\Ploty"}, {1, "Popisy"}},
          {{5, "Budovy"}, {2, "Budovy\\Zdi"}, {9, "Prázdná"}});
  t.Sort(false);
  std::vector<TDigCode> levels, groups;
  t.Codes(levels, groups);
  // The group without levels is not shown and so not written again.
  EXPECT_EQ(CodeTexts(groups), (std::vector<std::string>{"5=Budovy", "2=Budovy\\Zdi", "6=Vodstvo"}));
  EXPECT_EQ(CodeTexts(levels),
            (std::vector<std::string>{"4=Budovy\\Zdi\\Ploty", "3=Budovy\\Domy", "7=Vodstvo\\Toky", "1=Popisy"}));
  EXPECT_EQ(t.LevelNodeCount(), 4);
  EXPECT_EQ(t.LastNumber(dnGroup), 7);
  EXPECT_EQ(t.LastNumber(dnLevel), 8);
  TDigLevelTree empty;
  EXPECT_EQ(empty.LastNumber(dnGroup), 1);
}

TEST(DigLevelTree, AddRefusesAndPlaces) {
  TDigLevelTree t;
  t.Build({{3, "Budovy\\Domy"}, {1, "Popisy"}}, {{5, "Budovy"}});
  TDigLevelNode* budovy = Child(t.Root(), "Budovy");
  ASSERT_TRUE(budovy);
  TDigLevelNode* domy = Child(*budovy, "Domy");
  const struct {
    TDigNodeKind Kind;
    std::int32_t Number;
    const char* Name;
    TDigLevelNode* Selected;
    const char* Error;
    const char* Path;
  } cases[] = {
      {dnLevel, 8, "A\\B", nullptr, "V názvu vrstvy nesmí být znak \"\\\"", ""},
      {dnGroup, 8, "A\\B", nullptr, "V názvu skupiny vrstev nesmí být znak \"\\\"", ""},
      {dnLevel, 3, "Garáže", budovy, "Vrstva s číslem 3 již existuje!", ""},
      {dnGroup, 5, "Cesty", nullptr, "Skupina vrstev se číslem 5 již existuje!", ""},
      {dnLevel, 5, "Garáže", budovy, "", "Budovy\\Garáže"},   // into the selected group
      {dnLevel, 6, "Kůlny", domy, "", "Budovy\\Kůlny"},       // beside the selected level
      {dnGroup, 3, "Cesty", nullptr, "", "Cesty"},            // at the top; numbers apart by kind
  };
  for (const auto& c : cases) {
    std::string error;
    TDigLevelNode* n = t.Add(c.Kind, c.Number, c.Name, c.Selected, error);
    EXPECT_EQ(error, c.Error) << c.Name;
    EXPECT_EQ(n ? n->Path() : std::string(), c.Path) << c.Name;
  }
  // Editing a group keeps its own number free for itself, not another's.
  std::string error;
  EXPECT_TRUE(t.Edit(budovy, 5, "Stavby", error)) << error;
  EXPECT_FALSE(t.Edit(budovy, 3, "Stavby", error));
  EXPECT_EQ(error, "Skupina vrstev se číslem 3 již existuje!");
  EXPECT_TRUE(t.Edit(domy, 99, "Rodinné domy", error));
  EXPECT_EQ(domy->Number, 3);  // a level keeps its number
  EXPECT_EQ(domy->Path(), "Stavby\\Rodinné domy");
}

TEST(DigLevelTree, MovingALevelChangesItsPathNotItsNumber) {
  TDigLevelTree t;
  t.Build({{3, "Budovy\\Domy"}, {4, "Cesty\\Silnice"}, {1, "Popisy"}}, {{1, "Budovy"}, {2, "Cesty"}});
  TDigLevelNode* domy = Child(*Child(t.Root(), "Budovy"), "Domy");
  TDigLevelNode* cesty = Child(t.Root(), "Cesty");
  TDigLevelNode* budovy = Child(t.Root(), "Budovy");
  EXPECT_TRUE(t.Move({domy}, cesty, true));
  EXPECT_EQ(domy->Path(), "Cesty\\Domy");
  EXPECT_EQ(domy->Number, 3);
  // A group may not go into itself; several nodes with a group among them do not move.
  EXPECT_FALSE(t.Move({cesty}, domy, false));
  EXPECT_FALSE(t.Move({budovy, domy}, t.Root().Children.back().get(), false));
  // Dropped on a level: after it, in its group.
  TDigLevelNode* popisy = Child(t.Root(), "Popisy");
  EXPECT_TRUE(t.Move({domy}, popisy, true));
  EXPECT_EQ(domy->Path(), "Domy");
  std::vector<TDigCode> levels, groups;
  t.Codes(levels, groups);
  // In tree order: the top's "Popisy" with "Domy" dropped after it, then the groups' levels.
  EXPECT_EQ(CodeTexts(levels), (std::vector<std::string>{"1=Popisy", "3=Domy", "4=Cesty\\Silnice"}));
}

TEST(DigLevelTree, MatchingTheFilesAndRepeatedNames) {
  TDigLevelTree t;
  t.Build({{3, "Budovy\\Domy"}, {4, "Cesty"}}, {{1, "Budovy"}});
  EXPECT_EQ(t.Missing({3, 4}), std::vector<std::int32_t>{});
  EXPECT_EQ(t.Spare({3, 4}), std::vector<std::int32_t>{});
  EXPECT_EQ(t.Missing({3, 9, 9, 12}), (std::vector<std::int32_t>{9, 12}));
  EXPECT_EQ(t.Spare({3}), (std::vector<std::int32_t>{4}));
  t.AddMissing({9});
  t.RemoveLevels({4});
  t.Sort(false);
  std::vector<TDigCode> levels, groups;
  t.Codes(levels, groups);
  EXPECT_EQ(CodeTexts(levels), (std::vector<std::string>{"3=Budovy\\Domy", "9=vrstva 9"}));
  EXPECT_EQ(t.RepeatedName(), nullptr);
  std::string error;
  TDigLevelNode* twin = t.Add(dnLevel, 10, "DOMY", Child(t.Root(), "Budovy"), error);
  ASSERT_TRUE(twin);
  EXPECT_EQ(t.RepeatedName(), twin);  // the later sibling of the same name
}

class DigLevelsDialog : public digtest::DigFixture {
protected:
  void SetUp() override {
    DigFixture::SetUp();
    SetSilentMode(true);
  }
  void TearDown() override {
    SetSilentMode(false);
    DigFixture::TearDown();
  }
};

TEST_F(DigLevelsDialog, OkRewritesBothCodeListsFromTheTree) {
  WriteLevelCodes({{3, "Budovy\\Domy"}, {1, "Popisy"}}, {{1, "Budovy"}, {7, "Nepoužitá"}});
  TDigLevelsDlg dlg(nullptr, {1, 3});
  TJivError e;
  Ref<ICodeFile> codes = TCodeFile::Open(ftDigCodeFile, "DATA", "DigCodeFile", false, e);
  ASSERT_TRUE(codes) << e.ToString();
  TCodeFileRecs l, g;
  codes->ReadAll("DigLevels", l);
  codes->ReadAll("DigGroups", g);
  std::vector<TDigCode> lc, gc;
  for (const auto& r : l) lc.push_back({r.Number, r.Name});
  for (const auto& r : g) gc.push_back({r.Number, r.Name});
  dlg.SetTree(lc, gc);
  EXPECT_EQ(dlg.Status()->text().toStdString(), " Počet vrstev: 2");
  // A new level through the dialog's own input, answered here.
  dlg.SetInput([](const std::string& Title, bool WithNumber, std::int32_t& Number, std::string& Name) {
    EXPECT_EQ(Title, "Přidej vrstvu");
    EXPECT_TRUE(WithNumber);
    EXPECT_EQ(Number, 4);  // the next free level number
    Name = "Garáže";
    return true;
  });
  dlg.Select(Child(dlg.LevelTree().Root(), "Budovy"));
  dlg.InsertExecute(dnLevel);
  EXPECT_EQ(dlg.Status()->text().toStdString(), " Počet vrstev: 3");
  EXPECT_TRUE(dlg.CanClose());  // the files' levels are all there
  ASSERT_TRUE(dlg.WriteCodes(codes));
  codes->ClearCache();
  codes->ReadAll("DigLevels", l);
  codes->ReadAll("DigGroups", g);
  std::vector<std::string> lt, gt;
  for (const auto& r : l) lt.push_back(std::to_string(r.Number) + "=" + r.Name);
  for (const auto& r : g) gt.push_back(std::to_string(r.Number) + "=" + r.Name);
  EXPECT_EQ(lt, (std::vector<std::string>{"1=Popisy", "3=Budovy\\Domy", "4=Budovy\\Garáže"}));
  EXPECT_EQ(gt, (std::vector<std::string>{"1=Budovy"}));
  codes->Close();
}

}  // namespace
}  // namespace korvi
