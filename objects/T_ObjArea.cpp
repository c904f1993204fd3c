#include "objects/T_ObjArea.h"

#include <cmath>

#include "base/R_AreaQuery.h"
#include "base/R_Conv.h"
#include "base/R_CoordText.h"
#include "base/R_Geom.h"
#include "base/R_Log.h"
#include "base/R_Polyline.h"
#include "base/T_Xml.h"
#include "objects/R_DisplayParts.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_ObjDimension.h"
#include "objects/T_ObjElements.h"
#include "objects/T_PileElement.h"
#include "rtl/Format.h"

namespace korvi {

namespace {
constexpr double Q = 0.7853981633974483;  // pi / 4
constexpr double S100 = 0.7092198581560284;  // 100 / 141
constexpr double S50 = 0.3546099290780142;   // 50 / 141
constexpr float A1 = static_cast<float>(Q), A2 = static_cast<float>(2 * Q), A3 = static_cast<float>(3 * Q);
}  // namespace

const std::array<TOldHatchStyle, 54> OldHatchStyleMap = {{
    {hsSolid, 0, 0, 0}, {hsSimple, 0, A2, 0}, {hsSimple, 0, 0, 0}, {hsSimple, S100, A1, 0},
    {hsSimple, S100, A3, 0}, {hsSimpleCross, 0, 0, 0}, {hsSimpleCross, S100, A1, 0},
    {hsSolid, 0, 0, 12.75f}, {hsSolid, 0, 0, 25.5f}, {hsSolid, 0, 0, 51}, {hsSolid, 0, 0, 63.75f},
    {hsSolid, 0, 0, 76.5f}, {hsSolid, 0, 0, 102}, {hsSolid, 0, 0, 127.5f}, {hsSolid, 0, 0, 153},
    {hsSolid, 0, 0, 204}, {hsSolid, 0, 0, 191.25f}, {hsSolid, 0, 0, 204}, {hsSolid, 0, 0, 229.5f},
    {hs25Width, S100, A1, 0}, {hs25Width, S100, A3, 0}, {hs50Width, S50, A1, 0}, {hs50Width, S50, A3, 0},
    {hs50Width, S100, A1, 0}, {hs50Width, S100, A3, 0},
    {hs25Width, 0.5, A2, 0}, {hs25Width, 0.5, 0, 0}, {hs50Width, 0.25, A2, 0}, {hs50Width, 0.25, 0, 0},
    {hs50Width, 0.5, A2, 0}, {hs50Width, 0.5, 0, 0},
    {hsDash, S100, A1, 0}, {hsDash, S100, A3, 0}, {hsDash, 0, 0, 0}, {hsDash, 0, A2, 0},
    {hsSimpleDash, 0, A2, 0}, {hsSimpleDash, 0, 0, 0}, {hsWave, 0, A1, 0}, {hsWave, 0, 0, 0},
    {hsBrick, 0, A1, 0}, {hsBrick, 0, 0, 0}, {hs50WidthCross, 0, A1, 0}, {hs50WidthCross, 0, 0, 0},
    {hsSnake, 0, A1, 0}, {hsSnake, 0, 0, 0}, {hsPlus, 0, A1, 0}, {hsPlus, 0, 0, 0}, {hsNet, 0, A1, 0},
    {hsNet, 0, 0, 0},
    {hs25WidthCross, 0.5, 0, 0}, {hs50WidthCross, 0.25, 0, 0}, {hs50WidthCross, 0.5, 0, 0},
    {hsRect, 0, A1, 0}, {hsRect, 0, 0, 0},
}};

void ConvertOldHatch(TAreaDisplayRec& D) {
  // A code the old table does not have is taken as it stands (damaged data stays visible).
  if (D.FillingHatchStyle >= OldHatchStyleMap.size()) return;
  const TOldHatchStyle& h = OldHatchStyleMap[D.FillingHatchStyle];
  if (h.SizeFactor > 0) D.FillingHatchSize.Size = std::round(h.SizeFactor * D.FillingHatchSize.Size * 10) / 10;
  D.FillingHatchAngle += h.AngleAdd;
  if (h.OpacityFactor > 0)
    D.FillingFgOpacity = static_cast<TOpacity>(std::nearbyint(D.FillingFgOpacity * h.OpacityFactor / 255.0));
  D.FillingHatchStyle = h.NewStyle;
}

TAreaDisplayRec DefaultAreaDisplay() {
  TAreaDisplayRec d;
  d.CustomOutlineOwnAttribs = DefaultOwnAttribs();
  d.CustomFillingOwnAttribs = DefaultOwnAttribs();
  return d;
}

bool SameAreaDisplay(const TAreaDisplayRec& A, const TAreaDisplayRec& B) {
  return A.OutlineMode == B.OutlineMode && A.OutlineDashStyle == B.OutlineDashStyle &&
         SameMapSize(A.OutlineWidth, B.OutlineWidth) && A.OutlineColor == B.OutlineColor &&
         A.OutlineOpacity == B.OutlineOpacity && A.OutlineDashCap == B.OutlineDashCap &&
         A.CustomOutlineDefLink == B.CustomOutlineDefLink && A.CustomOutlineDefNumber == B.CustomOutlineDefNumber &&
         A.CustomOutlineZoomWidth == B.CustomOutlineZoomWidth && A.CustomOutlineZoomLength == B.CustomOutlineZoomLength &&
         A.CustomOutlineUnit == B.CustomOutlineUnit && A.CustomOutlineLayout == B.CustomOutlineLayout &&
         SameOwnAttribs(A.CustomOutlineOwnAttribs, B.CustomOutlineOwnAttribs) && A.FillingMode == B.FillingMode &&
         A.FillingHatchStyle == B.FillingHatchStyle && SameMapSize(A.FillingHatchSize, B.FillingHatchSize) &&
         A.FillingHatchAngle == B.FillingHatchAngle && A.FillingFgColor == B.FillingFgColor &&
         A.FillingFgOpacity == B.FillingFgOpacity && A.FillingBgColor == B.FillingBgColor &&
         A.FillingBgOpacity == B.FillingBgOpacity && A.CustomFillingDefLink == B.CustomFillingDefLink &&
         A.CustomFillingDefNumber == B.CustomFillingDefNumber && A.CustomFillingZoomWidth == B.CustomFillingZoomWidth &&
         A.CustomFillingZoomHeight == B.CustomFillingZoomHeight && A.CustomFillingMoveY == B.CustomFillingMoveY &&
         A.CustomFillingMoveX == B.CustomFillingMoveX && A.CustomFillingUnit == B.CustomFillingUnit &&
         A.CustomFillingAngle == B.CustomFillingAngle && SameOwnAttribs(A.CustomFillingOwnAttribs, B.CustomFillingOwnAttribs);
}

TAreaDisplay AreaDisplayToCore(const TAreaDisplayRec& D) {
  TAreaDisplay c;
  c.OutlineMode = D.OutlineMode;
  c.OutlineDashStyle = D.OutlineDashStyle;
  c.OutlineWidth = D.OutlineWidth;
  c.OutlineColor = D.OutlineColor;
  c.OutlineOpacity = D.OutlineOpacity;
  c.FillingMode = D.FillingMode;
  c.HatchStyle = D.FillingHatchStyle;
  c.HatchSize = D.FillingHatchSize;
  c.HatchAngle = D.FillingHatchAngle;
  c.FgColor = D.FillingFgColor;
  c.FgOpacity = D.FillingFgOpacity;
  c.BgColor = D.FillingBgColor;
  c.BgOpacity = D.FillingBgOpacity;
  return c;
}

void AreaDisplayFromCore(TAreaDisplayRec& D, const TAreaDisplay& C) {
  D.OutlineMode = C.OutlineMode;
  D.OutlineDashStyle = C.OutlineDashStyle;
  D.OutlineWidth = C.OutlineWidth;
  D.OutlineColor = C.OutlineColor;
  D.OutlineOpacity = C.OutlineOpacity;
  D.FillingMode = C.FillingMode;
  D.FillingHatchStyle = C.HatchStyle;
  D.FillingHatchSize = C.HatchSize;
  D.FillingHatchAngle = C.HatchAngle;
  D.FillingFgColor = C.FgColor;
  D.FillingFgOpacity = C.FgOpacity;
  D.FillingBgColor = C.BgColor;
  D.FillingBgOpacity = C.BgOpacity;
}

bool ApplyAreaDisplayAttr(TAreaDisplayRec& D, TGrfAttrKind Kind, const TVariant& V) {
  auto u8 = [&](unsigned Old) { return static_cast<std::uint8_t>(AttrToInt(V, Old)); };
  auto u16 = [&](unsigned Old) { return static_cast<std::uint16_t>(AttrToInt(V, Old)); };
  auto f = [&](float Default) { return static_cast<float>(AttrToFloat(V, Default)); };
  const TAreaDisplayRec def;
  switch (Kind) {
    case akLineMode: D.OutlineMode = static_cast<tDisplayMode>(u8(D.OutlineMode)); return true;
    case akLineDashStyle: D.OutlineDashStyle = static_cast<TMCDashStyle>(u8(D.OutlineDashStyle)); return true;
    case akLineWidth: D.OutlineWidth = TextToSize(AttrToText(V)); return true;
    case akLineColor: D.OutlineColor = u16(D.OutlineColor); return true;
    case akLineOpacity: D.OutlineOpacity = u8(D.OutlineOpacity); return true;
    case akLineDashCap: D.OutlineDashCap = static_cast<TMCDashCapStyle>(u8(D.OutlineDashCap)); return true;
    case akLineCustomDefLink: D.CustomOutlineDefLink = AttrToText(V); return true;
    case akLineCustomDefNumber: D.CustomOutlineDefNumber = static_cast<std::int32_t>(AttrToInt(V, D.CustomOutlineDefNumber)); return true;
    case akLineCustomZoomWidth: D.CustomOutlineZoomWidth = f(def.CustomOutlineZoomWidth); return true;
    case akLineCustomZoomLength: D.CustomOutlineZoomLength = f(def.CustomOutlineZoomLength); return true;
    case akLineCustomUnit: D.CustomOutlineUnit = static_cast<TMapUnit>(u8(D.CustomOutlineUnit)); return true;
    case akLineCustomLayout: D.CustomOutlineLayout = static_cast<TLineLayout>(u8(D.CustomOutlineLayout)); return true;
    case akLineCustomOwnOutlineWidth:
    case akLineCustomOwnOutlineColor:
    case akLineCustomOwnOutlineOpacity:
    case akLineCustomOwnFillingColor:
    case akLineCustomOwnFillingOpacity:
    case akLineCustomTextAdaptation:
      SetOwnAttr(D.CustomOutlineOwnAttribs, Kind - akLineCustomOwnOutlineWidth, V);
      return true;
    case akFillingMode: D.FillingMode = static_cast<tDisplayMode>(u8(D.FillingMode)); return true;
    case akFillingHatchStyle: D.FillingHatchStyle = static_cast<TMCHatchStyle>(u8(D.FillingHatchStyle)); return true;
    case akFillingHatchSize: D.FillingHatchSize = TextToSize(AttrToText(V)); return true;
    case akFillingHatchAngle: D.FillingHatchAngle = f(def.FillingHatchAngle); return true;
    case akFillingFgColor: D.FillingFgColor = u16(D.FillingFgColor); return true;
    case akFillingFgOpacity: D.FillingFgOpacity = u8(D.FillingFgOpacity); return true;
    case akFillingBgColor: D.FillingBgColor = u16(D.FillingBgColor); return true;
    case akFillingBgOpacity: D.FillingBgOpacity = u8(D.FillingBgOpacity); return true;
    case akFillingCustomDefLink: D.CustomFillingDefLink = AttrToText(V); return true;
    case akFillingCustomDefNumber: D.CustomFillingDefNumber = static_cast<std::int32_t>(AttrToInt(V, D.CustomFillingDefNumber)); return true;
    case akFillingCustomZoomWidth: D.CustomFillingZoomWidth = f(def.CustomFillingZoomWidth); return true;
    case akFillingCustomZoomHeight: D.CustomFillingZoomHeight = f(def.CustomFillingZoomHeight); return true;
    case akFillingCustomMoveY: D.CustomFillingMoveY = f(D.CustomFillingMoveY); return true;
    case akFillingCustomMoveX: D.CustomFillingMoveX = f(D.CustomFillingMoveX); return true;
    case akFillingCustomUnit: D.CustomFillingUnit = static_cast<TMapUnit>(u8(D.CustomFillingUnit)); return true;
    case akFillingCustomAngle: D.CustomFillingAngle = f(def.CustomFillingAngle); return true;
    case akFillingCustomOwnOutlineWidth:
    case akFillingCustomOwnOutlineColor:
    case akFillingCustomOwnOutlineOpacity:
    case akFillingCustomOwnFillingColor:
    case akFillingCustomOwnFillingOpacity:
    case akFillingCustomTextAdaptation:
      SetOwnAttr(D.CustomFillingOwnAttribs, Kind - akFillingCustomOwnOutlineWidth, V);
      return true;
    default: return false;
  }
}

TVariant AreaDisplayAttr(const TAreaDisplayRec& D, TGrfAttrKind Kind) {
  auto i = [](int v) { return TVariant(v); };
  switch (Kind) {
    case akLineMode: return i(D.OutlineMode);
    case akLineDashStyle: return i(D.OutlineDashStyle);
    case akLineWidth: return TVariant(SizeToText(D.OutlineWidth));
    case akLineColor: return i(D.OutlineColor);
    case akLineOpacity: return i(D.OutlineOpacity);
    case akLineDashCap: return i(D.OutlineDashCap);
    case akLineCustomDefLink: return TVariant(D.CustomOutlineDefLink);
    case akLineCustomDefNumber: return i(D.CustomOutlineDefNumber);
    case akLineCustomZoomWidth: return TVariant(static_cast<double>(D.CustomOutlineZoomWidth));
    case akLineCustomZoomLength: return TVariant(static_cast<double>(D.CustomOutlineZoomLength));
    case akLineCustomZoomLock:
    case akFillingCustomZoomLock: return TVariant(true);
    case akLineCustomUnit: return i(D.CustomOutlineUnit);
    case akLineCustomLayout: return i(D.CustomOutlineLayout);
    case akLineCustomOwnOutlineWidth:
    case akLineCustomOwnOutlineColor:
    case akLineCustomOwnOutlineOpacity:
    case akLineCustomOwnFillingColor:
    case akLineCustomOwnFillingOpacity:
    case akLineCustomTextAdaptation: return GetOwnAttr(D.CustomOutlineOwnAttribs, Kind - akLineCustomOwnOutlineWidth);
    case akFillingMode: return i(D.FillingMode);
    case akFillingHatchStyle: return i(D.FillingHatchStyle);
    case akFillingHatchSize: return TVariant(SizeToText(D.FillingHatchSize));
    case akFillingHatchAngle: return TVariant(static_cast<double>(D.FillingHatchAngle));
    case akFillingFgColor: return i(D.FillingFgColor);
    case akFillingFgOpacity: return i(D.FillingFgOpacity);
    case akFillingBgColor: return i(D.FillingBgColor);
    case akFillingBgOpacity: return i(D.FillingBgOpacity);
    case akFillingCustomDefLink: return TVariant(D.CustomFillingDefLink);
    case akFillingCustomDefNumber: return i(D.CustomFillingDefNumber);
    case akFillingCustomZoomWidth: return TVariant(static_cast<double>(D.CustomFillingZoomWidth));
    case akFillingCustomZoomHeight: return TVariant(static_cast<double>(D.CustomFillingZoomHeight));
    case akFillingCustomMoveY: return TVariant(static_cast<double>(D.CustomFillingMoveY));
    case akFillingCustomMoveX: return TVariant(static_cast<double>(D.CustomFillingMoveX));
    case akFillingCustomUnit: return i(D.CustomFillingUnit);
    case akFillingCustomAngle: return TVariant(static_cast<double>(D.CustomFillingAngle));
    case akFillingCustomOwnOutlineWidth:
    case akFillingCustomOwnOutlineColor:
    case akFillingCustomOwnOutlineOpacity:
    case akFillingCustomOwnFillingColor:
    case akFillingCustomOwnFillingOpacity:
    case akFillingCustomTextAdaptation:
      return GetOwnAttr(D.CustomFillingOwnAttribs, Kind - akFillingCustomOwnOutlineWidth);
    default: return TVariant();
  }
}

namespace {
bool IsAreaDisplayKind(TGrfAttrKind K) {
  return (K >= akLineMode && K <= akLineOpacity) || (K >= akLineDashCap && K <= akFillingCustomTextAdaptation);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// tObjAreaDisplay

void tObjAreaDisplay::Assign(const Ref<IMapObject>& Source) {
  TGrfObject::Assign(Source);
  Ref<IObjAreaDisplay> src = AssignSource<IObjAreaDisplay>(this, Source);
  if (!src) throw EIntfCastError("tObjAreaDisplay.Assign: zdroj není plocha");
  FDisplay = src->AreaDisplay();
}

bool tObjAreaDisplay::ExistDisplay() { return !SameAreaDisplay(FDisplay, DefaultAreaDisplay()); }

TGrfAttrKinds tObjAreaDisplay::AttrKinds() { return AttrKindsOfKind(3); }

TAreaDisplayRec tObjAreaDisplay::StyledDisplay(const TGrfDrawCfg& Cfg, std::string& StyleName) {
  return StyledRecord(
      StyleAttrs(Cfg, StyleName), FDisplay,
      [](const TAreaDisplayRec& A, const TAreaDisplayRec& B) { return SameAreaDisplay(A, B); },
      [](TAreaDisplayRec& D, TGrfAttrKind Kind, const TVariant& V) { ApplyAreaDisplayAttr(D, Kind, V); });
}

TVariant tObjAreaDisplay::GetAttributeByKind(TGrfAttrKind Kind) {
  if (!IsAreaDisplayKind(Kind)) return TGrfObject::GetAttributeByKind(Kind);
  TAreaDisplayRec d = FDisplay;
  if (FAttributeApplyStyle) {
    std::string name;
    d = StyledDisplay(AttributeDrawCfg(), name);
  }
  return AreaDisplayAttr(d, Kind);
}

void tObjAreaDisplay::SetAttributeByKind(TGrfAttrKind Kind, const TVariant& Value) {
  if (Kind == akLineCustomZoomLock || Kind == akFillingCustomZoomLock ||
      (Kind >= akLineStartCapStyle && Kind <= akLineEndCapShift))
    return;
  if (ApplyAreaDisplayAttr(FDisplay, Kind, Value)) return;
  TGrfObject::SetAttributeByKind(Kind, Value);
}

void tObjAreaDisplay::ZoomDisplayAttribs(double Zoom) {
  TAreaDisplayRec& d = FDisplay;
  if (d.OutlineWidth.Units == muMeter) d.OutlineWidth.Size *= Zoom;
  if (d.CustomOutlineUnit == muMeter) {
    d.CustomOutlineZoomWidth = static_cast<float>(d.CustomOutlineZoomWidth * Zoom);
    d.CustomOutlineZoomLength = static_cast<float>(d.CustomOutlineZoomLength * Zoom);
  }
  if (d.FillingHatchSize.Units == muMeter) d.FillingHatchSize.Size *= Zoom;
  if (d.CustomFillingUnit == muMeter) {
    d.CustomFillingZoomWidth = static_cast<float>(d.CustomFillingZoomWidth * Zoom);
    d.CustomFillingZoomHeight = static_cast<float>(d.CustomFillingZoomHeight * Zoom);
  }
}

void tObjAreaDisplay::SetOwnAttribs(const TOwnAttribs& V) {
  TAreaDisplayRec& d = FDisplay;
  if (d.OutlineMode == dmStandard) {
    if (V.UseOutlineWidth) {
      d.OutlineDashStyle = dsSolid;
      d.OutlineWidth = V.OutlineWidth;
    }
    if (V.UseOutlineColor) d.OutlineColor = V.OutlineColor;
    if (V.UseOutlineOpacity) d.OutlineOpacity = V.OutlineOpacity;
  } else if (d.OutlineMode == dmCustom) {
    MergeOwnAttribs(d.CustomOutlineOwnAttribs, V, FDefinition == gdObject);
  }
  if (d.FillingMode == dmStandard) {
    if (d.FillingHatchStyle != hsSolid) {
      if (V.UseOutlineColor) d.FillingFgColor = V.OutlineColor;
      if (V.UseOutlineOpacity) d.FillingFgOpacity = V.OutlineOpacity;
      if (V.UseFillingColor) d.FillingBgColor = V.FillingColor;
      if (V.UseFillingOpacity) d.FillingBgOpacity = V.FillingOpacity;
    } else {
      if (V.UseFillingColor) d.FillingFgColor = V.FillingColor;
      if (V.UseFillingOpacity) d.FillingFgOpacity = V.FillingOpacity;
    }
  } else if (d.FillingMode == dmCustom) {
    MergeOwnAttribs(d.CustomFillingOwnAttribs, V, FDefinition == gdObject);
  }
}

void tObjAreaDisplay::ChangeDefs(void* Cookie, bool& Abort, const TGrfObjChanDefs& CallBack) {
  if (!CallBack) return;
  if (FDisplay.OutlineMode == dmCustom)
    CallBack(135, FDisplay.CustomOutlineDefLink, FDisplay.CustomOutlineDefNumber, Cookie, Abort);
  if (FDisplay.FillingMode == dmCustom)
    CallBack(136, FDisplay.CustomFillingDefLink, FDisplay.CustomFillingDefNumber, Cookie, Abort);
}

void tObjAreaDisplay::SaveDisplay(TGrfWriter& W) {
  const TAreaDisplayRec& d = FDisplay;
  W.U8(7);
  W.U8(d.OutlineMode);
  W.U8(d.OutlineDashStyle);
  W.MapSize(d.OutlineWidth);
  W.U16(d.OutlineColor);
  W.U8(d.OutlineOpacity);
  W.U8(d.OutlineDashCap);
  W.Utf16(d.CustomOutlineDefLink);
  W.I32(d.CustomOutlineDefNumber);
  W.F32(d.CustomOutlineZoomWidth);
  W.F32(d.CustomOutlineZoomLength);
  W.U8(d.CustomOutlineUnit);
  W.U8(d.CustomOutlineLayout);
  WriteOwnAttribs(W, d.CustomOutlineOwnAttribs);
  W.U8(d.FillingMode);
  W.U8(d.FillingHatchStyle);
  W.MapSize(d.FillingHatchSize);
  W.F32(d.FillingHatchAngle);
  W.U16(d.FillingFgColor);
  W.U8(d.FillingFgOpacity);
  W.U16(d.FillingBgColor);
  W.U8(d.FillingBgOpacity);
  W.Utf16(d.CustomFillingDefLink);
  W.I32(d.CustomFillingDefNumber);
  W.F32(d.CustomFillingZoomWidth);
  W.F32(d.CustomFillingZoomHeight);
  W.F32(d.CustomFillingMoveY);
  W.F32(d.CustomFillingMoveX);
  W.U8(d.CustomFillingUnit);
  W.F32(d.CustomFillingAngle);
  WriteOwnAttribs(W, d.CustomFillingOwnAttribs);
}

void tObjAreaDisplay::LoadDisplay(TGrfReader& R) {
  const std::uint8_t ver = ReadPartVersion(R);
  if (ver > 7) throw EGrfDataError("neznámá verze zobrazovacích atributů (" + std::to_string(ver) + ")");
  TAreaDisplayRec& d = FDisplay;
  auto mode = [&] { return static_cast<tDisplayMode>(R.U8()); };
  if (ver == 7) {
    d.OutlineMode = mode();
    d.OutlineDashStyle = static_cast<TMCDashStyle>(R.U8());
    d.OutlineWidth = R.MapSize();
    d.OutlineColor = R.U16();
    d.OutlineOpacity = R.U8();
    d.OutlineDashCap = static_cast<TMCDashCapStyle>(R.U8());
    d.CustomOutlineDefLink = R.Utf16(R.I32());
    d.CustomOutlineDefNumber = R.I32();
    d.CustomOutlineZoomWidth = R.F32();
    d.CustomOutlineZoomLength = R.F32();
    d.CustomOutlineUnit = static_cast<TMapUnit>(R.U8());
    d.CustomOutlineLayout = static_cast<TLineLayout>(R.U8());
    d.CustomOutlineOwnAttribs = ReadOwnAttribs(R);
    d.FillingMode = mode();
    d.FillingHatchStyle = static_cast<TMCHatchStyle>(R.U8());
    d.FillingHatchSize = R.MapSize();
    d.FillingHatchAngle = R.F32();
    d.FillingFgColor = R.U16();
    d.FillingFgOpacity = R.U8();
    d.FillingBgColor = R.U16();
    d.FillingBgOpacity = R.U8();
    d.CustomFillingDefLink = R.Utf16(R.I32());
    d.CustomFillingDefNumber = R.I32();
    d.CustomFillingZoomWidth = R.F32();
    d.CustomFillingZoomHeight = R.F32();
    d.CustomFillingMoveY = R.F32();
    d.CustomFillingMoveX = R.F32();
    d.CustomFillingUnit = static_cast<TMapUnit>(R.U8());
    d.CustomFillingAngle = R.F32();
    d.CustomFillingOwnAttribs = ReadOwnAttribs(R);
    return;
  }
  if (ver <= 1) {
    const std::string style = ReadAnsi8(R);
    SetStyle(0, style);
    if (!style.empty() && FDefinition != gdStyle) return;
  }
  const bool all = ver >= 3;  // from version 3 every field is stored whatever the modes
  auto link = [&] { return ver <= 1 ? ReadAnsi8(R) : ReadAnsi32(R); };
  d.OutlineMode = mode();
  if (all || d.OutlineMode == dmStandard) {
    const std::uint8_t dash = R.U8();
    d.OutlineDashStyle = ver == 0 ? OldDashStyle(dash) : static_cast<TMCDashStyle>(dash);
    R.U8();
    d.OutlineWidth = R.MapSize();
    d.OutlineColor = R.U16();
    d.OutlineOpacity = R.U8();
    d.OutlineDashCap = static_cast<TMCDashCapStyle>(R.U8());
    R.U8();
  }
  if (all || d.OutlineMode == dmCustom) {
    d.CustomOutlineDefLink = link();
    d.CustomOutlineDefNumber = R.I32();
    if (ver >= 4)
      ReadOwnColour(R, d.CustomOutlineOwnAttribs);
    else
      R.Skip(3);
    d.CustomOutlineZoomWidth = R.F32();
    d.CustomOutlineZoomLength = R.F32();
    if (ver >= 4) d.CustomOutlineUnit = static_cast<TMapUnit>(R.U8());
    d.CustomOutlineLayout = static_cast<TLineLayout>(R.U8());
  }
  d.FillingMode = mode();
  if (all || d.FillingMode == dmStandard) {
    d.FillingHatchStyle = static_cast<TMCHatchStyle>(R.U8());
    d.FillingHatchSize = R.MapSize();
    d.FillingHatchAngle = R.F32();
    d.FillingFgColor = R.U16();
    d.FillingFgOpacity = R.U8();
    d.FillingBgColor = R.U16();
    d.FillingBgOpacity = R.U8();
    if (ver <= 5) ConvertOldHatch(d);
  }
  if (all || d.FillingMode == dmCustom) {
    d.CustomFillingDefLink = link();
    d.CustomFillingDefNumber = R.I32();
    if (ver >= 4)
      ReadOwnColour(R, d.CustomFillingOwnAttribs);
    else
      R.Skip(3);
    d.CustomFillingZoomWidth = R.F32();
    d.CustomFillingZoomHeight = R.F32();
    if (ver >= 5) {
      d.CustomFillingMoveY = R.F32();
      d.CustomFillingMoveX = R.F32();
    }
    if (ver >= 4) d.CustomFillingUnit = static_cast<TMapUnit>(R.U8());
    d.CustomFillingAngle = R.F32();
  }
}

void tObjAreaDisplay::InfoDisplay(TStringList& L) {
  const TAreaDisplayRec& d = FDisplay;
  auto angle = [](double A) { return AngleToStr(afDeg, 1, true, A); };
  L.Add("Mód obrysu: " + NameOf(DisplayModeNames, d.OutlineMode));
  L.Add("Standardní obrys");
  L.Add("  Vzorek čáry: " + NameOf(DashStyleNames, d.OutlineDashStyle));
  L.Add("  Šířka obrysu: " + SizeToText(d.OutlineWidth));
  L.Add("  Barva vzoru: " + std::to_string(d.OutlineColor));
  L.Add("  Krytí vzoru: " + OpacityText(d.OutlineOpacity));
  L.Add("  Tvar pera: " + NameOf(DashCapNames, d.OutlineDashCap));
  L.Add("Uživatelský obrys");
  L.Add("  Identifikátor připojeného souboru: " + d.CustomOutlineDefLink);
  L.Add("  Index uživatelské čáry: " + std::to_string(d.CustomOutlineDefNumber));
  L.Add("  Zvětšení šířky čáry: " + ZoomText(d.CustomOutlineZoomWidth));
  L.Add("  Zvětšení délky elementu čáry: " + ZoomText(d.CustomOutlineZoomLength));
  L.Add("  Jednotky: " + NameOf(MapUnitNames, d.CustomOutlineUnit));
  L.Add("  Mapování běžného úseku na čáru: " + NameOf(LineLayoutNames, d.CustomOutlineLayout));
  OwnAttribsToStrings(d.CustomOutlineOwnAttribs, L);
  L.Add("");
  L.Add("Mód výplně: " + NameOf(DisplayModeNames, d.FillingMode));
  L.Add("Standardní výplň");
  L.Add("  Vzorek výplně: " + std::to_string(d.FillingHatchStyle));
  L.Add("  Velikost vzorku: " + SizeToText(d.FillingHatchSize));
  L.Add("  Úhel natočení vzorku: " + angle(d.FillingHatchAngle));
  L.Add("  Barva vzorku: " + std::to_string(d.FillingFgColor));
  L.Add("  Krytí vzorku: " + OpacityText(d.FillingFgOpacity));
  L.Add("  Barva pozadí: " + std::to_string(d.FillingBgColor));
  L.Add("  Krytí pozadí: " + OpacityText(d.FillingBgOpacity));
  L.Add("Uživatelská výplň");
  L.Add("  Identifikátor připojeného souboru: " + d.CustomFillingDefLink);
  L.Add("  Index uživatelské šrafy: " + std::to_string(d.CustomFillingDefNumber));
  L.Add("  Zvětšení šířky elementu šrafy: " + ZoomText(d.CustomFillingZoomWidth));
  L.Add("  Zvětšení výšky elementu šrafy: " + ZoomText(d.CustomFillingZoomHeight));
  L.Add("  Posun šrafy doleva: " + FormatNumber(d.CustomFillingMoveY, 3, false));
  L.Add("  Posun šrafy dolů : " + FormatNumber(d.CustomFillingMoveX, 3, false));
  L.Add("  Jednotky: " + NameOf(MapUnitNames, d.CustomFillingUnit));
  L.Add("  Natočení šrafy: " + angle(d.CustomFillingAngle));
  OwnAttribsToStrings(d.CustomFillingOwnAttribs, L);
}

// ---------------------------------------------------------------------------------------------
// tObjArea: data

tObjArea::tObjArea() { Clear(); }

void tObjArea::Clear() {
  TGrfObject::Clear();
  FIdt.Kind = 3;
}

void tObjArea::Assign(const Ref<IMapObject>& Source) {
  tObjAreaDisplay::Assign(Source);
  Ref<IGrfArea> src = AssignSource<IGrfArea>(this, Source);
  if (!src) throw EIntfCastError("tObjArea.Assign: zdroj není plocha");
  FDescription = src->Elements();
}

bool tObjArea::ElmOk(int ElmInd, const char* Operation) {
  return elements::ElmOk(FDescription, ElmInd, ClassName(), Operation);
}

void tObjArea::SetElementCount(int Value) {
  elements::SetElementCount(FDescription, Value, ClassName());
}

int tObjArea::GetCoordCount(int ElmInd) {
  return elements::GetCoordCount(FDescription, ElmInd, ClassName());
}

void tObjArea::SetCoordCount(int ElmInd, int Value) {
  elements::SetCoordCount(FDescription, ElmInd, Value, ClassName());
}

namespace {
// The cyclic index into a non-empty element.
std::size_t Cyclic(int Index, std::size_t Count) {
  const long long n = static_cast<long long>(Count);
  long long i = Index % n;
  if (i < 0) i += n;
  return static_cast<std::size_t>(i);
}
}  // namespace

TMapCoordF tObjArea::GetCoord(int ElmInd, int CoordInd) {
  if (ElmInd < 0 || ElmInd >= ElementCount() || FDescription[static_cast<std::size_t>(ElmInd)].empty()) {
    ReportIndexError(Format("%s: Index out of bounds in GetCoord (%d/%d)", ClassName(), ElmInd, CoordInd));
    return TMapCoordF{};
  }
  const auto& e = FDescription[static_cast<std::size_t>(ElmInd)];
  return e[Cyclic(CoordInd, e.size())];
}

void tObjArea::SetCoord(int ElmInd, int CoordInd, const TMapCoordF& Value) {
  if (ElmInd < 0 || ElmInd >= ElementCount() || FDescription[static_cast<std::size_t>(ElmInd)].empty()) {
    ReportIndexError(Format("%s: Index out of bounds in SetCoord (%d/%d)", ClassName(), ElmInd, CoordInd));
    return;
  }
  auto& e = FDescription[static_cast<std::size_t>(ElmInd)];
  e[Cyclic(CoordInd, e.size())] = Value;
}

TDynCoordFArray tObjArea::GetElementCoords(int ElmInd) {
  return elements::GetElement(FDescription, ElmInd, ClassName(), "GetElementCoords");
}

void tObjArea::SetElementCoords(int ElmInd, const TDynCoordFArray& Value) {
  elements::SetElement(FDescription, ElmInd, Value, ClassName(), "SetElementCoords");
}

TMapCoordF tObjArea::GetElementFirstCoord(int ElmInd) {
  return elements::GetElementFirstCoord(FDescription, ElmInd, ClassName());
}

TMapCoordF tObjArea::GetElementLastCoord(int ElmInd) {
  return elements::GetElementLastCoord(FDescription, ElmInd, ClassName());
}

void tObjArea::SetElementLastCoord(int ElmInd, const TMapCoordF& Value) {
  if (GetCoordCount(ElmInd) < 1) {
    ReportIndexError(Format("%s: Element is empty in SetElementLastCoord (%d)", ClassName(), ElmInd));
    return;
  }
  FDescription[static_cast<std::size_t>(ElmInd)].back() = Value;
}

int tObjArea::TotalCoordCount() {
  return elements::TotalCoordCount(FDescription);
}

TDynCoordFArray tObjArea::GetElement(int ElmInd) {
  return elements::GetElement(FDescription, ElmInd, ClassName(), "GetElement");
}

void tObjArea::SetElement(int ElmInd, const TDynCoordFArray& Value) {
  elements::SetElement(FDescription, ElmInd, Value, ClassName(), "SetElement");
}

void tObjArea::CoordSwapAll(int ElmInd) {
  elements::CoordSwapAll(FDescription, ElmInd, ClassName());
}

int tObjArea::ElementAdd(const TDynCoordFArray& Coords) {
  return elements::ElementAdd(FDescription, Coords);
}

void tObjArea::ElementsAdd(const TLines& Elements) { FDescription = JoinLines(FDescription, Elements); }

void tObjArea::ElementInsert(int ElmInd, const TDynCoordFArray& Coords) {
  elements::ElementInsert(FDescription, ElmInd, Coords, ClassName());
}

void tObjArea::ElementDelete(int ElmInd) {
  elements::ElementDelete(FDescription, ElmInd, ClassName());
}

void tObjArea::ElementSwap(int ElmInd1, int ElmInd2) {
  if (ElmOk(ElmInd1, "ElementSwap") && ElmOk(ElmInd2, "ElementSwap"))
    std::swap(FDescription[static_cast<std::size_t>(ElmInd1)], FDescription[static_cast<std::size_t>(ElmInd2)]);
}

int tObjArea::CoordAdd(int ElmInd, const TMapCoordF& Coord) {
  // An area answers the element's vertex count after the addition, a line the new index.
  const int i = elements::CoordAdd(FDescription, ElmInd, Coord, ClassName());
  return i < 0 ? -1 : i + 1;
}

void tObjArea::CoordInsert(int ElmInd, int CoordInd, const TMapCoordF& Coord) {
  elements::CoordInsert(FDescription, ElmInd, CoordInd, Coord, ClassName());
}

void tObjArea::CoordDelete(int ElmInd, int CoordInd) {
  elements::CoordDelete(FDescription, ElmInd, CoordInd, ClassName(), "DeleteCoord");
}

// ---------------------------------------------------------------------------------------------
// Measures and editing

TLines tObjArea::BasicContour() {
  TLines r;
  r.reserve(FDescription.size());
  for (const auto& e : FDescription) r.push_back(CloseContour(e));
  return r;
}

double tObjArea::AreaSize() { return LinesAreaSize(BasicContour()); }

double tObjArea::ElementSize(int ElmInd) { return korvi::ContourArea(CloseContour(FDescription[static_cast<std::size_t>(ElmInd)])); }

double tObjArea::ElementLength(int ElmInd) {
  return PolylineLength(CloseContour(FDescription[static_cast<std::size_t>(ElmInd)]));
}

double tObjArea::AreaLength() {
  double l = 0;
  for (const auto& e : FDescription) l += PolylineLength(CloseContour(e));
  return l;
}

double tObjArea::InArea(const TLines& Area) {
  // The closed contours once for both measures: a copy of every ring costs as much as a good part
  // of the area's own check.
  const TLines own = BasicContour();
  const double a = LinesAreaSize(own);
  if (a <= 0.0001) return 0;
  return AreasCrossingSize(own, Area, iaoIntersection) / a;
}

double tObjArea::Overlap(const Ref<IGrfObject>& Obj) {
  Ref<IGrfArea> other = QueryInterface<IGrfArea>(Obj);
  if (!other) throw EIntfCastError("tObjArea.Overlap: objekt není plocha");
  return InArea(other->BasicContour());
}

TMapRectF tObjArea::Rect(float Angle) {
  return ElementsRect(FDescription, Angle);
}

void tObjArea::Transformation(const TTransformation& Tran) {
  TGrfObject::Transformation(Tran);
  FDescription = TransformLines(FDescription, Tran);
}

void tObjArea::RemDuplPoints() {
  for (int i = ElementCount() - 1; i >= 0; --i) {
    auto& e = FDescription[static_cast<std::size_t>(i)];
    e = NormalizeContour(e);
    if (e.size() < 3) FDescription.erase(FDescription.begin() + i);
  }
}

void tObjArea::ClockwiseOrder() {
  for (auto& e : FDescription)
    if (ContourSignedArea(e) < 0) e = ReverseCoords(e);
}

void tObjArea::Reduce(bool ElementsConstruct, double MaxResize) {
  if (ElementsConstruct) FDescription = ReduceAreaContours(FDescription);
  if (MaxResize == 0) return;
  for (int i = ElementCount() - 1; i >= 0; --i) {
    auto& e = FDescription[static_cast<std::size_t>(i)];
    e = ReduceContour(e, MaxResize);
    if (e.size() < 3) FDescription.erase(FDescription.begin() + i);
  }
}

TPileElements tObjArea::AsPileElements() {
  TPileElements r;
  const TAreaDisplayRec& d = FDisplay;
  if (d.FillingMode != dmNone)
    if (Ref<IPileArea> a = QueryInterface<IPileArea>(CreatePileElement(pkArea))) {
      a->SetLevel(FIdt.Level);
      a->SetDescription(FDescription);
      a->SetHatchStyle(d.FillingHatchStyle);
      a->SetHatchSize(d.FillingHatchSize);
      a->SetHatchAngle(d.FillingHatchAngle);
      a->SetFgColor(d.FillingFgColor);
      a->SetFgOpacity(d.FillingFgOpacity);
      a->SetBgColor(d.FillingBgColor);
      a->SetBgOpacity(d.FillingBgOpacity);
      r.push_back(Ref<IPileElement>(a));
    }
  if (d.OutlineMode != dmNone)
    for (const auto& e : FDescription)
      if (Ref<IPileLine> p = QueryInterface<IPileLine>(CreatePileElement(pkLine))) {
        p->SetLevel(FIdt.Level);
        p->SetDescription(CloseContour(e));
        p->SetDashStyle(d.OutlineDashStyle);
        p->SetWidth(d.OutlineWidth);
        p->SetColor(d.OutlineColor);
        p->SetOpacity(d.OutlineOpacity);
        r.push_back(Ref<IPileElement>(p));
      }
  return r;
}

// ---------------------------------------------------------------------------------------------
// Stored description

void tObjArea::SaveDescription(TGrfWriter& W) {
  W.U8(1);
  WriteElements(W, FDescription);
}

void tObjArea::LoadDescription(TGrfReader& R) {
  const std::uint8_t ver = ReadPartVersion(R);
  if (ver > 1) throw EGrfDataError("neznámá verze popisu tvaru (" + std::to_string(ver) + ")");
  FDescription = ReadElements(R, ver == 0, "prvky plochy", "vrcholy plochy");
}

void tObjArea::SaveDescriptionXML(const Ref<IXmlNode>& ObjNode) {
  Ref<IXmlNode> desc = ObjNode->Write("description", TVariant::Null(), "grafický popis");
  if (!desc) return;
  desc->WriteInteger("ver", 1);
  WriteXmlElements(desc, FDescription);
}

void tObjArea::LoadDescriptionXML(const Ref<IXmlNode>& ObjNode) {
  Ref<IXmlNode> desc = ObjNode->Find("description", 0);
  if (!desc) return;
  const std::int64_t ver = desc->ReadInteger("ver", 0, 0);
  if (ver == 0) return;
  if (ver != 1) {
    WriteLogFmt(mtErr, "%s: LoadDescription - unknown XML version", ClassName());
    return;
  }
  FDescription = ReadXmlElements(desc);
}

void tObjArea::InfoDescription(TStringList& L) {
  // A measure the sweep line refuses shows as an error; the lines stay readable.
  auto measure = [](const std::function<double()>& F) {
    try {
      return FormatNumber(F(), 3, false);
    } catch (const std::exception&) {
      return std::string("Chyba");
    }
  };
  L.Add("   Počet prvků: " + std::to_string(FDescription.size()));
  L.Add("   Celková výměra: " + measure([this] { return AreaSize(); }) + " m2");
  L.Add("   Celkový obvod: " + measure([this] { return AreaLength(); }) + " m");
  for (std::size_t i = 0; i < FDescription.size(); ++i) {
    L.Add("");
    L.Add("   Prvek č. " + std::to_string(i + 1));
    if (FDescription.size() > 1) {
      L.Add("   Výměra: " + measure([&] { return ElementSize(static_cast<int>(i)); }) + " m2");
      L.Add("   Obvod: " + measure([&] { return ElementLength(static_cast<int>(i)); }) + " m");
    }
    L.Add("   Počet vrcholů: " + std::to_string(FDescription[i].size()));
    L.Add("   Vrcholy: ");
    for (const auto& p : FDescription[i]) L.Add("      " + PointText(p));
  }
}

}  // namespace korvi
