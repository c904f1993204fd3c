#include "objects/attributes/T_GrfAttrValues.h"

#include <algorithm>
#include <cmath>

#include "base/R_Conv.h"
#include "base/R_CoordText.h"
#include "mapview/MapCanvasVcl.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_GrfObject.h"

namespace korvi {

namespace {

// Decimals, minimum, maximum and increment of a size by its map unit.
struct TUnitRow {
  int Decimals;
  double Min, Max, Increment;
};
constexpr TUnitRow MapUnitRows[4] = {
    {2, 0.01, 1000, 0.1},  // metres (3 and 0.001 while a definition is edited)
    {1, 0.1, 1000, 0.1},   // printer points
    {0, 1, 1000, 1},       // pixels
    {1, 0.01, 1000, 0.1},  // dynamic
};
constexpr TUnitRow OwnPenRows[5] = {
    {0, -1, -1, 1},  // "neměnit": the definition's own width
    {2, 0.01, 1000, 0.1},
    {1, 0.1, 1000, 0.1},
    {0, 1, 1000, 1},
    {1, 0.01, 1000, 0.1},
};
constexpr int DimensionDecimals[6] = {0, 1, 2, 3, 5, 6};

TAttrSpinRange RangeOf(const TUnitRow& R) {
  return {R.Decimals, R.Min, R.Max, R.Increment, AttrSpinMaxLength(R.Min, R.Max, R.Decimals)};
}

bool IsListType(TGrfAttrType T) {
  switch (T) {
    case atMapUnit:
    case atTextAdaptation:
    case atDimensionUnits:
    case atDimensionArrowStyle:
    case atDashStyle:
    case atLineCapStyle:
    case atLineCapShift:
    case atDashCapStyle:
    case atLineLayout:
    case atHatchStyle:
    case atCross:
    case atDisplayMode: return true;
    default: return false;
  }
}

int ClampInt(double V) {
  if (!(V == V)) return 0;
  if (V > 2147483647.0) return 2147483647;
  if (V < -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(std::lround(V));
}

// The first button variant of an alignment type, whose value is its offset from it.
int FirstAlignVariant(TGrfAttrType T) { return T == atFontHorzJustification ? ivLeft : ivTop; }
int AlignCount(TGrfAttrType T) { return T == atFontHorzJustification ? 3 : 4; }

}  // namespace

int AttrSpinMaxLength(double Min, double Max, int Decimals) {
  auto len = [](double V) { return static_cast<int>(FloatToStr(V).size()); };
  return std::max(len(Min), len(Max)) + Decimals + 1;
}

TAttrSpinRange MapSizeRange(TMapUnit Unit, int EditedDefinitionKind) {
  TUnitRow r = MapUnitRows[Unit <= muDynamic ? Unit : muMeter];
  if ((Unit == muMeter || Unit > muDynamic) && EditedDefinitionKind != 0) {
    r.Decimals = 3;
    r.Min = 0.001;
  }
  return RangeOf(r);
}

TAttrSpinRange OwnPenSizeRange(int UnitChoice) {
  return RangeOf(OwnPenRows[UnitChoice >= 0 && UnitChoice <= 4 ? UnitChoice : 0]);
}

TAttrSpinRange AngleRange(TMapAngleFormat Format) {
  switch (Format) {
    case afRad: return RangeOf({4, -6.2832, 6.2832, 0.1});
    case afGrad: return RangeOf({2, -400, 400, 1});
    default: return RangeOf({2, -360, 360, 1});
  }
}

TAttrSpinRange DefinitionRange(TGrfAttrKind Kind) {
  const TGrfAttrDef& d = GrfAttrDefs[Kind];
  return {d.Decimal, d.MinValue, d.MaxValue, d.Increment, AttrSpinMaxLength(d.MinValue, d.MaxValue, d.Decimal)};
}

int DimensionUnitMaxDecimals(int UnitIndex) {
  return UnitIndex >= 0 && UnitIndex < 6 ? DimensionDecimals[UnitIndex] : 0;
}

TAttrMapSize ParseAttrMapSize(std::string_view Text) {
  const TMapSize s = TextToSize(Text);
  TAttrMapSize r{s.Size, s.Units};
  if (!std::isfinite(r.Size)) r.Size = 0;
  return r;
}

std::string AttrMapSizeText(double Size, TMapUnit Unit) {
  return FloatToStrDot(Size, 3) + " " + std::string(MapUnitSigns[Unit <= muDynamic ? Unit : muMeter]);
}

int OpacityToPercent(int Stored, bool Own) {
  if (Own && Stored == -1) return -1;
  return static_cast<int>(std::lround(100.0 * Stored / 255.0));
}

int PercentToOpacity(double Percent, bool Own) {
  if (Own && Percent == -1) return -1;
  return ClampInt(Percent / 100.0 * 255.0);
}

bool AttrZoomsEqual(double A, double B) {
  const double tolerance = std::max(1e-16 * std::min(std::fabs(A), std::fabs(B)), 1e-16);
  return std::fabs(A - B) <= tolerance;
}

bool ReadAttrValue(TGrfAttrType Type, const TVariant& Stored, const TAttrContext& Ctx, TAttrEdit& Edit) {
  if (IsListType(Type)) {
    Edit.Index = static_cast<int>(AttrToInt(Stored, 0));
    return true;
  }
  switch (Type) {
    case atFloat:
    case atDecimalPlaces: Edit.Number = AttrToFloat(Stored); return true;
    case atPercent: Edit.Number = 100 * AttrToFloat(Stored); return true;
    case atPercentAsSize:
      Edit.Number = Ctx.Variant == ivAsSize ? AttrToFloat(Stored) * Ctx.DefDimension : 100 * AttrToFloat(Stored);
      return true;
    case atBoolean: Edit.Checked = AttrToBool(Stored); return true;
    case atMapSize: {
      const TAttrMapSize s = ParseAttrMapSize(AttrToText(Stored));
      Edit.Number = s.Size;
      Edit.Unit = s.Unit;
      return true;
    }
    case atOwnPenSize: {
      const TMapSizeOpt s = TextToMapSize(AttrToText(Stored));
      Edit.Unit = OwnPenUnitChoice(s.Units);
      Edit.Number = Edit.Unit == 0 ? -1 : s.Size;
      return true;
    }
    case atColor:
    case atOwnColor:
      Edit.Index = static_cast<int>(AttrToInt(Stored, Type == atOwnColor ? -1 : 0));
      Edit.Number = Edit.Index;
      return true;
    case atOpacity:
    case atOwnOpacity:
      Edit.Number = OpacityToPercent(static_cast<int>(AttrToInt(Stored, 0)), Type == atOwnOpacity);
      return true;
    case atMapAngle: Edit.Number = AngleFromRad(Ctx.AngleFormat, AttrToFloat(Stored)); return true;
    case atFontName:
    case atStyle:
    case atDefLink:
    case atParams: Edit.Text = AttrToText(Stored); return true;
    case atDefNumber:
      Edit.Index = static_cast<int>(AttrToInt(Stored, 0));
      Edit.Number = Edit.Index;
      return true;
    case atFontStyles:
      Edit.Bits = VariantToFontStyles(Stored);
      Edit.Checked = Ctx.Variant >= ivBold && Ctx.Variant <= ivStrikeOut && (Edit.Bits >> (Ctx.Variant - ivBold)) & 1;
      return true;
    case atFontHorzJustification:
    case atFontVertJustification:
      Edit.Index = static_cast<int>(AttrToInt(Stored, 0));
      Edit.Checked = Ctx.Variant - FirstAlignVariant(Type) == Edit.Index;
      return true;
    case atLineCapZoom:
      Edit.Bits = static_cast<std::uint32_t>(AttrToInt(Stored, 0)) & 0xFFFF;
      Edit.Index = static_cast<int>(Ctx.Variant == ivCapLength ? Edit.Bits >> 8 : Edit.Bits & 0xFF);
      return true;
    default: return false;  // no editor: geometry, texts, picture files, label rotation
  }
}

bool WriteAttrValue(TGrfAttrType Type, const TAttrEdit& Edit, const TAttrContext& Ctx, TVariant& Stored) {
  if (IsListType(Type)) {
    Stored = TVariant(Edit.Index);
    return true;
  }
  switch (Type) {
    case atFloat: Stored = TVariant(Edit.Number); return true;
    case atDecimalPlaces: Stored = TVariant(ClampInt(Edit.Number)); return true;
    case atPercent: Stored = TVariant(Edit.Number / 100); return true;
    case atPercentAsSize:
      if (Ctx.Variant != ivAsSize) {
        Stored = TVariant(Edit.Number / 100);
        return true;
      }
      // A definition of no width, length or height cannot turn a size into a zoom: the zoom
      // stays as stored rather than becoming infinite.
      if (!(std::fabs(Ctx.DefDimension) > 0) || !std::isfinite(Ctx.DefDimension)) return false;
      Stored = TVariant(Edit.Number / Ctx.DefDimension);
      return true;
    case atBoolean: Stored = TVariant(Edit.Checked); return true;
    case atMapSize: {
      const TAttrMapSize old = ParseAttrMapSize(AttrToText(Ctx.Stored));
      Stored = Ctx.Role == irUnit ? TVariant(AttrMapSizeText(old.Size, static_cast<TMapUnit>(std::clamp(Edit.Unit, 0, 3))))
                                  : TVariant(AttrMapSizeText(Edit.Number, old.Unit));
      return true;
    }
    case atOwnPenSize: {
      const TMapSizeOpt old = TextToMapSize(AttrToText(Ctx.Stored));
      Stored = Ctx.Role == irUnit
                   ? TVariant(MapSizeToText(MakeMapSize(static_cast<std::uint8_t>(std::clamp(Edit.Unit, 0, 4)), old.Size)))
                   : TVariant(MapSizeToText(MakeMapSize(old.Units, Edit.Number)));
      return true;
    }
    case atColor:
    case atOwnColor:
    case atDefNumber: Stored = TVariant(Edit.Index); return true;
    case atOpacity:
    case atOwnOpacity: Stored = TVariant(PercentToOpacity(Edit.Number, Type == atOwnOpacity)); return true;
    case atMapAngle: Stored = TVariant(AngleToRad(Ctx.AngleFormat, Edit.Number)); return true;
    case atFontName:
    case atStyle:
    case atDefLink:
    case atParams: Stored = TVariant(Edit.Text); return true;
    case atFontStyles: {
      if (Ctx.Variant < ivBold || Ctx.Variant > ivStrikeOut) return false;
      TMapFontStyles bits = VariantToFontStyles(Ctx.Stored);
      const auto bit = static_cast<TMapFontStyles>(1u << (Ctx.Variant - ivBold));
      bits = Edit.Checked ? static_cast<TMapFontStyles>(bits | bit) : static_cast<TMapFontStyles>(bits & ~bit);
      FontStylesToVariant(bits, Stored);
      return true;
    }
    case atFontHorzJustification:
    case atFontVertJustification: {
      const int value = Ctx.Variant - FirstAlignVariant(Type);
      if (value < 0 || value >= AlignCount(Type)) return false;
      Stored = TVariant(value);
      return true;
    }
    case atLineCapZoom: {
      std::uint32_t bits = static_cast<std::uint32_t>(AttrToInt(Ctx.Stored, 0)) & 0xFFFF;
      const std::uint32_t b = static_cast<std::uint32_t>(std::clamp(Edit.Index, 0, 255));
      bits = Ctx.Variant == ivCapLength ? (bits & 0x00FF) | (b << 8) : (bits & 0xFF00) | b;
      Stored = TVariant(static_cast<int>(bits));
      return true;
    }
    default: return false;
  }
}

}  // namespace korvi
