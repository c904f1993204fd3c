// The definitions table over a graphic file on the embedded engine, driven by real keys and
// clicks: the first opening, the kinds' tabs, adding, copying, deleting, renumbering and
// transforming definitions (one archive step each, problems of single definitions in the progress
// log), the list handed to the graphic-attribute dialog, and the export and import of files.

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabBar>

#include <utility>

#include "config/Ed_InputEdit.h"
#include "objects/dialogs/Dlg_DefAttr.h"
#include "objects/dialogs/Dlg_Defs.h"
#include "objects/dialogs/R_DefsXml.h"
#include "objects/dialogs/T_DefImport.h"
#include "objects/dialogs/tests/DefsTestKit.h"
#include "rtl/CodePage.h"
#include "ui/R_Progress.h"
#include "ui/T_HtmlReport.h"

namespace korvi {
namespace {

using namespace defstest;
using TStored = std::vector<std::pair<std::int32_t, std::string>>;

class DefsDlg : public DefsFixture {
protected:
  void SetUp() override {
    DefsFixture::SetUp();
    Locks = MakeRef<TLockDouble>();
    Reg->Tools->Locks = Ref<ILockMgr>(Locks);
    Ref<IGrfFile> f = OpenFile();
    // Points "Lípa" 3, "Buk" 7 (no elements), "Dub" 12; a line 5 and a hatch 6.
    EXPECT_TRUE(f->ObjectInsert(MakeDef(134, 3, "Lípa", 2), false));
    EXPECT_TRUE(f->ObjectInsert(MakeDef(134, 7, "Buk", 0), false));
    EXPECT_TRUE(f->ObjectInsert(MakeDef(134, 12, "Dub", 1), false));
    EXPECT_TRUE(f->ObjectInsert(MakeDef(135, 5, "Plot", 1), false));
    EXPECT_TRUE(f->ObjectInsert(MakeDef(136, 6, "Tráva", 1), false));
  }
  void TearDown() override {
    Dlg.reset();
    TDefsDlg::EditorHook() = nullptr;
    TDefsDlg::PickerHook() = nullptr;
    DefsFixture::TearDown();
  }
  void Open() {
    Dlg = std::make_unique<TDefsDlg>();
    ASSERT_TRUE(Dlg->OpenTable("DATA", "Zelen", ""));
    Dlg->show();
    QApplication::setActiveWindow(Dlg.get());
    Dlg->Tree()->setFocus();
    Archive->Steps.clear();
  }
  // The rows as the list shows them: "number name".
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (PVirtualNode n = Dlg->Tree()->GetFirst(); n; n = Dlg->Tree()->GetNext(n))
      rows.push_back(Dlg->Tree()->CellText(n, 0) + " " + Dlg->Tree()->CellText(n, 1));
    return rows;
  }
  PVirtualNode RowOf(std::int32_t Number) {
    for (PVirtualNode n = Dlg->Tree()->GetFirst(); n; n = Dlg->Tree()->GetNext(n))
      if (Dlg->Tree()->Row(n)->Number == Number) return n;
    return nullptr;
  }
  // Selects the rows of the numbers, the first focused, as clicks would.
  void Select(std::initializer_list<std::int32_t> Numbers) {
    Dlg->Tree()->ClearSelection();
    bool first = true;
    for (std::int32_t n : Numbers) {
      PVirtualNode node = RowOf(n);
      ASSERT_TRUE(node) << n;
      if (first) Dlg->Tree()->SetFocusedNode(node);
      Dlg->Tree()->SetSelected(node, true);
      first = false;
    }
  }
  void AnswerNumberName(std::int32_t Number, const std::string& Name, std::int32_t* Proposed = nullptr,
                        std::string* ProposedName = nullptr, std::string* Title = nullptr) {
    Dlg->AskNumberName = [=](const std::string& T, std::int32_t& N, std::string& Nm) {
      if (Proposed) *Proposed = N;
      if (ProposedName) *ProposedName = Nm;
      if (Title) *Title = T;
      N = Number;
      Nm = Name;
      return true;
    };
  }
  // A key typed into the list of the active dialog (a closed message box leaves no window active).
  void Key(int K, Qt::KeyboardModifiers M = Qt::NoModifier) {
    QApplication::setActiveWindow(Dlg.get());
    Dlg->Tree()->setFocus();
    QTest::keyClick(Dlg->Tree(), Qt::Key(K), M);
  }
  bool Visible(const char* Name) { return Dlg->Action(Name)->isVisible(); }
  bool Enabled(const char* Name) { return Dlg->Action(Name)->isEnabled(); }

  Ref<TLockDouble> Locks;
  std::unique_ptr<TDefsDlg> Dlg;
};

TEST_F(DefsDlg, FirstOpeningShowsPointsByNameAndTabsForgetTheNumber) {
  Open();
  EXPECT_EQ(Dlg->windowTitle().toStdString(), "Správce definic - Zelen");
  EXPECT_EQ(Dlg->DefKind(), 134);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"7 Buk", "12 Dub", "3 Lípa"})) << "sorted by name";
  // No definition 0: the first row is focused and selected.
  EXPECT_EQ(Dlg->DefNumber(), 7);
  EXPECT_TRUE(Dlg->Tree()->Selected(Dlg->Tree()->FocusedNode()));
  EXPECT_EQ(Dlg->StatusPanel()->text().toStdString(), " Počet definic: 1 / 3");
  EXPECT_EQ(Dlg->Tree()->CellText(RowOf(3), 3), "4,00 x 1,50 m");
  EXPECT_FALSE(Enabled("A_GrfAttribsEdit")) << "one selected row without elements";
  // The number's header sorts by number.
  Dlg->Tree()->OnHeaderClick(Dlg->Tree(), 0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"3 Lípa", "7 Buk", "12 Dub"}));
  EXPECT_EQ(Dlg->DefNumber(), 7) << "the focus stays on its row";
  Key(Qt::Key_Down);
  EXPECT_EQ(Dlg->DefNumber(), 12);
  EXPECT_NE(Dlg->Memo()->toPlainText().toStdString().find("Dub"), std::string::npos);
  // The lines' tab: the remembered number is forgotten, the first row focused, no quarter turns.
  QTest::mouseClick(Dlg->TabControl(), Qt::LeftButton, {}, Dlg->TabControl()->tabRect(1).center());
  EXPECT_EQ(Dlg->DefKind(), 135);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"5 Plot"}));
  EXPECT_EQ(Dlg->DefNumber(), 5);
  EXPECT_FALSE(Visible("A_Rotate90"));
  EXPECT_FALSE(Visible("A_Rotate270"));
  EXPECT_TRUE(Visible("A_Rotate180"));
  Dlg->SetKindTab(2);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"6 Tráva"}));
  EXPECT_TRUE(Visible("A_Rotate90"));
  // Commands of parts this program lacks are hidden.
  EXPECT_FALSE(Visible("A_Edit"));
  EXPECT_FALSE(Visible("A_Find"));
  EXPECT_FALSE(Visible("A_GrfAttribsEdit"));
}

TEST(DefsDlgCaption, TheStyleFileIsNamedInCzechOtherTablesByTheirNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"Zelen", "Správce definic - Zelen"},
      {"Styles", "Správce definic - soubor stylů"},
      {"styles", "Správce definic - soubor stylů"},
      {"PrivateStyles", "Správce definic - PrivateStyles"},
  };
  for (const auto& [table, caption] : cases) EXPECT_EQ(TDefsDlg::CaptionFor(table), caption) << table;
}

TEST_F(DefsDlg, AddingStoresANewDefinitionOrRefusesATakenNumber) {
  Open();
  std::int32_t proposed = 0;
  std::string title;
  AnswerNumberName(20, "Javor", &proposed, nullptr, &title);
  Key(Qt::Key_Insert);
  EXPECT_EQ(title, "Přidat novou definici?");
  EXPECT_GT(proposed, 12) << "the reserved number is taken";
  EXPECT_EQ(Stored(Dlg->ObjFile(), 134), (TStored{{3, "Lípa"}, {7, "Buk"}, {12, "Dub"}, {20, "Javor"}}));
  EXPECT_EQ(Dlg->DefNumber(), 20) << "the new definition is focused";
  EXPECT_EQ(Archive->Steps, std::vector<std::string>{"tvorba definice"});
  // A taken number: the warning, nothing written.
  AnswerNumberName(3, "Jiná");
  {
    TBoxAnswers boxes;
    Key(Qt::Key_Insert);
    ASSERT_EQ(boxes.Texts.size(), 1u);
    EXPECT_EQ(boxes.Texts[0], "Definice s tímto číslem již existuje!");
  }
  EXPECT_EQ(Stored(Dlg->ObjFile(), 134).size(), 4u);
  // With the editor: it opens for the new number and name, inside the step.
  std::string opened;
  TDefsDlg::EditorHook() = [&](const std::string& Db, const std::string& Table, const std::string&, std::uint8_t Kind,
                               std::int32_t Number, const std::string& Name) {
    opened = Db + "/" + Table + "/" + std::to_string(Kind) + "/" + std::to_string(Number) + "/" + Name;
    EXPECT_EQ(Archive->Steps.size(), 2u) << "the editor runs inside the archive step";
    return false;
  };
  AnswerNumberName(30, "Habr");
  Key(Qt::Key_Insert);
  EXPECT_EQ(opened, "DATA/Zelen/134/30/Habr");
  EXPECT_FALSE(Dlg->ObjFile()->ObjectExists(134, 0, 0, 30)) << "a cancelled editor stored something";
}

TEST_F(DefsDlg, TheNumberAndNameInputIsTheRunTimeInputDialog) {
  Open();
  std::string caption;
  test::WhenModal([&](QWidget* w) {
    auto* d = dynamic_cast<TInputEditDlg*>(w);
    ASSERT_TRUE(d);
    caption = d->windowTitle().toStdString();
    // The name's box is the empty one; the number's holds the reserved number.
    QLineEdit* name = nullptr;
    for (QLineEdit* e : d->findChildren<QLineEdit*>())
      if (e->isVisible() && e->text().isEmpty()) name = e;
    if (name) QTest::keyClicks(name, "Olse");
    QTest::mouseClick(d->OkBtn(), Qt::LeftButton);
  });
  Key(Qt::Key_Insert);
  EXPECT_EQ(caption, "Přidat novou definici?");
  const TStored stored = Stored(Dlg->ObjFile(), 134);
  ASSERT_EQ(stored.size(), 4u);
  EXPECT_EQ(stored.back().second, "Olse");
}

TEST_F(DefsDlg, AnEmptyOrBlankNameIsRefusedWithAMessageAtItsField) {
  Open();
  struct TStep {
    const char* Typed;  // the name's whole text
    bool ByReturn;      // Return in the field instead of a click on OK
    bool Refused;
  };
  const TStep steps[] = {{"", false, true}, {"   ", true, true}, {"", true, true}, {"Jasan", false, false}};
  std::vector<std::string> seen;  // per step: "open|message shown|message text"
  test::WhenModal([&](QWidget* w) {
    auto* d = dynamic_cast<TInputEditDlg*>(w);
    ASSERT_TRUE(d);
    auto* name = qobject_cast<QLineEdit*>(d->RowControl(1));
    ASSERT_TRUE(name);
    const int height = d->height();
    for (const TStep& s : steps) {
      name->setFocus();
      name->selectAll();
      QTest::keyClick(name, Qt::Key_Backspace);
      if (*s.Typed) QTest::keyClicks(name, s.Typed);
      if (s.ByReturn)
        QTest::keyClick(name, Qt::Key_Return);
      else
        QTest::mouseClick(d->OkBtn(), Qt::LeftButton);
      if (!s.Refused) break;
      auto* error = d->findChild<QLabel*>("NameError");
      seen.push_back(std::string(d->isVisible() ? "open" : "closed") + "|" +
                     (error && error->isVisible() ? "shown" : "hidden") + "|" +
                     (error ? error->text().toStdString() : std::string()));
      // The message lies below the field, inside the grown dialog, above the buttons.
      if (error && error->isVisible()) {
        EXPECT_GE(error->y(), name->y() + name->height());
        EXPECT_GT(d->height(), height);
        EXPECT_LT(error->mapTo(d, QPoint(0, error->height())).y(), d->OkBtn()->mapTo(d, QPoint(0, 0)).y());
      }
      // The dialog's own focus: the application's follows it only once the window manager has
      // made the dialog active, which a loaded machine may not have done yet.
      EXPECT_EQ(d->focusWidget(), name) << s.Typed;
    }
  });
  Key(Qt::Key_Insert);
  const std::string refused = "open|shown|Název definice musí být zadán.";
  EXPECT_EQ(seen, (std::vector<std::string>{refused, refused, refused}));
  const TStored stored = Stored(Dlg->ObjFile(), 134);
  ASSERT_EQ(stored.size(), 4u);
  EXPECT_EQ(stored.back().second, "Jasan") << "a name typed after the refusals is taken";
}

TEST_F(DefsDlg, CopyProposesTheNextFreeNumberAndTheSourcesName) {
  Open();
  Select({3});
  std::int32_t proposed = 0;
  std::string proposedName, title;
  AnswerNumberName(40, "Lípa 2", &proposed, &proposedName, &title);
  Dlg->Action("A_Copy")->trigger();
  EXPECT_EQ(title, "Zkopírovat definici?");
  EXPECT_EQ(proposed, 13);
  EXPECT_EQ(proposedName, "Lípa");
  Ref<IObjDef> copy = QueryInterface<IObjDef>(Dlg->ObjFile()->ObjectRead(TGrfIdt::Make(134, 0, 0, 40)));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->FetchName(), "Lípa 2");
  EXPECT_EQ(copy->FetchObjectCount(), 2);
  EXPECT_EQ(Dlg->DefNumber(), 40);
  EXPECT_EQ(Archive->Steps, std::vector<std::string>{"kopírování definice"});
}

TEST_F(DefsDlg, DeleteAsksGoesOnPastLockedOnesAndDropsTheCachedCopies) {
  Open();
  ASSERT_TRUE(Cache->CreateDefinition(ltGrf, Name(), 134, 0, 3, false));
  Locks->Locked = {7};
  Select({3, 7, 12});
  TProgressEnd progress;
  {
    TBoxAnswers yes({"Ano"});
    Key(Qt::Key_Delete);
    ASSERT_EQ(yes.Texts.size(), 1u);
    EXPECT_EQ(yes.Texts[0], "Smazat vybrané definice (3)?");
  }
  EXPECT_EQ(Stored(Dlg->ObjFile(), 134), (TStored{{7, "Buk"}}));
  ASSERT_EQ(progress.Messages.size(), 1u);
  EXPECT_NE(progress.Messages[0].find("Buk je uzamčeno jiným uživatelem"), std::string::npos);
  EXPECT_EQ(Archive->Steps, std::vector<std::string>{"smazat definici"});
  EXPECT_FALSE(Cache->CreateDefinition(ltGrf, Name(), 134, 0, 3, false)) << "the cache still has the deleted one";
  // One row: its number and name in the question; "no" keeps it.
  Locks->Locked.clear();
  Select({7});
  {
    TBoxAnswers no({"Ne"});
    Key(Qt::Key_Delete);
    ASSERT_EQ(no.Texts.size(), 1u);
    EXPECT_EQ(no.Texts[0], "Smazat definici č. 7 - Buk?");
  }
  EXPECT_EQ(Stored(Dlg->ObjFile(), 134).size(), 1u);
}

TEST_F(DefsDlg, RenumberingWritesTheNewNumberBeforeDeletingTheOld) {
  Open();
  Select({12});
  std::string title;
  AnswerNumberName(50, "Dub letní", nullptr, nullptr, &title);
  Archive->Entries.clear();
  Dlg->Action("A_Rename")->trigger();
  EXPECT_EQ(title, "Přesunout/přejmenovat definici?");
  EXPECT_EQ(Stored(Dlg->ObjFile(), 134), (TStored{{3, "Lípa"}, {7, "Buk"}, {50, "Dub letní"}}));
  EXPECT_EQ(Archive->Steps, std::vector<std::string>{"přesunutí/přejmenování definice"});
  // The archive saw the new record written before the old one went.
  std::vector<std::string> order;
  for (const auto& e : Archive->Entries) order.push_back((e.HasNew ? "+" : "-") + std::to_string(e.Idt.Number));
  EXPECT_EQ(order, (std::vector<std::string>{"+50", "-12"}));
  EXPECT_EQ(Dlg->DefNumber(), 50);

  struct Case {
    const char* What;
    std::int32_t Number;
    std::string Name;
    std::set<std::int32_t> Locked;
    TStored Want;
    std::size_t Boxes;
  } cases[] = {
      {"the same number only renames", 50, "Dub", {}, {{3, "Lípa"}, {7, "Buk"}, {50, "Dub"}}, 0},
      {"a taken number is refused", 3, "Dub", {}, {{3, "Lípa"}, {7, "Buk"}, {50, "Dub"}}, 1},
      {"a definition locked by another user stays", 60, "X", {50}, {{3, "Lípa"}, {7, "Buk"}, {50, "Dub"}}, 0},
  };
  for (const Case& c : cases) {
    Locks->Locked = c.Locked;
    Select({50});
    AnswerNumberName(c.Number, c.Name);
    TBoxAnswers boxes;
    Dlg->Action("A_Rename")->trigger();
    EXPECT_EQ(Stored(Dlg->ObjFile(), 134), c.Want) << c.What;
    EXPECT_EQ(boxes.Texts.size(), c.Boxes) << c.What;
  }
}

// The archive of the test, through which another client takes a number at the moment the step of
// a command begins, after the command has found it free.
class TRacingArchive : public tablestest::TTestArchive {
public:
  void MemoryBegin(const std::string& Caption, const std::vector<std::string>& Databases, std::uint32_t User,
                   TDateTime Start) override {
    TTestArchive::MemoryBegin(Caption, Databases, User, Start);
    if (Race) std::exchange(Race, nullptr)();
  }
  std::function<void()> Race;
};

TEST_F(DefsDlg, AFailedWriteUnderTheNewNumberKeepsTheDefinitionWhereItWas) {
  auto racing = MakeRef<TRacingArchive>();
  Reg->SetArchive(Ref<IArchiveMgr>(racing));
  Open();
  racing->Race = [this] {
    TJivError e;
    Ref<IGrfFile> other = TGrfFile::Open("DATA", "Zelen", "", false, e);
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->ObjectInsert(MakeDef(134, 50, "cizí"), false));
  };
  Select({12});
  AnswerNumberName(50, "Dub letní");
  TBoxAnswers boxes;
  Dlg->Action("A_Rename")->trigger();
  EXPECT_EQ(Stored(Dlg->ObjFile(), 134), (TStored{{3, "Lípa"}, {7, "Buk"}, {12, "Dub"}, {50, "cizí"}}))
      << "the definition was lost or the other client's overwritten";
  ASSERT_EQ(boxes.Texts.size(), 1u);
  EXPECT_EQ(boxes.Texts[0], "Dub letní nelze zapsat!");
}

TEST_F(DefsDlg, TransformsChangeEveryUnlockedSelectedDefinition) {
  Open();
  auto width = [&](std::int32_t N) {
    return QueryInterface<IObjDef>(Dlg->ObjFile()->ObjectRead(TGrfIdt::Make(134, 0, 0, N)))->GetDefWidth();
  };
  const float w3 = width(3), w12 = width(12);
  Locks->Locked = {12};
  Select({3, 12});
  Dlg->AskResize = [](std::uint8_t Kind, double& First, double& Second) {
    EXPECT_EQ(Kind, 134);
    EXPECT_EQ(First, 1.0);
    First = 2;
    Second = 1;
    return true;
  };
  TProgressEnd progress;
  Dlg->Action("A_Resize")->trigger();
  EXPECT_FLOAT_EQ(width(3), 2 * w3);
  EXPECT_FLOAT_EQ(width(12), w12) << "a locked definition was changed";
  EXPECT_EQ(progress.Messages.size(), 1u);
  EXPECT_EQ(Archive->Steps, std::vector<std::string>{"úprava rozměrů definice"});
  // A quarter turn after the question, the other ones after theirs.
  Locks->Locked.clear();
  Select({3});
  const float h3 = QueryInterface<IObjDef>(Dlg->ObjFile()->ObjectRead(TGrfIdt::Make(134, 0, 0, 3)))->GetDefHeight();
  {
    TBoxAnswers yes({"Ano"});
    Dlg->Action("A_Rotate90")->trigger();
    ASSERT_EQ(yes.Texts.size(), 1u);
    EXPECT_EQ(yes.Texts[0], "Otočit vybrané definice o 90°?");
  }
  EXPECT_FLOAT_EQ(width(3), h3) << "a quarter turn swaps width and height";
  {
    TBoxAnswers no({"Ne"});
    Dlg->Action("A_FlipVertical")->trigger();
    ASSERT_EQ(no.Texts.size(), 1u);
    EXPECT_EQ(no.Texts[0], "Převrátit vybrané definice vertikálně?");
  }
  EXPECT_EQ(Archive->Steps, (std::vector<std::string>{"úprava rozměrů definice", "natočení definice"}));
}

TEST_F(DefsDlg, TheAttributeListStartsWithTheFirstSelectedAndGrowsWhenItIsNoLongerSelected) {
  SetDefAttrFrameFactory([](QWidget*) { return std::unique_ptr<IDefAttrFrame>(); });
  Open();
  EXPECT_TRUE(Visible("A_GrfAttribsEdit"));
  Select({12});
  EXPECT_EQ(Dlg->FirstSelected(), 12);
  EXPECT_TRUE(Enabled("A_GrfAttribsEdit"));
  Dlg->Tree()->SetSelected(RowOf(3), true);
  Dlg->Tree()->SetSelected(RowOf(7), true);
  EXPECT_EQ(Dlg->AttribsNumbers(), (std::vector<std::int32_t>{12, 7, 3})) << "first, then the others in list order";
  // A click elsewhere deselected the first one: it still leads, and the list is one longer than
  // the selection.
  Dlg->Tree()->SetSelected(RowOf(12), false);
  EXPECT_EQ(Dlg->AttribsNumbers(), (std::vector<std::int32_t>{12, 7, 3}));
  SetDefAttrFrameFactory(nullptr);
}

TEST_F(DefsDlg, ExportAndImportMoveDefinitionsBetweenFiles) {
  Open();
  TTempDir dir;
  const std::string file = dir.File("body");
  Dlg->AskSaveFile = [&](std::string& F) {
    F = file;
    return true;
  };
  Dlg->Action("A_ExportAll")->trigger();
  const std::string written = file + ".def";
  const std::string valid = ValidateDefsFile(written);
  if (valid != "skip") {
    EXPECT_EQ(valid, "ok");
  }
  std::vector<Ref<IObjDef>> defs;
  ASSERT_EQ(ReadDefsFile(written, 134, defs), dxOk);
  std::vector<std::string> names;
  for (const auto& d : defs) names.push_back(d->FetchName());
  EXPECT_EQ(names, (std::vector<std::string>{"Buk", "Dub", "Lípa"})) << "in list order";
  EXPECT_EQ(PayloadText(defs[2]), PayloadText(Dlg->ObjFile()->ObjectRead(TGrfIdt::Make(134, 0, 0, 3))));

  // An interrupted export still writes a whole file with what was exported so far.
  ProgressStart(pmNone, 1, "");
  ProgressInterrupt();
  Dlg->Action("A_ExportAll")->trigger();
  ProgressDone();
  ASSERT_EQ(ReadDefsFile(written, 134, defs), dxOk);
  EXPECT_EQ(defs.size(), 1u);
  if (valid != "skip") {
    EXPECT_EQ(ValidateDefsFile(written), "ok");
  }

  // The selected ones into another file, then imported into a new table.
  Select({12, 3});
  const std::string two = dir.File("dva.def");
  Dlg->AskSaveFile = [&](std::string& F) {
    F = two;
    return true;
  };
  Dlg->Action("A_ExportSelected")->trigger();
  Dlg.reset();
  {
    TBoxAnswers yes({"Ano"});
    bool shown = false;
    test::WhenDialog<TDefsDlg>([&](TDefsDlg* d) {
      shown = true;
      d->AskOpenFile = [&](std::string& F) {
        F = two;
        return true;
      };
      test::WhenDialog<TDefImportDlg>([](TDefImportDlg* i) {
        QTest::keyClick(i->Tree(), Qt::Key_A, Qt::ControlModifier);
        QTest::mouseClick(i->OkBtn(), Qt::LeftButton);
      });
      d->Action("A_Import")->trigger();
      EXPECT_EQ(d->Tree()->RootNodeCount(), 2u);
      QTest::mouseClick(d->CloseBtn(), Qt::LeftButton);
    });
    TDefsDlg::Execute("DATA", "Nova", "");
    EXPECT_TRUE(shown);
    ASSERT_EQ(yes.Texts.size(), 1u);
    EXPECT_EQ(yes.Texts[0], "Tabulka definic Nova neexistuje.<br>Založit?");
  }
  Ref<IGrfFile> nova = OpenFile("Nova", false);
  EXPECT_EQ(Stored(nova, 134), (TStored{{3, "Lípa"}, {12, "Dub"}}));
  EXPECT_TRUE(nova->ObjectExists(130, 0, 0, 0)) << "a new file starts with its palette";
}

TEST_F(DefsDlg, AMissingTableIsCreatedOnlyWhenTheUserAgrees) {
  TBoxAnswers no({"Ne"});
  bool shown = false;
  QTimer* t = test::WhenDialog<TDefsDlg>([&](TDefsDlg* d) {
    shown = true;
    d->SetModalResult(mrCancel);
  }, 1500);
  TDefsDlg::Execute("DATA", "Zadna", "");
  delete t;
  EXPECT_FALSE(shown);
  EXPECT_FALSE(TGrfFile::Exists("DATA", "Zadna"));
}

TEST_F(DefsDlg, TheEditorAndThePickerComeInThroughTheirHooks) {
  std::vector<std::string> opened;
  TDefsDlg::EditorHook() = [&](const std::string&, const std::string&, const std::string&, std::uint8_t Kind,
                               std::int32_t Number, const std::string& Name) {
    opened.push_back(std::to_string(Kind) + "/" + std::to_string(Number) + "/" + Name);
    return true;
  };
  TDefsDlg::PickerHook() = [](const TJivFullName& Table, std::uint8_t Kind, std::int32_t& Number) {
    EXPECT_EQ(Table.TableName, "Zelen");
    EXPECT_EQ(Kind, 134);
    Number = 12;
    return true;
  };
  Open();
  EXPECT_TRUE(Visible("A_Edit"));
  EXPECT_TRUE(Visible("A_Find"));
  Select({3});
  Key(Qt::Key_Return);
  EXPECT_EQ(opened, std::vector<std::string>{"134/3/"}) << "Enter edits the focused definition, no new name";
  EXPECT_EQ(Archive->Steps, std::vector<std::string>{"editace definice"});
  // The double click edits too.
  Dlg->Tree()->OnDblClick(Dlg->Tree(), RowOf(7));
  Select({7});
  Dlg->Tree()->OnDblClick(Dlg->Tree(), RowOf(7));
  EXPECT_EQ(opened.back(), "134/7/");
  // The picker's choice becomes the focused row.
  Dlg->Action("A_Find")->trigger();
  EXPECT_EQ(Dlg->DefNumber(), 12);
  EXPECT_EQ(Dlg->Tree()->Row(Dlg->Tree()->FocusedNode())->Number, 12);
}

TEST_F(DefsDlg, TheReportListsTheRowsUnderTheCaption) {
  Open();
  std::string title, page;
  auto saved = THtmlReport::ShowPage;
  THtmlReport::ShowPage = [&](const std::string& Title, const std::string& File) {
    title = Title;
    page = Cp1250ToUtf8(ReadAll(File));
  };
  Dlg->Action("A_Report")->trigger();
  THtmlReport::ShowPage = saved;
  EXPECT_EQ(title, "Správce definic - Zelen");
  EXPECT_NE(page.find("<h1>Správce definic - Zelen</h1>"), std::string::npos) << page;
  for (const char* cell : {"Lípa", "Buk", "Dub", "Počet prvků", "4,00 x 1,50 m"})
    EXPECT_NE(page.find(cell), std::string::npos) << cell;
  // An empty list offers no report.
  Dlg->SetKindTab(1);
  Dlg->Tree()->Clear();
  Dlg->UpdateActions();
  EXPECT_FALSE(Enabled("A_Report"));
  EXPECT_FALSE(Enabled("A_ExportAll"));
}

TEST_F(DefsDlg, TheKindAndNumberAreRememberedForTheNextOpening) {
  Open();
  Dlg->SetKindTab(2);
  const QList<int> sizes = Dlg->Splitter()->sizes();
  ASSERT_EQ(sizes.size(), 2);
  const int tree = (sizes[0] + sizes[1]) / 3;
  Dlg->Splitter()->setSizes({tree, sizes[0] + sizes[1] - tree});
  Dlg->hide();
  Dlg.reset();
  Open();
  EXPECT_EQ(Dlg->DefKind(), 136);
  EXPECT_EQ(Dlg->DefNumber(), 6);
  EXPECT_EQ(Dlg->Splitter()->sizes().value(0), tree) << "the list's height was not kept";
}

}  // namespace
}  // namespace korvi
