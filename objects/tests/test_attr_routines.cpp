#include <gtest/gtest.h>

#include <sstream>

#include "base/T_GrfObject.h"
#include "base/tests/GrfAttrExpected.h"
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

// The object model reads its attribute kinds from the one table of the base library; the leader
// distance admits zero and negative offsets (a dimension line on either side).
TEST(GrfAttrDefs, TheSharedTableHoldsEveryKindOfTheObjectModel) {
  test::ExpectGrfAttrDefsAsTabled();
  EXPECT_LE(GrfAttrDefs[akDimensionLeaderDistance].MinValue, -1.0);
}
