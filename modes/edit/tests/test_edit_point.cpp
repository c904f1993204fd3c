// The point editing mode driven by real mouse events on a map window through the dispatcher:
// placing a point, the hit test of its grips, moving, rotating, stretching and skewing by drags,
// the alternative placement, snapping, the property writers of the creation toolbar, clipboard
// and clearing, painting and undo.
#include <gtest/gtest.h>

#include <QApplication>
#include <cmath>

#include "base/R_CoordText.h"
#include "base/R_Geom.h"
#include "config/M_Sound.h"
#include "modes/R_MapCursors.h"
#include "modes/edit/O_EditPoint.h"
#include "modes/edit/R_EditModes.h"
#include "modes/edit/tests/EditTestKit.h"
#include "modes/tests/OmdTestKit.h"
#include "objects/T_ObjLine.h"

namespace korvi::edittest {
namespace {

// A point symbol 8 m wide (Y) and 6 m high (X) around its reference point, in metres.
class TPointDefDouble : public virtual IObjPointDef, public virtual TInterfacedObject {
public:
  Ref<IObjPointDef> DuplicateDef() override { return MakeRef<TPointDefDouble>(); }
  int ObjectCount() override { return 0; }
  Ref<IGrfObject> GetObjects(int) override { return nullptr; }
  float Left() override { return 4; }
  float Right() override { return 4; }
  float Top() override { return 3; }
  float Bottom() override { return 3; }
  void ParameterApply(const std::string&, const std::string&) override {}
};

// The street network's crossings by number.
class TStnDouble : public virtual ILayerComm, public virtual IStnCrossings, public virtual TInterfacedObject {
public:
  std::string ObjectName(const Ref<IGrfObject>&) override { return ""; }
  void GetDrawCfg(const std::string&, const TJivFullName&, TGrfDrawCfg&) override {}
  bool CrossingExists(std::int32_t Number) override { return Crossings.count(Number) > 0; }
  Ref<IGrfObject> CrossingObj(std::int32_t Number) override {
    auto it = Crossings.find(Number);
    return it == Crossings.end() ? nullptr : it->second;
  }
  std::map<std::int32_t, Ref<IGrfObject>> Crossings;
};

constexpr double Pi = 3.14159265358979323846;

double Dist(const TMapCoordF& A, const TMapCoordF& B) { return std::hypot(A.Y - B.Y, A.X - B.X); }
TMapCoordF Plus(const TMapCoordF& A, double DY, double DX) { return TMapCoordF{A.Y + DY, A.X + DX}; }

class EditPointTest : public TEditFixture {
protected:
  void SetUp() override {
    TEditFixture::SetUp();
    RegisterEditModes(*Dispatcher);
    EditReg->Cache->PointDefs[5] = MakeRef<TPointDefDouble>();
    Reg->FSnap = Snap = MakeRef<omdtest::TSnapDouble>();
    O = OnScreen(TMapCoordF{737500, 1042500});
  }
  // A new point, as the creation command starts it.
  Ref<TOMEditPoint> StartNew() {
    EXPECT_TRUE(Dispatcher->ModeActivate(omEditPoint, static_cast<TDBAction>(1)));
    auto mode = Running<TOMEditPoint>(omEditPoint);
    mode->PutCallBack(CallBack());
    return mode;
  }
  // The tree of definition 5 at O, as the edit command starts it.
  Ref<TOMEditPoint> StartTree(float YZoom = 1, float XZoom = 1) {
    EXPECT_TRUE(Dispatcher->ModeActivate(omEditPoint, static_cast<TDBAction>(2)));
    auto mode = Running<TOMEditPoint>(omEditPoint);
    Ref<IGrfObject> tree = TreePoint(O);
    auto p = QueryInterface<IGrfPoint>(tree);
    p->SetDefNumber(5);
    p->SetYZoom(YZoom);
    p->SetXZoom(XZoom);
    mode->SetGrfObject(tree);
    mode->PutCallBack(CallBack());
    mode->SetAllowAcceptObject(true);
    mode->StartMemory();
    return mode;
  }
  Ref<IGrfPoint> Edited(const Ref<TOMEditPoint>& Mode) { return QueryInterface<IGrfPoint>(Mode->FetchGrfObject()); }
  // The outline of the edited symbol in the window.
  TDynCoordFArray Border(const Ref<TOMEditPoint>& Mode) { return Edited(Mode)->Border(Window->GetProjection()); }
  void Hover(const TMapCoordF& P, Qt::KeyboardModifiers Mods = Qt::NoModifier) { MoveTo(P, Qt::NoButton, Mods); }
  double L() { return Window->GetProjection()->MapSize(100, muPoint); }
  bool SameImage(const QCursor& A, const QCursor& B) { return A.pixmap().toImage() == B.pixmap().toImage(); }

  Ref<omdtest::TSnapDouble> Snap;
  TMapCoordF O;
};

TEST_F(EditPointTest, AClickPlacesANewPointWithASoundAndTwoUndoSteps) {
  auto mode = StartNew();
  const TMapCoordF at = Plus(O, 10, -5);
  Hover(at);
  EXPECT_EQ(mode->Hint(), "umístění středu");
  EXPECT_TRUE(SameImage(Window->cursor(), MapCursor("CUR_CROSS")));
  Click(at);
  const TMapCoordF placed = OnScreen(at);
  EXPECT_EQ(MapPointText(Edited(mode)->Origin()), MapPointText(placed));
  EXPECT_NEAR(Edited(mode)->Alter().Y, placed.Y, 1e-6);
  EXPECT_NEAR(Edited(mode)->Alter().X, placed.X - L(), 1e-6) << "the direction point lies 100 pt behind";
  EXPECT_EQ(Sound->Beeps, (std::vector<TBeepType>{btInsertPoint}));
  EXPECT_EQ(mode->MemoryCount(), 3);
  EXPECT_EQ(mode->UndoCaption(), "umístění středu");
  EXPECT_EQ(App->Pointing, (std::vector<std::string>{"0 w0 " + MapPointText(placed), "1 w0 " + MapPointText(placed)}));
  EXPECT_EQ(MapPointText(mode->ActiveCoord()), MapPointText(placed));
  Dispatcher->Undo();
  Dispatcher->Undo();
  EXPECT_FALSE(mode->IsActiveRect()) << "two undos take the point away again";
  EXPECT_EQ(Dispatcher->RedoCaption(), "umístění středu");
}

TEST_F(EditPointTest, TheHitTestNamesWhatAPressWouldDo) {
  struct TCase {
    const char* Name;
    TMapCoordF At;
    bool Shift;
    TEditPointMode Mode;
    bool AllowSizing;
    const char* Hint;
    const char* Cursor;  // nullptr: not checked
  };
  // Corners 0 to 3 lie at (∓4, ∓3) around the centre, in the order of the outline.
  const TCase cases[] = {
      {"centre", O, false, epmBasic, true, "posunout střed", "CUR_CROSSSELECT"},
      {"corner 0", Plus(O, -4, -3), false, epmBasic, true, "natáhnout", "CUR_TRANNESW"},
      {"corner 2 with Shift", Plus(O, 4, 3), true, epmBasic, true, "zešikmit", "CUR_TRANNESW"},
      {"corner 1", Plus(O, 4, -3), false, epmBasic, true, "natáhnout", "CUR_TRANNWSE"},
      {"middle of side 0-1", Plus(O, 0, -3), false, epmBasic, true, "natáhnout", "CUR_TRANNS"},
      {"middle of side 1-2 with Shift", Plus(O, 4, 0), true, epmBasic, true, "zkosit", "CUR_SLOPENS"},
      {"middle of side 1-2", Plus(O, 4, 0), false, epmBasic, true, "natáhnout", "CUR_TRANWE"},
      {"middle of side 2-3 with Shift", Plus(O, 0, 3), true, epmBasic, true, "zkosit", "CUR_SLOPEWE"},
      {"inside", Plus(O, 2, 1.5), false, epmBasic, true, "posunout", "CUR_CROSSMOVE"},
      {"outside", Plus(O, 12, 9), false, epmBasic, true, "natočit", "CUR_CROSSROT"},
      {"near a corner without sizing", Plus(O, 3.6, 2.6), false, epmBasic, false, "posunout", "CUR_CROSSMOVE"},
      {"near a corner with sizing", Plus(O, 3.6, 2.6), false, epmBasic, true, "natáhnout", "CUR_TRANNESW"},
      {"alternative: centre", O, false, epmAlter, true, "posun středu", "CUR_CROSSSELECT"},
      {"alternative: direction point", Plus(O, 0, -1), false, epmAlter, true, "posun středu rotace", "CUR_CROSSSELECT"},
      {"alternative: elsewhere", Plus(O, 2, 1.5), false, epmAlter, true, "", nullptr},
  };
  auto mode = StartTree();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    mode->SetMode(c.Mode);
    mode->SetAllowSizing(c.AllowSizing);
    // The direction point set right beside the centre, away from the outline's grips.
    const TMapCoordF alter = OnScreen(Plus(O, 0, -2));
    Edited(mode)->SetAlter(c.Mode == epmAlter ? alter : TMapCoordF{});
    const TMapCoordF at = c.Mode == epmAlter && std::string(c.Hint) == "posun středu rotace" ? alter : c.At;
    Hover(at, c.Shift ? Qt::ShiftModifier : Qt::NoModifier);
    EXPECT_EQ(mode->Hint(), c.Hint);
    if (c.Cursor) {
      EXPECT_TRUE(SameImage(Window->cursor(), MapCursor(c.Cursor)));
    }
    EXPECT_EQ(mode->MovingMode(), TEPMovingMode::mmNone) << "hovering starts nothing";
  }
}

TEST_F(EditPointTest, APressStartsTheDragTheHitTestNamed) {
  struct TCase {
    const char* Name;
    TMapCoordF At;
    bool Shift;
    TEPMovingMode Starts;
  };
  const TCase cases[] = {
      {"centre", O, false, TEPMovingMode::mmOrigin},
      {"corner 0", Plus(O, -4, -3), false, TEPMovingMode::mmDiamond},
      {"corner 0 with Shift", Plus(O, -4, -3), true, TEPMovingMode::mmSkew},
      {"middle of side 2-3 with Shift", Plus(O, 0, 3), true, TEPMovingMode::mmSkew},
      {"inside", Plus(O, 2, 1.5), false, TEPMovingMode::mmMove},
      {"outside", Plus(O, 12, 9), false, TEPMovingMode::mmRotation},
  };
  auto mode = StartTree();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const Qt::KeyboardModifiers mods = c.Shift ? Qt::ShiftModifier : Qt::NoModifier;
    Press(c.At, mods);
    EXPECT_EQ(mode->MovingMode(), c.Starts);
    Release(c.At, mods);
    EXPECT_EQ(mode->MovingMode(), TEPMovingMode::mmNone);
    EXPECT_EQ(MapPointText(Edited(mode)->Origin()), MapPointText(O)) << "a release where it was pressed moves nothing";
  }
  EXPECT_EQ(mode->MemoryCount(), 7) << "each release is a step, even without a move";
}

TEST_F(EditPointTest, WithoutAnOutlineEveryHoverAsksForADefinitionAndPressesDoNothing) {
  auto mode = StartTree();
  // A part of a definition draws no outline of its own.
  mode->FetchGrfObject()->SetDefinition(gdPointDef);
  for (const TMapCoordF& at : {O, Plus(O, 4, 3), Plus(O, 2, 1.5), Plus(O, 12, 9)}) {
    Hover(at);
    EXPECT_EQ(mode->Hint(), "vyberte definici");
    Press(at);
    EXPECT_EQ(mode->MovingMode(), TEPMovingMode::mmNone);
    MoveTo(Plus(at, 5, 5));
    Release(Plus(at, 5, 5));
    EXPECT_EQ(MapPointText(Edited(mode)->Origin()), MapPointText(O));
  }
}

TEST_F(EditPointTest, TheStatusLineTellsWhatTheDragDoes) {
  struct TCase {
    const char* Name;
    TMapCoordF From, To;
    bool Shift;
    std::string Status;
  };
  const TCase cases[] = {
      {"the centre", O, Plus(O, 10, 0), false,
       "posunout střed o " + CoordToMetresText(OnScreen(Plus(O, 10, 0)) - O, "dY=%s, dX=%s")},
      {"a corner to double size", OnScreen(Plus(O, 4, 3)), Plus(OnScreen(Plus(O, 4, 3)), 8, 6), false,
       "šířka na 200% výška na 200%"},
      {"a quarter turn", Plus(O, 20, 0), Plus(O, 0, 20), false, ""},
      {"a skew of the side 1-2", OnScreen(Plus(O, 4, 0)), Plus(OnScreen(Plus(O, 4, 0)), 0, 4), true, "zkosení na "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto mode = StartTree();
    Gui->Status.clear();
    const Qt::KeyboardModifiers mods = c.Shift ? Qt::ShiftModifier : Qt::NoModifier;
    Press(c.From, mods);
    MoveTo(c.To, Qt::LeftButton, mods);
    if (c.Status.empty()) {
      // A quarter turn one way or the other, as the rotation's sense has it; the object itself
      // waits for the release.
      EXPECT_TRUE(Gui->Status == "natočit na 90 °" || Gui->Status == "natočit na 270 °") << Gui->Status;
      EXPECT_FLOAT_EQ(Edited(mode)->Rotation(), 0);
    } else if (c.Status.back() == ' ') {
      EXPECT_EQ(Gui->Status.rfind(c.Status, 0), 0u) << Gui->Status;
      EXPECT_NE(Gui->Status, c.Status) << "a percentage follows";
    } else {
      EXPECT_EQ(Gui->Status, c.Status);
    }
    Release(c.To, mods);
    SetSilentMode(true);
    mode->SetAllowAcceptObject(false);
    mode->Accept();
    ASSERT_TRUE(Dispatcher->ModeDeactivate(omEditPoint));
  }
}

TEST_F(EditPointTest, DraggingTheInsideMovesThePointOnlyOnRelease) {
  auto mode = StartTree();
  const TMapCoordF from = Plus(O, 2, 1), to = Plus(O, 22, -14);
  Press(from);
  MoveTo(to);
  const TMapCoordF d = OnScreen(to) - OnScreen(from);
  EXPECT_EQ(mode->MovingMode(), TEPMovingMode::mmMove);
  EXPECT_EQ(MapPointText(Edited(mode)->Origin()), MapPointText(O)) << "the object waits for the release";
  EXPECT_EQ(Gui->Status, "posunout o " + CoordToMetresText(d, "dY=%s, dX=%s"));
  // The mode layer paints the moved duplicate meanwhile.
  auto mc = PaintModes();
  const auto dashed = mc->Of("polygon");
  ASSERT_FALSE(dashed.empty());
  const TDrawn& outline = dashed.back();
  EXPECT_EQ(outline.Dash, dsDash);
  EXPECT_NEAR(outline.Lines[0][0].Y, O.Y + d.Y - 4, 1e-6);
  EXPECT_NEAR(outline.Lines[0][0].X, O.X + d.X - 3, 1e-6);
  Release(to);
  EXPECT_EQ(mode->MovingMode(), TEPMovingMode::mmNone);
  EXPECT_NEAR(Edited(mode)->Origin().Y, O.Y + d.Y, 1e-6);
  EXPECT_NEAR(Edited(mode)->Origin().X, O.X + d.X, 1e-6);
  EXPECT_EQ(mode->UndoCaption(), "posunout");
  EXPECT_NEAR(Dist(Edited(mode)->Alter(), Edited(mode)->Origin()), L(), 1e-6) << "the direction point follows";
  Dispatcher->Undo();
  EXPECT_EQ(MapPointText(Edited(mode)->Origin()), MapPointText(O));
  Dispatcher->Redo();
  EXPECT_NEAR(Edited(mode)->Origin().Y, O.Y + d.Y, 1e-6);
}

TEST_F(EditPointTest, DraggingOutsideRotatesTheSymbolWithThePointer) {
  auto mode = StartTree();
  // From straight along +Y of the centre to straight along +X: a quarter turn the pointer makes.
  const TMapCoordF from = Plus(O, 20, 0), to = Plus(O, 0, 20);
  const TDynCoordFArray before = Border(mode);
  Drag(from, to);
  EXPECT_EQ(mode->UndoCaption(), "natočit");
  EXPECT_NEAR(std::fmod(Edited(mode)->Rotation() + 2 * Pi, Pi), Pi / 2, 1e-3) << "a quarter turn";
  // Whatever the sign convention, the corner that lay towards the press now lies towards the release.
  const double a = std::atan2(OnScreen(to).Y - O.Y, OnScreen(to).X - O.X) - std::atan2(OnScreen(from).Y - O.Y, OnScreen(from).X - O.X);
  const TDynCoordFArray after = Border(mode);
  ASSERT_EQ(after.size(), before.size());
  // The corner (Y, X) relative to the centre turned by the angle a in the (X, Y) plane.
  const TMapCoordF r = before[1] - O;
  const double turnedX = r.X * std::cos(a) - r.Y * std::sin(a), turnedY = r.X * std::sin(a) + r.Y * std::cos(a);
  bool found = false;
  for (const auto& p : after) found = found || Dist(p, Plus(O, turnedY, turnedX)) < 0.3;
  EXPECT_TRUE(found) << "corner 1 turned with the pointer";
  EXPECT_NEAR(Dist(Edited(mode)->Alter(), PolarCoord(O, -L(), Edited(mode)->Rotation())), 0, 1e-3);
}

TEST_F(EditPointTest, CornerAndSideGripsStretchAndShiftSkews) {
  struct TCase {
    const char* Name;
    TMapCoordF Grip;     // relative to the centre
    TMapCoordF Offset;   // how far the grip is dragged
    bool Shift;
    const char* Caption;
    double YZoom, XZoom; // expected, within the pixel's rounding
    bool Skewed;
  };
  const TCase cases[] = {
      {"corner 2 outwards to double size", {4, 3}, {8, 6}, false, "natáhnout", 2, 2, false},
      {"side 1-2 (Y side) outwards by half", {4, 0}, {4, 0}, false, "natáhnout", 1.5, 1, false},
      {"side 2-3 (X side) inwards by a third", {0, 3}, {0, -2}, false, "natáhnout", 1, 2.0 / 3, false},
      {"side 1-2 with Shift skews", {4, 0}, {0, 3}, true, "zkosit", 1, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto mode = StartTree();
    const TMapCoordF grip = OnScreen(Plus(O, c.Grip.Y, c.Grip.X));
    Drag(grip, Plus(grip, c.Offset.Y, c.Offset.X), c.Shift ? Qt::ShiftModifier : Qt::NoModifier);
    EXPECT_EQ(mode->UndoCaption(), c.Caption);
    EXPECT_EQ(std::fabs(Edited(mode)->Skew()) > 0.1, c.Skewed);
    if (c.Skewed) {
      // A shear keeps the area: what the symbol gains on one axis it loses on the other.
      EXPECT_NEAR(Edited(mode)->YZoom() * Edited(mode)->XZoom(), 1, 0.01);
    } else {
      EXPECT_NEAR(Edited(mode)->YZoom(), c.YZoom, 0.06);
      EXPECT_NEAR(Edited(mode)->XZoom(), c.XZoom, 0.06);
    }
    EXPECT_EQ(mode->GetLockAspect(), std::fabs(Edited(mode)->YZoom() - Edited(mode)->XZoom()) < 0.0001);
    // The outline follows the new zooms: its side along Y is 8 m times the Y zoom.
    const TDynCoordFArray b = Border(mode);
    if (!c.Skewed) {
      EXPECT_NEAR(Dist(b[0], b[1]), 8 * Edited(mode)->YZoom(), 1e-3);
    }
    SetSilentMode(true);
    mode->SetAllowAcceptObject(false);
    mode->Accept();
    ASSERT_TRUE(Dispatcher->ModeDeactivate(omEditPoint));
  }
}

TEST_F(EditPointTest, WithoutSizingTheGripsAreUnmarkedAndCornersDoNotStretch) {
  auto mode = StartTree();
  mode->SetAllowSizing(false);
  auto mc = PaintModes();
  std::vector<TDrawn> grips;
  for (const auto& d : mc->Of("point"))
    if (d.Type == ptFullRect && d.DX == 0) grips.push_back(d);
  ASSERT_EQ(grips.size(), 8u) << "four corners and four middles";
  for (const auto& g : grips) EXPECT_EQ(g.Color, TOMEdit::InactiveGripColor);
  const TMapCoordF corner = OnScreen(Plus(O, 4, 3));
  Drag(corner, Plus(corner, 8, 6));
  EXPECT_FLOAT_EQ(Edited(mode)->YZoom(), 1);
  EXPECT_NE(mode->UndoCaption(), "natáhnout");
}

TEST_F(EditPointTest, TheAlternativePlacementDragsTheCentreAwayFromTheDirectionPoint) {
  auto mode = StartNew();
  QueryInterface<IOMEditPoint>(mode)->SetMode(epmAlter);
  const TMapCoordF from = Plus(O, -10, -10), to = Plus(O, 10, 5);
  Press(from);
  EXPECT_EQ(mode->MovingMode(), TEPMovingMode::mmAlterOrigin);
  MoveTo(to);
  Release(to);
  auto p = Edited(mode);
  EXPECT_EQ(MapPointText(p->Alter()), MapPointText(OnScreen(from)));
  EXPECT_NEAR(Dist(p->Origin(), OnScreen(to)), 0, 1e-6);
  // The symbol points from the direction point towards the centre: the direction point lies behind.
  const double d = Dist(p->Origin(), p->Alter());
  EXPECT_NEAR(Dist(PolarCoord(p->Origin(), -d, p->Rotation()), p->Alter()), 0, 1e-3);
  // Dragging the direction point turns the symbol about the centre.
  const TMapCoordF alter = p->Alter(), turned = OnScreen(Plus(p->Origin(), -12, 7));
  Hover(alter);
  EXPECT_EQ(mode->Hint(), "posun středu rotace");
  Drag(alter, turned);
  p = Edited(mode);
  EXPECT_EQ(MapPointText(p->Alter()), MapPointText(turned));
  const double d2 = Dist(p->Origin(), p->Alter());
  EXPECT_NEAR(Dist(PolarCoord(p->Origin(), -d2, p->Rotation()), p->Alter()), 0, 1e-3);
  EXPECT_EQ(mode->UndoCaption(), "posun středu rotace");
  // Painting joins the centre and the direction point with a solid white line.
  auto mc = PaintModes();
  bool joined = false;
  for (const auto& l : mc->Of("line"))
    joined = joined || (l.Color == 0xFFFFFFFFu && l.Dash == dsSolid && l.Lines[0].size() == 2 &&
                        Dist(l.Lines[0][0], p->Origin()) < 1e-6 && Dist(l.Lines[0][1], p->Alter()) < 1e-6);
  EXPECT_TRUE(joined);
}

TEST_F(EditPointTest, ARightClickSnapsTheCentreToTheFoundObject) {
  struct TCase {
    const char* Name;
    bool New;
    TEditPointMode Mode;
    bool Refuse;
    bool Moves;
    TEPMovingMode After;
  };
  const TCase cases[] = {
      {"basic: the centre moves", false, epmBasic, false, true, TEPMovingMode::mmNone},
      {"alternative, placed: the centre moves", false, epmAlter, false, true, TEPMovingMode::mmNone},
      {"alternative, new: the direction drag opens", true, epmAlter, false, true, TEPMovingMode::mmAlterOrigin},
      {"refused by the application", false, epmBasic, true, false, TEPMovingMode::mmNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto mode = c.New ? StartNew() : StartTree();
    mode->SetMode(c.Mode);
    App->RefuseSnap = c.Refuse;
    Snap->Found = true;
    Snap->Object = TSnapInfo{ltGrf, "applic\\trees", TGrfIdt::Make(2, 1, 0, 9), TMapCoordF{737530, 1042510}};
    Snap->At = TMapCoordF{737530.125, 1042510.5};
    Press(Plus(O, 30, 10), Qt::NoModifier, Qt::RightButton);
    Release(Plus(O, 30, 10), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(Dist(Edited(mode)->Origin(), Snap->At) < 1e-6, c.Moves);
    EXPECT_EQ(mode->MovingMode(), c.After);
    if (c.After == TEPMovingMode::mmAlterOrigin) {
      // The pointer drags the centre on; the next click ends the drag where it lets go.
      MoveTo(Plus(O, 40, 10), Qt::NoButton);
      Click(Plus(O, 40, 10));
      EXPECT_EQ(MapPointText(Edited(mode)->Alter()), MapPointText(Snap->At));
      EXPECT_NEAR(Dist(Edited(mode)->Origin(), OnScreen(Plus(O, 40, 10))), 0, 1e-6);
    }
    SetSilentMode(true);
    mode->SetAllowAcceptObject(false);
    mode->Accept();
    ASSERT_TRUE(Dispatcher->ModeDeactivate(omEditPoint));
    App->RefuseSnap = false;
  }
}

TEST_F(EditPointTest, RefusedPressesAndReleasesChangeNothing) {
  auto mode = StartTree();
  App->RefusePress = true;
  App->RefuseRelease = true;
  Drag(Plus(O, 2, 1), Plus(O, 20, 10));
  EXPECT_EQ(MapPointText(Edited(mode)->Origin()), MapPointText(O));
  EXPECT_EQ(mode->MemoryCount(), 1);
  // A drag whose release is refused ends without applying it.
  App->RefusePress = false;
  Drag(Plus(O, 2, 1), Plus(O, 20, 10));
  EXPECT_EQ(mode->MovingMode(), TEPMovingMode::mmNone);
  EXPECT_EQ(MapPointText(Edited(mode)->Origin()), MapPointText(O));
  EXPECT_EQ(mode->MemoryCount(), 1);
}

TEST_F(EditPointTest, ThePropertyWritersRecordNamedStepsAndSkipWhatAlreadyHolds) {
  struct TCase {
    const char* Name;
    float YZoom, XZoom;  // the tree's zooms before
    std::function<void(IOMEditPoint&)> Write;
    const char* Caption;  // "" : no step
    float ExpectY, ExpectX;
  };
  const TCase cases[] = {
      {"lock on unequal zooms", 2, 1.5f, [](IOMEditPoint& m) { m.SetLockAspect(true); }, "zámek rozměrů stran", 2, 2},
      {"lock on equal zooms", 2, 2, [](IOMEditPoint& m) { m.SetLockAspect(true); }, "", 2, 2},
      {"height with the lock", 1, 1, [](IOMEditPoint& m) { m.SetXZoom(1.5f); }, "zvětšit do výšky o 150%", 1.5f, 1.5f},
      {"width without the lock", 2, 1.5f, [](IOMEditPoint& m) { m.SetYZoom(1.255f); }, "zvětšit do šířky o 125,5%", 1.255f, 1.5f},
      {"the same width", 1, 1, [](IOMEditPoint& m) { m.SetYZoom(1); }, "", 1, 1},
      {"skew", 1, 1, [](IOMEditPoint& m) { m.SetSkew(0.1f); }, "zkosení o 10%", 1, 1},
      {"rotation", 1, 1, [](IOMEditPoint& m) { m.SetRotation(static_cast<float>(Pi / 2)); }, "natočit na 90 °", 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto mode = StartTree(c.YZoom, c.XZoom);
    Edited(mode)->SetAlter(Plus(O, 3, 4));
    c.Write(*mode);
    EXPECT_EQ(mode->UndoCaption(), c.Caption);
    EXPECT_EQ(mode->MemoryCount(), std::string(c.Caption).empty() ? 1 : 2);
    EXPECT_FLOAT_EQ(Edited(mode)->YZoom(), c.ExpectY);
    EXPECT_FLOAT_EQ(Edited(mode)->XZoom(), c.ExpectX);
    EXPECT_NEAR(Dist(Edited(mode)->Alter(), O), 5, 1e-4) << "the direction point keeps its distance";
    SetSilentMode(true);
    mode->SetAllowAcceptObject(false);
    mode->Accept();
    ASSERT_TRUE(Dispatcher->ModeDeactivate(omEditPoint));
  }
}

TEST_F(EditPointTest, RotationIsNamedInTheUsersAngleUnit) {
  const std::pair<TMapAngleFormat, const char*> cases[] = {
      {afDeg, "natočit na 45 °"}, {afGrad, "natočit na 50 g"}, {afRad, "natočit na 0,8 rad"}};
  auto mode = StartTree();
  for (const auto& [format, caption] : cases) {
    ViewCfg->Angle = format;
    mode->SetRotation(0);
    mode->SetRotation(static_cast<float>(Pi / 4));
    EXPECT_EQ(mode->UndoCaption(), caption);
  }
}

TEST_F(EditPointTest, TheUndoStatesKeepThePlacementMethodAndTheLock) {
  auto mode = StartTree(2, 1);
  EXPECT_FALSE(mode->GetLockAspect());
  mode->SetMode(epmAlter);
  mode->SetSkew(0.2f);  // the state of the alternative method, unlocked
  mode->SetMode(epmBasic);
  mode->SetLockAspect(true);  // a step of the basic method, locked
  Dispatcher->Undo();
  EXPECT_EQ(mode->GetMode(), epmAlter);
  EXPECT_FALSE(mode->GetLockAspect());
  Dispatcher->Undo();
  EXPECT_EQ(mode->GetMode(), epmBasic);
  Dispatcher->Redo();
  Dispatcher->Redo();
  EXPECT_EQ(mode->GetMode(), epmBasic);
  EXPECT_TRUE(mode->GetLockAspect());
  // Stored parameters read back as they were written, and damaged ones as the defaults.
  TMemCfgStorage store;
  for (const TEditPointParams p : {TEditPointParams{epmAlter, false}, TEditPointParams{epmBasic, true}}) {
    WriteEditPointParams(store, "params", p);
    const TEditPointParams back = ReadEditPointParams(store, "params");
    EXPECT_EQ(back.Mode, p.Mode);
    EXPECT_EQ(back.LockAspect, p.LockAspect);
  }
  store.WriteString("params", "Mode", "7");
  store.WriteString("params", "LockAspect", "ano");
  EXPECT_EQ(ReadEditPointParams(store, "params").Mode, epmBasic);
  EXPECT_TRUE(ReadEditPointParams(store, "params").LockAspect);
}

TEST_F(EditPointTest, ClipboardAndClearing) {
  auto mode = StartTree(1.5f, 2);
  Edited(mode)->SetRotation(1);
  EXPECT_FALSE(mode->CanCutSelect());
  EXPECT_FALSE(mode->CanDeleteSelect());
  EXPECT_TRUE(mode->CanCopySelect());
  EXPECT_TRUE(mode->CanPasteSelect());
  auto clip = MakeRef<TMapObjects>();
  mode->CopySelect(clip);
  ASSERT_EQ(clip->Count(), 1);
  EXPECT_NE(clip->GetObject(0).get(), static_cast<IMapObject*>(mode->FetchGrfObject().get()));
  mode->Clear();
  EXPECT_EQ(mode->UndoCaption(), "vymazat celý bod");
  EXPECT_FALSE(mode->IsActiveRect());
  EXPECT_FALSE(mode->CanCopySelect());
  EXPECT_FLOAT_EQ(Edited(mode)->YZoom(), 1);
  // Pasting a point takes its placement; pasting a line only its origin.
  mode->PasteSelect(clip);
  EXPECT_EQ(mode->UndoCaption(), "vložit");
  EXPECT_EQ(MapPointText(Edited(mode)->Origin()), MapPointText(O));
  EXPECT_FLOAT_EQ(Edited(mode)->Rotation(), 1);
  EXPECT_FLOAT_EQ(Edited(mode)->YZoom(), 1.5f);
  EXPECT_FLOAT_EQ(Edited(mode)->XZoom(), 2);
  auto lines = MakeRef<TMapObjects>();
  Ref<IGrfObject> line(new TObjLine());
  QueryInterface<IObjLine>(line)->SetElements(TLines{TDynCoordFArray{Plus(O, 10, 10), Plus(O, 20, 10)}});
  lines->Add(Ref<IMapObject>(line));
  mode->PasteSelect(lines);
  EXPECT_EQ(MapPointText(Edited(mode)->Origin()), MapPointText(line->Origin()));
  EXPECT_FLOAT_EQ(Edited(mode)->Rotation(), 1) << "a line gives only its origin";
  mode->PasteSelect(MakeRef<TMapObjects>());  // an empty clipboard: nothing
  EXPECT_EQ(mode->MemoryCount(), 4);
  EXPECT_EQ(Sound->Beeps, (std::vector<TBeepType>{btDeletePoint, btDeletePoint, btInsertPoint, btInsertPoint}));
}

TEST_F(EditPointTest, OnlyAPlacedPointWithNonZeroZoomsCanBeAcceptedAndItLeavesNoDirectionData) {
  auto fresh = StartNew();
  EXPECT_FALSE(Dispatcher->CanAccept()) << "no centre yet";
  SetSilentMode(true);
  ASSERT_TRUE(Dispatcher->ModeDeactivate(omEditPoint));
  CallBacks.clear();
  auto mode = StartTree();
  EXPECT_TRUE(Dispatcher->CanAccept());
  Edited(mode)->SetXZoom(0);
  EXPECT_FALSE(Dispatcher->CanAccept());
  Edited(mode)->SetXZoom(1);
  mode->FetchGrfObject()->SetAppData("Alter.Y", "737500");
  mode->FetchGrfObject()->SetAppData("Alter.X", "1042500");
  Dispatcher->Accept();
  ASSERT_EQ(CallBacks.size(), 1u);
  EXPECT_TRUE(CallBacks[0].Ok);
  EXPECT_EQ(CallBacks[0].Obj->GetAppData("Alter.Y"), "");
  EXPECT_EQ(CallBacks[0].Obj->GetAppData("Alter.X"), "");
  ASSERT_EQ(App->AcceptedObjects.size(), 1u);
  EXPECT_EQ(App->AcceptedObjects[0]->GetAppData("Alter.Y"), "") << "the application sees the object without it";
}

TEST_F(EditPointTest, PaintingShowsTheDashedOutlineAndGripsOfCornersAndMiddles) {
  auto mode = StartTree();
  auto mc = PaintModes();
  std::vector<TDrawn> outlines;
  for (const auto& d : mc->Of("polygon"))
    if (d.Dash == dsDash) outlines.push_back(d);
  ASSERT_EQ(outlines.size(), 1u);
  EXPECT_EQ(outlines[0].Color, 0xFF2F4F4Fu);
  EXPECT_DOUBLE_EQ(outlines[0].Width.Size, 0.6);
  EXPECT_EQ(outlines[0].Width.Units, muPoint);
  std::vector<std::string> grips;
  for (const auto& d : mc->Of("point"))
    if (d.Type == ptFullRect && d.DX == 0) grips.push_back(MapPointText(d.At));
  const std::vector<std::string> expected = {
      MapPointText(Plus(O, -4, -3)), MapPointText(Plus(O, 0, -3)), MapPointText(Plus(O, 4, -3)),
      MapPointText(Plus(O, 4, 0)),   MapPointText(Plus(O, 4, 3)),  MapPointText(Plus(O, 0, 3)),
      MapPointText(Plus(O, -4, 3)),  MapPointText(Plus(O, -4, 0))};
  EXPECT_EQ(grips, expected);
  EXPECT_EQ(MapPointText(mode->ActiveCoord()), MapPointText(O));
  const TMapRectF r = mode->ActiveRect(0);
  EXPECT_LE(std::min(r.P1.X, r.P2.X), O.X - L() + 1e-6) << "the active rectangle holds the direction point";
}

TEST_F(EditPointTest, APointFindsItsStreetCrossing) {
  auto stn = MakeRef<TStnDouble>();
  EditReg->LayerMgr->Others[ltStn] = stn;
  Ref<IGrfObject> crossing = TreePoint(Plus(O, 50, 40), 3);
  stn->Crossings[12] = crossing;
  stn->Crossings[13] = nullptr;
  struct TCase {
    std::int32_t Store2;
    const char* Message;  // "" : moved
  } cases[] = {
      {12, ""},
      {13, "Objekt křižovatky nenalezen."},
      {14, "Křižovatka uliční sítě neexistuje.<BR>Číslo křižovatky: 14"},
      {0, "Objekt není propojen na uliční síť."},
  };
  SetSilentMode(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Store2);
    auto mode = StartTree();
    Edited(mode)->SetStore2(c.Store2);
    TMessageAnswers answers;
    answers.Push("OK");
    mode->UpdateByStn();
    QApplication::processEvents();
    if (*c.Message) {
      EXPECT_EQ(answers.Texts, (std::vector<std::string>{c.Message}));
      EXPECT_EQ(mode->MemoryCount(), 1);
    } else {
      EXPECT_TRUE(answers.Texts.empty());
      EXPECT_EQ(MapPointText(Edited(mode)->Origin()), MapPointText(crossing->Origin()));
      EXPECT_EQ(mode->UndoCaption(), "korespondence objektu a uliční sítě");
    }
    mode->SetAllowAcceptObject(false);
    mode->Accept();
    ASSERT_TRUE(Dispatcher->ModeDeactivate(omEditPoint));
  }
}

TEST_F(EditPointTest, ANewTreeIsPlacedMovedUndoneAndAcceptedThroughTheDispatcher) {
  auto mode = StartNew();
  mode->SetAllowAcceptObject(true);
  Click(Plus(O, -5, 5));
  PaintModes();
  const TMapCoordF placed = Edited(mode)->Origin();
  Drag(placed, Plus(placed, 6, 0));
  EXPECT_EQ(mode->UndoCaption(), "posunout střed");
  Dispatcher->Undo();
  EXPECT_EQ(MapPointText(Edited(mode)->Origin()), MapPointText(placed));
  Dispatcher->Redo();
  Dispatcher->Accept();
  ASSERT_EQ(CallBacks.size(), 1u);
  EXPECT_TRUE(CallBacks[0].Ok);
  EXPECT_EQ(CallBacks[0].Action, 1);
  EXPECT_NEAR(QueryInterface<IGrfPoint>(CallBacks[0].Obj)->Origin().Y, OnScreen(Plus(placed, 6, 0)).Y, 1e-6);
  EXPECT_EQ(CallBacks[0].Obj->Table().TableName, "applic\\trees");
  EXPECT_EQ(Dispatcher->ActiveMode(), omNone);
}

}  // namespace
}  // namespace korvi::edittest

namespace korvi::edittest {
namespace {

TEST_F(EditPointTest, TheMapWindowShowsTheGripsOfTheEditedPoint) {
  auto mode = StartTree();
  Window->RedrawModes();
  QApplication::processEvents();
  const QImage shown = Window->grab().toImage();
  // Corner 0's grip is a black square; the middle between the grips of side 0-1 is not.
  const QPoint grip = Pixel(Plus(O, -4, -3));
  EXPECT_EQ(shown.pixelColor(grip), QColor(Qt::black));
  EXPECT_EQ(shown.pixelColor(grip + QPoint(1, 1)), QColor(Qt::black)) << "a square, not a dot";
  SetSilentMode(true);
  mode->SetAllowAcceptObject(false);
  mode->Accept();
  ASSERT_TRUE(Dispatcher->ModeDeactivate(omEditPoint));
  QApplication::processEvents();
  EXPECT_NE(Window->grab().toImage().pixelColor(grip), QColor(Qt::black)) << "the grips go with the mode";
}

}  // namespace
}  // namespace korvi::edittest
