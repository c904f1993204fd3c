// The list browser on the engine, driven offscreen with key and mouse events: column checks,
// choosing a record, the quick filter on F2, refused filters, sorting by the header, the
// settings kept per browser and the export by the right of the kind written.

#include <gtest/gtest.h>

#include <QApplication>
#include <QAction>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "cmake/ProgramPaths.h"
#include "base/R_Log.h"
#include "dbaccess/JIV_DBF.h"
#include "dbaccess/tables/F_Browser.h"
#include "dbaccess/tables/R_RecordCounter.h"
#include "dbaccess/tables/S_Template.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "ui/R_Msg.h"

const char* const korvi::vizertest::kVizerServerProgram = KORVI_SERVER_PROGRAM;

namespace korvi {
namespace {

TjivFields TreeFields() {
  return MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, "Číslo"),
                        TjivField::Make("Name", "", jivAnsiString, 40, fmData, "Jméno"),
                        TjivField::Make("Height", "", jivWord16, 0, fmData, "Výška")});
}
TWizardFields TreeWizards() {
  TWizardFields w(3);
  w[0].Name = "Id";
  w[0].LinkIndex = "Id";
  w[1].Name = "Name";
  w[1].LinkIndex = "Name";
  w[2].Name = "Height";
  return w;
}

// A browser whose one-line input and file choice answer what the test says.
class TTestBrowser : public TBrowserDlg {
public:
  using TBrowserDlg::TBrowserDlg;
  using TBrowserDlg::UpdateActions;
  static inline std::string Answer;
  static inline bool Confirm = true;
  static inline std::string ExportFile;
  static inline std::string OfferedFilter;
  static inline std::string LastReport;

protected:
  bool AskText(const std::string&, const std::string&, std::string& Value) override {
    Value = Answer;
    return Confirm;
  }
  void ShowReport(IHtmlReport& Report) override {
    LastReport.clear();
    if (auto* r = dynamic_cast<THtmlReport*>(&Report))
      for (const std::string& line : r->Body()) LastReport += line;
  }
  bool AskExportFile(const std::string& Filter, std::string& FileName) override {
    OfferedFilter = Filter;
    FileName = ExportFile;
    return !ExportFile.empty();
  }
};

class Browser : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    Cfg = MakeRef<TMemCfgStorage>();
    Registry->SetCfg(MakeRef<TCfgMgr>(Cfg));
    Table = Open("Trees", TreeFields(),
                 {TjivIndex::Make("Id", "Id", "Podle čísla", true, true, false, false),
                  TjivIndex::Make("Name", "Name", "Podle jména", false, false, false, false)});
    ASSERT_TRUE(Table);
    const char* names[] = {"lípa", "dub", "O'Brienův javor", "buk", "jasan", "bříza"};
    for (int i = 0; i < 6; ++i) {
      vizertest::TRec r(Table);
      r.Set("Id", (i + 1) * 10);
      r.Set("Name", names[i]);
      r.Set("Height", 5 + i);
      ASSERT_TRUE(Table->RecordAdd(r.data()));
    }
    TTestBrowser::Answer.clear();
    TTestBrowser::Confirm = true;
    TTestBrowser::ExportFile.clear();
  }
  void TearDown() override {
    Table = nullptr;
    TablesFixture::TearDown();
  }
  // Runs Body on the modal browser once it is on screen, then closes it unless Body did.
  static void OnModal(std::function<void(TTestBrowser&)> Body) {
    QTimer::singleShot(0, [Body] {
      auto* dlg = dynamic_cast<TTestBrowser*>(QApplication::activeModalWidget());
      ASSERT_TRUE(dlg);
      Body(*dlg);
      if (dlg->isVisible()) dlg->SetModalResult(mrCancel);
    });
  }
  static int Rows(TBrowserDlg& D) { return D.Grid()->model()->rowCount(); }
  static std::string CellText(TBrowserDlg& D, int Row, int Col) {
    return D.Grid()->model()->index(Row, Col).data().toString().toStdString();
  }

  Ref<TMemCfgStorage> Cfg;
  Ref<IjivTable> Table;
  TSilentModeScope Silent{true};
};

TEST_F(Browser, ColumnDefinitionsMustMatchTheFields) {
  struct TCase {
    TWizardFields W;
    bool Ok;
  };
  TWizardFields four = TreeWizards();
  four.push_back(TWizardField{});
  four.back().Name = "Extra";
  TWizardFields upper = TreeWizards();
  upper[1].Name = "NAME";
  TWizardFields other = TreeWizards();
  other[1].Name = "Name1";
  TWizardFields clipText = TreeWizards();
  clipText[1].Clip = true;
  TWizardFields clipWord = TreeWizards();
  clipWord[2].Clip = true;
  const TCase cases[] = {{four, false}, {upper, true}, {other, false}, {clipText, false}, {clipWord, true}};
  for (const TCase& c : cases) {
    const int errors = LogCounter(mtErr);
    bool shown = false;
    if (c.Ok) OnModal([&](TTestBrowser&) { shown = true; });
    std::vector<std::uint8_t> rec(Table->GetRecordSize(), 0);
    EXPECT_FALSE(TBrowserDlg::Select<TTestBrowser>(Table, c.W, "Stromy", "", "Stromy", rec.data()));
    if (!c.Ok) QApplication::processEvents();
    EXPECT_EQ(shown, c.Ok);
    EXPECT_EQ(LogCounter(mtErr) > errors, !c.Ok);
  }
  // The data source keeps its own hook when the browser refused to open.
  EXPECT_FALSE(Table->GetStoredProc());
}

TEST_F(Browser, SelectTakesTheFocusedRecordAndCancelLeavesTheCallersRecord) {
  // An empty record: the list opens at its start.
  vizertest::TRec rec(Table);
  OnModal([](TTestBrowser& d) {
    EXPECT_EQ(Rows(d), 6);
    EXPECT_FALSE(d.OkButton()->isHidden());
    QTest::keyClick(d.Grid(), Qt::Key_Down);
    QTest::keyClick(d.Grid(), Qt::Key_Down);
    QTest::keyClick(d.Grid(), Qt::Key_Return);
  });
  ASSERT_TRUE(TBrowserDlg::Select<TTestBrowser>(Table, TreeWizards(), "Stromy", "", "Stromy", rec.data()));
  EXPECT_EQ(rec.Get("Id").AsInteger(), 30);
  EXPECT_EQ(rec.Get("Name").AsString(), "O'Brienův javor");

  // The caller's record: the list opens at it, and two rows down is two records on.
  OnModal([](TTestBrowser& d) {
    QTest::keyClick(d.Grid(), Qt::Key_Down);
    QTest::keyClick(d.Grid(), Qt::Key_Down);
    QTest::keyClick(d.Grid(), Qt::Key_Return);
  });
  ASSERT_TRUE(TBrowserDlg::Select<TTestBrowser>(Table, TreeWizards(), "Stromy", "", "Stromy", rec.data()));
  EXPECT_EQ(rec.Get("Id").AsInteger(), 50);

  rec.Set("Id", 20);
  OnModal([](TTestBrowser& d) {
    QTest::keyClick(d.Grid(), Qt::Key_Down);
    QTest::keyClick(d.Grid(), Qt::Key_Escape);
  });
  EXPECT_FALSE(TBrowserDlg::Select<TTestBrowser>(Table, TreeWizards(), "Stromy", "", "Stromy", rec.data()));
  EXPECT_EQ(rec.Get("Id").AsInteger(), 20);
  // The data source has its own hook again.
  EXPECT_FALSE(Table->GetStoredProc());
}

TEST_F(Browser, F2FiltersTheTextColumnOfTheActiveIndexWithTheTextAsData) {
  OnModal([](TTestBrowser& d) {
    // On the primary index there is no text column: F2 does nothing.
    QTest::keyClick(d.Grid(), Qt::Key_F2);
    EXPECT_EQ(d.FilterJiv(), "");
    // Sorting by the name column (a click on its header) makes it the filter's column.
    QHeaderView* h = d.Grid()->header();
    const int x = h->sectionViewportPosition(1) + h->sectionSize(1) / 2;
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
    EXPECT_EQ(d.Grid()->DataSource()->GetActiveIndex(), "Name");
    // The rows follow the name index as the table orders it.
    std::vector<std::string> names;
    Ref<IjivDataSource> dup = d.Grid()->DataSource()->Duplicate();
    dup->SetActiveIndex("Name");
    TJivFile::ReadRecords(pmNone, "", dup, "", false, rdForward,
                          [&](void* b) { names.push_back(dup->GetValue(b, "Name").AsString()); });
    dup->Close();
    ASSERT_EQ(names.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(CellText(d, i, 1), names[i]);
    EXPECT_NE(names[0], "lípa");

    TTestBrowser::Answer = "o'b";
    QTest::keyClick(d.Grid(), Qt::Key_F2);
    EXPECT_EQ(d.FilterJiv(), "\"Name\" like '%o''b%' ignore case");
    EXPECT_TRUE(d.FilterResult());
    EXPECT_EQ(Rows(d), 1);
    EXPECT_EQ(CellText(d, 0, 1), "O'Brienův javor");
    EXPECT_EQ(d.StatusText(3), " Filtr:  (Jméno obsahuje o'b)  ");
    EXPECT_EQ(d.StatusText(0), " Počet záznamů: 1");

    // A text that the filter cannot take is refused: red status and no records, never all.
    TTestBrowser::Answer = "50%";
    QTest::keyClick(d.Grid(), Qt::Key_F2);
    EXPECT_FALSE(d.FilterResult());
    EXPECT_EQ(Rows(d), 0);
    EXPECT_EQ(d.StatusText(3), " Chyba ve fitru:  (Jméno obsahuje 50%)  ");

    // An empty text removes the filter.
    TTestBrowser::Answer = "";
    QTest::keyClick(d.Grid(), Qt::Key_F2);
    EXPECT_EQ(d.FilterJiv(), "");
    EXPECT_EQ(Rows(d), 6);
    EXPECT_EQ(d.StatusText(3), "");
  });
  TBrowserDlg::Execute<TTestBrowser>(Table, TreeWizards(), "Stromy", "", "Stromy");
  // The browser's filter goes with it.
  EXPECT_FALSE(Table->GetFiltered());
}

TEST_F(Browser, SettingsFollowTheBrowserAndItsConfiguration) {
  OnModal([](TTestBrowser& d) {
    d.Grid()->ChangeIndex("Name");
    d.ApplyFilter("vysoké", "\"Height\" >= 8", "Výška od 8");
    EXPECT_EQ(Rows(d), 3);
  });
  TBrowserDlg::Execute<TTestBrowser>(Table, TreeWizards(), "Stromy", "A", "Stromy");
  EXPECT_EQ(Cfg->ReadString("Browser\\Stromy-A", "ActiveIndex", ""), "Name");
  EXPECT_EQ(Cfg->ReadString("Browser\\Stromy-A\\Filter", "Jiv", ""), "\"Height\" >= 8");

  // The next run opens as the last ended; another configuration has its own settings.
  OnModal([](TTestBrowser& d) {
    EXPECT_EQ(d.Grid()->DataSource()->GetActiveIndex(), "Name");
    EXPECT_EQ(Rows(d), 3);
    EXPECT_EQ(d.StatusText(3), " Filtr: vysoké (Výška od 8)  ");
  });
  TBrowserDlg::Execute<TTestBrowser>(Table, TreeWizards(), "Stromy", "A", "Stromy");
  OnModal([](TTestBrowser& d) { EXPECT_EQ(Rows(d), 6); });
  TBrowserDlg::Execute<TTestBrowser>(Table, TreeWizards(), "Stromy", "B", "Stromy");

  // A stored index the data source no longer has, and a stored filter that cannot be read.
  Cfg->WriteString("Browser\\Stromy-A", "ActiveIndex", "Zmizelý");
  Cfg->WriteString("Browser\\Stromy-A\\Filter", "Jiv", "\"Height\" >= CurrentDay(3");
  OnModal([](TTestBrowser& d) {
    EXPECT_EQ(d.Grid()->DataSource()->GetActiveIndex(), "Id");
    EXPECT_FALSE(d.FilterResult());
    EXPECT_EQ(Rows(d), 0);
    EXPECT_EQ(d.StatusText(3).rfind(" Chyba ve fitru: vysoké", 0), 0u);
  });
  TBrowserDlg::Execute<TTestBrowser>(Table, TreeWizards(), "Stromy", "A", "Stromy");
}

TEST_F(Browser, ExportWritesOnlyTheKindTheUserMayWrite) {
  const std::string csv = Folder + "/stromy.csv", dbf = Folder + "/stromy.dbf";
  SysAdmin->RightsMgr->AllowAll = false;
  SysAdmin->RightsMgr->Granted["Brw\\Export\\dBase"] = true;
  OnModal([&](TTestBrowser& d) {
    QTest::keyClick(d.Grid(), Qt::Key_Down);
    d.UpdateActions();
    EXPECT_TRUE(d.ExportAction()->isEnabled());
    // The dialog offered dBase only; a typed ".csv" name is still refused by its own right.
    TTestBrowser::ExportFile = csv;
    d.ExportAction()->trigger();
    EXPECT_EQ(TTestBrowser::OfferedFilter, "dBase (*.dbf)|*.dbf|Všechny soubory (*.*)|*.*");
    EXPECT_FALSE(std::filesystem::exists(csv));
  });
  TBrowserDlg::Execute<TTestBrowser>(Table, TreeWizards(), "Stromy", "", "Stromy");

  SysAdmin->RightsMgr->Granted["Brw\\Export\\Csv"] = true;
  OnModal([&](TTestBrowser& d) {
    TTestBrowser::ExportFile = csv;
    d.ExportAction()->trigger();
    TTestBrowser::ExportFile = Folder + "/stromy.txt";
    const int warnings = LogCounter(mtWrn);
    d.ExportAction()->trigger();
    EXPECT_GT(LogCounter(mtWrn), warnings);
  });
  TBrowserDlg::Execute<TTestBrowser>(Table, TreeWizards(), "Stromy", "", "Stromy");
  ASSERT_TRUE(std::filesystem::exists(csv));
  std::ifstream in(csv, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Jm\xe9no"), std::string::npos);  // the header in the ANSI code page
  EXPECT_NE(text.find("O'Brien"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(Folder + "/stromy.txt"));

  // Without any export right the command is not offered.
  SysAdmin->RightsMgr->Granted.clear();
  OnModal([](TTestBrowser& d) { EXPECT_FALSE(d.ExportAction()->isVisible()); });
  TBrowserDlg::Execute<TTestBrowser>(Table, TreeWizards(), "Stromy", "", "Stromy");
}

// A name typed without an extension in the export's save dialog takes the chosen filter's, so
// that it is written, not refused as an unknown kind; a name with its own extension keeps it.
TEST(BrowserExportName, ANameWithoutExtensionTakesTheChosenFiltersOne) {
  struct {
    const char* File;
    const char* Pattern;
    const char* Result;
  } cases[] = {
      {"/tmp/seznam", "*.csv", "/tmp/seznam.csv"},
      {"/tmp/seznam", "*.dbf", "/tmp/seznam.dbf"},
      {"/tmp/seznam", "*.*", "/tmp/seznam.csv"},
      {"/tmp/seznam", "", "/tmp/seznam.csv"},
      {"/tmp/seznam.csv", "*.dbf", "/tmp/seznam.csv"},
      {"/tmp/seznam.txt", "*.csv", "/tmp/seznam.txt"},
      {"/tmp/verze.2/seznam", "*.dbf", "/tmp/verze.2/seznam.dbf"},
      {"/tmp/.skryty", "*.csv", "/tmp/.skryty"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TBrowserDlg::WithFilterExtension(c.File, c.Pattern, ".csv"), c.Result) << c.File << " " << c.Pattern;
}

TEST_F(Browser, TheRecordCounterCountsOnItsOwnConnection) {
  // dBase files are opened by a second manager of the process itself: the counters' own
  // connection over a dBase table (the engine's tables: BrowserInProcess below).
  RegisterJivDBF();
  const std::string folder = Folder + "/dbf";
  std::filesystem::create_directories(folder);
  TjivSessionConfig dcfg;
  dcfg.Name = "dbf";
  dcfg.DBType = stDBF;
  ASSERT_TRUE(Mgr->SessionAdd(dcfg));
  Ref<IjivSession> dbf = Mgr->SessionOpen("dbf");
  ASSERT_TRUE(dbf && dbf->DatabaseCreate("DBF", {TVariant(folder)}));
  Ref<IjivTable> trees = Mgr->TableOpen("dbf", "DBF", "Trees", "", TreeFields(), {}, EmptyJivTableInfo,
                                        {ooCanCreate}, nullptr, nullptr);
  ASSERT_TRUE(trees) << Mgr->LastErrorStr();
  for (int i = 0; i < 6; ++i) {
    vizertest::TRec r(trees);
    r.Set("Id", i + 1);
    r.Set("Name", std::string("strom"));
    r.Set("Height", 5 + i);
    ASSERT_TRUE(trees->RecordAdd(r.data()));
  }
  std::atomic<int> connections{0};
  SetRecordCounterConnect([folder, &connections]() -> Ref<IjivManager> {
    ++connections;
    Ref<TjivManager> m = MakeRef<TjivManager>();
    TjivSessionConfig cfg;
    cfg.Name = "counter";
    cfg.DBType = stDBF;
    if (!m->SessionAdd(cfg)) return nullptr;
    Ref<IjivSession> s = m->SessionOpen("counter");
    if (!s || !s->DatabaseCreate("DBF", {TVariant(folder)})) return nullptr;
    m->SetDefaultSession("counter");
    return m;
  });
  TWizardFields w = TreeWizards();
  for (TWizardField& f : w) f.LinkIndex.clear();
  OnModal([](TTestBrowser& d) {
    auto waitFor = [&](const std::string& Want) {
      // The counter runs on a thread of its own: a minute bounds a hang, not a loaded machine.
      QElapsedTimer t;
      t.start();
      while (d.StatusText(0) != Want && t.elapsed() < 60000) {
        QTest::qWait(20);
        d.CounterTimerTimer();
      }
      EXPECT_EQ(d.StatusText(0), Want);
    };
    EXPECT_GT(d.RecordCounterId(), 0);
    waitFor(" Počet záznamů: 6");
    // A new filter withdraws the old counter and starts another.
    const int first = d.RecordCounterId();
    d.ApplyFilter("", "Height >= 8", "Výška od 8");
    EXPECT_TRUE(d.FilterResult()) << d.StatusText(3);
    EXPECT_NE(d.RecordCounterId(), first);
    std::string total = "x", filtered = "x";
    RecordCounterResult(first, total, filtered);
    EXPECT_EQ(total + filtered, "");  // withdrawn: nothing more is known of it
    waitFor(" Počet záznamů: 3 / 6");
  });
  TBrowserDlg::Execute<TTestBrowser>(trees, w, "Stromy", "", "Stromy");
  RecordCounterJoinAll();
  EXPECT_GE(connections.load(), 2);
  SetRecordCounterConnect(nullptr);
  trees->Close();
}

// The browser over an engine table of the in-process server: the counter's own connection is a
// second session to the same server (as the program's counters connect), so it counts what the
// browser's table holds.
class BrowserInProcess : public Browser {
protected:
  BrowserInProcess() {
    Route = vizertest::kVizerRoutes[1];
    InMemoryFolder = false;
  }
};

TEST_F(BrowserInProcess, TheRecordCounterCountsTheEngineTableOnItsOwnSession) {
  ASSERT_EQ(Route.Conn, ctLocalCOM);
  const std::string host = Server.Local.Host();
  std::atomic<int> connections{0};
  SetRecordCounterConnect([host, &connections]() -> Ref<IjivManager> {
    Ref<TjivManager> m = MakeRef<TjivManager>();
    TjivSessionConfig cfg;
    cfg.Name = "counter";
    cfg.DBType = stVizer4;
    cfg.ConnType = ctLocalCOM;
    cfg.Host = host;
    if (!m->SessionAdd(cfg)) return nullptr;
    Ref<IjivSession> s = m->SessionOpen("counter");
    if (!s || !s->DatabaseExists("DATA")) return nullptr;
    ++connections;
    m->SetDefaultSession("counter");
    return m;
  });
  TWizardFields w = TreeWizards();
  for (TWizardField& f : w) f.LinkIndex.clear();
  OnModal([](TTestBrowser& d) {
    auto waitFor = [&](const std::string& Want) {
      // The counter runs on a thread of its own: a minute bounds a hang, not a loaded machine.
      QElapsedTimer t;
      t.start();
      while (d.StatusText(0) != Want && t.elapsed() < 60000) {
        QTest::qWait(20);
        d.CounterTimerTimer();
      }
      EXPECT_EQ(d.StatusText(0), Want);
    };
    EXPECT_GT(d.RecordCounterId(), 0);
    waitFor(" Počet záznamů: 6");
    d.ApplyFilter("", "Height >= 8", "Výška od 8");
    EXPECT_TRUE(d.FilterResult()) << d.StatusText(3);
    waitFor(" Počet záznamů: 3 / 6");
  });
  TBrowserDlg::Execute<TTestBrowser>(Table, w, "Stromy", "", "Stromy");
  RecordCounterJoinAll();
  EXPECT_GE(connections.load(), 2);
  SetRecordCounterConnect(nullptr);
}

TEST_F(Browser, StoredFiltersAndAnalysesOfTheGroupRunFromTheMenus) {
  Ref<TTemplate> store = MakeRef<TTemplate>();
  store->Activate();
  Registry->SetTemplate(store);
  // The setting as the filter wizard stores it: the text of its XML document.
  Ref<IXmlDocument> filter = MakeRef<TXmlDocument>("Filter");
  filter->DocumentElement()->WriteStr("Jiv", "\"Height\" >= 8");
  filter->DocumentElement()->WriteStr("Description", "Výška od 8");
  ASSERT_TRUE(store->Write(tmFilter, "Stromy", tacCommon, "vysoké", filter->Text(), false));
  ASSERT_TRUE(store->Write(tmAnalyse, "Stromy", tacPrivate, "podle výšky",
                           "<?xml version=\"1.0\"?><Analyse><Agregate><Height Interval=\"2\" Sort=\"1\"/></Agregate>"
                           "<Sum/></Analyse>",
                           false));
  ASSERT_TRUE(store->Write(tmFilter, "Keře", tacCommon, "cizí", "<Filter/>", false));
  TTestBrowser::LastReport.clear();
  OnModal([](TTestBrowser& d) {
    emit d.FilterMenu()->aboutToShow();
    QAction* mine = nullptr;
    for (QAction* a : d.FilterMenu()->actions()) {
      EXPECT_NE(a->text().toStdString(), "cizí");  // another group's filter is not offered
      if (a->text().toStdString() == "vysoké") mine = a;
    }
    ASSERT_TRUE(mine);
    mine->trigger();
    EXPECT_EQ(Rows(d), 3);
    EXPECT_EQ(d.StatusText(3), " Filtr: vysoké (Výška od 8)  ");
    emit d.ListMenu()->aboutToShow();
    // The wizard's command and its separator, then the common analyses (none), a separator, the
    // private analysis and a separator.
    ASSERT_EQ(d.ListMenu()->actions().size(), 5);
    EXPECT_EQ(d.ListMenu()->actions()[0]->text().toStdString(), "Analýza položek ...");
    QAction* analysis = d.ListMenu()->findChild<QAction*>("AnalayseTemplatePrivate0");
    ASSERT_TRUE(analysis);
    analysis->trigger();
  });
  TBrowserDlg::Execute<TTestBrowser>(Table, TreeWizards(), "Stromy", "", "Stromy");
  const std::string& html = TTestBrowser::LastReport;
  EXPECT_NE(html.find("<h1>Stromy - podle výšky</h1>"), std::string::npos) << html;
  EXPECT_NE(html.find("<h2>Filtr: vysoké</h2>"), std::string::npos);
  // The filtered records (heights 8, 9, 10) in classes of two.
  EXPECT_NE(html.find("8&nbsp;-&nbsp;10"), std::string::npos) << html;
  EXPECT_NE(html.find("10&nbsp;-&nbsp;12"), std::string::npos);
  EXPECT_NE(html.find("<th valign=\"top\" align=\"right\">3</th>"), std::string::npos);
  Registry->SetTemplate(nullptr);
  store->Deactivate();
}

// A plain browser only passes values on: while it shows, the list's source asks the handler
// before it for the fields that handler answers, and for none without one; afterwards the
// source's own list is back. A browser class of its own is asked for every field.
TEST_F(Browser, APassingBrowserKeepsTheFieldsItsHandlerIsAskedFor) {
  std::vector<int> asked;
  Table->SetStoredProc([&](const void*, int Field, TjivValue& V, const std::string&) {
    asked.push_back(Field);
    if (Field == 2) V = TjivValue(std::string("výška ") + V.AsString());
  });
  const auto count = static_cast<std::size_t>(Table->GetFieldCount());
  std::vector<bool> heights(count, false);
  heights[2] = true;
  Table->SetStoredProcAsked(heights);
  {
    TBrowserDlg dlg;
    asked.clear();
    dlg.Show(Table, TreeWizards(), "Stromy", "", "Stromy");
    QApplication::processEvents();
    EXPECT_EQ(Table->StoredProcAsked(), heights);
    EXPECT_EQ(CellText(dlg, 0, 2), "výška 5");
    EXPECT_EQ(CellText(dlg, 0, 1), "lípa");
    for (const int f : asked) EXPECT_EQ(f, 2);
    EXPECT_FALSE(asked.empty());
  }
  EXPECT_EQ(Table->StoredProcAsked(), heights);
  {
    TTestBrowser dlg;
    dlg.Show(Table, TreeWizards(), "Stromy", "", "Stromy");
    EXPECT_TRUE(Table->StoredProcAsked().empty());
  }
  EXPECT_EQ(Table->StoredProcAsked(), heights);
  Table->SetStoredProc(nullptr);
  {
    TBrowserDlg dlg;
    dlg.Show(Table, TreeWizards(), "Stromy", "", "Stromy");
    QApplication::processEvents();
    EXPECT_EQ(Table->StoredProcAsked(), std::vector<bool>(count, false));
    EXPECT_EQ(CellText(dlg, 0, 2), "5");
  }
  EXPECT_FALSE(Table->GetStoredProc());
  EXPECT_TRUE(Table->StoredProcAsked().empty());
}

TEST_F(Browser, UncodedColumnsShowTheStoredValue) {
  Table->SetStoredProc([](const void*, int Field, TjivValue& V, const std::string&) {
    if (Field == 2) V = TjivValue(std::string("výška ") + V.AsString());
  });
  OnModal([](TTestBrowser& d) {
    EXPECT_EQ(CellText(d, 0, 2), "výška 5");
    d.Uncoded()[2] = true;
    d.Grid()->RereadRecords();
    EXPECT_EQ(CellText(d, 0, 2), "5");
  });
  TBrowserDlg::Execute<TTestBrowser>(Table, TreeWizards(), "Stromy", "", "Stromy");
  EXPECT_TRUE(Table->GetStoredProc());  // its own hook is back
}

}  // namespace
}  // namespace korvi

namespace korvi {
namespace {

// A modeless browser shown again with its stored order over a list with records: the order is
// applied to the records read anew, and the list shows them.
TEST_F(Browser, AModelessBrowserShownAgainAppliesItsStoredOrder) {
  Cfg->WriteString("Browser\\Stromy-M", "ActiveIndex", "Name");
  TTestBrowser dlg;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    dlg.Show(Table, TreeWizards(), "Stromy", "M", "Stromy");
    QApplication::processEvents();
    EXPECT_EQ(dlg.Grid()->DataSource()->GetActiveIndex(), "Name");
    ASSERT_EQ(Rows(dlg), 6);
    EXPECT_EQ(CellText(dlg, 0, 1), "bříza");
    dlg.Grid()->ChangeIndex(round % 2 ? "Name" : "Id");
    // The user's widening of a column is stored with the list's setup.
    dlg.Grid()->header()->resizeSection(1, 120 + 10 * round);
    QApplication::processEvents();
    dlg.Hide();
    QApplication::processEvents();
    Cfg->WriteString("Browser\\Stromy-M", "ActiveIndex", "Name");
  }
}

// A list longer than its window, scrolled, widened and sorted, opens again on the stored order
// from its first record.
TEST_F(Browser, ALongListOpensAgainOnItsStoredOrder) {
  for (int i = 0; i < 300; ++i) {
    vizertest::TRec r(Table);
    r.Set("Id", 1000 + i);
    r.Set("Name", "strom " + std::to_string(1000 - i));
    r.Set("Height", i % 40);
    ASSERT_TRUE(Table->RecordAdd(r.data()));
  }
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    OnModal([round](TTestBrowser& d) {
      if (round > 0) {
        const bool byName = (round - 1) % 2 == 0;
        EXPECT_EQ(d.Grid()->DataSource()->GetActiveIndex(), byName ? "Name" : "Id");
        EXPECT_EQ(CellText(d, 0, byName ? 1 : 0), byName ? "bříza" : "10");
      }
      EXPECT_GT(Rows(d), 10);
      for (int k = 0; k < 40; ++k) QTest::keyClick(d.Grid(), Qt::Key_Down);
      d.Grid()->header()->resizeSection(2, 90 + round);
      d.Grid()->ChangeIndex(round % 2 ? "Id" : "Name");
      for (int k = 0; k < 20; ++k) QTest::keyClick(d.Grid(), Qt::Key_PageDown);
      QApplication::processEvents();
    });
    TBrowserDlg::Execute<TTestBrowser>(Table, TreeWizards(), "Stromy", "L", "Stromy");
  }
}

}  // namespace
}  // namespace korvi
