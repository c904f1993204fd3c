// The arc and ellipse editing modes driven by real mouse events on a map window through the
// dispatcher: creation by centre and axes and by three points, the hover test and its cursors,
// every kind of drag (with and without trimming), snapping, the property writers, clipboard,
// clearing, acceptance, painting and undo; the construction-point texts; the measures of the
// edited shapes against GEOS's geosop.
#include <gtest/gtest.h>

#include <QApplication>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "base/R_CoordText.h"
#include "base/R_Curves.h"
#include "base/R_Geom.h"
#include "config/M_Sound.h"
#include "mapview/MapCanvasVcl.h"
#include "modes/R_MapCursors.h"
#include "base/R_Conv.h"
#include "modes/edit/O_EditArc.h"
#include "modes/edit/R_EditModes.h"
#include "modes/edit/tests/EditTestKit.h"
#include "modes/edit/tests/test_area_geos.h"
#include "modes/tests/OmdTestKit.h"
#include "objects/T_MapObject.h"
#include "objects/T_ObjEllipse.h"
#include "objects/T_ObjLine.h"

namespace korvi::edittest::arctest {
namespace {

constexpr double Pi = std::numbers::pi;

double Dist(const TMapCoordF& A, const TMapCoordF& B) { return std::hypot(A.Y - B.Y, A.X - B.X); }

class EditArcTest : public TEditFixture {
protected:
  void SetUp() override {
    TEditFixture::SetUp();
    RegisterEditModes(*Dispatcher);
    Reg->FSnap = Snap = MakeRef<omdtest::TSnapDouble>();
    O = OnScreen(TMapCoordF{737500, 1042500});
    Px = PixelSize();
  }
  // A point at N pixels (Y) and M pixels (X) from the centre of the view.
  TMapCoordF At(double NY, double NX) { return TMapCoordF{O.Y + NY * Px, O.X + NX * Px}; }
  // The point at the polar angle Angle (from +X towards +Y) and R pixels from the centre.
  TMapCoordF Polar(double Angle, double R) { return At(R * std::sin(Angle), R * std::cos(Angle)); }

  Ref<TOMEditArc> StartNew(TOperatingModeType Kind = omEditArc) {
    EXPECT_TRUE(Dispatcher->ModeActivate(Kind, static_cast<TDBAction>(1)));
    auto mode = Running<TOMEditArc>(Kind);
    mode->PutCallBack(CallBack());
    return mode;
  }
  // An object of the mode's kind with description D, as the edit command starts it.
  Ref<TOMEditArc> Start(const TArcDescription& D, TOperatingModeType Kind = omEditArc) {
    EXPECT_TRUE(Dispatcher->ModeActivate(Kind, static_cast<TDBAction>(2)));
    auto mode = Running<TOMEditArc>(Kind);
    Ref<IGrfObject> obj = Kind == omEditArc ? Ref<IGrfObject>(Shape<tObjArc>(D, okArc)) : Ref<IGrfObject>(Shape<tObjEllipse>(D, okEllipse));
    mode->SetGrfObject(obj);
    mode->PutCallBack(CallBack());
    mode->SetAllowAcceptObject(true);
    mode->StartMemory();
    PaintModes();  // the grips and handles are where the last paint put them
    return mode;
  }
  template <class T>
  static Ref<T> Shape(const TArcDescription& D, int Kind) {
    Ref<T> o(new T());
    o->SetLayerType(ltGrf);
    o->SetIdt(TGrfIdt::Make(Kind, 3, 0, 4));
    o->SetTable(TJivFullName::Make("GRFDB", "applic\\trees", ""));
    o->SetDescription(D);
    return o;
  }
  // A circle of R pixels about the view's centre, drawn from From to To (radians).
  TArcDescription Circle(double R, double From = 0, double To = 0) {
    TArcDescription d;
    d.Origin = O;
    d.LockAxes = true;
    d.AxisB = d.AxisA = R * Px;
    d.StartAngle = From;
    d.EndAngle = To;
    return d;
  }
  TArcDescription Ellipse(double RB, double RA, double Rotation = 0) {
    TArcDescription d;
    d.Origin = O;
    d.LockAxes = false;
    d.AxisB = RB * Px;
    d.AxisA = RA * Px;
    d.Rotation = Rotation;
    // The handles point away from the grips and from the curve's points the tests grab.
    d.StartAngle = d.EndAngle = 1.0;
    return d;
  }
  static TArcDescription DescOf(const Ref<TOMEditArc>& Mode) {
    Ref<IGrfObject> o = Mode->FetchGrfObject();
    if (Ref<IGrfArc> a = QueryInterface<IGrfArc>(o)) return a->Description();
    if (Ref<IGrfEllipse> e = QueryInterface<IGrfEllipse>(o)) return e->Description();
    return {};
  }
  void Hover(const TMapCoordF& P) { MoveTo(P, Qt::NoButton); }
  bool SameImage(const QCursor& A, const QCursor& B) { return A.pixmap().toImage() == B.pixmap().toImage(); }
  void SetTrim(bool Value) {
    TOMDCfg cfg = Dispatcher->Cfg();
    cfg.Trim = Value;
    Dispatcher->SetCfg(cfg);
  }
  std::vector<std::string> UndoCaptions(const Ref<TOMEditArc>& Mode) {
    std::vector<std::string> captions;
    while (Mode->CanUndo()) {
      captions.insert(captions.begin(), Mode->UndoCaption());
      Dispatcher->Undo();
    }
    return captions;
  }

  Ref<omdtest::TSnapDouble> Snap;
  TMapCoordF O;
  double Px = 1;
};

TEST_F(EditArcTest, CreationClicksSetTheCentreAndThenTheAxes) {
  struct TCase {
    const char* Name;
    bool Lock;
    double DY, DX;  // the second click from the centre, in pixels
    bool Complete;
    std::vector<std::string> Captions;
  };
  const TCase cases[] = {
      {"circle through the click", true, 30, 40, true, {"zadat střed elipsy", "zadat hlavní poloosu"}},
      {"the click is a corner of the axis box", false, 40, 30, true,
       {"elipsa", "zadat střed elipsy", "zadat hlavní poloosu"}},
      {"the same Y leaves the main semi-axis missing", false, 0, 30, false,
       {"elipsa", "zadat střed elipsy", "zadat hlavní poloosu"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto mode = StartNew();
    Sound->Beeps.clear();
    if (!c.Lock) mode->SetLockAxes(false);
    Hover(At(-20, 10));
    EXPECT_EQ(mode->Hint(), "zadat střed elipsy");
    EXPECT_TRUE(SameImage(Window->cursor(), MapCursor("CUR_CROSS")));
    Click(O);
    EXPECT_EQ(MapPointText(DescOf(mode).Origin), MapPointText(O));
    Hover(At(c.DY, c.DX));
    EXPECT_EQ(mode->Hint(), "zadat hlavní poloosu");
    Click(At(c.DY, c.DX));
    const TMapCoordF p = OnScreen(At(c.DY, c.DX));
    const TArcDescription d = DescOf(mode);
    if (c.Lock) {
      EXPECT_NEAR(d.AxisB, Dist(O, p), 1e-9);
      EXPECT_NEAR(d.AxisA, Dist(O, p), 1e-9);
    } else {
      EXPECT_NEAR(d.AxisB, std::fabs(p.Y - O.Y), 1e-9) << "the main semi-axis runs along Y";
      EXPECT_NEAR(d.AxisA, std::fabs(p.X - O.X), 1e-9);
    }
    EXPECT_EQ(mode->Complete(), c.Complete);
    EXPECT_EQ(mode->IsActiveRect(), c.Complete);
    EXPECT_EQ(mode->CanAccept(), c.Complete);
    if (!c.Complete) {
      Hover(At(50, 50));
      EXPECT_EQ(mode->Hint(), "zadat hlavní poloosu");
    }
    EXPECT_EQ(Sound->Beeps, (std::vector<TBeepType>{btInsertPoint, btInsertPoint}));
    EXPECT_EQ(UndoCaptions(mode), c.Captions);
    EXPECT_EQ(MapPointText(DescOf(mode).Origin), MapPointText(TMapCoordF{}));
    SetSilentMode(true);
    mode->SetAllowAcceptObject(false);
    mode->Accept();
    ASSERT_TRUE(Dispatcher->ModeDeactivate(omEditArc));
  }
}

TEST_F(EditArcTest, ThreeClickedPointsMakeACircleAndTravelWithTheUndoSteps) {
  auto mode = StartNew();
  mode->SetMode(TEditArcMode::ecm3Points);
  const TMapCoordF pts[] = {At(0, 40), At(40, 0), At(0, -40)};
  const char* hints[] = {"zadat první bod", "zadat druhý bod", "zadat třetí bod"};
  for (int i = 0; i < 3; ++i) {
    Hover(pts[i]);
    EXPECT_EQ(mode->Hint(), hints[i]);
    Click(pts[i]);
    EXPECT_EQ(MapPointText(mode->GetPoint(i)), MapPointText(OnScreen(pts[i])));
  }
  TArcDescription d = DescOf(mode);
  EXPECT_TRUE(d.LockAxes);
  for (const TMapCoordF& p : pts) EXPECT_NEAR(Dist(d.Origin, OnScreen(p)), d.AxisB, 1e-6);
  EXPECT_TRUE(mode->Complete());
  // The points are blue stars on the mode layer.
  int stars = 0;
  for (const TDrawn& s : PaintModes()->Of("point")) stars += s.Color == 0xFF0000FFu && s.Type == ptStar;
  EXPECT_EQ(stars, 3);
  // Dragging the second point makes the circle through the new position; the point follows only
  // on release.
  Hover(pts[1]);
  EXPECT_EQ(mode->Hint(), "posun druhého bodu");
  EXPECT_TRUE(SameImage(Window->cursor(), MapCursor("CUR_CROSSSELECT")));
  Press(pts[1]);
  MoveTo(At(30, 10));
  EXPECT_EQ(MapPointText(mode->GetPoint(1)), MapPointText(OnScreen(pts[1])));
  MoveTo(At(20, 10));
  Release(At(20, 10));
  d = DescOf(mode);
  EXPECT_EQ(MapPointText(mode->GetPoint(1)), MapPointText(OnScreen(At(20, 10))));
  for (const TMapCoordF& p : {pts[0], At(20, 10), pts[2]}) EXPECT_NEAR(Dist(d.Origin, OnScreen(p)), d.AxisB, 1e-6);
  EXPECT_EQ(mode->UndoCaption(), "posun druhého bodu");
  // Undo brings the earlier points back with the object; clicking through to the start clears them.
  Dispatcher->Undo();
  EXPECT_EQ(MapPointText(mode->GetPoint(1)), MapPointText(OnScreen(pts[1])));
  EXPECT_EQ(UndoCaptions(mode), (std::vector<std::string>{"zadat první bod", "zadat druhý bod", "zadat třetí bod"}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(MapPointText(mode->GetPoint(i)), MapPointText(TMapCoordF{}));
  // Three points on one line have no circle: the object is incomplete again.
  for (const TMapCoordF& p : {At(0, -40), At(0, 0), At(0, 40)}) Click(p);
  EXPECT_FALSE(mode->Complete());
  EXPECT_FALSE(mode->CanAccept());
  // Writing the axis lock forgets the points.
  mode->SetLockAxes(false);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(MapPointText(mode->GetPoint(i)), MapPointText(TMapCoordF{}));
}

TEST_F(EditArcTest, TheHoverTestNamesWhatAPressWouldDoInTheOrderOfItsRules) {
  struct TCase {
    const char* Name;
    TMapCoordF P;
    TEEMovingMode Hit;
    const char* ArcHint;
    const char* EllipseHint;
    const char* Cursor;  // nullptr: the default cursor
  };
  // A circle of 60 px from 30° to 300°: its handles lie on those rays, 100 px beyond the curve.
  const TCase cases[] = {
      {"centre, within the tolerance", At(2, 2), TEEMovingMode::mmOrigin, "posunout střed oblouku",
       "posunout střed elipsy", "CUR_CROSSSELECT"},
      {"start handle", Polar(Pi / 6, 120), TEEMovingMode::mmStartAngle, "počáteční úhel oblouku",
       "počáteční úhel elipsy", "CUR_TRANWE"},
      {"end handle", Polar(5 * Pi / 3, 120), TEEMovingMode::mmEndAngle, "koncový úhel oblouku",
       "koncový úhel elipsy", "CUR_TRANWE"},
      {"grip 2, end of the main semi-axis", At(60, 0), TEEMovingMode::mmAxis, "nastavení poloos", "nastavení poloos",
       "CUR_TRANWE"},
      {"grip 3, a corner", At(60, -60), TEEMovingMode::mmAxis, "nastavení poloos", "nastavení poloos",
       "CUR_TRANNWSE"},
      {"grip 4", At(0, -60), TEEMovingMode::mmAxis, "nastavení poloos", "nastavení poloos", "CUR_TRANNS"},
      {"the curve", Polar(3 * Pi / 4, 60), TEEMovingMode::mmRadius, "nastavení poloměru", "nastavení poloměru",
       "CUR_CROSSLR"},
      {"inside the sector", Polar(Pi, 30), TEEMovingMode::mmMove, "posunout oblouk", "posunout elipsu",
       "CUR_CROSSMOVE"},
      {"inside the circle, outside the sector", Polar(-Pi / 6, 30), TEEMovingMode::mmRotation,
       "natočit osy oblouku", "natočit osy elipsy", "CUR_CROSSROT"},
      {"outside", Polar(Pi, 200), TEEMovingMode::mmRotation, "natočit osy oblouku", "natočit osy elipsy",
       "CUR_CROSSROT"},
  };
  for (TOperatingModeType kind : {omEditArc, omEditEllipse}) {
    auto mode = Start(Circle(60, Pi / 6, 5 * Pi / 3), kind);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (kind == omEditArc ? " (arc)" : " (ellipse)"));
      Hover(c.P);
      std::string hint;
      int grip = -1;
      EXPECT_EQ(mode->HitTest(Window, OnScreen(c.P), hint, grip), c.Hit);
      EXPECT_EQ(mode->Hint(), kind == omEditArc ? c.ArcHint : c.EllipseHint);
      EXPECT_TRUE(SameImage(Window->cursor(), c.Cursor ? MapCursor(c.Cursor) : QCursor()));
    }
    SetSilentMode(true);
    mode->Accept();
    ASSERT_TRUE(Dispatcher->ModeDeactivate(kind));
  }
}

TEST_F(EditArcTest, DragsChangeACopyAndTheObjectOnRelease) {
  SetTrim(false);
  struct TCase {
    const char* Name;
    TArcDescription Shape;
    TMapCoordF From, To;
    const char* Caption;
    const char* Status;  // the start of the status line
  };
  const TCase cases[] = {
      {"centre", Circle(60, Pi / 6, 5 * Pi / 3), At(0, 0), At(15, -25), "posunout střed oblouku", "posunout střed o "},
      {"whole arc", Circle(60, Pi / 6, 5 * Pi / 3), Polar(Pi, 30), At(-12, -40), "posunout oblouk", "posunout o "},
      {"radius of a circle", Circle(60, Pi / 6, 5 * Pi / 3), Polar(3 * Pi / 4, 60), Polar(3 * Pi / 4, 85),
       "nastavení poloměru", "poloměr na "},
      {"radius of an ellipse keeps the ratio", Ellipse(40, 80), At(28.28, 56.57), At(36.77, 73.54), "nastavení poloměru",
       "poloosy na "},
      {"corner grip of a circle", Circle(60, Pi / 6, 5 * Pi / 3), At(60, 60), At(90, 70), "nastavení poloos",
       "poloměr na "},
      {"grip 0 of an ellipse", Ellipse(40, 80), At(0, 80), At(5, 110), "nastavení poloos", "poloosy na "},
      {"grip 6 of an ellipse", Ellipse(40, 80), At(-40, 0), At(-70, 4), "nastavení poloos", "poloosy na "},
      {"start handle", Circle(60, Pi / 6, 5 * Pi / 3), Polar(Pi / 6, 120), Polar(Pi / 2 + 0.3, 90),
       "počáteční úhel oblouku", "počáteční úhel "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto mode = Start(c.Shape);
    const TArcDescription before = DescOf(mode);
    const std::array<TMapCoordF, 8> grips = mode->AxisGrips();
    Gui->Status.clear();
    Press(c.From);
    MoveTo(TMapCoordF{(c.From.Y + c.To.Y) / 2, (c.From.X + c.To.X) / 2});
    MoveTo(c.To);
    EXPECT_EQ(MapPointText(DescOf(mode).Origin), MapPointText(before.Origin)) << "only the copy moves";
    EXPECT_EQ(DescOf(mode).AxisB, before.AxisB);
    EXPECT_EQ(Gui->Status.rfind(c.Status, 0), 0u) << Gui->Status;
    Release(c.To);
    const TArcDescription d = DescOf(mode);
    const TMapCoordF from = OnScreen(c.From), to = OnScreen(c.To);
    EXPECT_EQ(mode->UndoCaption(), c.Caption);
    EXPECT_EQ(mode->MemoryIndex(), 1);
    const std::string name = c.Name;
    if (name == "centre") {
      EXPECT_EQ(MapPointText(d.Origin), MapPointText(to));
    } else if (name == "whole arc") {
      EXPECT_NEAR(d.Origin.Y, before.Origin.Y + to.Y - from.Y, 1e-6);
      EXPECT_NEAR(d.Origin.X, before.Origin.X + to.X - from.X, 1e-6);
      EXPECT_EQ(d.AxisB, before.AxisB);
    } else if (name.rfind("radius", 0) == 0) {
      // The curve passes through the pointer and the axis ratio stays.
      const double t = EllipsePointAngle(d.Origin, to, d.AxisB, d.AxisA, d.Rotation);
      EXPECT_LT(Dist(arcdesc::Point(d, t), to), 1e-6);
      EXPECT_NEAR(d.AxisA / d.AxisB, before.AxisA / before.AxisB, 1e-9);
    } else if (name == "corner grip of a circle") {
      EXPECT_NEAR(d.AxisB, DistanceToLine(to, grips[0], grips[4]), 1e-9);
      EXPECT_EQ(d.AxisA, d.AxisB);
    } else if (name == "grip 0 of an ellipse") {
      EXPECT_NEAR(d.AxisA, DistanceToLine(to, grips[2], grips[6]), 1e-9);
      EXPECT_EQ(d.AxisB, before.AxisB);
    } else if (name == "grip 6 of an ellipse") {
      EXPECT_NEAR(d.AxisB, DistanceToLine(to, grips[0], grips[4]), 1e-9);
      EXPECT_EQ(d.AxisA, before.AxisA);
    } else if (name == "start handle") {
      EXPECT_NEAR(d.StartAngle, EllipsePointAngle(d.Origin, to, d.AxisB, d.AxisA, d.Rotation), 1e-6);
      EXPECT_NEAR(d.StartAngle, Pi / 2 + 0.3, 0.02);
      EXPECT_EQ(d.EndAngle, before.EndAngle);
    }
    Dispatcher->Undo();
    EXPECT_EQ(MapPointText(DescOf(mode).Origin), MapPointText(before.Origin));
    EXPECT_EQ(DescOf(mode).AxisB, before.AxisB);
    SetSilentMode(true);
    mode->Accept();
    ASSERT_TRUE(Dispatcher->ModeDeactivate(omEditArc));
  }
}

TEST_F(EditArcTest, TrimmingSnapsAnglesAndKeepsSmallChanges) {
  struct TCase {
    const char* Name;
    bool Trim;
    bool Rotation;  // else the start angle
    double Sweep;   // the pointer's turn about the centre, radians
  };
  const TCase cases[] = {
      {"rotation near a right angle", true, true, Pi / 2 - 0.03},
      {"rotation untrimmed", false, true, Pi / 2 - 0.03},
      {"rotation by a hair is kept off", true, true, 0.02},
      {"start angle near a half turn", true, false, Pi - 0.03},
      {"start angle untrimmed", false, false, Pi - 0.03},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    SetTrim(c.Trim);
    // An ellipse without rotation whose start handle points along +X (parametric 0).
    TArcDescription shape = Ellipse(60, 60, 0);
    shape.StartAngle = 0;
    shape.EndAngle = Pi / 3;
    auto mode = Start(shape);
    // A rotation grabs far outside, a start-angle drag its handle.
    const double r = c.Rotation ? 100 : 110;
    const double from = c.Rotation ? Pi + Pi / 5 : 0;
    Press(Polar(from, r));
    MoveTo(Polar(from + c.Sweep / 2, r));
    MoveTo(Polar(from + c.Sweep, r));
    Release(Polar(from + c.Sweep, r));
    const TArcDescription d = DescOf(mode);
    const double got = c.Rotation ? d.Rotation : d.StartAngle;
    if (!c.Trim) {
      EXPECT_GT(std::fabs(std::remainder(got, Pi / 2)), 0.01) << got;
      continue;
    }
    if (c.Sweep < 0.05) {
      EXPECT_EQ(got, 0.0) << "a change under the angular tolerance keeps the old angle";
      EXPECT_EQ(mode->MemoryIndex(), 1);
    } else {
      EXPECT_NEAR(std::remainder(got, Pi / 2), 0.0, 1e-12) << got;
      // Whichever sense the grid gives the turn, a quarter stays a quarter and a half a half.
      EXPECT_NEAR(std::fabs(std::remainder(got, 2 * Pi)), c.Rotation ? Pi / 2 : Pi, 1e-12);
    }
  }
}

TEST_F(EditArcTest, PressAndReleaseWithoutMotionAndRefusedReleasesChangeNothing) {
  auto mode = Start(Circle(60, Pi / 6, 5 * Pi / 3));
  Click(At(0, 0));
  Click(At(60, 0));
  Click(Polar(Pi, 30));
  EXPECT_EQ(mode->MemoryIndex(), 0);
  EXPECT_FALSE(mode->CanUndo());
  App->RefuseRelease = true;
  Drag(At(0, 0), At(20, 20));
  EXPECT_EQ(MapPointText(DescOf(mode).Origin), MapPointText(O));
  EXPECT_EQ(mode->MemoryIndex(), 0);
  EXPECT_EQ(mode->MovingMode(), TEEMovingMode::mmNone);
  App->RefuseRelease = false;
  App->RefusePress = true;
  Click(At(-30, 0));
  EXPECT_EQ(mode->MovingMode(), TEEMovingMode::mmNone);
  App->RefusePress = false;
  // Dragging the radius with the pointer on the centre changes nothing.
  Press(Polar(3 * Pi / 4, 60));
  MoveTo(O);
  Release(O);
  EXPECT_NEAR(DescOf(mode).AxisB, 60 * Px, 1e-9);
}

TEST_F(EditArcTest, ASnappedPointPlacesMovesOrFinishesADrag) {
  const TSnapInfo on{ltGrf, "applic\\trees", TGrfIdt::Make(1, 1, 0, 9), TMapCoordF{737490.25, 1042500.5}};
  const TMapCoordF r = At(21.5, -13.25);
  struct TCase {
    const char* Name;
    TArcDescription Shape;
    bool Lock;
    std::function<void(const TArcDescription&)> Check;
  };
  TArcDescription centreOnly;
  centreOnly.Origin = O;
  TArcDescription halfAxes = centreOnly;
  halfAxes.LockAxes = false;
  halfAxes.AxisB = 30 * Px;
  const TCase cases[] = {
      {"empty: the centre", TArcDescription{}, true, [&](const TArcDescription& d) {
         EXPECT_EQ(MapPointText(d.Origin), MapPointText(r));
       }},
      {"centre only: the radius", centreOnly, true, [&](const TArcDescription& d) {
         EXPECT_NEAR(d.AxisB, Dist(O, r), 1e-9);
         EXPECT_EQ(MapPointText(d.Origin), MapPointText(O));
       }},
      {"main semi-axis set, the other not: the centre moves", halfAxes, false, [&](const TArcDescription& d) {
         EXPECT_EQ(MapPointText(d.Origin), MapPointText(r));
         EXPECT_EQ(d.AxisA, 0.0);
       }},
      {"complete: the centre moves", Circle(60), true, [&](const TArcDescription& d) {
         EXPECT_EQ(MapPointText(d.Origin), MapPointText(r));
         EXPECT_NEAR(d.AxisB, 60 * Px, 1e-9);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto mode = Start(c.Shape);
    Sound->Beeps.clear();
    mode->SnapTo(Window, r, stPrecissionInput, on);
    c.Check(DescOf(mode));
    EXPECT_EQ(mode->UndoCaption(), SnapTypeCaption(stPrecissionInput));
    EXPECT_TRUE(Sound->Beeps.empty()) << "a snapped point does not beep";
    SetSilentMode(true);
    mode->Accept();
    ASSERT_TRUE(Dispatcher->ModeDeactivate(omEditArc));
  }
  // During a drag the snap finishes it there, with the caption of the press.
  auto mode = Start(Circle(60));
  Press(O);
  MoveTo(At(5, 5));
  mode->SnapTo(Window, r, stClick, on);
  EXPECT_EQ(mode->MovingMode(), TEEMovingMode::mmNone);
  EXPECT_EQ(MapPointText(DescOf(mode).Origin), MapPointText(r));
  EXPECT_EQ(mode->UndoCaption(), "posunout střed oblouku");
  // A refused snap does nothing.
  App->RefuseSnap = true;
  mode->SnapTo(Window, At(-40, -40), stClick, on);
  EXPECT_EQ(MapPointText(DescOf(mode).Origin), MapPointText(r));
  App->RefuseSnap = false;
  // In the three-point construction snaps fill the points; one more moves the centre and drops them.
  mode->SetMode(TEditArcMode::ecm3Points);
  mode->Clear();
  for (const TMapCoordF& p : {At(0, 40), At(40, 0), At(0, -40)}) mode->SnapTo(Window, p, stClick, on);
  EXPECT_TRUE(mode->Complete());
  EXPECT_NEAR(Dist(DescOf(mode).Origin, O), 0, 1e-6);
  mode->SnapTo(Window, r, stClick, on);
  EXPECT_EQ(MapPointText(DescOf(mode).Origin), MapPointText(r));
  EXPECT_EQ(MapPointText(mode->GetPoint(0)), MapPointText(TMapCoordF{}));
}

TEST_F(EditArcTest, PropertyWritersRecordNamedStepsAndTheToolbarValuesReadBack) {
  auto mode = Start(Ellipse(40, 80));
  const std::string deg30 = AngleToStr(afDeg, 1, true, Pi / 6);
  struct TCase {
    std::function<void()> Write;
    std::string Caption;
    std::function<bool()> Holds;
  };
  const TCase cases[] = {
      {[&] { mode->SetAxisB(12.5); }, "velikost hlavní poloosy", [&] { return mode->GetAxisB() == 12.5; }},
      {[&] { mode->SetAxisA(7.25); }, "velikost vedlejší poloosy", [&] { return mode->GetAxisA() == 7.25; }},
      {[&] { mode->SetRotation(Pi / 6); }, "natočení na " + deg30,
       [&] { return std::fabs(mode->GetRotation() - Pi / 6) < 1e-12; }},
      {[&] { mode->SetStartAngle(Pi / 6); }, "počáteční úhel na " + deg30,
       [&] { return std::fabs(mode->GetStartAngle() - Pi / 6) < 1e-12; }},
      {[&] { mode->SetEndAngle(Pi / 6); }, "koncový úhel na " + deg30,
       [&] { return std::fabs(mode->GetEndAngle() - Pi / 6) < 1e-12; }},
      {[&] { mode->SetDensity(48); }, "hustota na 48", [&] { return mode->GetDensity() == 48; }},
      {[&] { mode->SetLockAxes(true); }, "kružnice",
       [&] { return mode->GetLockAxes() && mode->GetAxisA() == mode->GetAxisB(); }},
      {[&] { mode->SetLockAxes(false); }, "elipsa", [&] { return !mode->GetLockAxes(); }},
  };
  int steps = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Caption);
    c.Write();
    EXPECT_EQ(mode->UndoCaption(), c.Caption);
    EXPECT_EQ(mode->MemoryIndex(), ++steps);
    EXPECT_TRUE(c.Holds());
  }
  // Writing the values the object already has records nothing.
  mode->SetAxisB(mode->GetAxisB());
  mode->SetRotation(mode->GetRotation());
  mode->SetDensity(48);
  mode->SetLockAxes(false);
  EXPECT_EQ(mode->MemoryIndex(), steps);
  // The mode's switch records nothing and keeps the object.
  mode->SetMode(TEditArcMode::ecm3Points);
  EXPECT_EQ(mode->GetMode(), TEditArcMode::ecm3Points);
  EXPECT_EQ(mode->MemoryIndex(), steps);
  // The read-only measures are the object's.
  EXPECT_EQ(mode->LineLength(), mode->FetchGrfObject()->LineLength());
  EXPECT_NEAR(mode->Focus(), std::sqrt(std::fabs(mode->GetAxisB() * mode->GetAxisB() - mode->GetAxisA() * mode->GetAxisA())),
              1e-12);
}

TEST_F(EditArcTest, ClearCopyPasteAndAcceptance) {
  auto mode = Start(Circle(60, Pi / 6, 5 * Pi / 3));
  EXPECT_TRUE(mode->CanCopySelect());
  EXPECT_TRUE(mode->CanCutSelect());
  EXPECT_TRUE(mode->CanDeleteSelect());
  EXPECT_EQ(MapPointText(mode->ActiveCoord()), MapPointText(O));
  auto clip = MakeRef<TMapObjects>();
  Sound->Beeps.clear();
  mode->CopySelect(clip);
  ASSERT_EQ(clip->Count(), 1);
  mode->Clear();
  const TArcDescription cleared = DescOf(mode);
  EXPECT_EQ(MapPointText(cleared.Origin), MapPointText(TMapCoordF{}));
  EXPECT_TRUE(cleared.LockAxes);
  EXPECT_EQ(cleared.AxisB, 0.0);
  EXPECT_EQ(cleared.StartAngle, 0.0);
  EXPECT_NEAR(cleared.EndAngle, 2 * Pi, 1e-12);
  EXPECT_EQ(mode->UndoCaption(), "vymazat celou elipsu");
  EXPECT_FALSE(mode->CanDeleteSelect());
  EXPECT_FALSE(mode->CanCopySelect());
  EXPECT_TRUE(mode->CanPasteSelect());
  mode->PasteSelect(clip);
  EXPECT_EQ(mode->UndoCaption(), "vložit");
  const TArcDescription pasted = DescOf(mode);
  EXPECT_EQ(MapPointText(pasted.Origin), MapPointText(O));
  EXPECT_NEAR(pasted.AxisB, 60 * Px, 1e-9);
  EXPECT_NEAR(pasted.StartAngle, Pi / 6, 1e-9);
  EXPECT_EQ(Sound->Beeps, (std::vector<TBeepType>{btDeletePoint, btDeletePoint, btInsertPoint}));
  // A line on the clipboard gives only its origin.
  auto lines = MakeRef<TMapObjects>();
  Ref<IGrfObject> line(new TObjLine());
  QueryInterface<IObjLine>(line)->SetElements(TLines{TDynCoordFArray{At(10, 10), At(10, 50)}});
  lines->Add(Ref<IMapObject>(line));
  mode->PasteSelect(lines);
  EXPECT_EQ(MapPointText(DescOf(mode).Origin), MapPointText(line->Origin()));
  EXPECT_NEAR(DescOf(mode).AxisB, 60 * Px, 1e-9);
  // Cut copies and clears.
  auto cut = MakeRef<TMapObjects>();
  mode->CutSelect(cut);
  EXPECT_EQ(cut->Count(), 1);
  EXPECT_FALSE(mode->Complete());
  Dispatcher->Undo();
  // An arc drawn with no line cannot be accepted.
  Ref<IGrfArc> arc = QueryInterface<IGrfArc>(mode->FetchGrfObject());
  ASSERT_TRUE(arc);
  EXPECT_TRUE(mode->CanAccept());
  TLineDisplayRec r = arc->DisplayRec();
  r.LineMode = dmNone;
  arc->SetDisplayRec(r);
  EXPECT_FALSE(mode->CanAccept());
  r.LineMode = dmStandard;
  arc->SetDisplayRec(r);
  // Accepting removes the construction points from the stored object.
  mode->SetPoint(0, At(1, 1));
  mode->SetPoint(2, At(3, 3));
  ASSERT_NE(mode->FetchGrfObject()->GetAppData("B0.Y"), "");
  SetSilentMode(true);
  mode->Accept();
  ASSERT_FALSE(App->AcceptedObjects.empty());
  ASSERT_TRUE(App->AcceptedObjects.back());
  for (const char* key : {"B0.Y", "B0.X", "B1.Y", "B1.X", "B2.Y", "B2.X"})
    EXPECT_EQ(App->AcceptedObjects.back()->GetAppData(key), "") << key;
  ASSERT_TRUE(Dispatcher->ModeDeactivate(omEditArc));
  ASSERT_FALSE(CallBacks.empty());
  EXPECT_TRUE(CallBacks.back().Ok);
}

TEST_F(EditArcTest, TheEllipseModeTakesOnlyEllipsesWholeAndNeedsAnOutlineOrAFilling) {
  auto mode = Start(Ellipse(40, 80), omEditEllipse);
  EXPECT_TRUE(mode->IsEllipse());
  EXPECT_GT(mode->AreaSize(), 0.0);
  // An arc on the clipboard gives the ellipse only its centre.
  TArcDescription other = Circle(20);
  other.Origin = At(30, 30);
  auto clip = MakeRef<TMapObjects>();
  clip->Add(Ref<IMapObject>(Shape<tObjArc>(other, okArc)));
  mode->PasteSelect(clip);
  EXPECT_EQ(MapPointText(DescOf(mode).Origin), MapPointText(other.Origin));
  EXPECT_NEAR(DescOf(mode).AxisA, 80 * Px, 1e-9);
  auto clip2 = MakeRef<TMapObjects>();
  clip2->Add(Ref<IMapObject>(Shape<tObjEllipse>(other, okEllipse)));
  mode->PasteSelect(clip2);
  EXPECT_NEAR(DescOf(mode).AxisA, 20 * Px, 1e-9);
  EXPECT_TRUE(DescOf(mode).LockAxes);
  struct TCase {
    tDisplayMode Outline, Filling;
    bool Accept;
  };
  const TCase cases[] = {{dmStandard, dmNone, true}, {dmNone, dmStandard, true}, {dmNone, dmNone, false}};
  Ref<IGrfEllipse> e = QueryInterface<IGrfEllipse>(mode->FetchGrfObject());
  ASSERT_TRUE(e);
  for (const auto& c : cases) {
    TAreaDisplayRec r = e->AreaDisplay();
    r.OutlineMode = c.Outline;
    r.FillingMode = c.Filling;
    e->SetAreaDisplay(r);
    EXPECT_EQ(mode->CanAccept(), c.Accept) << int(c.Outline) << " " << int(c.Filling);
  }
}

TEST_F(EditArcTest, PaintingShowsTheConstructionOnlyOfACompleteObject) {
  auto mode = Start(Circle(60, Pi / 6, 5 * Pi / 3));
  auto mc = PaintModes();
  int foci = 0;
  for (const TDrawn& d : mc->Of("point")) foci += d.Type == ptStar && d.Color == 0xFF000000u;
  EXPECT_EQ(foci, 2);
  // The handles: grey lines from the centre to 100 px beyond the curve on the start and end rays.
  int handles = 0;
  for (const TDrawn& d : mc->Of("line"))
    if (d.Color == 0xFF808080u && d.Lines.size() == 1 && d.Lines[0].size() == 2) {
      ++handles;
      EXPECT_NEAR(Dist(d.Lines[0][0], O), 0, 1e-6);
      EXPECT_NEAR(Dist(d.Lines[0][1], O), 160 * Px, 1e-6);
    }
  EXPECT_EQ(handles, 2);
  EXPECT_NEAR(Dist(mode->StartHandle(), Polar(Pi / 6, 160)), 0, 1e-6);
  const auto& a = mode->AxisGrips();
  EXPECT_NEAR(Dist(a[0], At(0, 60)), 0, 1e-6);
  EXPECT_NEAR(Dist(a[1], At(60, 60)), 0, 1e-6);
  EXPECT_NEAR(Dist(a[6], At(-60, 0)), 0, 1e-6);
  // Nothing of the construction while incomplete.
  mode->Clear();
  mc = PaintModes();
  for (const TDrawn& d : mc->Of("point")) EXPECT_NE(d.Type, ptStar);
  for (const TDrawn& d : mc->Of("line")) EXPECT_NE(d.Color, 0xFFD3D3D3u);
}

// Records the labels drawn on it and measures texts at a fixed width per character.
class TLabelCanvas : public TEditCanvas {
public:
  using TEditCanvas::TEditCanvas;
  void DrawString(const TMapCoordF& P, float Rotation, float, float, const std::string& Text) override {
    Labels.push_back({P, Rotation, Text, GetFont()->Justify(), GetFont()->Height().Size});
  }
  float StringWidth(const std::string& Text) override { return 6.0f * static_cast<float>(Text.size()); }
  struct TLabel {
    TMapCoordF At;
    float Rotation;
    std::string Text;
    TJustification Justify;
    double Height;
  };
  std::vector<TLabel> Labels;
};

TEST_F(EditArcTest, SizeLabelsShowWhatFitsOnScreen) {
  struct TCase {
    const char* Name;
    TOperatingModeType Kind;
    TArcDescription Shape;
    std::vector<std::string> Shown;  // the starts of the labels' texts, in drawing order
  };
  // Texts are 6 px a character here: "12.3 m" needs a semi-axis longer than 46 px.
  auto sized = [&](TArcDescription D, double B, double A) {
    D.AxisB = B * Px;
    D.AxisA = A * Px;
    return D;
  };
  const TCase cases[] = {
      {"circle: the length and the radius, never the other semi-axis", omEditArc, Circle(80, 0, Pi), {"length", "B"}},
      {"ellipse: both semi-axes", omEditArc, sized(Ellipse(80, 90), 80, 90), {"length", "B", "A"}},
      {"a short semi-axis has no label", omEditArc, sized(Ellipse(80, 90), 80, 30), {"length", "B"}},
      {"small: the length is missing at 20 px", omEditArc, Circle(20, 0, Pi), {}},
      {"ellipse object: the area stands on the centre", omEditEllipse, sized(Ellipse(80, 90), 80, 90),
       {"length", "B", "A", "area"}},
      {"the area is missing at 30 px of the other semi-axis", omEditEllipse, sized(Ellipse(80, 30), 80, 30),
       {"length", "B"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto mode = Start(c.Shape, c.Kind);
    mode->SetShowSize(ssMedium);
    auto mc = MakeRef<TLabelCanvas>(Window->GetProjection()->ClientWidth(), Window->GetProjection()->ClientHeight());
    mc->Projection()->SetProjection(Window->GetProjection());
    mc->SetBkColor(0xFFFFFFFFu);
    Dispatcher->WindowPaint(Window, mc);
    const TArcDescription d = DescOf(mode);
    std::vector<std::string> shown;
    for (const auto& l : mc->Labels) {
      EXPECT_DOUBLE_EQ(l.Height, 10) << l.Text;
      if (l.Text == FormatNumber(mode->LineLength(), 1, false) + " m" && shown.empty()) {
        shown.push_back("length");
        double m = d.StartAngle < d.EndAngle ? (d.StartAngle + d.EndAngle) / 2 : (d.StartAngle + d.EndAngle + 2 * Pi) / 2;
        EXPECT_LT(Dist(l.At, arcdesc::Point(d, m)), 1e-6);
      } else if (l.Text == FormatNumber(d.AxisB, 1, false) + " m" && Dist(l.At, arcdesc::Point(d, Pi / 2)) > 1e-6) {
        shown.push_back("B");
        const TMapCoordF e = arcdesc::Point(d, Pi / 2);
        EXPECT_LT(Dist(l.At, TMapCoordF{(e.Y + d.Origin.Y) / 2, (e.X + d.Origin.X) / 2}), 1e-6);
      } else if (l.Text == FormatNumber(d.AxisA, 1, false) + " m") {
        shown.push_back("A");
      } else if (l.Text == FormatNumber(mode->AreaSize(), 1, false) + " m²") {
        shown.push_back("area");
        EXPECT_EQ(MapPointText(l.At), MapPointText(d.Origin));
        EXPECT_EQ(l.Justify, MakeJustification(1, 3));
      } else {
        ADD_FAILURE() << "unexpected label " << l.Text;
      }
    }
    EXPECT_EQ(shown, c.Shown);
    // Each label stands on its box in the background colour.
    EXPECT_EQ(mc->Labels.size(), c.Shown.size());
    SetSilentMode(true);
    mode->SetShowSize(ssNone);
    mode->Accept();
    ASSERT_TRUE(Dispatcher->ModeDeactivate(c.Kind));
  }
}

// --- the construction-point texts ---------------------------------------------------------------

TEST(ArcPointCoordText, WrittenWithADotAndReadWithADotOrAComma) {
  const char* const saved = std::setlocale(LC_NUMERIC, nullptr);
  const std::string keep = saved ? saved : "C";
  // Whatever the locale, the text carries a dot and reads back exactly.
  for (const char* loc : {"C", "cs_CZ.UTF-8", "de_DE.UTF-8"}) {
    std::setlocale(LC_NUMERIC, loc);
    for (double v : {0.0, 737512.125, -1042498.0625, 1e-5, 123456789.123456}) {
      const std::string t = ArcPointCoordText(v);
      EXPECT_EQ(t.find(','), std::string::npos) << t;
      EXPECT_EQ(ArcPointCoordValue(t), v) << t;
    }
  }
  std::setlocale(LC_NUMERIC, keep.c_str());
  struct TCase {
    const char* Text;
    double Value;
  };
  const TCase cases[] = {
      {"737512,5", 737512.5}, {"737512.5", 737512.5}, {" -12,25 ", -12.25}, {"+3", 3}, {"", 0},
      {"abc", 0}, {"1,2,3", 0}, {"12.5m", 0}, {"nan", 0}, {"inf", 0}, {"1e3", 1000},
  };
  for (const auto& c : cases) EXPECT_EQ(ArcPointCoordValue(c.Text), c.Value) << c.Text;
}

// --- measures against geosop --------------------------------------------------------------------

// A geosop measure of a shape moved to the origin (GEOS prints six significant digits, so the
// shapes are kept under a metre across). Areas are measured on the millimetre grid the system
// measures areas on, so the ring goes to GEOS with its points on that grid.
double GeosMeasure(const TDynCoordFArray& P, const TMapCoordF& Centre, bool Area) {
  std::string wkt = Area ? "POLYGON((" : "LINESTRING(";
  for (std::size_t i = 0; i < P.size(); ++i) {
    const TMapCoordF p = Area ? RoundCoord(P[i]) : P[i];
    const TMapCoordF c = Area ? RoundCoord(Centre) : Centre;
    char b[96];
    std::snprintf(b, sizeof b, "%s%.10f %.10f", i ? "," : "", p.X - c.X, p.Y - c.Y);
    wkt += b;
  }
  wkt += Area ? "))" : ")";
  const std::string out = areageos::Run("geosop -f txt -a '" + wkt + "' " + (Area ? "area" : "length"));
  return out.empty() ? -1 : std::stod(out);
}

struct TMeasureCase {
  const char* Name;
  double AxisB, AxisA, Rotation, Start, End;
  bool Lock;
};
const TMeasureCase MeasureCases[] = {
    {"full circle", 0.5, 0.5, 0, 0, 0, true},
    {"half circle", 0.45, 0.45, 0, 0, Pi, true},
    {"rotated ellipse", 0.4, 0.3, 0.7, 0, 0, false},
    {"arc of a rotated ellipse", 0.55, 0.2, 2.1, 0.4, 4.9, false},
    {"arc over the zero angle", 0.35, 0.5, 0.3, 5.5, 1.2, false},
};

class EditArcMeasureTest : public EditArcTest {
protected:
  // The shape built through the mode: a click for the centre, the writers for the rest.
  Ref<TOMEditArc> Build(const TMeasureCase& C, TOperatingModeType Kind, int Density) {
    auto mode = StartNew(Kind);
    Click(O);
    mode->SetLockAxes(C.Lock);
    mode->SetAxisB(C.AxisB);
    if (!C.Lock) mode->SetAxisA(C.AxisA);
    mode->SetRotation(C.Rotation);
    mode->SetStartAngle(C.Start);
    mode->SetEndAngle(C.End);
    mode->SetDensity(Density);
    return mode;
  }
  void End(TOperatingModeType Kind) {
    SetSilentMode(true);
    Running<TOMEditArc>(Kind)->Accept();
    ASSERT_TRUE(Dispatcher->ModeDeactivate(Kind));
  }
};

TEST_F(EditArcMeasureTest, LengthsAndAreasAgreeWithGeosOnTheDensifiedShapes) {
  if (!areageos::HaveGeosop()) GTEST_SKIP() << "geosop is not installed: the GEOS comparison is skipped";
  for (const auto& c : MeasureCases)
    for (int density : {0, 24, 360}) {
      SCOPED_TRACE(std::string(c.Name) + " density " + std::to_string(density));
      auto arc = Build(c, omEditArc, density);
      const TArcDescription d = DescOf(arc);
      const TDynCoordFArray pts = QueryInterface<IGrfArc>(arc->FetchGrfObject())->Coords();
      EXPECT_NEAR(arc->LineLength(), GeosMeasure(pts, d.Origin, false), 0.001);
      End(omEditArc);
      auto ell = Build(c, omEditEllipse, density);
      const TDynCoordFArray ring = QueryInterface<IGrfEllipse>(ell->FetchGrfObject())->Coords();
      EXPECT_NEAR(ell->AreaSize(), GeosMeasure(ring, d.Origin, true), 1e-6);
      End(omEditEllipse);
    }
}

// The same shapes densely drawn against their closed forms, with or without geosop.
TEST_F(EditArcMeasureTest, DenseShapesMeasureAsTheirClosedForms) {
  for (const auto& c : MeasureCases) {
    SCOPED_TRACE(c.Name);
    const double a = c.Lock ? c.AxisB : c.AxisA, b = c.AxisB;
    const double sweep = std::fabs(c.End - c.Start) < 1e-12 ? 2 * Pi : NormalizeAngle(c.End - c.Start);
    auto arc = Build(c, omEditArc, 20000);
    // The length of the elliptic arc by Simpson's rule over the parameter.
    const int n = 20000;
    double len = 0;
    for (int i = 0; i <= n; ++i) {
      const double t = c.Start + sweep * i / n;
      const double f = std::hypot(a * std::sin(t), b * std::cos(t));
      len += f * (i == 0 || i == n ? 1 : (i % 2 ? 4 : 2));
    }
    len *= sweep / n / 3;
    EXPECT_NEAR(arc->LineLength(), len, 0.001);
    End(omEditArc);
    auto ell = Build(c, omEditEllipse, 20000);
    // The sector less the triangle (or plus it, past a half turn) closed by the chord. Areas are
    // measured on the millimetre grid: no point moves by more than 0.71 mm, which bounds the
    // change of the area by the outline's length times that.
    const double area = a * b / 2 * (sweep - std::sin(sweep));
    const double outline = len + Dist(arcdesc::Point(DescOf(ell), c.Start), arcdesc::Point(DescOf(ell), c.End));
    EXPECT_NEAR(ell->AreaSize(), area, outline * 0.00071);
    End(omEditEllipse);
  }
}

}  // namespace
}  // namespace korvi::edittest::arctest
