// The greenery summaries and cross test in the running program, offscreen: a graphic file filled
// through the program's own classes (a greenery area with its record, a slope area, lawns over it
// with their areas by slope class computed by the application, trees, paths), "Nástroje > Sumační
// sestava ..." run on the page "Sumáře" and its report window shown (its picture stays in summary/
// beside the program) with totals equal to SQLite's GROUP BY over the stored records; then the
// cross test from its command lists the seeded faults (a missing record, a missing and a wrong mark
// radius, wrong areas, a wrong area membership), repairs them, and a second run finds none of them.
#include <optional>

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextBrowser>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include <unistd.h>

#include "dbaccess/T_JIV.h"
#include "greenery/Korvi_CrossTest.h"
#include "greenery/Korvi_GrfAppInterface.h"
#include "greenery/Korvi_Summary.h"
#include "greenery/Korvi_SummaryDlg.h"
#include "greenery/Korvi_T_Db.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjPoint.h"
#include "rtl/CodePage.h"
#include "rtl/Locale.h"
#include "rtl/SysUtils.h"
#include "shell/korvi/tests/SittingKit.h"
#include "ui/T_HtmlReport.h"
#include "ui/tests/UiTestUtils.h"

namespace korvi {
namespace {

using namespace sittingtest;

Ref<IGrfObject> PointObj(std::uint16_t Level, std::int32_t Number, double Y, double X) {
  auto p = MakeRef<TObjPoint>();
  p->SetOrigin(TMapCoordF{CY + Y, CX + X});
  p->SetIdt(TGrfIdt::Make(1, Level, 0, Number));
  // The mark radius the tree mask gives a crown of 4 m.
  if (Level == 30) p->SetParameter("Polomer", "2");
  return p;
}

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

// A number as the report writes it, read back ("1 200,5" -> 1200.5).
double ReportNumber(std::string Text) {
  std::string s;
  for (char c : Text)
    if (c == ',') s += '.';
    else if (c != ' ') s += c;
  return std::stod(s);
}

class SummaryInProgram : public TSitting {
protected:
  void SetUp() override {
    TSitting::SetUp();
    if (HasFatalFailure()) return;
    App = QueryInterface<IKorviGrfAppInterface>(Layer->AppEx());
    ASSERT_TRUE(App);
    // The greenery area, a slope area of class 1 over its east half, two lawns over both, trees
    // and a path; a second area to the north with one lawn.
    Objects = {AreaObj(10, 1, Box(0, 0, 100, 100)),     AreaObj(10, 2, Box(200, 0, 50, 50)),
               AreaObj(20, 1, Box(0, 50, 100, 50)),     AreaObj(80, 1, Box(10, 10, 20, 60)),
               AreaObj(80, 2, Box(40, 30, 30, 40)),     AreaObj(80, 3, Box(210, 10, 10, 10)),
               AreaObj(111, 1, Box(80, 5, 4, 90)),      PointObj(30, 1, 50, 20),
               PointObj(30, 2, 60, 20),                 PointObj(30, 3, 220, 20),
               PointObj(30, 4, 70, 80)};
    Objects[2]->SetAppData("Sklon", "1");
    WriteFixtures({{10, "Oblast"}, {20, "Svažitost"}, {30, "Solitérní strom"}, {80, "Trávník"}, {111, "Cesty"}},
                  Objects);
    if (HasFatalFailure()) return;
    ShowMap();
    // The records, as the register writes them: the areas named, the objects with the area the
    // application finds for them and (lawns, the path) the areas it measures.
    WriteRecord(Objects[0], [](std::uint8_t* R) { SetText(R, "Nazev", "Park u řeky"); KorviSetRecInt32(R, 10, "Spravce", 1); });
    WriteRecord(Objects[1], [](std::uint8_t* R) { SetText(R, "Nazev", "Sad"); KorviSetRecInt32(R, 10, "Spravce", 2); });
    WriteRecord(Objects[2], [](std::uint8_t* R) { KorviSetRecInt32(R, 20, "Sklon", 1); });
    for (std::size_t i = 3; i < Objects.size(); ++i) {
      const Ref<IGrfObject>& o = Objects[i];
      if (o->Level() == 30 && o->Idt().Number == 4) continue;  // the tree without a record
      TCarryRec carry;
      ASSERT_TRUE(App->DohledaniOblasti(o, carry, false)) << GrfIdtText(o->Idt());
      App->VypocetVymer(o, carry);
      const std::uint16_t l = o->Level();
      WriteRecord(o, [&](std::uint8_t* R) {
        KorviSetRecInt32(R, l, "Oblast", carry.Oblast);
        KorviSetRecInt32(R, l, "Spravce", carry.Spravce);
        KorviSetRecInt32(R, l, "Trida", 1 + o->Idt().Number % 2);
        if (l == 80) {
          KorviSetRecDouble(R, l, "Vymera", carry.Svz[0] + carry.Svz[1] + carry.Svz[2]);
          for (int k = 0; k < 3; ++k) KorviSetRecDouble(R, l, "Svaz" + std::to_string(k + 1), carry.Svz[k]);
        }
        if (l == 111) KorviSetRecDouble(R, l, "Vymera", o->AreaSize());
        if (l == 30) KorviSetRecDouble(R, l, "PrumerKoruny", 4);
      });
    }
  }
  void TearDown() override {
    TSummaryDlg::Env().ShowReport = nullptr;
    App = nullptr;
    Objects.clear();
    TSitting::TearDown();
  }
  static void SetText(std::uint8_t* R, const char* Field, const std::string& Text) {
    JivSlotSetText(R + KorviRecordOffset(KorviDatabase(10)->Rec, Field), Text);
  }
  void WriteRecord(const Ref<IGrfObject>& O, const std::function<void(std::uint8_t*)>& Fill) {
    Ref<IDbFile> db = Layer->AppEx()->PrimaryWorkDatabase(O->Level(), true, false);
    ASSERT_TRUE(db) << O->Level();
    std::vector<std::uint8_t> rec(db->RecordSize(), 0);
    db->RecordNull(rec.data());
    SetDbRecIdt(rec.data(), O->Idt());
    Fill(rec.data());
    ASSERT_TRUE(db->Write(rec.data())) << GrfIdtText(O->Idt());
    db->RecordNull(rec.data());
  }
  // The stored records of the summed levels as SQL rows (level, area, amount).
  std::string StoredAsSql() {
    std::ostringstream sql;
    sql << "CREATE TABLE r(lvl INT, obl INT, amount REAL, pieces INT, metres REAL);\n";
    for (std::uint16_t level : {30, 80, 111}) {
      Ref<IDbFile> db = Layer->AppEx()->PrimaryWorkDatabase(level, false, false);
      if (!db) continue;
      db->ReadRecords(pmNone, "", "", false, rdForward, [&](void* R) {
        const double amount = level == 30 ? 0 : level == 80 ? KorviRecDouble(R, level, "Svaz1") + KorviRecDouble(R, level, "Svaz2") + KorviRecDouble(R, level, "Svaz3")
                                                            : KorviRecDouble(R, level, "Vymera");
        sql << "INSERT INTO r VALUES(" << level << "," << KorviRecInt32(R, level, "Oblast") << ","
            << FloatToStr(amount, InvariantFormatSettings()) << "," << (level == 30 ? 1 : 0) << ",0);\n";
      });
    }
    return sql.str();
  }
  // The summary run from its command as the user runs it (areas apart, administrators,
  // maintainers and classes summed, all objects); the report's lines. Pictures of the dialog and
  // the report are kept under the name given.
  std::vector<std::string> RunSummary(QAction* A, const std::string& Picture) {
    std::vector<std::string> body;
    bool reportSeen = false;
    TSummaryDlg::Env().ShowReport = [&](THtmlReport& R) {
      body = R.Body();
      QTimer::singleShot(0, [&] {
        test::WhenModal(
            [&](QWidget* W) {
              reportSeen = true;
              auto* dlg = dynamic_cast<THtmlReportDlg*>(W);
              if (!dlg) return;
              dlg->resize(900, 700);
              QApplication::processEvents();
              dlg->grab().save(QString::fromStdString((fs::path(KORVI_ARTIFACTS) / (Picture + "_report.png")).string()));
              dlg->close();
            },
            30000, [](QWidget* W) { return dynamic_cast<THtmlReportDlg*>(W) != nullptr; });
      });
      R.Show();
    };
    bool dialogSeen = false;
    test::WhenModal(
        [&](QWidget* W) {
          auto* d = dynamic_cast<TSummaryDlg*>(W);
          if (!d) return;
          dialogSeen = true;
          EXPECT_EQ(d->windowTitle().toStdString(), "Sumační sestavy");
          d->PageControl->setCurrentIndex(1);
          QTest::mouseClick(d->rbObl[0], Qt::LeftButton, {}, QPoint(6, d->rbObl[0]->height() / 2));
          for (QRadioButton* b : {d->rbSpr[1], d->rbUdr[1], d->rbTri[1]})
            QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
          QTest::mouseClick(d->rbAllObjects, Qt::LeftButton, {}, QPoint(6, d->rbAllObjects->height() / 2));
          d->grab().save(QString::fromStdString((fs::path(KORVI_ARTIFACTS) / (Picture + "_dialog.png")).string()));
          QTest::mouseClick(d->OKBtn, Qt::LeftButton);
        },
        30000, [](QWidget* W) { return dynamic_cast<TSummaryDlg*>(W) != nullptr; });
    A->trigger();
    EXPECT_TRUE(dialogSeen);
    EXPECT_TRUE(reportSeen);
    TSummaryDlg::Env().ShowReport = nullptr;
    return body;
  }
  // The totals of each area's table: area name -> m2, m, pieces.
  static std::map<std::string, std::array<double, 3>> AreaTotals(const std::vector<std::string>& Body) {
    std::map<std::string, std::array<double, 3>> totals;
    std::string area;
    const std::regex heading("<h2 align=\"center\">(?:Sumarizace za oblast: )?(.*)</h2>");
    const std::regex total(".*plošné: ([0-9 ,]+) m<sup>2</sup>, linie: ([0-9 ,]+) m, bodové: ([0-9]+) ks</th>");
    for (const std::string& line : Body) {
      std::smatch m;
      if (std::regex_match(line, m, heading)) area = m[1];
      if (std::regex_match(line, m, total)) totals[area] = {ReportNumber(m[1]), ReportNumber(m[2]), ReportNumber(m[3])};
    }
    return totals;
  }
  // The trees stored per area number.
  std::map<std::int32_t, int> StoredTreesByArea() {
    std::map<std::int32_t, int> out;
    Ref<IDbFile> db = Layer->AppEx()->PrimaryWorkDatabase(30, false, false);
    if (db)
      db->ReadRecords(pmNone, "", "", false, rdForward, [&](void* R) { ++out[KorviRecInt32(R, 30, "Oblast")]; });
    return out;
  }
  QAction* Menu(const char* Top, const char* Name) { return MenuEntry(Gui->MainMenu(Top), Name); }
  static QAction* MenuEntry(QMenu* M, const char* Name) {
    if (!M) return nullptr;
    for (QAction* a : M->actions()) {
      if (a->objectName() == Name) return a;
      if (QAction* inner = MenuEntry(a->menu(), Name)) return inner;
    }
    return nullptr;
  }

  Ref<IKorviGrfAppInterface> App;
  std::vector<Ref<IGrfObject>> Objects;
};

TEST_F(SummaryInProgram, TheSummaryReportTotalsEqualSqlitesGroupBy) {
  Gui->UpdateControls();
  QAction* a = Menu("ToolsMnu", "A_Summary");
  ASSERT_NE(a, nullptr) << "no \"Sumační sestava ...\" in \"Nástroje\"";
  EXPECT_EQ(a->text().toStdString(), "Sumační sestava ...");
  ASSERT_TRUE(a->isVisible());
  ASSERT_TRUE(programtest::RunUntil([&] { Gui->UpdateControls(); return a->isEnabled(); }));

  std::vector<std::string> body = RunSummary(a, "summary");
  ASSERT_FALSE(body.empty());
  EXPECT_EQ(body.front(), "<h1>Pasport zeleně - sumarizace</h1>");
  std::map<std::string, std::array<double, 3>> totals = AreaTotals(body);
  ASSERT_EQ(totals.size(), 2u) << "one table per area";

  if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "sqlite3 is not installed";
  const std::string file = "/tmp/korvi_summary_gui_" + std::to_string(getpid()) + ".sql";
  std::ofstream(file) << StoredAsSql();
  const std::string out = Shell("sqlite3 -separator '|' :memory: '.read " + file +
                                "' \"SELECT obl, printf('%.2f', SUM(amount)), SUM(pieces) FROM r GROUP BY obl ORDER BY obl;\"");
  std::remove(file.c_str());
  const std::map<std::string, std::string> names{{"1", "Park u řeky"}, {"2", "Sad"}};
  std::istringstream lines(out);
  int groups = 0;
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> f;
    std::istringstream cells(line);
    for (std::string c; std::getline(cells, c, '|');) f.push_back(c);
    ASSERT_EQ(f.size(), 3u) << line;
    ASSERT_TRUE(names.count(f[0])) << line;
    const auto& t = totals[names.at(f[0])];
    EXPECT_NEAR(t[0], std::stod(f[1]), 0.0051) << f[0];
    EXPECT_EQ(t[2], std::stod(f[2])) << f[0];
    ++groups;
  }
  EXPECT_EQ(groups, 2) << out;
}

// The report of a selection ("Informace o grafice" over every object selected: the analysis by
// level and kind of fourteen columns) saved as PDF from its window shows every cell of its table
// whole: no word or number is broken inside ("Solité rní str om", "598 0 96,26 8") and no column
// falls off the paper.
TEST_F(SummaryInProgram, TheSelectionsReportSavedAsPdfShowsEveryCellWhole) {
  if (Shell("command -v pdftotext").empty()) GTEST_SKIP() << "pdftotext is not installed";
  const fs::path pdf = fs::path(KORVI_ARTIFACTS) / "vybrane_objekty.pdf";
  fs::remove(pdf);
  std::vector<std::string> cells;
  const auto shown = THtmlReport::ShowPage;
  THtmlReport::ShowPage = [&](const std::string&, const std::string& File) {
    std::ifstream in(File, std::ios::binary);
    const std::string page = Cp1250ToUtf8(std::string((std::istreambuf_iterator<char>(in)), {}));
    // The cells' texts as the reader reads them: tags left out, fixed blanks as blanks.
    const std::regex cell("<t[dh][^>]*>(.*?)</t[dh]>");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), cell); it != std::sregex_iterator(); ++it) {
      std::string text = std::regex_replace((*it)[1].str(), std::regex("<[^>]*>"), "");
      text = std::regex_replace(text, std::regex("&nbsp;"), " ");
      if (!text.empty() && text.find('&') == std::string::npos) cells.push_back(text);
    }
    THtmlReportDlg dlg;
    dlg.LoadPage(File);
    dlg.resize(900, 700);
    dlg.show();
    QApplication::processEvents();
    dlg.grab().save(QString::fromStdString((fs::path(KORVI_ARTIFACTS) / "vybrane_objekty.png").string()));
    EXPECT_TRUE(dlg.SaveAs(pdf.string()));
  };
  SelectMode();
  QAction* all = Gui->FindAction("A_SelectAll");
  QAction* info = Gui->FindAction("A_Info");
  ASSERT_TRUE(all && info);
  Gui->UpdateControls();
  all->trigger();
  Gui->UpdateControls();
  ASSERT_TRUE(info->isEnabled()) << "no selection for the information";
  info->trigger();
  THtmlReport::ShowPage = shown;
  ASSERT_GT(cells.size(), 14u) << "the report has no table of the selection";
  std::string text = Shell("pdftotext -enc UTF-8 '" + pdf.string() + "' - 2>/dev/null");
  text = std::regex_replace(text, std::regex("\xC2\xA0"), " ");
  text = std::regex_replace(text, std::regex("[ \n\f]+"), " ");
  EXPECT_NE(text.find("Solitérní strom"), std::string::npos) << text;
  for (const std::string& c : cells) EXPECT_NE(text.find(c), std::string::npos) << "\"" << c << "\" is not whole in:\n" << text;
}

TEST_F(SummaryInProgram, TheCrossTestListsAndRepairsTheSeededFaults) {
  // The faults: tree 4 has no record (seeded above); tree 1 has no mark radius and tree 3 a wrong
  // one; lawn 1 stores a wrong area; tree 2 names the wrong greenery area.
  {
    Ref<IGrfFile> f = Layer->ActiveFile(false);
    ASSERT_TRUE(f);
    for (const auto& [number, radius] : {std::pair{1, ""}, std::pair{3, "9.5"}}) {
      Ref<IGrfPoint> tree = QueryInterface<IGrfPoint>(f->ObjectReadGrf(TGrfIdt::Make(1, 30, 0, number)));
      ASSERT_TRUE(tree);
      tree->SetParameter("Polomer", radius);
      ASSERT_TRUE(f->ObjectReplace(Ref<IMapObject>(tree), true));
    }
    Ref<IDbFile> lawns = Layer->AppEx()->PrimaryWorkDatabase(80, false, false);
    std::vector<std::uint8_t> rec(lawns->RecordSize(), 0);
    ASSERT_TRUE(lawns->Read(TGrfIdt::Make(3, 80, 0, 1), rec.data(), false));
    KorviSetRecDouble(rec.data(), 80, "Vymera", 999);
    ASSERT_TRUE(lawns->Write(rec.data()));
    Ref<IDbFile> trees = Layer->AppEx()->PrimaryWorkDatabase(30, false, false);
    std::vector<std::uint8_t> t(trees->RecordSize(), 0);
    ASSERT_TRUE(trees->Read(TGrfIdt::Make(1, 30, 0, 2), t.data(), false));
    KorviSetRecInt32(t.data(), 30, "Oblast", 2);
    ASSERT_TRUE(trees->Write(t.data()));
  }
  Gui->UpdateControls();
  QAction* a = Gui->FindAction("A_CrossTest");
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(a->isEnabled());
  std::vector<std::vector<std::string>> runs;
  bool seen = false;
  test::WhenModal(
      [&](QWidget* W) {
        auto* d = dynamic_cast<TKorviCrossTestDlg*>(W);
        if (!d) return;
        seen = true;
        for (const char* name : {"GrfPrimaryDatabase", "ParametryZnackyObj", "VymeryObj", "OblastiZelene"}) {
          QCheckBox* use = d->UseBox(name);
          if (!use) {
            ADD_FAILURE() << "no test " << name;
            continue;
          }
          if (!use->isChecked()) QTest::mouseClick(use, Qt::LeftButton, {}, QPoint(6, use->height() / 2));
        }
        EXPECT_EQ(d->UseBox("GrfRemDuplPoints"), nullptr);
        // The mark parameters compared, not only looked for: a wrong radius is a fault too.
        QRadioButton* compare = nullptr;
        for (QRadioButton* r : d->findChildren<QRadioButton*>())
          if (r->text() == QString::fromUtf8("porovnat")) compare = r;
        if (!compare) ADD_FAILURE() << "no \"porovnat\" for the mark parameters";
        else compare->click();
        // List, repair, list again.
        for (QRadioButton* mode : {d->ListChk(), d->RepairChk(), d->ListChk()}) {
          QTest::mouseClick(mode, Qt::LeftButton, {}, QPoint(6, mode->height() / 2));
          // The repairs come after their question.
          std::optional<programtest::TAnswerYes> yes;
          if (mode == d->RepairChk()) yes.emplace();
          QTest::mouseClick(d->OkBtn(), Qt::LeftButton);
          if (yes) {
            EXPECT_TRUE(yes->Answered()) << "the repairs were not asked for";
          }
          runs.push_back(d->ResultLines());
          if (runs.size() == 2)
            d->grab().save(QString::fromStdString((fs::path(KORVI_ARTIFACTS) / "summary_crosstest.png").string()));
        }
        QTest::mouseClick(d->CancelBtn(), Qt::LeftButton);
      },
      30000, [](QWidget* W) { return dynamic_cast<TKorviCrossTestDlg*>(W) != nullptr; });
  a->trigger();
  ASSERT_TRUE(seen) << "the greenery's cross test did not show";
  ASSERT_EQ(runs.size(), 3u);
  const auto count = [](const std::vector<std::string>& Lines, const std::string& Part) {
    return std::count_if(Lines.begin(), Lines.end(), [&](const std::string& L) { return L.find(Part) != std::string::npos; });
  };
  std::string all;
  for (const std::string& l : runs[0]) all += l + "\n";
  EXPECT_EQ(count(runs[0], "Primární databáze: nenalezen záznam databáze"), 1) << all;
  EXPECT_EQ(count(runs[0], "Parametry značky stromu a keře: Není nastaven parametr značky"), 1) << all;
  EXPECT_EQ(count(runs[0], "Parametry značky stromu a keře: Nesouhlasí obsah parametru"), 1) << all;
  EXPECT_EQ(count(runs[0], "Vzájemné výměry: Nesouhlasí výměra"), 1) << all;
  EXPECT_EQ(count(runs[0], "Oblasti zeleně: Nesouhlasí oblast"), 1) << all;
  all.clear();
  for (const std::string& l : runs[1]) all += l + "\n";
  EXPECT_EQ(count(runs[1], "nenalezen záznam databáze - založeno"), 1) << all;
  EXPECT_EQ(count(runs[1], "Není nastaven parametr značky - opraveno"), 1) << all;
  EXPECT_EQ(count(runs[1], "Nesouhlasí výměra - opraveno"), 1) << all;
  // The record made for the tree without one names no area and no crown yet: its membership and
  // its mark radius may be repaired in the same run.
  EXPECT_GE(count(runs[1], "Nesouhlasí obsah parametru - opraveno"), 1) << all;
  EXPECT_GE(count(runs[1], "Nesouhlasí oblast - opraveno"), 1) << all;
  all.clear();
  for (const std::string& l : runs[2]) all += l + "\n";
  for (const char* fault : {"nenalezen záznam databáze", "Není nastaven parametr značky", "Nesouhlasí obsah parametru",
                            "Nesouhlasí výměra", "Nesouhlasí oblast"})
    EXPECT_EQ(count(runs[2], fault), 0) << fault << "\n" << all;

  // What the repairs stored.
  Ref<IDbFile> trees = Layer->AppEx()->PrimaryWorkDatabase(30, false, false);
  EXPECT_TRUE(trees->Exists(TGrfIdt::Make(1, 30, 0, 4)));
  std::vector<std::uint8_t> t(trees->RecordSize(), 0);
  ASSERT_TRUE(trees->Read(TGrfIdt::Make(1, 30, 0, 2), t.data(), false));
  EXPECT_EQ(KorviRecInt32(t.data(), 30, "Oblast"), 1);
  Ref<IDbFile> lawns = Layer->AppEx()->PrimaryWorkDatabase(80, false, false);
  std::vector<std::uint8_t> l(lawns->RecordSize(), 0);
  ASSERT_TRUE(lawns->Read(TGrfIdt::Make(3, 80, 0, 1), l.data(), false));
  EXPECT_NEAR(KorviRecDouble(l.data(), 80, "Vymera"), 1200, 0.01);
  Ref<IGrfPoint> tree = QueryInterface<IGrfPoint>(Layer->ActiveFile(false)->ObjectReadGrf(TGrfIdt::Make(1, 30, 0, 1)));
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->GetParameter("Polomer"), "2");
  Ref<IGrfPoint> third = QueryInterface<IGrfPoint>(Layer->ActiveFile(false)->ObjectReadGrf(TGrfIdt::Make(1, 30, 0, 3)));
  ASSERT_TRUE(third);
  EXPECT_EQ(third->GetParameter("Polomer"), "2");

  // The summary after the repairs, in the same sitting, counts the trees by the areas stored
  // now: the tree moved back into its area and the tree whose record was made are in it.
  Gui->UpdateControls();
  QAction* summary = Menu("ToolsMnu", "A_Summary");
  ASSERT_NE(summary, nullptr);
  ASSERT_TRUE(programtest::RunUntil([&] { Gui->UpdateControls(); return summary->isEnabled(); }));
  const std::map<std::int32_t, int> stored = StoredTreesByArea();
  ASSERT_EQ(stored.count(1), 1u);
  EXPECT_EQ(stored.at(1), 3) << "trees 1, 2 and 4 lie in the first area";
  const auto totals = AreaTotals(RunSummary(summary, "summary_after_repair"));
  ASSERT_EQ(totals.count("Park u řeky"), 1u);
  EXPECT_EQ(totals.at("Park u řeky")[2], stored.at(1)) << "the trees of the first area, as stored";
  ASSERT_EQ(totals.count("Sad"), 1u);
  EXPECT_EQ(totals.at("Sad")[2], stored.count(2) ? stored.at(2) : 0);
}

}  // namespace
}  // namespace korvi
