#include "base/T_XorCanvas.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygon>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "rtl/Exceptions.h"

namespace korvi {

TXorCanvas::TXorCanvas(QImage& Target, Ref<IMapPixelProjection> Prj)
    : FTarget(Target), FPrj(std::move(Prj)) {
  const QImage::Format format = FTarget.format();
  if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
      format != QImage::Format_ARGB32_Premultiplied)
    throw Exception("Kreslení v režimu XOR vyžaduje 32bitový obrázek");
  if (!FPrj) throw Exception("Kreslení v režimu XOR vyžaduje projekci mapy");
}

void TXorCanvas::SetPenColor(std::uint32_t Color) { FXorValue = (Color ^ 0xE8E8E8u) & 0xFFFFFFu; }

void TXorCanvas::SetPenWidth(int Width) { FPenWidth = std::max(Width, 1); }

// The figure is painted into a mask covering its bounding box (clipped to the picture); every
// pixel of the mask is then XORed once into the picture.
template <class Paint>
void TXorCanvas::XorFigure(int left, int top, int right, int bottom, int penWidth, Paint paint) {
  const int margin = penWidth / 2 + 2;
  const long long l = std::max<long long>(0LL, static_cast<long long>(left) - margin);
  const long long t = std::max<long long>(0LL, static_cast<long long>(top) - margin);
  const long long r = std::min<long long>(FTarget.width() - 1LL, static_cast<long long>(right) + margin);
  const long long b = std::min<long long>(FTarget.height() - 1LL, static_cast<long long>(bottom) + margin);
  if (l > r || t > b) return;

  QImage mask(static_cast<int>(r - l + 1), static_cast<int>(b - t + 1), QImage::Format_ARGB32_Premultiplied);
  mask.fill(Qt::transparent);
  {
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.translate(-static_cast<int>(l), -static_cast<int>(t));
    QPen pen(Qt::black);
    if (penWidth <= 1) {
      pen.setWidth(0);  // cosmetic: one pixel, both end points drawn
      pen.setCapStyle(Qt::SquareCap);
    } else {
      pen.setWidth(penWidth);
      pen.setCapStyle(Qt::RoundCap);
      pen.setJoinStyle(Qt::RoundJoin);
    }
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    paint(painter);
  }
  for (int y = 0; y < mask.height(); ++y) {
    const auto* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
    auto* d = reinterpret_cast<QRgb*>(FTarget.scanLine(static_cast<int>(t) + y)) + l;
    for (int x = 0; x < mask.width(); ++x)
      if (qAlpha(m[x]) != 0) d[x] ^= FXorValue;
  }
}

namespace {

struct TBounds {
  int Left = INT_MAX, Top = INT_MAX, Right = INT_MIN, Bottom = INT_MIN;
  void Add(const QPoint& p) {
    Left = std::min(Left, p.x());
    Top = std::min(Top, p.y());
    Right = std::max(Right, p.x());
    Bottom = std::max(Bottom, p.y());
  }
};

}  // namespace

void TXorCanvas::DrawLine(const TMapCoordF& P1, const TMapCoordF& P2) {
  const TMapCoordF points[2] = {P1, P2};
  DrawLine(points, 2, false);
}

void TXorCanvas::DrawLine(const TMapCoordF* Points, int PointNum, bool AutoClose) {
  if (!Points || PointNum <= 1) return;
  QPolygon polygon;
  TBounds bounds;
  for (int i = 0; i < PointNum; ++i) {
    const QPoint p = FPrj->TransformR2W(Points[i]);
    polygon << p;
    bounds.Add(p);
  }
  if (AutoClose) polygon << polygon.first();
  XorFigure(bounds.Left, bounds.Top, bounds.Right, bounds.Bottom, FPenWidth,
            [&](QPainter& painter) { painter.drawPolyline(polygon); });
}

void TXorCanvas::DrawLine(const TDynCoordFArray& Points, bool AutoClose) {
  if (Points.empty()) return;
  DrawLine(Points.data(), static_cast<int>(Points.size()), AutoClose);
}

void TXorCanvas::DrawPoint(const TMapCoordF& P, TPointType PointType, TPointSize PointSize) {
  const QPoint c = FPrj->TransformR2W(P);
  const int x = c.x(), y = c.y();
  const int h = static_cast<int>(PointSize);
  if (PointSize == ps1) {
    XorFigure(x, y, x, y, 1, [&](QPainter& painter) { painter.drawPoint(x, y); });
    return;
  }
  switch (PointType) {
    case ptRect:
      XorFigure(x - h, y - h, x + h, y + h, 1, [&](QPainter& painter) {
        const QPoint outline[5] = {{x - h, y - h}, {x + h, y - h}, {x + h, y + h}, {x - h, y + h}, {x - h, y - h}};
        painter.drawPolyline(outline, 5);
      });
      break;
    case ptFullRect:
      XorFigure(x - h, y - h, x + h, y + h, 1, [&](QPainter& painter) {
        for (int column = x - h; column <= x + h; ++column) painter.drawLine(column, y - h, column, y + h);
      });
      break;
    case ptCross:
      XorFigure(x - h, y - h, x + h, y + h, 1, [&](QPainter& painter) {
        painter.drawLine(x - h, y, x + h, y);
        painter.drawLine(x, y - h, x, y + h);
      });
      break;
    case ptStar:
      XorFigure(x - h, y - h, x + h, y + h, 1, [&](QPainter& painter) {
        painter.drawLine(x - h, y - h, x + h, y + h);
        painter.drawLine(x + h, y - h, x - h, y + h);
      });
      break;
    case ptDiamond:
      XorFigure(x - h, y - h, x + h, y + h, 1, [&](QPainter& painter) {
        const QPoint outline[5] = {{x - h, y}, {x, y + h}, {x + h, y}, {x, y - h}, {x - h, y}};
        painter.drawPolyline(outline, 5);
      });
      break;
    case ptRhomb:
    case ptCircle:
    case ptFullCircle:
      break;  // these marks draw nothing on the XOR canvas
  }
}

void TXorCanvas::DrawRectangle(const TMapCoordF& P1, const TMapCoordF& P2) {
  const QPoint a = FPrj->TransformR2W(P1);
  const QPoint b = FPrj->TransformR2W(P2);
  const int left = std::min(a.x(), b.x()), right = std::max(a.x(), b.x());
  const int top = std::min(a.y(), b.y()), bottom = std::max(a.y(), b.y());
  XorFigure(left, top, right, bottom, FPenWidth, [&](QPainter& painter) {
    const QPoint outline[5] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}};
    painter.drawPolyline(outline, 5);
  });
}

void TXorCanvas::DrawCircle(const TMapCoordF& P, double R) {
  const double pixel = FPrj->OnePixelSize();
  if (!(pixel > 0)) return;
  const double radius = std::nearbyint(R / pixel);  // the default rounding is ties to even
  if (!(std::fabs(radius) < 1e7)) return;
  const int r = static_cast<int>(std::fabs(radius));
  const QPoint c = FPrj->TransformR2W(P);
  XorFigure(c.x() - r, c.y() - r, c.x() + r, c.y() + r, FPenWidth,
            [&](QPainter& painter) { painter.drawEllipse(c, r, r); });
}

}  // namespace korvi
