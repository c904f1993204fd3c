// The selection by document links against SQLite running the same statement over the same rows.
//
// The file's link table holds N rows (N = 10⁵ and 10⁶): row r links the object of number 2r/5
// (two or three links an object) to document r, four rows in five of the own store (an empty
// DocSite), three in twenty of the store "Archiv", one in twenty of "Jiny". Both sides keep the
// links on disk in a table with the link table's unique index (Kind, Level, Specif, Number,
// DocSite, DocId): ours is the link table the documents library makes, SQLite's a table of the
// same columns in a database file beside it, with a page cache as large as our engine's memory
// limit.
//
// What each iteration times, on both sides: a new found set is made (ours the selection's
// temporary in-memory table with its indices, SQLite a temporary table of the same layout and
// indices in memory) and the statement of the dialog fills it with the objects linked to the own
// store or to "Archiv", each once (a UNION of one query a store). Ours holds the link table open
// meanwhile, as the dialog does. The count and the drop of the found
// set are outside the timed part. Neither side syncs (ours writes the found set in memory, SQLite
// its temporary table in memory); each statement is its own transaction. SQLite's dialect gives
// NULL where ours gives 0 for the new order number. Each side first runs the selection once
// untimed: the first statement of a process pays for what the process keeps.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "bench/EngineBenchKit.h"
#include "dbaccess/JIV_Vizer4.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "documents/S_DocumentLink.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "selection/Dlg_SelectByDocLinks.h"
#include "selection/R_FoundSet.h"
#include "selection/S_SelectFile.h"
#include "ui/R_Msg.h"
#include "bench/QtBenchMain.h"

using namespace korvi;
namespace fs = std::filesystem;

namespace {

constexpr int kSeed = 1000;  // rows of one block; the table is N / kSeed blocks

const char* SiteOf(int Row) { return Row % 20 < 16 ? "" : Row % 20 < 19 ? "Archiv" : "Jiny"; }

// The objects linked to the own store or to "Archiv".
int Expected(int Rows) {
  std::set<int> objects;
  for (int r = 0; r < Rows; ++r)
    if (std::string(SiteOf(r)) != "Jiny") objects.insert(r * 2 / 5);
  return static_cast<int>(objects.size());
}

std::string TempFolder() {
  std::string base = fs::temp_directory_path().string() + "/korvi_bench_doclinks_XXXXXX";
  std::vector<char> buf(base.begin(), base.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) std::abort();
  return buf.data();
}

const TDocLinkSites kChosen{true, {"Archiv"}};

struct TOurs {
  std::string Folder = TempFolder();
  Ref<TjivManager> Mgr = MakeRef<TjivManager>();
  Ref<TTableMgrsSlots> Registry = MakeRef<TTableMgrsSlots>();
  TSelectSite Site;
  // Open while the statements run, as the dialog keeps it: a table that no handle holds is closed
  // after each statement, and the next one read and deciphered every block of it again.
  Ref<TDocumentLinkFile> Links;
  explicit TOurs(int Rows) {
    SetSilentMode(true);
    benchkit::OpenBenchEngine(*Mgr, Folder, 1024);
    Registry->SetJIV(Mgr);
    Registry->SetASC(MakeRef<benchkit::TBenchAsc>());
    SetMapInterface(Registry);
    Site.SessionName = "eng";
    Site.Active = TJivFullName::Make("DATA", "Zelen", "");
    TJivError e;
    Links = TDocumentLinkFile::Open("eng", "DATA", "Zelen_Doc", "", true, e);
    if (!Links) std::abort();
    // One block row by row, then the block copied with its numbers moved on.
    for (int r = 0; r < kSeed; ++r)
      Exec(Format("INSERT INTO \"Zelen_DocX\" (Kind, Level, Specif, Number, DocSite, DocId, CreationUser, UpdateUser) "
                  "VALUES(1, 7, 0, %d, '%s', %d, 1, 1)",
                  r * 2 / 5, std::string(SiteOf(r)), r));
    for (int k = 1; k < Rows / kSeed; ++k)
      Exec(Format("INSERT INTO \"Zelen_DocX\" (Kind, Level, Specif, Number, DocSite, DocId, CreationUser, UpdateUser) "
                  "SELECT Kind, Level, Specif, Number + %d, DocSite, DocId + %d, CreationUser, UpdateUser "
                  "FROM \"Zelen_DocX\" WHERE DocId < %d",
                  k * (kSeed * 2 / 5), k * kSeed, kSeed));
  }
  ~TOurs() {
    Links->Close();
    Links = nullptr;
    SetMapInterface(nullptr);
    Registry = nullptr;
    Mgr = nullptr;
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }
  void Exec(const std::string& Sql) {
    Ref<IjivQuery> q = Mgr->ExecQuery("eng", "DATA", "", Sql, 600000);
    if (!q || Mgr->LastError() != jivNone) {
      std::fprintf(stderr, "%s: %s\n", Sql.c_str(), Mgr->LastErrorStr().c_str());
      std::abort();
    }
    q->Close();
  }
  Ref<ISelectFile> Select() {
    Ref<ISelectFile> found = NewFoundSet(Site, Site.Active);
    Exec(DocLinksStatement(found->FetchTableName(), "Zelen_DocX", kChosen));
    return found;
  }
};

void Lite(sqlite3* Db, const std::string& Sql) {
  char* err = nullptr;
  if (sqlite3_exec(Db, Sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", Sql.c_str(), err ? err : "?");
    std::abort();
  }
}

int LiteCount(sqlite3* Db, const std::string& Name) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(Db, ("SELECT COUNT(*) FROM " + Name).c_str(), -1, &st, nullptr);
  sqlite3_step(st);
  const int n = sqlite3_column_int(st, 0);
  sqlite3_finalize(st);
  return n;
}

void BM_DocLinksSelect(benchmark::State& State) {
  const int rows = static_cast<int>(State.range(0));
  TOurs ours(rows);
  const int expected = Expected(rows);
  auto once = [&](bool Timed) {
    Ref<ISelectFile> found = ours.Select();
    if (Timed) State.PauseTiming();
    if (found->Count() != expected) State.SkipWithError("wrong object count");
    found = nullptr;
    if (Timed) State.ResumeTiming();
  };
  once(false);
  for (auto _ : State) once(true);
}

// SQLite over the rows with the statement Make gives for its found set "F".
void LiteSelect(benchmark::State& State, const std::function<std::string()>& Make) {
  const int rows = static_cast<int>(State.range(0));
  const std::string folder = TempFolder();
  sqlite3* db = nullptr;
  sqlite3_open((folder + "/links.db").c_str(), &db);
  Lite(db, "PRAGMA cache_size=-1048576");
  Lite(db, "PRAGMA temp_store=MEMORY");
  Lite(db, "CREATE TABLE \"Zelen_DocX\" (Kind INTEGER, Level INTEGER, Specif INTEGER, Number INTEGER, DocSite TEXT, "
           "DocId INTEGER, CreationTime TEXT, CreationUser INTEGER, UpdateTime TEXT, UpdateUser INTEGER)");
  Lite(db, "CREATE UNIQUE INDEX Idt ON \"Zelen_DocX\" (Kind, Level, Specif, Number, DocSite, DocId)");
  Lite(db, "BEGIN");
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO \"Zelen_DocX\" VALUES(1, 7, 0, ?, ?, ?, NULL, 1, NULL, 1)", -1, &st, nullptr);
  for (int r = 0; r < rows; ++r) {
    sqlite3_bind_int(st, 1, r * 2 / 5);
    sqlite3_bind_text(st, 2, SiteOf(r), -1, SQLITE_STATIC);
    sqlite3_bind_int(st, 3, r);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  Lite(db, "COMMIT");
  const int expected = Expected(rows);
  const std::string statement = StringReplaceAll(Make(), "SELECT 0,", "SELECT NULL,");
  auto once = [&](bool Timed) {
    Lite(db, "CREATE TEMP TABLE F (Id INTEGER PRIMARY KEY AUTOINCREMENT, Kind INTEGER, Level INTEGER, Specif INTEGER, "
             "Number INTEGER, Clip REAL)");
    Lite(db, "CREATE UNIQUE INDEX temp.F_Idt ON F (Kind, Level, Specif, Number)");
    Lite(db, statement);
    if (Timed) State.PauseTiming();
    if (LiteCount(db, "F") != expected) State.SkipWithError("wrong object count");
    Lite(db, "DROP TABLE F");
    if (Timed) State.ResumeTiming();
  };
  once(false);
  for (auto _ : State) once(true);
  sqlite3_close(db);
  std::error_code ec;
  fs::remove_all(folder, ec);
}

void BM_DocLinksSelect_Sqlite(benchmark::State& State) {
  LiteSelect(State, [] { return DocLinksStatement("F", "Zelen_DocX", kChosen); });
}

// No twin: SQLite with the statement grouped by the object over an OR of the stores, which it runs
// faster than the UNION of the pair (its unique index gives the groups in order).
void BM_DocLinksSelectGrouped_Sqlite(benchmark::State& State) {
  LiteSelect(State, [] {
    return "INSERT INTO \"F\" SELECT 0, Kind, Level, Specif, Number, 1.0 FROM \"Zelen_DocX\" WHERE (" +
           DocLinkSiteFilter(kChosen) + ")GROUP BY Kind, Level, Specif, Number";
  });
}

}  // namespace

// aim: 1.5
BENCHMARK(BM_DocLinksSelect)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DocLinksSelect_Sqlite)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DocLinksSelectGrouped_Sqlite)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  return korvi::RunQtBenchmarks(argc, argv);
}
