// Attribute values between an object's stored form and the toolbar's editors: every attribute type
// read and written as a table of cases (units, percentages, opacities, angles, own values of -1,
// font style bits, cap zoom bytes), the spin ranges by unit and by the definition being edited,
// the dimension units' decimals, and a zoom shown as a size over a definition of no size.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "objects/attributes/T_GrfAttrValues.h"
#include "objects/T_GrfObject.h"

namespace korvi {
namespace {

struct TReadCase {
  const char* Name;
  TGrfAttrType Type;
  std::uint8_t Variant;
  TVariant Stored;
  // expected editor view
  double Number;
  int Index;
  int Unit;
  bool Checked;
  std::string Text;
};

TEST(AttrValues, EveryTypeWithAnEditorReadsItsStoredForm) {
  const TReadCase cases[] = {
      {"float", atFloat, ivOnly, TVariant(1.25), 1.25, -1, 0, false, ""},
      {"percent is a fraction", atPercent, ivOnly, TVariant(0.35), 35, -1, 0, false, ""},
      {"zoom as percent", atPercentAsSize, ivAsPercent, TVariant(1.5), 150, -1, 0, false, ""},
      {"boolean", atBoolean, ivOnly, TVariant(true), 0, -1, 0, true, ""},
      {"size in points", atMapSize, ivOnly, TVariant("2.500 pt"), 2.5, -1, muPoint, false, ""},
      {"size with a comma", atMapSize, ivOnly, TVariant("0,75 px"), 0.75, -1, muPixel, false, ""},
      {"size without a blank is 0 m", atMapSize, ivOnly, TVariant("12"), 0, -1, muMeter, false, ""},
      {"map unit", atMapUnit, ivOnly, TVariant(3), 0, 3, 0, false, ""},
      {"colour", atColor, ivColorSpin, TVariant(17), 17, 17, 0, false, ""},
      {"opacity 255 reads 100", atOpacity, ivOnly, TVariant(255), 100, -1, 0, false, ""},
      {"opacity 128 reads 50", atOpacity, ivOnly, TVariant(128), 50, -1, 0, false, ""},
      {"half a turn in degrees", atMapAngle, ivOnly, TVariant(M_PI), 180, -1, 0, false, ""},
      {"own pen size in metres", atOwnPenSize, ivOnly, TVariant("0.350 m"), 0.35, -1, 1, false, ""},
      {"own pen size left to the definition", atOwnPenSize, ivOnly, TVariant("-1.000 -"), -1, -1, 0, false, ""},
      {"own colour of the definition", atOwnColor, ivColorSpin, TVariant(-1), -1, -1, 0, false, ""},
      {"own opacity of the definition", atOwnOpacity, ivOnly, TVariant(-1), -1, -1, 0, false, ""},
      {"own opacity", atOwnOpacity, ivOnly, TVariant(51), 20, -1, 0, false, ""},
      {"text adaptation", atTextAdaptation, ivOnly, TVariant(1), 0, 1, 0, false, ""},
      {"style", atStyle, ivOnly, TVariant("Lípa"), 0, -1, 0, false, "Lípa"},
      {"definition file", atDefLink, ivOnly, TVariant("symboly"), 0, -1, 0, false, "symboly"},
      {"definition number", atDefNumber, ivDefNumber, TVariant(12), 12, 12, 0, false, ""},
      {"parameters", atParams, ivOnly, TVariant("A=1,B=2"), 0, -1, 0, false, "A=1,B=2"},
      {"dimension units", atDimensionUnits, ivOnly, TVariant(2), 0, 2, 0, false, ""},
      {"decimal places", atDecimalPlaces, ivOnly, TVariant(3), 3, -1, 0, false, ""},
      {"arrow style", atDimensionArrowStyle, ivOnly, TVariant(1), 0, 1, 0, false, ""},
      {"font name", atFontName, ivOnly, TVariant("Arial"), 0, -1, 0, false, "Arial"},
      {"italic of bold italic", atFontStyles, ivItalic, TVariant("B I"), 0, -1, 0, true, ""},
      {"underline of bold italic", atFontStyles, ivUnderline, TVariant("B I"), 0, -1, 0, false, ""},
      {"right button of right", atFontHorzJustification, ivRight, TVariant(2), 0, 2, 0, true, ""},
      {"left button of right", atFontHorzJustification, ivLeft, TVariant(2), 0, 2, 0, false, ""},
      {"baseline button of baseline", atFontVertJustification, ivBaseline, TVariant(2), 0, 2, 0, true, ""},
      {"display mode", atDisplayMode, ivOnly, TVariant(2), 0, 2, 0, false, ""},
      {"dash style", atDashStyle, ivOnly, TVariant(5), 0, 5, 0, false, ""},
      {"cap style", atLineCapStyle, ivOnly, TVariant(18), 0, 18, 0, false, ""},
      {"cap width is the low byte", atLineCapZoom, ivCapWidth, TVariant(0x0201), 0, 1, 0, false, ""},
      {"cap length is the high byte", atLineCapZoom, ivCapLength, TVariant(0x0201), 0, 2, 0, false, ""},
      {"cap shift", atLineCapShift, ivOnly, TVariant(2), 0, 2, 0, false, ""},
      {"dash cap", atDashCapStyle, ivOnly, TVariant(1), 0, 1, 0, false, ""},
      {"line layout", atLineLayout, ivOnly, TVariant(2), 0, 2, 0, false, ""},
      {"hatch style", atHatchStyle, ivOnly, TVariant(23), 0, 23, 0, false, ""},
      {"cross-out", atCross, ivOnly, TVariant(6), 0, 6, 0, false, ""},
  };
  std::set<int> covered;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TAttrContext ctx;
    ctx.Variant = c.Variant;
    TAttrEdit e;
    ASSERT_TRUE(ReadAttrValue(c.Type, c.Stored, ctx, e));
    EXPECT_NEAR(e.Number, c.Number, 1e-9);
    if (c.Index != -1 || c.Type == atOwnColor) {
      EXPECT_EQ(e.Index, c.Index);
    }
    EXPECT_EQ(e.Unit, c.Unit);
    EXPECT_EQ(e.Checked, c.Checked);
    EXPECT_EQ(e.Text, c.Text);
    covered.insert(c.Type);
  }
  // The four types without an editor of their own are refused; every other one is in the table.
  for (TGrfAttrType t : {atNone, atTextDescription, atPictureSrcFileName, atSymbolRotation}) {
    TAttrEdit e;
    EXPECT_FALSE(ReadAttrValue(t, TVariant(1), {}, e)) << int(t);
    covered.insert(t);
  }
  EXPECT_EQ(covered.size(), std::size_t(GrfAttrTypeCount));
}

struct TWriteCase {
  const char* Name;
  TGrfAttrType Type;
  std::uint8_t Variant;
  TAttrItemRole Role;
  TVariant OldStored;
  TAttrEdit Edit;
  TVariant Expected;
};

TAttrEdit Num(double N) {
  TAttrEdit e;
  e.Number = N;
  return e;
}
TAttrEdit Idx(int I) {
  TAttrEdit e;
  e.Index = I;
  return e;
}
TAttrEdit UnitChoice(int U) {
  TAttrEdit e;
  e.Unit = U;
  return e;
}
TAttrEdit Check(bool C) {
  TAttrEdit e;
  e.Checked = C;
  return e;
}
TAttrEdit Txt(const char* T) {
  TAttrEdit e;
  e.Text = T;
  return e;
}

TEST(AttrValues, EveryTypeWithAnEditorWritesItsStoredForm) {
  const TWriteCase cases[] = {
      {"float", atFloat, ivOnly, irEditor, {}, Num(-3.5), TVariant(-3.5)},
      {"percent", atPercent, ivOnly, irEditor, {}, Num(40), TVariant(0.4)},
      {"zoom as percent", atPercentAsSize, ivAsPercent, irEditor, {}, Num(250), TVariant(2.5)},
      {"boolean", atBoolean, ivOnly, irEditor, {}, Check(true), TVariant(true)},
      {"a new number keeps the stored unit", atMapSize, ivOnly, irEditor, TVariant("2.000 pt"), Num(3.25),
       TVariant("3.25 pt")},
      {"a new unit keeps the stored number", atMapSize, ivOnly, irUnit, TVariant("2.000 pt"), UnitChoice(muPixel),
       TVariant("2 px")},
      {"map unit", atMapUnit, ivOnly, irEditor, {}, Idx(2), TVariant(2)},
      {"colour", atColor, ivColorPalette, irEditor, {}, Idx(9), TVariant(9)},
      {"opacity 100 writes 255", atOpacity, ivOnly, irEditor, {}, Num(100), TVariant(255)},
      {"opacity 50 writes 128", atOpacity, ivOnly, irEditor, {}, Num(50), TVariant(128)},
      {"right angle in grads", atMapAngle, ivOnly, irEditor, {}, Num(100), TVariant(M_PI / 2)},
      {"own pen number keeps its unit", atOwnPenSize, ivOnly, irEditor, TVariant("0.350 m"), Num(0.5),
       TVariant("0.5 m")},
      {"own pen unit keeps its number", atOwnPenSize, ivOnly, irUnit, TVariant("0.350 m"), UnitChoice(2),
       TVariant("0.35 pt")},
      {"own pen unit back to the definition's", atOwnPenSize, ivOnly, irUnit, TVariant("0.350 m"), UnitChoice(0),
       TVariant("0.35 -")},
      {"own colour of the definition", atOwnColor, ivColorPalette, irEditor, {}, Idx(-1), TVariant(-1)},
      {"own opacity of the definition", atOwnOpacity, ivOnly, irEditor, {}, Num(-1), TVariant(-1)},
      {"own opacity", atOwnOpacity, ivOnly, irEditor, {}, Num(20), TVariant(51)},
      {"text adaptation", atTextAdaptation, ivOnly, irEditor, {}, Idx(1), TVariant(1)},
      {"style", atStyle, ivOnly, irEditor, {}, Txt("Dub"), TVariant("Dub")},
      {"definition file", atDefLink, ivOnly, irEditor, {}, Txt(""), TVariant("")},
      {"definition number", atDefNumber, ivDefNumber, irEditor, {}, Idx(44), TVariant(44)},
      {"parameters", atParams, ivOnly, irEditor, {}, Txt("A=3"), TVariant("A=3")},
      {"dimension units", atDimensionUnits, ivOnly, irEditor, {}, Idx(5), TVariant(5)},
      {"decimal places", atDecimalPlaces, ivOnly, irEditor, {}, Num(4), TVariant(4)},
      {"arrow style", atDimensionArrowStyle, ivOnly, irEditor, {}, Idx(0), TVariant(0)},
      {"font name as typed", atFontName, ivOnly, irEditor, {}, Txt("Verdana"), TVariant("Verdana")},
      {"underline added to bold", atFontStyles, ivUnderline, irEditor, TVariant("B"), Check(true), TVariant("B U")},
      {"bold taken from bold italic", atFontStyles, ivBold, irEditor, TVariant("B I"), Check(false), TVariant("I")},
      {"centre button", atFontHorzJustification, ivHCenter, irEditor, TVariant(0), Check(true), TVariant(1)},
      {"bottom button", atFontVertJustification, ivBottom, irEditor, TVariant(0), Check(true), TVariant(3)},
      {"display mode", atDisplayMode, ivOnly, irEditor, {}, Idx(1), TVariant(1)},
      {"dash style", atDashStyle, ivOnly, irEditor, {}, Idx(16), TVariant(16)},
      {"cap style", atLineCapStyle, ivOnly, irEditor, {}, Idx(3), TVariant(3)},
      {"cap width keeps the length", atLineCapZoom, ivCapWidth, irEditor, TVariant(0x0201), Idx(2), TVariant(0x0202)},
      {"cap length keeps the width", atLineCapZoom, ivCapLength, irEditor, TVariant(0x0201), Idx(0), TVariant(0x0001)},
      {"cap shift", atLineCapShift, ivOnly, irEditor, {}, Idx(1), TVariant(1)},
      {"dash cap", atDashCapStyle, ivOnly, irEditor, {}, Idx(2), TVariant(2)},
      {"line layout", atLineLayout, ivOnly, irEditor, {}, Idx(1), TVariant(1)},
      {"hatch style", atHatchStyle, ivOnly, irEditor, {}, Idx(7), TVariant(7)},
      {"cross-out", atCross, ivOnly, irEditor, {}, Idx(3), TVariant(3)},
  };
  std::set<int> covered;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TAttrContext ctx;
    ctx.Variant = c.Variant;
    ctx.Role = c.Role;
    ctx.Stored = c.OldStored;
    ctx.AngleFormat = c.Type == atMapAngle ? afGrad : afDeg;
    TVariant out;
    ASSERT_TRUE(WriteAttrValue(c.Type, c.Edit, ctx, out));
    if (c.Expected.IsFloat())
      EXPECT_NEAR(out.AsDouble(), c.Expected.AsDouble(), 1e-12);
    else
      EXPECT_EQ(AttrToText(out), AttrToText(c.Expected));
    covered.insert(c.Type);
  }
  for (TGrfAttrType t : {atNone, atTextDescription, atPictureSrcFileName, atSymbolRotation}) {
    TVariant out = TVariant(7);
    EXPECT_FALSE(WriteAttrValue(t, Num(1), {}, out)) << int(t);
    EXPECT_EQ(out.AsInteger(), 7) << "untouched";
    covered.insert(t);
  }
  EXPECT_EQ(covered.size(), std::size_t(GrfAttrTypeCount));
}

// What an editor shows, written back, is what was stored: the object does not drift while the
// toolbar reads and writes the same value.
TEST(AttrValues, ReadThenWriteGivesTheStoredValueBack) {
  struct TCase {
    TGrfAttrType Type;
    std::uint8_t Variant;
    TVariant Stored;
  } cases[] = {
      {atMapSize, ivOnly, TVariant("1.5 dn")},         {atOwnPenSize, ivOnly, TVariant("2 px")},
      {atOpacity, ivOnly, TVariant(0)},                {atOpacity, ivOnly, TVariant(255)},
      {atOwnOpacity, ivOnly, TVariant(-1)},            {atMapAngle, ivOnly, TVariant(0.5)},
      {atPercent, ivOnly, TVariant(-0.25)},            {atFontStyles, ivStrikeOut, TVariant("B I U S")},
      {atLineCapZoom, ivCapLength, TVariant(0x0102)},  {atFontVertJustification, ivTop, TVariant(0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AttrToText(c.Stored));
    for (TMapAngleFormat f : {afDeg, afRad, afGrad}) {
      TAttrContext ctx;
      ctx.Variant = c.Variant;
      ctx.AngleFormat = f;
      ctx.Stored = c.Stored;
      TAttrEdit e;
      ASSERT_TRUE(ReadAttrValue(c.Type, c.Stored, ctx, e));
      TVariant out;
      ASSERT_TRUE(WriteAttrValue(c.Type, e, ctx, out));
      if (c.Stored.IsFloat())
        EXPECT_NEAR(out.AsDouble(), c.Stored.AsDouble(), 1e-12);
      else
        EXPECT_EQ(AttrToText(out), AttrToText(c.Stored));
    }
  }
}

TEST(AttrValues, AZoomShownAsASizeUsesTheDefinitionsDimensionAndNeverDividesByZero) {
  TAttrContext ctx;
  ctx.Variant = ivAsSize;
  ctx.DefDimension = 4;  // a pattern 4 m wide
  TAttrEdit e;
  ASSERT_TRUE(ReadAttrValue(atPercentAsSize, TVariant(0.5), ctx, e));
  EXPECT_DOUBLE_EQ(e.Number, 2);
  TVariant out;
  ASSERT_TRUE(WriteAttrValue(atPercentAsSize, Num(6), ctx, out));
  EXPECT_DOUBLE_EQ(out.AsDouble(), 1.5);

  // A definition missing from the cache has no size: it shows 0 and a size entered leaves the
  // zoom as it was.
  for (double none : {0.0, -0.0, std::nan("")}) {
    ctx.DefDimension = none;
    e = {};
    ASSERT_TRUE(ReadAttrValue(atPercentAsSize, TVariant(0.5), ctx, e));
    if (none == 0) {
      EXPECT_EQ(e.Number, 0);
    }
    TVariant kept = TVariant(0.5);
    EXPECT_FALSE(WriteAttrValue(atPercentAsSize, Num(6), ctx, kept));
    EXPECT_EQ(kept.AsDouble(), 0.5);
  }
}

TEST(AttrValues, SizeRangesFollowTheUnitAndTheEditedDefinition) {
  struct TCase {
    TMapUnit Unit;
    int DefKind;
    int Decimals;
    double Min, Max, Inc;
    int MaxLength;  // the longer of "0,001" and "1000", the decimals and one
  } cases[] = {
      {muMeter, 0, 2, 0.01, 1000, 0.1, 7},  {muMeter, 1, 3, 0.001, 1000, 0.1, 9}, {muMeter, 3, 3, 0.001, 1000, 0.1, 9},
      {muPoint, 0, 1, 0.1, 1000, 0.1, 6},   {muPoint, 2, 1, 0.1, 1000, 0.1, 6},   {muPixel, 0, 0, 1, 1000, 1, 5},
      {muDynamic, 0, 1, 0.01, 1000, 0.1, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Unit) + "/" + std::to_string(c.DefKind));
    const TAttrSpinRange r = MapSizeRange(c.Unit, c.DefKind);
    EXPECT_EQ(r.Decimals, c.Decimals);
    EXPECT_DOUBLE_EQ(r.Min, c.Min);
    EXPECT_DOUBLE_EQ(r.Max, c.Max);
    EXPECT_DOUBLE_EQ(r.Increment, c.Inc);
    EXPECT_EQ(r.MaxLength, c.MaxLength);
  }
  const TAttrSpinRange keep = OwnPenSizeRange(0);
  EXPECT_EQ(keep.Min, -1);
  EXPECT_EQ(keep.Max, -1) << "the definition's own width has no number to enter";
  EXPECT_EQ(OwnPenSizeRange(1).Decimals, 2);
  EXPECT_EQ(OwnPenSizeRange(3).Min, 1);
  EXPECT_EQ(OwnPenSizeRange(9).Max, -1) << "an unknown unit choice keeps the definition's";

  const int decimals[] = {0, 1, 2, 3, 5, 6};
  for (int u = 0; u < 6; ++u) EXPECT_EQ(DimensionUnitMaxDecimals(u), decimals[u]) << u;
  EXPECT_EQ(DimensionUnitMaxDecimals(6), 0);
  EXPECT_EQ(DimensionUnitMaxDecimals(-1), 0);

  const TAttrSpinRange gamma = DefinitionRange(akPictureGamma);
  EXPECT_EQ(gamma.Decimals, 1);
  EXPECT_DOUBLE_EQ(gamma.Min, 0.1);
  EXPECT_DOUBLE_EQ(gamma.Max, 10);
  EXPECT_DOUBLE_EQ(gamma.Increment, 0.1);
}

TEST(AttrValues, ItemTagsKeepTheirFourBytes) {
  const std::uint32_t tag = MakeAttrItemTag(irUnit, agFillingCustom, akFillingCustomZoomHeight, ivAsSize);
  EXPECT_EQ(tag, 0x12610704u);
  EXPECT_EQ(AttrItemRole(tag), irUnit);
  EXPECT_EQ(AttrItemGroup(tag), agFillingCustom);
  EXPECT_EQ(AttrItemKind(tag), akFillingCustomZoomHeight);
  EXPECT_EQ(AttrItemVariant(tag), ivAsSize);
}

TEST(AttrValues, ZoomLockComparesWithinARelativeTolerance) {
  EXPECT_TRUE(AttrZoomsEqual(1.5, 1.5));
  EXPECT_TRUE(AttrZoomsEqual(0, 0));
  EXPECT_TRUE(AttrZoomsEqual(30000, 30000 + 1e-12)) << "within 1e-16 of the smaller value";
  EXPECT_FALSE(AttrZoomsEqual(1.0, 1.0 + 1e-12));
  EXPECT_FALSE(AttrZoomsEqual(0, 1e-15));
}

}  // namespace
}  // namespace korvi
