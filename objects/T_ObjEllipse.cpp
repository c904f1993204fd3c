#include "objects/T_ObjEllipse.h"

#include <cmath>

#include "base/R_AreaQuery.h"
#include "base/R_Conv.h"
#include "base/R_CoordText.h"
#include "base/R_Curves.h"
#include "base/R_Geom.h"
#include "base/R_Log.h"
#include "base/R_Polyline.h"
#include "mapview/R_CustomDef.h"
#include "mapview/T_MapCanvasWindow.h"
#include "objects/R_DisplayParts.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_PileElement.h"

namespace korvi {

tObjEllipse::tObjEllipse() { Clear(); }

double tObjEllipse::NormalizeAngleOf(double A) { return NormalizeAngle(A); }

void tObjEllipse::Clear() {
  TGrfObject::Clear();
  FIdt.Kind = 5;
}

void tObjEllipse::Assign(const Ref<IMapObject>& Source) {
  tObjAreaDisplay::Assign(Source);
  Ref<IGrfEllipse> src = AssignSource<IGrfEllipse>(this, Source);
  if (!src) throw EIntfCastError("tObjEllipse.Assign: zdroj není elipsa");
  FDescription = src->Description();
}

TDynCoordFArray tObjEllipse::Coords(const Ref<IMapProjection>& Projection) {
  return arcdesc::EllipsePoints(FDescription, Projection ? Projection->OnePixelSize() : 0);
}

Ref<IObjArea> tObjEllipse::AsArea() {
  Ref<tObjArea> a(new tObjArea());
  a->SetLayerType(FLayerType);
  a->SetTable(FTable);
  a->SetAreaDisplay(FDisplay);
  a->SetElements(TLines{Coords()});
  return Ref<IObjArea>(a);
}

Ref<IObjArea> tObjEllipse::AsArea(const Ref<IMapProjection>& Projection) {
  Ref<IObjArea> a = AsArea();
  a->SetElements(TLines{Coords(Projection)});
  return a;
}

Ref<IGrfArc> tObjEllipse::AsArc() {
  Ref<tObjArc> a(new tObjArc());
  a->SetIdt(MakeGrfIdt(9, FIdt.Level, FIdt.Specif, FIdt.Number));
  a->SetLayerType(FLayerType);
  a->SetTable(FTable);
  TArcDescription d = FDescription;
  d.Density = 0;
  a->SetDescription(d);
  TLineDisplayRec l = LineDisplayDefault();
  l.LineMode = FDisplay.OutlineMode;
  l.CustomDefLink = FDisplay.CustomOutlineDefLink;
  l.CustomDefNumber = FDisplay.CustomOutlineDefNumber;
  l.CustomZoomWidth = FDisplay.CustomOutlineZoomWidth;
  l.CustomZoomLength = FDisplay.CustomOutlineZoomLength;
  l.CustomLayout = FDisplay.CustomOutlineLayout;
  l.LineDashStyle = FDisplay.OutlineDashStyle;
  l.LineWidth = FDisplay.OutlineWidth;
  l.LineColor = FDisplay.OutlineColor;
  l.LineOpacity = FDisplay.OutlineOpacity;
  l.LineDashCap = FDisplay.OutlineDashCap;
  a->SetDisplayRec(l);
  return Ref<IGrfArc>(a);
}

TGrfAttrKinds tObjEllipse::AttrKinds() { return AttrKindsOfKind(5); }

TVariant tObjEllipse::GetAttributeByKind(TGrfAttrKind Kind) {
  if (Kind >= akArcAxisB && Kind <= akArcEndAngle) return arcdesc::Attr(FDescription, Kind);
  return tObjAreaDisplay::GetAttributeByKind(Kind);
}

void tObjEllipse::SetAttributeByKind(TGrfAttrKind Kind, const TVariant& Value) {
  if (arcdesc::ApplyAttr(FDescription, Kind, Value)) return;
  tObjAreaDisplay::SetAttributeByKind(Kind, Value);
}

void tObjEllipse::SaveDescription(TGrfWriter& W) {
  arcdesc::Save(W, FDescription, ClassName() + " " + GrfIdtText(FIdt));
}

void tObjEllipse::LoadDescription(TGrfReader& R) {
  const std::uint8_t ver = ReadPartVersion(R);
  arcdesc::Load(R, ver, FDescription, [&] { return ReadCoord(R); });
}

void tObjEllipse::InfoDescription(TStringList& L) {
  const TArcDescription& d = FDescription;
  auto angle = [](double A) { return AngleToStr(afDeg, 1, true, A); };
  const TDynCoordFArray p = Coords();
  double area = 0;
  std::string areaText;
  try {
    area = AreaSize();
    areaText = FormatNumber(area, 3, false);
  } catch (const std::exception&) {
    areaText = "Chyba";
  }
  L.Add("Výměra: " + areaText + " m2");
  // The perimeter of the same polygon the area is measured on.
  L.Add("Obvod: " + FormatNumber(PolylineLength(p), 3, false) + " m");
  L.Add("Střed: " + PointText(d.Origin));
  L.Add("Poloosa B: " + FormatNumber(d.AxisB, 3, false) + " m");
  L.Add("Poloosa A: " + FormatNumber(d.AxisA, 3, false) + " m");
  L.Add("Natočení: " + angle(d.Rotation));
  L.Add("Počáteční úhel: " + angle(d.StartAngle));
  L.Add("Koncový úhel: " + angle(d.EndAngle));
  L.Add(d.LockAxes ? "Zámek os: ano (kruh)" : "Zámek os: ne (ovál)");
  L.Add("Hustota: " + (d.Density ? std::to_string(d.Density) + " vrcholů/360°" : std::string("automaticky")));
}

double tObjEllipse::AreaSize() {
  const TDynCoordFArray p = Coords();
  return p.size() >= 3 ? korvi::ContourArea(p) : 0;
}

double tObjEllipse::InArea(const TLines& Area) {
  const double a = AreaSize();
  if (a <= 0.0001) return 0;
  return LinesAreaSize(AreasCrossing(TLines{Coords()}, Area, iaoIntersection)) / a;
}

double tObjEllipse::Overlap(const Ref<IGrfObject>& Obj) {
  Ref<IGrfEllipse> other = QueryInterface<IGrfEllipse>(Obj);
  if (!other) throw EIntfCastError("tObjEllipse.Overlap: objekt není elipsa");
  return InArea(TLines{other->Coords()});
}

TMapRectF tObjEllipse::CrossOutRect(const Ref<IMapProjection>& Projection, const TGrfDrawCfg& Cfg) {
  return LinesRect(Contour(Projection, Cfg), static_cast<float>(FDescription.Rotation));
}

void tObjEllipse::Transformation(const TTransformation& Tran) {
  TGrfObject::Transformation(Tran);
  try {
    TArcDescription& d = FDescription;
    TransformEllipse(d.Origin, d.AxisB, d.AxisA, d.Rotation, d.StartAngle, d.EndAngle, Tran);
    d.LockAxes = d.AxisA == d.AxisB;
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "%s: Error in transformation (Idt: %s; text: %s)", ClassName(), GrfIdtText(FIdt), e.what());
  }
}

TPileElements tObjEllipse::AsPileElements() {
  TPileElements r;
  const TArcDescription& g = FDescription;
  const TAreaDisplayRec& d = FDisplay;
  if (d.OutlineMode != dmNone)
    if (Ref<IPileArc> a = QueryInterface<IPileArc>(CreatePileElement(pkArc))) {
      a->SetLevel(FIdt.Level);
      a->SetOrigin(g.Origin);
      a->SetAxisB(g.AxisB);
      a->SetAxisA(g.AxisA);
      a->SetRotation(g.Rotation);
      a->SetStartAngle(g.StartAngle);
      a->SetEndAngle(g.EndAngle);
      a->SetDashStyle(d.OutlineDashStyle);
      a->SetWidth(d.OutlineWidth);
      a->SetColor(d.OutlineColor);
      a->SetOpacity(d.OutlineOpacity);
      r.push_back(Ref<IPileElement>(a));
    }
  if (d.FillingMode != dmNone)
    if (Ref<IPileArea> a = QueryInterface<IPileArea>(CreatePileElement(pkArea))) {
      a->SetLevel(FIdt.Level);
      a->SetDescription(TLines{Coords()});
      a->SetHatchStyle(d.FillingHatchStyle);
      a->SetHatchSize(d.FillingHatchSize);
      a->SetHatchAngle(d.FillingHatchAngle);
      a->SetFgColor(d.FillingFgColor);
      a->SetFgOpacity(d.FillingFgOpacity);
      a->SetBgColor(d.FillingBgColor);
      a->SetBgOpacity(d.FillingBgOpacity);
      r.push_back(Ref<IPileElement>(a));
    }
  return r;
}

// ---------------------------------------------------------------------------------------------
// Drawing

namespace {
bool IsHighlightObjEllipse(TDrawMode Mode) { return Mode == dmIdent || Mode == dmLocated || Mode == dmSelect; }
void SolidPenObjEllipse(IMCPen* Pen, const TMapSize& Width, TARGB Color) {
  Pen->Assign(dsSolid, Width, Color, lcNone, lcwStandard, lchStandard, lcsCenter, lcNone, lcwStandard, lchStandard,
              lcsCenter, dcFlat);
}
template <class I>
Ref<I> NumberedDefObjEllipse(TLayerType Layer, const TJivFullName& Table, std::int32_t Number, TGrfKind Kind) {
  if (Table.DatabaseName.empty() || Table.TableName.empty() || Number == 0) return nullptr;
  Ref<IGRFCache> cache = ObjGrfCache();
  return cache ? QueryInterface<I>(cache->CreateNumberedDefinition(Layer, Table, Number, Kind)) : nullptr;
}
}  // namespace

void tObjEllipse::DrawBody(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode) {
  try {
    const TArcDescription& g = FDescription;
    auto fill = [&] { MC->FillEllipse(g.Origin, g.AxisB, g.AxisA, g.Rotation, g.StartAngle, g.EndAngle, g.Density); };
    auto draw = [&] { MC->DrawEllipse(g.Origin, g.AxisB, g.AxisA, g.Rotation, g.StartAngle, g.EndAngle, g.Density); };
    std::string styleName;
    const TAreaDisplayRec disp = StyledDisplay(Cfg, styleName);
    const bool styled = !styleName.empty();
    Ref<IMapProjection> pr = MC->Projection();
    IMCBrush* brush = MC->GetBrush();
    IMCPen* pen = MC->GetPen();
    const bool plain = Mode == dmNormal || Mode == dmPrint || Mode == dmErase;
    const tDisplayMode filling = plain ? disp.FillingMode : dmStandard;
    if (filling == dmNone) {
      if (FLayerType == ltGrf || FLayerType == ltSgf || FLayerType == ltRef || FLayerType == ltSap) {
        brush->AssignSolid(0x00FFFFFFu);
        fill();
      }
    } else if (filling == dmStandard) {
      if (Mode == dmNormal || Mode == dmPrint) {
        TMapSize size;
        ResolveSize(MC, Cfg, size, 2, disp.FillingHatchSize);
        brush->Assign(disp.FillingHatchStyle, size, size, TMapSize{0, muMeter}, TMapSize{0, muMeter},
                      disp.FillingHatchAngle, ResolveColour(MC, Cfg, 1, styled, disp.FillingFgOpacity, disp.FillingFgColor),
                      ResolveColour(MC, Cfg, 1, styled, disp.FillingBgOpacity, disp.FillingBgColor));
      } else if (Mode == dmErase) {
        brush->AssignSolid(MC->BkColor());
      } else if (Mode == dmMask) {
        brush->AssignSolid(0xFF000000u);
      } else {
        brush->AssignSolid(HighLight(Mode).FillingColor);
      }
      fill();
    } else {
      if (FDefinition == gdLineDef || FDefinition == gdHatchDef) {
        WriteLog(mtErr, "Uživatelská šrafa nesmí být použita v definici!");
        return;
      }
      const TJivFullName table = GrfDrawCfgLinkTable(Cfg, styled, disp.CustomFillingDefLink);
      if (Ref<IObjHatchDef> def = NumberedDefObjEllipse<IObjHatchDef>(FLayerType, table, disp.CustomFillingDefNumber, 136)) {
        const TDynCoordFArray p = Coords(pr);
        TGrfDrawCfg dc;
        DefDrawCfg(Cfg, disp.CustomFillingOwnAttribs, dc, table, styled);
        IMapCanvasWindow* window = MC->AsWindow();
        if (window) window->CustomBegin(136);
        const double z = Cfg.Obj.HatchZoom;
        const TMapUnit u = disp.CustomFillingUnit;
        const TLayerType layer = FLayerType;
        const TOwnAttribs own = disp.CustomFillingOwnAttribs;
        try {
          CustomHatch(pr, TLines{p}, def, pr->MapSize(disp.CustomFillingZoomWidth * z, u),
                      pr->MapSize(disp.CustomFillingZoomHeight * z, u), pr->MapSize(disp.CustomFillingMoveY, u),
                      pr->MapSize(disp.CustomFillingMoveX, u), disp.CustomFillingAngle,
                      [&](const Ref<IGrfObjectCore>& Obj, bool&) {
                        Ref<IGrfObject> o = QueryInterface<IGrfObject>(Obj);
                        if (!o) return;
                        o->SetLayerType(layer);
                        o->SetOwnAttribs(own);
                        o->Draw(MC, dc, Mode);
                      });
        } catch (const EAbort&) {
        } catch (...) {
          if (window) window->CustomEnd();
          throw;
        }
        if (window) window->CustomEnd();
        brush->AssignSolid(0x00FFFFFFu);
        MC->FillPolygon(p);
      } else {
        brush->AssignSolid(MC->ErrorColor());
        fill();
      }
    }
    if (disp.OutlineMode == dmStandard) {
      TMapSize width;
      ResolveSize(MC, Cfg, width, 1, disp.OutlineWidth);
      pen->Assign(disp.OutlineDashStyle, width, ResolveColour(MC, Cfg, 0, styled, disp.OutlineOpacity, disp.OutlineColor),
                  lcNone, lcwStandard, lchStandard, lcsCenter, lcNone, lcwStandard, lchStandard, lcsCenter,
                  disp.OutlineDashCap);
      if (Mode == dmErase) pen->SetColor(MC->BkColor());
      if (IsHighlightObjEllipse(Mode)) pen->SetColor(HighLight(Mode).FillingColor);
      draw();
      if (IsHighlightObjEllipse(Mode)) {
        ModePen(pen, Mode);
        draw();
      }
    } else if (disp.OutlineMode == dmCustom) {
      if (FDefinition == gdLineDef || FDefinition == gdHatchDef) {
        WriteLog(mtErr, "Uživatelská čára nesmí být použita v definici!");
        return;
      }
      const TJivFullName table = GrfDrawCfgLinkTable(Cfg, styled, disp.CustomOutlineDefLink);
      if (Ref<IObjLineDef> def = NumberedDefObjEllipse<IObjLineDef>(FLayerType, table, disp.CustomOutlineDefNumber, 135)) {
        const TDynCoordFArray p = Coords(pr);
        TGrfDrawCfg dc;
        DefDrawCfg(Cfg, disp.CustomOutlineOwnAttribs, dc, table, styled);
        const double z = Cfg.Obj.LineZoom;
        DrawUserLine(MC, dc, Mode, FLayerType, def, TLines{p}, pr->MapSize(disp.CustomOutlineZoomWidth * z, disp.CustomOutlineUnit),
                     pr->MapSize(disp.CustomOutlineZoomLength * z, disp.CustomOutlineUnit), disp.CustomOutlineLayout, true,
                     disp.CustomOutlineOwnAttribs);
        SolidPenObjEllipse(pen, TMapSize{3, muPoint}, 0x00FFFFFFu);
        MC->DrawPolygon(p);
      } else {
        SolidPenObjEllipse(pen, TMapSize{3, muPoint}, MC->ErrorColor());
        draw();
      }
    }
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "%s: Error in Draw (Idt: %d/%d/%d/%d; text: %s)", ClassName(), static_cast<int>(FIdt.Kind),
                static_cast<int>(FIdt.Level), FIdt.Specif, FIdt.Number, e.what());
  }
}

void tObjEllipse::DrawSample(IMapCanvas* MC) {
  Ref<IMapProjection> pr = MC->Projection();
  Ref<tObjEllipse> d = QueryInterface<tObjEllipse>(Duplicate());
  if (!d) return;
  d->SetLabelDraw(false);
  d->FDescription.Origin = MapRectCentre(pr->BoundingRect());
  d->FDescription.Rotation = 0;
  d->SetAxisB(pr->ViewWidth() / 2 - 4 * pr->OnePixelSize());
  d->SetAxisA(pr->ViewHeight() / 2 - 2 * pr->OnePixelSize());
  d->Draw(MC, dmNormal);
}

}  // namespace korvi
