#include "objects/T_ObjDimension.h"

#include <cmath>

#include "base/R_AreaQuery.h"
#include "base/R_Conv.h"
#include "base/R_CoordText.h"
#include "base/R_Geom.h"
#include "base/R_Log.h"
#include "base/R_Polyline.h"
#include "base/R_XmlCoord.h"
#include "objects/R_GrfAttr.h"
#include "rtl/SysUtils.h"

namespace korvi {

const std::array<std::string_view, DashStyleCount> DashStyleNames = {
    "plná",           "silně čárkovaná",       "čárkovaná",          "jemně čárkovaná",
    "nejjemněji čárkovaná", "silně tečkovaná", "tečkovaná",          "jemně tečkovaná",
    "nejjemněji tečkovaná", "silná čerchovaná", "čerchovaná",        "jemná čerchovaná",
    "nejjemnější čerchovaná", "silná dvojitě čerchovaná", "dvojitě čerchovaná",
    "jemná dvojitě čerchovaná", "nejjemnější dvojitě čerchovaná"};

namespace {
bool SameSize(const TMapSize& A, const TMapSize& B) { return A.Size == B.Size && A.Units == B.Units; }

std::string DashName(TMCDashStyle S) { return S < DashStyleCount ? std::string(DashStyleNames[S]) : std::string(); }

[[noreturn]] void DimVersionError(const char* Text, int Version) {
  throw EGrfDataError(std::string(Text) + std::to_string(Version) + ")");
}

// A size in map metres: through the projection when there is one; without one a size in
// metres counts as it stands and any other unit as 0.
double SizeMetres(const TMapSize& S, IMapProjection* Projection) {
  if (Projection) return Projection->MapSize(S);
  return S.Units == muMeter ? S.Size : 0.0;
}

double Sign(double V) { return V < 0 ? -1.0 : 1.0; }
}  // namespace

bool SameDimensionDisplay(const TDimensionDisplay& A, const TDimensionDisplay& B) {
  return A.Units == B.Units && A.DecimalPlaces == B.DecimalPlaces && SameSize(A.TextSpace, B.TextSpace) &&
         A.FontName == B.FontName && SameSize(A.FontHeight, B.FontHeight) && A.FontStyles == B.FontStyles &&
         A.FontColor == B.FontColor && A.FontOpacity == B.FontOpacity && SameSize(A.LeaderRip, B.LeaderRip) &&
         SameSize(A.LeaderLap, B.LeaderLap) && A.LeaderDashStyle == B.LeaderDashStyle &&
         SameSize(A.LeaderWidth, B.LeaderWidth) && A.LeaderColor == B.LeaderColor &&
         A.LeaderOpacity == B.LeaderOpacity && A.ArrowStyle == B.ArrowStyle &&
         SameSize(A.ArrowSize, B.ArrowSize) && A.ArrowDashStyle == B.ArrowDashStyle &&
         SameSize(A.ArrowWidth, B.ArrowWidth) && A.ArrowColor == B.ArrowColor && A.ArrowOpacity == B.ArrowOpacity;
}

TObjDimension::TObjDimension() { Clear(); }

void TObjDimension::Clear() {
  TGrfObject::Clear();
  FIdt.Kind = 6;
}

void TObjDimension::Assign(const Ref<IMapObject>& Source) {
  TGrfObject::Assign(Source);
  Ref<IObjDimension> src = AssignSource<IObjDimension>(this, Source);
  if (!src) throw Exception("TObjDimension.Assign: zdroj není kóta");
  FDisplay = src->Display();
  FDescription.PointA = src->PointA();
  FDescription.PointB = src->PointB();
  FDescription.PointC = src->PointC();
  FDescription.LeaderDistance = src->LeaderDistance();
  FDescription.Skew = src->Skew();
  FDescription.Text = src->Text();
  FDescription.TextPlacement = src->TextPlacement();
}

bool TObjDimension::ExistDisplay() { return !SameDimensionDisplay(FDisplay, TDimensionDisplay{}); }

bool TObjDimension::ExistDescription() {
  const TDimensionDescription def;
  return FDescription.PointA.NotNull() || FDescription.PointB.NotNull() ||
         FDescription.LeaderDistance != def.LeaderDistance || FDescription.Skew != def.Skew ||
         FDescription.Text != def.Text || FDescription.TextPlacement != def.TextPlacement;
}

// ---------------------------------------------------------------------------------------------
// Frame and text

TMapCoordF TObjDimension::ProjectedPointB() {
  const auto& d = FDescription;
  if (d.Skew && d.PointC.NotNull() && d.PointC != d.PointA) return ProjectPointOnLine(d.PointB, d.PointA, d.PointC);
  return d.PointB;
}

double TObjDimension::Distance() {
  const TMapCoordF b = ProjectedPointB();
  const double l = std::hypot(b.Y - FDescription.PointA.Y, b.X - FDescription.PointA.X);
  return l < 0.0001 ? 0.0 : l;
}

bool TObjDimension::Solution() {
  return FDescription.PointA.NotNull() && FDescription.PointB.NotNull() && FDescription.PointA != FDescription.PointB;
}

namespace {
// The frame of a dimension: P(s, t) = A + s·u + t·n.
struct TFrame {
  TMapCoordF A, U, N;
  double Dist = 0;
  TMapCoordF P(double S, double T) const { return TMapCoordF{A.Y + S * U.Y + T * N.Y, A.X + S * U.X + T * N.X}; }
};

TFrame FrameOf(const TMapCoordF& A, const TMapCoordF& B1) {
  TFrame f;
  f.A = A;
  const double dy = B1.Y - A.Y, dx = B1.X - A.X;
  const double l = std::hypot(dy, dx);
  if (l >= 0.0001) {
    f.U = TMapCoordF{dy / l, dx / l};
    f.Dist = l;
  }
  f.N = TMapCoordF{-f.U.X, f.U.Y};
  return f;
}
}  // namespace

TMapCoordF TObjDimension::LineStart() {
  const TFrame f = FrameOf(FDescription.PointA, ProjectedPointB());
  return f.P(0, FDescription.LeaderDistance);
}

TMapCoordF TObjDimension::LineEnd() {
  const TFrame f = FrameOf(FDescription.PointA, ProjectedPointB());
  return f.P(f.Dist, FDescription.LeaderDistance);
}

std::string TObjDimension::FinalText() {
  std::string s;
  const std::size_t u = FDisplay.Units < DimensionUnitNames.size() ? FDisplay.Units : duM;
  for (char c : FDescription.Text) {
    if (c == '#')
      s += FloatToStrF(Distance() / DimensionUnitFactors[u], TFloatFormat::ffFixed, 18, FDisplay.DecimalPlaces);
    else if (c == '$')
      s += DimensionUnitNames[u];
    else
      s += c;
  }
  return s;
}

TDimensionPoints TObjDimension::CalcPoints(const TDimensionDisplay& D, IMapProjection* Projection) {
  TDimensionPoints r;
  if (!Solution()) return r;
  const double rip = SizeMetres(D.LeaderRip, Projection);
  const double lap = SizeMetres(D.LeaderLap, Projection);
  const double space = SizeMetres(D.TextSpace, Projection);
  const double a = SizeMetres(D.ArrowSize, Projection);
  const TMapCoordF b1 = ProjectedPointB();
  const TFrame f = FrameOf(FDescription.PointA, b1);
  const double ld = FDescription.LeaderDistance;
  const double dist = f.Dist;
  {
    const double s = Sign(ld);
    const double v = std::max(lap, std::fabs(ld) - rip);
    r.LeaderA = TAbscissa{f.P(0, ld - s * v), f.P(0, ld + s * lap)};
  }
  {
    const double t = -SignedDistanceToLine(FDescription.PointB, f.P(0, ld), f.P(dist, ld));
    const double s = Sign(t);
    const double v = std::max(lap, std::fabs(t) - rip);
    r.LeaderB = TAbscissa{f.P(dist, ld - s * v), f.P(dist, ld + s * lap)};
  }
  r.LeaderC = TAbscissa{f.P(-lap, ld), f.P(dist + lap, ld)};
  r.ArrowA.P2 = f.P(0, ld);
  r.ArrowB.P2 = f.P(dist, ld);
  const auto pl = FDescription.TextPlacement;
  if (D.ArrowStyle == dasInner) {
    const bool centre = pl == dpCenterUp || pl == dpCenterDown;
    const double k = centre ? 2 * a : -2 * a;
    r.ArrowA.P1 = f.P(k, ld - a / 2);
    r.ArrowA.P3 = f.P(k, ld + a / 2);
    r.ArrowB.P1 = f.P(dist - k, ld - a / 2);
    r.ArrowB.P3 = f.P(dist - k, ld + a / 2);
  } else {
    r.ArrowA.P1 = f.P(-a, ld - a);
    r.ArrowA.P3 = f.P(a, ld + a);
    r.ArrowB.P1 = f.P(dist - a, ld - a);
    r.ArrowB.P3 = f.P(dist + a, ld + a);
  }
  const double dy = FDescription.PointA.Y - b1.Y, dx = FDescription.PointA.X - b1.X;
  const double dir = (std::fabs(dy) < 1e-12 && std::fabs(dx) < 1e-12) ? 0.0 : NormalizeAngle(std::atan2(dy, dx));
  r.TextRotation = NormalizeAngle(dir - Pi / 2);
  const double o = D.ArrowStyle == dasInner ? 2 * a : a;
  switch (pl) {
    case dpLeftUp:
      r.TextOrigin = f.P(-space - o, ld + space);
      r.TextJustification = TJustification{jhRight, jvBottom};
      break;
    case dpRightUp:
      r.TextOrigin = f.P(dist + space + o, ld + space);
      r.TextJustification = TJustification{jhLeft, jvBottom};
      break;
    case dpLeftDown:
      r.TextOrigin = f.P(-space - o, ld - space);
      r.TextJustification = TJustification{jhRight, jvTop};
      break;
    case dpCenterDown:
      r.TextOrigin = f.P(dist / 2, ld - space);
      r.TextJustification = TJustification{jhCenter, jvTop};
      break;
    case dpRightDown:
      r.TextOrigin = f.P(dist + space + o, ld - space);
      r.TextJustification = TJustification{jhLeft, jvTop};
      break;
    case dpCenterUp:
    default:
      r.TextOrigin = f.P(dist / 2, ld + space);
      r.TextJustification = TJustification{jhCenter, jvBottom};
      break;
  }
  return r;
}

TDimensionDisplay TObjDimension::StyledDisplay(const TGrfDrawCfg& Cfg, bool& Styled) {
  TDimensionDisplay d = FDisplay;
  std::string name;
  const auto attrs = StyleAttrs(Cfg, name);
  Styled = !name.empty();
  if (attrs)
    for (const auto& a : *attrs) ApplyDisplayAttr(d, a.Kind, a.Value);
  return d;
}

TDimensionPoints TObjDimension::DimToPoints(const TGrfDrawCfg& Cfg, const Ref<IMapProjection>& Projection) {
  bool styled = false;
  return CalcPoints(StyledDisplay(Cfg, styled), Projection.get());
}

void TObjDimension::SwapPoints() {
  if (!Solution()) return;
  auto& d = FDescription;
  const TMapCoordF m{(d.PointA.Y + d.PointB.Y) / 2, (d.PointA.X + d.PointB.X) / 2};
  const TMapCoordF end = LineEnd();
  std::swap(d.PointA, d.PointB);
  if (d.PointC.NotNull()) {
    TTransformation t;
    t.Rotation(m, Pi);
    d.PointC = t.T(d.PointC);
  }
  d.LeaderDistance = static_cast<float>(SignedDistanceToLine(end, d.PointA, ProjectedPointB()));
}

// ---------------------------------------------------------------------------------------------
// Drawing

void TObjDimension::DrawBody(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode) {
  try {
    IMCPen* pen = MC->GetPen();
    pen->Assign(dsSolid, TMapSize{1, muPoint}, 0x00FFFFFFu, lcNone, lcwStandard, lchStandard, lcsCenter, lcNone,
                lcwStandard, lchStandard, lcsCenter, dcFlat);
    MC->DrawLine(FDescription.PointA, FDescription.PointA);
    MC->DrawLine(FDescription.PointB, FDescription.PointB);
    bool styled = false;
    const TDimensionDisplay d = StyledDisplay(Cfg, styled);
    if (!Solution()) return;
    const TDimensionPoints p = CalcPoints(d, MC->Projection().get());
    auto setPen = [&](TMCDashStyle Dash, const TMapSize& Width, TPaletteColor Color, TOpacity Opacity) {
      TMapSize w;
      ResolveSize(MC, Cfg, w, 1, Width);
      switch (Mode) {
        case dmNormal:
        case dmPrint:
        case dmMask:
          pen->Assign(Dash, w, ResolveColour(MC, Cfg, 0, styled, Opacity, Color), lcNone, lcwStandard,
                      lchStandard, lcsCenter, lcNone, lcwStandard, lchStandard, lcsCenter, dcFlat);
          break;
        case dmErase:
          pen->Assign(Dash, w, MC->BkColor(), lcNone, lcwStandard, lchStandard, lcsCenter, lcNone, lcwStandard,
                      lchStandard, lcsCenter, dcFlat);
          break;
        default: ModePen(pen, Mode); break;
      }
    };
    setPen(d.LeaderDashStyle, d.LeaderWidth, d.LeaderColor, d.LeaderOpacity);
    MC->DrawLine(p.LeaderA.P1, p.LeaderA.P2);
    MC->DrawLine(p.LeaderB.P1, p.LeaderB.P2);
    MC->DrawLine(p.LeaderC.P1, p.LeaderC.P2);
    setPen(d.ArrowDashStyle, d.ArrowWidth, d.ArrowColor, d.ArrowOpacity);
    MC->DrawLine(p.ArrowA.P1, p.ArrowA.P2);
    MC->DrawLine(p.ArrowA.P2, p.ArrowA.P3);
    MC->DrawLine(p.ArrowB.P1, p.ArrowB.P2);
    MC->DrawLine(p.ArrowB.P2, p.ArrowB.P3);
    TMapSize outlineWidth{0, muMeter};
    TARGB outline = 0x00FFFFFFu, fill = 0;
    switch (Mode) {
      case dmNormal:
      case dmPrint: fill = ResolveColour(MC, Cfg, 0, styled, d.FontOpacity, d.FontColor); break;
      case dmErase: fill = MC->BkColor(); break;
      case dmMask: fill = 0xFF000000u; break;
      default: {
        const THighLightedCfg h = HighLight(Mode);
        outlineWidth = h.OutlineWidth;
        outline = h.OutlineColor;
        fill = h.FillingColor;
        break;
      }
    }
    MC->GetFont()->Assign(d.FontName, d.FontHeight, d.FontStyles, p.TextJustification, outlineWidth, outline, fill);
    MC->DrawString(p.TextOrigin, static_cast<float>(p.TextRotation), 1.0f, 0.0f, FinalText());
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "%s: Error in Draw (Idt: %d/%d/%d/%d; text: %s)", ClassName(), static_cast<int>(FIdt.Kind),
                static_cast<int>(FIdt.Level), FIdt.Specif, FIdt.Number, e.what());
  }
}

void TObjDimension::DrawSample(IMapCanvas* MC) {
  Ref<IObjDimension> copy = QueryInterface<IObjDimension>(Duplicate());
  if (!copy) return;
  copy->SetLabelDraw(false);
  Ref<IMapProjection> pr = MC->Projection();
  const int w = pr->ClientWidth(), h = pr->ClientHeight();
  copy->SetPointA(pr->TransformW2R(QPoint(4, h / 2)));
  copy->SetPointB(pr->TransformW2R(QPoint(w - 4, h / 2)));
  copy->SetSkew(false);
  copy->SetLeaderDistance(0);
  TDimensionDisplay d = copy->Display();
  d.LeaderLap = TMapSize{pr->ViewHeight() / 4, muMeter};
  d.ArrowSize = TMapSize{pr->ViewHeight() / 4, muMeter};
  d.TextSpace = TMapSize{0, muMeter};
  d.FontHeight = TMapSize{pr->ViewHeight() / 2.5, muMeter};
  copy->SetDisplay(d);
  copy->SetText(FinalText());
  const auto pl = FDescription.TextPlacement;
  copy->SetTextPlacement(pl == dpLeftDown || pl == dpCenterDown || pl == dpRightDown ? dpCenterDown : dpCenterUp);
  copy->Draw(MC, dmNormal);
}

// ---------------------------------------------------------------------------------------------
// Geometry

TMapRectF TObjDimension::Rect(float Angle) {
  TMapRectF r{TMapCoordF{}, TMapCoordF{}, Angle};
  r = MapRectIncludePoint(r, FDescription.PointA);
  r = MapRectIncludePoint(r, FDescription.PointB);
  r = MapRectIncludePoint(r, FDescription.PointC);
  if (Solution()) {
    r = MapRectIncludePoint(r, LineStart());
    r = MapRectIncludePoint(r, LineEnd());
  }
  return r;
}

TLines TObjDimension::BasicContour() {
  if (!Solution()) return {};
  return TLines{TDynCoordFArray{FDescription.PointA, LineStart(), LineEnd(), FDescription.PointB}};
}

TMapRectF TObjDimension::CrossOutRect(const Ref<IMapProjection>& Projection, const TGrfDrawCfg& Cfg) {
  const TMapCoordF b = ProjectedPointB();
  const double dy = b.Y - FDescription.PointA.Y, dx = b.X - FDescription.PointA.X;
  const double dir = (std::fabs(dy) < 1e-12 && std::fabs(dx) < 1e-12) ? 0.0 : NormalizeAngle(std::atan2(dy, dx));
  return LinesRect(Contour(Projection, Cfg), static_cast<float>(dir + Pi / 2));
}

double TObjDimension::InArea(const TLines& Area) {
  const auto& a = FDescription.PointA;
  const auto& b = FDescription.PointB;
  double l = std::hypot(b.Y - a.Y, b.X - a.X);
  if (l < 0.0001) l = 0;
  if (l <= 0.0001) return 0;
  const TLines inside = LinesAreaCrossing(TLines{TDynCoordFArray{a, b}}, Area, iloIntersection);
  return LinesLength(inside) / l;
}

double TObjDimension::Overlap(const Ref<IGrfObject>& Obj) {
  Ref<IObjDimension> d = QueryInterface<IObjDimension>(Ref<IMapObject>(Obj));
  if (!d) throw Exception("TObjDimension.Overlap: objekt není kóta");
  return d->PointA() == FDescription.PointA && d->PointB() == FDescription.PointB && d->PointC() == FDescription.PointC
             ? 1.0
             : 0.0;
}

void TObjDimension::Transformation(const TTransformation& Tran) {
  TGrfObject::Transformation(Tran);
  if (!Solution()) return;
  const TMapCoordF start = LineStart();
  auto& d = FDescription;
  d.PointA = Tran.T(d.PointA);
  d.PointB = Tran.T(d.PointB);
  if (d.PointC.NotNull()) d.PointC = Tran.T(d.PointC);
  d.LeaderDistance = static_cast<float>(SignedDistanceToLine(Tran.T(start), d.PointA, ProjectedPointB()));
}

void TObjDimension::SetOwnAttribs(const TOwnAttribs& Value) {
  if (Value.UseOutlineWidth) {
    FDisplay.LeaderWidth = Value.OutlineWidth;
    FDisplay.ArrowWidth = Value.OutlineWidth;
  }
  if (Value.UseOutlineColor) {
    FDisplay.FontColor = Value.OutlineColor;
    FDisplay.LeaderColor = Value.OutlineColor;
    FDisplay.ArrowColor = Value.OutlineColor;
  }
  if (Value.UseOutlineOpacity) {
    FDisplay.FontOpacity = Value.OutlineOpacity;
    FDisplay.LeaderOpacity = Value.OutlineOpacity;
    FDisplay.ArrowOpacity = Value.OutlineOpacity;
  }
}

// ---------------------------------------------------------------------------------------------
// Attributes

TGrfAttrKinds TObjDimension::AttrKinds() { return AttrKindsOfKind(6); }

bool TObjDimension::ApplyDisplayAttr(TDimensionDisplay& D, TGrfAttrKind Kind, const TVariant& V) {
  auto u8 = [&](std::uint8_t Old) { return static_cast<std::uint8_t>(AttrToInt(V, Old)); };
  auto u16 = [&](std::uint16_t Old) { return static_cast<std::uint16_t>(AttrToInt(V, Old)); };
  auto size = [&]() { return TextToSize(AttrToText(V)); };
  switch (Kind) {
    case akDimensionUnits: D.Units = static_cast<TDimensionUnits>(u8(D.Units)); return true;
    case akDimensionDecimalPlaces: D.DecimalPlaces = u8(D.DecimalPlaces); return true;
    case akDimensionTextSpace: D.TextSpace = size(); return true;
    case akDimensionLeaderRip: D.LeaderRip = size(); return true;
    case akDimensionLeaderLap: D.LeaderLap = size(); return true;
    case akDimensionLeaderDashStyle: D.LeaderDashStyle = static_cast<TMCDashStyle>(u8(D.LeaderDashStyle)); return true;
    case akDimensionLeaderWidth: D.LeaderWidth = size(); return true;
    case akDimensionLeaderColor: D.LeaderColor = u16(D.LeaderColor); return true;
    case akDimensionLeaderOpacity: D.LeaderOpacity = u8(D.LeaderOpacity); return true;
    case akDimensionArrowStyle: D.ArrowStyle = static_cast<TDimensionArrowStyle>(u8(D.ArrowStyle)); return true;
    case akDimensionArrowSize: D.ArrowSize = size(); return true;
    case akDimensionArrowDashStyle: D.ArrowDashStyle = static_cast<TMCDashStyle>(u8(D.ArrowDashStyle)); return true;
    case akDimensionArrowWidth: D.ArrowWidth = size(); return true;
    case akDimensionArrowColor: D.ArrowColor = u16(D.ArrowColor); return true;
    case akDimensionArrowOpacity: D.ArrowOpacity = u8(D.ArrowOpacity); return true;
    case akFontName: D.FontName = AttrToText(V); return true;
    case akFontHeight: D.FontHeight = size(); return true;
    case akFontStyles: D.FontStyles = VariantToFontStyles(V); return true;
    case akFontColor: D.FontColor = u16(D.FontColor); return true;
    case akFontOpacity: D.FontOpacity = u8(D.FontOpacity); return true;
    default: return false;
  }
}

TVariant TObjDimension::GetAttributeByKind(TGrfAttrKind Kind) {
  TDimensionDisplay d = FDisplay;
  if (FAttributeApplyStyle) {
    bool styled = false;
    d = StyledDisplay(AttributeDrawCfg(), styled);
  }
  switch (Kind) {
    case akDimensionUnits: return TVariant(static_cast<std::uint8_t>(d.Units));
    case akDimensionDecimalPlaces: return TVariant(d.DecimalPlaces);
    case akDimensionTextSpace: return TVariant(SizeToText(d.TextSpace));
    case akDimensionLeaderDistance: return TVariant(static_cast<double>(FDescription.LeaderDistance));
    case akDimensionLeaderRip: return TVariant(SizeToText(d.LeaderRip));
    case akDimensionLeaderLap: return TVariant(SizeToText(d.LeaderLap));
    case akDimensionLeaderDashStyle: return TVariant(static_cast<std::uint8_t>(d.LeaderDashStyle));
    case akDimensionLeaderWidth: return TVariant(SizeToText(d.LeaderWidth));
    case akDimensionLeaderColor: return TVariant(static_cast<std::uint16_t>(d.LeaderColor));
    case akDimensionLeaderOpacity: return TVariant(static_cast<std::uint8_t>(d.LeaderOpacity));
    case akDimensionArrowStyle: return TVariant(static_cast<std::uint8_t>(d.ArrowStyle));
    case akDimensionArrowSize: return TVariant(SizeToText(d.ArrowSize));
    case akDimensionArrowDashStyle: return TVariant(static_cast<std::uint8_t>(d.ArrowDashStyle));
    case akDimensionArrowWidth: return TVariant(SizeToText(d.ArrowWidth));
    case akDimensionArrowColor: return TVariant(static_cast<std::uint16_t>(d.ArrowColor));
    case akDimensionArrowOpacity: return TVariant(static_cast<std::uint8_t>(d.ArrowOpacity));
    case akFontName: return TVariant(d.FontName);
    case akFontHeight: return TVariant(SizeToText(d.FontHeight));
    case akFontStyles: {
      TVariant v;
      FontStylesToVariant(d.FontStyles, v);
      return v;
    }
    case akFontColor: return TVariant(static_cast<std::uint16_t>(d.FontColor));
    case akFontOpacity: return TVariant(static_cast<std::uint8_t>(d.FontOpacity));
    default: return TGrfObject::GetAttributeByKind(Kind);
  }
}

void TObjDimension::SetAttributeByKind(TGrfAttrKind Kind, const TVariant& Value) {
  if (Kind == akDimensionLeaderDistance) {
    if (Value.IsString()) {
      const double v = StrToFloatDot(Trim(Value.AsString()), std::nan(""));
      if (!std::isnan(v)) FDescription.LeaderDistance = static_cast<float>(v);
    } else {
      FDescription.LeaderDistance = static_cast<float>(AttrToFloat(Value, FDescription.LeaderDistance));
    }
    return;
  }
  if (ApplyDisplayAttr(FDisplay, Kind, Value)) return;
  TGrfObject::SetAttributeByKind(Kind, Value);
}

// ---------------------------------------------------------------------------------------------
// Stored parts

void TObjDimension::SaveDisplay(TGrfWriter& W) {
  const TDimensionDisplay& d = FDisplay;
  W.U8(2);
  W.U8(d.Units);
  W.U8(d.DecimalPlaces);
  W.MapSize(d.TextSpace);
  W.Utf16(d.FontName);
  W.MapSize(d.FontHeight);
  W.U8(d.FontStyles);
  W.U16(d.FontColor);
  W.U8(d.FontOpacity);
  W.MapSize(d.LeaderRip);
  W.MapSize(d.LeaderLap);
  W.U8(d.LeaderDashStyle);
  W.MapSize(d.LeaderWidth);
  W.U16(d.LeaderColor);
  W.U8(d.LeaderOpacity);
  W.U8(d.ArrowStyle);
  W.MapSize(d.ArrowSize);
  W.U8(d.ArrowDashStyle);
  W.MapSize(d.ArrowWidth);
  W.U16(d.ArrowColor);
  W.U8(d.ArrowOpacity);
}

void TObjDimension::LoadDisplay(TGrfReader& R) {
  const std::uint8_t ver = ReadPartVersion(R);
  if (ver > 2) DimVersionError("neznámá verze zobrazovacích atributů (", ver);
  TDimensionDisplay& d = FDisplay;
  if (ver == 0) {
    const std::string style = R.Ansi(R.U8());
    SetStyle(0, style);
    if (!style.empty() && FDefinition != gdStyle) return;
  }
  d.Units = static_cast<TDimensionUnits>(R.U8());
  d.DecimalPlaces = R.U8();
  d.TextSpace = R.MapSize();
  if (ver == 2)
    d.FontName = R.Utf16(R.I32());
  else if (ver == 1)
    d.FontName = R.Ansi(R.I32());
  else {
    d.FontName = R.Ansi(R.U8());
    R.U8();
  }
  d.FontHeight = R.MapSize();
  d.FontStyles = R.U8();
  d.FontColor = R.U16();
  d.FontOpacity = R.U8();
  d.LeaderRip = R.MapSize();
  d.LeaderLap = R.MapSize();
  d.LeaderDashStyle = static_cast<TMCDashStyle>(R.U8());
  d.LeaderWidth = R.MapSize();
  d.LeaderColor = R.U16();
  d.LeaderOpacity = R.U8();
  d.ArrowStyle = static_cast<TDimensionArrowStyle>(R.U8());
  d.ArrowSize = R.MapSize();
  d.ArrowDashStyle = static_cast<TMCDashStyle>(R.U8());
  d.ArrowWidth = R.MapSize();
  d.ArrowColor = R.U16();
  d.ArrowOpacity = R.U8();
}

void TObjDimension::SaveDescription(TGrfWriter& W) {
  const TDimensionDescription& d = FDescription;
  W.U8(1);
  WriteCoord(W, d.PointA);
  WriteCoord(W, d.PointB);
  WriteCoord(W, d.PointC);
  W.F32(d.LeaderDistance);
  W.U8(d.Skew ? 1 : 0);
  W.Utf16(d.Text);
  W.U8(d.TextPlacement);
}

void TObjDimension::LoadDescription(TGrfReader& R) {
  const std::uint8_t ver = ReadPartVersion(R);
  if (ver > 1) DimVersionError("neznámá verze popisu tvaru (", ver);
  TDimensionDescription& d = FDescription;
  d.PointA = ReadCoord(R);
  d.PointB = ReadCoord(R);
  d.PointC = ReadCoord(R);
  d.LeaderDistance = R.F32();
  d.Skew = R.U8() != 0;
  d.Text = ver == 1 ? R.Utf16(R.I32()) : R.Ansi(R.U8());
  d.TextPlacement = static_cast<TDimensionPlacement>(R.U8());
}

void TObjDimension::SaveDescriptionXML(const Ref<IXmlNode>& ObjNode) {
  const TDimensionDescription& d = FDescription;
  Ref<IXmlNode> desc = ObjNode->Write("description", TVariant::Null(), "grafický popis");
  XmlWriteCoord(desc, "point-a", d.PointA, "bod A");
  XmlWriteCoord(desc, "point-b", d.PointB, "bod B");
  if (d.Skew) XmlWriteCoord(desc, "point-c", d.PointC, "bod C");
  desc->Write("leader-distance", TVariant(FloatToStrDot(d.LeaderDistance, 3)), "vzdálenost vynášecí čáry");
  desc->WriteBoolean("skew", d.Skew, "šikmá kóta");
  desc->WriteStr("text", d.Text);
  const std::string placement = d.TextPlacement < DimensionPlacementNames.size()
                                    ? std::string(DimensionPlacementNames[d.TextPlacement]) : std::string();
  desc->WriteInteger("text-placement", d.TextPlacement, "umístění popisky", placement);
}

void TObjDimension::LoadDescriptionXML(const Ref<IXmlNode>& ObjNode) {
  Ref<IXmlNode> desc = ObjNode->Find("description", 0);
  if (!desc) return;
  TDimensionDescription& d = FDescription;
  d.PointA = XmlReadCoord(desc, "point-a", 0, TMapCoordF{});
  d.PointB = XmlReadCoord(desc, "point-b", 0, TMapCoordF{});
  d.PointC = XmlReadCoord(desc, "point-c", 0, TMapCoordF{});
  d.LeaderDistance = static_cast<float>(StrToFloatDot(desc->ReadStr("leader-distance", 0, "0"), 0));
  // A description without "skew" (written elsewhere) is not oblique, as a new dimension is not.
  d.Skew = desc->ReadBoolean("skew", 0, false);
  d.Text = desc->ReadStr("text", 0, "");
  d.TextPlacement = static_cast<TDimensionPlacement>(desc->ReadInteger("text-placement", 0, 0) & 0xFF);
}

// ---------------------------------------------------------------------------------------------
// Information lines

void TObjDimension::InfoDisplay(TStringList& L) {
  const TDimensionDisplay& d = FDisplay;
  const std::size_t u = d.Units < DimensionUnitNames.size() ? d.Units : duM;
  L.Add("Jednotky rozměru: " + std::string(DimensionUnitNames[u]));
  L.Add("Desetinná místa rozměru: " + std::to_string(d.DecimalPlaces));
  L.Add("Vzdálenost textu od vynášecí čáry: " + SizeToText(d.TextSpace));
  L.Add("");
  L.Add("Název písma: " + d.FontName);
  L.Add("Výška znaku: " + SizeToText(d.FontHeight));
  L.Add("Styl: " + FontStylesToText(d.FontStyles));
  L.Add("Barva textu: " + std::to_string(d.FontColor));
  L.Add("Krytí textu: " + OpacityText(d.FontOpacity));
  L.Add("");
  L.Add("Odtrh vynášecí čáry: " + SizeToText(d.LeaderRip));
  L.Add("Přesah vynášecí čáry: " + SizeToText(d.LeaderLap));
  L.Add("Styl vynášecí čáry: " + DashName(d.LeaderDashStyle));
  L.Add("Šířka vynášecí čáry: " + SizeToText(d.LeaderWidth));
  L.Add("Barva vynášecí čáry: " + std::to_string(d.LeaderColor));
  L.Add("Krytí vynášecí čáry: " + OpacityText(d.LeaderOpacity));
  L.Add("");
  L.Add("  Styl kótovací šipky: " +
        std::string(d.ArrowStyle < DimensionArrowStyleNames.size() ? DimensionArrowStyleNames[d.ArrowStyle] : ""));
  L.Add("  Velikost kótovacích šipek: " + SizeToText(d.ArrowSize));
  L.Add("  Styl čáry kótovací šipky: " + DashName(d.ArrowDashStyle));
  L.Add("  Šířka čáry kótovací šipky: " + SizeToText(d.ArrowWidth));
  L.Add("  Barva kótovací šipky: " + std::to_string(d.ArrowColor));
  L.Add("  Krytí kótovací šipky: " + OpacityText(d.ArrowOpacity));
}

void TObjDimension::InfoDescription(TStringList& L) {
  const TDimensionDescription& d = FDescription;
  const TCoordFormat cf = ObjCoordFormat();
  L.Add("   Bod A: " + CoordToText(d.PointA, cf, "[%s, %s]"));
  L.Add("   Bod B: " + CoordToText(d.PointB, cf, "[%s, %s]"));
  if (d.Skew) {
    L.Add("   Šikmá kóta");
    L.Add("   Bod C: " + CoordToText(d.PointC, cf, "[%s, %s]"));
  }
  L.Add("   Vzdálenost vynášecí čáry: " + Format("%.2f m", static_cast<double>(d.LeaderDistance)));
  L.Add("   Text: " + d.Text);
  L.Add("   Text: " +
        std::string(d.TextPlacement < DimensionPlacementNames.size() ? DimensionPlacementNames[d.TextPlacement] : ""));
}

}  // namespace korvi
