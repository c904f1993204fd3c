// The view modes driven through a map window offscreen with real mouse and wheel events: zoom by
// click, by frame and into another window, unzoom and going back, pan held to the window's axes,
// scale and rotation by drag with their trimming, the previews agreeing with the redrawn map, and
// the skew preview with its animation on the timer's handler, its wheel and its two paint paths.

#include <gtest/gtest.h>

#include <QPainter>
#include <QWheelEvent>

#include <cmath>

#include "ViewModeKit.h"
#include "base/R_Geom.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapCanvasGdi.h"
#include "modes/O_Measure.h"
#include "modes/O_View.h"
#include "modes/O_ViewSkew.h"

namespace korvi {
namespace {

using namespace modekit;
using viewkit::Square;

const TMapCoordF ViewCentre{737500, 1042500};

class ViewModes : public TModeFixture {
protected:
  void SetUp() override {
    TModeFixture::SetUp();
    RegisterViewModes(*Modes);
    // Four squares of distinct colours around the centre, 20 m across.
    Paint->Areas = {Square(ltGrf, 1, {ViewCentre.Y + 25, ViewCentre.X - 20}, 10, 0xFFFF0000),
                    Square(ltGrf, 2, {ViewCentre.Y - 25, ViewCentre.X - 20}, 10, 0xFF00C000),
                    Square(ltGrf, 3, {ViewCentre.Y - 25, ViewCentre.X + 20}, 10, 0xFF0000FF),
                    Square(ltGrf, 4, {ViewCentre.Y + 25, ViewCentre.X + 20}, 10, 0xFFFFC000)};
    W = OpenWindow(400, 300);
    Pr = W->GetProjection();
  }
  TMapCoordF At(QPoint P) { return Pr->TransformW2R(P); }
  QPoint PixelOf(const TMapCoordF& P) { return Pr->TransformR2W(P); }

  TMapWindow* W = nullptr;
  Ref<IMapProjection> Pr;
};

// The log-in registers the modes in its order; the class names are the configuration sections.
TEST(ViewModeRegistration, KindsClassesAndOrderOfTheLogIn) {
  class TRecording : public TModeOMD {
  public:
    void RegisterMode(TOperatingModeType Mode, const TOperatingModeClass& Class) override {
      Order.emplace_back(Mode, Class.ClassName);
      TModeOMD::RegisterMode(Mode, Class);
    }
    std::vector<std::pair<TOperatingModeType, std::string>> Order;
  };
  auto omd = MakeRef<TRecording>();
  RegisterViewModes(*omd);
  const std::vector<std::pair<TOperatingModeType, std::string>> want = {
      {omZoom, "TOMZoom"},           {omMoveView, "TOMMoveView"}, {omScaleView, "TOMScaleView"},
      {omRotateView, "TOMRotateView"}, {omSkewView, "TOMSkewView"}, {omMeasureDistance, "TOmMeasureDistance"}};
  EXPECT_EQ(omd->Order, want);
  for (const auto& [kind, name] : want) {
    Ref<IOperatingMode> m = omd->Classes[kind].Create(kind, ModeNoAction);
    EXPECT_EQ(m->GetModeType(), kind) << name;
  }
}

TEST_F(ViewModes, EveryViewModeHandsEditCommandsToTheModeBeneathAndSetsItsCursor) {
  for (TOperatingModeType kind : {omZoom, omMoveView, omScaleView, omRotateView, omSkewView}) {
    ASSERT_TRUE(Modes->ModeActivate(kind));
    EXPECT_TRUE(Modes->Top()->GetInheritedActions()) << OperatingModeName(kind);
    EXPECT_EQ(W->cursor().shape(), ViewModeCursor(kind == omZoom ? "CUR_ZOOM" : "CUR_HANDPOINT").shape());
    EXPECT_TRUE(Modes->ModeDeactivate(kind));
  }
}

TEST_F(ViewModes, ZoomClickZoomsInAboutThePointAndADragOneStepLongerShowsTheFrame) {
  // The snap radius is 5 pixels at the normal sensitivity.
  struct Case {
    int Dx;
    bool Frame;
  } const cases[] = {{0, false}, {4, false}, {6, true}, {80, true}};
  for (const Case& c : cases) {
    Pr->SetProjection(96, ViewCentre, 1000, 0);
    W->RedrawMap();
    ASSERT_TRUE(Modes->ModeActivate(omZoom));
    const QPoint from(120, 100), to(120 + c.Dx, 100 + c.Dx / 2);
    const TMapCoordF a = At(from), b = At(to);
    const size_t history = W->MemoryItems().size();
    Drag(W, from, to);
    ASSERT_EQ(W->MemoryItems().size(), history + 1) << c.Dx;
    const TViewMemoryItem& item = W->MemoryItems().back();
    if (!c.Frame) {
      EXPECT_DOUBLE_EQ(Pr->Scale(), 500) << c.Dx;
      EXPECT_NEAR(Pr->Center().Y, b.Y, 1e-6);
      EXPECT_NEAR(Pr->Center().X, b.X, 1e-6);
      EXPECT_EQ(item.Caption, "zvěšit lupou 2 x ");
      EXPECT_EQ(item.IconIndex, 5);
      EXPECT_FALSE(item.Zoom);
    } else {
      EXPECT_NEAR(Pr->Center().Y, (a.Y + b.Y) / 2, 1e-6) << c.Dx;
      EXPECT_NEAR(Pr->Center().X, (a.X + b.X) / 2, 1e-6);
      // The frame fills the window along its wider side.
      EXPECT_NEAR(Pr->Scale(), 1000.0 * c.Dx / 400, 1e-6);
      EXPECT_EQ(item.Caption, "zvětšit lupou");
      EXPECT_EQ(item.IconIndex, 4);
      EXPECT_TRUE(item.Zoom);
    }
    auto* zoom = dynamic_cast<TOMZoom*>(Modes->Top().get());
    EXPECT_EQ(zoom->MovingMode(), mmNone);
    Modes->ModeDeactivate(omZoom);
  }
}

TEST_F(ViewModes, TheFrameLeavesNoRubberBandOnTheWindow) {
  ASSERT_TRUE(Modes->ModeActivate(omZoom));
  Press(W, QPoint(100, 100));
  MoveTo(W, QPoint(150, 140));
  MoveTo(W, QPoint(220, 180));
  // While dragging the rectangle is on the overlay: the screen differs from the map picture.
  const QImage dragging = W->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_NE(dragging.pixel(100, 150), W->CachePicture().convertToFormat(QImage::Format_RGB32).pixel(100, 150));
  Release(W, QPoint(220, 180));
  const QImage after = W->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage cache = W->CachePicture().convertToFormat(QImage::Format_RGB32);
  int differing = 0;
  for (int y = 0; y < after.height(); ++y)
    for (int x = 0; x < after.width(); ++x) differing += after.pixel(x, y) != cache.pixel(x, y);
  EXPECT_EQ(differing, 0) << "the rectangle was taken away before the view changed";
}

TEST_F(ViewModes, ZoomInStopsAtTheRangeAndZoomOutDoesNot) {
  // The view control's range starts at 1 : 1.
  Pr->SetProjection(96, ViewCentre, 1.5, 0);
  W->RedrawMap();
  ASSERT_TRUE(Modes->ModeActivate(omZoom));
  Drag(W, QPoint(200, 150), QPoint(200, 150));
  EXPECT_DOUBLE_EQ(Pr->Scale(), 1);
  Pr->SetProjection(96, ViewCentre, 400000, 0);
  W->RedrawMap();
  Drag(W, QPoint(200, 150), QPoint(200, 150), Qt::RightButton);
  EXPECT_DOUBLE_EQ(Pr->Scale(), 800000) << "zooming out has no bound";
  EXPECT_EQ(W->MemoryItems().back().Caption, "zmenšit lupou 2 x ");
  EXPECT_EQ(W->MemoryItems().back().IconIndex, 6);
}

TEST_F(ViewModes, RightClickZoomsOutAboutThePointOrGoesBackBeforeTheLastZoom) {
  for (bool intelligent : {false, true}) {
    View->SetIntelligentUnzoom(intelligent);
    Pr->SetProjection(96, ViewCentre, 1000, 0);
    W->RedrawMap();
    W->Memory("start", 0, wzClear);
    ASSERT_TRUE(Modes->ModeActivate(omZoom));
    Drag(W, QPoint(100, 100), QPoint(200, 175));  // a frame: a marked zoom-in
    const double zoomed = Pr->Scale();
    ASSERT_LT(zoomed, 1000);
    const TMapCoordF p = At(QPoint(300, 60));
    Drag(W, QPoint(300, 60), QPoint(300, 60), Qt::RightButton);
    if (intelligent) {
      EXPECT_DOUBLE_EQ(Pr->Scale(), 1000) << "back to the view before the zoom";
      EXPECT_NEAR(Pr->Center().Y, ViewCentre.Y, 1e-6);
    } else {
      EXPECT_DOUBLE_EQ(Pr->Scale(), zoomed * 2);
      EXPECT_NEAR(Pr->Center().Y, p.Y, 1e-6);
      EXPECT_NEAR(Pr->Center().X, p.X, 1e-6);
    }
    Modes->ModeDeactivate(omZoom);
  }
}

TEST_F(ViewModes, WithManualDestinationTheFrameGoesToTheWindowClickedNext) {
  View->SetZoomDestination(true);
  TMapWindow* second = dynamic_cast<TMapWindow*>(Gui->FList.NewWindow(false));
  second->resize(400, 300);
  second->GetProjection()->SetClientWidth(400);
  second->GetProjection()->SetClientHeight(300);
  second->GetProjection()->SetProjection(96, TMapCoordF{738000, 1043000}, 5000, 0);
  second->RedrawMap();
  ASSERT_TRUE(Modes->ModeActivate(omZoom));
  const TMapCoordF a = At(QPoint(100, 100)), b = At(QPoint(200, 150));
  Drag(W, QPoint(100, 100), QPoint(200, 150));
  auto* zoom = dynamic_cast<TOMZoom*>(Modes->Top().get());
  EXPECT_EQ(zoom->MovingMode(), mmDestination);
  EXPECT_DOUBLE_EQ(Pr->Scale(), 1000) << "nothing happens before the target is chosen";
  Press(second, QPoint(50, 50));
  Release(second, QPoint(50, 50));
  EXPECT_EQ(zoom->MovingMode(), mmNone);
  EXPECT_DOUBLE_EQ(Pr->Scale(), 1000);
  EXPECT_NEAR(second->GetProjection()->Center().Y, (a.Y + b.Y) / 2, 1e-6);
  EXPECT_NEAR(second->GetProjection()->Scale(), 250, 1e-6);
  EXPECT_EQ(second->MemoryItems().back().Caption, "zvětšit lupou");
}

TEST_F(ViewModes, PanFollowsTheDragHeldToTheWindowAxesInATurnedViewToo) {
  struct Case {
    float Rotation;
    bool Trim;
    QPoint To;
    QPoint Lands;  // where the press point's map point ends up
  } const cases[] = {
      {0, true, {180, 103}, {180, 100}},      // 3 px off the horizontal axis: held to it
      {0, true, {103, 160}, {100, 160}},      // held to the vertical axis
      {0.7f, true, {180, 103}, {180, 100}},   // the axes of the window, not of the map
      {0, false, {180, 103}, {180, 103}},     // without trimming it follows the pointer
      {0, true, {150, 140}, {150, 140}},      // far off both axes
  };
  for (const Case& c : cases) {
    Modes->TrimOn = c.Trim;
    Pr->SetProjection(96, ViewCentre, 1000, c.Rotation);
    W->RedrawMap();
    ASSERT_TRUE(Modes->ModeActivate(omMoveView));
    const QPoint from(100, 100);
    const TMapCoordF grabbed = At(from);
    Press(W, from);
    MoveTo(W, c.To);
    EXPECT_EQ(Gui->Status.rfind("posunout výřez o [", 0), 0u) << Gui->Status;
    EXPECT_FALSE(W->StretchPicture().isNull()) << "the cached picture previews the shift";
    Release(W, c.To);
    const QPointF now = Pr->TransformR2WF(grabbed);
    EXPECT_NEAR(now.x(), c.Lands.x(), 0.01) << c.Rotation << " " << c.To.x() << "," << c.To.y();
    EXPECT_NEAR(now.y(), c.Lands.y(), 0.01);
    EXPECT_FLOAT_EQ(Pr->Rotation(), c.Rotation);
    EXPECT_EQ(W->MemoryItems().back().Caption, "posun myší");
    EXPECT_EQ(W->MemoryItems().back().IconIndex, 32);
    Modes->ModeDeactivate(omMoveView);
  }
}

TEST_F(ViewModes, APanThatEndsNearThePressPointMovesNothingAndRecordsNothing) {
  ASSERT_TRUE(Modes->ModeActivate(omMoveView));
  for (QPoint to : {QPoint(100, 100), QPoint(103, 102)}) {
    const size_t history = W->MemoryItems().size();
    const int draws = Paint->MapDraws;
    Drag(W, QPoint(100, 100), to);
    EXPECT_EQ(W->MemoryItems().size(), history);
    EXPECT_EQ(Paint->MapDraws, draws);
    EXPECT_EQ(Pr->Center().Y, ViewCentre.Y);
  }
}

TEST_F(ViewModes, ScaleDragChangesTheScaleAboutTheCentre) {
  // The view centre is the pixel (200, 150).
  struct Case {
    bool Trim;
    double Start;
    QPoint From, To;
    double Expected;  // 0: unchanged, nothing recorded
  } const cases[] = {
      {true, 1000, {300, 150}, {250, 150}, 2000},   // half the distance: twice the scale
      {true, 1000, {300, 150}, {400, 150}, 500},
      {true, 1000, {300, 150}, {303, 150}, 0},      // within 5 % of the start
      {true, 1100, {300, 150}, {308, 150}, 1000},   // near a round scale: exactly it
      {false, 1100, {300, 150}, {308, 150}, 1000},  // 1100 / 1.08 without trimming
  };
  for (const Case& c : cases) {
    Modes->TrimOn = c.Trim;
    Pr->SetProjection(96, ViewCentre, c.Start, 0);
    W->RedrawMap();
    ASSERT_TRUE(Modes->ModeActivate(omScaleView));
    const TMapCoordF from = At(c.From), to = At(c.To);
    const size_t history = W->MemoryItems().size();
    Drag(W, c.From, c.To);
    if (c.Expected == 0) {
      EXPECT_DOUBLE_EQ(Pr->Scale(), c.Start) << c.To.x();
      EXPECT_EQ(W->MemoryItems().size(), history);
    } else if (c.Trim) {
      EXPECT_DOUBLE_EQ(Pr->Scale(), c.Expected) << c.To.x();
      EXPECT_EQ(W->MemoryItems().back().Caption, "měřítko myší");
      EXPECT_EQ(Gui->Status, "změnit měřítko na " + ScaleToText(c.Expected));
    } else {
      // The ratio of the map distances from the centre, as dragged.
      const double k = std::hypot(to.Y - ViewCentre.Y, to.X - ViewCentre.X) / std::hypot(from.Y - ViewCentre.Y, from.X - ViewCentre.X);
      EXPECT_NEAR(Pr->Scale(), c.Start / k, 1e-6);
    }
    EXPECT_NEAR(Pr->Center().Y, ViewCentre.Y, 1e-9);
    Modes->ModeDeactivate(omScaleView);
  }
}

TEST_F(ViewModes, AScaleDragFromTheExactCentreDoesNothing) {
  ASSERT_TRUE(Modes->ModeActivate(omScaleView));
  IOperatingMode* scale = Modes->Top().get();
  scale->PointingDeviceDown(W, Pr->Center(), false);
  scale->PointingDeviceMove(W, At(QPoint(300, 150)), false);
  scale->PointingDeviceUp(W, At(QPoint(300, 150)), false);
  EXPECT_DOUBLE_EQ(Pr->Scale(), 1000);
  EXPECT_TRUE(W->StretchPicture().isNull()) << "no preview either";
}

TEST_F(ViewModes, RotationDragTurnsTheViewSoThatThePressPointFollowsThePointer) {
  struct Case {
    bool Trim;
    QPoint To;
  } const cases[] = {{false, {200, 50}}, {true, {202, 50}}, {false, {270, 80}}, {true, {130, 220}}};
  for (const Case& c : cases) {
    Modes->TrimOn = c.Trim;
    Pr->SetProjection(96, ViewCentre, 1000, 0);
    W->RedrawMap();
    ASSERT_TRUE(Modes->ModeActivate(omRotateView));
    const QPoint from(300, 150);
    const TMapCoordF grabbed = At(from);
    Drag(W, from, c.To);
    // The press point's map point now lies on the ray from the centre through the pointer.
    const QPointF now = Pr->TransformR2WF(grabbed);
    const double want = std::atan2(c.To.y() - 150.0, c.To.x() - 200.0);
    const double got = std::atan2(now.y() - 150, now.x() - 200);
    const double tolerance = c.Trim ? std::atan2(10, std::hypot(c.To.x() - 200.0, c.To.y() - 150.0)) : 1e-3;
    EXPECT_NEAR(std::remainder(got - want, 2 * Pi), 0, tolerance) << c.To.x() << "," << c.To.y();
    EXPECT_EQ(W->MemoryItems().back().Caption, "natočení myší");
    Modes->ModeDeactivate(omRotateView);
  }
}

TEST_F(ViewModes, TrimmedRotationSticksToQuarterTurnsAndToTheStart) {
  struct Case {
    bool Trim;
    QPoint To;
    double Expected;  // < 0: not a whole quarter
  } const cases[] = {{true, {202, 50}, -2}, {false, {202, 50}, -1}, {true, {303, 148}, -3}};
  for (const Case& c : cases) {
    Modes->TrimOn = c.Trim;
    Pr->SetProjection(96, ViewCentre, 1000, 0);
    W->RedrawMap();
    ASSERT_TRUE(Modes->ModeActivate(omRotateView));
    const size_t history = W->MemoryItems().size();
    Drag(W, QPoint(300, 150), c.To);
    const double r = Pr->Rotation();
    if (c.Expected == -2) {
      // A quarter turn, exactly.
      EXPECT_NEAR(std::remainder(r, Pi / 2), 0, 1e-6) << r;
      EXPECT_GT(r, 0.1);
    } else if (c.Expected == -1) {
      EXPECT_GT(std::fabs(std::remainder(r, Pi / 2)), 1e-3) << "without trimming the angle is as dragged";
    } else {
      EXPECT_EQ(r, 0) << "within the tolerance of the start: no turn";
      EXPECT_EQ(W->MemoryItems().size(), history) << "nothing recorded";
    }
    Modes->ModeDeactivate(omRotateView);
  }
}

TEST_F(ViewModes, TheDragPreviewShowsWhatTheRedrawShows) {
  struct Case {
    TOperatingModeType Mode;
    QPoint From, To;
  } const cases[] = {{omRotateView, {300, 150}, {200, 50}},
                     {omRotateView, {300, 150}, {100, 150}},
                     {omScaleView, {300, 150}, {350, 150}},
                     {omMoveView, {100, 100}, {150, 130}}};
  for (const Case& c : cases) {
    Modes->TrimOn = true;
    Pr->SetProjection(96, ViewCentre, 1000, 0);
    W->RedrawMap();
    ASSERT_TRUE(Modes->ModeActivate(c.Mode));
    Press(W, c.From);
    MoveTo(W, c.To);
    const QImage preview = W->StretchPicture().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(preview.isNull());
    Release(W, c.To);
    const QImage drawn = W->CachePicture().convertToFormat(QImage::Format_RGB32);
    // At each square's centre both pictures show the square's colour.
    for (const auto& a : Paint->Areas) {
      TMapCoordF m{(a.Contour[0].Y + a.Contour[2].Y) / 2, (a.Contour[0].X + a.Contour[2].X) / 2};
      const QPoint p = PixelOf(m);
      if (!QRect(0, 0, 400, 300).contains(p)) continue;
      EXPECT_EQ(drawn.pixel(p), QColor::fromRgba(a.Color).rgb()) << OperatingModeName(c.Mode);
      EXPECT_EQ(preview.pixel(p), QColor::fromRgba(a.Color).rgb())
          << OperatingModeName(c.Mode) << " at " << p.x() << "," << p.y();
    }
    Modes->ModeDeactivate(c.Mode);
  }
}

TEST_F(ViewModes, RotationModeMarksTheCentreOfTheTurn) {
  ASSERT_TRUE(Modes->ModeActivate(omRotateView));
  W->RedrawModes();
  const QImage shown = W->CachePicture();
  EXPECT_EQ(QColor(shown.pixel(200, 150)).rgb(), QColor(0, 0, 0).rgb()) << "the black cross at the centre";
  Modes->ModeDeactivate(omRotateView);
  W->RedrawModes();
  EXPECT_NE(QColor(W->CachePicture().pixel(200, 150)).rgb(), QColor(0, 0, 0).rgb());
}

TEST_F(ViewModes, WheelDuringAViewModeZoomsTheWindowAboutTheCursor) {
  ASSERT_TRUE(Modes->ModeActivate(omScaleView));
  QWheelEvent e(QPointF(200, 150), W->mapToGlobal(QPointF(200, 150)), QPoint(), QPoint(0, 120), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(W, &e);
  W->OnWheelTimer();
  EXPECT_NEAR(Pr->Scale(), 1000 / TMapWindow::WheelStep, 1e-6);
  EXPECT_EQ(Modes->ActiveMode(), omScaleView);
}

// --- skew ---------------------------------------------------------------------------------------

class SkewView : public ViewModes {
protected:
  TOMSkewView* Skew() { return dynamic_cast<TOMSkewView*>(Modes->GetRunningMode(omSkewView).get()); }
};

TEST_F(SkewView, OpensInTenStepsOfFiftyMillisecondsAndRestartsWhenItIsTopAgain) {
  ASSERT_TRUE(Modes->ModeActivate(omSkewView));
  TOMSkewView* s = Skew();
  ASSERT_TRUE(s);
  EXPECT_FALSE(s->Picture().isNull()) << "the active window's picture";
  EXPECT_TRUE(s->Timer().isActive());
  EXPECT_EQ(s->Timer().interval(), 50);
  for (int i = 1; i <= 10; ++i) {
    s->Animate();
    EXPECT_NEAR(s->Angle(), i / 10.0 * Pi / 6, 1e-6);
    EXPECT_EQ(s->Timer().isActive(), i < 10) << i;
  }
  EXPECT_NEAR(s->Zenit(), 70 * Pi / 180, 1e-6);
  EXPECT_NEAR(s->Magnification(), 0.85, 1e-9);

  ASSERT_TRUE(Modes->ModeActivate(omZoom));
  ASSERT_TRUE(Modes->ModeDeactivate(omZoom));
  EXPECT_EQ(s->AnimationStep(), 0);
  EXPECT_EQ(s->Angle(), 0);
  EXPECT_EQ(s->Zenit(), 0);
  EXPECT_EQ(s->Magnification(), 1);
  EXPECT_TRUE(s->Timer().isActive());
  EXPECT_DOUBLE_EQ(Pr->Scale(), 1000) << "the real view never changes";
}

TEST_F(SkewView, DragTurnsAndTiltsWithinItsBoundsAndTheRightButtonEnlarges) {
  ASSERT_TRUE(Modes->ModeActivate(omSkewView));
  TOMSkewView* s = Skew();
  s->Timer().stop();
  Drag(W, QPoint(200, 250), QPoint(200, 100));  // up 150 px: tilt by one radian
  EXPECT_NEAR(s->Zenit(), 1, 1e-9);
  Drag(W, QPoint(200, 290), QPoint(200, 10));  // far up: the tilt stops at 90°
  EXPECT_NEAR(s->Zenit(), Pi / 2, 1e-12);
  Drag(W, QPoint(200, 10), QPoint(200, 290));
  EXPECT_EQ(s->Zenit(), 0);
  Drag(W, QPoint(300, 150), QPoint(150, 150));  // left 150 px: turn by one radian
  EXPECT_NEAR(s->Angle(), 1, 1e-9);
  EXPECT_NE(W->HintText().find("natočení 57,3 °, naklonění 0 °, zvětšení 100 %"), std::string::npos)
      << W->HintText();
  Drag(W, QPoint(200, 250), QPoint(200, 100), Qt::RightButton);  // up: larger
  EXPECT_GT(s->Magnification(), 1.5);
  for (int i = 0; i < 5; ++i) Drag(W, QPoint(200, 0), QPoint(200, 299), Qt::RightButton);
  EXPECT_GE(s->Magnification(), 0.001);
  EXPECT_LE(s->Magnification(), 0.0011);
  EXPECT_NEAR(s->Zenit(), 0, 1e-12) << "the right button does not tilt";
}

TEST_F(SkewView, TheWheelOverAWindowEnlargesAndReducesThePicture) {
  ASSERT_TRUE(Modes->ModeActivate(omSkewView));
  TOMSkewView* s = Skew();
  for (int steps : {1, 1, -1}) {
    QWheelEvent e(QPointF(100, 100), W->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 120 * steps),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(W, &e);
  }
  EXPECT_NEAR(s->Magnification(), 1.2, 1e-12);
  EXPECT_DOUBLE_EQ(Pr->Scale(), 1000) << "the window's own wheel zoom stays out";
}

TEST_F(SkewView, AFlatFrameIsThePictureAndBothPaintPathsAgree) {
  ASSERT_TRUE(Modes->ModeActivate(omSkewView));
  TOMSkewView* s = Skew();
  s->Timer().stop();
  // Flat and unturned: the frame is the picture itself (its outline aside).
  QImage flat = s->RenderFrame(400, 300, 0xFFFFFFFF).convertToFormat(QImage::Format_RGB32);
  const QImage picture = s->Picture().convertToFormat(QImage::Format_RGB32);
  for (QPoint p : {QPoint(100, 100), QPoint(250, 180), QPoint(320, 60)}) EXPECT_EQ(flat.pixel(p), picture.pixel(p));

  for (int i = 0; i < 10; ++i) s->Animate();
  // The window's own canvas takes the direct path.
  QImage direct(400, 300, QImage::Format_ARGB32_Premultiplied);
  direct.fill(0);
  {
    auto canvas = MakeRef<TMapCanvasGdi>(direct);
    canvas->Projection()->SetProjection(Pr);
    s->WindowPaint(W, canvas);
  }
  const QImage frame = s->RenderFrame(400, 300, 0xFFFFFFFF);
  EXPECT_EQ(direct.convertToFormat(QImage::Format_RGB32), frame.convertToFormat(QImage::Format_RGB32));
  // A canvas whose pixels lie 10 px further right takes the picture path: the same frame, shifted.
  QImage shifted(420, 300, QImage::Format_ARGB32_Premultiplied);
  shifted.fill(0);
  {
    auto canvas = MakeRef<TMapCanvasGdi>(shifted);
    canvas->Projection()->SetProjection(96, ViewCentre, 1000, 0);
    s->WindowPaint(W, canvas);
  }
  EXPECT_EQ(shifted.copy(10, 0, 400, 300).convertToFormat(QImage::Format_RGB32),
            frame.convertToFormat(QImage::Format_RGB32));
  // Tilted away: the top of the window shows the background, the picture's middle stays.
  const QImage f = frame.convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(f.pixel(5, 2), QColor(255, 255, 255).rgb());
  int grey = 0;
  for (int y = 150; y < 300; ++y) grey += f.pixel(200, y) == QColor(0xD3, 0xD3, 0xD3).rgb() ||
                                          f.pixel(200, y) == QColor(0xA9, 0xA9, 0xA9).rgb();
  EXPECT_GT(grey, 10) << "a side face below the near edge";
}

}  // namespace
}  // namespace korvi
