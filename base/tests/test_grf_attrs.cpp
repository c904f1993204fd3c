#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/T_GrfObject.h"
#include "base/tests/GrfAttrExpected.h"

using namespace korvi;

TEST(GrfAttrDefs, EveryRowReadsBack) { test::ExpectGrfAttrDefsAsTabled(); }

TEST(GrfAttrDefs, KindsStandAtTheirRows) {
  struct Case {
    TGrfAttrKind kind;
    int ordinal;
    const char* name;
  };
  const Case cases[] = {
      {akNone, 0, "None"},
      {akPointYZoom, 4, "YZoom"},
      {akTextDescription, 18, "TextDescription"},
      {akDimensionLeaderDistance, 28, "LeaderDistance"},
      {akPictureSrcFileName, 41, "PictureSrcFileName"},
      {akFontName, 52, "FontName"},
      {akLineMode, 61, "LineMode"},
      {akLineCustomDefLink, 73, "LineCustomDefLink"},
      {akFillingMode, 86, "FillingMode"},
      {akGroupOwnOutlineWidth, 109, "OwnOutlineWidth"},
      {akCrossOutKind, 115, "CrossKind"},
      {akLabelText, 119, "LabelText"},
      {akLabelOpacity, 133, "LabelOpacity"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<int>(c.kind), c.ordinal);
    EXPECT_EQ(GrfAttrDefs[c.kind].Name, c.name);
  }
  EXPECT_EQ(GrfAttrKindCount, 134);
}

TEST(GrfAttrDefs, NamedCases) {
  const TGrfAttrDef& show = GrfAttrDefs[akLabelShow];
  EXPECT_EQ(show.Name, "LabelShow");
  EXPECT_EQ(show.Caption, "Zobrazit");
  EXPECT_EQ(show.AttrType, atBoolean);
  EXPECT_EQ(show.AttrGroup, agLabel);

  // shared storage names across object kinds
  EXPECT_EQ(GrfAttrDefs[akPointRotation].Name, "Rotation");
  EXPECT_EQ(GrfAttrDefs[akArcRotation].Name, "Rotation");
  EXPECT_EQ(GrfAttrDefs[akPointUnit].Name, "Units");
  EXPECT_EQ(GrfAttrDefs[akDimensionUnits].Name, "Units");
  const TGrfAttrKind point[] = {akPointOwnOutlineWidth, akPointOwnOutlineColor, akPointOwnOutlineOpacity,
                                akPointOwnFillingColor, akPointOwnFillingOpacity, akPointTextAdaptation};
  const TGrfAttrKind group[] = {akGroupOwnOutlineWidth, akGroupOwnOutlineColor, akGroupOwnOutlineOpacity,
                                akGroupOwnFillingColor, akGroupOwnFillingOpacity, akGroupTextAdaptation};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(GrfAttrDefs[point[i]].Name, GrfAttrDefs[group[i]].Name);
  EXPECT_EQ(GrfAttrDefs[akGroupOwnOutlineWidth].Name, "OwnOutlineWidth");
  EXPECT_EQ(GrfAttrDefs[akGroupTextAdaptation].Name, "OwnTextAdaptation");

  for (TGrfAttrKind k : {akFillingCustomMoveY, akFillingCustomMoveX, akLabelMoveY, akLabelMoveX})
    EXPECT_EQ(GrfAttrDefs[k].UnitCaption, "?");

  // within one group no two kinds share a storage name
  std::set<std::pair<int, std::string_view>> keys;
  std::set<std::string_view> shared = {"Rotation", "Units", "OwnOutlineWidth", "OwnOutlineColor",
                                       "OwnOutlineOpacity", "OwnFillingColor", "OwnFillingOpacity",
                                       "OwnTextAdaptation"};
  for (const TGrfAttrDef& def : GrfAttrDefs)
    if (!shared.count(def.Name)) {
      EXPECT_TRUE(keys.insert({def.AttrGroup, def.Name}).second) << def.Name;
    }
}

TEST(GrfAttrDefs, CaptionTables) {
  EXPECT_EQ(GrfAttrTypeCaptions.size(), 37u);
  EXPECT_EQ(GrfAttrTypeCaptions[atNone], "nedefinovaný");
  EXPECT_EQ(GrfAttrTypeCaptions[atBoolean], "logická promměnná");
  EXPECT_EQ(GrfAttrTypeCaptions[atPercentAsSize], "velikost v mapě v procentech");
  EXPECT_EQ(GrfAttrTypeCaptions[atDimensionUnits], "jednotky");
  EXPECT_EQ(GrfAttrTypeCaptions[atLineLayout], "způsob kresby uživ. čáry");
  EXPECT_EQ(GrfAttrTypeCaptions[atCross], "přeškrtnutí");
  EXPECT_EQ(GrfAttrGroupNames[agNone], "None");
  EXPECT_EQ(GrfAttrGroupCaptions[agNone], "");
  EXPECT_EQ(GrfAttrGroupNames[agFillingCustom], "FillingCustom");
  EXPECT_EQ(GrfAttrGroupCaptions[agFillingCustom], "Uživatelská výplň");
  EXPECT_EQ(GrfAttrGroupNames[agLabel], "Label");
  EXPECT_EQ(GrfAttrGroupCaptions[agLabel], "Popiska");
  EXPECT_EQ(GrfDefinitionNames[3], "HatchDef");
  EXPECT_EQ(TextAdaptationCaptions[taOutline], "obrys a výplň");
  EXPECT_EQ(DisplayModeCaptions[dmCustom], "uživatelský");
  EXPECT_EQ(CrossKindCaptions[ckDoubleCross], "Dvojité křížem");
  EXPECT_EQ(MapUnitChoiceCaptions[0], "neměnit");
  // after "keep", the choices are the four map units in their order
  for (int u = 0; u < 4; ++u) EXPECT_EQ(MapUnitChoiceCaptions[u + 1], MapUnitNames[u]);
  EXPECT_EQ(MapUnitChoiceShort[0], "-");
  for (int u = 0; u < 4; ++u) EXPECT_EQ(MapUnitChoiceShort[u + 1], MapUnitSigns[u]);
  EXPECT_EQ(GrfSectionCaptions.size(), 16u);
  EXPECT_EQ(GrfSectionCaptions[0], "tabulka aplikovaných stylů");
  EXPECT_EQ(GrfSectionCaptions[15], "Koncová značka");
}

TEST(GrfAttrDefs, OwnAttributeSettersTouchOnlyTheirField) {
  TOwnAttribs a;
  a.SetOutlineWidth(TMapSize{2.5, muPoint});
  a.SetOutlineColor(7);
  a.SetOutlineOpacity(128);
  a.SetFillingColor(9);
  a.SetFillingOpacity(64);
  a.SetTextAdaptation(taOutline);
  // setting an own value does not switch on its use
  EXPECT_FALSE(a.UseOutlineWidth || a.UseOutlineColor || a.UseOutlineOpacity || a.UseFillingColor ||
               a.UseFillingOpacity);
  EXPECT_EQ(+a.OutlineWidth.Size, 2.5);
  EXPECT_EQ(a.OutlineWidth.Units, muPoint);
  EXPECT_EQ(a.OutlineColor, 7);
  EXPECT_EQ(a.OutlineOpacity, 128);
  EXPECT_EQ(a.FillingColor, 9);
  EXPECT_EQ(a.FillingOpacity, 64);
  EXPECT_EQ(a.TextAdaptation, taOutline);
  a.SetUseOutlineWidth(true);
  a.SetUseFillingColor(true);
  EXPECT_TRUE(a.UseOutlineWidth && a.UseFillingColor);
  EXPECT_FALSE(a.UseOutlineColor);
  a.SetUseOutlineColor(true);
  EXPECT_TRUE(a.UseOutlineColor);
  EXPECT_EQ(a.OutlineColor, 7);

  TCrossOut c;
  c.SetKind(ckDoubleUp);
  c.SetLineWidth(TMapSize{0.5, muMeter});
  c.SetLineColor(3);
  c.SetLineOpacity(200);
  EXPECT_EQ(c.Kind, ckDoubleUp);
  EXPECT_EQ(+c.LineWidth.Size, 0.5);
  EXPECT_EQ(c.LineColor, 3);
  EXPECT_EQ(c.LineOpacity, 200);
}
