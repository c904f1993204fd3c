// The template dialog on the engine's template store, driven offscreen with key and mouse
// events: the rules of showing, saving, the question about unsaved changes, deleting the edited
// template, rights and the synchronisation of common templates, import and export, and the
// chosen template a tool keeps in its configuration section.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

#include "dbaccess/tables/F_TemplateDlg.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "rtl/SysUtils.h"

namespace korvi {
namespace {

// A template dialog whose editor is one line of text; its name and file questions answer what
// the test says.
class TTextTemplateDlg : public TTemplateDlg {
public:
  explicit TTextTemplateDlg(QWidget* Owner = nullptr) : TTemplateDlg(Owner) {
    Editor = new QLineEdit(this);
    Editor->setObjectName("Editor");
    ClientLayout()->addWidget(Editor);
  }
  void SetTemplateData(const std::string& Data) override { Editor->setText(QString::fromStdString(Data)); }
  std::string GetTemplateData() override { return Editor->text().toStdString(); }

  QLineEdit* Editor;
  static inline std::string NameAnswer;
  static inline bool DefaultAnswer = false;
  static inline int NameAsked = 0;
  static inline std::string FileAnswer;
  static inline std::string OfferedFile;

protected:
  bool AskTemplateName(TTemplateAccess, std::string& Name, bool& Default) override {
    ++NameAsked;
    Name = NameAnswer;
    Default = DefaultAnswer;
    return !NameAnswer.empty();
  }
  bool AskImportFile(const std::string&, std::string& FileName) override {
    OfferedFile = FileName;
    FileName = FileAnswer;
    return !FileAnswer.empty();
  }
  bool AskExportFile(const std::string&, std::string& FileName) override {
    OfferedFile = FileName;
    FileName = FileAnswer;
    return !FileAnswer.empty();
  }
};

// Answers the message boxes that come up, in order, by clicking the button of each caption.
class TTemplateBoxAnswers : public QObject {
public:
  explicit TTemplateBoxAnswers(std::vector<QString> Buttons) : FButtons(std::move(Buttons)) {
    connect(&FTimer, &QTimer::timeout, this, [this] { Answer(); });
    FTimer.start(10);
  }
  std::size_t Answered = 0;

private:
  void Answer() {
    auto* box = dynamic_cast<TAniDialog*>(QApplication::activeModalWidget());
    if (!box || Answered >= FButtons.size()) return;
    for (QPushButton* b : {box->OKBtn, box->NoBtn, box->CancelBtn})
      if (b->isVisible() && b->text() == FButtons[Answered]) {
        ++Answered;
        QTest::mouseClick(b, Qt::LeftButton);
        return;
      }
  }
  std::vector<QString> FButtons;
  QTimer FTimer;
};

class TemplateDlg : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    Store = MakeRef<TTemplate>();
    Store->Activate();
    Registry->SetTemplate(Store);
    TTextTemplateDlg::NameAnswer.clear();
    TTextTemplateDlg::DefaultAnswer = false;
    TTextTemplateDlg::NameAsked = 0;
    TTextTemplateDlg::FileAnswer.clear();
    Folder = std::filesystem::temp_directory_path() / ("korvi-tpldlg-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Folder);
  }
  void TearDown() override {
    std::filesystem::remove_all(Folder);
    Registry->SetTemplate(nullptr);
    Store->Deactivate();
    Store = nullptr;
    TablesFixture::TearDown();
  }
  // Runs the dialog on Cfg with Body once it is on screen; the body ends it (or it is cancelled).
  bool Run(TTemplateMode Mode, TTemplateCfg& Cfg, const std::function<void(TTextTemplateDlg&)>& Body) {
    QTimer::singleShot(0, [Body] {
      auto* dlg = dynamic_cast<TTextTemplateDlg*>(QApplication::activeModalWidget());
      ASSERT_TRUE(dlg);
      dlg->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(dlg));
      Body(*dlg);
      if (dlg->isVisible()) dlg->SetModalResult(mrCancel);
    });
    return TTemplateDlg::Execute<TTextTemplateDlg>(Mode, "Stromy", Cfg);
  }
  static void Type(TTextTemplateDlg& D, const QString& Text) {
    D.Editor->setFocus();
    QTest::keyClicks(D.Editor, Text);
  }
  // Opens the "Šablona" menu (which refreshes it) and clicks the item.
  static void ClickTemplateMenu(TTemplateDlg& D, QAction* Item) {
    D.TemplateMnu()->popup(D.mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(D.TemplateMnu()));
    ASSERT_TRUE(Item->isEnabled()) << Item->text().toStdString();
    QTest::mouseClick(D.TemplateMnu(), Qt::LeftButton, {}, D.TemplateMnu()->actionGeometry(Item).center());
  }
  static std::string Caption(TTemplateDlg& D) { return D.windowTitle().toStdString(); }
  // Clicks the item of a submenu by its text, as the user does after opening it.
  static bool ClickMenuItem(QMenu* Menu, const std::string& Text) {
    emit Menu->aboutToShow();
    for (QAction* a : Menu->actions())
      if (a->text().toStdString() == Text && a->isEnabled()) {
        a->trigger();
        return true;
      }
    return false;
  }
  std::string Stored(TTemplateMode Mode, TTemplateAccess Access, const std::string& Name) {
    std::string data;
    return Store->Read(Mode, "Stromy", Access, Name, data) ? data : "<none>";
  }

  Ref<TTemplate> Store;
  std::filesystem::path Folder;
};

TEST_F(TemplateDlg, ShowingTurnsSomeTemplatesIntoNewOnes) {
  ASSERT_TRUE(Store->Write(tmFilter, "Stromy", tacCommon, "vysoké", "a", false));
  ASSERT_TRUE(Store->Write(tmViewManager, "Stromy", tacCommon, "centrum", "b", false));
  ASSERT_TRUE(Store->Write(tmViewManager, "Stromy", tacPrivate, "moje", "c", false));
  struct TCase {
    TTemplateMode Mode;
    TTemplateAccess Access;
    std::string Name;
    bool CommonRight;
    std::string Caption;
  };
  const TCase cases[] = {
      // Filters, list setups and analyses are always edited as new settings.
      {tmFilter, tacCommon, "vysoké", true, "Vytváření nové šablony filtru v seznamech"},
      {tmViewManager, tacCommon, "centrum", true, "Editace společné šablony manažeru pohledů centrum"},
      {tmViewManager, tacPrivate, "moje", true, "Editace soukromé šablony manažeru pohledů moje"},
      {tmViewManager, tacFactory, "tovární", true, "Vytváření nové šablony manažeru pohledů"},
      // Without the right to write it, a named template becomes a new private one.
      {tmViewManager, tacCommon, "centrum", false, "Vytváření nové šablony manažeru pohledů"},
  };
  TSilentModeScope silent;
  for (const TCase& c : cases) {
    SysAdmin->RightsMgr->AllowAll = c.CommonRight;
    SysAdmin->RightsMgr->Granted = {{TemplateRightKey(c.Mode, tacPrivate), true}};
    TTemplateCfg cfg{c.Access, c.Name, "data"};
    std::string caption, data;
    Run(c.Mode, cfg, [&](TTextTemplateDlg& d) {
      caption = Caption(d);
      data = d.GetTemplateData();
    });
    EXPECT_EQ(caption, c.Caption) << c.Name;
    EXPECT_EQ(data, "data") << "the content stays: " << c.Name;
  }
}

TEST_F(TemplateDlg, SaveAsAsksForANameAndOkOnANamedTemplateRewritesIt) {
  TTemplateCfg cfg;
  TTextTemplateDlg::NameAnswer = "  jasany  ";
  const bool ok = Run(tmViewManager, cfg, [&](TTextTemplateDlg& d) {
    Type(d, "Dub");
    EXPECT_TRUE(d.IsModified());
    ClickTemplateMenu(d, d.SaveTemplateAct());  // Uložit of an unnamed setting: save as
    EXPECT_EQ(TTextTemplateDlg::NameAsked, 1);
    EXPECT_EQ(Caption(d), "Editace soukromé šablony manažeru pohledů jasany");
    EXPECT_FALSE(d.IsModified());
    EXPECT_FALSE(d.SaveTemplateAct()->isEnabled());
    // A change in letter case alone is a change: it is offered for saving.
    d.Editor->selectAll();
    QTest::keyClicks(d.Editor, "DUB");
    d.LoadTemplates();
    EXPECT_TRUE(d.SaveTemplateAct()->isEnabled());
    QTest::keyClick(d.Editor, Qt::Key_S, Qt::ControlModifier);  // the shortcut of Uložit
    EXPECT_EQ(Stored(tmViewManager, tacPrivate, "jasany"), "DUB");
    d.Editor->setText("Dub");
    QTest::mouseClick(d.OKBtn(), Qt::LeftButton);
  });
  ASSERT_TRUE(ok);
  EXPECT_EQ(cfg.Access, tacPrivate);
  EXPECT_EQ(cfg.Name, "jasany");
  EXPECT_EQ(cfg.Data, "Dub");
  EXPECT_EQ(Stored(tmViewManager, tacPrivate, "jasany"), "Dub");

  // OK on a named template writes it even when nothing changed.
  ASSERT_TRUE(Store->Write(tmViewManager, "Stromy", tacPrivate, "jasany", "jiné", false));
  TTemplateCfg again{tacPrivate, "jasany", "DUB"};
  ASSERT_TRUE(Run(tmViewManager, again, [&](TTextTemplateDlg& d) { QTest::mouseClick(d.OKBtn(), Qt::LeftButton); }));
  EXPECT_EQ(Stored(tmViewManager, tacPrivate, "jasany"), "DUB");
}

TEST_F(TemplateDlg, ReturningWithChangesAsksAndSavesOnYes) {
  struct TCase {
    std::vector<QString> Answers;
    std::string Name;  // the name typed when asked
    bool Confirmed;
    bool Stored;
  };
  const TCase cases[] = {
      {{"Ano"}, "nový", true, true},      // yes, named: saved, the close counts as OK
      {{"Ne"}, "nový", false, false},     // no: closed without saving
      {{"Zrušit"}, "nový", false, false}, // cancel: the dialog stays (the test closes it unchanged)
      {{"Ano"}, "", false, false},        // yes, but the name question is cancelled: stays open
  };
  for (const TCase& c : cases) {
    Store->Delete(tmViewManager, "Stromy", tacPrivate, "nový");
    TTextTemplateDlg::NameAnswer = c.Name;
    TTemplateCfg cfg;
    bool stayed = false;
    const bool ok = Run(tmViewManager, cfg, [&](TTextTemplateDlg& d) {
      Type(d, "Lipa");
      TTemplateBoxAnswers answers(c.Answers);
      QTest::mouseClick(d.CancelBtn(), Qt::LeftButton);
      EXPECT_EQ(answers.Answered, 1u);
      stayed = d.isVisible();
      if (stayed) d.Editor->setText(QString::fromStdString(d.OldData()));  // let the test close it
    });
    EXPECT_EQ(ok, c.Confirmed) << c.Answers[0].toStdString() << " " << c.Name;
    EXPECT_EQ(Stored(tmViewManager, tacPrivate, "nový") == "Lipa", c.Stored) << c.Answers[0].toStdString();
    EXPECT_EQ(stayed, c.Answers[0] == "Zrušit" || c.Name.empty()) << c.Answers[0].toStdString();
    if (c.Confirmed) {
      EXPECT_EQ(cfg.Name, "nový");
    }
  }
}

TEST_F(TemplateDlg, OpenLoadFromAndDeletingTheEditedTemplate) {
  ASSERT_TRUE(Store->Write(tmViewManager, "Stromy", tacCommon, "centrum", "náměstí", true));
  ASSERT_TRUE(Store->Write(tmViewManager, "Stromy", tacPrivate, "moje", "park", false));
  TTemplateCfg cfg;
  TTemplateBoxAnswers answers({"Ano"});
  Run(tmViewManager, cfg, [&](TTextTemplateDlg& d) {
    ASSERT_TRUE(ClickMenuItem(d.OpenTemplateMnu(), "moje"));
    EXPECT_EQ(d.GetTemplateData(), "park");
    EXPECT_EQ(Caption(d), "Editace soukromé šablony manažeru pohledů moje");
    EXPECT_FALSE(d.IsModified());
    // The default common template is shown in bold.
    emit d.LoadTemplateFromMnu()->aboutToShow();
    bool bold = false;
    for (QAction* a : d.LoadTemplateFromMnu()->actions())
      if (a->text() == "centrum") bold = a->font().bold();
    EXPECT_TRUE(bold);
    // Load from: the content only, so the edited template counts as modified.
    ASSERT_TRUE(ClickMenuItem(d.LoadTemplateFromMnu(), "centrum"));
    EXPECT_EQ(d.GetTemplateData(), "náměstí");
    EXPECT_EQ(d.TemplateName(), "moje");
    EXPECT_TRUE(d.IsModified());
    // Deleting the edited template (asked, answered yes): a new private setting, same content.
    ASSERT_TRUE(ClickMenuItem(d.DeleteTemplateMnu(), "moje"));
    EXPECT_EQ(answers.Answered, 1u);
    EXPECT_EQ(d.TemplateName(), "");
    EXPECT_EQ(d.TemplateAccess(), tacPrivate);
    EXPECT_EQ(d.GetTemplateData(), "náměstí");
    EXPECT_EQ(Caption(d), "Vytváření nové šablony manažeru pohledů");
    d.Editor->setText(QString::fromStdString(d.OldData()));
  });
  EXPECT_FALSE(Store->Exists(tmViewManager, "Stromy", tacPrivate, "moje"));
}

TEST_F(TemplateDlg, MenuFollowsTheStoreTheRightsAndTheSynchronisation) {
  ASSERT_TRUE(Store->Write(tmViewManager, "Stromy", tacCommon, "centrum", "x", false));
  struct TCase {
    const char* Name;
    bool WithStore;
    bool CommonRight;
    bool CommonReadOnly;
    bool SaveVisible, SaveEnabled, SaveAsCommonVisible, OpenVisible, DeleteVisible;
  };
  const TCase cases[] = {
      {"all rights", true, true, false, true, true, true, true, true},
      {"common kept read-only by the server", true, true, true, true, false, false, true, true},
      // The common template without its right is edited as a new private one.
      {"private right only", true, false, false, true, true, false, true, true},
      {"no store", false, true, false, false, false, false, false, false},
  };
  TSilentModeScope silent;
  for (const TCase& c : cases) {
    Registry->SetTemplate(c.WithStore ? Ref<ITemplateMgr>(Store) : nullptr);
    SysAdmin->RightsMgr->AllowAll = c.CommonRight;
    SysAdmin->RightsMgr->Granted = {{TemplateRightKey(tmViewManager, tacPrivate), true}};
    Asc->ReadOnlyTables.clear();
    if (c.CommonReadOnly) Asc->ReadOnlyTables["Template"] = true;
    TTemplateCfg cfg{tacCommon, "centrum", "x"};
    Run(tmViewManager, cfg, [&](TTextTemplateDlg& d) {
      Type(d, "y");
      d.LoadTemplates();
      EXPECT_EQ(d.SaveTemplateAct()->isVisible(), c.SaveVisible) << c.Name;
      if (c.SaveVisible) {
        EXPECT_EQ(d.SaveTemplateAct()->isEnabled(), c.SaveEnabled) << c.Name;
      }
      EXPECT_EQ(d.SaveTemplateAsCommonAct()->isVisible(), c.SaveAsCommonVisible) << c.Name;
      EXPECT_EQ(d.OpenTemplateAct()->isVisible(), c.OpenVisible) << c.Name;
      EXPECT_EQ(d.DeleteTemplateAct()->isVisible(), c.DeleteVisible) << c.Name;
      EXPECT_TRUE(d.ImportTemplateAct()->isVisible()) << c.Name;
      EXPECT_TRUE(d.ExportTemplateAct()->isVisible()) << c.Name;
      d.Editor->setText(QString::fromStdString(d.OldData()));
    });
  }
  // A common template the server keeps read-only is refused even when asked directly.
  Registry->SetTemplate(Store);
  Asc->ReadOnlyTables["Template"] = true;
  TTemplateCfg cfg{tacCommon, "centrum", "x"};
  Run(tmViewManager, cfg, [&](TTextTemplateDlg& d) {
    Type(d, "z");
    EXPECT_FALSE(d.SaveTemplate(tacCommon, "centrum"));
    EXPECT_FALSE(d.SaveTemplate(tacFactory, "centrum"));
    d.Editor->setText(QString::fromStdString(d.OldData()));
  });
  EXPECT_EQ(Stored(tmViewManager, tacCommon, "centrum"), "x");
}

TEST_F(TemplateDlg, ExportAddsTheModeExtensionAndImportReadsItBack) {
  TSilentModeScope silent;
  TTemplateCfg cfg;
  const std::string bare = (Folder / "vysoké").string();
  Run(tmFilter, cfg, [&](TTextTemplateDlg& d) {
    d.Editor->setText("Výška > 10");
    TTextTemplateDlg::FileAnswer = bare;
    d.ExportBtnClick();
    EXPECT_EQ(TTextTemplateDlg::OfferedFile, "Filtry v seznamech.flt");
    d.NewTemplateMnuClick();  // silent: the question answers cancel, nothing changes
    EXPECT_EQ(d.GetTemplateData(), "Výška > 10");
    d.Editor->setText(QString::fromStdString(d.OldData()));
    d.NewTemplateMnuClick();
    EXPECT_EQ(d.GetTemplateData(), "");
    TTextTemplateDlg::FileAnswer = bare + ".flt";
    d.ImportBtnClick();
    EXPECT_EQ(d.GetTemplateData(), "Výška > 10");
    EXPECT_FALSE(d.IsModified());
  });
  // The file holds ANSI bytes.
  std::ifstream in(bare + ".flt", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "V\xFD\x9Aka > 10");

  std::string text, error;
  const std::string empty = (Folder / "prázdný.flt").string();
  std::ofstream(empty).close();
  EXPECT_FALSE(TemplateFileRead(empty, text, error));
  EXPECT_EQ(error, "Chyba při čtení souboru!");
  EXPECT_FALSE(TemplateFileRead((Folder / "není.flt").string(), text, error));
}

// An export that fails part way (here the process's file size limit stops the write) leaves the
// file that was there as it was, not cut to what was written, and no file of its own beside it.
TEST_F(TemplateDlg, AFailedExportLeavesTheOldFileWhole) {
  const std::string file = (Folder / "vysoké.flt").string();
  std::string error;
  ASSERT_TRUE(TemplateFileWrite(file, "Výška > 10", error)) << error;
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const rlimit small{64, saved.rlim_max};
  void (*savedSignal)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = TemplateFileWrite(file, std::string(4096, 'x'), error);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, savedSignal);
  EXPECT_FALSE(written);
  EXPECT_EQ(error, "Chyba při zápisu souboru!");
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "V\xFD\x9Aka > 10");
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(Folder)) ++files;
  EXPECT_EQ(files, 1);
}

TEST_F(TemplateDlg, ConfigurationSectionKeepsTheChosenTemplate) {
  ASSERT_TRUE(Store->Write(tmFilter, "Stromy", tacCommon, "vysoké", "<common/>", false));
  Ref<TMemCfgStorage> cfg = MakeRef<TMemCfgStorage>();
  // Never written: the common default when there is one, else the factory default, else none.
  TTemplateCfg t = TTemplateDlg::LoadCfg(*cfg, "S", tmFilter, "Stromy");
  EXPECT_EQ(t.Name, "");
  Store->RegisterTemplate(tmFilter, "Stromy", "tovární", "RES_NONE", true);
  t = TTemplateDlg::LoadCfg(*cfg, "S", tmFilter, "Stromy");
  EXPECT_EQ(t.Access, tacFactory);
  EXPECT_EQ(t.Name, "tovární");
  ASSERT_TRUE(Store->Write(tmFilter, "Stromy", tacCommon, "vysoké", "<common/>", true));
  t = TTemplateDlg::LoadCfg(*cfg, "S", tmFilter, "Stromy");
  EXPECT_EQ(t.Access, tacCommon);
  EXPECT_EQ(t.Name, "vysoké");
  EXPECT_EQ(t.Data, "<common/>");

  // A private template keeps its data in the section (Czech text survives); a common one is
  // read again from the store, and one that is gone has no data.
  TTemplateDlg::SaveCfg(*cfg, "P", TTemplateCfg{tacPrivate, "moje", "<f v=\"Lípa\"/>"});
  t = TTemplateDlg::LoadCfg(*cfg, "P", tmFilter, "Stromy");
  EXPECT_EQ(t.Name, "moje");
  EXPECT_EQ(t.Data, "<f v=\"Lípa\"/>");
  TTemplateDlg::SaveCfg(*cfg, "C", TTemplateCfg{tacCommon, "vysoké", "stará data"});
  EXPECT_EQ(TTemplateDlg::LoadCfg(*cfg, "C", tmFilter, "Stromy").Data, "<common/>");
  TTemplateDlg::SaveCfg(*cfg, "G", TTemplateCfg{tacCommon, "není", "stará data"});
  EXPECT_EQ(TTemplateDlg::LoadCfg(*cfg, "G", tmFilter, "Stromy").Data, "");
  // A damaged data value gives an empty setting.
  cfg->WriteString("D", "Name", "moje");
  cfg->WriteString("D", "Data", "***");
  EXPECT_EQ(TTemplateDlg::LoadCfg(*cfg, "D", tmFilter, "Stromy").Data, "");
}

}  // namespace
}  // namespace korvi
