// The events' summary: sums by layer over the listed rows against SQLite's GROUP BY on the same
// events, the report's page checked by xmllint's HTML parser, the dialog's captions and total,
// the browser's two price sums (filtered list, existing objects, the type in the caption) and the
// list's names of objects, firms, legislative documents and existence, and the listed objects
// made the selection.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QComboBox>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "dbaccess/R_JIV.h"
#include "dbaccess/T_JivBrowser.h"
#include "dbaccess/tables/R_BrwKit.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "economics/Ed_SumWCEHistory.h"
#include "economics/F_WCEHistoryBrw.h"
#include "economics/S_WCEFirmFile.h"
#include "economics/S_WCEHistoryFile.h"
#include "economics/S_WCELegislativeFile.h"
#include "layers/grf/I_GrfLayerState.h"
#include "objects/I_ObjServices.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "ui/T_HtmlReport.h"

namespace korvi {
namespace wcesummarytest {

const std::uint16_t Levels[] = {30, 80, 31, 7, 255};

TWCEHistoryRec Event(std::uint8_t Type, const TGrfIdt& Idt, std::int32_t Order, double Total, TDateTime When,
                     std::int32_t Firm = 7) {
  TWCEHistoryRec r;
  r.WCEType = Type;
  r.Idt = Idt;
  r.Order = Order;
  r.TotalPrice = Total;
  r.FinishDate = When;
  r.IdPrice = {Firm, Idt.Level, 5, false, "", 0};
  return r;
}

struct TSqlite {
  sqlite3* Db = nullptr;
  TSqlite() {
    sqlite3_open(":memory:", &Db);
    Exec("CREATE TABLE e (Type INTEGER, Level INTEGER, Number INTEGER, FinishDate REAL, TotalPrice REAL)");
  }
  ~TSqlite() { sqlite3_close(Db); }
  void Exec(const std::string& Sql) {
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(Db, Sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  }
  void Insert(const TWCEHistoryRec& r) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(Db, "INSERT INTO e VALUES (?, ?, ?, ?, ?)", -1, &st, nullptr);
    sqlite3_bind_int(st, 1, r.WCEType);
    sqlite3_bind_int(st, 2, r.Idt.Level);
    sqlite3_bind_int(st, 3, r.Idt.Number);
    sqlite3_bind_double(st, 4, r.FinishDate);
    sqlite3_bind_double(st, 5, r.TotalPrice);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
  }
  // Level and sum, the layers in the order the newest-first list meets them.
  std::vector<std::pair<int, double>> Sums(const std::string& Where) {
    std::vector<std::pair<int, double>> r;
    sqlite3_stmt* st = nullptr;
    const std::string sql = "SELECT Level, SUM(TotalPrice), MAX(FinishDate) AS Newest FROM e " + Where +
                            " GROUP BY Level ORDER BY Newest DESC";
    EXPECT_EQ(sqlite3_prepare_v2(Db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(Db);
    while (sqlite3_step(st) == SQLITE_ROW) r.emplace_back(sqlite3_column_int(st, 0), sqlite3_column_double(st, 1));
    sqlite3_finalize(st);
    return r;
  }
};

class WCESummary : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    TJivError error;
    Db = TWCEHistoryFile::Open(WCEHistoryOpenOptions(), "DATA", "Zelen", "", error);
    ASSERT_TRUE(Db) << JivErrorText(error);
    WCEHistoryMapHooks().WorkFile = [](std::string& D, std::string& T, std::string& P) {
      D = "DATA";
      T = "Zelen";
      P.clear();
      return true;
    };
  }
  void TearDown() override {
    WCEHistoryMapHooks() = {};
    if (Db) Db->Close();
    Db = nullptr;
    TablesFixture::TearDown();
  }
  // Events on several layers, both types, prices in hundredths, every date its own; each into
  // the table and into SQLite.
  void Fill(TSqlite& Sql, int Count) {
    std::uint32_t seed = 12345;
    const auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
    std::map<std::tuple<int, int, int>, std::int32_t> orders;
    for (int i = 0; i < Count; ++i) {
      const std::uint16_t level = Levels[next() % 5];
      const std::uint8_t type = next() % 3 == 0 ? WCETypeCapital : WCETypeOperating;
      const TGrfIdt idt{static_cast<TGrfKind>(1 + next() % 3), level, 0, static_cast<std::int32_t>(1 + next() % 40)};
      const std::int32_t order = ++orders[{type, level, idt.Number * 4 + idt.Kind}];
      const TWCEHistoryRec r = Event(type, idt, order, (next() % 100000) / 100.0, 45000 + i * 0.37);
      ASSERT_TRUE(Db->AddRec(r));
      Sql.Insert(r);
    }
  }
  Ref<IjivDataSource> Listed(const char* Index, int ChosenType) {
    const Ref<IjivDataSource> rows = Db->FetchDataSource()->Duplicate();
    rows->SetActiveIndex(Index);
    const TWCEHistoryRange r = WCEHistoryRangeOf(Index, WCETypeOperating, TGrfIdt{}, ChosenType);
    rows->RangeApplyF(r.From, r.To);
    return rows;
  }
  Ref<IWCEHistoryFile> Db;
};

void ExpectSums(const tSumLvWCE& Ours, const std::vector<std::pair<int, double>>& Theirs, const std::string& What) {
  ASSERT_EQ(Ours.size(), Theirs.size()) << What;
  for (std::size_t i = 0; i < Ours.size(); ++i) {
    EXPECT_EQ(Ours[i].Level, Theirs[i].first) << What << " #" << i;
    EXPECT_NEAR(Ours[i].Price, Theirs[i].second, 1e-6) << What << " level " << Ours[i].Level;
  }
}

TEST_F(WCESummary, SumsByLayerEqualSqliteGroupBy) {
  TSqlite sql;
  Fill(sql, 400);
  tSumLvWCE sums;
  ASSERT_TRUE(WCESumByLayer(Listed("Date", -1), nullptr, sums));
  ExpectSums(sums, sql.Sums(""), "all");
  // One type through its own index.
  ASSERT_TRUE(WCESumByLayer(Listed("TDate", WCETypeCapital), nullptr, sums));
  ExpectSums(sums, sql.Sums("WHERE Type = 1"), "capital");
  // Only objects that still exist (here: those whose number is not a multiple of three).
  ASSERT_TRUE(WCESumByLayer(Listed("TDate", WCETypeOperating), [](const TGrfIdt& I) { return I.Number % 3 != 0; },
                            sums));
  ExpectSums(sums, sql.Sums("WHERE Type = 0 AND Number % 3 <> 0"), "operating, existing");
  EXPECT_NEAR(SumWCETotal(sums), [&] {
    double t = 0;
    for (const auto& [l, s] : sql.Sums("WHERE Type = 0 AND Number % 3 <> 0")) t += s;
    return t;
  }(), 1e-6);
  // An empty list gives no entry.
  ASSERT_TRUE(Db->ClearDb());
  ASSERT_TRUE(WCESumByLayer(Listed("Date", -1), nullptr, sums));
  EXPECT_TRUE(sums.empty());
}

TEST(WCESummaryTexts, CaptionAndNumbers) {
  EXPECT_EQ(SumWCECaption("Provozní události"), "Sumární výsledky (Provozní události)");
  EXPECT_EQ(SumWCECaption(""), "Sumární výsledky ()");
  struct TCase {
    double Value;
    const char* Price;
    const char* Total;
  } cases[] = {
      {1234.5, "1234,50", "1 234,5 Kč"},
      {0.1 + 0.2, "0,30", "0,3 Kč"},  // the binary tail of a sum is rounded away
      {125, "125,00", "125 Kč"},
      {0, "0,00", "0 Kč"},
      {1999999.999, "2000000,00", "2 000 000 Kč"},
      {-42.125, "-42,13", "-42,13 Kč"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(SumWCEPriceText(c.Value), c.Price) << c.Value;
    EXPECT_EQ(SumWCETotalText(c.Value), c.Total) << c.Value;
  }
  tSumLvWCE sums;
  SumWCEAdd(sums, 80, 10);
  SumWCEAdd(sums, 30, 5);
  SumWCEAdd(sums, 80, 2.5);
  ASSERT_EQ(sums.size(), 2u);
  EXPECT_EQ(sums[0].Level, 80);
  EXPECT_DOUBLE_EQ(sums[0].Price, 12.5);
  EXPECT_DOUBLE_EQ(SumWCETotal(sums), 17.5);
}

// The page of the report, as the report window gets it, through xmllint's HTML parser: no
// message at all, and the values where they belong.
TEST(WCESummaryReport, PagePassesXmllintHtml) {
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint missing";
  tSumLvWCE sums;
  SumWCEAdd(sums, 30, 1250.5);
  SumWCEAdd(sums, 80, 99.99);
  auto report = MakeRef<THtmlReport>(SumWCECaption("Kapitálové události"));
  SumWCEReportLines(*report, SumWCECaption("Kapitálové události"), "02.01.2027", sums, SumWCETotal(sums),
                    [](std::uint16_t L) { return L == 30 ? std::string("Stromy <a&b>") : std::string("Trávníky"); });
  const std::vector<std::string>& body = report->Body();
  ASSERT_GE(body.size(), 8u);
  EXPECT_EQ(body[0], "<h1>Sumární výsledky (Kapitálové události)</h1>");
  EXPECT_EQ(body[1], "<div align=\"right\">02.01.2027</div>");
  EXPECT_EQ(body[2], "<table  border=\"1\" cellpadding=\"0\" cellspacing=\"0\">");
  std::string all;
  for (const std::string& l : body) all += l + "\n";
  EXPECT_NE(all.find("<td align=\"right\">30</td>\n<td>Stromy &lt;a&amp;b&gt;</td>\n<td>1250,50</td>"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("<td colspan=\"2\">Celkový součet</td>\n<td align=\"right\"><b>1350,49</b></td>"),
            std::string::npos)
      << all;
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("wcesum" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string page = report->WriteFiles(dir.string() + "/");
  const std::string out = (dir / "xmllint.txt").string();
  const int rc = std::system(("xmllint --html --noout '" + page + "' >'" + out + "' 2>&1").c_str());
  std::ifstream in(out);
  const std::string messages((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(rc, 0) << messages;
  EXPECT_EQ(messages, "");
  std::filesystem::remove_all(dir);
}

class TProbeSum : public TSumWCEHistoryDlg {
public:
  using TSumWCEHistoryDlg::TSumWCEHistoryDlg;
  int Reports = 0;
  std::string Title;

protected:
  void ShowReport(THtmlReport& Report) override {
    ++Reports;
    Title = Report.Title();
  }
};

TEST_F(WCESummary, DialogShowsTheGridTotalAndPrints) {
  TProbeSum empty;
  empty.LevelName = [](std::uint16_t) { return std::string(); };
  empty.Setup("", {}, 0);
  EXPECT_EQ(empty.windowTitle().toStdString(), "Sumární výsledky ()");
  EXPECT_EQ(empty.Grid()->rowCount(), 0);
  EXPECT_EQ(empty.Grid()->horizontalHeaderItem(1)->text().toStdString(), "Název vrstvy");
  empty.TiskClick();
  EXPECT_EQ(empty.Reports, 0);  // nothing to print
  TProbeSum dlg;
  dlg.LevelName = [](std::uint16_t L) { return L == 30 ? std::string("Stromy") : std::string("Trávníky"); };
  tSumLvWCE sums;
  SumWCEAdd(sums, 80, 1000);
  SumWCEAdd(sums, 30, 125.5);
  dlg.Setup("Provozní události", sums, SumWCETotal(sums));
  ASSERT_EQ(dlg.Grid()->rowCount(), 2);
  EXPECT_EQ(dlg.Grid()->item(0, 0)->text().toStdString(), "80");
  EXPECT_EQ(dlg.Grid()->item(0, 1)->text().toStdString(), "Trávníky");
  EXPECT_EQ(dlg.Grid()->item(1, 2)->text().toStdString(), "125,50");
  EXPECT_EQ(dlg.CelkemLabel()->text().toStdString(), "1 125,5 Kč");
  dlg.TiskClick();
  EXPECT_EQ(dlg.Reports, 1);
  EXPECT_EQ(dlg.Title, "Sumární výsledky (Provozní události)");
}

// The browser with the summary as a double; the checks run while the modal list is open.
class TSumBrw : public TWCEHistoryBrw {
public:
  using TWCEHistoryBrw::TWCEHistoryBrw;
  std::function<void(TSumBrw&)> WhileOpen;
  std::vector<std::string> Types;
  std::vector<tSumLvWCE> Sums;
  std::vector<double> Totals;
  std::vector<std::string> Questions;
  bool Answer = true;
  void SetFilter(const std::string& Jiv) {
    FFilterJiv = Jiv;
    FFilterResult = true;
  }
  // The displayed value of a field in the first listed row.
  std::string FirstRowValue(const char* Field) {
    TBrwRecBuf buf(FDataSource);
    QTest::keyClick(Grid(), Qt::Key_Home);
    if (!Grid()->GetSelected(buf.Data.data())) return "<no row>";
    return FDataSource->GetValue(buf.Data.data(), Field).AsString();
  }

protected:
  void ShowSummary(const std::string& stTyp, const tSumLvWCE& S, double Celkem) override {
    Types.push_back(stTyp);
    Sums.push_back(S);
    Totals.push_back(Celkem);
  }
  bool Allowed(const std::string&) override { return true; }
  bool ConfirmSelection(const std::string& Text) override {
    Questions.push_back(Text);
    return Answer;
  }
  void showEvent(QShowEvent* Event) override {
    TWCEHistoryBrw::showEvent(Event);
    QTimer::singleShot(0, this, [this] {
      if (WhileOpen) WhileOpen(*this);
      reject();
    });
  }
};

TEST_F(WCESummary, BrowserSumsTheListedEventsIntoTheSummary) {
  const TGrfIdt tree{1, 30, 0, 15}, gone{1, 30, 0, 16}, lawn{3, 80, 0, 4};
  ASSERT_TRUE(Db->AddRec(Event(WCETypeOperating, tree, 1, 100, 46000)));
  ASSERT_TRUE(Db->AddRec(Event(WCETypeOperating, tree, 2, 25.5, 46001)));
  ASSERT_TRUE(Db->AddRec(Event(WCETypeOperating, gone, 1, 40, 46002)));
  ASSERT_TRUE(Db->AddRec(Event(WCETypeOperating, lawn, 1, 7, 46003)));
  ASSERT_TRUE(Db->AddRec(Event(WCETypeCapital, tree, 1, 5000, 46004)));
  int asked = 0;
  WCEHistoryMapHooks().ObjectExists = [&](const TGrfIdt& I) {
    ++asked;
    return !(I == gone);
  };
  TSumBrw review;
  bool ran = false;
  review.WhileOpen = [&](TSumBrw& B) {
    ran = true;
    QTest::keyClick(B.Grid(), Qt::Key_Home);
    EXPECT_TRUE(B.PriceSumMenu()->isEnabled());
    B.PriceSumClick(false);  // all events
    B.TypeBox()->setCurrentIndex(1);
    B.PriceSumClick(false);  // operating ones
    B.PriceSumClick(true);   // operating ones of existing objects
    B.SetFilter("Level = 30");
    B.PriceSumClick(false);  // operating ones of the filtered list
  };
  ASSERT_TRUE(review.RunReview());
  ASSERT_TRUE(ran);
  ASSERT_EQ(review.Types.size(), 4u);
  EXPECT_EQ(review.Types[0], "Všechny události");
  EXPECT_EQ(review.Types[1], "Provozní události");
  EXPECT_DOUBLE_EQ(review.Totals[0], 5172.5);
  EXPECT_DOUBLE_EQ(review.Totals[1], 172.5);
  EXPECT_DOUBLE_EQ(review.Totals[2], 132.5);
  EXPECT_DOUBLE_EQ(review.Totals[3], 165.5);
  // Newest first: the lawn's layer is met before the trees'.
  ASSERT_EQ(review.Sums[1].size(), 2u);
  EXPECT_EQ(review.Sums[1][0].Level, 80);
  EXPECT_DOUBLE_EQ(review.Sums[1][1].Price, 165.5);
  ASSERT_EQ(review.Sums[3].size(), 1u);
  EXPECT_GT(asked, 0);
  // One object's history names no type.
  TSumBrw one;
  one.WhileOpen = [](TSumBrw& B) { B.PriceSumClick(false); };
  ASSERT_TRUE(one.RunExecute(WCETypeOperating, tree, "Zelen", "", false, nullptr, nullptr, nullptr));
  ASSERT_EQ(one.Types.size(), 1u);
  EXPECT_EQ(one.Types[0], "");
  ASSERT_EQ(one.Sums[0].size(), 1u);
  EXPECT_DOUBLE_EQ(one.Totals[0], 125.5);
}

// "Zařazení objektů s PKU do výběrového seznamu" over the listed rows: the type chosen and the
// filter decide which objects, each object once however many events it has; a "no" or an empty
// list selects nothing, and an empty list asks nothing.
TEST_F(WCESummary, TheListedObjectsBecomeTheSelection) {
  const TGrfIdt tree{1, 30, 0, 15}, lawn{3, 80, 0, 4}, shrub{1, 50, 0, 9};
  ASSERT_TRUE(Db->AddRec(Event(WCETypeOperating, tree, 1, 100, 46000)));
  ASSERT_TRUE(Db->AddRec(Event(WCETypeOperating, tree, 2, 25.5, 46001)));
  ASSERT_TRUE(Db->AddRec(Event(WCETypeOperating, lawn, 1, 7, 46002)));
  ASSERT_TRUE(Db->AddRec(Event(WCETypeCapital, tree, 1, 5000, 46003)));
  ASSERT_TRUE(Db->AddRec(Event(WCETypeCapital, shrub, 1, 800, 46004)));
  std::vector<std::vector<TGrfIdt>> selected;
  WCEHistoryMapHooks().Select = [&](const std::vector<TGrfIdt>& Objects) {
    selected.push_back(Objects);
    return static_cast<int>(Objects.size());
  };
  struct TCase {
    const char* What;
    int Type;  // the review's choice
    const char* Filter;
    bool Answer;
    std::vector<TGrfIdt> Objects;  // by number; empty: nothing selected
    bool Asked;
  };
  const TCase cases[] = {
      {"all events", 0, "", true, {lawn, shrub, tree}, true},
      {"operating events", 1, "", true, {lawn, tree}, true},
      {"capital events", 2, "", true, {shrub, tree}, true},
      {"operating events of the lawns", 1, "Level = 80", true, {lawn}, true},
      {"capital events of the lawns: none", 2, "Level = 80", true, {}, false},
      {"all events, the user says no", 0, "", false, {}, true},
  };
  TSumBrw review;
  std::vector<std::size_t> questions;
  review.WhileOpen = [&](TSumBrw& B) {
    for (const TCase& c : cases) {
      B.TypeBox()->setCurrentIndex(c.Type);
      B.SetFilter(c.Filter);
      B.Answer = c.Answer;
      const std::size_t before = selected.size();
      B.ZaraditDoSeleClick();
      if (selected.size() == before) selected.push_back({});
      questions.push_back(B.Questions.size());
    }
  };
  ASSERT_TRUE(review.RunReview());
  ASSERT_EQ(selected.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const TCase& c = cases[i];
    SCOPED_TRACE(c.What);
    std::vector<TGrfIdt> got = selected[i];
    std::sort(got.begin(), got.end(), [](const TGrfIdt& A, const TGrfIdt& B) { return A.Number < B.Number; });
    EXPECT_EQ(got, c.Objects);
    EXPECT_EQ(questions[i] - (i ? questions[i - 1] : 0), c.Asked ? 1u : 0u);
  }
  ASSERT_FALSE(review.Questions.empty());
  EXPECT_EQ(review.Questions[0], "Nalezeno 3 objektů. Ustavit je jako nový výběr?");
  // One object's history without events of the type: nothing asked, nothing selected.
  TSumBrw one;
  one.WhileOpen = [](TSumBrw& B) { B.ZaraditDoSeleClick(); };
  selected.clear();
  ASSERT_TRUE(one.RunExecute(WCETypeCapital, lawn, "Zelen", "", false, nullptr, nullptr, nullptr));
  EXPECT_TRUE(one.Questions.empty());
  EXPECT_TRUE(selected.empty());
}

TEST_F(WCESummary, ListShowsTheFirmsAndDocumentsNamesAndWhetherTheObjectExists) {
  TJivError error;
  const Ref<IWCEFirmFile> firms = TWCEFirmFile::Open(WCEHistoryOpenOptions(), error);
  ASSERT_TRUE(firms) << JivErrorText(error);
  TWCEFirmRec firm;
  firm.Active = true;
  firm.Id = 7;
  firm.Type = TCompanyType::ctPO;
  firm.Nazev = "Lípa s.r.o.";
  ASSERT_TRUE(firms->AddRec(firm));
  firms->Close();
  const Ref<IWCELegislativeFile> docs = TWCELegislativeFile::Open(WCEHistoryOpenOptions(), error);
  ASSERT_TRUE(docs) << JivErrorText(error);
  TWCELegislativeRec doc;
  doc.Id = 12;
  doc.Specif = "SOD 4/2026 údržba";
  doc.Firm = 7;
  ASSERT_TRUE(docs->AddRec(doc));
  docs->Close();
  // One object per case: the list of one object's history shows its row first.
  struct TCase {
    TGrfIdt Idt;
    std::int32_t Firm, Doc;
    bool Exists;
    std::string FirmText, DocText;
  };
  const TCase cases[] = {
      {{1, 30, 0, 15}, 7, 12, true, "Lípa s.r.o.", "SOD 4/2026 údržba"},
      // Neither the firm nor the document is in its table any more: both keep their numbers.
      {{1, 30, 0, 16}, 99, 41, false, "99", "41"},
      // No document at all is an empty cell, not "0".
      {{1, 30, 0, 17}, 7, 0, true, "Lípa s.r.o.", ""},
  };
  std::vector<TGrfIdt> existing;
  for (const TCase& c : cases) {
    TWCEHistoryRec r = Event(WCETypeOperating, c.Idt, 1, 100, 46000, c.Firm);
    r.LegislativeDoc = c.Doc;
    ASSERT_TRUE(Db->AddRec(r));
    if (c.Exists) existing.push_back(c.Idt);
  }
  WCEHistoryMapHooks().ObjectExists = [&](const TGrfIdt& I) {
    return std::find(existing.begin(), existing.end(), I) != existing.end();
  };
  std::string exist[3];
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const TCase& c = cases[i];
    std::string firmText, docText;
    TSumBrw brw;
    brw.WhileOpen = [&](TSumBrw& B) {
      firmText = B.FirstRowValue("Firm");
      docText = B.FirstRowValue("LegislativeDoc");
      exist[i] = B.FirstRowValue("Exist");
    };
    ASSERT_TRUE(brw.RunExecute(WCETypeOperating, c.Idt, "Zelen", "", false, nullptr, nullptr, nullptr));
    EXPECT_EQ(firmText, c.FirmText) << "case " << i;
    EXPECT_EQ(docText, c.DocText) << "case " << i;
  }
  EXPECT_NE(exist[0], exist[1]) << exist[0];
  EXPECT_EQ(exist[0], exist[2]);
}


// The vector layer and the graphic-object cache as the list and the summary ask them: the layer
// names an object by its table and identity, the cache gives the table's levels.
class TLayerDouble : public virtual ILayerGRF, public virtual ILayerGrfState, public virtual TInterfacedObject {
public:
  std::string ObjectName(const Ref<IGrfObject>&) override { return {}; }
  void GetDrawCfg(const std::string&, const TJivFullName&, TGrfDrawCfg&) override {}
  Ref<ILayerGrfCfg> Cfg() override { return nullptr; }
  Ref<IGrfAppInterface> App() override { return nullptr; }
  std::string ActiveTableName() override { return "Zelen_2024"; }
  Ref<ISelectFile> SelectFile() override { return nullptr; }
  std::string ObjectName(const std::string& TableName, const TGrfIdt& Idt) override {
    return TableName + ": strom " + std::to_string(Idt.Number);
  }
  TGrfSpecifMode GrfSpecifMode() override { return gsmNumber; }
  std::string GrfSpecifAsText(std::int32_t) override { return {}; }
};
class TLayersDouble : public virtual ILayerMgr, public virtual TInterfacedObject {
public:
  Ref<ILayerComm> GetLayer(TLayerType Layer) override { return Layer == ltGrf ? Ref<ILayerComm>(Grf_) : nullptr; }
  Ref<ILayerGRF> Grf() override { return Grf_; }
  Ref<TLayerDouble> Grf_ = MakeRef<TLayerDouble>();
};
class TLevelsCache : public virtual IGRFCache, public virtual TInterfacedObject {
public:
  Ref<IInterface> CreateDefinition(TLayerType, const TJivFullName& Table, TGrfKind Kind) override {
    Asked.push_back(Table.TableName);
    return Kind == 128 ? Ref<IInterface>(Levels) : nullptr;
  }
  Ref<TObjLevels> Levels = MakeRef<TObjLevels>();
  std::vector<std::string> Asked;
};
class TMapRegistry : public TTableMgrsSlots, public virtual IMapObjServices {
public:
  Ref<ILayerMgr> Layers() override { return LayerMgr; }
  Ref<IPaintMgr> Paint() override { return nullptr; }
  Ref<IGRFCache> GRFCache() override { return Cache; }
  Ref<ISysAdminMgr> SysAdmin() override { return TTableMgrsSlots::SysAdmin(); }
  Ref<TLayersDouble> LayerMgr = MakeRef<TLayersDouble>();
  Ref<TLevelsCache> Cache = MakeRef<TLevelsCache>();
};

// A work table whose own name holds "_": the list names its objects by the whole name, and the
// summary names the layers from that table's levels.
TEST_F(WCESummary, ObjectNamesAndLayerNamesComeFromTheWorkFile) {
  auto map = MakeRef<TMapRegistry>();
  map->SetJIV(Mgr);
  map->SetASC(Asc);
  map->SetSysAdmin(SysAdmin);
  map->SetArchive(Archive);
  Registry = map;
  SetMapInterface(map);
  map->Cache->Levels->AddLevel(30, "Stromy");
  WCEHistoryMapHooks().WorkFile = [](std::string& D, std::string& T, std::string& P) {
    D = "DATA";
    T = "Zelen_2024";
    P.clear();
    return true;
  };
  TJivError error;
  const Ref<IWCEHistoryFile> history = TWCEHistoryFile::Open(WCEHistoryOpenOptions(), "DATA", "Zelen_2024", "", error);
  ASSERT_TRUE(history) << JivErrorText(error);
  const TGrfIdt tree{1, 30, 0, 15};
  ASSERT_TRUE(history->AddRec(Event(WCETypeOperating, tree, 1, 100, 46000)));
  history->Close();
  std::string name;
  TSumBrw brw;
  brw.WhileOpen = [&](TSumBrw& B) { name = B.FirstRowValue("ObjectName"); };
  ASSERT_TRUE(brw.RunExecute(WCETypeOperating, tree, "Zelen_2024", "", false, nullptr, nullptr, nullptr));
  EXPECT_EQ(name, "Zelen_2024: strom 15");
  EXPECT_EQ(SumWCELevelName(30), map->Cache->Levels->GetLevelShortName(30, "", false));
  EXPECT_FALSE(SumWCELevelName(30).empty());
  ASSERT_FALSE(map->Cache->Asked.empty());
  EXPECT_EQ(map->Cache->Asked.back(), "Zelen_2024");
  // Without a work file there is no name to give.
  WCEHistoryMapHooks().WorkFile = nullptr;
  EXPECT_EQ(SumWCELevelName(30), "");
}

}  // namespace wcesummarytest
}  // namespace korvi
