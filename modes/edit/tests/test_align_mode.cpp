// The alignment mode: the moves of AlignTransform for every order on three objects (edges and
// centres brought to the last object's, spread between the first and the last), a single object
// arranged, the same result in a turned working frame, and the mode through the dispatcher: the
// orders, accepting with the application's check and the owner's callback, leaving, clearing and
// the preview it paints.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "modes/edit/O_GrfAlign.h"
#include "modes/edit/R_EditModes.h"
#include "modes/edit/tests/EditTestKit.h"
#include "objects/T_ObjLine.h"

namespace korvi::edittest {
namespace {

TMapCoordF At(double Y, double X) { return TMapCoordF{Y, X}; }

// A line across its rectangle, so that its basic contour spans exactly the rectangle.
Ref<IGrfObject> Diagonal(double Y1, double X1, double Y2, double X2) {
  auto l = MakeRef<TObjLine>();
  l->SetElementCount(1);
  l->SetElementCoords(0, {At(Y1, X1), At(Y2, X2)});
  return l;
}

TMapRectF Bounds(const Ref<IGrfObject>& O, float Angle = 0) { return LinesRect(O->BasicContour(), Angle); }

// Three objects: the first, a middle one and the last (the reference), at angle 0.
struct TThree {
  std::vector<Ref<IGrfObject>> Obj{Diagonal(737400, 1042400, 737410, 1042405),
                                   Diagonal(737430, 1042410, 737436, 1042420),
                                   Diagonal(737450, 1042390, 737470, 1042400)};
  TGrfAlign Order(TGrfHorzAlign H, TGrfVertAlign V, float Angle = 0) const {
    TGrfAlign a;
    a.HorzAlign = H;
    a.VertAlign = V;
    a.Rect = TMapRectF{{}, {}, Angle};
    for (const auto& o : Obj) a.Rect = MapRectUnion(a.Rect, Bounds(o, Angle));
    a.RectFirst = Bounds(Obj.front(), Angle);
    a.RectLast = Bounds(Obj.back(), Angle);
    return a;
  }
  // The rectangle of object I after its move, at angle 0.
  TMapRectF Moved(const TGrfAlign& A, int I) const {
    Ref<IGrfObject> d = Obj[static_cast<std::size_t>(I)]->DuplicateGrf();
    d->Transformation(AlignTransform(d, A, I, TGrfDrawCfg{}, nullptr, static_cast<int>(Obj.size())));
    return Bounds(d);
  }
};

TEST(AlignTransform, EachOrderBringsTheEdgeOrCentreWhereItBelongs) {
  const TThree t;
  struct TCase {
    const char* Name;
    TGrfHorzAlign H;
    TGrfVertAlign V;
    // The coordinate that the order sets, measured on a moved rectangle, and its target by index.
    std::function<double(const TMapRectF&)> Measure;
    std::function<double(int)> Target;
  };
  auto cy = [](const TMapRectF& R) { return (R.P1.Y + R.P2.Y) / 2; };
  auto cx = [](const TMapRectF& R) { return (R.P1.X + R.P2.X) / 2; };
  const TCase cases[] = {
      // Left is the larger Y on the national grid.
      {"align left", haAlignLeft, vaNone, [](const TMapRectF& R) { return R.P2.Y; }, [](int) { return 737470.0; }},
      {"align right", haAlignRight, vaNone, [](const TMapRectF& R) { return R.P1.Y; }, [](int) { return 737450.0; }},
      {"align centre Y", haAlignCenter, vaNone, cy, [](int) { return 737460.0; }},
      {"arrange left", haArrangeLeft, vaNone, [](const TMapRectF& R) { return R.P2.Y; },
       [](int I) { return 737410.0 + I * (737470.0 - 737410.0) / 2; }},
      {"arrange centre Y", haArrangeCenter, vaNone, cy, [](int I) { return 737405.0 + I * (737460.0 - 737405.0) / 2; }},
      {"arrange right", haArrangeRight, vaNone, [](const TMapRectF& R) { return R.P1.Y; },
       [](int I) { return 737400.0 + I * 25.0; }},
      // Top is the smaller X.
      {"align top", haNone, vaAlignTop, [](const TMapRectF& R) { return R.P1.X; }, [](int) { return 1042390.0; }},
      {"align bottom", haNone, vaAlignBottom, [](const TMapRectF& R) { return R.P2.X; }, [](int) { return 1042400.0; }},
      {"align centre X", haNone, vaAlignCenter, cx, [](int) { return 1042395.0; }},
      {"arrange top", haNone, vaArrangeTop, [](const TMapRectF& R) { return R.P1.X; },
       [](int I) { return 1042400.0 - I * 5.0; }},
      {"arrange centre X", haNone, vaArrangeCenter, cx, [](int I) { return 1042402.5 - I * 3.75; }},
      {"arrange bottom", haNone, vaArrangeBottom, [](const TMapRectF& R) { return R.P2.X; },
       [](int I) { return 1042405.0 - I * 2.5; }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TGrfAlign a = t.Order(c.H, c.V);
    for (int i = 0; i < 3; ++i) {
      const TMapRectF before = Bounds(t.Obj[static_cast<std::size_t>(i)]);
      const TMapRectF after = t.Moved(a, i);
      EXPECT_NEAR(c.Measure(after), c.Target(i), 1e-6) << i;
      // The other axis stays, and so do the sizes.
      if (c.H == haNone) {
        EXPECT_NEAR(after.P1.Y, before.P1.Y, 1e-6) << i;
      }
      if (c.V == vaNone) {
        EXPECT_NEAR(after.P1.X, before.P1.X, 1e-6) << i;
      }
      EXPECT_NEAR(after.P2.Y - after.P1.Y, before.P2.Y - before.P1.Y, 1e-6);
    }
    // The reference never moves by an alignment; the first and the last never by an arrangement.
    EXPECT_NEAR(t.Moved(a, 2).P1.Y, 737450, 1e-6);
    EXPECT_NEAR(t.Moved(a, 2).P1.X, 1042390, 1e-6);
  }
}

TEST(AlignTransform, ASingleObjectArrangedStaysAndATurnedFrameTurnsTheResult) {
  const Ref<IGrfObject> one = Diagonal(737400, 1042400, 737410, 1042405);
  TGrfAlign a;
  a.HorzAlign = haArrangeCenter;
  a.VertAlign = vaArrangeBottom;
  a.Rect = a.RectFirst = a.RectLast = Bounds(one);
  const TTransformation t = AlignTransform(one, a, 0, TGrfDrawCfg{}, nullptr, 1);
  for (double v : {t.K[0][0] - 1, t.K[0][1], t.K[1][0], t.K[1][1] - 1, t.B[0], t.B[1]}) {
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_NEAR(v, 0, 1e-9);
  }

  // Everything turned about a point, aligned in the frame turned alike, lands where the unturned
  // result lands turned: left and top follow the frame.
  const TThree flat;
  const double angle = 0.5;
  const TMapCoordF pivot = At(737440, 1042400);
  TTransformation turn;
  turn.Rotation(pivot, angle);
  TThree turned;
  for (auto& o : turned.Obj) o->Transformation(turn);
  const TGrfAlign af = flat.Order(haAlignLeft, vaArrangeCenter);
  const TGrfAlign at = turned.Order(haAlignLeft, vaArrangeCenter, static_cast<float>(angle));
  for (int i = 0; i < 3; ++i) {
    Ref<IGrfObject> f = flat.Obj[static_cast<std::size_t>(i)]->DuplicateGrf();
    f->Transformation(AlignTransform(f, af, i, TGrfDrawCfg{}, nullptr, 3));
    f->Transformation(turn);
    Ref<IGrfObject> g = turned.Obj[static_cast<std::size_t>(i)]->DuplicateGrf();
    g->Transformation(AlignTransform(g, at, i, TGrfDrawCfg{}, nullptr, 3));
    const TDynCoordFArray pf = QueryInterface<IGrfLine>(f)->GetElementCoords(0);
    const TDynCoordFArray pg = QueryInterface<IGrfLine>(g)->GetElementCoords(0);
    for (std::size_t k = 0; k < pf.size(); ++k) {
      // Single-precision frame angles: within a millimetre.
      EXPECT_NEAR(pf[k].Y, pg[k].Y, 0.001) << i;
      EXPECT_NEAR(pf[k].X, pg[k].X, 0.001) << i;
    }
  }
}

class AlignModeTest : public TEditFixture {
protected:
  void SetUp() override {
    TEditFixture::SetUp();
    SetSilentMode(true);
    RegisterEditModes(*Dispatcher);
  }
  Ref<TOmGrfAlign> Start(const TThree& T) {
    EXPECT_TRUE(Dispatcher->ModeActivate(omGrfAlign, dbaAlign));
    Ref<TOmGrfAlign> m = QueryInterface<TOmGrfAlign>(Dispatcher->GetRunningMode(omGrfAlign));
    if (!m) return nullptr;
    auto list = MakeRef<TMapObjects>();
    for (const auto& o : T.Obj) list->Add(o);
    const TGrfAlign a = T.Order(haNone, vaNone);
    m->Clear();
    m->PutCallBack([this](TDBAction A, bool Ok, const TGrfAlign& G) {
      Results.push_back(G);
      Oks.push_back(Ok);
      Actions.push_back(A);
    });
    m->Assign(list, TGrfDrawCfg{}, a.Rect, a.RectFirst, a.RectLast);
    m->SetAllowAcceptObject(true);
    return m;
  }
  std::vector<TGrfAlign> Results;
  std::vector<bool> Oks;
  std::vector<int> Actions;
};

TEST_F(AlignModeTest, AnOrderIsAcceptedWithTheApplicationsCheckAndReportedToTheOwner) {
  const TThree t;
  Ref<TOmGrfAlign> m = Start(t);
  ASSERT_TRUE(m);
  EXPECT_FALSE(m->CanAccept());
  EXPECT_FALSE(m->CanClear());
  m->SetHorzAlign(haAlignLeft);
  m->SetVertAlign(vaArrangeTop);
  EXPECT_TRUE(m->CanAccept());
  // Leaving with an order chosen asks; the silent answer keeps the mode.
  EXPECT_FALSE(Dispatcher->ModeDeactivate(omGrfAlign));
  App->RefuseChanges = true;
  Dispatcher->Accept();
  EXPECT_EQ(App->Accepts, std::vector<int>{dbaAlign});
  EXPECT_TRUE(Dispatcher->GetRunningMode(omGrfAlign));
  App->RefuseChanges = false;
  App->Accepts.clear();
  App->AcceptedObjects.clear();
  Dispatcher->Accept();
  ASSERT_EQ(App->Accepts.size(), 3u);
  // The application saw each object at its new place.
  EXPECT_NEAR(Bounds(App->AcceptedObjects[0]).P2.Y, 737470, 1e-3);
  EXPECT_NEAR(Bounds(App->AcceptedObjects[1]).P1.X, 1042395, 1e-3);
  EXPECT_FALSE(Dispatcher->GetRunningMode(omGrfAlign));
  ASSERT_EQ(Results.size(), 1u);
  EXPECT_TRUE(Oks[0]);
  EXPECT_EQ(Actions[0], dbaAlign);
  EXPECT_EQ(Results[0].HorzAlign, haAlignLeft);
  EXPECT_EQ(Results[0].VertAlign, vaArrangeTop);
  EXPECT_NEAR(Results[0].RectLast.P1.Y, 737450, 1e-9);
}

TEST_F(AlignModeTest, ClearDropsBothOrdersAndThePreviewMarksTheReference) {
  const TThree t;
  Ref<TOmGrfAlign> m = Start(t);
  ASSERT_TRUE(m);
  Layer->LayerCfg->SetDrawEditedObject(deoHide);
  m->SetHorzAlign(haAlignRight);
  Ref<TEditCanvas> mc = PaintModes();
  // The moved outlines: the first object's right edge now at the reference's.
  bool moved = false;
  for (const TDrawn& d : mc->Of("lines"))
    for (const auto& line : d.Lines)
      if (line.size() == 2 && std::fabs(std::min(line[0].Y, line[1].Y) - 737450) < 1e-6 &&
          std::fabs(line[0].X - 1042400) < 1e-6)
        moved = true;
  EXPECT_TRUE(moved);
  int stars = 0, crosses = 0;
  for (const TDrawn& d : mc->Of("point")) {
    stars += d.Type == ptStar && std::hypot(d.At.Y - 737460, d.At.X - 1042395) < 1e-6;
    crosses += d.Type == ptCross;
  }
  EXPECT_EQ(stars, 3);
  EXPECT_EQ(crosses, 4);
  EXPECT_TRUE(m->CanClear());
  Dispatcher->Clear();
  EXPECT_EQ(m->GetHorzAlign(), haNone);
  EXPECT_EQ(m->GetVertAlign(), vaNone);
  // Nothing chosen: the mode ends without a question and reports no result.
  EXPECT_TRUE(Dispatcher->ModeDeactivate(omGrfAlign));
  ASSERT_EQ(Oks.size(), 1u);
  EXPECT_FALSE(Oks[0]);
}

}  // namespace
}  // namespace korvi::edittest
