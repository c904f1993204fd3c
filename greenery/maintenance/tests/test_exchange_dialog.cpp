// The exchange dialogs: emptying offered only for an existing destination and forcing the
// question, the collision choice given to the run, and the import's warning about emptying that
// keeps the dialog open when declined.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <filesystem>
#include <fstream>

#include "greenery/maintenance/F_UdrzbaExchangeDlg.h"
#include "greenery/maintenance/tests/MaintenanceTestKit.h"

namespace korvi::udrzbatest::exchangedlg {

namespace fs = std::filesystem;

class TTestExchangeDlg : public TUdrzbaExchangeDlg {
public:
  using TUdrzbaExchangeDlg::TUdrzbaExchangeDlg;
  bool Answer = true;
  std::vector<std::string> Asked;
  struct TRun {
    TUdrzbaSide Source, Dest;
    TUdrzbaExchangeOptions Options;
  };
  std::vector<TRun> Runs;

protected:
  bool Question(const std::string& Text) override {
    Asked.push_back(Text);
    return Answer;
  }
  int Run(const TUdrzbaSide& S, const TUdrzbaSide& D, const TUdrzbaExchangeOptions& O) override {
    Runs.push_back({S, D, O});
    return 0;
  }
};

class ExchangeDialog : public MaintenanceFixture {
protected:
  void SetUp() override {
    MaintenanceFixture::SetUp();
    Dir = (fs::temp_directory_path() / ("korvi-udrxdlg-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name()))
              .string();
    fs::create_directories(Dir);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(Dir, ec);
    MaintenanceFixture::TearDown();
  }
  std::string Dir;
};

TEST_F(ExchangeDialog, EmptyingIsOfferedForAnExistingDestinationAndForcesTheQuestion) {
  TTestExchangeDlg d(nullptr, false);
  d.rbtSkipAll->setChecked(true);
  d.FileName->setText(QString::fromStdString(Dir + "/Cil.nx3"));
  // A file to be made: nothing to empty, and no collision can be answered beforehand.
  EXPECT_FALSE(d.chbClearDestFile->isEnabled());
  EXPECT_TRUE(d.rbtRequest->isChecked());
  EXPECT_FALSE(d.rbtSkipAll->isEnabled());
  EXPECT_TRUE(d.StartBtn->isEnabled());
  std::ofstream(Dir + "/Jiny.nx3") << "x";
  d.FileName->setText(QString::fromStdString(Dir + "/Jiny.nx3"));
  EXPECT_TRUE(d.chbClearDestFile->isEnabled());
  EXPECT_TRUE(d.rbtSkipAll->isEnabled());
  d.chbClearDestFile->setChecked(true);
  d.chbClearDestFileClick();
  EXPECT_FALSE(d.rbtSkipAll->isEnabled());
  EXPECT_TRUE(d.rbtRequest->isChecked());
}

TEST_F(ExchangeDialog, TheCollisionChoiceAndTheSidesGoToTheRun) {
  const struct {
    QRadioButton* TTestExchangeDlg::*Button;
    TCollisionSolution Collision;
  } cases[] = {{&TTestExchangeDlg::rbtRequest, csNone},
               {&TTestExchangeDlg::rbtOverwriteAll, csOverwriteAll},
               {&TTestExchangeDlg::rbtSkipAll, csSkipAll},
               {&TTestExchangeDlg::rbtRenumberAll, csInsertAll}};
  std::ofstream(Dir + "/Cil.nx3") << "x";
  for (bool import : {false, true})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(import ? "import " : "export ") + std::to_string(c.Collision));
      TTestExchangeDlg d(nullptr, import);
      d.FileName->setText(QString::fromStdString(Dir + "/Cil.nx3"));
      (d.*c.Button)->setChecked(true);
      d.chbCiselniku->setChecked(true);
      d.chbUserInfoFile->setChecked(true);
      d.StartBtnClick();
      ASSERT_EQ(d.Runs.size(), 1u);
      const auto& r = d.Runs[0];
      EXPECT_EQ(r.Options.Collision, c.Collision);
      EXPECT_EQ(r.Options.Import, import);
      EXPECT_TRUE(r.Options.Codebooks);
      EXPECT_TRUE(r.Options.UsersInfo);
      EXPECT_EQ(r.Options.UsersInfoFile, Dir + "/Cil.uif");
      const TUdrzbaSide& file = import ? r.Source : r.Dest;
      const TUdrzbaSide& work = import ? r.Dest : r.Source;
      EXPECT_EQ(file.Database, Dir);
      EXPECT_EQ(file.GrfTable, "Cil");
      EXPECT_FALSE(file.Work);
      EXPECT_TRUE(work.Work);
      EXPECT_EQ(work.Database, "DATA");
      EXPECT_EQ(work.GrfTable, "Udrzba");
      EXPECT_EQ(d.ModalResult(), mrOk);
      EXPECT_TRUE(d.Asked.empty());
    }
}

TEST_F(ExchangeDialog, TheImportAsksBeforeEmptyingTheWorkFile) {
  std::ofstream(Dir + "/Zdroj.nx3") << "x";
  for (bool answer : {false, true}) {
    SCOPED_TRACE(answer ? "yes" : "no");
    TTestExchangeDlg d(nullptr, true);
    d.Answer = answer;
    d.FileName->setText(QString::fromStdString(Dir + "/Zdroj.nx3"));
    d.chbClearDestFile->setChecked(true);
    d.chbClearDestFileClick();
    d.StartBtnClick();
    EXPECT_EQ(d.Asked, std::vector<std::string>{"Máte zapnutou volbu vyprázdnit cílové soubory !\rPožadujete "
                                                "skutečně pokračovat ?"});
    EXPECT_EQ(d.Runs.size(), answer ? 1u : 0u);
    EXPECT_EQ(d.ModalResult(), answer ? mrOk : mrNone);
    if (answer) {
      EXPECT_TRUE(d.Runs[0].Options.ClearDest);
    }
  }
}

}  // namespace korvi::udrzbatest::exchangedlg
