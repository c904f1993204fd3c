// The area editing mode through the real dispatcher and real mouse events on a map window: an
// area made by clicks with a hole, cut, one ring widened, undone and redone, and what is stored
// checked against GEOS (valid, the same area within 1 mm²); the drags that join, split and
// merge rings; the hover analysis with its hints; creation constraints; the clipboard; the
// confirmation checks; the split marks; and the painting with its crossings kept until the
// rings change.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <random>

#include "base/R_AreaQuery.h"
#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "modes/edit/O_EditArea.h"
#include "modes/edit/tests/EditTestKit.h"
#include "modes/edit/tests/test_area_geos.h"
#include "modes/O_View.h"
#include "mapview/T_MapCanvasGdi.h"
#include "objects/T_MapObject.h"
#include "objects/T_ObjLine.h"
#include "ui/R_MapMsg.h"

namespace korvi {
namespace areamodetest {

using namespace edittest;

constexpr double MM2 = 1e-6;

// The map point dy, dx metres from the window's centre.
TMapCoordF At(double DY, double DX) { return {737500 + DY, 1042500 + DX}; }

TDynCoordFArray Ring(std::initializer_list<std::pair<double, double>> Ps) {
  TDynCoordFArray r;
  for (const auto& p : Ps) r.push_back(At(p.first, p.second));
  return r;
}

class TAreaModeTest : public TEditFixture {
protected:
  void SetUp() override {
    TEditFixture::SetUp();
    RegisterAreaMode(*Dispatcher);
    ASSERT_TRUE(Dispatcher->ModeActivate(omEditArea, static_cast<TDBAction>(2)));
    Mode = Running<TOMEditArea>(omEditArea);
    ASSERT_TRUE(Mode);
    Mode->PutCallBack(CallBack());
    Mode->SetAllowMoreElements(true);
  }
  void TearDown() override {
    Mode = nullptr;
    TEditFixture::TearDown();
  }
  Ref<IGrfArea> Area() { return QueryInterface<IGrfArea>(Mode->FetchGrfObject()); }
  TLines Rings() { return Area()->Elements(); }
  // Starts the edit of an area of these rings.
  void Edit(const TLines& Rings) {
    auto a = MakeRef<tObjArea>();
    a->SetElements(Rings);
    Mode->SetGrfObject(Ref<IGrfObject>(a));
  }
  // Every ring of the object is valid for GEOS, and the rings read by the even-odd rule have
  // GEOS's area within 1 mm² (rings that share an edge, as the two parts of a cut do, are one
  // area for both).
  static void ExpectValid(const TLines& Rings, double Area, const std::string& Stage) {
    if (!areageos::HaveGeosop()) return;
    for (std::size_t i = 0; i < Rings.size(); ++i)
      if (Rings[i].size() >= 3) {
        EXPECT_TRUE(areageos::RingValid(Rings[i])) << Stage << ": ring " << i;
      }
    EXPECT_NEAR(areageos::Area(areageos::EvenOddPipe(Rings)), Area, MM2) << Stage;
  }
  void ExpectStoredValid(const std::string& Stage) { ExpectValid(Rings(), Mode->AreaSize(), Stage); }
  // A new run of the mode (the last one is left without its questions).
  void Restart() {
    SetSilentMode(true);
    Dispatcher->ModeDeactivate(omEditArea);
    SetSilentMode(false);
    ASSERT_TRUE(Dispatcher->ModeActivate(omEditArea, static_cast<TDBAction>(2)));
    Mode = Running<TOMEditArea>(omEditArea);
    ASSERT_TRUE(Mode);
    Mode->SetAllowMoreElements(true);
  }
  Ref<TOMEditArea> Mode;
};

TEST_F(TAreaModeTest, AnAreaWithAHoleIsCutWidenedUndoneAndStoredValid) {
  using enum TEAMovingMode;
  if (!areageos::HaveGeosop()) std::cout << "geosop is not installed: only the mode's own measures are checked\n";
  // The outer ring by four clicks.
  const TMapCoordF outer[4] = {At(-15, -15), At(-15, 15), At(15, 15), At(15, -15)};
  for (int i = 0; i < 4; ++i) {
    Click(outer[i]);
    ASSERT_EQ(Mode->ElementCount(), 1);
    ASSERT_EQ(Mode->AllPointsCount(), i + 1);
    EXPECT_EQ(Area()->GetCoord(0, i), RoundCoord(OnScreen(outer[i])));
  }
  EXPECT_EQ(Mode->UndoCaption(), "v prvku č. 1 přidat nový bod č. 4");
  // The hole in a new element.
  Mode->CreateNewElement();
  for (const auto& p : {At(-5, -5), At(-5, 5), At(5, 5), At(5, -5)}) Click(p);
  ASSERT_EQ(Mode->ElementCount(), 2);
  EXPECT_EQ(Mode->ElementIndex(), 1);
  EXPECT_EQ(Mode->UndoCaption(), "v prvku č. 2 přidat nový bod č. 4");
  const double withHole = RingSize(Rings()[0]) - RingSize(Rings()[1]);
  EXPECT_NEAR(Mode->AreaSize(), withHole, MM2);
  ExpectStoredValid("the hole");

  // A strip cut off the outer ring between two of its sides.
  Mode->PutMode(eamCut);
  Click(At(-15, 0));  // on the outer ring: it becomes the current element
  EXPECT_EQ(Mode->ElementIndex(), 0);
  Press(At(-15, 10));
  EXPECT_EQ(Mode->MovingMode(), mmCutPoint);
  MoveTo(At(0, 10));
  MoveTo(At(15, 10));
  Release(At(15, 10));
  ASSERT_EQ(Mode->ElementCount(), 3);
  EXPECT_NEAR(Mode->AreaSize(), withHole, MM2) << "a cut keeps the area";
  EXPECT_EQ(Mode->UndoCaption(), "rozříznout prvek č. 1 v bodě č. 2");
  ExpectStoredValid("the cut");

  // The hole widened by 2 m outwards (the offset steps by the creation length of 1 m).
  Mode->PutCreateRadius(1);
  Mode->PutMode(eamEquidistant);
  const TMapCoordF holeSide = InterpolateCoord(Rings()[1][0], Rings()[1][1], 0.5);
  Click(holeSide);
  ASSERT_EQ(Mode->ElementIndex(), 1);
  const TMapRectF before = CoordsRect(Rings()[1], 0);
  const double oldHole = RingSize(Rings()[1]);
  Press(holeSide);
  EXPECT_EQ(Mode->MovingMode(), mmEquidistant);
  const TMapCoordF away = CoordAlongSegment(holeSide, MapRectCentre(before), -2.1, 0);
  MoveTo(away);
  EXPECT_EQ(Mode->Hint().rfind("rozšířit / zůžit prvek č. 2 o ", 0), 0u) << Mode->Hint();
  Release(away);
  const TMapRectF after = CoordsRect(Rings()[1], 0);
  EXPECT_NEAR(MapRectSizeY(after), MapRectSizeY(before) + 4, 0.002);
  EXPECT_NEAR(MapRectSizeX(after), MapRectSizeX(before) + 4, 0.002);
  const double widened = Mode->AreaSize();
  EXPECT_NEAR(withHole - widened, RingSize(Rings()[1]) - oldHole, MM2);
  ExpectStoredValid("the widened hole");
  const std::string widenCaption = Mode->UndoCaption();
  EXPECT_EQ(widenCaption.rfind("rozšířit / zůžit prvek č. 2 o ", 0), 0u);

  // Undo and redo walk the states back and forth.
  ASSERT_TRUE(Dispatcher->CanUndo());
  Dispatcher->Undo();
  EXPECT_NEAR(Mode->AreaSize(), withHole, MM2);
  EXPECT_EQ(Mode->RedoCaption(), widenCaption);
  Dispatcher->Undo();  // the cut
  EXPECT_EQ(Mode->ElementCount(), 2);
  Dispatcher->Redo();
  EXPECT_EQ(Mode->ElementCount(), 3);
  Dispatcher->Redo();
  EXPECT_NEAR(Mode->AreaSize(), widened, MM2);
  EXPECT_EQ(Mode->FetchMode(), eamEquidistant);
  ExpectStoredValid("after redo");

  // Confirmed and left: the callback stores what was edited. The strip only shares an edge with
  // the rest: no crossing to ask about.
  ASSERT_TRUE(Mode->CanAccept());
  for (const auto& c : Mode->Crossings()) EXPECT_NE(c.CrossType, ctCross);
  Dispatcher->Accept();
  ASSERT_EQ(CallBacks.size(), 1u);
  EXPECT_TRUE(CallBacks[0].Ok);
  Ref<IGrfArea> stored = QueryInterface<IGrfArea>(CallBacks[0].Obj);
  ASSERT_TRUE(stored);
  EXPECT_NEAR(stored->AreaSize(), widened, MM2);
  ExpectValid(stored->Elements(), stored->AreaSize(), "stored");
}

TEST_F(TAreaModeTest, DragsJoinSplitAndMergeRings) {
  using enum TEAMovingMode;
  const TDynCoordFArray T = Ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  struct Case {
    const char* Name;
    TLines Rings;
    TMapCoordF From, To;
    const char* Caption;
    int Elements;
    double Area;
  };
  const Case cases[] = {
      {"a square onto its neighbour's shared corner joins them",
       {T, Ring({{10, 0}, {20, 0}, {20, 10}, {12, 10}})}, At(12, 10), At(10, 10), "spojit plochu", 1, 200},
      {"a tied hole dropped on its tie splits off",
       {Ring({{-10, -10}, {10, -10}, {10, 10}, {5, 5}, {0, 5}, {5, 0}, {5, 5}, {10.5, 10.5}, {-10, 10}})},
       At(10.5, 10.5), At(10, 10), "rozdělit otvor", 2, 400 - 12.5},
      {"a vertex onto its neighbour merges them", {Ring({{0, 0}, {10, 0}, {10, 0.9}, {10, 10}, {0, 10}})},
       At(10, 0.9), At(10, 0), "sloučit body", 1, 100},
      {"a vertex onto another ring's vertex only moves there",
       {T, Ring({{12, 12}, {20, 12}, {20, 20}})}, At(10, 10), At(12, 12), "v prvku č. 1 posunout bod č. 3", 2,
       -1},
  };
  for (const auto& c : cases) {
    // Vertices on pixel centres, so that a drag ends exactly on them.
    TLines rings;
    for (const auto& r : c.Rings) {
      TDynCoordFArray q;
      for (const auto& p : r) q.push_back(RoundCoord(OnScreen(p)));
      rings.push_back(q);
    }
    Edit(rings);
    Drag(c.From, c.To);
    EXPECT_EQ(Mode->UndoCaption(), c.Caption) << c.Name;
    EXPECT_EQ(Mode->ElementCount(), c.Elements) << c.Name;
    EXPECT_EQ(Mode->MovingMode(), mmNone) << c.Name;
    if (c.Area > 0) {
      EXPECT_NEAR(Mode->AreaSize(), c.Area, 8) << c.Name;  // vertices on pixels
    }
    ExpectStoredValid(c.Name);
  }
}

TEST_F(TAreaModeTest, HoverAnalysisNamesWhatAPressWouldDo) {
  using enum TEAMovingMode;
  Edit({Ring({{0, 0}, {20, 0}, {20, 20}, {10, 30}, {0, 20}}), Ring({{40, 0}, {50, 0}, {50, 10}})});
  struct Case { TEditAreaMode Sub; TMapCoordF P; TEAMovingMode State; const char* Hint; };
  const Case cases[] = {
      {eamBasic, At(20, 20), mmSelect, "v prvku č. 1 vybrat bod č. 3"},
      {eamBasic, At(20, 10), mmInsert, "vložit v prvku č. 1 bod za bod č. 2"},
      {eamBasic, At(45, 0), mmSelectLine, "vybrat prvek č. 2 pro editaci"},
      {eamBasic, At(10, 10), mmCreate, "v prvku č. 1 přidat nový bod č. 6"},
      {eamCut, At(10, 30), mmCutPoint, "rozříznout prvek č. 1 v bodě č. 4"},
      {eamCut, At(0, 10), mmCutLine, "rozříznout prvek č. 1 v úsečce 5-1"},
      {eamCut, At(20, 10), mmCutLine, "rozříznout prvek č. 1 v úsečce 2-3"},
      {eamCut, At(50, 10), mmCutSelect, "vybrat prvek č. 2 pro rozříznutí"},
      {eamCut, At(70, 70), mmCutNone, "vybrat prvek pro rozříznutí"},
      {eamEquidistant, At(10, 0), mmEquidistant, "rozšířit / zůžit prvek č. 1 ekvidistantně"},
      {eamEquidistant, At(0, 0), mmEquidistant, "rozšířit / zůžit prvek č. 1 equidistantně"},
      {eamEquidistant, At(45, 0), mmEquidistantSelect, "vybrat prvek č. 2 pro rozšíření / zůžení"},
      {eamEquidistant, At(70, 70), mmNone, ""},
      {eamSplit, At(10, 10), mmSplitSelect, "oddělit prvek č. 1"},
      {eamSplit, At(70, 70), mmSplitNone, "vybrat prvky pro rozdělení"},
  };
  for (const auto& c : cases) {
    Mode->PutMode(c.Sub);
    int e = -1, i = -1;
    EXPECT_EQ(Mode->HitTest(Window, OnScreen(c.P), e, i), c.State) << c.Hint;
    EXPECT_EQ(Mode->Hint(), c.Hint);
  }
  // A split mark changes the hint of its element and offers to clear the marks.
  Mode->PutMode(eamSplit);
  Click(At(10, 10));
  int e = -1, i = -1;
  EXPECT_EQ(Mode->HitTest(Window, OnScreen(At(10, 10)), e, i), mmSplitSelect);
  EXPECT_EQ(Mode->Hint(), "neoddělovat prvek č. 1");
  EXPECT_EQ(Mode->HitTest(Window, OnScreen(At(70, 70)), e, i), mmSplitClear);
  EXPECT_EQ(Mode->Hint(), "vyprázdnit výběr prvků pro rozdělění");
  EXPECT_EQ(Mode->FetchGrfObject()->GetAppData("Split"), "0");
}

TEST_F(TAreaModeTest, ClicksAddVerticesUnderTheCreationConstraints) {
  // With a selection, a click in empty space only clears it.
  Click(At(0, 0));
  Click(At(0, 10));
  ASSERT_EQ(Mode->AllPointsCount(), 2);
  Click(At(0, 10));  // selects the vertex
  EXPECT_EQ(Mode->SelectedPointsCount(), 1);
  Click(At(20, 20));
  EXPECT_EQ(Mode->SelectedPointsCount(), 0);
  EXPECT_EQ(Mode->AllPointsCount(), 2);
  // A quick press-drag-release adds a vertex at the press point instead of a rubber band.
  Drag(At(20, 20), At(25, 25));
  ASSERT_EQ(Mode->AllPointsCount(), 3);
  EXPECT_EQ(Area()->GetCoord(0, 2), RoundCoord(OnScreen(At(20, 20))));
  // A fixed segment length of 2 m: a click 7.3 m away adds a vertex 2 m away in its direction.
  Mode->PutCreateRadius(2);
  const TMapCoordF last = Area()->GetCoord(0, 2);
  const TMapCoordF far = OnScreen(At(20 + 7.3 * 0.6, 20 + 7.3 * 0.8));
  Click(At(20 + 7.3 * 0.6, 20 + 7.3 * 0.8));
  ASSERT_EQ(Mode->AllPointsCount(), 4);
  const TMapCoordF added = Area()->GetCoord(0, 3);
  EXPECT_NEAR(CoordDistance(last, added), 2, 0.001);
  EXPECT_NEAR(DistanceToLine(added, last, far), 0, 0.001);
  // An angle step of 90° turns the next segment square to the last one.
  Mode->PutCreateRadius(0);
  Mode->PutCreateAngle(static_cast<float>(Pi / 2));
  const TMapCoordF turnFrom = Area()->GetCoord(0, 3);
  Click(TMapCoordF{turnFrom.Y + 8, turnFrom.X - 5});
  const TMapCoordF p2 = Area()->GetCoord(0, 2), p3 = Area()->GetCoord(0, 3), p4 = Area()->GetCoord(0, 4);
  const double dot = (p3.Y - p2.Y) * (p4.Y - p3.Y) + (p3.X - p2.X) * (p4.X - p3.X);
  EXPECT_NEAR(dot, 0, 0.01);
}

TEST_F(TAreaModeTest, SnapsDoubleClicksAndRefusalsOfTheApplication) {
  // The application refuses presses: a click adds nothing.
  App->RefusePress = true;
  Click(At(0, 0));
  EXPECT_EQ(Mode->AllPointsCount(), 0);
  App->RefusePress = false;
  // A point from the precise input is added to the current element...
  const TSnapInfo info{};
  Mode->SnapTo(Window, At(0, 0), stPrecissionInput, info);
  Mode->SnapTo(Window, At(0, 10), stPrecissionInput, info);
  ASSERT_EQ(Mode->AllPointsCount(), 2);
  EXPECT_EQ(Mode->UndoCaption(), "v prvku č. 1 přichytit nový bod č. 2");
  EXPECT_EQ(Area()->GetCoord(0, 1), At(0, 10));
  // ... the same point again changes nothing, and a refused snap is ignored.
  Mode->SnapTo(Window, At(0, 10), stPrecissionInput, info);
  App->RefuseSnap = true;
  Mode->SnapTo(Window, At(5, 5), stPrecissionInput, info);
  App->RefuseSnap = false;
  EXPECT_EQ(Mode->AllPointsCount(), 2);
  // With a selection the selected vertices move so that the last one lands on the point.
  Click(At(0, 0));
  ASSERT_EQ(Mode->SelectedPointsCount(), 1);
  Mode->SnapTo(Window, At(3, 4), stPrecissionInput, info);
  EXPECT_EQ(Area()->GetCoord(0, 0), At(3, 4));
  EXPECT_EQ(Mode->UndoCaption(), "přichytit vybrané body (1)");
  // A double click on a vertex deletes it in one undo step.
  Click(At(20, 20));
  Click(At(0, 10));
  const int states = Mode->MemoryCount();
  Mode->PointingDeviceDblClick(Window, OnScreen(At(0, 10)), false);
  EXPECT_EQ(Mode->AllPointsCount(), 1);
  EXPECT_EQ(Mode->UndoCaption(), "vymazat vybrané body");
  EXPECT_EQ(Mode->MemoryCount(), states) << "the click's step gave way to the deletion";
  Dispatcher->Undo();
  EXPECT_EQ(Mode->AllPointsCount(), 2);
  EXPECT_EQ(Mode->UndoCaption(), "přichytit vybrané body (1)");
}

TEST_F(TAreaModeTest, CopyingSelectedVerticesKeepsARunAcrossTheRingStart) {
  Edit({Ring({{0, 0}, {10, 0}, {20, 5}, {20, 15}, {10, 20}, {0, 15}})});
  const TLines rings = Rings();
  struct Case { const char* Name; std::vector<int> Selected; std::vector<std::vector<int>> Lines; int Kind; };
  const Case cases[] = {
      {"4, 5, 0, 1 across the start", {4, 5, 0, 1}, {{4, 5, 0, 1}}, 2},
      {"two runs", {1, 2, 4}, {{1, 2}, {4}}, 0},
      {"the whole ring", {0, 1, 2, 3, 4, 5}, {{0, 1, 2, 3, 4, 5}}, 3},
  };
  for (const auto& c : cases) {
    Mode->UnselectAll();
    for (int i : c.Selected) {
      Click(rings[0][static_cast<std::size_t>(i)], Qt::ShiftModifier);
    }
    ASSERT_EQ(Mode->SelectedPointsCount(), static_cast<int>(c.Selected.size())) << c.Name;
    auto clip = MakeRef<TMapObjects>();
    ASSERT_TRUE(Mode->CanCopySelect());
    Mode->CopySelect(clip);
    ASSERT_EQ(clip->Count(), static_cast<int>(c.Lines.size())) << c.Name;
    for (int k = 0; k < clip->Count(); ++k) {
      Ref<IGrfObject> o = QueryInterface<IGrfObject>(clip->GetObject(k));
      const auto& want = c.Lines[static_cast<std::size_t>(k)];
      TDynCoordFArray expected;
      for (int i : want) expected.push_back(rings[0][static_cast<std::size_t>(i)]);
      if (want.size() == 1) {
        EXPECT_EQ(o->Kind(), 1) << c.Name;
        EXPECT_EQ(o->Origin(), expected[0]) << c.Name;
      } else if (c.Kind == 3) {
        EXPECT_EQ(o->Kind(), 3) << c.Name;
        EXPECT_EQ(QueryInterface<IGrfArea>(o)->GetElement(0), expected) << c.Name;
      } else {
        EXPECT_EQ(o->Kind(), 2) << c.Name;
        EXPECT_EQ(QueryInterface<IObjLine>(o)->Elements(), TLines{expected}) << c.Name;
      }
    }
  }
  // Pasting adds the copied pieces as elements, all of them selected.
  auto clip = MakeRef<TMapObjects>();
  Mode->CopySelect(clip);
  Mode->PasteSelect(clip);
  EXPECT_EQ(Mode->ElementCount(), 2);
  EXPECT_EQ(Mode->SelectedPointsCount(), 6);
  EXPECT_EQ(Mode->UndoCaption(), "vložit");
}

TEST_F(TAreaModeTest, ConfirmationDropsShortRingsAndRefusesWhatCannotBeStored) {
  struct Case {
    const char* Name;
    TLines Rings;
    bool AllowEmpty, AllowMore;
    bool CanAccept;
    bool Ok;
    int ElementsAfter;
  };
  const auto tri = Ring({{0, 0}, {10, 0}, {10, 10}});
  const auto two = Ring({{20, 20}, {25, 25}});
  const Case cases[] = {
      {"a two-vertex ring goes at confirmation", {tri, two}, false, false, true, true, 1},
      {"only short rings and no empty objects", {two}, false, true, false, false, 1},
      {"only short rings but empty objects allowed", {two}, true, true, true, true, 0},
      {"two rings where one is allowed", {tri, Ring({{20, 20}, {30, 20}, {30, 30}})}, false, false, true, false, 2},
  };
  for (const auto& c : cases) {
    Restart();
    Edit(c.Rings);
    Mode->SetAllowEmpty(c.AllowEmpty);
    Mode->SetAllowMoreElements(c.AllowMore);
    ASSERT_EQ(Mode->CanAccept(), c.CanAccept) << c.Name;
    SetSilentMode(true);  // the warning goes to the log
    if (c.CanAccept) Mode->Accept();
    SetSilentMode(false);
    EXPECT_EQ(Mode->Ok(), c.Ok) << c.Name;
    if (c.CanAccept) {
      EXPECT_EQ(Mode->ElementCount(), c.ElementsAfter) << c.Name;
    }
  }
}

TEST_F(TAreaModeTest, ACrossingRingIsStoredOnlyWhenTheUserSaysSo) {
  // A yes/no question's "Ne" is its cancel button: the kit's "Zrušit" clicks it.
  struct Case { const char* Answer; bool Ok; };
  const Case cases[] = {{"Zrušit", false}, {"Ano", true}};
  for (const auto& c : cases) {
    Restart();
    Edit({Ring({{0, 0}, {10, 10}, {10, 0}, {0, 10}})});
    MapMsgClear();
    TMessageAnswers answers;
    answers.Push(c.Answer);
    ASSERT_TRUE(Mode->CanAccept());
    Mode->Accept();
    ASSERT_EQ(answers.Texts.size(), 1u) << c.Answer;
    EXPECT_NE(answers.Texts[0].find("Objekt obsahuje křížení. Přesto uložit?"), std::string::npos) << answers.Texts[0];
    EXPECT_EQ(Mode->Ok(), c.Ok) << c.Answer;
  }
}

TEST_F(TAreaModeTest, SplitMarksDecideWhatCanBeConfirmed) {
  Edit({Ring({{0, 0}, {30, 0}, {30, 30}, {0, 30}}), Ring({{10, 10}, {20, 10}, {20, 20}, {10, 20}}),
        Ring({{40, 0}, {50, 0}, {50, 10}})});
  Mode->SetAllowSplit(true);
  Mode->PutMode(eamSplit);
  EXPECT_FALSE(Mode->CanAccept());
  // Inside the nested rings the smaller one is meant.
  Click(At(15, 15));
  EXPECT_EQ(Mode->FetchGrfObject()->GetAppData("Split"), "1");
  EXPECT_EQ(Mode->UndoCaption(), "oddělit prvek č. 2");
  EXPECT_TRUE(Mode->CanAccept());
  Click(At(45, 2));
  Click(At(5, 5));
  EXPECT_FALSE(Mode->CanAccept()) << "every ring marked";
  Click(At(70, 70));
  EXPECT_EQ(Mode->FetchGrfObject()->GetAppData("Split"), "");
  EXPECT_EQ(Mode->UndoCaption(), "vyprázdnit výběr prvků pro rozdělění");
  Dispatcher->Undo();
  EXPECT_EQ(Mode->FetchGrfObject()->GetAppData("Split"), "1;2;0");
}

TEST_F(TAreaModeTest, PaintingMarksCrossingsWorkedOutOncePerGeometry) {
  // A bow tie crosses itself once; a second ring touches the first at a vertex.
  Edit({Ring({{0, 0}, {10, 10}, {10, 0}, {0, 10}}), Ring({{10, 10}, {20, 10}, {20, 20}})});
  auto mc = PaintModes();
  const auto points = mc->Of("point");
  const auto yellow = std::count_if(points.begin(), points.end(), [](const TDrawn& d) {
    return d.Color == 0xFFFFFF00u && d.Type == ptFullCircle;
  });
  EXPECT_GE(yellow, 1);
  bool atCentre = false;
  for (const auto& d : points)
    if (d.Color == 0xFFFFFF00u && CoordDistance(d.At, At(5, 5)) < 0.001) atCentre = true;
  EXPECT_TRUE(atCentre) << "the crossing of the bow tie is marked where the edges cross";
  const int computed = Mode->CrossingsComputed();
  PaintModes();
  PaintModes();
  EXPECT_EQ(Mode->CrossingsComputed(), computed) << "unchanged rings reuse their crossings";
  // The outlines: blue, the current element thicker, the closing segment dashed.
  std::vector<TDrawn> blue;
  for (const auto& d : mc->Of("line"))
    if (d.Color == 0xFF0000FFu) blue.push_back(d);
  ASSERT_EQ(blue.size(), 4u);
  // Map sizes are packed records: their sizes are read by value, never bound by reference.
  const double thick = blue[0].Width.Size, thin = blue[2].Width.Size;
  EXPECT_EQ(thick, 1.8);
  EXPECT_EQ(blue[0].Dash, dsSolid);
  EXPECT_EQ(blue[1].Dash, static_cast<TMCDashStyle>(2));
  EXPECT_EQ(thin, 0.6);
  // A moved vertex changes the rings: the crossings are worked out again.
  Drag(At(0, 10), At(-5, 10));
  PaintModes();
  EXPECT_EQ(Mode->CrossingsComputed(), computed + 1);
  // Under a view mode the grips turn grey.
  Dispatcher->RegisterMode(omZoom, ModeClass<TOMZoom>("TOMZoom"));
  ASSERT_TRUE(Dispatcher->ModeActivate(omZoom));
  auto grey = PaintModes();
  for (const auto& d : grey->Of("point")) EXPECT_EQ(d.Color, TOMEdit::InactiveGripColor);
}

TEST_F(TAreaModeTest, CrossingsAfterMovedVerticesAreThoseOfTheWholeRings) {
  // The edge that ends at a moved vertex crosses an island, the one that starts there nothing.
  Edit({Ring({{0, 0}, {0, 10}, {10, 10}, {10, 0}}), Ring({{9, 14}, {11, 14}, {10, 17}})});
  ASSERT_TRUE(Mode->Crossings().empty());
  Area()->SetCoord(0, 2, At(20, 20));
  EXPECT_EQ(Mode->Crossings().size(), AreaCrossings(Area()->Elements()).size());
  EXPECT_FALSE(Mode->Crossings().empty());

  // A ring of many vertices with a hole: vertices moved one or a few at a time, now within the
  // area, now across another edge, onto another vertex or edge and back; after each change the
  // crossings the mode gives are the list worked out afresh from the whole rings, to the field.
  TLines rings(2);
  const int n = 1500;
  for (int i = 0; i < n; ++i) {
    const double a = TwoPi * i / n, radius = 300 * (1 + 0.2 * std::sin(7 * a));
    rings[0].push_back(RoundCoord(At(radius * std::sin(a), radius * std::cos(a))));
  }
  for (int i = 0; i < 150; ++i) {
    const double a = -TwoPi * i / 150;
    rings[1].push_back(RoundCoord(At(100 * std::sin(a), 100 * std::cos(a))));
  }
  Edit(rings);
  ASSERT_TRUE(Mode->Crossings().empty());
  std::mt19937 rng(20261219);
  int crossed = 0, computed = Mode->CrossingsComputed();
  for (int k = 0; k < 300; ++k) {
    Ref<IGrfArea> a = Area();
    const TLines now = a->Elements();
    for (int m = k % 5 == 4 ? 3 : 1; m > 0; --m) {
      const int e = rng() % 6 == 0 ? 1 : 0;
      const int i = static_cast<int>(rng() % now[static_cast<std::size_t>(e)].size());
      const TMapCoordF p = now[static_cast<std::size_t>(e)][static_cast<std::size_t>(i)];
      TMapCoordF to;
      switch (rng() % 4) {
        case 0: to = {p.Y + 0.001, p.X}; break;  // a millimetre
        case 1: to = now[0][rng() % now[0].size()]; break;  // onto another vertex
        case 2: {  // onto the middle of another edge
          const auto& r = now[rng() % 2];
          const std::size_t j = rng() % r.size();
          to = InterpolateCoord(r[j], r[(j + 1) % r.size()], 0.5);
          break;
        }
        default: to = {p.Y + static_cast<double>(rng() % 200) - 100, p.X + static_cast<double>(rng() % 200) - 100};
      }
      a->SetCoord(e, i, to);
    }
    const TCrosses& got = Mode->Crossings();
    EXPECT_EQ(Mode->CrossingsComputed(), ++computed) << "step " << k;
    const TCrosses want = AreaCrossings(Area()->Elements());
    ASSERT_EQ(got.size(), want.size()) << "step " << k;
    for (std::size_t c = 0; c < got.size(); ++c) {
      EXPECT_EQ(got[c].CrossType, want[c].CrossType) << "step " << k;
      EXPECT_EQ(got[c].Point.Y, want[c].Point.Y) << "step " << k;
      EXPECT_EQ(got[c].Point.X, want[c].Point.X) << "step " << k;
      EXPECT_EQ(got[c].Edge.ElmId, want[c].Edge.ElmId) << "step " << k;
      EXPECT_EQ(got[c].Edge.CoordAId, want[c].Edge.CoordAId) << "step " << k;
      EXPECT_EQ(got[c].Edge.CoordBId, want[c].Edge.CoordBId) << "step " << k;
    }
    crossed += !got.empty();
    // Asked again without a change: the same crossings, not worked out again.
    EXPECT_EQ(Mode->Crossings().size(), want.size());
    EXPECT_EQ(Mode->CrossingsComputed(), computed);
    // Most steps go back to the rings without a crossing, so that the next one starts apart.
    if (rng() % 4 != 0) {
      Area()->SetElements(rings);
      EXPECT_TRUE(Mode->Crossings().empty()) << "step " << k;
      ++computed;
    }
  }
  EXPECT_GT(crossed, 75);
  EXPECT_LT(crossed, 290);
}

TEST_F(TAreaModeTest, DenseRingsLoseNoVertexMarkOnThePicture) {
  // 2 000 vertices on a ring of about 190 m: several fall on each pixel. Painting every mark once
  // more over the mode's picture must change no pixel, with and without a selection.
  TDynCoordFArray dense;
  for (int i = 0; i < 2000; ++i) {
    const double a = TwoPi * i / 2000;
    dense.push_back(RoundCoord(At(30 * std::sin(a) + 3 * std::sin(37 * a), 30 * std::cos(a))));
  }
  Edit({dense});
  const int W = Window->GetProjection()->ClientWidth(), H = Window->GetProjection()->ClientHeight();
  const auto paint = [&](bool Again) {
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    img.fill(0xFFFFFFFFu);
    auto c = MakeRef<TMapCanvasGdi>(img);
    c->Projection()->SetProjection(Window->GetProjection());
    Mode->WindowPaint(Window, c);
    if (Again) {
      if (Mode->SelectedPointsCount() == 0) {
        for (const auto& p : dense) c->DrawPoint(p, 0xFFFFFFFFu, ptFullRect, ps3, 0, 0);
        c->DrawPoint(dense.front(), 0xFFFFFFFFu, ptFullRect, ps5, 0, 0);
      } else {
        for (const auto& p : dense) c->DrawPoint(p, 0xFF808080u, ptRect, ps9, 0, 0);
      }
    }
    c = nullptr;
    return img;
  };
  EXPECT_EQ(paint(false), paint(true)) << "a vertex mark is missing";
  Mode->SelectAll();
  EXPECT_EQ(paint(false), paint(true)) << "a selection mark is missing";
}

// The recording canvas that also keeps the texts drawn on it.
class TTextCanvas : public TEditCanvas {
public:
  using TEditCanvas::TEditCanvas;
  void DrawString(const TMapCoordF& P, float Rotation, float Proportion, float Skew, const std::string& Text) override {
    Texts.push_back({P, Text});
    TEditCanvas::DrawString(P, Rotation, Proportion, Skew, Text);
  }
  std::vector<std::pair<TMapCoordF, std::string>> Texts;
};

TEST_F(TAreaModeTest, SizesAreLabelledWhenAskedFor) {
  Edit({Ring({{0, 0}, {20, 0}, {20, 10}, {0, 10}})});
  const auto paint = [&] {
    auto mc = MakeRef<TTextCanvas>(Window->GetProjection()->ClientWidth(), Window->GetProjection()->ClientHeight());
    mc->Projection()->SetProjection(Window->GetProjection());
    mc->SetBkColor(0xFFFFFFFFu);
    Dispatcher->WindowPaint(Window, mc);
    std::vector<std::string> texts;
    for (const auto& t : mc->Texts) texts.push_back(t.second);
    return texts;
  };
  EXPECT_TRUE(paint().empty()) << "no labels without ShowSize";
  Mode->SetShowSize(ssMedium);
  const std::vector<std::string> texts = paint();
  const auto has = [&](const std::string& T) { return std::count(texts.begin(), texts.end(), T); };
  // Each side's length, the running length at each corner (the whole ring last) and the area.
  EXPECT_EQ(has("20,0 m"), 3);  // two sides and the running length after the first
  EXPECT_EQ(has("10,0 m"), 2);
  EXPECT_EQ(has("30,0 m"), 1);
  EXPECT_EQ(has("50,0 m"), 1);
  EXPECT_EQ(has("60,0 m"), 1);
  EXPECT_EQ(has("200,0 m²"), 1);
  EXPECT_EQ(texts.size(), 9u);
}

TEST_F(TAreaModeTest, UnionAndDifferenceOfTheCurrentElementAgreeWithGeos) {
  if (!areageos::HaveGeosop()) GTEST_SKIP() << "geosop is not installed: the comparison with GEOS is skipped";
  const auto A = Ring({{0, 0}, {20, 0}, {20, 20}, {0, 20}}), B = Ring({{10, 10}, {30, 10}, {30, 30}, {10, 30}});
  struct Case { const char* Name; bool Union; const char* Op; const char* Caption; };
  const Case cases[] = {{"union", true, "union", "sloučit vybraný prvek"},
                        {"difference", false, "difference", "vyříznout vybraný prvek"}};
  for (const auto& c : cases) {
    Edit({A, B});
    Mode->SelectNextElement();  // the current element's vertices
    Mode->SelectNextElement();  // all were selected: the next element, B, becomes current
    ASSERT_EQ(Mode->ElementIndex(), 1) << c.Name;
    if (c.Union) Mode->Union(); else Mode->Difference();
    EXPECT_EQ(Mode->UndoCaption(), c.Caption) << c.Name;
    const std::string expected = areageos::Binary(c.Op, areageos::RingWkt(A), areageos::RingWkt(B));
    const double d = areageos::SymDiffArea(areageos::EvenOddPipe(Rings()), expected);
    EXPECT_GE(d, 0) << c.Name;
    EXPECT_LT(d, MM2) << c.Name;
    ExpectStoredValid(c.Name);
  }
}

TEST_F(TAreaModeTest, CommandsEditTheCurrentElementWithTheirCaptions) {
  Edit({Ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), Ring({{20, 20}, {30, 20}, {30, 30}})});
  struct Step { const char* Name; std::function<void()> Run; const char* Caption; int Elements, Points; };
  const Step steps[] = {
      {"delete the last vertex", [&] { Mode->DeleteLastPoint(); }, "vymazat poslední bod", 2, 6},
      {"reverse the current element", [&] { Mode->SpinPoints(); }, "převrátit orientaci elementu", 2, 6},
      {"select the current element's vertices", [&] { Mode->SelectNextElement(); }, "převrátit orientaci elementu", 2, 6},
      {"delete the selected vertices", [&] { Mode->DeleteSelect(); }, "vymazat vybrané body", 1, 3},
      {"unite", [&] { Mode->Union(); }, "sloučit vybraný prvek", 1, 3},
      {"clear", [&] { Mode->Clear(); }, "vymazat celou plochu", 0, 0},
  };
  for (const auto& s : steps) {
    s.Run();
    EXPECT_EQ(Mode->UndoCaption(), s.Caption) << s.Name;
    EXPECT_EQ(Mode->ElementCount(), s.Elements) << s.Name;
    EXPECT_EQ(Mode->AllPointsCount(), s.Points) << s.Name;
  }
}

}  // namespace areamodetest
}  // namespace korvi
