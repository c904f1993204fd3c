// The editor's drawing, its hit test, the first view, the pointer and the wheel.

#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/R_Geom.h"
#include "layers/grf/S_GRFCache.h"
#include "layers/grf/appinterface/T_GrfAppTypes.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapCanvasGdi.h"
#include "modes/M_OMD.h"
#include "modes/M_Snap.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/defeditor/ObjDefDlg.h"
#include "objects/dialogs/R_DefsCommon.h"

namespace korvi {

namespace {

constexpr TARGB Grey = 0xFF808080u;
constexpr double WheelStep = 1.2;
constexpr TDateTime WheelDelay = 1.0 / 86400.0;

std::string Fmt2(const char* Format, double A, double B) {
  char buf[128];
  std::snprintf(buf, sizeof buf, Format, A, B);
  return buf;
}

TOperatingModeTypes SelectionHidingModes() {
  TOperatingModeTypes s = 0;
  for (int m = omEditPoint; m <= omEditGroup; ++m) s |= ModeBit(static_cast<TOperatingModeType>(m));
  for (TOperatingModeType m : {omIntersection, omInterpolation, omDropper, omGrfTran, omGrfAlign, omStnConnect,
                               omAdrConnect, omRdnConnect, omLgtConnect, omGrfLabel, omCreateByStn, omConnect,
                               omJumper, omContent, omMonitoring, omUdiLap, omCollision, omTrailingCurve,
                               omTrailingSpline, omViewTriangle, omViewExit, omViewCurve, omDbUpdate})
    s |= ModeBit(m);
  return s;
}

const char* ZoneCaption(TLineObjPlacement P) {
  return P == lopEnd ? "Zakončení čáry" : P == lopStart ? "Zahájení čáry" : "Běžný úsek";
}

TDynCoordFArray FramePolygon(const TMapRectF& R) {
  return {{R.P1.Y, R.P1.X}, {R.P2.Y, R.P1.X}, {R.P2.Y, R.P2.X}, {R.P1.Y, R.P2.X}};
}

// The frame cut to a little more than the view: a frame of kilometres seen at centimetres would
// be dashed along all its length.
TDynCoordFArray VisibleFrame(const TMapRectF& R, const TMapRectF& View, double Margin) {
  const double vy1 = std::min(View.P1.Y, View.P2.Y) - Margin, vy2 = std::max(View.P1.Y, View.P2.Y) + Margin;
  const double vx1 = std::min(View.P1.X, View.P2.X) - Margin, vx2 = std::max(View.P1.X, View.P2.X) + Margin;
  const TMapRectF c{{std::clamp(std::min(R.P1.Y, R.P2.Y), vy1, vy2), std::clamp(std::min(R.P1.X, R.P2.X), vx1, vx2)},
                    {std::clamp(std::max(R.P1.Y, R.P2.Y), vy1, vy2), std::clamp(std::max(R.P1.X, R.P2.X), vx1, vx2)},
                    0};
  return FramePolygon(c);
}

// Whole thousandths of a metre, as the snap manager keeps outlines.
TDynCoordIArray Thousandths(const TDynCoordFArray& Line) {
  TDynCoordIArray out;
  out.reserve(Line.size());
  for (const auto& p : Line)
    out.push_back(TMapCoordI{static_cast<std::uint32_t>(std::max(0L, std::lround(p.Y * 1000))),
                             static_cast<std::uint32_t>(std::max(0L, std::lround(p.X * 1000)))});
  return out;
}

}  // namespace

void TObjDefDlg::DrawDefinition(const Ref<IMapCanvas>& Canvas) {
  if (!Canvas) return;
  Ref<IMapProjection> pr = Canvas->Projection();
  IMCPen* pen = Canvas->GetPen();
  pen->SetDashStyle(dsSolid);
  pen->SetWidth(TMapSize{0, muPixel});
  pen->SetColor(Grey);
  // The axes through the origin across the whole view.
  const TMapRectF view = MapRectBounds(pr->BoundingRect());
  const TMapCoordF O = DefinitionOrigin;
  const double margin = 10 * pr->OnePixelSize();
  Canvas->DrawLine(TMapCoordF{O.Y, std::min(view.P1.X, view.P2.X)}, TMapCoordF{O.Y, std::max(view.P1.X, view.P2.X)});
  Canvas->DrawLine(TMapCoordF{std::min(view.P1.Y, view.P2.Y), O.X}, TMapCoordF{std::max(view.P1.Y, view.P2.Y), O.X});
  // The frame and its size.
  pen->SetDashStyle(dsDash);
  std::string size;
  if (Ref<INVPointDef> p = PointObj()) {
    Canvas->DrawPolygon(VisibleFrame(DefFrame(lopNormal), view, margin));
    size = Fmt2(" Rozměry [%.2f , %.2f] m", p->GetDefWidth(), p->GetDefHeight());
  } else if (Ref<INVLineDef> l = LineObj()) {
    const TLineObjPlacement zone = LinePlacement();
    Canvas->DrawPolygon(VisibleFrame(DefFrame(zone), view, margin));
    const double w = l->GetWidth();
    const double d = zone == lopEnd ? l->GetEndLength() : zone == lopStart ? w / 10 : l->GetLength() / 2;
    const TMapCoordF tip{O.Y + d, O.X};
    pen->SetDashStyle(dsSolid);
    Canvas->DrawLine(TDynCoordFArray{CoordAlongSegment(tip, O, w / 5, w / 10), tip,
                                     CoordAlongSegment(tip, O, w / 5, -w / 10)});
    size = " " + std::string(ZoneCaption(zone)) + Fmt2(" [%.2f , %.2f] m", ZoneLength(zone), w);
  } else if (Ref<INVHatchDef> h = HatchObj()) {
    Canvas->DrawPolygon(VisibleFrame(DefFrame(lopNormal), view, margin));
    size = Fmt2(" Rozměry [%.2f , %.2f] m", h->GetWidth(), h->GetHeight());
  }
  SetStatus(1, size);
  pen->SetDashStyle(dsSolid);

  // The objects, later ones on top; the snap manager learns their outlines.
  const int n = FObj ? FObj->FetchObjectCount() : 0;
  if (FSnap) FSnap->OutlineClear(0);
  std::vector<int> drawn;
  for (int i = 0; i < n; ++i) {
    if (std::find(FJustEdited.begin(), FJustEdited.end(), i) != FJustEdited.end() || !ObjectShown(i)) continue;
    Ref<IGrfObject> o = FObj->GetObjects(i);
    if (!o) continue;
    o->Draw(Canvas.get(), FDrawCfg, dmNormal);
    drawn.push_back(i);
    if (FSnap) {
      TSnapInfo info;
      info.Layer = ltGrf;
      info.TableName = FTableName;
      info.Idt = o->Idt();
      info.Origin = o->Origin();
      FSnap->ObjectAdd(0, info);
      for (const auto& line : o->Contour(pr)) FSnap->OutlineAdd(0, Thousandths(line), false);
    }
  }
  // The order numbers, upright whatever the view's rotation.
  if (Action("A_LabelShow")->isChecked()) {
    IMCFont* font = Canvas->GetFont();
    font->SetName("tahoma");
    font->SetHeight(TMapSize{12, muPixel});
    font->SetFillingColor(Grey);
    for (int i : drawn) {
      Ref<IGrfObject> o = FObj->GetObjects(i);
      Canvas->DrawString(o->Origin(), -pr->Rotation(), 1, 0, std::to_string(i + 1) + ".");
    }
  }
  // The grid: points at every step, none where the step is 4 pixels or less.
  if (Action("A_GridShow")->isChecked() && FGridSize > 0 && pr->OnePixelSize() > 0) {
    const double p = FGridSize / pr->OnePixelSize();
    if (p > 4) {
      const double y1 = std::min(view.P1.Y, view.P2.Y), y2 = std::max(view.P1.Y, view.P2.Y);
      const double x1 = std::min(view.P1.X, view.P2.X), x2 = std::max(view.P1.X, view.P2.X);
      const long i1 = std::lround((y1 - O.Y) / FGridSize), i2 = std::lround((y2 - O.Y) / FGridSize);
      const long j1 = std::lround((x1 - O.X) / FGridSize), j2 = std::lround((x2 - O.X) / FGridSize);
      TDynCoordFArray nodes;
      if ((i2 - i1 + 1) * (j2 - j1 + 1) < 4000000)
        for (long i = i1; i <= i2; ++i)
          for (long j = j1; j <= j2; ++j) nodes.push_back(TMapCoordF{O.Y + i * FGridSize, O.X + j * FGridSize});
      if (p <= 20) Canvas->DrawPoints(nodes, Grey, static_cast<TPointType>(1), ps1, 0, 0);
      else Canvas->DrawPoints(nodes, Grey, static_cast<TPointType>(2), ps3, 0, 0);
      // With the grid in use, every node drawn is a point to snap to.
      if (FSnap && Action("A_GridUse")->isChecked()) {
        TSnapInfo grid;
        grid.TableName = "Mřížka";
        FSnap->ObjectAdd(0, grid);
        for (const auto& node : nodes) FSnap->OutlineAdd(0, Thousandths({node}), false);
      }
    }
  }
  if (Action("A_ScaleShow")->isChecked() && pr->OnePixelSize() > 0) {
    const double px = pr->OnePixelSize();
    TTransformation t;
    t.Move(pr->Center());
    t.Rotation(pr->Center(), -pr->Rotation());
    t.Zoom(pr->Center(), 0.5, 0.5);
    const TMapCoordF at = t.T(TMapCoordF{-pr->ViewWidth() + 15 * px, pr->ViewHeight() - 60 * px});
    DrawScale(Canvas.get(), muMeter, at, TMapSize{150, muPixel}, TMapSize{8, muPixel}, TMapSize{1, muPixel},
              TMapSize{8, muPoint}, 128);
  }
  // A line definition keeps only the selection of the zone shown.
  if (LineObj())
    FSelect.erase(std::remove_if(FSelect.begin(), FSelect.end(), [this](int i) { return !ObjectShown(i); }),
                  FSelect.end());
  if (!FOMD || !(ModeBit(FOMD->ActiveMode()) & SelectionHidingModes()))
    for (int i : FSelect)
      if (i >= 0 && i < n)
        if (Ref<IGrfObject> o = FObj->GetObjects(i)) o->Draw(Canvas.get(), FDrawCfg, dmSelect);
  if (FOMD && FWindow) FOMD->WindowPaint(FWindow, Canvas);
  // The selection in the last panel.
  std::string sel;
  if (FSelect.size() == 1 && FSelect.front() < n) {
    Ref<IGrfObject> o = FObj->GetObjects(FSelect.front());
    sel = " Vybrán objekt " + DroKindName(o ? o->Kind() : 0) + " č. " + std::to_string(FSelect.front() + 1);
  } else if (FSelect.size() > 1) {
    sel = " Vybráno " + std::to_string(FSelect.size()) + " objektů";
  }
  SetStatus(2, sel);
}

std::vector<int> TObjDefDlg::FindObjectsAt(const Ref<IMapProjection>& Projection, const TMapCoordF& C1,
                                           const TMapCoordF& C2) {
  if (!Projection || !Projection->Assigned()) return {};
  const QPointF a = Projection->TransformR2WF(C1), b = Projection->TransformR2WF(C2);
  TMapRectF r;
  if (std::fabs(a.x() - b.x()) > 3 || std::fabs(a.y() - b.y()) > 3) {
    r = MapRectIncludePoint(TMapRectF{C1, C1, 0}, C2);
  } else {
    const int sens = FOMD ? FOMD->Sensitivity() : 2;
    const double d = SensitivityPixels(sens) * Projection->OnePixelSize();
    r = MapRectInflate(TMapRectF{C1, C1, 0}, d, d);
  }
  return FindObjectsInRect(Projection, r);
}

std::vector<int> TObjDefDlg::FindObjectsInRect(const Ref<IMapProjection>& Projection, const TMapRectF& Rect) {
  std::vector<int> hits;
  const int n = FObj ? FObj->FetchObjectCount() : 0;
  if (n == 0 || !Projection || !Projection->Assigned()) return hits;
  // Each object is drawn in the mask look onto a bitmap that covers the rectangle only: what it
  // leaves there meets the rectangle. The small bitmap keeps a test of hundreds of objects quick.
  double px1 = 1e300, px2 = -1e300, py1 = 1e300, py2 = -1e300;
  for (const TMapCoordF& c : FramePolygon(Rect)) {
    const QPointF p = Projection->TransformR2WF(c);
    px1 = std::min(px1, p.x());
    px2 = std::max(px2, p.x());
    py1 = std::min(py1, p.y());
    py2 = std::max(py2, p.y());
  }
  const int x1 = static_cast<int>(std::floor(px1)), x2 = static_cast<int>(std::ceil(px2));
  const int y1 = static_cast<int>(std::floor(py1)), y2 = static_cast<int>(std::ceil(py2));
  const int w = std::clamp(x2 - x1 + 1, 1, 8192), h = std::clamp(y2 - y1 + 1, 1, 8192);
  QImage bmp(w, h, QImage::Format_ARGB32_Premultiplied);
  bmp.fill(0);
  auto mc = MakeRef<TMapCanvasGdi>(bmp);
  const TMapCoordF centre = Projection->TransformWF2R(QPointF(x1 + w / 2.0, y1 + h / 2.0));
  mc->Projection()->SetProjection(Projection->ClientDpi(), centre, Projection->Scale(), Projection->Rotation());
  mc->SetQuality(rqStandard);
  for (int i = n - 1; i >= 0; --i) {
    if (!ObjectShown(i)) continue;
    Ref<IGrfObject> o = FObj->GetObjects(i);
    if (!o) continue;
    mc->Clear(0);
    o->Draw(mc.get(), FDrawCfg, dmMask);
    if (mc->TestIdent(Rect)) hits.push_back(i);
  }
  return hits;
}

void TObjDefDlg::ViewDefault() {
  const TMapRectF frame = MapRectScale(DefFrame(lopNormal), 1.05);
  Ref<IMapProjection> pr = FWindow->GetProjection();
  pr->SetClientWidth(std::max(1, FWindow->width()));
  pr->SetClientHeight(std::max(1, FWindow->height()));
  TMapRectF r = frame;
  // A definition without size still gets a view of a metre around its origin.
  if (MapRectSizeY(r) < 0.001 || MapRectSizeX(r) < 0.001) r = MapRectInflate(TMapRectF{DefinitionOrigin, DefinitionOrigin, 0}, 0.5, 0.5);
  pr->SetProjection(ViewMonitorResolution(), r, TMapScaleRange{});
  FPendingCenter = pr->Center();
  FPendingScale = pr->Scale();
  FWindow->RedrawMap();
  FWindow->Memory("Default", 0, wzClear);
}

void TObjDefDlg::PanelResized() {
  if (!FWindow) return;
  Ref<IMapProjection> pr = FWindow->GetProjection();
  pr->SetClientWidth(std::max(1, FWindow->width()));
  pr->SetClientHeight(std::max(1, FWindow->height()));
  if (pr->Assigned()) {
    pr->SetProjection(pr->ClientDpi(), pr->Center(), pr->Scale(), pr->Rotation());
    FWindow->RedrawMap();
  }
}

// --- pointer ------------------------------------------------------------------------------------------------

void TObjDefDlg::PaintMouseDown(TMouseButton Button, TShiftState Shift, const QPoint& Pos, bool Double) {
  Ref<IMapProjection> pr = FWindow->GetProjection();
  if (!pr->Assigned()) return;
  const TMapCoordF P = pr->TransformW2R(Pos);
  if (Button == mbMiddle || (Button == mbLeft && (Shift & ssCtrl))) {
    // A pan starts; it is applied by the timer like a wheel zoom.
    if (!FWheel) {
      FPendingCenter = pr->Center();
      FPendingScale = pr->Scale();
    }
    FPanning = true;
    FPanPixel = Pos;
    FWheel = true;
    FWheelTime = Now();
  }
  if (FWheel) return;
  FClickCoord = P;
  FClickDown = true;
  if (Double) FOMD->PointingDeviceDblClick(FWindow, P, Button, Shift);
  else FOMD->PointingDeviceDown(FWindow, P, Button, Shift);
}

void TObjDefDlg::PaintMouseMove(TShiftState Shift, const QPoint& Pos, Qt::MouseButtons Buttons) {
  Ref<IMapProjection> pr = FWindow->GetProjection();
  if (!pr->Assigned()) return;
  if (FPanning && ((Buttons & Qt::MiddleButton) || ((Buttons & Qt::LeftButton) && (Shift & ssCtrl)))) {
    FWheelTime = Now();
    // The map follows the pointer: the pending centre moves against the pointer's motion.
    auto pending = MakeRef<TMapProjection>(1, 1);
    pending->SetClientWidth(pr->ClientWidth());
    pending->SetClientHeight(pr->ClientHeight());
    pending->SetProjection(pr->ClientDpi(), FPendingCenter, FPendingScale, pr->Rotation());
    const TMapCoordF from = pending->TransformW2R(FPanPixel), to = pending->TransformW2R(Pos);
    FPendingCenter = TMapCoordF{FPendingCenter.Y + from.Y - to.Y, FPendingCenter.X + from.X - to.X};
    FPanPixel = Pos;
    FWindow->StretchTo(FPendingCenter, FPendingScale);
  }
  if (FWheel) return;
  const TMapCoordF P = pr->TransformW2R(Pos);
  char buf[128];
  std::snprintf(buf, sizeof buf, "Souřadnice: [%.3f m, %.3f m]", P.Y - DefinitionOrigin.Y, P.X - DefinitionOrigin.X);
  FWindow->setToolTip(QString::fromUtf8(buf));
  FOMD->PointingDeviceMove(FWindow, P, Shift);
}

void TObjDefDlg::PaintMouseUp(TMouseButton Button, TShiftState Shift, const QPoint& Pos) {
  FPanning = false;
  Ref<IMapProjection> pr = FWindow->GetProjection();
  if (!pr->Assigned()) return;
  if (FWheel || !FClickDown) return;
  const TMapCoordF P = pr->TransformW2R(Pos);
  FClickDown = false;
  FOMD->PointingDeviceUp(FWindow, P, Button, Shift);
  FOMD->PointingDeviceClick(FWindow, FClickCoord, Button, Shift);
}

void TObjDefDlg::MouseWheel(bool Up, const QPoint& Pos) {
  if (FClickDown) return;
  Ref<IMapProjection> pr = FWindow->GetProjection();
  if (!pr->Assigned()) return;
  if (!FWheel) {
    FPendingCenter = pr->Center();
    FPendingScale = pr->Scale();
  }
  FWheel = true;
  FWheelTime = Now();
  // The map point under the pointer in the picture shown now stays under it.
  auto pending = MakeRef<TMapProjection>(1, 1);
  pending->SetClientWidth(pr->ClientWidth());
  pending->SetClientHeight(pr->ClientHeight());
  pending->SetProjection(pr->ClientDpi(), FPendingCenter, FPendingScale, pr->Rotation());
  const TMapCoordF C = pending->TransformW2R(Pos);
  FWheelCount += Up ? 1 : -1;
  const double k = Up ? 1 / WheelStep : WheelStep;
  FPendingScale *= k;
  FPendingCenter = TMapCoordF{C.Y + (FPendingCenter.Y - C.Y) * k, C.X + (FPendingCenter.X - C.X) * k};
  FWindow->StretchTo(FPendingCenter, FPendingScale);
}

void TObjDefDlg::OnWheelTimer() {
  // The editor's idle tick: the controls follow a change asked for since the last one, and when a
  // command's mode ended with nothing beneath it, the selection mode runs again.
  if (FGUI) FGUI->UpdateControls();
  if (FOMD && FShown && FOMD->Chain().empty()) FOMD->ModeActivate(omGrfSelect);
  if (!FWheel || Now() - FWheelTime <= WheelDelay) return;
  FWheel = false;
  FPanning = false;
  Ref<IMapProjection> pr = FWindow->GetProjection();
  const bool moved = std::fabs(FPendingCenter.Y - pr->Center().Y) >= 0.0001 ||
                     std::fabs(FPendingCenter.X - pr->Center().X) >= 0.0001;
  if (moved || FWheelCount != 0) {
    pr->SetProjection(pr->ClientDpi(), FPendingCenter, FPendingScale, pr->Rotation());
    FWindow->RedrawMap();
    FWindow->Memory("ovládání kolečkem", 32, wzIgnore);
  } else {
    FWindow->RedrawMap();
  }
  FWheelCount = 0;
  FPendingCenter = pr->Center();
  FPendingScale = pr->Scale();
}

// --- preview -------------------------------------------------------------------------------------------------

void TObjDefDlg::Preview(const Ref<IMapCanvas>& Canvas, bool ShowVertices, float AreaAngle, std::uint8_t LineLayout,
                         double XZoom, double YZoom) {
  if (!Canvas || !FObj) return;
  Ref<IGrfObjectCache> cache = DefsCache();
  // The sample resolves its definition to the edited one while it is drawn.
  struct TPreviewDefScope {
    Ref<IGrfObjectCache> Cache;
    ~TPreviewDefScope() {
      if (Cache) Cache->SetPreviewDef(nullptr);
    }
  } scope{cache};
  if (cache) cache->SetPreviewDef(FObj);
  Ref<IMapProjection> pr = Canvas->Projection();
  const TMapRectF view = MapRectBounds(pr->BoundingRect());
  const double vy1 = std::min(view.P1.Y, view.P2.Y), vx1 = std::min(view.P1.X, view.P2.X);
  TTransformation grid;
  grid.Zoom(TMapCoordF{0, 0}, MapRectSizeY(view) / 8, MapRectSizeX(view) / 8);
  grid.Move(vy1, vx1);
  TLines elements;
  Ref<IGrfObject> sample;
  const std::int32_t number = FObj->Number();
  if (Ref<INVPointDef> p = PointObj()) {
    sample = DefSampleObject(134, number, FullName());
    if (auto pt = QueryInterface<IGrfPoint>(sample))
      pt->SetOrigin(OffsetCoord(DefinitionOrigin, p->GetRight() - p->GetDefWidth() / 2, p->GetTop() - p->GetDefHeight() / 2));
  } else if (Ref<INVLineDef> l = LineObj()) {
    if (l->GetLength() <= 0) return;
    TDynCoordFArray a{grid.T(1, 6), grid.T(6, 6), grid.T(6, 1)}, b;
    for (int i = 0; i <= 8; ++i)
      b.push_back(grid.T(1 + 3 * std::sin(i * M_PI / 16), 1 + 3 * std::cos(i * M_PI / 16)));
    elements = {a, b};
    sample = DefSampleObject(135, number, FullName());
    if (auto line = QueryInterface<IGrfLine>(sample)) {
      line->SetElements(elements);
      TLineDisplayRec d = line->DisplayRec();
      d.CustomZoomWidth = static_cast<float>(XZoom);
      d.CustomZoomLength = static_cast<float>(YZoom);
      d.CustomLayout = static_cast<TLineLayout>(LineLayout);
      line->SetDisplayRec(d);
    }
  } else if (Ref<INVHatchDef> h = HatchObj()) {
    if (h->GetHeight() <= 0) return;
    TDynCoordFArray a{grid.T(7.5, 0.5), grid.T(7.5, 7.5), grid.T(0.5, 7.5)};
    for (int i = 0; i <= 8; ++i)
      a.push_back(grid.T(0.5 + 3 * std::sin(i * M_PI / 16), 0.5 + 3 * std::cos(i * M_PI / 16)));
    elements = {a};
    sample = DefSampleObject(136, number, FullName());
    if (auto area = QueryInterface<IGrfArea>(sample)) {
      area->SetElements(elements);
      TAreaDisplayRec d = area->AreaDisplay();
      d.CustomFillingZoomWidth = static_cast<float>(YZoom);
      d.CustomFillingZoomHeight = static_cast<float>(XZoom);
      d.CustomFillingAngle = AreaAngle;
      area->SetAreaDisplay(d);
    }
  }
  if (!sample) return;
  sample->Draw(Canvas.get(), FDrawCfg, dmNormal);
  if (ShowVertices)
    for (const auto& e : elements)
      for (const auto& v : e) {
        Canvas->DrawPoint(v, 0xFFFFFFFFu, static_cast<TPointType>(2), ps5, 1, 1);
        Canvas->DrawPoint(v, 0xFF000000u, static_cast<TPointType>(2), ps5, 0, 0);
      }
}

}  // namespace korvi
