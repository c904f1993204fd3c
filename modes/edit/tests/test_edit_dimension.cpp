// The dimension editing mode driven by real mouse events on a map window through the dispatcher:
// placing the measured points and the direction point, the hover test, dragging the points and
// the dimension line (with and without trimming), snapping, the property writers of the creation
// toolbar, clipboard and clearing, painting and undo.
#include <gtest/gtest.h>

#include <QApplication>
#include <cmath>

#include "base/R_Conv.h"
#include "base/R_Geom.h"
#include "config/M_Sound.h"
#include "modes/R_MapCursors.h"
#include "modes/edit/O_EditDimension.h"
#include "modes/edit/R_EditModes.h"
#include "modes/edit/tests/EditTestKit.h"
#include "modes/tests/OmdTestKit.h"
#include "objects/T_MapObject.h"

namespace korvi::edittest::dimtest {
namespace {

TMapCoordF Plus(const TMapCoordF& A, double DY, double DX) { return TMapCoordF{A.Y + DY, A.X + DX}; }
double Dist(const TMapCoordF& A, const TMapCoordF& B) { return std::hypot(A.Y - B.Y, A.X - B.X); }

class EditDimensionTest : public TEditFixture {
protected:
  void SetUp() override {
    TEditFixture::SetUp();
    RegisterEditModes(*Dispatcher);
    Reg->FSnap = Snap = MakeRef<omdtest::TSnapDouble>();
    O = OnScreen(TMapCoordF{737500, 1042500});
  }
  Ref<TOMEditDimension> StartNew() {
    EXPECT_TRUE(Dispatcher->ModeActivate(omEditDimension, static_cast<TDBAction>(1)));
    auto mode = Running<TOMEditDimension>(omEditDimension);
    mode->PutCallBack(CallBack());
    return mode;
  }
  // A dimension from A to B (at whole pixels), as the edit command starts it.
  Ref<TOMEditDimension> Start(const TMapCoordF& A, const TMapCoordF& B, float Leader = 0, bool Skew = false,
                              const TMapCoordF& C = TMapCoordF{}) {
    EXPECT_TRUE(Dispatcher->ModeActivate(omEditDimension, static_cast<TDBAction>(2)));
    auto mode = Running<TOMEditDimension>(omEditDimension);
    Ref<TObjDimension> d(new TObjDimension());
    d->SetLayerType(ltGrf);
    d->SetIdt(TGrfIdt::Make(6, 3, 0, 4));
    d->SetTable(TJivFullName::Make("GRFDB", "applic\\trees", ""));
    d->SetPointA(OnScreen(A));
    d->SetPointB(OnScreen(B));
    d->SetLeaderDistance(Leader);
    d->SetSkew(Skew);
    if (Skew) d->SetPointC(OnScreen(C));
    mode->SetGrfObject(Ref<IGrfObject>(d));
    mode->PutCallBack(CallBack());
    mode->SetAllowAcceptObject(true);
    mode->StartMemory();
    return mode;
  }
  Ref<IObjDimension> Edited(const Ref<TOMEditDimension>& Mode) {
    return QueryInterface<IObjDimension>(Mode->FetchGrfObject());
  }
  TDimensionPoints Points(const Ref<TOMEditDimension>& Mode) {
    return Edited(Mode)->DimToPoints(Mode->FetchDrawCfg(), Window->GetProjection());
  }
  void Hover(const TMapCoordF& P) { MoveTo(P, Qt::NoButton); }
  bool SameImage(const QCursor& A, const QCursor& B) { return A.pixmap().toImage() == B.pixmap().toImage(); }
  void SetTrim(bool Value) {
    TOMDCfg cfg = Dispatcher->Cfg();
    cfg.Trim = Value;
    Dispatcher->SetCfg(cfg);
  }
  void EndEdit(const Ref<TOMEditDimension>& Mode) {
    SetSilentMode(true);
    Mode->SetAllowAcceptObject(false);
    Mode->Accept();
    ASSERT_TRUE(Dispatcher->ModeDeactivate(omEditDimension));
  }

  Ref<omdtest::TSnapDouble> Snap;
  TMapCoordF O;
};

TEST_F(EditDimensionTest, ClicksPlaceTheMeasuredPointsAndTheDirectionPointWithNamedSteps) {
  auto mode = StartNew();
  Hover(Plus(O, -20, 0));
  EXPECT_EQ(mode->Hint(), "umístění prvního bodu");
  EXPECT_TRUE(SameImage(Window->cursor(), MapCursor("CUR_CROSS")));
  Click(Plus(O, -20, 0));
  EXPECT_EQ(mode->ActivePoint(), acA);
  Hover(Plus(O, 20, 0));
  EXPECT_EQ(mode->Hint(), "umístění druhého bodu");
  Click(Plus(O, 20, 0));
  EXPECT_EQ(mode->ActivePoint(), acB);
  EXPECT_TRUE(mode->Solution());
  EXPECT_TRUE(mode->CanAccept());
  EXPECT_NEAR(Edited(mode)->Distance(), Dist(OnScreen(Plus(O, -20, 0)), OnScreen(Plus(O, 20, 0))), 1e-9);
  mode->SetSkew(true);
  Hover(Plus(O, 0, 30));
  EXPECT_EQ(mode->Hint(), "umístění bodu pro směr kóty");
  Click(Plus(O, 10, 20));
  EXPECT_EQ(mode->ActivePoint(), acC);
  EXPECT_EQ(MapPointText(Edited(mode)->PointC()), MapPointText(OnScreen(Plus(O, 10, 20))));
  EXPECT_EQ(Sound->Beeps, (std::vector<TBeepType>{btInsertPoint, btInsertPoint, btInsertPoint}));
  std::vector<std::string> captions;
  while (mode->CanUndo()) {
    captions.insert(captions.begin(), mode->UndoCaption());
    Dispatcher->Undo();
  }
  EXPECT_EQ(captions, (std::vector<std::string>{"umístění prvního bodu", "umístění druhého bodu", "šikmá kóta",
                                                "umístění bodu pro směr kóty"}));
  EXPECT_FALSE(mode->IsActiveRect());
}

TEST_F(EditDimensionTest, TwoClicksAtOnePlaceGiveNoSolutionAndOnlyTheTwoSquaresAreDrawn) {
  auto mode = StartNew();
  Click(Plus(O, 5, 5));
  Click(Plus(O, 5, 5));
  EXPECT_FALSE(mode->Solution());
  EXPECT_FALSE(mode->CanAccept());
  // The mode draws no construction, only the squares of the two points.
  auto mc = PaintModes();
  for (const TDrawn& d : mc->Of("line")) EXPECT_NE(d.Color, 0xFF808080u);
  int red = 0;
  for (const TDrawn& d : mc->Of("point"))
    if (d.Color == 0xFFFF0000u && d.Type == ptFullRect) ++red;
  EXPECT_EQ(red, 2);
  mode->SetAllowEmpty(true);
  EXPECT_FALSE(mode->CanAccept()) << "nothing to show: the base's test fails first";
}

TEST_F(EditDimensionTest, TheHoverTestNamesWhatAPressWouldDo) {
  struct TCase {
    const char* Name;
    TMapCoordF At;
    const char* Hint;
    const char* Cursor;  // nullptr: the default cursor
  };
  // A(-20,0) B(20,0), the dimension line 8 m to the side, measured towards C(0,-10).
  auto mode = Start(Plus(O, -20, 0), Plus(O, 20, 0), 8, true, Plus(O, 0, -10));
  const TDimensionPoints pts = Points(mode);
  const TMapCoordF onLine{(pts.LeaderC.P1.Y + pts.LeaderC.P2.Y) / 2, (pts.LeaderC.P1.X + pts.LeaderC.P2.X) / 2};
  const TCase cases[] = {
      {"first point", Plus(O, -20, 0), "posun prvního bodu", "CUR_CROSSMOVE"},
      {"second point", Plus(O, 20, 0), "posun druhého bodu", "CUR_CROSSMOVE"},
      {"dimension line", onLine, "změna odsunutí kóty", "CUR_TRANNS"},
      {"direction segment", Plus(O, -10, -5), "posun bodu pro směr kóty", "CUR_CROSSMOVE"},
      {"nothing", Plus(O, 40, -30), "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Hover(c.At);
    EXPECT_EQ(mode->Hint(), c.Hint);
    EXPECT_TRUE(SameImage(Window->cursor(), c.Cursor ? MapCursor(c.Cursor) : QCursor()));
  }
}

TEST_F(EditDimensionTest, DraggingAPointChangesTheObjectOnlyOnRelease) {
  auto mode = Start(Plus(O, -20, 0), Plus(O, 20, 0));
  const TMapCoordF b = Edited(mode)->PointB();
  Press(Plus(O, 20, 0));
  MoveTo(Plus(O, 25, 10));
  EXPECT_EQ(mode->MovingMode(), TEDMovingMode::mmB);
  EXPECT_EQ(MapPointText(Edited(mode)->PointB()), MapPointText(b)) << "the drag changes only a copy";
  // The mode layer paints the copy: a red square where the pointer is.
  bool shown = false;
  for (const TDrawn& d : PaintModes()->Of("point")) shown |= Dist(d.At, OnScreen(Plus(O, 25, 10))) < 1e-6;
  EXPECT_TRUE(shown);
  Release(Plus(O, 25, 10));
  EXPECT_EQ(MapPointText(Edited(mode)->PointB()), MapPointText(OnScreen(Plus(O, 25, 10))));
  EXPECT_EQ(mode->UndoCaption(), "posun druhého bodu");
  EXPECT_EQ(mode->ActivePoint(), acB);
  // A press without a drag records nothing.
  Click(Plus(O, -20, 0));
  EXPECT_EQ(mode->MemoryIndex(), 1);
  EXPECT_EQ(mode->ActivePoint(), acA);
  Dispatcher->Undo();
  EXPECT_EQ(MapPointText(Edited(mode)->PointB()), MapPointText(b));
}

TEST_F(EditDimensionTest, DraggingTheDimensionLinePutsItThroughThePointerParallelToTheMeasuredDirection) {
  struct TCase {
    const char* Name;
    bool Skew;
    TMapCoordF C;
    TMapCoordF Drop;
  };
  const TCase cases[] = {
      {"plain, to one side", false, {}, Plus(O, 3, 12)},
      {"plain, to the other side", false, {}, Plus(O, -4, -9)},
      {"oblique", true, Plus(O, 0, 10), Plus(O, 5, 14)},
  };
  SetTrim(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto mode = Start(Plus(O, -20, 0), Plus(O, 20, 0), 4, c.Skew, c.C);
    TDimensionPoints pts = Points(mode);
    const TMapCoordF grab{(pts.LeaderC.P1.Y + pts.LeaderC.P2.Y) / 2, (pts.LeaderC.P1.X + pts.LeaderC.P2.X) / 2};
    Press(grab);
    MoveTo(c.Drop);
    EXPECT_EQ(Gui->Status.rfind("vzdálenost nna ", 0), 0u);
    Release(c.Drop);
    EXPECT_EQ(mode->UndoCaption(), "změna odsunutí kóty");
    pts = Points(mode);
    const TMapCoordF drop = OnScreen(c.Drop);
    EXPECT_LT(DistanceToLine(drop, pts.LeaderC.P1, pts.LeaderC.P2), 0.001) << "the line runs through the drop";
    const auto d = Edited(mode);
    const TMapCoordF dir = c.Skew ? d->PointC() : d->PointB();
    const double cross = (pts.LeaderC.P2.Y - pts.LeaderC.P1.Y) * (dir.X - d->PointA().X) -
                         (pts.LeaderC.P2.X - pts.LeaderC.P1.X) * (dir.Y - d->PointA().Y);
    EXPECT_NEAR(cross / Dist(pts.LeaderC.P1, pts.LeaderC.P2) / Dist(dir, d->PointA()), 0, 1e-6) << "parallel";
    EXPECT_EQ(Gui->Status, "vzdálenost nna " + FormatNumber(d->LeaderDistance(), 3, false) + " m");
    EndEdit(mode);
  }
}

TEST_F(EditDimensionTest, WithTrimmingASmallDragOfTheLineDoesNotMoveIt) {
  SetTrim(true);
  auto mode = Start(Plus(O, -20, 0), Plus(O, 20, 0), 4);
  const TDimensionPoints pts = Points(mode);
  const TMapCoordF grab{(pts.LeaderC.P1.Y + pts.LeaderC.P2.Y) / 2, (pts.LeaderC.P1.X + pts.LeaderC.P2.X) / 2};
  const double side = SignedDistanceToLine(grab, Edited(mode)->PointA(), Edited(mode)->PointB()) > 0 ? 1 : -1;
  // 2 pixels off: within the pick tolerance of 5 pixels.
  Drag(grab, Plus(grab, 0, side * 2 * PixelSize()));
  EXPECT_FLOAT_EQ(Edited(mode)->LeaderDistance(), 4);
  Drag(grab, Plus(grab, 0, side * 10));
  EXPECT_GT(std::fabs(Edited(mode)->LeaderDistance() - 4), 5);
}

TEST_F(EditDimensionTest, ASnapPlacesTheNextPointOrMovesTheActiveOne) {
  auto mode = StartNew();
  Snap->Found = true;
  Snap->Object = TSnapInfo{ltGrf, "applic\\trees", TGrfIdt::Make(1, 1, 0, 9), TMapCoordF{737490.25, 1042500.5}};
  struct TStep {
    TMapCoordF At;
    const char* Which;  // the point that lands there
  };
  const TStep steps[] = {
      {TMapCoordF{737490.25, 1042500.5}, "A"},
      {TMapCoordF{737512.5, 1042500.5}, "B"},
      {TMapCoordF{737515.5, 1042503.5}, "B"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.Which);
    Snap->At = s.At;
    Press(Plus(O, 0, 20), Qt::NoModifier, Qt::RightButton);
    Release(Plus(O, 0, 20), Qt::NoModifier, Qt::RightButton);
    const TMapCoordF got = std::string(s.Which) == "A" ? Edited(mode)->PointA() : Edited(mode)->PointB();
    EXPECT_EQ(MapPointText(got), MapPointText(s.At));
    EXPECT_EQ(mode->UndoCaption(), "kliknutím");
  }
  // After a grab of A the snap moves A.
  Click(OnScreen(Edited(mode)->PointA()));
  mode->SnapTo(Window, TMapCoordF{737488.5, 1042498.5}, stPrecissionInput, Snap->Object);
  EXPECT_EQ(MapPointText(Edited(mode)->PointA()), MapPointText(TMapCoordF{737488.5, 1042498.5}));
  EXPECT_EQ(mode->UndoCaption(), "přesné zadání");
  App->RefuseSnap = true;
  mode->SnapTo(Window, TMapCoordF{737480.5, 1042498.5}, stClick, Snap->Object);
  EXPECT_EQ(MapPointText(Edited(mode)->PointA()), MapPointText(TMapCoordF{737488.5, 1042498.5}));
}

TEST_F(EditDimensionTest, ThePropertyWritersRecordNamedStepsAndSwitchingObliqueOffDropsTheDirection) {
  auto mode = Start(Plus(O, -20, 0), Plus(O, 20, 0), 0, true, Plus(O, -20, 10));
  struct TCase {
    const char* Caption;
    std::function<void()> Write;
    std::function<bool()> Holds;
  };
  const TCase cases[] = {
      {"zadat odstup", [&] { mode->SetLeaderDistance(2.5f); }, [&] { return mode->GetLeaderDistance() == 2.5f; }},
      {"text kóty", [&] { mode->SetText("d = # $"); }, [&] { return mode->GetText() == "d = # $"; }},
      {"umístění textu kóty", [&] { mode->SetTextPlacement(dpRightDown); },
       [&] { return mode->GetTextPlacement() == dpRightDown; }},
      {"normální kóta", [&] { mode->SetSkew(false); },
       [&] { return !mode->GetSkew() && std::fabs(Edited(mode)->PointC().Y) < 0.0001; }},
      {"šikmá kóta", [&] { mode->SetSkew(true); }, [&] { return mode->GetSkew(); }},
      {"záměna bodů", [&] { mode->SwapPoints(); },
       [&] { return Dist(Edited(mode)->PointA(), OnScreen(Plus(O, 20, 0))) < 1e-6; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Caption);
    c.Write();
    EXPECT_TRUE(c.Holds());
    EXPECT_EQ(mode->UndoCaption(), c.Caption);
  }
  Hover(Plus(O, 30, 30));
  EXPECT_EQ(mode->Hint(), "umístění bodu pro směr kóty") << "switched on again, it asks for a new direction";
  Dispatcher->Undo();
  Dispatcher->Undo();
  Dispatcher->Undo();
  EXPECT_TRUE(mode->GetSkew());
  EXPECT_EQ(MapPointText(Edited(mode)->PointC()), MapPointText(OnScreen(Plus(O, -20, 10))));
}

TEST_F(EditDimensionTest, PaintingDrawsTheConstructionInGreyAndThePointsAsRedSquaresOfTheSensitivity) {
  auto mode = Start(Plus(O, -20, 0), Plus(O, 20, 0), 6, true, Plus(O, 0, 10));
  auto mc = PaintModes();
  const TDimensionPoints pts = Points(mode);
  int grey = 0;
  for (const TDrawn& d : mc->Of("line"))
    if (d.Color == 0xFF808080u) {
      ++grey;
      EXPECT_EQ(d.Width.Size, 0.3);
      EXPECT_EQ(d.Width.Units, muPoint);
    }
  EXPECT_EQ(grey, 3 + 4 + 1) << "three leader lines, two arrows of two lines, the direction line";
  bool dimensionLine = false;
  for (const TDrawn& d : mc->Of("line"))
    if (d.Color == 0xFF808080u && d.Lines[0].size() == 2)
      dimensionLine |= Dist(d.Lines[0][0], pts.LeaderC.P1) < 1e-9 && Dist(d.Lines[0][1], pts.LeaderC.P2) < 1e-9;
  EXPECT_TRUE(dimensionLine);
  struct TCase {
    TSensitivity Sensitivity;
    TPointSize Size;
  };
  for (const TCase& c : {TCase{isMostPrecise, ps3}, TCase{isNormal, ps3}, TCase{isImprecise, ps5},
                         TCase{isMostImprecisse, ps7}}) {
    TOMDCfg cfg = Dispatcher->Cfg();
    cfg.Sensitivity = c.Sensitivity;
    Dispatcher->SetCfg(cfg);
    std::vector<TMapCoordF> red;
    for (const TDrawn& d : PaintModes()->Of("point"))
      if (d.Color == 0xFFFF0000u && d.Type == ptFullRect) {
        EXPECT_EQ(d.Size, c.Size);
        red.push_back(d.At);
      }
    EXPECT_EQ(red.size(), 3u) << "C, A and B";
  }
}

TEST_F(EditDimensionTest, ClipboardClearingAndCompletion) {
  auto mode = Start(Plus(O, -20, 0), Plus(O, 20, 0), 3);
  EXPECT_TRUE(mode->CanCopySelect());
  EXPECT_TRUE(mode->CanCutSelect());
  EXPECT_FALSE(mode->CanDeleteSelect());
  EXPECT_FALSE(mode->CanPasteSelect());
  auto clip = MakeRef<TMapObjects>();
  mode->CutSelect(clip);
  ASSERT_EQ(clip->Count(), 1);
  EXPECT_NEAR(QueryInterface<IObjDimension>(clip->GetObject(0))->LeaderDistance(), 3, 1e-6);
  EXPECT_FALSE(mode->Solution());
  EXPECT_EQ(mode->GetText(), "# $");
  EXPECT_EQ(mode->GetTextPlacement(), dpCenterUp);
  EXPECT_EQ(mode->UndoCaption(), "smazat celou kótu");
  EXPECT_EQ(Sound->Beeps, (std::vector<TBeepType>{btDeletePoint, btDeletePoint}));
  EXPECT_FALSE(mode->CanAccept());
  Dispatcher->Undo();
  EXPECT_TRUE(mode->CanAccept());
  Dispatcher->Accept();
  ASSERT_EQ(CallBacks.size(), 1u);
  EXPECT_TRUE(CallBacks[0].Ok);
  EXPECT_EQ(App->Accepts, (std::vector<int>{2}));
}

TEST_F(EditDimensionTest, RefusedPressesAndReleasesChangeNothing) {
  auto mode = Start(Plus(O, -20, 0), Plus(O, 20, 0));
  App->RefusePress = true;
  Drag(Plus(O, 20, 0), Plus(O, 25, 5));
  EXPECT_EQ(mode->MemoryIndex(), 0);
  App->RefusePress = false;
  App->RefuseRelease = true;
  Drag(Plus(O, 20, 0), Plus(O, 25, 5));
  EXPECT_EQ(mode->MovingMode(), TEDMovingMode::mmNone);
  EXPECT_EQ(MapPointText(Edited(mode)->PointB()), MapPointText(OnScreen(Plus(O, 20, 0))));
  EXPECT_EQ(mode->MemoryIndex(), 0);
}

}  // namespace
}  // namespace korvi::edittest::dimtest
