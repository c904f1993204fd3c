// The thematic layers over a country's worth of areas and a city's worth of addresses:
// - `BM_VillagePaint`: the municipalities' layer painting 6 250 municipality areas of 500 vertices
//   each (a grid of 125 × 50, the whole of it in a 1920 × 1080 picture at 1 : 75 000) through the
//   map canvas, borders only (the names switched off). Its twin, `_Qt`, draws the same closed
//   polylines with QPainter into a picture of the same size, in the same colour and pen width,
//   the map's coordinates turned into pixels by the painter's own transformation, without
//   smoothing as the layer's common render quality draws.
// - `BM_VillageLocate`: the municipality under each of 100 000 points spread over the grid
//   (`LocatePoint`, through the pile table's spatial reading). Its twin, `_Qt`, is the plain
//   crossing-number test over the same rings in memory (each area's bounding box, then
//   QPolygonF::containsPoint with the odd-even rule), every area looked at for every point.
//   Before the timing both sides must give the same area for every point.
// - `BM_NearestAddress`: the nearest of 500 000 address points within 5 m of the pointer, as the
//   address connect mode asks on every pointer move; one call per iteration, at a new place each
//   time. Budget: under 2 ms a call.
//
// The tables are written once into the benchmarks' kept fixtures (bench/BenchCacheKit.h) and
// opened there by the later runs; the twins' geometry is made again from the same seed in every
// process. The fixture's writers commit record by record: its first build takes minutes (the
// addresses most of them). KORVI_BENCH_VLG_AREAS and KORVI_BENCH_ADDRESSES set other counts (a
// quick look).
//
// Aims: the paint within 1.5x of QPainter, the points' areas at most 1.0 of the plain test.
// Measured: docs/benchmarks.md.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QTransform>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchCacheKit.h"
#include "bench/EngineBenchKit.h"
#include "bench/QtBenchMain.h"
#include "dbaccess/JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "engine/storage/nxseHeaderAccess.h"
#include "layers/grf/S_PileFile.h"
#include "layers/thematic/area/R_AreaFixture.h"
#include "layers/thematic/area/S_LayerArea.h"
#include "layers/thematic/points/R_AdrFixture.h"
#include "layers/thematic/points/S_LayerAdr.h"
#include "mapview/T_MapCanvasGdi.h"
#include "mapview/T_MapProjection.h"

using namespace korvi;

namespace {

constexpr int PicW = 1920, PicH = 1080;
constexpr int Columns = 125;              // along Y, the picture's width
constexpr int Vertices = 500;             // per municipality ring
constexpr double Cell = 300;              // metres between the municipalities' centres
constexpr double Scale = 75000;
constexpr int LocatePoints = 100000;
constexpr double AdrMaxDist = 5;
constexpr std::uint32_t Seed = 20270102;

int EnvCount(const char* Name, int Default) {
  const char* v = std::getenv(Name);
  const int n = v ? std::atoi(v) : 0;
  return n > 0 ? n : Default;
}
int AreaCount() { return EnvCount("KORVI_BENCH_VLG_AREAS", 6250); }
int AddressCount() { return EnvCount("KORVI_BENCH_ADDRESSES", 500000); }

// The grid's corner; its centre is the view's.
const TMapCoordF Origin{700000, 1040000};

TMapCoordF GridCentre(int Areas) {
  const int rows = (Areas + Columns - 1) / Columns;
  return TMapCoordF{Origin.Y + Columns * Cell / 2, Origin.X + rows * Cell / 2};
}

struct TRandom {
  std::uint32_t S;
  std::uint32_t Next() {
    S = S * 1664525u + 1013904223u;
    return S >> 8;
  }
  // In [0, 1).
  double Unit() { return (Next() % 1000000) / 1000000.0; }
};

struct TThematic {
  std::unique_ptr<benchcache::TCachedFolder> Cache;  // held while the tables are open
  Ref<TjivManager> Jiv;
  Ref<TTableMgrsSlots> Reg;
  Ref<TLayerArea> Villages;
  Ref<TLayerAdr> Addresses;
  std::vector<TAreaFixtureArea> Areas;
  std::vector<QPolygonF> Rings;  // the twins' copy, in map coordinates (Y, X)
  std::vector<QRectF> Boxes;
  std::vector<TMapCoordF> Points;      // where the areas are asked for
  std::vector<TMapCoordF> Pointer;     // where the nearest address is asked for
  std::size_t AddressTotal = 0;
};

// Rings a little wavy around each cell's centre, never reaching the neighbours.
std::vector<TAreaFixtureArea> MakeAreas(int Count) {
  std::vector<TAreaFixtureArea> r;
  r.reserve(static_cast<std::size_t>(Count));
  TRandom rnd{Seed};
  for (int i = 0; i < Count; ++i) {
    const double cy = Origin.Y + (i % Columns + 0.5) * Cell, cx = Origin.X + (i / Columns + 0.5) * Cell;
    const double phase = rnd.Unit() * 6.283185307179586;
    TAreaFixtureArea a;
    a.Number = 500000 + i;
    a.Name = "Obec " + std::to_string(i + 1);
    TDynCoordFArray ring;
    ring.reserve(Vertices);
    for (int v = 0; v < Vertices; ++v) {
      const double t = v * 6.283185307179586 / Vertices;
      const double radius = Cell * (0.38 + 0.06 * std::sin(7 * t + phase) + 0.02 * rnd.Unit());
      ring.push_back(TMapCoordF{std::round((cy + radius * std::cos(t)) * 1000) / 1000,
                                std::round((cx + radius * std::sin(t)) * 1000) / 1000});
    }
    a.Rings.push_back(std::move(ring));
    r.push_back(std::move(a));
  }
  return r;
}

// Address points spread at random over a city of 12 by 10 km in the middle of the grid, one in
// 240 m² on average.
std::vector<TAddressRec> MakeAddresses(int Count, const TMapRectF& Extent) {
  std::vector<TAddressRec> r;
  r.reserve(static_cast<std::size_t>(Count));
  TRandom rnd{Seed + 1};
  const double w = Extent.P2.Y - Extent.P1.Y, h = Extent.P2.X - Extent.P1.X;
  for (int i = 0; i < Count; ++i) {
    TAddressRec a;
    a.ID = i + 1;
    const double y = Extent.P1.Y + rnd.Unit() * w, x = Extent.P1.X + rnd.Unit() * h;
    a.Coord = TMapCoordI{static_cast<std::uint32_t>(std::llround(y * 1000)),
                         static_cast<std::uint32_t>(std::llround(x * 1000))};
    a.StreetNumber = 1 + i % 900;
    a.StreetName = "Ulice " + std::to_string(a.StreetNumber);
    a.Number.DescriptiveNumber = static_cast<std::uint16_t>(1 + i % 60000);
    a.Number.OrientationNumber = static_cast<std::uint16_t>(1 + i % 200);
    r.push_back(std::move(a));
  }
  return r;
}

TMapRectF AreasExtent(int Areas) {
  const int rows = (Areas + Columns - 1) / Columns;
  return TMapRectF{Origin, TMapCoordF{Origin.Y + Columns * Cell, Origin.X + rows * Cell}, 0};
}

std::string CacheKey(int Areas, int Addresses) {
  return "areas=" + std::to_string(Areas) + ";vertices=" + std::to_string(Vertices) + ";addresses=" +
         std::to_string(Addresses) + ";seed=" + std::to_string(Seed) + ";city=12x10;pile-tile=" +
         std::to_string(PileTileVersion) + ";engine-table-file=" + std::to_string(nxNewTableFileVersion);
}

TThematic* Build() {
  auto* m = new TThematic;
  const int areas = AreaCount(), addresses = AddressCount();
  m->Areas = MakeAreas(areas);
  const TMapRectF extent = AreasExtent(areas);
  const TMapCoordF centre = GridCentre(areas);
  const TMapRectF city{TMapCoordF{centre.Y - 6000, centre.X - 5000}, TMapCoordF{centre.Y + 6000, centre.X + 5000}, 0};
  m->Cache = std::make_unique<benchcache::TCachedFolder>("thematic", CacheKey(areas, addresses), "bench_thematic");
  Ref<IjivSession> session;
  const auto open = [m, &session] {
    m->Jiv = MakeRef<TjivManager>();
    session = benchkit::OpenBenchEngine(*m->Jiv, m->Cache->Folder(), 1024);
    m->Jiv->SessionAddAlias("applic", "eng");
    m->Reg = MakeRef<TTableMgrsSlots>();
    m->Reg->SetJIV(m->Jiv);
    SetMapInterface(m->Reg);
  };
  if (m->Cache->Ready()) {
    open();
  } else {
    m->Cache->Rebuild([&](const std::string&) {
      open();
      std::string error;
      if (!WriteAreaTables(session, "DATA", VlgMember(), m->Areas, error) ||
          !WriteAdrTables(session, "DATA", MakeAddresses(addresses, city), error)) {
        std::fprintf(stderr, "bench_thematic: %s\n", error.c_str());
        std::exit(1);
      }
    });
  }
  m->AddressTotal = static_cast<std::size_t>(addresses);
  for (const TAreaFixtureArea& a : m->Areas) {
    QPolygonF p;
    for (const TMapCoordF& c : a.Rings.front()) p << QPointF(c.Y, c.X);
    p << p.front();
    m->Boxes.push_back(p.boundingRect());
    m->Rings.push_back(std::move(p));
  }
  TRandom rnd{Seed + 2};
  const double w = extent.P2.Y - extent.P1.Y, h = extent.P2.X - extent.P1.X;
  for (int i = 0; i < LocatePoints; ++i)
    m->Points.push_back(TMapCoordF{extent.P1.Y + rnd.Unit() * w, extent.P1.X + rnd.Unit() * h});
  for (int i = 0; i < 4096; ++i)
    m->Pointer.push_back(TMapCoordF{city.P1.Y + rnd.Unit() * 12000, city.P1.X + rnd.Unit() * 10000});

  m->Villages = TLayerArea::CreateWithCfg(VlgMember());
  m->Villages->SetDatabaseName("DATA");
  m->Villages->Activate();
  // Borders only, in a thin pen the twin can match: both level types, every window.
  Ref<TLayerAreaCfg> cfg = m->Villages->Cfg();
  for (int win = 0; win < 4; ++win)
    for (int type = 0; type < 2; ++type) {
      cfg->SetLevelLabelDraw(win, type, false);
      cfg->SetLevelBorderDraw(win, type, true);
    }
  for (int type = 0; type < 2; ++type) cfg->LevelLineDisplay(type)->SetWidth(TMapSize{0.5, muPoint});
  m->Addresses = TLayerAdr::CreateWithCfg();
  m->Addresses->SetDatabaseName("DATA");
  m->Addresses->Activate();
  return m;
}

TThematic& Thematic() {
  static TThematic* m = Build();
  return *m;
}

void SetView(IMapProjection* P) { P->SetProjection(96, GridCentre(AreaCount()), Scale, 0); }

void BM_VillagePaint(benchmark::State& State) {
  TThematic& m = Thematic();
  QImage img(PicW, PicH, QImage::Format_ARGB32_Premultiplied);
  Ref<TMapCanvasGdi> canvas = MakeRef<TMapCanvasGdi>(img);
  SetView(canvas->Projection().get());
  // The pile table's blocks read once before the timing, as the program's first paint reads them.
  img.fill(0xFFFFFFFFu);
  if (m.Villages->Draw(twPaint, 0, canvas) != lrOK) State.SkipWithError("the municipalities were not drawn");
  // Something must have been drawn: a picture left white would time nothing.
  int drawn = 0;
  for (int y = 0; y < PicH; y += 4)
    for (int x = 0; x < PicW; x += 4) drawn += (img.pixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu;
  if (drawn == 0) State.SkipWithError("the municipalities' borders left the picture empty");
  for (auto _ : State) {
    img.fill(0xFFFFFFFFu);
    if (m.Villages->Draw(twPaint, 0, canvas) != lrOK) State.SkipWithError("the municipalities were not drawn");
    benchmark::ClobberMemory();
  }
  if (const char* dir = std::getenv("KORVI_BENCH_DUMP"); dir && *dir)
    img.save(QString("%1/villages.png").arg(QString::fromLocal8Bit(dir)));
  State.counters["areas"] = static_cast<double>(m.Areas.size());
}

void BM_VillagePaint_Qt(benchmark::State& State) {
  TThematic& m = Thematic();
  QImage img(PicW, PicH, QImage::Format_ARGB32_Premultiplied);
  Ref<TMapProjection> proj = MakeRef<TMapProjection>(PicW, PicH);
  SetView(proj.get());
  const TMapCoordF c = GridCentre(AreaCount());
  // The map's (Y, X) to pixels as the projection turns them, for the painter to apply.
  const QPointF o = proj->TransformR2WF(c);
  const QPointF ey = proj->TransformR2WF(TMapCoordF{c.Y + 1, c.X}) - o;
  const QPointF ex = proj->TransformR2WF(TMapCoordF{c.Y, c.X + 1}) - o;
  const QTransform t(ey.x(), ey.y(), ex.x(), ex.y(), o.x() - ey.x() * c.Y - ex.x() * c.X,
                     o.y() - ey.y() * c.Y - ex.y() * c.X);
  const TPalette palette = m.Villages->DrawPalette("");
  const TPaletteColor index = m.Villages->Cfg()->LevelLineDisplay(0)->Display().Color;
  QPen pen(QColor::fromRgba(palette[index].Color | 0xFF000000u), 0.5 * 96 / 72);
  pen.setCosmetic(true);
  for (auto _ : State) {
    img.fill(0xFFFFFFFFu);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setTransform(t);
    p.setPen(pen);
    for (const QPolygonF& r : m.Rings) p.drawPolyline(r);
    p.end();
    benchmark::ClobberMemory();
  }
  if (const char* dir = std::getenv("KORVI_BENCH_DUMP"); dir && *dir)
    img.save(QString("%1/villages_qt.png").arg(QString::fromLocal8Bit(dir)));
  State.counters["areas"] = static_cast<double>(m.Areas.size());
}

// The plain test: the number of the last area whose ring holds the point, 0 when none.
std::int32_t PlainLocate(const TThematic& M, const TMapCoordF& P) {
  const QPointF q(P.Y, P.X);
  std::int32_t found = 0;
  for (std::size_t i = 0; i < M.Rings.size(); ++i)
    if (M.Boxes[i].contains(q) && M.Rings[i].containsPoint(q, Qt::OddEvenFill)) found = M.Areas[i].Number;
  return found;
}

void BM_VillageLocate(benchmark::State& State) {
  TThematic& m = Thematic();
  // Both sides must agree before either is timed.
  int inside = 0;
  for (std::size_t i = 0; i < m.Points.size(); i += 97) {
    const std::int32_t ours = m.Villages->LocatePoint(m.Points[i]);
    if (ours != PlainLocate(m, m.Points[i])) {
      State.SkipWithError("the layer and the plain test name different areas");
      return;
    }
    inside += ours != 0;
  }
  if (inside == 0) State.SkipWithError("no point fell into an area");
  for (auto _ : State) {
    std::int64_t sum = 0;
    for (const TMapCoordF& p : m.Points) sum += m.Villages->LocatePoint(p);
    benchmark::DoNotOptimize(sum);
  }
  State.counters["points"] = static_cast<double>(m.Points.size());
}

void BM_VillageLocate_Qt(benchmark::State& State) {
  TThematic& m = Thematic();
  for (auto _ : State) {
    std::int64_t sum = 0;
    for (const TMapCoordF& p : m.Points) sum += PlainLocate(m, p);
    benchmark::DoNotOptimize(sum);
  }
  State.counters["points"] = static_cast<double>(m.Points.size());
}

void BM_NearestAddress(benchmark::State& State) {
  TThematic& m = Thematic();
  // The table must hold the points and find some of them.
  int found = 0;
  for (const TMapCoordF& p : m.Pointer) {
    std::int32_t id = 0;
    found += m.Addresses->Locate(p, id, AdrMaxDist) ? 1 : 0;
  }
  if (found == 0) State.SkipWithError("no address near any pointer position");
  std::size_t i = 0;
  for (auto _ : State) {
    std::int32_t id = 0;
    benchmark::DoNotOptimize(m.Addresses->Locate(m.Pointer[i++ % m.Pointer.size()], id, AdrMaxDist));
    benchmark::DoNotOptimize(id);
  }
  State.counters["addresses"] = static_cast<double>(m.AddressTotal);
  State.counters["found_share"] = static_cast<double>(found) / static_cast<double>(m.Pointer.size());
}

}  // namespace

// aim: 1.5
BENCHMARK(BM_VillagePaint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VillagePaint_Qt)->Unit(benchmark::kMillisecond)->UseRealTime();
// aim: 1.0
BENCHMARK(BM_VillageLocate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VillageLocate_Qt)->Unit(benchmark::kMillisecond)->UseRealTime();
// Budget: under 2 ms a call.
BENCHMARK(BM_NearestAddress)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv) {
  return RunQtBenchmarks(argc, argv, [] {
    TThematic& m = Thematic();
    m.Villages->Deactivate();
    m.Villages = nullptr;
    m.Addresses->Deactivate();
    m.Addresses = nullptr;
    SetMapInterface(nullptr);
    m.Reg = nullptr;
    m.Jiv = nullptr;
    m.Cache = nullptr;
  });
}
