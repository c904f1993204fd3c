#include "objects/attributes/R_GrfAttrKinds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/R_CoordText.h"
#include "mapview/MapCanvasVcl.h"
#include "objects/T_GrfObject.h"
#include "rtl/Locale.h"
#include "rtl/SysUtils.h"

namespace korvi {

bool GrfAttrKindShown(TGrfAttrKind Kind) {
  if (!GrfAttrTypeHasNode(GrfAttrDefs[Kind].AttrType)) return false;
  for (int k = 1; k <= 9; ++k)
    if (AttrKindsOfKind(static_cast<TGrfKind>(k)).test(Kind)) return true;
  return false;
}

TGrfAttrKinds GrfAttrKindsOffered(TGrfKind Kind, bool Advanced) {
  if (Kind < 1 || Kind > 9 || Kind == 8) return {};
  return Advanced ? AttrKindsOfKind(Kind) : BasicAttrKindsOfKind(Kind);
}

std::vector<TGrfKind> GrfAttrTabKinds(TDroKinds Set) {
  std::vector<TGrfKind> kinds;
  for (int k = 1; k <= 9; ++k)
    if (k != 8 && DroKindIn(Set, k)) kinds.push_back(static_cast<TGrfKind>(k));
  return kinds;
}

TAttrSpinRange GrfAttrAngleRange(TMapAngleFormat Format) {
  TAttrSpinRange r;
  switch (Format) {
    case afRad: r = {3, -12.5663, 12.5663, 1, 0}; break;
    case afGrad: r = {1, -800, 800, 5, 0}; break;
    default: r = {1, -720, 720, 5, 0}; break;
  }
  r.MaxLength = AttrSpinMaxLength(r.Min, r.Max, r.Decimals);
  return r;
}

double GrfAttrAngleToStored(TMapAngleFormat Format, double Value) {
  constexpr double turn = 2 * std::numbers::pi;
  double rad = AngleToRad(Format, Value);
  if (!std::isfinite(rad)) return 0;
  rad = std::fmod(rad, turn);
  if (rad < 0) rad += turn;
  if (rad < 1e-8 || rad > turn - 1e-8) return 0;
  return rad;
}

TMapAngleFormat GrfAttrEffectiveAngleFormat(TSettingMapAngleFormat Choice, TMapAngleFormat Common) {
  switch (Choice) {
    case safDeg: return afDeg;
    case safRad: return afRad;
    case safGrad: return afGrad;
    default: return Common <= afGrad ? Common : afDeg;
  }
}

namespace {

std::string NumText(const char* Pattern, double V) { return FormatFloat(Pattern, V, CzechFormatSettings()); }

template <std::size_t N>
std::string PickName(const std::array<std::string_view, N>& Names, std::int64_t Index) {
  return Index >= 0 && static_cast<std::uint64_t>(Index) < N ? std::string(Names[static_cast<std::size_t>(Index)])
                                                             : std::string();
}

// A stored opacity byte; numbers outside it show as the nearest end.
int OpacityByte(const TVariant& V, std::int64_t Default) {
  return static_cast<int>(std::clamp<std::int64_t>(AttrToInt(V, Default), -1, 255));
}

}  // namespace

bool GrfAttrPlainValueText(TGrfAttrType Type, const TVariant& V, TMapAngleFormat Angles, std::string& Text) {
  Text.clear();
  switch (Type) {
    case atFloat: Text = NumText("#,##0.###", AttrToFloat(V)); return true;
    case atMapSize: Text = NumText("#,##0.##", ParseAttrMapSize(AttrToText(V)).Size); return true;
    case atOwnPenSize: Text = NumText("#,##0.##", TextToMapSize(AttrToText(V)).Size); return true;
    case atMapUnit: Text = PickName(MapUnitNames, AttrToInt(V, 0)); return true;
    case atOpacity: Text = std::to_string(OpacityToPercent(std::max(0, OpacityByte(V, 0)), false)); return true;
    case atOwnOpacity: Text = std::to_string(OpacityToPercent(OpacityByte(V, -1), true)); return true;
    case atMapAngle: {
      const TMapAngleFormat f = Angles <= afGrad ? Angles : afDeg;
      Text = NumText(f == afRad ? "0.###" : "0.#", AngleFromRad(f, AttrToFloat(V)));
      return true;
    }
    case atPercent:
    // An unresolved definition file shows the percentage too, never a made-up width.
    case atPercentAsSize: Text = NumText("#,##0.##", 100 * AttrToFloat(V)); return true;
    case atTextAdaptation: Text = PickName(TextAdaptationCaptions, AttrToInt(V, 0)); return true;
    case atTextDescription:
    case atFontName: Text = AttrToText(V); return true;
    case atDimensionUnits: Text = PickName(GrfAttrDimensionUnitNames, AttrToInt(V, 0)); return true;
    case atDecimalPlaces: Text = std::to_string(AttrToInt(V, 0)); return true;
    case atDimensionArrowStyle: Text = PickName(GrfAttrArrowStyleNames, AttrToInt(V, 0)); return true;
    case atDisplayMode: Text = PickName(DisplayModeCaptions, AttrToInt(V, 0)); return true;
    case atDashStyle:
    case atLineCapStyle:
    case atLineCapZoom:
    case atLineCapShift:
    case atDashCapStyle:
    case atHatchStyle: Text = std::to_string(AttrToInt(V, 0)); return true;
    case atLineLayout: Text = PickName(LineLayoutNames, AttrToInt(V, 0)); return true;
    case atCross: Text = PickName(CrossKindCaptions, AttrToInt(V, 0)); return true;
    case atBoolean:
    case atColor:
    case atOwnColor:
    case atFontStyles:
    case atFontHorzJustification:
    case atFontVertJustification: return true;
    default: return false;
  }
}

bool GrfAttrPlainStaticText(TGrfAttrType Type, const TVariant& V, TMapAngleFormat Angles, std::string& Text) {
  switch (Type) {
    case atMapSize: Text = PickName(MapUnitNames, ParseAttrMapSize(AttrToText(V)).Unit); return true;
    case atOwnPenSize: Text = PickName(MapUnitChoiceCaptions, OwnPenUnitChoice(TextToMapSize(AttrToText(V)).Units)); return true;
    case atMapAngle: Text = std::string(MapAngleFormatSigns[Angles <= afGrad ? Angles : afDeg]); return true;
    default: return false;
  }
}

namespace {
bool AtStart(TGrfAttrKind Kind) {
  return Kind == akLineStartCapStyle || Kind == akLineStartCapZoom || Kind == akLineStartCapShift;
}
}  // namespace

int GrfAttrSampleCount(TGrfAttrKind Kind, int Part) {
  switch (GrfAttrDefs[Kind].AttrType) {
    case atDashStyle: return 17;
    case atLineCapStyle: return 19;
    case atLineCapZoom: return 3;
    case atLineCapShift: return 3;
    case atDashCapStyle: return 3;
    case atHatchStyle: return 24;
    default: return 0;
  }
}

void DrawGrfAttrSample(QPainter& P, const QRect& R, TGrfAttrKind Kind, int Value, int Part) {
  if (Value < 0 || Value >= GrfAttrSampleCount(Kind, Part)) return;
  const bool start = AtStart(Kind);
  switch (GrfAttrDefs[Kind].AttrType) {
    case atDashStyle: DrawDashStyleSample(P, R, static_cast<TMCDashStyle>(Value)); break;
    case atLineCapStyle: DrawLineCapSample(P, R, static_cast<TMCLineCapStyle>(Value), start); break;
    case atLineCapZoom:
      if (Part == 1) DrawLineCapHeightSample(P, R, static_cast<TMCLineCapHeight>(Value), start);
      else DrawLineCapWidthSample(P, R, static_cast<TMCLineCapWidth>(Value), start);
      break;
    case atLineCapShift: DrawLineCapShiftSample(P, R, static_cast<TMcLineCapShift>(Value), start); break;
    case atDashCapStyle: DrawDashCapSample(P, R, static_cast<TMCDashCapStyle>(Value)); break;
    case atHatchStyle: DrawHatchSample(P, R, static_cast<TMCHatchStyle>(Value)); break;
    default: break;
  }
}

int GrfAttrDimensionDecimals(int UnitIndex) { return DimensionUnitMaxDecimals(UnitIndex); }

}  // namespace korvi
