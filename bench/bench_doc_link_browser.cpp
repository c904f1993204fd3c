// The document link browser of the selected objects: its list filled for 50 000 selected objects
// over 200 000 links and two stores, against SQLite running the same statements over the same rows;
// and the list of 10 000 documents scrolled page by page.
//
// The rows, on both sides: a link table of 200 000 rows with its unique index (Kind, Level, Specif,
// Number, DocSite, DocId); row r links the object r / 2 (two links an object, objects 0 to 99 999)
// to the document r mod 20 000, of the own store for four rows in five and of the link site
// "Archiv" for the fifth (r mod 5 = 3). Each store holds the heads of documents 0 to 19 999 (its
// unique index on DocId). The selection holds every second object (50 000) in a table of the
// selection's layout and unique index. Ours are the documents library's link table and stores and
// the selection's found set; SQLite's tables of the same columns and indices, the links and the
// selection in one database file, the stores in a second one attached as "DATA", with a page cache
// as large as our engine's memory limit.
//
// What one fill times, on both sides: the browser's list table made (ours the temporary table of
// the browser's layout and six indices, SQLite a temporary table of the same columns and indices
// in memory) and filled by the browser's two statements, one a store: the documents the selected
// objects link, each once, with their heads (a right join, so a link without a head would still
// give a row). Each statement is its own transaction; neither side syncs (both lists are
// temporary). SQLite's form of the statement names the joined columns instead of "*" and takes
// the database prefix as a schema; its right join is written as the same left join from the other
// side, the form SQLite's users write (written as a right join it took some forty times as long
// in the debug build).
// The count and the drop of the list are outside the timed part; each side fills once untimed
// first.
//
// The scroll (ours alone, no peer): the browser shown offscreen over 10 000 documents that two
// selected objects both link, so that the column of objects is shown and asks its statement for
// every row painted; one step is a Page Down key in the list (Ctrl+Home at its end), the list's
// window of rows moved by it, and the list painted. Budget: 16 ms a step.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bench/EngineBenchKit.h"
#include "dbaccess/JIV_Vizer4.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "documents/S_DocumentLink.h"
#include "documents/S_DocumentSite.h"
#include "documents/browsers/Br_DocumentLink.h"
#include "documents/browsers/R_DocBrowse.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "selection/R_FoundSet.h"
#include "selection/S_SelectFile.h"
#include "ui/R_Msg.h"
#include "ui/crTreeView.h"
#include "bench/QtBenchMain.h"

using namespace korvi;
namespace fs = std::filesystem;

namespace {

constexpr int kLinks = 200000;
constexpr int kDocs = 20000;
constexpr int kSeed = 1000;  // link rows of one block; kDocs is a whole number of blocks
const char* const kArchive = "Archiv";

const char* SiteOf(int Row) { return Row % 5 == 3 ? kArchive : ""; }
bool Selected(int Object) { return Object % 2 == 0; }

// The rows of the list: (site, document) of the links of the selected objects.
int Expected() {
  std::set<std::pair<std::string, int>> rows;
  for (int r = 0; r < kLinks; ++r)
    if (Selected(r / 2)) rows.insert({SiteOf(r), r % kDocs});
  return static_cast<int>(rows.size());
}

std::string TempFolder() {
  std::string base = fs::temp_directory_path().string() + "/korvi_bench_doclinkbrw_XXXXXX";
  std::vector<char> buf(base.begin(), base.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) std::abort();
  return buf.data();
}

// The heads' dates: 46000.5 (ours as a timestamp, SQLite as its number of days).
const char* const kStamp = "TIMESTAMP '2025-12-09 12:00:00'";
const char* const kHeadColumns =
    "DocId, Topic, SourceName, DocType, Caption, AcquisitionDate, Size, Crc, Comment, CreationTime, CreationUser, "
    "UpdateTime, UpdateUser";

struct TOurs {
  std::string Folder = TempFolder();
  Ref<TjivManager> Mgr = MakeRef<TjivManager>();
  Ref<TTableMgrsSlots> Registry = MakeRef<TTableMgrsSlots>();
  TSelectSite Site;
  // Held open while the statements run, as the browser holds them.
  Ref<TDocumentLinkFile> Links;
  Ref<TDocumentSiteFile> Own, Archive;

  TOurs() {
    SetSilentMode(true);
    benchkit::OpenBenchEngine(*Mgr, Folder, 1024);
    Registry->SetJIV(Mgr);
    Registry->SetASC(MakeRef<benchkit::TBenchAsc>());
    SetMapInterface(Registry);
    DocLinkBrowserEnv().Session = "eng";
    Site.SessionName = "eng";
    Site.Active = TJivFullName::Make("DATA", "Zelen", "");
    TJivError e;
    Links = TDocumentLinkFile::Open("eng", "DATA", "Zelen_Doc", "", true, e);
    Own = TDocumentSiteFile::Open("eng", "DATA", "Zelen_Doc", "", true, e);
    Archive = TDocumentSiteFile::Open("eng", "DATA", "Archiv_Doc", "", true, e);
    if (!Links || !Own || !Archive) std::abort();
    if (!Links->WriteSite({kArchive, "DATA", "Archiv_Doc", ""})) std::abort();
  }
  ~TOurs() {
    for (Ref<TDocumentSiteFile>* s : {&Own, &Archive})
      if (*s) (*s)->Close();
    if (Links) Links->Close();
    Own = Archive = nullptr;
    Links = nullptr;
    DocLinkBrowserEnv() = TDocLinkBrowserEnv{};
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
  // Heads of documents 0 to Docs - 1: one block row by row, then the block copied on.
  void Heads(const std::string& Store, int Docs) {
    const int block = std::min(Docs, kSeed);
    for (int d = 0; d < block; ++d)
      Exec(Format("INSERT INTO \"%s\" (%s) VALUES(%d, 0, 'dokument_%d.txt', 6, 'Dokument %d', %s, 1000, %d, '', "
                  "%s, 1, %s, 1)",
                  Store, std::string(kHeadColumns), d, d, d, std::string(kStamp), d + 1, std::string(kStamp),
                  std::string(kStamp)));
    for (int k = 1; k < Docs / block; ++k)
      Exec(Format("INSERT INTO \"%s\" (%s) SELECT DocId + %d, Topic, SourceName, DocType, Caption, AcquisitionDate, "
                  "Size, Crc + %d, Comment, CreationTime, CreationUser, UpdateTime, UpdateUser FROM \"%s\" WHERE DocId < %d",
                  Store, std::string(kHeadColumns), k * block, k * block, Store, block));
  }
  // The links of the fill: row r as the comment at the top says.
  void FillLinks() {
    for (int r = 0; r < kSeed; ++r)
      Exec(Format("INSERT INTO \"Zelen_DocX\" (Kind, Level, Specif, Number, DocSite, DocId, CreationUser, UpdateUser) "
                  "VALUES(1, 7, 0, %d, '%s', %d, 1, 1)",
                  r / 2, std::string(SiteOf(r)), r % kDocs));
    for (int k = 1; k < kLinks / kSeed; ++k)
      Exec(Format("INSERT INTO \"Zelen_DocX\" (Kind, Level, Specif, Number, DocSite, DocId, CreationUser, UpdateUser) "
                  "SELECT Kind, Level, Specif, Number + %d, DocSite, DocId + %d, CreationUser, UpdateUser "
                  "FROM \"Zelen_DocX\" WHERE (Number < %d)",
                  k * (kSeed / 2), (k % (kDocs / kSeed)) * kSeed, kSeed / 2));
  }
  // The found set of the objects the link table names whose number passes the condition.
  Ref<ISelectFile> Selection(const std::string& Condition) {
    Ref<ISelectFile> found = NewFoundSet(Site, Site.Active);
    Exec("INSERT INTO \"" + found->FetchTableName() +
         "\" SELECT 0, Kind, Level, Specif, Number, 1.0 FROM \"Zelen_DocX\" WHERE (" + Condition +
         ") GROUP BY Kind, Level, Specif, Number");
    return found;
  }
};

// The list table of the browser, made as the browser makes it.
Ref<IjivTable> NewList(TOurs& Ours) {
  Ref<IjivSession> sess = Ours.Mgr->Session("eng");
  Ref<IjivDatabase> db = sess ? sess->GetDatabase("DATA") : nullptr;
  if (!db) std::abort();
  const std::string name = db->GetUniqueTableName("<Zelen_Doc", ">");
  Ref<IjivTable> t = Ours.Mgr->TableOpen("eng", "DATA", name, "", DocumentObjectFields, DocumentObjectIndices,
                                         TjivTableInfo{}, TjivTableOpenOptions{ooCanCreate, ooTemporary}, nullptr,
                                         nullptr);
  if (!t) std::abort();
  return t;
}

void BM_DocLinkBrowserFill(benchmark::State& State) {
  TOurs ours;
  ours.Heads("Zelen_Doc", kDocs);
  ours.Heads("Archiv_Doc", kDocs);
  ours.FillLinks();
  Ref<ISelectFile> sel = ours.Selection("MOD(Number, 2) = 0");
  if (sel->Count() != kLinks / 4) State.SkipWithError("wrong selection");
  const std::string selTable = sel->FetchTableName();
  const int expected = Expected();
  auto once = [&](bool Timed) {
    Ref<IjivTable> list = NewList(ours);
    ours.Exec(DocLinkFillSelectionSql(list->GetName(), "", "DATA", "Zelen_Doc", "Zelen_DocX", selTable));
    ours.Exec(DocLinkFillSelectionSql(list->GetName(), kArchive, "DATA", "Archiv_Doc", "Zelen_DocX", selTable));
    if (Timed) State.PauseTiming();
    if (list->GetRecordCount() != expected) State.SkipWithError("wrong row count");
    list->Close();
    list = nullptr;
    if (Timed) State.ResumeTiming();
  };
  once(false);
  for (auto _ : State) once(true);
  sel = nullptr;
}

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

// The browser's statement for one store in SQLite's dialect.
std::string LiteFill(const std::string& Site, const std::string& Store) {
  const std::string site = SqlTextLiteral(Site);
  return "INSERT INTO \"Brw\" SELECT " + site +
         " as DocSite, S.DocId, A.Topic, A.SourceName, A.DocType, A.Caption, A.AcquisitionDate, A.Size, A.Crc, "
         "A.Comment, A.CreationTime, A.CreationUser, A.UpdateTime, A.UpdateUser, '' as TopicName FROM (SELECT DocId "
         "FROM \"Zelen_DocX\"  as B JOIN \"Vyber\" USING(Kind, Level, Specif, Number) WHERE (B.DocSite = " + site +
         ") GROUP BY DocId) as S LEFT JOIN \"DATA\".\"" + Store + "\" as A ON (A.DocId = S.DocId)";
}

void BM_DocLinkBrowserFill_Sqlite(benchmark::State& State) {
  const std::string folder = TempFolder();
  sqlite3* db = nullptr;
  sqlite3_open((folder + "/links.db").c_str(), &db);
  Lite(db, "PRAGMA cache_size=-1048576");
  Lite(db, "PRAGMA temp_store=MEMORY");
  Lite(db, "ATTACH DATABASE '" + folder + "/stores.db' AS DATA");
  Lite(db, "PRAGMA DATA.cache_size=-1048576");
  Lite(db, "CREATE TABLE \"Zelen_DocX\" (Kind INTEGER, Level INTEGER, Specif INTEGER, Number INTEGER, DocSite TEXT, "
           "DocId INTEGER, CreationTime REAL, CreationUser INTEGER, UpdateTime REAL, UpdateUser INTEGER)");
  Lite(db, "CREATE UNIQUE INDEX Idt ON \"Zelen_DocX\" (Kind, Level, Specif, Number, DocSite, DocId)");
  Lite(db, "CREATE TABLE \"Vyber\" (Id INTEGER PRIMARY KEY AUTOINCREMENT, Kind INTEGER, Level INTEGER, "
           "Specif INTEGER, Number INTEGER, Clip REAL)");
  Lite(db, "CREATE UNIQUE INDEX Vyber_Idt ON \"Vyber\" (Kind, Level, Specif, Number)");
  for (const char* store : {"Zelen_Doc", "Archiv_Doc"}) {
    Lite(db, std::string("CREATE TABLE DATA.\"") + store +
                 "\" (DocId INTEGER, Topic INTEGER, SourceName TEXT, DocType INTEGER, Caption TEXT, "
                 "AcquisitionDate REAL, Size INTEGER, Crc INTEGER, Comment TEXT, CreationTime REAL, "
                 "CreationUser INTEGER, UpdateTime REAL, UpdateUser INTEGER)");
    Lite(db, std::string("CREATE UNIQUE INDEX DATA.\"") + store + "_DocId\" ON \"" + store + "\" (DocId)");
  }
  Lite(db, "BEGIN");
  for (const char* store : {"Zelen_Doc", "Archiv_Doc"}) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       (std::string("INSERT INTO DATA.\"") + store +
                        "\" VALUES(?, 0, ?, 6, ?, 46000.5, 1000, ?, '', 46000.5, 1, 46000.5, 1)")
                           .c_str(),
                       -1, &st, nullptr);
    for (int d = 0; d < kDocs; ++d) {
      const std::string name = "dokument_" + std::to_string(d % kSeed) + ".txt";
      const std::string caption = "Dokument " + std::to_string(d % kSeed);
      sqlite3_bind_int(st, 1, d);
      sqlite3_bind_text(st, 2, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 3, caption.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(st, 4, d + 1);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
  }
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO \"Zelen_DocX\" VALUES(1, 7, 0, ?, ?, ?, NULL, 1, NULL, 1)", -1, &st, nullptr);
  for (int r = 0; r < kLinks; ++r) {
    sqlite3_bind_int(st, 1, r / 2);
    sqlite3_bind_text(st, 2, SiteOf(r), -1, SQLITE_STATIC);
    sqlite3_bind_int(st, 3, r % kDocs);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  Lite(db, "INSERT INTO \"Vyber\" SELECT NULL, Kind, Level, Specif, Number, 1.0 FROM \"Zelen_DocX\" "
           "WHERE Number % 2 = 0 GROUP BY Kind, Level, Specif, Number");
  Lite(db, "COMMIT");
  if (LiteCount(db, "\"Vyber\"") != kLinks / 4) State.SkipWithError("wrong selection");
  const int expected = Expected();
  const std::string own = LiteFill("", "Zelen_Doc"), archive = LiteFill(kArchive, "Archiv_Doc");
  auto once = [&](bool Timed) {
    Lite(db, "CREATE TEMP TABLE \"Brw\" (DocSite TEXT, DocId INTEGER, Topic INTEGER, SourceName TEXT, "
             "DocType INTEGER, Caption TEXT, AcquisitionDate REAL, Size INTEGER, Crc INTEGER, Comment TEXT, "
             "CreationTime REAL, CreationUser INTEGER, UpdateTime REAL, UpdateUser INTEGER, TopicName TEXT)");
    Lite(db, "CREATE UNIQUE INDEX temp.Brw_DocId ON \"Brw\" (DocSite, DocId)");
    Lite(db, "CREATE UNIQUE INDEX temp.Brw_Topic ON \"Brw\" (DocSite, Topic, DocId)");
    Lite(db, "CREATE UNIQUE INDEX temp.Brw_SourceName ON \"Brw\" (SourceName, DocSite, DocId)");
    Lite(db, "CREATE UNIQUE INDEX temp.Brw_Caption ON \"Brw\" (Caption, DocSite, DocId)");
    Lite(db, "CREATE UNIQUE INDEX temp.Brw_DocType ON \"Brw\" (DocType, DocSite, DocId)");
    Lite(db, "CREATE UNIQUE INDEX temp.Brw_Date ON \"Brw\" (AcquisitionDate DESC, DocSite, DocId)");
    Lite(db, own);
    Lite(db, archive);
    if (Timed) State.PauseTiming();
    if (LiteCount(db, "\"Brw\"") != expected) State.SkipWithError("wrong row count");
    Lite(db, "DROP TABLE \"Brw\"");
    if (Timed) State.ResumeTiming();
  };
  once(false);
  for (auto _ : State) once(true);
  sqlite3_close(db);
  std::error_code ec;
  fs::remove_all(folder, ec);
}

// The list of 10 000 documents two objects link, scrolled a page a step.
void BM_DocLinkBrowserScroll(benchmark::State& State) {
  constexpr int kListed = 10000;
  TOurs ours;
  ours.Heads("Zelen_Doc", kListed);
  for (int o : {1, 2})
    ours.Exec(Format("INSERT INTO \"Zelen_DocX\" (Kind, Level, Specif, Number, DocSite, DocId, CreationUser, "
                     "UpdateUser) SELECT 1, 7, 0, %d, '', DocId, 1, 1 FROM \"Zelen_Doc\"",
                     o));
  Ref<ISelectFile> sel = ours.Selection("Number <= 2");
  if (sel->Count() != 2) State.SkipWithError("wrong selection");
  TBrwDocumentLink brw(nullptr);
  if (!brw.OpenSelection(sel, "DATA", "Zelen_Doc", "", false)) {
    State.SkipWithError("the browser did not open");
    return;
  }
  brw.resize(1300, 760);
  brw.Run([&] {
    QWidget* grid = brw.Grid();
    QWidget* view = brw.Grid()->viewport();
    if (brw.BrowseFile()->GetRecordCount() != kListed) State.SkipWithError("wrong row count");
    grid->setFocus();
    view->repaint();
    // The list shows a window of the table's rows and moves it by the keys, as a user scrolls it.
    const int rowsShown = std::max(1, brw.Grid()->verticalScrollBar()->pageStep());
    const int pages = kListed / rowsShown;
    auto key = [&](int Key, Qt::KeyboardModifiers Modifiers) {
      QKeyEvent press(QEvent::KeyPress, Key, Modifiers), release(QEvent::KeyRelease, Key, Modifiers);
      QApplication::sendEvent(grid, &press);
      QApplication::sendEvent(grid, &release);
    };
    std::int64_t steps = 0;
    for (auto _ : State) {
      if (steps % pages == pages - 1)
        key(Qt::Key_Home, Qt::ControlModifier);
      else
        key(Qt::Key_PageDown, Qt::NoModifier);
      view->repaint();
      ++steps;
    }
    State.counters["budget_ms"] = 16;
    State.counters["rows_shown"] = rowsShown;
    State.SetItemsProcessed(steps);
    brw.close();
  });
  brw.CloseTables();
  sel = nullptr;
}

}  // namespace

// aim: 1.5
BENCHMARK(BM_DocLinkBrowserFill)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DocLinkBrowserFill_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DocLinkBrowserScroll)->Unit(benchmark::kMillisecond)->Iterations(200);

int main(int argc, char** argv) {
  return korvi::RunQtBenchmarks(argc, argv);
}
