#include "objects/T_ObjArc.h"

#include <cmath>
#include <numbers>

#include "base/R_AreaQuery.h"
#include "base/R_Conv.h"
#include "base/R_CoordText.h"
#include "base/R_Curves.h"
#include "base/R_Geom.h"
#include "base/R_Log.h"
#include "base/R_Polyline.h"
#include "base/R_XmlCoord.h"
#include "base/T_Xml.h"
#include "objects/R_DisplayParts.h"
#include "objects/R_GrfAttr.h"
#include "objects/R_ObjFactory.h"
#include "objects/T_PileElement.h"

namespace korvi {

namespace arcdesc {

void SetAxisB(TArcDescription& D, double V) {
  D.AxisB = V;
  if (D.LockAxes) D.AxisA = V;
}

void SetAxisA(TArcDescription& D, double V) {
  D.AxisA = V;
  if (D.LockAxes) D.AxisB = V;
}

void SetLockAxes(TArcDescription& D, bool V) {
  D.LockAxes = V;
  if (!V) return;
  D.AxisA = D.AxisB;
  D.StartAngle = NormalizeAngle(D.StartAngle + D.Rotation);
  D.EndAngle = NormalizeAngle(D.EndAngle + D.Rotation);
  D.Rotation = 0;
}

double Focus(const TArcDescription& D) { return std::sqrt(std::fabs(D.AxisB * D.AxisB - D.AxisA * D.AxisA)); }

TMapCoordF Point(const TArcDescription& D, double RelAngle) {
  return EllipsePoint(D.Origin, D.AxisB, D.AxisA, D.Rotation, RelAngle);
}

TMapCoordF F1(const TArcDescription& D) {
  const TMapCoordF p = Point(D, D.AxisA >= D.AxisB ? 0.0 : Pi / 2);
  return CoordAlongSegment(D.Origin, p, Focus(D), 0);
}

TMapCoordF F2(const TArcDescription& D) {
  const TMapCoordF p = Point(D, D.AxisA >= D.AxisB ? 0.0 : Pi / 2);
  return CoordAlongSegment(D.Origin, p, -Focus(D), 0);
}

void Circle3Points(TArcDescription& D, const TMapCoordF& A, const TMapCoordF& B, const TMapCoordF& C) {
  auto bisector = [&](const TMapCoordF& P, const TMapCoordF& Q) {
    double d = CoordDistance(P, Q);
    if (d < 0.0001) d = 0;
    return TAbscissa{InterpolateCoord(P, Q, 0.5), CoordAlongSegment(P, Q, d / 2, d / 2)};
  };
  // Three points on one straight line have no circle: refused rather than a circle at the
  // grid's origin.
  const double cross = (B.X - A.X) * (C.Y - A.Y) - (B.Y - A.Y) * (C.X - A.X);
  if (std::fabs(cross) < 1e-9 * std::max(1.0, CoordDistance(A, B) * CoordDistance(A, C)))
    throw Exception("Kružnici nelze vést třemi body na jedné přímce");
  const TMapCoordF o = LinesIntersection(bisector(A, B), bisector(A, C));
  D.Origin = o;
  SetLockAxes(D, true);
  double r = CoordDistance(o, A);
  if (r < 0.0001) r = 0;
  SetAxisB(D, r);
}

TDynCoordFArray ArcPoints(const TArcDescription& D, double PixelSize) {
  return ArcCoords(D.Origin, D.AxisB, D.AxisA, D.Rotation, D.StartAngle, D.EndAngle, PixelSize, D.Density);
}

TDynCoordFArray EllipsePoints(const TArcDescription& D, double PixelSize) {
  TDynCoordFArray r = ArcPoints(D, PixelSize);
  if (r.size() >= 3 && (std::fabs(r.front().Y - r.back().Y) >= 0.0001 || std::fabs(r.front().X - r.back().X) >= 0.0001))
    r.push_back(r.front());
  return r;
}

TMapRectF Rect(const TArcDescription& D, float Angle, const TDynCoordFArray& Points) {
  if (std::fabs(D.StartAngle - D.EndAngle) < 0.0001 && std::fabs(D.AxisB - D.AxisA) < 0.0001)
    return TMapRectF{TMapCoordF{D.Origin.Y - D.AxisB, D.Origin.X - D.AxisA},
                     TMapCoordF{D.Origin.Y + D.AxisB, D.Origin.X + D.AxisA}, Angle};
  TMapRectF r{TMapCoordF{}, TMapCoordF{}, Angle};
  for (const auto& p : Points) r = MapRectIncludePoint(r, p);
  return r;
}

void Save(TGrfWriter& W, const TArcDescription& D, const std::string& ObjectName) {
  if (D.Density < 0 || D.Density > 0xFFFF)
    throw EGrfDataError(ObjectName + ": hustotu " + std::to_string(D.Density) + " nelze uložit");
  W.U8(1);
  W.CoordI(CoordToStored(D.Origin));
  W.U32(MetresToStored(D.AxisB));
  W.U32(MetresToStored(D.AxisA));
  W.F64(D.Rotation);
  W.F64(D.StartAngle);
  W.F64(D.EndAngle);
  W.U8(D.LockAxes ? 1 : 0);
  W.U16(static_cast<std::uint16_t>(D.Density));
}

void Load(TGrfReader& R, std::uint8_t Version, TArcDescription& D, const std::function<TMapCoordF()>& ReadCoord) {
  if (Version > 1) throw EGrfDataError("neznámá verze popisu tvaru (" + std::to_string(Version) + ")");
  D.Origin = ReadCoord();
  if (Version == 1) {
    D.AxisB = R.U32() / 1000.0;
    D.AxisA = R.U32() / 1000.0;
    D.Rotation = R.F64();
    D.StartAngle = R.F64();
    D.EndAngle = R.F64();
    D.LockAxes = R.U8() != 0;
    D.Density = R.U16();
  } else {
    D.AxisB = R.F32();
    D.AxisA = R.F32();
    D.Rotation = R.F32();
    D.StartAngle = R.F32();
    D.EndAngle = R.F32();
    D.LockAxes = R.U8() != 0;
    R.U8();
  }
}

void SaveXML(const Ref<IXmlNode>& ObjNode, const TArcDescription& D) {
  Ref<IXmlNode> desc = ObjNode->Write("description", TVariant::Null(), "grafický popis");
  if (!desc) return;
  auto angle = [](double A) { return AngleToStr(afDeg, 1, true, A); };
  XmlWriteCoord(desc, "origin", D.Origin, "střed");
  desc->Write("axis-b", TVariant(FloatText(D.AxisB)), "poloosa B");
  desc->Write("axis-a", TVariant(FloatText(D.AxisA)), "poloosa A");
  desc->Write("rotation", TVariant(FloatText(D.Rotation)), "natočení", angle(D.Rotation));
  desc->Write("start-angle", TVariant(FloatText(D.StartAngle)), "počáteční úhel", angle(D.StartAngle));
  desc->Write("end-angle", TVariant(FloatText(D.EndAngle)), "koncový úhel", angle(D.EndAngle));
  desc->WriteBoolean("lock-axes", D.LockAxes, "zámek os");
  desc->WriteInteger("density", D.Density, "hustota");
}

void LoadXML(const Ref<IXmlNode>& ObjNode, TArcDescription& D) {
  Ref<IXmlNode> desc = ObjNode->Find("description", 0);
  if (!desc) return;
  const TArcDescription def;
  D.Origin = XmlReadCoord(desc, "origin", 0, def.Origin);
  D.AxisB = desc->ReadFloat("axis-b", 0, def.AxisB);
  D.AxisA = desc->ReadFloat("axis-a", 0, def.AxisA);
  D.Rotation = desc->ReadFloat("rotation", 0, def.Rotation);
  D.StartAngle = desc->ReadFloat("start-angle", 0, def.StartAngle);
  D.EndAngle = desc->ReadFloat("end-angle", 0, def.EndAngle);
  D.LockAxes = desc->ReadBoolean("lock-axes", 0, def.LockAxes);
  D.Density = static_cast<std::int32_t>(desc->ReadInteger("density", 0, def.Density));
}

TVariant Attr(const TArcDescription& D, TGrfAttrKind Kind) {
  switch (Kind) {
    case akArcAxisB: return TVariant(D.AxisB);
    case akArcAxisA: return TVariant(D.AxisA);
    case akArcRotation: return TVariant(D.Rotation);
    case akArcStartAngle: return TVariant(D.StartAngle);
    default: return TVariant(D.EndAngle);
  }
}

bool ApplyAttr(TArcDescription& D, TGrfAttrKind Kind, const TVariant& V) {
  switch (Kind) {
    case akArcAxisB: D.AxisB = AttrToFloat(V, D.AxisB); return true;
    case akArcAxisA: D.AxisA = AttrToFloat(V, D.AxisA); return true;
    case akArcRotation: D.Rotation = AttrToFloat(V, D.Rotation); return true;
    case akArcStartAngle: D.StartAngle = AttrToFloat(V, D.StartAngle); return true;
    case akArcEndAngle: D.EndAngle = AttrToFloat(V, D.EndAngle); return true;
    default: return false;
  }
}

TEllipseGeometry ToCore(const TArcDescription& D) {
  TEllipseGeometry g;
  g.Origin = D.Origin;
  g.LockAxes = D.LockAxes;
  g.AxisB = D.AxisB;
  g.AxisA = D.AxisA;
  g.Rotation = D.Rotation;
  g.StartAngle = D.StartAngle;
  g.EndAngle = D.EndAngle;
  g.Density = D.Density;
  return g;
}

TArcDescription FromCore(const TEllipseGeometry& G) {
  TArcDescription d;
  d.Origin = G.Origin;
  d.LockAxes = G.LockAxes;
  d.AxisB = G.AxisB;
  d.AxisA = G.AxisA;
  d.Rotation = G.Rotation;
  d.StartAngle = G.StartAngle;
  d.EndAngle = G.EndAngle;
  d.Density = G.Density;
  return d;
}

}  // namespace arcdesc

// ---------------------------------------------------------------------------------------------
// tObjArc

tObjArc::tObjArc() { Clear(); }

void tObjArc::Clear() {
  TGrfObject::Clear();
  FIdt.Kind = 9;
}

void tObjArc::Assign(const Ref<IMapObject>& Source) {
  TObjLineDisplay::Assign(Source);
  Ref<IGrfArc> src = AssignSource<IGrfArc>(this, Source);
  if (!src) throw EIntfCastError("tObjArc.Assign: zdroj není oblouk");
  FDescription = src->Description();
}

void tObjArc::SetRotation(double Value) { FDescription.Rotation = NormalizeAngle(Value); }
void tObjArc::SetStartAngle(double Value) { FDescription.StartAngle = NormalizeAngle(Value); }
void tObjArc::SetEndAngle(double Value) { FDescription.EndAngle = NormalizeAngle(Value); }

TDynCoordFArray tObjArc::Coords(const Ref<IMapProjection>& Projection) {
  return arcdesc::ArcPoints(FDescription, Projection ? Projection->OnePixelSize() : 0);
}

Ref<IObjLine> tObjArc::AsLine() {
  Ref<TObjLine> l(new TObjLine());
  l->SetLayerType(FLayerType);
  l->SetTable(FTable);
  l->SetDisplayRec(FDisplay);
  l->SetElements(TLines{Coords()});
  return Ref<IObjLine>(l);
}

Ref<IObjLine> tObjArc::AsLine(const Ref<IMapProjection>& Projection) {
  Ref<IObjLine> l = AsLine();
  l->SetElements(TLines{Coords(Projection)});
  return l;
}

TGrfAttrKinds tObjArc::AttrKinds() { return AttrKindsOfKind(9); }

TVariant tObjArc::GetAttributeByKind(TGrfAttrKind Kind) {
  if (Kind >= akArcAxisB && Kind <= akArcEndAngle) return arcdesc::Attr(FDescription, Kind);
  return TObjLineDisplay::GetAttributeByKind(Kind);
}

void tObjArc::SetAttributeByKind(TGrfAttrKind Kind, const TVariant& Value) {
  if (arcdesc::ApplyAttr(FDescription, Kind, Value)) return;
  TObjLineDisplay::SetAttributeByKind(Kind, Value);
}

void tObjArc::SaveDescription(TGrfWriter& W) { arcdesc::Save(W, FDescription, ClassName() + " " + GrfIdtText(FIdt)); }

void tObjArc::LoadDescription(TGrfReader& R) {
  const std::uint8_t ver = ReadPartVersion(R);
  arcdesc::Load(R, ver, FDescription, [&] { return ReadCoord(R); });
}

void tObjArc::SaveDescriptionXML(const Ref<IXmlNode>& ObjNode) { arcdesc::SaveXML(ObjNode, FDescription); }
void tObjArc::LoadDescriptionXML(const Ref<IXmlNode>& ObjNode) { arcdesc::LoadXML(ObjNode, FDescription); }

void tObjArc::InfoDescription(TStringList& L) {
  const TArcDescription& d = FDescription;
  auto angle = [](double A) { return AngleToStr(afDeg, 1, true, A); };
  L.Add("Délka: " + FormatNumber(LineLength(), 3, false) + " m");
  L.Add("Střed: " + PointText(d.Origin));
  L.Add("Poloosa B: " + FormatNumber(d.AxisB, 3, false) + " m");
  L.Add("Poloosa A: " + FormatNumber(d.AxisA, 3, false) + " m");
  L.Add("Natočení: " + angle(d.Rotation));
  L.Add("Počáteční úhel: " + angle(d.StartAngle));
  L.Add("Koncový úhel: " + angle(d.EndAngle));
  L.Add(d.LockAxes ? "Zámek os: ano (kružnice)" : "Zámek os: ne (elipsa)");
  L.Add("Hustota: " + (d.Density ? std::to_string(d.Density) + " vrcholů/360°" : std::string("automaticky")));
}

double tObjArc::LineLength() { return LinesLength(BasicContour()); }

double tObjArc::AreaSize() {
  const TArcDescription& d = FDescription;
  if (std::fabs(NormalizeAngle(d.StartAngle) - NormalizeAngle(d.EndAngle)) >= 0.0001) return 0;
  return std::numbers::pi * std::fabs(d.AxisA) * std::fabs(d.AxisB);
}

double tObjArc::InArea(const TLines& Area) {
  const TLines c = BasicContour();
  const double l = LinesLength(c);
  if (l <= 0.0001) return 0;
  return LinesLength(LinesAreaCrossing(c, Area, iloIntersection)) / l;
}

double tObjArc::Overlap(const Ref<IGrfObject>& Obj) {
  Ref<IGrfArc> other = QueryInterface<IGrfArc>(Obj);
  if (!other) throw EIntfCastError("tObjArc.Overlap: objekt není oblouk");
  const TArcDescription o = other->Description();
  const TArcDescription& d = FDescription;
  if (std::fabs(o.Origin.Y - d.Origin.Y) > 0.0001 || std::fabs(o.Origin.X - d.Origin.X) > 0.0001 ||
      std::fabs(o.AxisB - d.AxisB) > 0.0001 || std::fabs(o.AxisA - d.AxisA) > 0.0001)
    return 0;
  const TDynCoordFArray mine = Coords();
  const double l = PolylineLength(mine);
  if (l < 0.0001) return 0;
  const TDynCoordFArray theirs = other->Coords();
  double sum = 0;
  for (std::size_t i = 0; i + 1 < mine.size(); ++i) {
    const double s = CoordDistance(mine[i], mine[i + 1]);
    if (s >= 0.0001 && DistanceToPolyline(mine[i], theirs) < 0.01) sum += s;
  }
  return sum / l;
}

TMapRectF tObjArc::CrossOutRect(const Ref<IMapProjection>& Projection, const TGrfDrawCfg& Cfg) {
  return LinesRect(Contour(Projection, Cfg), static_cast<float>(FDescription.Rotation));
}

void tObjArc::Transformation(const TTransformation& Tran) {
  TGrfObject::Transformation(Tran);
  try {
    TArcDescription& d = FDescription;
    TransformEllipse(d.Origin, d.AxisB, d.AxisA, d.Rotation, d.StartAngle, d.EndAngle, Tran);
    d.LockAxes = d.AxisA == d.AxisB;
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "%s: Error in transformation (Idt: %s; text: %s)", ClassName(), GrfIdtText(FIdt), e.what());
  }
}

TPileElements tObjArc::AsPileElements() {
  Ref<IPileArc> a = QueryInterface<IPileArc>(CreatePileElement(pkArc));
  if (!a) return {};
  const TArcDescription& d = FDescription;
  a->SetLevel(FIdt.Level);
  a->SetOrigin(d.Origin);
  a->SetAxisB(d.AxisB);
  a->SetAxisA(d.AxisA);
  a->SetRotation(d.Rotation);
  a->SetStartAngle(d.StartAngle);
  a->SetEndAngle(d.EndAngle);
  a->SetDashStyle(FDisplay.LineDashStyle);
  a->SetWidth(FDisplay.LineWidth);
  a->SetColor(FDisplay.LineColor);
  a->SetOpacity(FDisplay.LineOpacity);
  return TPileElements{Ref<IPileElement>(a)};
}

// ---------------------------------------------------------------------------------------------
// Drawing

namespace {
bool IsHighlight(TDrawMode Mode) { return Mode == dmIdent || Mode == dmLocated || Mode == dmSelect; }
void SolidPen(IMCPen* Pen, const TMapSize& Width, TARGB Color) {
  Pen->Assign(dsSolid, Width, Color, lcNone, lcwStandard, lchStandard, lcsCenter, lcNone, lcwStandard, lchStandard,
              lcsCenter, dcFlat);
}
}  // namespace

void tObjArc::DrawBody(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode) {
  try {
    const TArcDescription& g = FDescription;
    auto arc = [&] { MC->DrawArc(g.Origin, g.AxisB, g.AxisA, g.Rotation, g.StartAngle, g.EndAngle, g.Density); };
    std::string styleName;
    const TLineDisplayRec disp = StyledDisplay(Cfg, styleName);
    const bool styled = !styleName.empty();
    LLineWidth = TMapSize{0, muMeter};
    IMCPen* pen = MC->GetPen();
    if (disp.LineMode == dmStandard) {
      LLineWidth = disp.LineWidth;
      TMapSize width;
      ResolveSize(MC, Cfg, width, 1, disp.LineWidth);
      pen->Assign(disp.LineDashStyle, width, ResolveColour(MC, Cfg, 0, styled, disp.LineOpacity, disp.LineColor), lcNone,
                  lcwStandard, lchStandard, lcsCenter, lcNone, lcwStandard, lchStandard, lcsCenter, disp.LineDashCap);
      if (Mode == dmErase) pen->SetColor(MC->BkColor());
      if (IsHighlight(Mode)) pen->SetColor(HighLight(Mode).FillingColor);
      arc();
      if (IsHighlight(Mode)) {
        ModePen(pen, Mode);
        arc();
      }
    } else if (disp.LineMode == dmCustom) {
      if (FDefinition == gdLineDef || FDefinition == gdHatchDef) {
        WriteLog(mtErr, "Uživatelská čára nesmí být použita v definici!");
        return;
      }
      TJivFullName table;
      Ref<IObjLineDef> def = LineDef(Cfg, styleName, disp, table);
      Ref<IMapProjection> pr = MC->Projection();
      if (def) {
        const double zoom = Cfg.Obj.LineZoom;
        LLineWidth = TMapSize{def->Width() * disp.CustomZoomWidth * zoom, disp.CustomUnit};
        TGrfDrawCfg dc;
        DefDrawCfg(Cfg, disp.CustomOwnAttribs, dc, table, styled);
        const TLines line{Coords(pr)};
        DrawUserLine(MC, dc, Mode, FLayerType, def, line, pr->MapSize(disp.CustomZoomWidth * zoom, disp.CustomUnit),
                     pr->MapSize(disp.CustomZoomLength * zoom, disp.CustomUnit), disp.CustomLayout, false,
                     disp.CustomOwnAttribs);
        SolidPen(pen, TMapSize{3, muPoint}, 0x00FFFFFFu);
        MC->DrawLine(line[0]);
      } else {
        LLineWidth = TMapSize{3, muPoint};
        SolidPen(pen, TMapSize{3, muPoint}, MC->ErrorColor());
        if (IsHighlight(Mode)) ModePen(pen, Mode);
        if (Mode == dmErase) pen->SetColor(MC->BkColor());
        arc();
      }
    }
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "%s: Error in Draw (Idt: %d/%d/%d/%d; text: %s)", ClassName(), static_cast<int>(FIdt.Kind),
                static_cast<int>(FIdt.Level), FIdt.Specif, FIdt.Number, e.what());
  }
}

void tObjArc::DrawCrossOut(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode) {
  TCrossOut c = FCrossOut;
  std::string styleName;
  StyleApplyCrossOut(Cfg, styleName, c);
  if (c.Kind == ckNone) return;
  Ref<IMapProjection> pr = MC->Projection();
  const double width =
      std::max({pr->MapSize(LLineWidth), 5 * pr->MapSize(c.LineWidth), 10 * pr->OnePixelSize()});
  if (!(width > 0)) return;
  TMapSize w;
  ResolveSize(MC, Cfg, w, 1, c.LineWidth);
  IMCPen* pen = MC->GetPen();
  switch (Mode) {
    case dmNormal:
    case dmPrint:
    case dmMask: SolidPen(pen, w, ResolveColour(MC, Cfg, 0, !styleName.empty(), c.LineOpacity, c.LineColor)); break;
    case dmErase: SolidPen(pen, w, MC->BkColor()); break;
    default: ModePen(pen, Mode); break;
  }
  TLines lines{Coords(pr)};
  if (MC->IsRasterCanvas() && (FDefinition == gdObject || FDefinition == gdGroup || FDefinition == gdLineDef))
    lines = ClipLinesToRect(lines, DrawLimitRect(MC));
  for (const auto& e : lines)
    CrossOutMarks(e, [&](const TMapCoordF& P, float Angle) {
      const double h = 0.7 * width;
      const TMapRectF sq{TMapCoordF{P.Y - h, P.X - h}, TMapCoordF{P.Y + h, P.X + h}, 0};
      DrawCrossOutMark(MC, c.Kind, c.LineWidth, MapRectRotate(sq, P, Angle));
    }, 2.5 * width);
}

void tObjArc::DrawSample(IMapCanvas* MC) {
  Ref<IMapProjection> pr = MC->Projection();
  Ref<tObjArc> d = QueryInterface<tObjArc>(Duplicate());
  if (!d) return;
  d->SetLabelDraw(false);
  d->FDescription.Origin = MapRectCentre(pr->BoundingRect());
  d->FDescription.Rotation = 0;
  d->SetAxisB(pr->ViewWidth() / 2 - 4 * pr->OnePixelSize());
  d->SetAxisA(pr->ViewHeight() / 2 - 2 * pr->OnePixelSize());
  d->Draw(MC, dmNormal);
}

}  // namespace korvi
