// The attached application files dialog over the vector layer on the embedded engine, with real
// events: its rows (state and content of each file), the commands its selection enables, the
// rebuild from the database, detaching a file with a password, the copy that accepts a file kept
// under the MD5 digest of its password, the deletion after its question and the editors' own
// checks; every question and input is answered by clicking its dialog.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <set>

#include "base/R_Hash.h"
#include "config/Ed_InputEdit.h"
#include "config/T_MapCfgStorage.h"
#include "ui/I_MapCfg.h"
#include "layers/grf/admin/Ed_GrfInfoDlg.h"
#include "layers/grf/layer/tests/WorkObjectsKit.h"
#include "ui/tests/UiTestUtils.h"

namespace korvi {
namespace {

class GrfInfoDialog : public workobjectstest::TWorkObjectsFixture {
protected:
  void SetUp() override {
    TWorkObjectsFixture::SetUp();
    TGrfAdminHooks& h = GrfAdminHooks();
    h.Layer = [this] { return Ref<ILayerGrfApp>(Layer); };
    h.CreateFile = [this](const std::string& T, const std::string& P, const std::vector<std::string>& S) {
      return Layer->CreateGrfFile(T, P, S);
    };
    h.ValidName = [this](const std::string& T, std::string& Why) { return Layer->ValidGrfTableName(T, Why); };
    h.AttachedDatabases = [this](const std::string& T) { return Layer->AttachedDatabases(T); };
    h.TableSize = [](const std::string&, const std::string&) { return std::int64_t(1536); };
    {
      TJivError e;
      Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
      ASSERT_TRUE(f);
      f->CalcSystemInfo();
    }
    // A file whose table vanished and a file kept under a password the configuration has wrong.
    MakeFile("Tajny", "heslo");
    Layer->GrfCfg()->FileAdd(false, "Zmizely", "");
    Layer->GrfCfg()->FileAdd(true, "Tajny", "spatne");
  }
  void TearDown() override {
    Dlg.reset();
    GrfAdminHooks() = TGrfAdminHooks{};
    TWorkObjectsFixture::TearDown();
  }
  void MakeFile(const std::string& Name, const std::string& Password) {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", Name, Password, true, e);
    ASSERT_TRUE(f) << JivErrorText(e);
    f->Close();
  }
  void Open() {
    Dlg = std::make_unique<TGrfInfoDlg>();
    Dlg->Admin().Message = [this](TAniDialogType, const std::string& T) { Boxes.push_back(T); };
    Dlg->Admin().ProgressLine = [this](TAniDialogType, const std::string& T) { Lines.push_back(T); };
    Dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Dlg.get()));
  }
  // Clicks the row of a file (with Ctrl: adds it to the selection).
  void Click(const std::string& Name, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
    QTreeWidgetItem* it = Dlg->Item(Name);
    ASSERT_TRUE(it) << Name;
    QTreeWidget* t = Dlg->Tree();
    const QRect r = t->visualItemRect(it);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, Mods, QPoint(r.left() + 60, r.center().y()));
  }
  std::string Cell(const std::string& Name, int Column) {
    QTreeWidgetItem* it = Dlg->Item(Name);
    return it ? it->text(Column).toStdString() : "?";
  }
  std::set<std::string> Attached() {
    std::set<std::string> r;
    for (int i = 0; i < Layer->GrfCfg()->FileCount(); ++i) r.insert(Layer->GrfCfg()->GetFileCfg(i)->TableName());
    return r;
  }
  bool Opens(const std::string& Table, const std::string& Password) {
    TJivError e;
    return TGrfFile::Open("DATA", Table, Password, false, e) != nullptr;
  }
  // Answers the modal dialogs that the command opens, in order: a message box by the caption of
  // its button, an input dialog by the values of its rows ("1"/"0" for check boxes) and OK.
  struct TStep {
    std::string Button;
    std::vector<std::string> Values;
  };
  void Run(QAction* Command, std::vector<TStep> Steps) {
    ASSERT_TRUE(Command);
    TSilentModeScope loud(false);
    std::size_t next = 0;
    std::function<void()> arm;
    arm = [&] {
      if (next >= Steps.size()) return;
      test::WhenModal(
          [&](QWidget* W) {
            const TStep step = Steps[next++];
            arm();
            if (auto* box = qobject_cast<TAniDialog*>(W)) {
              Boxes.push_back(box->Text());
              for (QPushButton* b : {box->OKBtn, box->NoBtn, box->CancelBtn})
                if (b->isVisible() && b->text() == QString::fromStdString(step.Button)) {
                  QTest::mouseClick(b, Qt::LeftButton);
                  return;
                }
              QTest::mouseClick(box->OKBtn, Qt::LeftButton);
            } else if (auto* in = dynamic_cast<TInputEditDlg*>(W)) {
              for (std::size_t i = 0; i < step.Values.size(); ++i) {
                QWidget* c = in->RowControl(static_cast<int>(i));
                if (auto* e = qobject_cast<QLineEdit*>(c)) {
                  e->setFocus();
                  e->selectAll();
                  QTest::keyClicks(e, QString::fromStdString(step.Values[i]));
                } else if (auto* k = qobject_cast<QCheckBox*>(c)) {
                  if (k->isChecked() != (step.Values[i] == "1")) QTest::mouseClick(k, Qt::LeftButton);
                }
              }
              QTest::mouseClick(step.Button == "Zrušit" ? in->CancelBtn() : in->OkBtn(), Qt::LeftButton);
            }
          },
          10000, [](QWidget* W) { return qobject_cast<TAniDialog*>(W) || dynamic_cast<TInputEditDlg*>(W); });
    };
    arm();
    Command->trigger();
    EXPECT_EQ(next, Steps.size()) << "every expected dialog came";
  }

  std::unique_ptr<TGrfInfoDlg> Dlg;
  std::vector<std::string> Boxes;
};

TEST_F(GrfInfoDialog, WithoutTheRightTheDialogDoesNotOpen) {
  SysAdmin->RightsMgr->AllowAll = false;
  TSilentModeScope loud(false);
  std::vector<std::string> texts;
  test::WhenModal([&](QWidget* W) {
    auto* box = qobject_cast<TAniDialog*>(W);
    if (box) texts.push_back(box->Text());
    W->close();
  });
  TGrfInfoDlg::Execute();
  EXPECT_EQ(texts, std::vector<std::string>{"Nemáte oprávnění editovat tabulku připojených aplikačních souborů!"});
}

// Opened by the layer, the table runs between the layer's releases: files held for an operation
// are let go and the cache emptied before; afterwards the active file follows the table (here the
// active file is switched off in it) and the display and toolbar are rebuilt.
TEST_F(GrfInfoDialog, TheLayersTableBringsTheLayerBackInStepAfterwards) {
  std::vector<std::string> calls;
  GrfAdminHooks().ReleaseTransactionFiles = [&] { calls.push_back("release " + std::to_string(Reg->GrfCache->Count())); };
  GrfAdminHooks().LayerDisplayChanged = [&] { calls.push_back("display"); };
  GrfAdminHooks().RefreshControls = [&] { calls.push_back("controls"); };
  Ref<ILayerGrfCfgEx> cfg = Layer->GrfCfg();
  const int park = cfg->GetFileIndex("Park"), secret = cfg->GetFileIndex("Tajny");
  cfg->SetActiveFileIndex(park);
  ASSERT_EQ(cfg->ActiveFileIndex(), park);
  ASSERT_TRUE(Reg->GrfCache->CreateDefinition(ltGrf, TJivFullName::Make("DATA", "Park", ""), 128, 0, 0, false));
  ASSERT_GT(Reg->GrfCache->Count(), 0);
  int cachedInside = -1;
  test::WhenModal([&](QWidget* W) {
    auto* dlg = dynamic_cast<TGrfInfoDlg*>(W);
    ASSERT_TRUE(dlg);
    cachedInside = Reg->GrfCache->Count();
    dlg->Tree()->setCurrentItem(dlg->Item("Park"));
    dlg->Item("Park")->setSelected(true);
    dlg->Command("ClearVisibilityMnu")->trigger();
    // A definition read while the table is open is of files the table may have changed.
    Reg->GrfCache->CreateDefinition(ltGrf, TJivFullName::Make("DATA", "Park", ""), 128, 0, 0, false);
    W->close();
  });
  TGrfInfoDlg::Browse();
  EXPECT_EQ(cachedInside, 0) << "emptied before the table";
  // The definition read inside is read from its file again (the new active file's may be cached).
  const int hits = Reg->GrfCache->CacheHits(), misses = Reg->GrfCache->CacheMiss();
  Reg->GrfCache->CreateDefinition(ltGrf, TJivFullName::Make("DATA", "Park", ""), 128, 0, 0, false);
  EXPECT_EQ(Reg->GrfCache->CacheHits(), hits) << "emptied after the table";
  EXPECT_EQ(Reg->GrfCache->CacheMiss(), misses + 1);
  EXPECT_FALSE(cfg->GetFileUse(park));
  EXPECT_EQ(cfg->ActiveFileIndex(), secret) << "the active file is the first one in use";
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].rfind("release ", 0), 0u) << "released first";
  EXPECT_EQ(calls[1], "display");
  EXPECT_EQ(calls[2], "controls");

  // Without the right the table does not open and the layer stays as it is.
  calls.clear();
  SysAdmin->RightsMgr->AllowAll = false;
  cfg->SetActiveFileIndex(park);
  TGrfInfoDlg::Browse();
  EXPECT_EQ(cfg->ActiveFileIndex(), park);
  EXPECT_EQ(calls.size(), 1u) << "only the release before";
}

TEST_F(GrfInfoDialog, RowsShowEachFilesStateAndContentSortedByName) {
  Open();
  EXPECT_EQ(Dlg->Names(), (std::vector<std::string>{"Park", "Tajny", "Zmizely"}));
  EXPECT_EQ(Dlg->Status()->text().toStdString(), " 3 souborů");
  struct TCase {
    const char* Name;
    int Column;
    const char* Text;
  };
  for (const TCase& c : {TCase{"Park", 2, "bez chyby"}, TCase{"Park", 3, "3"}, TCase{"Park", 4, "B"},
                         TCase{"Park", 5, "1"}, TCase{"Park", 6, "1,5 kB"}, TCase{"Park", 7, "1.4"},
                         TCase{"Zmizely", 2, "tabulka neexistuje"}, TCase{"Zmizely", 3, ""},
                         TCase{"Zmizely", 6, "0 kB"}, TCase{"Zmizely", 7, ""}, TCase{"Tajny", 2, "chybné heslo"}})
    EXPECT_EQ(Cell(c.Name, c.Column), c.Text) << c.Name << " " << c.Column;
  EXPECT_EQ(Dlg->Item("Zmizely")->foreground(2).color(), QColor(Qt::red));
  EXPECT_EQ(Dlg->Item("Park")->checkState(0), Qt::Checked);
  EXPECT_EQ(Dlg->Item("Zmizely")->checkState(0), Qt::Unchecked);
  EXPECT_FALSE(Dlg->Item("Tajny")->icon(1).isNull()) << "a stored password shows the key";
  EXPECT_TRUE(Dlg->Item("Park")->icon(1).isNull()) << "no password, no key";
}

TEST_F(GrfInfoDialog, ColumnTexts) {
  EXPECT_EQ(GrfInfoLevelsText({1, 2, 3, 5}), "1..3,5");
  EXPECT_EQ(GrfInfoLevelsText({7}), "7");
  EXPECT_EQ(GrfInfoLevelsText({}), "");
  EXPECT_EQ(GrfInfoKindsText((1 << 1) | (1 << 3) | (1 << 9)), "BPA");
  EXPECT_EQ(GrfInfoSizeText(0), "0 kB");
  EXPECT_EQ(GrfInfoSizeText(2500000), "2,4 MB");
  EXPECT_EQ(GrfInfoSizeText(3000000000LL), "2,8 GB");
  TGrfInfoRow r;
  r.ObjectCount = 2;
  r.MinVersion = TVersion(0x0102);
  r.MaxVersion = TVersion(0x0104);
  EXPECT_EQ(GrfInfoVersionText(r), "1.2 - 1.4");
  r.ObjectCount = 0;
  EXPECT_EQ(GrfInfoVersionText(r), "");
}

TEST_F(GrfInfoDialog, TheSelectionDecidesWhichCommandsAreEnabled) {
  Open();
  auto on = [&](const char* N) { return Dlg->Command(N)->isEnabled(); };
  Click("Park");
  for (const char* n : {"DeleteMnu", "RenameMnu", "DuplicateMnu", "ChangePasswordMnu", "AdoptMnu", "PackMnu",
                        "RenewInfoMnu", "InfoMnu", "CreateMnu", "A_Remove"})
    EXPECT_TRUE(on(n)) << n;
  Click("Zmizely", Qt::ControlModifier);
  for (const char* n : {"CreateMnu", "A_Remove", "ToogleVisibilityMnu", "SelectAllMnu"}) EXPECT_TRUE(on(n)) << n;
  for (const char* n : {"DeleteMnu", "RenameMnu", "DuplicateMnu", "ChangePasswordMnu", "AdoptMnu", "PackMnu",
                        "RenewInfoMnu", "InfoMnu"})
    EXPECT_FALSE(on(n)) << n;

  // Without rights the file items are hidden; "Informace o souboru" needs none.
  SysAdmin->RightsMgr->AllowAll = false;
  Dlg->UpdateControls();
  for (const char* n : {"CreateMnu", "DeleteMnu", "RenameMnu", "PackMnu"})
    EXPECT_FALSE(Dlg->Command(n)->isVisible()) << n;
  EXPECT_TRUE(Dlg->Command("InfoMnu")->isVisible());
}

TEST_F(GrfInfoDialog, AnEmptyTableLeavesTheSelectionCommandsDisabled) {
  for (const char* n : {"Park", "Zmizely", "Tajny"}) Layer->GrfCfg()->FileDelete(n);
  Open();
  EXPECT_EQ(Dlg->Status()->text().toStdString(), " 0 souborů");
  EXPECT_FALSE(Dlg->Command("SelectAllMnu")->isEnabled());
  EXPECT_FALSE(Dlg->Command("InvertAllMnu")->isEnabled());
  EXPECT_TRUE(Dlg->Command("A_Refresh")->isEnabled());
}

TEST_F(GrfInfoDialog, TickingARowSwitchesTheFilesDisplay) {
  Open();
  QTreeWidgetItem* it = Dlg->Item("Zmizely");
  const QRect r = Dlg->Tree()->visualItemRect(it);
  // The check box sits at the start of the first column.
  const int i = Layer->GrfCfg()->GetFileIndex("Zmizely");
  for (int k = 4; k < 40 && !Layer->GrfCfg()->GetFileUse(i); k += 4)
    QTest::mouseClick(Dlg->Tree()->viewport(), Qt::LeftButton, {}, QPoint(r.left() + k, r.center().y()));
  EXPECT_TRUE(Layer->GrfCfg()->GetFileUse(i));
  EXPECT_EQ(it->checkState(0), Qt::Checked);
  Click("Park");
  Dlg->Command("ClearVisibilityMnu")->trigger();
  EXPECT_FALSE(Layer->GrfCfg()->GetFileUse(Layer->GrfCfg()->GetFileIndex("Park")));
  EXPECT_EQ(Dlg->Item("Park")->checkState(0), Qt::Unchecked);
}

TEST_F(GrfInfoDialog, RebuildAttachesTheGraphicFilesAndDropsVanishedOnes) {
  MakeFile("Novy", "");
  MakeFile("Zamceny", "klic");
  ASSERT_TRUE(Mgr->TableCreate("eng", "DATA", "Louka", "",
                               MakeJivFields({TjivField::Make("A", "", jivInt32, 0, fmData, "A")}), {},
                               EmptyJivTableInfo, false, ""));
  Open();
  QTest::mouseClick(Dlg->findChild<QPushButton*>("A_RefreshBtn"), Qt::LeftButton);
  EXPECT_EQ(Attached(), (std::set<std::string>{"Park", "Tajny", "Novy"}));
  EXPECT_EQ(Dlg->Names(), (std::vector<std::string>{"Novy", "Park", "Tajny"}));
  EXPECT_FALSE(Layer->GrfCfg()->GetFileUse(Layer->GrfCfg()->GetFileIndex("Novy")));
  EXPECT_EQ(Dlg->Item("Novy")->foreground(0).color(), QColor(Qt::blue));
  EXPECT_EQ(Cell("Novy", 2), "bez chyby");
  EXPECT_EQ(Lines, std::vector<std::string>{"Zamceny - neznámé heslo (připojte ručně)"});
}

TEST_F(GrfInfoDialog, DetachingAFileWithAPasswordAsksFirst) {
  Layer->GrfCfg()->GetFileCfg(Layer->GrfCfg()->GetFileIndex("Tajny"))->SetPassword("heslo");
  for (const char* answer : {"Ne", "Ano"}) {
    SCOPED_TRACE(answer);
    Boxes.clear();
    if (!Layer->GrfCfg()->FileExists("Zmizely")) Layer->GrfCfg()->FileAdd(false, "Zmizely", "");
    Open();
    Click("Tajny");
    Click("Zmizely", Qt::ControlModifier);
    Run(Dlg->Command("A_Remove"), {{answer, {}}});
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0],
              "Odpojit zaheslovaný soubor Tajny?<br>Ztráta hesla může vést ke ZTÁTĚ VŠECH DAT v souboru bez možnosti "
              "obnovení!");
    EXPECT_FALSE(Layer->GrfCfg()->FileExists("Zmizely"));
    EXPECT_EQ(Layer->GrfCfg()->FileExists("Tajny"), std::string(answer) == "Ne");
    EXPECT_TRUE(Opens("Tajny", "heslo")) << "the table itself stays";
  }
}

TEST_F(GrfInfoDialog, FocusingAFileWithAWrongPasswordAsksForIt) {
  Open();
  TSilentModeScope loud(false);
  bool asked = false;
  test::WhenModal([&](QWidget* W) {
    auto* in = dynamic_cast<TInputEditDlg*>(W);
    if (!in) return W->close(), void();
    asked = true;
    auto* e = qobject_cast<QLineEdit*>(in->RowControl(0));
    QTest::keyClicks(e, "heslo");
    QTest::mouseClick(in->OkBtn(), Qt::LeftButton);
  });
  Click("Tajny");
  EXPECT_TRUE(asked);
  EXPECT_EQ(Layer->GrfCfg()->FilePassword("Tajny"), "heslo");
  EXPECT_EQ(Cell("Tajny", 2), "bez chyby");
}

TEST_F(GrfInfoDialog, CopyAcceptsTheTypedPasswordOrItsDigestAndChecksTheRepetition) {
  // Park is kept under the MD5 digest of "heslo", as older clients stored it.
  ASSERT_TRUE(Mgr->TableChangePassword("eng", "DATA", "Park", "", StrToMD5("heslo")));
  Layer->GrfCfg()->FileDelete("Park");
  Layer->GrfCfg()->FileAdd(true, "Park", StrToMD5("heslo"));
  struct TCase {
    const char* What;
    std::vector<std::string> Values;  // new name, old, new, repeat
    bool Copied;
    std::string Box;  // the beginning of the box shown, empty for none
  };
  const std::vector<TCase> cases{
      {"wrong old password", {"Kopie", "spatne", "n", "n"}, false, "<B>Nepodařilo se otevřít aplikační soubor"},
      {"unequal repetition", {"Kopie", "heslo", "n", "m"}, false, "Heslo není správně zopakováno!"},
      {"the typed password of a digest", {"Kopie", "heslo", "n", "n"}, true, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Boxes.clear();
    Open();
    Click("Park");
    std::vector<TStep> steps{{"", c.Values}};
    if (!c.Box.empty()) steps.push_back({"OK", {}});
    Run(Dlg->Command("DuplicateMnu"), steps);
    EXPECT_EQ(Opens("Kopie", "n"), c.Copied);
    EXPECT_EQ(Layer->GrfCfg()->FileExists("Kopie"), c.Copied);
    if (c.Box.empty()) {
      EXPECT_TRUE(Boxes.empty()) << Boxes.front();
    } else {
      ASSERT_EQ(Boxes.size(), 1u);
      EXPECT_EQ(Boxes[0].rfind(c.Box, 0), 0u) << Boxes[0];
    }
  }
  EXPECT_NE(Dlg->Item("Kopie"), nullptr) << "the table shows the copy";
}

TEST_F(GrfInfoDialog, DeleteAsksAndRemovesTheFileAndItsRow) {
  for (const char* answer : {"Ne", "Ano"}) {
    SCOPED_TRACE(answer);
    Boxes.clear();
    MakeFile("Stary", "");
    if (!Layer->GrfCfg()->FileExists("Stary")) Layer->GrfCfg()->FileAdd(false, "Stary", "");
    Open();
    Click("Stary");
    Run(Dlg->Command("DeleteMnu"), {{answer, {}}});
    ASSERT_FALSE(Boxes.empty());
    EXPECT_EQ(Boxes[0], "Skutečně odstranit aplikační soubor Stary?<Br>Grafické objekty i interní databáze budou ztraceny!");
    const bool kept = std::string(answer) == "Ne";
    EXPECT_EQ(Opens("Stary", ""), kept);
    EXPECT_EQ(Dlg->Item("Stary") != nullptr, kept);
  }
}

TEST_F(GrfInfoDialog, EditorsCheckTheirRightAgainAndOpenOnTheLayersDatabase) {
  std::vector<std::string> opened;
  for (const char* n : {"LevelsMnu", "FileAccessMnu"})
    GrfAdminHooks().Editors[n] = [&opened, n](const TJivFullName& T) {
      opened.push_back(std::string(n) + " " + T.DatabaseName + "/" + T.TableName);
      return false;
    };
  // No active file: the editors still work in the layer's database.
  Layer->GrfCfg()->SetFileUse(0, false);
  Open();
  EXPECT_FALSE(Dlg->Command("PaletteMnu")->isVisible()) << "an editor the program lacks stays hidden";
  Click("Park");
  ASSERT_TRUE(Dlg->Command("LevelsMnu")->isEnabled());
  Dlg->Command("LevelsMnu")->trigger();
  EXPECT_EQ(opened, std::vector<std::string>{"LevelsMnu DATA/Park"});
  SysAdmin->RightsMgr->AllowAll = false;
  Run(Dlg->Command("LevelsMnu"), {{"OK", {}}});
  EXPECT_EQ(Boxes, std::vector<std::string>{"Nemáte oprávnění k editaci vrstev aplikačního souboru"});
  EXPECT_EQ(opened.size(), 1u);
}

TEST_F(GrfInfoDialog, CreateMakesTheFileFromTheFocusedTemplate) {
  Open();
  Click("Park");
  Run(Dlg->Command("CreateMnu"), {{"", {"Sad", "", "", "1", "1", "1", "1"}}});
  EXPECT_TRUE(Opens("Sad", ""));
  EXPECT_TRUE(Layer->GrfCfg()->FileExists("Sad"));
  EXPECT_NE(Dlg->Item("Sad"), nullptr);
  TJivError e;
  Ref<IGrfFile> f = TGrfFile::Open("DATA", "Sad", "", false, e);
  Ref<INVLevels> levels = f ? QueryInterface<INVLevels>(f->ObjectRead(TGrfIdt::Make(128, 0, 0, 0))) : nullptr;
  ASSERT_TRUE(levels);
  EXPECT_EQ(levels->GetLevelShortName(1, "???"), "Stromy");
}

}  // namespace
}  // namespace korvi

namespace korvi {
namespace {

TEST_F(GrfInfoDialog, AdoptAndPackRunOnlyAfterTheirQuestion) {
  Asc->Name = "Jiná";
  Asc->Owner = 5;
  auto appName = [&] {
    Ref<IjivTable> t = Mgr->TableOpen("eng", "DATA", "Park", "");
    return t ? t->GetTableInfo().AppName : std::string("?");
  };
  struct TCase {
    const char* Command;
    const char* Question;
    const char* Answer;
    bool Adopted;
  };
  for (const TCase& c : {TCase{"AdoptMnu", "Změnit aplikaci a vlastníka souboru Park?", "Ne", false},
                         TCase{"PackMnu", "Stlačit volné místo v souboru Park?<br>(musí být exkluzivní přístup)", "Ano",
                               false},
                         TCase{"AdoptMnu", "Změnit aplikaci a vlastníka souboru Park?", "Ano", true}}) {
    SCOPED_TRACE(std::string(c.Command) + " " + c.Answer);
    Boxes.clear();
    Lines.clear();
    Open();
    Click("Park");
    Run(Dlg->Command(c.Command), {{c.Answer, {}}});
    ASSERT_FALSE(Boxes.empty());
    EXPECT_EQ(Boxes[0], c.Question);
    EXPECT_EQ(appName() == "Jiná", c.Adopted);
    EXPECT_TRUE(Lines.empty()) << Lines.front();
    // Another application's file opens only once adopted.
    EXPECT_EQ(Opens("Park", ""), c.Adopted);
  }
}

TEST_F(GrfInfoDialog, ChangePasswordWarnsAsksAndKeepsTheFileAttached) {
  Open();
  Click("Park");
  Run(Dlg->Command("ChangePasswordMnu"), {{"OK", {}}, {"", {"", "nove", "nove"}}});
  ASSERT_FALSE(Boxes.empty());
  EXPECT_EQ(Boxes[0].rfind("Zaheslování souboru znemožní jakýkoliv přístup", 0), 0u) << Boxes[0];
  EXPECT_TRUE(Opens("Park", "nove"));
  EXPECT_EQ(Layer->GrfCfg()->FilePassword("Park"), "nove");
  EXPECT_EQ(Cell("Park", 2), "bez chyby");
}

TEST_F(GrfInfoDialog, RenameTakesTheNewNameIntoTheTable) {
  Open();
  Click("Park");
  Run(Dlg->Command("RenameMnu"), {{"", {"Sad"}}});
  EXPECT_TRUE(Layer->GrfCfg()->FileExists("Sad"));
  EXPECT_FALSE(Layer->GrfCfg()->FileExists("Park"));
  EXPECT_NE(Dlg->Item("Sad"), nullptr);
  EXPECT_EQ(Dlg->Item("Park"), nullptr);
}

TEST_F(GrfInfoDialog, RecomputingTheInformationNeedsNoActiveFile) {
  Layer->GrfCfg()->SetFileUse(Layer->GrfCfg()->GetFileIndex("Park"), false);
  ASSERT_EQ(Layer->ActiveDatabaseName(), "");
  {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
    Ref<TObjPoint> p(new TObjPoint());
    p->SetLevel(2);
    p->SetNumber(9);
    p->SetOrigin(TMapCoordF{workobjectstest::Y0 + 90, workobjectstest::X0});
    ASSERT_TRUE(f->ObjectInsert(p, true));
  }
  Open();
  Click("Park");
  Run(Dlg->Command("RenewInfoMnu"), {});
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
  EXPECT_EQ(Cell("Park", 3), "4");
  EXPECT_EQ(Cell("Park", 5), "1..2");
}

TEST_F(GrfInfoDialog, TheReportHasTheColumnsAndOneRowAFile) {
  Open();
  const std::vector<std::string> r = Dlg->ReportLines();
  ASSERT_EQ(r.size(), 7u);
  EXPECT_EQ(r[0], "<h1>Soubory Mapového podkladu</h1>");
  EXPECT_EQ(r[2],
            "<tr><th>Soubor</th><th>Heslo</th><th>Připojení</th><th>Objektů</th><th>Druhy</th><th>Vrstvy</th>"
            "<th>Velikost</th><th>Verze objektů</th></tr>");
  EXPECT_EQ(r[3].rfind("<tr><td>Park</td><td></td><td>bez chyby</td><td align=\"right\">3</td><td>B</td>", 0), 0u)
      << r[3];
}

}  // namespace
}  // namespace korvi

namespace korvi {
namespace {

TEST_F(GrfInfoDialog, TheColumnLayoutIsKeptWithTheDialogsPlacement) {
  SetRegistryCfgStorage(NewMapCfgStorage());
  Open();
  Dlg->Tree()->setColumnWidth(5, 222);
  Dlg->Tree()->header()->moveSection(Dlg->Tree()->header()->visualIndex(7), 1);
  Dlg->hide();
  Open();
  EXPECT_EQ(Dlg->Tree()->columnWidth(5), 222);
  EXPECT_EQ(Dlg->Tree()->header()->visualIndex(7), 1);
  EXPECT_EQ(Dlg->Tree()->header()->visualIndex(0), 0);
  Dlg->hide();
  SetRegistryCfgStorage(nullptr);
}

}  // namespace
}  // namespace korvi

#include "dbaccess/tables/F_OpenTableDlg.h"

namespace korvi {
namespace {

TEST_F(GrfInfoDialog, AttachTakesAGraphicTableOfTheLayersDatabaseOnce) {
  MakeFile("Novy", "");
  for (const char* table : {"Novy", "Park"}) {
    SCOPED_TRACE(table);
    Boxes.clear();
    Open();
    TSilentModeScope loud(false);
    bool chosen = false;
    // The table choice lists the tables of the layer's database: the test picks one and confirms.
    auto choose = [&](QWidget* W) {
      auto* d = dynamic_cast<TOpenTableDlg*>(W);
      if (!d) return;
      QList<QTreeWidgetItem*> found;
      for (int round = 0; round < 50 && found.isEmpty(); ++round) {
        QApplication::processEvents();
        for (int i = 0; i < d->Tree()->topLevelItemCount(); ++i) d->Tree()->topLevelItem(i)->setExpanded(true);
        found = d->Tree()->findItems(QString::fromUtf8(table), Qt::MatchExactly | Qt::MatchRecursive, 0);
      }
      if (!found.isEmpty()) {
        chosen = true;
        d->Tree()->setCurrentItem(found.front());
      }
      if (std::string(table) == "Park")
        test::WhenModal([&](QWidget* B) {
          if (auto* box = qobject_cast<TAniDialog*>(B)) {
            Boxes.push_back(box->Text());
            QTest::mouseClick(box->OKBtn, Qt::LeftButton);
          }
        });
      QTest::mouseClick(d->OkButton(), Qt::LeftButton);
    };
    test::WhenModal(choose, 10000, [](QWidget* W) { return dynamic_cast<TOpenTableDlg*>(W) != nullptr; });
    QTest::mouseClick(Dlg->findChild<QPushButton*>("A_InsertBtn"), Qt::LeftButton);
    EXPECT_TRUE(chosen);
    EXPECT_TRUE(Layer->GrfCfg()->FileExists(table));
    EXPECT_TRUE(Layer->GrfCfg()->GetFileUse(Layer->GrfCfg()->GetFileIndex(table)));
    EXPECT_NE(Dlg->Item(table), nullptr);
    if (std::string(table) == "Park")
      EXPECT_EQ(Boxes, std::vector<std::string>{"Soubor Park je již připojen!"});
    else
      EXPECT_TRUE(Boxes.empty());
  }
  EXPECT_EQ(Dlg->Names(), (std::vector<std::string>{"Novy", "Park", "Tajny", "Zmizely"}));
}

}  // namespace
}  // namespace korvi

namespace korvi {
namespace {

TEST_F(GrfInfoDialog, InternalDatabasesAreCheckedForEverySelectedFile) {
  const TjivFields fields = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, "Číslo")});
  const TjivIndices indices = MakeJivIndices({TjivIndex::Make("Id", "Id", "Číslo", true, true, false, false)});
  App->RegisterDatabase(1, "_Str", TVersion(0x0100), JivFieldsDataSize(fields), fields, indices, {}, "");
  Open();
  Click("Park");
  Click("Zmizely", Qt::ControlModifier);
  ASSERT_TRUE(Dlg->Command("DbMnu")->isEnabled());
  Run(Dlg->Command("DbMnu"), {{"", {"1", "0"}}});
  EXPECT_EQ(Lines, (std::vector<std::string>{"Park", "Park_Str: založeno", "Zkontrolováno 1 databází", "Zmizely"}));
  EXPECT_EQ(Boxes, std::vector<std::string>{"Soubor Zmizely neexistuje!"}) << "a vanished file gets no orphan tables";
  TStringList tables;
  Mgr->TableList("eng", "DATA", tables);
  EXPECT_GE(tables.IndexOf("Park_Str"), 0);
  EXPECT_LT(tables.IndexOf("Zmizely_Str"), 0);
}

}  // namespace
}  // namespace korvi
