#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>

#include "base/R_Polyline.h"
#include "mapview/T_MapCanvasGdi.h"
#include "objects/R_DisplayParts.h"
#include "objects/R_ObjFactory.h"
#include "objects/T_ObjDimension.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "objects/tests/ObjTestKit.h"
#include "objects/tests/TestBytes.h"
#include "objects/tests/TestLog.h"
#include "ui/R_Msg.h"

using namespace korvi;
using namespace korvi::objtestkit;
using korvi::testbytes::TB;
using korvi::testlog::TLogMark;

namespace {

Ref<TObjLine> NewLineLine() { return Ref<TObjLine>(new TObjLine()); }

TVersion VerLine(int Major, int Minor) {
  TVersion v;
  v.Make(static_cast<std::uint8_t>(Major), static_cast<std::uint8_t>(Minor));
  return v;
}

// The display part read into a fresh line of the object version.
Ref<TObjLine> ReadDisplayLine(const TB& Bytes, TVersion V = VerLine(1, 4), TGrfDefinition Def = gdObject) {
  Ref<TObjLine> l = NewLineLine();
  l->SetDefinition(Def);
  l->SetVersion(V);
  TGrfReader r(Bytes.V.data(), Bytes.V.size());
  l->LoadDisplay(r);
  return l;
}

std::vector<std::uint8_t> Description(const Ref<TObjLine>& L) {
  std::vector<std::uint8_t> out;
  TGrfWriter w(out);
  L->SaveDescription(w);
  return out;
}

}  // namespace

TEST(ObjLine, DescriptionOfTheWorkedSizeRoundTrips) {
  Ref<TObjLine> l = NewLineLine();
  EXPECT_EQ(l->Kind(), 2);
  l->SetElements(TLines{{TMapCoordF{1000.0004, 2000}, TMapCoordF{1010, 2005.25}, TMapCoordF{1020, 2000}},
                        {TMapCoordF{1100, 2100}, TMapCoordF{1110, 2110}}});
  l->SetTrafficDirection(tdForward);
  l->SetStationing(TStationing{false, 10, 250});
  const auto bytes = Description(l);
  ASSERT_EQ(bytes.size(), 58u);
  const TB expect = TB().u8(2).u16(2).u16(3).u32(1000000).u32(2000000).u32(1010000).u32(2005250).u32(1020000)
                        .u32(2000000).u16(2).u32(1100000).u32(2100000).u32(1110000).u32(2110000).u8(1).u8(1)
                        .u8(0).f32(10).f32(250);
  EXPECT_EQ(bytes, expect.V);
  Ref<TObjLine> back = NewLineLine();
  back->SetVersion(VerLine(1, 4));
  TGrfReader r(bytes.data(), bytes.size());
  back->LoadDescription(r);
  EXPECT_TRUE(LinesEqual(back->Elements(), TLines{{TMapCoordF{1000, 2000}, TMapCoordF{1010, 2005.25},
                                                   TMapCoordF{1020, 2000}},
                                                  {TMapCoordF{1100, 2100}, TMapCoordF{1110, 2110}}}));
  EXPECT_EQ(back->TrafficDirection(), tdForward);
  EXPECT_EQ(+back->Stationing().Stat2, 250.0f);

  // Equal stationing stores no stationing; an empty two-way line has no description part.
  l->SetStationing(TStationing{true, 5, 5});
  EXPECT_EQ(Description(l).size(), 58u - 9);
  Ref<TObjLine> empty = NewLineLine();
  TGrfFileRec rec;
  ASSERT_TRUE(empty->SaveToData(rec));
  EXPECT_FALSE(empty->EntityExist(gtDescription));

  // Older versions: 1 without direction, 0 with a reserved byte per element.
  for (int v : {0, 1}) {
    TB old;
    if (v == 1) old.u8(1);
    old.u16(1);
    if (v == 0) old.u8(0xEE);
    old.u16(2).u32(1).u32(2).u32(3000).u32(4000);
    Ref<TObjLine> o = NewLineLine();
    o->SetVersion(v == 0 ? TVersion{} : VerLine(1, 0));
    TGrfReader rr(old.V.data(), old.V.size());
    o->LoadDescription(rr);
    ASSERT_EQ(o->ElementCount(), 1);
    EXPECT_NEAR(o->GetCoord(0, 1).X, 4.0, 1e-12);
    EXPECT_EQ(o->TrafficDirection(), tdTwoWay);
  }
  // A direction the enumeration does not have is refused, not carried along.
  const TB dir = TB().u8(2).u16(0).u8(7).u8(0);
  Ref<TObjLine> d = NewLineLine();
  d->SetVersion(VerLine(1, 4));
  TGrfReader rd(dir.V.data(), dir.V.size());
  EXPECT_THROW(d->LoadDescription(rd), EGrfDataError);
  const TB bad = TB().u8(3);
  Ref<TObjLine> o = NewLineLine();
  o->SetVersion(VerLine(1, 4));
  TGrfReader rb(bad.V.data(), bad.V.size());
  try {
    o->LoadDescription(rb);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "neznámá verze popisu tvaru (3)");
  }
}

TEST(ObjLine, TooManyVerticesAreRefusedWhenSaved) {
  Ref<TObjLine> l = NewLineLine();
  l->SetNumber(77);
  TDynCoordFArray e(70000, TMapCoordF{1000, 2000});
  l->SetElements(TLines{e});
  const TLogMark mark;
  TGrfFileRec rec;
  EXPECT_FALSE(l->SaveToData(rec));
  EXPECT_FALSE(rec.Data);
  EXPECT_NE(mark.Text().find("Linie 0/0/77"), std::string::npos) << mark.Text();
  EXPECT_EQ(l->TotalCoordCount(), 70000);  // nothing is cut
}

TEST(ObjLine, DisplayVersionsAndTheirConversions) {
  Ref<TObjLine> l = NewLineLine();
  EXPECT_FALSE(l->DisplayRec().CustomDefLink.size());
  TGrfFileRec rec0;
  ASSERT_TRUE(l->SaveToData(rec0));
  EXPECT_FALSE(l->EntityExist(gtDisplay));
  TLineDisplayRec d = l->DisplayRec();
  d.CustomDefLink = "Čára ř–€ 中";
  l->SetDisplayRec(d);
  TGrfFileRec rec;
  ASSERT_TRUE(l->SaveToData(rec));
  EXPECT_TRUE(l->EntityExist(gtDisplay));

  // Version 6 written with every field changed reads back equal.
  TLineDisplayRec f;
  f.LineMode = dmCustom;
  f.CustomDefLink = "odkaz ž";
  f.CustomDefNumber = -5;
  f.CustomZoomWidth = 2.5f;
  f.CustomZoomLength = 0.25f;
  f.CustomUnit = muPixel;
  f.CustomLayout = llStretched;
  f.CustomOwnAttribs.UseFillingOpacity = true;
  f.CustomOwnAttribs.FillingOpacity = 7;
  f.CustomOwnAttribs.OutlineWidth = TMapSize{2, muPoint};
  f.LineDashStyle = dsThinDashDotDot;
  f.LineWidth = TMapSize{0.35, muMeter};
  f.LineColor = 300;
  f.LineOpacity = 9;
  f.LineStartCap = lcFillDiamond;
  f.LineStartCapZoom = TMCLineCapZoom{lcwLarge, lchSmall};
  f.LineStartCapShift = lcsOuther;
  f.LineEndCap = lcCircle;
  f.LineEndCapZoom = TMCLineCapZoom{lcwSmall, lchLarge};
  f.LineEndCapShift = lcsInner;
  f.LineDashCap = dcTriangle;
  l->SetDisplayRec(f);
  std::vector<std::uint8_t> out;
  TGrfWriter w(out);
  l->SaveDisplay(w);
  EXPECT_EQ(out.size(), 1u + 1 + 1 + 9 + 2 + 1 + 1 + 2 + 1 + 1 + 2 + 1 + 1 + 4 + 2 * 7 + 4 + 4 + 4 + 1 + 1 + 21);
  TB written;
  written.V = out;
  Ref<TObjLine> back = ReadDisplayLine(written);
  EXPECT_TRUE(SameLineDisplay(back->DisplayRec(), f));

  // The dash code 4 is the thick dot in versions 0 and 1, the thinnest dash later.
  auto pen3 = [](TB& t, int dash) {
    t.u8(dash).u8(0).size(2, muPoint).u16(5).u8(200).u8(1).u8(0).u8(2).u8(1).u8(3).u8(2).u8(0).u8(0).u8(1).u8(0);
  };
  TB v1 = TB().u8(1).u8(0).u8(dmStandard);
  pen3(v1, 4);
  v1.u8(dmNone);
  EXPECT_EQ(ReadDisplayLine(v1)->DisplayRec().LineDashStyle, dsThickDot);
  TB v3 = TB().u8(3).u8(dmStandard);
  pen3(v3, 4);
  const TLineDisplayRec r3 = ReadDisplayLine(v3)->DisplayRec();
  EXPECT_EQ(r3.LineDashStyle, dsThinestDash);
  EXPECT_EQ(r3.LineColor, 5);
  EXPECT_EQ(r3.LineStartCapZoom.Height, lchLarge);
  EXPECT_EQ(r3.LineEndCapShift, lcsInner);

  // A styled ordinary object stops after the style name; a style definition reads on.
  TB v0 = TB().u8(3).u8('a').u8('b').u8('c').u8(dmStandard).u8(4).u8(0).size(1, muMeter).u16(7).u8(255).u8(1)
              .u8(2).u8(1).u8(0);
  Ref<TObjLine> styled = ReadDisplayLine(v0, TVersion{});
  EXPECT_EQ(styled->GetStyle(0), "abc");
  EXPECT_TRUE(SameLineDisplay(styled->DisplayRec(), LineDisplayDefault()));
  Ref<TObjLine> style = ReadDisplayLine(v0, TVersion{}, gdStyle);
  EXPECT_EQ(style->DisplayRec().LineDashStyle, dsThickDot);
  EXPECT_EQ(style->DisplayRec().LineColor, 7);
  EXPECT_EQ(style->DisplayRec().LineEndCap, lcBackArrow);
  EXPECT_EQ(style->DisplayRec().LineStartCapShift, lcsCenter);

  // Version 5: one own colour stands for outline and filling.
  TB v5 = TB().u8(5).u8(dmCustom);
  pen3(v5, 0);
  v5.i32(2).u8('L').u8('1').i32(12).u8(1).u16(33).u8(44).f32(1.5f).f32(3).u8(muPoint).u8(llFixed);
  const TLineDisplayRec r5 = ReadDisplayLine(v5)->DisplayRec();
  EXPECT_EQ(r5.CustomDefLink, "L1");
  EXPECT_TRUE(r5.CustomOwnAttribs.UseFillingColor);
  EXPECT_EQ(r5.CustomOwnAttribs.FillingColor, 33);
  EXPECT_EQ(r5.CustomOwnAttribs.FillingOpacity, 44);
  EXPECT_EQ(r5.CustomUnit, muPoint);
  EXPECT_EQ(r5.CustomLayout, llFixed);

  try {
    ReadDisplayLine(TB{7});
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "neznámá verze zobrazovacích atributů (7)");
  }
}

TEST(ObjLine, AttributesZoomOwnAttributesAndDefinitions) {
  Ref<TObjLine> l = NewLineLine();
  EXPECT_EQ(AttrToText(l->GetAttributeByKind(akLineWidth)), "0.6 pt");
  EXPECT_EQ(AttrToInt(l->GetAttributeByKind(akLineCustomOwnOutlineColor)), -1);
  l->SetAttributeByKind(akLineCustomOwnOutlineColor, TVariant(12));
  EXPECT_TRUE(l->DisplayRec().CustomOwnAttribs.UseOutlineColor);
  l->SetAttributeByKind(akLineCustomOwnOutlineColor, TVariant(-1));
  EXPECT_FALSE(l->DisplayRec().CustomOwnAttribs.UseOutlineColor);
  EXPECT_EQ(l->DisplayRec().CustomOwnAttribs.OutlineColor, 0);
  l->SetAttributeByKind(akLineWidth, TVariant("1,5 px"));
  EXPECT_TRUE(SameMapSize(l->DisplayRec().LineWidth, TMapSize{1.5, muPixel}));
  l->SetAttributeByKind(akLineWidth, TVariant("3"));
  EXPECT_TRUE(SameMapSize(l->DisplayRec().LineWidth, TMapSize{0, muMeter}));
  l->SetAttributeByKind(akLineCustomZoomWidth, TVariant("nic"));
  EXPECT_EQ(l->DisplayRec().CustomZoomWidth, 1.0f);

  TLineDisplayRec d = LineDisplayDefault();
  l->SetDisplayRec(d);
  l->ZoomDisplayAttribs(2);
  EXPECT_TRUE(SameMapSize(l->DisplayRec().LineWidth, TMapSize{0.6, muPoint}));
  EXPECT_EQ(l->DisplayRec().CustomZoomWidth, 2.0f);
  d.LineWidth = TMapSize{0.5, muMeter};
  d.LineDashStyle = dsDash;
  l->SetDisplayRec(d);
  l->ZoomDisplayAttribs(2);
  EXPECT_EQ(+l->DisplayRec().LineWidth.Size, 1.0);

  TOwnAttribs own;
  own.UseOutlineWidth = true;
  own.OutlineWidth = TMapSize{4, muPixel};
  l->SetOwnAttribs(own);
  EXPECT_EQ(l->DisplayRec().LineDashStyle, dsSolid);
  EXPECT_TRUE(SameMapSize(l->DisplayRec().LineWidth, TMapSize{4, muPixel}));

  int calls = 0;
  bool abort = false;
  auto cb = [&](TGrfKind Kind, std::string& Link, std::int32_t& Number, void*, bool&) {
    ++calls;
    EXPECT_EQ(Kind, 135);
    Link = "nový";
    Number = 42;
  };
  l->ChangeDefs(nullptr, abort, cb);
  EXPECT_EQ(calls, 0);
  d.LineMode = dmCustom;
  l->SetDisplayRec(d);
  l->ChangeDefs(nullptr, abort, cb);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(l->DisplayRec().CustomDefNumber, 42);
}

TEST(ObjLine, ElementAndVertexOperationsReportBadIndices) {
  const TSilentModeScope silent;
  Ref<TObjLine> l = NewLineLine();
  const TMapCoordF a{1000, 2000}, b{1010, 2000}, c{1010, 2010};
  EXPECT_EQ(l->ElementAdd(TDynCoordFArray{a, b}), 0);
  l->CoordInsert(0, 2, c);
  EXPECT_EQ(l->GetCoordCount(0), 3);
  {
    const TLogMark mark;
    l->CoordInsert(0, 4, c);
    l->ElementInsert(1, TDynCoordFArray{a});
    EXPECT_EQ(l->GetElementPrelastCoord(5).Y, 0);
    EXPECT_EQ(l->GetCoord(0, 3).Y, 0);
    const std::string t = mark.Text();
    EXPECT_NE(t.find("TObjLine: Index out of bounds in CoordInsert (0/4)"), std::string::npos) << t;
    EXPECT_NE(t.find("TObjLine: Index out of bounds in ElementInsert (1)"), std::string::npos);
    EXPECT_NE(t.find("TObjLine: Index out of bounds in GetCoordCount (5)"), std::string::npos);
    EXPECT_NE(t.find("TObjLine: Element is empty in GetElementPrelastCoord (5)"), std::string::npos);
    EXPECT_NE(t.find("TObjLine: Index out of bounds in GetCoord (0/3)"), std::string::npos);
  }
  EXPECT_EQ(l->GetCoordCount(0), 3);
  EXPECT_EQ(l->CoordAdd(0, a), 3);
  EXPECT_EQ(l->CoordAdd(4, a), -1);
  l->ElementAdd(TDynCoordFArray{a});
  {
    const TLogMark mark;
    EXPECT_EQ(l->GetElementPrelastCoord(1).Y, 0);
    EXPECT_EQ(mark.Lines(), 1);
  }
  Ref<TObjLine> twoSame = NewLineLine();
  twoSame->ElementAdd(TDynCoordFArray{a, a});
  EXPECT_FALSE(twoSame->Correct());
  EXPECT_EQ(twoSame->ElementCount(), 0);
  const TLines before = l->Elements();
  l->Reduce(false, 0);
  EXPECT_TRUE(LinesEqual(l->Elements(), before));
  l->CoordsSwapAll();
  EXPECT_TRUE(CompareCoords(l->GetElementFirstCoord(0), a) == 0);
  l->ElementsCombine();
  EXPECT_EQ(l->ElementCount(), 1);
}

TEST(ObjLine, MeasuresAgreeWithGeos) {
  Ref<TObjLine> l = NewLineLine();
  // A zigzag through a square with a hole: pieces inside, in the hole, outside.
  const TDynCoordFArray zig{TMapCoordF{1000, 1990}, TMapCoordF{1012.5, 2003.3}, TMapCoordF{1003, 2011.1},
                            TMapCoordF{1017.7, 2025}};
  l->SetElements(TLines{zig});
  const TLines area{{TMapCoordF{1000, 2000}, TMapCoordF{1020, 2000}, TMapCoordF{1020, 2020}, TMapCoordF{1000, 2020}},
                    {TMapCoordF{1005, 2005}, TMapCoordF{1010, 2005}, TMapCoordF{1010, 2010}, TMapCoordF{1005, 2010}}};
  const std::string inside = Geosop("-a \"" + PolygonWkt(area) + "\" -b \"" + LineWkt(zig) + "\" -p 10 -f txt intersection");
  const std::string len = Geosop("-a \"" + LineWkt(zig) + "\" -p 10 -f txt length");
  if (len.empty()) GTEST_SKIP() << "geosop is missing";
  const std::string inLen = Geosop("-a \"" + inside + "\" -p 10 -f txt length");
  EXPECT_NEAR(l->LineLength(), std::stod(len), 0.001);
  EXPECT_NEAR(l->InArea(area) * l->LineLength(), std::stod(inLen), 0.001);

  // Overlap with another line along a shared stretch.
  Ref<TObjLine> o = NewLineLine();
  const TDynCoordFArray other{TMapCoordF{1000, 1990}, TMapCoordF{1006.25, 1996.65}, TMapCoordF{1006.25, 1980}};
  o->SetElements(TLines{other});
  const std::string common =
      Geosop("-a \"" + LineWkt(zig) + "\" -b \"" + LineWkt(other) + "\" -p 10 -f txt intersection");
  const std::string commonLen = Geosop("-a \"" + common + "\" -p 10 -f txt length");
  EXPECT_NEAR(l->Overlap(Ref<IGrfObject>(o)) * l->LineLength(), std::stod(commonLen), 0.001);
  EXPECT_THROW(l->Overlap(Ref<IGrfObject>(new TObjDimension())), Exception);
}

namespace {

struct TDrawnLine {
  QImage Img = NewImage();
  Ref<TMapCanvasGdi> Canvas;
  TDrawnLine() {
    Canvas = MakeRef<TMapCanvasGdi>(Img);
    SetMetreProjection(Canvas->Projection().get());
    Canvas->SetQuality(rqStandard);
  }
};

}  // namespace

TEST(ObjLineDraw, PlainPenGivesThePixelsOfQPainter) {
  TRegistry reg;
  const TGrfDrawCfg cfg = PaletteDrawCfg();
  for (double width : {1.0, 3.0, 5.0})
    for (TDrawMode mode : {dmNormal, dmErase, dmMask}) {
      Ref<TObjLine> l = NewLineLine();
      TLineDisplayRec d = LineDisplayDefault();
      d.LineWidth = TMapSize{width, muPixel};
      d.LineColor = 4;
      d.LineOpacity = 200;
      l->SetDisplayRec(d);
      l->SetElements(TLines{{At(10, 20), At(150, 40), At(60, 180)}, {At(190, 10), At(120, 120)}});
      TDrawnLine a;
      a.Canvas->SetBkColor(0xFF102030u);
      l->DrawBody(a.Canvas.get(), cfg, mode);
      QImage b = NewImage();
      {
        QPainter p(&b);
        const TARGB colour = mode == dmNormal || mode == dmMask ? PaletteColorAlpha(a.Canvas.get(), cfg.Palette->Colors(), 4, 200)
                                                               : 0xFF102030u;
        QPen pen(QColor::fromRgba(colour), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(5);
        p.setPen(pen);
        QPolygon z;
        z << QPoint(10, 20) << QPoint(150, 40) << QPoint(60, 180);
        p.drawPolyline(z);
        QPolygon y;
        y << QPoint(190, 10) << QPoint(120, 120);
        p.drawPolyline(y);
      }
      EXPECT_EQ(DifferentPixels(a.Img, b), 0) << width << " " << static_cast<int>(mode);
    }
}

// Lines and areas reaching far out of the view are cut to a limit around it; the limit follows
// the projection from one drawing to the next, also on the same canvas and in the same thread
// (a limit left from the view before would cut away what the moved view shows).
TEST(ObjLineDraw, ClippingLimitFollowsAMovedView) {
  TRegistry reg;
  const TGrfDrawCfg cfg = PaletteDrawCfg();
  Ref<TObjLine> line = NewLineLine();
  TLineDisplayRec d = LineDisplayDefault();
  d.LineWidth = TMapSize{3, muPixel};
  d.LineColor = 4;
  line->SetDisplayRec(d);
  line->SetElements(TLines{{At(-100000, 100), At(100000, 100)}});
  Ref<tObjArea> area = MakeRef<tObjArea>();
  TAreaDisplayRec a = area->AreaDisplay();
  a.FillingMode = dmStandard;
  a.FillingHatchStyle = hsSolid;
  a.FillingFgColor = 5;
  area->SetAreaDisplay(a);
  area->SetElementCount(1);
  area->SetElementCoords(0, TDynCoordFArray{At(-100000, 20), At(100000, 20), At(100000, 60), At(-100000, 60)});
  auto draw = [&](TMapCanvasGdi* Canvas) {
    line->DrawBody(Canvas, cfg, dmNormal);
    area->DrawBody(Canvas, cfg, dmNormal);
  };
  for (const TMapCoordF shift : {TMapCoordF{-5000, 0}, TMapCoordF{5000, 0}, TMapCoordF{0, 0}}) {
    TDrawnLine moved;
    draw(moved.Canvas.get());
    moved.Canvas->Clear(0);
    moved.Canvas->Projection()->SetProjection(96, Centre + shift, MetrePerPixelScale, 0);
    draw(moved.Canvas.get());
    TDrawnLine fresh;
    fresh.Canvas->Projection()->SetProjection(96, Centre + shift, MetrePerPixelScale, 0);
    draw(fresh.Canvas.get());
    EXPECT_GT(DifferentPixels(fresh.Img, NewImage()), 5000) << shift.Y;
    EXPECT_EQ(DifferentPixels(moved.Img, fresh.Img), 0) << shift.Y;
  }
}

TEST(ObjLineDraw, ArrowsStationingAndModes) {
  TRegistry reg;
  TGrfDrawCfg cfg = PaletteDrawCfg();
  cfg.Obj.LineDirectionArrowStep = 10;
  cfg.Obj.LineDirectionArrowSize = TMapSize{6, muPixel};
  cfg.Obj.LineStationingDist = 100;
  cfg.Obj.LineStationingDisplay.FontName = "DejaVu Sans";
  cfg.Obj.LineStationingDisplay.Height = TMapSize{10, muPixel};
  Ref<TObjLine> l = NewLineLine();
  l->SetElements(TLines{{At(20, 100), At(45, 100)}});  // 25 m
  l->SetTrafficDirection(tdForward);
  // Arrows: 3 marks at 4.17, 12.5, 20.83 m, tips ahead of them to the right.
  TDrawnLine a;
  l->DrawBody(a.Canvas.get(), cfg, dmNormal);
  const QRgb black = PaletteColorAlpha(a.Canvas.get(), cfg.Palette->Colors(), 0, 255);
  for (double at : {20 + 4.1667, 20 + 12.5, 20 + 20.8333}) {
    EXPECT_EQ(a.Img.pixel(static_cast<int>(std::round(at + 4)), 100), black) << at;  // inside the head
    EXPECT_EQ(a.Img.pixel(static_cast<int>(std::round(at + 3)), 99), black) << at;
    EXPECT_EQ(a.Img.pixel(static_cast<int>(std::round(at - 1)), 99), 0u) << at;
  }
  EXPECT_EQ(a.Img.pixel(30, 93), 0u);
  // A step of 0 draws no arrows (and divides by nothing).
  cfg.Obj.LineDirectionArrowStep = 0;
  TDrawnLine none;
  l->DrawBody(none.Canvas.get(), cfg, dmNormal);
  EXPECT_EQ(none.Img.pixel(static_cast<int>(std::round(20 + 4.1667 + 3)), 99), 0u);

  // A user line with direction and stationing draws neither (the definition is missing here:
  // a 3-point stroke in the error colour, and nothing beside it).
  TLineDisplayRec d = LineDisplayDefault();
  d.LineMode = dmCustom;
  l->SetDisplayRec(d);
  cfg.Obj.LineDirectionArrowStep = 10;
  TDrawnLine custom;
  custom.Canvas->SetErrorColor(0xFFFF00FFu);
  l->DrawBody(custom.Canvas.get(), cfg, dmNormal);
  EXPECT_EQ(custom.Img.pixel(30, 100), 0xFFFF00FFu);
  EXPECT_EQ(custom.Img.pixel(static_cast<int>(std::round(20 + 12.5 + 3)), 97), 0u);
  EXPECT_TRUE(SameMapSize(l->LastLineWidth(), TMapSize{3, muPoint}));

  // dmNone draws nothing at all.
  d.LineMode = dmNone;
  l->SetDisplayRec(d);
  TDrawnLine nothing;
  l->DrawBody(nothing.Canvas.get(), cfg, dmNormal);
  EXPECT_EQ(CountColour(nothing.Img, 0u), 200 * 200);

  // Selected: drawn in the highlight filling colour, then with the highlight pen over it.
  l->SetDisplayRec(LineDisplayDefault());
  l->SetTrafficDirection(tdTwoWay);
  reg.Paint->Selected.Use = true;
  reg.Paint->Selected.OutlineColor = 0xFF00FF00u;
  reg.Paint->Selected.OutlineWidth = TMapSize{1, muPixel};
  reg.Paint->Selected.FillingColor = 0xFF0000FFu;
  l->SetElements(TLines{{At(20, 100), At(180, 100)}});
  TDrawnLine sel;
  TLineDisplayRec wide = LineDisplayDefault();
  wide.LineWidth = TMapSize{5, muPixel};
  l->SetDisplayRec(wide);
  l->DrawBody(sel.Canvas.get(), cfg, dmSelect);
  EXPECT_EQ(sel.Img.pixel(100, 98), 0xFF0000FFu);
  EXPECT_EQ(sel.Img.pixel(100, 100), 0xFF00FF00u);
}

#include "mapview/T_MapCanvasGroup.h"
#include "objects/T_ObjText.h"

namespace {
// A recording canvas of 200 × 200 pixels at the given metres per pixel: strings become text
// objects and strokes line objects.
Ref<TMapCanvasGroup> Recorder(double MetresPerPixel) {
  Ref<TMapCanvasGroup> mc(new TMapCanvasGroup("T", TPalette{}, 0, false, false, RegisteredGrfObjectFactory()));
  mc->Projection()->SetClientWidth(200);
  mc->Projection()->SetClientHeight(200);
  mc->Projection()->SetProjection(96, Centre, MetrePerPixelScale * MetresPerPixel, 0);
  return mc;
}

std::vector<std::string> Texts(const Ref<TMapCanvasGroup>& MC) {
  std::vector<std::string> r;
  for (const auto& o : MC->Objects())
    if (Ref<IGrfText> t = QueryInterface<IGrfText>(o)) r.push_back(t->Text());
  return r;
}

int Lines(const Ref<TMapCanvasGroup>& MC) {
  int n = 0;
  for (const auto& o : MC->Objects()) n += QueryInterface<IGrfLine>(o) ? 1 : 0;
  return n;
}
}  // namespace

TEST(ObjLineDraw, StationingLabelsAndCrossOutMarks) {
  TRegistry reg;
  TGrfDrawCfg cfg = PaletteDrawCfg();
  cfg.Obj.LineStationingDist = 100;
  Ref<TObjLine> l = NewLineLine();
  l->SetElements(TLines{{TMapCoordF{10000, 20000}, TMapCoordF{10000, 20050}}});
  l->SetStationing(TStationing{false, 100, 350});
  Ref<TMapCanvasGroup> a = Recorder(1);
  l->DrawBody(a.get(), cfg, dmNormal);
  EXPECT_EQ(Texts(a), (std::vector<std::string>{"200", "300"}));
  l->SetStationing(TStationing{false, 100, 100});
  Ref<TMapCanvasGroup> b = Recorder(1);
  l->DrawBody(b.get(), cfg, dmNormal);
  EXPECT_TRUE(Texts(b).empty());
  l->SetStationing(TStationing{false, 100, 350});
  l->ElementAdd(TDynCoordFArray{TMapCoordF{10010, 20000}, TMapCoordF{10010, 20010}});
  Ref<TMapCanvasGroup> c = Recorder(1);
  l->DrawBody(c.get(), cfg, dmNormal);
  EXPECT_TRUE(Texts(c).empty());

  // Cross-out marks every five widths: 3 m gets one, 12 m two (a 1 m wide line at 0.1 m/px).
  for (auto [length, marks] : {std::pair{3.0, 1}, std::pair{12.0, 2}}) {
    Ref<TObjLine> x = NewLineLine();
    TLineDisplayRec d = LineDisplayDefault();
    d.LineWidth = TMapSize{1, muMeter};
    x->SetDisplayRec(d);
    x->SetElements(TLines{{TMapCoordF{10000, 20000}, TMapCoordF{10000, 20000 + length}}});
    TCrossOut co = x->CrossOut();
    co.Kind = ckSimpleUp;
    x->SetCrossOut(co);
    Ref<TMapCanvasGroup> m = Recorder(0.1);
    x->DrawBody(m.get(), cfg, dmNormal);
    const int body = Lines(m);
    x->DrawCrossOut(m.get(), cfg, dmNormal);
    EXPECT_EQ(Lines(m) - body, marks) << length;
  }
}

TEST(ObjLineDraw, LabelsAlongTheLineNeedRoom) {
  TRegistry reg;
  TGrfDrawCfg cfg = PaletteDrawCfg();
  cfg.Obj.LineLabel = llMappedSize;
  cfg.Obj.LineLabelStep = 1000;
  cfg.Obj.LabelCfg.Height = TMapSize{1, muMeter};
  Ref<TObjLine> l = NewLineLine();
  l->SetLabelText(0, "abc");
  // Needs 3 × 0.7 × 1 m = 2.1 m of straight line.
  l->SetElements(TLines{{TMapCoordF{10000, 20000}, TMapCoordF{10000, 20002}}});
  Ref<TMapCanvasGroup> a = Recorder(0.1);
  l->DrawLabel(a.get(), cfg, dmNormal);
  EXPECT_TRUE(Texts(a).empty());
  l->SetElements(TLines{{TMapCoordF{10000, 20000}, TMapCoordF{10000, 20003}}});
  Ref<TMapCanvasGroup> b = Recorder(0.1);
  l->DrawLabel(b.get(), cfg, dmNormal);
  EXPECT_EQ(Texts(b), (std::vector<std::string>{"abc"}));
  // A step of 0 places none.
  cfg.Obj.LineLabelStep = 0;
  Ref<TMapCanvasGroup> c = Recorder(0.1);
  l->DrawLabel(c.get(), cfg, dmNormal);
  EXPECT_TRUE(Texts(c).empty());
}

// With the file's default line labels ("normálně") the label stands upright on the line, at the
// middle of its longest straight run, not at the centre of its extent, which lies off an L-shaped
// line; a label the user moved stays where it was put.
TEST(ObjLineDraw, DefaultLabelStandsOnTheLine) {
  TRegistry reg;
  TGrfDrawCfg cfg = PaletteDrawCfg();
  ASSERT_EQ(cfg.Obj.LineLabel, llDefault);
  cfg.Obj.LabelCfg.Height = TMapSize{1, muMeter};
  cfg.Obj.LabelCfg.MoveX = 0;
  cfg.Obj.LabelCfg.MoveY = 0;
  const TDynCoordFArray ell{TMapCoordF{10000, 20000}, TMapCoordF{10000, 20006}, TMapCoordF{10003, 20006}};
  struct TCase {
    const char* Name;
    TLines Elements;
    TMapCoordF Move;
    TMapCoordF Expected;
  };
  const TCase cases[] = {
      // The extent's centre is (10001.5, 20003), 1.5 m off both arms.
      {"L-shaped", {ell}, {}, TMapCoordF{10000, 20003}},
      {"moved by the user", {ell}, TMapCoordF{1, 1}, TMapCoordF{10002.5, 20004}},
      // Of two polylines the longer carries the label.
      {"two polylines", {{TMapCoordF{10008, 20000}, TMapCoordF{10008, 20001}}, ell}, {}, TMapCoordF{10000, 20003}},
      {"no length", {{TMapCoordF{10000, 20000}, TMapCoordF{10000, 20000}}}, {}, TMapCoordF{10000, 20000}},
  };
  for (const TCase& c : cases) {
    Ref<TObjLine> l = NewLineLine();
    l->SetElements(c.Elements);
    l->SetLabelText(0, "abc");
    l->SetLabelMove(0, c.Move);
    Ref<TMapCanvasGroup> mc = Recorder(0.1);
    l->DrawLabel(mc.get(), cfg, dmNormal);
    std::vector<Ref<IGrfText>> texts;
    for (const auto& o : mc->Objects())
      if (Ref<IGrfText> t = QueryInterface<IGrfText>(o)) texts.push_back(t);
    ASSERT_EQ(texts.size(), 1u) << c.Name;
    const TMapCoordF at = texts[0]->Description().Origin;
    EXPECT_NEAR(at.Y, c.Expected.Y, 1e-6) << c.Name;
    EXPECT_NEAR(at.X, c.Expected.X, 1e-6) << c.Name;
    EXPECT_EQ(texts[0]->Rotation(), 0.0f) << c.Name;
  }
}

namespace {

// A line of another most-derived class: its assignments take the interface casts.
class TOtherLine : public TObjLine {
public:
  Ref<IMapObject> NewInstance() override { return Ref<IMapObject>(new TOtherLine()); }
};

// A line whose line part does not begin its object: the copy from its own class must find that
// part at its offset, not at the object's start.
struct TPad {
  virtual ~TPad() = default;
  std::int64_t Pad[3] = {1, 2, 3};
};
class TPaddedLine : public TPad, public TObjLine {
public:
  Ref<IMapObject> NewInstance() override { return Ref<IMapObject>(new TPaddedLine()); }
};

Ref<TObjLine> FilledLine(Ref<TObjLine> L) {
  L->ElementAdd({{10, 20}, {30, 40}, {50, 45}});
  TLineDisplayRec d = L->DisplayRec();
  d.LineWidth = TMapSize{7, muPoint};
  d.LineColor = 5;
  L->SetDisplayRec(d);
  L->SetStore1(321);
  L->SetTrafficDirection(tdForward);
  return L;
}

}  // namespace

TEST(ObjLine, AssignCopiesFromItsOwnClassAndThroughTheInterfacesAlike) {
  struct TCase {
    const char* Name;
    Ref<TObjLine> Source, Target;
  } cases[] = {
      {"same class", FilledLine(Ref<TObjLine>(new TObjLine())), Ref<TObjLine>(new TObjLine())},
      {"derived source", FilledLine(Ref<TObjLine>(new TOtherLine())), Ref<TObjLine>(new TObjLine())},
      {"derived target", FilledLine(Ref<TObjLine>(new TObjLine())), Ref<TObjLine>(new TOtherLine())},
      {"both derived", FilledLine(Ref<TObjLine>(new TOtherLine())), Ref<TObjLine>(new TOtherLine())},
      {"line part inside", FilledLine(Ref<TObjLine>(new TPaddedLine())), Ref<TObjLine>(new TPaddedLine())},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Target->Assign(Ref<IMapObject>(c.Source));
    EXPECT_EQ(c.Target->Elements(), c.Source->Elements());
    EXPECT_EQ(double{c.Target->DisplayRec().LineWidth.Size}, 7);  // a copy: the record is packed
    EXPECT_EQ(c.Target->DisplayRec().LineColor, 5);
    EXPECT_EQ(c.Target->Store1(), 321);
    EXPECT_EQ(c.Target->TrafficDirection(), tdForward);
    // The duplicate is of the source's class and equal to it.
    Ref<IGrfObject> dup = c.Source->DuplicateGrf();
    ASSERT_TRUE(dup);
    EXPECT_EQ(typeid(*dup.get()), typeid(*c.Source.get()));
    EXPECT_EQ(QueryInterface<IGrfLine>(dup)->Elements(), c.Source->Elements());
    EXPECT_EQ(dup->Store1(), 321);
  }
  // A source of another kind is still refused.
  Ref<TObjLine> line(new TObjLine());
  EXPECT_THROW(line->Assign(Ref<IMapObject>(CreateMapObjectByKind(1))), EIntfCastError);
}
