// The area summaries on the engine: the numbers as the report writes them, the merging of lines,
// random registers summed against SQLite's GROUP BY over the same records (the sqlite3 program),
// the tree group's undergrowth lines, the tree row's area, the report's HTML (xmllint) and its
// escaping, and an interrupted run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include <unistd.h>

#include "dbaccess/tables/M_CodeBook.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "dbaccess/tests/QtTestEnv.h"
#include "greenery/Korvi_CrossTest.h"
#include "greenery/Korvi_GrfAppInterface.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjPoint.h"
#include "greenery/Korvi_S_DbFile.h"
#include "greenery/Korvi_Summary.h"
#include "greenery/Korvi_SummaryDlg.h"
#include "greenery/Korvi_T_Db.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/appinterface/tests/AppTestKit.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "rtl/SysUtils.h"
#include "ui/I_CodeBookMgr.h"
#include "ui/I_MapCfg.h"
#include "ui/tests/UiTestUtils.h"
#include "ui/R_Msg.h"
#include "ui/T_HtmlReport.h"
#include "ui/T_Progress.h"

namespace korvi::summarytest {

// The output of a shell command; empty when it cannot run.
std::string Shell(const std::string& Command) {
  std::string out;
  FILE* p = popen(Command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

bool Have(const char* Program) { return std::system((std::string("command -v ") + Program + " >/dev/null 2>&1").c_str()) == 0; }

std::string TempName(const char* Suffix) {
  return "/tmp/korvi_summary_" + std::to_string(getpid()) + "_" + Suffix;
}

// What xmllint says of an HTML page (empty: no complaint).
std::string XmllintHtml(const std::string& Page) {
  const std::string f = TempName("page.html");
  std::ofstream(f) << Page;
  const std::string out = Shell("xmllint --html --noout " + f + " 2>&1");
  std::remove(f.c_str());
  return out;
}

TEST(SummaryNumbers, RoundedToCentsHalvesToEvenAndWrittenGrouped) {
  struct TCase {
    double Value;
    const char* Text;
  };
  const TCase cases[] = {
      {1200000.5, "1 200 000,5"}, {0.004, "0"},        {0.005, "0"},       {0.015, "0,02"},
      {0.025, "0,02"},            {2.345, "2,34"},      {2.355, "2,36"},    {1234.5678, "1 234,57"},
      {12, "12"},                 {-0.001, "0"},        {999999.999, "1 000 000"},
  };
  for (const TCase& c : cases) EXPECT_EQ(SummaryNumber(c.Value), c.Text) << c.Value;
  const std::pair<double, const char*> pieces[] = {{2.5, "2"}, {3.5, "4"}, {7, "7"}, {0, "0"}};
  for (const auto& [v, t] : pieces) EXPECT_EQ(SummaryPieces(v), t) << v;
}

TEST(SummaryNumbers, UnitsOfTheLevels) {
  const std::pair<std::uint16_t, const char*> units[] = {
      {30, "ks"}, {126, "ks"}, {100, "ks"}, {140, "m"}, {150, "m"}, {80, "m<sup>2</sup>"}, {142, "m<sup>2</sup>"},
      {111, "m<sup>2</sup>"}};
  for (const auto& [level, unit] : units) EXPECT_EQ(SummaryUnit(level), unit) << level;
  EXPECT_EQ(SummaryLevels().size(), 28u);
  EXPECT_FALSE(IsSummaryLevel(126));
  EXPECT_FALSE(IsSummaryLevel(161));
}

TEST(SummaryTable, LinesOfOneKeyAreSummedAndRowsComeInIndexOrder) {
  TSummaryTable t;
  const auto line = [](std::int32_t Obl, std::uint16_t Level, std::uint8_t Group, std::int32_t Trida, double S) {
    TSumarryRec l;
    l.Oblast = Obl;
    l.Level = Level;
    l.LevelGroupe = Group;
    l.Trida = Trida;
    l.Sum1 = S;
    l.Text1 = "t" + std::to_string(Level);
    return l;
  };
  t.AddSum(line(2, 80, 0, 1, 10));
  t.AddSum(line(1, 111, 1, 1, 5));
  t.AddSum(line(1, 80, 0, 2, 3));
  t.AddSum(line(2, 80, 0, 1, 2.5));
  t.AddSum(line(1, 30, 0, 1, 1));
  ASSERT_EQ(t.Count(), 4u);
  std::vector<std::string> order;
  for (const auto& [k, r] : t.Rows()) order.push_back(std::to_string(r.Oblast) + "/" + std::to_string(r.Level) + "/" + std::to_string(r.Sum1));
  EXPECT_EQ(order, (std::vector<std::string>{"1/30/1.000000", "1/80/3.000000", "1/111/5.000000", "2/80/12.500000"}));
}

// The report names what it sums truthfully: objects outside every area under their own heading
// (not "???"), an area without its record by its number, and a row by the breakdown texts it has
// (a code without a text adds no empty part).
TEST(SummaryReportNames, AreasAndRowsAreNamedByWhatIsKnown) {
  TSummaryRun run(nullptr);
  run.Texts.LevelShortName = [](std::uint16_t) { return std::string("Solitérní strom"); };
  run.Texts.AreaName = [](std::int32_t N) { return N == 4 ? std::string("Park") : std::string("???"); };
  run.Texts.CodeText = [](const std::string&, std::int32_t) { return std::string(); };
  const auto line = [](std::int32_t Oblast, std::int32_t F1, const char* T1, std::int32_t F2, const char* T2) {
    TSumarryRec l;
    l.Oblast = Oblast;
    l.Level = 30;
    l.Field1 = F1;
    l.Text1 = T1;
    l.Field2 = F2;
    l.Text2 = T2;
    l.Sum1 = 1;
    return l;
  };
  run.AddSum(line(0, 0, "", 0, ""));
  run.AddSum(line(4, 2, "", 3, "javor"));
  run.AddSum(line(4, 5, "lípa", 6, "vzrostlý"));
  run.AddSum(line(9, -1, "", -1, ""));
  auto report = MakeRef<THtmlReport>("Pasport zeleně");
  run.SummaryReport(*report);
  std::vector<std::string> names;
  for (const std::string& l : report->Body())
    if (l.rfind("<h2", 0) == 0 || l.find("width=\"50%\"") != std::string::npos) names.push_back(l);
  EXPECT_EQ(names, (std::vector<std::string>{
                       "<h2 align=\"center\">Objekty mimo oblasti zeleně</h2>",
                       "  <td align=\"left\" width=\"50%\">Solitérní strom</td>",
                       "<h2 align=\"center\">Sumarizace za oblast: Park</h2>",
                       "  <td align=\"left\" width=\"50%\">Solitérní strom - javor</td>",
                       "  <td align=\"left\" width=\"50%\">Solitérní strom - lípa, vzrostlý</td>",
                       "<h2 align=\"center\">Sumarizace za oblast: č. 9 (bez záznamu oblasti)</h2>",
                       "  <td align=\"left\" width=\"50%\">Solitérní strom</td>"}));
}

TEST(SummaryStoredArea, ReadsWholeAreasAndRefusesBrokenOnes) {
  const std::string sec = "TSummaryDlg\\Summary";
  struct TCase {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Keys;
    std::size_t Elements;
  };
  const TCase cases[] = {
      {"one triangle", {{"ElementCount", "1"}, {"CoordCount0", "3"}, {"Coord0-0", "1.5;2"}, {"Coord0-1", "3;4"}, {"Coord0-2", "5;6.25"}}, 1},
      {"nothing stored", {}, 0},
      {"a negative count", {{"ElementCount", "-3"}}, 0},
      {"more elements than an area holds", {{"ElementCount", "2000000000"}}, 0},
      {"more points than an area holds", {{"ElementCount", "1"}, {"CoordCount0", "2000000000"}}, 0},
      {"a point missing", {{"ElementCount", "1"}, {"CoordCount0", "2"}, {"Coord0-0", "1;2"}}, 0},
      {"a point not a number", {{"ElementCount", "1"}, {"CoordCount0", "1"}, {"Coord0-0", "1;x"}}, 0},
      {"a point not finite", {{"ElementCount", "1"}, {"CoordCount0", "1"}, {"Coord0-0", "inf;2"}}, 0},
  };
  for (const TCase& c : cases) {
    auto cfg = MakeRef<TMemCfgStorage>();
    for (const auto& [k, v] : c.Keys) cfg->WriteString(sec, k, v);
    const TLines area = ReadSummaryArea(*cfg, sec);
    EXPECT_EQ(area.size(), c.Elements) << c.Name;
  }
  // An area written is read back as it was.
  auto cfg = MakeRef<TMemCfgStorage>();
  const TLines area{{{1045000.5, 740000.25}, {1045010, 740000}, {1045010, 740010.125}}, {{1, 2}, {3, 4}, {5, 6}}};
  WriteSummaryArea(*cfg, sec, area);
  EXPECT_EQ(ReadSummaryArea(*cfg, sec), area);
}

// The application with its tables in the test session's database: the layer double's active file
// names a database the test session does not have, so the active tables are the work tables.
class TSumApp : public TKorviGrfAppInterface {
public:
  using TKorviGrfAppInterface::TKorviGrfAppInterface;
  Ref<IDbFile> PrimaryActiveDatabase(std::uint16_t Level, bool CanCreate, bool ShowMsg) override {
    return PrimaryWorkDatabase(Level, CanCreate, ShowMsg);
  }
  std::vector<std::string> Warns;

protected:
  void WarnBox(const std::string& Text) override { Warns.push_back(Text); }
};

// A progress window that the user interrupts after a number of steps.
class TStopAfter : public virtual IProgress, public virtual TInterfacedObject {
public:
  explicit TStopAfter(int Steps) : FLeft(Steps) {}
  void PutValue(int) override {}
  int FetchValue() override { return 0; }
  bool FetchInterrupted() override { return FLeft < 0; }
  std::string FetchTerminateMsg() override { return {}; }
  void PutTerminateMsg(const std::string&) override {}
  std::string FetchCaption() override { return Caption; }
  void PutCaption(const std::string& Value) override { Caption = Value; }
  void Execute(int, const std::string&, bool) override {}
  void Execute(const std::string&, const std::string&, bool) override {}
  void ExecuteMultiple(int, const std::string&, bool) override {}
  void ExecuteSubProcess(int, const std::string&) override {}
  void ShowLog() override {}
  bool LogIsEmpty() override { return Log.empty(); }
  void Terminate() override {}
  void Increment(int Step) override { FLeft -= Step; }
  void IncrementMutliple(int) override {}
  void AddMsgToLog(const std::string& Text) override { Log.push_back(Text); }
  std::string Caption;
  std::vector<std::string> Log;

private:
  int FLeft;
};

// One stored record of the test register.
struct TStored {
  std::uint16_t Level = 0;
  std::int32_t Number = 0;
  std::int32_t Oblast = 0, Spravce = 0, Udrzovatel = 0, Trida = 0, Typ = 0;
  double V[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};  // the amounts the level stores
};

class SummaryOnEngine : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    RegisterNVObjectClasses();
    TJivError E;
    File = TGrfFile::Open("DATA", "PARK", "", true, E);
    ASSERT_TRUE(File) << E.ToString();
    Books = TCodeBookMgr::Open("DATA", "CodeBook", "", true, E);
    ASSERT_TRUE(Books) << E.ToString();
    SetCurrentCodeBookMgr(Books);
    Env->Layer->File = File;
    Env->Layer->WorkDb = "DATA";
    App = MakeRef<TSumApp>(Env);
    App->RegisterLevelSections(KorviSections());
    App->RegisterLevels(KorviLevels());
    App->RegisterDatabases();
    App->CDbFile = &TKorviGrfDbFile::Open;
    Put("SPRAVCE", 1, "Město");
    Put("SPRAVCE", 2, "Kraj & spol.");
    Put("UDRZOVATEL", 1, "Firma <A>");
    Put("UDRZOVATEL", 2, "Firma B");
    for (int t = 1; t <= 4; ++t) Put("TRIDA", t, std::string(t, 'I'));
    Put("TYPTRAVNIKU", 1, "parkový");
    Put("TYPTRAVNIKU", 2, "lukový");
  }
  void TearDown() override {
    SetCurrentCodeBookMgr(nullptr);
    App = nullptr;
    Env->Layer->File = nullptr;
    File = nullptr;
    Books = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  void Put(const std::string& Book, std::int64_t Code, const std::string& Text) {
    TCodeBookRec R;
    R.CodeBookName = Book;
    R.Order = Books->FreeOrder(Book, 0, true);
    R.Code = Code;
    R.Text = Text;
    ASSERT_TRUE(Books->Write(R));
  }
  // The fields a level stores its amounts in, in the order of TStored::V.
  static std::vector<const char*> AmountFields(std::uint16_t Level) {
    if (Level == 40) return {"Svaz1", "Svaz2", "Svaz3", "SvazK1", "SvazK2", "SvazK3", "SvazT1", "SvazT2", "SvazT3"};
    if (LevelIn(SlopeLevels(), Level)) return {"Svaz1", "Svaz2", "Svaz3"};
    if (IsLengthLevel(Level)) return {"Delka"};
    if (Level == 142) return {"VymeraGr"};
    if (IsSummaryAreaLevel(Level)) return {"Vymera"};
    return {};
  }
  void Store(const TStored& S) {
    Ref<IDbFile> db = App->PrimaryWorkDatabase(S.Level, true, false);
    ASSERT_TRUE(db) << S.Level;
    std::vector<std::uint8_t> rec(db->RecordSize(), 0);
    db->RecordNull(rec.data());
    SetDbRecIdt(rec.data(), TGrfIdt::Make(S.Level == 30 || S.Level == 50 || S.Level >= 122 ? 1 : 3, S.Level, 0, S.Number));
    KorviSetRecInt32(rec.data(), S.Level, "Oblast", S.Oblast);
    KorviSetRecInt32(rec.data(), S.Level, "Spravce", S.Spravce);
    KorviSetRecInt32(rec.data(), S.Level, "Udrzovatel", S.Udrzovatel);
    KorviSetRecInt32(rec.data(), S.Level, "Trida", S.Trida);
    KorviSetRecInt32(rec.data(), S.Level, "Typ", S.Typ);
    const std::vector<const char*> f = AmountFields(S.Level);
    for (std::size_t i = 0; i < f.size(); ++i) KorviSetRecDouble(rec.data(), S.Level, f[i], S.V[i]);
    ASSERT_TRUE(db->Write(rec.data())) << S.Level << "/" << S.Number;
    Stored.push_back(S);
  }
  // What a record adds to the totals of its group: a piece, or all its amounts.
  static double Amount(const TStored& S) {
    if (IsCountLevel(S.Level)) return 1;
    double a = 0;
    for (std::size_t i = 0; i < AmountFields(S.Level).size(); ++i) a += S.V[i];
    return a;
  }

  Ref<apptest::TEnvDouble> Env = MakeRef<apptest::TEnvDouble>();
  Ref<IGrfFile> File;
  Ref<ICodeBookTableMgr> Books;
  Ref<TSumApp> App;
  std::vector<TStored> Stored;
};

TEST_F(SummaryOnEngine, RandomRegistersSumAsSqliteGroupsTheSameRecords) {
  if (!Have("sqlite3")) GTEST_SKIP() << "sqlite3 is not installed";
  std::mt19937 rnd(68);
  const std::uint16_t levels[] = {30, 40, 50, 60, 80, 111, 115, 142, 126, 161, 140};
  std::map<std::uint16_t, std::int32_t> numbers;
  for (int i = 0; i < 300; ++i) {
    TStored s;
    s.Level = levels[rnd() % std::size(levels)];
    s.Number = ++numbers[s.Level];
    s.Oblast = static_cast<std::int32_t>(rnd() % 3);
    s.Spravce = 1 + static_cast<std::int32_t>(rnd() % 2);
    s.Udrzovatel = 1 + static_cast<std::int32_t>(rnd() % 2);
    s.Trida = 1 + static_cast<std::int32_t>(rnd() % 4);
    s.Typ = 1 + static_cast<std::int32_t>(rnd() % 2);
    for (double& v : s.V) v = (rnd() % 4 == 0) ? 0 : static_cast<double>(rnd() % 100000) / 100.0;
    Store(s);
  }
  // The same records in SQLite.
  const std::string sql = TempName("recs.sql");
  {
    std::ofstream f(sql);
    f << "CREATE TABLE r(lvl INT, obl INT, spr INT, udr INT, tri INT, amount REAL);\nBEGIN;\n";
    for (const TStored& s : Stored)
      f << "INSERT INTO r VALUES(" << s.Level << "," << s.Oblast << "," << s.Spravce << "," << s.Udrzovatel << ","
        << s.Trida << "," << FloatToStr(Amount(s), InvariantFormatSettings()) << ");\n";
    f << "COMMIT;\n";
  }
  std::string summed;
  for (std::uint16_t l : SummaryLevels()) summed += (summed.empty() ? "" : ",") + std::to_string(l);
  struct TCase {
    std::int32_t Obl, Spr, Udr, Tri;
  };
  const TCase cases[] = {{-2, -2, -2, -2}, {-1, -1, -1, -1}, {1, -1, -2, -1}, {-2, 2, -1, 3}, {-1, -2, 1, -2}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Obl << " " << c.Spr << " " << c.Udr << " " << c.Tri);
    TSummaryRun run(App);
    ASSERT_TRUE(run.Summary("Sumář", c.Obl, c.Spr, c.Udr, c.Tri, false));
    // The run's lines added up per area, administrator, maintainer, level and class.
    std::map<std::string, double> got;
    for (const auto& [k, r] : run.FSum.Rows())
      got[std::to_string(r.Oblast) + "|" + std::to_string(r.Spravce) + "|" + std::to_string(r.Udrzovatel) + "|" +
          std::to_string(r.Level) + "|" + std::to_string(r.Trida)] += r.Sum1 + r.Sum2 + r.Sum3;
    const auto col = [](std::int32_t Sel, const char* Name) {
      return Sel == -1 ? std::string("-1") : std::string(Name);
    };
    std::string where = "lvl IN (" + summed + ")";
    if (c.Obl >= 0) where += " AND obl=" + std::to_string(c.Obl);
    if (c.Spr >= 0) where += " AND spr=" + std::to_string(c.Spr);
    if (c.Udr >= 0) where += " AND udr=" + std::to_string(c.Udr);
    if (c.Tri >= 0) where += " AND tri=" + std::to_string(c.Tri);
    const std::string keys = col(c.Obl, "obl") + "," + col(c.Spr, "spr") + "," + col(c.Udr, "udr") + ",lvl," + col(c.Tri, "tri");
    // SQLite reads a number in GROUP BY as a column's position: a summed grouping is left out there.
    std::string groups = "lvl";
    if (c.Obl != -1) groups += ",obl";
    if (c.Spr != -1) groups += ",spr";
    if (c.Udr != -1) groups += ",udr";
    if (c.Tri != -1) groups += ",tri";
    const std::string query = "SELECT " + keys + ", printf('%.6f', SUM(amount)) FROM r WHERE " + where +
                              " GROUP BY " + groups + " HAVING SUM(amount) > 0 OR MIN(lvl) IN (30,50,100,122,123,124);";
    const std::string out = Shell("sqlite3 -separator '|' :memory: '.read " + sql + "' \"" + query + "\"");
    std::map<std::string, double> want;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      const std::size_t bar = line.rfind('|');
      want[line.substr(0, bar)] = std::stod(line.substr(bar + 1));
    }
    ASSERT_FALSE(want.empty()) << out;
    // A group whose lines all hold zeros is a row of zeros here and no row there.
    for (auto it = got.begin(); it != got.end();) it = it->second == 0 ? got.erase(it) : std::next(it);
    for (const auto& [k, v] : got) EXPECT_TRUE(want.count(k)) << "not in SQLite: " << k;
    for (const auto& [k, v] : want) {
      ASSERT_TRUE(got.count(k)) << k;
      EXPECT_NEAR(got[k], v, 1e-6) << k;
    }
  }
  std::remove(sql.c_str());
}

TEST_F(SummaryOnEngine, TreeGroupsGiveALinePerUndergrowthAndLawnsALineEvenOfZeros) {
  TStored none{40, 1, 1, 1, 1, 1, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0}};
  TStored shrubs{40, 2, 1, 1, 1, 1, 1, {0, 0, 0, 4, 5, 6, 0, 0, 0}};
  TStored both{40, 3, 1, 1, 1, 1, 1, {1, 0, 0, 0, 0, 0, 0, 0, 2}};
  TStored lawn{80, 1, 1, 1, 1, 1, 2, {0, 0, 0}};
  TStored row{142, 1, 1, 1, 1, 1, 1, {77.5}};
  for (const TStored& s : {none, shrubs, both, lawn, row}) Store(s);
  TSummaryRun run(App);
  ASSERT_TRUE(run.Summary("Sumář", -2, -1, -1, -1, false));
  std::vector<std::string> lines;
  for (const auto& [k, r] : run.FSum.Rows())
    lines.push_back(std::to_string(r.Level) + " " + std::to_string(r.Field1) + " " + r.Text1 + " " +
                    SummaryNumber(r.Sum1) + "/" + SummaryNumber(r.Sum2) + "/" + SummaryNumber(r.Sum3));
  EXPECT_EQ(lines, (std::vector<std::string>{"40 0 bez podrostu 1/0/0", "40 1 s podrostem keřů 4/5/6",
                                             "40 2 s podrostem trávníků 0/0/2", "80 2 lukový 0/0/0",
                                             "142 1  77,5/0/0"}));
}

TEST_F(SummaryOnEngine, TheReportIsValidHtmlWithEscapedTextsAndClosedTables) {
  if (!Have("xmllint")) GTEST_SKIP() << "xmllint is not installed";
  Store({80, 1, 0, 2, 1, 1, 1, {1200000.5, 0, 0}});
  Store({80, 2, 0, 2, 1, 1, 1, {0.004, 10, 0}});
  Store({30, 1, 0, 2, 1, 2, 1, {}});
  Store({115, 1, 0, 2, 1, 2, 1, {12.25}});
  Store({111, 1, 5, 1, 2, 3, 1, {3}});
  TSummaryRun run(App);
  ASSERT_TRUE(run.Summary("Sumář", -2, 2, -1, -2, false));
  auto report = MakeRef<THtmlReport>("Pasport zeleně");
  run.SummaryReport(*report);
  const std::vector<std::string>& b = report->Body();
  const auto has = [&](const std::string& Line) { return std::find(b.begin(), b.end(), Line) != b.end(); };
  // Area 0 (no area) is a group of its own named as the objects outside every area; the
  // administrator is fixed, the maintainers summed.
  EXPECT_TRUE(has("<h2 align=\"center\">Objekty mimo oblasti zeleně</h2>"));
  EXPECT_FALSE(std::any_of(b.begin(), b.end(), [](const std::string& L) { return L.find("???") != std::string::npos; }));
  // No empty breakdown text is joined into a row's name.
  for (const std::string& l : b)
    EXPECT_TRUE(l.find(" - <") == std::string::npos && l.find(", ,") == std::string::npos &&
                l.find(" - ,") == std::string::npos && l.find(", <") == std::string::npos)
        << l;
  EXPECT_TRUE(has("  <th align=\"left\">Správce: Kraj &amp; spol.</th>"));
  EXPECT_TRUE(has("  <th colspan=\"5\" align=\"left\">Udržovatel: všichni</th>"));
  EXPECT_TRUE(has("  <td align=\"right\">1 200 010,5</td>") || has("  <td align=\"right\">1 200 000,5</td>"));
  EXPECT_TRUE(has("  <th align=\"left\" colspan=\"5\">plošné: 1 200 010,5 m<sup>2</sup>, linie: 12,25 m, bodové: 1 ks</th>"));
  EXPECT_TRUE(has("</table></div>"));
  EXPECT_FALSE(has("</div></table>"));
  // Area 5 has no record of the administrator: one group only.
  EXPECT_EQ(std::count(b.begin(), b.end(), std::string("<hr>")), 1);
  EXPECT_EQ(XmllintHtml(report->PageText("report.css")), "");
}

TEST_F(SummaryOnEngine, AnInterruptedRunKeepsWhatItSummed) {
  for (int i = 1; i <= 20; ++i) Store({80, i, 1, 1, 1, 1, 1, {1, 0, 0}});
  TSummaryRun run(App);
  run.FP = MakeRef<TStopAfter>(5);
  EXPECT_FALSE(run.Summary("Sumář", -1, -1, -1, -1, false));
  EXPECT_TRUE(run.Interrupted);
  ASSERT_EQ(run.FSum.Count(), 1u);
  const double summed = run.FSum.Rows().begin()->second.Sum1;
  EXPECT_GE(summed, 5);
  EXPECT_LT(summed, 20);
}

// The maintenance file's table in the work database: surfaces are refused in the other files.
TEST_F(SummaryOnEngine, ASurfaceIsRefusedOutsideTheMaintenanceFileWhenThatFileExists) {
  TJivError E;
  Ref<IGrfFile> udrzba = TGrfFile::Open("DATA", "Udrzba", "", true, E);
  ASSERT_TRUE(udrzba) << E.ToString();
  App->ActiveUdrzbaArea = [] { return 3; };
  EXPECT_FALSE(App->ObjectForCreation(dbaCreate, 3, 210));
  EXPECT_EQ(App->Warns,
            (std::vector<std::string>{"Pokoušíte se vytvářet objekty oblasti údržby\rdo souboru, který není určen pro údržbu!"}));
  EXPECT_TRUE(App->ObjectForCreation(dbaCreate, 1, 30)) << "a greenery object in a register file";
  TKorviCfgRec off = App->Cfg();
  off.UseUdrzba = false;
  App->SetCfg(off);
  EXPECT_TRUE(App->ObjectForCreation(dbaCreate, 3, 210)) << "without maintenance nothing is guarded";
}

// The greenery tests of the cross test, each on an object of the file and its record.
class GreeneryCrossTest : public SummaryOnEngine {
protected:
  void SetUp() override {
    SummaryOnEngine::SetUp();
    if (HasFatalFailure()) return;
    qttest::EnsureApp();
    Dlg = std::make_unique<TKorviCrossTestDlg>();
    Dlg->App = [this]() -> Ref<IKorviGrfAppInterface> { return App; };
    Dlg->ActiveFile = [this] { return File; };
    Dlg->ServerTime = [] { return 45000.5; };
    Dlg->ActiveUser = [] { return 7; };
  }
  void TearDown() override {
    Dlg.reset();
    SummaryOnEngine::TearDown();
  }
  Ref<IGrfObject> Square(std::uint16_t Level, std::int32_t Number, double X, double Size) {
    auto a = MakeRef<tObjArea>();
    a->SetElementCount(1);
    a->SetElementCoords(0, {{2000, 1000 + X}, {2000 + Size, 1000 + X}, {2000 + Size, 1000 + X + Size}, {2000, 1000 + X + Size}});
    a->SetIdt(TGrfIdt::Make(3, Level, 0, Number));
    EXPECT_TRUE(File->ObjectInsert(Ref<IMapObject>(a), true));
    return a;
  }
  std::vector<std::uint8_t> Rec(std::uint16_t Level, const TGrfIdt& Idt) {
    Ref<IDbFile> db = App->PrimaryWorkDatabase(Level, true, false);
    std::vector<std::uint8_t> r(db->RecordSize(), 0);
    db->RecordNull(r.data());
    SetDbRecIdt(r.data(), Idt);
    return r;
  }
  TTestResultType Run(TTestResultType (TKorviCrossTestDlg::*Test)(TCrossTestItem&, std::string&, std::string&),
                      const Ref<IGrfObject>& Obj, std::vector<std::uint8_t>* R, bool Repair) {
    TCrossTestItem item;
    item.Obj = Obj;
    item.DbRec = R;
    item.Level = Obj->Level();
    item.Repair = Repair;
    Err.clear();
    Repaired.clear();
    return ((*Dlg).*Test)(item, Err, Repaired);
  }
  std::unique_ptr<TKorviCrossTestDlg> Dlg;
  std::string Err, Repaired;
};

TEST_F(GreeneryCrossTest, TheTestsOfferedAreTheGreeneryChoice) {
  std::vector<std::string> names;
  for (const TCrossTest& t : Dlg->Tests()) names.push_back(t.Name);
  for (const char* n : {"GrfPrimaryDatabase", "ParametryZnackyObj", "VymeryObj", "OblastiZelene", "GrfRect", "GrfHistory"})
    EXPECT_EQ(std::count(names.begin(), names.end(), n), 1) << n;
  for (const char* n : {"GrfBody", "GrfGid", "GrfRemDuplPoints", "GrfIntersection", "GrfMultiElements"})
    EXPECT_EQ(std::count(names.begin(), names.end(), n), 0) << n;
}

TEST_F(GreeneryCrossTest, MutualAreasAreComparedWithinATenThousandth) {
  Ref<IGrfObject> lawn = Square(80, 1, 0, 10);  // 100 m2, no slope
  struct TCase {
    const char* Field;
    double Value;
    TTestResultType Result;
  };
  const TCase cases[] = {{"Vymera", 100.00009, trOk}, {"Vymera", 100.0002, trRepair}, {"SvazSK2", 5, trRepair}};
  for (const TCase& c : cases) {
    std::vector<std::uint8_t> r = Rec(80, lawn->Idt());
    KorviSetRecDouble(r.data(), 80, "Vymera", 100);
    KorviSetRecDouble(r.data(), 80, "Svaz1", 100);
    KorviSetRecDouble(r.data(), 80, c.Field, c.Value);
    EXPECT_EQ(Run(&TKorviCrossTestDlg::VymeryObj, lawn, &r, false), c.Result) << c.Field << " " << c.Value;
    if (c.Result == trRepair) {
      EXPECT_EQ(Err, "Nesouhlasí výměra");
      EXPECT_EQ(KorviRecDouble(r.data(), 80, "Vymera"), 100);
      EXPECT_EQ(KorviRecDouble(r.data(), 80, "SvazSK2"), 0);
    }
  }
  // A tree group with the right sums but its slope classes wrongly distributed passes.
  Ref<IGrfObject> group = Square(40, 1, 50, 10);
  std::vector<std::uint8_t> g = Rec(40, group->Idt());
  KorviSetRecDouble(g.data(), 40, "Vymera", 100);
  KorviSetRecDouble(g.data(), 40, "Svaz2", 60);
  KorviSetRecDouble(g.data(), 40, "Svaz3", 40);
  EXPECT_EQ(Run(&TKorviCrossTestDlg::VymeryObj, group, &g, false), trOk);
}

// Without the work file the areas cannot be computed: the record is listed and left alone, not
// overwritten with zero areas.
TEST_F(GreeneryCrossTest, MutualAreasThatCannotBeComputedAreNotWritten) {
  Ref<IGrfObject> lawn = Square(80, 1, 0, 10);
  std::vector<std::uint8_t> r = Rec(80, lawn->Idt());
  KorviSetRecDouble(r.data(), 80, "Vymera", 77);
  KorviSetRecDouble(r.data(), 80, "Svaz2", 77);
  Env->Layer->File = nullptr;
  EXPECT_EQ(Run(&TKorviCrossTestDlg::VymeryObj, lawn, &r, true), trList);
  Env->Layer->File = File;
  EXPECT_EQ(Err, "výměry nelze spočítat, záznam zůstává beze změny");
  EXPECT_EQ(Repaired, "");
  EXPECT_EQ(KorviRecDouble(r.data(), 80, "Vymera"), 77);
  EXPECT_EQ(KorviRecDouble(r.data(), 80, "Svaz2"), 77);
}

TEST_F(GreeneryCrossTest, TheMarkRadiusIsComparedInModeOneAndRepairedInTheFile) {
  auto tree = MakeRef<TObjPoint>();
  tree->SetOrigin(TMapCoordF{2010, 1010});
  tree->SetIdt(TGrfIdt::Make(1, 30, 0, 1));
  tree->SetParameter("Polomer", "2.50");
  ASSERT_TRUE(File->ObjectInsert(Ref<IMapObject>(tree), true));
  std::vector<std::uint8_t> r = Rec(30, tree->Idt());
  KorviSetRecDouble(r.data(), 30, "PrumerKoruny", 5);
  EXPECT_EQ(KorviPolomerText(5), "2.5");
  EXPECT_EQ(Run(&TKorviCrossTestDlg::ParametryZnackyObj, tree, &r, false), trOk) << "mode 0: it exists";
  Dlg->FParametryZnackyObjMode = 1;
  EXPECT_EQ(Run(&TKorviCrossTestDlg::ParametryZnackyObj, tree, &r, false), trList);
  EXPECT_EQ(Err, "Nesouhlasí obsah parametru");
  EXPECT_EQ(Run(&TKorviCrossTestDlg::ParametryZnackyObj, tree, &r, true), trList);
  EXPECT_EQ(Repaired, "opraveno");
  Ref<IGrfPoint> stored = QueryInterface<IGrfPoint>(File->ObjectReadGrf(tree->Idt()));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->GetParameter("Polomer"), "2.5");
  EXPECT_EQ(Run(&TKorviCrossTestDlg::ParametryZnackyObj, stored, &r, false), trOk);
}

TEST_F(GreeneryCrossTest, MissingRecordsAreMadeButNeverForAreasOrSlopes) {
  Ref<IGrfObject> area = Square(10, 1, 0, 10);
  Ref<IGrfObject> lawn = Square(80, 2, 20, 10);
  EXPECT_EQ(Run(&TKorviCrossTestDlg::GrfPrimaryDatabase, area, nullptr, true), trList);
  EXPECT_EQ(Err, "nenalezen záznam databáze");
  EXPECT_FALSE(App->PrimaryWorkDatabase(10, true, false)->Exists(area->Idt()));
  EXPECT_EQ(Run(&TKorviCrossTestDlg::GrfPrimaryDatabase, lawn, nullptr, false), trList);
  EXPECT_EQ(Run(&TKorviCrossTestDlg::GrfPrimaryDatabase, lawn, nullptr, true), trRepair);
  EXPECT_EQ(Repaired, "založeno");
  Ref<IDbFile> lawns = App->PrimaryWorkDatabase(80, false, false);
  std::vector<std::uint8_t> r(lawns->RecordSize(), 0);
  ASSERT_TRUE(lawns->Read(lawn->Idt(), r.data(), false));
  EXPECT_EQ(KorviRecInt32(r.data(), 80, "CreationUser"), 7);
  EXPECT_EQ(KorviRecDouble(r.data(), 80, "CreationTime"), 45000.5);
  // An object lying in no greenery area is listed and left as it is.
  std::vector<std::uint8_t> rec = Rec(80, lawn->Idt());
  KorviSetRecInt32(rec.data(), 80, "Oblast", 4);
  EXPECT_EQ(Run(&TKorviCrossTestDlg::OblastiZelene, lawn, &rec, true), trList);
  EXPECT_EQ(Err, "Nepodařilo se zjistit příslušnost k oblasti");
  EXPECT_EQ(KorviRecInt32(rec.data(), 80, "Oblast"), 4);
}

// The summary dialog offscreen: the territory page read from and written to the configuration,
// the OK button following the territory chosen, the drawing asked for, and a report of "Sumáře".
TEST_F(SummaryOnEngine, TheDialogKeepsItsTerritoryAndBuildsTheReportOfItsPage) {
  qttest::EnsureApp();
  auto cfg = MakeRef<TMemCfgStorage>();
  SetRegistryCfgStorage(cfg);
  TSummaryEnv saved = TSummaryDlg::Env();
  TSummaryEnv& env = TSummaryDlg::Env();
  env = TSummaryEnv{};
  env.App = [this]() -> Ref<IGrfAppInterfaceEx> { return App; };
  env.ActiveFile = [this] { return File; };
  env.SelectedCount = [] { return 0; };
  env.HasTerritoryLayer = [](int Layer) { return Layer == 1; };
  env.TerritoryName = [](int, std::int32_t Code) { return Code == 7 ? std::string("Horní Ves") : std::string(); };
  std::vector<std::string> shown;
  env.ShowReport = [&](THtmlReport& R) { shown = R.Body(); };
  Store({80, 1, 1, 1, 1, 1, 1, {10, 0, 0}});
  {
    TSummaryDlg probe;
    const std::string section = probe.FormStorage().Section() + "\\Summary";
    cfg->WriteInteger(section, "Cadaster", 7);
    cfg->WriteBool(section, "CheckCadaster", true);
    cfg->WriteBool(section, "CheckArea", false);
  }
  TSummaryDlg d;
  const std::string section = d.FormStorage().Section() + "\\Summary";
  d.show();
  QApplication::processEvents();
  EXPECT_FALSE(d.rbTerritory[0]->isEnabled()) << "no city-district layer";
  EXPECT_TRUE(d.rbTerritory[1]->isEnabled());
  EXPECT_TRUE(d.rbTerritory[1]->isChecked());
  EXPECT_EQ(d.TerritoryEdi[1]->text().toStdString(), "Horní Ves");
  EXPECT_FALSE(d.rbSelected->isEnabled()) << "nothing selected";
  EXPECT_TRUE(d.rbAllObjects->isChecked());
  d.PageControl->setCurrentIndex(2);
  EXPECT_TRUE(d.OKBtn->isEnabled());
  d.FTerritory[1] = 0;
  d.CheckParcelsChoice();
  EXPECT_FALSE(d.OKBtn->isEnabled()) << "a cadastral area of 0";
  d.rbArea->setChecked(true);
  d.CheckParcelsChoice();
  EXPECT_FALSE(d.OKBtn->isEnabled()) << "a hand-drawn area without elements";
  // The page "Sumáře": all objects, everything summed.
  d.PageControl->setCurrentIndex(1);
  EXPECT_TRUE(d.OKBtn->isEnabled());
  for (QRadioButton* const* g : {d.rbObl, d.rbSpr, d.rbUdr, d.rbTri}) g[1]->setChecked(true);
  d.OKBtnClick();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), "<h1>Pasport zeleně - sumarizace</h1>");
  EXPECT_NE(std::find(shown.begin(), shown.end(),
                      "  <th align=\"left\" colspan=\"5\">plošné: 10 m<sup>2</sup>, linie: 0 m, bodové: 0 ks</th>"),
            shown.end());
  // Drawing the territory closes the dialog and says so; the choice is kept.
  TSummaryDlg again;
  again.show();
  QApplication::processEvents();
  again.AreaBtnClick();
  again.hide();
  EXPECT_TRUE(again.rbArea->isChecked());
  EXPECT_EQ(cfg->ReadBool(section, "CheckArea", false), true);
  EXPECT_EQ(cfg->ReadInteger(section, "ElementCount", -1), 0);
  env = saved;
  SetRegistryCfgStorage(nullptr);
}

// A new file's register has no table of areas yet: the summary opens on it (the table made, as its
// list makes it) instead of an error box and nothing.
// The cards of all areas leave nothing out unsaid: what lies in no area is summed after them, and
// a file without areas says so.
TEST_F(SummaryOnEngine, TheAreaCardsNameWhatLiesOutsideEveryArea) {
  qttest::EnsureApp();
  auto cfg = MakeRef<TMemCfgStorage>();
  SetRegistryCfgStorage(cfg);
  TSummaryEnv saved = TSummaryDlg::Env();
  TSummaryEnv& env = TSummaryDlg::Env();
  env = TSummaryEnv{};
  env.App = [this]() -> Ref<IGrfAppInterfaceEx> { return App; };
  env.ActiveFile = [this] { return File; };
  env.SelectedCount = [] { return 0; };
  std::vector<std::string> shown;
  env.ShowReport = [&](THtmlReport& R) { shown = R.Body(); };
  Store({80, 1, 0, 1, 1, 1, 1, {10, 0, 0}});
  Store({30, 1, 0, 1, 1, 1, 1, {}});
  {
    TSummaryDlg d;
    Ref<IKorviGrfDbFile> areas = QueryInterface<IKorviGrfDbFile>(App->PrimaryActiveDatabase(10, true, true));
    ASSERT_TRUE(areas);
    d.SetAreas(areas);
    d.show();
    QApplication::processEvents();
    d.PageControl->setCurrentIndex(0);
    d.rbOblastAll->setChecked(true);
    d.OKBtnClick();
  }
  const auto has = [&](const std::string& Line) { return std::find(shown.begin(), shown.end(), Line) != shown.end(); };
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), "<h1>Pasport zeleně - oblasti</h1>");
  EXPECT_TRUE(has("<p>V souboru není žádná oblast zeleně.</p>"));
  EXPECT_TRUE(has("<h2 align=\"center\">Objekty mimo oblasti zeleně</h2>"));
  EXPECT_TRUE(has("  <th align=\"left\" colspan=\"5\">plošné: 10 m<sup>2</sup>, linie: 0 m, bodové: 1 ks</th>"));
  env = saved;
  SetRegistryCfgStorage(nullptr);
}

TEST_F(SummaryOnEngine, TheSummaryOpensOnARegisterWithoutAreas) {
  qttest::EnsureApp();
  auto cfg = MakeRef<TMemCfgStorage>();
  SetRegistryCfgStorage(cfg);
  TSummaryEnv saved = TSummaryDlg::Env();
  TSummaryEnv& env = TSummaryDlg::Env();
  env = TSummaryEnv{};
  env.App = [this]() -> Ref<IGrfAppInterfaceEx> { return App; };
  env.ActiveFile = [this] { return File; };
  env.SelectedCount = [] { return 0; };
  ASSERT_FALSE(App->PrimaryActiveDatabase(10, false, false)) << "the fixture's register has no areas' table";
  bool opened = false;
  test::WhenModal(
      [&](QWidget* W) {
        auto* d = dynamic_cast<TSummaryDlg*>(W);
        opened = d != nullptr;
        if (d) d->CancelBtn->click();
      },
      10000, [](QWidget* W) { return dynamic_cast<TSummaryDlg*>(W) != nullptr; });
  Ref<IGrfObject> area;
  bool edit = false;
  TSummaryDlg::Execute(area, edit);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(App->PrimaryActiveDatabase(10, false, false));
  env = saved;
  SetRegistryCfgStorage(nullptr);
}

}  // namespace korvi::summarytest
