// The BLOB engines: BLOBs written at offsets, overwritten, grown, truncated, deleted and freed
// inside transactions (kept by commit, undone by rollback, found again after reopening); both
// engines against a byte-vector model; large BLOBs in pieces; file BLOBs (only inside the
// database folder) and BLOB links; damaged blocks refused with the engine's error; the
// structural check of the file accounting for every block.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdStorageDescriptors.h"
#include "engine/storage/tests/BlobKit.h"
#include "engine/storage/tests/BufferManagerTestAccess.h"

namespace korvi {
namespace {

using test::Bytes;
using test::CodeOf;
using test::TBlobTable;

// ---- Registry --------------------------------------------------------------------------------------

TEST(BlobEngineRegistry, EnginesAreFoundByNameInAnyLetterCase) {
  const TnxClass* cls = nullptr;
  TnxBlobEngineFactory f{};
  ASSERT_TRUE(TnxBaseBlobEngine::FindSubEngineClass("NX1XSIMPLE", cls, f));
  EXPECT_EQ(cls, &TnxSimpleBlobEngine::StaticClass());
  EXPECT_FALSE(TnxBaseBlobEngine::FindSubEngineClass("nx1xNothing", cls, f));
  // The BLOB kind is in the kind list and checks dictionaries.
  bool found = false;
  for (const TnxSubEngineKind* k : nxSubEngineKinds()) found = found || k == &TnxBaseBlobEngine::Kind();
  EXPECT_TRUE(found);
}

TEST(BlobEngineRegistry, UnknownEngineIsRefusedWithItsName) {
  TnxDataDictionary d;
  d.AddBlobDescriptor()->SetBlobEngine("Bogus");
  try {
    TnxBaseSubEngine::CheckValidAll(&d);
    FAIL() << "an unknown BLOB engine passed";
  } catch (const EnxBaseBlobEngineException& e) {
    EXPECT_EQ(e.ErrorCode(), DBIERR_NX_SUBENGINENOTSUPPORTED);
    EXPECT_NE(std::string(e.what()).find("Unknown BLOB engine: \"Bogus\""), std::string::npos) << e.what();
  }
  EXPECT_EQ(TnxBaseBlobEngine::CreateEngine(static_cast<TnxBaseBlobDescriptor*>(nullptr), {}, nullptr), nullptr);
}

// ---- The copy from a cached block to a stream -----------------------------------------------------

// Every offset of the source and of the destination within a 64-byte line, at lengths around the
// line and around the copy's own lower bound: the bytes arrive, nothing around the destination
// changes, and nothing outside the source is read (the source lies against pages that may not be
// read, at its start and at its end, or ends its own allocation).
TEST(BlobCopy, EveryAlignmentGivesTheSourceBytesAndReadsNothingAround) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t room = 4 * page;
  auto* map = static_cast<std::uint8_t*>(mmap(nullptr, room + 2 * page, PROT_READ | PROT_WRITE,
                                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(map, MAP_FAILED);
  ASSERT_EQ(mprotect(map, page, PROT_NONE), 0);
  ASSERT_EQ(mprotect(map + page + room, page, PROT_NONE), 0);
  std::uint8_t* const readable = map + page;
  for (std::size_t i = 0; i < room; ++i) readable[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8) * 13 + 1);
  std::vector<std::uint8_t> to(room + 256);
  for (std::size_t len : {0u, 1u, 63u, 64u, 65u, 127u, 128u, 255u, 256u, 257u, 319u, 1000u, 4059u, 4092u, 8191u}) {
    for (std::size_t from = 0; from < 64; ++from) {
      for (std::size_t at : {0u, 1u, 16u, 23u, 37u, 63u}) {
        // Against the unreadable page before the source, against the one after it, and as the end
        // of an allocation of its own (where an address checker sees a read past it).
        std::vector<std::uint8_t> own(readable + room - len - from, readable + room);
        for (const std::uint8_t* src : {readable + from, readable + room - len - from, own.data() + from}) {
          // The copy the reads take, and the line copy wherever the processor has it (the reads
          // take it on some processors only).
          for (bool lines : {false, true}) {
            std::fill(to.begin(), to.end(), 0xA5);
            std::uint8_t* dst = to.data() + 64 + at;
            dst += (64 - reinterpret_cast<std::uintptr_t>(to.data() + 64) % 64) % 64;
            if (!lines)
              nxCopyBlockBytes(dst, src, len);
            else if (!nxCopyBlockBytesByLines(dst, src, len))
              continue;
            ASSERT_TRUE(std::equal(src, src + len, dst)) << lines << " " << len << " " << from << " " << at;
            ASSERT_TRUE(std::all_of(to.data(), dst, [](std::uint8_t b) { return b == 0xA5; })) << len << " " << at;
            ASSERT_TRUE(std::all_of(dst + len, to.data() + to.size(), [](std::uint8_t b) { return b == 0xA5; }))
                << lines << " " << len << " " << from << " " << at;
          }
        }
      }
    }
  }
  munmap(map, room + 2 * page);
}

// ---- The simple engine ---------------------------------------------------------------------------------

class SimpleBlob : public ::testing::Test {
 protected:
  SimpleBlob() : T("nx1xSimple") {}
  TnxSimpleBlobEngine& E() { return static_cast<TnxSimpleBlobEngine&>(*T.Engine); }
  std::uint32_t C() { return E().Capacity(); }
  TBlobTable T;
};

TEST_F(SimpleBlob, BlockLayoutOfOneBlob) {
  auto t = T.Db->Begin(false);
  std::int64_t nr = T.Add(t.get());
  EXPECT_EQ(static_cast<std::uint64_t>(nr) >> 32, 0u);
  EXPECT_EQ(T.Length(t.get(), nr), 0u);
  T.Write(t.get(), nr, 0, Bytes(100, 1));
  t->Commit();
  std::vector<std::uint8_t> b = T.RawBlock(static_cast<TnxBlockNumber>(nr));
  EXPECT_TRUE(nxHasSignature(b.data(), "NXBH"));
  EXPECT_EQ(nxGetCardinal(b.data() + nxbhThisBlock), static_cast<std::uint32_t>(nr));
  EXPECT_EQ(b[nxsbKind], 0);
  EXPECT_EQ(nxGetCardinal(b.data() + nxsbNext), nxNoBlock);
  EXPECT_EQ(nxGetCardinal(b.data() + nxsbLength), 100u);
  EXPECT_EQ(nxGetWord(b.data() + nxsbHeld), 100u);
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + nxsbData, b.begin() + nxsbData + 100), Bytes(100, 1));
  // The capacity is computed on the usable bytes (4 bytes of owner tag in a format 2 file).
  EXPECT_EQ(C(), 4096u - 4u - 27u);
}

TEST_F(SimpleBlob, BlockBoundaries) {
  auto t = T.Db->Begin(false);
  std::int64_t nr = T.Add(t.get());
  std::vector<std::uint8_t> model = Bytes(C(), 2);
  T.Write(t.get(), nr, 0, model);
  EXPECT_EQ(E().Chain(t.get(), nr).size(), 1u) << "exactly one block's worth fills one block";
  T.Write(t.get(), nr, C(), {0x5A});
  model.push_back(0x5A);
  EXPECT_EQ(E().Chain(t.get(), nr).size(), 2u) << "one byte more starts a second block";
  // Overwriting inside a full block changes neither its count nor the length.
  std::vector<std::uint8_t> ten = Bytes(10, 3);
  T.Write(t.get(), nr, 500, ten);
  std::copy(ten.begin(), ten.end(), model.begin() + 500);
  EXPECT_EQ(T.Length(t.get(), nr), C() + 1);
  EXPECT_EQ(T.Read(t.get(), nr), model);
  // Reads across the boundary and at the end.
  EXPECT_EQ(T.Read(t.get(), nr, C() - 3, 10), std::vector<std::uint8_t>(model.end() - 4, model.end()));
  EXPECT_TRUE(T.Read(t.get(), nr, C() + 1, 10).empty());
  EXPECT_TRUE(T.Read(t.get(), nr, 0, 0).empty());
  // Truncating to 0 and writing again leaves only the new bytes, in one block.
  E().Truncate(t.get(), nr, 0);
  EXPECT_EQ(E().Chain(t.get(), nr).size(), 1u);
  T.Write(t.get(), nr, 0, Bytes(7, 4));
  EXPECT_EQ(T.Read(t.get(), nr), Bytes(7, 4));
  // Truncating to exactly one block keeps one full block.
  T.Write(t.get(), nr, 7, Bytes(3 * C(), 5));
  E().Truncate(t.get(), nr, C());
  EXPECT_EQ(E().Chain(t.get(), nr).size(), 1u);
  EXPECT_EQ(T.Length(t.get(), nr), C());
  t->Commit();
  EXPECT_TRUE(T.Check(test::SimpleBlobOwners({nr})).Ok());
}

TEST_F(SimpleBlob, RefusedRequests) {
  auto t = T.Db->Begin(false);
  std::int64_t nr = T.Add(t.get());
  T.Write(t.get(), nr, 0, Bytes(2, 6));
  std::int64_t file = 0;
  std::ofstream(T.Db->Path("ext.bin")) << "external";
  E().AddFileBlob(t.get(), "ext.bin", file);
  std::int64_t link = 0;
  E().AddBlobLink(t.get(), "Other", 77, link);
  T.Table->WriteText(t.get(), "notes", "a named stream of the table");
  t->Commit();
  const TnxBlockNumber stream = T.FindBlock("NXSH");
  ASSERT_NE(stream, 0u);
  t = T.Db->Begin(false);
  std::uint8_t x[4] = {};
  struct Case {
    const char* What;
    std::function<void()> Action;
    TnxErrorCode Code;
  } cases[] = {
      {"write beyond the end", [&] { E().Write(t.get(), nr, 3, 1, x); }, DBIERR_BLOBINVALIDOFFSET},
      {"truncate beyond the end", [&] { E().Truncate(t.get(), nr, 3); }, DBIERR_INVALIDBLOBLEN},
      {"length above 2^31 - 1", [&] { E().Write(t.get(), nr, 2, 0x7FFFFFFEu, x); }, DBIERR_NX_BLOBTOOBIG},
      {"write into a file BLOB", [&] { E().Write(t.get(), file, 0, 1, x); }, DBIERR_READONLYFLD},
      {"truncate a file BLOB", [&] { E().Truncate(t.get(), file, 0); }, DBIERR_READONLYFLD},
      {"write into a link", [&] { E().Write(t.get(), link, 0, 1, x); }, DBIERR_READONLYFLD},
      {"truncate a link", [&] { E().Truncate(t.get(), link, 0); }, DBIERR_READONLYFLD},
      {"BLOB number 0", [&] { T.Read(t.get(), 0); }, DBIERR_INVALIDBLOBHANDLE},
      {"high half set", [&] { T.Read(t.get(), nr | (std::int64_t(1) << 32)); }, DBIERR_INVALIDBLOBHANDLE},
      {"block beyond the file", [&] { T.Read(t.get(), 100000); }, DBIERR_NX_BADBLOCKNUMBER},
      {"a stream block", [&] { E().DeleteBlob(t.get(), stream); }, DBIERR_BLOBERROR},
      {"read a stream block", [&] { T.Read(t.get(), stream); }, DBIERR_BLOBERROR},
  };
  for (const Case& c : cases) EXPECT_EQ(CodeOf(c.Action), c.Code) << c.What;
  // Nothing of it changed the BLOB.
  EXPECT_EQ(T.Read(t.get(), nr), Bytes(2, 6));
  // Free: only an empty BLOB is freed; file BLOBs and links never are.
  EXPECT_FALSE(E().FreeBlob(t.get(), nr));
  EXPECT_FALSE(E().FreeBlob(t.get(), file));
  EXPECT_FALSE(E().FreeBlob(t.get(), link));
  std::int64_t empty = T.Add(t.get());
  EXPECT_TRUE(E().FreeBlob(t.get(), empty));
  EXPECT_EQ(CodeOf([&] { T.Read(t.get(), empty, 0, 1); }), DBIERR_BLOBERROR) << "a freed BLOB is gone";
  t->Commit();
}

TEST_F(SimpleBlob, DeletedBlocksGoBackToTheFile) {
  auto t = T.Db->Begin(false);
  std::int64_t a = T.Add(t.get());
  T.Write(t.get(), a, 0, Bytes(5 * C() + 17, 7));
  t->Commit();
  test::TStructureReport before = T.Check(test::SimpleBlobOwners({a}));
  ASSERT_TRUE(before.Ok()) << before.Text();
  t = T.Db->Begin(false);
  E().DeleteBlob(t.get(), a);
  t->Commit();
  test::TStructureReport after = T.Check();
  ASSERT_TRUE(after.Ok()) << after.Text();
  EXPECT_EQ(after.FreeBlocks, before.FreeBlocks + 6);
  // A new BLOB takes the freed blocks before the file grows.
  t = T.Db->Begin(false);
  std::int64_t b = T.Add(t.get());
  T.Write(t.get(), b, 0, Bytes(3 * C(), 8));
  t->Commit();
  test::TStructureReport again = T.Check(test::SimpleBlobOwners({b}));
  ASSERT_TRUE(again.Ok()) << again.Text();
  EXPECT_EQ(again.UsedBlocks, after.UsedBlocks);
}

// Damaged chains are refused with 11896 and never walked for ever.
TEST_F(SimpleBlob, DamagedChainsAreRefused) {
  std::int64_t nr = 0;
  {
    auto t = T.Db->Begin(false);
    nr = T.Add(t.get());
    T.Write(t.get(), nr, 0, Bytes(3 * C(), 9));
    t->Commit();
  }
  std::vector<TnxBlockNumber> chain;
  {
    auto t = T.Db->Begin(false);
    chain = E().Chain(t.get(), nr);
    t->Commit();
  }
  ASSERT_EQ(chain.size(), 3u);
  const std::vector<std::uint8_t> first = T.RawBlock(chain[0]), second = T.RawBlock(chain[1]),
                                  third = T.RawBlock(chain[2]);
  std::vector<std::uint8_t> loop(4), held(2), sig = {'X', 'X', 'X', 'X'}, end(4), kind = {9}, number(4),
      owner = {1, 2, 3, 4};
  nxPutCardinal(loop.data(), chain[0]);
  nxPutCardinal(number.data(), chain[2]);
  nxPutWord(held.data(), static_cast<std::uint16_t>(C() + 1));
  nxPutCardinal(end.data(), nxNoBlock);
  struct Case {
    const char* What;
    TnxBlockNumber Block;
    std::uint32_t Offset;
    std::vector<std::uint8_t> Bytes;
  } cases[] = {
      {"the last block leads back to the first", chain[2], nxsbNext, loop},
      {"a block holds more than it can", chain[1], nxsbHeld, held},
      {"a block of the chain lost its signature", chain[1], 0, sig},
      {"the chain ends before the length", chain[1], nxsbNext, end},
      {"an unknown kind", chain[0], nxsbKind, kind},
      // Checked by the file's format as each block is fetched (inside a read run too).
      {"a block of the chain claims another number", chain[1], nxbhThisBlock, number},
      {"a block of the chain carries another owner's tag", chain[1], 4096 - 4, owner},
  };
  for (const Case& c : cases) {
    T.Patch(c.Block, c.Offset, c.Bytes);
    auto t = T.Db->Begin(false);
    TnxErrorCode read = CodeOf([&] { T.Read(t.get(), nr); });
    TnxErrorCode write = CodeOf([&] { T.Write(t.get(), nr, 3 * C(), Bytes(C() + 5, 10)); });
    TnxErrorCode del = CodeOf([&] { E().DeleteBlob(t.get(), nr); });
    t->Rollback();
    // A loop back to the first block is harmless for reads that stop at the length.
    if (std::string(c.What).find("back") == std::string::npos) {
      EXPECT_EQ(read, DBIERR_BLOBERROR) << c.What;
    }
    EXPECT_EQ(write, DBIERR_BLOBERROR) << c.What;
    EXPECT_EQ(del, DBIERR_BLOBERROR) << c.What;
    // Put the good blocks back.
    T.Patch(chain[0], 0, first);
    T.Patch(chain[1], 0, second);
    T.Patch(chain[2], 0, third);
  }
  auto t = T.Db->Begin(false);
  EXPECT_EQ(T.Read(t.get(), nr), Bytes(3 * C(), 9));
  t->Commit();
}

// ---- The segmented engine ------------------------------------------------------------------------------

class SegmentedBlob : public ::testing::Test {
 protected:
  SegmentedBlob() : T("nx1xDefault") {}
  TnxSegmentedBlobEngine& E() { return static_cast<TnxSegmentedBlobEngine&>(*T.Engine); }
  std::vector<std::uint8_t> Root(TnxBaseTransaction* aTrans, std::int64_t aNr) { return E().Segment(aTrans, aNr); }
  // Where a BLOB's root lies, read from the block heap layout: its block, that block's bytes and
  // the root's first byte in it (after the segment's two length bytes).
  struct TRootPlace {
    TnxBlockNumber Block;
    std::vector<std::uint8_t> Bytes;
    std::uint32_t At;
  };
  TRootPlace RootPlace(std::int64_t aNr) {
    TRootPlace p{nxHeapRefBlock(aNr), T.RawBlock(nxHeapRefBlock(aNr)), 0};
    const std::uint32_t u = T.BlockBytes() - 4;
    p.At = nxGetWord(p.Bytes.data() + u - 6 - 2 * nxHeapRefSegment(aNr)) + 2;
    return p;
  }
  // Ends a trial on a patched root: the transaction and the engine's own state rolled back, the
  // root's block put back as it was.
  template <class TTrans>
  void UndoTrial(TTrans& aTrans, TnxBlockNumber aBlock, const std::vector<std::uint8_t>& aGood) {
    aTrans.Rollback();
    T.Engine->Rollback(&aTrans);
    T.Patch(aBlock, 0, aGood);
  }
  void ExpectBlob(std::int64_t aNr, const std::vector<std::uint8_t>& aBytes) {
    auto t = T.Db->Begin(false);
    EXPECT_EQ(T.Read(t.get(), aNr), aBytes);
    t->Commit();
  }
  // A record whose BLOB holds aBytes, committed; its number.
  std::int64_t AddCommitted(const std::vector<std::uint8_t>& aBytes) {
    auto t = T.Db->Begin(false);
    const std::int64_t nr = T.Add(t.get());
    T.Write(t.get(), nr, 0, aBytes);
    t->Commit();
    return nr;
  }
  TBlobTable T;
};

TEST_F(SegmentedBlob, RootsOfSmallBlobs) {
  auto t = T.Db->Begin(false);
  std::int64_t nr = T.Add(t.get());
  std::vector<std::uint8_t> r = Root(t.get(), nr);
  EXPECT_EQ(r.size(), 13u);
  EXPECT_EQ(r[0], nxbskEmpty);
  T.Write(t.get(), nr, 0, Bytes(5, 1));
  r = Root(t.get(), nr);
  ASSERT_EQ(r.size(), 13u);
  EXPECT_EQ(r[0], nxbskShort);
  EXPECT_EQ(r[12], 5);
  T.Write(t.get(), nr, 5, Bytes(7, 2));
  r = Root(t.get(), nr);
  EXPECT_EQ(r.size(), 13u);
  EXPECT_EQ(r[0], nxbskData) << "12 bytes are a data root";
  std::vector<std::uint8_t> want = Bytes(5, 1), more = Bytes(7, 2);
  want.insert(want.end(), more.begin(), more.end());
  EXPECT_EQ(T.Read(t.get(), nr), want);
  // Truncating keeps the kinds in step with the length.
  T.Engine->Truncate(t.get(), nr, 4);
  r = Root(t.get(), nr);
  EXPECT_EQ(r[0], nxbskShort);
  EXPECT_EQ(r[12], 4);
  T.Engine->Truncate(t.get(), nr, 0);
  EXPECT_EQ(Root(t.get(), nr)[0], nxbskEmpty);
  EXPECT_TRUE(T.Engine->FreeBlob(t.get(), nr));
  EXPECT_NE(CodeOf([&] { T.Read(t.get(), nr); }), 0u) << "a freed BLOB is gone";
  std::int64_t b = T.Add(t.get());
  T.Write(t.get(), b, 0, Bytes(2, 3));
  std::uint8_t x[4] = {};
  EXPECT_EQ(CodeOf([&] { T.Engine->Write(t.get(), b, 3, 1, x); }), DBIERR_BLOBINVALIDOFFSET);
  EXPECT_EQ(CodeOf([&] { T.Engine->Truncate(t.get(), b, 3); }), DBIERR_INVALIDBLOBLEN);
  EXPECT_FALSE(T.Engine->FreeBlob(t.get(), b));
  EXPECT_FALSE(T.Engine->FreeBlob(nullptr, b)) << "nothing is freed outside a transaction";
  EXPECT_EQ(CodeOf([&] { T.Engine->Write(t.get(), b, 2, 0xFFFFFFFEu, x); }), DBIERR_NX_BLOBTOOBIG)
      << "offsets and lengths are 32-bit";
  t->Commit();
}

TEST_F(SegmentedBlob, TreesGrowAndCollapse) {
  auto t = T.Db->Begin(false);
  std::int64_t nr = T.Add(t.get());
  std::vector<std::uint8_t> model = Bytes(3000, 4);
  T.Write(t.get(), nr, 0, model);
  EXPECT_EQ(Root(t.get(), nr)[0], nxbskData) << "3000 bytes fit the root's block";
  // More than a block holds: the root becomes an index.
  std::vector<std::uint8_t> more = Bytes(20000, 5);
  T.Write(t.get(), nr, 1000, more);
  model.resize(1000);
  model.insert(model.end(), more.begin(), more.end());
  std::vector<std::uint8_t> r = Root(t.get(), nr);
  ASSERT_EQ(r[0], nxbskIndex);
  EXPECT_EQ(nxGetCardinal(r.data() + r.size() - 4), model.size()) << "the last end offset is the length";
  EXPECT_EQ(T.Read(t.get(), nr), model);
  // Overwrites across children and reads at any offset.
  std::vector<std::uint8_t> patch = Bytes(9000, 6);
  T.Write(t.get(), nr, 3333, patch);
  std::copy(patch.begin(), patch.end(), model.begin() + 3333);
  for (std::uint32_t off : {0u, 1u, 4095u, 4096u, 8191u, 12000u, 20999u})
    EXPECT_EQ(
        T.Read(t.get(), nr, off, 777),
        std::vector<std::uint8_t>(model.begin() + off, model.begin() + std::min<std::size_t>(model.size(), off + 777)))
        << off;
  t->Commit();
  ASSERT_TRUE(T.Check(test::SegmentedBlobOwners({nr})).Ok());
  // Truncating to what one segment holds brings the bytes back into the root.
  t = T.Db->Begin(false);
  T.Engine->Truncate(t.get(), nr, 2000);
  r = Root(t.get(), nr);
  EXPECT_EQ(r[0], nxbskData);
  EXPECT_EQ(r.size(), 2001u);
  model.resize(2000);
  EXPECT_EQ(T.Read(t.get(), nr), model);
  t->Commit();
  test::TStructureReport rep = T.Check(test::SegmentedBlobOwners({nr}));
  EXPECT_TRUE(rep.Ok()) << rep.Text();
  // Truncating a tree to 0 frees every segment but the root.
  t = T.Db->Begin(false);
  T.Write(t.get(), nr, 2000, Bytes(50000, 7));
  ASSERT_EQ(Root(t.get(), nr)[0], nxbskIndex);
  t->Commit();
  test::TStructureReport big = T.Check(test::SegmentedBlobOwners({nr}));
  ASSERT_TRUE(big.Ok()) << big.Text();
  t = T.Db->Begin(false);
  T.Engine->Truncate(t.get(), nr, 0);
  r = Root(t.get(), nr);
  EXPECT_EQ(r.size(), 13u);
  EXPECT_EQ(r[0], nxbskEmpty);
  t->Commit();
  rep = T.Check(test::SegmentedBlobOwners({nr}));
  EXPECT_TRUE(rep.Ok()) << rep.Text();
  EXPECT_GT(rep.FreeBlocks, big.FreeBlocks + 10) << "the tree's blocks went back to the file";
}

TEST_F(SegmentedBlob, NamesByTableVersion) {
  struct Case {
    std::uint32_t Version;
    std::uint8_t FileKind, LinkKind;
  } cases[] = {{20000, nxbskFile, nxbskLink}, {30000, nxbskFileWide, nxbskLinkWide}};
  for (const Case& c : cases) {
    auto t = T.Db->Begin(false);
    T.Engine = TnxBaseBlobEngine::CreateEngine(T.Dict->BlobDescriptor(), T.Files(), t.get());
    auto seg =
        std::make_unique<TnxSegmentedBlobEngine>(T.Dict->BlobDescriptor(), T.Table->Main.get(), c.Version, t.get());
    for (const std::string& name : {std::string("a.b"), std::string("dlouhé jméno souboru.dat")}) {
      std::int64_t file = 0, link = 0;
      seg->AddFileBlob(t.get(), name, file);
      std::vector<std::uint8_t> r = seg->Segment(t.get(), file);
      EXPECT_EQ(r[0], c.FileKind) << c.Version;
      EXPECT_GE(r.size(), 13u);
      std::string got;
      ASSERT_TRUE(seg->IsFileBlob(t.get(), file, got));
      EXPECT_EQ(got, name) << "the name comes back without its padding";
      seg->AddBlobLink(t.get(), name, 42, link);
      r = seg->Segment(t.get(), link);
      EXPECT_EQ(r[0], c.LinkKind);
      std::int64_t src = 0;
      ASSERT_TRUE(seg->IsBlobLink(t.get(), link, got, src));
      EXPECT_EQ(got, name);
      EXPECT_EQ(src, 42);
      // A reference truncated to 0 becomes an empty BLOB; any other length is refused.
      std::uint8_t x = 0;
      EXPECT_EQ(CodeOf([&] { seg->Write(t.get(), link, 0, 1, &x); }), DBIERR_READONLYFLD);
      EXPECT_EQ(CodeOf([&] { seg->Truncate(t.get(), file, 1); }), DBIERR_READONLYFLD);
      seg->Truncate(t.get(), file, 0);
      EXPECT_EQ(seg->Segment(t.get(), file)[0], nxbskEmpty);
      EXPECT_FALSE(seg->IsFileBlob(t.get(), file, got));
    }
    // Below version 30000 names must fit the 8-bit code page.
    std::int64_t nr = 0;
    TnxErrorCode code = CodeOf([&] { seg->AddBlobLink(t.get(), "日本", 1, nr); });
    EXPECT_EQ(code, c.Version < 30000 ? DBIERR_INVALIDPARAM : 0u);
    t->Rollback();
    seg->Rollback(t.get());
  }
}

TEST_F(SegmentedBlob, DescriptorsAreChecked) {
  TnxDataDictionary d;
  TnxBaseBlobDescriptor* plain = d.AddBlobDescriptor(&TnxBaseBlobDescriptor::ItemClass());
  struct Case {
    std::function<void()> Action;
    std::string Message;
  } cases[] = {
      {[&] { TnxSegmentedBlobEngine::CheckValidDescriptor(plain); },
       "Blob descriptor must be a TnxHeapBlobDescriptor is required"},
      {[&] { TnxSegmentedBlobEngine e(plain, T.Table->Main.get(), 30000, nullptr); },
       "TnxHeapBlobDescriptor is required"},
  };
  for (const Case& c : cases) {
    try {
      c.Action();
      ADD_FAILURE() << c.Message;
    } catch (const EnxSegmentedBlobEngineException& e) {
      EXPECT_EQ(e.ErrorCode(), DBIERR_INVALIDDESC);
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
  }
  TnxDataDictionary h;
  auto* hb = static_cast<TnxHeapBlobDescriptor*>(h.AddBlobDescriptor());
  try {
    TnxSegmentedBlobEngine::CheckValidDescriptor(hb);
    ADD_FAILURE() << "a heap BLOB descriptor without heap passed";
  } catch (const EnxSegmentedBlobEngineException& e) {
    EXPECT_NE(std::string(e.what()).find("A HeapDescriptor is required"), std::string::npos) << e.what();
  }
  hb->AddHeapDescriptor()->AddBlockHeapDescriptor();
  EXPECT_NO_THROW(TnxSegmentedBlobEngine::CheckValidDescriptor(hb));
  EXPECT_NO_THROW(TnxBaseSubEngine::CheckValidAll(&h));
}

// Damaged trees are refused with 11896: a node that names itself, children out of order, a child
// of the wrong kind, an unknown root kind.
TEST_F(SegmentedBlob, DamagedTreesAreRefused) {
  const std::vector<std::uint8_t> model = Bytes(30000, 8);
  const std::int64_t nr = AddCommitted(model);
  const auto [rootBlock, good, at] = RootPlace(nr);
  ASSERT_EQ(good[at], nxbskIndex);
  const std::uint32_t entries = (nxGetWord(good.data() + at - 2) - 1) / 12;
  ASSERT_GE(entries, 2u);
  std::vector<std::uint8_t> self(8), kind9 = {9};
  nxPutCardinal(self.data(), nxHeapRefSegment(nr));
  nxPutCardinal(self.data() + 4, rootBlock);
  struct Case {
    const char* What;
    std::uint32_t Offset;
    std::vector<std::uint8_t> Bytes;
  } cases[] = {
      {"the first child is the root itself", at + 1, self},
      {"the second child ends before the first", at + 1 + 12 + 8, std::vector<std::uint8_t>(4, 0)},
      {"an unknown root kind", at, kind9},
  };
  for (const Case& c : cases) {
    T.Patch(rootBlock, c.Offset, c.Bytes);
    auto t = T.Db->Begin(false);
    TnxMemoryStream ms;
    TnxErrorCode read = 0;
    TnxErrorCode raised = CodeOf([&] { read = T.Engine->Read(t.get(), nr, 0, 30000, nullptr, ms); });
    EXPECT_EQ(raised ? raised : read, DBIERR_BLOBERROR) << c.What;
    std::uint32_t len = 0;
    EXPECT_EQ(CodeOf([&] { T.ReadWithLength(t.get(), nr, len); }), DBIERR_BLOBERROR) << c.What;
    EXPECT_EQ(CodeOf([&] { T.Write(t.get(), nr, 100, Bytes(10, 9)); }), DBIERR_BLOBERROR) << c.What;
    EXPECT_EQ(CodeOf([&] { T.Engine->DeleteBlob(t.get(), nr); }), DBIERR_BLOBERROR) << c.What;
    UndoTrial(*t, rootBlock, good);
  }
  ExpectBlob(nr, model);
}

// A child's block is checked against the file's block count as the reader's transaction sees it:
// a BLOB the transaction wrote past the committed end reads back whole in it, and a child that
// names a block past the file's end is refused the same way into a memory stream (copied under the
// cache's lock, the count taken once a run) and into any other stream; block 0, no block a
// segment may lie in, is refused as a damaged tree before any fetch.
TEST_F(SegmentedBlob, ChildBlocksAreCheckedAgainstTheReadersBlockCount) {
  const std::vector<std::uint8_t> model = Bytes(30000, 8);
  const std::int64_t nr = AddCommitted(model);
  {
    // A new BLOB in blocks the file gains in this transaction only.
    auto t = T.Db->Begin(false);
    const std::int64_t fresh = T.Add(t.get());
    const std::vector<std::uint8_t> bytes = Bytes(200000, 9);
    T.Write(t.get(), fresh, 0, bytes);
    TnxMemoryStream ms;
    ASSERT_EQ(T.Engine->Read(t.get(), fresh, 0, 200000, nullptr, ms), 0);
    ASSERT_EQ(ms.Size(), 200000);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), ms.Memory()));
    t->Rollback();
    T.Engine->Rollback(t.get());
  }
  const auto [rootBlock, good, at] = RootPlace(nr);
  ASSERT_EQ(good[at], nxbskIndex);
  const std::pair<TnxBlockNumber, TnxErrorCode> cases[] = {{100000, DBIERR_NX_BADBLOCKNUMBER}, {0, DBIERR_BLOBERROR}};
  for (const auto& [block, code] : cases) {
    // The second child's block number (after its segment number).
    std::vector<std::uint8_t> bad(4);
    nxPutCardinal(bad.data(), block);
    T.Patch(rootBlock, at + 1 + 12 + 4, bad);
    auto t = T.Db->Begin(false);
    TnxMemoryStream ms;
    TnxAnsiStringStream ss;
    TnxErrorCode inMemory = 0, inString = 0;
    const TnxErrorCode raisedMemory = CodeOf([&] { inMemory = T.Engine->Read(t.get(), nr, 0, 30000, nullptr, ms); });
    const TnxErrorCode raisedString = CodeOf([&] { inString = T.Engine->Read(t.get(), nr, 0, 30000, nullptr, ss); });
    EXPECT_EQ(raisedMemory ? raisedMemory : inMemory, code) << block;
    EXPECT_EQ(raisedString ? raisedString : inString, code) << block;
    EXPECT_FALSE(T.Db->BufMgr.InRun());
    UndoTrial(*t, rootBlock, good);
  }
  ExpectBlob(nr, model);
}

// A data segment's block damaged in the file is refused by the read into memory (the blocks
// peeked at in runs, layout and slot checked in one pass) with the same error as by the read into
// any other stream (each block fetched and checked on its own): the block's layout, the segment's
// slot and its length, and a segment number the block has no slot for.
TEST_F(SegmentedBlob, DamagedDataBlocksAreRefusedAlikeIntoMemoryAndIntoStreams) {
  const std::vector<std::uint8_t> model = Bytes(30000, 8);
  const std::int64_t nr = AddCommitted(model);
  const auto [rootBlock, goodRoot, at] = RootPlace(nr);
  ASSERT_EQ(goodRoot[at], nxbskIndex);
  // The second child: a data segment of its own block.
  const std::uint32_t segment = nxGetCardinal(goodRoot.data() + at + 1 + 12);
  const TnxBlockNumber block = nxGetCardinal(goodRoot.data() + at + 1 + 12 + 4);
  const std::vector<std::uint8_t> good = T.RawBlock(block);
  const std::uint32_t u = T.BlockBytes() - 4;
  const std::uint32_t slotAt = u - 6 - 2 * segment;
  const std::uint16_t slot = nxGetWord(good.data() + slotAt);
  ASSERT_EQ(good[slot + 2], nxbskData);
  auto word = [](std::uint16_t aValue) {
    std::vector<std::uint8_t> w(2);
    nxPutWord(w.data(), aValue);
    return w;
  };
  std::vector<std::uint8_t> farSegment(4);
  nxPutCardinal(farSegment.data(), 500);
  struct Case {
    const char* What;
    TnxBlockNumber Block;
    std::uint32_t Offset;
    std::vector<std::uint8_t> Bytes;
    TnxErrorCode Code;
  } cases[] = {
      {"a directory larger than the block", block, u - 2, word(0x7FFF), DBIERR_NX_NOTHEAPBLOCK},
      {"a live count above the directory", block, 16, word(0x00FF), DBIERR_NX_NOTHEAPBLOCK},
      {"the segment's slot marked deleted", block, slotAt, word(static_cast<std::uint16_t>(slot | 1)),
       DBIERR_NX_SEGMENTDELETED},
      {"the segment's slot inside the block header", block, slotAt, word(4), DBIERR_NX_NOTHEAPBLOCK},
      {"the segment's length past its room", block, slot, word(4090), DBIERR_NX_NOTHEAPBLOCK},
      {"the segment's length short of its range", block, slot, word(4000), DBIERR_BLOBERROR},
      {"a segment number the block has no slot for", rootBlock, at + 1 + 12, farSegment, DBIERR_NX_INVALIDSEGMENT},
      {"another signature", block, 0, {'N', 'X', 'H', 'M'}, DBIERR_NX_NOTHEAPBLOCK},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> saved = T.RawBlock(c.Block);
    T.Patch(c.Block, c.Offset, c.Bytes);
    auto t = T.Db->Begin(false);
    TnxMemoryStream ms;
    TnxAnsiStringStream ss;
    TnxErrorCode inMemory = 0, inString = 0;
    const TnxErrorCode raisedMemory = CodeOf([&] { inMemory = T.Engine->Read(t.get(), nr, 0, 30000, nullptr, ms); });
    const TnxErrorCode raisedString = CodeOf([&] { inString = T.Engine->Read(t.get(), nr, 0, 30000, nullptr, ss); });
    EXPECT_EQ(raisedMemory ? raisedMemory : inMemory, c.Code) << c.What;
    EXPECT_EQ(raisedString ? raisedString : inString, c.Code) << c.What;
    EXPECT_FALSE(T.Db->BufMgr.InRun()) << c.What;
    UndoTrial(*t, c.Block, saved);
  }
  ExpectBlob(nr, model);
}

// ---- Both engines -------------------------------------------------------------------------------------

class BothEngines : public ::testing::TestWithParam<const char*> {};

std::vector<const char*> EngineNames() {
  std::vector<const char*> names{"nx1xSimple"};
  const TnxClass* cls = nullptr;
  TnxBlobEngineFactory f{};
  if (TnxBaseBlobEngine::FindSubEngineClass("nx1xDefault", cls, f)) names.push_back("nx1xDefault");
  return names;
}

TEST_P(BothEngines, TransactionsCommitRollbackAndReopen) {
  TBlobTable T(GetParam());
  std::int64_t kept = 0, dropped = 0;
  {
    auto t = T.Db->Begin(true);
    kept = T.Add(t.get());
    T.Write(t.get(), kept, 0, Bytes(10000, 11));
    t->Commit();
  }
  {
    // Everything a rolled back transaction did is undone: a new BLOB, a grown and a truncated one.
    auto t = T.Db->Begin(true);
    dropped = T.Add(t.get());
    T.Write(t.get(), dropped, 0, Bytes(5000, 12));
    T.Write(t.get(), kept, 10000, Bytes(20000, 13));
    T.Engine->Truncate(t.get(), kept, 3);
    t->Rollback();
    T.Engine->Rollback(t.get());
  }
  {
    auto t = T.Db->Begin(true);
    EXPECT_EQ(T.Read(t.get(), kept), Bytes(10000, 11));
    // A nested level that is rolled back leaves the outer level's changes.
    T.Write(t.get(), kept, 10000, Bytes(100, 14));
    t->StartNested(true);
    T.Write(t.get(), kept, 0, Bytes(20, 15));
    t->Rollback();
    T.Engine->Rollback(t.get());
    t->Commit();
  }
  T.Reopen();
  auto t = T.Db->Begin(false);
  std::vector<std::uint8_t> want = Bytes(10000, 11);
  std::vector<std::uint8_t> tail = Bytes(100, 14);
  want.insert(want.end(), tail.begin(), tail.end());
  EXPECT_EQ(T.Read(t.get(), kept), want);
  EXPECT_EQ(T.Length(t.get(), kept), 10100u);
  t->Commit();
}

// A random sequence of writes at offsets, overwrites, grows, truncations, creations, deletions,
// commits and rollbacks, checked against byte vectors after every step that was kept.
TEST_P(BothEngines, AgreesWithAByteVectorModel) {
  TBlobTable T(GetParam());
  std::mt19937 rnd(20261213);
  std::map<std::int64_t, std::vector<std::uint8_t>> model, committed;
  auto t = T.Db->Begin(false);
  auto pick = [&]() -> std::int64_t {
    auto it = model.begin();
    std::advance(it, std::uniform_int_distribution<std::size_t>(0, model.size() - 1)(rnd));
    return it->first;
  };
  auto size = [&]() -> std::uint32_t {
    // Mostly small, sometimes spanning several blocks.
    int k = std::uniform_int_distribution<int>(0, 9)(rnd);
    std::uint32_t top = k < 5 ? 20 : k < 8 ? 3000 : 40000;
    return std::uniform_int_distribution<std::uint32_t>(0, top)(rnd);
  };
  for (int step = 0; step < 1500; ++step) {
    int op = std::uniform_int_distribution<int>(0, 99)(rnd);
    if (model.empty() || op < 10) {
      std::int64_t nr = T.Add(t.get());
      ASSERT_EQ(model.count(nr), 0u) << "a BLOB number handed out twice";
      model[nr];
    } else if (op < 55) {
      std::int64_t nr = pick();
      std::vector<std::uint8_t>& m = model[nr];
      std::uint32_t off = std::uniform_int_distribution<std::uint32_t>(0, std::uint32_t(m.size()))(rnd);
      std::vector<std::uint8_t> data = Bytes(size(), std::uint32_t(step));
      T.Write(t.get(), nr, off, data);
      if (m.size() < off + data.size()) m.resize(off + data.size());
      std::copy(data.begin(), data.end(), m.begin() + off);
    } else if (op < 70) {
      std::int64_t nr = pick();
      std::vector<std::uint8_t>& m = model[nr];
      std::uint32_t len = std::uniform_int_distribution<std::uint32_t>(0, std::uint32_t(m.size()))(rnd);
      T.Engine->Truncate(t.get(), nr, len);
      m.resize(len);
    } else if (op < 77) {
      std::int64_t nr = pick();
      T.Engine->DeleteBlob(t.get(), nr);
      model.erase(nr);
    } else if (op < 80) {
      std::int64_t nr = pick();
      bool freed = T.Engine->FreeBlob(t.get(), nr);
      EXPECT_EQ(freed, model[nr].empty());
      if (freed) model.erase(nr);
    } else if (op < 93) {
      std::int64_t nr = pick();
      const std::vector<std::uint8_t>& m = model[nr];
      std::uint32_t off = std::uniform_int_distribution<std::uint32_t>(0, std::uint32_t(m.size()))(rnd);
      std::uint32_t len = size();
      std::vector<std::uint8_t> want(m.begin() + off, m.begin() + std::min<std::size_t>(m.size(), off + len));
      ASSERT_EQ(T.Read(t.get(), nr, off, len), want) << "step " << step;
      ASSERT_EQ(T.Length(t.get(), nr), m.size()) << "step " << step;
      std::uint32_t whole = 0;
      ASSERT_EQ(T.ReadWithLength(t.get(), nr, whole), m) << "step " << step;
      ASSERT_EQ(whole, m.size()) << "step " << step;
    } else if (op < 97) {
      t->Commit();
      committed = model;
      t = T.Db->Begin(false);
    } else {
      t->Rollback();
      T.Engine->Rollback(t.get());
      model = committed;
      t = T.Db->Begin(false);
    }
  }
  t->Commit();
  T.Reopen();
  t = T.Db->Begin(false);
  for (const auto& [nr, m] : model) {
    ASSERT_EQ(T.Read(t.get(), nr), m);
    std::uint32_t whole = 0;
    ASSERT_EQ(T.ReadWithLength(t.get(), nr, whole), m);
    ASSERT_EQ(whole, m.size());
  }
  t->Commit();
  std::vector<std::int64_t> blobs;
  for (const auto& [nr, m] : model) blobs.push_back(nr);
  test::TStructureReport rep =
      T.Check(T.EngineName == "nx1xSimple" ? test::SimpleBlobOwners(blobs) : test::SegmentedBlobOwners(blobs));
  EXPECT_TRUE(rep.Ok()) << rep.Text();
}

// 0 bytes to 100 MB: a large BLOB written and read in pieces, each piece in a transaction of its own.
TEST_P(BothEngines, HundredMegabytesInPieces) {
  TBlobTable T(GetParam(), nxbs64k);
  constexpr std::uint32_t kTotal = 100u << 20, kPiece = 4u << 20;
  std::int64_t nr = 0;
  {
    auto t = T.Db->Begin(false);
    nr = T.Add(t.get());
    EXPECT_EQ(T.Length(t.get(), nr), 0u);
    EXPECT_TRUE(T.Read(t.get(), nr).empty());
    t->Commit();
  }
  for (std::uint32_t off = 0; off < kTotal; off += kPiece) {
    auto t = T.Db->Begin(false);
    T.Write(t.get(), nr, off, Bytes(kPiece, off / kPiece));
    t->Commit();
  }
  auto t = T.Db->Begin(false);
  EXPECT_EQ(T.Length(t.get(), nr), kTotal);
  for (std::uint32_t off = 0; off < kTotal; off += kPiece)
    ASSERT_EQ(T.Read(t.get(), nr, off, kPiece), Bytes(kPiece, off / kPiece)) << off;
  // A read across two pieces.
  std::vector<std::uint8_t> a = Bytes(kPiece, 3), b = Bytes(kPiece, 4);
  std::vector<std::uint8_t> want(a.end() - 1000, a.end());
  want.insert(want.end(), b.begin(), b.begin() + 1000);
  EXPECT_EQ(T.Read(t.get(), nr, 4 * kPiece - 1000, 2000), want);
  T.Engine->DeleteBlob(t.get(), nr);
  t->Commit();
}

// Reads into the engine's memory streams copy straight from the cache under its lock, reads into
// other streams hold each block: both give the same bytes for pieces that start and end inside
// blocks, over blocks the transaction has changed, blocks never read since the table opened and
// blocks the cache had to give back during the read, and a memory stream keeps what it held.
TEST_P(BothEngines, ReadsIntoEveryKindOfStreamAgreeAcrossChangedAndUncachedBlocks) {
  TBlobTable T(GetParam());
  constexpr std::uint32_t kTotal = 3u << 20;
  std::vector<std::uint8_t> model = Bytes(kTotal, 21);
  std::int64_t nr = 0;
  {
    auto t = T.Db->Begin(false);
    nr = T.Add(t.get());
    T.Write(t.get(), nr, 0, model);
    t->Commit();
  }
  T.Reopen();
  // A cache of 1 MiB: a whole read must give blocks back on its way.
  T.Db->BufMgr.SetMaxRAM(1);
  auto t = T.Db->Begin(false);
  // Only a middle piece comes into the cache; then changes inside it and in blocks never read.
  ASSERT_EQ(T.Read(t.get(), nr, 100000, 50000),
            std::vector<std::uint8_t>(model.begin() + 100000, model.begin() + 150000));
  for (std::uint32_t off : {120000u, 2000000u}) {
    std::vector<std::uint8_t> patch = Bytes(9000, off);
    T.Write(t.get(), nr, off, patch);
    std::copy(patch.begin(), patch.end(), model.begin() + off);
  }
  struct TCase {
    std::uint32_t Offset, Len;
  };
  const TCase cases[] = {{0, kTotal}, {1, 5000}, {4000, 200000}, {119999, 9002}, {2000000, 1000000}, {kTotal - 3, 10}};
  for (const TCase& c : cases) {
    const std::uint32_t end = std::min(kTotal, c.Offset + c.Len);
    const std::vector<std::uint8_t> want(model.begin() + c.Offset, model.begin() + end);
    TnxMemoryStream ms;
    ms.WriteBuffer("head", 4);
    ASSERT_EQ(T.Engine->Read(t.get(), nr, c.Offset, c.Len, nullptr, ms), 0);
    ASSERT_EQ(ms.Size(), std::int64_t(4 + want.size())) << c.Offset;
    EXPECT_EQ(std::memcmp(ms.Memory(), "head", 4), 0);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), ms.Memory() + 4)) << c.Offset << " " << c.Len;
    TnxAnsiStringStream ss;
    ASSERT_EQ(T.Engine->Read(t.get(), nr, c.Offset, c.Len, nullptr, ss), 0);
    EXPECT_EQ(ss.DataString(), std::string(want.begin(), want.end())) << c.Offset << " " << c.Len;
  }
  // Into the middle of a longer memory stream: the bytes around the piece and the size stay.
  {
    TnxMemoryStream mid;
    const std::vector<std::uint8_t> fill(300000, 0xEE);
    mid.WriteBuffer(fill.data(), std::int64_t(fill.size()));
    mid.Seek(10, soBeginning);
    ASSERT_EQ(T.Engine->Read(t.get(), nr, 4000, 200000, nullptr, mid), 0);
    EXPECT_EQ(mid.Size(), 300000);
    EXPECT_EQ(mid.Position(), 200010);
    EXPECT_TRUE(std::equal(model.begin() + 4000, model.begin() + 204000, mid.Memory() + 10));
    EXPECT_EQ(mid.Memory()[9], 0xEE);
    EXPECT_EQ(mid.Memory()[200010], 0xEE);
  }
  // A stream over a buffer of the caller's: a read that fits, and one that does not, which fails
  // with the stream's error once the buffer is full and leaves the cache's run behind it.
  for (std::uint32_t len : {70000u, 90000u}) {
    std::vector<std::uint8_t> buf(70000);
    TnxStaticMemoryStream fixed(buf.data(), std::int32_t(buf.size()));
    if (len <= buf.size()) {
      ASSERT_EQ(T.Engine->Read(t.get(), nr, 110000, len, nullptr, fixed), 0);
    } else {
      EXPECT_THROW(T.Engine->Read(t.get(), nr, 110000, len, nullptr, fixed), EWriteError);
    }
    EXPECT_FALSE(T.Db->BufMgr.InRun());
    EXPECT_TRUE(std::equal(buf.begin(), buf.end(), model.begin() + 110000)) << len;
  }
  t->Rollback();
  T.Engine->Rollback(t.get());
}

// Reads into a memory stream copy from the cached blocks without holding them, looked up in runs
// of consecutive numbers and counted as used at each run's end; reads into other streams hold
// each block. The cache must end the same either way: the same blocks in the same order of use
// with the same hits, for blocks that follow each
// other in the file (read again and again, so that they stand together in the cache's lists),
// blocks that alternate with another BLOB's, pieces that start and end inside blocks, and a BLOB
// the transaction has changed in its middle.
TEST_P(BothEngines, ReadsIntoMemoryLeaveTheCacheAsHeldReads) {
  constexpr std::uint32_t kLen = 600000, kPiece = 10000;
  const std::vector<std::uint8_t> a = Bytes(kLen, 31), b = Bytes(kLen, 32), patch = Bytes(20000, 33);
  auto useAfter = [&](bool aMemory) {
    // A machine with memory to spare: under pressure the cache gives back blocks nobody holds,
    // and the two ways hold different blocks.
    test::TMemoryFolder machine;
    machine.Room(4096);
    TBlobTable T(GetParam());
    T.Db->BufMgr.SetMemorySources(machine.Sources);
    T.Db->BufMgr.SetMaxRAM(256);
    std::int64_t na = 0, nb = 0, nc = 0;
    {
      auto t = T.Db->Begin(false);
      na = T.Add(t.get());
      T.Write(t.get(), na, 0, a);
      nb = T.Add(t.get());
      nc = T.Add(t.get());
      // A piece of each in turn: their blocks alternate in the file.
      for (std::uint32_t off = 0; off < kLen; off += kPiece) {
        T.Write(t.get(), nb, off, std::vector<std::uint8_t>(b.begin() + off, b.begin() + off + kPiece));
        T.Write(t.get(), nc, off, std::vector<std::uint8_t>(a.begin() + off, a.begin() + off + kPiece));
      }
      t->Commit();
    }
    T.Reopen();
    auto t = T.Db->Begin(false);
    auto read = [&](std::int64_t aNr, std::uint32_t aOffset, std::uint32_t aLen, const std::vector<std::uint8_t>& aWant) {
      const std::string want(aWant.begin() + aOffset, aWant.begin() + aOffset + aLen);
      if (aMemory) {
        TnxMemoryStream ms;
        ASSERT_EQ(T.Engine->Read(t.get(), aNr, aOffset, aLen, nullptr, ms), 0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(ms.Memory()), std::size_t(ms.Size())), want);
      } else {
        TnxAnsiStringStream ss;
        ASSERT_EQ(T.Engine->Read(t.get(), aNr, aOffset, aLen, nullptr, ss), 0);
        EXPECT_EQ(ss.DataString(), want);
      }
    };
    for (int round = 0; round < 3; ++round) {
      read(na, 0, kLen, a);
      read(nb, 0, kLen, b);
      read(nc, 5000, 400001, a);
      read(na, 123457, 200000, a);
    }
    std::vector<std::uint8_t> changed = a;
    std::copy(patch.begin(), patch.end(), changed.begin() + 300000);
    T.Write(t.get(), na, 300000, patch);
    read(na, 0, kLen, changed);
    read(na, 0, kLen, changed);
    auto use = TnxBufferManagerTestAccess::MappedUse(T.Db->BufMgr, *T.Table->Main->File());
    t->Rollback();
    T.Engine->Rollback(t.get());
    return use;
  };
  const auto held = useAfter(false);
  const auto run = useAfter(true);
  ASSERT_GT(held.size(), 2 * kLen / 4096);
  EXPECT_EQ(run, held);
}

// Random bytes of the engine's blocks damaged on disk: every operation either works or is refused
// with an engine error, and none runs into the deadline (a walk that never ends).
TEST_P(BothEngines, RandomDamageIsRefusedNotFollowed) {
  TBlobTable T(GetParam());
  std::vector<std::int64_t> blobs;
  {
    auto t = T.Db->Begin(false);
    for (std::uint32_t size : {0u, 5u, 300u, 5000u, 20000u, 70000u}) {
      std::int64_t nr = T.Add(t.get());
      T.Write(t.get(), nr, 0, Bytes(size, size));
      blobs.push_back(nr);
    }
    t->Commit();
  }
  // The blocks of the BLOB engine, found by their signatures.
  std::vector<TnxBlockNumber> own;
  const std::uint32_t used = static_cast<std::uint32_t>(std::filesystem::file_size(T.Path()) / T.BlockBytes());
  for (TnxBlockNumber n = 1; n < used; ++n) {
    std::vector<std::uint8_t> b = T.RawBlock(n);
    if (nxHasSignature(b.data(), "NXBH") || nxHasSignature(b.data(), "NXHD") || nxHasSignature(b.data(), "NXHM"))
      own.push_back(n);
  }
  ASSERT_GT(own.size(), 5u);
  std::map<TnxBlockNumber, std::vector<std::uint8_t>> pristine;
  for (TnxBlockNumber n : own) pristine[n] = T.RawBlock(n);
  std::mt19937 rnd(4242);
  const std::uint32_t u = T.BlockBytes() - 4;
  int refused = 0;
  for (int round = 0; round < 60; ++round) {
    TnxBlockNumber victim = own[std::uniform_int_distribution<std::size_t>(0, own.size() - 1)(rnd)];
    std::vector<std::uint8_t> bad = pristine[victim];
    // Mostly the bytes that steer walks: the first bytes of the block and the end of a heap block.
    for (int k = 0; k < 4; ++k) {
      int zone = std::uniform_int_distribution<int>(0, 2)(rnd);
      std::uint32_t at = zone == 0   ? std::uniform_int_distribution<std::uint32_t>(16, 40)(rnd)
                         : zone == 1 ? std::uniform_int_distribution<std::uint32_t>(u - 64, u - 1)(rnd)
                                     : std::uniform_int_distribution<std::uint32_t>(0, u - 1)(rnd);
      bad[at] = static_cast<std::uint8_t>(rnd());
    }
    T.Patch(victim, 0, bad);
    nxSetThreadTimeout(20000, true);
    for (std::int64_t nr : blobs) {
      auto t = T.Db->Begin(false);
      for (int op = 0; op < 4; ++op) {
        try {
          switch (op) {
            case 0:
              T.Read(t.get(), nr);
              break;
            case 1:
              T.Write(t.get(), nr, T.Length(t.get(), nr), Bytes(6000, 1));
              break;
            case 2:
              T.Engine->Truncate(t.get(), nr, T.Length(t.get(), nr) / 2);
              break;
            default:
              T.Engine->DeleteBlob(t.get(), nr);
              break;
          }
        } catch (const EnxBaseException& e) {
          ASSERT_NE(e.ErrorCode(), DBIERR_NX_TIMEOUT) << "a walk did not end (round " << round << ")";
          ++refused;
        }
      }
      t->Rollback();
      T.Engine->Rollback(t.get());
    }
    nxSetThreadTimeout(0, true);
    T.Patch(victim, 0, pristine[victim]);
  }
  EXPECT_GT(refused, 0) << "the damage was never noticed";
  auto t = T.Db->Begin(false);
  for (std::int64_t nr : blobs) EXPECT_EQ(T.Read(t.get(), nr).size(), T.Length(t.get(), nr));
  t->Commit();
}

// ---- File BLOBs and links ------------------------------------------------------------------------------

TEST_P(BothEngines, FileBlobsReadOnlyInsideTheDatabaseFolder) {
  TBlobTable T(GetParam());
  namespace fs = std::filesystem;
  fs::create_directories(T.Db->Path("sub"));
  std::ofstream(T.Db->Path("inside.bin")) << "inside the folder";
  std::ofstream(T.Db->Path("sub/deeper.bin")) << "deeper";
  test::TTempFolder elsewhere;
  std::ofstream(elsewhere.File("secret.txt")) << "secret";
  fs::create_symlink(elsewhere.File("secret.txt"), T.Db->Path("leak.bin"));
  fs::create_symlink(T.Db->Path("inside.bin"), T.Db->Path("alias.bin"));
  fs::create_directory_symlink(elsewhere.Path, T.Db->Path("door"));
  auto t = T.Db->Begin(false);
  struct Good {
    std::string Name;
    std::string Content;
  } good[] = {{"inside.bin", "inside the folder"},
              {"sub/deeper.bin", "deeper"},
              {T.Db->Path("inside.bin"), "inside the folder"},
              {"alias.bin", "inside the folder"}};
  for (const Good& g : good) {
    std::int64_t nr = 0;
    T.Engine->AddFileBlob(t.get(), g.Name, nr);
    std::string name;
    ASSERT_TRUE(T.Engine->IsFileBlob(t.get(), nr, name)) << g.Name;
    EXPECT_EQ(name, g.Name);
    EXPECT_EQ(T.Length(t.get(), nr), g.Content.size()) << g.Name;
    std::vector<std::uint8_t> got = T.Read(t.get(), nr);
    EXPECT_EQ(std::string(got.begin(), got.end()), g.Content) << g.Name;
    got = T.Read(t.get(), nr, 2, 3);
    EXPECT_EQ(std::string(got.begin(), got.end()), g.Content.substr(2, 3)) << g.Name;
    std::uint32_t whole = 0;
    got = T.ReadWithLength(t.get(), nr, whole);
    EXPECT_EQ(std::string(got.begin(), got.end()), g.Content) << g.Name;
    EXPECT_EQ(whole, g.Content.size()) << g.Name;
  }
  const std::string refused[] = {"../secret.txt",
                                 "sub/../../x.bin",
                                 "..",
                                 elsewhere.File("secret.txt"),
                                 "/etc/passwd",
                                 "leak.bin",
                                 "door/secret.txt",
                                 "",
                                 "..\\secret.txt"};
  for (const std::string& name : refused) {
    std::int64_t nr = 0;
    EXPECT_EQ(CodeOf([&] { T.Engine->AddFileBlob(t.get(), name, nr); }), DBIERR_NX_FILEBLOBOPEN) << name;
  }
  // A link that points out after the BLOB was made is refused when read.
  std::int64_t nr = 0;
  T.Engine->AddFileBlob(t.get(), "later.bin", nr);
  fs::create_symlink(elsewhere.File("secret.txt"), T.Db->Path("later.bin"));
  TnxMemoryStream ms;
  EXPECT_EQ(T.Engine->Read(t.get(), nr, 0, 100, nullptr, ms), DBIERR_NX_FILEBLOBOPEN);
  EXPECT_EQ(ms.Size(), 0);
  std::uint32_t whole = 0;
  EXPECT_EQ(T.Engine->ReadWithLength(t.get(), nr, nullptr, nullptr, ms, whole), DBIERR_NX_FILEBLOBOPEN);
  EXPECT_EQ(ms.Size(), 0);
  EXPECT_EQ(whole, 0u);
  std::uint32_t len = 99;
  EXPECT_EQ(T.Engine->GetBlobLength(t.get(), nr, nullptr, len), DBIERR_NX_FILEBLOBOPEN);
  TnxErrorCode code = 0;
  std::string msg;
  EnxBaseException::GetLastConvertedException(code, msg);
  EXPECT_EQ(code, DBIERR_NX_FILEBLOBOPEN);
  EXPECT_NE(msg.find("later.bin"), std::string::npos) << msg;
  // A missing file is an error of opening it.
  T.Engine->AddFileBlob(t.get(), "missing.bin", nr);
  EXPECT_EQ(T.Engine->GetBlobLength(t.get(), nr, nullptr, len), DBIERR_NX_FILEBLOBOPEN);
  // Lengths are 32-bit: a larger file (sparse, so it costs nothing) cannot be a BLOB.
  std::ofstream(T.Db->Path("huge.bin")).close();
  fs::resize_file(T.Db->Path("huge.bin"), std::uintmax_t(5) << 30);
  T.Engine->AddFileBlob(t.get(), "huge.bin", nr);
  EXPECT_EQ(T.Engine->GetBlobLength(t.get(), nr, nullptr, len), DBIERR_NX_BLOBTOOBIG);
  EXPECT_EQ(len, 0u);
  t->Commit();
}

// Inside the folder too a file BLOB is a document of the table: never the engine's own files (by
// name or by what they hold), never a file the process keeps (under any of its names), never a
// name that a NUL would cut short. Refused when made and, for a file that comes later, when read.
TEST_P(BothEngines, FileBlobsNameNoEngineFileAndNoKeptFile) {
  TBlobTable T(GetParam());
  namespace fs = std::filesystem;
  std::ofstream(T.Db->Path("doc.txt")) << "a document";
  std::ofstream(T.Db->Path("nxTrans.cfg")) << "12345678";
  std::ofstream(T.Db->Path("7.n$2")) << "NXJH and the rest of a journal";
  std::ofstream(T.Db->Path("looks-like-a-table.bin")) << "NX!2 and the rest of a header block";
  test::TTempFolder elsewhere;
  std::ofstream(elsewhere.File("server.key")) << "-----BEGIN PRIVATE KEY-----";
  nxKeepFromFileBlobs(elsewhere.File("server.key"));
  ASSERT_EQ(::link(elsewhere.File("server.key").c_str(), T.Db->Path("second-name.key").c_str()), 0);
  std::ofstream(T.Db->Path("kept-inside.ini")) << "[users]";
  nxKeepFromFileBlobs(T.Db->Path("kept-inside.ini"));
  fs::create_symlink(T.Db->Path("kept-inside.ini"), T.Db->Path("to-kept.txt"));
  fs::create_symlink(T.Db->Path("nxTrans.cfg"), T.Db->Path("to-number.txt"));
  auto t = T.Db->Begin(false);
  std::int64_t nr = 0;
  T.Engine->AddFileBlob(t.get(), "doc.txt", nr);
  std::vector<std::uint8_t> got = T.Read(t.get(), nr);
  EXPECT_EQ(std::string(got.begin(), got.end()), "a document");
  const std::string refused[] = {"t.nx1",  // the table's own file
                                 "T.NX1",
                                 "nxTrans.cfg",
                                 "NXTRANS.CFG",
                                 "7.n$2",
                                 "nxRestructure.swp",
                                 "new.nxcopy",
                                 "looks-like-a-table.bin",
                                 "second-name.key",
                                 "kept-inside.ini",
                                 "to-kept.txt",
                                 "to-number.txt",
                                 std::string("doc.txt") + '\0' + ".key"};
  for (const std::string& name : refused) {
    std::int64_t n = 0;
    EXPECT_EQ(CodeOf([&] { T.Engine->AddFileBlob(t.get(), name, n); }), DBIERR_NX_FILEBLOBOPEN) << name;
  }
  // Files that come after their BLOB was made are judged when read: the descriptor's file decides.
  std::int64_t later = 0, copy = 0;
  T.Engine->AddFileBlob(t.get(), "later.bin", later);
  T.Engine->AddFileBlob(t.get(), "copy.bin", copy);
  ASSERT_EQ(::link(elsewhere.File("server.key").c_str(), T.Db->Path("later.bin").c_str()), 0);
  fs::copy_file(T.Path(), T.Db->Path("copy.bin"));
  for (std::int64_t n : {later, copy}) {
    TnxMemoryStream ms;
    EXPECT_EQ(T.Engine->Read(t.get(), n, 0, 100, nullptr, ms), DBIERR_NX_FILEBLOBOPEN);
    EXPECT_EQ(ms.Size(), 0);
    std::uint32_t len = 99;
    EXPECT_EQ(T.Engine->GetBlobLength(t.get(), n, nullptr, len), DBIERR_NX_FILEBLOBOPEN);
  }
  t->Commit();
}

// A kept file that is deleted lends its identity to no later file: the file system may give its
// number to the next file made, which is a document like any other.
TEST_P(BothEngines, AKeptFilesIdentityPassesToNoLaterFile) {
  TBlobTable T(GetParam());
  test::TTempFolder elsewhere;
  struct stat kept {};
  {
    std::ofstream(elsewhere.File("old.key")) << "-----BEGIN PRIVATE KEY-----";
    nxKeepFromFileBlobs(elsewhere.File("old.key"));
    ASSERT_EQ(::stat(elsewhere.File("old.key").c_str(), &kept), 0);
    ASSERT_EQ(::unlink(elsewhere.File("old.key").c_str()), 0);
  }
  // Files made after the deletion, beside the table: none may take the kept file's number while
  // the process keeps it, and each is read as a document.
  auto t = T.Db->Begin(false);
  for (int i = 0; i < 64; ++i) {
    const std::string name = "later" + std::to_string(i) + ".txt";
    std::ofstream(T.Db->Path(name)) << "document " << i;
    struct stat st {};
    ASSERT_EQ(::stat(T.Db->Path(name).c_str(), &st), 0);
    EXPECT_FALSE(st.st_dev == kept.st_dev && st.st_ino == kept.st_ino) << name;
    std::int64_t nr = 0;
    T.Engine->AddFileBlob(t.get(), name, nr);
    std::vector<std::uint8_t> got = T.Read(t.get(), nr);
    EXPECT_EQ(std::string(got.begin(), got.end()), "document " + std::to_string(i));
  }
  t->Commit();
}

TEST_P(BothEngines, LinksAreResolvedByTheCallerAndRefuseChanges) {
  TBlobTable T(GetParam());
  auto t = T.Db->Begin(false);
  std::int64_t nr = 0;
  T.Engine->AddBlobLink(t.get(), "Zdroj:Vnořená", 0x123456789AB, nr);
  std::string table;
  std::int64_t src = 0;
  ASSERT_TRUE(T.Engine->IsBlobLink(t.get(), nr, table, src));
  EXPECT_EQ(table, "Zdroj:Vnořená");
  EXPECT_EQ(src, 0x123456789AB);
  std::string file;
  EXPECT_FALSE(T.Engine->IsFileBlob(t.get(), nr, file));
  std::vector<std::string> calls;
  TnxBlobLinkRead read = [&](const std::string& aTable, std::int64_t aNr, std::uint32_t aOffset, std::uint32_t aLen,
                             TStream& aStream) -> TnxErrorCode {
    calls.push_back(Format("read %s %d %d %d", aTable, static_cast<long long>(aNr), aOffset, aLen));
    aStream.WriteBuffer("abc", 3);
    return 0;
  };
  TnxBlobLinkGetLength length = [&](const std::string& aTable, std::int64_t aNr, std::uint32_t& aLength) {
    calls.push_back(Format("length %s %d", aTable, static_cast<long long>(aNr)));
    aLength = 4321;
    return TnxErrorCode(8706);  // whatever the callback answers goes back unchanged
  };
  TnxMemoryStream ms;
  EXPECT_EQ(T.Engine->Read(t.get(), nr, 5, 10, read, ms), 0u);
  EXPECT_EQ(ms.Size(), 3);
  std::uint32_t len = 0;
  EXPECT_EQ(T.Engine->GetBlobLength(t.get(), nr, length, len), 8706u);
  EXPECT_EQ(len, 4321u);
  const std::vector<std::string> want = {"read Zdroj:Vnořená 1250999896491 5 10", "length Zdroj:Vnořená 1250999896491"};
  EXPECT_EQ(calls, want);
  // Read whole, a link asks its length first: a refused length reads nothing, a known one reads
  // that many bytes from the start.
  calls.clear();
  EXPECT_EQ(CodeOf([&] { T.ReadWithLength(t.get(), nr, len, length, read); }), 8706u);
  EXPECT_EQ(calls, std::vector<std::string>{"length Zdroj:Vnořená 1250999896491"});
  calls.clear();
  TnxBlobLinkGetLength three = [&](const std::string&, std::int64_t, std::uint32_t& aLength) {
    calls.push_back("length");
    aLength = 3;
    return TnxErrorCode(0);
  };
  const std::vector<std::uint8_t> got = T.ReadWithLength(t.get(), nr, len, three, read);
  EXPECT_EQ(std::string(got.begin(), got.end()), "abc");
  EXPECT_EQ(len, 3u);
  EXPECT_EQ(calls, (std::vector<std::string>{"length", "read Zdroj:Vnořená 1250999896491 0 3"}));
  std::uint8_t x = 0;
  EXPECT_EQ(CodeOf([&] { T.Engine->Write(t.get(), nr, 0, 1, &x); }), DBIERR_READONLYFLD);
  EXPECT_FALSE(T.Engine->FreeBlob(t.get(), nr));
  T.Engine->DeleteBlob(t.get(), nr);
  t->Commit();
}

// A BLOB added with its bytes (as an inserted record's BLOB is) reads as the BLOB added empty and
// then written: the same bytes and length in the transaction, after a commit and a new opening, gone
// after a rollback, and a file whose structure check finds every segment owned. The sizes lie
// around the short root's 11 bytes and around what one segment of a 4 KiB block holds.
TEST_P(BothEngines, ABlobAddedWithItsBytesIsTheBlobAddedEmptyAndWritten) {
  TBlobTable T(GetParam());
  const std::vector<std::uint32_t> sizes = {1, 10, 11, 12, 13, 255, 3000, 4000, 4040, 4050, 4060, 4070, 4080, 4090,
                                            4096, 5000, 20000};
  std::vector<std::int64_t> with, written, all;
  auto t = T.Db->Begin(false);
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const std::vector<std::uint8_t> bytes = Bytes(sizes[i], static_cast<std::uint32_t>(100 + i));
    std::int64_t a = 0;
    T.Engine->AddBlobWith(t.get(), a, sizes[i], bytes.data());
    const std::int64_t b = T.Add(t.get());
    T.Write(t.get(), b, 0, bytes);
    with.push_back(a);
    written.push_back(b);
    EXPECT_EQ(T.Read(t.get(), a), bytes) << sizes[i];
    EXPECT_EQ(T.Length(t.get(), a), sizes[i]) << sizes[i];
    if (T.EngineName == "nx1xDefault") {
      // The root in its final form at once: short, else the data itself where one segment holds
      // it (the empty root grown by a Write may instead become an index when its block is full).
      const std::uint8_t kind = static_cast<TnxSegmentedBlobEngine&>(*T.Engine).Segment(t.get(), a)[0];
      if (sizes[i] <= 11) {
        EXPECT_EQ(kind, nxbskShort) << sizes[i];
      } else if (sizes[i] <= 4000) {
        EXPECT_EQ(kind, nxbskData) << sizes[i];
      } else if (sizes[i] >= 4096) {
        EXPECT_EQ(kind, nxbskIndex) << sizes[i];
      }
    }
  }
  t->Commit();
  // A rolled back one leaves nothing behind.
  t = T.Db->Begin(false);
  std::int64_t dropped = 0;
  const std::vector<std::uint8_t> gone = Bytes(300, 7);
  T.Engine->AddBlobWith(t.get(), dropped, 300, gone.data());
  t->Rollback();
  T.Engine->Rollback(t.get());
  T.Reopen();
  t = T.Db->Begin(false);
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const std::vector<std::uint8_t> bytes = Bytes(sizes[i], static_cast<std::uint32_t>(100 + i));
    EXPECT_EQ(T.Read(t.get(), with[i]), bytes) << sizes[i];
    EXPECT_EQ(T.Read(t.get(), written[i]), bytes) << sizes[i];
    // Each root kind (short, data, index) read whole with its length in one call.
    for (const std::int64_t nr : {with[i], written[i]}) {
      std::uint32_t whole = 0;
      EXPECT_EQ(T.ReadWithLength(t.get(), nr, whole), bytes) << sizes[i];
      EXPECT_EQ(whole, sizes[i]) << sizes[i];
    }
    // Written over afterwards as any BLOB is.
    T.Write(t.get(), with[i], sizes[i] / 2, Bytes(40, 9));
  }
  t->Commit();
  all = with;
  all.insert(all.end(), written.begin(), written.end());
  const test::TStructureReport rep =
      T.Check(T.EngineName == "nx1xDefault" ? test::SegmentedBlobOwners(all) : test::SimpleBlobOwners(all));
  EXPECT_TRUE(rep.Ok()) << rep.Text();
}

INSTANTIATE_TEST_SUITE_P(Blob, BothEngines, ::testing::ValuesIn(EngineNames()));

}  // namespace
}  // namespace korvi
