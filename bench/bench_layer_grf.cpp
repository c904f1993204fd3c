// A full redraw of the vector layer against bare QPainter over SQLite on the same objects:
// 100 000 objects of a town district's register (hedge and path lines, lawn areas, tree points,
// labels) on three levels, all inside a 1920 x 1080 view at 1:5 000 (96 dpi).
//
//   BM_LayerRedraw100k         the layer with its configuration and the file attached draws the
//                              view into the painting canvas over a bitmap (clear + Draw)
//   BM_LayerRedraw100k_Sqlite  the same shapes from SQLite (geometry as blobs, an R*Tree over the
//                              extents) drawn by QPainter into a QImage of the same size
//
// KORVI_BENCH_DUMP=<folder> writes both pictures after the runs, to see what each side drew.
//
// Ours alone, with an aim of their own (no peer does the same):
//
//   BM_LayerIdentClick1M       one identification click as the identification manager makes it
//                              (a bitmap of the window, the canvas over it, the layer's Ident of
//                              the click's square of 5 pixels around the point at 1:1 000) over a
//                              file of 1 000 000 objects spread over a 10 km square
//   BM_GrfActionsIdlePass      one idle pass of the layer's action module (UpdateActions) with the
//                              layer's file on the in-process server; the counter "round_trips"
//                              is the requests the server received per pass

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dbaccess/JIV_LocalServer.h"
#include "dbaccess/JIV_Vizer4.h"
#include "bench/EngineBenchKit.h"
#include "engine/remote/host/nxrhInProcessServer.h"
#include "layers/grf/actions/A_LayerGrf.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/grf/S_GRFCache.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapCanvasGdi.h"
#include "objects/R_ObjFactory.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/T_ObjText.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "mapview/I_MapViewMgrs.h"
#include "ui/R_Msg.h"
#include "bench/QtBenchMain.h"
#include "bench/LayerBenchKit.h"
#include "bench/GrfSceneKit.h"

using namespace korvi;
using namespace korvi::layerbench;
using namespace korvi::grfscene;
namespace fs = std::filesystem;

namespace {


// The engine's database with the file "Zelen": its levels and palette, and the scene's objects
// written in batches; the layer with its configuration and the file attached.
// The embedded engine in a folder of its own, the registry with the graphic-object cache, and the
// vector layer over the one file a side fills.
struct TEngineSide {
  std::string Folder;
  Ref<TjivManager> Mgr = MakeRef<TjivManager>();
  Ref<TBenchRegistry> Registry = MakeRef<TBenchRegistry>();
  Ref<TLayerGRF> Layer;
  explicit TEngineSide(const char* Name) : Folder(BenchFolder("layer_grf", Name)) {
    SetSilentMode(true);
    RegisterNVObjectClasses();
    InstallGrfObjectFactory();
    benchkit::OpenBenchEngine(*Mgr, Folder, 1024);
    Registry->SetJIV(Mgr);
    Registry->SetASC(MakeRef<benchkit::TBenchAsc>(kNow));
    SetMapInterface(Registry);
    Registry->Cache->Activate();
  }
  void AttachLayer(const char* Table) {
    Layer = TLayerGRF::CreateWithCfg();
    Layer->GrfCfg()->FileAdd(true, Table, "");
  }
  ~TEngineSide() {
    SetMapInterface(Registry);
    if (Layer && Layer->GrfCfg()) Layer->GrfCfg()->Deactivate();
    Layer = nullptr;
    Registry->Cache->Deactivate();
    SetMapInterface(nullptr);
    Registry = nullptr;
    Mgr = nullptr;
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }
};

struct TLayerSide : TEngineSide {
  TLayerSide() : TEngineSide("engine") {
    FillSceneFile("Zelen");
    AttachLayer("Zelen");
  }
  // The records the layer's reader hands out for the view, as the layer asks for them (outside
  // the timed runs): every object of the scene.
  std::int64_t RowsInView() {
    Ref<TLayerGrfCfg> cfg = Layer->GrfCfg();
    Ref<IGrfFileCfg> fc = cfg->GetFileCfg(0);
    Ref<IGrfFile> file = cfg->GetFileReadCache(0);
    const TWordDynArray levels = fc->GetLevelSequence(stDraw, 0);
    const TMapRectF view{TMapCoordF{kCentre.Y - kHalfY, kCentre.X - kHalfX},
                         TMapCoordF{kCentre.Y + kHalfY, kCentre.X + kHalfX}, 0};
    std::int64_t n = 0;
    file->ReadRecordsRect(pmNone, "", fc->GetKindSequence(stDraw, 0),
                          std::vector<std::uint16_t>(levels.begin(), levels.end()), fc->ReadingOrder(), view, "",
                          TMapSpread{}, rdForward, [&](void*) { ++n; });
    return n;
  }
};

// The same shapes in SQLite: one row per object with its kind, level, palette index, expiry,
// vertices as a blob of (Y, X) doubles and text, and an R*Tree over the extents.
struct TSqliteSide {
  std::string Folder = BenchFolder("layer_grf", "sqlite");
  sqlite3* Db = nullptr;
  TSqliteSide() {
    sqlite3_open((Folder + "/g.db").c_str(), &Db);
    Exec("PRAGMA journal_mode=OFF");
    Exec("PRAGMA synchronous=OFF");
    Exec("CREATE TABLE g (id INTEGER PRIMARY KEY, kind INT, level INT, color INT, expire REAL, geom BLOB, txt TEXT)");
    Exec("CREATE VIRTUAL TABLE r USING rtree(id, y1, y2, x1, x2)");
    Exec("BEGIN");
    sqlite3_stmt* g = nullptr;
    sqlite3_stmt* r = nullptr;
    sqlite3_prepare_v2(Db, "INSERT INTO g VALUES (?,?,?,?,?,?,?)", -1, &g, nullptr);
    sqlite3_prepare_v2(Db, "INSERT INTO r VALUES (?,?,?,?,?)", -1, &r, nullptr);
    std::int64_t id = 0;
    std::vector<double> blob;
    for (const TShape& s : Scene()) {
      ++id;
      blob.clear();
      double y1 = s.Points[0].Y, y2 = y1, x1 = s.Points[0].X, x2 = x1;
      for (const TMapCoordF& p : s.Points) {
        blob.push_back(p.Y);
        blob.push_back(p.X);
        y1 = std::min(y1, p.Y);
        y2 = std::max(y2, p.Y);
        x1 = std::min(x1, p.X);
        x2 = std::max(x2, p.X);
      }
      sqlite3_bind_int64(g, 1, id);
      sqlite3_bind_int(g, 2, s.Kind);
      sqlite3_bind_int(g, 3, s.Level);
      sqlite3_bind_int(g, 4, s.Color);
      sqlite3_bind_double(g, 5, GrfExpireNever);
      sqlite3_bind_blob(g, 6, blob.data(), static_cast<int>(blob.size() * sizeof(double)), SQLITE_TRANSIENT);
      if (s.Text.empty())
        sqlite3_bind_null(g, 7);
      else
        sqlite3_bind_text(g, 7, s.Text.c_str(), static_cast<int>(s.Text.size()), SQLITE_TRANSIENT);
      sqlite3_step(g);
      sqlite3_reset(g);
      sqlite3_bind_int64(r, 1, id);
      sqlite3_bind_double(r, 2, y1);
      sqlite3_bind_double(r, 3, y2);
      sqlite3_bind_double(r, 4, x1);
      sqlite3_bind_double(r, 5, x2);
      sqlite3_step(r);
      sqlite3_reset(r);
    }
    sqlite3_finalize(g);
    sqlite3_finalize(r);
    Exec("COMMIT");
  }
  ~TSqliteSide() {
    sqlite3_close(Db);
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }
  void Exec(const char* Sql) {
    if (sqlite3_exec(Db, Sql, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
  }
};

std::unique_ptr<TLayerSide>& LayerSlot() {
  static std::unique_ptr<TLayerSide> s;
  return s;
}
std::unique_ptr<TSqliteSide>& SqliteSlot() {
  static std::unique_ptr<TSqliteSide> s;
  return s;
}

// Both sides read the same 100 000 objects for the same rectangle (the view), with the same
// conditions (the three levels, the drawable kinds, an expiry after the server's time), in the
// same order (level, then areas, lines, texts, points: the file's default kind order), and draw
// every one of them into a 1920 x 1080 bitmap cleared to white: lines as polylines with their
// pen, areas filled and outlined, texts in Arial of the same pixel height, points as a small
// mark (the layer's mark of a tree without a point definition is a square of 7 x 10 pixels with
// its diagonals, bare QPainter's a circle of 8 pixels). Ours reads each record with its stored
// form through the file's rectangle reader, loads the object and draws it through the painting
// canvas with its display attributes and the file's palette; SQLite's side reads the rows through
// its R*Tree joined to the table, decodes the vertex blob and paints with QPainter directly.
// Both paint without antialiasing (the canvas's standard quality, QPainter's default); the running
// program's map window paints the layer with the paint manager's quality, high (antialiased)
// unless the drawing settings or the layer's own setting chose the standard one; at high quality
// this pair's layer side takes some 1.6 times as long (tools/program-redraw compares the program
// with this side).
void BM_LayerRedraw100k(benchmark::State& State) {
  if (!LayerSlot()) LayerSlot() = std::make_unique<TLayerSide>();
  TLayerSide& side = *LayerSlot();
  QImage img(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  Ref<TMapCanvasGdi> canvas = MakeRef<TMapCanvasGdi>(img);
  canvas->Projection()->SetProjection(kDpi, kCentre, kScale, 0);
  SetMapInterface(side.Registry);
  for (auto _ : State) {
    canvas->Clear(0xFFFFFFFFu);
    if (side.Layer->Draw(twPaint, 0, canvas) != lrOK) {
      State.SkipWithError("the layer's drawing failed");
      break;
    }
  }
  canvas = nullptr;
  State.counters["rows"] = static_cast<double>(side.RowsInView());
  State.counters["ink"] = Ink(img);
  Dump(img, "layer");
}
// aim: 1.5
BENCHMARK(BM_LayerRedraw100k)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1)->MinTime(3);

void BM_LayerRedraw100k_Sqlite(benchmark::State& State) {
  if (!SqliteSlot()) SqliteSlot() = std::make_unique<TSqliteSide>();
  TSqliteSide& side = *SqliteSlot();
  const TScenePainter painter;
  QImage img(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(side.Db,
                     "SELECT g.kind, g.color, g.geom, g.txt FROM r JOIN g ON g.id = r.id "
                     "WHERE r.y2 >= ? AND r.y1 <= ? AND r.x2 >= ? AND r.x1 <= ? AND g.kind BETWEEN 1 AND 9 "
                     "AND g.level IN (1, 2, 3) AND g.expire > ? "
                     "ORDER BY g.level, CASE g.kind WHEN 8 THEN 0 WHEN 7 THEN 1 WHEN 3 THEN 2 WHEN 5 THEN 3 "
                     "WHEN 2 THEN 4 WHEN 9 THEN 5 WHEN 6 THEN 6 WHEN 4 THEN 7 ELSE 8 END",
                     -1, &st, nullptr);
  QPolygon poly;
  std::int64_t drawn = 0;
  for (auto _ : State) {
    img.fill(0xFFFFFFFFu);
    QPainter p(&img);
    p.setFont(painter.Font());
    sqlite3_bind_double(st, 1, kCentre.Y - kHalfY);
    sqlite3_bind_double(st, 2, kCentre.Y + kHalfY);
    sqlite3_bind_double(st, 3, kCentre.X - kHalfX);
    sqlite3_bind_double(st, 4, kCentre.X + kHalfX);
    sqlite3_bind_double(st, 5, kNow);
    std::int64_t n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      ++n;
      const int kind = sqlite3_column_int(st, 0);
      const auto* blob = static_cast<const unsigned char*>(sqlite3_column_blob(st, 2));
      const int count = sqlite3_column_bytes(st, 2) / static_cast<int>(2 * sizeof(double));
      poly.resize(count);
      for (int i = 0; i < count; ++i) {
        double v[2];
        std::memcpy(v, blob + static_cast<std::size_t>(i) * sizeof v, sizeof v);
        poly[i] = TScenePainter::Px(v[0], v[1]);
      }
      QString text;
      if (kind == 4)
        text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)), sqlite3_column_bytes(st, 3));
      painter.Paint(p, kind, static_cast<std::uint16_t>(sqlite3_column_int(st, 1)), poly, text);
    }
    sqlite3_reset(st);
    drawn = n;
  }
  sqlite3_finalize(st);
  State.counters["rows"] = static_cast<double>(drawn);
  State.counters["ink"] = Ink(img);
  Dump(img, "sqlite");
}
BENCHMARK(BM_LayerRedraw100k_Sqlite)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1)->MinTime(3);

// --- identification over 1 000 000 objects -------------------------------------------------------

constexpr int kIdentObjects = 1000000;
constexpr double kDistrictHalf = 5000;  // a town district of 10 x 10 km
constexpr double kClickScale = 1000;
constexpr int kClickPoints = 64;

// The objects of the district, made batch by batch without keeping them: the scene's mix (four
// lines, three areas, two trees and a label in every ten) spread over the square. The first
// vertex of every object whose number is a multiple of kIdentObjects / kClickPoints is a click.
TShape DistrictShape(std::mt19937& Rng, int I) {
  std::uniform_real_distribution<double> pos(-kDistrictHalf, kDistrictHalf);
  TShape s;
  s.Kind = ShapeKind(I);
  s.Level = static_cast<std::uint16_t>(1 + I % 3);
  s.Color = static_cast<std::uint16_t>(1 + I % 15);
  const double y = pos(Rng);
  ShapeBody(s, TMapCoordF{kCentre.Y + y, kCentre.X + pos(Rng)}, Rng, I);
  return s;
}

// The district's file "Obvod" on the embedded engine and the layer over it.
struct TIdentSide : TEngineSide {
  std::vector<TMapCoordF> Clicks;
  TIdentSide() : TEngineSide("ident") {
    Fill();
    AttachLayer("Obvod");
  }
  void Fill() {
    TJivError e;
    Ref<IGrfFile> file = TGrfFile::Open("DATA", "Obvod", "", true, e);
    if (!file) std::abort();
    auto levels = MakeRef<TObjLevels>();
    levels->AddLevel(1, "Živé ploty a cesty");
    levels->AddLevel(2, "Trávníky");
    levels->AddLevel(3, "Stromy a popisy");
    auto palette = MakeRef<TObjPalette>();
    palette->LoadDefault();
    if (!file->ObjectInsert(levels, true) || !file->ObjectInsert(palette, true)) std::abort();
    Ref<IjivTable> t = QueryInterface<IjivTable>(file->FetchDataSource());
    std::mt19937 rng(20261218);
    std::vector<TGrfFileRecBuf> recs(kBatch);
    for (int from = 0; from < kIdentObjects; from += kBatch) {
      for (int i = 0; i < kBatch; ++i) {
        const int n = from + i;
        const TShape s = DistrictShape(rng, n);
        if (n % (kIdentObjects / kClickPoints) == 0) Clicks.push_back(s.Points[0]);
        TGrfFileRec r;
        if (!MakeObject(s, n + 1)->SaveToData(r)) std::abort();
        r.ExpireTime = GrfExpireNever;
        GrfRecToBuf(r, recs[static_cast<std::size_t>(i)]);
      }
      if (!t->RecordsAdd(recs.data(), kBatch)) std::abort();
      for (auto& b : recs) b.Data.Clear();
    }
    file->CalcSystemInfo();
    file->Close();
  }
};

std::unique_ptr<TIdentSide>& IdentSlot() {
  static std::unique_ptr<TIdentSide> s;
  return s;
}

// A click of the identification mode on a point where an object begins (64 such points in turn):
// what the identification manager does for the vector layer, from the bitmap of a 1920 x 1080
// window at 1:1 000 to the objects found in the square of 5 pixels (isNormal) around the point.
void BM_LayerIdentClick1M(benchmark::State& State) {
  if (!IdentSlot()) IdentSlot() = std::make_unique<TIdentSide>();
  TIdentSide& side = *IdentSlot();
  SetMapInterface(side.Registry);
  const double tolerance = 5 * kClickScale * 0.0254 / kDpi;
  std::size_t next = 0;
  std::int64_t found = 0;
  for (auto _ : State) {
    const TMapCoordF c = side.Clicks[next++ % side.Clicks.size()];
    QImage bmp(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    bmp.fill(0);
    Ref<TMapCanvasGdi> canvas = MakeRef<TMapCanvasGdi>(bmp);
    canvas->Projection()->SetProjection(kDpi, c, kClickScale, 0);
    canvas->SetErrorColor(0xFFFFFFFFu);
    canvas->SetQuality(rqStandard);
    const TMapRectF square{TMapCoordF{c.Y - tolerance, c.X - tolerance}, TMapCoordF{c.Y + tolerance, c.X + tolerance}, 0};
    Ref<IMapObjects> objects = MakeRef<TMapObjects>();
    if (side.Layer->Ident(0, canvas, square, objects) != lrOK) {
      State.SkipWithError("the layer's identification failed");
      break;
    }
    found += objects->Count();
  }
  State.counters["found"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
// aim: under 50 ms a click (ours alone: no peer identifies)
BENCHMARK(BM_LayerIdentClick1M)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1)->MinTime(3);

// --- the idle pass of the action module ----------------------------------------------------------


// The tables' registry with the object model's services and the map view's GUI manager.
class TIdleRegistry : public TBenchRegistry, public virtual IMapViewMgrs {
public:
  Ref<IViewAsc> ViewAsc() override { return nullptr; }
  Ref<IViewPaintMgr> ViewPaint() override { return nullptr; }
  Ref<IViewLayerMgr> ViewLayers() override { return nullptr; }
  Ref<IViewGUI> ViewGUI() override { return Gui; }
  Ref<IViewCfgMgr> ViewCfg() override { return nullptr; }
  Ref<IViewControlMgr> ViewControl() override { return nullptr; }
  Ref<ILocalizationMgr> Localization() override { return nullptr; }
  Ref<ILocationMgr> Location() override { return nullptr; }
  Ref<IProcessControlMgr> ProcessControl() override { return nullptr; }
  Ref<ISoundMgr> Sound() override { return nullptr; }
  Ref<IMapOMD> OMD() override { return nullptr; }
  Ref<IIdentMgr> Ident() override { return nullptr; }
  Ref<ISnapMgr> Snap() override { return nullptr; }
  Ref<IViewTemplates> Templates() override { return nullptr; }
  Ref<IViewDocuments> Documents() override { return nullptr; }
  Ref<TBenchGui> Gui = MakeRef<TBenchGui>();
};

// The in-process server on a folder of its own, the layer's file "Zelen" on it with 1 000 lines
// and 10 of them selected, and the layer's action module with every command shown (an opener
// each, every right granted), as a user with a map window sees it between two clicks.
struct TIdleSide {
  std::string Root = BenchFolder("layer_grf", "idle");
  TjivLocalServer Local;
  std::shared_ptr<TnxInProcessServerTransport> Server;
  Ref<TjivManager> Mgr = MakeRef<TjivManager>();
  Ref<TIdleRegistry> Registry = MakeRef<TIdleRegistry>();
  Ref<TLayerGRF> Layer;
  std::unique_ptr<TLayerGrfActions> Actions;
  TIdleSide() {
    SetSilentMode(true);
    RegisterNVObjectClasses();
    InstallGrfObjectFactory();
    RegisterJivVizer4();
    fs::create_directories(Root + "/data/db");
    fs::permissions(Root + "/data", fs::perms::owner_all, fs::perm_options::replace);
    Local.Start(Root + "/data");
    Server = nxInProcessServer(nxInProcessServerHandleOf(Local.Host()));
    TjivSessionConfig cfg;
    cfg.Name = "eng";
    cfg.DBType = stVizer4;
    cfg.ConnType = ctLocalCOM;
    cfg.Host = Local.Host();
    Mgr->SessionAdd(cfg);
    Mgr->SetDefaultSession("eng");
    Ref<IjivSession> s = Mgr->SessionOpen("eng");
    if (!s || !Server) std::abort();
    s->DatabaseCreate("DATA", {TVariant(std::string("db"))});
    Registry->SetJIV(Mgr);
    Registry->SetASC(MakeRef<benchkit::TBenchAsc>(kNow));
    Registry->SetSysAdmin(MakeRef<TBenchSysAdmin>());
    SetMapInterface(Registry);
    Registry->Cache->Activate();
    {
      TJivError e;
      Ref<IGrfFile> file = TGrfFile::Open("DATA", "Zelen", "", true, e);
      if (!file) std::abort();
      auto levels = MakeRef<TObjLevels>();
      levels->AddLevel(1, "Živé ploty a cesty");
      auto palette = MakeRef<TObjPalette>();
      palette->LoadDefault();
      if (!file->ObjectInsert(levels, true) || !file->ObjectInsert(palette, true)) std::abort();
      for (int n = 0; n < 1000; ++n) {
        TShape sh = Scene()[static_cast<std::size_t>(n * 10)];  // lines of level 1
        if (!file->ObjectInsert(MakeObject(sh, n + 1), true)) std::abort();
      }
      file->CalcSystemInfo();
      file->Close();
    }
    Layer = TLayerGRF::CreateWithCfg();
    Layer->Activate();
    Layer->GrfCfg()->FileAdd(true, "Zelen", "");
    Layer->GrfCfg()->SetActiveFileIndex(0);
    Ref<ISelectFile> sel = Layer->SelectFile();
    for (int n = 1; n <= 10; ++n) sel->Insert(TGrfIdt::Make(2, 1, 0, n), 1);
    Actions = std::make_unique<TLayerGrfActions>(nullptr, Layer->NewAppEnv());
    TLayerGrfActionHooks& h = Actions->Hooks;
    h.Busy = [] { return false; };
    h.ModuleEnabled = [](int) { return true; };
    h.AppName = [] { return std::string("Zeleň"); };
    h.LayerDatabase = h.CfgDatabase = [] { return std::string("DATA"); };
    h.SyncTableExists = [](const std::string&, const std::string&, bool& Exists, std::string&) {
      Exists = false;
      return true;
    };
    h.SelectCount = h.SelectFileCount = [this] { return Layer->SelectionCount(); };
    SetEngineSqlHooks(h, Mgr);
    for (QAction* a : Actions->Actions()) h.Openers[a->objectName().toStdString()] = [] {};
    // The graphic selection is offered with its dialog, as every other command with its opener.
    h.SelectGraphicDialog = [](const Ref<IGrfObject>&, bool&) {};
    Actions->RefreshRights(Registry->SysAdmin()->Rights());
  }
  ~TIdleSide() {
    SetMapInterface(Registry);
    Actions.reset();
    Layer->Deactivate();
    if (Layer->GrfCfg()) Layer->GrfCfg()->Deactivate();
    Layer = nullptr;
    Registry->Cache->Deactivate();
    SetMapInterface(nullptr);
    Registry = nullptr;
    Mgr = nullptr;
    Server = nullptr;
    Local.Stop();
    std::error_code ec;
    fs::remove_all(Root, ec);
  }
};

std::unique_ptr<TIdleSide>& IdleSlot() {
  static std::unique_ptr<TIdleSide> s;
  return s;
}

// The pass the GUI manager makes whenever the program is idle: every command's enabled state
// from the map, the active file's synchronisation, the selection and the application's checks.
void BM_GrfActionsIdlePass(benchmark::State& State) {
  if (!IdleSlot()) IdleSlot() = std::make_unique<TIdleSide>();
  TIdleSide& side = *IdleSlot();
  SetMapInterface(side.Registry);
  side.Actions->UpdateActions();  // the first pass after a change may read what the next ones keep
  const std::int64_t before = side.Server->Stats.MessagesReceived.load();
  for (auto _ : State) side.Actions->UpdateActions();
  const std::int64_t requests = side.Server->Stats.MessagesReceived.load() - before;
  // The counter must see the layer's requests at all: counting the selection's rows asks the server.
  const std::int64_t beforeCount = side.Server->Stats.MessagesReceived.load();
  if (side.Layer->SelectFile()->Count() != 10 || side.Server->Stats.MessagesReceived.load() == beforeCount)
    State.SkipWithError("the server's counter did not see the selection's count");
  State.counters["round_trips"] = benchmark::Counter(static_cast<double>(requests), benchmark::Counter::kAvgIterations);
  State.counters["enabled"] = static_cast<double>(std::count_if(
      side.Actions->Actions().begin(), side.Actions->Actions().end(), [](QAction* a) { return a->isEnabled(); }));
}
// aim: under 1 ms a pass (ours alone: no peer has these commands)
BENCHMARK(BM_GrfActionsIdlePass)->Unit(benchmark::kMicrosecond)->MinWarmUpTime(1)->MinTime(3);

}  // namespace

int main(int argc, char** argv) {
  return korvi::RunQtBenchmarks(argc, argv, [] {
    LayerSlot().reset();
    SqliteSlot().reset();
    IdentSlot().reset();
    IdleSlot().reset();
  });
}
