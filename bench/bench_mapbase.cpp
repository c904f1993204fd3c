// The map base painted into a 1920 × 1080 picture at 1 : 8 000 (the largest scale it draws at):
// 200 pile tables of short lines over the view, 300 levels in groups nested two deep (6 groups,
// 5 subgroups in each, 10 levels in each subgroup), every level in its own colour of the palette.
// Ours: the layer's Draw through the map canvas, file by file in the order of the level tree,
// with the level's style set before each level. The twin, `_Qt`: QPainter drawing the same
// polylines into a picture of the same size in the same order, colours and pen width, the map's
// coordinates turned into pixels by the painter's own transformation, without smoothing as the
// layer's common render quality draws.
// Both start from the files' geometry: ours reads it from the files' caches, which the layer
// fills on the first paint and keeps, as the program keeps them between paints; the twin holds
// it in memory. The level order is computed once per change of the level tree, not per paint.
//
// Five million elements, as a town's base holds: 25 000 lines a file (KORVI_BENCH_DIG_ELEMENTS
// sets another count per file). The files are written once into the benchmarks' kept fixtures
// (bench/BenchCacheKit.h) and opened there by the later runs; the twin's geometry is made again
// from the same seed in every process.
//
// Aim: within 1.5x of QPainter. Measured: docs/benchmarks.md.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QTransform>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchCacheKit.h"
#include "bench/EngineBenchKit.h"
#include "bench/QtBenchMain.h"
#include "config/T_MapCfgStorage.h"
#include "dbaccess/JIV.h"
#include "dbaccess/JIV_Vizer4.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_CodeFile.h"
#include "engine/storage/nxseHeaderAccess.h"
#include "layers/grf/S_PileFile.h"
#include "layers/thematic/mapbase/R_DigLevels.h"
#include "layers/thematic/mapbase/S_DigInfo.h"
#include "layers/thematic/mapbase/S_LayerDIG.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapCanvasGdi.h"
#include "mapview/T_MapProjection.h"
#include "objects/T_PileElement.h"

using namespace korvi;

namespace {

constexpr int PicW = 1920, PicH = 1080;
constexpr int Files = 200, Levels = 300;
constexpr double Scale = 8000;
const TMapCoordF Center{740000, 1045000};

int ElementsPerFile() {
  const char* v = std::getenv("KORVI_BENCH_DIG_ELEMENTS");
  const int n = v ? std::atoi(v) : 0;
  return n > 0 ? n : 25000;
}

// A file's polylines in map coordinates (Y, X), by level, as a caller holding them would keep
// them for drawing level by level.
using TFileGeometry = std::vector<std::vector<QPolygonF>>;

struct TMapBase {
  std::unique_ptr<benchcache::TCachedFolder> Cache;  // held while the files are open
  Ref<TjivManager> Jiv;
  Ref<TTableMgrsSlots> Reg;
  Ref<TLayerDIG> Layer;
  std::vector<TFileGeometry> FileElements;
  std::vector<std::uint16_t> DrawOrder;  // levels in the level tree's order
  TPalette Palette;
  long Count = 0;
};

// Level l (1..300) lies in subgroup (l-1)/10 of group (l-1)/50.
std::string LevelPath(int L) {
  const int g = (L - 1) / 50, s = (L - 1) / 10;
  return "G" + std::to_string(g) + "\\S" + std::to_string(s) + "\\L" + std::to_string(L);
}

constexpr std::uint32_t GeometrySeed = 20270101;

// The kept files' key: the generator's parameters and the layouts of the pile tables and of the
// engine's table files, so that any change of them builds the files anew.
std::string MapBaseKey(int Per) {
  return "files=" + std::to_string(Files) + ";levels=" + std::to_string(Levels) + ";per=" + std::to_string(Per) +
         ";seed=" + std::to_string(GeometrySeed) + ";lines=3;pile-tile=" + std::to_string(PileTileVersion) +
         ";engine-table-file=" + std::to_string(nxNewTableFileVersion);
}

// Short three-point lines spread over the view (about 5.8 by 3.3 km at this scale), each file
// over all of it, levels taken in turn. Each line goes to Sink (file, number, level, points) and
// into the twin's geometry.
void Generate(TMapBase& M, int Per,
              const std::function<void(int, int, std::uint16_t, const TDynCoordFArray&)>& Sink) {
  M.FileElements.assign(Files, TFileGeometry(Levels + 1));
  std::uint32_t seed = GeometrySeed;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int f = 0; f < Files; ++f) {
    for (int i = 0; i < Per; ++i) {
      const double y = Center.Y - 2800 + (next() % 5600000) / 1000.0;
      const double x = Center.X - 1600 + (next() % 3200000) / 1000.0;
      const double dy = (static_cast<int>(next() % 40) - 20), dx = (static_cast<int>(next() % 40) - 20);
      const auto level = static_cast<std::uint16_t>(1 + (f * 7 + i) % Levels);
      TDynCoordFArray pts{TMapCoordF{y, x}, TMapCoordF{y + dy, x + dx}, TMapCoordF{y + dy * 2, x - dx}};
      if (Sink) Sink(f, i, level, pts);
      QPolygonF poly;
      for (const TMapCoordF& p : pts) poly << QPointF(p.Y, p.X);
      M.FileElements[static_cast<std::size_t>(f)][level].push_back(poly);
    }
    M.Count += Per;
  }
}

// Writes the pile tables, their DigInfo rows and the level and group code book. Each file is one
// transaction: written record by record, a commit (with its flush to disk and the cipher of the
// changed blocks) per stored tile made a file of 25 000 lines take minutes.
void WriteFiles(TMapBase& M, const Ref<IjivSession>& S, int Per) {
  Ref<IjivDatabase> db;
  TDigInfoRecs rows;
  Ref<IPileFile> pf;
  int current = -1;
  const auto finish = [&] {
    if (!pf) return;
    if (!pf->Flush()) std::exit(1);
    if (!db->TransactionInProgress()) {
      std::fprintf(stderr, "the file Dig%d was written outside its transaction\n", current);
      std::exit(1);
    }
    const TPileFileGlobalInfo g = pf->GlobalInfo();
    pf->Close();
    pf = nullptr;
    if (!db->TransactionCommit()) {
      std::fprintf(stderr, "the file Dig%d was not committed\n", current);
      std::exit(1);
    }
    db = nullptr;
    TDigInfoRec r;
    r.TableName = "Dig" + std::to_string(current);
    r.Id = static_cast<std::uint16_t>(current + 1);
    r.Use = true;
    r.RectY1 = static_cast<std::uint32_t>(g.Rect.P1.Y * 1000 + 0.5);
    r.RectX1 = static_cast<std::uint32_t>(g.Rect.P1.X * 1000 + 0.5);
    r.RectY2 = static_cast<std::uint32_t>(g.Rect.P2.Y * 1000 + 0.5);
    r.RectX2 = static_cast<std::uint32_t>(g.Rect.P2.X * 1000 + 0.5);
    r.Kinds = PileKindsToText(g.Kinds);
    r.Levels = DigLevelsToText(g.Levels);
    r.Count = g.Count;
    rows.push_back(r);
  };
  Generate(M, Per, [&](int f, int i, std::uint16_t level, const TDynCoordFArray& pts) {
    if (f != current) {
      finish();
      current = f;
      // The database the table was opened in: the session lets a database go with its last
      // table when no transaction holds it, so one taken before would be another object.
      TJivError e;
      pf = TPileFile::Open(S, "DATA", "Dig" + std::to_string(f), "", true, e);
      if (!pf) {
        std::fprintf(stderr, "no pile table: %s\n", e.ToString().c_str());
        std::exit(1);
      }
      db = S->DatabaseOpen("DATA");
      if (!db || !db->TransactionStart(false)) std::exit(1);
    }
    Ref<IPileElement> el = CreatePileElement(pkLine);
    QueryInterface<IPileLine>(el)->SetDescription(pts);
    el->SetIdt(TGrfIdt::Make(pkLine, level, 0, i + 1));
    el->SetLevel(level);
    if (!pf->Write(el)) std::exit(1);
  });
  finish();
  TJivError e;
  Ref<TDigInfoFile> t = TDigInfoFile::Open("DATA", true, e);
  if (!t || !t->RewriteAll(rows)) std::exit(1);
  t->Close();
  Ref<ICodeFile> c = TCodeFile::Open(ftDigCodeFile, "DATA", "DigCodeFile", true, e);
  if (!c) std::exit(1);
  for (int l = 1; l <= Levels; ++l) c->Add("DigLevels", "Vrstvy", l, LevelPath(l));
  for (int g = 0; g < 6; ++g) c->Add("DigGroups", "Skupiny", g + 1, "G" + std::to_string(g));
  for (int sg = 0; sg < 30; ++sg)
    c->Add("DigGroups", "Skupiny", 7 + sg, "G" + std::to_string(sg / 5) + "\\S" + std::to_string(sg));
  c->Close();
}

TMapBase* Build() {
  auto* m = new TMapBase;
  const int per = ElementsPerFile();
  m->Cache = std::make_unique<benchcache::TCachedFolder>("mapbase", MapBaseKey(per), "bench_mapbase");
  const auto open = [m] {
    m->Jiv = MakeRef<TjivManager>();
    Ref<IjivSession> s = benchkit::OpenBenchEngine(*m->Jiv, m->Cache->Folder(), 1024);
    m->Jiv->SessionAddAlias("applic", "eng");
    m->Reg = MakeRef<TTableMgrsSlots>();
    m->Reg->SetJIV(m->Jiv);
    SetMapInterface(m->Reg);
    return s;
  };
  if (m->Cache->Ready()) {
    open();
    Generate(*m, per, nullptr);
  } else {
    m->Cache->Rebuild([&](const std::string&) { WriteFiles(*m, open(), per); });
  }

  m->Layer = TLayerDIG::CreateWithCfg();
  m->Layer->SetDatabaseName("DATA");
  m->Layer->SetCfgDatabaseName("DATA");
  m->Layer->Activate();
  Ref<TMapCfgStorage> store = MakeRef<TMapCfgStorage>();
  m->Layer->Cfg()->LoadConfiguration(*store, "Layers\\DIG");
  // Every level its own colour (the palette's first 120 in turn), the lines a little wider. The
  // styles stand in the order of the level list: the levels 1 to 300 first.
  std::vector<TPileAttr>& styles = m->Layer->Cfg()->LevelStyles();
  for (std::size_t i = 0; i < styles.size() && i < Levels; ++i) {
    styles[i].LineColor = static_cast<std::uint16_t>((i + 1) % 120);
    styles[i].LineWidth = TMapSize{0.5, muPoint};
  }
  m->DrawOrder = m->Layer->Cfg()->GetLevelDrawSequence(0);
  m->Palette = m->Layer->Palette();
  return m;
}

// Made at the first case that draws: a listing of the cases (how the pairs' tool asks for them)
// neither builds nor tears down the five million elements.
TMapBase* GMapBase = nullptr;

TMapBase& MapBase() {
  if (!GMapBase) GMapBase = Build();
  return *GMapBase;
}

void SetView(IMapProjection* P) { P->SetProjection(96, Center, Scale, 0); }

void BM_MapBasePaint(benchmark::State& State) {
  TMapBase& m = MapBase();
  QImage img(PicW, PicH, QImage::Format_ARGB32_Premultiplied);
  Ref<TMapCanvasGdi> canvas = MakeRef<TMapCanvasGdi>(img);
  SetView(canvas->Projection().get());
  // The files' caches filled before the timing, as the program's first paint of the view fills
  // them: the twin's geometry is in memory from the start.
  if (m.Layer->Draw(twPaint, 0, canvas) != lrOK) State.SkipWithError("the map base was not drawn");
  for (auto _ : State) {
    img.fill(0xFFFFFFFFu);
    if (m.Layer->Draw(twPaint, 0, canvas) != lrOK) State.SkipWithError("the map base was not drawn");
    benchmark::ClobberMemory();
  }
  if (const char* dir = std::getenv("KORVI_BENCH_DUMP"); dir && *dir)
    img.save(QString("%1/mapbase.png").arg(QString::fromLocal8Bit(dir)));
  State.counters["elements"] = static_cast<double>(m.Count);
}

void BM_MapBasePaint_Qt(benchmark::State& State) {
  TMapBase& m = MapBase();
  QImage img(PicW, PicH, QImage::Format_ARGB32_Premultiplied);
  Ref<TMapProjection> proj = MakeRef<TMapProjection>(PicW, PicH);
  SetView(proj.get());
  // The map's (Y, X) to pixels as the projection turns them, for the painter to apply.
  const QPointF o = proj->TransformR2WF(Center);
  const QPointF ey = proj->TransformR2WF(TMapCoordF{Center.Y + 1, Center.X}) - o;
  const QPointF ex = proj->TransformR2WF(TMapCoordF{Center.Y, Center.X + 1}) - o;
  const QTransform t(ey.x(), ey.y(), ex.x(), ex.y(), o.x() - ey.x() * Center.Y - ex.x() * Center.X,
                     o.y() - ey.y() * Center.Y - ex.y() * Center.X);
  const double width = 0.5 * 96 / 72;
  for (auto _ : State) {
    img.fill(0xFFFFFFFFu);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setTransform(t);
    for (const TFileGeometry& file : m.FileElements)
      for (std::uint16_t level : m.DrawOrder) {
        if (file[level].empty()) continue;
        QPen pen(QColor::fromRgba(m.Palette[level % 120].Color | 0xFF000000u), width);
        pen.setCosmetic(true);
        p.setPen(pen);
        for (const QPolygonF& e : file[level]) p.drawPolyline(e);
      }
    p.end();
    benchmark::ClobberMemory();
  }
  if (const char* dir = std::getenv("KORVI_BENCH_DUMP"); dir && *dir)
    img.save(QString("%1/mapbase_qt.png").arg(QString::fromLocal8Bit(dir)));
  State.counters["elements"] = static_cast<double>(m.Count);
}

}  // namespace

// aim: 1.5
BENCHMARK(BM_MapBasePaint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MapBasePaint_Qt)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  return RunQtBenchmarks(argc, argv, [] {
    if (!GMapBase) return;
    TMapBase& m = *GMapBase;
    m.Layer->Deactivate();
    m.Layer = nullptr;
    SetMapInterface(nullptr);
    m.Reg = nullptr;
    m.Jiv = nullptr;
    m.Cache = nullptr;
  });
}
