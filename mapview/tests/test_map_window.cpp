// The map window driven by real mouse, wheel and key events offscreen: drawing through the paint
// manager, zoom about the cursor, dragging the view, quick clicks, clicks handed to the operating
// modes, the view history, identification at a point, gestures, the window hint and a screenshot.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

#include "ViewTestKit.h"
#include "mapview/Ed_PictureHint.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapCanvasGdi.h"

namespace korvi {
namespace {

using namespace viewkit;

void Wheel(QWidget* W, QPoint P, int Steps) {
  QWheelEvent e(QPointF(P), W->mapToGlobal(QPointF(P)), QPoint(), QPoint(0, 120 * Steps), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(W, &e);
}

class MapWindow : public TViewFixture {};

TEST_F(MapWindow, OpensOnTheWorkingRectangleAndRecordsTheView) {
  auto* w = dynamic_cast<TMapWindow*>(Gui->FList.NewWindow(false));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->GetCaption(), "Mapové okno č.1");
  // The working rectangle enlarged by 5 % fills the window.
  auto pr = w->GetProjection();
  EXPECT_NEAR(pr->Center().Y, 737500, 0.01);
  EXPECT_NEAR(pr->Center().X, 1042500, 0.01);
  const double fit = std::min(pr->ViewWidth(), pr->ViewHeight());
  EXPECT_NEAR(fit, 5000 * 1.05, 1);
  EXPECT_EQ(Paint->MapDraws, 1);
  ASSERT_EQ(w->MemoryItems().size(), 1u);
  EXPECT_EQ(w->MemoryItems()[0].Caption, "zapamatovaný výřez");
  EXPECT_EQ(Process->Titles.back(), "Kreslení - okno č. 1");
  EXPECT_EQ(Process->DisplayUpdatings, 1) << "the window's own pass of the messages shows the run";
  EXPECT_FALSE(TestGlobalFlag(gfProcessRunning));
  // Four windows at most.
  for (int i = 1; i < 4; ++i) EXPECT_NE(Gui->FList.NewWindow(false), nullptr);
  EXPECT_EQ(Gui->FList.NewWindow(false), nullptr);
  EXPECT_EQ(Gui->FList.Count(), 4);
}

// A window resized while the program starts (laid out as the user left the windows) takes its
// size once the start is over: its view, and the corner marks placed in it, fit what it shows.
TEST_F(MapWindow, SizeGotWhileStartingCountsAfterTheStart) {
  Main->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
  TMapWindow* w = OpenWindow(400, 300);
  w->show();
  QApplication::processEvents();
  auto pr = w->GetProjection();
  SetGlobalFlag(gfStarting);
  w->resize(w->width() / 2 + 10, w->height() / 2 + 10);
  QApplication::sendPostedEvents();
  QTest::qWait(80);
  ASSERT_TRUE(w->isVisible());
  EXPECT_NE(pr->ClientWidth(), w->width()) << "nothing is drawn while the program starts";
  ClearGlobalFlag(gfStarting);
  EXPECT_TRUE(QTest::qWaitFor([&] { return pr->ClientWidth() == w->width(); }, 30000));
  EXPECT_EQ(pr->ClientHeight(), w->height());
}

TEST_F(MapWindow, StoredViewRoundTrip) {
  TMapWindow* w = OpenWindow();
  w->GetProjection()->SetProjection(96, TMapCoordF{736000.25, 1041000.5}, 2500, 0.25f);
  w->SaveConfiguration(Cfg);
  auto* w2 = new TMapWindow(1, Main.get());
  w2->resize(300, 200);
  Cfg->WriteString("Windows\\1", "Proj\\Center", Cfg->ReadString("Windows\\0", "Proj\\Center", ""));
  Cfg->WriteString("Windows\\1", "Proj\\Scale", Cfg->ReadString("Windows\\0", "Proj\\Scale", ""));
  Cfg->WriteString("Windows\\1", "Proj\\Rotation", Cfg->ReadString("Windows\\0", "Proj\\Rotation", ""));
  w2->LoadConfiguration(Cfg, true, nullptr);
  EXPECT_NEAR(w2->GetProjection()->Center().Y, 736000.25, 1e-4);
  EXPECT_NEAR(w2->GetProjection()->Center().X, 1041000.5, 1e-4);
  EXPECT_NEAR(w2->GetProjection()->Scale(), 2500, 1e-6);
  EXPECT_NEAR(w2->GetProjection()->Rotation(), 0.25, 1e-6);
  delete w2;
  // Destroying the window stored its view in the session store and marked it closed.
  EXPECT_FALSE(Cfg->ReadBool("Windows\\1", "Visible", true));
}

TEST_F(MapWindow, WheelZoomsAboutTheCursorWithOneRedraw) {
  TMapWindow* w = OpenWindow();
  const int draws = Paint->MapDraws;
  const QPoint mouse(100, 80);
  const TMapCoordF under = w->GetProjection()->TransformW2R(mouse);
  Wheel(w, mouse, 1);
  Wheel(w, mouse, 1);
  Wheel(w, mouse, 1);
  Wheel(w, mouse, -1);
  EXPECT_EQ(Paint->MapDraws, draws) << "the steps only preview";
  EXPECT_TRUE(w->WheelTimer().isActive());
  EXPECT_EQ(w->WheelCount(), 2);
  EXPECT_FALSE(w->StretchPicture().isNull());
  EXPECT_EQ(w->StatusText(), "Kolečkem měřítko na 1:694");
  w->OnWheelTimer();
  EXPECT_EQ(Paint->MapDraws, draws + 1);
  EXPECT_NEAR(w->GetProjection()->Scale(), 1000 / 1.44, 1e-6);
  const QPointF back = w->GetProjection()->TransformR2WF(under);
  EXPECT_NEAR(back.x(), mouse.x(), 0.01);
  EXPECT_NEAR(back.y(), mouse.y(), 0.01);
  EXPECT_EQ(w->MemoryItems().back().Caption, "ovládání kolečkem");
  EXPECT_EQ(w->MemoryItems().back().IconIndex, 519);
  EXPECT_FALSE(w->WheelActive());
}

TEST_F(MapWindow, WheelZoomIsClampedToTheZoomRange) {
  TMapWindow* w = OpenWindow();
  Vc->Range = TMapScaleRange{800, 0};
  for (int i = 0; i < 5; ++i) Wheel(w, QPoint(200, 150), 1);
  w->OnWheelTimer();
  EXPECT_DOUBLE_EQ(w->GetProjection()->Scale(), 800);
}

TEST_F(MapWindow, DragsTheViewWithCtrlOrTheMiddleButton) {
  for (bool middle : {false, true}) {
    TMapWindow* w = OpenWindow();
    Omd->Calls.clear();
    const QPoint p0(100, 100), p1(160, 70);
    const TMapCoordF grabbed = w->GetProjection()->TransformW2R(p0);
    const Qt::MouseButton b = middle ? Qt::MiddleButton : Qt::LeftButton;
    const Qt::KeyboardModifiers mods = middle ? Qt::NoModifier : Qt::ControlModifier;
    Mouse(w, QEvent::MouseButtonPress, p0, b, b, mods);
    Mouse(w, QEvent::MouseMove, QPoint(130, 90), Qt::NoButton, b, mods);
    Mouse(w, QEvent::MouseMove, p1, Qt::NoButton, b, mods);
    EXPECT_NE(w->StatusText().find("Tažením posunout o dY="), std::string::npos);
    const int draws = Paint->MapDraws;
    Mouse(w, QEvent::MouseButtonRelease, p1, b, Qt::NoButton, mods);
    EXPECT_EQ(Paint->MapDraws, draws + 1);
    const QPointF now = w->GetProjection()->TransformR2WF(grabbed);
    EXPECT_NEAR(now.x(), p1.x(), 0.01);
    EXPECT_NEAR(now.y(), p1.y(), 0.01);
    EXPECT_EQ(w->MemoryItems().back().Caption, "posunout myší");
    EXPECT_EQ(Omd->Count("down") + Omd->Count("click"), 0) << "a drag is not a click of the mode";
    Gui->FList.SetWindow(0, nullptr);
    delete w;
  }
}

TEST_F(MapWindow, AWheelStepDuringADragEndsWithTheRelease) {
  TMapWindow* w = OpenWindow();
  const QPoint p0(100, 100), p1(140, 120);
  Mouse(w, QEvent::MouseButtonPress, p0, Qt::MiddleButton, Qt::MiddleButton);
  Mouse(w, QEvent::MouseMove, p1, Qt::NoButton, Qt::MiddleButton);
  Wheel(w, p1, 1);
  EXPECT_FALSE(w->WheelTimer().isActive()) << "no timer while dragging";
  const int draws = Paint->MapDraws;
  Mouse(w, QEvent::MouseButtonRelease, p1, Qt::MiddleButton, Qt::NoButton);
  EXPECT_EQ(Paint->MapDraws, draws) << "the pending step waits for the timer";
  EXPECT_TRUE(w->WheelTimer().isActive());
  w->OnWheelTimer();
  EXPECT_EQ(Paint->MapDraws, draws + 1);
  EXPECT_NEAR(w->GetProjection()->Scale(), 1000 / 1.2, 1e-6);
  EXPECT_EQ(w->MemoryItems().back().Caption, "ovládání kolečkem");
}

TEST_F(MapWindow, TrimmedDragFollowsTheWindowAxis) {
  TMapWindow* w = OpenWindow();
  Omd->TrimOn = true;
  const QPoint p0(100, 100), p1(180, 103);  // 3 px off the horizontal axis, tolerance 2 × 5 px
  const TMapCoordF c0 = w->GetProjection()->Center();
  Mouse(w, QEvent::MouseButtonPress, p0, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
  Mouse(w, QEvent::MouseMove, p1, Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
  Mouse(w, QEvent::MouseButtonRelease, p1, Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
  const TMapCoordF c1 = w->GetProjection()->Center();
  EXPECT_NEAR(c1.X, c0.X, 1e-6) << "moved exactly along the horizontal axis";
  EXPECT_NEAR(c1.Y - c0.Y, 80 * w->GetProjection()->OnePixelSize(), 1e-6);
}

TEST_F(MapWindow, QuickCtrlClickRedrawsASlowOneDoesNot) {
  TMapWindow* w = OpenWindow();
  double clock = 45000.0;
  w->Now = [&] { return clock; };
  const int draws = Paint->MapDraws;
  Mouse(w, QEvent::MouseButtonPress, QPoint(50, 50), Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
  clock += 0.1 / 86400;  // 100 ms
  Mouse(w, QEvent::MouseButtonRelease, QPoint(50, 50), Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
  EXPECT_EQ(Paint->MapDraws, draws + 1);
  Mouse(w, QEvent::MouseButtonPress, QPoint(50, 50), Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
  clock += 0.3 / 86400;  // 300 ms
  Mouse(w, QEvent::MouseButtonRelease, QPoint(50, 50), Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
  EXPECT_EQ(Paint->MapDraws, draws + 1);
  EXPECT_EQ(w->MemoryItems().size(), 1u) << "no view change, no history entry";
}

TEST_F(MapWindow, ClicksGoToTheOperatingModeWithTheHint) {
  TMapWindow* w = OpenWindow();
  const QPoint p(120, 90);
  const TMapCoordF m = w->GetProjection()->TransformW2R(p);
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, p);
  ASSERT_EQ(Omd->Calls.size(), 3u);
  EXPECT_EQ(Omd->Calls[0].What, "down");
  EXPECT_EQ(Omd->Calls[1].What, "up");
  EXPECT_EQ(Omd->Calls[2].What, "click");
  EXPECT_NEAR(Omd->Calls[2].P.Y, m.Y, 1e-6);
  EXPECT_EQ(w->HintText().rfind("Výběr objektů%COORD:", 0), 0u) << w->HintText();
  EXPECT_NE(w->HintText().find(','), std::string::npos) << "numbers with a decimal comma";
  Mouse(w, QEvent::MouseMove, QPoint(130, 95), Qt::NoButton, Qt::NoButton);
  EXPECT_GT(Omd->Moves, 0);
  QTest::keyPress(w, Qt::Key_Control, Qt::ControlModifier);
  EXPECT_EQ(w->HintText(), "Tažením posunout mapový výřez");
}

TEST_F(MapWindow, InputWaitsWhileAProcessRunsAndRightClickStopsIt) {
  TMapWindow* w = OpenWindow();
  Omd->Calls.clear();
  Process->FRunning = true;
  SetGlobalFlag(gfProcessRunning);
  Mouse(w, QEvent::MouseButtonPress, QPoint(40, 40), Qt::RightButton, Qt::RightButton);
  Mouse(w, QEvent::MouseButtonRelease, QPoint(40, 40), Qt::RightButton, Qt::NoButton);
  EXPECT_TRUE(Process->Abort());
  EXPECT_TRUE(Omd->Calls.empty());
  Wheel(w, QPoint(40, 40), 1);
  EXPECT_FALSE(w->WheelActive());
  // Closing is refused with a beep while drawing.
  EXPECT_FALSE(w->close());
  ASSERT_EQ(Sound->Beeps.size(), 1u);
  EXPECT_EQ(Sound->Beeps[0], btError);
  EXPECT_EQ(Gui->FList.Window(0), w);
  Process->FRunning = false;
  ClearGlobalFlag(gfProcessRunning);
  EXPECT_TRUE(w->close());
  EXPECT_EQ(Gui->FList.Window(0), nullptr);
}

TEST_F(MapWindow, ViewHistory) {
  TMapWindow* w = OpenWindow();
  auto pr = w->GetProjection();
  const char* captions[] = {"a", "b", "c", "d"};
  for (int i = 0; i < 4; ++i) {
    pr->SetProjection(96, pr->Center(), 1000 + 100 * i, 0);
    w->Memory(captions[i], 10 + i, i == 1 ? wzMark : wzIgnore);
  }
  EXPECT_EQ(w->PrevCount(), 4);
  EXPECT_EQ(w->NextCount(), 0);
  EXPECT_EQ(w->ViewCaption(-1), "d") << "the operation that produced the current view";
  EXPECT_EQ(w->ViewCaption(-2), "c");
  EXPECT_EQ(w->LastZoomIndex(), -4 + 2 - 1 + 1 - 1) << "back to the view before the zoom";
  w->ViewTo(-2);
  EXPECT_DOUBLE_EQ(pr->Scale(), 1100);
  EXPECT_EQ(w->NextCount(), 2);
  EXPECT_EQ(w->ViewCaption(1), "c");
  EXPECT_EQ(w->ViewIconIndex(1), 12);
  w->Memory("e", 0, wzClear);
  EXPECT_EQ(w->NextCount(), 0) << "recording after stepping back drops the later views";
  EXPECT_EQ(w->MemoryItems().size(), 4u);
  EXPECT_EQ(w->LastZoomIndex(), 0) << "wzClear removed the zoom marks";
  Vc->Steps = 0;
  w->Memory("f", 0, wzIgnore);
  EXPECT_EQ(w->MemoryItems().size(), 1u) << "with no steps only the current view stays";
}

TEST_F(MapWindow, HistoryPicturesAreThumbnails) {
  Vc->Pictures = true;
  TMapWindow* w = OpenWindow(400, 300);
  w->Memory("x", 0, wzIgnore);
  auto pic = w->MemoryItems().back().Picture;
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->Width(), 200);
  EXPECT_EQ(pic->Height(), 150);
  EXPECT_EQ(pic->SaveToData().substr(0, 2), std::string("\xFF\xD8")) << "kept as JPEG";
}

TEST_F(MapWindow, QuickInfoFindsTheObjectUnderThePixel) {
  const TMapCoordF c{737500, 1042500};
  Paint->Areas = {Square(ltGrf, 1, c, 20, 0xFF00A000, "Lípa"),
                  Square(ltCad, 2, TMapCoordF{c.Y + 40, c.X}, 10, 0xFF808080, "Katastr A")};
  TMapWindow* w = OpenWindow();
  EXPECT_EQ(w->QuickCount(), 2);
  TSnapInfo i = w->QuickInfo(c, {ltGrf, ltCad});
  EXPECT_EQ(i.Layer, ltGrf);
  EXPECT_EQ(i.Idt.Number, 1);
  EXPECT_EQ(i.TableName, "applic\\trees");
  EXPECT_EQ(w->QuickInfo(c, {ltCad}).Layer, ltNone) << "a layer missing from the list never answers";
  EXPECT_EQ(w->QuickInfo(TMapCoordF{c.Y + 40, c.X}, {ltGrf, ltCad}).Idt.Number, 2);
  EXPECT_EQ(w->QuickInfo(TMapCoordF{c.Y - 100, c.X}, {ltGrf, ltCad}).Layer, ltNone);
  // Between the two: within the snap radius of both, the later layer of the list wins.
  const double px = w->GetProjection()->OnePixelSize();
  const TMapCoordF between{c.Y + 20 + 2 * px, c.X};
  EXPECT_EQ(w->QuickInfo(between, {ltGrf, ltCad}).Layer, ltGrf);
  Layers->Layers[ltGrf] = MakeRef<TLayerDouble>();
  Layers->Layers[ltGrf]->Ident = false;
  EXPECT_EQ(w->QuickInfo(c, {ltGrf, ltCad}).Layer, ltNone) << "the layer refuses identification";
  // Near the border only the part of the square inside the bitmap is scanned.
  const TMapCoordF corner = w->GetProjection()->TransformW2R(QPoint(0, 0));
  EXPECT_EQ(w->QuickInfo(corner, {ltGrf, ltCad}).Layer, ltNone);
}

TEST_F(MapWindow, ARedrawAnswersOnlyWithItsOwnObjects) {
  const TMapCoordF c{737500, 1042500}, right{c.Y + 40, c.X};
  Paint->Areas = {Square(ltGrf, 1, c, 20, 0xFF00A000, "Lípa"), Square(ltCad, 2, right, 10, 0xFF808080, "Katastr A")};
  TMapWindow* w = OpenWindow();
  ASSERT_EQ(w->QuickCount(), 2);
  // Fewer objects, in another order: the entries of the first redraw are written over or left
  // unanswered, never read.
  Paint->Areas = {Square(ltCad, 7, c, 10, 0xFF808080, "Katastr B")};
  w->RedrawMap();
  EXPECT_EQ(w->QuickCount(), 1);
  const TSnapInfo i = w->QuickInfo(c, {ltGrf, ltCad});
  EXPECT_EQ(i.Layer, ltCad);
  EXPECT_EQ(i.Idt.Number, 7);
  EXPECT_EQ(w->QuickInfo(right, {ltGrf, ltCad}).Layer, ltNone);
  Paint->Areas = {Square(ltGrf, 1, c, 20, 0xFF00A000, "Lípa"), Square(ltCad, 2, right, 10, 0xFF808080, "Katastr A")};
  w->RedrawMap();
  EXPECT_EQ(w->QuickCount(), 2);
  EXPECT_EQ(w->QuickInfo(right, {ltGrf, ltCad}).Idt.Number, 2);
  EXPECT_EQ(w->QuickInfo(c, {ltGrf, ltCad}).TableName, "applic\\trees");
}

// The table keeps each table name once per redraw: every object answers with its own name, also
// when names alternate, come back after others, and after a redraw with other names.
TEST_F(MapWindow, QuickInfoAnswersEachObjectsTableName) {
  // A row of squares across the window.
  auto At = [](std::size_t i) { return TMapCoordF{737500 + 25.0 * (static_cast<double>(i) - 2.5), 1042500}; };
  auto scene = [&](const std::vector<std::string>& Tables) {
    Paint->Areas.clear();
    for (std::size_t i = 0; i < Tables.size(); ++i) {
      Paint->Areas.push_back(Square(ltGrf, static_cast<int>(i) + 1, At(i), 8, 0xFF00A000));
      Paint->Areas.back().Table = Tables[i];
    }
  };
  auto check = [&](TMapWindow* w, const std::vector<std::string>& Tables) {
    ASSERT_EQ(w->QuickCount(), static_cast<int>(Tables.size()));
    for (std::size_t i = 0; i < Tables.size(); ++i) {
      const TSnapInfo e = w->QuickInfo(At(i), {ltGrf});
      EXPECT_EQ(e.Idt.Number, static_cast<int>(i) + 1);
      EXPECT_EQ(e.TableName, Tables[i]) << i;
    }
  };
  const std::vector<std::string> first = {"applic\\trees", "applic\\trees", "applic\\lawns", "applic\\trees",
                                          "a name longer than the short-string buffer", "applic\\lawns"};
  scene(first);
  TMapWindow* w = OpenWindow(600, 300);
  check(w, first);
  const std::vector<std::string> second = {"applic\\hedges", "applic\\trees", "applic\\hedges"};
  scene(second);
  w->RedrawMap();
  check(w, second);
}

TEST_F(MapWindow, AStoredScaleThatIsNoScaleGivesTheDefault) {
  struct TCase {
    const char* Text;
    double Scale;
  };
  const TCase cases[] = {{"2500", 2500}, {"2500,5", 2500.5}, {"0", 1000}, {"-2500", 1000}, {"", 1000}, {"abc", 1000},
                         {"1e400", 1000}};
  for (const TCase& k : cases) {
    Cfg->WriteString("Windows\\1", "Proj\\Center", "736000.25;1041000.5");
    Cfg->WriteString("Windows\\1", "Proj\\Scale", k.Text);
    auto* w = new TMapWindow(1, Main.get());
    w->resize(300, 200);
    w->LoadConfiguration(Cfg, true, nullptr);
    EXPECT_EQ(w->GetProjection()->Scale(), k.Scale) << k.Text;
    EXPECT_NEAR(w->GetProjection()->Center().Y, 736000.25, 1e-4) << k.Text;
    EXPECT_TRUE(w->GetProjection()->Assigned()) << k.Text;
    delete w;
  }
}

TEST_F(MapWindow, FlashingStopsByItself) {
  TMapWindow* w = OpenWindow();
  auto obj = MakeRef<TViewObjectDouble>(Square(ltGrf, 1, TMapCoordF{737500, 1042500}, 20, 0, ""));
  w->StartFlashing(obj, 3, 5);
  EXPECT_EQ(w->FlashingCounter(), 6);
  // Waited for, not counted in steps: a loaded machine lets the timer fire late.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !w->FlashingTimer().isActive(); }, 30000));
  EXPECT_EQ(w->FlashingCounter(), 0);
}

// A full redraw leaves the last picture on the screen until the new one is drawn: the window
// is repainted before the drawing only to wipe a flash, and the drawing's display updates
// (pending messages processed between layers) do not show the new picture while it is empty.
TEST_F(MapWindow, ARedrawLeavesTheLastPictureOnTheScreenUntilTheNewOneIsDrawn) {
  struct TPaints : QObject {
    int Count = 0;
    bool eventFilter(QObject*, QEvent* E) override {
      if (E->type() == QEvent::Paint) ++Count;
      return false;
    }
  };
  Main->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
  TMapWindow* w = OpenWindow();
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  TPaints paints;
  w->installEventFilter(&paints);
  for (const bool flashing : {false, true}) {
    SCOPED_TRACE(flashing ? "a flash on the screen" : "no flash");
    QApplication::processEvents();
    if (flashing) w->StartFlashing(MakeRef<TViewObjectDouble>(Square(ltGrf, 1, TMapCoordF{737500, 1042500}, 20, 0, "")), 3, 5000);
    paints.Count = 0;
    int beforeDrawing = -1, duringDrawing = -1;
    Paint->Scene = [&](const Ref<IMapCanvas>&) {
      beforeDrawing = paints.Count;
      QApplication::processEvents();
      duringDrawing = paints.Count - beforeDrawing;
    };
    w->RedrawMap();
    Paint->Scene = nullptr;
    EXPECT_EQ(beforeDrawing, flashing ? 1 : 0);
    EXPECT_EQ(duringDrawing, 0);
    EXPECT_FALSE(w->FlashingTimer().isActive());
    QApplication::processEvents();
    EXPECT_GE(paints.Count, beforeDrawing + 1) << "the new picture is shown once drawn";
  }
  w->removeEventFilter(&paints);
}

TEST_F(MapWindow, TrimmedGesturesSnapToRoundScalesAndRightAngles) {
  TMapWindow* w = OpenWindow();
  Omd->TrimOn = true;
  const QPoint c(200, 150);
  TGestureEventInfo g;
  g.ID = 1;
  g.Gesture = mgZoom;
  g.Location = c;
  g.Begin = true;
  g.Distance = 100;
  w->FormGesture(g);
  g.Begin = false;
  g.End = true;
  g.Distance = 195;  // 1 : 512.8, within 5 % of 1 : 500
  w->FormGesture(g);
  EXPECT_TRUE(w->GestureTimer().isActive());
  w->OnGestureTimer();
  EXPECT_DOUBLE_EQ(w->GetProjection()->Scale(), 500);
  EXPECT_EQ(w->MemoryItems().back().Caption, "ovládání gestem");
  EXPECT_EQ(w->MemoryItems().back().IconIndex, 520);
  // A rotation ending 2° short of 90° sets exactly 90°.
  g = TGestureEventInfo{};
  g.ID = 1;
  g.Gesture = mgRotate;
  g.Location = c;
  g.Begin = true;
  w->FormGesture(g);
  g.Begin = false;
  g.End = true;
  g.Angle = -88 * M_PI / 180;
  w->FormGesture(g);
  w->OnGestureTimer();
  EXPECT_NEAR(w->GetProjection()->Rotation(), M_PI / 2, 1e-6);
  // A pinch of less than 10 % does not zoom.
  const int draws = Paint->MapDraws;
  g = TGestureEventInfo{};
  g.ID = 1;
  g.Gesture = mgZoom;
  g.Location = c;
  g.Begin = true;
  g.Distance = 100;
  w->FormGesture(g);
  g.Begin = false;
  g.End = true;
  g.Distance = 108;
  w->FormGesture(g);
  w->OnGestureTimer();
  EXPECT_EQ(Paint->MapDraws, draws);
  EXPECT_DOUBLE_EQ(w->GetProjection()->Scale(), 500);
}

TEST_F(MapWindow, WindowHintDescribesTheObjectUnderTheMouse) {
  const TMapCoordF c{737500, 1042500};
  Paint->Areas = {Square(ltGrf, 1, c, 20, 0xFF00A000, ""),
                  Square(ltCad, 2, TMapCoordF{c.Y + 40, c.X}, 10, 0xFF808080, "")};
  auto grf = MakeRef<TLayerDouble>();
  grf->Names[1] = "Lípa srdčitá";
  auto cad = MakeRef<TLayerDouble>();
  cad->Names[2] = "Katastr Nové Město";
  Layers->Layers[ltGrf] = grf;
  Layers->Layers[ltCad] = cad;
  TMapWindow* w = OpenWindow();
  Omd->Active = omIdent;
  w->PaintMouseEnter();
  Mouse(w, QEvent::MouseMove, w->GetProjection()->TransformR2W(c), Qt::NoButton, Qt::NoButton);
  w->HintReload();
  ASSERT_NE(w->ToolHint(), nullptr);
  ASSERT_EQ(w->WindowHint().Text.size(), 1u);
  EXPECT_EQ(w->WindowHint().Text[0].Text, "Grafický soubor applic: trees Lípa srdčitá");
  EXPECT_TRUE(w->ToolHint()->Shown());
  ASSERT_TRUE(w->ToolHint()->Picture());
  EXPECT_GT(w->ToolHint()->Picture()->Width(), 10);
  // Moving onto another object hides the hint.
  Mouse(w, QEvent::MouseMove, w->GetProjection()->TransformR2W(TMapCoordF{c.Y + 40, c.X}), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(w->ToolHint(), nullptr);
  // In the selection mode only objects of the vector layer are described.
  Omd->Active = omGrfSelect;
  w->HintReload();
  EXPECT_EQ(w->ToolHint(), nullptr);
  // Leaving the map hides it and tells the mode.
  Mouse(w, QEvent::MouseMove, w->GetProjection()->TransformR2W(c), Qt::NoButton, Qt::NoButton);
  w->HintReload();
  EXPECT_NE(w->ToolHint(), nullptr);
  w->PaintMouseLeave();
  EXPECT_EQ(w->ToolHint(), nullptr);
  EXPECT_EQ(Omd->Count("leave"), 1);
}

class TDocsDouble : public virtual IViewDocuments, public virtual TInterfacedObject {
public:
  bool ValidTableName(const std::string& Database, const std::string& Table) override {
    Checked = Database + "/" + Table;
    return Valid;
  }
  TDocOpenResult ReadDocs(const std::string& Database, const std::string& Table, const TGrfIdt&, int Max,
                          std::vector<TViewDocLink>& Links) override {
    LastTable = Database + "/" + Table;
    LastMax = Max;
    Links = {{1, "Kmen", 45000, "a"}, {4, "Posudek", 45001, "b"}, {1, "Koruna", 45002, "c"}};
    return dorOk;
  }
  bool ReadDocData(const TViewDocLink& Link, std::string& Data, const std::function<bool(int)>& Progress,
                   std::string&) override {
    Read.push_back(Link.Name);
    Progress(1);
    QImage img(50, 40, QImage::Format_ARGB32);
    img.fill(Link.Name == "Kmen" ? 0xFF8B4513 : 0xFF228B22);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    Data.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return true;
  }
  bool ActionLevelPermitted(int Action, std::uint16_t) override { return Action == 34 && Permit; }
  std::string LastTable, Checked;
  int LastMax = 0;
  bool Permit = true, Valid = true;
  std::vector<std::string> Read;
};

TEST_F(MapWindow, WindowHintShowsDocumentPicturesAndTheWheelTurnsThem) {
  const TMapCoordF c{737500, 1042500};
  Paint->Areas = {Square(ltGrf, 1, c, 20, 0xFF00A000, "")};
  auto grf = MakeRef<TLayerDouble>();
  grf->Names[1] = "Lípa";
  Layers->Layers[ltGrf] = grf;
  auto docs = MakeRef<TDocsDouble>();
  Reg->FDocuments = docs;
  TMapWindow* w = OpenWindow();
  Omd->Active = omGrfSelect;
  w->PaintMouseEnter();
  Mouse(w, QEvent::MouseMove, w->GetProjection()->TransformR2W(c), Qt::NoButton, Qt::NoButton);
  w->HintReload();
  ASSERT_NE(w->ToolHint(), nullptr);
  EXPECT_EQ(docs->LastTable, "applic/applic\\trees_Doc");
  EXPECT_EQ(docs->LastMax, 4095);
  const auto& text = w->WindowHint().Text;
  ASSERT_EQ(text.size(), 3u);
  EXPECT_EQ(text[1].Text, "Dokumentů: Obr.: 2, PDF: 1");
  EXPECT_EQ(text[2].Text, "Kmen - 15.03.2023 (1/2)");
  ASSERT_TRUE(w->WindowHint().Picture);
  EXPECT_EQ(w->WindowHint().Picture->Width(), 50);
  EXPECT_EQ(Process->Titles.back(), "Stahuji obrázek Kmen");
  // The wheel over a shown hint turns to the next document instead of zooming.
  Wheel(w, w->GetProjection()->TransformR2W(c), -1);
  EXPECT_FALSE(w->WheelActive());
  EXPECT_EQ(w->WindowHint().DocIndex, 1);
  EXPECT_EQ(w->WindowHint().Text.back().Text, "Koruna - 17.03.2023 (2/2)");
  Wheel(w, w->GetProjection()->TransformR2W(c), -1);
  EXPECT_EQ(w->WindowHint().DocIndex, 0) << "from the last to the first";
  // Without the document module no links are read.
  Asc->Modules.erase(3);
  w->HintReload();
  EXPECT_EQ(w->WindowHint().Text.size(), 1u);
}

TEST_F(MapWindow, AHintOpensNoTableTheSessionRefuses) {
  const TMapCoordF c{737500, 1042500};
  TSceneArea a = Square(ltSgf, 1, c, 20, 0xFF00A000, "");
  a.Table = "mestsky\\stromy";
  Paint->Areas = {a};
  Layers->Layers[ltSgf] = MakeRef<TLayerDouble>();
  Layers->Order = {ltSgf};
  auto docs = MakeRef<TDocsDouble>();
  docs->Valid = false;
  Reg->FDocuments = docs;
  TMapWindow* w = OpenWindow();
  Omd->Active = omIdent;
  w->PaintMouseEnter();
  Mouse(w, QEvent::MouseMove, w->GetProjection()->TransformR2W(c), Qt::NoButton, Qt::NoButton);
  w->HintReload();
  EXPECT_EQ(docs->Checked, "mestsky/stromy_Doc") << "the database and table as the object names them";
  EXPECT_EQ(docs->LastTable, "") << "never opened";
  ASSERT_FALSE(w->WindowHint().Text.empty());
  EXPECT_EQ(w->WindowHint().Text.back().Text, "Chyba při otevření souboru stromy_DocX");
  docs->Valid = true;
  w->HintReload();
  EXPECT_EQ(docs->LastTable, "mestsky/stromy_Doc");
}

TEST_F(MapWindow, DrawnObjectsSelectionAndOverlays) {
  TMapWindow* w = OpenWindow();
  const TMapCoordF c{737500, 1042500};
  auto obj = MakeRef<TViewObjectDouble>(Square(ltGrf, 9, c, 10, 0xFF0000FF));
  const int quick = w->QuickCount();
  const int draws = Paint->MapDraws;
  w->DrawObject(obj, vdmNormal, true);
  EXPECT_EQ(obj->Draws, 1);
  EXPECT_EQ(w->MapBmp().pixel(w->GetProjection()->TransformR2W(c)), 0xFF0000FFu);
  EXPECT_EQ(Paint->MapDraws, draws) << "one object over the map, no full redraw";
  EXPECT_EQ(w->QuickCount(), quick) << "the double does not bracket itself";
  // The selection is drawn over a copy of the map unless an editing mode runs.
  Layers->Selected = 3;
  w->RedrawSelect();
  EXPECT_EQ(Layers->SelectDraws, 1);
  EXPECT_EQ(Process->Titles.back(), "Rychlá obnova - okno č. 1");
  Omd->Active = omEditLine;
  w->RedrawSelect();
  EXPECT_EQ(Layers->SelectDraws, 1);
  const int overlays = Paint->OverlayDraws, paints = Omd->Paints;
  w->RedrawModes();
  EXPECT_EQ(Paint->OverlayDraws, overlays + 1);
  EXPECT_EQ(Omd->Paints, paints + 1);
  EXPECT_FALSE(w->CachePicture().isNull());
  // Rubber bands: a figure drawn twice on the XOR canvas disappears.
  auto xc = w->GetXorCanvas();
  ASSERT_TRUE(xc);
  xc->DrawLine(TMapCoordF{c.Y + 30, c.X}, TMapCoordF{c.Y - 30, c.X});
  const QImage once = w->grab().toImage();
  xc->DrawLine(TMapCoordF{c.Y + 30, c.X}, TMapCoordF{c.Y - 30, c.X});
  const QImage twice = w->grab().toImage();
  const QPoint mid = w->GetProjection()->TransformR2W(c);
  EXPECT_NE(once.pixel(mid.x() + 40, mid.y()), 0xFFFFFFFFu) << "the band shows over the map";
  EXPECT_EQ(twice.pixel(mid.x() + 40, mid.y()), 0xFFFFFFFFu) << "and goes away when drawn again";
}

TEST_F(MapWindow, ScreenshotOfEveryKindOfDrawing) {
  const TMapCoordF c{737500, 1042500};
  Paint->Scene = [&](const Ref<IMapCanvas>& Canvas) {
    auto* wc = dynamic_cast<IMapCanvasWindow*>(Canvas.get());
    ASSERT_NE(wc, nullptr);
    const double px = Canvas->Projection()->OnePixelSize();
    auto at = [&](double dx, double dy) { return TMapCoordF{c.Y - dx * px, c.X + dy * px}; };
    // A hatched area on the left.
    wc->ObjectBegin(ltGrf, "applic\\lawns", TGrfIdt::Make(3, 1, 0, 10), at(-150, 0));
    Canvas->GetBrush()->Assign(hsSimpleCross, TMapSize{8, muPixel}, TMapSize{8, muPixel}, TMapSize{0, muMeter},
                               TMapSize{0, muMeter}, 0, 0xFF008000, 0xFFE0FFE0);
    Canvas->FillPolygon(TDynCoordFArray{at(-180, -40), at(-100, -40), at(-100, 40), at(-180, 40)});
    wc->ObjectEnd();
    // A dashed thick line across the top.
    wc->ObjectBegin(ltGrf, "applic\\hedges", TGrfIdt::Make(2, 1, 0, 11), at(0, -100));
    Canvas->GetPen()->Assign(dsDash, TMapSize{4, muPixel}, 0xFF0000FF, lcNone, lcwStandard, lchStandard, lcsCenter,
                             lcFillArrow, lcwStandard, lchStandard, lcsCenter, dcFlat);
    Canvas->DrawLine(at(-60, -100), at(120, -100));
    wc->ObjectEnd();
    // A text in the middle.
    wc->ObjectBegin(ltGrf, "applic\\labels", TGrfIdt::Make(4, 1, 0, 12), at(0, 0));
    Canvas->GetFont()->Assign("DejaVu Sans", TMapSize{20, muPixel}, FontStyleBit(fsBold),
                              MakeJustification(jhCenter, jvCenter), 0xFF000000);
    Canvas->DrawString(at(0, 0), 0, 1, 0, "Lípa");
    wc->ObjectEnd();
    // A point object on the right: its symbol is a small filled circle (symbols are drawings
    // of their definition), with a vertex mark of the canvas beside it.
    wc->ObjectBegin(ltGrf, "applic\\trees", TGrfIdt::Make(1, 1, 0, 13), at(150, 50));
    Canvas->GetBrush()->AssignSolid(0xFFFF0000);
    Canvas->FillCircle(at(150, 50), 6 * px);
    wc->ObjectEnd();
    Canvas->DrawPoint(at(150, 80), 0xFF0000FF, ptFullRect, ps9, 0, 0);
  };
  TMapWindow* w = OpenWindow(400, 300);
  w->show();
  QApplication::processEvents();
  const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  const QString artifact = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("mapview_window_screenshot.png");
  EXPECT_TRUE(shot.save(artifact));
  ASSERT_EQ(shot.size(), QSize(400, 300));
  // The hatch: background and foreground colours inside the area, white outside.
  int fg = 0, bg = 0;
  for (int x = 25; x < 95; ++x)
    for (int y = 115; y < 185; ++y) {
      const QRgb p = shot.pixel(x, y);
      fg += p == 0xFF008000u;
      bg += p == 0xFFE0FFE0u;
    }
  EXPECT_GT(fg, 200);
  EXPECT_GT(bg, 1000);
  EXPECT_EQ(shot.pixel(10, 150), 0xFFFFFFFFu);
  // The dashed line: blue dashes and gaps along its row.
  int blue = 0, gaps = 0;
  for (int x = 145; x < 300; ++x) (shot.pixel(x, 50) == 0xFF0000FFu ? blue : gaps)++;
  EXPECT_GT(blue, 30);
  EXPECT_GT(gaps, 10);
  // The text: dark pixels around the centre; the point symbol: red at its place.
  int dark = 0;
  for (int x = 170; x < 230; ++x)
    for (int y = 140; y < 160; ++y) dark += qRed(shot.pixel(x, y)) < 80;
  EXPECT_GT(dark, 20);
  EXPECT_EQ(shot.pixel(350, 200), 0xFFFF0000u);
  EXPECT_EQ(shot.pixel(350, 230), 0xFF0000FFu);
  // Every kind answers its identification pixel.
  const std::vector<TLayerType> order{ltGrf};
  EXPECT_EQ(w->QuickInfo(w->GetProjection()->TransformW2R(QPoint(60, 150)), order).Idt.Number, 10);
  EXPECT_EQ(w->QuickInfo(w->GetProjection()->TransformW2R(QPoint(350, 200)), order).Idt.Number, 13);
  EXPECT_EQ(w->QuickInfo(w->GetProjection()->TransformW2R(QPoint(150, 50)), order).Idt.Number, 11);
}

}  // namespace
}  // namespace korvi
