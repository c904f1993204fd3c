// The base-sheet table on the embedded engine: the sheets of a rectangle's grid cells in order,
// names by position and positions by name, and what a caller gets without the table.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/thematic/mapsheets/S_MSHFile.h"
#include "ui/R_Msg.h"

const char* const korvi::vizertest::kVizerServerProgram = "";

namespace korvi {
namespace {

class MshFile : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
  }
  void TearDown() override {
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  // A block of 4 by 4 base sheets from (700, 1000) km, named by their cell, one cell missing.
  Ref<IMSHFile> Filled() {
    TJivError e;
    Ref<IMSHFile> f = TMSHFile::Open("DATA", e, true);
    EXPECT_TRUE(f) << e.ToString();
    if (!f) return f;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) {
        if (r == 2 && c == 1) continue;
        const std::int16_t y = static_cast<std::int16_t>(700 + 25 * r), x = static_cast<std::int16_t>(1000 + 20 * c);
        EXPECT_TRUE(f->WriteSheet({"List " + std::to_string(r) + std::to_string(c) + "č", y, x}));
      }
    return f;
  }
  static std::vector<std::string> Names(const Ref<IMSHFile>& F, const TMapRectF& R, TReadResult Expected = lrOK) {
    std::vector<std::string> out;
    EXPECT_EQ(F->ReadRect(pmNone, "", [&](const TMshFileRec& Rec) { out.push_back(Rec.Name); }, R), Expected);
    return out;
  }
};

TEST_F(MshFile, ReadRectHandsTheSheetsOfTheCoveredCellsInOrder) {
  Ref<IMSHFile> f = Filled();
  ASSERT_TRUE(f);
  struct TCase {
    const char* What;
    TMapRectF Rect;
    std::vector<std::string> Names;
  };
  const TCase cases[] = {
      // 50 by 40 km from a base corner: 3 by 3 cells, the far corner's cells included.
      {"a view on a corner",
       {{700000, 1000000}, {750000, 1040000}, 0},
       {"List 00č", "List 01č", "List 02č", "List 10č", "List 11č", "List 12č", "List 20č", "List 22č"}},
      {"inside one sheet", {{726000, 1021000}, {727000, 1022000}, 0}, {"List 11č"}},
      {"corners given the other way round", {{727000, 1022000}, {726000, 1021000}, 0}, {"List 11č"}},
      {"the missing cell alone", {{751000, 1021000}, {752000, 1022000}, 0}, {}},
      {"a turned rectangle reads the first cell only", {{726000, 1021000}, {727000, 1022000}, 0.5f}, {}},
      {"beyond every sheet", {{900000, 1300000}, {950000, 1350000}, 0}, {}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Names(f, c.Rect), c.Names) << c.What;
}

TEST_F(MshFile, RectanglesBeforeTheGridOrHugeStayBounded) {
  Ref<IMSHFile> f = Filled();
  ASSERT_TRUE(f);
  // A view moved before the grid's origin (the layer moves its first corner back by a base sheet)
  // starts at the first cell instead of wrapping around to the end of the grid.
  EXPECT_TRUE(Names(f, {{-25000, -20000}, {1000, 1000}, 0}).empty());
  // A rectangle over the whole plane visits every cell the table can name, and ends.
  EXPECT_EQ(Names(f, {{-1e20, -1e20}, {1e20, 1e20}, 0}).size(), 15u);
}

TEST_F(MshFile, NamesByPositionAndPositionsByName) {
  Ref<IMSHFile> f = Filled();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->CentName({725000, 1020000}, "?"), "List 11č");
  EXPECT_EQ(f->CentName({725000.0004, 1019999.9996}, "?"), "List 11č") << "rounded to thousandths";
  EXPECT_EQ(f->CentName({750000, 1020000}, "?"), "?");
  const TMapCoordF p = f->CentPos("list 32Č");
  EXPECT_EQ(p.Y, 775000);
  EXPECT_EQ(p.X, 1040000);
  const TMapCoordF none = f->CentPos("List 21č");
  EXPECT_EQ(none.Y, 0);
  EXPECT_EQ(none.X, 0);
  // The list is sorted by position whatever the order of writing.
  const std::vector<TMshFileRec> sheets = f->Sheets();
  ASSERT_EQ(sheets.size(), 15u);
  for (std::size_t i = 1; i < sheets.size(); ++i)
    EXPECT_TRUE(sheets[i - 1].Y < sheets[i].Y || (sheets[i - 1].Y == sheets[i].Y && sheets[i - 1].X < sheets[i].X));
}

TEST_F(MshFile, ASecondOpeningReadsWhatTheFirstWrote) {
  {
    Ref<IMSHFile> f = Filled();
    ASSERT_TRUE(f);
    f->Close();
  }
  Ref<IMSHFile> a = TMSHFile::Attach("DATA");
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->GetTableExists());
  EXPECT_EQ(a->CentName({775000, 1060000}, "?"), "List 33č");
  EXPECT_EQ(a->FetchTableInfo().FileType, ftMsh);
}

TEST_F(MshFile, WithoutTheTable) {
  Ref<IMSHFile> a = TMSHFile::Attach("DATA");
  ASSERT_TRUE(a);
  EXPECT_FALSE(a->GetTableExists());
  EXPECT_EQ(a->CentName({725000, 1020000}, "?"), "soubor neotevřen");
  EXPECT_EQ(Names(a, {{700000, 1000000}, {750000, 1040000}, 0}, lrError), std::vector<std::string>{});
  EXPECT_EQ(a->ReadRect(pmNone, "", nullptr, {{0, 0}, {1, 1}, 0}), lrError);
  TJivError e;
  EXPECT_FALSE(TMSHFile::Open("DATA", e));
  EXPECT_NE(e.Number, jivNone) << "the reason is given";
  // Without the database manager no table is made at all.
  SetMapInterface(nullptr);
  EXPECT_FALSE(TMSHFile::Attach("DATA"));
  EXPECT_FALSE(TMSHFile::Open("DATA", e));
  SetMapInterface(Registry);
}

}  // namespace
}  // namespace korvi
