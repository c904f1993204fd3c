// The skew view's frame at 1920 × 1080 against QPainter::drawImage with the same transformation.
//
// Pair (peer Qt): both sides paint one frame onto the same 1920 × 1080 premultiplied ARGB target
// with a painter opened per frame, clear it with the background colour and draw the same
// 1920 × 1080 map picture through the same QTransform (the mode's tilt at the end of its opening
// animation: 30°, 70°, 85 %), with the same render hints (none: the preview is not smoothed).
// Ours is the mode's frame (modes/O_ViewSkew.h: PaintSkewFrame, what WindowPaint paints on the
// window's own canvas), which adds the grey side faces below the near edges and the outline.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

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
  for (auto _ : State) {
    QPainter p(&target);
    p.fillRect(0, 0, Width, Height, QColor::fromRgba(Background));
    p.setTransform(transform);
    p.drawImage(0, 0, picture);
    p.end();
    benchmark::DoNotOptimize(target.constBits());
  }
}

}  // namespace

// aim: 1.2
BENCHMARK(BM_SkewFrame)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_SkewFrame_Qt)->Unit(benchmark::kMillisecond)->MinTime(1);

BENCHMARK_MAIN();
