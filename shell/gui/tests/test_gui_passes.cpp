// The GUI manager's passes over its controls, the entries toolbars and tool windows put into the
// main menu before it is built, and the keys of commands that a user's choice takes over.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QToolBar>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "mapview/MapGUIToolBar.h"
#include "mapview/MapGUIToolWindow.h"
#include "shell/gui/MapGUI.h"
#include "shell/gui/MapMain.h"
#include "shell/gui/MapMenu.h"
#include "shell/gui/R_ShortCuts.h"
#include "ui/I_MapCfg.h"
#include "ui/T_xForm.h"

using namespace korvi;

namespace {

// A stand-in of the command that starts the default mode on its update: while nothing runs it
// starts the mode, and the start (its work entry, its repaint) asks the GUI manager for a refresh
// before the mode counts as running, as the dispatcher's start does.
class TStarterModule : public TMapActionModule {
public:
  TStarterModule(QObject* Owner, TMapGUI* Gui) : TMapActionModule(Owner), FGui(Gui) {}
  void UpdateActions() override {
    ++Updates;
    ++FDepth;
    Deepest = std::max(Deepest, FDepth);
    if (!Running && Deepest < 50) {
      ++Starts;
      FGui->RefreshControls();  // the start asks for the controls while it is under way
      Running = true;
    }
    --FDepth;
  }
  void RefreshCfg() override { ++Refreshes; }
  int Updates = 0, Refreshes = 0, Starts = 0, Deepest = 0;
  bool Running = false;

private:
  TMapGUI* FGui;
  int FDepth = 0;
};

struct TDesk {
  TMapMainForm Main;
  Ref<TMapGUI> Gui;
  TDesk() {
    Main.resize(900, 600);
    Gui = MakeRef<TMapGUI>(&Main);
    Gui->RegisterToolBar(TTbMainMenu::StaticClassName, [](QWidget* o) { return new TTbMainMenu(o); });
  }
  ~TDesk() { Gui->FreeTools(); }
};

TEST(GuiPasses, ARefreshAskedInsideAPassRunsOnceAfterItAndNeverNested) {
  struct TCase {
    const char* Name;
    bool Refresh;  // the outer pass: a refresh, else an update
  };
  for (const TCase& c : {TCase{"refresh", true}, TCase{"update", false}}) {
    SCOPED_TRACE(c.Name);
    TDesk desk;
    TStarterModule* starter = nullptr;
    desk.Gui->RegisterActionModule("TStarterModule", [&](QObject* o) {
      starter = new TStarterModule(o, desk.Gui.get());
      starter->Running = true;  // nothing starts while the manager activates
      return starter;
    });
    desk.Gui->Activate();
    ASSERT_NE(starter, nullptr);
    starter->Running = false;
    starter->Updates = starter->Refreshes = starter->Deepest = 0;
    if (c.Refresh)
      desk.Gui->RefreshControls();
    else
      desk.Gui->UpdateControls();
    EXPECT_EQ(starter->Starts, 1);
    EXPECT_EQ(starter->Deepest, 1) << "a pass ran inside a pass";
    // The pass, then the refresh the start asked for, on the state it left.
    EXPECT_EQ(starter->Updates, 2);
    EXPECT_EQ(starter->Refreshes, c.Refresh ? 2 : 1);
    // Nothing is left pending: the next pass is a plain one.
    desk.Gui->UpdateControls();
    EXPECT_EQ(starter->Updates, 3);
    EXPECT_EQ(starter->Starts, 1);
  }
}

// A toolbar and a tool window that put their mode commands into "Režimy" as they are set up,
// when the menu has not been built yet.
class TModeBar : public TMapGUIToolBar {
public:
  TModeBar(QWidget* Owner, TMapGUI* Gui) : TMapGUIToolBar(Owner), FGui(Gui) {}
  const char* ClassName() const override { return "TModeBar"; }
  void DoOnCreate() override {
    for (const char* name : {"A_Zoom", "A_Move"}) {
      auto* a = new QAction(QString::fromLatin1(name), this);
      a->setObjectName(name);
      TBActions.push_back(a);
      ToolBar()->addAction(a);
    }
  }
  void SetProperties() override {
    TMapGUIToolBar::SetProperties();
    if (QMenu* modes = FGui->MainMenu("OperatingModesMnu"))
      for (QAction* a : TBActions) modes->addAction(a);
  }

private:
  TMapGUI* FGui;
};

class TModeWindow : public TMapToolWindow {
public:
  TModeWindow(QMainWindow* Owner, TMapGUI* Gui) : TMapToolWindow(Owner), FGui(Gui) {}
  const char* ClassName() const override { return "TModeWindow"; }
  void DoOnCreate() override {
    Ident = new QAction(QStringLiteral("Identifikace"), this);
    Ident->setObjectName("A_Ident");
    Ident->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    TWActions.push_back(Ident);
  }
  void SetProperties() override {
    TMapToolWindow::SetProperties();
    if (QMenu* modes = FGui->MainMenu("OperatingModesMnu")) modes->addAction(Ident);
  }
  QAction* Ident = nullptr;

private:
  TMapGUI* FGui;
};

class TKernelLike : public TMapActionModule {
public:
  TKernelLike(QObject* Owner, TMapGUI* Gui) : TMapActionModule(Owner), FGui(Gui) {
    Cancel = AddAction("A_CancelMode", "Přerušit režim");
    Measure = AddAction("A_MeasureDistance", "Měření");
    Measure->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    NewWindow = AddAction("A_NewWindow", "Nové okno");
    NewWindow->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  }
  void Activate() override {
    Ref<TMapMenuItem> modes = FGui->MainMenuBar()->GetItem("OperatingModesMnu");
    modes->Add(mikSeparator, "", -1);
    modes->Add(mikItem, "CancelMode", -1)->SetAction(Cancel);
  }
  QAction* Cancel;
  QAction* Measure;
  QAction* NewWindow;

private:
  TMapGUI* FGui;
};

TEST(GuiPasses, WhatToolsPutIntoTheMenuBeforeItIsBuiltBecomesEntriesOfItsTree) {
  TDesk desk;
  TMapGUI* g = desk.Gui.get();
  TModeWindow* window = nullptr;
  desk.Gui->RegisterToolBar("TModeBar", [g](QWidget* o) { return new TModeBar(o, g); });
  desk.Gui->RegisterToolWindow("TModeWindow", [g, &window](QMainWindow* o) -> TMapToolWindow* {
    return window = new TModeWindow(o, g);
  });
  desk.Gui->RegisterActionModule("TKernelLike", [g](QObject* o) { return new TKernelLike(o, g); });
  desk.Gui->Activate();
  ASSERT_NE(window, nullptr);
  std::vector<std::string> tags;
  for (auto& c : desk.Gui->MainMenuBar()->GetItem("OperatingModesMnu")->SortedItems())
    tags.push_back(c->Kind() == mikSeparator ? "-" : c->TagName());
  // The tools' entries first, in their order, then the module's.
  EXPECT_EQ(tags, (std::vector<std::string>{"Zoom", "Move", "Ident", "-", "CancelMode"}));
  // Built and built again, the menu shows them.
  for (int build = 0; build < 2; ++build) {
    SCOPED_TRACE(build);
    QMenu* modes = desk.Gui->MainMenu("OperatingModesMnu");
    ASSERT_NE(modes, nullptr);
    std::vector<std::string> shown;
    for (QAction* a : modes->actions()) shown.push_back(a->isSeparator() ? "-" : a->objectName().toStdString());
    EXPECT_EQ(shown, (std::vector<std::string>{"A_Zoom", "A_Move", "A_Ident", "-", "A_CancelMode"}));
    desk.Gui->MainMenuBar()->Build();
  }
  // The tool window's command is in the table of keys and toolbars, its key the default.
  bool listed = false;
  for (QAction* a : desk.Gui->RegisteredActions()) listed = listed || a == window->Ident;
  EXPECT_TRUE(listed);
  EXPECT_EQ(desk.Gui->DefaultShortCut("A_Ident"), scCtrl | 'I');
}

TEST(GuiPasses, AKeyTheUserGivesToACommandIsTakenFromTheCommandThatHadItByDefault) {
  TDesk desk;
  TKernelLike* k = nullptr;
  TMapGUI* g = desk.Gui.get();
  desk.Gui->RegisterActionModule("TKernelLike", [g, &k](QObject* o) { return k = new TKernelLike(o, g); });
  desk.Gui->Activate();
  ASSERT_NE(k, nullptr);
  struct TCase {
    const char* Name;
    std::string Template;
    QKeySequence Measure, NewWindow;
  };
  const std::string ctrlM = std::to_string(scCtrl | 'M');
  const TCase cases[] = {
      {"defaults", "", QKeySequence(Qt::CTRL | Qt::Key_M), QKeySequence(Qt::CTRL | Qt::Key_N)},
      {"the user's Ctrl+M for a new window", "<ShortCuts><A_NewWindow>" + ctrlM + "</A_NewWindow></ShortCuts>",
       QKeySequence(), QKeySequence(Qt::CTRL | Qt::Key_M)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    desk.Gui->SetShortCutsTemplate(c.Template);
    EXPECT_EQ(k->Measure->shortcut(), c.Measure);
    EXPECT_EQ(k->NewWindow->shortcut(), c.NewWindow);
    // The stored template holds the user's choices only, never the key that yielded.
    TShortCutArray back = ApplyShortCutsTemplate(desk.Gui->ShortCutsTemplate(), {"A_MeasureDistance", "A_NewWindow"},
                                                 TDefaultShortCuts{});
    TShortCutArray given = ApplyShortCutsTemplate(c.Template, {"A_MeasureDistance", "A_NewWindow"}, TDefaultShortCuts{});
    EXPECT_EQ(back, given);
  }
}

}  // namespace

// A tool window shown at the first start.
class TShownWindow : public TMapToolWindow {
public:
  using TMapToolWindow::TMapToolWindow;
  const char* ClassName() const override { return "TShownWindow"; }
  void SetProperties() override {
    TMapToolWindow::SetProperties();
    DefaultVisible = true;
  }
};

TEST(GuiPasses, AToolWindowComesBackAsTheUserLeftItClosedStaysClosed) {
  auto cfg = MakeRef<TMemCfgStorage>();
  // One session over the store: the window as it comes, what the user does, then the store saved.
  auto session = [&](const std::function<void(TShownWindow&)>& User) {
    TDesk desk;
    desk.Main.show();
    TShownWindow* window = nullptr;
    desk.Gui->RegisterToolWindow("TShownWindow", [&](QMainWindow* o) -> TMapToolWindow* {
      return window = new TShownWindow(o);
    });
    desk.Gui->LoadConfiguration(cfg);  // before Activate, as the log-in does
    desk.Gui->Activate();
    ASSERT_NE(window, nullptr);
    User(*window);
    desk.Gui->SaveConfiguration(cfg);
  };
  session([](TShownWindow& W) {
    EXPECT_TRUE(W.ToolWin()->isVisible()) << "the first start shows it";
    W.ToolWin()->close();
  });
  EXPECT_FALSE(cfg->ReadBool("ToolWins\\Map\\TShownWindow", "Visible", true));
  session([](TShownWindow& W) {
    EXPECT_FALSE(W.ToolWin()->isVisible()) << "closed stays closed";
    W.ToolWin()->show();
    W.ToolWin()->move(40, 30);
  });
  session([](TShownWindow& W) {
    EXPECT_TRUE(W.ToolWin()->isVisible()) << "shown when it was left shown";
    EXPECT_EQ(W.ToolWin()->pos(), QPoint(40, 30)) << "where it was left";
  });
}

namespace {

// A toolbar of named buttons, as wide as its captions make it.
class TWideBar : public TMapGUIToolBar {
public:
  TWideBar(QWidget* Owner, std::string Name, int Buttons, int Row = 0, bool Hidden = false)
      : TMapGUIToolBar(Owner), FName(std::move(Name)), FButtons(Buttons), FRow(Row), FHiddenAtStart(Hidden) {}
  const char* ClassName() const override { return FName.c_str(); }
  void DoOnCreate() override {
    for (int i = 0; i < FButtons; ++i) ToolBar()->addAction(QString::fromStdString(FName + " tlačítko " + std::to_string(i)));
  }
  void SetProperties() override {
    TMapGUIToolBar::SetProperties();
    SetDockPlace(0, FRow);
    // A bar of a row (the fixture's rows) shows from the start, as the program's toolbars do,
    // unless it is one the user shows from "Zobrazit" when he needs it.
    if (FRow > 0) SetDefaultVisible(!FHiddenAtStart);
  }

private:
  std::string FName;
  int FButtons;
  int FRow;
  bool FHiddenAtStart;
};

// The rows of the top dock: the toolbars' names by their row, in order along it.
std::vector<std::vector<std::string>> TopRows(TMapMainForm& Main, const std::vector<TWideBar*>& Bars) {
  std::map<int, std::map<int, std::string>> rows;
  for (TWideBar* b : Bars)
    if (b->ToolBar()->isVisibleTo(&Main)) rows[b->ToolBar()->y()][b->ToolBar()->x()] = b->ClassName();
  std::vector<std::vector<std::string>> out;
  for (const auto& [y, row] : rows) {
    out.emplace_back();
    for (const auto& [x, name] : row) out.back().push_back(name);
  }
  return out;
}

}  // namespace

TEST(GuiPasses, TheToolbarRowsAndTheMainWindowComeBackAsTheUserLeftThem) {
  auto cfg = MakeRef<TMemCfgStorage>();
  using TRows = std::vector<std::vector<std::string>>;
  // One session over the store: the desk as it comes, what the user does, then the store saved.
  auto session = [&](const std::function<void(TDesk&, std::vector<TWideBar*>&)>& User) {
    TDesk desk;
    desk.Main.show();
    std::vector<TWideBar*> bars;
    for (const char* name : {"TBarA", "TBarB", "TBarC"})
      desk.Gui->RegisterToolBar(name, [&bars, name](QWidget* o) {
        auto* b = new TWideBar(o, name, 4);
        bars.push_back(b);
        return b;
      });
    desk.Gui->LoadConfiguration(cfg);  // before Activate, as the log-in does
    desk.Gui->Activate();
    QApplication::processEvents();
    ASSERT_EQ(bars.size(), 3u);
    User(desk, bars);
    desk.Gui->SaveConfiguration(cfg);
  };
  // The user has the three toolbars shown.
  for (const char* name : {"TBarA", "TBarB", "TBarC"}) cfg->WriteBool(std::string("ToolBars\\Map\\") + name, "Visible", true);
  TRows packed, left;
  session([&](TDesk& D, std::vector<TWideBar*>& Bars) {
    packed = TopRows(D.Main, Bars);
    // Each toolbar is wider than a third of the window: the first start gives each a row.
    const int third = D.Main.width() / 3;
    for (TWideBar* b : Bars) ASSERT_GT(b->ToolBar()->sizeHint().width(), third) << "the fixture's toolbars are too narrow";
    EXPECT_EQ(packed, (TRows{{"TBarA"}, {"TBarB"}, {"TBarC"}}));
    // The user puts B and C into one row (they shrink behind their arrows) and maximises.
    D.Main.removeToolBar(Bars[2]->ToolBar());
    D.Main.insertToolBar(Bars[1]->ToolBar(), Bars[2]->ToolBar());
    Bars[2]->ToolBar()->show();
    D.Main.removeToolBar(Bars[1]->ToolBar());
    D.Main.addToolBar(Qt::TopToolBarArea, Bars[1]->ToolBar());
    Bars[1]->ToolBar()->show();
    QApplication::processEvents();
    left = TopRows(D.Main, Bars);
    ASSERT_EQ(left.size(), 2u) << "the fixture's move made no row of two";
    D.Main.showMaximized();
    QApplication::processEvents();
  });
  session([&](TDesk& D, std::vector<TWideBar*>& Bars) {
    EXPECT_EQ(TopRows(D.Main, Bars), left) << "the rows the user left";
    EXPECT_TRUE(D.Main.windowState() & Qt::WindowMaximized) << "maximised as it was left";
    D.Main.showNormal();
    D.Main.setGeometry(50, 60, 700, 500);
    QApplication::processEvents();
  });
  EXPECT_FALSE(cfg->ReadBool("MainWindow\\Map", "Maximized", true));
  session([&](TDesk& D, std::vector<TWideBar*>&) {
    EXPECT_FALSE(D.Main.windowState() & Qt::WindowMaximized) << "not maximised when it was left so";
    EXPECT_EQ(D.Main.geometry(), QRect(50, 60, 700, 500)) << "its place and size";
  });
}

namespace {

struct TBarSpec {
  const char* Name;
  int Buttons;
  int Row;
  bool Hidden = false;  // hidden until shown
};

// A desk with the given toolbars registered in their order after the main menu, shown (as wide as
// asked, else the desk's width).
struct TRowDesk : TDesk {
  std::vector<TWideBar*> Bars;
  explicit TRowDesk(const std::vector<TBarSpec>& Specs, const Ref<IMapCfgStorage>& Cfg = nullptr, int Width = 0) {
    if (Width > 0) Main.resize(Width, Main.height());
    Main.show();
    for (const TBarSpec& b : Specs)
      Gui->RegisterToolBar(b.Name, [this, b](QWidget* o) {
        auto* t = new TWideBar(o, b.Name, b.Buttons, b.Row, b.Hidden);
        Bars.push_back(t);
        return t;
      });
    if (Cfg) Gui->LoadConfiguration(Cfg);
    Gui->Activate();
    QApplication::processEvents();
  }
  int MapTop() const { return Main.MdiArea()->mapTo(&Main, QPoint(0, 0)).y(); }
  TWideBar* Bar(const std::string& Name) const {
    for (TWideBar* b : Bars)
      if (Name == b->ClassName()) return b;
    return nullptr;
  }
};

}  // namespace

// A toolbar registered after the toolbars of a later row goes into the row its DockRow names
// (into a row of its own under that row when it does not fit there): the map windows stay where
// the other toolbars put them, also when the window grows and the rows are laid out again.
TEST(GuiPasses, AToolbarRegisteredLateGoesIntoItsOwnRowAndTheMapDoesNotMove) {
  using TRows = std::vector<std::vector<std::string>>;
  struct TCase {
    const char* Name;
    std::vector<TBarSpec> Bars;  // the last one registers late
    TRows Expected;
    bool MapStays;  // the map window stays where it is without the late toolbar
  };
  const std::vector<TCase> cases = {
      {"fits beside the view toolbar",
       {{"TView", 1, 1}, {"TLevels", 1, 3}, {"TLate", 1, 1}},
       {{"TView", "TLate"}, {"TLevels"}},
       true},
      {"beside two rows of its own row",
       {{"TView", 4, 1}, {"TViewMore", 4, 1}, {"TLevels", 1, 3}, {"TLate", 1, 1}},
       {{"TView"}, {"TViewMore", "TLate"}, {"TLevels"}},
       true},
      {"too wide for the view row",
       {{"TView", 4, 1}, {"TLevels", 1, 3}, {"TLate", 6, 1}},
       {{"TView"}, {"TLate"}, {"TLevels"}},
       false},
      {"a later row after the rows there are",
       {{"TView", 1, 1}, {"TLevels", 1, 3}, {"TLate", 1, 5}},
       {{"TView"}, {"TLevels"}, {"TLate"}},
       false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<TBarSpec> early(c.Bars.begin(), c.Bars.end() - 1);
    TRowDesk without(early);
    TRowDesk desk(c.Bars);
    ASSERT_EQ(desk.Bars.size(), c.Bars.size());
    EXPECT_EQ(TopRows(desk.Main, desk.Bars), c.Expected);
    if (c.MapStays) {
      EXPECT_EQ(desk.MapTop(), without.MapTop()) << "the map window moved";
    }
    // The window grows: the rows are laid out again, by the same rule.
    desk.Main.resize(desk.Main.width() + 40, desk.Main.height());
    QApplication::processEvents();
    EXPECT_EQ(TopRows(desk.Main, desk.Bars), c.Expected) << "after the window grew";
  }
}

// The rows the user left come back as he left them, the late toolbar among them.
TEST(GuiPasses, AToolbarRegisteredLateComesBackWhereTheUserLeftIt) {
  auto cfg = MakeRef<TMemCfgStorage>();
  const std::vector<TBarSpec> bars = {{"TView", 1, 1}, {"TLevels", 1, 3}, {"TLate", 1, 1}};
  std::vector<std::vector<std::string>> left;
  {
    TRowDesk desk(bars, cfg);
    ASSERT_EQ(desk.Bars.size(), 3u);
    // The user moves the late toolbar beside the levels.
    QToolBar* late = desk.Bars[2]->ToolBar();
    desk.Main.removeToolBar(late);
    desk.Main.insertToolBar(desk.Bars[1]->ToolBar(), late);
    late->show();
    QApplication::processEvents();
    left = TopRows(desk.Main, desk.Bars);
    ASSERT_EQ(left, (std::vector<std::vector<std::string>>{{"TView"}, {"TLate", "TLevels"}})) << "the fixture's move";
    desk.Gui->SaveConfiguration(cfg);
  }
  TRowDesk desk(bars, cfg);
  EXPECT_EQ(TopRows(desk.Main, desk.Bars), left);
}

namespace {

// What of the shown toolbars of the top dock cannot be reached: one whose buttons are behind its
// extension arrow, one that reaches out of the main window or lies over another.
std::vector<std::string> UnreachableBars(TMapMainForm& Main, const std::vector<TWideBar*>& Bars) {
  std::vector<std::string> out;
  std::vector<TWideBar*> shown;
  for (TWideBar* b : Bars)
    if (b->ToolBar()->isVisibleTo(&Main)) shown.push_back(b);
  for (TWideBar* b : shown) {
    QToolBar* t = b->ToolBar();
    const std::string name = b->ClassName();
    // One wider than the window alone is behind its arrow in any row.
    const bool tooWide = t->sizeHint().width() > Main.width();
    auto* arrow = t->findChild<QWidget*>(QStringLiteral("qt_toolbar_ext_button"));
    if (!tooWide && arrow && arrow->isVisible()) out.push_back(name + ": behind its extension arrow");
    if (!tooWide && t->width() < t->sizeHint().width()) out.push_back(name + ": narrower than its buttons");
    if (!Main.rect().contains(t->geometry())) out.push_back(name + ": out of the main window");
    for (TWideBar* o : shown)
      if (o != b && o->ToolBar()->geometry().intersects(t->geometry())) out.push_back(name + ": over " + o->ClassName());
  }
  return out;
}

}  // namespace

// A toolbar hidden at the start and shown later (by the user from "Zobrazit", or by the program)
// goes into its row when it fits there at its real width, else into a row of its own after it:
// never behind the extension arrow of a full row. The rows of the other toolbars stay as they were.
TEST(GuiPasses, AHiddenToolbarShownLaterIsWhollyVisible) {
  using TRows = std::vector<std::vector<std::string>>;
  struct TCase {
    const char* Name;
    std::vector<TBarSpec> Bars;  // "TLate" starts hidden
    bool FullLevels;              // the window only as wide as the level toolbar and a little more
    TRows Before, After;
    TRows Laid = {};  // the rows laid out again, when they differ from After
  };
  const std::vector<TCase> cases = {
      {"the last row is full",
       {{"TView", 1, 1}, {"TLevels", 6, 3}, {"TLate", 3, 3, true}},
       true,
       {{"TView"}, {"TLevels"}},
       {{"TView"}, {"TLevels"}, {"TLate"}}},
      {"a full row before a later one",
       {{"TView", 1, 1}, {"TLevels", 6, 3}, {"TMore", 1, 5}, {"TLate", 3, 3, true}},
       true,
       {{"TView"}, {"TLevels"}, {"TMore"}},
       {{"TView"}, {"TLevels"}, {"TLate"}, {"TMore"}}},
      {"registered first, its row full later",
       {{"TView", 1, 1}, {"TLate", 3, 3, true}, {"TLevels", 6, 3}},
       true,
       {{"TView"}, {"TLevels"}},
       {{"TView"}, {"TLevels"}, {"TLate"}},
       // laid out again in the order they registered
       {{"TView"}, {"TLate"}, {"TLevels"}}},
      {"room in its row",
       {{"TView", 1, 1}, {"TLevels", 1, 3}, {"TLate", 1, 3, true}},
       false,
       {{"TView"}, {"TLevels"}},
       {{"TView"}, {"TLevels", "TLate"}}},
      {"room in an earlier row",
       {{"TView", 1, 1}, {"TLevels", 1, 3}, {"TMore", 1, 5}, {"TLate", 1, 1, true}},
       false,
       {{"TView"}, {"TLevels"}, {"TMore"}},
       {{"TView", "TLate"}, {"TLevels"}, {"TMore"}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    int width = 0;
    if (c.FullLevels) {
      // The window takes the level toolbar and less than the late one beside it.
      TRowDesk probe(c.Bars);
      const int levels = probe.Bar("TLevels")->ToolBar()->sizeHint().width();
      const int late = probe.Bar("TLate")->ToolBar()->sizeHint().width();
      width = levels + 4 + late / 2;
      ASSERT_LT(levels + 4, probe.Main.width()) << "the fixture's level toolbar is too wide";
    }
    TRowDesk desk(c.Bars, nullptr, width);
    ASSERT_EQ(desk.Bars.size(), c.Bars.size());
    TWideBar* late = desk.Bar("TLate");
    ASSERT_FALSE(late->ToolBar()->isVisibleTo(&desk.Main));
    EXPECT_EQ(TopRows(desk.Main, desk.Bars), c.Before);
    const QRect levels = desk.Bar("TLevels")->ToolBar()->geometry();
    const QRect view = desk.Bar("TView")->ToolBar()->geometry();
    // The user shows it from "Zobrazit".
    late->ToolBar()->toggleViewAction()->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(late->ToolBar()->isVisibleTo(&desk.Main));
    EXPECT_EQ(TopRows(desk.Main, desk.Bars), c.After);
    EXPECT_EQ(UnreachableBars(desk.Main, desk.Bars), std::vector<std::string>{});
    EXPECT_EQ(desk.Bar("TView")->ToolBar()->geometry().topLeft(), view.topLeft()) << "the view row moved";
    EXPECT_EQ(desk.Bar("TLevels")->ToolBar()->geometry().topLeft(), levels.topLeft()) << "the level row moved";
    // Hidden and shown again (the program's way): the same rows.
    late->ToolBar()->hide();
    QApplication::processEvents();
    EXPECT_EQ(TopRows(desk.Main, desk.Bars), c.Before) << "hidden again";
    late->ToolBar()->show();
    QApplication::processEvents();
    EXPECT_EQ(TopRows(desk.Main, desk.Bars), c.After) << "shown again";
    EXPECT_EQ(UnreachableBars(desk.Main, desk.Bars), std::vector<std::string>{}) << "shown again";
    // The window grows a little and the rows are laid out again by their rule, the shown toolbar
    // at its real width.
    desk.Main.resize(desk.Main.width() + 2, desk.Main.height());
    QApplication::processEvents();
    EXPECT_EQ(TopRows(desk.Main, desk.Bars), c.Laid.empty() ? c.After : c.Laid) << "laid out again";
    EXPECT_EQ(UnreachableBars(desk.Main, desk.Bars), std::vector<std::string>{}) << "laid out again";
  }
}

// The program's order: a toolbar of a later row wider than the window (always behind its arrow)
// registered after the hidden level toolbar shares its row; the level toolbar shown as a level
// opens gets a row of its own under it, and a hidden toolbar of the same row shown after that comes
// under the level toolbar, which stays where it is.
TEST(GuiPasses, ToolbarsShownOneAfterAnotherBesideATooWideOneComeUnderIt) {
  TRowDesk desk({{"TView", 1, 1}, {"TLevels", 4, 3, true}, {"TWide", 40, 3}, {"TLate", 2, 3, true}});
  ASSERT_EQ(desk.Bars.size(), 4u);
  ASSERT_GT(desk.Bar("TWide")->ToolBar()->sizeHint().width(), desk.Main.width()) << "the fixture's wide toolbar fits";
  using TRows = std::vector<std::vector<std::string>>;
  EXPECT_EQ(TopRows(desk.Main, desk.Bars), (TRows{{"TView"}, {"TWide"}}));
  const int wideTop = desk.Bar("TWide")->ToolBar()->y();
  desk.Bar("TLevels")->ToolBar()->show();  // a level opens
  QApplication::processEvents();
  EXPECT_EQ(TopRows(desk.Main, desk.Bars), (TRows{{"TView"}, {"TWide"}, {"TLevels"}}));
  EXPECT_EQ(UnreachableBars(desk.Main, desk.Bars), std::vector<std::string>{});
  const int levelsTop = desk.Bar("TLevels")->ToolBar()->y();
  desk.Bar("TLate")->ToolBar()->toggleViewAction()->trigger();  // the user's "Zobrazit"
  QApplication::processEvents();
  EXPECT_EQ(TopRows(desk.Main, desk.Bars), (TRows{{"TView"}, {"TWide"}, {"TLevels"}, {"TLate"}}));
  EXPECT_EQ(UnreachableBars(desk.Main, desk.Bars), std::vector<std::string>{});
  EXPECT_EQ(desk.Bar("TWide")->ToolBar()->y(), wideTop);
  EXPECT_EQ(desk.Bar("TLevels")->ToolBar()->y(), levelsTop) << "the level toolbar moved";
}
