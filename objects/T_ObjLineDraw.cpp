// Drawing of line objects: the body (standard pen or user line), the traffic-direction arrows,
// the stationing, labels along the line, cross-out marks and the sample.
#include <cmath>

#include "base/R_Conv.h"
#include "base/R_Geom.h"
#include "base/R_Log.h"
#include "base/R_Polyline.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/R_CustomDef.h"
#include "mapview/T_MapCanvasWindow.h"
#include "objects/R_DisplayParts.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_ObjLine.h"
#include "rtl/Format.h"

namespace korvi {

namespace {
bool IsHighlightObjLineDraw(TDrawMode Mode) { return Mode == dmIdent || Mode == dmLocated || Mode == dmSelect; }

void SolidPenObjLineDraw(IMCPen* Pen, const TMapSize& Width, TARGB Color) {
  Pen->Assign(dsSolid, Width, Color, lcNone, lcwStandard, lchStandard, lcsCenter, lcNone, lcwStandard, lchStandard,
              lcsCenter, dcFlat);
}
}  // namespace

void DrawUserLine(IMapCanvas* MC, const TGrfDrawCfg& DC, TDrawMode Mode, TLayerType Layer,
                  const Ref<IObjLineDef>& Def, const TLines& Lines, double ZoomWidth, double ZoomLength,
                  TLineLayout Layout, bool Closed, const TOwnAttribs& Own) {
  IMapCanvasWindow* window = MC->AsWindow();
  if (window) window->CustomBegin(135);
  try {
    CustomLine(MC->Projection(), Lines, Def, ZoomWidth, ZoomLength, Layout, Closed,
               [&](const Ref<IGrfObjectCore>& Obj, bool& Abort) {
                 Ref<IGrfObject> g = QueryInterface<IGrfObject>(Obj);
                 if (!g) return;
                 g->SetLayerType(Layer);
                 g->SetOwnAttribs(Own);
                 g->Draw(MC, DC, Mode);
                 if (ProcessControlStep()) Abort = true;
               });
  } catch (const EAbort&) {
  } catch (...) {
    if (window) window->CustomEnd();
    throw;
  }
  if (window) window->CustomEnd();
}

void TObjLine::DrawBody(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode) {
  try {
    // A line wholly within the canvas's limit is drawn as it is, not as a clipped copy (most
    // lines of a view); nor is it copied where nothing is clipped.
    TLines clipped;
    const TLines* within = &FDescription;
    if (MC->IsRasterCanvas() && (FDefinition == gdObject || FDefinition == gdGroup || FDefinition == gdLineDef)) {
      const TMapRectF limit = DrawLimitRect(MC);
      if (!PartsWithinLimit(FDescription, limit, 2)) {
        clipped = ClipLinesToRect(FDescription, limit);
        within = &clipped;
      }
    }
    const TLines& lines = *within;
    if (lines.empty()) return;
    std::string styleName;
    const TLineDisplayRec disp = StyledDisplay(Cfg, styleName);
    const bool styled = !styleName.empty();
    LLineWidth = TMapSize{0, muMeter};
    IMCPen* pen = MC->GetPen();
    if (disp.LineMode == dmStandard) {
      LLineWidth = disp.LineWidth;
      const TARGB colour = ResolveColour(MC, Cfg, 0, styled, disp.LineOpacity, disp.LineColor);
      TMapSize width;
      ResolveSize(MC, Cfg, width, 1, disp.LineWidth);
      pen->Assign(disp.LineDashStyle, width, colour, disp.LineStartCap, disp.LineStartCapZoom.Width,
                  disp.LineStartCapZoom.Height, disp.LineStartCapShift, disp.LineEndCap, disp.LineEndCapZoom.Width,
                  disp.LineEndCapZoom.Height, disp.LineEndCapShift, disp.LineDashCap);
      if (Mode == dmErase) pen->SetColor(MC->BkColor());
      if (IsHighlightObjLineDraw(Mode)) pen->SetColor(HighLight(Mode).FillingColor);
      MC->DrawLines(lines);
      if (IsHighlightObjLineDraw(Mode)) {
        ModePen(pen, Mode);
        MC->DrawLines(lines);
      }
      if (FTrafficDirection != tdTwoWay) DrawArrows(MC, Cfg);
      if (FStatDraw) DrawStationing(MC, Cfg, Mode);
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
        DrawUserLine(MC, dc, Mode, FLayerType, def, FDescription, pr->MapSize(disp.CustomZoomWidth * zoom, disp.CustomUnit),
                     pr->MapSize(disp.CustomZoomLength * zoom, disp.CustomUnit), disp.CustomLayout, false,
                     disp.CustomOwnAttribs);
        // An invisible stroke: outline and identification canvases still see the line.
        SolidPenObjLineDraw(pen, TMapSize{3, muPoint}, 0x00FFFFFFu);
        MC->DrawLines(lines);
      } else {
        LLineWidth = TMapSize{3, muPoint};
        SolidPenObjLineDraw(pen, TMapSize{3, muPoint}, MC->ErrorColor());
        if (IsHighlightObjLineDraw(Mode)) ModePen(pen, Mode);
        if (Mode == dmErase) pen->SetColor(MC->BkColor());
        MC->DrawLines(lines);
      }
    }
  } catch (const std::exception& e) {
    // One faulty object must not stop a layer, nor raise a box per object while painting.
    WriteLogFmt(mtErr, "%s: Error in Draw (Idt: %s; text: %s)", ClassName(), GrfIdtText(FIdt), e.what());
  }
}

void TObjLine::DrawArrows(IMapCanvas* MC, const TGrfDrawCfg& Cfg) {
  const double step = Cfg.Obj.LineDirectionArrowStep;
  if (!(step > 0)) return;
  IMCPen* pen = MC->GetPen();
  MC->GetBrush()->AssignSolid(pen->Color());
  const double size = MC->Projection()->MapSize(Cfg.Obj.LineDirectionArrowSize);
  const TLines one = FDescription;
  LinesMarkPositions(one, FTrafficDirection, [&](const TMapCoordF& P, float Angle) {
    TTransformation t;
    t.Make(P, size, size, 0, Angle);
    // Local (x, y): the notch a quarter ahead, the back corners half a size aside, the tip one size ahead.
    const TDynCoordFArray head{t.T(0, -0.25), t.T(-0.5, 0), t.T(0, -1), t.T(0.5, 0)};
    MC->FillPolygon(head);
  }, step);
}

void TObjLine::DrawStationing(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode) {
  if (FDescription.size() != 1 || !(FStationing.Stat2 > FStationing.Stat1)) return;
  const double step = Cfg.Obj.LineStationingDist;
  if (!(step > 0)) return;
  const TTextCfg& t = Cfg.Obj.LineStationingDisplay;
  TARGB fill = 0, outline = 0x00FFFFFFu;
  TMapSize outlineWidth{0, muMeter};
  switch (Mode) {
    case dmNormal:
    case dmPrint: fill = ResolveColour(MC, Cfg, 0, false, t.Opacity, t.Color); break;
    case dmErase: fill = MC->BkColor(); break;
    case dmMask: fill = 0xFF000000u; break;
    default: {
      const THighLightedCfg h = HighLight(Mode);
      fill = h.FillingColor;
      outline = h.OutlineColor;
      outlineWidth = h.OutlineWidth;
    }
  }
  MC->GetFont()->Assign(t.FontName, t.Height, t.FontStyles, t.Justification, outlineWidth, outline, fill);
  Ref<IMapProjection> pr = MC->Projection();
  const double y = pr->MapSize(t.MoveY, t.Height.Units);
  const double x = pr->MapSize(t.MoveX, t.Height.Units);
  PolylineMarkPosition(FDescription[0], FStationing, [&](const TMapCoordF& P, float Angle, double Station) {
    TTransformation tr;
    tr.Rotation(P, -Angle);
    tr.Move(y, x);
    tr.Rotation(P, Angle);
    MC->DrawString(tr.T(P), Angle, 1.0f, 0.0f, FormatNumber(Station, 3, false));
  }, step);
}

void TObjLine::DrawLabel(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode) {
  if (Cfg.Obj.LineLabel == llDefault) {
    TGrfObject::DrawLabel(MC, Cfg, Mode);
    return;
  }
  const TGrfLabel label{Cfg.LabelTheme, GetLabelMove(Cfg.LabelTheme), GetLabelRotation(Cfg.LabelTheme),
                        GetLabelText(Cfg.LabelTheme), GetLabelShow(Cfg.LabelTheme)};
  if (!label.Show) return;
  std::string text = label.Text;
  if (FLayerType == ltGrf)
    if (Ref<ILayerGRF> grf = ObjLayerGrf())
      if (Ref<IGrfAppInterface> app = grf->App()) app->BeforeLabelPaint(Ref<IGrfObject>(this), Cfg, text);
  if (text.empty()) return;
  const double step = Cfg.Obj.LineLabelStep;
  if (!(step > 0)) return;
  std::string styleName;
  TTextCfg t = LabelLook(Cfg, styleName);
  TARGB fill = 0, outline = 0x00FFFFFFu;
  switch (Mode) {
    case dmNormal:
    case dmPrint: fill = ResolveColour(MC, Cfg, 2, !styleName.empty(), t.Opacity, t.Color); break;
    case dmErase: fill = MC->BkColor(); break;
    case dmMask: fill = outline = 0xFF000000u; break;
    default: fill = HighLight(Mode).OutlineColor; break;
  }
  MC->GetFont()->Assign(t.FontName, t.Height, t.FontStyles, t.Justification, TMapSize{0, muMeter}, outline, fill);
  Ref<IMapProjection> pr = MC->Projection();
  const double y = pr->MapSize(t.MoveY, t.Height.Units);
  const double x = pr->MapSize(t.MoveX, t.Height.Units);
  double w = 0;
  if (Cfg.Obj.LineLabel == llMappedSize) {
    std::size_t longest = 0, run = 0;
    for (char c : text) {
      if (c == '\r') {
        longest = std::max(longest, run);
        run = 0;
      } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
        ++run;  // characters, not the bytes of UTF-8
      }
    }
    longest = std::max(longest, run);
    w = pr->MapSize(static_cast<double>(longest) * 0.7 * t.Height.Size, t.Height.Units);
  }
  const float viewRotation = pr->Rotation();
  LinesLabelPosition(FDescription, [&](const TMapCoordF& P, float Angle, double RunLength) {
    if (RunLength < w) return;
    double a = Angle;
    if (NormalizeAngle(viewRotation + a + Pi / 2) > Pi) a += Pi;
    TTransformation tr;
    tr.Rotation(P, -a);
    tr.Move(y, x);
    if (t.Justification.Horz == jhLeft) tr.Move(w / 2, 0);
    if (t.Justification.Horz == jhRight) tr.Move(-w / 2, 0);
    tr.Rotation(P, a);
    MC->DrawString(tr.T(P), static_cast<float>(a), 1.0f, 0.0f, text);
  }, step);
}

void TObjLine::DrawCrossOut(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode) {
  TCrossOut c = FCrossOut;
  std::string styleName;
  StyleApplyCrossOut(Cfg, styleName, c);
  if (c.Kind == ckNone) return;
  Ref<IMapProjection> pr = MC->Projection();
  const double width = std::max(pr->MapSize(LLineWidth), 2.5 * pr->OnePixelSize());
  if (!(width > 0)) return;
  IMCPen* pen = MC->GetPen();
  TMapSize w;
  ResolveSize(MC, Cfg, w, 1, c.LineWidth);
  switch (Mode) {
    case dmNormal:
    case dmPrint:
    case dmMask: SolidPenObjLineDraw(pen, w, ResolveColour(MC, Cfg, 0, !styleName.empty(), c.LineOpacity, c.LineColor)); break;
    case dmErase: SolidPenObjLineDraw(pen, w, MC->BkColor()); break;
    default: ModePen(pen, Mode); break;
  }
  for (const auto& e : FDescription)
    CrossOutMarks(e, [&](const TMapCoordF& P, float Angle) {
      const double h = 0.7 * width;
      const TMapRectF sq{TMapCoordF{P.Y - h, P.X - h}, TMapCoordF{P.Y + h, P.X + h}, 0};
      DrawCrossOutMark(MC, c.Kind, c.LineWidth, MapRectRotate(sq, P, Angle));
    }, 5 * width);
}

void TObjLine::DrawSample(IMapCanvas* MC) {
  Ref<IMapProjection> pr = MC->Projection();
  Ref<TObjLine> d = QueryInterface<TObjLine>(Duplicate());
  if (!d) return;
  d->SetLabelDraw(false);
  const int w = pr->ClientWidth(), h = pr->ClientHeight();
  d->FDescription = TLines{TDynCoordFArray{pr->TransformW2R(QPoint(4, h / 2)), pr->TransformW2R(QPoint(w - 4, h / 2))}};
  if (d->FDisplay.LineMode == dmCustom) {
    const TLines contour = d->Contour(pr);
    if (!contour.empty()) {
      const TMapRectF r = LinesRect(contour, 0);
      const TMapCoordF c = MapRectCentre(pr->BoundingRect());
      const double m = std::max(std::fabs(r.P1.X - c.X), std::fabs(r.P2.X - c.X));
      if (m > 0.0001) {
        const float f = static_cast<float>(std::min(1.0, pr->ViewHeight() / m / 2));
        d->FDisplay.CustomZoomWidth = f;
        d->FDisplay.CustomZoomLength = f;
      }
    }
  }
  d->Draw(MC, dmNormal);
}

}  // namespace korvi
