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

using namespace korvi;
using namespace korvi::layerbench;
namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kObjects = 100000, kBatch = 1000;
constexpr double kScale = 5000, kDpi = 96;
const TMapCoordF kCentre{740000, 1045000};
// Metres per pixel and the view's half sizes in metres.
constexpr double kPixel = kScale * 0.0254 / kDpi;
constexpr double kHalfY = kWidth / 2.0 * kPixel, kHalfX = kHeight / 2.0 * kPixel;
// Line widths, the text height and the tree mark in the units the objects store them.
constexpr double kLineWidthPt = 1.5, kOutlineWidthPt = 0.6, kTextHeightM = 12;
constexpr double kPtToPx = kDpi / 72;
// The time the server gives the expiry filter; every object is valid long after it.
constexpr TDateTime kNow = 46000.5;
const std::vector<std::uint16_t> kLevels{1, 2, 3};

std::string BenchFolder(const char* Tag) {
  std::string base = fs::temp_directory_path().string() + "/korvi_bench_layer_grf_" + Tag + "_XXXXXX";
  std::vector<char> buf(base.begin(), base.end());
  buf.push_back('\0');
  const char* dir = mkdtemp(buf.data());
  return dir ? std::string(dir) : std::string();
}

// One object of the scene as both sides store it.
struct TShape {
  std::uint8_t Kind;  // 1 point, 2 line, 3 area, 4 text
  std::uint16_t Level;
  std::uint16_t Color;  // palette index
  TDynCoordFArray Points;
  std::string Text;
};

// Four lines, three areas, two trees and a label in every ten objects.
int ShapeKind(int I) {
  const int k = I % 10;
  return k < 4 ? 2 : k < 7 ? 3 : k < 9 ? 1 : 4;
}

// The vertices (and the label's text) of a shape whose first vertex is P: lines of five vertices in
// steps of up to 12 m, areas of six vertices around P (5 to 18 m), labels like "Lípa 4711".
void ShapeBody(TShape& S, TMapCoordF P, std::mt19937& Rng, int I) {
  std::uniform_real_distribution<double> step(-12, 12), radius(5, 18), turn(0.6, 1.4);
  static const char* const names[] = {"Lípa", "Javor", "Dub", "Jírovec", "Bříza", "Buk", "Habr", "Jasan"};
  if (S.Kind == 2) {
    for (int j = 0; j < 5; ++j) {
      S.Points.push_back(P);
      P = TMapCoordF{P.Y + step(Rng), P.X + step(Rng)};
    }
  } else if (S.Kind == 3) {
    double a = 0;
    for (int j = 0; j < 6; ++j) {
      const double r = radius(Rng);
      S.Points.push_back(TMapCoordF{P.Y + r * std::cos(a), P.X + r * std::sin(a)});
      a += turn(Rng);
    }
  } else {
    S.Points.push_back(P);
  }
  if (S.Kind == 4) S.Text = std::string(names[I % 8]) + " " + std::to_string(I % 10000);
}

// Four lines, three areas, two trees and a label in every ten objects, spread over the view with
// a margin of 60 m: lines of five vertices in steps of up to 12 m, areas of six vertices around a
// centre (5 to 18 m), labels like "Lípa 4711".
const std::vector<TShape>& Scene() {
  static const std::vector<TShape> scene = [] {
    std::vector<TShape> out;
    out.reserve(kObjects);
    std::mt19937 rng(20261217);
    std::uniform_real_distribution<double> py(-kHalfY + 60, kHalfY - 60), px(-kHalfX + 60, kHalfX - 60);
    std::uniform_int_distribution<int> colour(1, 15);
    for (int i = 0; i < kObjects; ++i) {
      TShape s;
      s.Kind = ShapeKind(i);
      s.Level = static_cast<std::uint16_t>(1 + i % 3);
      s.Color = static_cast<std::uint16_t>(colour(rng));
      const double y = py(rng);
      ShapeBody(s, TMapCoordF{kCentre.Y + y, kCentre.X + px(rng)}, rng, i);
      out.push_back(std::move(s));
    }
    return out;
  }();
  return scene;
}

Ref<IGrfObject> MakeObject(const TShape& S, std::int32_t Number) {
  Ref<IGrfObject> o;
  switch (S.Kind) {
    case 1: {
      // A tree without a point definition of its own: the layer draws the mark of an unknown one.
      auto p = MakeRef<TObjPoint>();
      p->SetOrigin(S.Points[0]);
      o = p;
      break;
    }
    case 2: {
      auto l = MakeRef<TObjLine>();
      TLineDisplayRec d = l->DisplayRec();
      d.LineWidth = TMapSize{kLineWidthPt, muPoint};
      d.LineColor = S.Color;
      l->SetDisplayRec(d);
      l->SetElementCount(1);
      l->SetElementCoords(0, S.Points);
      o = l;
      break;
    }
    case 3: {
      auto a = MakeRef<tObjArea>();
      TAreaDisplayRec d = a->AreaDisplay();
      d.OutlineWidth = TMapSize{kOutlineWidthPt, muPoint};
      d.OutlineColor = 0;
      d.FillingMode = dmStandard;
      d.FillingHatchStyle = hsSolid;
      d.FillingFgColor = S.Color;
      a->SetAreaDisplay(d);
      a->SetElementCount(1);
      a->SetElementCoords(0, S.Points);
      o = a;
      break;
    }
    default: {
      auto t = MakeRef<TObjText>();
      TTextDisplay d = t->TextDisplay();
      d.Height = TMapSize{kTextHeightM, muMeter};
      d.FillingColor = 0;
      t->SetTextDisplay(d);
      t->SetOrigin(S.Points[0]);
      t->SetText(S.Text);
      o = t;
      break;
    }
  }
  o->SetIdt(TGrfIdt::Make(S.Kind, S.Level, 0, Number));
  return o;
}


// The highlight looks the objects ask for; a redraw in the normal mode uses none of them.
class TBenchPaint : public virtual IPaintMgr, public virtual TInterfacedObject {
public:
  THighLightedCfg DisplaySelected() override { return {}; }
  THighLightedCfg DisplayIdent() override { return {}; }
  THighLightedCfg DisplayLocalization() override { return {}; }
};

// The tables' registry with the object model's services: the layer finds its database through
// the first and its levels, palette and styles through the graphic-object cache of the second.
class TBenchRegistry : public TTableMgrsSlots, public virtual IMapObjServices {
public:
  Ref<ILayerMgr> Layers() override { return nullptr; }
  Ref<IPaintMgr> Paint() override { return PaintMgr; }
  Ref<IGRFCache> GRFCache() override { return Cache; }
  Ref<ISysAdminMgr> SysAdmin() override { return TTableMgrsSlots::SysAdmin(); }
  Ref<TGrfCache> Cache = MakeRef<TGrfCache>();
  Ref<TBenchPaint> PaintMgr = MakeRef<TBenchPaint>();
};

// The engine's database with the file "Zelen": its levels and palette, and the scene's objects
// written in batches; the layer with its configuration and the file attached.
// The embedded engine in a folder of its own, the registry with the graphic-object cache, and the
// vector layer over the one file a side fills.
struct TEngineSide {
  std::string Folder;
  Ref<TjivManager> Mgr = MakeRef<TjivManager>();
  Ref<TBenchRegistry> Registry = MakeRef<TBenchRegistry>();
  Ref<TLayerGRF> Layer;
  explicit TEngineSide(const char* Name) : Folder(BenchFolder(Name)) {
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
    Fill();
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
  void Fill() {
    TJivError e;
    Ref<IGrfFile> file = TGrfFile::Open("DATA", "Zelen", "", true, e);
    if (!file) std::abort();
    auto levels = MakeRef<TObjLevels>();
    levels->AddLevel(1, "Živé ploty a cesty");
    levels->AddLevel(2, "Trávníky");
    levels->AddLevel(3, "Stromy a popisy");
    auto palette = MakeRef<TObjPalette>();
    palette->LoadDefault();
    if (!file->ObjectInsert(levels, true) || !file->ObjectInsert(palette, true)) std::abort();
    Ref<IjivTable> t = QueryInterface<IjivTable>(file->FetchDataSource());
    const std::vector<TShape>& scene = Scene();
    std::vector<TGrfFileRecBuf> recs(kBatch);
    for (std::size_t from = 0; from < scene.size(); from += kBatch) {
      for (int i = 0; i < kBatch; ++i) {
        const std::size_t n = from + static_cast<std::size_t>(i);
        TGrfFileRec r;
        if (!MakeObject(scene[n], static_cast<std::int32_t>(n + 1))->SaveToData(r)) std::abort();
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

// The same shapes in SQLite: one row per object with its kind, level, palette index, expiry,
// vertices as a blob of (Y, X) doubles and text, and an R*Tree over the extents.
struct TSqliteSide {
  std::string Folder = BenchFolder("sqlite");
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

// The share of pixels that are not the white background: a side that drew nothing shows 0.
double Ink(const QImage& Image) {
  std::int64_t n = 0;
  for (int y = 0; y < Image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(Image.constScanLine(y));
    for (int x = 0; x < Image.width(); ++x) n += (row[x] & 0xFFFFFFu) != 0xFFFFFFu;
  }
  return static_cast<double>(n) / (static_cast<double>(Image.width()) * Image.height());
}

void Dump(const QImage& Image, const char* Name) {
  const char* dir = std::getenv("KORVI_BENCH_DUMP");
  if (dir && *dir) Image.save(QString("%1/%2.png").arg(QString::fromLocal8Bit(dir), QString::fromLatin1(Name)));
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
  TPalette palette;
  DefaultPalette(palette);
  std::vector<QColor> colours;
  for (const TPaletteRec& c : palette) colours.push_back(QColor::fromRgba(c.Color));
  QImage img(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  const double k = 1 / kPixel;  // pixels per metre
  auto px = [&](double Y, double X) {
    return QPoint(static_cast<int>(std::nearbyint(kWidth / 2.0 - 0.5 - (Y - kCentre.Y) * k)),
                  static_cast<int>(std::nearbyint(kHeight / 2.0 - 0.5 + (X - kCentre.X) * k)));
  };
  QFont font("Arial");
  font.setPixelSize(static_cast<int>(std::lround(kTextHeightM * k)));
  // The layer anchors a text at the top left of its line box, QPainter at its baseline.
  const QPoint baseline(0, QFontMetrics(font).ascent());
  const QPen outline(colours[0], kOutlineWidthPt * kPtToPx, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  const QPen treeMark(QColor(255, 0, 0), kOutlineWidthPt * kPtToPx);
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
    p.setFont(font);
    sqlite3_bind_double(st, 1, kCentre.Y - kHalfY);
    sqlite3_bind_double(st, 2, kCentre.Y + kHalfY);
    sqlite3_bind_double(st, 3, kCentre.X - kHalfX);
    sqlite3_bind_double(st, 4, kCentre.X + kHalfX);
    sqlite3_bind_double(st, 5, kNow);
    std::int64_t n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      ++n;
      const int kind = sqlite3_column_int(st, 0);
      const QColor& c = colours[static_cast<std::size_t>(sqlite3_column_int(st, 1)) % colours.size()];
      const auto* blob = static_cast<const unsigned char*>(sqlite3_column_blob(st, 2));
      const int count = sqlite3_column_bytes(st, 2) / static_cast<int>(2 * sizeof(double));
      poly.resize(count);
      for (int i = 0; i < count; ++i) {
        double v[2];
        std::memcpy(v, blob + static_cast<std::size_t>(i) * sizeof v, sizeof v);
        poly[i] = px(v[0], v[1]);
      }
      switch (kind) {
        case 2:
          p.setPen(QPen(c, kLineWidthPt * kPtToPx, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
          p.setBrush(Qt::NoBrush);
          p.drawPolyline(poly);
          break;
        case 3:
          p.setPen(outline);
          p.setBrush(c);
          p.drawPolygon(poly, Qt::OddEvenFill);
          break;
        case 4: {
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
          p.setPen(colours[0]);
          p.drawText(poly[0] + baseline, QString::fromUtf8(text, sqlite3_column_bytes(st, 3)));
          break;
        }
        default:
          p.setPen(treeMark);
          p.setBrush(Qt::NoBrush);
          p.drawEllipse(poly[0], 4, 4);
          break;
      }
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
  std::string Root = BenchFolder("idle");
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
