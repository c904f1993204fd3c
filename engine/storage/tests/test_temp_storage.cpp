#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <new>
#include <set>
#include <vector>

#include "engine/storage/nxseTemporaryStorageChunked.h"
#include "engine/storage/tests/StorageTestKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

std::vector<std::uint8_t> Block(TnxBlockSizeAll aSize, int aSeed) {
  std::vector<std::uint8_t> b(nxBlockSizeAllBytes(aSize));
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 7 + aSeed);
  return b;
}

TnxErrorCode CodeOfTempStorage(const std::function<void()>& f) {
  try {
    f();
  } catch (const EnxBaseException& e) {
    return e.ErrorCode();
  }
  return 0;
}

constexpr std::int64_t MiB4 = 4194304;

}  // namespace

TEST(NullTempStorage, TakesNothingAndSaysSo) {
  TnxNullTempStorage s;
  for (TnxBlockSizeAll z : {nxbs4k, nxbs8k, nxbs16k, nxbs32k, nxbs64k, nxbs4M}) EXPECT_FALSE(s.HasSpaceFor(z));
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(s.InUse(), 0);
  std::vector<std::uint8_t> b(4096);
  try {
    s.WriteBlock(b.data(), nxbs4k);
    FAIL();
  } catch (const EnxServerException& e) {
    EXPECT_EQ(e.ErrorCode(), DBIERR_NOTSUPPORTED);
    EXPECT_NE(std::string(e.what()).find("WriteBlock is not supported by TnxNullTempStorage"), std::string::npos);
  }
  EXPECT_EQ(CodeOfTempStorage([&] { s.ReadBlock(0, nxbs4k, b.data()); }), DBIERR_NOTSUPPORTED);
  EXPECT_EQ(CodeOfTempStorage([&] { s.PeekBlock(0, nxbs4k, b.data()); }), DBIERR_NOTSUPPORTED);
  EXPECT_EQ(CodeOfTempStorage([&] { s.ReleaseBlock(0, nxbs4k); }), DBIERR_NOTSUPPORTED);
  TStringList caps, vals;
  TnxNullTempStorage::GetStatsCaptions(caps);
  s.GetStatsValues(vals);
  ASSERT_EQ(caps.Count(), 2);
  EXPECT_EQ(caps[0], "Temporary Storage Total Size");
  EXPECT_EQ(caps[1], "Temporary Storage Used Size");
  EXPECT_EQ(vals[0], "0 kbyte");
  EXPECT_EQ(vals[1], "0 kbyte");
}

TEST(ChunkedTempStorage, FirstBlocksAndTheFileLength) {
  TTempFolder dir;
  TnxChunkedTempStorage s(dir.Path);
  // The file has no name in the folder: it goes with the storage.
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path));
  auto a = Block(nxbs4k, 1), b = Block(nxbs4k, 2);
  EXPECT_EQ(s.WriteBlock(a.data(), nxbs4k), 0u);
  EXPECT_EQ(s.FileLength(), MiB4);
  EXPECT_EQ(s.WriteBlock(b.data(), nxbs4k), 1u);
  // An 8 KiB block needs a chunk of its own size.
  auto c = Block(nxbs8k, 3);
  EXPECT_EQ(s.WriteBlock(c.data(), nxbs8k), 1024u);
  EXPECT_EQ(s.Size(), 2 * MiB4);
  EXPECT_EQ(s.InUse(), 4096 + 4096 + 8192);
  std::vector<std::uint8_t> out(8192);
  s.ReadBlock(1024, nxbs8k, out.data());
  EXPECT_EQ(out, c);
  EXPECT_EQ(s.Size(), MiB4);  // the emptied last chunk is cut off
}

// The storage's file must not be one that somebody else can foresee and prepare: the place of the
// storage in memory is known before it is made, so a name built from it could be planted with a
// link to another file, which the storage would then empty and fill.
TEST(ChunkedTempStorage, ALinkPlantedAtAForeseeableNameLeadsNowhere) {
  TTempFolder dir;
  std::string victim = dir.File("victim");
  std::ofstream(victim) << "precious";
  alignas(TnxChunkedTempStorage) unsigned char place[sizeof(TnxChunkedTempStorage)];
  std::string guess = dir.File("Talvoka_TemporaryStorage_" + std::to_string(::getpid()) + "_" +
                               std::to_string(reinterpret_cast<std::uintptr_t>(place)) + ".tmp");
  ASSERT_EQ(::symlink(victim.c_str(), guess.c_str()), 0);
  auto* s = new (place) TnxChunkedTempStorage(dir.Path);
  auto a = Block(nxbs4k, 5);
  TnxBlockTmpNum n = s->WriteBlock(a.data(), nxbs4k);
  std::vector<std::uint8_t> out(4096);
  s->ReadBlock(n, nxbs4k, out.data());
  EXPECT_EQ(out, a);
  EXPECT_EQ(s->FileName().find(std::to_string(reinterpret_cast<std::uintptr_t>(place))), std::string::npos);
  s->~TnxChunkedTempStorage();
  std::ifstream in(victim);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "precious");
  EXPECT_EQ(std::filesystem::file_size(victim), 8u);
}

// Both ways of making the file leave no name behind; the named way takes a fresh random name each
// time and refuses a folder that is not there with the system's error.
TEST(ChunkedTempStorage, TemporaryFilesHaveNoNameLeftEitherWay) {
  TTempFolder dir;
  std::set<int> open;
  for (bool unnamed : {true, false})
    for (int i = 0; i < 20; ++i) {
      int fd = nxCreateTemporaryFile(dir.Path, "T_", "test", unnamed);
      ASSERT_GE(fd, 0);
      EXPECT_TRUE(open.insert(fd).second);
      EXPECT_TRUE(std::filesystem::is_empty(dir.Path)) << unnamed;
      ASSERT_EQ(::pwrite(fd, "abc", 3, 4096), 3);
      char b[3] = {};
      ASSERT_EQ(::pread(fd, b, 3, 4096), 3);
      EXPECT_EQ(std::string(b, 3), "abc");
    }
  for (int fd : open) ::close(fd);
  for (bool unnamed : {true, false}) {
    try {
      nxCreateTemporaryFile(dir.File("missing"), "T_", "test", unnamed);
      ADD_FAILURE() << "a file was made in a folder that does not exist";
    } catch (const EnxFileManagementException& e) {
      EXPECT_EQ(e.OSError(), static_cast<std::uint32_t>(ENOENT));
    }
  }
}

TEST(ChunkedTempStorage, NumbersAreCheckedBeforeAnythingIsRead) {
  TTempFolder dir;
  TnxChunkedTempStorage s(dir.Path);
  auto a = Block(nxbs4k, 9);
  TnxBlockTmpNum n = s.WriteBlock(a.data(), nxbs4k);
  s.WriteBlock(a.data(), nxbs4k);
  std::vector<std::uint8_t> out(65536);
  struct Case {
    TnxBlockTmpNum Num;
    TnxBlockSizeAll Size;
  } bad[] = {{n, nxbs8k}, {5, nxbs4k}, {1024, nxbs4k}, {7 * 1024 + 3, nxbs64k}};
  for (const Case& c : bad) {
    EXPECT_EQ(CodeOfTempStorage([&] { s.ReadBlock(c.Num, c.Size, out.data()); }), DBIERR_NX_TEMPSTOREINVALID) << c.Num;
    EXPECT_EQ(CodeOfTempStorage([&] { s.ReleaseBlock(c.Num, c.Size); }), DBIERR_NX_TEMPSTOREINVALID) << c.Num;
  }
  // A peek keeps the number, a read frees it.
  s.PeekBlock(n, nxbs4k, out.data());
  EXPECT_TRUE(std::equal(a.begin(), a.end(), out.begin()));
  s.ReadBlock(n, nxbs4k, out.data());
  EXPECT_EQ(CodeOfTempStorage([&] { s.ReadBlock(n, nxbs4k, out.data()); }), DBIERR_NX_TEMPSTOREINVALID);
  EXPECT_EQ(CodeOfTempStorage([&] { s.ReleaseBlock(n, nxbs4k); }), DBIERR_NX_TEMPSTOREINVALID);
  // The freed number is the next one handed out.
  EXPECT_EQ(s.WriteBlock(a.data(), nxbs4k), n);
}

TEST(ChunkedTempStorage, EmptiedChunksAreCutOffAtTheEndAndReusedInTheMiddle) {
  TTempFolder dir;
  TnxChunkedTempStorage s(dir.Path);
  auto a4 = Block(nxbs4k, 1);
  auto a8 = Block(nxbs8k, 2);
  auto a16 = Block(nxbs16k, 3);
  TnxBlockTmpNum n4 = s.WriteBlock(a4.data(), nxbs4k);    // chunk 0
  TnxBlockTmpNum n8 = s.WriteBlock(a8.data(), nxbs8k);    // chunk 1
  TnxBlockTmpNum n16 = s.WriteBlock(a16.data(), nxbs16k);  // chunk 2
  EXPECT_EQ(s.ChunkCount(), 3);
  s.ReleaseBlock(n8, nxbs8k);  // chunk 1 empties in the middle: it stays
  EXPECT_EQ(s.ChunkCount(), 3);
  EXPECT_EQ(s.FileLength(), 3 * MiB4);
  auto a32 = Block(nxbs32k, 4);
  EXPECT_EQ(s.WriteBlock(a32.data(), nxbs32k), 1024u);  // reuses chunk 1
  s.ReleaseBlock(1024, nxbs32k);
  s.ReleaseBlock(n16, nxbs16k);  // the last chunk and the empty one before it go
  EXPECT_EQ(s.ChunkCount(), 1);
  EXPECT_EQ(s.FileLength(), MiB4);
  s.ReleaseBlock(n4, nxbs4k);
  EXPECT_EQ(s.ChunkCount(), 0);
  EXPECT_EQ(s.FileLength(), 0);
  EXPECT_EQ(s.InUse(), 0);
}

TEST(ChunkedTempStorage, FourMebibyteBlockFillsAChunk) {
  TTempFolder dir;
  TnxChunkedTempStorage s(dir.Path);
  auto big = Block(nxbs4M, 5);
  TnxBlockTmpNum a = s.WriteBlock(big.data(), nxbs4M);
  TnxBlockTmpNum b = s.WriteBlock(big.data(), nxbs4M);
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 1024u);
  std::vector<std::uint8_t> out(big.size());
  s.ReadBlock(a, nxbs4M, out.data());
  EXPECT_EQ(out, big);
  EXPECT_EQ(s.WriteBlock(big.data(), nxbs4M), 0u);
}

TEST(ChunkedTempStorage, ThirtiethChunkStartsAndEndsASecondGroup) {
  TTempFolder dir;
  TnxChunkedTempStorage s(dir.Path);
  auto big = Block(nxbs4M, 6);
  std::vector<TnxBlockTmpNum> nums;
  for (int i = 0; i < 30; ++i) nums.push_back(s.WriteBlock(big.data(), nxbs4M));
  EXPECT_EQ(s.InfoBlockCount(), 2);
  EXPECT_EQ(s.ChunkCount(), 30);
  s.ReleaseBlock(nums.back(), nxbs4M);
  EXPECT_EQ(s.InfoBlockCount(), 1);
  EXPECT_EQ(s.ChunkCount(), 29);
  EXPECT_EQ(s.FileLength(), 29 * MiB4);
  TStringList caps, vals;
  TnxChunkedTempStorage::GetStatsCaptions(caps);
  s.GetStatsValues(vals);
  ASSERT_EQ(caps.Count(), 4);
  EXPECT_EQ(caps[2], "Temporary Storage Total Written");
  EXPECT_EQ(caps[3], "Temporary Storage Total Read");
  EXPECT_EQ(vals[1], "118 784 kbyte");
  EXPECT_EQ(vals[2], "122 880 kbyte");
  EXPECT_EQ(vals[3], "0 kbyte");
}
