#include "modes/O_ViewSkew.h"

#include <QCursor>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

#include "base/R_CoordText.h"
#include "base/R_Geom.h"
#include "mapview/I_Picture.h"
#include "mapview/T_MapCanvasGdi.h"
#include "mapview/T_MapWindow.h"
#include "modes/O_View.h"

namespace korvi {

namespace {

constexpr TARGB SkewLightGrey = 0xFFD3D3D3;
constexpr TARGB SkewDarkGrey = 0xFFA9A9A9;

QPoint SkewPixel(const TMapCoordF& P) {
  return QPoint(static_cast<int>(std::lround(P.Y)), static_cast<int>(std::lround(P.X)));
}

// Whether the canvas lays the window's pixels onto its own pixels one to one: then the frame is
// painted straight onto the canvas instead of through a picture of the window's size.
bool SkewSamePixels(IMapWindow* MapWin, const Ref<IMapCanvas>& MC, int W, int H) {
  Ref<IMapProjection> win = MapWin->GetProjection();
  Ref<IMapProjection> canvas = MC->Projection();
  for (const QPointF& p : {QPointF(0, 0), QPointF(W, 0), QPointF(0, H)}) {
    const QPointF q = canvas->TransformR2WF(win->TransformWF2R(p));
    if (std::fabs(q.x() - p.x()) > 0.01 || std::fabs(q.y() - p.y()) > 0.01) return false;
  }
  return true;
}

// The picture's corners (0, 0), (w, 0), (0, h) and (w, h) on the window, on whole pixels.
struct TSkewCorners {
  QPoint C00, Cw0, C0h, Cwh;
};

TSkewCorners SkewCorners(int Width, int Height, double Angle, double Zenit, double Scale) {
  // Window pixels held as map points: Y the pixel x, X the pixel y.
  const TMapCoordF centre{Width / 2.0, Height / 2.0};
  TTransformation t;
  t.Rotation(centre, -Angle);
  t.Zoom(centre, Scale, Scale * std::cos(Zenit));
  return {SkewPixel(t.T(0, 0)), SkewPixel(t.T(Width, 0)), SkewPixel(t.T(0, Height)),
          SkewPixel(t.T(Width, Height))};
}

QTransform SkewPictureOnto(const QImage& Picture, const TSkewCorners& C) {
  const double w = Picture.width(), h = Picture.height();
  return QTransform((C.Cw0.x() - C.C00.x()) / w, (C.Cw0.y() - C.C00.y()) / w, (C.C0h.x() - C.C00.x()) / h,
                    (C.C0h.y() - C.C00.y()) / h, C.C00.x(), C.C00.y());
}

}  // namespace

QTransform SkewPictureTransform(const QImage& Picture, int Width, int Height, double Angle, double Zenit,
                                double Scale) {
  if (Picture.isNull()) return QTransform();
  return SkewPictureOnto(Picture, SkewCorners(Width, Height, Angle, Zenit, Scale));
}

void PaintSkewFrame(QPainter& Painter, const QImage& Picture, int Width, int Height, TARGB Background,
                    double Angle, double Zenit, double Scale) {
  Painter.fillRect(0, 0, Width, Height, QColor::fromRgba(Background));
  const TSkewCorners corners = SkewCorners(Width, Height, Angle, Zenit, Scale);
  const QPoint c00 = corners.C00, cw0 = corners.Cw0, c0h = corners.C0h, cwh = corners.Cwh;
  if (!Picture.isNull()) {
    Painter.setTransform(SkewPictureOnto(Picture, corners));
    Painter.drawImage(0, 0, Picture);
    Painter.resetTransform();
  }
  // A cosmetic pen of one pixel: the painter draws it without widening the lines.
  QPen edge(QColor::fromRgba(SkewLightGrey), 1);
  edge.setCosmetic(true);
  // The faces hang below the edges whose start lies right of their end going round the picture:
  // the edges nearest to the viewer. The picture keeps its sense of turning, so those are its
  // lower edges and the faces lie outside it, whatever the order of painting.
  const int depth = static_cast<int>(std::lround(std::sin(Zenit) * Scale * 100));
  const QPoint down(0, depth);
  const QPoint around[5] = {c00, cw0, cwh, c0h, c00};
  for (int i = 0; i < 4; ++i) {
    const QPoint s = around[i], e = around[i + 1];
    if (s.x() < e.x()) continue;
    const QPoint face[4] = {s, e, e + down, s + down};
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(QColor::fromRgba(i % 2 == 0 ? SkewLightGrey : SkewDarkGrey));
    Painter.drawPolygon(face, 4);
    const QPoint sides[4] = {e, e + down, s + down, s};
    Painter.setPen(edge);
    Painter.drawPolyline(sides, 4);
  }
  const QPoint outline[5] = {c00, cw0, cwh, c0h, c00};
  Painter.setPen(edge);
  Painter.drawPolyline(outline, 5);
}

TOMSkewView::~TOMSkewView() = default;

void TOMSkewView::DoOnCreate() {
  FTimer = std::make_unique<QTimer>();
  FTimer->setInterval(AnimationInterval);
  QObject::connect(FTimer.get(), &QTimer::timeout, [this] { Animate(); });
  IMapWindows* windows = ViewMapWindows();
  if (IMapWindow* w = windows ? windows->Active() : nullptr) FBmp = w->CreateCachedBitmap();
}

void TOMSkewView::SignalActivate(bool) {
  SetMapCursor(ViewModeCursor("CUR_HANDPOINT"), true);
  FInheritedActions = true;
  FAngle = 0;
  FZenit = 0;
  FScale = 1;
  FAnimation = 0;
  if (FTimer) FTimer->start();
}

void TOMSkewView::Animate() {
  ++FAnimation;
  const double x = FAnimation / 10.0;
  FAngle = x * 0.5235988;
  FZenit = x * 1.2217305;
  FScale = 1 - x * 0.15;
  RedrawModes();
  if (FAnimation > 9 && FTimer) FTimer->stop();
}

void TOMSkewView::PointingDeviceDown(IMapWindow*, const TMapCoordF& RP, bool) {
  FP = RP;
  FDown = true;
}

void TOMSkewView::PointingDeviceUp(IMapWindow*, const TMapCoordF&, bool) { FDown = false; }

void TOMSkewView::PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) {
  FHint = "tažením myši natočit, naklopit nebo zvětšit";
  SetMapCursor(ViewModeCursor("CUR_HANDPOINT"), false);
  if (!FDown || !MapWin) return;
  Ref<IMapProjection> pr = MapWin->GetProjection();
  const QPoint before = pr->TransformR2W(FP), now = pr->TransformR2W(RP);
  const double dx = before.x() - now.x(), dy = before.y() - now.y();
  FP = RP;
  if (Shift) {
    FScale = std::max(0.001, (dy / 150 + 1) * FScale);
  } else {
    FAngle = NormalizeAngle(dx / 150 + FAngle);
    FZenit = std::clamp(dy / 150 + FZenit, 0.0, Pi / 2);
  }
  FHint = "natočení " + AngleToStr(afDeg, 1, true, FAngle) + ", naklonění " + AngleToStr(afDeg, 1, true, FZenit) +
          ", zvětšení " + std::to_string(std::lround(FScale * 100)) + " %";
  RedrawModes();
}

void TOMSkewView::WheelUp() {
  FScale *= 1.2;
  RedrawModes();
}

void TOMSkewView::WheelDown() {
  FScale /= 1.2;
  RedrawModes();
}

QImage TOMSkewView::RenderFrame(int Width, int Height, TARGB Background) const {
  QImage frame(std::max(Width, 1), std::max(Height, 1), QImage::Format_ARGB32_Premultiplied);
  QPainter p(&frame);
  PaintSkewFrame(p, FBmp, Width, Height, Background, FAngle, FZenit, FScale);
  return frame;
}

void TOMSkewView::WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) {
  if (!MapWin || !MC) return;
  Ref<IMapProjection> pr = MapWin->GetProjection();
  const int w = pr->ClientWidth(), h = pr->ClientHeight();
  if (w <= 0 || h <= 0) return;
  Ref<IViewPaintMgr> paint = ViewPaintMgr();
  const TARGB background = paint ? paint->BackgroundColor() : 0xFFFFFFFF;
  auto* gdi = dynamic_cast<TMapCanvasGdi*>(MC.get());
  if (gdi && gdi->Graphics() && SkewSamePixels(MapWin, MC, w, h)) {
    QPainter& p = *gdi->Graphics();
    p.save();
    p.resetTransform();
    p.setOpacity(1);
    p.setClipping(false);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing, false);
    PaintSkewFrame(p, FBmp, w, h, background, FAngle, FZenit, FScale);
    p.restore();
    return;
  }
  // Any other canvas (another window's projection, a printer) gets the frame as a picture laid
  // over the window's area.
  if (FFrame.width() != w || FFrame.height() != h) FFrame = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
  {
    QPainter p(&FFrame);
    PaintSkewFrame(p, FBmp, w, h, background, FAngle, FZenit, FScale);
  }
  auto picture = MakeRef<TGdiPicture>();
  picture->LoadFromBitmap(FFrame);
  MC->DrawImage(picture, pr->TransformW2R(QPoint(0, 0)), pr->TransformW2R(QPoint(w, 0)),
                pr->TransformW2R(QPoint(0, h)), 0xFFFFFFFF, 0, 0, 0, 255);
}

}  // namespace korvi
