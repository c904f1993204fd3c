// The attribute kinds the frame shows, row by row: identifier, name, caption, type and unit of
// every shown kind against the base library's attribute table; the families and groups by ordinal;
// which kinds no object kind offers; and the kinds each object kind offers in full and basic
// display, in the order the tree lists them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "objects/attributes/R_GrfAttrKinds.h"

using namespace korvi;

namespace {

// ordinal|identifier|name|caption|type|unit caption ("*": the unit comes from another attribute)
const char* const ShownRows = R"(1|akStyle|Style|Název stylu|atStyle|
2|akPointDefLink|DefLink|Definiční soubor|atDefLink|
3|akPointDefNumber|DefNumber|Název definice|atDefNumber|
4|akPointYZoom|YZoom|Šířka|atPercent|%
5|akPointXZoom|XZoom|Výška|atPercent|%
6|akPointZoomWidth|ZoomWidth|Šířka|atPercent|%
7|akPointZoomHeight|ZoomHeight|Výška|atPercent|%
8|akPointUnit|Units|Jednotky|atMapUnit|
9|akPointRotation|Rotation|Natočení|atMapAngle|
10|akPointSkew|Skew|Zkosení|atPercent|%
12|akPointOwnOutlineWidth|OwnOutlineWidth|Šířka pera|atOwnPenSize|
13|akPointOwnOutlineColor|OwnOutlineColor|Barva pera|atOwnColor|
14|akPointOwnOutlineOpacity|OwnOutlineOpacity|Krytí pera|atOwnOpacity|%
15|akPointOwnFillingColor|OwnFillingColor|Barva výplně|atOwnColor|
16|akPointOwnFillingOpacity|OwnFillingOpacity|Krytí výplně|atOwnOpacity|%
17|akPointTextAdaptation|OwnTextAdaptation|Přizpůsobení textu|atTextAdaptation|
18|akTextDescription|TextDescription|Text|atTextDescription|
19|akTextRotation|TextRotation|Natočení|atMapAngle|
20|akArcAxisB|AxisB|První poloměr|atFloat|m
21|akArcAxisA|AxisA|Druhý poloměr|atFloat|m
22|akArcRotation|Rotation|Natočení|atMapAngle|
23|akArcStartAngle|StartAngle|Počáteční úhel|atMapAngle|
24|akArcEndAngle|EndAngle|Koncový úhel|atMapAngle|
25|akDimensionUnits|Units|Jednotky|atDimensionUnits|
26|akDimensionDecimalPlaces|DecimalPlaces|Desetinná místa|atDecimalPlaces|
27|akDimensionTextSpace|TextSpace|Odsazení Textu|atMapSize|
28|akDimensionLeaderDistance|LeaderDistance|Odstup|atFloat|m
29|akDimensionLeaderRip|LeaderRip|Odtrh|atMapSize|
30|akDimensionLeaderLap|LeaderLap|Přesahy|atMapSize|
31|akDimensionLeaderDashStyle|LeaderDashStyle|Styl vzorku|atDashStyle|
32|akDimensionLeaderWidth|LeaderWidth|Šířka čáry|atMapSize|
33|akDimensionLeaderColor|LeaderColor|Barva|atColor|
34|akDimensionLeaderOpacity|LeaderOpacity|Krytí|atOpacity|%
35|akDimensionArrowStyle|ArrowStyle|Tvar|atDimensionArrowStyle|
36|akDimensionArrowSize|ArrowSize|Velikost|atMapSize|
37|akDimensionArrowDashStyle|ArrowDashStyle|Styl vzorku|atDashStyle|
38|akDimensionArrowWidth|ArrowWidth|Šířka čáry|atMapSize|
39|akDimensionArrowColor|ArrowColor|Barva|atColor|
40|akDimensionArrowOpacity|ArrowOpacity|Krytí|atOpacity|%
42|akPictureWidth|PictureWidth|Šířka|atFloat|m
43|akPictureHeight|PictureHeight|Výška|atFloat|m
44|akPictureRotation|PictureRotation|Natočení|atMapAngle|
45|akPictureSkew|PictureSkew|Zkosení|atPercent|%
46|akPictureMonochromeUse|PictureMonochromeUse|Jednobarevně|atBoolean|
47|akPictureMonochromeColor|PictureMonochromeColor|Barva|atColor|
48|akPictureBrightness|PictureBrightness|Jas|atPercent|%
49|akPictureContrast|PictureContrast|Kontrast|atPercent|%
50|akPictureGamma|PictureGamma|Gamma|atFloat|
51|akPictureOpacity|PictureOpacity|Krytí|atOpacity|%
52|akFontName|FontName|Název|atFontName|
53|akFontHeight|FontHeight|Velikost|atMapSize|
54|akFontProportion|FontProportion|Protažení|atPercent|%
55|akFontSkew|FontSkew|Zkosení|atPercent|%
56|akFontStyles|FontStyles|Styl|atFontStyles|
57|akFontHorzJustification|FontHorzJustification|Vodorovné zarovnání|atFontHorzJustification|
58|akFontVertJustification|FontVertJustification|Svislé zarovnání|atFontVertJustification|
59|akFontColor|FontColor|Barva|atColor|
60|akFontOpacity|FontOpacity|Krytí|atOpacity|%
61|akLineMode|LineMode|Mód obrysu|atDisplayMode|
62|akLineDashStyle|LineDashStyle|Styl pera|atDashStyle|
63|akLineWidth|LineWidth|Šířka pera|atMapSize|
64|akLineColor|LineFgColor|Barva pera|atColor|
65|akLineOpacity|LineFgOpacity|Krytí pera|atOpacity|%
66|akLineStartCapStyle|LineStartCap|Styl začátku|atLineCapStyle|
67|akLineStartCapZoom|LineStartCapZoom|Velikost začátku|atLineCapZoom|
68|akLineStartCapShift|LineStartCapShift|Umístění začátku|atLineCapShift|
69|akLineEndCapStyle|LineEndCap|Styl zakončení|atLineCapStyle|
70|akLineEndCapZoom|LineEndCapZoom|Velikost zakončení|atLineCapZoom|
71|akLineEndCapShift|LineEndCapShift|Umístění zakončení|atLineCapShift|
72|akLineDashCap|LineDashCap|Tvar pera|atDashCapStyle|
73|akLineCustomDefLink|LineCustomDefLink|Definiční soubor|atDefLink|
74|akLineCustomDefNumber|LineCustomDefNumber|Název definice|atDefNumber|
75|akLineCustomZoomWidth|LineCustomZoomWidth|Šířka vzorku|atPercentAsSize|%
76|akLineCustomZoomLength|LineCustomZoomLength|Délka elementu|atPercentAsSize|%
77|akLineCustomZoomLock|LineCustomZoomLock|Zachovat poměr zvětšení|atBoolean|
78|akLineCustomUnit|LineCustomUnit|Jednotky|atMapUnit|
79|akLineCustomLayout|LineCustomLayout|Mapování běžného úseku|atLineLayout|
80|akLineCustomOwnOutlineWidth|LineCustomOwnOutlineWidth|Šířka pera|atOwnPenSize|
81|akLineCustomOwnOutlineColor|LineCustomOwnOutlineColor|Barva pera|atOwnColor|
82|akLineCustomOwnOutlineOpacity|LineCustomOwnOutlineOpacity|Krytí pera|atOwnOpacity|%
83|akLineCustomOwnFillingColor|LineCustomOwnFillingColor|Barva výplně|atOwnColor|
84|akLineCustomOwnFillingOpacity|LineCustomOwnFillingOpacity|Krytí výplně|atOwnOpacity|%
85|akLineCustomTextAdaptation|LineCustomOwnTextAdaptation|Přizpůsobení textu|atTextAdaptation|
86|akFillingMode|FillingMode|Mód výplně|atDisplayMode|
87|akFillingHatchStyle|FillingHatchStyle|Styl výplně|atHatchStyle|
88|akFillingHatchSize|FillingHatchSize|Šířka výplně|atMapSize|
89|akFillingHatchAngle|FillingHatchAngle|Natočení výplně|atMapAngle|
90|akFillingFgColor|FillingFgColor|Barva výplně|atColor|
91|akFillingFgOpacity|FillingFgOpacity|Krytí výplně|atOpacity|%
92|akFillingBgColor|FillingBgColor|Barva pozadí výplně|atColor|
93|akFillingBgOpacity|FillingBgOpacity|Krytí pozadí výplně|atOpacity|%
94|akFillingCustomDefLink|FillingCustomDefLink|Definiční soubor|atDefLink|
95|akFillingCustomDefNumber|FillingCustomDefNumber|Název definice|atDefNumber|
96|akFillingCustomZoomWidth|FillingCustomZoomWidth|Šířka vzorku|atPercentAsSize|%
97|akFillingCustomZoomHeight|FillingCustomZoomHeight|Výška vzorku|atPercentAsSize|%
98|akFillingCustomZoomLock|FillingCustomZoomLock|Zachovat poměr zvětšení|atBoolean|
99|akFillingCustomMoveY|FillingCustomMoveY|Doleva|atFloat|*
100|akFillingCustomMoveX|FillingCustomMoveX|Dolů|atFloat|*
101|akFillingCustomUnit|FillingCustomUnit|Jednotky|atMapUnit|
102|akFillingCustomAngle|FillingCustomAngle|Úhel natočení|atMapAngle|
103|akFillingCustomOwnOutlineWidth|FillingCustomOwnOutlineWidth|Šířka pera|atOwnPenSize|
104|akFillingCustomOwnOutlineColor|FillingCustomOwnOutlineColor|Barva pera|atOwnColor|
105|akFillingCustomOwnOutlineOpacity|FillingCustomOwnOutlineOpacity|Krytí pera|atOwnOpacity|%
106|akFillingCustomOwnFillingColor|FillingCustomOwnFillingColor|Barva výplně|atOwnColor|
107|akFillingCustomOwnFillingOpacity|FillingCustomOwnFillingOpacity|Krytí výplně|atOwnOpacity|%
108|akFillingCustomTextAdaptation|FillingCustomOwnTextAdaptation|Přizpůsobení textu|atTextAdaptation|
115|akCrossOutKind|CrossKind|Styl přeškrtnutí|atCross|
116|akCrossOutLineWidth|CrossLineWidth|Šířka přeškrtnutí|atMapSize|
117|akCrossOutLineColor|CrossLineColor|Barva přeškrtnutí|atColor|
118|akCrossOutLineOpacity|CrossOpacity|Krytí přeškrtnutí|atOpacity|%
119|akLabelText|LabelText|Text|atTextDescription|
120|akLabeldY|LabeldY|dY|atFloat|m
121|akLabeldX|LabeldX|dX|atFloat|m
122|akLabelRotation|LabelRotation|Natočení|atMapAngle|
123|akLabelShow|LabelShow|Zobrazit|atBoolean|
124|akLabelFontName|LabelFontName|Název písma|atFontName|
125|akLabelFontHeight|LabelFontHeight|Velikost písma|atMapSize|
126|akLabelFontStyles|LabelFontStyles|Styl písma|atFontStyles|
127|akLabelHorzJustification|LabelHorzJustification|Vodorovné zarovnání|atFontHorzJustification|
128|akLabelVertJustification|LabelVertJustification|Svislé zarovnání|atFontVertJustification|
130|akLabelMoveY|LabelMoveY|Doleva|atFloat|*
131|akLabelMoveX|LabelMoveX|Dolů|atFloat|*
132|akLabelColor|LabelColor|Barva|atColor|
133|akLabelOpacity|LabelOpacity|Krytí|atOpacity|%)";

const char* const TypeNames[] = {
    "atNone", "atFloat", "atBoolean", "atMapSize", "atMapUnit", "atColor", "atOpacity", "atMapAngle",
    "atPercent", "atPercentAsSize", "atOwnPenSize", "atOwnColor", "atOwnOpacity", "atTextAdaptation",
    "atStyle", "atDefLink", "atDefNumber", "atParams", "atTextDescription", "atDimensionUnits",
    "atDecimalPlaces", "atDimensionArrowStyle", "atPictureSrcFileName", "atFontName", "atFontStyles",
    "atFontHorzJustification", "atFontVertJustification", "atDisplayMode", "atDashStyle",
    "atLineCapStyle", "atLineCapZoom", "atLineCapShift", "atDashCapStyle", "atLineLayout",
    "atHatchStyle", "atSymbolRotation", "atCross"};

std::vector<std::vector<std::string>> Rows() {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(ShownRows);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (;;) {
      const std::size_t bar = line.find('|', start);
      cells.push_back(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
    rows.push_back(cells);
  }
  return rows;
}

// Inclusive ranges of ordinals.
using TRanges = std::vector<std::pair<int, int>>;
bool InRanges(const TRanges& R, int K) {
  for (auto [a, b] : R)
    if (K >= a && K <= b) return true;
  return false;
}

}  // namespace

TEST(GrfAttrKinds, ShownRowsMatchTheAttributeTable) {
  const auto rows = Rows();
  ASSERT_EQ(rows.size(), 124u);
  std::vector<bool> listed(GrfAttrKindCount, false);
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 6u);
    const int kind = std::stoi(row[0]);
    SCOPED_TRACE(row[1]);
    ASSERT_GT(kind, 0);
    ASSERT_LT(kind, GrfAttrKindCount);
    listed[static_cast<std::size_t>(kind)] = true;
    const TGrfAttrDef& def = GrfAttrDefs[static_cast<std::size_t>(kind)];
    EXPECT_EQ(def.Name, row[2]);
    EXPECT_EQ(def.Caption, row[3]);
    EXPECT_STREQ(TypeNames[def.AttrType], row[4].c_str());
    if (row[5] != "*") {
      EXPECT_EQ(def.UnitCaption, row[5]);
    }
    EXPECT_TRUE(GrfAttrKindShown(static_cast<TGrfAttrKind>(kind)));
  }
  // Every other kind has no row: no object kind offers it, or its type has no editor.
  const std::vector<int> hidden = {0, 11, 41, 109, 110, 111, 112, 113, 114, 129};
  for (int k = 0; k < GrfAttrKindCount; ++k) {
    const bool isHidden = std::find(hidden.begin(), hidden.end(), k) != hidden.end();
    EXPECT_EQ(listed[static_cast<std::size_t>(k)], !isHidden) << k;
    EXPECT_EQ(GrfAttrKindShown(static_cast<TGrfAttrKind>(k)), !isHidden) << k;
  }
  EXPECT_EQ(GrfAttrDefs[akPointParams].AttrType, atParams);
}

TEST(GrfAttrKinds, FamiliesAndGroupsByOrdinal) {
  const TRanges description = {{4, 5}, {9, 10}, {18, 24}, {28, 28}, {42, 45}, {119, 123}};
  const TRanges styleDisplay = {{6, 7}};
  const TRanges crossOut = {{115, 118}};
  const TRanges label = {{124, 128}, {130, 133}};
  const std::vector<std::pair<TGrfAttrGroup, TRanges>> groups = {
      {agDimensionLeader, {{28, 34}}}, {agDimensionArrow, {{35, 40}}}, {agFont, {{52, 60}}},
      {agLine, {{62, 72}}},            {agLineCustom, {{73, 85}}},     {agFilling, {{87, 93}}},
      {agFillingCustom, {{94, 108}}},  {agCrossOut, {{115, 118}}},     {agLabel, {{119, 128}, {130, 133}}}};
  for (int k = 1; k < GrfAttrKindCount; ++k) {
    if (!GrfAttrKindShown(static_cast<TGrfAttrKind>(k))) continue;
    SCOPED_TRACE(k);
    const TGrfAttrDef& def = GrfAttrDefs[static_cast<std::size_t>(k)];
    TGrfAttrFamily family = afDisplay;
    if (k == 1) family = afStyle;
    else if (InRanges(description, k)) family = afDescription;
    else if (InRanges(styleDisplay, k)) family = afStyleDisplay;
    else if (InRanges(crossOut, k)) family = afCrossOut;
    else if (InRanges(label, k)) family = afLabelDisplay;
    EXPECT_EQ(def.AttrFamily, family);
    TGrfAttrGroup group = agNone;
    for (const auto& [g, r] : groups)
      if (InRanges(r, k)) group = g;
    EXPECT_EQ(def.AttrGroup, group);
    EXPECT_NE(def.AttrGroup, agCommon);
  }
}

TEST(GrfAttrKinds, EachObjectKindOffersItsKinds) {
  struct TCase {
    TGrfKind Kind;
    std::size_t All;
    std::vector<TGrfAttrKind> Basic;
  };
  const std::vector<TCase> cases = {
      {1, 35, {akStyle, akPointDefLink, akPointDefNumber, akPointRotation}},
      {2, 44, {akStyle, akLineMode, akLineDashStyle, akLineWidth, akLineColor, akLineCustomDefLink, akLineCustomDefNumber}},
      {3, 61, {akLineMode, akLineDashStyle, akLineWidth, akLineColor, akLineCustomDefLink, akLineCustomDefNumber,
               akFillingMode, akFillingHatchStyle, akFillingFgColor, akFillingCustomDefLink, akFillingCustomDefNumber}},
      {4, 19, {akStyle, akTextDescription, akTextRotation, akFontName, akFontHeight, akFontStyles,
               akFontHorzJustification, akFontVertJustification, akFillingFgColor}},
      {5, 66, {akStyle, akLineMode, akLineDashStyle, akLineWidth, akLineColor, akLineCustomDefLink,
               akLineCustomDefNumber, akFillingMode, akFillingHatchStyle, akFillingFgColor,
               akFillingCustomDefLink, akFillingCustomDefNumber}},
      {6, 26, {akDimensionUnits, akDimensionDecimalPlaces, akDimensionTextSpace, akDimensionLeaderDistance,
               akDimensionLeaderRip, akDimensionLeaderLap, akDimensionLeaderColor, akDimensionArrowSize,
               akDimensionArrowColor, akFontName, akFontHeight, akFontStyles, akFontColor}},
      {7, 32, {akPictureWidth, akPictureHeight, akLineWidth, akLineColor}},
      {9, 43, {akStyle, akLineMode, akLineDashStyle, akLineWidth, akLineColor, akLineCustomDefLink, akLineCustomDefNumber}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Kind));
    const TGrfAttrKinds all = GrfAttrKindsOffered(c.Kind, true);
    EXPECT_EQ(all.count(), c.All);
    TGrfAttrKinds basic;
    for (TGrfAttrKind k : c.Basic) basic.set(k);
    EXPECT_EQ(GrfAttrKindsOffered(c.Kind, false), basic);
    EXPECT_EQ((basic & ~all).count(), 0u);
  }
  EXPECT_TRUE(GrfAttrKindsOffered(8, true).none());
  EXPECT_TRUE(GrfAttrKindsOffered(0, true).none());
  EXPECT_TRUE(GrfAttrKindsOffered(12, true).none());
  // A few kinds of the lists that a wrong range would drop or add.
  const TGrfAttrKinds text = GrfAttrKindsOffered(4, true);
  EXPECT_TRUE(text.test(akLineWidth) && text.test(akFillingFgOpacity) && text.test(akCrossOutLineOpacity));
  EXPECT_FALSE(text.test(akLabelText) || text.test(akLineMode) || text.test(akFontColor));
  const TGrfAttrKinds area = GrfAttrKindsOffered(3, true);
  EXPECT_FALSE(area.test(akLineStartCapStyle) || area.test(akLineEndCapShift));
  EXPECT_TRUE(area.test(akLineDashCap) && area.test(akFillingCustomTextAdaptation));
  const TGrfAttrKinds dim = GrfAttrKindsOffered(6, true);
  EXPECT_FALSE(dim.test(akFontProportion) || dim.test(akFontHorzJustification) || dim.test(akLabelText));
}

TEST(GrfAttrKinds, AnglesAreStoredWithinOneTurn) {
  const double deg = std::numbers::pi / 180;
  struct TCase {
    TMapAngleFormat Format;
    double Typed;
    double Stored;
  };
  const TCase cases[] = {
      {afDeg, 370, 10 * deg},   {afDeg, -90, 270 * deg},  {afDeg, 360, 0},      {afDeg, 720, 0},
      {afDeg, 0, 0},            {afDeg, 359.9999999999, 0}, {afGrad, 100, 90 * deg},
      {afGrad, -100, 270 * deg}, {afRad, 7, 7 - 2 * std::numbers::pi}, {afRad, -12.5663, 2 * 2 * std::numbers::pi - 12.5663},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Typed);
    const double r = GrfAttrAngleToStored(c.Format, c.Typed);
    EXPECT_NEAR(r, c.Stored, 1e-9);
    EXPECT_GE(r, 0);
    EXPECT_LT(r, 2 * std::numbers::pi);
  }
  EXPECT_EQ(GrfAttrAngleToStored(afDeg, std::nan("")), 0);
}

TEST(GrfAttrKinds, AngleRangesAndEffectiveFormat) {
  const auto deg = GrfAttrAngleRange(afDeg);
  EXPECT_EQ(deg.Decimals, 1);
  EXPECT_EQ(deg.Min, -720);
  EXPECT_EQ(deg.Max, 720);
  EXPECT_EQ(deg.Increment, 5);
  const auto rad = GrfAttrAngleRange(afRad);
  EXPECT_EQ(rad.Decimals, 3);
  EXPECT_DOUBLE_EQ(rad.Max, 12.5663);
  EXPECT_EQ(rad.Increment, 1);
  const auto grad = GrfAttrAngleRange(afGrad);
  EXPECT_EQ(grad.Max, 800);
  EXPECT_EQ(grad.Decimals, 1);
  EXPECT_EQ(GrfAttrEffectiveAngleFormat(safCommon, afGrad), afGrad);
  EXPECT_EQ(GrfAttrEffectiveAngleFormat(safRad, afDeg), afRad);
  EXPECT_EQ(GrfAttrEffectiveAngleFormat(safDeg, afRad), afDeg);
  const int decimals[] = {0, 1, 2, 3, 5, 6};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(GrfAttrDimensionDecimals(i), decimals[i]);
}

TEST(GrfAttrKinds, NumberEditsTakeTheirRangesFromTheAttributeTable) {
  struct TRow {
    TGrfAttrKind Kind;
    int Decimal;
    double Increment, Min, Max;
  };
  // kind, decimals, increment, minimum, maximum (percentages in per cent)
  const TRow rows[] = {
    {akPointYZoom, 1, 10, 0, 10000},
    {akPointXZoom, 1, 10, 0, 10000},
    {akPointZoomWidth, 1, 10, 0, 10000},
    {akPointZoomHeight, 1, 10, 0, 10000},
    {akPointSkew, 1, 10, -100000, 100000},
    {akArcAxisB, 3, 1, 0.001, 1000},
    {akArcAxisA, 3, 1, 0.001, 1000},
    // The attribute table lets the leader lie on either side of the measured line: a stored
    // negative distance must stay editable rather than be clamped to 1 by the edit.
    {akDimensionLeaderDistance, 2, 1, -1000, 1000},
    {akPictureWidth, 2, 1, 1, 1000},
    {akPictureHeight, 2, 1, 1, 1000},
    {akPictureSkew, 1, 10, -100000, 100000},
    {akPictureBrightness, 0, 10, -100, 100},
    {akPictureContrast, 0, 10, -100, 100},
    {akPictureGamma, 1, 0.1, 0.1, 10},
    {akFontProportion, 0, 10, -10000, 10000},
    {akFontSkew, 1, 10, -10000, 10000},
    {akLineCustomZoomWidth, 1, 10, 0.1, 100000},
    {akLineCustomZoomLength, 1, 10, 0.1, 100000},
    {akFillingCustomZoomWidth, 1, 10, 0.1, 100000},
    {akFillingCustomZoomHeight, 1, 10, 0.1, 100000},
    {akFillingCustomMoveY, 2, 1, -1000, 1000},
    {akFillingCustomMoveX, 2, 1, -1000, 1000},
    {akLabeldY, 2, 1, -1000, 1000},
    {akLabeldX, 2, 1, -1000, 1000},
    {akLabelMoveY, 2, 1, -100, 100},
    {akLabelMoveX, 2, 1, -100, 100},
  };
  for (const TRow& r : rows) {
    SCOPED_TRACE(GrfAttrDefs[r.Kind].Name);
    const TAttrSpinRange range = DefinitionRange(r.Kind);
    EXPECT_EQ(range.Decimals, r.Decimal);
    EXPECT_DOUBLE_EQ(range.Increment, r.Increment);
    EXPECT_DOUBLE_EQ(range.Min, r.Min);
    EXPECT_DOUBLE_EQ(range.Max, r.Max);
    const TGrfAttrType t = GrfAttrDefs[r.Kind].AttrType;
    EXPECT_TRUE(t == atFloat || t == atPercent || t == atPercentAsSize);
  }
  // Every shown kind of those types has a row.
  std::size_t listed = 0;
  for (int k = 0; k < GrfAttrKindCount; ++k) {
    const TGrfAttrType t = GrfAttrDefs[static_cast<std::size_t>(k)].AttrType;
    if (GrfAttrKindShown(static_cast<TGrfAttrKind>(k)) && (t == atFloat || t == atPercent || t == atPercentAsSize)) ++listed;
  }
  EXPECT_EQ(listed, std::size(rows));
}
