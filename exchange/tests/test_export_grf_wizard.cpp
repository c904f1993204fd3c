// The wizard of the export into another application file, offscreen: the destination's name
// checked (folder, "_", the local engine's table names), the destination opened, and created, as
// the page is left either way, and the answers for existing objects offered only while the
// destination is not emptied.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>

#include <filesystem>

#include "exchange/Ed_ExportToGrf.h"
#include "exchange/tests/ExchangeTestKit.h"

namespace korvi::exportgrfwizardtest {

namespace fs = std::filesystem;
using exchangetest::ExchangeFixture;
using exchangetest::TLayerScript;

class TTestGrfWizard : public TfrmExportToGrf {
public:
  using TfrmExportToGrf::TfrmExportToGrf;
  std::vector<std::string> Warnings, Errors;

protected:
  void ShowWarning(const std::string& Text) override { Warnings.push_back(Text); }
  void ShowError(const std::string& Text) override { Errors.push_back(Text); }
};

class GrfExportWizard : public ExchangeFixture {
protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    MakeSource(3);
    C = MakeRef<TExportGrfController>("DATA", "Zdroj", "");
  }
  // A wizard on its destination page.
  std::unique_ptr<TTestGrfWizard> OnDestPage() {
    auto w = std::make_unique<TTestGrfWizard>(nullptr, C, Script.Layer());
    w->Start();
    w->sbtNextClick();
    w->sbtNextClick();
    EXPECT_EQ(w->pgcProcessingOptions->currentWidget(), w->crPage2);
    return w;
  }
  Ref<TExportGrfController> C;
  TLayerScript Script;
};

TEST_F(GrfExportWizard, NamesTheLocalEngineTakesWithoutUnderscore) {
  struct TCase {
    const char* Name;
    bool Valid;
  };
  for (const TCase& k : {TCase{"Parky2026", true}, TCase{"Cil", true}, TCase{"park_1", false}, TCase{"_", false},
                         TCase{"", false}, TCase{"a.b.c", false}})
    EXPECT_EQ(ValidDestName(k.Name), k.Valid) << k.Name;
}

TEST_F(GrfExportWizard, RefusedNamesKeepTheWizardOnTheDestinationPage) {
  struct TCase {
    std::string Typed;
    const char* Warning;
  };
  for (const TCase& k : {TCase{Scratch + "/park_1.nx3", ExportGrfNameWarning},
                         TCase{Scratch + "/chybi/Cil.nx3", ExportDestWarning}, TCase{"", ExportDestWarning}}) {
    auto w = OnDestPage();
    w->cbeDestFileName->setText(QString::fromStdString(k.Typed));
    for (bool forward : {true, false}) {
      w->Warnings.clear();
      if (forward)
        w->sbtNextClick();
      else
        w->sbtPrevClick();
      EXPECT_EQ(w->pgcProcessingOptions->currentWidget(), w->crPage2) << k.Typed;
      EXPECT_EQ(w->Warnings, (std::vector<std::string>{k.Warning})) << k.Typed;
    }
    EXPECT_FALSE(fs::exists(Scratch + "/park_1.nx3"));
  }
}

TEST_F(GrfExportWizard, LeavingTheDestinationPageBackCreatesTheNewFile) {
  auto w = OnDestPage();
  EXPECT_FALSE(w->chbClearDestFile->isEnabled());
  w->cbeDestFileName->setText(QString::fromStdString(Scratch + "/Novy"));
  w->rbtSkipAll->setChecked(true);
  w->edtPassword->setText("heslo");
  w->sbtPrevClick();
  EXPECT_EQ(w->pgcProcessingOptions->currentWidget(), w->crPage3);
  EXPECT_TRUE(w->Warnings.empty());
  EXPECT_TRUE(w->Errors.empty());
  EXPECT_EQ(C->DestFileName(), Scratch + "/Novy.nx3");
  EXPECT_EQ(C->DestPassword(), "heslo");
  EXPECT_EQ(C->GlobalCollision(), gcsSkipAll);
  EXPECT_TRUE(TGrfFile::Exists(Scratch, "Novy"));
  // Back on the page the file exists: emptying it is offered now.
  w->sbtNextClick();
  EXPECT_EQ(w->pgcProcessingOptions->currentWidget(), w->crPage2);
  EXPECT_TRUE(w->chbClearDestFile->isEnabled());
  EXPECT_TRUE(w->rbtSkipAll->isChecked());
}

TEST_F(GrfExportWizard, EmptyingTheDestinationSwitchesTheAnswersOff) {
  {
    TJivError e;
    C->SetDestFileName(Scratch + "/Cil.nx3");
    ASSERT_TRUE(C->GetDestFile(e)) << e.ToString();
  }
  C->SetClearDestFile(false);
  auto w = OnDestPage();
  ASSERT_TRUE(w->chbClearDestFile->isEnabled());
  auto answersOn = [&] {
    const bool on = w->lblCollision->isEnabled();
    for (QWidget* r : {static_cast<QWidget*>(w->rbtOverwriteAll), static_cast<QWidget*>(w->rbtSkipAll),
                       static_cast<QWidget*>(w->rbtRenumberAll), static_cast<QWidget*>(w->rbtRequest)})
      EXPECT_EQ(r->isEnabled(), on);
    return on;
  };
  EXPECT_TRUE(answersOn());
  w->chbClearDestFile->setChecked(true);
  EXPECT_FALSE(answersOn());
  w->chbClearDestFile->setChecked(false);
  EXPECT_TRUE(answersOn());
  // A name of a file that does not exist: nothing to empty, nothing existing either.
  w->cbeDestFileName->setText(QString::fromStdString(Scratch + "/Jiny.nx3"));
  EXPECT_FALSE(w->chbClearDestFile->isEnabled());
  EXPECT_FALSE(answersOn());
}

TEST_F(GrfExportWizard, UsersFileOfferedOnlyToWhoMayWriteIt) {
  for (bool allowed : {false, true}) {
    C->SetUsersInfo({[allowed] { return allowed; }, [](const std::string&) { return true; }});
    C->SetExportUserInfoFile(true);
    TTestGrfWizard w(nullptr, C, Script.Layer());
    w.Start();
    w.sbtNextClick();
    ASSERT_EQ(w.pgcProcessingOptions->currentWidget(), w.crPage3);
    EXPECT_EQ(w.chbExportUserInfoFile->isEnabled(), allowed);
    EXPECT_EQ(w.chbExportUserInfoFile->isChecked(), allowed);
    EXPECT_TRUE(w.chbExportInternalDB->isChecked());
    EXPECT_TRUE(w.chbExportDocuments->isChecked());
    w.chbExportDocuments->setChecked(false);
    w.sbtNextClick();
    EXPECT_FALSE(C->ExportDocuments());
    C->SetExportDocuments(true);
  }
}

}  // namespace korvi::exportgrfwizardtest
