// The raster files dialog offscreen: its list of the layer's images, the rebuild from the raster
// tables of the database, detaching, the commands' enabled states, the size texts and the right.

#include <gtest/gtest.h>

#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QTreeWidget>

#include "layers/thematic/raster/Dlg_RasFiles.h"
#include "layers/thematic/raster/tests/RasTestKit.h"
#include "rtl/Locale.h"

namespace korvi {
namespace {

using rastest::RasFixture;

TEST(RasFileSize, BinaryUnitsWithOneDecimal) {
  const struct {
    std::int64_t Bytes;
    const char* Text;
  } cases[] = {
      {500000, "488,3 kB"}, {1048576, "1,0 MB"}, {999999, "976,6 kB"}, {1000000000, "0,9 GB"}, {0, "0,0 kB"},
  };
  for (const auto& c : cases) EXPECT_EQ(RasFileSizeText(c.Bytes), c.Text) << c.Bytes;
}

class RasFilesDlgTest : public RasFixture {
protected:
  void SetUp() override {
    RasFixture::SetUp();
    Layer = TLayerRAS::CreateWithCfg();
    Cfg = Layer->Cfg();
    Cfg->SetDatabaseName("DATA");
    RasFilesHooks().TableSize = [](const std::string&, const std::string& Table) {
      return Table == "Orto" ? std::int64_t(1048576) : std::int64_t(500000);
    };
  }
  void TearDown() override {
    RasFilesHooks() = TRasFilesHooks{};
    Cfg = nullptr;
    Layer = nullptr;
    RasFixture::TearDown();
  }
  Ref<TLayerRAS> Layer;
  Ref<TLayerRasCfg> Cfg;
};

TEST_F(RasFilesDlgTest, TheListShowsTheImagesAndTheRebuildAddsTheRasterTablesOnly) {
  NewPyramid("Orto", {{0, 0.25, 64}}, TMapRectF{{740000, 1040000}, {740500, 1040300}, 0});
  NewPyramid("Mapa", {{0, 1.5, 256}}, TMapRectF{{700000, 1000000}, {701000, 1001000}, 0});
  {
    // A table of another kind in the same database is never offered.
    TJivError e;
    TjivTableInfo info = EmptyJivTableInfo;
    info.FileType = ftGrf;
    ASSERT_TRUE(TJivFile::Open(Mgr->SessionOpen(Mgr->DefaultSession()), "DATA", "Jina", "",
                               MakeJivFields({TjivField::Make("A", "", jivInt32, 0, fmData, "A")}),
                               MakeJivIndices({TjivIndex::Make("A", "A", "", true, true, false, false)}), info,
                               TjivTableOpenOptions{ooCanCreate}, e))
        << e.ToString();
  }
  Cfg->FileAdd(true, "Orto", "");
  Cfg->FileAdd(false, "Smazany", "");  // its table is gone
  TRasFilesDlg dlg(nullptr, Cfg);
  EXPECT_EQ(dlg.Names(), (std::vector<std::string>{"Orto", "Smazany"}));
  QTreeWidgetItem* orto = dlg.Item("Orto");
  ASSERT_TRUE(orto);
  EXPECT_EQ(orto->checkState(0), Qt::Checked);
  EXPECT_EQ(orto->text(3).toStdString(), "0,250 m/px");
  EXPECT_EQ(orto->text(4).toStdString(), "1,0 MB");
  EXPECT_FALSE(orto->text(5).isEmpty());
  QTreeWidgetItem* gone = dlg.Item("Smazany");
  ASSERT_TRUE(gone);
  EXPECT_EQ(dlg.Row("Smazany")->Error.Number, jivTblUnknown);
  EXPECT_TRUE(gone->text(3).isEmpty()) << "no resolution for a table that does not open";
  EXPECT_EQ(dlg.Status()->text().toStdString(), " 2 souborů");
  // The captions and the resolution's text are not cut.
  {
    QTreeWidget* tree = orto->treeWidget();
    const QFontMetrics fm(tree->font());
    for (int c = 0; c < tree->columnCount(); ++c)
      EXPECT_GE(tree->columnWidth(c), fm.horizontalAdvance(tree->headerItem()->text(c)) + 8) << c;
    EXPECT_GE(tree->columnWidth(3), fm.horizontalAdvance("1 250,000 m/px") + 8);
  }

  dlg.Command("A_Refresh")->trigger();
  EXPECT_EQ(dlg.Names(), (std::vector<std::string>{"Mapa", "Orto"})) << "the lost one left, the raster table came";
  EXPECT_FALSE(Cfg->FileExists("Smazany"));
  ASSERT_TRUE(Cfg->FileExists("Mapa"));
  EXPECT_FALSE(Cfg->GetFileUse(Cfg->GetFileIndex("Mapa"))) << "a rebuilt entry starts unused";
  EXPECT_TRUE(dlg.Row("Mapa")->Added);
  EXPECT_EQ(dlg.Item("Mapa")->foreground(0).color(), QColor(Qt::blue));
  EXPECT_EQ(dlg.Item("Mapa")->text(4).toStdString(), "488,3 kB");
  EXPECT_FALSE(Cfg->FileExists("Jina"));

  // Ticking a row switches the image's use.
  dlg.Item("Mapa")->setCheckState(0, Qt::Checked);
  EXPECT_TRUE(Cfg->GetFileUse(Cfg->GetFileIndex("Mapa")));
}

TEST_F(RasFilesDlgTest, CommandsFollowTheSelectionAndDetachingKeepsTheTables) {
  NewPyramid("A1", {{0, 1, 100}}, TMapRectF{{0, 0}, {100, 100}, 0});
  NewPyramid("B1", {{0, 1, 100}}, TMapRectF{{0, 0}, {100, 100}, 0});
  Cfg->FileAdd(true, "A1", "");
  Cfg->FileAdd(true, "B1", "");
  TRasFilesDlg dlg(nullptr, Cfg);
  EXPECT_FALSE(dlg.Command("A_Remove")->isEnabled());
  EXPECT_FALSE(dlg.Command("A_Cfg")->isEnabled());
  dlg.Command("SelectAllMnu")->trigger();
  EXPECT_TRUE(dlg.Command("A_Remove")->isEnabled());
  EXPECT_FALSE(dlg.Command("A_Cfg")->isEnabled()) << "two rows selected";
  dlg.Command("ClearVisibilityMnu")->trigger();
  EXPECT_FALSE(Cfg->GetFileUse(0));
  EXPECT_FALSE(Cfg->GetFileUse(1));
  dlg.Command("ToogleVisibilityMnu")->trigger();
  EXPECT_TRUE(Cfg->GetFileUse(0));
  dlg.Command("InvertAllMnu")->trigger();
  EXPECT_FALSE(dlg.Command("A_Remove")->isEnabled());
  dlg.Item("B1")->setSelected(true);
  EXPECT_TRUE(dlg.Command("A_Cfg")->isEnabled());
  dlg.Command("A_Remove")->trigger();
  EXPECT_EQ(dlg.Names(), std::vector<std::string>{"A1"});
  EXPECT_FALSE(Cfg->FileExists("B1"));
  TJivError e;
  EXPECT_TRUE(TRasFile::Open(TJivFullName::Make("DATA", "B1", ""), e, false)) << "the table itself stays";
  const std::vector<std::string> report = dlg.ReportLines();
  ASSERT_GE(report.size(), 4u);
  EXPECT_EQ(report[0], "<h1>Rastrové snímky</h1>");
  EXPECT_NE(report[3].find("A1"), std::string::npos);
}

TEST_F(RasFilesDlgTest, ARebuildLeavesATableThatAsksForAPasswordToBeAttachedByHand) {
  {
    TJivError e;
    Ref<IRasFile> f = TRasFile::Open(TJivFullName::Make("DATA", "Tajny", "heslo1"), e, true);
    ASSERT_TRUE(f) << e.ToString();
    f->SetLevels({{0, 0.5, 128}});
    ASSERT_TRUE(f->WriteRasInfo());
  }
  TJivError e;
  EXPECT_FALSE(TRasFile::Open(TJivFullName::Make("DATA", "Tajny", ""), e, false));
  if (e.Number != jivTblInvalidPassword) GTEST_SKIP() << "the engine's tables here take no password";
  TRasFilesDlg dlg(nullptr, Cfg);
  dlg.Command("A_Refresh")->trigger();
  EXPECT_FALSE(Cfg->FileExists("Tajny"));
  EXPECT_TRUE(dlg.Names().empty());
  // Attached with its password, the table opens in the list.
  Cfg->FileAdd(true, "Tajny", "heslo1");
  dlg.FillTree();
  ASSERT_TRUE(dlg.Row("Tajny"));
  EXPECT_EQ(dlg.Row("Tajny")->Error.Number, jivNone);
  EXPECT_TRUE(dlg.Item("Tajny")->data(1, Qt::UserRole).toBool()) << "the password mark";
  EXPECT_EQ(dlg.Item("Tajny")->text(3).toStdString(), "0,500 m/px");
}

TEST_F(RasFilesDlgTest, WithoutTheRightTheDialogDoesNotOpen) {
  SysAdmin->RightsMgr->AllowAll = false;
  EXPECT_FALSE(TRasFilesDlg::Execute(Cfg));
  SysAdmin->RightsMgr->Granted[RasTableRight] = true;
  // With the right it would open modally; the test stops at the check.
  SysAdmin->RightsMgr->AllowAll = true;
}

}  // namespace
}  // namespace korvi
