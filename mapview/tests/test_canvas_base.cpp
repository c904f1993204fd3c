// The canvas base: colour rules, size rules and the composite calls as they reach the
// primitives of a canvas.

#include <gtest/gtest.h>

#include <cmath>

#include "base/R_Curves.h"
#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "mapview/T_MapCanvas.h"

namespace korvi {
namespace {

// A canvas that lists the primitive calls it receives.
class TLogCanvas : public TMapCanvas {
public:
  TLogCanvas() : TMapCanvas(100, 100) { FPr->SetProjection(96, {0, 0}, 1000, 0); }
  using TMapCanvas::DrawLine;
  void DrawLine(const TDynCoordFArray& Line) override { Lines.push_back(Line); }
  void DrawPolygon(const TDynCoordFArray& Line) override { Polygons.push_back(Line); }
  using TMapCanvas::FillPolygons;
  void FillPolygons(const TLines& L) override { Fills.push_back(L); }
  void DrawString(const TMapCoordF&, float, float, float, const std::string&) override {}
  using TMapCanvas::DrawImage;
  void DrawImage(const Ref<IPicture>&, const TMapCoordF& A, const TMapCoordF& B,
                 const TMapCoordF& C, TARGB, float, float, float, std::uint8_t) override {
    Corners = {A, B, C};
  }
  void DrawImage(const Ref<IPicture>&, const TMapCoordF&) override {}
  void DrawPoint(const TMapCoordF& P, TARGB, TPointType, TPointSize, int, int) override {
    Points.push_back(P);
  }

  TLines Lines, Polygons;
  std::vector<TLines> Fills;
  TDynCoordFArray Corners, Points;
};

TEST(MapCanvasBase, Defaults) {
  auto c = MakeRef<TLogCanvas>();
  EXPECT_EQ(c->BkColor(), 0xFFFFFFFFu);
  EXPECT_EQ(c->ErrorColor(), 0xFFFF0000u);
  EXPECT_EQ(c->ConflictColor(), 0xFFFFFFFFu);
  EXPECT_FALSE(c->IsRasterCanvas());
  EXPECT_FALSE(c->TestIdent(TMapRectF{}));
  EXPECT_EQ(c->StringAscent(), 1);
  EXPECT_EQ(c->StringWidth("abc"), 0);
  EXPECT_TRUE(c->StringBoundPolygon({0, 0}, 0, 1, 0, "x").empty());
  EXPECT_EQ(c->GetFont()->Name(), "");
  EXPECT_EQ(c->GetPen()->Color(), 0u);
}

struct TColorCase {
  bool Resolve, Saturated, Mono;
  TARGB Bk, Conflict, In, Out;
};

TEST(MapCanvasBase, AdjustColorRulesInOrder) {
  const TColorCase cases[] = {
      {true, false, false, 0xFFFFFFFF, 0xFF000000, 0x80FFFFFF, 0x80000000},
      {false, false, false, 0xFFFFFFFF, 0xFF000000, 0x80FFFFFF, 0x80FFFFFF},
      {false, true, false, 0xFFFFFFFF, 0xFFFFFFFF, 0x21123456, 0xFF123456},  // alpha 33
      {false, true, false, 0xFFFFFFFF, 0xFFFFFFFF, 0x20123456, 0x00123456},  // alpha 32
      {false, false, true, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF00FF00, 0xFF000000},
      {false, false, true, 0xFFFFFFFF, 0xFFFFFFFF, 0x2000FF00, 0x00FFFFFF},
      {false, false, true, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
      {false, false, true, 0x80FFFFFF, 0xFFFFFFFF, 0x10FFFFFF, 0x80FFFFFF},
      // All three: the background-coloured line first takes the conflict colour, so
      // monochrome turns it opaque black, not the background.
      {true, true, true, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000},
  };
  for (const auto& k : cases) {
    auto c = MakeRef<TLogCanvas>();
    c->SetResolveConflict(k.Resolve);
    c->SetSaturated(k.Saturated);
    c->SetMonochrome(k.Mono);
    c->SetBkColor(k.Bk);
    c->SetConflictColor(k.Conflict);
    EXPECT_EQ(c->AdjustColor(k.In), k.Out) << std::hex << k.In;
  }
}

TEST(MapCanvasBase, SizeToPixelsZoomsPointsAndPixelsOnly) {
  auto c = MakeRef<TLogCanvas>();
  c->SetPointZoom(3);
  c->SetPixelZoom(5);
  EXPECT_NEAR(c->SizeToPixels(TMapSize{2, muPoint}), 8, 1e-9);
  EXPECT_NEAR(c->SizeToPixels(TMapSize{2, muPixel}), 10, 1e-9);
  EXPECT_NEAR(c->SizeToPixels(TMapSize{2, muMeter}), 2 / c->Projection()->OnePixelSize(), 1e-9);
  EXPECT_NEAR(c->SizeToPixels(TMapSize{2, muDynamic}), 2 / c->Projection()->OnePixelSize(), 1e-9);
}

TEST(MapCanvasBase, CompositeCallsReachThePrimitives) {
  auto c = MakeRef<TLogCanvas>();
  c->DrawLine(TMapCoordF{1, 2}, TMapCoordF{3, 4});
  ASSERT_EQ(c->Lines.size(), 1u);
  EXPECT_EQ(c->Lines[0].size(), 2u);
  c->DrawLine(TDynCoordIArray{{1500, 2500}, {3000, 4000}});
  ASSERT_EQ(c->Lines.size(), 2u);
  EXPECT_DOUBLE_EQ(c->Lines[1][0].Y, 1.5);
  EXPECT_DOUBLE_EQ(c->Lines[1][1].X, 4.0);
  c->DrawLines(TLines{{{0, 0}, {1, 1}}, {{2, 2}, {3, 3}}});
  EXPECT_EQ(c->Lines.size(), 4u);
  c->DrawPolygons(TLines{{{0, 0}, {1, 1}, {0, 1}}});
  EXPECT_EQ(c->Polygons.size(), 1u);
  // Two points fill nothing, three do.
  c->FillPolygon(TDynCoordFArray{{0, 0}, {1, 1}});
  EXPECT_TRUE(c->Fills.empty());
  c->FillPolygon(TDynCoordFArray{{0, 0}, {1, 1}, {0, 1}});
  EXPECT_EQ(c->Fills.size(), 1u);
  c->FillPolygons(TLinesI{{{0, 0}, {1000, 0}, {0, 2000}}});
  ASSERT_EQ(c->Fills.size(), 2u);
  EXPECT_DOUBLE_EQ(c->Fills[1][0][2].X, 2.0);
}

TEST(MapCanvasBase, CircleIsTheFullArc) {
  auto c = MakeRef<TLogCanvas>();
  c->DrawCircle({10, 20}, 5);
  c->DrawArc({10, 20}, 5, 5, 0, 0, 0, 0);
  ASSERT_EQ(c->Lines.size(), 2u);
  EXPECT_TRUE(PolylinesEqual(c->Lines[0], c->Lines[1]));
  EXPECT_NEAR(CoordDistance(c->Lines[0][0], {10, 20}), 5, 1e-9);
  c->FillCircle({10, 20}, 5);
  ASSERT_EQ(c->Fills.size(), 1u);
  EXPECT_EQ(c->Fills[0][0].front(), c->Fills[0][0].back());
  // A part of an ellipse is closed by its chord.
  c->DrawEllipse({0, 0}, 10, 5, 0, 0, 1.5, 0);
  ASSERT_EQ(c->Polygons.size(), 1u);
  EXPECT_EQ(c->Polygons[0].front(), c->Polygons[0].back());
}

// Crowns of many trees share a shape and differ in their centre: the canvas keeps the shape's
// points, and what it hands on must be the very numbers of the ellipse's own formula at every
// centre, for every shape and pixel size, also once more shapes came than it keeps.
TEST(MapCanvasBase, KeptArcShapesGiveTheFormulasNumbers) {
  struct TShape {
    double B, A, Rotation, Start, End;
    int Density;
  };
  const TShape shapes[] = {
      {5, 5, 0, 0, 0, 0},           {2.5, 4.25, 0.3, 0, 0, 0},     {7, 3, 1.1, 0.5, 2.5, 0},
      {1, 1, 0, 3, 1, 0},           {12.5, 0.75, -2.2, 0, 0, 24},   {3, 3, 0, -1, 1, 0},
      {0.4, 0.9, 0.7, 1, 1.00001, 0}, {60, 45, 0.01, 0, 6.2, 0},    {2, 2.5, 4, 0, 0, 3600},
      {9, 1, 0, 0.2, 0.1, 7},
  };
  const TMapCoordF centres[] = {{0, 0}, {-742345.125, -1043210.3}, {1e-7, 3.3}, {123.456789, -0.001}};
  auto c = MakeRef<TLogCanvas>();
  for (double scale : {1000.0, 250.0, 5000.0}) {
    c->Projection()->SetProjection(96, {0, 0}, scale, 0);
    const double px = c->Projection()->OnePixelSize();
    // Twice round, so that the second round meets both kept and replaced shapes.
    for (int round = 0; round < 2; ++round)
      for (const TShape& s : shapes)
        for (const TMapCoordF& o : centres) {
          const TDynCoordFArray want = ArcCoords(o, s.B, s.A, s.Rotation, s.Start, s.End, px, s.Density);
          c->Lines.clear();
          c->Polygons.clear();
          c->Fills.clear();
          c->DrawArc(o, s.B, s.A, s.Rotation, s.Start, s.End, s.Density);
          c->DrawEllipse(o, s.B, s.A, s.Rotation, s.Start, s.End, s.Density);
          c->FillEllipse(o, s.B, s.A, s.Rotation, s.Start, s.End, s.Density);
          ASSERT_EQ(c->Lines.size(), 1u);
          ASSERT_EQ(c->Lines[0].size(), want.size());
          for (std::size_t i = 0; i < want.size(); ++i) {
            ASSERT_EQ(c->Lines[0][i].Y, want[i].Y) << "scale " << scale << " shape " << (&s - shapes) << " point " << i;
            ASSERT_EQ(c->Lines[0][i].X, want[i].X) << "scale " << scale << " shape " << (&s - shapes) << " point " << i;
          }
          TDynCoordFArray closed = want;
          if (closed.size() >= 3 && closed.front() != closed.back()) closed.push_back(closed.front());
          ASSERT_EQ(c->Polygons.size(), 1u);
          EXPECT_EQ(c->Polygons[0], closed);
          EXPECT_EQ(c->ArcPoints(o, s.B, s.A, s.Rotation, s.Start, s.End, s.Density), want);
          EXPECT_EQ(c->EllipsePoints(o, s.B, s.A, s.Rotation, s.Start, s.End, s.Density), closed);
          if (closed.size() > 2) {
            ASSERT_EQ(c->Fills.size(), 1u);
            EXPECT_EQ(c->Fills[0][0], closed);
          }
        }
  }
}

// An arc drawn while the canvas draws another (a vertex of an outline drawn as a circle) gets
// points of its own: the outer arc's points stay as they were.
TEST(MapCanvasBase, ArcInsideAnArcKeepsTheOuterPoints) {
  class TNested : public TLogCanvas {
  public:
    using TLogCanvas::DrawLine;
    void DrawLine(const TDynCoordFArray& Line) override {
      const TDynCoordFArray before = Line;
      if (Depth++ == 0) DrawCircle(Line.front(), 0.5);
      --Depth;
      Intact = Intact && before == Line;
      TLogCanvas::DrawLine(Line);
    }
    int Depth = 0;
    bool Intact = true;
  };
  auto c = MakeRef<TNested>();
  c->DrawArc({10, 20}, 5, 3, 0.2, 0, 0, 0);
  ASSERT_EQ(c->Lines.size(), 2u);
  EXPECT_TRUE(c->Intact);
  EXPECT_EQ(c->Lines[1], ArcCoords({10, 20}, 5, 3, 0.2, 0, 0, c->Projection()->OnePixelSize(), 0));
  EXPECT_EQ(c->Lines[0], ArcCoords(c->Lines[1].front(), 0.5, 0.5, 0, 0, 0, c->Projection()->OnePixelSize(), 0));
}

TEST(MapCanvasBase, PictureCorners) {
  auto c = MakeRef<TLogCanvas>();
  c->DrawPicture(nullptr, {100, 200}, 10, 4, 0, 0, 0xFFFFFFFF, 0, 0, 1, 255);
  ASSERT_EQ(c->Corners.size(), 3u);
  // Upper left: more Y (left), less X (up).
  EXPECT_EQ(c->Corners[0], (TMapCoordF{105, 198}));
  EXPECT_EQ(c->Corners[1], (TMapCoordF{95, 198}));
  EXPECT_EQ(c->Corners[2], (TMapCoordF{105, 202}));
}

TEST(MapCanvasBase, PenBrushFontAssign) {
  auto c = MakeRef<TLogCanvas>();
  c->GetPen()->Assign(dsDash, TMapSize{2, muPoint}, 0xFF112233, lcArrow, lcwLarge, lchSmall,
                      lcsCenter, lcBar, lcwSmall, lchLarge, lcsOuther, dcRound);
  const TMCPenData& p = c->GetPen()->Data();
  EXPECT_EQ(p.StartCapZoom.Both(), 0x0002);
  EXPECT_EQ(p.EndCapZoom.Both(), 0x0200);
  EXPECT_EQ(p.EndCapShift, lcsOuther);
  c->GetBrush()->AssignSolid(0xFF00FF00);
  EXPECT_EQ(c->GetBrush()->HatchStyle(), hsSolid);
  EXPECT_EQ(c->GetBrush()->BgColor(), 0x00FFFFFFu);
  TJustification j;
  j.SetBoth(0x0201);
  c->GetFont()->Assign("Arial", TMapSize{3, muMeter}, 3, j, 0xFF0000FF);
  EXPECT_EQ(c->GetFont()->OutlineColor(), 0x00FFFFFFu);
  EXPECT_EQ(+c->GetFont()->OutlineWidth().Size, 0);
  EXPECT_EQ(c->GetFont()->Justify().Vert, jvBaseLine);
  EXPECT_EQ(c->GetFont()->FillingColor(), 0xFF0000FFu);
}

}  // namespace
}  // namespace korvi
