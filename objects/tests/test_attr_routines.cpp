#include <gtest/gtest.h>

#include <sstream>

#include "base/T_GrfObject.h"
#include "objects/R_GrfAttr.h"
#include "objects/R_StreetLap.h"

using namespace korvi;

TEST(GrfIdt, TextForms) {
  struct Case {
    TGrfIdt idt;
    const char* text;
  };
  const Case cases[] = {
      {MakeGrfIdt(2, 12, 5, 17), "Linie 12/5/17"},
      {MakeGrfIdt(143, 1, 2, 7), "Dokument 7"},
      {MakeGrfIdt(130, 1, 2, 7), "Paleta"},
      {MakeGrfIdt(142, 1, 2, 7), "Tabulka připojených úložišť"},
      {MakeGrfIdt(135, 0, 0, 4), "Uživatelský styl čáry 4"},
      {MakeGrfIdt(20, 3, -4, 5), " 3/-4/5"},
      {MakeGrfIdt(140, 3, 4, 5), "Témata stylů 3/4/5"},
  };
  for (const auto& c : cases) EXPECT_EQ(GrfIdtText(c.idt), c.text);
}

TEST(GrfIdt, ParsesItsTextForms) {
  for (const TGrfIdt idt : {MakeGrfIdt(2, 12, 5, 17), MakeGrfIdt(6, 65535, -3, 2147483647), MakeGrfIdt(9, 0, 0, -1)})
    EXPECT_TRUE(SameGrfIdt(StrToGrfIdt(GrfIdtText(idt)), idt)) << GrfIdtText(idt);
  // The short form of the numbered non-visual kinds reads back.
  const TGrfIdt def = StrToGrfIdt(GrfIdtText(MakeGrfIdt(134, 0, 0, 88)));
  EXPECT_TRUE(SameGrfIdt(def, MakeGrfIdt(134, 0, 0, 88)));
  EXPECT_TRUE(SameGrfIdt(StrToGrfIdt("linie 1/2/3"), MakeGrfIdt(2, 1, 2, 3)));
  EXPECT_TRUE(SameGrfIdt(StrToGrfIdt("Linie 12/5"), MakeGrfIdt(2, 12, 0, 5)));
  EXPECT_TRUE(SameGrfIdt(StrToGrfIdt("KÓTA 4/5/6"), MakeGrfIdt(6, 4, 5, 6)));
  // No known name: kind 0, and the length of "???" and a blank are skipped.
  EXPECT_TRUE(SameGrfIdt(StrToGrfIdt("abcd7/8/9"), MakeGrfIdt(0, 7, 8, 9)));
  EXPECT_TRUE(SameGrfIdt(StrToGrfIdt(""), TGrfIdt{}));
  EXPECT_TRUE(SameGrfIdt(StrToGrfIdt("Linie x/y/z"), MakeGrfIdt(2, 0, 0, 0)));
}

TEST(GrfIdt, CompareOrdersByEveryPart) {
  EXPECT_LT(CompareGrfIdt(MakeGrfIdt(1, 7, 0, 0), MakeGrfIdt(2, 1, 5, 1)), 0);
  EXPECT_GT(CompareGrfIdt(MakeGrfIdt(2, 2, 0, 0), MakeGrfIdt(2, 1, 5, 1)), 0);
  EXPECT_LT(CompareGrfIdt(MakeGrfIdt(2, 1, -5, 9), MakeGrfIdt(2, 1, 5, 1)), 0);
  EXPECT_GT(CompareGrfIdt(MakeGrfIdt(2, 1, 5, 2), MakeGrfIdt(2, 1, 5, 1)), 0);
  EXPECT_EQ(CompareGrfIdt(MakeGrfIdt(2, 1, 5, 1), MakeGrfIdt(2, 1, 5, 1)), 0);
}

TEST(GrfKinds, SetsListsAndLetters) {
  TStringList l;
  GrfKindSetToStrings(KindBit(1) | KindBit(8) | KindBit(9), &l);
  ASSERT_EQ(l.Count(), 2);
  EXPECT_EQ(l[0], "1=Bod");
  EXPECT_EQ(l[1], "9=Oblouk");
  GrfKindSetToStrings(KindBit(1), nullptr);
  EXPECT_EQ(FlagsToLetters(KindBit(2) | KindBit(3) | KindBit(6)), "LPK");
  EXPECT_EQ(FlagSetCount(KindBit(2) | KindBit(3) | KindBit(6) | KindBit(0) | KindBit(12)), 3);
  EXPECT_EQ(FlagSetToText(KindBit(9) | KindBit(2), ", "), "2, 9");
  EXPECT_EQ(FlagSetToText(0, ","), "");
  TGrfKinds k = MakeGrfKinds({3, 5});
  EXPECT_EQ(AddUniqueByte(k, 5), 1);
  EXPECT_EQ(AddUniqueByte(k, 7), 2);
  EXPECT_EQ(k.size(), 3u);
  EXPECT_EQ(DefKindOfKind(2), 135);
  EXPECT_EQ(KindOfDefKind(136), 3);
  EXPECT_EQ(DefKindOfKind(4), 0);
}

TEST(GrfKinds, AttributeSetsOfTheKinds) {
  // Sizes of the full sets follow from the ranges of the attribute kinds.
  const struct {
    TGrfKind kind;
    int count;
  } sizes[] = {{1, 1 + 16 + 4 + 14}, {2, 1 + 25 + 4 + 14}, {3, 1 + 5 + 14 + 23 + 4 + 14}, {4, 1 + 2 + 7 + 5 + 4},
               {5, 1 + 5 + 5 + 14 + 23 + 4 + 14}, {6, 26}, {7, 1 + 10 + 3 + 4 + 14}, {8, 0},
               {9, 1 + 5 + 5 + 14 + 4 + 14}};
  for (const auto& s : sizes) EXPECT_EQ(AttrKindCount(s.kind), s.count) << int(s.kind);
  // The top bit is ignored; other kinds leave the set unchanged.
  EXPECT_EQ(AttrKindsOfKind(0x86), AttrKindsOfKind(6));
  TGrfAttrKinds keep = MakeAttrKinds({akFontName});
  AttrKindsOfKind(20, keep);
  EXPECT_EQ(keep, MakeAttrKinds({akFontName}));
  // Labels leave out only the symbol rotation.
  const TGrfAttrKinds line = AttrKindsOfKind(2);
  EXPECT_TRUE(line.test(akLabelVertJustification));
  EXPECT_FALSE(line.test(akLabelSymbolRotation));
  EXPECT_TRUE(line.test(akLabelMoveY));
  // The basic sets are subsets of the full ones.
  for (TGrfKind k = 1; k <= 9; ++k) {
    const TGrfAttrKinds basic = BasicAttrKindsOfKind(k);
    EXPECT_EQ((basic & ~AttrKindsOfKind(k)).count(), 0u) << int(k);
  }
  EXPECT_TRUE(BasicAttrKindsOfKind(5).test(akStyle));
  EXPECT_FALSE(BasicAttrKindsOfKind(3).test(akStyle));
}

TEST(GrfAttrTexts, OpacityRangesAndSizes) {
  EXPECT_EQ(OpacityText(128), "50 %");
  EXPECT_EQ(OpacityText(255), "100 %");
  EXPECT_EQ(OpacityText(0), "0 %");
  EXPECT_EQ(NumbersToRangeText({1, 2, 3, 5, 7, 8}), "1..3,5,7..8");
  EXPECT_EQ(NumbersToRangeText({4}), "4");
  EXPECT_EQ(NumbersToRangeText({4, 5}), "4..5");
  EXPECT_EQ(NumbersToRangeText({}), "");
  EXPECT_EQ(MapSizeToText(TMapSizeOpt{}), "-1 -");
  EXPECT_EQ(TextToMapSize(MapSizeToText(TMapSizeOpt{})), TMapSizeOpt{});
  EXPECT_EQ(TextToMapSize("2.5 PT"), (TMapSizeOpt{2.5, 2}));
  EXPECT_EQ(TextToMapSize("2.5"), TMapSizeOpt{});
  EXPECT_EQ(TextToMapSize("2,5 km"), (TMapSizeOpt{2.5, 0}));
  EXPECT_EQ(MapSizeFromStored(true, TMapSize{3, muPixel}), (TMapSizeOpt{3, 3}));
  EXPECT_EQ(MapSizeFromStored(false, TMapSize{3, muPixel}), TMapSizeOpt{});
  EXPECT_EQ(MapSizeFromStored(true, TMapSize{3, static_cast<TMapUnit>(9)}), (TMapSizeOpt{3, 0}));
  TOwnAttribs own;
  const TMapSize s = MapSizeToStored(TMapSizeOpt{1.5, 4}, own);
  EXPECT_TRUE(own.UseOutlineWidth);
  EXPECT_EQ(s.Units, muDynamic);
  MapSizeToStored(TMapSizeOpt{}, own);
  EXPECT_FALSE(own.UseOutlineWidth);
  EXPECT_EQ(SizeToText(TMapSize{2.5, muPixel}), "2.5 px");
  EXPECT_EQ(TextToSize("2.5 px").Units, muPixel);
  EXPECT_EQ(+TextToSize("2.5").Size, 0);
}

TEST(GrfAttrTexts, OwnAttributesAndMerging) {
  TOwnAttribs a;
  a.UseOutlineColor = true;
  a.OutlineColor = 12;
  a.UseFillingOpacity = true;
  a.FillingOpacity = 128;
  a.TextAdaptation = taOutline;
  TStringList l;
  OwnAttribsToStrings(a, l);
  ASSERT_EQ(l.Count(), 6);
  EXPECT_EQ(l[0], "  tloušťka obrysu: neměnit");
  EXPECT_EQ(l[1], "  barva obrysu: 12");
  EXPECT_EQ(l[4], "  krytí výplně: 50 %");
  EXPECT_EQ(l[5], "  přizpůsobení textů: obrys a výplň");

  TOwnAttribs t;
  t.UseOutlineWidth = true;
  MergeOwnAttribs(t, a, false);
  EXPECT_TRUE(t.UseOutlineWidth);
  EXPECT_TRUE(t.UseOutlineColor);
  EXPECT_EQ(t.OutlineColor, 12);
  EXPECT_EQ(t.TextAdaptation, taNormal);
  TOwnAttribs c;
  c.UseOutlineWidth = true;
  MergeOwnAttribs(c, a, true);
  EXPECT_FALSE(c.UseOutlineWidth);
}

TEST(GrfAttrTexts, SortIntersectionsLargestFirst) {
  std::vector<TIntersection> v{{1, 2.0, {}}, {2, 5.0, {}}, {3, 1.0, {}}, {4, 5.5, {}}};
  SortIntersections(v);
  EXPECT_EQ(v[0].Number, 4);
  EXPECT_EQ(v[1].Number, 2);
  EXPECT_EQ(v[3].Number, 3);
  std::vector<TIntersection> none;
  SortIntersections(none);
  EXPECT_TRUE(none.empty());
}

TEST(GrfAttrTexts, WideRandomNumbersDiffer) {
  const std::int64_t a = CallWideResult(), b = CallWideResult();
  EXPECT_NE(a, 0);
  EXPECT_NE(a, b);
}

TEST(StreetLap, KeysAndLabels) {
  struct Case {
    const char* text;
    TStreetLap lap;
  };
  const Case cases[] = {{" 12 - 7 ", {12, 7}}, {"12", {0, 0}}, {"a-7", {0, 7}}, {"-5-3", {0, 0}}, {"3-", {3, 0}}};
  for (const auto& c : cases) {
    const TStreetLap l = StrToStreetLap(c.text);
    EXPECT_EQ(l.Crossing1, c.lap.Crossing1) << c.text;
    EXPECT_EQ(l.Crossing2, c.lap.Crossing2) << c.text;
  }
  EXPECT_TRUE(StreetLapAssigned(MakeStreetLap(0, 4)));
  EXPECT_FALSE(StreetLapAssigned(MakeStreetLap(0, 0)));
  EXPECT_EQ(CrossingLabelText(5, "", 0, "K"), "K");
  EXPECT_EQ(StreetLapLabelText(7, "Hlavní", 1234.5, "D1"), "Hlavní\r1 234,5\rD1");
  EXPECT_EQ(StreetLapLabelText(0, "Hlavní", 1, "x"), "");
  EXPECT_EQ(KindGroup(138), 1);
  EXPECT_EQ(KindGroup(0), 0);
  EXPECT_EQ(KindGroup(2), 2);
  EXPECT_EQ(KindGroup(5), 4);
  EXPECT_EQ(KindGroup(13), 3);
  EXPECT_EQ(KindGroup(14), 0);
  const TStreetLapInfo info = MakeStreetLapInfo(5, MakeStreetLap(1, 2), 77);
  EXPECT_TRUE(info.Idt.IsNull());
  EXPECT_EQ(StreetLapInfoArray(info).size(), 1u);
}

namespace {
// The graphic attribute kinds, one row each in ordinal order:
// kind|name|caption|type|family|group|decimal|increment|min|max|unit
// The leader distance admits zero and negative offsets (a dimension line on either side).
const char* const AttrRows = R"(akNone|None|None|atNone|afNone|agNone|0|0|0|0|
akStyle|Style|Název stylu|atStyle|afStyle|agNone|0|0|0|0|
akPointDefLink|DefLink|Definiční soubor|atDefLink|afDisplay|agNone|0|0|0|0|
akPointDefNumber|DefNumber|Název definice|atDefNumber|afDisplay|agNone|0|0|0|0|
akPointYZoom|YZoom|Šířka|atPercent|afDescription|agNone|1|10|0|10000|%
akPointXZoom|XZoom|Výška|atPercent|afDescription|agNone|1|10|0|10000|%
akPointZoomWidth|ZoomWidth|Šířka|atPercent|afStyleDisplay|agNone|1|10|0|10000|%
akPointZoomHeight|ZoomHeight|Výška|atPercent|afStyleDisplay|agNone|1|10|0|10000|%
akPointUnit|Units|Jednotky|atMapUnit|afDisplay|agNone|0|0|0|0|
akPointRotation|Rotation|Natočení|atMapAngle|afDescription|agNone|0|0|0|0|
akPointSkew|Skew|Zkosení|atPercent|afDescription|agNone|1|10|-100000|100000|%
akPointParams|Parameters|Parametry|atParams|afDisplay|agNone|0|0|0|0|
akPointOwnOutlineWidth|OwnOutlineWidth|Šířka pera|atOwnPenSize|afDisplay|agNone|10|1|-1|1000|
akPointOwnOutlineColor|OwnOutlineColor|Barva pera|atOwnColor|afDisplay|agNone|0|0|0|0|
akPointOwnOutlineOpacity|OwnOutlineOpacity|Krytí pera|atOwnOpacity|afDisplay|agNone|0|0|0|0|%
akPointOwnFillingColor|OwnFillingColor|Barva výplně|atOwnColor|afDisplay|agNone|0|0|0|0|
akPointOwnFillingOpacity|OwnFillingOpacity|Krytí výplně|atOwnOpacity|afDisplay|agNone|0|0|0|0|%
akPointTextAdaptation|OwnTextAdaptation|Přizpůsobení textu|atTextAdaptation|afDisplay|agNone|0|0|0|0|
akTextDescription|TextDescription|Text|atTextDescription|afDescription|agNone|0|0|0|0|
akTextRotation|TextRotation|Natočení|atMapAngle|afDescription|agNone|0|0|0|0|
akArcAxisB|AxisB|První poloměr|atFloat|afDescription|agNone|3|1|0.001|1000|m
akArcAxisA|AxisA|Druhý poloměr|atFloat|afDescription|agNone|3|1|0.001|1000|m
akArcRotation|Rotation|Natočení|atMapAngle|afDescription|agNone|0|0|0|0|
akArcStartAngle|StartAngle|Počáteční úhel|atMapAngle|afDescription|agNone|0|0|0|0|
akArcEndAngle|EndAngle|Koncový úhel|atMapAngle|afDescription|agNone|0|0|0|0|
akDimensionUnits|Units|Jednotky|atDimensionUnits|afDisplay|agNone|0|0|0|0|
akDimensionDecimalPlaces|DecimalPlaces|Desetinná místa|atDecimalPlaces|afDisplay|agNone|0|0|0|0|
akDimensionTextSpace|TextSpace|Odsazení Textu|atMapSize|afDisplay|agNone|10|1|0|0|
akDimensionLeaderDistance|LeaderDistance|Odstup|atFloat|afDescription|agDimensionLeader|2|1|-1000|1000|m
akDimensionLeaderRip|LeaderRip|Odtrh|atMapSize|afDisplay|agDimensionLeader|10|1|0|0|
akDimensionLeaderLap|LeaderLap|Přesahy|atMapSize|afDisplay|agDimensionLeader|10|1|0|0|
akDimensionLeaderDashStyle|LeaderDashStyle|Styl vzorku|atDashStyle|afDisplay|agDimensionLeader|0|0|0|0|
akDimensionLeaderWidth|LeaderWidth|Šířka čáry|atMapSize|afDisplay|agDimensionLeader|10|1|0|0|
akDimensionLeaderColor|LeaderColor|Barva|atColor|afDisplay|agDimensionLeader|0|0|0|0|
akDimensionLeaderOpacity|LeaderOpacity|Krytí|atOpacity|afDisplay|agDimensionLeader|0|0|0|0|%
akDimensionArrowStyle|ArrowStyle|Tvar|atDimensionArrowStyle|afDisplay|agDimensionArrow|0|0|0|0|
akDimensionArrowSize|ArrowSize|Velikost|atMapSize|afDisplay|agDimensionArrow|10|1|0|0|
akDimensionArrowDashStyle|ArrowDashStyle|Styl vzorku|atDashStyle|afDisplay|agDimensionArrow|0|0|0|0|
akDimensionArrowWidth|ArrowWidth|Šířka čáry|atMapSize|afDisplay|agDimensionArrow|10|1|0|0|
akDimensionArrowColor|ArrowColor|Barva|atColor|afDisplay|agDimensionArrow|0|0|0|0|
akDimensionArrowOpacity|ArrowOpacity|Krytí|atOpacity|afDisplay|agDimensionArrow|0|0|0|0|%
akPictureSrcFileName|PictureSrcFileName|Zdrojový soubor|atPictureSrcFileName|afDescription|agNone|0|0|0|0|
akPictureWidth|PictureWidth|Šířka|atFloat|afDescription|agNone|2|1|1|1000|m
akPictureHeight|PictureHeight|Výška|atFloat|afDescription|agNone|2|1|1|1000|m
akPictureRotation|PictureRotation|Natočení|atMapAngle|afDescription|agNone|0|0|0|0|
akPictureSkew|PictureSkew|Zkosení|atPercent|afDescription|agNone|1|10|-100000|100000|%
akPictureMonochromeUse|PictureMonochromeUse|Jednobarevně|atBoolean|afDisplay|agNone|0|0|0|0|
akPictureMonochromeColor|PictureMonochromeColor|Barva|atColor|afDisplay|agNone|0|0|0|0|
akPictureBrightness|PictureBrightness|Jas|atPercent|afDisplay|agNone|0|10|-100|100|%
akPictureContrast|PictureContrast|Kontrast|atPercent|afDisplay|agNone|0|10|-100|100|%
akPictureGamma|PictureGamma|Gamma|atFloat|afDisplay|agNone|1|0.1|0.1|10|
akPictureOpacity|PictureOpacity|Krytí|atOpacity|afDisplay|agNone|0|0|0|0|%
akFontName|FontName|Název|atFontName|afDisplay|agFont|0|0|0|0|
akFontHeight|FontHeight|Velikost|atMapSize|afDisplay|agFont|10|1|0|0|
akFontProportion|FontProportion|Protažení|atPercent|afDisplay|agFont|0|10|-10000|10000|%
akFontSkew|FontSkew|Zkosení|atPercent|afDisplay|agFont|1|10|-10000|10000|%
akFontStyles|FontStyles|Styl|atFontStyles|afDisplay|agFont|0|0|0|0|
akFontHorzJustification|FontHorzJustification|Vodorovné zarovnání|atFontHorzJustification|afDisplay|agFont|0|0|0|0|
akFontVertJustification|FontVertJustification|Svislé zarovnání|atFontVertJustification|afDisplay|agFont|0|0|0|0|
akFontColor|FontColor|Barva|atColor|afDisplay|agFont|0|0|0|0|
akFontOpacity|FontOpacity|Krytí|atOpacity|afDisplay|agFont|0|0|0|0|%
akLineMode|LineMode|Mód obrysu|atDisplayMode|afDisplay|agNone|0|0|0|0|
akLineDashStyle|LineDashStyle|Styl pera|atDashStyle|afDisplay|agLine|0|0|0|0|
akLineWidth|LineWidth|Šířka pera|atMapSize|afDisplay|agLine|10|1|0|0|
akLineColor|LineFgColor|Barva pera|atColor|afDisplay|agLine|0|0|0|0|
akLineOpacity|LineFgOpacity|Krytí pera|atOpacity|afDisplay|agLine|0|0|0|0|%
akLineStartCapStyle|LineStartCap|Styl začátku|atLineCapStyle|afDisplay|agLine|0|0|0|0|
akLineStartCapZoom|LineStartCapZoom|Velikost začátku|atLineCapZoom|afDisplay|agLine|0|0|0|0|
akLineStartCapShift|LineStartCapShift|Umístění začátku|atLineCapShift|afDisplay|agLine|0|0|0|0|
akLineEndCapStyle|LineEndCap|Styl zakončení|atLineCapStyle|afDisplay|agLine|0|0|0|0|
akLineEndCapZoom|LineEndCapZoom|Velikost zakončení|atLineCapZoom|afDisplay|agLine|0|0|0|0|
akLineEndCapShift|LineEndCapShift|Umístění zakončení|atLineCapShift|afDisplay|agLine|0|0|0|0|
akLineDashCap|LineDashCap|Tvar pera|atDashCapStyle|afDisplay|agLine|0|0|0|0|
akLineCustomDefLink|LineCustomDefLink|Definiční soubor|atDefLink|afDisplay|agLineCustom|0|0|0|0|
akLineCustomDefNumber|LineCustomDefNumber|Název definice|atDefNumber|afDisplay|agLineCustom|0|0|0|0|
akLineCustomZoomWidth|LineCustomZoomWidth|Šířka vzorku|atPercentAsSize|afDisplay|agLineCustom|1|10|0.1|100000|%
akLineCustomZoomLength|LineCustomZoomLength|Délka elementu|atPercentAsSize|afDisplay|agLineCustom|1|10|0.1|100000|%
akLineCustomZoomLock|LineCustomZoomLock|Zachovat poměr zvětšení|atBoolean|afDisplay|agLineCustom|0|0|0|0|
akLineCustomUnit|LineCustomUnit|Jednotky|atMapUnit|afDisplay|agLineCustom|0|0|0|0|
akLineCustomLayout|LineCustomLayout|Mapování běžného úseku|atLineLayout|afDisplay|agLineCustom|0|0|0|0|
akLineCustomOwnOutlineWidth|LineCustomOwnOutlineWidth|Šířka pera|atOwnPenSize|afDisplay|agLineCustom|10|1|-1|1000|
akLineCustomOwnOutlineColor|LineCustomOwnOutlineColor|Barva pera|atOwnColor|afDisplay|agLineCustom|0|0|0|0|
akLineCustomOwnOutlineOpacity|LineCustomOwnOutlineOpacity|Krytí pera|atOwnOpacity|afDisplay|agLineCustom|0|0|0|0|%
akLineCustomOwnFillingColor|LineCustomOwnFillingColor|Barva výplně|atOwnColor|afDisplay|agLineCustom|0|0|0|0|
akLineCustomOwnFillingOpacity|LineCustomOwnFillingOpacity|Krytí výplně|atOwnOpacity|afDisplay|agLineCustom|0|0|0|0|%
akLineCustomTextAdaptation|LineCustomOwnTextAdaptation|Přizpůsobení textu|atTextAdaptation|afDisplay|agLineCustom|0|0|0|0|
akFillingMode|FillingMode|Mód výplně|atDisplayMode|afDisplay|agNone|0|0|0|0|
akFillingHatchStyle|FillingHatchStyle|Styl výplně|atHatchStyle|afDisplay|agFilling|0|0|0|0|
akFillingHatchSize|FillingHatchSize|Šířka výplně|atMapSize|afDisplay|agFilling|10|1|0|0|
akFillingHatchAngle|FillingHatchAngle|Natočení výplně|atMapAngle|afDisplay|agFilling|0|0|0|0|
akFillingFgColor|FillingFgColor|Barva výplně|atColor|afDisplay|agFilling|0|0|0|0|
akFillingFgOpacity|FillingFgOpacity|Krytí výplně|atOpacity|afDisplay|agFilling|0|0|0|0|%
akFillingBgColor|FillingBgColor|Barva pozadí výplně|atColor|afDisplay|agFilling|0|0|0|0|
akFillingBgOpacity|FillingBgOpacity|Krytí pozadí výplně|atOpacity|afDisplay|agFilling|0|0|0|0|%
akFillingCustomDefLink|FillingCustomDefLink|Definiční soubor|atDefLink|afDisplay|agFillingCustom|0|0|0|0|
akFillingCustomDefNumber|FillingCustomDefNumber|Název definice|atDefNumber|afDisplay|agFillingCustom|0|0|0|0|
akFillingCustomZoomWidth|FillingCustomZoomWidth|Šířka vzorku|atPercentAsSize|afDisplay|agFillingCustom|1|10|0.1|100000|%
akFillingCustomZoomHeight|FillingCustomZoomHeight|Výška vzorku|atPercentAsSize|afDisplay|agFillingCustom|1|10|0.1|100000|%
akFillingCustomZoomLock|FillingCustomZoomLock|Zachovat poměr zvětšení|atBoolean|afDisplay|agFillingCustom|0|0|0|0|
akFillingCustomMoveY|FillingCustomMoveY|Doleva|atFloat|afDisplay|agFillingCustom|2|1|-1000|1000|?
akFillingCustomMoveX|FillingCustomMoveX|Dolů|atFloat|afDisplay|agFillingCustom|2|1|-1000|1000|?
akFillingCustomUnit|FillingCustomUnit|Jednotky|atMapUnit|afDisplay|agFillingCustom|0|0|0|0|
akFillingCustomAngle|FillingCustomAngle|Úhel natočení|atMapAngle|afDisplay|agFillingCustom|0|0|0|0|
akFillingCustomOwnOutlineWidth|FillingCustomOwnOutlineWidth|Šířka pera|atOwnPenSize|afDisplay|agFillingCustom|10|1|-1|1000|
akFillingCustomOwnOutlineColor|FillingCustomOwnOutlineColor|Barva pera|atOwnColor|afDisplay|agFillingCustom|0|0|0|0|
akFillingCustomOwnOutlineOpacity|FillingCustomOwnOutlineOpacity|Krytí pera|atOwnOpacity|afDisplay|agFillingCustom|0|0|0|0|%
akFillingCustomOwnFillingColor|FillingCustomOwnFillingColor|Barva výplně|atOwnColor|afDisplay|agFillingCustom|0|0|0|0|
akFillingCustomOwnFillingOpacity|FillingCustomOwnFillingOpacity|Krytí výplně|atOwnOpacity|afDisplay|agFillingCustom|0|0|0|0|%
akFillingCustomTextAdaptation|FillingCustomOwnTextAdaptation|Přizpůsobení textu|atTextAdaptation|afDisplay|agFillingCustom|0|0|0|0|
akGroupOwnOutlineWidth|OwnOutlineWidth|Šířka pera|atOwnPenSize|afDisplay|agNone|10|1|-1|1000|
akGroupOwnOutlineColor|OwnOutlineColor|Barva pera|atOwnColor|afDisplay|agNone|0|0|0|0|
akGroupOwnOutlineOpacity|OwnOutlineOpacity|Krytí pera|atOwnOpacity|afDisplay|agNone|0|0|0|0|%
akGroupOwnFillingColor|OwnFillingColor|Barva výplně|atOwnColor|afDisplay|agNone|0|0|0|0|
akGroupOwnFillingOpacity|OwnFillingOpacity|Krytí výplně|atOwnOpacity|afDisplay|agNone|0|0|0|0|%
akGroupTextAdaptation|OwnTextAdaptation|Přizpůsobení textu|atTextAdaptation|afDisplay|agNone|0|0|0|0|
akCrossOutKind|CrossKind|Styl přeškrtnutí|atCross|afCrossOut|agCrossOut|0|0|0|0|
akCrossOutLineWidth|CrossLineWidth|Šířka přeškrtnutí|atMapSize|afCrossOut|agCrossOut|10|1|0|0|
akCrossOutLineColor|CrossLineColor|Barva přeškrtnutí|atColor|afCrossOut|agCrossOut|0|0|0|0|
akCrossOutLineOpacity|CrossOpacity|Krytí přeškrtnutí|atOpacity|afCrossOut|agCrossOut|0|0|0|0|%
akLabelText|LabelText|Text|atTextDescription|afDescription|agLabel|0|0|0|0|
akLabeldY|LabeldY|dY|atFloat|afDescription|agLabel|2|1|-1000|1000|m
akLabeldX|LabeldX|dX|atFloat|afDescription|agLabel|2|1|-1000|1000|m
akLabelRotation|LabelRotation|Natočení|atMapAngle|afDescription|agLabel|10|1|0|0|
akLabelShow|LabelShow|Zobrazit|atBoolean|afDescription|agLabel|0|0|0|0|
akLabelFontName|LabelFontName|Název písma|atFontName|afLabelDisplay|agLabel|0|0|0|0|
akLabelFontHeight|LabelFontHeight|Velikost písma|atMapSize|afLabelDisplay|agLabel|10|1|0|0|
akLabelFontStyles|LabelFontStyles|Styl písma|atFontStyles|afLabelDisplay|agLabel|0|0|0|0|
akLabelHorzJustification|LabelHorzJustification|Vodorovné zarovnání|atFontHorzJustification|afLabelDisplay|agLabel|0|0|0|0|
akLabelVertJustification|LabelVertJustification|Svislé zarovnání|atFontVertJustification|afLabelDisplay|agLabel|0|0|0|0|
akLabelSymbolRotation|LabelSymbolRotation|Natočení|atSymbolRotation|afLabelDisplay|agLabel|0|0|0|0|
akLabelMoveY|LabelMoveY|Doleva|atFloat|afLabelDisplay|agLabel|2|1|-100|100|?
akLabelMoveX|LabelMoveX|Dolů|atFloat|afLabelDisplay|agLabel|2|1|-100|100|?
akLabelColor|LabelColor|Barva|atColor|afLabelDisplay|agLabel|0|0|0|0|
akLabelOpacity|LabelOpacity|Krytí|atOpacity|afLabelDisplay|agLabel|0|0|0|0|%
)";

const char* const TypeNames[] = {
    "atNone", "atFloat", "atBoolean", "atMapSize", "atMapUnit", "atColor", "atOpacity", "atMapAngle",
    "atPercent", "atPercentAsSize", "atOwnPenSize", "atOwnColor", "atOwnOpacity", "atTextAdaptation",
    "atStyle", "atDefLink", "atDefNumber", "atParams", "atTextDescription", "atDimensionUnits",
    "atDecimalPlaces", "atDimensionArrowStyle", "atPictureSrcFileName", "atFontName", "atFontStyles",
    "atFontHorzJustification", "atFontVertJustification", "atDisplayMode", "atDashStyle",
    "atLineCapStyle", "atLineCapZoom", "atLineCapShift", "atDashCapStyle", "atLineLayout",
    "atHatchStyle", "atSymbolRotation", "atCross"};
const char* const FamilyNames[] = {"afNone", "afStyle", "afDisplay", "afDescription", "afCrossOut",
                                   "afLabelDisplay", "afStyleDisplay"};
const char* const GroupNames[] = {"agNone", "agDimensionLeader", "agDimensionArrow", "agFont", "agLine",
                                  "agFilling", "agLineCustom", "agFillingCustom", "agCommon", "agCrossOut",
                                  "agLabel"};
}  // namespace

// The object model reads its attribute kinds from the one table of the base library.
TEST(GrfAttrDefs, TheSharedTableHoldsEveryKindOfTheObjectModel) {
  std::istringstream in(AttrRows);
  std::size_t i = 0;
  for (std::string line; std::getline(in, line); ++i) {
    std::vector<std::string> c;
    std::size_t start = 0;
    for (;;) {
      const std::size_t bar = line.find('|', start);
      c.push_back(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
    ASSERT_EQ(c.size(), 11u) << line;
    ASSERT_LT(i, GrfAttrDefs.size());
    const TGrfAttrDef& d = GrfAttrDefs[i];
    SCOPED_TRACE(c[0]);
    EXPECT_EQ(d.Name, c[1]);
    EXPECT_EQ(d.Caption, c[2]);
    EXPECT_STREQ(TypeNames[d.AttrType], c[3].c_str());
    EXPECT_STREQ(FamilyNames[d.AttrFamily], c[4].c_str());
    EXPECT_STREQ(GroupNames[d.AttrGroup], c[5].c_str());
    EXPECT_EQ(d.Decimal, std::stoi(c[6]));
    EXPECT_DOUBLE_EQ(d.Increment, std::stod(c[7]));
    EXPECT_DOUBLE_EQ(d.MinValue, std::stod(c[8]));
    EXPECT_DOUBLE_EQ(d.MaxValue, std::stod(c[9]));
    EXPECT_EQ(d.UnitCaption, c[10]);
  }
  EXPECT_EQ(i, static_cast<std::size_t>(GrfAttrKindCount));
  EXPECT_LE(GrfAttrDefs[akDimensionLeaderDistance].MinValue, -1.0);
}
