// The operating modes in the running program, offscreen on a fresh data folder: the
// identification that the program starts by itself works on the vector layer's work stack, the
// menu "Režimy" offers the modes in their groups, and real mouse, wheel and key events drive the
// view modes, the right-button snaps and measuring over a graphic file of fixture objects.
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
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

#include "base/R_GlobalFlags.h"
#include "cmake/ProgramPaths.h"
#include "greenery/Korvi_MapLogin.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "mapview/I_MapViewMgrs.h"
#include "mapview/T_MapWindow.h"
#include "layers/grf/S_GRFCache.h"
#include "modes/O_Measure.h"
#include "modes/Tw_PrecisionInput.h"
#include "base/R_CoordText.h"
#include <QLineEdit>
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "base/R_Geom.h"
#include "modes/O_CutOut.h"
#include "modes/O_Ident.h"
#include "modes/Tb_CutOut.h"
#include "layers/grf/I_SelectFile.h"
#include "layers/grf/admin/S_CutOutFile.h"
#include "ui/R_Msg.h"
#include <numbers>
#include "modes/Tw_Ident.h"
#include "ui/crTreeView.h"
#include "shell/gui/MapGUI.h"
#include "shell/gui/MapMain.h"
#include "shell/gui/MapMenu.h"
#include "shell/korvi/tests/ProgramTestKit.h"
#include "shell/korvi/tests/ServerProcessKit.h"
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
  // Where the program logs in: the embedded default of the fresh data folder.
  virtual void Connect() {}
  void SetUp() override {
    TFreshProgram::SetUp();
    Connect();
    if (HasFatalFailure() || IsSkipped()) return;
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
  // The managers go with the program's finalization, in its order: a GUI manager kept by the test
  // until after it would close map windows of a main window already gone.
  void TearDown() override {
    Layer = nullptr;
    Gui = nullptr;
    Reg = nullptr;
    TFreshProgram::TearDown();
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

// The first start: the log-in creates the default file before any default mode starts, so the
// program settles in the selection (the identification chosen for want of a file used to stay,
// with a work entry of no file that hid the register's lists). The identification the user then
// starts opens its work entry on the vector layer once, which asks the controls to be refreshed
// while the mode is being made; a refresh inside that refresh used to see no mode and start
// another identification, without end. A log-out ends the mode with its entry and leaves no hook
// to the layer behind.
TEST_F(ModesInProgram, TheIdentificationStartsOnceOnTheLayersWorkStackAndEndsWithTheLogOut) {
  ASSERT_TRUE(Gui);
  ASSERT_NE(Layer, nullptr);
  Ref<IMapOMD> omd = ViewOMD();
  ASSERT_TRUE(omd);
  ASSERT_TRUE(programtest::RunUntil([&] { return omd->ActiveMode() == omGrfSelect; }))
      << "the first start settles in the selection";
  EXPECT_EQ(WorkNames(Layer), (std::vector<std::string>{"select"}));
  Gui->FindAction("A_Ident")->trigger();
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
  // The vector layer's selection mode comes first, then the log-in's modes.
  EXPECT_EQ(shown, (std::vector<std::string>{"A_GrfSelectMode", "A_Zoom", "A_Move", "A_MeasureDistance", "A_Print",
                                             "Geodetic", "FollowContour", "A_Ident", "-", "A_ShiftMode",
                                             "A_CancelMode", "A_AcceptMode", "A_ClearMode"}));
  // The entries are nodes of the menu's tree: a new build keeps them.
  Gui->MainMenuBar()->Build();
  modes = Gui->MainMenu("OperatingModesMnu");
  ASSERT_NE(modes, nullptr);
  int kept = 0;
  for (QAction* a : modes->actions())
    for (const char* name : {"A_Zoom", "A_Move", "A_MeasureDistance", "FollowContour", "A_Ident"})
      kept += a->objectName() == name;
  EXPECT_EQ(kept, 5);

  Ref<IMapOMD> omd = ViewOMD();
  ASSERT_TRUE(omd);
  auto entry = [&](const char* Name) -> QAction* {
    for (QAction* m : modes->actions())
      if (m->objectName() == Name) return m;
    return nullptr;
  };
  // The identification's entry makes it the running mode, whichever base mode ran before.
  ASSERT_NE(entry("A_Ident"), nullptr);
  if (omd->ActiveMode() != omIdent) entry("A_Ident")->trigger();
  ASSERT_EQ(omd->ActiveMode(), omIdent);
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
  // The print of the map (its application module is on by default) starts and ends the same way.
  ASSERT_NE(entry("A_Print"), nullptr);
  entry("A_Print")->trigger();
  EXPECT_EQ(omd->ActiveMode(), omPrint);
  entry("A_Print")->trigger();
  EXPECT_NE(omd->ActiveMode(), omPrint);
  // The geodetic constructions run over the measuring: the entry starts the circles' one and ends
  // it again.
  entry("A_MeasureDistance")->trigger();
  ASSERT_NE(entry("Geodetic"), nullptr);
  EXPECT_EQ(entry("Geodetic")->text().toStdString(), "Průnik dvou kružnic");
  Gui->UpdateControls();
  ASSERT_TRUE(entry("Geodetic")->isEnabled());
  entry("Geodetic")->trigger();
  EXPECT_EQ(omd->ActiveMode(), omGeodetic);
  EXPECT_TRUE(omd->GetIsRunning(omMeasureDistance));
  entry("Geodetic")->trigger();
  EXPECT_EQ(omd->ActiveMode(), omMeasureDistance);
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
      {"A_Print", "Režimy\\Tisk"},                  {"A_PrintAccept", "Režimy\\Tisk"},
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

// --- a sitting of real mouse, wheel and key events in the map window ------------------------------

constexpr double CY = 740000, CX = 1045000;  // the view's centre, national grid metres

// An L-shaped line, a square area that the line's first leg crosses, and a lone point.
const std::vector<TMapCoordF> LineAt = {{CY - 20, CX - 10}, {CY + 20, CX - 10}, {CY + 20, CX + 10}};
const std::vector<TMapCoordF> AreaAt = {{CY - 10, CX - 20}, {CY + 10, CX - 20}, {CY + 10, CX}, {CY - 10, CX}};
const TMapCoordF PointAt{CY + 30, CX + 20};

void Mouse(QWidget* W, QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Held,
           Qt::KeyboardModifiers Keys = Qt::NoModifier) {
  QMouseEvent e(Type, QPointF(At), W->mapToGlobal(QPointF(At)), Button, Held, Keys);
  QApplication::sendEvent(W, &e);
}

void Click(QWidget* W, QPoint At, Qt::MouseButton Button = Qt::LeftButton) {
  Mouse(W, QEvent::MouseMove, At, Qt::NoButton, Qt::NoButton);
  Mouse(W, QEvent::MouseButtonPress, At, Button, Button);
  Mouse(W, QEvent::MouseButtonRelease, At, Button, Qt::NoButton);
}

void Drag(QWidget* W, QPoint From, QPoint To, Qt::MouseButton Button = Qt::LeftButton) {
  Mouse(W, QEvent::MouseMove, From, Qt::NoButton, Qt::NoButton);
  Mouse(W, QEvent::MouseButtonPress, From, Button, Button);
  for (int i = 1; i <= 4; ++i) Mouse(W, QEvent::MouseMove, From + (To - From) * i / 4, Qt::NoButton, Button);
  Mouse(W, QEvent::MouseButtonRelease, To, Button, Qt::NoButton);
}

class ModesSitting : public ModesInProgram {
protected:
  void SetUp() override {
    ModesInProgram::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_TRUE(Gui);
    ASSERT_NE(Layer, nullptr);
    {
      // Written through the file's own handle, which is released before anything draws: the
      // layer's reading sees the records once the writer is gone.
      Ref<IGrfFile> f = Layer->ActiveFile(false);
      ASSERT_TRUE(f);
      Ref<INVLevels> levels = QueryInterface<INVLevels>(f->ObjectRead(TGrfIdt::Make(128, 0, 0, 0)));
      ASSERT_TRUE(levels);
      levels->AddLevel(1, "Stromy");
      ASSERT_TRUE(f->ObjectWrite(levels, true));
      auto line = MakeRef<TObjLine>();
      line->SetElementCount(1);
      line->SetElementCoords(0, LineAt);
      line->SetIdt(TGrfIdt::Make(2, 1, 0, 1));
      auto area = MakeRef<tObjArea>();
      area->SetElementCount(1);
      area->SetElementCoords(0, AreaAt);
      area->SetIdt(TGrfIdt::Make(3, 1, 0, 2));
      auto point = MakeRef<TObjPoint>();
      point->SetOrigin(PointAt);
      point->SetIdt(TGrfIdt::Make(1, 1, 0, 3));
      for (Ref<IGrfObject> o : {Ref<IGrfObject>(line), Ref<IGrfObject>(area), Ref<IGrfObject>(point)})
        ASSERT_TRUE(f->ObjectInsert(o, true));
    }
    Reg->As<IGrfObjectCache>(msGRFCache)->Clear();
    Ref<IGrfFileCfg> fc = Layer->GrfCfg()->GetFileCfg(0);
    fc->Update();
    TGrfObjectCfg oc = fc->ObjectCfg();
    oc.ShowUnknownPointDef = true;  // the lone point has no symbol: its mark is drawn
    fc->SetObjectCfg(oc);
    Main = MapMainForm();
    Main->resize(1200, 800);
    Main->show();
    QApplication::setActiveWindow(Main);
    W = Gui->MapWindows()->Active();
    ASSERT_NE(W, nullptr);
    Map = W->Widget();
    Map->setFocus();
    Pr = W->GetProjection();
    View(500);
    Omd = ViewOMD();
    ASSERT_TRUE(Omd);
  }
  void View(double Scale, float Rotation = 0) {
    Pr->SetProjection(96, TMapCoordF{CY, CX}, Scale, Rotation);
    W->RedrawMap();
    QApplication::processEvents();
  }
  QPoint At(const TMapCoordF& P) { return Pr->TransformR2W(P); }
  void Key(Qt::Key K, Qt::KeyboardModifiers M = Qt::NoModifier) { QTest::keyClick(Map, K, M); }
  Ref<IOMMeasureDistance> Measure() { return QueryInterface<IOMMeasureDistance>(Omd->GetRunningMode(omMeasureDistance)); }
  // Sets a snap kind as the lasting one, as two presses of its button do.
  void SnapKind(const char* Action) {
    QAction* a = Gui->FindAction(Action);
    ASSERT_NE(a, nullptr) << Action;
    a->trigger();
    a->trigger();
  }

  void TearDown() override {
    Omd = nullptr;
    Pr = nullptr;
    ModesInProgram::TearDown();
  }

  TMapMainForm* Main = nullptr;
  IMapWindow* W = nullptr;
  QWidget* Map = nullptr;
  Ref<IMapProjection> Pr;
  Ref<IMapOMD> Omd;
};

TEST_F(ModesSitting, ViewModesByMouseWheelAndKeys) {
  // Ctrl+L: the zoom mode. A click zooms in about the point.
  Key(Qt::Key_L, Qt::ControlModifier);
  ASSERT_EQ(Omd->ActiveMode(), omZoom);
  const double s0 = Pr->Scale();
  const QPoint clicked = At({CY + 10, CX + 10});
  const TMapCoordF under = Pr->TransformW2R(clicked);
  Click(Map, clicked);
  EXPECT_LT(Pr->Scale(), s0 * 0.75) << "a click zooms in";
  EXPECT_LT(CoordDistance(Pr->Center(), under), 0.001) << "about the clicked point";
  // A frame: the view fits it.
  View(500);
  const TMapCoordF a{CY - 20, CX - 10}, b{CY + 20, CX + 10};
  Drag(Map, At(a), At(b));
  EXPECT_LT(Pr->Scale(), 500);
  EXPECT_LT(CoordDistance(Pr->Center(), TMapCoordF{CY, CX}), 0.5);
  for (const TMapCoordF& p : {a, b}) EXPECT_TRUE(Map->rect().contains(At(p)));
  // The right button zooms out.
  const double framed = Pr->Scale();
  Click(Map, At({CY, CX}), Qt::RightButton);
  EXPECT_GT(Pr->Scale(), framed * 1.2) << "the right button zooms out";
  ASSERT_TRUE(Omd->ModeDeactivate(omZoom));

  // Pan with the drag held to the window's axis: 3 pixels off the horizontal stay on it.
  View(500);
  ASSERT_TRUE(Omd->ModeActivate(omMoveView));
  const QPoint from = At({CY, CX});
  const TMapCoordF grabbed = Pr->TransformW2R(from);
  Drag(Map, from, from + QPoint(120, 3));
  const QPointF lands = Pr->TransformR2WF(grabbed);
  EXPECT_NEAR(lands.x(), from.x() + 120, 0.51);
  EXPECT_NEAR(lands.y(), from.y(), 0.51) << "the pan left the window's axis";
  ASSERT_TRUE(Omd->ModeDeactivate(omMoveView));

  // The wheel: one step up, the scale by the wheel's step about the cursor.
  View(500);
  {
    const QPoint c = At({CY, CX});
    QWheelEvent e(QPointF(c), Map->mapToGlobal(QPointF(c)), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(Map, &e);
    if (auto* mw = dynamic_cast<TMapWindow*>(W)) mw->OnWheelTimer();
    EXPECT_NEAR(Pr->Scale(), 500 / TMapWindow::WheelStep, 1e-6);
  }
  // Rotation: a drag a quarter turn about the centre turns the view by it.
  View(500);
  ASSERT_TRUE(Omd->ModeActivate(omRotateView));
  {
    const QPoint c = At({CY, CX});
    Drag(Map, c + QPoint(150, 0), c + QPoint(0, -150));
    EXPECT_NEAR(std::fabs(std::sin(Pr->Rotation())), 1, 1e-4) << "not a quarter turn: " << Pr->Rotation();
  }
  ASSERT_TRUE(Omd->ModeDeactivate(omRotateView));
  // Skew and back: the tilted picture, then the flat view as it was.
  View(500);
  ASSERT_TRUE(Omd->ModeActivate(omSkewView));
  programtest::Settle(700);  // it opens in steps
  Drag(Map, At({CY, CX}), At({CY, CX}) + QPoint(0, -80));
  const QImage tilted = Map->grab().toImage();
  ASSERT_TRUE(Omd->ModeDeactivate(omSkewView));
  programtest::Settle(100);
  EXPECT_DOUBLE_EQ(Pr->Scale(), 500);
  EXPECT_FLOAT_EQ(Pr->Rotation(), 0);
  const QImage flat = Map->grab().toImage();
  EXPECT_NE(tilted, flat) << "the skew showed no tilted picture";
  tilted.save(QString::fromStdString((fs::path(KORVI_ARTIFACTS) / "naklopeni.png").string()));
}

// Right-button snaps of five kinds while measuring and a measured polygon with undo; the main
// window with the measuring labels is kept as a picture.
TEST_F(ModesSitting, SnapsAndMeasuring) {
  ASSERT_TRUE(Omd->ModeActivate(omMeasureDistance));
  ASSERT_TRUE(Measure());
  const double px = Pr->OnePixelSize();
  struct TSnapCase {
    const char* Action;
    TMapCoordF Near;    // where the right button is pressed
    TMapCoordF Target;  // where the snap puts the point (X 0: the pressed point's X on the leg)
  };
  const TSnapCase snaps[] = {
      {"A_SnapPoint", {CY + 20 + 1.5 * px, CX + 10 - 1.2 * px}, {CY + 20, CX + 10}},  // the line's corner
      // The nearer end of the nearest segment (the first leg).
      {"A_SnapNearest", {CY - 15, CX - 10 + 1.5 * px}, {CY - 20, CX - 10}},
      {"A_SnapLine", {CY + 20 + 1.5 * px, CX + 2}, {CY + 20, 0}},                     // on the second leg
      {"A_SnapCenter", {CY + 3, CX - 10 + 1.5 * px}, {CY, CX - 10}},                  // the first leg's middle
      {"A_SnapCross", {CY - 10 + 1.2 * px, CX - 10 - 1.4 * px}, {CY - 10, CX - 10}},  // the leg over the area's edge
  };

  for (const TSnapCase& c : snaps) {
    SCOPED_TRACE(c.Action);
    SnapKind(c.Action);
    const QPoint p = At(c.Near);
    TMapCoordF target = c.Target;
    if (target.X == 0) target.X = Pr->TransformW2R(p).X;
    const std::size_t before = Measure()->GetPoints().size();
    Click(Map, p, Qt::RightButton);
    const TDynCoordFArray pts = Measure()->GetPoints();
    ASSERT_EQ(pts.size(), before + 1);
    EXPECT_LT(CoordDistance(pts.back(), target), 0.001) << pts.back().Y << " " << pts.back().X;
  }
  // Undo takes the snapped points back one by one (Ctrl+Z).
  for (std::size_t i = std::size(snaps); i > 0; --i) {
    EXPECT_EQ(Measure()->GetPoints().size(), i);
    Key(Qt::Key_Z, Qt::ControlModifier);
  }
  EXPECT_TRUE(Measure()->GetPoints().empty());

  // A polygon snapped to the area's corners: its area, perimeter and length.
  SnapKind("A_SnapPoint");
  for (const TMapCoordF& c : AreaAt) Click(Map, At(c), Qt::RightButton);
  const TMeasureInfo info = MeasureInfo(Measure()->GetPoints());
  EXPECT_EQ(info.Count, 4);
  EXPECT_NEAR(info.Area, 400, 1e-6);
  EXPECT_NEAR(info.Perimeter, 80, 1e-6);
  EXPECT_NEAR(info.Length, 60, 1e-6);
  // One more point by a plain click, and undone.
  Click(Map, At({CY + 25, CX + 25}));
  EXPECT_EQ(Measure()->GetPoints().size(), 5u);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Measure()->GetPoints().size(), 4u);
  {
    // The polygon is drawn over the map: pixels along the area's left edge differ from the same
    // window without the measuring.
    const QImage with = Map->grab().toImage();
    Main->grab().save(QString::fromStdString((fs::path(KORVI_ARTIFACTS) / "mereni.png").string()));
    ASSERT_TRUE(Omd->ModeDeactivate(omMeasureDistance));
    const QImage without = Map->grab().toImage();
    int differ = 0;
    const QPoint e0 = At(AreaAt[0]), e1 = At(AreaAt[1]);
    for (int i = 1; i < 10; ++i) {
      const QPoint q = e0 + (e1 - e0) * i / 10;
      differ += with.pixel(q) != without.pixel(q);
    }
    EXPECT_GE(differ, 5) << "the measured polygon is not drawn";
  }

}

// A click of the identification finds the vector layer's line under it: the window lists the
// layer first with its objects, and the focused object becomes the layer's work.
TEST_F(ModesSitting, IdentificationByClickListsTheLayerAndItsObject) {
  Gui->UpdateControls();
  if (Omd->ActiveMode() != omIdent) {
    ASSERT_NE(Gui->FindAction("A_Ident"), nullptr);
    Gui->FindAction("A_Ident")->trigger();
  }
  ASSERT_EQ(Omd->ActiveMode(), omIdent);
  Ref<IOMIdent> ident = QueryInterface<IOMIdent>(Omd->GetRunningMode(omIdent));
  ASSERT_TRUE(ident);
  // On the line's second leg, away from the area and the point.
  Click(Map, At({CY + 20, CX + 5}));
  ASSERT_GE(ident->ObjCount(), 1);
  int lineIndex = -1;
  for (int i = 0; i < ident->ObjCount(); ++i)
    if (Ref<IGrfObject> o = ident->GetObj(i); o && o->Idt() == TGrfIdt::Make(2, 1, 0, 1)) lineIndex = i;
  ASSERT_GE(lineIndex, 0) << "the line under the click is not identified";
  auto* window = dynamic_cast<TTWIdent*>(Gui->FindToolWindow(TTWIdent::StaticClassName));
  ASSERT_NE(window, nullptr);
  if (window->ToolWin()) window->ToolWin()->show();
  window->UpdateIdent();
  QApplication::processEvents();
  TcrTreeView* tree = window->trvLayerElements;
  ASSERT_GE(tree->RootNodeCount(), 1u);
  EXPECT_EQ(tree->Text(tree->GetFirst(), NoColumn), "Aplikační soubory");
  // The focused object is the layer's work while the identification shows it.
  ident->PutActiveObjIndex(lineIndex);
  ASSERT_FALSE(Layer->Work().Works().empty());
  EXPECT_EQ(Layer->Work().Works().back().FirstIdt, TGrfIdt::Make(2, 1, 0, 1));
  Main->grab().save(QString::fromStdString((fs::path(KORVI_ARTIFACTS) / "identifikace.png").string()));
  // The window shows the layer's line in the map window's highlight: pixels along the second
  // leg differ from the window with the identification ended.
  const QImage marked = Map->grab().toImage();
  ASSERT_TRUE(Omd->ModeDeactivate(omIdent));
  W->RedrawMap();
  QApplication::processEvents();
  const QImage plain = Map->grab().toImage();
  int differ = 0;
  for (int i = 1; i < 10; ++i) differ += marked.pixel(At({CY + 20, CX + i})) != plain.pixel(At({CY + 20, CX + i}));
  EXPECT_GE(differ, 3) << "the identified line is not highlighted";
}

// Points typed into "Přesné zadání" go to the measuring as its next points: national-grid
// coordinates as they are typed, a WGS84 position where PROJ's cs2cs puts it (its figure for this
// position, within 5 mm).
TEST_F(ModesSitting, TypedGridAndWgs84PointsGoToTheMeasuring) {
  ASSERT_TRUE(Omd->ModeActivate(omMeasureDistance));
  ASSERT_TRUE(Measure());
  auto* input = dynamic_cast<TTwPrecissionInput*>(Gui->FindToolWindow(TTwPrecissionInput::StaticClassName));
  ASSERT_NE(input, nullptr);
  if (input->ToolWin()) input->ToolWin()->show();
  struct TTyped {
    TPrecisionInputKind Kind;
    std::string First, Second;
    TMapCoordF Expected;
    double Tolerance;
  };
  const TTyped typed[] = {
      {pikJtsk, "740 005,25", "1 045 003,5", {740005.25, 1045003.5}, 1e-6},
      // cs2cs -f %.4f EPSG:4326 +to the national grid: 742805.9147 1043009.5976 (with both signs turned).
      {pikWgs84, DegreesToStr(2, 50.0875), DegreesToStr(2, 14.4213), {742805.9147, 1043009.5976}, 0.005},
  };
  for (const TTyped& t : typed) {
    SCOPED_TRACE(t.First);
    input->SetKind(t.Kind);
    QLineEdit* a = t.Kind == pikWgs84 ? input->edtLatitude : input->edtA;
    QLineEdit* b = t.Kind == pikWgs84 ? input->edtLongitude : input->edtB;
    a->clear();
    b->clear();
    QTest::keyClicks(a, QString::fromStdString(t.First));
    QTest::keyClicks(b, QString::fromStdString(t.Second));
    input->UpdateControls();
    ASSERT_TRUE(input->A_PIMake->isEnabled()) << input->Refusal();
    const std::size_t before = Measure()->GetPoints().size();
    input->A_PIMake->trigger();
    const TDynCoordFArray pts = Measure()->GetPoints();
    ASSERT_EQ(pts.size(), before + 1);
    EXPECT_LT(CoordDistance(pts.back(), t.Expected), t.Tolerance) << pts.back().Y << " " << pts.back().X;
  }
}

}  // namespace
}  // namespace korvi

namespace korvi {
namespace {

// Yellow enough to be the cut-out's translucent fill over the map's white, counted in a box.
int CutOutYellow(const QImage& Image, const QRect& Box) {
  int n = 0;
  for (int y = std::max(0, Box.top()); y <= std::min(Image.height() - 1, Box.bottom()); ++y)
    for (int x = std::max(0, Box.left()); x <= std::min(Image.width() - 1, Box.right()); ++x) {
      const QColor c = Image.pixelColor(x, y);
      if (c.red() > 200 && c.green() > 200 && c.blue() < 240 && c.red() - c.blue() > 12) ++n;
    }
  return n;
}

// The situation drawing of the area: no level of the greenery permits it, so its layer's command
// runs here without the application's answers (the application interface set aside while the
// command starts); the cut-out it starts is this log-in's mode, which is placed, scaled by a
// corner grip and turned by real drags; Enter accepts, and the frame is stored for the area.
class CutOutSitting : public ModesSitting {
protected:
  void Walk(const std::string& Route);
};

void CutOutSitting::Walk(const std::string& Route) {
  View(5000);
  const TGrfIdt area = TGrfIdt::Make(3, 1, 0, 2);
  Ref<ISelectFile> sel = Layer->SelectFile();
  ASSERT_TRUE(sel);
  sel->Clear();
  sel->Insert(area, 1.0);
  Ref<IGrfAppInterfaceEx> app = Layer->AppEx();
  Layer->SetApp(nullptr);
  Layer->Situation();
  Layer->SetApp(app);
  ASSERT_EQ(Omd->ActiveMode(), omCutOut) << OpenDialogs();
  Ref<IOMCutOut> cut = QueryInterface<IOMCutOut>(Omd->GetRunningMode(omCutOut));
  ASSERT_TRUE(cut);
  auto* tb = dynamic_cast<TtbCutOut*>(Gui->FindToolBar(TtbCutOut::StaticClassName));
  ASSERT_NE(tb, nullptr);
  Gui->UpdateControls();
  QApplication::processEvents();
  EXPECT_TRUE(tb->ToolBar()->isVisible()) << "the toolbar comes with the mode";
  // The default frame: the area's origin, the least scale of 1 : 1 000 (190 m × 240 m).
  EXPECT_EQ(cut->GetScale(), 1000);
  EXPECT_NEAR(cut->GetWidth(), 190, 1e-9);
  W->RedrawModes();
  QApplication::processEvents();
  const TMapCoordF o0 = cut->GetOrigin();
  const QImage placed = Map->grab().toImage();
  placed.save(QString::fromStdString((fs::path(KORVI_ARTIFACTS) / (Route + "-vyrez.png")).string()));
  Main->grab().save(QString::fromStdString((fs::path(KORVI_ARTIFACTS) / (Route + "-vyrez-okno.png")).string()));
  const QPoint c0 = At(o0);
  const int half = static_cast<int>(95 / Pr->OnePixelSize());
  EXPECT_GT(CutOutYellow(placed, QRect(c0 - QPoint(half / 2, half / 2), QSize(half, half))), half * half / 2)
      << "no yellow frame round the area";
  EXPECT_LT(CutOutYellow(placed, QRect(c0 + QPoint(2 * half, -10), QSize(20, 20))), 20) << "yellow beyond the frame";

  // Moved by its inside 60 pixels to the right.
  Drag(Map, c0, c0 + QPoint(60, 0));
  EXPECT_NEAR(std::hypot(cut->GetOrigin().Y - o0.Y, cut->GetOrigin().X - o0.X), 60 * Pr->OnePixelSize(),
              2 * Pr->OnePixelSize());
  EXPECT_EQ(Omd->UndoCaption(), "posun výřezu");
  // A corner grip dragged out along the diagonal by a quarter of its way from the centre: the
  // opposite corner stays, the diagonal grows by an eighth and so does the scale.
  const double before = cut->GetScale();
  const TMapCoordF o1 = cut->GetOrigin();
  const TMapCoordF corner{o1.Y - cut->GetWidth() / 2, o1.X - cut->GetHeight() / 2};
  const QPoint g = At(corner);
  const QPoint away = g + (g - At(o1)) / 4;
  const TMapCoordF opposite{o1.Y + cut->GetWidth() / 2, o1.X + cut->GetHeight() / 2};
  Drag(Map, g, away);
  EXPECT_EQ(Omd->UndoCaption(), "změna velikosti výřezu");
  EXPECT_NEAR(cut->GetScale(), before * 1.125, before * 0.01);
  const TMapCoordF o1b = cut->GetOrigin();
  EXPECT_NEAR(o1b.Y + cut->GetWidth() / 2, opposite.Y, 1e-6);
  EXPECT_NEAR(o1b.X + cut->GetHeight() / 2, opposite.X, 1e-6);
  // Turned outside it through a quarter (the trim lands on it).
  const QPoint o2 = At(cut->GetOrigin());
  const QPoint from = o2 + QPoint(0, -(static_cast<int>(cut->GetHeight() / Pr->OnePixelSize()) / 2 + 40));
  const QPoint to = o2 + QPoint(from.y() - o2.y(), 0);
  Drag(Map, from, to);
  EXPECT_EQ(Omd->UndoCaption(), "natočení výřezu");
  const double turn = cut->GetRotation();
  EXPECT_TRUE(std::fabs(turn - std::numbers::pi / 2) < 1e-5 || std::fabs(turn - 3 * std::numbers::pi / 2) < 1e-5)
      << turn;
  W->RedrawModes();
  QApplication::processEvents();
  const QImage turned = Map->grab().toImage();
  turned.save(QString::fromStdString((fs::path(KORVI_ARTIFACTS) / (Route + "-vyrez-natoceny.png")).string()));
  // Turned, the frame is wider than high on the screen: yellow right of the centre where the
  // upright page had none.
  const int across = static_cast<int>(cut->GetHeight() / Pr->OnePixelSize()) / 2;
  EXPECT_GT(CutOutYellow(turned, QRect(o2 + QPoint(across - 30, -5), QSize(20, 10))), 100);
  const TMapCoordF o3 = cut->GetOrigin();
  const double scale = cut->GetScale();
  // Enter prints: the mode ends and the frame is kept for the area.
  {
    TSilentModeScope silent;
    Key(Qt::Key_Return);
    ASSERT_TRUE(programtest::RunUntil([&] { return Omd->ActiveMode() != omCutOut; }, 30000)) << OpenDialogs();
  }
  QApplication::processEvents();
  EXPECT_FALSE(tb->ToolBar()->isVisible()) << "and goes with it";
  const TJivFullName work = Layer->WorkTable();
  TJivError e;
  Ref<ICutOutFile> kept = TCutOutFile::Open(work.DatabaseName, work.TableName + "_Cut", e);
  ASSERT_TRUE(kept);
  TCutOutRec rec;
  ASSERT_TRUE(kept->Read(area, rec));
  std::string error;
  Ref<IGrfObject> stored = Layer->ActiveFile(false)->ObjectReadGrf(area, error);
  ASSERT_TRUE(stored) << error;
  const TMapCoordF origin = stored->Origin();
  EXPECT_NEAR(rec.Move.Y, o3.Y - origin.Y, 1e-6);
  EXPECT_NEAR(rec.Move.X, o3.X - origin.X, 1e-6);
  EXPECT_NEAR(rec.Scale, scale, 1e-9);
  EXPECT_NEAR(rec.Rotation, turn, 1e-6);
}

TEST_F(CutOutSitting, TheSituationPlacesScalesAndTurnsItsCutOutByTheGrips) { Walk("embedded"); }

// The same on a korvi-server --app KORVI the test starts.
class CutOutSittingOnKorviServer : public CutOutSitting {
protected:
  void Connect() override {
#ifndef KORVI_SERVER_PROGRAM
    GTEST_SKIP() << "this build has no korvi-server";
#else
    Server = std::make_unique<programtest::TKorviServerProcess>();
    ASSERT_TRUE(Server->Start()) << Server->StdErr();
    programtest::ConnectToServer(*Server, FRoot);
#endif
  }
  void TearDown() override {
    CutOutSitting::TearDown();
    Server.reset();
  }
  std::unique_ptr<programtest::TKorviServerProcess> Server;
};

TEST_F(CutOutSittingOnKorviServer, TheSituationPlacesScalesAndTurnsItsCutOutByTheGrips) { Walk("server"); }

}  // namespace
}  // namespace korvi
