// The DGN export wizard as the user meets it (offscreen): the level page proposes each level's
// own number on first use, groups consecutive levels by the parts of their names, refuses numbers
// outside the design file's levels and remembers the numbers per level; the parameters reach the
// controller and the file is written on the levels chosen; an existing file typed by hand is
// questioned.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <optional>

#include "base/T_CfgStorage.h"
#include "exchange/Ed_ExportToDGN.h"
#include "exchange/LevelSettings.h"
#include "exchange/tests/ExchangeTestKit.h"
#include "objects/T_ObjLine.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "ui/tests/UiTestUtils.h"

namespace korvi {
namespace {

using exchangetest::ExchangeFixture;
using exchangetest::TLayerScript;

class TTestDgnWizard : public TfrmExportToDGN {
public:
  using TfrmExportToDGN::TfrmExportToDGN;
  std::vector<std::string> Warnings;
  std::vector<std::string> Errors;
  std::vector<std::string> Asked;
  bool Overwrite = false;
  // The level menu's question: what it proposed, and the answer given (none: cancelled).
  std::vector<std::string> Proposed;
  std::optional<int> Answer;
  std::string LevelsFile;

protected:
  void ShowWarning(const std::string& Text) override { Warnings.push_back(Text); }
  void ShowError(const std::string& Text) override { Errors.push_back(Text); }
  bool AskLevelNumber(const std::string& Title, const std::string& Label, int& Value, bool Ranged) override {
    Proposed.push_back(Title + "|" + Label + "|" + std::to_string(Value) + (Ranged ? "|1..63" : ""));
    if (!Answer) return false;
    Value = *Answer;
    return true;
  }
  std::string AskLevelsFile(bool) override { return LevelsFile; }
  bool AskOverwrite(const std::string& FileName) override {
    Asked.push_back(FileName);
    return Overwrite;
  }
};

class DgnExportWizard : public ExchangeFixture {
protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Parky", "", true, e);
    ASSERT_TRUE(f) << e.ToString();
    auto levels = MakeRef<TObjLevels>();
    levels->SetIdt(TGrfIdt::Make(128, 0, 0, 0));
    levels->AddLevel(10, "Stromy\\Lipy");
    levels->AddLevel(20, "Stromy\\Duby");
    levels->AddLevel(30, "Keře");
    levels->AddLevel(70, "Vysoká");
    ASSERT_TRUE(f->ObjectWrite(levels, true));
    int n = 0;
    for (std::uint16_t l : {10, 20, 30, 70}) {
      auto line = MakeRef<TObjLine>();
      line->ElementAdd({{744000.0 + l, 1043000}, {744010.0 + l, 1043020}});
      line->SetIdt(TGrfIdt::Make(okLine, l, 0, ++n));
      ASSERT_TRUE(f->ObjectInsert(line, false));
    }
    C = MakeRef<TExportDGNController>("DATA", "Parky", "");
    Script.PermittedLevels = {10, 20, 30, 70};
    C->SetLayer(Script.Layer());
    Dest = (std::filesystem::path(Scratch) / "parky.dgn").string();
  }
  bool Run() {
    return TfrmProcessing::ExecuteWizard([&] { return new TTestDgnWizard(nullptr, C, Script.Layer()); },
                                         "TfrmExportToDGN");
  }
  Ref<TExportDGNController> C;
  TLayerScript Script;
  std::string Dest;
};

void Next(TfrmExportToDGN* W) { QTest::mouseClick(W->sbtNext, Qt::LeftButton); }

TEST_F(DgnExportWizard, LevelsAreProposedGroupedCheckedAndTheFileWrittenOnThem) {
  bool seen = false;
  std::string section;
  std::vector<std::string> warnings;
  test::WhenDialog<TfrmExportToDGN>([&](TfrmExportToDGN* d) {
    auto* w = static_cast<TTestDgnWizard*>(d);
    seen = true;
    section = w->SettingsSection();
    ASSERT_EQ(w->pgcProcessingOptions->currentWidget(), w->crPage1);
    EXPECT_FALSE(w->chbDrawByWindow->isEnabled());
    Next(w);
    ASSERT_EQ(w->pgcProcessingOptions->currentWidget(), w->crPage5);
    // Stromy\Lipy and Stromy\Duby follow each other: one group node.
    ASSERT_EQ(w->trvLevelLinks->topLevelItemCount(), 3);
    QTreeWidgetItem* group = w->trvLevelLinks->topLevelItem(0);
    EXPECT_EQ(group->text(0).toStdString(), "Stromy");
    ASSERT_EQ(group->childCount(), 2);
    EXPECT_EQ(group->child(0)->text(0).toStdString(), "10 Lipy");
    EXPECT_EQ(group->child(1)->text(0).toStdString(), "20 Duby");
    const auto leaves = w->Leaves();
    ASSERT_EQ(leaves.size(), 4u);
    // First use: each level's own number; 70 is out of range and shown red.
    EXPECT_EQ(leaves[0]->text(2).toStdString(), "10");
    EXPECT_EQ(leaves[3]->text(2).toStdString(), "70");
    EXPECT_EQ(leaves[3]->foreground(2).color(), QColor(Qt::red));
    EXPECT_EQ(leaves[1]->text(1).toStdString(), "1");
    QApplication::processEvents();
    w->grab().toImage().save(QString::fromStdString(test::BesideTestProgram("export_dgn_levels.png")));
    Next(w);
    EXPECT_EQ(w->pgcProcessingOptions->currentWidget(), w->crPage5);
    EXPECT_EQ(w->Warnings, std::vector<std::string>{"Vrstvy jsou mimo rozsah DGN (1..63)"});
    // The user edits the numbers: an unreadable text keeps the old one.
    leaves[3]->setText(2, "6");
    leaves[0]->setText(2, "x");
    leaves[1]->setText(2, "3");
    EXPECT_EQ(leaves[0]->text(2).toStdString(), "10");
    EXPECT_NE(leaves[3]->foreground(2).color(), QColor(Qt::red));
    Next(w);
    ASSERT_EQ(w->pgcProcessingOptions->currentWidget(), w->crPage3);
    // "triviálně" keeps the point, dash and hatch choices at their first and disabled.
    EXPECT_TRUE(w->chbObjToCell0->isChecked());
    EXPECT_FALSE(w->chbPointToCell1->isEnabled());
    w->chbObjToCell1->setChecked(true);
    EXPECT_TRUE(w->chbPointToCell1->isEnabled());
    w->chbPointToCell1->setChecked(true);
    w->chbObjToCell0->setChecked(true);
    EXPECT_TRUE(w->chbPointToCell0->isChecked());
    w->rbtNegativeCoordKind->setChecked(true);
    w->edtScale->setValue(1000);
    Next(w);  // the database page is skipped without the application's linkage
    ASSERT_EQ(w->pgcProcessingOptions->currentWidget(), w->crPage2);
    w->cbeDestFileName->setText(QString::fromStdString(Dest));
    SetSilentMode(true);
    Next(w);
    warnings = w->Warnings;
  });
  EXPECT_TRUE(Run());
  SetSilentMode(false);
  EXPECT_TRUE(seen);
  EXPECT_EQ(C->ResultText(), "Export úspěšně dokončen.");
  EXPECT_EQ(C->CoordKind(), ckNegative);
  EXPECT_DOUBLE_EQ(C->Scale(), 1000);
  EXPECT_FALSE(C->PointToCell());
  ASSERT_EQ(C->LevelLinks().size(), 4u);
  EXPECT_EQ(C->LevelLinks()[0].DGNLevelNumber, 10);
  EXPECT_EQ(C->LevelLinks()[1].DGNLevelNumber, 3);
  EXPECT_EQ(C->LevelLinks()[3].DGNLevelNumber, 6);
  // Remembered per graphic level for the next export.
  EXPECT_EQ(Cfg->ReadInteger(section, "DGNLevelNumber20", 0), 3);
  EXPECT_EQ(Cfg->ReadInteger(section, "DGNLevelNumber70", 0), 6);
  EXPECT_TRUE(std::filesystem::file_size(Dest) > 1536u);
}

TEST_F(DgnExportWizard, RememberedNumbersComeBackAndATypedExistingFileIsQuestioned) {
  // The wizard's section is its class name's.
  Cfg->WriteInteger("Forms\\TTestDgnWizard", "DGNLevelNumber70", 44);
  { std::ofstream(Dest) << "x"; }
  std::vector<std::string> asked;
  bool stayed = false;
  test::WhenDialog<TfrmExportToDGN>([&](TfrmExportToDGN* d) {
    auto* w = static_cast<TTestDgnWizard*>(d);
    Next(w);
    const auto leaves = w->Leaves();
    ASSERT_EQ(leaves.size(), 4u);
    EXPECT_EQ(leaves[3]->text(2).toStdString(), "44");
    Next(w);
    Next(w);
    ASSERT_EQ(w->pgcProcessingOptions->currentWidget(), w->crPage2);
    w->cbeDestFileName->setText(QString::fromStdString(Dest));
    w->Overwrite = false;
    Next(w);
    stayed = w->pgcProcessingOptions->currentWidget() == w->crPage2;
    asked = w->Asked;
    QTest::mouseClick(w->sbtCancel, Qt::LeftButton);
  });
  EXPECT_FALSE(Run());
  EXPECT_TRUE(stayed);
  EXPECT_EQ(asked, std::vector<std::string>{Dest});
  EXPECT_EQ(std::filesystem::file_size(Dest), 1u);  // declined: not overwritten
}

// The level menu renumbers the selected leaves in tree order, so that levels outside the design
// file's 1..63 (the greenery's are 70 and above) can be exported without numbering each by hand.
TEST_F(DgnExportWizard, TheLevelMenuRenumbersTheSelectedLeaves) {
  TTestDgnWizard w(nullptr, C, Script.Layer());
  w.Start();
  w.sbtNextClick();
  ASSERT_EQ(w.pgcProcessingOptions->currentWidget(), w.crPage5);
  const auto leaves = w.Leaves();
  ASSERT_EQ(leaves.size(), 4u);
  auto numbers = [&] {
    std::vector<int> r;
    for (QTreeWidgetItem* l : leaves) r.push_back(TfrmExportToDGN::LeafDgnLevel(l));
    return r;
  };
  leaves[0]->setText(2, "10");
  leaves[1]->setText(2, "5");
  leaves[2]->setText(2, "7");
  // Ascending from the smallest selected, in tree order; the unselected leaf keeps its number.
  for (int i = 0; i < 3; ++i) leaves[static_cast<std::size_t>(i)]->setSelected(true);
  w.Answer = 5;
  w.NumberSelectedAscending();
  EXPECT_EQ(w.Proposed.back(), "Vzestupně očíslovat vybrané vrstvy|od|5|1..63");
  EXPECT_EQ(numbers(), (std::vector<int>{5, 6, 7, 70}));
  // Shifted by an unbounded number, changed to one number; a cancelled question changes nothing.
  w.Answer = 20;
  w.ShiftSelected();
  EXPECT_EQ(w.Proposed.back(), "Posunout číslo vrstev|o|0");
  EXPECT_EQ(numbers(), (std::vector<int>{25, 26, 27, 70}));
  w.Answer = 9;
  w.ChangeSelected();
  EXPECT_EQ(w.Proposed.back(), "Exportovat vybrané vrstvy|do vrstvy |25|1..63");
  EXPECT_EQ(numbers(), (std::vector<int>{9, 9, 9, 70}));
  w.Answer.reset();
  w.NumberSelectedAscending();
  EXPECT_EQ(numbers(), (std::vector<int>{9, 9, 9, 70}));
  // Everything selected: the proposal never exceeds 63, the numbers run on from the answer, and
  // the page lets the export go on.
  w.SelectAllLevels();
  w.Answer = 1;
  w.NumberSelectedAscending();
  EXPECT_EQ(w.Proposed.back(), "Vzestupně očíslovat vybrané vrstvy|od|9|1..63");
  EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_NE(leaves[3]->foreground(2).color(), QColor(Qt::red));
  w.ClearLevelSelection();
  EXPECT_TRUE(w.SelectedLeaves().empty());
  w.SetDefaultLevels();
  EXPECT_EQ(numbers(), (std::vector<int>{10, 20, 30, 70}));
  w.SelectAllLevels();
  w.NumberSelectedAscending();
  w.sbtNextClick();
  EXPECT_EQ(w.pgcProcessingOptions->currentWidget(), w.crPage3);
  EXPECT_TRUE(w.Warnings.empty());
  ASSERT_EQ(C->LevelLinks().size(), 4u);
  EXPECT_EQ(C->LevelLinks()[3].DGNLevelNumber, 4);
}

TEST_F(DgnExportWizard, LevelSettingsFilesKeepOtherSectionsAndOnlyVersionOneLoads) {
  TTestDgnWizard w(nullptr, C, Script.Layer());
  w.Start();
  w.sbtNextClick();
  const auto leaves = w.Leaves();
  ASSERT_EQ(leaves.size(), 4u);
  const std::string file = (std::filesystem::path(Scratch) / "vrstvy.ini").string();
  {
    auto other = MakeRef<TCfgStorage>();
    other->WriteInteger("Forms\\TfrmImportDgnToGrf", "Version", 1);
    other->WriteInteger("Forms\\TfrmImportDgnToGrf", "LevelLinks\\8\\DestNumber", 80);
    ASSERT_TRUE(other->SaveToFile(file));
  }
  leaves[3]->setText(2, "33");
  w.LevelsFile = file;
  w.SaveLevelsToFile();
  EXPECT_TRUE(w.Errors.empty());
  const std::string section = w.SettingsSection();
  {
    auto back = MakeRef<TCfgStorage>();
    ASSERT_TRUE(back->LoadFromFile(file));
    EXPECT_EQ(back->ReadInteger("Forms\\TfrmImportDgnToGrf", "LevelLinks\\8\\DestNumber", 0), 80);
    EXPECT_EQ(back->ReadInteger(section, "Version", 0), 1);
    EXPECT_EQ(back->ReadInteger(section, "LevelLinks\\70", 0), 33);
    EXPECT_EQ(back->ReadInteger(section, "LevelLinks\\10", 0), 10);
  }
  {
    // A file that names only some levels: the others keep their numbers when it is loaded.
    auto some = MakeRef<TCfgStorage>();
    some->WriteInteger(section, "Version", 1);
    some->WriteInteger(section, "LevelLinks\\20", 2);
    some->WriteInteger(section, "LevelLinks\\70", 33);
    ASSERT_TRUE(some->SaveToFile(file));
  }
  w.SetDefaultLevels();
  leaves[0]->setText(2, "44");
  w.LoadLevelsFromFile();
  EXPECT_EQ(TfrmExportToDGN::LeafDgnLevel(leaves[0]), 44);
  EXPECT_EQ(TfrmExportToDGN::LeafDgnLevel(leaves[1]), 2);
  EXPECT_EQ(TfrmExportToDGN::LeafDgnLevel(leaves[3]), 33);
  const std::string v2 = (std::filesystem::path(Scratch) / "v2.ini").string();
  {
    auto f = MakeRef<TCfgStorage>();
    f->WriteInteger(section, "Version", 2);
    f->WriteInteger(section, "LevelLinks\\70", 5);
    ASSERT_TRUE(f->SaveToFile(v2));
  }
  w.LevelsFile = v2;
  w.LoadLevelsFromFile();
  EXPECT_EQ(w.Warnings, std::vector<std::string>{LevelSettingsVersionWarning(v2)});
  EXPECT_EQ(TfrmExportToDGN::LeafDgnLevel(leaves[3]), 33);
  w.LevelsFile = (std::filesystem::path(Scratch) / "chybi" / "x.ini").string();
  w.SaveLevelsToFile();
  EXPECT_EQ(w.Errors, std::vector<std::string>{LevelSettingsSaveError(w.LevelsFile)});
}

}  // namespace
}  // namespace korvi
