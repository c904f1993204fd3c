#include <gtest/gtest.h>

#include <cmath>

#include "base/R_Geom.h"
#include "mapview/T_MapCanvasGdi.h"
#include "mapview/T_MapCanvasGroup.h"
#include "mapview/T_MapCanvasOutline.h"
#include "mapview/T_MapCanvasWindow.h"
#include "objects/T_ObjDimension.h"
#include "objects/tests/ObjTestKit.h"
#include "objects/tests/TestBytes.h"
#include "objects/tests/TestKinds.h"

using namespace korvi;
using namespace korvi::objtestkit;
using korvi::testbytes::TB;

namespace {

Ref<TObjDimension> Dim(TMapCoordF A, TMapCoordF B, float LD) {
  Ref<TObjDimension> d(new TObjDimension());
  d->SetPointA(A);
  d->SetPointB(B);
  d->SetLeaderDistance(LD);
  return d;
}

void ExpectPoint(const TMapCoordF& P, double Y, double X) {
  EXPECT_NEAR(P.Y, Y, 1e-9);
  EXPECT_NEAR(P.X, X, 1e-9);
}

}  // namespace

TEST(Dimension, WorkedExample) {
  Ref<TObjDimension> d = Dim({1000, 2000}, {1010, 2000}, 2);
  ASSERT_TRUE(d->Solution());
  EXPECT_DOUBLE_EQ(d->Distance(), 10);
  ExpectPoint(d->LineStart(), 1000, 2002);
  ExpectPoint(d->LineEnd(), 1010, 2002);
  const TDimensionPoints p = d->CalcPoints(d->Display(), nullptr);
  ExpectPoint(p.LeaderA.P1, 1000, 2000.5);
  ExpectPoint(p.LeaderA.P2, 1000, 2003);
  ExpectPoint(p.LeaderB.P1, 1010, 2000.5);
  ExpectPoint(p.LeaderB.P2, 1010, 2003);
  ExpectPoint(p.LeaderC.P1, 999, 2002);
  ExpectPoint(p.LeaderC.P2, 1011, 2002);
  ExpectPoint(p.ArrowA.P1, 999, 2001);
  ExpectPoint(p.ArrowA.P2, 1000, 2002);
  ExpectPoint(p.ArrowA.P3, 1001, 2003);
  ExpectPoint(p.ArrowB.P1, 1009, 2001);
  ExpectPoint(p.ArrowB.P3, 1011, 2003);
  ExpectPoint(p.TextOrigin, 1005, 2002.1);
  EXPECT_EQ(p.TextJustification, (TJustification{jhCenter, jvBottom}));
  // The text reads along the dimension: the direction from B to A turned back by a right angle.
  EXPECT_NEAR(p.TextRotation, Pi, 1e-12);
  // A short offset: the extension line reaches 1 m to each side of the dimension line.
  d->SetLeaderDistance(0.3f);
  const TDimensionPoints q = d->CalcPoints(d->Display(), nullptr);
  EXPECT_NEAR(q.LeaderA.P1.X, 2000.3 - 1, 1e-6);
  EXPECT_NEAR(q.LeaderA.P2.X, 2000.3 + 1, 1e-6);
  // A negative offset mirrors everything; zero counts as positive.
  d->SetLeaderDistance(-2);
  const TDimensionPoints m = d->CalcPoints(d->Display(), nullptr);
  ExpectPoint(m.LeaderA.P1, 1000, 1999.5);
  ExpectPoint(m.LeaderA.P2, 1000, 1997);
  ExpectPoint(m.ArrowA.P1, 999, 1997);
  d->SetLeaderDistance(0);
  const TDimensionPoints z = d->CalcPoints(d->Display(), nullptr);
  ExpectPoint(z.LeaderA.P1, 1000, 1999);
  ExpectPoint(z.LeaderA.P2, 1000, 2001);
}

TEST(Dimension, PlacementsArrowsAndUnitsOfSizes) {
  Ref<TObjDimension> d = Dim({1000, 2000}, {1010, 2000}, 2);
  TDimensionDisplay disp = d->Display();
  disp.ArrowStyle = dasInner;
  d->SetTextPlacement(dpRightDown);
  const TDimensionPoints p = d->CalcPoints(disp, nullptr);
  ExpectPoint(p.ArrowA.P1, 998, 2001.5);
  ExpectPoint(p.ArrowB.P3, 1012, 2002.5);
  ExpectPoint(p.TextOrigin, 1010 + 0.1 + 2, 2001.9);
  EXPECT_EQ(p.TextJustification, (TJustification{jhLeft, jvTop}));
  d->SetTextPlacement(dpCenterUp);
  const TDimensionPoints c = d->CalcPoints(disp, nullptr);
  ExpectPoint(c.ArrowA.P1, 1002, 2001.5);
  // Sizes in points count 0 without a projection and by the projection with one.
  disp.ArrowSize = TMapSize{10, muPoint};
  EXPECT_EQ(d->CalcPoints(disp, nullptr).ArrowA.P1, d->CalcPoints(disp, nullptr).ArrowA.P2);
  Ref<TMapProjection> pr(new TMapProjection(200, 200));
  SetMetreProjection(pr.get());
  const TDimensionPoints w = d->CalcPoints(disp, pr.get());
  EXPECT_NEAR(w.ArrowA.P1.Y - 1000, 2 * pr->MapSize(TMapSize{10, muPoint}), 1e-9);
}

TEST(Dimension, ObliqueAndDegenerate) {
  Ref<TObjDimension> d = Dim({1000, 2000}, {1010, 2004}, 2);
  d->SetSkew(true);
  d->SetPointC(TMapCoordF{1000, 2000});
  EXPECT_NEAR(d->Distance(), std::hypot(10, 4), 1e-9);
  d->SetPointC(TMapCoordF{1020, 2008});
  EXPECT_NEAR(d->Distance(), std::hypot(10, 4), 1e-9);
  d->SetPointC(TMapCoordF{1020, 2000});
  EXPECT_NEAR(d->Distance(), 10, 1e-9);
  const TDimensionPoints p = d->CalcPoints(d->Display(), nullptr);
  // B lies 2 m beyond the dimension line: its extension line starts 0.5 m short of B and reaches
  // 1 m past the dimension line, away from B.
  EXPECT_NEAR(p.LeaderB.P1.X, 2004 - 0.5, 1e-9);
  EXPECT_NEAR(p.LeaderB.P2.X, 2001, 1e-9);

  Ref<TObjDimension> none = Dim({1000, 2000}, {1000, 2000}, 2);
  EXPECT_FALSE(none->Solution());
  EXPECT_EQ(none->Distance(), 0);
  EXPECT_TRUE(none->BasicContour().empty());
  const TMapRectF r = none->Rect(0);
  ExpectPoint(r.P1, 1000, 2000);
  ExpectPoint(r.P2, 1000, 2000);
  Ref<TMapCanvasOutline> mc(new TMapCanvasOutline(200, 200));
  SetMetreProjection(mc->Projection().get());
  none->DrawBody(mc.get(), EmptyGrfDrawCfg(), dmNormal);
  const TLines drawn = mc->Lines();
  ASSERT_EQ(drawn.size(), 2u);
  for (const auto& l : drawn) EXPECT_LT(PolylineLength(l), 1e-9);
}

TEST(Dimension, SwapTransformAndGeometryAnswers) {
  Ref<TObjDimension> d = Dim({1000, 2000}, {1010, 2004}, 2.5f);
  d->SetSkew(true);
  d->SetPointC(TMapCoordF{1020, 2001});
  const TMapCoordF start = d->LineStart(), end = d->LineEnd();
  d->SwapPoints();
  ExpectPoint(d->PointA(), 1010, 2004);
  EXPECT_NEAR(d->LineStart().Y, end.Y, 1e-4);
  EXPECT_NEAR(d->LineEnd().X, start.X, 1e-4);
  d->SwapPoints();
  ExpectPoint(d->PointA(), 1000, 2000);
  EXPECT_NEAR(d->LeaderDistance(), 2.5, 1e-5);

  Ref<TObjDimension> t = Dim({1000, 2000}, {1010, 2000}, 2);
  TTransformation tr;
  tr.Rotation(TMapCoordF{1000, 2000}, Pi / 2);
  tr.Move(5, 5);
  const TMapCoordF mapped = tr.T(t->LineStart());
  t->Transformation(tr);
  EXPECT_NEAR(t->LineStart().Y, mapped.Y, 1e-4);
  EXPECT_NEAR(t->LineStart().X, mapped.X, 1e-4);
  EXPECT_NEAR(t->LeaderDistance(), 2, 1e-5);

  EXPECT_EQ(t->BasicContour()[0].size(), 4u);
  EXPECT_DOUBLE_EQ(t->LineLength(), 10);
  EXPECT_TRUE(t->AsPileElements().empty());
  EXPECT_EQ(t->Overlap(Ref<IGrfObject>(t->DuplicateGrf())), 1.0);
  EXPECT_EQ(t->Overlap(Ref<IGrfObject>(d)), 0.0);
  EXPECT_THROW(t->Overlap(Ref<IGrfObject>(new korvi::testkinds::TTestLine())), Exception);
  Ref<TMapProjection> pr(new TMapProjection(200, 200));
  SetMetreProjection(pr.get());
  const TMapRectF cr = d->CrossOutRect(Ref<IMapProjection>(pr), EmptyGrfDrawCfg());
  const TMapCoordF b1 = d->ProjectedPointB();
  EXPECT_NEAR(cr.Angle, NormalizeAngle(std::atan2(b1.Y - 1000, b1.X - 2000) + Pi / 2), 1e-4);
}

TEST(Dimension, InAreaAgreesWithGeos) {
  Ref<TObjDimension> d = Dim({1000, 2000}, {1030, 2010}, 2);
  const TLines area{TDynCoordFArray{{990, 1990}, {1012, 1995}, {1020, 2020}, {995, 2015}}};
  const double share = d->InArea(area);
  const std::string wkt = LineWkt(TDynCoordFArray{d->PointA(), d->PointB()});
  const std::string inside = Geosop("-a \"" + wkt + "\" -b \"" + PolygonWkt(area) + "\" -f wkt intersection");
  if (inside.empty()) GTEST_SKIP() << "geosop missing";
  const double len = std::stod(Geosop("-a \"" + inside + "\" -f txt length"));
  // The area routines work to a tenth of a millimetre.
  EXPECT_NEAR(share * d->Distance(), len, 0.001);
  EXPECT_GT(share, 0.1);
  EXPECT_LT(share, 0.9);
  EXPECT_EQ(Dim({1000, 2000}, {1000, 2000}, 1)->InArea(area), 0);
}

TEST(Dimension, ShownText) {
  Ref<TObjDimension> d = Dim({1000, 2000}, {1012.3456, 2000}, 2);
  EXPECT_EQ(d->FinalText(), "12,35 m");
  TDimensionDisplay disp = d->Display();
  disp.Units = duMM;
  disp.DecimalPlaces = 0;
  d->SetDisplay(disp);
  d->SetPointB(TMapCoordF{1001.5, 2000});
  d->SetText("Délka#$");
  EXPECT_EQ(d->FinalText(), "Délka1500mm");
  d->SetText("bez značek");
  EXPECT_EQ(d->FinalText(), "bez značek");
  d->SetText("");
  EXPECT_EQ(d->FinalText(), "");
  disp.Units = duDM;
  d->SetDisplay(disp);
  d->SetText("#$");
  EXPECT_EQ(d->FinalText(), "150cm");
}

TEST(Dimension, StoredPartsPresentOnlyWhenChanged) {
  Ref<TObjDimension> d(new TObjDimension());
  EXPECT_FALSE(d->EntityExist(240));
  EXPECT_FALSE(d->EntityExist(241));
  d->SetPointC(TMapCoordF{5, 5});
  EXPECT_FALSE(d->EntityExist(241));
  d->SetTextPlacement(dpLeftDown);
  EXPECT_TRUE(d->EntityExist(241));
  TDimensionDisplay disp = d->Display();
  disp.ArrowOpacity = 1;
  d->SetDisplay(disp);
  EXPECT_TRUE(d->EntityExist(240));
}

TEST(Dimension, StoredPartsGoldenAndOlder) {
  Ref<TObjDimension> d = Dim({1000.0004, 2000.0006}, {1010, 2000}, -1.5f);
  TDimensionDisplay disp = d->Display();
  disp.FontName = "Verdana";
  disp.LeaderColor = 3;
  d->SetDisplay(disp);
  TB display;
  display.u8(240).u8(2).u8(3).u8(2).size(0.1, 0).utf16("Verdana").size(2, 0).u8(0).u16(0).u8(255);
  display.size(0.5, 0).size(1, 0).u8(0).size(0.6, 1).u16(3).u8(255);
  display.u8(0).size(1, 0).u8(0).size(1.2, 1).u16(0).u8(255);
  TB description;
  description.u8(241).u8(1).u32(1000000).u32(2000001).u32(1010000).u32(2000000).u32(0).u32(0);
  description.f32(-1.5f).u8(0).utf16("# $").u8(1);
  TGrfFileRec rec;
  ASSERT_TRUE(d->SaveToData(rec));
  std::vector<std::uint8_t> row;
  GrfFileRecToBytes(rec, row);
  TB want;
  want.add(description).add(display).u8(254);
  EXPECT_EQ(std::vector<std::uint8_t>(row.begin() + GrfFileRecHeaderSize, row.end()), want.V);
  // Read back: the stored coordinates are whole thousandths.
  Ref<TObjDimension> r(new TObjDimension());
  std::string log;
  ASSERT_TRUE(r->LoadFromData(rec, log)) << log;
  ExpectPoint(r->PointA(), 1000, 2000.001);
  EXPECT_EQ(r->Display().FontName, "Verdana");
  EXPECT_FALSE(r->EntityExist(248));

  auto readDyn = [](const TB& Dyn, TGrfDefinition Def, std::string& Log) {
    Ref<TObjDimension> o(new TObjDimension());
    TB all;
    all.idt(6, 0, 0, 0).u32(0).u32(0).u32(0).u32(0);
    for (int i = 0; i < 24; ++i) all.u8(0);
    all.f64(401768).u8(4).u8(1).i32(0).i32(0).add(Dyn);
    TGrfFileRec rr;
    GrfFileRecFromBytes(all.V.data(), all.V.size(), rr);
    o->SetDefinition(Def);
    // The reader clears the object first; the definition matters only to the older display.
    o->LoadFromData(rr, Log);
    return o;
  };
  std::string l;
  // Version 1 of the display: the font name in Windows-1250.
  TB v1;
  v1.u8(240).u8(1).u8(0).u8(1).size(0.2, 0).ansi32("Žluť").size(3, 0).u8(1).u16(4).u8(200);
  v1.size(0.5, 0).size(1, 0).u8(2).size(0.6, 1).u16(0).u8(255).u8(1).size(1, 0).u8(0).size(1.2, 1).u16(0).u8(255).u8(254);
  Ref<TObjDimension> o1 = readDyn(v1, gdObject, l);
  EXPECT_TRUE(l.empty()) << l;
  EXPECT_EQ(o1->Display().FontName, "Žluť");
  EXPECT_EQ(o1->Display().ArrowStyle, dasInner);
  EXPECT_EQ(o1->Display().LeaderDashStyle, dsDash);
  // Version 0 with a style name: on an ordinary object the part is the name alone.
  TB v0;
  v0.u8(240).u8(0).ansi8("Kóty").u8(254);
  Ref<TObjDimension> o0 = readDyn(v0, gdObject, l);
  EXPECT_TRUE(l.empty()) << l;
  EXPECT_EQ(o0->GetStyle(0), "Kóty");
  EXPECT_EQ(o0->Display().FontName, "Arial");
  // Version 0 without a style name: the display follows, with its one-byte font name.
  TB v0b;
  v0b.u8(240).u8(0).ansi8("").u8(5).u8(1).size(0.2, 0).ansi8("Arial CE").u8(9).size(3, 0).u8(1).u16(4).u8(200);
  v0b.size(0.5, 0).size(1, 0).u8(2).size(0.6, 1).u16(0).u8(255).u8(1).size(1, 0).u8(0).size(1.2, 1).u16(0).u8(255).u8(254);
  Ref<TObjDimension> o0b = readDyn(v0b, gdObject, l);
  EXPECT_TRUE(l.empty()) << l;
  EXPECT_EQ(o0b->Display().Units, duKM);
  EXPECT_EQ(o0b->Display().FontName, "Arial CE");
  EXPECT_EQ(o0b->Display().FontOpacity, 200);
  // Version 0 of the description: the text with a one-byte count.
  TB d0;
  d0.u8(241).u8(0).u32(1).u32(2).u32(3).u32(4).u32(5).u32(6).f32(1).u8(1).ansi8("č #").u8(4).u8(254);
  Ref<TObjDimension> od = readDyn(d0, gdObject, l);
  EXPECT_TRUE(l.empty()) << l;
  EXPECT_EQ(od->Text(), "č #");
  EXPECT_TRUE(od->Skew());
  EXPECT_EQ(od->TextPlacement(), dpCenterDown);
  readDyn(TB().u8(240).u8(3).u8(254), gdObject, l);
  EXPECT_EQ(l, "chyba čtení objektu: neznámá verze zobrazovacích atributů (3)");
  readDyn(TB().u8(241).u8(2).u8(254), gdObject, l);
  EXPECT_EQ(l, "chyba čtení objektu: neznámá verze popisu tvaru (2)");
}

TEST(Dimension, Attributes) {
  Ref<TObjDimension> d(new TObjDimension());
  EXPECT_EQ(d->AttrKinds().count(), 26u);
  d->SetAttributeByKind(akDimensionArrowSize, TVariant("2.5 pt"));
  EXPECT_EQ(+d->Display().ArrowSize.Size, 2.5);
  EXPECT_EQ(d->Display().ArrowSize.Units, muPoint);
  d->SetAttributeByKind(akDimensionArrowSize, TVariant("2.5"));
  EXPECT_EQ(+d->Display().ArrowSize.Size, 0);
  EXPECT_EQ(d->Display().ArrowSize.Units, muMeter);
  d->SetAttributeByKind(akDimensionArrowSize, TVariant("abc pt"));
  EXPECT_EQ(+d->Display().ArrowSize.Size, 0);
  EXPECT_EQ(d->Display().ArrowSize.Units, muPoint);
  d->SetAttributeByKind(akDimensionLeaderDistance, TVariant("1,5"));
  EXPECT_FLOAT_EQ(d->LeaderDistance(), 1.5f);
  d->SetAttributeByKind(akDimensionLeaderDistance, TVariant("nic"));
  EXPECT_FLOAT_EQ(d->LeaderDistance(), 1.5f);
  d->SetAttributeByKind(akDimensionLeaderDistance, TVariant(-0.25));
  EXPECT_FLOAT_EQ(d->LeaderDistance(), -0.25f);
  d->SetAttributeByKind(akFontStyles, TVariant("B I"));
  EXPECT_EQ(AttrToText(d->GetAttributeByKind(akFontStyles)), "B I");
  d->SetAttributeByKind(akDimensionUnits, TVariant(5));
  EXPECT_EQ(d->Display().Units, duKM);
  EXPECT_EQ(AttrToText(d->GetAttributeByKind(akDimensionLeaderWidth)), "0.6 pt");
  d->SetAttributeByKind(akCrossOutKind, TVariant(3));
  EXPECT_EQ(d->CrossOut().Kind, ckCross);
  TOwnAttribs own;
  own.UseOutlineColor = true;
  own.OutlineColor = 8;
  own.UseFillingColor = true;
  own.FillingColor = 9;
  d->SetOwnAttribs(own);
  EXPECT_EQ(d->Display().FontColor, 8);
  EXPECT_EQ(d->Display().ArrowColor, 8);
  EXPECT_EQ(+d->Display().LeaderWidth.Size, 0.6);
}

TEST(Dimension, InformationLines) {
  Ref<TObjDimension> d = Dim({1000, 2000}, {1010, 2000}, 2);
  d->SetSkew(true);
  TStringList l;
  d->Info(l, false);
  const std::string t = l.Text();
  EXPECT_EQ(t.find("<b>Zobrazovací atributy</b>"), std::string::npos) << "default display";
  EXPECT_NE(t.find("   Šikmá kóta"), std::string::npos);
  EXPECT_NE(t.find("   Vzdálenost vynášecí čáry: 2,00 m"), std::string::npos);
  EXPECT_NE(t.find("   Text: uprostřed nahoře"), std::string::npos);
  TDimensionDisplay disp = d->Display();
  disp.LeaderDashStyle = dsDash;
  d->SetDisplay(disp);
  TStringList l2;
  d->Info(l2, false);
  EXPECT_NE(l2.Text().find("Styl vynášecí čáry: čárkovaná"), std::string::npos);
  EXPECT_NE(l2.Text().find("Jednotky rozměru: m"), std::string::npos);
}

TEST(Dimension, DrawsItsPartsAndItsEntry) {
  TRegistry reg;
  QImage map = NewImage(), ident = NewImage(200, 200, 0xFF000000);
  std::vector<TSnapInfo> table;
  Ref<TMapCanvasWindow> mc = MakeRef<TMapCanvasWindow>(TTargetID{twPaint, 0}, map, ident, [&](const TSnapInfo& I) {
    table.push_back(I);
    return 6;
  });
  SetMetreProjection(mc->Projection().get());
  Ref<TObjDimension> d = Dim(At(40, 150), At(160, 150), 30);  // the dimension line 30 m above
  TDimensionDisplay disp = d->Display();
  disp.LeaderWidth = TMapSize{2, muPixel};
  disp.FontHeight = TMapSize{14, muMeter};
  d->SetDisplay(disp);
  TGrfDrawCfg cfg = EmptyGrfDrawCfg();
  TPalette p;
  DefaultPalette(p);
  cfg.Palette = MakeRef<TObjPaletteTable>(p);
  d->Draw(mc.get(), cfg, dmNormal);
  ASSERT_EQ(table.size(), 1u);
  // The dimension line runs at pixel row 120, the extension lines at columns 40 and 160.
  for (int x : {60, 100, 140}) EXPECT_EQ(IdentIndex(ident.pixel(x, 120)), 6) << x;
  EXPECT_EQ(IdentIndex(ident.pixel(40, 135)), 6);
  EXPECT_EQ(IdentIndex(ident.pixel(160, 135)), 6);
  EXPECT_EQ(IdentIndex(ident.pixel(100, 135)), -1);
  EXPECT_EQ(qAlpha(map.pixel(100, 120)), 255);
  // The text stands above the dimension line.
  int text = 0;
  for (int y = 95; y < 118; ++y)
    for (int x = 80; x < 120; ++x) text += IdentIndex(ident.pixel(x, y)) == 6;
  EXPECT_GT(text, 10);
}

TEST(Dimension, SampleCentresItsText) {
  korvi::testkinds::RegisterTestKinds();
  TRegistry reg;
  Ref<TMapCanvasGroup> mc(new TMapCanvasGroup("T", TPalette{}, 0, false, false, RegisteredGrfObjectFactory()));
  mc->Projection()->SetClientWidth(120);
  mc->Projection()->SetClientHeight(40);
  mc->Projection()->SetProjection(96, Centre, MetrePerPixelScale, 0);
  Ref<TObjDimension> d = Dim({1000, 2000}, {1010, 2000}, 2);
  d->SetTextPlacement(dpRightDown);
  d->DrawSample(mc.get());
  Ref<IObjText> text;
  for (const auto& o : mc->Objects())
    if (Ref<IObjText> t = QueryInterface<IObjText>(o)) text = t;
  ASSERT_TRUE(text);
  EXPECT_EQ(text->Description().Text, "10,00 m");
  EXPECT_EQ(text->TextDisplay().Justification, (TJustification{jhCenter, jvTop}));
  EXPECT_NEAR(text->Description().Origin.Y, Centre.Y, 0.6);
  EXPECT_GE(text->Description().Origin.X, Centre.X - 0.5);
}
