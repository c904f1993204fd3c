// The geodetic construction mode over the measuring mode, driven through a map window offscreen
// with real mouse events: constructions built by clicks, the other intersection, dragged values
// with trimming, moved points, snapped points, typed values, the undo memory with its captions,
// the hand-over of the solution to the measuring mode, and what the mode paints.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "ViewModeKit.h"
#include "base/R_Geom.h"
#include "mapview/T_MapCanvasOutline.h"
#include "modes/O_Geodetic.h"
#include "modes/O_Measure.h"
#include "modes/O_View.h"

namespace korvi {
namespace {

using namespace modekit;
using GM = TGMovingMode;

// Records the marks, circles and texts drawn on it.
class TGeodeticCanvas : public TMapCanvasOutline {
public:
  explicit TGeodeticCanvas(const Ref<IMapProjection>& Pr) : TMapCanvasOutline(400, 300) { ReplaceProjection(Pr); }
  void DrawPoint(const TMapCoordF& P, TARGB Color, TPointType Type, TPointSize Size, int, int) override {
    Points.push_back({P, Color, Type, Size});
  }
  void DrawCircle(const TMapCoordF& Origin, double Radius) override {
    Circles.push_back({Origin, Radius, GetPen()->Color()});
  }
  void DrawString(const TMapCoordF& P, float Rotation, float, float, const std::string& Text) override {
    Texts.push_back(Text);
    TextColors.push_back(GetFont()->FillingColor());
    Rotations.push_back(Rotation);
    (void)P;
  }
  struct TPoint {
    TMapCoordF P;
    TARGB Color;
    TPointType Type;
    TPointSize Size;
  };
  struct TCircle {
    TMapCoordF Centre;
    double Radius;
    TARGB Color;
  };
  std::vector<TPoint> Points;
  std::vector<TCircle> Circles;
  std::vector<std::string> Texts;
  std::vector<TARGB> TextColors;
  std::vector<float> Rotations;
};

class Geodetic : public TModeFixture {
protected:
  void SetUp() override {
    TModeFixture::SetUp();
    RegisterViewModes(*Modes);
    RegisterGeodeticMode(*Modes);
    W = OpenWindow(400, 300);
    Pr = W->GetProjection();
    ASSERT_TRUE(Modes->ModeActivate(omMeasureDistance));
    Measure = dynamic_cast<TOmMeasureDistance*>(Modes->Top().get());
    Measure->ClockMs = [] { return 0.0; };
  }
  // The geodetic mode over the measuring one with construction K.
  TOMGeodetic* Start(TGeodeticMode K) {
    EXPECT_TRUE(Modes->ModeActivate(omGeodetic));
    auto* g = dynamic_cast<TOMGeodetic*>(Modes->Top().get());
    g->SetGeodeticMode(K);
    return g;
  }
  void Click(QPoint P) {
    MoveTo(W, P, Qt::NoButton);
    Press(W, P);
    Release(W, P);
  }
  void DragTo(QPoint From, QPoint To) {
    MoveTo(W, From, Qt::NoButton);
    Drag(W, From, To);
  }
  TMapCoordF At(QPoint P) { return Pr->TransformW2R(P); }
  double PixelSize() { return Pr->OnePixelSize(); }

  TMapWindow* W = nullptr;
  Ref<IMapProjection> Pr;
  TOmMeasureDistance* Measure = nullptr;
};

TEST_F(Geodetic, FourClicksBuildTwoCirclesAndAClickOnTheOtherIntersectionSwitchesToIt) {
  TOMGeodetic* g = Start(gmCirclesIntersection);
  EXPECT_EQ(g->UndoCaption(), "průnik kružnic");
  // Centres 50 px apart, radii 30 px and 40 px: a right angle at the solutions, 18 px along the
  // line of centres and 24 px across it.
  Click({150, 150});
  EXPECT_EQ(g->UndoCaption(), "umístění prvního středu");
  Click({180, 150});
  EXPECT_EQ(g->UndoCaption(), "zadání prvního poloměru");
  Click({200, 150});
  EXPECT_TRUE(g->GetSolution().IsNull()) << "one circle only";
  Click({200, 190});
  EXPECT_EQ(g->UndoCaption(), "zadání druhého poloměru");
  EXPECT_NEAR(g->GetRA(), 30 * PixelSize(), 1e-6);
  EXPECT_NEAR(g->GetRB(), 40 * PixelSize(), 1e-6);
  const TMapCoordF first = g->GetSolution();
  ASSERT_TRUE(first.NotNull());
  const TMapCoordF up = At({168, 126}), down = At({168, 174});
  const bool isUp = CoordDistance(first, up) < CoordDistance(first, down);
  EXPECT_LT(std::min(CoordDistance(first, up), CoordDistance(first, down)), 1e-6);
  EXPECT_EQ(g->Data().ActiveMode, GM::mmB);
  // The hint over the other intersection, then the click on it.
  const QPoint other = isUp ? QPoint(168, 174) : QPoint(168, 126);
  MoveTo(W, other, Qt::NoButton);
  EXPECT_EQ(Modes->Hint(), "druhé řešení");
  Click(other);
  EXPECT_EQ(g->UndoCaption(), "druhé řešení");
  EXPECT_LT(CoordDistance(g->GetSolution(), At(other)), 1e-6);
  Modes->Undo();
  EXPECT_LT(CoordDistance(g->GetSolution(), first), 1e-9);
  EXPECT_EQ(g->RedoCaption(), "druhé řešení");
  // Back to the beginning, step by step.
  while (g->CanUndo()) Modes->Undo();
  EXPECT_EQ(g->GetGeodeticMode(), gmNone);
}

TEST_F(Geodetic, DoubleClickingTheSolutionHandsItToTheMeasuringAndEndsTheMode) {
  TOMGeodetic* g = Start(gmParalelLinesIntersection);
  for (QPoint p : {QPoint(100, 100), QPoint(300, 100), QPoint(200, 120), QPoint(150, 50), QPoint(150, 250),
                   QPoint(120, 200)})
    Click(p);
  // Line 1 shifted 20 px down onto y = 120, line 2 shifted 30 px left onto x = 120.
  const TMapCoordF solution = g->GetSolution();
  ASSERT_LT(CoordDistance(solution, At({120, 120})), 1e-6);
  EXPECT_TRUE(g->CanAccept());
  Press(W, {120, 120});
  Release(W, {120, 120});
  viewkit::Mouse(W, QEvent::MouseButtonDblClick, {120, 120}, Qt::LeftButton, Qt::LeftButton);
  Release(W, {120, 120});
  EXPECT_EQ(Modes->ActiveMode(), omMeasureDistance) << "the geodetic mode ended";
  ASSERT_EQ(Measure->GetPoints().size(), 1u);
  EXPECT_LT(CoordDistance(Measure->GetPoints()[0], solution), 1e-9);
  EXPECT_EQ(Measure->UndoCaption(), "Geodetická funkce");
}

TEST_F(Geodetic, AcceptWithoutAModeBeneathDoesNothingAndTheModeTakesNoConstructedPoints) {
  Modes->Chain.clear();
  TOMGeodetic* g = Start(gmVerticalLine);
  Click({100, 150});
  Click({300, 150});
  g->SetRA(10);
  g->SetRB(-5);
  ASSERT_TRUE(g->CanAccept());
  g->Accept();
  EXPECT_EQ(Modes->ActiveMode(), omGeodetic);
  EXPECT_EQ(g->CanSnap() & (SnapBit(stGeodetic) | SnapBit(stGrid) | SnapBit(stUnknown)), 0);
  EXPECT_NE(g->CanSnap() & SnapBit(stClick), 0);
}

TEST_F(Geodetic, DraggedChainageTrimsToZeroAndToTheLinesLengthAndTheOffsetToZero) {
  TOMGeodetic* g = Start(gmVerticalLine);
  Click({100, 150});
  Click({300, 150});  // A→B along the screen's x: 200 px
  Click({180, 150});  // chainage 80 px
  Click({180, 110});  // offset 40 px up
  ASSERT_TRUE(g->GetIA() && g->GetIB());
  const double ab = CoordDistance(At({100, 150}), At({300, 150}));
  EXPECT_NEAR(g->GetRA(), 80 * PixelSize(), 1e-6);
  // The perpendicular at the chainage, grabbed below the line and dragged to 2 px before A.
  MoveTo(W, {181, 200}, Qt::NoButton);
  EXPECT_EQ(Modes->Hint(), "změna posunu po přímce");
  DragTo({181, 200}, {102, 200});
  EXPECT_EQ(g->GetRA(), 0) << "trimmed to A";
  EXPECT_EQ(g->UndoCaption(), "změna posunu po přímce");
  DragTo({100, 200}, {297, 200});
  EXPECT_NEAR(g->GetRA(), ab, 1e-9) << "trimmed to B";
  // Without trimming the pointer's chainage stays.
  Modes->TrimOn = false;
  DragTo({300, 200}, {297, 200});
  EXPECT_NEAR(g->GetRA(), 197 * PixelSize(), 1e-6);
  Modes->TrimOn = true;
  // The parallel, dragged to 2 px off the line: trimmed onto it.
  DragTo({250, 110}, {250, 148});
  EXPECT_EQ(g->GetRB(), 0);
  const TMapCoordF s = g->GetSolution();
  EXPECT_LT(CoordDistance(s, At({297, 150})), 1e-6);
  // A status message told the value while it was dragged.
  EXPECT_EQ(Gui->Status.rfind("posunout o ", 0), 0u) << Gui->Status;
}

TEST_F(Geodetic, APointDragMovesItAndASnapOnAFinishedConstructionMovesTheLastElement) {
  TOMGeodetic* g = Start(gmCircleLineIntersection);
  Click({200, 150});  // centre
  Click({240, 150});  // radius 40 px
  Click({100, 160});  // the line's first point
  Click({300, 160});  // its second point: ActiveMode C when finished
  Click({250, 170});  // the offset 10 px below
  ASSERT_TRUE(GeodeticFinished(g->Data()));
  EXPECT_EQ(g->Data().ActiveMode, GM::mmC);
  EXPECT_NEAR(std::fabs(g->GetRB()), 10 * PixelSize(), 1e-6);
  // The centre dragged 20 px to the right.
  MoveTo(W, {200, 150}, Qt::NoButton);
  EXPECT_EQ(Modes->Hint(), "posun středu kružnice");
  DragTo({200, 150}, {220, 150});
  EXPECT_LT(CoordDistance(g->Data().A, At({220, 150})), 1e-6);
  EXPECT_EQ(g->UndoCaption(), "posun středu kružnice");
  EXPECT_EQ(g->Data().ActiveMode, GM::mmA);
  // A snapped point moves the centre again, the element last moved, and adds no new input.
  const TMapCoordF snapped = At({230, 140});
  g->SnapTo(W, snapped, stPrecissionInput, {});
  EXPECT_LT(CoordDistance(g->Data().A, snapped), 1e-9);
  EXPECT_LT(CoordDistance(g->Data().C, At({300, 160})), 1e-6) << "the line's point stayed";
  Modes->Undo();
  EXPECT_LT(CoordDistance(g->Data().A, At({220, 150})), 1e-6);
}

TEST_F(Geodetic, SnappedPointsFillAnUnfinishedConstructionAndTypedValuesAreTakenOrIgnored) {
  TOMGeodetic* g = Start(gmCirclesIntersection);
  g->SnapTo(W, At({150, 150}), stClick, {});
  EXPECT_LT(CoordDistance(g->Data().A, At({150, 150})), 1e-9);
  EXPECT_LT(CoordDistance(g->ActiveCoord(), At({150, 150})), 1e-9);
  const int steps = g->MemoryIndex();
  g->SetRA(0);
  g->SetRA(-3);
  EXPECT_EQ(g->MemoryIndex(), steps) << "a radius of 0 is ignored";
  EXPECT_FALSE(g->GetIA());
  g->SetRA(7.5);
  EXPECT_TRUE(g->GetIA());
  EXPECT_EQ(g->UndoCaption(), "zadání prvního poloměru");
  // The typed radius counts as given: the next click places the second centre.
  Click({200, 150});
  EXPECT_LT(CoordDistance(g->Data().B, At({200, 150})), 1e-9);
  // In the traced point an offset of 0 is a value.
  g->SetGeodeticMode(gmVerticalLine);
  EXPECT_TRUE(g->Data().A.IsNull()) << "another construction starts empty";
  g->SetRB(0);
  EXPECT_TRUE(g->GetIB());
  EXPECT_EQ(g->UndoCaption(), "zadání vzdálenosti od přímky");
  // Clear keeps the construction.
  Click({100, 100});
  ASSERT_TRUE(g->CanClear());
  Modes->Clear();
  EXPECT_EQ(g->GetGeodeticMode(), gmVerticalLine);
  EXPECT_TRUE(g->Data().A.IsNull());
  EXPECT_FALSE(g->GetIB());
  EXPECT_EQ(g->UndoCaption(), "odebrat celé řešení");
}

TEST_F(Geodetic, ThePaintingShowsMarksCirclesValuesAndTheSolutionFadedUnderAnotherMode) {
  TOMGeodetic* g = Start(gmCirclesIntersection);
  for (QPoint p : {QPoint(150, 150), QPoint(180, 150), QPoint(200, 150), QPoint(200, 190)}) Click(p);
  {
    auto canvas = MakeRef<TGeodeticCanvas>(Pr);
    g->WindowPaint(W, Ref<IMapCanvas>(canvas.get()));
    ASSERT_EQ(canvas->Circles.size(), 2u);
    EXPECT_EQ(canvas->Circles[0].Color, 0xFF0000FFu);
    EXPECT_NEAR(canvas->Circles[1].Radius, g->GetRB(), 1e-9);
    // One decimal at a quarter of a metre per pixel; both radii are longer than 20 px.
    ASSERT_EQ(canvas->Texts.size(), 2u);
    std::ostringstream ra;
    ra.precision(1);
    ra << std::fixed << g->GetRA() << " m";
    EXPECT_EQ(canvas->Texts[0], ra.str());
    EXPECT_EQ(canvas->TextColors[0], 0xFF000000u);
    int marks = 0, solutions = 0;
    for (const auto& p : canvas->Points) {
      if (p.Type == ptFullRect && p.Color == 0xFFFF0000u && p.Size == ps3) ++marks;
      if (p.Type == ptFullCircle && p.Color == 0xFFFFFF00u && p.Size == ps11 && CoordDistance(p.P, g->GetSolution()) < 1e-9)
        ++solutions;
    }
    EXPECT_EQ(marks, 2);
    EXPECT_EQ(solutions, 1);
  }
  // Without the distances: no values.
  g->SetShowDistances(false);
  {
    auto canvas = MakeRef<TGeodeticCanvas>(Pr);
    g->WindowPaint(W, Ref<IMapCanvas>(canvas.get()));
    EXPECT_TRUE(canvas->Texts.empty());
  }
  // Under the zoom everything is half-transparent grey.
  g->SetShowDistances(true);
  ASSERT_TRUE(Modes->ModeActivate(omZoom));
  {
    auto canvas = MakeRef<TGeodeticCanvas>(Pr);
    g->WindowPaint(W, Ref<IMapCanvas>(canvas.get()));
    ASSERT_FALSE(canvas->Points.empty());
    for (const auto& p : canvas->Points) EXPECT_EQ(p.Color, 0x78808080u);
    for (const auto& c : canvas->Circles) EXPECT_EQ(c.Color, 0x78808080u);
    for (TARGB c : canvas->TextColors) EXPECT_EQ(c, 0x78808080u);
  }
}

TEST_F(Geodetic, TheShowDistancesSettingIsKeptInTheModesSection) {
  TOMGeodetic* g = Start(gmVerticalLine);
  EXPECT_TRUE(g->GetShowDistances()) << "shown by default";
  g->SetShowDistances(false);
  ASSERT_TRUE(Modes->ModeDeactivate(omGeodetic));
  EXPECT_FALSE(Modes->Cfg->ReadBool("OperatingModes\\TOMGeodetic", "ShowDistances", true));
  TOMGeodetic* again = Start(gmVerticalLine);
  EXPECT_FALSE(again->GetShowDistances());
}

}  // namespace
}  // namespace korvi
