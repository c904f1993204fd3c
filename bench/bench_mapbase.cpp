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
// The element count is scaled down from the five million of a town's base: writing the files
// takes about a minute per 60 000 elements in the release build, once per process, and the
// measuring tool starts a process per run and side. 200 files and 300 levels keep the per-file
// and per-level work of the full base. KORVI_BENCH_DIG_ELEMENTS sets the elements per file
// (default 250: 50 000 in all).
//
// Aim: within 1.5x of QPainter. Measured (release, tools/bench-ratios on cores 13 and 14, five
// process runs a side, load average 16.6 falling to 8.7): the map base 37.2 ms, QPainter 39.4 ms
// (0.95x wall and processor). Met. Before, 262 ms against 32.9 ms (7.95x): the pile files read
// and decoded every tile again at every paint (a file's view holds more tiles than the read
// cache then kept), searched each tile for every level of the sequence and allocated an element
// per element read; the files now keep their tiles decoded between paints and visit a tile's
// parts directly in the level order, which the layer still sorts once per change of the level
// tree.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QTransform>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/QtBenchMain.h"
#include "config/T_MapCfgStorage.h"
#include "dbaccess/JIV.h"
#include "dbaccess/JIV_Vizer4.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_CodeFile.h"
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
  return n > 0 ? n : 250;
}

// A file's polylines in map coordinates (Y, X), by level, as a caller holding them would keep
// them for drawing level by level.
using TFileGeometry = std::vector<std::vector<QPolygonF>>;

struct TMapBase {
  std::filesystem::path Folder;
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

TMapBase* Build() {
  auto* m = new TMapBase;
  m->Folder = std::filesystem::temp_directory_path() / ("korvi-bench-mapbase-" + std::to_string(::getpid()));
  std::filesystem::create_directories(m->Folder);
  RegisterJivVizer4();
  m->Jiv = MakeRef<TjivManager>();
  TjivSessionConfig cfg;
  cfg.Name = "bench";
  cfg.DBType = stVizer4;
  cfg.ConnType = ctLocalServer;
  m->Jiv->SessionAdd(cfg);
  m->Jiv->SetDefaultSession("bench");
  m->Jiv->SessionAddAlias("applic", "bench");
  Ref<IjivSession> s = m->Jiv->SessionOpen("bench");
  if (!s || !s->DatabaseCreate("DATA", {TVariant(m->Folder.string())})) {
    std::fprintf(stderr, "no database: %s\n", m->Jiv->LastErrorStr().c_str());
    std::exit(1);
  }
  m->Reg = MakeRef<TTableMgrsSlots>();
  m->Reg->SetJIV(m->Jiv);
  SetMapInterface(m->Reg);

  // Short three-point lines spread over the view (about 5.8 by 3.3 km at this scale), each file
  // over all of it, levels taken in turn.
  const int per = ElementsPerFile();
  TDigInfoRecs rows;
  m->FileElements.assign(Files, TFileGeometry(Levels + 1));
  std::uint32_t seed = 20270101;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int f = 0; f < Files; ++f) {
    TJivError e;
    const std::string table = "Dig" + std::to_string(f);
    Ref<IPileFile> pf = TPileFile::Open(s, "DATA", table, "", true, e);
    if (!pf) {
      std::fprintf(stderr, "no pile table: %s\n", e.ToString().c_str());
      std::exit(1);
    }
    for (int i = 0; i < per; ++i) {
      const double y = Center.Y - 2800 + (next() % 5600000) / 1000.0;
      const double x = Center.X - 1600 + (next() % 3200000) / 1000.0;
      const double dy = (static_cast<int>(next() % 40) - 20), dx = (static_cast<int>(next() % 40) - 20);
      const auto level = static_cast<std::uint16_t>(1 + (f * 7 + i) % Levels);
      TDynCoordFArray pts{TMapCoordF{y, x}, TMapCoordF{y + dy, x + dx}, TMapCoordF{y + dy * 2, x - dx}};
      Ref<IPileElement> el = CreatePileElement(pkLine);
      QueryInterface<IPileLine>(el)->SetDescription(pts);
      el->SetIdt(TGrfIdt::Make(pkLine, level, 0, i + 1));
      el->SetLevel(level);
      pf->Write(el);
      QPolygonF poly;
      for (const TMapCoordF& p : pts) poly << QPointF(p.Y, p.X);
      m->FileElements[static_cast<std::size_t>(f)][level].push_back(poly);
    }
    pf->Flush();
    const TPileFileGlobalInfo g = pf->GlobalInfo();
    pf->Close();
    TDigInfoRec r;
    r.TableName = table;
    r.Id = static_cast<std::uint16_t>(f + 1);
    r.Use = true;
    r.RectY1 = static_cast<std::uint32_t>(g.Rect.P1.Y * 1000 + 0.5);
    r.RectX1 = static_cast<std::uint32_t>(g.Rect.P1.X * 1000 + 0.5);
    r.RectY2 = static_cast<std::uint32_t>(g.Rect.P2.Y * 1000 + 0.5);
    r.RectX2 = static_cast<std::uint32_t>(g.Rect.P2.X * 1000 + 0.5);
    r.Kinds = PileKindsToText(g.Kinds);
    r.Levels = DigLevelsToText(g.Levels);
    r.Count = g.Count;
    rows.push_back(r);
    m->Count += per;
  }
  {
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

TMapBase& MapBase() {
  static TMapBase* m = Build();
  return *m;
}

void SetView(IMapProjection* P) { P->SetProjection(96, Center, Scale, 0); }

void BM_MapBasePaint(benchmark::State& State) {
  TMapBase& m = MapBase();
  QImage img(PicW, PicH, QImage::Format_ARGB32_Premultiplied);
  Ref<TMapCanvasGdi> canvas = MakeRef<TMapCanvasGdi>(img);
  SetView(canvas->Projection().get());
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
    TMapBase& m = MapBase();
    m.Layer->Deactivate();
    m.Layer = nullptr;
    SetMapInterface(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(m.Folder, ec);
  });
}
