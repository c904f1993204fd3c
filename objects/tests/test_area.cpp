#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "base/R_AreaQuery.h"
#include "base/R_Polyline.h"
#include "mapview/T_MapCanvasGdi.h"
#include "mapview/T_MapCanvasWindow.h"
#include "objects/T_ObjArea.h"
#include "objects/tests/ObjTestKit.h"
#include "objects/tests/TestBytes.h"
#include "objects/tests/TestLog.h"
#include "ui/R_Msg.h"

using namespace korvi;
using namespace korvi::objtestkit;
using korvi::testbytes::TB;
using korvi::testlog::TLogMark;

namespace {

Ref<tObjArea> NewArea() { return Ref<tObjArea>(new tObjArea()); }

TVersion Ver(int Major, int Minor) {
  TVersion v;
  v.Make(static_cast<std::uint8_t>(Major), static_cast<std::uint8_t>(Minor));
  return v;
}

TAreaDisplayRec ReadDisplay(const TB& Bytes, TVersion V = Ver(1, 4), TGrfDefinition Def = gdObject,
                            Ref<tObjArea>* Obj = nullptr) {
  Ref<tObjArea> a = NewArea();
  a->SetDefinition(Def);
  a->SetVersion(V);
  TGrfReader r(Bytes.V.data(), Bytes.V.size());
  a->LoadDisplay(r);
  if (Obj) *Obj = a;
  return a->AreaDisplay();
}

TDynCoordFArray Square(double Y, double X, double Side) {
  return {TMapCoordF{Y, X}, TMapCoordF{Y + Side, X}, TMapCoordF{Y + Side, X + Side}, TMapCoordF{Y, X + Side}};
}

// Version 2 and older: the outline's standard pen (dash, reserved, width, colour, opacity, cap,
// reserved) and the standard filling.
void OldOutline(TB& t, int Dash) { t.u8(Dash).u8(0).size(6, muPoint).u16(3).u8(200).u8(1).u8(0); }
void OldFilling(TB& t, int Hatch, double Size, int FgOpacity) {
  t.u8(Hatch).size(Size, muPoint).f32(0.5f).u16(4).u8(FgOpacity).u16(5).u8(6);
}

}  // namespace

TEST(ObjArea, DisplayOfTheWorkedSizeAndItsVersions) {
  Ref<tObjArea> a = NewArea();
  EXPECT_EQ(a->Kind(), 3);
  std::vector<std::uint8_t> out;
  TGrfWriter w(out);
  a->SaveDisplay(w);
  EXPECT_EQ(out.size(), 126u);
  TAreaDisplayRec d = a->AreaDisplay();
  d.CustomOutlineDefLink = "čára";
  a->SetAreaDisplay(d);
  TGrfFileRec rec;
  ASSERT_TRUE(a->SaveToData(rec));
  EXPECT_TRUE(a->EntityExist(gtDisplay));
  out.clear();
  a->SaveDisplay(w);
  EXPECT_EQ(out.size(), 126u + 2 * 4);
  Ref<tObjArea> fresh = NewArea();
  ASSERT_TRUE(fresh->SaveToData(rec));
  EXPECT_FALSE(fresh->EntityExist(gtDisplay));

  // Every field of version 7 reads back.
  TAreaDisplayRec f = DefaultAreaDisplay();
  f.OutlineMode = dmCustom;
  f.OutlineDashStyle = dsDot;
  f.OutlineWidth = TMapSize{0.2, muMeter};
  f.OutlineColor = 99;
  f.OutlineDashCap = dcRound;
  f.CustomOutlineDefLink = "L ž";
  f.CustomOutlineDefNumber = 17;
  f.CustomOutlineZoomLength = 3;
  f.CustomOutlineUnit = muDynamic;
  f.CustomOutlineLayout = llFixed;
  f.CustomOutlineOwnAttribs.UseOutlineColor = true;
  f.CustomOutlineOwnAttribs.OutlineColor = 8;
  f.FillingMode = dmCustom;
  f.FillingHatchStyle = hsBrick;
  f.FillingHatchSize = TMapSize{2, muPixel};
  f.FillingHatchAngle = 0.3f;
  f.FillingBgOpacity = 40;
  f.CustomFillingDefLink = "H";
  f.CustomFillingDefNumber = -3;
  f.CustomFillingZoomHeight = 0.5f;
  f.CustomFillingMoveY = 1.25f;
  f.CustomFillingMoveX = -2;
  f.CustomFillingUnit = muPoint;
  f.CustomFillingAngle = 1;
  f.CustomFillingOwnAttribs.TextAdaptation = taOutline;
  a->SetAreaDisplay(f);
  out.clear();
  a->SaveDisplay(w);
  TB written;
  written.V = out;
  EXPECT_TRUE(SameAreaDisplay(ReadDisplay(written), f));

  // An object of version 0.0 has no version byte: dash and hatch codes are converted.
  TB v0 = TB().u8(0).u8(dmStandard);
  OldOutline(v0, 4);
  v0.u8(dmStandard);
  OldFilling(v0, 3, 6, 255);
  const TAreaDisplayRec r0 = ReadDisplay(v0, TVersion{});
  EXPECT_EQ(r0.OutlineDashStyle, dsThickDot);
  EXPECT_EQ(r0.FillingHatchStyle, hsSimple);
  EXPECT_DOUBLE_EQ(r0.FillingHatchSize.Size, 4.3);
  EXPECT_FLOAT_EQ(r0.FillingHatchAngle, 0.5f + static_cast<float>(0.7853981633974483));
  EXPECT_EQ(r0.OutlineColor, 3);
  // The same bytes behind a version byte 1: no dash conversion, the hatch still converted.
  TB v1 = TB().u8(1);
  v1.V.insert(v1.V.end(), v0.V.begin(), v0.V.end());
  const TAreaDisplayRec r1 = ReadDisplay(v1);
  EXPECT_EQ(r1.OutlineDashStyle, dsThinestDash);
  EXPECT_EQ(r1.FillingHatchStyle, hsSimple);
  // Old code 7 with opacity 255: solid at 13.
  TB v2 = TB().u8(2).u8(dmNone).u8(dmStandard);
  OldFilling(v2, 7, 6, 255);
  const TAreaDisplayRec r2 = ReadDisplay(v2);
  EXPECT_EQ(r2.FillingHatchStyle, hsSolid);
  EXPECT_EQ(r2.FillingFgOpacity, 13);
  EXPECT_EQ(r2.OutlineMode, dmNone);
  EXPECT_TRUE(SameMapSize(r2.OutlineWidth, TMapSize{0.6, muPoint}));

  // A styled ordinary object stops after the name; a style definition reads on.
  TB styled = TB().u8(1).u8(2).u8('s').u8('t').u8(dmStandard);
  OldOutline(styled, 2);
  styled.u8(dmNone);
  Ref<tObjArea> o;
  const TAreaDisplayRec rs = ReadDisplay(styled, Ver(1, 4), gdObject, &o);
  EXPECT_EQ(o->GetStyle(0), "st");
  EXPECT_TRUE(SameAreaDisplay(rs, DefaultAreaDisplay()));
  EXPECT_EQ(ReadDisplay(styled, Ver(1, 4), gdStyle).OutlineColor, 3);

  // Versions 4 and 5: own colour for outline and filling, units, then the shifts.
  for (int ver : {4, 5, 6}) {
    TB t = TB().u8(ver).u8(dmCustom);
    OldOutline(t, 0);
    t.i32(1).u8('A').i32(7).u8(1).u16(21).u8(22).f32(2).f32(3).u8(muPixel).u8(llStretched);
    t.u8(dmCustom);
    OldFilling(t, 3, 6, 255);
    t.i32(0).i32(9).u8(0).u16(0).u8(0).f32(4).f32(5);
    if (ver >= 5) t.f32(0.5f).f32(-0.5f);
    t.u8(muPoint).f32(0.25f);
    const TAreaDisplayRec r = ReadDisplay(t);
    SCOPED_TRACE(ver);
    EXPECT_EQ(r.CustomOutlineDefLink, "A");
    EXPECT_TRUE(r.CustomOutlineOwnAttribs.UseFillingColor);
    EXPECT_EQ(r.CustomOutlineOwnAttribs.FillingOpacity, 22);
    EXPECT_EQ(r.CustomOutlineUnit, muPixel);
    EXPECT_EQ(r.CustomOutlineLayout, llStretched);
    EXPECT_EQ(r.CustomFillingDefNumber, 9);
    EXPECT_EQ(r.CustomFillingZoomHeight, 5.0f);
    EXPECT_EQ(r.CustomFillingMoveY, ver >= 5 ? 0.5f : 0.0f);
    EXPECT_EQ(r.CustomFillingUnit, muPoint);
    EXPECT_EQ(r.CustomFillingAngle, 0.25f);
    EXPECT_EQ(r.FillingHatchStyle, ver == 6 ? static_cast<TMCHatchStyle>(3) : hsSimple);
  }
  try {
    ReadDisplay(TB{8});
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "neznámá verze zobrazovacích atributů (8)");
  }
}

TEST(ObjArea, AttributesZoomAndOwnAttributes) {
  Ref<tObjArea> a = NewArea();
  a->SetAttributeByKind(akLineWidth, TVariant("2"));
  EXPECT_TRUE(SameMapSize(a->AreaDisplay().OutlineWidth, TMapSize{0, muMeter}));
  a->SetAttributeByKind(akLineWidth, TVariant("1.5 px"));
  EXPECT_TRUE(SameMapSize(a->AreaDisplay().OutlineWidth, TMapSize{1.5, muPixel}));
  a->SetAttributeByKind(akFillingHatchSize, TVariant("2,5 xx"));
  EXPECT_TRUE(SameMapSize(a->AreaDisplay().FillingHatchSize, TMapSize{2.5, muMeter}));
  a->SetAttributeByKind(akLineCustomOwnOutlineColor, TVariant(-1));
  EXPECT_EQ(AttrToInt(a->GetAttributeByKind(akLineCustomOwnOutlineColor)), -1);
  EXPECT_EQ(AttrToText(a->GetAttributeByKind(akFillingHatchSize)), "2.5 m");

  Ref<tObjArea> z = NewArea();
  z->ZoomDisplayAttribs(2);
  const TAreaDisplayRec d = z->AreaDisplay();
  EXPECT_TRUE(SameMapSize(d.OutlineWidth, TMapSize{0.6, muPoint}));
  EXPECT_TRUE(SameMapSize(d.FillingHatchSize, TMapSize{6, muPoint}));
  EXPECT_EQ(d.CustomOutlineZoomWidth, 2.0f);
  EXPECT_EQ(d.CustomOutlineZoomLength, 2.0f);
  EXPECT_EQ(d.CustomFillingZoomWidth, 2.0f);
  EXPECT_EQ(d.CustomFillingZoomHeight, 2.0f);

  // A patterned standard filling takes the outline colour as pattern, the filling colour as ground.
  TAreaDisplayRec h = DefaultAreaDisplay();
  h.FillingMode = dmStandard;
  h.FillingHatchStyle = hsSimple;
  a->SetAreaDisplay(h);
  TOwnAttribs own;
  own.UseOutlineColor = own.UseFillingColor = true;
  own.OutlineColor = 5;
  own.FillingColor = 6;
  a->SetOwnAttribs(own);
  EXPECT_EQ(a->AreaDisplay().FillingFgColor, 5);
  EXPECT_EQ(a->AreaDisplay().FillingBgColor, 6);
  EXPECT_EQ(a->AreaDisplay().OutlineColor, 5);
}

TEST(ObjArea, ElementsVerticesAndTheirReports) {
  const TSilentModeScope silent;
  Ref<tObjArea> a = NewArea();
  TDynCoordFArray five = Square(1000, 2000, 10);
  five.push_back(TMapCoordF{1005, 1995});
  a->ElementAdd(five);
  EXPECT_EQ(CompareCoords(a->GetCoord(0, -1), five[4]), 0);
  EXPECT_EQ(CompareCoords(a->GetCoord(0, 5), five[0]), 0);
  a->ElementAdd(TDynCoordFArray{});
  {
    const TLogMark mark;
    EXPECT_EQ(a->GetCoord(1, 0).Y, 0);
    a->CoordDelete(0, 5);
    a->ElementInsert(2, five);
    const std::string t = mark.Text();
    EXPECT_NE(t.find("tObjArea: Index out of bounds in GetCoord (1/0)"), std::string::npos) << t;
    EXPECT_NE(t.find("tObjArea: Index out of bounds in DeleteCoord (0/5)"), std::string::npos);
    EXPECT_NE(t.find("tObjArea: Index out of bounds in ElementInsert (2)"), std::string::npos);
  }
  a->CoordInsert(0, 5, TMapCoordF{1001, 1999});
  EXPECT_EQ(a->GetCoordCount(0), 6);
  Ref<tObjArea> three = NewArea();
  three->ElementAdd(TDynCoordFArray{TMapCoordF{1, 1}, TMapCoordF{2, 2}, TMapCoordF{3, 1}});
  EXPECT_EQ(three->CoordAdd(0, TMapCoordF{4, 4}), 4);

  const TMapCoordF A{1000, 2000}, B{1010, 2000}, C{1010, 2010};
  Ref<tObjArea> dup = NewArea();
  dup->ElementAdd(TDynCoordFArray{A, A, B, C, A});
  dup->ElementAdd(TDynCoordFArray{A, B, A});
  dup->RemDuplPoints();
  ASSERT_EQ(dup->ElementCount(), 1);
  EXPECT_TRUE(PolylinesEqual(dup->GetElement(0), (TDynCoordFArray{A, B, C})));
  dup->ClockwiseOrder();
  EXPECT_GE(ContourSignedArea(dup->GetElement(0)), 0);
}

TEST(ObjArea, MeasuresAgreeWithGeos) {
  Ref<tObjArea> a = NewArea();
  a->SetElements(TLines{Square(1000, 2000, 10), Square(1004, 2004, 2)});
  EXPECT_NEAR(a->AreaSize(), 96, 1e-9);
  EXPECT_NEAR(a->AreaLength(), 48, 1e-9);
  EXPECT_NEAR(a->ElementSize(1), 4, 1e-9);
  TStringList info;
  a->Info(info, false);
  EXPECT_NE(info.Text().find("   Celková výměra: 96 m2"), std::string::npos) << info.Text();
  EXPECT_NE(info.Text().find("   Výměra: 4 m2"), std::string::npos);
  // A closed copy of the first vertex changes nothing.
  Ref<tObjArea> closed = NewArea();
  TDynCoordFArray sq = Square(1000, 2000, 10);
  sq.push_back(sq[0]);
  closed->SetElements(TLines{sq});
  EXPECT_NEAR(closed->AreaSize(), 100, 1e-9);
  EXPECT_NEAR(closed->AreaLength(), 40, 1e-9);

  // Awkward shapes: crossing rings (even-odd), a bow tie, holes, and a half inside.
  struct TCase {
    const char* Name;
    TLines Rings;
  };
  const std::vector<TCase> cases = {
      {"hole", {Square(1000, 2000, 10), Square(1004, 2004, 2)}},
      {"crossing squares", {Square(1000, 2000, 10), Square(1005.5, 2003.25, 10)}},
      {"island in hole", {Square(1000, 2000, 30), Square(1005, 2005, 20), Square(1010, 2010, 5)}},
      {"skew", {{TMapCoordF{1000, 2000}, TMapCoordF{1013.3, 2001.7}, TMapCoordF{1007.1, 2019.9}, TMapCoordF{998.2, 2011.4}}}},
  };
  const TLines clip{Square(1000, 1995, 20)};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Ref<tObjArea> o = NewArea();
    o->SetElements(c.Rings);
    // GEOS measures the symmetric difference of the rings: the even-odd area.
    TLines closedRings;
    for (const auto& r : c.Rings) closedRings.push_back(CloseContour(r));
    std::string geom = "POLYGON EMPTY";
    for (const auto& r : c.Rings) {
      const std::string next = Geosop("-a \"" + geom + "\" -b \"" + PolygonWkt(TLines{r}) + "\" -p 10 -f wkt symDifference");
      if (next.empty()) GTEST_SKIP() << "geosop is missing";
      geom = next;
    }
    const double area = std::stod(Geosop("-a \"" + geom + "\" -p 10 -f txt area"));
    EXPECT_NEAR(o->AreaSize(), area, 1e-6);
    const std::string inter = Geosop("-a \"" + geom + "\" -b \"" + PolygonWkt(clip) + "\" -p 10 -f wkt intersection");
    const double inside = std::stod(Geosop("-a \"" + inter + "\" -p 10 -f txt area"));
    // Crossings are snapped to the millimetre grid of the area queries: a crossing off the grid
    // moves the result by a fraction of the perimeter times 1 mm.
    EXPECT_NEAR(o->InArea(clip) * o->AreaSize(), inside, 0.002);
    Ref<tObjArea> other = NewArea();
    other->SetElements(clip);
    EXPECT_NEAR(o->Overlap(Ref<IGrfObject>(other)), inside / area, 0.002 / area);
  }
  Ref<tObjArea> tiny = NewArea();
  tiny->SetElements(TLines{Square(1000, 2000, 0.005)});
  EXPECT_EQ(tiny->InArea(clip), 0);
}

TEST(ObjArea, DescriptionFormsAndPileElements) {
  Ref<tObjArea> a = NewArea();
  a->SetElements(TLines{Square(1000.0004, 2000, 10), Square(1004, 2004, 2)});
  std::vector<std::uint8_t> out;
  TGrfWriter w(out);
  a->SaveDescription(w);
  EXPECT_EQ(out.size(), 1u + 2 + 2 * (2 + 4 * 8));
  Ref<tObjArea> b = NewArea();
  b->SetVersion(Ver(1, 4));
  TGrfReader r(out.data(), out.size());
  b->LoadDescription(r);
  EXPECT_NEAR(b->GetCoord(0, 0).Y, 1000.0, 1e-12);

  // XML: version 0 or missing leaves the elements; an unknown one is logged.
  Ref<IXmlDocument> doc(new TXmlDocument("o"));
  a->SaveDescriptionXML(doc->DocumentElement());
  Ref<tObjArea> x = NewArea();
  x->LoadDescriptionXML(doc->DocumentElement());
  EXPECT_TRUE(LinesEqual(x->Elements(), b->Elements()));  // both on the millimetre
  doc->DocumentElement()->Find("description", 0)->SetChildValues("ver", 0, TVariant(0));
  Ref<tObjArea> keep = NewArea();
  keep->SetElements(TLines{Square(1, 1, 1)});
  keep->LoadDescriptionXML(doc->DocumentElement());
  EXPECT_EQ(keep->ElementCount(), 1);
  doc->DocumentElement()->Find("description", 0)->SetChildValues("ver", 0, TVariant(2));
  const TLogMark mark;
  keep->LoadDescriptionXML(doc->DocumentElement());
  EXPECT_NE(mark.Text().find("tObjArea: LoadDescription - unknown XML version"), std::string::npos);

  TAreaDisplayRec d = DefaultAreaDisplay();
  d.FillingMode = dmStandard;
  a->SetAreaDisplay(d);
  const TPileElements pe = a->AsPileElements();
  ASSERT_EQ(pe.size(), 3u);
  EXPECT_EQ(pe[0]->Kind(), pkArea);
  EXPECT_EQ(pe[1]->Kind(), pkLine);
  d.OutlineMode = dmNone;
  d.FillingMode = dmNone;
  a->SetAreaDisplay(d);
  EXPECT_TRUE(a->AsPileElements().empty());
}

namespace {
struct TDrawn {
  QImage Img = NewImage();
  Ref<TMapCanvasGdi> Canvas;
  TDrawn() {
    Canvas = MakeRef<TMapCanvasGdi>(Img);
    SetMetreProjection(Canvas->Projection().get());
    Canvas->SetQuality(rqStandard);
    Canvas->SetErrorColor(0xFFFF00FFu);
  }
};

QPainterPath PathOf(const std::vector<std::vector<std::pair<int, int>>>& Rings) {
  QPainterPath p;
  p.setFillRule(Qt::OddEvenFill);
  for (const auto& r : Rings) {
    QPolygonF poly;
    for (auto [x, y] : r) poly << QPointF(x, y);
    p.addPolygon(poly);
    p.closeSubpath();
  }
  return p;
}
}  // namespace

TEST(ObjAreaDraw, PlainFillAndOutlineGiveThePixelsOfQPainter) {
  TRegistry reg;
  const TGrfDrawCfg cfg = PaletteDrawCfg();
  const std::vector<std::vector<std::pair<int, int>>> rings = {
      {{20, 20}, {180, 20}, {180, 180}, {20, 180}}, {{60, 60}, {140, 60}, {140, 140}, {60, 140}},
      {{100, 10}, {190, 100}, {100, 190}}};
  TLines lines;
  for (const auto& r : rings) {
    TDynCoordFArray c;
    for (auto [x, y] : r) c.push_back(At(x, y));
    lines.push_back(c);
  }
  Ref<tObjArea> a = NewArea();
  a->SetElements(lines);
  TAreaDisplayRec d = DefaultAreaDisplay();
  d.FillingMode = dmStandard;
  d.FillingFgColor = 9;
  d.FillingFgOpacity = 180;
  d.OutlineWidth = TMapSize{3, muPixel};
  d.OutlineColor = 4;
  a->SetAreaDisplay(d);
  TDrawn m;
  a->DrawBody(m.Canvas.get(), cfg, dmNormal);
  QImage b = NewImage();
  {
    QPainter p(&b);
    const QPainterPath path = PathOf(rings);
    p.fillPath(path, QColor::fromRgba(PaletteColorAlpha(m.Canvas.get(), cfg.Palette->Colors(), 9, 180)));
    QPen pen(QColor::fromRgba(PaletteColorAlpha(m.Canvas.get(), cfg.Palette->Colors(), 4, 255)), 3, Qt::SolidLine,
             Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(5);
    p.setPen(pen);
    for (const auto& r : rings) {
      QPolygon poly;
      for (auto [x, y] : r) poly << QPoint(x, y);
      p.drawPolygon(poly);
    }
  }
  EXPECT_EQ(DifferentPixels(m.Img, b), 0);

  // Mask: every area filled opaque black, outlined with its own pen.
  d.FillingMode = dmNone;
  d.OutlineMode = dmNone;
  a->SetAreaDisplay(d);
  TDrawn mask;
  a->DrawBody(mask.Canvas.get(), cfg, dmMask);
  EXPECT_EQ(mask.Img.pixel(40, 40), 0xFF000000u);
  EXPECT_EQ(mask.Img.pixel(80, 80), 0u);  // the hole

  // A user hatch whose definition is missing fills each contour alone: the hole is painted over.
  d.FillingMode = dmCustom;
  d.CustomFillingDefNumber = 0;
  a->SetAreaDisplay(d);
  TDrawn miss;
  a->DrawBody(miss.Canvas.get(), cfg, dmNormal);
  EXPECT_EQ(miss.Img.pixel(70, 100), 0xFFFF00FFu);
  EXPECT_EQ(miss.Img.pixel(40, 40), 0xFFFF00FFu);

  // A user hatch inside a hatch definition draws nothing of the body and says why.
  a->SetDefinition(gdHatchDef);
  d.OutlineMode = dmStandard;
  a->SetAreaDisplay(d);
  const TLogMark log;
  TDrawn refused;
  a->DrawBody(refused.Canvas.get(), cfg, dmNormal);
  EXPECT_EQ(CountColour(refused.Img, 0u), 200 * 200);
  EXPECT_NE(log.Text().find("Uživatelská šrafa nesmí být použita v definici!"), std::string::npos);
}

TEST(ObjAreaDraw, WithoutFillingTheVectorLayerStillIdentifiesTheInside) {
  TRegistry reg;
  const TGrfDrawCfg cfg = PaletteDrawCfg();
  for (TLayerType layer : {ltGrf, ltPar}) {
    QImage map = NewImage(), ident = NewImage(200, 200, 0xFF000000);
    std::vector<TSnapInfo> table;
    Ref<TMapCanvasWindow> mc = MakeRef<TMapCanvasWindow>(TTargetID{twPaint, 0}, map, ident, [&](const TSnapInfo&) {
      table.push_back(TSnapInfo{});
      return static_cast<int>(table.size());
    });
    SetMetreProjection(mc->Projection().get());
    Ref<tObjArea> a = NewArea();
    a->SetLayerType(layer);
    a->SetElements(TLines{{At(50, 50), At(150, 50), At(150, 150), At(50, 150)}});
    a->Draw(mc.get(), cfg, dmNormal);
    mc->Flush();
    SCOPED_TRACE(static_cast<int>(layer));
    EXPECT_EQ(ident.pixel(100, 100) != 0xFF000000u, layer == ltGrf);
    EXPECT_NE(ident.pixel(50, 100), 0xFF000000u);  // the outline identifies in both
  }
}

TEST(ObjAreaDraw, HighlightDrawsTheOutlineTwiceAndDefinitionsAreRelinked) {
  TRegistry reg;
  reg.Paint->Ident.Use = true;
  reg.Paint->Ident.FillingColor = 0xFF0000FFu;
  reg.Paint->Ident.OutlineColor = 0xFF00FF00u;
  reg.Paint->Ident.OutlineWidth = TMapSize{1, muPixel};
  const TGrfDrawCfg cfg = PaletteDrawCfg();
  Ref<tObjArea> a = NewArea();
  a->SetElements(TLines{{At(40, 40), At(160, 40), At(160, 160), At(40, 160)}});
  TAreaDisplayRec d = DefaultAreaDisplay();
  d.OutlineWidth = TMapSize{5, muPixel};
  a->SetAreaDisplay(d);
  TDrawn m;
  a->Draw(m.Canvas.get(), cfg, dmIdent);
  // Every area is filled in the highlight modes; the outline in the filling colour, then the
  // highlight pen along its middle.
  EXPECT_EQ(m.Img.pixel(100, 100), 0xFF0000FFu);
  EXPECT_EQ(m.Img.pixel(100, 38), 0xFF0000FFu);
  EXPECT_EQ(m.Img.pixel(100, 40), 0xFF00FF00u);

  std::vector<int> kinds;
  bool abort = false;
  auto cb = [&](TGrfKind Kind, std::string& Link, std::int32_t& Number, void*, bool& Abort) {
    kinds.push_back(Kind);
    Link = "L" + std::to_string(Kind);
    Number = Kind;
    Abort = true;  // both calls are made whatever Abort holds
  };
  d.OutlineMode = dmCustom;
  d.FillingMode = dmCustom;
  a->SetAreaDisplay(d);
  a->ChangeDefs(nullptr, abort, cb);
  EXPECT_EQ(kinds, (std::vector<int>{135, 136}));
  EXPECT_EQ(a->AreaDisplay().CustomFillingDefLink, "L136");
  EXPECT_EQ(a->AreaDisplay().CustomOutlineDefNumber, 135);
}

// The area does not depend on the way the rings were drawn: a lawn drawn clockwise measures as
// one drawn the other way (and belongs where it lies), with holes and apart rings alike.
TEST(ObjArea, MeasuresDoNotDependOnTheWayTheRingsWereDrawn) {
  auto reversed = [](TDynCoordFArray R) {
    std::reverse(R.begin(), R.end());
    return R;
  };
  struct TCase {
    const char* Name;
    TLines Rings;
    double Area;
  };
  const TDynCoordFArray outer = Square(1000, 2000, 10), hole = Square(1004, 2004, 2), apart = Square(1100, 2000, 5);
  // An L of 75 m2 and a comb of many teeth (no star about any point), as drawn by hand.
  const TDynCoordFArray ell{{1000, 2000}, {1010, 2000}, {1010, 2005}, {1005, 2005}, {1005, 2010}, {1000, 2010}};
  TDynCoordFArray comb{{1000, 2000}};
  for (int t = 0; t < 40; ++t) {
    comb.push_back({1000.0 + t, 2010});
    comb.push_back({1000.5 + t, 2010});
    comb.push_back({1000.5 + t, 2001});
    comb.push_back({1001.0 + t, 2001});
  }
  comb.push_back({1040, 2000});
  const double combArea = 40 + 40 * 0.5 * 9;
  for (const TCase& c : {TCase{"one ring", {outer}, 100}, TCase{"one ring drawn back", {reversed(outer)}, 100},
                         TCase{"a hole, both drawn back", {reversed(outer), reversed(hole)}, 96},
                         TCase{"a hole drawn back", {outer, reversed(hole)}, 96},
                         TCase{"apart rings drawn both ways", {outer, reversed(apart)}, 125},
                         TCase{"apart rings drawn back", {reversed(outer), reversed(apart)}, 125},
                         TCase{"an L", {ell}, 75}, TCase{"an L drawn back", {reversed(ell)}, 75},
                         TCase{"a comb", {comb}, combArea}, TCase{"a comb drawn back", {reversed(comb)}, combArea}}) {
    SCOPED_TRACE(c.Name);
    Ref<tObjArea> a = NewArea();
    a->SetElements(c.Rings);
    EXPECT_NEAR(a->AreaSize(), c.Area, 1e-6);
    // Half of the first ring lies in the clip.
    if (c.Area <= 125)
      EXPECT_NEAR(a->InArea(TLines{Square(1000, 1995, 10)}) * a->AreaSize(), c.Area == 125 || c.Area == 75 ? 50 : c.Area / 2, 0.01);
    else
      EXPECT_GT(a->InArea(TLines{Square(1000, 1995, 10)}), 0);
  }
}
