// The static record engine: slot geometry, records inserted, read, updated and deleted inside
// transactions (kept by commit, undone by rollback, found again after reopening), free-slot reuse,
// walks, positions with and without a filter, and damaged blocks refused with the engine's error.

#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>

#include "engine/base/nxsdDictionaryTypes.h"
#include "engine/storage/nxseStaticRecordEngine.h"
#include "engine/storage/nxsrBufferManager.h"
#include "engine/storage/tests/KillChildKit.h"
#include "engine/storage/tests/StorageTestKit.h"

namespace korvi {
namespace {

using test::TTempFolder;
using test::TTestDatabase;
using test::TTestTable;

constexpr std::uint16_t kLen = 100;

std::vector<std::uint8_t> Rec(std::uint32_t aValue, std::uint16_t aLen = kLen) {
  std::vector<std::uint8_t> r(aLen);
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<std::uint8_t>(aValue * 31 + i);
  if (aLen >= 4) nxPutCardinal(r.data(), aValue);
  return r;
}

TnxErrorCode CodeOfRecStatic(const std::function<void()>& aAction) {
  try {
    aAction();
  } catch (const EnxStaticRecordEngineException& e) {
    return e.ErrorCode();
  }
  return 0;
}

// Passes records whose first Cardinal is even.
class TEvenFilter : public TnxBaseFilterEngine {
public:
  TEvenFilter() : TnxBaseFilterEngine(nullptr, nullptr) {}
  std::unique_ptr<TnxBaseFilterDescriptor> CreateDescriptor() override { return {}; }
  bool MatchesBuffer(const std::uint8_t* aBuffer) override { return nxGetCardinal(aBuffer) % 2 == 0; }
};

class StaticRecordEngine : public ::testing::Test {
protected:
  void SetUp() override {
    nxSetThreadTimeout(0, true);  // no deadline: the walks check it
    Db = std::make_unique<TTestDatabase>(Folder.Path);
    Table = std::make_unique<TTestTable>(*Db, "t.nx1");
    Table->Create();
    auto t = Db->Begin(false);
    Engine = std::make_unique<TnxStaticRecordEngine>(Table->Main.get(), kLen, nxNewTableFileVersion, t.get());
    t->Commit();
  }
  void TearDown() override {
    Engine.reset();
    Table.reset();
    Db.reset();
  }
  // A run of up to aMost records read from aFrom (ReadNextRecords, aStride bytes apart) gives
  // the records and references of that many single steps (ReadNextRecord).
  static void ExpectRunAsSteps(TnxStaticRecordEngine& aEngine, TnxBaseTransaction* aTrans, std::int64_t aFrom,
                               std::int32_t aMost, std::size_t aLen, std::size_t aStride) {
    std::vector<std::int64_t> stepRefs;
    std::vector<std::vector<std::uint8_t>> stepRecs;
    std::vector<std::uint8_t> r(aLen);
    for (std::int64_t ref = aFrom; static_cast<std::int32_t>(stepRefs.size()) < aMost;) {
      aEngine.ReadNextRecord(aTrans, ref, ref, r.data());
      if (ref == 0) break;
      stepRefs.push_back(ref);
      stepRecs.push_back(r);
    }
    std::vector<std::int64_t> runRefs(static_cast<std::size_t>(aMost));
    std::vector<std::uint8_t> run(static_cast<std::size_t>(aMost) * aStride);
    const std::int32_t n = aEngine.ReadNextRecords(aTrans, aFrom, runRefs.data(), run.data(), aStride, aMost);
    ASSERT_EQ(static_cast<std::size_t>(n), stepRefs.size()) << aFrom << " " << aMost;
    runRefs.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(runRefs, stepRefs) << aFrom << " " << aMost;
    for (std::int32_t i = 0; i < n; ++i)
      EXPECT_EQ(std::vector<std::uint8_t>(run.begin() + i * aStride, run.begin() + i * aStride + aLen), stepRecs[i]);
  }
  void Reopen() {
    Engine.reset();
    Table->Close();
    ASSERT_EQ(Table->Open(), 0);
    Engine = std::make_unique<TnxStaticRecordEngine>(Table->Main.get(), kLen, nxNewTableFileVersion, nullptr);
  }
  std::int64_t Add(TnxBaseTransaction* aTrans, std::uint32_t aValue) {
    std::int64_t ref = 0;
    Engine->AddRecord(aTrans, ref, Rec(aValue).data());
    return ref;
  }
  std::uint32_t Read(TnxBaseTransaction* aTrans, std::int64_t aRef) {
    std::vector<std::uint8_t> r(kLen);
    Engine->ReadRecord(aTrans, aRef, r.data());
    EXPECT_EQ(r, Rec(nxGetCardinal(r.data())));
    return nxGetCardinal(r.data());
  }
  std::uint32_t Count(TnxBaseTransaction* aTrans) {
    std::uint32_t c = 0;
    Engine->GetRecordCount(aTrans, c);
    return c;
  }
  // Every record in storage order, walked by ReadNextRecord.
  std::vector<std::pair<std::int64_t, std::uint32_t>> Forward(TnxBaseTransaction* aTrans) {
    std::vector<std::pair<std::int64_t, std::uint32_t>> out;
    std::vector<std::uint8_t> r(kLen);
    std::int64_t ref = 0;
    for (;;) {
      Engine->ReadNextRecord(aTrans, ref, ref, r.data());
      if (ref == 0) break;
      out.emplace_back(ref, nxGetCardinal(r.data()));
    }
    return out;
  }
  // A second table of the same record length, made with its own engine: the twin that takes the
  // same changes step by step, to be compared with the table's engine doing them in one run.
  std::unique_ptr<TnxStaticRecordEngine> CreateTwin(TTestTable& aTwin) {
    aTwin.Create();
    auto t = Db->Begin(false);
    auto e = std::make_unique<TnxStaticRecordEngine>(aTwin.Main.get(), kLen, nxNewTableFileVersion, t.get());
    t->Commit();
    return e;
  }
  void Patch(TnxBlockNumber aBlock, std::uint32_t aOffset, const std::vector<std::uint8_t>& aBytes) {
    Engine.reset();
    Table->Close();
    int fd = ::open(Db->Path("t.nx1").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, aBytes.data(), aBytes.size(), off_t(aBlock) * 4096 + aOffset), ssize_t(aBytes.size()));
    ::close(fd);
    ASSERT_EQ(Table->Open(), 0);
    Engine = std::make_unique<TnxStaticRecordEngine>(Table->Main.get(), kLen, nxNewTableFileVersion, nullptr);
  }

  TTempFolder Folder;
  std::unique_ptr<TTestDatabase> Db;
  std::unique_ptr<TTestTable> Table;
  std::unique_ptr<TnxStaticRecordEngine> Engine;
};

TEST(StaticRecordGeometry, SlotsEndAtTheBlockEnd) {
  struct Case {
    std::uint32_t B;
    std::uint16_t L;
    std::uint16_t R, Bitmap, Slot, First;
  };
  for (const Case& c : {Case{4092, 100, 40, 5, 100, 92}, Case{4092, 20, 201, 26, 20, 72},
                        Case{4076, 20, 200, 25, 20, 76}}) {
    TnxStaticRecordGeometry g = nxStaticRecordGeometry(c.B, c.L);
    EXPECT_EQ(g.RecsPerBlock, c.R) << c.B << "/" << c.L;
    EXPECT_EQ(g.InUseArraySize, c.Bitmap);
    EXPECT_EQ(g.SlotLength, c.Slot);
    EXPECT_EQ(g.FirstRecordOffset, c.First);
  }
  // Every geometry fits its block: bitmap behind the header, slots within the block.
  for (std::uint32_t b : {4092u, 8188u, 65532u})
    for (std::uint32_t l = 1; l + 33 <= b && l < 65535; l = l * 3 + 1) {
      TnxStaticRecordGeometry g = nxStaticRecordGeometry(b, static_cast<std::uint16_t>(l));
      ASSERT_GT(g.RecsPerBlock, 0) << b << "/" << l;
      EXPECT_GE(g.SlotLength, std::max<std::uint32_t>(l, 2));
      EXPECT_GE(g.FirstRecordOffset, 32u + g.InUseArraySize);
      EXPECT_EQ(std::uint32_t(g.FirstRecordOffset) + std::uint32_t(g.SlotLength) * g.RecsPerBlock, b);
    }
  EXPECT_EQ(nxStaticRecordGeometry(4092, 4092 - 32).RecsPerBlock, 0);
  EXPECT_EQ(TnxStaticRecordEngine::RequiredBlockSize(4070, 4), nxbs8k);
  EXPECT_EQ(TnxStaticRecordEngine::RequiredBlockSize(4059, 4), nxbs4k);
  EXPECT_EQ(CodeOfRecStatic([] { TnxStaticRecordEngine::RequiredBlockSize(65535, 4); }), DBIERR_NX_RECTOOBIG);
}

TEST_F(StaticRecordEngine, ChangesKeptByCommitUndoneByRollbackAndFoundAfterReopen) {
  auto t = Db->Begin();
  std::int64_t first = Add(t.get(), 1);
  TnxBlockNumber blk = nxRefBlock(first);
  EXPECT_EQ(nxRefSlot(first), 1u);
  std::vector<std::int64_t> refs{first};
  for (std::uint32_t v = 2; v <= 100; ++v) refs.push_back(Add(t.get(), v));
  // 40 slots per block: the 41st record opens a second block.
  EXPECT_EQ(nxRefBlock(refs[39]), blk);
  EXPECT_NE(nxRefBlock(refs[40]), blk);
  t->Commit();

  t = Db->Begin();
  std::vector<std::uint8_t> old(kLen);
  Engine->UpdateRecord(t.get(), refs[5], Rec(1006).data(), old.data());
  EXPECT_EQ(old, Rec(6));
  Engine->DeleteRecord(t.get(), refs[7]);
  std::int64_t extra = Add(t.get(), 5000);
  EXPECT_EQ(extra, refs[7]) << "the freed slot is taken first";
  EXPECT_EQ(Count(t.get()), 100u);
  t->Rollback();

  t = Db->Begin();
  EXPECT_EQ(Read(t.get(), refs[5]), 6u);
  EXPECT_EQ(Read(t.get(), refs[7]), 8u);
  Engine->UpdateRecord(t.get(), refs[5], Rec(1006).data(), nullptr);
  Engine->DeleteRecord(t.get(), refs[99]);
  t->Commit();

  Reopen();
  t = Db->Begin();
  EXPECT_EQ(Count(t.get()), 99u);
  EXPECT_EQ(Read(t.get(), refs[5]), 1006u);
  EXPECT_EQ(CodeOfRecStatic([&] { Read(t.get(), refs[99]); }), DBIERR_RECDELETED);
  auto all = Forward(t.get());
  ASSERT_EQ(all.size(), 99u);
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].first, refs[i]);
  t->Rollback();
}

TEST_F(StaticRecordEngine, FullBlockJoinsTheFreeChainWhenASlotIsFreed) {
  auto t = Db->Begin();
  std::vector<std::int64_t> refs;
  for (std::uint32_t v = 0; v < 120; ++v) refs.push_back(Add(t.get(), v));  // three full blocks
  Engine->DeleteRecord(t.get(), refs[45]);
  Engine->DeleteRecord(t.get(), refs[10]);
  // The block freed last heads the chain; within a block the slot freed last comes first.
  EXPECT_EQ(Add(t.get(), 900), refs[10]);
  EXPECT_EQ(Add(t.get(), 901), refs[45]);
  std::int64_t next = Add(t.get(), 902);
  EXPECT_NE(nxRefBlock(next), nxRefBlock(refs[0]));
  EXPECT_NE(nxRefBlock(next), nxRefBlock(refs[119]));
  t->Commit();
}

TEST_F(StaticRecordEngine, WalksAndPositions) {
  auto t = Db->Begin();
  std::vector<std::int64_t> refs;
  for (std::uint32_t v = 0; v < 90; ++v) refs.push_back(Add(t.get(), v));
  for (std::uint32_t i : {0u, 3u, 40u, 41u, 89u}) Engine->DeleteRecord(t.get(), refs[i]);
  std::vector<std::int64_t> live;
  for (std::uint32_t i = 0; i < 90; ++i)
    if (i != 0 && i != 3 && i != 40 && i != 41 && i != 89) live.push_back(refs[i]);

  // Next from a deleted record continues with the following live one; previous mirrors it.
  std::int64_t ref = 0;
  Engine->ReadNextRecord(t.get(), refs[3], ref, nullptr);
  EXPECT_EQ(ref, refs[4]);
  Engine->ReadNextRecord(t.get(), refs[39], ref, nullptr);
  EXPECT_EQ(ref, refs[42]);
  Engine->ReadPrevRecord(t.get(), refs[42], ref, nullptr);
  EXPECT_EQ(ref, refs[39]);
  Engine->ReadPrevRecord(t.get(), 0, ref, nullptr);
  EXPECT_EQ(ref, refs[88]);
  Engine->ReadPrevRecord(t.get(), refs[1], ref, nullptr);
  EXPECT_EQ(ref, 0);

  // Iterate in both directions, with and without a filter, and stop early.
  TEvenFilter even;
  even.SetActive(true);
  for (bool filtered : {false, true})
    for (bool backward : {false, true}) {
      std::vector<std::int64_t> seen;
      std::vector<std::uint8_t> buf(kLen);
      std::uint8_t* data = buf.data();
      auto it = [&](void*, std::int64_t r, std::uint8_t* rec) {
        EXPECT_EQ(std::memcmp(rec, buf.data(), kLen), 0);
        seen.push_back(r);
        return rirContinue;
      };
      if (backward)
        Engine->IterateBackward(t.get(), ref, &data, it, nullptr, filtered ? &even : nullptr);
      else
        Engine->Iterate(t.get(), ref, &data, it, nullptr, filtered ? &even : nullptr);
      EXPECT_EQ(ref, 0);
      std::vector<std::int64_t> want;
      for (std::int64_t r : live)
        if (!filtered || Read(t.get(), r) % 2 == 0) want.push_back(r);
      if (backward) std::reverse(want.begin(), want.end());
      EXPECT_EQ(seen, want) << filtered << backward;
    }
  std::uint8_t* addr = nullptr;
  int calls = 0;
  Engine->Iterate(t.get(), ref, &addr, [&](void*, std::int64_t, std::uint8_t*) { return ++calls == 7 ? rirStop : rirContinue; },
                  nullptr, nullptr);
  EXPECT_EQ(ref, live[6]);
  EXPECT_EQ(calls, 7);
  // Handing out addresses leaves the records as they are.
  for (std::uint32_t i = 0; i < 90; ++i) {
    if (i != 0 && i != 3 && i != 40 && i != 41 && i != 89) {
      EXPECT_EQ(Read(t.get(), refs[i]), i);
    }
  }

  // Positions: 1-based in storage order, reversed with aFlipOrder, through the filter.
  for (bool flip : {false, true})
    for (std::size_t i = 0; i < live.size(); ++i) {
      std::int64_t r = flip ? live[live.size() - 1 - i] : live[i];
      std::uint32_t no = 0;
      ASSERT_EQ(Engine->RecNoGet(t.get(), r, nullptr, no, flip), 0);
      EXPECT_EQ(no, i + 1);
      std::int64_t back = 0;
      ASSERT_EQ(Engine->RecNoSet(t.get(), no, back, nullptr, flip), 0);
      EXPECT_EQ(back, r);
    }
  std::uint32_t no = 0;
  EXPECT_EQ(Engine->RecNoGet(t.get(), refs[5], &even, no, false), DBIERR_NOCURRREC);  // odd value
  EXPECT_EQ(Engine->RecNoGet(t.get(), refs[40], nullptr, no, false), DBIERR_NOCURRREC);  // deleted
  ASSERT_EQ(Engine->RecNoGet(t.get(), refs[6], &even, no, false), 0);
  EXPECT_EQ(no, 3u);  // 2, 4, 6 (0 is deleted)
  std::int64_t back = 0;
  ASSERT_EQ(Engine->RecNoSet(t.get(), 3, back, &even, false), 0);
  EXPECT_EQ(back, refs[6]);
  EXPECT_EQ(Engine->RecNoSet(t.get(), std::uint32_t(live.size() + 1), back, nullptr, false), DBIERR_EOF);
  EXPECT_EQ(back, 0);

  // ReplaceAllRecords changes every record in place; an error code stops it as an exception.
  Engine->ReplaceAllRecords(t.get(), [](std::uint8_t* rec) {
    std::vector<std::uint8_t> r = Rec(nxGetCardinal(rec) + 1000);
    std::memcpy(rec, r.data(), kLen);
    return 0u;
  });
  EXPECT_EQ(Read(t.get(), refs[1]), 1001u);
  EXPECT_EQ(CodeOfRecStatic([&] { Engine->ReplaceAllRecords(t.get(), [](std::uint8_t*) { return 9729u; }); }), 9729u);
  t->Rollback();
}

// A run read from any start, of any length, gives the records single steps give, in their order:
// over freed slots and an emptied block, from a freed slot, in a transaction's own view of its
// changes and after their rollback.
// A walk inside a read-once scope of its file gives the records of a plain walk and gives back
// each block it leaves but the last: a plain walk after it reads them from the file again. A
// block another reader holds, one an open transaction changed, one whose older bytes a snapshot
// still reads, and every block of a walk whose scope names another file stay in memory.
TEST_F(StaticRecordEngine, AWalkThatReadsOnceGivesBackOnlyTheBlocksNobodyElseUses) {
  {
    auto t = Db->Begin(false);
    for (std::uint32_t v = 0; v < 400; ++v) Add(t.get(), v);
    t->Commit();
  }
  TTestTable other(*Db, "other.nx1");
  other.Create();
  enum TCase { cAlone, cOtherFile, cHeld, cChanged, cSnapshot };
  for (TCase c : {cAlone, cOtherFile, cHeld, cChanged, cSnapshot}) {
    SCOPED_TRACE(testing::Message() << "case " << int(c));
    Reopen();
    // A plain walk: every data block in memory, the records in storage order.
    auto walk = [&](TnxBaseTransaction* aTrans) {
      std::vector<std::pair<std::int64_t, std::uint32_t>> seen;
      std::vector<std::uint8_t> buf(kLen);
      std::uint8_t* data = buf.data();
      std::int64_t ref = 0;
      Engine->Iterate(aTrans, ref, &data, [&](void*, std::int64_t r, std::uint8_t* rec) {
        seen.emplace_back(r, nxGetCardinal(rec));
        return rirContinue;
      }, nullptr, nullptr);
      return seen;
    };
    const auto before = walk(nullptr);
    ASSERT_EQ(before.size(), 400u);
    std::vector<TnxBlockNumber> blocks;
    for (const auto& [r, v] : before)
      if (blocks.empty() || blocks.back() != nxRefBlock(r)) blocks.push_back(nxRefBlock(r));
    ASSERT_GE(blocks.size(), 5u);
    const TnxBlockNumber kept = blocks[1];
    TnxBlockHold held;
    std::unique_ptr<TTestTransaction> open, snapshot;
    if (c == cHeld) held.Block = Table->Main->GetBlock(nullptr, kept, 0, false, held.Method);
    if (c == cChanged) {
      // Read by another meanwhile, the committed bytes stay beside the transaction's copy.
      TnxBlockHold reader;
      reader.Block = Table->Main->GetBlock(nullptr, kept, 0, false, reader.Method);
      open = Db->Begin(false);
      Engine->UpdateRecord(open.get(), before[45].first, Rec(9000).data(), nullptr);
      ASSERT_EQ(nxRefBlock(before[45].first), kept);
    }
    if (c == cSnapshot) {
      snapshot = Db->Begin(false, true);
      EXPECT_EQ(Read(snapshot.get(), before[45].first), 45u);
      auto u = Db->Begin(false);
      Engine->UpdateRecord(u.get(), before[45].first, Rec(9001).data(), nullptr);
      u->Commit();
    }
    const std::uint64_t r0 = Db->BufMgr.BlocksRead();
    {
      TnxReadOnceScope once({c == cOtherFile ? other.File.get() : Table->File.get()});
      auto seen = walk(open.get());
      ASSERT_EQ(seen.size(), before.size());
      for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].first, before[i].first);
        if (i != 45) {
          EXPECT_EQ(seen[i].second, before[i].second);
        }
      }
    }
    EXPECT_EQ(Db->BufMgr.BlocksRead(), r0);  // the walk itself found every block in memory
    held.Release();
    const auto after = walk(nullptr);
    const std::uint64_t dropped = Db->BufMgr.BlocksRead() - r0;
    const std::uint64_t n = blocks.size();
    EXPECT_EQ(dropped, c == cAlone ? n - 1 : c == cOtherFile ? 0 : n - 2);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[45].second, c == cSnapshot ? 9001u : 45u);
    if (snapshot) {
      EXPECT_EQ(Read(snapshot.get(), before[45].first), 45u);  // the older bytes are still there
      snapshot->Commit();
    }
    if (open) {
      EXPECT_EQ(Read(open.get(), before[45].first), 9000u);
      open->Rollback();
    }
    EXPECT_EQ(Read(nullptr, before[45].first), c == cSnapshot ? 9001u : 45u);
  }
  other.Close();
}

TEST_F(StaticRecordEngine, RunsGiveTheRecordsOfSingleSteps) {
  auto t = Db->Begin();
  std::vector<std::int64_t> refs;
  for (std::uint32_t v = 0; v < 130; ++v) refs.push_back(Add(t.get(), v));
  t->Commit();
  t = Db->Begin();
  for (std::uint32_t i = 0; i < 130; ++i)
    if (i % 7 == 3 || (i >= 40 && i < 80) || i == 129) Engine->DeleteRecord(t.get(), refs[i]);
  t->Commit();

  constexpr std::size_t kStride = kLen + 3;
  auto check = [&](TnxBaseTransaction* aTrans) {
    std::vector<std::int64_t> starts{0, refs[3], refs[45]};
    for (const auto& [ref, value] : Forward(aTrans)) starts.push_back(ref);
    for (std::int64_t from : starts)
      for (std::int32_t most : {1, 2, 7, 39, 40, 41, 200}) ExpectRunAsSteps(*Engine, aTrans, from, most, kLen, kStride);
  };
  t = Db->Begin();
  check(t.get());
  // The transaction's own changes: a freed record, records in freed slots and a new block.
  Engine->DeleteRecord(t.get(), refs[1]);
  for (std::uint32_t v = 500; v < 560; ++v) Add(t.get(), v);
  check(t.get());
  const auto pending = Forward(t.get());
  t->Rollback();
  t = Db->Begin();
  EXPECT_NE(Forward(t.get()), pending);
  check(t.get());
  std::vector<std::int64_t> none(1);
  std::vector<std::uint8_t> out(kLen);
  EXPECT_EQ(Engine->ReadNextRecords(t.get(), refs[128], none.data(), out.data(), kLen, 0), 0);
  EXPECT_EQ(Engine->ReadNextRecords(t.get(), refs[128], none.data(), out.data(), kLen, 1), 0);
  t->Rollback();
}

// Short records fill a block with more slots than a word of the in-use bitmap holds: runs read
// them a word at a time and still hand what single steps hand, from any start (a freed place
// too), over a word with no record, records at the ends of words and blocks, and a last word
// that is only partly slots.
TEST_F(StaticRecordEngine, RunsOfShortRecordsGiveTheRecordsOfSingleSteps) {
  constexpr std::uint16_t kShort = 13;
  TTestTable small(*Db, "v.nx1");
  small.Create();
  std::unique_ptr<TnxStaticRecordEngine> e;
  {
    auto t = Db->Begin(false);
    e = std::make_unique<TnxStaticRecordEngine>(small.Main.get(), kShort, nxNewTableFileVersion, t.get());
    t->Commit();
  }
  const std::uint32_t per = e->RecsPerBlock();
  ASSERT_GT(per, 128u);
  ASSERT_NE(per % 64, 0u);
  std::vector<std::int64_t> refs;
  {
    auto t = Db->Begin();
    for (std::uint32_t v = 0; v < 3 * per; ++v) {
      std::int64_t ref = 0;
      e->AddRecord(t.get(), ref, Rec(v, kShort).data());
      refs.push_back(ref);
    }
    for (std::uint32_t i = 0; i < 3 * per; ++i) {
      const std::uint32_t slot = i % per;  // 0-based within its block
      if (i % 3 == 1 || (i < per && slot >= 64 && slot < 128) || slot == 0 || i == per - 1)
        e->DeleteRecord(t.get(), refs[i]);
    }
    t->Commit();
  }
  auto t = Db->Begin(false, true);
  std::vector<std::int64_t> starts{0, refs[1], refs[63], refs[64], refs[127], refs[per - 2], refs[per], refs[2 * per + 5]};
  for (std::int64_t from : starts)
    for (std::int32_t most : {1, 2, 63, 64, 65, 500, 2000}) ExpectRunAsSteps(*e, t.get(), from, most, kShort, kShort);
  t->Rollback();
}

TEST_F(StaticRecordEngine, BadReferencesAndDamagedBlocksAreRefused) {
  auto t = Db->Begin();
  std::int64_t a = Add(t.get(), 1);
  std::int64_t b = Add(t.get(), 2);
  for (std::uint32_t v = 3; v <= 45; ++v) Add(t.get(), v);  // a second block
  Engine->DeleteRecord(t.get(), b);
  TnxBlockNumber blk = nxRefBlock(a);
  EXPECT_EQ(CodeOfRecStatic([&] { Read(t.get(), b); }), DBIERR_RECDELETED);
  EXPECT_EQ(CodeOfRecStatic([&] { Engine->DeleteRecord(t.get(), b); }), DBIERR_RECDELETED);
  EXPECT_EQ(CodeOfRecStatic([&] { Engine->UpdateRecord(t.get(), b, Rec(1).data(), nullptr); }), DBIERR_RECDELETED);
  // A read and a deletion refuse a bad reference alike, the block's number before the slot; a
  // refused deletion changes nothing (the live records and the header's counts stay).
  const std::uint32_t before = Count(t.get());
  const std::pair<std::int64_t, TnxErrorCode> bad[] = {{nxMakeRef(blk, 0), DBIERR_NX_BADREFNR},
                                                      {nxMakeRef(blk, 41), DBIERR_NX_BADREFNR},
                                                      {nxMakeRef(100000, 1), DBIERR_NX_BADBLOCKNUMBER},
                                                      {nxMakeRef(0, 1), DBIERR_NX_BADBLOCKNUMBER},
                                                      {nxMakeRef(100000, 0), DBIERR_NX_BADBLOCKNUMBER},
                                                      {nxMakeRef(0, 41), DBIERR_NX_BADBLOCKNUMBER}};
  for (const auto& [ref, code] : bad) {
    EXPECT_EQ(CodeOfRecStatic([&] { Read(t.get(), ref); }), code) << ref;
    EXPECT_EQ(CodeOfRecStatic([&] { Engine->DeleteRecord(t.get(), ref); }), code) << ref;
  }
  EXPECT_EQ(Count(t.get()), before);
  EXPECT_EQ(Read(t.get(), a), 1u);
  t->Commit();

  // A damaged data block: wrong signature, a live count above R, a list that runs in a circle.
  Patch(blk, 0, {'X', 'X', 'X', 'X'});
  t = Db->Begin();
  EXPECT_EQ(CodeOfRecStatic([&] { Read(t.get(), a); }), DBIERR_NX_NOTDATABLOCK);
  EXPECT_EQ(CodeOfRecStatic([&] { Forward(t.get()); }), DBIERR_NX_NOTDATABLOCK);
  t->Rollback();
  Patch(blk, 0, {'N', 'X', 'D', 'H'});
  Patch(blk, nxdbLiveCount, {0xFF, 0x00});
  t = Db->Begin();
  EXPECT_EQ(CodeOfRecStatic([&] { Read(t.get(), a); }), DBIERR_NX_NOTDATABLOCK);
  t->Rollback();
  Patch(blk, nxdbLiveCount, {40, 0});
  std::vector<std::uint8_t> self(4);
  nxPutCardinal(self.data(), blk);
  Patch(blk, nxdbNext, self);
  t = Db->Begin();
  EXPECT_EQ(Read(t.get(), a), 1u);
  EXPECT_EQ(CodeOfRecStatic([&] { Forward(t.get()); }), DBIERR_NX_NOTDATABLOCK);
  std::int64_t ref = 0;
  EXPECT_EQ(CodeOfRecStatic([&] {
              Engine->Iterate(t.get(), ref, nullptr, [](void*, std::int64_t, std::uint8_t*) { return rirContinue; },
                              nullptr, nullptr);
            }),
            DBIERR_NX_NOTDATABLOCK);
  t->Rollback();
}

// Records read by a list of references (an index's run, scattered over the blocks, some in one
// block, some repeated, more than one stretch of the cache's lock) are the records single reads
// give, the transaction's own changes included; a bad reference anywhere in the list is refused
// as a single read refuses it.
TEST_F(StaticRecordEngine, ListedReadsGiveTheRecordsOfSingleReads) {
  auto t = Db->Begin();
  std::vector<std::int64_t> refs;
  for (std::uint32_t v = 0; v < 400; ++v) refs.push_back(Add(t.get(), v));
  Engine->DeleteRecord(t.get(), refs[17]);
  t->Commit();
  std::vector<std::int64_t> list;
  std::mt19937 rng(7);
  for (int i = 0; i < 150; ++i) {
    const std::size_t k = rng() % refs.size();
    if (k != 17) list.push_back(refs[k]);
  }
  list.push_back(list.front());
  list.push_back(refs[18]);
  list.push_back(refs[19]);
  constexpr std::size_t kStride = kLen + 5;
  auto check = [&](TnxBaseTransaction* aTrans, const std::vector<std::int64_t>& aList) {
    std::vector<std::uint8_t> out(aList.size() * kStride, 0xEE);
    Engine->ReadRecords(aTrans, aList.data(), static_cast<std::int32_t>(aList.size()), out.data(), kStride);
    std::vector<std::uint8_t> one(kLen);
    for (std::size_t i = 0; i < aList.size(); ++i) {
      Engine->ReadRecord(aTrans, aList[i], one.data());
      ASSERT_EQ(std::vector<std::uint8_t>(out.begin() + i * kStride, out.begin() + i * kStride + kLen), one) << i;
      // The bytes between the records are the caller's.
      EXPECT_EQ(out[i * kStride + kLen], 0xEE);
    }
  };
  t = Db->Begin();
  check(t.get(), list);
  // The transaction's own changes: a changed record and records in a block of its own.
  Engine->UpdateRecord(t.get(), list[3], Rec(9999).data(), nullptr);
  std::vector<std::int64_t> mine = list;
  for (std::uint32_t v = 1000; v < 1050; ++v) mine.insert(mine.begin() + (v % 40), Add(t.get(), v));
  check(t.get(), mine);
  t->Rollback();

  t = Db->Begin();
  std::vector<std::uint8_t> out(list.size() * kLen);
  const TnxBlockNumber blk = nxRefBlock(refs[0]);
  const std::pair<std::int64_t, TnxErrorCode> bad[] = {{refs[17], DBIERR_RECDELETED},
                                                      {nxMakeRef(blk, 0), DBIERR_NX_BADREFNR},
                                                      {nxMakeRef(blk, 41), DBIERR_NX_BADREFNR},
                                                      {nxMakeRef(100000, 1), DBIERR_NX_BADBLOCKNUMBER},
                                                      {nxMakeRef(0, 1), DBIERR_NX_BADBLOCKNUMBER}};
  for (const auto& [ref, code] : bad)
    for (std::size_t at : {std::size_t{0}, std::size_t{40}, list.size() - 1}) {
      std::vector<std::int64_t> l = list;
      l[at] = ref;
      EXPECT_EQ(CodeOfRecStatic([&] {
                  Engine->ReadRecords(t.get(), l.data(), static_cast<std::int32_t>(l.size()), out.data(), kLen);
                }),
                code)
          << ref << " at " << at;
    }
  t->Rollback();
  // A damaged block in the list.
  Patch(nxRefBlock(list[50]), 0, {'X', 'X', 'X', 'X'});
  t = Db->Begin();
  EXPECT_EQ(CodeOfRecStatic([&] {
              Engine->ReadRecords(t.get(), list.data(), static_cast<std::int32_t>(list.size()), out.data(), kLen);
            }),
            DBIERR_NX_NOTDATABLOCK);
  t->Rollback();
}

TEST_F(StaticRecordEngine, RecoverIterateReadsRawBlocks) {
  auto t = Db->Begin();
  std::vector<std::int64_t> refs;
  for (std::uint32_t v = 0; v < 10; ++v) refs.push_back(Add(t.get(), v));
  Engine->DeleteRecord(t.get(), refs[4]);
  t->Commit();
  std::vector<std::uint8_t> raw(4096);
  TnxBlockNumber blk = nxRefBlock(refs[0]);
  int fd = ::open(Db->Path("t.nx1").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pread(fd, raw.data(), raw.size(), off_t(blk) * 4096), 4096);
  ::close(fd);
  std::vector<std::uint32_t> seen;
  std::uint8_t* addr = nullptr;
  auto it = [&](void*, std::int64_t r, std::uint8_t* rec) {
    EXPECT_EQ(r, 0);
    seen.push_back(nxGetCardinal(rec));
    return rirContinue;
  };
  EXPECT_EQ(Engine->RecoverIterate(raw.data(), blk, &addr, it, nullptr), rirContinue);
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{0, 1, 2, 3, 5, 6, 7, 8, 9}));
  seen.clear();
  EXPECT_EQ(Engine->RecoverIterate(raw.data(), blk + 1, &addr, it, nullptr), rirContinue);
  EXPECT_TRUE(seen.empty()) << "a block that is not its own number is skipped";
}

// A model of the table in memory against the engine: random inserts, updates and deletes in
// transactions that are committed or rolled back; after each transaction the whole table is
// compared, in storage order, with the count in the header.
TEST_F(StaticRecordEngine, RandomChangesMatchAModel) {
  std::mt19937 rng(1234);
  std::map<std::int64_t, std::uint32_t> model;
  std::uint32_t next = 1;
  for (int round = 0; round < 60; ++round) {
    auto t = Db->Begin();
    std::map<std::int64_t, std::uint32_t> work = model;
    int ops = 1 + int(rng() % 60);
    for (int i = 0; i < ops; ++i) {
      unsigned what = rng() % 10;
      if (what < 5 || work.empty()) {
        std::int64_t r = Add(t.get(), next);
        ASSERT_EQ(work.count(r), 0u);
        work[r] = next++;
      } else {
        auto it = work.begin();
        std::advance(it, rng() % work.size());
        if (what < 8) {
          Engine->UpdateRecord(t.get(), it->first, Rec(next).data(), nullptr);
          it->second = next++;
        } else {
          Engine->DeleteRecord(t.get(), it->first);
          work.erase(it);
        }
      }
    }
    if (rng() % 4 == 0) {
      t->Rollback();
    } else {
      t->Commit();
      model = work;
    }
    t = Db->Begin(false, true);
    ASSERT_EQ(Count(t.get()), model.size());
    auto all = Forward(t.get());
    std::vector<std::pair<std::int64_t, std::uint32_t>> want(model.begin(), model.end());
    // Storage order is block creation order, then slot order; block numbers grow with creation here.
    ASSERT_EQ(all, want) << "round " << round;
    t->Rollback();
  }
  Reopen();
  auto t = Db->Begin();
  EXPECT_EQ(Forward(t.get()).size(), model.size());
  t->Rollback();
}

// A run appended in one call lands where the same records added one by one land: the same places,
// the same header (counts, free chain, block list) and the same blocks, after holes were freed and
// across new blocks; a run rolled back leaves the table as it was; both tables reopen alike.
TEST_F(StaticRecordEngine, AppendedRunMatchesRecordsAddedOneByOne) {
  TTestTable twin(*Db, "u.nx1");
  std::unique_ptr<TnxStaticRecordEngine> single = CreateTwin(twin);
  auto addOne = [&](TnxBaseTransaction* aTrans, std::uint32_t v) {
    std::int64_t ref = 0;
    single->AddRecord(aTrans, ref, Rec(v).data());
    return ref;
  };
  // Both tables: two and a half blocks, then holes in the first and the third block.
  {
    auto t = Db->Begin();
    std::vector<std::int64_t> a, b;
    for (std::uint32_t v = 0; v < 100; ++v) {
      a.push_back(Add(t.get(), v));
      b.push_back(addOne(t.get(), v));
    }
    ASSERT_EQ(a, b);
    for (std::size_t i : {3u, 90u, 4u, 95u}) {
      Engine->DeleteRecord(t.get(), a[i]);
      single->DeleteRecord(t.get(), b[i]);
    }
    t->Commit();
  }
  std::vector<std::uint8_t> run;
  const std::size_t n = 150;
  for (std::uint32_t v = 0; v < n; ++v) {
    std::vector<std::uint8_t> r = Rec(1000 + v);
    run.insert(run.end(), r.begin(), r.end());
  }
  auto header = [&](TnxBlockAccess* aFile, TnxStaticRecordEngine* aEngine, TnxBaseTransaction* aTrans) {
    std::unique_ptr<TnxBaseFileHeaderAccess> ha = aFile->HeaderAccess(aTrans, false);
    const std::uint8_t* sec = ha->Header() + aEngine->HeaderSection();
    return std::vector<std::uint8_t>(sec, sec + nxsrhSectionSize);
  };
  auto compare = [&](TnxBaseTransaction* aTrans, std::uint32_t aCount) {
    EXPECT_EQ(Count(aTrans), aCount);
    std::uint32_t c = 0;
    single->GetRecordCount(aTrans, c);
    EXPECT_EQ(c, aCount);
    EXPECT_EQ(header(Table->Main.get(), Engine.get(), aTrans), header(twin.Main.get(), single.get(), aTrans));
    std::vector<std::pair<std::int64_t, std::uint32_t>> other;
    std::vector<std::uint8_t> r(kLen);
    for (std::int64_t ref = 0;;) {
      single->ReadNextRecord(aTrans, ref, ref, r.data());
      if (ref == 0) break;
      other.emplace_back(ref, nxGetCardinal(r.data()));
    }
    auto mine = Forward(aTrans);
    EXPECT_EQ(mine.size(), aCount);
    EXPECT_EQ(mine, other);
    for (const auto& [ref, v] : mine) EXPECT_EQ(Read(aTrans, ref), v);
  };

  // Rolled back: nothing of the run stays.
  {
    auto t = Db->Begin();
    Engine->AddRecords(t.get(), run.data(), kLen, n, nullptr);
    EXPECT_EQ(Count(t.get()), 96u + n);
    t->Rollback();
    t = Db->Begin(false, true);
    compare(t.get(), 96);
    t->Rollback();
  }
  {
    auto t = Db->Begin();
    std::vector<std::int64_t> refs(n), want;
    Engine->AddRecords(t.get(), run.data(), kLen, n, refs.data());
    for (std::uint32_t v = 0; v < n; ++v) want.push_back(addOne(t.get(), 1000 + v));
    EXPECT_EQ(refs, want);
    // The holes are filled first, the freed slot of the last block before a new block.
    EXPECT_EQ(nxRefBlock(refs[0]), nxRefBlock(refs[1]));
    t->Commit();
    t = Db->Begin(false, true);
    compare(t.get(), 96 + n);
    t->Rollback();
  }
  Reopen();
  single.reset();
  twin.Close();
  ASSERT_EQ(twin.Open(), 0);
  single = std::make_unique<TnxStaticRecordEngine>(twin.Main.get(), kLen, nxNewTableFileVersion, nullptr);
  auto t = Db->Begin(false, true);
  compare(t.get(), 96 + n);
  t->Rollback();
  // An empty run changes nothing.
  t = Db->Begin();
  Engine->AddRecords(t.get(), run.data(), kLen, 0, nullptr);
  compare(t.get(), 96 + n);
  t->Commit();
}

// A run deleted in one call leaves what the same records deleted one by one leave: the same
// header (counts, free chain), the same records and the same places for records added after,
// across blocks, back to an earlier block and past records deleted before (shown to the check as
// null and passed by). The check sees each record as stored before it goes; its refusal ends the
// run there; a bad reference is raised with the records before it deleted; a rollback undoes the
// run. The engine's own run and the contract's plain loop are both held to the single steps.
TEST_F(StaticRecordEngine, DeletedRunMatchesRecordsDeletedOneByOne) {
  TTestTable twin(*Db, "u.nx1");
  std::unique_ptr<TnxStaticRecordEngine> single = CreateTwin(twin);
  // Both tables: 130 records over four blocks (40 a block), two of them deleted before.
  std::vector<std::int64_t> refs;
  {
    auto t = Db->Begin();
    for (std::uint32_t v = 0; v < 130; ++v) {
      std::int64_t b = 0;
      refs.push_back(Add(t.get(), v));
      single->AddRecord(t.get(), b, Rec(v).data());
      ASSERT_EQ(refs.back(), b);
    }
    for (std::size_t i : {5u, 50u}) {
      Engine->DeleteRecord(t.get(), refs[i]);
      single->DeleteRecord(t.get(), refs[i]);
    }
    t->Commit();
  }
  ASSERT_EQ(nxRefBlock(refs[0]), nxRefBlock(refs[39]));
  ASSERT_NE(nxRefBlock(refs[39]), nxRefBlock(refs[40]));
  auto section = [&](TnxBlockAccess* aFile, TnxStaticRecordEngine* aEngine, TnxBaseTransaction* aTrans) {
    std::unique_ptr<TnxBaseFileHeaderAccess> ha = aFile->HeaderAccess(aTrans, false);
    const std::uint8_t* sec = ha->Header() + aEngine->HeaderSection();
    return std::vector<std::uint8_t>(sec, sec + nxsrhSectionSize);
  };
  auto walk = [](TnxStaticRecordEngine* aEngine, TnxBaseTransaction* aTrans) {
    std::vector<std::pair<std::int64_t, std::uint32_t>> out;
    std::vector<std::uint8_t> r(kLen);
    for (std::int64_t ref = 0;;) {
      aEngine->ReadNextRecord(aTrans, ref, ref, r.data());
      if (ref == 0) break;
      out.emplace_back(ref, nxGetCardinal(r.data()));
    }
    return out;
  };
  // The same table state, and the same places for the records added next.
  auto compare = [&](TnxBaseTransaction* aTrans) {
    EXPECT_EQ(section(Table->Main.get(), Engine.get(), aTrans), section(twin.Main.get(), single.get(), aTrans));
    EXPECT_EQ(walk(Engine.get(), aTrans), walk(single.get(), aTrans));
    for (std::uint32_t v = 900; v < 905; ++v) {
      std::int64_t b = 0;
      single->AddRecord(aTrans, b, Rec(v).data());
      EXPECT_EQ(Add(aTrans, v), b);
    }
  };

  // Ascending over three blocks with a record deleted before, then back to the first block and a
  // record twice (gone the second time).
  std::vector<std::size_t> picks;
  for (std::size_t i = 0; i < 100; i += 3) picks.push_back(i);
  picks.insert(picks.end(), {50, 1, 2, 99});
  std::vector<std::int64_t> run;
  for (std::size_t i : picks) run.push_back(refs[i]);
  for (bool plain : {false, true}) {
    SCOPED_TRACE(plain ? "plain loop" : "engine's run");
    auto deleteRun = [&](TnxBaseTransaction* aTrans, const std::vector<std::int64_t>& aRefs,
                         const TnxDeleteRunCheck& aCheck) {
      return plain ? Engine->TnxBaseRecordEngine::DeleteRecordRun(aTrans, aRefs.data(), aRefs.size(), aCheck)
                   : Engine->DeleteRecordRun(aTrans, aRefs.data(), aRefs.size(), aCheck);
    };
    // Everything through: what the check saw, and the table as single deletions leave it.
    {
      auto t = Db->Begin();
      std::vector<std::pair<std::int64_t, std::int64_t>> seen;  // reference, value or -1
      const TnxErrorCode r = deleteRun(t.get(), run, [&](std::int64_t aRef, const std::uint8_t* aRecord) {
        if (aRecord) {
          EXPECT_EQ(std::vector<std::uint8_t>(aRecord, aRecord + kLen), Rec(nxGetCardinal(aRecord)));
        }
        seen.emplace_back(aRef, aRecord ? std::int64_t(nxGetCardinal(aRecord)) : -1);
        return TnxErrorCode(0);
      });
      EXPECT_EQ(r, 0u);
      std::vector<std::pair<std::int64_t, std::int64_t>> want;
      std::set<std::size_t> gone{5, 50};
      for (std::size_t i : picks) {
        want.emplace_back(refs[i], gone.count(i) ? -1 : std::int64_t(i));
        if (!gone.count(i)) single->DeleteRecord(t.get(), refs[i]);
        gone.insert(i);
      }
      EXPECT_EQ(seen, want);
      EXPECT_EQ(Count(t.get()), 128u - (gone.size() - 2));
      compare(t.get());
      t->Rollback();
    }
    // Rolled back: both tables as before.
    {
      auto t = Db->Begin();
      EXPECT_EQ(Count(t.get()), 128u);
      compare(t.get());
      t->Rollback();
    }
    // Refused at the tenth record: the nine before it go, it and the rest stay.
    {
      auto t = Db->Begin();
      int asked = 0;
      const TnxErrorCode r = deleteRun(t.get(), run, [&](std::int64_t, const std::uint8_t*) {
        return TnxErrorCode(++asked == 10 ? 9729 : 0);
      });
      EXPECT_EQ(r, 9729u);
      EXPECT_EQ(asked, 10);
      for (std::size_t k = 0; k < 9; ++k) single->DeleteRecord(t.get(), run[k]);
      compare(t.get());
      t->Rollback();
    }
    // A reference of no slot: raised as a single deletion raises it, the records before it gone.
    {
      auto t = Db->Begin();
      std::vector<std::int64_t> bad{refs[0], refs[1], nxMakeRef(nxRefBlock(refs[0]), 41), refs[2]};
      EXPECT_EQ(CodeOfRecStatic([&] {
                  deleteRun(t.get(), bad, [](std::int64_t, const std::uint8_t*) { return TnxErrorCode(0); });
                }),
                DBIERR_NX_BADREFNR);
      single->DeleteRecord(t.get(), refs[0]);
      single->DeleteRecord(t.get(), refs[1]);
      compare(t.get());
      t->Rollback();
    }
  }
}

}  // namespace
}  // namespace korvi

namespace korvi {
namespace {

// Emptied whole: the blocks stay the table's with every slot free; the records were there until
// the commit (a rollback brings each back), a number of one reads as deleted afterwards, and the
// records added next fill the old blocks in list order before the file grows.
TEST_F(StaticRecordEngine, ClearedTableKeepsItsBlocksEmptyAndRollsBack) {
  std::vector<std::int64_t> refs;
  {
    auto t = Db->Begin();
    for (std::uint32_t v = 0; v < 130; ++v) refs.push_back(Add(t.get(), v));  // four blocks
    // Free slots in two blocks and a full block between them: the chains are not the new ones.
    for (std::size_t i : {5u, 6u, 90u}) Engine->DeleteRecord(t.get(), refs[i]);
    t->Commit();
  }
  std::set<TnxBlockNumber> blocks;
  for (std::int64_t r : refs) blocks.insert(nxRefBlock(r));
  ASSERT_EQ(blocks.size(), 4u);
  std::uint32_t used = 0;
  {
    auto t = Db->Begin();
    used = Table->Main->UsedBlocksFor(t.get());
    std::uint32_t n = 0;
    ASSERT_TRUE(Engine->ClearRecords(t.get(), n));
    EXPECT_EQ(n, 127u);
    EXPECT_EQ(Count(t.get()), 0u);
    EXPECT_TRUE(Forward(t.get()).empty());
    t->Rollback();
  }
  {
    auto t = Db->Begin();
    EXPECT_EQ(Count(t.get()), 127u);
    auto all = Forward(t.get());
    ASSERT_EQ(all.size(), 127u);
    std::uint32_t n = 0;
    ASSERT_TRUE(Engine->ClearRecords(t.get(), n));
    EXPECT_EQ(n, 127u);
    t->Commit();
  }
  Reopen();
  auto t = Db->Begin();
  EXPECT_EQ(Count(t.get()), 0u);
  EXPECT_TRUE(Forward(t.get()).empty());
  for (std::size_t i : {0u, 5u, 129u})
    EXPECT_EQ(CodeOfRecStatic([&] { Read(t.get(), refs[i]); }), DBIERR_RECDELETED) << i;
  // An empty table cleared again stays empty.
  std::uint32_t n = 7;
  ASSERT_TRUE(Engine->ClearRecords(t.get(), n));
  EXPECT_EQ(n, 0u);
  // 160 records fill the four blocks slot by slot, in the blocks' list order.
  std::vector<std::int64_t> again;
  for (std::uint32_t v = 0; v < 160; ++v) again.push_back(Add(t.get(), 1000 + v));
  std::vector<std::int64_t> order;
  for (std::int64_t r : refs)
    if (order.empty() || nxRefBlock(order.back()) != nxRefBlock(r)) order.push_back(r);
  for (std::size_t b = 0; b < 4; ++b)
    for (std::uint32_t s = 1; s <= 40; ++s)
      EXPECT_EQ(again[b * 40 + s - 1], nxMakeRef(nxRefBlock(order[b]), s)) << b << " " << s;
  EXPECT_EQ(Table->Main->UsedBlocksFor(t.get()), used);
  EXPECT_EQ(Count(t.get()), 160u);
  auto all = Forward(t.get());
  ASSERT_EQ(all.size(), 160u);
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].second, 1000u + i);
  t->Commit();
}

// A header whose count differs from the records its blocks hold is a damaged file: refused.
TEST_F(StaticRecordEngine, ClearRefusesACountTheBlocksDoNotHold) {
  {
    auto t = Db->Begin();
    for (std::uint32_t v = 0; v < 50; ++v) Add(t.get(), v);
    t->Commit();
  }
  auto t = Db->Begin();
  {
    std::unique_ptr<TnxBaseFileHeaderAccess> ha = Table->Main->HeaderAccess(t.get(), true);
    nxPutCardinal(ha->Header() + Engine->HeaderSection() + nxsrhRecordCount, 49);
  }
  std::uint32_t n = 0;
  EXPECT_EQ(CodeOfRecStatic([&] { Engine->ClearRecords(t.get(), n); }), DBIERR_HEADERCORRUPT);
  t->Rollback();
}

// The child of the crash below: with KORVI_TEST_CLEAR_CHILD naming the folder, it empties the
// table in a transaction, reports, and waits for its kill without committing.
TEST(StaticRecordClearChild, EmptiesAndWaitsForTheKill) {
  const char* folder = std::getenv("KORVI_TEST_CLEAR_CHILD");
  if (!folder) GTEST_SKIP() << "the child of ACrashBeforeTheCommitKeepsEveryRecord";
  nxSetThreadTimeout(0, true);
  TTestDatabase db(folder);
  TTestTable table(db, "t.nx1");
  ASSERT_EQ(table.Open(), 0);
  TnxStaticRecordEngine engine(table.Main.get(), kLen, nxNewTableFileVersion, nullptr);
  auto t = db.Begin();
  std::uint32_t n = 0;
  ASSERT_TRUE(engine.ClearRecords(t.get(), n));
  std::int64_t report = n;
  ASSERT_EQ(::write(3, &report, sizeof(report)), ssize_t(sizeof(report)));
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

// Killed after emptying the table and before the commit: every record is there after recovery.
TEST(StaticRecordClear, ACrashBeforeTheCommitKeepsEveryRecord) {
  nxSetThreadTimeout(0, true);
  TTempFolder folder;
  std::vector<std::int64_t> refs;
  {
    TTestDatabase db(folder.Path);
    TTestTable table(db, "t.nx1");
    table.Create();
    auto t = db.Begin(false);
    TnxStaticRecordEngine engine(table.Main.get(), kLen, nxNewTableFileVersion, t.get());
    t->Commit();
    t = db.Begin();
    for (std::uint32_t v = 0; v < 4000; ++v) {
      std::int64_t ref = 0;
      engine.AddRecord(t.get(), ref, Rec(v).data());
      refs.push_back(ref);
    }
    t->Commit();
  }
  const test::TKilledChild c = test::RunKilledChild("engine_storage_tests", "StaticRecordClearChild.*",
                                                    {{"KORVI_TEST_CLEAR_CHILD", folder.Path}}, 100, true, -1);
  ASSERT_TRUE(c.Signalled) << c.ChildError;
  ASSERT_EQ(c.Reported, 4000) << c.ChildError;
  TTestDatabase db(folder.Path);
  TTestTable table(db, "t.nx1");
  ASSERT_EQ(table.Open(), 0);
  TnxStaticRecordEngine engine(table.Main.get(), kLen, nxNewTableFileVersion, nullptr);
  auto t = db.Begin();
  std::uint32_t count = 0;
  engine.GetRecordCount(t.get(), count);
  EXPECT_EQ(count, 4000u);
  std::vector<std::uint8_t> r(kLen);
  std::int64_t ref = 0;
  for (std::uint32_t v = 0; v < 4000; ++v) {
    engine.ReadNextRecord(t.get(), ref, ref, r.data());
    ASSERT_EQ(ref, refs[v]);
    ASSERT_EQ(r, Rec(v));
  }
  engine.ReadNextRecord(t.get(), ref, ref, r.data());
  EXPECT_EQ(ref, 0);
  t->Rollback();
}

}  // namespace
}  // namespace korvi
