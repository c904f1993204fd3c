#include <gtest/gtest.h>

#include <cmath>

#include "base/R_Conv.h"
#include "base/R_CoordText.h"
#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "mapview/T_MapCanvasGdi.h"
#include "mapview/T_MapCanvasWindow.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjPoint.h"
#include "objects/tests/ObjTestKit.h"
#include "objects/tests/TestBytes.h"
#include "objects/tests/TestKinds.h"
#include "objects/tests/TestLog.h"

using namespace korvi;
using namespace korvi::objtestkit;
using korvi::testbytes::TB;
using korvi::testlog::TLogMark;

namespace {

Ref<TObjPoint> NewPoint() { return Ref<TObjPoint>(new TObjPoint()); }

TVersion VerPoint(int Major, int Minor) {
  TVersion v;
  v.Make(static_cast<std::uint8_t>(Major), static_cast<std::uint8_t>(Minor));
  return v;
}

Ref<TObjPoint> ReadPoint(bool Display, const TB& Bytes, TVersion V = VerPoint(1, 4), TGrfDefinition Def = gdObject) {
  Ref<TObjPoint> p = NewPoint();
  p->SetDefinition(Def);
  p->SetVersion(V);
  TGrfReader r(Bytes.V.data(), Bytes.V.size());
  if (Display)
    p->LoadDisplay(r);
  else
    p->LoadDescription(r);
  return p;
}

// A point definition: a filled square of 2 × 2 units around the reference point; it records the
// parameters applied to its copies.
class TPointDefDouble : public virtual IObjPointDef, public virtual TInterfacedObject {
public:
  explicit TPointDefDouble(std::shared_ptr<std::vector<std::string>> Log) : FLog(std::move(Log)) {
    Ref<tObjArea> a(new tObjArea());
    a->SetDefinition(gdPointDef);
    a->SetElements(TLines{{TMapCoordF{999999, 999999}, TMapCoordF{1000001, 999999}, TMapCoordF{1000001, 1000001},
                           TMapCoordF{999999, 1000001}}});
    TAreaDisplayRec d = DefaultAreaDisplay();
    d.FillingMode = dmStandard;
    d.FillingFgColor = 9;
    d.OutlineMode = dmNone;
    a->SetAreaDisplay(d);
    FObjects.push_back(Ref<IGrfObject>(a));
  }
  Ref<IObjPointDef> DuplicateDef() override {
    Ref<TPointDefDouble> c(new TPointDefDouble(FLog));
    c->FObjects.clear();
    for (const auto& o : FObjects) c->FObjects.push_back(o->DuplicateGrf());
    return Ref<IObjPointDef>(c);
  }
  int ObjectCount() override { return static_cast<int>(FObjects.size()); }
  Ref<IGrfObject> GetObjects(int Index) override { return FObjects[static_cast<std::size_t>(Index)]; }
  float Left() override { return 1; }
  float Right() override { return 1; }
  float Top() override { return 1; }
  float Bottom() override { return 1; }
  void ParameterApply(const std::string& Name, const std::string& Value) override { FLog->push_back(Name + "=" + Value); }
  std::vector<Ref<IGrfObject>> FObjects;

private:
  std::shared_ptr<std::vector<std::string>> FLog;
};

}  // namespace

TEST(ObjPoint, StoredPartsInEveryVersion) {
  Ref<TObjPoint> p = NewPoint();
  EXPECT_EQ(p->Kind(), 1);
  TPointDisplayRec d = PointDisplayDefault();
  d.DefLink = "Značky ž";
  d.DefNumber = 12;
  d.ZoomWidth = 1.5f;
  d.Units = muPoint;
  d.OwnAttribs.UseFillingColor = true;
  d.OwnAttribs.FillingColor = 4;
  p->SetPointDisplay(d);
  p->SetOrigin(TMapCoordF{1000.5, 2000.25});
  p->SetRotation(-1);
  p->SetYZoom(2);
  p->SetSkew(0.1f);
  p->SetParameter("text", "Dub ř");
  p->SetParameter("výška", "12");
  std::vector<std::uint8_t> disp, desc;
  TGrfWriter wd(disp), ws(desc);
  p->SaveDisplay(wd);
  p->SaveDescription(ws);
  EXPECT_EQ(disp.size(), 1u + 4 + 2 * 8 + 4 + 4 + 4 + 1 + 21);
  TB bd, bs;
  bd.V = disp;
  bs.V = desc;
  Ref<TObjPoint> back = ReadPoint(true, bd);
  EXPECT_TRUE(SamePointDisplay(back->PointDisplay(), d));
  Ref<TObjPoint> backD = ReadPoint(false, bs);
  EXPECT_NEAR(backD->Rotation(), 2 * Pi - 1, 1e-6);
  EXPECT_EQ(backD->YZoom(), 2.0f);
  EXPECT_EQ(backD->GetParameter("TEXT"), "Dub ř");
  EXPECT_EQ(backD->ParameterCount(), 2);

  // Version 0.0: no version bytes; display opens with the style name.
  TB old = TB().u8(0).u8(1).u8('A').i32(5).u16(1).u8(3).u8('a').u8('=').u8('b');
  Ref<TObjPoint> o = ReadPoint(true, old, TVersion{});
  EXPECT_EQ(o->DefLink(), "A");
  EXPECT_EQ(o->DefNumber(), 5);
  EXPECT_EQ(o->GetParameter("a"), "b");
  EXPECT_EQ(o->ZoomWidth(), 1.0f);

  // Version 3 with a style name: for an ordinary object only the name, then the parameters.
  TB v3 = TB().u8(3).u8(2).u8('s').u8('t').u16(1).u8(3).u8('x').u8('=').u8('1');
  Ref<TObjPoint> s3 = ReadPoint(true, v3);
  EXPECT_EQ(s3->GetStyle(0), "st");
  EXPECT_EQ(s3->GetParameter("x"), "1");
  TB v3s = TB().u8(3).u8(2).u8('s').u8('t').u8(1).u8('D').i32(9).u8(2).u8(4);
  Ref<TObjPoint> st = ReadPoint(true, v3s, VerPoint(1, 4), gdStyle);
  EXPECT_EQ(st->DefNumber(), 9);
  EXPECT_EQ(st->ParameterCount(), 0);
  EXPECT_TRUE(st->OwnAttribs().UseOutlineColor);
  EXPECT_EQ(st->OwnAttribs().FillingOpacity, 0);
  EXPECT_EQ(st->CrossOut().Kind, ckCross);

  // Version 6: the floats are the description's zooms of an ordinary object.
  TB v6 = TB().u8(6).i32(1).u8('L').i32(2).f32(3).f32(4).u8(muPixel).f32(0.5f).u8(0).u8(1);
  Ref<TObjPoint> s6 = ReadPoint(true, v6);
  EXPECT_EQ(s6->YZoom(), 3.0f);
  EXPECT_EQ(s6->XZoom(), 4.0f);
  EXPECT_EQ(s6->ZoomWidth(), 1.0f);
  EXPECT_EQ(s6->Skew(), 0.5f);
  EXPECT_EQ(s6->Units(), muPixel);
  EXPECT_EQ(s6->CrossOut().Kind, ckSimpleUp);

  // Descriptions 0 to 2 hold XZoom first, 3 and later YZoom first.
  for (int v : {0, 1, 2, 3}) {
    TB t;
    if (v) t.u8(v);
    t.u32(1000000).u32(2000000).f32(0.25f).f32(5).f32(6);
    if (v == 1) t.u8(0);
    if (v == 3) t.f32(0.2f);
    Ref<TObjPoint> r = ReadPoint(false, t, v ? VerPoint(1, 0) : TVersion{});
    SCOPED_TRACE(v);
    EXPECT_EQ(r->XZoom(), v < 3 ? 5.0f : 6.0f);
    EXPECT_EQ(r->YZoom(), v < 3 ? 6.0f : 5.0f);
    EXPECT_EQ(r->Skew(), v == 3 ? 0.2f : 0.0f);
  }
  EXPECT_THROW(ReadPoint(true, TB{9}), Exception);
  EXPECT_THROW(ReadPoint(false, TB{8}), Exception);
}

TEST(ObjPoint, ParametersAttributesAndXml) {
  Ref<TObjPoint> p = NewPoint();
  p->SetParameter("a", "1");
  p->SetParameter("A", "2");
  EXPECT_EQ(p->ParameterCount(), 1);
  EXPECT_EQ(p->GetParameter("a"), "2");
  p->SetParameter("a b", "x,y \"z\"");
  EXPECT_EQ(AttrToText(p->GetAttributeByKind(akPointParams)), "a=2,\"a b=x,y \"\"z\"\"\"");
  Ref<TObjPoint> q = NewPoint();
  q->SetAttributeByKind(akPointParams, p->GetAttributeByKind(akPointParams));
  EXPECT_EQ(q->GetParameter("a b"), "x,y \"z\"");
  p->SetParameter("a", "");
  EXPECT_EQ(p->ParameterCount(), 1);

  q->SetAttributeByKind(akPointOwnFillingOpacity, TVariant(-1));
  EXPECT_EQ(q->OwnAttribs().FillingOpacity, 255);
  EXPECT_EQ(AttrToInt(q->GetAttributeByKind(akPointOwnFillingOpacity)), -1);
  q->SetAttributeByKind(akPointRotation, TVariant("nic"));
  EXPECT_EQ(q->Rotation(), 0.0f);

  // XML: every parameter comes back, names that are no element names too.
  p->SetOrigin(TMapCoordF{1000, 2000});
  p->SetRotation(1.25f);
  p->SetSkew(-0.5f);
  Ref<IXmlNode> node = p->SaveToXML();
  ASSERT_TRUE(node);
  Ref<IMapObject> back = CreateMapObjectFromXML(node);
  Ref<TObjPoint> b = QueryInterface<TObjPoint>(back);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->GetParameter("a b"), "x,y \"z\"");
  EXPECT_NEAR(b->Rotation(), 1.25, 1e-5);
  EXPECT_EQ(b->Skew(), -0.5f);
  EXPECT_TRUE(p->SameObject(back));
}

TEST(ObjPoint, TransformationKeepsThePlacement) {
  struct TCase {
    const char* Name;
    std::function<void(TTransformation&)> Build;
    float Rotation, YZoom, XZoom;
  };
  const TMapCoordF c{1500, 2500};
  const std::vector<TCase> cases = {
      {"identity", [](TTransformation&) {}, 0.3f, 2, 3},
      {"move", [](TTransformation& t) { t.Move(10, -20); }, 0.3f, 2, 3},
      {"rotation", [&](TTransformation& t) { t.Rotation(c, 0.5); }, 0.8f, 2, 3},
      {"scale", [&](TTransformation& t) { t.Zoom(c, 2, 2); }, 0.3f, 4, 6},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Name);
    Ref<TObjPoint> p = NewPoint();
    p->SetOrigin(TMapCoordF{1000, 2000});
    p->SetRotation(0.3f);
    p->SetYZoom(2);
    p->SetXZoom(3);
    TTransformation t;
    k.Build(t);
    p->Transformation(t);
    EXPECT_NEAR(p->Rotation(), k.Rotation, 1e-5);
    EXPECT_NEAR(p->YZoom(), k.YZoom, 1e-5);
    EXPECT_NEAR(p->XZoom(), k.XZoom, 1e-5);
    EXPECT_NEAR(p->Skew(), 0, 1e-5);
    const TMapCoordF o = t.T(TMapCoordF{1000, 2000});
    EXPECT_NEAR(p->Origin().Y, o.Y, 1e-6);
    EXPECT_NEAR(p->Origin().X, o.X, 1e-6);
  }
  // A mirror gives a negative zoom; the inverse restores the point.
  Ref<TObjPoint> p = NewPoint();
  p->SetOrigin(TMapCoordF{1000, 2000});
  p->SetRotation(0.3f);
  p->SetSkew(0.2f);
  TTransformation m;
  m.Zoom(c, -1, 1);
  p->Transformation(m);
  EXPECT_TRUE(p->XZoom() < 0 || p->YZoom() < 0);
  p->Transformation(m);
  EXPECT_NEAR(p->Rotation(), 0.3, 1e-5);
  EXPECT_NEAR(p->Skew(), 0.2, 1e-5);
  EXPECT_NEAR(p->YZoom(), 1, 1e-5);
  EXPECT_NEAR(p->XZoom(), 1, 1e-5);
  EXPECT_NEAR(p->Origin().Y, 1000, 1e-6);

  TLines area{{TMapCoordF{990, 1990}, TMapCoordF{1010, 1990}, TMapCoordF{1010, 2010}, TMapCoordF{990, 2010}}};
  EXPECT_EQ(p->InArea(area), 1.0);
  Ref<TObjPoint> q = NewPoint();
  q->SetOrigin(TMapCoordF{1000.00005, 2000});
  EXPECT_EQ(p->Overlap(Ref<IGrfObject>(q)), 1.0);
  const TPileElements pe = p->AsPileElements();
  ASSERT_EQ(pe.size(), 1u);
  EXPECT_EQ(pe[0]->Kind(), pkPoint);
}

namespace {
struct TDrawnPoint {
  QImage Img = NewImage();
  Ref<TMapCanvasGdi> Canvas;
  TDrawnPoint() {
    Canvas = MakeRef<TMapCanvasGdi>(Img);
    SetMetreProjection(Canvas->Projection().get());
    Canvas->SetQuality(rqStandard);
    Canvas->SetErrorColor(0xFFFF00FFu);
  }
};
}  // namespace

TEST(ObjPointDraw, SymbolsFromTheirDefinitions) {
  TRegistry reg;
  auto log = std::make_shared<std::vector<std::string>>();
  Ref<TPointDefDouble> def(new TPointDefDouble(log));
  reg.Cache->Defs[{134, 7}] = Ref<IInterface>(Ref<IObjPointDef>(def));
  TGrfDrawCfg cfg = PaletteDrawCfg();
  cfg.Table = TJivFullName{"db", "grf", ""};
  Ref<TObjPoint> p = NewPoint();
  p->SetOrigin(At(100, 100));
  p->SetDefNumber(7);
  p->SetYZoom(5);
  p->SetXZoom(5);
  p->SetNumber(1234);
  p->SetParameter("popis", "#originY|#origin|#number");
  TDrawnPoint a;
  const QRgb fill = PaletteColorAlpha(a.Canvas.get(), cfg.Palette->Colors(), 9, 255);
  p->DrawBody(a.Canvas.get(), cfg, dmNormal);
  // A square of 10 × 10 m around the origin.
  EXPECT_EQ(a.Img.pixel(100, 100), fill);
  EXPECT_EQ(a.Img.pixel(103, 96), fill);
  EXPECT_EQ(a.Img.pixel(108, 100), 0u);
  ASSERT_EQ(log->size(), 1u);
  const TMapCoordF o = p->Origin();
  EXPECT_EQ((*log)[0], "popis=" + FormatNumber(o.Y, 3, false) + "|" + CoordToText(o, cfJTSKmm, "[%s, %s]") + "|1 234");
  // The cached definition keeps its own objects untouched.
  EXPECT_NEAR(def->FObjects[0]->Rect(0).P1.Y, 999999, 1e-9);

  // Points without parameters draw copies of the objects alone: each symbol at its own place,
  // no parameter applied, the definition's objects untouched however many points drew them.
  Ref<TObjPoint> plain = NewPoint();
  plain->SetDefNumber(7);
  plain->SetYZoom(5);
  plain->SetXZoom(5);
  TDrawnPoint two;
  for (const auto& at : {std::pair{60, 140}, std::pair{140, 60}}) {
    plain->SetOrigin(At(at.first, at.second));
    plain->DrawBody(two.Canvas.get(), cfg, dmNormal);
  }
  EXPECT_EQ(two.Img.pixel(60, 140), fill);
  EXPECT_EQ(two.Img.pixel(140, 60), fill);
  EXPECT_EQ(two.Img.pixel(100, 100), 0u);
  EXPECT_EQ(CountColour(two.Img, fill), 2 * CountColour(a.Img, fill));
  EXPECT_EQ(log->size(), 1u);
  EXPECT_NEAR(def->FObjects[0]->Rect(0).P1.Y, 999999, 1e-9);
  EXPECT_NEAR(def->FObjects[0]->Rect(0).P2.Y, 1000001, 1e-9);

  // PointZoom 2 doubles the symbol; in points it keeps its screen size at any scale.
  cfg.Obj.PointZoom = 2;
  TDrawnPoint b;
  p->DrawBody(b.Canvas.get(), cfg, dmNormal);
  EXPECT_EQ(b.Img.pixel(108, 100), fill);
  EXPECT_EQ(b.Img.pixel(112, 100), 0u);

  // Points inside definitions draw nothing.
  p->SetDefinition(gdPointDef);
  TDrawnPoint c;
  p->DrawBody(c.Canvas.get(), cfg, dmNormal);
  EXPECT_EQ(CountColour(c.Img, 0u), 200 * 200);

  // Without a definition: the crossed rectangle 14 × 20 px in the error colour when asked for.
  p->SetDefinition(gdObject);
  p->SetDefNumber(0);
  cfg.Obj.ShowUnknownPointDef = true;
  TDrawnPoint u;
  p->DrawBody(u.Canvas.get(), cfg, dmNormal);
  // A 0.6 pt pen is thinner than a pixel: the error colour shows with partial cover.
  auto errorish = [&](int x, int y) {
    const QRgb c = u.Img.pixel(x, y);
    return qAlpha(c) > 0x80 && qRed(c) == qBlue(c) && qGreen(c) == 0;
  };
  EXPECT_TRUE(errorish(93, 100));
  EXPECT_TRUE(errorish(100, 90));
  EXPECT_TRUE(errorish(100, 100));  // the diagonals cross
  EXPECT_EQ(u.Img.pixel(91, 100), 0u);
  const TDynCoordFArray border = p->Border(u.Canvas->Projection());
  ASSERT_GE(border.size(), 4u);
  const TMapRectF br = CoordsRect(border, 0);
  EXPECT_NEAR(MapRectSizeY(br), 14, 1e-6);
  EXPECT_NEAR(MapRectSizeX(br), 20, 1e-6);
}

namespace {
class TSnapDouble : public virtual ISnapMgr, public virtual TInterfacedObject {
public:
  void ObjectAdd(int, const TSnapInfo&) override {}
  void ObjectDelete(int, const TSnapInfo&) override {}
  void OutlineAdd(int, const TDynCoordIArray& Line, bool) override {
    if (Line.size() == 1) Points.push_back(Line[0]);
  }
  void OutlineClear(int) override {}
  bool GetDismountDef(std::uint8_t) override { return true; }
  std::vector<TMapCoordI> Points;
};
}  // namespace

TEST(ObjPointDraw, OrdinaryPointsOfTheWindowAreSnapTargets) {
  TRegistry reg;
  QImage map = NewImage(), ident = NewImage(200, 200, 0xFF000000);
  Ref<TSnapDouble> snap(new TSnapDouble());
  int entries = 0;
  Ref<TMapCanvasWindow> mc = MakeRef<TMapCanvasWindow>(
      TTargetID{twPaint, 0}, map, ident, [&](const TSnapInfo&) { return ++entries; }, Ref<ISnapMgr>(snap));
  SetMetreProjection(mc->Projection().get());
  TGrfDrawCfg cfg = PaletteDrawCfg();
  cfg.Obj.ShowUnknownPointDef = true;
  Ref<TObjPoint> p = NewPoint();
  p->SetOrigin(At(100, 100));
  p->Draw(mc.get(), cfg, dmNormal);
  mc->Flush();
  EXPECT_NE(ident.pixel(93, 100), 0xFF000000u);
  ASSERT_EQ(snap->Points.size(), 1u);
  EXPECT_EQ(snap->Points[0].Y, static_cast<std::int32_t>(std::lround(p->Origin().Y * 1000)));
  p->SetDefinition(gdGroup);
  p->Draw(mc.get(), cfg, dmNormal);
  EXPECT_EQ(snap->Points.size(), 1u);
}
