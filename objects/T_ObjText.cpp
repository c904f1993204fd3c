#include "objects/T_ObjText.h"

#include <QImage>
#include <cmath>

#include "base/R_AreaQuery.h"
#include "base/R_Conv.h"
#include "base/R_CoordText.h"
#include "base/R_Geom.h"
#include "base/R_Log.h"
#include "base/R_Polyline.h"
#include "base/R_XmlCoord.h"
#include "base/T_Xml.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapCanvasGdi.h"
#include "mapview/T_MapCanvasWindow.h"
#include "objects/R_DisplayParts.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_PileElement.h"

namespace korvi {

TTextDisplay TextDisplayDefault() { return TTextDisplay{}; }

bool SameTextDisplay(const TTextDisplay& A, const TTextDisplay& B) {
  return A.FontName == B.FontName && SameMapSize(A.Height, B.Height) && A.Proportion == B.Proportion &&
         A.Skew == B.Skew && A.FontStyles == B.FontStyles && A.Justification.Both() == B.Justification.Both() &&
         SameMapSize(A.OutlineWidth, B.OutlineWidth) && A.OutlineColor == B.OutlineColor &&
         A.OutlineOpacity == B.OutlineOpacity && A.FillingColor == B.FillingColor && A.FillingOpacity == B.FillingOpacity;
}

bool ApplyTextDisplayAttr(TTextDisplay& D, TGrfAttrKind Kind, const TVariant& V) {
  const TTextDisplay def;
  switch (Kind) {
    case akFontName: D.FontName = AttrToText(V); return true;
    case akFontHeight: D.Height = TextToSize(AttrToText(V)); return true;
    case akFontProportion: D.Proportion = static_cast<float>(AttrToFloat(V, def.Proportion)); return true;
    case akFontSkew: D.Skew = static_cast<float>(AttrToFloat(V, def.Skew)); return true;
    case akFontStyles: D.FontStyles = VariantToFontStyles(V); return true;
    case akFontHorzJustification:
      D.Justification.Horz = static_cast<THorzJustification>(AttrToInt(V, D.Justification.Horz));
      return true;
    case akFontVertJustification:
      D.Justification.Vert = static_cast<TVertJustification>(AttrToInt(V, D.Justification.Vert));
      return true;
    case akLineWidth: D.OutlineWidth = TextToSize(AttrToText(V)); return true;
    case akLineColor: D.OutlineColor = static_cast<TPaletteColor>(AttrToInt(V, D.OutlineColor)); return true;
    case akLineOpacity: D.OutlineOpacity = static_cast<TOpacity>(AttrToInt(V, D.OutlineOpacity)); return true;
    case akFillingFgColor: D.FillingColor = static_cast<TPaletteColor>(AttrToInt(V, D.FillingColor)); return true;
    case akFillingFgOpacity: D.FillingOpacity = static_cast<TOpacity>(AttrToInt(V, D.FillingOpacity)); return true;
    default: return false;
  }
}

TObjText::TObjText() { Clear(); }

void TObjText::Clear() {
  TGrfObject::Clear();
  FIdt.Kind = 4;
}

void TObjText::Assign(const Ref<IMapObject>& Source) {
  TGrfObject::Assign(Source);
  Ref<IGrfText> src = AssignSource<IGrfText>(this, Source);
  if (!src) throw EIntfCastError("TObjText.Assign: zdroj není text");
  FDisplay = src->TextDisplay();
  FDescription = src->Description();
}

void TObjText::SetRotation(float Value) { FDescription.Rotation = static_cast<float>(NormalizeAngle(Value)); }

TTextDisplay TObjText::StyledDisplay(const TGrfDrawCfg& Cfg, std::string& StyleName) {
  TTextDisplay d = FDisplay;
  if (const auto attrs = StyleAttrs(Cfg, StyleName))
    for (const auto& a : *attrs) ApplyTextDisplayAttr(d, a.Kind, a.Value);
  return d;
}

TGrfAttrKinds TObjText::AttrKinds() {
  TGrfAttrKinds s = MakeAttrKinds({akStyle, akTextDescription, akTextRotation, akLineWidth, akLineColor, akLineOpacity,
                                   akFillingFgColor, akFillingFgOpacity});
  AddAttrKindRange(s, akFontName, akFontVertJustification);
  AddAttrKindRange(s, akCrossOutKind, akCrossOutLineOpacity);
  return s;
}

TVariant TObjText::GetAttributeByKind(TGrfAttrKind Kind) {
  if (Kind == akTextDescription) return TVariant(FDescription.Text);
  if (Kind == akTextRotation) return TVariant(static_cast<double>(FDescription.Rotation));
  TTextDisplay d = FDisplay;
  if (FAttributeApplyStyle) {
    std::string name;
    d = StyledDisplay(AttributeDrawCfg(), name);
  }
  switch (Kind) {
    case akFontName: return TVariant(d.FontName);
    case akFontHeight: return TVariant(SizeToText(d.Height));
    case akFontProportion: return TVariant(static_cast<double>(d.Proportion));
    case akFontSkew: return TVariant(static_cast<double>(d.Skew));
    case akFontStyles: {
      TVariant v;
      FontStylesToVariant(d.FontStyles, v);
      return v;
    }
    case akFontHorzJustification: return TVariant(static_cast<int>(d.Justification.Horz));
    case akFontVertJustification: return TVariant(static_cast<int>(d.Justification.Vert));
    case akLineWidth: return TVariant(SizeToText(d.OutlineWidth));
    case akLineColor: return TVariant(static_cast<int>(d.OutlineColor));
    case akLineOpacity: return TVariant(static_cast<int>(d.OutlineOpacity));
    case akFillingFgColor: return TVariant(static_cast<int>(d.FillingColor));
    case akFillingFgOpacity: return TVariant(static_cast<int>(d.FillingOpacity));
    default: return TGrfObject::GetAttributeByKind(Kind);
  }
}

void TObjText::SetAttributeByKind(TGrfAttrKind Kind, const TVariant& Value) {
  if (Kind == akTextDescription) {
    FDescription.Text = AttrToText(Value);
    return;
  }
  if (Kind == akTextRotation) {
    FDescription.Rotation = static_cast<float>(AttrToFloat(Value, 0));
    return;
  }
  if (ApplyTextDisplayAttr(FDisplay, Kind, Value)) return;
  TGrfObject::SetAttributeByKind(Kind, Value);
}

void TObjText::ZoomDisplayAttribs(double Zoom) {
  if (FDisplay.OutlineWidth.Units == muMeter) FDisplay.OutlineWidth.Size *= Zoom;
}

void TObjText::SetOwnAttribs(const TOwnAttribs& V) {
  TTextDisplay& d = FDisplay;
  if (d.OutlineWidth.Size == 0 && V.TextAdaptation == taNormal) {
    if (V.UseOutlineColor) d.FillingColor = V.OutlineColor;
    if (V.UseOutlineOpacity) d.FillingOpacity = V.OutlineOpacity;
    return;
  }
  if (V.UseOutlineWidth) d.OutlineWidth = V.OutlineWidth;
  if (V.UseOutlineColor) d.OutlineColor = V.OutlineColor;
  if (V.UseOutlineOpacity) d.OutlineOpacity = V.OutlineOpacity;
  if (V.UseFillingColor) d.FillingColor = V.FillingColor;
  if (V.UseFillingOpacity) d.FillingOpacity = V.FillingOpacity;
}

// ---------------------------------------------------------------------------------------------
// Stored parts

void TObjText::SaveDisplay(TGrfWriter& W) {
  const TTextDisplay& d = FDisplay;
  W.U8(5);
  W.Utf16(d.FontName);
  W.MapSize(d.Height);
  W.F32(d.Proportion);
  W.F32(d.Skew);
  W.U8(d.FontStyles);
  W.U8(d.Justification.Horz);
  W.U8(d.Justification.Vert);
  W.MapSize(d.OutlineWidth);
  W.U16(d.OutlineColor);
  W.U8(d.OutlineOpacity);
  W.U16(d.FillingColor);
  W.U8(d.FillingOpacity);
}

namespace {
TJustification ReadJustification(TGrfReader& R, bool Old) {
  TJustification j;
  std::uint8_t h = R.U8(), v = R.U8();
  if (Old) {
    // The oldest parts numbered both the other way round.
    if (h == 0) h = 2; else if (h == 2) h = 0;
    if (v <= 3) v = static_cast<std::uint8_t>(3 - v);
  }
  j.Horz = static_cast<THorzJustification>(h);
  j.Vert = static_cast<TVertJustification>(v);
  return j;
}

// The outline and body of the parts 0 to 4, with the bytes they kept for other things.
void ReadOldColours(TGrfReader& R, TTextDisplay& d) {
  d.OutlineWidth = R.MapSize();
  d.OutlineColor = R.U16();
  d.OutlineOpacity = R.U8();
  R.Skip(1 + 13);
  d.FillingColor = R.U16();
  d.FillingOpacity = R.U8();
  R.Skip(3);
}
}  // namespace

void TObjText::LoadDisplay(TGrfReader& R) {
  const std::uint8_t ver = ReadPartVersion(R);
  if (ver > 5) throw EGrfDataError("neznámá verze zobrazovacích atributů (" + std::to_string(ver) + ")");
  TTextDisplay& d = FDisplay;
  if (ver <= 1) {
    const std::string style = ReadAnsi8(R);
    SetStyle(0, style);
    if (!style.empty() && FDefinition != gdStyle) return;
  }
  switch (ver) {
    case 0:
      d.FontName = ReadAnsi8(R);
      R.Skip(1);
      d.Height = R.MapSize();
      d.Proportion = 1;
      d.Skew = 0;
      d.FontStyles = R.U8();
      d.Justification = ReadJustification(R, true);
      ReadOldColours(R, d);
      break;
    case 1:
    case 2:
      d.FontName = ReadAnsi32(R);
      d.Height = R.MapSize();
      d.FontStyles = R.U8();
      d.Justification = ReadJustification(R, false);
      ReadOldColours(R, d);
      break;
    case 3: ReadOldColours(R, d); break;
    case 4:
      d.FontName = ReadAnsi32(R);
      d.Height = R.MapSize();
      d.Proportion = R.F32();
      d.Skew = R.F32();
      d.FontStyles = R.U8();
      d.Justification = ReadJustification(R, false);
      ReadOldColours(R, d);
      break;
    default:
      d.FontName = R.Utf16(R.I32());
      d.Height = R.MapSize();
      d.Proportion = R.F32();
      d.Skew = R.F32();
      d.FontStyles = R.U8();
      d.Justification = ReadJustification(R, false);
      d.OutlineWidth = R.MapSize();
      d.OutlineColor = R.U16();
      d.OutlineOpacity = R.U8();
      d.FillingColor = R.U16();
      d.FillingOpacity = R.U8();
  }
}

void TObjText::SaveDescription(TGrfWriter& W) {
  W.U8(4);
  WriteCoord(W, FDescription.Origin);
  W.F32(FDescription.Rotation);
  W.Utf16(FDescription.Text);
}

void TObjText::LoadDescription(TGrfReader& R) {
  const std::uint8_t ver = ReadPartVersion(R);
  if (ver > 4) throw EGrfDataError("neznámá verze popisu tvaru (" + std::to_string(ver) + ")");
  TTextDescription& d = FDescription;
  if (ver == 0) {
    d.Origin.Y = R.F64();
    d.Origin.X = R.F64();
    d.Rotation = R.F32();
    d.Text = ReadAnsi8(R);
    return;
  }
  d.Origin = ReadCoord(R);
  d.Rotation = R.F32();
  d.Text = ver == 4 ? R.Utf16(R.I32()) : ReadAnsi32(R);
  if (ver == 2 || ver == 3) {
    R.Skip(1);
    FDisplay.Proportion = R.F32();
    FDisplay.Skew = R.F32();
  }
  if (ver == 3) {
    FDisplay.FontName = ReadAnsi32(R);
    FDisplay.Height = TMapSize{R.F32(), muMeter};
    FDisplay.FontStyles = R.U8();
    FDisplay.Justification = ReadJustification(R, false);
  }
}

void TObjText::SaveDescriptionXML(const Ref<IXmlNode>& ObjNode) {
  Ref<IXmlNode> desc = ObjNode->Write("description", TVariant::Null(), "grafický popis");
  if (!desc) return;
  XmlWriteCoord(desc, "origin", FDescription.Origin, "střed");
  desc->Write("rotation", TVariant(FloatText(FDescription.Rotation)), "natočení",
              AngleToStr(afDeg, 1, true, FDescription.Rotation));
  desc->WriteStr("text", FDescription.Text, "text");
}

void TObjText::LoadDescriptionXML(const Ref<IXmlNode>& ObjNode) {
  Ref<IXmlNode> desc = ObjNode->Find("description", 0);
  if (!desc) return;
  FDescription.Origin = XmlReadCoord(desc, "origin", 0, TMapCoordF{});
  FDescription.Rotation = static_cast<float>(StrToFloatDot(desc->ReadStr("rotation", 0, "0"), 0));
  FDescription.Text = desc->ReadStr("text", 0, "");
}

void TObjText::InfoDisplay(TStringList& L) {
  const TTextDisplay& d = FDisplay;
  auto sign = [](const TMapSize& S) { return S.Units <= muDynamic ? std::string(MapUnitSigns[S.Units]) : std::string(); };
  L.Add("Název písma: " + d.FontName);
  L.Add("Výška znaku: " + FloatToStrDot(d.Height.Size, 3) + " " + sign(d.Height));
  L.Add("Roztažení: " + FloatToStrDot(d.Proportion * 100.0, 1) + "%");
  L.Add("Zkosení: " + FloatToStrDot(d.Skew * 100.0, 1) + "%");
  L.Add("Styl: " + FontStylesToText(d.FontStyles));
  L.Add("Zarovnání: " + JustificationToText(d.Justification));
  L.Add("");
  L.Add("Šířka obrysu: " + FloatToStrDot(d.OutlineWidth.Size, 3) + " " + sign(d.OutlineWidth));
  L.Add("Barva obrysu: " + std::to_string(d.OutlineColor));
  L.Add("Krytí obrysu: " + OpacityText(d.OutlineOpacity));
  L.Add("Barva vzorku: " + std::to_string(d.FillingColor));
  L.Add("Krytí vzorku: " + OpacityText(d.FillingOpacity));
}

void TObjText::InfoDescription(TStringList& L) {
  L.Add("   Text: " + FDescription.Text);
  L.Add("   Střed: " + PointText(FDescription.Origin));
  L.Add("   Natočení: " + AngleToStr(afDeg, 1, true, FDescription.Rotation));
}

// ---------------------------------------------------------------------------------------------
// Geometry

double TObjText::InArea(const TLines& Area) { return PointInLines(FDescription.Origin, Area) ? 1.0 : 0.0; }

double TObjText::Overlap(const Ref<IGrfObject>& Obj) {
  if (!Obj) return 0;
  const TMapCoordF o = Obj->Origin();
  return std::fabs(o.Y - FDescription.Origin.Y) < 0.0001 && std::fabs(o.X - FDescription.Origin.X) < 0.0001 ? 1.0 : 0.0;
}

TMapRectF TObjText::CrossOutRect(const Ref<IMapProjection>& Projection, const TGrfDrawCfg& Cfg) {
  return LinesRect(Contour(Projection, Cfg), FDescription.Rotation);
}

void TObjText::Transformation(const TTransformation& Tran) {
  TGrfObject::Transformation(Tran);
  TTextDisplay& d = FDisplay;
  TTextDescription& s = FDescription;
  const double h = d.Height.Size;
  TTransformation m;
  m.Move(s.Origin);
  // The height lies along X, the width (height × proportion) along Y; Zoom's first factor scales Y.
  m.Zoom(s.Origin, h * d.Proportion, h);
  m.Skew(s.Origin, d.Skew);
  m.Rotation(s.Origin, s.Rotation);
  m.Product(Tran);
  const TMapCoordF zero{0, 0};
  s.Origin = m.T(zero);
  m.Move(-s.Origin.Y, -s.Origin.X);
  double r = NormalizeAngle(Angle3Points(TMapCoordF{1, 0}, zero, m.T(1, 0), true));
  m.Rotation(zero, -r);
  if (m.T(0, 1).X < 0) {
    r = NormalizeAngle(r + Pi);
    m.Rotation(zero, -Pi);
  }
  s.Rotation = static_cast<float>(r);
  const TMapCoordF ex = m.T(0, 1);
  const double skew = ex.X != 0 ? ex.Y / ex.X : 0;
  d.Skew = static_cast<float>(skew);
  m.Skew(zero, -skew);
  const double height = m.T(0, 1).X;
  d.Height.Size = height;
  d.Proportion = height != 0 ? static_cast<float>(m.T(1, 0).Y / height) : d.Proportion;
}

Ref<IPileElement> TObjText::AsPileElement() {
  Ref<IPileText> p = QueryInterface<IPileText>(CreatePileElement(pkText));
  if (!p) return nullptr;
  p->SetLevel(FIdt.Level);
  p->SetSpecif(FIdt.Specif);
  p->SetNumber(FIdt.Number);
  p->SetOrigin(FDescription.Origin);
  p->SetRotation(FDescription.Rotation);
  p->SetText(FDescription.Text);
  p->SetFontName(FDisplay.FontName);
  p->SetHeight(FDisplay.Height);
  p->SetProportion(FDisplay.Proportion);
  p->SetSkew(FDisplay.Skew);
  p->SetFontStyle(FDisplay.FontStyles);
  p->SetJustification(FDisplay.Justification);
  p->SetColor(FDisplay.FillingColor);
  p->SetOpacity(FDisplay.FillingOpacity);
  return Ref<IPileElement>(p);
}

void TObjText::DisplayFromTextCfg(const TTextCfg& Cfg) {
  FDisplay = TextDisplayDefault();
  FDisplay.FontName = Cfg.FontName;
  FDisplay.Height = Cfg.Height;
  FDisplay.FontStyles = Cfg.FontStyles;
  FDisplay.Justification = Cfg.Justification;
  FDisplay.FillingColor = Cfg.Color;
  FDisplay.FillingOpacity = Cfg.Opacity;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void TObjText::DrawBody(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode) {
  try {
    std::string styleName;
    const TTextDisplay d = StyledDisplay(Cfg, styleName);
    const bool styled = !styleName.empty();
    TMapSize w;
    ResolveSize(MC, Cfg, w, 3, d.OutlineWidth);
    TARGB outline = 0, body = 0;
    switch (Mode) {
      case dmNormal:
      case dmPrint:
        outline = ResolveColour(MC, Cfg, 3, styled, d.OutlineOpacity, d.OutlineColor);
        body = ResolveColour(MC, Cfg, 4, styled, d.FillingOpacity, d.FillingColor);
        break;
      case dmErase: outline = body = MC->BkColor(); break;
      case dmMask: outline = body = 0xFF000000u; break;
      default: outline = body = HighLight(Mode).OutlineColor; break;
    }
    MC->GetFont()->Assign(d.FontName, d.Height, d.FontStyles, d.Justification, w, outline, body);
    const float angle = ApplyRotationMode(MC, Cfg.Obj.SymbolRotation, FDescription.Rotation);
    MC->DrawString(FDescription.Origin, angle, d.Proportion, d.Skew, FDescription.Text);
    if (IMapCanvasWindow* window = MC->AsWindow())
      window->SnapPoint(CoordFToCoordI(FDescription.Origin));
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "%s: Error in Draw (Idt: %d/%d/%d/%d; text: %s)", ClassName(), static_cast<int>(FIdt.Kind),
                static_cast<int>(FIdt.Level), FIdt.Specif, FIdt.Number, e.what());
  }
}

TDynCoordFArray TObjText::BoundPolygon(const Ref<IMapProjection>& Projection, const TGrfDrawCfg& Cfg) {
  QImage img(10, 10, QImage::Format_ARGB32_Premultiplied);
  img.fill(0);
  Ref<TMapCanvasGdi> mc = MakeRef<TMapCanvasGdi>(img);
  if (Projection) mc->Projection()->SetProjection(Projection);
  std::string styleName;
  const TTextDisplay d = StyledDisplay(Cfg, styleName);
  mc->GetFont()->Assign(d.FontName, d.Height, d.FontStyles, d.Justification, TMapSize{0, muMeter}, 0xFF000000u,
                        0xFF000000u);
  return CloseContour(mc->StringBoundPolygon(FDescription.Origin, FDescription.Rotation, d.Proportion, d.Skew,
                                             FDescription.Text));
}

TMapCoordF TObjText::OriginForJustification(TJustification J, const Ref<IMapProjection>& Projection,
                                            const TGrfDrawCfg& Cfg) {
  const TDynCoordFArray p1 = BoundPolygon(Projection, Cfg);
  const TJustification keep = FDisplay.Justification;
  FDisplay.Justification = J;
  const TDynCoordFArray p2 = BoundPolygon(Projection, Cfg);
  FDisplay.Justification = keep;
  if (p1.empty() || p2.empty()) return FDescription.Origin;
  return TMapCoordF{FDescription.Origin.Y - p2[0].Y + p1[0].Y, FDescription.Origin.X - p2[0].X + p1[0].X};
}

void TObjText::DrawSample(IMapCanvas* MC) {
  Ref<IMapProjection> pr = MC->Projection();
  Ref<TObjText> d = QueryInterface<TObjText>(Duplicate());
  if (!d) return;
  d->SetLabelDraw(false);
  d->FDescription.Origin = pr->TransformW2R(QPoint(2, pr->ClientHeight() / 2));
  d->FDescription.Rotation = 0;
  const std::string& t = d->FDescription.Text;
  const std::size_t cut = t.find_first_of("\r\n");
  if (cut != std::string::npos) d->FDescription.Text = t.substr(0, cut);
  d->FDisplay.Height = TMapSize{pr->ViewHeight(), muMeter};
  d->FDisplay.Justification = TJustification{jhLeft, jvCenter};
  d->Draw(MC, dmNormal);
}

}  // namespace korvi
