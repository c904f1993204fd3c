// Drawing of closed shapes (areas, and the ellipse through the same display): the filling, then
// the outline, each standard or from a user hatch or line definition; and the area's sample.
#include "base/R_Log.h"
#include "base/R_Polyline.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/R_CustomDef.h"
#include "mapview/T_MapCanvasWindow.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_ObjArea.h"

namespace korvi {

namespace {
bool IsHighlightObjAreaDraw(TDrawMode Mode) { return Mode == dmIdent || Mode == dmLocated || Mode == dmSelect; }

void SolidPenObjAreaDraw(IMCPen* Pen, const TMapSize& Width, TARGB Color) {
  Pen->Assign(dsSolid, Width, Color, lcNone, lcwStandard, lchStandard, lcsCenter, lcNone, lcwStandard, lchStandard,
              lcsCenter, dcFlat);
}

template <class I>
Ref<I> NumberedDef(TLayerType Layer, const TJivFullName& Table, std::int32_t Number, TGrfKind Kind) {
  if (Table.DatabaseName.empty() || Table.TableName.empty() || Number == 0) return nullptr;
  Ref<IGRFCache> cache = ObjGrfCache();
  return cache ? QueryInterface<I>(cache->CreateNumberedDefinition(Layer, Table, Number, Kind)) : nullptr;
}
}  // namespace

void tObjAreaDisplay::DrawClosed(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode, const TLines& Elements) {
  try {
    // An area wholly within the canvas's limit, each ring of three points or more, is what its
    // clipping would give back point for point: drawn as it is, not copied ring by ring through
    // the four passes (most areas of a view).
    TLines clipped;
    const TLines* within = &Elements;
    if (MC->IsRasterCanvas() && (FDefinition == gdObject || FDefinition == gdGroup || FDefinition == gdLineDef)) {
      const TMapRectF limit = DrawLimitRect(MC);
      if (!PartsWithinLimit(Elements, limit, 3)) {
        clipped = ClipAreasToRect(Elements, limit);
        within = &clipped;
      }
    }
    const TLines& contours = *within;
    if (contours.empty()) return;
    std::string styleName;
    const TAreaDisplayRec disp = StyledDisplay(Cfg, styleName);
    const bool styled = !styleName.empty();
    Ref<IMapProjection> pr = MC->Projection();
    IMCBrush* brush = MC->GetBrush();
    IMCPen* pen = MC->GetPen();
    const bool plainMode = Mode == dmNormal || Mode == dmPrint || Mode == dmErase;
    const tDisplayMode filling = plainMode ? disp.FillingMode : dmStandard;

    if (filling == dmStandard) {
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
        ModeBrush(brush, Mode);
      }
      MC->FillPolygons(contours);
    } else if (filling == dmCustom) {
      if (FDefinition == gdLineDef || FDefinition == gdHatchDef) {
        WriteLog(mtErr, "Uživatelská šrafa nesmí být použita v definici!");
        return;
      }
      const TJivFullName table = GrfDrawCfgLinkTable(Cfg, styled, disp.CustomFillingDefLink);
      if (Ref<IObjHatchDef> def = NumberedDef<IObjHatchDef>(FLayerType, table, disp.CustomFillingDefNumber, 136)) {
        TGrfDrawCfg dc;
        DefDrawCfg(Cfg, disp.CustomFillingOwnAttribs, dc, table, styled);
        IMapCanvasWindow* window = MC->AsWindow();
        if (window) window->CustomBegin(136);
        const double z = Cfg.Obj.HatchZoom;
        const TMapUnit u = disp.CustomFillingUnit;
        const TLayerType layer = FLayerType;
        const TOwnAttribs own = disp.CustomFillingOwnAttribs;
        try {
          CustomHatch(pr, contours, def, pr->MapSize(disp.CustomFillingZoomWidth * z, u),
                      pr->MapSize(disp.CustomFillingZoomHeight * z, u), pr->MapSize(disp.CustomFillingMoveY * z, u),
                      pr->MapSize(disp.CustomFillingMoveX * z, u), disp.CustomFillingAngle,
                      [&](const Ref<IGrfObjectCore>& Obj, bool& Abort) {
                        Ref<IGrfObject> g = QueryInterface<IGrfObject>(Obj);
                        if (!g) return;
                        g->SetLayerType(layer);
                        g->SetOwnAttribs(own);
                        g->Draw(MC, dc, Mode);
                        if (ProcessControlStep()) Abort = true;
                      });
        } catch (const EAbort&) {
        } catch (...) {
          if (window) window->CustomEnd();
          throw;
        }
        if (window) window->CustomEnd();
        brush->AssignSolid(0x00FFFFFFu);
        MC->FillPolygons(contours);
      } else {
        // Each contour on its own: a hole is painted over, so a missing hatch shows plainly.
        brush->AssignSolid(MC->ErrorColor());
        for (const auto& c : contours) MC->FillPolygon(c);
      }
    } else if (FLayerType == ltGrf || FLayerType == ltSgf || FLayerType == ltRef || FLayerType == ltSap) {
      // A transparent fill: the inside still identifies the area.
      brush->AssignSolid(0x00FFFFFFu);
      MC->FillPolygons(contours);
    }

    if (disp.OutlineMode == dmStandard) {
      TMapSize width;
      ResolveSize(MC, Cfg, width, 1, disp.OutlineWidth);
      pen->Assign(disp.OutlineDashStyle, width, ResolveColour(MC, Cfg, 0, styled, disp.OutlineOpacity, disp.OutlineColor),
                  lcNone, lcwStandard, lchStandard, lcsCenter, lcNone, lcwStandard, lchStandard, lcsCenter,
                  disp.OutlineDashCap);
      if (Mode == dmErase) pen->SetColor(MC->BkColor());
      if (IsHighlightObjAreaDraw(Mode)) pen->SetColor(HighLight(Mode).FillingColor);
      MC->DrawPolygons(contours);
      if (IsHighlightObjAreaDraw(Mode)) {
        ModePen(pen, Mode);
        MC->DrawPolygons(contours);
      }
    } else if (disp.OutlineMode == dmCustom) {
      if (FDefinition == gdLineDef || FDefinition == gdHatchDef) {
        WriteLog(mtErr, "Uživatelská čára nesmí být použita v definici!");
        return;
      }
      const TJivFullName table = GrfDrawCfgLinkTable(Cfg, styled, disp.CustomOutlineDefLink);
      if (Ref<IObjLineDef> def = NumberedDef<IObjLineDef>(FLayerType, table, disp.CustomOutlineDefNumber, 135)) {
        TGrfDrawCfg dc;
        DefDrawCfg(Cfg, disp.CustomOutlineOwnAttribs, dc, table, styled);
        const double z = Cfg.Obj.LineZoom;
        DrawUserLine(MC, dc, Mode, FLayerType, def, Elements, pr->MapSize(disp.CustomOutlineZoomWidth * z, disp.CustomOutlineUnit),
                     pr->MapSize(disp.CustomOutlineZoomLength * z, disp.CustomOutlineUnit), disp.CustomOutlineLayout, true,
                     disp.CustomOutlineOwnAttribs);
        SolidPenObjAreaDraw(pen, TMapSize{3, muPoint}, 0x00FFFFFFu);
      } else {
        SolidPenObjAreaDraw(pen, TMapSize{3, muPoint}, MC->ErrorColor());
      }
      MC->DrawPolygons(contours);
    } else if (IsHighlightObjAreaDraw(Mode)) {
      ModePen(pen, Mode);
      MC->DrawPolygons(contours);
    }
  } catch (const std::exception& e) {
    // One faulty object must not stop a layer, nor raise a box per object while painting.
    WriteLogFmt(mtErr, "%s: Error in Draw (Idt: %d/%d/%d/%d; text: %s)", ClassName(), static_cast<int>(FIdt.Kind),
                static_cast<int>(FIdt.Level), FIdt.Specif, FIdt.Number, e.what());
  }
}

void tObjArea::DrawBody(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode) {
  DrawClosed(MC, Cfg, Mode, FDescription);
}

void tObjArea::DrawSample(IMapCanvas* MC) {
  Ref<IMapProjection> pr = MC->Projection();
  Ref<tObjArea> d = QueryInterface<tObjArea>(Duplicate());
  if (!d) return;
  d->SetLabelDraw(false);
  const int w = pr->ClientWidth(), h = pr->ClientHeight();
  d->FDescription = TLines{TDynCoordFArray{pr->TransformW2R(QPoint(4, 2)), pr->TransformW2R(QPoint(4, h - 2)),
                                           pr->TransformW2R(QPoint(w - 4, h - 2)), pr->TransformW2R(QPoint(w - 4, 2))}};
  d->Draw(MC, dmNormal);
}

}  // namespace korvi
