// Following a contour over the real dispatcher and snap manager: the go-far walk round a lawn's
// boundary (its vertices on the boundary, the stop where it would repeat itself, the bound of the
// walk by the cache's entries), the choice at a junction by pointing, the start at a vertex, the
// removal of the last part, the undo memory, and the line handed back to the measuring mode in
// whole thousandths. Presses and moves are real mouse events on the map window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "modes/M_Snap.h"
#include "modes/O_Measure.h"
#include "modes/edit/O_FollowContour.h"
#include "modes/edit/R_EditModes.h"
#include "modes/edit/tests/EditTestKit.h"

namespace korvi::edittest {
namespace {

TMapCoordF FcAt(double Y, double X) { return TMapCoordF{Y, X}; }

// A lawn boundary around the window's centre, as the canvas puts a closed outline into the cache.
const TDynCoordFArray FcLawn{FcAt(737480, 1042480), FcAt(737520, 1042480), FcAt(737520, 1042520), FcAt(737480, 1042520)};

class FollowContourTest : public TEditFixture {
protected:
  void SetUp() override {
    TEditFixture::SetUp();
    Snap = MakeRef<TSnapMgr>();
    Reg->FSnap = Snap;
    Snap->OutlineClear(0);
    RegisterEditModes(*Dispatcher);
    Dispatcher->RegisterMode(omMeasureDistance, ModeClass<TOmMeasureDistance>("TOmMeasureDistance"));
  }
  void TearDown() override {
    Reg->FSnap = nullptr;
    TEditFixture::TearDown();
  }
  // An outline in the window's cache; entries of no layer are always followed.
  void Outline(const TDynCoordFArray& Line, bool Closed) {
    Snap->ObjectAdd(0, TSnapInfo{ltNone, "", TGrfIdt::Make(2, 1, 0, ++FObjects), Line.front()});
    TDynCoordIArray li;
    for (const TMapCoordF& p : Line) li.push_back(CoordFToCoordI(p));
    Snap->OutlineAdd(0, li, Closed);
  }
  // Other drawn outlines far from the lawn, as a map window holds many.
  void Others(int Count) {
    for (int i = 0; i < Count; ++i) Outline({FcAt(737540 + i, 1042440), FcAt(737540 + i, 1042445)}, false);
  }
  Ref<TOMFollowContour> Start(bool GoFar, const TDynCoordFArray& Measured = {}) {
    EXPECT_TRUE(Dispatcher->ModeActivate(omMeasureDistance));
    Measure = Running<TOmMeasureDistance>(omMeasureDistance);
    if (Measure && !Measured.empty()) Measure->SetPoints(Measured);
    Cfg->WriteBool("OperatingModes\\TOMFollowContour", "GoFar", GoFar);
    EXPECT_TRUE(Dispatcher->ModeActivate(omFollowContour));
    return Running<TOMFollowContour>(omFollowContour);
  }
  static double FromLawn(const TMapCoordF& P) { return DistanceToPolyline(P, CloseContour(FcLawn)); }

  Ref<TSnapMgr> Snap;
  Ref<TOmMeasureDistance> Measure;
  int FObjects = 0;
};

TEST_F(FollowContourTest, GoFarRoundALawnStopsWhereItWouldRepeatAndHandsTheLineBack) {
  Outline(FcLawn, true);
  Others(20);
  Ref<TOMFollowContour> m = Start(true);
  ASSERT_TRUE(m);
  // Pressed just inside the lawn beside its lower edge, between two corners.
  Click(FcAt(737505, 1042482));
  const TDynCoordFArray line = m->Line();
  ASSERT_EQ(line.size(), 5u);
  for (const TMapCoordF& p : line) EXPECT_LT(FromLawn(p), 0.001) << p.Y << " " << p.X;
  // Round the four corners and back to the first one; the next segment would repeat the first.
  EXPECT_EQ(line.front(), line.back());
  for (const TMapCoordF& c : FcLawn) EXPECT_EQ(std::count(line.begin(), line.end(), c), c == line.front() ? 2 : 1);
  // The pressed point lay on the left of the direction followed.
  EXPECT_GT(SignedDistanceToLine(OnScreen(FcAt(737505, 1042482)), line[0], line[1]), 0);
  EXPECT_EQ(m->UndoCaption(), "zahájit následování");
  EXPECT_TRUE(m->GetSolCount() == 0);
  // Ending the mode gives the line to the measuring mode, in whole thousandths.
  ASSERT_TRUE(Dispatcher->ModeDeactivate(omFollowContour));
  ASSERT_TRUE(Measure);
  const TDynCoordFArray measured = Measure->GetPoints();
  ASSERT_EQ(measured.size(), 5u);
  for (std::size_t i = 0; i < measured.size(); ++i) {
    EXPECT_DOUBLE_EQ(measured[i].Y * 1000, std::round(measured[i].Y * 1000));
    EXPECT_NEAR(measured[i].Y, line[i].Y, 0.0005);
    EXPECT_NEAR(measured[i].X, line[i].X, 0.0005);
  }
  EXPECT_EQ(Measure->UndoCaption(), "následovat linii");
}

TEST_F(FollowContourTest, TheGoFarWalkTakesNoMoreStepsThanTheCacheHoldsSegments) {
  // The lawn alone: one outline of four segments. The walk round it takes four steps and stops
  // there; the bound cuts no walk that takes each piece once.
  Outline(FcLawn, true);
  EXPECT_EQ(Snap->OutlineCount(0), 1);
  EXPECT_EQ(Snap->OutlineSegmentCount(0), 4);
  Ref<TOMFollowContour> m = Start(true);
  ASSERT_TRUE(m);
  Click(FcAt(737505, 1042482));
  EXPECT_EQ(m->LastFollowSteps(), 4);
  ASSERT_EQ(m->Line().size(), 5u);
  EXPECT_EQ(m->Line().front(), m->Line().back());
  for (const TMapCoordF& p : m->Line()) EXPECT_LT(FromLawn(p), 0.001);
  // An open path of two segments beside it: its walk ends at its end within the bound too.
  Outline({FcAt(737490, 1042530), FcAt(737500, 1042535), FcAt(737510, 1042530)}, false);
  EXPECT_EQ(Snap->OutlineSegmentCount(0), 6);
  Click(FcAt(737495, 1042534), Qt::ShiftModifier);
  EXPECT_LE(m->LastFollowSteps(), Snap->OutlineSegmentCount(0));
  EXPECT_LT(CoordDistance(m->Line().back(), FcAt(737510, 1042530)), 0.001);
}

TEST_F(FollowContourTest, AtAJunctionThePointerChoosesTheBranchAndAClickFollowsIt) {
  // A path across the lawn meets its lower edge at 737500: a T-junction.
  Outline(FcLawn, true);
  Outline({FcAt(737500, 1042480), FcAt(737500, 1042460)}, false);
  Others(10);
  Ref<TOMFollowContour> m = Start(false);
  ASSERT_TRUE(m);
  // Inside the lawn by its lower edge: the start is the junction behind the press, the walk goes
  // round the lawn and stops when it comes to the junction again.
  Click(FcAt(737510, 1042482));
  ASSERT_GE(m->Line().size(), 2u);
  EXPECT_EQ(m->Line().back(), FcAt(737500, 1042480));
  ASSERT_EQ(m->GetSolCount(), 2);
  const TAbscisses sols = m->Solutions();
  // The pointer towards each branch chooses it.
  for (int i = 0; i < 2; ++i) {
    const TMapCoordF toward = InterpolateCoord(sols[i].P1, sols[i].P2, 0.5);
    MoveTo(toward, Qt::NoButton);
    EXPECT_EQ(m->GetSolIndex(), i);
  }
  EXPECT_NE(m->Hint().find("následovat 2 linii ze 2"), std::string::npos);
  // Towards the path, and a click anywhere follows it to its end.
  const TMapCoordF pathEnd = FcAt(737500, 1042460);
  int path = -1;
  for (int i = 0; i < 2; ++i)
    if (sols[i].P2 == pathEnd) path = i;
  ASSERT_GE(path, 0);
  MoveTo(InterpolateCoord(sols[path].P1, sols[path].P2, 0.5), Qt::NoButton);
  ASSERT_EQ(m->GetSolIndex(), path);
  Click(FcAt(737530, 1042530));
  EXPECT_EQ(m->Line().back(), pathEnd);
  EXPECT_EQ(m->GetSolCount(), 0);
  EXPECT_EQ(m->UndoCaption(), "následuj");
  // Undo back to the line the measuring mode gave (none) and redo again.
  m->Undo();
  EXPECT_EQ(m->UndoCaption(), "zahájit následování");
  m->Undo();
  EXPECT_TRUE(m->Line().empty());
  EXPECT_FALSE(m->CanUndo());
  EXPECT_EQ(m->RedoCaption(), "zahájit následování");
  m->Redo();
  EXPECT_EQ(m->GetSolCount(), 2) << "the candidates at the end are found again";
}

TEST_F(FollowContourTest, APressAtAVertexStartsThereAndTheLastPartsGo) {
  Outline({FcAt(737480, 1042500), FcAt(737500, 1042500), FcAt(737500, 1042520)}, false);
  Others(5);
  const TDynCoordFArray before{FcAt(737470, 1042470), FcAt(737475, 1042490)};
  Ref<TOMFollowContour> m = Start(true, before);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Line(), before) << "the measuring mode's line is taken over";
  // Exactly at the start vertex of the nearest segment, with Shift over the taken line: the start
  // joins the old end, and no junction behind it is looked for.
  const TMapCoordF vertex = OnScreen(FcAt(737480, 1042500));
  Outline({vertex, FcAt(737480, 1042530)}, false);
  Press(vertex, Qt::ShiftModifier);
  Release(vertex, Qt::ShiftModifier);
  ASSERT_GE(m->Line().size(), 4u);
  // The cache keeps whole millimetres: the start is the vertex as the cache holds it.
  EXPECT_LT(CoordDistance(m->Line()[2], vertex), 0.001);
  // Removing the last parts one by one, then the whole.
  const std::size_t n = m->Line().size();
  m->DeleteLastLine();
  EXPECT_EQ(m->Line().size(), n - 1);
  EXPECT_EQ(m->UndoCaption(), "vymazat poslední bod");
  while (m->Line().size() > 2) m->DeleteLastLine();
  m->DeleteLastLine();
  EXPECT_TRUE(m->Line().empty()) << "two points go at once";
  m->Clear();
  EXPECT_EQ(m->UndoCaption(), "vymazat celou čáru");
  // Undo to the start gives back what the measuring mode had.
  while (m->CanUndo()) m->Undo();
  EXPECT_EQ(m->Line(), before);
}

TEST_F(FollowContourTest, APressFarFromEveryOutlineOnlyBeeps) {
  Ref<TOMFollowContour> m = Start(true);
  ASSERT_TRUE(m);
  Click(FcAt(737500, 1042500));
  EXPECT_TRUE(m->Line().empty());
  ASSERT_FALSE(Sound->Beeps.empty());
  EXPECT_EQ(Sound->Beeps.back(), btError);
  EXPECT_FALSE(m->CanUndo());
}

}  // namespace
}  // namespace korvi::edittest
