#pragma once
// The GUI manager: registers the toolbars, tool windows and action modules that the log-in
// names, creates them at activation, builds the main menu from the nodes they add, keeps the
// list of (at most four) map windows in the main window's document area and refreshes and
// updates every control.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QPointer>
#include <QRect>
#include <QSize>

#include "mapview/I_MapViewMgrs.h"
#include "mapview/MapGUIToolBar.h"
#include "mapview/MapGUIToolWindow.h"
#include "shell/gui/MapMenu.h"
#include "shell/gui/R_CustomToolBars.h"
#include "shell/gui/R_ShortCuts.h"
#include "base/I_SysAdmin.h"
#include "ui/I_MapInterface.h"

class QMenuBar;
class QToolBar;
class QMdiSubWindow;

namespace korvi {

class TMapMainForm;
class TMapActionModule;
class TMapWindow;

// The managers that keep settings of their own outside the configuration pass (the GUI manager,
// the operating-mode dispatcher) and re-read them when asked.
class IMapRefreshCfg : public virtual IInterface {
public:
  virtual void RefreshCfg() = 0;
};

// The main menu: a toolbar that carries the menu bar built from the menu tree.
class TTbMainMenu : public TMapGUIToolBar {
public:
  static constexpr const char* StaticClassName = "TTbMainMenu";
  explicit TTbMainMenu(QWidget* Owner);
  ~TTbMainMenu() override;
  const char* ClassName() const override { return StaticClassName; }

  Ref<TMapMenuItem> Root() const { return FRoot; }
  // The top-level entry of that tag name, or none.
  Ref<TMapMenuItem> GetItem(const std::string& TagName) const { return FRoot->GetItem(TagName); }
  Ref<TMapMenuItem> Add(const std::string& TagName, const std::string& Caption, double Position);
  void Build();
  void UpdateControls() override;
  void RefreshCfg() override;
  QMenuBar* MenuBar() const { return FBar; }
  void SetProperties() override;

protected:
  void DoOnCreate() override;

private:
  QMenuBar* FBar = nullptr;
  Ref<TMapMenuItem> FRoot;
  bool FUpdateVisibility = true;
};

using TToolBarFactory = std::function<TMapGUIToolBar*(QWidget* Owner)>;
using TActionModuleFactory = std::function<TMapActionModule*(QObject* Owner)>;
using TToolWindowFactory = std::function<TMapToolWindow*(QMainWindow* Owner)>;

// Read and written in the configuration section as the template dialogs do; kept in a unit of
// their own, as the map view's saved-view templates declare names of the same kind.
TGuiTemplateCfg LoadGuiTemplateCfg(IMapCfgStorage& Cfg, const std::string& Section, bool ShortCuts);
void SaveGuiTemplateCfg(IMapCfgStorage& Cfg, const std::string& Section, const TGuiTemplateCfg& Template);

struct TEditorAction;

class TMapGUI : public virtual IMapGUI,
                public virtual IViewGUI,
                public virtual IMapRefreshCfg,
                public virtual TInterfacedObject,
                public IMapWindows {
public:
  static constexpr int MaxMapWindows = 4;

  explicit TMapGUI(TMapMainForm* Main);
  ~TMapGUI() override;

  // Registration, in the order the log-in names them; created at Activate.
  void RegisterToolBar(const char* ClassName, TToolBarFactory Factory);
  void RegisterActionModule(const char* ClassName, TActionModuleFactory Factory);
  // A tool window, created at Activate after the toolbars, docked where its properties say and
  // shown unless they hide it.
  void RegisterToolWindow(const char* ClassName, TToolWindowFactory Factory);
  const std::vector<std::string>& RegisteredToolBars() const { return FToolBarNames; }
  const std::vector<std::string>& RegisteredActionModules() const { return FModuleNames; }

  // Creates the registered toolbars and action modules, lets each add its menu nodes, builds
  // the main menu and opens the first map window.
  void Activate();
  // Deactivates every toolbar and action module; they stay (with their settings) until FreeTools.
  void Deactivate();
  // Closes the map windows and frees the toolbars and action modules (the log-out's end, and
  // the destructor).
  void FreeTools();
  bool Active() const { return FActive; }
  TTbMainMenu* MainMenuBar() const;
  const std::vector<TMapActionModule*>& ActionModules() const { return FModules; }
  TMapMainForm* Main() const { return FMain; }

  // The registered commands in registry order (action modules, then toolbars).
  std::vector<QAction*> RegisteredActions() const;
  // The default key of a command (as its module gave it), 0 without one.
  TShortCut DefaultShortCut(const std::string& ActionName) const { return FDefaultShortCuts.Find(ActionName); }
  // The user's shortcut template: applied at once when active (and at Activate); read back as
  // the differences of the commands' current keys from their defaults.
  void SetShortCutsTemplate(const std::string& Template);
  std::string ShortCutsTemplate() const;
  // The chosen shortcut template (access, name and the data given to SetShortCutsTemplate).
  const TGuiTemplateCfg& ShortCutsCfg() const { return FShortCuts; }

  // The user's own toolbars: the chosen template, rebuilt at once when active (else at Activate).
  void SetCustomToolBars(const TGuiTemplateCfg& Template);
  const TGuiTemplateCfg& CustomToolBars() const { return FCustomToolBars; }
  // Frees the custom toolbars and builds them anew from the template; a toolbar whose name
  // another toolbar has is skipped with a log line, as is a template that cannot be read.
  void RebuildCustomToolBars();
  std::vector<TMapGUIToolBar*> CustomToolBarList() const;
  // The editor of the custom toolbars, then the rebuild: a toolbar that keeps its name keeps its
  // place and options. False when cancelled. The dialog runs through OnEditCustomToolBars
  // (replaceable by tests), by default the template dialog.
  bool CustomToolBarsEdit();
  // The shortcut editor; on confirmation the template is applied. False when cancelled.
  bool ShortCutsEdit();
  std::function<bool(TGuiTemplateCfg&)> OnEditCustomToolBars;
  std::function<bool(TGuiTemplateCfg&)> OnEditShortCuts;
  // The registered commands as the editors list them (category from the action's "Category").
  std::vector<TEditorAction> EditorActions() const;
  // A registered command by name (registry order, then the action registry), or none.
  QAction* FindAction(const std::string& Name) const;
  // A toolbar's component name: the user's name of a custom toolbar, else its class name.
  static std::string ToolBarName(TMapGUIToolBar* ToolBar);
  static std::string ToolWindowSection(TMapToolWindow* Window);

  // The user's settings: the two templates ("CustomToolBars", "ShortCuts") and every toolbar in
  // "ToolBars\Map\<component name>". Before Activate the store is kept and read at Activate.
  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg);
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg);

  // IMapGUI
  Ref<IMapActions> Actions() override { return FActions; }
  // IViewGUI
  IMapWindows* MapWindows() override { return this; }
  QMainWindow* MainWindow() override;
  TMapGUIToolBar* FindToolBar(const char* ClassName) override;
  TMapToolWindow* FindToolWindow(const char* ClassName) override;
  // The toolbars, then the tool windows, that depend on a mode kind, as the mode starts and ends:
  // each is told, and those set to show (hide) themselves with it do.
  void ShowDependedTools(TOperatingModeType Mode);
  void HideDependedTools(TOperatingModeType Mode);
  void RefreshControls() override;
  void UpdateControls() override;
  void CreateMenuVisibilityItems(QMenu* Menu) override;
  Ref<IXmlDocument> GetToolVisibility() override { return nullptr; }
  void SetToolVisibility(const Ref<IXmlDocument>& Tools) override {}
  int EditedDefinition() override { return 0; }
  void StatusMessage(const std::string& Text) override;
  bool ToolHintActive() override { return false; }
  QMenu* MainMenu(const std::string& Name) override;
  // The visibility pass of every module and toolbar after a change of rights (none: no rights are
  // kept). Activate runs it with the rights manager last given.
  void RefreshRights(const Ref<IRightsMgr>& Rights);
  // The rights of every toolbar and action module, for the rights manager's registration pass.
  void RegisterRights(const TMapGUIToolBar::TRightAdder& Add);
  // IMapRefreshCfg
  void RefreshCfg() override;

  // IMapWindows: the map windows by number 0 to 3.
  int Count() override;
  IMapWindow* Window(int WinID) override;
  void SetWindow(int WinID, IMapWindow* Window) override;
  IMapWindow* Active() override;
  void SetActive(int WinID) override;
  // The lowest free number; its view from the current store (the view that number had last).
  IMapWindow* NewWindow(bool WithView) override;
  // The map windows of the desktop store: those recorded open ("Windows\<n>", "Visible"), the
  // recorded active one focused, one new window when none was open.
  void LoadWindows(const Ref<IMapCfgStorage>& Cfg);
  void SaveWindows(const Ref<IMapCfgStorage>& Cfg);
  // Every tool window stored before reads its place and visibility from "ToolWins\Map\" and its
  // class name.
  void LoadToolWindows(const Ref<IMapCfgStorage>& Cfg);
  // A view that the first window opened by LoadWindows takes (then forgotten).
  void SetInitRect(const TMapRectF& Rect);
  void RedrawModes() override;
  void CloseAll();
  // Our tiling: the windows side by side in a grid that fills the document area.
  void Tile();
  void Cascade();
  // The windows side by side (vertical tiling) or one under another (horizontal tiling).
  void TileSideBySide();
  void TileOneUnderAnother();
  // The document area has a new size: the windows are tiled again while they stand as the last
  // tiling left them (a window the user moved, resized, maximized or opened since keeps them).
  void FollowClientSize();

private:
  struct TToolBarReg {
    std::string ClassName;
    TToolBarFactory Factory;
  };
  struct TModuleReg {
    std::string ClassName;
    TActionModuleFactory Factory;
  };
  TMapMainForm* FMain;
  Ref<IMapActions> FActions;
  std::vector<TToolBarReg> FToolBarRegs;
  std::vector<TModuleReg> FModuleRegs;
  struct TToolWindowReg {
    std::string ClassName;
    TToolWindowFactory Factory;
  };
  std::vector<TToolWindowReg> FToolWindowRegs;
  std::vector<TMapToolWindow*> FToolWindows;
  std::vector<std::string> FToolBarNames, FModuleNames;
  std::vector<TMapGUIToolBar*> FToolBars;
  std::vector<TMapActionModule*> FModules;
  QPointer<TMapWindow> FWindows[MaxMapWindows];
  TDefaultShortCuts FDefaultShortCuts;
  // The commands whose default key went to another command by the user's choice.
  std::set<std::string> FYieldedDefaults;
  TGuiTemplateCfg FShortCuts;
  TGuiTemplateCfg FCustomToolBars;
  Ref<IMapCfgStorage> FPendingCfg;
  Ref<IRightsMgr> FRights;
  // A row of toolbars in a dock as the layout placed them: the row their DockRow names, the width
  // their visible ones take, and whether it takes no more (the main menu's row, the rows the user
  // left, which a toolbar without a place does not join).
  struct TDockLine {
    int Row = 0;
    int Used = 0;
    bool Closed = false;
    std::vector<TMapGUIToolBar*> Bars;
  };
  // The rows of each dock, in their order across it.
  std::map<int, std::vector<TDockLine>> FDockLines;
  // Puts a toolbar without a stored place into the rows: into the last row of its DockRow when it
  // fits there, else into a new row after it; answers the index of its row.
  // A toolbar that goes leaves its row; a row left empty goes with it, as the dock drops it.
  void ForgetDockLine(TMapGUIToolBar* ToolBar);
  static std::size_t PlaceInLines(std::vector<TDockLine>& Lines, TMapGUIToolBar* ToolBar, int Width, int Available);
  void AddToolBar(TMapGUIToolBar* ToolBar);
  void ArrangeDocks();
  // A toolbar that was hidden is shown (the user's "Zobrazit", a mode, the program): while hidden
  // it took no width in its row, so it goes where it fits at its real width now. It stays in its
  // row when that row takes it, else it joins the first row of its DockRow with room, else it
  // opens a row of its own after its DockRow's rows; the other toolbars keep their rows.
  void PlaceShownToolBar(TMapGUIToolBar* ToolBar);
  // The toolbars hidden in their rows (laid out hidden, or hidden by the user or a mode while
  // docked): shown again, they are placed.
  std::set<TMapGUIToolBar*> FHiddenInRow;
  void ToolBarShownOrHidden(QToolBar* Bar, bool Shown);
  // Tells ToolBarShownOrHidden of each toolbar shown or hidden to its parent.
  std::unique_ptr<QObject> FShowWatch;
  // While the layout itself shows, hides and moves toolbars, their showing is not placed again.
  int FLayingBars = 0;
  struct TLayingBars {
    int& Depth;
    explicit TLayingBars(int& D) : Depth(D) { ++Depth; }
    ~TLayingBars() { --Depth; }
  };
  // Whether a row of the top or bottom dock is wider than the window (a toolbar behind a chevron).
  bool ToolBarRowsOverflow() const;
  // The width a row of toolbars may take.
  int ToolBarRowWidth() const;
  // The row width the docks were last arranged for.
  int FArrangedWidth = 0;
  // Where a docked toolbar lies: its row in its dock and its edge along the row.
  struct TToolBarPlace {
    int Row = 0;
    int Order = 0;
  };
  std::map<TMapGUIToolBar*, TToolBarPlace> ToolBarPlaces() const;
  // The places the user left the shown toolbars in, read with the desktop; while they hold, the
  // rows are kept as the user had them, also when the window's width changes.
  std::map<TMapGUIToolBar*, TToolBarPlace> FStoredPlaces;
  void LoadToolBarPlaces(const Ref<IMapCfgStorage>& Cfg);
  // The toolbars' settings and places, then the rows laid out.
  void LoadToolBars(const Ref<IMapCfgStorage>& Cfg);
  // The main window as the user left it (maximised, or its place and size): stored at the end of
  // the session under "MainWindow\Map", restored at the next log-in.
  void SaveMainWindow(const Ref<IMapCfgStorage>& Cfg);
  void LoadMainWindow(const Ref<IMapCfgStorage>& Cfg);
  // The configuration manager's current store (the desktop), or none.
  Ref<IMapCfgStorage> CurrentStore() const;
  void FollowViewScale();
  TMapWindow* OpenWindow(int WinID, bool SetProjection, const TMapRectF* InitRect);
  Ref<IMapCfgStorage> FDesktop;
  TMapRectF FInitRect{};
  void ApplyShortCuts();
  // The map windows as the last tiling left them, and the area it filled: while nobody has moved
  // them since, a new size of the area is tiled again.
  QSize FTiledArea;
  std::vector<std::pair<QPointer<QMdiSubWindow>, QRect>> FTiled;
  bool FActive = false;
  // A refresh or update of the controls asked for while one runs (a command's update that starts
  // a mode, whose start asks again) is done once after it, never inside it.
  enum class TControlsPass { None, Update, Refresh };
  void RunControlsPass(TControlsPass Pass);
  void DoRefreshControls();
  void DoUpdateControls();
  bool FControlsBusy = false;
  // What the toolbars and tool windows put into the main menu's submenus before the menu is
  // built, by the submenu's tag name; it becomes entries of the menu's tree (AdoptMenuAdditions).
  std::map<std::string, QPointer<QMenu>> FMenuCollectors;
  bool FMenuAdopted = false;
  void AdoptMenuAdditions();
  TControlsPass FControlsPending = TControlsPass::None;
};

}  // namespace korvi
