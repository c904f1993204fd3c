// The tile table: its description kept in the table's identity, tiles read for a view row by row
// through the 64-key ring cache (absent keys included), by parent, and written.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "layers/thematic/raster/tests/RasTestKit.h"
#include "ui/R_Progress.h"

// The tests run on the embedded engine only.
const char* const korvi::vizertest::kVizerServerProgram = "";

namespace korvi {
namespace {

using rastest::RasFixture;

class RasFileTest : public RasFixture {};

TRasFileRec Tile(std::uint8_t Level, std::int32_t Y, std::int32_t X, const std::string& Png) {
  TRasFileRec r;
  r.Level = Level;
  r.Y = Y;
  r.X = X;
  r.ParentY = Y / 200 * 200;
  r.ParentX = X / 200 * 200;
  r.Tile = Png;
  return r;
}

TEST_F(RasFileTest, TheDescriptionIsStoredWithTheTableAndReadAtTheNextOpening) {
  const TRasLevels levels{{0, 0.25, 50}, {1, 0.5, 100}};
  const TMapRectF rect{{1000, 2000}, {1300, 2200}, 0};
  Ref<IRasFile> f = NewPyramid("RasA", levels, rect);
  ASSERT_TRUE(f);
  f = nullptr;
  TJivError e;
  Ref<IRasFile> again = TRasFile::Open(TJivFullName::Make("DATA", "RasA", ""), e, false);
  ASSERT_TRUE(again) << e.ToString();
  EXPECT_EQ(again->Levels(), levels);
  EXPECT_DOUBLE_EQ(again->PixelSize(), 0.25);
  EXPECT_DOUBLE_EQ(again->Rect().P2.Y, 1300);
  // Changed and dropped without an explicit write: the object writes it as it goes.
  again->SetLevels({{9, 2, 400}});
  again = nullptr;
  Ref<IRasFile> third = TRasFile::Open(TJivFullName::Make("DATA", "RasA", ""), e, false);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->Levels(), (TRasLevels{{9, 2, 400}}));
  // Emptied: no levels, pixel size 0, the null extent.
  ASSERT_TRUE(third->Clear());
  EXPECT_TRUE(third->Levels().empty());
  EXPECT_EQ(third->PixelSize(), 0);
}

TEST_F(RasFileTest, AViewReadsItsTilesRowByRowAndTheCacheKeepsEvenAbsentOnes) {
  Ref<IRasFile> f = NewPyramid("RasB", {{0, 1, 100}}, TMapRectF{{0, 0}, {10000, 10000}, 0});
  ASSERT_TRUE(f);
  // A view over 3 by 2 tiles: Y 1000..1299 and X 500..699, with the tile at (1100, 600) missing.
  for (std::int32_t y : {1000, 1100, 1200})
    for (std::int32_t x : {500, 600}) {
      if (y == 1100 && x == 600) continue;
      ASSERT_TRUE(f->WriteTile(Tile(0, y, x, rastest::SolidPng(0xFF102030))));
    }
  ASSERT_TRUE(f->WriteTile(Tile(1, 1000, 500, rastest::SolidPng(0xFF000000))));  // another level
  std::vector<std::pair<std::int32_t, std::int32_t>> seen;
  const TMapRectF view{{1010, 510}, {1290, 690}, 0};
  ASSERT_EQ(f->ReadRect(pmNone, "", [&](const TRasFileRec& T) {
              EXPECT_EQ(T.Level, 0);
              EXPECT_FALSE(T.Tile.empty());
              seen.emplace_back(T.Y, T.X);
            }, view, 100, 0),
            lrOK);
  EXPECT_EQ(seen, (std::vector<std::pair<std::int32_t, std::int32_t>>{
                      {1000, 500}, {1000, 600}, {1100, 500}, {1200, 500}, {1200, 600}}));
  EXPECT_EQ(f->CacheMisses(), 6) << "six keys, the absent one included";
  seen.clear();
  ASSERT_EQ(f->ReadRect(pmNone, "", [&](const TRasFileRec& T) { seen.emplace_back(T.Y, T.X); }, view, 100, 0), lrOK);
  EXPECT_EQ(seen.size(), 5u);
  EXPECT_EQ(f->CacheMisses(), 6) << "the same view again reads nothing";

  // 64 other keys push the first ones out of the ring: the first entries are read again.
  ASSERT_EQ(f->ReadRect(pmNone, "", [](const TRasFileRec&) {}, TMapRectF{{5000, 5000}, {5799, 5799}, 0}, 100, 0),
            lrOK);
  EXPECT_EQ(f->CacheMisses(), 6 + 64);
  ASSERT_EQ(f->ReadRect(pmNone, "", [](const TRasFileRec&) {}, view, 100, 0), lrOK);
  EXPECT_EQ(f->CacheMisses(), 6 + 64 + 6);

  // A write reaches the next drawing although its key was cached as absent.
  ASSERT_TRUE(f->WriteTile(Tile(0, 1100, 600, rastest::SolidPng(0xFFFFFFFF))));
  seen.clear();
  ASSERT_EQ(f->ReadRect(pmNone, "", [&](const TRasFileRec& T) { seen.emplace_back(T.Y, T.X); }, view, 100, 0), lrOK);
  EXPECT_EQ(seen.size(), 6u);
}

TEST_F(RasFileTest, ViewsOutsideTheExtentAndAnInterruptedRead) {
  Ref<IRasFile> f = NewPyramid("RasC", {{0, 1, 100}}, TMapRectF{{1000, 500}, {1300, 700}, 0});
  ASSERT_TRUE(f);
  for (std::int32_t y : {1000, 1100, 1200}) ASSERT_TRUE(f->WriteTile(Tile(0, y, 500, rastest::SolidPng(0xFF00FF00))));
  int calls = 0;
  EXPECT_EQ(f->ReadRect(pmNone, "", [&](const TRasFileRec&) { ++calls; }, TMapRectF{{5000, 5000}, {6000, 6000}, 0}, 100,
                        0),
            lrOK);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(f->CacheMisses(), 0) << "a view beside the image reads nothing";
  // The view reaches past the extent: only the extent's tiles are read.
  EXPECT_EQ(f->ReadRect(pmNone, "", [&](const TRasFileRec&) { ++calls; }, TMapRectF{{0, 0}, {99999, 99999}, 0}, 100, 0),
            lrOK);
  EXPECT_EQ(calls, 3);
  // The extent's closed far borders (1300, 700) reach into one more row and column of keys.
  EXPECT_EQ(f->CacheMisses(), 4 * 3);
  // An interruption from the drawing's process control ends the read after that tile.
  calls = 0;
  f->ClearReadCache();
  EXPECT_EQ(f->ReadRect(pmNone, "", [&](const TRasFileRec&) {
              ++calls;
              ProgressInterrupt();
            }, TMapRectF{{1000, 500}, {1299, 699}, 0}, 100, 0),
            lrAbort);
  EXPECT_EQ(calls, 1);
}

TEST_F(RasFileTest, TilesByKeyByParentAndAClippedTileWithoutItsClip) {
  Ref<IRasFile> f = NewPyramid("RasD", {{0, 1, 100}}, TMapRectF{{0, 0}, {1000, 1000}, 0});
  ASSERT_TRUE(f);
  TRasFileRec a = Tile(0, 300, 100, rastest::SolidPng(0xFF112233));
  a.ParentY = 200;
  a.ParentX = 0;
  TRasFileRec b = Tile(0, 100, 300, rastest::SolidPng(0xFF445566));
  b.ParentY = 0;
  b.ParentX = 200;
  b.Clip = true;
  b.Clipes = WriteRasClipes({{{100, 300}, {150, 300}, {150, 350}}});
  ASSERT_TRUE(f->WriteTile(a));
  ASSERT_TRUE(f->WriteTile(b));
  TRasFileRec back;
  ASSERT_TRUE(f->ReadTile(0, 100, 300, back));
  EXPECT_EQ(back, b);
  EXPECT_FALSE(f->ReadTile(0, 100, 100, back));
  // Replacing keeps one record per key.
  a.Tile = rastest::SolidPng(0xFF000000);
  ASSERT_TRUE(f->WriteTile(a));
  std::vector<std::int32_t> order;
  EXPECT_EQ(f->ReadByParent(pmNone, "", [&](const TRasFileRec& T) { order.push_back(T.Y); }, 0), lrOK);
  EXPECT_EQ(order, (std::vector<std::int32_t>{100, 300})) << "by parent: (0, 200) before (200, 0)";
  ASSERT_TRUE(f->ReadTile(0, 300, 100, back));
  EXPECT_EQ(back.Tile, a.Tile);
  // A clipped tile without its clip would show where it must not: the write is refused.
  TRasFileRec c = Tile(0, 500, 500, rastest::SolidPng(0xFFFFFFFF));
  c.Clip = true;
  EXPECT_FALSE(f->WriteTile(c));
  EXPECT_FALSE(f->ReadTile(0, 500, 500, back));
}

TEST_F(RasFileTest, AMissingTableAnswersErrorsAndTheOpenNamesTheReason) {
  TJivError e;
  EXPECT_FALSE(TRasFile::Open(TJivFullName::Make("DATA", "NoSuchRas", ""), e, false));
  EXPECT_NE(e.Number, jivNone);
  Ref<IRasFile> attached = TRasFile::Attach("DATA", "NoSuchRas", "");
  ASSERT_TRUE(attached);
  EXPECT_FALSE(attached->GetTableExists());
  EXPECT_EQ(attached->ReadRect(pmNone, "", [](const TRasFileRec&) {}, TMapRectF{{0, 0}, {1, 1}, 0}, 100, 0), lrError);
  EXPECT_TRUE(attached->Levels().empty());
}

}  // namespace
}  // namespace korvi
