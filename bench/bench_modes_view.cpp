// The skew view's frame at 1920 × 1080 against QPainter::drawImage with the same transformation.
//
// Pair (peer Qt): both sides paint one frame onto the same 1920 × 1080 premultiplied ARGB target
// with a painter opened per frame, clear it with the background colour and draw the same
// 1920 × 1080 map picture through the same QTransform (the mode's tilt at the end of its opening
// animation: 30°, 70°, 85 %), with the same render hints (none: the preview is not smoothed).
// Ours is the mode's frame (modes/O_ViewSkew.h: PaintSkewFrame, what WindowPaint paints on the
// window's own canvas), with the grey side faces below the near edges and the outline; the peer
// paints the same faces and outline with the same calls a Qt program would make (polygons filled
// without a pen, cosmetic one-pixel polylines), its corners taken from the picture's transform.
// Both sides are QPainter calls: the pair shows what the mode spends beyond Qt's own painting of
// the same frame (its corners, its transform, its state changes).

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <QTransform>

#include <cmath>
#include <random>

#include "modes/O_ViewSkew.h"

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;
constexpr double Angle = 0.5235988;
constexpr double Zenit = 1.2217305;
constexpr double Scale = 0.85;
constexpr korvi::TARGB Background = 0xFFFFFFFF;
// The faces' greys.
constexpr korvi::TARGB LightGrey = 0xFFD3D3D3;
constexpr korvi::TARGB DarkGrey = 0xFFA9A9A9;

// A map-like picture: filled blocks and lines in a few colours over white.
const QImage& MapPicture() {
  static const QImage picture = [] {
    QImage p(Width, Height, QImage::Format_ARGB32_Premultiplied);
    p.fill(Qt::white);
    QPainter g(&p);
    std::mt19937 rnd(7);
    std::uniform_int_distribution<int> x(0, Width), y(0, Height), s(10, 120), c(0, 255);
    for (int i = 0; i < 400; ++i) {
      g.fillRect(x(rnd), y(rnd), s(rnd), s(rnd), QColor(c(rnd), c(rnd), c(rnd)));
      g.setPen(QPen(QColor(c(rnd), c(rnd), c(rnd)), 2));
      g.drawLine(x(rnd), y(rnd), x(rnd), y(rnd));
    }
    return p;
  }();
  return picture;
}

QImage& Target() {
  static QImage target(Width, Height, QImage::Format_ARGB32_Premultiplied);
  return target;
}

void BM_SkewFrame(benchmark::State& State) {
  const QImage& picture = MapPicture();
  QImage& target = Target();
  for (auto _ : State) {
    QPainter p(&target);
    korvi::PaintSkewFrame(p, picture, Width, Height, Background, Angle, Zenit, Scale);
    p.end();
    benchmark::DoNotOptimize(target.constBits());
  }
}

void BM_SkewFrame_Qt(benchmark::State& State) {
  const QImage& picture = MapPicture();
  QImage& target = Target();
  const QTransform transform = korvi::SkewPictureTransform(picture, Width, Height, Angle, Zenit, Scale);
  // The picture's corners on the target, going round it, and the faces' depth.
  const QPoint c00 = transform.map(QPointF(0, 0)).toPoint(), cw0 = transform.map(QPointF(Width, 0)).toPoint();
  const QPoint cwh = transform.map(QPointF(Width, Height)).toPoint(), c0h = transform.map(QPointF(0, Height)).toPoint();
  const QPoint around[5] = {c00, cw0, cwh, c0h, c00};
  const int depth = static_cast<int>(std::lround(std::sin(Zenit) * Scale * 100));
  for (auto _ : State) {
    QPainter p(&target);
    p.fillRect(0, 0, Width, Height, QColor::fromRgba(Background));
    p.setTransform(transform);
    p.drawImage(0, 0, picture);
    p.resetTransform();
    QPen edge(QColor::fromRgba(LightGrey), 1);
    edge.setCosmetic(true);
    const QPoint down(0, depth);
    for (int i = 0; i < 4; ++i) {
      const QPoint s = around[i], e = around[i + 1];
      if (s.x() < e.x()) continue;
      const QPoint face[4] = {s, e, e + down, s + down};
      p.setPen(Qt::NoPen);
      p.setBrush(QColor::fromRgba(i % 2 == 0 ? LightGrey : DarkGrey));
      p.drawPolygon(face, 4);
      const QPoint sides[4] = {e, e + down, s + down, s};
      p.setPen(edge);
      p.drawPolyline(sides, 4);
    }
    p.setPen(edge);
    p.drawPolyline(around, 5);
    p.end();
    benchmark::DoNotOptimize(target.constBits());
  }
  // The same frame as ours, pixel by pixel.
  QImage ours(Width, Height, QImage::Format_ARGB32_Premultiplied);
  {
    QPainter p(&ours);
    korvi::PaintSkewFrame(p, picture, Width, Height, Background, Angle, Zenit, Scale);
  }
  double differing = 0;
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) differing += ours.pixel(x, y) != target.pixel(x, y);
  State.counters["differing pixels"] = differing;
}

}  // namespace

// aim: 1.2
BENCHMARK(BM_SkewFrame)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_SkewFrame_Qt)->Unit(benchmark::kMillisecond)->MinTime(1);

BENCHMARK_MAIN();
