// The file layer: the seed, the write buffer, rewrites at a position and the end-of-design word.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "exchange/dgn/S_DGNFile.h"
#include "exchange/dgn/tests/DgnTestKit.h"

namespace korvi {
namespace {

using dgntest::Bytes;

struct FileTest : ::testing::Test {
  std::filesystem::path Dir = dgntest::TempDir("file");
  ~FileTest() override { std::filesystem::remove_all(Dir); }
};

TEST_F(FileTest, TheBufferFlushesOnlyWhatWouldOverrunIt) {
  const auto path = Dir / "a.dgn";
  tDGNFile f(path.string());
  ASSERT_TRUE(f.CreateFile());
  ASSERT_TRUE(f.WriteBinHdr(deuM));
  const auto seed = DgnSeed2d().size();
  EXPECT_EQ(std::filesystem::file_size(path), seed);
  std::vector<std::uint8_t> block(10, 0x11);
  ASSERT_TRUE(f.WriteData(block.data(), block.size()));
  // The logical position counts the buffered bytes.
  EXPECT_EQ(f.GetFilePosition(), static_cast<std::int64_t>(seed + 10));
  EXPECT_EQ(std::filesystem::file_size(path), seed);
  // Filling the buffer to exactly 16 383 bytes keeps it buffered...
  std::vector<std::uint8_t> fill(DgnFlushThreshold - 10, 0x22);
  ASSERT_TRUE(f.WriteData(fill.data(), fill.size()));
  EXPECT_EQ(std::filesystem::file_size(path), seed);
  // ...one byte more flushes the earlier bytes first.
  const std::uint8_t one = 0x33;
  ASSERT_TRUE(f.WriteData(&one, 1));
  EXPECT_EQ(std::filesystem::file_size(path), seed + DgnFlushThreshold);
  EXPECT_EQ(f.GetFilePosition(), static_cast<std::int64_t>(seed + DgnFlushThreshold + 1));
  // A block larger than the buffer goes to the file whole, after what was buffered.
  std::vector<std::uint8_t> big(40000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
  ASSERT_TRUE(f.WriteData(big.data(), big.size()));
  ASSERT_TRUE(f.Close());
  const auto all = Bytes(path);
  ASSERT_EQ(all.size(), seed + DgnFlushThreshold + 1 + big.size() + 2);
  EXPECT_EQ(all[seed + DgnFlushThreshold], 0x33);
  EXPECT_TRUE(std::equal(big.begin(), big.end(), all.begin() + seed + DgnFlushThreshold + 1));
  EXPECT_EQ(all[all.size() - 2], 0xFF);
  EXPECT_EQ(all[all.size() - 1], 0xFF);
}

TEST_F(FileTest, RewritesAtAPositionAndBeyondTheEnd) {
  const auto path = Dir / "b.dgn";
  {
    tDGNFile f(path.string());
    ASSERT_TRUE(f.CreateFile());
    std::vector<std::uint8_t> block(100, 0xAA);
    ASSERT_TRUE(f.WriteData(block.data(), block.size()));
    const std::uint8_t patch[2] = {1, 2};
    ASSERT_TRUE(f.WriteData(patch, 2, 40));
    // Beyond the end: nothing written, success reported.
    ASSERT_TRUE(f.WriteData(patch, 2, 5000));
    const std::uint8_t tail = 0xBB;
    ASSERT_TRUE(f.WriteData(&tail, 1));
  }
  const auto all = Bytes(path);
  ASSERT_EQ(all.size(), 100u + 1 + 2);
  EXPECT_EQ(all[40], 1);
  EXPECT_EQ(all[41], 2);
  EXPECT_EQ(all[100], 0xBB);
}

TEST_F(FileTest, AnEmptyCreatedFileStaysEmptyAndAReadFileUnchanged) {
  const auto path = Dir / "c.dgn";
  {
    tDGNFile f(path.string());
    ASSERT_TRUE(f.CreateFile());
  }
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  std::ofstream(path, std::ios::binary) << "abc";
  {
    tDGNFile f(path.string());
    ASSERT_TRUE(f.OpenFile(DgnModes(rmReadOnly)));
    EXPECT_FALSE(f.WriteData(reinterpret_cast<const std::uint8_t*>("x"), 1));
  }
  EXPECT_EQ(std::filesystem::file_size(path), 3u);
  tDGNFile missing((Dir / "none.dgn").string());
  EXPECT_FALSE(missing.OpenFile(DgnModes(rmReadOnly)));
  tDGNFile unwritable((Dir / "no" / "such" / "folder.dgn").string());
  EXPECT_FALSE(unwritable.CreateFile());
  EXPECT_EQ(unwritable.GetFilePosition(), -1);
}

}  // namespace
}  // namespace korvi
