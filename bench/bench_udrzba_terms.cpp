// The maintenance terms of one object among 5 000 maintenance-area surfaces: the surfaces whose
// extent meets the object's and that cover it, their areas, and the areas' operations planned for
// the object's level with their terms read.
//
// Ours: the maintenance graphic file, its area and operation tables on the embedded engine, the
// surfaces found through the file's extent index and tested against the object, the operations
// read by their area's key (TUdrzbaRun::Evaluate).
// SQLite: the same surfaces in a table with an R*Tree of their extents (the index a spatial
// database keeps for them), the extents meeting the object's found there, each candidate's ring
// tested against the object in the program (SQLite has no geometry of its own), then the areas
// and their operations of the level by their keys, the terms read from the stored bytes. Both
// sides keep their tables open between queries; nothing is written while timed.
//
// The scene: a grid of 100 x 50 square surfaces of 12 m on a 10 m pitch (neighbours overlap), each
// of one of 50 areas; every area has three operations of the trees' level and two of the lawns';
// the object is a tree standing where four surfaces overlap.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bench/EngineBenchKit.h"
#include "dbaccess/JIV_Vizer4.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "greenery/maintenance/R_UdrzbaEnv.h"
#include "greenery/maintenance/R_UdrzbaRun.h"
#include "greenery/maintenance/S_UdrzbaFile.h"
#include "greenery/maintenance/S_UdrzbaOpFile.h"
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
constexpr int Columns = 100, Rows = 50, Areas = 50;
constexpr double Pitch = 10, Side = 12;
constexpr std::uint16_t TreeLevel = 30, LawnLevel = 50;
// The tree stands where the surfaces of the columns 40, 41 and the rows 20, 21 overlap.
const TMapCoordF TreeAt{X0 + 41 * Pitch + 1, Y0 + 21 * Pitch + 1};

// Neighbouring surfaces belong to different areas.
int AreaOf(int Surface) { return 1 + (Surface % Columns + 3 * (Surface / Columns)) % Areas; }
TDynCoordFArray Ring(int Surface) {
  const double x = X0 + (Surface % Columns) * Pitch, y = Y0 + (Surface / Columns) * Pitch;
  return {{x, y}, {x + Side, y}, {x + Side, y + Side}, {x, y + Side}, {x, y}};
}
std::string Terms(int Order) { return ZapisTerminy({{static_cast<std::uint16_t>(10 + Order), 1}}); }

// The operations of the scene: (area, order, level).
struct TOp {
  std::int32_t Area, Order;
  std::uint16_t Level;
};
std::vector<TOp> Operations() {
  std::vector<TOp> r;
  for (int a = 1; a <= Areas; ++a)
    for (int o = 1; o <= 5; ++o) r.push_back({a, o, o <= 3 ? TreeLevel : LawnLevel});
  return r;
}

struct TOurSide {
  std::string Folder = (fs::temp_directory_path() / ("korvi_bench_udrzba_" + std::to_string(::getpid()))).string();
  Ref<TjivManager> Mgr = MakeRef<TjivManager>();
  Ref<TTableMgrsSlots> Registry = MakeRef<TTableMgrsSlots>();
  Ref<IGrfFile> Surfaces;
  Ref<IUdrzbaFile> AreaFile;
  Ref<IUdrzbaOpFile> Ops;
  Ref<IGrfObject> Tree;
  TOurSide() {
    SetSilentMode(true);
    RegisterNVObjectClasses();
    fs::create_directories(Folder);
    benchkit::OpenBenchRegistry(Registry, Mgr, Folder, 256);
    TUdrzbaEnv& env = UdrzbaEnv();
    env.UseUdrzba = [] { return true; };
    env.UdrzbaName = [] { return std::string("Udrzba"); };
    env.WorkDatabaseName = [] { return std::string("DATA"); };
    env.WorkTableName = [] { return std::string("Udrzba"); };
    TJivError e;
    Surfaces = TGrfFile::Open("DATA", "Udrzba", "", true, e);
    const TjivTableOpenOptions create{ooCanCreate, ooCanRestructure, ooTestVersion, ooTestRecordSize};
    AreaFile = TUdrzbaFile::Open(create, "Udrzba", "", e);
    Ops = TUdrzbaOpFile::Open(create, "Udrzba", "", e);
    if (!Surfaces || !AreaFile || !Ops) throw std::runtime_error("the maintenance tables: " + e.ToString());
    for (int s = 0; s < Columns * Rows; ++s) {
      auto a = MakeRef<tObjArea>();
      a->SetElementCount(1);
      a->SetElementCoords(0, Ring(s));
      a->SetIdt(TGrfIdt::Make(3, UdrzbaSurfaceLevel, AreaOf(s), s + 1));
      if (!Surfaces->ObjectInsert(Ref<IMapObject>(a), true)) throw std::runtime_error("a surface");
    }
    for (int a = 1; a <= Areas; ++a) {
      TUdrzbaRec r;
      r.Id = a;
      r.Nazev = "Oblast " + std::to_string(a);
      if (!AreaFile->AddRec(r)) throw std::runtime_error("an area");
    }
    for (const TOp& o : Operations()) {
      TUdrzbaOpRec r;
      r.Id = o.Area;
      r.Order = o.Order;
      r.IdPrice.Level = o.Level;
      r.IdPrice.Operation = 100 + o.Order;
      r.Year = 2027;
      r.Terminy = UdrzbaBytesStream(Terms(o.Order));
      if (!Ops->AddRec(r)) throw std::runtime_error("an operation");
    }
    auto p = MakeRef<TObjPoint>();
    p->SetIdt(TGrfIdt::Make(1, TreeLevel, 0, 1));
    p->SetOrigin(TreeAt);
    Tree = p;
  }
  ~TOurSide() {
    for (Ref<IjivFile> f : {Ref<IjivFile>(Surfaces), Ref<IjivFile>(AreaFile), Ref<IjivFile>(Ops)})
      if (f) f->Close();
    Surfaces = nullptr;
    AreaFile = nullptr;
    Ops = nullptr;
    UdrzbaEnv() = TUdrzbaEnv{};
    SetMapInterface(nullptr);
    Registry = nullptr;
    Mgr = nullptr;
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }
};

void BM_UdrzbaObjectTerms(benchmark::State& state) {
  TOurSide side;
  std::size_t found = 0;
  for (auto _ : state) {
    TTerminyUdrzbyArr result;
    TUdrzbaRun::Evaluate(side.Tree, *side.Surfaces, *side.AreaFile, *side.Ops, {}, result);
    found = result.size();
    benchmark::DoNotOptimize(result.data());
  }
  // Four covering surfaces of four areas, three operations of the trees' level each.
  if (found != 12) state.SkipWithError(("operations found: " + std::to_string(found)).c_str());
}
// aim: 2.0
BENCHMARK(BM_UdrzbaObjectTerms)->Unit(benchmark::kMillisecond);

#ifdef KORVI_BENCH_SQLITE
// Whether a point lies inside a closed ring (crossing count), as the peer tests its candidates.
bool Inside(const TMapCoordF& P, const std::vector<double>& R) {
  bool in = false;
  const std::size_t n = R.size() / 2;
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const double xi = R[2 * i], yi = R[2 * i + 1], xj = R[2 * j], yj = R[2 * j + 1];
    if ((yi > P.Y) != (yj > P.Y) && P.X < (xj - xi) * (P.Y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

struct TSqliteSide {
  sqlite3* Db = nullptr;
  sqlite3_stmt* Candidates = nullptr;
  sqlite3_stmt* AreaRow = nullptr;
  sqlite3_stmt* AreaOps = nullptr;
  TSqliteSide() {
    sqlite3_open(":memory:", &Db);
    sqlite3_exec(Db,
                 "CREATE TABLE surf(id INTEGER PRIMARY KEY, specif INTEGER, ring BLOB);"
                 "CREATE VIRTUAL TABLE surf_idx USING rtree(id, minx, maxx, miny, maxy);"
                 "CREATE TABLE areas(id INTEGER PRIMARY KEY, name TEXT);"
                 "CREATE TABLE ops(area INTEGER, ord INTEGER, level INTEGER, operation INTEGER, year INTEGER, "
                 "terms BLOB, PRIMARY KEY(area, ord));"
                 "BEGIN",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_stmt* x = nullptr;
    sqlite3_prepare_v2(Db, "INSERT INTO surf VALUES(?, ?, ?)", -1, &s, nullptr);
    sqlite3_prepare_v2(Db, "INSERT INTO surf_idx VALUES(?, ?, ?, ?, ?)", -1, &x, nullptr);
    for (int i = 0; i < Columns * Rows; ++i) {
      std::vector<double> ring;
      for (const TMapCoordF& c : Ring(i)) ring.insert(ring.end(), {c.X, c.Y});
      sqlite3_bind_int(s, 1, i + 1);
      sqlite3_bind_int(s, 2, AreaOf(i));
      sqlite3_bind_blob(s, 3, ring.data(), static_cast<int>(ring.size() * sizeof(double)), SQLITE_TRANSIENT);
      sqlite3_step(s);
      sqlite3_reset(s);
      sqlite3_bind_int(x, 1, i + 1);
      sqlite3_bind_double(x, 2, ring[0]);
      sqlite3_bind_double(x, 3, ring[0] + Side);
      sqlite3_bind_double(x, 4, ring[1]);
      sqlite3_bind_double(x, 5, ring[1] + Side);
      sqlite3_step(x);
      sqlite3_reset(x);
    }
    sqlite3_finalize(s);
    sqlite3_finalize(x);
    for (int a = 1; a <= Areas; ++a)
      sqlite3_exec(Db, ("INSERT INTO areas VALUES(" + std::to_string(a) + ", 'Oblast " + std::to_string(a) + "')").c_str(),
                   nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(Db, "INSERT INTO ops VALUES(?, ?, ?, ?, 2027, ?)", -1, &s, nullptr);
    for (const TOp& o : Operations()) {
      const std::string terms = Terms(o.Order);
      sqlite3_bind_int(s, 1, o.Area);
      sqlite3_bind_int(s, 2, o.Order);
      sqlite3_bind_int(s, 3, o.Level);
      sqlite3_bind_int(s, 4, 100 + o.Order);
      sqlite3_bind_blob(s, 5, terms.data(), static_cast<int>(terms.size()), SQLITE_TRANSIENT);
      sqlite3_step(s);
      sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_exec(Db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(Db,
                       "SELECT s.specif, s.ring FROM surf_idx i JOIN surf s ON s.id = i.id "
                       "WHERE i.minx <= ?1 AND i.maxx >= ?1 AND i.miny <= ?2 AND i.maxy >= ?2",
                       -1, &Candidates, nullptr);
    sqlite3_prepare_v2(Db, "SELECT id FROM areas WHERE id = ?", -1, &AreaRow, nullptr);
    sqlite3_prepare_v2(Db, "SELECT ord, operation, year, terms FROM ops WHERE area = ? AND level = ? ORDER BY ord", -1,
                       &AreaOps, nullptr);
  }
  ~TSqliteSide() {
    for (sqlite3_stmt* s : {Candidates, AreaRow, AreaOps}) sqlite3_finalize(s);
    sqlite3_close(Db);
  }
};

void BM_UdrzbaObjectTerms_Sqlite(benchmark::State& state) {
  TSqliteSide side;
  std::size_t found = 0;
  for (auto _ : state) {
    // The areas of the covering surfaces, each once, in the order found.
    std::vector<std::int32_t> areas;
    std::set<std::int32_t> seen;
    sqlite3_bind_double(side.Candidates, 1, TreeAt.X);
    sqlite3_bind_double(side.Candidates, 2, TreeAt.Y);
    while (sqlite3_step(side.Candidates) == SQLITE_ROW) {
      const auto* bytes = static_cast<const double*>(sqlite3_column_blob(side.Candidates, 1));
      const std::vector<double> ring(bytes, bytes + sqlite3_column_bytes(side.Candidates, 1) / sizeof(double));
      const std::int32_t area = sqlite3_column_int(side.Candidates, 0);
      if (Inside(TreeAt, ring) && seen.insert(area).second) areas.push_back(area);
    }
    sqlite3_reset(side.Candidates);
    TTerminyUdrzbyArr result;
    for (const std::int32_t area : areas) {
      sqlite3_bind_int(side.AreaRow, 1, area);
      const bool exists = sqlite3_step(side.AreaRow) == SQLITE_ROW;
      sqlite3_reset(side.AreaRow);
      if (!exists) continue;
      sqlite3_bind_int(side.AreaOps, 1, area);
      sqlite3_bind_int(side.AreaOps, 2, TreeLevel);
      while (sqlite3_step(side.AreaOps) == SQLITE_ROW) {
        TTerminyUdrzbyRec r;
        r.Id = area;
        r.Order = sqlite3_column_int(side.AreaOps, 0);
        r.IdPrice.Level = TreeLevel;
        r.IdPrice.Operation = sqlite3_column_int(side.AreaOps, 1);
        r.Year = static_cast<std::uint16_t>(sqlite3_column_int(side.AreaOps, 2));
        r.Terminy = NactiTerminy(std::string_view(static_cast<const char*>(sqlite3_column_blob(side.AreaOps, 3)),
                                                  static_cast<std::size_t>(sqlite3_column_bytes(side.AreaOps, 3))));
        result.push_back(r);
      }
      sqlite3_reset(side.AreaOps);
    }
    found = result.size();
    benchmark::DoNotOptimize(result.data());
  }
  if (found != 12) state.SkipWithError(("operations found: " + std::to_string(found)).c_str());
}
BENCHMARK(BM_UdrzbaObjectTerms_Sqlite)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
