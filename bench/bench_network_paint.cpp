// The street network's drawing and the connection mode's pointer-move search over a town of
// 20 000 street laps (KORVI_BENCH_STN_LAPS sets another count): a grid of streets whose laps run
// between neighbouring crossings, written by the network's fixture builder into the drawing
// store, one line, one direction arrow and one label per lap.
//
// BM_StnPaint20k: the layer's Draw of the whole town into a 1920 × 1080 picture through the map
// canvas, the laps' lines, arrows and street-name labels (crossings switched off: only laps are
// compared), labels sized so that every one fits its lap. Its twin, `_Qt`: bare QPainter drawing
// the same polylines in the same pen, the same arrow polygons filled and outlined, and the same
// texts in the same font, size and turn, held in memory, into a picture of the same size. The
// pictures (KORVI_BENCH_DUMP) show the same shapes in the same places; they are not equal pixel
// for pixel (the labels' glyphs and the arrows' edges rasterise a little differently). Both start
// from the geometry: ours from the store's tile cache filled by an untimed first paint, as the
// program's first paint of a view fills it. Aim: within 1.5x of QPainter.
//
// BM_StnConnectMove20k: what the street connection mode asks on every pointer move, the nearest
// crossing and then the nearest lap within the mode's sensitivity, at 1 : 1 000, for pointer
// positions spread over the town, and the hint's name of what was found read from the register
// (crossings and laps both offered, as the vector layer starts the mode). The counter p99_ms is
// the 99th percentile of one move's search; budget: under 2 ms.

#include <benchmark/benchmark.h>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "base/R_Polyline.h"
#include "bench/BenchCacheKit.h"
#include "bench/EngineBenchKit.h"
#include "bench/QtBenchMain.h"
#include "dbaccess/JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "engine/storage/nxseHeaderAccess.h"
#include "layers/grf/S_PileFile.h"
#include "layers/network/R_NetFixture.h"
#include "layers/network/S_LayerStnCfg.h"
#include "layers/network/street/R_StnFixture.h"
#include "layers/network/street/S_LayerStn.h"
#include "mapview/I_MapViewMgrs.h"
#include "mapview/T_MapCanvasGdi.h"
#include "mapview/T_MapProjection.h"
#include "ui/R_Msg.h"

using namespace korvi;

namespace {

constexpr int PicW = 1920, PicH = 1080;
constexpr double Y0 = 740000, X0 = 1045000;
constexpr double Cell = 40;  // metres between neighbouring crossings
constexpr double LabelPx = 3, ArrowPx = 4;

int LapCount() {
  const char* v = std::getenv("KORVI_BENCH_STN_LAPS");
  const int n = v ? std::atoi(v) : 0;
  return n > 0 ? n : 20000;
}

// Street names must differ (the street table keeps its names unique); short ones (four or five characters), so that a label fits the
// lap of a town of 20 000 laps in the picture.
std::string StreetName(int I) {
  static const char* const first[] = {"Li", "Du", "Po", "Ja", "Ho", "Do", "Ze", "Ma",
                                      "Ne", "Vi", "Lu", "Ko", "Br", "Sa", "Tu"};
  static const char* const second[] = {"ná", "ní", "lá", "vá", "rá", "cká", "ská", "tá",
                                       "žná", "dá", "há", "bá", "zá", "pá", "čí"};
  std::string n = std::string(first[I % 15]) + second[(I / 15) % 15];
  if (I >= 225) n += std::to_string(I / 225);
  return n;
}

struct TGrid {
  int Cols = 0, Rows = 0;
};

// Columns and rows of crossings in the picture's proportions holding N laps (two per crossing).
TGrid GridFor(int N) {
  TGrid g;
  g.Cols = static_cast<int>(std::ceil(std::sqrt(N / 2.0 * PicW / PicH))) + 1;
  g.Rows = (N + 2 * g.Cols - 1) / (2 * g.Cols - 1) + 1;
  return g;
}

TMapCoordF CrossingAt(int R, int C) { return TMapCoordF{Y0 + C * Cell, X0 + R * Cell}; }

std::string Wkt(const TDynCoordFArray& P) {
  char b[96];
  std::string w = P.size() == 1 ? "POINT(" : "LINESTRING(";
  for (std::size_t i = 0; i < P.size(); ++i) {
    std::snprintf(b, sizeof b, "%s%.3f %.3f", i ? ", " : "", P[i].Y, P[i].X);
    w += b;
  }
  return w + ")";
}

// Rows are streets 1.., columns streets 1001..; each lap a little bent so that its arrow and
// label turn with it.
TStnFixture GridTown(int N, std::vector<TDynCoordFArray>& Lines, std::vector<std::string>& Texts) {
  const TGrid g = GridFor(N);
  TStnFixture t;
  for (int r = 0; r < g.Rows; ++r) t.Streets.push_back({r + 1, StreetName(r)});
  for (int c = 0; c < g.Cols; ++c) t.Streets.push_back({1001 + c, StreetName(g.Rows + c)});
  const auto number = [&](int r, int c) { return r * g.Cols + c + 1; };
  for (int r = 0; r < g.Rows; ++r)
    for (int c = 0; c < g.Cols; ++c)
      t.Crossings.push_back({number(r, c), Wkt({CrossingAt(r, c)}), r + 1, 1001 + c, "", 0, ""});
  const auto add = [&](int r1, int c1, int r2, int c2, std::int32_t street) {
    if (static_cast<int>(t.Laps.size()) >= N || r2 >= g.Rows || c2 >= g.Cols) return;
    const TMapCoordF a = CrossingAt(r1, c1), b = CrossingAt(r2, c2);
    const double bend = ((r1 + c1) % 3 - 1) * 2.0;
    const TMapCoordF m{(a.Y + b.Y) / 2 + (r1 == r2 ? 0 : bend), (a.X + b.X) / 2 + (r1 == r2 ? bend : 0)};
    const TDynCoordFArray pts{a, m, b};
    TStnFixtureLap lap;
    lap.Street = street;
    lap.Lap = TStreetLap{number(r1, c1), number(r2, c2)};
    lap.Wkt = Wkt(pts);
    lap.CommunicationClass = 3;
    t.Laps.push_back(lap);
    Lines.push_back(pts);
    Texts.push_back(StreetName(street > 1000 ? g.Rows + street - 1001 : street - 1));
  };
  for (int r = 0; r < g.Rows; ++r)
    for (int c = 0; c < g.Cols; ++c) {
      add(r, c, r, c + 1, r + 1);
      add(r, c, r + 1, c, 1001 + c);
    }
  return t;
}

struct TTown {
  std::unique_ptr<benchcache::TCachedFolder> Cache;
  Ref<TjivManager> Jiv;
  Ref<IjivSession> Session;
  Ref<TTableMgrsSlots> Reg;
  Ref<TLayerStn> Layer;
  TGrid Grid;
  std::vector<TDynCoordFArray> Lines;  // the twin's laps
  std::vector<std::string> Texts;      // the twin's labels
  TMapCoordF Center;
  double Scale = 0;
};

TTown* Build() {
  auto* t = new TTown;
  const int n = LapCount();
  t->Grid = GridFor(n);
  t->Cache = std::make_unique<benchcache::TCachedFolder>(
      "stn", "laps=" + std::to_string(n) + ";cell=40;bent=2;names=2;pile-tile=" + std::to_string(PileTileVersion) +
                 ";engine-table-file=" + std::to_string(nxNewTableFileVersion),
      "bench_network_paint");
  const TStnFixture town = GridTown(n, t->Lines, t->Texts);
  const auto open = [t] {
    t->Jiv = MakeRef<TjivManager>();
    t->Session = benchkit::OpenBenchEngine(*t->Jiv, t->Cache->Folder(), 1024);
    t->Jiv->SessionAddAlias("applic", "eng");
    t->Reg = MakeRef<TTableMgrsSlots>();
    t->Reg->SetJIV(t->Jiv);
    SetMapInterface(t->Reg);
  };
  if (t->Cache->Ready()) {
    open();
  } else {
    t->Cache->Rebuild([&](const std::string&) {
      open();
      std::string error;
      if (!town.Write("eng", "DATA", error)) {
        std::fprintf(stderr, "the town was not written: %s\n", error.c_str());
        std::exit(1);
      }
    });
  }
  t->Layer = MakeRef<TLayerStn>();
  t->Layer->SetDatabaseName("DATA");
  TJivError e;
  Ref<IPileFile> pile = TPileFile::Open(t->Session, "DATA", StnPileTableName, "", false, e);
  if (!pile) {
    std::fprintf(stderr, "no drawing store: %s\n", e.ToString().c_str());
    std::exit(1);
  }
  t->Layer->SetPileFile(pile);
  t->Layer->Activate();
  // The whole town in the picture, with labels and arrows at that scale; one pen for every lap;
  // labels and arrows in pixels so that every label fits its lap.
  auto& cfg = dynamic_cast<TLayerStnCfg&>(*t->Layer->GetCfg());
  TLayerStnCfgRec rec = cfg.Cfg();
  rec.CrossingDraw = {false, false, false, false};
  rec.StreetlapLineScaleRange = {0, 1000000};
  rec.StreetlapLabelScaleRange = {0, 1000000};
  rec.StreetLapTypeHighlight = shNone;
  rec.StreetlapArrowSize = TMapSize{ArrowPx, muPixel};
  cfg.SetCfg(rec);
  cfg.StreetlapLabelDisplay()->SetHeight(TMapSize{LabelPx, muPixel});
  cfg.StreetlapLabelDisplay()->SetMoveX(0);
  const double w = (t->Grid.Cols - 1) * Cell, h = (t->Grid.Rows - 1) * Cell;
  t->Center = TMapCoordF{Y0 + w / 2, X0 + h / 2};
  const double metresPerPixel = 0.0254 / 96;
  t->Scale = std::max(w / (0.95 * PicW * metresPerPixel), h / (0.95 * PicH * metresPerPixel));
  return t;
}

TTown& Town() {
  static TTown* t = Build();
  return *t;
}

void BM_StnPaint20k(benchmark::State& State) {
  TTown& t = Town();
  QImage img(PicW, PicH, QImage::Format_ARGB32_Premultiplied);
  Ref<TMapCanvasGdi> canvas = MakeRef<TMapCanvasGdi>(img);
  canvas->Projection()->SetProjection(96, t.Center, t.Scale, 0);
  img.fill(0xFFFFFFFFu);
  if (t.Layer->Draw(twPaint, 0, canvas) != lrOK) State.SkipWithError("the network was not drawn");
  for (auto _ : State) {
    img.fill(0xFFFFFFFFu);
    if (t.Layer->Draw(twPaint, 0, canvas) != lrOK) State.SkipWithError("the network was not drawn");
    benchmark::ClobberMemory();
  }
  if (const char* dir = std::getenv("KORVI_BENCH_DUMP"); dir && *dir)
    img.save(QString("%1/stn.png").arg(QString::fromLocal8Bit(dir)));
  State.counters["laps"] = static_cast<double>(t.Lines.size());
}

void BM_StnPaint20k_Qt(benchmark::State& State) {
  TTown& t = Town();
  QImage img(PicW, PicH, QImage::Format_ARGB32_Premultiplied);
  Ref<TMapProjection> proj = MakeRef<TMapProjection>(PicW, PicH);
  proj->SetProjection(96, t.Center, t.Scale, 0);
  auto& cfg = dynamic_cast<TLayerStnCfg&>(*t.Layer->GetCfg());
  // The lap's pen as the layer's display of laps gives it.
  Ref<IObjLineCfg> display = cfg.GetStreetlapDisplay(ctLap);
  const TPalette palette = t.Layer->DrawPalette("");
  const QColor colour = QColor::fromRgba(palette[display->Color()].Color | 0xFF000000u);
  const double penPx = proj->MapSize(display->Width()) / proj->OnePixelSize();
  // The shapes in pixels, as a caller holding them would keep them: the lines, the arrows turned
  // along the lap at its middle, the labels' places and turns, upright as the layer turns them.
  std::vector<QPolygonF> lines, arrows;
  struct TLabel {
    QPointF At;
    double Degrees;
  };
  std::vector<TLabel> labels;
  const TDynCoordFArray arrow{{0.5, 0}, {-0.5, -0.35}, {-0.25, 0}, {-0.5, 0.35}, {0.5, 0}};
  for (const TDynCoordFArray& l : t.Lines) {
    QPolygonF p;
    for (const TMapCoordF& c : l) p << proj->TransformR2WF(c);
    lines.push_back(p);
    TMapCoordF mid;
    double angle = 0;
    NetLineMiddle(l, mid, angle);
    const double ca = std::cos(angle), sa = std::sin(angle);
    const double size = proj->MapSize(ArrowPx, muPixel);
    QPolygonF a;
    for (const TMapCoordF& v : arrow)
      a << proj->TransformR2WF(
          TMapCoordF{mid.Y + size * (v.Y * ca - v.X * sa), mid.X + size * (v.Y * sa + v.X * ca)});
    arrows.push_back(a);
    double turn = angle;
    if (StnLabelTurns(turn, 0)) turn += std::numbers::pi;
    labels.push_back({proj->TransformR2WF(mid), -turn * 180 / std::numbers::pi});
  }
  // The layer leaves out a label longer than its lap; the twin draws every label, so the town
  // must be one where each fits, or the pair would not draw the same texts.
  const double labelHeight = proj->MapSize(LabelPx, muPixel);
  for (std::size_t i = 0; i < t.Lines.size(); ++i)
    if (PolylineLength(t.Lines[i]) < StnLabelWidth(labelHeight, t.Texts[i])) {
      State.SkipWithError("a label is longer than its lap: the layer would leave it out");
      return;
    }
  std::vector<QString> texts;
  for (const std::string& s : t.Texts) texts.push_back(QString::fromStdString(s));
  QFont font("Arial");
  font.setPixelSize(static_cast<int>(LabelPx));
  for (auto _ : State) {
    img.fill(0xFFFFFFFFu);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(colour, penPx));
    for (const QPolygonF& l : lines) p.drawPolyline(l);
    // An arrow is its area filled and its outline drawn in the lap's pen, as the symbol's two
    // elements are.
    p.setBrush(colour);
    for (const QPolygonF& a : arrows) p.drawPolygon(a);
    p.setFont(font);
    p.setPen(Qt::black);
    for (std::size_t i = 0; i < labels.size(); ++i) {
      p.save();
      p.translate(labels[i].At);
      p.rotate(labels[i].Degrees);
      p.drawText(QRectF(-100, 0, 200, LabelPx * 2), Qt::AlignHCenter | Qt::AlignTop, texts[i]);
      p.restore();
    }
    p.end();
    benchmark::ClobberMemory();
  }
  if (const char* dir = std::getenv("KORVI_BENCH_DUMP"); dir && *dir)
    img.save(QString("%1/stn_qt.png").arg(QString::fromLocal8Bit(dir)));
  State.counters["laps"] = static_cast<double>(t.Lines.size());
}

void BM_StnConnectMove20k(benchmark::State& State) {
  TTown& t = Town();
  Ref<TMapProjection> proj = MakeRef<TMapProjection>(PicW, PicH);
  proj->SetProjection(96, t.Center, 1000, 0);
  // The mode's tolerance: the pointer's sensitivity (2, the default) in pixels at the view's scale.
  const double tolerance = SensitivityPixels(2) * proj->OnePixelSize();
  const double w = (t.Grid.Cols - 1) * Cell, h = (t.Grid.Rows - 1) * Cell;
  std::uint32_t seed = 20270102;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / 16777216.0;
  };
  std::vector<double> times;
  std::int64_t hits = 0;
  for (auto _ : State) {
    const TMapCoordF at{Y0 + next() * w, X0 + next() * h};
    const auto start = std::chrono::steady_clock::now();
    TStnLocation loc;
    std::string name, hint;
    bool hit = t.Layer->NearCrossing(at, tolerance, loc);
    if (hit) {
      name = t.Layer->CrossingName(loc.Lap.Crossing2, cncBoth);
      hint = "Vybrat uliční křižovatku " + name;
    } else {
      loc = TStnLocation{};
      hit = t.Layer->NearStreetLap(at, tolerance, loc);
      if (hit) {
        name = t.Layer->StreetLapName(loc.Lap, true);
        hint = "Vybrat uliční úsek " + name;
      }
    }
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    hits += hit;
    // Every lap and crossing of the town has a street: a hit without a name would time a read of
    // the register that failed.
    if (hit && name.empty()) {
      State.SkipWithError("the register gave no name for what the search found");
      break;
    }
    benchmark::DoNotOptimize(hint);
  }
  std::sort(times.begin(), times.end());
  if (!times.empty()) State.counters["p99_ms"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
  State.counters["hit_share"] = times.empty() ? 0 : static_cast<double>(hits) / static_cast<double>(times.size());
}

}  // namespace

// aim: 1.5
BENCHMARK(BM_StnPaint20k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StnPaint20k_Qt)->Unit(benchmark::kMillisecond)->UseRealTime();
// budget: p99_ms under 2
BENCHMARK(BM_StnConnectMove20k)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv) {
  SetSilentMode(true);
  return RunQtBenchmarks(argc, argv, [] {
    TTown& t = Town();
    t.Layer->Deactivate();
    t.Layer = nullptr;
    SetMapInterface(nullptr);
    t.Reg = nullptr;
    t.Session = nullptr;
    t.Jiv = nullptr;
    t.Cache = nullptr;
  });
}
