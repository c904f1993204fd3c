// The group editing mode driven by real mouse events on a map window through the dispatcher: the
// member selection by clicks (cycling down through the members at one place), Shift and rubber
// bands; the drawing order; merging into a nested group and dissolving nested groups; deleting,
// copying, pasting and duplicating through the transformation mode; a new member and an edited one
// through the editing modes of their kinds; clipping by an area (against geosop) and conversion;
// undo emptying the selection.
#include <gtest/gtest.h>

#include <cmath>

#include "modes/edit/O_EditGroup.h"
#include "modes/edit/O_EditPoint.h"
#include "modes/edit/O_GrfTran.h"
#include "modes/edit/R_EditModes.h"
#include "modes/edit/tests/EditTestKit.h"
#include "modes/edit/tests/test_area_geos.h"
#include "base/R_AreaQuery.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjEllipse.h"
#include "objects/T_ObjGroup.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"

namespace korvi::edittest {
namespace {

TMapCoordF GPlus(const TMapCoordF& A, double DY, double DX) { return TMapCoordF{A.Y + DY, A.X + DX}; }

class GroupModeTest : public TEditFixture {
protected:
  void SetUp() override {
    TEditFixture::SetUp();
    RegisterEditModes(*Dispatcher);
    O = OnScreen(TMapCoordF{737500, 1042500});
  }
  // A line through P in the direction (DY, DX), 20 m each way; Number tells the members apart.
  Ref<IGrfObject> LineThrough(const TMapCoordF& P, double DY, double DX, int Number) {
    Ref<TObjLine> l(new TObjLine());
    l->SetElements(TLines{TDynCoordFArray{GPlus(P, -20 * DY, -20 * DX), GPlus(P, 20 * DY, 20 * DX)}});
    l->SetIdt(TGrfIdt::Make(2, 160, 0, Number));
    return Ref<IGrfObject>(l);
  }
  Ref<IGrfObject> Square(const TMapCoordF& Centre, double Half, int Number) {
    Ref<tObjArea> a(new tObjArea());
    a->SetElements(TLines{TDynCoordFArray{GPlus(Centre, -Half, -Half), GPlus(Centre, Half, -Half), GPlus(Centre, Half, Half),
                                         GPlus(Centre, -Half, Half), GPlus(Centre, -Half, -Half)}});
    a->SetIdt(TGrfIdt::Make(3, 160, 0, Number));
    return Ref<IGrfObject>(a);
  }
  Ref<IGrfObject> PointAt(const TMapCoordF& P, int Number) {
    Ref<TObjPoint> p(new TObjPoint());
    p->SetOrigin(P);
    p->SetIdt(TGrfIdt::Make(1, 160, 0, Number));
    return Ref<IGrfObject>(p);
  }
  // The group of the members edited, as the layer starts the edit: every member selected.
  Ref<TOmEditGroup> Edit(const std::vector<Ref<IGrfObject>>& Members, bool SelectAll = false) {
    EXPECT_TRUE(Dispatcher->ModeActivate(omEditGroup, static_cast<TDBAction>(2)));
    auto mode = Running<TOmEditGroup>(omEditGroup);
    Ref<tObjGroup> g(new tObjGroup());
    for (const auto& m : Members) g->ObjectAdd(m);
    mode->SetGrfObject(Ref<IGrfObject>(g));
    mode->PutCallBack(CallBack());
    mode->SetAllowAcceptObject(true);
    if (SelectAll) mode->SelectAll();
    return mode;
  }
  Ref<IGrfGroup> G(const Ref<TOmEditGroup>& Mode) { return QueryInterface<IGrfGroup>(Mode->FetchGrfObject()); }
  // The numbers of the members in drawing order.
  std::vector<int> Numbers(const Ref<TOmEditGroup>& Mode) {
    std::vector<int> out;
    for (const auto& m : G(Mode)->Members()) out.push_back(m->Idt().Number);
    return out;
  }
  std::vector<int> Sel(const Ref<TOmEditGroup>& Mode) {
    std::vector<int> s = Mode->Selection();
    std::sort(s.begin(), s.end());
    return s;
  }
  // Ends the transformation mode with its objects moved by (DY, DX), or cancelled.
  void FinishTransformation(double DY, double DX, bool Ok) {
    auto tran = Running<TOmGrfTran>(omGrfTran);
    ASSERT_TRUE(tran) << "the transformation mode runs";
    if (Ok) {
      tran->SetOrigin(GPlus(tran->GetOrigin(), DY, DX));
      tran->Accept();
    }
    SetSilentMode(true);  // a cancelled transformation is left without its question
    ASSERT_TRUE(Dispatcher->ModeDeactivate(omGrfTran));
    SetSilentMode(false);
  }

  TMapCoordF O;
};

TEST_F(GroupModeTest, ClicksStepDownThroughTheMembersAtOnePlaceShiftTogglesAndABandTakesAllItTouches) {
  // Three lines through O (member 2 drawn last, on top) and a point far away.
  auto mode = Edit({LineThrough(O, 1, 0, 10), LineThrough(O, 0, 1, 11), LineThrough(O, 1, 1, 12), PointAt(GPlus(O, 60, 60), 13)});
  const std::vector<std::vector<int>> expected = {{2}, {1}, {0}, {2}};
  for (const auto& want : expected) {
    Click(O);
    EXPECT_EQ(Sel(mode), want);
  }
  EXPECT_EQ(mode->Hint(), "Výběr ve skupině: Linie č. 3");
  // Shift toggles the topmost one under the pointer in the selection and never cycles.
  Click(O, Qt::ShiftModifier);
  EXPECT_TRUE(Sel(mode).empty());
  Click(O, Qt::ShiftModifier);
  EXPECT_EQ(Sel(mode), std::vector<int>{2});
  Click(O, Qt::ShiftModifier);
  EXPECT_TRUE(Sel(mode).empty());
  // A click on nothing empties the selection.
  Click(O);
  Click(GPlus(O, -45, 30));
  EXPECT_TRUE(Sel(mode).empty());
  // A band around the crossing touches the three lines, not the point.
  Drag(GPlus(O, -3, -3), GPlus(O, 3, 3));
  EXPECT_EQ(Sel(mode), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(mode->Hint(), "Výběr ve skupině: 3/4 objektů");
  // With Shift a band toggles what it touches.
  Drag(GPlus(O, -3, -3), GPlus(O, 3, 3), Qt::ShiftModifier);
  EXPECT_TRUE(Sel(mode).empty());
}

// Member i: a short line of its own at GSpot(i), numbered i.
TMapCoordF GSpot(const TMapCoordF& O, int I) { return TMapCoordF{O.Y + 12.0 * I - 24, O.X}; }

class GroupOrderTest : public GroupModeTest {
protected:
  Ref<TOmEditGroup> Row(int Count) {
    std::vector<Ref<IGrfObject>> members;
    for (int i = 0; i < Count; ++i) members.push_back(ShortLine(GSpot(O, i), i));
    return Edit(members);
  }
  Ref<IGrfObject> ShortLine(const TMapCoordF& P, int Number) {
    Ref<TObjLine> l(new TObjLine());
    l->SetElements(TLines{TDynCoordFArray{GPlus(P, 0, -3), GPlus(P, 0, 3)}});
    l->SetIdt(TGrfIdt::Make(2, 160, 0, Number));
    return Ref<IGrfObject>(l);
  }
  // Selects exactly the members at those indices, by Shift clicks at their places.
  void Choose(const Ref<TOmEditGroup>& Mode, const std::vector<int>& Indices) {
    Mode->UnselectAll();
    for (int i : Indices) {
      // The member now at index i lies where its number's spot is (a nested group where its
      // first member's is).
      Ref<IGrfObject> m = G(Mode)->Member(i);
      while (Ref<IGrfGroup> nested = QueryInterface<IGrfGroup>(m)) m = nested->Member(0);
      const int number = m->Idt().Number;
      Click(GSpot(O, number), Qt::ShiftModifier);
    }
    ASSERT_EQ(Sel(Mode), [&] { auto v = Indices; std::sort(v.begin(), v.end()); return v; }());
  }
};

TEST_F(GroupOrderTest, TheDrawingOrderMovesTheSelectedMembersAndUndoEmptiesTheSelection) {
  struct TCase {
    std::vector<int> Select;
    void (TOmEditGroup::*Command)();
    std::vector<int> Order;
    std::vector<int> After;
    const char* Caption;
  };
  const std::vector<TCase> cases = {
      {{3, 1}, &TOmEditGroup::BringToFront, {0, 2, 4, 1, 3}, {3, 4}, "přesunout nahoru"},
      {{1, 3}, &TOmEditGroup::BringToBottom, {1, 3, 0, 2, 4}, {0, 1}, "přesunout dolu"},
      {{2}, &TOmEditGroup::BringToUp, {0, 1, 3, 2, 4}, {3}, "přesunout o jeden nahoru"},
      {{2}, &TOmEditGroup::BringToDown, {0, 2, 1, 3, 4}, {1}, "přesunout o jeden dolu"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Caption);
    auto mode = Row(5);
    Choose(mode, c.Select);
    ((*mode).*c.Command)();
    EXPECT_EQ(Numbers(mode), c.Order);
    EXPECT_EQ(Sel(mode), c.After);
    EXPECT_EQ(mode->UndoCaption(), c.Caption);
    Dispatcher->Undo();
    EXPECT_EQ(Numbers(mode), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(mode->Selection().empty()) << "undo empties the selection";
    SetSilentMode(true);
    Dispatcher->ModeDeactivate(omEditGroup);
    SetSilentMode(false);
  }
}

TEST_F(GroupOrderTest, TheOrderCommandsAreOfferedByTheirRules) {
  auto mode = Row(5);
  struct TCase {
    std::vector<int> Select;
    bool Top, Up, Down, Bottom;
  };
  for (const TCase& c : std::vector<TCase>{{{}, false, false, false, false},
                                           {{4}, false, false, true, true},
                                           {{0}, true, true, false, false},
                                           {{3, 4}, false, false, false, true},
                                           {{0, 1}, true, false, false, false},
                                           {{0, 4}, true, false, false, true}}) {
    Choose(mode, c.Select);
    EXPECT_EQ(mode->CanBringToTop(), c.Top) << c.Select.size();
    EXPECT_EQ(mode->CanBringToUp(), c.Up);
    EXPECT_EQ(mode->CanBringToDown(), c.Down);
    EXPECT_EQ(mode->CanBringToBottom(), c.Bottom);
  }
}

TEST_F(GroupOrderTest, MembersMergeIntoANestedGroupAndNestedGroupsDissolveInPlace) {
  auto mode = Row(5);
  Choose(mode, {1, 3});
  mode->DoGroup();
  ASSERT_EQ(mode->ObjectCount(), 4);
  EXPECT_EQ(Sel(mode), std::vector<int>{1});
  Ref<IGrfGroup> nested = QueryInterface<IGrfGroup>(G(mode)->Member(1));
  ASSERT_TRUE(nested);
  ASSERT_EQ(nested->ObjectCount(), 2);
  EXPECT_EQ(nested->Member(0)->Idt().Number, 1);
  EXPECT_EQ(nested->Member(1)->Idt().Number, 3);
  EXPECT_EQ(mode->UndoCaption(), "sloučit do skupiny");
  EXPECT_TRUE(mode->CanUngroup());

  // Two nested groups dissolved at once, with a plain member selected beside them: the members
  // that come out are selected at their places, the plain one drops out.
  Choose(mode, {2});  // the member numbered 2
  mode->DoGroup();    // [0, {1,3}, {2}, 4]
  Choose(mode, {1, 2, 3});
  mode->Ungroup();
  EXPECT_EQ(Numbers(mode), (std::vector<int>{0, 1, 3, 2, 4}));
  EXPECT_EQ(Sel(mode), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(mode->UndoCaption(), "rozdělit skupiny");
}

TEST_F(GroupOrderTest, DeletingCopyingAndPastingMembers) {
  auto mode = Row(4);
  Choose(mode, {0, 2});
  auto clip = MakeRef<TMapObjects>();
  mode->CopySelect(clip);
  EXPECT_EQ(clip->Count(), 2);
  mode->DeleteSelect();
  EXPECT_EQ(Numbers(mode), (std::vector<int>{1, 3}));
  EXPECT_EQ(mode->UndoCaption(), "vymazat objekty");
  // Pasted copies are placed by the transformation mode, on top, and only they are selected.
  QueryInterface<IGrfObject>(clip->GetObject(0))->SetGid(77);
  QueryInterface<IGrfObject>(clip->GetObject(0))->SetAppData("Klic", "hodnota");
  QueryInterface<IGrfObject>(clip->GetObject(0))->SetLabelText(0, "popis");
  mode->PasteSelect(clip);
  FinishTransformation(0, 30, true);
  EXPECT_EQ(Numbers(mode), (std::vector<int>{1, 3, 0, 2}));
  EXPECT_EQ(Sel(mode), (std::vector<int>{2, 3}));
  Ref<IGrfObject> pasted = G(mode)->Member(2);
  EXPECT_EQ(pasted->Gid(), 0);
  EXPECT_EQ(pasted->AppDataCount(), 0);
  EXPECT_EQ(pasted->GetLabelText(0), "");
  EXPECT_NEAR(pasted->Origin().X, GSpot(O, 0).X + 30, 1e-6);
  EXPECT_EQ(mode->UndoCaption(), "vložit");
  // A paste left in the transformation mode without confirming changes nothing.
  const int steps = mode->MemoryCount();
  mode->PasteSelect(clip);
  FinishTransformation(0, 0, false);
  EXPECT_EQ(mode->ObjectCount(), 4);
  EXPECT_EQ(mode->MemoryCount(), steps);
}

TEST_F(GroupOrderTest, DuplicatesGoOnTopSelectedAndACancelledOneChangesNothing) {
  auto mode = Row(3);
  Choose(mode, {1});
  mode->Duplicate();
  FinishTransformation(0, 0, false);
  EXPECT_EQ(mode->ObjectCount(), 3);
  EXPECT_EQ(Sel(mode), std::vector<int>{1});
  mode->Duplicate();
  FinishTransformation(5, 0, true);
  EXPECT_EQ(Numbers(mode), (std::vector<int>{0, 1, 2, 1}));
  EXPECT_EQ(Sel(mode), std::vector<int>{3});
  EXPECT_NEAR(G(mode)->Member(3)->Origin().Y, G(mode)->Member(1)->Origin().Y + 5, 1e-6);
  EXPECT_EQ(mode->UndoCaption(), "duplikace");
}

TEST_F(GroupOrderTest, AMemberEditedInItsKindsModeKeepsItsPlaceAndTheCaptionNamesIt) {
  auto mode = Row(3);
  Choose(mode, {1});
  mode->Editation();
  auto line = Running<IOMEdit>(omEditLine);
  ASSERT_TRUE(line) << "the line mode edits the member";
  EXPECT_EQ(Dispatcher->ActiveMode(), omEditLine);
  // The member is left out of the group's painting while the line mode shows it.
  Ref<IGrfObject> edited = line->FetchGrfObject();
  edited->Transformation([] { TTransformation t; t.Move(0, 7); return t; }());
  line->Accept();
  ASSERT_TRUE(Dispatcher->ModeDeactivate(omEditLine));
  EXPECT_EQ(Dispatcher->ActiveMode(), omEditGroup);
  EXPECT_EQ(Numbers(mode), (std::vector<int>{0, 1, 2}));
  EXPECT_NEAR(G(mode)->Member(1)->Origin().X, GSpot(O, 1).X + 7, 0.01);
  EXPECT_EQ(mode->UndoCaption(), "editace objektu Linie č. 2");
}

TEST_F(GroupModeTest, ANewMemberComesFromTheEditingModeOfTheActiveKind) {
  auto mode = Edit({LineThrough(O, 1, 0, 1)});
  Layer->LayerCfg->SetActiveKind(1);
  mode->Creatiton();
  auto point = Running<TOMEditPoint>(omEditPoint);
  ASSERT_TRUE(point);
  Click(GPlus(O, 5, 5));
  point->Accept();
  ASSERT_TRUE(Dispatcher->ModeDeactivate(omEditPoint));
  ASSERT_EQ(mode->ObjectCount(), 2);
  EXPECT_EQ(G(mode)->Member(1)->Kind(), 1);
  EXPECT_EQ(mode->UndoCaption(), "tvorba objektu Bod č. 2");
  EXPECT_TRUE(mode->Selection().empty()) << "the new member is not selected";
}

TEST_F(GroupModeTest, ClippingKeepsWhatLiesInsideTheAreaAsGeosopCutsIt) {
  // An area crossing the clip's edge, a line crossing it, a point inside and one outside.
  auto mode = Edit({Square(O, 10, 1), LineThrough(O, 0, 1, 2), PointAt(GPlus(O, 2, 2), 3), PointAt(GPlus(O, 40, 40), 4)},
                   true);
  mode->Ask = [](const std::string& Text) {
    EXPECT_EQ(Text, "Zkonvertovat body, oblouky, elipsy, kóty na jednodušší objekty?");
    return false;
  };
  mode->Clip();
  auto area = Running<IOMEdit>(omEditArea);
  ASSERT_TRUE(area) << "the clip area is drawn in the area mode";
  const Ref<IGrfObject> clip = Square(GPlus(O, 6, 4), 8, 99);
  TModeCallBack done = area->FetchCallBack();
  SetSilentMode(true);
  Dispatcher->ModeDeactivate(omEditArea);
  SetSilentMode(false);
  done(dbaNone, true, clip);
  EXPECT_EQ(mode->UndoCaption(), "oříznout");
  ASSERT_EQ(mode->ObjectCount(), 3) << "the far point is gone";
  const TLines cut = QueryInterface<IObjArea>(G(mode)->Member(0))->Elements();
  const TLines line = QueryInterface<IObjLine>(G(mode)->Member(1))->Elements();
  ASSERT_EQ(line.size(), 1u);
  EXPECT_NEAR(line[0].front().X, GPlus(O, 6, 4).X - 8, 1e-3);
  EXPECT_NEAR(line[0].back().X, GPlus(O, 6, 4).X + 8, 1e-3);
  EXPECT_EQ(G(mode)->Member(2)->Idt().Number, 3);
  if (!areageos::HaveGeosop()) GTEST_SKIP() << "geosop is not installed";
  const std::string truth = areageos::Run("geosop -f wkt -a '" + areageos::RingWkt(Square(O, 10, 0)->BasicContour()[0]) + "' -b '" +
                                areageos::RingWkt(clip->BasicContour()[0]) + "' intersection");
  EXPECT_NEAR(LinesAreaSize(cut), areageos::WktArea(truth), 1e-6);
}

TEST_F(GroupModeTest, AnEmptyGroupCannotBeAccepted) {
  auto mode = Edit({});
  EXPECT_FALSE(mode->CanAccept());
  EXPECT_FALSE(mode->IsActiveRect());
  EXPECT_FALSE(mode->CanSelectAll());
}

}  // namespace
}  // namespace korvi::edittest
