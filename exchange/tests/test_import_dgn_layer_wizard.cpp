// The wizard of the DGN import into a layer's graphic file, driven without a screen: the source
// page reads the file's levels, a fixed destination turns the links to its permitted levels, the
// level numbers edited in the tree take the permitted level's name, the parameter page refuses no
// level or no element type, and level-settings files come back only into a wizard of their section.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTreeWidget>

#include "exchange/Ed_ImportDgnToGrf.h"
#include "exchange/Ed_ImportFromDGN.h"
#include "exchange/LevelSettings.h"
#include "exchange/dgn/DgnWrite.h"
#include "exchange/tests/ExchangeTestKit.h"
#include "objects/T_ObjLine.h"
#include "objects/nonvisual/T_ObjLevels.h"

namespace korvi {
namespace {

using exchangetest::ExchangeFixture;
using exchangetest::TLayerScript;

class TTestLayerWizard : public TfrmImportFromDGN {
public:
  using TfrmImportFromDGN::TfrmImportFromDGN;
  std::vector<std::string> Warnings, Errors;
  std::string LevelsFile;
  bool SaveParameters() { return SaveOptions(1, true); }

protected:
  void ShowWarning(const std::string& Text) override { Warnings.push_back(Text); }
  void ShowError(const std::string& Text) override { Errors.push_back(Text); }
  std::string AskLevelsFile(bool) override { return LevelsFile; }
};

class DgnLayerWizard : public ExchangeFixture {
protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    SetSilentMode(true);
    TJivError e;
    Dest = TGrfFile::Open("DATA", "Vrstva", "", true, e);
    ASSERT_TRUE(Dest) << e.ToString();
    auto levels = MakeRef<TObjLevels>();
    levels->SetIdt(TGrfIdt::Make(128, 0, 0, 0));
    levels->AddLevel(10, "Deset");
    levels->AddLevel(20, "Dvacet");
    levels->AddLevel(30, "Třicet");
    ASSERT_TRUE(Dest->ObjectWrite(levels, true));
    Script.PermittedLevels = {10, 20};
    // DGN levels 5 "OSY" and 12 "BUDOVY", a line on each.
    Named = Scratch + "/osy.dgn";
    {
      tDgnWriter w(Named);
      w.LevelLinks.push_back({{1, "OSY"}, 0, 5, "OSY"});
      w.LevelLinks.push_back({{2, "BUDOVY"}, 0, 12, "BUDOVY"});
      std::string err;
      ASSERT_TRUE(w.WriteFileHdr(err)) << err;
      ASSERT_TRUE(w.WriteLevels(err)) << err;
      for (std::uint16_t i = 1; i <= 2; ++i) {
        auto l = MakeRef<TObjLine>();
        l->SetLevel(i);
        l->ElementAdd({{744000.0 + i, 1043000}, {744000.0 + i, 1043010}});
        ASSERT_TRUE(w.WriteObject(Ref<IGrfObject>(l.get()), TGrfDrawCfg{}, err)) << err;
      }
      ASSERT_TRUE(w.Close());
    }
    // The same without level names.
    Plain = Scratch + "/plain.dgn";
    {
      tDgnWriter w(Plain);
      std::string err;
      ASSERT_TRUE(w.WriteFileHdr(err)) << err;
      auto l = MakeRef<TObjLine>();
      l->SetLevel(1);
      l->ElementAdd({{744000.0, 1043000}, {744000.0, 1043010}});
      ASSERT_TRUE(w.WriteObject(Ref<IGrfObject>(l.get()), TGrfDrawCfg{}, err)) << err;
      ASSERT_TRUE(w.Close());
    }
  }
  void TearDown() override {
    Dest = nullptr;
    ExchangeFixture::TearDown();
  }
  // A wizard; with Known its destination is the layer's file "Vrstva".
  std::unique_ptr<TTestLayerWizard> Make(bool Known) {
    auto w = std::make_unique<TTestLayerWizard>(nullptr, MakeRef<TImportDGNController>(ltGrf), Script.Layer());
    w->SetDestination(Known ? "DATA" : "", Known ? "Vrstva" : "");
    w->Start();
    return w;
  }
  static QWidget* Current(TfrmImportFromDGN& W) { return W.pgcProcessingOptions->currentWidget(); }
  static std::vector<std::pair<int, std::string>> Targets(TfrmImportFromDGN& W) {
    std::vector<std::pair<int, std::string>> r;
    for (const TLevelLinkRec& l : W.RowLinks()) r.push_back({l.GrfLevel.Number, l.GrfLevel.Name});
    return r;
  }
  Ref<IGrfFile> Dest;
  std::string Named, Plain;
  TLayerScript Script;
};

TEST_F(DgnLayerWizard, AFixedDestinationTurnsTheLinksToItsFirstPermittedLevel) {
  auto w = Make(true);
  EXPECT_TRUE(w->chbExternalDefFile->isEnabled());
  // Shown: of the 63 default links those to 10 and 20 stay, every other becomes level 10.
  const auto shown = Targets(*w);
  ASSERT_EQ(shown.size(), 63u);
  for (int i = 1; i <= 63; ++i) {
    const bool permitted = i == 10 || i == 20;
    EXPECT_EQ(shown[static_cast<std::size_t>(i - 1)],
              (std::pair<int, std::string>{permitted ? i : 10, permitted ? "Vrstva" + std::to_string(i) : "Deset"}))
        << i;
  }
  // After the file's levels are read.
  w->cbeSourceFileName->setText(QString::fromStdString(Named));
  w->sbtNextClick();
  ASSERT_EQ(Current(*w), w->crPage3) << (w->Warnings.empty() ? "" : w->Warnings.back());
  EXPECT_EQ(Targets(*w), (std::vector<std::pair<int, std::string>>{{10, "Deset"}, {10, "Deset"}}));
  EXPECT_EQ(w->RowLinks()[0].DGNSrcLevelName, "OSY");
  EXPECT_EQ(w->RowLinks()[1].DGNLevelNumber, 12);
  // A number typed into a row takes the permitted level's name, or "???".
  struct TCase {
    const char* Typed;
    int Number;
    const char* Name;
  };
  for (const TCase& k : {TCase{"20", 20, "Dvacet"}, TCase{"30", 30, "???"}, TCase{"x", 30, "???"}}) {
    w->SetRowText(w->trvLevelLinks->topLevelItem(0), 2, k.Typed);
    EXPECT_EQ(Targets(*w)[0], (std::pair<int, std::string>{k.Number, k.Name})) << k.Typed;
  }
  // The fixed destination's page is not shown: the parameters finish the wizard, and the links
  // as the rows hold them reach the controller.
  w->trvLevelLinks->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
  EXPECT_EQ(w->LastPageIndex(), 1);
  EXPECT_TRUE(w->SaveParameters());
  EXPECT_EQ(w->DgnController().LevelLinks()[0].GrfLevel, (tGrfLevelRec{30, "???"}));
  EXPECT_TRUE(w->DgnController().SelectedLevels().test(5));
  EXPECT_FALSE(w->DgnController().SelectedLevels().test(12));
  // "Dokončit" runs the import into the fixed destination: the line of DGN level 5 on level 30.
  w->sbtNextClick();
  std::vector<std::pair<int, int>> objects;
  const TGrfReadProc proc = [&](const Ref<IGrfObject>& O) {
    if (O->Kind() < 128) objects.push_back({O->Kind(), O->Level()});
  };
  Dest->ReadObjects(pmNone, "", proc);
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0].second, 30);
  EXPECT_EQ(w->DgnController().CountEnt(), 1);
}

TEST_F(DgnLayerWizard, TheSourcePageKeepsTheLinksOfAFileWithoutNamesAndRefusesAMissingFile) {
  auto w = Make(false);
  EXPECT_FALSE(w->chbExternalDefFile->isEnabled()) << "only a fixed destination takes external definitions";
  EXPECT_FALSE(w->DgnController().ExternalDefFile());
  w->cbeSourceFileName->setText(QString::fromStdString(Scratch + "/chybi.dgn"));
  w->sbtNextClick();
  EXPECT_EQ(Current(*w), w->crPage1);
  w->cbeSourceFileName->setText(QString::fromStdString(Plain));
  w->sbtNextClick();
  ASSERT_EQ(Current(*w), w->crPage3);
  ASSERT_EQ(w->RowLinks().size(), 63u);
  EXPECT_EQ(Targets(*w)[6], (std::pair<int, std::string>{7, "Vrstva7"}));
  // Without a fixed destination the name is typed too.
  w->SetRowText(w->trvLevelLinks->topLevelItem(6), 3, "Stromy");
  w->SetRowText(w->trvLevelLinks->topLevelItem(6), 2, "70");
  EXPECT_EQ(Targets(*w)[6], (std::pair<int, std::string>{70, "Stromy"}));
}

TEST_F(DgnLayerWizard, TheParameterPageRefusesNoLevelAndNoKindAfterHandingTheLinksOver) {
  auto w = Make(false);
  w->cbeSourceFileName->setText(QString::fromStdString(Named));
  w->sbtNextClick();
  ASSERT_EQ(Current(*w), w->crPage3);
  w->chbMimoUzemi->setChecked(false);
  w->cmbTextEncoding->setCurrentIndex(1);
  w->CheckAllLevels(false);
  w->sbtNextClick();
  EXPECT_EQ(Current(*w), w->crPage3);
  EXPECT_EQ(w->Warnings, std::vector<std::string>{DgnImportNoLevelText});
  // The options are taken before the refusals.
  EXPECT_FALSE(w->DgnController().MimoUzemi());
  EXPECT_EQ(w->DgnController().TextEncoding(), 4);
  w->CheckAllLevels(true);
  w->SetRowText(w->trvLevelLinks->topLevelItem(0), 2, "44");
  w->CheckAllKinds(false);
  w->sbtNextClick();
  EXPECT_EQ(Current(*w), w->crPage3);
  EXPECT_EQ(w->Warnings.back(), DgnImportNoKindText);
  EXPECT_EQ(w->DgnController().LevelLinks()[0].GrfLevel.Number, 44) << "the links were handed over first";
  w->CheckAllKinds(true);
  w->sbtNextClick();
  EXPECT_EQ(Current(*w), w->Page(2)) << "the destination page comes last";
  // "Výchozí nastavení vrstev" gives the 63 links back.
  w->StandardLevels();
  ASSERT_EQ(w->RowLinks().size(), 63u);
  EXPECT_EQ(Targets(*w)[62], (std::pair<int, std::string>{63, "Vrstva63"}));
}

TEST_F(DgnLayerWizard, LevelSettingsComeBackOnlyIntoAWizardOfTheirSection) {
  auto w = Make(false);
  w->cbeSourceFileName->setText(QString::fromStdString(Named));
  w->sbtNextClick();
  ASSERT_EQ(Current(*w), w->crPage3);
  w->SetRowText(w->trvLevelLinks->topLevelItem(0), 2, "70");
  w->SetRowText(w->trvLevelLinks->topLevelItem(0), 3, "Osy");
  w->trvLevelLinks->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
  w->LevelsFile = Scratch + "/vrstvy.ini";
  w->SaveLevelsToFile();
  ASSERT_TRUE(w->Errors.empty()) << w->Errors.front();

  auto v = Make(false);
  v->LevelsFile = w->LevelsFile;
  v->LoadLevelsFromFile();
  ASSERT_TRUE(v->Warnings.empty()) << v->Warnings.front();
  // 63 links; DGN level 5 from the file, the rest by default; level 12 unchecked.
  const TLevelLinks links = v->RowLinks();
  ASSERT_EQ(links.size(), 63u);
  EXPECT_EQ(links[4].GrfLevel, (tGrfLevelRec{70, "Osy"}));
  EXPECT_EQ(links[11].GrfLevel, (tGrfLevelRec{12, "BUDOVY"}));
  EXPECT_EQ(links[20].GrfLevel, (tGrfLevelRec{21, "Vrstva21"}));
  EXPECT_TRUE(v->RowChecks()[4]);
  EXPECT_FALSE(v->RowChecks()[11]);
  EXPECT_FALSE(v->RowChecks()[20]) << "only the checked rows of the file";

  // A file of another wizard's section.
  const std::string other = Scratch + "/jiny.ini";
  ASSERT_TRUE(SaveLayerLevelSettings(other, "Forms\\TfrmJiny\\Controller", {{5, 70, "Osy"}}, TByteSet().set(5)));
  v->LevelsFile = other;
  v->LoadLevelsFromFile();
  EXPECT_EQ(v->Warnings, std::vector<std::string>{LevelSettingsVersionWarning(other)});
  EXPECT_EQ(v->RowLinks()[4].GrfLevel, (tGrfLevelRec{70, "Osy"})) << "the refused file changes nothing";
}

}  // namespace
}  // namespace korvi
