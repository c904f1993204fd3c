// The outline canvas collects what is drawn as map outlines and areas; the recording canvas
// turns every call into a graphic object with the call's attributes.

#include <gtest/gtest.h>

#include "base/R_AreaQuery.h"
#include "base/R_Polyline.h"
#include "mapview/T_MapCanvasGroup.h"
#include "mapview/T_MapCanvasOutline.h"
#include "GrfTestObjects.h"

namespace korvi {
namespace {

using namespace testobj;

Ref<TMapCanvasOutline> Outline() {
  auto c = MakeRef<TMapCanvasOutline>(100, 100);
  c->Projection()->SetProjection(96, {0, 0}, 1000, 0);
  return c;
}

TEST(MapCanvasOutline, CollectsLinesAndGrows) {
  auto c = Outline();
  for (int i = 0; i < 17; ++i) c->DrawLine(TMapCoordF{0, 0}, TMapCoordF{1.0 * i, 1});
  EXPECT_EQ(c->Capacity(), 32);
  EXPECT_EQ(c->Lines().size(), 17u);
  c->Clear();
  EXPECT_TRUE(c->Lines().empty());
  EXPECT_EQ(c->Area(), 0);
}

TEST(MapCanvasOutline, PolygonsAreClosedOnce) {
  auto c = Outline();
  c->DrawPolygon(TDynCoordFArray{{0, 0}, {1, 0}, {1, 1}, {0, 0}});
  c->DrawPolygon(TDynCoordFArray{{0, 0}, {1, 0}, {1, 1}});
  TLines l = c->Lines();
  EXPECT_EQ(l[0].size(), 4u);
  EXPECT_EQ(l[1].size(), 4u);
  EXPECT_EQ(c->Area(), 0);
}

TEST(MapCanvasOutline, FillingAddsAreaUnlessTransparentWhite) {
  auto c = Outline();
  TLines ring = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{2, 2}, {4, 2}, {4, 4}, {2, 4}}};
  c->GetBrush()->AssignSolid(0x00FFFFFF);
  c->FillPolygons(ring);
  EXPECT_EQ(c->Lines().size(), 2u);
  EXPECT_EQ(c->Area(), 0);
  c->GetBrush()->AssignSolid(0xFF00FF00);
  c->FillPolygons(ring);
  EXPECT_NEAR(c->Area(), 96, 1e-6);
  // Points and clipping change nothing.
  c->DrawPoint({1, 1}, 0xFF000000, ptRect, ps5, 0, 0);
  c->ClipArea(ring);
  EXPECT_EQ(c->Lines().size(), 4u);
  EXPECT_NEAR(c->Area(), 96, 1e-6);
}

TEST(MapCanvasOutline, PicturesAndTexts) {
  auto c = Outline();
  c->DrawPicture(nullptr, {100, 100}, 10, 5, 0, 0, 0xFFFFFFFF, 0, 0, 1, 255);
  ASSERT_EQ(c->Lines().size(), 1u);
  EXPECT_EQ(c->Lines()[0].size(), 5u);
  EXPECT_NEAR(c->Area(), 50, 1e-9);
  c->GetFont()->Assign("Liberation Sans", TMapSize{4, muMeter}, 0, TJustification{}, 0xFF000000);
  c->SetIgnoreStrings(true);
  c->DrawString({0, 0}, 0, 1, 0, "Text");
  EXPECT_EQ(c->Lines().size(), 1u);
  c->SetIgnoreStrings(false);
  c->DrawString({0, 0}, 0, 1, 0, "Text");
  ASSERT_EQ(c->Lines().size(), 2u);
  TDynCoordFArray frame = c->Lines()[1];
  EXPECT_EQ(frame.size(), 5u);
  // About as high as the font's line and as wide as four letters of it.
  TMapRectF r = CoordsRect(frame, 0);
  EXPECT_GT(r.P2.X - r.P1.X, 3.5);
  EXPECT_LT(r.P2.X - r.P1.X, 6);
  EXPECT_GT(r.P2.Y - r.P1.Y, 5);
  EXPECT_NEAR(c->Area() - 50, ContourArea(frame), 1e-6);
}

TPalette TestPalette() {
  TPalette p(6, TPaletteRec{0xFF000000, ""});
  p[5].Color = 0xFFFE0000;
  p[2].Color = 0xFF0000FF;
  p[3].Color = 0xFF00FF00;
  return p;
}

Ref<TMapCanvasGroup> Group(bool dash, bool hatch) {
  auto c = MakeRef<TMapCanvasGroup>("GRF.Table", TestPalette(), 7, dash, hatch, MakeRef<TFactory>());
  c->Projection()->SetProjection(96, {0, 0}, 1000, 0);
  return c;
}

TEST(MapCanvasGroup, LineWithPaletteColour) {
  auto c = Group(false, false);
  c->GetPen()->Assign(dsDash, TMapSize{2, muPixel}, 0xFFFF0000, lcArrow, lcwLarge, lchSmall, lcsCenter,
                      lcNone, lcwSmall, lchSmall, lcsInner, dcRound);
  c->DrawLine(TMapCoordF{0, 0}, TMapCoordF{10, 0});
  TGrfObjects o = c->Objects();
  ASSERT_EQ(o.size(), 1u);
  auto* l = dynamic_cast<TLine*>(o[0].get());
  ASSERT_TRUE(l);
  EXPECT_EQ(l->D.Color, 5);
  EXPECT_EQ(l->D.Opacity, 255);
  EXPECT_EQ(l->D.DashStyle, dsDash);
  EXPECT_EQ(l->D.StartCap, lcArrow);
  EXPECT_EQ(l->D.DashCap, dcRound);
  EXPECT_EQ(l->Level, 7);
  EXPECT_EQ(l->Table, "GRF.Table");
  EXPECT_EQ(l->AppData["LineColor"], "4294901760");
}

TEST(MapCanvasGroup, DashSplittingMakesBands) {
  auto c = Group(true, false);
  c->GetPen()->Assign(dsDash, TMapSize{0.5, muMeter}, 0xFF0000FF, lcNone, lcwSmall, lchSmall, lcsInner,
                      lcNone, lcwSmall, lchSmall, lcsInner, dcFlat);
  c->DrawLine(TMapCoordF{0, 0}, TMapCoordF{20, 0});
  TGrfObjects o = c->Objects();
  // Dash 1.5, gap 1: 8 dashes on 20 m.
  ASSERT_EQ(o.size(), 8u);
  for (const auto& x : o) {
    auto* a = dynamic_cast<TArea*>(x.get());
    ASSERT_TRUE(a);
    EXPECT_NEAR(LinesAreaSize(a->E), 1.5 * 0.5, 1e-6);
    EXPECT_EQ(a->D.FillingMode, dmStandard);
    EXPECT_EQ(a->D.OutlineMode, dmNone);
    EXPECT_EQ(a->D.FgColor, 2);
  }
  // A solid pixel pen stays a line; a solid metre pen becomes one band.
  c->Clear();
  c->GetPen()->Assign(dsSolid, TMapSize{2, muPixel}, 0xFF0000FF, lcNone, lcwSmall, lchSmall, lcsInner,
                      lcNone, lcwSmall, lchSmall, lcsInner, dcFlat);
  c->DrawLine(TMapCoordF{0, 0}, TMapCoordF{20, 0});
  c->GetPen()->SetWidth(TMapSize{0.5, muMeter});
  c->DrawLine(TMapCoordF{0, 0}, TMapCoordF{20, 0});
  o = c->Objects();
  ASSERT_EQ(o.size(), 2u);
  EXPECT_EQ(o[0]->Kind(), okLine);
  EXPECT_EQ(o[1]->Kind(), okArea);
}

TEST(MapCanvasGroup, FillThenOutlineIsOneArea) {
  auto c = Group(false, false);
  TLines ring = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}};
  c->GetBrush()->Assign(hsSimpleCross, TMapSize{3, muPoint}, TMapSize{3, muPoint}, TMapSize{},
                        TMapSize{}, 0.5f, 0xFF00FF00, 0x80000000);
  c->FillPolygons(ring);
  c->GetPen()->SetColor(0xFFFF0000);
  c->DrawPolygons(ring);
  TGrfObjects o = c->Objects();
  ASSERT_EQ(o.size(), 1u);
  auto* a = dynamic_cast<TArea*>(o[0].get());
  EXPECT_EQ(a->D.OutlineMode, dmStandard);
  EXPECT_EQ(a->D.OutlineColor, 5);
  EXPECT_EQ(a->D.FillingMode, dmStandard);
  EXPECT_EQ(a->D.HatchStyle, hsSimpleCross);
  EXPECT_FLOAT_EQ(a->D.HatchAngle, 0.5f);
  EXPECT_EQ(a->D.FgColor, 3);
  EXPECT_EQ(a->D.BgOpacity, 0x80);
  EXPECT_EQ(a->AppData["OutlineColor"], "4294901760");
  EXPECT_EQ(a->AppData["FillingBgColor"], "2147483648");
  // Other rings: a second area.
  c->DrawPolygons(TLines{{{0, 0}, {5, 0}, {5, 5}}});
  EXPECT_EQ(c->Objects().size(), 2u);
}

TEST(MapCanvasGroup, TransparentColoursRecordNothing) {
  auto c = Group(false, false);
  c->GetPen()->SetColor(0x00FF0000);
  c->DrawLine(TMapCoordF{0, 0}, TMapCoordF{1, 1});
  c->DrawPolygon(TDynCoordFArray{{0, 0}, {1, 0}, {1, 1}});
  c->DrawArc({0, 0}, 1, 1, 0, 0, 1, 0);
  c->DrawEllipse({0, 0}, 1, 1, 0, 0, 0, 0);
  c->GetBrush()->Assign(hsSolid, TMapSize{}, TMapSize{}, TMapSize{}, TMapSize{}, 0, 0x00FF0000, 0xFFFFFFFF);
  c->FillPolygon(TDynCoordFArray{{0, 0}, {1, 0}, {1, 1}});
  c->FillEllipse({0, 0}, 1, 1, 0, 0, 0, 0);
  EXPECT_TRUE(c->Objects().empty());
}

TEST(MapCanvasGroup, HatchSplitting) {
  auto c = Group(false, true);
  TLines ring = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}};
  c->GetBrush()->Assign(hsSimple, TMapSize{2, muMeter}, TMapSize{2, muMeter}, TMapSize{}, TMapSize{}, 0,
                        0xFF000000, 0xFFFFFFFF);
  c->FillPolygons(ring);
  TGrfObjects o = c->Objects();
  ASSERT_FALSE(o.empty());
  for (const auto& x : o) {
    auto* l = dynamic_cast<TLine*>(x.get());
    ASSERT_TRUE(l);
    EXPECT_EQ(l->D.Width.Units, muPixel);
    EXPECT_EQ(+l->D.Width.Size, 1);
  }
  c->Clear(0xFF000000);
  c->GetBrush()->SetHatchStyle(hsSolid);
  c->FillPolygons(ring);
  ASSERT_EQ(c->Objects().size(), 1u);
  EXPECT_EQ(c->Objects()[0]->Kind(), okArea);
}

TEST(MapCanvasGroup, ArcsEllipsesTextsAndPictures) {
  auto c = Group(false, false);
  c->GetPen()->SetColor(0xFF0000FF);
  c->DrawCircle({5, 5}, 2);
  c->GetBrush()->AssignSolid(0xFF00FF00);
  c->FillEllipse({1, 1}, 3, 2, 0.5, 0, 0, 0);
  c->DrawEllipse({1, 1}, 3, 2, 0.5, 1.0, 0, 0);  // the start angle is not compared
  c->GetFont()->Assign("Arial", TMapSize{10, muPoint}, 1, TJustification{jhCenter, jvBottom}, 0xFFFF0000);
  c->DrawString({3, 4}, 0.25f, 1.5f, 0.1f, "dva\nřádky");
  auto pic = MakeRef<TGdiPicture>();
  QImage img(3, 2, QImage::Format_ARGB32);
  img.fill(0xFF123456);
  pic->LoadFromBitmap(img);
  c->DrawPicture(Ref<IPicture>(pic.get()), {9, 9}, 4, 2, 0, 0.5, 0xFFFF0000, 0.1f, 0.2f, 1.5f, 200);
  c->DrawImage(Ref<IPicture>(pic.get()), {0, 0});
  TGrfObjects o = c->Objects();
  ASSERT_EQ(o.size(), 4u);
  auto* arc = dynamic_cast<TArc*>(o[0].get());
  ASSERT_TRUE(arc);
  EXPECT_TRUE(arc->G.LockAxes);
  EXPECT_EQ(arc->D.Color, 2);
  auto* el = dynamic_cast<TEllipse*>(o[1].get());
  ASSERT_TRUE(el);
  EXPECT_EQ(el->D.FillingMode, dmStandard);
  EXPECT_EQ(el->D.OutlineMode, dmStandard);
  auto* t = dynamic_cast<TText*>(o[2].get());
  ASSERT_TRUE(t);
  EXPECT_EQ(t->S.Text, "dva\nřádky");
  EXPECT_EQ(t->D.Height.Units, muMeter);
  EXPECT_NEAR(t->D.Height.Size, c->Projection()->MapSize(10, muPoint), 1e-12);
  EXPECT_EQ(t->D.Justification.Horz, jhCenter);
  EXPECT_EQ(t->D.FillingColor, 5);
  auto* p = dynamic_cast<TPictureObj*>(o[3].get());
  ASSERT_TRUE(p);
  EXPECT_EQ(p->P->Width(), 3);
  EXPECT_TRUE(p->S.MonochromeUse);
  EXPECT_EQ(p->S.MonochromeColor, 5);
  EXPECT_EQ(p->S.Opacity, 200);
}

TEST(MapCanvasGroup, ObjectsCutToCountAndRecordingGoesOn) {
  auto c = Group(false, false);
  c->GetPen()->SetColor(0xFF000000);
  for (int i = 0; i < 9; ++i) c->DrawLine(TMapCoordF{0, 0}, TMapCoordF{1.0 + i, 0});
  EXPECT_EQ(c->Objects().size(), 9u);
  c->DrawLine(TMapCoordF{0, 0}, TMapCoordF{1, 1});
  EXPECT_EQ(c->Objects().size(), 10u);
  c->Clear(0xFFFFFFFF);
  EXPECT_TRUE(c->Objects().empty());
  c->DrawLine(TMapCoordF{0, 0}, TMapCoordF{1, 1});
  EXPECT_EQ(c->Objects().size(), 1u);
}

}  // namespace
}  // namespace korvi
