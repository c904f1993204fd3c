// The street-lap browser ("Seznam úseků uliční sítě") over 10 000 laps (KORVI_BENCH_STN_BROWSER_LAPS
// sets another count) with every column shown, its computed ones included (the street's name, the
// tails, the lap's name, the code texts), filled and exported to CSV, against SQLite producing the
// same texts by joins.
//
// The rows: streets of 20 laps in a row, a crossing between each two laps of a street (every fifth
// one named, every third one meeting another street), the laps' codes in turn through their lists.
// Ours are the register's three tables on the engine; SQLite's tables of the same columns and keys
// in one database file with a page cache as large as our engine's memory limit, and the code lists
// the register's texts come from as tables of (code, name): the code books this register holds
// none of (providers, communication and building types, street-net types, documents) are empty
// tables on the peer's side and give empty texts on ours.
//
// What one run times: ours, the browser made with its tables (the laps and the user's selection),
// shown over the lap table with the columns of the lap list, and its export to CSV, which reads
// every row and asks each computed column its text; SQLite, the one statement that joins the
// streets, crossings and code tables to every lap in the order of the lap key, its rows written
// as the export writes them (";" between the texts, CR LF, Windows-1250). Neither side writes to
// its database or syncs the file. Before the timing both files are compared byte for byte: a
// difference stops the twin with an error, so that the pair does the same work.
//
// Aim: within 1.5x of SQLite.

#include <benchmark/benchmark.h>
#ifdef KORVI_BENCH_SQLITE
#include <sqlite3.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/EngineBenchKit.h"
#include "bench/SqlitePeerMode.h"
#include "bench/StnBenchKit.h"
#include "bench/QtBenchMain.h"
#include "dbaccess/JIV.h"
#include "dbaccess/R_JivCsv.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/network/Br_StreetLap.h"
#include "layers/network/S_LayerStnRegister.h"
#include "layers/network/T_StreetNet.h"
#include "rtl/CodePage.h"
#include "mapview/I_MapServices.h"
#include "objects/I_ObjServices.h"
#include "ui/R_Msg.h"

using namespace korvi;

namespace {

int LapCount() {
  const char* v = std::getenv("KORVI_BENCH_STN_BROWSER_LAPS");
  const int n = v ? std::atoi(v) : 0;
  return n > 0 ? n : 10000;
}

using stnbench::TBenchRegistry;

struct TRegister {
  std::string Folder;
  Ref<TjivManager> Jiv;
  Ref<TBenchRegistry> Reg;
  Ref<TLayerStnRegister> Layer;
  int Count = 0;
  // What the twin is given: the same rows.
  std::vector<TStreetRec> Streets;
  std::vector<TCrossingRec> Crossings;
  std::vector<TStreetLapRec> Laps;
};

TRegister* Build() {
  auto* t = new TRegister;
  t->Count = LapCount();
  t->Folder = (std::filesystem::temp_directory_path() / ("korvi-bench-stn-browser-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(t->Folder);
  t->Jiv = MakeRef<TjivManager>();
  Ref<IjivSession> s = benchkit::OpenBenchEngine(*t->Jiv, t->Folder, 1024);
  t->Jiv->SessionAddAlias("applic", "eng");
  t->Reg = MakeRef<TBenchRegistry>();
  t->Reg->SetJIV(t->Jiv);
  SetMapInterface(t->Reg);
  t->Layer = MakeRef<TLayerStnRegister>();
  t->Layer->SetDatabaseName("DATA");
  t->Reg->LayerMgr->Stn = t->Layer;
  // A street of 20 laps in a row; crossing c ends lap c - 1 and starts lap c, every fifth one named.
  const int streets = (t->Count + 19) / 20;
  for (int n = 1; n <= streets; ++n) {
    TStreetRec r;
    r.StreetNumber = n;
    r.Name = "Ulice " + std::to_string(n);
    if (!t->Layer->StreetFile(false)->AddStreet(r, false)) std::exit(1);
    t->Streets.push_back(r);
  }
  for (int c = 1; c <= t->Count + 1; ++c) {
    TCrossingRec r;
    r.Idt = TGrfIdt::Make(1, 3, 0, c);
    r.CrossingNumber = c;
    if (c % 5 == 0) r.Name = "Náměstí " + std::to_string(c);
    r.MainStreetNumber = (c - 1) / 20 + 1;
    r.SecondStreetNumber = c % 3 == 0 ? (c / 3) % streets + 1 : 0;
    if (!t->Layer->CrossingFile(false)->AddCrossing(r, false)) std::exit(1);
    t->Crossings.push_back(r);
  }
  for (int i = 0; i < t->Count; ++i) {
    TStreetLapRec r;
    r.Idt = TGrfIdt::Make(2, 1, i / 20 + 1, i + 1);
    r.StreetNumber = i / 20 + 1;
    r.StreetLap = {i + 1, i + 2};
    r.CommunicationClass = static_cast<std::uint8_t>(i % 14);
    r.CommunicationNumber = i % 7 == 0 ? "III/" + std::to_string(i % 100) : "";
    r.StreetLapState = static_cast<std::uint8_t>(i % 3);
    r.FunctionalClass = static_cast<std::uint8_t>(i % 7);
    r.TrafficDirection = static_cast<std::uint8_t>(i % 3);
    r.Length = static_cast<float>(40 + i % 50);
    r.MapLength = r.Length;
    r.Comment = i % 11 == 0 ? "oprava " + std::to_string(i) : "";
    r.StreetInventory = i % 2 == 0;
    r.StatInclude = i % 4 == 1;
    if (!t->Layer->StreetLapFile(false)->AddStreetlap(r, false)) std::exit(1);
    t->Laps.push_back(r);
  }
  return t;
}

TRegister& Register() {
  static TRegister* t = Build();
  return *t;
}

void BM_StnLapBrowser10k(benchmark::State& State) {
  TRegister& t = Register();
  const std::string file = t.Folder + "/laps.csv";
  for (auto _ : State) {
    TStreetLapDlg dlg;
    if (!dlg.Prepare()) {
      State.SkipWithError("the lap tables did not open");
      break;
    }
    dlg.Show(t.Layer->StreetLapFile(false)->FetchDataSource(), StreetLapColumns, "Streetlap", "", "Seznam úseků");
    ExportBrowserToCsv(file, dlg.Grid(), false);
  }
  State.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
}


#ifdef KORVI_BENCH_SQLITE

std::string ReadFile(const std::string& Name) {
  std::ifstream f(Name, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void Exec(sqlite3* Db, const std::string& Sql) {
  char* error = nullptr;
  if (sqlite3_exec(Db, Sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n%s\n", error ? error : "?", Sql.c_str());
    std::exit(1);
  }
}

// The same rows in SQLite: the three register tables by their keys, and the code lists the
// register's texts come from as tables of (code, name); the code books the register has none of
// here (providers, communication and building types, street-net types, documents) empty.
sqlite3* TwinDatabase(TRegister& T) {
  sqlite3* db = nullptr;
  const std::string name = T.Folder + "/twin.db";
  std::filesystem::remove(name);
  sqlite3_open(name.c_str(), &db);
  sqlitepeer::SetMode(db, sqlitepeer::TMode::Unsynced);
  Exec(db, "PRAGMA cache_size=-1048576");
  Exec(db,
       "CREATE TABLE streets(n INTEGER PRIMARY KEY, name TEXT);"
       "CREATE TABLE crossings(n INTEGER PRIMARY KEY, name TEXT, main INTEGER, second INTEGER);"
       "CREATE TABLE laps(kind, level, specif, number, street, c1 INTEGER, c2 INTEGER, cls, commnum, commtype, "
       "state, fc, inventory, rl1, rl2, rlorder, statinclude, swap, stat1, stat2, pl, pd, pr, ol, od, orr, "
       "maplen, len, maxslope, minh, maxh, dir, surfroad, surfwalk, nettype, buildtype, cadaster, district, "
       "comment, created, cuser, updated, uuser, PRIMARY KEY(c1, c2));"
       "CREATE TABLE classes(code INTEGER PRIMARY KEY, name TEXT, category TEXT);"
       "CREATE TABLE states(code INTEGER PRIMARY KEY, name TEXT);"
       "CREATE TABLE functional(code INTEGER PRIMARY KEY, name TEXT);"
       "CREATE TABLE directions(code INTEGER PRIMARY KEY, name TEXT);"
       "CREATE TABLE providers(code INTEGER PRIMARY KEY, name TEXT);"
       "CREATE TABLE commtypes(code INTEGER PRIMARY KEY, name TEXT);"
       "CREATE TABLE buildtypes(code INTEGER PRIMARY KEY, name TEXT);"
       "CREATE TABLE nettypes(code INTEGER PRIMARY KEY, name TEXT);"
       "CREATE TABLE docs(kind, level, specif, number, doc, PRIMARY KEY(kind, level, specif, number, doc));"
       "BEGIN");
  sqlite3_stmt* st = nullptr;
  const auto run = [&](const char* Sql, const std::function<void()>& Bind) {
    sqlite3_prepare_v2(db, Sql, -1, &st, nullptr);
    Bind();
    if (sqlite3_step(st) != SQLITE_DONE) {
      std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
      std::exit(1);
    }
    sqlite3_finalize(st);
  };
  const auto text = [&](int I, const std::string& V) { sqlite3_bind_text(st, I, V.c_str(), -1, SQLITE_TRANSIENT); };
  for (unsigned c = 0; c < 14; ++c)
    run("INSERT INTO classes VALUES(?,?,?)", [&] {
      sqlite3_bind_int(st, 1, static_cast<int>(c));
      text(2, CodeName(CommunicationClassNames, c));
      text(3, StreetLapCategory(c));
    });
  for (unsigned c = 0; c < StreetLapStateNames().size(); ++c)
    run("INSERT INTO states VALUES(?,?)", [&] {
      sqlite3_bind_int(st, 1, static_cast<int>(c));
      text(2, StreetLapStateName(c));
    });
  for (unsigned c = 0; c < FunctionalClassNames.size(); ++c)
    run("INSERT INTO functional VALUES(?,?)", [&] {
      sqlite3_bind_int(st, 1, static_cast<int>(c));
      text(2, FunctionalClassNames[c]);
    });
  for (unsigned c = 0; c < TrafficDirectionNames.size(); ++c)
    run("INSERT INTO directions VALUES(?,?)", [&] {
      sqlite3_bind_int(st, 1, static_cast<int>(c));
      text(2, TrafficDirectionNames[c]);
    });
  for (const TStreetRec& r : T.Streets)
    run("INSERT INTO streets VALUES(?,?)", [&] {
      sqlite3_bind_int(st, 1, r.StreetNumber);
      text(2, r.Name);
    });
  for (const TCrossingRec& r : T.Crossings)
    run("INSERT INTO crossings VALUES(?,?,?,?)", [&] {
      sqlite3_bind_int(st, 1, r.CrossingNumber);
      text(2, r.Name);
      sqlite3_bind_int(st, 3, r.MainStreetNumber);
      sqlite3_bind_int(st, 4, r.SecondStreetNumber);
    });
  for (const TStreetLapRec& r : T.Laps)
    run("INSERT INTO laps VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,NULL,0,NULL,0)",
        [&] {
          const std::int64_t v[] = {r.Idt.Kind, r.Idt.Level, r.Idt.Specif, r.Idt.Number, r.StreetNumber,
                                    r.StreetLap.Crossing1, r.StreetLap.Crossing2, r.CommunicationClass};
          for (int i = 0; i < 8; ++i) sqlite3_bind_int64(st, i + 1, v[i]);
          text(9, r.CommunicationNumber);
          const double w[] = {static_cast<double>(r.CommunicationType), static_cast<double>(r.StreetLapState),
                              static_cast<double>(r.FunctionalClass), static_cast<double>(r.StreetInventory),
                              static_cast<double>(r.RoadLap.Junction1), static_cast<double>(r.RoadLap.Junction2),
                              static_cast<double>(r.RoadLapOrder), static_cast<double>(r.StatInclude),
                              static_cast<double>(r.Stationing.Swap), r.Stationing.Stat1, r.Stationing.Stat2,
                              static_cast<double>(r.Provider.LeftSidewalk), static_cast<double>(r.Provider.Drive),
                              static_cast<double>(r.Provider.RightSidewalk), static_cast<double>(r.Owner.LeftSidewalk),
                              static_cast<double>(r.Owner.Drive), static_cast<double>(r.Owner.RightSidewalk),
                              r.MapLength, r.Length, r.MaxSlope, r.MinHeight, r.MaxHeight,
                              static_cast<double>(r.TrafficDirection), r.SurfaceRoad, r.SurfaceWalk,
                              static_cast<double>(r.StreetNetType), static_cast<double>(r.BuildingType),
                              static_cast<double>(r.Cadaster), static_cast<double>(r.District)};
          // The rows' numbers are whole: SQLite keeps them as integers, so that they read as ours.
          for (int i = 0; i < 29; ++i) sqlite3_bind_int64(st, 10 + i, static_cast<std::int64_t>(w[i]));
          text(39, r.Comment);
        });
  Exec(db, "COMMIT");
  return db;
}

// Every column's text as the browser shows it, by joins: the street's name, each tail (the
// crossing's name, or the other street that meets there), the lap's name, the code texts; whole
// numbers in thousands parted by a space, as the browser shows them.
const char* const TwinSql = R"(
SELECT replace(printf('%,d', l.kind), ',', ' ') AS "Druh", replace(printf('%,d', l.level), ',', ' ') AS "Vrstva", replace(printf('%,d', l.specif), ',', ' ') AS "Specifikace", replace(printf('%,d', l.number), ',', ' ') AS "Číslo objektu",
  COALESCE(s.name, '') AS "Ulice", replace(printf('%,d', l.c1), ',', ' ') AS "Křižovatka I", replace(printf('%,d', l.c2), ',', ' ') AS "Křižovatka II",
  COALESCE(NULLIF(x1.name, ''), o1.name, '') AS "Zakončení I",
  COALESCE(NULLIF(x2.name, ''), o2.name, '') AS "Zakončení II",
  CASE WHEN l.street = 0 THEN '' ELSE COALESCE(s.name, '') || ' (' || COALESCE(NULLIF(x1.name, ''), o1.name, '') ||
    ' - ' || COALESCE(NULLIF(x2.name, ''), o2.name, '') || ')' END AS "Název úseku",
  COALESCE(k.category, l.cls) AS "Kategorie komunikace", COALESCE(k.name, l.cls) AS "Třída komunikace",
  l.commnum AS "Číslo silnice/komunikace", COALESCE(ct.name, '') AS "Typ komunikace",
  COALESCE(st.name, '') AS "Stav úseku", COALESCE(fc.name, l.fc) AS "Funkční třída",
  CASE WHEN l.inventory THEN 'ano' ELSE 'ne' END AS "Započítávat do délky ulice",
  replace(printf('%,d', l.rl1), ',', ' ') AS "Silniční křižovatka I", replace(printf('%,d', l.rl2), ',', ' ') AS "Silniční křižovatka II", replace(printf('%,d', l.rlorder), ',', ' ') AS "Pořadí v silničním úseku",
  CASE WHEN l.statinclude THEN 'ano' ELSE 'ne' END AS "Započítat do staničení silnice",
  CASE WHEN l.swap THEN 'ano' ELSE 'ne' END AS "Opačně započítat do staničení",
  l.stat1 AS "Počáteční staničení v úseku silnice", l.stat2 AS "Koncové staničení v úseku silnice",
  COALESCE(p1.name, '') AS "Správce levého chodníku", COALESCE(p2.name, '') AS "Správce vozovky",
  COALESCE(p3.name, '') AS "Správce pravého chodníku", COALESCE(p4.name, '') AS "Vlastník levého chodníku",
  COALESCE(p5.name, '') AS "Vlastník vozovky", COALESCE(p6.name, '') AS "Vlastník pravého chodníku",
  l.maplen AS "Mapová délka", l.len AS "Délka", l.maxslope AS "Maximální sklom",
  l.minh AS "Minimální nadmořská výška", l.maxh AS "Maximální nadmořská výška",
  COALESCE(d.name, l.dir) AS "Směr provozu", l.surfroad AS "Plocha vozovky", l.surfwalk AS "Plocha chodníku",
  COALESCE((SELECT group_concat(name, ', ') FROM (SELECT name FROM nettypes WHERE (l.nettype >> code) & 1
    ORDER BY code)), '') AS "Typ uliční sítě",
  COALESCE(bt.name, '') AS "Typ komunikace stavebně", replace(printf('%,d', l.cadaster), ',', ' ') AS "Katastr", replace(printf('%,d', l.district), ',', ' ') AS "Městská část",
  l.comment AS "Poznámky", COALESCE(l.created, '') AS "Datum založení", replace(printf('%,d', l.cuser), ',', ' ') AS "Založil",
  COALESCE(l.updated, '') AS "Datum aktualizace", replace(printf('%,d', l.uuser), ',', ' ') AS "Aktualizoval", '' AS "Výběr",
  (SELECT count(*) FROM docs WHERE docs.kind = l.kind AND docs.level = l.level AND docs.specif = l.specif
    AND docs.number = l.number) AS "Připojené dokumenty"
FROM laps l
LEFT JOIN streets s ON s.n = l.street AND l.street <> 0
LEFT JOIN crossings x1 ON x1.n = l.c1
LEFT JOIN streets o1 ON o1.n = CASE WHEN x1.main = l.street THEN x1.second ELSE x1.main END AND o1.n <> 0
LEFT JOIN crossings x2 ON x2.n = l.c2
LEFT JOIN streets o2 ON o2.n = CASE WHEN x2.main = l.street THEN x2.second ELSE x2.main END AND o2.n <> 0
LEFT JOIN classes k ON k.code = l.cls
LEFT JOIN states st ON st.code = l.state
LEFT JOIN functional fc ON fc.code = l.fc
LEFT JOIN directions d ON d.code = l.dir
LEFT JOIN commtypes ct ON ct.code = l.commtype
LEFT JOIN buildtypes bt ON bt.code = l.buildtype
LEFT JOIN providers p1 ON p1.code = l.pl
LEFT JOIN providers p2 ON p2.code = l.pd
LEFT JOIN providers p3 ON p3.code = l.pr
LEFT JOIN providers p4 ON p4.code = l.ol
LEFT JOIN providers p5 ON p5.code = l.od
LEFT JOIN providers p6 ON p6.code = l.orr
ORDER BY l.c1, l.c2)";

// The statement run and its rows written as the browser's export writes them: ";" between the
// texts, CR LF, Windows-1250.
void TwinExport(sqlite3* Db, const std::string& File) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(Db, TwinSql, -1, &st, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(Db));
    std::exit(1);
  }
  std::FILE* out = std::fopen(File.c_str(), "wb");
  const int n = sqlite3_column_count(st);
  std::string line;
  for (int i = 0; i < n; ++i) line += (i ? ";" : "") + std::string(sqlite3_column_name(st, i));
  line += "\r\n";
  std::string bytes = Utf8ToCp1250(line);
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  while (sqlite3_step(st) == SQLITE_ROW) {
    line.clear();
    for (int i = 0; i < n; ++i) {
      if (i) line += ';';
      if (const unsigned char* v = sqlite3_column_text(st, i)) line += reinterpret_cast<const char*>(v);
    }
    line += "\r\n";
    bytes = Utf8ToCp1250(line);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
  }
  std::fclose(out);
  sqlite3_finalize(st);
}

void BM_StnLapBrowser10k_Sqlite(benchmark::State& State) {
  TRegister& t = Register();
  sqlite3* db = TwinDatabase(t);
  const std::string file = t.Folder + "/laps_sqlite.csv", ours = t.Folder + "/laps_ours.csv";
  // The texts must be ours byte for byte, or the pair would not do the same work.
  {
    TStreetLapDlg dlg;
    if (!dlg.Prepare()) State.SkipWithError("the lap tables did not open");
    dlg.Show(t.Layer->StreetLapFile(false)->FetchDataSource(), StreetLapColumns, "Streetlap", "", "Seznam úseků");
    ExportBrowserToCsv(ours, dlg.Grid(), false);
  }
  TwinExport(db, file);
  if (ReadFile(file) != ReadFile(ours)) State.SkipWithError("SQLite's texts differ from the browser's");
  for (auto _ : State) TwinExport(db, file);
  State.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
  sqlite3_close(db);
}

#endif

}  // namespace

// aim: 1.5
BENCHMARK(BM_StnLapBrowser10k)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef KORVI_BENCH_SQLITE
BENCHMARK(BM_StnLapBrowser10k_Sqlite)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

int main(int argc, char** argv) {
  SetSilentMode(true);
  return RunQtBenchmarks(argc, argv, [] {
    TRegister& t = Register();
    t.Layer->Close();
    t.Layer = nullptr;
    SetMapInterface(nullptr);
    t.Reg = nullptr;
    t.Jiv = nullptr;
    std::error_code ec;
    if (!std::getenv("KORVI_BENCH_KEEP")) std::filesystem::remove_all(t.Folder, ec);
  });
}
