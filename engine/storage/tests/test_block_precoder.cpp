// Blocks coded ahead of a large transaction's commit: a copy serves its block only while the
// block's bytes are the copy's, and a commit that takes copies writes what a commit that codes
// every block itself writes.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "engine/mappers/nxsrEncryptionEngine.h"
#include "engine/storage/nxsrBlockAccess.h"
#include "engine/storage/nxsrBlockPrecoder.h"
#include "engine/storage/tests/StorageTestKit.h"

namespace korvi {
namespace {

using namespace korvi::test;

std::unique_ptr<TnxBaseEncryptionEngine> QeldEngine(std::vector<std::uint8_t>& aHeader) {
  aHeader.assign(nxBlowfishRC4HeaderSpace, 0);
  std::unique_ptr<TnxBaseEncryptionEngine> engine;
  EXPECT_EQ(TnxBaseEncryptionEngine::CreateEngine("Qeld", {}, aHeader.data(), true, false, engine), 0u);
  return engine;
}

// Until block aNumber's copy is coded (the coding thread is the process's own: a few ms).
bool AwaitCoded(const TnxPrecodedBlocks& aBlocks, std::uint32_t aNumber) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!aBlocks.Coded(aNumber)) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// A copy is taken only by its engine and for exactly its bytes, once; what it gives decodes to
// those bytes. Each case offers a fresh copy of a random block and asks with the bytes changed
// at one place, or with another engine or block.
TEST(BlockPrecoder, ACopyServesOnlyItsOwnBytesOnce) {
  std::vector<std::uint8_t> h1, h2;
  auto engine = QeldEngine(h1);
  auto other = QeldEngine(h2);
  ASSERT_TRUE(engine && other);
  if (!TnxPrecodedBlocks::Codes(engine.get())) GTEST_SKIP() << "one core: nothing is coded ahead";
  constexpr std::uint32_t kSize = 4096;
  struct TCase {
    const char* Name;
    int ChangedByte;  // -1: the bytes as offered
    bool OtherEngine;
    std::uint32_t AskedNumber;
    bool Taken;
  } cases[] = {
      {"as offered", -1, false, 7, true},
      {"first byte changed", 0, false, 7, false},
      {"LSN changed", int(nxbhLSN), false, 7, false},
      {"middle byte changed", int(kSize / 2), false, 7, false},
      {"last coded byte changed", int(kSize - nxBlowfishRC4BlockSpace - 1), false, 7, false},
      {"other engine", -1, true, 7, false},
      {"other block", -1, false, 8, false},
  };
  std::mt19937 rng(11);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TnxPrecodedBlocks blocks;
    std::vector<std::uint8_t> block(kSize);
    for (auto& b : block) b = static_cast<std::uint8_t>(rng());
    blocks.Offer(engine.get(), 7, block.data(), kSize);
    // The copy is the bytes as they were offered: a later change of the block does not reach it.
    std::vector<std::uint8_t> asked = block;
    if (c.ChangedByte >= 0) block[c.ChangedByte] ^= 0x01, asked = block;
    ASSERT_TRUE(AwaitCoded(blocks, 7));
    std::vector<std::uint8_t> out(kSize, 0xEE);
    const bool taken = blocks.Take(c.OtherEngine ? other.get() : engine.get(), c.AskedNumber, asked.data(), kSize,
                                   out.data());
    EXPECT_EQ(taken, c.Taken);
    if (taken) {
      engine->DecodeBlock(out.data(), kSize, 7);
      EXPECT_EQ(0, std::memcmp(out.data(), asked.data(), kSize - nxBlowfishRC4BlockSpace));
      // Once: the next flush of the block codes it itself.
      EXPECT_FALSE(blocks.Take(engine.get(), 7, asked.data(), kSize, out.data()));
    } else {
      EXPECT_EQ(out, std::vector<std::uint8_t>(kSize, 0xEE));
    }
    blocks.Clear(true);
    EXPECT_EQ(blocks.Count(), 0u);
  }
}

// A transaction over an enciphered table changes 300 blocks, then changes blocks 101 to 200 again
// after their copies were coded: the commit takes the copies of the blocks left alone and codes
// the others itself, and the table read back after a reopen holds every block's last bytes.
// A rolled back transaction's copies serve no later one (they would hold every block's copy, and
// the commit would take none). The first and the last blocks a transaction changes are never
// offered (see kQuietDistance).
TEST(BlockPrecoder, ACommitTakesOnlyCopiesOfBlocksUnchangedSince) {
  constexpr int kBlocks = 300, kFirstAgain = 101, kLastAgain = 200;
  TTempFolder dir;
  TTestDatabase db(dir.Path);
  TTestTable t(db, "ahead.nx1");
  TTableOptions o;
  o.EncryptionEngine = "Qeld";
  t.Create(o);
  if (!TnxPrecodedBlocks::Codes(t.File->EncryptionEngine())) GTEST_SKIP() << "one core: nothing is coded ahead";
  {
    auto tr = db.Begin(false);
    auto ha = t.Main->HeaderAccess(tr.get(), true);
    for (int i = 1; i <= kBlocks; ++i) {
      TnxBlockHold h;
      h.Block = ha->GetNewBlock(tr.get(), 0, h.Method);
      std::memset(h.Block + 16, 1, 64);
    }
    ha.reset();
    tr->Commit();
  }
  const auto fill = [&](TnxBaseTransaction* aTrans, int aFirst, int aLast, std::uint8_t aValue) {
    for (int n = aFirst; n <= aLast; ++n) {
      TnxBlockHold h;
      h.Block = t.Main->GetBlock(aTrans, TnxBlockNumber(n), 0, true, h.Method);
      std::memset(h.Block + 16, aValue, 64);
    }
  };
  // Rolled back: its copies are let go when the next transaction changes the file.
  {
    auto tr = db.Begin(false);
    fill(tr.get(), 1, kBlocks, 9);
    ASSERT_TRUE(AwaitCoded(t.File->Precoded(), kFirstAgain));
    tr->Rollback();
  }
  const std::uint64_t takenBefore = TnxPrecodedBlocks::TakenTotal();
  {
    auto tr = db.Begin();  // with its journal
    fill(tr.get(), 1, kBlocks, 2);
    for (int n = kFirstAgain; n <= kLastAgain; ++n)
      ASSERT_TRUE(AwaitCoded(t.File->Precoded(), TnxBlockNumber(n))) << n;
    fill(tr.get(), kFirstAgain, kLastAgain, 3);
    tr->Commit();
  }
  const std::uint64_t taken = TnxPrecodedBlocks::TakenTotal() - takenBefore;
  EXPECT_GT(taken, 0u);
  // At most the blocks left alone.
  EXPECT_LE(taken, std::uint64_t(kBlocks - (kLastAgain - kFirstAgain + 1)));
  EXPECT_EQ(t.File->Precoded().Count(), 0u);
  t.Close();
  ASSERT_EQ(t.Open(o), 0);
  for (int n = 1; n <= kBlocks; ++n) {
    TnxBlockHold h;
    h.Block = t.Main->GetBlock(nullptr, TnxBlockNumber(n), 0, false, h.Method);
    const std::uint8_t want = n >= kFirstAgain && n <= kLastAgain ? 3 : 2;
    ASSERT_EQ(h.Block[16], want) << n;
    ASSERT_EQ(h.Block[79], want) << n;
  }
}

}  // namespace
}  // namespace korvi
