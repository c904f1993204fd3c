// The template store on the embedded engine: levels, users, defaults, names in any letter case,
// listing in batches, read-only factory templates and the user's rights.

#include <gtest/gtest.h>

#include <filesystem>

#include "dbaccess/tables/S_Template.h"
#include "dbaccess/tables/tests/TablesTestKit.h"

namespace korvi {
namespace {

class Templates : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    Store = MakeRef<TTemplate>();
    Store->Activate();
  }
  void TearDown() override {
    Store->Deactivate();
    Store = nullptr;
    TablesFixture::TearDown();
  }
  Ref<TTemplate> Store;
};

TEST_F(Templates, LevelsUsersAndDefaults) {
  ASSERT_TRUE(Store->Write(tmFilter, "Stromy", tacCommon, "vysoké", "<Filter/>", true));
  ASSERT_TRUE(Store->Write(tmFilter, "Stromy", tacCommon, "nízké", "<Filter a=\"1\"/>", false));
  EXPECT_EQ(Store->Default(tmFilter, "Stromy"), "vysoké");
  // A new default clears the old one; writing the default again in another case keeps it.
  ASSERT_TRUE(Store->Write(tmFilter, "Stromy", tacCommon, "nízké", "<Filter a=\"2\"/>", true));
  EXPECT_EQ(Store->Default(tmFilter, "Stromy"), "nízké");
  ASSERT_TRUE(Store->Write(tmFilter, "Stromy", tacCommon, "NÍZKÉ", "<Filter a=\"3\"/>", true));
  EXPECT_EQ(Store->Count(tmFilter, "Stromy", tacCommon), 2);
  std::string data;
  ASSERT_TRUE(Store->Read(tmFilter, "Stromy", tacCommon, "nízké", data));
  EXPECT_EQ(data, "<Filter a=\"3\"/>");
  EXPECT_EQ(Store->Default(tmFilter, "Stromy").size(), std::string("nízké").size());

  // Private templates belong to their user; common ones are stored with user 0.
  SysAdmin->User = 7;
  ASSERT_TRUE(Store->Write(tmFilter, "Stromy", tacPrivate, "moje", "x", false));
  EXPECT_TRUE(Store->Exists(tmFilter, "Stromy", tacPrivate, "moje"));
  SysAdmin->User = 8;
  EXPECT_FALSE(Store->Exists(tmFilter, "Stromy", tacPrivate, "moje"));
  EXPECT_TRUE(Store->Public()->Exists(tmFilter, "Stromy", 0, "vysoké"));
  EXPECT_TRUE(Store->Exists(tmFilter, "Stromy", tacCommon, "vysoké"));

  ASSERT_TRUE(Store->Delete(tmFilter, "Stromy", tacCommon, "VYSOKÉ"));
  EXPECT_FALSE(Store->Exists(tmFilter, "Stromy", tacCommon, "vysoké"));
  EXPECT_FALSE(Store->Delete(tmFilter, "Stromy", tacCommon, "vysoké"));
}

TEST_F(Templates, ListsInBatchesAndFactoryTemplatesAreReadOnly) {
  for (int i = 0; i < 250; ++i)
    ASSERT_TRUE(Store->Write(tmAnalyse, "Stromy", tacPrivate, Format("analýza %.3d", i), "<Analyse/>", false));
  TStringList names;
  Store->ListNames(tmAnalyse, "Stromy", tacPrivate, names);
  ASSERT_EQ(names.Count(), 250);
  EXPECT_EQ(names[0], "analýza 000");
  EXPECT_EQ(names[249], "analýza 249");
  EXPECT_EQ(Store->Count(tmAnalyse, "Jiné", tacPrivate), 0);

  EXPECT_TRUE(Store->Exists(tmFastReport, "codebook", tacFactory, "STANDARDNÍ VÝPIS A4"));
  EXPECT_FALSE(Store->Exists(tmFastReport, "CodeBook", tacFactory, "jiný"));
  // Writes and deletions of factory templates are refused and change nothing.
  EXPECT_FALSE(Store->Write(tmFastReport, "CodeBook", tacFactory, "standardní výpis A4", "x", false));
  EXPECT_FALSE(Store->Delete(tmFastReport, "CodeBook", tacFactory, "standardní výpis A4"));
  EXPECT_EQ(Store->Count(tmFastReport, "CodeBook", tacFactory), 2);
  EXPECT_EQ(Store->DefaultFactory(tmPrintReport, ""), "měřítko, růžice");
  Store->RegisterTemplate(tmFilter, "Stromy", "tovární", "NIC", true);
  Store->RegisterTemplate(tmFilter, "Stromy", "TOVÁRNÍ", "NIC2", false);
  EXPECT_EQ(Store->Count(tmFilter, "Stromy", tacFactory), 1);
  std::string data;
  EXPECT_FALSE(Store->Read(tmFilter, "Stromy", tacFactory, "tovární", data));  // no such resource here
}

TEST_F(Templates, RightsAreCheckedByTheStore) {
  SysAdmin->RightsMgr->AllowAll = false;
  SysAdmin->RightsMgr->Granted[TemplateRightKey(tmFilter, tacPrivate)] = true;
  EXPECT_EQ(TemplateRightKey(tmFilter, tacCommon), "Settings\\Templates\\EditCommon\\Filter");
  EXPECT_TRUE(Store->Write(tmFilter, "Stromy", tacPrivate, "a", "x", false));
  EXPECT_FALSE(Store->Write(tmFilter, "Stromy", tacCommon, "a", "x", false));
  EXPECT_FALSE(Store->Exists(tmFilter, "Stromy", tacCommon, "a"));
  EXPECT_FALSE(Store->Write(tmAnalyse, "Stromy", tacPrivate, "a", "x", false));
  EXPECT_TRUE(Store->HasRight(tmFilter));
  EXPECT_FALSE(Store->HasRight(tmAnalyse));
  EXPECT_TRUE(Store->HasRight(tmAnalyse, tacFactory));

  TTemplateCfg a, b;
  a.Make(tacCommon, "x", "<Filter/>");
  b.Make(tacCommon, "x", "<Filter/>");
  EXPECT_FALSE(a.IsModified(b));
  b.Data = "<Filter/> ";
  EXPECT_TRUE(a.IsModified(b));
  b.Make(tacCommon, "X", "<Filter/>");
  EXPECT_TRUE(a.IsModified(b));
}

TEST_F(Templates, WritesOutsideTheConfigurationDatabaseAreArchivedInSteps) {
  Asc->ModuleDb[AppModuleTemplate] = "OTHER";
  std::filesystem::create_directories(Folder + "/other");
  ASSERT_TRUE(Session->DatabaseCreate("OTHER", {TVariant(Folder + "/other")}));
  Store->Deactivate();
  Store->Activate();
  ASSERT_TRUE(Store->Write(tmFilter, "Stromy", tacCommon, "a", "x", false));
  ASSERT_TRUE(Store->Delete(tmFilter, "Stromy", tacCommon, "a"));
  EXPECT_EQ(Archive->Steps, (std::vector<std::string>{"Uložit šablonu", "Odebrat šablonu"}));
  EXPECT_EQ(Archive->Ended, 2);
  // The private table lies in the configuration database: no step.
  ASSERT_TRUE(Store->Write(tmFilter, "Stromy", tacPrivate, "a", "x", false));
  EXPECT_EQ(Archive->Steps.size(), 2u);
}

}  // namespace
}  // namespace korvi
