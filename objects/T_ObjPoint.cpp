#include "objects/T_ObjPoint.h"

#include <cmath>

#include "base/R_Conv.h"
#include "base/R_CoordText.h"
#include "base/R_Geom.h"
#include "base/R_Log.h"
#include "base/R_Polyline.h"
#include "base/R_XmlCoord.h"
#include "base/T_Xml.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapCanvasOutline.h"
#include "mapview/T_MapCanvasWindow.h"
#include "objects/R_DisplayParts.h"
#include "objects/R_GrfAttr.h"
#include "objects/R_ObjFactory.h"
#include "objects/R_PointInArea.h"
#include "objects/T_PileElement.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"

namespace korvi {

TPointDisplayRec PointDisplayDefault() {
  TPointDisplayRec d;
  d.OwnAttribs = DefaultOwnAttribs();
  return d;
}

bool SamePointDisplay(const TPointDisplayRec& A, const TPointDisplayRec& B) {
  return A.DefLink == B.DefLink && A.DefNumber == B.DefNumber && A.ZoomWidth == B.ZoomWidth &&
         A.ZoomHeight == B.ZoomHeight && A.Units == B.Units && SameOwnAttribs(A.OwnAttribs, B.OwnAttribs);
}

bool ApplyPointDisplayAttr(TPointDisplayRec& D, TGrfAttrKind Kind, const TVariant& V) {
  switch (Kind) {
    case akPointDefLink: D.DefLink = AttrToText(V); return true;
    case akPointDefNumber: D.DefNumber = static_cast<std::int32_t>(AttrToInt(V, D.DefNumber)); return true;
    case akPointZoomWidth: D.ZoomWidth = static_cast<float>(AttrToFloat(V, 1)); return true;
    case akPointZoomHeight: D.ZoomHeight = static_cast<float>(AttrToFloat(V, 1)); return true;
    case akPointUnit: D.Units = static_cast<TMapUnit>(AttrToInt(V, D.Units)); return true;
    case akPointOwnOutlineWidth:
    case akPointOwnOutlineColor:
    case akPointOwnOutlineOpacity:
    case akPointOwnFillingColor:
    case akPointOwnFillingOpacity:
    case akPointTextAdaptation: SetOwnAttr(D.OwnAttribs, Kind - akPointOwnOutlineWidth, V); return true;
    default: return false;
  }
}

TObjPoint::TObjPoint() { Clear(); }

void TObjPoint::Clear() {
  TGrfObject::Clear();
  FIdt.Kind = 1;
  FAlter = TMapCoordF{};
  FBorder = false;
}

void TObjPoint::ClearDescription() {
  FDescription = TPointDescriptionRec{};
  FParams.clear();
}

void TObjPoint::Assign(const Ref<IMapObject>& Source) {
  TGrfObject::Assign(Source);
  Ref<IGrfPoint> src = AssignSource<IGrfPoint>(this, Source);
  if (!src) throw EIntfCastError("TObjPoint.Assign: zdroj není bod");
  FDisplay = src->PointDisplay();
  FDescription = src->PointDescription();
  FParams.clear();
  for (int i = 0; i < src->ParameterCount(); ++i) {
    const std::string name = src->GetParameterName(i);
    SetParameter(name, src->GetParameter(name));
  }
  FAlter = src->Alter();
}

void TObjPoint::SetRotation(float Value) { FDescription.Rotation = static_cast<float>(NormalizeAngle(Value)); }

int TObjPoint::ParamIndex(const std::string& Name) {
  for (std::size_t i = 0; i < FParams.size(); ++i) {
    const std::size_t eq = FParams[i].find('=');
    if (SameText(FParams[i].substr(0, eq), Name)) return static_cast<int>(i);
  }
  return -1;
}

std::string TObjPoint::GetParameterName(int Index) {
  if (Index < 0 || Index >= ParameterCount()) return {};
  const std::string& l = FParams[static_cast<std::size_t>(Index)];
  return l.substr(0, l.find('='));
}

std::string TObjPoint::GetParameter(const std::string& Name) {
  const int i = ParamIndex(Name);
  if (i < 0) return {};
  const std::string& l = FParams[static_cast<std::size_t>(i)];
  const std::size_t eq = l.find('=');
  return eq == std::string::npos ? std::string() : l.substr(eq + 1);
}

void TObjPoint::SetParameter(const std::string& Name, const std::string& Value) {
  const int i = ParamIndex(Name);
  if (Value.empty()) {
    if (i >= 0) FParams.erase(FParams.begin() + i);
    return;
  }
  if (i >= 0)
    FParams[static_cast<std::size_t>(i)] = GetParameterName(i) + "=" + Value;
  else
    FParams.push_back(Name + "=" + Value);
}

void TObjPoint::SetOwnAttribs(const TOwnAttribs& Value) {
  MergeOwnAttribs(FDisplay.OwnAttribs, Value, FDefinition == gdObject);
}

void TObjPoint::ChangeDefs(void* Cookie, bool& Abort, const TGrfObjChanDefs& CallBack) {
  if (CallBack) CallBack(134, FDisplay.DefLink, FDisplay.DefNumber, Cookie, Abort);
}

// ---------------------------------------------------------------------------------------------
// Attributes

TGrfAttrKinds TObjPoint::AttrKinds() { return AttrKindsOfKind(1); }

TVariant TObjPoint::GetAttributeByKind(TGrfAttrKind Kind) {
  if (Kind < akPointDefLink || Kind > akPointTextAdaptation) return TGrfObject::GetAttributeByKind(Kind);
  TPointDisplayRec d = FDisplay;
  if (FAttributeApplyStyle) {
    std::string name;
    if (const auto attrs = StyleAttrs(AttributeDrawCfg(), name))
      for (const auto& a : *attrs) ApplyPointDisplayAttr(d, a.Kind, a.Value);
  }
  switch (Kind) {
    case akPointDefLink: return TVariant(d.DefLink);
    case akPointDefNumber: return TVariant(static_cast<int>(d.DefNumber));
    case akPointYZoom: return TVariant(static_cast<double>(FDescription.YZoom));
    case akPointXZoom: return TVariant(static_cast<double>(FDescription.XZoom));
    case akPointZoomWidth: return TVariant(static_cast<double>(d.ZoomWidth));
    case akPointZoomHeight: return TVariant(static_cast<double>(d.ZoomHeight));
    case akPointUnit: return TVariant(static_cast<int>(d.Units));
    case akPointRotation: return TVariant(static_cast<double>(FDescription.Rotation));
    case akPointSkew: return TVariant(static_cast<double>(FDescription.Skew));
    case akPointParams: {
      TStringList l;
      for (const auto& p : FParams) l.Add(p);
      return TVariant(l.CommaText());
    }
    default: return GetOwnAttr(d.OwnAttribs, Kind - akPointOwnOutlineWidth);
  }
}

void TObjPoint::SetAttributeByKind(TGrfAttrKind Kind, const TVariant& Value) {
  switch (Kind) {
    case akPointYZoom: FDescription.YZoom = static_cast<float>(AttrToFloat(Value, 1)); return;
    case akPointXZoom: FDescription.XZoom = static_cast<float>(AttrToFloat(Value, 1)); return;
    case akPointRotation: FDescription.Rotation = static_cast<float>(AttrToFloat(Value, FDescription.Rotation)); return;
    case akPointSkew: FDescription.Skew = static_cast<float>(AttrToFloat(Value, 0)); return;
    case akPointParams: {
      TStringList l;
      l.SetCommaText(AttrToText(Value));
      FParams.clear();
      for (int i = 0; i < l.Count(); ++i) FParams.push_back(l[i]);
      return;
    }
    default:
      if (ApplyPointDisplayAttr(FDisplay, Kind, Value)) return;
      TGrfObject::SetAttributeByKind(Kind, Value);
  }
}

// ---------------------------------------------------------------------------------------------
// Stored parts

void TObjPoint::SaveDisplay(TGrfWriter& W) {
  W.U8(8);
  W.Utf16(FDisplay.DefLink);
  W.I32(FDisplay.DefNumber);
  W.F32(FDisplay.ZoomWidth);
  W.F32(FDisplay.ZoomHeight);
  W.U8(FDisplay.Units);
  WriteOwnAttribs(W, FDisplay.OwnAttribs);
}

namespace {
TOwnAttribs OwnOfKind(std::uint8_t Kind) {
  TOwnAttribs a = DefaultOwnAttribs();
  if (Kind == 1 || Kind == 2) a.FillingOpacity = 0;
  if (Kind == 2) a.UseOutlineWidth = a.UseOutlineColor = true;
  return a;
}

TCrossKind CrossOfKind(std::uint8_t Kind) {
  switch (Kind) {
    case 1: return ckSimpleUp;
    case 2: return ckSimpleDown;
    case 3:
    case 4:
    case 5: return ckCross;
    default: return ckNone;
  }
}
}  // namespace

void TObjPoint::LoadDisplay(TGrfReader& R) {
  const std::uint8_t ver = ReadPartVersion(R);
  if (ver > 8) throw EGrfDataError("neznámá verze zobrazovacích atributů (" + std::to_string(ver) + ")");
  TPointDisplayRec& d = FDisplay;
  if (ver == 8) {
    d.DefLink = R.Utf16(R.I32());
    d.DefNumber = R.I32();
    d.ZoomWidth = R.F32();
    d.ZoomHeight = R.F32();
    d.Units = static_cast<TMapUnit>(R.U8());
    d.OwnAttribs = ReadOwnAttribs(R);
    return;
  }
  auto ownAndCross = [&](bool Cross) {
    d.OwnAttribs = OwnOfKind(R.U8());
    if (Cross) {
      TCrossOut c = DefaultCrossOut();
      c.Kind = CrossOfKind(R.U8());
      FCrossOut = c;
    }
  };
  auto params = [&](bool Ansi32, bool Wide32Count) {
    const std::size_t n = R.Count(Wide32Count ? R.I32() : R.U16(), Ansi32 ? 4 : 1, "parametry bodu");
    for (std::size_t i = 0; i < n; ++i) FParams.push_back(Ansi32 ? ReadAnsi32(R) : ReadAnsi8(R));
  };
  if (ver <= 4) {
    const std::string style = ReadAnsi8(R);
    SetStyle(0, style);
    const bool own = style.empty() || FDefinition == gdStyle;
    if (own) {
      d.DefLink = ReadAnsi8(R);
      d.DefNumber = R.I32();
      if (ver >= 1) ownAndCross(ver >= 2);
      if (ver <= 2) params(false, false);
    }
    if (ver >= 3 && FDefinition != gdStyle) params(ver == 4, false);
  } else {
    d.DefLink = ReadAnsi32(R);
    d.DefNumber = R.I32();
    if (ver == 6) {
      const float a = R.F32(), b = R.F32();
      d.Units = static_cast<TMapUnit>(R.U8());
      FDescription.Skew = R.F32();
      if (FDefinition == gdStyle) {
        d.ZoomWidth = a;
        d.ZoomHeight = b;
        FDescription.YZoom = FDescription.XZoom = 1;
      } else {
        FDescription.YZoom = a;
        FDescription.XZoom = b;
        d.ZoomWidth = d.ZoomHeight = 1;
      }
    } else if (ver == 7) {
      d.ZoomWidth = R.F32();
      d.ZoomHeight = R.F32();
      d.Units = static_cast<TMapUnit>(R.U8());
    }
    ownAndCross(true);
  }
  if (ver <= 5) {
    d.ZoomWidth = d.ZoomHeight = 1;
    d.Units = muMeter;
  }
}

void TObjPoint::SaveDescription(TGrfWriter& W) {
  W.U8(7);
  WriteCoord(W, FDescription.Origin);
  W.F32(FDescription.Rotation);
  W.F32(FDescription.YZoom);
  W.F32(FDescription.XZoom);
  W.F32(FDescription.Skew);
  W.I32(static_cast<std::int32_t>(FParams.size()));
  for (const auto& p : FParams) W.Utf16(p);
}

void TObjPoint::LoadDescription(TGrfReader& R) {
  const std::uint8_t ver = ReadPartVersion(R);
  if (ver > 7) throw EGrfDataError("neznámá verze popisu tvaru (" + std::to_string(ver) + ")");
  TPointDescriptionRec& d = FDescription;
  d.Origin = ReadCoord(R);
  d.Rotation = R.F32();
  auto params = [&](bool Wide) {
    FParams.clear();
    const std::size_t n = R.Count(R.I32(), 4, "parametry bodu");
    for (std::size_t i = 0; i < n; ++i) FParams.push_back(Wide ? R.Utf16(R.I32()) : ReadAnsi32(R));
  };
  switch (ver) {
    case 0:
    case 1:
    case 2:
      d.XZoom = R.F32();
      d.YZoom = R.F32();
      if (ver == 1) R.U8();
      d.Skew = 0;
      break;
    case 5: params(false); break;
    default:
      d.YZoom = R.F32();
      d.XZoom = R.F32();
      d.Skew = R.F32();
      if (ver == 4 || ver == 6) params(false);
      if (ver == 7) params(true);
  }
}

void TObjPoint::SaveDescriptionXML(const Ref<IXmlNode>& ObjNode) {
  Ref<IXmlNode> desc = ObjNode->Write("description", TVariant::Null(), "grafický popis");
  if (!desc) return;
  const TPointDescriptionRec& d = FDescription;
  XmlWriteCoord(desc, "origin", d.Origin, "střed");
  desc->Write("rotation", TVariant(FloatText(d.Rotation)), "natočení", AngleToStr(afDeg, 1, true, d.Rotation));
  desc->Write("YZoom", TVariant(FloatText(d.YZoom)), "zvětšení v Y", FormatNumber(d.YZoom * 100.0, 1, false) + " %");
  desc->Write("XZoom", TVariant(FloatText(d.XZoom)), "zvětšení v Z", FormatNumber(d.XZoom * 100.0, 1, false) + " %");
  desc->Write("Skew", TVariant(FloatText(d.Skew)), "zkorení", FormatNumber(d.Skew * 100.0, 1, false) + " %");
  if (FParams.empty()) return;
  Ref<IXmlNode> ps = desc->Write("parameters", TVariant::Null(), "parametry");
  for (int i = 0; i < ParameterCount(); ++i) {
    const std::string name = GetParameterName(i);
    const std::string value = GetParameter(name);
    if (IsXmlName(name)) {
      ps->Write(name, TVariant(value));
    } else if (Ref<IXmlNode> n = ps->Write("parameter-item", TVariant(value))) {
      // A name that is no element name keeps its text in an attribute.
      n->SetAttributes("name", TVariant(name));
    }
  }
}

void TObjPoint::LoadDescriptionXML(const Ref<IXmlNode>& ObjNode) {
  Ref<IXmlNode> desc = ObjNode->Find("description", 0);
  if (!desc) return;
  TPointDescriptionRec& d = FDescription;
  d.Origin = XmlReadCoord(desc, "origin", 0, TMapCoordF{});
  d.Rotation = static_cast<float>(StrToFloatDot(desc->ReadStr("rotation", 0, "0"), 0));
  d.YZoom = static_cast<float>(StrToFloatDot(desc->ReadStr("YZoom", 0, "1"), 0));
  d.XZoom = static_cast<float>(StrToFloatDot(desc->ReadStr("XZoom", 0, "1"), 0));
  d.Skew = static_cast<float>(StrToFloatDot(desc->ReadStr("Skew", 0, "0"), 0));
  if (Ref<IXmlNode> ps = desc->Find("parameters", 0)) {
    FParams.clear();
    XmlCount(ps->ChildCount(), "parameters");
    for (int i = 0; i < ps->ChildCount(); ++i) {
      Ref<IXmlNode> c = ps->GetChildNodes(i);
      if (!c) continue;
      std::string name = c->Name();
      if (name == "parameter-item") name = VarToStr(c->GetAttributes("name"));
      FParams.push_back(name + "=" + VarToStr(c->Value()));
    }
  }
}

void TObjPoint::InfoDisplay(TStringList& L) {
  const TPointDisplayRec& d = FDisplay;
  L.Add("Index definičního souboru: " + d.DefLink);
  L.Add("Číslo definice: " + std::to_string(d.DefNumber));
  L.Add("Zvětšení šířky definice: " + FormatNumber(d.ZoomWidth * 100.0, 3, false) + " %");
  L.Add("Zvětšení výšky definice: " + FormatNumber(d.ZoomHeight * 100.0, 3, false) + " %");
  L.Add("Jednotky: " + NameOf(MapUnitNames, d.Units));
  L.Add("Vlastní atributy:");
  OwnAttribsToStrings(d.OwnAttribs, L);
}

void TObjPoint::InfoDescription(TStringList& L) {
  const TPointDescriptionRec& d = FDescription;
  L.Add("Střed: " + PointText(d.Origin));
  L.Add("Natočení: " + AngleToStr(afDeg, 1, true, d.Rotation));
  L.Add("Zvětšení v Y: " + FormatNumber(d.YZoom * 100.0, 3, false) + " %");
  L.Add("Zvětšení v X: " + FormatNumber(d.XZoom * 100.0, 3, false) + " %");
  L.Add("Zkosení: " + FormatNumber(d.Skew * 100.0, 1, false) + " %");
  if (FParams.empty()) return;
  L.Add("");
  L.Add("Parametry:");
  for (std::size_t i = 0; i < FParams.size(); ++i) L.Add(std::to_string(i + 1) + ": " + FParams[i]);
}

// ---------------------------------------------------------------------------------------------
// Geometry

double TObjPoint::InArea(const TLines& Area) { return PointInAreaEdges(FDescription.Origin, Area) ? 1.0 : 0.0; }

double TObjPoint::Overlap(const Ref<IGrfObject>& Obj) {
  if (!Obj) return 0;
  const TMapCoordF o = Obj->Origin();
  return std::fabs(o.Y - FDescription.Origin.Y) < 0.0001 && std::fabs(o.X - FDescription.Origin.X) < 0.0001 ? 1.0 : 0.0;
}

TMapRectF TObjPoint::CrossOutRect(const Ref<IMapProjection>& Projection, const TGrfDrawCfg& Cfg) {
  return LinesRect(Contour(Projection, Cfg), FDescription.Rotation);
}

void TObjPoint::Transformation(const TTransformation& Tran) {
  TGrfObject::Transformation(Tran);
  TPointDescriptionRec& d = FDescription;
  TTransformation m;
  m.Make(d.Origin, d.YZoom, d.XZoom, d.Skew, d.Rotation);
  m.Product(Tran);
  d.Origin = m.T(0, 0);
  m.Move(-d.Origin.Y, -d.Origin.X);
  const TMapCoordF zero{0, 0};
  d.Rotation = static_cast<float>(NormalizeAngle(Angle3Points(TMapCoordF{1, 0}, zero, m.T(1, 0), true)));
  m.Rotation(zero, -d.Rotation);
  const TMapCoordF p = m.T(0, 1);
  d.Skew = static_cast<float>(p.Y / p.X);
  m.Skew(zero, -d.Skew);
  d.YZoom = static_cast<float>(m.T(1, 0).Y);
  d.XZoom = static_cast<float>(m.T(0, 1).X);
}

TPileElements TObjPoint::AsPileElements() {
  Ref<IPilePoint> p = QueryInterface<IPilePoint>(CreatePileElement(pkPoint));
  if (!p) return {};
  p->SetLevel(FIdt.Level);
  p->SetOrigin(FDescription.Origin);
  p->SetRotation(FDescription.Rotation);
  p->SetDefNumber(FDisplay.DefNumber);
  p->SetYZoom(FDescription.YZoom * FDisplay.ZoomWidth);
  p->SetXZoom(FDescription.XZoom * FDisplay.ZoomHeight);
  p->SetUnits(FDisplay.Units);
  p->SetSkew(FDescription.Skew);
  return TPileElements{Ref<IPileElement>(p)};
}

}  // namespace korvi
