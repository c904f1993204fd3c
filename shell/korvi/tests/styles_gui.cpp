// The style editor and the theme managers in the running program, offscreen on a fresh data
// folder: the styles submenu of "Nástroje" opens the style editor on the layer's standard style
// file, which shows its caption and leaves with "Návrat", and the theme managers open and close
// the same way where their modules are enabled. The theme toolbars are registered exactly when
// the application enables the style and label theme modules.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "appserver/client/M_Asc.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "greenery/Korvi_MapLogin.h"
#include "objects/dialogs/Dlg_ObjStyles.h"
#include "objects/dialogs/Dlg_ObjThemes.h"
#include "objects/dialogs/Tb_ActiveTheme.h"
#include "shell/gui/MapGUI.h"
#include "shell/gui/MapMain.h"
#include "shell/korvi/tests/ProgramTestKit.h"
#include "shell/startup/MapInit.h"
#include "shell/startup/MapInterface.h"
#include "ui/tests/UiTestUtils.h"

namespace korvi {
namespace {

template <class T>
void WhenDialog(std::function<void(T*)> Work) {
  test::WhenModal([Work](QWidget* W) { Work(dynamic_cast<T*>(W)); }, 30000,
                  [](QWidget* W) { return dynamic_cast<T*>(W) != nullptr; });
}

// The entry of that command anywhere below the menu (submenus included), none when missing.
QAction* MenuEntry(QMenu* Menu, const char* Name) {
  if (!Menu) return nullptr;
  for (QAction* a : Menu->actions()) {
    if (a->objectName() == Name) return a;
    if (QAction* inner = MenuEntry(a->menu(), Name)) return inner;
  }
  return nullptr;
}

class StylesInProgram : public programtest::TFreshProgram {
protected:
  void SetUp() override {
    TFreshProgram::SetUp();
    InstallKorviModule();
    programtest::TAnswerYes answer;
    TMapInit::MapInitialization();
    Main = MapMainForm();
    ASSERT_NE(Main, nullptr);
    ASSERT_TRUE(programtest::RunUntil([&] { return Main->LoggedIn(); }, 120000));
    answer.Stop();
    Reg = MapRegistry();
    Gui = Reg->As<TMapGUI>(msGUI);
    ASSERT_TRUE(Gui);
    Main->resize(1200, 800);
    Main->show();
    QApplication::setActiveWindow(Main);
  }
  // The GUI manager and the registry go before the program's finalization, as the other walks
  // let them go: held until the fixture's destruction, the GUI manager was destroyed after the
  // program had ended (a rare crash at the end of the test).
  void TearDown() override {
    Gui = nullptr;
    Reg = nullptr;
    TFreshProgram::TearDown();
  }
  TMapMainForm* Main = nullptr;
  Ref<TMapInterface> Reg;
  Ref<TMapGUI> Gui;
};

TEST_F(StylesInProgram, TheStylesMenuOpensTheEditorAndTheThemeManagersAndTheToolbarsFollowTheModules) {
  struct TCase {
    const char* Action;
    std::function<void()> Expect;
    int Module;  // the application module the command needs, 0 none
  };
  Ref<IAsc> asc = TablesASC();
  ASSERT_TRUE(asc);
  std::string seen;
  const std::vector<TCase> cases = {
      {"A_EditObjStyles",
       [&] {
         WhenDialog<TfrmObjStyles>([&seen](TfrmObjStyles* D) {
           seen = D->windowTitle().toStdString();
           QTest::mouseClick(D->sbtCancel, Qt::LeftButton);
         });
       },
       0},
      {"A_EditObjStyleThemes",
       [&] {
         WhenDialog<TObjThemesDlg>([&seen](TObjThemesDlg* D) {
           seen = D->windowTitle().toStdString();
           QTest::mouseClick(D->sbtCancel, Qt::LeftButton);
         });
       },
       23},
      {"A_EditObjLabelThemes",
       [&] {
         WhenDialog<TObjThemesDlg>([&seen](TObjThemesDlg* D) {
           seen = D->windowTitle().toStdString();
           QTest::mouseClick(D->sbtCancel, Qt::LeftButton);
         });
       },
       24},
  };
  const char* titles[] = {"Editor stylů - ", "Správce témat stylů", "Správce témat popisek"};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].Action);
    // A missing themes object is offered to be made: "Ano".
    programtest::TAnswerYes answer;
    Gui->UpdateControls();
    QApplication::processEvents();
    // The entry of the styles submenu of "Nástroje".
    QAction* a = MenuEntry(Gui->MainMenu("ToolsMnu"), cases[i].Action);
    ASSERT_NE(a, nullptr);
    // The theme managers' commands exist only with their application module.
    const bool available = cases[i].Module == 0 || asc->GetEnabledModule(cases[i].Module);
    EXPECT_EQ(a->isVisible(), available) << "its opener is set";
    if (!available) continue;
    ASSERT_TRUE(a->isEnabled()) << a->toolTip().toStdString();
    seen.clear();
    cases[i].Expect();
    a->trigger();
    EXPECT_EQ(seen.rfind(titles[i], 0), 0u) << seen;
    answer.Stop();
  }
  // The theme toolbars exist exactly with their modules (one start of the program per process).
  EXPECT_EQ(Gui->FindToolBar(TTbActiveStyleTheme::StaticClassName) != nullptr, asc->GetEnabledModule(23));
  EXPECT_EQ(Gui->FindToolBar(TTbActiveLabelTheme::StaticClassName) != nullptr, asc->GetEnabledModule(24));
}

}  // namespace
}  // namespace korvi
