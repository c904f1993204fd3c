// Applying 100 code changes of one code book to a primary database of 100 000 records, whose
// code field holds 200 codes evenly (each change rewrites 500 records, 50 000 in all), against
// SQLite's 100 statements UPDATE t SET druh = new WHERE druh = old over the same rows. Neither
// side has an index on the code field; both in a folder on disk. The iterations alternate two
// change files (the codes up by 1000 and back) so that every iteration does the same work on
// the same rows without a reset; the change archive is not registered (the run writes it only
// when it is).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/EngineBenchKit.h"
#include "bench/QtBenchMain.h"
#include "dbaccess/JIV_Vizer4.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/M_CodeBook.h"
#include "layers/grf/codes/S_GrfCodeChanges.h"
#include "ui/R_Msg.h"

#ifdef KORVI_BENCH_SQLITE
#include <sqlite3.h>
#endif

using namespace korvi;
namespace fs = std::filesystem;

namespace {

constexpr int kRecords = 100000;
constexpr int kCodes = 200;
constexpr int kChanges = 100;

std::string CodeBenchFolder() {
  std::string base = fs::temp_directory_path().string() + "/korvi_bench_codes_XXXXXX";
  std::vector<char> buf(base.begin(), base.end());
  buf.push_back('\0');
  const char* dir = mkdtemp(buf.data());
  return dir ? std::string(dir) : std::string();
}

const TjivFields& CodeBenchFields() {
  static const TjivFields f = MakeJivFields({
      TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
      TjivField::Make("Druh", "", jivInt64, 0, fmData, ""),
      TjivField::Make("Vyska", "", jivDouble, 0, fmData, ""),
      TjivField::Make("Pozn", "", jivAnsiString, 40, fmData, ""),
  });
  return f;
}
const TjivIndices& CodeBenchIndices() {
  static const TjivIndices i = MakeJivIndices({TjivIndex::Make("Id", "Id", "", true, true, false, false)});
  return i;
}

struct TCodeEngine {
  std::string Folder = CodeBenchFolder();
  Ref<TjivManager> Mgr = MakeRef<TjivManager>();
  Ref<TTableMgrsSlots> Registry = MakeRef<TTableMgrsSlots>();
  TCodeChangesRun Up, Down;

  TCodeEngine() {
    SetSilentMode(true);
    Ref<IjivSession> s = benchkit::OpenBenchEngine(*Mgr, Folder, 256);
    Registry->SetJIV(Mgr);
    SetMapInterface(Registry);
    TjivTableInfo info = EmptyJivTableInfo;
    info.FileType = ftAppDatabase;
    info.Version = TVersion(0x0100);
    info.RecordSize = JivFieldsDataSize(CodeBenchFields());
    Ref<IjivTable> t = Mgr->TableOpen("eng", "DATA", "Park_Str", "", CodeBenchFields(), CodeBenchIndices(), info,
                                      {ooCanCreate}, nullptr, nullptr);
    Ref<IjivDatabase> db = s->DatabaseOpen("DATA");
    db->TransactionStart(false);
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()), 0);
    for (int i = 0; i < kRecords; ++i) {
      t->RecordNull(rec.data());
      t->SetValue(rec.data(), 0, TjivValue(i + 1));
      t->SetValue(rec.data(), 1, TjivValue(static_cast<std::int64_t>(i % kCodes)));
      t->SetValue(rec.data(), 2, TjivValue(10.5));
      t->SetValue(rec.data(), 3, TjivValue(std::string("lípa srdčitá")));
      t->RecordAdd(rec.data());
    }
    t->RecordNull(rec.data());
    db->TransactionCommit();
    t = nullptr;
    TJivError e;
    Ref<ICodeChanges> up = TCodeChanges::Open("DATA", "_CHG_Nahoru", true, e);
    Ref<ICodeChanges> down = TCodeChanges::Open("DATA", "_CHG_Dolu", true, e);
    for (int c = 0; c < kChanges; ++c) {
      up->Write("Druhy", c, c + 1000, "");
      down->Write("Druhy", c + 1000, c, "");
    }
    TGrfAppDatabaseRec reg;
    reg.SuffixName = "_Str";
    reg.Version = info.Version;
    reg.RecordSize = info.RecordSize;
    reg.FieldDef = CodeBenchFields();
    reg.IndexDef = CodeBenchIndices();
    reg.WizardDef.resize(4);
    reg.WizardDef[1].DataType = wtCodeBook;
    reg.WizardDef[1].Params = "Druhy";
    for (TCodeChangesRun* r : {&Up, &Down}) {
      r->Database = "DATA";
      r->TableName = "Park";
      r->Registrations = {reg};
      r->Right.clear();  // no rights manager in the bench
    }
    Up.ChangeFile = "Nahoru";
    Down.ChangeFile = "Dolu";
  }
  ~TCodeEngine() {
    SetMapInterface(nullptr);
    Registry = nullptr;
    Mgr = nullptr;
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }
};

TCodeEngine* gCodeEngine = nullptr;

void BM_CodeChanges(benchmark::State& state) {
  if (!gCodeEngine) gCodeEngine = new TCodeEngine();
  bool up = true;
  std::int64_t rewritten = 0;
  for (auto _ : state) {
    const TCodeChangesResult r = ApplyCodeChanges(up ? gCodeEngine->Up : gCodeEngine->Down);
    rewritten = r.Total;
    up = !up;
  }
  if (rewritten != kRecords / kCodes * kChanges) state.SkipWithError("wrong number of rewritten records");
  state.counters["records"] = static_cast<double>(rewritten);
}
// aim: 2.0
BENCHMARK(BM_CodeChanges)->Unit(benchmark::kMillisecond)->MinTime(2.0);

#ifdef KORVI_BENCH_SQLITE
struct TCodeSqlite {
  std::string Folder = CodeBenchFolder();
  sqlite3* Db = nullptr;
  TCodeSqlite() {
    sqlite3_open((Folder + "/park.db").c_str(), &Db);
    sqlite3_exec(Db, "CREATE TABLE park(id INTEGER PRIMARY KEY, druh INTEGER, vyska REAL, pozn TEXT)", nullptr,
                 nullptr, nullptr);
    sqlite3_exec(Db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(Db, "INSERT INTO park VALUES(?,?,10.5,'lípa srdčitá')", -1, &st, nullptr);
    for (int i = 0; i < kRecords; ++i) {
      sqlite3_bind_int(st, 1, i + 1);
      sqlite3_bind_int64(st, 2, i % kCodes);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(Db, "COMMIT", nullptr, nullptr, nullptr);
  }
  ~TCodeSqlite() {
    sqlite3_close(Db);
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }
};

TCodeSqlite* gCodeSqlite = nullptr;

void BM_CodeChanges_Sqlite(benchmark::State& state) {
  if (!gCodeSqlite) gCodeSqlite = new TCodeSqlite();
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(gCodeSqlite->Db, "UPDATE park SET druh=?1 WHERE druh=?2", -1, &st, nullptr);
  bool up = true;
  std::int64_t rewritten = 0;
  for (auto _ : state) {
    rewritten = 0;
    for (int c = 0; c < kChanges; ++c) {
      sqlite3_bind_int64(st, 1, up ? c + 1000 : c);
      sqlite3_bind_int64(st, 2, up ? c : c + 1000);
      sqlite3_step(st);
      rewritten += sqlite3_changes(gCodeSqlite->Db);
      sqlite3_reset(st);
    }
    up = !up;
  }
  sqlite3_finalize(st);
  if (rewritten != kRecords / kCodes * kChanges) state.SkipWithError("wrong number of rewritten records");
  state.counters["records"] = static_cast<double>(rewritten);
}
BENCHMARK(BM_CodeChanges_Sqlite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
#endif

}  // namespace

int main(int argc, char** argv) {
  return RunQtBenchmarks(argc, argv, [] {
    delete gCodeEngine;
    gCodeEngine = nullptr;
#ifdef KORVI_BENCH_SQLITE
    delete gCodeSqlite;
    gCodeSqlite = nullptr;
#endif
  });
}
