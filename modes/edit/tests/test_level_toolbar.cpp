// The active-level toolbar offscreen with real clicks: its buttons grouped by the first part of
// the level names, the choice of the active level, the buttons' rest in the modes that hold the
// choice (a table over every mode kind, through a recording dispatcher), the
// level setup and its right asked again when it runs, the switch of the active file, the main
// menu's nested submenu, and both toolbars registered with the GUI manager.

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include "base/R_GlobalFlags.h"
#include "modes/edit/Tb_ActiveKind.h"
#include "modes/edit/Tb_ActiveLevel.h"
#include "modes/edit/tests/LevelTestKit.h"
#include "shell/gui/MapMain.h"
#include "shell/gui/MapGUI.h"

namespace korvi {
namespace {

using namespace leveltest;

class LevelToolBar : public TLevelFixture {
protected:
  void SetUp() override {
    TLevelFixture::SetUp();
    SetLevels("PARK", {{1, "Parky\\Lípy"}, {2, "parky\\Duby"}, {5, "Trávníky"}, {7, "Stromy\\Jehličnany\\Smrky"}});
    SetLevels("LES", {{3, "Paseky"}});
    LayerCfg()->SetActiveLevel(2);
    EditLevels = new QAction("Grafické vrstvy ...", Main.get());
    EditLevels->setObjectName("A_EditObjLevels");
    QObject::connect(EditLevels, &QAction::triggered, [this] { ++SetupRuns; });
    MapActions()->RegisterAction(EditLevels);
    ViewCfg->Rights.insert(TTbActiveLevel::SetupRight);
    Bar = std::make_unique<TTbActiveLevel>(Main.get());
    Bar->Init();
    Bar->SetProperties();
    Gui->ToolBars.push_back(Bar.get());
    Bar->ToolBar()->show();
    Bar->UpdateControls();
  }
  void TearDown() override {
    Gui->ToolBars.clear();
    Bar.reset();
    TLevelFixture::TearDown();
  }

  // The toolbar's items in order: "|" a separator, "[Name]" a label, "Level<n>:<caption>" a
  // level button, the names of the other items.
  std::vector<std::string> Items() {
    std::vector<std::string> r;
    for (QAction* a : Bar->ToolBar()->actions()) {
      if (a->isSeparator()) {
        r.push_back("|");
      } else if (auto* w = qobject_cast<QWidgetAction*>(a)) {
        auto* l = qobject_cast<QLabel*>(w->defaultWidget());
        r.push_back("[" + (l ? l->text().toStdString() : std::string("?")) + "]");
      } else if (a->objectName().startsWith("Level")) {
        r.push_back(a->objectName().toStdString() + ":" + a->text().toStdString());
      } else {
        r.push_back(a->objectName().toStdString());
      }
    }
    return r;
  }
  void Click(QAction* A) {
    ASSERT_NE(A, nullptr);
    QWidget* button = Bar->ToolBar()->widgetForAction(A);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // The checked level buttons.
  std::vector<int> Checked() {
    std::vector<int> r;
    for (QAction* a : Bar->ToolBar()->actions())
      if (a->objectName().startsWith("Level") && a->isChecked()) r.push_back(a->property("Tag").toInt());
    return r;
  }
  bool AllLevelButtonsEnabled(bool Enabled) {
    for (std::uint16_t l : {1, 2, 5, 7})
      if (Bar->LevelButton(l)->isEnabled() != Enabled) return false;
    return true;
  }

  std::unique_ptr<TTbActiveLevel> Bar;
  QAction* EditLevels = nullptr;
  int SetupRuns = 0;
};

TEST_F(LevelToolBar, ButtonsFollowTheGroupsOfTheLevelNamesInEverySorting) {
  EXPECT_EQ(Bar->ToolBar()->windowTitle().toStdString(), "Aktivní vrstva");
  EXPECT_FALSE(Bar->DefaultVisible());
  EXPECT_EQ(Bar->CfgFrame(), "Layers\\Grf\\file-PARK\\Levels");
  EXPECT_EQ(MapActions()->Find("A_GrfActiveLevel"), Bar->ActiveLevelAction()) << "registered for the key editor";
  // By groups and numbers: the level without a group comes first, without a label; the group of
  // level 2 differs only in case and goes on; the group label is the first part of the name only.
  EXPECT_EQ(Items(), (std::vector<std::string>{"Level5:5", "|", "[Parky]", "Level1:1", "Level2:2", "|", "[Stromy]",
                                               "Level7:7", "|", "EditLevels"}));
  EXPECT_EQ(Bar->LevelButton(7)->toolTip().toStdString(), "7 Smrky");
  EXPECT_TRUE(Bar->LevelButton(1)->font().underline());

  struct TCase {
    QAction* Sort;
    QAction* Show;  // switched on before the rebuild, none for no change
    std::vector<std::string> Items;
  } cases[] = {
      // "Popis vrstev": captions with the short names and the setup button captioned.
      {Bar->SortByGroupeAndLevelsMnu(), Bar->ShowLevelsMnu(),
       {"Level5:5 Trávníky", "|", "[Parky]", "Level1:1 Lípy", "Level2:2 Duby", "|", "[Stromy]", "Level7:7 Smrky", "|",
        "EditLevels"}},
      // By names only: no groups at all, the levels in the order of their names.
      {Bar->SortByNamesMnu(), nullptr,
       {"Level2:2 Duby", "Level1:1 Lípy", "Level7:7 Smrky", "Level5:5 Trávníky", "|", "EditLevels"}},
      {Bar->SortByLevelsMnu(), nullptr,
       {"Level1:1 Lípy", "Level2:2 Duby", "Level5:5 Trávníky", "Level7:7 Smrky", "|", "EditLevels"}},
      // By groups and names, the group labels switched off: the separators stay, and one comes
      // before the level without a group that follows a named group.
      {Bar->SortByGroupeAndNamesMnu(), Bar->ShowGroupesMnu(),
       {"Level2:2 Duby", "Level1:1 Lípy", "|", "Level7:7 Smrky", "|", "Level5:5 Trávníky", "|", "EditLevels"}},
  };
  for (const TCase& c : cases) {
    if (c.Show) c.Show->trigger();  // each item rebuilds the toolbar
    c.Sort->trigger();
    EXPECT_EQ(Items(), c.Items) << c.Sort->text().toStdString();
    EXPECT_EQ(Checked(), (std::vector<int>{2}));
  }
  EXPECT_EQ(Bar->SetupButton()->text().toStdString(), "Nastavení");
}

TEST_F(LevelToolBar, AClickedLevelBecomesTheActiveFilesActiveLevel) {
  EXPECT_EQ(Checked(), (std::vector<int>{2}));
  Click(Bar->LevelButton(7));
  EXPECT_EQ(LayerCfg()->ActiveLevel(), 7);
  EXPECT_EQ(LayerCfg()->GetFileCfg(0)->ActiveLevel(), 7) << "kept by the active file's configuration";
  EXPECT_EQ(Checked(), (std::vector<int>{7}));
  EXPECT_EQ(Bar->LevelButton(7)->property("Tag").toInt(), 7);
  // The other file keeps its own level.
  EXPECT_NE(LayerCfg()->GetFileCfg(1)->ActiveLevel(), 7);
}

// Every mode kind, alone on the dispatcher: the level buttons and the kind buttons rest exactly in
// the modes that hold the choice, and the active level and kind stay checked.
TEST_F(LevelToolBar, TheChoiceRestsExactlyInTheModesThatHoldItOverEveryModeKind) {
  TTbActiveKind kinds(Main.get());
  kinds.Init();
  kinds.SetProperties();
  kinds.ToolBar()->show();
  LayerCfg()->SetActiveKind(3);
  for (int m = 0; m < OperatingModeCount; ++m) {
    const auto mode = static_cast<TOperatingModeType>(m);
    Omd->Active = mode;
    Bar->UpdateControls();
    kinds.UpdateControls();
    const bool free = !HoldsActiveChoice(mode);
    EXPECT_TRUE(AllLevelButtonsEnabled(free)) << OperatingModeName(mode);
    // Enabled level buttons are written in navy.
    const QColor text = Bar->ToolBar()->widgetForAction(Bar->LevelButton(5))->palette().color(QPalette::ButtonText);
    EXPECT_EQ(text == QColor(0x00, 0x00, 0x80), free) << OperatingModeName(mode);
    EXPECT_EQ(Bar->ActiveLevelAction()->isEnabled(), free) << OperatingModeName(mode);
    EXPECT_EQ(Checked(), (std::vector<int>{2})) << OperatingModeName(mode);
    EXPECT_EQ(kinds.Action("A_KindLine")->isEnabled(), free) << OperatingModeName(mode);
    EXPECT_TRUE(kinds.Action("A_KindArea")->isChecked()) << OperatingModeName(mode);
    // A click on a resting button changes nothing.
    Click(Bar->LevelButton(free ? 1 : 5));
    QTest::mouseClick(kinds.ToolBar()->widgetForAction(kinds.Action(free ? "A_KindPoint" : "A_KindText")),
                      Qt::LeftButton);
    EXPECT_EQ(LayerCfg()->ActiveLevel(), free ? 1 : 2) << OperatingModeName(mode);
    EXPECT_EQ(LayerCfg()->ActiveKind(), free ? 1 : 3) << OperatingModeName(mode);
    Omd->Active = omNone;
    LayerCfg()->SetActiveLevel(2);
    LayerCfg()->SetActiveKind(3);
    Bar->UpdateControls();
  }
}

TEST_F(LevelToolBar, AControlledProcessAndAFileWithoutLevelsLeaveNothingToChoose) {
  SetGlobalFlag(gfProcessRunning);
  Bar->UpdateControls();
  EXPECT_TRUE(AllLevelButtonsEnabled(false));
  // A menu item opened before the process started is refused too.
  Bar->LevelClick(5);
  EXPECT_EQ(LayerCfg()->ActiveLevel(), 2);
  ClearGlobalFlag(gfProcessRunning);
  Bar->UpdateControls();
  EXPECT_TRUE(AllLevelButtonsEnabled(true));
  Cache->Levels["PARK"] = testkit::MakeLevels({});
  Bar->Update();
  EXPECT_EQ(Items(), (std::vector<std::string>{"[ Vrstvy nenalezeny ]", "|", "EditLevels"}));
}

TEST_F(LevelToolBar, TheSetupAsksItsRightWhenShownAndAgainWhenItRuns) {
  ASSERT_NE(Bar->SetupButton(), nullptr);
  EXPECT_TRUE(Bar->SetupMnu()->isVisible());
  Click(Bar->SetupButton());
  EXPECT_EQ(SetupRuns, 1);
  Bar->SetupMnu()->trigger();
  EXPECT_EQ(SetupRuns, 2);

  // The right is taken while the button is still shown: the run asks again and refuses.
  ViewCfg->Rights.erase(TTbActiveLevel::SetupRight);
  ASSERT_NE(Bar->SetupButton(), nullptr);
  {
    TSilentModeScope loud(false);
    TBoxAnswers boxes;
    Click(Bar->SetupButton());
    ASSERT_EQ(boxes.Texts.size(), 1u);
    EXPECT_EQ(boxes.Texts[0], "Nemáte oprávnění k editaci vrstev aplikačního souboru");
  }
  EXPECT_EQ(SetupRuns, 2);
  // Not inside the button's own click, which is still being handled: right after it.
  EXPECT_TRUE(QTest::qWaitFor([this] { return Bar->SetupButton() == nullptr; }, 5000))
      << "the toolbar was rebuilt without it";
  EXPECT_FALSE(Bar->SetupMnu()->isVisible());
  EXPECT_FALSE(Bar->ShowSetupMnu()->isVisible());
  Bar->SetupMnu()->trigger();
  EXPECT_EQ(SetupRuns, 2);

  // With the right but "Tlačítko Nastavení" switched off only the menu item shows.
  ViewCfg->Rights.insert(TTbActiveLevel::SetupRight);
  Bar->ShowSetupMnu()->trigger();
  EXPECT_EQ(Bar->SetupButton(), nullptr);
  EXPECT_TRUE(Bar->SetupMnu()->isVisible());
}

TEST_F(LevelToolBar, SwitchingTheActiveFileRebuildsTheButtonsAndTheSettingsPath) {
  LayerCfg()->SetActiveFileIndex(1);
  Bar->UpdateControls();
  EXPECT_EQ(Bar->ActiveTableName(), "LES");
  EXPECT_EQ(Bar->CfgFrame(), "Layers\\Grf\\file-LES\\Levels");
  EXPECT_EQ(Items(), (std::vector<std::string>{"Level3:3", "|", "EditLevels"}));
  // Without an active file nothing can be chosen and the page is gone.
  LayerCfg()->SetFileUse(1, false);
  Bar->UpdateControls();
  EXPECT_EQ(Bar->ActiveTableName(), "");
  EXPECT_EQ(Bar->CfgFrame(), "");
  EXPECT_FALSE(Bar->ActiveLevelAction()->isEnabled());
}

TEST_F(LevelToolBar, ALevelAddedOrRenamedWhileTheFileStaysActiveShowsAtOnce) {
  ASSERT_EQ(Bar->LevelButton(160), nullptr);
  SetLevels("PARK", {{1, "Parky\\Lípy"}, {2, "parky\\Duby"}, {5, "Trávníky"}, {7, "Stromy\\Jehličnany\\Smrky"},
                     {160, "Pomocná kresba"}});
  Bar->UpdateControls();
  ASSERT_NE(Bar->LevelButton(160), nullptr) << "the next pass of the controls shows it";
  EXPECT_EQ(Bar->LevelButton(160)->toolTip().toStdString(), "160 Pomocná kresba");
  SetLevels("PARK", {{1, "Parky\\Lípy"}, {2, "parky\\Duby"}, {5, "Trávníky"}, {7, "Stromy\\Jehličnany\\Smrky"},
                     {160, "Pomocné čáry"}});
  Bar->UpdateControls();
  ASSERT_NE(Bar->LevelButton(160), nullptr);
  EXPECT_EQ(Bar->LevelButton(160)->toolTip().toStdString(), "160 Pomocné čáry");
  // Unchanged levels build nothing anew: the buttons stay the same objects.
  QAction* before = Bar->LevelButton(160);
  Bar->UpdateControls();
  EXPECT_EQ(Bar->LevelButton(160), before);
}

// A redraw that a level's click starts refreshes the toolbars, and its display updates run the
// event loop, which deletes the buttons taken out of a toolbar: the clicked button must still be
// there when its click ends. A change of the levels during the click shows once it has ended.
TEST_F(LevelToolBar, AClickedButtonOutlivesTheRefreshItsClickStarts) {
  for (const auto& [number, renamed] : {std::pair{7, false}, std::pair{5, true}}) {
    QAction* level = Bar->LevelButton(number);
    ASSERT_NE(level, nullptr);
    QPointer<QWidget> button = Bar->ToolBar()->widgetForAction(level);
    ASSERT_TRUE(button);
    bool refreshed = false, alive = false;
    Host.OnRefreshControls = [&] {
      refreshed = true;
      if (renamed)
        SetLevels("PARK", {{1, "Parky\\Lípy"}, {2, "parky\\Duby"}, {5, "Louky"}, {7, "Stromy\\Jehličnany\\Smrky"}});
      Bar->Update();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      alive = !button.isNull();
    };
    Click(level);
    Host.OnRefreshControls = nullptr;
    ASSERT_TRUE(refreshed) << "the click refreshes the controls";
    EXPECT_TRUE(alive) << (renamed ? "renamed" : "unchanged");
    EXPECT_EQ(LayerCfg()->ActiveLevel(), number);
    if (!renamed) {
      EXPECT_EQ(Bar->LevelButton(number), level) << "the same levels build nothing anew";
      continue;
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return Bar->LevelButton(5) && Bar->LevelButton(5)->toolTip() == "5 Louky"; }, 5000))
        << "the renamed level shows once the click is over";
  }
}

TEST_F(LevelToolBar, SettingsAreStoredAndReadBack) {
  auto cfg = MakeRef<TMemCfgStorage>();
  Bar->ShowLevelsMnu()->setChecked(true);
  Bar->SortByNamesMnu()->setChecked(true);
  Bar->ShowSetupMnu()->setChecked(false);
  Bar->SaveConfiguration(cfg, "ToolBars\\Map\\TTbActiveLevel");
  TTbActiveLevel other(Main.get());
  other.Init();
  other.LoadConfiguration(cfg, "ToolBars\\Map\\TTbActiveLevel");
  EXPECT_TRUE(other.ShowLevelsMnu()->isChecked());
  EXPECT_TRUE(other.SortByNamesMnu()->isChecked());
  EXPECT_FALSE(other.SortByGroupeAndLevelsMnu()->isChecked()) << "one sorting only";
  EXPECT_FALSE(other.ShowSetupMnu()->isChecked());
  EXPECT_TRUE(other.ShowGroupesMnu()->isChecked());
  EXPECT_EQ(other.Sorting(), lsName);
  // Missing keys give the defaults.
  TTbActiveLevel fresh(Main.get());
  fresh.Init();
  fresh.LoadConfiguration(MakeRef<TMemCfgStorage>(), "x");
  EXPECT_EQ(fresh.Sorting(), lsGroupeNumber);
  EXPECT_FALSE(fresh.ShowLevelsMnu()->isChecked());
}

// The menu items as "caption" and nested menus as "caption{...}", "*" for the checked, "-" for
// the disabled.
std::string MenuText(QMenu* Menu) {
  std::string r;
  for (QAction* a : Menu->actions()) {
    if (!r.empty()) r += ", ";
    r += a->text().toStdString();
    if (a->menu()) r += "{" + MenuText(a->menu()) + "}";
    if (a->isChecked()) r += "*";
    if (!a->isEnabled()) r += "-";
  }
  return r;
}

TEST_F(LevelToolBar, TheMainMenuNestsTheLevelsByThePartsOfTheirNames) {
  SetLevels("PARK", {{1, "Parky\\Lípy"}, {2, "Parky\\Staré\\Duby"}, {4, "Parky\\Staré\\Buky"}, {5, "Trávníky"}});
  QMenu menu;
  Bar->MenuPopup(&menu);
  EXPECT_EQ(MenuText(&menu), "5 Trávníky, Parky{1 Lípy, Staré{2 Duby*, 4 Buky}}");
  // Choosing from the menu.
  QMenu* staré = menu.actions()[1]->menu()->actions()[1]->menu();
  staré->actions()[1]->trigger();
  EXPECT_EQ(LayerCfg()->ActiveLevel(), 4);
  Bar->MenuPopup(&menu);  // built anew on every popup
  EXPECT_EQ(MenuText(&menu), "5 Trávníky, Parky{1 Lípy, Staré{2 Duby, 4 Buky*}}");
  Omd->Active = omEditLine;
  Bar->MenuPopup(&menu);
  EXPECT_EQ(MenuText(&menu), "5 Trávníky-, Parky{1 Lípy-, Staré{2 Duby-, 4 Buky*-}}");
  Omd->Active = omNone;
  Cache->Levels["PARK"] = testkit::MakeLevels({});
  Bar->MenuPopup(&menu);
  EXPECT_EQ(MenuText(&menu), "Vrstvy nenalezeny-");
}

// A toolbar that adds the vector layer's active-file submenu, as the layer's commands do.
class TActiveFileMenu : public TMapGUIToolBar {
public:
  using TMapGUIToolBar::TMapGUIToolBar;
  const char* ClassName() const override { return "TActiveFileMenu"; }
  void Activate() override {
    auto* gui = dynamic_cast<TMapGUI*>(ViewGUIMgr().get());
    gui->MainMenuBar()->GetItem("ToolsMnu")->Add(mikItem, "GrfActiveFile", 0)->SetCaption("Aktivní soubor");
  }
};

TEST_F(LevelToolBar, TheGUIManagerCreatesBothToolbarsAndTheirMenuItems) {
  TMapMainForm main;
  auto gui = MakeRef<TMapGUI>(&main);
  gui->RegisterToolBar(TTbMainMenu::StaticClassName, [](QWidget* o) { return new TTbMainMenu(o); });
  gui->RegisterToolBar("TActiveFileMenu", [](QWidget* o) { return new TActiveFileMenu(o); });
  RegisterActiveLevelToolBars(*gui);
  EXPECT_EQ(gui->RegisteredToolBars(), (std::vector<std::string>{"TTbMainMenu", "TActiveFileMenu", "TTbActiveLevel",
                                                                 "TTbActiveKind"}));
  Reg->FGUIView = gui;
  gui->Activate();
  auto* level = dynamic_cast<TTbActiveLevel*>(gui->FindToolBar(TTbActiveLevel::StaticClassName));
  auto* kind = dynamic_cast<TTbActiveKind*>(gui->FindToolBar(TTbActiveKind::StaticClassName));
  ASSERT_TRUE(level && kind);
  Ref<TMapMenuItem> file = gui->MainMenuBar()->GetItem("ToolsMnu")->GetItem("GrfActiveFile");
  ASSERT_TRUE(file);
  std::vector<std::string> items;
  for (auto& i : file->SortedItems()) items.push_back(i->TagName() + ":" + i->Caption());
  EXPECT_EQ(items, (std::vector<std::string>{"GrfActiveKind:Aktivní druh", "GrfActiveLevel:Aktivní vrstva"}));
  Ref<TMapMenuItem> kinds = file->GetItem("GrfActiveKind");
  ASSERT_EQ(kinds->ItemCount(), 9);
  EXPECT_EQ(kinds->GetItem(4)->Action(), kind->Action("A_KindArc")) << "the arc follows the text";
  // The level submenu is built when it opens.
  QMenu* sub = file->GetItem("GrfActiveLevel")->Menu();
  ASSERT_NE(sub, nullptr);
  emit sub->aboutToShow();
  // A submenu takes its caption exactly: "parky" is not "Parky" here.
  EXPECT_EQ(MenuText(sub), "5 Trávníky, Parky{1 Lípy}, parky{2 Duby*}, Stromy{Jehličnany{7 Smrky}}");
  // The level toolbar found through the GUI manager rebuilds on notice (while placements go to
  // the configuration store).
  SetLevels("PARK", {{9, "Nová"}});
  SetUseCfgFormPlacement(true);
  TTbActiveLevel::UpdateData();
  SetUseCfgFormPlacement(false);
  EXPECT_NE(level->LevelButton(9), nullptr);
  EXPECT_EQ(level->LevelButton(1), nullptr);
  Reg->FGUIView = Gui;
  gui->FreeTools();
}

}  // namespace
}  // namespace korvi
