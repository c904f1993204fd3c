#include "shell/gui/MapGUI.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <QGuiApplication>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>

#include "base/R_Geom.h"
#include "base/R_Log.h"
#include "config/T_MapCfgStorage.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "shell/gui/R_GuiEditors.h"
#include "shell/gui/Tb_Custom.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapWindow.h"
#include "mapview/Tb_View.h"
#include "shell/gui/MapMain.h"
#include "ui/R_ThemeIcons.h"
#include "ui/T_xForm.h"

namespace korvi {

// --- main menu ---------------------------------------------------------------------------------

TTbMainMenu::TTbMainMenu(QWidget* Owner) : TMapGUIToolBar(Owner) {}
TTbMainMenu::~TTbMainMenu() {
  if (FRoot) FRoot->Clear();
}

void TTbMainMenu::DoOnCreate() {
  TMapGUIToolBar::DoOnCreate();
  FRoot = NewMainMenuRoot();
  FBar = new QMenuBar(FToolBar);
  FBar->setObjectName(QStringLiteral("MainMenuBar"));
  FBar->setNativeMenuBar(false);
  FToolBar->addWidget(FBar);
}

void TTbMainMenu::SetProperties() {
  TMapGUIToolBar::SetProperties();
  FToolBar->setObjectName(QStringLiteral("TTbMainMenu"));
  FToolBar->setWindowTitle(QStringLiteral("Hlavní nabídka"));
  SetDefaultVisible(true);
  SetCloseButton(false);
  SetDockPlace(0, 0);
}

Ref<TMapMenuItem> TTbMainMenu::Add(const std::string& TagName, const std::string& Caption, double Position) {
  auto item = FRoot->Add(mikItem, TagName, Position);
  item->SetCaption(Caption);
  return item;
}

void TTbMainMenu::Build() {
  FBar->setUpdatesEnabled(false);
  FRoot->BuildRoot(FBar);
  FBar->setUpdatesEnabled(true);
  RefreshCfg();
}

void TTbMainMenu::UpdateControls() {
  TMapGUIToolBar::UpdateControls();
  if (FUpdateVisibility) {
    FUpdateVisibility = false;
    FRoot->UpdateVisibility();
  }
}

void TTbMainMenu::RefreshCfg() {
  TMapGUIToolBar::RefreshCfg();
  FUpdateVisibility = true;
}

// --- GUI manager -------------------------------------------------------------------------------

namespace {

// Hands each toolbar that is shown or hidden to its parent on (not one shown or hidden with its
// window).
class TToolBarShowWatch : public QObject {
public:
  explicit TToolBarShowWatch(std::function<void(QToolBar*, bool)> Shown) : FShown(std::move(Shown)) {}
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    const QEvent::Type type = Event->type();
    if (type == QEvent::ShowToParent || type == QEvent::HideToParent)
      if (auto* bar = qobject_cast<QToolBar*>(Watched)) FShown(bar, type == QEvent::ShowToParent);
    return QObject::eventFilter(Watched, Event);
  }

private:
  std::function<void(QToolBar*, bool)> FShown;
};

}  // namespace

TMapGUI::TMapGUI(TMapMainForm* Main)
    : FMain(Main),
      FActions(MakeRef<TMapActions>()),
      FShowWatch(std::make_unique<TToolBarShowWatch>([this](QToolBar* Bar, bool Shown) { ToolBarShownOrHidden(Bar, Shown); })) {
  if (FMain)
    FMain->OnResized = [this] {
      // Rows laid out for a narrower window are joined again when it grows (a window maximised
      // only after the log-in kept its toolbars over twice the rows it needs).
      // The rows the user left stay as they are.
      if (FActive && FStoredPlaces.empty() && (ToolBarRowsOverflow() || ToolBarRowWidth() > FArrangedWidth))
        ArrangeDocks();
    };
  OnEditShortCuts = [this](TGuiTemplateCfg& Template) {
    return RunShortCutsEditor(EditorActions(), FDefaultShortCuts, Template);
  };
  OnEditCustomToolBars = [this](TGuiTemplateCfg& Template) { return RunCustomToolBarsEditor(EditorActions(), Template); };
}

TEditorActions TMapGUI::EditorActions() const {
  TEditorActions out;
  for (QAction* a : RegisteredActions()) {
    // A command the user is not offered (no right to it, or nothing behind it) is not offered
    // for his toolbars and keys either.
    if (!a->isVisible()) continue;
    TEditorAction e;
    e.Name = a->objectName().toStdString();
    e.Caption = a->text().toStdString();
    e.Hint = a->toolTip() == a->text() ? std::string() : a->toolTip().toStdString();
    e.Category = a->property("Category").toString().toStdString();
    e.OwnerClass = a->parent() ? a->parent()->metaObject()->className() : "";
    e.ImageIndex = a->property("ImageIndex").isValid() ? a->property("ImageIndex").toInt() : -1;
    e.ShortCut = KeySequenceToShortCut(a->shortcut());
    out.push_back(std::move(e));
  }
  return out;
}

TMapGUI::~TMapGUI() {
  if (FMain) FMain->OnResized = nullptr;
  FreeTools();
}

void TMapGUI::RegisterToolBar(const char* ClassName, TToolBarFactory Factory) {
  FToolBarRegs.push_back({ClassName, std::move(Factory)});
  FToolBarNames.emplace_back(ClassName);
}

void TMapGUI::RegisterToolWindow(const char* ClassName, TToolWindowFactory Factory) {
  FToolWindowRegs.push_back({ClassName, std::move(Factory)});
}

TMapToolWindow* TMapGUI::FindToolWindow(const char* ClassName) {
  for (auto* t : FToolWindows)
    if (std::string(t->ClassName()) == ClassName) return t;
  return nullptr;
}

void TMapGUI::RegisterActionModule(const char* ClassName, TActionModuleFactory Factory) {
  FModuleRegs.push_back({ClassName, std::move(Factory)});
  FModuleNames.emplace_back(ClassName);
}

QMainWindow* TMapGUI::MainWindow() { return FMain; }

TTbMainMenu* TMapGUI::MainMenuBar() const {
  for (auto* t : FToolBars)
    if (auto* m = dynamic_cast<TTbMainMenu*>(t)) return m;
  return nullptr;
}

void TMapGUI::Activate() {
  if (FActive) return;
  FreeTools();
  FActive = true;
  for (auto& r : FToolBarRegs) {
    TMapGUIToolBar* t = r.Factory(FMain);
    if (!t) continue;
    t->Init();
    AddToolBar(t);
  }
  // The main menu takes the whole first row of the top dock.
  for (std::size_t i = 0; i + 1 < FToolBars.size(); ++i)
    if (dynamic_cast<TTbMainMenu*>(FToolBars[i])) FMain->insertToolBarBreak(FToolBars[i + 1]->ToolBar());
  for (auto& r : FToolWindowRegs) {
    TMapToolWindow* t = r.Factory(FMain);
    if (!t) continue;
    t->Init();
    t->SetProperties();
    t->RefreshCfg();
    // Only the windows meant to show at the first start do; the user's own choice, stored at the
    // end of a session, is applied afterwards, and a mode shows the windows that depend on it.
    if (!t->Hidden() && t->IsDefaultVisible()) t->ToolWin()->show();
    FToolWindows.push_back(t);
  }
  for (auto& r : FModuleRegs) {
    TMapActionModule* m = r.Factory(FMain);
    if (!m) continue;
    m->RegisterActions();
    FModules.push_back(m);
  }
  // The modules' keys work in the whole main window, also for commands that no menu or toolbar
  // shows (the second bindings of the edit commands).
  for (auto* m : FModules)
    for (QAction* a : m->Actions()) FMain->addAction(a);
  // The entries the toolbars and tool windows gave come first, in their order; the modules add
  // theirs after them.
  AdoptMenuAdditions();
  for (auto* m : FModules) m->Activate();
  for (auto* t : FToolBars) t->Activate();
  // The keys the modules gave are the defaults; the user's template changes them.
  TShortCutArray defaults;
  for (QAction* a : RegisteredActions())
    if (TShortCut s = KeySequenceToShortCut(a->shortcut())) defaults.push_back({a->objectName().toStdString(), s});
  FDefaultShortCuts.Assign(std::move(defaults));
  ApplyShortCuts();
  RebuildCustomToolBars();
  RefreshRights(FRights);
  if (FPendingCfg) {
    Ref<IMapCfgStorage> cfg = std::move(FPendingCfg);
    FPendingCfg = nullptr;
    FDesktop = cfg;
    LoadMainWindow(cfg);
    LoadToolBars(cfg);
    LoadToolWindows(cfg);
    for (auto* m : FModules) m->LoadConfiguration(cfg, "ActionModules\\Map\\" + ClassNameOf(m));
    ArrangeDocks();
  }
  if (auto* menu = MainMenuBar()) menu->Build();
  RefreshControls();
  if (Count() == 0) LoadWindows(FDesktop ? FDesktop : CurrentStore());
}

void TMapGUI::Deactivate() {
  // The toolbars and modules stay until the manager is freed: the log-out saves their settings
  // and the map windows after this.
  if (!FActive) return;
  FActive = false;
  for (auto* t : FToolBars) t->Deactivate();
  for (auto* m : FModules) m->Deactivate();
}

void TMapGUI::FreeTools() {
  const TLayingBars laying(FLayingBars);
  Deactivate();
  CloseAll();
  FMenuAdopted = false;
  // The menu tree refers to the modules' actions: it goes first.
  for (auto* t : FToolBars)
    if (auto* menu = dynamic_cast<TTbMainMenu*>(t)) menu->Root()->Clear();
  for (auto* t : FToolBars) {
    if (FMain) FMain->removeToolBar(t->ToolBar());
    delete t->ToolBar();
    delete t;
  }
  FToolBars.clear();
  FDockLines.clear();
  FHiddenInRow.clear();
  for (auto* t : FToolWindows) {
    QDockWidget* host = t->ToolWin();
    if (FMain && host) FMain->removeDockWidget(host);
    delete t;
  }
  FToolWindows.clear();
  for (auto* m : FModules) delete m;
  FModules.clear();
}

std::vector<QAction*> TMapGUI::RegisteredActions() const {
  std::vector<QAction*> out;
  for (auto* m : FModules)
    for (QAction* a : m->Actions())
      if (!a->objectName().isEmpty()) out.push_back(a);
  for (auto* t : FToolBars)
    if (!dynamic_cast<TTbCustom*>(t))  // a custom bar only repeats commands registered elsewhere
    for (QAction* a : t->ToolBar()->actions())
      if (!a->objectName().isEmpty() && std::find(out.begin(), out.end(), a) == out.end()) out.push_back(a);
  // The tool windows' own commands (the identification's Ctrl+I, the precise input's) take keys
  // and toolbar places like the others.
  for (auto* t : FToolWindows)
    for (QAction* a : t->WindowActions())
      if (a && !a->objectName().isEmpty() && std::find(out.begin(), out.end(), a) == out.end()) out.push_back(a);
  return out;
}

void TMapGUI::SetShortCutsTemplate(const std::string& Template) {
  FShortCuts.Data = Template;
  if (FActive) ApplyShortCuts();
}

void TMapGUI::ApplyShortCuts() {
  std::vector<QAction*> actions = RegisteredActions();
  std::vector<std::string> names;
  for (QAction* a : actions) names.push_back(a->objectName().toStdString());
  TShortCutArray keys = ApplyShortCutsTemplate(FShortCuts.Data, names, FDefaultShortCuts);
  // A key the user gave to a command is taken from a command that holds it only as its default:
  // two commands on one key would both be dead (Qt runs neither).
  std::set<TShortCut> chosen;
  for (const TShortCutItem& k : keys)
    if (k.ShortCut != 0 && k.ShortCut != FDefaultShortCuts.Find(k.ActionName)) chosen.insert(k.ShortCut);
  FYieldedDefaults.clear();
  for (TShortCutItem& k : keys)
    if (k.ShortCut != 0 && k.ShortCut == FDefaultShortCuts.Find(k.ActionName) && chosen.count(k.ShortCut)) {
      FYieldedDefaults.insert(k.ActionName);
      k.ShortCut = 0;
    }
  for (std::size_t i = 0; i < actions.size(); ++i) actions[i]->setShortcut(ShortCutToKeySequence(keys[i].ShortCut));
}

std::string TMapGUI::ShortCutsTemplate() const {
  if (!FActive) return FShortCuts.Data;
  TShortCutArray current;
  for (QAction* a : RegisteredActions()) {
    const std::string name = a->objectName().toStdString();
    TShortCut key = KeySequenceToShortCut(a->shortcut());
    // A default that only yielded to the user's choice is no choice of the user's.
    if (key == 0 && FYieldedDefaults.count(name)) key = FDefaultShortCuts.Find(name);
    current.push_back({name, key});
  }
  return SaveShortCutsTemplate(current, FDefaultShortCuts);
}

std::size_t TMapGUI::PlaceInLines(std::vector<TDockLine>& Lines, TMapGUIToolBar* T, int Width, int Available) {
  const int row = T->DockRow();
  const auto fits = [&](const TDockLine& L) { return !L.Closed && (L.Used == 0 || L.Used + Width <= Available); };
  const auto join = [&](std::size_t At) {
    Lines[At].Used += Width;
    Lines[At].Bars.push_back(T);
    return At;
  };
  const auto open = [&](std::size_t At, int Row) {
    TDockLine line;
    line.Row = Row;
    Lines.insert(Lines.begin() + static_cast<std::ptrdiff_t>(At), std::move(line));
    return join(At);
  };
  // A toolbar registered after the toolbars of later rows still goes into its own row: opening a
  // row under them would move every map window down.
  for (std::size_t i = Lines.size(); i-- > 0;)
    if (Lines[i].Row == row && !Lines[i].Closed) return fits(Lines[i]) ? join(i) : open(i + 1, row);
  if (Lines.empty()) return open(0, row);
  // No row of its own yet: a later row starts it, and one of an earlier row whose rows are all
  // taken joins the last row when it fits there.
  const TDockLine& last = Lines.back();
  if (row > last.Row || !fits(last)) return open(Lines.size(), std::max(row, last.Row));
  return join(Lines.size() - 1);
}

void TMapGUI::AddToolBar(TMapGUIToolBar* t) {
  const TLayingBars laying(FLayingBars);
  t->SetProperties();
  t->ToolBar()->installEventFilter(FShowWatch.get());
  const Qt::ToolBarArea area = FMain->GetDock(t->CurrentDock());
  const bool horizontal = area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea;
  const int width = t->DefaultVisible() && horizontal ? t->ToolBar()->sizeHint().width() : 0;
  std::vector<TDockLine>& lines = FDockLines[area];
  const std::size_t count = lines.size();
  const std::size_t at = PlaceInLines(lines, t, width, ToolBarRowWidth());
  // The main menu has its row alone.
  if (dynamic_cast<TTbMainMenu*>(t)) lines[at].Closed = true;
  const bool opened = lines.size() > count;
  // The dock only appends to its last row: the rows after the toolbar's are taken out and put
  // back behind it, as they were shown (one the user made float stays where he left it).
  std::vector<std::vector<std::pair<QToolBar*, bool>>> later;
  for (std::size_t i = at + 1; i < lines.size(); ++i) {
    later.emplace_back();
    for (TMapGUIToolBar* b : lines[i].Bars)
      if (!b->ToolBar()->isFloating()) {
        later.back().push_back({b->ToolBar(), b->ToolBar()->isVisibleTo(FMain)});
        FMain->removeToolBar(b->ToolBar());
      }
  }
  if (opened && at > 0) FMain->addToolBarBreak(area);
  FMain->addToolBar(area, t->ToolBar());
  t->ToolBar()->setVisible(t->DefaultVisible());
  if (!t->DefaultVisible()) FHiddenInRow.insert(t);
  for (const auto& row : later) {
    FMain->addToolBarBreak(area);
    for (const auto& [b, visible] : row) {
      FMain->addToolBar(area, b);
      b->setVisible(visible);
    }
  }
  FToolBars.push_back(t);
}

void TMapGUI::ForgetDockLine(TMapGUIToolBar* ToolBar) {
  for (auto& [area, lines] : FDockLines)
    for (std::size_t i = lines.size(); i-- > 0;) {
      std::vector<TMapGUIToolBar*>& bars = lines[i].Bars;
      bars.erase(std::remove(bars.begin(), bars.end(), ToolBar), bars.end());
      // The dock drops a row whose last toolbar goes.
      if (bars.empty()) lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

std::map<TMapGUIToolBar*, TMapGUI::TToolBarPlace> TMapGUI::ToolBarPlaces() const {
  std::map<TMapGUIToolBar*, TToolBarPlace> out;
  if (!FMain) return out;
  // The rows of each dock by their edge across the dock, the order within a row along it.
  std::map<int, std::set<int>> edges;
  for (auto* t : FToolBars) {
    QToolBar* b = t->ToolBar();
    const Qt::ToolBarArea area = FMain->toolBarArea(b);
    if (b->isFloating() || !b->isVisibleTo(FMain) || area == Qt::NoToolBarArea) continue;
    const bool horizontal = area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea;
    edges[area].insert(horizontal ? b->y() : b->x());
  }
  for (auto* t : FToolBars) {
    QToolBar* b = t->ToolBar();
    const Qt::ToolBarArea area = FMain->toolBarArea(b);
    if (b->isFloating() || !b->isVisibleTo(FMain) || area == Qt::NoToolBarArea) continue;
    const bool horizontal = area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea;
    const std::set<int>& e = edges[area];
    out[t] = {static_cast<int>(std::distance(e.begin(), e.find(horizontal ? b->y() : b->x()))),
              horizontal ? b->x() : b->y()};
  }
  return out;
}

void TMapGUI::ArrangeDocks() {
  if (!FMain) return;
  const TLayingBars laying(FLayingBars);
  // Loading a toolbar's dock puts it at the end of its dock; the rows are laid out again. The
  // rows the user left (stored at the end of the last session) come back as they were, the
  // toolbars in their order; toolbars without a stored place follow in the toolbars' order, each
  // in the row its DockRow names however late it registered (a later row starts it), one that
  // would not fit beside the others starts a new one, and the main menu has its row alone.
  std::vector<std::pair<TMapGUIToolBar*, bool>> docked;
  for (auto* t : FToolBars)
    if (!t->ToolBar()->isFloating() && FMain->toolBarArea(t->ToolBar()) != Qt::NoToolBarArea)
      docked.push_back({t, t->ToolBar()->isVisibleTo(FMain)});
  const auto placed = [this](TMapGUIToolBar* T) { return FStoredPlaces.count(T) > 0; };
  std::stable_sort(docked.begin(), docked.end(), [&](const auto& A, const auto& B) {
    if (placed(A.first) != placed(B.first)) return placed(A.first);
    if (!placed(A.first)) return false;
    const TToolBarPlace& a = FStoredPlaces.at(A.first);
    const TToolBarPlace& b = FStoredPlaces.at(B.first);
    return a.Row != b.Row ? a.Row < b.Row : a.Order < b.Order;
  });
  for (auto& [t, visible] : docked) FMain->removeToolBar(t->ToolBar());
  std::map<int, int> widths, storedRows;
  std::map<int, bool> started;
  std::map<int, std::vector<TDockLine>> unplaced;
  std::map<TMapGUIToolBar*, bool> shown;
  const int available = ToolBarRowWidth();
  FArrangedWidth = available;
  FDockLines.clear();
  for (auto& [t, visible] : docked) {
    const Qt::ToolBarArea area = FMain->GetDock(t->CurrentDock() < 0 ? 0 : t->CurrentDock());
    if (placed(t)) {
      // A stored row may hold more than its width shows (the other toolbars shrink behind their
      // extension arrows), but no more than their least widths: a row wider than the window
      // makes the window grow, and a maximised window that grows is maximised no more.
      const int stored = FStoredPlaces.at(t).Row;
      const bool horizontal = area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea;
      const int least = visible && horizontal ? t->ToolBar()->minimumSizeHint().width() : 0;
      int& usedLeast = widths[area];
      std::vector<TDockLine>& lines = FDockLines[area];
      const bool breaks = started[area] && (stored != storedRows[area] || (usedLeast > 0 && usedLeast + least > available));
      if (breaks) {
        FMain->addToolBarBreak(area);
        usedLeast = 0;
      }
      // The user's rows take no toolbar without a place: those begin a row of their own after them.
      if (!started[area] || breaks) {
        TDockLine line;
        line.Row = stored;
        line.Closed = true;
        lines.push_back(std::move(line));
      }
      lines.back().Bars.push_back(t);
      usedLeast += least;
      started[area] = true;
      storedRows[area] = stored;
      FMain->addToolBar(area, t->ToolBar());
      t->ToolBar()->setVisible(visible);
      FHiddenInRow.erase(t);
      continue;
    }
    const bool horizontal = area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea;
    const int width = visible && horizontal ? t->ToolBar()->sizeHint().width() : 0;
    std::vector<TDockLine>& lines = unplaced[area];
    const std::size_t at = PlaceInLines(lines, t, width, available);
    if (dynamic_cast<TTbMainMenu*>(t)) lines[at].Closed = true;
    shown[t] = visible;
  }
  // The toolbars without a place, row by row after the stored ones.
  for (auto& [area, lines] : unplaced) {
    const auto a = static_cast<Qt::ToolBarArea>(area);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i > 0 || started[area]) FMain->addToolBarBreak(a);
      for (TMapGUIToolBar* t : lines[i].Bars) {
        FMain->addToolBar(a, t->ToolBar());
        t->ToolBar()->setVisible(shown[t]);
        if (!shown[t]) FHiddenInRow.insert(t);
        else FHiddenInRow.erase(t);
      }
    }
    std::vector<TDockLine>& all = FDockLines[area];
    all.insert(all.end(), lines.begin(), lines.end());
  }
}

void TMapGUI::ToolBarShownOrHidden(QToolBar* Bar, bool Shown) {
  if (FLayingBars > 0 || !FMain) return;
  const auto found = std::find_if(FToolBars.begin(), FToolBars.end(), [Bar](TMapGUIToolBar* T) { return T->ToolBar() == Bar; });
  if (found == FToolBars.end()) return;
  TMapGUIToolBar* t = *found;
  // One hidden in its dock keeps no width in its row. One taken out of the dock is hidden on
  // the way; whoever puts it back (a user's drag) chose its place.
  if (!Shown) {
    if (FMain->toolBarArea(Bar) != Qt::NoToolBarArea) FHiddenInRow.insert(t);
    return;
  }
  if (!FHiddenInRow.erase(t) || !FActive || !FMain->isVisible() || Bar->isFloating()) return;
  PlaceShownToolBar(t);
}

void TMapGUI::PlaceShownToolBar(TMapGUIToolBar* t) {
  QToolBar* Bar = t->ToolBar();
  const Qt::ToolBarArea area = FMain->toolBarArea(Bar);
  if (area != Qt::TopToolBarArea && area != Qt::BottomToolBarArea) return;
  const TLayingBars laying(FLayingBars);
  // The dock was laid out with the toolbar shown before it is told: the rows stand as shown now.
  if (QLayout* layout = FMain->layout()) layout->activate();
  std::vector<TDockLine>& model = FDockLines[area];
  const auto lineOf = [&model](TMapGUIToolBar* T) -> std::ptrdiff_t {
    for (std::size_t i = 0; i < model.size(); ++i)
      if (std::find(model[i].Bars.begin(), model[i].Bars.end(), T) != model[i].Bars.end()) return static_cast<std::ptrdiff_t>(i);
    return -1;
  };
  // The rows as they show, by their edge across the dock: the other shown toolbars along each,
  // the width they take, the DockRows the layout gave them and whether they take no more.
  struct TShownRow {
    std::vector<TMapGUIToolBar*> Bars;
    int Used = 0;
    std::set<int> Rows;
    bool Closed = false;
    std::ptrdiff_t Last = -1;  // the last of the layout's rows among its toolbars'
  };
  std::map<int, std::map<int, TMapGUIToolBar*>> along;
  for (TMapGUIToolBar* b : FToolBars) {
    QToolBar* q = b->ToolBar();
    if (b == t || q->isFloating() || !q->isVisibleTo(FMain) || FMain->toolBarArea(q) != area) continue;
    along[q->y()][q->x()] = b;
  }
  const int width = Bar->sizeHint().width();
  const int available = ToolBarRowWidth();
  std::vector<TShownRow> rows;
  std::ptrdiff_t own = -1;
  for (const auto& [edge, bars] : along) {
    TShownRow row;
    for (const auto& [x, b] : bars) {
      row.Bars.push_back(b);
      row.Used += b->ToolBar()->sizeHint().width();
      const std::ptrdiff_t line = lineOf(b);
      row.Rows.insert(line >= 0 ? model[static_cast<std::size_t>(line)].Row : b->DockRow());
      row.Closed = row.Closed || (line >= 0 && model[static_cast<std::size_t>(line)].Closed) || dynamic_cast<TTbMainMenu*>(b);
      row.Last = std::max(row.Last, line);
    }
    if (edge == Bar->y()) own = static_cast<std::ptrdiff_t>(rows.size());
    rows.push_back(std::move(row));
  }
  const std::ptrdiff_t from = lineOf(t);
  const auto moveInModel = [&](std::ptrdiff_t To, bool NewLine) {
    if (from >= 0) {
      std::vector<TMapGUIToolBar*>& bars = model[static_cast<std::size_t>(from)].Bars;
      bars.erase(std::remove(bars.begin(), bars.end(), t), bars.end());
    }
    if (NewLine) {
      // A new row of the layout's after the one given (-1: first of all).
      TDockLine line;
      line.Row = t->DockRow();
      const std::size_t at = std::min(static_cast<std::size_t>(To + 1), model.size());
      model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
      To = static_cast<std::ptrdiff_t>(at);
    }
    model[static_cast<std::size_t>(To)].Bars.push_back(t);
    model[static_cast<std::size_t>(To)].Used += width;
    // A row of the layout's left with no toolbar goes, as the dock drops it.
    for (std::size_t i = model.size(); i-- > 0;)
      if (model[i].Bars.empty()) model.erase(model.begin() + static_cast<std::ptrdiff_t>(i));
  };
  // Alone in its row, or with room beside the others: it stays.
  if (own < 0 || rows[static_cast<std::size_t>(own)].Used + width <= available) {
    if (from >= 0) model[static_cast<std::size_t>(from)].Used += width;
    return;
  }
  const int dockRow = t->DockRow();
  std::ptrdiff_t last = -1;  // the last row shown of its DockRow, else the last of earlier rows
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TShownRow& r = rows[i];
    if (r.Rows.count(dockRow) && !r.Closed && r.Used + width <= available) {
      // The end of that row: put before its last toolbar, then that one before it.
      QToolBar* end = r.Bars.back()->ToolBar();
      FMain->insertToolBar(end, Bar);
      FMain->insertToolBar(Bar, end);
      end->setVisible(true);
      Bar->setVisible(true);
      moveInModel(lineOf(r.Bars.back()), false);
      return;
    }
    if (r.Rows.count(dockRow) || *r.Rows.begin() <= dockRow) last = static_cast<std::ptrdiff_t>(i);
  }
  // A row of its own right after that one, before the rows of hidden toolbars that follow it
  // (shown later, they come under it): before the first toolbar after that row, with a break
  // between them; at the end of the dock when none follows.
  const std::ptrdiff_t after = last >= 0 ? rows[static_cast<std::size_t>(last)].Last : -1;
  QToolBar* first = nullptr;
  for (std::size_t i = static_cast<std::size_t>(after + 1); i < model.size() && !first; ++i)
    for (TMapGUIToolBar* b : model[i].Bars)
      if (b != t && !b->ToolBar()->isFloating() && FMain->toolBarArea(b->ToolBar()) == area) {
        first = b->ToolBar();
        break;
      }
  if (first) {
    FMain->insertToolBar(first, Bar);
    FMain->insertToolBarBreak(first);
  } else {
    FMain->addToolBarBreak(area);
    FMain->addToolBar(area, Bar);
  }
  Bar->setVisible(true);
  moveInModel(after, true);
}

int TMapGUI::ToolBarRowWidth() const {
  if (!FMain) return 0;
  // The dock's layout keeps a few pixels of margin and handle around the toolbars.
  return FMain->width() - 4;
}

bool TMapGUI::ToolBarRowsOverflow() const {
  if (!FMain) return false;
  std::map<std::pair<int, int>, int> rows;  // (area, top or left edge) -> width taken
  for (auto* t : FToolBars) {
    QToolBar* b = t->ToolBar();
    const Qt::ToolBarArea area = FMain->toolBarArea(b);
    if (b->isFloating() || !b->isVisibleTo(FMain) || (area != Qt::TopToolBarArea && area != Qt::BottomToolBarArea))
      continue;
    rows[{area, b->y()}] += b->sizeHint().width();
  }
  const int available = ToolBarRowWidth();
  for (const auto& [key, width] : rows)
    if (width > available) return true;
  return false;
}

std::string TMapGUI::ToolBarName(TMapGUIToolBar* ToolBar) {
  if (auto* c = dynamic_cast<TTbCustom*>(ToolBar)) return c->ComponentName();
  return ToolBar->ClassName();
}

QAction* TMapGUI::FindAction(const std::string& Name) const {
  QString name = QString::fromStdString(Name);
  for (QAction* a : RegisteredActions())
    if (a->objectName() == name) return a;
  return FActions ? FActions->Find(Name) : nullptr;
}

std::vector<TMapGUIToolBar*> TMapGUI::CustomToolBarList() const {
  std::vector<TMapGUIToolBar*> out;
  for (auto* t : FToolBars)
    if (dynamic_cast<TTbCustom*>(t)) out.push_back(t);
  return out;
}

void TMapGUI::SetCustomToolBars(const TGuiTemplateCfg& Template) {
  FCustomToolBars = Template;
  if (FActive) RebuildCustomToolBars();
}

void TMapGUI::RebuildCustomToolBars() {
  for (std::size_t i = FToolBars.size(); i-- > 0;)
    if (dynamic_cast<TTbCustom*>(FToolBars[i])) {
      TMapGUIToolBar* t = FToolBars[i];
      FToolBars.erase(FToolBars.begin() + static_cast<std::ptrdiff_t>(i));
      ForgetDockLine(t);
      FHiddenInRow.erase(t);
      t->Deactivate();
      if (FMain) FMain->removeToolBar(t->ToolBar());
      // The bar's own settings button may have started this edit and still be in its click: the
      // old bar, hidden now, goes from the event loop.
      t->ToolBar()->hide();
      t->ToolBar()->deleteLater();
      t->deleteLater();
    }
  if (!FMain) return;
  std::string error;
  TCustomToolNodes bars = ReadCustomToolBars(FCustomToolBars.Data, &error);
  if (!error.empty()) WriteLog(mtWrn, "Šablonu uživatelských panelů nástrojů nelze přečíst: " + error);
  for (const TCustomToolNode& b : bars) {
    bool taken = false;
    for (auto* t : FToolBars) taken = taken || ToolBarName(t) == b.Name;
    if (taken || b.Name.empty()) {
      // Two bars of one name would share their settings section and their place.
      WriteLog(mtWrn, "Uživatelský panel nástrojů \"" + b.Caption + "\" vynechán: jméno \"" + b.Name +
                          "\" již má jiný panel");
      continue;
    }
    auto* t = new TTbCustom(FMain, [this](const std::string& n) { return FindAction(n); });
    t->Init();
    t->CreateActions(b);
    AddToolBar(t);
    t->UpdateControls();
  }
}

bool TMapGUI::CustomToolBarsEdit() {
  TGuiTemplateCfg edited = FCustomToolBars;
  auto keep = MakeRef<TMapCfgStorage>();
  for (auto* t : CustomToolBarList()) t->SaveConfiguration(keep, ToolBarName(t));
  if (!OnEditCustomToolBars || !OnEditCustomToolBars(edited)) return false;
  FCustomToolBars = edited;
  RebuildCustomToolBars();
  for (auto* t : CustomToolBarList()) {
    t->SetProperties();
    if (keep->KeyExists(ToolBarName(t), "VisibleLabels")) t->LoadConfiguration(keep, ToolBarName(t));
    t->UpdateControls();
  }
  return true;
}

bool TMapGUI::ShortCutsEdit() {
  TGuiTemplateCfg edited = FShortCuts;
  if (!OnEditShortCuts || !OnEditShortCuts(edited)) return false;
  FShortCuts = edited;
  if (FActive) ApplyShortCuts();
  return true;
}

void TMapGUI::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg) {
  if (!Cfg) return;
  FCustomToolBars = LoadGuiTemplateCfg(*Cfg, "CustomToolBars", false);
  FShortCuts = LoadGuiTemplateCfg(*Cfg, "ShortCuts", true);
  FDesktop = Cfg;
  if (!FActive) {
    FPendingCfg = Cfg;
    return;
  }
  ApplyShortCuts();
  RebuildCustomToolBars();
  LoadMainWindow(Cfg);
  LoadToolBars(Cfg);
  LoadToolWindows(Cfg);
  // Each action module keeps its own settings (the vector layer's last SQL query).
  for (auto* m : FModules) m->LoadConfiguration(Cfg, "ActionModules\\Map\\" + ClassNameOf(m));
  ArrangeDocks();
}

void TMapGUI::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg) {
  if (!Cfg) return;
  SaveGuiTemplateCfg(*Cfg, "CustomToolBars", FCustomToolBars);
  SaveGuiTemplateCfg(*Cfg, "ShortCuts", FShortCuts);
  const std::map<TMapGUIToolBar*, TToolBarPlace> places = ToolBarPlaces();
  for (auto* t : FToolBars) {
    const std::string section = "ToolBars\\Map\\" + ToolBarName(t);
    t->SaveConfiguration(Cfg, section);
    // The row and the place in it where the user left a docked toolbar (-1: none to keep).
    const auto p = places.find(t);
    Cfg->WriteInteger(section, "Row", p != places.end() ? p->second.Row : -1);
    Cfg->WriteInteger(section, "Order", p != places.end() ? p->second.Order : 0);
  }
  // A tool window comes back where and as the user left it: closed stays closed.
  for (auto* t : FToolWindows) t->SaveConfiguration(Cfg, ToolWindowSection(t));
  for (auto* m : FModules) m->SaveConfiguration(Cfg, "ActionModules\\Map\\" + ClassNameOf(m));
  SaveMainWindow(Cfg);
  SaveWindows(Cfg);
}

namespace {
constexpr const char* MainWindowSection = "MainWindow\\Map";
}  // namespace

void TMapGUI::LoadToolBars(const Ref<IMapCfgStorage>& Cfg) {
  const TLayingBars laying(FLayingBars);
  // Loading puts each toolbar at the end of its dock, all in one row wider than the window: laid
  // out so, the window grew to that row (and a maximised window was maximised no more). The
  // window's layout waits until the rows are arranged.
  QLayout* layout = FMain ? FMain->layout() : nullptr;
  const bool enabled = layout && layout->isEnabled();
  if (layout) layout->setEnabled(false);
  for (auto* t : FToolBars) t->LoadConfiguration(Cfg, "ToolBars\\Map\\" + ToolBarName(t));
  LoadToolBarPlaces(Cfg);
  ArrangeDocks();
  if (layout) {
    layout->setEnabled(enabled);
    layout->activate();
  }
}

void TMapGUI::LoadToolBarPlaces(const Ref<IMapCfgStorage>& Cfg) {
  FStoredPlaces.clear();
  if (!Cfg) return;
  for (auto* t : FToolBars) {
    const std::string section = "ToolBars\\Map\\" + ToolBarName(t);
    const int row = Cfg->ReadInteger(section, "Row", -1);
    if (row >= 0 && t->ToolBar()->isVisibleTo(FMain)) FStoredPlaces[t] = {row, Cfg->ReadInteger(section, "Order", 0)};
  }
}

void TMapGUI::SaveMainWindow(const Ref<IMapCfgStorage>& Cfg) {
  if (!FMain || !Cfg) return;
  const bool maximized = FMain->windowState() & Qt::WindowMaximized;
  const QRect g = maximized ? FMain->normalGeometry() : FMain->geometry();
  Cfg->WriteBool(MainWindowSection, "Maximized", maximized);
  if (!g.isValid()) return;
  Cfg->WriteInteger(MainWindowSection, "Left", g.x());
  Cfg->WriteInteger(MainWindowSection, "Top", g.y());
  Cfg->WriteInteger(MainWindowSection, "Width", g.width());
  Cfg->WriteInteger(MainWindowSection, "Height", g.height());
}

void TMapGUI::LoadMainWindow(const Ref<IMapCfgStorage>& Cfg) {
  if (!FMain || !Cfg) return;
  QRect normal(Cfg->ReadInteger(MainWindowSection, "Left", 0), Cfg->ReadInteger(MainWindowSection, "Top", 0),
               Cfg->ReadInteger(MainWindowSection, "Width", 0), Cfg->ReadInteger(MainWindowSection, "Height", 0));
  // A place on a screen that is no longer there, or larger than the screen, is brought onto it.
  QScreen* screen = normal.isValid() ? QGuiApplication::screenAt(normal.center()) : nullptr;
  if (!screen) screen = FMain->screen() ? FMain->screen() : QGuiApplication::primaryScreen();
  const QRect a = screen ? screen->availableGeometry() : QRect();
  if (a.isValid() && normal.isValid()) {
    normal.setSize(normal.size().boundedTo(a.size()));
    normal.moveLeft(std::clamp(normal.left(), a.left(), a.right() - normal.width() + 1));
    normal.moveTop(std::clamp(normal.top(), a.top(), a.bottom() - normal.height() + 1));
  }
  // Without a stored state the window is maximised, as the start shows it.
  if (!Cfg->ReadBool(MainWindowSection, "Maximized", true)) {
    FMain->setWindowState(FMain->windowState() & ~Qt::WindowMaximized);
    if (normal.isValid()) FMain->setGeometry(normal);
    return;
  }
  // The toolbars shown next make the window at least as wide as their rows. A window smaller
  // than that, maximised but not yet given the screen by the window manager, grew and was
  // maximised no more (after a restart it came back in its first size with the toolbars over
  // twice the rows). It takes the screen's size before, and is maximised again.
  if (a.isValid() && FMain->width() < a.width() * 9 / 10) {
    const QRect frame = FMain->frameGeometry(), inner = FMain->geometry();
    const int fw = std::max(0, frame.width() - inner.width()), fh = std::max(0, frame.height() - inner.height());
    FMain->setGeometry(a.x() + fw / 2, a.y() + fh - fw / 2, a.width() - fw, a.height() - fh);
  }
  FMain->setWindowState(FMain->windowState() | Qt::WindowMaximized);
}

std::string TMapGUI::ToolWindowSection(TMapToolWindow* Window) {
  return std::string("ToolWins\\Map\\") + Window->ClassName();
}

void TMapGUI::LoadToolWindows(const Ref<IMapCfgStorage>& Cfg) {
  // A window never stored keeps what it set up for the first start.
  for (auto* t : FToolWindows)
    if (Cfg->KeyExists(ToolWindowSection(t), "Visible")) t->LoadConfiguration(Cfg, ToolWindowSection(t));
}

TMapGUIToolBar* TMapGUI::FindToolBar(const char* ClassName) {
  TMapGUIToolBar* found = nullptr;
  for (auto* t : FToolBars)
    if (std::string(t->ClassName()) == ClassName) found = t;
  return found;
}

void TMapGUI::RefreshControls() { RunControlsPass(TControlsPass::Refresh); }

void TMapGUI::UpdateControls() { RunControlsPass(TControlsPass::Update); }

void TMapGUI::RunControlsPass(TControlsPass Pass) {
  if (FControlsBusy) {
    // Asked from inside a pass: a command's update may start the default mode, and that start
    // (its work entry on the vector layer, its repaint) asks for the controls again before the
    // dispatcher holds the mode; a nested pass would see no mode and start another, without end.
    if (Pass > FControlsPending) FControlsPending = Pass;
    return;
  }
  FControlsBusy = true;
  struct TDone {
    bool& Busy;
    ~TDone() { Busy = false; }
  } done{FControlsBusy};
  // What was asked meanwhile runs after the pass, on the state it left; a pass that keeps asking
  // for another is cut after a few rounds rather than run forever.
  for (int round = 0; round < 4 && Pass != TControlsPass::None; ++round) {
    FControlsPending = TControlsPass::None;
    if (Pass == TControlsPass::Refresh)
      DoRefreshControls();
    else
      DoUpdateControls();
    Pass = FControlsPending;
  }
  FControlsPending = TControlsPass::None;
}

void TMapGUI::DoRefreshControls() {
  for (auto* m : FModules) m->RefreshCfg();
  for (auto* t : FToolBars) t->RefreshCfg();
  for (auto* t : FToolWindows) t->RefreshCfg();
  DoUpdateControls();
}

void TMapGUI::ShowDependedTools(TOperatingModeType Mode) {
  // The toolbars first, then the tool windows: a mode's toolbar (its fields, its accept and
  // cancel buttons) is told and shown as the mode starts, as its tool windows are.
  for (auto* t : FToolBars)
    if (t->DependentModes() & ModeBit(Mode)) {
      t->ActivateDependentMode();
      if (t->AutoShow() && t->ToolBar()) t->ToolBar()->show();
    }
  for (auto* t : FToolWindows)
    if (t->DependentModes() & ModeBit(Mode)) {
      if (t->AutoShow() && t->ToolWin()) t->ToolWin()->show();
      t->ActivateDependentMode();
    }
}

void TMapGUI::HideDependedTools(TOperatingModeType Mode) {
  for (auto* t : FToolBars)
    if (t->DependentModes() & ModeBit(Mode)) {
      t->DeactivateDependentMode();
      if (t->AutoHide() && t->ToolBar()) t->ToolBar()->hide();
    }
  for (auto* t : FToolWindows)
    if (t->DependentModes() & ModeBit(Mode)) {
      t->DeactivateDependentMode();
      if (t->AutoHide() && t->ToolWin()) t->ToolWin()->hide();
    }
}

void TMapGUI::DoUpdateControls() {
  FollowViewScale();
  for (auto* m : FModules) m->UpdateActions();
  for (auto* t : FToolBars) t->UpdateControls();
  for (auto* t : FToolWindows) t->UpdateControls();
}

void TMapGUI::FollowViewScale() {
  // The view toolbar's scale and rotation boxes show the scale and rotation of the active map
  // window, from its first view on: every view change ends in an update of the controls. A scale
  // or rotation the user picks there is applied to the view at once, which the box then shows
  // again.
  auto* view = dynamic_cast<TTBView*>(FindToolBar(TTBView::StaticClassName));
  IMapWindow* w = Active();
  if (!view || !w || !w->GetProjection()->Assigned()) return;
  const double scale = w->GetProjection()->Scale();
  if (scale > 0 && ScaleToText(scale) != ScaleToText(view->Scale())) view->SetScale(scale);
  const float rotation = static_cast<float>(w->GetProjection()->Rotation());
  const double turn = NormalizeAngle(rotation - view->Rotation());
  if (turn > 1e-6 && turn < TwoPi - 1e-6) view->SetRotation(rotation);
}

void TMapGUI::RefreshRights(const Ref<IRightsMgr>& Rights) {
  FRights = Rights;
  for (auto* m : FModules) m->RefreshRights(Rights);
  for (auto* t : FToolBars) t->RefreshRights();
  if (auto* menu = MainMenuBar()) menu->RefreshCfg();
}

namespace {
// The action modules' registration contract over a plain adder.
class TGuiRightsAdder : public virtual IRightsReg, public virtual TInterfacedObject {
public:
  explicit TGuiRightsAdder(const TMapGUIToolBar::TRightAdder& Add) : FAdd(Add) {}
  void RegisterRight(const std::string& KeyPath, const std::string& CaptionPath, TSystemGroup Group) override {
    FAdd(KeyPath, CaptionPath, Group);
  }

private:
  const TMapGUIToolBar::TRightAdder& FAdd;
};
}  // namespace

void TMapGUI::RegisterRights(const TMapGUIToolBar::TRightAdder& Add) {
  if (!Add) return;
  for (auto* t : FToolBars) t->RegisterRights(Add);
  auto reg = MakeRef<TGuiRightsAdder>(Add);
  for (auto* m : FModules) m->RegisterRights(reg);
}

void TMapGUI::RefreshCfg() { RefreshControls(); }

void TMapGUI::CreateMenuVisibilityItems(QMenu* Menu) {
  for (auto* t : FToolBars) {
    QAction* a = t->ToolBar()->toggleViewAction();
    a->setText(t->ToolBar()->windowTitle());
    Menu->addAction(a);
  }
  // The tool windows (the overview, the process control) are shown and hidden the same way.
  for (auto* t : FToolWindows)
    if (QDockWidget* d = t->ToolWin()) {
      QAction* a = d->toggleViewAction();
      a->setText(d->windowTitle());
      Menu->addAction(a);
    }
}

void TMapGUI::StatusMessage(const std::string& Text) {
  if (FMain) FMain->StatusMessage(Text);
}

QMenu* TMapGUI::MainMenu(const std::string& Name) {
  auto* m = MainMenuBar();
  if (!m) return nullptr;
  auto item = m->GetItem(Name);
  if (!item) return nullptr;
  // While the toolbars and tool windows are made, the menu is not built yet (an entry without
  // items has no submenu) and its build would drop anything put into a submenu as it stands:
  // what they add is collected and becomes entries of the menu's tree before the build.
  if (!FMenuAdopted) {
    QPointer<QMenu>& collector = FMenuCollectors[Name];
    if (!collector) collector = new QMenu(FMain);
    return collector;
  }
  return item->Menu();
}

void TMapGUI::AdoptMenuAdditions() {
  FMenuAdopted = true;
  auto* m = MainMenuBar();
  for (auto& [name, collector] : FMenuCollectors) {
    if (!collector) continue;
    Ref<TMapMenuItem> item = m ? m->GetItem(name) : nullptr;
    for (QAction* a : collector->actions()) {
      if (!item || a->isSeparator()) continue;
      std::string tag = a->objectName().toStdString();
      if (tag.rfind("A_", 0) == 0) tag.erase(0, 2);
      bool present = false;
      for (int i = 0; i < item->ItemCount(); ++i) present = present || item->GetItem(i)->Action() == a;
      if (!present) item->Add(mikItem, tag, -1)->SetAction(a);
    }
    delete collector.data();
  }
  FMenuCollectors.clear();
}

int TMapGUI::Count() {
  int n = 0;
  for (auto& w : FWindows)
    if (w) ++n;
  return n;
}

IMapWindow* TMapGUI::Window(int WinID) {
  if (WinID < 0 || WinID >= MaxMapWindows) return nullptr;
  return FWindows[WinID].data();
}

void TMapGUI::SetWindow(int WinID, IMapWindow* Window) {
  if (WinID < 0 || WinID >= MaxMapWindows) return;
  FWindows[WinID] = Window ? dynamic_cast<TMapWindow*>(Window) : nullptr;
}

IMapWindow* TMapGUI::Active() {
  if (!FMain) return nullptr;
  QMdiSubWindow* sub = FMain->MdiArea()->activeSubWindow();
  if (!sub) sub = FMain->MdiArea()->currentSubWindow();
  return sub ? dynamic_cast<TMapWindow*>(sub->widget()) : nullptr;
}

void TMapGUI::SetActive(int WinID) {
  TMapWindow* w = WinID >= 0 && WinID < MaxMapWindows ? FWindows[WinID].data() : nullptr;
  if (!w || !FMain) return;
  for (QMdiSubWindow* sub : FMain->MdiArea()->subWindowList())
    if (sub->widget() == w) FMain->MdiArea()->setActiveSubWindow(sub);
}

Ref<IMapCfgStorage> TMapGUI::CurrentStore() const {
  Ref<IMapInterface> reg = MapInterface();
  Ref<ICfgMgr> cfg = reg ? reg->Cfg() : nullptr;
  return cfg ? cfg->Dyn() : nullptr;
}

TMapWindow* TMapGUI::OpenWindow(int WinID, bool SetProjection, const TMapRectF* InitRect) {
  if (!FMain || WinID < 0 || WinID >= MaxMapWindows || FWindows[WinID]) return nullptr;
  auto* w = new TMapWindow(WinID);
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->setObjectName(QStringLiteral("MapWindow%1").arg(WinID + 1));
  FWindows[WinID] = w;
  QMdiSubWindow* sub = FMain->MdiArea()->addSubWindow(w);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->setWindowTitle(QString::fromStdString(w->GetCaption()));
  sub->setWindowIcon(CommandIcon("TMapWindow"));  // not the style's own (Qt's logo)
  sub->show();
  Tile();
  FMain->MdiArea()->setActiveSubWindow(sub);
  // The view the window had last (or the working area); its size is final only once tiled.
  w->LoadConfiguration(CurrentStore(), SetProjection, InitRect);
  w->RefreshCfg();
  return w;
}

IMapWindow* TMapGUI::NewWindow(bool WithView) {
  for (int i = 0; i < MaxMapWindows; ++i)
    if (!FWindows[i]) return OpenWindow(i, WithView, nullptr);
  return nullptr;
}

void TMapGUI::SetInitRect(const TMapRectF& Rect) { FInitRect = Rect; }

void TMapGUI::LoadWindows(const Ref<IMapCfgStorage>& Cfg) {
  auto empty = [](const TMapRectF& R) {
    return std::abs(R.P1.Y) < 0.0001 && std::abs(R.P1.X) < 0.0001 && std::abs(R.P2.Y) < 0.0001 &&
           std::abs(R.P2.X) < 0.0001;
  };
  for (int i = 0; i < MaxMapWindows && Cfg; ++i) {
    if (!Cfg->ReadBool("Windows\\" + std::to_string(i), "Visible", false)) continue;
    // Only the first window opened takes the initial view.
    if (empty(FInitRect)) {
      OpenWindow(i, true, nullptr);
    } else {
      TMapRectF r = FInitRect;
      FInitRect = {};
      OpenWindow(i, true, &r);
    }
  }
  const int active = Cfg ? Cfg->ReadInteger("Windows", "Active", 0) : 0;
  if (active >= 0 && active < MaxMapWindows && FWindows[active]) {
    SetActive(active);
    FWindows[active]->SetFocus();
  }
  if (Count() == 0) NewWindow(true);
}

void TMapGUI::SaveWindows(const Ref<IMapCfgStorage>& Cfg) {
  if (!Cfg) return;
  for (int i = 0; i < MaxMapWindows; ++i) {
    Cfg->WriteBool("Windows\\" + std::to_string(i), "Visible", FWindows[i] != nullptr);
    if (FWindows[i]) FWindows[i]->SaveConfiguration(Cfg);
  }
  IMapWindow* a = Active();
  Cfg->WriteInteger("Windows", "Active", a ? a->FetchWinID() : 0);
}

void TMapGUI::RedrawModes() {
  for (auto& w : FWindows)
    if (w) w->RedrawModes();
}

void TMapGUI::CloseAll() {
  if (!FMain) return;
  for (QMdiSubWindow* sub : FMain->MdiArea()->subWindowList()) {
    sub->close();
    delete sub;
  }
  for (auto& w : FWindows) w = nullptr;
}

void TMapGUI::Tile() {
  if (!FMain) return;
  auto subs = FMain->MdiArea()->subWindowList();
  int n = static_cast<int>(subs.size());
  if (n == 0) return;
  // Two windows side by side, three or four in a grid of two columns.
  int cols = n == 1 ? 1 : 2;
  int rows = (n + cols - 1) / cols;
  QSize area = FMain->MdiArea()->viewport()->size();
  int w = area.width() / cols, h = area.height() / rows;
  for (int i = 0; i < n; ++i) {
    int r = i / cols, c = i % cols;
    // The last of an odd count takes the whole row.
    int width = (i == n - 1 && c == 0) ? area.width() : w;
    subs[i]->showNormal();
    subs[i]->setGeometry(c * w, r * h, width, h);
  }
  FTiledArea = area;
  FTiled.clear();
  for (QMdiSubWindow* sub : subs) FTiled.emplace_back(sub, sub->geometry());
}

void TMapGUI::FollowClientSize() {
  if (!FMain || FTiled.empty()) return;
  const QSize area = FMain->MdiArea()->viewport()->size();
  if (area == FTiledArea || area.isEmpty()) return;
  const auto subs = FMain->MdiArea()->subWindowList();
  if (subs.size() != static_cast<qsizetype>(FTiled.size())) return;
  for (const auto& [sub, geometry] : FTiled)
    if (!sub || !subs.contains(sub.data()) || sub->geometry() != geometry || sub->isMaximized() || sub->isMinimized())
      return;
  Tile();
}

void TMapGUI::TileSideBySide() {
  if (!FMain) return;
  auto subs = FMain->MdiArea()->subWindowList();
  const int n = static_cast<int>(subs.size());
  if (n == 0) return;
  const QSize area = FMain->MdiArea()->viewport()->size();
  for (int i = 0; i < n; ++i) {
    const int x0 = area.width() * i / n, x1 = area.width() * (i + 1) / n;
    subs[i]->showNormal();
    subs[i]->setGeometry(x0, 0, x1 - x0, area.height());
  }
}

void TMapGUI::TileOneUnderAnother() {
  if (!FMain) return;
  auto subs = FMain->MdiArea()->subWindowList();
  const int n = static_cast<int>(subs.size());
  if (n == 0) return;
  const QSize area = FMain->MdiArea()->viewport()->size();
  for (int i = 0; i < n; ++i) {
    const int y0 = area.height() * i / n, y1 = area.height() * (i + 1) / n;
    subs[i]->showNormal();
    subs[i]->setGeometry(0, y0, area.width(), y1 - y0);
  }
}

void TMapGUI::Cascade() {
  if (FMain) FMain->MdiArea()->cascadeSubWindows();
}

}  // namespace korvi
