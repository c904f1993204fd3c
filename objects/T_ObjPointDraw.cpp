// Drawing of point objects from their point definitions: the body, the outline of the drawn
// symbol, the sample, and the symbol as a group of plain objects.
#include <cmath>

#include "base/R_Conv.h"
#include "base/R_CoordText.h"
#include "base/R_Geom.h"
#include "base/R_Log.h"
#include "base/R_Polyline.h"
#include "base/R_Strings.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapCanvasOutline.h"
#include "mapview/T_MapCanvasWindow.h"
#include "objects/R_GrfAttr.h"
#include "objects/R_ObjFactory.h"
#include "objects/T_ObjPoint.h"

namespace korvi {

namespace {
int CoordFormatDecimals(TCoordFormat F) {
  switch (F) {
    case cfJTSKmm: return 3;
    case cfJTSKcm: return 2;
    case cfJTSKdm: return 1;
    case cfJTSKm: return 0;
    case cfWGSdeg: return 3;
    case cfWGSmin: return 2;
    default: return 1;
  }
}

std::string ReplaceAll(std::string Text, const std::string& What, const std::string& By) {
  std::size_t at = 0;
  while ((at = Text.find(What, at)) != std::string::npos) {
    Text.replace(at, What.size(), By);
    at += By.size();
  }
  return Text;
}

// The placement of a definition's objects (stored relative to PointDefOrigin) at the origin.
TTransformation Placement(const TMapCoordF& Origin, double ZoomY, double ZoomX, double Skew, double Angle) {
  TTransformation t;
  t.Move(Origin.Y - PointDefOrigin.Y, Origin.X - PointDefOrigin.X);
  t.Zoom(Origin, ZoomY, ZoomX);
  t.Skew(Origin, Skew);
  t.Rotation(Origin, Angle);
  return t;
}
}  // namespace

std::string TObjPoint::ExpandParameter(const std::string& Value) {
  const TCoordFormat cf = ObjCoordFormat();
  const int dec = CoordFormatDecimals(cf);
  const TMapCoordF o = FDescription.Origin;
  std::string v = ReplaceAll(Value, "#originY", FormatNumber(o.Y, dec, false));
  v = ReplaceAll(v, "#originX", FormatNumber(o.X, dec, false));
  v = ReplaceAll(v, "#origin", CoordToText(o, cf, "[%s, %s]"));
  v = ReplaceAll(v, "#rotation", AngleToStr(ObjAngleFormat(), 1, true, FDescription.Rotation));
  v = ReplaceAll(v, "#number", FormatNumber(FIdt.Number, 3, false));
  v = ReplaceAll(v, "#specif", FormatNumber(FIdt.Specif, 3, false));
  return v;
}

Ref<IObjPointDef> TObjPoint::ResolveDef(const TGrfDrawCfg& Cfg, TPointDisplayRec& Display, std::string& StyleName,
                                        TJivFullName& Table) {
  Display = StyledRecord(
      StyleAttrs(Cfg, StyleName), FDisplay,
      [](const TPointDisplayRec& A, const TPointDisplayRec& B) { return SamePointDisplay(A, B); },
      [](TPointDisplayRec& D, TGrfAttrKind Kind, const TVariant& V) { ApplyPointDisplayAttr(D, Kind, V); });
  Table = GrfDrawCfgLinkTable(Cfg, !StyleName.empty(), Display.DefLink);
  if (Table.DatabaseName.empty() || Table.TableName.empty() || Display.DefNumber == 0) return nullptr;
  Ref<IGRFCache> cache = ObjGrfCache();
  return cache ? QueryInterface<IObjPointDef>(cache->CreateNumberedDefinition(FLayerType, Table, Display.DefNumber, 134))
               : nullptr;
}

Ref<IObjPointDef> TObjPoint::Def(const TGrfDrawCfg& Cfg) {
  TPointDisplayRec d;
  std::string style;
  TJivFullName table;
  return ResolveDef(Cfg, d, style, table);
}

void TObjPoint::DrawBody(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode) {
  if (FDefinition == gdPointDef || FDefinition == gdLineDef || FDefinition == gdHatchDef) return;
  IMapCanvasWindow* window = FDefinition == gdObject ? MC->AsWindow() : nullptr;
  bool begun = false;
  try {
    if (window) {
      window->CustomBegin(134);
      begun = true;
    }
    TPointDisplayRec disp;
    std::string styleName;
    TJivFullName table;
    Ref<IObjPointDef> def = ResolveDef(Cfg, disp, styleName, table);
    Ref<IMapProjection> pr = MC->Projection();
    const TPointDescriptionRec& d = FDescription;
    if (def) {
      const double zy = pr->MapSize(d.YZoom * disp.ZoomWidth, disp.Units) * Cfg.Obj.PointZoom;
      const double zx = pr->MapSize(d.XZoom * disp.ZoomHeight, disp.Units) * Cfg.Obj.PointZoom;
      const TTransformation t =
          Placement(d.Origin, zy, zx, d.Skew, ApplyRotationMode(MC, Cfg.Obj.SymbolRotation, d.Rotation));
      if (FBorder) {
        const double c = 1000000;
        const TDynCoordFArray r{TMapCoordF{c - def->Right(), c - def->Top()}, TMapCoordF{c + def->Left(), c - def->Top()},
                                TMapCoordF{c + def->Left(), c + def->Bottom()},
                                TMapCoordF{c - def->Right(), c + def->Bottom()}, TMapCoordF{c - def->Right(), c - def->Top()}};
        MC->DrawLine(TransformCoords(r, t));
        if (window) window->CustomEnd();
        return;
      }
      TGrfDrawCfg dc;
      DefDrawCfg(Cfg, disp.OwnAttribs, dc, table, !styleName.empty());
      // The objects are placed and zoomed in place, so each point draws copies. Only a point
      // with parameters needs a copy of the whole definition (its parameters bind attributes of
      // its objects); the rest copy the objects alone, not the definition's parameter lines.
      Ref<IObjPointDef> copy = FParams.empty() ? def : def->DuplicateDef();
      const bool own = !FParams.empty();
      for (const auto& line : FParams) {
        const std::size_t eq = line.find('=');
        const std::string name = line.substr(0, eq);
        copy->ParameterApply(name, ExpandParameter(eq == std::string::npos ? std::string() : line.substr(eq + 1)));
      }
      const double zoom = t.ZoomXY();
      for (int i = 0; i < copy->ObjectCount(); ++i) {
        Ref<IGrfObject> o = copy->GetObjects(i);
        if (!o) continue;
        if (!own) o = o->DuplicateGrf();
        o->SetLayerType(FLayerType);
        o->Transformation(t);
        o->ZoomDisplayAttribs(zoom);
        o->SetOwnAttribs(disp.OwnAttribs);
        o->Draw(MC, dc, Mode);
      }
    } else if (Cfg.Obj.ShowUnknownPointDef) {
      const double px = pr->OnePixelSize();
      TTransformation t;
      t.Move(d.Origin.Y, d.Origin.X);
      t.Zoom(d.Origin, 7 * px * disp.ZoomWidth, 10 * px * disp.ZoomHeight);
      t.Rotation(d.Origin, d.Rotation);
      const TDynCoordFArray sq = TransformCoords(
          TDynCoordFArray{TMapCoordF{-1, -1}, TMapCoordF{1, -1}, TMapCoordF{1, 1}, TMapCoordF{-1, 1}}, t);
      IMCPen* pen = MC->GetPen();
      auto solid = [&](double Width, TARGB Colour) {
        pen->Assign(dsSolid, TMapSize{Width, muPoint}, Colour, lcNone, lcwStandard, lchStandard, lcsCenter, lcNone,
                    lcwStandard, lchStandard, lcsCenter, dcFlat);
      };
      switch (Mode) {
        case dmNormal:
        case dmPrint: solid(0.6, MC->ErrorColor()); break;
        case dmErase: solid(1.2, MC->BkColor()); break;
        case dmMask: MC->GetBrush()->AssignSolid(0xFF000000u); break;
        default: ModePen(pen, Mode); break;
      }
      if (Mode == dmMask) {
        MC->FillPolygon(sq);
      } else {
        MC->DrawPolygon(sq);
        MC->DrawLine(sq[0], sq[2]);
        MC->DrawLine(sq[1], sq[3]);
      }
    }
    if (window) {
      begun = false;
      window->CustomEnd();
      window->SnapPoint(CoordFToCoordI(d.Origin));
    }
  } catch (const std::exception& e) {
    if (begun) window->CustomEnd();
    WriteLogFmt(mtErr, "%s: Error in Draw (Idt: %d/%d/%d/%d; text: %s)", ClassName(), static_cast<int>(FIdt.Kind),
                static_cast<int>(FIdt.Level), FIdt.Specif, FIdt.Number, e.what());
  }
}

TDynCoordFArray TObjPoint::Border(const Ref<IMapProjection>& Projection) {
  Ref<TMapCanvasOutline> mc(new TMapCanvasOutline(Projection ? Projection->ClientWidth() : 0,
                                                  Projection ? Projection->ClientHeight() : 0));
  if (Projection) mc->Projection()->SetProjection(Projection);
  TGrfDrawCfg cfg;
  GetDrawCfg(cfg);
  cfg.Obj.ShowUnknownPointDef = true;
  FBorder = true;
  DrawBody(mc.get(), cfg, dmNormal);
  FBorder = false;
  const TLines l = mc->Lines();
  return l.empty() ? TDynCoordFArray{} : l.front();
}

void TObjPoint::DrawSample(IMapCanvas* MC) {
  Ref<IMapProjection> pr = MC->Projection();
  Ref<TObjPoint> d = QueryInterface<TObjPoint>(Duplicate());
  if (!d) return;
  d->SetLabelDraw(false);
  d->FDescription.Rotation = 0;
  const TMapCoordF centre = MapRectCentre(pr->BoundingRect());
  d->FDescription.Origin = centre;
  const TLines contour = d->Contour(pr);
  double s = 1;
  TMapCoordF rc = centre;
  if (!contour.empty()) {
    const TMapRectF r = MapRectRotate(LinesRect(contour, 0), MapRectCentre(LinesRect(contour, 0)), 0);
    rc = MapRectCentre(r);
    const double ey = std::fabs(r.P2.Y - r.P1.Y), ex = std::fabs(r.P2.X - r.P1.X);
    if (ey > 0.0001 && ex > 0.0001) s = std::min({pr->ViewWidth() / ey, pr->ViewHeight() / ex, 1.0});
  }
  const double k = 0.95 * s;
  d->FDescription.Origin = TMapCoordF{centre.Y + k * (centre.Y - rc.Y), centre.X + k * (centre.X - rc.X)};
  d->FDescription.YZoom = static_cast<float>(d->FDescription.YZoom * 0.95 * s);
  d->FDescription.XZoom = static_cast<float>(d->FDescription.XZoom * 0.95 * s);
  d->Draw(MC, dmNormal);
}

Ref<IObjGroup> TObjPoint::AsGroup(const Ref<IMapProjection>& Projection) {
  Ref<IObjGroup> group = QueryInterface<IObjGroup>(CreateMapObjectByKind(8));
  Ref<IGrfObject> g = QueryInterface<IGrfObject>(group);
  if (!g) return nullptr;
  g->SetLayerType(FLayerType);
  g->SetTable(FTable);
  g->Assign(Ref<IMapObject>(this));
  TGrfDrawCfg cfg;
  GetDrawCfg(cfg);
  TPointDisplayRec disp;
  std::string style;
  TJivFullName table;
  Ref<IObjPointDef> def = ResolveDef(cfg, disp, style, table);
  if (!def || !Projection) return group;
  const TPointDescriptionRec& d = FDescription;
  const TTransformation t = Placement(d.Origin, Projection->MapSize(disp.ZoomWidth, disp.Units) * d.YZoom,
                                      Projection->MapSize(disp.ZoomHeight, disp.Units) * d.XZoom, d.Skew, d.Rotation);
  for (int i = 0; i < def->ObjectCount(); ++i) {
    Ref<IGrfObject> o = def->GetObjects(i);
    if (!o) continue;
    Ref<IGrfObject> c = o->DuplicateGrf();
    c->Transformation(t);
    c->ZoomDisplayAttribs(t.ZoomXY());
    group->ObjectAdd(Ref<IGrfObjectCore>(c));
  }
  return group;
}

}  // namespace korvi
