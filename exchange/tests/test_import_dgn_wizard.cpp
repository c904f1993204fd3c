// The wizard of the DGN import into the active file, offscreen: a missing source keeps the first
// page, the level page proposes the destinations the application permits, its menu's commands
// (default settings, level-settings files of version 1 only, a new level), the extent shown for
// the third quadrant, the standing collision answer kept for the next time, and a whole run by
// the wizard's buttons.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QAbstractItemDelegate>
#include <QStyleOptionViewItem>
#include <QStackedWidget>
#include <QDoubleSpinBox>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

#include "base/T_CfgStorage.h"
#include "exchange/Ed_ImportDgnToGrf.h"
#include "exchange/dgn/DgnWrite.h"
#include "exchange/tests/ExchangeTestKit.h"
#include "objects/T_ObjLine.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "ui/tests/UiTestUtils.h"

namespace korvi {
namespace {

using exchangetest::ExchangeFixture;
using exchangetest::TLayerScript;

class TTestDgnImportWizard : public TfrmImportDgnToGrf {
public:
  using TfrmImportDgnToGrf::TfrmImportDgnToGrf;
  std::vector<std::string> Warnings, Errors;
  std::string LevelsFile;
  std::int32_t NewNumber = 0;
  std::string NewName;
  bool Rights = true;

protected:
  void ShowWarning(const std::string& Text) override { Warnings.push_back(Text); }
  void ShowError(const std::string& Text) override { Errors.push_back(Text); }
  bool HasRight(const std::string&) override { return Rights; }
  std::string AskLevelsFile(bool) override { return LevelsFile; }
  bool AskNewLevel(std::int32_t& Number, std::string& Name) override {
    Number = NewNumber;
    Name = NewName;
    return true;
  }
};

class DgnImportWizard : public ExchangeFixture {
protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    SetSilentMode(true);
    TJivError e;
    Dest = TGrfFile::Open("DATA", "Park", "", true, e);
    ASSERT_TRUE(Dest) << e.ToString();
    auto levels = MakeRef<TObjLevels>();
    levels->SetIdt(TGrfIdt::Make(128, 0, 0, 0));
    levels->AddLevel(70, "Stromy");
    levels->AddLevel(80, "Keře");
    levels->AddLevel(90, "Tajné");
    ASSERT_TRUE(Dest->ObjectWrite(levels, true));
    // DGN levels 2 "Cesty" (one line), 8 without a name (two) and 45 "Zakázaná" (one), all below
    // zero (the third quadrant).
    Source = Scratch + "/src.dgn";
    tDgnWriter w(Source);
    w.CoordKind = ckNegative;
    w.LevelLinks.push_back({{1, "Cesty"}, 0, 2, ""});
    w.LevelLinks.push_back({{2, ""}, 0, 8, ""});
    w.LevelLinks.push_back({{3, "Zakázaná"}, 0, 45, ""});
    std::string err;
    ASSERT_TRUE(w.WriteFileHdr(err)) << err;
    ASSERT_TRUE(w.WriteLevels(err)) << err;
    for (int i = 0; i < 4; ++i) {
      auto l = MakeRef<TObjLine>();
      l->SetLevel(i == 0 ? 1 : i < 3 ? 2 : 3);
      l->ElementAdd({{744000.0 + 10 * i, 1043000}, {744000.0 + 10 * i, 1043010}});
      ASSERT_TRUE(w.WriteObject(Ref<IGrfObject>(l.get()), TGrfDrawCfg{}, err)) << err;
    }
    ASSERT_TRUE(w.Close());
    C = MakeRef<TImportDgnToGrfController>("DATA", "Park", "");
    // Graphic levels 2, 8, 70 and 80 permit the import; 45 and 90 do not.
    Script.PermittedLevels = {2, 8, 70, 80};
    C->SetLayer(Script.Layer());
  }
  void TearDown() override {
    // The files close while the engine is still there.
    C = nullptr;
    Dest = nullptr;
    ExchangeFixture::TearDown();
  }
  std::unique_ptr<TTestDgnImportWizard> Make() {
    auto w = std::make_unique<TTestDgnImportWizard>(nullptr, C, Script.Layer());
    w->Start();
    return w;
  }
  static QWidget* Current(TfrmImportDgnToGrf& W) { return W.pgcProcessingOptions->currentWidget(); }
  // Goes on from the source page with the source typed.
  void ToLevels(TTestDgnImportWizard& W) {
    W.cbeSourceFileName->setText(QString::fromStdString(Source));
    W.sbtNextClick();
    ASSERT_EQ(Current(W), W.crPage2) << (W.Warnings.empty() ? "" : W.Warnings.back());
  }
  Ref<IGrfFile> Dest;
  std::string Source;
  Ref<TImportDgnToGrfController> C;
  TLayerScript Script;
};

TEST_F(DgnImportWizard, AMissingSourceKeepsTheFirstPage) {
  auto w = Make();
  w->cbeSourceFileName->setText(QString::fromStdString(Scratch + "/chybi.dgn"));
  w->sbtNextClick();
  EXPECT_EQ(Current(*w), w->crPage1);
  EXPECT_EQ(w->Warnings, std::vector<std::string>{"Zadejte prosím umístění a název zdrojového souboru."});
}

TEST_F(DgnImportWizard, TheLevelPageProposesThePermittedDestinations) {
  auto w = Make();
  ToLevels(*w);
  // Destinations: the file's permitted levels 70 and 80, and the DGN levels 2 and 8 that the
  // application permits as graphic levels (8 without a name gets one made of its number).
  std::vector<std::pair<int, std::string>> dest;
  for (const tGrfLevelRec& l : w->DestLevels()) dest.push_back({l.Number, l.Name});
  EXPECT_EQ(dest, (std::vector<std::pair<int, std::string>>{{2, "Cesty"}, {8, "vrstva 8"}, {70, "Stromy"}, {80, "Keře"}}));
  const auto rows = w->LevelRows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].DgnLevel, 2);
  EXPECT_EQ(rows[0].DestNumber, 2);  // its own number
  EXPECT_EQ(rows[1].DgnName, "???");
  EXPECT_EQ(rows[1].Count, 2);
  EXPECT_EQ(rows[2].DgnLevel, 45);
  EXPECT_EQ(rows[2].DestNumber, 2);  // not permitted: the first destination
  EXPECT_TRUE(rows[0].Checked && rows[1].Checked && rows[2].Checked);
  EXPECT_EQ(w->trvLevelLinks->topLevelItem(2)->text(1).toStdString(), "2 Cesty");
  // The kinds present: the line strings alone.
  ASSERT_EQ(w->trvElementKinds->topLevelItemCount(), 1);
  EXPECT_EQ(w->trvElementKinds->topLevelItem(0)->text(0).toStdString(), "Linie");  // line strings
  EXPECT_EQ(w->chbImportDefs->text().toStdString(), "Importovat definice bodových objektů (0)");

  // An edited destination: the number before the first blank, the rest its name.
  w->SetRowDest(w->trvLevelLinks->topLevelItem(0), "70 Stromy a keře");
  EXPECT_EQ(w->LevelRows()[0].DestNumber, 70);
  EXPECT_EQ(w->LevelRows()[0].DestName, "Stromy a keře");
  w->SetRowDest(w->trvLevelLinks->topLevelItem(1), "x");
  EXPECT_EQ(w->LevelRows()[1].DestNumber, 0);

  // Nothing checked: the page stays.
  w->CheckAllLevels(false);
  w->sbtNextClick();
  EXPECT_EQ(Current(*w), w->crPage2);
  EXPECT_EQ(w->Warnings.back(), DgnImportNoLevelText);
  w->DefaultLevels();
  for (const auto& r : w->LevelRows()) EXPECT_TRUE(r.Checked) << int(r.DgnLevel);
  EXPECT_EQ(w->LevelRows()[0].DestNumber, 2);
  w->trvElementKinds->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
  w->sbtNextClick();
  EXPECT_EQ(w->Warnings.back(), DgnImportNoKindText);
  w->trvElementKinds->topLevelItem(0)->setCheckState(0, Qt::Checked);
  w->trvLevelLinks->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
  w->sbtNextClick();
  ASSERT_EQ(Current(*w), w->crPage3);
  ASSERT_EQ(C->LevelLinks().size(), 3u);
  EXPECT_FALSE(C->SelectedLevels().test(45));
  EXPECT_TRUE(C->SelectedLevels().test(8));
}

TEST_F(DgnImportWizard, LevelSettingsFilesOfVersionOneAreSavedAndLoaded) {
  auto w = Make();
  ToLevels(*w);
  const std::string file = Scratch + "/vrstvy.ini";
  // Another wizard's section in the file stays when ours is saved into it.
  {
    auto other = MakeRef<TCfgStorage>();
    other->WriteInteger("Forms\\TfrmExportToDGN", "Version", 1);
    other->WriteInteger("Forms\\TfrmExportToDGN", "LevelLinks\\70", 12);
    ASSERT_TRUE(other->SaveToFile(file));
  }
  w->SetRowDest(w->trvLevelLinks->topLevelItem(1), "80 Keře");
  w->trvLevelLinks->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
  w->LevelsFile = file;
  w->SaveLevelsToFile();
  EXPECT_TRUE(w->Errors.empty());
  {
    auto back = MakeRef<TCfgStorage>();
    ASSERT_TRUE(back->LoadFromFile(file));
    EXPECT_EQ(back->ReadInteger("Forms\\TfrmExportToDGN", "LevelLinks\\70", 0), 12);
    const std::string s = w->SettingsSection();
    EXPECT_EQ(back->ReadInteger(s, "Version", 0), 1);
    EXPECT_EQ(back->ReadInteger(s, "LevelLinks\\8\\DestNumber", 0), 80);
    EXPECT_EQ(back->ReadString(s, "LevelLinks\\45\\SrcName", ""), "Zakázaná");
  }
  w->DefaultLevels();
  w->LoadLevelsFromFile();
  auto rows = w->LevelRows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_FALSE(rows[0].Checked);
  EXPECT_EQ(rows[1].DestNumber, 80);
  EXPECT_EQ(rows[1].Count, 0);  // a loaded level has no count

  // A file of another version changes nothing; a file that is not there says so.
  {
    auto v2 = MakeRef<TCfgStorage>();
    v2->WriteInteger(w->SettingsSection(), "Version", 2);
    v2->WriteInteger(w->SettingsSection(), "LevelLinks\\2\\DestNumber", 70);
    ASSERT_TRUE(v2->SaveToFile(Scratch + "/v2.ini"));
  }
  w->LevelsFile = Scratch + "/v2.ini";
  w->LoadLevelsFromFile();
  EXPECT_EQ(w->Warnings.back(), LevelSettingsVersionWarning(Scratch + "/v2.ini"));
  EXPECT_EQ(w->LevelRows()[1].DestNumber, 80);
  w->LevelsFile = Scratch + "/chybi.ini";
  w->LoadLevelsFromFile();
  EXPECT_EQ(w->Errors, std::vector<std::string>{LevelSettingsLoadError(Scratch + "/chybi.ini")});
}

TEST_F(DgnImportWizard, ANewLevelIsCheckedBeforeItBecomesTheSelectedRowsDestination) {
  auto w = Make();
  ToLevels(*w);
  w->trvLevelLinks->topLevelItem(1)->setSelected(true);
  struct Case {
    std::int32_t Number;
    const char* Name;
    bool Rights;
    const char* Warning;  // empty: added
  };
  const Case cases[] = {
      {70, "Nová", true, "Vrstva 70 je již existuje"},
      {71, "stromy", true, "Název je již použit u vrstvy č. 70"},
      {71, "Nová", false, "Nemáte oprávnění k editaci vrstev aplikačního souboru"},
      {45, "Nová", true, "Grafický import není povolen pro vrstvu 45"},
  };
  for (const Case& k : cases) {
    w->Warnings.clear();
    w->NewNumber = k.Number;
    w->NewName = k.Name;
    w->Rights = k.Rights;
    w->AddNewLevel();
    EXPECT_EQ(w->Warnings, std::vector<std::string>{k.Warning}) << k.Number << " " << k.Name;
  }
  Script.PermittedLevels.insert(71);
  w->Warnings.clear();
  w->NewNumber = 71;
  w->NewName = "Nová";
  w->Rights = true;
  w->AddNewLevel();
  EXPECT_TRUE(w->Warnings.empty());
  EXPECT_EQ(w->LevelRows()[1].DestNumber, 71);
  EXPECT_EQ(w->LevelRows()[1].DestName, "Nová");
  EXPECT_EQ(w->LevelRows()[0].DestNumber, 2);
}

// Every row's text of a column fits it whole (the check box with it), as the tree's own delegate
// measures it for the view.
void ExpectLevelTextsFit(QTreeWidget* Tree, int Column) {
  QStyleOptionViewItem o;
  o.initFrom(Tree);
  o.widget = Tree;
  o.font = Tree->font();
  o.fontMetrics = Tree->fontMetrics();
  for (int r = 0; r < Tree->topLevelItemCount(); ++r) {
    const QModelIndex i = Tree->model()->index(r, Column);
    EXPECT_LE(Tree->itemDelegate()->sizeHint(o, i).width(), Tree->columnWidth(Column))
        << "column " << Column << ": " << i.data().toString().toStdString();
  }
}

// Long names of levels show whole in the level tree: the source names a settings file brings and
// a destination edited or chosen for the rows widen their columns, which never narrow below the
// widths they start with for short names.
TEST_F(DgnImportWizard, LongLevelNamesShowWhole) {
  auto w = Make();
  QTreeWidget* t = w->trvLevelLinks;
  const int start[2] = {t->columnWidth(0), t->columnWidth(1)};
  ToLevels(*w);
  for (int c = 0; c < 2; ++c) EXPECT_GE(t->columnWidth(c), start[c]) << c;
  ExpectLevelTextsFit(t, 0);
  ExpectLevelTextsFit(t, 1);

  const std::string file = Scratch + "/dlouhe.ini";
  {
    auto f = MakeRef<TCfgStorage>();
    const std::string s = w->SettingsSection();
    f->WriteInteger(s, "Version", 1);
    f->WriteInteger(s, "LevelLinks\\5\\DestNumber", 70);
    f->WriteString(s, "LevelLinks\\5\\SrcName", "Biologické\\Solitérní strom v parku u hlavní silnice");
    f->WriteInteger(s, "LevelLinks\\7\\DestNumber", 80);
    f->WriteString(s, "LevelLinks\\7\\SrcName", "Biologické\\Trávník");
    ASSERT_TRUE(f->SaveToFile(file));
  }
  w->LevelsFile = file;
  w->LoadLevelsFromFile();
  ASSERT_EQ(w->LevelRows().size(), 2u);
  EXPECT_EQ(t->topLevelItem(0)->text(0).toStdString(), "5 Biologické\\Solitérní strom v parku u hlavní silnice");
  EXPECT_GT(t->columnWidth(0), start[0]);
  ExpectLevelTextsFit(t, 0);

  w->SetRowDest(t->topLevelItem(1), "80 Pomocné\\Pomocná kresba keřů podél cest");
  EXPECT_GT(t->columnWidth(1), start[1]);
  ExpectLevelTextsFit(t, 1);
}

// The level tree's column widths the user left stay in the session's store under the form's
// section and come back with the page the next time (the names still fit); a stored width of
// nothing is no setting.
TEST_F(DgnImportWizard, TheLevelColumnsComeBackAsTheUserLeftThem) {
  int defaults[2];
  {
    auto w = Make();
    ToLevels(*w);
    defaults[0] = w->trvLevelLinks->columnWidth(0);
    defaults[1] = w->trvLevelLinks->columnWidth(1);
    w->trvLevelLinks->setColumnWidth(0, defaults[0] + 90);
    w->sbtNextClick();
    ASSERT_EQ(Current(*w), w->crPage3);
    EXPECT_EQ(Cfg->ReadInteger(w->SettingsSection(), "trvLevelLinks\\Columns\\0\\Width", 0), defaults[0] + 90);
  }
  {
    auto w = Make();
    ToLevels(*w);
    EXPECT_EQ(w->trvLevelLinks->columnWidth(0), defaults[0] + 90);
    EXPECT_EQ(w->trvLevelLinks->columnWidth(1), defaults[1]);
    ExpectLevelTextsFit(w->trvLevelLinks, 0);
    Cfg->WriteInteger(w->SettingsSection(), "trvLevelLinks\\Columns\\0\\Width", 0);
  }
  auto w = Make();
  ToLevels(*w);
  EXPECT_EQ(w->trvLevelLinks->columnWidth(0), defaults[0]);
}

TEST_F(DgnImportWizard, TheThirdQuadrantsExtentIsTheFileMirroredAndShifted) {
  auto w = Make();
  ToLevels(*w);
  EXPECT_EQ(C->CoordKind(), ckNegative);
  w->sbtNextClick();
  ASSERT_EQ(Current(*w), w->crPage3);
  EXPECT_TRUE(w->rbtNegativeCoordKind->isChecked());
  w->edtMoveY->setValue(100);
  const std::string shown = w->lblRange->text().toStdString();
  // The file lies from -744030 to -744000 in Y and -1043010 to -1043000 in X.
  EXPECT_NE(shown.find(FormatNumber(744100, 2, false)), std::string::npos) << shown;
  EXPECT_NE(shown.find(FormatNumber(744130, 2, false)), std::string::npos) << shown;
  EXPECT_NE(shown.find(FormatNumber(1043010, 2, false)), std::string::npos) << shown;
  // Outside the application's working extent the text is red.
  Asc->Working = TMapRectF{{0, 0}, {10, 10}, 0};
  w->UpdateRange();
  EXPECT_NE(w->lblRange->styleSheet().toStdString().find("red"), std::string::npos);
  Asc->Working = TMapRectF{{700000, 1000000}, {800000, 1100000}, 0};
  w->UpdateRange();
  EXPECT_EQ(w->lblRange->styleSheet().toStdString().find("red"), std::string::npos);
}

TEST_F(DgnImportWizard, AWholeRunByTheButtonsImportsAndKeepsTheAnswers) {
  {
    auto w = Make();
    ToLevels(*w);
    w->sbtNextClick();
    ASSERT_EQ(Current(*w), w->crPage3);
    w->sbtNextClick();
    ASSERT_EQ(Current(*w), w->crPage4);
    EXPECT_EQ(w->sbtNext->text().toStdString(), "Dokončit");
    EXPECT_TRUE(w->rbtCollisionRequest->isChecked());
    w->rbtCollisionInsertAll->setChecked(true);
    w->rbtIdtRandom->setChecked(true);
    QApplication::processEvents();
    w->grab().toImage().save(QString::fromStdString(test::BesideTestProgram("import_dgn_collisions.png")));
    w->sbtNextClick();
    EXPECT_EQ(w->RunResult(), TProcessingPages::prYes);
  }
  EXPECT_EQ(C->GlobalCollisionDef(), gcsInsertAll);
  // Level 45 went to the first destination, level 2, with level 2's own line.
  EXPECT_EQ(C->WrittenCount(), 4);
  int onTwo = 0, negative = 0;
  const TGrfReadProc proc = [&](const Ref<IGrfObject>& O) {
    if (O->Kind() >= 128) return;
    onTwo += O->Level() == 2;
    negative += O->Number() < 0;
  };
  Dest->ReadObjects(pmNone, "", proc);
  EXPECT_EQ(onTwo, 2);
  EXPECT_EQ(negative, C->WrittenCount());  // numbered at random, below zero
  // The answers come back the next time.
  C->SaveConfiguration(Cfg, "Forms\\TfrmImportDgnToGrf");
  auto again = MakeRef<TImportDgnToGrfController>("DATA", "Park", "");
  again->LoadConfiguration(Cfg, "Forms\\TfrmImportDgnToGrf");
  C = again;
  C->SetLayer(Script.Layer());
  auto w = Make();
  ToLevels(*w);
  w->sbtNextClick();
  w->sbtNextClick();
  ASSERT_EQ(Current(*w), w->crPage4);
  EXPECT_TRUE(w->rbtCollisionInsertAll->isChecked());
  EXPECT_TRUE(w->rbtIdtRandom->isChecked());
}

}  // namespace
}  // namespace korvi
