#include <gtest/gtest.h>

#include <cmath>

#include "base/R_AreaQuery.h"
#include "base/R_Curves.h"
#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "mapview/T_MapCanvasGdi.h"
#include "objects/R_ObjFactory.h"
#include "objects/T_ObjArc.h"
#include "objects/T_ObjEllipse.h"
#include "objects/tests/ObjTestKit.h"
#include "objects/tests/TestBytes.h"
#include "objects/tests/TestLog.h"

using namespace korvi;
using namespace korvi::objtestkit;
using korvi::testbytes::TB;
using korvi::testlog::TLogMark;

namespace {
Ref<tObjArc> NewArc() { return Ref<tObjArc>(new tObjArc()); }
Ref<tObjEllipse> NewEllipse() { return Ref<tObjEllipse>(new tObjEllipse()); }
TVersion VerEllipse(int Major, int Minor) {
  TVersion v;
  v.Make(static_cast<std::uint8_t>(Major), static_cast<std::uint8_t>(Minor));
  return v;
}
}  // namespace

TEST(ObjArc, GeometryOfTheDescription) {
  Ref<tObjArc> a = NewArc();
  EXPECT_EQ(a->Kind(), 9);
  EXPECT_TRUE(a->LockAxes());
  EXPECT_EQ(a->Coords().size(), 120u);
  a->SetOrigin(TMapCoordF{1000, 2000});
  a->SetAxisB(10);
  EXPECT_EQ(a->AxisA(), 10);
  a->SetEndAngle(Pi / 2);
  EXPECT_EQ(a->Coords().size(), 30u);
  a->SetDensity(40);
  EXPECT_EQ(a->Coords().size(), 10u);
  a->SetDensity(8);
  EXPECT_EQ(a->Coords().size(), 2u);
  a->SetLockAxes(false);
  a->SetAxisA(5);
  EXPECT_EQ(a->AxisB(), 10);

  Ref<tObjArc> l = NewArc();
  l->SetLockAxes(false);
  l->SetAxisB(3);
  l->SetAxisA(7);
  l->SetRotation(0.5);
  l->SetStartAngle(0.1);
  l->SetLockAxes(true);
  EXPECT_EQ(l->AxisA(), 3);
  EXPECT_NEAR(l->StartAngle(), 0.6, 1e-12);
  EXPECT_EQ(l->Rotation(), 0);

  Ref<tObjArc> c = NewArc();
  c->Circle3Points(TMapCoordF{1000, 1010}, TMapCoordF{1010, 1000}, TMapCoordF{1000, 990});
  EXPECT_NEAR(c->Origin().Y, 1000, 1e-9);
  EXPECT_NEAR(c->Origin().X, 1000, 1e-9);
  EXPECT_NEAR(c->AxisA(), 10, 1e-9);
  const TArcDescription before = c->Description();
  EXPECT_THROW(c->Circle3Points(TMapCoordF{1000, 1000}, TMapCoordF{1005, 1005}, TMapCoordF{1010, 1010}), Exception);
  EXPECT_EQ(c->Origin().Y, before.Origin.Y);
  c->SetStartAngle(1);
  c->SetEndAngle(1);
  const TMapRectF r = c->Rect(0);
  EXPECT_NEAR(MapRectSizeY(r), 20, 1e-9);
  EXPECT_NEAR(c->Coords().back().Y, EllipsePoint(c->Origin(), 10, 10, 0, 1 + TwoPi).Y, 1e-9);
  EXPECT_NEAR(c->F1().Y, 1000, 1e-9);
  EXPECT_EQ(c->Overlap(Ref<IGrfObject>(c)), 1.0);
  Ref<tObjArc> other = NewArc();
  other->SetOrigin(TMapCoordF{1001, 1000});
  other->SetAxisB(10);
  EXPECT_EQ(c->Overlap(Ref<IGrfObject>(other)), 0.0);
}

// A whole arc bounds the area of its ellipse, whatever its rotation; an open one none.
TEST(ObjArc, AWholeArcBoundsItsEllipse) {
  struct TCase {
    const char* Name;
    double B, A, Rotation, Start, End, Area;
  };
  for (const TCase& c : {TCase{"circle", 2, 2, 0, 0, 0, Pi * 4}, TCase{"ellipse turned", 3, 1, 0.7, 0, 0, Pi * 3},
                         TCase{"whole, started elsewhere", 2, 2, 0, 1, 1, Pi * 4},
                         TCase{"half", 2, 2, 0, 0, Pi, 0}, TCase{"quarter", 2, 2, 0, 0.5, 0.5 + Pi / 2, 0}}) {
    SCOPED_TRACE(c.Name);
    Ref<tObjArc> a = NewArc();
    a->SetOrigin(TMapCoordF{1000, 2000});
    a->SetLockAxes(c.A == c.B);
    a->SetAxisB(c.B);
    a->SetAxisA(c.A);
    a->SetRotation(c.Rotation);
    a->SetStartAngle(c.Start);
    a->SetEndAngle(c.End);
    EXPECT_NEAR(a->AreaSize(), c.Area, 1e-9);
  }
}

TEST(ObjArc, StoredFormsAndTransformation) {
  Ref<tObjArc> a = NewArc();
  a->SetOrigin(TMapCoordF{1000.0004, 2000});
  a->SetLockAxes(false);
  a->SetAxisB(12.3456);
  a->SetAxisA(7);
  a->SetRotation(0.25);
  a->SetStartAngle(1);
  a->SetEndAngle(2);
  a->SetDensity(500);
  std::vector<std::uint8_t> out;
  TGrfWriter w(out);
  a->SaveDescription(w);
  ASSERT_EQ(out.size(), 44u);
  Ref<tObjArc> b = NewArc();
  b->SetVersion(VerEllipse(1, 4));
  TGrfReader r(out.data(), out.size());
  b->LoadDescription(r);
  EXPECT_NEAR(b->AxisB(), 12.346, 1e-12);
  EXPECT_EQ(b->Density(), 500);
  EXPECT_FALSE(b->LockAxes());
  EXPECT_EQ(b->Rotation(), 0.25);
  // Version 0: singles, density kept.
  TB v0 = TB().u32(1000000).u32(2000000).f32(3).f32(4).f32(0.5f).f32(1).f32(2).u8(0).u8(0);
  Ref<tObjArc> o = NewArc();
  o->SetVersion(TVersion{});
  o->SetDensity(77);
  TGrfReader r0(v0.V.data(), v0.V.size());
  o->LoadDescription(r0);
  EXPECT_EQ(o->AxisA(), 4);
  EXPECT_EQ(o->Density(), 77);
  // XML round trip through the factory.
  Ref<IMapObject> x = CreateMapObjectFromXML(a->SaveToXML());
  ASSERT_TRUE(x);
  EXPECT_TRUE(a->SameObject(x));
  // Too large a density is refused when saved.
  a->SetDensity(70000);
  TGrfFileRec rec;
  EXPECT_FALSE(a->SaveToData(rec));

  // An identity leaves the arc; a rotation about the centre adds to the rotation.
  Ref<tObjArc> t = NewArc();
  t->SetLockAxes(false);
  t->SetOrigin(TMapCoordF{1000, 2000});
  t->SetAxisB(10);
  t->SetAxisA(4);
  t->SetStartAngle(0.5);
  t->SetEndAngle(2);
  const TDynCoordFArray p0 = t->Coords();
  TTransformation id;
  t->Transformation(id);
  EXPECT_NEAR(PolylineLength(t->Coords()), PolylineLength(p0), 1e-6);
  TTransformation rot;
  rot.Rotation(TMapCoordF{1000, 2000}, 0.3);
  t->Transformation(rot);
  const TDynCoordFArray p1 = t->Coords();
  EXPECT_NEAR(CoordDistance(p1.front(), rot.T(p0.front())), 0, 1e-6);
  EXPECT_NEAR(CoordDistance(p1.back(), rot.T(p0.back())), 0, 1e-6);
}

TEST(ObjEllipse, PolygonAndMeasures) {
  Ref<tObjEllipse> e = NewEllipse();
  EXPECT_EQ(e->Kind(), 5);
  e->SetOrigin(TMapCoordF{1000, 2000});
  e->SetAxisB(10);
  EXPECT_EQ(e->Coords().size(), 120u);
  e->SetDensity(5);
  EXPECT_EQ(e->Coords().size(), 6u);
  e->SetDensity(4000);
  EXPECT_EQ(e->Coords().size(), 3600u);
  e->SetDensity(0);
  e->SetStartAngle(0.01);
  e->SetEndAngle(0.02);
  EXPECT_EQ(e->Coords().size(), 2u);
  e->SetStartAngle(3);
  e->SetEndAngle(1);
  const TDynCoordFArray half = e->Coords();
  EXPECT_EQ(CompareCoords(half.front(), half.back()), 0);  // closed by the chord
  e->SetStartAngle(0);
  e->SetEndAngle(0);
  Ref<TMapProjection> pr(new TMapProjection(200, 200));
  pr->SetProjection(96, TMapCoordF{1000, 2000}, 0.1 * MetrePerPixelScale, 0);
  EXPECT_EQ(e->Coords(Ref<IMapProjection>(pr)).size(), 53u);

  Ref<tObjEllipse> l = NewEllipse();
  l->SetLockAxes(false);
  l->SetAxisB(5);
  l->SetAxisA(3);
  l->SetRotation(0.5);
  l->SetEndAngle(1);
  l->SetLockAxes(true);
  EXPECT_EQ(l->AxisA(), 5);
  EXPECT_NEAR(l->StartAngle(), 0.5, 1e-12);
  EXPECT_NEAR(l->EndAngle(), 1.5, 1e-12);
  l->SetAttributeByKind(akArcAxisB, TVariant("7,5"));
  EXPECT_EQ(l->AxisB(), 7.5);
  EXPECT_EQ(l->AxisA(), 5);

  // Measures of the polygon against GEOS, half inside a square.
  Ref<tObjEllipse> m = NewEllipse();
  m->SetOrigin(TMapCoordF{1000, 2000});
  m->SetLockAxes(false);
  m->SetAxisB(6);
  m->SetAxisA(9);
  m->SetRotation(0.4);
  m->SetStartAngle(0.3);
  m->SetEndAngle(4.0);
  const TLines clip{{TMapCoordF{990, 2000}, TMapCoordF{1010, 2000}, TMapCoordF{1010, 2020}, TMapCoordF{990, 2020}}};
  const std::string poly = PolygonWkt(TLines{m->Coords()});
  const std::string area = Geosop("-a \"" + poly + "\" -p 10 -f txt area");
  if (area.empty()) GTEST_SKIP() << "geosop is missing";
  // The area queries put the polygon's points on the millimetre grid.
  const double grid = PolylineLength(m->Coords()) * 0.001;
  EXPECT_NEAR(m->AreaSize(), std::stod(area), grid);
  const std::string inter = Geosop("-a \"" + poly + "\" -b \"" + PolygonWkt(clip) + "\" -p 10 -f wkt intersection");
  const double inside = std::stod(Geosop("-a \"" + inter + "\" -p 10 -f txt area"));
  EXPECT_NEAR(m->InArea(clip) * m->AreaSize(), inside, grid);

  Ref<IGrfArc> arc = m->AsArc();
  EXPECT_EQ(arc->AxisB(), 6);
  EXPECT_EQ(arc->AxisA(), 9);
  EXPECT_EQ(arc->Kind(), 9);
  Ref<IObjArea> a = m->AsArea();
  ASSERT_EQ(a->Elements().size(), 1u);
  EXPECT_EQ(a->Elements()[0].size(), m->Coords().size());
  TAreaDisplayRec d = DefaultAreaDisplay();
  d.FillingMode = dmStandard;
  m->SetAreaDisplay(d);
  const TPileElements pe = m->AsPileElements();
  ASSERT_EQ(pe.size(), 2u);
  EXPECT_EQ(pe[0]->Kind(), pkArc);
  EXPECT_EQ(pe[1]->Kind(), pkArea);

  Ref<IMapObject> x = CreateMapObjectFromXML(m->SaveToXML());
  ASSERT_TRUE(x);
  EXPECT_TRUE(m->SameObject(x));
}

TEST(ObjEllipseDraw, ModesAndMissingDefinitions) {
  TRegistry reg;
  const TGrfDrawCfg cfg = PaletteDrawCfg();
  Ref<tObjEllipse> e = NewEllipse();
  e->SetOrigin(At(100, 100));
  e->SetAxisB(50);
  TAreaDisplayRec d = DefaultAreaDisplay();
  d.FillingMode = dmStandard;
  d.FillingFgColor = 9;
  d.OutlineWidth = TMapSize{3, muPixel};
  d.OutlineColor = 4;
  e->SetAreaDisplay(d);
  QImage img = NewImage();
  Ref<TMapCanvasGdi> mc = MakeRef<TMapCanvasGdi>(img);
  SetMetreProjection(mc->Projection().get());
  mc->SetErrorColor(0xFFFF00FFu);
  e->DrawBody(mc.get(), cfg, dmNormal);
  EXPECT_EQ(img.pixel(100, 100), PaletteColorAlpha(mc.get(), cfg.Palette->Colors(), 9, 255));
  EXPECT_EQ(img.pixel(100, 50), PaletteColorAlpha(mc.get(), cfg.Palette->Colors(), 4, 255));
  EXPECT_EQ(img.pixel(10, 10), 0u);

  d.FillingMode = dmCustom;
  d.OutlineMode = dmCustom;
  e->SetAreaDisplay(d);
  QImage miss = NewImage();
  Ref<TMapCanvasGdi> mm = MakeRef<TMapCanvasGdi>(miss);
  SetMetreProjection(mm->Projection().get());
  mm->SetErrorColor(0xFFFF00FFu);
  e->DrawBody(mm.get(), cfg, dmNormal);
  EXPECT_EQ(miss.pixel(100, 100), 0xFFFF00FFu);

  // An arc: its standard pen, no caps whatever the display holds.
  Ref<tObjArc> a = NewArc();
  a->SetOrigin(At(100, 100));
  a->SetAxisB(40);
  a->SetEndAngle(Pi);
  TLineDisplayRec l = LineDisplayDefault();
  l.LineWidth = TMapSize{3, muPixel};
  l.LineColor = 4;
  l.LineEndCap = lcFillArrow;
  a->SetDisplayRec(l);
  QImage arc = NewImage();
  Ref<TMapCanvasGdi> ma = MakeRef<TMapCanvasGdi>(arc);
  SetMetreProjection(ma->Projection().get());
  a->DrawBody(ma.get(), cfg, dmNormal);
  int drawn = CountColour(arc, PaletteColorAlpha(ma.get(), cfg.Palette->Colors(), 4, 255));
  EXPECT_GT(drawn, 300);
  EXPECT_LT(drawn, 600);
}
