#include <gtest/gtest.h>

#include <cmath>

#include "mapview/T_MapCanvasGdi.h"
#include "mapview/T_MapCanvasGroup.h"
#include "mapview/T_MapCanvasWindow.h"
#include "objects/T_PileElement.h"
#include "objects/tests/ObjTestKit.h"
#include "objects/tests/TestBytes.h"
#include "objects/T_ObjArc.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjGroup.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/T_ObjText.h"
#include "objects/tests/TestKinds.h"
#include "objects/tests/TestLog.h"

using namespace korvi;
using namespace korvi::objtestkit;
using namespace korvi::testkinds;
using korvi::testbytes::TB;
using korvi::testlog::TLogMark;

namespace {

std::vector<std::uint8_t> Record(const Ref<IPileElement>& E) {
  std::vector<std::uint8_t> b;
  TGrfWriter w(b);
  E->WriteToData(w);
  return b;
}

Ref<IPileElement> Read(std::uint8_t Kind, const std::vector<std::uint8_t>& Bytes, std::uint16_t Version = 2) {
  Ref<IPileElement> e = CreatePileElement(Kind);
  TGrfReader r(Bytes.data(), Bytes.size());
  e->ReadFromData(r, Version);
  return e;
}

template <class I>
Ref<I> New(std::uint8_t Kind) {
  return QueryInterface<I>(CreatePileElement(Kind));
}

void Common(const Ref<IPileElement>& E) {
  E->SetIdt(MakeGrfIdt(2, 4, 5, 6));
  E->SetDgnKind(4);
  E->SetTemp1(-7);
  E->SetTemp2(8);
  Ref<IStreamAdapter> app = BytesToIStream(std::vector<std::uint8_t>{1, 2, 3});
  app->SetPosition(0);
  E->SetAppData(app);
}

// Every kind with every part set.
std::vector<Ref<IPileElement>> FullElements() {
  std::vector<Ref<IPileElement>> all;
  Ref<IPileLine> line = New<IPileLine>(pkLine);
  line->SetDescription(TDynCoordFArray{At(20, 20), At(180, 40), At(100, 180)});
  line->SetDisplay(TPileDrawDisplay{dsDash, 7, TMapSizeI{300, muPixel}, 9, 200});
  all.push_back(Ref<IPileElement>(line));
  Ref<IPileArea> area = New<IPileArea>(pkArea);
  area->SetDescription(TLines{TDynCoordFArray{At(30, 30), At(170, 30), At(170, 170), At(30, 170)},
                              TDynCoordFArray{At(80, 80), At(120, 80), At(100, 120)}});
  area->SetHatchAngle(-Pi / 2);
  area->SetFgColor(12);
  area->SetFgOpacity(255);
  all.push_back(Ref<IPileElement>(area));
  Ref<IPileText> text = New<IPileText>(pkText);
  text->SetOrigin(At(100, 100));
  text->SetRotation(0.25f);
  text->SetText("Lípa č. 5");
  text->SetFontName("DejaVu Sans");
  text->SetHeight(TMapSize{30, muMeter});
  text->SetColor(12);
  all.push_back(Ref<IPileElement>(text));
  Ref<IPileArc> arc = New<IPileArc>(pkArc);
  arc->SetOrigin(At(100, 100));
  arc->SetAxisB(60);
  arc->SetAxisA(40);
  arc->SetRotation(0.3);
  arc->SetStartAngle(0.5);
  arc->SetEndAngle(4);
  arc->SetColor(9);
  all.push_back(Ref<IPileElement>(arc));
  Ref<IPileCircle> circle = New<IPileCircle>(pkCircle);
  circle->SetOrigin(At(100, 100));
  circle->SetRadius(50);
  circle->SetWidth(TMapSize{2, muPixel});
  all.push_back(Ref<IPileElement>(circle));
  Ref<IPilePoint> point = New<IPilePoint>(pkPoint);
  point->SetOrigin(At(100, 100));
  point->SetDefNumber(3);
  point->SetYZoom(2);
  point->SetXZoom(4);
  point->SetSkew(0.1);
  point->SetRotation(1);
  point->SetUnits(muPixel);
  all.push_back(Ref<IPileElement>(point));
  for (const auto& e : all) Common(e);
  return all;
}

// A definition: a square of 10 units and a line across it, around the symbol origin.
Ref<IPilePointDef> SquareDef(std::int32_t Number) {
  Ref<IPilePointDef> def = NewPilePointDef();
  def->SetDefNumber(Number);
  const TMapCoordF o{1000000, 1000000};
  Ref<IPileArea> a = New<IPileArea>(pkArea);
  a->SetDescription(TLines{TDynCoordFArray{{o.Y - 5, o.X - 5}, {o.Y + 5, o.X - 5}, {o.Y + 5, o.X + 5}, {o.Y - 5, o.X + 5}}});
  a->SetFgColor(9);
  a->SetFgOpacity(255);
  Ref<IPileLine> l = New<IPileLine>(pkLine);
  l->SetDescription(TDynCoordFArray{{o.Y - 8, o.X}, {o.Y + 8, o.X}});
  def->SetElements(TPileElements{Ref<IPileElement>(a), Ref<IPileElement>(l)});
  return def;
}

}  // namespace

TEST(Pile, DefaultElementsWriteTheEndTagOnly) {
  for (std::uint8_t k : {1, 2, 3, 4, 5, 8}) {
    Ref<IPileElement> e = CreatePileElement(k);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Kind(), k);
    EXPECT_EQ(Record(e), (std::vector<std::uint8_t>{254})) << int(k);
    e->SetLevel(9);
    EXPECT_EQ(Record(e), (std::vector<std::uint8_t>{254})) << int(k);
    Ref<IPileElement> r = Read(k, Record(e));
    EXPECT_EQ(r->Level(), 0);
  }
}

TEST(Pile, RecordsOfEveryKindReadAndWriteBack) {
  for (const auto& e : FullElements()) {
    SCOPED_TRACE(static_cast<int>(e->Kind()));
    const std::vector<std::uint8_t> bytes = Record(e);
    Ref<IPileElement> r = Read(e->Kind(), bytes);
    EXPECT_EQ(Record(r), bytes);
    EXPECT_TRUE(SameGrfIdt(r->Idt(), MakeGrfIdt(2, 4, 5, 6)));
    EXPECT_EQ(r->DgnKind(), 4);
    EXPECT_EQ(r->Temp1(), -7);
    ASSERT_TRUE(r->AppData());
    EXPECT_EQ(r->AppData()->GetSize(), 3);
    Ref<IPileElement> d = r->Duplicate();
    EXPECT_EQ(Record(d), bytes);
  }
}

TEST(Pile, LineRecordGolden) {
  Ref<IPileLine> l = New<IPileLine>(0x82);
  ASSERT_TRUE(l);
  l->SetDescription(TDynCoordFArray{{1000.5, 2000}, {1001, 2000.0004}});
  l->SetNumber(77);
  TB want;
  want.u8(1).u16(2).u32(1000500).u32(2000000).u32(1001000).u32(2000000);
  want.u8(3).idt(0, 0, 0, 77).u8(254);
  EXPECT_EQ(Record(Ref<IPileElement>(l)), want.V);
  l->SetWidth(TMapSize{0.5, muMeter});
  TB disp;
  disp.u8(1).u16(2).u32(1000500).u32(2000000).u32(1001000).u32(2000000);
  disp.u8(2).u8(0).u8(0).u16(50).u8(0).u16(0).u8(255).u8(3).idt(0, 0, 0, 77).u8(254);
  EXPECT_EQ(Record(Ref<IPileElement>(l)), disp.V);
}

TEST(Pile, OlderPartsAndUnknownOnes) {
  // The number part of older writers.
  TB number0;
  number0.u8(5).i32(123).i32(999).u8(254);
  EXPECT_EQ(Read(pkLine, number0.V, 0)->Number(), 123);
  TB number1;
  number1.u8(5).i32(124).u8(254);
  EXPECT_EQ(Read(pkLine, number1.V, 1)->Number(), 124);
  const TLogMark mark;
  Ref<IPileElement> v3 = Read(pkLine, number1.V, 3);
  EXPECT_EQ(v3->Number(), 0);
  EXPECT_NE(mark.Text().find("TPileLine.ReadNumber: nepodporováno ve verzi 3"), std::string::npos);
  // The same message again is not logged again.
  const TLogMark again;
  Read(pkLine, number1.V, 3);
  EXPECT_EQ(again.Lines(), 0);
  const TLogMark unknown;
  TB part9;
  part9.u8(9).u8(4).u8(1).u8(254);
  EXPECT_EQ(Read(pkArc, part9.V)->DgnKind(), 0);
  EXPECT_NE(unknown.Text().find("TPileElement.ReadFromData: unknown part"), std::string::npos);
  // Application data of length 0 or less read nothing more.
  TB app0;
  app0.u8(6).i32(0).u8(4).u8(3).u8(254);
  Ref<IPileElement> a0 = Read(pkLine, app0.V);
  EXPECT_FALSE(a0->AppData());
  EXPECT_EQ(a0->DgnKind(), 3);
  TB appLong;
  appLong.u8(6).i32(1000000).u8(1).u8(254);
  EXPECT_FALSE(Read(pkLine, appLong.V)->AppData());
  // A count beyond the record ends it.
  TB pts;
  pts.u8(1).u16(60000).u32(1).u8(254);
  EXPECT_TRUE(QueryInterface<IPileLine>(Read(pkLine, pts.V))->Description().empty());
  // Kinds without a class.
  for (std::uint8_t k : {0, 6, 7, 9}) EXPECT_FALSE(CreatePileElement(k)) << int(k);
}

TEST(Pile, TextOlderVersions) {
  TB desc;
  desc.u8(1).u32(1000000).u32(2000000).u16(314).u16(120).u16(30).u32(2500).u8(1).u16(0x0201);
  desc.ansi32("Řeka").ansi32("Arial CE");
  desc.u8(2).u16(5).u8(100).u8(254);
  Ref<IPileText> t = QueryInterface<IPileText>(Read(pkText, desc.V, 1));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->Description().Rotation, 31400);
  EXPECT_EQ(+t->Display().Height.Size, 250);
  EXPECT_EQ(t->Display().Height.Units, muMeter);
  EXPECT_NEAR(t->Proportion(), 1.2, 1e-9);
  EXPECT_NEAR(t->Skew(), 0.3, 1e-9);
  EXPECT_EQ(t->Justification(), (TJustification{jhCenter, jvBaseLine}));
  EXPECT_EQ(t->Text(), "Řeka");
  EXPECT_EQ(t->FontName(), "Arial CE");
  EXPECT_EQ(t->Color(), 5);
  EXPECT_EQ(t->Opacity(), 100);
  // Written again in the current form and read back the same.
  const std::vector<std::uint8_t> now = Record(Ref<IPileElement>(t));
  EXPECT_EQ(Record(Read(pkText, now)), now);
  // A text whose display is the default writes none.
  Ref<IPileText> plain = New<IPileText>(pkText);
  plain->SetText("x");
  TB justDesc;
  justDesc.u8(1).u32(0).u32(0).u16(0).utf16("x").u8(254);
  EXPECT_EQ(Record(Ref<IPileElement>(plain)), justDesc.V);
}

TEST(Pile, AreaDetails) {
  Ref<IPileArea> a = New<IPileArea>(pkArea);
  a->SetDescription(TLines{TDynCoordFArray{}});
  EXPECT_EQ(Record(Ref<IPileElement>(a)), (TB().u8(1).u16(1).u16(0).u8(254).V));
  a->SetHatchAngle(-Pi / 2);
  EXPECT_EQ(a->Display().HatchAngle, 47124);
  a->SetDescription(TLines{TDynCoordFArray{{1000, 2000}, {1010, 2000}, {1010, 2010}, {1000, 2010}}});
  EXPECT_TRUE(a->InRect(TMapRectF{{1005, 2005}, {1020, 2020}, 0}, nullptr));
  EXPECT_FALSE(a->InRect(TMapRectF{{1010, 2000}, {1020, 2010}, 0}, nullptr));
}

TEST(Pile, ArcsAndCircles) {
  Ref<IPileArc> arc = New<IPileArc>(pkArc);
  EXPECT_EQ(Record(Ref<IPileElement>(arc)), (std::vector<std::uint8_t>{254}));
  Ref<IPileCircle> c = New<IPileCircle>(pkCircle);
  c->SetOrigin(TMapCoordF{1000, 2000});
  c->SetRadius(5);
  const TDynCoordFArray ring = c->GetLine();
  EXPECT_EQ(ring.front(), ring.back());
  Ref<IPileLine> asLine = c->AsLine();
  EXPECT_EQ(asLine->Description().size(), ring.size());
  Ref<IPileArea> asArea = c->AsArea();
  ASSERT_EQ(asArea->Description().size(), 1u);
  EXPECT_EQ(asArea->Display().FgOpacity, 64);
  ASSERT_EQ(c->Contour().size(), 1u);
  EXPECT_EQ(c->Contour()[0].size(), 1u);
  EXPECT_EQ(c->Rect().P1, (TMapCoordF{995, 1995}));
  // Drawn as a canvas circle offering its centre below 2 m, as a polyline from 2 m.
  struct TSnap : public virtual ISnapMgr, public virtual TInterfacedObject {
    void ObjectAdd(int, const TSnapInfo&) override {}
    void ObjectDelete(int, const TSnapInfo&) override {}
    void OutlineAdd(int, const TDynCoordIArray& L, bool) override {
      if (L.size() == 1) ++Points;
    }
    void OutlineClear(int) override {}
    bool GetDismountDef(std::uint8_t) override { return true; }
    int Points = 0;
  };
  for (double r : {1.999, 2.0}) {
    QImage map = NewImage(), ident = NewImage();
    Ref<TSnap> snap = MakeRef<TSnap>();
    Ref<TMapCanvasWindow> mc = MakeRef<TMapCanvasWindow>(TTargetID{twPaint, 0}, map, ident,
                                                         [](const TSnapInfo&) { return 0; }, Ref<ISnapMgr>(snap));
    SetMetreProjection(mc->Projection().get());
    c->SetOrigin(At(100, 100));
    c->SetRadius(r);
    mc->ObjectBegin(ltGrf, "T", TGrfIdt{}, At(100, 100));
    c->DrawDescription(mc.get());
    mc->ObjectEnd();
    EXPECT_EQ(snap->Points, r < 2 ? 1 : 0) << r;
  }
}

TEST(Pile, PointsAndDefinitions) {
  auto defs = std::make_shared<TPilePointDefs>(TPilePointDefs{SquareDef(1), SquareDef(3), SquareDef(8)});
  Ref<IPilePoint> p = New<IPilePoint>(pkPoint);
  p->SetPointDefs(defs);
  p->SetOrigin(At(100, 100));
  p->SetDefNumber(3);
  p->SetSize(TMapSize{2.5, muPoint});
  EXPECT_EQ(p->Display().YZoom, 2500);
  EXPECT_EQ(p->Display().XZoom, 2500);
  EXPECT_EQ(p->Units(), muPoint);
  // Drawn with its definition: the symbol's square in the palette's blue.
  TPalette palette;
  DefaultPalette(palette);
  p->SetYZoom(2);
  p->SetXZoom(2);
  p->SetUnits(muMeter);
  QImage img = NewImage();
  Ref<TMapCanvasGdi> gdi(new TMapCanvasGdi(img));
  SetMetreProjection(gdi->Projection().get());
  p->Draw(gdi.get(), palette);
  EXPECT_EQ(img.pixel(100, 105) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(img.pixel(100, 115), 0u);
  // A missing definition: an error-coloured cross at the origin.
  p->SetDefNumber(4);
  QImage miss = NewImage();
  Ref<TMapCanvasGdi> gdi2(new TMapCanvasGdi(miss));
  SetMetreProjection(gdi2->Projection().get());
  p->Draw(gdi2.get(), palette);
  EXPECT_EQ(miss.pixel(100, 100), gdi2->ErrorColor());
  // The zoom of the definition's sizes is the geometric mean of the zooms.
  struct TZoomDef : public virtual IPilePointDef, public virtual TInterfacedObject {
    std::int32_t DefNumber() override { return 3; }
    void SetDefNumber(std::int32_t) override {}
    TPileElements Elements() override { return {}; }
    void SetElements(const TPileElements&) override {}
    TMapUnit Units() override { return muMeter; }
    void SetUnits(TMapUnit) override {}
    void Clear() override {}
    bool ReadFromData(TGrfReader&, std::uint16_t) override { return true; }
    void WriteToData(TGrfWriter&) override {}
    void Draw(IMapCanvas*, const TPalette&, const TTransformation&, const TMapSize& Zoom) override { Seen = Zoom; }
    void DrawDescription(IMapCanvas*, const TTransformation&) override {}
    TMapSize Seen;
  };
  Ref<TZoomDef> zd = MakeRef<TZoomDef>();
  p->SetPointDefs(std::make_shared<TPilePointDefs>(TPilePointDefs{Ref<IPilePointDef>(zd)}));
  p->SetDefNumber(3);
  p->SetYZoom(1);
  p->SetXZoom(4);
  p->Draw(gdi.get(), palette);
  EXPECT_DOUBLE_EQ(zd->Seen.Size, 2.0);
  p->SetYZoom(60);
  p->SetXZoom(60);
  p->Draw(gdi.get(), palette);
  EXPECT_DOUBLE_EQ(zd->Seen.Size, 60.0);

  // The definitions' stream: sorted, and a definition with an unknown element dropped whole.
  std::vector<std::uint8_t> bytes;
  TGrfWriter w(bytes);
  WritePilePointDefs(w, TPilePointDefs{SquareDef(8), SquareDef(1)});
  TGrfReader r(bytes.data(), bytes.size());
  const TPilePointDefs back = ReadPilePointDefs(r);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0]->DefNumber(), 1);
  EXPECT_EQ(back[1]->Elements().size(), 2u);
  TB bad;
  bad.u16(2).u16(1).i32(5).u16(2).u8(pkLine).u8(254).u8(6).u8(254).u8(0);
  TGrfReader br(bad.V.data(), bad.V.size());
  EXPECT_TRUE(ReadPilePointDefs(br).empty());
}

TEST(Pile, ConvertToGraphicObjects) {
  RegisterTestKinds();
  TRegistry reg;
  auto defs = std::make_shared<TPilePointDefs>(TPilePointDefs{SquareDef(3)});
  for (const auto& e : FullElements()) {
    SCOPED_TRACE(static_cast<int>(e->Kind()));
    Ref<IMapObject> o = e->AsGrfObject();
    ASSERT_TRUE(o);
    Ref<IGrfObject> g = QueryInterface<IGrfObject>(o);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Number(), 6);
    EXPECT_EQ(g->Level(), 4);
    EXPECT_EQ(g->GetAppData("Idt"), "Linie 4/5/6");
    EXPECT_EQ(g->GetAppData("DgnKindName"), "Linie");
    EXPECT_EQ(g->GetAppData("Temp1"), "-7");
    EXPECT_FALSE(g->GetAppData("KindName").empty());
  }
  const auto all = FullElements();
  Ref<TObjLine> line = QueryInterface<TObjLine>(all[0]->AsGrfObject());
  ASSERT_TRUE(line);
  EXPECT_EQ(line->GetAppData("KindName"), "Linie (Obrys)");
  EXPECT_EQ(line->DisplayRec().LineDashStyle, dsDash);
  EXPECT_EQ(+line->DisplayRec().LineWidth.Size, 3.0);
  EXPECT_EQ(line->Elements()[0].size(), 3u);
  Ref<tObjArea> area = QueryInterface<tObjArea>(all[1]->AsGrfObject());
  ASSERT_TRUE(area);
  EXPECT_EQ(area->AreaDisplay().OutlineMode, dmNone);
  EXPECT_EQ(area->AreaDisplay().FillingMode, dmStandard);
  EXPECT_NEAR(area->AreaDisplay().FillingHatchAngle, 4.7124, 1e-6);
  Ref<TObjText> text = QueryInterface<TObjText>(all[2]->AsGrfObject());
  ASSERT_TRUE(text);
  EXPECT_EQ(text->Text(), "Lípa č. 5");
  EXPECT_EQ(text->TextDisplay().FillingColor, 12);
  EXPECT_EQ(text->TextDisplay().OutlineOpacity, 255);
  Ref<tObjArc> arc = QueryInterface<tObjArc>(all[3]->AsGrfObject());
  ASSERT_TRUE(arc);
  EXPECT_FALSE(arc->LockAxes());
  Ref<tObjArc> circle = QueryInterface<tObjArc>(all[4]->AsGrfObject());
  ASSERT_TRUE(circle);
  EXPECT_TRUE(circle->LockAxes());
  EXPECT_DOUBLE_EQ(circle->AxisB(), 50);
  EXPECT_DOUBLE_EQ(circle->EndAngle(), TwoPi);
  Ref<TObjPoint> point = QueryInterface<TObjPoint>(all[5]->AsGrfObject());
  ASSERT_TRUE(point);
  EXPECT_EQ(point->DefNumber(), 3);
  EXPECT_FLOAT_EQ(point->XZoom(), 4);
  // The symbol as a group: its elements transformed onto the point.
  Ref<IPilePoint> p = QueryInterface<IPilePoint>(all[5]);
  Ref<TMapProjection> pr(new TMapProjection(200, 200));
  SetMetreProjection(pr.get());
  p->SetPointDefs(defs);
  p->SetRotation(0);
  p->SetUnits(muMeter);
  Ref<tObjGroup> group = QueryInterface<tObjGroup>(p->AsGrfGroup(Ref<IMapProjection>(pr)));
  ASSERT_TRUE(group);
  ASSERT_EQ(group->ObjectCount(), 2);
  const TMapRectF r = group->Rect(0);
  EXPECT_NEAR(MapRectCentre(r).Y, At(100, 100).Y, 1e-6);
  p->SetDefNumber(99);
  Ref<tObjGroup> cross = QueryInterface<tObjGroup>(p->AsGrfGroup(Ref<IMapProjection>(pr)));
  ASSERT_EQ(cross->ObjectCount(), 1);
  Ref<TObjLine> arms = QueryInterface<TObjLine>(cross->Objects(0));
  ASSERT_TRUE(arms);
  ASSERT_EQ(arms->Elements().size(), 2u);
  EXPECT_NEAR(PolylineLength(arms->Elements()[0]), 5 * pr->OnePixelSize(), 1e-9);
}

TEST(Pile, EveryKindDrawsIntoAPicture) {
  TPalette palette;
  DefaultPalette(palette);
  auto defs = std::make_shared<TPilePointDefs>(TPilePointDefs{SquareDef(3)});
  for (const auto& e : FullElements()) {
    SCOPED_TRACE(static_cast<int>(e->Kind()));
    if (Ref<IPilePoint> p = QueryInterface<IPilePoint>(e)) p->SetPointDefs(defs);
    QImage img = NewImage();
    Ref<TMapCanvasGdi> gdi(new TMapCanvasGdi(img));
    SetMetreProjection(gdi->Projection().get());
    e->Draw(gdi.get(), palette);
    int painted = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) painted += qAlpha(img.pixel(x, y)) != 0;
    EXPECT_GT(painted, 20);
    EXPECT_TRUE(e->TestDescription(gdi.get(), e->Rect()) || e->Kind() == pkCircle);
  }
}

TEST(Pile, TextsInsideDefinitions) {
  RegisterTestKinds();
  TRegistry reg;
  Ref<IPileText> t = New<IPileText>(pkText);
  t->SetOrigin(At(100, 100));
  t->SetRotation(0.4f);
  t->SetProportion(1.5);
  t->SetSkew(0.2);
  t->SetText("A");
  auto record = [&](const TTransformation& Tran) {
    Ref<TMapCanvasGroup> mc(new TMapCanvasGroup("T", TPalette{}, 0, false, false, RegisteredGrfObjectFactory()));
    mc->Projection()->SetClientWidth(200);
    mc->Projection()->SetClientHeight(200);
    SetMetreProjection(mc->Projection().get());
    t->DrawDisplayDef(mc.get(), TPalette{}, TMapSize{1, muMeter});
    t->DrawDescriptionDef(mc.get(), Tran);
    Ref<TObjText> text;
    for (const auto& o : mc->Objects())
      if (Ref<TObjText> x = QueryInterface<TObjText>(o)) text = x;
    return text;
  };
  Ref<TObjText> same = record(TTransformation{});
  ASSERT_TRUE(same);
  EXPECT_NEAR(same->Origin().Y, At(100, 100).Y, 1e-3);
  EXPECT_NEAR(same->Rotation(), 0.4, 1e-4);
  EXPECT_NEAR(same->TextDisplay().Proportion, 1.5, 1e-4);
  EXPECT_NEAR(same->TextDisplay().Skew, 0.2, 1e-4);
  EXPECT_NEAR(same->TextDisplay().Height.Size, 2.0, 1e-6);
  TTransformation mirror;
  mirror.Zoom(At(100, 100), 1, -1);
  Ref<TObjText> m = record(mirror);
  ASSERT_TRUE(m);
  // Mirrored: the angle turns by pi (to pi - 0.4), so the letters stand upright.
  EXPECT_NEAR(m->Rotation(), Pi - 0.4, 1e-3);
  EXPECT_GT(m->TextDisplay().Height.Size, 0);
  // A shift along the text's own axes.
  QImage img = NewImage();
  Ref<TMapCanvasGdi> mc(new TMapCanvasGdi(img));
  SetMetreProjection(mc->Projection().get());
  t->SetRotation(static_cast<float>(Pi / 2));
  const TMapCoordF before = t->Origin();
  t->ShiftOrigin(mc.get(), muMeter, 1, 0);
  EXPECT_NEAR(t->Origin().Y, before.Y, 1e-3);
  EXPECT_NEAR(std::fabs(t->Origin().X - before.X), 1.0, 1e-3);
}
