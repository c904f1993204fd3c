// The object tools toolbar over a test double of the application interface and the real
// dispatcher: which entries of the action table become actions, buttons, menu items and popup
// items; how every action is enabled, checked and explained; starting and ending actions; the
// submenus; the definition editor; and the key that the table gives to two actions.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

#include "layers/grf/appinterface/tests/AppTestKit.h"
#include "mapview/tests/ViewTestKit.h"
#include "modes/M_OMD.h"
#include "modes/T_OperatingMode.h"
#include "modes/edit/Tb_ObjectTools.h"

namespace korvi {
namespace {

// The application interface as the toolbar asks it.
class TToolsApp : public apptest::TTestApp {
public:
  using apptest::TTestApp::TTestApp;
  bool ActionExists(TDBAction A) override { return !Missing.count(A) && !DbActionDef(A).Name.empty(); }
  bool GetActionPermited(TDBAction A) override { return !Forbidden.count(A); }
  bool AcceptAction(TDBAction A, std::string& Reason) override {
    Asked.insert(A);
    auto it = Refused.find(A);
    if (it == Refused.end()) return true;
    Reason = it->second;
    return false;
  }
  void ActionExecute(TDBAction A) override { Executed.push_back(A); }
  std::set<int> Missing, Forbidden, Asked;
  std::map<int, std::string> Refused;
  std::vector<TDBAction> Executed;
};

class TToolsLayer : public virtual ILayerGRF, public virtual TInterfacedObject {
public:
  std::string ObjectName(const Ref<IGrfObject>&) override { return {}; }
  void GetDrawCfg(const std::string&, const TJivFullName&, TGrfDrawCfg&) override {}
  Ref<ILayerGrfCfg> Cfg() override { return nullptr; }
  Ref<IGrfAppInterface> App() override { return AppD; }
  Ref<TToolsApp> AppD;
};

class TToolsLayers : public virtual ILayerMgr, public virtual TInterfacedObject {
public:
  Ref<ILayerComm> GetLayer(TLayerType) override { return Layer; }
  Ref<ILayerGRF> Grf() override { return Layer; }
  Ref<TToolsLayer> Layer;
};

class TToolsRegistry : public TMapViewMgrsSlots, public virtual IMapObjServices {
public:
  Ref<ILayerMgr> Layers() override { return LayerMgr; }
  Ref<IPaintMgr> Paint() override { return nullptr; }
  Ref<IGRFCache> GRFCache() override { return nullptr; }
  Ref<ISysAdminMgr> SysAdmin() override { return nullptr; }
  Ref<IProcessControlMgr> ProcessControl() override { return FProcess; }
  Ref<ILayerMgr> LayerMgr;
};

// A mode started by an action; it refuses to end while told to.
class TActionMode : public TOperatingMode {
public:
  using TOperatingMode::TOperatingMode;
  bool CanFinish() override { return !Stubborn(); }
  static bool& Stubborn() {
    static bool s = false;
    return s;
  }
};

class ObjectTools : public viewkit::TViewFixture {
protected:
  Ref<TMapViewMgrsSlots> NewRegistry() override {
    Reg2 = MakeRef<TToolsRegistry>();
    return Reg2;
  }
  void SetUp() override {
    TViewFixture::SetUp();
    ResetDbActionDefs();
    App = MakeRef<TToolsApp>(MakeRef<apptest::TEnvDouble>());
    auto layer = MakeRef<TToolsLayer>();
    layer->AppD = App;
    auto layers = MakeRef<TToolsLayers>();
    layers->Layer = layer;
    Reg2->LayerMgr = layers;
    Reg->FOMD = Dispatcher = MakeRef<TMapOMD>();
    for (TOperatingModeType m : {omEditLine, omEditArea, omGrfTran, omZoom, omGrfSelect})
      Dispatcher->RegisterMode(m, ModeClass<TActionMode>("TActionMode"));
    TActionMode::Stubborn() = false;
    Tools = new TTbObjectTool(Main.get());
    Tools->Init();
    Gui->ToolBars.push_back(Tools);
    Tools->SetProperties();
    Tools->RefreshRights();
  }
  void TearDown() override {
    TActionMode::Stubborn() = false;
    Dispatcher->ModesDeactivate(~TOperatingModeTypes{0});
    Gui->ToolBars.clear();
    delete Tools;
    Reg->FOMD = nullptr;
    Dispatcher = nullptr;
    ObjectToolHooks() = {};
    ResetDbActionDefs();
    TViewFixture::TearDown();
  }

  // The names of the non-separator actions of a widget, and its separators.
  static std::vector<std::string> Names(QWidget* W) {
    std::vector<std::string> r;
    for (QAction* a : W->actions())
      if (!a->isSeparator()) r.push_back(a->objectName().toStdString());
    return r;
  }
  static int Separators(QWidget* W) {
    const QList<QAction*> actions = W->actions();
    return static_cast<int>(std::count_if(actions.begin(), actions.end(), [](QAction* a) { return a->isSeparator(); }));
  }
  static bool Holds(const std::vector<std::string>& Names, const std::string& Name) {
    return std::find(Names.begin(), Names.end(), Name) != Names.end();
  }
  QMenu* ObjectMenu() { return Gui->MainMenu("ObjectActionsMnu"); }
  QAction* A(TDBAction Action) { return Tools->DbAction(Action); }
  std::vector<std::string> PopupNames() {
    Tools->ActionsMenuPopup(10, 10);
    std::vector<std::string> r = Names(Tools->ActionPopupMenu());
    Tools->ActionPopupMenu()->hide();
    return r;
  }

  Ref<TToolsRegistry> Reg2;
  Ref<TToolsApp> App;
  Ref<TMapOMD> Dispatcher;
  TTbObjectTool* Tools = nullptr;
};

// --- what the table makes -----------------------------------------------------------------------

TEST_F(ObjectTools, TheDefaultTableGivesButtonsMenuItemsAndPopupItems) {
  EXPECT_EQ(Tools->ToolBar()->windowTitle().toStdString(), "Nástroje objektu");
  EXPECT_EQ(Tools->CurrentDock(), 2) << "docked on the left";
  EXPECT_TRUE(Tools->DefaultVisible());
  EXPECT_EQ(Names(Tools->ToolBar()).size(), 42u);
  EXPECT_EQ(Separators(Tools->ToolBar()), 4) << "one between groups, none before the first button";
  EXPECT_EQ(Names(ObjectMenu()).size(), 41u);
  EXPECT_EQ(Separators(ObjectMenu()), 4) << "none before the application's own actions";
  EXPECT_EQ(PopupNames().size(), 45u);

  struct TCase {
    TDBAction Action;
    bool Exists, Button, MenuItem, Popup;
  };
  const std::vector<TCase> cases = {
      {dbaCreate, true, true, true, true},        {dbaPresetCreate, false, false, false, false},
      {dbaDropper, true, true, true, false},      {dbaCut, true, false, false, true},
      {dbaCopy, true, false, false, true},        {dbaAppPaste, true, false, false, true},
      {dbaGrfPaste, true, false, false, true},    {dbaDelete, true, true, false, true},
      {dbaExternalDbShow, true, true, true, true}, {dbaReport, true, true, true, true},
      {dbaAppImport, false, false, false, false}, {dbaDgnExport, false, false, false, false},
      {dbaEditREM, true, true, true, true},       {dbaApp1, false, false, false, false},
  };
  const std::vector<std::string> bar = Names(Tools->ToolBar()), menu = Names(ObjectMenu()), popup = PopupNames();
  for (const TCase& c : cases) {
    const std::string name = DbActionDef(c.Action).Name;
    SCOPED_TRACE(name.empty() ? std::to_string(c.Action) : name);
    EXPECT_EQ(A(c.Action) != nullptr, c.Exists);
    EXPECT_EQ(Holds(bar, name), c.Button);
    EXPECT_EQ(Holds(menu, name), c.MenuItem);
    EXPECT_EQ(Holds(popup, name), c.Popup);
    if (c.Exists) {
      EXPECT_EQ(MapActions()->Find(name), A(c.Action)) << "registered for the other toolbars to bind";
      EXPECT_EQ(A(c.Action)->text().toStdString(), DbActionDef(c.Action).Caption);
    }
  }
  // The order of the toolbar is the table's.
  std::vector<int> order;
  for (QAction* a : Tools->ToolBar()->actions())
    if (!a->isSeparator()) order.push_back(a->data().toInt());
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

TEST_F(ObjectTools, AnApplicationActionAndAnAbsentOneChangeWhatIsBuilt) {
  DbActionDef(dbaApp1) = DbActionDef(dbaInfo);
  DbActionDef(dbaApp1).Name = "A_App1";
  DbActionDef(dbaApp1).Caption = "Pasport stromu";
  App->Missing = {dbaGroup};
  Tools->BuildActions();
  EXPECT_TRUE(A(dbaApp1));
  EXPECT_FALSE(A(dbaGroup));
  EXPECT_EQ(Names(Tools->ToolBar()).size(), 42u);
  EXPECT_EQ(Separators(Tools->ToolBar()), 5) << "a group's separator stays without its first action";
  EXPECT_EQ(Separators(ObjectMenu()), 4) << "the menu loses the group's one and gains the application's";
  EXPECT_TRUE(Holds(Names(ObjectMenu()), "A_App1"));
}

// --- enabled, checked, explained --------------------------------------------------------------

TEST_F(ObjectTools, EveryActionIsEnabledAndExplainedAsTheApplicationAnswers) {
  // Every third action is refused with its own reason; every seventh is not the user's right.
  for (int j = 1; j < DbActionCount; ++j) {
    if (j % 3 == 0) App->Refused[j] = "důvod " + std::to_string(j);
    if (j % 7 == 0) App->Forbidden.insert(j);
  }
  Tools->RefreshRights();
  App->Asked.clear();
  Tools->UpdateControls();
  int checked = 0;
  for (int j = 0; j < DbActionCount; ++j) {
    QAction* a = A(static_cast<TDBAction>(j));
    if (!a) continue;
    ++checked;
    const TDbActionRec& def = DbActionDef(static_cast<TDBAction>(j));
    SCOPED_TRACE(def.Name);
    const bool visible = j % 7 != 0, accepted = j % 3 != 0;
    EXPECT_EQ(a->isVisible(), visible);
    EXPECT_EQ(a->isEnabled(), visible && accepted);
    EXPECT_EQ(App->Asked.count(j) > 0, visible) << "an invisible action is not asked";
    EXPECT_FALSE(a->isChecked());
    EXPECT_EQ(a->property("ImageIndex").toInt(), def.Icon);
    if (visible) {
      // The status bar gets the marked hint with the reason; the tooltip shows it as text.
      const std::string reason = accepted ? std::string() : "důvod " + std::to_string(j);
      EXPECT_EQ(a->statusTip().toStdString(), "%LOGTEXT:" + reason + "\\" + def.Caption);
      EXPECT_EQ(a->toolTip().toStdString(),
                "<b>" + std::string(def.Caption) + "</b>" + (accepted ? std::string() : "<br>" + reason));
    }
  }
  EXPECT_EQ(checked, 46);
}

TEST_F(ObjectTools, TheActiveActionIsCheckedWithItsRunningPictureAndEndHint) {
  App->Refused = {{dbaGrfEdit, "nic nevybráno"}, {dbaTran, "nic nevybráno"}};
  struct TCase {
    const char* Name;
    std::vector<std::pair<TOperatingModeType, TDBAction>> Modes;  // bottom first
    TDBAction Checked;
    std::map<TDBAction, bool> Enabled;
  };
  const std::vector<TCase> cases = {
      {"nothing runs", {}, dbaNone, {{dbaGrfEdit, false}, {dbaTran, false}}},
      {"editing runs", {{omEditLine, dbaGrfEdit}}, dbaGrfEdit, {{dbaGrfEdit, true}, {dbaTran, false}}},
      {"a plain mode above does not change the active action",
       {{omEditLine, dbaGrfEdit}, {omZoom, ModeNoAction}}, dbaGrfEdit, {{dbaGrfEdit, true}}},
      {"another action's mode above takes over",
       {{omEditLine, dbaGrfEdit}, {omGrfTran, dbaTran}}, dbaTran, {{dbaGrfEdit, false}, {dbaTran, true}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Dispatcher->ModesDeactivate(~TOperatingModeTypes{0});
    for (const auto& [mode, action] : c.Modes) ASSERT_TRUE(Dispatcher->ModeActivate(mode, action));
    Tools->UpdateControls();
    for (int j = 0; j < DbActionCount; ++j)
      if (QAction* a = A(static_cast<TDBAction>(j))) {
        const TDbActionRec& def = DbActionDef(static_cast<TDBAction>(j));
        const bool active = j == c.Checked;
        EXPECT_EQ(a->isChecked(), active) << def.Name;
        EXPECT_EQ(a->property("ImageIndex").toInt(), active ? def.IconCheck : def.Icon) << def.Name;
        if (active) {
          EXPECT_EQ(a->toolTip().toStdString(), def.Caption + " - ukončit");
        }
      }
    for (const auto& [action, enabled] : c.Enabled) EXPECT_EQ(A(action)->isEnabled(), enabled) << int(action);
  }
}

TEST_F(ObjectTools, InTheDefinitionEditorTheEditorDecidesAndRuns) {
  App->Forbidden = {dbaCreate, dbaTran};
  Gui->DefinitionKind = 2;
  std::vector<TDBAction> run;
  ObjectToolHooks().DefinitionAcceptAction = [](TDBAction A, std::string& Reason) {
    Reason = "jen v mapě";
    return A == dbaCreate || A == dbaTran;
  };
  ObjectToolHooks().DefinitionExecuteAction = [&](TDBAction A) { run.push_back(A); };
  Tools->BuildActions();
  Tools->RefreshRights();
  Tools->UpdateControls();
  // Only the graphic actions exist there, whatever the application offers in the main map.
  std::vector<int> built;
  for (int j = 0; j < DbActionCount; ++j)
    if (QAction* a = A(static_cast<TDBAction>(j))) {
      built.push_back(j);
      EXPECT_TRUE(a->isVisible()) << j;
      EXPECT_EQ(a->isEnabled(), j == dbaCreate || j == dbaTran) << j;
    }
  std::vector<int> graphic;
  for (TDBAction g : {dbaCreate, dbaDropper, dbaGrfEdit, dbaDuplicate, dbaTran, dbaAlign})
    if (App->ActionExists(g)) graphic.push_back(g);
  std::sort(graphic.begin(), graphic.end());
  EXPECT_EQ(built, graphic);
  EXPECT_GT(graphic.size(), 3u);
  App->Asked.clear();
  A(dbaCreate)->trigger();
  EXPECT_EQ(run, std::vector<TDBAction>{dbaCreate});
  EXPECT_TRUE(App->Executed.empty());
  EXPECT_TRUE(App->Asked.empty()) << "the application is not asked in the editor";
}

// --- starting and ending ------------------------------------------------------------------------

TEST_F(ObjectTools, ChoosingAnActionStartsItOrEndsItsModes) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<TOperatingModeType, TDBAction>> Modes;
    TDBAction Chosen;
    bool Stubborn;
    std::vector<TDBAction> Executed;
    TOperatingModeTypes Left;
  };
  const std::vector<TCase> cases = {
      {"an action that does not run starts", {}, dbaTran, false, {dbaTran}, 0},
      {"the active action ends its mode", {{omEditLine, dbaGrfEdit}}, dbaGrfEdit, false, {}, 0},
      {"a running action under others ends them and its own",
       {{omGrfSelect, ModeNoAction}, {omEditLine, dbaGrfEdit}, {omGrfTran, dbaTran}, {omZoom, ModeNoAction}},
       dbaGrfEdit, false, {}, ModeBit(omGrfSelect)},
      {"a mode that refuses to end stops the ending",
       {{omEditLine, dbaGrfEdit}, {omGrfTran, dbaTran}}, dbaGrfEdit, true, {},
       ModeBit(omEditLine) | ModeBit(omGrfTran)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TActionMode::Stubborn() = false;
    Dispatcher->ModesDeactivate(~TOperatingModeTypes{0});
    for (const auto& [mode, action] : c.Modes) ASSERT_TRUE(Dispatcher->ModeActivate(mode, action));
    App->Executed.clear();
    TActionMode::Stubborn() = c.Stubborn;
    Tools->UpdateControls();
    A(c.Chosen)->trigger();
    TActionMode::Stubborn() = false;
    EXPECT_EQ(App->Executed, c.Executed);
    EXPECT_EQ(Dispatcher->RunningModes(), c.Left);
  }
}

TEST_F(ObjectTools, AClickOnAButtonStartsItsAction) {
  Main->show();
  Tools->ToolBar()->show();
  QApplication::processEvents();
  struct TCase {
    TDBAction Action;
    bool Refused;
    std::vector<TDBAction> Executed;
  };
  for (const TCase& c : std::vector<TCase>{{dbaTran, false, {dbaTran}}, {dbaInfo, true, {}}, {dbaCreate, false, {dbaCreate}}}) {
    SCOPED_TRACE(DbActionDef(c.Action).Name);
    App->Refused.clear();
    if (c.Refused) App->Refused[c.Action] = "ne";
    Tools->UpdateControls();
    App->Executed.clear();
    auto* button = qobject_cast<QToolButton*>(Tools->ToolBar()->widgetForAction(A(c.Action)));
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(App->Executed, c.Executed);
  }
}

TEST_F(ObjectTools, SubmenusAreFilledByTheLayerAsTheyOpen) {
  int external = 0, reports = 0;
  ObjectToolHooks().ExternalDbPopup = [&](QMenu* M) {
    ++external;
    M->addAction("Stromy - pasport");
  };
  ObjectToolHooks().ReportPopup = [&](QMenu* M) {
    ++reports;
    M->addAction("Karta stromu");
  };
  struct TCase {
    TDBAction Action;
    int External, Reports;
  };
  for (const TCase& c : std::vector<TCase>{{dbaExternalDbShow, 1, 0}, {dbaReport, 0, 1}}) {
    external = reports = 0;
    QMenu* sub = A(c.Action)->menu();
    ASSERT_TRUE(sub) << int(c.Action);
    sub->clear();
    Tools->ActionPopup(c.Action, sub);
    EXPECT_EQ(external, c.External);
    EXPECT_EQ(reports, c.Reports);
    EXPECT_EQ(sub->actions().size(), 1);
  }
  QMenu other;
  Tools->ActionPopup(dbaInfo, &other);
  EXPECT_TRUE(other.actions().isEmpty()) << "no other action has a submenu to fill";
}

TEST_F(ObjectTools, APopupWithoutAnEnabledActionSaysSo) {
  for (int j = 1; j < DbActionCount; ++j) App->Refused[j] = "ne";
  Tools->ActionsMenuPopup(5, 5);
  QMenu* menu = Tools->ActionPopupMenu();
  EXPECT_EQ(Separators(menu), 5);
  std::vector<QAction*> items;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) items.push_back(a);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]->text().toStdString(), "Nenalezena žádná akce");
  EXPECT_FALSE(items[0]->isEnabled());
  menu->hide();
}

TEST_F(ObjectTools, TheMainMenuBringsTheStatesUpToDateAsItOpens) {
  App->Refused[dbaInfo] = "nejdřív vyberte objekt";
  Tools->UpdateControls();
  ASSERT_FALSE(A(dbaInfo)->isEnabled());
  App->Refused.clear();
  emit ObjectMenu()->aboutToShow();
  EXPECT_TRUE(A(dbaInfo)->isEnabled());
}

// --- the key of two actions ---------------------------------------------------------------------

TEST_F(ObjectTools, TheKeyOfTwoActionsFiresTheFirstEnabledInTableOrder) {
  ASSERT_EQ(Tools->SharedKeys().size(), 1u);
  const auto& [key, actions] = *Tools->SharedKeys().begin();
  EXPECT_EQ(actions, (std::vector<TDBAction>{dbaRdnConnect, dbaSituation}));
  EXPECT_TRUE(A(dbaRdnConnect)->shortcut().isEmpty()) << "Qt would fire neither of the pair";
  EXPECT_EQ(A(dbaCreate)->shortcut(), QKeySequence("Ctrl+O")) << "a key of one action stays Qt's";
  struct TCase {
    const char* Name;
    std::set<int> Refused;
    std::vector<TDBAction> Executed;
  };
  const std::vector<TCase> cases = {
      {"both enabled: the first", {}, {dbaRdnConnect}},
      {"the first refused: the second", {dbaRdnConnect}, {dbaSituation}},
      {"the second refused: the first", {dbaSituation}, {dbaRdnConnect}},
      {"both refused: none", {dbaRdnConnect, dbaSituation}, {}},
  };
  const QKeySequence seq = QKeySequence::fromString(QString::fromStdString(key), QKeySequence::PortableText);
  EXPECT_EQ(seq, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    App->Refused.clear();
    for (int r : c.Refused) App->Refused[r] = "ne";
    App->Executed.clear();
    EXPECT_EQ(Tools->DispatchKey(seq), !c.Executed.empty());
    EXPECT_EQ(App->Executed, c.Executed);
  }
  // A rights' refusal hides the first; the key goes to the second.
  App->Refused.clear();
  App->Forbidden = {dbaRdnConnect};
  Tools->RefreshRights();
  App->Executed.clear();
  Tools->DispatchKey(seq);
  EXPECT_EQ(App->Executed, std::vector<TDBAction>{dbaSituation});
}

TEST_F(ObjectTools, TheKeyPressedInTheMainWindowReachesTheDispatcher) {
  Main->show();
  QApplication::setActiveWindow(Main.get());
  Main->activateWindow();
  QApplication::processEvents();
  if (QApplication::activeWindow() != Main.get()) GTEST_SKIP() << "the platform activates no window";
  App->Refused = {{dbaRdnConnect, "ne"}};
  QKeyEvent press(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  QApplication::sendEvent(Main.get(), &press);
  QApplication::sendEvent(Main.get(), &release);
  QApplication::processEvents();
  EXPECT_EQ(App->Executed, std::vector<TDBAction>{dbaSituation});
}

}  // namespace
}  // namespace korvi
