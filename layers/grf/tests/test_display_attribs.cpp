// The display attribute sets: their keys read back every field, a section without keys gives the
// creation values, a damaged key keeps the default instead of an index no palette or table has,
// and the font styles' text form.

#include <gtest/gtest.h>

#include "layers/grf/ObjAreaCfg.h"
#include "layers/grf/ObjLineCfg.h"
#include "layers/grf/ObjPointCfg.h"
#include "layers/grf/ObjTextCfg.h"
#include "layers/grf/R_GrfCfgText.h"

namespace korvi {
namespace {

TPointCfg PointA() { return TPointCfg{srNonZeroAngle, TMapSize{3.5, muPoint}, 17, 200}; }
TPointCfg PointB() { return TPointCfg{srNone, TMapSize{0.25, muMeter}, 65535, 0}; }

TTextCfg TextA() {
  TTextCfg t;
  t.FontName = "Arial";
  t.Height = TMapSize{2.5, muPoint};
  t.FontStyles = FontStyleBit(fsItalic);
  t.Justification = TJustification{jhLeft, jvTop};
  t.Rotation = srObject;
  t.MoveY = 0.5;
  t.MoveX = -1.25;
  t.Color = 3;
  t.Opacity = 90;
  return t;
}
TTextCfg TextB() {
  TTextCfg t;
  t.FontName = "Tahoma Černá";
  t.Height = TMapSize{12, muPixel};
  t.FontStyles = FontStyleBit(fsBold) | FontStyleBit(fsUnderline) | FontStyleBit(fsStrikeOut);
  t.Justification = TJustification{jhRight, jvBottom};
  t.Rotation = srNone;
  t.MoveY = -3;
  t.MoveX = 7.5;
  t.Color = 1000;
  t.Opacity = 1;
  return t;
}

TLineCfg LineA() { return TLineCfg{dsDot, TMapSize{1, muPixel}, 4, 255}; }
TLineCfg LineB() { return TLineCfg{dsThinestDashDotDot, TMapSize{0.75, muMeter}, 250, 33}; }
TAreaCfg AreaA() { return TAreaCfg{hsSimple, TMapSize{2, muPoint}, 45, 1, 255, 2, 0}; }
TAreaCfg AreaB() { return TAreaCfg{hsBrick, TMapSize{0.5, muMeter}, -30.5f, 9, 77, 12, 200}; }

void ExpectPoint(const TPointCfg& a, const TPointCfg& b) {
  EXPECT_EQ(a.Rotation, b.Rotation);
  EXPECT_TRUE(SameMapSize(a.Height, b.Height));
  EXPECT_EQ(a.Color, b.Color);
  EXPECT_EQ(a.Opacity, b.Opacity);
}
void ExpectLine(const TLineCfg& a, const TLineCfg& b) {
  EXPECT_EQ(a.DashStyle, b.DashStyle);
  EXPECT_TRUE(SameMapSize(a.Width, b.Width));
  EXPECT_EQ(a.Color, b.Color);
  EXPECT_EQ(a.Opacity, b.Opacity);
}
void ExpectArea(const TAreaCfg& a, const TAreaCfg& b) {
  EXPECT_EQ(a.HatchStyle, b.HatchStyle);
  EXPECT_TRUE(SameMapSize(a.HatchSize, b.HatchSize));
  EXPECT_EQ(a.HatchAngle, b.HatchAngle);
  EXPECT_EQ(a.FgColor, b.FgColor);
  EXPECT_EQ(a.FgOpacity, b.FgOpacity);
  EXPECT_EQ(a.BgColor, b.BgColor);
  EXPECT_EQ(a.BgOpacity, b.BgOpacity);
}

// Saved from a set made with one record, loaded into a set made with another: every field comes
// from the store, none from the defaults; and a section without keys gives the creation values.
TEST(DisplayAttribs, EverySetReadsBackWhatItSavedAndDefaultsWithoutKeys) {
  const Ref<IMapCfgStore> store = NewMapCfgStorage();
  {
    Ref<IObjPointCfg> a(new TObjPointCfg(PointA(), ltGrn, "T"));
    a->SetDisplay(PointB());
    a->SaveConfiguration(*store, "L\\Point");
    Ref<IObjPointCfg> b(new TObjPointCfg(PointA(), ltGrn, "T"));
    b->LoadConfiguration(*store, "L\\Point");
    ExpectPoint(b->Display(), PointB());
    b->LoadConfiguration(*store, "L\\Nothing");
    ExpectPoint(b->Display(), PointA());
  }
  {
    Ref<IObjTextCfg> a(new TObjTextCfg(TextA(), ltGrn, 0, "T"));
    a->SetDisplay(TextB());
    a->SaveConfiguration(*store, "L\\Text");
    Ref<IObjTextCfg> b(new TObjTextCfg(TextA(), ltGrn, ObjTextHideBit(thHideMove), "T"));
    b->LoadConfiguration(*store, "L\\Text");
    EXPECT_TRUE(SameTextCfg(b->Display(), TextB()));
    b->LoadConfiguration(*store, "L\\Nothing");
    EXPECT_TRUE(SameTextCfg(b->Display(), TextA()));
  }
  {
    Ref<IObjLineCfg> a(new TObjLineCfg(LineA(), ltGrn, "T"));
    a->SetDisplay(LineB());
    a->SaveConfiguration(*store, "L\\Line");
    Ref<IObjLineCfg> b(new TObjLineCfg(LineA(), ltGrn, "T"));
    b->LoadConfiguration(*store, "L\\Line");
    ExpectLine(b->Display(), LineB());
    b->LoadConfiguration(*store, "L\\Nothing");
    ExpectLine(b->Display(), LineA());
  }
  {
    Ref<IObjAreaCfg> a(new TObjAreaCfg(AreaA(), ltGrn, "T"));
    a->SetDisplay(AreaB());
    a->SaveConfiguration(*store, "L\\Area");
    Ref<IObjAreaCfg> b(new TObjAreaCfg(AreaA(), ltGrn, "T"));
    b->LoadConfiguration(*store, "L\\Area");
    ExpectArea(b->Display(), AreaB());
    b->LoadConfiguration(*store, "L\\Nothing");
    ExpectArea(b->Display(), AreaA());
  }
}

TEST(DisplayAttribs, TextSetKeepsStylesAsSignsAndJustificationAsIntegers) {
  const Ref<IMapCfgStore> store = NewMapCfgStorage();
  TTextCfg t = TextA();
  t.FontStyles = FontStyleBit(fsBold) | FontStyleBit(fsUnderline);
  t.Justification = TJustification{jhRight, jvBaseLine};
  Ref<IObjTextCfg> set(new TObjTextCfg(t, ltGrf, 0, "T"));
  set->SaveConfiguration(*store, "S");
  EXPECT_EQ(store->ReadString("S", "FontStyles", "?"), "B, U");
  EXPECT_EQ(store->ReadString("S", "JustificationHorz", "?"), "2");
  EXPECT_EQ(store->ReadString("S", "JustificationVert", "?"), "2");

  store->WriteString("S", "FontStyles", "i, s");
  set->LoadConfiguration(*store, "S");
  EXPECT_EQ(set->FontStyle(), FontStyleBit(fsItalic) | FontStyleBit(fsStrikeOut));
  store->WriteString("S", "FontStyles", "");
  set->LoadConfiguration(*store, "S");
  EXPECT_EQ(set->FontStyle(), 0) << "an empty text is the empty set, not the default";
}

TEST(DisplayAttribs, FontStylesTextForms) {
  const TMapFontStyles B = FontStyleBit(fsBold), I = FontStyleBit(fsItalic), U = FontStyleBit(fsUnderline),
                       S = FontStyleBit(fsStrikeOut);
  struct Case {
    TMapFontStyles Styles;
    const char* Text;
  };
  for (const Case& c : {Case{0, ""}, Case{B, "B"}, Case{static_cast<TMapFontStyles>(I | S), "I, S"},
                        Case{static_cast<TMapFontStyles>(B | I | U | S), "B, I, U, S"}}) {
    EXPECT_EQ(MapFontStylesToCfgText(c.Styles), c.Text);
    EXPECT_EQ(CfgTextToMapFontStyles(c.Text), c.Styles) << c.Text;
  }
  // Readers take any case and blanks, and skip what is no sign.
  for (const Case& c : {Case{static_cast<TMapFontStyles>(B | U), " b ,x, U"}, Case{0, "BI"}, Case{S, ",,s,"},
                        Case{I, "i, i"}, Case{0, "bold"}}) {
    EXPECT_EQ(CfgTextToMapFontStyles(c.Text), c.Styles) << c.Text;
  }
}

// A hand-edited or damaged store must not hand the drawing an index outside the palette, the
// dash or hatch tables or the rotation choices.
TEST(DisplayAttribs, DamagedKeysKeepTheDefaults) {
  const Ref<IMapCfgStore> store = NewMapCfgStorage();
  store->WriteString("P", "Color", "70000");
  store->WriteString("P", "Opacity", "300");
  store->WriteString("P", "Rotation", "7");
  store->WriteString("L", "DashStyle", "17");
  store->WriteString("L", "Color", "-1");
  store->WriteString("A", "HatchStyle", "24");
  store->WriteString("A", "BgOpacity", "x");
  store->WriteString("T", "JustificationHorz", "3");
  store->WriteString("T", "JustificationVert", "4");

  Ref<IObjPointCfg> p(new TObjPointCfg(PointA(), ltGrn, "T"));
  p->LoadConfiguration(*store, "P");
  ExpectPoint(p->Display(), PointA());
  Ref<IObjLineCfg> l(new TObjLineCfg(LineA(), ltGrn, "T"));
  l->LoadConfiguration(*store, "L");
  ExpectLine(l->Display(), LineA());
  Ref<IObjAreaCfg> a(new TObjAreaCfg(AreaA(), ltGrn, "T"));
  a->LoadConfiguration(*store, "A");
  ExpectArea(a->Display(), AreaA());
  Ref<IObjTextCfg> t(new TObjTextCfg(TextB(), ltGrn, 0, "T"));
  t->LoadConfiguration(*store, "T");
  EXPECT_EQ(t->Justification(), TextB().Justification);
}

}  // namespace
}  // namespace korvi
