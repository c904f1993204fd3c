// The record hash of joins: combinations of current rows, growth of the bucket table.

#include "engine/sqlrun/nxsqlRecordHash.h"
#include "engine/sqlrun/tests/SqlTestKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

TEST(SqlRecordHash, GrowsThroughTheSizeTable) {
  TnxNRecordHash h;
  h.AddTable(nullptr);
  h.AddTable(nullptr);
  EXPECT_EQ(h.BucketCount(), 16843);
  std::int64_t key[2];
  const std::int32_t limit = 4 * 16843;
  for (std::int32_t i = 0; i < limit; ++i) {
    key[0] = i;
    key[1] = -i;
    h.AddKey(key);
  }
  EXPECT_EQ(h.BucketCount(), 16843);
  key[0] = limit;
  key[1] = 1;
  h.AddKey(key);
  EXPECT_EQ(h.BucketCount(), 33703);
  EXPECT_EQ(h.Count(), limit + 1);
  // Every key is still found after the move to the new buckets; a second add stores nothing.
  for (std::int32_t i = 0; i < limit; i += 97) {
    key[0] = i;
    key[1] = -i;
    ASSERT_TRUE(h.ExistsKey(key)) << i;
  }
  key[0] = 5;
  key[1] = -5;
  h.AddKey(key);
  EXPECT_EQ(h.Count(), limit + 1);
  key[1] = 5;
  EXPECT_FALSE(h.ExistsKey(key));
}

TEST(SqlRecordHash, HashFoldsHalvesAndRotates) {
  std::int64_t one[1] = {0x0000000100000002LL};
  EXPECT_EQ(TnxNRecordHash::HashOf(one, 1), 3u);
  std::int64_t two[2] = {0x0000000100000002LL, 0x10};
  EXPECT_EQ(TnxNRecordHash::HashOf(two, 2), 0x10u ^ 6u);
  std::int64_t top[2] = {static_cast<std::int64_t>(0x80000000ULL), 0};
  EXPECT_EQ(TnxNRecordHash::HashOf(top, 2), 1u);  // the high bit rotates round
}

using SqlRecordHashRows = SqlFixture;

TEST_F(SqlRecordHashRows, CombinationsOfCurrentRows) {
  MakeTrees(false, "A");
  MakeTrees(false, "B");
  auto a = Open("A");
  auto b = Open("B");
  Start();
  Insert(*a, 1, "");
  Insert(*a, 2, "");
  Insert(*b, 10, "");
  Insert(*b, 20, "");
  Commit();
  TnxNRecordHash h;
  h.AddTable(a.get());
  h.AddTable(b.get());
  ASSERT_TRUE(a->First());
  ASSERT_TRUE(b->First());
  EXPECT_FALSE(h.Exists());
  h.Add();
  EXPECT_TRUE(h.Exists());
  h.Add();
  EXPECT_EQ(h.Count(), 1);
  ASSERT_TRUE(b->Next());  // differs only in the second table's row
  EXPECT_FALSE(h.Exists());
  h.Add();
  ASSERT_TRUE(a->Next());
  EXPECT_FALSE(h.Exists());
  ASSERT_TRUE(a->First());
  EXPECT_TRUE(h.Exists());
  EXPECT_EQ(h.Count(), 2);
}

}  // namespace
