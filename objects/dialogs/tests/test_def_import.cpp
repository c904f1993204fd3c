// The import of definitions into a graphic file on the embedded engine: every answer to a taken
// number, the one archive step, the cache refreshed, and the dialog driven by real keys and
// clicks (only the file's definitions of the kind listed, the preview showing the file's
// definition while the cache keeps answering others with the table's own).

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>

#include "objects/dialogs/R_DefsXml.h"
#include "objects/dialogs/T_DefImport.h"
#include "objects/dialogs/tests/DefsTestKit.h"
#include "objects/T_ObjLine.h"
#include "ui/R_Progress.h"
#include "ui/T_MultiProgressDlg.h"

namespace korvi {
namespace {

using namespace defstest;

class DefImport : public DefsFixture {
protected:
  // The table: point definitions 5 "stará 5", 9 "stará 9" and 40 "stará 40".
  Ref<IGrfFile> TableWithThree() {
    Ref<IGrfFile> f = OpenFile();
    for (int n : {5, 9, 40}) EXPECT_TRUE(f->ObjectInsert(MakeDef(134, n, "stará " + std::to_string(n)), false));
    return f;
  }
  // The definitions to import: 5, 1, 9 and 2 (1 and 2 are free).
  static std::vector<Ref<IObjDef>> Incoming() {
    std::vector<Ref<IObjDef>> v;
    for (int n : {5, 1, 9, 2}) v.push_back(MakeDef(134, n, "nová " + std::to_string(n), 2));
    return v;
  }
};

TEST_F(DefImport, EveryAnswerToATakenNumberDoesWhatItSays) {
  using Stored_ = std::vector<std::pair<std::int32_t, std::string>>;
  struct Case {
    const char* What;
    std::vector<TCollisionSolution> Answers;  // in the order asked
    int Asked;
    Stored_ Want;
  } cases[] = {
      {"overwrite, asked again", {csOverwrite, csOverwrite}, 2,
       {{1, "nová 1"}, {2, "nová 2"}, {5, "nová 5"}, {9, "nová 9"}, {40, "stará 40"}}},
      {"skip once, then overwrite", {csSkip, csOverwrite}, 2,
       {{1, "nová 1"}, {2, "nová 2"}, {5, "stará 5"}, {9, "nová 9"}, {40, "stará 40"}}},
      {"skip all, asked once", {csSkipAll}, 1,
       {{1, "nová 1"}, {2, "nová 2"}, {5, "stará 5"}, {9, "stará 9"}, {40, "stará 40"}}},
      {"overwrite all, asked once", {csOverwriteAll}, 1,
       {{1, "nová 1"}, {2, "nová 2"}, {5, "nová 5"}, {9, "nová 9"}, {40, "stará 40"}}},
      {"add: after the highest number", {csInsert, csInsert}, 2,
       {{1, "nová 1"}, {2, "nová 2"}, {5, "stará 5"}, {9, "stará 9"}, {40, "stará 40"}, {41, "nová 5"},
        {42, "nová 9"}}},
      {"add all, asked once", {csInsertAll}, 1,
       {{1, "nová 1"}, {2, "nová 2"}, {5, "stará 5"}, {9, "stará 9"}, {40, "stará 40"}, {41, "nová 5"},
        {42, "nová 9"}}},
      {"abort: nothing after it", {csAbort}, 1, {{5, "stará 5"}, {9, "stará 9"}, {40, "stará 40"}}},
      {"skip, then abort: the free one between stays written", {csSkip, csAbort}, 2,
       {{1, "nová 1"}, {5, "stará 5"}, {9, "stará 9"}, {40, "stará 40"}}},
      {"the question closed without an answer stops too", {csNone}, 1,
       {{5, "stará 5"}, {9, "stará 9"}, {40, "stará 40"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Ref<IGrfFile> f = TableWithThree();
    Archive->Steps.clear();
    std::vector<std::string> texts;
    std::size_t next = 0;
    ImportDefinitions(f, 134, Incoming(), [&](const std::string& Table, const std::string& Text) {
      EXPECT_EQ(Table, "Zelen");
      texts.push_back(Text);
      return next < c.Answers.size() ? c.Answers[next++] : csAbort;
    });
    EXPECT_EQ(static_cast<int>(texts.size()), c.Asked);
    if (!texts.empty()) {
      EXPECT_EQ(texts[0], "Definice č. 5 již existuje!");
    }
    EXPECT_EQ(Stored(f, 134), c.Want);
    EXPECT_EQ(Archive->Steps, std::vector<std::string>{"import definice"}) << "one archive step per import";
    EXPECT_EQ(ProgressDepth(), 0) << "the progress ended";
    f->DeleteObjects();
  }
}

TEST_F(DefImport, AnInterruptedImportKeepsWhatItWroteInsideItsOneStep) {
  Ref<IGrfFile> f = TableWithThree();
  Archive->Steps.clear();
  // The user interrupts the progress while the first definition is written.
  ProgressStart(pmNone, 1, "");
  ProgressInterrupt();
  const int written =
      ImportDefinitions(f, 134, Incoming(), [](const std::string&, const std::string&) { return csOverwriteAll; });
  ProgressDone();
  EXPECT_EQ(written, 1);
  EXPECT_EQ(Stored(f, 134), (std::vector<std::pair<std::int32_t, std::string>>{
                                {5, "nová 5"}, {9, "stará 9"}, {40, "stará 40"}}));
  EXPECT_EQ(Archive->Steps, std::vector<std::string>{"import definice"});
}

TEST_F(DefImport, TheCacheDropsTheOldCopiesAndAFailedWriteGoesOn) {
  Ref<IGrfFile> f = TableWithThree();
  auto cached = [&](int N) {
    auto d = QueryInterface<IObjDef>(Cache->CreateDefinition(ltGrf, Name(), 134, 0, N, false));
    return d ? d->FetchName() : std::string("-");
  };
  EXPECT_EQ(cached(5), "stará 5");
  EXPECT_EQ(cached(1), "-");
  std::vector<Ref<IObjDef>> in = Incoming();
  // A definition with a point off the map's grid cannot be stored: the import goes on.
  Ref<IObjDef> broken = MakeDef(134, 7, "mimo síť", 1);
  QueryInterface<IGrfLine>(broken->GetObjects(0))->ElementAdd({TMapCoordF{-5.0e9, 1.0}, TMapCoordF{1.0, 1.0}});
  in.insert(in.begin() + 1, broken);
  int written = 0;
  {
    // The progress keeps its dialog open while it holds the failure: close it.
    QTimer* t = test::WhenModal(
        [&](QWidget* w) { QTest::mouseClick(qobject_cast<TMultiProgressDlg*>(w)->sbtClose, Qt::LeftButton); }, 10000,
        [](QWidget* w) {
          auto* p = qobject_cast<TMultiProgressDlg*>(w);
          return p && p->ReportBtn->isVisible() && !p->InterruptBtn->isVisible();
        });
    written = ImportDefinitions(f, 134, in, [](const std::string&, const std::string&) { return csOverwriteAll; });
    delete t;
  }
  EXPECT_EQ(written, 4);
  EXPECT_FALSE(f->ObjectExists(134, 0, 0, 7));
  EXPECT_EQ(cached(5), "nová 5") << "the cached copy was not dropped";
  EXPECT_EQ(cached(1), "nová 1") << "a cached miss was not dropped";
  EXPECT_EQ(cached(2), "nová 2");
}

// The file of the dialog's tests: point definitions 5 (taken in the table) and 3, and a line and
// a hatch definition that the point kind must not list.
std::string MixedFile(const TTempDir& Dir) {
  Ref<IXmlDocument> doc = NewDefsDocument();
  AddDefToXml(doc, MakeDef(134, 5, "ze souboru 5", 2));
  AddDefToXml(doc, MakeDef(135, 6, "čára 6"));
  AddDefToXml(doc, MakeDef(134, 3, "ze souboru 3", 1));
  AddDefToXml(doc, MakeDef(136, 7, "šrafa 7"));
  const std::string file = Dir.File("mix.def");
  EXPECT_TRUE(SaveDefsFile(doc, file));
  return file;
}

TEST_F(DefImport, TheDialogListsTheKindPreviewsTheFilesDefinitionAndImportsTheSelection) {
  TTempDir dir;
  const std::string file = MixedFile(dir);
  TableWithThree();
  std::vector<std::string> rows;
  std::string caption, count, memo, previewed, outsideDuringDialog;
  bool asked = false;
  test::WhenDialog<TDefImportDlg>([&](TDefImportDlg* d) {
    caption = d->windowTitle().toStdString();
    for (PVirtualNode n = d->Tree()->GetFirst(); n; n = d->Tree()->GetNext(n))
      rows.push_back(d->Tree()->CellText(n, 0) + " " + d->Tree()->CellText(n, 1));
    // The first row (5) is focused: its preview paints with the file's definition, and a lookup
    // outside that painting gets the table's.
    auto inner = d->Preview()->PaintScope;
    d->Preview()->PaintScope = [&, inner](bool Begin) {
      inner(Begin);
      if (Begin) {
        auto def = QueryInterface<IObjDef>(Cache->CreateDefinition(ltGrf, Name(), 134, 0, 5, false));
        previewed = def ? def->FetchName() : "-";
      }
    };
    d->PageControl()->setCurrentIndex(0);
    d->Preview()->resize(120, 120);
    d->Preview()->grab();
    auto outside = QueryInterface<IObjDef>(Cache->CreateDefinition(ltGrf, Name(), 134, 0, 5, false));
    outsideDuringDialog = outside ? outside->FetchName() : "-";
    memo = d->Memo()->toPlainText().toStdString();
    EXPECT_FALSE(d->OkBtn()->isEnabled()) << "nothing selected yet";
    QTest::keyClick(d->Tree(), Qt::Key_A, Qt::ControlModifier);
    count = d->CountEdi()->text().toStdString();
    d->Ask = [&](const std::string&, const std::string& Text) {
      asked = true;
      EXPECT_EQ(Text, "Definice č. 5 již existuje!");
      return csOverwrite;
    };
    QTest::mouseClick(d->OkBtn(), Qt::LeftButton);
  });
  EXPECT_TRUE(TDefImportDlg::Execute(134, file, "DATA", "Zelen", ""));
  EXPECT_EQ(caption, "Importovat definice bodových objektů");
  EXPECT_EQ(rows, (std::vector<std::string>{"5 ze souboru 5", "3 ze souboru 3"}));
  EXPECT_EQ(previewed, "ze souboru 5") << "the preview drew the table's definition";
  EXPECT_EQ(outsideDuringDialog, "stará 5") << "the preview's definition answered a lookup of the map";
  EXPECT_NE(memo.find("ze souboru 5"), std::string::npos) << memo;
  EXPECT_EQ(count, "Vybráno: 2/2");
  EXPECT_TRUE(asked);
  EXPECT_FALSE(Cache->PreviewDef()) << "the preview's definition stayed set";
  Ref<IGrfFile> f = OpenFile();
  EXPECT_EQ(Stored(f, 134), (std::vector<std::pair<std::int32_t, std::string>>{
                                {3, "ze souboru 3"}, {5, "ze souboru 5"}, {9, "stará 9"}, {40, "stará 40"}}));
}

TEST_F(DefImport, TheContextMenuSelectsInvertsAndClears) {
  TTempDir dir;
  const std::string file = MixedFile(dir);
  TableWithThree();
  std::vector<std::string> counts;
  test::WhenDialog<TDefImportDlg>([&](TDefImportDlg* d) {
    QApplication::setActiveWindow(d);
    d->Tree()->setFocus();
    QTest::keyClick(d->Tree(), Qt::Key_A, Qt::ControlModifier);
    counts.push_back(d->CountEdi()->text().toStdString());
    d->DeleteSelectionMnu()->trigger();
    counts.push_back(d->CountEdi()->text().toStdString());
    d->Tree()->SetSelected(d->Tree()->GetFirst(), true);
    QTest::keyClick(d->Tree(), Qt::Key_B, Qt::ControlModifier);
    counts.push_back(d->CountEdi()->text().toStdString());
    counts.push_back(d->Tree()->CellText(d->Tree()->SelectedRows().at(0), 0));
    QTest::mouseClick(d->CancelBtn(), Qt::LeftButton);
  });
  EXPECT_FALSE(TDefImportDlg::Execute(134, file, "DATA", "Zelen", ""));
  EXPECT_EQ(counts, (std::vector<std::string>{"Vybráno: 2/2", "Vybráno: 0/2", "Vybráno: 1/2", "3"}));
  EXPECT_EQ(Stored(OpenFile(), 134).size(), 3u) << "cancel imported something";
}

TEST_F(DefImport, TheActivePageIsKeptForTheNextImport) {
  TTempDir dir;
  const std::string file = MixedFile(dir);
  TableWithThree();
  std::vector<int> pages;
  for (int round = 0; round < 2; ++round) {
    test::WhenDialog<TDefImportDlg>([&](TDefImportDlg* d) {
      pages.push_back(d->PageControl()->currentIndex());
      QTest::mouseClick(d->PageControl()->tabBar(), Qt::LeftButton, {}, d->PageControl()->tabBar()->tabRect(1).center());
      QTest::mouseClick(d->CancelBtn(), Qt::LeftButton);
    });
    TDefImportDlg::Execute(134, file, "DATA", "Zelen", "");
  }
  EXPECT_EQ(pages, (std::vector<int>{0, 1})) << "the description's page was not kept";
}

TEST_F(DefImport, FilesThatCannotBeImportedSayWhyAndShowNoDialog) {
  TTempDir dir;
  const std::string mixed = MixedFile(dir);
  const std::string foreign = dir.File("foreign.def");
  WriteAll(foreign, "<?xml version=\"1.0\"?>\n<Styles>\n</Styles>\n");
  TableWithThree();
  struct Case {
    const char* What;
    std::string File;
    std::uint8_t Kind;
    std::string Table;
    std::string Want;  // the start of the box's text
  } cases[] = {
      {"another structure", foreign, 134, "Zelen", "Soubor nemá požadovanou strukturu!"},
      {"none of the kind", mixed, 134, "Zelen", ""},
      {"no such table", mixed, 134, "Chybi", ""},
  };
  // The hatch kind is in the file, but a kind the file lacks is asked: the point kind of a file
  // of lines only.
  Ref<IXmlDocument> lines = NewDefsDocument();
  AddDefToXml(lines, MakeDef(135, 1, "čára"));
  const std::string linesOnly = dir.File("lines.def");
  SaveDefsFile(lines, linesOnly);
  cases[1].File = linesOnly;
  cases[1].Want = "V souboru " + linesOnly + " nejsou žádné definice typu Definice bodového objektu";
  for (const Case& c : cases) {
    TBoxAnswers boxes;
    bool shown = false;
    QTimer* t = test::WhenDialog<TDefImportDlg>([&](TDefImportDlg* d) {
      shown = true;
      d->SetModalResult(mrCancel);
    }, 1500);
    EXPECT_FALSE(TDefImportDlg::Execute(c.Kind, c.File, "DATA", c.Table, "")) << c.What;
    EXPECT_FALSE(shown) << c.What;
    ASSERT_EQ(boxes.Texts.size(), 1u) << c.What;
    if (!c.Want.empty()) {
      EXPECT_EQ(boxes.Texts[0], c.Want) << c.What;
    }
    delete t;
  }
}

}  // namespace
}  // namespace korvi
