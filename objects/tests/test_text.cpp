#include <gtest/gtest.h>

#include <cmath>

#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "mapview/T_MapCanvasGdi.h"
#include "objects/R_ObjFactory.h"
#include "objects/T_ObjText.h"
#include "objects/tests/ObjTestKit.h"
#include "objects/tests/TestBytes.h"

using namespace korvi;
using namespace korvi::objtestkit;
using korvi::testbytes::TB;

namespace {
Ref<TObjText> NewText() { return Ref<TObjText>(new TObjText()); }
TVersion VerText(int Major, int Minor) {
  TVersion v;
  v.Make(static_cast<std::uint8_t>(Major), static_cast<std::uint8_t>(Minor));
  return v;
}
Ref<TObjText> ReadText(bool Display, const TB& B, TVersion V = VerText(1, 4), TGrfDefinition Def = gdObject) {
  Ref<TObjText> t = NewText();
  t->SetDefinition(Def);
  t->SetVersion(V);
  TGrfReader r(B.V.data(), B.V.size());
  if (Display)
    t->LoadDisplay(r);
  else
    t->LoadDescription(r);
  return t;
}
}  // namespace

TEST(ObjText, StoredPartsInEveryVersion) {
  Ref<TObjText> t = NewText();
  EXPECT_EQ(t->Kind(), 4);
  TTextDisplay d = TextDisplayDefault();
  d.FontName = "DejaVu Sans ř";
  d.Height = TMapSize{12, muPoint};
  d.Proportion = 1.5f;
  d.Skew = -0.25f;
  d.FontStyles = 5;
  d.Justification = TJustification{jhRight, jvBaseLine};
  d.OutlineWidth = TMapSize{0.5, muMeter};
  d.OutlineColor = 3;
  d.FillingOpacity = 9;
  t->SetTextDisplay(d);
  t->SetOrigin(TMapCoordF{1000, 2000});
  t->SetRotation(-0.5f);
  t->SetText("Lípa\r\nč. 5");
  std::vector<std::uint8_t> disp, desc;
  TGrfWriter wd(disp), ws(desc);
  t->SaveDisplay(wd);
  t->SaveDescription(ws);
  EXPECT_EQ(disp.size(), 1u + 4 + 2 * 13 + 9 + 4 + 4 + 1 + 2 + 9 + 2 + 1 + 2 + 1);
  TB bd, bs;
  bd.V = disp;
  bs.V = desc;
  EXPECT_TRUE(SameTextDisplay(ReadText(true, bd)->TextDisplay(), d));
  Ref<TObjText> back = ReadText(false, bs);
  EXPECT_EQ(back->Text(), "Lípa\r\nč. 5");
  EXPECT_NEAR(back->Rotation(), TwoPi - 0.5, 1e-6);

  // Version 0: a style name alone on an ordinary object; the old justification codes.
  Ref<TObjText> styled = ReadText(true, TB().u8(1).u8('s'), TVersion{});
  EXPECT_EQ(styled->GetStyle(0), "s");
  EXPECT_TRUE(SameTextDisplay(styled->TextDisplay(), TextDisplayDefault()));
  TB v0 = TB().u8(0).u8(1).u8('A').u8(0).size(3, muMeter).u8(1).u8(0).u8(0).size(0, muPoint).u16(2).u8(200).u8(0);
  for (int i = 0; i < 13; ++i) v0.u8(0);
  v0.u16(7).u8(100).u8(0).u8(0).u8(0);
  const TTextDisplay r0 = ReadText(true, v0, TVersion{})->TextDisplay();
  EXPECT_EQ(r0.FontName, "A");
  EXPECT_EQ(r0.Justification.Horz, jhRight);
  EXPECT_EQ(r0.Justification.Vert, jvBottom);
  EXPECT_EQ(r0.FillingColor, 7);
  EXPECT_EQ(r0.OutlineOpacity, 200);

  // Description 3 carries font fields of its generation; 0 has raw doubles.
  TB s3 = TB().u8(3).u32(1000000).u32(2000000).f32(0.5f).i32(1).u8('T').u8(0).f32(2).f32(0.1f).i32(1).u8('F').f32(4)
              .u8(1).u8(1).u8(2);
  Ref<TObjText> o3 = ReadText(false, s3);
  EXPECT_EQ(o3->TextDisplay().FontName, "F");
  EXPECT_EQ(o3->TextDisplay().Proportion, 2.0f);
  EXPECT_TRUE(SameMapSize(o3->TextDisplay().Height, TMapSize{4, muMeter}));
  EXPECT_EQ(o3->TextDisplay().Justification.Vert, jvBaseLine);
  Ref<TObjText> o0 = ReadText(false, TB().f64(1000.123456).f64(2000.5).f32(1).u8(1).u8('x'), TVersion{});
  EXPECT_EQ(o0->Origin().Y, 1000.123456);
  EXPECT_EQ(o0->Text(), "x");
  EXPECT_THROW(ReadText(true, TB{6}), Exception);

  Ref<IMapObject> x = CreateMapObjectFromXML(t->SaveToXML());
  ASSERT_TRUE(x);
  Ref<TObjText> xt = QueryInterface<TObjText>(x);
  EXPECT_EQ(xt->Text(), t->Text());
  EXPECT_EQ(xt->Rotation(), t->Rotation());
  EXPECT_TRUE(SameTextDisplay(xt->TextDisplay(), t->TextDisplay()));
  EXPECT_TRUE(t->SameObject(x));
}

TEST(ObjText, AttributesOwnAttributesAndTransformation) {
  Ref<TObjText> t = NewText();
  t->SetAttributeByKind(akFontHeight, TVariant("12 pt"));
  EXPECT_TRUE(SameMapSize(t->TextDisplay().Height, TMapSize{12, muPoint}));
  t->SetAttributeByKind(akFontHeight, TVariant("12"));
  EXPECT_TRUE(SameMapSize(t->TextDisplay().Height, TMapSize{0, muMeter}));
  t->SetAttributeByKind(akFontHeight, TVariant("x pt"));
  EXPECT_TRUE(SameMapSize(t->TextDisplay().Height, TMapSize{0, muPoint}));
  EXPECT_FALSE(t->AttrKinds().test(akLabelText));

  TOwnAttribs own;
  own.UseOutlineColor = true;
  own.OutlineColor = 6;
  Ref<TObjText> d = NewText();
  d->SetOwnAttribs(own);
  EXPECT_EQ(d->TextDisplay().FillingColor, 6);
  EXPECT_EQ(d->TextDisplay().OutlineColor, 0);
  TTextDisplay p = TextDisplayDefault();
  p.OutlineWidth = TMapSize{1, muPoint};
  d->SetTextDisplay(p);
  d->ZoomDisplayAttribs(3);
  EXPECT_TRUE(SameMapSize(d->TextDisplay().OutlineWidth, TMapSize{1, muPoint}));

  struct TCase {
    const char* Name;
    std::function<void(TTransformation&)> Build;
    double Height, Proportion, Skew, Rotation;
  };
  const TMapCoordF c{1000, 2000};
  const std::vector<TCase> cases = {
      {"identity", [](TTransformation&) {}, 2, 1.5, 0.2, 0.4},
      {"scale", [&](TTransformation& m) { m.Zoom(c, 2, 2); }, 4, 1.5, 0.2, 0.4},
      {"rotation", [&](TTransformation& m) { m.Rotation(c, 0.3); }, 2, 1.5, 0.2, 0.7},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Name);
    Ref<TObjText> x = NewText();
    x->SetOrigin(TMapCoordF{1010, 2020});
    x->SetRotation(0.4f);
    TTextDisplay td = TextDisplayDefault();
    td.Proportion = 1.5f;
    td.Skew = 0.2f;
    x->SetTextDisplay(td);
    TTransformation m;
    k.Build(m);
    x->Transformation(m);
    EXPECT_NEAR(x->TextDisplay().Height.Size, k.Height, 1e-5);
    EXPECT_NEAR(x->TextDisplay().Proportion, k.Proportion, 1e-5);
    EXPECT_NEAR(x->TextDisplay().Skew, k.Skew, 1e-5);
    EXPECT_NEAR(x->Rotation(), k.Rotation, 1e-5);
    EXPECT_NEAR(CoordDistance(x->Origin(), m.T(TMapCoordF{1010, 2020})), 0, 1e-6);
  }
}

TEST(ObjTextDraw, ModesSampleAndBounds) {
  TRegistry reg;
  const TGrfDrawCfg cfg = PaletteDrawCfg();
  Ref<TObjText> t = NewText();
  t->SetOrigin(At(100, 100));
  t->SetText("HH");
  TTextDisplay d = TextDisplayDefault();
  d.FontName = "DejaVu Sans";
  d.Height = TMapSize{40, muMeter};
  d.Justification = TJustification{jhCenter, jvCenter};
  d.FillingColor = 9;
  d.OutlineWidth = TMapSize{2, muPixel};
  d.OutlineColor = 4;
  t->SetTextDisplay(d);
  auto render = [&](TDrawMode Mode, const Ref<TObjText>& T) {
    QImage img = NewImage();
    Ref<TMapCanvasGdi> mc = MakeRef<TMapCanvasGdi>(img);
    SetMetreProjection(mc->Projection().get());
    mc->SetBkColor(0xFF203040u);
    T->DrawBody(mc.get(), cfg, Mode);
    return img;
  };
  const QImage normal = render(dmNormal, t);
  QImage ref = NewImage();
  Ref<TMapCanvasGdi> rc = MakeRef<TMapCanvasGdi>(ref);
  SetMetreProjection(rc->Projection().get());
  EXPECT_GT(CountColour(normal, PaletteColorAlpha(rc.get(), cfg.Palette->Colors(), 9, 255)), 50);
  EXPECT_GT(CountColour(normal, PaletteColorAlpha(rc.get(), cfg.Palette->Colors(), 4, 255)), 50);
  const QImage mask = render(dmMask, t);
  EXPECT_GT(CountColour(mask, 0xFF000000u), 100);
  const QImage erase = render(dmErase, t);
  EXPECT_GT(CountColour(erase, 0xFF203040u), 100);

  // Proportion 2 makes the string wider: its bound grows across.
  Ref<IMapProjection> pr = rc->Projection();
  const TMapRectF b1 = CoordsRect(t->BoundPolygon(pr, cfg), 0);
  d.Proportion = 2;
  t->SetTextDisplay(d);
  const TMapRectF b2 = CoordsRect(t->BoundPolygon(pr, cfg), 0);
  EXPECT_NEAR(MapRectSizeY(b2), 2 * MapRectSizeY(b1), 1.0);
  EXPECT_NEAR(MapRectSizeX(b2), MapRectSizeX(b1), 0.5);

  // The sample shows the first line alone.
  Ref<TObjText> two = NewText();
  two->SetText("AB\nCD");
  Ref<TObjText> one = NewText();
  one->SetText("AB");
  QImage s1 = NewImage(), s2 = NewImage();
  Ref<TMapCanvasGdi> m1 = MakeRef<TMapCanvasGdi>(s1), m2 = MakeRef<TMapCanvasGdi>(s2);
  SetMetreProjection(m1->Projection().get());
  SetMetreProjection(m2->Projection().get());
  two->DrawSample(m1.get());
  one->DrawSample(m2.get());
  EXPECT_EQ(DifferentPixels(s1, s2), 0);
  EXPECT_GT(200 * 200 - CountColour(s1, 0u), 100);
}
