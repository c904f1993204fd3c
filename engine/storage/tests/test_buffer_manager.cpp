#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <chrono>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "engine/mappers/nxQeldEncryptionEngine.h"
#include "engine/storage/nxseTemporaryStorageChunked.h"
#include "engine/storage/nxsrFileImplWin32.h"
#include "engine/storage/nxsrStoredReadAhead.h"
#include "engine/storage/tests/BufferManagerTestAccess.h"
#include "engine/storage/tests/StorageTestKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

// A table of aCount blocks besides the header, block n holding the byte n & 0xFF from offset 16.
void MakeBlocks(TTestDatabase& aDb, TTestTable& aTable, int aCount, const TTableOptions& aOptions = {}) {
  aTable.Create(aOptions);
  auto t = aDb.Begin(false);
  auto ha = aTable.Main->HeaderAccess(t.get(), true);
  for (int i = 1; i <= aCount; ++i) {
    TnxBlockHold h;
    h.Block = ha->GetNewBlock(t.get(), 0, h.Method);
    std::memset(h.Block + 16, i & 0xFF, 64);
  }
  ha.reset();
  t->Commit();
}

std::int32_t RefCount(TTestDatabase& aDb, TTestTable& aTable, TnxBlockNumber n) {
  TnxBufferManagerLock g(&aDb.BufMgr);
  TnxReadOnlyBlock* b = aDb.BufMgr.FindImage(aTable.File.get(), n);
  return b ? TnxBufferManagerTestAccess::HoldCount(*b) : -1;
}

class TSlowFile : public TnxOverlappedWin32File {
public:
  static std::atomic<int>& Reads() {
    static std::atomic<int> n{0};
    return n;
  }
  static std::unique_ptr<TnxBaseFile> Make() { return std::make_unique<TSlowFile>(); }
  void ReadFileExactAt(std::int64_t aOffset, std::uint32_t aToRead, void* aBuffer) override {
    if (aOffset > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      Reads()++;
    }
    TnxOverlappedWin32File::ReadFileExactAt(aOffset, aToRead, aBuffer);
  }
};

class TFakeMachine : public TnxBufferManager {
public:
  TFakeMachine(std::uint64_t aPhysMB) : TnxBufferManager("/tmp"), FPhys(aPhysMB) {}
  void GetMemoryStatus(TnxMemoryStatus& s) override {
    s.ullTotalPhys = FPhys * 1048576;
    s.ullAvailPhys = s.ullTotalPhys / 2;
    s.ullTotalVirtual = std::uint64_t(1) << 47;
    s.ullAvailVirtual = s.ullTotalVirtual / 2;
  }
  std::uint64_t FPhys;
};

}  // namespace

TEST(BufferManager, ReleaseMethodsGiveBackExactlyOneHold) {
  TTempFolder dir;
  TTestDatabase db(dir.Path);
  TTestTable t(db, "r.nx1");
  MakeBlocks(db, t, 2);
  TnxReleaseMethod r1, r2;
  PnxBlock a = t.Main->GetBlock(nullptr, 1, 0, false, r1);
  PnxBlock b = t.Main->GetBlock(nullptr, 1, 0, false, r2);
  EXPECT_EQ(a, b);
  EXPECT_EQ(RefCount(db, t, 1), 2);
  PnxBlock none = nullptr;
  r1(none);  // whatever the pointer holds, one hold goes
  EXPECT_EQ(RefCount(db, t, 1), 1);
  r1(a);     // a method once called does nothing more
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(RefCount(db, t, 1), 1);
  r2(b);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(RefCount(db, t, 1), 0);
  TnxReleaseList list;
  for (int i = 0; i < 3; ++i) {
    TnxReleaseMethod r;
    PnxBlock p = t.Main->GetBlock(nullptr, 2, 0, false, r);
    list.Add(p, r);
  }
  EXPECT_EQ(RefCount(db, t, 2), 3);
  list.Release();
  EXPECT_EQ(RefCount(db, t, 2), 0);
}

TEST(BufferManager, ValidBlockFollowsTheAskingTransaction) {
  TTempFolder dir;
  TTestDatabase db(dir.Path);
  TTestTable t(db, "v.nx1");
  MakeBlocks(db, t, 3);
  auto tr = db.Begin(false);
  {
    auto ha = t.Main->HeaderAccess(tr.get(), true);
    TnxBlockHold h;
    h.Block = ha->GetNewBlock(tr.get(), 0, h.Method);
    EXPECT_TRUE(t.Main->ValidBlock(4, ha.get()));
  }
  TnxBaseTransaction* none = nullptr;
  EXPECT_FALSE(t.Main->ValidBlock(0, tr.get()));
  EXPECT_TRUE(t.Main->ValidBlock(3, none));
  EXPECT_FALSE(t.Main->ValidBlock(4, none));
  EXPECT_TRUE(t.Main->ValidBlock(4, tr.get()));
  EXPECT_FALSE(t.Main->ValidBlock(5, tr.get()));
  tr->Commit();
  EXPECT_TRUE(t.Main->ValidBlock(4, none));
}

TEST(BufferManager, TwoThreadsAskingForOneBlockShareOneRead) {
  TTempFolder dir;
  TnxBaseFile::TnxFileFactory old = TnxBaseFile::TableFileClass();
  TnxBaseFile::SetTableFileClass(&TSlowFile::Make);
  {
    TTestDatabase db(dir.Path);
    TTestTable t(db, "slow.nx1");
    MakeBlocks(db, t, 3);
    t.Close();
    ASSERT_EQ(t.Open(), 0u);
    TSlowFile::Reads() = 0;
    PnxBlock got[2] = {};
    std::thread th[2];
    for (int i = 0; i < 2; ++i)
      th[i] = std::thread([&, i] {
        TnxReleaseMethod r;
        got[i] = t.Main->GetBlock(nullptr, 2, 0, false, r);
        EXPECT_EQ(got[i][16], 2);
        PnxBlock p = got[i];
        r(p);
      });
    for (auto& x : th) x.join();
    EXPECT_EQ(got[0], got[1]);
    EXPECT_EQ(TSlowFile::Reads().load(), 1);
  }
  TnxBaseFile::SetTableFileClass(old);
}

TEST(BufferManager, RemovingAFileFreesItsIndexAndItIsBuiltAgain) {
  TTempFolder dir;
  TTestDatabase db(dir.Path);
  TTestTable t(db, "i.nx1");
  MakeBlocks(db, t, 300);
  EXPECT_NE(TnxBufferManagerTestAccess::BlockIndex(*t.File), nullptr);
  db.BufMgr.RemoveFile(t.File.get());
  EXPECT_EQ(TnxBufferManagerTestAccess::BlockIndex(*t.File), nullptr);
  EXPECT_EQ(t.File->BlockZero(), nullptr);
  EXPECT_EQ(db.BufMgr.InUseCount(), 0u);
  TnxBlockHold h;
  h.Block = t.Main->GetBlock(nullptr, 260, 0, false, h.Method);
  EXPECT_EQ(h.Block[16], 260 & 0xFF);
  EXPECT_NE(TnxBufferManagerTestAccess::BlockIndex(*t.File), nullptr);
}

TEST(BufferManager, QuotasFromMaxRAM) {
  TFakeMachine big(65536);
  EXPECT_EQ(big.MaxRAM(), 10);
  // The probation: an eighth of a small cache up to 1 MiB, a thirty-second of a large one.
  struct TCase {
    std::int32_t MaxRAM;
    std::uint32_t Recent;
  };
  for (const TCase c : {TCase{1, 32}, TCase{4, 128}, TCase{10, 256}, TCase{32, 256}, TCase{50, 400}, TCase{1024, 8192}}) {
    big.SetMaxRAM(c.MaxRAM);
    EXPECT_EQ(big.MaxPages(cbsMapped, blkRecent), c.Recent) << c.MaxRAM;
    EXPECT_EQ(big.MaxPages(cbsMapped, blkFrequent), c.MaxRAM * 256u - c.Recent) << c.MaxRAM;
  }
  EXPECT_EQ(big.MaxPages(cbsAllocated, blkRecent), 0u);
  big.SetMaxRAM(4000);
  EXPECT_EQ(big.MaxRAM(), 1536);
  TFakeMachine small(1024);
  small.SetMaxRAM(4000);
  EXPECT_EQ(small.MaxRAM(), 819);
  EXPECT_EQ(small.MaxPages(cbsMapped, blkRecent) + small.MaxPages(cbsMapped, blkFrequent), 819u * 256);
  EXPECT_GT(big.AvailableRAM(), 0);
}

TEST(BufferManager, EvictionKeepsTheQuotaAndNeverTouchesAHeldBlock) {
  TTempFolder dir;
  TTestDatabase db(dir.Path);
  TTestTable t(db, "e.nx1");
  MakeBlocks(db, t, 700);
  db.BufMgr.SetMaxRAM(1);  // 256 pages
  TnxBlockHold held;
  held.Block = t.Main->GetBlock(nullptr, 1, 0, false, held.Method);
  for (TnxBlockNumber n = 2; n <= 700; ++n) {
    TnxBlockHold h;
    h.Block = t.Main->GetBlock(nullptr, n, 0, false, h.Method);
    ASSERT_EQ(h.Block[16], n & 0xFF);
  }
  EXPECT_LE(db.BufMgr.LivePages(cbsMapped), 256u);
  EXPECT_EQ(held.Block[16], 1);
  EXPECT_EQ(RefCount(db, t, 1), 1);
  std::uint64_t reads = db.BufMgr.BlocksRead();
  TnxBlockHold again;
  again.Block = t.Main->GetBlock(nullptr, 1, 0, false, again.Method);
  EXPECT_EQ(again.Block, held.Block);
  EXPECT_EQ(db.BufMgr.BlocksRead(), reads);  // never left memory
  TnxBlockHold early;
  early.Block = t.Main->GetBlock(nullptr, 2, 0, false, early.Method);
  EXPECT_EQ(db.BufMgr.BlocksRead(), reads + 1);  // it had to be read again
  TStringList caps, vals;
  db.BufMgr.GetStatsCaptions(caps);
  db.BufMgr.GetStatsValues(vals);
  EXPECT_NE(vals[caps.IndexOf("Block Cache Eviction ")], "0");
}

// Blocks read from the file while the cache is full wait in the probation: a scan through a
// file larger than the cache no longer pushes out everything before it, and blocks used again
// still get in. Each case runs with the probation and with one list of least recent use, whose
// failures show that the fixture reaches the cases.
TEST(BufferManager, ScansLargerThanTheCacheKeepWhatIsUsedAgain) {
  // 256 pages of cache (1 MiB): a scan of 307 blocks (1.2 times), a working set of 64.
  constexpr TnxBlockNumber nxScan = 307, nxSet = 64, nxFirstSet = 400, nxOther = 500;
  struct TFixture {
    TTempFolder Dir;
    TTestDatabase Db{Dir.Path};
    TTestTable T{Db, "scan.nx1"};
    explicit TFixture(bool aResistant, TnxBlockSize aSize = nxbs4k) {
      TTableOptions o;
      o.BlockSize = aSize;
      MakeBlocks(Db, T, 700, o);
      // Opened again: every block comes from the file, not from its writing.
      T.Close();
      EXPECT_EQ(T.Open(), 0);
      Db.BufMgr.SetMaxRAM(1);
      Db.BufMgr.SetScanResistant(aResistant);
    }
    // Blocks read from the file by fetching aFirst .. aLast, each aRows times in a row.
    std::uint64_t Read(TnxBlockNumber aFirst, TnxBlockNumber aLast, int aRows = 4) {
      const std::uint64_t before = Db.BufMgr.BlocksRead();
      for (TnxBlockNumber n = aFirst; n <= aLast; ++n)
        for (int r = 0; r < aRows; ++r) {
          TnxBlockHold h;
          h.Block = T.Main->GetBlock(nullptr, n, 0, false, h.Method);
          EXPECT_EQ(h.Block[16], n & 0xFF);
        }
      EXPECT_LE(Db.BufMgr.LivePages(cbsMapped), 256u);
      return Db.BufMgr.BlocksRead() - before;
    }
  };
  for (bool resistant : {true, false}) {
    SCOPED_TRACE(resistant ? "probation" : "one list");
    {
      // The same scan again and again: with one list every block is read again each pass.
      TFixture f(resistant);
      f.Read(1, nxScan);
      f.Read(1, nxScan);
      const std::uint64_t reads = f.Read(1, nxScan);
      if (resistant) EXPECT_LT(reads, nxScan - 256 + 256 / 8 + 16);
      else EXPECT_EQ(reads, nxScan);
    }
    {
      // A working set used before a scan stays.
      TFixture f(resistant);
      for (int round = 0; round < 3; ++round) f.Read(nxFirstSet, nxFirstSet + nxSet - 1, 1);
      f.Read(1, nxScan);
      const std::uint64_t reads = f.Read(nxFirstSet, nxFirstSet + nxSet - 1, 1);
      if (resistant) EXPECT_EQ(reads, 0u);
      else EXPECT_EQ(reads, nxSet);
    }
    {
      // A cache full of blocks not used any more, then the same scan again and again: the stale
      // blocks go before the probation, and the room they leave goes back to the main list
      // rather than to the probation, which kept growing into it and held the whole cache.
      TFixture f(resistant);
      f.Read(nxFirstSet, nxFirstSet + 255, 1);
      for (int pass = 0; pass < 6; ++pass) f.Read(1, nxScan);
      const std::uint64_t reads = f.Read(1, nxScan);
      if (resistant) EXPECT_LT(reads, nxScan - 256 + 256 / 8 + 16);
      else EXPECT_EQ(reads, nxScan);
    }
    {
      // The same with 8 KiB blocks (128 in the cache, a scan of 154): blocks not used for twice
      // the cache's blocks of arrivals are stale, not twice its pages.
      constexpr TnxBlockNumber nxScan8 = 154;
      TFixture f(resistant, nxbs8k);
      f.Read(nxFirstSet, nxFirstSet + 127, 1);
      for (int pass = 0; pass < 3; ++pass) f.Read(1, nxScan8);
      const std::uint64_t reads = f.Read(1, nxScan8);
      if (resistant) EXPECT_LT(reads, nxScan8 - 128 + 128 / 8 + 8);
      else EXPECT_EQ(reads, nxScan8);
    }
    {
      // Blocks used in turn at longer intervals than the probation keeps a block (half the
      // cache, after a cache full of blocks not used any more) get in after a few rounds.
      TFixture f(resistant);
      f.Read(1, 256, 1);
      std::uint64_t reads = 0;
      for (int round = 0; round < 8; ++round) reads = f.Read(nxOther, nxOther + 127, 1);
      EXPECT_EQ(reads, 0u);
    }
  }
}

// A large cache gives the probation a thirty-second of itself, not an eighth: a table a little
// larger than the cache, read again and again, keeps all the rest, and every page the probation
// does not take is a block less to read and decipher a pass. Its blocks are large here (64 KiB,
// 640 in 40 MiB, a probation of 20): a use of one still counts after a quarter of the large
// blocks it holds have come in, where an age of 64 arrivals would never be reached.
TEST(BufferManager, ALargeCacheKeepsAllButAThirtySecondAcrossScans) {
  constexpr TnxBlockNumber nxScan = 768, nxSet = 8, nxFirstSet = 770, nxOther = 780;
  constexpr std::uint32_t nxCachePages = 40 * 256, nxCacheBlocks = 640;
  TTempFolder dir;
  TTestDatabase db(dir.Path);
  TTestTable t(db, "large.nx1");
  TTableOptions o;
  o.BlockSize = nxbs64k;
  MakeBlocks(db, t, 840, o);
  t.Close();
  ASSERT_EQ(t.Open(), 0);
  db.BufMgr.SetMaxRAM(40);
  auto read = [&](TnxBlockNumber aFirst, TnxBlockNumber aLast, int aRows) {
    const std::uint64_t before = db.BufMgr.BlocksRead();
    for (TnxBlockNumber n = aFirst; n <= aLast; ++n)
      for (int r = 0; r < aRows; ++r) {
        TnxBlockHold h;
        h.Block = t.Main->GetBlock(nullptr, n, 0, false, h.Method);
        EXPECT_EQ(h.Block[16], n & 0xFF);
      }
    EXPECT_LE(db.BufMgr.LivePages(cbsMapped), nxCachePages);
    return db.BufMgr.BlocksRead() - before;
  };
  for (int pass = 0; pass < 3; ++pass) read(1, nxScan, 4);
  // An eighth of the cache in the probation read 128 + 80 blocks a pass.
  EXPECT_LT(read(1, nxScan, 4), nxScan - nxCacheBlocks + nxCacheBlocks / 32 + 16);
  // A set read twice, other blocks between the two reads, is used again: it stays while twice
  // the probation's blocks come in once each, and the blocks read once between are gone.
  read(nxFirstSet, nxFirstSet + nxSet - 1, 1);
  read(nxOther, nxOther + nxSet - 1, 1);
  EXPECT_EQ(read(nxFirstSet, nxFirstSet + nxSet - 1, 1), 0u);
  read(nxOther + nxSet, nxOther + nxSet + 39, 1);
  EXPECT_EQ(read(nxFirstSet, nxFirstSet + nxSet - 1, 1), 0u);
  EXPECT_EQ(read(nxOther, nxOther + nxSet - 1, 1), nxSet);
}

TEST(BufferManager, BigTransactionsSpillToTemporaryStorage) {
  TTempFolder dir;
  TTestDatabase db(dir.Path);
  // The engine sets its memory before any file opens: files take the storage on first use.
  db.BufMgr.SetMaxRAM(1);
  db.BufMgr.SetTempStoreSize(64);
  TTestTable t(db, "big.nx1");
  MakeBlocks(db, t, 600);
  auto* store = dynamic_cast<TnxChunkedTempStorage*>(db.BufMgr.TempStore());
  ASSERT_NE(store, nullptr);
  auto tr = db.Begin(true);
  for (TnxBlockNumber n = 1; n <= 600; ++n) {
    TnxBlockHold h;
    h.Block = t.Main->GetBlock(tr.get(), n, 0, true, h.Method);
    std::memset(h.Block + 16, 0xA0 ^ (n & 0xFF), 64);
  }
  EXPECT_GT(store->TotalWritten(), 0);
  EXPECT_LE(db.BufMgr.LivePages(cbsMapped), 300u);
  for (TnxBlockNumber n = 1; n <= 600; n += 97) {
    TnxBlockHold h;
    h.Block = t.Main->GetBlock(tr.get(), n, 0, false, h.Method);
    ASSERT_EQ(h.Block[16], 0xA0 ^ (n & 0xFF));
  }
  tr->Commit();
  EXPECT_EQ(store->InUse(), 0);
  t.Close();
  std::ifstream in(dir.File("big.nx1"), std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (TnxBlockNumber n = 1; n <= 600; ++n)
    ASSERT_EQ(static_cast<std::uint8_t>(raw[n * 4096 + 16]), 0xA0 ^ (n & 0xFF)) << n;
}

TEST(BufferManager, TemporaryFilesStayInMemoryWithoutTemporaryStorage) {
  TTempFolder dir;
  TTestDatabase db(dir.Path);
  TTestTable t(db, "mem");
  TTableOptions o;
  o.Attributes = nxfaTemporary;
  MakeBlocks(db, t, 400, o);
  db.BufMgr.SetMaxRAM(1);
  db.BufMgr.bmRemoveExcessBlocks(true, true);
  EXPECT_GT(db.BufMgr.LivePages(cbsMapped), 256u);
  TnxBlockHold h;
  h.Block = t.Main->GetBlock(nullptr, 399, 0, false, h.Method);
  EXPECT_EQ(h.Block[16], 399 & 0xFF);
  // With temporary storage they may leave.
  h.Release();
  db.BufMgr.SetTempStoreSize(16);
  t.File->SetTempStore(db.BufMgr.TempStore());
  {
    TnxBufferManagerLock g(&db.BufMgr);
    for (TnxReadOnlyBlock* b = TnxBufferManagerTestAccess::FirstImage(*t.File); b; b = TnxBufferManagerTestAccess::NextImageOfFile(*b))
      if (b->CacheBlock()) TnxBufferManagerTestAccess::SetTempStore(*b->CacheBlock(), db.BufMgr.TempStore());
  }
  db.BufMgr.bmRemoveExcessBlocks(true, true);
  EXPECT_LE(db.BufMgr.LivePages(cbsMapped), 256u);
  h.Block = t.Main->GetBlock(nullptr, 5, 0, false, h.Method);
  EXPECT_EQ(h.Block[16], 5);
}


// With memory short the cache gives back every block nobody holds at each fetch, and changes
// still commit whole; once memory is back the cache fills up to its quota again.
TEST(BufferManager, ShortMemoryEmptiesTheCacheAndNothingIsLost) {
  TTempFolder dir;
  TTestDatabase db(dir.Path);
  TMemoryFolder mem;
  mem.Room(2048);
  db.BufMgr.SetMemorySources(mem.Sources);
  db.BufMgr.SetMaxRAM(100);  // a quota far above the table
  TTestTable t(db, "p.nx1");
  MakeBlocks(db, t, 300);
  auto readAll = [&] {
    for (TnxBlockNumber n = 1; n <= 300; ++n) {
      TnxBlockHold h;
      h.Block = t.Main->GetBlock(nullptr, n, 0, false, h.Method);
      ASSERT_EQ(h.Block[16], n & 0xFF);
    }
  };
  readAll();
  EXPECT_GE(db.BufMgr.LivePages(cbsMapped), 300u);
  EXPECT_FALSE(db.BufMgr.MemoryIsShort());
  // 16 MiB left under the limit: less than the engine keeps in reserve.
  mem.Room(16);
  db.BufMgr.InvalidateMemoryState();
  EXPECT_TRUE(db.BufMgr.MemoryIsShort());
  EXPECT_FALSE(db.BufMgr.AddressSpaceIsShort());
  TnxBlockHold held;
  held.Block = t.Main->GetBlock(nullptr, 7, 0, false, held.Method);
  readAll();
  EXPECT_LE(db.BufMgr.LivePages(cbsMapped), 4u);
  EXPECT_EQ(held.Block[16], 7);
  EXPECT_EQ(RefCount(db, t, 7), 1);
  // A commit under pressure: every block it changes may leave memory before the commit.
  auto tr = db.Begin(true);
  for (TnxBlockNumber n = 1; n <= 300; n += 3) {
    TnxBlockHold h;
    h.Block = t.Main->GetBlock(tr.get(), n, 0, true, h.Method);
    h.Block[17] = static_cast<std::uint8_t>(n * 3);
  }
  t.WriteText(tr.get(), "Note", std::string(30000, 'n'));
  tr->Commit();
  held.Release();
  t.Close();
  ASSERT_EQ(t.Open(), 0u);
  readAll();
  for (TnxBlockNumber n = 1; n <= 300; n += 3) {
    TnxBlockHold h;
    h.Block = t.Main->GetBlock(nullptr, n, 0, false, h.Method);
    ASSERT_EQ(h.Block[17], static_cast<std::uint8_t>(n * 3)) << n;
  }
  EXPECT_EQ(t.ReadText(nullptr, "Note"), std::string(30000, 'n'));
  // Memory is back.
  mem.Room(2048);
  db.BufMgr.InvalidateMemoryState();
  readAll();
  EXPECT_FALSE(db.BufMgr.MemoryIsShort());
  EXPECT_GE(db.BufMgr.LivePages(cbsMapped), 300u);
}

// The figures are read again a tenth of a second after a reading that left memory within reach
// of short (the cache's quota and the reserve), and a second after one that left ample room.
TEST(BufferManager, TheFiguresAreReadAgainSoonerWhileMemoryIsWithinReachOfShort) {
  TTempFolder dir;
  TTestDatabase db(dir.Path);
  TMemoryFolder mem;
  // The inline question looks at the clock once in 64 of a thread's.
  auto shortNow = [&] {
    bool s = false;
    for (int i = 0; i < 64 && !s; ++i) s = db.BufMgr.MemoryIsShort();
    return s;
  };
  using TClock = std::chrono::steady_clock;
  for (std::uint64_t room : {1024u, 4000u}) {
    mem.Room(room);
    db.BufMgr.SetMemorySources(mem.Sources);
    ASSERT_FALSE(shortNow()) << room;
    const TClock::time_point read = TClock::now();
    mem.Room(16);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const bool seen = shortNow();
    if (room == 1024u) {
      EXPECT_TRUE(seen) << "within reach of short: read again after a tenth of a second";
    } else if (TClock::now() - read < std::chrono::milliseconds(900)) {
      EXPECT_FALSE(seen) << "ample room: the last figures stand for a second";
    }
    db.BufMgr.InvalidateMemoryState();
    EXPECT_TRUE(shortNow()) << room;
  }
}

// A transaction's own copies handed out again add nothing to the cache and skip its counts, but
// short memory still empties the cache when all a transaction fetches is its own copies.
TEST(BufferManager, FetchesOfATransactionsOwnCopiesStillGiveWayToShortMemory) {
  TTempFolder dir;
  TTestDatabase db(dir.Path);
  TMemoryFolder mem;
  mem.Room(2048);
  db.BufMgr.SetMemorySources(mem.Sources);
  db.BufMgr.SetMaxRAM(100);
  TTestTable t(db, "o.nx1");
  MakeBlocks(db, t, 300);
  auto tr = db.Begin(false);
  for (TnxBlockNumber n = 1; n <= 20; ++n) {
    TnxBlockHold h;
    h.Block = t.Main->GetBlock(tr.get(), n, 0, true, h.Method);
    h.Block[17] = static_cast<std::uint8_t>(n + 100);
  }
  for (TnxBlockNumber n = 21; n <= 300; ++n) {
    TnxBlockHold h;
    h.Block = t.Main->GetBlock(nullptr, n, 0, false, h.Method);
    ASSERT_EQ(h.Block[16], n & 0xFF);
  }
  ASSERT_GE(db.BufMgr.LivePages(cbsMapped), 300u);
  mem.Room(16);
  db.BufMgr.InvalidateMemoryState();
  // Only the transaction's own copies, read: each is the copy it changed.
  for (int round = 0; round < 2; ++round)
    for (TnxBlockNumber n = 1; n <= 20; ++n) {
      TnxBlockHold h;
      h.Block = t.Main->GetBlock(tr.get(), n, 0, false, h.Method);
      ASSERT_EQ(h.Block[17], static_cast<std::uint8_t>(n + 100)) << n;
    }
  EXPECT_LE(db.BufMgr.LivePages(cbsMapped), 24u);
  tr->Commit();
  mem.Room(2048);
  db.BufMgr.InvalidateMemoryState();
  for (TnxBlockNumber n = 1; n <= 300; ++n) {
    TnxBlockHold h;
    h.Block = t.Main->GetBlock(nullptr, n, 0, false, h.Method);
    ASSERT_EQ(h.Block[16], n & 0xFF) << n;
    if (n <= 20) {
      ASSERT_EQ(h.Block[17], static_cast<std::uint8_t>(n + 100)) << n;
    }
  }
}

// An address-space limit close to what is mapped: the cache says so in its statistics.
TEST(BufferManager, AnAddressSpaceLimitNearlyReachedIsShown) {
  TTempFolder dir;
  TTestDatabase db(dir.Path);
  TMemoryFolder mem;
  mem.Room(2048);
  const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  mem.AddressLimit = 1024ull << 20;
  mem.Put("statm", std::to_string(((1024ull - 100) << 20) / page) + " 1 1\n");
  db.BufMgr.SetMemorySources(mem.Sources);
  EXPECT_TRUE(db.BufMgr.AddressSpaceIsShort());
  EXPECT_FALSE(db.BufMgr.MemoryIsShort());
  TTestTable t(db, "a.nx1");
  MakeBlocks(db, t, 50);
  db.BufMgr.bmRemoveExcessBlocks(true, false);
  TStringList caps, vals;
  db.BufMgr.GetStatsCaptions(caps);
  db.BufMgr.GetStatsValues(vals);
  EXPECT_NE(vals[caps.IndexOf("Block Cache Used")].find("<address space limit reached>"), std::string::npos)
      << vals[caps.IndexOf("Block Cache Used")];
  EXPECT_LE(db.BufMgr.LivePages(cbsMapped), 4u);
  // The limit raised: nothing to report any more.
  mem.AddressLimit = 0;
  db.BufMgr.InvalidateMemoryState();
  EXPECT_FALSE(db.BufMgr.AddressSpaceIsShort());
}

TEST(BufferManager, RunningOutOfMemoryIsTheEnginesErrorAndNothingBreaks) {
  TTempFolder dir;
  TTestDatabase db(dir.Path);
  TTestTable t(db, "oom.nx1");
  MakeBlocks(db, t, 50);
  t.Close();
  ASSERT_EQ(t.Open(), 0u);
  nxSetBlockMemoryLimit(nxBlockMemoryInUse() + 5 * 4096);
  int refused = 0;
  for (TnxBlockNumber n = 1; n <= 20; ++n) {
    try {
      TnxBlockHold h;
      h.Block = t.Main->GetBlock(nullptr, n, 0, false, h.Method);
    } catch (const EnxBaseException& e) {
      EXPECT_EQ(e.ErrorCode(), DBIERR_NOMEMORY);
      ++refused;
    }
  }
  auto tr = db.Begin();
  EXPECT_THROW(t.WriteText(tr.get(), "Huge", std::string(200000, 'h')), EnxBaseException);
  tr->Rollback();
  nxSetBlockMemoryLimit(0);
  EXPECT_GT(refused, 0);
  for (TnxBlockNumber n = 1; n <= 50; ++n) {
    TnxBlockHold h;
    h.Block = t.Main->GetBlock(nullptr, n, 0, false, h.Method);
    ASSERT_EQ(h.Block[16], n & 0xFF);
  }
  auto tr2 = db.Begin();
  t.WriteText(tr2.get(), "Huge", std::string(200000, 'h'));
  tr2->Commit();
  t.Close();
  TStructureReport rep = CheckTableStructure(dir.File("oom.nx1"));
  EXPECT_EQ(rep.Streams["Huge"], std::string(200000, 'h'));
}

// A scan of an enciphered table larger than the cache: every block comes once a pass and right
// through the cipher, the cache keeps its part of the table across passes, a block fetched out
// of order in between is its own, and a block that does not authenticate is refused when it is
// asked for, the blocks after it unharmed.
TEST(BufferManager, ScansOfEncipheredTablesReadEveryBlockOnceAndRight) {
  constexpr TnxBlockNumber nxBlocks = 700, nxCorrupt = 433;
  TTempFolder dir;
  TTestDatabase db(dir.Path);
  TTestTable t(db, "scan.nx1");
  TTableOptions o;
  o.EncryptionEngine = "Qeld";
  MakeBlocks(db, t, nxBlocks, o);
  t.Close();
  ASSERT_EQ(t.Open(o), 0);
  db.BufMgr.SetMaxRAM(1);  // 256 pages, the table 700 blocks of one page
  auto fetch = [&](TnxBlockNumber n) {
    TnxBlockHold h;
    h.Block = t.Main->GetBlock(nullptr, n, 0, false, h.Method);
    return std::pair<std::uint8_t, std::uint8_t>(h.Block[16], h.Block[79]);
  };
  auto scan = [&](TnxBlockNumber aFirst, TnxBlockNumber aLast) {
    const std::uint64_t before = db.BufMgr.BlocksRead();
    for (TnxBlockNumber n = aFirst; n <= aLast; ++n)
      for (int r = 0; r < 4; ++r) {
        const auto [a, b] = fetch(n);
        EXPECT_EQ(a, n & 0xFF) << n;
        EXPECT_EQ(b, n & 0xFF) << n;
      }
    EXPECT_LE(db.BufMgr.LivePages(cbsMapped), 256u);
    return db.BufMgr.BlocksRead() - before;
  };
  for (int pass = 0; pass < 3; ++pass) {
    SCOPED_TRACE(pass);
    const std::uint64_t reads = scan(1, nxBlocks);
    // The first pass reads every block once; later ones find the part of the table the cache
    // keeps.
    if (pass == 0) EXPECT_EQ(reads, nxBlocks);
    else EXPECT_LT(reads, nxBlocks - 256 + 256 / 8 + 16);
    EXPECT_GT(reads, nxBlocks - 256);
  }
  // Out of order between the runs of a scan: a block from far away, then the scan goes on.
  {
    const std::uint64_t before = db.BufMgr.BlocksRead();
    for (TnxBlockNumber n = 1; n <= 300; ++n) {
      const auto [a, b] = fetch(n);
      ASSERT_EQ(a, n & 0xFF) << n;
      const TnxBlockNumber far = 700 - n;
      ASSERT_EQ(fetch(far).first, far & 0xFF) << far;
    }
    EXPECT_LE(db.BufMgr.BlocksRead() - before, 600u);
  }
  // One coded byte of a block changed on disk.
  t.Close();
  {
    std::FILE* f = std::fopen(db.Path("scan.nx1").c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fseek(f, long(nxCorrupt) * 4096 + 100, SEEK_SET), 0);
    const int c = std::fgetc(f);
    ASSERT_EQ(std::fseek(f, long(nxCorrupt) * 4096 + 100, SEEK_SET), 0);
    std::fputc(c ^ 0x5A, f);
    std::fclose(f);
  }
  ASSERT_EQ(t.Open(o), 0);
  db.BufMgr.SetMaxRAM(1);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    for (TnxBlockNumber n = 1; n <= nxBlocks; ++n) {
      if (n == nxCorrupt) {
        try {
          fetch(n);
          ADD_FAILURE() << "the changed block was taken";
        } catch (const EnxBaseException& e) {
          EXPECT_EQ(e.ErrorCode(), DBIERR_FILECORRUPT);
        }
        continue;
      }
      const auto [a, b] = fetch(n);
      ASSERT_EQ(a, n & 0xFF) << n;
      ASSERT_EQ(b, n & 0xFF) << n;
    }
  }
}

TEST(BufferManager, AnotherSessionOfAnOpenFileMustKnowThePassword) {
  TTempFolder dir;
  TTestDatabase db(dir.Path);
  TTestTable t(db, "pw.nx1");
  TTableOptions o;
  o.EncryptionEngine = "Qeld";
  o.Passwords = {"tajne"};
  t.Create(o);
  TnxReleaseMethod r;
  PnxBlock b = nullptr;
  bool ro = false;
  EXPECT_EQ(db.BufMgr.AddFile(t.File.get(), nullptr, {"jine"}, false, r, b, ro), DBIERR_INVALIDPASSWORD);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(db.BufMgr.AddFile(t.File.get(), nullptr, {"tajne"}, false, r, b, ro), 0u);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(nxHasSignature(b, "NX!2"));
  r(b);
  // Changing the password: the old one no longer opens the file, the new one does.
  auto tr = db.Begin();
  EXPECT_THROW(TnxBlockAccess(t.File.get(), t.Main.get(), "pw", 3).ChangePassword(tr.get(), "x"), EnxBaseFileException);
  t.Main->ChangePassword(tr.get(), "nove");
  tr->Commit();
  t.Close();
  o.Passwords = {"tajne"};
  EXPECT_EQ(t.Open(o), DBIERR_INVALIDPASSWORD);
  o.Passwords = {"nove"};
  EXPECT_EQ(t.Open(o), 0u);
}

// A block nobody holds gives its memory to the transaction that changes it rather than being
// copied: the committed bytes are then read from the file again by whoever asks for them (other
// readers, a snapshot older than the commit, the image after a rollback), also through the
// cipher. A block someone holds is copied, and the holder keeps the committed bytes.
// A transaction that puts a block back as it found it (a BLOB written again with its bytes, a
// column set to the value it holds) changed nothing but the block's LSN: its commit writes no
// more blocks than one that leaves it alone, the cache keeps serving the committed bytes without
// a read, and the file holds them after a reopen. Whether the image lent its memory to the copy
// or a reader held it, coded or plain, and on every way a commit takes.
TEST(BufferManager, ABlockPutBackAsItWasIsNotWritten) {
  enum TRoute { rPlain, rGroup, rJournal, rJournalAhead };
  for (bool coded : {false, true})
    for (bool held : {false, true})
      for (TRoute route : {rPlain, rGroup, rJournal, rJournalAhead}) {
        SCOPED_TRACE(std::string(coded ? "encrypted" : "plain") + (held ? ", held" : ", lent") + ", route " +
                     std::to_string(int(route)));
        TTempFolder dir;
        TTestDatabase db(dir.Path);
        db.GroupCommits = route == rGroup;
        TTestTable t(db, "back.nx1");
        TTableOptions o;
        if (coded) {
          o.EncryptionEngine = "Qeld";
          o.Passwords = {"tajne"};
        }
        MakeBlocks(db, t, 3, o);
        auto byte16 = [&](TnxBlockNumber n) {
          TnxBlockHold h;
          h.Block = t.Main->GetBlock(nullptr, n, 0, false, h.Method);
          return h.Block[16];
        };
        auto lsn = [&](TnxBlockNumber n) {
          TnxBlockHold h;
          h.Block = t.Main->GetBlock(nullptr, n, 0, false, h.Method);
          return nxGetInt64(h.Block + nxbhLSN);
        };
        // Changes block 2 to aValue, and block 1 to aFirst and back when aPutBack; the blocks
        // the commit wrote.
        auto commit = [&](std::uint8_t aValue, bool aPutBack) {
          for (TnxBlockNumber n = 1; n <= 3; ++n) byte16(n);  // every image has its bytes
          auto tr = db.Begin(route != rPlain);
          TnxBlockHold reader;
          if (held) reader.Block = t.Main->GetBlock(nullptr, 1, 0, false, reader.Method);
          {
            TnxBlockHold w1, w2;
            if (aPutBack) {
              w1.Block = t.Main->GetBlock(tr.get(), 1, 0, true, w1.Method);
              w1.Block[16] = 0x5A;
              w1.Block[4000] ^= 0xFF;
              w1.Block[4000] ^= 0xFF;
            }
            w2.Block = t.Main->GetBlock(tr.get(), 2, 0, true, w2.Method);
            w2.Block[16] = aValue;
            if (aPutBack) w1.Block[16] = 1;
          }
          reader.Release();
          const std::uint64_t written = db.BufMgr.BlocksWritten();
          if (route == rJournalAhead) db.BufMgr.JournalTransaction(tr.get());
          tr->Commit();
          return db.BufMgr.BlocksWritten() - written;
        };
        const std::uint64_t alone = commit(0xE1, false);
        EXPECT_GE(alone, 1u);
        const TnxLSN before = lsn(1);
        EXPECT_EQ(commit(0xE2, true), alone);
        const std::uint64_t reads = db.BufMgr.BlocksRead();
        EXPECT_EQ(byte16(1), 1);
        EXPECT_EQ(lsn(1), before);
        EXPECT_EQ(byte16(2), 0xE2);
        EXPECT_EQ(db.BufMgr.BlocksRead(), reads);  // the cache kept the committed bytes
        // A block changed for real is still written.
        {
          auto tr = db.Begin(route != rPlain);
          TnxBlockHold w;
          w.Block = t.Main->GetBlock(tr.get(), 1, 0, true, w.Method);
          w.Block[16] = 0xE3;
          w.Release();
          const std::uint64_t written = db.BufMgr.BlocksWritten();
          if (route == rJournalAhead) db.BufMgr.JournalTransaction(tr.get());
          tr->Commit();
          EXPECT_EQ(db.BufMgr.BlocksWritten() - written, alone);
        }
        t.Close();
        ASSERT_EQ(t.Open(o), 0u);
        EXPECT_EQ(byte16(1), 0xE3);
        EXPECT_EQ(byte16(2), 0xE2);
        EXPECT_EQ(byte16(3), 3);
      }
}

// The committed bytes kept beside a first copy serve only to find a block put back as it was,
// which block 0 (the file's header, stamped with the commit's LSN) never is: a change of block 0
// keeps none, a change of a data block keeps its block's, and the commit frees them.
TEST(BufferManager, OnlyDataBlocksKeepTheirCommittedBytesBesideACopy) {
  for (bool coded : {false, true}) {
    SCOPED_TRACE(coded ? "encrypted" : "plain");
    TTempFolder dir;
    TTestDatabase db(dir.Path);
    TTestTable t(db, "kept.nx1");
    TTableOptions o;
    if (coded) {
      o.EncryptionEngine = "Qeld";
      o.Passwords = {"tajne"};
    }
    MakeBlocks(db, t, 2, o);
    for (TnxBlockNumber n = 0; n <= 2; ++n) {  // every image has its bytes, and nobody holds them
      TnxBlockHold h;
      h.Block = t.Main->GetBlock(nullptr, n, 0, false, h.Method);
    }
    auto kept = [&](TnxBlockNumber n) {
      TnxBufferManagerLock g(&db.BufMgr);
      TnxReadOnlyBlock* b = db.BufMgr.FindImage(t.File.get(), n);
      TnxModifiedBlock* copy = b ? TnxBufferManagerTestAccess::NewestCopy(*b) : nullptr;
      return copy && copy->KeptCommitted() != nullptr;
    };
    auto tr = db.Begin(true);
    for (TnxBlockNumber n : {0u, 1u}) {
      TnxBlockHold w;
      w.Block = t.Main->GetBlock(tr.get(), n, 0, true, w.Method);
      w.Block[100] ^= 0x11;  // and back: the header stays as it was
      w.Block[100] ^= 0x11;
    }
    EXPECT_FALSE(kept(0));
    EXPECT_TRUE(kept(1));
    tr->Commit();
    EXPECT_FALSE(kept(1));
  }
}

// A commit of two files, one of which it left as it found it: the unchanged file leaves the
// commit, so its block 0 keeps the LSN it had and its file on disk is not written at all, while
// the other file takes the commit's blocks and LSN as a commit of it alone would. A commit that
// changed neither file still stamps both with its LSN (the folder's next number is found from
// the table files), and so does a commit that changed both. On every way a commit takes.
TEST(BufferManager, AFileACommitLeftAsItWasIsNotWritten) {
  enum TRoute { rPlain, rGroup, rJournal, rJournalAhead };
  for (TRoute route : {rPlain, rGroup, rJournal, rJournalAhead}) {
    SCOPED_TRACE("route " + std::to_string(int(route)));
    TTempFolder dir;
    TTestDatabase db(dir.Path);
    db.GroupCommits = route == rGroup;
    TTestTable a(db, "a.nx1"), b(db, "b.nx1");
    MakeBlocks(db, a, 2);
    MakeBlocks(db, b, 2);
    auto lsn0 = [&](TTestTable& t) {
      TnxBlockHold h;
      h.Block = t.Main->GetBlock(nullptr, 0, 0, false, h.Method);
      return nxGetInt64(h.Block + nxbhLSN);
    };
    auto bytesOf = [&](TTestTable& t) {
      std::ifstream in(db.Path(t.Name), std::ios::binary);
      return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // Block 1 of each table set to its value, or changed and put back where the value is 0; the
    // blocks the commit wrote.
    auto commit = [&](std::uint8_t aInA, std::uint8_t aInB) {
      auto tr = db.Begin(route != rPlain);
      for (auto [t, v] : {std::pair<TTestTable*, std::uint8_t>{&a, aInA}, {&b, aInB}}) {
        TnxBlockHold w;
        w.Block = t->Main->GetBlock(tr.get(), 1, 0, true, w.Method);
        const std::uint8_t was = w.Block[16];
        w.Block[16] = v ? v : 0x77;
        if (!v) w.Block[16] = was;
      }
      const std::uint64_t written = db.BufMgr.BlocksWritten();
      if (route == rJournalAhead) db.BufMgr.JournalTransaction(tr.get());
      tr->Commit();
      return db.BufMgr.BlocksWritten() - written;
    };
    // The blocks a commit of one changed file writes: its block and its block 0.
    const TnxLSN aBefore = lsn0(a), bBefore = lsn0(b);
    const std::string bBytes = bytesOf(b);
    EXPECT_EQ(commit(0xA1, 0), 2u);
    EXPECT_GT(lsn0(a), aBefore);
    EXPECT_EQ(lsn0(b), bBefore);
    EXPECT_TRUE(bytesOf(b) == bBytes);  // not printed: the file's blocks
    // Neither changed: both still take the commit's LSN.
    const TnxLSN aMixed = lsn0(a);
    commit(0, 0);
    EXPECT_GT(lsn0(a), aMixed);
    EXPECT_GT(lsn0(b), bBefore);
    // Both changed: both written.
    const TnxLSN bNone = lsn0(b);
    EXPECT_EQ(commit(0xA2, 0xB2), 4u);
    EXPECT_GT(lsn0(b), bNone);
    a.Close();
    b.Close();
    ASSERT_EQ(a.Open(), 0u);
    ASSERT_EQ(b.Open(), 0u);
    TnxBlockHold ha, hb;
    ha.Block = a.Main->GetBlock(nullptr, 1, 0, false, ha.Method);
    hb.Block = b.Main->GetBlock(nullptr, 1, 0, false, hb.Method);
    EXPECT_EQ(ha.Block[16], 0xA2);
    EXPECT_EQ(hb.Block[16], 0xB2);
  }
}

// Nested levels change a block and then put it back: the outermost commit finds it as it was,
// while a snapshot older than the commit and the transaction's real change see what they must.
TEST(BufferManager, ABlockPutBackByNestedLevelsStaysAsItWasForEveryReader) {
  TTempFolder dir;
  TTestDatabase db(dir.Path);
  TTestTable t(db, "nest.nx1");
  TTableOptions o;
  o.EncryptionEngine = "Qeld";
  o.Passwords = {"tajne"};
  MakeBlocks(db, t, 2, o);
  auto byte16 = [&](TnxBaseTransaction* aTrans, TnxBlockNumber n) {
    TnxBlockHold h;
    h.Block = t.Main->GetBlock(aTrans, n, 0, false, h.Method);
    return h.Block[16];
  };
  auto put = [&](TnxBaseTransaction* aTrans, TnxBlockNumber n, std::uint8_t aValue) {
    TnxBlockHold h;
    h.Block = t.Main->GetBlock(aTrans, n, 0, true, h.Method);
    h.Block[16] = aValue;
  };
  auto snap = db.Begin(false, true);
  EXPECT_EQ(byte16(snap.get(), 1), 1);
  EXPECT_EQ(byte16(snap.get(), 2), 2);
  auto tr = db.Begin(true);
  tr->StartNested(false);
  put(tr.get(), 1, 0x77);
  tr->Commit();
  tr->StartNested(false);
  EXPECT_EQ(byte16(tr.get(), 1), 0x77);
  put(tr.get(), 1, 1);
  tr->Commit();
  put(tr.get(), 2, 0x78);
  const std::uint64_t written = db.BufMgr.BlocksWritten();
  tr->Commit();
  const std::uint64_t wrote = db.BufMgr.BlocksWritten() - written;
  EXPECT_EQ(byte16(nullptr, 1), 1);
  EXPECT_EQ(byte16(nullptr, 2), 0x78);
  EXPECT_EQ(byte16(snap.get(), 1), 1);
  EXPECT_EQ(byte16(snap.get(), 2), 2);
  snap->Commit();
  // The same change of block 2 alone writes as many blocks.
  {
    auto alone = db.Begin(true);
    put(alone.get(), 2, 0x79);
    const std::uint64_t before = db.BufMgr.BlocksWritten();
    alone->Commit();
    EXPECT_EQ(db.BufMgr.BlocksWritten() - before, wrote);
  }
  t.Close();
  ASSERT_EQ(t.Open(o), 0u);
  EXPECT_EQ(byte16(nullptr, 1), 1);
  EXPECT_EQ(byte16(nullptr, 2), 0x79);
}

TEST(BufferManager, AChangedBlockNobodyHoldsLendsItsMemoryAndTheCommittedBytesStay) {
  for (bool coded : {false, true}) {
    SCOPED_TRACE(coded ? "encrypted" : "plain");
    TTempFolder dir;
    TTestDatabase db(dir.Path);
    TTestTable t(db, "lend.nx1");
    TTableOptions o;
    if (coded) {
      o.EncryptionEngine = "Qeld";
      o.Passwords = {"tajne"};
    }
    MakeBlocks(db, t, 4, o);
    auto byte16 = [&](TnxBaseTransaction* aTrans, TnxBlockNumber n) {
      TnxBlockHold h;
      h.Block = t.Main->GetBlock(aTrans, n, 0, false, h.Method);
      return h.Block[16];
    };
    auto snap = db.Begin(false, true);
    EXPECT_EQ(byte16(snap.get(), 4), 4);  // the snapshot takes part in the file
    for (bool commit : {false, true}) {
      SCOPED_TRACE(commit ? "commit" : "rollback");
      PnxBlock cached = nullptr;
      {
        TnxBlockHold h;
        h.Block = cached = t.Main->GetBlock(nullptr, 1, 0, false, h.Method);
      }
      auto tr = db.Begin(false);
      TnxBlockHold held;  // a reader holding block 2 while the transaction changes it
      held.Block = t.Main->GetBlock(nullptr, 2, 0, false, held.Method);
      // Block 3 is lent too, and nobody reads it before the end of the transaction.
      TnxBlockHold w1, w2, w3;
      w1.Block = t.Main->GetBlock(tr.get(), 1, 0, true, w1.Method);
      w2.Block = t.Main->GetBlock(tr.get(), 2, 0, true, w2.Method);
      w3.Block = t.Main->GetBlock(tr.get(), 3, 0, true, w3.Method);
      w3.Block[16] = 0xE3;
      EXPECT_EQ(w1.Block, cached);     // lent, not copied
      EXPECT_NE(w2.Block, held.Block);  // held: copied
      w1.Block[16] = 0xE1;
      w2.Block[16] = 0xE2;
      EXPECT_EQ(held.Block[16], 2);
      held.Release();
      const std::uint64_t reads = db.BufMgr.BlocksRead();
      EXPECT_EQ(byte16(nullptr, 1), 1);
      EXPECT_EQ(db.BufMgr.BlocksRead(), reads + 1);  // from the file, the memory being lent
      EXPECT_EQ(byte16(nullptr, 2), 2);
      EXPECT_EQ(byte16(tr.get(), 1), 0xE1);
      w1.Release();
      w2.Release();
      w3.Release();
      if (commit)
        tr->Commit();
      else
        tr->Rollback();
      EXPECT_EQ(byte16(nullptr, 1), commit ? 0xE1 : 1);
      EXPECT_EQ(byte16(nullptr, 2), commit ? 0xE2 : 2);
      EXPECT_EQ(byte16(nullptr, 3), commit ? 0xE3 : 3);
      for (TnxBlockNumber n = 1; n <= 3; ++n) EXPECT_EQ(byte16(snap.get(), n), n);
    }
    snap->Commit();
    t.Close();
    ASSERT_EQ(t.Open(o), 0u);
    EXPECT_EQ(byte16(nullptr, 1), 0xE1);
    EXPECT_EQ(byte16(nullptr, 2), 0xE2);
    EXPECT_EQ(byte16(nullptr, 3), 0xE3);
  }
}

// A block read and then changed is handed out as the transaction's copy straight from the read's
// hold where that is its copy at the current level; a nested level, a read of committed bytes
// and a copy dropped by a rollback each get what the locked way gives.
TEST(BufferManager, AHeldOwnCopyIsChangedInPlaceOnlyAtItsOwnLevel) {
  TTempFolder dir;
  TTestDatabase db(dir.Path);
  TTestTable t(db, "held.nx1");
  MakeBlocks(db, t, 4);
  auto readThenChange = [&](TnxBaseTransaction* aTrans, TnxBlockNumber n, PnxBlock& aRead) {
    TnxBlockHold r;
    r.Block = aRead = t.Main->GetBlock(aTrans, n, 0, false, r.Method);
    PnxBlock changed = nullptr;
    t.Main->DirtyBlock(n, aTrans, changed, r.Block);
    return changed;
  };
  auto byte16 = [&](TnxBaseTransaction* aTrans, TnxBlockNumber n) {
    TnxBlockHold h;
    h.Block = t.Main->GetBlock(aTrans, n, 0, false, h.Method);
    return h.Block[16];
  };
  auto tr = db.Begin(false);
  PnxBlock read = nullptr;
  PnxBlock copy = readThenChange(tr.get(), 2, read);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy, read);  // the committed bytes, held by the caller alone: their memory is lent
  copy[16] = 0xA1;
  EXPECT_EQ(byte16(nullptr, 2), 2);  // others read the committed bytes from the file
  EXPECT_EQ(readThenChange(tr.get(), 2, read), copy);
  EXPECT_EQ(read, copy);
  tr->StartNested(false);
  PnxBlock nested = readThenChange(tr.get(), 2, read);
  EXPECT_EQ(read, copy);  // the outer level's copy, read from the nested level
  ASSERT_TRUE(nested);
  EXPECT_NE(nested, copy);  // changed at the nested level: a copy of its own
  nested[16] = 0xB2;
  EXPECT_EQ(readThenChange(tr.get(), 2, read), nested);
  EXPECT_EQ(byte16(tr.get(), 2), 0xB2);
  tr->Rollback();  // the nested level goes
  PnxBlock again = readThenChange(tr.get(), 2, read);
  EXPECT_EQ(read, again);
  EXPECT_EQ(again[16], 0xA1);
  EXPECT_EQ(byte16(nullptr, 2), 2);  // others see the committed bytes
  // A block the transaction had not changed: what its read holds is the committed bytes, whose
  // memory the copy takes as well.
  PnxBlock other = readThenChange(tr.get(), 3, read);
  EXPECT_EQ(other, read);
  other[16] = 0xC3;
  tr->Commit();
  EXPECT_EQ(byte16(nullptr, 2), 0xA1);
  EXPECT_EQ(byte16(nullptr, 3), 0xC3);
  t.Close();
  ASSERT_EQ(t.Open({}), 0u);
  EXPECT_EQ(byte16(nullptr, 2), 0xA1);
  EXPECT_EQ(byte16(nullptr, 3), 0xC3);
}

// A block read and then changed through the read's hold lends the committed memory to the
// transaction's copy only where that hold is the only one: a second reader, or a second hold
// of the caller's own, keeps its bytes as they were and the copy is fresh memory. Others read
// the committed bytes from the file meanwhile, a rollback gives them back, a commit the change.
TEST(BufferManager, AHeldBlockLendsItsMemoryOnlyToTheCallerHoldingItAlone) {
  enum TOther { oNone, oReader, oCallersSecondHold };
  for (TOther other : {oNone, oReader, oCallersSecondHold})
    for (bool commit : {false, true}) {
      SCOPED_TRACE(testing::Message() << "other hold " << int(other) << (commit ? ", commit" : ", rollback"));
      TTempFolder dir;
      TTestDatabase db(dir.Path);
      TTestTable t(db, "held2.nx1");
      MakeBlocks(db, t, 3);
      auto byte16 = [&](TnxBaseTransaction* aTrans, TnxBlockNumber n) {
        TnxBlockHold h;
        h.Block = t.Main->GetBlock(aTrans, n, 0, false, h.Method);
        return h.Block[16];
      };
      auto tr = db.Begin(false);
      TnxBlockHold read, second;
      read.Block = t.Main->GetBlock(tr.get(), 2, 0, false, read.Method);
      if (other != oNone)
        second.Block = t.Main->GetBlock(other == oReader ? nullptr : tr.get(), 2, 0, false, second.Method);
      PnxBlock changed = nullptr;
      t.Main->DirtyBlock(2, tr.get(), changed, read.Block);
      ASSERT_TRUE(changed);
      changed[16] = 0xD2;
      if (other == oNone) {
        EXPECT_EQ(changed, read.Block);
      } else {
        EXPECT_NE(changed, read.Block);
        EXPECT_EQ(second.Block[16], 2);  // the other hold still reads the committed bytes
      }
      EXPECT_EQ(read.Block[16], other == oNone ? 0xD2 : 2);  // the caller's read is the copy where lent
      second.Release();
      read.Release();
      const std::uint64_t reads = db.BufMgr.BlocksRead();
      EXPECT_EQ(byte16(nullptr, 2), 2);
      EXPECT_EQ(db.BufMgr.BlocksRead() - reads, other == oNone ? 1u : 0u);  // lent: from the file
      EXPECT_EQ(byte16(tr.get(), 2), 0xD2);
      if (commit)
        tr->Commit();
      else
        tr->Rollback();
      EXPECT_EQ(byte16(nullptr, 2), commit ? 0xD2 : 2);
      EXPECT_EQ(byte16(nullptr, 1), 1);
      t.Close();
      ASSERT_EQ(t.Open({}), 0u);
      EXPECT_EQ(byte16(nullptr, 2), commit ? 0xD2 : 2);
    }
}

// The before images' reader gives every block exactly as its own file holds it, whichever
// file and order it is asked in; blocks asked in the file's order take a read per run, not per
// block; a block past the file's end raises as the plain read does; after Clear a block is read
// from the file as it stands then.
TEST(StoredReadAhead, EveryBlockAsItsFileHoldsItInFewerReadsWhenInOrder) {
  TTempFolder dir;
  TTestDatabase db(dir.Path);
  TTestTable a(db, "ahead_a.nx1"), b(db, "ahead_b.nx1");
  MakeBlocks(db, a, 150);
  MakeBlocks(db, b, 12);
  TnxBaseFile* fa = a.File.get();
  TnxBaseFile* fb = b.File.get();
  const std::uint32_t size = fa->BlockSizeBytes();
  auto stored = [&](TnxBaseFile* f, TnxBlockNumber n) {
    std::vector<std::uint8_t> v(size);
    f->ReadFileExactAt(std::int64_t(n) << f->BlockShift(), size, v.data());
    return v;
  };
  std::vector<std::uint8_t> out(size);
  TnxStoredReadAhead ahead;
  const auto lastA = static_cast<TnxBlockNumber>(fa->PhysicalBlockCount() - 1);
  for (TnxBlockNumber n = 1; n <= lastA; ++n) {
    ahead.Read(fa, n, size, out.data());
    ASSERT_EQ(out, stored(fa, n)) << n;
  }
  EXPECT_LT(ahead.FileReads(), 12u);  // 150 blocks in runs of up to 64, after a short ramp
  // Two files in turn, and out of order: each block its own file's.
  const std::uint64_t before = ahead.FileReads();
  for (TnxBlockNumber n = 1; n <= 12; ++n) {
    for (TnxBaseFile* f : {fa, fb}) {
      ahead.Read(f, n, size, out.data());
      ASSERT_EQ(out, stored(f, n)) << n;
    }
  }
  for (TnxBlockNumber n : {9u, 3u, 7u, 7u, 1u}) {
    ahead.Read(fb, n, size, out.data());
    ASSERT_EQ(out, stored(fb, n)) << n;
  }
  EXPECT_GT(ahead.FileReads() - before, 20u);  // alternating files read block by block
  // Up to the file's end and past it.
  ahead.Clear();
  for (TnxBlockNumber n = lastA - 3; n <= lastA; ++n) {
    ahead.Read(fa, n, size, out.data());
    ASSERT_EQ(out, stored(fa, n));
  }
  EXPECT_ANY_THROW(ahead.Read(fa, lastA + 2, size, out.data()));
  // What the run held is forgotten: a block written since is read as the file holds it now.
  ahead.Clear();
  for (TnxBlockNumber n = 20; n <= 24; ++n) ahead.Read(fa, n, size, out.data());
  std::vector<std::uint8_t> changed = stored(fa, 25);
  changed[100] ^= 0xFF;
  fa->WriteFileExactAt(std::int64_t(25) << fa->BlockShift(), size, changed.data());
  ahead.Clear();
  ahead.Read(fa, 25, size, out.data());
  EXPECT_EQ(out, changed);
}

TEST(BufferManager, ScratchBlocksAreHeldWhileLocked) {
  TTempFolder dir;
  TTestDatabase db(dir.Path);
  db.BufMgr.SetMaxRAM(1);
  db.BufMgr.SetTempStoreSize(32);
  TnxScratchBlockHandle h = db.BufMgr.CreateScratchBlock(nxbs64k);
  PnxBlock p = db.BufMgr.LockScratchBlock(h);
  std::memset(p, 0x5A, 65536);
  db.BufMgr.UnlockScratchBlock(h, p);
  EXPECT_EQ(p, nullptr);
  // Pressure from other scratch blocks pushes the unlocked one out to temporary storage.
  std::vector<TnxScratchBlockHandle> others;
  for (int i = 0; i < 40; ++i) others.push_back(db.BufMgr.CreateScratchBlock(nxbs64k));
  db.BufMgr.bmRemoveExcessBlocks(true, true);
  EXPECT_EQ(h.sbhScratchBlock->CacheBlock()->State(), cbsStored);
  p = db.BufMgr.LockScratchBlock(h);
  EXPECT_EQ(p[0], 0x5A);
  EXPECT_EQ(p[65535], 0x5A);
  db.BufMgr.bmRemoveExcessBlocks(true, true);
  EXPECT_EQ(h.sbhScratchBlock->CacheBlock()->State(), cbsMapped);  // locked: stays
  db.BufMgr.UnlockScratchBlock(h, p);
  db.BufMgr.FreeScratchBlock(h);
  EXPECT_EQ(h.sbhScratchBlock, nullptr);
  for (auto& o : others) db.BufMgr.FreeScratchBlock(o);
}

TEST(BufferManager, LogSequenceNumbersOnlyRise) {
  TTempFolder dir;
  TTestDatabase db(dir.Path);
  TnxLSN a = db.BufMgr.NextLSN();
  EXPECT_EQ(db.BufMgr.NextLSN(), a + 1);
  db.BufMgr.SetNextLSN(1000);
  EXPECT_EQ(db.BufMgr.CurrentLSN(), 1000);
  db.BufMgr.SetNextLSN(10);
  EXPECT_EQ(db.BufMgr.CurrentLSN(), 1000);
  // Opening a file raises the counter to the LSN its header carries.
  TTestTable t(db, "l.nx1");
  MakeBlocks(db, t, 1);
  TnxLSN fileLsn = t.Main->baGetCurrentLSN(nullptr);
  t.Close();
  TTestDatabase other(dir.Path);
  TTestTable u(other, "l.nx1");
  ASSERT_EQ(u.Open(), 0u);
  EXPECT_EQ(other.BufMgr.CurrentLSN(), fileLsn);
}

namespace {
// An engine that lets a session holding the password "reader" only read: it answers 10763 and
// still hands out the engine that decodes the blocks.
TnxErrorCode CreateReaderEngine(const std::string& aName, const TnxUnicodeStrings& aPasswords, PnxByteArray aHeader,
                                bool aCreating, bool aForServer, std::unique_ptr<TnxBaseEncryptionEngine>& aEngine) {
  bool reader = !aCreating && aPasswords.size() == 1 && aPasswords[0] == "reader";
  TnxUnicodeStrings none;
  TnxErrorCode c = TnxQeldUserEncryptionEngine::Class().CreateInstance(aName, reader ? none : aPasswords, aHeader,
                                                                       aCreating, aForServer, aEngine);
  return c == 0 && reader ? DBIERR_TABLEREADONLY : c;
}
}  // namespace

TEST(BufferManager, APasswordThatOnlyReadsOpensTheFileReadOnly) {
  static TnxEncryptionEngineClass cls = [] {
    TnxEncryptionEngineClass c = TnxQeldUserEncryptionEngine::Class();
    c.Name = "TReaderEngine";
    c.CreateInstance = &CreateReaderEngine;
    return c;
  }();
  TnxBaseEncryptionEngine::Register(cls, "ReaderTest", false, 0);
  TTempFolder dir;
  {
    TTestDatabase db(dir.Path);
    TTestTable t(db, "ro.nx1");
    TTableOptions o;
    o.EncryptionEngine = "ReaderTest";
    t.Create(o);
    auto tr = db.Begin();
    t.WriteText(tr.get(), "S", "readable");
    tr->Commit();
  }
  TTestDatabase db(dir.Path);
  TTestTable t(db, "ro.nx1");
  TTableOptions o;
  o.EncryptionEngine = "ReaderTest";
  o.Passwords = {"reader"};
  ASSERT_EQ(t.Open(o), 0u);
  EXPECT_TRUE(t.ReadOnly);
  EXPECT_EQ(t.ReadText(nullptr, "S"), "readable");
  t.Close();
  TnxBaseEncryptionEngine::Unregister(cls);
}

// Reads by runs of consecutive numbers count the blocks they took only at the run's next look-up:
// the cache must end as peeks one by one leave it (the same blocks in the same order with the same
// hits) and every read must see the same bytes, whatever the reads are (a block again, backwards,
// with gaps), whatever lies between them (blocks not cached, blocks the reading transaction has
// changed, fetches outside the runs), in a cache with room to spare and in one that evicts.
TEST(BufferManager, BlockRunsLeaveTheCacheAsPeeksOneByOne) {
  constexpr TnxBlockNumber kBlocks = 400;
  const std::set<TnxBlockNumber> changed{7, 40, 41, 90, 250};
  std::mt19937 rnd(2024);
  std::vector<std::vector<TnxBlockNumber>> runs;
  std::vector<TnxBlockNumber> outside;  // one block fetched after each run
  for (int i = 0; i < 300; ++i) {
    std::vector<TnxBlockNumber> r;
    TnxBlockNumber n = 1 + rnd() % kBlocks;
    const int len = 1 + static_cast<int>(rnd() % 48);
    for (int k = 0; k < len && n <= kBlocks; ++k) {
      r.push_back(n);
      switch (rnd() % 12) {
        case 0: break;                          // the same block again
        case 1: n = n > 3 ? n - 3 : 1; break;  // back
        case 2: n += 5; break;                  // a gap
        default: ++n;
      }
    }
    runs.push_back(r);
    outside.push_back(1 + rnd() % kBlocks);
  }
  using TUse = std::vector<std::pair<TnxBlockNumber, std::uint32_t>>;
  auto play = [&](std::int32_t aMaxRAM, bool aRuns) -> TUse {
    TMemoryFolder machine;
    machine.Room(4096);
    TTempFolder dir;
    TTestDatabase db(dir.Path);
    db.BufMgr.SetMemorySources(machine.Sources);
    TTestTable tab(db, "r.nx1");
    MakeBlocks(db, tab, static_cast<int>(kBlocks));
    tab.Close();
    EXPECT_EQ(tab.Open(), 0);  // nothing cached: the first reads are misses
    db.BufMgr.SetMaxRAM(aMaxRAM);
    auto t = db.Begin(false);
    for (TnxBlockNumber n : changed) {
      TnxBlockHold h;
      h.Block = tab.Main->GetBlock(t.get(), n, 0, true, h.Method);
      h.Block[16] = 0xEE;
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
      {
        TnxBufferManagerRun run(&db.BufMgr);
        std::optional<TnxBlockRun> blocks;
        if (aRuns) blocks.emplace(*tab.Main, t.get());
        for (std::size_t k = 0; k < runs[i].size(); ++k) {
          const TnxBlockNumber n = runs[i][k];
          PnxBlock b = aRuns ? blocks->Peek(n, 0, static_cast<std::uint32_t>(runs[i].size() - k))
                             : tab.Main->PeekBlock(t.get(), n, 0);
          const std::uint8_t want = changed.count(n) ? 0xEE : static_cast<std::uint8_t>(n & 0xFF);
          if (b[16] != want || nxGetCardinal(b + nxbhThisBlock) != n) {
            ADD_FAILURE() << "run " << i << ", block " << n << (aRuns ? " by runs" : " one by one");
            return {};
          }
        }
      }
      TnxBlockHold h;
      h.Block = tab.Main->GetBlock(t.get(), outside[i], 0, false, h.Method);
    }
    TUse use = TnxBufferManagerTestAccess::MappedUse(db.BufMgr, *tab.File);
    t->Rollback();
    return use;
  };
  for (std::int32_t maxRAM : {256, 1}) {
    SCOPED_TRACE(maxRAM);
    const TUse one = play(maxRAM, false);
    const TUse run = play(maxRAM, true);
    ASSERT_FALSE(one.empty());
    EXPECT_EQ(run, one);
  }
}

namespace {

// Bytes of the given blocks whose first page is present in memory: the process's resident size
// would count the sanitizer's shadow of the blocks too.
std::int64_t ResidentBlockBytes(const std::vector<PnxBlock>& aBlocks, std::uint32_t aBytes) {
  std::int64_t n = 0;
  unsigned char present = 0;
  for (PnxBlock b : aBlocks)
    if (::mincore(b, 4096, &present) == 0 && (present & 1)) n += aBytes;
  return n;
}

}  // namespace

// Blocks come back from hot lists, given-back regions and single given-back blocks: whichever way,
// no block may be handed out twice or lose what its holder wrote.
TEST(BlockMemory, ReusedBlocksAreNeverSharedAndKeepTheirContents) {
  for (std::uint32_t bytes : {4096u, 8192u, 16384u, 32768u, 65536u}) {
    SCOPED_TRACE(bytes);
    const std::size_t count = (160u << 20) / bytes;
    std::vector<PnxBlock> live;
    for (std::size_t i = 0; i < count; ++i) live.push_back(nxAllocBlockMemory(bytes, false));
    auto tag = [&](PnxBlock b, std::uint64_t v) {
      std::memcpy(b, &v, 8);
      std::memcpy(b + bytes - 8, &v, 8);
    };
    std::vector<std::uint64_t> tags(count);
    for (std::size_t i = 0; i < count; ++i) tag(live[i], tags[i] = i * 7 + 1);
    // Frees in an order that leaves some regions whole and others scattered, then asks again.
    std::mt19937 rng(bytes);
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i) order[i] = i;
    std::shuffle(order.begin() + static_cast<std::ptrdiff_t>(count / 2), order.end(), rng);
    const std::size_t freed = count * 3 / 4;
    for (std::size_t k = 0; k < freed; ++k) {
      nxFreeBlockMemory(live[order[k]], bytes);
      live[order[k]] = nullptr;
    }
    for (std::size_t k = 0; k < freed; ++k) {
      live[order[k]] = nxAllocBlockMemory(bytes, k % 2 == 0);
      if (k % 2 == 0) {
        ASSERT_EQ(live[order[k]][bytes / 2], 0) << "a block asked zeroed";
      }
      tag(live[order[k]], tags[order[k]] = 0x5A5A0000ull + k);
    }
    std::vector<PnxBlock> sorted = live;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 1; i < sorted.size(); ++i) ASSERT_GE(sorted[i] - sorted[i - 1], static_cast<std::ptrdiff_t>(bytes));
    for (std::size_t i = 0; i < count; ++i) {
      std::uint64_t head = 0, tail = 0;
      std::memcpy(&head, live[i], 8);
      std::memcpy(&tail, live[i] + bytes - 8, 8);
      ASSERT_EQ(head, tags[i]) << i;
      ASSERT_EQ(tail, tags[i]) << i;
    }
    for (PnxBlock b : live) nxFreeBlockMemory(b, bytes);
  }
}

// A block asked zeroed is zero in every byte, whether it is fresh memory of the system (cleared
// there and not again), a hot block its last holder wrote all over, or a block of a region or run
// given back and made present again.
TEST(BlockMemory, BlocksAskedZeroedAreZeroWhereverTheyComeFrom) {
  for (std::uint32_t bytes : {4096u, 8192u, 65536u}) {
    SCOPED_TRACE(bytes);
    const std::size_t count = (160u << 20) / bytes;
    const std::vector<std::uint8_t> zeros(bytes, 0);
    auto isZero = [&](PnxBlock b) { return std::memcmp(b, zeros.data(), bytes) == 0; };
    std::vector<PnxBlock> live;
    for (std::size_t i = 0; i < count; ++i) {
      live.push_back(nxAllocBlockMemory(bytes, true));
      ASSERT_TRUE(isZero(live.back())) << "fresh block " << i;
      std::memset(live.back(), 0xA5, bytes);
    }
    // Whole regions, scattered blocks and hot ones, as in the test above.
    std::mt19937 rng(bytes + 1);
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i) order[i] = i;
    std::shuffle(order.begin() + static_cast<std::ptrdiff_t>(count / 2), order.end(), rng);
    const std::size_t freed = count * 3 / 4;
    for (std::size_t k = 0; k < freed; ++k) {
      nxFreeBlockMemory(live[order[k]], bytes);
      live[order[k]] = nullptr;
    }
    for (std::size_t k = 0; k < freed + count / 8; ++k) {
      PnxBlock b = nxAllocBlockMemory(bytes, true);
      ASSERT_TRUE(isZero(b)) << "block " << k << " asked again";
      std::memset(b, 0x5A, bytes);
      if (k < freed)
        live[order[k]] = b;
      else
        live.push_back(b);
    }
    for (PnxBlock b : live) nxFreeBlockMemory(b, bytes);
  }
}

namespace {

bool PagePresent(const void* aAt) {
  unsigned char present = 0;
  return ::mincore(const_cast<void*>(aAt), 4096, &present) == 0 && (present & 1);
}

// Mappings of a megabyte and more (the bulk builder's 4 MiB containers) freed are kept for the
// next one of the same size, never handed out for another size, cleared when asked zeroed, kept
// only up to 8 MiB, and given back whole when memory is short.
TEST(BlockMemory, FreedMappingsAreReusedOnlyForTheirSizeWithinABound) {
  constexpr std::uint32_t kBig = 4u << 20, kOther = 2u << 20;
  nxTrimBlockMemory();
  const std::int64_t inUse = nxBlockMemoryInUse();
  auto filled = [](PnxBlock b, std::uint32_t aBytes, std::uint8_t aByte) {
    return std::all_of(b, b + aBytes, [&](std::uint8_t v) { return v == aByte; });
  };
  PnxBlock a = nxAllocBlockMemory(kBig, false);
  std::memset(a, 0xA5, kBig);
  nxFreeBlockMemory(a, kBig);
  EXPECT_EQ(nxBlockMemoryInUse(), inUse);
  EXPECT_TRUE(PagePresent(a)) << "kept with its pages";
  // Another size takes a mapping of its own.
  PnxBlock other = nxAllocBlockMemory(kOther, true);
  EXPECT_NE(other, a);
  EXPECT_TRUE(filled(other, kOther, 0));
  // The same size gets the kept one, as its last holder left it, or cleared when asked so.
  PnxBlock b = nxAllocBlockMemory(kBig, false);
  EXPECT_EQ(b, a);
  EXPECT_TRUE(filled(b, kBig, 0xA5));
  nxFreeBlockMemory(b, kBig);
  PnxBlock z = nxAllocBlockMemory(kBig, true);
  EXPECT_EQ(z, a);
  EXPECT_TRUE(filled(z, kBig, 0));
  // Two of 4 MiB are kept, a third goes back at once; a trim gives back the kept ones.
  PnxBlock m[3] = {z, nxAllocBlockMemory(kBig, false), nxAllocBlockMemory(kBig, false)};
  for (PnxBlock p : m) p[0] = 1;
  for (PnxBlock p : m) nxFreeBlockMemory(p, kBig);
  nxFreeBlockMemory(other, kOther);
  EXPECT_TRUE(PagePresent(m[0]));
  EXPECT_TRUE(PagePresent(m[1]));
  EXPECT_FALSE(PagePresent(m[2])) << "beyond the bound: unmapped";
  EXPECT_FALSE(PagePresent(other)) << "beyond the bound: unmapped";
  nxTrimBlockMemory();
  EXPECT_FALSE(PagePresent(m[0]));
  EXPECT_FALSE(PagePresent(m[1]));
  EXPECT_EQ(nxBlockMemoryInUse(), inUse);
}

std::size_t PagesPresent(const void* aAt, std::size_t aBytes) {
  std::vector<unsigned char> v(aBytes / 4096);
  if (::mincore(const_cast<void*>(aAt), aBytes, v.data()) != 0) return 0;
  return static_cast<std::size_t>(std::count_if(v.begin(), v.end(), [](unsigned char c) { return c & 1; }));
}

// A mapping asked for without its pages has none present; its user makes the pages it is about to
// write present, their bytes kept. Kept after its free, it is handed to a user that wants its pages
// present with all of them present, and to one that does not as it is.
TEST(BlockMemory, AMappingTakenWithoutItsPagesHasThemPresentOnlyAsItsUserAsks) {
  constexpr std::uint32_t kBig = 4u << 20;
  constexpr std::size_t kPages = kBig / 4096;
  nxTrimBlockMemory();
  PnxBlock a = nxAllocBlockMemory(kBig, false, false);
  EXPECT_EQ(PagesPresent(a, kBig), 0u);
  a[100 * 4096 + 17] = 0x5A;
  // From inside page 100 over two pages' bytes: pages 100 to 102.
  nxMakeBlockMemoryPresent(a + 100 * 4096 + 17, 2 * 4096);
  EXPECT_EQ(PagesPresent(a, kBig), 3u);
  EXPECT_TRUE(PagePresent(a + 102 * 4096));
  EXPECT_FALSE(PagePresent(a + 103 * 4096));
  EXPECT_EQ(a[100 * 4096 + 17], 0x5A);
  nxFreeBlockMemory(a, kBig);
  PnxBlock b = nxAllocBlockMemory(kBig, false, false);
  ASSERT_EQ(b, a) << "the kept mapping";
  EXPECT_EQ(PagesPresent(b, kBig), 3u);
  EXPECT_EQ(b[100 * 4096 + 17], 0x5A);
  nxFreeBlockMemory(b, kBig);
  PnxBlock c = nxAllocBlockMemory(kBig, false);
  ASSERT_EQ(c, a);
  EXPECT_EQ(PagesPresent(c, kBig), kPages);
  EXPECT_EQ(c[100 * 4096 + 17], 0x5A);
  nxFreeBlockMemory(c, kBig);
  nxTrimBlockMemory();
}

// In a process whose block memory is untouched: the first block of each size opens a chunk whose
// first 2 MiB region is made present in steps as blocks reach them, not at once, and nothing of
// the second region; that becomes present when the first block of it is handed out, and every
// block of both regions keeps what its holder wrote. Exit code: 0, or the step that failed.
[[noreturn]] void FreshChunksArePresentRegionByRegion() {
  constexpr std::size_t kRegion = 2u << 20;
  for (std::uint32_t bytes : {4096u, 8192u, 16384u, 32768u, 65536u}) {
    PnxBlock first = nxAllocBlockMemory(bytes, false);
    if (reinterpret_cast<std::uintptr_t>(first) % kRegion != 0) std::_Exit(10);
    if (!PagePresent(first) || PagePresent(first + kRegion / 2)) std::_Exit(11);
    if (PagePresent(first + kRegion)) std::_Exit(12);
    std::vector<PnxBlock> held{first};
    while (held.back() + bytes < first + kRegion + bytes) held.push_back(nxAllocBlockMemory(bytes, false));
    // The last block taken is the second region's first.
    if (held.back() != first + kRegion) std::_Exit(13);
    if (!PagePresent(first + kRegion) || !PagePresent(first + 2 * kRegion - 4096)) std::_Exit(14);
    for (std::size_t i = 0; i < held.size(); ++i) {
      std::memset(held[i], static_cast<int>(i & 0xFF), bytes);
    }
    for (std::size_t i = 0; i < held.size(); ++i)
      if (held[i][0] != static_cast<std::uint8_t>(i) || held[i][bytes - 1] != static_cast<std::uint8_t>(i))
        std::_Exit(15);
    for (PnxBlock b : held) nxFreeBlockMemory(b, bytes);
  }
  std::_Exit(0);
}

}  // namespace

// A small statement of a fresh process touches a few blocks of each size: it pays for making
// present the region it uses, not the whole chunk. (A child process of its own: the block memory
// of this one has been used by other tests.)
TEST(BlockMemory, FreshChunksArePresentRegionByRegion) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(FreshChunksArePresentRegionByRegion(), ::testing::ExitedWithCode(0), "");
}

namespace {

// Exit code: 0, or the step that failed.
[[noreturn]] void FreeLargerBlocksServeSmallerSizes() {
  constexpr std::uint32_t kLarge = 8192, kSmall = 4096, kHuge = 65536;
  constexpr std::size_t kLargeCount = 512;
  std::vector<PnxBlock> large;
  for (std::size_t i = 0; i < kLargeCount; ++i) {
    large.push_back(nxAllocBlockMemory(kLarge, false));
    std::memset(large.back(), 0xA5, kLarge);
  }
  std::vector<PnxBlock> freedLarge = large;
  std::sort(freedLarge.begin(), freedLarge.end());
  for (PnxBlock b : large) nxFreeBlockMemory(b, kLarge);
  // Every small block is half of a freed large one, none handed out twice, zero where asked so.
  std::vector<PnxBlock> small;
  for (std::size_t i = 0; i < 2 * kLargeCount; ++i) {
    const bool zero = i % 3 == 0;
    PnxBlock b = nxAllocBlockMemory(kSmall, zero);
    auto* whole = reinterpret_cast<PnxBlock>(reinterpret_cast<std::uintptr_t>(b) & ~std::uintptr_t(kLarge - 1));
    if (!std::binary_search(freedLarge.begin(), freedLarge.end(), whole)) std::_Exit(20);
    if (zero && std::any_of(b, b + kSmall, [](std::uint8_t v) { return v != 0; })) std::_Exit(21);
    std::memset(b, static_cast<int>(i & 0xFF), kSmall);
    small.push_back(b);
  }
  std::vector<PnxBlock> sorted = small;
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) std::_Exit(22);
  // A freed block of 64 KiB is cut into sixteen.
  PnxBlock huge = nxAllocBlockMemory(kHuge, false);
  nxFreeBlockMemory(huge, kHuge);
  for (std::size_t i = 0; i < kHuge / kSmall; ++i) {
    PnxBlock b = nxAllocBlockMemory(kSmall, false);
    if (b < huge || b >= huge + kHuge) std::_Exit(23);
    std::memset(b, 0x3C, kSmall);
    small.push_back(b);
  }
  // The large size no longer has those blocks: its new ones lie apart from every small block.
  for (std::size_t i = 0; i < 64; ++i) {
    PnxBlock b = nxAllocBlockMemory(kLarge, true);
    for (PnxBlock s : small)
      if (s + kSmall > b && s < b + kLarge) std::_Exit(24);
    std::memset(b, 0xEE, kLarge);
    large[i] = b;
  }
  for (std::size_t i = 0; i < small.size(); ++i) {
    const std::uint8_t want = i < 2 * kLargeCount ? static_cast<std::uint8_t>(i & 0xFF) : 0x3C;
    if (small[i][0] != want || small[i][kSmall - 1] != want) std::_Exit(25);
  }
  // Freed, the pieces serve their own size again.
  for (PnxBlock b : small) nxFreeBlockMemory(b, kSmall);
  for (std::size_t i = 0; i < small.size(); ++i) {
    PnxBlock b = nxAllocBlockMemory(kSmall, false);
    if (!std::binary_search(sorted.begin(), sorted.end(), b) && (b < huge || b >= huge + kHuge)) std::_Exit(26);
  }
  std::_Exit(0);
}

}  // namespace

// A size with no free block of its own takes a free block of a larger size, its pages present,
// before it makes fresh memory present (which the system clears first): a table of small blocks
// growing in a process whose caches freed larger ones. (A child process of its own, so that the
// pool holds only what the test frees.)
TEST(BlockMemory, FreeLargerBlocksServeSmallerSizes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(FreeLargerBlocksServeSmallerSizes(), ::testing::ExitedWithCode(0), "");
}

// Freed block memory goes back to the system beyond what is kept for reuse, both when whole
// regions come free and when every other block is freed, which leaves no region whole.
TEST(BlockMemory, FreedMemoryGoesBackToTheSystem) {
  constexpr std::uint32_t kBytes = 8192;
  constexpr std::int64_t kTotal = 256ll << 20, kMiB = 1 << 20;
  const std::size_t count = kTotal / kBytes;
  std::vector<PnxBlock> blocks, odd;
  for (std::size_t i = 0; i < count; ++i) {
    blocks.push_back(nxAllocBlockMemory(kBytes, false));
    blocks.back()[100] = 1;
    if (i % 2) odd.push_back(blocks.back());
  }
  EXPECT_EQ(ResidentBlockBytes(blocks, kBytes), kTotal);
  for (PnxBlock b : odd) nxFreeBlockMemory(b, kBytes);
  // Half stays in use: what is kept of the freed half is bounded, not its 128 MiB.
  EXPECT_LE(ResidentBlockBytes(odd, kBytes), 80 * kMiB);
  for (std::size_t i = 0; i < count; i += 2) nxFreeBlockMemory(blocks[i], kBytes);
  EXPECT_LE(ResidentBlockBytes(blocks, kBytes), 24 * kMiB);
  // Given back and asked again: present again, usable.
  for (std::size_t i = 0; i < count; ++i) {
    blocks[i] = nxAllocBlockMemory(kBytes, false);
    blocks[i][kBytes - 1] = static_cast<std::uint8_t>(i);
  }
  for (std::size_t i = 0; i < count; ++i) {
    ASSERT_EQ(blocks[i][kBytes - 1], static_cast<std::uint8_t>(i));
    nxFreeBlockMemory(blocks[i], kBytes);
  }
  EXPECT_LE(ResidentBlockBytes(blocks, kBytes), 24 * kMiB);
}

// A cache's size leaves room for freed block memory: a table deleted and filled again reuses it
// with its pages instead of making as much present again. The room ends with the cache's size, and
// all of it goes back once the machine runs short of memory.
TEST(BlockMemory, FreedMemoryWithinTheCachesSizeIsKeptUntilMemoryIsShort) {
  constexpr std::uint32_t kBytes = 8192;
  constexpr std::int64_t kTotal = 96ll << 20, kMiB = 1 << 20;
  const std::size_t count = kTotal / kBytes;
  std::vector<PnxBlock> blocks(count);
  auto fill = [&](std::uint8_t aTag) {
    for (std::size_t i = 0; i < count; ++i) {
      blocks[i] = nxAllocBlockMemory(kBytes, false);
      blocks[i][kBytes - 1] = static_cast<std::uint8_t>(i + aTag);
    }
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(blocks[i][kBytes - 1], static_cast<std::uint8_t>(i + aTag));
  };
  auto empty = [&] {
    for (PnxBlock b : blocks) nxFreeBlockMemory(b, kBytes);
  };
  TTempFolder dir;
  auto db = std::make_unique<TTestDatabase>(dir.Path);
  TMemoryFolder mem;
  mem.Room(2048);
  db->BufMgr.SetMemorySources(mem.Sources);
  db->BufMgr.SetMaxRAM(160);
  ASSERT_FALSE(db->BufMgr.MemoryIsShort());
  fill(1);
  empty();
  EXPECT_EQ(ResidentBlockBytes(blocks, kBytes), kTotal);
  EXPECT_GE(nxBlockMemoryKept(kBytes), kTotal);
  fill(2);
  empty();
  EXPECT_EQ(ResidentBlockBytes(blocks, kBytes), kTotal);
  // Short of memory: the next look at the machine's figures gives the kept memory back.
  mem.Room(16);
  db->BufMgr.InvalidateMemoryState();
  EXPECT_TRUE(db->BufMgr.MemoryIsShort());
  EXPECT_LE(nxBlockMemoryKept(kBytes), 16 * kMiB);
  EXPECT_LE(ResidentBlockBytes(blocks, kBytes), 16 * kMiB);
  // A smaller cache, then none: beyond the least kept, freed memory goes back as it is freed.
  mem.Room(2048);
  db->BufMgr.InvalidateMemoryState();
  ASSERT_FALSE(db->BufMgr.MemoryIsShort());
  for (std::int32_t maxRAM : {10, -1}) {
    SCOPED_TRACE(maxRAM);
    if (maxRAM >= 0) db->BufMgr.SetMaxRAM(maxRAM);
    else db.reset();
    fill(3);
    empty();
    EXPECT_LE(ResidentBlockBytes(blocks, kBytes), 24 * kMiB);
  }
}
