// The company browser over 100 000 companies of one code book (KORVI_BENCH_COMPANIES sets another
// count) beside a second code book of a hundredth of that, against SQLite on a table of the same
// columns and the same seven keys.
//
// Filling: the browser dialog the company browser is made of, shown over the company table in the
// order of the name with the company columns and the browser's code-book filter, its shown columns
// exported to CSV (which reads every row of the code book); SQLite, the one statement selecting the
// same columns of the code book in the order of the name, its rows written as the export writes
// them (";" between the texts, CR LF, Windows-1250). Searching: in the shown browser, 50 searches of
// a company by its IČ through the browser's filter, each exporting the rows found; SQLite, the same
// 50 searches on its (code book, IČ) index, the rows written the same way. Before SQLite's timing
// its files are compared with the browser's byte for byte: a difference stops the twin with an
// error (and names the first line that differs), so that the pair does the same work. Neither side
// writes to its database while timed.

#include <benchmark/benchmark.h>
#ifdef KORVI_BENCH_SQLITE
#include <sqlite3.h>

#include "bench/SqlitePeerMode.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/EngineBenchKit.h"
#include "bench/QtBenchMain.h"
#include "dbaccess/JIV.h"
#include "dbaccess/R_JivCsv.h"
#include "dbaccess/tables/F_Browser.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "economics/S_CompanyFile.h"
#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

using namespace korvi;
namespace fs = std::filesystem;

namespace {

constexpr int kSearches = 50;
constexpr const char* kBook = "DOD";

int CompanyCount() {
  const char* v = std::getenv("KORVI_BENCH_COMPANIES");
  const int n = v ? std::atoi(v) : 0;
  return n > 0 ? n : 100000;
}

// Company i: a name that does not sort in the order of the number, an IČ of eight digits, an
// address and a contact as the register holds them.
TCompanyRec BenchCompany(const std::string& Book, int I) {
  TCompanyRec r;
  r.CodeBookName = Book;
  r.CodeBookCaption = Book == kBook ? "Dodavatelé" : "Odběratelé";
  r.Id = static_cast<std::uint32_t>(I + 1);
  r.Active = I % 17 != 0;
  r.Type = TCompanyType::ctPO;
  r.Name = "Firma " + std::to_string((I * 7919) % 1000003) + " s.r.o.";
  char ic[16];
  std::snprintf(ic, sizeof ic, "%08d", 10000000 + I * 13);
  r.IC = ic;
  r.Street = "Zahradní";
  r.DescriptiveNumber = std::to_string(I % 900 + 1);
  r.OrientationNumber = I % 3 == 0 ? std::to_string(I % 40 + 1) : "";
  r.Village = I % 2 == 0 ? "Brno" : "Třebíč";
  r.PSC = "602 00";
  r.Phone_1 = "+420 5" + std::to_string(10000000 + I);
  r.Email_1 = "firma" + std::to_string(I) + "@example.cz";
  return r;
}

// The IČ of the searches: spread over the code book.
std::vector<std::string> SearchICs(int Count) {
  std::vector<std::string> ics;
  for (int s = 0; s < kSearches; ++s) ics.push_back(BenchCompany(kBook, (s * 1999) % Count).IC);
  return ics;
}

std::string NewFolder() {
  std::string base = fs::temp_directory_path().string() + "/korvi_bench_company_XXXXXX";
  std::vector<char> buf(base.begin(), base.end());
  buf.push_back('\0');
  const char* dir = mkdtemp(buf.data());
  return dir ? std::string(dir) : std::string();
}

std::string FileBytes(const std::string& File) {
  std::ifstream in(File, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Empty when equal, else the first line that differs on either side.
std::string FirstDifference(const std::string& A, const std::string& B) {
  if (A == B) return {};
  std::size_t at = 0;
  while (at < A.size() && at < B.size() && A[at] == B[at]) ++at;
  const std::size_t from = A.rfind('\n', at) == std::string::npos ? 0 : A.rfind('\n', at) + 1;
  auto line = [&](const std::string& T) { return T.substr(from, T.find('\n', from) - from); };
  return "ours \"" + line(A) + "\", SQLite's \"" + line(B) + "\"";
}

int CsvRows(const std::string& File) {
  std::ifstream in(File, std::ios::binary);
  int lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  return lines > 0 ? lines - 1 : 0;  // the header line
}

struct TCompanyEngine {
  std::string Folder = NewFolder();
  int Count = CompanyCount();
  Ref<TjivManager> Mgr = MakeRef<TjivManager>();
  Ref<TTableMgrsSlots> Registry = MakeRef<TTableMgrsSlots>();
  Ref<ICompanyFile> File;
  bool Filled = false;

  TCompanyEngine() {
    SetSilentMode(true);
    benchkit::OpenBenchEngine(*Mgr, Folder, 1024);
    Registry->SetJIV(Mgr);
    SetMapInterface(Registry);
    TJivError e;
    File = TCompanyFile::Open(Mgr->DefaultSession(), "DATA", CompanyTableName, "", 0, "KORVI",
                              {ooCanCreate, ooCanRestructure, ooTestType, ooTestVersion, ooTestRecordSize,
                               ooTestFields, ooTestIndices},
                              e);
    if (!File) return;
    const Ref<IjivDatabase> database = File->FetchDataSource()->GetDatabase();
    int added = 0;
    const int other = Count / 100;
    for (int i = 0; i < Count + other; i += 5000) {
      if (database) database->TransactionStart(false);
      for (int j = i; j < i + 5000 && j < Count + other; ++j) {
        TCompanyRec r = j < Count ? BenchCompany(kBook, j) : BenchCompany("ODB", j - Count);
        added += File->RecordWrite(r) ? 1 : 0;
      }
      if (database) database->TransactionCommit();
    }
    Filled = added == Count + other;
  }
  ~TCompanyEngine() {
    if (File) File->Close();
    File = nullptr;
    SetMapInterface(nullptr);
    Registry = nullptr;
    Mgr = nullptr;
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }

  // The code book's rows in the order of the name, filtered as the company browser filters them.
  Ref<IjivDataSource> List() {
    const Ref<IjivDataSource> list = File->FetchDataSource()->Duplicate();
    list->SetActiveIndex("Name");
    list->FilterApply("BrwCompany", "(" + QuotedIdent("CodeBookName") + " = " + QuotedText(kBook) + ")");
    return list;
  }
};

TCompanyEngine* gEngine = nullptr;
TCompanyEngine& Engine() {
  if (!gEngine) gEngine = new TCompanyEngine();
  return *gEngine;
}

// The browser shown over the code book with the columns a user sees on its first opening (no
// stored layout: the program's configuration is not there).
void ShowBrowser(TBrowserDlg& Dlg, TCompanyEngine& T) {
  Dlg.Show(T.List(), CompanyWizardFields(), kBook, "", "Číselník firem");
  Dlg.Grid()->RestoreDefaultHeaderLayout();
}

// The browser filled over the code book, exported to File.
void BrowserFill(TCompanyEngine& T, const std::string& File) {
  TBrowserDlg dlg;
  ShowBrowser(dlg, T);
  ExportBrowserToCsv(File, dlg.Grid(), false);
}

// The searches in the shown browser, each exported to File (the last search's rows stay); the
// rows found, as the export counts them while writing (SQLite's side counts its rows the same way,
// neither reads its file back).
int BrowserSearches(TBrowserDlg& Dlg, const std::vector<std::string>& ICs, const std::string& File) {
  int found = 0;
  for (const std::string& ic : ICs) {
    Dlg.ApplyFilter("Hledání", QuotedIdent("IC") + " = " + QuotedText(ic), "IČ");
    found += ExportBrowserToCsv(File, Dlg.Grid(), false);
  }
  return found;
}

void BM_CompanyBrowserFill(benchmark::State& State) {
  TCompanyEngine& t = Engine();
  if (!t.Filled) return State.SkipWithError("the company table did not fill");
  const std::string file = t.Folder + "/fill.csv";
  for (auto _ : State) BrowserFill(t, file);
  const int rows = CsvRows(file);
  if (rows != t.Count) State.SkipWithError("the browser did not list the code book");
  State.counters["rows"] = rows;
}
// aim: 1.5
BENCHMARK(BM_CompanyBrowserFill)->Unit(benchmark::kMillisecond);

void BM_CompanyBrowserSearch(benchmark::State& State) {
  TCompanyEngine& t = Engine();
  if (!t.Filled) return State.SkipWithError("the company table did not fill");
  const std::vector<std::string> ics = SearchICs(t.Count);
  const std::string file = t.Folder + "/search.csv";
  TBrowserDlg dlg;
  ShowBrowser(dlg, t);
  int found = 0;
  for (auto _ : State) found = BrowserSearches(dlg, ics, file);
  if (found != kSearches) State.SkipWithError("the searches did not find each company once");
  State.counters["found"] = found;
}
// aim: 1.5
BENCHMARK(BM_CompanyBrowserSearch)->Unit(benchmark::kMillisecond);

#ifdef KORVI_BENCH_SQLITE

// The shown columns of the browser, in its order, under its captions.
constexpr const char* kShown =
    "name AS \"Název\", ic AS \"IČ\", rc AS \"Rodné číslo\", street AS \"Ulice\", descnum AS \"Číslo popisné\", "
    "orientnum AS \"Číslo orientační\", village AS \"Obec\", psc AS \"PSČ\", phone1 AS \"Telefon\", "
    "email1 AS \"E-mail\"";

struct TCompanySqlite {
  std::string Folder = NewFolder();
  int Count = CompanyCount();
  sqlite3* Db = nullptr;
  TCompanySqlite() {
    sqlite3_open((Folder + "/company.db").c_str(), &Db);
    sqlitepeer::SetMode(Db, sqlitepeer::TMode::Unsynced);
    sqlite3_exec(Db, "PRAGMA cache_size=-1048576", nullptr, nullptr, nullptr);
    sqlite3_exec(Db,
                 "CREATE TABLE company(book TEXT, caption TEXT, active INTEGER, id INTEGER, type INTEGER, name TEXT, "
                 "shortname TEXT, prefix TEXT, first TEXT, last TEXT, suffix TEXT, publicid INTEGER, mainid INTEGER, "
                 "ic TEXT, rc TEXT, birthday REAL, dic TEXT, databox TEXT, street TEXT, descnum TEXT, orientnum TEXT, "
                 "pobox TEXT, village TEXT, district TEXT, psc TEXT, country TEXT, phone1 TEXT, phone2 TEXT, fax TEXT, "
                 "email1 TEXT, email2 TEXT, url TEXT, bankname TEXT, bankcode TEXT, bankprefix TEXT, banknumber TEXT, "
                 "comment TEXT, created REAL, cuser INTEGER, updated REAL, uuser INTEGER, PRIMARY KEY(book, id));"
                 "CREATE INDEX iname ON company(book, name); CREATE INDEX ifirst ON company(book, first, last, prefix, suffix);"
                 "CREATE INDEX ilast ON company(book, last, first, prefix, suffix); CREATE INDEX ipub ON company(book, publicid);"
                 "CREATE INDEX iic ON company(book, ic); CREATE INDEX irc ON company(book, rc);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(Db,
                       "INSERT INTO company(book, caption, active, id, type, name, ic, street, descnum, orientnum, "
                       "village, psc, phone1, email1) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                       -1, &st, nullptr);
    sqlite3_exec(Db, "BEGIN", nullptr, nullptr, nullptr);
    const int other = Count / 100;
    for (int j = 0; j < Count + other; ++j) {
      const TCompanyRec r = j < Count ? BenchCompany(kBook, j) : BenchCompany("ODB", j - Count);
      const std::string* texts[] = {&r.CodeBookName, &r.CodeBookCaption};
      for (int i = 0; i < 2; ++i) sqlite3_bind_text(st, i + 1, texts[i]->c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(st, 3, r.Active ? 1 : 0);
      sqlite3_bind_int64(st, 4, r.Id);
      sqlite3_bind_int(st, 5, static_cast<int>(r.Type));
      const std::string* rest[] = {&r.Name, &r.IC, &r.Street, &r.DescriptiveNumber, &r.OrientationNumber,
                                   &r.Village, &r.PSC, &r.Phone_1, &r.Email_1};
      for (int i = 0; i < 9; ++i) sqlite3_bind_text(st, i + 6, rest[i]->c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_exec(Db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(st);
    // Without statistics the planner walks the name's index for the order of a search by IČ.
    sqlite3_exec(Db, "ANALYZE", nullptr, nullptr, nullptr);
  }
  ~TCompanySqlite() {
    sqlite3_close(Db);
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }
};

TCompanySqlite* gSqlite = nullptr;
TCompanySqlite& Sqlite() {
  if (!gSqlite) gSqlite = new TCompanySqlite();
  return *gSqlite;
}

// The statement's rows as the export writes them: a header, then the texts parted by ";", CR LF.
int WriteRows(sqlite3_stmt* St, const std::string& File) {
  std::FILE* out = std::fopen(File.c_str(), "wb");
  if (!out) return -1;
  const int columns = sqlite3_column_count(St);
  std::string line;
  for (int c = 0; c < columns; ++c) line += (c ? ";" : "") + std::string(sqlite3_column_name(St, c));
  line += "\r\n";
  std::string bytes = Utf8ToCp1250(line);
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  int rows = 0;
  while (sqlite3_step(St) == SQLITE_ROW) {
    line.clear();
    for (int c = 0; c < columns; ++c) {
      if (c) line += ';';
      if (const unsigned char* v = sqlite3_column_text(St, c)) line += reinterpret_cast<const char*>(v);
    }
    line += "\r\n";
    bytes = Utf8ToCp1250(line);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    ++rows;
  }
  std::fclose(out);
  sqlite3_reset(St);
  return rows;
}

void BM_CompanyBrowserFill_Sqlite(benchmark::State& State) {
  TCompanySqlite& t = Sqlite();
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(t.Db, (std::string("SELECT ") + kShown + " FROM company WHERE book = ?1 ORDER BY name").c_str(),
                     -1, &st, nullptr);
  sqlite3_bind_text(st, 1, kBook, -1, SQLITE_STATIC);
  const std::string file = t.Folder + "/fill.csv", ours = t.Folder + "/fill_ours.csv";
  BrowserFill(Engine(), ours);
  WriteRows(st, file);
  if (const std::string d = FirstDifference(FileBytes(ours), FileBytes(file)); !d.empty()) {
    std::fprintf(stderr, "filling: %s\n", d.c_str());
    sqlite3_finalize(st);
    return State.SkipWithError("SQLite's texts differ from the browser's");
  }
  int rows = 0;
  for (auto _ : State) rows = WriteRows(st, file);
  sqlite3_finalize(st);
  if (rows != t.Count) State.SkipWithError("the statement did not list the code book");
  State.counters["rows"] = rows;
}
BENCHMARK(BM_CompanyBrowserFill_Sqlite)->Unit(benchmark::kMillisecond);

void BM_CompanyBrowserSearch_Sqlite(benchmark::State& State) {
  TCompanySqlite& t = Sqlite();
  const std::vector<std::string> ics = SearchICs(t.Count);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(
      t.Db, (std::string("SELECT ") + kShown + " FROM company WHERE book = ?1 AND ic = ?2 ORDER BY name").c_str(), -1,
      &st, nullptr);
  sqlite3_bind_text(st, 1, kBook, -1, SQLITE_STATIC);
  const std::string file = t.Folder + "/search.csv", ours = t.Folder + "/search_ours.csv";
  const auto searches = [&] {
    int n = 0;
    for (const std::string& ic : ics) {
      sqlite3_bind_text(st, 2, ic.c_str(), -1, SQLITE_TRANSIENT);
      n += WriteRows(st, file);
    }
    return n;
  };
  {
    TBrowserDlg dlg;
    ShowBrowser(dlg, Engine());
    BrowserSearches(dlg, ics, ours);
  }
  searches();
  if (const std::string d = FirstDifference(FileBytes(ours), FileBytes(file)); !d.empty()) {
    std::fprintf(stderr, "searching: %s\n", d.c_str());
    sqlite3_finalize(st);
    return State.SkipWithError("SQLite's texts differ from the browser's");
  }
  int found = 0;
  for (auto _ : State) found = searches();
  sqlite3_finalize(st);
  if (found != kSearches) State.SkipWithError("the searches did not find each company once");
  State.counters["found"] = found;
}
BENCHMARK(BM_CompanyBrowserSearch_Sqlite)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) {
  return RunQtBenchmarks(argc, argv, [] {
    delete gEngine;
    gEngine = nullptr;
#ifdef KORVI_BENCH_SQLITE
    delete gSqlite;
    gSqlite = nullptr;
#endif
  });
}
