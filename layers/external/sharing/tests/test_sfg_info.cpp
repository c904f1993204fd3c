// The sharings' table on the embedded engine: whole rewrites in one transaction, the order and
// uniqueness of names regardless of letter case, the range the list keeps to, and definitions
// that come back as saved.

#include <gtest/gtest.h>

#include <string>

#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/external/sharing/R_SgfDefinition.h"
#include "layers/external/sharing/S_SfgInfo.h"

// The fixture's engine stays in this process: no server program is started.
const char* const korvi::vizertest::kVizerServerProgram = "";

namespace korvi {
namespace {

class SfgInfoTest : public tablestest::TablesFixture {
protected:
  Ref<TSfgInfoFile> Open(bool Restructure = true) {
    TJivError e;
    Ref<TSfgInfoFile> t = TSfgInfoFile::Open("DATA", Restructure, e);
    EXPECT_TRUE(t) << e.ToString();
    return t;
  }
  TSgfInfoArray ReadAll() {
    TSgfInfoArray rows;
    Ref<TSfgInfoFile> t = Open();
    if (t) {
      EXPECT_TRUE(t->ReadAll(rows));
    }
    return rows;
  }
  // All rows, without the range the list keeps to.
  int RowsInTable() {
    Ref<IjivTable> t = Db()->TableOpen("SfgInfo", "", SgfInfoFields, SgfInfoIndices, SgfInfoTableInfo(), {}, {}, {});
    return t ? t->GetRecordCount() : -1;
  }
};

std::string SavedDefinition(const TSgfDefinition& Def) {
  TCfgStorage cfg;
  WriteSgfDefinition(cfg, Def, DefaultSgfPasswordPrefix);
  return SgfInfoCfgOf(cfg);
}

TEST_F(SfgInfoTest, RowsComeBackInNameOrderWithTheirDefinitions) {
  TSgfDefinition def;
  def.Files = {{"DATA", "Stromy_Žižkov", "tajné"}};
  def.Dat = {{"", "*", 4, "Pasport"}};
  const TSgfInfoArray rows = {{"zeleň Jih", true, SavedDefinition(def)},
                              {"Aleje", false, ""},
                              {"čtvrť", true, SavedDefinition({})}};
  {
    Ref<TSfgInfoFile> t = Open();
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->RewriteAll(rows));
  }
  const TSgfInfoArray read = ReadAll();
  ASSERT_EQ(read.size(), 3u);
  // Case-insensitive Czech order: "č" after "c", lower-case "z" among the capitals.
  EXPECT_EQ(read[0], rows[1]);
  EXPECT_EQ(read[1], rows[2]);
  EXPECT_EQ(read[2], rows[0]);
  EXPECT_FALSE(read[0].Use);  // an unused row stays stored
  EXPECT_EQ(ReadSgfDefinition(*SgfInfoDefinition(read[2]), DefaultSgfPasswordPrefix), def);
  EXPECT_EQ(SgfInfoDefinition(read[0])->Count(), 0);
}

TEST_F(SfgInfoTest, RefusedRewritesLeaveTheRowsAsTheyWere) {
  Ref<TSfgInfoFile> t = Open();
  ASSERT_TRUE(t);
  const TSgfInfoArray before = {{"Aleje", true, ""}};
  ASSERT_TRUE(t->RewriteAll(before));
  std::string longest;
  for (int i = 0; i < SgfNameMaxLength; ++i) longest += "č";
  struct Case {
    const char* Name;
    TSgfInfoArray Rows;
  };
  const std::vector<Case> cases = {
      {"names differing in case", {{"Parky", true, ""}, {"PARKY", false, ""}}},
      {"Czech letters in case", {{"Údolí", true, ""}, {"údolí", true, ""}}},
      {"name too long", {{"Parky", true, ""}, {longest + "x", true, ""}}},
      {"empty name", {{"", true, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_FALSE(t->RewriteAll(c.Rows));
    TSgfInfoArray now;
    ASSERT_TRUE(t->ReadAll(now));
    EXPECT_EQ(now, before);
  }
  EXPECT_TRUE(t->RewriteAll({{longest, true, ""}}));
  TSgfInfoArray now;
  ASSERT_TRUE(t->ReadAll(now));
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(now[0].SharingName, longest);
}

TEST_F(SfgInfoTest, NamesPastTheRangeAreNeitherReadNorRemoved) {
  {
    Ref<TSfgInfoFile> t = Open();
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->RewriteAll({{"Aleje", true, ""}, {"ŽŽŽŽ", true, ""}}));
    TSgfInfoArray rows;
    ASSERT_TRUE(t->ReadAll(rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].SharingName, "Aleje");
    ASSERT_TRUE(t->RewriteAll({{"Břehy", false, ""}, {"ŽŽŽ", true, ""}}));
    ASSERT_TRUE(t->ReadAll(rows));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].SharingName, "Břehy");
    EXPECT_EQ(rows[1].SharingName, "ŽŽŽ");
  }
  EXPECT_EQ(RowsInTable(), 3);
}

TEST_F(SfgInfoTest, TheLockKeepsASecondEditorOut) {
  Ref<TSfgInfoFile> a = Open();
  Ref<TSfgInfoFile> b = Open(false);
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(a->LockTable());
  EXPECT_FALSE(b->LockTable());
  a->UnlockTable();
  EXPECT_TRUE(b->LockTable());
  b->UnlockTable();
}

}  // namespace
}  // namespace korvi
