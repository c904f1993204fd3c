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

#include "exchange/Ed_ExportToDGN.h"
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
  std::vector<std::string> Asked;
  bool Overwrite = false;

protected:
  void ShowWarning(const std::string& Text) override { Warnings.push_back(Text); }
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

}  // namespace
}  // namespace korvi
