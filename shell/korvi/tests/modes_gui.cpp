// The operating modes in the running program, offscreen on a fresh data folder: the
// identification that the program starts by itself works on the vector layer's work stack, the
// menu "Režimy" offers the modes in their groups.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include "base/R_GlobalFlags.h"
#include "cmake/ProgramPaths.h"
#include "greenery/Korvi_MapLogin.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "mapview/I_MapViewMgrs.h"
#include "modes/O_Ident.h"
#include "shell/gui/MapGUI.h"
#include "shell/gui/MapMain.h"
#include "shell/gui/MapMenu.h"
#include "shell/korvi/tests/ProgramTestKit.h"
#include "shell/layers/MapLayerMgr.h"
#include "shell/startup/MapInit.h"
#include "shell/startup/MapInterface.h"

namespace fs = std::filesystem;

namespace korvi {
namespace {

// The titles and texts of the windows that wait for an answer (what a wait that failed met).
std::string OpenDialogs() {
  std::string out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && qobject_cast<QDialog*>(w)) {
      out += w->windowTitle().toStdString() + ":";
      for (QLabel* l : w->findChildren<QLabel*>()) out += " " + l->text().toStdString();
      out += "\n";
    }
  return out;
}

class ModesInProgram : public programtest::TFreshProgram {
protected:
  void SetUp() override {
    TFreshProgram::SetUp();
    fs::create_directories(fs::path(KORVI_ARTIFACTS));
    InstallKorviModule();
    programtest::TAnswerYes answer;
    TMapInit::MapInitialization();
    TMapMainForm* main = MapMainForm();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(programtest::RunUntil([&] { return main->LoggedIn(); }, 120000)) << OpenDialogs();
    answer.Stop();
    Reg = MapRegistry();
    Gui = Reg->As<TMapGUI>(msGUI);
    Layer = dynamic_cast<TLayerGRF*>(Reg->As<TLayerMgr>(msLayers)->GetLayer(ltGrf).get());
  }
  Ref<TMapInterface> Reg;
  Ref<TMapGUI> Gui;
  TLayerGRF* Layer = nullptr;
};

// The names of the vector layer's work stack, bottom first.
std::vector<std::string> WorkNames(TLayerGRF* Layer) {
  std::vector<std::string> out;
  for (const TWorkRec& w : Layer->Work().Works()) out.push_back(w.Name);
  return out;
}

// How many modes of a kind run (the dispatcher's stack walked down from its top).
int RunningCount(IMapOMD& Omd, TOperatingModeType Mode) {
  int n = 0;
  for (Ref<IOperatingMode> cur = Omd.RunningActiveMode(); cur; cur = Omd.GetRunningPreviousMode(cur.get()))
    if (cur->GetModeType() == Mode) ++n;
  return n;
}

// The program starts the identification by itself (no file is selectable yet at the first
// update): the mode opens its work entry on the vector layer once, which asks the controls to be
// refreshed while the mode is being made; a refresh inside that refresh used to see no mode and
// start another identification, without end. A log-out ends the mode with its entry and leaves
// no hook to the layer behind.
TEST_F(ModesInProgram, TheIdentificationStartsOnceOnTheLayersWorkStackAndEndsWithTheLogOut) {
  ASSERT_TRUE(Gui);
  ASSERT_NE(Layer, nullptr);
  Ref<IMapOMD> omd = ViewOMD();
  ASSERT_TRUE(omd);
  for (int pass = 0; pass < 3; ++pass) {  // the idle updates change nothing
    Gui->UpdateControls();
    Gui->RefreshControls();
    programtest::Settle(50);
  }
  EXPECT_EQ(omd->ActiveMode(), omIdent);
  EXPECT_EQ(RunningCount(*omd, omIdent), 1);
  EXPECT_EQ(WorkNames(Layer), (std::vector<std::string>{"select", "ident"}));
  ASSERT_TRUE(IdentHooks().WorkActivate);

  // The log-out as the kernel's command runs it.
  Ref<TLayerGRF> layer(Layer);
  SetGlobalFlag(gfClosing);
  SetGlobalFlag(gfLoggingOut);
  TMapLogin::Logout();
  ClearGlobalFlag(gfLoggingOut);
  ClearGlobalFlag(gfClosing);
  EXPECT_FALSE(IdentHooks().WorkActivate) << "the hooks outlive the log-in";
  EXPECT_FALSE(IdentHooks().GrfExists);
  EXPECT_FALSE(ViewOMD());
  // The layer of the ended log-in, kept to look at: the mode's entry went with the mode.
  EXPECT_EQ(WorkNames(layer.get()), (std::vector<std::string>{"select"}));
}

// The menu "Režimy" holds the commands of the modes the log-in registers, before the kernel's
// commands of the running mode; each entry starts its mode. Every command of these modes is in
// the GUI manager's table (keys and custom toolbars) under its group.
TEST_F(ModesInProgram, TheModesMenuStartsTheModesAndTheTableGroupsTheirCommands) {
  ASSERT_TRUE(Gui);
  Gui->UpdateControls();
  QApplication::processEvents();
  QMenu* modes = Gui->MainMenu("OperatingModesMnu");
  ASSERT_NE(modes, nullptr);
  std::vector<std::string> shown;
  for (QAction* a : modes->actions())
    if (a->isVisible()) shown.push_back(a->isSeparator() ? "-" : a->objectName().toStdString());
  EXPECT_EQ(shown, (std::vector<std::string>{"A_Zoom", "A_Move", "A_MeasureDistance", "A_Ident", "-", "A_ShiftMode",
                                             "A_CancelMode", "A_AcceptMode", "A_ClearMode"}));
  // The entries are nodes of the menu's tree: a new build keeps them.
  Gui->MainMenuBar()->Build();
  modes = Gui->MainMenu("OperatingModesMnu");
  ASSERT_NE(modes, nullptr);
  int kept = 0;
  for (QAction* a : modes->actions())
    for (const char* name : {"A_Zoom", "A_Move", "A_MeasureDistance", "A_Ident"}) kept += a->objectName() == name;
  EXPECT_EQ(kept, 4);

  Ref<IMapOMD> omd = ViewOMD();
  ASSERT_TRUE(omd);
  auto entry = [&](const char* Name) -> QAction* {
    for (QAction* m : modes->actions())
      if (m->objectName() == Name) return m;
    return nullptr;
  };
  // The view modes run over the identification and give it back.
  struct TEntry {
    const char* Action;
    TOperatingModeType Mode;
  };
  for (const TEntry& e : {TEntry{"A_Zoom", omZoom}, TEntry{"A_Move", omMoveView}}) {
    SCOPED_TRACE(e.Action);
    QAction* a = entry(e.Action);
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->isEnabled());
    a->trigger();
    EXPECT_EQ(omd->ActiveMode(), e.Mode);
    EXPECT_TRUE(omd->GetIsRunning(omIdent));
    ASSERT_TRUE(omd->ModeDeactivate(e.Mode));
    EXPECT_EQ(omd->ActiveMode(), omIdent);
  }
  // Measuring takes the place of the identification; the identification's entry starts it again.
  ASSERT_NE(entry("A_MeasureDistance"), nullptr);
  entry("A_MeasureDistance")->trigger();
  EXPECT_EQ(omd->ActiveMode(), omMeasureDistance);
  EXPECT_FALSE(omd->GetIsRunning(omIdent));
  ASSERT_TRUE(omd->ModeDeactivate(omMeasureDistance));
  ASSERT_NE(entry("A_Ident"), nullptr);
  entry("A_Ident")->trigger();
  EXPECT_EQ(omd->ActiveMode(), omIdent);

  struct TGroup {
    const char* Action;
    const char* Category;
  };
  const TGroup groups[] = {
      {"A_Zoom", "Režimy\\Ovládání pohledu"},        {"A_Move", "Režimy\\Ovládání pohledu"},
      {"A_ScaleMode", "Režimy\\Ovládání pohledu"},   {"A_RotationMode", "Režimy\\Ovládání pohledu"},
      {"A_SkewMode", "Režimy\\Ovládání pohledu"},    {"A_Ident", "Režimy\\Identifikace"},
      {"A_SnapIntersection", "Režimy\\Příchyt"},     {"A_SnapInterpolation", "Režimy\\Příchyt"},
      {"A_PiShow", "Režimy\\Přesné zadání"},         {"A_PIMake", "Režimy\\Přesné zadání"},
  };
  std::map<std::string, std::string> table;
  for (QAction* a : Gui->RegisteredActions())
    table[a->objectName().toStdString()] = a->property("Category").toString().toStdString();
  for (const TGroup& g : groups) {
    ASSERT_TRUE(table.count(g.Action)) << g.Action << " is not in the table";
    EXPECT_EQ(table[g.Action], g.Category) << g.Action;
  }
  // The identification's key is the table's too: the key editor's default keeps Ctrl+I.
  EXPECT_EQ(Gui->FindAction("A_Ident")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
}

}  // namespace
}  // namespace korvi
