// The special import's dialog: the shapefiles listed from a folder and its subfolders, the name
// filter, the marks and the warnings of OK.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dbaccess/tests/QtTestEnv.h"
#include "greenery/maintenance/F_SpImportFromSHPDlg.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

namespace fs = std::filesystem;

class TTestSpDlg : public TSpImportFromSHPDlg {
public:
  using TSpImportFromSHPDlg::TSpImportFromSHPDlg;
  bool Answer = true;
  std::vector<std::string> Asked, Warned;
  int Sessions = 0;

protected:
  bool Question(const std::string& Text) override {
    Asked.push_back(Text);
    return Answer;
  }
  void Warning(const std::string& Text) override { Warned.push_back(Text); }
  bool EnsureSession() override {
    ++Sessions;
    return false;  // the import itself is tested on its own
  }
};

class SpImportDialog : public ::testing::Test {
protected:
  void SetUp() override {
    qttest::EnsureApp();
    Dir = fs::temp_directory_path() / ("korvi-spdlg-" + std::to_string(::getpid()));
    fs::remove_all(Dir);
    fs::create_directories(Dir / "sub" / "deeper");
    for (const fs::path& p : {Dir / "Pob.shp", Dir / "pob_x.shp", Dir / "STROMY.SHP", Dir / "readme.txt",
                              Dir / "sub" / "POB_L.shp", Dir / "sub" / "deeper" / "pob_p.SHP"})
      std::ofstream(p) << "x";
    // A link back up must not be searched.
    fs::create_directory_symlink(Dir, Dir / "sub" / "loop");
  }
  void TearDown() override { fs::remove_all(Dir); }
  std::vector<std::string> Names(const TSpImportFromSHPDlg& D) {
    std::vector<std::string> r;
    for (const std::string& f : D.Files()) r.push_back(fs::relative(f, Dir).string());
    return r;
  }
  fs::path Dir;
};

TEST(SpImportDialogNames, FilterNamesAndFolders) {
  EXPECT_EQ(DirWithDelimiter("  /data/x "), "/data/x/");
  EXPECT_EQ(DirWithDelimiter("/data/x/"), "/data/x/");
  EXPECT_EQ(DirWithDelimiter("   "), "");
  EXPECT_TRUE(SpImportNameAccepted("Pob.shp", "pob;pob_l;pob_p;"));
  EXPECT_TRUE(SpImportNameAccepted("POB_P.SHP", "pob;pob_l;pob_p;"));
  EXPECT_FALSE(SpImportNameAccepted("pob_x.shp", "pob;pob_l;pob_p;"));
  EXPECT_TRUE(SpImportNameAccepted("POB.SHP", "pob.shp"));  // no second extension
  EXPECT_TRUE(SpImportNameAccepted("anything.shp", ""));
  EXPECT_TRUE(SpImportNameAccepted("stromy.shp", ";;stromy"));
}

TEST_F(SpImportDialog, TheFolderIsSearchedWithItsSubfoldersAndTheFilter) {
  TTestSpDlg d(nullptr);
  d.dreVstup->setText(QString::fromStdString(Dir.string()));
  d.dreVstupAfterDialog(Dir.string(), true);
  EXPECT_EQ(Names(d), (std::vector<std::string>{"Pob.shp", "STROMY.SHP", "pob_x.shp", "sub/POB_L.shp",
                                                "sub/deeper/pob_p.SHP"}));
  EXPECT_TRUE(d.OKBtn->isEnabled());
  EXPECT_TRUE(d.MarkedFiles().empty());
  d.chbFiltr->click();
  EXPECT_TRUE(d.FileMaskaEd->isEnabled());
  EXPECT_EQ(Names(d), (std::vector<std::string>{"Pob.shp", "sub/POB_L.shp", "sub/deeper/pob_p.SHP"}));
  d.chbSubAdr->click();
  EXPECT_EQ(Names(d), (std::vector<std::string>{"Pob.shp"}));
  d.AllSpdBtnClick();
  EXPECT_EQ(d.MarkedFiles().size(), 1u);
  d.NoneSpdBtnClick();
  EXPECT_TRUE(d.MarkedFiles().empty());
  // A folder that is gone: an empty list and nothing to confirm.
  fs::remove_all(Dir);
  d.chbFiltrClick();
  EXPECT_EQ(d.FileChlb->count(), 0);
  EXPECT_FALSE(d.OKBtn->isEnabled());
  EXPECT_FALSE(d.AllSpdBtn->isEnabled());
}

TEST_F(SpImportDialog, OkAsksFirstAndWantsAMarkedFile) {
  TTestSpDlg d(nullptr);
  d.OKBtnClick();
  EXPECT_EQ(d.Warned, (std::vector<std::string>{"Nejsou vybrány vstupní soubory \"shapefile\" !"}));
  d.dreVstupAfterDialog(Dir.string(), true);
  d.Warned.clear();
  d.Answer = false;
  d.OKBtnClick();
  EXPECT_TRUE(d.Warned.empty());
  d.Answer = true;
  d.OKBtnClick();
  EXPECT_EQ(d.Warned, (std::vector<std::string>{"Není zadán ani jeden vstupní soubor ke zpracování!"}));
  EXPECT_EQ(d.Sessions, 0);
  d.FileChlb->item(0)->setCheckState(Qt::Checked);
  d.OKBtnClick();
  EXPECT_EQ(d.Sessions, 1);
  EXPECT_EQ(d.Asked.size(), 4u);
  EXPECT_EQ(d.Asked[0], "Skutečně požadujete provést import?");
  // The controls are back after OK.
  EXPECT_TRUE(d.OKBtn->isEnabled());
  EXPECT_TRUE(d.CancelBtn->isEnabled());
}

}  // namespace
}  // namespace korvi
