// The export controller's run over a source graphic file: every object offered inside the
// application's action, the selected ones through a duplicate of the selection, an object that
// fails reported as a line of the progress log while the run goes on, a stop confirmed in the
// stop question ending with "Export přerušen uživatelem.", an object's fatal error and the
// finishing error reported as errors, and the settings stored without the password. With them
// the page values of the export wizard that decide what the controller gets.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "exchange/ExportPages.h"
#include "exchange/tests/ExchangeTestKit.h"
#include "ui/T_MultiProgressDlg.h"
#include "ui/tests/UiTestUtils.h"

// The exchange tests run on the embedded engine only: this program starts no korvi-server.
const char* const korvi::vizertest::kVizerServerProgram = "";

namespace korvi {
namespace {

using exchangetest::ExchangeFixture;
using exchangetest::TLayerScript;
using exchangetest::TRecordingExport;
using exchangetest::TSourceSelection;

class ExportController : public ExchangeFixture {
protected:
  Ref<TRecordingExport> Make(const std::string& Password = "") {
    auto c = MakeRef<TRecordingExport>("DATA", "Zdroj", Password);
    c->SetLayer(Script.Layer());
    return c;
  }
  TLayerScript Script;
};

TEST_F(ExportController, ASourceThatDoesNotOpenIsReportedWithTheDatabaseLayersReason) {
  try {
    TRecordingExport c("DATA", "Nikde", "");
    FAIL() << "a missing source must not give a controller";
  } catch (const EMsg& e) {
    EXPECT_NE(e.Msg().find("<B>Nepodařilo se otevřít grafický soubor ...</B>"), std::string::npos) << e.Msg();
    EXPECT_NE(e.Msg().find("Databáze: <I>DATA</I>"), std::string::npos);
    EXPECT_NE(e.Msg().find("Soubor: <I>Nikde</I>"), std::string::npos);
    EXPECT_NE(e.Msg().find("Popis chyby: <I>"), std::string::npos);
  }
}

TEST_F(ExportController, EveryObjectOfTheSourceIsOfferedInsideTheActionOfTheExport) {
  MakeSource(5);
  SetSilentMode(true);
  auto c = Make();
  EXPECT_FALSE(c->SelectFileUse());
  EXPECT_TRUE(c->ClearDestFile());
  EXPECT_EQ(c->DestFileName(), "");
  c->PerformProcessing();
  EXPECT_EQ(c->Offered, (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(c->Finishes, 1);
  EXPECT_EQ(c->ResultText(), "Export úspěšně dokončen.");
  EXPECT_FALSE(c->ResultIsError());
  const std::string a = std::to_string(dbaDgnExport);
  EXPECT_EQ(Script.Log, (std::vector<std::string>{"begin " + a, "end " + a}));
}

TEST_F(ExportController, TheSelectedObjectsAreReadFromADuplicateOfTheSelection) {
  MakeSource(5);
  SetSilentMode(true);
  auto c = Make();
  auto selection = MakeRef<TSourceSelection>(c->SourceFile(), std::vector<std::int32_t>{4, 2});
  Script.Selection = selection;
  c->SetSelectFileUse(true);
  c->PerformProcessing();
  EXPECT_EQ(c->Offered, (std::vector<std::int32_t>{4, 2}));
  EXPECT_EQ(selection->Duplicates, 1) << "the map's own selection is not read: it may change meanwhile";
  ASSERT_TRUE(selection->Reads);
  EXPECT_EQ(selection->Reads->Mode, pmProgress);
  EXPECT_EQ(selection->Reads->ReadCaption, "Export");
  EXPECT_EQ(selection->Reads->ReadFilter, "");
  EXPECT_EQ(c->ResultText(), "Export úspěšně dokončen.");
  // Without a selection there is nothing to read: an error, never a success.
  Script.Selection = nullptr;
  c->Offered.clear();
  c->PerformProcessing();
  EXPECT_TRUE(c->Offered.empty());
  EXPECT_EQ(c->ResultText(), "Chyba při čtení zdrojového souboru!");
  EXPECT_TRUE(c->ResultIsError());
}

TEST_F(ExportController, TheFinalMessageSaysWhatEndedTheRun) {
  MakeSource(6);
  SetSilentMode(true);
  struct TCase {
    const char* Name;
    std::int32_t StopAt, FatalAt;
    std::string Finish;
    std::vector<std::int32_t> Offered;
    std::string Text;
    bool Error;
  };
  const std::vector<TCase> cases = {
      {"all", -1, -1, "", {1, 2, 3, 4, 5, 6}, "Export úspěšně dokončen.", false},
      {"the user stops after the third", 3, -1, "", {1, 2, 3}, "Export přerušen uživatelem.", false},
      // An object's error that ends the run is an error, not the user's interruption.
      {"the fourth cannot be written", -1, 4, "", {1, 2, 3, 4}, "Cílový soubor je plný", true},
      {"the finishing fails", -1, -1, "Soubor nelze uzavřít", {1, 2, 3, 4, 5, 6}, "Soubor nelze uzavřít", true},
      {"the finishing fails after a stop", 2, -1, "Soubor nelze uzavřít", {1, 2}, "Soubor nelze uzavřít", true},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    auto c = Make();
    c->FatalAt = k.FatalAt;
    c->FinishText = k.Finish;
    c->OnObject = [&](std::int32_t n) {
      if (n == k.StopAt) ProgressInterrupt();  // what a confirmed stop question does
    };
    Script.Log.clear();
    c->PerformProcessing();
    EXPECT_EQ(c->Offered, k.Offered);
    EXPECT_EQ(c->Finishes, 1);
    EXPECT_EQ(c->ResultText(), k.Text);
    EXPECT_EQ(c->ResultIsError(), k.Error);
    EXPECT_EQ(Script.Log.size(), 2u);
  }
}

TEST_F(ExportController, TheActionEndsAlsoWhenTheRunIsAbortedSilently) {
  MakeSource(3);
  SetSilentMode(true);
  auto c = Make();
  c->OnObject = [](std::int32_t n) {
    if (n == 2) throw EAbort();
  };
  EXPECT_THROW(c->PerformProcessing(), EAbort);
  EXPECT_EQ(c->Offered, (std::vector<std::int32_t>{1, 2})) << "the reading stops at the abort";
  EXPECT_EQ(c->Finishes, 1) << "the destination is wound up";
  EXPECT_EQ(c->ResultText(), "") << "a silent abort shows nothing";
  EXPECT_EQ(Script.Log.size(), 2u);
  EXPECT_EQ(Script.Log.back(), "end " + std::to_string(dbaDgnExport));
}

// On screen (offscreen): the progress shows each failed object as an error line, the run goes on,
// the user presses Esc on the progress and confirms the stop question, and the run ends as
// interrupted; the progress waits with its messages until it is closed.
TEST_F(ExportController, AFailedObjectIsALineOfTheProgressAndAConfirmedStopEndsAsInterrupted) {
  MakeSource(8);
  auto c = Make();
  c->Failing = {2, 3};
  std::string question;
  std::vector<std::string> lines;
  std::string resultBox;
  c->OnObject = [&](std::int32_t n) {
    if (n != 5) return;
    test::WhenDialog<TAniDialog>([&](TAniDialog* a) {
      question = a->windowTitle().toStdString();
      QTest::keyClick(a, Qt::Key_A);  // "Ano"
    });
    ASSERT_TRUE(ProgressDialog());
    QTest::keyClick(ProgressDialog(), Qt::Key_Escape);  // "Přerušit"
    // The run stops after this object; then the progress waits with its messages, then the box.
    test::WhenDialog<TMultiProgressDlg>([&](TMultiProgressDlg* d) {
      for (const auto& m : d->Messages()) lines.push_back(m.second);
      QTest::keyClick(d, Qt::Key_Escape);  // "Zavřít"
    });
    test::WhenDialog<TAniDialog>([&](TAniDialog* a) {
      resultBox = a->windowTitle().toStdString();
      QTest::keyClick(a, Qt::Key_Return);
    });
  };
  c->PerformProcessing();
  EXPECT_NE(question.find("Export"), std::string::npos) << question;
  EXPECT_EQ(c->Offered, (std::vector<std::int32_t>{1, 2, 3, 4, 5})) << "the failed objects did not end the run";
  EXPECT_EQ(c->ResultText(), "Export přerušen uživatelem.");
  EXPECT_FALSE(c->ResultIsError());
  EXPECT_FALSE(resultBox.empty()) << "the final message is shown";
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("<icon=157>"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("Chybí definice bodu 2"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("Chybí definice bodu 3"), std::string::npos) << lines[1];
  EXPECT_EQ(ProgressDepth(), 0);
}

TEST_F(ExportController, TheSettingsAreStoredAndLoadedWithoutThePassword) {
  MakeSource(1, "Zdroj", "tajne-heslo");
  auto c = Make("tajne-heslo");
  c->SetDestFileName("/data/vystup.dgn");
  c->SetClearDestFile(false);
  c->SetSelectFileUse(true);
  c->SaveConfiguration(Cfg, "Forms\\TfrmExportToDGN");
  const auto items = Cfg->Items();
  EXPECT_EQ(items.at("Forms\\TfrmExportToDGN\\Controller|DestFileName"), "/data/vystup.dgn");
  EXPECT_EQ(items.at("Forms\\TfrmExportToDGN\\Controller|ClearDestFile"), "False");
  for (const auto& [key, value] : items) {
    EXPECT_EQ(value.find("tajne-heslo"), std::string::npos) << key;
    EXPECT_EQ(key.find("Password"), std::string::npos) << key;
  }
  auto d = Make("tajne-heslo");
  d->LoadConfiguration(Cfg, "Forms\\TfrmExportToDGN");
  EXPECT_EQ(d->DestFileName(), "/data/vystup.dgn");
  EXPECT_FALSE(d->ClearDestFile());
  EXPECT_FALSE(d->SelectFileUse()) << "what is exported is chosen anew each time";
  // Keys not stored yet leave the values as they are.
  auto e = Make("tajne-heslo");
  e->SetDestFileName("/jinde/a.dgn");
  e->LoadConfiguration(Cfg, "Forms\\Jiny");
  EXPECT_EQ(e->DestFileName(), "/jinde/a.dgn");
  EXPECT_TRUE(e->ClearDestFile());
}

// --- the wizard's page values ---

TEST(ExportCounts, CountsAreGroupedByThreeDigits) {
  const std::vector<std::pair<int, std::string>> cases = {
      {0, "0"}, {7, "7"}, {999, "999"}, {1000, "1 000"}, {12345, "12 345"}, {1234567, "1 234 567"}, {-1000, "-1 000"}};
  for (const auto& [n, text] : cases) EXPECT_EQ(GroupedCount(n), text) << n;
}

class ExportPages : public ExportController {};

TEST_F(ExportPages, TheSourcePageOffersTheSelectionOnlyOfTheActiveFile) {
  MakeSource(3);
  MakeSource(0, "Prazdny");
  struct TCase {
    const char* Name;
    std::string Table;        // the source
    std::string ActiveTable;  // the layer's active file
    int Selected;
    bool SelectedEnabled;
    std::string SelectedCaption, AllCaption;
    bool Next;
  };
  const std::vector<TCase> cases = {
      {"the active file with a selection", "Zdroj", "Zdroj", 2, true, "Vybrané objekty (2)", "Všechny objekty (3)", true},
      {"the active file without a selection", "Zdroj", "Zdroj", 0, false, "Vybrané objekty (0)", "Všechny objekty (3)",
       true},
      // Objects of another file are selected: they are not this source's.
      {"another file is active", "Zdroj", "Jiny", 2, false, "Vybrané objekty ", "Všechny objekty (3)", true},
      {"the table name differs in case", "Zdroj", "zdroj", 2, false, "Vybrané objekty ", "Všechny objekty (3)", true},
      {"an empty source", "Prazdny", "Jiny", 2, false, "Vybrané objekty ", "Všechny objekty (0)", false},
      {"an empty source with a selection", "Prazdny", "Prazdny", 1, true, "Vybrané objekty (1)",
       "Všechny objekty (0)", true},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    auto c = MakeRef<TRecordingExport>("DATA", k.Table, "");
    TLayerScript script;
    script.ActiveDb = "DATA";
    script.ActiveTable = k.ActiveTable;
    std::vector<std::int32_t> numbers;
    for (int i = 1; i <= k.Selected; ++i) numbers.push_back(i);
    script.Selection = MakeRef<TSourceSelection>(c->SourceFile(), numbers);
    TExportPages p(c, script.Layer());
    p.InitControls();
    p.LoadSource();
    EXPECT_EQ(p.Source.SelectedCaption, k.SelectedCaption);
    EXPECT_EQ(p.Source.AllCaption, k.AllCaption);
    EXPECT_EQ(p.Source.SelectedEnabled, k.SelectedEnabled);
    EXPECT_EQ(p.Source.SelectedChecked, k.SelectedEnabled) << "the selection is proposed whenever it is offered";
    EXPECT_EQ(p.NextEnabled(), k.Next);
    p.SaveSource();
    EXPECT_EQ(c->SelectFileUse(), k.SelectedEnabled);
    // The user's choice of all objects is handed on.
    p.Source.SelectedChecked = false;
    p.SaveSource();
    EXPECT_FALSE(c->SelectFileUse());
  }
}

TEST_F(ExportPages, TheDestinationPageTakesANameInAnExistingFolderOnly) {
  MakeSource(1);
  const std::filesystem::path dir = std::filesystem::path(Scratch) / "vystup";
  std::filesystem::create_directories(dir);
  const std::string existing = (dir / "park.dgn").string();
  std::ofstream(existing) << "x";
  struct TCase {
    const char* Name;
    std::string Typed;
    bool Accepted;
    bool ClearEnabled;
  };
  const std::vector<TCase> cases = {
      {"a new file in an existing folder", (dir / "novy.dgn").string(), true, false},
      {"an existing file", existing, true, true},
      {"a folder that does not exist", (dir / "chybi" / "novy.dgn").string(), false, false},
      {"a name without a folder", "novy.dgn", false, false},
      {"a folder alone", dir.string() + "/", false, false},
      {"an existing folder's name", dir.string(), false, false},
      {"nothing", "", false, false},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    auto c = Make();
    c->SetDestFileName("/predtim.dgn");
    c->SetClearDestFile(true);
    TExportPages p(c, Script.Layer());
    p.LoadDest();
    EXPECT_EQ(p.Dest.DestFileName, "/predtim.dgn");
    EXPECT_FALSE(p.Dest.ClearEnabled) << "no such file: nothing to empty";
    EXPECT_TRUE(p.Dest.ClearChecked);
    p.Dest.DestFileName = k.Typed;
    p.DestNameChanged();
    EXPECT_EQ(p.Dest.ClearEnabled, k.ClearEnabled);
    p.Dest.ClearChecked = false;  // the user unticks the box (where it is enabled)
    std::string warning;
    EXPECT_EQ(p.SaveDest(warning), k.Accepted);
    if (k.Accepted) {
      EXPECT_EQ(c->DestFileName(), k.Typed);
      // Only an enabled box is handed on; otherwise the earlier choice stays.
      EXPECT_EQ(c->ClearDestFile(), !k.ClearEnabled);
      EXPECT_EQ(warning, "");
    } else {
      EXPECT_EQ(warning, "Zadejte prosím umístění a název cílového souboru.");
      EXPECT_EQ(c->DestFileName(), "/predtim.dgn");
      EXPECT_TRUE(c->ClearDestFile());
    }
  }
}

}  // namespace
}  // namespace korvi
