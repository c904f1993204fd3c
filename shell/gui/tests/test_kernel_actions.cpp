// The map kernel's commands: their keys and categories, and the enabling pass over the map
// windows, the running process and what the operating modes answer.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include "base/R_GlobalFlags.h"
#include "shell/gui/R_GuiEditors.h"
#include "shell/gui/A_MapKernel.h"
#include "shell/gui/MapGUI.h"
#include "shell/gui/MapMain.h"
#include "shell/gui/MapMenu.h"
#include "shell/gui/MapOMD.h"
#include "ui/R_Msg.h"
#include "mapview/T_MapWindow.h"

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

// --- the kernel over the operating-mode dispatcher, in the GUI manager's main menu --------------

namespace {

// A dispatcher with one mode class (identification): its mode answers every question yes, the
// dispatcher records what the mode is asked to do, and the mode ends only when let.
class TRecordingOmd : public virtual IMapOMD, public virtual TInterfacedObject {
public:
  std::vector<std::string>* Log = nullptr;
  bool* MayEnd = nullptr;
  std::vector<TOperatingModeType> Stack;
  bool Shift = false;

  void PointingDeviceEnter(IMapWindow*) override {}
  void PointingDeviceLeave(IMapWindow*) override {}
  void PointingDeviceDown(IMapWindow*, const TMapCoordF&, TMouseButton, TShiftState) override {}
  void PointingDeviceDblClick(IMapWindow*, const TMapCoordF&, TMouseButton, TShiftState) override {}
  void PointingDeviceMove(IMapWindow*, const TMapCoordF&, TShiftState) override {}
  void PointingDeviceUp(IMapWindow*, const TMapCoordF&, TMouseButton, TShiftState) override {}
  void PointingDeviceClick(IMapWindow*, const TMapCoordF&, TMouseButton, TShiftState) override {}
  std::string Hint() override { return {}; }
  int Sensitivity() override { return 2; }
  bool Trim() override { return true; }
  TOperatingModeType ActiveMode() override { return Stack.empty() ? omNone : Stack.back(); }
  TOperatingModeTypes RunningModes() override {
    TOperatingModeTypes out = 0;
    for (TOperatingModeType m : Stack) out |= ModeBit(m);
    return out;
  }
  TWindowHintCfg WindowHint() override { return {}; }
  bool ModeActivate(TOperatingModeType Mode, TDBAction) override {
    if (Mode != omIdent) return false;  // the only registered class
    Stack.push_back(Mode);
    Shift = false;
    return true;
  }
  bool ModeDeactivate(TOperatingModeType Mode) override {
    if (Stack.empty() || Stack.back() != Mode || (MayEnd && !*MayEnd)) return false;
    Stack.pop_back();
    Log->push_back("end");
    return true;
  }
  bool ModesDeactivate(TOperatingModeTypes Modes) override {
    bool ok = true;
    while (ok && !Stack.empty() && (Modes & ModeBit(Stack.back()))) ok = ModeDeactivate(Stack.back());
    return ok;
  }
  void WindowPaint(IMapWindow*, const Ref<IMapCanvas>&) override {}
  bool GetGestureUse(TMapGesture) override { return true; }
  void SkewWheel(bool) override {}
  bool CanViewActive() override { return false; }
  bool ActiveModeShift() override { return !Stack.empty() && Shift; }
  void SetActiveModeShift(bool Value) override { Shift = !Stack.empty() && Value; }
  bool CanCopySelect() override { return !Stack.empty(); }
  bool CanUndo() override { return !Stack.empty(); }
  bool CanAccept() override { return !Stack.empty(); }
  void CopySelect() override { Record("CopySelect"); }
  void Undo() override { Record("Undo"); }
  std::string UndoCaption() override { return Stack.empty() ? "" : "posun"; }
  void Accept() override {
    if (Stack.empty()) return;
    Record("accept");
    ModeDeactivate(Stack.back());
  }
  void Clear() override { Record("clear"); }

private:
  void Record(const char* What) {
    if (!Stack.empty()) Log->push_back(What);
  }
};

struct TKernelDesk {
  TMapMainForm Main;
  Ref<TMapGUI> Gui;
  Ref<TRecordingOmd> Omd = MakeRef<TRecordingOmd>();
  TKernelModesOMD Modes{[this]() -> Ref<IMapOMD> { return Omd; }};
  TMapKernelActions* Kernel = nullptr;
  std::vector<std::string> Log;
  bool MayEnd = true;
  int Logouts = 0;

  explicit TKernelDesk(bool DefinitionEditor = false, bool WithCache = false) {
    Main.resize(900, 600);
    Gui = MakeRef<TMapGUI>(&Main);
    Gui->RegisterToolBar(TTbMainMenu::StaticClassName, [](QWidget* o) { return new TTbMainMenu(o); });
    Gui->RegisterActionModule(TMapKernelActions::StaticClassName, [this, DefinitionEditor, WithCache](QObject* o) {
      Kernel = new TMapKernelActions(o, Gui.get());
      Kernel->Modes = &Modes;
      Kernel->DefinitionEditor = DefinitionEditor;
      if (WithCache) {
        Kernel->Hooks.GrfCacheEmpty = [] {};
        Kernel->Hooks.GrfCacheInfo = [] {};
      }
      Kernel->Hooks.Logout = [this] { ++Logouts; };
      return Kernel;
    });
    Omd->Log = &Log;
    Omd->MayEnd = &MayEnd;
    Main.show();
    Gui->Activate();
  }
  ~TKernelDesk() { Gui->FreeTools(); }
  // The top-level entry's children as "tag:caption" in their built order.
  std::vector<std::string> Entries(const char* Top) {
    std::vector<std::string> out;
    for (auto& c : Gui->MainMenuBar()->GetItem(Top)->SortedItems())
      out.push_back(c->Kind() == mikSeparator ? std::string("-") : c->TagName() + ":" + c->Caption());
    return out;
  }
};

TEST(KernelActions, MenuEntriesByTagAndPositionAndTheDefinitionEditorsShorterMenu) {
  TKernelDesk desk;
  using V = std::vector<std::string>;
  EXPECT_EQ(desk.Entries("SystemMnu"), (V{"MapWindowTo:Obsah mapového okna", "SystemLock:Zamknout",
                                          "Logout:Odhlášení uživatele", "-", "Exit:Konec"}));
  EXPECT_EQ(desk.Entries("WindowsMnu"),
            (V{":Nové okno", "OrderWindows:Uspořádat", "-", "WindowList:Mapová okna"}));
  EXPECT_EQ(desk.Entries("EditMnu"), (V{"Undo:Zpět ", "Redo:Znovu ", "-", "Cut:Vyjmout", "Copy:Kopírovat",
                                        "Paste:Vložit", "Delete:Vymazat", "-",
                                        "ClipboardClear:Vyprázdnit schránku"}));
  EXPECT_EQ(desk.Entries("SelectMnu"), (V{":Vybrat vše", ":Invertovat výběr", ":Vyprázdnit výběr"}));
  // No graphic objects' cache: its commands are not offered, in the menu or anywhere else.
  EXPECT_EQ(desk.Entries("SettingsMnu"), (V{"Template:Šablony ...", "Messages:Zprávy"}));
  for (const char* n : {"A_GrfCacheEmpty", "A_GrfCacheInfo"}) EXPECT_FALSE(desk.Kernel->Action(n)->isVisible()) << n;
  // Nor do the toolbar and key editors offer them.
  auto offered = [](TKernelDesk& D, const std::string& Name) {
    for (const TEditorAction& a : D.Gui->EditorActions())
      if (a.Name == Name) return true;
    return false;
  };
  EXPECT_FALSE(offered(desk, "A_GrfCacheInfo"));
  EXPECT_TRUE(offered(desk, "A_Exit"));
  {
    TKernelDesk cached(false, true);
    EXPECT_TRUE(offered(cached, "A_GrfCacheInfo"));
    EXPECT_EQ(cached.Entries("SettingsMnu"),
              (V{"Template:Šablony ...", "Messages:Zprávy", "GrfCache:Vyrovnávací paměť"}));
    for (const char* n : {"A_GrfCacheEmpty", "A_GrfCacheInfo"})
      EXPECT_TRUE(cached.Kernel->Action(n)->isVisible()) << n;
  }
  EXPECT_EQ(desk.Entries("OperatingModesMnu"), (V{"-", "ShiftMode:Rozšířené možnosti ", "CancelMode:Přerušit režim",
                                                  "AcceptMode:Ukončit režim", "A_ClearMode:Vyčistit režim"}));
  // The help menu is built as it opens: tips, news, the documents beside the program, about.
  char tmpl[] = "/tmp/korvi-help-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  for (const char* f : {"Příručka.pdf", "Novinky 2026.pdf", "poznamka.txt"}) std::ofstream(dir + "/" + f) << "x";
  desk.Kernel->HelpFolder = dir;
  QMenu help;
  desk.Kernel->BuildHelpMenu(&help);
  std::vector<std::string> items;
  for (QAction* a : help.actions()) items.push_back(a->isSeparator() ? "-" : a->text().toStdString());
  EXPECT_EQ(items, (V{"Rady a tipy ...", "Novinky ...", "-", "Novinky 2026", "Příručka", "-", "O aplikaci ..."}));
  std::filesystem::remove_all(dir);

  TKernelDesk editor(true);
  EXPECT_TRUE(editor.Entries("SystemMnu").empty());
  EXPECT_TRUE(editor.Entries("WindowsMnu").empty());
  EXPECT_EQ(editor.Entries("SelectMnu").size(), 3u);
}

// The street-view statistics are the administrators', and only a program that carries them, on a
// server that serves the street-view module, offers the command at all: elsewhere it would do
// nothing.
TEST(KernelActions, StreetViewStatisticsShowForAdministratorsOnlyWhereTheProgramCarriesThem) {
  struct TCase {
    bool Hook, Module, Administrator, Visible;
  };
  for (const TCase c : {TCase{false, true, true, false}, TCase{false, false, false, false},
                        TCase{true, true, false, false}, TCase{true, false, true, false},
                        TCase{true, true, true, true}}) {
    SCOPED_TRACE(std::string(c.Hook ? "hook" : "no hook") + (c.Module ? ", module" : ", no module") +
                 (c.Administrator ? ", administrator" : ", user"));
    TKernelDesk desk;
    desk.Kernel->Hooks.UserAdministrator = [c] { return c.Administrator; };
    desk.Kernel->Hooks.ModuleEnabled = [c](int Module) { return Module == 27 && c.Module; };
    int runs = 0;
    if (c.Hook) desk.Kernel->Hooks.StreetViewAccess = [&runs] { ++runs; };
    desk.Kernel->RefreshRights(nullptr);
    QAction* a = desk.Kernel->Action("actStreetViewAccess");
    EXPECT_EQ(a->isVisible(), c.Visible);
    // Nor do the toolbar and key editors offer it.
    bool offered = false;
    for (const TEditorAction& e : desk.Gui->EditorActions()) offered = offered || e.Name == "actStreetViewAccess";
    EXPECT_EQ(offered, c.Visible);
    if (c.Visible) {
      a->trigger();
      EXPECT_EQ(runs, 1);
    }
  }
}

TEST(KernelActions, KeysAndMenuCommandsReachTheRunningModeAndARefusingModeStopsTheLogout) {
  TKernelDesk desk;
  ASSERT_EQ(desk.Gui->Count(), 1);
  desk.Kernel->UpdateActions();
  EXPECT_FALSE(desk.Kernel->Action("A_Copy")->isEnabled());  // no mode runs: nothing to copy
  ASSERT_TRUE(desk.Omd->ModeActivate(omIdent, ModeNoAction));
  EXPECT_EQ(desk.Omd->ActiveMode(), omIdent);
  EXPECT_FALSE(desk.Omd->ModeActivate(omEditPoint, ModeNoAction));  // a kind without a class
  desk.Kernel->UpdateActions();
  EXPECT_TRUE(desk.Kernel->Action("A_Copy")->isEnabled());
  EXPECT_TRUE(desk.Kernel->Action("A_CancelMode")->isEnabled());

  // Ctrl+C and its second binding Ctrl+Ins, typed on the active map window.
  QApplication::setActiveWindow(&desk.Main);
  QWidget* map = desk.Gui->Active()->Widget();
  map->setFocus();
  QTest::keyClick(map, Qt::Key_C, Qt::ControlModifier);
  QTest::keyClick(map, Qt::Key_Insert, Qt::ControlModifier);
  EXPECT_EQ(desk.Log, (std::vector<std::string>{"CopySelect", "CopySelect"}));
  desk.Log.clear();

  // The shift of the mode, toggled from the menu command.
  desk.Kernel->Action("A_ShiftMode")->trigger();
  EXPECT_TRUE(desk.Omd->ActiveModeShift());
  EXPECT_TRUE(desk.Kernel->Action("A_ShiftMode")->isChecked());

  // The mode keeps its work: the log-out does not happen and the mode still runs.
  desk.MayEnd = false;
  desk.Kernel->Action("A_Logout")->trigger();
  EXPECT_EQ(desk.Logouts, 0);
  EXPECT_EQ(desk.Omd->ActiveMode(), omIdent);
  // Now it lets itself end: the mode ends, then the log-out runs.
  desk.MayEnd = true;
  desk.Kernel->Action("A_Logout")->trigger();
  EXPECT_EQ(desk.Logouts, 1);
  EXPECT_EQ(desk.Omd->ActiveMode(), omNone);
  EXPECT_EQ(desk.Log, (std::vector<std::string>{"end"}));

  // Accept: the mode accepts its work and ends; Escape cancels a mode.
  desk.Log.clear();
  ASSERT_TRUE(desk.Omd->ModeActivate(omIdent, ModeNoAction));
  desk.Kernel->Action("A_AcceptMode")->trigger();
  EXPECT_EQ(desk.Log, (std::vector<std::string>{"accept", "end"}));
  ASSERT_TRUE(desk.Omd->ModeActivate(omIdent, ModeNoAction));
  desk.Kernel->UpdateActions();
  QTest::keyClick(map, Qt::Key_Escape);
  EXPECT_EQ(desk.Omd->ActiveMode(), omNone);
}

// "Konec" chosen in the system menu: closing the main window logs out, and the log-out frees the
// menus, among them the one whose key handler chose the command. The window closes once that
// handler is done, from the event loop.
TEST(KernelActions, KonecFromTheMenuClosesTheMainWindowOnlyOnceTheMenuIsDone) {
  TKernelDesk desk;
  int logouts = 0;
  desk.Main.OnCloseQuery = [] { return true; };
  desk.Main.OnLogout = [&] {
    ++logouts;
    desk.Gui->FreeTools();
  };
  desk.Main.AfterLogin("Korvi");
  QApplication::setActiveWindow(&desk.Main);
  QPointer<QMenu> system = desk.Gui->MainMenuBar()->GetItem("SystemMnu")->Menu();
  ASSERT_TRUE(system);
  system->popup(desk.Main.mapToGlobal(QPoint(10, 10)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(system));
  system->setActiveAction(desk.Kernel->Action("A_Exit"));
  QTest::keyClick(system, Qt::Key_Return);
  EXPECT_EQ(logouts, 0) << "the menu was freed inside its own key handler";
  QApplication::processEvents();
  EXPECT_EQ(logouts, 1);
  EXPECT_FALSE(desk.Main.isVisible());
  EXPECT_TRUE(system.isNull());
}

}  // namespace

namespace {

// What a command-line tool prints for a file (the outside judge of the written pictures).
std::string KernelToolOutput(const std::string& Command) {
  std::string out;
  if (FILE* p = ::popen(Command.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  return out;
}

TEST(KernelActions, MapWindowContentIsWrittenAsPicturesAndAOnePagePdfOfItsSize) {
  TSilentModeScope silent{true};
  TKernelDesk desk;
  IMapWindow* w = desk.Gui->Active();
  ASSERT_NE(w, nullptr);
  const TMapRectF view{TMapCoordF{735000, 1040000}, TMapCoordF{736000, 1041000}, 0};
  w->LoadConfiguration(nullptr, true, &view);
  QImage shown;
  w->CopyCacheToBmp(shown);
  ASSERT_GT(shown.width(), 10);
  const std::string size = std::to_string(shown.width()) + "x" + std::to_string(shown.height());

  char tmpl[] = "/tmp/korvi-export-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  struct TCase {
    const char* File;
    const char* Format;  // as identify names it
  };
  for (const TCase& c : {TCase{"okno.bmp", "BMP3"}, {"okno.png", "PNG"}, {"okno.JPG", "JPEG"}, {"okno.tif", "TIFF"}}) {
    const std::string file = dir + "/" + c.File;
    ASSERT_TRUE(desk.Kernel->MapWindowToFile(file)) << c.File;
    EXPECT_EQ(KernelToolOutput("identify -format '%m %wx%h' '" + file + "' 2>/dev/null"),
              std::string(c.Format) + " " + size)
        << c.File;
  }
  const std::string pdf = dir + "/okno.pdf";
  ASSERT_TRUE(desk.Kernel->MapWindowToFile(pdf));
  const std::string info = KernelToolOutput("pdfinfo '" + pdf + "' 2>/dev/null");
  // One page, a point for each pixel of the bitmap.
  auto field = [&info](const std::string& Name) {
    const std::size_t at = info.find(Name + ":");
    if (at == std::string::npos) return std::string();
    const std::size_t from = info.find_first_not_of(' ', at + Name.size() + 1);
    return info.substr(from, info.find('\n', from) - from);
  };
  EXPECT_EQ(field("Pages"), "1") << info;
  EXPECT_EQ(field("Page size"), std::to_string(shown.width()) + " x " + std::to_string(shown.height()) + " pts") << info;
  // ".PDF" is no picture type: refused, nothing written.
  EXPECT_FALSE(desk.Kernel->MapWindowToFile(dir + "/okno.PDF"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/okno.PDF"));
  EXPECT_FALSE(desk.Kernel->MapWindowToFile(dir + "/okno.txt"));
  std::filesystem::remove_all(dir);
}

}  // namespace

#include <QMdiArea>
#include <QMdiSubWindow>

#include "ui/R_ThemeIcons.h"

namespace {

// A map window's title bar shows the theme's map icon, not the style's own (Qt's logo), and the
// program's windows get an icon of the program's own.
TEST(MapWindowIcons, MapWindowsAndTheProgramShowTheThemesIcon) {
  ASSERT_TRUE(CommandIconThemeInstalled()) << CommandIconTheme << " missing (tools/install-deps installs it)";
  TMapMainForm main;
  auto gui = MakeRef<TMapGUI>(&main);
  gui->NewWindow(true);
  QMdiSubWindow* sub = main.MdiArea()->activeSubWindow();
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->windowIcon().name(), QStringLiteral("globe"));
  EXPECT_FALSE(IconIsBlank(sub->windowIcon()));
  EXPECT_EQ(QApplication::windowIcon().name(), QStringLiteral("globe"));
}

}  // namespace
