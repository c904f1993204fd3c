// The tables that archive their own changes, undone and redone through the archive: each passes
// its records by meaning (an addition with no record before, a deletion with none after).

#include <gtest/gtest.h>

#include "archive/tests/ArchiveTestKit.h"
#include "dbaccess/tables/M_CodeBook.h"

namespace korvi {
namespace {

class ArchiveCallers : public archivetest::ArchiveFixture {};

TEST_F(ArchiveCallers, CodeBookChangesAreUndoneAndRedone) {
  Ref<ICodeBookTableMgr> books = TCodeBookMgr::Attach("DATA", "CodeBook", true);
  ASSERT_TRUE(books);
  const auto write = [&](std::int64_t Code, const std::string& Text) {
    TCodeBookRec r;
    r.CodeBookName = "Druh";
    r.Code = Code;
    r.Text = Text;
    return books->Write(r);
  };
  ASSERT_TRUE(write(1, "Lípa"));
  ASSERT_TRUE(write(2, "Dub"));
  Ref<IjivTable> table;
  ASSERT_TRUE(Supports(books->FetchDataSource(), table));
  const auto before = Rows(table);

  Mgr_->MemoryBegin("úprava číselníku", "DATA");
  ASSERT_TRUE(write(3, "Javor"));
  ASSERT_TRUE(write(1, "Lípa srdčitá"));
  ASSERT_TRUE(books->Delete("Druh", 2));
  Mgr_->MemoryEnd();
  const auto after = Rows(table);

  const auto seen = Archived(1);
  ASSERT_EQ(seen.size(), 3u);
  const int states[] = {asCreate, asEdit, asDelete};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].Table, "CodeBook");
    EXPECT_EQ(seen[i].State, states[i]);
  }
  EXPECT_NE(Utf8ToCp1250(seen[1].Old).find("Lípa<"), std::string::npos) << seen[1].Old;
  EXPECT_NE(Utf8ToCp1250(seen[1].New).find("Lípa srdčitá"), std::string::npos) << seen[1].New;

  ASSERT_TRUE(Mgr_->Undo()) << Mgr_->LastError();
  EXPECT_EQ(Rows(table), before);
  ASSERT_TRUE(Mgr_->Redo()) << Mgr_->LastError();
  EXPECT_EQ(Rows(table), after);
  table = nullptr;
  books->Close();
}

}  // namespace
}  // namespace korvi
