// The snap manager: its cache per window (filling, shared lines, deleting objects, the fixed
// room), the eight algorithms with the next-snap mode, the running modes' own outlines, the two
// steps of the intersection and interpolation, the following of contours and the settings.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "base/R_Geom.h"
#include "base/R_Log.h"
#include "config/T_CfgReg.h"
#include "config/T_MapCfgStorage.h"
#include "mapview/T_MapCanvasOutline.h"
#include "mapview/T_MapCanvasWindow.h"
#include "modes/tests/SnapTestKit.h"

namespace korvi {
namespace {

using namespace snaptest;

using TSnapCache = TSnapFixture;

TEST_F(TSnapCache, OutlinesBelongToTheObjectBegunAndLeaveWithIt) {
  // Without an object nothing is cached, and so after an object was deleted.
  Snap->OutlineAdd(0, TDynCoordIArray{{1000000, 2000000}, {1010000, 2000000}}, false);
  EXPECT_EQ(Snap->OutlineCount(0), 0);

  AddObject(1, {{{1000, 2000}, {1010, 2000}}, {{1000, 2001}, {1010, 2001}}, {{1000, 2002}}});
  AddObject(2, {{{1020, 2000}, {1030, 2000}}});
  EXPECT_EQ(Snap->OutlineCount(0), 4);
  EXPECT_EQ(Snap->OutlineCount(1), 0) << "every window has its own cache";

  // Every outline of the object goes, the table name compared without regard to case.
  Snap->ObjectDelete(0, TSnapInfo{ltGrf, "DATA.GRF", Idt(1), {}});
  EXPECT_EQ(Snap->OutlineCount(0), 1);
  Snap->OutlineAdd(0, TDynCoordIArray{{1000000, 2000000}, {1010000, 2000000}}, false);
  EXPECT_EQ(Snap->OutlineCount(0), 1) << "the active object is gone after a delete";

  // Another layer or identity of the same name is another object.
  AddObject(3, {{{1040, 2000}, {1050, 2000}}});
  Snap->ObjectDelete(0, TSnapInfo{ltCad, "data.grf", Idt(3), {}});
  Snap->ObjectDelete(0, TSnapInfo{ltGrf, "data.grf", Idt(4), {}});
  EXPECT_EQ(Snap->OutlineCount(0), 2);

  TSnapInfo info;
  TMapCoordF p;
  EXPECT_TRUE(SnapAt(smPoint, {1020.1, 2000}, info, p));
  EXPECT_EQ(info.Idt, Idt(2));
  EXPECT_FALSE(SnapAt(smPoint, {1000.1, 2000}, info, p)) << "the deleted object offers nothing";
}

TEST_F(TSnapCache, EveryWindowNamesTheObjectsOfItsOwnRedraw) {
  // One object's outlines in two windows, then a redraw of window 0 with other objects: each
  // snap names the object as it was drawn there, with nothing left of the earlier records.
  Snap->OutlineClear(1);
  Snap->ObjectAdd(0, TSnapInfo{ltGrf, "a-rather-long-table-name-of-the-first-file", Idt(1), {1000, 2000}});
  Snap->OutlineAdd(0, TDynCoordIArray{{1000000, 2000000}}, false);
  Snap->OutlineAdd(1, TDynCoordIArray{{1000000, 2000000}}, false);
  Snap->OutlineAdd(0, TDynCoordIArray{{1001000, 2000000}}, false);
  TSnapInfo info;
  TMapCoordF p;
  for (int win : {0, 1}) {
    ASSERT_TRUE(Snap->Snap(win, Window->GetProjection(), {1000.1, 2000}, info, p)) << win;
    EXPECT_EQ(info.TableName, "a-rather-long-table-name-of-the-first-file");
    EXPECT_EQ(info.Origin, (TMapCoordF{1000, 2000}));
  }
  Snap->OutlineClear(0);
  AddObject(2, {{{1000, 2000}}}, false, 0, ltCad, "b");
  AddObject(3, {{{1001, 2000}}}, false, 0, ltGrf, "c");
  ASSERT_TRUE(SnapAt(smPoint, {1000.1, 2000}, info, p));
  EXPECT_EQ(info.TableName, "b");
  EXPECT_EQ(info.Layer, ltCad);
  EXPECT_EQ(info.Idt, Idt(2));
  ASSERT_TRUE(SnapAt(smPoint, {1001.1, 2000}, info, p));
  EXPECT_EQ(info.TableName, "c");
  ASSERT_TRUE(Snap->Snap(1, Window->GetProjection(), {1000.1, 2000}, info, p));
  EXPECT_EQ(info.TableName, "a-rather-long-table-name-of-the-first-file") << "window 1 was not redrawn";
}

TEST_F(TSnapCache, AnObjectDrawnInPartsIsDeletedWholeAndTheOthersKeepTheirNames) {
  // A, B, then A again (a second part of A after B), A deleted, C drawn after.
  AddObject(1, {{{1000, 2000}, {1001, 2000}}});
  AddObject(2, {{{1010, 2000}, {1011, 2000}}}, false, 0, ltGrf, "other");
  AddObject(1, {{{1020, 2000}, {1021, 2000}}});
  Snap->ObjectDelete(0, TSnapInfo{ltGrf, "Data.Grf", Idt(1), {}});
  EXPECT_EQ(Snap->OutlineCount(0), 1);
  AddObject(3, {{{1030, 2000}, {1031, 2000}}}, false, 0, ltGrf, "third");
  TSnapInfo info;
  TMapCoordF p;
  for (double y : {1000.1, 1020.1}) EXPECT_FALSE(SnapAt(smPoint, {y, 2000}, info, p)) << y;
  ASSERT_TRUE(SnapAt(smPoint, {1010.1, 2000}, info, p));
  EXPECT_EQ(info.TableName, "other");
  EXPECT_EQ(info.Idt, Idt(2));
  ASSERT_TRUE(SnapAt(smPoint, {1031.1, 2000}, info, p));
  EXPECT_EQ(info.TableName, "third");
  EXPECT_EQ(info.Idt, Idt(3));
}

TEST_F(TSnapCache, TheRoomIsReservedOnceAndTheLinesAreHeldWhileCached) {
  EXPECT_EQ(Snap->OutlineCapacity(0), static_cast<std::size_t>(TSnapMgr::MaxOutlines));
  EXPECT_EQ(Snap->OutlineCapacity(2), 0u) << "a window's room is taken at its first clear";

  auto line = std::make_shared<TDynCoordIArray>(TDynCoordIArray{{1000000, 2000000}, {1010000, 2000000}});
  std::weak_ptr<const TDynCoordIArray> watch = line;
  Snap->ObjectAdd(0, TSnapInfo{ltGrf, "data.grf", Idt(1), {}});
  Snap->OutlineAddShared(0, line, false);
  line.reset();
  EXPECT_FALSE(watch.expired()) << "the cache keeps the line it points to";
  TSnapInfo info;
  TMapCoordF p;
  EXPECT_TRUE(SnapAt(smPoint, {1010.2, 2000}, info, p));
  EXPECT_EQ(p, (TMapCoordF{1010, 2000}));

  const std::size_t before = Snap->OutlineCapacity(0);
  Snap->OutlineClear(0);
  EXPECT_TRUE(watch.expired()) << "a cleared cache lets go of its lines";
  EXPECT_EQ(Snap->OutlineCapacity(0), before) << "and keeps its room for the next redraw";

  // A line handed over by reference is copied: the caller may change its buffer at once.
  TDynCoordIArray buffer{{1000000, 2000000}, {1010000, 2000000}};
  Snap->ObjectAdd(0, TSnapInfo{ltGrf, "data.grf", Idt(1), {}});
  Snap->OutlineAdd(0, buffer, false);
  buffer.assign({{5000000, 5000000}});
  EXPECT_TRUE(SnapAt(smPoint, {1000.1, 2000}, info, p));
}

TEST_F(TSnapCache, ALineOfTheCachesOwnIsReusedAfterAClearOnlyWhenNobodyElseHoldsIt) {
  auto add = [&](std::uint32_t Y, TSharedCoordsI* Keep) {
    std::shared_ptr<TDynCoordIArray> line = Snap->OutlineLine(2);
    EXPECT_EQ(line->size(), 2u);
    (*line)[0] = TMapCoordI{Y, 2000000};
    (*line)[1] = TMapCoordI{Y + 10000, 2000000};
    const TMapCoordI* data = line->data();
    if (Keep) *Keep = line;
    Snap->OutlineAddPooled(0, std::move(line), false);
    return data;
  };
  Snap->ObjectAdd(0, TSnapInfo{ltGrf, "data.grf", Idt(1), {}});
  const TMapCoordI* free = add(1000000, nullptr);
  TSharedCoordsI held;
  const TMapCoordI* kept = add(1100000, &held);
  TSnapInfo info;
  TMapCoordF p;
  ASSERT_TRUE(SnapAt(smPoint, {1110.1, 2000}, info, p));
  EXPECT_EQ(p, (TMapCoordF{1110, 2000}));

  Snap->OutlineClear(0);
  Snap->ObjectAdd(0, TSnapInfo{ltGrf, "data.grf", Idt(2), {}});
  std::vector<const TMapCoordI*> again;
  for (std::uint32_t y : {1200000u, 1300000u}) again.push_back(add(y, nullptr));
  EXPECT_NE(std::find(again.begin(), again.end(), free), again.end()) << "the line only the cache held is reused";
  EXPECT_EQ(std::find(again.begin(), again.end(), kept), again.end()) << "a line held elsewhere is not";
  EXPECT_EQ(*held, (TDynCoordIArray{{1100000, 2000000}, {1110000, 2000000}})) << "and keeps its points";
  ASSERT_TRUE(SnapAt(smPoint, {1310.1, 2000}, info, p));
  EXPECT_EQ(info.Idt, Idt(2));
  EXPECT_FALSE(SnapAt(smPoint, {1110.1, 2000}, info, p)) << "nothing of the last redraw is left";

  // A line the cache refuses (no object begun) goes back at once.
  Snap->ObjectDelete(0, TSnapInfo{ltGrf, "data.grf", Idt(9), {}});
  const TMapCoordI* refused = add(1400000, nullptr);
  EXPECT_EQ(Snap->OutlineCount(0), 2);
  EXPECT_EQ(Snap->OutlineLine(2)->data(), refused);
}

TEST_F(TSnapCache, AFullCacheWarnsOnEverySnapUntilCleared) {
  Snap->ObjectAdd(0, TSnapInfo{ltGrf, "data.grf", Idt(1), {}});
  auto line = std::make_shared<const TDynCoordIArray>(TDynCoordIArray{{1000000, 2000000}});
  for (int i = 0; i < TSnapMgr::MaxOutlines - 1; ++i) Snap->OutlineAddShared(0, line, false);
  TSnapInfo info;
  TMapCoordF p;
  ResetLogCounters();
  EXPECT_TRUE(SnapAt(smPoint, {1000.1, 2000}, info, p)) << "one entry short of full snaps";
  EXPECT_EQ(LogCounter(mtWrn), 0);
  EXPECT_EQ(Snap->OutlineCount(0), TSnapMgr::MaxOutlines - 1) << "the modes' outlines went again";

  // A snap leaves no object active: the drawing begins its next one.
  Snap->ObjectAdd(0, TSnapInfo{ltGrf, "data.grf", Idt(1), {}});
  Snap->OutlineAddShared(0, line, false);
  Snap->OutlineAddShared(0, line, false);
  EXPECT_EQ(Snap->OutlineCount(0), TSnapMgr::MaxOutlines) << "no entry beyond the room";
  for (int i = 1; i <= 2; ++i) {
    EXPECT_FALSE(SnapAt(smPoint, {1000.1, 2000}, info, p));
    EXPECT_EQ(LogCounter(mtWrn), i);
  }
  Snap->OutlineClear(0);
  EXPECT_FALSE(SnapAt(smPoint, {1000.1, 2000}, info, p));
  EXPECT_EQ(LogCounter(mtWrn), 2) << "an empty window fails without the warning";
}

// The scene of the algorithms: a bent line, a line crossing its first leg, a closed square and
// a lone point. The tolerance is 5 pixels of 0.1 m.
class TSnapScene : public TSnapFixture {
protected:
  void SetUp() override {
    TSnapFixture::SetUp();
    AddObject(1, {{{1000, 2000}, {1010, 2000}, {1010, 2010}}});
    AddObject(2, {{{1005, 1995}, {1005, 2005}}});
    AddObject(3, {{{988, 1988}, {992, 1988}, {992, 1992}, {988, 1992}}}, true);
    AddObject(4, {{{1020, 2020}}});
  }
};

TEST_F(TSnapScene, EachAlgorithmFindsItsPointWithinTheTolerance) {
  ASSERT_NEAR(T(), 0.5, 1e-3);
  struct TCase {
    TSnapMode Mode;
    TMapCoordF Mouse;
    bool Found;
    TMapCoordF Expected;
    int Object;
  };
  const TCase cases[] = {
      {smPoint, {1000.2, 2000.1}, true, {1000, 2000}, 1},
      {smPoint, {1020.3, 2020.1}, true, {1020, 2020}, 4},
      {smPoint, {1003, 2000.1}, false, {}, 0},          // on a line, far from its vertices
      {smNearest, {1002, 2000.2}, true, {1000, 2000}, 1},
      {smNearest, {1008, 2000.3}, true, {1010, 2000}, 1},
      {smNearest, {1003, 2001}, false, {}, 0},          // beyond the tolerance
      {smCenter, {1002, 2000.2}, true, {1005, 2000}, 1},
      {smCenter, {1010.1, 2007}, true, {1010, 2005}, 1},
      {smLine, {1002, 2000.2}, true, {1002, 2000}, 1},
      {smLine, {1000.3, 2000.1}, true, {1000, 2000}, 1},  // within the tolerance of an end
      {smLine, {987.8, 1990}, true, {988, 1990}, 3},       // the closing side of the square
      {smCross, {1005.2, 2000.3}, true, {1005, 2000}, 2},
      {smCross, {1009.8, 2005}, false, {}, 0},          // the bend is no crossing
      {smOrigin, {1001, 2001}, true, {1001.5, 2001.5}, 9},
  };
  Window->Quick = TSnapInfo{ltGrf, "data.grf", Idt(9), {1001.5, 2001.5}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(SnapModeCaption(c.Mode)) + " at " + std::to_string(c.Mouse.Y) + ", " +
                 std::to_string(c.Mouse.X));
    TSnapInfo info;
    TMapCoordF p;
    EXPECT_EQ(SnapAt(c.Mode, c.Mouse, info, p), c.Found);
    if (!c.Found) {
      EXPECT_TRUE(p.IsNull());
      continue;
    }
    EXPECT_NEAR(p.Y, c.Expected.Y, 1e-6);
    EXPECT_NEAR(p.X, c.Expected.X, 1e-6);
    EXPECT_EQ(info.Idt, Idt(c.Object));
    EXPECT_EQ(info.Layer, ltGrf);
  }
  EXPECT_EQ(Window->QuickLayers, (std::vector<TLayerType>{ltGrf, ltCad})) << "the window's draw order";
}

TEST_F(TSnapScene, ObjectsOfLayersTheWindowDoesNotIdentifyAreNoTargets) {
  TSnapInfo info;
  TMapCoordF p;
  Grf->Ident = false;
  EXPECT_FALSE(SnapAt(smPoint, {1000.2, 2000.1}, info, p));
  EXPECT_LE(Grf->Asked, 1) << "asked once per object and snap";
  Grf->Ident = true;
  EXPECT_TRUE(SnapAt(smPoint, {1000.2, 2000.1}, info, p));
  Layers->Layers.erase(ltGrf);
  EXPECT_FALSE(SnapAt(smPoint, {1000.2, 2000.1}, info, p)) << "a layer that is not there identifies nothing";
}

TEST_F(TSnapScene, TheNextSnapModeFallsBackOnlyAfterASuccess) {
  Snap->SetSnapMode(smPoint);
  Snap->SetSnapOnce(smCenter);
  TSnapInfo info;
  TMapCoordF p;
  EXPECT_FALSE(Snap->Snap(0, Window->GetProjection(), {1003, 2003}, info, p));
  EXPECT_EQ(Snap->GetSnapOnce(), smCenter) << "a failed snap keeps the mode for the next try";
  EXPECT_TRUE(Snap->Snap(0, Window->GetProjection(), {1002, 2000.2}, info, p));
  EXPECT_EQ(p, (TMapCoordF{1005, 2000}));
  EXPECT_EQ(Snap->GetSnapOnce(), smPoint);
  EXPECT_TRUE(Snap->Snap(0, Window->GetProjection(), {1000.2, 2000.1}, info, p));
  EXPECT_EQ(p, (TMapCoordF{1000, 2000}));
  Snap->SetSnapMode(smLine);
  EXPECT_EQ(Snap->GetSnapOnce(), smPoint) << "choosing the mode leaves the next one";
}

TEST_F(TSnapScene, TheNearestEndIsNeverTheModesOwnPoint) {
  TSnapInfo info;
  TMapCoordF p;
  Working()->Active = {1000, 2000};
  EXPECT_TRUE(SnapAt(smNearest, {1002, 2000.2}, info, p));
  EXPECT_EQ(p, (TMapCoordF{1010, 2000}));
  Working()->Active = {};
  EXPECT_TRUE(SnapAt(smNearest, {1002, 2000.2}, info, p));
  EXPECT_EQ(p, (TMapCoordF{1000, 2000}));
}

TEST_F(TSnapScene, TheModesOutlinesAreTargetsOnlyDuringASnap) {
  Omd->Outlines = {{{1030, 2030}, {1040, 2030}}};
  const int count = Snap->OutlineCount(0);
  TSnapInfo info;
  TMapCoordF p;
  EXPECT_TRUE(SnapAt(smPoint, {1030.1, 2030.1}, info, p));
  EXPECT_EQ(p, (TMapCoordF{1030, 2030}));
  EXPECT_EQ(info.Layer, ltNone);
  EXPECT_EQ(info.TableName, "OMD");
  EXPECT_EQ(Snap->OutlineCount(0), count);
  EXPECT_FALSE(SnapAt(smPoint, {1040.3, 2040}, info, p));
  EXPECT_EQ(Snap->OutlineCount(0), count) << "also after a failed snap";

  auto storage = MakeRef<TMapCfgStorage>();
  storage->WriteBool("Modes\\Snap", "OperatingModes", false);
  Snap->LoadConfiguration(storage, "Modes\\Snap");
  EXPECT_FALSE(SnapAt(smPoint, {1030.1, 2030.1}, info, p)) << "switched off in the settings";
}

TEST_F(TSnapScene, IntersectionTakesTwoSnaps) {
  TSnapInfo info;
  TMapCoordF p;
  Snap->SetSnapMode(smPoint);
  EXPECT_FALSE(SnapAt(smIntersection, {1005.1, 2003}, info, p)) << "the first snap only starts the mode";
  ASSERT_EQ(Omd->ActiveMode(), omIntersection);
  auto mode = QueryInterface<IOMIntersection>(Omd->RunningActiveMode());
  EXPECT_EQ(mode->GetAbcissa().P1, (TMapCoordF{1005, 1995}));
  EXPECT_EQ(mode->GetAbcissa().P2, (TMapCoordF{1005, 2005}));
  EXPECT_EQ(Gui->Status, "Konstrukce průsečíku - zadej druhou úsečku");
  EXPECT_EQ(Snap->GetSnapOnce(), smIntersection);

  // The second line's straight line meets the first's beyond both segments.
  EXPECT_TRUE(Snap->Snap(0, Window->GetProjection(), {990, 1992.1}, info, p));
  EXPECT_NEAR(p.Y, 1005, 1e-9);
  EXPECT_NEAR(p.X, 1992, 1e-9);
  EXPECT_EQ(info.Idt, Idt(3));
  EXPECT_EQ(Omd->ActiveMode(), omEditLine) << "the construction ended";
  EXPECT_EQ(Snap->GetSnapOnce(), smPoint);
}

TEST_F(TSnapScene, AnIntersectionFarOutsideTheViewFailsAndTheModeWaits) {
  AddObject(5, {{{1004, 1990}, {1004.01, 1980}}});
  TSnapInfo info;
  TMapCoordF p;
  EXPECT_FALSE(SnapAt(smIntersection, {1005.1, 2003}, info, p));
  EXPECT_FALSE(Snap->Snap(0, Window->GetProjection(), {1004.1, 1985}, info, p));
  EXPECT_EQ(Omd->ActiveMode(), omIntersection);
  // Parallel lines meet nowhere.
  AddObject(6, {{{1006, 1990}, {1006, 1980}}});
  EXPECT_FALSE(Snap->Snap(0, Window->GetProjection(), {1006.1, 1985}, info, p));
  EXPECT_EQ(Omd->ActiveMode(), omIntersection);
}

TEST_F(TSnapScene, InterpolationTakesTwoSnaps) {
  TSnapInfo info;
  TMapCoordF p;
  EXPECT_FALSE(SnapAt(smInterpolation, {1000.1, 2000.1}, info, p));
  ASSERT_EQ(Omd->ActiveMode(), omInterpolation);
  EXPECT_EQ(Gui->Status, "Interpolace - zadej druhý bod");
  EXPECT_EQ(Omd->RunningActiveMode()->ActiveCoord(), (TMapCoordF{1000, 2000}));
  EXPECT_TRUE(Snap->Snap(0, Window->GetProjection(), {1010.1, 2010.2}, info, p));
  EXPECT_EQ(p, (TMapCoordF{1005, 2005}));
  EXPECT_EQ(info.Idt, Idt(1));
  EXPECT_EQ(Omd->ActiveMode(), omEditLine);
}

TEST_F(TSnapScene, APlainClickEndsTheConstructions) {
  TSnapInfo info;
  TMapCoordF p;
  // Interpolation: the midpoint of the first point and the click goes to the working mode.
  EXPECT_FALSE(SnapAt(smInterpolation, {1000.1, 2000.1}, info, p));
  Omd->PointingDeviceDown(Window.get(), {1004, 2002}, mbLeft, 0);
  EXPECT_EQ(Omd->ActiveMode(), omEditLine);
  ASSERT_EQ(Working()->Snaps.size(), 1u);
  EXPECT_EQ(Working()->Snaps[0].P, (TMapCoordF{1002, 2001}));
  EXPECT_EQ(Working()->Snaps[0].Type, stClick);
  EXPECT_EQ(Working()->Snaps[0].Info.Layer, ltNone);

  // Intersection: ends and delivers nothing.
  EXPECT_FALSE(SnapAt(smIntersection, {1005.1, 2003}, info, p));
  Omd->PointingDeviceDown(Window.get(), {1004, 2002}, mbLeft, 0);
  EXPECT_EQ(Omd->ActiveMode(), omEditLine);
  EXPECT_EQ(Working()->Snaps.size(), 1u);
}

TEST_F(TSnapScene, TheInterpolationCrossFollowsThePointerButNotOnTheFirstPoint) {
  TSnapInfo info;
  TMapCoordF p;
  EXPECT_FALSE(SnapAt(smInterpolation, {1000.1, 2000.1}, info, p));
  Omd->PointingDeviceMove(Window.get(), {1000, 2000}, 0);
  EXPECT_TRUE(Window->Strokes.empty()) << "no cross on the first point itself";
  Omd->PointingDeviceMove(Window.get(), {1004, 2000}, 0);
  ASSERT_EQ(Window->Strokes.size(), 2u);
  // Two strokes of 20 pixels through the midpoint, along the pointer's direction and across it.
  for (const TAbscissa& s : Window->Strokes) {
    EXPECT_NEAR(std::hypot(s.P1.Y - s.P2.Y, s.P1.X - s.P2.X), 2.0, 1e-3);
    const TMapCoordF mid{(s.P1.Y + s.P2.Y) / 2, (s.P1.X + s.P2.X) / 2};
    EXPECT_NEAR(mid.Y, 1002, 1e-9);
    EXPECT_NEAR(mid.X, 2000, 1e-9);
  }
  Omd->PointingDeviceMove(Window.get(), {1000, 2000}, 0);
  EXPECT_EQ(Window->Strokes.size(), 4u) << "the old cross is erased, no new one drawn";
  EXPECT_EQ(Window->Strokes[2].P1, Window->Strokes[0].P1);
}

// A canvas that keeps every line with the pen it was drawn with.
class TPenRecorder : public TMapCanvasOutline {
public:
  TPenRecorder() : TMapCanvasOutline(800, 600) {}
  struct TStroke {
    TDynCoordFArray Line;
    TARGB Color;
    TMapSize Width;
  };
  std::vector<TStroke> Strokes;
  using TMapCanvasOutline::DrawLine;
  void DrawLine(const TDynCoordFArray& Line) override {
    Strokes.push_back({Line, GetPen()->Color(), GetPen()->Width()});
  }
};

TEST_F(TSnapScene, TheIntersectionShowsItsFirstLineLongAndItsSegmentWide) {
  TSnapInfo info;
  TMapCoordF p;
  EXPECT_FALSE(SnapAt(smIntersection, {1005.1, 2003}, info, p));
  EXPECT_GE(Window->ModeRedraws, 1) << "the first line is shown at once";
  auto canvas = MakeRef<TPenRecorder>();
  Omd->RunningActiveMode()->WindowPaint(Window.get(), canvas);
  ASSERT_EQ(canvas->Strokes.size(), 2u);
  const auto& line = canvas->Strokes[0];
  EXPECT_EQ(line.Color, 0xFFFFFF00u);
  EXPECT_NEAR(line.Width.Size, 0.6, 1e-9);
  EXPECT_EQ(line.Width.Units, muPoint);
  // 10 km before the first point and after it, along the segment (1005, 1995) -> (1005, 2005).
  ASSERT_EQ(line.Line.size(), 2u);
  EXPECT_NEAR(line.Line[0].X, 1995 - 10000, 1e-6);
  EXPECT_NEAR(line.Line[1].X, 1995 + 10000, 1e-6);
  EXPECT_NEAR(line.Line[0].Y, 1005, 1e-6);
  const auto& seg = canvas->Strokes[1];
  EXPECT_EQ(seg.Color, 0xFFFFFFFFu);
  EXPECT_NEAR(seg.Width.Size, 1.8, 1e-9);
  EXPECT_EQ(seg.Line, (TDynCoordFArray{{1005, 1995}, {1005, 2005}}));

  const int cursors = Window->Cursors;
  Omd->PointingDeviceMove(Window.get(), {1000, 2000}, 0);
  EXPECT_EQ(Window->Cursors, cursors + 1) << "the selecting cross at once";
}

TEST_F(TSnapFixture, FollowingAContourGoesOnAtTheJunction) {
  // Straight on at a vertex: the way back is dropped, the way on has the angle π.
  AddObject(1, {{{1000, 2000}, {1010, 2000}, {1020, 2000}}});
  double len = 0;
  TAbscisses lines;
  ASSERT_TRUE(Snap->FollowEdge(0, TAbscissa{{1000, 2000}, {1010, 2000}}, len, lines));
  EXPECT_NEAR(len, 10, 1e-9);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].P1, (TMapCoordF{1010, 2000}));
  EXPECT_EQ(lines[0].P2, (TMapCoordF{1020, 2000}));

  // A T-junction crossed on the way: the junction is the crossing, both branches and the way on
  // come sorted by their turn from the way back (counter-clockwise, X towards Y).
  AddObject(2, {{{1006, 1990}, {1006, 2010}}});
  ASSERT_TRUE(Snap->FollowEdge(0, TAbscissa{{1000, 2000}, {1010, 2000}}, len, lines));
  EXPECT_NEAR(len, 6, 1e-9);
  ASSERT_EQ(lines.size(), 3u);
  for (const auto& l : lines) EXPECT_EQ(l.P1, (TMapCoordF{1006, 2000}));
  EXPECT_EQ(lines[0].P2, (TMapCoordF{1006, 2010}));
  EXPECT_EQ(lines[1].P2, (TMapCoordF{1010, 2000}));
  EXPECT_EQ(lines[2].P2, (TMapCoordF{1006, 1990}));

  // The nearest outline, however far.
  TAbscissa a;
  ASSERT_TRUE(Snap->NearOutline(0, {1015, 2001}, a));
  EXPECT_EQ(a.P1, (TMapCoordF{1010, 2000}));
  EXPECT_EQ(a.P2, (TMapCoordF{1020, 2000}));
  EXPECT_FALSE(Snap->NearOutline(1, {1015, 2001}, a));
}

// A boundary of many vertices is searched run by run: at every step of a walk round it, across
// a line that crosses it inside a run, at the run's bounds and where the ring closes, the
// continuations are those of the same boundary cached segment by segment.
TEST_F(TSnapFixture, FollowingALongBoundaryFindsWhatItsSegmentsOneByOneOffer) {
  constexpr int n = 200;
  TDynCoordFArray ring;
  for (int k = 0; k < n; ++k) {
    const double a = 2 * 3.141592653589793 * k / n;
    // In whole thousandths, as the cache holds them.
    ring.push_back(CoordIToCoordF(CoordFToCoordI(TMapCoordF{1000 + 50 * std::sin(a), 2000 + 50 * std::cos(a)})));
  }
  // Crossings: inside the first run, on a vertex at a run's bound, near the closing segment.
  const std::vector<TDynCoordFArray> crossing = {{{1000 + 20, 2000 + 30}, {1000 + 20, 2000 + 60}},
                                                 {ring[64], {ring[64].Y + 10, ring[64].X + 3}},
                                                 {{ring[199].Y - 2, ring[199].X - 5}, {ring[199].Y + 2, ring[199].X + 5}}};
  auto walk = [&](int Window) {
    std::vector<std::vector<TAbscissa>> out;
    for (int k = 0; k < n; ++k) {
      double len = 0;
      TAbscisses lines;
      EXPECT_TRUE(Snap->FollowEdge(Window, TAbscissa{ring[k], ring[(k + 1) % n]}, len, lines));
      out.emplace_back(lines.begin(), lines.end());
      out.back().push_back(TAbscissa{{len, 0}, {0, 0}});
    }
    return out;
  };
  AddObject(1, {ring}, true, 0);
  for (int i = 0; i < 3; ++i) AddObject(2 + i, {crossing[i]}, false, 0);
  for (int k = 0; k < n; ++k) AddObject(10 + k, {{ring[k], ring[(k + 1) % n]}}, false, 1);
  for (int i = 0; i < 3; ++i) AddObject(2 + i, {crossing[i]}, false, 1);
  const auto asOne = walk(0), bySegment = walk(1);
  ASSERT_EQ(asOne.size(), bySegment.size());
  int junctions = 0;
  for (int k = 0; k < n; ++k) {
    SCOPED_TRACE(k);
    ASSERT_EQ(asOne[k].size(), bySegment[k].size());
    junctions += asOne[k].size() > 2;
    for (std::size_t j = 0; j < asOne[k].size(); ++j) {
      EXPECT_LT(CoordDistance(asOne[k][j].P1, bySegment[k][j].P1), 1e-9);
      EXPECT_LT(CoordDistance(asOne[k][j].P2, bySegment[k][j].P2), 1e-9);
    }
  }
  EXPECT_GE(junctions, 3) << "the crossings are met";
  // Drawn again, the cache holds the boundary anew: its runs are made for the new line.
  Snap->OutlineClear(0);
  for (TMapCoordF& p : ring) p.X += 1000;
  AddObject(1, {ring}, true, 0);
  double len = 0;
  TAbscisses lines;
  ASSERT_TRUE(Snap->FollowEdge(0, TAbscissa{ring[10], ring[11]}, len, lines));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_LT(CoordDistance(lines[0].P2, ring[12]), 1e-3);
}

TEST_F(TSnapFixture, TheWindowCanvasFillsTheCacheWithLinesOfTheirOwn) {
  QImage map(200, 200, QImage::Format_ARGB32_Premultiplied), ident(200, 200, QImage::Format_ARGB32_Premultiplied);
  map.fill(0xFFFFFFFF);
  ident.fill(0xFF000000);
  int entries = 0;
  auto canvas = MakeRef<TMapCanvasWindow>(TTargetID{twPaint, 0}, map, ident,
                                          [&](const TSnapInfo&) { return entries++; }, Ref<ISnapMgr>(Snap));
  canvas->Projection()->SetProjection(96, Centre, 0.1 / 0.0254 * 96, 0);
  // Two lines of one object and a closed area of another: the canvas converts each line into
  // thousandths, and every entry must keep its own points after the next line is converted.
  canvas->ObjectBegin(ltGrf, "data.grf", Idt(1), {1000, 2000});
  canvas->DrawLine(TDynCoordFArray{{1000, 2000}, {1004, 2000}});
  canvas->DrawLine(TDynCoordFArray{{1000, 2003}, {1004, 2003}, {1004, 2006}});
  canvas->ObjectEnd();
  canvas->ObjectBegin(ltGrf, "data.grf", Idt(2), {995, 1995});
  canvas->DrawPolygon(TDynCoordFArray{{995, 1995}, {997, 1995}, {997, 1997}});
  canvas->ObjectEnd();
  canvas = nullptr;
  EXPECT_EQ(Snap->OutlineCount(0), 3);
  struct TCase {
    TMapCoordF Mouse, Expected;
    int Object;
  } cases[] = {{{1000.1, 2000}, {1000, 2000}, 1}, {{1004, 2000.1}, {1004, 2000}, 1},
               {{1004.1, 2006}, {1004, 2006}, 1}, {{997, 1997.1}, {997, 1997}, 2}};
  for (const TCase& c : cases) {
    TSnapInfo info;
    TMapCoordF p;
    ASSERT_TRUE(SnapAt(smPoint, c.Mouse, info, p)) << c.Mouse.Y << ", " << c.Mouse.X;
    EXPECT_EQ(p, c.Expected);
    EXPECT_EQ(info.Idt, Idt(c.Object));
    EXPECT_EQ(info.TableName, "data.grf");
  }
}

// A cache large enough to be searched through its grid: thousands of short lines and a few long
// ones across the whole area, snapped at points beside vertices and along segments. The answers
// are checked against every entry's vertices and segments taken one by one; again after an
// object among the first ones was deleted (the grid no longer holds) and after more objects were
// drawn on top of it (entries the grid does not hold yet).
class TSnapLargeCache : public TSnapFixture {
protected:
  std::mt19937 Rng{11};
  std::vector<std::vector<TMapCoordF>> Lines;  // by object number - 1, as stored (millimetres)
  std::vector<bool> Gone;

  void AddLines(int Count, double Reach, int Vertices) {
    std::uniform_real_distribution<double> at(-100, 100), step(-Reach, Reach);
    for (int i = 0; i < Count; ++i) {
      TDynCoordFArray l;
      TMapCoordF p{Centre.Y + at(Rng), Centre.X + at(Rng)};
      for (int k = 0; k < Vertices; ++k) {
        l.push_back(p);
        p = TMapCoordF{p.Y + step(Rng), p.X + step(Rng)};
      }
      std::vector<TMapCoordF> stored;
      for (const TMapCoordF& v : l) stored.push_back(CoordIToCoordF(CoordFToCoordI(v)));
      Lines.push_back(stored);
      Gone.push_back(false);
      AddObject(static_cast<int>(Lines.size()), {l});
    }
  }
  static double Distance(const TMapCoordF& A, const TMapCoordF& B) { return std::hypot(A.Y - B.Y, A.X - B.X); }
  static TMapCoordF OnSegment(const TMapCoordF& P, const TMapCoordF& A, const TMapCoordF& B) {
    const double dy = B.Y - A.Y, dx = B.X - A.X, len2 = dy * dy + dx * dx;
    const double t = len2 == 0 ? 0 : std::clamp(((P.Y - A.Y) * dy + (P.X - A.X) * dx) / len2, 0.0, 1.0);
    return {A.Y + t * dy, A.X + t * dx};
  }
  // The nearest vertex, or the midpoint of the nearest segment, within the tolerance: (object, point).
  std::pair<int, TMapCoordF> Expected(TSnapMode Mode, const TMapCoordF& P) {
    double best = T();
    std::pair<int, TMapCoordF> r{0, {}};
    for (std::size_t o = 0; o < Lines.size(); ++o) {
      if (Gone[o]) continue;
      const auto& l = Lines[o];
      for (std::size_t k = 0; k < l.size(); ++k) {
        if (Mode == smPoint) {
          if (Distance(P, l[k]) < best) r = {static_cast<int>(o + 1), l[k]}, best = Distance(P, l[k]);
        } else if (k + 1 < l.size()) {
          const double d = Distance(P, OnSegment(P, l[k], l[k + 1]));
          if (d < best) r = {static_cast<int>(o + 1), {(l[k].Y + l[k + 1].Y) / 2, (l[k].X + l[k + 1].X) / 2}}, best = d;
        }
      }
    }
    return r;
  }
  // Snaps beside vertices and along segments of the objects given (numbers from 1) and compares.
  void Check(int FirstObject, int Objects, int Pointers) {
    std::uniform_int_distribution<int> pick(FirstObject - 1, FirstObject - 1 + Objects - 1);
    std::uniform_real_distribution<double> along(0.3, 0.7), aside(-0.2, 0.2);
    int found = 0;
    for (int n = 0; n < Pointers; ++n) {
      const auto& l = Lines[static_cast<std::size_t>(pick(Rng))];
      const std::size_t k = static_cast<std::size_t>(n) % (l.size() - 1);
      const TSnapMode mode = n % 2 ? smPoint : smCenter;
      const double u = mode == smPoint ? 0 : along(Rng);
      const TMapCoordF p{l[k].Y + u * (l[k + 1].Y - l[k].Y) + aside(Rng), l[k].X + u * (l[k + 1].X - l[k].X) + aside(Rng)};
      SCOPED_TRACE(std::string(SnapModeCaption(mode)) + " at " + std::to_string(p.Y) + ", " + std::to_string(p.X));
      const auto [object, point] = Expected(mode, p);
      TSnapInfo info;
      TMapCoordF q;
      ASSERT_EQ(SnapAt(mode, p, info, q), object != 0);
      if (object == 0) continue;
      ++found;
      EXPECT_EQ(info.Idt, Idt(object));
      EXPECT_NEAR(q.Y, point.Y, 1e-9);
      EXPECT_NEAR(q.X, point.X, 1e-9);
    }
    EXPECT_GT(found, Pointers / 2) << "most pointers lie within the tolerance of something";
  }
};

TEST_F(TSnapLargeCache, AnswersAsEveryEntryTakenInTurnThroughDeletesAndLaterOutlines) {
  AddLines(6000, 4, 4);
  AddLines(4, 120, 3);  // long lines across many cells of the grid
  Check(1, 6004, 400);
  Check(6001, 4, 60);
  // Drawn on top: a few, searched one by one beside the grid.
  AddLines(100, 4, 4);
  Check(6005, 100, 100);
  // The running modes' outline is a target during the snap and gone after it, the rest as it was.
  const TMapCoordF mode = CoordIToCoordF(CoordFToCoordI(TMapCoordF{Centre.Y + 150, Centre.X + 150}));
  Omd->Outlines = {{mode, {mode.Y + 3, mode.X}}};
  const int count = Snap->OutlineCount(0);
  TSnapInfo info;
  TMapCoordF p;
  ASSERT_TRUE(SnapAt(smPoint, {mode.Y + 0.1, mode.X + 0.1}, info, p));
  EXPECT_EQ(info.TableName, "OMD");
  EXPECT_EQ(p, mode);
  EXPECT_EQ(Snap->OutlineCount(0), count);
  Omd->Outlines.clear();
  EXPECT_FALSE(SnapAt(smPoint, {mode.Y + 0.1, mode.X + 0.1}, info, p));
  Check(1, 6104, 200);
  // An object among the first ones goes: the last entry (the last object drawn) takes its place.
  Snap->ObjectDelete(0, TSnapInfo{ltGrf, "data.grf", Idt(17), {}});
  Gone[16] = true;
  Check(6104, 1, 30);
  Check(1, 6104, 300);
  // Many more: the grid is made anew over all of them.
  AddLines(2000, 4, 4);
  Check(1, 8104, 400);
}

TEST(SnapSettings, KeysRoundTripAndTheNextModeStartsAsTheChosenOne) {
  auto mgr = MakeRef<TSnapMgr>();
  EXPECT_FALSE(mgr->GetOperatingModes()) << "empty until loaded";
  EXPECT_FALSE(mgr->GetDismountDef(135));
  auto store = MakeRef<TMapCfgStorage>();
  mgr->LoadConfiguration(store, "Modes\\Snap");
  EXPECT_EQ(mgr->GetSnapMode(), smPoint);
  EXPECT_TRUE(mgr->GetOperatingModes());
  EXPECT_EQ(mgr->DismountDef(), (TSnapDismountDef{false, true, false}));

  mgr->SetSnapMode(smCross);
  mgr->SetSnapOnce(smCenter);
  auto m = MakeRef<TSnapMgr>();
  m->LoadConfiguration(store, "Modes\\Snap");
  store->WriteInteger("Modes\\Snap", "SnapMode", smCross);
  store->WriteBool("Modes\\Snap", "DismountPointDef", true);
  store->WriteBool("Modes\\Snap", "DismountLineDef", false);
  store->WriteBool("Modes\\Snap", "DismountHatchDef", true);
  store->WriteBool("Modes\\Snap", "OperatingModes", false);
  m->LoadConfiguration(store, "Modes\\Snap");
  auto back = MakeRef<TMapCfgStorage>();
  m->SaveConfiguration(back, "Modes\\Snap");
  auto n = MakeRef<TSnapMgr>();
  n->LoadConfiguration(back, "Modes\\Snap");
  EXPECT_EQ(n->GetSnapMode(), smCross);
  EXPECT_EQ(n->GetSnapOnce(), smCross);
  EXPECT_EQ(n->DismountDef(), (TSnapDismountDef{true, false, true}));
  EXPECT_TRUE(n->GetDismountDef(134));
  EXPECT_FALSE(n->GetDismountDef(135));
  EXPECT_FALSE(n->GetDismountDef(133));
  EXPECT_FALSE(n->GetOperatingModes());
  EXPECT_EQ(back->ReadInteger("Modes\\Snap", "SnapMode", -1), smCross);

  store->WriteInteger("Modes\\Snap", "SnapMode", 77);
  n->LoadConfiguration(store, "Modes\\Snap");
  EXPECT_EQ(n->GetSnapMode(), smPoint) << "an unknown stored mode";
}

TEST(SnapSettings, ThePageHasTheModesAndFourSwitches) {
  auto reg = MakeRef<TCfgReg>(MakeRef<TMapCfgStorage>());
  MakeRef<TSnapMgr>()->RegisterConfiguration(reg, "Modes\\Snap", "Režimy\\Příchyt");
  const TRegisterFrames frames = reg->RegFrames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].Section, "Modes\\Snap");
  EXPECT_EQ(frames[0].Description, "Režimy\\Příchyt");
  EXPECT_EQ(frames[0].Caption, "Příchyt");
  EXPECT_STREQ(SnapModeCaption(smInterpolation), "interpolace");
  EXPECT_STREQ(SnapModeCaption(smOrigin), "na střed objektu");
}

}  // namespace
}  // namespace korvi
