// Design-file elements as graphic objects of the map.

#include <gtest/gtest.h>

#include <numbers>

#include "exchange/dgn/DgnConvert.h"
#include "exchange/dgn/DgnElements2d.h"
#include "objects/T_ObjArc.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjEllipse.h"
#include "objects/T_ObjGroup.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/T_ObjText.h"
#include "exchange/dgn/tests/DgnTestKit.h"

namespace korvi {
namespace {

struct ConvertTest : ::testing::Test {
  tDgnSettings S;
  ConvertTest() { S.PutUnits({1, 1, 1000, "mm", "m"}); }
  tDgnPoint2d P(double Y, double X) { return S.ConvertFromMapCoord({Y, X}); }
  template <class T>
  std::unique_ptr<T> Element(std::uint8_t Level, std::uint8_t Color) {
    auto e = std::make_unique<T>();
    e->SetSettings(&S);
    e->PutLevel(Level);
    e->DisplayHdrRef().Symbology = {3, 4, Color};
    return e;
  }
  std::unique_ptr<tDgnShape2d> Square(double Y, double X, double Side) {
    auto s = Element<tDgnShape2d>(6, 9);
    s->PutPoints({P(Y, X), P(Y + Side, X), P(Y + Side, X + Side), P(Y, X + Side), P(Y, X)});
    return s;
  }
};

TEST_F(ConvertTest, LinesTakeTheSymbology) {
  auto l = Element<tDgnLineString2d>(7, 12);
  l->PutPoints({P(744000, 1043000), P(744010.5, 1043001.25), P(744010.5, 1043001.25), P(744020, 1043010)});
  Ref<IGrfObject> o = ConvertVesk(*l);
  auto* line = dynamic_cast<TObjLine*>(o.get());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Level(), 7);
  const TLineDisplayRec d = line->DisplayRec();
  EXPECT_EQ(d.LineDashStyle, dsDash);
  EXPECT_EQ(d.LineWidth.Size, 4);
  EXPECT_EQ(d.LineWidth.Units, muPixel);
  EXPECT_EQ(d.LineColor, 12);
  ASSERT_EQ(line->ElementCount(), 1);
  const TDynCoordFArray c = line->GetElement(0);
  ASSERT_EQ(c.size(), 3u);  // the repeated vertex is gone
  EXPECT_NEAR(c[1].Y, 744010.5, 1e-9);
  EXPECT_NEAR(c[1].X, 1043001.25, 1e-9);
  // A line of one point is no line.
  auto dot = Element<tDgnLine2d>(1, 1);
  dot->SetPoints(P(744000, 1043000), P(744000, 1043000));
  EXPECT_FALSE(ConvertVesk(*dot));
}

TEST_F(ConvertTest, ShapesBecomeAreasAndAFillInTheOutlineColourHidesIt) {
  auto s = Square(744000, 1043000, 10);
  s->AddFill(9);
  Ref<IGrfObject> o = ConvertVesk(*s);
  auto* a = dynamic_cast<tObjArea*>(o.get());
  ASSERT_NE(a, nullptr);
  // Dashed (style 3): the outline stays.
  EXPECT_EQ(a->AreaDisplay().OutlineMode, dmStandard);
  EXPECT_EQ(a->AreaDisplay().FillingMode, dmStandard);
  EXPECT_EQ(a->AreaDisplay().FillingFgColor, 9);
  EXPECT_EQ(a->GetElement(0).size(), 4u);  // the closing vertex dropped
  s->DisplayHdrRef().Symbology.LineStyle = 0;
  Ref<IGrfObject> solid = ConvertVesk(*s);
  EXPECT_EQ(dynamic_cast<tObjArea*>(solid.get())->AreaDisplay().OutlineMode, dmNone);
  // Three stored vertices, the first repeated: no area.
  auto thin = Element<tDgnShape2d>(1, 1);
  thin->PutPoints({P(744000, 1043000), P(744001, 1043000), P(744000, 1043000)});
  EXPECT_FALSE(ConvertVesk(*thin));
}

TEST_F(ConvertTest, ComplexShapesAndChains) {
  tDgnPoints ring;
  for (int i = 0; i < 150; ++i) ring.push_back(P(744000 + (i % 2) * 0.5, 1043000 + i * 0.1));
  ring.push_back(ring.front());
  auto cs = Element<tDgnComplexShapes2d>(2, 5);
  cs->SetElmLines(tDgnComplexChains2d::SplitIntoChains(ring));
  Ref<IGrfObject> o = ConvertVesk(*cs);
  auto* a = dynamic_cast<tObjArea*>(o.get());
  ASSERT_NE(a, nullptr);
  // Shared chain ends and the closing point are removed.
  EXPECT_EQ(a->GetElement(0).size(), 150u);
  auto cc = Element<tDgnComplexChains2d>(2, 5);
  cc->SetElmLines(tDgnComplexChains2d::SplitIntoChains(tDgnPoints(ring.begin(), ring.end() - 1)));
  Ref<IGrfObject> l = ConvertVesk(*cc);
  ASSERT_NE(dynamic_cast<TObjLine*>(l.get()), nullptr);
  EXPECT_EQ(dynamic_cast<TObjLine*>(l.get())->GetElement(0).size(), 150u);
}

TEST_F(ConvertTest, EllipsesArcsAndPoints) {
  auto e = Element<tDgnEllipse2d>(4, 2);
  const tDgnPoint2d c = P(744100, 1043100);
  e->SetGeometry(5000, 3000, S.ConvertFromMapAngle(0.5), {double(c.X), double(c.Y)});
  Ref<IGrfObject> eo = ConvertVesk(*e);
  auto* el = dynamic_cast<tObjEllipse*>(eo.get());
  ASSERT_NE(el, nullptr);
  EXPECT_DOUBLE_EQ(el->AxisB(), 5);
  EXPECT_DOUBLE_EQ(el->AxisA(), 3);
  EXPECT_NEAR(el->Rotation(), 0.5, 1e-7);
  EXPECT_FALSE(el->LockAxes());
  auto a = Element<tDgnArc2d>(4, 2);
  std::int32_t start = 0;
  std::int32_t sweep = 0;
  tDgnArc2d::AnglesFromMap(0.25, 0.25, start, sweep);  // a whole turn
  a->SetAngles(start, sweep);
  a->SetGeometry(4000, 4000, 0, {double(c.X), double(c.Y)});
  Ref<IGrfObject> ao = ConvertVesk(*a);
  auto* arc = dynamic_cast<tObjArc*>(ao.get());
  ASSERT_NE(arc, nullptr);
  EXPECT_NEAR(arc->StartAngle(), arc->EndAngle(), 1e-6);
  EXPECT_EQ(arc->DisplayRec().LineColor, 2);
  auto i = Element<tDgnCell2d>(8, 0);
  i->PutNameCell("LIPA");
  i->SetOrg(c);
  Ref<IGrfObject> po = ConvertVesk(*i);
  auto* pt = dynamic_cast<TObjPoint*>(po.get());
  ASSERT_NE(pt, nullptr);
  EXPECT_EQ(pt->DefNumber(), Rad50Encode("LIPA"));
  EXPECT_EQ(pt->Level(), 8);
}

TEST_F(ConvertTest, HoleCellsAndGroups) {
  tDgnCellHdr2d cell;
  cell.SetSettings(&S);
  cell.SetElementType(2);
  cell.PutLevel(3);
  cell.PutHole(true);
  cell.AddComponent(Square(744000, 1043000, 100));
  auto hole = Square(744010, 1043010, 10);
  hole->PutHole(true);
  cell.AddComponent(std::move(hole));
  Ref<IGrfObject> o = ConvertVesk(cell);
  auto* a = dynamic_cast<tObjArea*>(o.get());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->ElementCount(), 2);
  EXPECT_EQ(a->Level(), 3);
  // With a line among its components the cell is a group.
  auto l = Element<tDgnLine2d>(3, 1);
  l->SetPoints(P(744000, 1043000), P(744050, 1043050));
  cell.AddComponent(std::move(l));
  Ref<IGrfObject> g = ConvertVesk(cell);
  auto* group = dynamic_cast<tObjGroup*>(g.get());
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->ObjectCount(), 3);
  tDgnCellHdr2d empty;
  EXPECT_FALSE(ConvertVesk(empty));
}

TEST(ConvertText, SizesFromTheMultipliers) {
  tDgnSettings s;
  s.PutUnits({1, 1, 1, "", "m"});  // a metre per unit of resolution
  tDgnText2d t;
  t.SetSettings(&s);
  t.PutLevel(4);
  t.DisplayHdrRef().Symbology.Color = 6;
  t.SetText("Dub letní");
  t.SetOrigin({744000, 1043000});
  t.SetMultipliers(1000, 1000);
  Ref<IGrfObject> o = ConvertVesk(t);
  auto* text = dynamic_cast<TObjText*>(o.get());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Text(), "Dub letní");
  EXPECT_EQ(text->Level(), 4);
  EXPECT_DOUBLE_EQ(text->TextDisplay().Height.Size, 8);
  EXPECT_FLOAT_EQ(text->TextDisplay().Proportion, 1.5f);
  EXPECT_EQ(text->TextDisplay().FillingColor, 6);
  EXPECT_EQ(text->TextDisplay().Justification, (TJustification{jhLeft, jvBottom}));
  // Moved a tenth of the width along and a tenth of the height across, then from the base line
  // to the bottom: near the stored origin, never far from it.
  EXPECT_NEAR(text->Origin().Y, 744000, 8 * 1.5);
  EXPECT_NEAR(text->Origin().X, 1043000, 8);
  t.SetText("");
  Ref<IGrfObject> empty = ConvertVesk(t);
  ASSERT_NE(dynamic_cast<TObjText*>(empty.get()), nullptr);
  EXPECT_EQ(dynamic_cast<TObjText*>(empty.get())->Text(), "");
}

TEST(ConvertText, ATextComesBackFromTheFile) {
  tDgnSettings s;
  s.PutUnits({1, 1, 1000, "mm", "m"});
  for (TCoordKind k : {ckPositive, ckNegative}) {
    s.SetCoordKind(k);
    Ref<TObjText> src(new TObjText());
    src->SetText("Javor mléč");
    src->SetOrigin({-744000.5, -1043000.25});
    src->SetRotation(0.4f);
    TTextDisplay d = src->TextDisplay();
    d.Height = {2.5, muMeter};
    d.Proportion = 0.8f;
    d.Justification = {jhLeft, jvBottom};
    d.FillingColor = 9;
    src->SetTextDisplay(d);
    tDgnText2d e;
    e.SetSettings(&s);
    ASSERT_TRUE(LoadGrfObject(e, *src, src->BoundPolygon(DgnTextProjection(), TGrfDrawCfg{})));
    dgntest::Sink sink;
    std::string err;
    ASSERT_TRUE(e.SaveToFile(err, sink.Save())) << err;
    const auto el = dgntest::SplitElements(sink.Bytes);
    ASSERT_EQ(el.size(), 1u);
    tDgnText2d r;
    r.Create(el[0].Hdr, &s, el[0].Data);
    Ref<IGrfObject> o = ConvertVesk(r);
    auto* back = dynamic_cast<TObjText*>(o.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Text(), "Javor mléč");
    EXPECT_NEAR(back->TextDisplay().Height.Size, 2.5, 0.001);
    EXPECT_NEAR(back->TextDisplay().Proportion, 0.8, 0.001);
    EXPECT_NEAR(back->Rotation(), 0.4, 1e-6);
    EXPECT_EQ(back->TextDisplay().FillingColor, 9);
    EXPECT_NEAR(back->Origin().Y, -744000.5, 0.002) << k;
    EXPECT_NEAR(back->Origin().X, -1043000.25, 0.002) << k;
  }
}

}  // namespace
}  // namespace korvi
