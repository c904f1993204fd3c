// Compiling the maintenance records of a town: 300 maintenance areas of one surface each, ten
// operations per area, 50 000 passport objects (trees and lawns) to be counted and measured per
// area and operation, each object once per area.
//
// Ours: the register's work file and the maintenance file on the embedded engine, the record table
// filled by SEUCompile (the objects meeting each surface read through the work file's extent
// index, tested against the surface, measured, priced).
// SQLite: the same join in spatialite, the objects' geometries in a table with its R*Tree spatial
// index: ST_Intersects of every surface with the objects the index offers, ST_Area of the lawns,
// the distinct objects of an area grouped by the operations' levels and priced (GROUP BY). Where
// the spatialite module cannot be loaded, the objects' extents stand in a plain R*Tree and the
// candidates are tested in the program (point in ring, ring inside ring: the lawns lie inside one
// surface each). Both sides have their tables written before timing; the timed part is the
// compilation alone, ours writing its table anew each time.
//
// KORVI_BENCH_UDRZBA_OBJECTS sets the number of passport objects (50 000 by default), for a quick
// run in the development tree.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/EngineBenchKit.h"
#include "dbaccess/JIV_Vizer4.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "greenery/maintenance/R_SestEvUdrRun.h"
#include "greenery/maintenance/R_UdrzbaEnv.h"
#include "greenery/maintenance/S_SestEvUdr.h"
#include "greenery/maintenance/S_UdrzbaFile.h"
#include "greenery/maintenance/S_UdrzbaOpFile.h"
#include "greenery/maintenance/T_UdrzbaTerminy.h"
#include "layers/grf/S_GRFFile.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjPoint.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "ui/R_Msg.h"

#ifdef KORVI_BENCH_SQLITE
#include <sqlite3.h>
#endif

using namespace korvi;
namespace fs = std::filesystem;

namespace {

constexpr double X0 = 742000, Y0 = 1045000;
// 20 x 15 areas, each a square of 200 m; the objects keep 5 m off the surfaces' edges, so no object
// touches two areas and both sides agree on what an edge meets.
constexpr int Columns = 20, Rows = 15, Areas = Columns * Rows, OpsPerArea = 10;
constexpr double Cell = 200, Margin = 5;
constexpr std::uint16_t TreeLevel = 30, LawnLevel = 80;

int ObjectCount() {
  const char* e = std::getenv("KORVI_BENCH_UDRZBA_OBJECTS");
  const int n = e ? std::atoi(e) : 0;
  return n > 0 ? n : 50000;
}

TDynCoordFArray Square(double X, double Y, double Side) {
  return {{X, Y}, {X + Side, Y}, {X + Side, Y + Side}, {X, Y + Side}, {X, Y}};
}
TDynCoordFArray Surface(int Area) {
  return Square(X0 + ((Area - 1) % Columns) * Cell, Y0 + ((Area - 1) / Columns) * Cell, Cell);
}

// Object i lies in area 1 + i % 300; of each area's objects every fifth is a lawn (a square of 2
// to 6 m), the others are trees.
struct TObj {
  bool Lawn;
  double X, Y, Side;
  int Area;
};
std::vector<TObj> Objects() {
  std::mt19937 random(2027);
  std::uniform_real_distribution<double> at(Margin, Cell - Margin - 6), side(2, 6);
  std::vector<TObj> r;
  const int n = ObjectCount();
  r.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const int area = 1 + i % Areas;
    // Whole millimetres, the grid the program's area measures keep, so both sides measure alike.
    const auto mm = [](double V) { return std::round(V * 1000) / 1000; };
    const double x = mm(X0 + ((area - 1) % Columns) * Cell + at(random));
    const double y = mm(Y0 + ((area - 1) / Columns) * Cell + at(random));
    const bool lawn = (i / Areas) % 5 == 0;
    r.push_back({lawn, x, y, lawn ? mm(side(random)) : 0, area});
  }
  return r;
}
// Operation o of an area: odd ones of the trees' level, even ones of the lawns', priced per unit.
std::uint16_t OpLevel(int Order) { return Order % 2 ? TreeLevel : LawnLevel; }
double OpPrice(int Order) { return 10 + Order; }

// The total price of the whole report, which both sides must give.
double ExpectedTotal(const std::vector<TObj>& Objs) {
  double trees = 0, lawns = 0;
  for (const TObj& o : Objs) (o.Lawn ? lawns : trees) += o.Lawn ? o.Side * o.Side : 1;
  double total = 0;
  for (int o = 1; o <= OpsPerArea; ++o) total += OpPrice(o) * (OpLevel(o) == TreeLevel ? trees : lawns);
  return total;
}

struct TOurSide {
  std::string Folder = (fs::temp_directory_path() / ("korvi_bench_seu_" + std::to_string(::getpid()))).string();
  Ref<TjivManager> Mgr = MakeRef<TjivManager>();
  Ref<TTableMgrsSlots> Registry = MakeRef<TTableMgrsSlots>();
  Ref<IGrfFile> Work, Surfaces;
  Ref<IUdrzbaFile> AreaFile;
  Ref<IUdrzbaOpFile> Ops;
  Ref<ISEUFile> Target;
  TSEUCompileParams Params;
  explicit TOurSide(const std::vector<TObj>& Objs) {
    SetSilentMode(true);
    RegisterNVObjectClasses();
    fs::create_directories(Folder);
    benchkit::OpenBenchRegistry(Registry, Mgr, Folder, 256);
    TUdrzbaEnv& env = UdrzbaEnv();
    env.UseUdrzba = [] { return true; };
    env.UdrzbaName = [] { return std::string("Udrzba"); };
    env.WorkDatabaseName = [] { return std::string("DATA"); };
    env.WorkTableName = [] { return std::string("Zelen"); };
    TJivError e;
    Work = TGrfFile::Open("DATA", "Zelen", "", true, e);
    Surfaces = TGrfFile::Open("DATA", "Udrzba", "", true, e);
    const TjivTableOpenOptions create{ooCanCreate, ooCanRestructure, ooTestVersion, ooTestRecordSize};
    AreaFile = TUdrzbaFile::Open(create, "Udrzba", "", e);
    Ops = TUdrzbaOpFile::Open(create, "Udrzba", "", e);
    Target = TSEUFile::Open(create, "DATA", "SEU_bench", e);
    if (!Work || !Surfaces || !AreaFile || !Ops || !Target)
      throw std::runtime_error("the maintenance tables: " + e.ToString());
    for (int a = 1; a <= Areas; ++a) {
      auto s = MakeRef<tObjArea>();
      s->SetElementCount(1);
      s->SetElementCoords(0, Surface(a));
      s->SetIdt(TGrfIdt::Make(3, UdrzbaSurfaceLevel, a, a));
      if (!Surfaces->ObjectInsert(Ref<IMapObject>(s), true)) throw std::runtime_error("a surface");
      TUdrzbaRec r;
      r.Id = a;
      r.Nazev = "Oblast " + std::to_string(a);
      if (!AreaFile->AddRec(r)) throw std::runtime_error("an area");
      for (int o = 1; o <= OpsPerArea; ++o) {
        TUdrzbaOpRec op;
        op.Id = a;
        op.Order = o;
        op.IdPrice = {3, OpLevel(o), 10 + o, false, "", 0};
        op.SpecifPrice = {false, {OpPrice(o), 0, 0}};
        op.Year = 2027;
        op.Cetnost = 1;
        op.Terminy = UdrzbaBytesStream(ZapisTerminy({{static_cast<std::uint16_t>(40 + o % 3 + 1), 1}}));
        if (!Ops->AddRec(op)) throw std::runtime_error("an operation");
      }
    }
    std::int32_t number = 0;
    for (const TObj& o : Objs) {
      Ref<IMapObject> obj;
      if (o.Lawn) {
        auto l = MakeRef<tObjArea>();
        l->SetElementCount(1);
        l->SetElementCoords(0, Square(o.X, o.Y, o.Side));
        l->SetIdt(TGrfIdt::Make(3, LawnLevel, 0, ++number));
        obj = l;
      } else {
        auto t = MakeRef<TObjPoint>();
        t->SetIdt(TGrfIdt::Make(1, TreeLevel, 0, ++number));
        t->SetOrigin({o.X, o.Y});
        obj = t;
      }
      if (!Work->ObjectInsert(obj, true)) throw std::runtime_error("a passport object");
    }
    for (std::uint16_t l : {TreeLevel, LawnLevel}) Params.MaintenanceLevels.set(l);
    Params.HasDatabase = [](std::uint16_t) { return true; };
    Params.ObjectData = [](const Ref<IGrfObject>&, tWCE_ValuesCodebook&, TWCE_CountUnitsMeasure&) { return false; };
  }
  ~TOurSide() {
    for (Ref<IjivFile> f : {Ref<IjivFile>(Work), Ref<IjivFile>(Surfaces), Ref<IjivFile>(AreaFile), Ref<IjivFile>(Ops),
                            Ref<IjivFile>(Target)})
      if (f) f->Close();
    Work = Surfaces = nullptr;
    AreaFile = nullptr;
    Ops = nullptr;
    Target = nullptr;
    UdrzbaEnv() = TUdrzbaEnv{};
    SetMapInterface(nullptr);
    Registry = nullptr;
    Mgr = nullptr;
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }
};

bool Near(double A, double B) { return std::fabs(A - B) <= 0.01 + 1e-9 * std::fabs(B); }

void BM_UdrzbaRecordsCompile(benchmark::State& state) {
  const std::vector<TObj> objs = Objects();
  TOurSide side(objs);
  double total = 0;
  std::size_t rows = 0;
  for (auto _ : state) {
    side.Target->ClearDb();
    std::vector<std::string> log;
    if (SEUCompile(side.Params, TSEUSources{side.Work.get(), side.Surfaces.get(), side.AreaFile.get(), side.Ops.get()},
                   *side.Target, log) != seDone) {
      state.SkipWithError("the compilation did not end");
      return;
    }
    state.PauseTiming();
    const std::vector<TSEURec> got = side.Target->Rows();
    rows = got.size();
    total = 0;
    for (const TSEURec& r : got) total += r.TotalPrice;
    state.ResumeTiming();
  }
  const double want = ExpectedTotal(objs);
  if (rows != Areas * OpsPerArea || !Near(total, want))
    state.SkipWithError(("rows " + std::to_string(rows) + ", total " + std::to_string(total) + " of " +
                         std::to_string(want)).c_str());
  state.counters["objects"] = static_cast<double>(objs.size());
}
// aim: 1.0
BENCHMARK(BM_UdrzbaRecordsCompile)->Unit(benchmark::kMillisecond)->Iterations(3);

#ifdef KORVI_BENCH_SQLITE
struct TSqliteSide {
  sqlite3* Db = nullptr;
  bool Spatial = false;
  sqlite3_stmt* Report = nullptr;
  static void Exec(sqlite3* Db, const std::string& Sql) {
    char* err = nullptr;
    if (sqlite3_exec(Db, Sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      const std::string m = err ? err : "?";
      sqlite3_free(err);
      throw std::runtime_error(m + " in " + Sql.substr(0, 80));
    }
  }
  static std::string Wkt(const TDynCoordFArray& Ring) {
    std::string s = "POLYGON((";
    for (std::size_t i = 0; i < Ring.size(); ++i)
      s += (i ? "," : "") + std::to_string(Ring[i].X) + " " + std::to_string(Ring[i].Y);
    return s + "))";
  }
  // The point as the rings write their corners (the same coordinate record), so both lie alike.
  static std::string PointWkt(const TMapCoordF& P) {
    return "POINT(" + std::to_string(P.X) + " " + std::to_string(P.Y) + ")";
  }
  explicit TSqliteSide(const std::vector<TObj>& Objs) {
    sqlite3_open(":memory:", &Db);
    sqlite3_enable_load_extension(Db, 1);
    Spatial = sqlite3_load_extension(Db, "mod_spatialite", nullptr, nullptr) == SQLITE_OK;
    Exec(Db, "CREATE TABLE ops(area INTEGER, ord INTEGER, level INTEGER, price REAL, PRIMARY KEY(area, ord))");
    if (Spatial) {
      Exec(Db, "SELECT InitSpatialMetaData(1)");
      Exec(Db, "CREATE TABLE surf(area INTEGER PRIMARY KEY)");
      Exec(Db, "SELECT AddGeometryColumn('surf', 'geom', 5514, 'POLYGON', 'XY')");
      Exec(Db, "CREATE TABLE obj(id INTEGER PRIMARY KEY, level INTEGER)");
      Exec(Db, "SELECT AddGeometryColumn('obj', 'geom', 5514, 'GEOMETRY', 'XY')");
      Exec(Db, "SELECT CreateSpatialIndex('obj', 'geom')");
    } else {
      Exec(Db, "CREATE TABLE surf(area INTEGER PRIMARY KEY, minx REAL, maxx REAL, miny REAL, maxy REAL)");
      Exec(Db, "CREATE TABLE obj(id INTEGER PRIMARY KEY, level INTEGER, measure REAL, minx REAL, maxx REAL, "
               "miny REAL, maxy REAL)");
      Exec(Db, "CREATE VIRTUAL TABLE obj_idx USING rtree(id, minx, maxx, miny, maxy)");
    }
    Exec(Db, "BEGIN");
    for (int a = 1; a <= Areas; ++a) {
      const TDynCoordFArray s = Surface(a);
      if (Spatial)
        Exec(Db, "INSERT INTO surf VALUES(" + std::to_string(a) + ", GeomFromText('" + Wkt(s) + "', 5514))");
      else
        Exec(Db, "INSERT INTO surf VALUES(" + std::to_string(a) + "," + std::to_string(s[0].X) + "," +
                     std::to_string(s[0].X + Cell) + "," + std::to_string(s[0].Y) + "," +
                     std::to_string(s[0].Y + Cell) + ")");
      for (int o = 1; o <= OpsPerArea; ++o)
        Exec(Db, "INSERT INTO ops VALUES(" + std::to_string(a) + "," + std::to_string(o) + "," +
                     std::to_string(OpLevel(o)) + "," + std::to_string(OpPrice(o)) + ")");
    }
    sqlite3_stmt* ins = nullptr;
    sqlite3_stmt* idx = nullptr;
    sqlite3_prepare_v2(Db,
                       Spatial ? "INSERT INTO obj VALUES(?1, ?2, GeomFromText(?3, 5514))"
                               : "INSERT INTO obj VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                       -1, &ins, nullptr);
    if (!Spatial) sqlite3_prepare_v2(Db, "INSERT INTO obj_idx VALUES(?1, ?2, ?3, ?4, ?5)", -1, &idx, nullptr);
    int id = 0;
    for (const TObj& o : Objs) {
      sqlite3_bind_int(ins, 1, ++id);
      sqlite3_bind_int(ins, 2, o.Lawn ? LawnLevel : TreeLevel);
      if (Spatial) {
        const std::string wkt = o.Lawn ? Wkt(Square(o.X, o.Y, o.Side))
                                       : PointWkt({o.X, o.Y});
        sqlite3_bind_text(ins, 3, wkt.c_str(), -1, SQLITE_TRANSIENT);
      } else {
        sqlite3_bind_double(ins, 3, o.Lawn ? o.Side * o.Side : 1);
        const double v[4] = {o.X, o.X + o.Side, o.Y, o.Y + o.Side};
        for (int k = 0; k < 4; ++k) {
          sqlite3_bind_double(ins, 4 + k, v[k]);
          sqlite3_bind_double(idx, 2 + k, v[k]);
        }
        sqlite3_bind_int(idx, 1, id);
        sqlite3_step(idx);
        sqlite3_reset(idx);
      }
      if (sqlite3_step(ins) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(Db));
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    if (idx) sqlite3_finalize(idx);
    Exec(Db, "COMMIT");
    // Without the module the candidates of the R*Tree are tested here as the program would: a tree
    // inside the surface's ring, a lawn's extent inside it (every lawn lies within one surface).
    const char* report =
        Spatial ? "WITH hits AS (SELECT DISTINCT s.area, o.id, o.level, "
                  "CASE WHEN o.level = 30 THEN 1 ELSE ST_Area(o.geom) END AS measure "
                  "FROM surf s JOIN obj o ON o.ROWID IN (SELECT ROWID FROM SpatialIndex "
                  "WHERE f_table_name = 'obj' AND search_frame = s.geom) AND ST_Intersects(s.geom, o.geom)) "
                  "SELECT op.area, op.ord, count(h.id), total(h.measure) * op.price FROM ops op "
                  "LEFT JOIN hits h ON h.area = op.area AND h.level = op.level GROUP BY op.area, op.ord"
                : "WITH hits AS (SELECT DISTINCT s.area, o.id, o.level, o.measure FROM surf s "
                  "JOIN obj_idx i ON i.minx <= s.maxx AND i.maxx >= s.minx AND i.miny <= s.maxy AND i.maxy >= s.miny "
                  "JOIN obj o ON o.id = i.id "
                  "WHERE o.minx >= s.minx AND o.maxx <= s.maxx AND o.miny >= s.miny AND o.maxy <= s.maxy) "
                  "SELECT op.area, op.ord, count(h.id), total(h.measure) * op.price FROM ops op "
                  "LEFT JOIN hits h ON h.area = op.area AND h.level = op.level GROUP BY op.area, op.ord";
    if (sqlite3_prepare_v2(Db, report, -1, &Report, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(Db));
  }
  ~TSqliteSide() {
    sqlite3_finalize(Report);
    sqlite3_close(Db);
  }
};

void BM_UdrzbaRecordsCompile_Sqlite(benchmark::State& state) {
  const std::vector<TObj> objs = Objects();
  TSqliteSide side(objs);
  if (const char* f = std::getenv("KORVI_BENCH_DUMP"); f && *f) TSqliteSide::Exec(side.Db, std::string("VACUUM INTO '") + f + "/udrzba_records.sqlite'");
  double total = 0;
  std::size_t rows = 0;
  for (auto _ : state) {
    total = 0;
    rows = 0;
    while (sqlite3_step(side.Report) == SQLITE_ROW) {
      ++rows;
      total += sqlite3_column_double(side.Report, 3);
    }
    sqlite3_reset(side.Report);
  }
  const double want = ExpectedTotal(objs);
  if (rows != Areas * OpsPerArea || !Near(total, want))
    state.SkipWithError(("rows " + std::to_string(rows) + ", total " + std::to_string(total) + " of " +
                         std::to_string(want)).c_str());
  state.counters["spatialite"] = side.Spatial ? 1 : 0;
}
BENCHMARK(BM_UdrzbaRecordsCompile_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

}  // namespace

BENCHMARK_MAIN();
