#include "objects/T_ObjLine.h"

#include <cmath>

#include "base/R_AreaQuery.h"
#include "base/R_Conv.h"
#include "base/R_Geom.h"
#include "base/R_Log.h"
#include "base/R_Polyline.h"
#include "base/R_Strings.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/R_CustomDef.h"
#include "mapview/T_MapCanvasWindow.h"
#include "objects/R_DisplayParts.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_ObjDimension.h"
#include "objects/T_ObjElements.h"
#include "objects/T_PileElement.h"
#include "rtl/Format.h"
#include "rtl/Locale.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

namespace korvi {

// ---------------------------------------------------------------------------------------------
// The display record

TLineDisplayRec LineDisplayDefault() {
  TLineDisplayRec d;
  d.CustomOwnAttribs = DefaultOwnAttribs();
  return d;
}

bool SameLineDisplay(const TLineDisplayRec& A, const TLineDisplayRec& B) {
  return A.LineMode == B.LineMode && A.CustomDefLink == B.CustomDefLink && A.CustomDefNumber == B.CustomDefNumber &&
         A.CustomZoomWidth == B.CustomZoomWidth && A.CustomZoomLength == B.CustomZoomLength &&
         A.CustomUnit == B.CustomUnit && A.CustomLayout == B.CustomLayout &&
         SameOwnAttribs(A.CustomOwnAttribs, B.CustomOwnAttribs) && A.LineDashStyle == B.LineDashStyle &&
         SameMapSize(A.LineWidth, B.LineWidth) && A.LineColor == B.LineColor && A.LineOpacity == B.LineOpacity &&
         A.LineStartCap == B.LineStartCap && A.LineStartCapZoom.Both() == B.LineStartCapZoom.Both() &&
         A.LineStartCapShift == B.LineStartCapShift && A.LineEndCap == B.LineEndCap &&
         A.LineEndCapZoom.Both() == B.LineEndCapZoom.Both() && A.LineEndCapShift == B.LineEndCapShift &&
         A.LineDashCap == B.LineDashCap;
}

TLineDisplay LineDisplayToCore(const TLineDisplayRec& D) {
  TLineDisplay c;
  c.LineMode = D.LineMode;
  c.DashStyle = D.LineDashStyle;
  c.Width = D.LineWidth;
  c.Color = D.LineColor;
  c.Opacity = D.LineOpacity;
  c.StartCap = D.LineStartCap;
  c.StartCapZoom = D.LineStartCapZoom;
  c.StartCapShift = D.LineStartCapShift;
  c.EndCap = D.LineEndCap;
  c.EndCapZoom = D.LineEndCapZoom;
  c.EndCapShift = D.LineEndCapShift;
  c.DashCap = D.LineDashCap;
  return c;
}

void LineDisplayFromCore(TLineDisplayRec& D, const TLineDisplay& C) {
  D.LineMode = C.LineMode;
  D.LineDashStyle = C.DashStyle;
  D.LineWidth = C.Width;
  D.LineColor = C.Color;
  D.LineOpacity = C.Opacity;
  D.LineStartCap = C.StartCap;
  D.LineStartCapZoom = C.StartCapZoom;
  D.LineStartCapShift = C.StartCapShift;
  D.LineEndCap = C.EndCap;
  D.LineEndCapZoom = C.EndCapZoom;
  D.LineEndCapShift = C.EndCapShift;
  D.LineDashCap = C.DashCap;
}

bool ApplyLineDisplayAttr(TLineDisplayRec& D, TGrfAttrKind Kind, const TVariant& V) {
  auto u8 = [&](unsigned Old) { return static_cast<std::uint8_t>(AttrToInt(V, Old)); };
  switch (Kind) {
    case akLineMode: D.LineMode = static_cast<tDisplayMode>(u8(D.LineMode)); return true;
    case akLineDashStyle: D.LineDashStyle = static_cast<TMCDashStyle>(u8(D.LineDashStyle)); return true;
    case akLineWidth: D.LineWidth = TextToSize(AttrToText(V)); return true;
    case akLineColor: D.LineColor = static_cast<TPaletteColor>(AttrToInt(V, D.LineColor)); return true;
    case akLineOpacity: D.LineOpacity = u8(D.LineOpacity); return true;
    case akLineStartCapStyle: D.LineStartCap = static_cast<TMCLineCapStyle>(u8(D.LineStartCap)); return true;
    case akLineStartCapZoom:
      D.LineStartCapZoom.SetBoth(static_cast<std::uint16_t>(AttrToInt(V, D.LineStartCapZoom.Both())));
      return true;
    case akLineStartCapShift: D.LineStartCapShift = static_cast<TMcLineCapShift>(u8(D.LineStartCapShift)); return true;
    case akLineEndCapStyle: D.LineEndCap = static_cast<TMCLineCapStyle>(u8(D.LineEndCap)); return true;
    case akLineEndCapZoom:
      D.LineEndCapZoom.SetBoth(static_cast<std::uint16_t>(AttrToInt(V, D.LineEndCapZoom.Both())));
      return true;
    case akLineEndCapShift: D.LineEndCapShift = static_cast<TMcLineCapShift>(u8(D.LineEndCapShift)); return true;
    case akLineDashCap: D.LineDashCap = static_cast<TMCDashCapStyle>(u8(D.LineDashCap)); return true;
    case akLineCustomDefLink: D.CustomDefLink = AttrToText(V); return true;
    case akLineCustomDefNumber: D.CustomDefNumber = static_cast<std::int32_t>(AttrToInt(V, D.CustomDefNumber)); return true;
    case akLineCustomZoomWidth: D.CustomZoomWidth = static_cast<float>(AttrToFloat(V, 1.0)); return true;
    case akLineCustomZoomLength: D.CustomZoomLength = static_cast<float>(AttrToFloat(V, 1.0)); return true;
    case akLineCustomUnit: D.CustomUnit = static_cast<TMapUnit>(u8(D.CustomUnit)); return true;
    case akLineCustomLayout: D.CustomLayout = static_cast<TLineLayout>(u8(D.CustomLayout)); return true;
    case akLineCustomOwnOutlineWidth:
    case akLineCustomOwnOutlineColor:
    case akLineCustomOwnOutlineOpacity:
    case akLineCustomOwnFillingColor:
    case akLineCustomOwnFillingOpacity:
    case akLineCustomTextAdaptation:
      SetOwnAttr(D.CustomOwnAttribs, Kind - akLineCustomOwnOutlineWidth, V);
      return true;
    default: return false;
  }
}

TVariant LineDisplayAttr(const TLineDisplayRec& D, TGrfAttrKind Kind) {
  switch (Kind) {
    case akLineMode: return TVariant(static_cast<int>(D.LineMode));
    case akLineDashStyle: return TVariant(static_cast<int>(D.LineDashStyle));
    case akLineWidth: return TVariant(SizeToText(D.LineWidth));
    case akLineColor: return TVariant(static_cast<int>(D.LineColor));
    case akLineOpacity: return TVariant(static_cast<int>(D.LineOpacity));
    case akLineStartCapStyle: return TVariant(static_cast<int>(D.LineStartCap));
    case akLineStartCapZoom: return TVariant(static_cast<int>(D.LineStartCapZoom.Both()));
    case akLineStartCapShift: return TVariant(static_cast<int>(D.LineStartCapShift));
    case akLineEndCapStyle: return TVariant(static_cast<int>(D.LineEndCap));
    case akLineEndCapZoom: return TVariant(static_cast<int>(D.LineEndCapZoom.Both()));
    case akLineEndCapShift: return TVariant(static_cast<int>(D.LineEndCapShift));
    case akLineDashCap: return TVariant(static_cast<int>(D.LineDashCap));
    case akLineCustomDefLink: return TVariant(D.CustomDefLink);
    case akLineCustomDefNumber: return TVariant(static_cast<int>(D.CustomDefNumber));
    case akLineCustomZoomWidth: return TVariant(static_cast<double>(D.CustomZoomWidth));
    case akLineCustomZoomLength: return TVariant(static_cast<double>(D.CustomZoomLength));
    case akLineCustomZoomLock: return TVariant(true);
    case akLineCustomUnit: return TVariant(static_cast<int>(D.CustomUnit));
    case akLineCustomLayout: return TVariant(static_cast<int>(D.CustomLayout));
    case akLineCustomOwnOutlineWidth:
    case akLineCustomOwnOutlineColor:
    case akLineCustomOwnOutlineOpacity:
    case akLineCustomOwnFillingColor:
    case akLineCustomOwnFillingOpacity:
    case akLineCustomTextAdaptation:
      return GetOwnAttr(D.CustomOwnAttribs, Kind - akLineCustomOwnOutlineWidth);
    default: return TVariant();
  }
}


// ---------------------------------------------------------------------------------------------
// TObjLineDisplay

void TObjLineDisplay::Assign(const Ref<IMapObject>& Source) {
  TGrfObject::Assign(Source);
  Ref<IObjLineDisplay> src = AssignSource<IObjLineDisplay>(this, Source);
  if (!src) throw EIntfCastError("TObjLineDisplay.Assign: zdroj není linie");
  FDisplay = src->DisplayRec();
}

bool TObjLineDisplay::ExistDisplay() { return !SameLineDisplay(FDisplay, LineDisplayDefault()); }

TGrfAttrKinds TObjLineDisplay::AttrKinds() { return AttrKindsOfKind(2); }

TLineDisplayRec TObjLineDisplay::StyledDisplay(const TGrfDrawCfg& Cfg, std::string& StyleName) {
  return StyledRecord(
      StyleAttrs(Cfg, StyleName), FDisplay,
      [](const TLineDisplayRec& A, const TLineDisplayRec& B) { return SameLineDisplay(A, B); },
      [](TLineDisplayRec& D, TGrfAttrKind Kind, const TVariant& V) { ApplyLineDisplayAttr(D, Kind, V); });
}

TVariant TObjLineDisplay::GetAttributeByKind(TGrfAttrKind Kind) {
  if (Kind < akLineMode || Kind > akLineCustomTextAdaptation) return TGrfObject::GetAttributeByKind(Kind);
  TLineDisplayRec d = FDisplay;
  if (FAttributeApplyStyle) {
    std::string name;
    d = StyledDisplay(AttributeDrawCfg(), name);
  }
  return LineDisplayAttr(d, Kind);
}

void TObjLineDisplay::SetAttributeByKind(TGrfAttrKind Kind, const TVariant& Value) {
  if (Kind != akLineCustomZoomLock && ApplyLineDisplayAttr(FDisplay, Kind, Value)) return;
  TGrfObject::SetAttributeByKind(Kind, Value);
}

void TObjLineDisplay::ZoomDisplayAttribs(double Zoom) {
  if (FDisplay.LineWidth.Units == muMeter) FDisplay.LineWidth.Size *= Zoom;
  if (FDisplay.CustomUnit == muMeter) {
    FDisplay.CustomZoomWidth = static_cast<float>(FDisplay.CustomZoomWidth * Zoom);
    FDisplay.CustomZoomLength = static_cast<float>(FDisplay.CustomZoomLength * Zoom);
  }
}

void TObjLineDisplay::SetOwnAttribs(const TOwnAttribs& V) {
  switch (FDisplay.LineMode) {
    case dmStandard:
      if (V.UseOutlineWidth) {
        FDisplay.LineDashStyle = dsSolid;
        FDisplay.LineWidth = V.OutlineWidth;
      }
      if (V.UseOutlineColor) FDisplay.LineColor = V.OutlineColor;
      if (V.UseOutlineOpacity) FDisplay.LineOpacity = V.OutlineOpacity;
      break;
    case dmCustom: MergeOwnAttribs(FDisplay.CustomOwnAttribs, V, FDefinition == gdObject); break;
    default: break;
  }
}

void TObjLineDisplay::ChangeDefs(void* Cookie, bool& Abort, const TGrfObjChanDefs& CallBack) {
  if (FDisplay.LineMode == dmCustom && CallBack) CallBack(135, FDisplay.CustomDefLink, FDisplay.CustomDefNumber, Cookie, Abort);
}

void TObjLineDisplay::SaveDisplay(TGrfWriter& W) {
  const TLineDisplayRec& d = FDisplay;
  W.U8(6);
  W.U8(d.LineMode);
  W.U8(d.LineDashStyle);
  W.MapSize(d.LineWidth);
  W.U16(d.LineColor);
  W.U8(d.LineOpacity);
  W.U8(d.LineStartCap);
  W.U8(d.LineStartCapZoom.Width);
  W.U8(d.LineStartCapZoom.Height);
  W.U8(d.LineStartCapShift);
  W.U8(d.LineEndCap);
  W.U8(d.LineEndCapZoom.Width);
  W.U8(d.LineEndCapZoom.Height);
  W.U8(d.LineEndCapShift);
  W.U8(d.LineDashCap);
  W.Utf16(d.CustomDefLink);
  W.I32(d.CustomDefNumber);
  W.F32(d.CustomZoomWidth);
  W.F32(d.CustomZoomLength);
  W.U8(d.CustomUnit);
  W.U8(d.CustomLayout);
  WriteOwnAttribs(W, d.CustomOwnAttribs);
}

namespace {
TMCLineCapZoom ReadCapZoom(TGrfReader& R) {
  TMCLineCapZoom z;
  z.Width = static_cast<TMCLineCapWidth>(R.U8());
  z.Height = static_cast<TMCLineCapHeight>(R.U8());
  return z;
}

// The standard pen of the parts 3 to 5: dash, a reserved byte, width, colour, opacity, the caps
// with their zooms and shifts, the dash cap and a reserved byte.
void ReadStandardPen(TGrfReader& R, TLineDisplayRec& d, bool OldDash) {
  const std::uint8_t dash = R.U8();
  d.LineDashStyle = OldDash ? OldDashStyle(dash) : static_cast<TMCDashStyle>(dash);
  R.U8();
  d.LineWidth = R.MapSize();
  d.LineColor = R.U16();
  d.LineOpacity = R.U8();
  d.LineStartCap = static_cast<TMCLineCapStyle>(R.U8());
  d.LineStartCapZoom = ReadCapZoom(R);
  d.LineStartCapShift = static_cast<TMcLineCapShift>(R.U8());
  d.LineEndCap = static_cast<TMCLineCapStyle>(R.U8());
  d.LineEndCapZoom = ReadCapZoom(R);
  d.LineEndCapShift = static_cast<TMcLineCapShift>(R.U8());
  d.LineDashCap = static_cast<TMCDashCapStyle>(R.U8());
  R.U8();
}

[[noreturn]] void DisplayVersionError(int Version) {
  throw EGrfDataError("neznámá verze zobrazovacích atributů (" + std::to_string(Version) + ")");
}
}  // namespace

void TObjLineDisplay::LoadDisplay(TGrfReader& R) {
  const std::uint8_t ver = ReadPartVersion(R);
  if (ver > 6) DisplayVersionError(ver);
  TLineDisplayRec& d = FDisplay;
  if (ver <= 2) {
    const std::string style = ReadAnsi8(R);
    SetStyle(0, style);
    if (!style.empty() && FDefinition != gdStyle) return;
  }
  if (ver == 0) {
    d.LineMode = static_cast<tDisplayMode>(R.U8());
    d.LineDashStyle = OldDashStyle(R.U8());
    R.U8();
    d.LineWidth = R.MapSize();
    d.LineColor = R.U16();
    d.LineOpacity = R.U8();
    d.LineStartCap = static_cast<TMCLineCapStyle>(R.U8());
    d.LineEndCap = static_cast<TMCLineCapStyle>(R.U8());
    d.LineDashCap = static_cast<TMCDashCapStyle>(R.U8());
    R.U8();
    d.LineStartCapZoom = d.LineEndCapZoom = TMCLineCapZoom{lcwStandard, lchStandard};
    d.LineStartCapShift = d.LineEndCapShift = lcsCenter;
    return;
  }
  if (ver <= 3) {
    d.LineMode = static_cast<tDisplayMode>(R.U8());
    if (d.LineMode == dmStandard) ReadStandardPen(R, d, ver == 1);
    if (d.LineMode == dmCustom) {
      d.CustomDefLink = ver == 3 ? ReadAnsi32(R) : ReadAnsi8(R);
      d.CustomDefNumber = R.I32();
      R.Skip(3);
      d.CustomZoomWidth = R.F32();
      d.CustomZoomLength = R.F32();
      d.CustomLayout = static_cast<TLineLayout>(R.U8());
    }
    return;
  }
  d.LineMode = static_cast<tDisplayMode>(R.U8());
  if (ver == 6) {
    d.LineDashStyle = static_cast<TMCDashStyle>(R.U8());
    d.LineWidth = R.MapSize();
    d.LineColor = R.U16();
    d.LineOpacity = R.U8();
    d.LineStartCap = static_cast<TMCLineCapStyle>(R.U8());
    d.LineStartCapZoom = ReadCapZoom(R);
    d.LineStartCapShift = static_cast<TMcLineCapShift>(R.U8());
    d.LineEndCap = static_cast<TMCLineCapStyle>(R.U8());
    d.LineEndCapZoom = ReadCapZoom(R);
    d.LineEndCapShift = static_cast<TMcLineCapShift>(R.U8());
    d.LineDashCap = static_cast<TMCDashCapStyle>(R.U8());
    d.CustomDefLink = R.Utf16(R.I32());
    d.CustomDefNumber = R.I32();
    d.CustomZoomWidth = R.F32();
    d.CustomZoomLength = R.F32();
    d.CustomUnit = static_cast<TMapUnit>(R.U8());
    d.CustomLayout = static_cast<TLineLayout>(R.U8());
    d.CustomOwnAttribs = ReadOwnAttribs(R);
    return;
  }
  ReadStandardPen(R, d, false);
  d.CustomDefLink = ReadAnsi32(R);
  d.CustomDefNumber = R.I32();
  if (ver == 5) {
    ReadOwnColour(R, d.CustomOwnAttribs);
    d.CustomZoomWidth = R.F32();
    d.CustomZoomLength = R.F32();
    d.CustomUnit = static_cast<TMapUnit>(R.U8());
    d.CustomLayout = static_cast<TLineLayout>(R.U8());
  } else {
    R.Skip(3);
    d.CustomZoomWidth = R.F32();
    d.CustomZoomLength = R.F32();
    d.CustomLayout = static_cast<TLineLayout>(R.U8());
  }
}

void TObjLineDisplay::InfoDisplay(TStringList& L) {
  const TLineDisplayRec& d = FDisplay;
  L.Add("Mód obrysu: " + NameOf(DisplayModeNames, d.LineMode));
  L.Add("Standardní čára");
  L.Add("  Vzorek čáry: " + NameOf(DashStyleNames, d.LineDashStyle));
  L.Add("  Šířka obrysu: " + SizeToText(d.LineWidth));
  L.Add("  Barva vzoru: " + std::to_string(d.LineColor));
  L.Add("  Krytí vzoru: " + OpacityText(d.LineOpacity));
  L.Add("  Tvar čepičky začátku čáry: " + NameOf(LineCapNames, d.LineStartCap));
  L.Add("  Protažení rozšíření čepičky: " + NameOf(CapWidthNames, d.LineStartCapZoom.Width) + ", " +
        NameOf(CapHeightNames, d.LineStartCapZoom.Height));
  L.Add("  Umístění čepičky: " + NameOf(CapShiftNames, d.LineStartCapShift));
  L.Add("  Tvar čepičky konce čáry: " + NameOf(LineCapNames, d.LineEndCap));
  L.Add("  Protažení rozšíření čepičky: " + NameOf(CapWidthNames, d.LineEndCapZoom.Width) + ", " +
        NameOf(CapHeightNames, d.LineEndCapZoom.Height));
  L.Add("  Umístění čepičky: " + NameOf(CapShiftNames, d.LineEndCapShift));
  L.Add("  Tvar pera: " + NameOf(DashCapNames, d.LineDashCap));
  L.Add("Uživatelská čára");
  L.Add("  Identifikátor připojeného souboru: " + d.CustomDefLink);
  L.Add("  Index uživatelské čáry: " + std::to_string(d.CustomDefNumber));
  L.Add("  Zvětšení šířky čáry: " + ZoomText(d.CustomZoomWidth));
  L.Add("  Zvětšení délky elementu čáry: " + ZoomText(d.CustomZoomLength));
  L.Add("  Jednotky: " + NameOf(MapUnitNames, d.CustomUnit));
  L.Add("  Mapování běžného úseku na čáru: " + NameOf(LineLayoutNames, d.CustomLayout));
  OwnAttribsToStrings(d.CustomOwnAttribs, L);
}

Ref<IObjLineDef> TObjLineDisplay::LineDef(const TGrfDrawCfg& Cfg, const std::string& StyleName,
                                          const TLineDisplayRec& D, TJivFullName& DefTable) {
  DefTable = GrfDrawCfgLinkTable(Cfg, !StyleName.empty(), D.CustomDefLink);
  if (DefTable.DatabaseName.empty() || DefTable.TableName.empty() || D.CustomDefNumber == 0) return nullptr;
  Ref<IGRFCache> cache = ObjGrfCache();
  if (!cache) return nullptr;
  return QueryInterface<IObjLineDef>(cache->CreateNumberedDefinition(FLayerType, DefTable, D.CustomDefNumber, 135));
}

// ---------------------------------------------------------------------------------------------
// TObjLine: data

TObjLine::TObjLine() { Clear(); }

void TObjLine::Clear() {
  TGrfObject::Clear();
  FTrafficDirection = tdTwoWay;
  FStationing = TStationing{};
  FStatDraw = true;
  FIdt.Kind = 2;
}

void TObjLine::Assign(const Ref<IMapObject>& Source) {
  TObjLineDisplay::Assign(Source);
  Ref<IGrfLine> src = AssignSource<IGrfLine>(this, Source);
  if (!src) throw EIntfCastError("TObjLine.Assign: zdroj není linie");
  FDescription = src->Elements();
  FTrafficDirection = src->TrafficDirection();
  FStationing = src->Stationing();
  FStatDraw = src->StatDraw();
}

bool TObjLine::ExistDescription() {
  return !FDescription.empty() || FTrafficDirection != tdTwoWay || FStationing.Stat2 > FStationing.Stat1;
}

bool TObjLine::ElmOk(int ElmInd, const char* Operation) {
  return elements::ElmOk(FDescription, ElmInd, ClassName(), Operation);
}

void TObjLine::SetElementCount(int Value) {
  elements::SetElementCount(FDescription, Value, ClassName());
}

int TObjLine::GetCoordCount(int ElmInd) {
  return elements::GetCoordCount(FDescription, ElmInd, ClassName());
}

void TObjLine::SetCoordCount(int ElmInd, int Count) {
  elements::SetCoordCount(FDescription, ElmInd, Count, ClassName());
}

TMapCoordF TObjLine::GetCoord(int ElmInd, int CoordInd) {
  return elements::GetCoord(FDescription, ElmInd, CoordInd, ClassName());
}

void TObjLine::SetCoord(int ElmInd, int CoordInd, const TMapCoordF& Coord) {
  elements::SetCoord(FDescription, ElmInd, CoordInd, Coord, ClassName());
}

TDynCoordFArray TObjLine::GetElementCoords(int ElmInd) {
  return elements::GetElement(FDescription, ElmInd, ClassName(), "GetElementCoords");
}

void TObjLine::SetElementCoords(int ElmInd, const TDynCoordFArray& Coords) {
  elements::SetElement(FDescription, ElmInd, Coords, ClassName(), "SetElementCoords");
}

TMapCoordF TObjLine::GetElementFirstCoord(int ElmInd) {
  return elements::GetElementFirstCoord(FDescription, ElmInd, ClassName());
}

TMapCoordF TObjLine::GetElementLastCoord(int ElmInd) {
  return elements::GetElementLastCoord(FDescription, ElmInd, ClassName());
}

TMapCoordF TObjLine::GetElementPrelastCoord(int ElmInd) {
  if (GetCoordCount(ElmInd) < 2) {
    ReportIndexError(Format("%s: Element is empty in GetElementPrelastCoord (%d)", ClassName(), ElmInd));
    return TMapCoordF{};
  }
  const auto& e = FDescription[static_cast<std::size_t>(ElmInd)];
  return e[e.size() - 2];
}

int TObjLine::TotalCoordCount() {
  return elements::TotalCoordCount(FDescription);
}

TDynCoordFArray TObjLine::GetElement(int ElmInd) {
  return elements::GetElement(FDescription, ElmInd, ClassName(), "GetElement");
}

void TObjLine::SetElement(int ElmInd, const TDynCoordFArray& Coords) {
  elements::SetElement(FDescription, ElmInd, Coords, ClassName(), "SetElement");
}

void TObjLine::CoordsSwapAll() {
  for (auto& e : FDescription) e = ReverseCoords(e);
}

int TObjLine::ElementAdd(const TDynCoordFArray& Coords) {
  return elements::ElementAdd(FDescription, Coords);
}

void TObjLine::ElementsAdd(const TLines& Elements) { FDescription = JoinLines(FDescription, Elements); }

void TObjLine::ElementInsert(int ElmInd, const TDynCoordFArray& Coords) {
  elements::ElementInsert(FDescription, ElmInd, Coords, ClassName());
}

void TObjLine::ElementDelete(int ElmInd) {
  elements::ElementDelete(FDescription, ElmInd, ClassName());
}

void TObjLine::ElementsCombine() {
  if (FDescription.empty()) return;
  FDescription = TLines{ChainLines(FDescription)};
}

int TObjLine::CoordAdd(int ElmInd, const TMapCoordF& Coord) {
  return elements::CoordAdd(FDescription, ElmInd, Coord, ClassName());
}

void TObjLine::CoordInsert(int ElmInd, int CoordInd, const TMapCoordF& Coord) {
  elements::CoordInsert(FDescription, ElmInd, CoordInd, Coord, ClassName());
}

void TObjLine::CoordDelete(int ElmInd, int CoordInd) {
  elements::CoordDelete(FDescription, ElmInd, CoordInd, ClassName(), "CoordDelete");
}

void TObjLine::CoordSwapAll(int ElmInd) {
  elements::CoordSwapAll(FDescription, ElmInd, ClassName());
}

double TObjLine::ElementLength(int ElmInd) { return PolylineLength(FDescription[static_cast<std::size_t>(ElmInd)]); }

double TObjLine::LineLength() {
  double l = 0;
  for (const auto& e : FDescription) l += PolylineLength(e);
  return l;
}

void TObjLine::Reduce(bool ElementsConstruct, double MaxSize) {
  if (ElementsConstruct) FDescription = MergeLines(FDescription);
  if (MaxSize == 0) return;
  for (auto& e : FDescription) e = ReducePolyline(e, MaxSize);
}

bool TObjLine::Correct() {
  for (int i = ElementCount() - 1; i >= 0; --i) {
    auto& e = FDescription[static_cast<std::size_t>(i)];
    e = RemoveDuplicateCoords(e);
    if (e.size() < 2) FDescription.erase(FDescription.begin() + i);
  }
  return !FDescription.empty();
}

// ---------------------------------------------------------------------------------------------
// Stored description

void TObjLine::SaveDescription(TGrfWriter& W) {
  W.U8(2);
  WriteElements(W, FDescription);
  W.U8(FTrafficDirection);
  const bool stat = FStationing.Stat2 > FStationing.Stat1;
  W.U8(stat ? 1 : 0);
  if (stat) {
    W.U8(FStationing.Swap ? 1 : 0);
    W.F32(FStationing.Stat1);
    W.F32(FStationing.Stat2);
  }
}

void TObjLine::LoadDescription(TGrfReader& R) {
  const std::uint8_t ver = ReadPartVersion(R);
  if (ver > 2) throw EGrfDataError("neznámá verze popisu tvaru (" + std::to_string(ver) + ")");
  FDescription = ReadElements(R, ver == 0, "prvky linie", "vrcholy linie");
  if (ver == 2) {
    const std::uint8_t dir = R.U8();
    if (dir > tdBackward) throw EGrfDataError("neznámý směr provozu (" + std::to_string(dir) + ")");
    FTrafficDirection = static_cast<TTrafficDirection>(dir);
    FStationing = TStationing{};
    if (R.U8() == 1) {
      FStationing.Swap = R.U8() != 0;
      FStationing.Stat1 = R.F32();
      FStationing.Stat2 = R.F32();
    }
  }
}

namespace {
constexpr std::array<std::string_view, 3> DirectionNames = {"oba směry", "směr tam", "směr zpět"};
}

void TObjLine::SaveDescriptionXML(const Ref<IXmlNode>& ObjNode) {
  Ref<IXmlNode> desc = ObjNode->Write("description", TVariant::Null(), "grafický popis");
  if (!desc) return;
  desc->WriteInteger("ver", 1);
  WriteXmlElements(desc, FDescription);
  desc->WriteInteger("traffic-direction", FTrafficDirection, "směr provozu",
                     NameOf(DirectionNames, FTrafficDirection));
  if (FStationing.Stat2 > FStationing.Stat1) {
    Ref<IXmlNode> st = desc->Write("stationing", TVariant::Null(), "staničení");
    st->Write("stat1", TVariant(FloatText(FStationing.Stat1)), "od");
    st->Write("stat2", TVariant(FloatText(FStationing.Stat2)), "do");
    st->WriteBoolean("swap", FStationing.Swap, "opačně");
  }
}

void TObjLine::LoadDescriptionXML(const Ref<IXmlNode>& ObjNode) {
  Ref<IXmlNode> desc = ObjNode->Find("description", 0);
  if (!desc || desc->ReadInteger("ver", 0, 0) != 1) return;
  FDescription = ReadXmlElements(desc);
  const std::int64_t dir = desc->ReadInteger("traffic-direction", 0, 0);
  if (dir < tdTwoWay || dir > tdBackward) {
    WriteLogFmt(mtErr, "%s: LoadDescription - neznámý směr provozu (%d)", ClassName(), static_cast<int>(dir));
    FTrafficDirection = tdTwoWay;
  } else {
    FTrafficDirection = static_cast<TTrafficDirection>(dir);
  }
  if (Ref<IXmlNode> st = desc->Find("stationing", 0)) {
    FStationing.Stat1 = static_cast<float>(st->ReadFloat("stat1", 0, 0));
    FStationing.Stat2 = static_cast<float>(st->ReadFloat("stat2", 0, 0));
    FStationing.Swap = st->ReadBoolean("swap", 0, false);
  }
}

void TObjLine::InfoDescription(TStringList& L) {
  L.Add("Počet prvků: " + std::to_string(FDescription.size()));
  L.Add("Celková délka: " + FormatNumber(LineLength(), 3, false) + " m");
  for (std::size_t i = 0; i < FDescription.size(); ++i) {
    L.Add("");
    L.Add("Prvek č. " + std::to_string(i + 1));
    if (FDescription.size() > 1) L.Add("Délka: " + FormatNumber(PolylineLength(FDescription[i]), 3, false) + " m");
    L.Add("Počet vrcholů: " + std::to_string(FDescription[i].size()));
    L.Add("Vrcholy: ");
    for (const auto& p : FDescription[i]) L.Add("  " + PointText(p));
  }
  if (FTrafficDirection != tdTwoWay) L.Add("Směr provozu: " + NameOf(DirectionNames, FTrafficDirection));
  if (FStationing.Stat2 > FStationing.Stat1)
    L.Add("Staničení: " + FloatToStr(FStationing.Stat1, CzechFormatSettings()) + " m - " + FloatToStr(FStationing.Stat2, CzechFormatSettings()) + " m" +
          (FStationing.Swap ? " obráceně" : ""));
}

// ---------------------------------------------------------------------------------------------
// Geometry

TMapRectF TObjLine::Rect(float Angle) {
  return ElementsRect(FDescription, Angle);
}

double TObjLine::InArea(const TLines& Area) {
  const double l = LineLength();
  if (l <= 0.0001) return 0;
  return LinesLength(LinesAreaCrossing(FDescription, Area, iloIntersection)) / l;
}

double TObjLine::Overlap(const Ref<IGrfObject>& Obj) {
  const double l = LineLength();
  if (l <= 0.0001) return 0;
  Ref<IGrfLine> other = QueryInterface<IGrfLine>(Obj);
  if (!other) throw EIntfCastError("TObjLine.Overlap: objekt není linie");
  return LinesOverlapLength(FDescription, other->Elements()) / l;
}

void TObjLine::Transformation(const TTransformation& Tran) {
  TGrfObject::Transformation(Tran);
  FDescription = TransformLines(FDescription, Tran);
}

TPileElements TObjLine::AsPileElements() {
  TPileElements r;
  for (const auto& e : FDescription) {
    Ref<IPileLine> p = QueryInterface<IPileLine>(CreatePileElement(pkLine));
    if (!p) continue;
    p->SetLevel(FIdt.Level);
    p->SetDescription(e);
    p->SetDashStyle(FDisplay.LineDashStyle);
    p->SetWidth(FDisplay.LineWidth);
    p->SetColor(FDisplay.LineColor);
    p->SetOpacity(FDisplay.LineOpacity);
    r.push_back(Ref<IPileElement>(p));
  }
  return r;
}

}  // namespace korvi
