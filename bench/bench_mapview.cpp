// A full redraw of 100 000 map objects (lines, areas half of them hatched, texts, point marks)
// into a 1920 × 1080 map window through the map canvases, against bare QPainter drawing the
// same shapes with the same pens and brushes into a QImage of the same size.
//
//   BM_BareQPainter        the shapes projected with plain arithmetic and drawn by QPainter
//   BM_CanvasGdi           the painting canvas alone (the ratio against bare QPainter)
//   BM_CanvasWindow        the map window canvas: map and identification bitmaps, snap outlines
//   BM_MapWindowRedraw     a map window's full redraw: bitmaps, the window canvas through the
//                          paint manager, the quick-info table and the composed screen picture
// The argument -1 draws the whole scene, 0 to 4 one kind of shape only (lines, areas, hatched
// areas, texts, points), to show where the time goes.
//
// Aim: the full redraw within 1.5x bare QPainter. Measured (release, two pinned cores shared with
// other measurements, load 8-18, CPU time, medians of three with the benchmarks interleaved, two
// rounds): bare QPainter 262 / 309 ms, the painting canvas alone 1.18x / 1.09x (the figure
// without the identification pass), the window canvas 1.58x / 1.55x, the full redraw 1.76x /
// 1.66x; the previous build in the same rounds 1.18x / 1.11x, 1.71x / 1.84x, 1.98x / 1.73x. Texts
// alone through the window canvas 125 -> 83 ms (the painter's font is no longer resolved anew per
// label). Not met. What is left: the identification pass of areas (a second filling per object)
// and of texts (shaped and drawn a second time), the per-object quick-info and snap bookkeeping,
// and the hatch lattice cut to each area against the painter's pattern brush.
// Measured again (release, two pinned cores shared with other helpers' benchmarks, load average
// 22-28, CPU time, six runs with the old and new build interleaved, medians of the runs' ratios):
// the full redraw 1.64x bare QPainter (the previous build 1.75x), the window canvas 1.55x, the
// painting canvas alone 1.09x. The window now draws into its bitmaps again when their size is
// unchanged and the canvas reuses the begun object's entry; pictures equal byte for byte. Not
// met; what is left is as above (shaping each text once for both bitmaps would save about a
// thirtieth by the profile; a hatch pattern brush would change the hatches' pixels).
// Measured again (release, the two measuring cores shared with other helpers at a load average of
// 40-48 on eight cores, CPU time, six runs with the old and new build interleaved, medians; the
// bare painter itself varied by a third between runs): hatched areas alone 54.2 -> 44.4 ms on the
// painting canvas (1.55x -> 1.27x bare) and 81.9 -> 65.8 ms through the window canvas; the
// whole scene on the painting canvas 353 -> 332 ms, through the window canvas 458 -> 454 ms, the
// full redraw 528 -> 491 ms, against bare QPainter's 317 ms (all twelve runs): 1.66x -> 1.55x;
// against each build's own six bare runs 1.62x -> 1.60x, so within this load's noise (the painting
// canvas without the identification pass 1.05-1.09x). Hatch lines are laid as two points each with no lists per line and go to
// the painter in one call; the cut keeps its buffer; the identification fill sorts a row's
// crossings without swapping neighbours (the compiler read a just-swapped pair as one wide load,
// which waited for both stores: the hottest instruction of the fill); the quick-info table keeps
// its entries between redraws (its first fill of a window page-faulted a tenth of a profile). Not
// met at this load; left: the text of the identification bitmap shaped a second time (about a
// twentieth), the per-object quick-info and snap bookkeeping. Pictures equal byte for byte.
// Measured again (release, the two measuring cores shared with other helpers at a load average
// of 45-51 on eight cores, CPU time, five rounds with the old and new build interleaved, medians
// of each round's ratio to its own bare run; the bare painter varied from 214 to 323 ms): the
// window canvas 1.53x -> 1.41x bare QPainter, the full redraw 1.74x -> 1.36x (426 ms against
// 315 ms bare), the painting canvas alone (without the identification pass) 1.10x -> 1.08x.
// Texts alone (three rounds): the painting canvas 36.7 -> 28.4 ms, the window canvas 65.2 ->
// 45.2 ms, bare 30-31 ms. A line of text that comes again is laid out once per canvas and its
// glyphs painted on both bitmaps (the scene repeats each of its 1000 labels ten times; a line met
// once still goes to the painter as text, as laying it out apart costs more than the painter's
// own shaping); the identification colour is made only for shapes the painter draws; quick-info
// entries are 32 bytes with their table names kept once per redraw; the composed screen picture
// keeps its memory. Met at this load for both the window canvas and the full redraw. Pictures
// equal byte for byte.
// KORVI_BENCH_DUMP=<folder> writes the pictures of the window canvas and the painting canvas:
// two builds must give the same files.
//
// Pair (peer Qt): one line of outlined letters as wide as the window, as the drawing report and
// a label with a halo draw it: a drawing's time line with every layer's time (some 460 letters of
// 13 pixels, a pen of 2.67 pixels in the background's colour around red filling) into a 1920 x 300
// premultiplied ARGB bitmap cleared per run, smoothed.
//   BM_OutlinedTextLine     the painting canvas's DrawString with the font's outline set
//   BM_OutlinedTextLine_Qt  QPainter::drawPath of the same text's path with the same pen, brush and
//                           frame, as a Qt program draws outlined text
// The counter "differing pixels" compares the two pictures: 82 halo pixels one step of grey apart
// (the canvas's frame, made from the map's projection, and the peer's differ in the last digits;
// ours drawn as one path differs in the same pixels).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdlib>
#include <random>
#include <vector>

#include "mapview/T_MapCanvasWindow.h"
#include "mapview/T_MapWindow.h"

namespace korvi {
namespace {

constexpr int Width = 1920, Height = 1080, Count = 100000;
constexpr double Scale = 2000;  // a town district at 1:2000

enum TKind { kLine, kArea, kHatched, kText, kPoint };

struct TShape {
  TKind Kind;
  TDynCoordFArray Points;
  double PenWidth;  // pixels
  TARGB Color;
  std::string Text;
};

struct TScene {
  TMapCoordF Centre{-740000, -1045000};
  std::vector<TShape> Shapes;
  TScene() {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> dy(-Width * 0.26, Width * 0.26), dx(-Height * 0.26, Height * 0.26);
    std::uniform_real_distribution<double> step(-4, 4);
    std::uniform_int_distribution<int> kind(0, 9);
    for (int i = 0; i < Count; ++i) {
      TShape s;
      int k = kind(rng);
      s.Kind = k < 4 ? kLine : k < 6 ? kArea : k < 8 ? kHatched : k < 9 ? kText : kPoint;
      TMapCoordF p{Centre.Y + dy(rng), Centre.X + dx(rng)};
      int n = s.Kind == kLine ? 5 : s.Kind == kText || s.Kind == kPoint ? 1 : 5;
      for (int j = 0; j < n; ++j) {
        s.Points.push_back(p);
        p = TMapCoordF{p.Y + step(rng), p.X + step(rng)};
      }
      s.PenWidth = 1 + (i % 3);
      s.Color = 0xFF000000u | (rng() & 0xFFFFFF);
      s.Text = "S" + std::to_string(i % 1000);
      Shapes.push_back(std::move(s));
    }
  }
};

const TScene& Scene() {
  static TScene scene;
  return scene;
}

// With KORVI_BENCH_DUMP set to a folder, the pictures of the first round are written there as
// PNG files, so that two builds can be compared pixel for pixel.
void DumpPicture(const QImage& Image, const char* Name, int Only) {
  const char* dir = std::getenv("KORVI_BENCH_DUMP");
  if (!dir || !*dir) return;
  Image.save(QString("%1/%2_%3.png").arg(QString::fromLocal8Bit(dir), QString::fromLatin1(Name)).arg(Only));
}

void EnsureApp() {
  static QApplication* app = [] {
    if (!std::getenv("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_mapview";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  (void)app;
}

// Draws the scene through a canvas; Window brackets objects for identification and snapping.
// Only must be -1 (every kind) or one TKind.
void DrawScene(IMapCanvas* c, IMapCanvasWindow* w, int Only = -1) {
  const TScene& sc = Scene();
  IMCPen* pen = c->GetPen();
  IMCBrush* brush = c->GetBrush();
  IMCFont* font = c->GetFont();
  font->Assign("Liberation Sans", TMapSize{9, muPixel}, 0, TJustification{}, 0xFF000000);
  int n = 0;
  for (const TShape& s : sc.Shapes) {
    if (Only >= 0 && s.Kind != Only) {
      ++n;
      continue;
    }
    if (w) w->ObjectBegin(ltGrf, "T", TGrfIdt::Make(2, 1, 0, n), s.Points[0]);
    switch (s.Kind) {
      case kLine:
        pen->SetColor(s.Color);
        pen->SetWidth(TMapSize{s.PenWidth, muPixel});
        c->DrawLine(s.Points);
        break;
      case kArea:
        brush->AssignSolid(s.Color);
        c->FillPolygon(s.Points);
        break;
      case kHatched:
        brush->Assign(n % 2 ? hsSimple : hsSimpleCross, TMapSize{6, muPoint}, TMapSize{6, muPoint},
                      TMapSize{}, TMapSize{}, 0, s.Color, 0x00FFFFFF);
        c->FillPolygon(s.Points);
        break;
      case kText:
        c->DrawString(s.Points[0], 0, 1, 0, s.Text);
        break;
      case kPoint:
        c->DrawPoint(s.Points[0], s.Color, ptFullRect, ps3, 0, 0);
        break;
    }
    if (w) w->ObjectEnd();
    ++n;
  }
}

void BM_BareQPainter(benchmark::State& state) {
  EnsureApp();
  const TScene& sc = Scene();
  QImage img(Width, Height, QImage::Format_ARGB32_Premultiplied);
  const double k = 96 / 0.0254 / Scale;  // pixels per metre
  auto px = [&](const TMapCoordF& p) {
    return QPoint(static_cast<int>(std::nearbyint(Width / 2.0 - 0.5 - (p.Y - sc.Centre.Y) * k)),
                  static_cast<int>(std::nearbyint(Height / 2.0 - 0.5 + (p.X - sc.Centre.X) * k)));
  };
  QFont font("Liberation Sans");
  font.setPixelSize(9);
  QPolygon poly;
  for (auto _ : state) {
    img.fill(0xFFFFFFFF);
    QPainter p(&img);
    p.setFont(font);
    int n = 0;
    const int only = static_cast<int>(state.range(0));
    for (const TShape& s : sc.Shapes) {
      if (only >= 0 && s.Kind != only) {
        ++n;
        continue;
      }
      poly.resize(static_cast<int>(s.Points.size()));
      for (std::size_t i = 0; i < s.Points.size(); ++i) poly[static_cast<int>(i)] = px(s.Points[i]);
      const QColor c = QColor::fromRgba(s.Color);
      switch (s.Kind) {
        case kLine: {
          QPen pen(c, s.PenWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
          pen.setMiterLimit(5);
          p.setPen(pen);
          p.drawPolyline(poly);
          break;
        }
        case kArea:
          p.setPen(Qt::NoPen);
          p.setBrush(c);
          p.drawPolygon(poly, Qt::OddEvenFill);
          break;
        case kHatched:
          p.setPen(Qt::NoPen);
          p.setBrush(QBrush(c, n % 2 ? Qt::HorPattern : Qt::CrossPattern));
          p.drawPolygon(poly, Qt::OddEvenFill);
          break;
        case kText:
          p.setPen(Qt::black);
          p.drawText(poly[0] + QPoint(0, 7), QString::fromStdString(s.Text));
          break;
        case kPoint:
          p.fillRect(QRect(poly[0].x() - 1, poly[0].y() - 1, 3, 3), c);
          break;
      }
      ++n;
    }
  }
  state.counters["objects"] = Count;
}

void BM_CanvasGdi(benchmark::State& state) {
  EnsureApp();
  QImage img(Width, Height, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    img.fill(0xFFFFFFFF);
    auto c = MakeRef<TMapCanvasGdi>(img);
    c->Projection()->SetProjection(96, Scene().Centre, Scale, 0);
    DrawScene(c.get(), nullptr, static_cast<int>(state.range(0)));
  }
  DumpPicture(img, "gdi", static_cast<int>(state.range(0)));
  state.counters["objects"] = Count;
}

class TCountingSnap : public virtual ISnapMgr, public virtual TInterfacedObject {
public:
  void ObjectAdd(int, const TSnapInfo&) override {}
  void ObjectDelete(int, const TSnapInfo&) override {}
  void OutlineAdd(int, const TDynCoordIArray& L, bool) override { Points += static_cast<long>(L.size()); }
  void OutlineClear(int) override {}
  bool GetDismountDef(std::uint8_t) override { return true; }
  long Points = 0;
};

void BM_CanvasWindow(benchmark::State& state) {
  EnsureApp();
  QImage img(Width, Height, QImage::Format_ARGB32_Premultiplied);
  QImage ident(Width, Height, QImage::Format_ARGB32_Premultiplied);
  auto snap = MakeRef<TCountingSnap>();
  std::vector<TSnapInfo> table;
  table.reserve(Count);
  for (auto _ : state) {
    img.fill(0xFFFFFFFF);
    ident.fill(0xFF000000);
    table.clear();
    auto c = MakeRef<TMapCanvasWindow>(TTargetID{twPaint, 0}, img, ident,
                                       [&](const TSnapInfo& i) {
                                         table.push_back(i);
                                         return static_cast<int>(table.size()) - 1;
                                       },
                                       snap, nullptr);
    c->Projection()->SetProjection(96, Scene().Centre, Scale, 0);
    DrawScene(c.get(), c.get(), static_cast<int>(state.range(0)));
    c->Flush();
  }
  DumpPicture(img, "window_map", static_cast<int>(state.range(0)));
  DumpPicture(ident, "window_ident", static_cast<int>(state.range(0)));
  state.counters["objects"] = Count;
  state.counters["outline_points"] = static_cast<double>(snap->Points) / static_cast<double>(state.iterations());
}

// The paint manager of the benchmark: the scene through the window's canvas.
class TScenePaint : public virtual IViewPaintMgr, public virtual TInterfacedObject {
public:
  TARGB BackgroundColor() override { return 0xFFFFFFFF; }
  TARGB ErrorColor() override { return 0xFFFF0000; }
  TARGB ConflictColor() override { return 0xFFFFFFFF; }
  bool ResolveConflict() override { return false; }
  TRenderQuality RenderQuality() override { return rqStandard; }
  double PixelZoom() override { return 1; }
  double PointZoom() override { return 1; }
  double MonitorResolution() override { return 96; }
  std::uint32_t PreviewLayers() override { return 0; }
  void DrawMap(int, const Ref<IMapCanvas>& Canvas) override {
    DrawScene(Canvas.get(), dynamic_cast<IMapCanvasWindow*>(Canvas.get()));
  }
  void DrawPreview(const Ref<IMapCanvas>&, std::uint32_t) override {}
  void DrawOverlays(int, const Ref<IMapCanvas>&) override {}
};

void BM_MapWindowRedraw(benchmark::State& state) {
  EnsureApp();
  auto reg = MakeRef<TMapViewMgrsSlots>();
  reg->FPaint = MakeRef<TScenePaint>();
  auto snap = MakeRef<TCountingSnap>();
  reg->FSnap = snap;
  SetMapInterface(reg);
  {
    TMapWindow w(0);
    w.resize(Width, Height);
    w.GetProjection()->SetClientWidth(Width);
    w.GetProjection()->SetClientHeight(Height);
    w.GetProjection()->SetProjection(96, Scene().Centre, Scale, 0);
    for (auto _ : state) w.RedrawMap();
    state.counters["objects"] = Count;
    state.counters["quick_info"] = w.QuickCount();
  }
  SetMapInterface(nullptr);
}

const std::string ReportLine =
    "Kreslení okna 1: 19,2 ms (Rastry 0,0 ms, Služby WMS 0,0 ms, Vodní plochy 0,0 ms, Zeleň 0,0 ms, Digitalizované "
    "mapy 0,0 ms, Zpracovávané území 0,0 ms, Parcely 0,0 ms, Obce 0,0 ms, Okresy 0,0 ms, Kraje 0,0 ms, Katastry 0,0 "
    "ms, Městské části 0,0 ms, Oblasti vlivu 0,0 ms, Vrstevnice 0,0 ms, Uliční síť 0,0 ms, Silniční síť 0,0 ms, "
    "Videopasporty 0,0 ms, Veřejné osvětlení 0,0 ms, Adresní body 0,0 ms)";
constexpr int LineWidth = 1920, LineHeight = 300;
constexpr TARGB LineBackground = 0xFFE8E8E8u, LineFill = 0xFFFF0000u;

QImage& OutlinedLinePicture(bool Ours) {
  static QImage pictures[2] = {QImage(LineWidth, LineHeight, QImage::Format_ARGB32_Premultiplied),
                               QImage(LineWidth, LineHeight, QImage::Format_ARGB32_Premultiplied)};
  return pictures[Ours ? 1 : 0];
}

void BM_OutlinedTextLine(benchmark::State& state) {
  EnsureApp();
  QImage& img = OutlinedLinePicture(true);
  auto c = MakeRef<TMapCanvasGdi>(img);
  c->SetQuality(rqBest);
  // One metre a pixel, the anchor at the pixel (10, 20) from the top left.
  c->Projection()->SetProjection(96, TMapCoordF{0, 0}, 96 / 0.0254, 0);
  c->GetFont()->Assign("tahoma", TMapSize{13, muPixel}, 0, TJustification{jhLeft, jvTop}, TMapSize{2.67, muPixel},
                       LineBackground, LineFill);
  const TMapCoordF at{LineWidth / 2.0 - 0.5 - 10, 20 - LineHeight / 2.0 + 0.5};
  for (auto _ : state) {
    img.fill(LineBackground);
    c->DrawString(at, 0, 1, 0, ReportLine);
    benchmark::DoNotOptimize(img.constBits());
  }
}

void BM_OutlinedTextLine_Qt(benchmark::State& state) {
  EnsureApp();
  QImage& img = OutlinedLinePicture(false);
  QFont font("tahoma");
  font.setPixelSize(13);
  const QString text = QString::fromStdString(ReportLine);
  for (auto _ : state) {
    img.fill(LineBackground);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.translate(10 - 0.5, 20 - 0.5);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addText(QPointF(0, QFontMetricsF(font).ascent()), font, text);
    p.setPen(QPen(QColor::fromRgba(LineBackground), 2.67));
    p.setBrush(QColor::fromRgba(LineFill));
    p.drawPath(path);
    p.end();
    benchmark::DoNotOptimize(img.constBits());
  }
  const QImage& ours = OutlinedLinePicture(true);
  double differing = 0;
  for (int y = 0; y < LineHeight; ++y)
    for (int x = 0; x < LineWidth; ++x) differing += ours.pixel(x, y) != img.pixel(x, y);
  state.counters["differing pixels"] = differing;
  DumpPicture(ours, "outlined_line_ours", 0);
  DumpPicture(img, "outlined_line_qt", 0);
}

// Argument -1: the whole scene; 0 to 4: only the lines, areas, hatched areas, texts or points.
BENCHMARK(BM_BareQPainter)->Unit(benchmark::kMillisecond)->MinTime(2)->DenseRange(-1, 4);
BENCHMARK(BM_CanvasGdi)->Unit(benchmark::kMillisecond)->MinTime(2)->DenseRange(-1, 4);
BENCHMARK(BM_CanvasWindow)->Unit(benchmark::kMillisecond)->MinTime(2)->DenseRange(-1, 4);
BENCHMARK(BM_MapWindowRedraw)->Unit(benchmark::kMillisecond)->MinTime(2);
// aim: 1.0
BENCHMARK(BM_OutlinedTextLine)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_OutlinedTextLine_Qt)->Unit(benchmark::kMillisecond)->MinTime(1);

}  // namespace
}  // namespace korvi

BENCHMARK_MAIN();
