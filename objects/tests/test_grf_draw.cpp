#include <gtest/gtest.h>

#include <cmath>

#include "mapview/T_MapCanvasGdi.h"
#include "mapview/T_MapCanvasOutline.h"
#include "mapview/T_MapCanvasWindow.h"
#include "objects/tests/ObjTestKit.h"
#include "objects/tests/TestKinds.h"
#include "objects/tests/TestLog.h"

using namespace korvi;
using namespace korvi::testkinds;
using namespace korvi::objtestkit;

namespace {

// A line and an area that expose the drawing helpers of the base.
class TExposedArea : public TTestArea {
public:
  using TGrfObject::DrawCrossOutMark;
  using TGrfObject::ResolveColour;
  using TGrfObject::ResolveSize;
};

TGrfDrawCfg PaletteCfg() {
  TGrfDrawCfg cfg = EmptyGrfDrawCfg();
  TPalette p;
  DefaultPalette(p);
  cfg.Palette = MakeRef<TObjPaletteTable>(p);
  cfg.Obj.LabelCfg.FontName = "DejaVu Sans";
  cfg.Obj.LabelCfg.Height = TMapSize{24, muPixel};
  cfg.Obj.LabelCfg.Justification = TJustification{jhCenter, jvCenter};
  cfg.Obj.LabelCfg.MoveX = 0;
  cfg.Obj.LabelCfg.Color = 12;
  return cfg;
}

Ref<TExposedArea> SquareGrfDraw(int From, int To) {
  Ref<TExposedArea> a(new TExposedArea());
  a->E = TLines{TDynCoordFArray{At(From, From), At(To, From), At(To, To), At(From, To)}};
  a->D.FgColor = 9;
  a->SetNumber(33);
  return a;
}

struct TWindow {
  QImage Map = NewImage(), Ident = NewImage(200, 200, 0xFF000000);
  std::vector<TSnapInfo> Table;
  Ref<TMapCanvasWindow> Canvas;
  explicit TWindow(TTarget Target = twPaint) {
    Canvas = MakeRef<TMapCanvasWindow>(TTargetID{Target, 0}, Map, Ident, [this](const TSnapInfo& I) {
      Table.push_back(I);
      return static_cast<int>(Table.size()) + 40;
    });
    SetMetreProjection(Canvas->Projection().get());
  }
  int EntryAt(int x, int y) { return IdentIndex(Ident.pixel(x, y)); }
  int Marked(int Entry) {
    int n = 0;
    for (int y = 0; y < Ident.height(); ++y)
      for (int x = 0; x < Ident.width(); ++x) n += EntryAt(x, y) == Entry;
    return n;
  }
  int MarkedIn(int Entry, int X1, int Y1, int X2, int Y2) {
    int n = 0;
    for (int y = Y1; y <= Y2; ++y)
      for (int x = X1; x <= X2; ++x) n += EntryAt(x, y) == Entry;
    return n;
  }
};

}  // namespace

TEST(GrfDraw, BodyLabelAndCrossOutLandUnderTheObjectsEntry) {
  TRegistry reg;
  TWindow w;
  Ref<TExposedArea> a = SquareGrfDraw(60, 140);
  a->SetLabelText(0, "ABC");
  a->SetLabelMove(0, TMapCoordF{0, -75});  // above the square
  TCrossOut c = a->CrossOut();
  c.Kind = ckCross;
  c.LineWidth = TMapSize{2, muPixel};
  a->SetCrossOut(c);
  const TGrfDrawCfg cfg = PaletteCfg();
  a->Draw(w.Canvas.get(), cfg, dmNormal);
  ASSERT_EQ(w.Table.size(), 1u);
  EXPECT_EQ(w.Table[0].Idt.Number, 33);
  const int entry = 41;
  EXPECT_EQ(w.EntryAt(100, 100), entry);          // body
  EXPECT_EQ(w.EntryAt(55, 55), entry);            // the cross-out reaches past the corners
  EXPECT_EQ(w.EntryAt(145, 55), entry);
  EXPECT_EQ(w.EntryAt(56, 100), -1);              // beside the square, off the diagonals
  EXPECT_GT(w.MarkedIn(entry, 70, 10, 130, 40), 20);  // the label's letters
  // The map got the palette's colour 9 (blue) in the body.
  EXPECT_EQ(w.Map.pixel(100, 120) & 0xFFFFFF, 0x0000FFu);
}

TEST(GrfDraw, EveryDrawMode) {
  TRegistry reg;
  reg.Paint->Ident.Use = true;
  reg.Paint->Ident.FillingColor = 0xFF00FF00;
  reg.Paint->Selected.Use = false;
  struct Case {
    TDrawMode mode;
    bool marked;
  };
  const Case cases[] = {{dmNormal, true}, {dmPrint, false}, {dmErase, false}, {dmMask, false},
                        {dmIdent, false}, {dmLocated, true}, {dmSelect, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    TWindow w;
    Ref<TExposedArea> a = SquareGrfDraw(60, 140);
    a->SetLabelText(0, "ABC");
    a->Draw(w.Canvas.get(), PaletteCfg(), c.mode);
    EXPECT_EQ(w.Marked(41) > 1000, c.marked);
    if (c.mode == dmIdent) {
      EXPECT_EQ(w.Map.pixel(100, 100), 0xFF00FF00u);
    }
    if (c.mode == dmErase) {
      EXPECT_EQ(w.Map.pixel(100, 100) & 0xFFFFFF, 0xFFFFFFu);
    }
  }
}

TEST(GrfDraw, DefinitionObjectsNeitherBracketNorLabel) {
  TRegistry reg;
  TWindow w;
  Ref<TExposedArea> a = SquareGrfDraw(60, 140);
  a->SetDefinition(gdPointDef);
  a->SetLabelText(0, "ABC");
  a->SetLabelMove(0, TMapCoordF{0, -75});
  a->Draw(w.Canvas.get(), PaletteCfg(), dmNormal);
  EXPECT_TRUE(w.Table.empty());
  EXPECT_EQ(w.Marked(41), 0);
  EXPECT_NE(w.Map.pixel(100, 100), 0u);
  EXPECT_EQ(w.Map.pixel(100, 25), 0u);
}

TEST(GrfDraw, NothingWithoutTheRegistry) {
  TWindow w;
  const korvi::testlog::TLogMark mark;
  SquareGrfDraw(60, 140)->Draw(w.Canvas.get(), PaletteCfg(), dmNormal);
  EXPECT_EQ(w.Map.pixel(100, 100), 0u);
  EXPECT_NE(mark.Text().find("TGrfObject.Draw: není naalokováno globální rozhraní Map!"), std::string::npos);
}

TEST(GrfDraw, LabelsThatDrawNothing) {
  TRegistry reg;
  auto drawn = [](const Ref<IGrfObject>& O, const TGrfDrawCfg& Cfg) {
    Ref<TMapCanvasOutline> mc(new TMapCanvasOutline(200, 200));
    SetMetreProjection(mc->Projection().get());
    O->DrawLabel(mc.get(), Cfg, dmNormal);
    return mc->Lines().size();
  };
  const TGrfDrawCfg cfg = PaletteCfg();
  Ref<TExposedArea> a = SquareGrfDraw(60, 140);
  EXPECT_EQ(drawn(Ref<IGrfObject>(a), cfg), 0u);  // no text
  a->SetLabelText(0, "A");
  EXPECT_GT(drawn(Ref<IGrfObject>(a), cfg), 0u);
  a->SetLabelShow(0, false);
  EXPECT_EQ(drawn(Ref<IGrfObject>(a), cfg), 0u);
  Ref<TTestText> t(new TTestText());
  t->SetLabelText(0, "A");
  EXPECT_EQ(drawn(Ref<IGrfObject>(t), cfg), 0u);
  // With the layer's look, the object's own look does not matter.
  a->SetLabelShow(0, true);
  TWindow w1, w2;
  a->DrawLabel(w1.Canvas.get(), cfg, dmNormal);
  TTextCfg own = a->LabelDisplay();
  own.Height = TMapSize{60, muPixel};
  own.Color = 3;
  a->SetLabelDisplay(own);
  a->DrawLabel(w2.Canvas.get(), cfg, dmNormal);
  EXPECT_EQ(w1.Map, w2.Map);
  TGrfDrawCfg objLook = cfg;
  objLook.Obj.LabelDisplayMode = ldmObject;
  TWindow w3;
  a->DrawLabel(w3.Canvas.get(), objLook, dmNormal);
  EXPECT_NE(w1.Map, w3.Map);
}

TEST(GrfDraw, ColoursAndSizesOfTheKinds) {
  Ref<TExposedArea> a = SquareGrfDraw(60, 140);
  QImage img = NewImage(10, 10);
  Ref<TMapCanvasGdi> mc(new TMapCanvasGdi(img));
  TGrfDrawCfg cfg = EmptyGrfDrawCfg();
  TPalette p;
  BasicPalette(p);
  ASSERT_EQ(p.size(), 16u);
  cfg.Palette = MakeRef<TObjPaletteTable>(p);
  EXPECT_EQ(a->ResolveColour(mc.get(), cfg, 0, false, 255, 20), mc->ErrorColor());
  EXPECT_EQ(a->ResolveColour(mc.get(), cfg, 0, false, 128, 12), ColorSetAlpha(p[12].Color, 128));
  EXPECT_EQ(a->ResolveColour(mc.get(), cfg, 0, true, 255, 1), mc->ErrorColor());  // no styles palette
  cfg.Obj.Monostyle.Use = true;
  cfg.Obj.Monostyle.OwnAttribs.UseOutlineColor = true;
  cfg.Obj.Monostyle.OwnAttribs.OutlineColor = 4;
  EXPECT_EQ(a->ResolveColour(mc.get(), cfg, 0, false, 255, 12), p[4].Color);
  EXPECT_EQ(a->ResolveColour(mc.get(), cfg, 1, false, 255, 12), p[12].Color);
  cfg.Obj.Monostyle.Use = false;
  cfg.Obj.LineZoom = 2;
  TMapSize r;
  a->ResolveSize(mc.get(), cfg, r, 1, TMapSize{0.5, muPixel});
  EXPECT_EQ(+r.Size, 1.0);
  EXPECT_EQ(r.Units, muPixel);
  a->ResolveSize(mc.get(), cfg, r, 0, TMapSize{0.5, muPixel});
  EXPECT_EQ(+r.Size, 0.5);
}

TEST(GrfDraw, DoubleCrossOutLinesStandThreePenWidthsApart) {
  Ref<TExposedArea> a = SquareGrfDraw(60, 140);
  Ref<TMapCanvasOutline> mc(new TMapCanvasOutline(200, 200));
  SetMetreProjection(mc->Projection().get());
  const TMapRectF r{At(140, 140), At(60, 60), 0};
  a->DrawCrossOutMark(mc.get(), ckDoubleUp, TMapSize{1, muPixel}, r);
  const TLines l = mc->Lines();
  ASSERT_EQ(l.size(), 2u);
  EXPECT_NEAR(DistanceToLine(l[1][0], l[0][0], l[0][1]), 3.0, 1e-6);
  Ref<TMapCanvasOutline> all(new TMapCanvasOutline(200, 200));
  SetMetreProjection(all->Projection().get());
  a->DrawCrossOutMark(all.get(), ckDoubleCross, TMapSize{1, muPixel}, r);
  EXPECT_EQ(all->Lines().size(), 4u);
}

TEST(GrfGeometry, OriginAndPlainAnswers) {
  Ref<TTestLine> l(new TTestLine());
  l->E = TLines{TDynCoordFArray{TMapCoordF{10, 20}, TMapCoordF{30, 60}}};
  EXPECT_EQ(l->Origin(), (TMapCoordF{20, 40}));
  Ref<TTestPoint> p(new TTestPoint());
  EXPECT_EQ(p->LineLength(), 0);
  EXPECT_EQ(p->AreaSize(), 0);
  Ref<TMapProjection> pr(new TMapProjection(200, 200));
  SetMetreProjection(pr.get());
  EXPECT_TRUE(l->ContourObjects(Ref<IMapProjection>(pr), false, false).empty());
  int visited = 0;
  l->ForObjects([&](const Ref<IGrfObject>& O) { visited += O.get() == static_cast<IGrfObject*>(l.get()); });
  EXPECT_EQ(visited, 1);
}

TEST(GrfGeometry, ContourAndAreaAgreeWithGeos) {
  TRegistry reg;
  Ref<TMapProjection> pr(new TMapProjection(200, 200));
  SetMetreProjection(pr.get());
  Ref<TTestArea> a(new TTestArea());
  a->E = TLines{TDynCoordFArray{At(20, 20), At(170, 30), At(150, 180), At(30, 160)},
                TDynCoordFArray{At(70, 70), At(110, 70), At(110, 120), At(70, 120)}};
  const TLines contour = a->Contour(Ref<IMapProjection>(pr));
  ASSERT_EQ(contour.size(), 2u);
  const double area = a->ContourArea(Ref<IMapProjection>(pr));
  const std::string geos = Geosop("-a \"" + PolygonWkt(a->E) + "\" -f txt area");
  if (geos.empty()) GTEST_SKIP() << "geosop missing";
  EXPECT_NEAR(area, std::stod(geos), 1e-6);
  EXPECT_NEAR(a->AreaSize(), std::stod(geos), 1e-6);
  // The contour's rectangle holds every vertex.
  const TMapRectF r = a->ContourRect(Ref<IMapProjection>(pr), EmptyGrfDrawCfg(), 0);
  EXPECT_DOUBLE_EQ(r.P1.Y, At(170, 30).Y);
  EXPECT_DOUBLE_EQ(r.P2.X, At(150, 180).X);
  // Recording turns the object into plain objects of the same shape.
  RegisterTestKinds();
  const TGrfObjectList objs = a->ContourObjects(Ref<IMapProjection>(pr), true, false);
  ASSERT_EQ(objs.size(), 1u);
  EXPECT_NEAR(objs[0]->AreaSize(), std::stod(geos), 1e-3);
}

TEST(GrfGeometry, CrossOutRectangleFollowsTheObjectsDirection) {
  TRegistry reg;
  Ref<TMapProjection> pr(new TMapProjection(200, 200));
  SetMetreProjection(pr.get());
  Ref<TTestLine> l(new TTestLine());
  const double a = 33 * Pi / 180;
  const TMapCoordF s = At(100, 100);
  l->E = TLines{TDynCoordFArray{s, TMapCoordF{s.Y + 50 * std::sin(a), s.X + 50 * std::cos(a)}}};
  const TMapRectF r = l->CrossOutRect(Ref<IMapProjection>(pr), EmptyGrfDrawCfg());
  // The narrowest rectangle has its sides along the line (or across it).
  const double turned = std::fmod(r.Angle * 180 / Pi + 360.0, 90.0);
  EXPECT_TRUE(std::fabs(turned - 33) <= 1.0 || std::fabs(turned - 57) <= 1.0) << turned;
}
