#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "engine/storage/nxsrFileImplWin32.h"
#include "engine/storage/nxsrIndexEngineBase.h"
#include "engine/storage/tests/BufferManagerTestAccess.h"
#include "engine/storage/tests/StorageTestKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

std::string ReadRawTransactions(const std::string& aPath) {
  std::ifstream in(aPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A table with blocks 1..aCount allocated and committed, each filled with its own letter.
struct TBlocksFixture {
  TTempFolder Dir;
  TTestDatabase Db{Dir.Path};
  TTestTable Table{Db, "b.nx1"};
  explicit TBlocksFixture(int aCount = 4) {
    Table.Create();
    auto t = Db.Begin();
    auto ha = Table.Main->HeaderAccess(t.get(), true);
    for (int i = 1; i <= aCount; ++i) {
      TnxBlockHold h;
      h.Block = ha->GetNewBlock(t.get(), 0, h.Method);
      std::memset(h.Block + 16, 'a' + i, 100);
    }
    ha.reset();
    t->Commit();
  }
  // The marks of blocks aFirst to aLast as the closed file holds them.
  std::string StoredMarks(TnxBlockNumber aFirst, TnxBlockNumber aLast) {
    const std::string raw = ReadRawTransactions(Dir.File("b.nx1"));
    std::string marks;
    for (TnxBlockNumber n = aFirst; n <= aLast; ++n) marks += raw.at(std::size_t(4096) * n + 16);
    return marks;
  }
  char Read(TnxBaseTransaction* aTrans, TnxBlockNumber n) {
    TnxBlockHold h;
    h.Block = Table.Main->GetBlock(aTrans, n, 0, false, h.Method);
    return static_cast<char>(h.Block[16]);
  }
  void Write(TnxBaseTransaction* aTrans, TnxBlockNumber n, char c) {
    TnxBlockHold h;
    h.Block = Table.Main->GetBlock(aTrans, n, 0, true, h.Method);
    std::memset(h.Block + 16, c, 100);
  }
  // The bytes a fetch hands out (its hold given back at once).
  PnxBlock Fetch(TnxBaseTransaction* aTrans, TnxBlockNumber n, bool aMarkDirty) {
    TnxBlockHold h;
    h.Block = Table.Main->GetBlock(aTrans, n, 0, aMarkDirty, h.Method);
    return h.Block;
  }
  // The memory of the newest transaction copy of block n (nil when none).
  PnxBlock NewestCopyBytes(TnxBlockNumber n) {
    TnxBufferManagerLock g(&Db.BufMgr);
    TnxReadOnlyBlock* b = Db.BufMgr.FindImage(Table.File.get(), n);
    TnxModifiedBlock* m = b ? TnxBufferManagerTestAccess::NewestCopy(*b) : nullptr;
    return m && m->CacheBlock() ? m->CacheBlock()->MappedBytes() : nullptr;
  }
  // Every way of fetching block n in aTrans hands out its newest copy, with aExpected in it.
  void ExpectNewestCopy(TnxBaseTransaction* aTrans, TnxBlockNumber n, char aExpected) {
    SCOPED_TRACE(testing::Message() << "block " << n << ", expected " << aExpected);
    PnxBlock copy = NewestCopyBytes(n);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Fetch(aTrans, n, false), copy);
    EXPECT_EQ(Fetch(aTrans, n, true), copy);
    PnxBlock dirty = nullptr;
    Table.Main->DirtyBlock(n, aTrans, dirty);
    EXPECT_EQ(dirty, copy);
    EXPECT_EQ(static_cast<char>(copy[16]), aExpected);
  }
  int Copies(TnxBlockNumber n) {
    TnxBufferManagerLock g(&Db.BufMgr);
    TnxReadOnlyBlock* b = Db.BufMgr.FindImage(Table.File.get(), n);
    int k = 0;
    for (TnxModifiedBlock* m = b ? TnxBufferManagerTestAccess::NewestCopy(*b) : nullptr; m; m = TnxBufferManagerTestAccess::OlderCopy(*m)) ++k;
    return k;
  }
};

}  // namespace

TEST(Transactions, EachLevelHasItsCopyAndLevelsMergeOrRollBack) {
  TBlocksFixture f;
  auto t = f.Db.Begin();
  f.Write(t.get(), 2, 'X');
  t->StartNested(false);
  f.Write(t.get(), 2, 'Y');
  t->StartNested(false);
  f.Write(t.get(), 2, 'Z');
  EXPECT_EQ(f.Copies(2), 3);
  EXPECT_EQ(f.Read(t.get(), 2), 'Z');
  EXPECT_EQ(f.Read(nullptr, 2), 'c');  // others see the committed bytes
  t->Commit();                         // level 2 into level 1
  EXPECT_EQ(f.Copies(2), 2);
  EXPECT_EQ(f.Read(t.get(), 2), 'Z');
  t->Rollback();                       // level 1 goes, level 0 is back
  EXPECT_EQ(f.Copies(2), 1);
  EXPECT_EQ(f.Read(t.get(), 2), 'X');
  t->Commit();
  EXPECT_EQ(f.Copies(2), 0);
  EXPECT_EQ(f.Read(nullptr, 2), 'X');
  f.Table.Close();
  EXPECT_EQ(f.StoredMarks(2, 2), "X");
}

TEST(Transactions, ABlockMadeInANestedLevelGoesWithIt) {
  TBlocksFixture f(2);
  auto t = f.Db.Begin();
  f.Write(t.get(), 1, 'P');
  t->StartNested(false);
  TnxBlockNumber n;
  {
    auto ha = f.Table.Main->HeaderAccess(t.get(), true);
    TnxBlockHold h;
    h.Block = ha->GetNewBlock(t.get(), 0, h.Method);
    n = nxGetCardinal(h.Block + 4);
  }
  EXPECT_EQ(n, 3u);
  EXPECT_TRUE(f.Table.Main->ValidBlock(n, t.get()));
  EXPECT_FALSE(f.Table.Main->ValidBlock(n, static_cast<TnxBaseTransaction*>(nullptr)));
  t->Rollback();
  {
    TnxBufferManagerLock g(&f.Db.BufMgr);
    EXPECT_EQ(f.Db.BufMgr.FindImage(f.Table.File.get(), n), nullptr);
  }
  EXPECT_FALSE(f.Table.Main->ValidBlock(n, t.get()));
  EXPECT_EQ(f.Read(t.get(), 1), 'P');
  t->Commit();
  EXPECT_EQ(f.Table.File->UsedBlocks(), 3u);
}

TEST(Transactions, NoMoreNestedAbsorbsNestedStarts) {
  TBlocksFixture f(1);
  auto t = f.Db.Begin();
  t->MarkNoMoreNested();
  t->StartNested(false);
  EXPECT_EQ(t->TransLevel()->BaseLevel(), 0);
  EXPECT_EQ(t->TransLevel()->Level(), 1);
  EXPECT_TRUE(t->Nested());
  f.Write(t.get(), 1, 'N');
  t->Commit();  // only counts down
  EXPECT_FALSE(t->Nested());
  EXPECT_EQ(f.Read(t.get(), 1), 'N');
  t->StartNested(false);
  t->Rollback();  // marks the real level corrupted instead
  EXPECT_EQ(t->CheckState(), DBIERR_NX_TRANSCORRUPTED);
  EXPECT_THROW(t->Commit(), EnxServerException);
  t->Rollback();
  EXPECT_EQ(f.Read(nullptr, 1), 'b');
  // A forced start makes a real level.
  auto u = f.Db.Begin();
  u->MarkNoMoreNested();
  u->StartNested(true);
  EXPECT_EQ(u->TransLevel()->BaseLevel(), 1);
  u->Rollback();
  u->Rollback();
}

TEST(Transactions, CheckStateOrder) {
  TBlocksFixture f(1);
  auto t = f.Db.Begin();
  EXPECT_EQ(t->CheckState(), 0u);
  t->MarkCorrupted();
  EXPECT_EQ(t->CheckState(), DBIERR_NX_TRANSCORRUPTED);
  t->MarkDeadlock();
  EXPECT_EQ(t->CheckState(), DBIERR_DEADLOCK);
  t->Failed();
  EXPECT_EQ(t->CheckState(), DBIERR_NX_TRANSCORRUPTED);
  EXPECT_EQ(TnxBufferManagerTestAccess::TransCorruptedCount(f.Db.BufMgr), 1u);
  EXPECT_EQ(TnxBufferManagerTestAccess::TransDeadlockCount(f.Db.BufMgr), 1u);
  t->MarkCorrupted();  // counted once per level
  EXPECT_EQ(TnxBufferManagerTestAccess::TransCorruptedCount(f.Db.BufMgr), 1u);
  t->Rollback();
}

TEST(Transactions, RollbackLeavesTheFileAsItWas) {
  TBlocksFixture f(3);
  f.Table.Close();
  std::string before = ReadRawTransactions(f.Dir.File("b.nx1"));
  ASSERT_EQ(f.Table.Open(), 0u);
  auto t = f.Db.Begin();
  f.Write(t.get(), 1, 'R');
  f.Table.WriteText(t.get(), "Long", std::string(20000, 'l'));
  {
    auto ha = f.Table.Main->HeaderAccess(t.get(), true);
    TnxBlockHold h;
    h.Block = f.Table.Main->GetBlock(t.get(), 2, 0, true, h.Method);
    ha->DeleteBlock(t.get(), h.Block);
  }
  t->Rollback();
  EXPECT_EQ(f.Read(nullptr, 1), 'b');
  EXPECT_EQ(f.Table.File->UsedBlocks(), 4u);
  f.Table.Close();
  EXPECT_EQ(ReadRawTransactions(f.Dir.File("b.nx1")), before);
  TStructureReport rep = CheckTableStructure(f.Dir.File("b.nx1"));
  EXPECT_EQ(rep.UsedBlocks, 4u);
}

TEST(Transactions, CountersAndStatistics) {
  TBlocksFixture f(2);
  std::uint64_t commits = TnxBufferManagerTestAccess::TransCommitCount(f.Db.BufMgr);
  auto t = f.Db.Begin();
  t->StartNested(false);
  f.Write(t.get(), 1, 'x');
  t->Commit();
  t->StartNested(false);
  t->Rollback();
  t->Commit();
  auto r = f.Db.Begin();
  r->Rollback();
  EXPECT_EQ(TnxBufferManagerTestAccess::TransCommitCount(f.Db.BufMgr), commits + 1);
  EXPECT_EQ(TnxBufferManagerTestAccess::TransNestedCommitCount(f.Db.BufMgr), 1u);
  EXPECT_EQ(TnxBufferManagerTestAccess::TransNestedRollbackCount(f.Db.BufMgr), 1u);
  EXPECT_EQ(TnxBufferManagerTestAccess::TransRollbackCount(f.Db.BufMgr), 1u);
  TStringList caps, vals, stat;
  f.Db.BufMgr.GetStatsCaptions(caps);
  f.Db.BufMgr.GetStatsValues(vals);
  f.Db.BufMgr.GetStatsValuesStatic(stat);
  ASSERT_EQ(caps.Count(), vals.Count());
  ASSERT_EQ(caps.Count(), stat.Count());
  std::map<std::string, std::string> v;
  for (int i = 0; i < caps.Count(); ++i) v[caps[i]] = vals[i];
  EXPECT_EQ(v["AWE Edition"], "No");
  EXPECT_EQ(v["Block Cache Available"], "10 240 kbyte");
  EXPECT_EQ(v["Transactions Commited Nested"], "1");
  EXPECT_EQ(v["Transactions Rolledback"], "1");
  EXPECT_EQ(v["Temporary Storage Total Size"], "0 kbyte");
  EXPECT_EQ(std::stoull(v["Blocks Written"]), f.Db.BufMgr.BlocksWritten());
  EXPECT_EQ(stat[caps.IndexOf("Blocks Written")], "0");
}

TEST(Transactions, AFailedPreparationGivesUpTheQueuedWrites) {
  TBlocksFixture f(3);
  auto t = f.Db.Begin(false);
  f.Write(t.get(), 1, 'F');
  f.Write(t.get(), 3, 'G');
  {
    // A new block: the file must grow before it is written.
    auto ha = f.Table.Main->HeaderAccess(t.get(), true);
    TnxBlockHold h;
    h.Block = ha->GetNewBlock(t.get(), 0, h.Method);
    EXPECT_GE(std::int64_t(nxGetCardinal(h.Block + 4)), f.Table.File->PhysicalBlockCount());
  }
  // The file can no longer grow: its handle is read-only now.
  auto* file = static_cast<TnxBaseWin32File*>(f.Table.File.get());
  TnxOpenMode mode = file->OpenMode();
  file->CloseFile();
  file->OpenFile(omReadOnly, smExclusive, false, false);
  TnxFlushList list;
  EXPECT_THROW(
      {
        f.Db.BufMgr.CommitTransaction(t.get(), &list, false);
        list.Flush(false);
      },
      EnxBaseException);
  // The server rolls back a transaction whose commit failed.
  t->Rollback();
  file->CloseFile();
  file->OpenFile(mode, smExclusive, true, false);
  // What the cache shows is what the file holds.
  EXPECT_EQ(f.Read(nullptr, 1), 'b');
  EXPECT_EQ(f.Read(nullptr, 3), 'd');
  EXPECT_EQ(f.Table.File->UsedBlocks(), 4u);
  EXPECT_FALSE(f.Table.Main->ValidBlock(4, static_cast<TnxBaseTransaction*>(nullptr)));
  // The file goes on: the next commit works.
  auto u = f.Db.Begin();
  f.Write(u.get(), 2, 'H');
  u->Commit();
  f.Table.Close();
  TStructureReport rep = CheckTableStructure(f.Dir.File("b.nx1"));
  EXPECT_EQ(rep.UsedBlocks, 4u);
  EXPECT_EQ(f.StoredMarks(2, 2), "H");
}

// Neighbouring blocks go to the file in batches of up to 256 KiB: whatever part of a flush failed,
// recovery from the journal gives every block of the commit back its state before it.
TEST(Transactions, AFailedBatchedFlushIsRecoveredWhole) {
  for (int count : {3, 70}) {  // within one batch, and across two (64 blocks of 4 KiB make one)
    SCOPED_TRACE(count);
    TBlocksFixture f(count);
    auto t = f.Db.Begin(true);
    for (int n = 1; n <= count; ++n) f.Write(t.get(), n, 'Z');
    auto* file = static_cast<TnxBaseWin32File*>(f.Table.File.get());
    TnxFlushList list;
    f.Db.BufMgr.CommitTransaction(t.get(), &list, false);
    file->CloseFile();
    file->OpenFile(omReadOnly, smExclusive, false, false);
    EXPECT_THROW(list.Flush(false), EnxBaseException);
    EXPECT_TRUE(file->Failed());
    f.Table.Close();
    TTestDatabase db2(f.Dir.Path);
    EXPECT_EQ(nxLastJournalRecovery().Applied.size(), 1u);
    std::string before;
    for (int n = 1; n <= count; ++n) before += char('a' + n);
    EXPECT_EQ(f.StoredMarks(1, count), before);
    // The fixture's blocks belong to no engine: the check may say only that of them.
    TStructureReport rep = CheckTableStructure(f.Dir.File("b.nx1"));
    EXPECT_EQ(rep.UsedBlocks, std::uint32_t(count + 1));
    for (const std::string& p : rep.Problems) EXPECT_NE(p.find("belongs to nothing"), std::string::npos) << p;
  }
}

TEST(Transactions, AFailedFlushKeepsTheJournalAndStopsFurtherChanges) {
  TBlocksFixture f(3);
  auto t = f.Db.Begin(true);
  f.Write(t.get(), 1, 'J');
  auto* file = static_cast<TnxBaseWin32File*>(f.Table.File.get());
  TnxFlushList list;
  f.Db.BufMgr.CommitTransaction(t.get(), &list, false);
  // The journal's name is known once it is written (an idle one of the folder may serve).
  std::string journal = list.Journal()->FileName();
  // Another transaction changes the file while the commit is in flight.
  auto early = f.Db.Begin(false);
  f.Write(early.get(), 3, 'E');
  // The writes fail: the descriptor is read-only now.
  file->CloseFile();
  file->OpenFile(omReadOnly, smExclusive, false, false);
  EXPECT_THROW(list.Flush(false), EnxBaseException);
  EXPECT_TRUE(std::filesystem::exists(journal));
  EXPECT_TRUE(file->Failed());
  // Its commit would be taken back by the journal's recovery: it is refused.
  file->CloseFile();
  file->OpenFile(omReadWrite, smExclusive, true, false);
  try {
    early->Commit();
    FAIL() << "a commit over a failed flush";
  } catch (const EnxBaseException& e) {
    EXPECT_EQ(e.ErrorCode(), DBIERR_WRITEERR);
    EXPECT_NE(std::string(e.what()).find("must be recovered"), std::string::npos);
  }
  early->Rollback();
  auto u = f.Db.Begin(false);
  try {
    f.Write(u.get(), 2, 'K');
    FAIL();
  } catch (const EnxBaseException& e) {
    EXPECT_EQ(e.ErrorCode(), DBIERR_WRITEERR);
    EXPECT_NE(std::string(e.what()).find("must be recovered"), std::string::npos);
  }
  u->Rollback();
  f.Table.Close();
  // Recovery of the folder repairs the file from the journal.
  TTestDatabase db2(f.Dir.Path);
  EXPECT_EQ(nxLastJournalRecovery().Applied.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(journal));
  TStructureReport rep = CheckTableStructure(f.Dir.File("b.nx1"));
  EXPECT_EQ(rep.UsedBlocks, 4u);
  EXPECT_EQ(f.StoredMarks(1, 1), "b");
}

// A fail-safe commit begins its journal only once an earlier commit of the same file has ended its
// flush: recovery orders journals by their names, which follow the transactions' starts, so two
// complete journals of one file must never stand side by side.
TEST(Transactions, AJournalWaitsForTheFlushOfTheFilesEarlierCommit) {
  TBlocksFixture f(3);
  // The ordinary way's journals, one a commit (a group's are appended into one).
  f.Db.GroupCommits = false;
  auto later = f.Db.Begin(true);  // the older number: it starts first and commits second
  auto first = f.Db.Begin(true);
  f.Write(first.get(), 1, 'P');
  TnxFlushList list;
  f.Db.BufMgr.CommitTransaction(first.get(), &list, false);
  std::string firstJournal = list.Journal()->FileName();
  ASSERT_TRUE(std::filesystem::exists(firstJournal));
  f.Write(later.get(), 1, 'Q');
  f.Write(later.get(), 2, 'Q');
  std::string laterJournal = later->Journal()->FileName();
  std::atomic<bool> done{false};
  std::thread committer([&] {
    nxSetThreadTimeout(0, true);
    later->Commit();
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(done.load());
  EXPECT_FALSE(std::filesystem::exists(laterJournal)) << "two journals of one file side by side";
  EXPECT_EQ(CompleteJournals(f.Dir.Path), std::vector<std::string>{firstJournal});
  list.Flush(false);
  committer.join();
  EXPECT_TRUE(done.load());
  EXPECT_TRUE(CompleteJournals(f.Dir.Path).empty());
  EXPECT_EQ(f.Read(nullptr, 1), 'Q');
  f.Table.Close();
  EXPECT_EQ(f.StoredMarks(1, 2), "QQ");
}

// A transaction finds its own copies again without the cache's index (see TOwnCopy); every fetch
// must still hand out the copy the level sees now, through savepoints started, rolled back and
// merged (a later level object may stand where an earlier one stood), and through the commit
// and a new transaction of the same file.
TEST(Transactions, FetchesOfOwnCopiesFollowLevelsCommitsAndNewTransactions) {
  TBlocksFixture f(3);
  auto t = f.Db.Begin();
  f.Write(t.get(), 1, 'X');
  f.ExpectNewestCopy(t.get(), 1, 'X');
  PnxBlock levelZero = f.NewestCopyBytes(1);
  for (int round = 0; round < 3; ++round) {
    t->StartNested(false);
    EXPECT_EQ(f.Read(t.get(), 1), 'X');  // read at the new level: the level below's copy
    f.Write(t.get(), 1, 'Y');
    EXPECT_EQ(f.Copies(1), 2) << "a change at a savepoint must make its own copy";
    EXPECT_NE(f.NewestCopyBytes(1), levelZero);
    f.ExpectNewestCopy(t.get(), 1, 'Y');
    t->Rollback();
    EXPECT_EQ(f.Copies(1), 1);
    f.ExpectNewestCopy(t.get(), 1, 'X');
    EXPECT_EQ(f.NewestCopyBytes(1), levelZero);
  }
  // Merged into the level below: that copy takes the newer memory.
  t->StartNested(false);
  f.Write(t.get(), 1, 'W');
  f.Write(t.get(), 2, 'W');
  t->Commit();
  EXPECT_EQ(f.Copies(1), 1);
  f.ExpectNewestCopy(t.get(), 1, 'W');
  f.ExpectNewestCopy(t.get(), 2, 'W');
  t->Commit();
  EXPECT_EQ(f.Copies(1), 0);
  EXPECT_EQ(f.Read(nullptr, 1), 'W');
  // A new transaction (the old object gone first, so the new one may take its place) makes new
  // copies of the committed blocks.
  t.reset();
  auto u = f.Db.Begin();
  EXPECT_EQ(f.Read(u.get(), 1), 'W');
  f.Write(u.get(), 1, 'V');
  EXPECT_EQ(f.Copies(1), 1);
  f.ExpectNewestCopy(u.get(), 1, 'V');
  EXPECT_EQ(f.Read(nullptr, 1), 'W');
  u->Rollback();
  EXPECT_EQ(f.Read(nullptr, 1), 'W');
  f.Table.Close();
  EXPECT_EQ(f.StoredMarks(1, 3), "WWd");
}

// A transaction's table of own copies starts small and grows with its blocks: every copy made
// before a growth, at the outer level or at a savepoint, is still the one a fetch hands out after
// it, and the copies the savepoint made go with its rollback.
TEST(Transactions, OwnCopiesAreFoundAgainWhileTheirTableGrows) {
  constexpr int kBlocks = 300;
  TBlocksFixture f(kBlocks);
  auto t = f.Db.Begin();
  auto mark = [](int aBlock, int aRound) { return static_cast<char>('A' + (aBlock + aRound) % 26); };
  for (int b = 1; b <= kBlocks / 2; ++b) {
    f.Write(t.get(), b, mark(b, 0));
    if (b % 16 == 0)
      for (int k = 1; k <= b; k += 7) f.ExpectNewestCopy(t.get(), k, mark(k, 0));
  }
  t->StartNested(false);
  for (int b = 1; b <= kBlocks; b += 2) f.Write(t.get(), b, mark(b, 1));
  for (int b = 1; b <= kBlocks; ++b) {
    SCOPED_TRACE(b);
    if (b % 2 == 1) {
      f.ExpectNewestCopy(t.get(), b, mark(b, 1));
    } else if (b <= kBlocks / 2) {
      EXPECT_EQ(f.Read(t.get(), b), mark(b, 0));
    }
  }
  t->Rollback();
  for (int b = 1; b <= kBlocks / 2; ++b) f.ExpectNewestCopy(t.get(), b, mark(b, 0));
  for (int b = kBlocks / 2 + 1; b <= kBlocks; ++b) EXPECT_EQ(f.Read(t.get(), b), static_cast<char>('a' + b));
  t->Commit();
  t.reset();
  f.Table.Close();
  std::string want;
  for (int b = 1; b <= kBlocks; ++b) want += b <= kBlocks / 2 ? mark(b, 0) : static_cast<char>('a' + b);
  EXPECT_EQ(f.StoredMarks(1, kBlocks), want);
}

// A block freed and made again in the same transaction, at the same level and after a rolled
// back savepoint that made one: the fetches hand out the new block, never the freed copy's bytes.
TEST(Transactions, AFreedBlockMadeAgainIsFetchedAsTheNewBlock) {
  TBlocksFixture f(3);
  auto t = f.Db.Begin();
  f.Write(t.get(), 2, 'F');
  f.ExpectNewestCopy(t.get(), 2, 'F');
  auto again = [&](char aMark) {
    auto ha = f.Table.Main->HeaderAccess(t.get(), true);
    TnxBlockHold h;
    h.Block = ha->GetNewBlock(t.get(), 0, h.Method);
    EXPECT_EQ(h.Block[16], 0) << "a block made again starts empty";
    h.Block[16] = static_cast<std::uint8_t>(aMark);
    return nxGetCardinal(h.Block + nxbhThisBlock);
  };
  {
    auto ha = f.Table.Main->HeaderAccess(t.get(), true);
    TnxBlockHold h;
    h.Block = f.Table.Main->GetBlock(t.get(), 2, 0, true, h.Method);
    ha->DeleteBlock(t.get(), h.Block);
  }
  // Freed: a read gets the empty block, not the copy's memory.
  EXPECT_EQ(f.Fetch(t.get(), 2, false), nxSharedEmptyBlock());
  ASSERT_EQ(again('N'), 2u);
  f.ExpectNewestCopy(t.get(), 2, 'N');
  // A new block at a savepoint that is rolled back, then the same number made again below it.
  t->StartNested(false);
  TnxBlockNumber n = again('S');
  ASSERT_EQ(n, 4u);
  f.ExpectNewestCopy(t.get(), n, 'S');
  t->Rollback();
  EXPECT_EQ(f.NewestCopyBytes(n), nullptr);
  ASSERT_EQ(again('T'), n);
  f.ExpectNewestCopy(t.get(), n, 'T');
  f.ExpectNewestCopy(t.get(), 2, 'N');
  t->Commit();
  EXPECT_EQ(f.Read(nullptr, 2), 'N');
  EXPECT_EQ(f.Read(nullptr, n), 'T');
}

// Copies pushed out to temporary storage and read back get other memory: a transaction that
// fetches one of its copies again and again while it changes more blocks than the cache holds
// must get the copy's memory of the moment each time.
TEST(Transactions, OwnCopiesPushedOutAndBackAreFetchedWhereTheyAreNow) {
  TTempFolder dir;
  TTestDatabase db(dir.Path);
  db.BufMgr.SetMaxRAM(1);  // 256 pages
  db.BufMgr.SetTempStoreSize(64);
  TTestTable table(db, "spill.nx1");
  table.Create();
  {
    auto t = db.Begin();
    auto ha = table.Main->HeaderAccess(t.get(), true);
    for (int i = 1; i <= 600; ++i) {
      TnxBlockHold h;
      h.Block = ha->GetNewBlock(t.get(), 0, h.Method);
    }
    ha.reset();
    t->Commit();
  }
  auto t = db.Begin(true);
  auto fetch = [&](TnxBlockNumber n, bool aMarkDirty) {
    TnxBlockHold h;
    h.Block = table.Main->GetBlock(t.get(), n, 0, aMarkDirty, h.Method);
    return h.Block;
  };
  // Every block changed: most copies are pushed out, and the transaction knows all of them.
  for (TnxBlockNumber n = 1; n <= 600; ++n) fetch(n, true)[16] = static_cast<std::uint8_t>(n);
  std::uint32_t moved = 0;
  PnxBlock last = nullptr;
  for (int round = 0; round < 4; ++round) {
    for (bool dirty : {false, true}) {
      PnxBlock p = fetch(1, dirty);
      TnxBufferManagerLock g(&db.BufMgr);
      TnxModifiedBlock* m = TnxBufferManagerTestAccess::NewestCopy(*db.BufMgr.FindImage(table.File.get(), 1));
      ASSERT_EQ(p, m->CacheBlock()->MappedBytes()) << round;
      ASSERT_EQ(p[16], 1) << round;
      if (last && p != last) ++moved;
      last = p;
    }
    // The other copies read back (the ones pushed out come back in other memory) push block 1 out.
    for (TnxBlockNumber n = 2; n <= 600; ++n) ASSERT_EQ(fetch(n, false)[16], static_cast<std::uint8_t>(n)) << n;
  }
  EXPECT_GT(moved, 0u) << "the test never saw the copy move";
  t->Commit();
}

// A block kept for change between a transaction's changes is handed out for its own transaction,
// file, number and stamp only, never at another level or with a nested start absorbed, and its
// hold is given back exactly once, whether it is dropped, replaced or refused. The headers a
// transaction keeps also ask for the owner they were kept for and for the cache's count of copy
// changes, and a snapshot keeps none.
TEST(Transactions, AKeptBlockIsHandedOutOnlyWhereAFetchGivesTheSameCopy) {
  TBlocksFixture f(4);
  auto t = f.Db.Begin();
  auto u = f.Db.Begin();
  TnxBlockAccess* file = f.Table.Main.get();
  auto image = [&](TnxBlockNumber n) {
    TnxBufferManagerLock g(&f.Db.BufMgr);
    return f.Db.BufMgr.FindImage(f.Table.File.get(), n);
  };
  auto holds = [&](TnxBlockNumber n) {
    TnxBufferManagerLock g(&f.Db.BufMgr);
    return TnxBufferManagerTestAccess::HoldCount(*f.Db.BufMgr.FindImage(f.Table.File.get(), n));
  };
  auto fetch = [&](TnxBaseTransaction* aTrans, TnxBlockNumber n, bool aForChange, TnxBlockHold& h) {
    h.Block = f.Table.Main->GetBlock(aTrans, n, 0, aForChange, h.Method);
  };
  // Every block made a copy of t, with no hold left: the holds each image has when nobody reads it.
  int idle[5] = {};
  for (TnxBlockNumber n = 1; n <= 4; ++n) {
    f.Write(t.get(), n, 'K');
    idle[n] = holds(n);
  }

  TnxKeptBlock kept;
  {
    TnxBlockHold h;
    fetch(t.get(), 2, true, h);
    ASSERT_TRUE(kept.Keep(t.get(), file, 2, h.Block, h.Method, 7));
    EXPECT_FALSE(h.Method);  // the hold is the kept block's now
  }
  EXPECT_EQ(holds(2), idle[2] + 1);
  const PnxBlock copy = f.NewestCopyBytes(2);
  struct {
    const char* What;
    const TnxBaseTransaction* Trans;
    const void* File;
    TnxBlockNumber Number;
    std::uint64_t Stamp;
    bool Given;
  } cases[] = {
      {"its own", t.get(), file, 2, 7, true},      {"another stamp", t.get(), file, 2, 8, false},
      {"another block", t.get(), file, 3, 7, false}, {"another file", t.get(), &f, 2, 7, false},
      {"another transaction", u.get(), file, 2, 7, false}, {"no transaction", nullptr, file, 2, 7, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(kept.Get(c.Trans, c.File, c.Number, c.Stamp), c.Given ? copy : nullptr);
  }
  EXPECT_TRUE(kept.Holds(file, 2));
  EXPECT_TRUE(kept.HeldThrough(image(2)));
  EXPECT_FALSE(kept.HeldThrough(image(3)));

  // A nested level has copies of its own: the block kept below is not handed out there, and a
  // block fetched there is not kept (the one kept before goes, the new hold stays the caller's).
  t->StartNested(false);
  EXPECT_EQ(kept.Get(t.get(), file, 2, 7), nullptr);
  {
    TnxBlockHold h;
    fetch(t.get(), 3, true, h);
    EXPECT_FALSE(kept.Keep(t.get(), file, 3, h.Block, h.Method, 7));
    EXPECT_TRUE(h.Method);
    EXPECT_EQ(kept.HeldBlock(), nullptr);
    EXPECT_EQ(holds(2), idle[2]);
    EXPECT_EQ(holds(3), idle[3] + 1);
  }
  EXPECT_EQ(holds(3), idle[3]);
  // The index's run keeps its block at a nested level too (a batch's own level), under the
  // cache's count of copy changes: handed out at that level while no copy changed, never in a
  // level above it, nor after one above it was handed down into it or after the level's end.
  {
    TnxKeptBlockForChange leaf;
    TnxBlockHold h;
    fetch(t.get(), 3, true, h);
    leaf.Keep(t.get(), file, 3, h);
    EXPECT_FALSE(h.Method);
    EXPECT_EQ(leaf.HeldBlock(), f.NewestCopyBytes(3));
    EXPECT_EQ(holds(3), idle[3] + 1);
    EXPECT_EQ(leaf.Get(t.get(), file, 3), f.NewestCopyBytes(3));
    EXPECT_EQ(leaf.Get(u.get(), file, 3), nullptr);
    // A level above changes the block: its own copy, then handed down.
    t->StartNested(false);
    f.Write(t.get(), 3, 'N');
    EXPECT_EQ(leaf.Get(t.get(), file, 3), nullptr);
    t->Commit();
    {
      const PnxBlock k = leaf.Get(t.get(), file, 3);
      const PnxBlock fetched = f.Fetch(t.get(), 3, true);
      EXPECT_TRUE(k == nullptr || k == fetched);
      EXPECT_EQ(static_cast<char>(fetched[16]), 'N');
    }
    // Kept again at the level: handed out again, and its hold given back once dropped.
    TnxBlockHold again;
    fetch(t.get(), 3, true, again);
    leaf.Keep(t.get(), file, 3, again);
    ASSERT_EQ(leaf.Get(t.get(), file, 3), f.NewestCopyBytes(3));
    leaf.Drop();
    EXPECT_EQ(holds(3), idle[3]);
  }
  t->Commit();  // the nested level into the outermost
  {
    // A block kept at a nested level that ended: the outermost level gets the copy a fetch gives.
    t->StartNested(false);
    TnxKeptBlockForChange leaf;
    TnxBlockHold h;
    fetch(t.get(), 3, true, h);
    leaf.Keep(t.get(), file, 3, h);
    ASSERT_NE(leaf.HeldBlock(), nullptr);
    f.Write(t.get(), 3, 'L');
    t->Commit();
    EXPECT_EQ(leaf.Get(t.get(), file, 3), nullptr);
    // And a new nested level is not the ended one, wherever it lies.
    t->StartNested(false);
    EXPECT_EQ(leaf.Get(t.get(), file, 3), nullptr);
    t->Rollback();
    leaf.Drop();
    EXPECT_EQ(static_cast<char>(f.Fetch(t.get(), 3, true)[16]), 'L');
  }

  // Kept again in place of itself: one hold, not two; dropped twice: given back once.
  {
    TnxBlockHold h;
    fetch(t.get(), 2, true, h);
    ASSERT_TRUE(kept.Keep(t.get(), file, 2, h.Block, h.Method, 9));
  }
  EXPECT_EQ(holds(2), idle[2] + 1);
  kept.Drop();
  kept.Drop();
  EXPECT_EQ(holds(2), idle[2]);

  // The headers the transaction keeps.
  {
    TnxBlockHold h;
    fetch(t.get(), 4, true, h);
    ASSERT_TRUE(t->KeepHeaderBlock(TnxBaseTransaction::khFile, &f, file, 4, h.Block, h.Method));
    EXPECT_FALSE(h.Method);
  }
  EXPECT_EQ(t->KeptHeaderBlock(TnxBaseTransaction::khFile, &f, file, 4), f.NewestCopyBytes(4));
  EXPECT_EQ(t->KeptHeaderBlock(TnxBaseTransaction::khFile, &kept, file, 4), nullptr);
  EXPECT_EQ(t->KeptHeaderBlock(TnxBaseTransaction::khIndices, &f, file, 4), nullptr);
  EXPECT_EQ(u->KeptHeaderBlock(TnxBaseTransaction::khFile, &f, file, 4), nullptr);
  EXPECT_EQ(holds(4), idle[4] + 1);
  // A nested level that ends counts a change of the copies: the kept header is then either not
  // handed out or the copy a fetch gives, never another.
  t->StartNested(false);
  f.Write(t.get(), 1, 'Q');
  t->Commit();
  {
    const PnxBlock k = t->KeptHeaderBlock(TnxBaseTransaction::khFile, &f, file, 4);
    EXPECT_TRUE(k == nullptr || k == f.Fetch(t.get(), 4, true));
  }
  // One that changes the header itself has a copy of its own, so the kept one is not handed out
  // there; once its copy is handed down, what is handed out is what a fetch gives, with its bytes.
  t->StartNested(false);
  f.Write(t.get(), 4, 'Q');
  EXPECT_EQ(t->KeptHeaderBlock(TnxBaseTransaction::khFile, &f, file, 4), nullptr);
  t->Commit();
  {
    const PnxBlock k = t->KeptHeaderBlock(TnxBaseTransaction::khFile, &f, file, 4);
    const PnxBlock fetched = f.Fetch(t.get(), 4, true);
    EXPECT_TRUE(k == nullptr || k == fetched);
    EXPECT_EQ(static_cast<char>(fetched[16]), 'Q');
  }
  // Rolled back, the nested level's copy goes: never handed out again.
  t->StartNested(false);
  f.Write(t.get(), 4, 'R');
  t->Rollback();
  EXPECT_EQ(t->KeptHeaderBlock(TnxBaseTransaction::khFile, &f, file, 4), nullptr);
  EXPECT_EQ(static_cast<char>(f.Fetch(t.get(), 4, true)[16]), 'Q');
  t->DropKeptHeaderBlocks();
  EXPECT_EQ(holds(4), idle[4]);
  t->Rollback();
  u->Rollback();

  // A snapshot keeps nothing: the hold stays the caller's.
  auto s = f.Db.Begin(false, true);
  {
    TnxBlockHold h;
    fetch(s.get(), 4, false, h);
    EXPECT_FALSE(s->KeepHeaderBlock(TnxBaseTransaction::khFile, &f, file, 4, h.Block, h.Method));
    EXPECT_TRUE(h.Method);
  }
  EXPECT_EQ(s->KeptHeaderBlock(TnxBaseTransaction::khFile, &f, file, 4), nullptr);
  s->Commit();

  // A nested start absorbed into the outermost level (which makes every later start one): nothing
  // handed out until it is counted down.
  auto v = f.Db.Begin();
  for (TnxBlockNumber n = 1; n <= 2; ++n) {
    f.Write(v.get(), n, 'V');
    idle[n] = holds(n);
  }
  {
    TnxBlockHold h;
    fetch(v.get(), 2, true, h);
    ASSERT_TRUE(kept.Keep(v.get(), file, 2, h.Block, h.Method, 9));
  }
  {
    TnxKeptBlockForChange leaf;
    TnxBlockHold h;
    fetch(v.get(), 1, true, h);
    leaf.Keep(v.get(), file, 1, h);
    EXPECT_EQ(leaf.Get(v.get(), file, 1), f.NewestCopyBytes(1));
    EXPECT_EQ(holds(1), idle[1] + 1);
    v->MarkNoMoreNested();
    v->StartNested(false);
    EXPECT_EQ(leaf.Get(v.get(), file, 1), nullptr);
    EXPECT_EQ(kept.Get(v.get(), file, 2, 9), nullptr);
    v->Commit();  // only counts down
    EXPECT_EQ(leaf.Get(v.get(), file, 1), f.NewestCopyBytes(1));
    EXPECT_EQ(kept.Get(v.get(), file, 2, 9), f.NewestCopyBytes(2));
  }
  EXPECT_EQ(holds(1), idle[1]);
  kept.Drop();
  EXPECT_EQ(holds(2), idle[2]);
  v->Rollback();
}
