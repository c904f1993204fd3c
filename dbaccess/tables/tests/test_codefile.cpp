// Flat code lists on the embedded engine: lookups with their cache, numbering, captions and the
// lists kept apart by name.

#include <gtest/gtest.h>

#include "dbaccess/tables/S_CodeFile.h"
#include "dbaccess/tables/tests/TablesTestKit.h"

namespace korvi {
namespace {

class CodeLists : public tablestest::TablesFixture {};

TEST_F(CodeLists, ListsLookupsAndTheCache) {
  Ref<ICodeFile> f = TCodeFile::Attach(ftStnCodeBook, "DATA", "Codes", true);
  ASSERT_TRUE(f);
  auto* file = dynamic_cast<TCodeFile*>(f.get());
  EXPECT_EQ(f->GetLastNumber("Povrch"), 1);
  ASSERT_TRUE(f->Add("Povrch", "Povrch cesty", 1, "asfalt"));
  ASSERT_TRUE(f->Add("Povrch", "Povrch cesty", 2, "dlažba"));
  ASSERT_TRUE(f->Add("Povrch", "Povrch cesty", 5, "štěrk"));
  ASSERT_TRUE(f->Add("Druh", "Druh plochy", 1, "trávník"));
  // Numbers and names are unique within a list, names regardless of case.
  EXPECT_FALSE(f->Add("Povrch", "Povrch cesty", 2, "jiný"));
  EXPECT_FALSE(f->Add("Povrch", "Povrch cesty", 9, "ASFALT"));
  EXPECT_TRUE(f->Exists("Povrch", 5));
  EXPECT_TRUE(f->Exists("Povrch", std::string("Dlažba")));
  EXPECT_FALSE(f->Exists("Druh", 2));
  EXPECT_EQ(f->Count("Povrch"), 3);
  EXPECT_EQ(f->GetLastNumber("Povrch"), 6);
  EXPECT_EQ(f->CodeCaption("Povrch"), "Povrch cesty");
  EXPECT_EQ(f->CodeCaption("Nic' OR '1'='1"), "");

  const int reads = file->TableReads();
  EXPECT_EQ(f->Name("Povrch", 2, "?"), "dlažba");
  EXPECT_EQ(f->Name("povrch", 2, "?"), "dlažba");
  EXPECT_EQ(f->Name("Povrch", 7, "neznámý"), "neznámý");
  EXPECT_EQ(f->Name("Povrch", 7, "jiný"), "neznámý");  // the first default is remembered
  EXPECT_EQ(f->Number("Povrch", "ŠTĚRK"), 5);
  EXPECT_EQ(f->Number("Povrch", "štěrk"), 5);
  EXPECT_EQ(file->TableReads() - reads, 3);
  // A change of this object empties the cache.
  ASSERT_TRUE(f->Replace("Povrch", "Povrch cesty", 2, "kostky"));
  EXPECT_EQ(f->Name("Povrch", 2, "?"), "kostky");
  EXPECT_TRUE(f->Modify({"Povrch", "Povrch cesty", 99, "nic"}));  // no such code: nothing happens
  EXPECT_FALSE(f->Exists("Povrch", 99));

  TStringList items;
  f->List("Povrch", items, true);
  ASSERT_EQ(items.Count(), 3);
  EXPECT_EQ(items[1], "2=kostky");
  TCodeFileRec r;
  ASSERT_TRUE(f->Read("Povrch", 5, r));
  EXPECT_EQ(r.Name, "štěrk");
  ASSERT_TRUE(f->Delete("Povrch", 5));
  EXPECT_FALSE(f->Read("Povrch", 5, r));
  ASSERT_TRUE(f->ClearCode("Povrch"));
  EXPECT_EQ(f->Count("Povrch"), 0);
  EXPECT_EQ(f->Count("Druh"), 1);
  f->Close();
}

}  // namespace
}  // namespace korvi
