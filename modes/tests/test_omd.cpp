// The operating-mode dispatcher: the stack of modes with the signals each gets, the routing of the
// map windows' pointer events per button, snapping to a layer and to the grid, the painting of
// the modes and of the active point, the error messages and the guard around what a mode raises.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <cmath>

#include "config/M_Sound.h"
#include "modes/O_ViewSkew.h"
#include "modes/R_LoginModes.h"
#include "modes/Tb_Measure.h"
#include "modes/tests/OmdTestKit.h"
#include "shell/gui/MapGUI.h"
#include "shell/gui/MapMain.h"
#include "objects/T_MapObject.h"
#include "objects/T_ObjLine.h"

namespace korvi::omdtest {
namespace {

using V = std::vector<std::string>;

TEST_F(TOmdFixture, AnEmptyStackAnswersNoAndPassesEventsNowhere) {
  IMapOMD& omd = *Dispatcher;
  EXPECT_EQ(omd.ActiveMode(), omNone);
  EXPECT_EQ(omd.RunningModes(), 0u);
  EXPECT_FALSE(omd.RunningActiveMode());
  for (bool can : {omd.CanUndo(), omd.CanRedo(), omd.CanCutSelect(), omd.CanCopySelect(), omd.CanPasteSelect(),
                   omd.CanDeleteSelect(), omd.CanSelectAll(), omd.CanUnselectAll(), omd.CanInvertSelect(),
                   omd.CanAccept(), omd.CanClear(), omd.ActiveModeShift(), omd.CanViewActive()})
    EXPECT_FALSE(can);
  EXPECT_EQ(omd.Hint(), "");
  EXPECT_EQ(omd.UndoCaption(), "");
  EXPECT_EQ(omd.RedoCaption(), "");
  EXPECT_EQ(Dispatcher->RunningModesStr(), "");
  TMapWindow* w = OpenWindow();
  omd.PointingDeviceDown(w, {737500, 1042500}, mbRight, 0);
  omd.PointingDeviceClick(w, {737500, 1042500}, mbLeft, 0);
  omd.Accept();
  omd.Undo();
  EXPECT_TRUE(Snap->Asked.empty()) << "no mode: no snap either";
  EXPECT_TRUE(Sound->Beeps.empty());
  EXPECT_TRUE(omd.ModesDeactivate(~TOperatingModeTypes{0})) << "nothing to end is success";
}

TEST_F(TOmdFixture, ZoomOverAnEditRunsStackedAndGivesControlBack) {
  Register(omEditLine, "TOMEditLine");
  Register(omZoom, "TOMZoom");
  const TDBAction editAction = static_cast<TDBAction>(5);
  const int refreshes = Gui->Refreshes;

  ASSERT_TRUE(Dispatcher->ModeActivate(omEditLine, editAction));
  Ref<IOperatingMode> edit = Dispatcher->RunningActiveMode();
  ASSERT_TRUE(Dispatcher->ModeActivate(omZoom));
  EXPECT_EQ(Take(), (V{"Editace čáry: load OperatingModes\\TOMEditLine", "Editace čáry: activate started",
                       "Editace čáry: deactivate", "Lupa: load OperatingModes\\TOMZoom", "Lupa: activate started"}));
  EXPECT_EQ(Gui->Refreshes, refreshes + 2);

  // What runs, asked every way.
  EXPECT_EQ(Dispatcher->ActiveMode(), omZoom);
  EXPECT_EQ(Dispatcher->RunningModes(), ModeBit(omEditLine) | ModeBit(omZoom));
  EXPECT_TRUE(Dispatcher->GetIsFirst(omEditLine));
  EXPECT_FALSE(Dispatcher->GetIsFirst(omZoom));
  EXPECT_EQ(Dispatcher->GetNextMode(omEditLine), omZoom);
  EXPECT_EQ(Dispatcher->GetNextMode(omZoom), omNone);
  EXPECT_EQ(Dispatcher->GetPreviousMode(omZoom), omEditLine);
  EXPECT_EQ(Dispatcher->GetPreviousMode(omEditLine), omNone);
  EXPECT_EQ(Dispatcher->GetRunningPreviousMode(Dispatcher->RunningActiveMode().get()), edit);
  EXPECT_FALSE(Dispatcher->GetRunningPreviousMode(edit.get()));
  EXPECT_EQ(Dispatcher->GetRunningMode(omEditLine), edit);
  EXPECT_EQ(Dispatcher->GetActionMode(omEditLine), editAction);
  EXPECT_EQ(Dispatcher->GetActionMode(omZoom), ModeNoAction);
  EXPECT_EQ(Dispatcher->ActiveAction(), editAction) << "the topmost mode that has an action";
  EXPECT_TRUE(Dispatcher->RunningActions().test(5));
  EXPECT_EQ(Dispatcher->Hint(), "nápověda Lupa");
  EXPECT_EQ(Dispatcher->RunningModesStr(), "Editace čáry - Lupa");
  SetModeActionCaption([](TDBAction A) { return A == 5 ? std::string("Editace linie") : std::string(); });
  EXPECT_EQ(Dispatcher->RunningModesStr(), "Editace linie - Lupa");

  // The edit beneath answers undo through the zoom only while the zoom inherits the actions.
  Behaviour()[omEditLine].CanUndo = true;
  EXPECT_FALSE(Dispatcher->CanUndo());
  Dispatcher->RunningActiveMode()->SetInheritedActions(true);
  EXPECT_TRUE(Dispatcher->CanUndo());
  Dispatcher->Undo();
  EXPECT_EQ(Take(), (V{"Editace čáry: undo"}));

  // Only the top mode can be ended: the edit under the zoom stays, with the message.
  {
    test::TTestLog log("omd-stack");
    EXPECT_FALSE(Dispatcher->ModeDeactivate(omEditLine));
    EXPECT_NE(log.Text().find("Pokus o deaktivaci neaktivního módu (Editace čáry)."), std::string::npos) << log.Text();
  }
  EXPECT_EQ(Dispatcher->RunningModes(), ModeBit(omEditLine) | ModeBit(omZoom));
  EXPECT_TRUE(Take().empty());

  ASSERT_TRUE(Dispatcher->ModeDeactivate(omZoom));
  EXPECT_EQ(Take(), (V{"Lupa: deactivate finished", "Lupa: save OperatingModes\\TOMZoom", "Lupa: destroyed",
                       "Editace čáry: activate"}));
  EXPECT_EQ(Cfg->ReadString("OperatingModes\\TOMZoom", "Saved", ""), "1") << "the configuration manager's store";
  EXPECT_EQ(Dispatcher->RunningActiveMode(), edit) << "the same edit, with its state";
  EXPECT_EQ(Dispatcher->ActiveMode(), omEditLine);
}

TEST_F(TOmdFixture, AnEndedModeLeavesNoTextInTheStatusBar) {
  Register(omEditLine, "TOMEditLine");
  Register(omZoom, "TOMZoom");
  ASSERT_TRUE(Dispatcher->ModeActivate(omEditLine));
  Gui->StatusMessage("Příchyt na bod");
  ASSERT_TRUE(Dispatcher->ModeActivate(omZoom));
  Gui->StatusMessage("vzdálenost 12,5 m");
  ASSERT_TRUE(Dispatcher->ModeDeactivate(omZoom));
  EXPECT_EQ(Gui->Status, "") << "the zoom's text goes when the zoom ends";
  Gui->StatusMessage("Příchyt na bod");
  ASSERT_TRUE(Dispatcher->ModesDeactivate(ModeBit(omEditLine)));
  EXPECT_EQ(Gui->Status, "");
  // A mode that cannot finish stays, and so does its text.
  ASSERT_TRUE(Dispatcher->ModeActivate(omEditLine));
  Behaviour()[omEditLine].MayFinish = false;
  Gui->StatusMessage("délka 3 m");
  EXPECT_FALSE(Dispatcher->ModeDeactivate(omEditLine));
  EXPECT_EQ(Gui->Status, "délka 3 m");
  Behaviour()[omEditLine].MayFinish = true;
  EXPECT_TRUE(Dispatcher->ModeDeactivate(omEditLine));
}

TEST_F(TOmdFixture, ActivationNeedsAClassAndRegistrationRefusesTheSameClassTwice) {
  {
    test::TTestLog log("omd-unregistered");
    EXPECT_FALSE(Dispatcher->ModeActivate(omMeasureDistance));
    EXPECT_NE(log.Text().find("TMapOMD: Mód není registrován (Měření)."), std::string::npos) << log.Text();
  }
  EXPECT_EQ(Dispatcher->ActiveMode(), omNone);

  Register(omMeasureDistance, "TOmMeasureDistance");
  try {
    Register(omMeasureDistance, "TOmMeasureDistance");
    ADD_FAILURE() << "the same class twice";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Error: mode already registered.");
  }
  // Another class replaces the first in its place; a second activation of a kind stacks again.
  Register(omZoom, "TOMZoom");
  Register(omMeasureDistance, "TOMMeasureOther");
  ASSERT_EQ(Dispatcher->Registrations().size(), 2u);
  EXPECT_EQ(Dispatcher->Registrations()[0].ImplementingClass.ClassName, "TOMMeasureOther");
  ASSERT_TRUE(Dispatcher->ModeActivate(omMeasureDistance));
  ASSERT_TRUE(Dispatcher->ModeActivate(omMeasureDistance));
  EXPECT_EQ(Dispatcher->Chain().size(), 2u);
  EXPECT_EQ(Take()[0], "Měření: load OperatingModes\\TOMMeasureOther");
}

TEST_F(TOmdFixture, EndingModesUnwindsTheTopAndStopsAtARefusal) {
  for (auto [kind, name] : {std::pair{omEditLine, "TOMEditLine"}, {omZoom, "TOMZoom"}, {omMoveView, "TOMMoveView"}})
    Register(kind, name);
  const TOperatingModeTypes view = ModeBit(omZoom) | ModeBit(omMoveView);
  for (auto kind : {omEditLine, omZoom, omMoveView}) ASSERT_TRUE(Dispatcher->ModeActivate(kind));
  Take();
  EXPECT_TRUE(Dispatcher->ModesDeactivate(view));
  EXPECT_EQ(Dispatcher->ActiveMode(), omEditLine) << "the edit is not in the set and stays";
  EXPECT_EQ(Take(), (V{"Posun výřezu: deactivate finished", "Posun výřezu: save OperatingModes\\TOMMoveView",
                       "Posun výřezu: destroyed", "Lupa: activate", "Lupa: deactivate finished",
                       "Lupa: save OperatingModes\\TOMZoom", "Lupa: destroyed", "Editace čáry: activate"}));

  // An edit that keeps its work stops the unwinding, silently; the modes under it stay too.
  ASSERT_TRUE(Dispatcher->ModeActivate(omZoom));
  Behaviour()[omEditLine].MayFinish = false;
  EXPECT_FALSE(Dispatcher->ModesDeactivate(~TOperatingModeTypes{0}));
  EXPECT_EQ(Dispatcher->RunningModes(), ModeBit(omEditLine));
  Behaviour()[omEditLine].MayFinish = true;

  // Accept ends the top after it accepted; Clear leaves it running.
  Take();
  Dispatcher->Clear();
  Dispatcher->Accept();
  EXPECT_EQ(Take(), (V{"Editace čáry: clear", "Editace čáry: accept", "Editace čáry: deactivate finished",
                       "Editace čáry: save OperatingModes\\TOMEditLine", "Editace čáry: destroyed"}));
  EXPECT_EQ(Dispatcher->ActiveMode(), omNone);

  // A mode that ends itself as it accepts leaves the mode beneath it running.
  class TSelfEnding : public TRecMode {
  public:
    using TRecMode::TRecMode;
    void Accept() override { ViewOMD()->ModeDeactivate(FModeType); }
  };
  Dispatcher->RegisterMode(omIdent, ModeClass<TSelfEnding>("TOMIdent"));
  ASSERT_TRUE(Dispatcher->ModeActivate(omEditLine));
  ASSERT_TRUE(Dispatcher->ModeActivate(omIdent));
  Dispatcher->Accept();
  EXPECT_EQ(Dispatcher->RunningModes(), ModeBit(omEditLine));
}

// One pointer event of the map window and what the top mode gets of it.
struct TRouteCase {
  const char* Name;
  TBehaviour Mode;
  const char* Event;  // move, down, up, click, dblclick
  TMouseButton Button;
  TShiftState Shift;
  bool ModeShift;
  V Expected;  // the mode's log ("" window numbers: w0 the reporting window, w1 the active one)
  bool Snaps;
};

TEST_F(TOmdFixture, PointerEventsAreRoutedPerButtonWithTheShiftRule) {
  TMapWindow* reporting = OpenWindow();
  TMapWindow* active = OpenWindow();
  Gui->FList.SetActive(active->WinID());
  ASSERT_EQ(reporting->WinID(), 0);
  ASSERT_EQ(active->WinID(), 1);
  Register(omMeasureDistance, "TOmMeasureDistance");
  const TMapCoordF p{737510, 1042520};
  const std::string at = " " + PointText(p);
  TBehaviour plain, snapping, popup;
  snapping.Snap = SnapBit(stClick) | SnapBit(stGrid);
  popup.Popup = true;
  popup.Snap = SnapBit(stClick);
  const TRouteCase cases[] = {
      {"left press", plain, "down", mbLeft, 0, false, {"down w0" + at}, false},
      {"left press with Shift", plain, "down", mbLeft, ssShift, false, {"down w0" + at + " shift"}, false},
      {"left press, the mode's shift", plain, "down", mbLeft, 0, true, {"down w0" + at + " shift"}, false},
      {"middle press goes as any other", plain, "down", mbMiddle, 0, false, {"down w0" + at}, false},
      {"move", plain, "move", mbLeft, ssLeft, false, {"move w0" + at}, false},
      {"right press, no snapping", plain, "down", mbRight, 0, false, {"down w0" + at + " shift"}, false},
      {"right move, no snapping", plain, "move", mbLeft, ssRight, false, {"move w0" + at + " shift"}, false},
      {"right release, no snapping", plain, "up", mbRight, 0, false, {"up w0" + at + " shift"}, false},
      {"right press snaps", snapping, "down", mbRight, 0, false, {}, true},
      {"right move dropped", snapping, "move", mbLeft, ssRight, false, {}, false},
      {"right release dropped", snapping, "up", mbRight, 0, false, {}, false},
      {"right click of a snapping mode dropped", snapping, "click", mbRight, 0, false, {}, false},
      {"right click, no snapping: the active window", plain, "click", mbRight, 0, false, {"click w1" + at + " shift"}, false},
      {"right double click, no snapping", plain, "dblclick", mbRight, 0, false, {"dblclick w1" + at + " shift"}, false},
      {"right double click of a snapping mode", snapping, "dblclick", mbRight, 0, false, {}, false},
      {"left click", snapping, "click", mbLeft, ssShift, false, {"click w0" + at + " shift"}, false},
      {"left double click", plain, "dblclick", mbLeft, 0, false, {"dblclick w0" + at}, false},
      {"middle click dropped", plain, "click", mbMiddle, 0, false, {}, false},
      {"middle double click dropped", plain, "dblclick", mbMiddle, 0, false, {}, false},
      {"popup mode: right press does nothing", popup, "down", mbRight, 0, false, {}, false},
      {"popup mode: right move does nothing", popup, "move", mbLeft, ssRight, false, {}, false},
      {"popup mode: right click opens the menu", popup, "click", mbRight, 0, false, {"popup w1" + at}, false},
      {"popup mode: right double click does nothing", popup, "dblclick", mbRight, 0, false, {}, false},
  };
  for (const TRouteCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Behaviour()[omMeasureDistance] = c.Mode;
    ASSERT_TRUE(Dispatcher->ModeActivate(omMeasureDistance));
    Dispatcher->SetActiveModeShift(c.ModeShift);
    Take();
    Snap->Asked.clear();
    const std::string e = c.Event;
    if (e == "move") Dispatcher->PointingDeviceMove(reporting, p, c.Shift);
    if (e == "down") Dispatcher->PointingDeviceDown(reporting, p, c.Button, c.Shift);
    if (e == "up") Dispatcher->PointingDeviceUp(reporting, p, c.Button, c.Shift);
    if (e == "click") Dispatcher->PointingDeviceClick(reporting, p, c.Button, c.Shift);
    if (e == "dblclick") Dispatcher->PointingDeviceDblClick(reporting, p, c.Button, c.Shift);
    V got = Take();
    for (std::string& s : got) s = s.substr(std::string("Měření: ").size());
    EXPECT_EQ(got, c.Expected);
    EXPECT_EQ(Snap->Asked.size(), c.Snaps ? 1u : 0u);
    ASSERT_TRUE(Dispatcher->ModeDeactivate(omMeasureDistance));
  }
  // Entering and leaving are given the active window, whichever window reported them.
  Behaviour()[omMeasureDistance] = plain;
  ASSERT_TRUE(Dispatcher->ModeActivate(omMeasureDistance));
  Take();
  Dispatcher->PointingDeviceEnter(reporting);
  Dispatcher->PointingDeviceLeave(reporting);
  EXPECT_EQ(Take(), (V{"Měření: enter w1", "Měření: leave w1"}));
}

TEST_F(TOmdFixture, ARightClickOnTheMapWindowSnapsToTheLayerObjectForTheMode) {
  TMapWindow* w = OpenWindow();
  Register(omMeasureDistance, "TOmMeasureDistance");
  Behaviour()[omMeasureDistance].Snap = SnapBit(stClick);
  ASSERT_TRUE(Dispatcher->ModeActivate(omMeasureDistance));
  Snap->Found = true;
  Snap->Object = TSnapInfo{ltGrf, "applic\\trees", TGrfIdt::Make(3, 1, 0, 7), TMapCoordF{737501, 1042502}};
  Snap->At = TMapCoordF{737501.25, 1042502.5};
  Take();
  // The mouse as the user presses and releases the right button, without a move between.
  viewkit::Mouse(w, QEvent::MouseButtonPress, QPoint(200, 150), Qt::RightButton, Qt::RightButton);
  viewkit::Mouse(w, QEvent::MouseButtonRelease, QPoint(200, 150), Qt::RightButton, Qt::NoButton);
  EXPECT_EQ(Take(), (V{"Měření: snap kliknutím w0 737501;1.0425e+06 applic\\trees"}));
  ASSERT_EQ(Snap->Asked.size(), 1u);
  EXPECT_NEAR(Snap->Asked[0].Y, 737500, 1) << "the press point in map coordinates";
  EXPECT_EQ(Gui->Status, "Příchyt k vrstvě " + LayerTypeName(ltGrf, false));
  EXPECT_EQ(Sound->Beeps, (std::vector<TBeepType>{btSnap}));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the hourglass is put back";
}

TEST_F(TOmdFixture, GridSnapTakesTheNodeWithinTheRadiusAndBeepsOnePixelBeyond) {
  TMapWindow* w = OpenWindow();
  Register(omMeasureDistance, "TOmMeasureDistance");
  Behaviour()[omMeasureDistance].Snap = SnapBit(stClick);
  ASSERT_TRUE(Dispatcher->ModeActivate(omMeasureDistance));
  const TMapCoordF node{737500, 1042500};
  Grid->SetWidth(10);
  Grid->SetHeight(10);
  const double pixel = w->GetProjection()->OnePixelSize();
  ASSERT_GT(pixel, 0);
  ASSERT_LT(10 * pixel, Grid->Width() / 2) << "the node is the nearest one";
  struct TCase {
    const char* Name;
    int Sensitivity;
    double Pixels;
    bool GridOn;
    int DefinitionKind;
    bool Snaps;
    const char* Status;
  };
  const TCase cases[] = {
      {"on the node", isNormal, 0, true, 0, true, "Příchyt k mřížce"},
      {"just within 5 px", isNormal, 4.9, true, 0, true, "Příchyt k mřížce"},
      {"one pixel beyond 5 px", isNormal, 6, true, 0, false, ""},
      {"within 10 px of the wide sensitivity", isImprecise, 9.5, true, 0, true, "Příchyt k mřížce"},
      {"beyond 1 px of the most precise", isMostPrecise, 2, true, 0, false, ""},
      {"grid snapping off in the window", isNormal, 0, false, 0, false, ""},
      {"a definition's editor shows no status", isNormal, 1, true, 1, true, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOMDCfg cfg = Dispatcher->Cfg();
    cfg.Sensitivity = static_cast<TSensitivity>(c.Sensitivity);
    Dispatcher->SetCfg(cfg);
    Grid->SetWindowSnap(w->WinID(), c.GridOn);
    Gui->DefinitionKind = c.DefinitionKind;
    Gui->Status.clear();
    Sound->Beeps.clear();
    Take();
    // Off the node along a diagonal, so that both axes count.
    const double off = c.Pixels * pixel / std::sqrt(2.0);
    Dispatcher->PointingDeviceDown(w, TMapCoordF{node.Y + off, node.X - off}, mbRight, 0);
    if (c.Snaps) {
      EXPECT_EQ(Take(), (V{"Měření: snap na mřížku w0 " + PointText(node)}));
      EXPECT_TRUE(Sound->Beeps.empty()) << "the grid snap is silent";
    } else {
      EXPECT_TRUE(Take().empty());
      EXPECT_EQ(Sound->Beeps, (std::vector<TBeepType>{btError}));
    }
    EXPECT_EQ(Gui->Status, c.Status);
  }
}

TEST_F(TOmdFixture, WhatAModeRaisesIsLoggedAndTheStackStays) {
  TMapWindow* w = OpenWindow();
  Register(omEditLine, "TOMEditLine");
  Register(omIdent, "TOMIdent");
  ASSERT_TRUE(Dispatcher->ModeActivate(omEditLine));
  ASSERT_TRUE(Dispatcher->ModeActivate(omIdent));
  Behaviour()[omIdent].Throw = true;
  test::TTestLog log("omd-guard");
  const TMapCoordF p{737500, 1042500};
  Dispatcher->PointingDeviceDown(w, p, mbLeft, 0);
  Dispatcher->PointingDeviceMove(w, p, 0);
  Dispatcher->PointingDeviceUp(w, p, mbLeft, 0);
  Dispatcher->PointingDeviceClick(w, p, mbLeft, 0);
  Dispatcher->PointingDeviceDblClick(w, p, mbLeft, 0);
  auto canvas = MakeRef<TPointCanvas>();
  Dispatcher->WindowPaint(w, canvas);
  const std::string text = log.Text();
  for (const char* prefix : {"TMapOMD.PointingDeviceDown: porucha režimu", "TMapOMD.PointingDeviceMove: porucha režimu",
                             "TMapOMD.PointingDeviceUp: porucha režimu", "TMapOMD.PointingDeviceClick: porucha režimu",
                             "TMapOMD.PointingDblClic: porucha režimu", "TMapOMD.PointingDevicePaint: porucha kreslení"})
    EXPECT_NE(text.find(prefix), std::string::npos) << prefix << "\n" << text;
  EXPECT_NE(text.find("ERR"), std::string::npos) << "at error level";
  EXPECT_EQ(Dispatcher->RunningModes(), ModeBit(omEditLine) | ModeBit(omIdent));
  Behaviour()[omIdent].Throw = false;
  Take();
  Dispatcher->PointingDeviceDown(w, p, mbLeft, 0);
  EXPECT_EQ(Take().size(), 1u) << "the mode still gets its events";
}

TEST_F(TOmdFixture, EveryModePaintsBottomFirstAndTheTopModesPointIsMarked) {
  TMapWindow* w = OpenWindow();
  Register(omEditLine, "TOMEditLine");
  Register(omMeasureDistance, "TOmMeasureDistance");
  ASSERT_TRUE(Dispatcher->ModeActivate(omEditLine));
  ASSERT_TRUE(Dispatcher->ModeActivate(omMeasureDistance));
  Behaviour()[omEditLine].Coord = TMapCoordF{1, 1};  // not the top mode's: never marked
  struct TCase {
    const char* Name;
    TMapCoordF Coord;
    int Sensitivity;
    V Points;
  };
  const TCase cases[] = {
      {"a point, normal sensitivity", {737510, 1042520}, isNormal,
       {"ffffffff 3 6 1 0 737510;1.04252e+06", "ff000080 3 6 0 0 737510;1.04252e+06",
        "ff000080 3 6 0 1 737510;1.04252e+06"}},
      {"the widest sensitivity marks larger", {737510, 1042520}, isMostImprecisse,
       {"ffffffff 3 9 1 0 737510;1.04252e+06", "ff000080 3 9 0 0 737510;1.04252e+06",
        "ff000080 3 9 0 1 737510;1.04252e+06"}},
      {"the null point is no point", {0, 0}, isNormal, {}},
      {"below a tenth of a millimetre is still null", {0.00005, -0.00009}, isNormal, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Behaviour()[omMeasureDistance].Coord = c.Coord;
    TOMDCfg cfg = Dispatcher->Cfg();
    cfg.Sensitivity = static_cast<TSensitivity>(c.Sensitivity);
    Dispatcher->SetCfg(cfg);
    Take();
    auto canvas = MakeRef<TPointCanvas>();
    Dispatcher->WindowPaint(w, canvas);
    EXPECT_EQ(Take(), (V{"Editace čáry: paint w0", "Měření: paint w0"}));
    EXPECT_EQ(canvas->Points, c.Points);
  }
  // The status bar's view of the top mode: its point, and no rectangle of objects.
  EXPECT_DOUBLE_EQ(Dispatcher->ActiveCoord().X, -0.00009);
  EXPECT_FALSE(Dispatcher->CanViewActive());
  EXPECT_FLOAT_EQ(Dispatcher->ActiveRect(0.5f).Angle, 0.5f);
}

// The map window composes the modes' layer through the dispatcher: the active point's navy star
// shows on the window where the point lies.
TEST_F(TOmdFixture, TheMapWindowShowsTheActivePointWhereItLies) {
  TMapWindow* w = OpenWindow(400, 300);
  Register(omMeasureDistance, "TOmMeasureDistance");
  const QPoint at = w->GetProjection()->TransformR2WF(TMapCoordF{737510, 1042505}).toPoint();
  ASSERT_TRUE(QRect(20, 20, 360, 260).contains(at));
  auto navyNear = [&](const QImage& Shot) {
    int n = 0;
    for (int dy = -7; dy <= 7; ++dy)
      for (int dx = -7; dx <= 7; ++dx) n += Shot.pixel(at + QPoint(dx, dy)) == qRgb(0, 0, 0x80);
    return n;
  };
  ASSERT_EQ(navyNear(w->grab().toImage().convertToFormat(QImage::Format_RGB32)), 0);
  Behaviour()[omMeasureDistance].Coord = TMapCoordF{737510, 1042505};
  ASSERT_TRUE(Dispatcher->ModeActivate(omMeasureDistance));  // repaints the modes' layer
  QApplication::processEvents();
  EXPECT_GE(navyNear(w->grab().toImage().convertToFormat(QImage::Format_RGB32)), 6);
  ASSERT_TRUE(Dispatcher->ModeDeactivate(omMeasureDistance));
  QApplication::processEvents();
  EXPECT_EQ(navyNear(w->grab().toImage().convertToFormat(QImage::Format_RGB32)), 0) << "gone with the mode";
}

TEST_F(TOmdFixture, ModeOutlinesAreOfferedExceptWhileTheDispatcherSnapsItsOwnPoint) {
  TMapWindow* w = OpenWindow();
  Gui->FList.SetActive(w->WinID());
  Register(omEditLine, "TOMEditLine");
  Register(omMeasureDistance, "TOmMeasureDistance");
  Behaviour()[omEditLine].Outline = {{{737500, 1042500}, {737510, 1042500}}};
  Behaviour()[omMeasureDistance].Outline = {{{737500, 1042510}, {737510, 1042510}}, {{737505, 1042505}}};
  Behaviour()[omMeasureDistance].Snap = SnapBit(stClick);
  Behaviour()[omMeasureDistance].Coord = TMapCoordF{737505, 1042505};
  ASSERT_TRUE(Dispatcher->ModeActivate(omEditLine));
  ASSERT_TRUE(Dispatcher->ModeActivate(omMeasureDistance));
  const TLines all = Dispatcher->SnapOutline();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0][1].Y, 737510) << "bottom first";
  Dispatcher->PointingDeviceDown(w, {737505, 1042505}, mbRight, 0);
  Dispatcher->MakeMouseSnap();
  EXPECT_EQ(Snap->OutlinesOffered, (std::vector<int>{3, 0}));
  ASSERT_EQ(Snap->Asked.size(), 2u);
  EXPECT_EQ(Snap->Asked[1].X, 1042505) << "the top mode's working point";
  EXPECT_EQ(Dispatcher->SnapOutline().size(), 3u) << "offered again afterwards";
}

TEST_F(TOmdFixture, CutAndCopyPutTheModesObjectsOnTheClipboardAndPasteHandsThemBack) {
  // A mode that copies one line and records what it is given to paste.
  class TClipMode : public TRecMode {
  public:
    using TRecMode::TRecMode;
    void CopySelect(const Ref<IMapObjects>& Clip) override {
      Ref<TObjLine> l(new TObjLine());
      l->SetNumber(41);
      l->SetElements(TLines{TDynCoordFArray{TMapCoordF{737500, 1042500}, TMapCoordF{737510, 1042505}}});
      Clip->Add(Ref<IMapObject>(l));
    }
    void CutSelect(const Ref<IMapObjects>&) override { Rec("cut nothing"); }
    void PasteSelect(const Ref<IMapObjects>& Clip) override {
      Rec("paste " + std::to_string(Clip->Count()) + " " +
          (Clip->Count() ? std::to_string(Clip->GetObject(0)->Number()) : std::string()));
    }
  };
  Dispatcher->RegisterMode(omEditGroup, ModeClass<TClipMode>("TOMEditGroup"));
  QGuiApplication::clipboard()->setText("jen text");
  Dispatcher->CopySelect();  // no mode: nothing
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "jen text");
  ASSERT_TRUE(Dispatcher->ModeActivate(omEditGroup));
  Take();
  Dispatcher->CutSelect();  // an empty list leaves the clipboard alone
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "jen text");
  Dispatcher->CopySelect();
  EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(QString::fromStdString(TMapObjects::ClipFormat())));
  Dispatcher->PasteSelect();
  EXPECT_EQ(Take(), (V{"Editace skupiny: cut nothing", "Editace skupiny: paste 1 41"}));

  // Damaged objects on the clipboard: the read's own text in the error box, nothing pasted.
  auto* damaged = new QMimeData();
  damaged->setData(QString::fromStdString(TMapObjects::ClipFormat()), QByteArray("\x05\x00", 2));
  QGuiApplication::clipboard()->setMimeData(damaged);
  test::TTestLog log("omd-paste");
  Dispatcher->PasteSelect();
  EXPECT_TRUE(Take().empty());
  EXPECT_NE(log.Text().find("Chyba čtení objektů"), std::string::npos) << log.Text();
}

TEST_F(TOmdFixture, TheActiveModesShiftAndTheWheelOfTheSkew) {
  class TSkewMode : public TRecMode, public virtual IOMSkewView {
  public:
    using TRecMode::TRecMode;
    void WheelUp() override { Rec("wheel up"); }
    void WheelDown() override { Rec("wheel down"); }
  };
  Dispatcher->RegisterMode(omSkewView, ModeClass<TSkewMode>("TOMSkewView"));
  Register(omZoom, "TOMZoom");
  Dispatcher->SetActiveModeShift(true);  // nothing runs: ignored
  EXPECT_FALSE(Dispatcher->ActiveModeShift());
  ASSERT_TRUE(Dispatcher->ModeActivate(omSkewView));
  Take();
  Dispatcher->SkewWheel(true);
  Dispatcher->SetActiveModeShift(true);
  EXPECT_TRUE(Dispatcher->ActiveModeShift());
  ASSERT_TRUE(Dispatcher->ModeActivate(omZoom));
  EXPECT_FALSE(Dispatcher->ActiveModeShift()) << "the shift is the top mode's";
  Take();
  Dispatcher->SkewWheel(false);  // the zoom takes no wheel
  EXPECT_TRUE(Take().empty());
  ASSERT_TRUE(Dispatcher->ModeDeactivate(omZoom));
  EXPECT_TRUE(Dispatcher->ActiveModeShift());
  Take();
  Dispatcher->SkewWheel(false);
  EXPECT_EQ(Take(), (V{"Naklopení výřezu do prostoru: wheel down"}));
  Dispatcher->RefreshCfg();
  EXPECT_EQ(Take(), (V{"Naklopení výřezu do prostoru: refresh"}));
}

}  // namespace
}  // namespace korvi::omdtest

namespace korvi::omdtest {
namespace {

// The GUI manager's tool windows that depend on a mode come with it and go with it.
TEST(OmdTools, TheToolWindowsOfAModeComeAndGoWithIt) {
  TMapMainForm main;
  main.resize(900, 600);
  auto gui = MakeRef<TMapGUI>(&main);
  TMapToolWindow* ident = nullptr;
  TMapToolWindow* manual = nullptr;
  TMapToolWindow* zoom = nullptr;
  auto window = [](QMainWindow* Owner, TOperatingModeType Mode, bool AutoShow) {
    auto* t = new TMapToolWindow(Owner);
    t->SetDependentModes(ModeBit(Mode));
    t->SetAutoShow(AutoShow);
    t->SetHidden(true);
    return t;
  };
  gui->RegisterToolWindow("TTwIdent", [&](QMainWindow* o) { return ident = window(o, omIdent, true); });
  gui->RegisterToolWindow("TTwManual", [&](QMainWindow* o) { return manual = window(o, omIdent, false); });
  gui->RegisterToolWindow("TTwZoom", [&](QMainWindow* o) { return zoom = window(o, omZoom, true); });
  main.show();
  gui->Activate();
  ASSERT_TRUE(ident && manual && zoom);
  auto omd = MakeRef<TMapOMD>();
  omd->OnShowDependedTools = [&](TOperatingModeType M) { gui->ShowDependedTools(M); };
  omd->OnHideDependedTools = [&](TOperatingModeType M) { gui->HideDependedTools(M); };
  omd->RegisterMode(omIdent, ModeClass<TOperatingMode>("TOMIdent"));
  EXPECT_FALSE(ident->ToolWin()->isVisible());
  ASSERT_TRUE(omd->ModeActivate(omIdent));
  EXPECT_TRUE(ident->ToolWin()->isVisible());
  EXPECT_FALSE(manual->ToolWin()->isVisible()) << "a window that does not show itself";
  EXPECT_FALSE(zoom->ToolWin()->isVisible()) << "another mode's window";
  manual->ToolWin()->show();
  ASSERT_TRUE(omd->ModeDeactivate(omIdent));
  EXPECT_FALSE(ident->ToolWin()->isVisible());
  EXPECT_FALSE(manual->ToolWin()->isVisible()) << "it hides itself by default";
  gui->FreeTools();
}

}  // namespace
}  // namespace korvi::omdtest

namespace korvi::omdtest {
namespace {

// What the GUI manager tells the tools of a mode, in the order it tells them.
using TToldLog = std::vector<std::string>;

class TToldBar : public TMapGUIToolBar {
public:
  TToldBar(QWidget* Owner, const char* Name, TOperatingModeType Mode, TToldLog& Log)
      : TMapGUIToolBar(Owner), FName(Name), FMode(Mode), FLog(Log) {}
  const char* ClassName() const override { return FName; }
  void SetProperties() override {
    TMapGUIToolBar::SetProperties();
    SetDefaultVisible(false);
    SetDependentModes(ModeBit(FMode));
  }
  void ActivateDependentMode() override { FLog.push_back(std::string(FName) + " on"); }
  void DeactivateDependentMode() override { FLog.push_back(std::string(FName) + " off"); }

private:
  const char* FName;
  TOperatingModeType FMode;
  TToldLog& FLog;
};

class TToldWindow : public TMapToolWindow {
public:
  TToldWindow(QMainWindow* Owner, TToldLog& Log) : TMapToolWindow(Owner), FLog(Log) {}
  void ActivateDependentMode() override { FLog.push_back("window on"); }
  void DeactivateDependentMode() override { FLog.push_back("window off"); }

private:
  TToldLog& FLog;
};

// A toolbar that depends on a mode (the measuring one, hidden until then) shows as the mode
// starts and hides as it ends, as its tool windows do; the toolbars are told first. One set not
// to show itself is still told, one set not to hide itself stays, another mode's is left alone.
TEST(OmdTools, TheToolBarsOfAModeComeAndGoWithIt) {
  TMapMainForm main;
  main.resize(900, 600);
  auto gui = MakeRef<TMapGUI>(&main);
  TToldLog log;
  TtbMeasureDistance* measure = nullptr;
  TToldBar* manual = nullptr;
  TToldBar* stays = nullptr;
  TToldBar* zoom = nullptr;
  gui->RegisterToolBar("TtbMeasureDistance", [&](QWidget* o) { return measure = new TtbMeasureDistance(o); });
  gui->RegisterToolBar("TTbManual", [&](QWidget* o) {
    manual = new TToldBar(o, "manual", omMeasureDistance, log);
    manual->SetAutoShow(false);
    return manual;
  });
  gui->RegisterToolBar("TTbStays", [&](QWidget* o) {
    stays = new TToldBar(o, "stays", omMeasureDistance, log);
    stays->SetAutoHide(false);
    return stays;
  });
  gui->RegisterToolBar("TTbZoom", [&](QWidget* o) { return zoom = new TToldBar(o, "zoom", omZoom, log); });
  gui->RegisterToolWindow("TTwMeasure", [&](QMainWindow* o) {
    auto* w = new TToldWindow(o, log);
    w->SetDependentModes(ModeBit(omMeasureDistance));
    w->SetHidden(true);
    return w;
  });
  main.show();
  gui->Activate();
  ASSERT_TRUE(measure && manual && stays && zoom);
  auto omd = MakeRef<TMapOMD>();
  omd->OnShowDependedTools = [&](TOperatingModeType M) { gui->ShowDependedTools(M); };
  omd->OnHideDependedTools = [&](TOperatingModeType M) { gui->HideDependedTools(M); };
  omd->RegisterMode(omMeasureDistance, ModeClass<TOperatingMode>("TOmMeasureDistance"));
  for (TMapGUIToolBar* t : std::initializer_list<TMapGUIToolBar*>{measure, manual, stays, zoom})
    ASSERT_FALSE(t->ToolBar()->isVisible()) << t->ClassName() << " shows before its mode";

  ASSERT_TRUE(omd->ModeActivate(omMeasureDistance));
  EXPECT_TRUE(measure->ToolBar()->isVisible()) << "the measuring toolbar comes with its mode";
  EXPECT_TRUE(stays->ToolBar()->isVisible());
  EXPECT_FALSE(manual->ToolBar()->isVisible()) << "a toolbar set not to show itself";
  EXPECT_FALSE(zoom->ToolBar()->isVisible()) << "another mode's toolbar";
  EXPECT_EQ(log, (TToldLog{"manual on", "stays on", "window on"}));

  manual->ToolBar()->show();
  log.clear();
  ASSERT_TRUE(omd->ModeDeactivate(omMeasureDistance));
  EXPECT_FALSE(measure->ToolBar()->isVisible()) << "and goes with it";
  EXPECT_FALSE(manual->ToolBar()->isVisible()) << "shown by hand, it still hides with the mode";
  EXPECT_TRUE(stays->ToolBar()->isVisible()) << "a toolbar set not to hide itself";
  EXPECT_EQ(log, (TToldLog{"manual off", "stays off", "window off"}));
  gui->FreeTools();
}

}  // namespace
}  // namespace korvi::omdtest

namespace korvi::omdtest {
namespace {

TEST(LoginModes, TheLogInRegistersItsModesInItsOrderUnderTheirClassNames) {
  auto omd = MakeRef<TMapOMD>();
  RegisterLoginModes(*omd);
  std::vector<std::pair<TOperatingModeType, std::string>> got;
  for (const TOMRegistrationItem& r : omd->Registrations()) got.emplace_back(r.ModeName, r.ImplementingClass.ClassName);
  const std::vector<std::pair<TOperatingModeType, std::string>> want = {
      {omZoom, "TOMZoom"},           {omMoveView, "TOMMoveView"},     {omScaleView, "TOMScaleView"},
      {omRotateView, "TOMRotateView"}, {omSkewView, "TOMSkewView"},   {omMeasureDistance, "TOmMeasureDistance"},
      {omGeodetic, "TOMGeodetic"},   {omIntersection, "TOMIntersection"}, {omInterpolation, "TOMInterpolation"},
      {omIdent, "TOMIdent"},         {omCutOut, "TOmCutOut"}};
  EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace korvi::omdtest
