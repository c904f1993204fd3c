// The export and import wizards as the user meets them (offscreen): real key events page through
// them, the pages show what the controller holds, the run gets what the pages took, the settings
// lie in the wizard's section of the session's store, and a picture of the destination page
// shows its Czech texts whole.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <fstream>

#include "dbaccess/T_JIV.h"
#include "exchange/Ed_Export.h"
#include "exchange/Ed_Import.h"
#include "exchange/tests/ExchangeTestKit.h"
#include "ui/tests/UiTestUtils.h"

namespace korvi {
namespace {

using exchangetest::ExchangeFixture;
using exchangetest::TLayerScript;
using exchangetest::TRecordingExport;
using exchangetest::TRecordingImport;
using exchangetest::TSourceSelection;

// The save dialog answers what the test put in Chosen (empty: cancelled).
class TTestExportWizard : public TfrmExport {
public:
  TTestExportWizard(QWidget* Owner, Ref<IExportController> C, TExchangeLayer L)
      : TfrmExport(Owner, std::move(C), std::move(L)) {}
  std::string Chosen;
  std::vector<std::string> AskedWith;

protected:
  std::string AskDestFileName(const std::string& Typed) override {
    AskedWith.push_back(Typed);
    return Chosen;
  }
};

// A wizard whose controller cannot open its source.
class TMissingSourceWizard : public TfrmExport {
public:
  TMissingSourceWizard(QWidget* Owner, const std::string& Db, const std::string& Table)
      : TfrmExport(Owner, MakeRef<TRecordingExport>(Db, Table, "")) {}
};

TLayerScript* ImportLayer = nullptr;

// The open and table dialogs answer what the test put in the wizard's fields.
class TTestImportWizard : public TfrmImport {
public:
  TTestImportWizard(QWidget* Owner, TLayerType Kind)
      : TfrmImport(Owner, MakeRef<TRecordingImport>(Kind), ImportLayer->Layer()) {}
  TRecordingImport& Import() { return dynamic_cast<TRecordingImport&>(*Controller()); }
  std::string ChosenSource, ChosenTable;
  int TableAsked = 0;
  std::string TableAskedIn;

protected:
  std::string AskSourceFileName(const std::string&) override { return ChosenSource; }
  bool AskDestTable(std::string& Database, std::string& Table, std::string& Password) override {
    ++TableAsked;
    TableAskedIn = Database + "|" + Table;
    if (ChosenTable.empty()) return false;
    Table = ChosenTable;
    Password.clear();
    return true;
  }
};

// Every text control of the page and the wizard's buttons at least as large as its text needs,
// and inside the wizard.
std::vector<std::string> CutTexts(QWidget* Wizard, QWidget* Page) {
  std::vector<std::string> cut;
  std::vector<QWidget*> ws;
  for (QWidget* w : Page->findChildren<QWidget*>())
    if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)) ws.push_back(w);
  for (QPushButton* b : Wizard->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) ws.push_back(b);
  for (QWidget* w : ws) {
    if (!w->isVisible()) continue;
    const QRect r(w->mapTo(Wizard, QPoint(0, 0)), w->size());
    if (w->width() < w->sizeHint().width() || w->height() < w->sizeHint().height() ||
        !Wizard->rect().contains(r))
      cut.push_back(w->objectName().toStdString());
  }
  return cut;
}

// Pixels of text (dark, or the grey of a disabled control) inside the widget's place in the
// picture, whose background is light.
int DarkPixels(const QImage& Picture, QWidget* Wizard, QWidget* W) {
  const QRect r(W->mapTo(Wizard, QPoint(0, 0)), W->size());
  const qreal ratio = Picture.devicePixelRatio();
  int n = 0;
  for (int y = int(r.top() * ratio); y < int(r.bottom() * ratio); ++y)
    for (int x = int(r.left() * ratio); x < int(r.right() * ratio); ++x)
      if (QColor(Picture.pixel(x, y)).lightness() < 190) ++n;
  return n;
}

class ExportWizard : public ExchangeFixture {
protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    MakeSource(5);
    C = MakeRef<TRecordingExport>("DATA", "Zdroj", "");
    Script.ActiveDb = "DATA";
    Script.ActiveTable = "Zdroj";
    Script.Selection = MakeRef<TSourceSelection>(C->SourceFile(), std::vector<std::int32_t>{2, 4});
    C->SetLayer(Script.Layer());
    Dest = (std::filesystem::path(Scratch) / "vystup.dgn").string();
  }
  bool Run() {
    return TfrmProcessing::ExecuteWizard([&] { return new TTestExportWizard(nullptr, C, Script.Layer()); },
                                         "TTestExportWizard");
  }
  Ref<TRecordingExport> C;
  TLayerScript Script;
  std::string Dest;
};

TEST_F(ExportWizard, KeysPageThroughTheWizardAndTheRunGetsWhatThePagesTook) {
  bool seen = false;
  std::vector<std::string> cut, cutSource;
  int headingInk = 0, checkInk = 0, countInk = 0;
  test::WhenDialog<TfrmExport>([&](TfrmExport* w) {
    seen = true;
    // The source page: the active file's selection proposed, nothing to go back to.
    EXPECT_EQ(w->pgcProcessingOptions->currentWidget(), w->crPage1);
    EXPECT_EQ(w->rbtSelectedObjects->text().toStdString(), "Vybrané objekty (2)");
    EXPECT_EQ(w->rbtAllObjects->text().toStdString(), "Všechny objekty (5)");
    EXPECT_TRUE(w->rbtSelectedObjects->isChecked());
    EXPECT_FALSE(w->sbtPrev->isEnabled());
    EXPECT_TRUE(w->sbtNext->isEnabled());
    EXPECT_EQ(w->sbtNext->text().toStdString(), "Další");
    QApplication::processEvents();
    const QImage source = w->grab().toImage();
    source.save(QString::fromStdString(test::BesideTestProgram("export_wizard_source.png")));
    cutSource = CutTexts(w, w->crPage1);
    countInk = DarkPixels(source, w, w->rbtAllObjects);
    // Down moves to "Všechny objekty", Enter presses "Další".
    // Arrow keys move between the radio buttons of the focused one's window: it must be active.
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    w->rbtSelectedObjects->setFocus();
    QTest::keyClick(w->rbtSelectedObjects, Qt::Key_Down);
    EXPECT_TRUE(w->rbtAllObjects->isChecked());
    QTest::keyClick(test::KeyTarget(w), Qt::Key_Return);
    // The destination page.
    EXPECT_EQ(w->pgcProcessingOptions->currentWidget(), w->crPage2);
    EXPECT_EQ(w->sbtNext->text().toStdString(), "Dokončit");
    EXPECT_TRUE(w->sbtPrev->isEnabled());
    EXPECT_FALSE(w->chbClearDestFile->isEnabled()) << "no destination file yet";
    w->cbeDestFileName->setFocus();
    QTest::keyClicks(w->cbeDestFileName, QString::fromStdString(Dest));
    QApplication::processEvents();
    const QImage picture = w->grab().toImage();
    picture.save(QString::fromStdString(test::BesideTestProgram("export_wizard_destination.png")));
    cut = CutTexts(w, w->crPage2);
    headingInk = DarkPixels(picture, w, w->sttDestFile);
    checkInk = DarkPixels(picture, w, w->chbClearDestFile);
    // "Dokončit": the run goes on quietly (no progress window, no final box over the test).
    SetSilentMode(true);
    QTest::keyClick(w->cbeDestFileName, Qt::Key_Return);
  });
  EXPECT_TRUE(Run());
  SetSilentMode(false);
  EXPECT_TRUE(seen);
  EXPECT_TRUE(cutSource.empty()) << "cut: " << (cutSource.empty() ? "" : cutSource.front());
  EXPECT_TRUE(cut.empty()) << "cut: " << (cut.empty() ? "" : cut.front());
  EXPECT_GT(countInk, 20) << "the caption with its count is painted";
  EXPECT_GT(headingInk, 20) << "the heading is painted";
  EXPECT_GT(checkInk, 20) << "the check box's text is painted";
  EXPECT_FALSE(C->SelectFileUse());
  EXPECT_EQ(C->DestFileName(), Dest);
  EXPECT_EQ(C->Offered, (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(C->ResultText(), "Export úspěšně dokončen.");
  // Stored when the wizard closed, in its section of the session's store.
  const auto items = Cfg->Items();
  ASSERT_TRUE(items.count("Forms\\TTestExportWizard\\Controller|DestFileName")) << items.size();
  EXPECT_EQ(items.at("Forms\\TTestExportWizard\\Controller|DestFileName"), Dest);
}

TEST_F(ExportWizard, TheStoredDestinationComesBackAndABadFolderKeepsThePage) {
  Cfg->WriteString("Forms\\TTestExportWizard\\Controller", "DestFileName", "/nikde/nic.dgn");
  Cfg->WriteBool("Forms\\TTestExportWizard\\Controller", "ClearDestFile", false);
  std::string shown;
  bool stayed = false, backWorks = false;
  test::WhenDialog<TfrmExport>([&](TfrmExport* w) {
    QTest::keyClick(test::KeyTarget(w), Qt::Key_Return);
    shown = w->cbeDestFileName->text().toStdString();

    SetSilentMode(true);  // the warnings go to the log
    QTest::keyClick(w->sbtNext, Qt::Key_Space);
    stayed = w->pgcProcessingOptions->currentWidget() == w->crPage2;
    // The page's values are taken whichever way the user leaves it: back is refused as well.
    QTest::keyClick(w->sbtPrev, Qt::Key_Space);
    stayed = stayed && w->pgcProcessingOptions->currentWidget() == w->crPage2;
    w->cbeDestFileName->setText(QString::fromStdString(Dest));
    QTest::keyClick(w->sbtPrev, Qt::Key_Space);
    backWorks = w->pgcProcessingOptions->currentWidget() == w->crPage1;
    SetSilentMode(false);
    QTest::keyClick(w, Qt::Key_Escape);  // closes the wizard as "Návrat" does
  });
  EXPECT_FALSE(Run());
  EXPECT_EQ(shown, "/nikde/nic.dgn");
  EXPECT_TRUE(stayed) << "the folder does not exist";
  EXPECT_TRUE(backWorks) << "a name in an existing folder lets the user go back";
  EXPECT_TRUE(C->Offered.empty()) << "nothing runs after Návrat";
  EXPECT_EQ(C->Finishes, 0);
}

TEST_F(ExportWizard, AnEmptySourceWithoutASelectionCannotGoOn) {
  MakeSource(0, "Prazdny");
  C = MakeRef<TRecordingExport>("DATA", "Prazdny", "");
  C->SetLayer(Script.Layer());  // the active file is "Zdroj": its selection is not this source's
  bool nextEnabled = true, selectedEnabled = true, stayed = false;
  test::WhenDialog<TfrmExport>([&](TfrmExport* w) {
    nextEnabled = w->sbtNext->isEnabled();
    selectedEnabled = w->rbtSelectedObjects->isEnabled();
    QTest::keyClick(test::KeyTarget(w), Qt::Key_Return);
    stayed = w->pgcProcessingOptions->currentWidget() == w->crPage1;
    QTest::keyClick(w, Qt::Key_Escape);
  });
  EXPECT_FALSE(Run());
  EXPECT_FALSE(nextEnabled) << "nothing to export";
  EXPECT_FALSE(selectedEnabled);
  EXPECT_TRUE(stayed);
  EXPECT_TRUE(C->Offered.empty());
}

TEST_F(ExportWizard, TheSaveDialogsChoiceReplacesTheTypedNameAndACancelKeepsIt) {
  const std::string existing = (std::filesystem::path(Scratch) / "stary.dgn").string();
  std::ofstream(existing) << "x";
  std::vector<std::string> asked;
  std::string afterChoice, afterCancel;
  bool clearAfterChoice = false;
  test::WhenDialog<TfrmExport>([&](TfrmExport* f) {
    auto* w = static_cast<TTestExportWizard*>(f);
    QTest::keyClick(test::KeyTarget(w), Qt::Key_Return);
    w->cbeDestFileName->setText("/nekde/napsany.dgn");
    w->Chosen = existing;
    QTest::keyClick(w->cbeDestFileNameButton, Qt::Key_Space);
    afterChoice = w->cbeDestFileName->text().toStdString();
    clearAfterChoice = w->chbClearDestFile->isEnabled();
    w->Chosen.clear();
    QTest::keyClick(w->cbeDestFileNameButton, Qt::Key_Space);
    afterCancel = w->cbeDestFileName->text().toStdString();
    asked = w->AskedWith;
    QTest::keyClick(w, Qt::Key_Escape);
  });
  EXPECT_FALSE(Run());
  EXPECT_EQ(asked, (std::vector<std::string>{"/nekde/napsany.dgn", existing})) << "the dialog starts on the typed name";
  EXPECT_EQ(afterChoice, existing);
  EXPECT_TRUE(clearAfterChoice) << "the chosen file exists: it may be emptied";
  EXPECT_EQ(afterCancel, existing);
}

TEST_F(ExportWizard, ASourceThatDoesNotOpenShowsNoPage) {
  SetSilentMode(true);
  bool shown = false;
  QTimer* t = test::WhenDialog<TfrmExport>([&](TfrmExport*) { shown = true; }, 500);
  EXPECT_FALSE(TfrmProcessing::Execute<TMissingSourceWizard>(std::string("DATA"), std::string("Nikde")));
  QTest::qWait(600);
  EXPECT_FALSE(shown);
  (void)t;
}

class ImportWizard : public ExchangeFixture {
protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    ImportLayer = &Script;
  }
  void TearDown() override {
    ImportLayer = nullptr;
    ExchangeFixture::TearDown();
  }
  TLayerScript Script;
};

TEST_F(ImportWizard, KeysChooseTheSourceAndTheProposedDestinationIsCreatedBeforeTheRun) {
  const std::filesystem::path source = std::filesystem::path(Scratch) / "park.dgn";
  std::ofstream(source) << "x";
  int runs = -1;
  std::string destShown;
  bool clearEnabled = true;
  test::WhenDialog<TfrmImport>([&](TfrmImport* w) {
    w->cbeSourceFileName->setFocus();
    QTest::keyClicks(w->cbeSourceFileName, QString::fromStdString(source.string()));
    QTest::keyClick(w->cbeSourceFileName, Qt::Key_Return);
    destShown = w->cbeDestFileName->text().toStdString();
    clearEnabled = w->chbClearDestFile->isEnabled();
    EXPECT_EQ(w->sbtNext->text().toStdString(), "Dokončit");
    QTest::keyClick(test::KeyTarget(w), Qt::Key_Return);
    runs = dynamic_cast<TTestImportWizard*>(w)->Import().Runs;
  });
  EXPECT_TRUE(TfrmImport::Execute<TTestImportWizard>(ltGrf, "", ""));
  EXPECT_EQ(destShown, JivTableText("DATA", "park.nx3"));
  EXPECT_FALSE(clearEnabled) << "the table does not exist yet";
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(TGrfFile::Exists("DATA", "park")) << "the destination is created when its page is left";
  const auto items = Cfg->Items();
  EXPECT_EQ(items.at("Forms\\TTestImportWizard\\UnknownDestFileName\\Controller|SourceFileName"), source.string());
  EXPECT_EQ(items.at("Forms\\TTestImportWizard\\UnknownDestFileName\\Controller|DestTableName"), "park");
}

TEST_F(ImportWizard, AFixedDestinationFinishesOnTheSourcePageAndIsNeverEmptied) {
  MakeSource(1, "Vrstva");
  const std::filesystem::path source = std::filesystem::path(Scratch) / "les.dgn";
  std::ofstream(source) << "x";
  Cfg->WriteBool("Forms\\TTestImportWizard\\KnownDestFileName\\Controller", "ClearDestFile", true);
  bool clear = true;
  int pages = 0;
  test::WhenDialog<TfrmImport>([&](TfrmImport* w) {
    EXPECT_EQ(w->sbtNext->text().toStdString(), "Dokončit") << "the destination page is not part of the run";
    pages = w->PageCount();
    w->cbeSourceFileName->setFocus();
    QTest::keyClicks(w->cbeSourceFileName, QString::fromStdString(source.string()));
    QTest::keyClick(w->cbeSourceFileName, Qt::Key_Return);
    clear = w->Controller()->ClearDestFile();
  });
  EXPECT_TRUE(TfrmImport::Execute<TTestImportWizard>(ltGrf, "DATA", "Vrstva"));
  EXPECT_EQ(pages, 2);
  EXPECT_FALSE(clear);
  EXPECT_TRUE(Cfg->Items().count("Forms\\TTestImportWizard\\KnownDestFileName\\Controller|SourceFileName"));
}

TEST_F(ImportWizard, TheBrowseButtonsFillThePagesAndTheChosenTableStays) {
  MakeSource(3, "Zahrady");
  const std::filesystem::path source = std::filesystem::path(Scratch) / "park.dgn";
  std::ofstream(source) << "x";
  std::string sourceShown, destShown, askedIn;
  bool clearEnabled = false;
  test::WhenDialog<TfrmImport>([&](TfrmImport* f) {
    auto* w = static_cast<TTestImportWizard*>(f);
    w->ChosenSource = source.string();
    QTest::keyClick(w->cbeSourceFileNameButton, Qt::Key_Space);
    sourceShown = w->cbeSourceFileName->text().toStdString();
    w->sbtNext->setFocus();
    QTest::keyClick(w->sbtNext, Qt::Key_Space);
    w->ChosenTable = "Zahrady";
    QTest::keyClick(w->cbeDestFileNameButton, Qt::Key_Space);
    askedIn = w->TableAskedIn;
    destShown = w->cbeDestFileName->text().toStdString();
    clearEnabled = w->chbClearDestFile->isEnabled();
    // Back to the source and on again: the chosen table is no longer proposed from the source.
    QTest::keyClick(w->sbtPrev, Qt::Key_Space);
    QTest::keyClick(w->sbtNext, Qt::Key_Space);
    EXPECT_EQ(w->cbeDestFileName->text().toStdString(), JivTableText("DATA", "Zahrady.nx3"));
    QTest::keyClick(w->sbtNext, Qt::Key_Space);
  });
  EXPECT_TRUE(TfrmImport::Execute<TTestImportWizard>(ltGrf, "", ""));
  EXPECT_EQ(sourceShown, source.string());
  EXPECT_EQ(askedIn, "DATA|park") << "the dialog starts on the proposed table of the application's database";
  EXPECT_EQ(destShown, JivTableText("DATA", "Zahrady.nx3"));
  EXPECT_TRUE(clearEnabled) << "the chosen table exists";
  EXPECT_EQ(Cfg->Items().at("Forms\\TTestImportWizard\\UnknownDestFileName\\Controller|DestTableName"), "Zahrady");
  EXPECT_FALSE(TGrfFile::Exists("DATA", "park")) << "the proposed table was not made";
}

TEST_F(ImportWizard, WithoutADestinationDatabaseTheTableDialogIsNotOpened) {
  Asc->GrfDb = "";
  int asked = -1;
  bool stayed = false;
  test::WhenDialog<TfrmImport>([&](TfrmImport* f) {
    auto* w = static_cast<TTestImportWizard*>(f);
    const std::filesystem::path source = std::filesystem::path(Scratch) / "les.dgn";
    std::ofstream(source) << "x";
    w->cbeSourceFileName->setText(QString::fromStdString(source.string()));
    QTest::keyClick(w->sbtNext, Qt::Key_Space);
    SetSilentMode(true);  // "Neexistuje cílová databáze!" and the page's warning go to the log
    w->ChosenTable = "Zahrady";
    QTest::keyClick(w->cbeDestFileNameButton, Qt::Key_Space);
    asked = w->TableAsked;
    QTest::keyClick(w->sbtNext, Qt::Key_Space);
    stayed = w->pgcProcessingOptions->currentWidget() == w->crPage2;
    SetSilentMode(false);
    QTest::keyClick(w, Qt::Key_Escape);
  });
  EXPECT_FALSE(TfrmImport::Execute<TTestImportWizard>(ltGrf, "", ""));
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(stayed) << "no database: the page keeps the wizard";
}

}  // namespace
}  // namespace korvi
