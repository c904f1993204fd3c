// The JPEG of a situation drawing: a 2244 × 2835 page of map drawing encoded at quality 50 as
// the situation drawings store it (RGB pixels of the drawn ARGB page, through Qt's JPEG writer),
// against libjpeg with cjpeg's settings for "-quality 50" (its defaults: 4:2:0, the integer DCT,
// no optimised tables) on the same RGB pixels.
#include <benchmark/benchmark.h>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/QtBenchMain.h"
#include "layers/grf/admin/R_Situation.h"

#ifdef KORVI_BENCH_JPEG
#include <jpeglib.h>
#endif

namespace korvi {
namespace {

// A page as a map draws it: a white ground, parcels, roads, hatched lawns, tree symbols and
// labels, the same for every run.
const QImage& Page() {
  static const QImage page = [] {
    QImage img(SituationImageWidth, SituationImageHeight, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    std::mt19937 rnd(12345);
    std::uniform_int_distribution<int> x(0, SituationImageWidth), y(0, SituationImageHeight), r(10, 60);
    p.setPen(QPen(QColor(120, 120, 120), 3));
    for (int i = 0; i < 120; ++i) {
      QPolygon poly;
      const int cx = x(rnd), cy = y(rnd);
      for (int k = 0; k < 6; ++k) poly << QPoint(cx + r(rnd) * 4 - 120, cy + r(rnd) * 4 - 120);
      p.setBrush(i % 3 ? QBrush(QColor(200, 230, 180)) : QBrush(QColor(90, 160, 80), Qt::BDiagPattern));
      p.drawPolygon(poly);
    }
    p.setPen(QPen(QColor(60, 60, 60), 18, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 25; ++i) p.drawLine(x(rnd), y(rnd), x(rnd), y(rnd));
    p.setPen(QPen(QColor(0, 100, 0), 4));
    for (int i = 0; i < 600; ++i) {
      const int cx = x(rnd), cy = y(rnd), d = r(rnd);
      p.setBrush(QColor(40, 140 + d, 40));
      p.drawEllipse(QPoint(cx, cy), d, d);
    }
    QFont f("DejaVu Sans");
    f.setPixelSize(34);
    p.setFont(f);
    p.setPen(Qt::black);
    for (int i = 0; i < 300; ++i) p.drawText(x(rnd), y(rnd), QString("strom %1").arg(i));
    return img;
  }();
  return page;
}

void BM_SituationJpeg(benchmark::State& State) {
  const QImage& page = Page();
  std::string jpeg;
  for (auto _ : State) {
    if (!SituationJpeg(page, jpeg)) State.SkipWithError("the JPEG writer failed");
    benchmark::DoNotOptimize(jpeg.data());
  }
  State.counters["bytes"] = static_cast<double>(jpeg.size());
}
// aim: 1.5
BENCHMARK(BM_SituationJpeg)->Unit(benchmark::kMillisecond)->MinTime(2.0);

#ifdef KORVI_BENCH_JPEG
// libjpeg as cjpeg -quality 50 runs it, on the RGB pixels of the same page.
void BM_SituationJpeg_Cjpeg(benchmark::State& State) {
  const QImage rgb = Page().convertToFormat(QImage::Format_RGB888);
  unsigned long size = 0;
  for (auto _ : State) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(rgb.width());
    c.image_height = static_cast<JDIMENSION>(rgb.height());
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 50, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
      JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(c.next_scanline)));
      jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    benchmark::DoNotOptimize(out);
    std::free(out);
  }
  State.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_SituationJpeg_Cjpeg)->Unit(benchmark::kMillisecond)->MinTime(2.0);
#endif

}  // namespace
}  // namespace korvi

int main(int argc, char** argv) { return korvi::RunQtBenchmarks(argc, argv); }
