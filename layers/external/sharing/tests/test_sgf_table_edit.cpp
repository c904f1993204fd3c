// Editing the sharing table: one editor at a time, imports that add or (after a question)
// replace a sharing, and a confirmation that writes the whole table and tells the clients.

#include <gtest/gtest.h>

#include "layers/external/sharing/S_SgfTableEdit.h"
#include "layers/external/sharing/tests/SgfTestKit.h"

namespace korvi {
namespace {

class SgfTableEdit : public sgftest::SgfFixture {
protected:
  void SetUp() override {
    SgfFixture::SetUp();
    SgfMessagePoster() = [this](std::uint8_t Kind) { Posted.push_back(Kind); };
  }
  void TearDown() override {
    SgfMessagePoster() = nullptr;
    SgfFixture::TearDown();
  }
  TSgfInfoArray Stored() {
    TJivError e;
    Ref<TSfgInfoFile> t = TSfgInfoFile::Open("DATA", false, e);
    TSgfInfoArray rows;
    if (t) {
      EXPECT_TRUE(t->ReadAll(rows));
    }
    return rows;
  }
  static TSgfImport ImportOf(const std::vector<std::string>& Tables) {
    return ReadSgfFile(Definition(Tables));
  }
  std::vector<std::uint8_t> Posted;
};

TEST_F(SgfTableEdit, OnlyOneEditorAtATime) {
  WriteSharings({{"Aleje", true, ""}});
  TSgfTableEdit first, second;
  std::string error;
  ASSERT_EQ(first.Open("DATA", error), TSgfTableEdit::orOk) << error;
  ASSERT_EQ(first.Rows().size(), 1u);
  EXPECT_EQ(second.Open("DATA", error), TSgfTableEdit::orLocked);
  EXPECT_EQ(error, "Tabulku sdílených souborů právě edituje jiný uživatel!");
  EXPECT_TRUE(second.Rows().empty());
  EXPECT_FALSE(second.Confirm());
  first.Close();
  EXPECT_EQ(second.Open("DATA", error), TSgfTableEdit::orOk) << "the lock goes with the first editor";
}

TEST_F(SgfTableEdit, ImportsAddOrReplaceAfterTheQuestionAndConfirmationWritesAndTells) {
  WriteSharings({{"Aleje", false, Definition({"Stromy"})}, {"Břehy", true, ""}});
  TSgfTableEdit edit;
  std::string error;
  ASSERT_EQ(edit.Open("DATA", error), TSgfTableEdit::orOk) << error;
  int asked = 0;
  const auto no = [&asked] { return ++asked, false; };
  const auto yes = [&asked] { return ++asked, true; };
  std::string longest(SgfNameMaxLength, 'x');
  struct Case {
    std::string Name;
    bool Answer;
    int Row;
    int Asked;
  };
  const std::vector<Case> cases = {
      {"ALEJE", false, -1, 1},      // exists regardless of case: declined
      {"ALEJE", true, 0, 1},        // replaced: the new name, the old check
      {"Cesty", false, 2, 0},       // new, no question
      {longest + "y", true, -1, 0}, // longer than the table stores
      {"", true, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    asked = 0;
    EXPECT_EQ(edit.TakeImport(c.Name, ImportOf({"Kere"}), c.Answer ? std::function<bool()>(yes) : no), c.Row);
    EXPECT_EQ(asked, c.Asked);
  }
  EXPECT_TRUE(Posted.empty()) << "nothing reaches the table before the confirmation";
  EXPECT_EQ(Stored().size(), 2u);
  int written = 0;
  SgfTableWrittenHook() = [&written] { ++written; };
  ASSERT_TRUE(edit.Confirm());
  SgfTableWrittenHook() = nullptr;
  EXPECT_EQ(Posted, std::vector<std::uint8_t>{7});
  EXPECT_EQ(written, 1);
  const TSgfInfoArray rows = Stored();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].SharingName, "ALEJE");
  EXPECT_FALSE(rows[0].Use);
  EXPECT_EQ(ReadSgfDefinition(*SgfInfoDefinition(rows[0]), DefaultSgfPasswordPrefix).Files.at(0).TableName, "Kere");
  EXPECT_EQ(rows[2].SharingName, "Cesty");
  EXPECT_TRUE(rows[2].Use);
}

TEST_F(SgfTableEdit, AFailedWriteKeepsTheTableAndTellsNobody) {
  WriteSharings({{"Aleje", true, ""}});
  TSgfTableEdit edit;
  std::string error;
  ASSERT_EQ(edit.Open("DATA", error), TSgfTableEdit::orOk) << error;
  edit.Rows().push_back({"aleje", true, MakeRef<TMapCfgStorage>()});
  EXPECT_FALSE(edit.Confirm());
  EXPECT_TRUE(Posted.empty());
  ASSERT_EQ(Stored().size(), 1u);
  // Emptied and confirmed, the table is empty.
  edit.Rows().clear();
  ASSERT_TRUE(edit.Confirm());
  EXPECT_TRUE(Stored().empty());
  EXPECT_EQ(Posted.size(), 1u);
}

}  // namespace
}  // namespace korvi
