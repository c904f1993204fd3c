// The schedule dialogs: when their start button may be pressed, the pair a run is given (the
// base cut from the picked file on the way back), the opening question that keeps the dialog
// open when declined, and the areas chosen from the pair's table on the way back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <fstream>

#include "greenery/maintenance/F_UdrzbaHmgDlg.h"
#include "greenery/maintenance/S_UdrzbaFile.h"
#include "greenery/maintenance/tests/MaintenanceTestKit.h"

namespace korvi::udrzbatest::hmgdlg {

namespace fs = std::filesystem;

class TTestHmgDlg : public TUdrzbaHmgDlg {
public:
  using TUdrzbaHmgDlg::TUdrzbaHmgDlg;
  bool Answer = true;
  std::vector<std::string> Asked, Errors;
  std::vector<THmgPlace> Runs;
  std::set<std::int32_t> Offered, Pick;

protected:
  bool Question(const std::string& Text) override {
    Asked.push_back(Text);
    return Answer;
  }
  void Error(const std::string& Text) override { Errors.push_back(Text); }
  bool ChooseAreas(const Ref<IUdrzbaFile>& Areas, std::set<std::int32_t>& Sele) override {
    for (const TUdrzbaRec& a : Areas->Areas(false)) Offered.insert(a.Id);
    Sele = Pick;
    return true;
  }
  int Run(const THmgPlace& P) override {
    Runs.push_back(P);
    return 0;
  }
};

class ScheduleDialog : public MaintenanceFixture {
protected:
  void SetUp() override {
    MaintenanceFixture::SetUp();
    Dir = (fs::temp_directory_path() / ("korvi-hmgdlg-" + std::to_string(::getpid()) + "-" +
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

TEST_F(ScheduleDialog, TheStartButtonOfTheExportWantsAFolderAValidNameAndAreas) {
  const struct {
    std::string File;
    bool All;
    bool Chosen;
    bool Enabled;
  } cases[] = {
      {"", true, false, false},
      {Dir + "/Plan.nx3", true, false, true},
      {Dir + "/Plan.nx3", false, false, false},
      {Dir + "/Plan.nx3", false, true, true},
      {Dir + "/neni/Plan.nx3", true, false, false},
      {Dir + "/", true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File + (c.All ? " all" : c.Chosen ? " chosen" : " none chosen"));
    TTestHmgDlg d(nullptr, false);
    if (c.Chosen) d.Sele() = {2};
    d.chbVsechno->setChecked(c.All);
    d.FileName->setText(QString::fromStdString(c.File));
    d.chbVsechnoClick();
    EXPECT_EQ(d.StartBtn->isEnabled(), c.Enabled);
    EXPECT_EQ(d.SeznamUdrzbaBtn->isEnabled(), !c.All);
  }
}

TEST_F(ScheduleDialog, TheImportWantsAnExistingFileBeforeAreasCanBeChosen) {
  const std::string file = Dir + "/Plan_UDR.nx3";
  TTestHmgDlg d(nullptr, true);
  d.chbVsechno->setChecked(false);
  d.FileName->setText(QString::fromStdString(file));
  // No such file: the records' box is off and the choice falls back to all records.
  EXPECT_FALSE(d.ZaznamyBox->isEnabled());
  EXPECT_TRUE(d.chbVsechno->isChecked());
  EXPECT_FALSE(d.StartBtn->isEnabled());
  std::ofstream(file) << "x";
  d.UpdateStartButton();  // as after the file dialog or a key in the edit
  EXPECT_TRUE(d.ZaznamyBox->isEnabled());
  EXPECT_TRUE(d.StartBtn->isEnabled());
  d.chbVsechno->setChecked(false);
  d.chbVsechnoClick();
  EXPECT_FALSE(d.StartBtn->isEnabled());  // nothing chosen yet
}

TEST_F(ScheduleDialog, TheRunIsGivenThePairOnlyAfterTheQuestion) {
  const struct {
    bool Import;
    bool Answer;
    const char* Asked;
  } cases[] = {
      {false, false, "Operace provede vymazání dat v cílovém souboru !\rPožadujete skutečně provedení této operace ?"},
      {false, true, "Operace provede vymazání dat v cílovém souboru !\rPožadujete skutečně provedení této operace ?"},
      {true, false, "Skutečně požadujete provést tuto operaci ?"},
      {true, true, "Skutečně požadujete provést tuto operaci ?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Import ? "import" : "export") + (c.Answer ? " yes" : " no"));
    TTestHmgDlg d(nullptr, c.Import);
    d.Answer = c.Answer;
    d.FileName->setText(QString::fromStdString(Dir + "/Plan_UDR.nx3"));
    d.StartBtnClick();
    EXPECT_EQ(d.Asked, std::vector<std::string>{c.Asked});
    EXPECT_EQ(d.ModalResult(), c.Answer ? mrOk : mrNone);
    ASSERT_EQ(d.Runs.size(), c.Answer ? 1u : 0u);
    if (c.Answer) {
      EXPECT_EQ(d.Runs[0].Folder, Dir);
      // The way out names the pair by the file; the way back by the base cut from it.
      EXPECT_EQ(d.Runs[0].Base, c.Import ? "Plan" : "Plan_UDR");
    }
  }
}

TEST_F(ScheduleDialog, TheImportChoosesAmongThePairsAreas) {
  TTestHmgDlg d(nullptr, true);
  d.FileName->setText(QString::fromStdString(Dir + "/Plan_UDR.nx3"));
  d.SeznamUdrzbaBtnClick();
  EXPECT_EQ(d.Errors, std::vector<std::string>{"Nepodařilo se otevřít zdrojový soubor oblastí!"});
  EXPECT_TRUE(d.Offered.empty());
  {
    TJivError e;
    Ref<IUdrzbaFile> pair = TUdrzbaFile::Open(TjivTableOpenOptions{ooCanCreate, ooTestVersion, ooTestRecordSize},
                                              TUdrzbaFile::TableInfo(), "eng", Dir, "Plan_UDR", "", e);
    ASSERT_TRUE(pair) << JivErrorText(e);
    for (std::int32_t id : {4, 6}) {
      TUdrzbaRec r;
      r.Id = id;
      r.Nazev = "Oblast " + std::to_string(id);
      ASSERT_TRUE(pair->AddRec(r));
    }
    pair->Close();
  }
  d.Errors.clear();
  d.Pick = {6};
  d.chbVsechno->setChecked(false);
  d.FileName->setText(QString::fromStdString(Dir + "/Plan_UDR.nx3"));
  d.chbVsechnoClick();
  d.SeznamUdrzbaBtnClick();
  EXPECT_TRUE(d.Errors.empty());
  EXPECT_EQ(d.Offered, (std::set<std::int32_t>{4, 6}));
  EXPECT_EQ(d.Sele(), (std::set<std::int32_t>{6}));
  EXPECT_EQ(d.PocetVybranychNumLb->text(), "1");
  EXPECT_TRUE(d.StartBtn->isEnabled());
}

}  // namespace korvi::udrzbatest::hmgdlg
