// Elements filled from graphic objects, written, read back and converted again: the objects
// come back as they were.

#include <gtest/gtest.h>

#include <numbers>

#include "exchange/dgn/DgnConvert.h"
#include "exchange/dgn/tests/DgnTestKit.h"
#include "objects/T_ObjArc.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjEllipse.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"

namespace korvi {
namespace {

using dgntest::Sink;
using dgntest::SplitElements;

struct LoadTest : ::testing::Test {
  tDgnSettings S;
  LoadTest() {
    S.PutUnits({1, 1, 1000, "mm", "m"});
    S.SetCoordKind(ckNegative);
  }
  // Writes the element and builds it again from its bytes, with its components joined.
  template <class T>
  std::unique_ptr<T> Again(T& E) {
    Sink s;
    E.SetSettings(&S);
    E.SetGetDgnPosition(s.Position());
    std::string e;
    EXPECT_TRUE(E.SaveToFile(e, s.Save())) << e;
    auto el = SplitElements(s.Bytes);
    auto r = std::make_unique<T>();
    r->Create(el[0].Hdr, &S, el[0].Data);
    if constexpr (std::is_base_of_v<tDgnComplexChains2d, T>)
      for (std::size_t i = 1; i < el.size(); ++i) r->AddElmLine(el[i].Hdr, el[i].Data);
    return r;
  }
};

TDynCoordFArray Wave(int N) {
  TDynCoordFArray c;
  for (int i = 0; i < N; ++i) c.push_back({-744000.0 - i * 0.5, -1043000.0 - (i % 3) * 0.125});
  return c;
}

TEST_F(LoadTest, LinesOfEveryLengthComeBack) {
  for (int n : {2, 100, 101, 350}) {
    Ref<TObjLine> line(new TObjLine());
    TLineDisplayRec d = line->DisplayRec();
    d.LineDashStyle = dsDashDotDot;  // a style both mappings keep
    d.LineWidth = {3, muPixel};
    d.LineColor = 17;
    line->SetDisplayRec(d);
    line->ElementAdd(Wave(n));
    Ref<IGrfObject> back;
    if (n <= 100) {
      tDgnLineString2d e;
      e.SetSettings(&S);
      ASSERT_TRUE(LoadGrfObject(e, *line, 0));
      back = ConvertVesk(*Again(e));
    } else {
      tDgnComplexChains2d e;
      e.SetSettings(&S);
      ASSERT_TRUE(LoadGrfObject(e, *line, 0));
      back = ConvertVesk(*Again(e));
    }
    auto* l = dynamic_cast<TObjLine*>(back.get());
    ASSERT_NE(l, nullptr) << n;
    EXPECT_EQ(l->DisplayRec().LineDashStyle, dsDashDotDot);
    EXPECT_EQ(l->DisplayRec().LineWidth.Size, 3);
    EXPECT_EQ(l->DisplayRec().LineColor, 17);
    const TDynCoordFArray c = l->GetElement(0);
    ASSERT_EQ(c.size(), static_cast<std::size_t>(n)) << n;
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(c[i].Y, Wave(n)[i].Y, 0.0005);
      EXPECT_NEAR(c[i].X, Wave(n)[i].X, 0.0005);
    }
  }
}

TEST_F(LoadTest, FilledAreasComeBack) {
  for (int n : {4, 150}) {
    Ref<tObjArea> area(new tObjArea());
    TAreaDisplayRec d = area->AreaDisplay();
    d.FillingMode = dmStandard;
    d.FillingFgColor = 40;
    d.OutlineMode = dmNone;
    area->SetAreaDisplay(d);
    TDynCoordFArray ring;
    for (int i = 0; i < n; ++i) {
      const double a = 2 * std::numbers::pi * i / n;
      ring.push_back({-744000 + 10 * std::cos(a), -1043000 + 10 * std::sin(a)});
    }
    area->ElementAdd(ring);
    Ref<IGrfObject> back;
    if (n <= 100) {
      tDgnShape2d e;
      e.SetSettings(&S);
      ASSERT_TRUE(LoadGrfObject(e, *area, 0));
      EXPECT_EQ(e.DisplayHdr().Symbology.Color, 40);  // no outline: drawn in the filling's colour
      back = ConvertVesk(*Again(e));
    } else {
      tDgnComplexShapes2d e;
      e.SetSettings(&S);
      ASSERT_TRUE(LoadGrfObject(e, *area, 0));
      back = ConvertVesk(*Again(e));
    }
    auto* a = dynamic_cast<tObjArea*>(back.get());
    ASSERT_NE(a, nullptr) << n;
    EXPECT_EQ(a->AreaDisplay().FillingMode, dmStandard);
    EXPECT_EQ(a->AreaDisplay().FillingFgColor, 40);
    EXPECT_EQ(a->AreaDisplay().OutlineMode, dmNone);
    EXPECT_EQ(a->GetElement(0).size(), static_cast<std::size_t>(n));
  }
}

TEST_F(LoadTest, EllipsesArcsAndPointsComeBack) {
  Ref<tObjEllipse> el(new tObjEllipse());
  el->SetOrigin({-744100.25, -1043100.5});
  el->SetLockAxes(false);
  el->SetAxisB(12.5);
  el->SetAxisA(7.25);
  el->SetRotation(0.75);
  tDgnEllipse2d e;
  e.SetSettings(&S);
  ASSERT_TRUE(LoadGrfObject(e, *el));
  Ref<IGrfObject> eb = ConvertVesk(*Again(e));
  auto* be = dynamic_cast<tObjEllipse*>(eb.get());
  ASSERT_NE(be, nullptr);
  EXPECT_NEAR(be->AxisB(), 12.5, 1e-9);
  EXPECT_NEAR(be->AxisA(), 7.25, 1e-9);
  EXPECT_NEAR(be->Rotation(), 0.75, 1e-7);
  EXPECT_NEAR(be->Origin().Y, -744100.25, 1e-6);
  EXPECT_NEAR(be->Origin().X, -1043100.5, 1e-6);

  const std::pair<double, double> arcs[] = {{0.5, 2.0}, {5.5, 0.25}, {1.0, 1.0}};
  for (auto [s0, e0] : arcs) {
    Ref<tObjArc> arc(new tObjArc());
    arc->SetOrigin({-744200, -1043200});
    arc->SetLockAxes(false);
    arc->SetAxisB(5);
    arc->SetAxisA(3);
    arc->SetRotation(0.3);
    arc->SetStartAngle(s0);
    arc->SetEndAngle(e0);
    tDgnArc2d a;
    a.SetSettings(&S);
    ASSERT_TRUE(LoadGrfObject(a, *arc));
    Ref<IGrfObject> ab = ConvertVesk(*Again(a));
    auto* ba = dynamic_cast<tObjArc*>(ab.get());
    ASSERT_NE(ba, nullptr);
    EXPECT_NEAR(ba->StartAngle(), s0, 1e-6) << s0;
    EXPECT_NEAR(ba->EndAngle(), e0, 1e-6) << e0;
    EXPECT_NEAR(ba->Rotation(), 0.3, 1e-6);
  }

  Ref<TObjPoint> p(new TObjPoint());
  p->SetOrigin({-744300.5, -1043300.25});
  p->SetRotation(0.5f);
  p->SetXZoom(2);
  p->SetYZoom(3);
  tDgnCell2d c;
  c.SetSettings(&S);
  c.PutNameCell("STROM");
  ASSERT_TRUE(LoadGrfObject(c, *p, TMapRectF{{-744301, -1043301}, {-744300, -1043300}, 0}, 2.0, 3.0));
  Ref<IGrfObject> pb = ConvertVesk(*Again(c));
  auto* bp = dynamic_cast<TObjPoint*>(pb.get());
  ASSERT_NE(bp, nullptr);
  EXPECT_EQ(bp->DefNumber(), Rad50Encode("STROM"));
  EXPECT_NEAR(bp->PointDescription().Origin.Y, -744300.5, 0.0005);
  EXPECT_NEAR(bp->PointDescription().Rotation, 0.5, 1e-6);
  EXPECT_NEAR(bp->PointDescription().XZoom, 2, 1e-6);
  EXPECT_NEAR(bp->PointDescription().YZoom, 3, 1e-6);
}

}  // namespace
}  // namespace korvi
