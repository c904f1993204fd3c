#include "mapview/T_MapCanvasWindow.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <cmath>

#include "base/R_Log.h"
#include "base/R_Polyline.h"

namespace korvi {

namespace {

TDynCoordIArray ToOutline(const TDynCoordFArray& Line) {
  TDynCoordIArray r;
  r.reserve(Line.size());
  for (const auto& p : Line)
    r.push_back(TMapCoordI{static_cast<std::uint32_t>(static_cast<std::int64_t>(std::nearbyint(p.Y * 1000))),
                           static_cast<std::uint32_t>(static_cast<std::int64_t>(std::nearbyint(p.X * 1000)))});
  return r;
}

std::size_t JoinedPoints(const TLines& Lines) {
  if (Lines.size() == 1) return Lines[0].size();
  std::size_t n = 0;
  for (const auto& l : Lines)
    if (l.size() > 2) n += l.size() + 2;
  return n;
}

}  // namespace

TMapCanvasWindow::TMapCanvasWindow(TTargetID TargetId, QImage& Bmp, QImage& Ident,
                                   TAddQuickProc AddQuick, Ref<ISnapMgr> SnapMgr,
                                   Ref<IIdentMgr> IdentMgr)
    : TMapCanvasGdi(Bmp),
      FTargetId(TargetId),
      FIdentGraphics(std::make_unique<QPainter>(&Ident)),
      FIdentBrush(Qt::black),
      FAddQuick(std::move(AddQuick)),
      FSnapMgr(std::move(SnapMgr)),
      FIdentMgr(std::move(IdentMgr)) {
  // Every identification pixel must carry an exact colour.
  FIdentGraphics->setRenderHint(QPainter::Antialiasing, false);
  FIdentGraphics->setRenderHint(QPainter::TextAntialiasing, false);
}

TMapCanvasWindow::~TMapCanvasWindow() {
  if (FIdentGraphics && FIdentGraphics->isActive()) FIdentGraphics->end();
}

void TMapCanvasWindow::SetInfoColor(TARGB Color) {
  FInfoColor = Color;
  FIdentBrush = ArgbColor(Color);
}

void TMapCanvasWindow::ObjectBegin(TLayerType Layer, const std::string& TableName,
                                   const TGrfIdt& Idt, const TMapCoordF& Origin) {
  FBegin = true;
  TSnapInfo info{Layer, TableName, Idt, Origin};
  const double scale = FPr->Scale();
  TMapScaleRange range = FIdentMgr ? FIdentMgr->QuickInfoRange() : TMapScaleRange{};
  const bool offered = (range.Min <= scale && (range.Max == 0 || range.Max >= scale)) ||
                       Layer == ltGrf || FTargetId.Target == twPreview;
  int i = offered && FAddQuick ? FAddQuick(info) : -1;
  if (i >= 0)
    SetInfoColor(IdentColor(i));
  else
    // Not in the table: a map window erases what lies below, so the pixel names no object.
    SetInfoColor(FTargetId.Target == twPaint ? 0xFF000000u : 0x00FFFFFFu);
  if (FTargetId.Target == twPaint && FSnapMgr) FSnapMgr->ObjectAdd(FTargetId.WinID, info);
}

void TMapCanvasWindow::ObjectEnd() {
  FBegin = false;
  SetInfoColor(0x00FFFFFF);
}

void TMapCanvasWindow::ObjectErase(TLayerType Layer, const std::string& TableName,
                                   const TGrfIdt& Idt) {
  FBegin = true;
  SetInfoColor(0xFF000000u);
  if (FTargetId.Target == twPaint && FSnapMgr)
    FSnapMgr->ObjectDelete(FTargetId.WinID, TSnapInfo{Layer, TableName, Idt, TMapCoordF{}});
}

void TMapCanvasWindow::CustomBegin(std::uint8_t Kind) {
  if (FDefCount >= MaxDefDepth) {
    ++FRefusedDefs;
    WriteLogFmt(mtErr, "%s: příliš mnoho vnořených definic (%d)", std::string("TMapCanvasWindow"),
                FDefCount + FRefusedDefs);
    return;
  }
  ++FDefCount;
  FDef[FDefCount] = Kind;
}

void TMapCanvasWindow::CustomEnd() {
  if (FRefusedDefs > 0) {
    --FRefusedDefs;
    return;
  }
  if (FDefCount > 0) --FDefCount;
}

bool TMapCanvasWindow::SnapPermitted() {
  if (FTargetId.Target != twPaint || !FSnapMgr) return false;
  for (int i = 1; i <= FDefCount; ++i)
    if (!FSnapMgr->GetDismountDef(FDef[i])) return false;
  return true;
}

void TMapCanvasWindow::Outline(const TDynCoordFArray& Line, bool AutoClose) {
  if (!FBegin || !SnapPermitted()) return;
  FSnapMgr->OutlineAdd(FTargetId.WinID, ToOutline(Line), AutoClose);
  if (FVertices.Draw) DrawPoints(Line, FVertices.Color, FVertices.Symbol, FVertices.Size, 0, 0);
}

void TMapCanvasWindow::SnapPoint(const TMapCoordI& Point) {
  if (!FBegin || !SnapPermitted()) return;
  FSnapMgr->OutlineAdd(FTargetId.WinID, TDynCoordIArray{Point}, false);
  if (FVertices.Draw)
    DrawPoint(TMapCoordF{Point.Y / 1000.0, Point.X / 1000.0}, FVertices.Color, FVertices.Symbol,
              FVertices.Size, 0, 0);
}

void TMapCanvasWindow::VerticesBegin(TPointType Symbol, TPointSize Size, TARGB Color) {
  FVertices = TVertices{true, Symbol, Size, Color};
}

void TMapCanvasWindow::IdentStroke(bool Closed) {
  const QPen& pen = CurrentPen();
  const bool hasCaps = !Closed && (!FStartCapPath.isEmpty() || !FEndCapPath.isEmpty());
  if (hasCaps || FPenData.DashCap == dcTriangle) {
    // Line caps and triangle ends are shapes of their own: stroked as the map has them.
    StrokePoints(*FIdentGraphics, FLC, Closed, FIdentBrush);
    return;
  }
  // The hit test looks at least a pixel around the cursor: a stroke a pixel narrower on each
  // side, solid across the dashes, still has a pixel next to every pixel of the line, and up to
  // three pixels of width it is the painter's quick one-pixel line.
  const double w = pen.widthF() > 3 ? pen.widthF() - 2 : 0;
  if (w != FIdentPen.widthF() || FIdentPen.color() != FIdentBrush || FIdentPen.capStyle() != pen.capStyle() ||
      FIdentPen.joinStyle() != pen.joinStyle()) {
    FIdentPen = QPen(FIdentBrush, w, Qt::SolidLine, pen.capStyle(), pen.joinStyle());
    FIdentPen.setMiterLimit(pen.miterLimit());
  }
  FIdentGraphics->setPen(FIdentPen);
  FIdentGraphics->setBrush(Qt::NoBrush);
  if (Closed)
    FIdentGraphics->drawPolygon(FLC);
  else
    FIdentGraphics->drawPolyline(FLC);
}

void TMapCanvasWindow::DrawLine(const TDynCoordFArray& Line) {
  TMapCanvasGdi::DrawLine(Line);
  if (Line.size() < 2) return;
  // The points the map bitmap was just painted with.
  if (IdentActive()) IdentStroke(false);
  Outline(Line, false);
}

void TMapCanvasWindow::DrawLine(const TDynCoordIArray& Line) {
  TMapCanvasGdi::DrawLine(Line);
  if (Line.size() < 2) return;
  if (IdentActive()) IdentStroke(false);
  if (!FBegin || !SnapPermitted()) return;
  FSnapMgr->OutlineAdd(FTargetId.WinID, Line, false);
  if (FVertices.Draw) {
    TDynCoordFArray f;
    for (const auto& p : Line) f.push_back(TMapCoordF{p.Y / 1000.0, p.X / 1000.0});
    DrawPoints(f, FVertices.Color, FVertices.Symbol, FVertices.Size, 0, 0);
  }
}

void TMapCanvasWindow::DrawPolygon(const TDynCoordFArray& Line) {
  TMapCanvasGdi::DrawPolygon(Line);
  if (Line.size() < 2) return;
  if (IdentActive()) IdentStroke(true);
  Outline(Line, false);
}

void TMapCanvasWindow::FillPolygons(const TLines& Lines) {
  TMapCanvasGdi::FillPolygons(Lines);
  if (JoinedPoints(Lines) < 3) return;
  if (IdentActive()) {
    FIdentGraphics->setPen(Qt::NoPen);
    FIdentGraphics->setBrush(FIdentBrush);
    if (Lines.size() == 1)
      FIdentGraphics->drawPolygon(Project(Lines[0]), Qt::OddEvenFill);
    else
      FIdentGraphics->drawPath(AreaPath(Lines));
  }
  for (const auto& ring : Lines) Outline(ring, true);
}

void TMapCanvasWindow::DrawCircle(const TMapCoordF& Origin, double Radius) {
  TMapCanvasGdi::DrawCircle(Origin, Radius);
  if (!IdentActive()) return;
  const double r = Radius / FPr->OnePixelSize();
  const QPen pen = CurrentPen();
  FIdentGraphics->setPen(QPen(FIdentBrush, std::max(pen.widthF(), 1.0)));
  FIdentGraphics->setBrush(Qt::NoBrush);
  FIdentGraphics->drawEllipse(QPointF(FPr->TransformR2W(Origin)), r, r);
}

void TMapCanvasWindow::FillCircle(const TMapCoordF& Origin, double Radius) {
  TMapCanvasGdi::FillCircle(Origin, Radius);
  if (!IdentActive()) return;
  const double r = Radius / FPr->OnePixelSize();
  FIdentGraphics->setPen(Qt::NoPen);
  FIdentGraphics->setBrush(FIdentBrush);
  FIdentGraphics->drawEllipse(QPointF(FPr->TransformR2W(Origin)), r, r);
}

void TMapCanvasWindow::DrawImageInternal(const QImage& Image, const TMapCoordF& P1,
                                         const TMapCoordF& P2, const TMapCoordF& P3,
                                         double Opacity) {
  TMapCanvasGdi::DrawImageInternal(Image, P1, P2, P3, Opacity);
  const TMapCoordF p4 = P2 + P3 - P1;
  if (IdentActive()) {
    QPolygon q;
    q << FPr->TransformR2W(P1) << FPr->TransformR2W(P2) << FPr->TransformR2W(p4)
      << FPr->TransformR2W(P3);
    FIdentGraphics->setPen(Qt::NoPen);
    FIdentGraphics->setBrush(FIdentBrush);
    FIdentGraphics->drawPolygon(q);
  }
  Outline(TDynCoordFArray{P1, P2, p4, P3}, true);
}

void TMapCanvasWindow::DrawStringInternal(const TMapCoordF& P, const std::string& Text,
                                          float Rotation, float Proportion, float Skew) {
  TMapCanvasGdi::DrawStringInternal(P, Text, Rotation, Proportion, Skew);
  if (!IdentActive()) return;
  UpdateFont();
  const double h = FPr->PixelSize(FFont.Height());
  QPainter& g = *FIdentGraphics;
  g.save();
  try {
    g.setTransform(TextTransform(P, Rotation, Proportion, Skew));
    if (h < 4.0) {
      QPen bar(FIdentBrush, h);
      bar.setCapStyle(Qt::FlatCap);
      g.setPen(bar);
      g.drawLine(QPointF(0, 0), QPointF(StringWidth(Text), 0));
    } else if (FFont.OutlineWidth().Size > 0) {
      QPen pen = FGpFontPen;
      pen.setColor(FIdentBrush);
      g.setPen(pen);
      g.setBrush(FIdentBrush);
      g.drawPath(TextPath(Text, h));
    } else {
      // Letters without smoothing: a blended edge pixel would name another object.
      if (!(FIdentFontSource == FGpFont)) {
        FIdentFontSource = FGpFont;
        FIdentFont = FGpFont;
        FIdentFont.setStyleStrategy(QFont::NoAntialias);
      }
      g.setFont(FIdentFont);
      g.setPen(FIdentBrush);
      g.drawText(QPointF(0, FMetrics->ascent()), QString::fromStdString(Text));
    }
  } catch (...) {
    g.restore();
    throw;
  }
  g.restore();
}

}  // namespace korvi
