// Heaps: the layout of segments inside one block (allocation, resizing, freeing, compaction, walks,
// free space, damaged layouts) and the heap over a table file (choice of block, directory of blocks
// with room, blocks given back, transactions, reopening, damaged blocks, a random run against a
// model with a structural check of the file).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>

#include "engine/base/nxsdStorageDescriptors.h"
#include "engine/storage/tests/HeapKit.h"

namespace korvi {
namespace {

using test::TTempFolder;
using test::TTestDatabase;
using test::TTestTable;

template <class E>
TnxErrorCode CodeOfHeaps(const std::function<void()>& aAction, std::string* aMessage = nullptr) {
  try {
    aAction();
  } catch (const E& e) {
    if (aMessage) *aMessage = e.ErrorString();
    return e.ErrorCode();
  }
  return 0;
}

std::vector<std::uint8_t> BytesHeaps(std::uint32_t aSeed, std::uint32_t aLen) {
  std::vector<std::uint8_t> v(aLen);
  std::uint32_t x = aSeed * 2654435761u + 1;
  for (auto& c : v) {
    x = x * 1103515245u + 12345u;
    c = static_cast<std::uint8_t>(x >> 16);
  }
  return v;
}

// ---- Block heap ------------------------------------------------------------------------------------------

class BlockHeap : public ::testing::Test {
protected:
  BlockHeap() : Desc(nullptr), Engine(&Desc, nxNewTableFileVersion, 16, 4092), Block(4096, 0) {
    nxSetSignature(Block.data(), "NXHD");
    nxPutCardinal(Block.data() + nxbhThisBlock, 7);
    Engine.SetOnChanged([this](PnxBlock, std::uint16_t aCount, std::uint16_t aFree, std::uint16_t aRecoverable) {
      ++Changes;
      LastCount = aCount;
      LastSpace = aFree + aRecoverable;
    });
    Engine.InitBlock(Block.data());
  }
  std::uint32_t Alloc(std::uint32_t aSeed, std::uint16_t aLen) {
    std::uint32_t seg = 0;
    std::uint8_t* p = Engine.AllocSegment(Block.data(), aLen, seg);
    EXPECT_NE(p, nullptr) << aLen;
    if (!p) return 0;
    std::vector<std::uint8_t> v = BytesHeaps(aSeed, aLen);
    std::memcpy(p, v.data(), aLen);
    return seg;
  }
  std::vector<std::uint8_t> Get(std::uint32_t aSeg) {
    std::uint16_t size = 0;
    std::uint8_t* p = Engine.GetSegment(Block.data(), aSeg, size);
    return std::vector<std::uint8_t>(p, p + size);
  }
  std::uint16_t Word(std::uint32_t aOffset) const { return nxGetWord(Block.data() + aOffset); }

  TnxBaseBlockHeapDescriptor Desc;
  TnxNonfragmentingBlockHeapEngine Engine;
  std::vector<std::uint8_t> Block;
  int Changes = 0;
  std::uint16_t LastCount = 0;
  std::uint32_t LastSpace = 0;
};

TEST_F(BlockHeap, GeometryOfAFreshBlock) {
  // H = ((16 + 7) div 4) x 4 = 20; one free area of B - H - 12 bytes.
  EXPECT_EQ(Engine.SegmentsStart(), 20u);
  EXPECT_EQ(Engine.MaxSegmentSize(), 4060u);
  EXPECT_EQ(Engine.GetFreespace(Block.data()), 4060u);
  EXPECT_EQ(Word(4092 - 8), 20u);
  EXPECT_EQ(Word(20), 4060u);
  TnxBaseBlockHeapDescriptor d(nullptr);
  EXPECT_EQ(TnxNonfragmentingBlockHeapEngine(&d, nxNewTableFileVersion, 16, 4096).MaxSegmentSize(), 4064u);
  EXPECT_EQ(TnxNonfragmentingBlockHeapEngine(&d, nxNewTableFileVersion, 24, 4092).SegmentsStart(), 28u);
  // The largest segment fills the block: no free area is left and nothing more fits.
  std::uint32_t seg = Alloc(1, 4060);
  EXPECT_EQ(seg, 1u);
  EXPECT_EQ(Word(4092 - 10), 0u) << "no free area";
  EXPECT_EQ(Engine.GetFreespace(Block.data()), 0u);
  std::uint32_t other = 0;
  EXPECT_EQ(Engine.AllocSegment(Block.data(), 1, other), nullptr);
  EXPECT_EQ(Get(seg), BytesHeaps(1, 4060));
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(LastCount, 1u);
}

TEST_F(BlockHeap, FootprintsAndSlotReuse) {
  // A 1-byte segment takes 4 bytes (length, byte, padding) and a directory slot of 2.
  std::uint32_t a = Alloc(1, 1);
  EXPECT_EQ(Word(20), 1u);
  EXPECT_EQ(Word(4092 - 8), 20u) << "slot 1 took the pointer's place";
  EXPECT_EQ(Word(4092 - 10), 24u) << "the free area pointer moved two bytes down";
  EXPECT_EQ(Word(24), 4060u - 4 - 2);
  std::uint32_t b = Alloc(2, 10);
  std::uint32_t c = Alloc(3, 7);
  EXPECT_EQ((std::vector<std::uint32_t>{a, b, c}), (std::vector<std::uint32_t>{1, 2, 3}));
  // Freeing keeps the slot until a compaction: the next segment gets a new number.
  Engine.FreeSegment(Block.data(), a);
  EXPECT_EQ(LastCount, 2u);
  EXPECT_EQ(Alloc(4, 5), 4u);
  // Freeing 2 and compacting: 3 and 4 keep their numbers and bytes; slot 2 (and 1) become reusable.
  Engine.FreeSegment(Block.data(), b);
  ASSERT_TRUE(Engine.CompactBlock(Block.data()));
  EXPECT_EQ(Get(c), BytesHeaps(3, 7));
  EXPECT_EQ(Get(4), BytesHeaps(4, 5));
  EXPECT_EQ(Word(4092 - 4), 1u) << "the lowest free slot heads the chain";
  EXPECT_EQ(Word(4092 - 6), 0u) << "nothing left to recover";
  EXPECT_EQ(Alloc(5, 3), 1u);
  EXPECT_EQ(Alloc(6, 3), 2u);
  EXPECT_EQ(Alloc(7, 3), 5u);
  // Errors: numbers outside the directory, deleted segments.
  std::string msg;
  Engine.FreeSegment(Block.data(), 5);
  EXPECT_EQ(CodeOfHeaps<EnxNonfragmentingBlockHeapEngineException>([&] { Engine.FreeSegment(Block.data(), 5); }, &msg),
            DBIERR_NX_SEGMENTDELETED);
  EXPECT_NE(msg.find("segment already deleted (5)"), std::string::npos) << msg;
  EXPECT_EQ(CodeOfHeaps<EnxNonfragmentingBlockHeapEngineException>([&] { Get(5); }, &msg), DBIERR_NX_SEGMENTDELETED);
  EXPECT_NE(msg.find("segment deleted (5)"), std::string::npos) << msg;
  for (std::uint32_t bad : {0u, 6u, 1000u})
    EXPECT_EQ(CodeOfHeaps<EnxNonfragmentingBlockHeapEngineException>([&] { Get(bad); }, &msg), DBIERR_NX_INVALIDSEGMENT)
        << bad;
  EXPECT_NE(msg.find("invalid segment number (1000)"), std::string::npos) << msg;
}

TEST_F(BlockHeap, WalksSkipDeletedSegments) {
  for (std::uint32_t i = 1; i <= 6; ++i) Alloc(i, static_cast<std::uint16_t>(i * 3));
  for (std::uint32_t i : {1u, 4u, 6u}) Engine.FreeSegment(Block.data(), i);
  std::vector<std::uint32_t> fwd, back;
  std::uint16_t size = 0;
  for (std::uint32_t s = 0; Engine.GetNextSegment(Block.data(), s, size);) {
    EXPECT_EQ(size, s * 3);
    fwd.push_back(s);
  }
  for (std::uint32_t s = 0xFFFFFFFFu; Engine.GetPrevSegment(Block.data(), s, size);) back.push_back(s);
  EXPECT_EQ(fwd, (std::vector<std::uint32_t>{2, 3, 5}));
  EXPECT_EQ(back, (std::vector<std::uint32_t>{5, 3, 2}));
  for (std::uint32_t i : {2u, 3u, 5u}) Engine.FreeSegment(Block.data(), i);
  std::uint32_t s = 0;
  EXPECT_EQ(Engine.GetNextSegment(Block.data(), s, size), nullptr);
  s = 0xFFFFFFFFu;
  EXPECT_EQ(Engine.GetPrevSegment(Block.data(), s, size), nullptr);
  EXPECT_EQ(LastCount, 0u);
}

TEST_F(BlockHeap, ResizingInPlaceIntoTheAreaByMovingAndByCompacting) {
  std::uint32_t a = Alloc(1, 100);
  std::uint32_t b = Alloc(2, 100);
  std::uint16_t size = 0;
  std::uint8_t* before = Engine.GetSegment(Block.data(), b, size);
  // The last segment grows into the free area behind it without moving.
  std::uint8_t* grown = Engine.ReAllocSegment(Block.data(), 900, b);
  EXPECT_EQ(grown, before);
  std::vector<std::uint8_t> got = Get(b);
  ASSERT_EQ(got.size(), 900u);
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + 100, BytesHeaps(2, 100).begin()));
  // A segment with a neighbour behind it moves to the free area, keeping its number and bytes.
  std::uint8_t* moved = Engine.ReAllocSegment(Block.data(), 200, a);
  ASSERT_NE(moved, nullptr);
  EXPECT_NE(moved, before - 0);
  got = Get(a);
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + 100, BytesHeaps(1, 100).begin()));
  // Shrinking in place; then a growth that needs the recovered room compacts the block.
  ASSERT_NE(Engine.ReAllocSegment(Block.data(), 50, b), nullptr);
  std::uint32_t c = Alloc(3, 2600);
  std::uint16_t free = Engine.GetFreespace(Block.data());
  std::uint8_t* big = Engine.ReAllocSegment(Block.data(), static_cast<std::uint16_t>(200 + free), a);
  ASSERT_NE(big, nullptr) << "the free space figure is a promise";
  got = Get(a);
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + 100, BytesHeaps(1, 100).begin()));
  EXPECT_EQ(Get(c), BytesHeaps(3, 2600));
  got = Get(b);
  EXPECT_TRUE(std::equal(got.begin(), got.end(), BytesHeaps(2, 50).begin()));
  // Beyond the room of the block the segment stays as it was.
  EXPECT_EQ(Engine.ReAllocSegment(Block.data(), 4000, c), nullptr);
  EXPECT_EQ(Get(c), BytesHeaps(3, 2600));
}

// A compaction rebuilds the block in a temporary one that the engine keeps between calls: the
// rebuilt block carries nothing of an earlier compaction's bytes. Each live segment keeps its
// bytes, a segment grown by the compaction reads as zeros past its old length, and the padding
// and the free area are zeros, as in a new block.
TEST_F(BlockHeap, ACompactionLeavesNoBytesOfAnEarlierOne) {
  // First a block full of random bytes, compacted: the temporary block holds them afterwards.
  for (std::uint32_t i = 1; i <= 36; ++i) Alloc(100 + i, 99);
  for (std::uint32_t i = 1; i <= 36; i += 2) Engine.FreeSegment(Block.data(), i);
  ASSERT_TRUE(Engine.CompactBlock(Block.data()));
  std::vector<std::uint8_t> other = Block;
  // Then another block with odd lengths (padding), freed slots between and after the live ones,
  // and the compaction that grows one segment.
  Engine.InitBlock(Block.data());
  const std::vector<std::uint16_t> lengths{1, 7, 30, 5, 61, 2, 13};
  for (std::uint32_t i = 0; i < lengths.size(); ++i) Alloc(i + 1, lengths[i]);
  for (std::uint32_t seg : {2u, 5u, 7u}) Engine.FreeSegment(Block.data(), seg);
  ASSERT_TRUE(Engine.CompactBlock(Block.data(), 3, 45));
  const std::uint32_t b = 4092;
  const std::uint32_t n = Word(b - 2);
  ASSERT_EQ(n, 6u) << "the trailing freed slot goes";
  const std::uint32_t ptrPos = b - 8 - 2 * n;
  std::uint32_t end = Engine.SegmentsStart();
  for (std::uint32_t seg : {1u, 3u, 4u, 6u}) {
    const std::uint32_t at = Word(b - 6 - 2 * seg);
    const std::uint32_t len = Word(at);
    const std::uint32_t old = lengths[seg - 1];
    ASSERT_EQ(len, seg == 3 ? 45u : old) << seg;
    const std::vector<std::uint8_t> got = Get(seg);
    const std::vector<std::uint8_t> want = BytesHeaps(seg, old);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin())) << seg;
    for (std::uint32_t k = at + 2 + old; k < at + ((len + 2 + 3) & ~3u); ++k)
      EXPECT_EQ(Block[k], 0) << "segment " << seg << ", byte " << k;
    end = std::max(end, at + ((len + 2 + 3) & ~3u));
  }
  const std::uint32_t area = Word(ptrPos);
  ASSERT_EQ(area, end) << "the free area follows the last segment";
  EXPECT_EQ(Word(area), ptrPos - area - 4);
  for (std::uint32_t k = area + 2; k < ptrPos; ++k) ASSERT_EQ(Block[k], 0) << "free area, byte " << k;
  EXPECT_NE(other, Block);
}

// Random allocations, resizes and frees against a model of the segments: after every step each
// live segment has its bytes, the walk finds exactly the live numbers and the free space figure
// can really be allocated (tried on a copy of the block).
TEST_F(BlockHeap, RandomChangesMatchAModel) {
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    Engine.InitBlock(Block.data());
    std::mt19937 rng(seed);
    std::map<std::uint32_t, std::vector<std::uint8_t>> model;
    std::uint32_t next = 1;
    for (int step = 0; step < 3000; ++step) {
      unsigned what = rng() % 10;
      std::uint16_t len = static_cast<std::uint16_t>(rng() % 4 == 0 ? 1 + rng() % 1500 : 1 + rng() % 60);
      if (what < 5 || model.empty()) {
        std::uint32_t seg = 0;
        std::uint8_t* p = Engine.AllocSegment(Block.data(), len, seg);
        if (!p) {
          ASSERT_GT(len, Engine.GetFreespace(Block.data()));
          continue;
        }
        ASSERT_EQ(model.count(seg), 0u);
        std::vector<std::uint8_t> v = BytesHeaps(next++, len);
        std::memcpy(p, v.data(), len);
        model[seg] = v;
      } else {
        auto it = model.begin();
        std::advance(it, rng() % model.size());
        if (what < 8) {
          std::uint16_t room = Engine.GetFreespace(Block.data());
          std::uint8_t* p = Engine.ReAllocSegment(Block.data(), len, it->first);
          if (!p) {
            ASSERT_GT(len, it->second.size() + room);
            continue;
          }
          std::vector<std::uint8_t> v = it->second;
          v.resize(len);
          std::vector<std::uint8_t> tail = BytesHeaps(next++, len);
          for (std::size_t i = it->second.size(); i < len; ++i) v[i] = tail[i];
          std::memcpy(p, v.data(), len);
          it->second = v;
        } else {
          Engine.FreeSegment(Block.data(), it->first);
          model.erase(it);
        }
      }
      std::vector<std::uint32_t> walked;
      std::uint16_t size = 0;
      for (std::uint32_t s = 0; Engine.GetNextSegment(Block.data(), s, size);) walked.push_back(s);
      ASSERT_EQ(walked.size(), model.size()) << "step " << step;
      for (const auto& [seg, bytes] : model) ASSERT_EQ(Get(seg), bytes) << "seed " << seed << " step " << step;
      ASSERT_EQ(Engine.GetSegmentCount(Block.data()), model.size());
      std::uint16_t room = Engine.GetFreespace(Block.data());
      if (room > 0) {
        std::vector<std::uint8_t> copy = Block;
        std::uint32_t s = 0;
        ASSERT_NE(Engine.AllocSegment(copy.data(), room, s), nullptr) << "seed " << seed << " step " << step;
      }
    }
  }
}

TEST_F(BlockHeap, DamagedLayoutsAreRefused) {
  Alloc(1, 10);
  Alloc(2, 20);
  const std::uint16_t area = Word(4092 - 12);
  ASSERT_EQ(area, 20u + 12 + 24);
  struct Case {
    const char* What;
    std::uint32_t Offset;
    std::uint16_t Value;
  };
  for (const Case& c : {Case{"directory larger than the block", 4090, 3000},
                        Case{"free area pointer outside the block", 4092 - 12, 4090},
                        Case{"free area size past the directory", area, 5000},
                        Case{"slot pointing past the segments", 4092 - 8, 4000},
                        Case{"slot inside the block header", 4092 - 8, 4},
                        Case{"segment length past the free area", 20, 3000},
                        Case{"live count above the directory", 16, 9}}) {
    std::vector<std::uint8_t> saved = Block;
    nxPutWord(Block.data() + c.Offset, c.Value);
    std::uint16_t size = 0;
    TnxErrorCode code = CodeOfHeaps<EnxNonfragmentingBlockHeapEngineException>([&] {
      Engine.GetSegment(Block.data(), 1, size);
      Engine.GetSegment(Block.data(), 2, size);
      std::uint32_t s = 0;
      Engine.AllocSegment(Block.data(), 10, s);
    });
    EXPECT_EQ(code, DBIERR_NX_NOTHEAPBLOCK) << c.What;
    Block = saved;
  }
}

// The peek of a read run checks a block's layout and a segment's slot in one pass: it must give
// what FindSegment gives (the bytes and size, nil for an unsound layout, the same error) for every
// segment number of blocks damaged at random in the words the checks read (the block's tail, the
// live count, segment lengths and the free area's size).
TEST_F(BlockHeap, PeekLiveSegmentAgreesWithFindSegmentOnDamagedBlocks) {
  // Live, deleted and reusable slots, a free area, and segments of several sizes.
  for (std::uint16_t len : {10, 1, 300, 40, 7, 2000, 30}) Alloc(len, len);
  Engine.FreeSegment(Block.data(), 2);
  Engine.FreeSegment(Block.data(), 5);
  std::uint32_t s = 0;
  ASSERT_NE(Engine.AllocSegment(Block.data(), 1200, s), nullptr);  // compacts: slot 2 or 5 reused
  Engine.FreeSegment(Block.data(), 4);
  const std::vector<std::uint8_t> good = Block;
  const std::uint32_t n = Word(4092 - 2);
  ASSERT_GE(n, 7u);
  struct TOutcome {
    const std::uint8_t* Bytes = nullptr;
    std::uint16_t Size = 0;
    TnxErrorCode Code = 0;
    std::string Message;
    bool operator==(const TOutcome& o) const {
      return Bytes == o.Bytes && Size == o.Size && Code == o.Code && Message == o.Message;
    }
  };
  auto outcome = [&](bool aPeek, std::uint32_t aSegment) {
    TOutcome o;
    o.Code = CodeOfHeaps<EnxNonfragmentingBlockHeapEngineException>(
        [&] {
          o.Bytes = aPeek ? Engine.PeekLiveSegment(Block.data(), aSegment, o.Size)
                          : Engine.FindSegment(Block.data(), aSegment, o.Size);
        },
        &o.Message);
    return o;
  };
  std::mt19937 rng(77);
  int refused = 0, found = 0, unsound = 0;
  for (int round = 0; round < 4000; ++round) {
    Block = good;
    for (int k = 1 + static_cast<int>(rng() % 3); k > 0; --k) {
      // Mostly the directory at the block's end; else the live count, or a word among the segments.
      const unsigned zone = rng() % 4;
      const std::uint32_t at = zone < 2 ? 4092 - 2 - 2 * (rng() % (n + 4)) : zone == 2 ? 16 : 20 + 2 * (rng() % 1200);
      const std::uint16_t v = rng() % 3 == 0 ? static_cast<std::uint16_t>(rng()) : static_cast<std::uint16_t>(Word(at) ^ (1u << (rng() % 16)));
      nxPutWord(Block.data() + at, v);
    }
    for (std::uint32_t seg = 0; seg <= n + 2; ++seg) {
      const TOutcome peek = outcome(true, seg), find = outcome(false, seg);
      ASSERT_TRUE(peek == find) << "round " << round << ", segment " << seg << ": peek " << peek.Code << " "
                                << peek.Message << " / find " << find.Code << " " << find.Message;
      if (find.Code) ++refused;
      else if (!find.Bytes) ++unsound;
      else ++found;
    }
  }
  // The rounds reached every answer.
  EXPECT_GT(refused, 1000);
  EXPECT_GT(unsound, 1000);
  EXPECT_GT(found, 1000);
}

// ---- Heap engine -----------------------------------------------------------------------------------------

class HeapEngine : public ::testing::Test {
protected:
  void SetUp() override {
    nxSetThreadTimeout(0, true);
    Db = std::make_unique<TTestDatabase>(Folder.Path);
    Table = std::make_unique<TTestTable>(*Db, "h.nx1");
    Table->Create();
    auto t = Db->Begin(false);
    {
      auto ha = Table->Main->HeaderAccess(t.get(), true);
      Section = ha->RegisterHeaderSection(test::kHeapSection, 8, true, true);
      std::memset(ha->Header() + Section, 0, 8);
    }
    t->Commit();
    Desc.AddBlockHeapDescriptor();
    Open();
  }
  void TearDown() override {
    Heap.reset();
    Table.reset();
    Db.reset();
  }
  void Open() {
    auto handler = std::make_unique<test::THeapTestHandler>(Section);
    Handler = handler.get();
    Heap = TnxBaseHeapEngine::CreateEngine(&Desc, Table->Main.get(), std::move(handler));
    Cached = dynamic_cast<TnxCachedHeapEngine*>(Heap.get());
    ASSERT_NE(Cached, nullptr);
  }
  void Reopen() {
    Heap.reset();
    Table->Close();
    ASSERT_EQ(Table->Open(), 0);
    Open();
  }
  std::int64_t Put(TnxBaseTransaction* aTrans, std::uint32_t aSeed, std::uint16_t aLen) {
    std::vector<std::uint8_t> v = BytesHeaps(aSeed, aLen);
    return Heap->AllocSegment(aTrans, {v.data()}, {aLen});
  }
  std::vector<std::uint8_t> Get(TnxBaseTransaction* aTrans, std::int64_t aRef) {
    TnxBlockHold h;
    std::uint16_t size = 0;
    std::uint8_t* p = Heap->GetSegment(aTrans, aRef, false, size, h.Block, h.Method);
    return std::vector<std::uint8_t>(p, p + size);
  }
  TnxBlockNumber Root(TnxBaseTransaction* aTrans) {
    auto ha = Table->Main->HeaderAccess(aTrans, false);
    return nxGetCardinal(ha->Header() + Section);
  }
  void Rollback(std::unique_ptr<test::TTestTransaction>& t) {
    Heap->Rollback(t.get());
    t->Rollback();
  }
  // Checks the file with the table closed (it is opened exclusively), then opens it again.
  test::TStructureReport Check(const std::set<TnxBlockNumber>& aBlocks,
                               const std::map<std::int64_t, std::vector<std::uint8_t>>* aModel = nullptr) {
    Heap.reset();
    Table->Close();
    test::TStructureReport rep = CheckRaw(aBlocks, aModel);
    EXPECT_EQ(Table->Open(), 0);
    Open();
    return rep;
  }
  test::TStructureReport CheckRaw(const std::set<TnxBlockNumber>& aBlocks,
                                  const std::map<std::int64_t, std::vector<std::uint8_t>>* aModel) {
    return test::CheckTableStructure(Db->Path("h.nx1"), {}, [&](const test::TStructureWalk& w) {
      test::WalkHeap(w, test::kHeapSection, 0, 16, aBlocks,
                     [&](TnxBlockNumber blk, std::vector<std::uint8_t>& b, TnxNonfragmentingBlockHeapEngine& bh) {
                       if (!aModel) return;
                       std::uint32_t s = 0, live = 0;
                       std::uint16_t size = 0;
                       while (std::uint8_t* p = bh.GetNextSegment(b.data(), s, size)) {
                         ++live;
                         auto it = aModel->find(nxMakeHeapRef(blk, s));
                         if (it == aModel->end() || it->second != std::vector<std::uint8_t>(p, p + size))
                           w.Problem(Format("segment %d of block %d is not the model's", s, blk));
                       }
                       (void)live;
                     });
    });
  }

  TTempFolder Folder;
  std::unique_ptr<TTestDatabase> Db;
  std::unique_ptr<TTestTable> Table;
  TnxBaseHeapDescriptor Desc{nullptr};
  std::uint16_t Section = 0;
  std::unique_ptr<TnxBaseHeapEngine> Heap;
  TnxCachedHeapEngine* Cached = nullptr;
  test::THeapTestHandler* Handler = nullptr;
};

TEST_F(HeapEngine, RegistryAndDescriptors) {
  const TnxClass* cls = nullptr;
  TnxHeapEngineFactory f{};
  ASSERT_TRUE(TnxBaseHeapEngine::FindSubEngineClass("NX1XDEFAULT", cls, f));
  EXPECT_EQ(cls, &TnxCachedHeapEngine::StaticClass());
  TnxBlockHeapEngineFactory bf{};
  ASSERT_TRUE(TnxBaseBlockHeapEngine::FindSubEngineClass("nx1xdefault", cls, bf));
  EXPECT_EQ(cls, &TnxNonfragmentingBlockHeapEngine::StaticClass());
  std::vector<std::string> kinds;
  for (const TnxSubEngineKind* k : nxSubEngineKinds()) kinds.push_back(k->Word);
  auto pos = [&](const char* w) { return std::find(kinds.begin(), kinds.end(), std::string(w)) - kinds.begin(); };
  EXPECT_LT(pos("BlockHeap"), pos("Heap"));
  EXPECT_LT(pos("Heap"), std::ptrdiff_t(kinds.size()));
  EXPECT_EQ(Cached->MaxEntries(), 678u);

  std::string msg;
  TnxBaseHeapDescriptor bare(nullptr);
  EXPECT_EQ(CodeOfHeaps<EnxBaseHeapEngineException>([&] { TnxBaseHeapEngine::CheckValidBaseFromDescriptor(&bare); }, &msg),
            DBIERR_NX_DESCRIPTORREQUIRED);
  EXPECT_NE(msg.find("A block heap descriptor is required"), std::string::npos);
  bare.SetHeapEngine("Cloudy");
  EXPECT_EQ(CodeOfHeaps<EnxBaseHeapEngineException>([&] { TnxBaseHeapEngine::CheckValidBaseFromDescriptor(&bare); }, &msg),
            DBIERR_NX_SUBENGINENOTSUPPORTED);
  EXPECT_NE(msg.find("Unknown Heap engine: \"Cloudy\""), std::string::npos) << msg;
  bare.SetHeapEngine("nx1xDefault");
  bare.AddBlockHeapDescriptor()->SetBlockHeapEngine("Gappy");
  EXPECT_EQ(CodeOfHeaps<EnxBaseBlockHeapEngineException>([&] { TnxBaseHeapEngine::CheckValidBaseFromDescriptor(&bare); },
                                                    &msg),
            DBIERR_NX_SUBENGINENOTSUPPORTED);
  EXPECT_NE(msg.find("Unknown BlockHeap engine: \"Gappy\""), std::string::npos) << msg;
  EXPECT_EQ(TnxBaseHeapEngine::CreateEngine(nullptr, Table->Main.get(), std::make_unique<test::THeapTestHandler>(Section)),
            nullptr);
}

TEST_F(HeapEngine, FirstAllocationMakesADataAndAManagementBlock) {
  auto t = Db->Begin();
  std::int64_t a = Put(t.get(), 1, 100);
  ASSERT_NE(a, 0);
  EXPECT_EQ(nxHeapRefSegment(a), 1u);
  EXPECT_EQ(Handler->Added, 1);
  TnxBlockNumber root = Root(t.get());
  EXPECT_NE(root, 0u);
  EXPECT_NE(root, nxHeapRefBlock(a));
  const auto& dir = Cached->ManagmentBlocks(t.get());
  ASSERT_EQ(dir.size(), 1u);
  ASSERT_EQ(dir[0].hmpiBlockInfos.size(), 1u);
  EXPECT_EQ(dir[0].hmpiBlockInfos[0].BlockNumber, nxHeapRefBlock(a));
  // Free space after one 100-byte segment: 4060 - 104 - 2 (its slot).
  EXPECT_EQ(dir[0].hmpiBlockInfos[0].FreeSpace, 4060u - 104 - 2);
  // The next segment goes into the same block (the one with the most room).
  std::int64_t b = Put(t.get(), 2, 200);
  EXPECT_EQ(nxHeapRefBlock(b), nxHeapRefBlock(a));
  // Too large for any block: 0, and no block is made.
  std::uint32_t used = Table->Main->UsedBlocksFor(t.get());
  EXPECT_EQ(Put(t.get(), 3, 4061), 0);
  EXPECT_EQ(Heap->AllocSegment(t.get(), {nullptr}, {0}), 0);
  EXPECT_EQ(Table->Main->UsedBlocksFor(t.get()), used);
  // Pieces are stored one after the other; a nil piece reserves its bytes.
  std::vector<std::uint8_t> x = BytesHeaps(9, 10), y = BytesHeaps(10, 5);
  std::int64_t c = Heap->AllocSegment(t.get(), {x.data(), nullptr, y.data()}, {10, 3, 5});
  std::vector<std::uint8_t> got = Get(t.get(), c);
  ASSERT_EQ(got.size(), 18u);
  EXPECT_TRUE(std::equal(x.begin(), x.end(), got.begin()));
  EXPECT_TRUE(std::equal(y.begin(), y.end(), got.begin() + 13));
  t->Commit();
  test::TStructureReport rep = Check({nxHeapRefBlock(a)});
  EXPECT_TRUE(rep.Ok()) << rep.Text();
}

TEST_F(HeapEngine, EmptyBlocksAndManagementBlocksAreGivenBack) {
  auto t = Db->Begin();
  // Three blocks, each filled by one large segment plus a small one that keeps it listed.
  std::vector<std::int64_t> big, small;
  for (std::uint32_t i = 0; i < 3; ++i) {
    big.push_back(Put(t.get(), i, 3000));
    small.push_back(Put(t.get(), 100 + i, 10));
    EXPECT_EQ(nxHeapRefBlock(big[i]), nxHeapRefBlock(small[i]));
  }
  const auto& dir = Cached->ManagmentBlocks(t.get());
  ASSERT_EQ(dir.size(), 1u);
  ASSERT_EQ(dir[0].hmpiBlockInfos.size(), 3u);
  EXPECT_EQ(dir[0].hmpiBlockInfos[0].BlockNumber, nxHeapRefBlock(big[0]));
  // Releasing the last segment of the first block gives the block back; the last entry moves
  // into the gap.
  Heap->FreeSegment(t.get(), big[0]);
  Heap->FreeSegment(t.get(), small[0]);
  EXPECT_EQ(Handler->Removed, 1);
  ASSERT_EQ(dir[0].hmpiBlockInfos.size(), 2u);
  EXPECT_EQ(dir[0].hmpiBlockInfos[0].BlockNumber, nxHeapRefBlock(big[2]));
  EXPECT_EQ(CodeOfHeaps<EnxCachedHeapEngineException>([&] { Get(t.get(), big[0]); }), DBIERR_NX_NOTHEAPBLOCK);
  t->Commit();
  test::TStructureReport first = Check({nxHeapRefBlock(big[1]), nxHeapRefBlock(big[2])});
  EXPECT_TRUE(first.Ok()) << first.Text();
  // Reopened, the directory is read from disk; releasing everything drops the management block.
  t = Db->Begin();
  for (std::uint32_t i = 1; i < 3; ++i) {
    EXPECT_EQ(Get(t.get(), small[i]), BytesHeaps(100 + i, 10));
    Heap->FreeSegment(t.get(), small[i]);
    Heap->FreeSegment(t.get(), big[i]);
  }
  EXPECT_EQ(Root(t.get()), 0u);
  EXPECT_TRUE(Cached->ManagmentBlocks(t.get()).empty());
  t->Commit();
  test::TStructureReport rep = Check({});
  EXPECT_TRUE(rep.Ok()) << rep.Text();
  EXPECT_GE(rep.FreeBlocks, 4u);
}

TEST_F(HeapEngine, FreedRoomIsFoundAgain) {
  auto t = Db->Begin();
  // Two full blocks: neither is listed.
  std::int64_t a1 = Put(t.get(), 1, 2000), a2 = Put(t.get(), 2, 2054);
  std::int64_t b1 = Put(t.get(), 3, 2000), b2 = Put(t.get(), 4, 2054);
  ASSERT_EQ(nxHeapRefBlock(a1), nxHeapRefBlock(a2));
  ASSERT_EQ(nxHeapRefBlock(b1), nxHeapRefBlock(b2));
  ASSERT_NE(nxHeapRefBlock(a1), nxHeapRefBlock(b1));
  EXPECT_TRUE(Cached->ManagmentBlocks(t.get()).empty() || Cached->ManagmentBlocks(t.get())[0].hmpiBlockInfos.empty());
  t->Commit();
  // Freeing a segment lists its block again, with room counted from the deleted segment (the
  // block is compacted when the new segment needs it), also after the table is opened anew.
  Reopen();
  t = Db->Begin();
  Heap->FreeSegment(t.get(), a1);
  t->Commit();
  Reopen();
  t = Db->Begin();
  std::uint32_t used = Table->Main->UsedBlocksFor(t.get());
  std::int64_t c = Put(t.get(), 5, 1990);
  EXPECT_EQ(nxHeapRefBlock(c), nxHeapRefBlock(a1)) << "the freed room is used, not a new block";
  EXPECT_EQ(Table->Main->UsedBlocksFor(t.get()), used);
  EXPECT_EQ(Get(t.get(), a2), BytesHeaps(2, 2054));
  EXPECT_EQ(Get(t.get(), c), BytesHeaps(5, 1990));
  t->Commit();
  test::TStructureReport rep = Check({nxHeapRefBlock(a1), nxHeapRefBlock(b1)});
  EXPECT_TRUE(rep.Ok()) << rep.Text();
}

// More listed blocks than one management block holds: the chain grows, an emptied management block
// inside the chain stays and is filled first, and trailing empty ones are given back.
TEST_F(HeapEngine, ManagementChainGrowsAndShrinks) {
  auto t = Db->Begin();
  // A 4000-byte segment leaves 56 bytes free: every block stays listed and the next segment
  // needs a new block.
  std::vector<std::int64_t> refs;
  for (std::uint32_t i = 0; i < 700; ++i) refs.push_back(Put(t.get(), i, 4000));
  std::set<TnxBlockNumber> blocks;
  for (std::int64_t r : refs) blocks.insert(nxHeapRefBlock(r));
  EXPECT_EQ(blocks.size(), 700u);
  const auto* dir = &Cached->ManagmentBlocks(t.get());
  ASSERT_EQ(dir->size(), 2u);
  EXPECT_EQ((*dir)[0].hmpiBlockInfos.size(), 678u);
  EXPECT_EQ((*dir)[1].hmpiBlockInfos.size(), 22u);
  EXPECT_EQ(Cached->FirstNonFullIndex(), 1u);
  TnxBlockNumber root = Root(t.get());
  t->Commit();
  test::TStructureReport rep = Check(blocks);
  EXPECT_TRUE(rep.Ok()) << rep.Text();

  // Emptying the first management block keeps it in the chain; it takes the next entry.
  t = Db->Begin();
  for (std::uint32_t i = 0; i < 678; ++i) {
    Heap->FreeSegment(t.get(), refs[i]);
    blocks.erase(nxHeapRefBlock(refs[i]));
  }
  dir = &Cached->ManagmentBlocks(t.get());
  ASSERT_EQ(dir->size(), 2u);
  EXPECT_TRUE((*dir)[0].hmpiBlockInfos.empty());
  EXPECT_EQ(Cached->FirstNonFullIndex(), 0u);
  std::int64_t again = Put(t.get(), 999, 4000);
  blocks.insert(nxHeapRefBlock(again));
  EXPECT_EQ((*dir)[0].hmpiBlockInfos.size(), 1u);
  EXPECT_EQ(Root(t.get()), root);
  t->Commit();
  rep = Check(blocks);
  EXPECT_TRUE(rep.Ok()) << rep.Text();

  // Emptying the last one drops it; emptying everything leaves no management block.
  t = Db->Begin();
  for (std::uint32_t i = 678; i < 700; ++i) Heap->FreeSegment(t.get(), refs[i]);
  dir = &Cached->ManagmentBlocks(t.get());
  EXPECT_EQ(dir->size(), 1u);
  EXPECT_EQ(Root(t.get()), root);
  Heap->FreeSegment(t.get(), again);
  EXPECT_TRUE(Cached->ManagmentBlocks(t.get()).empty());
  EXPECT_EQ(Root(t.get()), 0u);
  t->Commit();
  rep = Check({});
  EXPECT_TRUE(rep.Ok()) << rep.Text();
}

TEST_F(HeapEngine, SplittingAcrossBlocksWithAllocSegmentEx) {
  auto t = Db->Begin();
  std::int64_t a = Put(t.get(), 1, 3000);  // leaves 4060 - 3004 - 2 = 1054 bytes
  std::vector<std::uint8_t> data = BytesHeaps(2, 5000);
  std::uint16_t size = 0;
  // Without aNoSplit the best block takes what it has room for, rounded to whole items.
  std::int64_t b = Heap->AllocSegmentEx(t.get(), {data.data()}, {1500}, 100, size, 4, 10, false);
  EXPECT_EQ(nxHeapRefBlock(b), nxHeapRefBlock(a));
  EXPECT_EQ(size, 4u + 10 * ((1054u - 4) / 10));
  EXPECT_EQ(Get(t.get(), b), std::vector<std::uint8_t>(data.begin(), data.begin() + size));
  EXPECT_EQ(Get(t.get(), a), BytesHeaps(1, 3000));
  // With aNoSplit a block with less room than the whole is passed over for a new block.
  std::int64_t c = Put(t.get(), 3, 3000);
  EXPECT_NE(nxHeapRefBlock(c), nxHeapRefBlock(a));
  std::vector<std::uint8_t> small = BytesHeaps(4, 1500);
  std::int64_t d = Heap->AllocSegmentEx(t.get(), {small.data()}, {1500}, 100, size, 0, 1, true);
  EXPECT_NE(nxHeapRefBlock(d), nxHeapRefBlock(c));
  EXPECT_EQ(size, 1500u);
  // More than a block holds: a new block takes MaxSegmentSize.
  std::int64_t e = Heap->AllocSegmentEx(t.get(), {data.data()}, {5000}, 10, size, 0, 1, false);
  EXPECT_EQ(size, 4060u);
  EXPECT_EQ(Get(t.get(), e), std::vector<std::uint8_t>(data.begin(), data.begin() + 4060));
  // A minimum above any block: nothing.
  EXPECT_EQ(Heap->AllocSegmentEx(t.get(), {data.data()}, {5000}, 4061, size, 0, 1, false), 0);
  EXPECT_EQ(size, 0u);

  // ReAllocSegmentEx: in place when it fits, moved (keeping the old bytes of nil pieces) when not.
  TnxBlockHold h;
  std::uint16_t seg = 0;
  Heap->GetSegment(t.get(), d, true, seg, h.Block, h.Method);
  std::vector<std::uint8_t> head = BytesHeaps(5, 1060);
  std::int64_t d2 = Heap->ReAllocSegmentEx(t.get(), h.Block, nxHeapRefSegment(d), {head.data(), nullptr},
                                           {20, 1600}, 0, size, 0, 1, false);
  h.Release();
  EXPECT_EQ(d2, d) << "the block has room";
  std::vector<std::uint8_t> got = Get(t.get(), d2);
  ASSERT_EQ(got.size(), 1620u);
  EXPECT_TRUE(std::equal(head.begin(), head.begin() + 20, got.begin()));
  EXPECT_TRUE(std::equal(small.begin() + 20, small.end(), got.begin() + 20));
  Heap->GetSegment(t.get(), c, true, seg, h.Block, h.Method);
  std::int64_t c2 = Heap->ReAllocSegmentEx(t.get(), h.Block, nxHeapRefSegment(c), {nullptr, head.data()},
                                           {3000, 1060}, 0, size, 0, 1, true);
  h.Release();
  EXPECT_NE(nxHeapRefBlock(c2), nxHeapRefBlock(c));
  got = Get(t.get(), c2);
  ASSERT_EQ(got.size(), 4060u);
  std::vector<std::uint8_t> old = BytesHeaps(3, 3000);
  EXPECT_TRUE(std::equal(old.begin(), old.end(), got.begin()));
  EXPECT_TRUE(std::equal(head.begin(), head.end(), got.begin() + 3000));
  // The old block held nothing else and was given back: its references are refused.
  EXPECT_EQ(CodeOfHeaps<EnxCachedHeapEngineException>([&] { Get(t.get(), c); }), DBIERR_NX_NOTHEAPBLOCK);
  t->Commit();
  std::set<TnxBlockNumber> blocks{nxHeapRefBlock(a), nxHeapRefBlock(d), nxHeapRefBlock(e), nxHeapRefBlock(c2)};
  test::TStructureReport rep = Check(blocks);
  EXPECT_TRUE(rep.Ok()) << rep.Text();
}

TEST_F(HeapEngine, CommitKeepsRollbackUndoesReopenFinds) {
  // Every size class: tiny, small, a quarter block, most of a block, a whole block.
  const std::vector<std::uint16_t> sizes{1, 9, 40, 1000, 3000, 4060};
  auto t = Db->Begin();
  std::vector<std::int64_t> refs;
  for (std::size_t i = 0; i < sizes.size(); ++i) refs.push_back(Put(t.get(), std::uint32_t(i), sizes[i]));
  t->Commit();
  t = Db->Begin();
  std::vector<std::int64_t> extra;
  for (std::size_t i = 0; i < sizes.size(); ++i) extra.push_back(Put(t.get(), 50 + std::uint32_t(i), sizes[i]));
  for (std::int64_t r : refs) Heap->FreeSegment(t.get(), r);
  Rollback(t);
  EXPECT_FALSE(Cached->DirectoryLoaded()) << "the rollback forgets the directory";
  t = Db->Begin();
  for (std::size_t i = 0; i < sizes.size(); ++i) EXPECT_EQ(Get(t.get(), refs[i]), BytesHeaps(std::uint32_t(i), sizes[i]));
  // The directory read again after the rollback leads to the same blocks as before.
  std::int64_t again = Put(t.get(), 99, 10);
  std::set<TnxBlockNumber> blocks;
  for (std::int64_t r : refs) blocks.insert(nxHeapRefBlock(r));
  EXPECT_TRUE(blocks.count(nxHeapRefBlock(again)));
  t->Commit();
  Reopen();
  t = Db->Begin();
  for (std::size_t i = 0; i < sizes.size(); ++i) EXPECT_EQ(Get(t.get(), refs[i]), BytesHeaps(std::uint32_t(i), sizes[i]));
  EXPECT_EQ(Get(t.get(), again), BytesHeaps(99, 10));
  t->Rollback();
  test::TStructureReport rep = Check(blocks);
  EXPECT_TRUE(rep.Ok()) << rep.Text();
}

TEST_F(HeapEngine, DamagedBlocksAreRefused) {
  auto t = Db->Begin();
  std::int64_t a = Put(t.get(), 1, 100);
  std::int64_t b = Put(t.get(), 2, 3900);  // a second block
  t->Commit();
  TnxBlockNumber root = Root(nullptr);
  TnxBlockNumber blk = nxHeapRefBlock(a);
  std::string path = Db->Path("h.nx1");
  auto patched = [&](TnxBlockNumber aBlock, std::uint32_t aOffset, std::vector<std::uint8_t> aBytes,
                     const std::function<void(TnxBaseTransaction*)>& aAction) {
    Heap.reset();
    Table->Close();
    std::vector<std::uint8_t> saved = test::ReadFileBlock(path, aBlock, 4096);
    test::PatchFile(path, std::uint64_t(aBlock) * 4096 + aOffset, aBytes);
    EXPECT_EQ(Table->Open(), 0);
    Open();
    auto tt = Db->Begin();
    TnxErrorCode code = CodeOfHeaps<EnxCachedHeapEngineException>([&] { aAction(tt.get()); });
    Rollback(tt);
    Heap.reset();
    Table->Close();
    test::PatchFile(path, std::uint64_t(aBlock) * 4096, saved);
    EXPECT_EQ(Table->Open(), 0);
    Open();
    return code;
  };
  auto read = [&](TnxBaseTransaction* tr) { Get(tr, a); };
  auto alloc = [&](TnxBaseTransaction* tr) { Put(tr, 3, 20); };
  std::vector<std::uint8_t> self(4), far(4);
  nxPutCardinal(self.data(), root);
  nxPutCardinal(far.data(), 999999);
  EXPECT_EQ(patched(blk, 0, {'X', 'X', 'X', 'X'}, read), DBIERR_NX_NOTHEAPBLOCK);
  EXPECT_EQ(patched(blk, 4092 - 2, {0xFF, 0x7F}, read), DBIERR_NX_NOTHEAPBLOCK) << "a directory larger than the block";
  EXPECT_EQ(patched(root, 0, {'X', 'X', 'X', 'X'}, alloc), DBIERR_NX_NOTHEAPBLOCK);
  EXPECT_EQ(patched(root, nxhmNext, self, alloc), DBIERR_NX_NOTHEAPBLOCK) << "a management chain in a circle";
  EXPECT_EQ(patched(root, nxhmCount, {0xFF, 0xFF}, alloc), DBIERR_NX_NOTHEAPBLOCK);
  EXPECT_EQ(patched(root, nxhmEntries, far, alloc), DBIERR_NX_NOTHEAPBLOCK) << "an entry outside the file";
  // The untouched file reads as before.
  t = Db->Begin();
  EXPECT_EQ(CodeOfHeaps<EnxCachedHeapEngineException>([&] { Get(t.get(), nxMakeHeapRef(999999, 1)); }),
            DBIERR_NX_BADBLOCKNUMBER);
  EXPECT_EQ(Get(t.get(), a), BytesHeaps(1, 100));
  EXPECT_EQ(Get(t.get(), b), BytesHeaps(2, 3900));
  t->Rollback();
}

// Random allocations, resizes and frees in transactions that are committed or rolled back, against
// a model of the segments; after each transaction every segment is read back, and at the end the
// file's structure is checked with every heap block claimed.
TEST_F(HeapEngine, RandomChangesMatchAModel) {
  std::mt19937 rng(77);
  std::map<std::int64_t, std::vector<std::uint8_t>> model;
  std::uint32_t next = 1;
  for (int round = 0; round < 120; ++round) {
    auto t = Db->Begin();
    auto work = model;
    int ops = 1 + int(rng() % 40);
    for (int i = 0; i < ops; ++i) {
      unsigned what = rng() % 10;
      std::uint16_t len = static_cast<std::uint16_t>(rng() % 5 == 0 ? 1 + rng() % 4060 : 1 + rng() % 300);
      if (what < 5 || work.empty()) {
        std::int64_t r = Put(t.get(), next, len);
        ASSERT_NE(r, 0);
        ASSERT_EQ(work.count(r), 0u);
        work[r] = BytesHeaps(next++, len);
      } else {
        auto it = work.begin();
        std::advance(it, rng() % work.size());
        if (what < 8) {
          TnxBlockHold h;
          std::uint16_t size = 0;
          Heap->GetSegment(t.get(), it->first, true, size, h.Block, h.Method);
          std::vector<std::uint8_t> tail = BytesHeaps(next++, len);
          std::uint32_t keep = std::min<std::uint32_t>(len, size);
          std::uint16_t got = 0;
          std::int64_t r = Heap->ReAllocSegmentEx(t.get(), h.Block, nxHeapRefSegment(it->first), {nullptr, tail.data() + keep},
                                                  {keep, len - keep}, 0, got, 0, 1, true);
          h.Release();
          ASSERT_NE(r, 0);
          ASSERT_EQ(got, len);
          std::vector<std::uint8_t> v = it->second;
          v.resize(len);
          std::copy(tail.begin() + keep, tail.end(), v.begin() + keep);
          work.erase(it);
          ASSERT_EQ(work.count(r), 0u);
          work[r] = v;
        } else {
          Heap->FreeSegment(t.get(), it->first);
          work.erase(it);
        }
      }
    }
    if (rng() % 4 == 0) {
      Rollback(t);
    } else {
      t->Commit();
      model = work;
    }
    t = Db->Begin(false, true);
    for (const auto& [ref, bytes] : model) ASSERT_EQ(Get(t.get(), ref), bytes) << "round " << round;
    t->Rollback();
    if (round % 30 == 29) {
      std::set<TnxBlockNumber> blocks;
      for (const auto& [ref, bytes] : model) blocks.insert(nxHeapRefBlock(ref));
      test::TStructureReport rep = Check(blocks, &model);
      ASSERT_TRUE(rep.Ok()) << "round " << round << "\n" << rep.Text();
    } else if (round % 10 == 9) {
      Reopen();
    }
  }
  std::set<TnxBlockNumber> blocks;
  for (const auto& [ref, bytes] : model) blocks.insert(nxHeapRefBlock(ref));
  test::TStructureReport rep = Check(blocks, &model);
  EXPECT_TRUE(rep.Ok()) << rep.Text();
}

}  // namespace
}  // namespace korvi
