// The active-kind toolbar offscreen with real clicks: the nine kinds in their order, the choice of
// the active kind, the kinds the active level takes (all of them during group editing), the kinds
// a definition editor offers, and no choice without an active file.

#include <QToolBar>

#include "modes/edit/Tb_ActiveKind.h"
#include "modes/edit/Tb_ActiveLevel.h"
#include "modes/edit/tests/LevelTestKit.h"

namespace korvi {
namespace {

using namespace leveltest;

const char* const KindNames[] = {"A_KindPoint", "A_KindLine",      "A_KindArea",    "A_KindText", "A_KindArc",
                                 "A_KindEllipse", "A_KindDimension", "A_KindPicture", "A_KindGroup"};

class KindToolBar : public TLevelFixture {
protected:
  void SetUp() override {
    TLevelFixture::SetUp();
    SetLevels("PARK", {{1, "Stromy"}, {2, "Popisy"}});
    // Level 1 takes points, lines and areas only; level 2 is not registered and takes all.
    Host.LevelKinds = {{1, TDroKinds((1u << 1) | (1u << 2) | (1u << 3))}};
    LayerCfg()->SetActiveLevel(1);
    Bar = std::make_unique<TTbActiveKind>(Main.get());
    Bar->Init();
    Bar->SetProperties();
    Gui->ToolBars.push_back(Bar.get());
    Bar->ToolBar()->show();
    Bar->UpdateControls();
  }
  void TearDown() override {
    Gui->ToolBars.clear();
    Bar.reset();
    TTbActiveKind::DefinitionKind = {};
    TLevelFixture::TearDown();
  }
  void Click(const char* Name) {
    QWidget* button = Bar->ToolBar()->widgetForAction(Bar->Action(Name));
    ASSERT_NE(button, nullptr) << Name;
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // The kinds (by tag) whose actions are enabled, checked and visible.
  std::vector<int> Where(bool (QAction::*State)() const) {
    std::vector<int> r;
    for (const char* n : KindNames)
      if ((Bar->Action(n)->*State)()) r.push_back(Bar->Action(n)->property("Tag").toInt());
    return r;
  }

  std::unique_ptr<TTbActiveKind> Bar;
};

TEST_F(KindToolBar, NineKindsInTheirOrderWithTheirTagsAndTexts) {
  EXPECT_EQ(Bar->ToolBar()->windowTitle().toStdString(), "Aktivní druh");
  EXPECT_FALSE(Bar->DefaultVisible()) << "hidden in the application's windows";
  std::vector<std::string> texts;
  for (QAction* a : Bar->ToolBar()->actions())
    texts.push_back(a->text().toStdString() + "/" + std::to_string(a->property("Tag").toInt()));
  EXPECT_EQ(texts, (std::vector<std::string>{"Bod/1", "Linie/2", "Plocha/3", "Text/4", "Eliptický oblouk/9", "Elipsa/5",
                                             "Kóta/6", "Obrázek/7", "Skupina/8"}));
  EXPECT_EQ(Bar->Action("A_KindText")->toolTip().toStdString(), "Tvořit text");
  EXPECT_EQ(Bar->Action("A_KindGroup")->property("Category").toString().toStdString(), "Režimy\\Aktivní druh");
  EXPECT_EQ(MapActions()->Find("A_KindArc"), Bar->Action("A_KindArc")) << "registered for the key editor";
  EXPECT_EQ(Bar->CfgFrame(), "Layers\\Grf\\file-PARK\\Kinds");
}

TEST_F(KindToolBar, AClickedKindBecomesTheActiveFilesActiveKind) {
  EXPECT_EQ(Where(&QAction::isChecked), (std::vector<int>{1}));
  Click("A_KindArea");
  EXPECT_EQ(LayerCfg()->ActiveKind(), 3);
  EXPECT_EQ(LayerCfg()->GetFileCfg(0)->ActiveKind(), 3);
  EXPECT_EQ(Where(&QAction::isChecked), (std::vector<int>{3}));
  EXPECT_GT(Gui->Refreshes, 0) << "the GUI manager refreshes its controls";
}

TEST_F(KindToolBar, TheActiveLevelNamesTheKindsExceptDuringGroupEditing) {
  struct TCase {
    const char* What;
    std::uint16_t Level;
    TOperatingModeType Mode;
    std::vector<int> Enabled;
  } cases[] = {
      {"a registered level", 1, omNone, {1, 2, 3}},
      {"a level the application does not know", 2, omNone, {1, 2, 3, 4, 9, 5, 6, 7, 8}},
      {"group editing", 1, omEditGroup, {1, 2, 3, 4, 9, 5, 6, 7, 8}},
      {"a view mode", 1, omZoom, {1, 2, 3}},
      {"a transformation", 1, omGrfTran, {}},
  };
  for (const TCase& c : cases) {
    LayerCfg()->SetActiveLevel(c.Level);
    Omd->Active = c.Mode;
    Bar->UpdateControls();
    EXPECT_EQ(Where(&QAction::isEnabled), c.Enabled) << c.What;
    EXPECT_EQ(Where(&QAction::isChecked), (std::vector<int>{1})) << c.What;
    Omd->Active = omNone;
  }
  // A click on the text button of level 1 is refused by the button itself.
  LayerCfg()->SetActiveLevel(1);
  Bar->UpdateControls();
  Click("A_KindText");
  EXPECT_EQ(LayerCfg()->ActiveKind(), 1);
}

TEST_F(KindToolBar, ADefinitionEditorOffersOnlyTheKindsItsDefinitionHolds) {
  std::uint8_t editorKind = 2;
  std::vector<int> set;
  TTbActiveKind::DefinitionKind.GetActiveKind = [&] { return editorKind; };
  TTbActiveKind::DefinitionKind.SetActiveKind = [&](std::uint8_t K) {
    set.push_back(K);
    editorKind = K;
  };
  struct TCase {
    int Definition;
    std::vector<int> Visible;
  } cases[] = {
      {0, {1, 2, 3, 4, 9, 5, 6, 7, 8}},
      {1, {2, 3, 4, 9, 5, 7}},  // point definitions: no points, dimensions or groups
      {2, {2, 3, 4, 9, 5}},     // line and hatch definitions: no pictures either
      {3, {2, 3, 4, 9, 5}},
  };
  for (const TCase& c : cases) {
    Gui->DefinitionKind = c.Definition;
    Bar->UpdateControls();
    EXPECT_EQ(Where(&QAction::isVisible), c.Visible) << c.Definition;
  }
  // Inside the editor the editor's kind is shown and set; the file's kind stays. The layer's
  // configuration knows the editor too and enables the kinds of its definition.
  Gui->DefinitionKind = 1;
  Host.DefinitionEdited = gdkPoint;
  Bar->UpdateControls();
  EXPECT_EQ(Where(&QAction::isChecked), (std::vector<int>{2}));
  Click("A_KindEllipse");
  EXPECT_EQ(set, (std::vector<int>{5}));
  EXPECT_EQ(Where(&QAction::isChecked), (std::vector<int>{5}));
  EXPECT_NE(LayerCfg()->ActiveKind(), 5) << "the file's kind is not the editor's";
  TTbActiveKind editorBar(Main.get());
  editorBar.Init();
  editorBar.SetProperties();
  EXPECT_TRUE(editorBar.DefaultVisible()) << "visible by default inside an editor";
}

TEST_F(KindToolBar, WithoutAnActiveFileNothingIsChosen) {
  LayerCfg()->SetFileUse(0, false);
  LayerCfg()->SetFileUse(1, false);
  Bar->UpdateControls();
  EXPECT_TRUE(Where(&QAction::isEnabled).empty());
  EXPECT_TRUE(Where(&QAction::isChecked).empty());
  EXPECT_EQ(Bar->CfgFrame(), "");
}

}  // namespace
}  // namespace korvi
