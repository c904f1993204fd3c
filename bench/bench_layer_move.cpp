// Moving 10 000 selected objects of a graphic file on the in-process server, against SQLite doing
// the same three writes per object.
//
//   BM_LayerMove10k         the vector layer's transformation: every selected object read and
//                           locked temporarily (a row of the server's lock table), the
//                           transformation mode started and confirmed with a move of one metre,
//                           each object carried through it and written back, and its lock
//                           released; the counter "round_trips" is the requests the server
//                           received per object
//   BM_LayerMove10k_Sqlite  the same objects as rows of SQLite (the shape as a blob of
//                           coordinates), in the same three phases: one transaction inserting a
//                           lock row for every object, one reading, moving and writing back every
//                           shape, one deleting every lock row
//   BM_LayerMove10kPerObject_Sqlite
//                           the same writes with one transaction of its three writes per object;
//                           no pair (the layer no longer commits per object), kept to show what
//                           the per-object commits cost
//
// The pair does the same durable work in the same three commits: the layer takes the temporary
// locks of the whole selection in one transaction of the work database (the server's in-memory
// lock table is in it), writes every object in a second one (a failed write takes them all back)
// and releases the locks in a third; SQLite does the lock inserts, the writes and the lock
// deletes each in one transaction. Both sides keep what they write in memory-backed folders
// (/dev/shm where there is one) and both commit the objects' writes durably: the engine takes
// every transaction that changes a table on disk through the folder's journal and syncs it (about
// seven fdatasync a move of the 10 000 objects, cheap on a memory-backed folder but made), so
// SQLite runs as its users run durable commits, WAL with synchronous=FULL; the lock transactions
// change only the in-memory lock tables, which neither side journals on disk nor syncs. The
// engine keeps the objects' table enciphered at
// rest, as the back end keeps every table it makes (every block a commit writes into the table
// file is coded); SQLite's pages are plain, as its users keep them, and the aim of 3.0 is what
// that work and the layer's own may cost beyond the peer's. The temporary locks are in memory on
// both sides. Each iteration moves every object once more.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/EngineBenchKit.h"
#include "bench/QtBenchMain.h"
#include "dbaccess/JIV_LocalServer.h"
#include "dbaccess/JIV_Vizer4.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_LockFile.h"
#include "engine/remote/host/nxrhInProcessServer.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/S_GRFCache.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "mapview/I_MapViewMgrs.h"
#include "mapview/T_MapWindow.h"
#include "modes/M_OMD.h"
#include "modes/edit/O_GrfTran.h"
#include "objects/R_ObjFactory.h"
#include "objects/T_ObjLine.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "ui/R_Msg.h"
#include "bench/LayerBenchKit.h"
#include "bench/SqlitePeerMode.h"

using namespace korvi;
using namespace korvi::layerbench;
namespace fs = std::filesystem;

namespace {

constexpr int kObjects = 10000;
constexpr TDateTime kMoveNow = 46000.5;

std::string MoveFolder(const char* Tag) {
  const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  fs::path p = base / ("korvi_bench_move_" + std::string(Tag) + "_" + std::to_string(::getpid()));
  fs::remove_all(p);
  fs::create_directories(p);
  return p.string();
}

// Lines of five vertices scattered over a square kilometre, the same on both sides.
std::vector<TDynCoordFArray> MoveShapes() {
  std::vector<TDynCoordFArray> out;
  std::uint32_t seed = 4711;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / (1u << 24);
  };
  for (int i = 0; i < kObjects; ++i) {
    const double y = 737000 + 1000 * next(), x = 1042000 + 1000 * next();
    TDynCoordFArray pts;
    for (int k = 0; k < 5; ++k) pts.push_back(TMapCoordF{y + 10 * next(), x + 10 * next()});
    out.push_back(pts);
  }
  return out;
}

class TMoveTools : public virtual IDbToolsMgr, public virtual IDbToolsLocks, public virtual TInterfacedObject {
public:
  Ref<ICodeBookMgr> CodeBookMgr() override { return nullptr; }
  Ref<ILockMgr> LockMgr() override { return Locks; }
  Ref<TLockMgr> Locks = MakeRef<TLockMgr>();
};


// The tables' registry with the object model's services and the map view's dispatcher, in which
// the layer registers its editing and transformation modes.
class TMoveRegistry : public TTableMgrsSlots, public virtual IMapObjServices, public virtual IMapViewMgrs {
public:
  Ref<ILayerMgr> Layers() override { return nullptr; }
  Ref<IPaintMgr> Paint() override { return nullptr; }
  Ref<IGRFCache> GRFCache() override { return Cache; }
  Ref<ISysAdminMgr> SysAdmin() override { return TTableMgrsSlots::SysAdmin(); }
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
  Ref<IMapOMD> OMD() override { return Dispatcher; }
  Ref<IIdentMgr> Ident() override { return nullptr; }
  Ref<ISnapMgr> Snap() override { return nullptr; }
  Ref<IViewTemplates> Templates() override { return nullptr; }
  Ref<IViewDocuments> Documents() override { return nullptr; }
  Ref<TGrfCache> Cache = MakeRef<TGrfCache>();
  Ref<TMapOMD> Dispatcher = MakeRef<TMapOMD>();
  Ref<TBenchGui> Gui = MakeRef<TBenchGui>();
};

// The in-process server on a folder of its own with the file "Zelen" of the shapes as lines, all
// of them selected in the layer, and the lock manager over the server's lock tables.
struct TMoveSide {
  std::string Root = MoveFolder("ours");
  TjivLocalServer Local;
  std::shared_ptr<TnxInProcessServerTransport> Server;
  Ref<TjivManager> Mgr = MakeRef<TjivManager>();
  Ref<TMoveRegistry> Registry = MakeRef<TMoveRegistry>();
  Ref<TMoveTools> Tools = MakeRef<TMoveTools>();
  Ref<TLayerGRF> Layer;
  TMoveSide() {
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
    Registry->SetASC(MakeRef<benchkit::TBenchAsc>(kMoveNow));
    Registry->SetSysAdmin(MakeRef<TBenchSysAdmin>());
    Registry->SetDbTools(Tools);
    SetMapInterface(Registry);
    Registry->Cache->Activate();
    Tools->Locks->Activate();
    {
      TJivError e;
      Ref<IGrfFile> file = TGrfFile::Open("DATA", "Zelen", "", true, e);
      if (!file) std::abort();
      auto levels = MakeRef<TObjLevels>();
      levels->AddLevel(1, "Živé ploty a cesty");
      if (!file->ObjectInsert(levels, true)) std::abort();
      const std::vector<TDynCoordFArray> shapes = MoveShapes();
      for (int n = 0; n < kObjects; ++n) {
        auto l = MakeRef<TObjLine>();
        l->SetLevel(1);
        l->SetNumber(n + 1);
        l->SetElementCount(1);
        l->SetElementCoords(0, shapes[static_cast<std::size_t>(n)]);
        if (!file->ObjectInsert(l, true)) std::abort();
      }
      file->CalcSystemInfo();
      file->Close();
    }
    Layer = TLayerGRF::CreateWithCfg();
    Layer->Activate();
    Layer->GrfCfg()->FileAdd(true, "Zelen", "");
    Layer->GrfCfg()->SetActiveFileIndex(0);
    Layer->RegisterEditingModes();
    Layer->ProgressLine = [this](bool, const std::string& Text) {
      ++Lines;
      LastLine = Text;
    };
    Layer->Message = [this](TAniDialogType, const std::string& Text) {
      ++Lines;
      LastLine = Text;
    };
    Ref<ISelectFile> sel = Layer->SelectFile();
    for (int n = 1; n <= kObjects; ++n) sel->Insert(TGrfIdt::Make(2, 1, 0, n), 1);
    Layer->WorkUpdate();
    // The idle pass of the action module reads the work before a command is started.
    if (Layer->WorkCount() != kObjects) std::abort();
  }
  ~TMoveSide() {
    SetMapInterface(Registry);
    Registry->Dispatcher->ModesDeactivate(~TOperatingModeTypes{0});
    Layer->Deactivate();
    if (Layer->GrfCfg()) Layer->GrfCfg()->Deactivate();
    Layer = nullptr;
    Tools->Locks->Deactivate();
    Registry->Cache->Deactivate();
    SetMapInterface(nullptr);
    Registry = nullptr;
    Mgr = nullptr;
    Server = nullptr;
    Local.Stop();
    std::error_code ec;
    fs::remove_all(Root, ec);
  }
  // One move of every selected object by a metre north: false when the mode did not start or
  // something was reported.
  bool Move() {
    Layer->Transformation();
    Ref<TOmGrfTran> mode = QueryInterface<TOmGrfTran>(Registry->Dispatcher->GetRunningMode(omGrfTran));
    if (!mode || Layer->TranObjs()->Count() != kObjects) return false;
    mode->SetOrigin(TMapCoordF{mode->GetOrigin().Y, mode->GetOrigin().X + 1});
    Registry->Dispatcher->Accept();
    return Lines == 0 && !Layer->TranObjs();
  }
  int Lines = 0;
  std::string LastLine;
};

std::unique_ptr<TMoveSide>& MoveSlot() {
  static std::unique_ptr<TMoveSide> s;
  return s;
}

void BM_LayerMove10k(benchmark::State& State) {
  if (!MoveSlot()) MoveSlot() = std::make_unique<TMoveSide>();
  TMoveSide& side = *MoveSlot();
  SetMapInterface(side.Registry);
  std::int64_t requests = 0;
  for (auto _ : State) {
    const std::int64_t before = side.Server->Stats.MessagesReceived.load();
    if (!side.Move()) {
      State.SkipWithError(("the move did not go through: " + side.LastLine).c_str());
      return;
    }
    requests += side.Server->Stats.MessagesReceived.load() - before;
  }
  // Every lock went: the last object may be locked again.
  TLockRec rec{};
  const TLockType t = side.Tools->Locks->Info("DATA", "Zelen", TGrfIdt::Make(2, 1, 0, kObjects), rec);
  rec.TableName.Clear();
  rec.Description.Clear();
  if (t != ltUnlocked) State.SkipWithError("a lock was left");
  State.counters["round_trips"] = benchmark::Counter(
      static_cast<double>(requests) / kObjects, benchmark::Counter::kAvgIterations);
  State.SetItemsProcessed(State.iterations() * kObjects);
}
// aim: 3.0
BENCHMARK(BM_LayerMove10k)->Unit(benchmark::kMillisecond)->Iterations(3);

// SQLite with the same objects as rows (identity, extent and the shape as a blob of doubles) and
// a lock table keyed as the server's, in memory as the server's temporary locks are; plain pages,
// the objects' commits durable (WAL, synchronous=FULL), as ours are.
struct TMoveSqlite {
  std::string Folder = MoveFolder("sqlite");
  sqlite3* Db = nullptr;
  sqlite3_stmt *Lock = nullptr, *Read = nullptr, *Write = nullptr, *Unlock = nullptr;
  TMoveSqlite() {
    if (sqlite3_open((Folder + "/move.db").c_str(), &Db) != SQLITE_OK) std::abort();
    sqlitepeer::SetMode(Db, sqlitepeer::TMode::Durable);
    Exec("PRAGMA cache_size=-65536");
    // The temporary locks live in memory, as the server's temporary lock table does.
    Exec("ATTACH DATABASE ':memory:' AS mem");
    Exec("CREATE TABLE objects (kind INTEGER, level INTEGER, specif INTEGER, number INTEGER, "
         "miny REAL, minx REAL, maxy REAL, maxx REAL, shape BLOB, PRIMARY KEY (kind, level, specif, number))");
    Exec("CREATE TABLE mem.locks (tablename TEXT, kind INTEGER, level INTEGER, specif INTEGER, number INTEGER, "
         "lockuser INTEGER, locktime REAL, expiretime REAL, description TEXT, "
         "PRIMARY KEY (tablename, kind, level, specif, number))");
    const std::vector<TDynCoordFArray> shapes = MoveShapes();
    Exec("BEGIN");
    sqlite3_stmt* ins = Prepare("INSERT INTO objects VALUES (2, 1, 0, ?, ?, ?, ?, ?, ?)");
    for (int n = 0; n < kObjects; ++n) {
      std::vector<double> blob;
      for (const TMapCoordF& p : shapes[static_cast<std::size_t>(n)]) {
        blob.push_back(p.Y);
        blob.push_back(p.X);
      }
      BindShape(ins, n + 1, blob);
      if (sqlite3_step(ins) != SQLITE_DONE) std::abort();
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    Exec("COMMIT");
    Lock = Prepare("INSERT INTO mem.locks VALUES ('Zelen', 2, 1, 0, ?, 1, 46000.5, 46001.0, 'grafická trasformace')");
    Read = Prepare("SELECT shape FROM objects WHERE kind = 2 AND level = 1 AND specif = 0 AND number = ?");
    Write = Prepare("UPDATE objects SET miny = ?2, minx = ?3, maxy = ?4, maxx = ?5, shape = ?6 "
                    "WHERE kind = 2 AND level = 1 AND specif = 0 AND number = ?1");
    Unlock = Prepare("DELETE FROM mem.locks WHERE tablename = 'Zelen' AND kind = 2 AND level = 1 AND specif = 0 AND number = ?");
  }
  ~TMoveSqlite() {
    for (sqlite3_stmt* s : {Lock, Read, Write, Unlock}) sqlite3_finalize(s);
    sqlite3_close(Db);
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }
  void Exec(const char* Sql) {
    if (sqlite3_exec(Db, Sql, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
  }
  // The first column of the statement's first row.
  std::string Text(const char* Sql) {
    sqlite3_stmt* s = Prepare(Sql);
    const unsigned char* t = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_text(s, 0) : nullptr;
    std::string out = t ? reinterpret_cast<const char*>(t) : "";
    sqlite3_finalize(s);
    return out;
  }
  sqlite3_stmt* Prepare(const char* Sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(Db, Sql, -1, &s, nullptr) != SQLITE_OK) std::abort();
    return s;
  }
  // Binds the number, the extent and the shape from the fifth parameter on (first the number).
  static void BindShape(sqlite3_stmt* S, int Number, const std::vector<double>& Blob) {
    double miny = Blob[0], minx = Blob[1], maxy = Blob[0], maxx = Blob[1];
    for (std::size_t i = 0; i < Blob.size(); i += 2) {
      miny = std::min(miny, Blob[i]);
      maxy = std::max(maxy, Blob[i]);
      minx = std::min(minx, Blob[i + 1]);
      maxx = std::max(maxx, Blob[i + 1]);
    }
    sqlite3_bind_int(S, 1, Number);
    sqlite3_bind_double(S, 2, miny);
    sqlite3_bind_double(S, 3, minx);
    sqlite3_bind_double(S, 4, maxy);
    sqlite3_bind_double(S, 5, maxx);
    sqlite3_bind_blob(S, 6, Blob.data(), static_cast<int>(Blob.size() * sizeof(double)), SQLITE_TRANSIENT);
  }
  static bool Step(sqlite3_stmt* S, int Want) {
    const bool ok = sqlite3_step(S) == Want;
    sqlite3_reset(S);
    return ok;
  }
  bool LockRow(int N) {
    sqlite3_bind_int(Lock, 1, N);
    return Step(Lock, SQLITE_DONE);
  }
  bool MoveRow(int N, std::vector<double>& Blob) {
    sqlite3_bind_int(Read, 1, N);
    if (sqlite3_step(Read) != SQLITE_ROW) return false;
    const auto* d = static_cast<const double*>(sqlite3_column_blob(Read, 0));
    Blob.assign(d, d + sqlite3_column_bytes(Read, 0) / sizeof(double));
    sqlite3_reset(Read);
    for (std::size_t i = 1; i < Blob.size(); i += 2) Blob[i] += 1;
    BindShape(Write, N, Blob);
    return Step(Write, SQLITE_DONE);
  }
  bool UnlockRow(int N) {
    sqlite3_bind_int(Unlock, 1, N);
    return Step(Unlock, SQLITE_DONE);
  }
  // The three phases of the layer's move, each one transaction.
  bool MoveInPhases() {
    std::vector<double> blob;
    Exec("BEGIN");
    for (int n = 1; n <= kObjects; ++n)
      if (!LockRow(n)) return false;
    Exec("COMMIT");
    Exec("BEGIN");
    for (int n = 1; n <= kObjects; ++n)
      if (!MoveRow(n, blob)) return false;
    Exec("COMMIT");
    Exec("BEGIN");
    for (int n = 1; n <= kObjects; ++n)
      if (!UnlockRow(n)) return false;
    Exec("COMMIT");
    return true;
  }
  // One transaction of the three writes per object.
  bool MovePerObject() {
    std::vector<double> blob;
    for (int n = 1; n <= kObjects; ++n) {
      Exec("BEGIN");
      if (!LockRow(n) || !MoveRow(n, blob) || !UnlockRow(n)) return false;
      Exec("COMMIT");
    }
    return true;
  }
};

std::unique_ptr<TMoveSqlite>& MoveSqliteSlot() {
  static std::unique_ptr<TMoveSqlite> s;
  return s;
}

void MoveSqlite(benchmark::State& State, bool PerObject) {
  if (!MoveSqliteSlot()) MoveSqliteSlot() = std::make_unique<TMoveSqlite>();
  TMoveSqlite& side = *MoveSqliteSlot();
  for (auto _ : State)
    if (!(PerObject ? side.MovePerObject() : side.MoveInPhases())) {
      State.SkipWithError("the move did not go through");
      return;
    }
  State.SetItemsProcessed(State.iterations() * kObjects);
}

void BM_LayerMove10k_Sqlite(benchmark::State& State) { MoveSqlite(State, false); }
BENCHMARK(BM_LayerMove10k_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LayerMove10kPerObject_Sqlite(benchmark::State& State) { MoveSqlite(State, true); }
BENCHMARK(BM_LayerMove10kPerObject_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return korvi::RunQtBenchmarks(argc, argv, [] {
    MoveSlot().reset();
    MoveSqliteSlot().reset();
  });
}
