// The wizard of the graphic import, offscreen: the source page keeps a source for each connection
// type; the level page shows the source's levels with objects under their sections, each going to
// its own level when the user may import on it and else to the lowest one that may; the menu's
// new level, the destination chosen for the selected rows and the edited destination reach the
// controller's links; the style theme is offered only with a style file; and a whole run by the
// buttons brings the objects onto the chosen levels.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>

#include "exchange/Ed_ImportGrfToGrf.h"
#include "exchange/tests/ExchangeTestKit.h"
#include "objects/T_ObjPoint.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "objects/nonvisual/T_ObjThemes.h"
#include "ui/tests/UiTestUtils.h"

namespace korvi {
namespace {

using exchangetest::ExchangeFixture;
using exchangetest::TLayerScript;

class TTestImportGrfWizard : public TfrmImportGrfToGrf {
public:
  using TfrmImportGrfToGrf::TfrmImportGrfToGrf;
  std::vector<std::string> Warnings, Errors;
  std::int32_t NewNumber = 0;
  std::string NewName;
  int DestIndex = -1;

protected:
  void ShowWarning(const std::string& Text) override { Warnings.push_back(Text); }
  void ShowError(const std::string& Text) override { Errors.push_back(Text); }
  bool HasRight(const std::string&) override { return true; }
  bool AskNewLevel(std::int32_t& Number, std::string& Name) override {
    Number = NewNumber;
    Name = NewName;
    return true;
  }
  bool AskDestLevel(int& Index) override {
    Index = DestIndex;
    return true;
  }
};

class GrfImportWizard : public ExchangeFixture {
protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    SetSilentMode(true);
    TJivError e;
    Dest = TGrfFile::Open("DATA", "AKT", "", true, e);
    ASSERT_TRUE(Dest) << e.ToString();
    {
      auto levels = MakeRef<TObjLevels>();
      levels->SetIdt(TGrfIdt::Make(128, 0, 0, 0));
      levels->AddLevel(5, "Stávající");
      levels->AddLevel(9, "Jiné");
      ASSERT_TRUE(Dest->ObjectWrite(Ref<IMapObject>(levels), true));
    }
    Source = Scratch + "/Zdroj.nx3";
    {
      Ref<IGrfFile> s = TGrfFile::Open(Scratch, "Zdroj", "", true, e);
      ASSERT_TRUE(s) << e.ToString();
      auto levels = MakeRef<TObjLevels>();
      levels->SetIdt(TGrfIdt::Make(128, 0, 0, 0));
      levels->AddLevel(5, "Parky\\Stromy");
      levels->AddLevel(7, "Parky\\Keře");
      levels->AddLevel(8, "Tajné\\Sklad");
      levels->AddLevel(12, "Prázdná");
      ASSERT_TRUE(s->ObjectWrite(Ref<IMapObject>(levels), true));
      for (auto [level, n] : {std::pair<int, int>{5, 1}, {5, 2}, {7, 1}, {8, 1}}) {
        auto p = MakeRef<TObjPoint>();
        p->SetOrigin({700000.0 + n, 1000000.0 + level});
        p->SetIdt(TGrfIdt::Make(1, static_cast<std::uint16_t>(level), 0, n));
        ASSERT_TRUE(s->ObjectInsert(Ref<IMapObject>(p), false));
      }
      s->CalcSystemInfo();
    }
    C = MakeRef<TImportGrfToGrfController>("DATA", "AKT", "");
    // The user may import on levels 5, 7 and 9 of the active file, not on 8.
    Script.PermittedLevels = {5, 7, 9};
    C->SetLayer(Script.Layer());
    C->SetSelectedLevels({5, 8});
    C->SetApplyStyle(true);
  }
  void TearDown() override {
    C = nullptr;
    Dest = nullptr;
    ExchangeFixture::TearDown();
  }
  std::unique_ptr<TTestImportGrfWizard> Make() {
    auto w = std::make_unique<TTestImportGrfWizard>(nullptr, C, Script.Layer());
    w->Start();
    return w;
  }
  static QWidget* Current(TfrmImportGrfToGrf& W) { return W.pgcProcessingOptions->currentWidget(); }
  void ToLevels(TTestImportGrfWizard& W) {
    W.cmbSourceConnectionType->setCurrentIndex(0);
    W.cbeSourceFileName->setText(QString::fromStdString(Source));
    W.sbtNextClick();
    ASSERT_EQ(Current(W), W.crPage2) << (W.Warnings.empty() ? "" : W.Warnings.back())
                                     << (W.Errors.empty() ? "" : W.Errors.back());
  }
  static std::string Rows(const TfrmImportGrfToGrf& W) {
    std::string s;
    for (const auto& r : W.LevelRows()) {
      s += r.Text;
      if (r.SrcLevel) s += " -> " + std::to_string(r.DestLevel) + " " + r.DestName + " (" + std::to_string(r.Count) + ")";
      s += std::string(r.Checked ? " x" : "") + "; ";
    }
    return s;
  }
  static QTreeWidgetItem* Row(TfrmImportGrfToGrf& W, int Group, int Child) {
    return W.trvSelectedLevels->topLevelItem(Group)->child(Child);
  }
  Ref<IGrfFile> Dest;
  std::string Source;
  Ref<TImportGrfToGrfController> C;
  TLayerScript Script;
};

TEST_F(GrfImportWizard, EachSourceLevelGoesToItsOwnLevelOrTheLowestPermitted) {
  auto w = Make();
  ToLevels(*w);
  // Level 12 holds nothing and is not shown; 7 goes to a level the run adds under the source's
  // name; 8 may not be imported on and goes to 5, the lowest that may.
  // A section's row shows its levels' state.
  EXPECT_EQ(Rows(*w), "Parky; 5 Stromy -> 5 Stávající (2) x; 7 Keře -> 7 Parky\\Keře (1); "
                      "Tajné x; 8 Sklad -> 5 Stávající (1) x; ");
  EXPECT_TRUE(w->trvSelectedLevels->topLevelItem(1)->isExpanded());
  // The levels offered: the active file's permitted ones and the source's permitted ones, by number.
  std::string dest;
  for (const tGrfLevelRec& l : w->DestLevels()) dest += std::to_string(l.Number) + " " + l.Name + "; ";
  EXPECT_EQ(dest, "5 Stávající; 7 Parky\\Keře; 9 Jiné; ");
  ASSERT_EQ(w->trvSelectedKinds->topLevelItemCount(), 1);
  EXPECT_EQ(w->trvSelectedKinds->topLevelItem(0)->text(0).toStdString(), "Bod");
  // The menu's defaults: every level chosen, each to its own number where it may go.
  TfrmImportGrfToGrf::CheckAll(w->trvSelectedLevels, false);
  w->DefaultLevels();
  EXPECT_EQ(Rows(*w), "Parky x; 5 Stromy -> 5 Stávající (2) x; 7 Keře -> 7 Parky\\Keře (1) x; "
                      "Tajné x; 8 Sklad -> 5 Stávající (1) x; ");
}

TEST_F(GrfImportWizard, NewLevelsChosenAndEditedDestinationsReachTheLinks) {
  auto w = Make();
  ToLevels(*w);
  QTreeWidgetItem* stromy = Row(*w, 0, 0);
  QTreeWidgetItem* kere = Row(*w, 0, 1);
  stromy->setSelected(true);
  kere->setSelected(true);
  struct TCase {
    std::int32_t Number;
    const char* Name;
    const char* Warning;  // none: the level is added and the selected rows go to it
  };
  Script.PermittedLevels.insert(40);
  for (const TCase& k : {TCase{5, "Pátá", "Vrstva 5 je již existuje"},
                         TCase{41, "jiné", "Název je již použit u vrstvy č. 9"},
                         TCase{8, "Osmá", "Grafický import není povolen pro vrstvu 8"}, TCase{40, "Nová", nullptr}}) {
    w->Warnings.clear();
    w->NewNumber = k.Number;
    w->NewName = k.Name;
    w->AddNewLevel();
    if (k.Warning) {
      EXPECT_EQ(w->Warnings, std::vector<std::string>{k.Warning}) << k.Number;
      EXPECT_EQ(stromy->text(1).toStdString(), "5 Stávající") << k.Number;
    } else {
      EXPECT_TRUE(w->Warnings.empty()) << w->Warnings[0];
    }
  }
  EXPECT_EQ(stromy->text(1).toStdString(), "40 Nová");
  EXPECT_EQ(kere->text(1).toStdString(), "40 Nová");
  // "Změnit cílové vrstvy": the focused row's choice for the selected rows (9 Jiné is the third).
  kere->setSelected(false);
  w->trvSelectedLevels->setCurrentItem(stromy);
  stromy->setSelected(true);
  w->DestIndex = 2;
  w->ChangeDestLevels();
  EXPECT_EQ(stromy->text(1).toStdString(), "9 Jiné");
  EXPECT_EQ(kere->text(1).toStdString(), "40 Nová");
  // A destination typed into the column: the number before the blank, the name after it.
  Row(*w, 1, 0)->setText(1, "12 Dvanáctka");
  w->sbtNextClick();
  ASSERT_EQ(Current(*w), w->crPage3);
  EXPECT_EQ(C->SelectedLevels(), (std::vector<std::uint16_t>{5, 8}));
  std::string links;
  for (const TGrfLevelLinkRec& l : C->LevelLinks())
    links += std::to_string(l.SrcLevel) + "=" + std::to_string(l.DestLevel) + " " + l.DestName + "; ";
  EXPECT_EQ(links, "5=9 Jiné; 7=40 Nová; 8=12 Dvanáctka; ");
}

TEST_F(GrfImportWizard, TheThemeIsOfferedOnlyWithAStyleFile) {
  for (bool styles : {false, true}) {
    if (styles) {
      TJivError e;
      Ref<IGrfFile> f = TGrfFile::Open(Scratch, "Styles", "", true, e);
      ASSERT_TRUE(f) << e.ToString();
      auto themes = MakeRef<TObjStyleThemes>();
      themes->SetIdt(TGrfIdt::Make(140, 0, 0, 0));
      themes->ThemeAdd(1, "Druhy");
      themes->ThemeAdd(2, "Stáří");
      ASSERT_TRUE(f->ObjectWrite(Ref<IMapObject>(themes), true));
    }
    C->SetTheme(7);
    C->SetApplyStyle(true);
    auto w = Make();
    ToLevels(*w);
    EXPECT_EQ(w->chbApplyStyle->isEnabled(), styles);
    EXPECT_EQ(w->chbApplyStyle->isChecked(), styles);
    EXPECT_EQ(w->ThemeEdi->isEnabled(), styles);
    // Each theme as its number and name, the first chosen.
    const int stari = w->ThemeEdi->findText(QString::fromUtf8("2 Stáří"));
    EXPECT_EQ(stari >= 0, styles);
    EXPECT_EQ(w->ThemeEdi->findText(QString::fromUtf8("1 Druhy")) >= 0, styles);
    if (styles) {
      EXPECT_EQ(w->ThemeEdi->currentIndex(), 0);
      w->ThemeEdi->setCurrentIndex(stari);
    } else {
      EXPECT_EQ(w->ThemeEdi->count(), 0);
    }
    w->sbtNextClick();
    ASSERT_EQ(Current(*w), w->crPage3);
    EXPECT_EQ(C->ApplyStyle(), styles);
    // Without themes the stored one stays.
    EXPECT_EQ(C->Theme(), styles ? 2 : 7);
  }
}

TEST_F(GrfImportWizard, EachConnectionTypeKeepsItsSourceAndTheSourcePageChecksIt) {
  auto w = Make();
  EXPECT_EQ(w->cmbSourceConnectionType->itemText(0).toStdString(), "Lokální");
  EXPECT_EQ(w->cmbSourceConnectionType->itemText(1).toStdString(), "Síťové");
  w->cmbSourceConnectionType->setCurrentIndex(0);
  w->cbeSourceFileName->setText(QString::fromStdString(Source));
  QApplication::processEvents();
  w->grab().toImage().save(QString::fromStdString(test::BesideTestProgram("import_grf_source.png")));
  w->cmbSourceConnectionType->setCurrentIndex(1);
  EXPECT_EQ(w->cbeSourceFileName->text().toStdString(), "");
  // An empty server's name does not go on; a name does, to a table of the server.
  w->sbtNextClick();
  EXPECT_EQ(Current(*w), w->crPage1);
  EXPECT_EQ(w->Warnings, std::vector<std::string>{ImportSourceWarning});
  w->cbeSourceFileName->setText("DATA->AKT");
  w->cmbSourceConnectionType->setCurrentIndex(0);
  EXPECT_EQ(w->cbeSourceFileName->text().toStdString(), Source);
  w->cmbSourceConnectionType->setCurrentIndex(1);
  EXPECT_EQ(w->cbeSourceFileName->text().toStdString(), "DATA->AKT");
  w->Warnings.clear();
  w->cmbSourceConnectionType->setCurrentIndex(0);
  w->cbeSourceFileName->setText(QString::fromStdString(Scratch + "/Chybi.nx3"));
  w->sbtNextClick();
  EXPECT_EQ(Current(*w), w->crPage1);
  EXPECT_EQ(w->Warnings, std::vector<std::string>{ImportSourceWarning});
  w->cmbSourceConnectionType->setCurrentIndex(1);
  w->sbtNextClick();
  EXPECT_EQ(C->SourceConnectionType(), ctTCP);
  EXPECT_EQ(C->SourceDatabaseName(), "DATA");
  EXPECT_EQ(C->SourceTableName(), "AKT");
  // The active file itself, read as the server's table, holds no objects yet: the page stays.
  EXPECT_EQ(Current(*w), w->crPage1);
  ASSERT_FALSE(w->Warnings.empty());
  EXPECT_TRUE(w->Warnings.back() == AppImportNoSysInfoText || w->Warnings.back() == AppImportNoObjectsText)
      << w->Warnings.back();
}

TEST_F(GrfImportWizard, AWholeRunByTheButtonsBringsTheObjectsOntoTheChosenLevels) {
  {
    auto w = Make();
    ToLevels(*w);
    // Going back with nothing checked is allowed; going on is not.
    TfrmImportGrfToGrf::CheckAll(w->trvSelectedLevels, false);
    w->sbtNextClick();
    EXPECT_EQ(Current(*w), w->crPage2);
    EXPECT_EQ(w->Warnings, std::vector<std::string>{AppImportNoLevelText});
    w->sbtPrevClick();
    EXPECT_EQ(Current(*w), w->crPage1);
    w->sbtNextClick();
    ASSERT_EQ(Current(*w), w->crPage2);
    Row(*w, 0, 0)->setCheckState(0, Qt::Checked);
    Row(*w, 0, 1)->setCheckState(0, Qt::Checked);
    QApplication::processEvents();
    w->grab().toImage().save(QString::fromStdString(test::BesideTestProgram("import_grf_levels.png")));
    w->sbtNextClick();
    ASSERT_EQ(Current(*w), w->crPage3);
    EXPECT_EQ(w->sbtNext->text().toStdString(), "Dokončit");
    w->CollisionDef2Edi->setChecked(true);
    QApplication::processEvents();
    w->grab().toImage().save(QString::fromStdString(test::BesideTestProgram("import_grf_collisions.png")));
    w->sbtNextClick();
    EXPECT_EQ(w->RunResult(), TProcessingPages::prYes);
  }
  EXPECT_EQ(C->GlobalCollisionDef(), gcsSkipAll);
  EXPECT_EQ(C->WrittenCount(), 3) << C->ResultText();
  std::map<std::uint16_t, int> perLevel;
  const TGrfReadProc proc = [&](const Ref<IGrfObject>& O) { ++perLevel[O->Level()]; };
  Dest->ReadObjects(pmNone, "", proc);
  EXPECT_EQ(perLevel, (std::map<std::uint16_t, int>{{5, 2}, {7, 1}}));
  const Ref<INVLevels> levels = QueryInterface<INVLevels>(Dest->ObjectRead(TGrfIdt::Make(128, 0, 0, 0)));
  ASSERT_TRUE(levels);
  EXPECT_EQ(levels->GetLevelName(7), "Parky\\Keře");
}

}  // namespace
}  // namespace korvi
