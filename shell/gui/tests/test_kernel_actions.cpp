// The map kernel's commands: their keys and categories, and the enabling pass over the map
// windows, the running process and what the operating modes answer.
#include <gtest/gtest.h>

#include <set>

#include <QAction>

#include "base/R_GlobalFlags.h"
#include "shell/gui/A_MapKernel.h"
#include "shell/gui/MapGUI.h"
#include "shell/gui/MapMain.h"

using namespace korvi;

namespace {

class TTestKernelModes : public IKernelModes {
public:
  int Mode = 0;
  std::set<std::string> Yes;
  int ActiveMode() override { return Mode; }
  bool ActiveModeShift() override { return Mode != 0; }
  bool Can(const std::string& Q) override { return Yes.count(Q) > 0; }
  std::string UndoCaption() override { return "posun"; }
  std::string RedoCaption() override { return "otočení"; }
};

TEST(KernelActions, KeysAndCategoriesAsTheUserKnowsThem) {
  TMapKernelActions k(nullptr, nullptr);
  struct TCase {
    const char* Name;
    QKeySequence Key;
    const char* Category;
  };
  const TCase cases[] = {{"A_NewWindow", QKeySequence(Qt::CTRL | Qt::Key_N), "Okna"},
                         {"A_Redo2", QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_Backspace), "Úpravy\\Alternativní akce"},
                         {"A_SystemLock", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), "Systém"},
                         {"A_Exit", QKeySequence(Qt::ALT | Qt::Key_F4), "Systém"},
                         {"A_Cascade", QKeySequence(), "Okna\\Uspořádat"}};
  for (const TCase& c : cases) {
    QAction* a = k.Action(c.Name);
    ASSERT_TRUE(a) << c.Name;
    EXPECT_EQ(a->shortcut(), c.Key) << c.Name;
    EXPECT_EQ(a->property("Category").toString(), QString::fromUtf8(c.Category)) << c.Name;
  }
  // Every command has a name of its own.
  std::set<std::string> names;
  for (const TKernelActionRec& r : KernelActions) EXPECT_TRUE(names.insert(r.Name).second) << r.Name;
}

TEST(KernelActions, EnablingFollowsWindowsProcessAndModes) {
  TMapMainForm main;
  main.resize(900, 600);
  auto gui = MakeRef<TMapGUI>(&main);
  TMapKernelActions k(nullptr, gui.get());
  TTestKernelModes modes;
  k.Modes = &modes;
  auto on = [&k](const char* Name) { return k.Action(Name)->isEnabled(); };

  gui->NewWindow(true);
  k.UpdateActions();
  EXPECT_TRUE(on("A_NewWindow"));
  EXPECT_FALSE(on("A_TileV"));  // one window: nothing to arrange
  EXPECT_TRUE(on("A_MapWindowToFile"));
  EXPECT_FALSE(on("A_ShiftMode"));  // no mode active
  EXPECT_FALSE(on("A_Undo"));
  EXPECT_EQ(k.Action("A_Undo")->text(), "Zpět posun");  // the caption even while disabled

  for (int i = 0; i < 3; ++i) gui->NewWindow(true);
  modes.Mode = 1;
  modes.Yes = {"CanUndo", "CanCopySelect"};
  k.UpdateActions();
  EXPECT_FALSE(on("A_NewWindow"));  // four windows
  EXPECT_TRUE(on("A_Cascade"));
  EXPECT_TRUE(on("A_ShiftMode"));
  EXPECT_TRUE(k.Action("A_ShiftMode")->isChecked());
  EXPECT_FALSE(on("A_CancelMode"));  // the basic mode cannot be cancelled
  EXPECT_TRUE(on("A_Undo"));
  EXPECT_TRUE(on("A_Undo2"));
  EXPECT_TRUE(on("A_Copy2"));
  EXPECT_FALSE(on("A_Cut2"));
  modes.Mode = 2;
  k.UpdateActions();
  EXPECT_TRUE(on("A_CancelMode"));

  // While a drawing or identification runs, the window commands, the end and the cache wait.
  SetGlobalFlag(gfProcessRunning);
  k.UpdateActions();
  for (const char* n : {"A_Exit", "A_Cascade", "A_Undo", "A_Copy2", "A_MapWindowToClipboard", "A_GrfCacheInfo"})
    EXPECT_FALSE(on(n)) << n;
  EXPECT_TRUE(on("A_AboutApp"));
  EXPECT_TRUE(on("A_SystemLock"));
  ClearGlobalFlag(gfProcessRunning);
  gui->CloseAll();
  k.UpdateActions();
  EXPECT_FALSE(on("A_MapWindowToClipboard"));
  EXPECT_TRUE(on("A_Exit"));
}

}  // namespace
