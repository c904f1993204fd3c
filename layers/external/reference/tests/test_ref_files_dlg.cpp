// The attached reference files dialog offscreen: its rows of the layer's files with their content,
// the rebuild from the graphic files of the database, detaching, the use switches, the commands'
// states, and the action module's rights and its right to open the dialog.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QTreeWidget>

#include <map>

#include "layers/external/reference/Dlg_RefFiles.h"
#include "layers/external/reference/tests/RefTestKit.h"

namespace korvi {
namespace {

class RefFilesDlgTest : public reftest::RefFixture {
protected:
  void SetUp() override {
    RefFixture::SetUp();
    Cfg = MakeRef<TLayerRefCfg>();
    RefFilesHooks().TableSize = [](const std::string&, const std::string& Table) {
      return Table == "Plan" ? std::int64_t(1048576) : std::int64_t(500000);
    };
  }
  void TearDown() override {
    RefFilesHooks() = TRefFilesHooks{};
    Cfg = nullptr;
    RefFixture::TearDown();
  }
  Ref<TLayerRefCfg> Cfg;
};

TEST_F(RefFilesDlgTest, TheRowsShowTheFilesContentAndTheRebuildAttachesGraphicFilesOnly) {
  {
    Ref<IGrfFile> plan = NewRefFile("Plan", {{1, "A"}, {2, "B"}, {3, "C"}, {7, "D"}});
    ASSERT_TRUE(plan->ObjectInsert(Shape(2, {700000, 1000000}, 10, 1, 1), true));
    ASSERT_TRUE(plan->ObjectInsert(Shape(3, {700100, 1000100}, 10, 2, 2), true));
    ASSERT_TRUE(plan->ObjectInsert(Shape(3, {700200, 1000200}, 10, 3, 3), true));
    ASSERT_TRUE(plan->ObjectInsert(Shape(2, {700300, 1000300}, 10, 7, 4), true));
    plan->CalcSystemInfo();
  }
  NewRefFile("Novy");
  // A table attached to a graphic file, and a table of another kind: neither is ever attached.
  NewRefFile("Novy_Doc");
  {
    TJivError e;
    TjivTableInfo info = EmptyJivTableInfo;
    info.FileType = ftRas;
    ASSERT_TRUE(TJivFile::Open(Mgr->SessionOpen(Mgr->DefaultSession()), "DATA", "Jina", "",
                               MakeJivFields({TjivField::Make("A", "", jivInt32, 0, fmData, "A")}),
                               MakeJivIndices({TjivIndex::Make("A", "A", "", true, true, false, false)}), info,
                               TjivTableOpenOptions{ooCanCreate}, e))
        << e.ToString();
  }
  Cfg->FileAdd(true, "Plan", "");
  Cfg->FileAdd(false, "Smazany", "");  // its table is gone
  TRefFilesDlg dlg(nullptr, Cfg);
  EXPECT_EQ(dlg.Names(), (std::vector<std::string>{"Plan", "Smazany"}));
  QTreeWidgetItem* plan = dlg.Item("Plan");
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->checkState(0), Qt::Checked);
  const std::map<int, std::string> want{{3, "4"}, {4, "LP"}, {5, "1..3,7"}, {6, "1 MB"}};
  for (const auto& [column, text] : want)
    EXPECT_EQ(plan->text(column).toStdString(), text) << plan->treeWidget()->headerItem()->text(column).toStdString();
  EXPECT_FALSE(plan->text(7).isEmpty()) << "the objects' version";
  EXPECT_EQ(dlg.Row("Smazany")->Error.Number, jivTblUnknown);
  EXPECT_TRUE(dlg.Item("Smazany")->text(3).isEmpty()) << "no count for a file that does not open";
  EXPECT_EQ(dlg.Status()->text().toStdString(), " 2 souborů");

  dlg.Command("A_Refresh")->trigger();
  EXPECT_EQ(dlg.Names(), (std::vector<std::string>{"Novy", "Plan"})) << "the lost one left, the graphic file came";
  EXPECT_EQ(Cfg->GetFileIndex("Smazany"), -1);
  const int novy = Cfg->GetFileIndex("Novy");
  ASSERT_GE(novy, 0);
  EXPECT_FALSE(Cfg->GetFileUse(novy)) << "a rebuilt entry starts unused";
  EXPECT_TRUE(dlg.Row("Novy")->Added);
  EXPECT_EQ(dlg.Item("Novy")->foreground(0).color(), QColor(Qt::blue));
  EXPECT_EQ(dlg.Item("Novy")->text(6).toStdString(), "488,3 kB");
  EXPECT_EQ(Cfg->GetFileIndex("Novy_Doc"), -1);
  EXPECT_EQ(Cfg->GetFileIndex("Jina"), -1);
  // Ticking a row switches the file's use.
  dlg.Item("Novy")->setCheckState(0, Qt::Checked);
  EXPECT_TRUE(Cfg->GetFileUse(novy));
}

TEST_F(RefFilesDlgTest, CommandsFollowTheSelectionAndDetachingKeepsTheTable) {
  NewRefFile("A1");
  NewRefFile("B1");
  Cfg->FileAdd(true, "A1", "");
  Cfg->FileAdd(true, "B1", "");
  TRefFilesDlg dlg(nullptr, Cfg);
  EXPECT_FALSE(dlg.Command("A_Remove")->isEnabled());
  EXPECT_FALSE(dlg.Command("A_Cfg")->isEnabled());
  dlg.Command("SelectAllMnu")->trigger();
  EXPECT_TRUE(dlg.Command("A_Remove")->isEnabled());
  EXPECT_FALSE(dlg.Command("A_Cfg")->isEnabled()) << "two rows selected";
  EXPECT_FALSE(dlg.Command("A_RenewInfo")->isEnabled());
  dlg.Command("ClearVisibilityMnu")->trigger();
  EXPECT_FALSE(Cfg->GetFileUse(0));
  EXPECT_FALSE(Cfg->GetFileUse(1));
  dlg.Command("ToogleVisibilityMnu")->trigger();
  EXPECT_TRUE(Cfg->GetFileUse(0));
  EXPECT_EQ(dlg.Item("A1")->checkState(0), Qt::Checked);
  dlg.Command("InvertAllMnu")->trigger();
  EXPECT_FALSE(dlg.Command("A_Remove")->isEnabled());
  dlg.Item("B1")->setSelected(true);
  EXPECT_TRUE(dlg.Command("A_Cfg")->isEnabled());
  EXPECT_TRUE(dlg.Command("A_RenewInfo")->isEnabled());
  dlg.Command("A_Remove")->trigger();
  EXPECT_EQ(dlg.Names(), std::vector<std::string>{"A1"});
  EXPECT_EQ(Cfg->GetFileIndex("B1"), -1);
  TJivError e;
  EXPECT_TRUE(TGrfFile::PublicOpen(ltRef, "DATA", "B1", "", e)) << "the table itself stays";
  const std::vector<std::string> report = dlg.ReportLines();
  ASSERT_GE(report.size(), 4u);
  EXPECT_EQ(report[0], "<h1>Referenční soubory</h1>");
  EXPECT_NE(report[3].find("A1"), std::string::npos);
}

TEST_F(RefFilesDlgTest, ARebuildLeavesAFileThatAsksForAPasswordToBeAttachedByHand) {
  NewRefFile("Tajny", {{1, "A"}}, {}, "heslo1");
  TJivError e;
  EXPECT_FALSE(TGrfFile::PublicOpen(ltRef, "DATA", "Tajny", "", e));
  if (e.Number != jivTblInvalidPassword) GTEST_SKIP() << "the engine's tables here take no password";
  TRefFilesDlg dlg(nullptr, Cfg);
  dlg.Command("A_Refresh")->trigger();
  EXPECT_EQ(Cfg->GetFileIndex("Tajny"), -1);
  EXPECT_TRUE(dlg.Names().empty());
  Cfg->FileAdd(true, "Tajny", "heslo1");
  dlg.FillList();
  ASSERT_TRUE(dlg.Row("Tajny"));
  EXPECT_EQ(dlg.Row("Tajny")->Error.Number, jivNone);
  EXPECT_TRUE(dlg.Item("Tajny")->data(1, Qt::UserRole).toBool()) << "the password mark";
  // With a wrong password the row says so, and so does the layer's read handle.
  Cfg->FileAdd(true, "Dalsi", "");
  Cfg->SetWindowFileOrder(0, {1, 0});
  Cfg->SetFilePassword(0, "spatne");
  dlg.FillList();
  EXPECT_EQ(dlg.Row("Tajny")->Error.Number, jivTblInvalidPassword);
  EXPECT_FALSE(Cfg->GetFileReadCache(0)->ObjectRead(TGrfIdt::Make(128, 0, 0, 0)));
  // The right one again: the file opens in its old place of the list and of the window's order.
  Cfg->SetFilePassword(0, "heslo1");
  EXPECT_EQ(Cfg->GetFileIndex("Tajny"), 0);
  EXPECT_EQ(Cfg->GetWindowFileOrder(0), (TIntegerDynArray{1, 0}));
  EXPECT_TRUE(Cfg->GetFileReadCache(0)->ObjectRead(TGrfIdt::Make(128, 0, 0, 0)));
  EXPECT_EQ(Cfg->FilePassword("Tajny"), "heslo1");
}

// A rights registry that lists what is registered.
class TRightsList : public virtual IRightsReg, public virtual TInterfacedObject {
public:
  void RegisterRight(const std::string& KeyPath, const std::string& CaptionPath, TSystemGroup Group) override {
    Lines.push_back(KeyPath + "|" + CaptionPath + "|" + (Group == sgAdministrators ? "admin" : "users"));
  }
  std::vector<std::string> Lines;
};

TEST_F(RefFilesDlgTest, TheModuleRegistersTheLayersRightsAndTheImportsOnlyWithTheirModules) {
  TLayerRefActions actions(nullptr, nullptr, TLayerRef::CreateWithCfg());
  auto all = MakeRef<TRightsList>();
  actions.RegisterRights(all);
  const std::vector<std::string> want{
      "Tools\\Ref\\Table|Nástroje\\Referenční soubory\\Tabulka připojených souborů|users",
      "Tools\\Ref\\Import\\Grf|Nástroje\\Referenční soubory\\Import\\Interní formát|users",
      "Tools\\Ref\\Import\\DGN|Nástroje\\Referenční soubory\\Import\\DGN|users",
      "Tools\\Ref\\Import\\Shp|Nástroje\\Referenční soubory\\Import\\Shapefile|users",
      "Tools\\Ref\\Delete|Nástroje\\Referenční soubory\\Smazat soubor|users",
      "Tools\\Ref\\EditObjLinkDbTable|Nástroje\\Referenční soubory\\Editovat tabulku externích databází|admin",
      "Tools\\Ref\\EditObjPalette|Nástroje\\Referenční soubory\\Editovat paletu barev|admin",
      "Tools\\Ref\\RenewFileInfo|Nástroje\\Referenční soubory\\Přepočítat systémovou entitu|users",
  };
  EXPECT_EQ(all->Lines, want);
  // Each key path has as many parts as its caption path.
  for (const std::string& l : all->Lines) {
    const std::string key = l.substr(0, l.find('|'));
    const std::string caption = l.substr(key.size() + 1, l.rfind('|') - key.size() - 1);
    EXPECT_EQ(std::count(key.begin(), key.end(), '\\'), std::count(caption.begin(), caption.end(), '\\')) << l;
  }
  for (const char* m : {"ImportGrf", "ImportShp", "ImportDgn"}) Asc->DisabledModules[AppModuleOfName(m)] = true;
  auto some = MakeRef<TRightsList>();
  actions.RegisterRights(some);
  EXPECT_EQ(some->Lines.size(), 5u);
  for (const std::string& l : some->Lines) EXPECT_EQ(l.find("Import"), std::string::npos) << l;

  // The command is shown to holders of the table right only; without it the dialog does not open.
  SysAdmin->RightsMgr->AllowAll = false;
  actions.RefreshRights(SysAdmin->RightsMgr);
  EXPECT_FALSE(actions.A_RefTable->isVisible());
  EXPECT_FALSE(TRefFilesDlg::Execute(Cfg));
  SysAdmin->RightsMgr->Granted[RefTableRight] = true;
  actions.RefreshRights(SysAdmin->RightsMgr);
  EXPECT_TRUE(actions.A_RefTable->isVisible());
  EXPECT_EQ(actions.A_RefTable->text().toStdString(), "Referenční soubory ...");
  SysAdmin->RightsMgr->AllowAll = true;
}

}  // namespace
}  // namespace korvi
